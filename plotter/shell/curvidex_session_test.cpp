// The built program on the recording backend: LaMnO3's profile file from the
// command line, zoomed, the right button, the view buttons, a copy of the
// profile, every plot mode, Exit writing curvidex.dir and curvidex.mlf.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "korv_test_shell.h"

namespace curvidex_session_test {

namespace fs = std::filesystem;

struct Session {
  fs::path dir, home, work;
  Session() {
    static int made = 0;
    dir = korv::test::scratch_directory("curvidex_session" + std::to_string(++made));
    home = dir / "home";
    work = dir / "work";
    fs::create_directories(home);
    fs::create_directories(work);
    fs::copy_file(std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf", work / "lamno3.prf");
  }
  // Runs the program in the work folder; the log's text, or "" when it failed.
  std::string run(const std::string& script, const std::string& args, int& status) {
    korv::test::write_file((dir / "script.txt").string(), script);
    using korv::test::shell_quoted;
    const std::string line = "cd " + shell_quoted(work.string()) + " && HOME=" + shell_quoted(home.string()) +
                             " PRAVELIN=" + shell_quoted(work.string()) + " " + shell_quoted(CURVIDEX_PROGRAM) +
                             " --record " + shell_quoted((dir / "script.txt").string()) + " " +
                             shell_quoted((dir / "log.txt").string()) + " " + args + " > " +
                             shell_quoted((dir / "out.txt").string()) + " 2>&1";
    status = std::system(line.c_str());
    return fs::exists(dir / "log.txt") ? korv::test::read_file((dir / "log.txt").string()) : std::string();
  }
};

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(CurvidexSession, ZoomViewButtonsModesAndExit) {
  Session s;
  const std::string script =
      "answer ok\n"            // no preferences file yet
      "drag 300 150 500 300\n"  // zoom
      "down 3 400 250\n"        // everything again
      "menu 40106\nmenu 40136\nmenu 40137\nmenu 40021\n"
      "menu 40096\nmenu 40097\n"  // peak detection on and off
      "menu 40102\nmenu 40102\nmenu 40102\n"  // copy profile: four profiles, multi
      "menu 40226\nmenu 40027\n"
      "menu 40031\nmenu 40028\nmenu 40125\nmenu 40227\n"
      "menu 40027\n"
      "menu 40019\n"            // reset
      "menu 40005\n";
  int status = -1;
  const std::string log = s.run(script, "lamno3.prf", status);
  ASSERT_EQ(status, 0) << korv::test::read_file((s.dir / "out.txt").string());
  for (const char* mode : {"\"single\"", "\"multi\"", "\"multi_log\"", "\"graph2dcontour\"", "\"graph3d\"",
                           "\"graph3dsurf\"", "\"graph2dcontour_log\"", "\"none\"",
                           "\"calculation\""})
    EXPECT_NE(log.find(std::string("part 5 ") + mode), std::string::npos) << mode << "\n" << log;
  EXPECT_NE(log.find("part 1 \"Peaks allocation: \""), std::string::npos) << "peak detection entered";
  EXPECT_EQ(count_of(log, "not yet implemented"), 0u);
  EXPECT_NE(log.find(" Rotation : 0.00"), std::string::npos);
  EXPECT_EQ(count_of(log, "ERROR"), 0u) << log;
  EXPECT_NE(log.find("WARNING: No preferences file."), std::string::npos);
  EXPECT_NE(log.find("<< drag 300 150 500 300"), std::string::npos);
  EXPECT_NE(log.find("mode=xor"), std::string::npos) << "the zoom box drawn in exclusive-or";
  // Exit: the directory file in the settings folder, the recent list in the start folder.
  EXPECT_EQ(korv::test::read_file((s.home / ".pvs" / "curvidex.dir").string()), s.work.string() + "\n");
  const std::string mlf = korv::test::read_file((s.work / "curvidex.mlf").string());
  EXPECT_NE(mlf.find("lamno3.prf"), std::string::npos) << mlf;
}

// Shift all profiles graphically: the shifting cursor while the mode lasts;
// the right button and the button that ends it give the arrow back.
TEST(CurvidexSession, ShiftingTheProfilesShowsItsCursor) {
  Session s;
  const std::string script =
      "answer ok\n"
      "menu 40105\ndown 3 400 250\n"  // shifting, ended by the right button
      "menu 40105\nmenu 40113\n"      // shifting, ended by its button
      "menu 40005\n";
  int status = -1;
  const std::string log = s.run(script, "lamno3.prf", status);
  ASSERT_EQ(status, 0) << korv::test::read_file((s.dir / "out.txt").string());
  const size_t shift1 = log.find("window 0 cursor shift");
  ASSERT_NE(shift1, std::string::npos) << log;
  const size_t arrow1 = log.find("window 0 cursor arrow", shift1);
  ASSERT_NE(arrow1, std::string::npos) << "the right button ends the shifting\n" << log;
  const size_t shift2 = log.find("window 0 cursor shift", arrow1);
  ASSERT_NE(shift2, std::string::npos) << log;
  EXPECT_NE(log.find("window 0 cursor arrow", shift2), std::string::npos) << "40113 ends it\n" << log;
}

// Calculations > Peak detection and Background > Auto detection on the
// plotted range (dialogs 148 and 149 with their defaults), and a shift of
// the profile cancelled: the analysis's routines, not "not yet implemented".
TEST(CurvidexSession, DetectionAndShiftReachTheAnalysis) {
  Session s;
  const std::string script =
      "answer ok\n"
      "menu 40096\nmenu 40092\nbutton 1\n"  // peaks edition, then its detection
      "menu 40097\nmenu 40138\nmenu 40159\nbutton 1\n"  // back, background edition, its detection
      "expect-refused\nmenu 40141\n"  // Shift is for several profiles
      "menu 40005\n";
  int status = -1;
  const std::string log = s.run(script, "lamno3.prf", status);
  ASSERT_EQ(status, 0) << korv::test::read_file((s.dir / "out.txt").string());
  EXPECT_EQ(count_of(log, "not yet implemented"), 0u) << log;
  EXPECT_NE(log.find("Peaks detection condition"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(s.work / "peak.aps"));
  EXPECT_TRUE(fs::exists(s.work / "background.xy"));
  // LaMnO3's strongest peaks are found: peak.aps lists more than a few
  EXPECT_GT(count_of(korv::test::read_file((s.work / "peak.aps").string()), "\n"), 5u);
}

TEST(CurvidexSession, StartUpCases) {
  Session s;
  int status = -1;
  // A name without a dot: the box, the title screen, nothing opened.
  std::string log = s.run("answer ok\nanswer ok\nmenu 40005\n", "noextension", status);
  ASSERT_EQ(status, 0);
  EXPECT_NE(log.find("ERROR: Unkown Data File format"), std::string::npos) << log;
  EXPECT_EQ(log.find("part 5 \"single\""), std::string::npos);
  // The dot of a folder is no extension of the file in it.
  fs::create_directories(s.work / "v1.2");
  korv::test::write_file((s.work / "v1.2" / "noext").string(), "10.0 1.0\n");
  log = s.run("answer ok\nanswer ok\nmenu 40005\n", "v1.2/noext", status);
  ASSERT_EQ(status, 0);
  EXPECT_NE(log.find("ERROR: Unkown Data File format"), std::string::npos) << log;
  // Width and height from the command line; a quoted name with a blank.
  fs::copy_file(s.work / "lamno3.prf", s.work / "la mno3.prf");
  log = s.run("answer ok\nmenu 40005\n", "'\"la mno3.prf\"' 900 600", status);
  ASSERT_EQ(status, 0);
  EXPECT_NE(log.find("900x600"), std::string::npos) << log.substr(0, 400);
  EXPECT_NE(log.find("part 5 \"single\""), std::string::npos);
  // A picture no machine holds: named, and the preference size is used.
  log = s.run("answer ok\nanswer ok\nmenu 40005\n", "lamno3.prf 2000000000 2000000000", status);
  ASSERT_EQ(status, 0);
  EXPECT_NE(log.find("ERROR: a window of 2000000000 x 2000000000 pixels needs more memory than this machine has."),
            std::string::npos)
      << log.substr(0, 1500);
  EXPECT_NE(log.find("800x500"), std::string::npos) << log.substr(0, 400);
  EXPECT_NE(log.find("part 5 \"single\""), std::string::npos);
  // The directory file of the last run puts the next one there, and it
  // exits there.
  fs::create_directories(s.dir / "other");
  korv::test::write_file((s.home / ".pvs" / "curvidex.dir").string(), (s.dir / "other").string() + "\n");
  log = s.run("answer ok\nmenu 40005\n", "", status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(korv::test::read_file((s.home / ".pvs" / "curvidex.dir").string()), (s.dir / "other").string() + "\n");
}

// The lines drawn on the main window between one script line and the next.
std::string window_lines_after(const std::string& log, const std::string& line) {
  const size_t at = log.find("<< " + line + "\n");
  if (at == std::string::npos) return "missing " + line;
  const size_t end = log.find("\n<< ", at + 3);
  std::string lines;
  size_t p = at;
  while ((p = log.find("draw window 0 line ", p + 1)) != std::string::npos && p < end)
    lines += log.substr(p, log.find('\n', p) - p) + "\n";
  return lines;
}

TEST(CurvidexSession, HklGenTicksFollowTheTrackbar) {
  Session s;
  const std::string script =
      "answer ok\n"
      "menu 40096\nmenu 40097\n"                // an edition left: HKL Gen offered on the profile file
      "menu 40154\nbutton 2\n"                  // cancelled: nothing opens
      "menu 40154\nset 1424 P n m a\nbutton 1\n"  // the group of LaMnO3
      "set 1423 5.73294\nset 1425 7.67415\nset 1427 5.53570\n"
      "button 1437 dialog 156\n"                 // Start
      "track 1426 40\n"                          // a 20 percent longer
      "track 1426 0\n"
      "move 400 250\n"                           // the read-out: N, X and Y only
      "button 1438 dialog 156\n"                 // Stop: the ticks stay
      "button 2 dialog 156\n"                    // Close: single mode
      "menu 40005\n";
  int status = -1;
  const std::string log = s.run(script, "lamno3.prf", status);
  ASSERT_EQ(status, 0) << korv::test::read_file((s.dir / "out.txt").string());
  EXPECT_EQ(count_of(log, "not yet implemented"), 0u);
  EXPECT_EQ(count_of(log, "id=156"), 1u) << "the cell dialog opened once, after the accepted group";
  EXPECT_NE(log.find("label 1440 \"Orthorhombic\""), std::string::npos);
  // +40 of 200 steps: 1.2 x 5.73294
  EXPECT_NE(log.find("dialog-field 1 1423 = \"6.87953\""), std::string::npos);
  const std::string started = window_lines_after(log, "button 1437 dialog 156");
  const std::string moved = window_lines_after(log, "track 1426 40");
  const std::string back = window_lines_after(log, "track 1426 0");
  EXPECT_GT(count_of(started, "colour=32768"), 50u) << started.substr(0, 400);
  EXPECT_NE(moved, started);
  EXPECT_EQ(back, started);
  EXPECT_EQ(window_lines_after(log, "button 1438 dialog 156"), started);
  const size_t moved_at = log.find("<< move 400 250");
  ASSERT_NE(moved_at, std::string::npos);
  const size_t stopped_at = log.find("<< button 1438 dialog 156", moved_at);
  EXPECT_EQ(log.substr(moved_at, stopped_at - moved_at).find("part 1 \" hkl: "), std::string::npos)
      << log.substr(moved_at, 400);
  EXPECT_NE(log.substr(moved_at, stopped_at - moved_at).find("part 2 \" N= "), std::string::npos)
      << log.substr(moved_at, 400);
  const size_t closed = log.find("<< button 2 dialog 156");
  ASSERT_NE(closed, std::string::npos);
  EXPECT_NE(log.find("part 5 \"single\"", closed), std::string::npos);
  EXPECT_EQ(count_of(log, "ERROR"), 0u);
}

TEST(CurvidexSession, HklGenTetragonalTrackbarAndFineBox) {
  Session s;
  const std::string script =
      "answer ok\n"
      "menu 40096\nmenu 40097\n"
      "menu 40154\nset 1424 P 4/m m m\nbutton 1\n"
      "set 1423 4.0\nset 1427 6.0\n"
      "button 1437 dialog 156\n"
      "track 1426 100\n"  // coarse +100: 1.5 a, b with it
      "check 1507 1\n"    // fine: the reference is now 6, the ends 1%
      "track 1426 -100\n" // 0.99 x 6, b with it
      "expect-refused\ntrack 1428 10\n"   // b is not free in a tetragonal cell
      "button 2 dialog 156\nmenu 40005\n";
  int status = -1;
  const std::string log = s.run(script, "lamno3.prf", status);
  ASSERT_EQ(status, 0) << korv::test::read_file((s.dir / "out.txt").string());
  EXPECT_NE(log.find("label 1440 \"Tetragonal\""), std::string::npos);
  const size_t coarse = log.find("<< track 1426 100");
  const size_t fine = log.find("<< check 1507 1");
  const size_t step = log.find("<< track 1426 -100");
  ASSERT_TRUE(coarse != std::string::npos && fine != std::string::npos && step != std::string::npos) << log;
  const std::string a = log.substr(coarse, fine - coarse), f = log.substr(fine, step - fine), b = log.substr(step);
  EXPECT_NE(a.find("dialog-field 1 1423 = \"6.00000\""), std::string::npos) << a.substr(0, 300);
  EXPECT_NE(a.find("dialog-field 1 1425 = \"6.00000\""), std::string::npos);
  EXPECT_NE(f.find("1513 = \"-1%\""), std::string::npos) << f.substr(0, 300);
  EXPECT_NE(f.find("1524 = \"+1%\""), std::string::npos);
  EXPECT_NE(b.find("dialog-field 1 1423 = \"5.94000\""), std::string::npos) << b.substr(0, 300);
  // b takes a's value, whatever its own divisor and reference (coarse, 4)
  EXPECT_NE(b.find("dialog-field 1 1425 = \"5.94000\""), std::string::npos) << b.substr(0, 300);
  EXPECT_NE(log.find("track 1428 10 (refused: trackbar 1428 read-only) expected"), std::string::npos);
}

// Profiles > Focus Profile from 40 to 20 degrees (a mirrored axis), then
// HKL Gen's Start: the reflections between 20 and 40 degrees, the ticks those
// of the window from 20 to 40 mirrored about the plot area's middle (x
// pixels 120 to 680), and no box.
TEST(CurvidexSession, HklGenOnAMirroredWindow) {
  auto ticks = [](const std::string& from, const std::string& to, std::string& log) {
    Session s;
    const std::string script =
        "answer ok\n"
        "menu 40096\nmenu 40097\n"
        "menu 40036\nset 1716 " + from + "\nset 1717 " + to + "\nbutton 1\n"
        "menu 40154\nset 1424 P n m a\nbutton 1\n"
        "set 1423 5.73294\nset 1425 7.67415\nset 1427 5.53570\n"
        "button 1437 dialog 156\n"
        "button 2 dialog 156\nmenu 40005\n";
    int status = -1;
    log = s.run(script, "lamno3.prf", status);
    EXPECT_EQ(status, 0) << korv::test::read_file((s.dir / "out.txt").string());
    // the ticks: green lines from the foot of the plot (y pixel 425)
    std::vector<int> x;
    const std::string lines = window_lines_after(log, "button 1437 dialog 156");
    for (size_t at = lines.find("draw window 0 line "); at != std::string::npos;
         at = lines.find("draw window 0 line ", at + 1)) {
      const std::string line = lines.substr(at, lines.find('\n', at) - at);
      int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      if (line.find("colour=32768") != std::string::npos &&
          std::sscanf(line.c_str(), "draw window 0 line %d,%d %d,%d", &x1, &y1, &x2, &y2) == 4 && y1 == 425)
        x.push_back(x1);
    }
    std::sort(x.begin(), x.end());
    return x;
  };
  std::string plain_log, mirrored_log;
  const std::vector<int> plain = ticks("20", "40", plain_log);
  const std::vector<int> mirrored = ticks("40", "20", mirrored_log);
  EXPECT_EQ(count_of(mirrored_log, "Bad window limits"), 0u);
  EXPECT_EQ(count_of(mirrored_log, "box 2 exclamation"), 0u);
  ASSERT_GT(plain.size(), 5u) << plain_log.substr(0, 400);
  ASSERT_EQ(mirrored.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i)
    EXPECT_NEAR(plain[i] + mirrored[mirrored.size() - 1 - i], 799.5, 1.0) << i;
}

// File > Curvidex Generic Graphs: every plot kind from a .gdf, a reload, the
// export to PostScript, Exit back to the main plot; then "View result of
// sequential refinements" on a two-phase summary with its dialog.
TEST(CurvidexSession, GenericGraphsEveryPlotKindAndASequentialSummary) {
  Session s;
  const std::string examples = CURVIDEX_EXAMPLES;
  const std::string points = "{/ run\nN_POINTS 4\n10 20 1\n20 60 2\n30 45 1\n40 90 3\n/}\n";
  korv::test::write_file((s.work / "scatter.gdf").string(), "N_PLOTS 1\nPLOT_TYPE scatter\n" + points);
  korv::test::write_file((s.work / "histo.gdf").string(), "N_PLOTS 1\nPLOT_TYPE histogram\n" + points);
  korv::test::write_file((s.work / "polar.gdf").string(), "N_PLOTS 1\nPLOT_TYPE polar\n" + points);
  fs::copy_file(std::string(CURVIDEX_GENERIC_DATA) + "/two_phase.seq", s.work / "two_phase.seq");
  const std::string script =
      "answer ok\n"
      "menu 40179\n"
      "menu 40200 @1\nfile " + examples + "/lamno3_peaks.gdf\n"
      "menu 40200 @1\nfile scatter.gdf\n"
      "menu 40200 @1\nfile histo.gdf\n"
      "menu 40200 @1\nfile polar.gdf\n"
      "menu 40200 @1\nfile " + examples + "/fluorapatite_mass.gdf\n"
      "menu 40198 @1\n"
      "menu 40195 @1\nfile pie.ps\n"
      "menu 40205 @1\n"
      "menu 40155\nfile two_phase.seq\n"
      "cellcheck 1634 1 4 1\ncellcheck 1634 3 4 1\ncellcheck 1634 5 4 1\nbutton 1\n"
      "close @1\n"
      "menu 40005\n";
  int status = -1;
  const std::string log = s.run(script, "lamno3.prf", status);
  ASSERT_EQ(status, 0) << korv::test::read_file((s.dir / "out.txt").string());
  EXPECT_EQ(count_of(log, "not yet implemented"), 0u);
  EXPECT_EQ(count_of(log, "open child 1 \"Generic Graphics on Curvidex\""), 2u) << log.substr(0, 2000);
  EXPECT_NE(log.find("\"Generic Graphics Mode\""), std::string::npos) << "the banner first";
  // Each kind after its open: XY with error bars, markers only, bars, polar, pie.
  auto after = [&](const std::string& line, const std::string& what) {
    const size_t at = log.find("<< " + line);
    if (at == std::string::npos) return false;
    const size_t next = log.find("<< ", at + 3);
    return log.substr(at, next - at).find(what) != std::string::npos;
  };
  EXPECT_TRUE(after("file " + examples + "/lamno3_peaks.gdf", "present error-bars n=81"));
  EXPECT_TRUE(after("file scatter.gdf", "present xy n=4"));
  EXPECT_TRUE(after("file histo.gdf", "present histogram bars=1"));
  EXPECT_TRUE(after("file polar.gdf", "present polar n=4"));
  EXPECT_TRUE(after("file " + examples + "/fluorapatite_mass.gdf", "present pie sectors=4"));
  EXPECT_TRUE(after("menu 40198 @1", "present pie sectors=4")) << "the reload draws again";
  EXPECT_GT(fs::file_size(s.work / "pie.ps"), 1000u);
  // The summary: the cell volume of three complete runs against temperature.
  EXPECT_NE(log.find("id=175"), std::string::npos);
  EXPECT_TRUE(after("button 1", "present error-bars n=3"));
  EXPECT_EQ(count_of(log, "ERROR"), 0u);
  EXPECT_EQ(count_of(log, "box 1 error"), 0u) << log;
}

// Plot > OpenGL 3D model on four patterns (LaMnO3's profile and three
// copies): the render modes, the light dialog, an animation step, the .w3d
// file and the print, Exit back to the multiple plot.
TEST(CurvidexSession, OpenGlModelOfFourPatterns) {
  Session s;
  const std::string script =
      "answer ok\n"
      "menu 40102\nmenu 40102\nmenu 40102\n"
      "menu 40022\n"
      "menu 40050 @1\nmenu 40053 @1\nmenu 40054 @1\n"
      "menu 40046 @1\ntrack 1258 60\nbutton 1257\n"
      "menu 40060 @1\ntimer 1\nmenu 40059 @1\n"
      "menu 40223 @1\nanswer ok\nfile four.w3d\n"
      "menu 40039 @1\nhardcopy four.ps\n"
      "menu 40041 @1\n"
      "menu 40005\n";
  int status = -1;
  const std::string log = s.run(script, "lamno3.prf", status);
  ASSERT_EQ(status, 0) << korv::test::read_file((s.dir / "out.txt").string());
  EXPECT_EQ(count_of(log, "not yet implemented"), 0u);
  EXPECT_EQ(count_of(log, "ERROR"), 0u) << log.substr(0, 4000);
  EXPECT_NE(log.find("open child 1 \"Curvidex-2006 Version: 0.50\""), std::string::npos);
  EXPECT_GT(count_of(log, "gl frame"), 6u) << "a frame for each render, the light and the animation";
  EXPECT_GT(fs::file_size(s.work / "four.w3d"), 10000u);
  EXPECT_GT(fs::file_size(s.work / "four.ps"), 10000u);
  const size_t closed = log.find("close child 1");
  ASSERT_NE(closed, std::string::npos);
  EXPECT_NE(log.find("part 5 \"multi\"", closed), std::string::npos) << "back to the multiple plot";
}


// Live reflections switched on in the preferences' Profile PRF page; the
// pointer swept over the tick rows of LaMnO3 marks reflections in red with
// their labels, a click lists them in the clipboard dialog, Clear empties it
// and File > Reset closes it.
TEST(CurvidexSession, LiveReflectionsIntoTheClipboard) {
  Session s;
  std::string script = "answer ok\nmenu 40033\ntab 1075 6\ncheck 1260 1\nbutton 1\nbutton 2\n";
  for (int y = 330; y <= 428; y += 4)
    script += "move 400 " + std::to_string(y) + "\nclick 400 " + std::to_string(y) + "\n";
  script += "button 1266 dialog 128\nmenu 40019\nmenu 40005\n";
  int status = -1;
  const std::string log = s.run(script, "lamno3.prf", status);
  ASSERT_EQ(status, 0) << korv::test::read_file((s.dir / "out.txt").string());
  EXPECT_NE(log.find("colour=255 style=solid width=3"), std::string::npos) << "a marked tick";
  EXPECT_NE(log.find("solid colour=14474460"), std::string::npos) << "the grey label box";
  const size_t shown = log.find("caption=\"Curvidex ClipBoard\"");
  ASSERT_NE(shown, std::string::npos) << log;
  EXPECT_NE(log.find("---------", shown), std::string::npos) << "a listing ends with dashes";
  // Each line "i) position label", the first found at the foot of the block.
  const size_t first = log.find("\\r\\n1) ", shown);
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(log.find("\\r\\n---------", first), log.find("\\r\\n2) ", first));
  EXPECT_NE(log.find("<< button 1266 dialog 128\ndialog-field 1 1264 = \" \"", shown), std::string::npos) << "Clear";
  // File > Reset closes it with the store.
  const size_t reset = log.find("<< menu 40019");
  ASSERT_NE(reset, std::string::npos);
  EXPECT_LT(log.find("values 1264=", reset), log.find("<< menu 40005", reset));
}

// The quick view in the built program: File > Quick View, the work folder
// listed, then a box from pixel 140 to 260 of the 400-pixel window (frame
// 60..340): afterwards the pointer at pixel 330 reads the x that lies
// 270/280 of the way across the box, and after the right button the x of
// the whole file's scale again.
TEST(CurvidexSession, QuickViewZoomedByTheMouse) {
  Session s;
  const std::string script = "answer ok\nmenu 40030\ncommand 40127 @1\ndir " + s.work.string() +
                             "\n"
                             "move 140 150 @1\nmove 260 150 @1\nmove 330 150 @1\n"
                             "down 1 140 100 @1\nmove 260 200 @1\nup 1 260 200 @1\n"
                             "move 330 150 @1\n"
                             "down 3 200 150 @1\nmove 330 150 @1\n"
                             "menu 40005\n";
  int status = -1;
  const std::string log = s.run(script, "", status);
  ASSERT_EQ(status, 0) << korv::test::read_file((s.dir / "out.txt").string());
  ASSERT_NE(log.find("open child 1 \"Quick View PRF Window\""), std::string::npos) << log.substr(0, 3000);
  std::vector<double> x;
  const std::string key = "status 1 part 3 \"X= ";
  for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1))
    x.push_back(std::stod(log.substr(at + key.size())));
  ASSERT_EQ(x.size(), 6u) << log;  // the six moves
  const double x140 = x[0], x260 = x[1], per_pixel = (x260 - x140) / 120.0;
  EXPECT_NEAR(x[2], x140 + 190.0 * per_pixel, 0.01) << "one scale before the zoom";
  EXPECT_NEAR(x[4], x140 + 270.0 / 280.0 * (x260 - x140), 0.5 * (x260 - x140) / 280.0) << "the box fills the frame";
  EXPECT_NEAR(x[5], x[2], 1e-3) << "the whole file again";
}

// A first start (no preferences file): the Environment page shows the
// platform's programs (the windowed refinement program, console programs
// in an xterm), and Save global preferences keeps them.
TEST(CurvidexSession, TheEnvironmentPageStartsWithThePlatformsPrograms) {
  Session s;
  int status = -1;
  const std::string log = s.run("answer ok\nmenu 40033\nbutton 1076\nbutton 2\nmenu 40005\n", "", status);
  ASSERT_EQ(status, 0) << log;
  const struct {
    int field;
    const char* value;
  } fields[] = {{1233, "gedit"}, {1234, "firefox"}, {1387, "acroread"}, {1563, "wpv2k"}, {1576, "xterm -e"}};
  for (const auto& f : fields)
    EXPECT_NE(log.find(" " + std::to_string(f.field) + "=\"" + f.value + "\""), std::string::npos) << f.field << "\n" << log;
  const std::string saved = korv::test::read_file((s.home / ".pvs" / "cvdx050.set").string());
  for (const auto& f : fields) EXPECT_NE(saved.find(f.value), std::string::npos) << f.value << "\n" << saved;
}

// Peaks > Insert/Delete peak and Background > Insert/Delete point show the
// editing cursor; the edition's "Disabled" gives the arrow back.
TEST(CurvidexSession, PeakAndBackgroundEditsShowTheEditingCursor) {
  struct Case {
    int enter, edit, leave;
  };
  const Case cases[] = {{40096, 40093, 40097}, {40096, 40094, 40097}, {40138, 40144, 40139}, {40138, 40145, 40139}};
  Session s;
  std::string script = "answer ok\n";
  for (const Case& c : cases)
    script += "menu " + std::to_string(c.enter) + "\nmenu " + std::to_string(c.edit) + "\nmenu " +
              std::to_string(c.leave) + "\n";
  script += "menu 40005\n";
  int status = -1;
  const std::string log = s.run(script, "lamno3.prf", status);
  ASSERT_EQ(status, 0) << korv::test::read_file((s.dir / "out.txt").string());
  // The cursor a command set: the last one logged before the next script line.
  const auto cursor_after = [&log](size_t from, const std::string& command) {
    const size_t at = log.find("<< menu " + command + "\n", from);
    if (at == std::string::npos) return std::string("(not run)");
    const size_t next = log.find("<< ", at + 3);
    const size_t c = log.rfind("window 0 cursor ", next);
    if (c == std::string::npos || c < at) return std::string("(none)");
    return log.substr(c + 16, log.find('\n', c) - c - 16);
  };
  size_t from = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(cursor_after(from, std::to_string(c.edit)), "edit") << c.edit << "\n" << log;
    EXPECT_EQ(cursor_after(from, std::to_string(c.leave)), "arrow") << c.leave;
    from = log.find("<< menu " + std::to_string(c.leave) + "\n", from) + 1;
  }
}

// Exit, and closing the window, end the program without a word when the
// folder file and the recent list cannot be written (here both names are
// folders): the program still ends, and the folders are left as they were.
TEST(CurvidexSession, ExitSaysNothingWhenItsFilesCannotBeWritten) {
  for (const char* leave : {"menu 40005\n", "close\n"}) {
    SCOPED_TRACE(leave);
    Session s;
    fs::create_directories(s.home / ".pvs" / "curvidex.dir");
    fs::create_directories(s.work / "curvidex.mlf");
    int status = -1;
    const std::string log = s.run(std::string("answer ok\n") + leave, "lamno3.prf", status);
    ASSERT_EQ(status, 0) << korv::test::read_file((s.dir / "out.txt").string());
    const size_t at = log.find(std::string("<< ") + leave);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("title=\"Error Message\"", at), std::string::npos) << log.substr(at);
    EXPECT_TRUE(fs::is_directory(s.home / ".pvs" / "curvidex.dir"));
    EXPECT_TRUE(fs::is_directory(s.work / "curvidex.mlf"));
  }
}

// Help > About: dialog 103 "About..." with the program's name, its version
// and date as two fields of 30 characters and its icon, until OK; the
// program goes on after it.
TEST(CurvidexSession, AboutShowsTheNameVersionAndDateInItsDialog) {
  Session s;
  int status = -1;
  const std::string log = s.run("answer ok\nmenu 40018\nbutton 1\nmenu 40005\n", "lamno3.prf", status);
  ASSERT_EQ(status, 0) << korv::test::read_file((s.dir / "out.txt").string());
  const size_t at = log.find("id=103 caption=\"About...\"");
  ASSERT_NE(at, std::string::npos) << log;
  const std::string name = "Curvidex-2006", version = "Version: 0.50", date = "June 2013";
  EXPECT_NE(log.find("label 1230 \"" + name + std::string(30 - name.size(), ' ') + "\"", at), std::string::npos)
      << log.substr(at, 600);
  EXPECT_NE(log.find("label 1231 \"" + version + std::string(30 - version.size(), ' ') + date +
                         std::string(30 - date.size(), ' ') + "\"",
                     at),
            std::string::npos)
      << log.substr(at, 600);
  EXPECT_NE(log.find("picture 1288 ", at), std::string::npos);
  EXPECT_EQ(log.find("title=\"About...\""), std::string::npos);  // no message box
  EXPECT_NE(log.find("<< menu 40005", at), std::string::npos);
}

// Insert excluded regions: the plot is made again, its limits without the
// regions at the sides, only when the preference leaves them out.  LaMnO3's
// file excludes 165.15-180; with 150-170 added the plot ends at 150, so its
// last graduation is 140 (not 160).  Without the preference nothing is drawn.
TEST(CurvidexSession, AnInsertedRegionRemakesThePlotOnlyWhenTheSidesAreLeftOut) {
  for (const bool sides : {true, false}) {
    Session s;
    std::string script = "answer ok\n";
    if (sides) script += "menu 40033\ntab 1075 6\ncheck 1395 1\nbutton 1\nbutton 2\n";
    script += "menu 40151\nset 1225 150\nset 1224 170\nbutton 1332\nbutton 1\nmenu 40005\n";
    int status = -1;
    const std::string log = s.run(script, "lamno3.prf", status);
    ASSERT_EQ(status, 0) << korv::test::read_file((s.dir / "out.txt").string());
    const size_t ok = log.find("<< button 1\nclose dialog 1 values 1225=\"150\" 1224=\"170\"");
    ASSERT_NE(ok, std::string::npos) << log;
    const std::string after = log.substr(ok, log.find("<< menu 40005", ok) - ok);
    if (sides) {
      EXPECT_NE(after.find(",441 \"140\""), std::string::npos) << after;
      EXPECT_EQ(after.find(",441 \"160\""), std::string::npos) << "the plot ends at 150\n" << after;
    } else {
      EXPECT_EQ(after.find("draw bitmap"), std::string::npos) << "no redraw\n" << after;
    }
  }
}

// The quick view names each valid file on standard output as it lists the
// folder (its number and name), and the file that Next shows (its number
// and full name).
TEST(CurvidexSession, QuickViewNamesItsFilesOnStandardOutput) {
  Session s;
  fs::copy_file(s.work / "lamno3.prf", s.work / "second.prf");
  const std::string script = "answer ok\nmenu 40030\ncommand 40127 @1\ndir " + s.work.string() +
                             "\ncommand 40131 @1\nmenu 40005\n";
  int status = -1;
  const std::string log = s.run(script, "", status);
  ASSERT_EQ(status, 0) << korv::test::read_file((s.dir / "out.txt").string());
  const std::string out = korv::test::read_file((s.dir / "out.txt").string());
  // the listing's order decides which is first; both are named, then Next
  // gives the second with its folder
  const bool lamno3_first = out.find(" 1 lamno3.prf\n") != std::string::npos;
  EXPECT_NE(out.find(lamno3_first ? " 2 second.prf\n" : " 2 lamno3.prf\n"), std::string::npos) << out;
  EXPECT_NE(out.find(lamno3_first ? " 1 lamno3.prf\n" : " 1 second.prf\n"), std::string::npos) << out;
  const std::string next = " 2 " + s.work.string() + (lamno3_first ? "/second.prf\n" : "/lamno3.prf\n");
  EXPECT_NE(out.find(next), std::string::npos) << out;
}

// Releasing the left button erases the rubber band and draws the box once
// more in normal drawing, where it stays until the redraw: for a zoom box
// and for a click (the box of no width, kept with the picture put back).
TEST(CurvidexSession, TheReleasedBoxIsDrawnNormally) {
  struct Case {
    const char* press;
    const char* release;
    const char* box;
  } cases[] = {{"300 150", "500 300", "rectangle 300,150 500,300 outline colour=65535\n"},
               {"300 150", "300 150", "rectangle 300,150 300,150 outline colour=65535\n"}};
  for (const Case& c : cases) {
    Session s;
    const std::string up = std::string("<< up 1 ") + c.release + "\n";
    const std::string script = std::string("answer ok\ndown 1 ") + c.press + "\nmove " + c.release + "\nup 1 " +
                               c.release + "\nmenu 40005\n";
    int status = -1;
    const std::string log = s.run(script, "lamno3.prf", status);
    ASSERT_EQ(status, 0) << korv::test::read_file((s.dir / "out.txt").string());
    const size_t at = log.find(up);
    ASSERT_NE(at, std::string::npos) << log;
    const std::string after = log.substr(at, log.find("<< menu 40005", at) - at);
    const size_t erased = after.find(std::string(c.box).insert(std::string(c.box).size() - 1, " mode=xor"));
    ASSERT_NE(erased, std::string::npos) << "the band erased\n" << after;
    EXPECT_NE(after.find(std::string("draw window 0 ") + c.box, erased), std::string::npos) << after;
  }
}

}  // namespace curvidex_session_test
