#include "refine_peak_shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "korv_tof_profiles.h"
#include "refine_job_model.h"
#include "refine_peak_shapes_data.h"
#include "refine_shell_state.h"

namespace refine {
namespace refine_peak_shapes_test {

constexpr double kPi = 3.14159265358979323846;

// R(m) = Gamma(m)/Gamma(m - 1/2) from the C library's log-gamma.
double ratio(double m) { return std::exp(std::lgamma(m) - std::lgamma(m - 0.5)); }

class PeakShapes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Create_Job_Model(Job, 1, 1, 0));
    Profile_State = Profile_State_Type{};
    Profile_State.phase = 1;
    Numerical_Profile = Numerical_Profile_Type{};
  }
  Pattern_Phase_Type& phase() { return Job.Patterns(1).Phase(1); }

  // Value of code at delta for width h (state filled as a point routine does).
  float value(int code, float delta, float h) {
    Profile_State.delta = delta;
    Profile_State.fwhm = h;
    const float u = delta / h;
    return Profile_Value(1, code, u * u, 30.0f);
  }

  // Area of code over the whole line, by the substitution delta = (h/2) tan(t),
  // which keeps Lorentzian tails finite (Simpson's rule in t).
  double area(int code, float h) {
    const int n = 200000;
    const double a = -kPi / 2 + 1e-9, b = kPi / 2 - 1e-9, dt = (b - a) / n;
    double s = 0.0;
    for (int i = 0; i <= n; ++i) {
      const double t = a + i * dt;
      const double c = std::cos(t);
      const double delta = 0.5 * h * std::tan(t);
      const double f = value(code, static_cast<float>(delta), h) * 0.5 * h / (c * c);
      s += f * (i == 0 || i == n ? 1.0 : (i % 2 ? 4.0 : 2.0));
    }
    return s * dt / 3.0;
  }
};

TEST(PearsonRatioTable, EveryEntryAgreesWithTheGammaFunction) {
  for (int j = 1; j + 1 < Pearson_Ratio_Entries; ++j) {
    const double m = 0.60 + 0.02 * j;
    SCOPED_TRACE("m = " + std::to_string(m));
    EXPECT_NEAR(Pearson_Ratio_Table[j], ratio(m), 2e-7 * ratio(m));
    const double h = 1e-5;
    const double slope = (ratio(m + h) - ratio(m - h)) / (2 * h);
    EXPECT_NEAR(Pearson_Ratio_Slope_Table[j], slope, 1e-6 * std::fabs(slope) + 1e-7);
  }
  // The ends of the table are the published values (within 1e-4 of the
  // gamma and digamma functions).
  const struct {
    int j;
    double r, slope;
  } ends[] = {{0, 0.156535, 1.390576}, {51, 0.949484, 0.511296}};
  for (const auto& e : ends) {
    EXPECT_NEAR(Pearson_Ratio_Table[e.j], e.r, 1e-7) << e.j;
    EXPECT_NEAR(Pearson_Ratio_Slope_Table[e.j], e.slope, 1e-7) << e.j;
    EXPECT_NEAR(e.r, ratio(0.60 + 0.02 * e.j), 1e-4);
  }
  // R(1) = 1/sqrt(pi), R(3/2) = sqrt(pi)/2, R'(1) = R(1) (psi(1) - psi(1/2)) = 2 ln 2/sqrt(pi).
  EXPECT_NEAR(Pearson_Ratio_Table[20], 1.0 / std::sqrt(kPi), 1e-7);
  EXPECT_NEAR(Pearson_Ratio_Table[45], std::sqrt(kPi) / 2, 1e-7);
  EXPECT_NEAR(Pearson_Ratio_Slope_Table[20], 2 * std::log(2.0) / std::sqrt(kPi), 1e-7);
}

TEST_F(PeakShapes, PeakValuesOfTheClosedForms) {
  const float h = 0.25f;
  const double k2 = 4 * (std::sqrt(2.0) - 1), k3 = 4 * (std::pow(2.0, 2.0 / 3.0) - 1);
  struct Case {
    int code;
    float eta;
    double peak;  // height times H
  } cases[] = {
      {0, 0.0f, 2 * std::sqrt(std::log(2.0) / kPi)},   // 0.93943727
      {1, 0.0f, 2 / kPi},                               // 0.63661975
      {2, 0.0f, 2 * std::sqrt(k2) / kPi},               // 1/integral of (1 + k x^2)^-2
      {3, 0.0f, std::sqrt(k3) / 2},                     // 1/integral of (1 + k x^2)^-3/2
      {5, 0.5f, 0.5 * (2 * std::sqrt(std::log(2.0) / kPi) + 2 / kPi)},
      {5, 0.0f, 2 * std::sqrt(std::log(2.0) / kPi)},
      {5, 1.0f, 2 / kPi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code) + " eta " + std::to_string(c.eta));
    phase().Cur_Shape1 = c.eta;
    EXPECT_NEAR(value(c.code, 0.0f, h), c.peak / h, 1e-6 * c.peak / h);
  }
  EXPECT_NEAR(value(0, 0.0f, 1.0f), 0.93943727, 1e-7);
  EXPECT_NEAR(value(1, 0.0f, 1.0f), 0.63661975, 1e-7);
}

TEST_F(PeakShapes, HalfMaximumAtHalfTheWidth) {
  const float h = 0.4f;
  for (int code : {0, 1, 2, 3, 5, 6}) {
    SCOPED_TRACE(code);
    phase().Cur_Shape1 = code == 6 ? 2.3f : 0.4f;
    if (code == 6) Pearson_VII_Value(1);
    EXPECT_NEAR(value(code, 0.5f * h, h) / value(code, 0.0f, h), 0.5, 2e-6);
  }
}

TEST_F(PeakShapes, UnitAreas) {
  struct Case {
    int code;
    float eta;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {5, 0.3f}, {5, 0.9f}, {6, 1.0f}, {6, 1.5f}, {6, 2.7f}, {6, 3.1f},
               {6, 9.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code) + " eta/m " + std::to_string(c.eta));
    phase().Cur_Shape1 = c.eta;
    if (c.code == 6) Pearson_VII_Value(1);
    EXPECT_NEAR(area(c.code, 0.3f), 1.0, 2e-4);
  }
}

TEST_F(PeakShapes, PearsonSevenMatchesTheClosedShapes) {
  // m = 1.5 is code 3, m = 1 is code 1 (R(1) = 1/sqrt(pi)).
  const struct {
    float m;
    int code;
  } pairs[] = {{1.5f, 3}, {1.0f, 1}};
  for (const auto& p : pairs) {
    phase().Cur_Shape1 = p.m;
    Pearson_VII_Value(1);
    for (float delta : {0.0f, 0.05f, 0.2f, 0.7f, 3.0f}) {
      SCOPED_TRACE("m " + std::to_string(p.m) + " delta " + std::to_string(delta));
      const float v6 = value(6, delta, 0.3f), d6 = Profile_State.dprdx;
      const float vc = value(p.code, delta, 0.3f), dc = Profile_State.dprdx;
      EXPECT_NEAR(v6, vc, 2e-6f * vc);
      EXPECT_NEAR(d6, dc, 2e-6f * dc);
    }
  }
}

TEST_F(PeakShapes, PearsonConstantsAgainstTheGammaFunction) {
  // At the tabulated m, and raised from them by the recursion (2.0 and 2.62:
  // one step, 3.1: two), R is exact; between the entries it is interpolated
  // linearly in steps of 0.02, good to about 1e-3 of R and 0.02 in c5 where
  // R' bends most (m near 0.6).
  const struct {
    double m;
    double tol7, tol5;
  } cases[] = {{1.0, 2e-6, 2e-4},   {1.36, 2e-6, 2e-4}, {1.62, 2e-6, 2e-4},
               {2.0, 2e-6, 2e-4},  {2.62, 2e-6, 2e-4},  {3.1, 2e-6, 2e-4},  {0.73, 1e-3, 2e-2},
               {1.37, 1e-4, 2e-3}, {1.61, 1e-3, 2e-2},  {2.45, 1e-4, 2e-3}, {7.33, 1e-3, 2e-2}};
  for (const auto& cs : cases) {
    const double m = cs.m;
    SCOPED_TRACE("m = " + std::to_string(m));
    korv::Vec<float, 7> c{};
    ASSERT_TRUE(Pearson_VII_Constants(static_cast<float>(m), c));
    const double p = std::pow(2.0, 1.0 / m), r2 = p - 1, r = std::sqrt(r2);
    const double c2 = std::log(2.0) * p / (2 * r2);
    EXPECT_NEAR(c(1), r, 1e-6 * r);
    EXPECT_NEAR(c(2), c2, 2e-6 * c2);
    EXPECT_NEAR(c(3), 4 * std::log(2.0) * p / m, 2e-6 * p);
    EXPECT_NEAR(c(4), 4 * m * r2, 2e-6 * m * r2);
    EXPECT_NEAR(c(6), 4 * r2, 2e-6 * r2);
    const double c7 = 2 * ratio(m) * r / std::sqrt(kPi);
    EXPECT_NEAR(c(7), c7, cs.tol7 * c7);
    // c5 is d ln c7 / dm.
    const double h = 1e-5;
    const auto lnc7 = [](double u) { return std::log(2 * ratio(u) * std::sqrt(std::pow(2.0, 1.0 / u) - 1) / std::sqrt(kPi)); };
    const double c5 = (lnc7(m + h) - lnc7(m - h)) / (2 * h);
    EXPECT_NEAR(c(5), c5, cs.tol5);
  }
  // At m = 0.6 (and m' = 0.6 after the recursion) the constants take the
  // table's first entry: R = 0.156535, R' = 1.390576, so
  // c5 = R'/R + d ln r/dm with d ln r/dm = -ln 2 2^(1/m)/(2 m^2 (2^(1/m) - 1)).
  {
    const double m = 0.6, R = 0.156535, Rp = 1.390576;
    korv::Vec<float, 7> c{};
    ASSERT_TRUE(Pearson_VII_Constants(static_cast<float>(m), c));
    const double p = std::pow(2.0, 1.0 / m), r = std::sqrt(p - 1);
    const double c7 = 2 * R * r / std::sqrt(kPi);
    const double c5 = Rp / R - std::log(2.0) * p / (2 * m * m * (p - 1));
    EXPECT_NEAR(c(7), c7, 1e-6 * c7);
    EXPECT_NEAR(c(5), c5, 2e-6 * std::fabs(c5));
  }
}

TEST_F(PeakShapes, PearsonExponentBelowTheTableStopsTheRun) {
  phase().Cur_Shape1 = 0.6f;
  EXPECT_NO_THROW(Pearson_VII_Value(1));
  for (float m : {0.59f, 0.0f, -1.0f, std::nanf("")}) {
    SCOPED_TRACE(m);
    phase().Cur_Shape1 = m;
    try {
      Pearson_VII_Value(1);
      ADD_FAILURE() << "no stop";
    } catch (const Run_Abort& a) {
      EXPECT_EQ(a.message, " Pearson VII M-value unacceptable!");
    }
  }
}

TEST_F(PeakShapes, IllegalCodesStopTheRun) {
  for (int code : {14, -1, 100}) {
    SCOPED_TRACE(code);
    try {
      value(code, 0.0f, 1.0f);
      ADD_FAILURE() << "no stop";
    } catch (const Run_Abort& a) {
      EXPECT_EQ(a.message, " Illegal profile function request");
    }
  }
}

// dprdx = -(d Omega/dq)/Omega, against a central difference in q.
TEST_F(PeakShapes, LogarithmicDerivativeAgainstDifferences) {
  struct Case {
    int code;
    float eta;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {5, 0.35f}, {6, 0.8f}, {6, 2.2f}, {11, 0.3f}};
  const float h = 0.5f;
  for (const Case& c : cases) {
    phase().Cur_Shape1 = c.eta;
    phase().Cur_Shape2 = 0.7f;
    Profile_State.fwhm_right = 0.6f;
    if (c.code == 6) Pearson_VII_Value(1);
    for (double q : {0.01, 0.2, 1.0, 4.0}) {
      for (double sign : {-1.0, 1.0}) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " q " + std::to_string(q) + " side " + std::to_string(sign));
        Profile_State.delta = static_cast<float>(sign * std::sqrt(q) * h);
        Profile_State.fwhm = h;
        const double eps = 0.05 * std::min(q, 0.05);
        const double v = Profile_Value(1, c.code, static_cast<float>(q), 30.0f);
        const double d = Profile_State.dprdx;
        const double vp = Profile_Value(1, c.code, static_cast<float>(q + eps), 30.0f);
        const double vm = Profile_Value(1, c.code, static_cast<float>(q - eps), 30.0f);
        const double fd = -(vp - vm) / (2 * eps) / v;
        EXPECT_NEAR(d, fd, 2e-3 * std::fabs(fd) + 1e-4);
      }
    }
  }
}

TEST_F(PeakShapes, SplitPseudoVoigtSidesAndArea) {
  phase().Cur_Shape1 = 0.2f;   // left
  phase().Cur_Shape2 = 0.8f;   // right
  const float hl = 0.2f, hr = 0.5f;
  // Normalisation by hand: each half of a unit-height pseudo-Voigt of FWHM H
  // has area H/4 (eta pi + (1 - eta) sqrt(pi/ln 2)).
  const double a = std::sqrt(kPi / std::log(2.0));
  const double norm = hl / 4 * (0.2 * kPi + 0.8 * a) + hr / 4 * (0.8 * kPi + 0.2 * a);
  Profile_State.fwhm_right = hr;
  EXPECT_NEAR(value(11, 0.0f, hl), 1.0 / norm, 1e-5 / norm);
  // Left side at delta = -x: eta_l with the left width.
  for (float x : {0.05f, 0.1f, 0.3f}) {
    SCOPED_TRACE(x);
    const double ql = (x / hl) * (x / hl), qr = (x / hr) * (x / hr);
    Profile_State.delta = -x;
    Profile_State.fwhm = hl;
    EXPECT_NEAR(Profile_Value(1, 11, static_cast<float>(ql), 30.0f),
                (0.2 / (1 + 4 * ql) + 0.8 * std::exp(-4 * std::log(2.0) * ql)) / norm, 1e-5 / norm);
    Profile_State.delta = x;
    EXPECT_NEAR(Profile_Value(1, 11, static_cast<float>(qr), 30.0f),
                (0.8 / (1 + 4 * qr) + 0.2 * std::exp(-4 * std::log(2.0) * qr)) / norm, 1e-5 / norm);
  }
  // Whole area with the width of each side.
  const int n = 400000;
  double s = 0.0;
  const double lo = -kPi / 2 + 1e-9, dt = (kPi - 2e-9) / n;
  for (int i = 0; i <= n; ++i) {
    const double t = lo + i * dt, c = std::cos(t);
    const double w = t <= 0 ? hl : hr;
    const double delta = 0.5 * w * std::tan(t);
    Profile_State.delta = static_cast<float>(delta);
    Profile_State.fwhm = hl;
    const double q = (delta / w) * (delta / w);
    s += Profile_Value(1, 11, static_cast<float>(q), 30.0f) * 0.5 * w / (c * c) *
         (i == 0 || i == n ? 0.5 : 1.0);
  }
  EXPECT_NEAR(s * dt, 1.0, 2e-4);
}

TEST_F(PeakShapes, TripledPseudoVoigt) {
  phase().Cur_Shape1 = 0.4f;
  const float h = 0.3f;
  // X = Y = 0 is code 5.
  for (float delta : {0.0f, 0.1f, -0.25f}) {
    Profile_State.x3 = Profile_State.y3 = 0.0f;
    Profile_State.d3 = 0.1f;
    const float v4 = value(4, delta, h), d4 = Profile_State.dprdx;
    const float v5 = value(5, delta, h), d5 = Profile_State.dprdx;
    EXPECT_FLOAT_EQ(v4, v5);
    EXPECT_FLOAT_EQ(d4, d5);
  }
  // Unit area for any X, Y, D, and the four derivatives against differences.
  Profile_State.x3 = 0.2f;
  Profile_State.y3 = 0.15f;
  Profile_State.d3 = 0.12f;
  EXPECT_NEAR(area(4, h), 1.0, 2e-4);
  const auto omega = [&](float eta, float x, float y, float d, float delta) {
    phase().Cur_Shape1 = eta;
    Profile_State.x3 = x;
    Profile_State.y3 = y;
    Profile_State.d3 = d;
    return value(4, delta, h) * h;  // before the division by H
  };
  for (float delta : {-0.2f, 0.03f, 0.17f}) {
    SCOPED_TRACE(delta);
    const float eta = 0.4f, x = 0.2f, y = 0.15f, d = 0.12f, e = 1e-3f;
    const double fd[4] = {(omega(eta + e, x, y, d, delta) - omega(eta - e, x, y, d, delta)) / (2 * e),
                          (omega(eta, x + e, y, d, delta) - omega(eta, x - e, y, d, delta)) / (2 * e),
                          (omega(eta, x, y + e, d, delta) - omega(eta, x, y - e, d, delta)) / (2 * e),
                          (omega(eta, x, y, d + e, delta) - omega(eta, x, y, d - e, delta)) / (2 * e)};
    omega(eta, x, y, d, delta);
    for (int sel = 1; sel <= 4; ++sel) {
      float out = -99.0f;
      Tripled_PV_Derivatives(1, sel, out);
      EXPECT_NEAR(out, fd[sel - 1], 2e-3 * std::fabs(fd[sel - 1]) + 2e-3) << "selector " << sel;
    }
    float untouched = -99.0f;
    Tripled_PV_Derivatives(1, 5, untouched);
    EXPECT_EQ(untouched, -99.0f);
  }
}

TEST_F(PeakShapes, NumericalProfile) {
  // Two profiles at 20 and 60 degrees on x = -2, -1, 0, 1, 2 (units of H).
  Numerical_Profile_Type& np = Numerical_Profile;
  np.nx = 5;
  np.np = 2;
  const float xs[] = {-2, -1, 0, 1, 2};
  const float p1[] = {0.0f, 0.2f, 1.0f, 0.2f, 0.0f};
  const float p2[] = {0.1f, 0.4f, 0.8f, 0.4f, 0.1f};
  for (int i = 1; i <= 5; ++i) {
    np.X(i) = xs[i - 1];
    np.P(i, 1) = p1[i - 1];
    np.P(i, 2) = p2[i - 1];
  }
  np.Tth(1) = 20.0f;
  np.Tth(2) = 60.0f;
  const float h = 0.5f;
  auto at = [&](float x, float position) {
    Profile_State.delta = x * h;
    Profile_State.fwhm = h;
    return Profile_Value(1, 8, x * x, position) * h;
  };
  struct Case {
    float x, position;
    double expect;  // by hand: linear in x between abscissae, in 2theta between profiles
  } cases[] = {
      {-2.0f, 20.0f, 0.0},           // first abscissa: first value
      {-2.0f, 60.0f, 0.1},
      {-2.5f, 40.0f, 0.0},           // below the table
      {2.0f, 40.0f, 0.0},            // at the last abscissa
      {3.0f, 40.0f, 0.0},            // beyond it
      {0.5f, 20.0f, 0.6},            // (1.0 + 0.2)/2
      {0.5f, 40.0f, 0.6},            // halfway: (0.9 + 0.3)/2
      {-0.5f, 50.0f, 0.5 * (0.75 * 0.4 + 0.25 * 0.2) + 0.5 * (0.75 * 0.8 + 0.25 * 1.0)},
      {0.5f, 60.0f, 0.6},
      {-1.5f, 60.0f, 0.25},
      {-1.5f, 80.0f, 0.25},          // past the last angle: the last profile
      // before the first angle: w = (position - 20)/40 < 0 extrapolates
      // from the first two profiles
      {-1.5f, 5.0f, 0.1 - 0.375 * (0.25 - 0.1)},  // w = -0.375: 0.04375
      {0.0f, 10.0f, 1.0 - 0.25 * (0.8 - 1.0)},    // w = -0.25: 1.05
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("x " + std::to_string(c.x) + " at " + std::to_string(c.position));
    EXPECT_NEAR(at(c.x, c.position), c.expect, 1e-6);
  }
  // dprdx = -(dOmega/dq)/Omega with q = x^2: slope -0.8 per H at x = 0.5, 20 degrees.
  at(0.5f, 20.0f);
  EXPECT_NEAR(Profile_State.dprdx, 0.8 / (2 * 0.5 * 0.6), 1e-5);
  at(2.5f, 20.0f);
  EXPECT_EQ(Profile_State.dprdx, 0.0f);
  // One profile: the position is not read.
  np.np = 1;
  EXPECT_NEAR(at(-1.5f, 20.0f), 0.1, 1e-6);
  EXPECT_NEAR(at(-1.5f, 170.0f), 0.1, 1e-6);
}

TEST_F(PeakShapes, AxialDivergenceAndTimeOfFlightShapesHaveUnitArea) {
  // Code 7 without asymmetry is the normalised pseudo-Voigt of code 5 (to the
  // rounding of the point position 40 + delta in single precision).
  phase().Cur_Shape1 = 0.3f;
  Profile_State.use_asym = false;
  Profile_State.tth_peak = 40.0f;
  for (float delta : {0.0f, 0.05f, -0.12f}) {
    Profile_State.tth_point = 40.0f + delta;
    const float v7 = value(7, delta, 0.2f);
    EXPECT_NEAR(v7, value(5, delta, 0.2f), 5e-5f * v7);
  }
  // Back-to-back exponentials with a Gaussian (Lorentzian part off): area 1.
  korv::TOF_Lorentzian_Active = false;
  Profile_State.tof_alpha = 0.2f;
  Profile_State.tof_beta = 0.05f;
  Profile_State.tof_fwhm = 8.0f;
  Profile_State.tof_eta = 0.0f;
  double s = 0.0;
  for (int i = -4000; i <= 4000; ++i) s += value(9, 0.05f * i, 1.0f) * 0.05;
  EXPECT_NEAR(s, 1.0, 1e-3);
}

TEST(GaussAsymmetryTerms, HandValues) {
  const struct {
    float z;
  } cases[] = {{0.0f}, {0.5f}, {-1.2f}, {2.0f}};
  for (const auto& c : cases) {
    float fa = 0, fb = 0;
    const double e = std::exp(-double(c.z) * c.z);
    EXPECT_NEAR(Gauss_Asymmetry_Terms(c.z, fa, fb), e, 1e-7);
    EXPECT_NEAR(fa, 2 * c.z * e, 1e-6);
    EXPECT_NEAR(fb, 2 * c.z * e * (4 * c.z * c.z - 3), 1e-6);
  }
  float fa = 0, fb = 0;
  EXPECT_NEAR(Gauss_Asymmetry_Terms(0.5f, fa, fb), 0.77880078, 1e-7);
  EXPECT_NEAR(fb, -1.5576016, 1e-6);
}

TEST(QuadraticFormSigma, ReadsTheUpperTriangle) {
  korv::Array2<float> m(6, 6, 0.0f);
  for (int i = 1; i <= 6; ++i) m(i, i) = static_cast<float>(i);
  m(1, 2) = 0.5f;
  m(2, 1) = 100.0f;  // below the diagonal: not read
  m(3, 6) = -0.25f;
  korv::Vec<float, 6> v{{1, 2, 1, 0, 0, 2}};
  // v'Mv = 1 + 2*4 + 3 + 6*4 + 2*(0.5*1*2) + 2*(-0.25*1*2) = 36 + 2 - 1 = 37.
  EXPECT_NEAR(Quadratic_Form_Sigma(m, v, 4.0f), std::sqrt(37.0 * 4.0), 1e-5);
  m(1, 1) = -100.0f;  // a negative form gives 0
  EXPECT_EQ(Quadratic_Form_Sigma(m, v, 1.0f), 0.0f);
}

}  // namespace refine_peak_shapes_test

}  // namespace refine
