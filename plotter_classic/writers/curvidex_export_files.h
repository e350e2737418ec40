// curvidex's single-pattern exports: X,Y files, Sup files of a calculated
// pattern, INSTRM=0 files on a constant step, and the scans of a multi-scan
// file one file each with their buffer file.
#pragma once

#include <string>
#include <string_view>

#include "curvidex_params.h"
#include "curvidex_writer_services.h"

namespace curvidex_classic {

// "Fw.d" (5 characters) for a Y field of the magnitude of value: nine
// characters before the point, F18.8 below 1, above 1e8 or not positive.
std::string get_yformat(float value);

// Where a file named without a folder is created: folder + name, or the
// name itself in the current directory when folder is blank.
std::string export_path(const std::string& folder, const std::string& name);

// mode "CMD": no dialog, no box.  keyword "SUBSTRACT": the difference of
// patterns 1 and 2 (its name and header name both files).  factor
// multiplies Y and sigma.  Returns the path written, "" when nothing was.
std::string save_as_xy_file(curvidex_params& p, const Export_Values& v, Export_State& st, const Writer_Services& svc,
                            std::string_view mode, std::string_view keyword, float factor,
                            const std::string& folder = {});

// Every point of pattern pat, to the file chosen in the save dialog.
std::string save_as_sup_file(curvidex_params& p, const Export_Values& v, Export_State& st, const Writer_Services& svc,
                             int pat);

// The current pattern on a constant step by a cubic spline (end slopes
// those of the end intervals).  Command mode takes the pattern's own range
// with the step (last - first) / (n - 11) and refuses 11 points or fewer; a
// step that is not positive is refused.
std::string save_as_instrm_0_file(curvidex_params& p, const Export_Values& v, Export_State& st,
                                  const Writer_Services& svc, std::string_view mode, const std::string& folder = {});

// Patterns 1..nb_patterns as base_sNN.dat files and base_scans.buf.
// Returns the buffer file's path.
std::string save_as_single_scans(curvidex_params& p, const Export_Values& v, const Writer_Services& svc,
                                 const std::string& folder = {});

}  // namespace curvidex_classic
