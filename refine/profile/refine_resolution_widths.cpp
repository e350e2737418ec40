// Instrumental widths of a reflection from the resolution file.
#include <cmath>

#include "refine_job_model.h"
#include "refine_resolution.h"
#include "refine_run_arrays.h"
#include "refine_tch.h"

namespace refine {

namespace {

// First k in 1 .. n-1 with x(k) <= s < x(k+1), 0 when there is none.
int interval(const korv::Array2<float>& t, int n, float s) {
  // The scan uses half-open intervals, so a single row (n = 1) or a NaN s matches nothing and
  // gives 0.
  for (int k = 1; k < n; ++k)
    if (t(k, IRF_X) <= s && s < t(k + 1, IRF_X)) return k;
  return 0;
}

}  // namespace

void IRF_Instrument_Widths(int p, int i, int r, float s, float t2, float t1, float c) {
  const Instrument_Resolution_Type& ir = Instrument_Resolution(p);
  const int res = Job.Patterns(p).Res;
  auto& A = Run_Arrays;
  const float U = ir.U_inst(i), V = ir.V_inst(i), W = ir.W_inst(i);
  const float X = ir.X_inst(i), Y = ir.Y_inst(i), Z = ir.Z_inst(i);
  switch (res) {
    case 1:
      // GGI takes the squared Gaussian width, CCI the Lorentzian width unsquared; cases -1, 4 and
      // 8 square theirs to match.
      A.GGI(r, p) = U * t2 + V * t1 + W;
      A.CCI(r, p) = X * t1 + Y / c + Z;
      break;
    case 2:
      A.GGI(r, p) = U * t2 + V * t1 + W;
      A.CCI(r, p) = (X * s + Y) * s + Z;
      break;
    case 3:
      A.GGI(r, p) = (U * s + V) * s + W;
      A.CCI(r, p) = (X * s + Y) * s + Z;
      break;
    case -1: {
      // a negative sum (a poor fit of U, V, W) gives a zero width, not a NaN
      const float h2 = U * t2 + V * t1 + W;
      const float H = std::sqrt(h2 > 0.0f ? h2 : 0.0f);
      float HG = 0, HL = 0;
      // Here the polynomial gives the total FWHM and X + Y s the mixing eta, so the pair is split
      // into two widths first; Z is not used.
      Voigt_Widths_From_PV(H, X + Y * s, HG, HL);
      A.GGI(r, p) = HG * HG;
      A.CCI(r, p) = HL;
      break;
    }
    case 4:
    case 8: {
      const auto& t = ir.Table;
      const int n = ir.N_Rows;
      if (n < 1) return;
      int row = 0;
      // Outside the table the end row holds, with no extrapolation; s equal to the last x belongs
      // here too, as interval() has no bracket for it.
      if (s < t(1, IRF_X)) row = 1;
      else if (s >= t(n, IRF_X)) row = n;
      if (row != 0) {
        A.GGI(r, p) = t(row, IRF_C2) * t(row, IRF_C2);
        A.CCI(r, p) = t(row, IRF_C3);
        if (res == 8) {
          A.SL_I(r, p) = t(row, IRF_SL);
          A.DL_I(r, p) = t(row, IRF_DL);
        }
        // Leaving here keeps the block at the end from overwriting SL_I and DL_I with the values
        // of row 1.
        return;
      }
      const int k = interval(t, n, s);
      // Between the first and last x a bracket exists, so 0 can only come from a NaN; the arrays
      // then keep their values.
      if (k == 0) return;
      const float f = s - t(k, IRF_X), g = t(k + 1, IRF_X) - t(k, IRF_X);
      const float hg = (t(k + 1, IRF_C2) - t(k, IRF_C2)) * f / g + t(k, IRF_C2);
      // Interpolate first, square after: midway between widths 0.1 and 0.3 this gives 0.2 squared
      // = 0.04, not the 0.05 of averaged squares.
      A.GGI(r, p) = hg * hg;
      A.CCI(r, p) = (t(k + 1, IRF_C3) - t(k, IRF_C3)) * f / g + t(k, IRF_C3);
      if (res == 8) {
        A.SL_I(r, p) = t(k, IRF_SL) + (t(k + 1, IRF_SL) - t(k, IRF_SL)) * f / g;
        A.DL_I(r, p) = t(k, IRF_DL) + f * (t(k + 1, IRF_DL) - t(k, IRF_DL)) / g;
      }
      return;
    }
    default:
      return;
  }
  if (ir.IRF_Asym_Given) {
    A.SL_I(r, p) = ir.Table(1, IRF_SL);
    A.DL_I(r, p) = ir.Table(1, IRF_DL);
  }
}

// The table flags select what is written, and end rows hold outside the table. IRF_C2 goes into
// GGI without squaring, unlike in IRF_Instrument_Widths.
void IRF_Table_Interpolate(int p, int r, float d) {
  const Instrument_Resolution_Type& ir = Instrument_Resolution(p);
  const auto& t = ir.Table;
  const int n = ir.N_Rows;
  if (n < 1) return;
  auto& A = Run_Arrays;
  // value of column col at d, false when no interval holds d
  auto at = [&](int col, float& v) {
    if (d < t(1, IRF_X)) {
      v = t(1, col);
      return true;
    }
    if (d >= t(n, IRF_X)) {
      v = t(n, col);
      return true;
    }
    const int k = interval(t, n, d);
    if (k == 0) return false;
    v = t(k, col) + (d - t(k, IRF_X)) * (t(k + 1, col) - t(k, col)) / (t(k + 1, IRF_X) - t(k, IRF_X));
    return true;
  };
  float v = 0;
  if (ir.IRF_SigGam_Table) {
    // at() leaves v alone when it fails, so the test keeps a stale value out of the array.
    if (at(IRF_C2, v)) A.GGI(r, p) = v;
    if (at(IRF_C3, v)) A.CCI(r, p) = v;
  }
  if (ir.IRF_AlfBet_Table) {
    if (at(IRF_Alpha, v)) A.ALFI(r, p) = v;
    if (at(IRF_Beta, v)) A.BETI(r, p) = v;
  }
  if (ir.IRF_Shift_Table && at(IRF_Shift, v)) A.SL_I(r, p) = v;
}

}  // namespace refine
