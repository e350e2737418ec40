/*
 * Checks the symbol list, the control-file reader and the list-directed number reader by running
 * them on short inputs and comparing the results with literal values. For the list, each symbol is
 * turned into a group that must carry the entry's own index, and the gemmi module, where present,
 * is asked for the same numbers. The control-file test walks a table of small files, with fresh
 * parameters for each so that no case leans on an earlier one.
 */
#include "curvidex_space_groups.h"

#include <gtest/gtest.h>

#include "korv_test_files.h"
#include "korv_test_oracle.h"

namespace curvidex_space_groups_test {

using namespace curvidex_classic;

TEST(CurvidexSpaceGroups, EverySymbolBuildsItsOwnNumber) {
  Space_Group_List list;
  definition_space_groups(list);
  // Numbers of International Tables Vol. A.
  EXPECT_EQ(list[14], korv::fixed_text("P 21/C", 32));
  EXPECT_EQ(list[62], korv::fixed_text("P N M A", 32));
  EXPECT_EQ(list[148], korv::fixed_text("R -3", 32));
  EXPECT_EQ(list[194], korv::fixed_text("P 63/M M C", 32));
  EXPECT_EQ(list[227], korv::fixed_text("F D 3 M", 32));
  // The loop appends each symbol in single quotes with a comma after it; Python accepts the last
  // trailing comma. The script later turns F D 3 M into F D -3 M before the lookup, because its
  // second word is in MNAD and its third is 3.
  std::string oracle_script = "import gemmi\nfor s in [";
  for (int n = 1; n <= 230; ++n) {
    // A wrong width ends the test at once, while a wrong number below is recorded and the loop
    // goes on to the next group.
    ASSERT_EQ(list[n].size(), 32u);
    korv::Space_Group_Type g;
    korv::Set_SpaceGroup(korv::trimmed(list[n]), g);
    EXPECT_FALSE(korv::Symm_Error_Flag) << n << " " << list[n];
    EXPECT_EQ(g.Spg_Number, n) << list[n];
    oracle_script += "'" + std::string(korv::trimmed(list[n])) + "',";
  }
  // The newer cubic form carries the bar over 3 (P m -3).
  oracle_script +=
      "]:\n  w = s.split()\n  if len(w) > 2 and w[2] == '3' and w[1] in 'MNAD': w[2] = '-3'\n"
      "  g = gemmi.find_spacegroup_by_name(' '.join(w))\n  print(g.number if g else 0)\n";
  // Without the module this second check is skipped. The size is asserted first because the loop
  // reads numbers[n - 1] up to n = 230; group 14 sits at index 13.
  if (korv_test_oracle::have_module("gemmi")) {
    const std::vector<double> numbers = korv_test_oracle::run_numbers(oracle_script, "sg_list");
    ASSERT_EQ(numbers.size(), 230u);
    for (int n = 1; n <= 230; ++n) EXPECT_EQ(int(numbers[n - 1]), n) << list[n];
  }
}

TEST(CurvidexSpaceGroups, ControlFileItems) {
  korv::test::Scratch_Dir dir("pcr_items");
  // The column spacing is part of the marker: the case with the columns closer together leaves the
  // cell as it was.
  const std::string cell_head = "!     a          b         c        alpha      beta       gamma";
  struct Case {
    const char* what;
    std::string text;
    const char* item;
    std::array<float, 6> cell;  // current_cell after the call
    float wavelength;
    const char* symbol;  // trimmed
    int number;
    bool refused;
  };
  // The cell expected when a case reads none, so a fresh curvidex_params must already hold these
  // values.
  const std::array<float, 6> start{10, 10, 10, 90, 90, 90};
  const Case cases[] = {
      {"cell with codes after it", cell_head + "\n   5.4300   5.5000  7.7000  90.000  91.500  90.000  11 21 31\n",
       "CELL", {5.43f, 5.5f, 7.7f, 90, 91.5f, 90}, 1.540598f, "", 0, false},
      {"cell over two lines", cell_head + "\n 5.43 5.5 7.7\n 90 91.5 90\n", "CELL", {5.43f, 5.5f, 7.7f, 90, 91.5f, 90},
       1.540598f, "", 0, false},
      {"first phase only", cell_head + "\n 4 4 4 90 90 90\n" + cell_head + "\n 6 6 6 90 90 90\n", "CELL",
       {4, 4, 4, 90, 90, 90}, 1.540598f, "", 0, false},
      {"the values before a failure replace the old ones", cell_head + "\n 5.43 5.5 x 90 90 90\n", "CELL",
       {5.43f, 5.5f, 10, 90, 90, 90}, 1.540598f, "", 0, false},
      {"other spacing not found", "!  a   b   c  alpha beta gamma\n 5 5 5 90 90 90\n", "CELL", start, 1.540598f, "",
       0, false},
      {"wavelength", "! lambda1  Lambda2\n 1.5406 1.5443 0.5\n", "WAVE", start, 1.5406f, "", 0, false},
      {"wavelength not a number", "! lambda1  Lambda2\n abc\n", "WAVE", start, 1.540598f, "", 0, false},
      {"symbol, case kept", "P 21/c        <--Space group symbol\n", "SPACE_GROUP", start, 1.540598f, "P 21/c", 14,
       false},
      {"CR LF", "P n m a   <--Space group symbol\r\n", "SPACE_GROUP", start, 1.540598f, "P n m a", 62, false},
      {"cut at 20", "P 21 21 21          junk <--Space group symbol\n", "SPACE_GROUP", start, 1.540598f,
       "P 21 21 21", 19, false},
      // A symbol that names no group is stored, with no group number and no message.
      {"unknown symbol", "Q 9 9   <--Space group symbol\n", "SPACE_GROUP", start, 1.540598f, "Q 9 9", 0, false},
      {"marker at line start", "<--Space group symbol\n", "SPACE_GROUP", start, 1.540598f, "", 0, false},
      // A first phase given by its Hall symbol comes before a later phase's symbol line.
      {"Hall symbol first", "HALL -P 2ac 2n\nP m m m   <--Space group symbol\n", "SPACE_GROUP", start, 1.540598f,
       "-P 2ac 2n", 62, false},
      {"other item", cell_head + "\n 5 5 5 90 90 90\n", "ATOMS", start, 1.540598f, "", 0, false},
  };
  // The same file name is rewritten for each case, and SCOPED_TRACE adds the case's label to any
  // failure inside the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    curvidex_params p;
    Hkl_Generation_Type gen;
    const std::string path = (dir.path / "job.pcr").string();
    korv::test::write_file(path, c.text);
    const std::string message = read_pcr_file(p, gen, path, c.item);
    EXPECT_EQ(!message.empty(), c.refused) << message;
    const Cell_State& k = p.state.cell;
    const std::array<float, 6> got{k.cell_a, k.cell_b, k.cell_c, k.cell_alpha, k.cell_beta, k.cell_gamma};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(got[i], c.cell[i]) << i;
    // The generator's cell is compared just for CELL, the item that copies the current cell into
    // it.
    if (std::string(c.item) == "CELL") {
      for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(gen.cell[i], c.cell[i]) << i;
    }
    EXPECT_FLOAT_EQ(gen.wavelength, c.wavelength);
    EXPECT_EQ(korv::trimmed(gen.space_group_symbol), c.symbol);
    EXPECT_EQ(gen.space_group_number, c.number);
    // The number is held in two places that must agree; for "Q 9 9" both are 0.
    EXPECT_EQ(gen.current_space_group.Spg_Number, c.number);
  }
  curvidex_params p;
  Hkl_Generation_Type gen;
  // A file that cannot be opened gives an empty message too, and leaves the group number at 0.
  EXPECT_EQ(read_pcr_file(p, gen, (dir.path / "none.pcr").string(), "SPACE_GROUP"), "");
  EXPECT_EQ(gen.space_group_number, 0);
}

TEST(CurvidexSpaceGroups, FreeFormatValues) {
  bool ended = false;
  // "3*4" stands for 4, 4, 4, and the slash ends the list before 7, so five values come back
  // although ten were wanted.
  EXPECT_EQ(read_free_values("1, 2.5  3*4 /7", 10, &ended), (std::vector<double>{1, 2.5, 4, 4, 4}));
  EXPECT_TRUE(ended);
  // The flag is still true from the call before, so this also shows that the reader resets it when
  // the text simply runs out.
  EXPECT_EQ(read_free_values(" 1 2", 10, &ended), (std::vector<double>{1, 2}));
  EXPECT_FALSE(ended);
  EXPECT_EQ(read_free_values("1 x 2", 10, &ended), (std::vector<double>{1}));
  EXPECT_TRUE(ended);
  // The third value is left unread once two are held; this call also covers the default null flag.
  EXPECT_EQ(read_free_values("1 2 3", 2).size(), 2u);
}

}  // namespace curvidex_space_groups_test
