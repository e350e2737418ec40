// The reading box shown while a data file is read, and the choice of the
// points of the linear fit of a microstructural plot (dialog 5610 of the
// program's resource file, and a point list laid out for the count).
#pragma once

#include <string>

#include "korv_gui.h"

#include "curvidex_dialog_fields.h"

namespace curvidex_classic {

inline constexpr int fit_all_points_dialog_id = 5610, fit_points_dialog_id = 5611;

// "read": the box "Curvidex is reading the data", "process": "Processing
// data for plot. Please wait ...", titled with the file's path; another
// box open is closed first.
void create_reading_data_box(curvidex_params& p, const std::string& mode, const std::string& path);
void close_reading_data_box(curvidex_params& p);

// 1 when the fit takes all points (YES), 0 for NO or a closed box.
int fit_all_points_dialog_box(curvidex_params& p);

// The point list of n points (check boxes 1 .. n, OK n + 1, Cancel n + 2),
// twenty a column, each labelled with its number and its reflection (the
// number alone where no reflection record is held).
korv::gui::DialogRecord fit_points_record(const curvidex_params& p, int n);

// The points of the first drawn pattern that enter the fit (fit_point);
// false on Cancel, when no fit is to run and fit_point is left alone.
bool fit_points_dialog_box(curvidex_params& p);

}  // namespace curvidex_classic
