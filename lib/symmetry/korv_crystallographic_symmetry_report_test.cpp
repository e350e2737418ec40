// write_spacegroup and write_wyckoff: layout rules on small records, and the
// golden reports of three groups (checked by hand against International
// Tables Vol. A: operators, centring vectors, special positions and
// asymmetric units of P 1 21/c 1, F m -3 m and R -3 c).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"
#include "korv_test_files.h"


namespace korv_crystallographic_symmetry_report_test {
using namespace korv;

using korv::test::read_file;
using korv::test::split_lines;

constexpr int Lun = 31;

// Captures a report as lines by pointing the unit at memory. The unit is closed before returning,
// so the next call can open the same number again.
std::vector<std::string> report(const Space_Group_Type& g, bool full) {
  io::open_unit_memory(Lun);
  // The two calls cannot be merged into one that passes the flag along: the presence of the
  // argument selects the full form, so passing false would print it too.
  if (full)
    write_spacegroup(g, Lun, true);
  else
    write_spacegroup(g, Lun);
  std::vector<std::string> v = split_lines(io::memory_contents(Lun));
  io::close_unit(Lun);
  return v;
}

std::vector<std::string> wyckoff_report(const Wyckoff_Type& w, std::optional<bool> sort) {
  io::open_unit_memory(Lun);
  // The optional goes through unchanged, so a test can tell an absent sort flag from one that is
  // false. The fixed symbol \"X 1\" turns up in the title line.
  write_wyckoff(w, "X 1", Lun, sort);
  std::vector<std::string> v = split_lines(io::memory_contents(Lun));
  io::close_unit(Lun);
  return v;
}

// Index of the first line that starts with prefix, or -1.
int find_line(const std::vector<std::string>& v, std::string_view prefix) {
  // Searching backwards from position 0 can match at the start of the line only, so a title that
  // appears further along a line is not found.
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
  return -1;
}

// A record with n reduced operators "x,y,z", ... and the given lattice.
Space_Group_Type small_group(int n, const char* letter, const std::vector<Vec3f>& latt = {}) {
  Space_Group_Type g;
  g.Spg_Number = 1;
  set_text(g.Lattice_Letter, letter);
  // The count includes the zero translation in column 1, so a group without centring vectors has 1
  // and one with three vectors has 4.
  g.Num_Latt = 1 + static_cast<int>(latt.size());
  g.Latt_trans = Array2<float>(3, g.Num_Latt, 0.0f);
  // Columns start at 2 while the vector argument is 0-based, hence the shift by two: column 2
  // takes latt[0].
  for (int l = 2; l <= g.Num_Latt; ++l)
    for (int i = 1; i <= 3; ++i) g.Latt_trans(i, l) = latt[static_cast<size_t>(l - 2)](i);
  g.Num_Ops = n;
  g.Multiplicity = n;
  // A value other than 0 keeps the \"Centre at\" line out of the report; the optional-line test
  // sets 0 to bring it in.
  g.Centric_Code = 1;
  g.SymOp = Array1<Sym_Oper_Type>(n);
  g.SymopSymb = Array1<std::string>(n, blank_text(50));
  for (int i = 1; i <= n; ++i) {
    g.SymOp(i).Rotation = Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    // The number after z+ marks each operator, so an assertion can tell which one landed in which
    // column.
    g.SymopSymb(i) = fixed_text("x,y,z+" + std::to_string(i), 50);
  }
  return g;
}

TEST(SpaceGroupReport, ShortListTwoOperatorsToALine) {
  struct Case {
    int n;
    std::vector<std::string> tail;  // lines after the list title
  };
  const std::string op1 = " => SYMM(  1): x,y,z+1";
  const std::string op2 = " => SYMM(  2): x,y,z+2";
  const std::string op3 = " => SYMM(  3): x,y,z+3";
  // The right-hand operator begins at column 51, so the left one is padded to 50 characters before
  // the two are joined.
  const std::string pad1 = op1 + std::string(50 - op1.size(), ' ');
  // One, two and three operators cover a half-filled line, a full line and a full line followed by
  // a half. With two the line counter has already moved on, which explains the extra empty string.
  const Case cases[] = {{1, {op1}}, {2, {pad1 + op2, ""}}, {3, {pad1 + op2, op3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const std::vector<std::string> v = report(small_group(c.n, "P"), false);
    const int at = find_line(v, " => List of S.O. without inversion and lattice centring translations");
    // At least 1 is required, not 0, because the next check reads the line before the title.
    ASSERT_GE(at, 1);
    EXPECT_EQ(v[static_cast<size_t>(at - 1)], "");
    // Comparing the whole rest of the report also proves that nothing follows the operator list in
    // the short form.
    const std::vector<std::string> tail(v.begin() + at + 1, v.end());
    EXPECT_EQ(tail, c.tail);
    EXPECT_EQ(find_line(v, " => Centring vectors:"), -1);  // short form, conventional letter
    EXPECT_EQ(find_line(v, " =>               Centre at:"), -1);
  }
}

TEST(SpaceGroupReport, ShortListStopsAt192Lines) {
  const std::vector<std::string> v = report(small_group(Max_Sym_Ops, "P"), false);
  const int at = find_line(v, " => List of S.O.");
  ASSERT_GE(at, 0);
  // Everything after the title is counted: 191 lines of operators and the message make 192.
  ASSERT_EQ(v.size() - static_cast<size_t>(at) - 1, 192u);
  EXPECT_EQ(v.back(), "   <= Maximum number of lines exhausted!");
  EXPECT_EQ(v[v.size() - 2].substr(0, 22), " => SYMM(381): x,y,z+3");

  // 382 operators fill lines 1-191 exactly: line 192 still takes the
  // message, with no operator lost.
  const std::vector<std::string> w = report(small_group(382, "P"), false);
  const int at2 = find_line(w, " => List of S.O.");
  ASSERT_GE(at2, 0);
  ASSERT_EQ(w.size() - static_cast<size_t>(at2) - 1, 192u);
  EXPECT_EQ(w.back(), "   <= Maximum number of lines exhausted!");
  // Offset 50 is the start of the right half, where the even-numbered operator 382 stands.
  EXPECT_EQ(w[w.size() - 2].substr(50), " => SYMM(382): x,y,z+382");
}

// Covers how the vector count decides the shape of the block: an odd count ends on a half-filled
// line, an even count or none on a line of blanks.
TEST(SpaceGroupReport, CentringBlocks) {
  const std::string blank100(100, ' ');
  // F: three vectors on two lines.
  Space_Group_Type f = small_group(1, "F", {Vec3f{{0, 0.5f, 0.5f}}, Vec3f{{0.5f, 0, 0.5f}}, Vec3f{{0.5f, 0.5f, 0}}});
  std::vector<std::string> v = report(f, true);
  int at = find_line(v, " => Centring vectors:");
  ASSERT_GE(at, 0);
  // Num_Latt is 4 here, and the title for conventional lattices leaves out the zero translation,
  // so it says 3.
  EXPECT_EQ(v[static_cast<size_t>(at)], " => Centring vectors:  3");
  std::string l1 = " => Latt( 1): (0,1/2,1/2)";
  l1 += std::string(50 - l1.size(), ' ') + " => Latt( 2): (1/2,0,1/2)";
  // The buffer lines are compared at their full width of 100, since this block is written without
  // trimming.
  l1 += std::string(100 - l1.size(), ' ');
  std::string l2 = " => Latt( 3): (1/2,1/2,0)";
  l2 += std::string(100 - l2.size(), ' ');
  EXPECT_EQ(v[static_cast<size_t>(at + 1)], l1);
  EXPECT_EQ(v[static_cast<size_t>(at + 2)], l2);
  EXPECT_EQ(v[static_cast<size_t>(at + 3)], "");
  // R: both vectors on one line, then a blank line of 100 characters.
  Space_Group_Type r = small_group(1, "R", {Vec3f{{2.0f / 3, 1.0f / 3, 1.0f / 3}}, Vec3f{{1.0f / 3, 2.0f / 3, 2.0f / 3}}});
  v = report(r, true);
  at = find_line(v, " => Centring vectors:");
  EXPECT_EQ(v[static_cast<size_t>(at)], " => Centring vectors:  2");
  // From column 51 the lead \" => Latt( 2): \" takes 14 characters, so 25 characters show the
  // first 11 of the vector.
  EXPECT_EQ(v[static_cast<size_t>(at + 1)].substr(50, 25), " => Latt( 2): (1/3,2/3,2/");
  EXPECT_EQ(v[static_cast<size_t>(at + 2)], blank100);
  // P: no vector, a single blank line of 100 characters.
  v = report(small_group(1, "P"), true);
  at = find_line(v, " => Centring vectors:");
  EXPECT_EQ(v[static_cast<size_t>(at)], " => Centring vectors:  0");
  EXPECT_EQ(v[static_cast<size_t>(at + 1)], blank100);
  EXPECT_EQ(v[static_cast<size_t>(at + 2)], "");
  // Z: printed even in the short form, with the full count.
  v = report(small_group(1, "Z", {Vec3f{{0.5f, 0, 0}}}), false);
  at = find_line(v, " => Non-conventional Centring vectors:");
  ASSERT_GE(at, 0);
  // One vector plus the zero translation gives 2, because the title for letter Z does not subtract
  // one.
  EXPECT_EQ(v[static_cast<size_t>(at)], " => Non-conventional Centring vectors:  2");
}

TEST(SpaceGroupReport, OptionalLines) {
  Space_Group_Type g = small_group(1, "P");
  // One character is below the minimum length of two, so the line must stay out although the field
  // is not blank.
  set_text(g.Setting_Choice, "2");
  std::vector<std::string> v = report(g, false);
  EXPECT_EQ(find_line(v, " =>    Table Setting Choice:"), -1);
  EXPECT_EQ(find_line(v, " => Generalized Hall Symbol:"), -1);
  set_text(g.Setting_Choice, "b1");
  set_text(g.GHall_Symbol, "P 1");
  // Code 0 together with a centre away from the origin brings in the line that small_group
  // suppresses.
  g.Centric_Code = 0;
  g.Centre_Coord = Vec3f{{0.125f, 0.125f, 0.125f}};
  v = report(g, false);
  EXPECT_EQ(v[static_cast<size_t>(find_line(v, " =>    Table Setting Choice:"))], " =>    Table Setting Choice: b1");
  EXPECT_EQ(v[static_cast<size_t>(find_line(v, " => Generalized Hall Symbol:"))], " => Generalized Hall Symbol: P 1");
  const int c = find_line(v, " =>               Centre at: ");
  ASSERT_GE(c, 0);
  EXPECT_EQ(v[static_cast<size_t>(c)], " =>               Centre at: (1/8,1/8,1/8)");
  g.Spg_Number = 1234;  // too wide for I3
  v = report(g, false);
  EXPECT_EQ(v[static_cast<size_t>(find_line(v, " =>   Number of Space group:"))], " =>   Number of Space group: ***");
}

TEST(SpaceGroupReport, WyckoffTableLettersAndLines) {
  Wyckoff_Type w;
  w.Num_Orbit = 5;
  // The counts cover an orbit with no position, lines with one, two and three texts, and one that
  // needs a second line. Their order is mixed so that sorting moves every orbit.
  const int npos[5] = {1, 4, 2, 3, 0};
  for (int k = 1; k <= 5; ++k) {
    Wyckoff_Orbit_Type& o = w.Orbit(k);
    o.Num_Positions = npos[k - 1];
    // Twice the position count, so the printed multiplicity cannot be mistaken for the number of
    // positions.
    o.Multiplicity = 2 * npos[k - 1];
    for (int p = 1; p <= 48; ++p) o.Positions(p) = blank_text(40);
    // The text names orbit and position: \"p41\" is the first position of orbit 4.
    for (int p = 1; p <= o.Num_Positions; ++p) o.Positions(p) = fixed_text("p" + std::to_string(k) + std::to_string(p), 40);
  }
  std::vector<std::string> v = wyckoff_report(w, std::nullopt);
  ASSERT_GE(v.size(), 4u);
  EXPECT_EQ(v[0], "");
  EXPECT_EQ(v[1], " => Special Wyckoff Positions for X 1");
  EXPECT_EQ(v[2], " ");
  EXPECT_EQ(v[3], "    Multp     Site        Representative Coordinates (centring translations excluded)");
  // Orbit 5 (no position) first with letter e: only its blank line.
  EXPECT_EQ(v[4], " ");
  // Orbit 4 (3 positions), letter d: one line of 109 characters.
  auto line = [](const std::string& head, const std::vector<std::string>& pos) {
    std::string s = head + std::string(29 - head.size(), ' ');
    // Mirrors the overlapping fields of the table: 29 + 20 + 20 + 40 = 109 characters, the last
    // text keeping its full width.
    s += fixed_text(pos[0], 20) + fixed_text(pos[1], 20) + fixed_text(pos[2], 40);
    return s;
  };
  EXPECT_EQ(v[5], line("      6       d", {"p41", "p42", "p43"}));
  EXPECT_EQ(v[6], " ");
  EXPECT_EQ(v[7], line("      4       c", {"p31", "p32", ""}));
  EXPECT_EQ(v[8], " ");
  // Orbit 2 (4 positions), letter b: two lines, the second with 29 blanks.
  EXPECT_EQ(v[9], line("      8       b", {"p21", "p22", "p23"}));
  EXPECT_EQ(v[10], line("", {"p24", "", ""}));
  EXPECT_EQ(v[11], " ");
  EXPECT_EQ(v[12], line("      2       a", {"p11", "", ""}));
  EXPECT_EQ(v[13], " ");
  // Four heading lines, five lines of positions (1+1+2+1 and none for the empty orbit) and five
  // closing blank lines make 14.
  EXPECT_EQ(v.size(), 14u);

  // Sorted: most positions first, letters still e .. a in print order.
  v = wyckoff_report(w, true);
  // Letter e now goes to orbit 2, the one with most positions, which had letter b in the unsorted
  // table.
  EXPECT_EQ(v[4], line("      8       e", {"p21", "p22", "p23"}));
  EXPECT_EQ(v[5], line("", {"p24", "", ""}));
  EXPECT_EQ(v[7], line("      6       d", {"p41", "p42", "p43"}));
  EXPECT_EQ(v[9], line("      4       c", {"p31", "p32", ""}));
  EXPECT_EQ(v[11], line("      2       b", {"p11", "", ""}));
  EXPECT_EQ(v[13], " ");  // letter a: the orbit without positions
  // Sort false is no sort.
  EXPECT_EQ(wyckoff_report(w, false), wyckoff_report(w, std::nullopt));
  // Nothing at all without orbits.
  EXPECT_TRUE(wyckoff_report(Wyckoff_Type{}, true).empty());
}

TEST(SpaceGroupReport, GoldenReports) {
  struct Case {
    const char* symbol;
    const char* file;
    bool full;
  };
  const Case cases[] = {{"P 1 21/c 1", "p21c_short", false}, {"P 1 21/c 1", "p21c_full", true},
                        {"F m -3 m", "fm3m_short", false},   {"F m -3 m", "fm3m_full", true},
                        {"R -3 c", "r3c_short", false},      {"R -3 c", "r3c_full", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Space_Group_Type g;
    Set_SpaceGroup(c.symbol, g);
    // A failed symbol lookup stops the test here with its message, before a half-filled record
    // could be compared.
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    const std::vector<std::string> got = report(g, c.full);
    const std::string text = read_file(std::string(KORV_TEST_DATA_DIR) + "/spacegroup_report_" + c.file + ".txt");
    // Guards against a file that could not be read or holds nothing, which would otherwise show up
    // as a confusing size mismatch.
    ASSERT_FALSE(text.empty());
    const std::vector<std::string> want = split_lines(text);
    // Sizes must agree before the loop, which indexes both vectors with the same i.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
  }
}

}  // namespace korv_crystallographic_symmetry_report_test
