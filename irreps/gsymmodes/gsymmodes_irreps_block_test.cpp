// The irreps block written from the hand-made table: compact symbols, the
// choice of irreps for k (parameters solved on the first arm), the lines as
// written, and the block read back by symmodes' input reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "gsymmodes_irreps_block.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_symmetry_tables.h"
#include "korv_test_files.h"
#include "symmodes_input.h"
#include "symmodes_tables.h"

namespace gsymmodes {
namespace gsymmodes_irreps_block_test {

const std::string block_table_dir = std::string(KORV_TEST_DATA_DIR) + "/";
constexpr int block_unit = 41;

struct Block_Run {
  bool written = false;
  std::vector<std::string> lines;
};

Block_Run block_write(const std::string& group, const korv::Vec3f& k, bool extended = false,
                      const std::string& dir = block_table_dir) {
  Block_Run r;
  bool loaded = false;
  korv::io::open_unit_memory(block_unit);
  if (extended)
    Write_Irreps_Block(block_unit, dir, group, k, loaded, r.written, "Extended_Little_Group");
  else
    Write_Irreps_Block(block_unit, dir, group, k, loaded, r.written);
  r.lines = korv::test::split_lines(korv::io::memory_contents(block_unit));
  korv::io::close_unit(block_unit);
  EXPECT_TRUE(loaded);
  return r;
}

TEST(IrrepsBlock, CompactSymbols) {
  const std::pair<const char*, const char*> cases[] = {
      {"P 21/c", "P2_1/c"}, {"P 41 21 2", "P4_12_12"}, {"F d -3 m", "Fd-3m"}, {"P 63/m m c", "P6_3/mmc"},
      {"P21/c", "P2_1/c"},  {"P212121", "P2_1212"},    {"P 21 21 21", "P2_12_12_1"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(Compact_SG_Symbol(in), out) << in;
  EXPECT_EQ(SG_Number_Of_Text("P 21/c"), 14);
  EXPECT_EQ(SG_Number_Of_Text(" 62 "), 62);
  EXPECT_EQ(SG_Number_Of_Text("P212121"), 0);
  EXPECT_EQ(SG_Number_Of_Text("231"), -1);
}

TEST(IrrepsBlock, CompactTableIsThatOfTheLibrarysSymbols) {
  // The library's generator table starts each entry with the short symbol
  // of the standard setting, blank-separated ("P 21/c    : ...").
  korv::set_it_gen();
  for (int g = 1; g <= 230; ++g) {
    const std::string entry = korv::IT_Gen_Table(g);
    EXPECT_EQ(Compact_SG_Symbol(entry.substr(0, entry.find(':'))), SG_Compact_Symbols[g - 1]) << "group " << g;
  }
}

TEST(IrrepsBlock, NumberAndSymbolGiveOneBlock) {
  const Block_Run by_number = block_write("14", {{0.5f, 0.0f, 0.0f}});
  const Block_Run by_symbol = block_write("P 21/c", {{0.5f, 0.0f, 0.0f}});
  ASSERT_TRUE(by_number.written);
  ASSERT_TRUE(by_symbol.written);
  ASSERT_EQ(by_number.lines.size(), 2u + 4u * 5u);
  EXPECT_EQ(by_number.lines[0], "! Put the number of operators, irreps and dimensions of each irrep   14");
  EXPECT_EQ(by_symbol.lines[0], "! Put the number of operators, irreps and dimensions of each irrep   P 21/c");
  for (size_t i = 1; i < by_number.lines.size(); ++i) EXPECT_EQ(by_number.lines[i], by_symbol.lines[i]);
  EXPECT_EQ(by_number.lines[1], "FULL_GROUP_IR    4   4  1  1  1  1");
  EXPECT_EQ(by_number.lines[7], "SG_SYMM: -x,y+1/2,-z+1/2");
  // B2- of 2/m: the twofold axis gives -1.
  EXPECT_EQ(by_number.lines[11], "IRREPR#4(B2-):   -1");
  // Within 0.001 of a tabulated point its irrep is taken, 0.002 away not (in
  // P1, whose star has one arm for every k).
  ASSERT_TRUE(Read_PIR_Table(block_table_dir)) << PIR_Error_Message;
  EXPECT_EQ(Select_Irreps(1, {{0.5005f, 0.0f, 0.0f}}, 1).size(), 2u);  // GP1 and B1
  EXPECT_EQ(Select_Irreps(1, {{0.502f, 0.0f, 0.0f}}, 1).size(), 1u);   // GP1 only
  EXPECT_FALSE(block_write("   ", {{0.5f, 0.0f, 0.0f}}).written);
  EXPECT_FALSE(block_write("P 21 21 21", {{0.5f, 0.0f, 0.0f}}).written);  // no entries in the table
}

TEST(IrrepsBlock, FreeParametersAreSolved) {
  ASSERT_TRUE(Read_PIR_Table(block_table_dir)) << PIR_Error_Message;
  auto labels = [](const std::vector<Selected_Irrep>& s) {
    std::string t;
    for (const auto& e : s) t += e.label.substr(0, e.label.find(' ')) + " ";
    return t;
  };
  // The general point fits any k; the line (2a, a, 0) only k on it, with
  // a = k2 (a k put in place of the parameters would never fit).
  EXPECT_EQ(labels(Select_Irreps(1, {{0.3f, 0.2f, 0.1f}}, 1)), "GP1 ");
  const std::vector<Selected_Irrep> line = Select_Irreps(1, {{0.4f, 0.2f, 0.0f}}, 1);
  EXPECT_EQ(labels(line), "GP1 LD1 ");
  ASSERT_EQ(line.size(), 2u);
  EXPECT_NEAR(line[1].params.e[0], 0.2, 1e-6);
  EXPECT_EQ(labels(Select_Irreps(1, {{0.4f, 0.3f, 0.0f}}, 1)), "GP1 ");
  // The star must have the table's number of arms.
  EXPECT_EQ(labels(Select_Irreps(1, {{0.5f, 0.0f, 0.0f}}, 2)), "");
  // The matrices written for a parameterised irrep are those of the solved k.
  const Block_Run r = block_write("1", {{0.4f, 0.2f, 0.0f}});
  ASSERT_TRUE(r.written);
  EXPECT_EQ(r.lines[1], "FULL_GROUP_IR    1   2  2  2");
  EXPECT_EQ(r.lines[3], "IRREPR#1(GP1):    1  0  0  1");
}

TEST(IrrepsBlock, KIsComparedWithTheFirstArmOfTheStar) {
  // One irrep of group 2 whose star has the two arms (1/2, 0, 0) and
  // (0, 1/2, 0): k on the first arm selects it, k on the second does not.
  PIR_Table = PIR_Table_Type{};
  PIR_Irrep& e = PIR_Table.irreps(1);
  e.label = "X1      ";
  e.dimension = 2;
  e.star_size = 2;
  e.k_count = 2;
  e.op_count = 1;
  e.k_pointer = 1;
  PIR_Table.k_pool.assign(32, 0);
  for (int b = 0; b < 2; ++b) {
    PIR_Table.k_pool[static_cast<size_t>(16 * b + b)] = 1;  // numerator of the arm's own axis
    for (int g = 0; g < 4; ++g) PIR_Table.k_pool[static_cast<size_t>(16 * b + 4 * g + 3)] = g == 0 ? 2 : 1;
  }
  PIR_Table.range[2] = {1, 1};
  EXPECT_EQ(Select_Irreps(2, {{0.5f, 0.0f, 0.0f}}, 2).size(), 1u);
  EXPECT_EQ(Select_Irreps(2, {{0.0f, 0.5f, 0.0f}}, 2).size(), 0u);
  PIR_Table = PIR_Table_Type{};
}

TEST(IrrepsBlock, IntegerAndRealMatricesAndTheExtendedForm) {
  const Block_Run r = block_write("P 3 2 1", {{0.0f, 0.0f, 0.0f}});
  ASSERT_TRUE(r.written);
  EXPECT_EQ(r.lines[1], "FULL_GROUP_IR    6   3  1  1  2");
  EXPECT_EQ(r.lines[6], "SG_SYMM: -y,x-y,z");
  EXPECT_EQ(r.lines[7], "IRREPR#1(GM1):    1");
  EXPECT_EQ(r.lines[9], "IRREPR#3(GM3):    -0.50000  -0.86603   0.86603  -0.50000");
  EXPECT_EQ(r.lines[5], "IRREPR#3(GM3):    1  0  0  1");
  // One arm, k not equivalent to -k: the extended group has no half star,
  // nothing is written.
  EXPECT_FALSE(block_write("1", {{0.3f, 0.2f, 0.1f}}, true).written);
  const Block_Run e = block_write("P -1", {{0.5f, 0.0f, 0.0f}}, true);
  ASSERT_TRUE(e.written);
  EXPECT_EQ(e.lines[1], "EXTENDED_LITTLE_GROUP    2   2  1  1");
  // No table: nothing written, the table counted as read.
  EXPECT_FALSE(block_write("14", {{0.5f, 0.0f, 0.0f}}, false, "/nonexistent/").written);
}

TEST(IrrepsBlock, SymmodesReadsTheMatricesAsWritten) {
  // The E irrep of 32 is not abelian: read back in another element order its
  // matrices would no longer multiply like the operators.
  const Block_Run r = block_write("P 3 2 1", {{0.0f, 0.0f, 0.0f}});
  ASSERT_TRUE(r.written);
  std::vector<std::string> input = {"SPGR P 3 2 1"};
  input.insert(input.end(), r.lines.begin(), r.lines.end());
  input.insert(input.end(), {"KVEC 0 0 0 GM", "BASIR AXIAL", "ATOM Fe Fe 0.3 0 0"});
  symmodes::Reset_Tables();
  korv::io::open_unit_memory(block_unit);
  std::string message;
  const bool ok = symmodes::Read_Input_Keywords(input, block_unit, message);
  korv::io::close_unit(block_unit);
  ASSERT_TRUE(ok) << message;
  const symmodes::Group_Tables& g = symmodes::group;
  ASSERT_EQ(g.Num_Group_Ops, 6);
  ASSERT_EQ(g.Num_Irreps, 3);
  ASSERT_EQ(g.Irrep_Dims[3], 2);
  auto product_index = [&](int a, int b) {
    korv::Mat3i p{};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j)
        for (int l = 1; l <= 3; ++l) p(i, j) += g.Group_Rot[static_cast<size_t>(a)](i, l) * g.Group_Rot[static_cast<size_t>(b)](l, j);
    for (int c = 1; c <= g.Num_Group_Ops; ++c)
      if (g.Group_Rot[static_cast<size_t>(c)] == p) return c;
    return 0;
  };
  for (int a = 1; a <= 6; ++a)
    for (int b = 1; b <= 6; ++b) {
      const int c = product_index(a, b);
      ASSERT_NE(c, 0);
      for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j) {
          float s = 0.0f;
          for (int l = 1; l <= 2; ++l) s += g.Irrep_Matrix_Modulus(i, l, 3, a) * g.Irrep_Matrix_Modulus(l, j, 3, b);
          EXPECT_NEAR(s, g.Irrep_Matrix_Modulus(i, j, 3, c), 1e-4f) << a << " * " << b << " (" << i << "," << j << ")";
        }
    }
  // Row 1 of the threefold rotation's matrix is (-1/2, -sqrt 3/2).
  EXPECT_NEAR(g.Irrep_Matrix_Modulus(1, 2, 3, 2), -0.86603f, 1e-5f);
}

TEST(IrrepsBlock, ConsoleDialogueWritesItsBlocks) {
  korv::test::Scratch_Dir dir("irreps_dialogue");
  const std::string out = (dir.path / "smb_file.smb").string();
  setenv("PRAVELIN", KORV_TEST_DATA_DIR, 1);
  std::istringstream in("P 21/c\n0.5 0 0\nELG\nP1\n0.4 0.2 0\nfi\n\n");
  std::ostringstream screen;
  ASSERT_TRUE(Irreps_Block_Dialogue(in, screen, out)) << screen.str();
  const std::string s = screen.str();
  EXPECT_NE(s.find(" => Enter the space Group (HM-symbol or number):   SPACE GROUP SYMBOL: P2_1/c\n"), std::string::npos) << s;
  EXPECT_NE(s.find(" Irrep#    5: B1+      Dimension:  1 k-vector:   0.5000  0.0000  0.0000\n"), std::string::npos) << s;
  // A parameterised k-vector shows the dialogue's stand-in parameters.
  EXPECT_NE(s.find(" Irrep#    3: LD1      Dimension:  2 k-vector:   0.2460  0.1230  0.0000\n"), std::string::npos) << s;
  EXPECT_NE(s.find("    k 1:   0.4000  0.2000  0.0000\n"), std::string::npos) << s;
  EXPECT_NE(s.find("  D(g={R|v})-matrix:   1.00000   0.00000   0.00000   1.00000\n"), std::string::npos) << s;
  const std::vector<std::string> file = korv::test::read_lines(out);
  ASSERT_GE(file.size(), 4u);
  EXPECT_EQ(file[0], "  SPACE GROUP SYMBOL: P2_1/c");
  EXPECT_EQ(file[1], "! Put the number of operators, irreps and dimensions of each irrep   P 21/c");
  EXPECT_EQ(file[2], "EXTENDED_LITTLE_GROUP    4   4  1  1  1  1");
  EXPECT_NE(std::find(file.begin(), file.end(), "FULL_GROUP_IR    1   2  2  2"), file.end());
  // The file is replaced at the start: nothing asked leaves it empty, and so
  // does a full disk.
  std::istringstream none("\n");
  ASSERT_TRUE(Irreps_Block_Dialogue(none, screen, out));
  EXPECT_EQ(korv::test::read_file(out), "");
  std::istringstream again("P 21/c\n0.5 0 0\nELG\n\n");
  std::ostringstream told;
  korv::io::set_write_fault(50);
  EXPECT_FALSE(Irreps_Block_Dialogue(again, told, out));
  korv::io::set_write_fault(-1);
  EXPECT_NE(told.str().find("cannot write " + out + ": No space left on device"), std::string::npos) << told.str();
  EXPECT_EQ(korv::test::read_file(out), "");
  // The end of the input ends it as a blank answer does.
  std::istringstream cut("14\n");
  ASSERT_TRUE(Irreps_Block_Dialogue(cut, screen, out));
  unsetenv("PRAVELIN");
}

}  // namespace gsymmodes_irreps_block_test
}  // namespace gsymmodes
