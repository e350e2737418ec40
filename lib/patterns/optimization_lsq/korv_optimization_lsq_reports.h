// korv_optimization_lsq: closing reports of the Levenberg-Marquardt fits.
// Each converts Scaled_Inverse_Matrix in place (run once, after its fit).
// Correlations are listed by magnitude: a pair whose |r| exceeds the
// threshold is printed with its sign.
#pragma once

#include <optional>
#include <string>

#include "korv_arrays.h"
#include "korv_optimization_lsq_records.h"

namespace korv {

// After LM_Derv: correlations, values v and deviations sv with names.
void Info_LSQ_LM_V(float chi2, int lun, const LSQ_Conditions_Type& c, const Array1<float>& v,
                   const Array1<float>& sv, const Array1<std::string>& names);

// After LM_Dif or LM_Der: correlations and the free parameters of vs.
void Info_LSQ_LM_VS(float chi2, int lun, const LSQ_Conditions_Type& c, const LSQ_State_Vector_Type& vs);

// After LM_Der on a pattern: agreement factors, then as Info_LSQ_LM_VS;
// with write_fit the file "LM_fit.xy" in the working directory.
void Info_LSQ_Output_Pattern(float chi2, float lambda, int nobs, const Array1<float>& x, const Array1<float>& y,
                             const Array1<float>& yc, const Array1<float>& w, int lun, const LSQ_Conditions_Type& c,
                             const LSQ_State_Vector_Type& vs, std::optional<bool> write_fit = std::nullopt,
                             std::optional<std::string> unused = std::nullopt);

}  // namespace korv
