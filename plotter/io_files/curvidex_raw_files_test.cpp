// Raw multi-detector files: one profile per detector, the offsets and the
// efficiencies applied, the header's missing lines, the room of the store.
#include "curvidex_raw_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "curvidex_profile_store.h"
#include "curvidex_xspace.h"
#include "korv_gui.h"
#include "curvidex_test_dir.h"
#include "korv_gui_recording_test_fixture.h"

namespace curvidex_raw_files_test {

using namespace curvidex;
namespace gui = korv::gui;
namespace fs = std::filesystem;

std::string here(const std::string& n) { return (fs::current_path() / n).string(); }
std::string t(const std::string& s) { return std::string(korv::trimmed(s)); }

// A file of nd detectors: detector 1 efficiency 2.0, detector 2 efficiency
// 0.0; offsets 0.0 and 0.5; two data lines around a blank line.
void raw(const std::string& name, int nd, int lines = 99) {
  std::ofstream f(here(name));
  std::string eff = "2.0 0.0", off = "0.0 0.5";
  for (int i = 3; i <= nd; ++i) {
    eff += " 1.0";
    off += " 0.0";
  }
  const std::string header[12] = {"title", "lambda : 1.8860", "text", eff, off, "a1", "mon", "om", "temp", "owner", "x",
                                  "desc"};
  for (int k = 0; k < 12 && k < lines; ++k) f << header[k] << "\n";
  if (lines < 12) return;
  for (double tt : {10.0, 10.1}) {
    f << tt;
    for (int i = 0; i < nd; ++i) f << " 10";
    f << " 1.5\n\n";
  }
  if (lines == 100) f << "10.2 7\n";  // short of counts: still a point
}

struct RawFiles : curvidex_test_dir::Plotter_Test {
  void begin(const std::string& script) {
    ASSERT_NO_FATAL_FAILURE(start_plotter(script, CURVIDEX_RES));
    Clear_All_Profiles();
    Current_XSpace = korv::fixed_text("----", 20);
  }
};

TEST(RawDetectors, FromTheName) {
  EXPECT_EQ(Raw_Detector_Count("run.py4"), 70);
  EXPECT_EQ(Raw_Detector_Count("run.py2"), 50);
  EXPECT_EQ(Raw_Detector_Count("run.py2o"), 20);
  EXPECT_EQ(Raw_Detector_Count("run.PY4"), 50);
  EXPECT_EQ(Raw_Detector_Count("x.py4/run.dat"), 70);  // anywhere in the name, folders too
  EXPECT_EQ(Raw_Detector_Count("/data/a.py2o.d/run.dat"), 20);
}

TEST_F(RawFiles, DetectorsOffsetsAndEfficiencies) {
  begin("select 1525 1\nbutton 1\nselect 1525 2\nbutton 1\nselect 1525 2\nbutton 1\n");
  raw("scan.py2o", 20);
  Profile_Store.nperfiles = 3;
  for (int k = 1; k <= 3; ++k) {
    Profile_Store.pattern(k) = Diffraction_Pattern{};
    korv::set_text(Profile_Store.pattern(k).scattering_variable, "2theta");
  }
  Set_XSpace_Titles("2theta");
  Open_Raw_Data_File(here("scan.py2o"));
  ASSERT_EQ(Profile_Store.nperfiles, 23) << gui::recording_log();
  const Diffraction_Pattern& d1 = Profile_Store.pattern(4);
  const Diffraction_Pattern& d2 = Profile_Store.pattern(5);
  EXPECT_EQ(t(d1.title), "Detector No.      1 of scan.py2o");
  EXPECT_EQ(d1.npts, 2);  // the blank lines add nothing
  EXPECT_FLOAT_EQ(d1.x(1), 10.0f);
  EXPECT_FLOAT_EQ(d2.x(1), 9.5f);
  EXPECT_FLOAT_EQ(d1.y(1), 5.0f);
  EXPECT_FLOAT_EQ(d2.y(1), 10.0f);
  EXPECT_FLOAT_EQ(d1.conv(1), 1.886f);
  EXPECT_EQ(t(Profile_Store.profile(4).kind), "RAW");
  EXPECT_EQ(t(Profile_Store.profile(4).file_dir), fs::current_path().string());
  // Without the correction both give 10.
  Profile_Store.nperfiles = 0;
  Open_Raw_Data_File(here("scan.py2o"));
  ASSERT_EQ(Profile_Store.nperfiles, 20);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).y(1), 10.0f);
  // A data line with fewer counts than detectors counts as a point.
  raw("short_line.py2o", 20, 100);
  Profile_Store.nperfiles = 0;
  Open_Raw_Data_File(here("short_line.py2o"));
  ASSERT_EQ(Profile_Store.nperfiles, 20) << gui::recording_log();
  EXPECT_EQ(Profile_Store.pattern(1).npts, 3);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).x(3), 10.2f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).y(3), 7.0f);
}

TEST_F(RawFiles, HeaderEndsEarlyAndTheStoreIsFull) {
  begin("button 1\nanswer ok\nbutton 1\nanswer ok\nbutton 1\nanswer ok\n");
  raw("short.py2o", 20, 11);
  Open_Raw_Data_File(here("short.py2o"));
  EXPECT_EQ(Profile_Store.nperfiles, 0);
  EXPECT_NE(gui::recording_log().find("ERROR: Reading line #12: descriptors"), std::string::npos);
  raw("full.py2o", 20);
  Profile_Store.nperfiles = Max_Profiles - 10;
  Open_Raw_Data_File(here("full.py2o"));
  EXPECT_EQ(Profile_Store.nperfiles, Max_Profiles - 10);
  EXPECT_NE(gui::recording_log().find("The maximum number of profiles has been attained!"), std::string::npos);
  // A TOF plot refuses the first detector: none is kept.
  Profile_Store.nperfiles = 0;
  Set_XSpace_Titles("TOF");
  Open_Raw_Data_File(here("full.py2o"));
  EXPECT_EQ(Profile_Store.nperfiles, 0);
}

}  // namespace curvidex_raw_files_test
