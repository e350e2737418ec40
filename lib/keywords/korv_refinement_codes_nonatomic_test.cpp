/*
 * Checks the handling of gfix and gvary from whole lines down to single pieces and keys. The
 * helpers build a parameter list from names and values, run lines through
 * Read_NonAtomic_Instructions and collect the codes for comparison. The table of refinable
 * parameters and the error flag are shared, so tests that set codes begin with
 * reset_refinement_codes, and within a test the reads build on the codes left by earlier ones.
 */
#include "korv_refinement_codes_nonatomic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_refinement_codes_testing.h"

namespace korv {
namespace korv_refinement_codes_nonatomic_test {

using test::file_lines;
using test::parser_message;
using test::reset_refinement_codes;

struct Entry {
  const char* name;
  float value;
};

NonAtomic_Parameter_List_Type list_of(const std::vector<Entry>& entries) {
  NonAtomic_Parameter_List_Type l;
  l.num_params = static_cast<int>(entries.size());
  l.params.resize(l.num_params);
  for (int k = 1; k <= l.num_params; ++k) {
    // Vector entries count from 0 and list entries from 1, hence the k - 1.
    l.params(k).name = fixed_text(entries[static_cast<size_t>(k - 1)].name, 20);
    l.params(k).value = entries[static_cast<size_t>(k - 1)].value;
  }
  return l;
}

std::vector<int> codes(const NonAtomic_Parameter_List_Type& l) {
  std::vector<int> c;
  for (int k = 1; k <= l.num_params; ++k) c.push_back(l.params(k).code);
  return c;
}

void read(const std::vector<std::string>& lines, NonAtomic_Parameter_List_Type& l,
          std::optional<std::string_view> crystal = std::nullopt, std::optional<int> block = std::nullopt) {
  const File_Lines_Type f = file_lines(lines);
  Read_NonAtomic_Instructions(f, 1, f.nlines, l, crystal, block);
}

TEST(NonAtomicNames, TheTable) {
  EXPECT_EQ(NonAtomic_Name(1), "Scalef");
  EXPECT_EQ(NonAtomic_Name(18), "LStrain");
  EXPECT_EQ(NonAtomic_Name(44), "Extinct");
  EXPECT_EQ(NonAtomic_Name(77), "bkg");
  EXPECT_EQ(NonAtomic_Name(87), "sysin_");
  EXPECT_EQ(NonAtomic_Name(88), "");
}

TEST(NonAtomicInstructions, VaryAllThenFixOne) {
  reset_refinement_codes(0);
  NonAtomic_Parameter_List_Type l = list_of({{"Scalef", 1}, {"Qdamp", 2}, {"Qbroad", 3}, {"Zero", 4}});
  // Only the last line acts: the first starts with "!", the second is blank, and the reader does
  // not accept "gvar" in place of "gvary".
  read({"! gvary all", "", "gvar all", "GVARY all"}, l);
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(codes(l), (std::vector<int>{1, 2, 3, 4}));
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(Param_Owner(k), k);
    EXPECT_EQ(l.params(k).multiplier, 1.0f);
    EXPECT_EQ(Param_Value(k), static_cast<float>(k));
  }
  read({"gfix qdamp"}, l);
  // Qdamp gives up code 2, so Qbroad drops from 3 to 2 and Zero from 4 to 3, and the names and
  // owners in the table move with them.
  EXPECT_EQ(codes(l), (std::vector<int>{1, 0, 2, 3}));
  EXPECT_EQ(l.params(2).multiplier, 0.0f);
  EXPECT_EQ(Num_Refinable, 3);
  EXPECT_EQ(std::string(trimmed(Param_Name(2))), "Qbroad");
  EXPECT_EQ(Param_Owner(3), 4);
  read({"gfix Qdamp"}, l);  // no code: nothing, no message
  EXPECT_FALSE(Parser_Error_Flag);
  EXPECT_EQ(Num_Refinable, 3);
  read({"GFIX all"}, l);
  EXPECT_EQ(codes(l), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(Num_Refinable, 0);
}

// Cell entries at positions 3..8 (a, b, c, alpha, beta, gamma).
NonAtomic_Parameter_List_Type cell_list() {
  // The lengths and angles differ from each other and from 90 and 120, so an imposed value is
  // visible. The cell ends at entry 8, the last of the list, which is the tightest case the
  // six-entry check accepts.
  return list_of({{"Scalef_01", 1}, {"Qdamp_01", 0.01f}, {"Cell-a_01", 5.0f}, {"Cell-b_01", 5.2f},
                  {"Cell-c_01", 7.0f}, {"Cell-alpha_01", 91.0f}, {"Cell-beta_01", 92.0f},
                  {"Cell-gamma_01", 93.0f}});
}

TEST(NonAtomicInstructions, CellRulesOfTheCrystalSystems) {
  struct Case {
    const char* crystal;
    std::vector<int> codes;    // of entries 3..8
    std::vector<float> values;  // of entries 3..8
    int entries;
  };
  // Starting from 5, 5.2, 7, 91, 92, 93, Hexagonal copies a to b, ties b to code 1, gives c code 2
  // and sets the angles to 90, 90, 120. The blank after the system name is needed even without a
  // setting.
  const Case cases[] = {
      {"Tetragonal ", {1, 1, 2, 0, 0, 0}, {5, 5, 7, 90, 90, 90}, 2},
      {"Hexagonal ", {1, 1, 2, 0, 0, 0}, {5, 5, 7, 90, 90, 120}, 2},
      {"Trigonal H", {1, 1, 2, 0, 0, 0}, {5, 5, 7, 90, 90, 120}, 2},
      {"Trigonal R", {1, 1, 1, 2, 2, 2}, {5, 5, 5, 91, 91, 91}, 2},  // rhombohedral axes
      {"Cubic ", {1, 1, 1, 0, 0, 0}, {5, 5, 5, 90, 90, 90}, 1},
      {"Orthorhombic ", {1, 2, 3, 0, 0, 0}, {5, 5.2f, 7, 90, 90, 90}, 3},
      {"Monoclinic b", {1, 2, 3, 0, 4, 0}, {5, 5.2f, 7, 90, 92, 90}, 4},
      {"Monoclinic c", {1, 2, 3, 0, 0, 4}, {5, 5.2f, 7, 90, 90, 93}, 4},
      {"Monoclinic ", {1, 2, 3, 0, 0, 0}, {5, 5.2f, 7, 91, 92, 93}, 3},  // no setting letter: no angle
      {"Rhombic x", {0, 0, 0, 0, 0, 0}, {5, 5.2f, 7, 91, 92, 93}, 0},   // no such system
      {"Cubic", {0, 0, 0, 0, 0, 0}, {5, 5.2f, 7, 91, 92, 93}, 0},       // no blank: no system
      {"Monoclinic x", {1, 2, 3, 0, 0, 0}, {5, 5.2f, 7, 91, 92, 93}, 3},
      {"Triclinic P", {1, 2, 3, 4, 5, 6}, {5, 5.2f, 7, 91, 92, 93}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.crystal);
    reset_refinement_codes(4);
    NonAtomic_Parameter_List_Type l = cell_list();
    // In the second pass the tied entries already have their master's code, so nothing is released
    // and appended again.
    for (int pass = 1; pass <= 2; ++pass) {  // a second reading gives nothing new
      read({"gvary cell"}, l, c.crystal);
      ASSERT_FALSE(Parser_Error_Flag) << parser_message();
      EXPECT_EQ(Num_Refinable, c.entries);
      for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(l.params(3 + j).code, c.codes[static_cast<size_t>(j)]) << "entry " << 3 + j;
        EXPECT_FLOAT_EQ(l.params(3 + j).value, c.values[static_cast<size_t>(j)]) << "entry " << 3 + j;
      }
    }
  }
}

TEST(NonAtomicInstructions, CellWithoutDescriptionAndShortCells) {
  reset_refinement_codes(4);
  NonAtomic_Parameter_List_Type l = cell_list();
  // Without a crystal description the six entries are coded independently and keep their values.
  read({"gvary cell"}, l, std::nullopt, 1);
  EXPECT_EQ(codes(l), (std::vector<int>{0, 0, 1, 2, 3, 4, 5, 6}));
  reset_refinement_codes(4);
  NonAtomic_Parameter_List_Type s = list_of({{"Cell-a_01", 5}, {"Cell-b_01", 5}, {"Cell-c_01", 5}});
  // The cell starts at entry 1, so entry 6 is needed but the list ends at 3; the error comes
  // before any entry is coded.
  read({"gvary cell"}, s, "Cubic ");
  EXPECT_TRUE(Parser_Error_Flag);
  EXPECT_EQ(parser_message(), "Six cell parameters are needed from Cell-a_01");
  EXPECT_EQ(Num_Refinable, 0);
}

TEST(NonAtomicInstructions, KindsSelectTheirGroups) {
  reset_refinement_codes(4);
  NonAtomic_Parameter_List_Type l =
      list_of({{"bkg1", 1}, {"bkg2", 2}, {"bkg3", 3}, {"Extinct", 4}, {"BCExt1", 5}, {"Up", 6}, {"Size_01", 7}});
  read({"gvary extinct"}, l);
  EXPECT_EQ(codes(l), (std::vector<int>{0, 0, 0, 1, 0, 0, 0}));  // BCExt1 is not varied
  // Codes continue after the 1 of Extinct: the backgrounds get 2 to 4, Up 5 and Size_01 6.
  read({"gvary bkg", "gvary uvw", "gvary asize"}, l);
  EXPECT_EQ(codes(l), (std::vector<int>{2, 3, 4, 1, 0, 5, 6}));
  // The table holds six rows, so the row appended next is number 7 and the code set by hand must
  // agree with it.
  l.params(5).code = 7;  // as if coded elsewhere
  Append_Refinable_Parameter(5, "BCExt1", 0, 0, 0, 0, 5);
  read({"gfix extinct"}, l);  // fixing takes BCExt1 as well
  // Releasing Extinct moves the higher codes down by one, BCExt1 from 7 to 6; releasing that one
  // then leaves 1 to 5 in use.
  EXPECT_EQ(codes(l), (std::vector<int>{1, 2, 3, 0, 0, 4, 5}));
  read({"gfix bkg"}, l);  // only the first background entry
  EXPECT_EQ(codes(l), (std::vector<int>{0, 1, 2, 0, 0, 3, 4}));
  EXPECT_EQ(Num_Refinable, 4);
}

// The key decides as written, trailing blanks aside: "gfix" and "gvar" in
// small letters; any other text changes nothing.
TEST(NonAtomicInstructions, SetCodesActsOnGfixAndGvarOnly) {
  struct Case {
    const char* key;
    int entries;
  };
  const Case cases[] = {{"gvar", 1}, {"gvar  ", 1}, {"GVAR", 0}, {"Gvar", 0}, {" gvar", 0}, {"gvary", 0}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("[") + c.key + "]");
    reset_refinement_codes(4);
    NonAtomic_Parameter_List_Type l = list_of({{"Scalef", 1}, {"Zero", 2}});
    Set_NonAtomic_Codes(0, c.key, "Zero", 0, 0, 0, 0, l);
    EXPECT_FALSE(Parser_Error_Flag) << parser_message();
    EXPECT_EQ(codes(l), (std::vector<int>{0, c.entries}));
    EXPECT_EQ(Num_Refinable, c.entries);
  }
  reset_refinement_codes(4);
  NonAtomic_Parameter_List_Type l = list_of({{"Scalef", 1}, {"Zero", 2}});
  // For kind 8 the name only has to be non-blank; it does not take part in the selection.
  Set_NonAtomic_Codes(8, "gvar", "all", 0, 0, 0, 0, l);
  Set_NonAtomic_Codes(8, "GFIX", "all", 0, 0, 0, 0, l);
  EXPECT_EQ(codes(l), (std::vector<int>{1, 2}));
  Set_NonAtomic_Codes(8, "gfix ", "all", 0, 0, 0, 0, l);
  EXPECT_EQ(codes(l), (std::vector<int>{0, 0}));
  EXPECT_EQ(Num_Refinable, 0);
}

// A label selects the first entry of the list whose name contains it; with
// a block number its two digits are appended to it unless it holds them.
TEST(NonAtomicInstructions, LabelsNumbersAndBlocks) {
  reset_refinement_codes(4);
  NonAtomic_Parameter_List_Type l =
      list_of({{"Gsize_01", 1}, {"Scalef_02", 2}, {"Qdamp_12", 3}, {"Size_01", 4}, {"Qdamp", 5}});
  // Qdamp_12 stands before Qdamp and contains the label, so it is taken although the later name
  // matches exactly. The fifth number, 7, causes no error.
  read({"gvary Qdamp 0.1 0.5 0.01 1 7"}, l);
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(codes(l), (std::vector<int>{0, 0, 1, 0, 0}));  // the first name that contains it
  EXPECT_FLOAT_EQ(Param_Bounds(1, 1), 0.1f);
  EXPECT_FLOAT_EQ(Param_Bounds(2, 1), 0.5f);
  EXPECT_FLOAT_EQ(Param_Bounds(3, 1), 0.01f);
  EXPECT_EQ(Param_Condition(1), 1);
  // A single number serves as both lower and upper bound.
  read({"gvary size 0.2"}, l);  // Gsize_01 contains SIZE
  EXPECT_EQ(l.params(1).code, 2);
  EXPECT_FLOAT_EQ(Param_Bounds(1, 2), 0.2f);
  EXPECT_FLOAT_EQ(Param_Bounds(2, 2), 0.2f);
  read({"gvary ze_01"}, l);  // a part of a name: Gsize_01 again, already coded
  EXPECT_EQ(l.params(4).code, 0);
  EXPECT_EQ(Num_Refinable, 2);
  read({"gvary Size"}, l, std::nullopt, 1);  // searched as SIZE_01: Gsize_01 first
  EXPECT_EQ(l.params(4).code, 0);
  read({"gvary Scalef"}, l, std::nullopt, 2);  // SCALEF_02
  EXPECT_EQ(l.params(2).code, 3);
  reset_refinement_codes(4);
  // The list is built again because the reset does not touch the codes held in l.
  l = list_of({{"Gsize_01", 1}, {"Scalef_02", 2}, {"Qdamp_12", 3}, {"Size_01", 4}, {"Qdamp", 5}});
  // SCALEF_02 is found and coded first, then CU_02 fails; the reading stops without undoing the
  // first.
  read({"gvary Scalef Cu 1"}, l, std::nullopt, 2);
  EXPECT_TRUE(Parser_Error_Flag);
  EXPECT_EQ(parser_message(), " NonAtomic label not found for Scalef Cu 1");
  EXPECT_EQ(l.params(2).code, 1);  // the known label before it was coded
  read({"gvary 1 2 3 4 5"}, l);
  EXPECT_EQ(parser_message(), "Maximum of 4 numbers in 1 2 3 4 5");
  // Nothing remains once the keyword is cut, so the name passed on is blank.
  read({"gfix"}, l);
  EXPECT_EQ(parser_message(), "No name for a parameter to be refined");
}

TEST(NonAtomicInstructions, SplitAtWholeNames) {
  struct Case {
    const char* line;
    std::vector<std::string> pieces;
  };
  // A line without a known name gives one piece, even when the line is empty, so n is at least 1.
  const Case cases[] = {
      {"cell Scalef", {"cell", "Scalef"}},
      {"Scalef 0.5 2.0 Qdamp", {"Scalef 0.5 2.0", "Qdamp"}},
      {"Gsize 0.1", {"Gsize 0.1"}},  // Size inside Gsize does not cut
      {"all", {"all"}},
      {"", {""}},
  };
  for (const Case& c : cases) {
    Array1<std::string> pieces(5, "");
    int n = 0;
    Split_NonAtomic_Line(c.line, n, pieces);
    std::vector<std::string> got;
    // n may count more pieces than were stored, so the index stops at the array's 5.
    for (int i = 1; i <= std::min(n, 5); ++i) got.emplace_back(trimmed(pieces(i)));
    EXPECT_EQ(got, c.pieces) << c.line;
  }
}

TEST(NonAtomicInstructions, FixingRenumbersTheAtomsSharingTheTable) {
  reset_refinement_codes(4);
  NonAtomic_Parameter_List_Type l = list_of({{"Scalef", 1}, {"Zero", 0}});
  // Scalef gets code 1 and Zero 2, so the atom's row below becomes 3. Fixing Scalef must then move
  // Zero to 1 and the atom to 2, although atoms is not passed to the reader.
  read({"gvary Scalef Zero"}, l);
  Atom_List_Type atoms = test::atoms_at({{"Fe1", {}}});
  atoms.atom(1).biso_code = Append_Refinable_Parameter(0.5f, "B_Fe1", 0, 0, 0, 0, 1);
  atoms.atom(1).biso_mult = 1.0f;
  ASSERT_EQ(atoms.atom(1).biso_code, 3);
  Share_Refinable_Table(atoms);
  read({"gfix Scalef"}, l);
  EXPECT_EQ(codes(l), (std::vector<int>{0, 1}));
  EXPECT_EQ(atoms.atom(1).biso_code, 2);
  EXPECT_EQ(std::string(trimmed(Param_Name(2))), "B_Fe1");
  // atoms is local to this test, so the sharing must end before it goes out of scope.
  Unshare_All_Refinable_Table();
}

}  // namespace korv_refinement_codes_nonatomic_test

}  // namespace korv
