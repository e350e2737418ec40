#include "refine_profile_points.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "korv_io_units.h"
#include "refine_background_setup.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_peak_shapes.h"
#include "refine_profile_background.h"
#include "refine_profile_reflections.h"
#include "refine_profile_ed.h"
#include "refine_profile_tof.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_shell_state.h"
#include "refine_tch.h"
#include "korv_test_shell.h"

namespace refine {
namespace refine_profile_points_test {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = 180.0 / kPi;

// Orthorhombic or hexagonal metric of a cell: A .. F of 1/d^2.
struct Metric {
  double A = 0, B = 0, C = 0, D = 0, E = 0, F = 0;
  double q(double h, double k, double l) const {
    return A * h * h + B * k * k + C * l * l + D * k * l + E * h * l + F * h * k;
  }
};
Metric orthorhombic(double a, double b, double c) { return {1 / (a * a), 1 / (b * b), 1 / (c * c), 0, 0, 0}; }
Metric hexagonal(double a, double c) {
  const double g = 4.0 / (3.0 * a * a);
  return {g, g, 1 / (c * c), 0, 0, g};
}

struct Refl {
  int h = 0, k = 0, l = 0, w = 1;
  float f2 = 0.0f;
  double tth = 0.0;
};

// A small job of one pattern and one phase on a constant-step grid; the
// phase is profile-matched (Jbt 2), so F^2 is what the fixture stores.
class ProfileEngine : public ::testing::Test {
 protected:
  void SetUp() override {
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
    p.Wdt = 12.0f;
    p.AsyLim = 0.0f;
    p.Pattern_Lambda(1) = 1.5403f;
    p.Ratio(2) = 0.0f;
    ph().Jbt = 2;
    pp().Contribution = 1;
    pp().Npr = 5;
    v(Slot_Scale) = 1.0f;
    v(Slot_W) = 0.04f;
  }
  void TearDown() override {
    Deallocate_Run_Arrays();
    Reflection_Structure_Factor = nullptr;
    Profile_Cycle = Profile_Cycle_Type{};
    Message_Sink = nullptr;
  }
  Refine_Pattern_Type& pat() { return Job.Patterns(1); }
  Refine_Phase_Type& ph() { return Job.Phases(1); }
  Pattern_Phase_Type& pp() { return Job.Patterns(1).Phase(1); }
  float& v(int slot) { return pp().Params.Values(slot); }

  void grid(float x0, float step, int n) {
    Refine_Pattern_Type& p = pat();
    p.Const_Step = 1;
    p.Thmin = x0;
    p.Step = step;
    p.NPTS = n;
    p.Thmax = x0 + step * static_cast<float>(n - 1);
    for (int j = 1; j <= n; ++j) {
      Run_Arrays.TXV(j, 1) = x0 + step * static_cast<float>(j - 1);
      Run_Arrays.VAR(j, 1) = 1.0f;
    }
  }
  void cell(const Metric& m) {
    const double c[6] = {m.A, m.B, m.C, m.D, m.E, m.F};
    for (int i = 0; i < 6; ++i) v(Slot_Cell_A + i) = static_cast<float>(c[i]);
  }
  // Reflections of the metric between lo and hi degrees (h, k, l >= 0),
  // sorted by position, with F^2 varying from one to the next.
  std::vector<Refl> generate(const Metric& m, double lo, double hi, int hmax, bool second = false) {
    std::vector<Refl> r;
    for (int w = 1; w <= (second ? 2 : 1); ++w) {
      const double lam = pat().Pattern_Lambda(w);
      for (int h = 0; h <= hmax; ++h)
        for (int k = 0; k <= hmax; ++k)
          for (int l = 0; l <= hmax; ++l) {
            const double s = std::sqrt(m.q(h, k, l)) * lam / 2;
            if (h + k + l == 0 || s >= 1) continue;
            const double tth = 2 * std::asin(s) * kDeg;
            if (tth < lo || tth > hi) continue;
            r.push_back({h, k, l, w, static_cast<float>(100 + 37 * ((h + 2 * k + 3 * l) % 5)), tth});
          }
    }
    std::stable_sort(r.begin(), r.end(), [](const Refl& a, const Refl& b) { return a.tth < b.tth; });
    return r;
  }
  void store(const std::vector<Refl>& r) {
    for (size_t i = 0; i < r.size(); ++i) {
      const int u = static_cast<int>(i) + 1;
      Run_Arrays.IREFS(u, 1) = Pack_Reflection_Code(r[i].h, r[i].k, r[i].l, r[i].w, 1);
      Run_Arrays.REFS(u, 3, 1) = 1.0f;
      Run_Arrays.FF(u, 1) = r[i].f2;
    }
    pp().Phase_Ref_Count = static_cast<int>(r.size());
  }
  void number(int slot, int n, float mult = 1.0f) {
    pp().Params.Numbers(slot) = n;
    pp().Params.Codes(slot) = mult;
  }
  void number_pattern(int slot, int n, float mult = 1.0f) {
    pat().Pattern_Numbers(slot) = n;
    pat().Pattern_Codes(slot) = mult;
  }
  // The hand values of the mode 1 chain: stored factors 1 for the n
  // numbers, H = 0.5, delta = 0.1, P_T = 2, P_H = 3, P_eta = 4, P_S = 5.
  void Set_Mode_One_Hand_State(int n) {
    for (int j = 1; j <= n; ++j) Run_Arrays.DERSTO(1, j) = 1.0f;
    Profile_State.phase = 1;
    Profile_State.fwhm = 0.5f;
    Profile_State.delta = 0.1f;
    Profile_State.dprdt = 2.0f;
    Profile_State.dprdg = 3.0f;
    Profile_State.dprde = 4.0f;
    Profile_State.dprds = 5.0f;
  }
  // One cycle's profile: reflections, ordering, points in the binding order.
  void cycle(int* gauss = nullptr, int* lorentz = nullptr) {
    int g = 0, l = 0;
    const int uni = pat().Uni;
    for (int u = 1; u <= pp().Phase_Ref_Count; ++u) {
      if (uni == 1) Reflection_Profile_TOF(u, 1, g, l);
      else if (uni == 2) Reflection_Profile_Energy(u, 1, g, l);
      else Reflection_Profile_CW(u, 1, g, l);
    }
    Order_Contributing_Reflections(1, pat().NPTS);
    if (uni == 1) Evaluate_Pattern_Profile_TOF(1, g, l);
    else if (uni == 2) Evaluate_Pattern_Profile_Energy(1, g, l);
    else Evaluate_Pattern_Profile(1, g, l);
    if (gauss) *gauss = g;
    if (lorentz) *lorentz = l;
  }
  std::vector<float> yc() {
    std::vector<float> y(static_cast<size_t>(pat().NPTS));
    for (int j = 1; j <= pat().NPTS; ++j) y[static_cast<size_t>(j - 1)] = Run_Arrays.YC(j, 1);
    return y;
  }
};

TEST_F(ProfileEngine, SiliconPositionAndWidthsByHand) {
  // Si, a = 5.43102 A, Cu K-alpha1 1.54056 A: (111) at 2 asin(sqrt(3) lambda/(2a)):
  // sin(theta) = 0.2456578, 2theta = 28.4412 deg; (220) at 47.3008 deg.
  pat().Pattern_Lambda(1) = 1.54056f;
  cell(orthorhombic(5.43102, 5.43102, 5.43102));
  grid(20.0f, 0.01f, 2000);
  store({{1, 1, 1, 1, 10.0f, 0}, {2, 2, 0, 1, 10.0f, 0}});
  const float U = 0.02f, V = -0.01f, W = 0.005f, X = 0.03f, Y = 0.02f;
  v(Slot_U) = U;
  v(Slot_V) = V;
  v(Slot_W) = W;
  v(Slot_X) = X;
  v(Slot_Y) = Y;
  pp().Npr = 7;
  int g = 0, l = 0;
  Reflection_Profile_CW(1, 1, g, l);
  Reflection_Profile_CW(2, 1, g, l);
  EXPECT_NEAR(Run_Arrays.REFS(1, 2, 1), 28.4412, 1e-4);
  EXPECT_NEAR(Run_Arrays.REFS(2, 2, 1), 47.3008, 1e-4);
  EXPECT_NEAR(Run_Arrays.REFS(1, 4, 1), 5.43102 / std::sqrt(3.0), 1e-5);
  // Caglioti and Lorentzian widths, and the TCH total width and mixing by hand.
  const double th = 28.44124 / 2 / kDeg, t = std::tan(th);
  const double hg = std::sqrt(U * t * t + V * t + W), hl = X * t + Y / std::cos(th);
  const double H = std::pow(std::pow(hg, 5) + 2.69269 * std::pow(hg, 4) * hl + 2.42843 * std::pow(hg, 3) * hl * hl +
                                4.47163 * hg * hg * std::pow(hl, 3) + 0.07842 * hg * std::pow(hl, 4) + std::pow(hl, 5),
                            0.2);
  const double r = hl / H, eta = 1.36603 * r - 0.47719 * r * r + 0.11116 * r * r * r;
  EXPECT_NEAR(Run_Arrays.HALFG(1, 1), hg, 1e-5);
  EXPECT_NEAR(Run_Arrays.HALFL(1, 1), hl, 1e-5);
  EXPECT_NEAR(Run_Arrays.REFS(1, 1, 1), H, 1e-5);
  EXPECT_NEAR(Run_Arrays.GAM(1, 1), eta, 1e-5);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(l, 0);
  // Other codes take H = H_G alone.
  pp().Npr = 5;
  Reflection_Profile_CW(1, 1, g, l);
  EXPECT_NEAR(Run_Arrays.REFS(1, 1, 1), hg, 1e-5);
}

TEST_F(ProfileEngine, SinglePeakValueAtAPoint) {
  // Gaussian of H = sqrt(W) = 0.2 deg at its centre: REFS3 * 0.93943727 / H
  // (times CORR = 1), and at half the FWHM off the centre half of that.
  cell(orthorhombic(5.43102, 5.43102, 5.43102));
  grid(28.0f, 0.001f, 1000);
  store({{1, 1, 1, 1, 10.0f, 0}});
  pp().Npr = 0;
  cycle();
  Run_Arrays.REFS(1, 3, 1) = 2.0f;
  const float x0 = Run_Arrays.REFS(1, 2, 1);
  Run_Arrays.TXV(1, 1) = x0;
  Run_Arrays.TXV(2, 1) = x0 + 0.1f;
  float value = 0.0f;
  EXPECT_NEAR(Point_Reflection_Value_CW(1, 1, 1, value), 2.0 * 0.93943727 / 0.2, 1e-4);
  EXPECT_EQ(value, Point_Reflection_Value_CW(1, 1, 1, value));
  EXPECT_NEAR(Point_Reflection_Value_CW(2, 1, 1, value), 0.5 * 2.0 * 0.93943727 / 0.2, 1e-4);
}

// The single-peak value takes the shape of the reflection itself, whatever
// an earlier reflection left in the phase's shape cell: the pseudo-Voigt
// mixing Shape1 + X 2theta, the Pearson VII exponent, and the split
// pseudo-Voigt's right width and mixing on the right of the peak.  By hand,
// with H = 0.2 (W = 0.04): pV(eta, 0) = eta 2/pi + (1 - eta) 2 sqrt(ln 2/pi)
// over H; Pearson VII of m = 1.5 half a width off its centre half of
// 0.76642096/H (the modified Lorentzian of power 3/2 at its centre); the split pseudo-Voigt at half its right width
// H_r = 0.3 (Wr = 0.09) has eta/2 + (1 - eta)/2 = 1/2 over N/4 =
// 0.25 [H (1.0126586 eta_l + 2.128934) + H_r (1.0126586 eta_r + 2.128934)].
TEST_F(ProfileEngine, SinglePeakValueTakesTheShapeOfItsReflection) {
  cell(orthorhombic(5.43102, 5.43102, 5.43102));
  grid(28.0f, 0.001f, 1000);
  store({{1, 1, 1, 1, 10.0f, 0}});
  const double g0 = 0.93943727, l0 = 0.63661975;
  struct Case {
    const char* what;
    int npr;
    float shape1, x, etar0, wr, delta;  // delta: the point's distance from the peak
    double expect;
  };
  double tth = 0;
  {
    pp().Npr = 0;
    cycle();
    tth = Run_Arrays.REFS(1, 2, 1);
  }
  const double eta5 = 0.3 + 0.002 * tth;
  const double quarter = 0.25 * (0.2 * (1.0126586 * 0.4 + 2.128934) + 0.3 * (1.0126586 * 0.6 + 2.128934));
  const Case cases[] = {
      {"pseudo-Voigt", 5, 0.3f, 0.002f, 0.0f, 0.0f, 0.0f, (eta5 * l0 + (1 - eta5) * g0) / 0.2},
      {"Pearson VII", 6, 1.5f, 0.0f, 0.0f, 0.0f, 0.1f, 0.5 * 0.76642096 / 0.2},
      {"split pseudo-Voigt, right side", 11, 0.4f, 0.0f, 0.6f, 0.09f, 0.15f, 0.5 / quarter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pp().Npr = c.npr;
    v(Slot_Shape1) = c.shape1;
    v(Slot_X) = c.x;
    v(Slot_Etar0) = c.etar0;
    v(Slot_Wr) = c.wr;
    cycle();
    const float x0 = Run_Arrays.REFS(1, 2, 1);
    ASSERT_NEAR(x0, tth, 1e-4);
    Run_Arrays.TXV(1, 1) = x0 + c.delta;
    // what an earlier reflection of another angle would have left
    pp().Cur_Shape1 = 0.95f;
    Pearson_VII_Constants(2.5f, pp().PVII_Coef);
    pp().Cur_Shape2 = 0.05f;
    float value = 0.0f;
    EXPECT_NEAR(Point_Reflection_Value_CW(1, 1, 1, value), c.expect, 2e-4 * c.expect);
  }
}

TEST_F(ProfileEngine, NegativeWidthsAreReplacedAndFlagged) {
  cell(orthorhombic(5.43102, 5.43102, 5.43102));
  grid(20.0f, 0.01f, 2000);
  store({{1, 1, 1, 1, 10.0f, 0}});
  v(Slot_W) = -0.5f;
  v(Slot_Y) = -0.5f;
  pp().Npr = 7;
  int g = 0, l = 0;
  Reflection_Profile_CW(1, 1, g, l);
  EXPECT_EQ(g, -1);
  EXPECT_EQ(l, -1);
  EXPECT_FLOAT_EQ(Run_Arrays.HALFG(1, 1), 1.0e-10f);
  EXPECT_FLOAT_EQ(Run_Arrays.HALFL(1, 1), 1.0e-10f);
}

// Two peaks of known intensity on a fine grid: the calculated pattern
// integrates to F^2 Scale times the share of the peak inside the window,
// which for a Lorentzian of FWHM H cut at +- Wdt H is (2/pi) atan(2 Wdt)
// and for a Gaussian erf(2 sqrt(ln 2) Wdt).
TEST_F(ProfileEngine, TwoPeaksIntegrateToTheirIntensities) {
  cell(orthorhombic(5.43102, 5.43102, 5.43102));
  grid(20.0f, 0.002f, 20001);
  pat().Wdt = 10.0f;
  v(Slot_Scale) = 2.5f;
  v(Slot_W) = 0.01f;  // H = 0.1 deg
  store({{1, 1, 1, 1, 40.0f, 0}, {2, 2, 0, 1, 60.0f, 0}});
  struct Case {
    int npr;
    float eta;
    double share;
  };
  const double gauss_share = std::erf(2 * std::sqrt(std::log(2.0)) * 10.0);
  const double lorentz_share = 2 / kPi * std::atan(20.0);
  const Case cases[] = {{0, 0.0f, gauss_share}, {1, 0.0f, lorentz_share},
                        {5, 0.3f, 0.7 * gauss_share + 0.3 * lorentz_share},
                        {7, 0.0f, 0.0}};
  for (const Case& c : cases) {
    pp().Npr = c.npr;
    v(Slot_Shape1) = c.eta;
    v(Slot_Y) = 0.0f;
    cycle();
    double area = 0;
    for (float y : yc()) area += y;
    area *= 0.002;
    double share = c.share;
    if (c.npr == 7) {
      // TCH with H_L = 1e-10 is Gaussian to within eta = 1e-6.
      share = gauss_share;
    }
    EXPECT_NEAR(area, 2.5 * (40.0 + 60.0) * share, 2e-3 * 250.0) << "Npr " << c.npr;
  }
}

TEST_F(ProfileEngine, ReflectionsAreComputedOnceInOrderBeforeTheirFirstPoint) {
  cell(orthorhombic(5.7327, 7.67381, 5.53544));
  pat().Pattern_Lambda(1) = 1.5403f;
  grid(3.0f, 0.05f, 1200);
  const auto r = generate(orthorhombic(5.7327, 7.67381, 5.53544), 12.0, 60.0, 8);
  ASSERT_GT(r.size(), 20u);
  store(r);
  int g = 0, l = 0;
  for (int u = 1; u <= pp().Phase_Ref_Count; ++u) Reflection_Profile_CW(u, 1, g, l);
  Order_Contributing_Reflections(1, pat().NPTS);
  static std::vector<std::pair<int, int>> calls;  // (reflection, points evaluated so far)
  calls.clear();
  Reflection_Structure_Factor = [](int t, int u, int, const korv::Vec3f&, float, int) {
    calls.emplace_back(u, Profile_Cycle.Points_With_Range);
    return Run_Arrays.FF(u, t);
  };
  Evaluate_Pattern_Profile(1, g, l);
  ASSERT_EQ(calls.size(), r.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    const int u = calls[i].first;
    EXPECT_EQ(u, static_cast<int>(i) + 1);
    // The first point whose range holds u is the point being evaluated.
    int jf = 0;
    for (int j = 1; j <= pat().NPTS && jf == 0; ++j)
      if (Run_Arrays.KR_First(j, 1) >= 1 && Run_Arrays.KR_First(j, 1) <= u && u <= Run_Arrays.KR_Last(j, 1)) jf = j;
    ASSERT_GT(jf, 0);
    EXPECT_LE(calls[i].second, jf) << "reflection " << u;
  }
  // Points before the first range evaluate nothing: the grid starts at 3 deg.
  EXPECT_EQ(Run_Arrays.KR_First(1, 1), 0);
}

TEST_F(ProfileEngine, ContributingRangesWithGapsAndExcludedRegions) {
  cell(orthorhombic(5.43102, 5.43102, 5.43102));
  grid(20.0f, 0.01f, 3001);
  pat().Wdt = 2.0f;
  v(Slot_W) = 0.01f;  // H = 0.1: windows of +- 0.2 deg
  store({{1, 1, 1, 1, 10.0f, 0}, {2, 2, 0, 1, 10.0f, 0}});
  pat().Nex = 1;
  pat().LowT(1) = 47.0f;
  pat().HighT(1) = 47.1f;
  int g = 0, l = 0;
  Reflection_Profile_CW(1, 1, g, l);
  Reflection_Profile_CW(2, 1, g, l);
  Order_Contributing_Reflections(1, pat().NPTS);
  const auto at = [&](double x) { return static_cast<int>(std::lround((x - 20.0) / 0.01)) + 1; };
  // (111) at 28.441 reaches 28.241 .. 28.641; (220) at 47.301 reaches 47.101 .. 47.501.
  EXPECT_EQ(Run_Arrays.KR_First(at(28.442), 1), 1);
  EXPECT_EQ(Run_Arrays.KR_Last(at(28.442), 1), 1);
  EXPECT_EQ(Run_Arrays.KR_First(at(35.0), 1), 0);
  EXPECT_EQ(Run_Arrays.KR_Last(at(35.0), 1), 0);
  // The first point reached only by reflection 2 starts its range at 1.
  const int j2 = at(47.11);
  EXPECT_EQ(Run_Arrays.KR_First(j2, 1), 1);
  EXPECT_EQ(Run_Arrays.KR_First(j2 + 1, 1), 2);
  EXPECT_EQ(Run_Arrays.KR_Last(j2 + 1, 1), 2);
  // Excluded region: skip mark.
  EXPECT_EQ(Run_Arrays.KR_First(at(47.05), 1), Excluded_Point_Mark);
}

// Tabulated abscissae: each end of a window is the point found by bisection
// at or below it (1 at or below the first point), so a reflection whose
// window ends below the first point is counted at point 1; with a constant
// step the nearest point, and such a reflection reaches none.
TEST_F(ProfileEngine, WindowBelowTheFirstTabulatedPointIsCountedAtPointOne) {
  cell(orthorhombic(5.43102, 5.43102, 5.43102));
  pat().Wdt = 2.0f;
  v(Slot_W) = 0.01f;  // H = 0.1: windows of +- 0.2 deg
  for (int tabulated = 0; tabulated <= 1; ++tabulated) {
    SCOPED_TRACE(tabulated);
    // (111) at 28.441 reaches 28.241 .. 28.641, below the first point 28.70
    grid(28.7f, 0.01f, 2001);
    pat().Const_Step = tabulated ? 0 : 1;
    store({{1, 1, 1, 1, 10.0f, 0}, {2, 2, 0, 1, 10.0f, 0}});
    int g = 0, l = 0;
    Reflection_Profile_CW(1, 1, g, l);
    Reflection_Profile_CW(2, 1, g, l);
    Order_Contributing_Reflections(1, pat().NPTS);
    EXPECT_EQ(Run_Arrays.KR_First(1, 1), tabulated ? 1 : 0);
    EXPECT_EQ(Run_Arrays.KR_Last(1, 1), tabulated ? 1 : 0);
    EXPECT_EQ(Run_Arrays.KR_Last(2, 1), 0);
  }
}

// Time-of-flight windows: the pseudo-Voigt (code 7) reaches Wdt H either
// side; the exponential shapes (9, 10, 13) reach (2 ln 2/alpha + H) Wdt
// before the peak and (H + 2 ln 2/beta) Wdt after it.
TEST_F(ProfileEngine, TimeOfFlightWindowsByProfileFunction) {
  // Peak at 5000 us, H = 10 us, alpha = 0.1/us, beta = 0.05/us, Wdt 2, on
  // points of 1 us from 4900 us (point j at 4899 + j): by hand, 2 ln 2/alpha
  // = 13.863 and 2 ln 2/beta = 27.726 us, so the exponential window runs
  // from 4952.27 to 5075.45 us and takes points 53 .. 176 (nearest point).
  struct Case {
    int npr, first_point, last_point;
  } cases[] = {{7, 81, 121}, {9, 53, 176}, {10, 53, 176}, {13, 53, 176}};
  for (const Case& c : cases) {
    SCOPED_TRACE("Npr " + std::to_string(c.npr));
    pat().Uni = 1;
    pat().Wdt = 2.0f;
    grid(4900.0f, 1.0f, 300);
    pp().Npr = c.npr;
    pp().Phase_Ref_Count = 1;
    Run_Arrays.IREFS(1, 1) = Pack_Reflection_Code(1, 1, 1, 1, 1);
    Run_Arrays.REFS(1, 1, 1) = 10.0f;
    Run_Arrays.REFS(1, 2, 1) = 5000.0f;
    Run_Arrays.REFS(1, 4, 1) = 1.0f;
    Run_Arrays.REFS(1, 5, 1) = 0.1f;
    Run_Arrays.REFS(1, 6, 1) = 0.05f;
    Order_Contributing_Reflections(1, pat().NPTS);
    EXPECT_EQ(Run_Arrays.KR_First(c.first_point - 1, 1), 0);
    EXPECT_EQ(Run_Arrays.KR_First(c.first_point, 1), 1);
    EXPECT_EQ(Run_Arrays.KR_Last(c.last_point, 1), 1);
    EXPECT_EQ(Run_Arrays.KR_Last(c.last_point + 1, 1), 0);
  }
}

TEST_F(ProfileEngine, RangesHoldReflectionIndicesPastTheOldPackingLimit) {
  // A packed first + MaxREFLX last overflows 32 bits above 46,340
  // reflections; two index arrays hold any index up to MaxREFLX.
  Deallocate_Run_Arrays();
  Run_Dimensions.MaxREFLX = 50000;
  Run_Dimensions.MaxPOINT = 10;
  Run_Dimensions.MaxOVERL = 60000;
  Run_Dimensions.MaxPARAM = 2;
  ASSERT_TRUE(Allocate_Run_Arrays(Job));
  cell(orthorhombic(5.43102, 5.43102, 5.43102));
  grid(20.0f, 1.0f, 10);
  pp().Phase_Ref_Count = 50000;
  for (int u = 1; u <= 50000; ++u) {
    Run_Arrays.IREFS(u, 1) = Pack_Reflection_Code(1, 1, 1, 1, 1);
    Run_Arrays.REFS(u, 1, 1) = 0.1f;
    Run_Arrays.REFS(u, 2, 1) = 24.0f + static_cast<float>(u) * 1.0e-5f;  // 24.00001 .. 24.5
  }
  pat().Wdt = 1.0f;
  Order_Contributing_Reflections(1, pat().NPTS);
  // Windows 23.9 .. 24.6 deg: point 5 (24 deg) holds reflections 1 .. 50000,
  // point 6 (25 deg) the last ones, from 1 as the first point past a range
  // start above 1.
  EXPECT_EQ(Run_Arrays.KR_First(5, 1), 1);
  EXPECT_EQ(Run_Arrays.KR_Last(5, 1), 50000);
  EXPECT_EQ(Run_Arrays.KR_First(6, 1), 1);
  EXPECT_EQ(Run_Arrays.KR_Last(6, 1), 50000);
  EXPECT_EQ(Run_Arrays.KR_First(7, 1), 0);
}

TEST_F(ProfileEngine, ReflectionAndPointListings) {
  pat().Pattern_Lambda(1) = 1.54056f;
  cell(orthorhombic(5.43102, 5.43102, 5.43102));
  grid(20.0f, 0.5f, 60);
  store({{1, 1, 1, 1, 10.0f, 0}, {2, 2, 0, 1, 10.0f, 0}});
  pat().Ls3 = 1;
  pat().Ls2 = 1;
  int g = 0, l = 0;
  Reflection_Profile_CW(1, 1, g, l);
  Reflection_Profile_CW(2, 1, g, l);
  korv::io::open_unit_memory(7);
  Order_Contributing_Reflections(1, pat().NPTS);
  const std::string out = korv::io::memory_contents(7);
  korv::io::close_unit(7);
  std::vector<std::string> lines;
  for (size_t a = 0, b; a < out.size(); a = b + 1) {
    b = out.find('\n', a);
    if (b == std::string::npos) b = out.size();
    lines.push_back(out.substr(a, b - a));
  }
  ASSERT_GE(lines.size(), 5u + 60u);
  EXPECT_EQ(lines[0], " No.  Code    H   K   L  Phase      Hw           2THETA/TOF   ");
  // Reflection 1: code 1, (1 1 1), phase 1, H = 0.2, 2theta 28.4412.
  std::istringstream r1(lines[1]);
  int i = 0, w = 0, h = 0, k = 0, ll = 0, ph = 0;
  double hw = 0, tth = 0;
  r1 >> i >> w >> h >> k >> ll >> ph >> hw >> tth;
  EXPECT_EQ(i, 1);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h + k + ll, 3);
  EXPECT_EQ(ph, 1);
  EXPECT_NEAR(hw, 0.2, 1e-4);
  EXPECT_NEAR(tth, 28.4412, 1e-4);
  EXPECT_NE(lines[3].find(" Pattern from "), std::string::npos);
  EXPECT_NE(lines[3].find(" in steps of "), std::string::npos);
  EXPECT_EQ(lines[4], "     2theta         Ytotal         Backg         Ynet      Variance  K11  K21");
  // Point 18 (28.5 deg) lies in the window of (111): its range is 1 .. 1.
  std::istringstream p18(lines[5 + 17]);
  double x = 0, yo = 0, b = 0, net = 0, var = 0;
  int f = -1, la = -1;
  p18 >> x >> yo >> b >> net >> var >> f >> la;
  EXPECT_NEAR(x, 28.5, 1e-4);
  EXPECT_EQ(f, 1);
  EXPECT_EQ(la, 1);
}

// A clamped width gives one listing line per reflection and pass, whatever
// number the reflection has when it is computed again after the list was
// sorted; the lines follow the reflections' order in the sorted list.
TEST_F(ProfileEngine, ClampedWidthLinesOncePerReflectionAcrossASort) {
  grid(20.0f, 0.5f, 60);
  const char* head = " => Square of FWHM(G) < 0 at 2theta: ";
  const char* tail = " -> Fixing to HG=1.0e-10";
  struct Meeting {
    int u;
    float position;
  };
  // before the sort the clamped reflections are 4, 5, 6 (2 0 0, 2 1 0,
  // 2 1 1); the sort puts them at 2, 5 and 7
  const std::vector<Meeting> before = {{4, 21.6537f}, {5, 30.8109f}, {6, 37.9737f}};
  const std::vector<Meeting> after = {{2, 21.6537f}, {5, 30.8109f}, {7, 37.9737f}};
  const std::vector<int> sorted = {1, 4, 2, 3, 5, 7, 6};  // old number at each new place
  struct Case {
    bool sort;
    std::vector<std::string> expected;
  };
  for (const Case& c : {Case{false, {"21.6537", "30.8109", "37.9737"}}, Case{true, {"21.6537", "30.8109", "37.9737"}}}) {
    store({{1, 0, 0, 1, 1.0f, 0}, {1, 1, 0, 1, 1.0f, 0}, {1, 1, 1, 1, 1.0f, 0}, {2, 0, 0, 1, 1.0f, 0},
           {2, 1, 0, 1, 1.0f, 0}, {2, 1, 1, 1, 1.0f, 0}, {2, 2, 0, 1, 1.0f, 0}});
    ASSERT_EQ(korv::io::open_unit_memory(7), korv::io::io_ok);
    Open_Clamped_Width_Notes(1, 1);
    for (const Meeting& m : before) Note_Clamped_Width(m.u, 1, true, head, m.position, -0.01f, tail);
    if (c.sort) {
      std::vector<int> codes(8);
      for (int u = 1; u <= 7; ++u) codes[static_cast<size_t>(u)] = Run_Arrays.IREFS(u, 1);
      for (int u = 1; u <= 7; ++u) Run_Arrays.IREFS(u, 1) = codes[static_cast<size_t>(sorted[static_cast<size_t>(u - 1)])];
    }
    for (const Meeting& m : c.sort ? after : before) Note_Clamped_Width(m.u, 1, true, head, m.position, -0.01f, tail);
    Close_Clamped_Width_Notes(true);
    const std::string out = korv::io::memory_contents(7);
    korv::io::close_unit(7);
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), c.expected.size()) << (c.sort ? "sorted" : "unsorted") << "\n" << out;
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(lines[i], std::string(head) + "   " + c.expected[i] + " for phase no.   1" + tail) << out;
  }
}

// The point listing (Ls2 = 1) gives a point of an excluded region the range
// first 0, last 1, and a point no reflection reaches 0 and 0.
TEST_F(ProfileEngine, PointListingOfExcludedPoints) {
  pat().Pattern_Lambda(1) = 1.54056f;
  cell(orthorhombic(5.43102, 5.43102, 5.43102));
  grid(20.0f, 0.5f, 60);
  store({{1, 1, 1, 1, 10.0f, 0}, {2, 2, 0, 1, 10.0f, 0}});
  pat().Ls2 = 1;
  pat().Nex = 1;
  pat().LowT(1) = 28.0f;  // (111) at 28.44 deg lies inside
  pat().HighT(1) = 29.0f;
  int g = 0, l = 0;
  Reflection_Profile_CW(1, 1, g, l);
  Reflection_Profile_CW(2, 1, g, l);
  korv::io::open_unit_memory(7);
  Order_Contributing_Reflections(1, pat().NPTS);
  const std::string out = korv::io::memory_contents(7);
  korv::io::close_unit(7);
  std::vector<std::string> lines;
  for (size_t a = 0, b; a < out.size(); a = b + 1) {
    b = out.find('\n', a);
    if (b == std::string::npos) b = out.size();
    lines.push_back(out.substr(a, b - a));
  }
  ASSERT_GE(lines.size(), 2u + 60u);
  struct Case {
    double x;
    int first, last;
  } cases[] = {{28.0, 0, 1}, {28.5, 0, 1}, {29.0, 0, 1}, {35.0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("point at " + std::to_string(c.x));
    const int j = static_cast<int>(std::lround((c.x - 20.0) / 0.5)) + 1;
    std::istringstream p(lines[1 + static_cast<size_t>(j)]);
    double x = 0, yo = 0, b = 0, net = 0, var = 0;
    int f = -9, la = -9;
    p >> x >> yo >> b >> net >> var >> f >> la;
    EXPECT_NEAR(x, c.x, 1e-4);
    EXPECT_EQ(f, c.first);
    EXPECT_EQ(la, c.last);
  }
}

TEST_F(ProfileEngine, OverlapLimitIsMaxOverlAndOneMoreStops) {
  cell(orthorhombic(5.43102, 5.43102, 5.43102));
  grid(20.0f, 0.01f, 1000);
  Run_Dimensions.MaxOVERL = 5;
  pat().Wdt = 3.0f;
  for (int extra = 0; extra <= 1; ++extra) {
    const int n = 5 + extra;
    pp().Phase_Ref_Count = n;
    for (int u = 1; u <= n; ++u) {
      Run_Arrays.IREFS(u, 1) = Pack_Reflection_Code(1, 1, 1, 1, 1);
      Run_Arrays.REFS(u, 1, 1) = 0.2f;
      Run_Arrays.REFS(u, 2, 1) = 25.0f + 0.01f * static_cast<float>(u);
    }
    if (extra == 0) {
      EXPECT_NO_THROW(Order_Contributing_Reflections(1, pat().NPTS));
    } else {
      try {
        Order_Contributing_Reflections(1, pat().NPTS);
        ADD_FAILURE() << "six reflections at a point passed";
      } catch (const Run_Abort& a) {
        EXPECT_NE(a.message.find("Excessive peak overlap"), std::string::npos);
      }
    }
  }
}

// Without a dimensions file (a job-sized run) MaxOVERL is the least: six
// reflections at a point raise it to six and grow the overlap rows, whose
// values are kept; the profile of the six is then computed in rows of their
// own.  Beyond Ceiling_MaxOVERL the run still stops.
TEST_F(ProfileEngine, JobSizedOverlapGrowsTheOverlapRows) {
  cell(orthorhombic(5.43102, 5.43102, 5.43102));
  grid(20.0f, 0.01f, 1000);
  Run_Dimensions.MaxOVERL = 5;
  Run_Dimensions.Job_Sized = true;
  ASSERT_TRUE(Reserve_Overlap_Rows(5));
  Run_Arrays.TANN(5) = 0.25f;
  Run_Arrays.DERSTO(5, 1) = 0.5f;
  pat().Wdt = 3.0f;
  const int n = 6;
  pp().Phase_Ref_Count = n;
  for (int u = 1; u <= n; ++u) {
    Run_Arrays.IREFS(u, 1) = Pack_Reflection_Code(1, 1, 1, 1, 1);
    Run_Arrays.REFS(u, 1, 1) = 0.2f;
    Run_Arrays.REFS(u, 2, 1) = 25.0f + 0.01f * static_cast<float>(u);
  }
  EXPECT_NO_THROW(Order_Contributing_Reflections(1, pat().NPTS));
  EXPECT_EQ(Run_Dimensions.MaxOVERL, 6);
  EXPECT_GE(Run_Arrays.TANN.size(), 6);
  EXPECT_GE(Run_Arrays.DERSTO.extent(1), 6);
  EXPECT_EQ(Run_Arrays.TANN(5), 0.25f);
  EXPECT_EQ(Run_Arrays.DERSTO(5, 1), 0.5f);
  // Six slots of the ring for six reflections: no two share one.
  std::vector<int> slots;
  for (int u = 1; u <= n; ++u) slots.push_back(Profile_Ring_Slot(u));
  std::sort(slots.begin(), slots.end());
  EXPECT_EQ(std::unique(slots.begin(), slots.end()), slots.end());
  EXPECT_FALSE(Job_Overlap(Ceiling_MaxOVERL + 1));
  EXPECT_EQ(Run_Dimensions.MaxOVERL, 6);
  Run_Dimensions.Job_Sized = false;
}

TEST_F(ProfileEngine, NoReflectionStopsTheRun) {
  grid(20.0f, 0.01f, 100);
  pp().Phase_Ref_Count = 0;
  try {
    Order_Contributing_Reflections(1, pat().NPTS);
    ADD_FAILURE() << "a pattern without reflections passed";
  } catch (const Run_Abort& a) {
    EXPECT_NE(a.message.find("NO REFLECTIONS FOUND"), std::string::npos);
  }
}

TEST_F(ProfileEngine, UnobservableReflectionLeavesNothingBehind) {
  // (111) of Si is observable at lambda 1.54 and not at lambda 7: it must
  // not keep its intensity and derivative row of the earlier cycle.
  cell(orthorhombic(5.43102, 5.43102, 5.43102));
  grid(20.0f, 0.01f, 3000);
  store({{1, 1, 1, 1, 10.0f, 0}, {2, 2, 0, 1, 10.0f, 0}});
  Run_Arrays.Param.N_Refined = 1;
  number(Slot_Scale, 1);
  cycle();
  ASSERT_GT(Run_Arrays.FF(1, 1), 0.0f);
  ASSERT_NE(Run_Arrays.DERSTO(Profile_Ring_Slot(1), 1), 0.0f);
  pat().Pattern_Lambda(1) = 7.0f;  // sin^2 theta of (111) = 3 * 49 / (4 * 29.5) > 1
  int g = 0, l = 0;
  Reflection_Profile_CW(1, 1, g, l);
  EXPECT_EQ(Run_Arrays.FF(1, 1), 0.0f);
  EXPECT_EQ(Run_Arrays.CORR(1, 1), 0.0f);
  EXPECT_EQ(Run_Arrays.DERSTO(Profile_Ring_Slot(1), 1), 0.0f);
  // A point that still has it in its range gets nothing from it.
  Profile_Cycle.First = 1;
  Profile_Cycle.Last = 1;
  Resolve_Parameter_Kinds(1);
  const float x = Run_Arrays.REFS(1, 2, 1);
  Point_Profile_CW(1, 1, x);
  EXPECT_EQ(Run_Arrays.YC(1, 1), 0.0f);
  EXPECT_EQ(Run_Arrays.Param.DERIV(1), 0.0f);
}

TEST_F(ProfileEngine, UnobservableReflectionIsPassedByWhateverItsSlotHolds) {
  // A reflection that a shrinking cell or a longer wavelength takes past
  // 2theta = 180 keeps its place in the contributing ranges, but its ring
  // slot never gets tangents of its own: the points pass it by, so no
  // non-finite left-over can reach YC or the derivatives (0 x inf = NaN).
  cell(orthorhombic(5.43102, 5.43102, 5.43102));
  grid(20.0f, 0.01f, 3000);
  store({{1, 1, 1, 1, 10.0f, 0}, {2, 2, 0, 1, 10.0f, 0}});
  Run_Arrays.Param.N_Refined = 1;
  number(Slot_Scale, 1);
  cycle();
  const float x = Run_Arrays.REFS(1, 2, 1);
  pat().Pattern_Lambda(1) = 7.0f;
  int g = 0, l = 0;
  Reflection_Profile_CW(1, 1, g, l);
  const int slot = Profile_Ring_Slot(1);
  Run_Arrays.TANN(slot) = std::numeric_limits<float>::infinity();
  Run_Arrays.TANN2(slot) = std::numeric_limits<float>::quiet_NaN();
  Profile_Cycle.First = 1;
  Profile_Cycle.Last = 1;
  Resolve_Parameter_Kinds(1);
  for (int j = 1; j <= 5; ++j) {
    Point_Profile_CW(j, 1, x + 0.01f * static_cast<float>(j - 3));
    EXPECT_EQ(Run_Arrays.YC(j, 1), 0.0f) << j;
    EXPECT_EQ(Run_Arrays.Param.DERIV(1), 0.0f) << j;
  }
}

// Derivatives of YC by central differences, parameter by parameter.
struct Fd_Param {
  const char* name;
  int slot;        // phase slot, or pattern slot when pattern is true
  bool pattern;
  float step;      // change of the value
  double tol = 1e-3;  // of the largest difference
  // false: a factor that holds some dependence of the peak on the
  // parameter (the mixing's on H, the asymmetry's on H, the other side's
  // width of code 11), so that it is not the
  // difference of YC; only that the value moves is checked here (the
  // factors themselves: WidthFactorsHoldTheMixingAndTheAsymmetry,
  // SplitSidesFactorsByHand).
  bool compare = true;
};

struct Fd_Case {
  const char* grid_name;
  int npr;
  std::vector<Fd_Param> params;
};

class ProfileDerivatives : public ProfileEngine {
 protected:
  // When set, replaces the derivatives of the evaluation before the check.
  std::function<void(korv::Array2<float>&)> jacobian;
  // When set, points it returns true for are left out of the comparison
  // (not of the largest difference).
  std::function<bool(int)> skip_point;
  // Sets up the grid and reflections of a real pattern by name.
  void real_grid(const std::string& name) {
    if (name == "LaMnO3") {
      // Neutrons 1.5403 A, 3 deg + 0.05 deg steps (BT1 data of the real set).
      pat().Pattern_Lambda(1) = 1.5403f;
      const Metric m = orthorhombic(5.7327, 7.67381, 5.53544);
      cell(m);
      grid(3.0f + 0.05f * 340, 0.05f, 500);  // 20 .. 44.95 deg
      store(generate(m, 22.0, 43.0, 8));
      v(Slot_U) = 0.05f;
      v(Slot_V) = -0.06f;
      v(Slot_W) = 0.04f;
    } else {
      // Fluorapatite, Cu K-alpha1/2 (ratio 0.5), 15 deg + 0.02 deg steps, asymmetry below 40 deg.
      pat().Pattern_Lambda(1) = 1.5405f;
      pat().Pattern_Lambda(2) = 1.5443f;
      pat().Ratio(2) = 0.5f;
      const Metric m = hexagonal(9.371724, 6.885867);
      cell(m);
      grid(15.0f + 0.02f * 250, 0.02f, 1000);  // 20 .. 39.98 deg
      store(generate(m, 21.0, 39.0, 5, true));
      v(Slot_U) = 0.01f;
      v(Slot_V) = -0.005f;
      v(Slot_W) = 0.006f;
      pat().AsyLim = 30.0f;
      v(Slot_Asy1) = 0.05f;
      v(Slot_Asy2) = 0.02f;
      v(Slot_Asy3) = 0.03f;
      v(Slot_Asy4) = 0.01f;
    }
    v(Slot_Scale) = 1.5f;
    pat().Wdt = 20.0f;
    pat().Pattern_Values(Pattern_Slot_Lambda) = pat().Pattern_Lambda(1);
  }

  // Silicon (a = 5.43102 A) on an energy-dispersive detector at 2theta =
  // 10 deg: E1 = 12.398419/(2 sin 5 deg) = 71.1283 keV A, 20 .. 59.98 keV
  // in steps of 0.02 keV.
  void energy_grid(int npr) {
    Refine_Pattern_Type& p = pat();
    p.Uni = 2;
    grid(20.0f, 0.02f, 2000);
    p.Pattern_Values(Pattern_Slot_Zero) = 0.05f;
    p.Pattern_Values(2) = static_cast<float>(12.398419 / (2 * std::sin(5.0 / kDeg)));
    p.Pattern_Values(3) = 0.02f;
    const double a = 5.43102;
    cell(orthorhombic(a, a, a));
    std::vector<Refl> r;
    for (int h = 0; h <= 12; ++h)
      for (int k = 0; k <= h; ++k)
        for (int l = 0; l <= k; ++l) {
          const bool all_odd = h % 2 && k % 2 && l % 2, all_even = h % 2 == 0 && k % 2 == 0 && l % 2 == 0;
          if (!(all_odd || (all_even && (h + k + l) % 4 == 0)) || h + k + l == 0) continue;
          const double d = a / std::sqrt(double(h * h + k * k + l * l));
          const double e = 0.05 + p.Pattern_Values(2) / d + 0.02 / (d * d);
          if (e > 21 && e < 59) r.push_back({h, k, l, 1, static_cast<float>(60 + 11 * ((h + k) % 5)), e});
        }
    std::stable_sort(r.begin(), r.end(), [](const Refl& u, const Refl& w) { return u.tth < w.tth; });
    store(r);
    pp().Npr = npr;
    v(Slot_U) = 1.0e-5f;
    v(Slot_V) = 1.0e-3f;
    v(Slot_W) = 0.01f;
    v(Slot_X) = npr == 7 ? 1.0e-3f : 2.0e-3f;
    v(Slot_Y) = 0.02f;
    v(Slot_Shape1) = 0.3f;
    v(Slot_Scale) = 2.0f;
    p.Wdt = 2000.0f;
  }

  // NAC (I2_13, a = 10.251218 A) on the POWGEN bank of the real set: its
  // logarithmic bins (6776 us, ratio 1.0004) from 30000 to 36000 us, the
  // calibration Zero -51.925, difC 22598.593, difA 0.60848 and the bank's
  // widths and exponential constants.
  // Code 10's thermal branch and crossover (at xcross, width 20) and the
  // rise and decay constants of both branches.
  void thermal_branch(float xcross) {
    auto& gv = pat().Pattern_Values;
    gv(Pattern_Slot_Zerot) = -40.0f;
    gv(Pattern_Slot_Dtt1t) = 22590.0f;
    gv(Pattern_Slot_Dtt2t) = 5.0f;
    gv(Pattern_Slot_Xcross) = xcross;
    gv(Pattern_Slot_Wcross) = 20.0f;
    v(Slot_Alpha0) = 5.0f;
    v(Slot_Alpha1) = 3.0f;
    v(Slot_Beta0) = 30.0f;
    v(Slot_Beta1) = 5.0f;
    v(Slot_Alph0t) = 12.0f;
    v(Slot_Alph1t) = 2.0f;
    v(Slot_Beta0t) = 40.0f;
    v(Slot_Beta1t) = 5.0f;
  }
  void nac_grid(int npr) {
    Refine_Pattern_Type& p = pat();
    p.Uni = 1;
    p.Const_Step = 0;
    std::vector<float> x;
    for (double t = 6776.0; t < 36000.0; t *= 1.0004)
      if (t >= 30000.0) x.push_back(static_cast<float>(t));
    p.NPTS = static_cast<int>(x.size());
    p.Thmin = x.front();
    p.Thmax = x.back();
    for (int j = 1; j <= p.NPTS; ++j) {
      Run_Arrays.TXV(j, 1) = x[static_cast<size_t>(j - 1)];
      Run_Arrays.VAR(j, 1) = 1.0f;
    }
    p.Pattern_Values(Pattern_Slot_Zero) = -51.9252f;
    p.Pattern_Values(Pattern_Slot_Dtt1) = 22598.593f;
    p.Pattern_Values(Pattern_Slot_Dtt2) = 0.608482f;
    p.Pattern_Values(Pattern_Slot_Bank) = 2.0f * std::sin(0.25f * 3.14159265f);
    const double a = 10.251218;
    cell(orthorhombic(a, a, a));
    std::vector<Refl> r;
    for (int h = 0; h <= 10; ++h)
      for (int k = 0; k <= h; ++k)
        for (int l = 0; l <= k; ++l) {
          if ((h + k + l) % 2 != 0 || h + k + l == 0) continue;
          const double d = a / std::sqrt(double(h * h + k * k + l * l));
          const double t = -51.9252 + 22598.593 * d + 0.608482 * d * d;
          if (t > 30300 && t < 35700) r.push_back({h, k, l, 1, static_cast<float>(50 + 13 * ((h + 3 * k + l) % 7)), t});
        }
    std::stable_sort(r.begin(), r.end(), [](const Refl& u, const Refl& w) { return u.tth < w.tth; });
    store(r);
    pp().Npr = npr;
    v(Slot_Scale) = 2.0f;
    v(Slot_Sig0) = 359.63f;
    v(Slot_Sig1) = -316.07f;
    v(Slot_Sig2) = 84.534f;
    v(Slot_Gam1) = 2.0f;
    v(Slot_Alpha0) = 0.0f;
    v(Slot_Alpha1) = 0.113971f;
    v(Slot_Beta0) = 0.0192206f;
    v(Slot_Beta1) = 0.0695794f;
    // Tails cut at the window jump as the window moves: it spans the pattern.
    p.Wdt = 2000.0f;
  }

  // Number the parameters 1..n with multiplier mult, compute DERIV at every
  // point, and compare with (YC(v + m h) - YC(v - m h)) / (2 h).
  void check(const std::vector<Fd_Param>& ps, float mult, const std::string& what) {
    const int n = static_cast<int>(ps.size());
    Run_Arrays.Param.N_Refined = n;
    for (int i = 0; i < n; ++i) {
      if (ps[i].pattern) number_pattern(ps[i].slot, i + 1, mult);
      else number(ps[i].slot, i + 1, mult);
    }
    korv::Array2<float> jac(pat().NPTS, n, 0.0f);
    Profile_Cycle.Jacobian = &jac;
    cycle();
    Profile_Cycle.Jacobian = nullptr;
    if (jacobian) jacobian(jac);
    for (int i = 0; i < n; ++i) {
      float& value = ps[i].pattern ? pat().Pattern_Values(ps[i].slot) : v(ps[i].slot);
      const float v0 = value;
      const float h = ps[i].step;
      auto eval = [&](float x) {
        value = x;
        if (ps[i].pattern && ps[i].slot == Pattern_Slot_Lambda) {
          pat().Pattern_Lambda(1) = x;
        }
        cycle();
        return yc();
      };
      const float lam0 = pat().Pattern_Lambda(1);
      // Five-point central difference: error of order h^4.
      const auto y1 = eval(v0 + mult * h), y2 = eval(v0 + 2 * mult * h);
      const auto m1 = eval(v0 - mult * h), m2 = eval(v0 - 2 * mult * h);
      value = v0;
      pat().Pattern_Lambda(1) = lam0;
      double maxfd = 0;
      std::vector<double> fd(y1.size());
      for (size_t j = 0; j < y1.size(); ++j) {
        fd[j] = (8.0 * (static_cast<double>(y1[j]) - m1[j]) - (static_cast<double>(y2[j]) - m2[j])) / (12.0 * h);
        maxfd = std::max(maxfd, std::fabs(fd[j]));
      }
      ASSERT_GT(maxfd, 0.0) << what << " " << ps[i].name << ": moves nothing";
      if (!ps[i].compare) continue;
      double worst = 0;
      int jw = 0;
      for (size_t j = 0; j < y1.size(); ++j) {
        if (skip_point && skip_point(static_cast<int>(j) + 1)) continue;
        const double e = std::fabs(jac(static_cast<int>(j) + 1, i + 1) - fd[j]);
        if (e > worst) {
          worst = e;
          jw = static_cast<int>(j) + 1;
        }
      }
      EXPECT_LE(worst, ps[i].tol * maxfd) << what << " " << ps[i].name << " multiplier " << mult << ": at point " << jw
                                     << " DERIV " << jac(jw, i + 1) << " difference " << fd[static_cast<size_t>(jw - 1)]
                                     << " (largest " << maxfd << ")";
    }
  }
};

// One central-difference check per case and multiplier.
struct Fd_Case_Spec {
  const char* grid;
  int npr;
  std::vector<Fd_Param> extra;
  bool strain = false;  // quartic strain form (Str 1, model 2) with xi = 0.3
  std::vector<std::string> held = {};  // parameters whose factors hold a dependence (Fd_Param::compare)
};

class ProfileDerivativeCases : public ProfileDerivatives {
 protected:
  using Case = Fd_Case_Spec;
  void run(const std::vector<Case>& cases) {
    const std::vector<Fd_Param> common = {
        {"Scale", Slot_Scale, false, 1e-2f},     {"U", Slot_U, false, 1e-3f},
        {"V", Slot_V, false, 1e-3f},             {"W", Slot_W, false, 1e-3f},
        {"GauSiz", Slot_GauSiz, false, 1e-3f},   {"Zero", Pattern_Slot_Zero, true, 2e-3f},
        {"SyCos", Pattern_Slot_SyCos, true, 2e-3f}, {"SySin", Pattern_Slot_SySin, true, 2e-3f},
    };
    for (const Case& c : cases) {
      for (float mult : {1.0f, -1.0f, 0.5f}) {
        SetUp();
        real_grid(c.grid);
        pp().Npr = c.npr;
        if (c.strain) {
          ph().Str = 1;
          ph().Strain_Model = 2;
          v(Slot_Strain1) = 0.3f;
          v(Slot_Strain1 + 1) = 0.2f;
          v(Slot_Strain1 + 2) = 0.25f;
          v(Slot_Strain1 + 3) = 0.1f;
          v(Slot_Xi) = 0.3f;
        }
        if (c.npr == 5 || c.npr == 12) v(Slot_Shape1) = 0.4f;
        if (c.npr == 4) {
          // Three pseudo-Voigts: shares X and Y + Shp2 tan(theta) of the
          // side peaks at -+ Shp1 57.29578 tan(theta).
          v(Slot_Shape1) = 0.4f;
          v(Slot_X) = 0.15f;
          v(Slot_Y) = 0.1f;
          v(Slot_S_L) = 0.002f;
          v(Slot_D_L) = 0.05f;
        }
        if (c.npr == 11) {
          // Right side wider and more Lorentzian than the left.
          v(Slot_Shape1) = 0.3f;
          v(Slot_Ur) = 0.08f;
          v(Slot_Vr) = -0.07f;
          v(Slot_Wr) = 0.06f;
          v(Slot_Etar0) = 0.5f;
          v(Slot_Xr) = 0.002f;
        }
        if (c.npr == 6) v(Slot_Shape1) = 1.8f;
        if (c.npr == 7) {
          v(Slot_X) = 0.02f;
          v(Slot_Y) = 0.03f;
          if (std::string(c.grid) == "LaMnO3") {
            pat().AsyLim = 35.0f;
            v(Slot_S_L) = 0.02f;
            v(Slot_D_L) = 0.015f;
          }
        }
        // Lorentzian tails cut at the window jump as the window moves: the
        // window spans the whole pattern.
        if (c.npr != 0) pat().Wdt = 2000.0f;
        std::vector<Fd_Param> ps = common;
        for (Fd_Param& q : ps) {
          // Steps in proportion to the widths of the grid (fluorapatite's
          // H^2 is a fifth of LaMnO3's); codes 7 and 12 take absolute positions in
          // single precision, so their position steps are larger.
          if (q.slot >= Slot_U && q.slot <= Slot_W && !q.pattern && std::string(c.grid) != "LaMnO3") q.step *= 0.1f;
          if (q.slot == Slot_GauSiz && std::string(c.grid) != "LaMnO3") q.step *= 0.1f;
          if (q.pattern && (c.npr == 7 || c.npr == 12)) {
            q.step *= 2.5f;
            q.tol = 2e-3;
          }
        }
        ps.insert(ps.end(), c.extra.begin(), c.extra.end());
        for (Fd_Param& q : ps)
          if (std::find(c.held.begin(), c.held.end(), q.name) != c.held.end()) q.compare = false;
        check(ps, mult, std::string(c.grid) + " Npr " + std::to_string(c.npr));
        TearDown();
      }
    }
  }
  const std::vector<Fd_Param> strain_params = {{"Strain1", Slot_Strain1, false, 1e-2f},
                                               {"Strain2", Slot_Strain1 + 1, false, 1e-2f},
                                               {"Strain4", Slot_Strain1 + 3, false, 1e-2f},
                                               {"xi", Slot_Xi, false, 1e-2f}};
};

TEST_F(ProfileDerivativeCases, ShapesOnTheLaMnO3Grid) {
  run({
      {"LaMnO3", 0, {}},
      {"LaMnO3", 1, {}},
      {"LaMnO3", 2, {}},
      {"LaMnO3", 3, {}},
      {"LaMnO3", 5, {{"Shape1", Slot_Shape1, false, 1e-2f}, {"X", Slot_X, false, 2e-4f}}},
  });
}

// A phase of scale 0 adds nothing to the pattern, and the derivative with
// respect to its scale is the profile it adds at scale 1 (YC is linear in
// the scale), while every other parameter of the phase moves nothing there.
TEST_F(ProfileDerivativeCases, ScaleOfZeroKeepsItsDerivative) {
  struct Row {
    const char* kind;
    int npr;
  };
  const Row rows[] = {{"LaMnO3", 0}, {"LaMnO3", 5}, {"LaMnO3", 7}, {"LaMnO3", 11}, {"fluorapatite", 12},
                      {"tof", 9},    {"tof", 7},    {"energy", 7}};
  for (const Row& r : rows) {
    for (float mult : {1.0f, -0.5f}) {
      SetUp();
      const std::string kind = r.kind;
      if (kind == "tof") nac_grid(r.npr);
      else if (kind == "energy") energy_grid(r.npr);
      else real_grid(kind);
      pp().Npr = r.npr;
      if (r.npr == 5 || r.npr == 11 || r.npr == 12) v(Slot_Shape1) = 0.4f;
      if (kind != "tof" && kind != "energy") pat().Wdt = 2000.0f;
      // The profile of the phase at scale 1, then the derivatives at scale 0.
      v(Slot_Scale) = 1.0f;
      cycle();
      const auto y1 = yc();
      v(Slot_Scale) = 0.0f;
      Run_Arrays.Param.N_Refined = 2;
      number(Slot_Scale, 1, mult);
      number(kind == "tof" ? Slot_Sig1 : Slot_W, 2, 1.0f);
      korv::Array2<float> jac(pat().NPTS, 2, 0.0f);
      Profile_Cycle.Jacobian = &jac;
      cycle();
      Profile_Cycle.Jacobian = nullptr;
      const auto y0 = yc();
      double big = 0.0, worst = 0.0, others = 0.0;
      for (int j = 1; j <= pat().NPTS; ++j) {
        const double want = mult * static_cast<double>(y1[static_cast<size_t>(j - 1)]);
        big = std::max(big, std::fabs(want));
        worst = std::max(worst, std::fabs(jac(j, 1) - want));
        others = std::max(others, static_cast<double>(std::fabs(jac(j, 2))));
        EXPECT_EQ(y0[static_cast<size_t>(j - 1)], 0.0f);
      }
      ASSERT_GT(big, 0.0) << kind << " Npr " << r.npr;
      EXPECT_LE(worst, 1e-5 * big) << kind << " Npr " << r.npr << " multiplier " << mult;
      EXPECT_EQ(others, 0.0) << kind << " Npr " << r.npr;
      TearDown();
    }
  }
}

// The split pseudo-Voigt is normalised by both half-widths and both
// mixings, so each side's value also moves with the other side's width and
// mixing.
TEST_F(ProfileDerivativeCases, SplitPseudoVoigtOnTheLaMnO3Grid) {
  run({
      {"LaMnO3", 11,
       {{"Shape1", Slot_Shape1, false, 1e-2f}, {"X", Slot_X, false, 2e-4f}, {"Ur", Slot_Ur, false, 1e-3f},
        {"Vr", Slot_Vr, false, 1e-3f}, {"Wr", Slot_Wr, false, 1e-3f}, {"Etar0", Slot_Etar0, false, 1e-2f},
        {"Xr", Slot_Xr, false, 2e-4f}, {"Shp1", Slot_S_L, false, 1e-5f}},
       false,
       {"U", "V", "W", "GauSiz", "Ur", "Vr", "Wr", "Shp1"}},
      // xi moves the left mixing alone, weakly: a larger step.
      {"LaMnO3", 11,
       {strain_params[0], strain_params[1], strain_params[2], {"xi", Slot_Xi, false, 3e-2f}},
       true,
       {"U", "V", "W", "GauSiz", "Strain1", "Strain2", "Strain4"}},
  });
}

TEST_F(ProfileDerivativeCases, TripledPseudoVoigtOnTheLaMnO3Grid) {
  run({{"LaMnO3", 4,
        {{"Shape1", Slot_Shape1, false, 1e-2f}, {"X", Slot_X, false, 1e-2f}, {"Y", Slot_Y, false, 1e-2f},
         {"Shp1", Slot_S_L, false, 2e-4f}, {"Shp2", Slot_D_L, false, 1e-2f}}}});
}

TEST_F(ProfileDerivativeCases, PearsonAndAxialDivergenceOnTheLaMnO3Grid) {
  run({
      // Pearson VII: the value interpolates R(m) = Gamma(m)/Gamma(m - 1/2)
      // linearly in steps of 0.02, whose chords differ from the exact R'(m)
      // (which the derivative takes) by up to 1 % (at m = 1.8: d ln Omega/dm
      // at the peak 0.11950 exact, 0.12052 by differences of the table).
      {"LaMnO3", 6,
       {{"Shape1", Slot_Shape1, false, 3e-2f, 2e-2}, {"X", Slot_X, false, 1.5e-2f, 2e-2},
        {"Y", Slot_Y, false, 5e-3f, 2e-2}}},
      // The axial-divergence shape takes its quadrature order from the width
      // of the range that S_L and D_L open, so that its value is smooth only
      // piecewise in them.
      {"LaMnO3", 7,
       {{"X", Slot_X, false, 1e-3f}, {"Y", Slot_Y, false, 1e-3f}, {"S_L", Slot_S_L, false, 1e-4f, 1.5e-2},
        {"D_L", Slot_D_L, false, 1e-4f, 1.5e-2}}},
  });
}

TEST_F(ProfileDerivativeCases, StrainAndMixingOnTheLaMnO3Grid) {
  run({
      {"LaMnO3", 7, strain_params, true},
      {"LaMnO3", 5, strain_params, true, {"U", "V", "W", "GauSiz", "Strain1", "Strain2", "Strain4"}},
  });
}

TEST_F(ProfileDerivativeCases, AsymmetryOnTheFluorapatiteGrid) {
  run({
      {"fluorapatite", 5,
       {{"Shape1", Slot_Shape1, false, 1e-2f}, {"Asy1", Slot_Asy1, false, 1e-3f}, {"Asy2", Slot_Asy2, false, 1e-3f},
        {"Asy3", Slot_Asy3, false, 1e-3f}, {"Asy4", Slot_Asy4, false, 1e-3f}},
       false,
       {"U", "V", "W", "GauSiz"}},
      {"fluorapatite", 7,
       {{"X", Slot_X, false, 1e-3f}, {"Y", Slot_Y, false, 1e-3f}, {"Asy1", Slot_Asy1, false, 1e-3f},
        {"Asy3", Slot_Asy3, false, 1e-3f}},
       false,
       {"U", "V", "W", "GauSiz", "X", "Y"}},
  });
}

// A selected reflection carries five parameters of its own (slots s .. s+4
// of the phase: H_G^2, H_L, position, and the tan^2 and 1/cos coefficients
// of the widths); against differences of YC on the LaMnO3 and NAC grids.
// The values that a profile code does not use move nothing and get no
// derivative.
TEST_F(ProfileDerivativeCases, SelectedReflectionParameters) {
  constexpr int s = 200;
  struct Case {
    const char* grid;
    int npr;
    std::vector<Fd_Param> moving;
    std::vector<int> still;  // slots with no effect under the code
  };
  const Fd_Param hg2{"DHG2_ref", s, false, 1e-3f}, shft{"Shft_ref", s + 2, false, 2e-3f, 2e-3};
  const std::vector<Case> cases = {
      {"LaMnO3", 5, {hg2, shft}, {s + 1, s + 3, s + 4}},
      // code 11: H_G^2 of the left side, its factor on the left points alone
      {"LaMnO3", 11, {{"DHG2_ref", s, false, 1e-3f, 1e-3, false}, shft}, {s + 1, s + 3, s + 4}},
      {"LaMnO3", 7,
       {hg2, {"DHLo_ref", s + 1, false, 1e-3f}, {"Shft_ref", s + 2, false, 5e-3f, 2e-3},
        {"DUS1_ref", s + 3, false, 1e-3f}, {"DYG2_ref", s + 4, false, 1e-3f}},
       {}},
      {"NAC", 9,
       {{"DHG2_ref", s, false, 2.0f}, {"DHLo_ref", s + 1, false, 0.05f}, {"Shft_ref", s + 2, false, 3.0f, 5e-3},
        {"DUS1_ref", s + 3, false, 1.0f}, {"DYG2_ref", s + 4, false, 0.02f}},
       {}},
  };
  for (const Case& c : cases) {
    for (float mult : {1.0f, -1.0f, 0.5f}) {
      SetUp();
      const bool tof = std::string(c.grid) == "NAC";
      if (tof) {
        nac_grid(c.npr);
      } else {
        real_grid(c.grid);
        pp().Npr = c.npr;
        v(Slot_Shape1) = 0.4f;
        // Code 7's Lorentzian terms; for codes 5 and 11 a mixing that
        // follows the Bragg angle, which Shft_ref moves.
        v(Slot_X) = c.npr == 7 ? 0.02f : 0.005f;
        if (c.npr == 7) v(Slot_Y) = 0.03f;
        if (c.npr == 11) {
          v(Slot_Ur) = 0.04f;
          v(Slot_Vr) = -0.05f;
          v(Slot_Wr) = 0.05f;
          v(Slot_Etar0) = 0.6f;
          v(Slot_Xr) = 0.004f;
        }
        pat().Wdt = 2000.0f;
      }
      // The middle reflection of the grid, with small values of its own.
      const int u = (pp().Phase_Ref_Count + 1) / 2;
      Run_Arrays.SPEC_REF(u, 1) = true;
      Run_Arrays.ICOD(u, 1) = s;
      for (int i = 0; i < 5; ++i) v(s + i) = tof ? 1.0f : 0.005f;
      const std::string what = std::string(c.grid) + " Npr " + std::to_string(c.npr);
      check(c.moving, mult, what);
      for (int slot : c.still) {
        number(slot, static_cast<int>(c.moving.size()) + 1, mult);
        Run_Arrays.Param.N_Refined = static_cast<int>(c.moving.size()) + 1;
        korv::Array2<float> jac(pat().NPTS, Run_Arrays.Param.N_Refined, 0.0f);
        Profile_Cycle.Jacobian = &jac;
        cycle();
        Profile_Cycle.Jacobian = nullptr;
        double most = 0;
        for (int j = 1; j <= pat().NPTS; ++j) most = std::max(most, std::fabs(double(jac(j, Run_Arrays.Param.N_Refined))));
        EXPECT_EQ(most, 0.0) << what << ": slot " << slot << " moves nothing";
        number(slot, 0);
      }
      TearDown();
    }
  }
}

// A parameter that moves the peak (the cell, the wavelength, the energy
// scale) moves it as the zero does: its derivative is the zero's times the
// move of the peak, with the widths, mixing and asymmetry held at the Bragg
// angle.  One reflection, Si (1 1 1) at 28.4 deg or (2 2 0) at 37 keV, with
// widths, mixing and asymmetry that all follow the angle; the move of the
// peak by differences of the reflection's own position.
TEST_F(ProfileDerivatives, PeakParametersMoveThePeakAsTheZeroDoes) {
  struct Case {
    int uni, npr, lean;  // lean: the routines of calculation mode 10
  };
  for (const Case c : {Case{0, 0, 0}, Case{0, 5, 0}, Case{0, 6, 0}, Case{0, 7, 0}, Case{0, 12, 0}, Case{0, 11, 0},
                       Case{0, 4, 0}, Case{0, 7, 10}, Case{2, 5, 0}, Case{2, 7, 0}}) {
    SetUp();
    SCOPED_TRACE(testing::Message() << "Uni " << c.uni << " Npr " << c.npr << " mode " << c.lean);
    if (c.uni == 0) {
      pat().Pattern_Lambda(1) = 1.54056f;
      pat().Pattern_Values(Pattern_Slot_Lambda) = 1.54056f;
      cell(orthorhombic(5.43102, 5.43102, 5.43102));
      grid(26.0f, 0.01f, 500);
      store({{1, 1, 1, 1, 10.0f, 0}});
      v(Slot_U) = 0.4f;
      v(Slot_V) = 0.1f;
      v(Slot_W) = 0.05f;
      v(Slot_GauSiz) = 0.02f;
      v(Slot_Shape1) = c.npr == 6 ? 1.6f : 0.4f;
      v(Slot_X) = c.npr == 6 ? 0.3f : 0.01f;
      v(Slot_Y) = c.npr == 6 ? 20.0f : 0.1f;
      if (c.npr == 7) v(Slot_X) = 0.3f;
      if (c.npr == 5 || c.npr == 12) v(Slot_Xi) = 0.2f;
      v(Slot_Ur) = 0.6f;
      v(Slot_Wr) = 0.08f;
      v(Slot_Etar0) = 0.5f;
      v(Slot_S_L) = 0.004f;
      v(Slot_D_L) = 0.1f;
      pat().AsyLim = 40.0f;
      v(Slot_Asy1) = 0.05f;
      v(Slot_Asy3) = 0.03f;
      pat().Wdt = 2000.0f;
      v(Slot_Scale) = 1.5f;
    } else {
      energy_grid(c.npr);
      store({{2, 2, 0, 1, 60.0f, 0}});
      v(Slot_U) = 4.0e-5f;
      v(Slot_V) = 4.0e-3f;
      v(Slot_X) = c.npr == 7 ? 8.0e-3f : 5.0e-3f;
      pat().Pattern_Values(3) = 2.0f;
    }
    pp().Npr = c.npr;
    pat().Lean_Mode = c.lean;
    // 1 the zero, then the parameters that move the peak
    std::vector<std::pair<int, bool>> ps = {{Pattern_Slot_Zero, true}, {Slot_Cell_A, false}};
    if (c.uni == 0) ps.push_back({Pattern_Slot_Lambda, true});
    else ps.push_back({2, true});  // E1
    const int n = static_cast<int>(ps.size());
    Run_Arrays.Param.N_Refined = n;
    for (int i = 0; i < n; ++i) {
      if (ps[i].second) number_pattern(ps[i].first, i + 1);
      else number(ps[i].first, i + 1);
    }
    korv::Array2<float> jac(pat().NPTS, n, 0.0f);
    Profile_Cycle.Jacobian = &jac;
    cycle();
    Profile_Cycle.Jacobian = nullptr;
    double zmax = 0.0;
    for (int j = 1; j <= pat().NPTS; ++j) zmax = std::max(zmax, std::fabs(double(jac(j, 1))));
    ASSERT_GT(zmax, 0.0);
    for (int i = 1; i < n; ++i) {
      float& value = ps[i].second ? pat().Pattern_Values(ps[i].first) : v(ps[i].first);
      const float v0 = value, h = std::fabs(v0) * 1.0e-3f;
      auto position = [&](float x) {
        value = x;
        if (ps[i].second && ps[i].first == Pattern_Slot_Lambda) pat().Pattern_Lambda(1) = x;
        int g = 0, l = 0;
        if (c.uni == 0) {
          Reflection_Profile_CW(1, 1, g, l);
          return double(Run_Arrays.REFS(1, 2, 1));
        }
        // E = Zero + E1/d + E2/d^2 (the reflection keeps E1/d alone)
        Reflection_Profile_Energy(1, 1, g, l);
        const double d = Run_Arrays.REFS(1, 4, 1);
        return pat().Pattern_Values(2) / d + pat().Pattern_Values(3) / (d * d);
      };
      const double move = (position(v0 + h) - position(v0 - h)) / (2.0 * h);
      position(v0);
      ASSERT_NE(move, 0.0) << i;
      double worst = 0.0;
      for (int j = 1; j <= pat().NPTS; ++j) worst = std::max(worst, std::fabs(jac(j, i + 1) - move * jac(j, 1)));
      EXPECT_LE(worst, 2e-3 * std::fabs(move) * zmax) << "parameter " << i + 1;
    }
    TearDown();
  }
}

// The zero shift moves the peak alone, whatever the mixing (codes 5, 11,
// 12) or the Pearson exponent (code 6) does with the angle.
TEST_F(ProfileDerivativeCases, ZeroMovesThePeakAloneWhateverTheShape) {
  for (int npr : {5, 12, 6}) {
    for (float mult : {1.0f, -1.0f, 0.5f}) {
      SetUp();
      real_grid("LaMnO3");
      pp().Npr = npr;
      pat().Wdt = 2000.0f;
      // Widths that do not follow the angle, so that the shape's own term
      // shows (the widths' terms: ZeroMovesThePeakAloneWhateverTheWidths).
      v(Slot_U) = 0.0f;
      v(Slot_V) = 0.0f;
      v(Slot_Shape1) = npr == 6 ? 1.6f : 0.3f;
      v(Slot_X) = npr == 6 ? 0.3f : 0.01f;
      if (npr == 6) v(Slot_Y) = 20.0f;
      // Code 12: positions in single precision; code 6: the Gamma-ratio
      // table of the Pearson shape (see the Pearson case above).  Code 11
      // is checked through Shft_ref (SelectedReflectionParameters): the
      // cell's larger moves put points next to a peak centre, where the
      // sides' second derivatives differ and the differences lose their
      // order.
      const double tol = npr == 6 ? 2e-2 : (npr == 5 ? 1e-3 : 2e-3);
      const float st = npr == 12 ? 2.5f : 2.0f;
      const std::vector<Fd_Param> ps = {{"Zero", Pattern_Slot_Zero, true, 2e-3f * st, tol}};
      check(ps, mult, "LaMnO3 Npr " + std::to_string(npr));
      TearDown();
    }
  }
}

// Widths that follow the Bragg angle: H_G^2 = U tan^2 + V tan + W +
// GauSiz/cos^2 (Caglioti, Paoletti & Ricci 1958), H_L = X tan + Y/cos
// (code 7), the right side of code 11, code 4's side peaks (tan theta) and
// the asymmetry (1/tan theta, 1/tan 2theta).  The zero shift moves the peak
// alone (the cell and the wavelength: PeakParametersMoveThePeakAsTheZeroDoes).
// The width terms are made large enough to stand well above the tolerance.
TEST_F(ProfileDerivativeCases, ZeroMovesThePeakAloneWhateverTheWidths) {
  struct Case {
    const char* grid;
    int npr;
  };
  const std::vector<Case> cases = {{"LaMnO3", 0},       {"LaMnO3", 5},  {"LaMnO3", 7},
                                   {"LaMnO3", 12},      {"LaMnO3", 11}, {"LaMnO3", 4},
                                   {"fluorapatite", 5}, {"fluorapatite", 7}};
  for (const Case& c : cases) {
    for (float mult : {1.0f, -1.0f, 0.5f}) {
      SetUp();
      const bool fap = std::string(c.grid) == "fluorapatite";
      real_grid(c.grid);
      pp().Npr = c.npr;
      pat().Wdt = 2000.0f;
      v(Slot_U) = fap ? 0.25f : 0.4f;
      v(Slot_V) = fap ? 0.05f : 0.1f;
      v(Slot_W) = fap ? 0.01f : 0.05f;
      v(Slot_GauSiz) = fap ? 0.01f : 0.02f;
      v(Slot_Shape1) = 0.4f;
      if (c.npr == 5 || c.npr == 12) v(Slot_Xi) = 0.2f;  // mixing with H
      if (c.npr == 7) {
        v(Slot_X) = fap ? 0.2f : 0.3f;
        v(Slot_Y) = fap ? 0.1f : 0.2f;
      }
      if (c.npr == 11) {
        v(Slot_Ur) = 0.6f;
        v(Slot_Vr) = 0.05f;
        v(Slot_Wr) = 0.08f;
        v(Slot_Etar0) = 0.5f;
        v(Slot_S_L) = 0.004f;  // Shp1 / tan^2 theta on the left below 90 deg
      }
      if (c.npr == 4) {
        v(Slot_X) = 0.15f;
        v(Slot_Y) = 0.1f;
        v(Slot_S_L) = 0.004f;
        v(Slot_D_L) = 0.1f;
      }
      // Positions in single precision: codes 7 and 12 take larger steps.
      const float st = (c.npr == 7 || c.npr == 12) ? 2.5f : 2.0f;
      const double tol = 2e-3;
      std::vector<Fd_Param> ps = {{"Zero", Pattern_Slot_Zero, true, 2e-3f * st, tol}};
      check(ps, mult, std::string(c.grid) + " Npr " + std::to_string(c.npr));
      TearDown();
    }
  }
}

// The asymmetry factor of the Gaussian-derivative correction by hand:
// A = 1 - [(P1 Fa + P2 Fb)/tan theta + (P3 Fa + P4 Fb)/tan 2theta] at
// z = delta/H, Fa = 2z exp(-z^2), Fb = (4z^2 - 3) Fa, raised to 1e-4 when not
// positive.
double asymmetry_by_hand(double delta, double h, double tth, const double asy[4]) {
  const double z = delta / h, fa = 2 * z * std::exp(-z * z), fb = (4 * z * z - 3) * fa;
  const double th = tth / 2 / kDeg;
  const double a = (asy[0] * fa + asy[1] * fb) / std::tan(th) + (asy[2] * fa + asy[3] * fb) / std::tan(2 * th);
  return 1 - a > 0 ? 1 - a : 1e-4;
}

// The width factors take the peak's shape d ln Omega/d(H^2) with the
// mixing Shape1 + X 2theta + xi H and the asymmetry factor A held: one
// reflection (LaMnO3 (1 1 1) at 25.2 deg), the derivative of W against
// differences of YC in which Shape1 takes back xi times the change of H and
// A (by hand) is held at its value.
TEST_F(ProfileDerivatives, WidthFactorsHoldTheMixingAndTheAsymmetry) {
  struct Case {
    int npr;
    float xi;
    bool asym;
    int lean;  // the routines of calculation mode 10 standing in for the general ones
  };
  const double asy[4] = {0.05, 0.02, 0.03, 0.01};
  for (const Case c : {Case{5, 0.3f, false, 0}, Case{5, 0.0f, true, 0}, Case{5, 0.3f, true, 0}, Case{12, 0.3f, false, 0},
                       Case{12, 0.0f, true, 0}, Case{7, 0.0f, true, 0}, Case{7, 0.0f, true, 10}}) {
    SetUp();
    SCOPED_TRACE(testing::Message() << "Npr " << c.npr << " xi " << c.xi << " asymmetry " << c.asym << " mode "
                                    << c.lean);
    real_grid("LaMnO3");
    const Metric m = orthorhombic(5.7327, 7.67381, 5.53544);
    std::vector<Refl> one;
    for (const Refl& r : generate(m, 22.0, 43.0, 8))
      if (r.h == 1 && r.k == 1 && r.l == 1) one.push_back(r);
    ASSERT_EQ(one.size(), 1u);
    store(one);
    pp().Npr = c.npr;
    pat().Lean_Mode = c.lean;
    v(Slot_Shape1) = 0.4f;
    v(Slot_Xi) = c.xi;
    if (c.npr == 7) {
      v(Slot_X) = 0.02f;
      v(Slot_Y) = 0.03f;
    }
    if (c.npr == 12 || c.npr == 7) {
      v(Slot_S_L) = 0.02f;
      v(Slot_D_L) = 0.015f;
    }
    pat().AsyLim = c.asym ? 90.0f : 0.0f;
    for (int i = 0; i < 4; ++i) v(i == 0 ? Slot_Asy1 : i == 1 ? Slot_Asy2 : i == 2 ? Slot_Asy3 : Slot_Asy4) =
        c.asym ? static_cast<float>(asy[i]) : 0.0f;
    pat().Wdt = 2000.0f;
    Run_Arrays.Param.N_Refined = 1;
    number(Slot_W, 1);
    korv::Array2<float> jac(pat().NPTS, 1, 0.0f);
    Profile_Cycle.Jacobian = &jac;
    cycle();
    Profile_Cycle.Jacobian = nullptr;
    const float w0 = v(Slot_W), s0 = v(Slot_Shape1), h0 = Run_Arrays.REFS(1, 1, 1);
    const double tth = Run_Arrays.REFS(1, 2, 1);
    auto a_at = [&](int j, double h) {
      return c.asym ? asymmetry_by_hand(Run_Arrays.TXV(j, 1) - tth, h, tth, asy) : 1.0;
    };
    // YC at W = w, with the mixing and A of the reflection held.
    auto held = [&](float w) {
      v(Slot_W) = w;
      v(Slot_Shape1) = s0;
      cycle();
      const float h = Run_Arrays.REFS(1, 1, 1);
      if (c.xi != 0.0f && c.npr != 7) {
        v(Slot_Shape1) = s0 - c.xi * (h - h0);
        cycle();
      }
      std::vector<double> y(static_cast<size_t>(pat().NPTS));
      for (int j = 1; j <= pat().NPTS; ++j) y[static_cast<size_t>(j - 1)] = Run_Arrays.YC(j, 1) * a_at(j, h0) / a_at(j, h);
      return y;
    };
    const float step = 1e-3f;
    const auto y1 = held(w0 + step), y2 = held(w0 + 2 * step), m1 = held(w0 - step), m2 = held(w0 - 2 * step);
    v(Slot_W) = w0;
    v(Slot_Shape1) = s0;
    double most = 0, worst = 0;
    int jw = 1;
    for (int j = 1; j <= pat().NPTS; ++j) {
      const size_t i = static_cast<size_t>(j - 1);
      const double fd = (8 * (y1[i] - m1[i]) - (y2[i] - m2[i])) / (12.0 * step);
      most = std::max(most, std::fabs(fd));
      const double e = std::fabs(jac(j, 1) - fd);
      if (e > worst) {
        worst = e;
        jw = j;
      }
    }
    ASSERT_GT(most, 0.0);
    EXPECT_LE(worst, 2e-3 * most) << "at point " << jw << " DERIV " << jac(jw, 1);
    TearDown();
  }
}

// The split pseudo-Voigt (code 11) by hand at single points of one
// reflection (LaMnO3 (1 1 1) at 25.2 deg): with the side's mixing eta_s,
// width H_s and f = eta_s/(1 + 4q) + (1 - eta_s) exp(-4 ln 2 q), D =
// -(df/dq)/f, the position factor is 2 delta D/H_s^2 and the width factor
// (2qD - n)/(2 H_s^2) per unit of H_s^2, n = H_s (1.0126586 eta_s +
// 2.128934)/4 / (N/4); the left widths (W) take it on the left points
// alone, the right ones (Wr) from delta = 0 on.  The factors are the ratios
// of the derivatives of W, Wr and Zero to Scale times that of the scale
// (stored factors X and X/Scale).
TEST_F(ProfileDerivatives, SplitSidesFactorsByHand) {
  const double cg = 2.7725887;
  real_grid("LaMnO3");
  const Metric m = orthorhombic(5.7327, 7.67381, 5.53544);
  std::vector<Refl> one;
  for (const Refl& r : generate(m, 22.0, 43.0, 8))
    if (r.h == 1 && r.k == 1 && r.l == 1) one.push_back(r);
  ASSERT_EQ(one.size(), 1u);
  store(one);
  pp().Npr = 11;
  pat().Wdt = 2000.0f;
  v(Slot_Scale) = 1.5f;
  v(Slot_Shape1) = 0.3f;
  v(Slot_Ur) = 0.08f;
  v(Slot_Vr) = -0.07f;
  v(Slot_Wr) = 0.06f;
  v(Slot_Etar0) = 0.6f;
  Run_Arrays.Param.N_Refined = 4;
  number(Slot_Scale, 1);
  number(Slot_W, 2);
  number(Slot_Wr, 3);
  number_pattern(Pattern_Slot_Zero, 4);
  korv::Array2<float> jac(pat().NPTS, 4, 0.0f);
  Profile_Cycle.Jacobian = &jac;
  cycle();
  Profile_Cycle.Jacobian = nullptr;
  const double tth = Run_Arrays.REFS(1, 2, 1), h = Run_Arrays.REFS(1, 1, 1), hr = Run_Arrays.HALFL(1, 1);
  const double el = 0.3, er = 0.6;
  const double quarter = 0.25 * (h * (1.0126586 * el + 2.128934) + hr * (1.0126586 * er + 2.128934));
  for (double z : {-1.3, -0.4, 0.35, 1.2}) {
    // the point nearest to tth + z H
    const int j = static_cast<int>(std::lround((tth + z * h - Run_Arrays.TXV(1, 1)) / pat().Step)) + 1;
    const double delta = Run_Arrays.TXV(j, 1) - tth;
    SCOPED_TRACE(testing::Message() << "z " << z << " delta " << delta);
    const bool right = delta > 0;
    const double hs = right ? hr : h, eta = right ? er : el, q = (delta / hs) * (delta / hs);
    const double f = eta / (1 + 4 * q) + (1 - eta) * std::exp(-cg * q);
    const double d = (4 * eta / ((1 + 4 * q) * (1 + 4 * q)) + (1 - eta) * cg * std::exp(-cg * q)) / f;
    const double n = hs * 0.25 * (1.0126586 * eta + 2.128934) / quarter;
    const double wd = (2 * q * d - n) / (2 * hs * hs), pos = 2 * delta * d / (hs * hs);
    const double base = 1.5 * jac(j, 1);
    ASSERT_NE(base, 0.0) << j;
    const double fw = jac(j, 2) / base, fwr = jac(j, 3) / base, fp = jac(j, 4) / base;
    EXPECT_NEAR(fp, pos, 2e-4 * std::fabs(pos) + 1e-4);
    EXPECT_NEAR(right ? fwr : fw, wd, 2e-4 * std::fabs(wd) + 1e-4);
    EXPECT_EQ(right ? fw : fwr, 0.0);
  }
}

// A large asymmetry that makes A <= 0 raises A to 1e-4: where it does,
// over the whole step, A is a constant and the position factor of code 7
// is d ln Omega/d position alone, as the differences of YC show.  Dividing
// the shape's slope by Omega A instead would make it 1e4 times too large.
TEST_F(ProfileDerivatives, RaisedAsymmetryKeepsThePositionFactor) {
  for (int lean : {0, 10}) {
    SetUp();
    SCOPED_TRACE(testing::Message() << "mode " << lean);
    real_grid("LaMnO3");
    const Metric m = orthorhombic(5.7327, 7.67381, 5.53544);
    std::vector<Refl> one;
    for (const Refl& r : generate(m, 22.0, 43.0, 8))
      if (r.h == 1 && r.k == 1 && r.l == 1) one.push_back(r);
    ASSERT_EQ(one.size(), 1u);
    store(one);
    pp().Npr = 7;
    pat().Lean_Mode = lean;
    pat().Wdt = 2000.0f;
    v(Slot_X) = 0.02f;
    v(Slot_Y) = 0.03f;
    v(Slot_S_L) = 0.02f;
    v(Slot_D_L) = 0.015f;
    pat().AsyLim = 90.0f;
    // a = 0.5 Fa / tan theta: above 1 for 0.2 < z < 2 or so at 25 deg
    const double asy[4] = {0.5, 0.0, 0.0, 0.0};
    v(Slot_Asy1) = 0.5f;
    Run_Arrays.Param.N_Refined = 1;
    number_pattern(Pattern_Slot_Zero, 1);
    korv::Array2<float> jac(pat().NPTS, 1, 0.0f);
    Profile_Cycle.Jacobian = &jac;
    cycle();
    Profile_Cycle.Jacobian = nullptr;
    const double tth = Run_Arrays.REFS(1, 2, 1), h = Run_Arrays.REFS(1, 1, 1);
    const float step = 2e-3f;
    auto at = [&](float zero) {
      pat().Pattern_Values(Pattern_Slot_Zero) = zero;
      cycle();
      return yc();
    };
    const auto y1 = at(step), y2 = at(2 * step), m1 = at(-step), m2 = at(-2 * step);
    pat().Pattern_Values(Pattern_Slot_Zero) = 0.0f;
    int seen = 0;
    for (int j = 1; j <= pat().NPTS; ++j) {
      const double x = Run_Arrays.TXV(j, 1);
      bool raised = true;
      for (double s : {-3.0, 0.0, 3.0}) raised = raised && asymmetry_by_hand(x - tth - s * step, h, tth, asy) == 1e-4;
      if (!raised) continue;
      ++seen;
      const size_t i = static_cast<size_t>(j - 1);
      const double fd = (8.0 * (static_cast<double>(y1[i]) - m1[i]) - (static_cast<double>(y2[i]) - m2[i])) / (12.0 * step);
      EXPECT_NEAR(jac(j, 1), fd, 2e-2 * std::fabs(fd) + 1e-9) << "point " << j << " at z " << (x - tth) / h;
    }
    EXPECT_GT(seen, 3);
    TearDown();
  }
}

// The tabulated shape (code 8): a Gaussian at 20 deg and a Lorentzian at
// 45 deg, both of FWHM 1, on x = -4 .. 4 in steps of 0.5 (units of H),
// interpolated linearly in x and in 2theta.  The shape is piecewise linear,
// so points whose differences could cross a knot of x are left out.  The
// cell and the wavelength move the peak as the zero does, the shape held at
// the Bragg angle: they are checked on the Gaussian alone.
TEST_F(ProfileDerivativeCases, TabulatedShapeOnTheLaMnO3Grid) {
  struct Case {
    const char* what;
    bool bragg;  // cell and wavelength, widths that do not follow the angle
  };
  for (const Case& c : {Case{"widths", false}, Case{"Bragg angle", true}}) {
    for (float mult : {1.0f, -1.0f, 0.5f}) {
      SetUp();
      real_grid("LaMnO3");
      pp().Npr = 8;
      pat().Wdt = 2000.0f;
      Numerical_Profile_Type& np = Numerical_Profile;
      np = Numerical_Profile_Type{};
      np.nx = 17;
      np.np = 2;
      np.Tth(1) = 20.0f;
      np.Tth(2) = 45.0f;
      for (int i = 1; i <= np.nx; ++i) {
        const double x = -4.0 + 0.5 * (i - 1);
        np.X(i) = static_cast<float>(x);
        const bool end = i == 1 || i == np.nx;
        np.P(i, 1) = end ? 0.0f : static_cast<float>(2.0 * std::sqrt(std::log(2.0) / kPi) * std::exp(-4.0 * std::log(2.0) * x * x));
        np.P(i, 2) = end ? 0.0f : static_cast<float>(2.0 / kPi / (1.0 + 4.0 * x * x));
      }
      std::vector<Fd_Param> ps;
      if (c.bragg) {
        np.np = 1;
        v(Slot_U) = 0.0f;
        v(Slot_V) = 0.0f;
        ps = {{"Cell_A", Slot_Cell_A, false, 1e-5f},
              {"Cell_B", Slot_Cell_A + 1, false, 6e-6f},
              {"Lambda", Pattern_Slot_Lambda, true, 1.0f / 8192, 3e-3},  // exact steps in float
              {"Zero", Pattern_Slot_Zero, true, 2e-3f}};
      } else {
        ps = {{"Scale", Slot_Scale, false, 1e-2f}, {"U", Slot_U, false, 1e-3f},
              {"V", Slot_V, false, 1e-3f},         {"W", Slot_W, false, 1e-3f},
              {"GauSiz", Slot_GauSiz, false, 1e-3f}, {"Zero", Pattern_Slot_Zero, true, 2e-3f},
              {"SyCos", Pattern_Slot_SyCos, true, 2e-3f}, {"SySin", Pattern_Slot_SySin, true, 2e-3f}};
      }
      // Knots of x within the reach of the differences (which move x by
      // 2 steps: up to ~0.04 through the position, ~2.5 % of x through H).
      cycle();
      const int nref = pp().Phase_Ref_Count;
      std::vector<float> pos(static_cast<size_t>(nref)), hw(static_cast<size_t>(nref));
      for (int k = 1; k <= nref; ++k) {
        pos[static_cast<size_t>(k - 1)] = Run_Arrays.REFS(k, 2, 1);
        hw[static_cast<size_t>(k - 1)] = Run_Arrays.REFS(k, 1, 1);
      }
      int kept = 0;
      std::vector<char> near(static_cast<size_t>(pat().NPTS) + 1, 0);
      for (int j = 1; j <= pat().NPTS; ++j) {
        for (size_t k = 0; k < pos.size(); ++k) {
          const double x = (Run_Arrays.TXV(j, 1) - pos[k]) / hw[k];
          const double knot = 0.5 * std::round(2.0 * x);
          if (std::fabs(x) < 4.5 && std::fabs(x - knot) < 0.06 + 0.04 * std::fabs(x)) near[static_cast<size_t>(j)] = 1;
        }
        kept += near[static_cast<size_t>(j)] ? 0 : 1;
      }
      ASSERT_GT(kept, pat().NPTS / 4);
      skip_point = [&near](int j) { return near[static_cast<size_t>(j)] != 0; };
      check(ps, mult, std::string("LaMnO3 Npr 8 ") + c.what);
      skip_point = nullptr;
      Numerical_Profile = Numerical_Profile_Type{};
      TearDown();
    }
  }
}

// The tabulated shape's D = -s/(2 x Omega) (s the table's slope, x =
// delta/H) is 0 within 1e-5 of the centre, and so is the position factor
// 2 delta D/H^2 there: one Gaussian profile, the zero putting the peak of
// LaMnO3 (1 1 1) exactly on a point.  Beside it the factor is -s/(Omega H).
TEST_F(ProfileDerivatives, TabulatedShapeAtItsCentre) {
  real_grid("LaMnO3");
  const Metric m = orthorhombic(5.7327, 7.67381, 5.53544);
  std::vector<Refl> one;
  for (const Refl& r : generate(m, 22.0, 43.0, 8))
    if (r.h == 1 && r.k == 1 && r.l == 1) one.push_back(r);
  ASSERT_EQ(one.size(), 1u);
  store(one);
  pp().Npr = 8;
  pat().Wdt = 2000.0f;
  Numerical_Profile_Type& np = Numerical_Profile;
  np = Numerical_Profile_Type{};
  np.nx = 17;
  np.np = 1;
  np.Tth(1) = 20.0f;
  for (int i = 1; i <= np.nx; ++i) {
    const double x = -4.0 + 0.5 * (i - 1);
    np.X(i) = static_cast<float>(x);
    np.P(i, 1) = static_cast<float>(2.0 * std::sqrt(std::log(2.0) / kPi) * std::exp(-4.0 * std::log(2.0) * x * x));
  }
  Run_Arrays.Param.N_Refined = 2;
  number(Slot_Scale, 1);
  number_pattern(Pattern_Slot_Zero, 2);
  cycle();
  const float tth = Run_Arrays.REFS(1, 2, 1);
  const int j = static_cast<int>(std::lround((tth - Run_Arrays.TXV(1, 1)) / pat().Step)) + 1;
  // zero = point - peak, exact in single precision (the two lie within a factor 2)
  pat().Pattern_Values(Pattern_Slot_Zero) = Run_Arrays.TXV(j, 1) - tth;
  korv::Array2<float> jac(pat().NPTS, 2, 0.0f);
  Profile_Cycle.Jacobian = &jac;
  cycle();
  Profile_Cycle.Jacobian = nullptr;
  ASSERT_GT(jac(j, 1), 0.0f);
  EXPECT_EQ(jac(j, 2), 0.0f);
  // the next point, x = 0.05/H within the first interval above the centre
  const double h = Run_Arrays.REFS(1, 1, 1), x = pat().Step / h;
  const double p0 = np.P(9, 1), p1 = np.P(10, 1), slope = (p1 - p0) / 0.5, omega = p0 + x * slope;
  EXPECT_NEAR(jac(j + 1, 2) / (v(Slot_Scale) * jac(j + 1, 1)), -slope / (omega * h), 1e-4 * std::fabs(slope / (omega * h)));
  Numerical_Profile = Numerical_Profile_Type{};
}

// The tabulated shape on an energy-dispersive pattern takes its position
// and width factors from D_u = -s/(2 x Omega) of the shape (s the slope of
// the table's interval, x = (point - E)/H): position 2 D_u (x H)/H^2 =
// -s/(Omega H), width 0.5 (2 D_u x^2 - 1)/H^2.  In the tail where Omega is
// 1e-5 or less D_u is 0: no position factor, width factor -0.5/H^2.  One
// reflection, (2 2 0) of silicon, on a Gaussian table in steps of 0.5 H.
TEST_F(ProfileDerivatives, EnergyTabulatedShapeFactorsFromItsSlope) {
  energy_grid(8);
  Run_Arrays.IREFS(1, 1) = Pack_Reflection_Code(2, 2, 0, 1, 1);
  Run_Arrays.FF(1, 1) = 80.0f;
  pp().Phase_Ref_Count = 1;
  Numerical_Profile_Type& np = Numerical_Profile;
  np = Numerical_Profile_Type{};
  np.nx = 17;
  np.np = 1;
  np.Tth(1) = 20.0f;
  for (int i = 1; i <= np.nx; ++i) {
    const double x = -4.0 + 0.5 * (i - 1);
    np.X(i) = static_cast<float>(x);
    np.P(i, 1) = static_cast<float>(2.0 * std::sqrt(std::log(2.0) / kPi) * std::exp(-4.0 * std::log(2.0) * x * x));
  }
  Run_Arrays.Param.N_Refined = 3;
  number(Slot_Scale, 1);
  number_pattern(Pattern_Slot_Zero, 2);
  number(Slot_W, 3);
  korv::Array2<float> jac(pat().NPTS, 3, 0.0f);
  Profile_Cycle.Jacobian = &jac;
  cycle();
  Profile_Cycle.Jacobian = nullptr;
  const double d = Run_Arrays.REFS(1, 4, 1), h = Run_Arrays.REFS(1, 1, 1);
  const double e = pat().Pattern_Values(Pattern_Slot_Zero) + Run_Arrays.REFS(1, 2, 1) + pat().Pattern_Values(3) / (d * d);
  const int row = Profile_Ring_Slot(1);
  ASSERT_GT(Run_Arrays.DERSTO(row, 2), 0.0f);
  ASSERT_GT(Run_Arrays.DERSTO(row, 3), 0.0f);
  // the factor c of parameter n at point j: jac(j, n) = DERSTO(n) V c, and
  // the scale's c is 1
  auto factor = [&](int j, int n) {
    return jac(j, n) * Run_Arrays.DERSTO(row, 1) / (jac(j, 1) * Run_Arrays.DERSTO(row, n));
  };
  struct Case {
    const char* what;
    double lo, hi;  // x of the point
    bool tail;      // Omega at most 1e-5
  };
  const Case cases[] = {
      {"above the centre, 0.6 < x < 0.9", 0.6, 0.9, false},
      {"below the centre, -1.9 < x < -1.6", -1.9, -1.6, false},
      {"tail, 2.6 < x < 2.9", 2.6, 2.9, true},
      {"tail, -2.9 < x < -2.6", -2.9, -2.6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int j = 0;
    double x = 0.0;
    for (int i = 1; i <= pat().NPTS && j == 0; ++i) {
      x = (Run_Arrays.TXV(i, 1) - e) / h;
      if (x > c.lo && x < c.hi) j = i;
    }
    ASSERT_GT(j, 0);
    ASSERT_NE(jac(j, 1), 0.0f);
    const int i = static_cast<int>(std::floor((x + 4.0) / 0.5)) + 1;
    const double s = (np.P(i + 1, 1) - np.P(i, 1)) / 0.5;
    const double omega = np.P(i, 1) + (x - np.X(i)) * s;
    ASSERT_EQ(omega <= 1.0e-5, c.tail) << omega;
    const double du = c.tail ? 0.0 : -s / (2.0 * x * omega);
    const double pos = 2.0 * du * x / h, width = 0.5 * (2.0 * du * x * x - 1.0) / (h * h);
    EXPECT_NEAR(factor(j, 2), pos, 2e-3 * std::fabs(pos) + 1e-9);
    EXPECT_NEAR(factor(j, 3), width, 2e-3 * std::fabs(width));
  }
  Numerical_Profile = Numerical_Profile_Type{};
}

// The tabulated shape on an energy-dispersive pattern: profiles at 20 and
// 60 keV, interpolated at E = Zero + E1/d + E2/d^2.  The position
// parameters move the peak with the shape held where it is: they are
// checked on the Gaussian alone.
TEST_F(ProfileDerivativeCases, TabulatedShapeOnTheEnergyGrid) {
  for (bool positions : {false, true}) {
    for (float mult : {1.0f, -1.0f, 0.5f}) {
      SetUp();
      energy_grid(8);
      Numerical_Profile_Type& np = Numerical_Profile;
      np = Numerical_Profile_Type{};
      np.nx = 17;
      np.np = 2;
      np.Tth(1) = 20.0f;
      np.Tth(2) = 60.0f;
      for (int i = 1; i <= np.nx; ++i) {
        const double x = -4.0 + 0.5 * (i - 1);
        np.X(i) = static_cast<float>(x);
        const bool end = i == 1 || i == np.nx;
        np.P(i, 1) = end ? 0.0f : static_cast<float>(2.0 * std::sqrt(std::log(2.0) / kPi) * std::exp(-4.0 * std::log(2.0) * x * x));
        np.P(i, 2) = end ? 0.0f : static_cast<float>(2.0 / kPi / (1.0 + 4.0 * x * x));
      }
      std::vector<Fd_Param> ps;
      if (positions) {
        // Widths independent of E (as for the other codes' positions).
        np.np = 1;
        v(Slot_U) = v(Slot_V) = v(Slot_X) = 0.0f;
        v(Slot_W) = 0.04f;
        ps = {{"Zero", Pattern_Slot_Zero, true, 1.0f / 256, 3e-3},
              {"StE1", 2, true, 1.0f / 256, 3e-3},
              {"Cell_A", Slot_Cell_A, false, 1.0f / 262144, 3e-3}};  // energies in float: 4e-6 keV
      } else {
        ps = {{"Scale", Slot_Scale, false, 1e-2f}, {"U", Slot_U, false, 1e-6f},
              {"V", Slot_V, false, 2e-5f},         {"W", Slot_W, false, 1e-3f},
              {"GauSiz", Slot_GauSiz, false, 1e-3f}};
      }
      cycle();
      const int nref = pp().Phase_Ref_Count;
      const float zero = pat().Pattern_Values(Pattern_Slot_Zero), e2 = pat().Pattern_Values(3);
      std::vector<float> pos(static_cast<size_t>(nref)), hw(static_cast<size_t>(nref));
      for (int k = 1; k <= nref; ++k) {
        const float d = Run_Arrays.REFS(k, 4, 1);
        pos[static_cast<size_t>(k - 1)] = zero + Run_Arrays.REFS(k, 2, 1) + e2 / (d * d);
        hw[static_cast<size_t>(k - 1)] = Run_Arrays.REFS(k, 1, 1);
      }
      int kept = 0;
      std::vector<char> near(static_cast<size_t>(pat().NPTS) + 1, 0);
      for (int j = 1; j <= pat().NPTS; ++j) {
        for (size_t k = 0; k < pos.size(); ++k) {
          const double x = (Run_Arrays.TXV(j, 1) - pos[k]) / hw[k];
          const double knot = 0.5 * std::round(2.0 * x);
          if (std::fabs(x) < 4.5 && std::fabs(x - knot) < 0.06 + 0.04 * std::fabs(x)) near[static_cast<size_t>(j)] = 1;
        }
        kept += near[static_cast<size_t>(j)] ? 0 : 1;
      }
      ASSERT_GT(kept, pat().NPTS / 4);
      skip_point = [&near](int j) { return near[static_cast<size_t>(j)] != 0; };
      check(ps, mult, std::string("energy Npr 8") + (positions ? " positions" : ""));
      skip_point = nullptr;
      Numerical_Profile = Numerical_Profile_Type{};
      TearDown();
    }
  }
}

// The chain of calculation modes 1 and 5 (one pseudo-Voigt H and eta) on
// the peaks of code 12 without asymmetry: DERIV rebuilt point by point from
// the stored factors against differences of YC.
TEST_F(ProfileDerivativeCases, ModeOneChainOnTheLaMnO3Grid) {
  jacobian = [this](korv::Array2<float>& jac) {
    Run_Arrays_Type& ra = Run_Arrays;
    const int n = ra.Param.N_Refined;
    for (int j = 1; j <= pat().NPTS; ++j) {
      for (int i = 1; i <= n; ++i) ra.Param.DERIV(i) = 0.0f;
      const int first = ra.KR_First(j, 1), last = ra.KR_Last(j, 1);
      for (int k = first; first > 0 && k <= last; ++k) {
        pp().Cur_Shape1 = v(Slot_Shape1) + v(Slot_X) * ra.REFS(k, 2, 1) + v(Slot_Xi) * ra.REFS(k, 1, 1);
        float value = 0.0f;
        Point_Reflection_Value_CW(j, k, 1, value);
        const float omega = value / (ra.REFS(k, 3, 1) * ra.CORR(k, 1));
        const float V = v(Slot_Scale) * ra.REFS(k, 3, 1) * omega;
        Mode1_Point_Derivatives(1, Profile_Ring_Slot(k), 0, V, omega, 0.0f, 0.0f, 0.0f, 1.0f);
      }
      for (int i = 1; i <= n; ++i) jac(j, i) = ra.Param.DERIV(i);
    }
  };
  run({{"LaMnO3", 12,
        {{"Shape1", Slot_Shape1, false, 1e-2f}, {"X", Slot_X, false, 2e-4f}, {"Cell_A", Slot_Cell_A, false, 1e-5f, 2e-3}}}});
  jacobian = nullptr;
}

// Classes of the mode 1 and 5 chain worked by hand: H = 0.5, delta = 0.1,
// P_T = 2, P_H = 3, P_eta = 4, P_S = 5, Omega = 2, m = 0.5 (Omega m = 1),
// a1 = 0.3, a2 = 0.7, b = 0.25; every stored factor 1.
TEST_F(ProfileEngine, ModeOneClassesByHand) {
  constexpr int s = 200;
  const int slots[] = {Slot_Cell_A, Slot_Asy1, Slot_Asy2, Slot_S_L, Slot_U, Slot_Shape1, Slot_Scale,
                       s,           s + 1,     s + 2,     s + 3,    s + 4};
  const int n = 13;  // 12 phase slots and the pattern's Zero
  Run_Arrays.Param.N_Refined = n;
  for (int i = 0; i < n - 1; ++i) number(slots[i], i + 1);
  number_pattern(Pattern_Slot_Zero, n);
  Resolve_Parameter_Kinds(1);
  Set_Mode_One_Hand_State(n);
  struct Case {
    const char* what;
    bool asym;
    float omega;
    float want[n];
  };
  // X_p = (2 + 2 0.1 0.25 / 0.5) = 2.1 with the asymmetry on; W_H = 0.5 (3 / 0.5) = 3.
  const Case cases[] = {
      {"asymmetry on", true, 2.0f, {2, 0.6f, 1.4f, 5, 3, 4, 1, 3, 4, 2.1f, 3, 4, 2.1f}},
      {"asymmetry off", false, 2.0f, {2, 1, 1, 1, 3, 4, 1, 3, 4, 2, 3, 4, 2}},
      {"no value", true, 1.0e-10f, {}},
  };
  for (const Case& c : cases) {
    Profile_State.use_asym = c.asym;
    for (int j = 1; j <= n; ++j) Run_Arrays.Param.DERIV(j) = 0.0f;
    Mode1_Point_Derivatives(1, 1, s, 1.0f, c.omega, 0.3f, 0.7f, 0.25f, 0.5f);
    for (int j = 1; j <= n; ++j)
      EXPECT_NEAR(Run_Arrays.Param.DERIV(j), c.want[j - 1], 1e-5) << c.what << ": parameter " << j;
  }
}

// A number shared by an axial or asymmetry code and another code takes the
// axial or asymmetry class only while the asymmetry is on; switched off, the
// other code's class holds (a selected slot's among them).  Same values as
// above, with P_D = 6: W_H = 3, E = 4, C = 2, X_p = 2 (off), S = 5, D = 6,
// alpha1 = 0.3 / 0.5 = 0.6, alpha2 = 0.7 / 0.5 = 1.4.
TEST_F(ProfileEngine, ModeOneSharedNumbersFollowTheAsymmetrySwitch) {
  constexpr int s = 200;
  const int n = 6;
  Run_Arrays.Param.N_Refined = n;
  const int pairs[][2] = {{Slot_U, Slot_S_L}, {Slot_Shape1, Slot_Asy1}, {0, Slot_Asy2},
                          {Slot_Cell_A, Slot_D_L}, {s, Slot_Asy3}, {Slot_Scale, Slot_Asy4}};
  for (int i = 0; i < n; ++i) {
    if (pairs[i][0] > 0) number(pairs[i][0], i + 1);
    number(pairs[i][1], i + 1);
  }
  number_pattern(Pattern_Slot_Zero, 3);
  Resolve_Parameter_Kinds(1);
  Set_Mode_One_Hand_State(n);
  Profile_State.dprdd = 6.0f;
  struct Case {
    bool asym;
    float want[n];
  };
  const Case cases[] = {
      {true, {5, 0.6f, 1.4f, 6, 0.6f, 1.4f}},
      {false, {3, 4, 2, 2, 3, 1}},
  };
  for (const Case& c : cases) {
    Profile_State.use_asym = c.asym;
    for (int j = 1; j <= n; ++j) Run_Arrays.Param.DERIV(j) = 0.0f;
    Mode1_Point_Derivatives(1, 1, s, 1.0f, 2.0f, 0.3f, 0.7f, 0.25f, 0.5f);
    for (int j = 1; j <= n; ++j)
      EXPECT_NEAR(Run_Arrays.Param.DERIV(j), c.want[j - 1], 1e-5)
          << (c.asym ? "asymmetry on" : "asymmetry off") << ": parameter " << j;
  }
}

TEST_F(ProfileDerivatives, TimeOfFlightPositionsFollowTheCalibration) {
  nac_grid(9);
  int g = 0, l = 0;
  // (4 2 0): d = a / sqrt(20) = 2.292242 A; (3 3 2): d = a / sqrt(22) = 2.185567 A.
  Run_Arrays.IREFS(1, 1) = Pack_Reflection_Code(4, 2, 0, 1, 1);
  Run_Arrays.IREFS(2, 1) = Pack_Reflection_Code(3, 3, 2, 1, 1);
  for (int u = 1; u <= 2; ++u) Reflection_Profile_TOF(u, 1, g, l);
  EXPECT_NEAR(Run_Arrays.REFS(1, 4, 1), 2.292242, 1e-5);
  // The point adds Zero + T2 d^2: T = -51.925 + 22598.593 d + 0.60848 d^2 = 51752.72 us.
  const double d1 = Run_Arrays.REFS(1, 4, 1);
  EXPECT_NEAR(-51.9252 + Run_Arrays.REFS(1, 2, 1) + 0.608482 * d1 * d1, 51752.72, 0.02);
  EXPECT_NEAR(Run_Arrays.REFS(2, 4, 1), 2.185567, 1e-5);
  // sigma^2 = 359.63 - 316.07 d^2 + 84.534 d^4, gamma = 2 d; alpha = 0.113971/d,
  // beta = 0.0192206 + 0.0695794/d^4.
  const double s2 = 359.63 - 316.07 * d1 * d1 + 84.534 * std::pow(d1, 4);
  EXPECT_NEAR(Run_Arrays.HALFG(1, 1), s2, 1e-3 * s2);
  EXPECT_NEAR(Run_Arrays.HALFL(1, 1), 2 * d1, 1e-5);
  EXPECT_NEAR(Run_Arrays.REFS(1, 5, 1), 0.113971 / d1, 1e-6);
  EXPECT_NEAR(Run_Arrays.REFS(1, 6, 1), 0.0192206 + 0.0695794 / std::pow(d1, 4), 1e-6);
  float H = 0, eta = 0;
  TCH_FWHM_Eta(2.35482f * std::sqrt(float(s2)), float(2 * d1), H, eta);
  EXPECT_NEAR(Run_Arrays.REFS(1, 1, 1), H, 1e-3);
  EXPECT_NEAR(Run_Arrays.GAM(1, 1), eta, 1e-5);
}

// Positions of some 33000 us are held in single precision (to 0.004 us):
// differences over a few microseconds carry a few 1e-3 of rounding, which
// bounds the tolerance of the position parameters.
TEST_F(ProfileDerivativeCases, TimeOfFlightOnTheNacGrid) {
  for (int npr : {9, 7}) {
    for (float mult : {1.0f, -1.0f, 0.5f}) {
      SetUp();
      nac_grid(npr);
      // Position steps of about 1.5 us (a fifth of sigma) for the narrower
      // pseudo-Voigt, 3 us for the exponentials.
      const float ps7 = npr == 7 ? 0.5f : 1.0f;
      std::vector<Fd_Param> ps = {{"Scale", Slot_Scale, false, 1e-2f},
                                  {"Sig-2", Slot_Sig2, false, 0.5f},
                                  {"Sig-1", Slot_Sig1, false, 1.0f},
                                  {"Sig-0", Slot_Sig0, false, 2.0f},
                                  {"Gam-1", Slot_Gam1, false, 0.02f},
                                  {"Gam-0", Slot_Gam0, false, 0.05f},
                                  {"Zero", Pattern_Slot_Zero, true, 3.0f * ps7, 5e-3},
                                  {"Dtt1", Pattern_Slot_Dtt1, true, 2.0f * ps7, 5e-3},
                                  {"Dtt2", Pattern_Slot_Dtt2, true, 1.5f * ps7, 5e-3},
                                  {"Cell_A", Slot_Cell_A, false, 2e-6f * ps7, 5e-3}};
      if (npr == 9) {
        ps.push_back({"Alpha1", Slot_Alpha1, false, 2e-3f});
        ps.push_back({"Beta0", Slot_Beta0, false, 5e-4f});
        ps.push_back({"Beta1", Slot_Beta1, false, 2e-3f});
      }
      check(ps, mult, "NAC Npr " + std::to_string(npr));
      TearDown();
    }
  }
}

// Time of flight: a number shared by parameters of two classes takes the
// sensitivity of the first of Gaussian width, Lorentzian width, strain,
// strain share, position, rise and decay, times the sum of its stored
// factors.  The pairs below have factors in a fixed ratio r (Sig-0, Gam-0
// and DHLo_ref X; Zero and Shft_ref -X for code 9, +X for code 7, whose
// shape is differentiated with respect to the position), so that the
// shared derivative is (1 + m r) times that of the first parameter alone
// at every point, m the second one's multiplier.
TEST_F(ProfileDerivatives, TimeOfFlightSharedNumberTakesItsFirstClass) {
  constexpr int s = 200;
  struct Case {
    const char* what;
    int npr;
    int first;          // phase slot of the parameter of the earlier class
    int second;         // slot of the other parameter
    bool second_pattern;
    bool selected;      // every reflection selected, with its own slots at s
    float ratio;
  } cases[] = {
      {"Sig-0 and Zero", 9, Slot_Sig0, Pattern_Slot_Zero, true, false, -1.0f},
      {"Sig-0 and Zero", 7, Slot_Sig0, Pattern_Slot_Zero, true, false, 1.0f},
      {"Gam-0 and Zero", 9, Slot_Gam0, Pattern_Slot_Zero, true, false, -1.0f},
      {"Sig-0 and Gam-0", 9, Slot_Sig0, Slot_Gam0, false, false, 1.0f},
      {"Sig-0 and DHLo_ref", 9, Slot_Sig0, s + 1, false, true, 1.0f},
      {"Gam-0 and Shft_ref", 9, Slot_Gam0, s + 2, false, true, -1.0f},
      {"Gam-0 and Shft_ref", 7, Slot_Gam0, s + 2, false, true, 1.0f},
  };
  for (const Case& c : cases) {
    for (float m : {0.5f, -2.0f}) {
      const std::string what = std::string(c.what) + " Npr " + std::to_string(c.npr) + " m " + std::to_string(m);
      SetUp();
      nac_grid(c.npr);
      v(Slot_Gam0) = 0.5f;
      if (c.selected) {
        for (int u = 1; u <= pp().Phase_Ref_Count; ++u) {
          Run_Arrays.SPEC_REF(u, 1) = true;
          Run_Arrays.ICOD(u, 1) = s;
        }
        for (int i = 0; i < 5; ++i) v(s + i) = 1.0f;
      }
      Run_Arrays.Param.N_Refined = 1;
      number(c.first, 1);
      korv::Array2<float> alone(pat().NPTS, 1, 0.0f), shared(pat().NPTS, 1, 0.0f);
      Profile_Cycle.Jacobian = &alone;
      cycle();
      if (c.second_pattern) number_pattern(c.second, 1, m);
      else number(c.second, 1, m);
      Profile_Cycle.Jacobian = &shared;
      cycle();
      Profile_Cycle.Jacobian = nullptr;
      const double f = 1.0 + m * c.ratio;
      double most = 0, worst = 0;
      for (int j = 1; j <= pat().NPTS; ++j) {
        most = std::max(most, std::fabs(f * alone(j, 1)));
        worst = std::max(worst, std::fabs(shared(j, 1) - f * alone(j, 1)));
      }
      ASSERT_GT(most, 0.0) << what;
      EXPECT_LE(worst, 1e-5 * most) << what;
      TearDown();
    }
  }
}

// Time of flight: sigma^2 = Sig-0 + Sig-1 d^2 + Sig-2 d^4, gamma = Gam-0 +
// Gam-1 d + Gam-2 d^2 and (code 9) alpha = Alpha0 + Alpha1/d, beta = Beta0 +
// Beta1/d^4 (Von Dreele, Jorgensen & Windsor 1982) follow d, which the cell
// moves; the calibration constants move the peak alone.  Width terms large
// enough to stand well above the tolerance.
// A time-of-flight peak moved by the cell (codes 7, 9, 10) or by the
// crossover of code 10 (xcross, wcross) takes the zero's derivative times
// the move of its position T over the zero's (1, or the epithermal share n
// for code 10), its widths and rise and decay constants held.  One
// reflection of the NAC grid, (5 4 3) at d = 1.4497 A; the moves by
// differences of T = Zero + Dtt1 d + Dtt2 d^2, for code 10 of
// T = n Te + (1 - n) Tt with n = erfc(Wc (Xc - 1/d))/2, Te = Zero + Dtt1 d,
// Tt = Zerot + Dtt1t d - Dtt2t/d.
TEST_F(ProfileDerivativeCases, TimeOfFlightPeakParametersMoveThePeakAsTheZeroDoes) {
  for (int npr : {7, 9, 10}) {
    SetUp();
    SCOPED_TRACE(npr);
    nac_grid(npr);
    store({{5, 4, 3, 1, 60.0f, 0}});
    v(Slot_Sig2) = 400.0f;
    v(Slot_Sig1) = 300.0f;
    v(Slot_Gam1) = 10.0f;
    v(Slot_Gam2) = 6.0f;
    v(Slot_Alpha1) = 0.3f;
    v(Slot_Beta1) = 0.3f;
    auto& gv = pat().Pattern_Values;
    if (npr == 10) thermal_branch(0.66f);
    std::vector<std::pair<int, bool>> ps = {{Pattern_Slot_Zero, true}, {Slot_Cell_A, false}};
    if (npr == 10) {
      ps.push_back({Pattern_Slot_Xcross, true});
      ps.push_back({Pattern_Slot_Wcross, true});
    }
    const int n = static_cast<int>(ps.size());
    Run_Arrays.Param.N_Refined = n;
    for (int i = 0; i < n; ++i) {
      if (ps[i].second) number_pattern(ps[i].first, i + 1);
      else number(ps[i].first, i + 1);
    }
    korv::Array2<float> jac(pat().NPTS, n, 0.0f);
    Profile_Cycle.Jacobian = &jac;
    cycle();
    Profile_Cycle.Jacobian = nullptr;
    auto move = [&](int i) {
      float& value = ps[i].second ? gv(ps[i].first) : v(ps[i].first);
      const float v0 = value;
      const float steps[4] = {1.0f, std::fabs(v0) * 1.0e-3f, 1.0e-3f, 0.05f};
      const float h = steps[i];
      auto position = [&](float x) {
        value = x;
        int g = 0, l = 0;
        Reflection_Profile_TOF(1, 1, g, l);
        const double d = Run_Arrays.REFS(1, 4, 1);
        const double te = gv(Pattern_Slot_Zero) + double(gv(Pattern_Slot_Dtt1)) * d;
        if (npr != 10) return te + gv(Pattern_Slot_Dtt2) * d * d;
        const double nx = 0.5 * std::erfc(double(gv(Pattern_Slot_Wcross)) * (gv(Pattern_Slot_Xcross) - 1.0 / d));
        const double tt = gv(Pattern_Slot_Zerot) + double(gv(Pattern_Slot_Dtt1t)) * d - gv(Pattern_Slot_Dtt2t) / d;
        return nx * te + (1.0 - nx) * tt;
      };
      const double m = (position(v0 + h) - position(v0 - h)) / (2.0 * h);
      position(v0);
      return m;
    };
    const double zero_move = move(0);
    ASSERT_GT(zero_move, 0.0);
    double zmax = 0.0;
    for (int j = 1; j <= pat().NPTS; ++j) zmax = std::max(zmax, std::fabs(double(jac(j, 1))));
    ASSERT_GT(zmax, 0.0);
    for (int i = 1; i < n; ++i) {
      const double c = move(i) / zero_move;
      ASSERT_NE(c, 0.0) << i;
      double worst = 0.0;
      for (int j = 1; j <= pat().NPTS; ++j) worst = std::max(worst, std::fabs(jac(j, i + 1) - c * jac(j, 1)));
      EXPECT_LE(worst, 2e-3 * std::fabs(c) * zmax) << "parameter " << i + 1;
    }
    TearDown();
  }
}

// The calibration (Dtt1, the zero) moves a time-of-flight peak alone,
// whatever its widths do with d.
TEST_F(ProfileDerivativeCases, TimeOfFlightCalibrationMovesThePeakAlone) {
  for (int npr : {9, 7}) {
    for (float mult : {1.0f, -1.0f, 0.5f}) {
      SetUp();
      nac_grid(npr);
      v(Slot_Sig2) = 400.0f;
      v(Slot_Sig1) = 300.0f;
      v(Slot_Gam1) = 10.0f;
      v(Slot_Gam2) = 6.0f;
      if (npr == 9) {
        v(Slot_Alpha1) = 0.3f;
        v(Slot_Beta1) = 0.3f;
      }
      // l <= k <= h: C moves the peaks least, and takes a larger step so
      // that the shifts stand above the single-precision positions.
      const float ps7 = npr == 7 ? 0.5f : 1.0f;
      const std::vector<Fd_Param> ps = {{"Dtt1", Pattern_Slot_Dtt1, true, 2.0f * ps7, 2e-3},
                                        {"Zero", Pattern_Slot_Zero, true, 3.0f * ps7, 2e-3}};
      check(ps, mult, "NAC Npr " + std::to_string(npr));
      TearDown();
    }
  }
}

// The single-peak value of a time-of-flight reflection is its intensity
// times a shape of unit area: summed over the bins of the NAC bank it gives
// REFS 3 x CORR for the back-to-back exponentials (9, 10) and the
// Ikeda-Carpenter pulse (13); a zero shift of 40 us moves it by 40 us; code
// 7 has no single-peak value (0).
TEST_F(ProfileDerivativeCases, SinglePeakValuesOfTimeOfFlightShapes) {
  struct Case {
    int npr;
    bool unit_area;
  } cases[] = {{9, true}, {10, true}, {13, true}, {7, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("Npr " + std::to_string(c.npr));
    SetUp();
    nac_grid(c.npr);
    if (c.npr == 13) {
      v(Slot_Alpha0) = 5.0f;
      v(Slot_Alpha1) = 2.0f;
      v(Slot_Beta0) = 30.0f;
      v(Slot_Beta1) = 50.0f;
    }
    if (c.npr == 10) {
      // both branches alike: the crossover moves nothing
      auto& gv = pat().Pattern_Values;
      gv(Pattern_Slot_Zerot) = gv(Pattern_Slot_Zero);
      gv(Pattern_Slot_Dtt1t) = gv(Pattern_Slot_Dtt1);
      gv(Pattern_Slot_Xcross) = 0.69f;
      gv(Pattern_Slot_Wcross) = 20.0f;
      v(Slot_Alpha0) = 0.2f;
      v(Slot_Beta0) = 30.0f;
      v(Slot_Alph0t) = 0.2f;
      v(Slot_Beta0t) = 30.0f;
    }
    cycle();
    const int k = pp().Phase_Ref_Count / 2;
    Run_Arrays.CORR(k, 1) = 1.5f;
    Run_Arrays.REFS(k, 3, 1) = 2.0f;
    const int n = pat().NPTS;
    double area = 0.0, peak = 0.0, at = 0.0;
    for (int i = 2; i < n; ++i) {
      float value = -1.0f;
      const float got = Point_Reflection_Value_TOF(i, k, 1, value);
      EXPECT_EQ(got, value);
      const double w = 0.5 * (Run_Arrays.TXV(i + 1, 1) - Run_Arrays.TXV(i - 1, 1));
      area += value * w;
      if (value > peak) peak = value, at = Run_Arrays.TXV(i, 1);
    }
    if (!c.unit_area) {
      EXPECT_EQ(area, 0.0);
      TearDown();
      continue;
    }
    EXPECT_NEAR(area, 2.0 * 1.5, 3e-3 * 3.0);
    // 40 us more zero: the maximum 40 us later (within a bin of 1.0004 x).
    if (c.npr != 10) {
      pat().Pattern_Values(Pattern_Slot_Zero) += 40.0f;
      double peak2 = 0.0, at2 = 0.0;
      for (int i = 2; i < n; ++i) {
        float value = 0.0f;
        Point_Reflection_Value_TOF(i, k, 1, value);
        if (value > peak2) peak2 = value, at2 = Run_Arrays.TXV(i, 1);
      }
      EXPECT_NEAR(at2 - at, 40.0, 0.0004 * at);
    }
    TearDown();
  }
}

// Ikeda-Carpenter pulse (code 13) on the NAC bank: decay constants
// 1/(Alpha0 + Alpha1 lambda) and 1/Beta0 with lambda = 2 sin(theta) d, and
// the mixing constant kappa in the slot of Beta1.
TEST_F(ProfileDerivativeCases, IkedaCarpenterOnTheNacGrid) {
  for (float mult : {1.0f, -1.0f, 0.5f}) {
    SetUp();
    nac_grid(13);
    v(Slot_Alpha0) = 5.0f;
    v(Slot_Alpha1) = 2.0f;
    v(Slot_Beta0) = 30.0f;
    v(Slot_Beta1) = 50.0f;
    const std::vector<Fd_Param> ps = {{"Scale", Slot_Scale, false, 1e-2f},
                                      {"Sig-1", Slot_Sig1, false, 1.0f},
                                      {"Sig-0", Slot_Sig0, false, 2.0f},
                                      {"Gam-1", Slot_Gam1, false, 0.02f},
                                      {"Zero", Pattern_Slot_Zero, true, 1.0f, 5e-3},
                                      {"Dtt1", Pattern_Slot_Dtt1, true, 1.0f, 5e-3},
                                      {"Cell_A", Slot_Cell_A, false, 1e-6f, 5e-3},
                                      {"Alpha0", Slot_Alpha0, false, 0.05f},
                                      {"Alpha1", Slot_Alpha1, false, 0.02f},
                                      {"Beta0", Slot_Beta0, false, 0.3f},
                                      {"Kappa", Slot_Beta1, false, 0.5f}};
    check(ps, mult, "NAC Npr 13");
    TearDown();
  }
}

// With a resolution table the Ikeda-Carpenter constants are alpha =
// 1/(Alpha0 + Alpha1 lambda) + ALFI and beta = 1/Beta0 + BETI, and the
// reflection's factors are -alpha^2 X, -lambda alpha^2 X and -beta^2 X with
// those constants (X the scale's factor times the scale).
TEST_F(ProfileDerivativeCases, IkedaCarpenterFactorsTakeTheStoredConstants) {
  nac_grid(13);
  v(Slot_Alpha0) = 5.0f;
  v(Slot_Alpha1) = 2.0f;
  v(Slot_Beta0) = 30.0f;
  Run_Arrays.Param.N_Refined = 4;
  number(Slot_Alpha0, 1);
  number(Slot_Alpha1, 2);
  number(Slot_Beta0, 3);
  number(Slot_Scale, 4);
  Run_Arrays.ALFI(1, 1) = 0.02f;
  Run_Arrays.BETI(1, 1) = 0.005f;
  int g = 0, l = 0;
  Reflection_Profile_TOF(1, 1, g, l);
  const double d = Run_Arrays.REFS(1, 4, 1), lambda = pat().Pattern_Values(Pattern_Slot_Bank) * d;
  const double alpha = 1.0 / (5.0 + 2.0 * lambda) + 0.02, beta = 1.0 / 30.0 + 0.005;
  EXPECT_NEAR(Run_Arrays.REFS(1, 5, 1), alpha, 1e-6);
  EXPECT_NEAR(Run_Arrays.REFS(1, 6, 1), beta, 1e-6);
  const int slot = 1 % Run_Dimensions.MaxOVERL + 1;
  const double X = Run_Arrays.DERSTO(slot, 4) * v(Slot_Scale);
  ASSERT_GT(X, 0.0);
  EXPECT_NEAR(Run_Arrays.DERSTO(slot, 1), -alpha * alpha * X, 1e-5 * alpha * alpha * X);
  EXPECT_NEAR(Run_Arrays.DERSTO(slot, 2), -lambda * alpha * alpha * X, 1e-5 * lambda * alpha * alpha * X);
  EXPECT_NEAR(Run_Arrays.DERSTO(slot, 3), -beta * beta * X, 1e-5 * beta * beta * X);
}

// Code 10: alpha = 1/Da and beta = 1/Db, with Da = (Alph0t - Alph1t/d)(1 - n)
// + (Alpha0 + Alpha1 d) n and Db alike.  The factors stored for the thermal
// constants are X times the derivative of alpha or beta: -alpha^2 (1 - n) X
// for Alph0t and Beta0t, +alpha^2 (1 - n) X / d for Alph1t and Beta1t; each
// is checked against a central difference of the stored constant.
TEST_F(ProfileDerivativeCases, ThermalConstantFactorsAreTheDerivativesOfAlphaAndBeta) {
  nac_grid(10);
  thermal_branch(0.69f);
  const struct {
    const char* name;
    int slot;
    int refs;  // 5: alpha, 6: beta
    float step;
  } cases[] = {{"Alph0t", Slot_Alph0t, 5, 0.05f},
               {"Beta0t", Slot_Beta0t, 6, 0.2f},
               {"Alph1t", Slot_Alph1t, 5, 0.02f},
               {"Beta1t", Slot_Beta1t, 6, 0.05f}};
  Run_Arrays.Param.N_Refined = 5;
  for (int i = 0; i < 4; ++i) number(cases[i].slot, i + 1);
  number(Slot_Scale, 5);
  int g = 0, l = 0;
  Reflection_Profile_TOF(1, 1, g, l);
  const int row = 1 % Run_Dimensions.MaxOVERL + 1;
  const double X = Run_Arrays.DERSTO(row, 5) * v(Slot_Scale);
  ASSERT_GT(X, 0.0);
  std::vector<double> factor(4);
  for (int i = 0; i < 4; ++i) factor[i] = Run_Arrays.DERSTO(row, i + 1);
  const double d = Run_Arrays.REFS(1, 4, 1);
  const double n = 0.5 * std::erfc(20.0 * (0.69 - 1.0 / d));
  ASSERT_GT(n, 0.05);
  ASSERT_LT(n, 0.95);
  for (int i = 0; i < 4; ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    float& value = v(c.slot);
    const float v0 = value;
    auto constant = [&](float x) {
      value = x;
      Reflection_Profile_TOF(1, 1, g, l);
      return static_cast<double>(Run_Arrays.REFS(1, c.refs, 1));
    };
    const double slope = (constant(v0 + c.step) - constant(v0 - c.step)) / (2.0 * c.step);
    constant(v0);
    ASSERT_NE(slope, 0.0);
    EXPECT_NEAR(factor[i], slope * X, 2e-3 * std::fabs(slope * X));
    // the sign: a larger Alph0t or Beta0t gives a smaller constant
    EXPECT_EQ(factor[i] < 0.0, c.slot == Slot_Alph0t || c.slot == Slot_Beta0t);
  }
}

// Epithermal and thermal branches (code 10) on the NAC bank, the crossover
// at 1/d = 0.69 / A inside the range (1/d from 0.63 to 0.75 / A), so that
// every reflection mixes both branches; the branch constants differ, so the
// crossover moves position, rise and decay together.
TEST_F(ProfileDerivativeCases, ThermalCrossoverOnTheNacGrid) {
  for (float mult : {1.0f, -1.0f, 0.5f}) {
    SetUp();
    nac_grid(10);
    thermal_branch(0.69f);
    const std::vector<Fd_Param> ps = {{"Scale", Slot_Scale, false, 1e-2f},
                                      {"Sig-0", Slot_Sig0, false, 2.0f},
                                      {"Gam-1", Slot_Gam1, false, 0.02f},
                                      {"Zero", Pattern_Slot_Zero, true, 1.0f, 5e-3},
                                      {"Dtt1", Pattern_Slot_Dtt1, true, 1.0f, 5e-3},
                                      {"Zerot", Pattern_Slot_Zerot, true, 3.0f, 5e-3},
                                      {"Dtt1t", Pattern_Slot_Dtt1t, true, 1.0f, 5e-3},
                                      {"Dtt2t", Pattern_Slot_Dtt2t, true, 1.0f, 5e-3},
                                      // xcross and wcross: TimeOfFlightPeakParametersMoveThePeakAsTheZeroDoes
                                      {"Cell_A", Slot_Cell_A, false, 1e-6f, 5e-3},
                                      {"Alpha0", Slot_Alpha0, false, 0.05f},
                                      {"Alpha1", Slot_Alpha1, false, 0.03f},
                                      {"Beta0", Slot_Beta0, false, 0.3f},
                                      {"Beta1", Slot_Beta1, false, 0.05f},
                                      {"Alph0t", Slot_Alph0t, false, 0.1f},
                                      {"Alph1t", Slot_Alph1t, false, 0.02f},
                                      {"Beta0t", Slot_Beta0t, false, 0.4f},
                                      {"Beta1t", Slot_Beta1t, false, 0.05f}};
    check(ps, mult, "NAC Npr 10");
    TearDown();
  }
}

TEST_F(ProfileDerivatives, EnergyPositionsAndWidthsByHand) {
  energy_grid(7);
  int g = 0, l = 0;
  Run_Arrays.IREFS(1, 1) = Pack_Reflection_Code(2, 2, 0, 1, 1);
  Reflection_Profile_Energy(1, 1, g, l);
  // (2 2 0): d = 1.920161 A, E0 = 71.1283/d = 37.0428 keV; E = 0.05 + E0 + 0.02/d^2.
  const double d = 5.43102 / std::sqrt(8.0), e0 = 12.398419 / (2 * std::sin(5.0 / kDeg)) / d;
  EXPECT_NEAR(Run_Arrays.REFS(1, 4, 1), d, 1e-5);
  EXPECT_NEAR(Run_Arrays.REFS(1, 2, 1), e0, 1e-4);
  EXPECT_NEAR(e0, 37.0428, 1e-3);
  // H_G^2 = W + V E0 + U E0^2, gamma = X E0 + Y.
  EXPECT_NEAR(Run_Arrays.HALFG(1, 1), std::sqrt(0.01 + 1e-3 * e0 + 1e-5 * e0 * e0), 1e-5);
  EXPECT_NEAR(Run_Arrays.HALFL(1, 1), 1e-3 * e0 + 0.02, 1e-5);
}

TEST_F(ProfileDerivativeCases, EnergyDispersiveSilicon) {
  for (int npr : {7, 5}) {
    for (float mult : {1.0f, -1.0f, 0.5f}) {
      for (bool positions : {false, true}) {
        SetUp();
        energy_grid(npr);
        std::vector<Fd_Param> ps;
        if (positions) {
          // The calibration and the cell move the positions alone (as the
          // cell does on angle patterns): widths independent of E0 here.
          // Steps of a tenth of sigma = 0.085 keV; energies near 50 keV are
          // held to 4e-6 keV, which bounds the tolerance.
          v(Slot_U) = v(Slot_V) = v(Slot_X) = 0.0f;
          v(Slot_W) = 0.04f;
          ps = {{"Zero", Pattern_Slot_Zero, true, 0.01f, 2e-3},
                {"StE1", 2, true, 0.01f, 2e-3},
                {"StE2", 3, true, 0.008f, 2e-3},
                {"Cell_A", Slot_Cell_A, false, 1.2e-5f, 2e-3}};
        } else {
          ps = {{"Scale", Slot_Scale, false, 1e-2f}, {"U", Slot_U, false, 1e-6f},
                {"V", Slot_V, false, 1e-4f},         {"W", Slot_W, false, 1e-3f},
                {"GauSiz", Slot_GauSiz, false, 1e-3f}, {"X", Slot_X, false, 2e-4f},
                {"Zero", Pattern_Slot_Zero, true, 0.01f}};
          if (npr == 7) ps.push_back({"Y", Slot_Y, false, 2e-3f});
          else ps.push_back({"Shape1", Slot_Shape1, false, 1e-2f});
        }
        check(ps, mult, std::string("energy Npr ") + std::to_string(npr) + (positions ? " positions" : ""));
        TearDown();
      }
    }
  }
}

// Energy-dispersive widths H_G^2 = U E0^2 + V E0 + W, H_L = X E0 + Y (code
// 7) and the mixing X E + Shape1 (code 5) follow E0 = E1/d: E1 moves them
// with the peak, the cell by E0's share (E1 d/2)/(E1 d/2 + E2) of its move
// of E = Zero + E1/d + E2/d^2; Zero and E2 move the peak alone.  Width terms
// large enough to stand well above the tolerance.
TEST_F(ProfileDerivativeCases, EnergyZeroMovesThePeakAlone) {
  for (int npr : {7, 5}) {
    for (float mult : {1.0f, -1.0f, 0.5f}) {
      SetUp();
      energy_grid(npr);
      v(Slot_U) = 4.0e-5f;
      v(Slot_V) = 4.0e-3f;
      v(Slot_X) = npr == 7 ? 8.0e-3f : 5.0e-3f;
      pat().Pattern_Values(3) = 2.0f;  // an E2 that makes E0's share of a cell move differ from 1
      // E1, E2 and the cell move the peak as the zero does, the widths held
      // at E0 (PeakParametersMoveThePeakAsTheZeroDoes).
      const std::vector<Fd_Param> ps = {{"Zero", Pattern_Slot_Zero, true, 0.01f, 2e-3}};
      check(ps, mult, std::string("energy Npr ") + std::to_string(npr));
      TearDown();
    }
  }
}

TEST_F(ProfileDerivatives, CellAndWavelengthMovePositions) {
  // Widths independent of the angle (U = V = 0), so that the cell and the
  // wavelength move the positions alone.
  for (int npr : {0, 5, 7}) {
    for (float mult : {1.0f, -1.0f, 0.5f}) {
      SetUp();
      real_grid("LaMnO3");
      pp().Npr = npr;
      v(Slot_U) = 0.0f;
      v(Slot_V) = 0.0f;
      v(Slot_Shape1) = 0.3f;
      if (npr != 0) pat().Wdt = 2000.0f;
      // The positions are held in single precision (60 deg to 4e-6 deg),
      // which bounds what differences of a few thousandths of a degree show.
      const std::vector<Fd_Param> ps = {{"Cell_A", Slot_Cell_A, false, 5e-6f, 2e-3},
                                        {"Cell_B", Slot_Cell_A + 1, false, 2.5e-6f, 2e-3},
                                        {"Cell_C", Slot_Cell_A + 2, false, 5e-6f, 2e-3},
                                        {"Lambda", Pattern_Slot_Lambda, true, 3e-4f, 2e-3}};
      check(ps, mult, "LaMnO3 Npr " + std::to_string(npr));
      TearDown();
    }
  }
}

// The pseudo-Voigt point derivatives of the energy-dispersive and mode-10
// routines, driven point by point over a constant-wavelength pattern with
// the energy routine's arguments (no selected reflection, no asymmetry
// terms, m = 1), against differences of the calculated pattern.
TEST_F(ProfileDerivatives, PseudoVoigtPointDerivatives) {
  real_grid("LaMnO3");
  pp().Npr = 7;
  pat().Wdt = 2000.0f;
  v(Slot_X) = 0.02f;
  v(Slot_Y) = 0.03f;
  jacobian = [this](korv::Array2<float>& jac) {
    const int n = Run_Arrays.Param.N_Refined;
    Profile_State_Type& st = Profile_State;
    for (int j = 1; j <= pat().NPTS; ++j) {
      for (int i = 1; i <= n; ++i) Run_Arrays.Param.DERIV(i) = 0.0f;
      const float x = Run_Arrays.TXV(j, 1);
      for (int k = std::max(Run_Arrays.KR_First(j, 1), 1); Run_Arrays.KR_First(j, 1) > 0 && k <= Run_Arrays.KR_Last(j, 1); ++k) {
        const float tth = Run_Arrays.REFS(k, 2, 1), h = Run_Arrays.REFS(k, 1, 1);
        st.phase = 1;
        st.use_asym = false;
        st.fwhm = h;
        st.tth_point = x;
        st.tth_peak = tth;
        st.delta = x - tth;
        st.s_l = st.d_l = 0.0f;
        pp().Cur_Shape1 = Run_Arrays.GAM(k, 1);
        const float q = (st.delta / h) * (st.delta / h);
        const float omega = Profile_Value(1, 7, q, tth);
        const float V = v(Slot_Scale) * omega * Run_Arrays.REFS(k, 3, 1);
        PV_Point_Derivatives(1, k, Profile_Ring_Slot(k), 0, V, omega, 0.0f, 0.0f, 1.0f, false);
      }
      for (int i = 1; i <= n; ++i) jac(j, i) = Run_Arrays.Param.DERIV(i);
    }
  };
  const std::vector<Fd_Param> ps = {{"Scale", Slot_Scale, false, 1e-2f}, {"U", Slot_U, false, 1e-3f},
                                    {"W", Slot_W, false, 1e-3f},         {"X", Slot_X, false, 1e-3f},
                                    {"Y", Slot_Y, false, 1e-3f},         {"GauSiz", Slot_GauSiz, false, 1e-3f},
                                    {"Zero", Pattern_Slot_Zero, true, 5e-3f, 2e-3}};
  check(ps, 1.0f, "pseudo-Voigt point derivatives");
  jacobian = nullptr;
}

TEST_F(ProfileDerivatives, PseudoVoigtPointDerivativesNeedAValue) {
  real_grid("LaMnO3");
  pp().Npr = 7;
  Run_Arrays.Param.N_Refined = 1;
  number(Slot_Scale, 1);
  cycle();
  Run_Arrays.Param.DERIV(1) = 0.0f;
  // Omega m at or below 1e-6: nothing, whatever the class.
  PV_Point_Derivatives(1, 1, Profile_Ring_Slot(1), 0, 1.0f, 1.0e-6f, 0.0f, 0.0f, 1.0f, false);
  EXPECT_EQ(Run_Arrays.Param.DERIV(1), 0.0f);
  PV_Point_Derivatives(1, 1, Profile_Ring_Slot(1), 0, 1.0f, 2.0e-6f, 0.0f, 0.0f, 1.0f, false);
  EXPECT_FLOAT_EQ(Run_Arrays.Param.DERIV(1), Run_Arrays.DERSTO(Profile_Ring_Slot(1), 1));
}

TEST_F(ProfileDerivatives, BackgroundPolynomialTermsByHand) {
  real_grid("LaMnO3");
  pp().Npr = 0;
  pat().Nba = 0;
  pat().Bkpos = 40.0f;
  pat().Bkg_Refinable = true;
  Run_Arrays.Param.N_Refined = 3;
  number_pattern(Pattern_Slot_Bkg1, 1);
  number_pattern(Pattern_Slot_Bkg1 + 2, 2, -1.0f);
  number_pattern(Pattern_Slot_Bkg1 + 9, 3, 0.5f);
  korv::Array2<float> jac(pat().NPTS, 3, 0.0f);
  Profile_Cycle.Jacobian = &jac;
  cycle();
  Profile_Cycle.Jacobian = nullptr;
  for (int j : {1, 200, 500}) {
    const double x = Run_Arrays.TXV(j, 1), u = x / 40.0 - 1.0;
    EXPECT_NEAR(jac(j, 1), 1.0, 1e-6);
    EXPECT_NEAR(jac(j, 2), -u * u, 1e-6);
    EXPECT_NEAR(jac(j, 3), 0.5 / x, 1e-7);
  }
}

TEST_F(ProfileDerivatives, NormalEquationsAreJtWJAndJtWr) {
  real_grid("LaMnO3");
  pp().Npr = 5;
  v(Slot_Shape1) = 0.4f;
  const std::vector<int> slots = {Slot_Scale, Slot_U, Slot_W, Slot_Shape1};
  const int n = static_cast<int>(slots.size()) + 1;
  Run_Arrays.Param.N_Refined = n;
  for (int i = 0; i < n - 1; ++i) number(slots[i], i + 1);
  number_pattern(Pattern_Slot_Zero, n);
  for (int j = 1; j <= pat().NPTS; ++j) {
    Run_Arrays.Y(j, 1) = 100.0f + static_cast<float>(j % 17);
    Run_Arrays.VAR(j, 1) = 50.0f + static_cast<float>(j % 5);
    Run_Arrays.BK(j, 1) = 20.0f;
  }
  Profile_Cycle.Pattern_Weight(1) = 0.75f;
  korv::Array2<float> jac(pat().NPTS, n, 0.0f);
  Profile_Cycle.Jacobian = &jac;
  cycle();
  Profile_Cycle.Jacobian = nullptr;
  for (int a = 1; a <= n; ++a) {
    double va = 0;
    for (int j = 1; j <= pat().NPTS; ++j) {
      const double w = 0.75 / Run_Arrays.VAR(j, 1);
      va += jac(j, a) * w * (Run_Arrays.Y(j, 1) - Run_Arrays.YC(j, 1) - 20.0);
    }
    EXPECT_NEAR(Run_Arrays.Param.VX(a), va, 1e-6 * std::max(1.0, std::fabs(va))) << "vector " << a;
    for (int b = a; b <= n; ++b) {
      double m = 0;
      for (int j = 1; j <= pat().NPTS; ++j) m += jac(j, a) * (0.75 / Run_Arrays.VAR(j, 1)) * jac(j, b);
      EXPECT_NEAR(Run_Arrays.RJAC(a, b), m, 1e-6 * std::max(1.0, std::fabs(m))) << "matrix " << a << "," << b;
    }
  }
}

// Weights of the schemes, each worked by hand from the observed count, the
// variance and the calculated value yc (peaks and background).
TEST_F(ProfileEngine, WeightsOfTheSchemes) {
  grid(10.0f, 0.5f, 3);
  struct Case {
    const char* what;
    int iwg;
    float yobs, var, yc;
    int count;           // IWW of the point
    float c[6];          // weighting record (Iwg 3)
    double w, var_after;
  };
  const float def[6] = {0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f / 3.0f};
  const Case cases[] = {
      {"Iwg 0", 0, 120, 4, 80, 1, {}, 0.25, 4},
      {"Iwg 0, no variance", 0, 120, 0, 80, 1, {}, 0.0, 0},
      // var = |100 / 4| 2 = 50.
      {"Iwg 1", 1, 120, 9, 100, 4, {}, 1.0 / 50, 50},
      {"Iwg 1, negative model", 1, 120, 9, -100, 4, {}, 1.0 / 50, 50},
      {"Iwg 1, no count", 1, 120, 9, 100, 0, {}, 1.0 / 9, 9},
      // v = 0.2 (2 90 + 120) / 3 = 20.
      {"Iwg 2", 2, 120, 25, 90, 1, {}, 1.0 / 425, 25},
      {"Iwg 2, empty point", 2, 0, 4, 0, 1, {}, 0.25, 4},
      // u = 0.5 120 + 0.5 80 = 100: (0.1 100)^2 + 7 + 2 100 + 5.
      {"Iwg 3", 3, 120, 7, 80, 1, {0.1f, 2.0f, 5.0f, 0, 0, 0.5f}, 1.0 / 312, 7},
      {"Iwg 3, defaults", 3, 120, 25, 90, 1, {def[0], def[1], def[2], def[3], def[4], def[5]}, 1.0 / 425, 25},
  };
  pat().Var_Factor = 2.0f;
  for (const Case& c : cases) {
    pat().Iwg = c.iwg;
    for (int i = 1; i <= 6; ++i) pat().WGHT.Par(i) = c.c[i - 1];
    Run_Arrays.Y(2, 1) = c.yobs;
    Run_Arrays.VAR(2, 1) = c.var;
    Run_Arrays.IWW(2, 1) = c.count;
    EXPECT_NEAR(Point_Weight(2, 1, c.yc), c.w, 1e-6 * c.w) << c.what;
    EXPECT_FLOAT_EQ(Run_Arrays.VAR(2, 1), static_cast<float>(c.var_after)) << c.what;
  }
}

// With Iwg 1 the variances of a cycle follow the calculated profile, and the
// normal equations and chi-square take them.
TEST_F(ProfileDerivatives, ModelVariancesEnterTheNormalEquations) {
  real_grid("LaMnO3");
  pp().Npr = 5;
  v(Slot_Shape1) = 0.4f;
  pat().Iwg = 1;
  pat().Var_Factor = 1.5f;
  Run_Arrays.Param.N_Refined = 2;
  number(Slot_Scale, 1);
  number(Slot_W, 2);
  for (int j = 1; j <= pat().NPTS; ++j) {
    Run_Arrays.Y(j, 1) = 100.0f + static_cast<float>(j % 13);
    Run_Arrays.VAR(j, 1) = 1.0f;
    Run_Arrays.BK(j, 1) = 20.0f;
    Run_Arrays.IWW(j, 1) = 1 + j % 3;
  }
  korv::Array2<float> jac(pat().NPTS, 2, 0.0f);
  Profile_Cycle.Jacobian = &jac;
  cycle();
  Profile_Cycle.Jacobian = nullptr;
  double chi2 = 0, m11 = 0, v1 = 0;
  for (int j = 1; j <= pat().NPTS; ++j) {
    const double yc = Run_Arrays.YC(j, 1) + 20.0;
    const double var = yc / (1 + j % 3) * 1.5;
    ASSERT_NEAR(Run_Arrays.VAR(j, 1), var, 1e-5 * var) << "point " << j;
    const double r = Run_Arrays.Y(j, 1) - yc;
    chi2 += r * r / var;
    m11 += jac(j, 1) * jac(j, 1) / var;
    v1 += jac(j, 1) * r / var;
  }
  EXPECT_NEAR(Profile_Cycle.Chi2_Sum, chi2, 1e-6 * chi2);
  EXPECT_NEAR(Run_Arrays.RJAC(1, 1), m11, 1e-6 * m11);
  EXPECT_NEAR(Run_Arrays.Param.VX(1), v1, 1e-6 * std::fabs(v1));
}

// The normal matrix accumulated in blocks of points (7, so that the last
// block of the 500 points is partial; 64) equals the point-by-point sums.
TEST_F(ProfileDerivatives, BlockedAndPointByPointNormalMatricesAgree) {
  real_grid("fluorapatite");
  pp().Npr = 7;
  v(Slot_X) = 0.02f;
  v(Slot_Y) = 0.03f;
  const std::vector<int> slots = {Slot_Scale, Slot_U, Slot_V, Slot_W, Slot_X, Slot_Y, Slot_Asy1, Slot_Cell_A};
  const int n = static_cast<int>(slots.size()) + 1;
  Run_Arrays.Param.N_Refined = n;
  for (int i = 0; i < n - 1; ++i) number(slots[i], i + 1);
  number_pattern(Pattern_Slot_Zero, n);
  for (int j = 1; j <= pat().NPTS; ++j) {
    Run_Arrays.Y(j, 1) = 100.0f + static_cast<float>(j % 23);
    Run_Arrays.VAR(j, 1) = 40.0f + static_cast<float>(j % 7);
  }
  auto normal = [&](int rows) {
    Profile_Cycle.Block_Rows = rows;
    for (int a = 1; a <= n; ++a) {
      Run_Arrays.Param.VX(a) = 0.0;
      for (int b = 1; b <= n; ++b) Run_Arrays.RJAC(a, b) = 0.0;
    }
    cycle();
    std::vector<double> m;
    for (int a = 1; a <= n; ++a) {
      m.push_back(Run_Arrays.Param.VX(a));
      for (int b = a; b <= n; ++b) m.push_back(Run_Arrays.RJAC(a, b));
    }
    return m;
  };
  const auto single = normal(0);
  ASSERT_GT(single[1], 0.0);  // RJAC(1, 1) of the scale
  for (int rows : {7, 64}) {
    const auto blocked = normal(rows);
    ASSERT_EQ(blocked.size(), single.size());
    for (size_t i = 0; i < single.size(); ++i)
      EXPECT_NEAR(blocked[i], single[i], 1e-6 * std::max(1.0, std::fabs(single[i]))) << rows << " rows, entry " << i;
  }
  Profile_Cycle.Block_Rows = 0;
}

class Background : public ProfileEngine {};

TEST_F(Background, TransformedFileBackground) {
  grid(10.0f, 0.5f, 5);
  pat().Nba = 1;
  pat().Bkg_Sign = 1;
  const float col[5] = {10, 12, 16, 22, 30};
  for (int j = 1; j <= 5; ++j) Run_Arrays.BK(j, 1) = col[j - 1];
  auto& gv = pat().Pattern_Values;
  gv(14) = 1.0f;
  // a = 1, b = c = d = 0: the column itself.
  for (int j = 1; j <= 5; ++j) EXPECT_FLOAT_EQ(Point_Background_Value(j, 1), col[j - 1]);
  // d = 0.25 (half a step), a = 2, b = 1 at point 2: 2 (12 + 4 * 0.5) + 1 = 29.
  gv(14) = 2.0f;
  gv(15) = 1.0f;
  gv(17) = 0.25f;
  EXPECT_FLOAT_EQ(Point_Background_Value(2, 1), 29.0f);
  // Beyond the last point: extrapolated from the last interval, never read past it.
  // Point 5 at 12.0 + 0.25 -> o = 5.5: 2 (22 + 8 * 1.5) + 1 = 69.
  EXPECT_FLOAT_EQ(Point_Background_Value(5, 1), 69.0f);
  // Derivatives of the last point, bounded to the column: a gets B, b 1, d a (B5 - B4)/step.
  pat().Pattern_Numbers(14) = 1;
  pat().Pattern_Codes(14) = 1.0f;
  pat().Pattern_Numbers(15) = 2;
  pat().Pattern_Codes(15) = 1.0f;
  pat().Pattern_Numbers(17) = 3;
  pat().Pattern_Codes(17) = 1.0f;
  korv::Array1<float> d(3, 0.0f);
  Add_Background_Derivatives(5, 1, 12.0f, d);
  EXPECT_FLOAT_EQ(d(1), 34.0f);
  EXPECT_FLOAT_EQ(d(2), 1.0f);
  EXPECT_FLOAT_EQ(d(3), 2.0f * 8.0f / 0.5f);
}

// A pattern of one point: a B(1) + b, equally spaced or not, whatever c
// and d; a and b get their derivatives.  By hand: 2 * 7 + 3 = 17.
TEST_F(Background, TransformedFileBackgroundOfOnePoint) {
  for (const int equal : {1, 0}) {
    grid(10.0f, 0.5f, 1);
    pat().Const_Step = equal;
    pat().Nba = 1;
    pat().Bkg_Sign = 1;
    Run_Arrays.BK(1, 1) = 7.0f;
    Run_Arrays.BK(2, 1) = 100.0f;  // beyond the pattern: never read
    auto& gv = pat().Pattern_Values;
    gv(14) = 2.0f;
    gv(15) = 3.0f;
    gv(16) = 0.0f;
    gv(17) = 0.25f;
    EXPECT_FLOAT_EQ(Point_Background_Value(1, 1), 17.0f) << "equal step " << equal;
    pat().Pattern_Numbers(14) = 1;
    pat().Pattern_Codes(14) = 1.0f;
    pat().Pattern_Numbers(15) = 2;
    pat().Pattern_Codes(15) = 1.0f;
    korv::Array1<float> d(2, 0.0f);
    Add_Background_Derivatives(1, 1, 10.0f, d);
    EXPECT_FLOAT_EQ(d(1), 7.0f) << "equal step " << equal;
    EXPECT_FLOAT_EQ(d(2), 1.0f) << "equal step " << equal;
  }
}

// The Fourier-filtered background (Nba 2, sign -1) takes the polynomial's
// derivatives after the constant: r^j with r = x/Bkpos - 1, then 1/x, 1/x^2,
// 1/x^3.  By hand at x = 40, Bkpos 20: r = 1, so every r^j is 1, and
// 1/40 = 0.025, 1/1600 = 6.25e-4, 1/64000 = 1.5625e-5.
TEST_F(Background, FilteredBackgroundTakesThePolynomialTerms) {
  grid(10.0f, 0.5f, 5);
  pat().Nba = 2;
  pat().Bkg_Sign = -1;
  pat().Bkpos = 20.0f;
  for (int k = 0; k <= 11; ++k) number_pattern(14 + k, k + 1);
  korv::Array1<float> d(12, 0.0f);
  Add_Background_Derivatives(3, 1, 40.0f, d);
  const float want[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0.025f, 6.25e-4f, 1.5625e-5f};
  for (int k = 1; k <= 12; ++k) EXPECT_FLOAT_EQ(d(k), want[k - 1]) << "coefficient " << k;
}

// Debye-like terms (Nba 1, sign -1): amplitudes in slots 26 to 31,
// distances in 32 to 37.  By hand at 2theta = 30 deg, lambda 1.5403 A:
// Q = 4 pi sin 15 deg / lambda = 2.111547 / A, D = 2.5 A: y = Q D =
// 5.278868, sin y / y = -0.1598441; with B = 2 the distance gets
// B (y cos y - sin y) / (y D) = 0.5572067.  Every point against differences
// of the values the run set-up forms.
TEST_F(Background, DebyeLikeTermsFollowTheirValues) {
  grid(10.0f, 0.1f, 1001);
  pat().Pattern_Lambda(1) = 1.5403f;
  pat().Nba = 1;
  pat().Bkg_Sign = -1;
  pat().Bkpos = 50.0f;
  auto& gv = pat().Pattern_Values;
  gv(14) = 5.0f;
  const float amp[3] = {2.0f, -1.5f, 0.8f}, dist[3] = {2.5f, 3.9f, 6.2f};
  const int slots[6] = {26, 32, 27, 33, 28, 34};
  for (int m = 0; m < 3; ++m) {
    gv(26 + m) = amp[m];
    gv(32 + m) = dist[m];
  }
  for (int k = 0; k < 6; ++k) number_pattern(slots[k], k + 1);
  korv::Array1<float> d(6, 0.0f);
  Add_Background_Derivatives(201, 1, 30.0f, d);
  EXPECT_NEAR(d(1), -0.1598441, 2e-6);
  EXPECT_NEAR(d(2), 0.5572067, 2e-6);

  const int n = pat().NPTS;
  for (int k = 0; k < 6; ++k) {
    float& value = gv(slots[k]);
    const float v0 = value, h = 1e-2f;
    auto bk = [&](float x) {
      value = x;
      Set_Pattern_Background(1);
      std::vector<double> b(static_cast<size_t>(n));
      for (int j = 1; j <= n; ++j) b[static_cast<size_t>(j - 1)] = Run_Arrays.BK(j, 1);
      return b;
    };
    const auto up = bk(v0 + h), dn = bk(v0 - h);
    value = v0;
    double worst = 0, most = 0;
    for (int j = 1; j <= n; ++j) {
      korv::Array1<float> dj(6, 0.0f);
      Add_Background_Derivatives(j, 1, Run_Arrays.TXV(j, 1), dj);
      const double fd = (up[static_cast<size_t>(j - 1)] - dn[static_cast<size_t>(j - 1)]) / (2.0 * h);
      most = std::max(most, std::fabs(fd));
      worst = std::max(worst, std::fabs(fd - dj(k + 1)));
    }
    EXPECT_GT(most, 0.0) << "slot " << slots[k];
    EXPECT_LE(worst, 2e-3 * most) << "slot " << slots[k];
  }
}

// Debye-like background terms of energy-dispersive and time-of-flight
// patterns: Q = 2 pi x / E1 and Q = 2 pi T1 / x (the first-order
// calibration, whatever Zero and the second coefficient).  At the abscissa
// of d = 2 A (and 1.5 A) the amplitude gets sin(QD)/(QD) by hand; over the
// whole pattern the point routine's derivatives match differences of the
// background column.
TEST_F(ProfileDerivatives, DebyeLikeBackgroundOfEnergyAndTimeOfFlightPatterns) {
  struct Case {
    const char* what;
    int uni;
    double d;  // of the hand check
  };
  for (const Case& c : {Case{"energy", 2, 2.0}, Case{"time of flight", 1, 1.5}}) {
    SetUp();
    if (c.uni == 2) energy_grid(5);
    else nac_grid(9);
    Refine_Pattern_Type& p = pat();
    auto& gv = p.Pattern_Values;
    p.Dtt1 = gv(Pattern_Slot_Dtt1);
    p.Dtt2 = gv(Pattern_Slot_Dtt2);
    p.Nba = 1;
    p.Bkg_Sign = -1;
    p.Bkpos = 0.5f * (p.Thmin + p.Thmax);
    p.Bkg_Refinable = true;
    gv(14) = 5.0f;
    const float amp[3] = {2.0f, -1.5f, 0.8f}, dist[3] = {2.5f, 3.9f, 6.2f};
    const int slots[6] = {26, 32, 27, 33, 28, 34};
    for (int m = 0; m < 3; ++m) {
      gv(26 + m) = amp[m];
      gv(32 + m) = dist[m];
    }
    const int n_par = 6;
    Run_Arrays.Param.N_Refined = n_par;
    for (int k = 0; k < n_par; ++k) number_pattern(slots[k], k + 1);

    const double zero = gv(Pattern_Slot_Zero), c1 = p.Dtt1, c2 = p.Dtt2;
    const double x = c.uni == 2 ? zero + c1 / c.d + c2 / (c.d * c.d) : zero + c1 * c.d + c2 * c.d * c.d;
    const double q = c.uni == 2 ? 2.0 * kPi * x / c1 : 2.0 * kPi * c1 / x;
    ASSERT_GT(std::fabs(q - 2.0 * kPi / c.d), 1e-4 * q) << c.what << ": the calibration should have a zero shift";
    const double qd = q * dist[0];
    korv::Array1<float> d1(n_par, 0.0f);
    Add_Background_Derivatives(1, 1, static_cast<float>(x), d1);
    EXPECT_NEAR(d1(1), std::sin(qd) / qd, 2e-5) << c.what;
    const double dd = amp[0] * (qd * std::cos(qd) - std::sin(qd)) / (qd * dist[0]);
    EXPECT_NEAR(d1(2), dd, 2e-4 * std::fabs(dd) + 2e-5) << c.what;

    Set_Pattern_Background(1);
    const int n = p.NPTS;
    korv::Array2<float> jac(n, n_par, 0.0f);
    Profile_Cycle.Jacobian = &jac;
    cycle();
    Profile_Cycle.Jacobian = nullptr;
    for (int k = 0; k < n_par; ++k) {
      float& value = gv(slots[k]);
      const float v0 = value, h = 1e-2f;
      auto bk = [&](float u) {
        value = u;
        Set_Pattern_Background(1);
        std::vector<double> b(static_cast<size_t>(n));
        for (int j = 1; j <= n; ++j) b[static_cast<size_t>(j - 1)] = Run_Arrays.BK(j, 1);
        return b;
      };
      const auto up = bk(v0 + h), dn = bk(v0 - h);
      value = v0;
      double worst = 0, most = 0;
      for (int j = 1; j <= n; ++j) {
        const double fd = (up[static_cast<size_t>(j - 1)] - dn[static_cast<size_t>(j - 1)]) / (2.0 * h);
        most = std::max(most, std::fabs(fd));
        worst = std::max(worst, std::fabs(fd - jac(j, k + 1)));
      }
      EXPECT_GT(most, 0.0) << c.what << " slot " << slots[k];
      EXPECT_LE(worst, 2e-3 * most) << c.what << " slot " << slots[k];
    }
    TearDown();
  }
}

// The coefficients of additional background profiles get the profile at
// every point, also where no reflection reaches and no other background
// coefficient is refined.
TEST_F(ProfileDerivatives, AdditionalBackgroundProfiles) {
  real_grid("LaMnO3");
  const int n = pat().NPTS;
  pat().MORE = 2;
  pat().Pcr.N_Back_Profiles = 2;
  Additional_Background = Additional_Background_Type{};
  Additional_Background.Values = korv::Array3<float>(n, 2, 1, 0.0f);
  Additional_Background.Max_Points = n;
  Additional_Background.Max_Profiles = 2;
  Additional_Background.N_Patterns = 1;
  for (int j = 1; j <= n; ++j) {
    Additional_Background.Values(j, 1, 1) = 1.0f + 0.01f * static_cast<float>(j);
    Additional_Background.Values(j, 2, 1) = std::cos(0.05f * static_cast<float>(j));
  }
  pat().Bkg_Refinable = false;
  Run_Arrays.Param.N_Refined = 3;
  number(Slot_Scale, 1);
  number_pattern(Add_Back_Coef_Offset + 1, 2, 1.0f);
  number_pattern(Add_Back_Coef_Offset + 2, 3, -0.5f);
  // A narrow window leaves the points below the first peak without reflections.
  pat().Wdt = 3.0f;
  korv::Array2<float> jac(n, 3, 0.0f);
  Profile_Cycle.Jacobian = &jac;
  cycle();
  Profile_Cycle.Jacobian = nullptr;
  int empty = 0;
  for (int j = 1; j <= n; ++j) {
    if (Run_Arrays.KR_First(j, 1) == 0) ++empty;
    EXPECT_FLOAT_EQ(jac(j, 2), Additional_Background.Values(j, 1, 1)) << "point " << j;
    EXPECT_FLOAT_EQ(jac(j, 3), -0.5f * Additional_Background.Values(j, 2, 1)) << "point " << j;
  }
  Additional_Background = Additional_Background_Type{};
  EXPECT_GT(empty, 0) << "the grid should have points without reflections";
}

// Background points, linearly interpolated (Nba 2 and above) or cubic
// splines (Nba -6 and below): the two points bracketing x get the linear
// weights 1 - t and t, in either case.
TEST_F(Background, InterpolatedPointsLocateTheirIntervalAtEveryPoint) {
  for (const int sign : {1, -1}) {
    pat().Nba = 6;
    pat().Bkg_Sign = sign;
    const float pos[6] = {10, 20, 30, 40, 50, 60};
    for (int k = 1; k <= 6; ++k) {
      pat().Bkg_Pos(k) = pos[k - 1];
      pat().Pattern_Numbers(13 + k) = k;
      pat().Pattern_Codes(13 + k) = 1.0f;
    }
    struct Case {
      float x;
      int k;
      float t;
    };
    // Points visited out of order and two intervals apart.
    const Case cases[] = {{12.0f, 1, 0.2f}, {35.0f, 3, 0.5f}, {15.0f, 1, 0.5f}, {40.0f, 3, 1.0f},
                          {20.0f, 1, 1.0f}, {25.0f, 2, 0.5f}, {57.5f, 5, 0.75f}};
    for (const Case& c : cases) {
      korv::Array1<float> d(6, 0.0f);
      Add_Background_Derivatives(1, 1, c.x, d);
      for (int k = 1; k <= 6; ++k) {
        const float want = k == c.k ? 1.0f - c.t : (k == c.k + 1 ? c.t : 0.0f);
        EXPECT_NEAR(d(k), want, 1e-6) << "sign " << sign << " x " << c.x << " coefficient " << k;
      }
    }
  }
}

}  // namespace refine_profile_points_test

}  // namespace refine

namespace refine {
namespace refine_profile_points_test {

// The filter by a direct discrete Fourier transform in double: with X_j the
// transform of the zero-padded data of length N = b/2 and the weights m_j of
// the filter (m_0 = 1/N, m_(N-j) = m_j), the filter returns
// y_k = 1/2 sum_j m_j X_j exp(-2 pi i j k / N).
std::vector<double> low_pass_by_dft(const std::vector<double>& x, int n, double w) {
  int b = 2;
  while (b < static_cast<int>(n + 2 * w)) b *= 2;
  const int N = b / 2;
  std::vector<double> m(static_cast<size_t>(N), 0.0);
  m[0] = 1.0 / N;
  double prev = 1.0;
  for (int j = 1; j <= N / 2 - 1; ++j) {
    prev = std::fabs(prev) <= 1e-8 ? 0.0 : std::max(0.0, (1 - j * j * (w / b) * (w / b)) / N);
    m[static_cast<size_t>(j)] = m[static_cast<size_t>(N - j)] = prev;
  }
  m[static_cast<size_t>(N / 2)] = std::max(0.0, (1 - 0.25 * w * w) / N);
  std::vector<double> y(static_cast<size_t>(N), 0.0);
  for (int j = 0; j < N; ++j) {
    double re = 0, im = 0;
    for (int k = 0; k < N; ++k) {
      const double xk = k < static_cast<int>(x.size()) ? x[static_cast<size_t>(k)] : 0.0;
      re += xk * std::cos(2 * kPi * j * k / N);
      im += xk * std::sin(2 * kPi * j * k / N);
    }
    for (int k = 0; k < N; ++k)
      y[static_cast<size_t>(k)] += 0.5 * m[static_cast<size_t>(j)] *
                                   (re * std::cos(2 * kPi * j * k / N) + im * std::sin(2 * kPi * j * k / N));
  }
  return y;
}

TEST(FourierFilter, AgainstADirectTransform) {
  struct Case {
    int points;
    float window;
  };
  // 100 points, window 10: b = 256, N = 128, harmonics from 26 on vanish.
  // 27 points, window 5.25: n + 2 window = 64.5 is cut to 64, so the padding is 64.
  for (const Case c : {Case{100, 10.0f}, Case{300, 4.5f}, Case{37, 1.0f}, Case{27, 5.25f}}) {
    std::vector<double> x(static_cast<size_t>(c.points));
    for (int k = 0; k < c.points; ++k)
      x[static_cast<size_t>(k)] = 20 + 5 * std::sin(0.05 * k) + 3 * std::cos(0.9 * k) + ((k * 7) % 5 - 2);
    const int n = 2 * c.points;
    const int cap = 4 * (c.points + static_cast<int>(std::lround(c.window)));
    korv::Array1<float> v(cap, 0.0f);
    for (int k = 0; k < c.points; ++k) v(k + 1) = static_cast<float>(x[static_cast<size_t>(k)]);
    Fourier_Low_Pass_Filter(v, n, c.window, cap);
    const auto y = low_pass_by_dft(x, n, c.window);
    double big = 0;
    for (double e : y) big = std::max(big, std::fabs(e));
    for (int k = 0; k < c.points; ++k)
      EXPECT_NEAR(v(k + 1), y[static_cast<size_t>(k)], 2e-5 * big) << c.points << " points, point " << k + 1;
  }
}

// The same filter through numpy's real transform (np.fft.rfft, irfft),
// written to and read from a scratch directory of its own.
TEST(FourierFilter, AgainstNumpyRealTransform) {
  if (std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") != 0) GTEST_SKIP() << "numpy absent";
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() /
                       ("korv_fourier_filter_" + std::to_string(static_cast<long>(::getpid())) + "_" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::create_directories(dir);
  const int points = 150;
  const float window = 6.5f;
  std::vector<double> x(static_cast<size_t>(points));
  {
    std::ofstream f(dir / "x.txt");
    for (int k = 0; k < points; ++k) {
      x[static_cast<size_t>(k)] = 50 + 8 * std::sin(0.03 * k) + 2 * std::cos(1.3 * k) + ((k * 11) % 7 - 3);
      f << std::setprecision(17) << x[static_cast<size_t>(k)] << "\n";
    }
  }
  {
    std::ofstream f(dir / "filter.py");
    f << "import numpy as np\n"
         "x = np.loadtxt('x.txt')\n"
         "n, w = 2 * len(x), 6.5\n"
         "b = 2\n"
         "while b < int(n + 2 * w):\n"
         "    b *= 2\n"
         "N = b // 2\n"
         "xp = np.zeros(N)\n"
         "xp[:len(x)] = x\n"
         "m = np.zeros(N // 2 + 1)\n"
         "m[0] = 1.0 / N\n"
         "prev = 1.0\n"
         "for j in range(1, N // 2):\n"
         "    prev = 0.0 if abs(prev) <= 1e-8 else max(0.0, (1 - j * j * (w / b) ** 2) / N)\n"
         "    m[j] = prev\n"
         "m[N // 2] = max(0.0, (1 - 0.25 * w * w) / N)\n"
         "y = 0.5 * N * np.fft.irfft(m * np.fft.rfft(xp), n=N)\n"
         "np.savetxt('y.txt', y[:len(x)], fmt='%.12e')\n";
  }
  const std::string cmd = "cd " + korv::test::shell_quoted(dir.string()) + " && /usr/bin/python3 filter.py > out.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::vector<double> y;
  {
    std::ifstream f(dir / "y.txt");
    for (double e; f >> e;) y.push_back(e);
  }
  ASSERT_EQ(y.size(), static_cast<size_t>(points));
  const int cap = 4 * (points + 7);
  korv::Array1<float> v(cap, 0.0f);
  for (int k = 0; k < points; ++k) v(k + 1) = static_cast<float>(x[static_cast<size_t>(k)]);
  Fourier_Low_Pass_Filter(v, 2 * points, window, cap);
  double big = 0;
  for (double e : y) big = std::max(big, std::fabs(e));
  for (int k = 0; k < points; ++k) EXPECT_NEAR(v(k + 1), y[static_cast<size_t>(k)], 2e-5 * big) << "point " << k + 1;
  fs::remove_all(dir);
}

TEST(FourierFilter, PowerOfTwoAndCapacity) {
  // n + 2 window = 236 + 20 = 256 exactly: b = 256, and a capacity of 256 is enough.
  korv::Array1<float> v(256, 1.0f);
  EXPECT_NO_THROW(Fourier_Low_Pass_Filter(v, 236, 10.0f, 256));
  korv::Array1<float> w(300, 1.0f);
  try {
    Fourier_Low_Pass_Filter(w, 236, 10.0f, 255);
    ADD_FAILURE() << "b = 256 beyond a capacity of 255 passed";
  } catch (const Run_Abort& a) {
    EXPECT_NE(a.message.find("Too many points for Fourier filtering"), std::string::npos);
    EXPECT_FLOAT_EQ(w(237), 1.0f);  // nothing written
  }
  // The sum n + 2 window is cut to an integer before the power of two is
  // sought: 200 + 56.5 gives 256, which a capacity of 256 holds.
  struct Case {
    int n;
    float window;
    int capacity;
    bool fits;
  };
  for (const Case c : {Case{200, 28.25f, 256, true}, Case{200, 28.75f, 256, false}, Case{128, 0.25f, 128, true},
                       Case{128, 0.5f, 128, false}, Case{64, 0.0f, 64, true}}) {
    korv::Array1<float> u(512, 1.0f);
    bool stopped = false;
    try {
      Fourier_Low_Pass_Filter(u, c.n, c.window, c.capacity);
    } catch (const Run_Abort&) {
      stopped = true;
    }
    EXPECT_EQ(stopped, !c.fits) << "n " << c.n << ", window " << c.window << ", capacity " << c.capacity;
    if (c.fits) {
      EXPECT_FLOAT_EQ(u(c.capacity + 1), 1.0f) << "n " << c.n << ": padded beyond " << c.capacity;
    }
  }
}

TEST_F(Background, FourierFilterSkipsExcludedPoints) {
  grid(10.0f, 0.1f, 120);
  pat().Nba = 2;
  pat().Bkg_Sign = -1;
  pat().FWINDOW = 6.0f;
  pat().Nex = 2;
  pat().LowT(1) = 2.0f;  // wholly below the first point: ignored
  pat().HighT(1) = 5.0f;
  pat().LowT(2) = 12.0f;  // points 21 .. 31
  pat().HighT(2) = 13.0f;
  std::vector<double> res(120);
  for (int j = 1; j <= 120; ++j) {
    Run_Arrays.Y(j, 1) = 100.0f + 10.0f * std::sin(0.07f * j) + static_cast<float>(j % 3);
    Run_Arrays.YC(j, 1) = 5.0f * static_cast<float>(j % 4);
    Run_Arrays.BK(j, 1) = 60.0f;
    res[static_cast<size_t>(j - 1)] = (j >= 21 && j <= 31) ? 0.0 : Run_Arrays.Y(j, 1) - Run_Arrays.YC(j, 1) - 60.0;
  }
  const int L = 4 * (120 + 6);
  Fourier_Filter_Background(1, L);
  const auto y = low_pass_by_dft(res, 240, 6.0);
  for (int j = 1; j <= 120; ++j)
    EXPECT_NEAR(Run_Arrays.BK(j, 1), 60.0 + 2 * y[static_cast<size_t>(j - 1)], 2e-3) << "point " << j;
}

}  // namespace refine_profile_points_test

}  // namespace refine
