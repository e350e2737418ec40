// The front end's .smb reader and writer: the lines as written, what a file
// reads back as, sublattices, the irreps block, and the file read by
// symmodes' own input reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gsymmodes_smb.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "symmodes_input.h"
#include "symmodes_tables.h"

namespace gsymmodes {
namespace gsymmodes_smb_test {

std::vector<std::string> smb_written() {
  bool loaded = false;
  return Smb_File_Lines(loaded);
}

void smb_job() {
  Smb_Data = Smb_Data_Type{};
  Smb_Data.title = "LaMnO3 ";
  Smb_Data.space_group = "P n m a";
  Smb_Data.k = korv::Vec3f{{0.0f, 0.0f, 0.5f}};
  Smb_Data.zone_label = "Z";
  Smb_Data.polar = 0;
  Smb_Data.atoms = {{"Mn", {{0.0f, 0.0f, 0.5f}}}};
}

TEST(SmbFile, LinesAsWrittenAndReadBack) {
  smb_job();
  const std::vector<std::string> lines = smb_written();
  const std::vector<std::string> expected = {"TITLE LaMnO3",   "SHORT_OUTPUT",
                                             "SPGR  P n m a",  "KVEC   0.0000  0.0000  0.5000 Z",
                                             "BASIR AXIAL",    "ATOM Mn Mn  0.00000  0.00000  0.50000"};
  EXPECT_EQ(lines, expected);
  // Generators (a ",") go on a GEN line, a Hall symbol without one on SPGR.
  Smb_Data.space_group = "-x,y+1/2,-z;-x,-y,-z";
  EXPECT_EQ(smb_written()[2], "GEN  -x,y+1/2,-z;-x,-y,-z");
  Smb_Data.space_group = "-P 2ac 2n";
  EXPECT_EQ(smb_written()[2], "SPGR  -P 2ac 2n");
  // Read back: a file without SHORT_OUTPUT gets it on, and more than ten
  // atoms are all kept.
  std::vector<std::string> file = {"TITLE  A title ", "SPGR P 21/c", "KVEC 0.5 0 0.25 X", "basir polar cel"};
  for (int i = 1; i <= 12; ++i) file.push_back("ATOM O" + std::to_string(i) + " O 0.1 0.2 0." + std::to_string(i));
  file.push_back("ATOM Bad O 0.1 0.2");  // two numbers: skipped
  file.push_back("KVEC 0.1 0.2 X");      // not three numbers: k kept
  Smb_Data.short_output = false;
  Read_Smb_File(file);
  EXPECT_EQ(Smb_Data.title, "A title");
  EXPECT_EQ(Smb_Data.space_group, "P 21/c");
  EXPECT_FLOAT_EQ(Smb_Data.k(3), 0.25f);
  EXPECT_EQ(Smb_Data.zone_label, "X");
  EXPECT_EQ(Smb_Data.polar, 1);
  EXPECT_TRUE(Smb_Data.in_cell);
  EXPECT_TRUE(Smb_Data.short_output);
  ASSERT_EQ(Smb_Data.atoms.size(), 12u);
  EXPECT_EQ(Smb_Data.atoms[11].label, "O12");
  EXPECT_FLOAT_EQ(Smb_Data.atoms[11].x(3), 0.12f);
}

TEST(SmbFile, SublatticesFollowTheAtomOrder) {
  smb_job();
  Smb_Data.sublattices = true;
  Smb_Data.atoms = {{"Fe_1", {{0.1f, 0, 0}}}, {"Fe_2", {{0.2f, 0, 0}}}, {"Co_1", {{0.3f, 0, 0}}},
                    {"Fe_3", {{0.4f, 0, 0}}}, {"Co_2", {{0.5f, 0, 0}}}};
  std::vector<std::string> lines = smb_written();
  std::vector<std::string> subl;
  for (const std::string& l : lines)
    if (l.rfind("SUBL", 0) == 0) subl.push_back(l);
  const std::vector<std::string> expected = {"SUBL Fe     2", "SUBL Co     1", "SUBL Fe     1", "SUBL Co     1"};
  EXPECT_EQ(subl, expected);
  EXPECT_EQ(lines.back(), "At     0.50000  0.00000  0.00000");
  // Read back: name_n labels, the sublattice option on.
  Smb_Data.sublattices = false;
  Read_Smb_File(lines);
  ASSERT_EQ(Smb_Data.atoms.size(), 5u);
  EXPECT_EQ(Smb_Data.atoms[3].label, "Fe_1");  // the third group's first
  EXPECT_TRUE(Smb_Data.sublattices);
  EXPECT_EQ(smb_written(), lines);
}

TEST(SmbFile, IrrepsBlockOrItsWarning) {
  smb_job();
  Smb_Data.space_group = "P 3 2 1";
  Smb_Data.k = korv::Vec3f{};
  Smb_Data.full_irreps = true;
  Smb_Data.suite_directory = KORV_TEST_DATA_DIR;
  std::vector<std::string> lines = smb_written();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[3], "! Put the number of operators, irreps and dimensions of each irrep   P 3 2 1");
  EXPECT_EQ(lines[4], "FULL_GROUP_IR    6   3  1  1  2");
  Smb_Data.suite_directory = "/nonexistent";
  lines = smb_written();
  EXPECT_EQ(lines[3], "! Warning! The writing of the Irreps from the database PIR_data failed! ");
}

TEST(SmbFile, SymmodesReadsTheWrittenFile) {
  smb_job();
  Smb_Data.space_group = "P 3 2 1";
  Smb_Data.k = korv::Vec3f{};
  Smb_Data.full_irreps = true;
  Smb_Data.suite_directory = KORV_TEST_DATA_DIR;
  Smb_Data.atoms = {{"Fe", {{0.3f, 0.0f, 0.0f}}}};
  const std::vector<std::string> lines = smb_written();
  symmodes::Reset_Tables();
  korv::io::open_unit_memory(43);
  std::string message;
  const bool ok = symmodes::Read_Input_Keywords(lines, 43, message);
  const std::string listing = korv::io::memory_contents(43);
  korv::io::close_unit(43);
  ASSERT_TRUE(ok) << message << listing;
  EXPECT_TRUE(symmodes::job.Irreps_From_Input);
  EXPECT_TRUE(symmodes::job.Full_Group_Irreps);
  EXPECT_EQ(symmodes::group.Num_Irreps, 3);
  EXPECT_FALSE(symmodes::job.Polar_Vectors);
  // Fe at (x, 0, 0) of P321 (Wyckoff 3e): three sites in the orbit.
  EXPECT_EQ(symmodes::sites.Site_Natoms[1], 3) << listing;
}

}  // namespace gsymmodes_smb_test
}  // namespace gsymmodes
