// The header viewer: the library's header blocks of the chosen numors,
// the listing gone after the window closed, the profiles untouched.
#include "curvidex_numor_header.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "curvidex_profile_store.h"
#include "korv_gui.h"
#include "curvidex_test_dir.h"
#include "korv_gui_recording_test_fixture.h"
#include "korv_instrm_data.h"

namespace curvidex_numor_header_test {

using namespace curvidex;
namespace gui = korv::gui;
namespace fs = std::filesystem;

const std::string Numors = CURVIDEX_NUMORS;
std::string here(const std::string& n) { return (fs::current_path() / n).string(); }
// A file that cannot be opened also reads as "", so a comparison with "" does not prove that the
// file exists.
std::string read_all(const std::string& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct NumorHeader : curvidex_test_dir::Plotter_Test {};

TEST_F(NumorHeader, BlocksInOrderAndTheViewer) {
  // Leftovers of an earlier run must go, because copy_file without an overwrite option fails on an
  // existing target.
  fs::remove_all(here("hdr"));
  // The folder is called px5 because the viewer can take the instrument from the path.
  fs::create_directories(here("hdr/data/px5"));
  fs::copy_file(Numors + "/px5_102576.num", here("hdr/data/px5/102576"));
  fs::copy_file(Numors + "/px5_102577.num", here("hdr/data/px5/102577"));
  // This answer is for the file dialog of View_Numor_Header further down; the direct call to
  // Write_Numor_Headers opens none.
  ASSERT_NO_FATAL_FAILURE(start_plotter("file " + here("hdr/data/px5/102576") + "\n", CURVIDEX_RES));
  // A marker value: it must still be 3 after the viewer has run. It is put back to 0 at the end
  // because the store is global.
  Profile_Store.nperfiles = 3;
  // The lower-case instrument checks that the comparison ignores case.
  ASSERT_TRUE(Write_Numor_Headers(here("hdr/data/px5"), {"102576", "102577"}, "px5", here("hdr/list.tmp")));
  const std::string l = read_all(here("hdr/list.tmp"));
  const size_t a = l.find("Header Information about the NUMOR:"), b = l.find("Header Information about the NUMOR:", a + 1);
  ASSERT_NE(a, std::string::npos) << l;
  ASSERT_NE(b, std::string::npos);
  EXPECT_LT(l.find("102576"), l.find("102577"));
  // Being non-empty, this value is kept by Capture_Working_Directory, so the listing goes to a
  // folder where its removal can be checked.
  Working_Directory = here("hdr") + "/";
  View_Numor_Header();
  EXPECT_NE(gui::recording_log().find("Internal Viewer Window"), std::string::npos);
  EXPECT_FALSE(fs::exists(here("hdr/headerinfo.tmp")));
  EXPECT_EQ(Profile_Store.nperfiles, 3);
  Profile_Store.nperfiles = 0;
}

// Two numors chosen at once in the file dialog: one block each, in the
// order chosen, in the viewer.
TEST_F(NumorHeader, SeveralNumorsChosenGiveABlockEach) {
  fs::remove_all(here("hdr3"));
  fs::create_directories(here("hdr3/data/px5"));
  fs::copy_file(Numors + "/px5_102576.num", here("hdr3/data/px5/102576"));
  fs::copy_file(Numors + "/px5_102577.num", here("hdr3/data/px5/102577"));
  // Chosen with 102577 first, against numeric order, so that a sorted listing would fail the test.
  ASSERT_NO_FATAL_FAILURE(start_plotter("files \"" + here("hdr3/data/px5/102577") + "\" \"" +
                                            here("hdr3/data/px5/102576") + "\"\n",
                                        CURVIDEX_RES));
  Working_Directory = here("hdr3") + "/";
  View_Numor_Header();
  const std::string log = gui::recording_log();
  const std::string title = "Header Information about the NUMOR:";
  const size_t a = log.find(title), b = log.find(title, a + 1);
  ASSERT_NE(a, std::string::npos) << log;
  ASSERT_NE(b, std::string::npos) << log;
  // No third title: exactly one block for each numor.
  EXPECT_EQ(log.find(title, b + 1), std::string::npos);
  // The search starts at the first title so that a mention of either name earlier in the log does
  // not count.
  EXPECT_LT(log.find("102577", a), log.find("102576", a));
  EXPECT_FALSE(fs::exists(here("hdr3/headerinfo.tmp")));
}

// SCL is in neither instrument list, so the box appears and the listing stays empty, yet the
// result is true.
TEST_F(NumorHeader, InstrumentWithoutAHeaderReader) {
  start("answer ok\n");
  fs::create_directories(here("hdr2"));
  // This folder is not cleared first, so the copy has to be allowed to overwrite.
  fs::copy_file(Numors + "/scl_004711.num", here("hdr2/004711"), fs::copy_options::overwrite_existing);
  EXPECT_TRUE(Write_Numor_Headers(here("hdr2"), {"004711"}, "SCL", here("hdr2/list.tmp")));
  EXPECT_NE(gui::recording_log().find("Impossible to read Numor of Instrument SCL"), std::string::npos);
  EXPECT_EQ(read_all(here("hdr2/list.tmp")), "");
}

// A numor whose path holds ".Z" (a folder "run.Zr") is unpacked first: with
// no temporary folder it is passed over with the box, the others shown.
TEST_F(NumorHeader, NumorWithZInItsPathGoesToTheUnpacker) {
  start("answer ok\n");
  fs::remove_all(here("hdr4"));
  // Same numor in two folders: only "run.Zr" contains ".Z", so the unpacker is the only difference
  // between the two calls.
  fs::create_directories(here("hdr4/run.Zr"));
  fs::create_directories(here("hdr4/run"));
  fs::copy_file(Numors + "/px5_102576.num", here("hdr4/run.Zr/102576"));
  fs::copy_file(Numors + "/px5_102576.num", here("hdr4/run/102576"));
  // Temp_Directory is global and is restored below. The checks in between are EXPECT, which carry
  // on after a failure, so the restoring line is still reached.
  const std::string keep = korv::Temp_Directory;
  korv::Temp_Directory = "";
  EXPECT_TRUE(Write_Numor_Headers(here("hdr4/run.Zr"), {"102576"}, "PX5", here("hdr4/zr.tmp")));
  EXPECT_TRUE(Write_Numor_Headers(here("hdr4/run"), {"102576"}, "PX5", here("hdr4/plain.tmp")));
  korv::Temp_Directory = keep;
  EXPECT_NE(gui::recording_log().find("No temporary directory was found in your system"), std::string::npos)
      << gui::recording_log();
  // The numor was passed over, which leaves an empty listing but not a failed call.
  EXPECT_EQ(read_all(here("hdr4/zr.tmp")), "");
  EXPECT_NE(read_all(here("hdr4/plain.tmp")).find("Header Information about the NUMOR:"), std::string::npos);
}

}  // namespace curvidex_numor_header_test
