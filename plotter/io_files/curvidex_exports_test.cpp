// The exported pattern files and the background points file, checked
// against hand calculations of the spline, read back by the library's
// free-format reader, and line by line.
#include "curvidex_exports.h"
#include "curvidex_peak_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "curvidex_profile_store.h"
#include "curvidex_xspace.h"
#include "korv_diffraction_patterns.h"
#include "korv_io_replace.h"
#include "korv_gui.h"
#include "curvidex_test_dir.h"
#include "korv_gui_recording_test_fixture.h"

namespace curvidex_exports_test {

using namespace curvidex;
namespace gui = korv::gui;
namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream f(path);
  std::vector<std::string> v;
  std::string l;
  while (std::getline(f, l)) v.push_back(l);
  return v;
}
std::vector<double> numbers(const std::string& s) {
  std::istringstream in(s);
  std::vector<double> v;
  double x;
  while (in >> x) v.push_back(x);
  return v;
}
std::string here(const std::string& n) { return (fs::current_path() / n).string(); }

struct Exports : curvidex_test_dir::Plotter_Test {
  void begin(const std::string& script) {
    ASSERT_NO_FATAL_FAILURE(start_plotter(script, CURVIDEX_RES));
    Clear_All_Profiles();
    Current_XSpace = korv::fixed_text("----", 20);  // nothing shown yet
  }
  static void add(std::vector<float> x, std::vector<float> y, const std::string& title, bool sigma = true) {
    const int k = ++Profile_Store.nperfiles;
    Diffraction_Pattern& p = Profile_Store.pattern(k);
    p = Diffraction_Pattern{};
    const int n = static_cast<int>(x.size());
    p.npts = n;
    p.x = korv::Array1<float>(n);
    p.y = korv::Array1<float>(n);
    for (int i = 1; i <= n; ++i) {
      p.x(i) = x[static_cast<size_t>(i - 1)];
      p.y(i) = y[static_cast<size_t>(i - 1)];
    }
    if (sigma) {
      p.sigma = korv::Array1<float>(n);
      for (int i = 1; i <= n; ++i) p.sigma(i) = 4.0f * static_cast<float>(i * i);  // variance: sd 2i
      p.alloc_sigma = true;
    }
    p.alloc_x = p.alloc_y = true;
    p.x_min = x.front();
    p.x_max = x.back();
    korv::set_text(p.title, title);
    korv::set_text(p.scattering_variable, "2theta");
    Clear_Profile_Record(Profile_Store.profile(k));
  }
};

TEST(ExportDecimals, FromTheRoundedLargestValue) {
  const std::pair<float, int> cases[] = {{99.4f, 4}, {99.6f, 3}, {0.0f, 4}, {999.4f, 3}, {999.5f, 2},
                                         {9999.0f, 2}, {10000.0f, 1}, {-5.0f, 1}, {-0.4f, 4}};
  for (auto [v, d] : cases) EXPECT_EQ(Free_Format_Decimals(v), d) << v;
}

// Points 0, 1, 3 with y 0, 1, 0 and end slopes the end secants: the
// clamped spline has second derivatives 1, -2, 1; at 1.5 (the middle of
// the constant step 1.5) it is 0.75 + (0.65625 - 0.234375) 4/6 = 1.03125.
TEST_F(Exports, FreeFormatOnAConstantStepReadBack) {
  fs::remove(here("irregular.dat"));
  begin("file irregular\n");  // no dot: ".dat" appended
  add({0.0f, 1.0f, 3.0f}, {0.0f, 1.0f, 0.0f}, "Irregular steps");
  Export_Free_Format_File();
  const auto l = lines_of(here("irregular.dat"));
  ASSERT_EQ(l.size(), 2u) << gui::recording_log();
  EXPECT_EQ(l[0], "       0.000000       1.500000       3.000000  Irregular steps");
  const auto v = numbers(l[1]);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_NEAR(v[0], 0.0, 1e-4);
  EXPECT_NEAR(v[1], 1.03125, 1e-4);
  EXPECT_NEAR(v[2], 0.0, 1e-4);
  // F8.4 without separator (four decimals: the largest rounds to 1).
  ASSERT_EQ(l[1].size(), 24u) << l[1];
  EXPECT_EQ(l[1].substr(0, 8), "  0.0000");
  EXPECT_EQ(l[1].substr(8, 5), "  1.0");
  EXPECT_EQ(l[1].substr(16, 8), "  0.0000");
}

// 25 points: the header and lines of 10, 10 and 5 values; wide values stay
// apart; the second profile is exported when the first is hidden.
TEST_F(Exports, LinesOfTenAndTheFirstShownProfile) {
  fs::remove(here("tens.dat"));
  begin("file " + here("tens.dat") + "\n");
  add({1.0f, 2.0f}, {5.0f, 6.0f}, "hidden");
  std::vector<float> x, y;
  for (int i = 0; i < 25; ++i) {
    x.push_back(10.0f + 0.5f * static_cast<float>(i));
    y.push_back(123456.0f + static_cast<float>(i));
  }
  add(x, y, "second");
  Profile_Shown(1) = false;
  Export_Free_Format_File();
  Profile_Shown(1) = true;
  const auto l = lines_of(here("tens.dat"));
  ASSERT_EQ(l.size(), 4u);
  EXPECT_NE(l[0].find("second"), std::string::npos);
  EXPECT_EQ(numbers(l[1]).size(), 10u);
  EXPECT_EQ(numbers(l[2]).size(), 10u);
  EXPECT_EQ(numbers(l[3]).size(), 5u);
  EXPECT_NEAR(numbers(l[3]).back(), 123480.0, 0.05);  // one decimal, no asterisks
  // "123456.0" fills F8.1: every field is one wider, so the values stay apart.
  EXPECT_EQ(l[3].size(), 5u * 9u) << l[3];
  // Linear data: the spline with secant end slopes is the line itself.
  korv::Diffraction_Pattern back;
  korv::Read_Pattern_File(here("tens.dat"), back, "FreeFormat");
  ASSERT_FALSE(korv::DiffPatt_Error_Flag) << korv::DiffPatt_Error_Message;
  ASSERT_EQ(back.npts, 25);
  EXPECT_FLOAT_EQ(back.x(25), 22.0f);
  for (int i = 1; i <= 25; ++i) EXPECT_NEAR(back.y(i), 123456.0f + static_cast<float>(i - 1), 0.06f) << i;
}

TEST_F(Exports, XysRangeBackgroundAndXylib) {
  fs::remove(here("range.xys"));
  fs::remove(here("nosig.xys"));
  begin("set 1674 11\nset 1681 13\nset 1686 100\nbutton 1\nfile range\n"
        "button 1\nfile " + here("nosig.xys") + "\n" + "button 2\n");
  add({10.0f, 11.0f, 12.0f, 13.0f, 14.0f}, {200.0f, 300.0f, 400.0f, 500.0f, 600.0f}, "Range test");
  Export_XYS_File();
  auto l = lines_of(here("range.xys"));
  ASSERT_EQ(l.size(), 9u) << gui::recording_log();
  EXPECT_EQ(l[0], "XYDATA");
  EXPECT_EQ(l[1], "TITLE: Range test");
  EXPECT_EQ(l[3], "! File name: range.xys");
  EXPECT_EQ(l[5], "! 2theta     Intensity");
  // Points 11, 12, 13 less B = 100, with sd 2i.
  EXPECT_EQ(l[6], "       11.0000          200.0000          4.0000");
  EXPECT_EQ(numbers(l[8]), (std::vector<double>{13.0, 400.0, 8.0}));
  // Without sigma: two columns, the whole range.
  Profile_Store.pattern(1).sigma = {};
  Profile_Store.pattern(1).alloc_sigma = false;
  Export_XYS_File();
  l = lines_of(here("nosig.xys"));
  ASSERT_EQ(l.size(), 11u);
  EXPECT_EQ(numbers(l[6]), (std::vector<double>{10.0, 200.0}));
  // Cancel in the dialog: nothing.
  Export_XYS_File();
}

// A pattern read in 2theta and shown in d-space, exported with the
// dialog's limits as offered: every point (the end points too, although the
// fields round d to four decimals) and the variable shown in the head.
// d = lambda / (2 sin theta): 1.5406 / (2 sin 5 deg) = 8.838130 at 10 deg.
TEST_F(Exports, XysInDSpaceKeepsEveryPointAndNamesDSpace) {
  fs::remove(here("dspace.xys"));
  begin("button 1\nfile " + here("dspace.xys") + "\n");
  std::vector<float> x, y;
  for (int i = 0; i < 7; ++i) {
    x.push_back(10.0f + 13.3333f * static_cast<float>(i));
    y.push_back(100.0f + static_cast<float>(i));
  }
  add(x, y, "In d-space", false);
  Profile_Store.pattern(1).conv(1) = 1.5406f;
  Set_XSpace_Titles("2theta");
  bool failed = true;
  std::string msg(500, ' ');
  Convert_XSpace("d-space", failed, msg);
  ASSERT_FALSE(failed) << msg;
  Export_XYS_File();
  const auto l = lines_of(here("dspace.xys"));
  ASSERT_EQ(l.size(), 6u + 7u) << gui::recording_log();
  EXPECT_EQ(l[4], "! Scattering variable: d-space");
  EXPECT_EQ(l[5], "! d-space     Intensity");
  std::vector<double> d;
  for (size_t i = 6; i < l.size(); ++i) d.push_back(numbers(l[i]).at(0));
  const double pi = 3.14159265358979323846;
  auto d_of = [&](double tth) { return 1.5406 / (2.0 * std::sin(tth / 2.0 * pi / 180.0)); };
  EXPECT_NEAR(*std::max_element(d.begin(), d.end()), d_of(10.0), 1e-4);
  EXPECT_NEAR(*std::min_element(d.begin(), d.end()), d_of(10.0 + 6 * 13.3333), 1e-4);
  Set_XSpace_Titles("2theta");
}

// Points closer than 1e-4 in x (the short-d end of a pattern in d-space):
// the x column takes the decimals that keep each x apart from the one
// before; a step of 0.01 keeps F14.4.
TEST_F(Exports, XysWritesEveryXApart) {
  fs::remove(here("close.xys"));
  fs::remove(here("wide.xys"));
  begin("button 1\nfile " + here("close.xys") + "\nbutton 1\nfile " + here("wide.xys") + "\n");
  add({0.77460f, 0.77463f, 0.77466f, 0.77469f}, {10.0f, 20.0f, 30.0f, 40.0f}, "close");
  Export_XYS_File();
  auto l = lines_of(here("close.xys"));
  ASSERT_EQ(l.size(), 10u) << gui::recording_log();
  const char* close[] = {"0.77460", "0.77463", "0.77466", "0.77469"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(l[6 + static_cast<size_t>(i)].substr(0, 14), std::string(14 - 7, ' ') + close[i]) << l[6 + static_cast<size_t>(i)];
  Clear_All_Profiles();
  add({1.00f, 1.01f, 1.02f}, {10.0f, 20.0f, 30.0f}, "wide");
  Export_XYS_File();
  l = lines_of(here("wide.xys"));
  ASSERT_EQ(l.size(), 9u) << gui::recording_log();
  EXPECT_EQ(l[7].substr(0, 14), "        1.0100");
}

TEST_F(Exports, NothingShownAndTheOverwriteQuestion) {
  begin("answer ok\nfile " + here("keep.dat") + "\nanswer no\n");
  Export_Free_Format_File();
  EXPECT_NE(gui::recording_log().find("No profile is shown to be exported!"), std::string::npos);
  add({1.0f, 2.0f}, {5.0f, 6.0f}, "t");
  { std::ofstream(here("keep.dat")) << "old\n"; }
  Export_Free_Format_File();
  EXPECT_EQ(lines_of(here("keep.dat")), std::vector<std::string>{"old"});
  EXPECT_NE(gui::recording_log().find("Overwrite DAT file?"), std::string::npos);
}

// The export's extension only for a name with no dot anywhere: a dotted
// folder keeps the name as typed.
TEST_F(Exports, ExtensionOnlyForANameWithoutAnyDot) {
  fs::create_directories(here("run.v2"));
  for (const char* f : {"plain.dat", "run.v2/plain", "run.v2/plain.dat", "own.txt"}) fs::remove(here(f));
  begin("file plain\nfile run.v2/plain\nfile own.txt\n");
  add({1.0f, 2.0f, 3.0f}, {5.0f, 6.0f, 7.0f}, "t");
  for (int k = 0; k < 3; ++k) Export_Free_Format_File();
  EXPECT_TRUE(fs::exists(here("plain.dat")));
  EXPECT_TRUE(fs::exists(here("run.v2/plain")));
  EXPECT_FALSE(fs::exists(here("run.v2/plain.dat")));
  EXPECT_TRUE(fs::exists(here("own.txt")));
  EXPECT_NE(gui::recording_log().find("title=\"Export Pattern File\""), std::string::npos);
}

// The name typed without an extension is the file written: no ".bgr" added.
TEST_F(Exports, BackgroundPointsFile) {
  fs::remove(here("bg.bgr"));
  fs::remove(here("bg"));
  begin("file " + here("bg") + "\n");
  bool failed = false;
  std::string msg(500, ' ');
  Background_Point_List.count = 0;
  Save_Background_Points(failed, msg);
  EXPECT_TRUE(failed);
  EXPECT_EQ(korv::trimmed(msg), "No background points has been selected");
  add({1.0f, 2.0f}, {5.0f, 6.0f}, "t");
  korv::set_text(Profile_Store.profile(1).file_name, "LaMnO3_50k.gsas");
  korv::set_text(Profile_Store.pattern(1).instrument, "GSAS");
  Background_Point_List.count = 3;
  const float pos[] = {10.0f, 55.5f, 120.25f}, val[] = {372.48f, 300.0f, 1234.5f};
  for (int i = 1; i <= 3; ++i) {
    Background_Point_List.position(i) = pos[i - 1];
    Background_Point_List.value(i) = val[i - 1];
  }
  Save_Background_Points(failed, msg);
  ASSERT_FALSE(failed) << korv::trimmed(msg);
  EXPECT_EQ(korv::trimmed(msg), here("bg"));
  EXPECT_FALSE(fs::exists(here("bg.bgr")));
  const auto l = lines_of(here("bg"));
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0], "! Data file : /LaMnO3_50k.gsas");
  EXPECT_EQ(l[1], "! Format    : GSAS");
  EXPECT_EQ(l[2], "! Position      Background_value");
  EXPECT_EQ(l[3], "       10.00000      372.48001");
  for (int i = 3; i < 6; ++i) EXPECT_EQ(l[static_cast<size_t>(i)].size(), 30u);
  EXPECT_EQ(numbers(l[5]), (std::vector<double>{120.25, 1234.5}));
}

// A write that fails half way (the disk full): the older file byte for
// byte, and each box in its own words; then a file of a loaded profile is
// asked about as any other, and No keeps it.
TEST_F(Exports, FullDiskKeepsTheOlderFileAndALoadedFileIsAskedAbout) {
  const std::string old = "! the user's older file\n 1 2 3\n";
  for (const char* f : {"keep.dat", "keep.xys", "keep.bgr", "scan.dat"}) {
    std::ofstream out(here(f), std::ios::binary);
    out << old;
  }
  begin("file " + here("keep.dat") + "\nanswer yes\nanswer ok\n"
        "button 1\nfile " + here("keep.xys") + "\nanswer yes\nanswer ok\n"
        "file " + here("keep.bgr") + "\nanswer yes\n"
        "file " + here("scan.dat") + "\nanswer no\n");
  add({1.0f, 2.0f, 3.0f, 4.0f}, {5.0f, 6.0f, 7.0f, 8.0f}, "t");
  korv::set_text(Profile_Store.profile(1).file_dir, fs::current_path().string());
  korv::set_text(Profile_Store.profile(1).file_name, "scan.dat");
  Background_Point_List.count = 2;
  korv::io::set_write_fault(10);
  Export_Free_Format_File();
  Export_XYS_File();
  bool failed = false;
  std::string msg(500, ' ');
  Save_Background_Points(failed, msg);
  korv::io::set_write_fault(-1);
  Export_Free_Format_File();  // onto the loaded profile's own file
  const std::string log = gui::recording_log();
  for (const char* f : {"keep.dat", "keep.xys", "keep.bgr", "scan.dat"}) {
    std::ifstream in(here(f), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), old) << f;
  }
  for (const char* box : {"text=\"Unable to write Free Format Pattern File!\"\n", "text=\"Unable to write XY Pattern File!\"\n"})
    EXPECT_NE(log.find(box), std::string::npos) << box << "\n" << log;
  EXPECT_TRUE(failed);
  EXPECT_EQ(korv::trimmed(msg), "Unable to write background points data file!");
  EXPECT_EQ(log.find("is named like a file the plot reads"), std::string::npos) << log;
  EXPECT_NE(log.find("title=\"Overwrite DAT file?\" text=\"The file exist,\\rDo you want overwrite it?\""),
            std::string::npos)
      << log;
  for (const auto& e : fs::directory_iterator(fs::current_path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << "a temporary file left: " << e.path();
}

// The background and peak files over a file the plot was read from: asked
// as any other file; Yes writes it, No keeps it.
TEST_F(Exports, ALoadedFileIsAskedAboutBeforeTheBackgroundAndPeakFiles) {
  const std::string old = "! the user's pattern\n 1 2 3\n";
  for (const char* f : {"scan.xy", "other.xy"}) {
    std::ofstream out(here(f), std::ios::binary);
    out << old;
  }
  begin("file " + here("scan.xy") + "\nanswer yes\nfile " + here("other.xy") + "\nanswer no\n" +
        "file " + here("other.xy") + "\nanswer yes\n");
  add({1.0f, 2.0f, 3.0f}, {5.0f, 6.0f, 7.0f}, "t");
  add({1.0f, 2.0f, 3.0f}, {5.0f, 6.0f, 7.0f}, "u");
  korv::set_text(Profile_Store.profile(1).file_dir, fs::current_path().string());
  korv::set_text(Profile_Store.profile(1).file_name, "scan.xy");
  korv::set_text(Profile_Store.profile(2).file_dir, fs::current_path().string());
  korv::set_text(Profile_Store.profile(2).file_name, "other.xy");
  Background_Point_List.count = 1;
  Background_Point_List.position(1) = 20.0f;
  Background_Point_List.value(1) = 7.5f;
  bool failed = true;
  std::string msg(500, ' ');
  Save_Background_Points(failed, msg);
  EXPECT_FALSE(failed) << korv::trimmed(msg);
  auto l = lines_of(here("scan.xy"));
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[3], "       20.00000        7.50000");
  Peak_List.count = 1;
  Peak_List.position(1) = 20.0f;
  Peak_List.intensity(1) = 100.0f;
  Peak_List.background(1) = 7.5f;
  Save_Peaks_File("FreeFormat", failed, msg);
  EXPECT_TRUE(failed);
  EXPECT_EQ(korv::trimmed(msg), "Cancelled");
  EXPECT_EQ(lines_of(here("other.xy")), (std::vector<std::string>{"! the user's pattern", " 1 2 3"}));
  Save_Peaks_File("FreeFormat", failed, msg);
  EXPECT_FALSE(failed) << korv::trimmed(msg);
  l = lines_of(here("other.xy"));
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[3], "       20.00000      100.00000        7.50000");
  const std::string log = gui::recording_log();
  EXPECT_EQ(log.find("is named like a file the plot reads"), std::string::npos) << log;
  EXPECT_NE(log.find("title=\"Over Write this file?\" text=\"The file exist,\\rDo you want overwrite it?\""),
            std::string::npos)
      << log;
}

}  // namespace curvidex_exports_test
