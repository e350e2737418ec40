#include "korv_gui_plot_demo.h"

#include <gtest/gtest.h>

#include <string>

#include "korv_gui.h"

namespace korv::gui_demo {
namespace korv_gui_plot_demo_test {

// Options: a number that is none, or outside the range, cannot be typed
// into the spin box; then 5 points without markers and a new title; a click
// shows the pointer in user units; Cancel changes nothing.
TEST(GuiPlotDemo, OptionsDialogRedrawsThePlotAndAClickShowsUserUnits) {
  const char* script =
      "expose\n"
      "menu 401\n"
      "expect-refused\n"
      "set 12 12x\n"
      "expect-refused\n"
      "set 12 1\n"
      "set 12 5\n"
      "set 11 Parabola\n"
      "check 13 0\n"
      "button 1\n"
      "down 1 320 240\n"
      "menu 401\n"
      "set 12 7\n"
      "button 2\n"
      "menu 109\n";
  gui::init_gui(gui::recording_backend(script));
  open_plot_demo();
  EXPECT_EQ(run_plot_demo_loop(), 0);
  gui::finish_gui();
  const std::string log = gui::recording_log();
  auto count = [&log](const std::string& s) {
    int n = 0;
    for (size_t p = log.find(s); p != std::string::npos; p = log.find(s, p + 1)) ++n;
    return n;
  };
  // The first plot: 50 points with markers; the frame of the plot area of
  // the 640 x 480 window at 0.15 and 0.85: x 96 to 544, y 408 up to 72.
  EXPECT_NE(log.find("draw bitmap 1 markers n=50 bounds 96,72 544,408 "), std::string::npos) << log;
  EXPECT_NE(log.find("draw bitmap 1 rectangle 96,408 544,72 outline colour=0\n"), std::string::npos);
  EXPECT_NE(log.find("\"y = x^2\""), std::string::npos);
  // Expose repaints from the bitmap.
  EXPECT_NE(log.find("<< expose\nbitmap-put window 0 bitmap 1 at 0,0\n"), std::string::npos) << log;
  // The dialog with the values put; both refused lines; the values it closed with.
  EXPECT_NE(log.find("  integer 12 \"Points:\" = \"50\" range 2..100000\n  check-box 13 \"Markers at the points\" = 1\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(count("<< set 12 12x (refused: field 12 holds a whole number in 2..100000) expected\n"), 1);
  EXPECT_EQ(count("<< set 12 1 (refused: field 12 holds a whole number in 2..100000) expected\n"), 1);
  EXPECT_NE(log.find("close dialog 1 values 11=\"Parabola\" 12=\"5\" 13=0\n"), std::string::npos) << log;
  // The redraw: 5 points, no markers, the new title.
  EXPECT_NE(log.find("draw bitmap 2 polyline n=5 bounds 96,72 544,408 "), std::string::npos) << log;
  EXPECT_EQ(log.find("draw bitmap 2 markers"), std::string::npos);
  EXPECT_NE(log.find("\"Parabola\""), std::string::npos);
  // Pixel (320, 240): x = (0.5 - 0.15) / 0.7 * 10 = 5, y = (0.5 - 0.15) / 0.7 * 100 = 50.
  EXPECT_NE(log.find("status 0 part 1 \"x = 5.000, y = 50.00\"\n"), std::string::npos) << log;
  // Cancel: no third bitmap.
  EXPECT_EQ(log.find("bitmap 3 create"), std::string::npos);
  EXPECT_NE(log.find("close dialog 1 values 11=\"Parabola\" 12=\"7\" 13=0\n"), std::string::npos);
}

}  // namespace korv_gui_plot_demo_test

}  // namespace korv::gui_demo
