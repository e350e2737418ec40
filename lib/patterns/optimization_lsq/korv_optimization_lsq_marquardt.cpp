/*
 * Fits a model to weighted observations by Marquardt's damped least squares, in two variants: one
 * hands the model a packed array of free values, the other a state vector that carries its own
 * derivatives. The fit routines write the heading, size the shared storage and run cycles until
 * chi2 settles, a cycle fails or the limit is reached. A cycle builds the curvature matrix once,
 * then raises lambda until a trial step does not worsen chi2. Results pass between steps through
 * shared arrays such as Curvature_Matrix, New_Values and Shifts, so a second fit overwrites the
 * first one's. After convergence a last pass evaluates without stepping.
 */
#include "korv_optimization_lsq_marquardt.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_optimization_lsq_reports.h"

namespace korv {
namespace {

// Weighted squared residuals per degree of freedom: a sum of 14 with 10 observations and 3 free
// parameters gives 14 / 7 = 2.
float reduced_chi2(const Array1<float>& y, const Array1<float>& yc, const Array1<float>& w, int nobs, int npvar) {
  float s = 0.0f;
  for (int i = 1; i <= nobs; ++i) {
    const float d = y(i) - yc(i);
    s += w(i) * d * d;
  }
  // nobs = npvar leaves no degree of freedom: the plain sum.
  return s / static_cast<float>(std::max(1, nobs - npvar));
}

void singular_message(int j) {
  // A j beyond the name list gives an empty name, and the message still carries the number.
  const std::string name = j <= Free_Parameter_Names.size() ? std::string(trimmed(Free_Parameter_Names(j))) : "";
  set_lsq_error(io::fmt("(a,i5,a,a)", " => Singular matrix!!, problem with parameter no.:", j, " -> ", name));
}

// Every progress line is composed in Marquardt_Line first.
struct Progress {
  Array1<std::string>* lines;
  // Index of the last line filled; 0 means none yet, since the arrays count from 1.
  int p = 0;
  void emit(const std::string& text) {
    set_text(Marquardt_Line, text);
    if (lines != nullptr) {
      // Once the array is full, later texts reach only Marquardt_Line.
      if (p < lines->size()) {
        ++p;
        set_text((*lines)(p), Marquardt_Line);
      }
    } else {
      io::write_line(6, trimmed(Marquardt_Line));
    }
  }
};

void size_matrices(int n) {
  // The two matrices are resized together, so testing one is enough. With an unchanged order the
  // old contents stay, which is why the curvature matrix is filled with zeros before each
  // accumulation.
  if (Curvature_Matrix.rows() != n) {
    Curvature_Matrix = Array2<float>(n, n, 0.0f);
    Scaled_Inverse_Matrix = Array2<float>(n, n, 0.0f);
  }
}

// Completes the lower triangle of alpha into the full matrix; false (ifail 2)
// when a diagonal element vanishes.
bool finish_curvature(Array2<float>& alpha, int n, int& ifail) {
  for (int j = 1; j <= n; ++j) {
    // The diagonal is the sum of w * g * g, so it vanishes when the model does not respond to
    // parameter j. The test comes first because invert_damped, damped_shift and damped_sigmas
    // divide by these elements or their roots.
    if (alpha(j, j) < 1.0e-30f) {
      singular_message(j);
      ifail = 2;
      return false;
    }
  }
  // The accumulation loops fill only k <= j. Here alpha(2,1), for instance, is copied to
  // alpha(1,2), because invert_damped reads both triangles.
  for (int j = 1; j <= n; ++j)
    for (int k = 1; k < j; ++k) alpha(k, j) = alpha(j, k);
  return true;
}

// Inverts the scaled curvature matrix with 1 + lambda on the diagonal into
// Scaled_Inverse_Matrix; false (ifail 2) when singular.
bool invert_damped(const Array2<float>& alpha, float lambda, Array2<float>& s, int n, int& ifail) {
  // Dividing by the roots of the diagonals removes the parameters' units and makes the undamped
  // diagonal 1, so one lambda damps all parameters alike. With diagonals 4 and 9 and an
  // off-diagonal 2, the scaled element is 2 / 6 = 0.333. The input alpha stays unscaled for later
  // trials and for the divergence report.
  for (int j = 1; j <= n; ++j)
    for (int k = 1; k <= n; ++k) s(j, k) = j == k ? 1.0f + lambda : alpha(j, k) / std::sqrt(alpha(j, j) * alpha(k, k));
  bool singular = false;
  invert_matrix(s, Scaled_Inverse_Matrix, singular);
  if (!singular) return true;
  // Parameter 1 is named when no diagonal element of the inverse is small enough to point at
  // another.
  int bad = 1;
  for (int j = 1; j <= n; ++j) {
    if (Scaled_Inverse_Matrix(j, j) < 1.0e-20f) {
      bad = j;
      break;
    }
  }
  singular_message(bad);
  ifail = 2;
  return false;
}

// Shift of free parameter j from the damped inverse.
float damped_shift(const Array1<float>& beta, const Array2<float>& alpha, int j, int n) {
  // The root undoes the scaling of invert_damped. For one parameter with alpha 4 and beta 2,
  // lambda 0 gives an inverse of 1 and a shift of 2 / 4 = 0.5; lambda 1 halves the inverse and so
  // the shift, to 0.25.
  float sum = 0.0f;
  for (int k = 1; k <= n; ++k) sum += beta(k) * Scaled_Inverse_Matrix(j, k) / std::sqrt(alpha(j, j) * alpha(k, k));
  return sum;
}

// Square roots of the unscaled inverse diagonal: alpha 4 with a scaled inverse of 1 gives 0.5. The
// inverse is the one last computed, so its damping shows in the result.
void damped_sigmas(const Array2<float>& alpha, Array1<float>& sa, int n) {
  for (int j = 1; j <= n; ++j) sa(j) = std::sqrt(std::fabs(Scaled_Inverse_Matrix(j, j) / alpha(j, j)));
}

// New values and shifts from the free values b; sigmas from sa when asked.
void store_trial(LSQ_State_Vector_Type& vs, const Array1<float>& b, const Array1<float>& sa, bool with_sigmas) {
  // i runs over the whole state vector and k over the free parameters only: with codes 1, 0, 2 the
  // value b(2) goes to New_Values(3).
  int k = 0;
  for (int i = 1; i <= vs.n_params; ++i) {
    if (vs.codes(i) == 0) {
      vs.std_devs(i) = 0.0f;
      New_Values(i) = vs.values(i);
      Shifts(i) = 0.0f;
    } else {
      ++k;
      New_Values(i) = b(k);
      if (with_sigmas) vs.std_devs(i) = sa(k);
      Shifts(i) = b(k) - vs.values(i);
    }
  }
}

std::string line180(const std::string& s) { return fixed_text(s, 180); }

// Fit heading; counts the free parameters and sizes the shared storage.
int begin_fit(int lun, int nobs, LSQ_Conditions_Type& c, const LSQ_State_Vector_Type& vs) {
  const std::string dash = " -------------------------------------------------";
  io::write_fmt(lun, "(/,a)", dash);
  io::write_fmt(lun, "(a,i3,a)", " => Marquardt Least Squares Fitting for ", c.max_cycles, " cycles");
  io::write_fmt(lun, "(a,/)", dash);
  io::write_fmt(lun, "(a,i6)", " => Number of observations   : ", nobs);
  int npvar = 0;
  for (int i = 1; i <= vs.n_params; ++i) npvar += vs.codes(i) != 0 ? 1 : 0;
  // Both Curfit routines take their matrix order from n_free, so this must be set before the first
  // cycle.
  c.n_free = npvar;
  size_lsq_storage(npvar, vs.n_params);
  return npvar;
}

void write_fit_range(int lun, int npvar, int nobs, const Array1<float>& x) {
  io::write_fmt(lun, "(a,i6)", " => Number of free parameters: ", npvar);
  // The first and last x are printed without a search, so they are the true limits only when x is
  // ordered.
  if (nobs >= 1) io::write_fmt(lun, "(2(a,f12.4),a)", " => Range of variable X      : (", x(1), ",", x(nobs), ")");
}

// Reports a failed cycle; true when chi2 has nonetheless settled.
bool failed_cycle_settled(Progress& pr, bool has_progress, int ifail, float chi2, float chi_prev, int lun) {
  const std::string fail_line =
      io::fmt("(a,i3,a)", " => IFAIL /= 0 : ", ifail, " " + std::string(trimmed(LSQ_Error_Message)));
  // Without a progress array, a cycle that merely ran out of trials does not print this line; a
  // singular matrix is reported either way.
  if (has_progress || ifail != 1) pr.emit(line180(fail_line));
  const float d = 100.0f * std::fabs(chi2 - chi_prev) / chi2;
  // The ifail test is essential: a singular cycle returns without setting chi2, which then still
  // equals chi_prev after an earlier good cycle and would pass as settled. The limit is wider than
  // in cycle_settled: going from 2.0 to 1.99999 is a change of 0.0005 percent, which settles here
  // but not there.
  if (d <= 0.001f && ifail == 1) {
    const std::string t = " => Convergence reached! : Chi2(old)-Chi2(new) < 0.00001 * Chi2(old)";
    pr.emit(line180(t));
    io::write_fmt(lun, "(/,a,/)", t);
    return true;
  }
  return false;
}

void write_divergence_advice(int lun, int npvar) {
  io::write_fmt(lun, "(a)", "    If Chi2 is reasonably low, you may have reached the minimum");
  io::write_fmt(lun, "(a)", "    within the precision of the machine.                       ");
  io::write_fmt(lun, "(a)", "    Otherwise, look at the output file to search for the reason ");
  io::write_fmt(lun, "(a,/)", "    of anomalous behaviour and try to start from new parameters");
  io::write_fmt(lun, "(/,a,/)", " =>  Diagonal elements of LSQ-matrix before inversion");
  for (int j = 1; j <= npvar; ++j) {
    io::write_fmt(lun, "(a30,i3,a,i3,a,f16.6)", "    " + std::string(trimmed(Free_Parameter_Names(j))) + "  (", j, ",",
                  j, ")", Curvature_Matrix(j, j));
  }
}

// Whether chi2 has settled after a cycle (c.converged); else chi_prev
// takes chi2 for the next one.
bool cycle_settled(Progress& pr, float chi2, float& chi_prev, int lun, LSQ_Conditions_Type& c) {
  // The change is in percent, so the limit of 1.0e-4 is a relative change of one part in a
  // million.
  const float d = 100.0f * std::fabs(chi2 - chi_prev) / chi2;
  c.converged = d < 1.0e-4f;
  if (!c.converged) {
    chi_prev = chi2;
    return false;
  }
  const std::string t = " => Convergence reached! : Chi2(old)-Chi2(new) < 0.000001 * Chi2(old)";
  pr.emit(line180(t));
  io::write_fmt(lun, "(/,a,/)", t);
  return true;
}

// A free parameter whose change passes the box (relative to its old value)
// takes that value back; its standard deviation in the state vector keeps the
// one the cycle returned.
void constrain_box(Array1<float>& a, Array1<float>& sa, const LSQ_Conditions_Type& c, LSQ_State_Vector_Type& vs,
                   int lun) {
  bool restored = false;
  // With max_change_pct 20 the limit is 0.2: a value going from 5 to 6.5 changes by 0.3 and
  // returns to 5, while one going to 5.5 changes by 0.1 and stays. Old values within 1.0e-7 of
  // zero are exempt, as the ratio would mean little there.
  const float limit = 0.01f * c.max_change_pct;
  int k = 0;
  for (int j = 1; j <= vs.n_params; ++j) {
    if (vs.codes(j) == 0) continue;
    ++k;
    const float v = vs.values(j);
    // The change is measured against the signed value: a parameter that is
    // negative is never put back.
    if (!(std::fabs(v) > 1.0e-7f && std::fabs(a(k) - v) / v > limit)) continue;
    restored = true;
    a(k) = v;
    // a, sa and the names are indexed by free parameter k, New_Values and Shifts by vector
    // position j.
    if (k <= sa.size()) sa(k) = 0.0f;
    if (k <= Free_Parameter_Names.size())
      Free_Parameter_Names(k) = fixed_text(std::string(trimmed(Free_Parameter_Names(k))) + "-*", LSQ_Name_Length);
    if (j <= New_Values.size()) {
      New_Values(j) = v;
      Shifts(j) = 0.0f;
    }
  }
  if (restored) {
    io::write_fmt(lun, "(/,a,/,a,i2,a)", " => Some parameters have been restored to their initial value ",
                  "    because of local divergence (change > ", static_cast<int>(std::lround(c.max_change_pct)), "%)");
    io::write_fmt(lun, "(a,/)", "    Look at the above list for parameters having a '*'");
  }
}

// A cycle's line.
std::string cycle_line(const char* head, int ic, const char* chi2_label, float chi2, float lambda, int ntrials) {
  return head + io::fmt("(i5)", ic) + chi2_label + io::fmt("(f14.6)", chi2) + "  Marquardt-Lambda: " +
         io::fmt("(f14.6)", lambda) + "  Ntrials: " + io::fmt("(i3)", ntrials);
}

void end_cycle(Progress& pr, int ic, float chi2, float lambda, int ntrials, int lun, const LSQ_State_Vector_Type& vs,
               int cycles) {
  pr.emit(line180(cycle_line(" => Cycle No.:", ic, "  Chi2 =", chi2, lambda, ntrials)));
  // The test is on the cycle limit, not on the current cycle: a fit allowed more than 50 cycles
  // writes no parameter tables at all.
  if (cycles <= 50) Output_Cyc(ic, lun, chi2, vs);
}

}  // namespace

void Curfit_V1(const Marquardt_Function& model, const Array1<float>& x, const Array1<float>& y, Array1<float>& w,
               int nobs, const LSQ_Conditions_Type& c, Array1<float>& a, Array1<float>& sa, float& lambda,
               Array1<float>& yc, float& chi2, int& ifail, int& ntrials) {
  const int n = c.n_free;
  ifail = 0;
  ntrials = 0;
  // Starting from lambda 0.001, a limit of 20 trials is met at about 1.0e16, before the lambda
  // limit; with 40 trials the lambda limit is met first, near trial 25.
  const int tmax = nobs <= 2000 ? 40 : 20;
  size_matrices(n);
  Array2<float>& alpha = Curvature_Matrix;
  alpha.fill(0.0f);
  Array1<float> beta(n, 0.0f), g(n, 0.0f), b(n, 0.0f);
  for (int i = 1; i <= nobs; ++i) {
    model(i, x(i), yc(i), a, &g);
    // A negative calculated value weighs by its magnitude.
    if (c.weighting == 1 && yc(i) != 0.0f) w(i) = 1.0f / std::fabs(yc(i));
    const float r = w(i) * (y(i) - yc(i));
    for (int j = 1; j <= n; ++j) {
      beta(j) += r * g(j);
      for (int k = 1; k <= j; ++k) alpha(j, k) += w(i) * g(j) * g(k);
    }
  }
  if (!finish_curvature(alpha, n, ifail)) return;
  // chi1 must be taken before the trials overwrite yc. The trials leave w alone, so chi1 and the
  // trial chi2 are compared under the same weights.
  const float chi1 = reduced_chi2(y, yc, w, nobs, n);
  Array2<float> s(n, n);
  int t = 1;
  bool accepted = false;
  for (;;) {
    if (!invert_damped(alpha, lambda, s, n, ifail)) return;
    // A lambda this small asks for an evaluation only: the inverse is ready for the sigmas, yc and
    // chi2 belong to the incoming values, and a is not changed.
    if (lambda < 1.0e-20f) {
      chi2 = chi1;
      break;
    }
    // Every trial starts again from a, so rejected steps do not add up.
    for (int j = 1; j <= n; ++j) b(j) = a(j) + damped_shift(beta, alpha, j, n);
    for (int i = 1; i <= nobs; ++i) model(i, x(i), yc(i), b, nullptr);
    chi2 = reduced_chi2(y, yc, w, nobs, n);
    // This test precedes the comparison of chi2, so a trial that meets either limit ends as ifail
    // 1. In that case yc and chi2 are those of the trial while a keeps its incoming values.
    if (t == tmax || lambda > 1.0e20f) {
      ifail = 1;
      break;
    }
    if (chi2 <= chi1) {
      accepted = true;
      break;
    }
    ++t;
    lambda *= 10.0f;
  }
  // A return for a singular matrix skips this line and reports 0 trials.
  ntrials = t;
  damped_sigmas(alpha, sa, n);
  if (accepted) {
    for (int j = 1; j <= n; ++j) a(j) = b(j);
  }
  // Success at the first trial takes lambda from 0.001 to 0.0001 for the next cycle; one rejection
  // raises it to 0.01 and this line brings it back to 0.001.
  lambda /= 10.0f;
}

void Output_Cyc(int cycle, int lun, float chi2, const LSQ_State_Vector_Type& vs) {
  io::write_fmt(lun, "(/,/,a)",
                " => Cycle No.:" + io::fmt("(i5)", cycle) + "  Chi2 =" + io::fmt("(f14.6)", chi2));
  io::write_fmt(lun, "(/,/,a,/)",
                "              Name-Par       No.      Old-Value          Change        New-Value         Sigma        "
                "Change/Sigma");
  int k = 0;
  for (int i = 1; i <= vs.n_params; ++i) {
    if (vs.codes(i) == 0) continue;
    ++k;
    const std::string name = k <= Free_Parameter_Names.size() ? std::string(trimmed(Free_Parameter_Names(k))) : "";
    const float sg = vs.std_devs(i);
    // vs.values still has to hold the old values here, so the table must be written before the new
    // ones are copied in.
    const float shift = i <= Shifts.size() ? Shifts(i) : 0.0f;
    const float nv = i <= New_Values.size() ? New_Values(i) : vs.values(i);
    // A vanishing sigma prints a ratio of 0 instead of dividing by it.
    io::write_fmt(lun, "(a25,i6,a,5f16.6)", name + " ", i, " ", vs.values(i), shift, nv, sg,
                  sg > 1.0e-36f ? shift / sg : 0.0f);
  }
}

void Marquardt_Fit_V1(const Marquardt_Function& model, const Array1<float>& x, const Array1<float>& y,
                      Array1<float>& w, Array1<float>& yc, int nobs, LSQ_Conditions_Type& c, LSQ_State_Vector_Type& vs,
                      int lun, float& chi2, Array1<std::string>* progress) {
  Init_Err_LSQ();
  float lambda = 0.001f;
  // The huge start value keeps an ordinary chi2 from looking settled in the first cycle.
  float chi_prev = 1.0e30f;
  c.converged = false;
  const int cycles = c.max_cycles;
  const int npvar = begin_fit(lun, nobs, c, vs);
  for (int i = 1; i <= vs.n_params; ++i) {
    const int code = vs.codes(i);
    // Names are placed by code, whereas values are packed by position, so the two agree when the
    // codes number the free parameters 1, 2, 3 in vector order.
    if (code >= 1 && code <= npvar) Free_Parameter_Names(code) = fixed_text(vs.names(i), LSQ_Name_Length);
  }
  write_fit_range(lun, npvar, nobs, x);
  Progress pr{progress};
  if (progress != nullptr) progress->fill(std::string(progress->empty() ? 0 : (*progress)(1).size(), ' '));
  // The free parameters in the order of the state vector, with their
  // standard deviations: the module's Free_Values and Free_Sigmas.
  if (Free_Values.size() != npvar) {
    Free_Values = Array1<float>(npvar, 0.0f);
    Free_Sigmas = Array1<float>(npvar, 0.0f);
  } else {
    Free_Values.fill(0.0f);
    Free_Sigmas.fill(0.0f);
  }
  // Curfit_V1 updates these shared arrays in place through the references.
  Array1<float>& a = Free_Values;
  Array1<float>& sa = Free_Sigmas;
  auto pack = [&]() {
    int k = 0;
    for (int i = 1; i <= vs.n_params; ++i) {
      if (vs.codes(i) != 0) a(++k) = vs.values(i);
    }
  };
  for (int ic = 1; ic <= cycles; ++ic) {
    // Repacking makes the cycle start from vs.values, including any value that constrain_box put
    // back.
    pack();
    int ifail = 0, ntrials = 0;
    Curfit_V1(model, x, y, w, nobs, c, a, sa, lambda, yc, chi2, ifail, ntrials);
    if (ifail != 0) {
      if (failed_cycle_settled(pr, progress != nullptr, ifail, chi2, chi_prev, lun)) {
        c.converged = true;
      } else {
        pr.emit(line180(" => Marquardt convergence not reached (F-lambda increased too much, see output file)."));
        io::write_fmt(lun, "(/,a)", " => Marquardt convergence not reached (F-lambda increased too much).");
        write_divergence_advice(lun, npvar);
      }
      break;
    }
    // Leaving here skips the copy into vs.values, but an accepted step is already in a, from which
    // the final pass starts.
    if (cycle_settled(pr, chi2, chi_prev, lun, c)) break;
    // The order matters: store_trial needs the old vs.values for the shifts, constrain_box
    // corrects New_Values, end_cycle prints old and new side by side, and only then are the new
    // values copied.
    store_trial(vs, a, sa, true);
    if (c.constrained) constrain_box(a, sa, c, vs, lun);
    end_cycle(pr, ic, chi2, lambda, ntrials, lun, vs, cycles);
    for (int i = 1; i <= vs.n_params; ++i) vs.values(i) = New_Values(i);
  }
  if (c.converged) {
    // Both choices lie below the 1.0e-20 threshold in Curfit_V1, so the pass makes no step and its
    // sigmas come from a practically undamped matrix.
    lambda = lambda <= 10.0f ? 0.0f : 5.0e-21f;
    int ifail = 0, ntrials = 0;
    Curfit_V1(model, x, y, w, nobs, c, a, sa, lambda, yc, chi2, ifail, ntrials);
    // Must run before vs.values is overwritten below, otherwise the shifts would all be 0.
    store_trial(vs, a, sa, true);
    int k = 0;
    for (int i = 1; i <= vs.n_params; ++i) {
      if (vs.codes(i) == 0) continue;
      ++k;
      // Copying the plain name again drops any '-*' mark added by constrain_box.
      Free_Parameter_Names(k) = fixed_text(vs.names(i), LSQ_Name_Length);
      vs.values(i) = a(k);
    }
  }
  Info_LSQ_Output(chi2, lambda, nobs, x, y, yc, w, lun, c, vs);
}

}  // namespace korv

namespace korv {

namespace {
// Working copy of the state vector that the model sees during a cycle.
LSQ_State_Vector_Type& working_vector() {
  // One object serves every call; Curfit_V2 overwrites it with vs before use, so nothing carries
  // over from the previous cycle.
  static LSQ_State_Vector_Type work;
  return work;
}
}  // namespace

void Curfit_V2(const Marquardt_State_Function& model, LSQ_Observations_Type& obs, const LSQ_Conditions_Type& c,
               LSQ_State_Vector_Type& vs, float& lambda, float& chi2, int& ifail, int& ntrials) {
  const int n = c.n_free;
  const int nobs = obs.nobs;
  ifail = 0;
  ntrials = 0;
  const int tmax = nobs <= 2000 ? 40 : 20;
  LSQ_State_Vector_Type& work = working_vector();
  // Trials change only this copy, so vs.values survives a rejected step or an early return.
  work = vs;
  size_matrices(n);
  // store_trial writes an entry for every parameter, fixed ones included.
  if (New_Values.size() < vs.n_params) {
    New_Values = Array1<float>(vs.n_params, 0.0f);
    Shifts = Array1<float>(vs.n_params, 0.0f);
  }
  std::vector<int> free_at;  // vector position of free parameter k
  // Codes 5, 0, 7 give positions 1 and 3: only a nonzero code counts, not its number. The vector
  // counts from 0, hence the k - 1 in the lookups.
  for (int j = 1; j <= vs.n_params; ++j) {
    if (vs.codes(j) != 0) free_at.push_back(j);
  }
  Array2<float>& alpha = Curvature_Matrix;
  alpha.fill(0.0f);
  Array1<float> beta(n, 0.0f), b(n, 0.0f), sa(n, 0.0f);
  for (int i = 1; i <= nobs; ++i) {
    model(i, obs.x(i), obs.yc(i), work, true);
    // Weights follow yc only in this derivative pass, so the trials are judged with fixed weights.
    // A calculated value of 0 keeps the earlier weight, which avoids a division by zero.
    if (c.weighting == 1 && obs.yc(i) != 0.0f) obs.w(i) = 1.0f / std::fabs(obs.yc(i));
    const float r = obs.w(i) * (obs.y(i) - obs.yc(i));
    for (int j = 1; j <= n; ++j) {
      // The model delivers derivatives by position in the state vector, not by free parameter
      // number.
      const float gj = work.derivatives(free_at[static_cast<size_t>(j - 1)]);
      beta(j) += r * gj;
      for (int k = 1; k <= j; ++k) alpha(j, k) += obs.w(i) * gj * work.derivatives(free_at[static_cast<size_t>(k - 1)]);
    }
  }
  if (!finish_curvature(alpha, n, ifail)) return;
  const float chi1 = reduced_chi2(obs.y, obs.yc, obs.w, nobs, n);
  Array2<float> s(n, n);
  bool accepted = false;
  for (;;) {
    ++ntrials;
    // Reloaded for every trial, since b is increased in place further down.
    for (int k = 1; k <= n; ++k) b(k) = work.values(free_at[static_cast<size_t>(k - 1)]);
    if (!invert_damped(alpha, lambda, s, n, ifail)) return;
    if (lambda < 1.0e-20f) {
      chi2 = chi1;
      break;
    }
    for (int j = 1; j <= n; ++j) {
      b(j) += damped_shift(beta, alpha, j, n);
      work.values(free_at[static_cast<size_t>(j - 1)]) = b(j);
    }
    // The empty option requests calculated values without derivatives; the curvature matrix stays
    // that of the starting point throughout the trials.
    for (int i = 1; i <= nobs; ++i) model(i, obs.x(i), obs.yc(i), work, std::nullopt);
    chi2 = reduced_chi2(obs.y, obs.yc, obs.w, nobs, n);
    if (ntrials == tmax || lambda > 1.0e20f) {
      ifail = 1;
      break;
    }
    if (chi2 <= chi1) {
      accepted = true;
      break;
    }
    // Goes back to the starting values; without this the next, more damped step would be added to
    // the rejected one.
    work = vs;
    lambda *= 10.0f;
  }
  damped_sigmas(alpha, sa, n);
  lambda /= 10.0f;
  // Without an accepted step the free parameters keep their earlier standard deviations, while
  // New_Values and Shifts still receive b. vs.values is left for the caller to update.
  store_trial(vs, b, sa, accepted);
}

void Marquardt_Fit_V2(const Marquardt_State_Function& model, LSQ_Observations_Type& obs, LSQ_Conditions_Type& c,
                      LSQ_State_Vector_Type& vs, int lun, float& chi2, Array1<std::string>* progress) {
  Init_Err_LSQ();
  float lambda = 0.001f;
  float chi_prev = 1.0e30f;
  c.converged = false;
  const int cycles = c.max_cycles;
  const int nobs = obs.nobs;
  const int npvar = begin_fit(lun, nobs, c, vs);
  {
    // Names are placed by order among the free parameters, so here a code needs only to be
    // nonzero.
    int k = 0;
    for (int i = 1; i <= vs.n_params; ++i) {
      if (vs.codes(i) != 0) Free_Parameter_Names(++k) = fixed_text(vs.names(i), LSQ_Name_Length);
    }
  }
  write_fit_range(lun, npvar, nobs, obs.x);
  Progress pr{progress};
  if (progress != nullptr) progress->fill(std::string(progress->empty() ? 0 : (*progress)(1).size(), ' '));
  // Used only to hand the cycle's results to constrain_box in packed form; the sigmas it zeroes
  // here do not reach vs.std_devs.
  Array1<float> a(npvar, 0.0f), sa(npvar, 0.0f);
  for (int ic = 1; ic <= cycles; ++ic) {
    int ifail = 0, ntrials = 0;
    Curfit_V2(model, obs, c, vs, lambda, chi2, ifail, ntrials);
    if (ifail != 0) {
      if (failed_cycle_settled(pr, progress != nullptr, ifail, chi2, chi_prev, lun)) {
        c.converged = true;
      } else {
        // chi2 and yc of the values kept, not of the rejected trial.
        for (int i = 1; i <= nobs; ++i) model(i, obs.x(i), obs.yc(i), vs, std::nullopt);
        chi2 = reduced_chi2(obs.y, obs.yc, obs.w, nobs, npvar);
        const std::string t =
            cycle_line(" => Marquardt convergence not reached! Cycle No.:", ic, "  Last Chi2 =", chi2, lambda, ntrials);
        pr.emit(line180(t));
        io::write_fmt(lun, "(/,a)", std::string(trimmed(t)));
        write_divergence_advice(lun, npvar);
      }
      break;
    }
    if (cycle_settled(pr, chi2, chi_prev, lun, c)) break;
    if (c.constrained) {
      int k = 0;
      for (int i = 1; i <= vs.n_params; ++i) {
        if (vs.codes(i) == 0) continue;
        ++k;
        a(k) = New_Values(i);
        sa(k) = vs.std_devs(i);
      }
      constrain_box(a, sa, c, vs, lun);
    }
    end_cycle(pr, ic, chi2, lambda, ntrials, lun, vs, cycles);
    // Reached only after a good cycle that has not settled; a failed cycle breaks out earlier and
    // leaves vs.values as they were.
    for (int i = 1; i <= vs.n_params; ++i) vs.values(i) = New_Values(i);
  }
  if (c.converged) {
    // Either value selects the evaluation-only branch of Curfit_V2, which recomputes yc and chi2
    // for the values held in vs before the final report.
    lambda = lambda <= 10.0f ? 0.0f : 5.0e-21f;
    int ifail = 0, ntrials = 0;
    Curfit_V2(model, obs, c, vs, lambda, chi2, ifail, ntrials);
    // The final pass makes no step: the standard deviations stay those of
    // the last cycle that accepted one.
  }
  Info_LSQ_Output(chi2, lambda, nobs, obs.x, obs.y, obs.yc, obs.w, lun, c, vs);
}

}  // namespace korv
