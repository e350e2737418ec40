// The fetchruns instruction file: its options from the dialog's values, the
// run range read from the names of a data directory, and dialog 182 run by
// script.
#include "curvidex_numor_range.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "korv_gui.h"
#include "curvidex_test_dir.h"
#include "korv_gui_recording_test_fixture.h"
#include "korv_text.h"

namespace curvidex_numor_range_test {

using namespace curvidex;
namespace gui = korv::gui;
namespace fs = std::filesystem;

std::string here(const std::string& n) { return (fs::current_path() / n).string(); }

TEST(FetchrunsOptions, EachOption) {
  Fetchruns_Request r;
  r.instrument = "PX9";
  r.data_dir = "/data/px9";
  r.first = 12345;
  r.last = 12350;
  EXPECT_EQ(Fetchruns_Options(r), "-ins PX9 -dir \"/data/px9\" -num    12345   12350 -nor     10000.00 -fmt 1");
  r.monitor = 99.0f;
  r.format = 2;
  r.with_code = true;
  r.with_temperature = true;
  r.add_mode = 2;
  r.block = 5;
  EXPECT_EQ(Fetchruns_Options(r), "-ins PX9 -dir \"/data/px9\" -num    12345   12350 -fmt 2 -cod \"\" -lab T -add N    5");
  r.monitor = 99.01f;
  r.with_code = r.with_temperature = false;
  r.add_mode = 4;
  EXPECT_EQ(Fetchruns_Options(r), "-ins PX9 -dir \"/data/px9\" -num    12345   12350 -nor        99.01 -fmt 2 -add T    0.500");
  r.add_mode = 3;
  EXPECT_EQ(Fetchruns_Options(r).substr(Fetchruns_Options(r).size() - 11), "-fmt 2 -add");
}

TEST(NumorRange, FromTheNames) {
  int first = 999999, last = 0;
  Numor_Range_Of_Names({"012345", "012350.Z", "notes.txt", "000007"}, first, last);
  EXPECT_EQ(first, 7);
  EXPECT_EQ(last, 12350);
  Numor_Range_Of_Names({"000100"}, first, last);  // a second browse keeps both ends
  EXPECT_EQ(first, 7);
  first = 999999;
  last = 0;
  Numor_Range_Of_Names({"readme", "x.dat"}, first, last);
  EXPECT_EQ(first, 999999);
  EXPECT_EQ(last, 0);
  // Six characters read as a free-format integer: "42.dat" is none, "  51 x"
  // and "60,txt" are.
  Numor_Range_Of_Names({"42.dat", "000050", "  51 x", "60,txt"}, first, last);
  EXPECT_EQ(first, 50);
  EXPECT_EQ(last, 60);
}

struct NumorDialog : curvidex_test_dir::Plotter_Test {};

TEST_F(NumorDialog, SaveOnlyWritesTheInstructionFile) {
  fs::create_directories(here("px9"));
  for (const char* n : {"012345", "012350.Z", "notes.txt"}) std::ofstream(here(std::string("px9/") + n)) << "x\n";
  fs::create_directories(here("out"));
  const std::string cwd = fs::current_path().string();
  ASSERT_NO_FATAL_FAILURE(start_plotter("select 1664 2\nbutton 1660\ndir " + here("px9") + "\nselect 1663 2\ncheck 1680 1\nbutton 1678\ndir " +
        here("out") + "\nbutton 1\nanswer ok\n", CURVIDEX_RES));
  std::string inst, dir;
  int first = 0, last = 0;
  bool compressed = false, save_only = false;
  Powder_Numors_Dialog(inst, dir, first, last, compressed, save_only);
  fs::current_path(cwd);
  EXPECT_EQ(korv::trimmed(inst), "PX9");
  EXPECT_EQ(first, 12345);
  EXPECT_EQ(last, 12350);
  EXPECT_TRUE(compressed) << gui::recording_log();
  EXPECT_TRUE(save_only);
  std::ifstream f(here("out/fetchruns.inp"));
  std::string line;
  ASSERT_TRUE(std::getline(f, line)) << gui::recording_log();
  EXPECT_EQ(line, "-ins PX9 -dir \"" + here("px9") + "\" -num    12345   12350 -nor     10000.00 -fmt 1");
  // The box names the file as typed, then the folder it went to.
  const std::string log = gui::recording_log();
  EXPECT_NE(log.find("Input File for Fetchruns: fetchruns.inp has been created "), std::string::npos) << log;
  EXPECT_NE(log.find("The directory to store data files is: "), std::string::npos) << log;
}

// The data folder's Browse makes it the current folder: without a folder of
// its own the instruction file is written there, and the box names no folder.
TEST_F(NumorDialog, InstructionFileGoesToTheBrowsedDataFolder) {
  fs::create_directories(here("px5 ü.d"));
  for (const char* n : {"000401", "000405"}) std::ofstream(here(std::string("px5 ü.d/") + n)) << "x\n";
  const std::string cwd = fs::current_path().string();
  ASSERT_NO_FATAL_FAILURE(start_plotter("button 1660\ndir " + here("px5 ü.d") + "\ncheck 1667 1\nbutton 1\nanswer ok\n",
                                        CURVIDEX_RES));
  std::string inst, dir;
  int first = 0, last = 0;
  bool compressed = false, save_only = false;
  Powder_Numors_Dialog(inst, dir, first, last, compressed, save_only);
  const std::string now = fs::current_path().string();
  fs::current_path(cwd);
  EXPECT_EQ(fs::path(now), fs::path(here("px5 ü.d")));
  EXPECT_EQ(first, 401);
  EXPECT_EQ(last, 405);
  EXPECT_FALSE(save_only);
  std::ifstream f(here("px5 ü.d/fetchruns.inp"));
  std::string line;
  ASSERT_TRUE(std::getline(f, line)) << gui::recording_log();
  EXPECT_EQ(line.rfind("-ins PX5 -dir \"", 0), 0u) << line;
  EXPECT_FALSE(fs::exists(here("fetchruns.inp"))) << "written in the start folder";
  const std::string log = gui::recording_log();
  EXPECT_NE(log.find("Input File for Fetchruns: fetchruns.inp has been created "), std::string::npos) << log;
  EXPECT_EQ(log.find("The directory to store data files is"), std::string::npos) << log;
}

TEST_F(NumorDialog, CancelAndAnEmptyRange) {
  ASSERT_NO_FATAL_FAILURE(start_plotter("button 2\nbutton 1\nanswer ok\n", CURVIDEX_RES));
  std::string inst, dir;
  int first = 0, last = 0;
  bool compressed = true, save_only = true;
  Powder_Numors_Dialog(inst, dir, first, last, compressed, save_only);
  EXPECT_EQ(first, 999999);
  EXPECT_EQ(last, 0);
  EXPECT_FALSE(compressed);
  // OK with the fields at 0 and 0: accepted as a range of one run 0; with
  // the browse leaving 999999 and 0 the box says there is none.
  Powder_Numors_Dialog(inst, dir, first, last, compressed, save_only);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0);
}

// The integer fields that the program's dialogs take as typed numbers
// (the run numbers of the range dialog, the detector panel's numors and
// frames) have no arrows; the counts beside them are spinners.
TEST(NumorDialogControls, TypedNumbersHaveNoArrowsCountsSpin) {
  gui::ResourceSet set;
  std::string error;
  std::ifstream in(CURVIDEX_RES);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(gui::resource_parse(text, CURVIDEX_RES, set, error)) << error;
  const struct {
    int dialog, control;
    bool spins;
  } cases[] = {
      {182, 1661, false}, {182, 1662, false}, {182, 1671, true},                      // run range, block count
      {165, 1620, false}, {165, 1580, false}, {165, 1581, false}, {165, 1585, false},  // detector panel numors
      {165, 1586, false}, {165, 1596, false}, {165, 1582, true},  {165, 1583, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dialog) + " " + std::to_string(c.control));
    ASSERT_TRUE(set.dialogs.count(c.dialog));
    const gui::Control* found = nullptr;
    for (const gui::Control& k : set.dialogs.at(c.dialog).controls)
      if (k.id == c.control) found = &k;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->kind, gui::ControlKind::IntegerField);
    EXPECT_EQ(found->no_spin, !c.spins);
  }
}

// The run numbers are typed: their arrows are refused, the typed numbers
// are the range; the block count steps by its arrows.
TEST_F(NumorDialog, TheRunNumbersAreTypedTheBlockCountSteps) {
  ASSERT_NO_FATAL_FAILURE(start_plotter("expect-refused\nspin 1661 up\nexpect-refused\nspin 1662 up\nset 1661 12345\n"
                                        "set 1662 12350\nselect 1673 2\nspin 1671 up\nspin 1671 up\nbutton 1\n",
                                        CURVIDEX_RES));
  std::string inst, dir;
  int first = 0, last = 0;
  bool compressed = true, save_only = true;
  Powder_Numors_Dialog(inst, dir, first, last, compressed, save_only);
  const std::string log = gui::recording_log();
  EXPECT_EQ(first, 12345) << log;
  EXPECT_EQ(last, 12350);
  EXPECT_NE(log.find("integer 1661 \"\" = \"0\" range 0..2147483647 no-spin"), std::string::npos) << log;
  EXPECT_NE(log.find("1671=\"2\""), std::string::npos) << log;
}

}  // namespace curvidex_numor_range_test
