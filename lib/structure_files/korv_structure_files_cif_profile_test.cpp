// Test of the CIF powder-profile skeleton against its layout, written out
// here line by line.
#include "korv_structure_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_test_files.h"

namespace korv {
namespace korv_structure_files_cif_profile_test {

using korv::test::read_lines;

// Pads with plain resize rather than the library's fixed_text, so the expected lines do not depend
// on the helper that the writer itself uses. A string longer than n would be cut.
std::string pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// The whole file for one block; only the third line depends on the block number. Trailing blanks
// are part of the layout and are compared too.
std::vector<std::string> expected(const std::string& id_line) {
  return {
      "data_profile",
      " ",
      id_line,
      " ",
      "loop_",
      "_pd_proc_point_id",
      "_pd_proc_2theta_corrected             # one of ",
      "_pd_proc_energy_incident              # these ",
      "_pd_proc_d_spacing                    # three",
      "_pd_proc_intensity_net",
      "_pd_calc_intensity_net ",
      "_pd_proc_ls_weight      ",
      "?     ?     ?     ?     ?     ?     ?",
      " ",
      pad("# The following lines are used to test the character set of files sent by", 78),
      pad("# network email or other means. They are not part of the CIF data set.", 78),
      pad("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 78),
      // "# ", the shifted number row ! to ), then _ + { } : " ~ < > ? |, then
      // \ - = [ ] ; ' ` , . / and a blank.
      std::string("# ") + "!@#$%^&*()" + "_+{}:\"~<>?|" + "\\-=[];'`,./" + " ",
  };
}

// Covers the "?" form for 0, right-justified numbers, and 1000, which needs four digits and so
// fills the I3 field with asterisks.
TEST(CifPowderProfile, SkeletonLayout) {
  struct Case {
    int block;
    std::string id_line;
  } cases[] = {
      {0, "_pd_block_id      ?"},
      {7, "_pd_block_id" + std::string(9, ' ') + "7"},
      {123, "_pd_block_id       123"},
      {1000, "_pd_block_id       ***"},
  };
  const std::string name = "CifPowderProfile_SkeletonLayout.cif";
  for (const Case& c : cases) {
    // The name is passed with trailing blanks but read back without them, which shows that the
    // writer trims it.
    ASSERT_EQ(Write_CIF_Powder_Profile(name + "   ", c.block), 0);
    const std::vector<std::string> got = read_lines(name);
    const std::vector<std::string> want = expected(c.id_line);
    // Stops the test on a wrong line count, since the checks below index got up to 17.
    ASSERT_EQ(got.size(), 18u) << c.block;
    for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(got[k], want[k]) << "line " << k + 1 << ", block " << c.block;
    // 2 + 10 + 11 + 11 characters and the final blank make 35, so a lost trailing blank is caught.
    EXPECT_EQ(got[17].size(), 35u);
    EXPECT_EQ(got[2].size(), c.block == 0 ? 19u : 22u);
  }
}

TEST(CifPowderProfile, OpenFileIsReplacedOthersUntouched) {
  const std::string name = "CifPowderProfile_Open.cif", other = "CifPowderProfile_Other.txt";
  io::OpenSpec how;
  how.status = io::FileStatus::Replace;
  how.action = io::FileAction::Write;
  ASSERT_EQ(io::open_unit(61, other, how), 0);  // the unit a fixed-unit writer would take
  // Unit 62 holds the target file open with old content when the writer is called; the writer has
  // to disconnect it, while unit 61 stays connected to its own file.
  ASSERT_EQ(io::open_unit(62, name, how), 0);
  ASSERT_EQ(io::write_line(62, "old content"), 0);
  ASSERT_EQ(Write_CIF_Powder_Profile(name, 3), 0);
  EXPECT_FALSE(io::unit_connected(62));
  EXPECT_TRUE(io::unit_connected(61));
  EXPECT_EQ(io::write_line(61, "still open"), 0);
  // Closed before the file is read back, so that its line has reached the file.
  io::close_unit(61);
  const std::vector<std::string> got = read_lines(name);
  ASSERT_EQ(got.size(), 18u);
  EXPECT_EQ(got[0], "data_profile");
  EXPECT_EQ(read_lines(other), std::vector<std::string>{"still open"});

  // A file that cannot be opened is reported, by name in the error pair.
  Init_Err_Structure_Files();
  // Relies on the directory being absent from the working directory. The error pair was cleared
  // just before, so the flag and message come from this call.
  EXPECT_NE(Write_CIF_Powder_Profile("no_such_directory/x.cif", 1), 0);
  EXPECT_TRUE(StructFiles_Error_Flag);
  EXPECT_EQ(std::string(trimmed(StructFiles_Error_Message)), "Error opening the file: no_such_directory/x.cif");
}

}  // namespace korv_structure_files_cif_profile_test

}  // namespace korv
