#include "curvidex_cw_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <fstream>
#include <random>
#include <string>

#include "curvidex_store.h"
#include "korv_io_units.h"
#include "korv_powderprofiles_finger.h"

namespace curvidex_cw_fit_test {

using namespace curvidex_classic;

curvidex_params one_pattern(int points) {
  curvidex_params p;
  p.dims = Store_Dimensions{3, points, 10};
  EXPECT_EQ(allocate_arrays(p), "");
  init_param(p, [](const char*) { return std::string(); });
  p.state.selection.nb_patterns = 1;
  p.store.nombre_de_points(1) = points;
  p.store.trace_pattern(1) = 1;
  return p;
}

// A Cu K-alpha doublet job: two background points, one peak; the given
// parameters refined.
CW_Fit_Context doublet_job(float from, float to) {
  CW_Fit_Context f;
  f.model.Jobt = 1;
  f.model.Nbac = 2;
  f.model.Ang_init = from;
  f.model.Ang_fin = to;
  f.model.bkg_pos(1) = from;
  f.model.bkg_pos(2) = to;
  f.model.lambda_ratio = 1.54439f / 1.540598f;
  f.npeaks = 1;
  f.LSQ_state.n_params = cw_parameter_count(2, 1);
  f.LSQ_conditions.max_cycles = 30;
  return f;
}

void set(CW_Fit_Context& f, int m, float value, bool refined) {
  f.LSQ_state.values(m) = value;
  f.LSQ_state.codes(m) = refined ? 1 : 0;
}

struct Listing {
  int lun = 83;
  Listing() { korv::io::open_unit_memory(lun); }
  ~Listing() { korv::io::close_unit(lun); }
};

TEST(CurvidexCwFit, PoissonDoubletRecoversItsParameters) {
  // Truth: ratio 0.5, W 0.004 (U = V = Z = 0), eta 0.4, background 100 -> 120,
  // peak at 40.0 of intensity 600 counts x degree, on a 0.01 degree grid.
  if (!korv::Prof_Val_Tables_Set) korv::init_prof_val();
  const int n = 301;
  curvidex_params p = one_pattern(n);
  CW_Fit_Context truth = doublet_job(39.0f, 42.0f);
  const float values[] = {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.004f, 0.0f, 0.4f, 0.0f, 100.0f, 120.0f,
                          40.0f, 600.0f, 0.0f, 0.0f};
  Array1<float> a(15, 0.0f);
  for (int m = 1; m <= 15; ++m) {
    set(truth, m, values[m - 1], true);
    a(m) = values[m - 1];
  }
  std::mt19937 rng(20261228);
  for (int i = 1; i <= n; ++i) {
    const float x = 39.0f + 0.01f * (i - 1);
    float y = 0.0f;
    sum_pv_peaks(truth, i == 1 ? 1 : 2, x, y, a, nullptr);
    std::poisson_distribution<int> counts(y);
    p.store.X(i, 1) = x;
    p.store.Y(i, 1) = static_cast<float>(counts(rng));
  }
  // Start away from the truth; refine the background, W, eta, position and
  // intensity.
  CW_Fit_Context f = doublet_job(39.0f, 42.0f);
  const float start[] = {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.006f, 0.0f, 0.5f, 0.0f, 90.0f, 130.0f,
                         40.02f, 500.0f, 0.0f, 0.0f};
  const bool refined[] = {false, false, false, false, false, true, false, true, false, true, true,
                          true, true, false, false};
  for (int m = 1; m <= 15; ++m) set(f, m, start[m - 1], refined[m - 1]);
  CW_Fit_Points pts;
  ASSERT_EQ(cwl_fit_points(p, 1, f, pts), n);
  Listing listing;
  float chi2 = 0.0f;
  std::string said;
  CW_Fit_Services s;
  s.message = [&](const std::string&, const std::string& t) { said += t; };
  ASSERT_EQ(cwl_least_squares(f, pts, listing.lun, s, chi2), 0) << said;
  EXPECT_TRUE(f.LSQ_conditions.converged);
  EXPECT_NEAR(chi2, 1.0, 0.25);
  for (int m = 1; m <= 15; ++m) {
    if (!refined[m - 1]) continue;
    const float sigma = f.LSQ_state.std_devs(m);
    EXPECT_GT(sigma, 0.0f) << m;
    EXPECT_NEAR(f.LSQ_state.values(m), values[m - 1], 3.0f * sigma) << korv::trimmed(f.LSQ_state.names(m));
  }
  // The ratio of a single line is fixed at 0 by the run.
  CW_Fit_Context single = f;
  single.model.Jobt = 2;
  single.LSQ_state.codes(1) = 1;
  cwl_least_squares(single, pts, listing.lun, s, chi2);
  EXPECT_EQ(single.LSQ_state.values(1), 0.0f);
  EXPECT_EQ(single.LSQ_state.codes(1), 0);
}

TEST(CurvidexCwFit, PointsOfTheRangeAndTheirWeights) {
  curvidex_params p = one_pattern(6);
  const float xs[] = {10.3f, 10.1f, 10.0f, 10.2f, 11.0f, 10.4f};
  const float ys[] = {9.0f, -4.0f, 1.0f, 0.0f, 5.0f, 16.0f};
  for (int i = 1; i <= 6; ++i) {
    p.store.X(i, 1) = xs[i - 1];
    p.store.Y(i, 1) = ys[i - 1];
  }
  CW_Fit_Context f = doublet_job(10.05f, 10.5f);
  CW_Fit_Points pts;
  // 10.1, 10.2, 10.3, 10.4 in range; the zero count has no weight.
  ASSERT_EQ(cwl_fit_points(p, 1, f, pts), 3);
  EXPECT_EQ(pts.skipped, 1);
  EXPECT_FLOAT_EQ(pts.x(1), 10.1f);
  EXPECT_FLOAT_EQ(pts.w(1), 0.25f);  // sigma^2 = |y| for a negative count
  EXPECT_FLOAT_EQ(pts.x(2), 10.3f);
  EXPECT_FLOAT_EQ(pts.w(3), 1.0f / 16.0f);
  EXPECT_FLOAT_EQ(f.model.Ang_init, 10.1f);
  EXPECT_FLOAT_EQ(f.model.bkg_pos(2), 10.4f);
  // The pattern's own sigmas win where it has them.
  p.store.sigY = Array2<float>(6, 3, 0.0f);
  p.store.sigma = Array1<int>(3, 0);
  p.store.sigma(1) = 1;
  p.store.sigY(4, 1) = 0.5f;
  ASSERT_EQ(cwl_fit_points(p, 1, f, pts), 4);
  EXPECT_FLOAT_EQ(pts.w(2), 4.0f);
  // An empty range: nothing, and the run refuses it with a message.
  CW_Fit_Context e = doublet_job(20.0f, 21.0f);
  EXPECT_EQ(cwl_fit_points(p, 1, e, pts), 0);
  std::string said;
  CW_Fit_Services s;
  s.message = [&](const std::string&, const std::string& t) { said = t; };
  float chi2 = 0.0f;
  e.LSQ_state.codes(12) = 1;
  EXPECT_EQ(cwl_least_squares(e, pts, 0, s, chi2), 1);
  EXPECT_NE(said.find("No data point"), std::string::npos);
}

TEST(CurvidexCwFit, TooManyPeaksAreRefused) {
  CW_Fit_Context f = doublet_job(10.0f, 20.0f);
  f.npeaks = 101;
  CW_Fit_Points pts;
  std::string said;
  CW_Fit_Services s;
  s.message = [&](const std::string&, const std::string& t) { said = t; };
  float chi2 = 0.0f;
  EXPECT_EQ(cwl_least_squares(f, pts, 0, s, chi2), 1);
  EXPECT_NE(said.find("at most 100"), std::string::npos);
}

// Counts of a GSAS raw STD file: ten 8-character fields per record after
// the title and the BANK line.
std::vector<float> gsas_std_counts(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  std::vector<float> v;
  while (std::getline(in, line))
    for (size_t at = 0; at < line.size(); at += 8) {
      const std::string field = line.substr(at, 8);
      if (field.find_first_not_of(" \r") != std::string::npos) v.push_back(std::stof(field));
    }
  return v;
}

// One doublet of the fluorapatite pattern between from and to; returns the
// fitted K-alpha1 position.
float fit_fap_peak(const std::vector<float>& counts, float from, float to, float guess) {
  const int n = static_cast<int>(counts.size());
  curvidex_params p = one_pattern(n);
  for (int i = 1; i <= n; ++i) {
    p.store.X(i, 1) = 15.0f + 0.02f * (i - 1);
    p.store.Y(i, 1) = counts[static_cast<size_t>(i - 1)];
  }
  CW_Fit_Context f = doublet_job(from, to);
  const float start[] = {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.005f, 0.0f, 0.5f, 0.0f, 300.0f, 300.0f,
                         guess, 500.0f, 0.0f, 0.0f};
  const bool refined[] = {false, false, false, false, false, true, false, true, false, true, true,
                          true, true, false, false};
  for (int m = 1; m <= 15; ++m) set(f, m, start[m - 1], refined[m - 1]);
  CW_Fit_Points pts;
  EXPECT_GT(cwl_fit_points(p, 1, f, pts), 20);
  Listing listing;
  float chi2 = 0.0f;
  CW_Fit_Services s;
  s.ask_continue = [] { return false; };
  Array1<std::string> progress(f.LSQ_conditions.max_cycles + 2, std::string(100, ' '));
  EXPECT_EQ(cwl_least_squares(f, pts, listing.lun, s, chi2, nullptr, &progress), 0);
  EXPECT_GT(f.LSQ_state.values(13), 0.0f);
  return f.LSQ_state.values(12);
}

TEST(CurvidexCwFit, FluorapatitePeaksSitAtTheirBraggAngles) {
  const std::vector<float> counts = gsas_std_counts(std::string(CURVIDEX_FIT_TESTDATA) + "/FAP.XRA");
  ASSERT_EQ(counts.size(), 5760u);
  // Bragg angles at 1.5405 A of the refined cell a = 9.37172, c = 6.88587:
  // (002) d = 3.442935, 2theta 25.8551; (210) d = 3.067615, 2theta 29.0841.
  const float t002 = fit_fap_peak(counts, 25.3f, 26.4f, 25.85f);
  const float t210 = fit_fap_peak(counts, 28.6f, 29.6f, 29.08f);
  // One zero shift for both (the sample displacement moves them alike here).
  EXPECT_NEAR(t210 - t002, 29.0841 - 25.8551, 0.01);
  EXPECT_NEAR(t002 - 25.8551, t210 - 29.0841, 0.01);
  EXPECT_LT(std::fabs(t002 - 25.8551), 0.1);
}

// The box of a fit whose width or eta is no number names it as the
// listings write it (NaN, Infinity), never the C library's "-nan" or
// "inf"; a finite eta outside 0..1 or a width of 0 gives no box (its peak
// rows carry the stars of a profile that is no pseudo-Voigt).
TEST(CurvidexCwFit, DivergedPeakNamesAValueThatIsNoNumber) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    float fwhm, eta;
    const char* said;
  } cases[] = {{0.1f, -nan, "ends with eta = NaN"},
               {0.1f, nan, "ends with eta = NaN"},
               {0.1f, inf, "ends with eta = Infinity"},
               {0.1f, -inf, "ends with eta = -Infinity"},
               {nan, 0.5f, "ends with FWHM = NaN"},
               {inf, 0.5f, "ends with FWHM = Infinity"},
               {0.1f, 1.5f, nullptr},
               {0.1f, -0.2f, nullptr},
               {0.0f, 0.5f, nullptr}};
  for (const auto& c : cases) {
    CW_Fit_Context f;
    f.npeaks = 1;
    f.model.Nbac = 2;
    f.LSQ_state.values(12) = 28.1f;  // the peak's position, after 9 globals and 2 background values
    f.tables.peaks = 1;
    f.tables.fwhm = Array1<float>(1, c.fwhm);
    f.tables.eta = Array1<float>(1, c.eta);
    const std::string text = cwl_beyond_pseudo_voigt(f);
    if (c.said)
      EXPECT_EQ(text, std::string("The fit diverged: peak 1 (at 28.1) ") + c.said + ": no number, no result written");
    else
      EXPECT_EQ(text, "");
  }
  CW_Fit_Context f;
  f.npeaks = f.tables.peaks = 1;
  f.tables.fwhm = Array1<float>(1, 0.1f);
  f.tables.eta = Array1<float>(1, 0.4f);
  EXPECT_EQ(cwl_beyond_pseudo_voigt(f), "");
}

}  // namespace curvidex_cw_fit_test
