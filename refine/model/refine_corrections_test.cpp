// Extinction of integrated intensities and the time-of-flight absorption and
// extinction factors: values against International Tables C (6.4.8), every
// derivative against central differences.
#include "refine_corrections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "korv_text.h"
#include "refine_run_error.h"

namespace refine_corrections_test {

using namespace refine;

TEST(Sabine, LaueAndBraggFactors) {
  // Sabine's forms (International Tables C, 6.4.8), by hand: below x = 1 the
  // series 1 - x/2 + x^2/4 - 5x^3/48, from x = 1 on
  // sqrt(2/(pi x)) (1 - 1/(8x) - 3/(128x^2) - 15/(1024x^3)).
  struct Case {
    double x, el;
  } cases[] = {
      {0.0, 1.0},
      {0.5, 1 - 0.25 + 0.0625 - 5 * 0.125 / 48},  // 0.7994792
      {0.999, 1 - 0.4995 + 0.999 * 0.999 / 4 - 5 * 0.999 * 0.999 * 0.999 / 48},
      {1.0, 0.7978846 * (1 - 0.125 - 0.0234375 - 0.0146484375)},  // 0.6678
      {2.0, 0.5641896 * (1 - 0.0625 - 3.0 / 512 - 15.0 / 8192)},  // 0.524589
      {100.0, 0.07978846 * (1 - 0.00125 - 3.0 / 1280000 - 15.0 / 1024000000)},
  };
  for (const Case& c : cases) EXPECT_NEAR(Sabine_EL(c.x), c.el, 2e-7 * std::max(1.0, c.el)) << c.x;
  // the two forms meet with a step at x = 1 (0.6458 below, 0.6678 from it)
  EXPECT_GT(Sabine_EL(1.0) - Sabine_EL(1.0 - 1e-9), 0.02);
  for (double x : {0.0, 0.5, 3.0}) EXPECT_DOUBLE_EQ(Sabine_EB(x), 1 / std::sqrt(1 + x));
  for (double x : {1e-3, 0.4, 0.9, 1.5, 7.0, 650.0}) {
    const double h = 1e-6 * std::max(1.0, x);
    EXPECT_NEAR(Sabine_EL_Derivative(x), (Sabine_EL(x + h) - Sabine_EL(x - h)) / (2 * h), 1e-6) << x;
  }
}

double central(const std::function<double(double)>& f, double v, double h) { return (f(v + h) - f(v - h)) / (2 * h); }

struct Tof_Case {
  int type;
  double a1, a2;
};

TEST(TofFactors, LogDerivativesOfAbsorptionAndExtinction) {
  korv::Vec<float, 10> c{{0.8f, 0.05f, 1.7f, -0.3f, 0.05f, -0.003f, 0.031f, 0.9f, 1.4f, 0.002f}};
  const double bank = 2 * std::sin(M_PI / 4), d = 1.7, ff = 250.0, vol = 160.0;
  const std::vector<Tof_Case> cases = {
      {1, 0.4, 0.1}, {1, 0.0002, 0.0}, {2, 0.5, 0.0}, {3, 0.7, 0.0}, {4, 0.6, 0.0}, {4, 3.5, 0.0}, {0, 1.0, 0.0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.type) + " " + std::to_string(k.a1));
    const TOF_Factors r = TOF_Absorption_Extinction(k.type, bank, c, k.a1, k.a2, 0.0, ff, d, vol);
    auto lnA1 = [&](double v) { return std::log(TOF_Absorption_Extinction(k.type, bank, c, v, k.a2, 0, ff, d, vol).A); };
    auto lnA2 = [&](double v) { return std::log(TOF_Absorption_Extinction(k.type, bank, c, k.a1, v, 0, ff, d, vol).A); };
    EXPECT_NEAR(r.D, central(lnA1, k.a1, 1e-6), 1e-5);
    EXPECT_NEAR(r.D2, k.type == 1 ? central(lnA2, k.a2 + 1e-5, 1e-6) : 0.0, 1e-4);
    EXPECT_DOUBLE_EQ(r.E, 1.0);
    EXPECT_DOUBLE_EQ(r.DE, 0.0);
  }
  // series and closed form meet at t = 0.001
  const double lam = bank * d;
  const double a_lo = TOF_Absorption_Extinction(1, bank, c, 0.001 / lam, 0.0, 0, ff, d, vol).A;
  const double a_hi = TOF_Absorption_Extinction(1, bank, c, 0.001 / lam * (1 + 1e-7), 0.0, 0, ff, d, vol).A;
  EXPECT_NEAR(static_cast<float>(a_lo), static_cast<float>(a_hi), 1e-6);
  // extinction: d ln E / d ExtTOF, on both sides of x = 1 and for the backscattering bank (E = E_B)
  for (double ext : {0.05, 0.5, 3.0, 40.0}) {
    for (double b : {bank, 2.0}) {
      SCOPED_TRACE(ext);
      const TOF_Factors r = TOF_Absorption_Extinction(3, b, c, 0.1, 0.0, ext, ff, d, vol);
      auto lnE = [&](double v) { return std::log(TOF_Absorption_Extinction(3, b, c, 0.1, 0.0, v, ff, d, vol).E); };
      EXPECT_NEAR(r.DE, central(lnE, ext, 1e-5 * ext), 1e-6 + 1e-5 * std::fabs(r.DE));
      const double x = ext * ff * (b * d / vol) * (b * d / vol);
      if (b == 2.0) {
        EXPECT_NEAR(r.E, 1 / std::sqrt(1 + x), 1e-12);
      }
    }
  }
  // no volume: no extinction rather than a division by zero
  EXPECT_DOUBLE_EQ(TOF_Absorption_Extinction(3, bank, c, 0.1, 0.0, 1.0, ff, d, 0.0).E, 1.0);
}

struct Ext_Fixture {
  Job_Model_Type job;
  Run_Arrays_Type ra;
  Ext_Fixture() {
    EXPECT_TRUE(Create_Job_Model(job, 1, 1, 0));
    job.Options.Nph = 1;
    ra.CORR = korv::Array2<float>(3, 1, 0.0f);
    ra.FF = korv::Array2<float>(3, 1, 0.0f);
    ra.IHKL = korv::Array2<int>(3, 1, 0);
    ra.REFS = korv::Array3<float>(3, 6, 1, 0.0f);
    ra.Param.DERIV = korv::Array1<float>(10, 0.0f);
    Run_Warning_Pending = false;
  }
  Phase_Pattern_Params& pp() { return job.Patterns(1).Phase(1).Params; }
  // CORR * FF of reflection 1
  double corrected(const korv::Vec3f& hkl, float s2, float lambda) {
    Extinction_Factor(1, 1, 1, hkl, s2, lambda, job, ra);
    return static_cast<double>(ra.CORR(1, 1)) * ra.FF(1, 1);
  }
};

struct Deriv_Case {
  const char* what;
  int model, jtyp;
  std::vector<float> ext;  // Ext1..
  std::vector<int> numbers;
  std::vector<float> mult;
};

TEST(ExtinctionFactor, DerivativesMatchCentralDifferences) {
  const std::vector<Deriv_Case> cases = {
      {"isotropic", 1, 1, {0.3f}, {1}, {1.0f}},
      {"anisotropic neutrons", 4, 1, {0.2f, 0.1f, 0.3f, 0.15f, -0.12f, 0.1f}, {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}},
      {"anisotropic X-rays", 4, 0, {200.f, 100.f, 300.f, 150.f, -120.f, 100.f}, {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}},
      {"Gaussian mosaic", 2, 1, {0.02f, 0.012f}, {1, 2}, {1, 1}},
      {"Lorentzian mosaic", 3, 1, {0.02f, 0.012f}, {1, 2}, {1, 1}},
      {"mosaic, Ext2 tied to Ext1 with 0.5", 2, 1, {0.02f, 0.012f}, {1, 1}, {1.0f, 0.5f}},
      {"time-of-flight mosaic", 3, -1, {0.02f, 0.012f}, {1, 2}, {1, 1}},
  };
  const korv::Vec3f hkl{{1.0f, 2.0f, -1.0f}};
  const float s2 = 0.09f, lambda = 1.2f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ext_Fixture f;
    f.job.Phases(1).Ext_Model = c.model;
    f.job.Patterns(1).Phase(1).Jtyp = c.jtyp;
    f.ra.FF(1, 1) = 400.0f;
    f.ra.REFS(1, 1, 1) = 1.3f;   // T
    f.ra.REFS(1, 2, 1) = 0.2f;   // A
    f.ra.REFS(1, 3, 1) = 0.4f;   // B
    for (size_t i = 0; i < c.ext.size(); ++i) {
      const int s = Slot_Ext1 + static_cast<int>(i);
      f.pp().Values(s) = c.ext[i];
      f.pp().Numbers(s) = c.numbers[i];
      f.pp().Codes(s) = c.mult[i];
    }
    f.ra.Param.DERIV(1) = 0.25f;  // what the slot held: added to
    f.corrected(hkl, s2, lambda);
    const auto deriv = f.ra.Param.DERIV;
    EXPECT_LT(f.ra.CORR(1, 1), 1.0f);
    EXPECT_GT(f.ra.CORR(1, 1), 0.0f);
    int nmax = 0;
    for (int n : c.numbers) nmax = std::max(nmax, n);
    for (int n = 1; n <= nmax; ++n) {
      // shift every value carrying n by its multiplier times the step
      auto value = [&](double step) {
        Ext_Fixture g = f;
        for (size_t i = 0; i < c.ext.size(); ++i) {
          if (c.numbers[i] == n) g.pp().Values(Slot_Ext1 + static_cast<int>(i)) += static_cast<float>(c.mult[i] * step);
        }
        return g.corrected(hkl, s2, lambda);
      };
      double h = 0;
      for (size_t i = 0; i < c.ext.size(); ++i) {
        if (c.numbers[i] == n) h = std::max(h, 1e-2 * std::fabs(c.ext[i]));
      }
      const double want = central(value, 0.0, h) + (n == 1 ? 0.25 : 0.0);
      EXPECT_NEAR(deriv(n), want, 3e-3 * std::fabs(want) + 1e-4) << "parameter " << n;
    }
  }
}

TEST(ExtinctionFactor, GuardsAndSpecialReflections) {
  Ext_Fixture f;
  f.ra.FF(1, 1) = 100.0f;
  // no model: 1; a satellite of a phase with -k completion and EFF_MOMENT: Nvk
  EXPECT_FLOAT_EQ(static_cast<float>(f.corrected({{1, 0, 0}}, 0.1f, 1.0f) / 100.0), 1.0f);
  f.job.Phases(1).Minus_K = true;
  f.job.Phases(1).Eff_Moment = 1;
  f.job.Phases(1).Nvk = 2;
  f.ra.IHKL(1, 1) = 1;
  EXPECT_FLOAT_EQ(static_cast<float>(f.corrected({{1, 0, 0}}, 0.1f, 1.0f) / 100.0), 2.0f);
  f.ra.IHKL(1, 1) = 0;
  // 000: y0 whatever the model
  f.job.Phases(1).Ext_Model = 1;
  f.pp().Values(Slot_Ext1) = 5.0f;
  EXPECT_FLOAT_EQ(static_cast<float>(f.corrected({{0, 0, 0}}, 0.0f, 1.0f) / 100.0), 1.0f);
  // out of the sphere of reflection: warning line, CORR = y0
  EXPECT_FLOAT_EQ(static_cast<float>(f.corrected({{3, 1, 2}}, 1.1f, 1.0f) / 100.0), 1.0f);
  EXPECT_TRUE(Run_Warning_Pending);
  EXPECT_EQ(korv::trimmed(Run_Warning_Line),
            " ----> WARNING!: Extinction correction fixed to 1.0 for reflection:     3.00    1.00    2.00  Check cell "
            "parameters !!!");
  // negative Ext1 becomes 1e-5 and stays so
  f.pp().Values(Slot_Ext1) = -1.0f;
  f.corrected({{1, 0, 0}}, 0.1f, 1.0f);
  EXPECT_FLOAT_EQ(f.pp().Values(Slot_Ext1), 1.0e-5f);
  // mosaic models without width: no extinction, finite slope
  for (int model : {2, 3}) {
    f.job.Phases(1).Ext_Model = model;
    f.pp().Values(Slot_Ext1) = 0.02f;
    f.pp().Values(Slot_Ext1 + 1) = 0.0f;
    f.pp().Numbers(Slot_Ext1 + 1) = 2;
    f.pp().Codes(Slot_Ext1 + 1) = 1.0f;
    f.ra.REFS(1, 1, 1) = 1.0f;
    f.ra.Param.DERIV(2) = 0.0f;
    EXPECT_FLOAT_EQ(static_cast<float>(f.corrected({{1, 0, 0}}, 0.1f, 1.0f) / 100.0), 1.0f);
    Ext_Fixture g = f;
    g.pp().Values(Slot_Ext1 + 1) = 1.0e-6f;
    const double one_sided = (g.corrected({{1, 0, 0}}, 0.1f, 1.0f) - 100.0) / 1.0e-6;
    EXPECT_TRUE(std::isfinite(f.ra.Param.DERIV(2)));
    EXPECT_NEAR(f.ra.Param.DERIV(2), one_sided, 0.02 * std::fabs(one_sided)) << model;
  }
  // peak-cluster data: the ready factor of REFS entry 1
  f.job.Phases(1).Pattern(1).Int_Data_Type = -2;
  f.ra.REFS(1, 1, 1) = 0.77f;
  Extinction_Factor(1, 1, 1, {{1, 0, 0}}, 0.1f, 1.0f, f.job, f.ra);
  EXPECT_FLOAT_EQ(f.ra.CORR(1, 1), 0.77f);
}

// The warning of a reflection outside the sphere of reflection, and where the
// factor is still computed: the isotropic and anisotropic models divide by
// sin 2theta, the mosaic models only by lambda / sin 2theta or by 1/s2.
// Expected factors worked by hand from the models' formulas.
TEST(ExtinctionFactor, RangeTestByModel) {
  struct Case {
    const char* what;
    int model, jtyp;
    float s2, lambda;
    bool warned;
    double y;  // CORR
  } cases[] = {
      // C = 1e-3 FF / sin 2theta = 1.58114e6, y = (1 + 1e-6 C)^(-1/2)
      {"isotropic, theta near 0", 1, 1, 1.0e-15f, 1.0f, false, 0.6224354},
      {"isotropic, sin theta 1", 1, 1, 1.0f, 1.0f, true, 1.0},
      {"isotropic, sin theta above 1", 1, 1, 1.21f, 1.0f, true, 1.0},
      {"anisotropic, s2 0", 4, 1, 0.0f, 1.0f, true, 1.0},
      // Q = 1/s2 = 1: S = 0.03, phi = 1/(1 + S/0.018), x = S 1.3 FF/1.5 phi
      {"time-of-flight Lorentzian mosaic, sin theta 1", 3, -1, 1.0f, 1.0f, false, 0.3164132},
      // Q = lambda / sin 2theta is all but infinite: no extinction
      {"Gaussian mosaic, sin theta 1", 2, 1, 1.0f, 1.0f, false, 1.0},
      {"Gaussian mosaic, sin theta above 1", 2, 1, 1.21f, 1.0f, true, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ext_Fixture f;
    f.job.Phases(1).Ext_Model = c.model;
    f.job.Patterns(1).Phase(1).Jtyp = c.jtyp;
    f.ra.FF(1, 1) = c.model == 1 ? 100.0f : 400.0f;
    f.ra.REFS(1, 1, 1) = 1.3f;
    f.ra.REFS(1, 2, 1) = 0.2f;
    f.ra.REFS(1, 3, 1) = 0.4f;
    if (c.model == 1) f.pp().Values(Slot_Ext1) = 1.0e-6f;
    if (c.model == 4) f.pp().Values(Slot_Ext1) = 0.5f;
    if (c.model == 2 || c.model == 3) {
      f.pp().Values(Slot_Ext1) = 0.02f;
      f.pp().Values(Slot_Ext1 + 1) = 0.012f;
    }
    Extinction_Factor(1, 1, 1, {{1, 0, 0}}, c.s2, c.lambda, f.job, f.ra);
    EXPECT_EQ(Run_Warning_Pending, c.warned);
    EXPECT_NEAR(f.ra.CORR(1, 1), c.y, 2e-6);
  }
}


}  // namespace refine_corrections_test
