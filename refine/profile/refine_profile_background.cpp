/*
 * Evaluates the background of a powder pattern at a point, adds its derivatives for the refined
 * coefficients, and corrects the background column by a filtered residual. Values and derivatives
 * of a transformed file background both take their interval from file_interval, so they describe
 * the same interpolation. Fourier_Filter_Background forms the residual from the current
 * background, passes it to the low-pass filter and writes the result back into Run_Arrays.BK,
 * which later value and derivative calls read. Indices are 1-based throughout.
 */
#include "refine_profile_background.h"

#include <algorithm>
#include <cmath>

#include "refine_background_setup.h"
#include "refine_job_model.h"
#include "refine_lsq_fft.h"
#include "refine_messages.h"
#include "refine_profile_reflections.h"
#include "refine_run_arrays.h"

namespace refine {

namespace {

// A parameter number of 0 or less means the slot is not refined and is skipped. The sum is
// accumulated because several slots may carry the same number, each with its own multiplier.
inline void add(korv::Array1<float>& d, const Refine_Pattern_Type& pat, int slot, float value) {
  const int n = pat.Pattern_Numbers(slot);
  if (n > 0) d(n) += pat.Pattern_Codes(slot) * value;
}

// Fractional index into the background column of the transformed abscissa
// of point i, and the lower index j of its interval (1 .. N - 1).
void file_interval(int i, int t, float& o, int& j) {
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  const korv::Array1<float>& gv = pat.Pattern_Values;
  const float x = Run_Arrays.TXV(i, t);
  const float g = (1.0f + gv(Pattern_Slot_Bkg1 + 2)) * x + gv(Pattern_Slot_Bkg1 + 3);
  if (pat.Const_Step != 0 && pat.Step != 0.0f) {
    // With Thmin 10, Step 0.02 and g = 10.05 this gives o = 3.5, halfway between column entries 3
    // and 4.
    o = 1.0f + (g - pat.Thmin) / pat.Step;
  } else if (i >= 2 && x != pat.Thmin) {
    // Without a constant step, the mean spacing from Thmin to this point, (x - Thmin)/(i - 1),
    // stands in for Step. The first point has no such spacing and keeps index 1.
    o = 1.0f + static_cast<float>(i - 1) * (g - pat.Thmin) / (x - pat.Thmin);
  } else {
    o = 1.0f;
  }
  // Only j is bounded, not o. A point shifted off the column therefore has o - j below 0 or above
  // 1, and the callers extrapolate along the end interval while j + 1 stays inside the column.
  j = std::min(static_cast<int>(o), pat.NPTS - 1);
  if (j <= 0) j = 1;
}

}  // namespace

float Point_Background_Value(int i, int t) {
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  const korv::Array2<float>& bk = Run_Arrays.BK;
  if (!(pat.Nba == 1 && pat.Bkg_Sign > 0)) return bk(i, t);
  const korv::Array1<float>& gv = pat.Pattern_Values;
  const float a = gv(Pattern_Slot_Bkg1), b = gv(Pattern_Slot_Bkg1 + 1);
  // a single point has no interval: its read value, scaled and shifted
  if (pat.NPTS < 2) return a * bk(1, t) + b;
  float o = 1.0f;
  int j = 1;
  file_interval(i, t, o, j);
  return a * (bk(j, t) + (bk(j + 1, t) - bk(j, t)) * (o - static_cast<float>(j))) + b;
}

namespace {

bool uses_profiles(const Refine_Pattern_Type& pat) {
  return pat.Int == 0 && (pat.MORE == 2 || pat.MORE == 3) && pat.Pcr.N_Back_Profiles > 0;
}

void model_derivatives(int i, int t, float x, korv::Array1<float>& d);

}  // namespace

bool Background_Refined(const Refine_Pattern_Type& pat) {
  if (pat.Bkg_Refinable) return true;
  // The additional profiles count only for the pattern kinds accepted by uses_profiles, the same
  // test that guards their derivatives, so the two answers agree.
  if (!uses_profiles(pat)) return false;
  for (int k = 1; k <= pat.Pcr.N_Back_Profiles && Add_Back_Coef_Offset + k <= pat.Pattern_Numbers.size(); ++k)
    if (pat.Pattern_Numbers(Add_Back_Coef_Offset + k) > 0) return true;
  return false;
}

void Add_Background_Derivatives(int i, int t, float x, korv::Array1<float>& d) {
  model_derivatives(i, t, x, d);
  // Additional background profiles: coefficient k gets profile k at the point.
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  if (!uses_profiles(pat)) return;
  const Additional_Background_Type& ab = Additional_Background;
  // Outside the table of additional profiles there is nothing to add, and the model derivatives
  // already in d stay as they are.
  if (t > ab.N_Patterns || i < 1 || i > ab.Max_Points) return;
  const int np = std::min(pat.Pcr.N_Back_Profiles, ab.Max_Profiles);
  for (int k = 1; k <= np && Add_Back_Coef_Offset + k <= pat.Pattern_Numbers.size(); ++k)
    add(d, pat, Add_Back_Coef_Offset + k, ab.Values(i, k, t));
}

namespace {

void model_derivatives(int i, int t, float x, korv::Array1<float>& d) {
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  const int s0 = Pattern_Slot_Bkg1;
  // Folding the sign into the number lets one integer select the model: Nba 4 with sign -1 becomes
  // -4, the cosine series.
  const int nba = pat.Nba * (pat.Bkg_Sign < 0 ? -1 : 1);
  if (nba >= 2 || nba <= -6) {
    // Background points, linearly interpolated or by cubic splines: the two
    // points bracketing x take the linear weights; the interval
    // p_k < x <= p_(k+1) is searched for every point.
    const korv::Array1<float>& p = pat.Bkg_Pos;
    const int nb = std::min(pat.Nba, static_cast<int>(p.size()));
    if (nb < 2) return;
    int k = 1;
    int lo = 1, hi = nb;
    // Bisection keeps p(lo) < x <= p(hi), or hi = nb when x is beyond the last point. Positions
    // must ascend. An x at or before p(1) stays in the first interval and one past the end uses
    // the last, so both ends extrapolate.
    if (x > p(1)) {
      while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (p(mid) < x) lo = mid; else hi = mid;
      }
      k = std::min(lo, nb - 1);
    }
    const float span = p(k + 1) - p(k);
    // For points at 10 and 20 and x = 12.5, f is 0.25 and the weights are 0.75 and 0.25.
    // Coinciding points give f = 0, so the lower one takes the full weight instead of a division
    // by zero.
    const float f = span != 0.0f ? (x - p(k)) / span : 0.0f;
    add(d, pat, s0 + k - 1, 1.0f - f);
    add(d, pat, s0 + k, f);
    return;
  }
  if (nba == 1) {
    // Transformed file background a B[(1 + c) x + d] + b; the interval is
    // bounded to the column.
    if (pat.NPTS < 2) {
      add(d, pat, s0, Run_Arrays.BK(1, t));
      add(d, pat, s0 + 1, 1.0f);
      return;
    }
    float o = 1.0f;
    int j = 1;
    file_interval(i, t, o, j);
    const korv::Array2<float>& bk = Run_Arrays.BK;
    const korv::Array1<float>& gv = pat.Pattern_Values;
    const float a = gv(s0);
    const float br = bk(j, t) + (bk(j + 1, t) - bk(j, t)) * (o - static_cast<float>(j));
    // do/dg: the column is spaced by Step (or by (x - Thmin)/(i - 1)).
    float dodg = 0.0f;
    if (pat.Const_Step != 0 && pat.Step != 0.0f) dodg = 1.0f / pat.Step;
    else if (i >= 2 && x != pat.Thmin) dodg = static_cast<float>(i - 1) / (x - pat.Thmin);
    // Chain rule through g = (1 + c) x + d: dg/dc is x and dg/dd is 1, hence slope * x for c and
    // slope alone for d.
    const float slope = a * (bk(j + 1, t) - bk(j, t)) * dodg;
    add(d, pat, s0, br);
    add(d, pat, s0 + 1, 1.0f);
    add(d, pat, s0 + 2, slope * x);
    add(d, pat, s0 + 3, slope);
    return;
  }
  // The constant term is common to all the models left at this point, so it is added before they
  // branch.
  add(d, pat, s0, 1.0f);
  if (nba == 0 || nba == -1 || nba == -2 || nba == -3) {
    // A zero Bkpos makes u zero, which leaves the constant and the inverse powers as the only
    // polynomial terms with a derivative.
    const float u = pat.Bkpos != 0.0f ? x / pat.Bkpos - 1.0f : 0.0f;
    float un = 1.0f;
    for (int k = 1; k <= 8; ++k) {
      un *= u;
      add(d, pat, s0 + k, un);
    }
    if (x != 0.0f) {
      add(d, pat, s0 + 9, 1.0f / x);
      add(d, pat, s0 + 10, 1.0f / (x * x));
      add(d, pat, s0 + 11, 1.0f / (x * x * x));
    }
    if (nba == -1) {
      // Debye-like terms B(m) sin(Q D(m)) / (Q D(m)), amplitudes in slots
      // 26 to 31, distances in 32 to 37, Q of the point as the values take it.
      const korv::Array1<float>& gv = pat.Pattern_Values;
      const float q = Pattern_Scattering_Q(pat, x);
      for (int m = 1; m <= 6 && q > 0.0f; ++m) {
        const float bc = gv(25 + m), dm = gv(31 + m);
        const float y = q * dm;
        // As y goes to 0, sin(y)/y tends to 1 and its slope in the distance to 0. Taking that
        // limit also avoids dividing by a zero distance below.
        if (std::fabs(y) < 1.0e-4f) {
          add(d, pat, 25 + m, 1.0f);
          continue;
        }
        const float sy = std::sin(y), cy = std::cos(y);
        add(d, pat, 25 + m, sy / y);
        // The slope is B Q (y cos y - sin y)/y^2, and since Q/y = 1/D it reduces to this form.
        add(d, pat, 31 + m, bc * (y * cy - sy) / (y * dm));
      }
    }
  } else if (nba == -5) {
    const float span = pat.Thmax - pat.Thmin;
    float u = span != 0.0f ? 2.0f * (x - 0.5f * (pat.Thmax + pat.Thmin)) / span : 0.0f;
    // Rounding, or an x outside Thmin to Thmax, could push u past 1 in magnitude, where acos gives
    // NaN. For limits 10 and 110, x = 85 gives u = 0.5, and the second term is cos(2 acos 0.5) =
    // -0.5.
    u = std::clamp(u, -1.0f, 1.0f);
    const float w = std::acos(u);
    for (int k = 1; k <= 23; ++k) add(d, pat, s0 + k, std::cos(static_cast<float>(k) * w));
  } else if (nba == -4) {
    // With Uni equal to 1 the abscissa is rescaled so that Thmax falls at 180 degrees; otherwise x
    // itself is taken as degrees. The constant converts degrees to radians.
    const float f = pat.Uni == 1 && pat.Thmax != 0.0f ? 180.0f / pat.Thmax : 1.0f;
    const float u = x * f * 0.017453293f;
    for (int k = 1; k <= 17; ++k) add(d, pat, s0 + k, std::cos(static_cast<float>(k) * u));
  }
}

}  // namespace

void Fourier_Low_Pass_Filter(korv::Array1<float>& values, int n, float window, int capacity) {
  // For n = 1000 and window = 20 the target is 1040, so b becomes 2048 and N 1024.
  const int target = static_cast<int>(static_cast<float>(n) + 2.0f * window);
  int b = 2;
  while (b < target) b *= 2;
  if (b > capacity || b > values.size()) {
    Stop_Warning_Box("=> Too many points for Fourier filtering!", 1);
    return;
  }
  for (int i = n + 1; i <= b; ++i) values(i) = 0.0f;
  const int N = b / 2;
  Real_FFT_InPlace(values, N, 1);
  const float inv = 1.0f / static_cast<float>(N);
  const float r = window / static_cast<float>(b);
  values(1) *= inv;
  float m = 1.0f;
  for (int j = 1; j <= N / 2 - 1; ++j) {
    // The weight falls steadily with j, so once it has vanished it stays zero for the remaining
    // harmonics and need not be computed again.
    if (std::fabs(m) <= 1.0e-8f) {
      values(2 * j + 1) = 0.0f;
      values(2 * j + 2) = 0.0f;
      continue;
    }
    m = std::max(0.0f, (1.0f - static_cast<float>(j) * static_cast<float>(j) * r * r) * inv);
    values(2 * j + 1) *= m;
    values(2 * j + 2) *= m;
  }
  values(2) *= std::max(0.0f, (1.0f - 0.25f * window * window) * inv);
  Real_FFT_InPlace(values, N, -1);
}

void Fourier_Filter_Background(int t, int work_length) {
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  Run_Arrays_Type& ra = Run_Arrays;
  const int n = pat.NPTS;
  korv::Array1<float> b(std::max(work_length, 2), 0.0f);
  for (int i = 1; i <= n && i <= b.size(); ++i) b(i) = ra.Y(i, t) - ra.YC(i, t) - Point_Background_Value(i, t);
  // Maps an abscissa to a point index. With a constant step it rounds to the nearest point: Thmin
  // 10, Step 0.02 and x = 10.04 give 3.5, truncated to 3. Otherwise it returns the last point not
  // above x, with 0 before the first point and n from the last one on. Callers must bound the
  // result.
  const auto index = [&](float x) {
    if (pat.Const_Step != 0 && pat.Step != 0.0f) return static_cast<int>((x - pat.Thmin) / pat.Step + 1.5f);
    if (x < ra.TXV(1, t)) return 0;
    int lo = 1, hi = n;
    if (x >= ra.TXV(n, t)) return n;
    while (hi - lo > 1) {
      const int mid = (lo + hi) / 2;
      if (ra.TXV(mid, t) <= x) lo = mid; else hi = mid;
    }
    return lo;
  };
  for (int r = 1; r <= std::min(pat.Nex, static_cast<int>(pat.LowT.size())); ++r) {
    if (pat.HighT(r) <= pat.Thmin) continue;
    const int lo = std::max(index(pat.LowT(r)), 1);
    const int hi = std::min(index(pat.HighT(r)), n);
    for (int i = lo; i <= hi; ++i) b(i) = 0.0f;
    // A region that reaches the last point ends the loop, which relies on the regions being listed
    // in ascending order.
    if (hi >= n) break;
  }
  // The filter transforms only half of its padded length. Passing 2 n makes that half at least n
  // long, so the whole residual is covered, with zeros behind it.
  Fourier_Low_Pass_Filter(b, 2 * n, pat.FWINDOW, work_length);
  for (int i = 1; i <= n; ++i) ra.BK(i, t) += 2.0f * b(i);
}

}  // namespace refine
