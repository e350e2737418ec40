#include "refine_lsq_phase_r_factors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "refine_messages.h"
#include "refine_reflections.h"

namespace refine {

namespace io = korv::io;

namespace {

template <class... A>
void put(bool on, int unit, std::string_view format, const A&... a) {
  if (on && unit > 0 && io::unit_connected(unit)) io::write_fmt(unit, format, a...);
}

// Interval index of v in x(1..n, col): x(j) < v <= x(j+1); 0 below the first.
int bisect(const korv::Array2<float>& x, int col, int n, float v) {
  int lo = 0, hi = n + 1;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (v > x(mid, col)) lo = mid; else hi = mid;
  }
  return lo;
}

constexpr float Deg = 0.017453292f;
constexpr float Min_Free_Intensity_Ratio = 0.01f;

// The observed and calculated sums of a reflection with a free intensity,
// and the reflection of its first wavelength component (0: itself).
struct Free_Intensity {
  bool visited = false;
  int partner = 0;
  double obs = 0.0, calc = 0.0;
};

// The new intensities of the phase's visited reflections, in their order:
// each is multiplied by sum_i w_i phi_i (y_i - b_i) / sum_i w_i phi_i yc_i
// over its points (yc the Bragg part, w the weights of the fit), and a
// second wavelength component takes the new intensity of its first.  The
// step minimises a separable majorant of the weighted sum of squares of the
// fit (H. Lantéri, M. Roche, C. Aime, Inverse Problems 18 (2002) 1397;
// D. D. Lee, H. S. Seung, Nature 401 (1999) 788), so it never raises chi2,
// and an isolated peak takes its least-squares intensity in one step;
// overlapped peaks share by their calculated intensities (A. Le Bail,
// H. Duroy, J. L. Fourquet, Mat. Res. Bull. 23 (1988) 447).  A ratio never
// goes below Min_Free_Intensity_Ratio: at zero a reflection under the
// background would never take its share again.
void Update_Free_Intensities(const std::vector<Free_Intensity>& free, int nR, korv::Array2<float>& FF, int n) {
  for (int r = 1; r <= nR; ++r) {
    const Free_Intensity& f = free[static_cast<size_t>(r)];
    if (!f.visited) continue;
    if (f.partner != 0) {
      FF(r, n) = FF(f.partner, n);
      continue;
    }
    const double ratio = f.calc > 1.0e-8 ? std::max(f.obs, 1.0e-8) / f.calc : 1.0;
    FF(r, n) *= std::max(static_cast<float>(ratio), Min_Free_Intensity_Ratio);
  }
}

// The sums of one reflection over the points of its window.
struct Reflection_R_Terms {
  bool counted = false;  // of the phase, and not in an excluded region
  int partner = 0;       // free intensities: the reflection of its first wavelength component
  double sum_c = 0, sum_o = 0, free_num = 0, free_den = 0;
};

// What the reflections of one phase in one pattern share.
struct Phase_Pass {
  const Phase_R_Hooks* hooks;
  const Refine_Pattern_Type* pat;
  Run_Arrays_Type* ra;
  Reflection_R_Terms* terms;  // by reflection, 1 .. nR
  int n, p, npts, npr;
  bool free_phase, shared;
  float thr;
  // Sums kept by the profile's pass, reflections 1 .. kept (else none).
  int kept = 0;
  const double *kept_X = nullptr, *kept_C = nullptr, *kept_O = nullptr;
};

// The terms of reflection r (of phase pp.p or not): its point window, the
// profile at the points that count, the sums in the points' order.
void reflection_terms(const Phase_Pass& pp, int r) {
  Reflection_R_Terms& out = pp.terms[r];
  out = Reflection_R_Terms{};
  const Run_Arrays_Type& ra = *pp.ra;
  const Refine_Pattern_Type& pat = *pp.pat;
  const Phase_R_Hooks& hooks = *pp.hooks;
  const int n = pp.n, npr = pp.npr, npts = pp.npts;
  const auto code = Unpack_Reflection_Code(ra.IREFS(r, n));
  if (code.phase != pp.p) return;
  const auto& v = pat.Phase(pp.p).Params.Values;
  const auto& G = pat.Pattern_Values;
  const float H = ra.REFS(r, 1, n), x = ra.REFS(r, 2, n);
  float wl = pat.Wdt * H, wu = wl;
  bool asym = x <= pat.AsyLim;
  const float H2 = npr == 11 ? ra.HALFL(r, n) : H;
  if (npr == 11) wu = pat.Wdt * H2;
  float X = x;
  if (pat.Uni == 0) {
    const float cos_term = pat.Pcr.Alt_Angle_Form ? std::cos(x * Deg) : std::cos(0.5f * x * Deg);
    X = x + G(1) + v(95) + (G(3) + v(97)) * std::sin(x * Deg) + (G(2) + v(96)) * cos_term;
  } else {
    asym = false;
    // the peak centres of the profile: time of flight zero + Dtt2 d^2 (with
    // the resolution file's terms), energy zero + Dtt2 / d^2
    const float d = ra.REFS(r, 4, n), c2 = G(3) + pat.Pcr.IRF_Dtt2;
    if (pat.Uni == 1) {
      if (npr != 10) X = x + G(1) + pat.Pcr.IRF_Zero + c2 * d * d;
    } else if (pat.Uni == 2) {
      X = x + G(1) + (d != 0.0f ? c2 / (d * d) : 0.0f);
    } else {
      X = x + G(1);
    }
    if (pat.Uni == 1 && npr != 7) {
      const float a = ra.REFS(r, 5, n), b = ra.REFS(r, 6, n);
      wl = pat.Wdt * (H + (a != 0.0f ? 1.3862944f / a : 0.0f));
      wu = pat.Wdt * (H + (b != 0.0f ? 1.3862944f / b : 0.0f));
    }
  }
  const bool kept = pp.kept_C != nullptr;
  if (kept && r <= pp.kept) X = static_cast<float>(pp.kept_X[r]);
  for (int l = 1; l <= std::min(pat.Nex, Max_Excluded_Regions); ++l) {
    const float m = pat.Excl_Margin_Factor;
    if (pat.LowT(l) - m * wl <= X && X <= pat.HighT(l) + m * wu) return;
  }
  if (npts < 1) return;
  out.counted = true;
  if (kept) {
    if (r <= pp.kept) {
      out.sum_c = pp.kept_C[r];
      out.sum_o = pp.kept_O[r];
    }
    return;
  }
  int i1, i2;
  if (pat.Const_Step != 0 && pat.Step != 0.0f) {
    const float x0 = ra.TXV(1, n);
    i1 = static_cast<int>((X - wl - x0) / pat.Step + 1.5f);
    i2 = static_cast<int>((X + wu - x0) / pat.Step + 1.5f);
  } else {
    i1 = bisect(ra.TXV, n, npts, X - wl);
    i2 = bisect(ra.TXV, n, npts, X + wu);
  }
  i1 = std::clamp(i1, 1, npts);
  i2 = std::min(i2, npts);
  // the points that count, then the profile at them
  thread_local std::vector<int> at;  // grow, kept between calls
  thread_local std::vector<float> xs, phis;
  const size_t window = static_cast<size_t>(std::max(0, i2 - i1 + 1));
  if (at.size() < window) {
    at.resize(window);
    xs.resize(window);
    phis.resize(window);
  }
  int m = 0;
  for (int i = i1; i <= i2; ++i) {
    // only the points that take reflections
    if (ra.KR_First(i, n) <= 0) continue;
    const float xi = ra.TXV(i, n);
    const float delta = xi - X;
    const float h = (npr == 11 && delta > 0.0f) ? H2 : H;
    if (h == 0.0f || delta * delta / (h * h) > pat.Wdt * pat.Wdt) continue;
    at[static_cast<size_t>(m)] = i;
    xs[static_cast<size_t>(m)] = xi;
    ++m;
  }
  if (pp.shared) {
    hooks.profile_values(n, r, X, xs.data(), phis.data(), m);
  } else {
    for (int j = 0; j < m; ++j)
      phis[static_cast<size_t>(j)] = hooks.profile_value ? hooks.profile_value(n, r, xs[static_cast<size_t>(j)], X) : 0.0f;
  }
  const float tan_t = std::tan(0.5f * x * Deg), tan_2t = std::tan(x * Deg);
  double sum_c = 0, sum_o = 0, free_num = 0, free_den = 0;
  for (int j = 0; j < m; ++j) {
    const int i = at[static_cast<size_t>(j)];
    const float xi = xs[static_cast<size_t>(j)];
    const float dx = i < npts ? ra.TXV(i + 1, n) - xi : (npts >= 2 ? xi - ra.TXV(i - 1, n) : 0.0f);
    float phi = phis[static_cast<size_t>(j)];
    if (asym && H != 0.0f) {
      const float z = (xi - X) / H;
      const float Fa = 2.0f * z * std::exp(-z * z), Fb = (4.0f * z * z - 3.0f) * Fa;
      float A = 1.0f;
      if (tan_t != 0.0f) A -= (v(14) * Fa + v(35) * Fb) / tan_t;
      if (tan_2t != 0.0f) A -= (v(36) * Fa + v(37) * Fb) / tan_2t;
      if (A <= 0.0f) A = 0.0001f;
      phi *= A;
    }
    const float s = dx * phi;
    sum_c += s;
    const float ybkg = hooks.background ? hooks.background(n, i) : ra.BK(i, n);
    if (std::fabs(ra.YC(i, n)) > pp.thr) {
      sum_o += s * (ra.Y(i, n) - ybkg) / ra.YC(i, n);
    } else {
      sum_o += s;
    }
    if (pp.free_phase) {
      const float ytot = ra.YC(i, n) + ybkg;
      const double w = hooks.weight ? hooks.weight(n, i, ytot) : 1.0;
      free_num += s * w * (ra.Y(i, n) - ybkg);
      free_den += s * w * ra.YC(i, n);
    }
  }
  out.sum_c = sum_c;
  out.sum_o = sum_o;
  out.free_num = free_num;
  out.free_den = free_den;
  // free intensities: a second wavelength component takes the intensity of
  // its first (the same indices and propagation vector, searched backwards)
  if (pp.free_phase && pat.Uni == 0 && code.w >= 2) {
    for (int q = r - 1; q >= 1; --q) {
      const auto c2 = Unpack_Reflection_Code(ra.IREFS(q, n));
      if (c2.phase == pp.p && c2.h == code.h && c2.k == code.k && c2.l == code.l &&
          (ra.IHKL.extent(1) < r || ra.IHKL(q, n) == ra.IHKL(r, n))) {
        out.partner = q;
        break;
      }
    }
  }
}

void reflection_terms_of(void* ctx, int lo, int hi) {
  const Phase_Pass& pp = *static_cast<const Phase_Pass*>(ctx);
  for (int r = lo; r <= hi; ++r) reflection_terms(pp, r);
}

}  // namespace

float Add_Reflection_To_R_Sums(Phase_R_Sums& s, float Fr, float sum_c, float sum_o, float refs3, float scale) {
  float icalc = sum_c * Fr;
  const float iobs = std::max(1.0e-8f, Fr * sum_o);
  float ratio = 1.0f;
  if (icalc > 1.0e-8f) {
    ratio = iobs / icalc;
  } else {
    icalc = 1.0e-8f;
  }
  const float d = refs3 * scale;
  const float fobs = d != 0.0f ? std::sqrt(std::fabs(iobs / d)) : 0.0f;
  const float fcalc = d != 0.0f ? std::sqrt(std::fabs(icalc / d)) : 0.0f;
  s.Io += iobs;
  s.Fo += fobs;
  s.dI += std::fabs(iobs - icalc);
  s.dF += std::fabs(fobs - fcalc);
  return ratio;
}

void R_Factors_Of_Sums(const Phase_R_Sums& s, float& r_bragg, float& r_f) {
  r_bragg = static_cast<float>(100.0 * s.dI / std::max(1.0, s.Io));
  r_f = static_cast<float>(100.0 * s.dF / std::max(1.0, s.Fo));
}

void Phase_R_Factors(bool listing, int cycle, const Phase_R_Hooks& hooks, Job_Model_Type& job, Run_Arrays_Type& ra,
                     int listing_unit) {
  const int L = listing_unit;
  static std::vector<Free_Intensity> free_rows;  // per reflection of the pattern; grows, kept between calls
  static std::vector<Reflection_R_Terms> terms;   // the same
  for (int n = 1; n <= job.Patterns.size(); ++n) {
    auto& pat = job.Patterns(n);
    if (pat.Pattern_Flag != 1) continue;
    if (!hooks.quiet) {
      put(listing, L, "(/,a,i3)", " => ---------> Pattern#", n);
      Show_Message_Int(" => ---------> Pattern#", n, 0.0f, 1);
    }
    const int npts = std::min({pat.NPTS, ra.TXV.extent(1), ra.Y.extent(1), ra.YC.extent(1)});
    int nR = 0;
    for (int p = 1; p <= pat.Phase.size(); ++p) nR += pat.Phase(p).Phase_Ref_Count;
    nR = std::min(nR, ra.IREFS.extent(1));
    free_rows.assign(static_cast<size_t>(nR) + 1, Free_Intensity{});
    const float thr = 1.0e-6f * pat.Ymax;
    for (int p = 1; p <= pat.Phase.size() && p <= job.Phases.size(); ++p) {
      auto& pp = pat.Phase(p);
      const bool contributes = pp.Contribution != 0;
      if ((std::abs(pp.Irf) == 4 && contributes) || job.Options.Cry == 4) {
        if (hooks.integrated && !hooks.quiet) hooks.integrated(n, p, cycle);
        continue;
      }
      if (!contributes) continue;
      const auto& v = pp.Params.Values;
      const float S = v(1);
      const int npr = pp.Npr;
      const int jbt = std::abs(job.Phases(p).Jbt);
      const bool free_phase = jbt == 2 && hooks.free_intensities;
      if (hooks.quiet && !free_phase) continue;
      // The reflections' sums, on several threads where the profile allows
      // (the weight of counting statistics of the model, Iwg 1, stores each
      // point's variance: free phases of such a pattern stay on one), then
      // added in the reflections' order.
      Phase_Pass pass{&hooks, &pat, &ra, nullptr, n, p, npts, npr, free_phase, false, thr};
      if (!free_phase && hooks.kept_sums)
        pass.kept = hooks.kept_sums(n, pass.kept_X, pass.kept_C, pass.kept_O);
      if (pass.kept < 1) pass.kept_X = pass.kept_C = pass.kept_O = nullptr;
      pass.shared = pass.kept < 1 && hooks.split && hooks.profile_values && hooks.shared_profile &&
                    hooks.shared_profile(n, p) && !(free_phase && pat.Iwg == 1);
      if (terms.size() < static_cast<size_t>(nR) + 1) terms.resize(static_cast<size_t>(nR) + 1);
      pass.terms = terms.data();
      if (pass.shared) {
        hooks.split(nR, 8, &pass, reflection_terms_of);
      } else {
        reflection_terms_of(&pass, 1, nR);
      }
      Phase_R_Sums sums;
      for (int r = 1; r <= nR; ++r) {
        const Reflection_R_Terms& rt = terms[static_cast<size_t>(r)];
        if (!rt.counted) continue;
        const float Fr = ra.FF(r, n) * ra.CORR(r, n) * S * ra.REFS(r, 3, n);
        Add_Reflection_To_R_Sums(sums, Fr, static_cast<float>(rt.sum_c), static_cast<float>(rt.sum_o),
                                 ra.REFS(r, 3, n), S);
        if (free_phase) {
          Free_Intensity& f = free_rows[static_cast<size_t>(r)];
          f.visited = true;
          f.partner = rt.partner;
          f.obs = rt.free_num;
          f.calc = rt.free_den;
        }
      }
      if (free_phase) Update_Free_Intensities(free_rows, nR, ra.FF, n);
      if (hooks.quiet) continue;
      float rb = 0, rf = 0;
      R_Factors_Of_Sums(sums, rb, rf);
      pp.R_Bragg = rb;
      if (jbt == 1 || jbt == 5) {
        put(listing, L, "(a,i3,/,a,f10.4)", " => Phase:", p, " => Magnetic R-factor:", rb);
        Show_Message_Int(" => Phase:", p, 0.0f, 1);
        Show_Message_Int(" => Magnetic R-factor:", 0, rb, 2);
      } else {
        put(listing, L, "(a,i3,/,a,f10.4,/,a,f10.4)", " => Phase:", p, " =>    Bragg R-factor:", rb,
            " =>    RF-factor     :", rf);
        Show_Message_Int(" => Phase:", p, 0.0f, 1);
        Show_Message_Int(" =>    Bragg R-factor:", 0, rb, 2);
        Show_Message_Int(" =>    RF-factor     :", 0, rf, 2);
      }
    }
  }
}

}  // namespace refine
