// Tests of the group relations: multiplication tables, intersections,
// t-subgroups and the operators behind a Hermann-Mauguin symbol.  Expected
// values are facts of International Tables Vol. A (operators of the general
// positions, the numbers of elements of each order of the point groups) and
// Vol. A1 (maximal t-subgroups), or products worked by hand.
#include "korv_crystallographic_symmetry_relations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_test_groups.h"

namespace korv {
namespace korv_crystallographic_symmetry_relations_test {

using korv::test::space_group;

std::string t(std::string_view s) { return std::string(trimmed(s)); }

std::set<std::string> text_set(const Space_Group_Type& g) {
  std::set<std::string> s;
  for (int i = 1; i <= g.Multiplicity; ++i) s.insert(t(g.SymopSymb(i)));
  return s;
}

// Group axioms on a table of m operators: every row and column a
// permutation, the identity (operator 1) neutral, products associative.
void expect_group_table(const Array2<int>& T, int m, const std::string& what) {
  for (int j = 1; j <= m; ++j) {
    std::set<int> row, col;
    for (int i = 1; i <= m; ++i) {
      row.insert(T(j, i));
      col.insert(T(i, j));
    }
    EXPECT_EQ(static_cast<int>(row.size()), m) << what << " row " << j;
    EXPECT_EQ(static_cast<int>(col.size()), m) << what << " column " << j;
    EXPECT_EQ(T(1, j), j) << what;
    EXPECT_EQ(T(j, 1), j) << what;
  }
  for (int a = 1; a <= m; ++a)
    for (int b = 1; b <= m; ++b)
      for (int c = 1; c <= m; c += 3) ASSERT_EQ(T(T(a, b), c), T(a, T(b, c))) << what;
}

TEST(MultTable, SmallGroupsByHand) {
  Array2<int> T(4, 4, -1);
  set_spg_mult_table(space_group("P 1"), T);
  EXPECT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(T(1, 1), 1);
  EXPECT_EQ(T(2, 2), 0);  // zeroed beyond the table of one operator

  // P -1: operator 2 is the inversion, its own inverse.
  set_spg_mult_table(space_group("P -1"), T);
  EXPECT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(T(1, 1), 1);
  EXPECT_EQ(T(1, 2), 2);
  EXPECT_EQ(T(2, 1), 2);
  EXPECT_EQ(T(2, 2), 1);

  // A table smaller than the group is not written past and is reported.
  Array2<int> small(1, 1, 7);
  set_spg_mult_table(space_group("P -1"), small);
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(small(1, 1), 0);
}

// Order of the product, by hand: with m_x = (-x,y,z) applied first and then
// 4+ = (-y,x,z), a point (x,y,z) goes to (-x,y,z) and then to (-y,-x,z);
// the other order gives (y,x,z).  Table(j,i) is SymOp(j).SymOp(i).
TEST(MultTable, ProductOrderByHand) {
  const Space_Group_Type g = space_group("P 4/m m m");
  auto index = [&](const char* text) {
    for (int k = 1; k <= g.Multiplicity; ++k)
      if (t(g.SymopSymb(k)) == text) return k;
    ADD_FAILURE() << text;
    return 1;
  };
  Array2<int> T(16, 16);
  set_spg_mult_table(g, T);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  const int four = index("-y,x,z"), mx = index("-x,y,z");
  EXPECT_EQ(T(four, mx), index("-y,-x,z"));
  EXPECT_EQ(T(mx, four), index("y,x,z"));
}

// Number of operators equal to their own inverse (the identity and the
// elements of order 2): m-3m has 1 + 9 two-fold axes + 9 mirrors + -1 = 20;
// 4/mmm has 1 + 5 two-folds + 5 mirrors + -1 = 12 (International Tables
// Vol. A, the symmetry operations of the general positions of 221 and 123).
TEST(MultTable, GroupAxiomsAndInvolutions) {
  struct Case {
    const char* symbol;
    int reduced;
    int involutions;
  };
  const Case cases[] = {{"P 4/m m m", 16, 12}, {"F m -3 m", 48, 20}, {"I 41/a m d", 16, 12},
                        {"F d -3 m", 48, 20}, {"R -3 c", 12, 8}, {"P 63/m m c", 24, 16}};
  for (const Case& c : cases) {
    const Space_Group_Type g = space_group(c.symbol);
    Array2<int> T(c.reduced, c.reduced, -1);
    set_spg_mult_table(g, T);
    ASSERT_FALSE(Symm_Error_Flag) << c.symbol << Symm_Error_Message;
    expect_group_table(T, c.reduced, c.symbol);
    int inv = 0;
    for (int j = 1; j <= c.reduced; ++j) inv += T(j, j) == 1;
    EXPECT_EQ(inv, c.involutions) << c.symbol;
  }
}

// Without Full the products are matched up to the centring translations:
// F d -3 m (origin 1) has reduced operators with translations (1/4,1/4,1/4)
// whose products reach the other reduced operators only through the
// F-centring vectors; without the centring some product finds no match.
TEST(MultTable, CentringAndFull) {
  const Space_Group_Type g = space_group("F d -3 m:1");
  Array2<int> T(48, 48);
  set_spg_mult_table(g, T);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  expect_group_table(T, 48, "F d -3 m:1");

  Space_Group_Type p = g;
  p.Num_Latt = 1;  // the same operators without their centring
  set_spg_mult_table(p, T);
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(t(Symm_Error_Message).rfind(" Problems constructing the multiplication Table of the space group: ", 0), 0u);

  // Full: all 192 operators, matched up to integral translations only; the
  // first operator of the second centring block is a pure centring
  // translation, of order 2.
  Array2<int> F(192, 192);
  init_err_symm();  // the routine only sets the error state
  set_spg_mult_table(g, F, true);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  expect_group_table(F, 192, "F d -3 m:1 full");
  EXPECT_EQ(g.SymOp(49).Rotation, g.SymOp(1).Rotation);
  EXPECT_TRUE(t(g.SymopSymb(49)) == "x+1/2,y+1/2,z" || t(g.SymopSymb(49)) == "x,y+1/2,z+1/2" ||
              t(g.SymopSymb(49)) == "x+1/2,y,z+1/2");
  EXPECT_EQ(F(49, 49), 1);
}

TEST(Intersection, GroupsAndSubgroups) {
  // One group (192 operators, more than the generator list of
  // Set_SpaceGroup takes) rebuilds itself.
  Array1<Space_Group_Type> one(1);
  one(1) = space_group("F m -3 m");
  Space_Group_Type r;
  set_intersection_spg(one, r);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_TRUE(spgr_equal(r, one(1)));

  // P 4/m m m and P 6/m m m share, by hand from their general positions,
  // 1, -1, 2z, mz and the two-folds and mirrors along [110] and [1-10].
  Array1<Space_Group_Type> two(2);
  two(1) = space_group("P 6/m m m");
  two(2) = space_group("P 4/m m m");
  set_intersection_spg(two, r);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  const std::set<std::string> want = {"x,y,z",  "-x,-y,z",  "y,x,-z",  "-y,-x,-z",
                                      "-x,-y,-z", "x,y,-z", "-y,-x,z", "y,x,z"};
  EXPECT_EQ(text_set(r), want);

  // F m -3 m holds every operation of P m -3 m (a subgroup of index 4 that
  // keeps the point group); the smaller group, second in the list, is the
  // reference.
  two(1) = space_group("F m -3 m");
  two(2) = space_group("P m -3 m");
  set_intersection_spg(two, r);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_TRUE(spgr_equal(r, two(2)));

  // A group and one of its t-subgroups give that subgroup.
  Array1<Space_Group_Type> sub(64);
  int count = 0;
  get_t_subgroups(space_group("P 4/m m m"), sub, count);
  ASSERT_GE(count, 10);
  two(1) = space_group("P 4/m m m");
  for (int d : {2, 5, count - 1}) {
    two(2) = sub(d);
    set_intersection_spg(two, r);
    EXPECT_TRUE(spgr_equal(r, sub(d))) << d;
  }
}

// The intersection is the group Set_SpaceGroup generates from the whole
// list of shared texts, identity first and then the reference group's
// texts in its order: the same operators in the same order, and the same
// generator count, as a direct call with that list, for lists longer than
// the generators of a Hermann-Mauguin symbol.
TEST(Intersection, WholeListOfSharedTexts) {
  for (const char* symbol : {"P 6/m m m", "P m -3 m", "F m -3 m", "P 21/c"}) {
    const Space_Group_Type g = space_group(symbol);
    Array1<Space_Group_Type> one(1);
    one(1) = g;
    Space_Group_Type r;
    set_intersection_spg(one, r);
    ASSERT_FALSE(Symm_Error_Flag) << symbol << ": " << Symm_Error_Message;

    Array1<std::string> texts(g.Multiplicity, std::string(40, ' '));
    texts(1) = "x,y,z";
    for (int i = 2; i <= g.Multiplicity; ++i) texts(i) = g.SymopSymb(i).substr(0, 40);
    Space_Group_Type direct;
    Set_SpaceGroup(" ", direct, &texts, g.Multiplicity, std::string_view("GEN"));
    ASSERT_FALSE(Symm_Error_Flag) << symbol << ": " << Symm_Error_Message;

    EXPECT_EQ(r.Multiplicity, g.Multiplicity) << symbol;
    EXPECT_EQ(r.Num_Generators, direct.Num_Generators) << symbol;
    ASSERT_EQ(r.Multiplicity, direct.Multiplicity) << symbol;
    int differ = 0;
    for (int i = 1; i <= r.Multiplicity; ++i) differ += t(r.SymopSymb(i)) != t(direct.SymopSymb(i));
    EXPECT_EQ(differ, 0) << symbol;
  }
}

// t-subgroups and the maximal ones among them.  International Tables
// Vol. A1 (2nd ed. 2010): P 4/m m m (123) has seven maximal t-subgroups,
// all of index 2 (P4/m, P422, P4mm, P-42m, P-4m2, Pmmm and Cmmm);
// F m -3 m (225) has F-43m, F432, Fm-3 of index 2, I4/mmm of index 3 in
// three conjugates and R-3m of index 4 in four conjugates.
struct MaximalCount {
  int total = 0;
  std::map<int, int> by_index;
  std::multiset<std::string> point_groups;
};

MaximalCount maximal_subgroups(const Space_Group_Type& g, int capacity) {
  Array1<Space_Group_Type> sub(capacity);
  int count = 0;
  Array2<bool> member(g.Multiplicity, capacity, true);
  get_t_subgroups(g, sub, count, &member);
  EXPECT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  std::vector<std::set<std::string>> sets;
  for (int d = 1; d <= count; ++d) {
    sets.push_back(text_set(sub(d)));
    // Every operator of a subgroup is an operator of the group.
    int in = 0;
    for (int k = 1; k <= g.Multiplicity; ++k) in += member(k, d);
    EXPECT_EQ(in, sub(d).Multiplicity) << t(sub(d).Hall_Symbol);
    EXPECT_EQ(g.Multiplicity % sub(d).Multiplicity, 0);
  }
  // Distinct, the lattice alone first, the group itself among them.
  EXPECT_EQ(sub(1).Multiplicity, g.Num_Latt);
  EXPECT_EQ(std::set<std::set<std::string>>(sets.begin(), sets.end()).size(), sets.size());
  MaximalCount out;
  out.total = count;
  const std::set<std::string> whole = text_set(g);
  EXPECT_NE(std::find(sets.begin(), sets.end(), whole), sets.end());
  for (size_t a = 0; a < sets.size(); ++a) {
    if (sets[a] == whole) continue;
    bool maximal = true;
    for (size_t b = 0; b < sets.size() && maximal; ++b)
      if (b != a && sets[b] != whole && sets[b].size() > sets[a].size() &&
          std::includes(sets[b].begin(), sets[b].end(), sets[a].begin(), sets[a].end()))
        maximal = false;
    if (!maximal) continue;
    ++out.by_index[g.Multiplicity / static_cast<int>(sets[a].size())];
    out.point_groups.insert(t(sub(static_cast<int>(a) + 1).Point_Group));
  }
  return out;
}

TEST(TSubgroups, SmallGroups) {
  Array1<Space_Group_Type> sub(4);
  int count = -1;
  get_t_subgroups(space_group("P 1"), sub, count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(sub(1).Multiplicity, 1);
  get_t_subgroups(space_group("P -1"), sub, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(sub(1).Multiplicity, 1);
  EXPECT_EQ(sub(2).Multiplicity, 2);
  EXPECT_EQ(sub(2).Spg_Number, 2);
  // P 1 21/c 1: P1, P21, P-1, Pc and the group itself; a list of four
  // entries is full when the fifth is found.
  Array1<Space_Group_Type> five(5);
  get_t_subgroups(space_group("P 1 21/c 1"), five, count);
  EXPECT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(count, 5);
  std::multiset<int> orders;
  for (int d = 1; d <= count; ++d) orders.insert(five(d).Multiplicity);
  EXPECT_EQ(orders, (std::multiset<int>{1, 2, 2, 2, 4}));
  get_t_subgroups(space_group("P 1 21/c 1"), sub, count);
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(count, 4);  // P -1 with a list of two: full before the build of the candidate
  // x,y,z with -x,-y,-z (operator 2): Count is 2 and Membership stays as
  // it was.
  Array1<Space_Group_Type> two(2);
  Array2<bool> member(2, 2, false);
  member(1, 1) = true;
  get_t_subgroups(space_group("P -1"), two, count, &member);
  EXPECT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(member(1, 1));
  EXPECT_FALSE(member(1, 2));
  EXPECT_FALSE(member(2, 2));
}

// Every t-subgroup is found: the point group 4/mmm has 35 subgroups and
// m-3m has 98 (counted apart, by closing every triple of their rotations).
TEST(TSubgroups, MaximalOfP4mmmAndFm3m) {
  const MaximalCount p4 = maximal_subgroups(space_group("P 4/m m m"), 64);
  EXPECT_EQ(p4.total, 35);
  EXPECT_EQ(p4.by_index, (std::map<int, int>{{2, 7}}));
  EXPECT_EQ(p4.point_groups, (std::multiset<std::string>{"4/m", "422", "4mm", "-42m", "-4m2", "mmm", "mmm"}));

  const MaximalCount f = maximal_subgroups(space_group("F m -3 m"), 128);
  EXPECT_EQ(f.total, 98);
  EXPECT_EQ(f.by_index, (std::map<int, int>{{2, 3}, {3, 3}, {4, 4}}));
  EXPECT_EQ(f.point_groups, (std::multiset<std::string>{"-43m", "432", "m-3", "4/mmm", "4/mmm", "4/mmm", "-3m",
                                                         "-3m", "-3m", "-3m"}));
}

// Groups whose subgroups lie partly outside the settings table lose none of
// them.  The point group 6/mmm has 54 subgroups (counted apart, by closing
// every triple of its rotations), nine of them mm2: three with the two-fold
// along c, six with a two-fold in the plane and the mirror normal to c.
// International Tables Vol. A1: P 6/m m m (191) has the maximal t-subgroups
// P6/m, P622, P6mm, P-6m2, P-62m, P-3m1, P-31m of index 2 and Cmmm of index
// 3 in three conjugates; P n -3 n (222), here with the centre at 1/4,1/4,1/4,
// has P432, P-43n, Pn-3 of index 2, P4/nnc of index 3 and R-3c of index 4,
// each in three and four conjugates, as the point group m-3m's 98.
TEST(TSubgroups, GroupsOutsideTheTableAreKept) {
  const Space_Group_Type hex = space_group("P 6/m m m");
  const MaximalCount p6 = maximal_subgroups(hex, 64);
  EXPECT_EQ(p6.total, 54);
  EXPECT_EQ(p6.by_index, (std::map<int, int>{{2, 7}, {3, 3}}));
  Array1<Space_Group_Type> sub(64);
  int count = 0;
  get_t_subgroups(hex, sub, count);
  int mm2 = 0;
  for (int d = 1; d <= count; ++d) mm2 += t(sub(d).Point_Group) == "mm2";
  EXPECT_EQ(mm2, 9);

  const MaximalCount pn = maximal_subgroups(space_group("222"), 128);
  EXPECT_EQ(pn.total, 98);
  EXPECT_EQ(pn.by_index, (std::map<int, int>{{2, 3}, {3, 3}, {4, 4}}));
  EXPECT_EQ(pn.point_groups, (std::multiset<std::string>{"-43m", "432", "m-3", "4/mmm", "4/mmm", "4/mmm", "-3m",
                                                          "-3m", "-3m", "-3m"}));
}

TEST(TSubgroups, FullListIsReported) {
  Array1<Space_Group_Type> sub(3);
  int count = 0;
  Array2<bool> member(16, 3, true);
  get_t_subgroups(space_group("P 4/m m m"), sub, count, &member);
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(count, 3);
  for (int d = 1; d <= 3; ++d) EXPECT_GE(sub(d).Multiplicity, 1);

  // A membership table too small for all operators is filled within its
  // extents and reported.
  Array1<Space_Group_Type> all(40);
  Array2<bool> narrow(4, 40, true);
  get_t_subgroups(space_group("P 4/m m m"), all, count, &narrow);
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(count, 35);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(narrow(k, 1), k == 1);  // the lattice alone holds only x,y,z
}

// Subgroups are named by the Hall symbol of their operators, with the
// settings table's symbol (International Tables Vol. A: P 2/m 1 1 is No. 10
// with unique axis a, P 2 m m No. 25 in the setting cab, R 3 2 in
// rhombohedral axes No. 155).  Where the Hall symbol of its operators is
// not in the table the subgroup is "Unknown", number 0, although it is a
// tabulated setting by its operators: P 31 1 2 (151, tabulated with an
// origin shift in its Hall symbol) as its own subgroup, R 3 2 and R 3 m in
// P 4 3 2 and P -4 3 m; identify_tabulated_setting names them.  The two-fold screw axis and the glide plane of
// P 1 21/c 1 lie at z = 1/4 and y = 1/4 (its general position -x,y+1/2,
// -z+1/2 and x,-y+1/2,z+1/2), so its P 21 and P c are no tabulated setting.
TEST(TSubgroups, NamesOfTheSubgroups) {
  struct Named {
    const char* group;
    int number;
    const char* choice;
    const char* hm;
  };
  const std::vector<Named> cases = {
      {"P m m m", 10, "a", "P 2/M 1 1"},     {"P m m m", 25, "cab", "P 2 M M"},
      {"P m m m", 47, "", "P M M M"},        {"P 6/m m m", 175, "", "P 6/M"},
      {"P 6/m m m", 164, "", "P -3 M 1"},    {"P 1 21/c 1", 14, "b1", "P 1 21/C 1"},
  };
  for (const Named& c : cases) {
    Array1<Space_Group_Type> sub(128);
    int count = 0;
    get_t_subgroups(space_group(c.group), sub, count);
    int found = 0;
    for (int d = 1; d <= count; ++d) {
      if (sub(d).Spg_Number != c.number || t(sub(d).Setting_Choice) != c.choice) continue;
      ++found;
      EXPECT_EQ(t(sub(d).HM_Symbol), c.hm) << c.group << " " << c.number;
      EXPECT_EQ(t(sub(d).Setting_Type), "Tabulated Setting") << c.group << " " << c.number;
    }
    EXPECT_GE(found, 1) << c.group << " " << c.number;
  }
  const std::vector<Named> by_operators = {
      {"P 31 1 2", 151, "", "P 31 1 2"}, {"P 4 3 2", 155, "", "R 3 2:r"}, {"P -4 3 m", 160, "", "R 3 m:r"}};
  for (const Named& c : by_operators) {
    Array1<Space_Group_Type> sub(128);
    int count = 0;
    get_t_subgroups(space_group(c.group), sub, count);
    int found = 0;
    for (int d = 1; d <= count; ++d) {
      if (sub(d).Spg_Number != 0) continue;
      EXPECT_EQ(t(sub(d).HM_Symbol), "Unknown") << c.group;
      EXPECT_EQ(t(sub(d).Setting_Type), "Non-standard Setting") << c.group;
      Space_Group_Type named = sub(d);
      if (identify_tabulated_setting(named) > 0 && named.Spg_Number == c.number) {
        ++found;
        EXPECT_EQ(t(named.HM_Symbol), c.hm) << c.group;
      }
    }
    EXPECT_GE(found, 1) << c.group << " " << c.number;
  }

  Array1<Space_Group_Type> sub(8);
  int count = 0;
  get_t_subgroups(space_group("P 1 21/c 1"), sub, count);
  std::multiset<int> unknown_orders;
  for (int d = 1; d <= count; ++d) {
    if (t(sub(d).HM_Symbol) != "Unknown") continue;
    unknown_orders.insert(sub(d).Multiplicity);
    EXPECT_EQ(sub(d).Setting_Choice, "Gen. ");
    EXPECT_EQ(t(sub(d).Setting_Type), "Non-standard Setting");
    EXPECT_EQ(sub(d).Spg_Number, 0);
  }
  EXPECT_EQ(unknown_orders, (std::multiset<int>{2, 2}));
}

TEST(GeneratorsFromSymbol, Fields) {
  Array1<std::string> texts(6, blank_text(40));
  Array1<int> idx(6, -1);
  int count = -1;

  // P 1 21/c 1 (14): the 21 axis and the c glide (Vol. A, general position).
  const Space_Group_Type p21c = space_group("P 1 21/c 1");
  get_generators_from_spgsymbol(p21c, texts, idx, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(t(texts(1)), "-x,y+1/2,-z+1/2");
  EXPECT_EQ(t(texts(2)), "x,-y+1/2,z+1/2");

  get_generators_from_spgsymbol(space_group("P 1"), texts, idx, count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(idx(1), 0);

  // R -3 on hexagonal axes, the suffix ignored: the -3 rotoinversion.
  Space_Group_Type r3 = space_group("R -3");
  set_text(r3.HM_Symbol, "R -3:H");
  get_generators_from_spgsymbol(r3, texts, idx, count);
  EXPECT_EQ(count, 1);
  ASSERT_GE(idx(1), 2);
  EXPECT_EQ(axes_rotation(r3.SymOp(idx(1)).Rotation), -3);

  // P 4/m m m: a four-fold and three mirrors, four distinct operators.
  const Space_Group_Type p4 = space_group("P 4/m m m");
  get_generators_from_spgsymbol(p4, texts, idx, count);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(axes_rotation(p4.SymOp(idx(1)).Rotation), 4);
  std::set<int> distinct;
  for (int f = 2; f <= 4; ++f) {
    EXPECT_EQ(axes_rotation(p4.SymOp(idx(f)).Rotation), -2);
    distinct.insert(idx(f));
  }
  EXPECT_EQ(distinct.size(), 3u);

  // Capacity: one slot only.
  Array1<std::string> one(1, blank_text(40));
  Array1<int> one_idx(1);
  get_generators_from_spgsymbol(p4, one, one_idx, count);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(one_idx(1), idx(1));
}

}  // namespace korv_crystallographic_symmetry_relations_test

}  // namespace korv
