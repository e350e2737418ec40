/*
 * Checks spherical harmonics, cubic harmonics, spherical Bessel functions and Slater integrals
 * against references computed here: closed forms, quadrature and sum rules. Rule builds
 * Gauss-Legendre nodes, SphereRule turns them into weighted directions, and sph_j supplies long
 * double Bessel values; the Slater test integrates sph_j over panels with Rule. The cubic tests
 * also depend on the global SpHarm_Error_Flag and SpHarm_Error_Message, so these are read right
 * after the pikout_lj_cubic call they belong to. Tolerances are loose for the float harmonics and
 * close to double precision for the Bessel functions.
 */
#include "korv_spherical_harmonics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "korv_io_units.h"
#include "korv_text.h"

namespace korv_spherical_harmonics_test {

using korv::Vec3f;

constexpr double kPi = 3.141592653589793;

// Gauss-Legendre rule of order n on [-1, 1] by Newton's method on P_n.
struct Rule {
  std::vector<double> x, w;
  // The cosine is a starting guess close to root i, so Newton settles on a different root for each
  // i, from near +1 downwards. For n = 1 the recurrence loop is skipped, dp = 1, and the result is
  // x = 0, w = 2.
  explicit Rule(int n) : x(n), w(n) {
    for (int i = 0; i < n; ++i) {
      long double r = std::cos(kPi * (i + 0.75) / (n + 0.5)), dp = 0;
      // The step count is fixed, with no convergence test; Newton converges quadratically here, so
      // the late steps change r only by rounding, and dp belongs to the final root as the weight
      // needs.
      for (int it = 0; it < 100; ++it) {
        long double p0 = 1, p1 = r;
        for (int k = 2; k <= n; ++k) {
          // Bonnet's recurrence: on leaving the loop p1 holds P_n(r) and p0 holds P_(n-1)(r), the
          // two values the derivative below is made from.
          const long double p2 = ((2 * k - 1) * r * p1 - (k - 1) * p0) / k;
          p0 = p1;
          p1 = p2;
        }
        // P_n' follows from P_n and P_(n-1) without a second recurrence. The division needs |r| <
        // 1, which holds because the roots lie strictly inside the interval.
        dp = n * (r * p1 - p0) / (r * r - 1);
        r -= p1 / dp;
      }
      x[i] = static_cast<double>(r);
      w[i] = static_cast<double>(2 / ((1 - r * r) * dp * dp));
    }
  }
};

// Product rule over the sphere: Gauss-Legendre in cos(theta), equal steps in
// phi; exact for harmonics of degree below 2 nt and nphi.
struct SphereRule {
  // dir and weight run in parallel, nt * nphi entries with phi varying fastest; entry i of one
  // belongs to entry i of the other.
  std::vector<Vec3f> dir;
  std::vector<double> weight;
  SphereRule(int nt, int nphi) {
    const Rule r(nt);
    for (int i = 0; i < nt; ++i) {
      const double ct = r.x[i], st = std::sqrt(1 - ct * ct);
      for (int j = 0; j < nphi; ++j) {
        // The half step keeps the points off phi = 0; with nphi = 48 the first one lies at 3.75
        // degrees.
        const double phi = 2 * kPi * (j + 0.5) / nphi;
        dir.push_back(Vec3f{{static_cast<float>(st * std::cos(phi)), static_cast<float>(st * std::sin(phi)),
                             static_cast<float>(ct)}});
        // The Gauss weights add up to 2 and the phi steps to 2 pi, so all weights together give
        // the area 4 pi of the unit sphere.
        weight.push_back(r.w[i] * 2 * kPi / nphi);
      }
    }
  }
  double integrate(const std::function<double(const Vec3f&)>& f) const {
    double s = 0;
    for (size_t i = 0; i < dir.size(); ++i) s += weight[i] * f(dir[i]);
    return s;
  }
};

// ---- Legendre functions and real harmonics --------------------------------

TEST(SphericalHarmonics, AssocLegendreClosedForms) {
  // Condon-Shortley phase included (DLMF 14.7.10 and 14.7.14 with the
  // (-1)^m sign of the Ferrers functions).
  for (double x = -1.0; x <= 1.0; x += 0.125) {
    // The step 0.125 is exact in binary, so x runs through 17 values and ends on exactly 1; the
    // root never sees a negative argument.
    const double s = std::sqrt(1 - x * x);
    const float xf = static_cast<float>(x);
    EXPECT_NEAR(korv::Assoc_Legendre(2, 1, xf), -3 * x * s, 1e-6);
    EXPECT_NEAR(korv::Assoc_Legendre(3, 2, xf), 15 * x * (1 - x * x), 1e-5);
    EXPECT_NEAR(korv::Assoc_Legendre(4, 0, xf), (35 * x * x * x * x - 30 * x * x + 3) / 8, 1e-6);
    // The tolerance grows with the size of the function: P_5^5 reaches 945 in magnitude, so 1e-3
    // is about one part in a million, near float precision.
    EXPECT_NEAR(korv::Assoc_Legendre(5, 5, xf), -945 * s * s * s * s * s, 1e-3);
    EXPECT_NEAR(korv::Assoc_Legendre(6, 3, xf), -315.0 / 2 * s * s * s * (11 * x * x * x - 3 * x), 2e-3);
  }
  // Outside the domain (m > l, m < 0, |x| > 1) the result must be exactly zero, hence EXPECT_EQ.
  EXPECT_EQ(korv::Assoc_Legendre(2, 3, 0.5f), 0.0f);
  EXPECT_EQ(korv::Assoc_Legendre(2, -1, 0.5f), 0.0f);
  EXPECT_EQ(korv::Assoc_Legendre(2, 1, 1.5f), 0.0f);
}

TEST(SphericalHarmonics, LowOrdersAndTheirSpecialDirections) {
  const double c = std::sqrt(3 / (4 * kPi));  // 0.4886025
  // y_00 is constant, so neither the null vector nor the parity may change it.
  EXPECT_FLOAT_EQ(korv::Real_Spher_Harm(0, 0, 1, Vec3f{{0, 0, 0}}), 0.2820948f);
  EXPECT_FLOAT_EQ(korv::Real_Spher_Harm(0, 0, -1, Vec3f{{1, 2, 3}}), 0.2820948f);
  // The vector has length 2 and must still give the value of the unit direction.
  EXPECT_NEAR(korv::Real_Spher_Harm(1, 0, 1, Vec3f{{0, 0, 2}}), c, 1e-6);
  // The minus sign is the Condon-Shortley phase: P_1^1 = -sin(theta), which is -1 on the x axis.
  // Parity 1 selects cos(m phi) and -1 selects sin(m phi), so the next line expects zero in the
  // same direction.
  EXPECT_NEAR(korv::Real_Spher_Harm(1, 1, 1, Vec3f{{1, 0, 0}}), -c, 1e-6);
  EXPECT_NEAR(korv::Real_Spher_Harm(1, 1, -1, Vec3f{{1, 0, 0}}), 0.0, 1e-7);
  EXPECT_NEAR(korv::Real_Spher_Harm(1, 1, -1, Vec3f{{0, 3, 0}}), -c, 1e-6);
  // At theta = 180 degrees P_l(-1) = (-1)^l: l = 2 keeps its sign and l = 3 below changes it.
  EXPECT_NEAR(korv::Real_Spher_Harm(2, 0, 1, Vec3f{{0, 0, -1}}), std::sqrt(5 / (4 * kPi)), 1e-6);
  EXPECT_NEAR(korv::Real_Spher_Harm(3, 0, 1, Vec3f{{0, 0, -1}}), -std::sqrt(7 / (4 * kPi)), 1e-6);
  // For m = 1 the harmonic carries a factor sin(theta), which is zero on the z axis, so an exact
  // zero is expected.
  EXPECT_EQ(korv::Real_Spher_Harm(2, 1, 1, Vec3f{{0, 0, 1e-3f}}), 0.0f);
  // A direction along z given with a length within 2e-5 of 1 is used as it
  // is; its z component beyond 1 must not make P_l^0 vanish.
  EXPECT_NEAR(korv::Real_Spher_Harm(2, 0, 1, Vec3f{{0, 0, 1.000005f}}), std::sqrt(5 / (4 * kPi)), 1e-5);
  EXPECT_NEAR(korv::Real_Spher_Harm(4, 0, 1, Vec3f{{0, 0, -1.000008f}}), std::sqrt(9 / (4 * kPi)), 1e-5);
  // y_22 = (1/4) sqrt(15/pi) sin^2(theta) cos(2 phi); y_32(-) = (1/4) sqrt(105/pi) cos(theta) sin^2(theta) sin(2 phi).
  for (float th : {10.0f, 47.0f, 90.0f, 133.0f}) {
    for (float ph : {0.0f, 30.0f, 100.0f, 250.0f}) {
      // The _Ang functions take degrees while the reference formulas need radians, so both forms
      // of each angle are kept.
      const double t = th * kPi / 180, p = ph * kPi / 180;
      const Vec3f v{{static_cast<float>(std::sin(t) * std::cos(p)), static_cast<float>(std::sin(t) * std::sin(p)),
                     static_cast<float>(std::cos(t))}};
      const double y22 = 0.25 * std::sqrt(15 / kPi) * std::sin(t) * std::sin(t) * std::cos(2 * p);
      const double y32 = 0.25 * std::sqrt(105 / kPi) * std::cos(t) * std::sin(t) * std::sin(t) * std::sin(2 * p);
      EXPECT_NEAR(korv::Real_Spher_Harm(2, 2, 1, v), y22, 2e-6);
      EXPECT_NEAR(korv::Real_Spher_Harm_Ang(2, 2, 1, th, ph), y22, 2e-6);
      EXPECT_NEAR(korv::Real_Spher_Harm(3, 2, -1, v), y32, 2e-6);
      // Parity 0 is passed here on purpose: it must select the sine harmonic just as -1 does.
      EXPECT_NEAR(korv::Real_Spher_Harm_Ang(3, 2, 0, th, ph), y32, 2e-6);
      // Beyond the two closed forms, the vector and angle versions are held against each other for
      // the 131 combinations of l, m and parity up to l = 10.
      for (int l = 0; l <= 10; ++l) {
        for (int m = 0; m <= l; ++m) {
          for (int par : {1, -1}) {
            if (l == 0 && par == -1) continue;  // Real_Spher_Harm gives y00 for any parity
            EXPECT_NEAR(korv::Real_Spher_Harm(l, m, par, v), korv::Real_Spher_Harm_Ang(l, m, par, th, ph), 2e-5)
                << l << " " << m << " " << par;
          }
        }
      }
    }
  }
}

TEST(SphericalHarmonics, OrthonormalOverTheSphere) {
  // A product of two harmonics of degree 10 has degree 20 at most, well below the limit of 48 up
  // to which this rule is exact; what error remains comes from rounding.
  const SphereRule rule(24, 48);
  struct Y {
    int l, m, p;
  };
  std::vector<Y> ys;
  for (int l = 0; l <= 10; ++l) {
    // For m = 0 just the cosine member enters, as sin(0 phi) vanishes and could not have norm 1.
    // This gives 2l + 1 functions per degree, 121 in all.
    ys.push_back({l, 0, 1});
    for (int m = 1; m <= l; ++m) {
      ys.push_back({l, m, 1});
      ys.push_back({l, m, -1});
    }
  }
  // Each harmonic is tabulated once over the 1152 directions, so the 7381 pairs below need only
  // sums of products.
  std::vector<std::vector<double>> val(ys.size());
  for (size_t a = 0; a < ys.size(); ++a) {
    for (const Vec3f& d : rule.dir) val[a].push_back(korv::Real_Spher_Harm(ys[a].l, ys[a].m, ys[a].p, d));
  }
  for (size_t a = 0; a < ys.size(); ++a) {
    // The overlap is symmetric, so starting at b = a covers each pair once, the norm included.
    for (size_t b = a; b < ys.size(); ++b) {
      double s = 0;
      for (size_t i = 0; i < rule.dir.size(); ++i) s += rule.weight[i] * val[a][i] * val[b][i];
      EXPECT_NEAR(s, a == b ? 1.0 : 0.0, 5e-6) << ys[a].l << ys[a].m << ys[a].p << " " << ys[b].l << ys[b].m << ys[b].p;
    }
  }
}

// ---- Density normalisation ------------------------------------------------------

TEST(SphericalHarmonics, DensityFactorsMatchThePrintedTableAndTheirRule) {
  // Rows are l and columns m; the zeros above the diagonal are fillers that the loop, with m <= l,
  // does not read.
  const double printed[5][5] = {{0.28209481, 0, 0, 0, 0},
                                {0.65147001, 0.65146995, 0, 0, 0},
                                {0.65552908, 0.68646836, 0.68646848, 0, 0},
                                {0.65613419, 0.70087814, 0.69189525, 0.71929145, 0},
                                {0.65620995, 0.70847464, 0.69879586, 0.70616263, 0.74899834}};
  for (int l = 0; l <= 4; ++l) {
    for (int m = 0; m <= l; ++m) {
      EXPECT_EQ(korv::Spher_Harm_Density_Factor(l, m, 1), printed[l][m]) << l << " " << m;
      // The third argument picks the row of the table: 1 for cosine, 2 for sine. For m = 0 there
      // is no sine harmonic, so that factor is zero.
      EXPECT_EQ(korv::Spher_Harm_Density_Factor(l, m, 2), m == 0 ? 0.0 : korv::Spher_Harm_Density_Factor(l, m, 1));
    }
  }
  EXPECT_EQ(korv::Spher_Harm_Density_Factor(10, 10, 1), 0.88188988);
  // The stored factors carry the printed digits into the harmonics.
  const Vec3f u{{0.3f, -0.5f, 0.8f}};
  for (auto [l, m, c] : {std::tuple{3, 1, 0.70087814}, std::tuple{4, 2, 0.69879586}, std::tuple{3, 3, 0.71929145},
                         std::tuple{10, 10, 0.88188988}}) {
    EXPECT_FLOAT_EQ(korv::Real_Spher_Harm_L10(l, m, 1, u), korv::Real_Spher_Harm(l, m, 1, u) * static_cast<float>(c))
        << l << " " << m;
  }
  // Every factor lies within 1e-5 of its rule (checked below by hand and by quadrature).
  // By hand: y_10 = sqrt(3/(4 pi)) cos(theta), integral |y_10| = sqrt(3/(4 pi)) 2 pi, c = 2 / that.
  EXPECT_NEAR(korv::Spher_Harm_Density_Factor(1, 0, 1), 2 / (std::sqrt(3 / (4 * kPi)) * 2 * kPi), 1e-5);
  // m > 0, integral |cos m phi| = 4: P_1^1 = -sqrt(1 - x^2) integrates in
  // absolute value to pi/2, P_2^2 = 3 (1 - x^2) to 4; N_11 = sqrt(3/(4 pi)),
  // N_22 = sqrt(5/(48 pi)).
  EXPECT_NEAR(korv::Spher_Harm_Density_Factor(1, 1, 2), 2 / (std::sqrt(3 / (4 * kPi)) * (kPi / 2) * 4), 1e-5);
  // With numbers: N_22 = 0.18209, times 16 gives 2.9135, and 2 / 2.9135 = 0.68647, in agreement
  // with the printed 0.68646848.
  EXPECT_NEAR(korv::Spher_Harm_Density_Factor(2, 2, 1), 2 / (std::sqrt(5 / (48 * kPi)) * 4 * 4), 1e-5);
  // A factor of zero marks an order that does not exist (m > l) or a degree above 10.
  EXPECT_EQ(korv::Spher_Harm_Density_Factor(3, 4, 1), 0.0);
  EXPECT_EQ(korv::Spher_Harm_Density_Factor(11, 0, 1), 0.0);

  // The rule itself: the midpoint rule in theta and phi on a fine grid (the
  // absolute value has kinks, where Gauss rules lose their order).
  const int nt = 500, nphi = 1000;
  for (auto [l, m] : {std::pair{0, 0}, std::pair{2, 1}, std::pair{4, 0}, std::pair{7, 7}, std::pair{10, 4}}) {
    for (int p : {1, -1}) {
      if (m == 0 && p == -1) continue;
      double a = 0;
      for (int i = 0; i < nt; ++i) {
        const double t = kPi * (i + 0.5) / nt;
        for (int j = 0; j < nphi; ++j) {
          const double ph = 2 * kPi * (j + 0.5) / nphi;
          const Vec3f d{{static_cast<float>(std::sin(t) * std::cos(ph)), static_cast<float>(std::sin(t) * std::sin(ph)),
                         static_cast<float>(std::cos(t))}};
          // The grid is uniform in theta, not in cos(theta), so the area element sin(theta) must
          // be put in by hand; the constant cell size follows after the loops.
          a += std::abs(korv::Real_Spher_Harm_L10(l, m, p, d)) * std::sin(t);
        }
      }
      a *= (kPi / nt) * (2 * kPi / nphi);
      // For l > 0 the harmonic integrates to zero, so an absolute integral of 2 means that the
      // positive lobes hold +1 and the negative ones -1. The constant l = 0 has one sign and
      // integrates to 1.
      EXPECT_NEAR(a, l == 0 ? 1.0 : 2.0, 4e-4) << l << " " << m << " " << p;
    }
  }
  const Vec3f v{{0.3f, -0.5f, 0.8f}};
  EXPECT_NEAR(korv::Real_Spher_Harm_L10(0, 0, 1, v), 1 / (4 * kPi), 3e-8);  // 0.2820948 x 0.28209479
  // Unlike Real_Spher_Harm, which gives y_00 for any parity, the density form has no sine member
  // at m = 0 and must return zero.
  EXPECT_EQ(korv::Real_Spher_Harm_L10(0, 0, -1, v), 0.0f);
  EXPECT_EQ(korv::Real_Spher_Harm_L10(11, 2, 1, v), 0.0f);
  EXPECT_EQ(korv::Real_Spher_Harm_L10(4, 5, 1, v), 0.0f);
  EXPECT_EQ(korv::Real_Spher_Harm_L10(4, 2, 3, v), 0.0f);  // beyond the two rows of the table
  // p = 2: cosine harmonic with the sine row of the table.
  EXPECT_FLOAT_EQ(korv::Real_Spher_Harm_L10(4, 2, 2, v),
                  korv::Real_Spher_Harm(4, 2, 1, v) * static_cast<float>(korv::Spher_Harm_Density_Factor(4, 2, 2)));
}

// ---- Cubic harmonics ----------------------------------------------------------------

// Generators of the cubic point groups acting on a direction.
Vec3f rot(const Vec3f& v, int op) {
  // Components count from 1. Operation 0 permutes them cyclically: (0.3, -0.5, 0.81) becomes
  // (-0.5, 0.81, 0.3). Any code other than 0 to 3 acts as inversion.
  switch (op) {
    case 0: return Vec3f{{v(2), v(3), v(1)}};     // 3 along [111]
    case 1: return Vec3f{{-v(1), -v(2), v(3)}};   // 2 along z
    case 2: return Vec3f{{-v(2), v(1), v(3)}};    // 4 along z
    case 3: return Vec3f{{v(2), -v(1), -v(3)}};   // -4 along z
    default: return Vec3f{{-v(1), -v(2), -v(3)}}; // -1
  }
}

TEST(SphericalHarmonics, CubicHarmonicsAreInvariantUnderTheirGroups) {
  struct Group {
    const char* symbol;
    // Operation codes for rot. Generators are enough, because a function unchanged by them is
    // unchanged by every product of them.
    std::vector<int> ops;
  };
  const std::vector<Group> groups = {
      {"23", {0, 1}}, {"m3", {0, 1, 4}}, {"432", {0, 2}}, {"-43m", {0, 3}}, {"m3m", {0, 2, 4}}};
  // Directions off the symmetry elements, so that a harmonic lacking the symmetry does not pass by
  // coincidence.
  const std::vector<Vec3f> dirs = {Vec3f{{0.3f, -0.5f, 0.81f}}, Vec3f{{-0.9f, 0.2f, 0.1f}}, Vec3f{{0.1f, 0.7f, -0.4f}}};
  for (const Group& g : groups) {
    // One column per allowed pair, l in row 1 and j in row 2, both indices from 1. Eleven columns
    // are needed for group 23, the longest list.
    korv::Array2<int> lj(2, 11);
    int count = 0;
    korv::pikout_lj_cubic(g.symbol, lj, count);
    ASSERT_FALSE(korv::SpHarm_Error_Flag);
    for (int l = 0; l <= 10; ++l) {
      for (int j = 1; j <= 2; ++j) {
        bool listed = false;
        for (int i = 1; i <= count; ++i) listed = listed || (lj(1, i) == l && lj(2, i) == j);
        bool invariant = true;
        double size = 0;
        for (const Vec3f& d : dirs) {
          const double k = korv::Cubic_Harmonic(l, j, d);
          // The largest magnitude over the directions separates a real harmonic from one that is
          // identically zero, which would pass as invariant.
          size = std::max(size, std::abs(k));
          for (int op : g.ops) invariant = invariant && std::abs(korv::Cubic_Harmonic(l, j, rot(d, op)) - k) < 2e-5;
        }
        if (listed) {
          EXPECT_TRUE(invariant) << g.symbol << " " << l << " " << j;
          EXPECT_GT(size, 1e-3) << g.symbol << " " << l << " " << j;
        } else if (size > 1e-3 && !(j == 2 && korv::Cubic_Harmonic(l, 1, dirs[0]) == korv::Cubic_Harmonic(l, 2, dirs[0]))) {
          // The converse check: a nonzero harmonic missing from the list must break the symmetry
          // somewhere, as odd degrees do under the inversion of m3. A j = 2 that merely repeats j
          // = 1, as for l = 4, is exempt, since its twin may be listed.
          EXPECT_FALSE(invariant) << g.symbol << " " << l << " " << j;  // a second, different combination
        }
      }
    }
  }
  // Harmonics of higher order: invariant under m3m (the even ones all come
  // from 432 combinations of cos 4k phi).
  for (int l : {12, 14, 16, 18, 20}) {
    for (int j = 1; j <= 2; ++j) {
      for (const Vec3f& d : dirs) {
        const double k = korv::Cubic_Harmonic(l, j, d);
        EXPECT_NEAR(korv::Cubic_Harmonic(l, j, rot(d, 0)), k, 3e-5) << l << " " << j;
        EXPECT_NEAR(korv::Cubic_Harmonic(l, j, rot(d, 1)), k, 3e-5) << l << " " << j;
      }
    }
  }
}

TEST(SphericalHarmonics, CubicHarmonicsAreNormalised) {
  // The square of a harmonic of degree 20 has degree 40, still below the limit of 48; a higher l
  // in the list would call for a finer rule.
  const SphereRule rule(24, 48);
  for (int l : {0, 3, 4, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20}) {
    for (int j = 1; j <= 2; ++j) {
      const double n2 = rule.integrate([&](const Vec3f& v) {
        const double k = korv::Cubic_Harmonic(l, j, v);
        return k * k;
      });
      EXPECT_NEAR(n2, 1.0, 2e-5) << l << " " << j;
    }
  }
  const Vec3f v{{0.3f, -0.5f, 0.81f}};
  // Degree 4 has a single cubic harmonic, so j = 2 must return the very same value as j = 1, while
  // degree 5 has none and gives zero.
  EXPECT_EQ(korv::Cubic_Harmonic(4, 1, v), korv::Cubic_Harmonic(4, 2, v));
  EXPECT_EQ(korv::Cubic_Harmonic(5, 1, v), 0.0f);
  // The angle form does not cover l = 12, although the vector form does, and must return zero;
  // this is why the comparison below ends at l = 10.
  EXPECT_EQ(korv::Cubic_Harmonic_Ang(12, 1, 30.0f, 40.0f), 0.0f);
  for (int l : {0, 3, 4, 6, 7, 8, 9, 10}) {
    for (int j = 1; j <= 2; ++j) {
      const double t = 57.0 * kPi / 180, p = 21.0 * kPi / 180;
      const Vec3f d{{static_cast<float>(std::sin(t) * std::cos(p)), static_cast<float>(std::sin(t) * std::sin(p)),
                     static_cast<float>(std::cos(t))}};
      EXPECT_NEAR(korv::Cubic_Harmonic_Ang(l, j, 57.0f, 21.0f), korv::Cubic_Harmonic(l, j, d), 2e-5) << l << " " << j;
    }
  }
}

TEST(SphericalHarmonics, PikoutListsAndPrintsTheAllowedPairs) {
  // The fill value -1 shows further down that columns after the last pair are left alone.
  korv::Array2<int> lj(2, 11, -1);
  int count = -1;
  // Unit 41 is kept in memory so that the printed list can be compared as text; it must be open
  // before the call that writes to it.
  ASSERT_EQ(korv::io::open_unit_memory(41), 0);
  korv::pikout_lj_cubic("m3m", lj, count, 41);
  EXPECT_FALSE(korv::SpHarm_Error_Flag);
  EXPECT_EQ(count, 5);
  const int pairs[5][2] = {{0, 1}, {4, 1}, {6, 1}, {8, 1}, {10, 1}};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(lj(1, i), pairs[i - 1][0]);
    EXPECT_EQ(lj(2, i), pairs[i - 1][1]);
  }
  EXPECT_EQ(lj(1, 6), -1);
  EXPECT_EQ(korv::io::memory_contents(41),
            " => Allowed cubic harmonics for point group < Oh, m3m >\n"
            " => Five coefficients\n"
            "  (  0  1)  (  4  1)  (  6  1)  (  8  1)  ( 10  1)\n");
  korv::io::close_unit(41);

  // Without a unit argument only the list and the count are checked. The last symbol has trailing
  // blanks, which must not matter, in contrast to the leading blank rejected below.
  for (auto [g, n] : {std::pair{"23", 11}, std::pair{"m3", 7}, std::pair{"432", 6}, std::pair{"-43m", 8},
                      std::pair{"m3m   ", 5}}) {
    korv::pikout_lj_cubic(g, lj, count);
    EXPECT_FALSE(korv::SpHarm_Error_Flag) << g;
    EXPECT_EQ(count, n) << g;
  }
  for (const char* bad : {"M3M", " m3m", "m-3m", ""}) {
    count = 99;
    // The sentinels -5 and 99 prove that a rejected symbol leaves both the array and the count
    // untouched. Matching is case-sensitive, so M3M is refused.
    lj.fill(-5);
    korv::pikout_lj_cubic(bad, lj, count, 6);
    EXPECT_TRUE(korv::SpHarm_Error_Flag) << bad;
    // The message is compared at its fixed width of 150 characters, blank padded.
    EXPECT_EQ(korv::SpHarm_Error_Message,
              korv::fixed_text(" Wrong cubic point group passed to subroutine: pikout_lj_cubic ", 150));
    EXPECT_EQ(count, 99);
    EXPECT_EQ(lj(1, 1), -5);
  }
  // Too small an array: the pairs that fit, their number, and the error.
  korv::Array2<int> small(2, 3, 0);
  // Group 23 has 11 pairs but the array has room for three: those three are stored, the count is
  // cut to 3 and the flag is raised.
  korv::pikout_lj_cubic("23", small, count);
  EXPECT_TRUE(korv::SpHarm_Error_Flag);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(small(1, 3), 4);
  // Clears the global error state, flag and blank message alike, so that the failure above does
  // not linger.
  korv::init_err_spher_harm();
  EXPECT_FALSE(korv::SpHarm_Error_Flag);
  EXPECT_EQ(korv::SpHarm_Error_Message, std::string(150, ' '));
}

// ---- Radial functions ---------------------------------------------------------------

// j_0 .. j_4 in closed form (DLMF 10.49.3), long double, with the power
// series x^n / (2n+1)!! (1 - x^2/(2(2n+3)) + x^4/(8(2n+3)(2n+5)) - ...) below 0.5.
long double sph_j(int n, long double x) {
  // The closed forms cancel badly near zero: for n = 4 and x = 0.05 the term 105 / x^5 is 3.4e8
  // while j_4 is about 7e-9. The series has no such loss and works for any n >= 0, whereas the
  // switch below knows orders 0 to 4 only.
  if (std::abs(x) < 0.5L) {
    long double df = 1;
    // Builds the double factorial (2n+1)!!, for n = 3 the product 1 * 3 * 5 * 7 = 105.
    for (int i = 1; i <= 2 * n + 1; i += 2) df *= i;
    long double term = std::pow(x, static_cast<long double>(n)) / df, sum = term;
    for (int k = 1; k < 20; ++k) {
      // Each term comes from the previous one; k = 1 multiplies by -x^2 / (2 (2n+3)), the first
      // correction of the series.
      term *= -x * x / (2 * k * (2 * n + 2 * k + 1));
      sum += term;
    }
    return sum;
  }
  const long double s = std::sin(x), c = std::cos(x);
  switch (n) {
    case 0: return s / x;
    case 1: return s / (x * x) - c / x;
    case 2: return (3 / (x * x * x) - 1 / x) * s - 3 * c / (x * x);
    case 3: return (15 / (x * x * x * x) - 6 / (x * x)) * s - (15 / (x * x * x) - 1 / x) * c;
    default: return (105 / std::pow(x, 5.0L) - 45 / (x * x * x) + 1 / x) * s - (105 / std::pow(x, 4.0L) - 10 / (x * x)) * c;
  }
}

TEST(SphericalBessel, ClosedFormsAndDerivatives) {
  for (double x : {0.05, 0.5, 1.0, 2.0, 3.7, 10.0, 31.0, 100.0, -2.5}) {
    for (int n : {3, 12}) {
      // The fill value 7 would betray an entry that the call does not write.
      std::vector<double> sj(n + 1, 7.0), dj(n + 1, 7.0);
      int nm = -5;
      korv::Sph_Bessel_Jn(n, x, nm, sj, dj);
      // nm reports the highest order reached; the loop below reads up to order 3, so a mismatch
      // stops the test.
      ASSERT_EQ(nm, n);
      // Order 3 is the last one checked because its derivative needs sph_j of order 4, the highest
      // closed form.
      for (int k = 0; k <= 3; ++k) {
        const double ref = static_cast<double>(sph_j(k, x));
        // (2k+1) j_k' = k j_{k-1} - (k+1) j_{k+1} (DLMF 10.51.2), j_0' = -j_1
        const double dref = static_cast<double>(k == 0 ? -sph_j(1, x) : (k * sph_j(k - 1, x) - (k + 1) * sph_j(k + 1, x)) / (2 * k + 1));
        EXPECT_NEAR(sj[k], ref, 1e-13 + 1e-12 * std::abs(ref)) << x << " " << k;
        EXPECT_NEAR(dj[k], dref, 1e-13 + 1e-12 * std::abs(dref)) << x << " " << k;
      }
    }
  }
}

TEST(SphericalBessel, HighOrdersSumRuleAndSmallArguments) {
  // sum_k (2k+1) j_k(x)^2 = 1 (DLMF 10.60.12).
  for (double x : {0.7, 5.0, 20.0, 55.0}) {
    // Orders well above x fall off very fast, so 40 extra ones make the missing tail of the
    // infinite sum negligible.
    const int n = static_cast<int>(x) + 40;
    std::vector<double> sj(n + 1), dj(n + 1);
    int nm = 0;
    korv::Sph_Bessel_Jn(n, x, nm, sj, dj);
    double s = 0;
    for (int k = 0; k <= nm; ++k) s += (2 * k + 1) * sj[k] * sj[k];
    EXPECT_NEAR(s, 1.0, 1e-13) << x;
  }
  // Orders that underflow: j_k(0.1) ~ 0.1^k / (2k+1)!! falls below 1e-200
  // near k = 72, where the recurrence stops.
  std::vector<double> sj(101), dj(101);
  int nm = 0;
  korv::Sph_Bessel_Jn(100, 0.1, nm, sj, dj);
  EXPECT_EQ(nm, 72);
  EXPECT_EQ(nm, korv::Bessel_Start_Magnitude(0.1, 200));
  for (int k = 0; k <= 50; ++k) {
    const double ref = static_cast<double>(sph_j(k, 0.1L));  // power series
    // The tolerance is purely relative, since an absolute one would accept anything for the tiny
    // values at high k.
    EXPECT_NEAR(sj[k], ref, 1e-12 * ref) << k;
  }
  // The start estimators stay finite where the envelope is not (x = 0).
  EXPECT_GE(korv::Bessel_Start_Magnitude(0.0, 200), 1);
  EXPECT_GE(korv::Bessel_Start_Precision(0.0, 5, 15), 1);
  // x = 0.
  std::vector<double> s0(6, 9.0), d0(6, 9.0);
  korv::Sph_Bessel_Jn(5, 0.0, nm, s0, d0);
  EXPECT_EQ(nm, 5);
  // At x = 0 only j_0 = 1 survives, and the derivatives vanish except j_1' = 1/3, from j_1 ~ x /
  // 3.
  EXPECT_EQ(s0, (std::vector<double>{1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(d0, (std::vector<double>{0, 1.0 / 3.0, 0, 0, 0, 0}));
  // Arrays shorter than n + 1: stop at their end.
  std::vector<double> a(5, 0.0), b(9, 0.0);
  // The span exposes four of the five elements, so the order is capped at 3 although 10 was asked
  // for; a[4] stands guard behind the end.
  korv::Sph_Bessel_Jn(10, 3.0, nm, std::span<double>(a.data(), 4), b);
  EXPECT_EQ(nm, 3);
  EXPECT_EQ(a[4], 0.0);
  EXPECT_NEAR(a[3], static_cast<double>(sph_j(3, 3.0L)), 1e-13);
}

TEST(SlaterIntegral, ClosedFormAgreesWithQuadrature) {
  // The arguments are n, l, zeta, k. With n = l - 1 = 0 the form is 2 k / (k^2 + zeta^2)^2 = 6 /
  // 169; the next line has l = 0 and 2 zeta = 4 in the numerator.
  EXPECT_FLOAT_EQ(korv::Slater_Bessel_Integral(0, 1, 2.0f, 3.0f), 2 * 3.0f / (13.0f * 13.0f));
  EXPECT_FLOAT_EQ(korv::Slater_Bessel_Integral(0, 0, 2.0f, 3.0f), 2 * 2.0f / (13.0f * 13.0f));
  EXPECT_EQ(korv::Slater_Bessel_Integral(0, 2, 2.0f, 3.0f), 0.0f);  // n < l - 1
  EXPECT_EQ(korv::Slater_Bessel_Integral(-2, 0, 2.0f, 3.0f), 0.0f);
  EXPECT_EQ(korv::Slater_Bessel_Integral(3, -1, 2.0f, 3.0f), 0.0f);
  // l above 12, where l! has no 32-bit value: n = l - 1 gives l! (2k)^l / D^(l+1).
  {
    const long double z = 2.5L, k = 1.5L, d = k * k + z * z;
    // The product is 13! = 6227020800, beyond 2^32 = 4294967296, so it is formed in floating
    // point.
    long double f = 1;
    for (int i = 2; i <= 13; ++i) f *= i;
    const double ref = static_cast<double>(f * std::pow(2 * k, 13.0L) / std::pow(d, 14.0L));
    EXPECT_NEAR(korv::Slater_Bessel_Integral(12, 13, 2.5f, 1.5f), ref, 1e-6 * ref);
  }
  // Quadrature of r^(n+2) e^(-zeta r) j_l(k r) on [0, 60/zeta] (Gauss-Legendre panels).
  const Rule r(20);
  for (int l = 0; l <= 3; ++l) {
    for (int n = l - 1; n <= l + 4; ++n) {
      if (n < -1) continue;
      for (float zeta : {1.5f, 4.0f}) {
        for (float k : {0.5f, 3.0f, 10.0f}) {
          // At the upper limit the exponential has dropped to e^-60, about 1e-26, so the neglected
          // tail does not count.
          const double top = 60.0 / zeta;
          // In the hardest case, zeta = 1.5 and k = 10, a panel is 0.2 long and k r advances by 2,
          // a fraction of an oscillation that 20 nodes resolve easily.
          const int panels = 200;
          long double sum = 0;
          for (int p = 0; p < panels; ++p) {
            const double a = top * p / panels, h = top / panels;
            for (int i = 0; i < 20; ++i) {
              // Maps the node from [-1, 1] onto the panel [a, a + h]; the factor h / 2 in the sum
              // is the matching change of length.
              const long double x = a + h * (r.x[i] + 1) / 2;
              sum += r.w[i] * h / 2 * std::pow(x, static_cast<long double>(n + 2)) * std::exp(-zeta * x) * sph_j(l, k * x);
            }
          }
          const double v = korv::Slater_Bessel_Integral(n, l, zeta, k);
          const double ref = static_cast<double>(sum);
          // The absolute part 1e-9 covers integrals that come out small through cancellation,
          // where a relative bound alone would ask for more than float arithmetic can give.
          EXPECT_NEAR(v, ref, 1e-6 * std::abs(ref) + 1e-9) << n << " " << l << " " << zeta << " " << k;
        }
      }
    }
  }
}


}  // namespace korv_spherical_harmonics_test
