/*
 * Holds the state shared by the Marquardt fits and their reports, and the helpers that clear, size
 * and limit it. Sizing has to precede a fit's use of the storage, because it also wipes earlier
 * contents. Names are indexed by free-variable number, New_Values and Shifts by position in the
 * state vector.
 */
#include "korv_optimization_lsq_records.h"

#include <cmath>

#include "korv_error_pair.h"

namespace korv {

bool LSQ_Error_Flag = false;
std::string LSQ_Error_Message = blank_text(150);
Array1<std::string> Free_Parameter_Names;
Array2<float> Curvature_Matrix;
Array2<float> Scaled_Inverse_Matrix;
Array1<float> New_Values;
Array1<float> Shifts;
Array1<float> Free_Values;
Array1<float> Free_Sigmas;
std::string Marquardt_Line = blank_text(180);

void Init_Err_LSQ() {
  LSQ_Error_Flag = false;
  LSQ_Error_Message = blank_text(150);
}

void set_lsq_error(std::string_view text) {
  LSQ_Error_Flag = true;
  LSQ_Error_Message = fixed_text(text, 150);
}

void size_lsq_names(int n) {
  if (Free_Parameter_Names.size() != n) {
    Free_Parameter_Names = Array1<std::string>(n, blank_text(LSQ_Name_Length));
  } else {
    Free_Parameter_Names.fill(blank_text(LSQ_Name_Length));
  }
}

void size_lsq_matrices(int n) {
  // One row count decides for both matrices, so they must always be resized together; the same
  // holds for New_Values and Shifts.
  if (Curvature_Matrix.rows() != n) {
    Curvature_Matrix = Array2<float>(n, n, 0.0f);
    Scaled_Inverse_Matrix = Array2<float>(n, n, 0.0f);
  } else {
    Curvature_Matrix.fill(0.0f);
    Scaled_Inverse_Matrix.fill(0.0f);
  }
}

void size_lsq_storage(int n, int np) {
  size_lsq_names(n);
  size_lsq_matrices(n);
  if (New_Values.size() != np) {
    New_Values = Array1<float>(np, 0.0f);
    Shifts = Array1<float>(np, 0.0f);
  } else {
    New_Values.fill(0.0f);
    Shifts.fill(0.0f);
  }
}

float fchisq(int nfr, int nobs, const Array1<float>& y, const Array1<float>& w, const Array1<float>& yc) {
  float s = 0.0f;
  for (int i = 1; i <= nobs; ++i) {
    const float d = y(i) - yc(i);
    s += w(i) * d * d;
  }
  // Needs nfr above 0, since a float division by zero gives infinity or NaN without stopping.
  return s / static_cast<float>(nfr);
}

void box_constraints(Array1<float>& a, Array1<float>& sa, bool& restored, const LSQ_Conditions_Type& c,
                     const LSQ_State_Vector_Type& vs) {
  restored = false;
  const float limit = 0.01f * c.max_change_pct;
  // k counts nonzero codes in vector order and ignores their values, so a and sa must be packed
  // that way: codes 1, 2, 0, 3 make parameter 4 a(3).
  int k = 0;
  for (int j = 1; j <= vs.n_params; ++j) {
    if (vs.codes(j) == 0) continue;
    ++k;
    // vs must still hold the values from before the step, as they are both the reference and what
    // is put back.
    const float v = vs.values(j);
    // Relative to the signed v: a negative parameter is never restored.
    if (std::fabs(v) > 1.0e-7f && std::fabs(a(k) - v) / v > limit) {
      restored = true;
      a(k) = v;
      if (k <= Free_Parameter_Names.size()) {
        std::string name(trimmed(Free_Parameter_Names(k)));
        name += "-*";
        Free_Parameter_Names(k) = fixed_text(name, LSQ_Name_Length);
      }
      sa(k) = 0.0f;
      if (j <= New_Values.size()) {
        New_Values(j) = v;
        Shifts(j) = 0.0f;
      }
    }
  }
}

}  // namespace korv
