#include "korv_optimization_lsq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_io_units.h"

namespace korv {
namespace korv_optimization_lsq_marquardt_test {

struct Gauss_Reference {
  std::vector<double> start, solution, sigma;
  double chi2 = 0;
  std::vector<float> x, y, s;
};

// The Gaussian + constant block of testdata/scipy_lm_reference.txt (scipy
// least_squares, method 'lm'; sigma = sqrt(diag((J^T J)^-1))).
Gauss_Reference read_gauss() {
  std::ifstream f(std::string(KORV_TEST_DATA_DIR) + "/scipy_lm_reference.txt");
  Gauss_Reference r;
  std::string line;
  bool in = false;
  auto numbers = [](std::istringstream& s) {
    std::vector<double> v;
    double d;
    while (s >> d) v.push_back(d);
    return v;
  };
  while (std::getline(f, line)) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "model") {
      std::string name;
      s >> name;
      in = name == "gauss";
    } else if (!in) {
      continue;
    } else if (key == "start") {
      r.start = numbers(s);
    } else if (key == "solution") {
      r.solution = numbers(s);
    } else if (key == "sigma") {
      r.sigma = numbers(s);
    } else if (key == "chi2") {
      s >> r.chi2;
    } else if (key == "points") {
      int m = 0;
      s >> m;
      for (int i = 0; i < m && std::getline(f, line); ++i) {
        std::istringstream p(line);
        float a, b, c;
        p >> a >> b >> c;
        r.x.push_back(a);
        r.y.push_back(b);
        r.s.push_back(c);
      }
    }
  }
  return r;
}

void gauss_model(int, float x, float& yc, const Array1<float>& p, Array1<float>* der) {
  const float u = (x - p(2)) / p(3);
  const float g = std::exp(-0.5f * u * u);
  yc = p(1) * g + p(4);
  if (der != nullptr) {
    (*der)(1) = g;
    (*der)(2) = p(1) * g * u / p(3);
    (*der)(3) = p(1) * g * u * u / p(3);
    (*der)(4) = 1.0f;
  }
}

TEST(MarquardtFit, GaussianPlusConstantMatchesScipy) {
  const auto r = read_gauss();
  ASSERT_EQ(r.start.size(), 4u);
  const int m = static_cast<int>(r.x.size());
  Array1<float> x(m), y(m), w(m), yc(m);
  for (int i = 1; i <= m; ++i) {
    x(i) = r.x[static_cast<size_t>(i - 1)];
    y(i) = r.y[static_cast<size_t>(i - 1)];
    w(i) = 1.0f / (r.s[static_cast<size_t>(i - 1)] * r.s[static_cast<size_t>(i - 1)]);
  }
  LSQ_State_Vector_Type vs;
  vs.n_params = 5;
  const char* names[] = {"Height", "Centre", "Width", "Background", "Unused"};
  for (int j = 1; j <= 5; ++j) vs.names(j) = fixed_text(names[j - 1], LSQ_Name_Length);
  // Parameter 3 is fixed in the vector; the free ones are numbered 1..4.
  const int order[5] = {1, 2, 0, 3, 4};
  const float values[5] = {static_cast<float>(r.start[0]), static_cast<float>(r.start[1]), 99.0f,
                           static_cast<float>(r.start[2]), static_cast<float>(r.start[3])};
  for (int j = 1; j <= 5; ++j) {
    vs.codes(j) = static_cast<std::int16_t>(order[j - 1]);
    vs.values(j) = values[j - 1];
  }
  // The model sees the free parameters in vector order.
  Marquardt_Function model = gauss_model;
  LSQ_Conditions_Type c;
  c.max_cycles = 40;
  c.corr_threshold = 50;
  set_lsq_error("from before");
  const int lun = 73;
  ASSERT_EQ(io::open_unit_memory(lun), io::io_ok);
  Array1<std::string> progress(45, std::string(100, ' '));
  float chi2 = 0;
  Marquardt_Fit_V1(model, x, y, w, yc, m, c, vs, lun, chi2, &progress);
  const std::string listing = io::memory_contents(lun);
  io::close_unit(lun);
  EXPECT_TRUE(c.converged);
  EXPECT_FALSE(LSQ_Error_Flag);
  EXPECT_EQ(c.n_free, 4);
  EXPECT_NEAR(chi2, r.chi2, 1e-4 * r.chi2);
  const int at[4] = {1, 2, 4, 5};
  for (int k = 0; k < 4; ++k) {
    const double want = r.solution[static_cast<size_t>(k)];
    EXPECT_NEAR(vs.values(at[k]), want, 1e-4 * std::max(1.0, std::fabs(want))) << k;
    const double ws = r.sigma[static_cast<size_t>(k)];
    EXPECT_NEAR(vs.std_devs(at[k]), ws, 1e-3 * ws) << k;
  }
  EXPECT_EQ(vs.values(3), 99.0f);
  EXPECT_EQ(vs.std_devs(3), 0.0f);
  // The free parameters left in the module, in the order of the vector.
  ASSERT_EQ(Free_Values.size(), 4);
  for (int k = 1; k <= 4; ++k) {
    const double want = r.solution[static_cast<size_t>(k - 1)], ws = r.sigma[static_cast<size_t>(k - 1)];
    EXPECT_NEAR(Free_Values(k), want, 1e-4 * std::max(1.0, std::fabs(want))) << k;
    EXPECT_NEAR(Free_Sigmas(k), ws, 1e-3 * ws) << k;
  }
  EXPECT_NE(listing.find(" => Convergence reached! : Chi2(old)-Chi2(new) < 0.000001 * Chi2(old)"), std::string::npos);
  EXPECT_NE(listing.find("      FINAL LIST OF REFINED PARAMETERS AND STANDARD DEVIATIONS"), std::string::npos);
  EXPECT_EQ(progress(1).rfind(" => Cycle No.:    1  Chi2 =", 0), 0u) << progress(1);
  // The last line given is the one left in Marquardt_Line, of 180 characters.
  int last = 0;
  for (int i = 1; i <= progress.size(); ++i)
    if (!trimmed(progress(i)).empty()) last = i;
  ASSERT_GT(last, 1);
  EXPECT_EQ(Marquardt_Line.size(), 180u);
  EXPECT_EQ(trimmed(Marquardt_Line), trimmed(progress(last)));
  EXPECT_EQ(Marquardt_Line.rfind(" => Convergence reached!", 0), 0u) << Marquardt_Line;
}

// The second variant on the same data, its model written on the whole
// parameter list: the fit reaches the scipy solution, and the standard
// deviations, those of its last step (lambda below 1e-8 by then), are
// within 0.1 % of the undamped sqrt(diag((J^T J)^-1)).
TEST(MarquardtFit, StateVectorVariantGivesUndampedSigmas) {
  const auto r = read_gauss();
  const int m = static_cast<int>(r.x.size());
  LSQ_Observations_Type obs;
  obs.nobs = m;
  obs.x = Array1<float>(m);
  obs.y = Array1<float>(m);
  obs.w = Array1<float>(m);
  obs.yc = Array1<float>(m);
  for (int i = 1; i <= m; ++i) {
    obs.x(i) = r.x[static_cast<size_t>(i - 1)];
    obs.y(i) = r.y[static_cast<size_t>(i - 1)];
    obs.w(i) = 1.0f / (r.s[static_cast<size_t>(i - 1)] * r.s[static_cast<size_t>(i - 1)]);
  }
  LSQ_State_Vector_Type vs;
  vs.n_params = 5;
  const float values[5] = {static_cast<float>(r.start[0]), static_cast<float>(r.start[1]), 99.0f,
                           static_cast<float>(r.start[2]), static_cast<float>(r.start[3])};
  const int codes[5] = {1, 2, 0, 3, 4};
  for (int j = 1; j <= 5; ++j) {
    vs.values(j) = values[j - 1];
    vs.codes(j) = static_cast<std::int16_t>(codes[j - 1]);
    vs.names(j) = fixed_text("p" + std::to_string(j), LSQ_Name_Length);
  }
  Marquardt_State_Function model = [](int, float x, float& yc, LSQ_State_Vector_Type& v, std::optional<bool> der) {
    Array1<float> p{v.values(1), v.values(2), v.values(4), v.values(5)};
    Array1<float> d(4);
    gauss_model(0, x, yc, p, &d);
    if (der.value_or(false)) {
      v.derivatives(1) = d(1);
      v.derivatives(2) = d(2);
      v.derivatives(3) = 1.0e6f;  // a fixed parameter's entry is never read
      v.derivatives(4) = d(3);
      v.derivatives(5) = d(4);
    }
  };
  LSQ_Conditions_Type c;
  c.max_cycles = 40;
  const int lun = 74;
  ASSERT_EQ(io::open_unit_memory(lun), io::io_ok);
  float chi2 = 0;
  Marquardt_Fit_V2(model, obs, c, vs, lun, chi2);
  io::close_unit(lun);
  EXPECT_TRUE(c.converged);
  EXPECT_NEAR(chi2, r.chi2, 1e-4 * r.chi2);
  const int at[4] = {1, 2, 4, 5};
  // This variant keeps the values before the converging cycle's step (a
  // chi-square change below 1e-6 relative): within 2 % of a sigma.
  for (int k = 0; k < 4; ++k) {
    const double want = r.solution[static_cast<size_t>(k)];
    const double ws = r.sigma[static_cast<size_t>(k)];
    EXPECT_NEAR(vs.values(at[k]), want, 0.02 * ws) << k;
    EXPECT_NEAR(vs.std_devs(at[k]), ws, 1e-3 * ws) << k;
  }
  EXPECT_EQ(vs.std_devs(3), 0.0f);
}

// Started at the solution of a strongly correlated straight line (x = 10..14,
// r = 60/sqrt(5 x 730)), the fit converges in its second cycle.  The final
// pass makes no step, so the sigmas are those of that cycle, damped by its
// lambda: with the scaled matrix [[1+l, r], [r, 1+l]] and J^T J =
// [[5, 60], [60, 730]] / s^2, sigma_k = s sqrt((1+l)/((1+l)^2 - r^2) / A_kk),
// A = (5, 730); undamped (l = 0) they would be s sqrt(730/50), s sqrt(5/50).
TEST(MarquardtFit, StateVectorVariantSigmasAtConvergenceAreThoseOfTheLastStep) {
  const float s = 0.2f;
  const double xs[5] = {10, 11, 12, 13, 14};
  const double ys[5] = {21.1, 22.8, 25.3, 26.9, 29.2};
  double sy = 0, sxy = 0;
  for (int i = 0; i < 5; ++i) {
    sy += ys[i];
    sxy += xs[i] * ys[i];
  }
  const double b = (5 * sxy - 60 * sy) / 50.0;  // normal equations
  const double a = (sy - 60 * b) / 5.0;
  LSQ_Observations_Type obs;
  obs.nobs = 5;
  obs.x = Array1<float>(5);
  obs.y = Array1<float>(5);
  obs.w = Array1<float>(5, 1.0f / (s * s));
  obs.yc = Array1<float>(5);
  for (int i = 1; i <= 5; ++i) {
    obs.x(i) = static_cast<float>(xs[i - 1]);
    obs.y(i) = static_cast<float>(ys[i - 1]);
  }
  LSQ_State_Vector_Type vs;
  vs.n_params = 2;
  vs.values(1) = static_cast<float>(a);
  vs.values(2) = static_cast<float>(b);
  vs.codes(1) = 1;
  vs.codes(2) = 2;
  Marquardt_State_Function model = [](int, float x, float& yc, LSQ_State_Vector_Type& v, std::optional<bool> der) {
    yc = v.values(1) + v.values(2) * x;
    if (der.value_or(false)) {
      v.derivatives(1) = 1.0f;
      v.derivatives(2) = x;
    }
  };
  LSQ_Conditions_Type c;
  c.max_cycles = 10;
  const int lun = 76;
  ASSERT_EQ(io::open_unit_memory(lun), io::io_ok);
  float chi2 = 0;
  Array1<std::string> progress(20, std::string(180, ' '));
  Marquardt_Fit_V2(model, obs, c, vs, lun, chi2, &progress);
  io::close_unit(lun);
  ASSERT_TRUE(c.converged);
  // Cycle 1 leaves lambda 1e-4 (0.001 / 10), the damping of cycle 2.
  EXPECT_NE(progress(1).find("  Marquardt-Lambda:       0.000100  Ntrials:   1"), std::string::npos) << progress(1);
  EXPECT_EQ(progress(2).rfind(" => Convergence reached!", 0), 0u) << progress(2);
  const double l = 1.0e-4, r2 = 3600.0 / 3650.0;
  const double damped = (1 + l) / ((1 + l) * (1 + l) - r2);
  const double sa = s * std::sqrt(damped / 5.0);
  const double sb = s * std::sqrt(damped / 730.0);
  EXPECT_NEAR(vs.std_devs(1), sa, 1e-3 * sa);
  EXPECT_NEAR(vs.std_devs(2), sb, 1e-3 * sb);
  EXPECT_LT(vs.std_devs(1), 0.995 * s * std::sqrt(730.0 / 50.0));  // not the undamped value
}

// Box constraints: a step that changes a parameter by more than the box
// (10 % of its old value) is undone; the change is measured against the
// signed value, so a negative parameter, or one of size 1e-7 or less, is
// never put back.  y = a x with a from 1 to data of slope 10 asks 900 %;
// the undamped step of one cycle is (slope - a) / (1 + lambda), lambda 0.001.
TEST(MarquardtFit, BoxUndoesLargeStepsOfPositiveParametersOnly) {
  const struct {
    float start, slope;
    bool restored;
  } cases[] = {{1.0f, 10.0f, true},     {-1.0f, -10.0f, false}, {-1.0f, 10.0f, false},
               {1.0f, 1.05f, false},    {2.0f, -3.0f, true},    {1.0e-7f, 10.0f, false},
               {-1.0e-3f, 10.0f, false}};
  for (const auto& k : cases) {
    for (int variant : {1, 2}) {
      SCOPED_TRACE(testing::Message() << k.start << " to slope " << k.slope << ", variant " << variant);
      const int m = 5;
      Array1<float> x(m), y(m), w(m, 1.0f), yc(m);
      for (int i = 1; i <= m; ++i) x(i) = static_cast<float>(i), y(i) = k.slope * static_cast<float>(i);
      LSQ_State_Vector_Type vs;
      vs.n_params = 1;
      vs.names(1) = fixed_text("Slope", LSQ_Name_Length);
      vs.codes(1) = 1;
      vs.values(1) = k.start;
      LSQ_Conditions_Type c;
      c.max_cycles = 1;
      c.constrained = true;
      c.max_change_pct = 10.0f;
      const int lun = 74;
      ASSERT_EQ(io::open_unit_memory(lun), io::io_ok);
      float chi2 = 0;
      if (variant == 1) {
        Marquardt_Function model = [](int, float xv, float& v, const Array1<float>& a, Array1<float>* der) {
          v = a(1) * xv;
          if (der != nullptr) (*der)(1) = xv;
        };
        Marquardt_Fit_V1(model, x, y, w, yc, m, c, vs, lun, chi2);
      } else {
        LSQ_Observations_Type obs;
        obs.nobs = m;
        obs.x = x;
        obs.y = y;
        obs.w = w;
        obs.yc = yc;
        Marquardt_State_Function model = [](int, float xv, float& v, LSQ_State_Vector_Type& s,
                                            std::optional<bool> der) {
          v = s.values(1) * xv;
          if (der.value_or(false)) s.derivatives(1) = xv;
        };
        Marquardt_Fit_V2(model, obs, c, vs, lun, chi2);
      }
      const std::string listing = io::memory_contents(lun);
      io::close_unit(lun);
      EXPECT_EQ(listing.find(" => Some parameters have been restored to their initial value ") != std::string::npos,
                k.restored)
          << listing;
      EXPECT_EQ(listing.find("Slope-* ") != std::string::npos, k.restored) << listing;
      const float moved = k.start + (k.slope - k.start) / 1.001f;
      EXPECT_NEAR(vs.values(1), k.restored ? k.start : moved, 1e-4f * std::fabs(k.slope));
    }
  }
}

// A model that jumps away from the data at any point but the start makes
// every trial worse, however small its step: the cycle ends on its trial
// limit, 40 trials up to 2000 observations, 20 above.
TEST(MarquardtFit, TrialLimitDependsOnTheNumberOfObservations) {
  for (int nobs : {2000, 2001}) {
    Array1<float> x(nobs, 0.0f), y(nobs, 5.0f), w(nobs, 1.0f), yc(nobs);
    Marquardt_Function model = [](int, float, float& v, const Array1<float>& a, Array1<float>* der) {
      v = a(1) == 0.0f ? 0.0f : a(1) + 100.0f;
      if (der != nullptr) (*der)(1) = 1.0f;
    };
    LSQ_Conditions_Type c;
    c.n_free = 1;
    Array1<float> a{0.0f}, sa(1);
    float lambda = 1.0e-19f;  // low enough that lambda stays below 1e20 for 40 trials
    float chi2 = 0;
    int ifail = -1, ntrials = -1;
    size_lsq_storage(1, 1);
    Curfit_V1(model, x, y, w, nobs, c, a, sa, lambda, yc, chi2, ifail, ntrials);
    EXPECT_EQ(ifail, 1);
    EXPECT_EQ(ntrials, nobs <= 2000 ? 40 : 20);
    EXPECT_EQ(a(1), 0.0f);  // nothing accepted
  }
}

// A fit that every trial makes worse lists the diagonal of its curvature
// matrix, sum w (dyc/da)^2, in F16.6: with a slope of 2^17 over 8 points of
// unit weight 2^37 = 137438953472, too wide for the field (sixteen stars),
// and 1.5 for a slope of 0.5 over 6 points.
TEST(MarquardtFit, DivergenceListsTheCurvatureDiagonal) {
  const struct {
    int nobs;
    float slope;
    const char* tail;
  } cases[] = {{8, 131072.0f, "(  1,  1)****************"}, {6, 0.5f, "(  1,  1)        1.500000"}};
  for (const auto& k : cases) {
    Array1<float> x(k.nobs, 0.0f), y(k.nobs, 5.0f), w(k.nobs, 1.0f), yc(k.nobs);
    const float slope = k.slope;
    Marquardt_Function model = [slope](int, float, float& v, const Array1<float>& a, Array1<float>* der) {
      v = a(1) == 0.0f ? 0.0f : a(1) + 100.0f;
      if (der != nullptr) (*der)(1) = slope;
    };
    LSQ_State_Vector_Type vs;
    vs.n_params = 1;
    vs.names(1) = fixed_text("Height", LSQ_Name_Length);
    vs.codes(1) = 1;
    LSQ_Conditions_Type c;
    c.max_cycles = 3;
    const int lun = 75;
    ASSERT_EQ(io::open_unit_memory(lun), io::io_ok);
    float chi2 = 0;
    Marquardt_Fit_V1(model, x, y, w, yc, k.nobs, c, vs, lun, chi2);
    const std::string out = io::memory_contents(lun);
    io::close_unit(lun);
    EXPECT_FALSE(c.converged);
    const size_t at = out.find(" =>  Diagonal elements of LSQ-matrix before inversion");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_NE(out.find(std::string("Height  ") + k.tail + "\n", at), std::string::npos) << out;
  }
}

// A cycle's parameter rows (a25,i6,a,5f16.6): a value that fills its sixteen
// columns joins the one before it, one too wide is sixteen asterisks.
TEST(MarquardtFit, CycleRowsKeepTheirFields) {
  LSQ_State_Vector_Type vs;
  vs.n_params = 2;
  vs.codes(1) = 0;  // fixed: no row
  vs.codes(2) = 1;
  vs.values(2) = -12345678.0f;  // "-12345678.000000", sixteen characters
  vs.std_devs(2) = 2.0f;
  Free_Parameter_Names = Array1<std::string>(1, fixed_text("Scale", 40));
  Shifts = Array1<float>(2, 0.0f);
  New_Values = Array1<float>(2, 0.0f);
  Shifts(2) = 1.0e10f;  // too wide for F16.6, and so is shift/sigma
  New_Values(2) = 0.25f;
  const int lun = 76;
  ASSERT_EQ(io::open_unit_memory(lun), io::io_ok);
  Output_Cyc(3, lun, 1.5f, vs);
  const std::string out = io::memory_contents(lun);
  io::close_unit(lun);
  // The name and its blank right-justified in 25 columns.
  const std::string row = std::string(19, ' ') + "Scale " + "     2 " + "-12345678.000000" +
                          std::string(16, '*') + "        0.250000        2.000000" + std::string(16, '*') + "\n";
  EXPECT_NE(out.find(" => Cycle No.:    3  Chi2 =      1.500000\n"), std::string::npos) << out;
  EXPECT_NE(out.find(row), std::string::npos) << out;
}

// Weighting code 1 weighs by 1/|yc|: a negative model value gives a positive
// weight; yc = 0 keeps the caller's weight.
TEST(MarquardtFit, WeightsFromCalculatedValuesArePositive) {
  Array1<float> x{1.0f, 2.0f, 3.0f}, y{-4.0f, 0.0f, 2.0f}, w{7.0f, 7.0f, 7.0f}, yc(3);
  Marquardt_Function model = [](int i, float, float& v, const Array1<float>& a, Array1<float>* der) {
    const float base[3] = {-4.0f, 0.0f, 2.0f};
    v = base[i - 1] * a(1);
    if (der != nullptr) (*der)(1) = base[i - 1];
  };
  LSQ_Conditions_Type c;
  c.n_free = 1;
  c.weighting = 1;
  Array1<float> a{1.0f}, sa(1);
  float lambda = 0.001f, chi2 = 0;
  int ifail = -1, ntrials = -1;
  Curfit_V1(model, x, y, w, 3, c, a, sa, lambda, yc, chi2, ifail, ntrials);
  EXPECT_EQ(ifail, 0);
  EXPECT_FLOAT_EQ(w(1), 0.25f);
  EXPECT_FLOAT_EQ(w(2), 7.0f);
  EXPECT_FLOAT_EQ(w(3), 0.5f);
  // alpha = 0.25 * 16 + 7 * 0 + 0.5 * 4 = 6: sigma = sqrt(1/6) at lambda 0.
  EXPECT_FLOAT_EQ(Curvature_Matrix(1, 1), 6.0f);
}

}  // namespace korv_optimization_lsq_marquardt_test

}  // namespace korv
