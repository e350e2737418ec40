// korv_optimization_lsq, Levenberg-Marquardt drivers on MINPACK's lmder and
// lmdif (More, Garbow & Hillstrom, ANL-80-74, 1980).  The cores run in double
// precision; the model, the parameters and the results are single precision,
// converted at the boundary.  The difference step of LM_Dif is that of single
// precision: sqrt(1.1920929e-7) |x(j)| = 3.4527e-4 |x(j)|.
#pragma once

#include <functional>
#include <string>

#include "korv_arrays.h"
#include "korv_optimization_lsq_records.h"

namespace korv {

// Model with analytical Jacobian.  iflag 1: fvec = residuals at x (fjac left
// alone); iflag 2: fjac(i, j) = d fvec(i) / d x(j) (fvec left alone); iflag 0:
// print call.  Setting iflag negative stops the fit.
using LM_Der_Function =
    std::function<void(int m, int n, const Array1<float>& x, Array1<float>& fvec, Array2<float>& fjac, int& iflag)>;
// Model without Jacobian: iflag 1 asks for the residuals, 0 is the print call.
using LM_Dif_Function = std::function<void(int m, int n, const Array1<float>& x, Array1<float>& fvec, int& iflag)>;

// Fits the free parameters of vs (n = c.n_free) to m residuals.  Values and
// standard deviations are written back into vs; chi2 is the reduced
// chi-square; message receives the outcome line (it grows when the caller's
// text is shorter).  Clears the module's error pair on entry.  Standard
// deviations are sqrt(diag(alpha^-1)) from alpha = J^T J at the solution;
// a parameter the residuals do not depend on, or a singular alpha, gets
// LSQ_Undetermined_Sigma and sets the error pair.
void LM_Der(const LM_Der_Function& model, int m, LSQ_Conditions_Type& c, LSQ_State_Vector_Type& vs, float& chi2,
            bool flag, std::string& message, Array1<float>* residuals = nullptr);

// The same on a plain vector x(1..n); sx = sqrt(diag(alpha^-1) max(chi2, 1)).
// A singular alpha is regularised (SVD, Tikhonov) before inversion.
// max_cycles below 5 n is raised to 100 (n + 1).
void LM_Derv(const LM_Der_Function& model, int m, LSQ_Conditions_Type& c, Array1<float>& x, Array1<float>& sx,
             float& chi2, bool flag, std::string& message, Array1<float>* residuals = nullptr);

// The same as LM_Der with a forward-difference Jacobian; max_cycles below 5 n
// is raised to 200 (n + 1).  With listing_unit the matrices of the final
// cycle are listed on that unit.
void LM_Dif(const LM_Dif_Function& model, int m, LSQ_Conditions_Type& c, LSQ_State_Vector_Type& vs, float& chi2,
            std::string& message, Array1<float>* residuals = nullptr, const int* listing_unit = nullptr);

}  // namespace korv
