// The front end's .smb reader and writer: the lines as written, what a file
// reads back as, sublattices, the irreps block, and the file read by
// symmodes' own input reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gsymmodes_shell.h"
#include "gsymmodes_smb.h"
#include "korv_io_replace.h"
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

// An endless device as the keyword file (a link to /dev/zero): refused
// before it is opened, no lines.
TEST(SmbFile, AnEndlessDeviceIsRefused) {
  korv::test::Scratch_Dir dir("gsymmodes_endless");
  std::filesystem::create_symlink("/dev/zero", dir.path / "endless.smb");
  std::vector<std::string> lines{"kept"};
  EXPECT_FALSE(Read_Text_Lines((dir.path / "endless.smb").string(), lines));
  EXPECT_TRUE(lines.empty());
}

TEST(SmbFile, LinesAsWrittenAndReadBack) {
  smb_job();
  const std::vector<std::string> lines = smb_written();
  const std::vector<std::string> expected = {"TITLE LaMnO3",   "SHORT_OUTPUT",
                                             "SPGR  P n m a",  "KVEC   0.0000  0.0000  0.5000 Z ",
                                             "BASIR AXIAL",    "ATOM Mn   Mn    0.00000  0.00000  0.50000"};
  EXPECT_EQ(lines, expected);
  // Generators (a ",") go on a GEN line, a Hall symbol without one on SPGR.
  Smb_Data.space_group = "-x,y+1/2,-z;-x,-y,-z";
  EXPECT_EQ(smb_written()[2], "GEN  -x,y+1/2,-z;-x,-y,-z");
  Smb_Data.space_group = "-P 2ac 2n";
  EXPECT_EQ(smb_written()[2], "SPGR  -P 2ac 2n");
  // Read back: the short output is on after every read, a file without
  // SHORT_OUTPUT included, and more than ten atoms are all kept.
  std::vector<std::string> file = {"TITLE  A title ", "SPGR P 21/c", "KVEC 0.5 0 0.25 X", "basir polar CEL"};
  for (int i = 1; i <= 12; ++i) file.push_back("ATOM O" + std::to_string(i) + " O 0.1 0.2 0." + std::to_string(i));
  file.push_back("ATOM Bad O 0.1 0.2");  // two numbers: skipped
  file.push_back("KVEC 0.1 0.2 X");      // not three numbers: k kept
  // no finite number: the line is not taken; a large one is (the save
  // refuses a value its field cannot hold)
  file.push_back("KVEC 0.0 -Inf 0.0 GM");
  file.push_back("KVEC 0.0 1e39 0.0 GM");
  file.push_back("ATOM Mn Mn 0.0 2147483648 0.5");
  file.push_back("ATOM Mn Mn nan 0.0 0.5");
  Smb_Data.short_output = false;
  Read_Smb_File(file);
  EXPECT_EQ(Smb_Data.title, "A title");
  EXPECT_EQ(Smb_Data.space_group, "P 21/c");
  EXPECT_FLOAT_EQ(Smb_Data.k(3), 0.25f);
  EXPECT_EQ(Smb_Data.zone_label, "X");
  EXPECT_EQ(Smb_Data.polar, 1);
  EXPECT_TRUE(Smb_Data.in_cell);
  EXPECT_TRUE(Smb_Data.short_output);
  ASSERT_EQ(Smb_Data.atoms.size(), 13u);
  EXPECT_EQ(Smb_Data.atoms[11].label, "O12");
  EXPECT_EQ(Smb_Data.atoms[12].label, "Mn");
  EXPECT_FLOAT_EQ(Smb_Data.atoms[12].x(2), 2147483648.0f);
  EXPECT_FLOAT_EQ(Smb_Data.atoms[11].x(3), 0.12f);
}

// BASIR's options are looked for as written (the keyword alone is read in
// any case): symmodes takes "axial" in lower case for no option, so the
// form shows polar vectors and a save writes "BASIR".  The numbers of an
// ATOM line are those before its first word that is no number: exactly
// three give the atom, a comment after them included.
TEST(SmbFile, BasirOptionsAsWrittenAndAtomNumbersUpToTheFirstWord) {
  struct Case {
    const char* line;
    int polar;
    bool in_cell;
    size_t atoms;
  } cases[] = {
      {"BASIR axial", 1, false, 1},
      {"BASIR axial cel", 1, false, 1},
      {"basir AXIAL CEL", 0, true, 1},
      {"BASIR AXIAL", 0, false, 1},
      {"ATOM Mn Mn 0 0 0.5 ! the B site", 1, false, 1},
      {"ATOM Mn Mn 0 0 0.5 Occ 1.0", 1, false, 1},
      {"atom Mn Mn 0 0 0.5", 1, false, 1},
      {"ATOM Mn Mn 0 0 0.5 1.0", 1, false, 0},
      {"ATOM Mn Mn 0 0 ! 0.5", 1, false, 0},
      {"ATOM Mn Mn +0.5 0 0", 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const bool is_atom = std::string(c.line).substr(0, 4) != "BASI" && std::string(c.line).substr(0, 4) != "basi";
    std::vector<std::string> file = {"SPGR P n m a", "KVEC 0 0 0 GM"};
    if (is_atom) file.push_back("BASIR");
    file.push_back(c.line);
    if (!is_atom) file.push_back("ATOM Mn Mn 0 0 0.5");
    smb_job();
    Read_Smb_File(file);
    EXPECT_EQ(Smb_Data.polar, c.polar);
    EXPECT_EQ(Smb_Data.in_cell, c.in_cell);
    ASSERT_EQ(Smb_Data.atoms.size(), c.atoms);
    if (c.atoms == 1) {
      EXPECT_EQ(Smb_Data.atoms[0].label, "Mn");
      EXPECT_FLOAT_EQ(Smb_Data.atoms[0].x(3), 0.5f);
    }
    bool loaded = false;
    const std::vector<std::string> saved = Merged_Smb_Lines(file, loaded);
    const std::string basir = c.polar == 0 ? (c.in_cell ? "BASIR AXIAL CEL" : "BASIR AXIAL") : "BASIR";
    EXPECT_NE(std::find(saved.begin(), saved.end(), basir), saved.end());
  }
}

// A k component beyond 10 is read as written, from 2^24 on too (symmodes
// refuses such a value when it runs); an atom line likewise.
TEST(SmbFile, KBeyondTenIsRead) {
  smb_job();
  Read_Smb_File({"SPGR P n m a", "KVEC 0.0 -10.01 12.5 GM"});
  EXPECT_FLOAT_EQ(Smb_Data.k(2), -10.01f);
  EXPECT_FLOAT_EQ(Smb_Data.k(3), 12.5f);
  EXPECT_EQ(Smb_Data.zone_label, "GM");
  Read_Smb_File({"SPGR P n m a", "KVEC 1e8 0 0 Y", "ATOM Co Co 20000000 0 0"});
  EXPECT_FLOAT_EQ(Smb_Data.k(1), 1.0e8f);
  EXPECT_EQ(Smb_Data.zone_label, "Y");
  ASSERT_EQ(Smb_Data.atoms.size(), 1u);
  EXPECT_FLOAT_EQ(Smb_Data.atoms[0].x(1), 2.0e7f);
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
  const std::vector<std::string> expected = {"SUBL Fe       2", "SUBL Co       1", "SUBL Fe       1", "SUBL Co       1"};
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

TEST(SmbFile, IrrepsBlockOrNone) {
  smb_job();
  Smb_Data.space_group = "P 3 2 1";
  Smb_Data.k = korv::Vec3f{};
  Smb_Data.full_irreps = true;
  Smb_Data.suite_directory = KORV_TEST_DATA_DIR;
  std::vector<std::string> lines = smb_written();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[3], "! Put the number of operators, irreps and dimensions of each irrep   P 3 2 1");
  EXPECT_EQ(lines[4], "FULL_GROUP_IR    6   3  1  1  2");
  // Without the table: the warning line in place of the block (the box
  // says why), the file otherwise as with the tick cleared.
  Smb_Data.suite_directory = "/nonexistent";
  lines = smb_written();
  Smb_Data.full_irreps = false;
  std::vector<std::string> cleared = smb_written();
  cleared.insert(cleared.begin() + 3, "! Warning! The writing of the Irreps from the database PIR_data failed! ");
  EXPECT_EQ(lines, cleared);
  EXPECT_EQ(lines[4].rfind("KVEC", 0), 0u) << lines[4];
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

// A user's file: comments of both kinds, a blank line, a line the form does
// not know, fields written in the user's own spacing.
const std::vector<std::string> users_file = {"! LaMnO3, my notes",
                                             "TITLE LaMnO3 modes",
                                             "# measured at 10 K",
                                             "SPGR P n m a",
                                             "",
                                             "KVEC    0.00000   0.00000   0.00000 GM",
                                             "UNKNOWN_KEY 1 2 3",
                                             "BASIR AXIAL",
                                             "! the Mn site",
                                             "ATOM Mn   Mn      0.00000   0.00000   0.50000",
                                             "ATOM O1 O 0.1 0.2 0.3",
                                             "! end"};

// users_file as a save writes it: every field in the program's layout
// ("SPGR  ", KVEC in 3F8.4, ATOM label label 3F9.5), the comments, the
// blank line and the line of no field where they stood.
const std::vector<std::string> in_layout = {"! LaMnO3, my notes",
                                            "TITLE LaMnO3 modes",
                                            "# measured at 10 K",
                                            "SPGR  P n m a",
                                            "",
                                            "KVEC   0.0000  0.0000  0.0000 GM",
                                            "UNKNOWN_KEY 1 2 3",
                                            "BASIR AXIAL",
                                            "! the Mn site",
                                            "ATOM Mn   Mn    0.00000  0.00000  0.50000",
                                            "ATOM O1   O1    0.10000  0.20000  0.30000",
                                            "! end"};

// The form as the file reads.
void form_of_users_file() {
  Smb_Data = Smb_Data_Type{};
  Read_Smb_File(users_file);
  Smb_Data.short_output = false;
  Smb_Data.suite_directory = KORV_TEST_DATA_DIR;
}

// in_layout with line `at` replaced by `with` (none: removed) and `insert`
// put before line `before`.
std::vector<std::string> edited(int at, const std::vector<std::string>& with, int before = -1,
                                const std::vector<std::string>& insert = {}) {
  std::vector<std::string> out;
  for (int i = 0; i <= static_cast<int>(in_layout.size()); ++i) {
    if (i == before) out.insert(out.end(), insert.begin(), insert.end());
    if (i == static_cast<int>(in_layout.size())) break;
    if (i == at)
      out.insert(out.end(), with.begin(), with.end());
    else
      out.push_back(in_layout[static_cast<size_t>(i)]);
  }
  return out;
}

TEST(SmbFile, ASaveWritesEveryFieldInItsLayout) {
  struct Case {
    const char* what;
    void (*change)();
    std::vector<std::string> expected;
  } cases[] = {
      {"nothing changed", [] {}, in_layout},
      {"the title", [] { Smb_Data.title = "LaMnO3 at 10 K"; }, edited(1, {"TITLE LaMnO3 at 10 K"})},
      {"k and its label", [] { Smb_Data.k = korv::Vec3f{{0.0f, 0.0f, 0.5f}}; Smb_Data.zone_label = "Z"; },
       edited(5, {"KVEC   0.0000  0.0000  0.5000 Z "})},
      // Below the form's precision k reads as it was shown.
      {"k by less than the form shows", [] { Smb_Data.k(3) = 0.00001f; }, in_layout},
      {"the second atom moved", [] { Smb_Data.atoms[1].x(1) = 0.15f; },
       edited(10, {"ATOM O1   O1    0.15000  0.20000  0.30000"})},
      {"an atom added", [] { Smb_Data.atoms.push_back({"O2", {{0.5f, 0.5f, 0.5f}}}); },
       edited(-1, {}, 11, {"ATOM O2   O2    0.50000  0.50000  0.50000"})},
      {"the last atom removed", [] { Smb_Data.atoms.pop_back(); }, edited(10, {})},
      {"short output asked", [] { Smb_Data.short_output = true; }, edited(-1, {}, 2, {"SHORT_OUTPUT"})},
      {"polar vectors in the cell", [] { Smb_Data.polar = 1; Smb_Data.in_cell = true; }, edited(7, {"BASIR CEL"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form_of_users_file();
    c.change();
    bool loaded = false;
    EXPECT_EQ(Merged_Smb_Lines(users_file, loaded), c.expected);
  }
}

// A file whose lines stand in another order is saved in the writer's
// order (TITLE, group, KVEC, BASIR, atoms: the order symmodes needs), the
// user's comment before the line that followed it.  The file had no
// SHORT_OUTPUT; read into the form, it has the option on and gains the line.
TEST(SmbFile, ASaveWritesTheFieldsInTheWritersOrder) {
  const std::vector<std::string> file = {"SPGR P n m a", "ATOM Mn Mn 0 0 0.5", "BASIR AXIAL", "! k next",
                                         "KVEC 0.5 0 0 X", "TITLE out of order"};
  Smb_Data = Smb_Data_Type{};
  Read_Smb_File(file);
  bool loaded = false;
  EXPECT_EQ(Merged_Smb_Lines(file, loaded),
            (std::vector<std::string>{"TITLE out of order", "SHORT_OUTPUT", "SPGR  P n m a", "! k next",
                                      "KVEC   0.5000  0.0000  0.0000 X ", "BASIR AXIAL",
                                      "ATOM Mn   Mn    0.00000  0.00000  0.50000"}));
}

TEST(SmbFile, TheIrrepsBlockFollowsTheGroupAndK) {
  form_of_users_file();
  Smb_Data.space_group = "P 3 2 1";
  Smb_Data.full_irreps = true;
  bool loaded = false;
  const std::vector<std::string> with_block = Merged_Smb_Lines(users_file, loaded);
  // The group line rewritten, the block after it, every other line kept.
  ASSERT_GT(with_block.size(), users_file.size() + 2);
  EXPECT_EQ(std::vector<std::string>(with_block.begin(), with_block.begin() + 4),
            (std::vector<std::string>{users_file[0], users_file[1], users_file[2], "SPGR  P 3 2 1"}));
  EXPECT_EQ(with_block[4], "! Put the number of operators, irreps and dimensions of each irrep   P 3 2 1");
  EXPECT_EQ(with_block[5], "FULL_GROUP_IR    6   3  1  1  2");
  const size_t block = with_block.size() - users_file.size();
  EXPECT_EQ(std::vector<std::string>(with_block.begin() + 4 + static_cast<long>(block), with_block.end()),
            std::vector<std::string>(in_layout.begin() + 4, in_layout.end()));
  // A block edited in the file is written again from the table.
  {
    std::vector<std::string> edited = with_block;
    edited[6] = "SG_SYMM  an edited line";
    bool again = false;
    EXPECT_EQ(Merged_Smb_Lines(edited, again), with_block);
  }
  // Saved again unchanged without the table, the block is kept as it is:
  // the irreps the file holds are not lost.
  Smb_Data.suite_directory = "/nonexistent";
  bool unread = false;
  EXPECT_EQ(Merged_Smb_Lines(with_block, unread), with_block);
  // Another k needs the block anew: without the table the old block goes
  // and the warning line is written in its place; no block asked, nothing.
  Smb_Data.k(3) = 0.5f;
  Smb_Data.zone_label = "A";
  std::vector<std::string> expected = in_layout;
  expected[3] = "SPGR  P 3 2 1";
  expected[5] = "KVEC   0.0000  0.0000  0.5000 A ";
  std::vector<std::string> warned = expected;
  warned.insert(warned.begin() + 4, "! Warning! The writing of the Irreps from the database PIR_data failed! ");
  EXPECT_EQ(Merged_Smb_Lines(with_block, unread), warned);
  Smb_Data.full_irreps = false;
  EXPECT_EQ(Merged_Smb_Lines(with_block, unread), expected);
}

// A file that holds the warning line an earlier version wrote when the
// table was missing: it goes at the next save, with the tick cleared and
// with the block written from the table in its place.
TEST(SmbFile, AnOldWarningLineGoes) {
  const std::string warning = "! Warning! The writing of the Irreps from the database PIR_data failed! ";
  std::vector<std::string> warned = users_file;
  warned[3] = "SPGR  P 3 2 1";
  warned.insert(warned.begin() + 4, warning);
  Smb_Data = Smb_Data_Type{};
  Read_Smb_File(warned);
  Smb_Data.short_output = false;
  Smb_Data.suite_directory = KORV_TEST_DATA_DIR;
  bool loaded = false;
  std::vector<std::string> expected = in_layout;
  expected[3] = "SPGR  P 3 2 1";
  EXPECT_EQ(Merged_Smb_Lines(warned, loaded), expected);
  Smb_Data.full_irreps = true;
  const std::vector<std::string> with_block = Merged_Smb_Lines(warned, loaded);
  ASSERT_GT(with_block.size(), expected.size() + 1);
  EXPECT_EQ(with_block[4], "! Put the number of operators, irreps and dimensions of each irrep   P 3 2 1");
  EXPECT_EQ(std::find(with_block.begin(), with_block.end(), warning), with_block.end());
}

TEST(SmbFile, WriteKeepsTheUsersLinesAndTheOldFileOnAFailure) {
  const korv::test::Scratch_Dir dir("gsymmodes_smb_write");
  const std::string code = (dir.path / "lamno3").string();
  korv::test::write_lines(code + ".smb", users_file);
  form_of_users_file();
  Smb_Data.code = code;
  Smb_Data.source_path = code + ".smb";
  Smb_Data.source_lines = users_file;
  // Edited by hand since it was opened: the file's new comment is kept.
  std::vector<std::string> edited_by_hand = users_file;
  edited_by_hand.insert(edited_by_hand.begin() + 8, "# added in the editor");
  korv::test::write_lines(code + ".smb", edited_by_hand);
  Smb_Data.title = "changed";
  bool loaded = false;
  std::string reason;
  const std::string before = korv::test::read_file(code + ".smb");
  korv::io::set_write_fault(100);
  EXPECT_FALSE(Write_Smb_File(loaded, reason));
  korv::io::set_write_fault(-1);
  EXPECT_NE(reason.find("cannot write " + code + ".smb: No space left on device"), std::string::npos) << reason;
  EXPECT_EQ(korv::test::read_file(code + ".smb"), before);
  ASSERT_TRUE(Write_Smb_File(loaded, reason)) << reason;
  edited_by_hand = in_layout;
  edited_by_hand.insert(edited_by_hand.begin() + 8, "# added in the editor");
  edited_by_hand[1] = "TITLE changed";
  EXPECT_EQ(korv::test::read_lines(code + ".smb"), edited_by_hand);
  // Saved under another name, the lines go along.
  Smb_Data.code = (dir.path / "copy").string();
  ASSERT_TRUE(Write_Smb_File(loaded, reason)) << reason;
  EXPECT_EQ(korv::test::read_lines(Smb_Data.code + ".smb"), edited_by_hand);
  // A new job has no file behind it: the form's lines alone.
  Clear_Input_Data();
  Smb_Data.code = code;
  Smb_Data.space_group = "P -1";
  ASSERT_TRUE(Write_Smb_File(loaded, reason)) << reason;
  EXPECT_EQ(korv::test::read_lines(code + ".smb"), Smb_File_Lines(loaded));
}

TEST(SmbFile, CodeFromTheCommandLine) {
  struct Case {
    std::string argument, stem, code;
  } cases[] = {
      {"/home/j.doe/my run.v2/lamno3.smb", "/home/j.doe/my run.v2/lamno3", "lamno3"},
      {"lamno3.v2.smb", "lamno3.v2", "lamno3.v2"},
      {"Müller.d\\lamno3.smb", "Müller.d\\lamno3", "lamno3"},
      {"my.dir/lamno3", "", ""},  // no extension: no file to open
      {"my.dir/.smb", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    Smb_Data = Smb_Data_Type{};
    Get_Command_Line_Code({c.argument});
    EXPECT_EQ(Smb_Data.file_stem, c.stem);
    EXPECT_EQ(Smb_Data.code, c.code);
  }
}

}  // namespace gsymmodes_smb_test
}  // namespace gsymmodes
