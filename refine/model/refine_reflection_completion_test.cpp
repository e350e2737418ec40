// Completion of a chosen reflection: positions against Bragg's law, the
// range test, special-reflection codes, the first intensity of profile
// matching, the refusal of a position that is not a number, and the
// pseudo-Voigt width of the default width routine at its limits.
#include "refine_reflection_completion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "korv_reflections_utilities.h"
#include "refine_reflection_test_fixture.h"
#include "refine_shell_state.h"

namespace refine_reflection_completion_test {

using refine::testing::Reflection_List_Fixture;
using namespace refine;

constexpr double Deg = M_PI / 180.0;

Reflection_Candidate candidate(const Reflection_List_Fixture& f, int h, int k, int l) {
  Reflection_Candidate c;
  c.h = h;
  c.k = k;
  c.l = l;
  c.hp = korv::Vec3f{{static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)}};
  c.mult = 6;
  c.s = korv::hs_r(c.hp, f.job.Phases(1).Cell);
  c.x_min = f.job.Patterns(1).Thmin;
  c.x_max = f.job.Patterns(1).Thmax;
  return c;
}

TEST(CompleteReflection, PositionsRangeAndZeroPoint) {
  Reflection_List_Fixture f(1, 20);
  f.two_theta(10.0f, 60.0f, 1.54056f);
  f.phase(1, "P m -3 m", {{4.0f, 4.0f, 4.0f}}, {{90, 90, 90}});
  f.job.Patterns(1).Pattern_Values(1) = 0.1f;  // zero point
  const auto hooks = Default_Reflection_Hooks();
  struct Case {
    int h, k, l;
    int stored;
  };
  // 100 at 22.2, 200 at 45.3, 300 at 71.0 degrees (beyond 60: dropped)
  const Case cases[] = {{1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 0}};
  int n = 0;
  for (const auto& c : cases) {
    const int before = n;
    EXPECT_EQ(Complete_Reflection(1, 1, candidate(f, c.h, c.k, c.l), n, hooks, f.job, f.ra), c.stored);
    EXPECT_EQ(n, before + c.stored);
    if (c.stored == 0) continue;
    const double tt = 2 * std::asin(1.54056 * c.h / 8.0) / Deg;
    EXPECT_NEAR(f.ra.REFS(n, 2, 1), tt + 0.1, 1e-3);
    EXPECT_EQ(f.code(n).h, c.h);
    EXPECT_EQ(f.ra.MLT(n, 1), 6);
  }
}

// The sample displacement SyCos goes with cos 2theta for neutrons (Job 1
// or 3) and the transmission geometries (Ilo 3 or -2), else with cos theta;
// SySin with sin 2theta: 2theta + 0.2 c + 0.05 sin 2theta (Bragg's law).
TEST(CompleteReflection, SampleDisplacementByGeometry) {
  struct Case {
    int job, ilo;
    bool cos2;
  };
  const Case cases[] = {{0, 0, false}, {0, 3, true}, {0, -2, true}, {1, 0, true}, {3, 0, true}, {2, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("Job " + std::to_string(c.job) + ", Ilo " + std::to_string(c.ilo));
    Reflection_List_Fixture f(1, 20);
    f.two_theta(10.0f, 120.0f, 1.54056f);
    f.phase(1, "P m -3 m", {{4.0f, 4.0f, 4.0f}}, {{90, 90, 90}});
    auto& pat = f.job.Patterns(1);
    pat.Job = c.job;
    pat.Ilo = c.ilo;
    pat.Pattern_Values(2) = 0.2f;   // SyCos
    pat.Pattern_Values(3) = 0.05f;  // SySin
    int n = 0;
    ASSERT_EQ(Complete_Reflection(1, 1, candidate(f, 2, 1, 1), n, Default_Reflection_Hooks(), f.job, f.ra), 1);
    const double th = std::asin(1.54056 * std::sqrt(6.0) / 8.0);
    const double want = 2 * th / Deg + 0.2 * (c.cos2 ? std::cos(2 * th) : std::cos(th)) + 0.05 * std::sin(2 * th);
    EXPECT_NEAR(f.ra.REFS(1, 2, 1), want, 2e-4);
  }
}

// Time of flight: t = Zero + Zero_irf + Dtt1 d + Dtt2 d^2; with the thermal
// and epithermal parts (Npr 10) n = erfc(wcross (xcross - 1/d)) / 2 and
// t = n (Z + Dtt1 d) + (1 - n) (Zerot + Zerot_irf + Dtt1t d - Dtt2t / d),
// xcross and wcross each the pattern's value plus the resolution file's.
TEST(CompleteReflection, TimeOfFlightPositionsTakeTheFixedTerms) {
  for (int npr : {9, 10}) {
    SCOPED_TRACE("Npr " + std::to_string(npr));
    Reflection_List_Fixture f(1, 20);
    f.phase(1, "P m -3 m", {{4.0f, 4.0f, 4.0f}}, {{90, 90, 90}});
    auto& pat = f.job.Patterns(1);
    pat.Uni = 1;
    pat.Npr = npr;
    pat.Thmin = 1000.0f;
    pat.Thmax = 60000.0f;
    pat.Pattern_Lambda(1) = 1.0f;
    pat.Dtt1 = 10000.0f;
    pat.Dtt2 = -2.0f;
    pat.Dtt1t = 9800.0f;
    pat.Dtt2t = 30.0f;
    auto& g = pat.Pattern_Values;
    g(1) = 5.0f;  // Zero
    pat.Pcr.IRF_Zero = -3.0f;
    g(4) = 12.0f;  // Zerot
    pat.Pcr.IRF_Zerot = 4.0f;
    g(7) = 0.3f;  // xcross
    pat.Pcr.IRF_Xcross = 0.2f;
    g(8) = 6.0f;  // wcross
    pat.Pcr.IRF_Wcross = 2.0f;
    int n = 0;
    const auto c = candidate(f, 2, 0, 0);  // d = 2 A
    ASSERT_EQ(Complete_Reflection(1, 1, c, n, Default_Reflection_Hooks(), f.job, f.ra), 1);
    const double d = 2.0, z = 5.0 - 3.0;
    double want = z + 10000.0 * d - 2.0 * d * d;
    if (npr == 10) {
      const double nn = 0.5 * std::erfc(8.0 * (0.5 - 1 / d));
      want = nn * (z + 10000.0 * d) + (1 - nn) * (16.0 + 9800.0 * d - 30.0 / d);
    }
    EXPECT_NEAR(f.ra.REFS(1, 2, 1), want, 0.02);
  }
}

// Widths by the phase's profile function.  A Gaussian function (Npr 5 here)
// takes the Caglioti width H^2 = U tan^2 + V tan + W alone, whatever X; the
// Thompson-Cox-Hastings function (7) adds for a layered phase, to a
// reflection off the rows of its axis, the Gaussian term
// ((360/pi) lambda l c*^2 d / cos theta)^2 of the profile model.
TEST(CompleteReflection, WidthsFollowTheProfileFunction) {
  struct Case {
    int npr, layer_axis;
    int h, k, l;
    bool layer_term, tch;
  };
  const Case cases[] = {{5, 0, 1, 0, 2, false, false}, {7, 0, 1, 0, 2, false, true}, {7, 3, 1, 0, 2, true, true},
                        {7, 3, 0, 0, 2, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("Npr " + std::to_string(c.npr) + ", axis " + std::to_string(c.layer_axis) + ", hkl " +
                 std::to_string(c.h) + std::to_string(c.k) + std::to_string(c.l));
    Reflection_List_Fixture f(1, 20);
    f.two_theta(10.0f, 120.0f, 1.54056f);
    f.phase(1, "P 4/m m m", {{4.0f, 4.0f, 6.0f}}, {{90, 90, 90}});
    f.job.Phases(1).Layer_Axis = c.layer_axis;
    auto& pp = f.job.Patterns(1).Phase(1);
    pp.Npr = c.npr;
    auto& v = pp.Params.Values;
    v(3) = 0.02f;   // U
    v(4) = -0.01f;  // V
    v(5) = 0.01f;   // W
    v(15) = 0.05f;  // X
    int n = 0;
    ASSERT_EQ(Complete_Reflection(1, 1, candidate(f, c.h, c.k, c.l), n, Default_Reflection_Hooks(), f.job, f.ra), 1);
    const double q = c.h * c.h / 16.0 + c.k * c.k / 16.0 + c.l * c.l / 36.0, d = 1 / std::sqrt(q);
    const double th = std::asin(1.54056 / (2 * d)), tn = std::tan(th);
    double hg2 = 0.02 * tn * tn - 0.01 * tn + 0.01;
    if (c.layer_term) {
      const double bl = 360 / M_PI * 1.54056 * c.l / 36.0 * d / std::cos(th);
      hg2 += bl * bl;
    }
    EXPECT_NEAR(f.ra.HALFG(1, 1), std::sqrt(hg2), 1e-5);
    if (!c.tch) {
      EXPECT_NEAR(f.ra.REFS(1, 1, 1), std::sqrt(hg2), 1e-5);
      continue;
    }
    EXPECT_NEAR(f.ra.HALFL(1, 1), 0.05 * tn, 1e-6);
    float h = 0, eta = 0;
    TCH_Width_Eta(static_cast<float>(std::sqrt(hg2)), static_cast<float>(0.05 * tn), h, eta);
    EXPECT_NEAR(f.ra.REFS(1, 1, 1), h, 1e-5);
  }
}

// Time of flight, back-to-back exponentials (Npr 9): sigma^2 = Sig0 +
// Sig1 d^2 + Sig2 d^4 and, without a Lorentzian part, H = sqrt(8 ln 2
// sigma^2); the rise alpha0 + alpha1/d and the decay beta0 + beta1/d^4 of
// the phase.
TEST(CompleteReflection, TimeOfFlightWidthsOfTheExponentials) {
  Reflection_List_Fixture f(1, 20);
  f.phase(1, "P m -3 m", {{4.0f, 4.0f, 4.0f}}, {{90, 90, 90}});
  auto& pat = f.job.Patterns(1);
  pat.Uni = 1;
  pat.Thmin = 1000.0f;
  pat.Thmax = 60000.0f;
  pat.Pattern_Lambda(1) = 1.0f;
  pat.Dtt1 = 10000.0f;
  auto& pp = pat.Phase(1);
  pp.Npr = 9;
  auto& v = pp.Params.Values;
  v(3) = 2.0f;     // Sig-2
  v(4) = 30.0f;    // Sig-1
  v(5) = 5.0f;     // Sig-0
  v(14) = 0.0f;    // alpha0
  v(36) = 0.13f;   // alpha1
  v(35) = 0.11f;   // beta0
  v(37) = 0.003f;  // beta1
  int n = 0;
  ASSERT_EQ(Complete_Reflection(1, 1, candidate(f, 2, 0, 0), n, Default_Reflection_Hooks(), f.job, f.ra), 1);
  const double d = 2.0, sig2 = 5.0 + 30.0 * d * d + 2.0 * d * d * d * d;
  EXPECT_NEAR(f.ra.REFS(1, 1, 1), std::sqrt(8 * std::log(2.0) * sig2), 1e-3);
  EXPECT_NEAR(f.ra.REFS(1, 5, 1), 0.13 / d, 1e-6);
  EXPECT_NEAR(f.ra.REFS(1, 6, 1), 0.11 + 0.003 / (d * d * d * d), 1e-6);
}

// Npr 13: alpha = 1/(Alpha0 + Alpha1 lambda), beta = 1/Beta0 with
// lambda = 2 sin(theta) d, whatever the sign of the denominators (as the
// profile of each cycle forms them); a denominator of 0 gives 0.
TEST(CompleteReflection, TimeOfFlightModeratorConstants) {
  struct Case {
    float alpha0, alpha1, beta0;
    double alpha, beta;
  };
  // d = 2 (200 of a = 4), 2 sin(theta) of the bank 0.5: lambda = 1.
  const Case cases[] = {
      {0.1f, 0.4f, 0.25f, 1.0 / 0.5, 4.0},
      {-0.5f, 0.2f, -0.25f, 1.0 / -0.3, -4.0},
      {-0.4f, 0.4f, 0.0f, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha0);
    Reflection_List_Fixture f(1, 20);
    f.phase(1, "P m -3 m", {{4.0f, 4.0f, 4.0f}}, {{90, 90, 90}});
    auto& pat = f.job.Patterns(1);
    pat.Uni = 1;
    pat.Thmin = 1000.0f;
    pat.Thmax = 60000.0f;
    pat.Pattern_Lambda(1) = 1.0f;
    pat.Dtt1 = 10000.0f;
    pat.Pattern_Values(9) = 0.5f;  // the bank's 2 sin(theta)
    auto& pp = pat.Phase(1);
    pp.Npr = 13;
    auto& v = pp.Params.Values;
    v(14) = c.alpha0;
    v(36) = c.alpha1;
    v(35) = c.beta0;
    int n = 0;
    ASSERT_EQ(Complete_Reflection(1, 1, candidate(f, 2, 0, 0), n, Default_Reflection_Hooks(), f.job, f.ra), 1);
    EXPECT_NEAR(f.ra.REFS(1, 5, 1), c.alpha, 1e-5);
    EXPECT_NEAR(f.ra.REFS(1, 6, 1), c.beta, 1e-5);
  }
}

// Energy dispersive, a Gaussian function (Npr 5): H^2 = W + V E0 + U E0^2 in
// E0 = Dtt1/d.
TEST(CompleteReflection, EnergyWidthsInTheEnergyOfTheReflection) {
  Reflection_List_Fixture f(1, 20);
  f.phase(1, "P m -3 m", {{4.0f, 4.0f, 4.0f}}, {{90, 90, 90}});
  auto& pat = f.job.Patterns(1);
  pat.Uni = 2;
  pat.Thmin = 5.0f;
  pat.Thmax = 100.0f;
  pat.Pattern_Lambda(1) = 1.0f;
  pat.Dtt1 = 71.0f;  // hc / (2 sin 5 degrees), keV A
  auto& pp = pat.Phase(1);
  pp.Npr = 5;
  auto& v = pp.Params.Values;
  v(3) = 2e-5f;  // U
  v(4) = 1e-3f;  // V
  v(5) = 0.04f;  // W
  int n = 0;
  ASSERT_EQ(Complete_Reflection(1, 1, candidate(f, 2, 0, 0), n, Default_Reflection_Hooks(), f.job, f.ra), 1);
  const double e0 = 71.0 / 2.0;
  EXPECT_NEAR(f.ra.REFS(1, 2, 1), e0, 1e-3);
  EXPECT_NEAR(f.ra.REFS(1, 1, 1), std::sqrt(0.04 + 1e-3 * e0 + 2e-5 * e0 * e0), 1e-5);
}

TEST(CompleteReflection, SpecialReflectionsGetTheirCodes) {
  Reflection_List_Fixture f(1, 20);
  f.two_theta(10.0f, 120.0f, 1.54056f);
  f.phase(1, "P m -3 m", {{4.0f, 4.0f, 4.0f}}, {{90, 90, 90}});
  auto& pp = f.job.Patterns(1).Phase(1);
  // 100 is listed twice: each entry is compared, the last equal one holds.
  pp.Nsp_Ref = 4;
  pp.Special_Reflections = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 0, 0, 0}};
  const auto hooks = Default_Reflection_Hooks();
  int n = 0;
  const int hkl[4][3] = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}};
  for (const auto& r : hkl) {
    auto c = candidate(f, r[0], r[1], r[2]);
    c.code_base = 40;
    Complete_Reflection(1, 1, c, n, hooks, f.job, f.ra);
  }
  ASSERT_EQ(n, 4);
  const int want[4] = {56, 46, 51, 0};  // base + 16, 6, 11; 200 is not special
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(f.ra.SPEC_REF(i, 1), i <= 3);
    EXPECT_EQ(f.ra.ICOD(i, 1), want[i - 1]);
  }
}

TEST(CompleteReflection, ProfileMatchingOnAFlatPoint) {
  // Y = BK at the nearest point: FF = 0.001 / (MLT F scale CORR)
  Reflection_List_Fixture f(1, 20, 101);
  f.two_theta(10.0f, 60.0f, 1.54056f);
  auto& pat = f.job.Patterns(1);
  pat.Const_Step = 1;
  pat.Step = 0.5f;
  for (int i = 1; i <= 101; ++i) {
    f.ra.TXV(i, 1) = 10.0f + 0.5f * (i - 1);
    f.ra.Y(i, 1) = f.ra.BK(i, 1) = 250.0f;
  }
  f.phase(1, "P m -3 m", {{4.0f, 4.0f, 4.0f}}, {{90, 90, 90}});
  f.job.Phases(1).Jbt = 2;
  pat.Phase(1).Params.Values(1) = 0.25f;
  auto hooks = Default_Reflection_Hooks();
  hooks.Preferred_Orientation = [&](int p, int, int i, int, float, const korv::Vec3f&) { f.ra.CORR(i, p) = 0.8f; };
  int n = 0;
  ASSERT_EQ(Complete_Reflection(1, 1, candidate(f, 1, 1, 0), n, hooks, f.job, f.ra), 1);
  const double th = std::asin(1.54056 * std::sqrt(2.0) / 8.0);
  const double lp = 1 / (2 * std::sin(th) * std::sin(th) * std::cos(th));  // Cthm 0
  EXPECT_NEAR(f.ra.FF(1, 1), 0.001 / (6 * lp * 0.25 * 0.8), 1e-8);
}

TEST(CompleteReflection, PositionThatIsNotANumberStopsTheRun) {
  Reflection_List_Fixture f(1, 20);
  f.two_theta(10.0f, 60.0f, 1.54056f);
  f.phase(1, "P m -3 m", {{4.0f, 4.0f, 4.0f}}, {{90, 90, 90}});
  f.job.Patterns(1).Pattern_Values(1) = std::numeric_limits<float>::quiet_NaN();
  int n = 0;
  EXPECT_THROW(Complete_Reflection(1, 1, candidate(f, 1, 0, 0), n, Default_Reflection_Hooks(), f.job, f.ra),
               Run_Abort);
  EXPECT_EQ(n, 0) << "nothing stored";
}

TEST(CompleteReflection, PseudoVoigtWidthAtItsLimits) {
  // Thompson, Cox, Hastings (1987): H = (sum of the six terms)^(1/5); pure
  // Gauss gives H_G and eta 0, pure Lorentz H_L and eta 1.36603 - 0.47719 +
  // 0.11116 = 1.
  struct Case {
    float hg, hl, h, eta;
  };
  const Case cases[] = {{0.3f, 0.0f, 0.3f, 0.0f}, {0.0f, 0.2f, 0.2f, 1.0f}};
  for (const auto& c : cases) {
    float h = 0, eta = 0;
    TCH_Width_Eta(c.hg, c.hl, h, eta);
    EXPECT_NEAR(h, c.h, 1e-6);
    EXPECT_NEAR(eta, c.eta, 1e-5);
  }
  // equal widths: H = 0.1 (1 + 2.69269 + 2.42843 + 4.47163 + 0.07842 + 1)^(1/5)
  float h = 0, eta = 0;
  TCH_Width_Eta(0.1f, 0.1f, h, eta);
  EXPECT_NEAR(h, 0.1 * std::pow(11.67117, 0.2), 1e-6);
}


}  // namespace refine_reflection_completion_test
