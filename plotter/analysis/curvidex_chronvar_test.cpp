// The time-of-flight fit: the Jacobian of the model against central
// differences for every kind of parameter, refusals, and the peaks of
// Na2Ca3Al2F14 (NAC, I2_13, a 10.2512 A) on POWGEN against difC d.
#include "curvidex_chronvar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "curvidex_fit_test_support.h"
#include "curvidex_fit_vectors.h"
#include "curvidex_peak_records.h"
#include "curvidex_pik_file.h"
#include "curvidex_test_dir.h"
#include "korv_diffraction_patterns_readers.h"
#include "korv_text.h"
#include "korv_tof_profiles.h"

namespace curvidex_chronvar_test {

using namespace curvidex;

using curvidex_fit_test_support::load_profile_1;

struct Peak {
  float position, intensity;
};

// A job on [lo, hi] with background points at both ends and the middle.
void tof_job(float lo, float hi, float bkg, const std::vector<Peak>& peaks, float dtt) {
  Reset_Peak_Fit_Job();
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  j.x_init = lo;
  j.x_fin = hi;
  j.d_to_tof = dtt;
  Background_Point_Table.count = 3;
  const float pos[3] = {lo, 0.5f * (lo + hi), hi};
  for (int b = 1; b <= 3; ++b) {
    Background_Point_Table.position(b) = pos[b - 1];
    Background_Point_Table.value(b) = bkg;
  }
  j.background_count = 3;
  Peak_Table.count = 0;
  j.peak_count = static_cast<int>(peaks.size());
  for (int k = 1; k <= j.peak_count; ++k) {
    Fit_Peak& f = j.Fit_Peaks(k);
    f.position = peaks[static_cast<size_t>(k - 1)].position;
    f.intensity = peaks[static_cast<size_t>(k - 1)].intensity;
    f.flags[0] = f.flags[1] = 1;
    f.flags[2] = 0;
  }
  Peak_Fit_Conditions = korv::LSQ_Conditions_Type{};
  j.cycles = 100;
}

struct Chronvar : curvidex_test_dir::Plotter_Test {
  void SetUp() override {
    Plotter_Test::SetUp();
    start_plotter("", CURVIDEX_RES);
  }
};

TEST_F(Chronvar, JacobianMatchesCentralDifferences) {
  korv::Diffraction_Pattern p;
  const int n = 600;
  p.npts = n;
  p.x = korv::Array1<float>(n);
  p.y = korv::Array1<float>(n);
  p.sigma = korv::Array1<float>(n);
  for (int i = 1; i <= n; ++i) {
    p.x(i) = 20000.0f + 5.0f * static_cast<float>(i - 1);
    p.y(i) = 100.0f;
    p.sigma(i) = 100.0f;
  }
  load_profile_1(std::move(p), "jac.xys");
  tof_job(20000.0f, 22990.0f, 100.0f, {{20900.0f, 50000.0f}, {22100.0f, 30000.0f}}, 10000.0f);
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  const float g[6] = {0.05f, 0.03f, 20.0f, 80.0f, 150.0f, 0.2f};
  for (int i = 0; i < 6; ++i) {
    j.globals[i] = g[i];
    j.global_flags[i] = 1;
  }
  for (int k = 1; k <= 2; ++k) {
    Fit_Peak& f = j.Fit_Peaks(k);
    f.width = 30.0f;
    f.shift_alpha = 0.005f;
    f.shift_beta = -0.004f;
    f.shift_eta = 0.05f;
    for (int q = 0; q < 6; ++q) f.flags[q] = 1;
  }
  j.background_flags(1) = j.background_flags(2) = j.background_flags(3) = 1;
  TOF_Build_Parameter_Vector();
  TOF_Set_Up_Model();
  EXPECT_TRUE(korv::TOF_Lorentzian_Active);
  ASSERT_TRUE(Select_Fit_Points(Profile_Store.pattern(1), j.x_init, j.x_fin));
  ASSERT_EQ(Peak_Fit_Conditions.n_free, 6 + 3 + 12);
  curvidex_fit_test_support::expect_jacobian(
      TOF_Fit_Model,
      [](int q, const korv::Array1<float>& x) {
        const bool position = q >= 10 && (q - 10) % 6 == 0;
        return position ? 0.05f : std::max(std::fabs(x(q)) * 2.0e-3f, 1.0e-4f);
      },
      [](int i, const korv::Array1<float>& x) {
        // A peak stops at 15 (ln 4 / alpha or beta + FWHM) from its
        // position: the model jumps there.
        for (int k = 1; k <= 2; ++k) {
          const int e = 10 + 6 * (k - 1);
          const double dt = Fit_Points.x(i) - x(e);
          const double var =
              x(3) * std::pow(x(e) / 10000.0, 4) + x(4) * std::pow(x(e) / 10000.0, 2) + x(5) + x(e + 2);
          const double reach = 1.3862944 / (dt <= 0 ? x(1) + x(e + 3) : x(2) + x(e + 4));
          const double window = 15.0 * (reach + 2.35482 * std::sqrt(std::fabs(var)));
          if (std::fabs(std::fabs(dt) / window - 1.0) < 0.05) return true;
        }
        return false;
      });
  korv::TOF_Lorentzian_Active = false;
}

// The Marquardt slopes of a peak: the position's is -I dP/dt with the
// variance held, and the variance shift's is I dP/ds at s = |s_k + shift|
// also where the sum is negative; both from the profile itself by central
// differences.
TEST_F(Chronvar, PositionAndVarianceSlopesHoldTheVariance) {
  struct Case {
    float sig1, sig0, shift;
  };
  const Case cases[] = {{500.0f, 0.0f, 0.0f}, {0.0f, 50.0f, -150.0f}, {120.0f, 20.0f, -600.0f}};
  for (const Case& c : cases) {
    korv::Diffraction_Pattern p;
    const int n = 201;
    p.npts = n;
    p.x = korv::Array1<float>(n);
    p.y = korv::Array1<float>(n, 10.0f);
    p.sigma = korv::Array1<float>(n, 10.0f);
    for (int i = 1; i <= n; ++i) p.x(i) = 100.0f + static_cast<float>(i - 1);
    load_profile_1(std::move(p), "slopes.xys");
    const float t = 200.0f, intensity = 1000.0f, dtt = 100.0f;
    tof_job(100.0f, 300.0f, 10.0f, {{t, intensity}}, dtt);
    Peak_Fit_Job_Type& j = Peak_Fit_Job;
    const float g[6] = {0.5f, 0.3f, 0.0f, c.sig1, c.sig0, 0.0f};
    for (int i = 0; i < 6; ++i) {
      j.globals[i] = g[i];
      j.global_flags[i] = 0;
    }
    Fit_Peak& f = j.Fit_Peaks(1);
    f.width = c.shift;
    // Position, intensity and variance shift free, nothing else (whatever
    // a test before left in the job).
    for (int q = 0; q < 6; ++q) f.flags[q] = q < 3 ? 1 : 0;
    for (int b = 1; b <= 3; ++b) j.background_flags(b) = 0;
    TOF_Build_Parameter_Vector();
    TOF_Set_Up_Model();
    ASSERT_TRUE(Select_Fit_Points(Profile_Store.pattern(1), j.x_init, j.x_fin));
    ASSERT_EQ(Peak_Fit_Conditions.n_free, 3);
    const int m = Fit_Points.m;
    korv::Array1<float> x(3), fvec(m);
    korv::Array2<float> jac(m, 3);
    x(1) = t;
    x(2) = intensity;
    x(3) = c.shift;
    int flag = 2;
    TOF_Fit_Model(m, 3, x, fvec, jac, flag);
    const double d = t / dtt;
    const double s = std::fabs(c.sig1 * d * d + c.sig0 + c.shift);
    auto profile = [&](double dt, double var) {
      float v = 0.0f;
      korv::tof_jorgensen_vondreele(static_cast<float>(dt), 0.5f, 0.3f,
                                    static_cast<float>(2.35482 * std::sqrt(var)), 0.0f, v);
      return static_cast<double>(v);
    };
    double worst_t = 0.0, norm_t = 0.0, worst_s = 0.0, norm_s = 0.0;
    for (int i = 1; i <= m; ++i) {
      const double dt = Fit_Points.x(i) - t;
      const double slope_t = -intensity * (profile(dt + 0.01, s) - profile(dt - 0.01, s)) / 0.02;
      const double hs = 1.0e-2 * s;
      const double slope_s = intensity * (profile(dt, s + hs) - profile(dt, s - hs)) / (2.0 * hs);
      // the columns are those of the weighted residual (y - model) / sigma
      const double sigma = Fit_Points.sigma(i);
      worst_t = std::max(worst_t, std::fabs(-jac(i, 1) * sigma - slope_t));
      worst_s = std::max(worst_s, std::fabs(-jac(i, 3) * sigma - slope_s));
      norm_t = std::max(norm_t, std::fabs(slope_t));
      norm_s = std::max(norm_s, std::fabs(slope_s));
    }
    EXPECT_LT(worst_t, 0.01 * norm_t) << c.sig1 << " " << c.sig0 << " " << c.shift;
    EXPECT_LT(worst_s, 0.01 * norm_s) << c.sig1 << " " << c.sig0 << " " << c.shift;
  }
}

TEST_F(Chronvar, RefusesNonPositiveAlphaOrBeta) {
  korv::Diffraction_Pattern p;
  p.npts = 10;
  p.x = korv::Array1<float>(10);
  p.y = korv::Array1<float>(10, 1.0f);
  for (int i = 1; i <= 10; ++i) p.x(i) = static_cast<float>(i);
  load_profile_1(std::move(p), "none.xys");
  tof_job(1.0f, 10.0f, 1.0f, {{5.0f, 1.0f}}, 1000.0f);
  TOF_Build_Parameter_Vector();
  Peak_Fit_State.values(2) = 0.0f;
  int status = 0;
  Chronvar_Fit(status, {}, false);
  EXPECT_EQ(status, 1);
  EXPECT_NE(korv::gui::recording_log().find("positive alpha and beta"), std::string::npos);
  EXPECT_FALSE(std::ifstream("none_pf.out").good());
}

// The Lorentzian part switched on by a refined mixing stays on after the
// run for the shape module's other callers.
TEST_F(Chronvar, TheLorentzianSwitchKeepsTheRunsValue) {
  korv::Diffraction_Pattern p;
  const int n = 400;
  p.npts = n;
  p.x = korv::Array1<float>(n);
  p.y = korv::Array1<float>(n, 100.0f);
  p.sigma = korv::Array1<float>(n, 100.0f);
  for (int i = 1; i <= n; ++i) p.x(i) = 20000.0f + 5.0f * static_cast<float>(i - 1);
  load_profile_1(std::move(p), "lorentz.xys");
  tof_job(20000.0f, 21995.0f, 100.0f, {{21000.0f, 1000.0f}}, 10000.0f);
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  const float g[6] = {0.05f, 0.03f, 20.0f, 80.0f, 150.0f, 0.0f};
  for (int i = 0; i < 6; ++i) {
    j.globals[i] = g[i];
    j.global_flags[i] = i == 5 ? 1 : 0;
  }
  j.cycles = 3;
  TOF_Build_Parameter_Vector();
  korv::TOF_Lorentzian_Active = false;
  int status = -1;
  Chronvar_Fit(status, [] { return false; }, false);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(korv::TOF_Lorentzian_Active);
  korv::TOF_Lorentzian_Active = false;
}

// NAC on POWGEN (bank at 90 degrees, difC 22598.59 us/A, Zero -51.93,
// difA 0.608, difB 43.72 in POWGEN_2665.instprm): reflections 440, 521,
// 431 + 510, 422 and 332 between 40200 and 50500 us.
TEST_F(Chronvar, NacPeaksFollowDifcTimesD) {
  korv::Diffraction_Pattern p;
  korv::Read_Pattern_File(std::string(CURVIDEX_IO_DATA) + "/NAC_tof.xys", p, "XYSIGMA");
  ASSERT_EQ(p.npts, 6825);
  korv::set_text(p.title, "NAC");
  load_profile_1(std::move(p), "NAC_tof.xys");
  const double a = 10.2512, difc = 22598.5929, zero = -51.9252, difa = 0.608482, difb = 43.7163;
  const int hkl[5][3] = {{4, 4, 0}, {5, 2, 1}, {4, 3, 1}, {4, 2, 2}, {3, 3, 2}};
  std::vector<Peak> start;
  double d[5];
  for (int k = 0; k < 5; ++k) {
    d[k] = a / std::sqrt(hkl[k][0] * hkl[k][0] + hkl[k][1] * hkl[k][1] + hkl[k][2] * hkl[k][2]);
    start.push_back({static_cast<float>(difc * d[k]), 3.0e5f});
  }
  tof_job(40200.0f, 50500.0f, 500.0f, start, static_cast<float>(difc));
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  const float g[6] = {0.05f, 0.025f, 84.53f, -316.07f, 359.63f, 0.0f};
  const int f[6] = {1, 1, 0, 1, 0, 0};
  for (int i = 0; i < 6; ++i) {
    j.globals[i] = g[i];
    j.global_flags[i] = f[i];
  }
  for (int b = 1; b <= 3; ++b) j.background_flags(b) = 1;
  TOF_Build_Parameter_Vector();
  int status = -1;
  Chronvar_Fit(status, [] { return true; }, false);
  ASSERT_EQ(status, 0);
  EXPECT_FALSE(korv::TOF_Lorentzian_Active);
  // difC d within one zero shift: the offsets agree within 10 us, and
  // lie within 0.1 percent of the time, near the instrument's own zero
  // and small terms (about -29 us here).
  double offset[5], mean = 0.0;
  for (int k = 1; k <= 5; ++k) {
    const double dk = d[k - 1];
    const double fitted = Peak_Fit_State.values(7 + 3 + 6 * (k - 1));
    offset[k - 1] = fitted - difc * dk;
    mean += offset[k - 1] / 5.0;
    EXPECT_NEAR(fitted / (difc * dk), 1.0, 1.0e-3) << k;
  }
  for (const double o : offset) EXPECT_NEAR(o, mean, 10.0);
  EXPECT_NEAR(mean, zero + difa * d[2] * d[2] + difb / d[2], 20.0);
  EXPECT_GT(Peak_Fit_State.values(1), 0.0f);
  EXPECT_GT(Peak_Fit_State.values(2), 0.0f);
  EXPECT_TRUE(std::ifstream("NAC_tof_pf.out").good());
  EXPECT_TRUE(std::ifstream("NAC_tof.pik").good());
  EXPECT_EQ(Profile_Store.profile(1).nref, 5);
}

}  // namespace curvidex_chronvar_test
