// What curvidex's export files read beside the pattern store, the state the
// writers keep between calls, and the dialogs and boxes they reach through
// function parameters.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "curvidex_params.h"

namespace curvidex_classic {

// Values of the last reads and of the plot that the writers use.
struct Export_Values {
  float lambda1 = 1.540598f, lambda2 = 1.54439f, lambda_ratio = 0.5f;
  std::string data_title;
  float mean_cell_count = 1.0f;  // set by the INSTRM=1 and INSTRM=6 readers
  std::string calculation_comment;
  std::string dialog_short_name;  // the short name of the file last chosen in a file dialog
  float plot_x_left = 0.0f, plot_x_right = 0.0f;  // X at the ends of the drawn axis
  // Peak-search results (1..number of peaks).
  std::vector<float> position_pic, intensite_pic, background_pic;
  // A sequential run's results loaded, and its description.
  bool seq_results_loaded = false;
  std::string seq_pcr_file, seq_data_code, seq_first_file, seq_last_file;
  int seq_file_count = 0;
};

// State kept between the writers' calls.
struct Export_State {
  int NPTS = 0;
  int xy_write_header = 1, xy_save_esds = 0, instrm0_write_header = 1;
  int pic_reference_pattern = 0;
  std::string aps_file_name, bgr_file_name, pic_file_name, xyn_file_name, xyy_file_name;
};

// One save dialog: title, file-type label and pattern, start folder,
// initial name; returns the chosen name, blank when cancelled.
using Save_Dialog = std::function<std::string(const std::string& title, const std::string& label,
                                              const std::string& pattern, const std::string& folder,
                                              const std::string& initial)>;

struct Writer_Services {
  std::function<void(const std::string& title, const std::string& text)> box;
  // Yes/No question box: true for yes.
  std::function<bool(const std::string& title, const std::string& text)> ask;
  std::function<void(const std::string& line)> log;  // called only with logging on
  Save_Dialog save_dialog;
  // The save dialog of a file written at its end: an existing file is
  // taken without a question.  Unset: save_dialog.
  Save_Dialog append_dialog;
  // The XY range dialog (X min, X max, write header, save esd's): false when cancelled.
  std::function<bool(float& xmin, float& xmax, int& header, int& esds)> xy_range;
  // The INSTRM=0 range dialog (X min, step, X max, header).
  std::function<bool(float& xmin, float& step, float& xmax, int& header)> instrm0_range;
  // Column dialogs: one flag per pattern 1..n (index 0 unused).
  std::function<bool(int n, std::vector<int>& x, std::vector<int>& y)> columns;
  std::function<bool(int n, std::vector<int>& y)> y_columns;
  // Opens a file in the text editor.
  std::function<void(const std::string& path)> edit;
  // Whether logging is on (the settings' write_log_file).
  bool logging = false;
};

}  // namespace curvidex_classic
