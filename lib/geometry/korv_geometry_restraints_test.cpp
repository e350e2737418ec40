// Tests of the restraints file and CIF geometry block steps.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_geometry.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_test_groups.h"
#include "korv_text.h"

namespace korv {
namespace korv_geometry_restraints_test {

using korv::test::read_lines;

using korv::test::space_group;

int count_prefix(const std::vector<std::string>& lines, std::string_view prefix) {
  int n = 0;
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) ++n;
  return n;
}

int det(const Mat3i& r) {
  return r(1, 1) * (r(2, 2) * r(3, 3) - r(2, 3) * r(3, 2)) - r(1, 2) * (r(2, 1) * r(3, 3) - r(2, 3) * r(3, 1)) +
         r(1, 3) * (r(2, 1) * r(3, 2) - r(2, 2) * r(3, 1));
}

// ITnum: the identity is model rotation 1 (cubic family) or 25 (hexagonal
// family); improper operators (determinant -1) get negative numbers and no
// operator of these groups is missing from the tables.
TEST(RestraintsITnum, SignFollowsTheDeterminant) {
  struct Case {
    const char* symbol;
    int multiplicity;
    int identity;
    int lo, hi;
  };
  for (const Case& c : {Case{"F m -3 m", 192, 1, 1, 24}, Case{"P 6/m m m", 24, 25, 25, 36},
                        Case{"P 21/c", 4, 1, 1, 24}}) {
    Space_Group_Type g;
    Set_SpaceGroup(c.symbol, g);
    ASSERT_EQ(g.Multiplicity, c.multiplicity) << c.symbol;
    Restraints_Lists_Type lists;
    Init_Restraints_Lists(lists, true, false);
    const std::string name = std::string("RestraintsITnum_") + (c.identity == 25 ? "hex" : "cub") +
                             std::to_string(c.multiplicity) + ".tpcr";
    ASSERT_TRUE(Open_Restraints_File(81, name, g, lists));
    EXPECT_EQ(ITnum(1), c.identity) << c.symbol;
    for (int k = 1; k <= g.Multiplicity; ++k) {
      const int it = ITnum(k);
      EXPECT_GE(std::abs(it), c.lo) << c.symbol << " op " << k;
      EXPECT_LE(std::abs(it), c.hi) << c.symbol << " op " << k;
      EXPECT_EQ(it > 0, det(g.SymOp(k).Rotation) > 0) << c.symbol << " op " << k;
    }
    Init_Err_Geometry();
    Finish_Restraints_File(81, lists);
    EXPECT_FALSE(Geometry_Error_Flag);
  }
}

// Repetition test of distance candidates: the same bond from both ends, or
// through another operator, is one restraint; a different printed distance
// is another; operator 1 without translation adds no code.
TEST(RestraintsDistances, RepetitionsAndCodes) {
  const Space_Group_Type g = space_group("P 21/c");
  Restraints_Lists_Type lists;
  Init_Restraints_Lists(lists, true, false);
  ASSERT_TRUE(Open_Restraints_File(80, std::string_view("RestraintsDistances_Codes.tpcr"), g, lists));
  const Vec3f zero{};
  Restraints_Distance_Candidate(lists, g, fixed_text("Fe1", 20), fixed_text("O1", 20), 1, zero, 2.0113f, 0.0021f);
  Restraints_Distance_Candidate(lists, g, fixed_text("O1", 20), fixed_text("Fe1", 20), 3, Vec3f{0, 1, 0}, 2.0113f,
                                0.0021f);
  Restraints_Distance_Candidate(lists, g, fixed_text("Fe1", 20), fixed_text("O1", 20), 2, Vec3f{1, 0, -1}, 2.0114f,
                                0.0021f);
  ASSERT_EQ(lists.n_dfix, 2);
  EXPECT_EQ(std::string(trimmed(lists.dfix(1))), "DFIX   2.01130  0.00210  Fe1  O1");
  EXPECT_EQ(std::string(trimmed(lists.dfix(2))), "DFIX   2.01140  0.00210  Fe1  O1_2.654");
  // Operator 2 of P 21/c is -x,y+1/2,-z+1/2, the 2-fold along b (model
  // rotation 3, -x,y,-z): the total translation is t + (0, 1/2, 1/2).
  EXPECT_EQ(std::string(trimmed(lists.possible(2))),
            "Fe1   O1      3   1.00000   0.50000  -0.50000      2.0114 0.0021");
  // Labels that share their first four characters, with the same printed
  // distance and deviation, are one candidate (the file's head warns of such
  // coincidences); a fifth character is not looked at.
  Restraints_Distance_Candidate(lists, g, fixed_text("Fe1a", 20), fixed_text("O2b", 20), 1, zero, 1.95f, 0.002f);
  Restraints_Distance_Candidate(lists, g, fixed_text("O2b", 20), fixed_text("Fe1ab", 20), 1, zero, 1.95f, 0.002f);
  Restraints_Distance_Candidate(lists, g, fixed_text("Fe1ac", 20), fixed_text("O2b", 20), 2, zero, 1.95f, 0.002f);
  EXPECT_EQ(lists.n_dfix, 3);
  EXPECT_EQ(std::string(trimmed(lists.dfix(3))), "DFIX   1.95000  0.00200  Fe1a  O2b");
  Finish_Restraints_File(80, lists);
}

// CIF angle lines: the first four characters of the short names of the two
// first labels and the six of the third (a blank before a label of 2 to 5
// characters); a label that the field would cut is written whole.
TEST(RestraintsCif, AngleLineFields) {
  struct Case {
    const char* p;
    const char* i;
    const char* q;
    const char* line;
  };
  const Case cases[] = {
      {"O1", "Ti1", "O1", " O1   Ti1  O1     90.00(14)      1_555    2_565 ?"},
      {"O", "Zr", "O", "  O   Zr    O     90.00(14)      1_555    2_565 ?"},
      {"Oxyg1", "Fe12", "Oxygen7", "Oxyg1 Fe12 Oxygen7  90.00(14)      1_555    2_565 ?"},
  };
  const Vec3f zero{};
  for (const Case& c : cases) {
    Restraints_Lists_Type lists;
    Init_Restraints_Lists(lists, false, true);
    CIF_Angle_Candidate(lists, fixed_text(c.p, 20), fixed_text(c.i, 20), fixed_text(c.q, 20), 1, zero, 2,
                        Vec3f{0, 1, 0}, 90.0f, 0.14f);
    ASSERT_EQ(lists.n_cif_angles, 1);
    EXPECT_EQ(std::string(trimmed(lists.cif_angles(1))), c.line) << c.p;
  }
}

// Full lists: each later distance or angle line is written over line 3500
// (the CIF lists keep their first rows); the count is said in the file and
// through the error pair.
TEST(RestraintsCapacity, FullListsAreReported) {
  const Space_Group_Type g = space_group("P 21/c");
  Restraints_Lists_Type lists;
  Init_Restraints_Lists(lists, true, true);
  ASSERT_TRUE(Open_Restraints_File(82, std::string_view("RestraintsCapacity_Full.tpcr"), g, lists));
  const int extra = 100;
  const Vec3f zero{};
  for (int n = 1; n <= Max_Restraint_Lines + extra; ++n) {
    const float d = 1.0f + 0.001f * static_cast<float>(n);
    Restraints_Distance_Candidate(lists, g, fixed_text("C1", 20), fixed_text("C2", 20), 1, zero, d, 0.001f);
    CIF_Bond_Candidate(lists, fixed_text("C1", 20), fixed_text("C2", 20), 1, zero, d, 0.001f);
    Angle_Arm_Type p{" C1   ", 2, zero};
    Angle_Arm_Type q{" C2   ", 1, Vec3f{1, 0, 0}};
    const float ang = 50.0f + 0.01f * static_cast<float>(n);
    Restraints_Angle_Candidate(82, lists, g, fixed_text("C3", 20), p, q, 10.0f, 10.0f, ang, 0.1f, 0.1f, 0.1f,
                               45.0f);
  }
  for (int n = 1; n <= Max_CIF_Angles - Max_Restraint_Lines; ++n)
    CIF_Angle_Candidate(lists, "C1", "C3", "C2", 1, zero, 1, zero, 100.0f, 0.1f);
  EXPECT_EQ(lists.n_dfix, Max_Restraint_Lines);
  EXPECT_EQ(lists.dfix_lost, extra);
  EXPECT_EQ(lists.n_afix, Max_Restraint_Lines);
  EXPECT_EQ(lists.afix_lost, extra);
  EXPECT_EQ(lists.n_cif_bonds, Max_CIF_Bonds);
  EXPECT_EQ(lists.cif_bonds_lost, Max_Restraint_Lines + extra - Max_CIF_Bonds);
  EXPECT_EQ(lists.n_cif_angles, Max_CIF_Angles - Max_Restraint_Lines);
  // Line 3500 holds the last candidate (the 3600th: d = 1 + 0.001 x 3600,
  // angle 50 + 0.01 x 3600); line 3499 still holds the 3499th.
  EXPECT_EQ(std::string(trimmed(lists.dfix(Max_Restraint_Lines))), "DFIX   4.60000  0.00100  C1  C2");
  EXPECT_EQ(std::string(trimmed(lists.afix(Max_Restraint_Lines))), "AFIX    86.000    0.100  C3  C1_2  C2_1.655");
  EXPECT_EQ(std::string(trimmed(lists.dfix(Max_Restraint_Lines - 1))), "DFIX   4.49900  0.00100  C1  C2");

  Init_Err_Geometry();
  Finish_Restraints_File(82, lists);
  EXPECT_TRUE(Geometry_Error_Flag);
  EXPECT_EQ(std::string(trimmed(Geometry_Error_Message)),
            " => Restraints file: 100 further distances beyond 3500, each written over the last line");
  EXPECT_FALSE(io::unit_connected(82));
  const std::vector<std::string> file = read_lines("RestraintsCapacity_Full.tpcr");
  EXPECT_EQ(count_prefix(file, "DFIX"), Max_Restraint_Lines);
  EXPECT_EQ(count_prefix(file, "AFIX"), Max_Restraint_Lines);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.back(), " => Restraints file: 100 further angles beyond 3500, each written over the last line");

  Init_Err_Geometry();
  ASSERT_EQ(io::open_unit_memory(83), io::io_ok);
  Finish_CIF_Geometry(83, lists);
  EXPECT_TRUE(Geometry_Error_Flag);
  EXPECT_EQ(std::string(trimmed(Geometry_Error_Message)), " => CIF block: 2100 further bonds beyond 1500 left out");
  std::istringstream cif(io::memory_contents(83));
  io::close_unit(83);
  std::vector<std::string> rows;
  for (std::string l; std::getline(cif, l);) rows.push_back(l);
  EXPECT_EQ(count_prefix(rows, "C1    C2 "), Max_CIF_Bonds);
  EXPECT_EQ(count_prefix(rows, "#"), 1);
}

// AFIX lines: those of the first angle are stored as they come; later ones
// are dropped when their text up to the first "_" repeats a stored line.
// A hexagonal group has no identity at ITnum 1, so only A1 and A2 appear.
TEST(RestraintsAngles, AfixKeysAndHexagonalIdentity) {
  struct Case {
    const char* symbol;
    int afix_first;
  };
  for (const Case& c : {Case{"P 21/c", 4}, Case{"P 6/m m m", 2}}) {
    const Space_Group_Type g = space_group(c.symbol);
    Restraints_Lists_Type lists;
    Init_Restraints_Lists(lists, true, false);
    const std::string name = std::string("RestraintsAngles_") + (c.afix_first == 4 ? "mono" : "hex") + ".tpcr";
    ASSERT_TRUE(Open_Restraints_File(84, name, g, lists));
    const Vec3f zero{};
    const Angle_Arm_Type p{"  O   ", 1, zero};
    const Angle_Arm_Type q{"  O   ", 1, zero};
    // Two arms on operator 1 without translation: every line has the same
    // text (no "_"), yet the first angle stores all of its lines.
    Restraints_Angle_Candidate(84, lists, g, fixed_text("Zr", 20), p, q, 90.0f, 45.0f, 45.0f, 0.1f, 0.1f, 0.1f,
                               45.0f);
    EXPECT_EQ(lists.n_afix, c.afix_first) << c.symbol;
    // Same text up to "_", different code: dropped.
    const Angle_Arm_Type p2{"  O   ", 2, Vec3f{0, 0, 1}};
    const Angle_Arm_Type q2{"  N   ", 2, zero};
    Restraints_Angle_Candidate(84, lists, g, fixed_text("Zr", 20), p2, q2, 40.0f, 40.0f, 100.0f, 0.1f, 0.1f, 0.1f,
                               45.0f);
    Restraints_Angle_Candidate(84, lists, g, fixed_text("Zr", 20), Angle_Arm_Type{"  O   ", 2, Vec3f{1, 0, 0}}, q2,
                               40.0f, 40.0f, 100.0f, 0.1f, 0.1f, 0.1f, 45.0f);
    EXPECT_EQ(lists.n_afix, c.afix_first + 1) << c.symbol;
    EXPECT_EQ(std::string(trimmed(lists.afix(c.afix_first + 1))), "AFIX   100.000    0.100  Zr   O_2.556   N_2");
    Finish_Restraints_File(84, lists);
    const std::vector<std::string> file = read_lines(name);
    // Help lines H3 and H4 begin with the left-justified short name.
    EXPECT_EQ(count_prefix(file, "O      Zr    "), c.afix_first == 4 ? 1 : 0) << c.symbol;
    EXPECT_EQ(count_prefix(file, "O       Zr   "), c.afix_first == 4 ? 1 : 0) << c.symbol;
    EXPECT_EQ(count_prefix(file, "Zr       O      O    "), 2) << c.symbol;
  }
}

// A write that fails on the CIF unit is reported.
TEST(RestraintsCif, WriteFailureIsReported) {
  {
    std::ofstream f("RestraintsCif_ReadOnly.cif");
    f << "data_x\n";
  }
  io::OpenSpec how;
  how.status = io::FileStatus::Old;
  how.action = io::FileAction::Read;
  ASSERT_EQ(io::open_unit(85, "RestraintsCif_ReadOnly.cif", how), io::io_ok);
  const Space_Group_Type g = space_group("P 21/c");
  Restraints_Lists_Type lists;
  Init_Restraints_Lists(lists, false, true);
  Init_Err_Geometry();
  Write_CIF_Geometry_Head(85, g, lists);
  Finish_CIF_Geometry(85, lists);
  io::close_unit(85);
  EXPECT_TRUE(Geometry_Error_Flag);
  EXPECT_EQ(text_index(Geometry_Error_Message, " => Error writing the CIF geometry block"), 1);
}

}  // namespace korv_geometry_restraints_test

}  // namespace korv
