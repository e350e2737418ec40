// Reflection generation: completeness against a brute-force count over every
// setting of the space-group table, capacity reports and the documented
// ranges, orders and limits.
#include "korv_reflections_utilities.h"

#include <gtest/gtest.h>

#include <limits>

#include <cctype>
#include <map>
#include <string>
#include <tuple>

#include "korv_symmetry_tables.h"
#include "korv_test_groups.h"


namespace korv_reflections_utilities_generation_test {
using namespace korv;

using korv::test::space_group;

using Key = std::tuple<int, int, int>;

Cell_Type cell(float a, float b, float c, float al, float be, float ga) {
  Cell_Type x;
  set_crystal_cell(Vec3f{{a, b, c}}, Vec3f{{al, be, ga}}, x);
  return x;
}

// A cell of the group's crystal system (unique axis from the setting code).
Cell_Type cell_for(const Space_Group_Type& g) {
  const std::string sys = std::string(trimmed(g.Crystal_System));
  if (sys == "Triclinic") return cell(5.1f, 5.7f, 6.3f, 82.0f, 95.0f, 103.0f);
  if (sys == "Monoclinic") {
    std::string s = adjustl(g.Setting_Choice);
    const char ax = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0] == '-' ? s[1] : s[0])));
    if (ax == 'a') return cell(5.1f, 5.7f, 6.3f, 101.0f, 90.0f, 90.0f);
    if (ax == 'c') return cell(5.1f, 5.7f, 6.3f, 90.0f, 90.0f, 101.0f);
    return cell(5.1f, 5.7f, 6.3f, 90.0f, 101.0f, 90.0f);
  }
  if (sys == "Orthorhombic") return cell(5.1f, 5.7f, 6.3f, 90.0f, 90.0f, 90.0f);
  if (sys == "Tetragonal") return cell(5.1f, 5.1f, 6.3f, 90.0f, 90.0f, 90.0f);
  if (sys == "Trigonal" && trimmed(g.Setting_Choice) == "R") return cell(5.6f, 5.6f, 5.6f, 76.0f, 76.0f, 76.0f);
  if (sys == "Trigonal" || sys == "Hexagonal") return cell(5.1f, 5.1f, 6.3f, 90.0f, 90.0f, 120.0f);
  return cell(5.7f, 5.7f, 5.7f, 90.0f, 90.0f, 90.0f);
}

// Every non-absent hkl != 0 with s <= smax, by brute force over a box larger
// than the generators' own.
std::map<Key, int> sphere(const Cell_Type& c, const Space_Group_Type& g, float smax) {
  std::map<Key, int> m;
  const int n = static_cast<int>(2.0f * std::max({c.cell_len(1), c.cell_len(2), c.cell_len(3)}) * smax) + 3;
  for (int h = -n; h <= n; ++h)
    for (int k = -n; k <= n; ++k)
      for (int l = -n; l <= n; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const Vec3i t{{h, k, l}};
        if (hs_i(t, c) <= smax && !hkl_absenti(t, g)) m[{h, k, l}] = 0;
      }
  return m;
}

// Checks that the orbits of the listed reflections (Laue class with Friedel,
// point group without) cover the sphere once each and that the
// multiplicities add up to its size.  Returns a description of the first
// fault, empty when none.
std::string cover(const Space_Group_Type& g, std::map<Key, int> all, const Array1<Reflect_Type>& r, int n,
                  bool friedel) {
  long sum = 0;
  Array2<int> list(3, 2 * Max_Sym_Ops);
  for (int i = 1; i <= n; ++i) {
    sum += r(i).mult;
    int mul = 0;
    hkl_equiv_listi(r(i).h, g, friedel, mul, list);
    if (mul != r(i).mult) return "mult differs from orbit size";
    for (int m = 1; m <= mul; ++m) {
      auto it = all.find({list(1, m), list(2, m), list(3, m)});
      if (it == all.end()) return "orbit member outside the sphere or absent";
      if (++it->second > 1) return "reflection covered twice";
    }
  }
  for (const auto& [k, v] : all)
    if (v != 1) return "reflection (" + std::to_string(std::get<0>(k)) + "," + std::to_string(std::get<1>(k)) + "," +
                       std::to_string(std::get<2>(k)) + ") not covered";
  if (sum != static_cast<long>(all.size())) return "multiplicity sum differs";
  return "";
}

void check_group(const Space_Group_Type& g, const Cell_Type& c, float smax, const std::string& name) {
  const std::map<Key, int> all = sphere(c, g, smax);
  Array1<Reflect_Type> r(4000);
  int n = 0;
  EXPECT_TRUE(hkl_gen(c, g, true, 0.0f, smax, n, r)) << name;
  EXPECT_EQ(cover(g, all, r, n, true), "") << name << " hkl_gen";

  bool ok = false;
  EXPECT_TRUE(hkl_uni_reflect(c, g, true, smax, 0.0f, "s", n, r, std::nullopt, &ok)) << name;
  EXPECT_TRUE(ok);
  EXPECT_EQ(cover(g, all, r, n, true), "") << name << " hkl_uni_reflect";
  for (int i = 2; i <= n; ++i) ASSERT_LE(r(i - 1).s, r(i).s) << name;

  EXPECT_TRUE(hkl_uni_reflect(c, g, false, 0.0f, smax, "s", n, r)) << name;
  EXPECT_EQ(cover(g, all, r, n, false), "") << name << " hkl_uni_reflect without Friedel";
}

// Every setting of the table: the 230 standard settings, the rhombohedral
// groups on hexagonal and on rhombohedral axes, the monoclinic unique axes a, b, c with their
// cell choices, the orthorhombic permutations and both origin choices.
TEST(ReflGeneration, EveryTabulatedSettingCoversTheSphereOnce) {
  set_spgr_info();
  int tested = 0;
  std::map<int, int> numbers;
  for (int i = 1; i <= Num_Spgr_Info; ++i) {
    const Spgr_Info_Type& e = Spgr_Info(i);
    Space_Group_Type g;
    Set_SpaceGroup(trimmed(e.Hall), g, nullptr, std::nullopt, "HAL");
    ASSERT_FALSE(Symm_Error_Flag) << e.Hall;
    ASSERT_EQ(g.Spg_Number, e.N) << e.Hall;
    check_group(g, cell_for(g), 0.32f, std::string(trimmed(e.HM)) + " / " + std::string(trimmed(e.Hall)));
    ++tested;
    ++numbers[e.N];
  }
  EXPECT_EQ(numbers.size(), 230u);
  EXPECT_GT(tested, 500);
}

// Groups whose class the number does not give: a monoclinic setting without
// an axis letter (taken as b) and a -31m group outside the tables.
TEST(ReflGeneration, RangesFromTheLaueClass) {
  Space_Group_Type m = space_group("P 1 21/c 1");
  set_text(m.Setting_Choice, "");
  check_group(m, cell(5.1f, 5.7f, 6.3f, 90.0f, 101.0f, 90.0f), 0.35f, "P21/c without axis letter");
  Space_Group_Type t = space_group("P -3 1 c");
  t.Spg_Number = 0;
  set_text(t.Laue_Class, "-31m");
  check_group(t, cell(5.1f, 5.1f, 6.3f, 90.0f, 90.0f, 120.0f), 0.35f, "P-31c numbered 0");
  Space_Group_Type b0 = space_group("P 1 2/m 1");
  b0.Spg_Number = 0;  // "2/m" outside the tables: axis b
  check_group(b0, cell(5.1f, 5.7f, 6.3f, 90.0f, 101.0f, 90.0f), 0.35f, "P2/m numbered 0");
}

TEST(ReflGeneration, FullArrayIsReported) {
  const Space_Group_Type g = space_group("P m m m");
  const Cell_Type c = cell(5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f);
  Array1<Reflect_Type> all(1000);
  int n = 0;
  ASSERT_TRUE(hkl_gen(c, g, true, 0.0f, 0.5f, n, all));
  ASSERT_GT(n, 50);
  Array1<Reflect_Type> ten(10);
  int m = 0;
  EXPECT_FALSE(hkl_gen(c, g, true, 0.0f, 0.5f, m, ten));
  ASSERT_EQ(m, 10);
  for (int i = 1; i <= 10; ++i) EXPECT_TRUE(hkl_equali(ten(i).h, all(i).h));  // the first ten in loop order

  bool ok = true;
  EXPECT_FALSE(hkl_uni_reflect(c, g, true, 0.0f, 0.5f, "s", m, ten, std::nullopt, &ok));
  EXPECT_FALSE(ok);
  EXPECT_EQ(m, 10);
  for (int i = 2; i <= 10; ++i) EXPECT_LE(ten(i - 1).s, ten(i).s);
  Reflection_List_Type l;
  EXPECT_FALSE(hkl_uni_refllist(c, g, true, 0.0f, 0.5f, "s", 10, l, std::nullopt, &ok));
  EXPECT_EQ(l.nref, 10);
  EXPECT_EQ(l.Ref.size(), 10);
  // Exactly full is not an overflow.
  Array1<Reflect_Type> exact(n);
  EXPECT_TRUE(hkl_gen(c, g, true, 0.0f, 0.5f, m, exact));
  EXPECT_EQ(m, n);
  Array1<Reflect_Type> few(5);
  EXPECT_FALSE(hkl_gen_sxtal_reflection(c, g, 0.0f, 0.5f, m, few));
  EXPECT_EQ(m, 5);
}

TEST(ReflGeneration, LimitsCodesAndOrders) {
  const Space_Group_Type pm3m = space_group("P m -3 m");
  const Cell_Type c = cell(4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f);
  Array1<Reflect_Type> r(500), q(500);
  int n = 0, n2 = 0;
  hkl_gen(c, pm3m, true, 0.5f, 0.1f, n, r);
  hkl_gen(c, pm3m, true, 0.1f, 0.5f, n2, q);
  ASSERT_EQ(n, n2);
  for (int i = 1; i <= n; ++i) EXPECT_TRUE(hkl_equali(r(i).h, q(i).h));
  std::map<Key, int> mult;
  for (int i = 1; i <= n; ++i) mult[{r(i).h(1), r(i).h(2), r(i).h(3)}] += r(i).mult;
  EXPECT_EQ(mult[Key(1, 0, 0)], 6);
  EXPECT_EQ(mult[Key(1, 1, 0)], 12);
  EXPECT_EQ(mult[Key(1, 1, 1)], 8);
  EXPECT_EQ(mult.count(Key(0, 1, 0)) + mult.count(Key(0, 0, 1)), 0u);

  // s = 0.125 for (100) and 0.25 for (200): both limits are inclusive.
  hkl_gen(c, pm3m, true, 0.125f, 0.25f, n, r);
  bool has100 = false, has200 = false;
  for (int i = 1; i <= n; ++i) {
    has100 |= hkl_equali(r(i).h, Vec3i{{1, 0, 0}});
    has200 |= hkl_equali(r(i).h, Vec3i{{2, 0, 0}});
  }
  EXPECT_TRUE(has100 && has200);
  // d-spacings 1 and 2 A: 0.25 <= s <= 0.5.
  hkl_uni_reflect(c, pm3m, true, 1.0f, 2.0f, "r", n, r);
  ASSERT_GT(n, 0);
  EXPECT_NEAR(r(1).s, 0.25f, 1e-6f);
  EXPECT_LE(r(n).s, 0.5f);
  // Generation order with no_order: h outermost.
  hkl_uni_reflect(c, pm3m, true, 0.0f, 0.6f, "s", n, r, true);
  for (int i = 2; i <= n; ++i) EXPECT_LE(r(i - 1).h(1), r(i).h(1));
  Reflection_List_Type l;
  init_reflist(l, 4);
  hkl_uni_refllist(c, pm3m, true, 0.01f, 0.02f, "s", 100, l);
  EXPECT_EQ(l.nref, 0);
  EXPECT_EQ(l.Ref.size(), 0);

  // C centring: h + k odd never appears.
  const Space_Group_Type cmmm = space_group("C m m m");
  hkl_gen(cell(5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f), cmmm, true, 0.0f, 0.6f, n, r);
  for (int i = 1; i <= n; ++i) EXPECT_EQ((r(i).h(1) + r(i).h(2)) % 2, 0);

  // Single-crystal box: both (1,0,0) and (-1,0,0); reversed limits give none.
  const Space_Group_Type p1 = space_group("P 1");
  hkl_gen_sxtal_reflection(c, p1, 0.0f, 0.3f, n, r);
  int pm = 0;
  for (int i = 1; i <= n; ++i) pm += hkl_equali(r(i).h, Vec3i{{1, 0, 0}}) + hkl_equali(r(i).h, Vec3i{{-1, 0, 0}});
  EXPECT_EQ(pm, 2);
  EXPECT_EQ(r(1).mult, 1);
  hkl_gen_sxtal_reflection(c, p1, 0.5f, 0.1f, n, r);
  EXPECT_EQ(n, 0);
  hkl_gen_sxtal_reflection(c, p1, 0.0f, 0.3f, n, r, Vec3i{{1, 2, 3}});
  for (int i = 2; i <= n; ++i) EXPECT_LE(r(i - 1).h(3), r(i).h(3));  // l outermost
  {
    // ord names the index of each loop as given: (1, 1, 2) loops k outside and
    // h twice inside, l stays 0, so the 3 x 3 box -1..1 of (h, k) less
    // (0,0,0) comes three times, 24 records in loop order; an entry outside
    // 1..3 gives the default order (3, 2, 1): the 26 of the 3 x 3 x 3 box.
    Mat<int, 3, 2> box1{};
    for (int i = 1; i <= 3; ++i) {
      box1(i, 1) = -1;
      box1(i, 2) = 1;
    }
    Array1<Reflect_Type> big(30);
    hkl_gen_sxtal_reflection(c, p1, 0.0f, 10.0f, n, big, Vec3i{{1, 1, 2}}, box1);
    ASSERT_EQ(n, 24);
    int i = 0;
    for (int k = -1; k <= 1; ++k)
      for (int rep = 1; rep <= 3; ++rep)
        for (int h = -1; h <= 1; ++h) {
          if (h == 0 && k == 0) continue;
          ++i;
          EXPECT_TRUE(hkl_equali(big(i).h, Vec3i{{h, k, 0}})) << i;
        }
    hkl_gen_sxtal_reflection(c, p1, 0.0f, 10.0f, n, big, Vec3i{{0, 2, 1}}, box1);
    ASSERT_EQ(n, 26);
    EXPECT_TRUE(hkl_equali(big(1).h, Vec3i{{-1, -1, -1}}));
    EXPECT_TRUE(hkl_equali(big(2).h, Vec3i{{-1, -1, 0}}));  // l innermost
  }
  // The list's capacity is the box of the cell, whatever hlim says.
  Mat<int, 3, 2> wide{};
  for (int i = 1; i <= 3; ++i) {
    wide(i, 1) = -20;
    wide(i, 2) = 20;
  }
  Reflection_List_Type sl;
  const bool complete = hkl_gen_sxtal_list(c, p1, 0.0f, 0.3f, n, sl, std::nullopt, wide);
  EXPECT_EQ(sl.nref, n);
  const int box = 7 * 7 * 7;  // hmax = nint(2*4*0.3 + 1) = 3
  EXPECT_LE(n, box);
  EXPECT_TRUE(complete);  // 0.3 holds fewer than 343 reflections here
  // smax = 10 takes in the whole hlim box but (0,0,0).
  EXPECT_TRUE(hkl_gen_sxtal_list(c, p1, 0.0f, 10.0f, n, sl, std::nullopt, wide));
  EXPECT_EQ(n, 41 * 41 * 41 - 1);
}

// hkl_uni_reflection fills h, mult and s and leaves the other fields alone.
TEST(ReflGeneration, FullRecordsKeepTheirOtherFields) {
  const Space_Group_Type g = space_group("P m -3 m");
  const Cell_Type c = cell(4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f);
  Array1<Reflection_Type> r(50);
  for (int i = 1; i <= 50; ++i) r(i).fo = 7.0f;
  int n = 0;
  bool ok = false;
  EXPECT_TRUE(hkl_uni_reflection(c, g, true, 0.0f, 0.4f, "s", n, r, std::nullopt, &ok));
  EXPECT_TRUE(ok);
  ASSERT_GT(n, 3);
  EXPECT_TRUE(hkl_equali(r(1).h, Vec3i{{1, 0, 0}}));
  EXPECT_EQ(r(1).mult, 6);
  EXPECT_NEAR(r(1).s, 0.125f, 1e-7f);
  for (int i = 1; i <= 50; ++i) EXPECT_EQ(r(i).fo, 7.0f);
  EXPECT_EQ(r(n + 1).mult, 0);
}

// The limits are tested on the single-precision s of hs_i: a reflection is
// kept when smin <= s <= smax, with no margin.  In the cubic P1 cell of
// 1 A the six (1,0,0)-type reflections have s = 0.5 exactly: kept with
// smax = 0.5, left out with the next float below (6e-8 below 0.5).  In
// the cell of 40 A, s = sqrt(h^2 + k^2 + l^2)/80 = 0.7 for the 54
// reflections with h^2 + k^2 + l^2 = 3136 ((7,0,0) in 6 and (6,3,2) in 48
// signed permutations): each generator keeps those whose single-precision
// s lies within the limits.
TEST(ReflGeneration, LimitsAreTestedWithoutMargin) {
  const Space_Group_Type g = space_group("P 1");
  {
    const Cell_Type c = cell(1.0f, 1.0f, 1.0f, 90.0f, 90.0f, 90.0f);
    for (float hi : {0.5f, std::nextafter(0.5f, 0.0f)}) {
      SCOPED_TRACE(hi);
      const int want = hi == 0.5f ? 6 : 0;
      int num = 0;
      Reflection_List_Type list;
      ASSERT_TRUE(hkl_gen_sxtal_list(c, g, 0.0f, hi, num, list));
      EXPECT_EQ(num, want);
      Array1<Reflect_Type> r(100);
      int n = 0;
      ASSERT_TRUE(hkl_gen(c, g, true, 0.0f, hi, n, r));
      EXPECT_EQ(n, want / 2);
      ASSERT_TRUE(hkl_uni_reflect(c, g, true, 0.0f, hi, "s", n, r));
      EXPECT_EQ(n, want / 2);
    }
  }
  const Cell_Type c = cell(40.0f, 40.0f, 40.0f, 90.0f, 90.0f, 90.0f);
  auto on_sphere = [](const Vec3i& h) { return h(1) * h(1) + h(2) * h(2) + h(3) * h(3) == 3136; };
  struct Case {
    float lo, hi;
  } cases[] = {{0.7f, 0.7f}, {0.69f, 0.7f}, {0.7f, 0.71f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.lo);
    // The reflections of the sphere whose s passes the limits.
    int inside = 0;
    for (int h = -56; h <= 56; ++h)
      for (int kk = -56; kk <= 56; ++kk)
        for (int l = -56; l <= 56; ++l) {
          const Vec3i t{{h, kk, l}};
          if (!on_sphere(t)) continue;
          const float s = hs_i(t, c);
          if (s >= k.lo && s <= k.hi) ++inside;
        }
    ASSERT_GT(inside, 0);
    Array1<Reflect_Type> r(200000);
    int n = 0;
    ASSERT_TRUE(hkl_gen(c, g, true, k.lo, k.hi, n, r));
    int on = 0;
    for (int i = 1; i <= n; ++i) on += on_sphere(r(i).h) ? 1 : 0;
    EXPECT_EQ(2 * on, inside);

    ASSERT_TRUE(hkl_uni_reflect(c, g, true, k.lo, k.hi, "s", n, r));
    on = 0;
    for (int i = 1; i <= n; ++i) on += on_sphere(r(i).h) ? 1 : 0;
    EXPECT_EQ(2 * on, inside);

    Reflection_List_Type list;
    ASSERT_TRUE(hkl_uni_refllist(c, g, true, k.lo, k.hi, "s", 200000, list));
    on = 0;
    for (int i = 1; i <= list.nref; ++i) on += on_sphere(list.Ref(i).h) ? 1 : 0;
    EXPECT_EQ(2 * on, inside);

    int num = 0;
    ASSERT_TRUE(hkl_gen_sxtal_list(c, g, k.lo, k.hi, num, list));
    on = 0;
    for (int i = 1; i <= num; ++i) on += on_sphere(list.Ref(i).h) ? 1 : 0;
    EXPECT_EQ(on, inside);
  }
}

// The count of every generator grows past its first estimate when the
// estimate is low (a flat cell: many points near the sphere's surface) and
// matches a brute-force count in double precision, s^2 = (h/a)^2/4 + ...
// for the orthorhombic cell (a limit of 0.6 + 1e-4, with no reflection
// within rounding of it).
// A limit that is no finite number (sin(theta)/lambda of a zero wavelength)
// gives an empty list, whatever the platform makes of rounding it.
TEST(ReflGeneration, LimitThatIsNoNumberGivesNoReflection) {
  const Space_Group_Type g = space_group("P 1");
  const Cell_Type c = cell(5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float lo, hi;
  } cases[] = {{0.0f, inf}, {nan, inf}, {0.0f, nan}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.hi);
    Array1<Reflect_Type> r(50);
    int n = -1;
    hkl_gen(c, g, true, k.lo, k.hi, n, r);
    EXPECT_EQ(n, 0);
    int num = -1;
    Reflection_List_Type list;
    hkl_gen_sxtal_list(c, g, k.lo, k.hi, num, list);
    EXPECT_EQ(num, 0);
  }
}

TEST(ReflGeneration, CountsBeyondTheEstimateAreKept) {
  const Cell_Type c = cell(3.0f, 3.1f, 60.0f, 90.0f, 90.0f, 90.0f);
  const Space_Group_Type g = space_group("P 1");
  const float smax = 0.6001f;
  long brute = 0;
  for (int h = -5; h <= 5; ++h)
    for (int k = -5; k <= 5; ++k)
      for (int l = -80; l <= 80; ++l)
        if ((h || k || l) && 0.25 * (h * h / 9.0 + k * k / 9.61 + l * l / 3600.0) <= double(smax) * smax) ++brute;
  int num = 0;
  Reflection_List_Type list;
  ASSERT_TRUE(hkl_gen_sxtal_list(c, g, 0.0f, smax, num, list));
  EXPECT_EQ(num, brute);
  ASSERT_TRUE(hkl_uni_refllist(c, g, true, 0.0f, smax, "s", 1000000, list));
  EXPECT_EQ(2L * list.nref, brute);
}


}  // namespace korv_reflections_utilities_generation_test
