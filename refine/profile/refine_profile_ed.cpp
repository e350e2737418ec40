/*
 * Calculates an energy-dispersive powder pattern and its derivatives in two stages.
 * Reflection_Profile_Energy works out a reflection's position, widths, intensity and the
 * point-independent part of its derivatives, and stores them in Run_Arrays. Point_Profile_Energy
 * then sums the reflections that reach a point and completes the derivatives with the local slopes
 * of the peak shape. Evaluate_Pattern_Profile_Energy walks the points in order and prepares
 * reflections just before the first point that needs them. Both stages use Param.DERIV as scratch
 * space, so the reflection stage must copy its results to DERSTO before a point is evaluated.
 */
#include "refine_profile_ed.h"

#include <algorithm>
#include <cmath>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_powderprofiles_finger.h"
#include "refine_job_model.h"
#include "refine_microstructure.h"
#include "refine_peak_shapes.h"
#include "refine_preferred_orientation.h"
#include "refine_profile_background.h"
#include "refine_profile_points.h"
#include "refine_profile_points_internal.h"
#include "refine_profile_reflections.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_tch.h"

namespace refine {

namespace {

// Unrefined parameters have number 0 and are skipped. Adding instead of assigning lets constrained
// parameters share one number.
inline void add_deriv(korv::Array1<float>& d, int n, float mult, float value) {
  if (n > 0) d(n) += mult * value;
}

// The energy calibration coefficients are the refinable pattern values plus fixed offsets from the
// instrument data; E1 multiplies 1/d and E2 multiplies 1/d^2.
float ed_e1(const Refine_Pattern_Type& pat) { return pat.Pattern_Values(2) + pat.Pcr.IRF_Dtt1; }
float ed_e2(const Refine_Pattern_Type& pat) { return pat.Pattern_Values(3) + pat.Pcr.IRF_Dtt2; }

}  // namespace

// Derivatives stored here lack the scale factor, the profile value and the slope of the peak
// shape, which differ from point to point and are applied in Point_Profile_Energy. The two flags
// are only ever set to -1 here and never cleared, so the caller must initialise them.
void Reflection_Profile_Energy(int u, int t, int& gauss_flag, int& lorentz_flag) {
  Run_Arrays_Type& ra = Run_Arrays;
  korv::Array1<float>& D = ra.Param.DERIV;
  const int n_par = ra.Param.N_Refined;
  for (int j = 1; j <= D.size(); ++j) D(j) = 0.0f;
  const Reflection_Code_Parts code = Unpack_Reflection_Code(ra.IREFS(u, t));
  const int p = code.phase, w = code.w;
  Refine_Pattern_Type& pat = Job.Patterns(t);
  Pattern_Phase_Type& pp = pat.Phase(p);
  // The ring slot is left as it was in this case. Point_Profile_Energy makes the same test and
  // skips the reflection before reading the slot.
  if (pp.Contribution == 0) return;
  const Refine_Phase_Type& phase = Job.Phases(p);
  const korv::Array1<float>& v = pp.Params.Values;
  const korv::Array1<float>& m = pp.Params.Codes;
  const korv::Array1<int>& nr = pp.Params.Numbers;
  const int npr = pp.Npr;
  const int slot = Profile_Ring_Slot(u);

  const int kvec = ra.IHKL(u, t);
  korv::Vec3f hkl{{static_cast<float>(code.h), static_cast<float>(code.k), static_cast<float>(code.l)}};
  // A satellite reflection is displaced by its propagation vector, so the indices become
  // fractional and everything below uses the shifted values.
  if (kvec != 0)
    for (int i = 1; i <= 3; ++i) hkl(i) += phase.Kvec_Values(kvec, i);
  const float H = hkl(1), K = hkl(2), L = hkl(3);
  const float A = v(Slot_Cell_A), B = v(Slot_Cell_A + 1), C = v(Slot_Cell_A + 2);
  const float Dm = v(Slot_Cell_A + 3), E = v(Slot_Cell_A + 4), F = v(Slot_Cell_A + 5);
  // Q is 1/d^2, with the six cell slots as coefficients of the quadratic form. A cubic cell of
  // edge 4 has A = B = C = 0.0625, so (1 1 1) gives Q = 0.1875 and d = 2.309.
  const float Q = A * H * H + B * K * K + C * L * L + Dm * K * L + E * H * L + F * H * K;
  // Written as a negated comparison so that a NaN is caught along with zero and negative values.
  // The stored intensity terms and the derivative row are zeroed, so that nothing from an earlier
  // use of the slot remains.
  if (!(Q > 0.0f)) {
    ra.FF(u, t) = 0.0f;
    ra.CORR(u, t) = 0.0f;
    for (int j = 1; j <= n_par; ++j) ra.DERSTO(slot, j) = 0.0f;
    return;
  }
  const float d = static_cast<float>(1.0 / std::sqrt(static_cast<double>(Q)));
  const float s2 = Q / 4.0f;
  const float E1 = ed_e1(pat), E2 = ed_e2(pat);
  const float E0 = E1 / d;
  ra.TANN(slot) = E0;

  // Only the upper triangle is filled, and its off-diagonal elements hold the full cross
  // coefficients of Q, not halves of them.
  korv::Mat3f metric{};
  metric(1, 1) = A;
  metric(2, 2) = B;
  metric(3, 3) = C;
  metric(1, 2) = F;
  metric(1, 3) = E;
  metric(2, 3) = Dm;
  Microstructure_Derivative_Vector dS{}, dL{}, dD{};
  const bool want = n_par > 0;
  float S = 0.0f, LS = 0.0f, delta = 0.0f;
  STRAIN(t, u, hkl, p, S, Q, metric, want ? &dS : nullptr);
  Size_Broadening(t, u, w, hkl, p, LS, Q, metric, want ? &dL : nullptr, kvec);
  HKL_Peak_Shifts(t, u, w, hkl, p, 1.0f / d, delta, Q, metric, want ? &dD : nullptr);

  const float xi = v(Slot_Xi);
  float Kc, lw = 0.0f, gw = 0.0f, hss = 0.0f;
  // Here xi shares the strain between the two widths: (1 - xi)^2 S goes to the squared Gaussian
  // width and xi sqrt(|S|) to the Lorentzian one. For S = 0.04 and xi = 0.25 these are 0.0225 and
  // 0.05, both still to be multiplied by the matching power of E0.
  if (npr == 7) {
    hss = std::sqrt(std::fabs(S));
    Kc = v(Slot_U) + (1.0f - xi) * (1.0f - xi) * S;
    lw = xi * hss + v(Slot_X);
    gw = LS + v(Slot_Y);
    ra.HSS(slot) = hss;
  } else {
    Kc = v(Slot_U) + S;
  }
  // Only the shift and the E1 term are stored. The zero and E2/d^2 are added for each point, so
  // this entry is not yet the full peak position.
  ra.REFS(u, 2, t) = delta + E0;
  ra.REFS(u, 4, t) = d;
  const float hg2 = ra.GGI(u, t) + v(Slot_W) + v(Slot_GauSiz) + v(Slot_V) * E0 + Kc * E0 * E0;
  // Widths along E0, and E0's share of a cell move of E: (E1 d/2)/(E1 d/2 + E2).
  Width_Angle_Slopes& ws = Width_Slopes_Row(slot);
  // The row is cleared first because slots are reused. A width that gets clamped below no longer
  // varies with E0, so its slope is left at zero.
  ws = Width_Angle_Slopes{};
  ws.hg2 = hg2 >= 0.0f ? v(Slot_V) + 2.0f * Kc * E0 : 0.0f;
  ws.hl = npr == 7 && lw * E0 + ra.CCI(u, t) + gw >= 0.0f ? lw : 0.0f;
  const float dEdQ = 0.5f * E1 * d + E2;
  // Widths depend on E0 alone, while the position also contains E2/d^2. With E1 d/2 = 12 and E2 =
  // 4 the share is 0.75.
  ws.share = dEdQ != 0.0f ? 0.5f * E1 * d / dEdQ : 0.0f;
  if (hg2 >= 0.0f) {
    ra.HALFG(u, t) = std::sqrt(hg2);
  } else {
    ra.HALFG(u, t) = 1.0e-10f;
    gauss_flag = -1;
    Note_Clamped_Width(u, p, true, " => Square of FWHM(G) < 0 at 2theta: ", ra.REFS(u, 2, t), hg2, " -> Fixing to HG=1.0e-10");
  }
  if (npr == 7) {
    float gam = lw * E0 + ra.CCI(u, t) + gw;
    if (gam < 0.0f) {
      Note_Clamped_Width(u, p, false, " => Lorentzian FWHM < 0 at Energy: ", ra.REFS(u, 2, t), gam, " -> Fixing to HL=1.0e-10");
      gam = 1.0e-10f;
      lorentz_flag = -1;
    }
    ra.HALFL(u, t) = gam;
    float htot = 0.0f, eta = 0.0f;
    // The Gaussian and Lorentzian widths are combined into one total width and a mixing parameter,
    // which the point stage reads back as REFS(k, 1, t) and GAM.
    TCH_FWHM_Eta(ra.HALFG(u, t), gam, htot, eta);
    ra.GAM(u, t) = eta;
    ra.REFS(u, 1, t) = htot;
  } else {
    ra.REFS(u, 1, t) = ra.HALFG(u, t);
  }
  // When no structure factor function is installed, the intensity already stored for the
  // reflection is kept.
  float f2 = Reflection_Structure_Factor ? Reflection_Structure_Factor(t, u, p, hkl, s2, kvec) : ra.FF(u, t);
  ra.FF(u, t) = f2;
  Preferred_Orientation_Energy(t, u, p, Q, s2, hkl, metric, f2, want ? 1 : 0);
  if (!want) return;
  const float X = f2;
  // Point_Profile_Energy multiplies every stored derivative by the same Derivative_Scale, so
  // dividing here cancels it for the scale factor, whose own slope does not contain the scale.
  add_deriv(D, nr(Slot_Scale), m(Slot_Scale), X / Derivative_Scale(v(Slot_Scale)));
  // These are slopes of the squared Gaussian width, which is a quadratic in E0: E0^2 for U, E0 for
  // V and 1 for the constant terms. The step from squared width to profile follows at the point.
  add_deriv(D, nr(Slot_U), m(Slot_U), X * E0 * E0);
  add_deriv(D, nr(Slot_V), m(Slot_V), X * E0);
  add_deriv(D, nr(Slot_W), m(Slot_W), X);
  add_deriv(D, nr(Slot_GauSiz), m(Slot_GauSiz), X);
  if (npr == 7) {
    // Half of E0 dS is the factor common to both widths: the Lorentzian slope is xi E0 dS/(2 hss)
    // and the Gaussian one (1 - xi)^2 E0^2 dS. What differs between them is not part of the stored
    // value.
    for (int i = 1; i <= 15; ++i) add_deriv(D, nr(Slot_Strain1 + i - 1), m(Slot_Strain1 + i - 1), 0.5f * E0 * X * dS(i));
    add_deriv(D, nr(Slot_Xi), m(Slot_Xi), hss * E0 * X);
    add_deriv(D, nr(Slot_X), m(Slot_X), X);
    add_deriv(D, nr(Slot_Y), m(Slot_Y), X);
    if (phase.Size_Model != 0 || phase.Str == 2 || phase.Str == 3)
      for (int i = 1; i <= 9; ++i) add_deriv(D, nr(Slot_Size1 + i - 1), m(Slot_Size1 + i - 1), X * dL(i));
  } else {
    for (int i = 1; i <= 15; ++i)
      add_deriv(D, nr(Slot_Strain1 + i - 1), m(Slot_Strain1 + i - 1), E0 * E0 * X * dS(i));
    add_deriv(D, nr(Slot_X), m(Slot_X), E0 * X);
    add_deriv(D, nr(Slot_Shape1), m(Slot_Shape1), X);
  }
  const korv::Array1<int>& gn = pat.Pattern_Numbers;
  const korv::Array1<float>& gm = pat.Pattern_Codes;
  // The position is zero + E1/d + E2/d^2 plus the shift, so its slopes in the three calibration
  // terms are 1, 1/d and 1/d^2.
  add_deriv(D, gn(Pattern_Slot_Zero), gm(Pattern_Slot_Zero), X);
  add_deriv(D, gn(2), gm(2), X / d);
  add_deriv(D, gn(3), gm(3), X / (d * d));
  if (phase.ModS != 0) {
    for (int i = 1; i <= 3; ++i) add_deriv(D, nr(Slot_Shift1 + i - 1), m(Slot_Shift1 + i - 1), X * dD(i));
    for (int i = 1; i <= 21; ++i) add_deriv(D, nr(Slot_Shift_Coef1 + i - 1), m(Slot_Shift_Coef1 + i - 1), X * dD(i));
  }
  // dE/dQ = E1 d/2 + E2.
  const float h = X * (0.5f * E1 * d + E2);
  const float cell_terms[6] = {H * H, K * K, L * L, K * L, H * L, H * K};
  for (int i = 0; i < 6; ++i) add_deriv(D, nr(Slot_Cell_A + i), m(Slot_Cell_A + i), h * cell_terms[i]);
  if (kvec != 0) {
    // Gradient of Q with respect to h, k and l. The propagation vector is added directly to the
    // indices, so the same gradient serves its components.
    const float g3[3] = {2.0f * A * H + F * K + E * L, 2.0f * B * K + F * H + Dm * L, 2.0f * C * L + E * H + Dm * K};
    for (int i = 1; i <= 3; ++i) add_deriv(D, phase.Kvec_Numbers(kvec, i), phase.Kvec_Codes(kvec, i), h * g3[i - 1]);
  }
  // At zero scale the reflection adds no intensity, so the true slope of every parameter but the
  // scale is zero. This must come before the copy to DERSTO, which is what the points read.
  if (v(Slot_Scale) == 0.0f) Keep_Scale_Factor_Alone(D, n_par, nr(Slot_Scale), m(Slot_Scale), X);
  for (int j = 1; j <= n_par; ++j) ra.DERSTO(slot, j) = D(j);
}

// Evaluates point j from the range held in Profile_Cycle, which the caller must set first. Every
// reflection in that range must already have been through Reflection_Profile_Energy.
void Point_Profile_Energy(int j, int t, float x) {
  Run_Arrays_Type& ra = Run_Arrays;
  korv::Array1<float>& Dv = ra.Param.DERIV;
  Refine_Pattern_Type& pat = Job.Patterns(t);
  const int n_par = ra.Param.N_Refined;
  const bool derivs = std::abs(pat.Job) < 2 && Profile_Kinds_Hold(n_par);
  for (int i = 1; i <= n_par; ++i) Dv(i) = 0.0f;
  const int first = Profile_Cycle.First, last = Profile_Cycle.Last;
  const float zero = pat.Pattern_Values(Pattern_Slot_Zero), E2 = ed_e2(pat);
  const float wdt2 = pat.Wdt * pat.Wdt;
  Profile_State_Type& st = Profile_State;
  // Profile_State is shared with the profile routines, so the asymmetry settings are reset before
  // the first profile is evaluated.
  st.use_asym = false;
  st.use_hps = false;
  st.s_l = st.d_l = 0.0f;
  st.tth_point = x;
  float y = 0.0f;
  constexpr int nk = static_cast<int>(Param_Kind::Count);
  float F[nk];
  // A first index of 0 marks a point without reflections. The loop is then skipped and only the
  // closing Finish_Point call remains, with y = 0.
  for (int k = (first > 0 ? first : 1); first > 0 && k <= last; ++k) {
    const int p = Unpack_Reflection_Code(ra.IREFS(k, t)).phase;
    Pattern_Phase_Type& pp = pat.Phase(p);
    if (pp.Contribution == 0) continue;
    const korv::Array1<float>& v = pp.Params.Values;
    const int npr = pp.Npr;
    // The mixing parameter varies with the reflection, so it is refreshed in the phase before each
    // profile is evaluated.
    if (npr == 5) pp.Cur_Shape1 = v(Slot_X) * ra.REFS(k, 2, t) + v(Slot_Shape1);
    if (npr == 7) pp.Cur_Shape1 = ra.GAM(k, t);
    const float d = ra.REFS(k, 4, t), h = ra.REFS(k, 1, t);
    // With zero 0.01, stored position 30, E2 = 0.4 and d = 2 the peak lies at 30.11.
    const float E = zero + ra.REFS(k, 2, t) + E2 / (d * d);
    const float dx = x - E;
    const float q = (dx / h) * (dx / h);
    // q is the squared distance in units of the width, so a peak is cut off at Wdt widths. For Wdt
    // = 5 and a width of 0.2 it ends 1.0 from its centre.
    if (q > wdt2) continue;
    st.phase = p;
    st.fwhm = h;
    st.delta = dx;
    st.tth_peak = E;
    const float omega = Profile_Value(t, npr, q, E);
    y += ra.FF(k, t) * ra.CORR(k, t) * (v(Slot_Scale) * omega * ra.REFS(k, 3, t));
    if (!derivs) continue;
    const float V = Derivative_Scale(v(Slot_Scale)) * omega * ra.REFS(k, 3, t);
    const int slot = Profile_Ring_Slot(k);
    if (npr == 7) {
      const Refine_Phase_Type& ph = Job.Phases(p);
      // The combined profile has two widths to differentiate, so its derivatives are handled
      // wholly by this call and the factor table below is bypassed.
      PV_Point_Derivatives(t, k, slot, 0, V, omega, 0.0f, 0.0f, 1.0f, ph.Size_Model == 0 && ph.Str < 2);
      continue;
    }
    // F holds, for each kind of parameter, the relative change of the profile. Kinds that only
    // scale the intensity keep 1, and the background gets 0 because it does not act through a
    // reflection.
    for (int i = 0; i < nk; ++i) F[i] = 1.0f;
    F[static_cast<int>(Param_Kind::Background)] = 0.0f;
    const float Du = st.dprdx;
    F[static_cast<int>(Param_Kind::Position)] = 2.0f * Du * dx / (h * h);
    // Relative slope in the squared width: the -1 comes from the 1/h normalisation and the Du term
    // from the change of q. At the peak centre q is 0, and a width of 0.2 gives -12.5, since a
    // broader peak is lower there.
    const float wd = 0.5f * (2.0f * Du * q - 1.0f) / (h * h);
    F[static_cast<int>(Param_Kind::Gauss_Width)] = wd;
    F[static_cast<int>(Param_Kind::Strain)] = wd;
    if (npr == 5) {
      const float pv = Pseudo_Voigt_Shape(pp.Cur_Shape1, q);
      F[static_cast<int>(Param_Kind::Shape)] = std::fabs(pv) > 0.0f ? Pseudo_Voigt_Eta_Slope(q) / pv : 0.0f;
    }
    Position_Kinds_Alike(F);
    // The table holds one row of n kinds for each phase, so the same parameter can act differently
    // in different phases.
    const Param_Kind* kk = Profile_Kinds.kind.data() + static_cast<size_t>(p - 1) * Profile_Kinds.n;
    for (int i = 1; i <= n_par; ++i) {
      const float ds = ra.DERSTO(slot, i);
      if (ds != 0.0f) Dv(i) += ds * V * F[static_cast<int>(kk[i - 1])];
    }
  }
  Finish_Point(j, t, x, y, derivs);
}

void Evaluate_Pattern_Profile_Energy(int t, int& gauss_flag, int& lorentz_flag) {
  if (!korv::Prof_Val_Tables_Set) korv::init_prof_val();
  Run_Arrays_Type& ra = Run_Arrays;
  Refine_Pattern_Type& pat = Job.Patterns(t);
  Resolve_Parameter_Kinds(t);
  // Must follow Resolve_Parameter_Kinds, since it replaces the kind found there for the E1
  // parameter in each phase.
  for (int p = 1; p <= Profile_Kinds.nph; ++p) Profile_Kinds.set(p, pat.Pattern_Numbers(2), Param_Kind::Energy_Scale);
  const int n = pat.NPTS;
  Profile_Cycle.Chi2_Sum = 0.0;
  Profile_Cycle.Points_With_Range = 0;
  Profile_Cycle.Points_With_Reflections = 0;
  const bool bkg_refined = Background_Refined(pat);
  // Cleared for the whole pattern first, because excluded points, and points without reflections
  // when no background is refined, are not visited by Point_Profile_Energy.
  for (int i = 1; i <= n; ++i) ra.YC(i, t) = 0.0f;
  int next = 1;
  for (int i = 1; i <= n; ++i) {
    const int first = ra.KR_First(i, t), last = ra.KR_Last(i, t);
    if (first == Excluded_Point_Mark) continue;
    ++Profile_Cycle.Points_With_Range;
    Profile_Cycle.First = first;
    Profile_Cycle.Last = last;
    if (first != 0 && last != 0) {
      ++Profile_Cycle.Points_With_Reflections;
      // Each reflection is prepared once, when a point first reaches it. If successive points end
      // at reflections 3, 3 and 5, the first prepares 1 to 3, the second none and the third 4 and
      // 5.
      if (last >= next) {
        for (int k = next; k <= last; ++k) Reflection_Profile_Energy(k, t, gauss_flag, lorentz_flag);
        next = last + 1;
      }
      // A point without reflections still carries information on the background coefficients, so
      // it is evaluated in the branch below whenever one of them is refined.
      Point_Profile_Energy(i, t, ra.TXV(i, t));
    } else if (bkg_refined) {
      Point_Profile_Energy(i, t, ra.TXV(i, t));
    }
  }
  Flush_Normal_Block();
}

}  // namespace refine
