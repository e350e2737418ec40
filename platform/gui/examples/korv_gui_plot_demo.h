// Plot demonstration of the GUI-kit layer: an options dialog and an XY plot
// drawn into an off-screen bitmap that is put into the main window, which
// repaints from it; a click shows the pointer in the plot's user units.
#pragma once

namespace korv::gui_demo {

inline constexpr int cmd_plot_options = 401;
inline constexpr int cmd_plot_exit = 109;

// The options dialog and its controls.
inline constexpr int dialog_plot_options = 401;
inline constexpr int field_title = 11;
inline constexpr int field_points = 12;
inline constexpr int box_markers = 13;

// Opens the window and draws the first plot.
void open_plot_demo();
// The message loop; returns the exit status.
int run_plot_demo_loop();

}  // namespace korv::gui_demo
