// The built program's detector viewer on the recording backend: Curvidex 2D
// on the bundled synthetic numors, the SC instrument, the data directory,
// the range read, frames stepped, the pointer's read-out over the spot
// against its h, k, l worked out by hand, zoom and its reset, the omega
// scan, the log scale, a typed UB, reciprocal space, a projection,
// and the close giving the main window back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "korv_test_files.h"
#include "korv_test_shell.h"

namespace curvidex_detector_session_test {

namespace fs = std::filesystem;

// Runs the program in a scratch folder on a script; the log, "" on failure.
std::string run_viewer(const std::string& script, int& status, std::string& output) {
  const fs::path dir = korv::test::scratch_directory("curvidex_detector_session");
  fs::create_directories(dir / "home");
  fs::create_directories(dir / "work");
  korv::test::write_file((dir / "script.txt").string(), script);
  using korv::test::shell_quoted;
  const std::string line = "cd " + shell_quoted((dir / "work").string()) + " && HOME=" +
                           shell_quoted((dir / "home").string()) + " PRAVELIN=" +
                               shell_quoted((dir / "work").string()) +
                           " KXTDATA=" + shell_quoted((dir / "work").string() + "/") + " " +
                           shell_quoted(CURVIDEX_PROGRAM) + " --record " + shell_quoted((dir / "script.txt").string()) +
                           " " + shell_quoted((dir / "log.txt").string()) + " > " +
                           shell_quoted((dir / "out.txt").string()) + " 2>&1";
  status = std::system(line.c_str());
  output = fs::exists(dir / "out.txt") ? korv::test::read_file((dir / "out.txt").string()) : std::string();
  return fs::exists(dir / "log.txt") ? korv::test::read_file((dir / "log.txt").string()) : std::string();
}

// The text after the first line that starts with the script line, "" when
// it is not there.
std::string after(const std::string& log, const std::string& script_line) {
  const std::size_t at = log.find("<< " + script_line + "\n");
  return at == std::string::npos ? std::string() : log.substr(at);
}

std::string before_next_step(const std::string& text) {
  const std::size_t at = text.find("\n<< ", 3);
  return at == std::string::npos ? text : text.substr(0, at);
}

TEST(CurvidexDetectorSession, NumorsFramesReadOutZoomScanAndReciprocalSpace) {
  // The window is 1000 x 650 pixels; the panel's pane takes 472 of them
  // (its 236 dialog units), the graphics pane (window 3) the other 528.
  // The map of 32 x 32 pixels fills the plot area (0.15, 0.15)-(0.85, 0.85)
  // of the graphics pane: pixel (11, 21) of the map lies at x = 0.375 of the
  // pane's width (528 px: 198) and y = 259 of its 650 pixels (from the top).
  const std::string numors = CURVIDEX_EXAMPLES "/numors";
  const std::string script =
      "answer ok\n"  // no preferences file
      "menu 40169\n"
      "select 1577 3\n"  // the instrument chosen as a user does: the folder field opens
      "answer ok\n"  // SC has no folder in the empty data base
      "button 1578 dialog 165\n"
      "dir " + numors + "\n"
      "set 1583 4803\n"
      "button 1584 dialog 165\n"
      "move 198 259 @3\n"  // pixel (11, 21) of the map
      "button 2018 dialog 165\n"
      "button 2016 dialog 165\n"
      "button 2019 dialog 165\n"
      "button 2023 dialog 165\n"
      "drag 179 245 296 450 @3\n"
      "down 3 211 300 @3\n"
      "menu 40185\n"
      "menu 40190\n"
      "down 3 211 302 @3\n"           // the right button over the omega scan: the whole frame
      "menu 40189\n"
      "menu 40181\n"                 // cross section: a line across the spot
      "drag 106 245 370 245 @3\n"
      "menu 40181\n"
      "menu 40182\n"                 // 3-D view of a region
      "drag 106 150 370 500 @3\n"
      "menu 40183\n"                 // the view holds the viewer: passed over
      "close @1\n"                   // a close request of any window closes the view
      "menu 40182\n"
      "menu 40183\n"
      "down 3 211 301 @3\n"           // the whole frame again
      "button 1654 dialog 165\n"      // a UB typed: a cubic crystal of a = 4 A
      "set 1655 \"0.25 0 0\\n0 0.25 0\\n0 0 0.25\"\n"
      "button 1 dialog 181\n"
      "button 2019 dialog 165\n"      // to 4802 and back: the typed UB given to the numor shown
      "button 2023 dialog 165\n"
      "move 198 260 @3\n"
      "select 1648 2\n"
      "move 211 300 @3\n"
      "button 1653 dialog 165\n"
      "set 1582 4802\n"               // a range not read yet (taken as the focus leaves
      "set 1583 4802\n"               // the field): the light's text red
      "close @1\n"
      "answer ok\n"
      "menu 40005\n";
  int status = -1;
  std::string output;
  const std::string log = run_viewer(script, status, output);
  ASSERT_EQ(status, 0) << output;
  ASSERT_NE(log.find("open child 1 \"Graphics in 2D\""), std::string::npos) << log.substr(0, 2000);
  // The viewer's window is 1000 x 650 pixels, the panel's pane included.
  const std::string window = log.substr(log.find("open child 1 \"Graphics in 2D\""));
  EXPECT_EQ(window.substr(0, window.find('\n')).substr(window.find(" size ")), " size 1000x650") << window.substr(0, 200);
  EXPECT_NE(window.find("split 1 horizontal weights 472 528 panes 2(472x650) 3(528x650)"), std::string::npos)
      << window.substr(0, 300);
  EXPECT_EQ(log.find("not yet implemented"), std::string::npos);

  // The title screen of the viewer: the program's name, then its version
  // and date (the main title screen's lines).
  const std::string opened = before_next_step(after(log, "menu 40169"));
  EXPECT_NE(opened.find("\"Curvidex-2006\""), std::string::npos) << opened;
  EXPECT_NE(opened.find("\"2D/3D Image Visualisation of 2D-detectors\""), std::string::npos);
  EXPECT_NE(opened.find("\"Version: 0.50  June 2013\""), std::string::npos) << opened;
  // Choosing SC opens the data-directory field and its "..." button.
  const std::string chosen = before_next_step(after(log, "select 1577 3"));
  EXPECT_NE(chosen.find("dialog-field 4 1579 = \"\"\n"), std::string::npos) << chosen;
  EXPECT_NE(chosen.find("dialog-field 4 1578 = \"...\"\n"), std::string::npos) << chosen;
  // The listing of the folder and the range read.
  const std::string dir_step = before_next_step(after(log, "dir " + numors));
  EXPECT_NE(dir_step.find("dialog-field 4 1580 = \"4801\""), std::string::npos) << dir_step;
  EXPECT_NE(dir_step.find("dialog-field 4 1581 = \"4803\""), std::string::npos);
  const std::string read = before_next_step(after(log, "button 1584 dialog 165"));
  EXPECT_NE(read.find("dialog-field 5 1595 = 3"), std::string::npos) << "three numors read\n" << read;
  // The light beside "Read" green once read; a new range colours its text
  // red on the light's background as it is.
  EXPECT_NE(read.find("dialog-colours 4 1592 text=65280 back=65280"), std::string::npos) << read;
  const std::string after_read = after(log, "set 1582 4802");
  const std::string new_range = after_read.substr(0, after_read.find("<< close @1"));
  EXPECT_NE(new_range.find("dialog-colours 4 1592 text=255 back=65280"), std::string::npos) << new_range;
  // The toolbar on the graphics pane (3), not on the viewer's window.
  EXPECT_NE(read.find("toolbar @3 slot 1 id=30107 [40189=contour 40190=omega_scan | 40181=cross_section"),
            std::string::npos) << read;
  EXPECT_NE(read.find("dialog-field 4 1586 = \"5\""), std::string::npos) << "the frame of the spot";
  EXPECT_NE(read.find("dialog-field 4 1590 = \"omega\""), std::string::npos);
  EXPECT_NE(read.find("present contour 32x32"), std::string::npos);
  EXPECT_NE(read.find("present titles \"2D contour plot, Numor:    4801  Frame:   5\""), std::string::npos);

  // The read-out over the spot in frame 5: 2000 above the background of 2,
  // and the h, k, l of its pixel for the flat SC detector: the pixel's place
  // P = D a + dx t + dz e_z with the arm a = (sin g, cos g, 0) at g = 20
  // degrees, t = (cos g, -sin g, 0), dx = (15.5 - 10) 2 mm, dz = (20 - 15.5)
  // 2 mm, D = 488 mm; z = (P/|P| - y)/lambda (lambda 1 A, omega 0), and h =
  // a z with a = 5 A for U the identity.
  const std::string move = before_next_step(after(log, "move 198 259 @3"));
  EXPECT_NE(move.find("status 1 part 2 \" Int=    2002.00\""), std::string::npos) << move;
  const double g = 20.0 * M_PI / 180.0, dx = 11.0, dz = 9.0;
  const double p[3] = {488 * std::sin(g) + dx * std::cos(g), 488 * std::cos(g) - dx * std::sin(g), dz};
  const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  char hkl[64];
  std::snprintf(hkl, sizeof hkl, "%10.3f%10.3f%10.3f", 5 * p[0] / len, 5 * (p[1] / len - 1), 5 * p[2] / len);
  EXPECT_NE(move.find(std::string("status 1 part 1 \" Last (h,k,l)-real :") + hkl + "\""), std::string::npos)
      << hkl << "\n" << move;

  // Frames and numors stepped.
  EXPECT_NE(after(log, "button 2018 dialog 165").find("Frame:   6"), std::string::npos);
  EXPECT_NE(before_next_step(after(log, "button 2019 dialog 165")).find("dialog-field 4 1585 = \"4802\""),
            std::string::npos);
  EXPECT_NE(before_next_step(after(log, "button 2023 dialog 165")).find("dialog-field 4 1585 = \"4801\""),
            std::string::npos);

  // The zoom shows a part of the frame; the right button all of it again.
  const std::string zoom = before_next_step(after(log, "drag 179 245 296 450 @3"));
  EXPECT_EQ(zoom.find("present contour 32x32"), std::string::npos) << zoom;
  EXPECT_NE(zoom.find("present contour "), std::string::npos) << zoom;
  EXPECT_NE(zoom.find("mode=xor"), std::string::npos) << "the band drawn in exclusive-or";
  EXPECT_NE(before_next_step(after(log, "down 3 211 300 @3")).find("present contour 32x32"), std::string::npos);
  // The right button draws the whole frame image in the omega-scan view too.
  EXPECT_NE(before_next_step(after(log, "down 3 211 302 @3")).find("present contour 32x32"), std::string::npos);

  // The omega scan: one point a frame; the log scale checked.
  const std::string scan = before_next_step(after(log, "menu 40190"));
  EXPECT_NE(scan.find("present titles \"Omega Scan\""), std::string::npos) << scan;
  EXPECT_NE(scan.find("present xy n=9"), std::string::npos);
  EXPECT_NE(before_next_step(after(log, "menu 40185")).find("toolbar-button @3 40185 enabled checked"),
            std::string::npos);

  // The cross section of 50 points in a window of its own, closed by the
  // toolbar again; the 3-D view of the region likewise.
  const std::string cut = before_next_step(after(log, "drag 106 245 370 245 @3"));
  EXPECT_NE(cut.find("open child"), std::string::npos) << cut;
  EXPECT_NE(cut.find("present titles \"Cross Section\""), std::string::npos) << cut;
  EXPECT_NE(cut.find("present xy n=50"), std::string::npos);
  const std::string rest = after(log, "drag 106 245 370 245 @3");
  EXPECT_NE(before_next_step(after(rest, "menu 40181")).find("close child"), std::string::npos);
  const std::string surface = before_next_step(after(log, "drag 106 150 370 500 @3"));
  EXPECT_NE(surface.find("open child"), std::string::npos) << surface;
  EXPECT_NE(surface.find("gl frame"), std::string::npos) << "the kit's 3-D model drawn\n" << surface;
  // The view holds the viewer until a close request: the scale's button is
  // passed over; the close request closes the view.
  EXPECT_NE(surface.find("open child 5 "), std::string::npos) << surface;
  const std::string held = before_next_step(after(log, "menu 40183"));
  EXPECT_EQ(held.find("toolbar-button"), std::string::npos) << held;
  const std::string closed = before_next_step(after(after(log, "menu 40183"), "close @1"));
  EXPECT_NE(closed.find("close child 5"), std::string::npos) << closed;
  EXPECT_EQ(closed.find("close child 1"), std::string::npos) << "the viewer stays open\n" << closed;

  // The typed UB of a = 4 A gives the spot the indices of the same
  // scattering vector times 4.
  EXPECT_NE(after(log, "button 1654 dialog 165").find("dialog 5 id=181"), std::string::npos);
  // its matrix field in 12-point bold Courier New
  EXPECT_NE(after(log, "button 1654 dialog 165").find("text 1655 \"\"") , std::string::npos);
  EXPECT_NE(after(log, "button 1654 dialog 165").find("font \"Courier New\" 12 bold"), std::string::npos);
  std::snprintf(hkl, sizeof hkl, "%10.3f%10.3f%10.3f", 4 * p[0] / len, 4 * (p[1] / len - 1), 4 * p[2] / len);
  const std::string typed = before_next_step(after(log, "move 198 260 @3"));
  EXPECT_NE(typed.find(std::string("status 1 part 1 \" Last (h,k,l)-real :") + hkl + "\""), std::string::npos)
      << hkl << "\n" << typed;

  // Reciprocal space: the volume of the numor's own UB, cut at its first L
  // plane, then its projection.
  const std::string rec = before_next_step(after(log, "select 1648 2"));
  // The data folder's field and its "..." are enabled in reciprocal space.
  EXPECT_NE(rec.find("dialog-field 4 1578 = \"...\"\n"), std::string::npos) << rec;
  EXPECT_NE(rec.find("dialog-field 4 1579 = \"" + numors + "/\"\n"), std::string::npos) << rec;
  EXPECT_NE(rec.find("present titles \"Reciprocal Space contour plot cut at qL:"), std::string::npos) << rec;
  EXPECT_NE(output.find("   Initial divisions : "), std::string::npos) << output;
  EXPECT_NE(before_next_step(after(log, "move 211 300 @3")).find(" Last (h,k,l)-real :"), std::string::npos);
  EXPECT_NE(before_next_step(after(log, "button 1653 dialog 165"))
                .find("present titles \"Reciprocal Space contour plot projection along L:\""),
            std::string::npos);

  // Closing: the message, the window gone, the main window's title screen.
  const std::string close = after(log, "close @1");
  EXPECT_NE(close.find("text=\" Leaving 2D mode\""), std::string::npos) << close.substr(0, 800);
  EXPECT_NE(close.find("close child 1"), std::string::npos);
  EXPECT_NE(close.find("bitmap-put window 0"), std::string::npos);
  // The main window in mode "none": its toolbar and status, after the message.
  const size_t leaving = close.find(" Leaving 2D mode"), toolbar = close.find("toolbar @0 slot 1 id=30101"),
               none = close.find("status 0 part 5 \"none\"");
  EXPECT_NE(toolbar, std::string::npos) << close.substr(0, 1500);
  EXPECT_NE(none, std::string::npos);
  EXPECT_LT(leaving, toolbar);
}

// The panel acts on a value changed, not on the focus moving: after the
// range is read, the range spin given the value it holds and a folder typed
// into the data-directory field (the focus then leaving both) leave the
// light green and the numor steps enabled, and list no folder.
TEST(CurvidexDetectorSession, ThePanelActsOnAChangeNotOnTheFocus) {
  const std::string numors = CURVIDEX_EXAMPLES "/numors";
  const std::string script =
      "answer ok\n"
      "menu 40169\n"
      "select 1577 3\n"
      "answer ok\n"
      "button 1578 dialog 165\n"
      "dir " + numors + "\n"
      "set 1583 4803\n"
      "button 1584 dialog 165\n"
      "set 1582 4801\n"
      "set 1579 no/such/folder\n"
      "set 1583 4803\n"
      "button 2018 dialog 165\n"
      "close @1\n"
      "answer ok\n"
      "menu 40005\n";
  int status = -1;
  std::string output;
  const std::string log = run_viewer(script, status, output);
  ASSERT_EQ(status, 0) << output;
  const std::string moved = after(log, "set 1582 4801");
  ASSERT_FALSE(moved.empty()) << log;
  const std::string before_step = moved.substr(0, moved.find("<< button 2018"));
  EXPECT_EQ(before_step.find("1592 text=255"), std::string::npos) << before_step;
  EXPECT_EQ(before_step.find("title=\"Error Message\""), std::string::npos) << before_step;
  EXPECT_EQ(before_step.find("dialog-field 4 1580 "), std::string::npos) << before_step;
  const std::string step = before_next_step(after(log, "button 2018 dialog 165"));
  EXPECT_EQ(step.find("refused"), std::string::npos) << step;
  EXPECT_NE(step.find("Frame:   6"), std::string::npos) << step;
}

// The numor step buttons after a step, on a range of one numor: "next"
// reaches the last and enables previous and first; "first" enables next and
// last again; "last" previous and first.
TEST(CurvidexDetectorSession, TheNumorStepButtonsFollowTheStep) {
  const std::string numors = CURVIDEX_EXAMPLES "/numors";
  const std::string script =
      "answer ok\n"
      "menu 40169\n"
      "select 1577 3\n"
      "answer ok\n"
      "button 1578 dialog 165\n"
      "dir " + numors + "\n"
      "set 1583 4801\n"
      "button 1584 dialog 165\n"
      "button 2019 dialog 165\n"
      "button 2023 dialog 165\n"
      "button 2021 dialog 165\n"
      "button 2017 dialog 165\n"
      "close @1\n"
      "answer ok\n"
      "menu 40005\n";
  int status = -1;
  std::string output;
  const std::string log = run_viewer(script, status, output);
  ASSERT_EQ(status, 0) << output;
  for (const char* step : {"button 2023 dialog 165", "button 2021 dialog 165", "button 2017 dialog 165"}) {
    const std::string shown = before_next_step(after(log, step));
    ASSERT_FALSE(shown.empty()) << step << log;
    EXPECT_EQ(shown.find("refused"), std::string::npos) << shown;
  }
}

}  // namespace curvidex_detector_session_test
