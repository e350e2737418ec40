// The magnetic space-group report, against layouts written out by hand: a
// record of P2'/m' filled in the test, and database groups P11' (grey) and
// P_a2_1/c (anti-translation a/2) whose operator lines follow from
// International Tables (Vol. A, No. 14, unique axis b, cell choice 1).
#include "korv_magnetic_symmetry_group_report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "korv_io_units.h"
#include "korv_magnetic_symmetry.h"
#include "korv_test_magnetic.h"
#include "korv_text.h"

namespace korv {
namespace korv_magnetic_symmetry_group_report_test {

// Path compiled in through a macro. Tests that ask for a database group put it into the PRAVELIN
// environment variable before calling Set_Magnetic_Space_Group.
const std::string Suite = KORV_SUITE_DIR;

// Runs the report into an in-memory unit and splits the text into lines without their newlines;
// trailing blanks survive, so the tests can check padding. The unit number is fixed, hence the
// close before returning: the next call opens the same unit again. A write error is recorded as a
// test failure here, so callers look only at the text.
std::vector<std::string> report(const Magnetic_Space_Group_Type& g, std::optional<bool> full = std::nullopt) {
  const int lun = 61;
  io::open_unit_memory(lun);
  EXPECT_EQ(write_magnetic_space_group(g, lun, full), io::io_ok);
  std::vector<std::string> v;
  std::istringstream in(io::memory_contents(lun));
  for (std::string l; std::getline(in, l);) v.push_back(l);
  io::close_unit(lun);
  return v;
}

void expect_lines(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  for (size_t i = 0; i < std::max(got.size(), want.size()); ++i)
    EXPECT_EQ(i < got.size() ? got[i] : "<none>", i < want.size() ? want[i] : "<none>") << "line " << i + 1;
}

// " => SYMM(  i): <operator>" with "Symbol: " from column 60.
std::string symm(int i, const std::string& op, const std::string& symbol) {
  // The padding before the number imitates a three-column integer field and is right for 1 to 99.
  // The lead is 15 characters long, so the resize to 59 leaves 44 for the operator and would cut a
  // longer one.
  std::string s = " => SYMM(" + std::string(i < 10 ? "  " : " ") + std::to_string(i) + "): " + op;
  s.resize(59, ' ');
  return s + "Symbol: " + symbol;
}

Mat3i diag(int a, int b, int c) { return Mat3i::from_rows({{a, 0, 0}, {0, b, 0}, {0, 0, c}}); }

// P2'/m' (BNS 10.46): 1, 2'(0,y,0), -1, m'(x,0,z).  Moment matrices
// s det(R) R: 2y' and my' both act as diag(1,-1,1).
Magnetic_Space_Group_Type p2pmp() {
  Magnetic_Space_Group_Type g;
  g.shubnikov_number = 53;
  set_text(g.bns_number, "10.46");
  set_text(g.og_number, "10.5.53");
  set_text(g.bns_symbol, "P2'/m'");
  set_text(g.og_symbol, "P2'/m'");
  set_text(g.point_group_symbol, "2'/m'");
  g.group_type = 3;
  g.parent_number = 10;
  set_text(g.parent_symbol, "P 1 2/m 1");
  for (std::string* t : {&g.to_parent, &g.from_parent, &g.to_standard, &g.from_standard}) set_text(*t, "a,b,c;0,0,0");
  set_text(g.crystal_system, "Monoclinic");
  set_text(g.lattice_type, "P");
  set_text(g.lattice_symbol, "mP");
  // Counts the zero translation alone, which is why the expected heading says 0 centring vectors.
  g.centring_count = 1;
  g.centring_vectors = Array2<float>(3, 1, 0.0f);
  set_text(g.centre_text, "Centrosymmetric, -1@the origin");
  g.centre_kind = 2;
  // The reduced set is the first two operators; the other two are their products with the
  // inversion, giving the multiplicity of 4.
  g.reduced_op_count = 2;
  g.multiplicity = 4;
  g.generator_count = 1;
  // Four parallel lists, one entry per operator. The texts lead to the element symbols, the
  // rotations and moment matrices to the operator part, and the phases to the primes, so a change
  // to one operator has to be made in all four.
  const char* texts[4] = {"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z"};
  const Mat3i rot[4] = {diag(1, 1, 1), diag(-1, 1, -1), diag(-1, -1, -1), diag(1, -1, 1)};
  const Mat3i mom[4] = {diag(1, 1, 1), diag(1, -1, 1), diag(1, 1, 1), diag(1, -1, 1)};
  const float phase[4] = {1, -1, 1, -1};
  // The texts are created 40 characters wide, the width at which the report reads them back.
  g.op_symbols = Array1<std::string>(4, blank_text(40));
  g.ops = Array1<Sym_Oper_Type>(4);
  g.mag_ops = Array1<Magnetic_Oper_Type>(4);
  for (int i = 1; i <= 4; ++i) {
    set_text(g.op_symbols(i), texts[i - 1]);
    g.ops(i).Rotation = rot[i - 1];
    g.mag_ops(i).rotation = mom[i - 1];
    g.mag_ops(i).phase = phase[i - 1];
  }
  return g;
}

// Everything the report prints for p2pmp() before the heading of the operators. There is no
// "Centre at" line because centre_kind is 2, and there are no vector lists because the group has
// neither centring nor anti-translations. The closing blanks in some entries are part of the
// fixed-width fields and must stay.
std::vector<std::string> p2pmp_head() {
  return {"",
          "",
          "        Information on Magnetic Space Group: ",
          "        ------------------------------------ ",
          "",
          " =>              Shubnikov Number:   53",
          " =>                    BNS Number: 10.46",
          " =>                     OG Number: 10.5.53",
          " =>                    BNS Symbol: P2'/m'",
          " =>                     OG Symbol: P2'/m'",
          " =>        Type of Magnetic group:   3",
          " =>           Parent group number:  10",
          " =>           Parent group Symbol: P 1 2/m 1",
          " =>   Magnetic point group Symbol: 2'/m'",
          " =>    Transformation   to parent: a,b,c;0,0,0",
          " =>    Transformation from parent: a,b,c;0,0,0",
          " =>    Transformation to standard: a,b,c;0,0,0",
          " =>  Transformation from standard: a,b,c;0,0,0",
          " =>                Crystal system: Monoclinic  ",
          " =>                  Lattice type: P  ",
          " =>           Lattice type Symbol: mP  ",
          " =>    Number of centring vectors:   0",
          " =>   Number of anti-translations:   0",
          " => Number of reduced set of S.O.:   2",
          " =>         General Multiplicitiy:   4",
          " =>                       Centred:   2",
          " =>                Centrosymmetry: " + fixed_text("Centrosymmetric, -1@the origin", 80),
          " =>        Generators (exc. -1&L):   1"};
}

TEST(MagneticGroupReport, BlackWhiteGroupReducedAndFull) {
  std::vector<std::string> want = p2pmp_head();
  for (const char* l : {"", " => Reduced set (no centring) of Symmetry Operators and Symmetry Symbols", ""})
    want.push_back(l);
  want.push_back(symm(1, "x,y,z mx,my,mz +1", "1"));
  want.push_back(symm(2, "-x,y,-z mx,-my,mz -1", "2' 0,y,0"));
  expect_lines(report(p2pmp()), want);
  // An explicit false must give the same listing as an absent flag.
  expect_lines(report(p2pmp(), false), want);

  // Drops the three heading lines and the two operators of the reduced listing, leaving the common
  // head for the full one.
  want.resize(want.size() - 5);
  for (const char* l : {"", " => List of all Symmetry Operators and Symmetry Symbols", ""}) want.push_back(l);
  want.push_back(symm(1, "x,y,z mx,my,mz +1", "1"));
  want.push_back(symm(2, "-x,y,-z mx,-my,mz -1", "2' 0,y,0"));
  want.push_back(symm(3, "-x,-y,-z mx,my,mz +1", "-1 0,0,0"));
  want.push_back(symm(4, "x,-y,z mx,-my,mz -1", "m' x,0,z"));
  expect_lines(report(p2pmp(), true), want);
}

// The sign at the end of an operator symbol follows its moment matrix, the
// prime of its element symbol follows the phase.
TEST(MagneticGroupReport, SignFollowsTheMatrixPrimeFollowsThePhase) {
  // Operators 2 and 4 are each given a matrix and a phase that disagree, which separates the two
  // sources: in a consistent record the sign and the prime would change together.
  Magnetic_Space_Group_Type g = p2pmp();
  g.mag_ops(2).rotation = diag(-1, 1, -1);  // det(R) R: "+1"
  g.mag_ops(4).phase = 1.0f;                // no prime, matrix still primed: "-1"
  const auto got = report(g, true);
  ASSERT_GE(got.size(), 4u);
  // The report ends with the four operators, so size - 3 is operator 2 and size - 1 is operator 4.
  EXPECT_EQ(got[got.size() - 3], symm(2, "-x,y,-z -mx,my,-mz +1", "2' 0,y,0"));
  EXPECT_EQ(got[got.size() - 1], symm(4, "x,-y,z mx,-my,mz -1", "m x,0,z"));
}

// Centre off the origin, centring and anti-centring lists of two and three
// vectors: two to a 100-column line, every composed line written in full;
// the centre's text is written without the blanks of its field.
TEST(MagneticGroupReport, CentreAndVectorLists) {
  Magnetic_Space_Group_Type g = p2pmp();
  // The line for the centre needs more than this value: the record still lists -x,-y,-z with a
  // positive phase, and that operator makes the report accept a centre. The printed position comes
  // from centre_position, not from the operator.
  g.centre_kind = 1;
  g.centre_position = Vec3f{{0.25f, 0.0f, 0.0f}};
  // Three columns with the zero translation first, so the report announces 2 vectors and numbers
  // columns 2 and 3 as 1 and 2.
  g.centring_count = 3;
  g.centring_vectors = Array2<float>(3, 3, 0.0f);
  g.centring_vectors(1, 2) = 0.5f;
  g.centring_vectors(2, 2) = 0.5f;
  g.centring_vectors(2, 3) = 0.5f;
  g.centring_vectors(3, 3) = 0.5f;
  g.anti_translation_count = 3;
  g.anti_translations = Array2<float>(3, 3, 0.0f);
  g.anti_translations(1, 1) = 0.5f;
  g.anti_translations(2, 2) = 0.5f;
  g.anti_translations(3, 3) = 0.5f;
  const auto got = report(g);
  // Gives the index of a line, or got.size() when it is absent; the ASSERT_LT checks that follow
  // stop the test before such an index is used.
  auto at = [&](const std::string& l) { return std::find(got.begin(), got.end(), l) - got.begin(); };
  const auto centred = at(" =>                       Centred:   1");
  ASSERT_LT(centred + 2, static_cast<long>(got.size()));
  EXPECT_EQ(got[static_cast<size_t>(centred + 1)], " =>                     Centre at: (1/4,0,0)");
  EXPECT_EQ(got[static_cast<size_t>(centred + 2)].rfind(" =>                Centrosymmetry: ", 0), 0u);
  const auto c = at(" => Centring vectors:  2");
  ASSERT_LT(c + 2, static_cast<long>(got.size()));
  EXPECT_EQ(got[static_cast<size_t>(c + 1)],
            fixed_text(" => Latt( 1): (1/2,1/2,0)", 50) + fixed_text(" => Latt( 2): (0,1/2,1/2)", 50));
  // The second vector fills its line and a new one is begun at once, so an even count ends with a
  // line of 100 blanks.
  EXPECT_EQ(got[static_cast<size_t>(c + 2)], std::string(100, ' '));
  const auto a = at(" => Anti-Centring vectors:  3");
  ASSERT_LT(a + 2, static_cast<long>(got.size()));
  EXPECT_EQ(got[static_cast<size_t>(a - 1)], "");
  EXPECT_EQ(got[static_cast<size_t>(a + 1)],
            fixed_text(" => aLatt( 1): (1/2,0,0)", 50) + fixed_text(" => aLatt( 2): (0,1/2,0)", 50));
  // The third vector stands alone in the left half of its line. No blank line is composed after an
  // odd count, so the next line is the empty one in front of the operator heading.
  EXPECT_EQ(got[static_cast<size_t>(a + 2)], fixed_text(" => aLatt( 3): (0,0,1/2)", 100));
  EXPECT_EQ(got[static_cast<size_t>(a + 3)], "");
  // Eight lines lie between the summary count and the list, the "Centre at" line among them;
  // without that line the distance would be seven.
  EXPECT_EQ(at(" =>    Number of centring vectors:   2"), c - 8);
}

// The "Centre at" line follows the operators, not one numbering of
// centre_kind: groups completed from operators number an off-origin centre
// 0 and no centre 1, database groups the other way round.  P-1 with its
// centre moved to (1/4,0,0) (operators x,y,z and -x+1/2,-y,-z) and the
// acentric P2_1' (x,y,z and -x,y+1/2,-z primed) from operators; the
// database P-1 shifted by the setting a,b,c;1/4,0,0 (centres at x = 1/4
// and 3/4) and the acentric database P2_1'.
TEST(MagneticGroupReport, CentreLineForEitherNumbering) {
  // Builds a group from rotation and translation pairs with a parallel list of time signs, 1 or
  // -1, then completes it from those operators. A failed completion is reported here, but the
  // group is returned all the same.
  auto from_ops = [](const std::vector<std::pair<Mat3i, Vec3f>>& ops, const std::vector<int>& time) {
    std::vector<korv::test::Magnetic_Op_In> list;
    for (size_t k = 0; k < ops.size(); ++k) list.push_back({ops[k].first, ops[k].second, time[k]});
    Magnetic_Space_Group_Type g = korv::test::magnetic_group_from_ops(list);
    Set_Shubnikov_Group_From_Operators(g);
    EXPECT_FALSE(MagSymmetry_Error_Flag) << trimmed(MagSymmetry_Error_Message);
    return g;
  };
  auto centre_line = [](const Magnetic_Space_Group_Type& g) {
    for (const std::string& l : report(g))
      if (l.rfind(" =>                     Centre at: ", 0) == 0) return std::string(trimmed(l.substr(35)));
    return std::string("<none>");
  };
  // The inversion sends x to 1/2 - x, whose fixed point is x = 1/4, hence the expected centre.
  const Magnetic_Space_Group_Type shifted =
      from_ops({{diag(1, 1, 1), Vec3f{}}, {diag(-1, -1, -1), Vec3f{{0.5f, 0.0f, 0.0f}}}}, {1, 1});
  EXPECT_EQ(centre_line(shifted), "(1/4,0,0)");
  // Here centre_kind is 1 and means no centre. A report that went by the number alone would print
  // a position for this group; the missing -1 among the operators prevents it.
  const Magnetic_Space_Group_Type p21 =
      from_ops({{diag(1, 1, 1), Vec3f{}}, {diag(-1, 1, -1), Vec3f{{0.0f, 0.5f, 0.0f}}}}, {1, -1});
  EXPECT_EQ(centre_line(p21), "<none>");

  setenv("PRAVELIN", Suite.c_str(), 1);
  Magnetic_Space_Group_Type db;
  Set_Magnetic_Space_Group("P-1", "a,b,c;1/4,0,0", db, std::nullopt, true);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << trimmed(MagSymmetry_Error_Message);
  // Centres of P-1 repeat every half cell: x = 1/4 and x = 3/4 both hold one.
  const std::string c = centre_line(db);
  EXPECT_TRUE(c == "(1/4,0,0)" || c == "(3/4,0,0)" || c == "(-1/4,0,0)") << c;
  // The opposite numbering: this database group has no centre and carries 0, the value that stands
  // for an off-origin centre in groups built from operators.
  Set_Magnetic_Space_Group("P2_1'", "", db, std::nullopt, true);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << trimmed(MagSymmetry_Error_Message);
  EXPECT_EQ(centre_line(db), "<none>");
}

// The number fields have fixed widths: 12345 needs five columns where four are given, and 1000
// needs four where three are given, so each field is filled with asterisks.
TEST(MagneticGroupReport, NumbersTooWideAreAsterisks) {
  Magnetic_Space_Group_Type g = p2pmp();
  g.shubnikov_number = 12345;
  g.parent_number = 1000;
  const auto got = report(g);
  EXPECT_EQ(std::count(got.begin(), got.end(), " =>              Shubnikov Number: ****"), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), " =>           Parent group number: ***"), 1);
}

// Counts beyond the stored lists are cut to them.
TEST(MagneticGroupReport, CountsBeyondTheListsAreCut) {
  Magnetic_Space_Group_Type g = p2pmp();
  // Nine operators are claimed and four stored, so the listing ends with operator 4.
  g.multiplicity = 9;
  // The heading still says 4, but the only stored column is the zero translation. The list would
  // begin at column 2 and therefore shows no vector.
  g.centring_count = 5;  // one column stored
  g.anti_translation_count = 2;
  const auto got = report(g, true);
  ASSERT_GE(got.size(), 4u);
  EXPECT_EQ(got.back(), symm(4, "x,-y,z mx,-my,mz -1", "m' x,0,z"));
  EXPECT_EQ(std::count(got.begin(), got.end(), " => Centring vectors:  4"), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), " => Anti-Centring vectors:  2"), 1);
}

// Sets the environment variable before each test of the fixture, so these tests depend neither on
// the shell nor on which test ran earlier.
class MagneticGroupReportDatabase : public ::testing::Test {
 protected:
  void SetUp() override { setenv("PRAVELIN", Suite.c_str(), 1); }
};

// A grey group holds each operator with and without time reversal, so P1 gives two entries that
// share the text x,y,z and differ in moment part and prime.
TEST_F(MagneticGroupReportDatabase, GreyGroupP11) {
  Magnetic_Space_Group_Type g;
  Set_Magnetic_Space_Group("2", "", g);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << trimmed(MagSymmetry_Error_Message);
  const auto got = report(g, true);
  auto has = [&](const std::string& l) { return std::count(got.begin(), got.end(), l); };
  EXPECT_EQ(has(" =>                    BNS Symbol: P11'"), 1);
  EXPECT_EQ(has(" =>        Type of Magnetic group:   2"), 1);
  const auto note = std::find(got.begin(), got.end(),
                              " =>  This is a Paramagnetic Space Group: the number of cosets should be doubled with "
                              "TimeReversal = +1");
  // Must stop the test when the note is missing, since the next checks step back from this
  // iterator to the blank line and the generator count before it.
  ASSERT_NE(note, got.end());
  EXPECT_EQ(*(note - 1), "");
  EXPECT_EQ((note - 2)->rfind(" =>        Generators (exc. -1&L): ", 0), 0u);
  // 1 and 1' (time inversion alone: moment matrix -I).
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[got.size() - 2], symm(1, "x,y,z mx,my,mz +1", "1"));
  EXPECT_EQ(got[got.size() - 1], symm(2, "x,y,z -mx,-my,-mz -1", "1'"));
}

TEST_F(MagneticGroupReportDatabase, TypeFourGroupWithAntiTranslation) {
  Magnetic_Space_Group_Type g;
  Set_Magnetic_Space_Group("P_a2_1/c", "", g);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << trimmed(MagSymmetry_Error_Message);
  const auto got = report(g, true);
  const auto a = std::find(got.begin(), got.end(), " => Anti-Centring vectors:  1");
  ASSERT_NE(a, got.end());
  // A single vector occupies the left half and the line is still written at its full 100 columns.
  EXPECT_EQ(*(a + 1), fixed_text(" => aLatt( 1): (1/2,0,0)", 100));
  // P2_1/c (x,y,z; -x,y+1/2,-z+1/2; -x,-y,-z; x,-y+1/2,z+1/2) and the same
  // after the anti-translation (1/2,0,0)', in the order of the general position.
  const std::vector<std::string> ops = {
      symm(1, "x,y,z mx,my,mz +1", "1"),
      symm(2, "-x,y+1/2,-z+1/2 -mx,my,-mz +1", "2 (0,1/2,0) 0,y,1/4"),
      symm(3, "-x,-y,-z mx,my,mz +1", "-1 0,0,0"),
      symm(4, "x,-y+1/2,z+1/2 -mx,my,-mz +1", "c x,1/4,z"),
      symm(5, "x+1/2,y,z -mx,-my,-mz -1", "t' (1/2,0,0)"),
      symm(6, "-x+1/2,y+1/2,-z+1/2 mx,-my,mz -1", "2' (0,1/2,0) 1/4,y,1/4"),
      symm(7, "-x+1/2,-y,-z -mx,-my,-mz -1", "-1' 1/4,0,0"),
      symm(8, "x+1/2,-y+1/2,z+1/2 mx,-my,mz -1", "n' (1/2,0,1/2) x,1/4,z")};
  // The last four entries are the first four shifted by 1/2 along x with the moment part negated.
  // For the screw axis, -x becomes -x+1/2, which moves the axis from x = 0 to x = 1/4, and
  // -mx,my,-mz becomes mx,-my,mz. The c glide gains a/2 and turns into an n glide.
  ASSERT_GE(got.size(), ops.size() + 3);
  // Takes the eight operators together with the three heading lines before them, so an additional
  // operator at either end of the list would also make the comparison fail.
  const std::vector<std::string> tail(got.end() - static_cast<long>(ops.size() + 3), got.end());
  expect_lines(tail, [&] {
    std::vector<std::string> w = {"", " => List of all Symmetry Operators and Symmetry Symbols", ""};
    w.insert(w.end(), ops.begin(), ops.end());
    return w;
  }());
}

}  // namespace korv_magnetic_symmetry_group_report_test

}  // namespace korv
