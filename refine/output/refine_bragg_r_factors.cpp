// Weight fractions, observed integrated intensities and Bragg R-factors of
// the final pass.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_powderprofiles_finger.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_final_output.h"
#include "refine_messages.h"
#include "refine_output_internal.h"
#include "refine_peak_shapes.h"
#include "refine_profile_modes.h"
#include "refine_profile_points.h"
#include "refine_reflections.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

namespace {

// Phase parameter slots of the final pass.
constexpr int Slot_Scale = 1, Slot_Asy1 = 14, Slot_Asy2 = 35, Slot_Asy3 = 36, Slot_Asy4 = 37;
constexpr int Slot_phZero = 95, Slot_phSyCos = 96, Slot_phSySin = 97;

float Param_Variance(const Phase_Pattern_Params& pp, int slot) {
  const int n = pp.Numbers(slot);
  if (n <= 0 || n > Run_Arrays.Param.SVALX.size() - 1) return 0.0f;
  const float s = Run_Arrays.Param.SVALX(n);
  return s * s;
}

int Point_Index(const Refine_Pattern_Type& pat, int p, float x) {
  if (pat.Const_Step != 0 && pat.Step != 0.0f) {
    const float f = (x - pat.Thmin) / pat.Step + 1.5f;
    if (!std::isfinite(f)) return 1;
    if (f < -1.0e9f) return -1000000000;
    if (f > 1.0e9f) return 1000000000;
    return static_cast<int>(f);
  }
  // Bisection in the pattern's x values (the point at or below x).
  int lo = 0, hi = pat.NPTS + 1;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (x >= Run_Arrays.TXV(mid, p))
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

}  // namespace

namespace {

// The shape values the phase takes for a reflection (which of them are set).
struct Shape_Etas {
  bool eta = false, eta_right = false, pearson = false;
  float e = 0.0f, e_right = 0.0f;
};

// The shape inputs of reflection k (phase ph, pattern p) at point x into st,
// and the phase's shape values for it; reads the job only.
Shape_Etas reflection_shape(int p, int ph, int k, float x, float peak, Profile_State_Type& st) {
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  const korv::Array1<float>& v = pat.Phase(ph).Params.Values;
  const int npr = pat.Phase(ph).Npr;
  const float tth = Run_Arrays.REFS(k, 2, p), h = Run_Arrays.REFS(k, 1, p);
  Shape_Etas e;
  st.phase = ph;
  st.delta = x - peak;
  st.fwhm = h;
  st.fwhm_right = npr == 11 ? Run_Arrays.HALFL(k, p) : h;
  st.tof_alpha = Run_Arrays.REFS(k, 5, p);
  st.tof_beta = Run_Arrays.REFS(k, 6, p);
  st.tof_fwhm = h;
  st.tof_eta = Run_Arrays.GAM(k, p);
  st.tof_dsp = Run_Arrays.REFS(k, 4, p);
  if (npr == 5 || npr == 11 || npr == 12) {
    e.eta = true;
    e.e = v(17) + v(15) * tth + v(33) * h;
    if (npr == 11) {
      e.eta_right = true;
      e.e_right = v(49) + v(50) * tth;
    }
  } else if (npr == 6) {
    e.eta = e.pearson = true;
    e.e = v(17) + 100.0f * v(15) / tth + 10000.0f * v(16) / (tth * tth);
  }
  if (npr == 7 || npr == 12) {
    // Finger, Cox and Jephcoat (1994): the convolution needs the point, the
    // peak and the reflection's S/L and D/L; code 7 mixes by the TCH eta.
    if (npr == 7) {
      e.eta = true;
      e.e = Run_Arrays.GAM(k, p);
    }
    st.tth_point = x;
    st.tth_peak = peak;
    st.s_l = v(41) + Run_Arrays.SL_I(k, p);
    st.d_l = v(42) + Run_Arrays.DL_I(k, p);
    st.use_asym = tth <= pat.AsyLim;
    st.use_hps = false;
  }
  return e;
}

// The width of reflection k at x for the profile's argument (the right-hand
// width of code 11 beyond the peak).
float width_at(int p, int k, int npr, float x, float peak) {
  return (npr == 11 && x > peak) ? Run_Arrays.HALFL(k, p) : Run_Arrays.REFS(k, 1, p);
}

}  // namespace

namespace output_detail {

void Set_Reflection_Shape(int p, int ph, int k, float x, float peak) {
  Pattern_Phase_Type& pp = Job.Patterns(p).Phase(ph);
  if ((pp.Npr == 7 || pp.Npr == 12) && !korv::Prof_Val_Tables_Set) korv::init_prof_val();
  const Shape_Etas e = reflection_shape(p, ph, k, x, peak, Profile_State);
  if (e.eta) pp.Cur_Shape1 = e.e;
  if (e.eta_right) pp.Cur_Shape2 = e.e_right;
  if (e.pearson) Pearson_VII_Value(p);
}

}  // namespace output_detail

float Reflection_Profile_At(int p, int k, float x, float peak) {
  const int ph = Unpack_Reflection_Code(Run_Arrays.IREFS(k, p)).phase;
  if (ph < 1 || ph > Job.Patterns(p).Phase.size()) return 0.0f;
  const int npr = Job.Patterns(p).Phase(ph).Npr;
  const float h = width_at(p, k, npr, x, peak);
  if (!(h > 0.0f)) return 0.0f;
  output_detail::Set_Reflection_Shape(p, ph, k, x, peak);
  const float dx = x - peak;
  return Profile_Value(p, npr, dx * dx / (h * h), peak);
}

bool Shared_Reflection_Profiles(int p, int ph) {
  if (ph < 1 || ph > Job.Patterns(p).Phase.size()) return false;
  switch (Job.Patterns(p).Phase(ph).Npr) {
    case 0: case 1: case 2: case 3: case 5: case 8: case 9: case 10: case 11:
      return true;
    case 7: case 12:
      if (!korv::Prof_Val_Tables_Set) korv::init_prof_val();
      return true;
    default:  // 4 and 13 read inputs the point routines leave; 6 may stop the run
      return false;
  }
}

void Reflection_Profile_Values(int p, int k, float peak, const float* x, float* phi, int m) {
  thread_local korv::Axial_Nodes pool;  // grows, kept between calls
  const int ph = Unpack_Reflection_Code(Run_Arrays.IREFS(k, p)).phase;
  if (ph < 1 || ph > Job.Patterns(p).Phase.size()) {
    std::fill_n(phi, m, 0.0f);
    return;
  }
  const Pattern_Phase_Type& pp = Job.Patterns(p).Phase(ph);
  const int npr = pp.Npr;
  Profile_State_Type st;
  const Shape_Etas e = reflection_shape(p, ph, k, peak, peak, st);
  Peak_Shape_Values shape{e.eta ? e.e : pp.Cur_Shape1, e.eta_right ? e.e_right : pp.Cur_Shape2, &pp.PVII_Coef};
  // codes 7 and 12: the set-up prof_val makes of the peak, once for its points
  korv::Axial_Peak axial;
  if (npr == 7 || npr == 12) {
    const size_t need = static_cast<size_t>(korv::axial_peak_nodes(peak, st.s_l, st.d_l, st.use_asym, st.use_hps,
                                                                   st.fwhm));
    for (auto* a : {&pool.off, &pool.ww, &pool.ws, &pool.wd})
      if (a->size() < need) a->resize(need);
    korv::set_up_axial_peak(axial, pool, 0, peak, st.s_l, st.d_l, st.use_asym, st.use_hps, st.fwhm);
    shape.axial = &axial;
    shape.nodes = &pool;
  }
  for (int j = 0; j < m; ++j) {
    const float h = width_at(p, k, npr, x[j], peak);
    if (!(h > 0.0f)) {
      phi[j] = 0.0f;
      continue;
    }
    const float dx = x[j] - peak;
    st.delta = dx;
    st.tth_point = x[j];
    phi[j] = Profile_Value_Of(st, p, npr, dx * dx / (h * h), peak, shape);
  }
}

// Weight fractions of the phases of pattern p (Hill & Howard, J. Appl.
// Cryst. 20 (1987) 467) and their e.s.d.s by first-order propagation:
//   x_k = S_k (ZM)_k V_k / t_k,  W_j = x_j / sum_k x_k;
//   dW_j/dx_k = (delta_jk - W_j) / sum, so with the relative covariance
//   C_kl = cov(x_k, x_l) / (x_k x_l) = cov(S_k, S_l) / (S_k S_l) + delta_kl var(V_k) / V_k^2,
//   var(W_j) = sum_kl (delta_jk - W_j) W_k (delta_jl - W_j) W_l C_kl.
// The scales' covariance is the correlation of their refined parameters in
// the inverse matrix times the scales' e.s.d.s; the fractions add to one, so
// two phases get equal e.s.d.s.
void Weight_Fractions_Of_Pattern(int p) {
  const int nph = std::min(Job.Options.Nph, Stats_Phases);
  Refine_Pattern_Type& pat = Job.Patterns(p);
  // x_j = Scale V ATZ / t (Hill & Howard, J. Appl. Cryst. 20 (1987) 467);
  // v_j = var(Scale) / Scale^2 + var(V) / V^2
  double sx = 0.0, sw = 0.0;
  korv::Array1<double> x(Stats_Phases, 0.0), v(Stats_Phases, 0.0);
  for (int j = 1; j <= nph; ++j) {
    Weight_Fractions.Fraction(j) = 0.0f;
    Weight_Fractions.Sigma(j) = 0.0f;
    const Refine_Phase_Type& ph = Job.Phases(j);
    const int jbt = std::abs(ph.Jbt);
    if (jbt == 1 || jbt == 5 || Phase_Unused(j) || j > pat.Phase.size()) continue;
    Pattern_Phase_Type& pp = pat.Phase(j);
    if (pp.Brind < 1.0e-4f) pp.Brind = 1.0f;
    if (pp.Contribution != 1 || (ph.Jbt != 0 && jbt != 3 && jbt != 4 && jbt != 6 && jbt != 10)) continue;
    const double scale = pp.Params.Values(Slot_Scale);
    const double vol = pp.Cell_Volume(1);
    x(j) = scale * vol * ph.ATZ / pp.Brind;
    v(j) = (scale != 0.0 ? Param_Variance(pp.Params, Slot_Scale) / (scale * scale) : 0.0) +
           (vol != 0.0 ? pp.Cell_Volume(2) / (vol * vol) : 0.0);
    sx += x(j);
    sw += v(j) * x(j) * x(j);
  }
  if (sx < 1.0e-11) sx = 1.0;
  for (int j = 1; j <= nph; ++j) {
    const double f = 100.0 * x(j) / sx;
    Weight_Fractions.Fraction(j) = static_cast<float>(f);
    Weight_Fractions.Sigma(j) = static_cast<float>(f * std::sqrt(std::fabs(sw / (sx * sx) + v(j))));
  }
}

namespace {

// The window sums of one reflection of the final pass.
struct Final_Terms {
  bool counted = false;  // of the phase, not beyond the pattern nor in an excluded region
  int points = 0;        // points whose profile was taken
  float X = 0, I = 0, last_x = 0;
  double sphi = 0, sr = 0, var = 0;
};

// What the reflections of one phase in one pattern share in the final pass.
struct Final_Pass {
  const Refine_Pattern_Type* pat;
  const Phase_Pattern_Params* par;
  Final_Terms* terms;  // by reflection, 1 .. nref
  Kept_R_Terms kept;   // the last evaluation's sums, when of the values now
  int p, ph, npts, npr;
  float scale, zero, sycos, sysin, dtt2, wdt, margin;
  bool calc, shared;
};

constexpr float Ln4 = 1.3862944f;
constexpr float Rad = 0.017453292f;

// The terms of reflection k: its observed position, window and the sums of
// its profile over the points of the window.  With pp.shared the profile of
// the window comes at once from Reflection_Profile_Values, which may run on
// several threads for different reflections; otherwise point by point
// through the profile engine's shared state.
void final_terms(const Final_Pass& pp, int k) {
  Final_Terms& out = pp.terms[k];
  out = Final_Terms{};
  const Refine_Pattern_Type& pat = *pp.pat;
  const Phase_Pattern_Params& par = *pp.par;
  const int p = pp.p, npr = pp.npr, npts = pp.npts;
  const Reflection_Code_Parts c = Unpack_Reflection_Code(Run_Arrays.IREFS(k, p));
  if (c.phase != pp.ph) return;
  const float h = Run_Arrays.REFS(k, 1, p);
  const float pos = Run_Arrays.REFS(k, 2, p);
  const float lp = Run_Arrays.REFS(k, 3, p);
  const float d = Run_Arrays.REFS(k, 4, p);
  const float ff = Run_Arrays.FF(k, p);
  const float corr = Run_Arrays.CORR(k, p);
  // Observed position.
  float X = 0.0f;
  if (pat.Uni == 1) {
    X = npr == 10 ? pos : pos + pp.dtt2 * d * d + pp.zero;
  } else if (pat.Uni == 2) {
    X = pos + (d != 0.0f ? pp.dtt2 / (d * d) : 0.0f) + pp.zero;
  } else {
    const float tt = pos * Rad;
    const float g = pat.Pcr.Alt_Angle_Form ? std::cos(tt) : std::cos(0.5f * tt);
    X = pos + pp.sysin * std::sin(tt) + par.Values(Slot_phZero) + pp.sycos * g + pp.zero;
  }
  // Window.
  const float wdt = pp.wdt;
  float left = wdt * h, right = wdt * h;
  if (npr == 11) right = wdt * Run_Arrays.HALFL(k, p);
  if (pat.Uni == 1 && npr != 7 && npr != 10) {
    const float al = Run_Arrays.REFS(k, 5, p), be = Run_Arrays.REFS(k, 6, p);
    right = wdt * (h + (be != 0.0f ? Ln4 / be : 0.0f));
    left = npr == 13 ? right : wdt * (h + (al != 0.0f ? Ln4 / al : 0.0f));
  }
  bool skip = X > pat.Thmax;
  for (int e = 1; !skip && e <= pat.Nex && e <= pat.LowT.size(); ++e)
    if (pat.LowT(e) - pp.margin * left <= X && X <= pat.HighT(e) + pp.margin * right) skip = true;
  if (skip) return;
  out.counted = true;
  out.X = X;
  out.I = std::fabs(pp.scale * lp * ff * corr);
  if (pp.calc) return;
  int first = std::max(Point_Index(pat, p, X - left), 1);
  int last = Point_Index(pat, p, X + right);
  first = std::min(first, npts);
  last = std::min(last, npts);
  // The points that count, then the profile at them.
  thread_local std::vector<int> at;  // grow, kept between calls
  thread_local std::vector<float> xs, phis;
  const size_t window = static_cast<size_t>(std::max(0, last - first + 1));
  if (at.size() < window) {
    at.resize(window);
    xs.resize(window);
    phis.resize(window);
  }
  int m = 0, outside = 0;
  for (int i = first; i <= last; ++i) {
    // every point of the window that holds reflections and is not excluded
    const int kr = Run_Arrays.KR_First(i, p);
    if (kr <= 0) continue;
    const float xi = Run_Arrays.TXV(i, p);
    const float width = (npr == 11 && xi > X) ? Run_Arrays.HALFL(k, p) : h;
    if (width <= 0.0f) continue;
    const float dx = xi - X;
    if (dx * dx / (width * width) > wdt * wdt) continue;
    if (k < kr || k > Run_Arrays.KR_Last(i, p)) ++outside;
    at[static_cast<size_t>(m)] = i;
    xs[static_cast<size_t>(m)] = xi;
    ++m;
  }
  if (outside == 0 && k <= pp.kept.nref) {
    // The pattern's last evaluation summed the same profile over the same
    // points (all in the reflection's range): its sums stand for those below.
    const size_t e = static_cast<size_t>(k);
    out.points = pp.kept.N[e];
    if (out.points > 0) out.last_x = Run_Arrays.TXV(pp.kept.L[e], p);
    out.sphi = pp.kept.C[e];
    out.sr = pp.kept.O[e];
    out.var = pp.kept.V[e];
    return;
  }
  if (pp.shared) {
    Reflection_Profile_Values(p, k, X, xs.data(), phis.data(), m);
  } else {
    for (int j = 0; j < m; ++j) {
      const float xi = xs[static_cast<size_t>(j)];
      const float width = (npr == 11 && xi > X) ? Run_Arrays.HALFL(k, p) : h;
      const float dx = xi - X;
      Set_Reflection_Shape(p, pp.ph, k, xi, X);
      phis[static_cast<size_t>(j)] = Profile_Value(p, npr, dx * dx / (width * width), X);
    }
  }
  out.points = m;
  if (m > 0) out.last_x = xs[static_cast<size_t>(m - 1)];
  const bool asym = X <= pat.AsyLim;
  const float th = 0.5f * X * Rad;
  const float tan_t = asym ? std::tan(th) : 0.0f, tan_2t = asym ? std::tan(2.0f * th) : 0.0f;
  const float ymax_obs = pat.Ymax;
  double sphi = 0.0, sr = 0.0, var = 0.0;
  for (int j = 0; j < m; ++j) {
    const int i = at[static_cast<size_t>(j)];
    const float xi = xs[static_cast<size_t>(j)];
    float phi = phis[static_cast<size_t>(j)];
    if (asym) {
      float fa = 0, fb = 0;
      Gauss_Asymmetry_Terms((xi - X) / h, fa, fb);
      float a = 1.0f - (fa * par.Values(Slot_Asy1) + fb * par.Values(Slot_Asy2)) / tan_t -
                (fa * par.Values(Slot_Asy3) + fb * par.Values(Slot_Asy4)) / tan_2t;
      if (a <= 0.0f) a = 1.0e-4f;
      phi *= a;
    }
    // Step width; the last point takes the step before it.
    const float step = i < npts ? Run_Arrays.TXV(i + 1, p) - xi : (i > 1 ? xi - Run_Arrays.TXV(i - 1, p) : 0.0f);
    const double w = static_cast<double>(phi) * step;
    sphi += w;
    const float b = Background(i, p);
    const float n = Run_Arrays.YC(i, p) - b;
    double rr = 1.0, s = 0.0;
    if (std::fabs(n) >= 1.0e-6f * ymax_obs && n != 0.0f) {
      rr = (Run_Arrays.Y(i, p) - b) / n;
      s = w / n;
    }
    sr += rr * w;
    var += s * s * Run_Arrays.VAR(i, p);
  }
  out.sphi = sphi;
  out.sr = sr;
  out.var = var;
}

void final_terms_of(void* ctx, int lo, int hi) {
  const Final_Pass& pp = *static_cast<const Final_Pass*>(ctx);
  for (int k = lo; k <= hi; ++k) final_terms(pp, k);
}

}  // namespace

void Phase_R_Factors(int p, int ph, const std::function<void(int k, const Reflection_Result&)>& each) {
  Refine_Pattern_Type& pat = Job.Patterns(p);
  Pattern_Phase_Type& pp = pat.Phase(ph);
  const Phase_Pattern_Params& par = pp.Params;
  const int nref = std::min(Pattern_Reflection_Total(p), Run_Arrays.IREFS.rows());
  Final_Pass pass;
  pass.pat = &pat;
  pass.par = &par;
  pass.p = p;
  pass.ph = ph;
  pass.npts = pat.NPTS;
  pass.npr = pp.Npr;
  pass.scale = par.Values(Slot_Scale);
  pass.zero = pat.Pattern_Values(1);
  pass.sycos = pat.Pattern_Values(2) + par.Values(Slot_phSyCos);
  pass.sysin = pat.Pattern_Values(3) + par.Values(Slot_phSySin);
  pass.dtt2 = pat.Pattern_Values(3) + pat.Pcr.IRF_Dtt2;
  pass.wdt = pat.Wdt;
  pass.margin = Job.Options.Dum == 3 ? 1.0f : pat.Excl_Margin_Factor;
  pass.calc = Calculation_Job(pat.Job);
  pass.shared = Shared_Reflection_Profiles(p, ph);
  if (pass.shared && !pass.calc && Profile_Cycle.Final_R_From_Kept_Sums) pass.kept = Kept_Reflection_R_Terms(p);
  std::vector<Final_Terms> terms(static_cast<size_t>(std::max(nref, 0)) + 1);
  pass.terms = terms.data();
  // The reflections' sums on the team when the profile needs no shared
  // state; the R-factor sums below in the reflections' order either way.
  if (pass.shared && !pass.calc)
    Split_Chunks(nref, 8, &pass, final_terms_of);
  else
    final_terms_of(&pass, 1, nref);
  const float scale = pass.scale;
  double sum_iobs = 0, sum_d = 0, sum_chi = 0, sum_f = 0, sum_fo = 0;
  int last_k = 0;
  Reflection_Result r;
  for (int k = 1; k <= nref; ++k) {
    const Final_Terms& t = terms[static_cast<size_t>(k)];
    if (!t.counted) continue;
    if (t.points > 0) last_k = k;
    r = Reflection_Result{};
    r.X = t.X;
    r.I = t.I;
    const float lp = Run_Arrays.REFS(k, 3, p);
    const float ff = Run_Arrays.FF(k, p);
    const float corr = Run_Arrays.CORR(k, p);
    if (!pass.calc) {
      const double var = t.var;
      r.Sig0 = static_cast<float>(std::sqrt(std::fabs(var)));
      r.Sphi = static_cast<float>(std::max(t.sphi, 1.0e-8));
      if (t.sr <= 1.0e-8) {
        r.Sr = 1.0e-8f;
        r.a = 1.0f;
      } else {
        r.Sr = static_cast<float>(t.sr);
        r.a = std::sqrt(r.Sphi / r.Sr);
        r.Sig0 = r.Sig0 * 0.5f / (r.Sr * r.a);
      }
      r.Icalc = r.Sphi * r.I;
      r.Iobs = r.Sr * r.I;
      r.Delta = r.Iobs - r.Icalc;
      r.SigDelta = static_cast<float>(std::sqrt(double(r.Icalc) * r.Icalc * var + double(r.Delta) * r.Delta * r.Sr * r.Sr));
      const float q = lp * scale;
      r.Fc = q != 0.0f ? std::sqrt(std::fabs(r.Icalc / q)) : 0.0f;
      r.Fo = q != 0.0f ? std::sqrt(std::fabs(r.Iobs / q)) : 0.0f;
      r.SigF = q != 0.0f ? std::sqrt(std::fabs(static_cast<float>(var) / q + r.Fc * r.Fc)) - r.Fc : 0.0f;
      sum_iobs += r.Iobs;
      sum_d += std::fabs(r.Delta);
      if (r.SigDelta > 1.0e-6f) sum_chi += double(r.Delta / r.SigDelta) * (r.Delta / r.SigDelta);
      sum_f += std::fabs(r.Fo - r.Fc);
      sum_fo += r.Fo;
    } else {
      r.Iobs = r.Icalc = scale * lp * ff * corr;
      r.Fc = r.Fo = ff;
      r.SigF = 0.5f * std::sqrt(std::fabs(ff));
      r.Sig0 = 0.5f * std::sqrt(std::fabs(r.Iobs));
      r.a = 1.0f;
      sum_iobs = 1;
      sum_fo = 1;
      sum_d = 0;
      sum_f = 0;
    }
    if (each) each(k, r);
  }
  // The shape state the point-by-point pass leaves: that of the last point taken.
  if (pass.shared && last_k > 0) {
    const Final_Terms& t = terms[static_cast<size_t>(last_k)];
    Set_Reflection_Shape(p, ph, last_k, t.last_x, t.X);
  }
  if (std::fabs(sum_iobs) < 1.0e-6) {
    Show_Message_Int("Sum(Iobs)=0 for one of the phases: have you really reflections?", 0, 0.0f, 0);
    sum_iobs = 1.0;
  }
  const float rb = static_cast<float>(100.0 * sum_d / std::max(1.0, sum_iobs));
  const float rf = static_cast<float>(100.0 * sum_f / std::max(1.0, sum_fo));
  if (ph <= Stats_Phases && p <= Stats_Patterns) {
    Phase_Pattern_Stats.RB(ph, p) = rb;
    Phase_Pattern_Stats.Chi2(ph, p) = static_cast<float>(sum_chi);
    Phase_Pattern_Stats.SumIobs(ph, p) = static_cast<float>(sum_iobs);
    Phase_Pattern_Stats.RF(ph, p) = rf;
  }
  pp.R_Bragg = rb;
}

void Write_Bragg_Block(int p) {
  const std::string dash = "     -----------------------------------------------------";
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  for (int u : {7, 8}) {
    if (!io::unit_connected(u)) continue;
    io::write_fmt(u, "(/,a)", dash);
    io::write_fmt(u, "(a,i3)", "     BRAGG R-Factors and weight fractions for Pattern #", p);
    io::write_fmt(u, "(a)", dash);
    for (int j = 1; j <= Job.Options.Nph && j <= Stats_Phases; ++j) {
      const Pattern_Phase_Type& pp = pat.Phase(j);
      if (std::abs(pp.Irf) == 4) continue;
      const Refine_Phase_Type& ph = Job.Phases(j);
      const std::string name(korv::trimmed(ph.Phase_Name));
      const float rb = Phase_Pattern_Stats.RB(j, p);
      const int jbt = std::abs(ph.Jbt);
      if (jbt == 1 || jbt == 5) {
        io::write_fmt(u, "(/,\" => Phase:\",i3,5x,a,/,\" => Magnetic R-factor: \",g10.3)", j, name, rb);
      } else {
        io::write_fmt(u,
                      "(/,\" => Phase:\",i3,5x,a,/,\" => Bragg R-factor: \",g10.3,\"   Vol:\",f9.3,\"(\",f6.3,\")  "
                      "Fract(%): \",f7.2,\"(\",f5.2,\")\",/,\" => Rf-factor=\",g10.3,\"         ATZ:\",f16.3,\"   "
                      "Brindley: \",f7.4)",
                      j, name, rb, pp.Cell_Volume(1), std::sqrt(std::fabs(pp.Cell_Volume(2))),
                      Weight_Fractions.Fraction(j), Weight_Fractions.Sigma(j),
                      Phase_Pattern_Stats.RF(j, p), ph.ATZ, pp.Brind);
      }
      if (u == 7 && Job.Options.Rpa >= 1 && io::unit_connected(2))
        io::write_fmt(2, "(\"BRAG\",i1,2f9.3,4f12.3)", j, rb, Phase_Pattern_Stats.RF(j, p), pp.Cell_Volume(1),
                      Weight_Fractions.Fraction(j), ph.ATZ, pp.Brind);
    }
  }
}

}  // namespace refine
