/*
 * Computes the factor CORR that turns a calculated F^2 of a Laue reflection into an intensity at
 * its own wavelength: a base factor, then extinction, incident spectrum and detector efficiency
 * multiplied in that order. Each refinable stage also puts the derivative of ln CORR, times the
 * parameter's code, into the shared DERIV. REFS, IHKL and BETI of the reflection must be filled
 * beforehand, and the correction table allocated if its rows are wanted.
 */
#include "refine_laue_corrections.h"

#include <algorithm>
#include <cmath>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_corrections.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"
#include "refine_run_error.h"

namespace refine {

std::vector<Laue_Correction_Row> Laue_Correction_Table;
int Laue_Correction_Rows = 0;

// Every row is reset to its defaults, so earlier contents are lost. A negative count gives an
// empty table, and Laue_Corrections then fills no rows.
void Allocate_Laue_Correction_Table(int rows) { Laue_Correction_Table.assign(static_cast<size_t>(std::max(rows, 0)), {}); }

double Chebyshev_T(int i, double x) {
  if (i <= 0) return 1.0;
  double a = 1.0, b = x;
  for (int n = 1; n < i; ++n) {
    // Recurrence T(n+1) = 2x T(n) - T(n-1); for x = 0.5, T_2 = 2 * 0.5 * 0.5 - 1 = -0.5.
    const double c = 2.0 * x * b - a;
    a = b;
    b = c;
  }
  return b;
}

// Linear interpolation in n ascending nodes. On success j is the 1-based lower node and t the
// fraction towards the next one; on failure v = 1, t = 0 and j = 0, so j must not be used as an
// index.
bool Incident_Spectrum_Interpolate(const float* W, const float* F, int n, float lambda, float& v, float& t, int& j) {
  v = 1.0f;
  t = 0.0f;
  j = 0;
  if (n < 2 || lambda < W[0] || lambda > W[n - 1]) return false;
  // the segment [W(j), W(j+1)], j <= n - 1: lambda = W(n) uses the last
  j = static_cast<int>(std::upper_bound(W, W + n, lambda) - W);
  // At the last node upper_bound returns n, which would read past the end. With W = {1, 2, 3} and
  // lambda = 3, j goes from 3 to 2 and t = 1, giving the last F.
  j = std::clamp(j, 1, n - 1);
  const float d = W[j] - W[j - 1];
  t = d > 0.0f ? (lambda - W[j - 1]) / d : 0.0f;
  v = F[j - 1] + (F[j] - F[j - 1]) * t;
  return true;
}

namespace {

// Holds one pending line only: a second warning raised before the first is taken replaces it.
void warn(const korv::Vec3f& hkl, const char* what) {
  Run_Warning_Line =
      korv::fixed_text(korv::io::fmt("(a,a,3f8.2,a)", " ----> WARNING!: ", what, hkl(1), hkl(2), hkl(3),
                                     "  Check cell parameters !!!"),
                       120);
  Run_Warning_Pending = true;
}

// g = 1/f, or 0 when f < 1e-10
float inv(float f) { return f < 1.0e-10f ? 0.0f : 1.0f / f; }

}  // namespace

void Laue_Corrections(int p, int r, int ph, const korv::Vec3f& hkl, float s, float lambda, float F2, int R) {
  Run_Arrays_Type& ra = Run_Arrays;
  korv::Array1<float>& DERIV = ra.Param.DERIV;
  Refine_Pattern_Type& pat = Job.Patterns(p);
  const Laue_Setup_Type& L = pat.Laue;
  const Refine_Phase_Type& phase = Job.Phases(ph);
  Phase_Pattern_Params& pp = pat.Phase(ph).Params;
  // The range check skips parameters numbered 0 or beyond DERIV.
  auto assign = [&](int n, double mult, double d) {
    if (n >= 1 && n <= DERIV.size()) DERIV(n) = static_cast<float>(mult * d);
  };
  // R is 1-based; outside the table the row is null and the correction is still computed, just not
  // recorded.
  Laue_Correction_Row* row = R >= 1 && R <= static_cast<int>(Laue_Correction_Table.size())
                                 ? &Laue_Correction_Table[static_cast<size_t>(R - 1)]
                                 : nullptr;
  const bool plain = L.Inc_Spect == 0 && L.Abs_Model == 0 && L.Det_Eff == 0;
  // 1. base factor: Lp, times the propagation vectors counted for an
  // effective moment on satellites
  float corr = plain ? 1.0f : ra.REFS(r, 3, p);
  if (phase.Minus_K && phase.Eff_Moment != 0 && ra.IHKL(r, p) != 0) corr *= static_cast<float>(phase.Nvk);
  // Stored already here because (0 0 0) returns next and must still leave its base factor.
  ra.CORR(r, p) = corr;
  // 2. no corrections for (0 0 0)
  if (std::abs(hkl(1)) + std::abs(hkl(2)) + std::abs(hkl(3)) <= 1.0e-5f) return;
  // 3. extinction: y = (1 + e x)^(-1/2), x = 1e-3 F^2 lambda^3 / sin 2theta
  // (isotropic); Q = sum Ext_j q_j, x = kappa F^2 lambda^3/sin 2theta
  // 0.25/s^2 (anisotropic)
  const int model = phase.Ext_Model;
  if (model == 1 || model == 4) {
    const float sl = s * lambda;
    // The test keeps asin within its domain. For |sl| = 1 or more sin2t becomes 0, and the next
    // test then skips the division by it.
    const float sin2t = std::abs(sl) < 1.0f ? std::sin(2.0f * std::asin(sl)) : 0.0f;
    if (std::abs(sl) > 1.0f || !(std::abs(sin2t) > 0.0f)) {
      warn(hkl, "Extinction correction fixed to 1.0 for reflection: ");
    } else if (model == 1) {
      const float x = 1.0e-3f * F2 * lambda * lambda * lambda / sin2t;
      float e = pp.Values(Slot_Ext1);
      // A negative coefficient is replaced in the phase's parameters themselves, so later
      // reflections see 1e-5 too.
      if (e < 0.0f) e = pp.Values(Slot_Ext1) = 1.0e-5f;
      const float y = 1.0f / std::sqrt(1.0f + e * x);
      corr *= y;
      if (row && !plain) row->Extinction = y;  // a plain pattern leaves its row
      // This is d ln y / de = -0.5 x y^2: with e = 3 and x = 1, y = 0.5 and the derivative is
      // -0.125 before the code multiplies it.
      assign(pp.Numbers(Slot_Ext1), pp.Codes(Slot_Ext1), -0.5 * x * y * y * y * inv(y));
    } else {
      const float kappa = pat.Phase(ph).Jtyp == 0 || pat.Phase(ph).Jtyp == 2 ? 1.0e-6f : 1.0e-3f;
      // As s = 1/(2d), the factor 0.25/s^2 is d^2, which offsets the growth of the quadratic form
      // Q with the indices.
      const float x = kappa * F2 * lambda * lambda * lambda / sin2t * 0.25f / (s * s);
      const float q[6] = {hkl(1) * hkl(1), hkl(2) * hkl(2), hkl(3) * hkl(3),
                          hkl(1) * hkl(2), hkl(1) * hkl(3), hkl(2) * hkl(3)};
      float Q = 0.0f;
      for (int j = 0; j < 6; ++j) Q += pp.Values(Slot_Ext1 + j) * q[j];
      const float y = 1.0f / std::sqrt(1.0f + Q * x);
      corr *= y;
      if (row && !plain) row->Extinction = y;  // a plain pattern leaves its row
      for (int j = 0; j < 6; ++j)
        assign(pp.Numbers(Slot_Ext1 + j), pp.Codes(Slot_Ext1 + j), q[j] * (-0.5 * x * y * y * y) * inv(y));
    }
  }
  // 4. a plain pattern ends here
  if (plain) {
    // Replaces the base factor stored earlier, now that extinction is included.
    ra.CORR(r, p) = corr;
    return;
  }
  const auto& V = pat.Pattern_Values;
  const auto& N = pat.Pattern_Numbers;
  const auto& M = pat.Pattern_Codes;
  // Chebyshev variable of the wavelength range: x = 2 (lambda - m)/w
  const float w = L.Lambda_max - L.Lambda_min, m = 0.5f * (L.Lambda_min + L.Lambda_max);
  const bool range = w > 0.0f;
  // Maps the wavelength limits to -1 and 1: for 1 to 3, m = 2 and w = 2, so lambda = 3 gives x =
  // 1. xn is the same variable at the normalising wavelength.
  const double xc = range ? 2.0 * (lambda - m) / w : 0.0, xn = range ? 2.0 * (L.Lambda_norm - m) / w : 0.0;
  // 5. incident spectrum
  float v = 1.0f;
  if (L.Inc_Spect == 1 && range) {
    // v = exp(-sum c_i (T_i(x) - T_i(x_N))), the leading non-zero c_i
    int nc = 0;
    while (nc < Max_Flux_Chebyshev && std::abs(V(Slot_Flux1 + nc)) > 1.0e-10f) ++nc;
    // The count nc ends at the first zero coefficient, so (0.5, 0, 0.2) uses the first term alone
    // and the third gets no derivative.
    double sum = 0.0;
    // Subtracting the terms at xn makes v = 1 at Lambda_norm whatever the coefficients.
    for (int i = 1; i <= nc; ++i) sum += V(Slot_Flux1 + i - 1) * (Chebyshev_T(i, xc) - Chebyshev_T(i, xn));
    v = static_cast<float>(std::exp(-sum));
    for (int i = 1; i <= nc; ++i) {
      const double t = Chebyshev_T(i, xc) - Chebyshev_T(i, xn);
      assign(N(Slot_Flux1 + i - 1), M(Slot_Flux1 + i - 1), inv(v) * (-v * t));
    }
  } else if (L.Inc_Spect == 2) {
    // the fixed table, its first and last segments extended
    const int n = std::min(L.Spect_Count, L.Spect_X.size());
    if (n >= 2) {
      const float* W = &L.Spect_X(1);
      int j = static_cast<int>(std::upper_bound(W, W + n, lambda) - W);
      // Clamping makes outside wavelengths use an end segment: nodes 1 and 2 with values 10 and 20
      // give 5 at lambda = 0.5. No derivative is set, the table not being refined.
      j = std::clamp(j, 1, n - 1);
      const float d = L.Spect_X(j + 1) - L.Spect_X(j);
      v = L.Spect_Value(j) + (d > 0.0f ? (L.Spect_Value(j + 1) - L.Spect_Value(j)) * (lambda - L.Spect_X(j)) / d : 0.0f);
    } else if (n == 1) {
      v = L.Spect_Value(1);
    }
  } else if (L.Inc_Spect >= 3) {
    const int n = std::min(L.Inc_Spect, L.Spectrum_Wavelengths.size());
    float t = 0.0f;
    int j = 0;
    // Outside the nodes v stays 1, a message is written and no derivative is assigned.
    if (!Incident_Spectrum_Interpolate(&L.Spectrum_Wavelengths(1), &V(Slot_Flux1), n, lambda, v, t, j)) {
      korv::io::write_line(6, "  Error in Incident_Spectrum_Interpolate");
    } else {
      // Only the two nodes around lambda affect v, with weights 1 - t and t; j is 1-based, hence
      // the - 1 for the lower one.
      assign(N(Slot_Flux1 + j - 1), M(Slot_Flux1 + j - 1), (1.0f - t) * inv(v));
      assign(N(Slot_Flux1 + j), M(Slot_Flux1 + j), t * inv(v));
    }
  }
  if (row) row->Flux = v;
  // 6. detector efficiency: the obliquity 1/cos beta, or 1 + sum e_i t_i /
  // cos beta
  float A = 1.0f;
  if (L.Det_Eff == 0 || L.Det_Eff == 1) {
    // BETI is in degrees.
    const float cb = static_cast<float>(std::cos(ra.BETI(r, p) * M_PI / 180.0));
    if (std::abs(cb) < 1.0e-6f) {
      warn(hkl, "Detector efficiency fixed to 1.0 (cos(beta) = 0) for reflection: ");
    } else if (L.Det_Eff == 0) {
      A = 1.0f / cb;
    } else {
      double sum = 0.0;
      // Unlike the flux sum, all 12 terms are taken, zeros included. A is 1 at Lambda_norm, and
      // everywhere when the wavelength range is not positive.
      for (int i = 1; i <= 12; ++i) sum += V(Slot_Eff1 + i - 1) * (range ? Chebyshev_T(i, xc) - Chebyshev_T(i, xn) : 0.0);
      A = static_cast<float>(1.0 + sum / cb);
      for (int i = 1; i <= 12; ++i) {
        const double t = range ? Chebyshev_T(i, xc) - Chebyshev_T(i, xn) : 0.0;
        assign(N(Slot_Eff1 + i - 1), M(Slot_Eff1 + i - 1), t / cb * inv(A));
      }
    }
  }
  if (row) {
    row->Efficiency = A;
    // 7. integer indices, halves away from zero
    row->h = static_cast<int>(std::lround(hkl(1)));
    row->k = static_cast<int>(std::lround(hkl(2)));
    row->l = static_cast<int>(std::lround(hkl(3)));
  }
  // 8.
  ra.CORR(r, p) = corr * v * A;
}

}  // namespace refine
