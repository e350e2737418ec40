// Numors imported as profiles: the instrument from the path, the six-digit
// names, a range with a missing run, a compressed numor unpacked by the
// compression program and its copies gone afterwards.
#include "curvidex_numor_import.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "curvidex_loader_state.h"
#include "curvidex_preferences.h"
#include "curvidex_profile_store.h"
#include "curvidex_xspace.h"
#include "korv_gui.h"
#include "curvidex_test_dir.h"
#include "korv_gui_recording_test_fixture.h"

namespace curvidex_numor_import_test {

using namespace curvidex;
namespace gui = korv::gui;
namespace fs = std::filesystem;

const std::string Numors = CURVIDEX_NUMORS;
std::string here(const std::string& n) { return (fs::current_path() / n).string(); }
std::string t(const std::string& s) { return std::string(korv::trimmed(s)); }

TEST(NumorNames, InstrumentFromPathAndRunNames) {
  struct Case {
    const char* path;
    const char* inst;
  } cases[] = {{"/numors/111/px5", "px5"},   {"/e/data/px3", "px3"},      {"/e/data-1/px9/x", "px9"},
               {"/e/data", ""},             {"/e/000/px5", ""},          {"/e/12/px5", ""},
               {"/e/DATA/px5", ""},         {"/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/u/v/w/x/y/z/1/2/3/4/5/data/lq12", "lq12"}};
  for (const Case& c : cases) EXPECT_EQ(Numor_Instrument_From_Path(c.path), c.inst) << c.path;
  EXPECT_EQ(Numor_File_Name(12345, false), "012345");
  EXPECT_EQ(Numor_File_Name(12345, true), "012345.Z");
  EXPECT_EQ(Numor_File_Name(1234567, false), "******");
}

struct NumorImport : curvidex_test_dir::Plotter_Test {
  void begin(const std::string& script) {
    ASSERT_NO_FATAL_FAILURE(start_plotter(script, CURVIDEX_RES));
    Clear_All_Profiles();
    fs::remove_all(here("data"));
    fs::create_directories(here("data/px5"));
    fs::create_directories(here("data/px9"));
    fs::create_directories(here("tmp"));
    fs::copy_file(Numors + "/px5_102576.num", here("data/px5/102576"));
    fs::copy_file(Numors + "/px5_102577.num", here("data/px5/102577"));
    fs::copy_file(Numors + "/px9_009000.num.Z", here("data/px9/009000.Z"));
    korv::Temp_Directory = here("tmp") + "/";
  }
};

// Runs 102576 to 102578 of PX5: the missing third one skipped and listed.
TEST_F(NumorImport, RangeWithAMissingRun) {
  begin("answer ok\n");
  Set_XSpace_Titles("TOF");  // the import starts afresh
  Import_Numor_Files(here("data/px5"), {Numor_File_Name(102576, false), Numor_File_Name(102577, false),
                                        Numor_File_Name(102578, false)},
                     "PX5", true, true);
  ASSERT_EQ(Profile_Store.nperfiles, 2) << gui::recording_log();
  EXPECT_EQ(t(Profile_Store.profile(1).file_name), here("data/px5/102576"));
  EXPECT_EQ(t(Profile_Store.profile(1).kind), "DATA");
  EXPECT_GE(Profile_Store.pattern(1).npts, 2);
  EXPECT_EQ(t(Current_XSpace), "2theta");
  EXPECT_TRUE(Uniform_Profiles);
  EXPECT_EQ(t(Recent_Files(1)), here("data/px5/102577"));
  EXPECT_NE(gui::recording_log().find("102578"), std::string::npos);
}

// A compressed PX9 numor unpacked by the compression program.
TEST_F(NumorImport, CompressedNumorUnpacked) {
  begin("answer ok\n");
  korv::set_text(Plot_Preferences.Compression_Program, "gzip -dc");
  Import_Numor_Files(here("data/px9"), {"009000.Z"}, Numor_Instrument_From_Path(here("data/px9")), false, false);
  ASSERT_EQ(Profile_Store.nperfiles, 1) << gui::recording_log();
  EXPECT_EQ(t(Profile_Store.profile(1).file_name), "009000.Z");
  EXPECT_EQ(t(Profile_Store.profile(1).format_name).substr(0, 3), "PX9");
  EXPECT_FALSE(fs::exists(here("tmp/009000")));
  EXPECT_FALSE(fs::exists(here("tmp/009000.Z")));
  // A program that is not there: a box naming the setting, nothing stored.
  korv::set_text(Plot_Preferences.Compression_Program, "no-such-unpacker -d");
  Import_Numor_Files(here("data/px9"), {"009000.Z"}, "PX9", false, false);
  EXPECT_EQ(Profile_Store.nperfiles, 0);
  EXPECT_NE(gui::recording_log().find("Check the Compression program of the preferences"), std::string::npos);
  EXPECT_FALSE(fs::exists(here("tmp/009000.Z")));
}

TEST_F(NumorImport, InstrumentDialog) {
  begin("select 1644 5\nbutton 1\nbutton 2\n");
  EXPECT_EQ(Instrument_Choice_Dialog(), "PX9");
  EXPECT_EQ(Instrument_Choice_Dialog(), "");
}

}  // namespace curvidex_numor_import_test
