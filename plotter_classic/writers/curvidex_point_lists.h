// curvidex's point lists: the peaks of the automatic search (.aps, .prn),
// the background points (.BGR) and the selected points with their d, Q and
// sin(theta)/lambda (.PIC).  The files are appended to.
#pragma once

#include <string>
#include <vector>

#include "curvidex_params.h"
#include "curvidex_writer_services.h"

namespace curvidex_classic {

// The peaks stored as pattern nb_patterns + calc_pattern, with the search's
// positions, intensities and backgrounds.  Returns the path written.
std::string save_peak_search_results(curvidex_params& p, const Export_Values& v, Export_State& st,
                                     const Writer_Services& svc);

// The clicked background points (the last pattern): asked, saved or
// dropped; a cancelled save dialog keeps them pending.
std::string save_background_points(curvidex_params& p, Export_State& st, const Writer_Services& svc);

// The clicked points with their derived columns in the plot's X space; a
// cancelled save dialog drops them.
std::string save_selected_points(curvidex_params& p, const Export_Values& v, Export_State& st,
                                 const Writer_Services& svc);

// One .PIC row: the column title (not padded) and the values of a point.
struct Pic_Row {
  std::string title;
  std::vector<float> values;
};
// x_space 1..5; kind 1 2theta, 2 time of flight, 3 energy, 0 none;
// lambda the pattern's wavelength, P its constant p1.
Pic_Row pic_row(int x_space, int kind, float lambda, float P, float x, float y);

}  // namespace curvidex_classic
