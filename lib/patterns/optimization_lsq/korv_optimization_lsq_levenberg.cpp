#include "korv_optimization_lsq_levenberg.h"

#include <cminpack.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general.h"

namespace korv {
namespace {

// Machine precision of 32-bit reals, 2^-23 = 1.1920929e-7.
constexpr double single_epsilon = std::numeric_limits<float>::epsilon();

enum class Driver { der, derv, dif };

// Work of one call: the double arrays of the core and the single-precision
// views the model sees, all sized by m and n once.
struct Core_Work {
  int m = 0;
  int n = 0;
  const LM_Der_Function* der = nullptr;
  const LM_Dif_Function* dif = nullptr;
  std::vector<double> x, fvec, fjac, diag, qtf, wa1, wa2, wa3, wa4;
  std::vector<int> ipvt;
  Array1<float> xf, fvecf;
  Array2<float> fjacf;

  Core_Work(int mm, int nn, bool with_jacobian)
      : m(mm), n(nn), x(nn), fvec(mm), fjac(static_cast<size_t>(mm) * nn), diag(nn), qtf(nn), wa1(nn), wa2(nn),
        wa3(nn), wa4(mm), ipvt(nn), xf(nn), fvecf(mm), fjacf(with_jacobian ? mm : 0, with_jacobian ? nn : 0) {}

  void load_x(const double* xd) {
    for (int j = 0; j < n; ++j) xf(j + 1) = static_cast<float>(xd[j]);
  }
};

int der_callback(void* p, int m, int n, const double* x, double* fvec, double* fjac, int ldfjac, int iflag) {
  auto& w = *static_cast<Core_Work*>(p);
  w.load_x(x);
  int fl = iflag;
  (*w.der)(m, n, w.xf, w.fvecf, w.fjacf, fl);
  if (iflag == 1) {
    for (int i = 0; i < m; ++i) fvec[i] = w.fvecf(i + 1);
  } else if (iflag == 2) {
    const float* src = w.fjacf.data();
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < m; ++i) fjac[i + static_cast<size_t>(j) * ldfjac] = src[i + static_cast<size_t>(j) * m];
    }
  }
  return fl < 0 ? fl : 0;
}

int dif_callback(void* p, int m, int n, const double* x, double* fvec, int iflag) {
  auto& w = *static_cast<Core_Work*>(p);
  w.load_x(x);
  // The core asks with iflag 2 for the displaced points of the difference
  // quotients: to the model these are ordinary residual calls.
  int fl = iflag == 0 ? 0 : 1;
  (*w.dif)(m, n, w.xf, w.fvecf, fl);
  if (iflag != 0) {
    for (int i = 0; i < m; ++i) fvec[i] = w.fvecf(i + 1);
  }
  return fl < 0 ? fl : 0;
}

// Reduced chi-square from the residual norm (the norm itself when it is at
// least 1e15, where its square would overflow single precision).
float chi_square(const Array1<float>& fvec, int m, int n) {
  const float f = euclidean_norm(m, fvec);
  if (f >= 1.0e15f) return f;
  return f * f / static_cast<float>(std::max(1, m - n));
}

// The core works in double, where its "tolerance too small" tests would use
// the double machine precision.  In 32-bit reals a tolerance below their
// precision stops the iteration exactly where a tolerance equal to it would
// converge, so the core gets at least that precision ...
double core_tolerance(float tol) { return std::max(static_cast<double>(tol), single_epsilon); }

// ... and for a smaller tolerance its convergence is read as "tolerance too
// small": info 6 for the sum of squares, 7 for x (also when both hold, the
// x test being the later one).
int stringent_info(int info, float tol) {
  if (static_cast<double>(tol) >= single_epsilon) return info;
  if (info == 1) return 6;
  if (info == 2 || info == 3) return 7;
  return info;
}

// The outcome text of the core's info; empty for info outside 0..8.
std::string outcome_line(Driver d, int info, std::string_view lead, float value, float tol, int maxfev) {
  const bool dif = d == Driver::dif;
  const std::string pad = dif ? "    " : "     ";
  switch (info) {
    case 1:
      return io::fmt("(a,g12.5,a,e12.5)", lead, value,
                     "     Convergence reached: The relative error in the sum of squares is at most ", tol);
    case 2:
      return io::fmt("(a,g12.5,a,e12.5)", lead, value,
                     "     Convergence reached: The relative error between x and the solution is at most ", tol);
    case 3:
      return io::fmt("(a,g12.5,a,e12.5)", lead, value,
                     pad + "Convergence reached: The relative error in the sum of squares and the difference "
                           "between x and the solution are both at most ",
                     tol);
    case 4:
    case 8:
      return io::fmt("(a,g12.5,a)", lead, value,
                     pad + "Convergence reached: Residuals vector is orthogonal to the columns of the Jacobian to "
                           "machine precision");
    case 5:
      return io::fmt("(a,i6)", "Convergence NOT reached: Number of calls to model function with iflag=1 has reached ",
                     maxfev);
    case 6:
      return io::fmt("(a,e12.5,a)", "Convergence NOT reached: Provided tolerance ", tol,
                     " is too small! No further reduction in the sum of squares is possible");
    case 7:
      return io::fmt("(a,e12.5,a)", "Convergence NOT reached: Provided tolerance ", tol,
                     d == Driver::derv
                         ? " is too small! No further improvement in the approximate solution x seems to be possible"
                         : " is too small! No further improvement in the approximate solution x is possible");
    default:
      return {};
  }
}

// Writes a line into the caller's text: kept at the caller's length, grown
// when the line is longer (so no outcome is cut).
void put_message(std::string& message, const std::string& line) {
  if (message.size() < line.size()) {
    message = line;
  } else {
    set_text(message, line);
  }
}

void blank_message(std::string& message) { message.assign(message.size(), ' '); }

bool improper_input(int n, int m, float tol, std::string& message) {
  if (n <= 0 || n > m || tol < 0.0f || n > Max_Free_Parameters) {
    put_message(message, io::fmt("(2a,i5,a,i5,a,f10.7)", "Improper input parameters in LM-optimization (n,m,tol):",
                                 " nb of free (refined) parameters: ", n, ", number of observations: ", m,
                                 ", tolerance: ", tol));
    return true;
  }
  return false;
}

// Checks that the codes of vs describe n free variables; sets the error pair
// and the message otherwise.
bool bad_state_vector(const LSQ_State_Vector_Type& vs, int n, std::string& message) {
  std::string why;
  const int cap = std::min({vs.values.size(), vs.codes.size(), vs.std_devs.size(), vs.names.size(),
                            vs.compact_codes ? vs.multipliers.size() : vs.values.size()});
  if (vs.n_params < 0 || vs.n_params > cap) {
    why = io::fmt("(a,i6,a,i6)", "State vector of ", vs.n_params, " parameters holds only ", cap);
  } else if (!vs.compact_codes) {
    int count = 0;
    for (int j = 1; j <= vs.n_params; ++j) count += vs.codes(j) != 0 ? 1 : 0;
    if (count != n) why = io::fmt("(a,i6,a,i6)", "Free parameters: ", n, " but non-zero codes: ", count);
  } else {
    std::vector<char> seen(static_cast<size_t>(n) + 1, 0);
    for (int j = 1; j <= vs.n_params && why.empty(); ++j) {
      const int k = vs.codes(j);
      if (k < 0 || k > n) {
        why = io::fmt("(a,i6,a,i6)", "Code ", k, " outside 0..n_free of parameter #", j);
      } else {
        seen[static_cast<size_t>(k)] = 1;
      }
    }
    for (int k = 1; k <= n && why.empty(); ++k) {
      if (!seen[static_cast<size_t>(k)]) why = io::fmt("(a,i6)", "No parameter is driven by free variable #", k);
    }
  }
  if (why.empty()) return false;
  set_lsq_error(why);
  put_message(message, why);
  return true;
}

// x, x0 and the free names from the state vector.
void pack_state_vector(const LSQ_State_Vector_Type& vs, int n, Array1<float>& x) {
  if (!vs.compact_codes) {
    int k = 0;
    for (int j = 1; j <= vs.n_params; ++j) {
      if (vs.codes(j) == 0) continue;
      ++k;
      x(k) = vs.values(j);
      Free_Parameter_Names(k) = fixed_text(vs.names(j), LSQ_Name_Length);
    }
  } else {
    for (int k = 1; k <= n; ++k) {
      for (int j = 1; j <= vs.n_params; ++j) {
        if (vs.codes(j) == k) {
          x(k) = vs.values(j);
          Free_Parameter_Names(k) = fixed_text(vs.names(j), LSQ_Name_Length);
          break;
        }
      }
    }
  }
}

void unpack_state_vector(LSQ_State_Vector_Type& vs, const Array1<float>& x, const Array1<float>& x0,
                         const Array1<float>& sx) {
  int k = 0;
  for (int j = 1; j <= vs.n_params; ++j) {
    const int code = vs.codes(j);
    if (code == 0) {
      vs.std_devs(j) = 0.0f;
      continue;
    }
    if (!vs.compact_codes) {
      ++k;
      vs.values(j) = x(k);
      vs.std_devs(j) = sx(k);
    } else {
      const float mult = vs.multipliers(j);
      vs.values(j) += mult * (x(code) - x0(code));
      // A standard deviation is not negative, whatever the sign of the
      // multiplier; the marker of an undetermined parameter stays as it is.
      vs.std_devs(j) = sx(code) >= LSQ_Undetermined_Sigma ? LSQ_Undetermined_Sigma : std::fabs(mult) * sx(code);
    }
  }
}

// alpha = P (R^T R) P^T from the core's factor, into Curvature_Matrix.
void curvature_from_core(const Core_Work& w) {
  const int n = w.n;
  const int m = w.m;
  // cminpack keeps MINPACK's 1-based pivot indices.
  int base = 1;
  for (int k = 0; k < n; ++k) {
    if (w.ipvt[static_cast<size_t>(k)] == 0) base = 0;
  }
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      double s = 0.0;
      const int kmax = std::min(i, j);
      for (int k = 1; k <= kmax; ++k) {
        s += w.fjac[static_cast<size_t>(k - 1) + static_cast<size_t>(i - 1) * m] *
             w.fjac[static_cast<size_t>(k - 1) + static_cast<size_t>(j - 1) * m];
      }
      const int pi = w.ipvt[static_cast<size_t>(i - 1)] + 1 - base;
      const int pj = w.ipvt[static_cast<size_t>(j - 1)] + 1 - base;
      Curvature_Matrix(pi, pj) = static_cast<float>(s);
    }
  }
}

// Standard deviations of LM_Der and LM_Dif from the scaled curvature matrix.
// Returns the info to report (0 after the singular text of LM_Der).
int scaled_sigmas(Driver d, int n, Array1<float>& sx, int info, std::string& message) {
  Array1<float> dd(n);
  for (int i = 1; i <= n; ++i) dd(i) = Curvature_Matrix(i, i) > 0.0f ? Curvature_Matrix(i, i) : 1.0f;
  Array2<float> s(n, n);
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) s(i, j) = Curvature_Matrix(i, j) / std::sqrt(dd(i) * dd(j));
  }
  const float diag = d == Driver::dif ? 1.0001f : 1.00001f;
  for (int i = 1; i <= n; ++i) s(i, i) = diag;
  bool singular = false;
  invert_matrix(s, Scaled_Inverse_Matrix, singular);
  if (!singular) {
    int zero = 0;
    for (int i = 1; i <= n; ++i) {
      if (Curvature_Matrix(i, i) > 0.0f) {
        sx(i) = std::sqrt(std::fabs(Scaled_Inverse_Matrix(i, i) / dd(i)));
      } else {
        // The residuals do not depend on this parameter: no standard deviation.
        sx(i) = LSQ_Undetermined_Sigma;
        if (zero == 0) zero = i;
      }
    }
    if (zero != 0) {
      set_lsq_error(io::fmt("(a,i4,a)", " => Jacobian column of free parameter #", zero,
                            " is zero: its standard deviation is undetermined"));
    }
    return info;
  }
  if (d == Driver::dif) {
    for (int i = 1; i <= n; ++i) {
      sx(i) = Curvature_Matrix(i, i) <= 0.0f ? LSQ_Undetermined_Sigma
                                              : std::sqrt(std::fabs(Scaled_Inverse_Matrix(i, i) / Curvature_Matrix(i, i)));
    }
    set_lsq_error(
        " => Singular Matrix at the end of LM_Der for calculating std deviations ... provided sigmas are dubious!");
    return info;
  }
  set_lsq_error(" Singular Matrix at the end of LM_Der for calculating std deviations ...");
  for (int i = 1; i <= n; ++i) sx(i) = LSQ_Undetermined_Sigma;
  for (int i = 1; i <= n; ++i) {
    if (Scaled_Inverse_Matrix(i, i) <= 0.0f) {
      put_message(message, io::fmt("(a,i3)", "Final Singular Matrix!, problem with parameter #", i));
      return 0;
    }
  }
  return info;
}

void write_values(int lun, int n, const Array1<float>& v) {
  std::vector<io::FmtArg> args;
  args.reserve(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) args.emplace_back(v(i));
  io::write_formatted(lun, "(100g10.3)", args);
}

// The state-vector drivers (LM_Der with the analytical Jacobian, LM_Dif with
// differences).
void fit_state_vector(Driver d, const LM_Der_Function* der, const LM_Dif_Function* dif, int m,
                      LSQ_Conditions_Type& c, LSQ_State_Vector_Type& vs, float& chi2, std::string& message,
                      Array1<float>* residuals, const int* listing_unit) {
  const int n = c.n_free;
  c.converged = false;
  chi2 = 1.0e35f;
  blank_message(message);
  Init_Err_LSQ();
  if (improper_input(n, m, c.tolerance, message)) return;
  if (d == Driver::der && c.max_cycles <= 0) {
    // The core would return before any Jacobian: nothing to take sigmas from.
    const std::string why =
        io::fmt("(a,i8)", "Improper input parameters in LM-optimization: max_cycles must be positive, it is ",
                c.max_cycles);
    set_lsq_error(why);
    put_message(message, why);
    return;
  }
  if (bad_state_vector(vs, n, message)) return;

  // The names of the free variables and the two matrices; the values and
  // shifts of the Marquardt fits are theirs.
  size_lsq_names(n);
  size_lsq_matrices(n);
  Core_Work w(m, n, d == Driver::der);
  w.der = der;
  w.dif = dif;
  Array1<float> x(n), x0(n), sx(n, 0.0f);
  pack_state_vector(vs, n, x);
  x0 = x;

  int maxfev = c.max_cycles;
  if (d == Driver::dif && maxfev < 5 * n) {
    maxfev = 200 * (n + 1);
    c.max_cycles = maxfev;
  }
  // Initial chi-square at the starting point.
  {
    int fl = 1;
    if (d == Driver::der) {
      (*der)(m, n, x, w.fvecf, w.fjacf, fl);
    } else {
      (*dif)(m, n, x, w.fvecf, fl);
    }
  }
  const float chi2_initial = chi_square(w.fvecf, m, n);

  for (int j = 1; j <= n; ++j) w.x[static_cast<size_t>(j - 1)] = x(j);
  const double tol = core_tolerance(c.tolerance);
  int nfev = 0;
  int njev = 0;
  int info = 0;
  if (d == Driver::der) {
    info = lmder(der_callback, &w, m, n, w.x.data(), w.fvec.data(), w.fjac.data(), m, tol, tol, 0.0, maxfev,
                 w.diag.data(), 1, 100.0, c.print_every, &nfev, &njev, w.ipvt.data(), w.qtf.data(), w.wa1.data(),
                 w.wa2.data(), w.wa3.data(), w.wa4.data());
  } else {
    info = lmdif(dif_callback, &w, m, n, w.x.data(), w.fvec.data(), tol, tol, 0.0, maxfev, single_epsilon,
                 w.diag.data(), 1, 100.0, c.print_every, &nfev, w.fjac.data(), m, w.ipvt.data(), w.qtf.data(),
                 w.wa1.data(), w.wa2.data(), w.wa3.data(), w.wa4.data());
  }
  info = stringent_info(info, c.tolerance);
  for (int j = 1; j <= n; ++j) x(j) = static_cast<float>(w.x[static_cast<size_t>(j - 1)]);
  for (int i = 1; i <= m; ++i) w.fvecf(i) = static_cast<float>(w.fvec[static_cast<size_t>(i - 1)]);
  chi2 = chi_square(w.fvecf, m, n);

  curvature_from_core(w);
  const bool listing = d == Driver::dif && listing_unit != nullptr;
  if (listing) {
    const int lun = *listing_unit;
    io::write_fmt(lun, "(a,i5,a,/)", "  Output pseudo-Jacobian for ", n, " free parameters");
    Array1<float> row(n);
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) row(j) = static_cast<float>(w.fjac[static_cast<size_t>(i - 1) + static_cast<size_t>(j - 1) * m]);
      write_values(lun, n, row);
    }
    io::write_fmt(lun, "(/,a,i5,a,/)", "  Diagonal of the calculated Curvature matrix for ", n, " free parameters");
    for (int i = 1; i <= n; ++i) row(i) = Curvature_Matrix(i, i);
    write_values(lun, n, row);
    float smax = -3.4e38f;
    float smin = 3.4e38f;
    for (int j = 1; j <= n; ++j) {
      for (int i = 1; i <= n; ++i) {
        const float di = Curvature_Matrix(i, i) > 0.0f ? Curvature_Matrix(i, i) : 1.0f;
        const float dj = Curvature_Matrix(j, j) > 0.0f ? Curvature_Matrix(j, j) : 1.0f;
        const float v = i == j ? 1.0001f : Curvature_Matrix(i, j) / std::sqrt(di * dj);
        smax = std::max(smax, v);
        smin = std::min(smin, v);
      }
    }
    io::write_fmt(lun, "(a,g14.4)", "  Maxvalue of Correl before inversion: ", smax);
    io::write_fmt(lun, "(a,g14.4)", "  Minvalue of Correl before inversion: ", smin);
  }
  info = scaled_sigmas(d, n, sx, info, message);
  if (listing) {
    const int lun = *listing_unit;
    Array1<float> row(n);
    io::write_fmt(lun, "(/,a,i5,a,/)", "  Diagonal of the Inverse Correlation matrix for ", n, " free parameters");
    for (int i = 1; i <= n; ++i) row(i) = Scaled_Inverse_Matrix(i, i);
    write_values(lun, n, row);
    io::write_fmt(lun, "(/,a,i5,a,/)", "  Variances for ", n, " free parameters");
    for (int i = 1; i <= n; ++i) row(i) = Scaled_Inverse_Matrix(i, i) / Curvature_Matrix(i, i);
    write_values(lun, n, row);
  }
  unpack_state_vector(vs, x, x0, sx);

  if (info >= 1 && info <= 8) {
    c.converged = info <= 4 || info == 8;
    put_message(message, outcome_line(d, info, "Initial Chi2:", chi2_initial, c.tolerance, maxfev));
  }
  if (residuals != nullptr) {
    if (residuals->size() < m) *residuals = Array1<float>(m);
    for (int i = 1; i <= m; ++i) (*residuals)(i) = w.fvecf(i);
  }
}

// Inverse of alpha into Scaled_Inverse_Matrix, sigmas and correlations of
// LM_Derv.
void derv_sigmas(int n, float chi2, Array1<float>& sx) {
  for (int i = 1; i <= n; ++i) sx(i) = std::sqrt(std::fabs(Scaled_Inverse_Matrix(i, i)) * std::max(chi2, 1.0f));
  Array1<float> dd(n);
  for (int i = 1; i <= n; ++i) dd(i) = Scaled_Inverse_Matrix(i, i) > 0.0f ? Scaled_Inverse_Matrix(i, i) : 1.0f;
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) Scaled_Inverse_Matrix(i, j) /= std::sqrt(dd(i) * dd(j));
  }
}

}  // namespace

void LM_Der(const LM_Der_Function& model, int m, LSQ_Conditions_Type& c, LSQ_State_Vector_Type& vs, float& chi2,
            bool /*flag*/, std::string& message, Array1<float>* residuals) {
  fit_state_vector(Driver::der, &model, nullptr, m, c, vs, chi2, message, residuals, nullptr);
}

void LM_Dif(const LM_Dif_Function& model, int m, LSQ_Conditions_Type& c, LSQ_State_Vector_Type& vs, float& chi2,
            std::string& message, Array1<float>* residuals, const int* listing_unit) {
  fit_state_vector(Driver::dif, nullptr, &model, m, c, vs, chi2, message, residuals, listing_unit);
}

void LM_Derv(const LM_Der_Function& model, int m, LSQ_Conditions_Type& c, Array1<float>& x, Array1<float>& sx,
             float& chi2, bool /*flag*/, std::string& message, Array1<float>* residuals) {
  const int n = c.n_free;
  c.converged = false;
  chi2 = 1.0e35f;
  blank_message(message);
  Init_Err_LSQ();
  if (improper_input(n, m, c.tolerance, message)) return;
  if (x.size() < n || sx.size() < n) {
    const std::string why = io::fmt("(a,i6,a)", "Vectors x and sx must hold ", n, " free parameters");
    set_lsq_error(why);
    put_message(message, why);
    return;
  }
  int maxfev = c.max_cycles;
  if (maxfev < 5 * n) {
    maxfev = 100 * (n + 1);
    c.max_cycles = maxfev;
  }
  // The matrices alone: the free-parameter names stay those of the last
  // fit that set them.
  size_lsq_matrices(n);
  Core_Work w(m, n, true);
  w.der = &model;
  // The residuals at the start, as in LM_Der (their chi-square is not used
  // here; the core evaluates the point again).
  {
    int fl = 1;
    model(m, n, x, w.fvecf, w.fjacf, fl);
  }
  for (int j = 1; j <= n; ++j) w.x[static_cast<size_t>(j - 1)] = x(j);
  int nfev = 0;
  int njev = 0;
  const double tol = core_tolerance(c.tolerance);
  const int info = stringent_info(
      lmder(der_callback, &w, m, n, w.x.data(), w.fvec.data(), w.fjac.data(), m, tol, tol, 0.0, maxfev,
            w.diag.data(), 1, 100.0, c.print_every, &nfev, &njev, w.ipvt.data(), w.qtf.data(), w.wa1.data(),
            w.wa2.data(), w.wa3.data(), w.wa4.data()),
      c.tolerance);
  for (int j = 1; j <= n; ++j) x(j) = static_cast<float>(w.x[static_cast<size_t>(j - 1)]);
  for (int i = 1; i <= m; ++i) w.fvecf(i) = static_cast<float>(w.fvec[static_cast<size_t>(i - 1)]);
  chi2 = chi_square(w.fvecf, m, n);
  sx.fill(0.0f);

  curvature_from_core(w);
  float tau = 0.0f;
  bool singular = false;
  invert_matrix(Curvature_Matrix, Scaled_Inverse_Matrix, singular);
  if (!singular) {
    derv_sigmas(n, chi2, sx);
  } else {
    set_lsq_error("Regularization (SVD,Tikhonov) of the final Curvature Matrix unsuccessfull (no standard deviations) ...");
    Array2<float> u(n, n);
    Array1<float> sv(n);
    Array2<float> v(n, n);
    for (int attempt = 1; attempt <= 4 && singular; ++attempt) {
      u = Curvature_Matrix;
      SVDcmp_sp(u, sv, v);
      float wmax = 0.0f;
      for (int i = 1; i <= n; ++i) wmax = std::max(wmax, sv(i));
      tau = 1.0e-6f * wmax;
      for (int i = 1; i <= n; ++i) sv(i) += tau;
      for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= n; ++i) {
          double s = 0.0;
          for (int k = 1; k <= n; ++k) s += static_cast<double>(u(i, k)) * sv(k) * v(j, k);
          Curvature_Matrix(i, j) = static_cast<float>(s);
        }
      }
      invert_matrix(Curvature_Matrix, Scaled_Inverse_Matrix, singular);
    }
    if (!singular) {
      set_lsq_error("Regularization (SVD,Tikhonov) of the final Curvature Matrix OK! ... bigger Standard Deviations");
      derv_sigmas(n, chi2, sx);
    } else {
      for (int i = 1; i <= n; ++i) sx(i) = LSQ_Undetermined_Sigma;
      Array1<float> keep(n);
      derv_sigmas(n, chi2, keep);
    }
  }
  if (info >= 1 && info <= 8) {
    c.converged = info <= 4 || info == 8;
    put_message(message, outcome_line(Driver::derv, info, "Tikhonov regularization:", tau, c.tolerance, maxfev));
  }
  if (residuals != nullptr) {
    if (residuals->size() < m) *residuals = Array1<float>(m);
    for (int i = 1; i <= m; ++i) (*residuals)(i) = w.fvecf(i);
  }
}

}  // namespace korv
