#include "refine_sx_least_squares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "refine_corrections.h"
#include "refine_dimensions.h"
#include "refine_integrated_intensities.h"
#include "refine_job_model.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_run_error.h"
#include "refine_messages.h"
#include "refine_shell_state.h"
#include "refine_small_job_test_fixture.h"

namespace refine {
namespace refine_sx_least_squares_test {

constexpr int MaxR = 12, NPar = 4;
constexpr float Lambda = 1.0f, Cell = 5.0f;

// One observation of the fixture (slot from the top down, file order).
struct Obs {
  int h, k, l;
  float fo, sig;
  int icod, iww;
  float ff, ff_half;  // F^2 of the reflection and of its lambda/2 companion
};
// A 3-member cluster, an observation with a lambda/2 companion, one seen
// only through its companion, and one below n sigma (dropped).
const Obs Fixture[] = {
    {1, 0, 0, -1.0f, 1.0f, 1, 0, 50.0f, 0.0f},  {0, 1, 0, -1.0f, 1.0f, 2, 0, 30.0f, 0.0f},
    {0, 0, 1, 120.0f, 5.0f, 1, 0, 40.0f, 0.0f}, {1, 1, 0, 80.0f, 4.0f, 2, 2, 60.0f, 25.0f},
    {1, 1, 1, 10.0f, 2.0f, 0, 1, 0.0f, 15.0f},  {2, 1, 0, 1.0f, 2.0f, 1, 0, 20.0f, 0.0f},
};
constexpr int NObs = 6;

// Parameters: 1 scale 1, 2 scale 2 with multiplier 0.5, 3 the isotropic
// extinction, 4 the lambda/2 fraction.
constexpr double Base[NPar + 1] = {0.0, 2.0, 1.5, 0.5, 0.1};
constexpr double Mult[NPar + 1] = {0.0, 1.0, 0.5, 1.0, 1.0};

struct SX_Job : ::testing::Test {
  virtual int patterns() const { return 1; }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(small_job_test::Allocate_Small_Job(
        {.patterns = patterns(), .max_points = 40, .max_reflections = MaxR, .max_params = NPar, .max_overlap = 4}));
    Refine_Phase_Type& f = Job.Phases(1);
    f.Jbt = 2;  // F^2 given: the kernel keeps FF
    f.Ext_Model = 1;
    Phase_Pattern_Type& st = f.Pattern(1);
    st.Int_NRef = NObs;
    st.Lambda = Lambda;
    st.Int_Data_Type = 1;
    st.Mean_Variance = 9.0f;
    Pattern_Phase_Type& pp = Job.Patterns(1).Phase(1);
    pp.Irf = 4;
    pp.RMua = 1.0f;
    pp.RMub = 1.0f;
    pp.Params.Values(Slot_Cell_A) = pp.Params.Values(Slot_Cell_A + 1) = pp.Params.Values(Slot_Cell_A + 2) =
        1.0f / (Cell * Cell);
    const int slots[NPar + 1] = {0, 1, 2, Slot_Ext1, Slot_Lambda_Half};
    for (int n = 1; n <= NPar; ++n) {
      pp.Params.Values(slots[n]) = static_cast<float>(Base[n]);
      pp.Params.Numbers(slots[n]) = n;
      pp.Params.Codes(slots[n]) = static_cast<float>(Mult[n]);
    }
    Run_Arrays_Type& ra = Run_Arrays;
    for (int i = 0; i < NObs; ++i) {
      const Obs& o = Fixture[i];
      const int g = MaxR - i;
      ra.IREFS(g, 1) = Pack_Reflection_Code(o.h, o.k, o.l, 1, 1);
      ra.FOBS(g, 1) = o.fo;
      ra.SIGM(g, 1) = o.sig;
      ra.ICOD(g, 1) = o.icod;
      ra.IWW(g, 1) = o.iww;
      ra.FF(g, 1) = o.ff;
      const double s = std::sqrt(double(o.h * o.h + o.k * o.k + o.l * o.l)) / (2.0 * Cell);
      ra.REFS(g, 4, 1) = static_cast<float>(s);
    }
    // the companions' F^2 where the pass puts them: below the observations
    int c = 0;
    for (int i = 0; i < NObs; ++i)
      if (Fixture[i].iww != 0) ra.FF(MaxR - NObs - (++c), 1) = Fixture[i].ff_half;
  }
  void TearDown() override { Deallocate_Run_Arrays(); }
  static void clear_normal_equations() {
    for (int i = 1; i <= NPar; ++i) {
      Run_Arrays.Param.VX(i) = 0.0;
      for (int j = 1; j <= NPar; ++j) Run_Arrays.RJAC(i, j) = 0.0;
    }
  }
};

// Isotropic extinction, Becker & Coppens (1974) first-order form:
// y = (1 + 0.001 E F^2 lambda^3 / sin 2theta)^(-1/2).
double extinction(double E, double f2, double lambda, double s) {
  const double s2t = std::sin(2.0 * std::asin(lambda * s));
  return 1.0 / std::sqrt(1.0 + E * 0.001 * f2 * lambda * lambda * lambda / s2t);
}

// Calculated value of each closed cluster at parameters t, by hand.
struct Compared {
  double fo, sig, s, ic;
};
// With domains (two of them): slot 1 the scale, slot 2 the fraction of
// domain 1, domain 2 the rest.
std::vector<Compared> model(const double* t, bool domains = false, const double* base = Base) {
  auto val = [&](int n) { return base[n] + Mult[n] * (t[n] - base[n]); };
  double scale[3] = {val(1), val(1), val(2)};  // scale index 0 reads slot 1
  if (domains) {
    scale[1] = val(1) * val(2);
    scale[2] = val(1) * (1.0 - val(2));
  }
  std::vector<Compared> out;
  double ic = 0.0;
  for (const Obs& o : Fixture) {
    const double s = std::sqrt(double(o.h * o.h + o.k * o.k + o.l * o.l)) / (2.0 * Cell);
    const double S = scale[o.icod != 0 ? o.icod : o.iww];
    double term = 0.0;
    if (o.icod != 0) term += o.ff * extinction(val(3), o.ff, Lambda, s);
    if (o.iww != 0) term += val(4) * o.ff_half * extinction(val(3), o.ff_half, 0.5 * Lambda, 2.0 * s);
    ic += S * term;
    if (o.fo < o.sig) {
      if (o.fo >= 0.0f) ic = 0.0;
      continue;
    }
    out.push_back({o.fo, o.sig, s, ic});
    ic = 0.0;
  }
  return out;
}

// The normal equations of the pass equal the Gauss-Newton ones built from
// finite differences of the hand model, for every weight scheme: the
// cluster summed, the twin scale tied with multiplier 0.5, the extinction
// and the lambda/2 fraction derivatives.
TEST_F(SX_Job, NormalEquationsMatchGaussNewtonForEveryScheme) {
  struct Scheme {
    int iwg;
    float a, b, c, d, e, f;
  } schemes[] = {
      {0, 0, 0, 0, 0, 0, 0},
      {1, 0, 0, 0, 0, 0, 0},
      {2, 0, 0, 0, 0, 0, 0},
      {3, 0.05f, 0.2f, -2.0f, 1.0f, 3.0f, 0.3f},
  };
  for (const Scheme& sc : schemes) {
    SCOPED_TRACE(sc.iwg);
    Job.Patterns(1).Iwg = sc.iwg;
    auto& w = Job.Patterns(1).WGHT.Par;
    w(1) = sc.a, w(2) = sc.b, w(3) = sc.c, w(4) = sc.d, w(5) = sc.e, w(6) = sc.f;
    clear_normal_equations();
    const SX_Pass_Sums sums = SX_Intensities_LSQ(1, NPar);

    const std::vector<Compared> c0 = model(Base);
    ASSERT_EQ(sums.N_Used, 3);
    ASSERT_EQ(c0.size(), 3u);
    double J[3][NPar + 1] = {};
    for (int n = 1; n <= NPar; ++n) {
      double tp[NPar + 1], tm[NPar + 1];
      for (int j = 0; j <= NPar; ++j) tp[j] = tm[j] = Base[j];
      const double h = 1.0e-4;
      tp[n] += h;
      tm[n] -= h;
      const auto cp = model(tp), cm = model(tm);
      for (size_t i = 0; i < 3; ++i) J[i][n] = (cp[i].ic - cm[i].ic) / (2.0 * h);
    }
    double VX[NPar + 1] = {}, M[NPar + 1][NPar + 1] = {}, chi2 = 0.0;
    for (size_t i = 0; i < 3; ++i) {
      const Compared& o = c0[i];
      double V = o.sig * o.sig, q = 1.0;
      if (sc.iwg == 1) V = 9.0;
      if (sc.iwg == 2) V = o.sig * o.sig + 0.01 * std::pow((o.fo + 2.0 * o.ic) / 3.0, 2);
      if (sc.iwg == 3) {
        const double P = sc.f * o.fo + (1.0 - sc.f) * o.ic;
        V = o.sig * o.sig + sc.d + sc.e * o.s + std::pow(sc.a * P, 2) + sc.b * P;
        q = 1.0 - std::exp(sc.c * o.s * o.s);
      }
      const double wt = q / V, r = o.fo - o.ic;
      chi2 += wt * r * r;
      for (int j = 1; j <= NPar; ++j) {
        VX[j] += wt * J[i][j] * r;
        for (int l = j; l <= NPar; ++l) M[j][l] += wt * J[i][j] * J[i][l];
      }
    }
    EXPECT_NEAR(sums.Chi2, chi2, 1e-4 * chi2);
    for (int j = 1; j <= NPar; ++j) {
      EXPECT_NEAR(Run_Arrays.Param.VX(j), VX[j], 1e-3 * std::abs(VX[j]) + 1e-6) << "VX " << j;
      for (int l = j; l <= NPar; ++l)
        EXPECT_NEAR(Run_Arrays.RJAC(j, l), M[j][l], 1e-3 * std::abs(M[j][l]) + 1e-6) << "RJAC " << j << l;
    }
  }
}

// Modified weights: Fo 100, Ic 70, sigma 5 gives V = 25 + 0.01 (240/3)^2 = 89.
TEST_F(SX_Job, ModifiedWeightVariance) {
  Job.Phases(1).Ext_Model = 0;
  Job.Phases(1).Pattern(1).Int_NRef = 1;
  Job.Patterns(1).Iwg = 2;
  auto& pp = Job.Patterns(1).Phase(1).Params;
  pp.Values(1) = 1.0f;
  pp.Values(Slot_Lambda_Half) = 0.0f;
  pp.Numbers(Slot_Lambda_Half) = 0;
  Run_Arrays.FOBS(MaxR, 1) = 100.0f;
  Run_Arrays.SIGM(MaxR, 1) = 5.0f;
  Run_Arrays.FF(MaxR, 1) = 70.0f;
  const SX_Pass_Sums s = SX_Intensities_LSQ(1, NPar, false);
  EXPECT_EQ(s.N_Used, 1);
  EXPECT_NEAR(s.Chi2, 900.0 / 89.0, 1e-5);
}

// RMuc above 0.9: the variance takes the chi^2 of the last R-factor pass
// whatever its value; before the first pass the factor is 1.  A chi^2 of 0
// stored by a pass gives the variance 0, held at 1e-10.
// Fo 100, Ic 70, sigma 5: chi2 = 900 / max(25 f, 1e-10).
TEST_F(SX_Job, RMucScalesTheVarianceByThePreviousChi2) {
  Job.Phases(1).Ext_Model = 0;
  Job.Phases(1).Pattern(1).Int_NRef = 1;
  Job.Patterns(1).Iwg = 0;
  auto& pp = Job.Patterns(1).Phase(1).Params;
  pp.Values(1) = 1.0f;
  pp.Values(Slot_Lambda_Half) = 0.0f;
  pp.Numbers(Slot_Lambda_Half) = 0;
  Run_Arrays.FOBS(MaxR, 1) = 100.0f;
  Run_Arrays.SIGM(MaxR, 1) = 5.0f;
  Run_Arrays.FF(MaxR, 1) = 70.0f;
  struct Case {
    float rmuc, previous;
    bool stored;
    double factor;
  } cases[] = {{1.0f, 0.05f, true, 0.05},  {1.0f, 2.0f, true, 2.0}, {1.0f, 0.0f, false, 1.0},
               {1.0f, 0.0f, true, 0.0},    {0.5f, 2.0f, true, 1.0}, {0.5f, 0.0f, true, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "RMuc " << c.rmuc << " previous " << c.previous << " stored "
                                      << c.stored);
    Job.Patterns(1).Phase(1).RMuc = c.rmuc;
    Job.Phases(1).Pattern(1).Chi2_Int = c.previous;
    Job.Phases(1).Pattern(1).Chi2_Int_Stored = c.stored;
    const SX_Pass_Sums s = SX_Intensities_LSQ(1, NPar, false);
    const double expected = 900.0 / std::max(25.0 * c.factor, 1.0e-10);
    EXPECT_NEAR(s.Chi2, expected, 1e-4 * expected);
  }
}

// A reflection beyond the sphere of reflection (lambda |H| / 2a = 12/10 > 1)
// gets the extinction correction 1 and the warning line, which the
// least-squares pass and the simulation show once at their end.
TEST_F(SX_Job, ExtinctionWarningShownAtTheEndOfThePass) {
  std::vector<std::string> screen;
  Message_Sink = [&](std::string_view l) { screen.emplace_back(l); };
  Job.Phases(1).Pattern(1).Int_NRef = 1;
  Run_Arrays.IREFS(MaxR, 1) = Pack_Reflection_Code(12, 0, 0, 1, 1);
  Run_Arrays.ICOD(MaxR, 1) = 1;
  Run_Arrays.IWW(MaxR, 1) = 0;
  const std::function<void()> passes[] = {[] { SX_Intensities_LSQ(1, NPar, false); },
                                          [] { Simulate_SX_Intensities(1); }};
  for (const auto& pass : passes) {
    screen.clear();
    Run_Warning_Pending = false;
    Run_Arrays.FF(MaxR, 1) = 70.0f;
    pass();
    EXPECT_TRUE(Run_Warning_Pending);
    int shown = 0;
    for (const std::string& l : screen)
      shown += l.find("Extinction correction fixed to 1.0 for reflection:    12.00    0.00    0.00") != std::string::npos;
    EXPECT_EQ(shown, 1);
  }
  Message_Sink = nullptr;
  Run_Warning_Pending = false;
}

// The twin variant: scale times the fraction of the observation's domain,
// the last domain's fraction the rest; the fraction tied with multiplier
// 0.5.  Normal equations against Gauss-Newton from the hand model.
TEST_F(SX_Job, TwinDomainsMatchGaussNewton) {
  const double base[NPar + 1] = {0.0, 2.0, 0.3, 0.5, 0.1};
  Job.Phases(1).N_Domains = 2;
  Job.Patterns(1).Phase(1).Params.Values(2) = 0.3f;
  Job.Patterns(1).Iwg = 0;
  clear_normal_equations();
  const SX_Pass_Sums sums = SX_Intensities_LSQ_Domains(1, NPar);
  const std::vector<Compared> c0 = model(base, true, base);
  ASSERT_EQ(sums.N_Used, 3);
  double J[3][NPar + 1] = {};
  for (int n = 1; n <= NPar; ++n) {
    double tp[NPar + 1], tm[NPar + 1];
    for (int j = 0; j <= NPar; ++j) tp[j] = tm[j] = base[j];
    tp[n] += 1.0e-4;
    tm[n] -= 1.0e-4;
    const auto cp = model(tp, true, base), cm = model(tm, true, base);
    for (size_t i = 0; i < 3; ++i) J[i][n] = (cp[i].ic - cm[i].ic) / 2.0e-4;
  }
  double chi2 = 0.0;
  for (int j = 1; j <= NPar; ++j) {
    double vx = 0.0;
    for (size_t i = 0; i < 3; ++i) vx += J[i][j] * (c0[i].fo - c0[i].ic) / (c0[i].sig * c0[i].sig);
    EXPECT_NEAR(Run_Arrays.Param.VX(j), vx, 1e-3 * std::abs(vx) + 1e-6) << j;
    for (int l = j; l <= NPar; ++l) {
      double m = 0.0;
      for (size_t i = 0; i < 3; ++i) m += J[i][j] * J[i][l] / (c0[i].sig * c0[i].sig);
      EXPECT_NEAR(Run_Arrays.RJAC(j, l), m, 1e-3 * std::abs(m) + 1e-6) << j << l;
    }
  }
  for (const Compared& o : c0) chi2 += (o.fo - o.ic) * (o.fo - o.ic) / (o.sig * o.sig);
  EXPECT_NEAR(sums.Chi2, chi2, 1e-4 * chi2);
  // an observation of a third domain is left out, with a warning
  Run_Arrays.ICOD(MaxR - 5, 1) = 3;
  Run_Arrays.FOBS(MaxR - 5, 1) = 30.0f;
  std::vector<std::string> screen;
  Message_Sink = [&screen](std::string_view l) { screen.emplace_back(l); };
  EXPECT_EQ(SX_Intensities_LSQ_Domains(1, NPar, false).N_Used, 3);
  Message_Sink = nullptr;
  ASSERT_EQ(screen.size(), 1u);
  EXPECT_NE(screen[0].find("left out:"), std::string::npos);
}

// A job of two patterns, the intensities in the first, whose weight is 1/4:
// without domains every contribution takes that weight; with twin domains
// the weight is q RMua / V alone.
struct SX_Job_Two_Patterns : SX_Job {
  int patterns() const override { return 2; }
};
TEST_F(SX_Job_Two_Patterns, PatternWeightOnlyWithoutDomains) {
  struct Case {
    bool domains;
    double weight;
  } cases[] = {{false, 0.25}, {true, 1.0}};
  Job.Patterns(1).W_PAT = 0.25f;
  Job.Patterns(2).W_PAT = 0.75f;
  Job.Patterns(1).Iwg = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.domains ? "domains" : "no domains");
    double base[NPar + 1];
    for (int j = 0; j <= NPar; ++j) base[j] = Base[j];
    if (c.domains) base[2] = 0.3;
    Job.Phases(1).N_Domains = c.domains ? 2 : 0;
    Job.Patterns(1).Phase(1).Params.Values(2) = static_cast<float>(base[2]);
    clear_normal_equations();
    const SX_Pass_Sums sums = c.domains ? SX_Intensities_LSQ_Domains(1, NPar) : SX_Intensities_LSQ(1, NPar);
    const std::vector<Compared> c0 = model(base, c.domains, base);
    ASSERT_EQ(sums.N_Used, 3);
    double J[3][NPar + 1] = {};
    for (int n = 1; n <= NPar; ++n) {
      double tp[NPar + 1], tm[NPar + 1];
      for (int j = 0; j <= NPar; ++j) tp[j] = tm[j] = base[j];
      tp[n] += 1.0e-4;
      tm[n] -= 1.0e-4;
      const auto cp = model(tp, c.domains, base), cm = model(tm, c.domains, base);
      for (size_t i = 0; i < 3; ++i) J[i][n] = (cp[i].ic - cm[i].ic) / 2.0e-4;
    }
    for (int j = 1; j <= NPar; ++j) {
      double vx = 0.0;
      for (size_t i = 0; i < 3; ++i) vx += c.weight * J[i][j] * (c0[i].fo - c0[i].ic) / (c0[i].sig * c0[i].sig);
      EXPECT_NEAR(Run_Arrays.Param.VX(j), vx, 1e-3 * std::abs(vx) + 1e-6) << j;
      for (int l = j; l <= NPar; ++l) {
        double m = 0.0;
        for (size_t i = 0; i < 3; ++i) m += c.weight * J[i][j] * J[i][l] / (c0[i].sig * c0[i].sig);
        EXPECT_NEAR(Run_Arrays.RJAC(j, l), m, 1e-3 * std::abs(m) + 1e-6) << j << l;
      }
    }
  }
}

// The value pass: observed over calculated sums of the observed clusters;
// the lambda/2 companion is stored but stays out of the ratio, and an
// observation of code 0 closes its cluster with nothing calculated.
TEST_F(SX_Job, FlippingRatioSimulationGivesTheScaleRatio) {
  const double E = Base[3];
  auto y = [E](const Obs& o) {
    const double s = std::sqrt(double(o.h * o.h + o.k * o.k + o.l * o.l)) / (2.0 * Cell);
    return extinction(E, o.ff, Lambda, s);
  };
  const Obs* f = Fixture;
  const double Sc = 2.0 * (f[0].ff * y(f[0]) + f[2].ff * y(f[2])) + 1.5 * f[1].ff * y(f[1]) + 1.5 * f[3].ff * y(f[3]);
  const double So = 120.0 + 80.0 + 10.0;
  float ratios[3] = {-1.0f, -1.0f, -1.0f};
  Simulate_Flipping_Ratios(1, ratios);
  EXPECT_NEAR(ratios[1], So / Sc, 1e-5 * So / Sc);
  EXPECT_EQ(ratios[2], -1.0f);
  // the companion of (1 1 0) at lambda/2 holds its own extinction factor
  const double s220 = std::sqrt(8.0) / (2.0 * Cell);
  EXPECT_NEAR(Run_Arrays.CORR(MaxR - NObs - 1, 1), extinction(E, 25.0, 0.5 * Lambda, s220), 1e-6);
  // nothing observed: ratio 0
  for (int i = 0; i < NObs; ++i) Run_Arrays.FOBS(MaxR - i, 1) = 0.0f;
  Simulate_Flipping_Ratios(1, ratios);
  EXPECT_EQ(ratios[1], 0.0f);
}

}  // namespace refine_sx_least_squares_test

}  // namespace refine
