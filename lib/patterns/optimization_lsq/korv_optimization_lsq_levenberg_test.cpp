#include "korv_optimization_lsq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "korv_io_units.h"

namespace korv {
namespace korv_optimization_lsq_levenberg_test {

// Residuals and Jacobian of a test problem in double, handed to the drivers
// in single precision.
struct Problem {
  const char* name;
  int m;
  int n;
  std::vector<double> start;
  std::vector<double> solution;  // published minimiser
  void (*f)(int m, const double* x, double* r, double* jac);  // jac(i + m j) or null
};

// More, Garbow & Hillstrom, ACM TOMS 7 (1981) 17: problems 1, 13 and 12.
void rosenbrock(int, const double* x, double* r, double* j) {
  r[0] = 10.0 * (x[1] - x[0] * x[0]);
  r[1] = 1.0 - x[0];
  if (j) {
    j[0] = -20.0 * x[0];
    j[1] = -1.0;
    j[2] = 10.0;
    j[3] = 0.0;
  }
}

void powell_singular(int, const double* x, double* r, double* j) {
  const double s5 = std::sqrt(5.0);
  const double s10 = std::sqrt(10.0);
  r[0] = x[0] + 10.0 * x[1];
  r[1] = s5 * (x[2] - x[3]);
  r[2] = (x[1] - 2.0 * x[2]) * (x[1] - 2.0 * x[2]);
  r[3] = s10 * (x[0] - x[3]) * (x[0] - x[3]);
  if (j) {
    for (int k = 0; k < 16; ++k) j[k] = 0.0;
    j[0 + 4 * 0] = 1.0;
    j[0 + 4 * 1] = 10.0;
    j[1 + 4 * 2] = s5;
    j[1 + 4 * 3] = -s5;
    j[2 + 4 * 1] = 2.0 * (x[1] - 2.0 * x[2]);
    j[2 + 4 * 2] = -4.0 * (x[1] - 2.0 * x[2]);
    j[3 + 4 * 0] = 2.0 * s10 * (x[0] - x[3]);
    j[3 + 4 * 3] = -2.0 * s10 * (x[0] - x[3]);
  }
}

void box3d(int m, const double* x, double* r, double* j) {
  for (int i = 0; i < m; ++i) {
    const double t = 0.1 * (i + 1);
    const double e1 = std::exp(-t * x[0]);
    const double e2 = std::exp(-t * x[1]);
    const double c = std::exp(-t) - std::exp(-10.0 * t);
    r[i] = e1 - e2 - x[2] * c;
    if (j) {
      j[i] = -t * e1;
      j[i + m] = t * e2;
      j[i + 2 * m] = -c;
    }
  }
}

LM_Der_Function der_of(const Problem& p) {
  return [&p](int m, int n, const Array1<float>& x, Array1<float>& fvec, Array2<float>& fjac, int& iflag) {
    std::vector<double> xd(static_cast<size_t>(n)), r(static_cast<size_t>(m)), jd(static_cast<size_t>(m) * n);
    for (int k = 0; k < n; ++k) xd[static_cast<size_t>(k)] = x(k + 1);
    p.f(m, xd.data(), r.data(), jd.data());
    if (iflag == 1) {
      for (int i = 1; i <= m; ++i) fvec(i) = static_cast<float>(r[static_cast<size_t>(i - 1)]);
    } else if (iflag == 2) {
      for (int k = 1; k <= n; ++k) {
        for (int i = 1; i <= m; ++i) fjac(i, k) = static_cast<float>(jd[static_cast<size_t>(i - 1 + m * (k - 1))]);
      }
    }
  };
}

LM_Dif_Function dif_of(const Problem& p) {
  return [&p](int m, int n, const Array1<float>& x, Array1<float>& fvec, int& iflag) {
    std::vector<double> xd(static_cast<size_t>(n)), r(static_cast<size_t>(m));
    for (int k = 0; k < n; ++k) xd[static_cast<size_t>(k)] = x(k + 1);
    p.f(m, xd.data(), r.data(), nullptr);
    if (iflag == 1) {
      for (int i = 1; i <= m; ++i) fvec(i) = static_cast<float>(r[static_cast<size_t>(i - 1)]);
    }
  };
}

LSQ_State_Vector_Type state_of(const std::vector<double>& start) {
  LSQ_State_Vector_Type vs;
  vs.n_params = static_cast<int>(start.size());
  for (int j = 1; j <= vs.n_params; ++j) {
    vs.values(j) = static_cast<float>(start[static_cast<size_t>(j - 1)]);
    vs.codes(j) = static_cast<std::int16_t>(j);
    vs.names(j) = fixed_text("p" + std::to_string(j), LSQ_Name_Length);
  }
  return vs;
}

const std::vector<Problem>& mgh_problems() {
  static const std::vector<Problem> p = {
      {"Rosenbrock", 2, 2, {-1.2, 1.0}, {1.0, 1.0}, rosenbrock},
      {"Powell singular", 4, 4, {3.0, -1.0, 0.0, 1.0}, {0.0, 0.0, 0.0, 0.0}, powell_singular},
      {"Box 3-D", 10, 3, {0.0, 10.0, 20.0}, {1.0, 10.0, 1.0}, box3d},
  };
  return p;
}

// Each problem's published minimum is a zero sum of squares at the listed
// point (the Powell function only approaches its singular minimum slowly).
// The tolerance is the smallest that 32-bit reals can meet, 2^-23.
TEST(LevenbergMarquardt, MoreGarbowHillstromMinimaByAllThreeDrivers) {
  for (const auto& p : mgh_problems()) {
    const double xtol = p.name == std::string("Powell singular") ? 2e-2 : 2e-3;
    for (int driver = 0; driver < 3; ++driver) {
      SCOPED_TRACE(testing::Message() << p.name << " driver " << driver);
      LSQ_Conditions_Type c;
      c.n_free = p.n;
      c.max_cycles = 2000;
      c.tolerance = std::numeric_limits<float>::epsilon();
      float chi2 = -1.0f;
      std::string msg(200, ' ');
      Array1<float> x(p.n);
      if (driver == 2) {
        for (int k = 1; k <= p.n; ++k) x(k) = static_cast<float>(p.start[static_cast<size_t>(k - 1)]);
        Array1<float> sx(p.n);
        LM_Derv(der_of(p), p.m, c, x, sx, chi2, false, msg);
      } else {
        auto vs = state_of(p.start);
        if (driver == 0) {
          LM_Der(der_of(p), p.m, c, vs, chi2, false, msg);
        } else {
          LM_Dif(dif_of(p), p.m, c, vs, chi2, msg);
        }
        for (int k = 1; k <= p.n; ++k) x(k) = vs.values(k);
      }
      for (int k = 1; k <= p.n; ++k) EXPECT_NEAR(x(k), p.solution[static_cast<size_t>(k - 1)], xtol) << k;
      EXPECT_LT(chi2, 1.0e-6f);
      EXPECT_TRUE(c.converged) << msg;
      EXPECT_NE(msg.find("Convergence reached"), std::string::npos) << msg;
    }
  }
}

// Straight line through x = 0..4 with residuals (y - a - b x)/s: J^T J =
// [[5, 10], [10, 30]]/s^2, so by hand sigma(a) = s sqrt(30/50) and
// sigma(b) = s sqrt(5/50); chi2 is that of the normal-equation solution.
struct Line_Data {
  std::vector<float> x{0, 1, 2, 3, 4};
  std::vector<float> y;
  float s;
};

LM_Der_Function line_model(const Line_Data& d) {
  return [&d](int m, int, const Array1<float>& x, Array1<float>& fvec, Array2<float>& fjac, int& iflag) {
    for (int i = 1; i <= m; ++i) {
      const float xi = d.x[static_cast<size_t>(i - 1)];
      if (iflag == 1) fvec(i) = (d.y[static_cast<size_t>(i - 1)] - x(1) - x(2) * xi) / d.s;
      if (iflag == 2) {
        fjac(i, 1) = -1.0f / d.s;
        fjac(i, 2) = -xi / d.s;
      }
    }
  };
}

double line_chi2(const Line_Data& d) {
  double sy = 0, sxy = 0;
  for (int i = 0; i < 5; ++i) {
    sy += d.y[static_cast<size_t>(i)];
    sxy += d.x[static_cast<size_t>(i)] * d.y[static_cast<size_t>(i)];
  }
  const double b = (5 * sxy - 10 * sy) / 50.0;
  const double a = (sy - 10 * b) / 5.0;
  double ss = 0;
  for (int i = 0; i < 5; ++i) {
    const double r = (d.y[static_cast<size_t>(i)] - a - b * d.x[static_cast<size_t>(i)]) / d.s;
    ss += r * r;
  }
  return ss / 3.0;
}

// Conditions of the straight-line fits: both parameters free.
LSQ_Conditions_Type line_conditions() {
  LSQ_Conditions_Type c;
  c.n_free = 2;
  c.max_cycles = 100;
  c.tolerance = 1.0e-6f;
  return c;
}

TEST(LevenbergMarquardt, SigmasFromTheInverseCurvatureMatrix) {
  const Line_Data cases[] = {
      {{0, 1, 2, 3, 4}, {1.1f, 2.9f, 5.2f, 6.8f, 9.1f}, 0.1f},   // chi2 above 1
      {{0, 1, 2, 3, 4}, {1.01f, 2.99f, 5.0f, 7.0f, 9.0f}, 0.5f},  // chi2 below 1
  };
  for (const auto& d : cases) {
    const double chi2_hand = line_chi2(d);
    const double sa = d.s * std::sqrt(0.6);
    const double sb = d.s * std::sqrt(0.1);
    SCOPED_TRACE(testing::Message() << "chi2 " << chi2_hand);
    LSQ_Conditions_Type c = line_conditions();
    std::string msg(200, ' ');
    float chi2 = 0;
    auto vs = state_of({0.0, 0.0});
    LM_Der(line_model(d), 5, c, vs, chi2, false, msg);
    EXPECT_NEAR(chi2, chi2_hand, 1e-4 * chi2_hand);
    EXPECT_NEAR(vs.std_devs(1), sa, 1e-4 * sa);
    EXPECT_NEAR(vs.std_devs(2), sb, 1e-4 * sb);
    EXPECT_FALSE(LSQ_Error_Flag);
    // The driver's curvature matrix is J^T J.
    EXPECT_NEAR(Curvature_Matrix(1, 1), 5 / (d.s * d.s), 1e-4 * 5 / (d.s * d.s));
    EXPECT_NEAR(Curvature_Matrix(1, 2), 10 / (d.s * d.s), 1e-4 * 10 / (d.s * d.s));
    EXPECT_NEAR(Curvature_Matrix(2, 2), 30 / (d.s * d.s), 1e-4 * 30 / (d.s * d.s));

    Array1<float> x{0.0f, 0.0f};
    Array1<float> sx(2);
    LM_Derv(line_model(d), 5, c, x, sx, chi2, false, msg);
    const double f = std::sqrt(std::max(chi2_hand, 1.0));
    EXPECT_NEAR(sx(1), sa * f, 1e-4 * sa * f);
    EXPECT_NEAR(sx(2), sb * f, 1e-4 * sb * f);
    // LM_Derv leaves the correlation matrix: r = 10 / sqrt(5 * 30), negated.
    EXPECT_NEAR(Scaled_Inverse_Matrix(1, 2), -10.0 / std::sqrt(150.0), 1e-4);
    EXPECT_NEAR(Scaled_Inverse_Matrix(1, 1), 1.0, 1e-5);
  }
}

// The drivers keep to their own module storage: the values and shifts are
// the Marquardt fits' (and box_constraints'), and LM_Derv, which has no
// parameter names, leaves the names of the free variables as the last fit
// that named them left them.
TEST(LevenbergMarquardt, DriversLeaveTheStorageOfOtherFits) {
  const Line_Data d{{0, 1, 2, 3, 4}, {1.1f, 2.9f, 5.2f, 6.8f, 9.1f}, 0.1f};
  const LM_Der_Function der = line_model(d);
  const LM_Dif_Function dif = [&der](int m, int n, const Array1<float>& x, Array1<float>& fvec, int& iflag) {
    Array2<float> none(m, n);
    der(m, n, x, fvec, none, iflag);
  };
  for (int driver = 0; driver < 3; ++driver) {
    SCOPED_TRACE(driver == 0 ? "LM_Der" : driver == 1 ? "LM_Dif" : "LM_Derv");
    size_lsq_storage(2, 3);
    Free_Parameter_Names(1) = fixed_text("scale", LSQ_Name_Length);
    Free_Parameter_Names(2) = fixed_text("zero", LSQ_Name_Length);
    for (int j = 1; j <= 3; ++j) {
      New_Values(j) = 10.0f * j;
      Shifts(j) = 0.5f * j;
    }
    LSQ_Conditions_Type c = line_conditions();
    std::string msg(200, ' ');
    float chi2 = 0;
    auto vs = state_of({0.0, 0.0});
    if (driver == 0) LM_Der(der, 5, c, vs, chi2, false, msg);
    if (driver == 1) LM_Dif(dif, 5, c, vs, chi2, msg);
    if (driver == 2) {
      Array1<float> x{0.0f, 0.0f};
      Array1<float> sx(2);
      LM_Derv(der, 5, c, x, sx, chi2, false, msg);
    }
    EXPECT_NE(msg.find("Convergence reached"), std::string::npos) << msg;
    ASSERT_EQ(New_Values.size(), 3);
    ASSERT_EQ(Shifts.size(), 3);
    for (int j = 1; j <= 3; ++j) {
      EXPECT_EQ(New_Values(j), 10.0f * j) << j;
      EXPECT_EQ(Shifts(j), 0.5f * j) << j;
    }
    ASSERT_EQ(Free_Parameter_Names.size(), 2);
    // LM_Der and LM_Dif name the free variables after the state vector.
    EXPECT_EQ(std::string(trimmed(Free_Parameter_Names(1))), driver == 2 ? "scale" : "p1");
    EXPECT_EQ(std::string(trimmed(Free_Parameter_Names(2))), driver == 2 ? "zero" : "p2");
  }
}

// Both analytical drivers evaluate the residuals at the start values before
// the core runs (and the core evaluates that point again): the model sees two
// residual calls at the start before the first Jacobian call.
TEST(LevenbergMarquardt, AnalyticalDriversEvaluateTheStartFirst) {
  const Line_Data d{{0, 1, 2, 3, 4}, {1.1f, 2.9f, 5.2f, 6.8f, 9.1f}, 0.1f};
  struct Call {
    int iflag;
    float x1, x2;
  };
  std::vector<Call> calls;
  const LM_Der_Function line = line_model(d);
  const LM_Der_Function model = [&](int m, int n, const Array1<float>& x, Array1<float>& fvec, Array2<float>& fjac,
                                    int& iflag) {
    calls.push_back({iflag, x(1), x(2)});
    line(m, n, x, fvec, fjac, iflag);
  };
  for (const bool plain_vector : {false, true}) {
    SCOPED_TRACE(plain_vector ? "LM_Derv" : "LM_Der");
    calls.clear();
    LSQ_Conditions_Type c{};
    c.n_free = 2, c.max_cycles = 100, c.tolerance = 1.0e-6f;
    std::string msg(200, ' ');
    float chi2 = 0;
    if (plain_vector) {
      Array1<float> x{0.5f, 1.5f};
      Array1<float> sx(2);
      LM_Derv(model, 5, c, x, sx, chi2, false, msg);
    } else {
      auto vs = state_of({0.5, 1.5});
      LM_Der(model, 5, c, vs, chi2, false, msg);
    }
    ASSERT_GE(calls.size(), 3u);
    for (size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(calls[k].iflag, 1) << k;
      EXPECT_EQ(calls[k].x1, 0.5f) << k;
      EXPECT_EQ(calls[k].x2, 1.5f) << k;
    }
    EXPECT_EQ(calls[2].iflag, 2);
  }
}

// Data sets fitted once by scipy.optimize.least_squares (method 'lm'),
// testdata/make_scipy_lm_reference.py.
struct Reference {
  std::string model;
  std::vector<double> start, solution, sigma;
  double chi2 = 0;
  std::vector<float> x, y, s;
};

std::vector<double> numbers(std::istringstream& in) {
  std::vector<double> v;
  double d;
  while (in >> d) v.push_back(d);
  return v;
}

std::vector<Reference> read_references() {
  std::ifstream f(std::string(KORV_TEST_DATA_DIR) + "/scipy_lm_reference.txt");
  std::vector<Reference> out;
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "model") {
      out.emplace_back();
      in >> out.back().model;
    } else if (key == "start") {
      out.back().start = numbers(in);
    } else if (key == "solution") {
      out.back().solution = numbers(in);
    } else if (key == "sigma") {
      out.back().sigma = numbers(in);
    } else if (key == "chi2") {
      in >> out.back().chi2;
    } else if (key == "points") {
      int m = 0;
      in >> m;
      for (int i = 0; i < m && std::getline(f, line); ++i) {
        std::istringstream p(line);
        float a, b, c;
        p >> a >> b >> c;
        out.back().x.push_back(a);
        out.back().y.push_back(b);
        out.back().s.push_back(c);
      }
    }
  }
  return out;
}

// Model value and derivatives of the reference models.
void reference_model(const std::string& model, const Array1<float>& p, float x, float& v, float* d) {
  if (model == "decay") {
    const float e = std::exp(-p(2) * x);
    v = p(1) * e + p(3);
    d[0] = e;
    d[1] = -p(1) * x * e;
    d[2] = 1.0f;
  } else {
    const float u = (x - p(2)) / p(3);
    const float g = std::exp(-0.5f * u * u);
    v = p(1) * g + p(4);
    d[0] = g;
    d[1] = p(1) * g * u / p(3);
    d[2] = p(1) * g * u * u / p(3);
    d[3] = 1.0f;
  }
}

TEST(LevenbergMarquardt, NoisyFixturesMatchScipy) {
  const auto refs = read_references();
  ASSERT_EQ(refs.size(), 2u);
  for (const auto& r : refs) {
    SCOPED_TRACE(r.model);
    const int m = static_cast<int>(r.x.size());
    const int n = static_cast<int>(r.start.size());
    LM_Der_Function der = [&r](int mm, int nn, const Array1<float>& p, Array1<float>& fvec, Array2<float>& fjac,
                               int& iflag) {
      float d[4];
      for (int i = 1; i <= mm; ++i) {
        float v;
        reference_model(r.model, p, r.x[static_cast<size_t>(i - 1)], v, d);
        const float s = r.s[static_cast<size_t>(i - 1)];
        if (iflag == 1) fvec(i) = (r.y[static_cast<size_t>(i - 1)] - v) / s;
        if (iflag == 2) {
          for (int k = 1; k <= nn; ++k) fjac(i, k) = -d[k - 1] / s;
        }
      }
    };
    LM_Dif_Function dif = [&der](int mm, int nn, const Array1<float>& p, Array1<float>& fvec, int& iflag) {
      Array2<float> unused;
      der(mm, nn, p, fvec, unused, iflag);
    };
    for (int driver = 0; driver < 3; ++driver) {
      SCOPED_TRACE(driver);
      LSQ_Conditions_Type c;
      c.n_free = n;
      c.max_cycles = 1000;
      c.tolerance = 1.0e-6f;
      std::string msg(200, ' ');
      float chi2 = 0;
      Array1<float> x(n), sx(n);
      if (driver == 2) {
        for (int k = 1; k <= n; ++k) x(k) = static_cast<float>(r.start[static_cast<size_t>(k - 1)]);
        LM_Derv(der, m, c, x, sx, chi2, false, msg);
      } else {
        auto vs = state_of(r.start);
        if (driver == 0) {
          LM_Der(der, m, c, vs, chi2, false, msg);
        } else {
          LM_Dif(dif, m, c, vs, chi2, msg);
        }
        for (int k = 1; k <= n; ++k) {
          x(k) = vs.values(k);
          sx(k) = vs.std_devs(k);
        }
      }
      EXPECT_TRUE(c.converged) << msg;
      EXPECT_NEAR(chi2, r.chi2, 1e-4 * r.chi2);
      const double f = driver == 2 ? std::sqrt(std::max(r.chi2, 1.0)) : 1.0;
      const double stol = driver == 1 ? 1e-3 : 1e-4;  // differences: a Jacobian good to ~1e-4
      for (int k = 1; k <= n; ++k) {
        const double want = r.solution[static_cast<size_t>(k - 1)];
        EXPECT_NEAR(x(k), want, 1e-4 * std::max(1.0, std::fabs(want))) << k;
        const double ws = r.sigma[static_cast<size_t>(k - 1)] * f;
        EXPECT_NEAR(sx(k), ws, stol * ws) << k;
      }
    }
  }
}

TEST(LevenbergMarquardt, ImproperInputIsRefused) {
  Line_Data d{{0, 1, 2, 3, 4}, {1, 3, 5, 7, 9}, 1.0f};
  struct Case {
    int n;
    int m;
    float tol;
    int max_cycles;
  } cases[] = {{0, 5, 1e-5f, 100}, {6, 5, 1e-5f, 100}, {2, 5, -1e-5f, 100}, {2, 1, 0.0f, 100}, {2, 5, 1e-5f, 0}};
  for (const auto& t : cases) {
    SCOPED_TRACE(testing::Message() << t.n << " " << t.m << " " << t.tol << " " << t.max_cycles);
    LSQ_Conditions_Type c;
    c.n_free = t.n;
    c.tolerance = t.tol;
    c.max_cycles = t.max_cycles;
    c.converged = true;
    auto vs = state_of({0.5, 0.25});
    std::string msg(200, 'x');
    float chi2 = 0;
    LM_Der(line_model(d), t.m, c, vs, chi2, false, msg);
    EXPECT_EQ(msg.find("Improper input parameters in LM-optimization"), 0u) << msg;
    EXPECT_EQ(chi2, 1.0e35f);
    EXPECT_FALSE(c.converged);
    EXPECT_EQ(vs.values(1), 0.5f);
    EXPECT_EQ(vs.values(2), 0.25f);
  }
  // A tolerance of exactly 0 is accepted (the core stops on its own tests).
  LSQ_Conditions_Type c;
  c.n_free = 2;
  c.max_cycles = 100;
  auto vs = state_of({0.5, 0.25});
  std::string msg(200, ' ');
  float chi2 = 0;
  LM_Der(line_model(d), 5, c, vs, chi2, false, msg);
  EXPECT_EQ(msg.find("Improper"), std::string::npos) << msg;
  EXPECT_NEAR(vs.values(1), 1.0f, 1e-5);
  EXPECT_NEAR(vs.values(2), 2.0f, 1e-5);
}

TEST(LevenbergMarquardt, EvaluationLimitIsRaisedForDifferencesAndPlainVectors) {
  const Problem& box = mgh_problems()[2];
  for (int given : {0, 14, 15}) {
    const int expect_dif = given < 15 ? 800 : 15;
    const int expect_derv = given < 15 ? 400 : 15;
    LSQ_Conditions_Type c;
    c.n_free = 3;
    c.tolerance = 1e-5f;
    c.max_cycles = given;
    auto vs = state_of(box.start);
    std::string msg(200, ' ');
    float chi2 = 0;
    LM_Dif(dif_of(box), box.m, c, vs, chi2, msg);
    EXPECT_EQ(c.max_cycles, expect_dif);
    c.max_cycles = given;
    Array1<float> x{0.0f, 10.0f, 20.0f};
    Array1<float> sx(3);
    LM_Derv(der_of(box), box.m, c, x, sx, chi2, false, msg);
    EXPECT_EQ(c.max_cycles, expect_derv);
  }
  // LM_Der passes max_cycles as it stands: 3 evaluations stop short.
  const Problem& rosen = mgh_problems()[0];
  LSQ_Conditions_Type c;
  c.n_free = 2;
  c.tolerance = 1e-7f;
  c.max_cycles = 3;
  auto vs = state_of(rosen.start);
  std::string msg(200, ' ');
  float chi2 = 0;
  LM_Der(der_of(rosen), 2, c, vs, chi2, false, msg);
  EXPECT_EQ(c.max_cycles, 3);
  EXPECT_FALSE(c.converged);
  EXPECT_EQ(std::string(trimmed(msg)),
            "Convergence NOT reached: Number of calls to model function with iflag=1 has reached      3");
}

// A parameter the residuals do not depend on has no standard deviation: the
// marker, never ~1.  Two parameters that always act together leave the
// scaled matrix C + 1e-5 I (C of correlation 1 between them): by hand
// sigma = sqrt(1/(2e-5) / alpha(1,1)) = sqrt(50000/500) = 10, a flag of its own.
TEST(LevenbergMarquardt, UndeterminedParametersGetTheMarker) {
  Line_Data d{{0, 1, 2, 3, 4}, {1.1f, 2.9f, 5.2f, 6.8f, 9.1f}, 0.1f};
  struct Case {
    const char* what;
    bool duplicate;  // x(3) acts as x(1), else x(3) does nothing
  } cases[] = {{"zero column", false}, {"two equal columns", true}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    LM_Der_Function model = [&d, &t](int m, int, const Array1<float>& x, Array1<float>& fvec, Array2<float>& fjac,
                                     int& iflag) {
      for (int i = 1; i <= m; ++i) {
        const float xi = d.x[static_cast<size_t>(i - 1)];
        const float a = t.duplicate ? x(1) + x(3) : x(1);
        if (iflag == 1) fvec(i) = (d.y[static_cast<size_t>(i - 1)] - a - x(2) * xi) / d.s;
        if (iflag == 2) {
          fjac(i, 1) = -1.0f / d.s;
          fjac(i, 2) = -xi / d.s;
          fjac(i, 3) = t.duplicate ? -1.0f / d.s : 0.0f;
        }
      }
    };
    LSQ_Conditions_Type c;
    c.n_free = 3;
    c.max_cycles = 100;
    c.tolerance = 1e-6f;
    auto vs = state_of({0.0, 0.0, 0.0});
    std::string msg(200, ' ');
    float chi2 = 0;
    LM_Der(model, 5, c, vs, chi2, false, msg);
    EXPECT_NEAR(chi2, line_chi2(d) * 3.0 / 2.0, 1e-3 * chi2);  // same fit, one degree of freedom less
    if (t.duplicate) {
      EXPECT_NEAR(vs.std_devs(1), 10.0, 0.1);
      EXPECT_NEAR(vs.std_devs(3), 10.0, 0.1);
    } else {
      EXPECT_TRUE(LSQ_Error_Flag);
      EXPECT_EQ(vs.std_devs(3), LSQ_Undetermined_Sigma);
      EXPECT_NEAR(vs.std_devs(1), 0.1 * std::sqrt(0.6), 1e-4);
    }
    // LM_Derv regularises the singular matrix and still gives sigmas.
    Array1<float> x{0.0f, 0.0f, 0.0f};
    Array1<float> sx(3);
    LM_Derv(model, 5, c, x, sx, chi2, false, msg);
    EXPECT_TRUE(LSQ_Error_Flag);
    EXPECT_EQ(std::string(trimmed(LSQ_Error_Message)),
              "Regularization (SVD,Tikhonov) of the final Curvature Matrix OK! ... bigger Standard Deviations");
    EXPECT_EQ(msg.find("Tikhonov regularization:"), 0u) << msg;
    for (int k = 1; k <= 3; ++k) EXPECT_GT(sx(k), 0.0f);
  }
}

// Compact codes: two parameters on one free variable with multipliers 1 and
// -1 move by opposite amounts; both standard deviations are positive.
TEST(LevenbergMarquardt, CompactCodesShareOneFreeVariable) {
  // Residuals y_i - (p1 - p2 + p3 x_i) where p2 = -p1 + const follows p1.
  Line_Data d{{0, 1, 2, 3, 4}, {1.1f, 2.9f, 5.2f, 6.8f, 9.1f}, 0.1f};
  LM_Der_Function model = line_model(d);  // x(1) = intercept, x(2) = slope
  LSQ_State_Vector_Type vs;
  vs.n_params = 3;
  vs.compact_codes = true;
  vs.values(1) = 0.0f;  // intercept
  vs.codes(1) = 1;
  vs.multipliers(1) = 1.0f;
  vs.values(2) = 5.0f;  // follows the intercept with the opposite sign
  vs.codes(2) = 1;
  vs.multipliers(2) = -1.0f;
  vs.values(3) = 0.0f;  // slope
  vs.codes(3) = 2;
  vs.multipliers(3) = 1.0f;
  LSQ_Conditions_Type c;
  c.n_free = 2;
  c.max_cycles = 100;
  c.tolerance = 1e-6f;
  std::string msg(200, ' ');
  float chi2 = 0;
  LM_Der(model, 5, c, vs, chi2, false, msg);
  const float shift = vs.values(1);
  EXPECT_NEAR(vs.values(2), 5.0f - shift, 1e-5);
  EXPECT_GT(vs.std_devs(2), 0.0f);
  EXPECT_FLOAT_EQ(vs.std_devs(2), vs.std_devs(1));
  EXPECT_NEAR(vs.std_devs(1), 0.1 * std::sqrt(0.6), 1e-4);
}

TEST(LevenbergMarquardt, StopByTheModelLeavesNoOutcome) {
  Line_Data d{{0, 1, 2, 3, 4}, {1, 3, 5, 7, 9}, 1.0f};
  int calls = 0;
  LM_Der_Function model = [&](int m, int n, const Array1<float>& x, Array1<float>& fvec, Array2<float>& fjac,
                              int& iflag) {
    line_model(d)(m, n, x, fvec, fjac, iflag);
    if (++calls == 3) iflag = -1;
  };
  LSQ_Conditions_Type c;
  c.n_free = 2;
  c.max_cycles = 100;
  c.tolerance = 1e-6f;
  auto vs = state_of({0.0, 0.0});
  std::string msg(200, 'x');
  float chi2 = 0;
  LM_Der(model, 5, c, vs, chi2, false, msg);
  EXPECT_EQ(msg, std::string(200, ' '));
  EXPECT_FALSE(c.converged);
}

// The error pair of an earlier failure does not stay on a fit that goes well;
// m = n makes chi2 the plain sum of squares.
TEST(LevenbergMarquardt, ErrorPairClearedAndChiSquareDivisor) {
  set_lsq_error("left over");
  const Problem& rosen = mgh_problems()[0];
  LSQ_Conditions_Type c;
  c.n_free = 2;
  c.max_cycles = 10;  // stops early: chi2 is the sum of squares at that point
  c.tolerance = 1e-7f;
  auto vs = state_of(rosen.start);
  std::string msg(200, ' ');
  float chi2 = 0;
  Array1<float> res(2);
  LM_Der(der_of(rosen), 2, c, vs, chi2, false, msg, &res);
  EXPECT_FALSE(LSQ_Error_Flag);
  EXPECT_EQ(LSQ_Error_Message, blank_text(150));
  EXPECT_NEAR(chi2, res(1) * res(1) + res(2) * res(2), 1e-6f * std::max(1.0f, chi2));
  double r[2];
  const double xd[2] = {vs.values(1), vs.values(2)};
  rosenbrock(2, xd, r, nullptr);
  EXPECT_NEAR(res(1), r[0], 1e-4);
  EXPECT_NEAR(res(2), r[1], 1e-4);
}

// The listing of LM_Dif shows the diagonal of alpha = J^T J, by hand 5/s^2
// and 30/s^2 for the straight line, and the variances S^-1(i,i)/alpha(i,i),
// by hand s^2 30/50 and s^2 5/50 (to the damping of the diagonal).
TEST(LevenbergMarquardt, DifferenceListingShowsCurvatureAndVariances) {
  Line_Data d{{0, 1, 2, 3, 4}, {1.1f, 2.9f, 5.2f, 6.8f, 9.1f}, 0.5f};
  const auto der = line_model(d);
  LM_Dif_Function dif = [&der](int m, int n, const Array1<float>& x, Array1<float>& fvec, int& iflag) {
    Array2<float> unused;
    der(m, n, x, fvec, unused, iflag);
  };
  LSQ_Conditions_Type c;
  c.n_free = 2;
  c.tolerance = 1e-6f;
  auto vs = state_of({0.0, 0.0});
  std::string msg(200, ' ');
  float chi2 = 0;
  const int lun = 75;
  ASSERT_EQ(io::open_unit_memory(lun), io::io_ok);
  LM_Dif(dif, 5, c, vs, chi2, msg, nullptr, &lun);
  std::istringstream in(io::memory_contents(lun));
  io::close_unit(lun);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  auto values_after = [&lines](const std::string& heading) {
    std::vector<double> v;
    for (size_t i = 0; i + 2 < lines.size(); ++i) {
      if (lines[i].rfind(heading, 0) == 0) {
        std::istringstream row(lines[i + 2]);
        double x;
        while (row >> x) v.push_back(x);
      }
    }
    return v;
  };
  const auto diag = values_after("  Diagonal of the calculated Curvature matrix for ");
  ASSERT_EQ(diag.size(), 2u);
  EXPECT_NEAR(diag[0], 20.0, 0.05);   // 5 / 0.25
  EXPECT_NEAR(diag[1], 120.0, 0.5);   // 30 / 0.25
  const auto var = values_after("  Variances for ");
  ASSERT_EQ(var.size(), 2u);
  EXPECT_NEAR(var[0], 0.25 * 0.6, 0.0005);
  EXPECT_NEAR(var[1], 0.25 * 0.1, 0.00005);
  EXPECT_NEAR(vs.std_devs(1), 0.5 * std::sqrt(0.6), 1e-3);
}

// A tolerance below the precision of 32-bit reals (2^-23 = 1.19e-7) cannot be
// met: the fit stops where that precision is reached and says the tolerance
// is too small; from 2^-23 up it converges as usual.  The straight line
// through (0, 1.1), (1, 2.9), (2, 5.2), (3, 6.8), (4, 9.1) has, by the normal
// equations with sum y = 25.1 and sum xy = 70.1, the slope
// b = (5 * 70.1 - 10 * 25.1) / 50 = 1.99 and the intercept
// a = (25.1 - 10 b) / 5 = 1.04, whatever the stop.  The residuals are
// formed in double and rounded once, so that the difference quotients of
// LM_Dif are exact to that rounding.
TEST(LevenbergMarquardt, ToleranceBelowSinglePrecisionIsTooSmall) {
  const double y[5] = {1.1, 2.9, 5.2, 6.8, 9.1};
  const LM_Dif_Function dif = [&y](int m, int, const Array1<float>& x, Array1<float>& fvec, int& iflag) {
    if (iflag != 1) return;
    for (int i = 1; i <= m; ++i) {
      fvec(i) = static_cast<float>((y[i - 1] - static_cast<double>(x(1)) - static_cast<double>(x(2)) * (i - 1)) / 0.1);
    }
  };
  const LM_Der_Function der = [&dif](int m, int n, const Array1<float>& x, Array1<float>& fvec, Array2<float>& fjac,
                                     int& iflag) {
    dif(m, n, x, fvec, iflag);
    if (iflag != 2) return;
    for (int i = 1; i <= m; ++i) {
      fjac(i, 1) = -10.0f;
      fjac(i, 2) = -10.0f * static_cast<float>(i - 1);
    }
  };
  struct Case {
    float tol;
    const char* printed;  // the tolerance in e12.5, blank for a fit that converges
  } cases[] = {
      {1.0e-14f, "0.10000E-13"}, {0.0f, "0.00000E+00"}, {1.0e-7f, "0.10000E-06"},
      {std::numeric_limits<float>::epsilon(), ""}, {1.0e-6f, ""}, {1.0e-4f, ""}};
  const std::string too_small_sum = " is too small! No further reduction in the sum of squares is possible";
  const std::string too_small_x = " is too small! No further improvement in the approximate solution x is possible";
  const std::string too_small_x_derv =
      " is too small! No further improvement in the approximate solution x seems to be possible";
  for (const auto& t : cases) {
    for (int driver = 0; driver < 3; ++driver) {
      SCOPED_TRACE(testing::Message() << "tolerance " << t.tol << (driver == 0   ? " LM_Der"
                                                                   : driver == 1 ? " LM_Dif"
                                                                                 : " LM_Derv"));
      LSQ_Conditions_Type c;
      c.n_free = 2;
      c.max_cycles = 100;
      c.tolerance = t.tol;
      std::string msg(200, ' ');
      float chi2 = 0;
      Array1<float> x{0.0f, 0.0f};
      if (driver == 2) {
        Array1<float> sx(2);
        LM_Derv(der, 5, c, x, sx, chi2, false, msg);
      } else {
        auto vs = state_of({0.0, 0.0});
        if (driver == 0) LM_Der(der, 5, c, vs, chi2, false, msg);
        if (driver == 1) LM_Dif(dif, 5, c, vs, chi2, msg);
        x(1) = vs.values(1);
        x(2) = vs.values(2);
      }
      EXPECT_NEAR(x(1), 1.04, 1e-5);
      EXPECT_NEAR(x(2), 1.99, 1e-5);
      const std::string line(trimmed(msg));
      if (*t.printed == 0) {
        EXPECT_TRUE(c.converged) << line;
        EXPECT_NE(line.find("Convergence reached: "), std::string::npos) << line;
      } else {
        EXPECT_FALSE(c.converged) << line;
        const std::string lead = std::string("Convergence NOT reached: Provided tolerance  ") + t.printed;
        EXPECT_EQ(line.rfind(lead, 0), 0u) << line;
        const std::string rest = line.substr(std::min(line.size(), lead.size()));
        EXPECT_TRUE(rest == too_small_sum || rest == (driver == 2 ? too_small_x_derv : too_small_x)) << line;
      }
    }
  }
}

}  // namespace korv_optimization_lsq_levenberg_test

}  // namespace korv
