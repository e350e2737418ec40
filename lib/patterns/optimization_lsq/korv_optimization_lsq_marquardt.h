// korv_optimization_lsq: the classic Marquardt fit (D. W. Marquardt, J. Soc.
// Indust. Appl. Math. 11 (1963) 431; P. R. Bevington, Data Reduction and
// Error Analysis for the Physical Sciences, 1969, CURFIT): the curvature
// matrix in correlation form with 1 + lambda on its diagonal, lambda times
// 10 after a step that raises chi-square, divided by 10 after one that
// lowers it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "korv_arrays.h"
#include "korv_optimization_lsq_records.h"

namespace korv {

// Model of observation i: yc = model(x(i); a) and, when der is given,
// der(j) = d yc / d a(j) for the npvar free parameters.
using Marquardt_Function =
    std::function<void(int i, float xi, float& yci, const Array1<float>& a, Array1<float>* der)>;

// One cycle: failure 0 success, 1 step abandoned (trial limit 40, or 20 for
// more than 2000 observations, or lambda above 1e20), 2 singular matrix.
// With weighting code 1 the weights become 1/|yc| where yc is not 0.
void Curfit_V1(const Marquardt_Function& model, const Array1<float>& x, const Array1<float>& y, Array1<float>& w,
               int nobs, const LSQ_Conditions_Type& c, Array1<float>& a, Array1<float>& sa, float& lambda,
               Array1<float>& yc, float& chi2, int& ifail, int& ntrials);

// Parameter table of one cycle on the listing unit.
void Output_Cyc(int cycle, int lun, float chi2, const LSQ_State_Vector_Type& vs);

// The fit: at most max_cycles cycles, listing on lun, progress lines into
// progress (as many as it holds) or to standard output, then the closing
// report.  Clears the module's error pair on entry.
void Marquardt_Fit_V1(const Marquardt_Function& model, const Array1<float>& x, const Array1<float>& y,
                      Array1<float>& w, Array1<float>& yc, int nobs, LSQ_Conditions_Type& c, LSQ_State_Vector_Type& vs,
                      int lun, float& chi2, Array1<std::string>* progress = nullptr);

// Observations of the second variant (arrays of at least nobs elements).
struct LSQ_Observations_Type {
  int nobs = 0;
  Array1<float> x, y, w, yc;
};

// Model of the second variant: yc at x(i) for the values of vs; with
// derivatives true, d yc / d value(j) into vs.derivatives(j).
using Marquardt_State_Function =
    std::function<void(int i, float xi, float& yci, LSQ_State_Vector_Type& vs, std::optional<bool> derivatives)>;

// One cycle on a working copy of vs; writes New_Values, Shifts and, after an
// accepted step, the standard deviations of vs (its values stay).
void Curfit_V2(const Marquardt_State_Function& model, LSQ_Observations_Type& obs, const LSQ_Conditions_Type& c,
               LSQ_State_Vector_Type& vs, float& lambda, float& chi2, int& ifail, int& ntrials);

// The fit of the second variant.  After convergence the standard deviations
// are those of the undamped final pass (lambda 0).
void Marquardt_Fit_V2(const Marquardt_State_Function& model, LSQ_Observations_Type& obs, LSQ_Conditions_Type& c,
                      LSQ_State_Vector_Type& vs, int lun, float& chi2, Array1<std::string>* progress = nullptr);

// Closing report of a Marquardt fit (agreement factors, lambda,
// correlations above the threshold, final list, chi-square).
void Info_LSQ_Output(float chi2, float lambda, int nobs, const Array1<float>& x, const Array1<float>& y,
                     const Array1<float>& yc, const Array1<float>& w, int lun, const LSQ_Conditions_Type& c,
                     const LSQ_State_Vector_Type& vs);

}  // namespace korv
