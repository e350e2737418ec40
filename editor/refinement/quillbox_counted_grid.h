// The message loop of a dialog whose count field sets the rows of a grid of
// values with code boxes beside them: the count resizes the grid, a click on
// a box recolours its value, Refine All / Fix All restate every value, Help
// shows the page, and OK hands the reading to the dialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "quillbox_codes.h"

namespace quillbox {

struct Counted_Grid_Dialog {
  int dialog = 0, count_field = 0, grid = 0;
  int max_rows = 0;
  std::vector<int> value_columns;  // each with its code box to the right
  int code_step = 2;               // the code boxes' columns are multiples of it
  std::vector<int> followers;      // fields disabled with the grid when the count is 0
  int refine_all = 0, fix_all = 0;
  std::string format;              // of the value cells
  std::string help_page;
  std::function<void(int rows)> label_rows;
  // OK: reads the dialog back; true when it was stored and the dialog closes.
  std::function<bool()> accept;
};

// Runs the loop from `rows` rows shown until Cancel, a close request or an
// accepted OK; the rows shown then.  Field-changed messages are enabled
// while it runs and disabled after.
int Run_Counted_Grid_Dialog(const Counted_Grid_Dialog& g, Shown_Cells& shown, int rows);

}  // namespace quillbox
