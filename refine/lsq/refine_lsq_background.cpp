#include "refine_lsq_background.h"

#include <algorithm>
#include <cmath>

#include "korv_math_general.h"

namespace refine {

Background_Frame Background_Frame_Of(const Refine_Pattern_Type& pat, const korv::Array2<float>& txv, int ipat) {
  Background_Frame f;
  f.n_points = std::min(pat.NPTS, txv.extent(1));
  if (f.n_points >= 1) {
    f.x_min = txv(1, ipat);
    f.x_max = txv(f.n_points, ipat);
  }
  f.step = pat.Step;
  f.regular_step = pat.Const_Step != 0;
  f.lambda1 = pat.Pattern_Lambda(1);
  f.kd = pat.Dtt1;
  return f;
}

void Set_Background_Flags(Refine_Pattern_Type& pat) {
  const int nba = pat.Nba;
  const bool negative = nba != 0 && pat.Bkg_Sign < 0;
  pat.Bkg_Recalc = nba == 0 || (negative && (nba == 1 || nba == 3 || nba == 4 || nba == 5)) || pat.Bkg_Heights_Refined;
  pat.Bkg_From_File = nba == 1 && !negative;
}

namespace {

// Linear interpolation between the refined background points: the points
// added at x_max, and the first point the interpolation reaches.
struct Interpolation {
  int nba = 0, np = 0, j0 = 1;
  float p_extra = 0, g_extra = 0;
  bool fill_start = false;  // points 1 .. j0 take the first height
  float P(const Refine_Pattern_Type& pat, int k) const { return k <= nba ? pat.Bkg_Pos(k) : p_extra; }
  float H(const korv::Array1<float>& G, int k) const { return k <= nba ? G(13 + k) : g_extra; }
};

Interpolation interpolation_of(const Refine_Pattern_Type& pat, const Background_Frame& fr,
                               const korv::Array2<float>& txv, int ipat) {
  const auto& G = pat.Pattern_Values;
  Interpolation in;
  in.nba = std::min(pat.Nba, Max_Bkg_Points);
  const int n = fr.n_points;
  if (in.nba < 1 || n < 1) return in;
  // Position and height of point k, the point added at x_max included; the
  // added point is held here so that slot 14 + Nba (an additional-profile
  // coefficient when Nba = 277) is left alone.
  in.np = in.nba;
  if (pat.Bkg_Pos(in.nba) <= fr.x_max) {
    in.np = in.nba + 1;
    in.p_extra = fr.x_max;
    in.g_extra = G(13 + in.nba);
  }
  if (!(pat.Bkg_Pos(1) < fr.x_min)) {
    int j0 = 1;
    if (fr.regular_step && fr.step != 0.0f) {
      j0 = static_cast<int>((pat.Bkg_Pos(1) - fr.x_min) / fr.step + 1.5f);
    } else {
      korv::Array1<float> x(n);
      for (int j = 1; j <= n; ++j) x(j) = txv(j, ipat);
      j0 = korv::locate_r(x, n, pat.Bkg_Pos(1));
    }
    in.j0 = std::clamp(j0, 1, n);  // a first position past the data starts at the last point
    in.fill_start = true;
  }
  return in;
}

// Points lo .. hi of the interpolation, the segment of each point looked up
// from the start of the range.
void interpolate_points(const Refine_Pattern_Type& pat, const Interpolation& in, const korv::Array2<float>& txv,
                        korv::Array2<float>& bk, int ipat, int lo, int hi) {
  const auto& G = pat.Pattern_Values;
  if (in.nba < 1) return;
  if (in.fill_start)
    for (int j = lo; j <= std::min(hi, in.j0); ++j) bk(j, ipat) = G(14);
  int k = 2;
  for (int j = std::max(lo, in.j0); j <= hi; ++j) {
    const float x = txv(j, ipat);
    while (k <= in.np && !(in.P(pat, k) - x > 0.0f)) ++k;
    if (k > in.np) continue;  // past the last position: the background stays
    const float dp = in.P(pat, k) - in.P(pat, k - 1);
    const float slope = std::fabs(dp) > 1.0e-4f ? (in.H(G, k) - in.H(G, k - 1)) / dp : 0.0f;
    bk(j, ipat) = in.H(G, k - 1) + (x - in.P(pat, k - 1)) * slope;
  }
}

// Whether the interpolation may start afresh in any range: with the points
// in increasing order, the segments passed before a point all end at or
// below it, so a search from the first segment finds the same one.
bool interpolation_splits(const korv::Array2<float>& txv, int ipat, int n) {
  for (int j = 2; j <= n; ++j)
    if (txv(j, ipat) < txv(j - 1, ipat)) return false;
  return true;
}

// sin(z)/z, 1 at z = 0.
float sinc(float z) { return z == 0.0f ? 1.0f : std::sin(z) / z; }

// What Pattern_Background's ranges share.
struct Background_Pass {
  const Refine_Pattern_Type* pat;
  const Background_Frame* fr;
  const korv::Array2<float>* txv;
  korv::Array2<float>* bk;
  int ipat;
  Interpolation in;
};

// Points lo .. hi of the pattern's background.
void background_range(const Background_Pass& b, int lo, int hi) {
  const Refine_Pattern_Type& pat = *b.pat;
  const Background_Frame& fr = *b.fr;
  const korv::Array2<float>& txv = *b.txv;
  korv::Array2<float>& bk = *b.bk;
  const int ipat = b.ipat;
  const auto& G = pat.Pattern_Values;
  if (pat.Bkg_Heights_Refined) {
    interpolate_points(pat, b.in, txv, bk, ipat, lo, hi);
  } else {
    const float mid = 0.5f * (fr.x_min + fr.x_max), half_range = fr.x_max - fr.x_min;
    const float f4 = pat.Uni == 1 && fr.x_max != 0.0f ? 180.0f / fr.x_max : 1.0f;
    const bool debye = pat.Nba == 1 && pat.Bkg_Sign < 0;
    for (int j = lo; j <= hi; ++j) {
      const float xj = txv(j, ipat);
      float v = G(14);
      if (pat.Nba == 5) {
        // Chebyshev series in u on [x_min, x_max]: T_k(u) = cos(k arccos u),
        // by the recurrence T_k = 2u T_(k-1) - T_(k-2) (in double)
        const float u = half_range > 0.0f ? std::clamp(2.0f * (xj - mid) / half_range, -1.0f, 1.0f) : 0.0f;
        double t0 = 1.0, t1 = u;
        for (int k = 1; k <= 23; ++k) {
          v += G(14 + k) * static_cast<float>(t1);
          const double t2 = 2.0 * u * t1 - t0;
          t0 = t1, t1 = t2;
        }
      } else if (pat.Nba == 4) {
        for (int k = 1; k <= 17; ++k) v += G(14 + k) * korv::cosd_sp(static_cast<float>(k) * f4 * xj);
      } else {
        const float x = std::max(xj, 0.1f);
        const float t = pat.Bkpos != 0.0f ? x / pat.Bkpos - 1.0f : 0.0f;
        float tp = 1.0f;
        for (int k = 1; k <= 8; ++k) {
          tp *= t;
          v += G(14 + k) * tp;
        }
        v += G(23) / x + G(24) / (x * x) + G(25) / (x * x * x);
      }
      if (debye) {
        float q = 0;
        switch (pat.Uni) {
          case 0: q = fr.lambda1 != 0.0f ? 12.566371f * std::sin(xj / 114.59156f) / fr.lambda1 : 0.0f; break;
          case 1: q = xj != 0.0f ? 6.2831855f * fr.kd / xj : 0.0f; break;
          case 2: q = fr.kd != 0.0f ? 6.2831855f * xj / fr.kd : 0.0f; break;
          case 3: q = xj; break;
          case 4: q = 6.2831855f * xj; break;  // S = 1/d
          default: break;
        }
        if (q > 0.0f)
          for (int k = 1; k <= 6; ++k) v += G(25 + k) * sinc(q * G(31 + k));
      }
      bk(j, ipat) = v;
    }
  }
  if ((pat.MORE & 2) != 0 && fr.profiles != nullptr) {
    const int np = std::min(fr.n_profiles, fr.profiles->extent(2));
    const int nj = std::min(hi, fr.profiles->extent(1));
    for (int j = lo; j <= nj; ++j)
      for (int k = 1; k <= np && 290 + k <= N_Pattern_Params; ++k) bk(j, ipat) += G(290 + k) * (*fr.profiles)(j, k);
  }
  if (std::abs(pat.Job) < 2) {
    for (int j = lo; j <= hi; ++j)
      if (bk(j, ipat) < 0.0f || bk(j, ipat) > pat.Ymax) bk(j, ipat) = 0.0f;
  }
}

}  // namespace

void Pattern_Background(const Refine_Pattern_Type& pat, const Background_Frame& fr, const korv::Array2<float>& txv,
                        korv::Array2<float>& bk, int ipat) {
  const int n = std::min({fr.n_points, txv.extent(1), bk.extent(1)});
  Background_Frame frame = fr;
  frame.n_points = n;
  Background_Pass b{&pat, &frame, &txv, &bk, ipat, {}};
  bool split = fr.split != nullptr && n > 1;
  if (pat.Bkg_Heights_Refined) {
    b.in = interpolation_of(pat, frame, txv, ipat);
    split = split && interpolation_splits(txv, ipat, n);
  }
  if (n < 1) return;
  if (!split) {
    background_range(b, 1, n);
    return;
  }
  fr.split(n, &b, [](void* c, int lo, int hi) { background_range(*static_cast<const Background_Pass*>(c), lo, hi); });
}

void Cycle_Backgrounds(Job_Model_Type& job, Run_Arrays_Type& ra, const korv::Array3<float>* profiles,
                       void (*split)(int n, void* ctx, void (*body)(void* ctx, int lo, int hi))) {
  korv::Array2<float> F;
  for (int p = 1; p <= job.Patterns.size() && p <= ra.BK.extent(2) && p <= ra.TXV.extent(2); ++p) {
    const auto& pat = job.Patterns(p);
    const bool integrated = pat.Int != 0 || (p == 1 && job.Options.Cry > 0);
    if (pat.Pattern_Flag != 1 || integrated || !pat.Bkg_Recalc) continue;
    Background_Frame frame = Background_Frame_Of(pat, ra.TXV, p);
    frame.split = split;
    if (profiles != nullptr && (pat.MORE & 2) != 0 && p <= profiles->extent(3)) {
      const int np = profiles->extent(1), nk = profiles->extent(2);
      F = korv::Array2<float>(np, nk, 0.0f);
      for (int k = 1; k <= nk; ++k)
        for (int j = 1; j <= np; ++j) F(j, k) = (*profiles)(j, k, p);
      frame.profiles = &F;
      frame.n_profiles = std::min(pat.Pcr.N_Back_Profiles, nk);
    }
    Pattern_Background(pat, frame, ra.TXV, ra.BK, p);
  }
}

}  // namespace refine
