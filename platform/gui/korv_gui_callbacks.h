// The callback style of the GUI-kit layer: the kit owns the loop and calls
// the program.  Line windows: a text view of lines with a command line under
// it; the program writes lines and waits for the user's Enter.
#pragma once

#include <string>
#include <string_view>

#include "korv_gui_core.h"

namespace korv::gui {

// Placement in fractions of the screen; wrap and keep as in TextView.
struct LineWindowOptions {
  std::string title;
  float left = 0.2f, top = 0.04f, width = 0.6f, height = 0.45f;
  std::string font_face = "Liberation Mono";
  int font_points = 8;
  int wrap_columns = 132;
  int keep_lines = 5000;
};

// Opens the main window as a line window when none is open, else a child
// window; returns its id, -1 when it cannot.
int line_window_open(const LineWindowOptions& options);
// Writes one line (trailing blanks dropped; longer lines wrap).
bool line_window_write(int window, std::string_view line);
// Waits for a line the user enters; false once the window is closed (or the
// script ended), line then blank.
bool line_window_read(int window, std::string& line);
// The lines the window keeps, without the last line break.
std::string line_window_text(int window);

}  // namespace korv::gui
