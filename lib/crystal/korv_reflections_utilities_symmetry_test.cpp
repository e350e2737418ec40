// Reflection symmetry: absences against the reflection conditions of
// International Tables A (Table 2.2.13 and the space-group tables), Laue-class
// orbits and multiplicities, products and lengths.
#include "korv_reflections_utilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <tuple>

#include "korv_test_groups.h"


namespace korv_reflections_utilities_symmetry_test {
using namespace korv;

using korv::test::space_group;

bool even(int n) { return n % 2 == 0; }
bool divides(int n, int m) { return n % m == 0; }

struct AbsenceCase {
  const char* symbol;
  // true when (h,k,l) is allowed by the conditions of International Tables
  std::function<bool(int, int, int)> allowed;
};

TEST(ReflSymmetry, AbsencesAgreeWithInternationalTablesConditions) {
  const AbsenceCase cases[] = {
      {"P 1", [](int, int, int) { return true; }},
      {"P 1 21 1", [](int h, int k, int l) { return !(h == 0 && l == 0) || even(k); }},
      {"P 1 21/c 1",
       [](int h, int k, int l) { return (k != 0 || even(l)) && !(h == 0 && l == 0 && !even(k)); }},
      {"C 1 2/c 1",
       [](int h, int k, int l) { return even(h + k) && (k != 0 || (even(h) && even(l))); }},
      {"P 21 21 21",
       [](int h, int k, int l) {
         return !((k == 0 && l == 0 && !even(h)) || (h == 0 && l == 0 && !even(k)) || (h == 0 && k == 0 && !even(l)));
       }},
      {"P n m a",
       [](int h, int k, int l) { return (h != 0 || even(k + l)) && (l != 0 || even(h)); }},
      {"P n n n",
       [](int h, int k, int l) {
         return (h != 0 || even(k + l)) && (k != 0 || even(h + l)) && (l != 0 || even(h + k));
       }},
      {"C m c a",  // Cmce (Cmca): 0kl k = 2n; h0l h, l = 2n; hk0 h, k = 2n
       [](int h, int k, int l) {
         return even(h + k) && (h != 0 || even(k)) && (k != 0 || (even(h) && even(l))) &&
                (l != 0 || (even(h) && even(k)));
       }},
      {"F d d d",
       [](int h, int k, int l) {
         const bool f = even(h + k) && even(h + l) && even(k + l);
         return f && (h != 0 || divides(k + l, 4)) && (k != 0 || divides(h + l, 4)) && (l != 0 || divides(h + k, 4));
       }},
      {"I 41/a m d",
       [](int h, int k, int l) {
         return even(h + k + l) && (l != 0 || (even(h) && even(k))) &&
                (std::abs(h) != std::abs(k) || divides(2 * h + l, 4)) &&
                (!(h == 0 && k == 0) || divides(l, 4));
       }},
      {"P 42/m n m",
       [](int h, int k, int l) { return (h != 0 || even(k + l)) && (k != 0 || even(h + l)); }},
      {"P 43 21 2",
       [](int h, int k, int l) {
         return !(h == 0 && k == 0 && !divides(l, 4)) && !(k == 0 && l == 0 && !even(h)) &&
                !(h == 0 && l == 0 && !even(k));
       }},
      {"P 61", [](int h, int k, int l) { return !(h == 0 && k == 0) || divides(l, 6); }},
      {"P 63/m m c",  // hh(-2h)l: l = 2n, with its equivalents h(-2h)hl and (-2h)hhl
       [](int h, int k, int l) { return (h != k && h != -2 * k && k != -2 * h) || even(l); }},
      {"R -3 c",  // hexagonal axes: -h+k+l = 3n; h(-h)0l: l = 2n with its
                  // equivalents h0l and 0kl under the three-fold axis
       [](int h, int k, int l) {
         return divides(-h + k + l + 300, 3) && ((h != -k && h != 0 && k != 0) || even(l));
       }},
      {"P a -3",
       [](int h, int k, int l) { return (h != 0 || even(k)) && (k != 0 || even(l)) && (l != 0 || even(h)); }},
      {"I 21 3",
       [](int h, int k, int l) { return even(h + k + l); }},
      {"F m -3 m",
       [](int h, int k, int l) { return even(h + k) && even(h + l) && even(k + l); }},
      {"F d -3 m:1",
       [](int h, int k, int l) {
         const bool f = even(h + k) && even(h + l) && even(k + l);
         // 0kl: k + l = 4n, cyclically
         return f && (h != 0 || divides(k + l, 4)) && (k != 0 || divides(h + l, 4)) && (l != 0 || divides(h + k, 4));
       }},
      {"I a -3 d",
       [](int h, int k, int l) {
         // 0kl: k, l = 2n; hhl: 2h + l = 4n (all permutations and signs)
         h = std::abs(h), k = std::abs(k), l = std::abs(l);
         return even(h + k + l) && (h != 0 || (even(k) && even(l))) && (k != 0 || (even(h) && even(l))) &&
                (l != 0 || (even(h) && even(k))) && (h != k || divides(2 * h + l, 4)) &&
                (h != l || divides(2 * h + k, 4)) && (k != l || divides(2 * k + h, 4));
       }},
  };
  for (const AbsenceCase& c : cases) {
    const Space_Group_Type g = space_group(c.symbol);
    int mismatches = 0;
    for (int h = -6; h <= 6; ++h)
      for (int k = -6; k <= 6; ++k)
        for (int l = -6; l <= 6; ++l) {
          if (h == 0 && k == 0 && l == 0) continue;
          const bool absent = hkl_absenti(Vec3i{{h, k, l}}, g);
          if (absent == c.allowed(h, k, l)) {
            if (++mismatches < 4) ADD_FAILURE() << c.symbol << " (" << h << "," << k << "," << l << ") absent=" << absent;
          }
          EXPECT_EQ(hkl_absentr(Vec3f{{float(h), float(k), float(l)}}, g), absent);
        }
    EXPECT_EQ(mismatches, 0) << c.symbol;
  }
}

TEST(ReflSymmetry, PhaseToleranceAndScrewAxis) {
  const Space_Group_Type p21 = space_group("P 1 21 1");
  EXPECT_TRUE(hkl_absenti(Vec3i{{0, 1, 0}}, p21));
  EXPECT_FALSE(hkl_absenti(Vec3i{{0, 2, 0}}, p21));
  EXPECT_FALSE(hkl_absenti(Vec3i{{1, 1, 0}}, p21));
  // A pure translation along a whose phase for h = 1 is 0.00015 or 0.0003.
  Space_Group_Type g = space_group("P 1");
  g.SymOp.resize(2);
  g.Multiplicity = 2;
  g.SymOp(1).Rotation = Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  g.SymOp(2) = g.SymOp(1);
  g.SymOp(2).Translation = Vec3f{{0.00015f, 0.0f, 0.0f}};
  EXPECT_FALSE(hkl_absenti(Vec3i{{1, 0, 0}}, g));
  g.SymOp(2).Translation = Vec3f{{0.0003f, 0.0f, 0.0f}};
  EXPECT_TRUE(hkl_absenti(Vec3i{{1, 0, 0}}, g));
}

// Every centring vector counts: F lattices put (1,0,0) out.
TEST(ReflSymmetry, LatticeAbsenceTestsEveryCentringVector) {
  Array2<float> c(3, 2, 0.0f);
  c(1, 2) = 0.5f;
  c(2, 2) = 0.5f;
  EXPECT_FALSE(hkl_lat_absent(Vec3i{{1, 0, 0}}, c, 1));
  EXPECT_TRUE(hkl_lat_absent(Vec3i{{1, 0, 0}}, c, 2));
  EXPECT_FALSE(hkl_lat_absent(Vec3i{{1, 1, 0}}, c, 2));
  const Space_Group_Type f = space_group("F m -3 m");
  ASSERT_EQ(f.Num_Latt, 4);
  for (int h = -4; h <= 4; ++h)
    for (int k = -4; k <= 4; ++k)
      for (int l = -4; l <= 4; ++l) {
        const bool mixed = !(even(h + k) && even(h + l) && even(k + l));
        EXPECT_EQ(hkl_lat_absent(Vec3i{{h, k, l}}, f.Latt_trans, f.Num_Latt), mixed) << h << k << l;
      }
  // (0,1,1) survives the second vector (1/2,1/2,0) of F but not the others;
  // a count beyond the columns is cut to them.
  EXPECT_TRUE(hkl_lat_absent(Vec3i{{1, 0, 0}}, f.Latt_trans, 99));
}

// Multiplicities of the cubic forms (International Tables A, Table 10.1.2.2).
TEST(ReflSymmetry, FmThreeMMultiplicities) {
  const Space_Group_Type g = space_group("F m -3 m");
  const std::tuple<Vec3i, int> cases[] = {{Vec3i{{1, 1, 1}}, 8},  {Vec3i{{2, 0, 0}}, 6},  {Vec3i{{2, 2, 0}}, 12},
                                          {Vec3i{{3, 1, 1}}, 24}, {Vec3i{{4, 2, 0}}, 24}, {Vec3i{{3, 2, 1}}, 48}};
  for (const auto& [h, m] : cases) {
    EXPECT_EQ(hkl_multi(h, g, true), m);
    EXPECT_EQ(hkl_multi(h, g, false), m);  // centric: the same without Friedel
    EXPECT_EQ(hkl_multr(Vec3f{{float(h(1)), float(h(2)), float(h(3))}}, g, false), m);
  }
}

// The equivalents of a general reflection are the orbit of the Laue group:
// as many as the order of the Laue class, distinct, containing h and -h and
// closed under every rotation of the group.
TEST(ReflSymmetry, EquivalentsOfGeneralReflectionFormLaueOrbit) {
  const std::tuple<const char*, int> cases[] = {
      {"P 1", 2},        {"P -1", 2},      {"P 1 2 1", 4},     {"P 1 21/c 1", 4}, {"P 21 21 21", 8},
      {"P n n n:1", 8},  {"P 4", 8},       {"I 41/a", 8},      {"P 4 21 2", 16},  {"P -4 2 m", 16},
      {"P 3", 6},        {"R -3", 6},      {"P 3 1 2", 12},    {"P 3 2 1", 12},   {"P 6", 12},
      {"P 63/m m c", 24}, {"P 2 3", 24},   {"F d -3 m:1", 48}, {"I 4 3 2", 48},   {"P -4 3 n", 48}};
  const Vec3i h{{5, 2, 1}};
  for (const auto& [sym, order] : cases) {
    const Space_Group_Type g = space_group(sym);
    Array2<int> list(3, 2 * g.Num_Ops);
    int mul = 0;
    EXPECT_TRUE(hkl_equiv_listi(h, g, true, mul, list)) << sym;
    ASSERT_EQ(mul, order) << sym;
    std::set<std::tuple<int, int, int>> orbit;
    for (int m = 1; m <= mul; ++m) orbit.insert({list(1, m), list(2, m), list(3, m)});
    EXPECT_EQ(static_cast<int>(orbit.size()), order) << sym;
    EXPECT_TRUE(orbit.count({5, 2, 1}) && orbit.count({-5, -2, -1})) << sym;
    for (int m = 1; m <= mul; ++m)
      for (int j = 1; j <= g.Multiplicity; ++j) {
        const Vec3i r = hr_i(Vec3i{{list(1, m), list(2, m), list(3, m)}}, g.SymOp(j).Rotation);
        EXPECT_TRUE(orbit.count({r(1), r(2), r(3)})) << sym;
        EXPECT_TRUE(hkl_equivi(h, r, g, true)) << sym;
      }
    EXPECT_EQ(hkl_multi(h, g, true), order) << sym;
  }
}

TEST(ReflSymmetry, EquivalenceAndMultiplicityEdgeCases) {
  const Space_Group_Type p1 = space_group("P 1");
  const Vec3i a{{1, 2, 3}}, ma{{-1, -2, -3}};
  EXPECT_FALSE(hkl_equivi(a, ma, p1));
  EXPECT_FALSE(hkl_equivi(a, ma, p1, false));
  EXPECT_TRUE(hkl_equivi(a, ma, p1, true));
  EXPECT_TRUE(hkl_equivi(a, ma, space_group("P -1")));

  const Space_Group_Type p2m = space_group("P 1 2/m 1");
  EXPECT_EQ(hkl_multi(Vec3i{{1, 2, 3}}, p2m, false), 4);
  EXPECT_EQ(hkl_multi(Vec3i{{0, 1, 0}}, p2m, false), 2);
  EXPECT_EQ(hkl_multi(Vec3i{{0, 0, 1}}, p2m, false), 2);
  Array2<int> list(3, 4);
  int mul = 0;
  hkl_equiv_listi(Vec3i{{0, 0, 1}}, p2m, false, mul, list);
  ASSERT_EQ(mul, 2);
  EXPECT_EQ(list(3, 1), 1);
  EXPECT_EQ(list(3, 2), -1);

  const Space_Group_Type p2 = space_group("P 1 2 1");
  EXPECT_EQ(hkl_multi(Vec3i{{0, 0, 1}}, p2, false), 2);
  EXPECT_EQ(hkl_multi(Vec3i{{0, 0, 1}}, p2, true), 2);
  EXPECT_EQ(hkl_multi(Vec3i{{1, 2, 3}}, p2, false), 2);
  EXPECT_EQ(hkl_multi(Vec3i{{1, 2, 3}}, p2, true), 4);

  // The inversion off the origin (Centric_Code 0) is a centre all the same.
  const Space_Group_Type fd1 = space_group("F d -3 m:1");
  ASSERT_EQ(fd1.Centric_Code, 0);
  EXPECT_EQ(hkl_multi(Vec3i{{3, 2, 1}}, fd1, false), 48);
  EXPECT_TRUE(hkl_equivi(Vec3i{{3, 2, 1}}, Vec3i{{-3, -2, -1}}, fd1, false));

  // A list too short for the equivalents is filled to its end and reported.
  Array2<int> small(3, 2);
  EXPECT_FALSE(hkl_equiv_listi(Vec3i{{3, 2, 1}}, fd1, true, mul, small));
  EXPECT_EQ(mul, 48);
}

TEST(ReflSymmetry, ProductsLengthsAndPhases) {
  Cell_Type c;
  set_crystal_cell(Vec3f{{4.0f, 4.0f, 4.0f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, c);
  EXPECT_NEAR(hs_i(Vec3i{{1, 0, 0}}, c), 0.125f, 1e-7f);
  // Hexagonal a = 3, c = 5: 1/d^2 = 4/3 (h^2+hk+k^2)/a^2 + l^2/c^2.
  Cell_Type hx;
  set_crystal_cell(Vec3f{{3.0f, 3.0f, 5.0f}}, Vec3f{{90.0f, 90.0f, 120.0f}}, hx);
  const double inv_d2 = 4.0 / 3.0 * (4 + 2 + 1) / 9.0 + 9.0 / 25.0;
  EXPECT_NEAR(hs_i(Vec3i{{2, 1, 3}}, hx), 0.5 * std::sqrt(inv_d2), 2e-6);
  EXPECT_NEAR(hs_r(Vec3f{{2.0f, 1.0f, 3.0f}}, hx), 0.5 * std::sqrt(inv_d2), 2e-6);
  // (1,1,0) of the hexagonal cell is perpendicular to c and bisects a*, b*:
  // along x + y rotated... its Cartesian direction is orthogonal to c.
  const Vec3f u = unit_cart_hkli(Vec3i{{0, 0, 1}}, hx);
  EXPECT_NEAR(u(3), 1.0f, 1e-6f);
  const Vec3f v = unit_cart_hklr(Vec3f{{1.0f, 1.0f, 0.0f}}, hx);
  EXPECT_NEAR(v(1) * v(1) + v(2) * v(2), 1.0f, 1e-6f);
  EXPECT_NEAR(v(3), 0.0f, 1e-6f);
  const Vec3f z = unit_cart_hkli(Vec3i{{0, 0, 0}}, hx);
  EXPECT_EQ(z(1) * z(1) + z(2) * z(2) + z(3) * z(3), 0.0f);

  const Mat3i s = Mat3i::from_rows({{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}});
  const Vec3i k = hr_i(Vec3i{{1, 2, 3}}, s);  // (1,2,3).S = (-2, 1, 3)
  EXPECT_TRUE(hkl_equali(k, Vec3i{{-2, 1, 3}}));
  EXPECT_TRUE(hkl_equalr(hr_r(Vec3f{{1, 2, 3}}, s), Vec3f{{-2.0f, 1.0f, 3.00015f}}));

  Sym_Oper_Type op;
  op.Rotation = Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  op.Translation = Vec3f{{0.25f, 0.0f, 0.0f}};
  Vec3i kk{};
  float ph = 0.0f;
  hkl_rpi(Vec3i{{1, 0, 0}}, 30.0f, op, kk, ph);
  EXPECT_NEAR(ph, 300.0f, 1e-4f);
  hkl_rpi(Vec3i{{0, 1, 0}}, 0.0f, op, kk, ph);
  EXPECT_EQ(ph, 0.0f);
  Vec3f kr{};
  hkl_rpr(Vec3f{{1.0f, 0.0f, 0.0f}}, 30.0f, op, kr, ph);
  EXPECT_NEAR(ph, 300.0f, 1e-4f);
}

}  // namespace korv_reflections_utilities_symmetry_test
