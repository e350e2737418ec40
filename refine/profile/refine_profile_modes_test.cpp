// The lean routines of calculation modes 1, 5 and >= 10 against the
// general profile routines, against central differences and against the
// derivatives of modes 1 and 5 worked by hand, on the LaMnO3
// neutron grid (a = 5.7327, b = 7.67381, c = 5.53544 A, 1.5403 A).
#include "refine_profile_modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
    hkl_.clear();
    for (const R& x : r) hkl_.push_back({x.h, x.k, x.l});
  }
  std::vector<std::array<int, 3>> hkl_;  // the indices of reflections 1, 2, ...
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
  // The point derivatives of the calculation modes 1 and 5 (codes 5 and 7)
  // worked by hand for parameters ps with multiplier mult, summed over the
  // reflections: DERIV = stored factor x B x f, B = G A Scale REFS3, from
  // the Bragg angle of the cell, the widths HG^2 = U tan^2 + V tan + W +
  // GauSiz/cos^2 and HL = X tan + Y/cos, H and eta of Thompson, Cox &
  // Hastings (J. Appl. Cryst. 20 (1987) 79), the pseudo-Voigt of unit FWHM
  // Omega = (1 - eta) 2 (ln 2/pi)^1/2 exp(-4 ln 2 x) + eta (2/pi)/(1 + 4x),
  // and A = 1 - (Asy1 Fa + Asy2 Fb)/tan - (Asy3 Fa + Asy4 Fb)/tan 2theta,
  // Fa = 2z exp(-z^2), Fb = (4z^2 - 3) Fa (Berar & Baldinozzi, J. Appl.
  // Cryst. 26 (1993) 128), A floored at 1e-4.  Code 7 takes its value G
  // and its slopes from the axial-divergence profile.  The stored factors:
  // P = 0.25 lambda^2 114.59155 R / (S2 (1 - S2))^1/2 of the cell (with f
  // b Delta/H^2, half the zero's b 2 Delta/H^2), R tan^2, R tan, R, R/cos^2
  // of U, V, W, GauSiz (code 7 times dH/dHG), 2R dH/dHL tan and /cos of X
  // and Y (code 7), R and R 2theta of Shape1 and X (code 5); code 7
  // subtracts the mixing's share through Q = HL/H.
  std::vector<std::vector<double>> routine_by_hand(const std::vector<Param>& ps, float mult) {
    const int npts = pat().NPTS, nref = pp().Phase_Ref_Count;
    std::vector<std::vector<double>> d(ps.size(), std::vector<double>(static_cast<size_t>(npts), 0.0));
    const int npr = pp().Npr;
    const double lam = pat().Pattern_Lambda(1), sc = v(Slot_Scale);
    const double U = v(Slot_U), V = v(Slot_V), W = v(Slot_W), GS = v(Slot_GauSiz), X = v(Slot_X), Y = v(Slot_Y);
    const double g0 = 2 * std::sqrt(std::log(2.0) / M_PI), c4 = 4 * std::log(2.0);
    for (int u = 1; u <= nref; ++u) {
      const auto& m = hkl_[static_cast<size_t>(u - 1)];
      const double Q = v(Slot_Cell_A) * m[0] * m[0] + v(Slot_Cell_A + 1) * m[1] * m[1] + v(Slot_Cell_A + 2) * m[2] * m[2];
      const double S2 = Q * lam * lam / 4, th = std::asin(std::sqrt(S2)), tth = 2 * th * kDeg;
      const double tn = std::tan(th), cs = std::cos(th), tn2 = std::tan(2 * th);
      const double R = Run_Arrays.FF(u, 1), refs3 = Run_Arrays.REFS(u, 3, 1);
      const double P114 = 0.25 * lam * lam * 114.59155 * R / std::sqrt(S2 * (1 - S2));
      const double HG = std::sqrt(W + GS / (cs * cs) + (V + U * tn) * tn);
      double H = HG, eta = v(Slot_Shape1) + X * tth, HL = 0, dHg = 1, dHl = 0;
      if (npr == 7) {
        HL = X * tn + Y / cs;
        const double g = HG, l = HL;
        H = std::pow(std::pow(g, 5) + 2.69269 * std::pow(g, 4) * l + 2.42843 * std::pow(g, 3) * l * l +
                         4.47163 * g * g * std::pow(l, 3) + 0.07842 * g * std::pow(l, 4) + std::pow(l, 5),
                     0.2);
        const double q = l / H;
        eta = std::max(1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q, 1e-6);
        const double F = 0.2 / std::pow(H, 4);
        dHg = F * (5 * std::pow(g, 4) + 10.77076 * std::pow(g, 3) * l + 7.2852902 * g * g * l * l +
                   8.94326 * g * std::pow(l, 3) + 0.07842 * std::pow(l, 4));
        dHl = F * (2.69269 * std::pow(g, 4) + 4.85686 * std::pow(g, 3) * l + 13.41489 * g * g * l * l +
                   0.31368 * g * std::pow(l, 3) + 5 * std::pow(l, 4));
      }
      const bool asym = tth <= pat().AsyLim;
      for (int j = 1; j <= npts; ++j) {
        const double x = Run_Arrays.TXV(j, 1), delta = x - tth, z = delta / H, xt = z * z;
        if (xt > static_cast<double>(pat().Wdt) * pat().Wdt) continue;
        double A = 1, Fa = 0, Fb = 0;
        if (asym) {
          Fa = 2 * z * std::exp(-z * z);
          Fb = (4 * z * z - 3) * Fa;
          A = 1 - (v(Slot_Asy1) * Fa + v(Slot_Asy2) * Fb) / tn - (v(Slot_Asy3) * Fa + v(Slot_Asy4) * Fb) / tn2;
          if (A <= 0) A = 1e-4;
        }
        const double om = (1 - eta) * g0 * std::exp(-c4 * xt) + eta * (2 / M_PI) / (1 + 4 * xt);
        const double dom_deta = (2 / M_PI) / (1 + 4 * xt) - g0 * std::exp(-c4 * xt);
        double G, pos_slope, width_slope, dS = 0, dD = 0;  // (dG/dP)/G, (dG/dH)/G
        if (npr == 5) {
          G = om / H;
          const double a = (8 / M_PI * eta / ((1 + 4 * xt) * (1 + 4 * xt)) + (1 - eta) * g0 * c4 * std::exp(-c4 * xt)) / om;
          pos_slope = a * 2 * delta / (H * H);
          width_slope = (2 * xt * a - 1) / H;
        } else {
          float dT = 0, dG = 0, dE = 0, fS = 0, fD = 0, g = 0;
          korv::prof_val(static_cast<float>(eta), static_cast<float>(H), v(Slot_S_L), v(Slot_D_L), static_cast<float>(x),
                         static_cast<float>(tth), dT, dG, dE, fS, fD, g, asym, false);
          G = g;
          pos_slope = dT / G;
          width_slope = dG / G;
          dS = fS, dD = fD;
        }
        const double B = refs3 * G * A * sc;
        // b 2 Delta / H^2 with b = a + (1 - A) H^2 / A
        const double zero_f = pos_slope + (asym ? 2 * delta * (1 - A) / A : 0.0);
        const double b1 = A * refs3 * sc / H, Qt = HL / H, Ep = 1.36603 - 0.95438 * Qt + 0.33348 * Qt * Qt;
        const double eterm = b1 * dom_deta * Ep / H;  // code 7's mixing share per unit of dHL-like factor
        for (size_t i = 0; i < ps.size(); ++i) {
          const int s = ps[i].slot;
          double val = 0;
          if (ps[i].pattern) {
            const double f = s == Pattern_Slot_Zero ? 1 : (s == Pattern_Slot_SyCos ? cs : std::sin(2 * th));
            val = R * f * B * zero_f;
          } else if (s == Slot_Scale) {
            val = R / sc * B;
          } else if (s >= Slot_Cell_A && s < Slot_Cell_A + 3) {
            val = P114 * m[static_cast<size_t>(s - Slot_Cell_A)] * m[static_cast<size_t>(s - Slot_Cell_A)] * B * zero_f / 2;
          } else if (s == Slot_U || s == Slot_V || s == Slot_W || s == Slot_GauSiz) {
            const double t = s == Slot_U ? tn * tn : (s == Slot_V ? tn : (s == Slot_W ? 1 : 1 / (cs * cs)));
            if (npr == 5) {
              val = R * t * B * width_slope / (2 * H);
            } else {
              const double st = R * dHg * t;
              val = st * B * width_slope / (2 * HG) - st * Qt * 0.5 * eterm / HG;
            }
          } else if (npr == 7 && (s == Slot_X || s == Slot_Y)) {
            const double t = s == Slot_X ? tn : std::sqrt(tn * tn + 1);
            const double st = 2 * R * dHl * t;
            val = st * B * width_slope / 2 - (0.5 * Qt * st - t * R) * eterm;
          } else if (s == Slot_Shape1 || s == Slot_X) {
            val = R * (s == Slot_X ? tth : 1.0) * B * dom_deta / om;
          } else if (s == Slot_S_L || s == Slot_D_L) {
            val = asym && npr == 7 ? R * B * (s == Slot_S_L ? dS : dD) / (A * G) : 0.0;
          } else if (s == Slot_Asy1 || s == Slot_Asy2 || s == Slot_Asy3 || s == Slot_Asy4) {
            const double t = (s == Slot_Asy1 || s == Slot_Asy2) ? tn : tn2;
            val = asym ? -R / t * B * ((s == Slot_Asy1 || s == Slot_Asy3) ? Fa : Fb) / A : 0.0;
          } else {
            ADD_FAILURE() << ps[i].name << " has no hand formula here";
          }
          d[i][static_cast<size_t>(j - 1)] += mult * val;
        }
      }
    }
    return d;
  }
  // Five-point central differences of YC in mode `mode` for parameter q
  // moved by mult times its step.
  std::vector<double> central_differences(const Param& q, float mult, int mode) {
    float& value = q.pattern ? pat().Pattern_Values(q.slot) : v(q.slot);
    const float v0 = value, h = q.step;
    auto eval = [&](float x) {
      value = x;
      return cycle(mode);
    };
    const auto y1 = eval(v0 + mult * h), y2 = eval(v0 + 2 * mult * h);
    const auto m1 = eval(v0 - mult * h), m2 = eval(v0 - 2 * mult * h);
    value = v0;
    std::vector<double> fd(y1.size());
    for (size_t j = 0; j < y1.size(); ++j)
      fd[j] = (8.0 * (static_cast<double>(y1[j]) - m1[j]) - (static_cast<double>(y2[j]) - m2[j])) / (12.0 * h);
    return fd;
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

// The widths of code 7 whose derivatives in the calculation modes 1 and 5
// take the mixing's share from the pseudo-Voigt without axial divergence.
bool routine_width(const Mode_Case& c, const Param& q) {
  return c.mode == 1 && c.npr == 7 &&
         (q.slot == Slot_U || q.slot == Slot_V || q.slot == Slot_W || q.slot == Slot_GauSiz || q.slot == Slot_X ||
          q.slot == Slot_Y);
}

// Every point of column i of jac against the hand values want, to 2e-4 of
// the largest.
void expect_hand_values(const korv::Array2<float>& jac, int i, const std::vector<double>& want, const std::string& what) {
  double big = 0;
  for (double w : want) big = std::max(big, std::fabs(w));
  ASSERT_GT(big, 0.0) << what;
  for (size_t j = 0; j < want.size(); ++j)
    EXPECT_NEAR(jac(static_cast<int>(j) + 1, i), want[j], 2e-4 * big) << what << " point " << j + 1;
}

// Same YC and the same derivatives as the general routines; in mode 1 the
// widths of code 7 as worked by hand.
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
    const bool routine = c.mode == 1 || c.mode == 5;
    const std::vector<std::vector<double>> hand = routine ? routine_by_hand(ps, 1.0f) : std::vector<std::vector<double>>{};
    for (int i = 1; i <= n; ++i) {
      const Param& q = ps[static_cast<size_t>(i - 1)];
      if (routine_width(c, q)) {
        expect_hand_values(jl, i, hand[static_cast<size_t>(i - 1)], what + " " + q.name);
        continue;
      }
      for (int j = 1; j <= pat().NPTS; ++j) ASSERT_FLOAT_EQ(jl(j, i), jg(j, i)) << what << " " << q.name << " point " << j;
    }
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
      const bool routine = c.mode == 1 || c.mode == 5;
      const std::vector<std::vector<double>> hand =
          routine ? routine_by_hand(ps, mult) : std::vector<std::vector<double>>{};
      for (int i = 0; i < n; ++i) {
        const Param& q = ps[static_cast<size_t>(i)];
        const std::vector<double> fd = central_differences(q, mult, c.mode);
        double maxfd = 0, worst = 0;
        for (double d : fd) maxfd = std::max(maxfd, std::fabs(d));
        ASSERT_GT(maxfd, 0.0) << q.name << " moves nothing";
        if (routine_width(c, q)) {
          expect_hand_values(jac, i + 1, hand[static_cast<size_t>(i)],
                             std::string(q.name) + " multiplier " + std::to_string(mult));
          continue;
        }
        for (size_t j = 0; j < fd.size(); ++j)
          worst = std::max(worst, std::fabs(jac(static_cast<int>(j) + 1, i + 1) - fd[j]));
        const double tol = (q.pattern || q.slot == Slot_Cell_A) && c.npr != 5 ? std::max(q.tol, 3e-3) : q.tol;
        EXPECT_LE(worst, tol * maxfd) << "mode " << c.mode << " Npr " << c.npr << " " << q.name << " multiplier "
                                      << mult << " (largest " << maxfd << ")";
      }
      TearDown();
    }
  }
}

// A phase of scale 0 adds nothing, and its scale's derivative is the
// profile it adds at scale 1 (YC is linear in the scale); W moves nothing.
TEST_F(LeanModes, ScaleOfZeroKeepsItsDerivative) {
  const int cases[][2] = {{1, 5}, {1, 7}, {5, 12}, {5, 5}, {11, 7}, {12, 7}};
  for (const auto& c : cases) {
    for (float mult : {1.0f, -0.5f}) {
      SetUp();
      shape(c[1]);
      v(Slot_Scale) = 1.0f;
      const std::vector<float> y1 = cycle(c[0]);
      v(Slot_Scale) = 0.0f;
      number({{"Scale", Slot_Scale, false, 1e-2f}, {"W", Slot_W, false, 1e-3f}}, mult);
      korv::Array2<float> jac(pat().NPTS, 2, 0.0f);
      const std::vector<float> y0 = cycle(c[0], &jac);
      double big = 0.0, worst = 0.0, others = 0.0;
      for (int j = 1; j <= pat().NPTS; ++j) {
        const double want = mult * static_cast<double>(y1[static_cast<size_t>(j - 1)]);
        big = std::max(big, std::fabs(want));
        worst = std::max(worst, std::fabs(jac(j, 1) - want));
        others = std::max(others, static_cast<double>(std::fabs(jac(j, 2))));
        EXPECT_EQ(y0[static_cast<size_t>(j - 1)], 0.0f);
      }
      ASSERT_GT(big, 0.0) << "mode " << c[0] << " Npr " << c[1];
      EXPECT_LE(worst, 1e-5 * big) << "mode " << c[0] << " Npr " << c[1] << " multiplier " << mult;
      EXPECT_EQ(others, 0.0) << "mode " << c[0] << " Npr " << c[1];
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

// In the modes >= 10 a selected reflection's own shift moves the peak the
// points take, and the sine displacement follows that position: its factor
// is R sin 2theta_k, 2theta_k the Bragg angle of (2 0 0) plus the shift.
TEST_F(LeanModes, SineDisplacementFollowsTheShiftedPeak) {
  constexpr int s = 200;
  struct Case {
    const char* what;
    float shift;  // degrees 2theta
    bool phase;   // the phase's own SySin
    float mult;
  };
  const Case cases[] = {
      {"no shift", 0.0f, false, 1.0f},
      {"shift 0.8 deg", 0.8f, false, 1.0f},
      {"shift -1.5 deg, multiplier 0.5", -1.5f, false, 0.5f},
      {"shift 0.8 deg, the phase's SySin", 0.8f, true, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    shape(7);
    const int u = 1;
    Run_Arrays.IREFS(u, 1) = Pack_Reflection_Code(2, 0, 0, 1, 1);
    Run_Arrays.FF(u, 1) = 120.0f;
    Run_Arrays.SPEC_REF(u, 1) = true;
    Run_Arrays.ICOD(u, 1) = s;
    v(s + 2) = c.shift;
    Job.Phases(1).Zero_Shift_Switch = c.phase ? 1 : 0;
    Run_Arrays.Param.N_Refined = 1;
    if (c.phase) {
      pp().Params.Numbers(Slot_SySin_ph) = 1;
      pp().Params.Codes(Slot_SySin_ph) = c.mult;
    } else {
      pat().Pattern_Numbers(Pattern_Slot_SySin) = 1;
      pat().Pattern_Codes(Pattern_Slot_SySin) = c.mult;
    }
    int g = 0, l = 0;
    Reflection_Profile_Mode10(u, 1, g, l);
    // d(200) = a/2 = 2.86635 A: 2theta = 2 asin(1.5403/(2 x 2.86635))
    const double tth = 2 * std::asin(1.5403 / 5.7327) * kDeg + c.shift;
    EXPECT_NEAR(Run_Arrays.REFS(u, 2, 1), tth, 1e-4);
    const double R = static_cast<double>(Run_Arrays.FF(u, 1)) * Run_Arrays.CORR(u, 1);
    ASSERT_GT(R, 0.0);
    const double want = c.mult * R * std::sin(tth / kDeg);
    EXPECT_NEAR(Run_Arrays.DERSTO(Profile_Ring_Slot(u), 1), want, 1e-5 * std::fabs(want));
    TearDown();
  }
}

// In the modes >= 10 the shift parameters Shift1 and Shift2 take the hkl
// shift factors 1 and 2 times R; Shift3 enters no shift model and gets no
// derivative.  (2 1 1) with the mmm form (factors e H^2, e K^2, e L^2) and
// with three index conditions of which the third holds (factor 3 = e);
// e = 2 d^2 tan(theta) 0.01.
TEST_F(LeanModes, ShiftThreeTakesNoDerivative) {
  struct Case {
    const char* what;
    int mods;
    double f1, f2;  // factors 1 and 2 over e
  };
  const Case cases[] = {
      {"mmm form", 103, 4.0, 1.0},
      {"third condition holds", -4, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    shape(7);
    const int u = 1;
    Run_Arrays.IREFS(u, 1) = Pack_Reflection_Code(2, 1, 1, 1, 1);
    Run_Arrays.FF(u, 1) = 120.0f;
    Refine_Phase_Type& ph = Job.Phases(1);
    ph.ModS = c.mods;
    // k = 2n and l = 2n fail for (2 1 1); h + k + l = 4n holds
    const int conds[3][5] = {{0, 1, 0, 2, 0}, {0, 0, 1, 2, 0}, {1, 1, 1, 4, 0}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 5; ++j) ph.Shift_Integers(j + 1, i + 1) = conds[i][j];
    ph.N_Shift_Zero_Hkl = 1;  // |ModS| - 1 = 3 conditions examined
    for (int i = 0; i < 3; ++i) {
      pp().Params.Numbers(Slot_Shift1 + i) = i + 1;
      pp().Params.Codes(Slot_Shift1 + i) = 1.0f;
    }
    Run_Arrays.Param.N_Refined = 3;
    int g = 0, l = 0;
    Reflection_Profile_Mode10(u, 1, g, l);
    // d(211)^2 = 1/(4/a^2 + 1/b^2 + 1/c^2)
    const double q = 4 * kMetric[0] + kMetric[1] + kMetric[2];
    const double st = 1.5403 * std::sqrt(q) / 2, tt = st / std::sqrt(1 - st * st);
    const double e = 2 / q * tt * 0.01;
    const double R = static_cast<double>(Run_Arrays.FF(u, 1)) * Run_Arrays.CORR(u, 1);
    ASSERT_GT(R, 0.0);
    const int row = Profile_Ring_Slot(u);
    EXPECT_NEAR(Run_Arrays.DERSTO(row, 1), R * e * c.f1, 1e-5 * R * e);
    EXPECT_NEAR(Run_Arrays.DERSTO(row, 2), R * e * c.f2, 1e-5 * R * e);
    EXPECT_EQ(Run_Arrays.DERSTO(row, 3), 0.0f);
    TearDown();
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

// An axial-divergence height D_L + its instrumental part below 1e-5 is
// taken as none: the first peak is the one of height 0 at every point.
TEST_F(LeanModes, AxialHeightBelowTenMicroIsNone) {
  shape(7);
  pat().Wdt = 20.0f;
  struct Case {
    int mode;
    float dl;
  };
  for (const Case c : {Case{10, 5.0e-6f}, Case{11, 5.0e-6f}, Case{10, -5.0e-3f}, Case{11, 9.9e-6f}}) {
    Run_Arrays.DL_I(1, 1) = -v(Slot_D_L);
    const std::vector<float> y0 = cycle(c.mode);
    Run_Arrays.DL_I(1, 1) = c.dl - v(Slot_D_L);
    const std::vector<float> y1 = cycle(c.mode);
    for (size_t i = 0; i < y0.size(); ++i)
      ASSERT_EQ(y1[i], y0[i]) << "mode " << c.mode << " D_L " << c.dl << " point " << i + 1;
  }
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

// Codes 5 and 7 in calculation modes 1 and 5: each point's derivative is
// the stored factor times B times the factor of its class, as
// routine_by_hand works them out.  With asymmetry the position takes
// 2 delta (1 - A)/A and the widths nothing of A; code 7 takes the mixing's
// share from the pseudo-Voigt without axial divergence.  Without
// asymmetry or axial divergence the factors are the exact derivatives of
// code 7's peak: central differences agree.
TEST_F(LeanModes, PseudoVoigtAndTCHTakeTheRoutineModesClasses) {
  struct Case {
    const char* what;
    int mode, npr;
    bool asym;
    float mult;
    std::vector<Param> ps;
  };
  const std::vector<Case> cases = {
      {"code 5 with asymmetry", 1, 5, true, 1.0f,
       {{"Scale", Slot_Scale, false, 0}, {"U", Slot_U, false, 0}, {"W", Slot_W, false, 0},
        {"GauSiz", Slot_GauSiz, false, 0}, {"Cell_A", Slot_Cell_A, false, 0}, {"Zero", Pattern_Slot_Zero, true, 0},
        {"SySin", Pattern_Slot_SySin, true, 0}, {"Shape1", Slot_Shape1, false, 0}, {"X", Slot_X, false, 0},
        {"Asy1", Slot_Asy1, false, 0}, {"Asy2", Slot_Asy2, false, 0}, {"Asy3", Slot_Asy3, false, 0},
        {"Asy4", Slot_Asy4, false, 0}}},
      {"code 7 with asymmetry and axial divergence", 5, 7, true, -1.0f,
       {{"Scale", Slot_Scale, false, 0}, {"U", Slot_U, false, 0}, {"W", Slot_W, false, 0},
        {"Cell_A", Slot_Cell_A, false, 0}, {"Zero", Pattern_Slot_Zero, true, 0}, {"X", Slot_X, false, 0},
        {"Y", Slot_Y, false, 0}, {"S_L", Slot_S_L, false, 0}, {"D_L", Slot_D_L, false, 0},
        {"Asy1", Slot_Asy1, false, 0}, {"Asy2", Slot_Asy2, false, 0}, {"Asy3", Slot_Asy3, false, 0}}},
      {"code 7 without asymmetry", 1, 7, false, 0.5f,
       {{"Scale", Slot_Scale, false, 1e-2f}, {"U", Slot_U, false, 1e-3f}, {"V", Slot_V, false, 1e-3f},
        {"GauSiz", Slot_GauSiz, false, 1e-3f}, {"Cell_A", Slot_Cell_A, false, 1e-5f},
        {"Zero", Pattern_Slot_Zero, true, 5e-3f}, {"X", Slot_X, false, 1e-3f}, {"Y", Slot_Y, false, 1e-3f}}},
  };
  for (const Case& c : cases) {
    SetUp();
    shape(c.npr);
    // (1 1 1) alone, 2theta = 25.17 deg
    Run_Arrays.IREFS(1, 1) = Pack_Reflection_Code(1, 1, 1, 1, 1);
    Run_Arrays.REFS(1, 3, 1) = 2.0f;
    Run_Arrays.FF(1, 1) = 150.0f;
    pp().Phase_Ref_Count = 1;
    hkl_ = {{1, 1, 1}};
    // no window under the central differences
    pat().Wdt = c.asym ? 8.0f : 2000.0f;
    pat().AsyLim = c.asym ? 90.0f : 0.0f;
    v(Slot_Asy1) = 0.08f;
    v(Slot_Asy2) = 0.03f;
    v(Slot_Asy3) = 0.02f;
    v(Slot_Asy4) = -0.01f;
    number(c.ps, c.mult);
    ASSERT_TRUE(lean_chosen(c.mode)) << c.what;
    const int n = static_cast<int>(c.ps.size());
    korv::Array2<float> jac(pat().NPTS, n, 0.0f);
    cycle(c.mode, &jac);
    ASSERT_NEAR(Run_Arrays.REFS(1, 2, 1), 2 * std::asin(1.5403 / 2 * std::sqrt(kMetric[0] + kMetric[1] + kMetric[2])) * kDeg,
                1e-3)
        << c.what;
    const std::vector<std::vector<double>> hand = routine_by_hand(c.ps, c.mult);
    for (int i = 1; i <= n; ++i)
      expect_hand_values(jac, i, hand[static_cast<size_t>(i - 1)], std::string(c.what) + " " + c.ps[static_cast<size_t>(i - 1)].name);
    if (c.asym) {
      // the asymmetry moves the factor A
      double least_A = 1.0;
      const double tth = Run_Arrays.REFS(1, 2, 1), H = Run_Arrays.REFS(1, 1, 1), th = tth / 2 / kDeg;
      for (int j = 1; j <= pat().NPTS; ++j) {
        const double z = (Run_Arrays.TXV(j, 1) - tth) / H;
        if (z * z > 64.0) continue;
        const double Fa = 2 * z * std::exp(-z * z), Fb = (4 * z * z - 3) * Fa;
        least_A = std::min(least_A, 1 - (v(Slot_Asy1) * Fa + v(Slot_Asy2) * Fb) / std::tan(th) -
                                        (v(Slot_Asy3) * Fa + v(Slot_Asy4) * Fb) / std::tan(2 * th));
      }
      EXPECT_LT(least_A, 0.97) << c.what;
      TearDown();
      continue;
    }
    for (int i = 0; i < n; ++i) {
      const Param& q = c.ps[static_cast<size_t>(i)];
      const std::vector<double> fd = central_differences(q, c.mult, c.mode);
      double big = 0, worst = 0;
      for (size_t j = 0; j < fd.size(); ++j) {
        big = std::max(big, std::fabs(fd[j]));
        worst = std::max(worst, std::fabs(fd[j] - hand[static_cast<size_t>(i)][j]));
      }
      ASSERT_GT(big, 0.0) << q.name << " moves nothing";
      // the cell also widens the peak through theta, which its factor holds
      const double tol = q.slot == Slot_Cell_A ? 3e-3 : 1e-3;
      EXPECT_LE(worst, tol * big) << c.what << " " << q.name << " (largest " << big << ")";
    }
    TearDown();
  }
}

// The point routine of modes 1 and 5 knows the peaks of codes 5, 7 and 12
// only: a peak of another code within its window stops the run, one beyond
// the window of the point is passed by before its code is looked at.  A
// code-5 peak at its own position is (1 - eta) 2 (ln 2/pi)^1/2 + eta 2/pi
// over H, H^2 = U tan^2 + V tan + W and eta = Shape1 + X 2theta, times
// REFS3 Scale F^2 (code 12 without axial divergence the same; code 7 here
// a Gaussian).
TEST_F(LeanModes, RoutinePointKnowsCodes5_7And12Only) {
  struct Case {
    int npr;
    float fwhms;  // distance of the point from the peak
    bool stops;
  };
  const Case cases[] = {{5, 0.0f, false}, {7, 0.0f, false}, {12, 0.0f, false}, {6, 0.0f, true},
                        {11, 1.5f, true}, {8, -0.5f, true},  {6, 12.0f, false}, {4, -12.0f, false}};
  for (const Case& c : cases) {
    SetUp();
    SCOPED_TRACE(testing::Message() << "code " << c.npr << " at " << c.fwhms << " FWHM");
    shape(5);
    Run_Arrays.IREFS(1, 1) = Pack_Reflection_Code(1, 1, 1, 1, 1);
    Run_Arrays.REFS(1, 3, 1) = 2.0f;
    Run_Arrays.FF(1, 1) = 150.0f;
    pp().Phase_Ref_Count = 1;
    hkl_ = {{1, 1, 1}};
    pat().Wdt = 8.0f;
    ASSERT_TRUE(lean_chosen(1));
    cycle(1);
    const double th = std::asin(1.5403 / 2 * std::sqrt(kMetric[0] + kMetric[1] + kMetric[2]));
    const double tn = std::tan(th), tth = 2 * th * kDeg;
    const double H = std::sqrt(v(Slot_U) * tn * tn + v(Slot_V) * tn + v(Slot_W));
    ASSERT_NEAR(Run_Arrays.REFS(1, 1, 1), H, 1e-5);
    pp().Npr = c.npr;
    if (c.npr == 7) {
      Run_Arrays.HALFL(1, 1) = 0.0f;  // a Gaussian peak of HG = H
      Run_Arrays.GAM(1, 1) = 1.0e-6f;
    }
    Profile_Cycle.First = 1;
    Profile_Cycle.Last = 1;
    const float x = static_cast<float>(tth + c.fwhms * H);
    if (c.stops) {
      try {
        Point_Profile_Mode1(1, 1, x);
        ADD_FAILURE() << "no stop";
      } catch (const Run_Abort& a) {
        EXPECT_EQ(a.message, " Illegal profile function request");
      }
    } else {
      ASSERT_NO_THROW(Point_Profile_Mode1(1, 1, x));
      const double eta = v(Slot_Shape1) + v(Slot_X) * tth;
      const double peak = ((1 - eta) * 2 * std::sqrt(std::log(2.0) / M_PI) + eta * 2 / M_PI) / H * 2.0 * 1.5 * 150.0;
      // code 7 here: the Gaussian of FWHM H at its top, 2 (ln 2/pi)^1/2/H
      const double gauss = 2 * std::sqrt(std::log(2.0) / M_PI) / H * 2.0 * 1.5 * 150.0;
      const double want = std::fabs(c.fwhms) > 8.0f ? 0.0 : (c.npr == 7 ? gauss : peak);
      EXPECT_NEAR(Run_Arrays.YC(1, 1), want, 1e-5 * peak);
    }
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
