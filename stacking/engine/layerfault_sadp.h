// layerfault output names and the selected-area diffraction pattern: the
// intensity in a reciprocal plane containing c*, written as a raw 16-bit
// big-endian image (.sadp) of 256 pixels per line.
#pragma once

#include <string>

#include "layerfault_engine_state.h"
#include "layerfault_integration.h"

namespace layerfault {

// Output name from the root of name (up to its last ".") and ext: with
// replace the root and ext; otherwise the first of root1ext .. root999ext
// that does not exist.  ok false when all 999 exist.
void MAKE_FNAME(const std::string& name, std::string& out, const std::string& ext, bool& ok, bool replace = false);

// Intensities of the image rows into spectrum; hk_lim the last row index;
// l_upper lowered in place.
void GETSAD(Integrator integrator, int i_plane, double& l_upper, int& hk_lim, const std::string& job_name, bool& ok);

// Writes the image of GETSAD to file_name, through a temporary file that
// replaces it only when complete (a failed write keeps an older file).
void WRTSAD(const std::string& file_name, int i_plane, double l_upper, int hk_lim, bool& ok);

// Names the .sadp file (MAKE_FNAME with replace_files, otherwise
// output_root + ".sadp"), computes and writes it.
void RUN_SADP(const std::string& job_name, std::string& file_name, bool& ok);

}  // namespace layerfault
