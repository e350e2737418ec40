// The lean routines of calculation modes 1, 5 and >= 10 against the
// general profile routines and against central differences, on the LaMnO3
// neutron grid (a = 5.7327, b = 7.67381, c = 5.53544 A, 1.5403 A).
#include "refine_profile_modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korv_powderprofiles_finger.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_messages.h"
#include "refine_peak_shapes.h"
#include "refine_profile_points.h"
#include "refine_profile_reflections.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"

namespace refine {
namespace refine_profile_modes_test {

constexpr double kDeg = 57.29577951308232;
// 1/a^2, 1/b^2, 1/c^2 of the LaMnO3 cell
constexpr double kMetric[3] = {1 / (5.7327 * 5.7327), 1 / (7.67381 * 7.67381), 1 / (5.53544 * 5.53544)};

struct Param {
  const char* name;
  int slot;
  bool pattern;
  float step;
  double tol = 1e-3;  // of the largest difference
};

class LeanModes : public ::testing::Test {
 protected:
  void SetUp() override {
    Job = Job_Model_Type{};
    ASSERT_TRUE(Create_Job_Model(Job, 1, 1, 0));
    Run_Dimensions.NPATT = 1;
    Run_Dimensions.MaxPOINT = 21000;
    Run_Dimensions.MaxREFLX = 2000;
    Run_Dimensions.MaxPARAM = 80;
    Run_Dimensions.MaxOVERL = 1000;
    ASSERT_TRUE(Allocate_Run_Arrays(Job));
    Profile_State = Profile_State_Type{};
    Profile_Cycle = Profile_Cycle_Type{};
    Reflection_Structure_Factor = nullptr;
    Message_Sink = [](std::string_view) {};
    Refine_Pattern_Type& p = pat();
    p.Uni = 0;
    p.Wdt = 2000.0f;  // every tail reaches every point: no window jumps under the differences
    p.AsyLim = 0.0f;
    p.Pattern_Lambda(1) = 1.5403f;
    p.Ratio(2) = 0.0f;
    p.Pattern_Values(Pattern_Slot_Lambda) = 1.5403f;
    Job.Phases(1).Jbt = 2;
    pp().Contribution = 1;
    for (int i = 0; i < 3; ++i) v(Slot_Cell_A + i) = static_cast<float>(kMetric[i]);
    // 20 .. 44.95 deg in 0.05 deg steps, reflections between 22 and 43 deg
    p.Const_Step = 1;
    p.Thmin = 20.0f;
    p.Step = 0.05f;
    p.NPTS = 500;
    p.Thmax = 20.0f + 0.05f * 499;
    for (int j = 1; j <= p.NPTS; ++j) {
      Run_Arrays.TXV(j, 1) = 20.0f + 0.05f * static_cast<float>(j - 1);
      Run_Arrays.VAR(j, 1) = 1.0f;
      Run_Arrays.Y(j, 1) = 10.0f;
    }
    list_reflections(22.0, 43.0, 8);
    v(Slot_Scale) = 1.5f;
    v(Slot_U) = 0.05f;
    v(Slot_V) = -0.06f;
    v(Slot_W) = 0.04f;
  }
  void TearDown() override {
    Deallocate_Run_Arrays();
    Profile_Cycle = Profile_Cycle_Type{};
    Message_Sink = nullptr;
  }
  // The reflections h, k, l = 0 .. hmax between 2theta lo and hi (deg), in
  // the order of 2theta, with F^2 of five levels.
  void list_reflections(double lo, double hi, int hmax) {
    const double* m = kMetric;
    struct R {
      int h, k, l;
      double tth;
    };
    std::vector<R> r;
    for (int h = 0; h <= hmax; ++h)
      for (int k = 0; k <= hmax; ++k)
        for (int l = 0; l <= hmax; ++l) {
          const double s = std::sqrt(m[0] * h * h + m[1] * k * k + m[2] * l * l) * 1.5403 / 2;
          if (h + k + l == 0 || s >= 1) continue;
          const double tth = 2 * std::asin(s) * kDeg;
          if (tth >= lo && tth <= hi) r.push_back({h, k, l, tth});
        }
    std::stable_sort(r.begin(), r.end(), [](const R& x, const R& y) { return x.tth < y.tth; });
    for (size_t i = 0; i < r.size(); ++i) {
      const int u = static_cast<int>(i) + 1;
      Run_Arrays.IREFS(u, 1) = Pack_Reflection_Code(r[i].h, r[i].k, r[i].l, 1, 1);
      Run_Arrays.REFS(u, 3, 1) = 1.0f;
      Run_Arrays.FF(u, 1) = static_cast<float>(100 + 37 * ((r[i].h + 2 * r[i].k + 3 * r[i].l) % 5));
    }
    pp().Phase_Ref_Count = static_cast<int>(r.size());
  }
  Refine_Pattern_Type& pat() { return Job.Patterns(1); }
  Pattern_Phase_Type& pp() { return Job.Patterns(1).Phase(1); }
  float& v(int slot) { return pp().Params.Values(slot); }

  // Peak shape code npr; code 7 with Lorentzian terms, asymmetry below 35
  // deg and axial divergence; codes 5 and 12 with a mixing that rises with
  // 2theta.
  void shape(int npr) {
    pp().Npr = npr;
    if (npr == 7) {
      v(Slot_X) = 0.02f;
      v(Slot_Y) = 0.03f;
      pat().AsyLim = 35.0f;
      v(Slot_S_L) = 0.02f;
      v(Slot_D_L) = 0.015f;
    } else {
      v(Slot_Shape1) = 0.4f;
      v(Slot_X) = 0.004f;
    }
  }
  // Quartic strain (Str 1, model 2) with xi = 0.3.
  void strain() {
    Job.Phases(1).Str = 1;
    Job.Phases(1).Strain_Model = 2;
    v(Slot_Strain1) = 0.3f;
    v(Slot_Strain1 + 1) = 0.2f;
    v(Slot_Strain1 + 2) = 0.25f;
    v(Slot_Strain1 + 3) = 0.1f;
    v(Slot_Xi) = 0.3f;
  }
  void number(const std::vector<Param>& ps, float mult) {
    Run_Arrays.Param.N_Refined = static_cast<int>(ps.size());
    for (size_t i = 0; i < ps.size(); ++i) {
      const int n = static_cast<int>(i) + 1;
      if (ps[i].pattern) {
        pat().Pattern_Numbers(ps[i].slot) = n;
        pat().Pattern_Codes(ps[i].slot) = mult;
      } else {
        pp().Params.Numbers(ps[i].slot) = n;
        pp().Params.Codes(ps[i].slot) = mult;
      }
    }
  }
  // One cycle in calculation mode `mode`; YC and, when jac is set, the
  // point derivatives.
  std::vector<float> cycle(int mode, korv::Array2<float>* jac = nullptr) {
    pat().Calc_Mode = mode;
    int g = 0, l = 0;
    for (int u = 1; u <= pp().Phase_Ref_Count; ++u) Reflection_Profile_CW(u, 1, g, l);
    Order_Contributing_Reflections(1, pat().NPTS);
    Profile_Cycle.Jacobian = jac;
    Evaluate_Pattern_Profile(1, g, l);
    Profile_Cycle.Jacobian = nullptr;
    std::vector<float> y(static_cast<size_t>(pat().NPTS));
    for (int j = 1; j <= pat().NPTS; ++j) y[static_cast<size_t>(j - 1)] = Run_Arrays.YC(j, 1);
    return y;
  }
  bool lean_chosen(int mode) {
    pat().Calc_Mode = mode;
    Reflection_Profile_Fn r = &Reflection_Profile_CW;
    Point_Profile_Fn p = &Point_Profile_CW;
    Choose_Profile_Routines(1, r, p);
    return r != &Reflection_Profile_CW && p != &Point_Profile_CW;
  }
};

const std::vector<Param> kCommon = {
    {"Scale", Slot_Scale, false, 1e-2f},   {"U", Slot_U, false, 1e-3f},
    {"V", Slot_V, false, 1e-3f},           {"W", Slot_W, false, 1e-3f},
    {"GauSiz", Slot_GauSiz, false, 1e-3f}, {"Cell_A", Slot_Cell_A, false, 1e-5f},
    {"Zero", Pattern_Slot_Zero, true, 5e-3f}, {"SyCos", Pattern_Slot_SyCos, true, 5e-3f},
    {"SySin", Pattern_Slot_SySin, true, 5e-3f},
};

struct Mode_Case {
  int mode, npr;
  bool strain;
  std::vector<Param> extra;
};

const std::vector<Mode_Case> kModeCases = {
    {1, 5, false, {{"Shape1", Slot_Shape1, false, 1e-2f}, {"X", Slot_X, false, 2e-4f}}},
    {5, 12, false, {{"Shape1", Slot_Shape1, false, 1e-2f}, {"X", Slot_X, false, 2e-4f}}},
    // The axial-divergence shape takes its quadrature order from the range
    // S_L and D_L open: smooth only piecewise in them.
    {1, 7, false,
     {{"X", Slot_X, false, 1e-3f},
      {"Y", Slot_Y, false, 1e-3f},
      {"S_L", Slot_S_L, false, 1e-4f, 1.5e-2},
      {"D_L", Slot_D_L, false, 1e-4f, 1.5e-2}}},
    {11, 7, true,
     {{"X", Slot_X, false, 1e-3f},
      {"Y", Slot_Y, false, 1e-3f},
      {"S_L", Slot_S_L, false, 1e-4f, 1.5e-2},
      {"Strain1", Slot_Strain1, false, 1e-2f},
      {"Strain4", Slot_Strain1 + 3, false, 1e-2f},
      {"xi", Slot_Xi, false, 1e-2f}}},
};

// Same YC and the same derivatives as the general routines.
TEST_F(LeanModes, GiveTheGeneralProfileAndDerivatives) {
  for (const Mode_Case& c : kModeCases) {
    SetUp();
    shape(c.npr);
    if (c.strain) strain();
    std::vector<Param> ps = kCommon;
    ps.insert(ps.end(), c.extra.begin(), c.extra.end());
    number(ps, 1.0f);
    const std::string what = "mode " + std::to_string(c.mode) + " Npr " + std::to_string(c.npr);
    ASSERT_TRUE(lean_chosen(c.mode)) << what;
    const int n = static_cast<int>(ps.size());
    korv::Array2<float> jg(pat().NPTS, n, 0.0f), jl(pat().NPTS, n, 0.0f);
    const std::vector<float> yg = cycle(0, &jg);
    const std::vector<float> yl = cycle(c.mode, &jl);
    float ymax = 0.0f;
    for (size_t j = 0; j < yg.size(); ++j) {
      ymax = std::max(ymax, yg[j]);
      EXPECT_FLOAT_EQ(yl[j], yg[j]) << what << " point " << j + 1;
    }
    EXPECT_GT(ymax, 100.0f) << what;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= pat().NPTS; ++j)
        ASSERT_FLOAT_EQ(jl(j, i), jg(j, i)) << what << " " << ps[static_cast<size_t>(i - 1)].name << " point " << j;
    TearDown();
  }
}

// Near 2theta = 180 deg the widths grow as tan(theta): the windows of the
// last reflections reach far below them, so that the range of a point there
// runs over many reflections whose windows lie far from it.  The lean
// routine passes those by and gives the general profile and derivatives.
TEST_F(LeanModes, WidePeaksNear180ReachOverNarrowOnes) {
  Refine_Pattern_Type& p = pat();
  p.Wdt = 4.0f;
  p.Thmin = 100.0f;
  p.NPTS = 1300;  // 100 .. 164.95 deg
  p.Thmax = 100.0f + 0.05f * static_cast<float>(p.NPTS - 1);
  for (int j = 1; j <= p.NPTS; ++j) Run_Arrays.TXV(j, 1) = 100.0f + 0.05f * static_cast<float>(j - 1);
  list_reflections(100.0, 179.0, 10);
  ASSERT_GT(pp().Phase_Ref_Count, 100);
  shape(7);
  std::vector<Param> ps = kCommon;
  ps.push_back({"X", Slot_X, false, 1e-3f});
  ps.push_back({"Y", Slot_Y, false, 1e-3f});
  number(ps, 1.0f);
  ASSERT_TRUE(lean_chosen(11));
  const int n = static_cast<int>(ps.size());
  korv::Array2<float> jg(p.NPTS, n, 0.0f), jl(p.NPTS, n, 0.0f);
  const std::vector<float> yg = cycle(0, &jg);
  // The case holds what it is about: the FWHM at the last reflection,
  // (U tan^2 + V tan + W)^1/2 + X tan with tan(89.5 deg) = 115, is some
  // 26 deg, its window reaches 100 deg below it; a point's range there holds
  // more reflections outside their windows than inside.
  const int last = pp().Phase_Ref_Count;
  EXPECT_LT(Run_Arrays.REFS(last, 2, 1) - p.Wdt * Run_Arrays.REFS(last, 1, 1), 120.0f);
  int most_outside = 0, inside_there = 0;
  for (int j = 1; j <= p.NPTS; ++j) {
    const int f = Run_Arrays.KR_First(j, 1), l = Run_Arrays.KR_Last(j, 1);
    if (f <= 0) continue;
    int out = 0, in = 0;
    for (int k = f; k <= l; ++k) {
      const float reach = p.Wdt * Run_Arrays.REFS(k, 1, 1);
      (std::fabs(Run_Arrays.TXV(j, 1) - Run_Arrays.REFS(k, 2, 1)) > reach ? out : in) += 1;
    }
    if (out > most_outside) most_outside = out, inside_there = in;
  }
  EXPECT_GT(most_outside, inside_there);
  EXPECT_GT(most_outside, 50);
  const std::vector<float> yl = cycle(11, &jl);
  float ymax = 0.0f;
  for (size_t j = 0; j < yg.size(); ++j) {
    ymax = std::max(ymax, yg[j]);
    EXPECT_FLOAT_EQ(yl[j], yg[j]) << "point " << j + 1;
  }
  EXPECT_GT(ymax, 100.0f);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= p.NPTS; ++j)
      ASSERT_FLOAT_EQ(jl(j, i), jg(j, i)) << ps[static_cast<size_t>(i - 1)].name << " point " << j;
}

// Derivatives of the lean routines against five-point central differences
// of YC, with multipliers 1, -1 and 0.5.
TEST_F(LeanModes, DerivativesMatchCentralDifferences) {
  for (const Mode_Case& c : kModeCases) {
    for (float mult : {1.0f, -1.0f, 0.5f}) {
      SetUp();
      shape(c.npr);
      if (c.strain) strain();
      std::vector<Param> ps = kCommon;
      ps.insert(ps.end(), c.extra.begin(), c.extra.end());
      number(ps, mult);
      const int n = static_cast<int>(ps.size());
      korv::Array2<float> jac(pat().NPTS, n, 0.0f);
      cycle(c.mode, &jac);
      for (int i = 0; i < n; ++i) {
        const Param& q = ps[static_cast<size_t>(i)];
        float& value = q.pattern ? pat().Pattern_Values(q.slot) : v(q.slot);
        const float v0 = value, h = q.step;
        auto eval = [&](float x) {
          value = x;
          return cycle(c.mode);
        };
        const auto y1 = eval(v0 + mult * h), y2 = eval(v0 + 2 * mult * h);
        const auto m1 = eval(v0 - mult * h), m2 = eval(v0 - 2 * mult * h);
        value = v0;
        double maxfd = 0, worst = 0;
        std::vector<double> fd(y1.size());
        for (size_t j = 0; j < y1.size(); ++j) {
          fd[j] = (8.0 * (static_cast<double>(y1[j]) - m1[j]) - (static_cast<double>(y2[j]) - m2[j])) / (12.0 * h);
          maxfd = std::max(maxfd, std::fabs(fd[j]));
        }
        ASSERT_GT(maxfd, 0.0) << q.name << " moves nothing";
        for (size_t j = 0; j < y1.size(); ++j)
          worst = std::max(worst, std::fabs(jac(static_cast<int>(j) + 1, i + 1) - fd[j]));
        const double tol = (q.pattern || q.slot == Slot_Cell_A) && c.npr != 5 ? std::max(q.tol, 3e-3) : q.tol;
        EXPECT_LE(worst, tol * maxfd) << "mode " << c.mode << " Npr " << c.npr << " " << q.name << " multiplier "
                                      << mult << " (largest " << maxfd << ")";
      }
      TearDown();
    }
  }
}

// A reflection beyond 2theta = 180 deg (lambda 1.5403 A and d below
// lambda/2) leaves neither F^2 nor a derivative row of an earlier
// reflection in its ring slot.
TEST_F(LeanModes, UnobservableReflectionClearsItsDerivativeRow) {
  const Reflection_Profile_Fn routines[] = {&Reflection_Profile_Mode1, &Reflection_Profile_Mode10};
  for (Reflection_Profile_Fn r : routines) {
    pp().Npr = 7;
    Run_Arrays.Param.N_Refined = 3;
    pp().Params.Numbers(Slot_Scale) = 1;
    pp().Params.Codes(Slot_Scale) = 1.0f;
    const int u = 1;
    Run_Arrays.IREFS(u, 1) = Pack_Reflection_Code(9, 9, 9, 1, 1);  // d = 0.38 A
    Run_Arrays.FF(u, 1) = 55.0f;
    for (int j = 1; j <= 3; ++j) Run_Arrays.DERSTO(Profile_Ring_Slot(u), j) = 7.0f;
    int g = 0, l = 0;
    r(u, 1, g, l);
    EXPECT_EQ(Run_Arrays.FF(u, 1), 0.0f);
    EXPECT_EQ(Run_Arrays.REFS(u, 1, 1), 0.0f);
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(Run_Arrays.DERSTO(Profile_Ring_Slot(u), j), 0.0f) << j;
  }
}

// xi splits the strain between the widths: with xi = 1 the Gaussian width
// is that of the unstrained phase, with xi = 0 the Lorentzian one is.
TEST_F(LeanModes, XiSplitsTheStrainBetweenTheWidths) {
  shape(7);
  int g = 0, l = 0;
  std::vector<float> hg0, hl0;
  const int nref = pp().Phase_Ref_Count;
  for (int u = 1; u <= nref; ++u) {
    Reflection_Profile_Mode10(u, 1, g, l);
    hg0.push_back(Run_Arrays.HALFG(u, 1));
    hl0.push_back(Run_Arrays.HALFL(u, 1));
  }
  strain();
  for (float xi : {1.0f, 0.0f}) {
    v(Slot_Xi) = xi;
    int moved = 0;
    for (int u = 1; u <= nref; ++u) {
      Reflection_Profile_Mode10(u, 1, g, l);
      const float hg = Run_Arrays.HALFG(u, 1), hl = Run_Arrays.HALFL(u, 1);
      const size_t i = static_cast<size_t>(u - 1);
      if (xi == 1.0f) {
        EXPECT_FLOAT_EQ(hg, hg0[i]) << u;
        moved += hl > hl0[i];
      } else {
        EXPECT_FLOAT_EQ(hl, hl0[i]) << u;
        moved += hg > hg0[i];
      }
    }
    EXPECT_EQ(moved, nref) << "xi " << xi << ": the other width takes the strain";
  }
}

// A point of variance 0 (or no weight count with Iwg 1) has weight 0: it
// adds nothing to the normal equations and nothing that is not finite.
TEST_F(LeanModes, PointWithoutVarianceHasNoWeight) {
  shape(5);
  number(kCommon, 1.0f);
  const int n = static_cast<int>(kCommon.size());
  for (int iwg : {0, 1}) {
    pat().Iwg = iwg;
    for (int j = 1; j <= pat().NPTS; ++j) {
      Run_Arrays.VAR(j, 1) = 0.0f;
      Run_Arrays.IWW(j, 1) = 0;
    }
    for (int a = 1; a <= n; ++a) {
      Run_Arrays.Param.VX(a) = 0.0;
      for (int b = 1; b <= n; ++b) Run_Arrays.RJAC(a, b) = 0.0;
    }
    cycle(1);
    for (int a = 1; a <= n; ++a) {
      EXPECT_EQ(Run_Arrays.Param.VX(a), 0.0) << "Iwg " << iwg;
      for (int b = 1; b <= n; ++b) EXPECT_EQ(Run_Arrays.RJAC(a, b), 0.0) << "Iwg " << iwg;
    }
  }
}

// An interpolated background between points at 20, 20.3, 21, 30 and 45 deg:
// every point's derivatives are the two weights of its own interval, also
// where one step of the grid passes several background points.
TEST_F(LeanModes, InterpolatedBackgroundFindsEachPointsInterval) {
  shape(5);
  Refine_Pattern_Type& p = pat();
  const float bx[5] = {20.0f, 20.3f, 21.0f, 30.0f, 45.0f};
  p.Nba = 5;
  p.Bkg_Refinable = true;
  for (int k = 1; k <= 5; ++k) {
    p.Bkg_Pos(k) = bx[k - 1];
    p.Pattern_Numbers(Pattern_Slot_Bkg1 + k - 1) = k;
    p.Pattern_Codes(Pattern_Slot_Bkg1 + k - 1) = 1.0f;
  }
  Run_Arrays.Param.N_Refined = 5;
  // Coarse grid: 0.5 deg steps jump over 20.3 and 21 at once.
  p.Step = 0.5f;
  p.NPTS = 50;
  p.Thmax = 44.5f;
  for (int j = 1; j <= p.NPTS; ++j) Run_Arrays.TXV(j, 1) = 20.0f + 0.5f * static_cast<float>(j - 1);
  korv::Array2<float> jac(p.NPTS, 5, 0.0f);
  ASSERT_TRUE(lean_chosen(1));
  cycle(1, &jac);
  for (int j = 1; j <= p.NPTS; ++j) {
    const float x = Run_Arrays.TXV(j, 1);
    int k = 1;
    while (k < 4 && x > bx[k]) ++k;
    const float f = (x - bx[k - 1]) / (bx[k] - bx[k - 1]);
    for (int c = 1; c <= 5; ++c) {
      const float want = c == k ? 1.0f - f : (c == k + 1 ? f : 0.0f);
      EXPECT_NEAR(jac(j, c), want, 1e-5f) << "x " << x << " coefficient " << c;
    }
  }
}

// No axial divergence for one reflection (D_L + its instrumental part = 0)
// does not carry over: far from that peak the profile is unchanged.
TEST_F(LeanModes, AxialDivergenceSwitchIsPerReflection) {
  shape(7);
  pat().Calc_Mode = 11;
  pat().Wdt = 20.0f;
  ASSERT_TRUE(lean_chosen(11));
  const std::vector<float> y0 = cycle(11);
  Run_Arrays.DL_I(1, 1) = -v(Slot_D_L);
  const std::vector<float> y1 = cycle(11);
  const float t1 = Run_Arrays.REFS(1, 2, 1), w1 = Run_Arrays.REFS(1, 1, 1);
  int far = 0, near = 0;
  for (int j = 1; j <= pat().NPTS; ++j) {
    const float x = Run_Arrays.TXV(j, 1);
    const size_t i = static_cast<size_t>(j - 1);
    if (std::fabs(x - t1) > 21.0f * w1) {
      ++far;
      EXPECT_EQ(y1[i], y0[i]) << "x " << x;
    } else if (std::fabs(y1[i] - y0[i]) > 1e-3f * y0[i]) {
      ++near;
    }
  }
  EXPECT_GT(far, 100);
  EXPECT_GT(near, 0) << "the first peak itself changes";
}

// Code 12 in calculation modes 1 and 5: the point's derivative of each
// class is the stored factor times B = Omega A Scale REFS3 times the
// class's sensitivity, with Omega and its slopes those of the axial-
// divergence pseudo-Voigt and A = 1 - (Asy1 Fa + Asy2 Fb)/tan(theta) -
// (Asy3 Fa + Asy4 Fb)/tan(2 theta), Fa = 2z exp(-z^2), Fb = (4z^2 - 3) Fa
// (Berar & Baldinozzi, J. Appl. Cryst. 26 (1993) 128), z = delta/H:
// width 0.5 (dOmega/dH)/H / (Omega A), cell dOmega/dP / (Omega A), zero
// (dOmega/dP + 2 delta (1 - A)/A) / (Omega A), mixing, S_L and D_L their
// slopes over Omega A, Asy1 and Asy2 Fa/A and Fb/A.  The cell never takes
// the asymmetry term; without asymmetry cell and zero are alike.
TEST_F(LeanModes, AxialPseudoVoigtTakesTheClassesOfTheRoutineModes) {
  const std::vector<Param> all = {{"Scale", Slot_Scale, false, 0},   {"U", Slot_U, false, 0},
                                  {"Cell_A", Slot_Cell_A, false, 0}, {"Zero", Pattern_Slot_Zero, true, 0},
                                  {"Shape1", Slot_Shape1, false, 0}, {"S_L", Slot_S_L, false, 0},
                                  {"D_L", Slot_D_L, false, 0},       {"Asy1", Slot_Asy1, false, 0},
                                  {"Asy2", Slot_Asy2, false, 0}};
  for (const bool asym : {true, false}) {
    // the asymmetry parameters are refined only where they apply
    const std::vector<Param> ps(all.begin(), all.begin() + (asym ? 9 : 5));
    SetUp();
    shape(12);
    // (1 1 1) alone, 2theta = 25.17 deg
    Run_Arrays.IREFS(1, 1) = Pack_Reflection_Code(1, 1, 1, 1, 1);
    Run_Arrays.REFS(1, 3, 1) = 2.0f;
    Run_Arrays.FF(1, 1) = 150.0f;
    pp().Phase_Ref_Count = 1;
    pat().Wdt = 8.0f;
    pat().AsyLim = asym ? 90.0f : 0.0f;
    v(Slot_S_L) = 0.02f;
    v(Slot_D_L) = 0.015f;
    v(Slot_Asy1) = 0.08f;
    v(Slot_Asy2) = 0.03f;
    v(Slot_Asy3) = 0.02f;
    v(Slot_Asy4) = -0.01f;
    number(ps, 1.0f);
    ASSERT_TRUE(lean_chosen(5));
    const int n = static_cast<int>(ps.size());
    korv::Array2<float> jac(pat().NPTS, n, 0.0f);
    cycle(5, &jac);
    const double tth = Run_Arrays.REFS(1, 2, 1), H = Run_Arrays.REFS(1, 1, 1);
    ASSERT_NEAR(tth, 2 * std::asin(1.5403 / 2 * std::sqrt(kMetric[0] + kMetric[1] + kMetric[2])) * kDeg, 1e-3);
    const double th = tth / 2 / kDeg;
    const int slot = Profile_Ring_Slot(1);
    const std::string what = asym ? "asymmetry on" : "asymmetry off";
    int checked = 0;
    double least_A = 1.0;
    for (int j = 1; j <= pat().NPTS; ++j) {
      const double x = Run_Arrays.TXV(j, 1), delta = x - tth, z = delta / H;
      if (z * z > 64.0) continue;
      double A = 1.0, Fa = 0.0, Fb = 0.0;
      if (asym) {
        Fa = 2 * z * std::exp(-z * z);
        Fb = (4 * z * z - 3) * Fa;
        A = 1 - (v(Slot_Asy1) * Fa + v(Slot_Asy2) * Fb) / std::tan(th) -
            (v(Slot_Asy3) * Fa + v(Slot_Asy4) * Fb) / std::tan(2 * th);
      }
      least_A = std::min(least_A, A);
      float dT = 0, dG = 0, dE = 0, dS = 0, dD = 0, G = 0;
      korv::prof_val(static_cast<float>(v(Slot_Shape1) + v(Slot_X) * tth), static_cast<float>(H), v(Slot_S_L),
                     v(Slot_D_L), static_cast<float>(x), static_cast<float>(tth), dT, dG, dE, dS, dD, G, asym, false);
      const double GA = G * A;
      if (GA < 1e-3) continue;
      const double B = GA * v(Slot_Scale) * Run_Arrays.REFS(1, 3, 1);
      const double c[] = {1.0,
                          0.5 * dG / H / GA,
                          dT / GA,
                          (dT + (asym ? 2 * delta * (1 - A) / A : 0.0)) / GA,
                          dE / GA,
                          asym ? dS / GA : 1.0,
                          asym ? dD / GA : 1.0,
                          asym ? Fa / A : 1.0,
                          asym ? Fb / A : 1.0};
      for (int i = 1; i <= n; ++i) {
        const double want = Run_Arrays.DERSTO(slot, i) * B * c[i - 1];
        EXPECT_NEAR(jac(j, i), want, 2e-4 * std::fabs(want) + 1e-6)
            << what << " " << ps[static_cast<size_t>(i - 1)].name << " at " << x;
      }
      ++checked;
    }
    EXPECT_GT(checked, 20) << what;
    if (asym) {
      EXPECT_LT(least_A, 0.97) << "the asymmetry moves the factor A";
    }
    // the cell and the zero move the peak alike: their stored factors are
    // both nonzero
    EXPECT_NE(Run_Arrays.DERSTO(slot, 3), 0.0f);
    EXPECT_NE(Run_Arrays.DERSTO(slot, 4), 0.0f);
    TearDown();
  }
}

// Without the optimisations (calculation mode 0) the lean mode the set-up
// found chooses the routines, on the same conditions as the mode itself:
// mode 10 only for code 7, the routine pair not for a strain model, and
// neither for a pattern of its own abscissa.
TEST_F(LeanModes, LeanModeChoosesTheRoutinesWithoutTheOptimisations) {
  struct Case {
    const char* what;
    int lean, npr;
    bool strain;
    int uni;
    Reflection_Profile_Fn chosen;
  };
  const Case cases[] = {
      {"TCH", 10, 7, false, 0, &Reflection_Profile_Mode10},
      {"TCH with strain", 10, 7, true, 0, &Reflection_Profile_Mode10},
      {"pseudo-Voigt", 1, 5, false, 0, &Reflection_Profile_Mode1},
      {"pseudo-Voigt with strain", 1, 5, true, 0, &Reflection_Profile_CW},
      {"pseudo-Voigt in mode 10", 10, 5, false, 0, &Reflection_Profile_CW},
      {"no lean mode", 0, 7, false, 0, &Reflection_Profile_CW},
      {"time of flight", 10, 7, false, 1, &Reflection_Profile_CW},
  };
  for (const Case& c : cases) {
    SetUp();
    shape(c.npr);
    if (c.strain) strain();
    pat().Uni = c.uni;
    pat().Calc_Mode = 0;
    pat().Lean_Mode = c.lean;
    Reflection_Profile_Fn r = &Reflection_Profile_CW;
    Point_Profile_Fn p = &Point_Profile_CW;
    Choose_Profile_Routines(1, r, p);
    EXPECT_EQ(r, c.chosen) << c.what;
    TearDown();
  }
  // The values: those of the general routines (mode 0, no lean mode).
  SetUp();
  shape(7);
  number(kCommon, 1.0f);
  const int n = static_cast<int>(kCommon.size());
  korv::Array2<float> jg(pat().NPTS, n, 0.0f), jl(pat().NPTS, n, 0.0f);
  const std::vector<float> yg = cycle(0, &jg);
  pat().Lean_Mode = 10;
  const std::vector<float> yl = cycle(0, &jl);
  for (size_t j = 0; j < yg.size(); ++j) EXPECT_FLOAT_EQ(yl[j], yg[j]) << "point " << j + 1;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= pat().NPTS; ++j) ASSERT_FLOAT_EQ(jl(j, i), jg(j, i)) << kCommon[static_cast<size_t>(i - 1)].name;
}

}  // namespace refine_profile_modes_test

}  // namespace refine
