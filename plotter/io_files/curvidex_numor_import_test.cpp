// Numors imported as profiles: the instrument from the path, the six-digit
// names, a range with a missing run, a compressed numor unpacked by the
// compression program and its copies gone afterwards.
#include "curvidex_numor_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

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

// Runs 102576 to 102578 of PX5: the missing third one ends the import with
// the library's message; the two read before it stay, unpurged, and
// Uniform_Profiles is left as it was.
TEST_F(NumorImport, RangeWithAMissingRunEndsAtIt) {
  begin("answer ok\n");
  Uniform_Profiles = false;
  Import_Numor_Files(here("data/px5"), {Numor_File_Name(102576, false), Numor_File_Name(102577, false),
                                        Numor_File_Name(102578, false)},
                     "PX5", true);
  ASSERT_EQ(Profile_Store.nperfiles, 2) << gui::recording_log();
  EXPECT_EQ(t(Profile_Store.profile(1).file_name), here("data/px5/102576"));
  EXPECT_EQ(t(Profile_Store.profile(1).kind), "DATA");
  EXPECT_GE(Profile_Store.pattern(1).npts, 2);
  EXPECT_EQ(t(Current_XSpace), "2theta");
  EXPECT_FALSE(Uniform_Profiles) << "the command ended at the failed read";
  EXPECT_EQ(t(Recent_Files(1)), here("data/px5/102577"));
  const std::string log = gui::recording_log();
  const size_t box = log.find("box 1 ");
  ASSERT_NE(box, std::string::npos) << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
  EXPECT_NE(log.find("Problems trying to read the Numor for PX5 Instrument", box), std::string::npos)
      << log.substr(box, 400);
  EXPECT_EQ(log.find("were not found"), std::string::npos);
  // Ending normally (both runs there): purged and marked uniform.
  Import_Numor_Files(here("data/px5"), {Numor_File_Name(102576, false), Numor_File_Name(102577, false)}, "PX5", true);
  EXPECT_EQ(Profile_Store.nperfiles, 2);
  EXPECT_TRUE(Uniform_Profiles);
}

// A compressed PX9 numor unpacked by the compression program, called as
// "PROGRAM NAME.Z" in the temporary folder, where it leaves the unpacked file
// (the default "gzip -d" as a program that unpacks in place); nothing of
// either stays there.
TEST_F(NumorImport, CompressedNumorUnpacked) {
  begin("answer ok\n");
  EXPECT_EQ(korv::trimmed(Plot_Preferences_Type{}.Compression_Program), "gzip -d");
  korv::set_text(Plot_Preferences.Compression_Program, "gzip -d");
  Import_Numor_Files(here("data/px9"), {"009000.Z"}, Numor_Instrument_From_Path(here("data/px9")), false);
  ASSERT_EQ(Profile_Store.nperfiles, 1) << gui::recording_log();
  EXPECT_EQ(t(Profile_Store.profile(1).file_name), "009000.Z");
  EXPECT_EQ(t(Profile_Store.profile(1).format_name).substr(0, 3), "PX9");
  EXPECT_FALSE(fs::exists(here("tmp/009000")));
  EXPECT_FALSE(fs::exists(here("tmp/009000.Z")));
  // The bare name, in the temporary folder: a program that writes where it
  // runs and what it was given shows both.
  const std::string start = fs::current_path().string();
  std::ofstream(here("unpack me.sh")) << "pwd > \"$TMPDIR_SEEN\"; echo \"$1\" >> \"$TMPDIR_SEEN\"\n";
  setenv("TMPDIR_SEEN", here("seen.txt").c_str(), 1);
  korv::set_text(Plot_Preferences.Compression_Program, "sh \"" + here("unpack me.sh") + "\"");
  Import_Numor_Files(here("data/px9"), {"009000.Z"}, "PX9", false);
  unsetenv("TMPDIR_SEEN");
  EXPECT_EQ(fs::current_path().string(), start) << "the program's own folder is given back";
  std::ifstream seen(here("seen.txt"));
  std::string where, given;
  std::getline(seen, where);
  std::getline(seen, given);
  EXPECT_EQ(fs::path(where), fs::path(here("tmp")));
  EXPECT_EQ(given, "009000.Z");
  // It left no unpacked file: the read fails with the library's message,
  // nothing is stored, and the copy is gone.
  EXPECT_EQ(Profile_Store.nperfiles, 0);
  EXPECT_EQ(gui::recording_log().find("Check the Compression program"), std::string::npos);
  EXPECT_FALSE(fs::exists(here("tmp/009000.Z")));
}

// An import sets the count to 0 and leaves the plot's variable: into a
// 2theta plot the numors come in, into a TOF or integrated-intensity plot
// each one is refused by the merge rule, and into a d-spacing plot they are
// converted with their own wavelength.
TEST_F(NumorImport, ImportKeepsThePlotsVariable) {
  struct Case {
    const char* xspace;
    int stored;
    const char* message;
  };
  const Case cases[] = {{"2theta", 2, ""},
                        {"TOF", 0, "Present space: TOF, file in 2theta,"},
                        {"mono", 0, "Present space: Integrated Intensity, file in 2theta,"},
                        {"d-space", 2, ""}};
  for (const Case& c : cases) {
    begin("answer ok\nanswer ok\n");
    Profile_Store.nperfiles = 3;  // the profiles the import replaces
    Set_XSpace_Titles(c.xspace);
    Import_Numor_Files(here("data/px5"), {"102576", "102577"}, "PX5", true);
    EXPECT_EQ(Profile_Store.nperfiles, c.stored) << c.xspace << gui::recording_log();
    EXPECT_EQ(t(Current_XSpace), c.xspace);
    if (*c.message) {
      EXPECT_NE(gui::recording_log().find(c.message), std::string::npos) << gui::recording_log();
    }
  }
  // In d-spacing the run's first point is lambda / (2 sin theta) of its
  // last 2theta (d rises as 2theta falls).
  begin("answer ok\n");
  Set_XSpace_Titles("2theta");
  Import_Numor_Files(here("data/px5"), {"102576"}, "PX5", true);
  ASSERT_EQ(Profile_Store.nperfiles, 1);
  const float two_theta = Profile_Store.pattern(1).x(Profile_Store.pattern(1).npts);
  const float lambda = Profile_Store.pattern(1).conv(1);
  Set_XSpace_Titles("d-space");
  Import_Numor_Files(here("data/px5"), {"102576"}, "PX5", true);
  ASSERT_EQ(Profile_Store.nperfiles, 1);
  EXPECT_NEAR(Profile_Store.pattern(1).x(1), lambda / (2.0 * std::sin(two_theta * 3.14159265358979 / 360.0)), 1e-4);
}

// A chosen numor whose path holds ".Z" anywhere (a folder "run.Zr") goes
// through the compression program, which leaves a file it cannot unpack
// as it was; a run of the range is unpacked only when its name has ".Z".
TEST_F(NumorImport, ChosenNumorWithZInItsPathUnpacked) {
  begin("answer ok\n");
  fs::create_directories(here("data/px5/run.Zr"));
  fs::copy_file(here("data/px5/102576"), here("data/px5/run.Zr/102576"));
  std::ofstream(here("unpack me.sh")) << "echo \"$1\" >> \"$TMPDIR_SEEN\"\n";
  setenv("TMPDIR_SEEN", here("seen.txt").c_str(), 1);
  korv::set_text(Plot_Preferences.Compression_Program, "sh \"" + here("unpack me.sh") + "\"");
  Import_Numor_Files(here("data/px5/run.Zr"), {"102576"}, "PX5", false);
  EXPECT_EQ(Profile_Store.nperfiles, 1) << gui::recording_log();
  EXPECT_EQ(t(Profile_Store.profile(1).file_name), "102576");
  EXPECT_FALSE(fs::exists(here("tmp/102576")));
  Import_Numor_Files(here("data/px5/run.Zr"), {"102576"}, "PX5", true);
  EXPECT_EQ(Profile_Store.nperfiles, 1) << gui::recording_log();
  unsetenv("TMPDIR_SEEN");
  std::ifstream seen(here("seen.txt"));
  std::string given, more;
  std::getline(seen, given);
  EXPECT_EQ(given, "102576");
  EXPECT_FALSE(std::getline(seen, more)) << "the range's run is not unpacked: " << more;
}

// Dialog 180: the groups of the resource, each group's two types and the
// names of the chosen type refilled as the user changes them.
TEST_F(NumorImport, InstrumentDialogRefillsItsLists) {
  struct Case {
    const char* script;
    const char* name;
  } cases[] = {
      {"button 1\n", "PX3"},
      {"select 1644 5\nbutton 1\n", "PX9"},
      {"select 1643 2\nselect 1644 3\nbutton 1\n", "M3P"},
      {"select 1643 2\nselect 1642 2\nbutton 1\n", "SCM"},  // a new group: its type 1
      {"select 1642 2\nselect 1643 2\nbutton 1\n", ""},     // reflectometers: no reader named
      {"select 1644 2\nbutton 2\n", ""},
  };
  std::string script;
  for (const Case& c : cases) script += c.script;
  begin(script);
  for (const Case& c : cases) EXPECT_EQ(Instrument_Choice_Dialog(), c.name) << c.script;
  const std::string log = gui::recording_log();
  EXPECT_EQ(log.find("refused"), std::string::npos) << log;
  // The lists as the dialog shows them.
  ASSERT_TRUE(gui::dialog_load(Dlg_Instrument_Choice));
  const gui::DialogRecord* d = gui::find_dialog(Dlg_Instrument_Choice);
  ASSERT_NE(d, nullptr);
  std::map<int, std::string> labels;
  for (const gui::Control& c : d->controls) {
    if (c.kind == gui::ControlKind::Label) labels[c.id] = c.text;
    if (c.id == 1642) {
      EXPECT_EQ(c.items, (std::vector<std::string>{"Diffraction (DIF)", "Large Scale Structures (LSS)",
                                                   "Time of Flight (TOF / HR)", "Triple Axis (TAS)"}));
    }
  }
  gui::dialog_unload(Dlg_Instrument_Choice);
  std::vector<std::string> shown;
  for (const auto& [id, text] : labels) shown.push_back(text);
  EXPECT_EQ(shown, (std::vector<std::string>{"Instrument Group:", "Instrument Type:", "Instrument Name:"}));
}

// The type lists of the four groups, as the dialog fills them.
TEST_F(NumorImport, InstrumentDialogTypesOfEachGroup) {
  begin("select 1642 2\nselect 1642 3\nselect 1642 4\nselect 1642 1\nbutton 2\n");
  EXPECT_EQ(Instrument_Choice_Dialog(), "");
  const std::string log = gui::recording_log();
  for (const char* type : {"Powder Diffractometers", "Single-crystal Diffractometers",
                           "Large-scale structure Diffractometers", "Reflectometers", "Time of Flight Spectrometers",
                           "High-resolution Spectometers", "Three-axis Spectrometers"})
    EXPECT_NE(log.find(std::string("\"") + type + "\""), std::string::npos) << type << "\n" << log;
}

// File > Open Numor File takes several numors of one folder: one profile
// each, in the order chosen, the instrument from the folder's path.
TEST_F(NumorImport, SeveralNumorFilesChosenAtOnce) {
  begin("files \"" + here("data/px5/102577") + "\" \"" + here("data/px5/102576") + "\"\nanswer ok\n");
  Open_Powder_Numor_Files();
  ASSERT_EQ(Profile_Store.nperfiles, 2) << gui::recording_log();
  EXPECT_EQ(t(Profile_Store.profile(1).file_name), "102577");
  EXPECT_EQ(t(Profile_Store.profile(2).file_name), "102576");
  EXPECT_EQ(t(Profile_Store.profile(2).format_name).substr(0, 3), "PX5");
}

}  // namespace curvidex_numor_import_test
