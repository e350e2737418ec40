#include "refine_profile_modes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <numeric>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_powderprofiles_finger.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_messages.h"
#include "refine_microstructure.h"
#include "refine_peak_shapes.h"
#include "refine_preferred_orientation.h"
#include "refine_profile_background.h"
#include "refine_profile_points_internal.h"
#include "refine_profile_reflections.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_tch.h"

namespace refine {
namespace {

constexpr float k_deg = 57.29578f;    // degrees per radian
constexpr float k_2deg = 114.59155f;  // 360/pi
constexpr int k_kinds = static_cast<int>(Param_Kind::Count);

inline void add_deriv(korv::Array1<float>& d, int n, float mult, float value) {
  if (n > 0) d(n) += mult * value;
}


// Bragg angle of one reflection; false when it cannot be observed.
struct Bragg {
  double theta = 0.0;
  float cos2 = 0, tan2 = 0, tant = 0, cost = 0, sint = 0, sin2t = 0, cos2t = 0;
  float tan2t = 0;  // tan 2theta, as the ring's TANN2 keeps it
};

// Clears what a reflection that cannot be observed (sin^2 theta > 1) would
// leave to the points: F^2, CORR, its width and its derivative row.
void not_observable(int u, int t, int slot, int n_par) {
  Run_Arrays_Type& ra = Run_Arrays;
  ra.FF(u, t) = 0.0f;
  ra.CORR(u, t) = 0.0f;
  ra.REFS(u, 1, t) = 0.0f;
  for (int j = 1; j <= n_par; ++j) ra.DERSTO(slot, j) = 0.0f;
}

bool bragg(float Q, float lambda, Bragg& b) {
  const float sin2 = Q * lambda * lambda / 4.0f;
  if (!(sin2 <= 1.0f) || Q <= 0.0f) return false;
  const double sin2d = static_cast<double>(Q) * lambda * lambda / 4.0;
  b.theta = std::asin(std::sqrt(sin2d));
  b.cos2 = static_cast<float>(1.0 - sin2d);
  b.tan2 = static_cast<float>(sin2d / (1.0 - sin2d));
  b.tant = static_cast<float>(std::tan(b.theta));
  b.cost = static_cast<float>(std::cos(b.theta));
  b.sint = static_cast<float>(std::sin(b.theta));
  b.sin2t = static_cast<float>(std::sin(2.0 * b.theta));
  b.cos2t = static_cast<float>(std::cos(2.0 * b.theta));
  b.tan2t = static_cast<float>(std::tan(2.0 * b.theta));
  return true;
}

// The entries every constant-wavelength reflection shares: cell, U V W,
// GauSiz, pattern zero and displacements, wavelength, phase zero shifts
// and the asymmetry parameters (R the corrected intensity, f the factor
// of d(2theta)/dQ times R).
void common_derivatives(korv::Array1<float>& D, int t, int p, const Bragg& b, float X, float f,
                        const float cell_terms[6], int su) {
  const Pattern_Phase_Type& pp = Job.Patterns(t).Phase(p);
  const korv::Array1<float>& m = pp.Params.Codes;
  const korv::Array1<int>& nr = pp.Params.Numbers;
  for (int i = 0; i < 6; ++i) add_deriv(D, nr(Slot_Cell_A + i), m(Slot_Cell_A + i), f * cell_terms[i]);
  add_deriv(D, nr(su), m(su), X * b.tan2);
  add_deriv(D, nr(su + 1), m(su + 1), X * b.tant);
  add_deriv(D, nr(su + 2), m(su + 2), X);
  add_deriv(D, nr(Slot_GauSiz), m(Slot_GauSiz), X / b.cos2);
}

// sin2tk: sin 2theta of the peak position the points take, which in the
// modes >= 10 carries the reflection's own and the hkl shifts.
void pattern_and_asymmetry_derivatives(korv::Array1<float>& D, int t, int p, const Bragg& b, float X, bool asym,
                                       float sin2tk) {
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  const Pattern_Phase_Type& pp = pat.Phase(p);
  const korv::Array1<float>& m = pp.Params.Codes;
  const korv::Array1<int>& nr = pp.Params.Numbers;
  const float gc = Displacement_Follows_Cos2Theta(t) ? b.cos2t : b.cost;
  const korv::Array1<int>& gn = pat.Pattern_Numbers;
  const korv::Array1<float>& gm = pat.Pattern_Codes;
  add_deriv(D, gn(Pattern_Slot_Zero), gm(Pattern_Slot_Zero), X);
  add_deriv(D, gn(Pattern_Slot_SyCos), gm(Pattern_Slot_SyCos), X * gc);
  add_deriv(D, gn(Pattern_Slot_SySin), gm(Pattern_Slot_SySin), X * sin2tk);
  add_deriv(D, gn(Pattern_Slot_Lambda), gm(Pattern_Slot_Lambda), k_2deg * X * b.tant / pat.Pattern_Lambda(1));
  if (Job.Phases(p).Zero_Shift_Switch != 0) {
    add_deriv(D, nr(Slot_Zero_ph), m(Slot_Zero_ph), X);
    add_deriv(D, nr(Slot_SyCos_ph), m(Slot_SyCos_ph), X * gc);
    add_deriv(D, nr(Slot_SySin_ph), m(Slot_SySin_ph), X * sin2tk);
  }
  if (asym) {
    const float t1 = -X / b.tant, t2 = -X / b.tan2t;
    add_deriv(D, nr(Slot_Asy1), m(Slot_Asy1), t1);
    add_deriv(D, nr(Slot_Asy2), m(Slot_Asy2), t1);
    add_deriv(D, nr(Slot_Asy3), m(Slot_Asy3), t2);
    add_deriv(D, nr(Slot_Asy4), m(Slot_Asy4), t2);
  }
}

// The quantities of one peak of code 5 or 7 that the derivatives of the
// calculation modes 1 and 5 take.
struct Routine_Peak {
  int npr = 5;
  float delta = 0.0f, h = 0.0f, q = 0.0f;  // x - P, the FWHM and (delta/H)^2
  float B = 0.0f;                          // the peak value G A Scale REFS3 at the point
  float G = 0.0f;                          // the profile value (code 5: the unit shape)
  float a = 0.0f;                          // code 5: -(dOmega/dq)/Omega of the unit pseudo-Voigt
  bool use_asym = false;
  Peak_Asymmetry as;
  float scale_refs = 0.0f;  // Scale REFS3
};

// DERIV(j) += DERSTO(r, j) B f_j for one peak of code 5 or 7 in the
// calculation modes 1 and 5.  With a = -(dOmega/dq)/Omega, P' = 2qa - 1 and
// the asymmetry term 2 delta (1 - A)/A of the position (A the factor of
// Berar & Baldinozzi, J. Appl. Cryst. 26 (1993) 128):
//   position (zero, displacements, wavelength and, through their stored
//   d(2theta)/dQ, the cell):  2 a delta / H^2 + 2 delta (1 - A)/A
//   U, V, W, GauSiz:          code 5 P'/(2H^2); code 7 dH/dHG P'/(2 HG H)
//   X, Y (code 7):            dH/dHL P'/H
//   Shape1, X (code 5):       (dOmega/deta)/Omega
//   S_L, D_L (code 7):        the axial-divergence slope / (A G)
//   Asy1, Asy3 / Asy2, Asy4:  Fa/A / Fb/A.
// Code 7 takes a and P'/H from the slopes of its axial-divergence profile
// and subtracts the mixing's share through Q = HL/H (Thompson, Cox &
// Hastings, J. Appl. Cryst. 20 (1987) 79), d eta/dHG^2 = -E' Q (dH/dHG)/
// (2 HG H) and d eta/dHL = E' (1 - Q dH/dHL)/H, with dOmega/deta of the
// unit pseudo-Voigt and b1 = A Scale REFS3 / H.
void routine_point_derivatives(int t, int k, int p, int slot, const Routine_Peak& pk) {
  Run_Arrays_Type& ra = Run_Arrays;
  const Profile_Kind_Table& kinds = Profile_Kinds;
  const Profile_State_Type& st = Profile_State;
  const int n_par = ra.Param.N_Refined;
  const float h = pk.h, h2 = h * h, A = pk.as.A;
  const float asym_pos = pk.use_asym ? 2.0f * pk.delta * (1.0f - A) / A : 0.0f;
  const float eslope = Pseudo_Voigt_Eta_Slope(pk.q);
  float f[k_kinds], e[k_kinds];
  for (int i = 0; i < k_kinds; ++i) f[i] = 1.0f, e[i] = 0.0f;
  auto at = [&](Param_Kind kind) -> float& { return f[static_cast<int>(kind)]; };
  at(Param_Kind::Background) = 0.0f;
  at(Param_Kind::Inert) = 0.0f;
  at(Param_Kind::Axial_S) = 0.0f;
  at(Param_Kind::Axial_D) = 0.0f;
  if (pk.use_asym) {
    at(Param_Kind::Asy1) = at(Param_Kind::Asy3) = pk.as.Fa / A;
    at(Param_Kind::Asy2) = at(Param_Kind::Asy4) = pk.as.Fb / A;
  }
  float pos;
  if (pk.npr == 5) {
    pos = 2.0f * (pk.delta * pk.a) / h2 + asym_pos;
    const float shape = pk.G > 1.0e-10f ? eslope / pk.G : 0.0f;
    // eta = Shape1 + X 2theta + xi H: xi carries the mixing along with H
    const float xi = Job.Patterns(t).Phase(p).Params.Values(Slot_Xi);
    at(Param_Kind::Gauss_Width) = (2.0f * pk.q * pk.a - 1.0f) / (2.0f * h2) + xi * shape / (2.0f * h);
    at(Param_Kind::Shape) = shape;
  } else {
    // P'/H and the position slope from the profile's own slopes
    const float ph = pk.G > 1.0e-10f ? st.dprdg / pk.G : 0.0f;
    pos = (pk.G > 1.0e-10f ? st.dprdt / pk.G : 0.0f) + asym_pos;
    const float hg = ra.HALFG(k, t), hl = ra.HALFL(k, t);
    float dHg, dHl, dEg, dEl;
    TCH_Derivatives(hg, hl, h, dHg, dHl, dEg, dEl);
    const float Q = hl / h;
    const float Ep = 1.36603f - 0.95438f * Q + 0.33348f * Q * Q;
    const float b1 = A * pk.scale_refs / h;
    const float eta = b1 * eslope * Ep / h;
    const float tant = ra.TANN(slot);
    at(Param_Kind::Gauss_Width) = hg > 0.0f ? dHg * ph / (2.0f * hg) : 0.0f;
    e[static_cast<int>(Param_Kind::Gauss_Width)] = hg > 0.0f ? dHg * Q * 0.5f * eta / hg : 0.0f;
    at(Param_Kind::Lorentz_Width) = dHl * ph;
    at(Param_Kind::Lorentz_Slope) = tant * dHl * ph;
    e[static_cast<int>(Param_Kind::Lorentz_Width)] = (Q * dHl - 1.0f) * eta;
    e[static_cast<int>(Param_Kind::Lorentz_Slope)] = tant * (Q * dHl - 1.0f) * eta;
    if (pk.use_asym && pk.G > 1.0e-10f) {
      at(Param_Kind::Axial_S) = st.dprds / (A * pk.G);
      at(Param_Kind::Axial_D) = st.dprdd / (A * pk.G);
    }
  }
  at(Param_Kind::Position) = at(Param_Kind::Bragg_Position) = at(Param_Kind::Bragg_Angle) = pos;
  korv::Array1<float>& D = ra.Param.DERIV;
  const Param_Kind* kk = kinds.kind.data() + static_cast<size_t>(p - 1) * kinds.n;
  const float B = pk.B;
  for (int i = 1; i <= n_par; ++i) {
    const float ds = ra.DERSTO(slot, i);
    if (ds == 0.0f) continue;
    const int c = static_cast<int>(kk[i - 1]);
    D(i) += ds * B * f[c];
    if (e[c] != 0.0f) D(i) -= ds * e[c];
  }
}

// One point of the lean modes: code 7 only (modes >= 10) or codes 5, 7
// and 12 (modes 1 and 5).  The axial-divergence switch of each peak is its
// own: nothing of one reflection is carried to the next.
template <bool TCH_Only>
void lean_point(int j, int t, float x) {
  Run_Arrays_Type& ra = Run_Arrays;
  korv::Array1<float>& D = ra.Param.DERIV;
  Refine_Pattern_Type& pat = Job.Patterns(t);
  const Profile_Kind_Table& kinds = Profile_Kinds;
  const int n_par = ra.Param.N_Refined;
  const bool refine = std::abs(pat.Job) < 2;
  const bool derivs = refine && Profile_Kinds_Hold(n_par);
  for (int i = 1; i <= n_par; ++i) D(i) = 0.0f;
  Profile_State_Type& st = Profile_State;
  st.tth_point = x;
  st.use_hps = false;
  const int first = Profile_Cycle.First, last = Profile_Cycle.Last;
  float y = 0.0f;
  const korv::Array1<float>& gv = pat.Pattern_Values;
  const bool cos2 = Displacement_Follows_Cos2Theta(t);
  const float wdt2 = pat.Wdt * pat.Wdt;
  float F[k_kinds];
  for (int k = (first > 0 ? first : 1); first > 0 && k <= last; ++k) {
    const int p = Unpack_Reflection_Code(ra.IREFS(k, t)).phase;
    Pattern_Phase_Type& pp = pat.Phase(p);
    if (pp.Contribution == 0) continue;
    const korv::Array1<float>& v = pp.Params.Values;
    const int npr = TCH_Only ? 7 : pp.Npr;
    const int slot = Profile_Ring_Slot(k);
    const float tth_k = ra.REFS(k, 2, t), hk = ra.REFS(k, 1, t);
    if (!(hk > 0.0f)) continue;
    st.phase = p;
    if (npr != 7) pp.Cur_Shape1 = v(Slot_Shape1) + v(Slot_X) * tth_k + v(Slot_Xi) * hk;
    const bool use_asym = tth_k <= pat.AsyLim;
    st.use_asym = use_asym;
    st.fwhm = hk;
    const float th = tth_k * 0.5f / k_deg;
    const bool phs = Job.Phases(p).Zero_Shift_Switch != 0;
    const float g = cos2 ? std::cos(2.0f * th) : std::cos(th);
    const double xk = static_cast<double>(gv(Pattern_Slot_Zero)) + tth_k + (phs ? v(Slot_Zero_ph) : 0.0f) +
                      static_cast<double>(gv(Pattern_Slot_SySin) + (phs ? v(Slot_SySin_ph) : 0.0f)) *
                          std::sin(2.0f * th) +
                      static_cast<double>(gv(Pattern_Slot_SyCos) + (phs ? v(Slot_SyCos_ph) : 0.0f)) * g;
    const float delta = static_cast<float>(static_cast<double>(x) - xk);
    st.delta = delta;
    st.tth_peak = static_cast<float>(xk);
    if (npr != 5) {
      if (npr == 7) pp.Cur_Shape1 = ra.GAM(k, t);
      st.s_l = ra.SL_I(k, t) + v(Slot_S_L);
      st.d_l = ra.DL_I(k, t) + v(Slot_D_L);
      if constexpr (TCH_Only) {
        // a height below 1e-5 is no axial divergence, for this reflection
        st.use_hps = st.d_l < 1.0e-5f;
        if (st.use_hps) st.d_l = 0.0f;
      }
    }
    const float z = delta / hk;
    const float q = z * z;
    if (q > wdt2) continue;
    const float tant = ra.TANN(slot), tan2t = ra.TANN2(slot);
    Peak_Asymmetry as;
    if (use_asym) as = Peak_Asymmetry_At(delta / hk, tant, tan2t, v);
    float omega, raw = 0.0f;
    if (npr != 5 && npr != 7 && npr != 12) {
      Stop_Warning_Box(" Illegal profile function request", 1);
      continue;
    }
    if (npr == 5) {
      raw = Pseudo_Voigt_Shape(pp.Cur_Shape1, q);
      st.dprdx = raw != 0.0f ? Pseudo_Voigt_Slope(pp.Cur_Shape1, q) / raw : 0.0f;
      omega = raw / hk;
    } else {
      omega = 0.0f;
      korv::prof_val(pp.Cur_Shape1, hk, st.s_l, st.d_l, st.tth_point, st.tth_peak, st.dprdt, st.dprdg, st.dprde,
                     st.dprds, st.dprdd, omega, st.use_asym, st.use_hps);
    }
    const float yk0 = omega * ra.REFS(k, 3, t) * as.A;
    y += ra.FF(k, t) * ra.CORR(k, t) * (yk0 * v(Slot_Scale));
    if (!derivs) continue;
    const float yk = yk0 * Derivative_Scale(v(Slot_Scale));
    if constexpr (!TCH_Only) {
      if (npr != 12) {
        Routine_Peak pk;
        pk.npr = npr;
        pk.delta = delta;
        pk.h = hk;
        pk.q = q;
        pk.B = yk;
        pk.G = npr == 5 ? raw : omega;
        pk.a = st.dprdx;
        pk.scale_refs = ra.REFS(k, 3, t) * Derivative_Scale(v(Slot_Scale));
        pk.use_asym = use_asym;
        pk.as = as;
        routine_point_derivatives(t, k, p, slot, pk);
      } else {
        // One pseudo-Voigt H and eta: the chain of the mode's classes, with
        // the Gaussian-derivative terms Fa, Fb, the sum 1 - A and the factor
        // A of the asymmetry (no selected reflections in these modes).
        Mode1_Point_Derivatives(t, slot, 0, yk, omega, as.Fa, as.Fb, 1.0f - as.A, as.A);
      }
      continue;
    }

    // Code 7 alone: d ln(Omega A) by kind.
    for (int i = 0; i < k_kinds; ++i) F[i] = 0.0f;
    const Asymmetry_Log_Slopes al = Asymmetry_Log_Terms(F, as, use_asym, hk);
    if (omega > 1.0e-10f) {
      TCH_Width_Slopes w;
      w.hg = ra.HALFG(k, t);
      TCH_Derivatives(w.hg, ra.HALFL(k, t), hk, w.dHg, w.dHl, w.dEg, w.dEl);
      w.hss = ra.HSS(slot);
      TCH_Log_Terms(F, omega, Shape_Slopes{st.dprdt, st.dprdg, st.dprde, st.dprds, st.dprdd}, w, v(Slot_Xi), tant, al);
    }
    Position_Kinds_Alike(F);
    const Param_Kind* kk = kinds.kind.data() + static_cast<size_t>(p - 1) * kinds.n;
    for (int i = 1; i <= n_par; ++i) {
      const float ds = ra.DERSTO(slot, i);
      if (ds != 0.0f) D(i) += ds * yk * F[static_cast<int>(kk[i - 1])];
    }
  }
  Finish_Point(j, t, x, y, derivs);
}

}  // namespace

namespace {

// What reflection u leaves in its ring row (TANN, TANN2, HSS, the width
// slopes and, from D, DERSTO), held apart so that reflections can be
// computed on several threads without a shared ring.
struct Mode10_Ring_Row {
  int state = 0;  // 0: nothing written, 1: cannot be observed (zero row), 2: computed
  float tann = 0.0f, tann2 = 0.0f, hss = 0.0f;
  Width_Angle_Slopes ws;
  bool neg_g = false, neg_l = false;  // a width clamped, its note not yet made
  float neg_g_value = 0.0f, neg_l_value = 0.0f;
};

// Reflection u of pattern t as Reflection_Profile_Mode10, its derivative
// factors in D (of DERIV's size); the ring row in o.  lines: the listing
// lines of clamped widths written here, else left to the caller (o.neg_*).
void mode10_reflection(int u, int t, korv::Array1<float>& D, Mode10_Ring_Row& o, int& gauss_flag, int& lorentz_flag,
                       bool lines) {
  Run_Arrays_Type& ra = Run_Arrays;
  o = Mode10_Ring_Row{};
  const int n_par = ra.Param.N_Refined;
  for (int j = 1; j <= D.size(); ++j) D(j) = 0.0f;
  const Reflection_Code_Parts code = Unpack_Reflection_Code(ra.IREFS(u, t));
  const int p = code.phase, w = code.w;
  Refine_Pattern_Type& pat = Job.Patterns(t);
  Pattern_Phase_Type& pp = pat.Phase(p);
  if (pp.Contribution == 0) return;
  const Refine_Phase_Type& phase = Job.Phases(p);
  const korv::Array1<float>& v = pp.Params.Values;
  const korv::Array1<float>& m = pp.Params.Codes;
  const korv::Array1<int>& nr = pp.Params.Numbers;

  // 1. Indices, with the propagation vector of a satellite.
  const int kvec = ra.IHKL(u, t);
  korv::Vec3f hkl{{static_cast<float>(code.h), static_cast<float>(code.k), static_cast<float>(code.l)}};
  if (kvec != 0)
    for (int i = 1; i <= 3; ++i) hkl(i) += phase.Kvec_Values(kvec, i);
  const float H = hkl(1), K = hkl(2), L = hkl(3);
  const float A = v(Slot_Cell_A), B = v(Slot_Cell_A + 1), C = v(Slot_Cell_A + 2);
  const float Dm = v(Slot_Cell_A + 3), E = v(Slot_Cell_A + 4), F = v(Slot_Cell_A + 5);
  const float Q = A * H * H + B * K * K + C * L * L + Dm * K * L + E * H * L + F * H * K;
  const float lambda = pat.Pattern_Lambda(w == 2 ? 2 : 1);
  // 2. Bragg angle; a reflection beyond 2theta = 180 leaves no stale row.
  Bragg b;
  if (!bragg(Q, lambda, b)) {
    ra.FF(u, t) = 0.0f;
    ra.CORR(u, t) = 0.0f;
    ra.REFS(u, 1, t) = 0.0f;
    o.state = 1;
    return;
  }
  o.state = 2;
  o.tann = b.tant;
  o.tann2 = b.tan2t;
  const float s2 = Q / 4.0f;
  korv::Mat3f metric{};
  metric(1, 1) = A;
  metric(2, 2) = B;
  metric(3, 3) = C;
  metric(1, 2) = F;
  metric(1, 3) = E;
  metric(2, 3) = Dm;

  // 3. Strain S, Lorentzian size and the hkl shift.
  Microstructure_Derivative_Vector dS{}, dL{}, dD{};
  const bool want = n_par > 0;
  float S = 0.0f, LS = 0.0f, delta = 0.0f;
  STRAIN(t, u, hkl, p, S, Q, metric, want ? &dS : nullptr);
  Size_Broadening(t, u, w, hkl, p, LS, Q, metric, want ? &dL : nullptr, kvec);
  HKL_Peak_Shifts(t, u, w, hkl, p, b.tant, delta, Q, metric, want ? &dD : nullptr);

  float dhg2 = 0.0f, dhlo = 0.0f, shft = 0.0f, dus1 = 0.0f, dyg2 = 0.0f;
  int sref = 0;
  if (ra.SPEC_REF(u, t)) {
    sref = ra.ICOD(u, t);
    if (sref > 0) {
      dhg2 = v(sref);
      dhlo = v(sref + 1);
      shft = v(sref + 2);
      dus1 = v(sref + 3);
      dyg2 = v(sref + 4);
    }
  }

  // 4. Widths: the strain splits into (1 - xi)^2 S in H_G^2 and xi sqrt|S|
  // in H_L.
  const bool own_uvw2 = (w == 2 && pat.UVW_Lambda2 != 0);
  const int su = own_uvw2 ? Slot_U2 : Slot_U;
  const float U = v(su), V = v(su + 1), W = v(su + 2);
  const float xi = v(Slot_Xi);
  const float hss = std::sqrt(std::fabs(S));
  const float Uq = U + dus1 + (1.0f - xi) * (1.0f - xi) * S;
  const float Xq = v(Slot_X) + xi * hss;
  const float Yq = dyg2 + LS + v(Slot_Y);
  o.hss = hss;
  const float pos = static_cast<float>(2.0 * b.theta * 57.29577951308232) + shft + delta;
  ra.REFS(u, 2, t) = pos;
  ra.REFS(u, 4, t) = 1.0f / std::sqrt(Q);
  const float hg2 = W + ra.GGI(u, t) + dhg2 + v(Slot_GauSiz) / b.cos2 + (V + Uq * b.tant) * b.tant;
  // Slopes of the widths along theta, per degree of 2theta, as the general
  // routine keeps them for the parameters that move theta.
  Width_Angle_Slopes& ws = o.ws;
  const float sec2 = 1.0f + b.tan2;
  float hg;
  if (hg2 < 0.0f) {
    hg = 1.0e-10f;
    gauss_flag = -1;
    o.neg_g_value = hg2;
    if (lines)
      Note_Clamped_Width(u, p, true, " => Square of FWHM(G) < 0 at 2theta: ", pos, hg2, " -> Fixing to HG=1.0e-10");
    else
      o.neg_g = true;
  } else {
    hg = std::sqrt(hg2);
    ws.hg2 = (2.0f * b.tant * v(Slot_GauSiz) / b.cos2 + (V + 2.0f * Uq * b.tant) * sec2) / k_2deg;
  }
  ra.HALFG(u, t) = hg;
  float hl = dhlo + ra.CCI(u, t) + Yq / b.cost + Xq * b.tant;
  ws.hl = (Yq * b.tant / b.cost + Xq * sec2) / k_2deg;
  if (hl < 0.0f) {
    ws.hl = 0.0f;
    o.neg_l_value = hl;
    hl = 1.0e-10f;
    lorentz_flag = -1;
    if (lines)
      Note_Clamped_Width(u, p, false, " => Lorentzian FWHM < 0 at 2theta: ", pos, o.neg_l_value, " -> Fixing to HL=1.0e-10");
    else
      o.neg_l = true;
  }
  ra.HALFL(u, t) = hl;
  // 5. Total width and mixing (Thompson, Cox & Hastings 1987).
  float htot = 0.0f, eta = 0.0f;
  TCH_FWHM_Eta(hg, hl, htot, eta);
  ra.GAM(u, t) = eta;
  ra.REFS(u, 1, t) = htot;

  // 6. F^2 from the phase's kernel and the correction.
  float f2 = Reflection_Structure_Factor ? Reflection_Structure_Factor(t, u, p, hkl, s2, kvec) : ra.FF(u, t);
  ra.FF(u, t) = f2;
  Preferred_Orientation(t, w == 2 ? 2 : 1, u, p, Q, s2, hkl, metric, b.sint, f2, want ? 1 : 0);
  if (!want) return;

  // 7. Derivative factors of the reflection.
  const float X = f2;
  add_deriv(D, nr(Slot_Scale), m(Slot_Scale), X / Derivative_Scale(v(Slot_Scale)));
  if (phase.ModS != 0) {
    // Shift1 and Shift2 take factors 1 and 2; Shift3 enters no model
    for (int i = 1; i <= 2; ++i) add_deriv(D, nr(Slot_Shift1 + i - 1), m(Slot_Shift1 + i - 1), X * dD(i));
    for (int i = 1; i <= 21; ++i) add_deriv(D, nr(Slot_Shift_Coef1 + i - 1), m(Slot_Shift_Coef1 + i - 1), X * dD(i));
  }
  const float f = k_deg * (lambda * lambda / 4.0f) * X / (b.sint * b.cost);
  const float cell_terms[6] = {H * H, K * K, L * L, K * L, H * L, H * K};
  common_derivatives(D, t, p, b, X, f, cell_terms, su);
  if (kvec != 0) {
    const float g3[3] = {2.0f * A * H + F * K + E * L, 2.0f * B * K + F * H + Dm * L, 2.0f * C * L + E * H + Dm * K};
    for (int i = 1; i <= 3; ++i) add_deriv(D, phase.Kvec_Numbers(kvec, i), phase.Kvec_Codes(kvec, i), f * g3[i - 1]);
  }
  const bool asym = pos <= pat.AsyLim;
  for (int i = 1; i <= 15; ++i)
    add_deriv(D, nr(Slot_Strain1 + i - 1), m(Slot_Strain1 + i - 1), X * 0.5f * b.tant * dS(i));
  add_deriv(D, nr(Slot_Xi), m(Slot_Xi), hss * X * b.tant);
  add_deriv(D, nr(Slot_X), m(Slot_X), X);
  add_deriv(D, nr(Slot_Y), m(Slot_Y), X / b.cost);
  if (phase.Size_Model != 0 || phase.Str == 2 || phase.Str == 3)
    for (int i = 1; i <= 9; ++i) add_deriv(D, nr(Slot_Size1 + i - 1), m(Slot_Size1 + i - 1), X * dL(i) / b.cost);
  if (asym) {
    add_deriv(D, nr(Slot_S_L), m(Slot_S_L), X);
    add_deriv(D, nr(Slot_D_L), m(Slot_D_L), X);
  }
  if (sref > 0) {
    const float fs[5] = {X, X, X, X * b.tan2, X / b.cost};
    for (int i = 0; i < 5; ++i) add_deriv(D, nr(sref + i), m(sref + i), fs[i]);
  }
  const float sin2tk = static_cast<float>(std::sin(2.0 * b.theta + static_cast<double>(shft + delta) / 57.29577951308232));
  pattern_and_asymmetry_derivatives(D, t, p, b, X, asym, sin2tk);
  if (v(Slot_Scale) == 0.0f) Keep_Scale_Factor_Alone(D, n_par, nr(Slot_Scale), m(Slot_Scale), X);
}

// The clamped widths' listing lines of a reflection computed apart.
void mode10_width_lines(int u, int t, int p, const Mode10_Ring_Row& o) {
  const float pos = Run_Arrays.REFS(u, 2, t);
  if (o.neg_g)
    Note_Clamped_Width(u, p, true, " => Square of FWHM(G) < 0 at 2theta: ", pos, o.neg_g_value, " -> Fixing to HG=1.0e-10");
  if (o.neg_l)
    Note_Clamped_Width(u, p, false, " => Lorentzian FWHM < 0 at 2theta: ", pos, o.neg_l_value, " -> Fixing to HL=1.0e-10");
}

// The ring row of reflection u from o, DERSTO from d[0 .. n_par - 1]
// (nullptr: DERSTO left).
void put_mode10_ring_row(int u, const Mode10_Ring_Row& o, const float* d, int n_par) {
  if (o.state == 0) return;
  Run_Arrays_Type& ra = Run_Arrays;
  const int slot = Profile_Ring_Slot(u);
  if (o.state == 1) {
    for (int j = 1; j <= n_par; ++j) ra.DERSTO(slot, j) = 0.0f;
    return;
  }
  ra.TANN(slot) = o.tann;
  ra.TANN2(slot) = o.tann2;
  ra.HSS(slot) = o.hss;
  Width_Slopes_Row(slot) = o.ws;
  if (d)
    for (int j = 1; j <= n_par; ++j) ra.DERSTO(slot, j) = d[j - 1];
}

}  // namespace

void Reflection_Profile_Mode10(int u, int t, int& gauss_flag, int& lorentz_flag) {
  Run_Arrays_Type& ra = Run_Arrays;
  korv::Array1<float>& D = ra.Param.DERIV;
  Mode10_Ring_Row o;
  mode10_reflection(u, t, D, o, gauss_flag, lorentz_flag, true);
  const int n_par = ra.Param.N_Refined;
  const int slot = Profile_Ring_Slot(u);
  if (o.state == 1) {
    for (int j = 1; j <= n_par; ++j) ra.DERSTO(slot, j) = 0.0f;
    return;
  }
  put_mode10_ring_row(u, o, nullptr, n_par);
  if (o.state == 2)
    for (int j = 1; j <= n_par; ++j) ra.DERSTO(slot, j) = D(j);
}

void Reflection_Profile_Mode1(int u, int t, int& gauss_flag, int& lorentz_flag) {
  Run_Arrays_Type& ra = Run_Arrays;
  korv::Array1<float>& D = ra.Param.DERIV;
  const int n_par = ra.Param.N_Refined;
  for (int j = 1; j <= D.size(); ++j) D(j) = 0.0f;
  const Reflection_Code_Parts code = Unpack_Reflection_Code(ra.IREFS(u, t));
  const int p = code.phase, w = code.w;
  Refine_Pattern_Type& pat = Job.Patterns(t);
  Pattern_Phase_Type& pp = pat.Phase(p);
  if (pp.Contribution == 0) return;
  const korv::Array1<float>& v = pp.Params.Values;
  const korv::Array1<float>& m = pp.Params.Codes;
  const korv::Array1<int>& nr = pp.Params.Numbers;
  const int npr = pp.Npr;
  const int slot = Profile_Ring_Slot(u);

  const korv::Vec3f hkl{{static_cast<float>(code.h), static_cast<float>(code.k), static_cast<float>(code.l)}};
  const float H = hkl(1), K = hkl(2), L = hkl(3);
  const float A = v(Slot_Cell_A), B = v(Slot_Cell_A + 1), C = v(Slot_Cell_A + 2);
  const float Dm = v(Slot_Cell_A + 3), E = v(Slot_Cell_A + 4), F = v(Slot_Cell_A + 5);
  const float Q = A * H * H + B * K * K + C * L * L + Dm * K * L + E * H * L + F * H * K;
  const float lambda = pat.Pattern_Lambda(w == 2 ? 2 : 1);
  Bragg b;
  if (!bragg(Q, lambda, b)) {
    not_observable(u, t, slot, n_par);
    return;
  }
  ra.TANN(slot) = b.tant;
  ra.TANN2(slot) = b.tan2t;
  const float s2 = Q / 4.0f;
  korv::Mat3f metric{};
  metric(1, 1) = A;
  metric(2, 2) = B;
  metric(3, 3) = C;
  metric(1, 2) = F;
  metric(1, 3) = E;
  metric(2, 3) = Dm;

  // Position without shifts of any kind; H_G^2 = W + GauSiz/cos^2 + (V + U tan) tan.
  const int su = (w == 2 && pat.UVW_Lambda2 != 0) ? Slot_U2 : Slot_U;
  const float U = v(su), V = v(su + 1), W = v(su + 2);
  const float pos = static_cast<float>(2.0 * b.theta * 57.29577951308232);
  ra.REFS(u, 2, t) = pos;
  ra.REFS(u, 4, t) = 1.0f / std::sqrt(Q);
  const float hg2 = W + ra.GGI(u, t) + v(Slot_GauSiz) / b.cos2 + (V + U * b.tant) * b.tant;
  Width_Angle_Slopes& ws = Width_Slopes_Row(slot);
  ws = Width_Angle_Slopes{};
  const float sec2 = 1.0f + b.tan2;
  float hg;
  if (hg2 < 0.0f) {
    hg = 1.0e-10f;
    gauss_flag = -1;
    Note_Clamped_Width(u, p, true, " => Square of FWHM(G) < 0 at 2theta: ", pos, hg2, "  Fixing to HG=1.0e-10");
  } else {
    hg = std::sqrt(hg2);
    ws.hg2 = (2.0f * b.tant * v(Slot_GauSiz) / b.cos2 + (V + 2.0f * U * b.tant) * sec2) / k_2deg;
  }
  ra.HALFG(u, t) = hg;
  if (npr == 7) {
    float hl = ra.CCI(u, t) + v(Slot_Y) / b.cost + v(Slot_X) * b.tant;
    ws.hl = (v(Slot_Y) * b.tant / b.cost + v(Slot_X) * sec2) / k_2deg;
    if (hl < 0.0f) {
      ws.hl = 0.0f;
      hl = 1.0e-10f;
      lorentz_flag = -1;
      Note_Clamped_Width(u, p, false, " => Lorentzian FWHM <0 at 2theta: ", pos, ra.CCI(u, t) + v(Slot_Y) / b.cost + v(Slot_X) * b.tant,
                         "  Fixing to HL=1.0e-10");
    }
    ra.HALFL(u, t) = hl;
    ra.HSS(slot) = 0.0f;
    float htot = 0.0f, eta = 0.0f;
    TCH_FWHM_Eta(hg, hl, htot, eta);
    ra.GAM(u, t) = eta;
    ra.REFS(u, 1, t) = htot;
  } else {
    ra.REFS(u, 1, t) = hg;
  }

  float f2 = Reflection_Structure_Factor ? Reflection_Structure_Factor(t, u, p, hkl, s2, 0) : ra.FF(u, t);
  ra.FF(u, t) = f2;
  Preferred_Orientation(t, w == 2 ? 2 : 1, u, p, Q, s2, hkl, metric, b.sint, f2, n_par > 0 ? 1 : 0);
  if (n_par <= 0) return;

  const float X = f2;
  add_deriv(D, nr(Slot_Scale), m(Slot_Scale), X / Derivative_Scale(v(Slot_Scale)));
  const float f = k_deg * (lambda * lambda / 4.0f) * X / (b.sint * b.cost);
  const float cell_terms[6] = {H * H, K * K, L * L, K * L, H * L, H * K};
  common_derivatives(D, t, p, b, X, f, cell_terms, su);
  const bool asym = pos <= pat.AsyLim;
  if (npr == 7) {
    add_deriv(D, nr(Slot_X), m(Slot_X), X);
    add_deriv(D, nr(Slot_Y), m(Slot_Y), X / b.cost);
  } else {
    // eta = Shape1 + X 2theta_k + xi H.
    add_deriv(D, nr(Slot_Xi), m(Slot_Xi), X * ra.REFS(u, 1, t));
    add_deriv(D, nr(Slot_X), m(Slot_X), X * pos);
    add_deriv(D, nr(Slot_Shape1), m(Slot_Shape1), X);
  }
  if (asym && npr != 5) {
    add_deriv(D, nr(Slot_S_L), m(Slot_S_L), X);
    add_deriv(D, nr(Slot_D_L), m(Slot_D_L), X);
  }
  pattern_and_asymmetry_derivatives(D, t, p, b, X, asym, b.sin2t);
  if (v(Slot_Scale) == 0.0f) Keep_Scale_Factor_Alone(D, n_par, nr(Slot_Scale), m(Slot_Scale), X);
  for (int j = 1; j <= n_par; ++j) ra.DERSTO(slot, j) = D(j);
}

void Point_Profile_Mode10(int j, int t, float x) { lean_point<true>(j, t, x); }

void Point_Profile_Mode1(int j, int t, float x) { lean_point<false>(j, t, x); }

void Choose_Profile_Routines(int t, Reflection_Profile_Fn& reflection, Point_Profile_Fn& point) {
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  const int mode = pat.Calc_Mode != 0 ? pat.Calc_Mode : pat.Lean_Mode;
  const bool tch = mode >= 10, routine = mode == 1 || mode == 5;
  if (pat.Uni != 0 || !(tch || routine)) return;
  const int nph = Job.Phases.size();
  int nref = 0;
  for (int p = 1; p <= nph; ++p) {
    const Pattern_Phase_Type& pp = pat.Phase(p);
    nref += pp.Phase_Ref_Count;
    if (pp.Contribution == 0) continue;
    const Refine_Phase_Type& ph = Job.Phases(p);
    // Stacking faults broaden in the general routine only.
    if (ph.Layer_Axis != 0) return;
    if (tch && pp.Npr != 7) return;
    if (routine) {
      if (pp.Npr != 5 && pp.Npr != 7 && pp.Npr != 12) return;
      if (ph.Str != 0 || ph.Strain_Model != 0 || ph.Size_Model != 0 || ph.ModS != 0 || ph.Nvk != 0) return;
    }
  }
  if (routine) {
    const Run_Arrays_Type& ra = Run_Arrays;
    for (int u = 1; u <= nref && u <= ra.SPEC_REF.extent(1); ++u)
      if (ra.SPEC_REF(u, t) || ra.IHKL(u, t) != 0) return;
    reflection = &Reflection_Profile_Mode1;
    point = &Point_Profile_Mode1;
  } else {
    reflection = &Reflection_Profile_Mode10;
    point = &Point_Profile_Mode10;
  }
}

// ---------------------------------------------------------------------------
// Whole-pattern evaluation of modes 10 and above: the reflections first, in
// their order, each leaving what its points read in a flat table; then the
// points, split over threads.  The points' normal-equation terms and their
// chi-square are summed by blocks of points, in the points' order, and the
// blocks' sums added in the blocks' order, so that the sums have the same
// bits for any number of threads.  std::thread rather than OpenMP: the
// split is fixed by the code, not by a runtime's schedule, and no runtime
// library is added to the sanitizer build.

namespace {

// Storage that starts on a cache line: the threads of a pass write the
// table's entries of reflections in runs of k_reflection_run, which then
// share no line with another thread's run.
template <class T>
struct Line_Allocator {
  using value_type = T;
  Line_Allocator() = default;
  template <class U>
  Line_Allocator(const Line_Allocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{64})); }
  void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t{64}); }
  template <class U>
  bool operator==(const Line_Allocator<U>&) const { return true; }
};
template <class T>
using Lined = std::vector<T, Line_Allocator<T>>;
constexpr int k_reflection_run = 16;

// What the points read of reflection k (index k - 1), made once per
// evaluation.  The flags the threads write are ints, 16 to a line as the
// floats are.
struct Mode10_Table {
  int n = 0;
  Lined<int> live;  // phase contributes and H > 0
  Lined<int> asym;  // asymmetry applied (2theta <= AsyLim)
  Lined<int> phase;
  Lined<double> xk;  // peak position with the zero and displacements
  Lined<float> hk, eta, refs3, ffc, tant, tan2t, hg, hl, hss, slope_hg2, slope_hl;
  Lined<float> dHg, dHl, dEg, dEl, s_l, d_l;
  Lined<korv::Axial_Peak> axial;
  Lined<int> node_at;  // first node of each set-up in the pool
  korv::Axial_Nodes nodes;
  // Per phase: the Gaussian-derivative asymmetry has all four parameters
  // at 0 and none refined, so that A = 1 and its terms vanish.
  std::vector<unsigned char> asym_inert;
  // Nonzero derivative factors of reflection k: entries first[k-1] ..
  // first[k] - 1, each a parameter, its factor and the kind of the parameter.
  std::vector<int> first, index;
  std::vector<float> factor;
  std::vector<unsigned char> kind;
  // Of each reflection while the table is filled: its ring row and its
  // derivative factors (n_par each), and the pass that computed it (pass:
  // the table's current one).
  Lined<Mode10_Ring_Row> ring;
  Lined<float> dense;
  Lined<int> done;
  int pass = 0;
  // Per phase: its first and last reflection (0: none).
  std::vector<int> phase_first, phase_last;
  Lined<int> node_count;    // asymmetry nodes of each live reflection
  Lined<int> factor_count;  // nonzero derivative factors of each
  // The pattern whose reflections the table holds from a whole pass of
  // Evaluate_Reflections_Mode10 (0: none), and the threads that pass had.
  int kept_for = 0, kept_threads = 1;
  // Room for nref reflections.  The arrays only grow: the patterns of a job
  // take turns, and an array cut to a smaller one's size would be filled
  // anew at the next larger one, on lines the other threads hold.
  void size(int nref) {
    n = nref;
    const size_t s = static_cast<size_t>(nref);
    auto grow = [](auto& v, size_t m) {
      if (v.size() < m) v.resize(m);
    };
    for (auto* v : {&live, &asym, &phase, &done, &node_at, &node_count, &factor_count}) grow(*v, s);
    grow(xk, s);
    for (auto* v : {&hk, &eta, &refs3, &ffc, &tant, &tan2t, &hg, &hl, &hss, &slope_hg2, &slope_hl, &dHg, &dHl, &dEg,
                    &dEl, &s_l, &d_l})
      grow(*v, s);
    grow(axial, s);
    grow(ring, s);
    grow(first, s + 1);
  }
};
Mode10_Table mode10_table;

// The points of the normal equations go in blocks of 64: a block's terms
// are summed in the order of its points into partial sums of its own, and
// the partial sums are added to RJAC and VX in the order of the blocks, so
// that no bit depends on which thread took which block.  A block's rows
// stay with the thread that computes them; the partial sums of a slab of
// blocks are held at once (up to 16 MB), and added before the next slab.
struct Mode10_Blocks {
  int n_par = 0, quads = 0, tiles = 0;  // parameters, groups of four, 4 x 4 tiles of the upper triangle
  int size = 0, count = 0, slab = 0;    // points of a block, blocks of the pattern, blocks held at once
  size_t stride = 0;                    // doubles of a block's partial sums
  std::vector<double> partial;          // by block of the slab: the tiles' 16 sums, then the diagonal tiles' 4 of VX
  std::vector<unsigned char> live;      // by block of the slab and group of four: a derivative nonzero in the block
  std::vector<double> chi2;             // by block: its points' w r^2 summed in their order
  std::vector<float> last;              // DERIV of the last point
  // The order the threads take the blocks in: in each slab the longest
  // first, by the time each took in the pattern's last evaluation (by
  // pattern, then block), so that the last ones taken are short and the
  // threads are done at nearly the same time.
  std::vector<int> order;
  std::vector<std::vector<float>> seconds;
};
Mode10_Blocks mode10_blocks;

// Work of one thread: its DERIV and the rows of the block it computes.  The
// rows a thread writes carry a cache line of slack at their end, and the
// records are a line apart: the workers' rows are allocated one after
// another, and two threads writing the two ends of one line slow each other
// down.
constexpr size_t k_line_slack = 64;
struct alignas(64) Mode10_Worker {
  korv::Array1<float> D;
  korv::Array1<float> Dr;  // DERIV of the reflections it computes
  int gauss_flag = 0, lorentz_flag = 0;
  std::exception_ptr error;
  std::vector<float> cols;       // DERIV of the block's points by parameter: (a - 1) * size + p
  std::vector<double> r, wt;     // residual, weight in the normal equations
  std::vector<unsigned char> ne;  // the point adds to the normal equations
  std::vector<float> phi;         // Omega A of the reflections at the point (the R-factor sums)
  std::vector<int> near;          // the reflections whose window may reach the block (Block_Reflections)
};
std::vector<Mode10_Worker> mode10_workers;

// The sums of the Bragg R-factors of the reflections (Kept_Reflection_R_Sums):
// by block of points, the partial sums of reflections lo[b] .. of the block
// at c, o, v, n, l + at[b] (at[b + 1] - at[b] of them), each summed in the
// order of the block's points; then, by reflection (index k), the blocks'
// sums added in the order of the blocks, and the peak positions, by
// pattern, with the values of the pattern and of its phases they came from.
struct Mode10_R_Sums {
  std::vector<int> lo, at;
  std::vector<double> c, o, v;
  std::vector<int> n, l;
  struct Kept {
    int nref = 0;  // of the last evaluation of the pattern (0: none kept)
    std::vector<double> X, C, O, V;
    std::vector<int> N, L;
    std::vector<float> values;  // Pattern_Values, then each phase's Params.Values
    std::vector<float> r_inputs;  // the values the sums take beyond the pass's own (r_sum_values)
    bool final_terms = false;   // V, N and L summed too
  };
  std::vector<Kept> kept;
  Kept& of(int t) {
    if (static_cast<int>(kept.size()) < t) kept.resize(static_cast<size_t>(t));
    return kept[static_cast<size_t>(t - 1)];
  }
};
Mode10_R_Sums mode10_r_sums;

// The values a pattern's profile comes from: the pattern's own (zero,
// displacements, background, ...) and those of each of its phases.
void kept_values(int t, std::vector<float>& out) {
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  out.assign(pat.Pattern_Values.data(), pat.Pattern_Values.data() + pat.Pattern_Values.size());
  for (int p = 1; p <= pat.Phase.size(); ++p) {
    const korv::Array1<float>& v = pat.Phase(p).Params.Values;
    out.insert(out.end(), v.data(), v.data() + v.size());
  }
}

// The values the phases' R-factor sums read at the time they are taken
// besides the reflections' positions, widths and YC of the pass: the
// pattern's (zero, displacements, background coefficients), its background
// column and each phase's asymmetry, axial divergence and zero shifts.  After the cycle's shifts these are
// the new ones: sums kept from the pass stand only while none has moved.
void r_sum_values(int t, std::vector<float>& out) {
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  out.assign(pat.Pattern_Values.data(), pat.Pattern_Values.data() + pat.Pattern_Values.size());
  for (int p = 1; p <= pat.Phase.size(); ++p) {
    const korv::Array1<float>& v = pat.Phase(p).Params.Values;
    for (int s : {Slot_Asy1, Slot_Asy2, Slot_Asy3, Slot_Asy4, Slot_S_L, Slot_D_L, Slot_Zero_ph, Slot_SyCos_ph,
                  Slot_SySin_ph})
      out.push_back(s <= v.size() ? v(s) : 0.0f);
  }
  // the background column (filtered or read backgrounds change it alone)
  const korv::Array2<float>& bk = Run_Arrays.BK;
  if (t <= bk.extent(2))
    for (int i = 1; i <= std::min(pat.NPTS, bk.extent(1)); ++i) out.push_back(bk(i, t));
}

}  // namespace

int Usable_CPUs() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
#endif
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

namespace {

// The CPUs of the process, counted once.
int usable_cpus() {
  static const int n = Usable_CPUs();
  return n;
}

// The pace of the default team (no count asked for): the whole-pattern
// passes measure how much faster than one thread they ran (the threads'
// working CPU time over the pass's wall time), and the team follows that
// speed-up (pace_team): cut when the threads wait more than they work (on
// a machine busy with other work, a thread the system has descheduled
// holds the items it took), grown again when they keep pace.  Any team
// gives the same bits.
struct Team_Pace {
  int limit = 256;       // threads of the passes to come
  int since_probe = 0;   // passes at one thread since the last trial of two
  double speedup = 0.0;  // the passes' mean speed-up over one thread (0: none yet)
};
Team_Pace team_pace;

int asked_threads() {
  static const int from_env = [] {
    const char* e = std::getenv("KORV_THREADS");
    const int n = e ? std::atoi(e) : 0;
    return n;
  }();
  return Profile_Cycle.Threads > 0 ? Profile_Cycle.Threads : from_env;
}

// Whether the machine is busier than its CPUs without the team: the
// system's load over the last minute, less the team's own threads, at least
// the CPUs.  Every thread of a team then shares a CPU with other work and a
// descheduled one holds its items for a whole time slice: one thread runs
// the passes.  Read four times a second at most.
bool machine_oversubscribed() {
  using clock = std::chrono::steady_clock;
  static std::atomic<clock::rep> next_read{0};
  static std::atomic<bool> busy{false};
  const clock::rep now = clock::now().time_since_epoch().count();
  if (now >= next_read.load(std::memory_order_relaxed)) {
    next_read.store(now + std::chrono::duration_cast<clock::duration>(std::chrono::milliseconds(250)).count(),
                    std::memory_order_relaxed);
    double load = 0.0;
#if defined(__linux__)
    if (::getloadavg(&load, 1) == 1) {
      const int own = std::min(usable_cpus(), team_pace.limit);
      busy.store(load - own >= usable_cpus(), std::memory_order_relaxed);
    }
#endif
  }
  return busy.load(std::memory_order_relaxed);
}

int configured_threads() {
  const int asked = asked_threads();
  if (asked > 0) return std::clamp(asked, 1, 256);
  if (machine_oversubscribed()) return 1;
  return std::clamp(std::min(usable_cpus(), team_pace.limit), 1, 256);
}

// The team for a whole-pattern pass: at one thread, a trial of two every
// 64th pass (a trial costs a pass at two threads on a busy machine).
int pass_threads() {
  const int n = configured_threads();
  if (asked_threads() > 0 || n > 1 || machine_oversubscribed()) return n;
  if (++team_pace.since_probe < 64 || usable_cpus() < 2) return 1;
  team_pace.since_probe = 0;
  return 2;
}

// The pace after a pass of `threads` threads that took `wall` seconds and
// `busy` seconds of the threads' work: the team of the passes to come is
// twice the mean speed-up of the last passes (their mean over about four),
// so that on a busy machine, where a thread the system has descheduled
// holds the items it took, fewer threads wait for it.  A team whose passes
// took longer than their work on one thread would (a mean speed-up below
// 1) gives way to one thread, which tries two again every 64th pass.
void pace_team(int threads, double wall, double busy) {
  if (asked_threads() > 0 || threads < 2 || !(wall > 0.0)) return;
  const double speedup = busy / wall;
  Team_Pace& tp = team_pace;
  tp.speedup = tp.speedup > 0.0 ? 0.75 * tp.speedup + 0.25 * speedup : speedup;
  tp.limit = tp.speedup < 1.0 ? 1 : std::clamp(static_cast<int>(std::ceil(2.0 * tp.speedup)), 1, usable_cpus());
}

// How long the team's threads spin before they sleep, in microseconds:
// 1 ms while the team is whole, else a tenth of that (on a busy machine a
// spin takes the time of the threads at work).  Set by the caller of a job.
std::atomic<int> team_spin{1000};
int spin_us() { return team_spin.load(std::memory_order_relaxed); }
void set_team_spin() {
  team_spin.store(asked_threads() > 0 || team_pace.limit >= usable_cpus() ? 1000 : 100, std::memory_order_relaxed);
}

// CPU time of the calling thread, in seconds.
double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1.0e-9 * static_cast<double>(ts.tv_nsec);
}
// Wall time the calling thread spun in Team_Step::wait (its CPU time then
// is not work).
thread_local double spun_seconds = 0.0;

// A team of threads kept for the run: made when first asked for, grown
// to the largest team asked for, ended at exit.  run(n, job) calls job(w)
// for w = 0 (on the calling thread) and for each w = 1 .. n - 1 whose
// thread comes to the job while the caller is still in its own call: a
// thread the system has not run by then is left out, and the caller waits
// only for the threads that came.  A job is therefore written as steps of
// items that the threads take as they come (Team_Step), so that w = 0 alone
// does all of it when no other comes.  The threads wait on the job word and
// the caller on the door (atomic waits: a spin, then the kernel's futex),
// so that an idle team costs nothing and a start takes no lock.
//
// The job word holds the job's number and its team size together: a thread
// left out of one job may see it only when the next has begun, and reads
// the size of the job it saw, not of the next one; the door carries the
// number of the job it opens, so that a thread takes each job it is in
// once and no other.
struct Thread_Team {
  static constexpr unsigned k_size_bits = 9;  // team sizes up to 256 beside the number
  static constexpr std::uint64_t k_size_mask = (1u << k_size_bits) - 1;
  static constexpr std::uint64_t k_inside = 0xfffffffeu;  // the door's count of threads inside, times 2
  std::vector<std::thread> threads;
  void (*fn)(void*, int) = nullptr;
  void* ctx = nullptr;
  // The job word, which the idle threads watch, and the door of the job,
  // a cache line each.
  alignas(64) std::atomic<std::uint64_t> word{0};  // job number << k_size_bits | team size (0: quit)
  alignas(64) std::atomic<std::uint64_t> door{0};  // job number << 32 | threads inside << 1 | open
  ~Thread_Team() {
    publish(0);
    for (std::thread& th : threads) th.join();
  }
  // Spins while busy() holds, for up to us microseconds.
  template <class Busy>
  static void spin_while(int us, Busy busy) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(us);
    for (int spin = 0; busy(); ++spin) {
      if (spin % 64 == 63 && std::chrono::steady_clock::now() > until) return;
#if defined(__x86_64__) && defined(__GNUC__)
      __builtin_ia32_pause();
#endif
    }
  }
  std::uint64_t next_number() const { return (word.load() >> k_size_bits) + 1; }
  void publish(int n) {
    word.store(next_number() << k_size_bits | static_cast<std::uint64_t>(n));
    word.notify_all();
  }
  // A thread into job `number` while its door is open.
  bool enter(std::uint64_t number) {
    std::uint64_t d = door.load(std::memory_order_acquire);
    do {
      if ((d >> 32) != (number & 0xffffffffu) || (d & 1) == 0) return false;
    } while (!door.compare_exchange_weak(d, d + 2, std::memory_order_acq_rel, std::memory_order_acquire));
    return true;
  }
  void leave() {
    const std::uint64_t d = door.fetch_sub(2, std::memory_order_acq_rel) - 2;
    if ((d & k_inside) == 0 && (d & 1) == 0) door.notify_one();  // the last one out of a closed job
  }
  // Thread w, started when the job word was seen.  After a job it looks
  // for the next for a while (about 1 ms: the passes of a cycle follow
  // each other closely, and the serial steps between them, the reflections'
  // order and the solution, take a few tenths of a millisecond; a wake-up
  // from the kernel costs more) before it sleeps.
  void loop(int w, std::uint64_t seen) {
    for (bool took = false;;) {
      // (A thread left out of a job sleeps at once: on a busy machine its
      // spin would take the time of the threads at work.)
      if (took) spin_while(spin_us(), [&] { return word.load(std::memory_order_relaxed) == seen; });
      word.wait(seen);
      seen = word.load();
      const int size = static_cast<int>(seen & k_size_mask);
      if (size == 0) return;
      took = w < size && enter(seen >> k_size_bits);
      if (!took) continue;
      fn(ctx, w);
      leave();
    }
  }
  template <class Job_Fn>
  void run(int n, Job_Fn& job) {
    if (n <= 1) {
      job(0);
      return;
    }
    while (static_cast<int>(threads.size()) < n - 1) {
      const int w = static_cast<int>(threads.size()) + 1;
      threads.emplace_back(&Thread_Team::loop, this, w, word.load());
    }
    fn = [](void* c, int w) { (*static_cast<Job_Fn*>(c))(w); };
    ctx = &job;
    set_team_spin();
    door.store((next_number() & 0xffffffffu) << 32 | 1, std::memory_order_release);
    publish(n);
    job(0);
    // Closed: the threads that came end within microseconds of the caller
    // as a rule; look for that for a while (about 0.2 ms) before sleeping.
    door.fetch_and(~std::uint64_t{1}, std::memory_order_acq_rel);
    spin_while(200, [&] { return (door.load(std::memory_order_acquire) & k_inside) != 0; });
    for (std::uint64_t d = door.load(std::memory_order_acquire); (d & k_inside) != 0;
         d = door.load(std::memory_order_acquire))
      door.wait(d, std::memory_order_acquire);
  }
};
Thread_Team& thread_team() {
  static Thread_Team team;
  return team;
}

// One step of a team's job: items 0 .. total - 1, taken by the threads as
// they come and counted when done; the step is over when every item is
// done, whichever threads took them, so that no thread waits for one that
// never came.  A waiting thread spins (about 1 ms) before it sleeps: the
// steps of a pass end within microseconds of each other as a rule, and a
// wake-up from the kernel costs tens of microseconds or more.
struct Team_Step {
  alignas(64) std::atomic<int> next{0};  // the first item not taken
  alignas(64) std::atomic<int> done{0};  // items done
  int total = 0;
  void begin(int n) {
    total = n;
    next.store(0, std::memory_order_relaxed);
    done.store(0, std::memory_order_relaxed);
  }
  // Items taken `chunk` at a time: their first, and in size their count;
  // total when none is left.
  int take(int chunk, int& size) {
    const int i = next.fetch_add(chunk, std::memory_order_relaxed);
    if (i >= total) return total;
    size = std::min(chunk, total - i);
    return i;
  }
  void finish(int count) {
    if (done.fetch_add(count, std::memory_order_acq_rel) + count >= total) done.notify_all();
  }
  // Every item in chunks through body(first, end).
  template <class Body>
  void share(int chunk, Body body) {
    int size = 0;
    for (int i = take(chunk, size); i < total; i = take(chunk, size)) {
      body(i, i + size);
      finish(size);
    }
  }
  void wait() {
    if (done.load(std::memory_order_acquire) >= total) return;
    const auto started = std::chrono::steady_clock::now();
    Thread_Team::spin_while(spin_us(), [&] { return done.load(std::memory_order_acquire) < total; });
    spun_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (int d = done.load(std::memory_order_acquire); d < total; d = done.load(std::memory_order_acquire))
      done.wait(d, std::memory_order_acquire);
  }
};

// The steps of the team's jobs, kept for the run (a step is a pair of
// atomics and stays where it was made): grown to the most a job asked for.
struct Team_Steps {
  std::vector<std::unique_ptr<Team_Step>> held;
  Team_Step& operator[](int i) { return *held[static_cast<size_t>(i)]; }
};
Team_Steps& team_steps(int n) {
  static Team_Steps steps;
  while (static_cast<int>(steps.held.size()) < n) steps.held.push_back(std::make_unique<Team_Step>());
  return steps;
}

// The phases of pattern t whose Gaussian-derivative asymmetry is inert, by
// the parameter kinds of the pattern.
void mark_inert_asymmetry(int t) {
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  Mode10_Table& tb = mode10_table;
  const int n_par = Run_Arrays.Param.N_Refined;
  const Profile_Kind_Table& kinds = Profile_Kinds;
  const bool with_kinds = Profile_Kinds_Hold(n_par);
  const int nph = Job.Phases.size();
  tb.asym_inert.assign(static_cast<size_t>(nph) + 1, 0);
  for (int p = 1; p <= nph; ++p) {
    const Pattern_Phase_Type& pp = pat.Phase(p);
    bool inert = true;
    for (int s : {Slot_Asy1, Slot_Asy2, Slot_Asy3, Slot_Asy4}) {
      if (pp.Params.Values(s) != 0.0f) inert = false;
      if (!with_kinds) continue;
      const int num = pp.Params.Numbers(s);
      if (num >= 1 && num <= n_par) inert = false;
    }
    if (with_kinds)
      for (int a = 1; a <= n_par; ++a) {
        const Param_Kind k = kinds.kind[static_cast<size_t>(p - 1) * kinds.n + (a - 1)];
        if (k == Param_Kind::Asy1 || k == Param_Kind::Asy2 || k == Param_Kind::Asy3 || k == Param_Kind::Asy4)
          inert = false;
      }
    tb.asym_inert[static_cast<size_t>(p)] = inert;
  }
}

// The table's start for reflections 1 .. nref of pattern t: its size, the
// inert asymmetries and each phase's first and last reflection.
void begin_mode10_table(int t, int nref) {
  Run_Arrays_Type& ra = Run_Arrays;
  Mode10_Table& tb = mode10_table;
  const int n_par = ra.Param.N_Refined;
  tb.kept_for = 0;
  tb.size(nref);
  tb.pass = tb.pass == std::numeric_limits<int>::max() ? 1 : tb.pass + 1;
  if (tb.pass == 1) std::fill(tb.done.begin(), tb.done.end(), 0);
  tb.first[0] = 0;
  const size_t need = static_cast<size_t>(nref) * static_cast<size_t>(std::max(n_par, 0));
  if (tb.dense.size() < need) tb.dense.resize(need);
  const int nph = Job.Phases.size();
  tb.phase_first.assign(static_cast<size_t>(nph) + 1, 0);
  tb.phase_last.assign(static_cast<size_t>(nph) + 1, 0);
  mark_inert_asymmetry(t);
  // (The entries the other threads read are written only when they change:
  // a write takes the line from every cache that holds it.)
  for (int k = 1; k <= nref; ++k) {
    const int p = Unpack_Reflection_Code(ra.IREFS(k, t)).phase;
    if (tb.phase[static_cast<size_t>(k - 1)] != p) tb.phase[static_cast<size_t>(k - 1)] = p;
    if (p < 1 || p > nph) continue;
    if (tb.phase_first[static_cast<size_t>(p)] == 0) tb.phase_first[static_cast<size_t>(p)] = k;
    tb.phase_last[static_cast<size_t>(p)] = k;
  }
}

// Whether the reflections of pattern t can be computed on several threads
// at once: every contributing phase's structure-factor kernel allows it.
bool mode10_reflections_shared(int t) {
  if (!Reflection_Structure_Factor) return true;
  if (!Reflection_Structure_Factor_Shared) return false;
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  for (int p = 1; p <= Job.Phases.size(); ++p)
    if (pat.Phase(p).Contribution != 0 && !Reflection_Structure_Factor_Shared(t, p)) return false;
  return true;
}

// Reflection k of pattern t into the table, its derivative factors formed
// in D: what the points read of it and its derivative factors.
void mode10_table_reflection(int t, int k, Mode10_Worker& wk, korv::Array1<float>& D) {
  Run_Arrays_Type& ra = Run_Arrays;
  Refine_Pattern_Type& pat = Job.Patterns(t);
  Mode10_Table& tb = mode10_table;
  const int n_par = ra.Param.N_Refined;
  const size_t i = static_cast<size_t>(k - 1);
  Mode10_Ring_Row& o = tb.ring[i];
  mode10_reflection(k, t, D, o, wk.gauss_flag, wk.lorentz_flag, false);
  tb.done[i] = tb.pass;
  float* row = tb.dense.data() + i * static_cast<size_t>(std::max(n_par, 0));
  int nonzero = 0;
  for (int a = 1; a <= n_par; ++a) {
    row[a - 1] = o.state == 2 ? D(a) : 0.0f;
    nonzero += row[a - 1] != 0.0f;
  }
  tb.factor_count[i] = nonzero;
  const int p = tb.phase[i];
  const Pattern_Phase_Type& pp = pat.Phase(p);
  const korv::Array1<float>& v = pp.Params.Values;
  const float tth_k = ra.REFS(k, 2, t), hk = ra.REFS(k, 1, t);
  tb.live[i] = pp.Contribution != 0 && hk > 0.0f;
  tb.node_count[i] = 0;
  if (!tb.live[i]) return;
  const korv::Array1<float>& gv = pat.Pattern_Values;
  const bool cos2 = Displacement_Follows_Cos2Theta(t);
  const float th = tth_k * 0.5f / k_deg;
  const bool phs = Job.Phases(p).Zero_Shift_Switch != 0;
  const float g = cos2 ? std::cos(2.0f * th) : std::cos(th);
  tb.xk[i] = static_cast<double>(gv(Pattern_Slot_Zero)) + tth_k + (phs ? v(Slot_Zero_ph) : 0.0f) +
             static_cast<double>(gv(Pattern_Slot_SySin) + (phs ? v(Slot_SySin_ph) : 0.0f)) * std::sin(2.0f * th) +
             static_cast<double>(gv(Pattern_Slot_SyCos) + (phs ? v(Slot_SyCos_ph) : 0.0f)) * g;
  tb.asym[i] = tth_k <= pat.AsyLim;
  tb.hk[i] = hk;
  tb.eta[i] = ra.GAM(k, t);
  tb.refs3[i] = ra.REFS(k, 3, t);
  tb.ffc[i] = ra.FF(k, t) * ra.CORR(k, t);
  tb.tant[i] = o.tann;
  tb.tan2t[i] = o.tann2;
  tb.hg[i] = ra.HALFG(k, t);
  tb.hl[i] = ra.HALFL(k, t);
  tb.hss[i] = o.hss;
  tb.slope_hg2[i] = o.ws.hg2;
  tb.slope_hl[i] = o.ws.hl;
  TCH_Derivatives(tb.hg[i], tb.hl[i], hk, tb.dHg[i], tb.dHl[i], tb.dEg[i], tb.dEl[i]);
  tb.s_l[i] = ra.SL_I(k, t) + v(Slot_S_L);
  tb.d_l[i] = ra.DL_I(k, t) + v(Slot_D_L);
  if (tb.d_l[i] < 1.0e-5f) tb.d_l[i] = 0.0f;  // no axial divergence
  tb.node_count[i] = korv::axial_peak_nodes(static_cast<float>(tb.xk[i]), tb.s_l[i], tb.d_l[i], tb.asym[i] != 0,
                                            tb.d_l[i] == 0.0f, hk);
}

// Reflections i0 + 1 .. i1 of the table not done yet, on worker wk: with
// own_row, the worker's DERIV is the reflection routines' while it works
// (the kernels of a shared pass add to Reflection_DERIV), else DERIV itself,
// as for any kernel.  An exception is kept for the calling thread.
void mode10_table_share(int t, int i0, int i1, Mode10_Worker& wk, bool own_row) {
  korv::Array1<float>& D = own_row ? wk.Dr : Run_Arrays.Param.DERIV;
  if (own_row) Thread_DERIV = &wk.Dr;
  try {
    for (int k = i0 + 1; k <= i1; ++k)
      if (mode10_table.done[static_cast<size_t>(k - 1)] != mode10_table.pass) mode10_table_reflection(t, k, wk, D);
  } catch (...) {
    wk.error = std::current_exception();
  }
  if (own_row) Thread_DERIV = nullptr;
}

// Claims the next chunk of the items below end from next: a share of what is
// left over twice the threads, from lo to hi items (hi first, lo towards the
// end, when the last chunks decide when the threads are done), a whole
// number of runs of `run` items.  Its first item, or end when none is left.
int claim_chunk(std::atomic<int>& next, int end, int threads, int lo, int hi, int run, int& size) {
  int c0 = next.load(std::memory_order_relaxed);
  do {
    if (c0 >= end) return end;
    size = std::clamp((end - c0) / (2 * std::max(threads, 1)), lo, hi) / run * run;
  } while (!next.compare_exchange_weak(c0, c0 + size, std::memory_order_relaxed));
  return c0;
}

// Reflections of the table not done yet, taken in chunks of the step (of
// nref items) by worker wk until none is left; after a stop in one chunk the
// chunks still taken are counted undone, and failed is set.
void mode10_table_chunks(int t, int nref, int threads, Team_Step& step, Mode10_Worker& wk, std::atomic<bool>& failed) {
  // Chunks of 64 reflections, down to 16 towards the end, starting on a
  // run: a chunk writes its reflections' entries of many arrays, and
  // chunks that shared the arrays' cache lines would hand them from one
  // thread to another at every write.
  for (;;) {
    int chunk = 0;
    const int c0 = claim_chunk(step.next, nref, threads, k_reflection_run, 4 * k_reflection_run, k_reflection_run, chunk);
    if (c0 >= nref) return;
    const int c1 = std::min(nref, c0 + chunk);
    if (!failed.load(std::memory_order_relaxed)) {
      mode10_table_share(t, c0, c1, wk, true);
      if (wk.error) failed.store(true);
    }
    step.finish(c1 - c0);
  }
}

// Workers 0 .. threads - 1 made ready for a pass of reflections.
void ready_reflection_workers(int threads) {
  if (static_cast<int>(mode10_workers.size()) < threads) mode10_workers.resize(static_cast<size_t>(threads));
  const int size = Run_Arrays.Param.DERIV.size();
  for (int w = 0; w < threads; ++w) {
    Mode10_Worker& wk = mode10_workers[static_cast<size_t>(w)];
    if (wk.Dr.size() != size) wk.Dr = korv::Array1<float>(size, 0.0f);
    wk.gauss_flag = wk.lorentz_flag = 0;
    wk.error = nullptr;
  }
}

// The start of a pass over reflections 1 .. nref: the table begun; when
// they are to be split over threads (shared), each phase's first and last
// reflection on this thread first (what a kernel sets up once per cycle,
// and the store it grows to its last reflection), else all of them here.
bool begin_reflection_pass(int t, int nref, int threads) {
  begin_mode10_table(t, nref);
  const bool shared = threads > 1 && mode10_reflections_shared(t);
  Mode10_Worker& w0 = mode10_workers[0];
  if (shared) {
    for (int p = 1; p < static_cast<int>(mode10_table.phase_first.size()); ++p)
      for (int k : {mode10_table.phase_first[static_cast<size_t>(p)], mode10_table.phase_last[static_cast<size_t>(p)]})
        if (k > 0 && !w0.error) mode10_table_share(t, k - 1, k, w0, true);
  } else {
    mode10_table_share(t, 0, nref, w0, false);
  }
  if (w0.error) std::rethrow_exception(w0.error);
  return shared;
}

void rethrow_worker_error(int threads) {
  for (int w = 0; w < threads; ++w)
    if (mode10_workers[static_cast<size_t>(w)].error) std::rethrow_exception(mode10_workers[static_cast<size_t>(w)].error);
}

// The end of the table, in the order of the reflections: the clamped
// widths' lines and flags, DERIV as the reflection routine leaves it, and
// (for_points) the places of the nonzero derivative factors and of the
// asymmetry nodes in their pools.  The ring rows are put_mode10_ring_rows'.
void finish_mode10_table(int t, int nref, int threads, int& gauss_flag, int& lorentz_flag, bool for_points) {
  Run_Arrays_Type& ra = Run_Arrays;
  Mode10_Table& tb = mode10_table;
  const int n_par = ra.Param.N_Refined;
  const bool with_kinds = Profile_Kinds_Hold(n_par);
  const size_t width = static_cast<size_t>(std::max(n_par, 0));
  bool clamped = false;  // a width clamped in the pass (its worker's flag set)
  for (int w = 0; w < threads; ++w) {
    Mode10_Worker& wk = mode10_workers[static_cast<size_t>(w)];
    if (wk.gauss_flag != 0) gauss_flag = wk.gauss_flag;
    if (wk.lorentz_flag != 0) lorentz_flag = wk.lorentz_flag;
    clamped = clamped || wk.gauss_flag != 0 || wk.lorentz_flag != 0;
  }
  for (int k = 1; clamped && k <= nref; ++k)
    mode10_width_lines(k, t, tb.phase[static_cast<size_t>(k - 1)], tb.ring[static_cast<size_t>(k - 1)]);
  // The places of the derivative factors (written only when they change, as
  // the phases in begin_mode10_table).
  for (int k = 1; for_points && k <= nref; ++k) {
    const size_t i = static_cast<size_t>(k - 1);
    const int next = tb.first[i] + (tb.live[i] && with_kinds ? tb.factor_count[i] : 0);
    if (tb.first[i + 1] != next) tb.first[i + 1] = next;
  }
  if (nref > 0) {
    korv::Array1<float>& D = ra.Param.DERIV;
    const size_t i = static_cast<size_t>(nref - 1);
    for (int a = 1; a <= D.size(); ++a)
      D(a) = tb.ring[i].state == 2 && a <= n_par ? tb.dense[i * width + static_cast<size_t>(a - 1)] : 0.0f;
  }
  if (!for_points) return;
  // Room for the derivative factors (set_up_mode10_peaks lists them).
  const size_t factors = static_cast<size_t>(nref > 0 ? tb.first[static_cast<size_t>(nref)] : 0);
  if (tb.index.size() < factors) {
    tb.index.resize(factors);
    tb.factor.resize(factors);
    tb.kind.resize(factors);
  }
  // The asymmetry set-ups, their nodes in one pool.
  int at = 0;
  for (int i = 0; i < nref; ++i) {
    if (tb.node_at[static_cast<size_t>(i)] != at) tb.node_at[static_cast<size_t>(i)] = at;
    at += tb.node_count[static_cast<size_t>(i)];
  }
  for (auto* a : {&tb.nodes.off, &tb.nodes.ww, &tb.nodes.ws, &tb.nodes.wd})
    if (a->size() < static_cast<size_t>(at)) a->resize(static_cast<size_t>(at));
}

// The ring rows of reflections i0 + 1 .. i1 of the table among the last
// MaxOVERL of nref (each its own slot), as the reflection routine leaves
// them.  Several threads may put theirs at once once the width slopes'
// rows are grown for nref (grow_ring_rows, on one thread).
void grow_ring_rows(int nref) { (void)Width_Slopes_Row(std::min(nref + 1, Run_Dimensions.MaxOVERL)); }
void put_mode10_ring_rows(int nref, int i0, int i1) {
  const Mode10_Table& tb = mode10_table;
  const int n_par = Run_Arrays.Param.N_Refined;
  const size_t width = static_cast<size_t>(std::max(n_par, 0));
  const int ring_from = std::max(1, nref - Run_Dimensions.MaxOVERL + 1);
  for (int k = std::max(i0 + 1, ring_from); k <= i1; ++k) {
    const size_t i = static_cast<size_t>(k - 1);
    put_mode10_ring_row(k, tb.ring[i], width > 0 ? tb.dense.data() + i * width : nullptr, n_par);
  }
}

// The asymmetry set-ups and the nonzero derivative factors of reflections
// i0 + 1 .. i1 of the table (each writes its own part of the pools).
void set_up_mode10_peaks(int i0, int i1) {
  Mode10_Table& tb = mode10_table;
  const int n_par = Run_Arrays.Param.N_Refined;
  const Profile_Kind_Table& kinds = Profile_Kinds;
  for (int i = i0; i < i1; ++i) {
    const size_t u = static_cast<size_t>(i);
    int e = tb.first[u];
    if (e < tb.first[u + 1]) {
      const float* row = tb.dense.data() + u * static_cast<size_t>(n_par);
      const Param_Kind* kk = kinds.kind.data() + static_cast<size_t>(tb.phase[u] - 1) * kinds.n;
      for (int a = 1; a <= n_par; ++a) {
        const float ds = row[a - 1];
        if (ds == 0.0f) continue;
        const size_t o = static_cast<size_t>(e++);
        tb.index[o] = a;
        tb.factor[o] = ds;
        tb.kind[o] = static_cast<unsigned char>(kk[a - 1]);
      }
    }
    if (!tb.live[u]) continue;
    korv::set_up_axial_peak(tb.axial[u], tb.nodes, tb.node_at[u], static_cast<float>(tb.xk[u]), tb.s_l[u], tb.d_l[u],
                            tb.asym[u] != 0, tb.d_l[u] == 0.0f, tb.hk[u]);
  }
}

// Point j (abscissa x) of pattern t over reflections first .. last of the
// table: its peak sum, DERIV into the worker's D (n_par entries), and the
// point's end as Finish_Point has it, with its normal-equation terms left in
// row `row` of the worker's block and w r^2 in chi2.
// With Sums, also the point's terms of the R-factor sums of its reflections,
// reflection k's added at k - rs.lo of rs's columns, phis the room for
// its reflections' Omega A (of the worker's own: no other array of the
// point's is written there).
struct Block_R_Sums {
  double *c = nullptr, *o = nullptr, *v = nullptr;
  int *n = nullptr, *l = nullptr;
  int lo = 0;
};
// The reflections of a block of points, in their order, that its points
// look at: those of its ranges whose window may reach one of its points.
// A range that reaches the wide peaks near 2theta = 180 holds hundreds of
// reflections whose windows lie far from the point.
struct Block_Reflections {
  const int* k = nullptr;
  int n = 0;
};
template <bool Sums>
float mode10_point(int j, int t, float x, int first, int last, Mode10_Worker& wk, bool derivs, int row, double& chi2,
                   const Block_R_Sums& rs, float* __restrict phis, const Block_Reflections& near) {
  korv::Array1<float>& D = wk.D;
  Run_Arrays_Type& ra = Run_Arrays;
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  const Mode10_Table& tb = mode10_table;
  const int n_par = ra.Param.N_Refined;
  for (int i = 1; i <= n_par; ++i) D(i) = 0.0f;
  float y = 0.0f;
  const float wdt2 = pat.Wdt * pat.Wdt;
  float F[k_kinds] = {};
  const int* const near_end = near.k + near.n;
  const int* const near_first = first > 0 ? std::lower_bound(near.k, near_end, first) : near_end;
  for (const int* at = near_first; at != near_end && *at <= last; ++at) {
    const int k = *at;
    const size_t i = static_cast<size_t>(k - 1);
    if (Sums) phis[k - first] = 0.0f;
    const float hk = tb.hk[i];
    const double xk = tb.xk[i];
    const float delta = static_cast<float>(static_cast<double>(x) - xk);
    const float z = delta / hk;
    const float q = z * z;
    if (q > wdt2) continue;
    if (!tb.live[i]) continue;
    const int p = tb.phase[i];
    const korv::Array1<float>& v = pat.Phase(p).Params.Values;
    const bool use_asym = tb.asym[i] != 0;
    const float tant = tb.tant[i], tan2t = tb.tan2t[i];
    Peak_Asymmetry as;  // A = 1 exactly when the four parameters are 0
    if (use_asym && !tb.asym_inert[static_cast<size_t>(p)]) as = Peak_Asymmetry_At(delta / hk, tant, tan2t, v);
    float omega = 0.0f, dprdt, dprdg, dprde, dprds, dprdd;
    korv::prof_val_peak(tb.axial[i], tb.nodes, tb.eta[i], hk, x, static_cast<float>(xk), dprdt, dprdg, dprde, dprds,
                        dprdd, omega);
    const float yk0 = omega * tb.refs3[i] * as.A;
    y += tb.ffc[i] * (yk0 * v(Slot_Scale));
    if (Sums) phis[k - first] = omega * as.A;
    if (!derivs) continue;
    const float yk = yk0 * Derivative_Scale(v(Slot_Scale));

    // d ln(Omega A) by kind, code 7 (the table's widths and their slopes).
    // The kinds set here are set at every reflection; the others stay 0.
    const Asymmetry_Log_Slopes al = Asymmetry_Log_Terms(F, as, use_asym, hk);
    if (omega > 1.0e-10f) {
      TCH_Width_Slopes w;
      w.hg = tb.hg[i];
      w.dHg = tb.dHg[i];
      w.dHl = tb.dHl[i];
      w.dEg = tb.dEg[i];
      w.dEl = tb.dEl[i];
      w.hss = tb.hss[i];
      TCH_Log_Terms(F, omega, Shape_Slopes{dprdt, dprdg, dprde, dprds, dprdd}, w, v(Slot_Xi), tant, al);
    } else {
      // the kinds TCH_Log_Terms sets
      for (Param_Kind c : {Param_Kind::Position, Param_Kind::Gauss_Width, Param_Kind::Strain, Param_Kind::Strain_Mixing,
                           Param_Kind::Lorentz_Width, Param_Kind::Size, Param_Kind::Lorentz_Slope, Param_Kind::Axial_S,
                           Param_Kind::Axial_D})
        F[static_cast<int>(c)] = 0.0f;
    }
    Position_Kinds_Alike(F);
    for (int e = tb.first[i]; e < tb.first[i + 1]; ++e) {
      const size_t u = static_cast<size_t>(e);
      D(tb.index[u]) += tb.factor[u] * yk * F[tb.kind[u]];
    }
  }
  // The end of the point (Finish_Point), its normal-equation terms kept in
  // the worker's block.
  const size_t rw = static_cast<size_t>(row);
  wk.ne[rw] = 0;
  chi2 = 0.0;
  if (derivs && Background_Refined(pat)) Add_Background_Derivatives(j, t, x, D);
  if (Profile_Cycle.Jacobian && derivs)
    for (int a = 1; a <= n_par; ++a) (*Profile_Cycle.Jacobian)(j, a) = D(a);
  ra.YC(j, t) = y;
  const size_t size = static_cast<size_t>(mode10_blocks.size);
  float* d = wk.cols.data() + rw;
  for (int a = 1; a <= n_par; ++a) d[static_cast<size_t>(a - 1) * size] = D(a);
  if (std::abs(pat.Job) >= 2) return y;
  const float yobs = ra.Y(j, t);
  const float b = Point_Background_Value(j, t);
  const double r = static_cast<double>(yobs) - y - b;
  const double w = Point_Weight(j, t, y + b);
  chi2 = w * r * r;
  if (Sums && first > 0) {
    // The observed counts shared by the calculated profiles (Rietveld 1969).
    const int npts = pat.NPTS;
    const float dx = j < npts ? ra.TXV(j + 1, t) - x : (npts >= 2 ? x - ra.TXV(j - 1, t) : 0.0f);
    const bool counts = std::fabs(y) > 1.0e-6f * pat.Ymax;
    const float share = counts ? (yobs - b) / y : 1.0f;
    // the variance of the share: (s / yc)^2 var
    const double vq = counts ? static_cast<double>(ra.VAR(j, t)) / (static_cast<double>(y) * y) : 0.0;
    for (const int* at = near_first; at != near_end && *at <= last; ++at) {
      const int k = *at;
      const float s = dx * phis[k - first];
      if (s == 0.0f) continue;
      const int e = k - rs.lo;
      rs.c[e] += s;
      rs.o[e] += s * share;
      if (!rs.v) continue;
      rs.v[e] += static_cast<double>(s) * s * vq;
      ++rs.n[e];
      rs.l[e] = j;
    }
  }
  if (!derivs || !Profile_Cycle.Normal_Equations) return y;
  wk.r[rw] = r;
  wk.wt[rw] = w * Profile_Cycle.Pattern_Weight(std::min(t, 80));
  wk.ne[rw] = 1;
  return y;
}

// Lanes of four doubles and of four floats.  The tiles below multiply, then
// add, each rounded, as the scalar loop has them (no fused multiply-add:
// the wide code is built for AVX2 without FMA), so that the lanes give the
// scalar bits.
using vd4 = double __attribute__((vector_size(32)));
using vf4 = float __attribute__((vector_size(16)));

#if defined(__x86_64__) && defined(__GNUC__)
bool wide_lanes() {
  static const bool yes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return yes;
}
#endif

// The normal-equation terms of a block's points summed in tiles of 4 x 4
// elements of the upper triangle: a tile sums, for each of its elements,
// the points' terms in the order of the points (the products of the
// rank-one update of Finish_Point), reading the derivatives by parameter.
struct Normal_Tile {
  const float *a[4], *b[4];  // the rows' and the columns' derivatives
  const unsigned char* ne;
  const double *r, *wt;
  int count;
  bool diagonal;            // rows and columns the same four parameters
  double acc[4][4], vx[4];  // in: the sums so far; out: with the block's terms
};
[[gnu::always_inline]] inline void sum_tile(Normal_Tile& q) {
  vd4 c0, c1, c2, c3;
  std::memcpy(&c0, q.acc[0], sizeof c0);
  std::memcpy(&c1, q.acc[1], sizeof c1);
  std::memcpy(&c2, q.acc[2], sizeof c2);
  std::memcpy(&c3, q.acc[3], sizeof c3);
  double v0 = q.vx[0], v1 = q.vx[1], v2 = q.vx[2], v3 = q.vx[3];
  for (int p = 0; p < q.count; ++p) {
    if (!q.ne[p]) continue;
    const double wt = q.wt[p];
    const double t0 = static_cast<double>(q.a[0][p]) * wt, t1 = static_cast<double>(q.a[1][p]) * wt;
    const double t2 = static_cast<double>(q.a[2][p]) * wt, t3 = static_cast<double>(q.a[3][p]) * wt;
    const vf4 f{q.b[0][p], q.b[1][p], q.b[2][p], q.b[3][p]};
    const vd4 d = __builtin_convertvector(f, vd4);
    c0 += t0 * d;
    c1 += t1 * d;
    c2 += t2 * d;
    c3 += t3 * d;
    if (q.diagonal) {
      const double r = q.r[p];
      v0 += r * t0;
      v1 += r * t1;
      v2 += r * t2;
      v3 += r * t3;
    }
  }
  std::memcpy(q.acc[0], &c0, sizeof c0);
  std::memcpy(q.acc[1], &c1, sizeof c1);
  std::memcpy(q.acc[2], &c2, sizeof c2);
  std::memcpy(q.acc[3], &c3, sizeof c3);
  q.vx[0] = v0, q.vx[1] = v1, q.vx[2] = v2, q.vx[3] = v3;
}
void sum_tile_base(Normal_Tile& q) { sum_tile(q); }
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void sum_tile_avx2(Normal_Tile& q) { sum_tile(q); }
#endif

// Tile k of the upper triangle of groups of four, in the order (0, 0),
// (0, 1) .. (0, quads - 1), (1, 1) ..: its row and column groups.
void tile_groups(int k, int quads, int& rb, int& cb) {
  rb = 0;
  while (k >= quads - rb) k -= quads - rb++;
  cb = rb + k;
}

void sum_tile_here(Normal_Tile& q) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (wide_lanes()) return sum_tile_avx2(q);
#endif
  sum_tile_base(q);
}

// The partial sums of block b of the slab, points 0 .. count - 1 of the
// worker's rows.  A group of four parameters whose derivatives are 0 at
// every point of the block adds nothing: it is marked dead and its tiles are
// passed over.  (Out of line: inlined into the block's loop, beside the
// point routine, it cost that loop 2 % more instructions.)
[[gnu::noinline]] void mode10_block_sums(Mode10_Worker& wk, int b, int count) {
  Mode10_Blocks& bl = mode10_blocks;
  const size_t size = static_cast<size_t>(bl.size);
  unsigned char* live = bl.live.data() + static_cast<size_t>(b) * static_cast<size_t>(bl.quads);
  for (int g = 0; g < bl.quads; ++g) {
    bool any = false;
    for (int a = 4 * g; a < std::min(bl.n_par, 4 * g + 4) && !any; ++a) {
      const float* col = wk.cols.data() + static_cast<size_t>(a) * size;
      for (int p = 0; p < count; ++p) any |= wk.ne[static_cast<size_t>(p)] && col[p] != 0.0f;
    }
    live[g] = any;
  }
  double* out = bl.partial.data() + static_cast<size_t>(b) * bl.stride;
  for (int rb = 0, k = 0; rb < bl.quads; ++rb)
    for (int cb = rb; cb < bl.quads; ++cb, ++k) {  // tile k, in tile_groups' order
      if (!live[rb] || !live[cb]) continue;
      Normal_Tile q;
      for (int i = 0; i < 4; ++i) {
        q.a[i] = wk.cols.data() + static_cast<size_t>(4 * rb + i) * size;
        q.b[i] = wk.cols.data() + static_cast<size_t>(4 * cb + i) * size;
      }
      q.ne = wk.ne.data();
      q.r = wk.r.data();
      q.wt = wk.wt.data();
      q.count = count;
      q.diagonal = rb == cb;
      std::memset(q.acc, 0, sizeof q.acc);
      std::memset(q.vx, 0, sizeof q.vx);
      sum_tile_here(q);
      std::memcpy(out + static_cast<size_t>(k) * 16, q.acc, sizeof q.acc);
      if (q.diagonal) std::memcpy(out + static_cast<size_t>(bl.tiles) * 16 + static_cast<size_t>(rb) * 4, q.vx, sizeof q.vx);
    }
}

// The partial sums of the slab's first `blocks` blocks added to the upper
// triangle of RJAC and to VX in the order of the blocks, for tile k (the
// tiles taken as they come).  Every element is summed by one tile, so the
// split changes no bit.
void mode10_add_block_tile(int k, int blocks) {
  const Mode10_Blocks& bl = mode10_blocks;
  const int n_par = bl.n_par;
  korv::Array2<double>& M = Run_Arrays.RJAC;
  korv::Array1<double>& V = Run_Arrays.Param.VX;
  {
    int rb = 0, cb = 0;
    tile_groups(k, bl.quads, rb, cb);
    const bool diagonal = rb == cb;
    double acc[4][4], vx[4];
    for (int i = 0; i < 4; ++i) {
      const int a = 4 * rb + i + 1;
      // VX belongs to the diagonal tiles (another thread's diagonal tile
      // may be writing it)
      vx[i] = diagonal && a <= n_par ? V(a) : 0.0;
      for (int j = 0; j < 4; ++j) {
        const int c = 4 * cb + j + 1;
        acc[i][j] = a <= n_par && c <= n_par && c >= a ? M(a, c) : 0.0;
      }
    }
    bool touched = false;
    for (int b = 0; b < blocks; ++b) {
      const unsigned char* live = bl.live.data() + static_cast<size_t>(b) * static_cast<size_t>(bl.quads);
      if (!live[rb] || !live[cb]) continue;
      touched = true;
      const double* in = bl.partial.data() + static_cast<size_t>(b) * bl.stride;
      const double* tile = in + static_cast<size_t>(k) * 16;
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) acc[i][j] += tile[4 * i + j];
      if (diagonal) {
        const double* v = in + static_cast<size_t>(bl.tiles) * 16 + static_cast<size_t>(rb) * 4;
        for (int i = 0; i < 4; ++i) vx[i] += v[i];
      }
    }
    if (!touched) return;
    for (int i = 0; i < 4; ++i) {
      const int a = 4 * rb + i + 1;
      if (a > n_par) break;
      if (diagonal) V(a) = vx[i];
      for (int j = 0; j < 4; ++j) {
        const int c = 4 * cb + j + 1;
        if (c <= n_par && c >= a) M(a, c) = acc[i][j];
      }
    }
  }
}

}  // namespace

namespace {

// The reflections of the ranges of points i0 .. i1 of pattern t (those
// `wanted`) that are live and whose window, Wdt widths on each side of the
// peak, may reach one of the points, in `room` (nref entries).  The margin
// of 1e-3 on the reach is far above the rounding of the point routine's own
// test, so that each reflection left out fails that test at every point.
template <class Wanted>
Block_Reflections block_reflections(int t, int i0, int i1, const Wanted& wanted, std::vector<int>& room) {
  const Run_Arrays_Type& ra = Run_Arrays;
  const Mode10_Table& tb = mode10_table;
  int lo = 0, hi = 0;
  double xa = 0.0, xb = 0.0;
  for (int i = i0; i <= i1; ++i) {
    const int first = ra.KR_First(i, t), last = ra.KR_Last(i, t);
    if (!wanted(i) || first <= 0 || last < first) continue;
    const double x = ra.TXV(i, t);
    if (lo == 0) {
      lo = first, hi = last, xa = xb = x;
      continue;
    }
    lo = std::min(lo, first), hi = std::max(hi, last);
    xa = std::min(xa, x), xb = std::max(xb, x);
  }
  Block_Reflections r;
  r.k = room.data();
  if (lo == 0) return r;
  const double wdt = std::fabs(static_cast<double>(Job.Patterns(t).Wdt)) * (1.0 + 1.0e-3);
  int* const out = room.data();
  for (int k = lo; k <= hi; ++k) {
    const size_t i = static_cast<size_t>(k - 1);
    if (!tb.live[i]) continue;
    const double reach = wdt * tb.hk[i], xk = tb.xk[i];
    // (a NaN compares false and stays in)
    if (xk + reach < xa || xk - reach > xb) continue;
    out[r.n++] = k;
  }
  return r;
}

}  // namespace

bool Evaluate_Pattern_Mode10(int t, int& gauss_flag, int& lorentz_flag) {
  Reflection_Profile_Fn reflection = nullptr;
  Point_Profile_Fn point = nullptr;
  Choose_Profile_Routines(t, reflection, point);
  mode10_r_sums.of(t).nref = 0;  // the profile they came from is computed again
  if (reflection != &Reflection_Profile_Mode10 || Profile_Cycle.Block_Rows > 0) return false;
  Run_Arrays_Type& ra = Run_Arrays;
  Refine_Pattern_Type& pat = Job.Patterns(t);
  const int n = pat.NPTS;
  const int n_par = ra.Param.N_Refined;
  const bool refine = std::abs(pat.Job) < 2;
  // The points' derivatives only for the normal equations or the Jacobian:
  // a pass of the profile alone (the free intensities, the converged and
  // the final pattern) has no use for them.
  const bool derivs = refine && Profile_Kinds_Hold(n_par) &&
                      (Profile_Cycle.Normal_Equations || Profile_Cycle.Jacobian != nullptr);
  const bool bkg_refined = Background_Refined(pat);
  const bool r_sums = refine && Profile_Cycle.Reflection_R_Sums;
  const bool final_terms = r_sums && Profile_Cycle.Final_R_Terms;

  // The points the point routine is called for and the reflections they
  // reach, as the point-by-point evaluation goes.
  int nref = 0, last_point = 0;
  for (int i = 1; i <= n; ++i) {
    const int first = ra.KR_First(i, t), last = ra.KR_Last(i, t);
    if (first == Excluded_Point_Mark) continue;
    ++Profile_Cycle.Points_With_Range;
    Profile_Cycle.First = first;
    Profile_Cycle.Last = last;
    if (first != 0 && last != 0) {
      ++Profile_Cycle.Points_With_Reflections;
      nref = std::max(nref, last);
      last_point = i;
    } else if (bkg_refined) {
      last_point = i;
    }
  }
  // Blocks of points (a block's rows, 10 kB for 40 parameters, stay in the
  // cache of the thread that computes them), in slabs whose partial sums
  // take up to 16 MB (Partial_Sums_Limit).
  Mode10_Blocks& bl = mode10_blocks;
  const int width = std::max(n_par, 1);
  bl.n_par = n_par;
  bl.quads = (width + 3) / 4;
  bl.tiles = bl.quads * (bl.quads + 1) / 2;
  bl.stride = static_cast<size_t>(bl.tiles) * 16 + static_cast<size_t>(bl.quads) * 4;
  bl.size = 64;
  bl.count = (n + bl.size - 1) / bl.size;
  const size_t limit = Profile_Cycle.Partial_Sums_Limit > 0 ? static_cast<size_t>(Profile_Cycle.Partial_Sums_Limit)
                                                            : size_t{1} << 21;
  bl.slab = static_cast<int>(std::clamp<size_t>(limit / bl.stride, 1, static_cast<size_t>(std::max(bl.count, 1))));
  const bool sums = derivs && refine && Profile_Cycle.Normal_Equations;
  if (sums) {
    const size_t need = static_cast<size_t>(bl.slab) * bl.stride;
    if (bl.partial.size() < need) bl.partial.resize(need);
    const size_t flags = static_cast<size_t>(bl.slab) * static_cast<size_t>(bl.quads);
    if (bl.live.size() < flags) bl.live.resize(flags);
  }
  if (bl.chi2.size() < static_cast<size_t>(bl.count)) bl.chi2.resize(static_cast<size_t>(bl.count));
  if (bl.last.size() < static_cast<size_t>(width)) bl.last.resize(static_cast<size_t>(width));
  const int threads = std::min(pass_threads(), std::max(1, (n + 255) / 256));
  if (static_cast<int>(mode10_workers.size()) < threads) mode10_workers.resize(static_cast<size_t>(threads));
  // The R-factor sums: each block's reflections, from the first of its
  // first point to the last of its last, and room for their partial sums.
  Mode10_R_Sums& rs = mode10_r_sums;
  if (r_sums) {
    rs.lo.resize(static_cast<size_t>(bl.count));
    rs.at.resize(static_cast<size_t>(bl.count) + 1);
    rs.at[0] = 0;
    int span = 1;
    for (int b = 0; b < bl.count; ++b) {
      int lo = 0, hi = -1;
      for (int i = 1 + b * bl.size; i <= std::min(n, (b + 1) * bl.size); ++i) {
        const int first = ra.KR_First(i, t), last = ra.KR_Last(i, t);
        if (first <= 0 || last < first) continue;
        lo = lo == 0 ? first : std::min(lo, first);
        hi = std::max(hi, last);
        span = std::max(span, last - first + 1);
      }
      rs.lo[static_cast<size_t>(b)] = lo;
      rs.at[static_cast<size_t>(b) + 1] = rs.at[static_cast<size_t>(b)] + std::max(0, hi - lo + 1);
    }
    const size_t all = static_cast<size_t>(rs.at[static_cast<size_t>(bl.count)]);
    if (rs.c.size() < all) {
      rs.c.resize(all);
      rs.o.resize(all);
      rs.v.resize(all);
      rs.n.resize(all);
      rs.l.resize(all);
    }
    for (int w = 0; w < threads; ++w) {
      std::vector<float>& phi = mode10_workers[static_cast<size_t>(w)].phi;
      if (phi.size() < static_cast<size_t>(span)) phi.resize(static_cast<size_t>(span));
    }
  }
  const size_t block_cols = static_cast<size_t>(bl.quads) * 4 * static_cast<size_t>(bl.size);
  for (int w = 0; w < threads; ++w) {
    Mode10_Worker& wk = mode10_workers[static_cast<size_t>(w)];
    const int d_size = width + static_cast<int>(k_line_slack / sizeof(float));
    if (wk.D.size() < d_size) wk.D = korv::Array1<float>(d_size, 0.0f);
    // The block's rows, each with its line of slack.
    if (wk.cols.size() < block_cols + k_line_slack / sizeof(float)) wk.cols.resize(block_cols + k_line_slack / sizeof(float));
    std::fill(wk.cols.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(n_par) * static_cast<size_t>(bl.size)),
              wk.cols.begin() + static_cast<std::ptrdiff_t>(block_cols), 0.0f);  // the padding columns
    if (wk.near.size() < static_cast<size_t>(nref)) wk.near.resize(static_cast<size_t>(nref));
    const size_t rows = static_cast<size_t>(bl.size);
    if (wk.ne.size() < rows + k_line_slack) {
      wk.r.resize(rows + k_line_slack / sizeof(double));
      wk.wt.resize(rows + k_line_slack / sizeof(double));
      wk.ne.resize(rows + k_line_slack);
    }
  }

  // The reflections: those of the pass just made when the caller kept them
  // (each what it would be computed again, and the end of the table, with
  // its listing lines, as that computation would leave it), else split over
  // the threads when every phase's kernel allows it, else all of them here.
  Mode10_Table& tb = mode10_table;
  const bool kept = Profile_Cycle.Reflections_Kept == t && tb.kept_for == t && tb.n >= nref;
  Profile_Cycle.Reflections_Kept = 0;
  bool shared = false;
  if (kept) {
    tb.kept_for = 0;
    mark_inert_asymmetry(t);
    finish_mode10_table(t, nref, tb.kept_threads, gauss_flag, lorentz_flag, true);
    for (int w = 0; w < threads; ++w) mode10_workers[static_cast<size_t>(w)].error = nullptr;
  } else {
    ready_reflection_workers(threads);
    shared = begin_reflection_pass(t, nref, threads);
    if (!shared) finish_mode10_table(t, nref, 1, gauss_flag, lorentz_flag, true);
  }
  grow_ring_rows(nref);
  // The points the point routine is called for.
  auto wanted = [&](int i) {
    const int first = ra.KR_First(i, t), last = ra.KR_Last(i, t);
    if (first == Excluded_Point_Mark) return false;
    return (first != 0 && last != 0) || bkg_refined;
  };
  // One team of threads: the asymmetry set-ups, split by reflections; then
  // the blocks of points as they come, the longest first (by the times they
  // took last), each with its partial sums; then the tiles of the normal
  // equations as they come, and on the calling thread, before its tiles,
  // the chi-square sum and what the last point leaves.
  if (static_cast<int>(bl.seconds.size()) < t) bl.seconds.resize(static_cast<size_t>(t));
  std::vector<float>& took = bl.seconds[static_cast<size_t>(t - 1)];
  if (took.size() != static_cast<size_t>(bl.count)) took.assign(static_cast<size_t>(bl.count), 0.0f);
  bl.order.resize(static_cast<size_t>(bl.count));
  std::iota(bl.order.begin(), bl.order.end(), 0);
  for (int s0 = 0; s0 < bl.count; s0 += bl.slab)
    std::sort(bl.order.begin() + s0, bl.order.begin() + std::min(bl.count, s0 + bl.slab), [&took](int a, int b) {
      const float ta = took[static_cast<size_t>(a)], tb = took[static_cast<size_t>(b)];
      return ta > tb || (ta == tb && a < b);
    });
  // The steps of the job: the reflections (when shared), the end of their
  // table on the calling thread, their ring rows and set-ups, then per slab
  // its blocks and its tiles.
  const int slabs = (bl.count + bl.slab - 1) / bl.slab;
  Team_Steps& steps = team_steps(4 + 2 * slabs);
  Team_Step &reflections = steps[0], &table_end = steps[1], &ring_rows = steps[2], &set_ups = steps[3];
  reflections.begin(shared ? nref : 0);
  table_end.begin(shared ? 1 : 0);
  ring_rows.begin(nref);
  set_ups.begin(nref);
  for (int sl = 0; sl < slabs; ++sl) {
    const int s0 = sl * bl.slab, s1 = std::min(bl.count, s0 + bl.slab);
    steps[4 + 2 * sl].begin(s1 - s0);
    steps[5 + 2 * sl].begin(sums ? bl.tiles : 0);
  }
  std::atomic<bool> failed{false};
  std::atomic<double> busy{0.0};  // the threads' CPU time at work
  auto work = [&](int w) {
    const double cpu0 = thread_seconds(), spun0 = spun_seconds;
    struct Count_Busy {
      std::atomic<double>& busy;
      double cpu0, spun0;
      ~Count_Busy() { busy.fetch_add(thread_seconds() - cpu0 - (spun_seconds - spun0)); }
    } count_busy{busy, cpu0, spun0};
    if (shared) {
      Mode10_Worker& wr = mode10_workers[static_cast<size_t>(w)];
      mode10_table_chunks(t, nref, threads, reflections, wr, failed);
      reflections.wait();
      if (failed.load()) return;
      if (w == 0) {
        finish_mode10_table(t, nref, threads, gauss_flag, lorentz_flag, true);
        table_end.finish(1);
      }
      table_end.wait();
    }
    // The reflections' ring rows in runs of four (a ring row writes a line
    // of every column of DERSTO), then their set-ups in runs as they come
    // (their costs differ with their asymmetry nodes).
    ring_rows.share(4 * k_reflection_run, [&](int i0, int i1) { put_mode10_ring_rows(nref, i0, i1); });
    set_ups.share(k_reflection_run, [&](int i0, int i1) { set_up_mode10_peaks(i0, i1); });
    ring_rows.wait();
    set_ups.wait();
    Mode10_Worker& wk = mode10_workers[static_cast<size_t>(w)];
    for (int sl = 0; sl < slabs; ++sl) {
      const int s0 = sl * bl.slab, s1 = std::min(bl.count, s0 + bl.slab);  // blocks s0 .. s1 - 1
      Team_Step &blocks = steps[4 + 2 * sl], &tiles = steps[5 + 2 * sl];
      // (the block's loop out of line: inlined into the team's job, with
      // the point routine in it, it took 3 % more instructions)
      blocks.share(1, [&](int q0, int) __attribute__((noinline)) {
        const int b = bl.order[static_cast<size_t>(s0 + q0)];
        const auto started = std::chrono::steady_clock::now();
        const int i0 = 1 + b * bl.size, i1 = std::min(n, i0 + bl.size - 1);
        double block_chi2 = 0.0;
        Block_R_Sums br;
        if (r_sums) {
          const size_t at = static_cast<size_t>(rs.at[static_cast<size_t>(b)]);
          const size_t m = static_cast<size_t>(rs.at[static_cast<size_t>(b) + 1]) - at;
          br = {rs.c.data() + at, rs.o.data() + at, rs.v.data() + at, rs.n.data() + at, rs.l.data() + at,
                rs.lo[static_cast<size_t>(b)]};
          std::fill_n(br.c, m, 0.0);
          std::fill_n(br.o, m, 0.0);
          std::fill_n(br.v, m, 0.0);
          std::fill_n(br.n, m, 0);
          std::fill_n(br.l, m, 0);
          if (!final_terms) br.v = nullptr;
        }
        const Block_Reflections near = block_reflections(t, i0, i1, wanted, wk.near);
        for (int i = i0; i <= i1; ++i) {
          const int row = i - i0;
          if (!wanted(i)) {
            wk.ne[static_cast<size_t>(row)] = 0;
            continue;
          }
          double chi2 = 0.0;
          if (r_sums)
            mode10_point<true>(i, t, ra.TXV(i, t), ra.KR_First(i, t), ra.KR_Last(i, t), wk, derivs, row, chi2, br,
                               wk.phi.data(), near);
          else
            mode10_point<false>(i, t, ra.TXV(i, t), ra.KR_First(i, t), ra.KR_Last(i, t), wk, derivs, row, chi2, br,
                                nullptr, near);
          block_chi2 += chi2;
          if (i == last_point) std::copy_n(wk.D.data(), n_par, bl.last.data());
        }
        bl.chi2[static_cast<size_t>(b)] = block_chi2;
        if (sums) mode10_block_sums(wk, b - s0, i1 - i0 + 1);
        took[static_cast<size_t>(b)] = std::chrono::duration<float>(std::chrono::steady_clock::now() - started).count();
      });
      blocks.wait();
      if (w == 0 && s1 == bl.count) {
        // The chi-square sum: the blocks' sums in their order.
        if (refine)
          for (int b = 0; b < bl.count; ++b) Profile_Cycle.Chi2_Sum += bl.chi2[static_cast<size_t>(b)];
        // What the last point leaves, as the point routine leaves it: its
        // derivatives in DERIV and the shape of the phases it reached.
        if (last_point > 0) {
          for (int a = 1; a <= n_par; ++a) ra.Param.DERIV(a) = bl.last[static_cast<size_t>(a - 1)];
          const int first = ra.KR_First(last_point, t), last = ra.KR_Last(last_point, t);
          for (int k = (first > 0 ? first : 1); first > 0 && k <= last; ++k)
            if (mode10_table.live[static_cast<size_t>(k - 1)])
              pat.Phase(mode10_table.phase[static_cast<size_t>(k - 1)]).Cur_Shape1 = ra.GAM(k, t);
        }
      }
      // The next slab, once every sum of this one is in.
      tiles.share(1, [&](int k, int) { mode10_add_block_tile(k, s1 - s0); });
      tiles.wait();
    }
  };
  const auto started = std::chrono::steady_clock::now();
  thread_team().run(threads, work);
  pace_team(threads, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), busy.load());
  rethrow_worker_error(threads);
  if (r_sums) {
    // Each reflection's sums: the blocks' sums in the blocks' order.
    const size_t m = static_cast<size_t>(nref) + 1;
    Mode10_R_Sums::Kept& out = rs.of(t);
    out.X.resize(m);
    out.C.assign(m, 0.0);
    out.O.assign(m, 0.0);
    out.V.assign(m, 0.0);
    out.N.assign(m, 0);
    out.L.assign(m, 0);
    for (int b = 0; b < bl.count; ++b) {
      const int lo = rs.lo[static_cast<size_t>(b)];
      const int at = rs.at[static_cast<size_t>(b)], size = rs.at[static_cast<size_t>(b) + 1] - at;
      for (int e = 0; e < size; ++e) {
        const size_t k = static_cast<size_t>(lo + e);
        if (k >= m) break;
        const size_t f = static_cast<size_t>(at + e);
        out.C[k] += rs.c[f];
        out.O[k] += rs.o[f];
        out.V[k] += rs.v[f];
        out.N[k] += rs.n[f];
        if (rs.n[f] > 0) out.L[k] = rs.l[f];  // the blocks in the points' order
      }
    }
    out.X[0] = 0.0;
    for (int k = 1; k <= nref; ++k) out.X[static_cast<size_t>(k)] = tb.xk[static_cast<size_t>(k - 1)];
    kept_values(t, out.values);
    r_sum_values(t, out.r_inputs);
    out.final_terms = final_terms;
    out.nref = nref;
  }
  return true;
}

Kept_R_Terms Kept_Reflection_R_Terms(int t) {
  Kept_R_Terms r;
  if (t < 1 || t > Job.Patterns.size()) return r;
  const Mode10_R_Sums::Kept& k = mode10_r_sums.of(t);
  if (k.nref < 1 || !k.final_terms) return r;
  thread_local std::vector<float> now;
  kept_values(t, now);
  if (now != k.values) return r;
  r.nref = k.nref;
  r.X = k.X.data();
  r.C = k.C.data();
  r.O = k.O.data();
  r.V = k.V.data();
  r.N = k.N.data();
  r.L = k.L.data();
  return r;
}

int Kept_Reflection_R_Sums(int t, const double*& X, const double*& C, const double*& O) {
  if (t < 1) return 0;
  const Mode10_R_Sums::Kept& k = mode10_r_sums.of(t);
  if (k.nref < 1) return 0;
  thread_local std::vector<float> now;
  r_sum_values(t, now);
  if (now != k.r_inputs) return 0;
  X = k.X.data();
  C = k.C.data();
  O = k.O.data();
  return k.nref;
}

void Split_Point_Range(int n, void* ctx, void (*body)(void* ctx, int lo, int hi)) { Split_Range(n, 512, ctx, body); }

namespace {

// job(w, stop) on `threads` threads of the team; a stop (an exception) raised
// in a job reaches the caller, as from the caller's own thread, and sets
// stop for the jobs still running.
template <class Job>
void run_catching(int threads, const Job& job) {
  std::exception_ptr error;
  std::atomic<bool> failed{false};
  auto guarded = [&](int w) {
    try {
      job(w, failed);
    } catch (...) {
      if (!failed.exchange(true)) error = std::current_exception();
    }
  };
  thread_team().run(threads, guarded);
  if (error) std::rethrow_exception(error);
}

}  // namespace

void Split_Range(int n, int grain, void* ctx, void (*body)(void* ctx, int lo, int hi)) {
  if (n < 1) return;
  const int threads = std::min(configured_threads(), std::max(1, n / std::max(grain, 1)));
  if (threads <= 1) {
    body(ctx, 1, n);
    return;
  }
  // The ranges are fixed; the threads take them as they come.
  std::atomic<int> next{0};
  run_catching(threads, [&](int, const std::atomic<bool>& stop) {
    for (int r = next.fetch_add(1, std::memory_order_relaxed); r < threads && !stop.load(std::memory_order_relaxed);
         r = next.fetch_add(1, std::memory_order_relaxed)) {
      const int lo = 1 + static_cast<int>(static_cast<long long>(n) * r / threads);
      const int hi = static_cast<int>(static_cast<long long>(n) * (r + 1) / threads);
      if (lo <= hi) body(ctx, lo, hi);
    }
  });
}

void Split_Chunks(int n, int chunk, void* ctx, void (*body)(void* ctx, int lo, int hi)) {
  if (n < 1) return;
  chunk = std::max(chunk, 1);
  const int threads = std::min(configured_threads(), (n + chunk - 1) / chunk);
  if (threads <= 1) {
    body(ctx, 1, n);
    return;
  }
  std::atomic<int> next{1};
  run_catching(threads, [&](int, const std::atomic<bool>& stop) {
    while (!stop.load(std::memory_order_relaxed)) {
      const int lo = next.fetch_add(chunk, std::memory_order_relaxed);
      if (lo > n) break;
      body(ctx, lo, std::min(n, lo + chunk - 1));
    }
  });
}

namespace {

// Rows first .. first + m - 1 of v (width entries each) in the order given:
// row first + j takes what row first + order[j] held.
template <class V, class T>
void move_rows(V& v, size_t width, int first, const std::vector<int>& order, std::vector<T>& held) {
  const size_t f = static_cast<size_t>(first) * width, m = order.size() * width;
  held.assign(v.begin() + static_cast<std::ptrdiff_t>(f), v.begin() + static_cast<std::ptrdiff_t>(f + m));
  for (size_t j = 0; j < order.size(); ++j)
    std::copy_n(held.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(order[j]) * width), width,
                v.begin() + static_cast<std::ptrdiff_t>(f + j * width));
}

}  // namespace

bool Move_Kept_Reflections(int t) {
  if (t >= 1) mode10_r_sums.of(t).nref = 0;  // the sums are by the reflections' old order
  const Reflection_Sort_Order& s = Last_Reflection_Sort();
  Mode10_Table& tb = mode10_table;
  const int m = static_cast<int>(s.order.size());
  if (tb.kept_for != t || s.pattern != t || s.first < 0 || s.first + m > tb.n) return false;
  // The table's columns, one by one on the team's threads when many rows
  // move (the rows were written by every thread of the pass: the moves of
  // one thread would wait on each of them in turn).  Scratch kept between
  // calls, a set per thread.
  struct Move_Job {
    Mode10_Table& tb;
    const Reflection_Sort_Order& s;
    size_t width;
  } job{tb, s, static_cast<size_t>(std::max(Run_Arrays.Param.N_Refined, 0))};
  // 5 + 1 + 17 + 1 + dense + the magnetic intensities (the pass numbers in
  // done are the next pass's to write)
  constexpr int k_columns = 26;
  auto columns = [](void* c, int lo, int hi) {
    Move_Job& j = *static_cast<Move_Job*>(c);
    Mode10_Table& tb = j.tb;
    thread_local std::vector<int> held_i;
    thread_local std::vector<float> held_f;
    thread_local std::vector<double> held_d;
    thread_local std::vector<Mode10_Ring_Row> held_r;
    Lined<int>* const ints[] = {&tb.live, &tb.asym, &tb.phase, &tb.node_count, &tb.factor_count};
    Lined<float>* const floats[] = {&tb.hk,  &tb.eta, &tb.refs3, &tb.ffc,       &tb.tant,      &tb.tan2t,
                                    &tb.hg,  &tb.hl,  &tb.hss,   &tb.slope_hg2, &tb.slope_hl, &tb.dHg,
                                    &tb.dHl, &tb.dEg, &tb.dEl,   &tb.s_l,       &tb.d_l};
    for (int c0 = lo - 1; c0 < hi; ++c0) {
      if (c0 < 5) move_rows(*ints[c0], 1, j.s.first, j.s.order, held_i);
      else if (c0 == 5) move_rows(tb.xk, 1, j.s.first, j.s.order, held_d);
      else if (c0 < 23) move_rows(*floats[c0 - 6], 1, j.s.first, j.s.order, held_f);
      else if (c0 == 23) move_rows(tb.ring, 1, j.s.first, j.s.order, held_r);
      else if (c0 == 24 && j.width > 0) move_rows(tb.dense, j.width, j.s.first, j.s.order, held_f);
      else if (c0 == 25) Move_As_Last_Sort(Run_Arrays.Mag_Int);  // the magnetic intensities, which the sort leaves
    }
  };
  if (m < 64) columns(&job, 1, k_columns);
  else Split_Chunks(k_columns, 1, &job, columns);
  return true;
}

void Refresh_Mode10_Intensity_Factors(int t) {
  Mode10_Table& tb = mode10_table;
  if (tb.kept_for != t) return;
  const Run_Arrays_Type& ra = Run_Arrays;
  const int n = std::min({tb.n, ra.REFS.extent(1), static_cast<int>(tb.refs3.size())});
  if (ra.REFS.extent(3) < t || ra.REFS.extent(2) < 3) return;
  for (int k = 1; k <= n; ++k) tb.refs3[static_cast<size_t>(k - 1)] = ra.REFS(k, 3, t);
}

bool Evaluate_Reflections_Mode10(int t, int nref, int& gauss_flag, int& lorentz_flag) {
  Reflection_Profile_Fn reflection = nullptr;
  Point_Profile_Fn point = nullptr;
  Choose_Profile_Routines(t, reflection, point);
  if (reflection != &Reflection_Profile_Mode10 || Profile_Cycle.Block_Rows > 0) return false;
  const int threads = std::min(configured_threads(), std::max(1, nref / 16));
  ready_reflection_workers(threads);
  const bool shared = begin_reflection_pass(t, nref, threads);
  if (shared) {
    // The reflections in chunks as they come, then the ring rows split.
    grow_ring_rows(nref);
    Team_Steps& steps = team_steps(2);
    Team_Step &reflections = steps[0], &ring_rows = steps[1];
    reflections.begin(nref);
    ring_rows.begin(nref);
    std::atomic<bool> failed{false};
    auto work = [&](int w) {
      Mode10_Worker& wk = mode10_workers[static_cast<size_t>(w)];
      mode10_table_chunks(t, nref, threads, reflections, wk, failed);
      reflections.wait();
      if (failed.load()) return;
      ring_rows.share(4 * k_reflection_run, [&](int i0, int i1) { put_mode10_ring_rows(nref, i0, i1); });
    };
    thread_team().run(threads, work);
    rethrow_worker_error(threads);
  } else {
    put_mode10_ring_rows(nref, 0, nref);
  }
  finish_mode10_table(t, nref, shared ? threads : 1, gauss_flag, lorentz_flag, false);
  mode10_table.kept_for = t;
  mode10_table.kept_threads = shared ? threads : 1;
  return true;
}

}  // namespace refine
