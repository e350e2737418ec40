// The constant-wavelength fit: a pattern drawn here from the pseudo-Voigt
// formula (Caglioti widths, linear mixing, a Cu doublet placed by Bragg's
// law) with Poisson noise is fitted from a perturbed start and the true
// values come back within three standard deviations with chi2 near 1; the
// Jacobian of the model against central differences for every kind of
// parameter; the fitted peaks of fluorapatite (FAP.XRA) against scipy's
// curve_fit of the same model and against the 2theta of the published cell.
#include "curvidex_pelvar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "curvidex_allocation_failure.h"
#include "curvidex_fit_test_support.h"
#include "curvidex_fit_vectors.h"
#include "curvidex_peak_records.h"
#include "curvidex_peak_reports.h"
#include "curvidex_pik_file.h"
#include "curvidex_test_dir.h"
#include "korv_diffraction_patterns_readers.h"
#include "korv_messages.h"
#include "korv_powderprofiles_finger.h"
#include "korv_text.h"

namespace curvidex_pelvar_test {

using namespace curvidex;

constexpr double Cu1 = 1.540599, Cu2 = 1.54439;

struct Truth {
  double u = 0.02, v = -0.01, w = 0.012, eta0 = 0.3, x = 0.002, ratio = 0.5;
  std::vector<double> pos = {24.0, 29.5, 35.2, 41.8};
  std::vector<double> inten = {900.0, 1500.0, 600.0, 1100.0};
  double b0 = 150.0, b1 = 120.0;  // background at 20 and 45 degrees
};

// Normalised pseudo-Voigt of full width h (International Tables C, 2.3.5.1).
double pseudo_voigt(double x, double x0, double h, double eta) {
  const double d = (x - x0) / h;
  const double g = 2.0 / h * std::sqrt(std::log(2.0) / M_PI) * std::exp(-4.0 * std::log(2.0) * d * d);
  const double l = 2.0 / (M_PI * h) / (1.0 + 4.0 * d * d);
  return eta * l + (1.0 - eta) * g;
}

double model(const Truth& t, double x) {
  double y = t.b0 + (t.b1 - t.b0) * (x - 20.0) / 25.0;
  for (size_t k = 0; k < t.pos.size(); ++k) {
    for (int c = 0; c < 2; ++c) {
      double tt = t.pos[k];
      if (c == 1) tt = 2.0 * std::asin(Cu2 / Cu1 * std::sin(tt * M_PI / 360.0)) * 180.0 / M_PI;
      const double th = tt * M_PI / 360.0;
      const double h = std::sqrt((t.u * std::tan(th) + t.v) * std::tan(th) + t.w);
      const double eta = t.eta0 + t.x * tt;
      const double i = t.inten[k] / (1.0 + t.ratio) * (c == 1 ? t.ratio : 1.0);
      y += i * pseudo_voigt(x, tt, h, eta);
    }
  }
  return y;
}

// The model on n points from `from` in steps of 0.02, with Poisson counts
// when rng is given; the variance is the count.
korv::Diffraction_Pattern drawn(const Truth& t, int n, double from, std::mt19937* rng) {
  korv::Diffraction_Pattern p;
  p.npts = n;
  p.x = korv::Array1<float>(n);
  p.y = korv::Array1<float>(n);
  p.sigma = korv::Array1<float>(n);
  for (int i = 1; i <= n; ++i) {
    const double x = from + 0.02 * (i - 1);
    p.x(i) = static_cast<float>(x);
    if (rng) {
      std::poisson_distribution<int> counts(model(t, x));
      p.y(i) = static_cast<float>(counts(*rng));
    } else {
      p.y(i) = static_cast<float>(model(t, x));
    }
    p.sigma(i) = std::max(p.y(i), 1.0f);
  }
  return p;
}

using curvidex_fit_test_support::load_profile_1;

// Globals U V W Z Eta0 X with their flags, and two background points.
void cw_globals(const float (&g)[6], const int (&f)[6]) {
  for (int i = 0; i < 6; ++i) {
    Peak_Fit_Job.globals[i] = g[i];
    Peak_Fit_Job.global_flags[i] = f[i];
  }
}
void two_background_points(float x1, float v1, float x2, float v2) {
  Background_Point_Table.count = 2;
  Background_Point_Table.position(1) = x1;
  Background_Point_Table.value(1) = v1;
  Background_Point_Table.position(2) = x2;
  Background_Point_Table.value(2) = v2;
  Peak_Fit_Job.background_flags(1) = Peak_Fit_Job.background_flags(2) = 1;
  Peak_Fit_Job.background_count = 2;
  Peak_Table.count = 0;
}

// The job of the synthetic pattern, started away from the truth.
void synthetic_job(const Truth& t) {
  Reset_Peak_Fit_Job();
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  j.x_init = 20.0f;
  j.x_fin = 45.0f;
  j.y_init = 140.0f;
  j.y_fin = 130.0f;
  j.lambda1 = static_cast<float>(Cu1);
  j.lambda2 = static_cast<float>(Cu2);
  j.ka_ratio = 0.5f;
  j.ka_ratio_flag = 0;
  cw_globals({0.025f, -0.012f, 0.01f, 0.0f, 0.4f, 0.0f}, {1, 1, 1, 0, 1, 1});
  two_background_points(20.0f, 140.0f, 45.0f, 130.0f);
  j.peak_count = static_cast<int>(t.pos.size());
  for (int k = 1; k <= j.peak_count; ++k) {
    Fit_Peak& p = j.Fit_Peaks(k);
    p.position = static_cast<float>(t.pos[static_cast<size_t>(k - 1)] + (k % 2 ? 0.015 : -0.01));
    p.intensity = static_cast<float>(t.inten[static_cast<size_t>(k - 1)] * (k % 2 ? 0.9 : 1.1));
    p.flags[0] = p.flags[1] = 1;
    p.flags[2] = p.flags[3] = 0;
  }
  Peak_Fit_Conditions = korv::LSQ_Conditions_Type{};
  j.cycles = 50;
  CW_Build_Parameter_Vector();
}

struct Pelvar : curvidex_test_dir::Plotter_Test {
  void SetUp() override {
    Plotter_Test::SetUp();
    start_plotter("", CURVIDEX_RES);
  }
};

TEST_F(Pelvar, RecoversAPatternWithPoissonNoise) {
  const Truth t;
  std::mt19937 rng(20261228);
  const int n = 1301;  // 19 to 45 degrees in steps of 0.02
  korv::Diffraction_Pattern p = drawn(t, n, 19.0, &rng);
  korv::set_text(p.title, "Synthetic Cu doublets");
  load_profile_1(std::move(p), "synthetic.dat");
  synthetic_job(t);
  int status = -1;
  Pelvar_Fit(status, [] { return true; }, false);
  ASSERT_EQ(status, 0);
  const korv::LSQ_State_Vector_Type& s = Peak_Fit_State;
  // chi2 of a correct model with Poisson weights.
  std::ifstream listing("synthetic_pf.out");
  ASSERT_TRUE(listing.good());
  std::stringstream text;
  text << listing.rdbuf();
  const std::string out = text.str();
  // The head of the listing, line for line.
  {
    std::ifstream golden(std::string(CURVIDEX_ANALYSIS_DATA) + "/synthetic_pf_head.out");
    std::istringstream written(out);
    int lines = 0;
    for (std::string g, w; std::getline(golden, g); ++lines) {
      ASSERT_TRUE(std::getline(written, w)) << lines;
      EXPECT_EQ(w, g) << "line " << lines + 1;
    }
    EXPECT_EQ(lines, 47);
  }
  const size_t at = out.find(" => Final   Chi2:");
  ASSERT_NE(at, std::string::npos);
  const float chi2 = std::stof(out.substr(at + 17, 15));
  EXPECT_GT(chi2, 0.85f);
  EXPECT_LT(chi2, 1.15f);
  auto within = [&](int e, double truth, const char* what) {
    EXPECT_NEAR(s.values(e), truth, 3.0 * s.std_devs(e)) << what << " sigma " << s.std_devs(e);
    EXPECT_GT(s.std_devs(e), 0.0f) << what;
  };
  within(4, t.u, "U");
  within(5, t.v, "V");
  within(6, t.w, "W");
  within(8, t.eta0, "Eta0");
  within(9, t.x, "X");
  within(10, t.b0, "background 1");
  within(11, t.b1, "background 2");
  for (int k = 1; k <= 4; ++k) {
    within(11 + 4 * (k - 1) + 1, t.pos[static_cast<size_t>(k - 1)], "position");
    within(11 + 4 * (k - 1) + 2, t.inten[static_cast<size_t>(k - 1)], "intensity");
  }
  // The fitted values went back into the job, the calculated profile and
  // the reflection list into profile 1, the new input file beside the data.
  EXPECT_FLOAT_EQ(Peak_Fit_Job.Fit_Peaks(3).position, s.values(11 + 9));
  EXPECT_FLOAT_EQ(Peak_Fit_Job.globals[0], s.values(4));
  EXPECT_TRUE(Peak_Fit_Job.fit_done);
  EXPECT_TRUE(Peak_Fit_Job.fit_shown);
  EXPECT_EQ(Profile_Store.profile(1).nref, 4);
  EXPECT_EQ(korv::trimmed(Profile_Store.profile(1).refl_label(2)), "Peak #   2");
  const korv::Diffraction_Pattern& fitted = Profile_Store.pattern(1);
  ASSERT_EQ(fitted.ycalc.size(), n);
  EXPECT_EQ(fitted.ycalc(1), fitted.y(1));  // 19 degrees: outside the range
  EXPECT_NEAR(fitted.ycalc(651), model(t, fitted.x(651)), 0.02 * model(t, fitted.x(651)));
  EXPECT_TRUE(std::ifstream("synthetic-0200-0450.pik").good());
  EXPECT_EQ(Profile_Store.nperfiles, 1);
}

// d fvec / d x by central differences, for every kind of entry, a doublet
// with asymmetry and every refine code set.
TEST_F(Pelvar, JacobianMatchesCentralDifferences) {
  const Truth t;
  load_profile_1(drawn(t, 500, 28.0, nullptr), "jac.dat");
  synthetic_job(t);
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  j.x_init = 28.0f;
  j.x_fin = 37.9f;
  Background_Point_Table.count = 3;
  Background_Point_Table.position(1) = 28.0f;
  Background_Point_Table.position(2) = 32.0f;
  Background_Point_Table.value(2) = 135.0f;
  Background_Point_Table.position(3) = 37.9f;
  Background_Point_Table.value(3) = 128.0f;
  j.background_flags(3) = 1;
  j.background_count = 3;
  j.peak_count = 2;
  j.Fit_Peaks(1).position = 29.5f;
  j.Fit_Peaks(2).position = 35.2f;
  j.ka_ratio_flag = 1;
  j.asymmetry[0] = 0.03f;
  j.asymmetry[1] = 0.02f;
  j.asymmetry_flags[0] = j.asymmetry_flags[1] = 1;
  j.globals[3] = 0.004f;  // Z
  for (int g = 0; g < 6; ++g) j.global_flags[g] = 1;
  for (int k = 1; k <= 2; ++k) {
    for (int f = 0; f < 4; ++f) j.Fit_Peaks(k).flags[f] = 1;
    j.Fit_Peaks(k).width = 0.01f;
    j.Fit_Peaks(k).shift_eta = 0.05f;
  }
  CW_Build_Parameter_Vector();
  ASSERT_EQ(j.job_type, 1);
  CW_Set_Up_Model();
  ASSERT_TRUE(Select_Fit_Points(Profile_Store.pattern(1), j.x_init, j.x_fin));
  ASSERT_EQ(Peak_Fit_Conditions.n_free, 9 + 3 + 8);
  curvidex_fit_test_support::expect_jacobian(
      CW_Fit_Model,
      [](int q, const korv::Array1<float>& x) {
        const bool position = q >= 13 && (q - 13) % 4 == 0;  // every entry is free
        return position ? 5.0e-4f : std::max(std::fabs(x(q)) * 2.0e-3f, 1.0e-4f);
      },
      [](int i, const korv::Array1<float>& x) {
        // A peak stops at 40 widths: the model jumps there.
        for (int k = 1; k <= 2; ++k) {
          const double r1 = std::fabs(2.0 * (Fit_Points.x(i) - x(13 + 4 * (k - 1))) / CW_Tables.fwhm(k));
          const double r2 = std::fabs(2.0 * (Fit_Points.x(i) - CW_Tables.position2(k)) / CW_Tables.fwhm2(k));
          if (std::fabs(r1 - 80.0) < 4.0 || std::fabs(r2 - 80.0) < 4.0) return true;
        }
        return false;
      });
}

// Fluorapatite, Ca5(PO4)3F, P6_3/m, a 9.37172, c 6.88587 A (laboratory Cu
// K-alpha): the reflections 211, 112, 300 and 202 between 30.6 and 34.8
// degrees, model of testdata/fap_curve_fit.py (no asymmetry, X and Z 0,
// ratio 0.5 fixed, background linear between the ends).
TEST_F(Pelvar, FluorapatitePeaksAgreeWithCurveFitAndTheCell) {
  korv::Diffraction_Pattern p;
  korv::Read_Pattern_File(std::string(CURVIDEX_IO_DATA) + "/FAP.XRA", p, "GSAS");
  ASSERT_EQ(p.npts, 5753);
  korv::set_text(p.title, "Fluorapatite");
  load_profile_1(std::move(p), "FAP.XRA");
  curvidex_fit_test_support::fluorapatite_job(static_cast<float>(Cu1), static_cast<float>(Cu2));
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  j.create_irf = true;
  CW_Build_Parameter_Vector();
  int status = -1;
  Pelvar_Fit(status, [] { return true; }, false);
  ASSERT_EQ(status, 0);
  // testdata/fap_curve_fit.py: position, its sigma, FWHM, its sigma.
  const double oracle[4][4] = {{31.86127, 0.00055, 0.07716, 0.00139},
                               {32.19087, 0.00088, 0.07541, 0.00119},
                               {33.03633, 0.00064, 0.07367, 0.00146},
                               {34.07666, 0.00109, 0.07714, 0.00239}};
  // 2theta of the published cell for lambda1 (gemmi.UnitCell.calculate_d).
  const double cell[4] = {31.9098, 32.2358, 33.0831, 34.1219};
  double shift[4];
  for (int k = 1; k <= 4; ++k) {
    const float pos = Peak_Fit_State.values(12 + 4 * (k - 1));
    EXPECT_NEAR(pos, oracle[k - 1][0], oracle[k - 1][1]) << k;
    EXPECT_NEAR(CW_Tables.fwhm(k), oracle[k - 1][2], oracle[k - 1][3]) << k;
    shift[k - 1] = pos - cell[k - 1];
  }
  // One zero shift for all four: the cell fits within 0.005 degrees.
  const double mean = (shift[0] + shift[1] + shift[2] + shift[3]) / 4.0;
  EXPECT_LT(std::fabs(mean), 0.1);
  for (const double s : shift) EXPECT_NEAR(s, mean, 0.005);
  // The resolution lines: 2theta, HG, HL with H and eta the TCH pair.
  std::ifstream irf("FAP_pf.irf");
  std::vector<std::string> lines;
  for (std::string l; std::getline(irf, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], "       4    <<<< Include number of points in the following list");
  std::istringstream first(lines[2]);
  double tt = 0, hg = 0, hl = 0;
  first >> tt >> hg >> hl;
  EXPECT_NEAR(tt, Peak_Fit_State.values(12), 1e-5);
  const double h5 = std::pow(hg, 5) + 2.69269 * std::pow(hg, 4) * hl + 2.42843 * std::pow(hg, 3) * hl * hl +
                    4.47163 * hg * hg * std::pow(hl, 3) + 0.07842 * hg * std::pow(hl, 4) + std::pow(hl, 5);
  EXPECT_NEAR(std::pow(h5, 0.2), CW_Tables.fwhm(1), 2e-5);
  const double r = hl / CW_Tables.fwhm(1);
  EXPECT_NEAR(1.36603 * r - 0.47719 * r * r + 0.11116 * r * r * r, CW_Tables.eta(1), 2e-5);
  // A second fit appends its lines: no new header, the count line as the
  // user left it.
  {
    std::ofstream edit("FAP_pf.irf");
    for (size_t i = 0; i < lines.size(); ++i)
      edit << (i == 1 ? std::string("       2    <<<< Include number of points in the following list") : lines[i])
           << "\n";
  }
  Pelvar_Fit(status, [] { return false; }, false);
  std::ifstream again("FAP_pf.irf");
  std::vector<std::string> after;
  for (std::string l; std::getline(again, l);) after.push_back(l);
  ASSERT_EQ(after.size(), 10u);
  EXPECT_EQ(after[0], lines[0]);
  EXPECT_EQ(after[1], "       2    <<<< Include number of points in the following list");
  for (size_t i = 2; i < 6; ++i) EXPECT_EQ(after[i], lines[i]) << i;
  for (size_t i = 6; i < 10; ++i) EXPECT_EQ(after[i].substr(0, 1), " ") << i;
}

// Points of zero variance are left out, the range ends are not fitted, a
// job without the doublet fits with R fixed at 0, and the individual peaks
// are appended behind the loaded profiles.
TEST_F(Pelvar, ZeroVarianceSingleWavelengthAndPeakCurves) {
  Truth t;
  t.ratio = 0.0;
  korv::Diffraction_Pattern p = drawn(t, 1301, 19.0, nullptr);  // ratio 0: no K-alpha2
  p.y(700) = 1.0e6f;  // a spike without weight
  p.sigma(700) = 0.0f;
  load_profile_1(std::move(p), "single.dat");
  // A second loaded profile: the first peak takes its place.
  Profile_Store.nperfiles = 2;
  Profile_Store.pattern(2) = Profile_Store.pattern(1);
  korv::set_text(Profile_Store.profile(2).file_name, "other.dat");
  synthetic_job(t);
  Peak_Fit_Job.lambda2 = Peak_Fit_Job.lambda1;
  Peak_Fit_Job.ka_ratio = 0.5f;
  Peak_Fit_Job.ka_ratio_flag = 1;
  Peak_Fit_Job.plot_individual_peaks = true;
  CW_Build_Parameter_Vector();
  ASSERT_EQ(Peak_Fit_Job.job_type, 0);
  int status = -1;
  Pelvar_Fit(status, [] { return true; }, false);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(Peak_Fit_State.values(1), 0.0f);
  EXPECT_EQ(Peak_Fit_State.codes(1), 0);
  EXPECT_EQ(Fit_Points.m, 1249 - 1);  // 20 < x < 45 less the spike
  for (int k = 1; k <= 4; ++k)
    EXPECT_NEAR(Peak_Fit_State.values(11 + 4 * (k - 1) + 1), t.pos[static_cast<size_t>(k - 1)], 2e-4) << k;
  EXPECT_EQ(Profile_Store.pattern(1).ycalc(700), 1.0e6f);  // its calculated value is its observed one
  ASSERT_EQ(Profile_Store.nperfiles, 1 + 4);
  EXPECT_EQ(korv::trimmed(Profile_Store.profile(2).file_name), "Peak_number:  1");
  EXPECT_EQ(korv::trimmed(Profile_Store.profile(3).file_name), "Peak_number:  2");
  // Peak 2 alone on the background at its position.
  const int at = static_cast<int>(std::lround((t.pos[1] - 19.0) / 0.02)) + 1;
  const double th = t.pos[1] * M_PI / 360.0;
  const double h = std::sqrt((t.u * std::tan(th) + t.v) * std::tan(th) + t.w);
  const double background = t.b0 + (t.b1 - t.b0) * (t.pos[1] - 20.0) / 25.0;
  EXPECT_NEAR(Profile_Store.pattern(3).y(at),
              background + t.inten[1] * pseudo_voigt(t.pos[1], t.pos[1], h, t.eta0 + t.x * t.pos[1]), 2.0);
  std::ifstream xyy("pelvar_obscalc.xyy");
  std::string line;
  ASSERT_TRUE(std::getline(xyy, line));
  EXPECT_EQ(line.size(), 12u * 7u);
}

// The final report in the scrolling window: intensities above 10000 scaled
// to it (20000 halved with its sigma), the listing keeping them.
TEST_F(Pelvar, FinalReportScalesLargeIntensities) {
  korv::Close_Scroll_Window();  // a window of an earlier test's layer
  Reset_Peak_Fit_Job();
  Peak_Fit_Job.background_count = 2;
  Background_Point_Table.count = 2;
  Background_Point_Table.position(1) = 10.0f;
  Background_Point_Table.position(2) = 20.0f;
  korv::LSQ_State_Vector_Type& s = Peak_Fit_State;
  s.n_params = 9 + 2 + 8;
  for (int e = 1; e <= s.n_params; ++e) {
    s.values(e) = 0.0f;
    s.std_devs(e) = 0.0f;
  }
  s.values(12) = 15.5f;
  s.values(13) = 20000.0f;
  s.std_devs(13) = 400.0f;
  s.values(16) = 17.25f;
  s.values(17) = 5000.0f;
  s.std_devs(17) = 100.0f;
  CW_Final_Report();
  const std::string log = korv::gui::recording_log();
  EXPECT_NE(log.find("Scale factor applied to all integrated intensities:   0.5000000"), std::string::npos) << log;
  EXPECT_NE(log.find(Value_Sigma_Text(10000.0f, 200.0f)), std::string::npos) << log;
  EXPECT_NE(log.find(Value_Sigma_Text(2500.0f, 50.0f)), std::string::npos) << log;
  EXPECT_TRUE(Peak_Fit_Job.fit_done);
  EXPECT_EQ(s.values(13), 20000.0f);
  // Nothing above 10000: no scale line.
  s.values(13) = 9000.0f;
  start_plotter("", CURVIDEX_RES);
  korv::Close_Scroll_Window();
  CW_Final_Report();
  EXPECT_EQ(korv::gui::recording_log().find("Scale factor"), std::string::npos);
}

// Without the peak curves the store keeps profile 1 alone; a range of
// fewer points than free parameters goes to the least squares, which
// names the problem, and the fit's files are written from the start values.
TEST_F(Pelvar, ProfileCountAndARangeTooShortForTheParameters) {
  const Truth t;
  korv::Diffraction_Pattern p = drawn(t, 1301, 19.0, nullptr);
  load_profile_1(p, "short.dat");
  Profile_Store.nperfiles = 3;
  Profile_Store.pattern(2) = p;
  Profile_Store.pattern(3) = p;
  synthetic_job(t);
  Peak_Fit_Job.plot_individual_peaks = false;
  int status = -1;
  Pelvar_Fit(status, [] { return false; }, false);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(Profile_Store.nperfiles, 1);
  // 20 < x < 20.2: 9 points for 7 globals and background, 8 peak values.
  synthetic_job(t);
  Peak_Fit_Job.x_fin = 20.2f;
  Background_Point_Table.position(2) = 20.2f;
  std::remove("short_pf.out");
  status = -1;
  Pelvar_Fit(status, [] { return false; }, true);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Fit_Points.m, 9);
  ASSERT_GT(Peak_Fit_Conditions.n_free, Fit_Points.m);
  const std::string log = korv::gui::recording_log();
  EXPECT_EQ(log.find("Too few points"), std::string::npos) << log;
  EXPECT_NE(log.find("number of observations:     9"), std::string::npos) << log;
  std::ifstream listing("short_pf.out");
  std::stringstream text;
  text << listing.rdbuf();
  EXPECT_NE(text.str().find(" => Final   Chi2:"), std::string::npos);
  EXPECT_TRUE(std::ifstream("short-0200-0202.pik").good());
}

// Memory that runs out while the fit's arrays are made (at the first one,
// halfway through them, or in the least squares after them) ends the fit
// with "Error allocating Space for Fitting Procedure!" and status 1: the
// listing keeps its head, a new resolution file its two header lines, an
// old one stays as it was, and nothing is fitted.  The next fit with memory
// enough runs on the same pattern: 20 < 19 + 0.02 (i - 1) < 45 for
// i = 52..1300, 1249 points.
TEST_F(Pelvar, AllocationFailureEndsTheFitWithItsMessage) {
  using namespace curvidex_allocation_failure;
  struct Case {
    int allowed;  // large allocations that succeed before the failure
    bool irf, old_irf;
    const char* what;
  };
  const Case cases[] = {
      {0, false, false, "first fit array"},
      {3, true, false, "fourth fit array, new resolution file"},
      {7, true, true, "least squares, old resolution file"},
  };
  const Truth t;
  if (!korv::Prof_Val_Tables_Set) korv::init_prof_val();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    korv::Diffraction_Pattern p = drawn(t, 1301, 19.0, nullptr);
    korv::set_text(p.title, "Synthetic Cu doublets");
    load_profile_1(std::move(p), "synthetic.dat");
    synthetic_job(t);
    Peak_Fit_Job.plot_individual_peaks = false;
    Peak_Fit_Job.create_irf = c.irf;
    std::remove("synthetic_pf.out");
    std::remove("synthetic_pf.irf");
    std::remove("synthetic-0200-0450.pik");
    if (c.old_irf) std::ofstream("synthetic_pf.irf") << "old lines\n";
    Fit_Points = Fit_Points_Type{};  // a first fit: every array is made
    Peak_Fit_Job.fit_done = false;
    const float start = Peak_Fit_State.values(12);
    start_plotter("", CURVIDEX_RES);
    int status = -1;
    Fail_Large_Allocations(c.allowed);
    Pelvar_Fit(status, [] { return false; }, false);
    Allow_Allocations();
    EXPECT_EQ(status, 1);
    const std::string log = korv::gui::recording_log();
    EXPECT_NE(log.find("Error allocating Space for Fitting Procedure!"), std::string::npos) << log;
    if (c.allowed == 3) {  // the arrays were left of different sizes
      EXPECT_EQ(Fit_Points.sigma.size(), 1249);
      EXPECT_EQ(Fit_Points.w.size(), 0);
    }
    if (c.allowed == 7) {  // all were made
      EXPECT_EQ(Fit_Points.index.size(), 1249);
    }
    EXPECT_FALSE(Peak_Fit_Job.fit_done);
    EXPECT_EQ(Peak_Fit_State.values(12), start);
    EXPECT_FALSE(std::ifstream("synthetic-0200-0450.pik").good());
    {
      std::ifstream golden(std::string(CURVIDEX_ANALYSIS_DATA) + "/synthetic_pf_head.out");
      std::ifstream written("synthetic_pf.out");
      ASSERT_TRUE(written.good());
      int lines = 0;
      for (std::string g, w; std::getline(golden, g); ++lines) {
        ASSERT_TRUE(std::getline(written, w)) << lines;
        EXPECT_EQ(w, g) << "line " << lines + 1;
      }
      EXPECT_EQ(lines, 47);
      std::stringstream rest;
      rest << written.rdbuf();
      EXPECT_EQ(rest.str().find("Chi2"), std::string::npos) << rest.str();
    }
    std::ifstream irf("synthetic_pf.irf");
    std::stringstream irf_text;
    irf_text << irf.rdbuf();
    if (!c.irf) {
      EXPECT_FALSE(irf.good());
    } else if (c.old_irf) {
      EXPECT_EQ(irf_text.str(), "old lines\n");
    } else {
      EXPECT_EQ(irf_text.str(),
                "! Resolution function (IRESO=8) : 2theta(deg.)   HG(deg.)   HL(deg.)   S_L   D_L\n"
                "       4    <<<< Include number of points in the following list\n");
    }
    // With memory enough the same job fits.
    status = -1;
    Pelvar_Fit(status, [] { return false; }, false);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Fit_Points.m, 1249);
    EXPECT_TRUE(Peak_Fit_Job.fit_done);
    EXPECT_NEAR(Peak_Fit_State.values(12), t.pos[0], 2e-3);
  }
}

// The lowest chi2 and the iteration counter run on over the fits of a
// program run: a fit that stays above the chi2 of an earlier one reports
// no iteration; a range of as many points as free parameters has an
// infinite chi2 (m - n = 0) and reports none either.
TEST_F(Pelvar, IterationLinesOnlyBelowTheLowestChi2SoFar) {
  CW_Best_Chi2 = 1.0e30f;  // as at the program's start
  Peak_Fit_Conditions.spare_count_1 = 0;
  const Truth t;
  load_profile_1(drawn(t, 1301, 19.0, nullptr), "exact.dat");  // the model itself: chi2 near 0
  synthetic_job(t);
  Peak_Fit_Job.plot_individual_peaks = false;
  int status = -1;
  Pelvar_Fit(status, [] { return false; }, false);
  ASSERT_EQ(status, 0);
  const int iterations = Peak_Fit_Conditions.spare_count_1;
  const float lowest = CW_Best_Chi2;
  ASSERT_GT(iterations, 0);
  ASSERT_LT(lowest, 0.5f);
  std::mt19937 rng(7);
  load_profile_1(drawn(t, 1301, 19.0, &rng), "noisy.dat");  // Poisson counts: chi2 near 1
  Pelvar_Fit(status, [] { return false; }, false);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(Peak_Fit_Conditions.spare_count_1, iterations) << "an iteration line is counted";
  EXPECT_EQ(CW_Best_Chi2, lowest);
  // m = n free parameters, from a fresh lowest chi2.
  CW_Best_Chi2 = 1.0e30f;
  synthetic_job(t);
  Peak_Fit_Job.plot_individual_peaks = false;
  int n = 0;
  for (int e = 1; e <= 2 + 4 * 4 + 9; ++e) n += Peak_Fit_State.codes(e) != 0 ? 1 : 0;
  Peak_Fit_Job.x_fin = 20.0f + 0.02f * static_cast<float>(n) + 0.01f;
  Background_Point_Table.position(2) = Peak_Fit_Job.x_fin;
  Pelvar_Fit(status, [] { return false; }, false);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(Fit_Points.m, Peak_Fit_Conditions.n_free);
  EXPECT_EQ(CW_Best_Chi2, 1.0e30f);
  EXPECT_EQ(Peak_Fit_Conditions.spare_count_1, 0);
}

// The position derivative is that of the two profiles' centres alone, the
// widths and mixings held at their values (and the K-alpha2 centre moving
// by Bragg's law): against central differences of the pseudo-Voigt formula
// with H and eta fixed.  A steep width law (U 0.5 at 70 degrees) makes the
// derivative that also follows the widths differ by far more.
TEST_F(Pelvar, PositionDerivativeHoldsTheWidths) {
  Truth t;
  t.pos = {70.0};
  t.inten = {1000.0};
  load_profile_1(drawn(t, 201, 68.0, nullptr), "pos.dat");
  synthetic_job(t);
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  j.x_init = 68.0f;
  j.x_fin = 72.0f;
  two_background_points(68.0f, 100.0f, 72.0f, 100.0f);
  cw_globals({0.5f, -0.1f, 0.05f, 0.0f, 0.3f, 0.004f}, {1, 1, 1, 0, 1, 1});
  j.Fit_Peaks(1).position = 70.0f;
  j.Fit_Peaks(1).intensity = 1000.0f;
  j.asymmetry[0] = j.asymmetry[1] = 0.0f;
  CW_Build_Parameter_Vector();
  CW_Set_Up_Model();
  ASSERT_TRUE(Select_Fit_Points(Profile_Store.pattern(1), j.x_init, j.x_fin));
  const korv::Array1<float> v = Peak_Fit_State.values;
  const int pos_entry = 10 + j.background_count;
  const double ratio = v(1), i1 = v(pos_entry + 1) / (1.0 + ratio), i2 = i1 * ratio;
  const auto width = [&](double tt) {
    const double th = tt * M_PI / 360.0;
    return std::sqrt((v(4) * std::tan(th) + v(5)) * std::tan(th) + v(6));
  };
  const auto second = [&](double tt) {
    return 2.0 * std::asin(j.lambda_ratio * std::sin(tt * M_PI / 360.0)) * 180.0 / M_PI;
  };
  const double p0 = v(pos_entry), h1 = width(p0), h2 = width(second(p0));
  const double e1 = v(8) + v(9) * p0, e2 = v(8) + v(9) * second(p0);
  const auto held = [&](double x, double p) {
    return i1 * pseudo_voigt(x, p, h1, e1) + i2 * pseudo_voigt(x, second(p), h2, e2);
  };
  const auto moving = [&](double x, double p) {
    return i1 * pseudo_voigt(x, p, width(p), v(8) + v(9) * p) +
           i2 * pseudo_voigt(x, second(p), width(second(p)), v(8) + v(9) * second(p));
  };
  const double dp = 1.0e-4;
  double most_apart = 0.0;
  for (double x : {69.8, 69.95, 70.1, 70.3}) {
    CW_Point_Profile(1, static_cast<float>(x), v, true);
    const double d = Peak_Fit_State.derivatives(pos_entry);
    const double want = (held(x, p0 + dp) - held(x, p0 - dp)) / (2.0 * dp);
    const double other = (moving(x, p0 + dp) - moving(x, p0 - dp)) / (2.0 * dp);
    EXPECT_NEAR(d, want, 2.0e-3 * std::fabs(want) + 1.0) << x;
    most_apart = std::max(most_apart, std::fabs(other - want) / (std::fabs(want) + 1.0));
  }
  EXPECT_GT(most_apart, 0.01);
}

}  // namespace curvidex_pelvar_test
