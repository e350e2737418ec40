/*
 * Calculates a time-of-flight pattern and its derivatives. Evaluate_Pattern_Profile_TOF classes
 * the refined parameters, then walks the points in order; before a point is evaluated,
 * Reflection_Profile_TOF prepares the reflections up to the end of its range. Point_Profile_TOF
 * then sums their peak shapes and hands the total to Finish_Point. A derivative is split in two:
 * the part that depends on the reflection waits in its DERSTO row, and the part that depends on
 * the shape at the point is looked up by parameter kind. Run_Arrays, Profile_Cycle and
 * Profile_Kinds are shared state, so reflections must be computed before the points that read
 * them.
 */
#include "refine_profile_tof.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_powderprofiles_finger.h"
#include "korv_tof_profiles.h"
#include "refine_corrections.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_microstructure.h"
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

inline void add_deriv(korv::Array1<float>& d, int n, float mult, float value) {
  // Slots tied to one number add up in one entry; a number of 0 or less marks a slot that is not
  // refined.
  if (n > 0) d(n) += mult * value;
}


// T1 and T2 with their instrument parts, from the refined values.
float tof_t1(const Refine_Pattern_Type& pat) { return pat.Pattern_Values(Pattern_Slot_Dtt1) + pat.Pcr.IRF_Dtt1; }
float tof_t2(const Refine_Pattern_Type& pat) { return pat.Pattern_Values(Pattern_Slot_Dtt2) + pat.Pcr.IRF_Dtt2; }

// Kinds of the refined parameters of a time-of-flight pattern.  A number
// shared by several classes takes the first of: Gaussian width, Lorentzian
// width, strain, strain share, position, rise, decay (intensity otherwise).
// The five parameters of a selected reflection are classed per reflection
// at the point (tof_kind_rank).
void resolve_tof_kinds(int t) {
  const int n = Run_Arrays.Param.N_Refined;
  const int nph = Job.Phases.size();
  Profile_Kind_Table& k = Profile_Kinds;
  // The reset comes before the return, so a table of an earlier pattern does not stay behind when
  // nothing is refined.
  k.reset(n, nph);
  if (n <= 0) return;
  // With the first match kept, the order of the set calls below is the precedence of the classes.
  // Moving one changes the class of a shared number.
  k.first_match = true;
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  for (int p = 1; p <= nph; ++p) {
    const korv::Array1<int>& nr = pat.Phase(p).Params.Numbers;
    const int npr = pat.Phase(p).Npr;
    // Z1 belongs here because it is added to the d^4 coefficient of sigma^2, next to Sig2.
    for (int s : {Slot_Sig2, Slot_Sig1, Slot_Sig0, Slot_Z1}) k.set(p, nr(s), Param_Kind::Gauss_Width);
    for (int s : {Slot_Gam2, Slot_Gam1, Slot_Gam0, Slot_LStr}) k.set(p, nr(s), Param_Kind::Lorentz_Width);
    for (int s = 0; s < 9; ++s) k.set(p, nr(Slot_Size1 + s), Param_Kind::Lorentz_Width);
    for (int s = 0; s < 15; ++s) k.set(p, nr(Slot_Strain1 + s), Param_Kind::Strain);
    k.set(p, nr(Slot_LorStr), Param_Kind::Strain_Mixing);
    // The zero, the calibration, the cell, the shifts and the vectors move the peak alone.
    for (int s : {Pattern_Slot_Zero, Pattern_Slot_Dtt1, Pattern_Slot_Dtt2})
      k.set(p, pat.Pattern_Numbers(s), Param_Kind::Position);
    for (int s = 0; s < 3; ++s) k.set(p, nr(Slot_Shift1 + s), Param_Kind::Position);
    if (npr == 10) {
      // The loop relies on the thermal zero and calibration slots having consecutive numbers.
      for (int s = Pattern_Slot_Zerot; s <= Pattern_Slot_Dtt2t; ++s) k.set(p, pat.Pattern_Numbers(s), Param_Kind::Position);
      k.set(p, pat.Pattern_Numbers(Pattern_Slot_Xcross), Param_Kind::Position);
      k.set(p, pat.Pattern_Numbers(Pattern_Slot_Wcross), Param_Kind::Position);
    }
    for (int s = 0; s < 6; ++s) k.set(p, nr(Slot_Cell_A + s), Param_Kind::Position);
    const Refine_Phase_Type& ph = Job.Phases(p);
    // The smaller of the two counts keeps the loop inside the table of vector numbers.
    for (int iv = 1; iv <= std::min(ph.Nvk, ph.Kvec_Numbers.rows()); ++iv)
      for (int c = 1; c <= 3; ++c) k.set(p, ph.Kvec_Numbers(iv, c), Param_Kind::Position);
    if (ph.ModS != 0)
      for (int s = 0; s < 21; ++s) k.set(p, nr(Slot_Shift_Coef1 + s), Param_Kind::Position);
    k.set(p, nr(Slot_Alpha0), Param_Kind::Rise);
    k.set(p, nr(Slot_Alpha1), Param_Kind::Rise);
    if (npr == 10) {
      k.set(p, nr(Slot_Alph0t), Param_Kind::Rise);
      k.set(p, nr(Slot_Alph1t), Param_Kind::Rise);
    }
    k.set(p, nr(Slot_Beta0), Param_Kind::Decay);
    // Code 13 has no second decay term: its Beta1 is the kappa of the peak shape and needs a
    // derivative of its own.
    k.set(p, nr(Slot_Beta1), npr == 13 ? Param_Kind::Kappa : Param_Kind::Decay);
    if (npr == 10) {
      k.set(p, nr(Slot_Beta0t), Param_Kind::Decay);
      k.set(p, nr(Slot_Beta1t), Param_Kind::Decay);
    }
  }
  Set_Background_Kinds(t);
}

// Order of the classes for the first match (lower first).
int tof_kind_rank(Param_Kind k) {
  switch (k) {
    case Param_Kind::Gauss_Width: return 0;
    case Param_Kind::Lorentz_Width: return 1;
    case Param_Kind::Strain: return 2;
    case Param_Kind::Strain_Mixing: return 3;
    case Param_Kind::Position: return 4;
    case Param_Kind::Rise: return 5;
    case Param_Kind::Decay:
    case Param_Kind::Kappa: return 6;
    default: return 7;
  }
}

}  // namespace

// Fills what the points read of one reflection: position, d, rise and decay constants, sigma^2,
// Lorentzian width, total width, mixing, F^2 and the DERSTO row. DERIV serves as scratch space, so
// this must not run between the start of a point's sums and their use.
void Reflection_Profile_TOF(int u, int t, int& gauss_flag, int& lorentz_flag) {
  Run_Arrays_Type& ra = Run_Arrays;
  korv::Array1<float>& D = ra.Param.DERIV;
  const int n_par = ra.Param.N_Refined;
  for (int j = 1; j <= D.size(); ++j) D(j) = 0.0f;
  const Reflection_Code_Parts code = Unpack_Reflection_Code(ra.IREFS(u, t));
  const int p = code.phase;
  Refine_Pattern_Type& pat = Job.Patterns(t);
  Pattern_Phase_Type& pp = pat.Phase(p);
  // The stored values and the ring row stay as they were; Point_Profile_TOF passes over such a
  // phase as well, so it does not read them.
  if (pp.Contribution == 0) return;
  const Refine_Phase_Type& phase = Job.Phases(p);
  const Instrument_Resolution_Type& irf = pat.Instrument;
  const korv::Array1<float>& v = pp.Params.Values;
  const korv::Array1<float>& m = pp.Params.Codes;
  const korv::Array1<int>& nr = pp.Params.Numbers;
  const int npr = pp.Npr;
  const int slot = Profile_Ring_Slot(u);

  const int kvec = ra.IHKL(u, t);
  korv::Vec3f hkl{{static_cast<float>(code.h), static_cast<float>(code.k), static_cast<float>(code.l)}};
  // A satellite gets fractional indices, which then enter Q, the strain and the shifts like
  // ordinary ones.
  if (kvec != 0)
    for (int i = 1; i <= 3; ++i) hkl(i) += phase.Kvec_Values(kvec, i);
  const float H = hkl(1), K = hkl(2), L = hkl(3);
  const float A = v(Slot_Cell_A), B = v(Slot_Cell_A + 1), C = v(Slot_Cell_A + 2);
  const float Dm = v(Slot_Cell_A + 3), E = v(Slot_Cell_A + 4), F = v(Slot_Cell_A + 5);
  const float Q = A * H * H + B * K * K + C * L * L + Dm * K * L + E * H * L + F * H * K;
  // The negated test also catches a NaN. With F^2 and the row at 0, the reflection adds neither
  // intensity nor derivatives.
  if (!(Q > 0.0f)) {
    ra.FF(u, t) = 0.0f;
    ra.CORR(u, t) = 0.0f;
    for (int j = 1; j <= n_par; ++j) ra.DERSTO(slot, j) = 0.0f;
    return;
  }
  // d follows from Q = 1/d^2: Q = 0.25 gives d = 2 and s2 = 0.0625.
  const float d = static_cast<float>(1.0 / std::sqrt(static_cast<double>(Q)));
  const float d2 = d * d;
  const float s2 = Q / 4.0f;
  const float T1 = tof_t1(pat), T2 = tof_t2(pat);

  korv::Mat3f metric{};
  metric(1, 1) = A;
  metric(2, 2) = B;
  metric(3, 3) = C;
  metric(1, 2) = F;
  metric(1, 3) = E;
  metric(2, 3) = Dm;

  float BL = 0.0f;
  if (phase.Layer_Axis >= 1 && phase.Layer_Axis <= 3) {
    const int a = phase.Layer_Axis;
    const float o1 = std::round(hkl(a % 3 + 1)), o2 = std::round(hkl((a + 1) % 3 + 1));
    // BL is a full width in time units and grows as d^3. It is squared later, so the sign of the
    // index does not matter.
    if (o1 != 0.0f || o2 != 0.0f) BL = T1 * d2 * hkl(a) * v(Slot_Cell_A + a - 1) * d;
  }

  Microstructure_Derivative_Vector dS{}, dL{}, dD{};
  const bool want = n_par > 0;
  float S = 0.0f, LS = 0.0f, delta = 0.0f;
  STRAIN(t, u, hkl, p, S, Q, metric, want ? &dS : nullptr);
  Size_Broadening(t, u, 1, hkl, p, LS, Q, metric, want ? &dL : nullptr, kvec);
  HKL_Peak_Shifts(t, u, 1, hkl, p, d, delta, Q, metric, want ? &dD : nullptr);
  // 2.35482 is sqrt(8 ln 2), the ratio of FWHM to sigma, so S = 4 gives 4.71. HSS thus holds a
  // full width here, while the constant-wavelength routine stores the plain root of S.
  const float bs = 2.35482f * std::sqrt(std::fabs(S));
  ra.HSS(slot) = bs;

  float dhg2 = 0.0f, dhlo = 0.0f, shft = 0.0f, dus1 = 0.0f, dyg2 = 0.0f;
  int sref = 0;
  // Five consecutive slots of the phase's table belong to the selected reflection. The array fs
  // below and the classes in Point_Profile_TOF use the same order.
  if (ra.SPEC_REF(u, t) && ra.ICOD(u, t) > 0) {
    sref = ra.ICOD(u, t);
    dhg2 = v(sref);
    dhlo = v(sref + 1);
    shft = v(sref + 2);
    dus1 = v(sref + 3);
    dyg2 = v(sref + 4);
  }
  const float xi = v(Slot_LorStr);
  // A variance, in the form Sig0 + Sig1 d^2 + Sig2 d^4: at d = 2 the last two are weighted by 4
  // and 16. BL is a full width, so its square is divided by 8 ln 2 = 5.545 first. The Gaussian
  // share of the strain goes into the d^2 coefficient.
  float sig2 = dhg2 + ra.GGI(u, t) + (v(Slot_Sig0) + irf.Sig0_i) + BL * BL / 5.5451775f +
               (dus1 + (v(Slot_Sig1) + irf.Sig1_i) + (v(Slot_Sig2) + irf.Sig2_i + v(Slot_Z1)) * d2 +
                (1.0f - xi) * (1.0f - xi) * S) *
                   d2;
  // A full width, not a variance, in the form Gam0 + Gam1 d + Gam2 d^2. Size goes with d^2 and the
  // Lorentzian share of the strain with d.
  float gam = dhlo + (v(Slot_Gam0) + irf.Gamma0_i) + ra.CCI(u, t) +
              (dyg2 + LS + v(Slot_Gam2) + irf.Gamma2_i) * d2 + (v(Slot_Gam1) + irf.Gamma1_i + v(Slot_LStr) + xi * bs) * d;

  float alpha = 0.0f, beta = 0.0f;
  // Code 13: the moderator's decay constants 1/(Alpha0 + Alpha1 lambda) and
  // 1/Beta0 at the wavelength lambda = 2 sin(theta) d of the reflection.
  const float lam = pat.Pattern_Values(Pattern_Slot_Bank) * d;
  float ra13 = 0.0f, rb13 = 0.0f;
  // Code 10: epithermal (n -> 1, small d) and thermal (n -> 0) branches.
  const korv::Array1<float>& gv = pat.Pattern_Values;
  const float xc = gv(Pattern_Slot_Xcross) + pat.Pcr.IRF_Xcross, wc = gv(Pattern_Slot_Wcross) + pat.Pcr.IRF_Wcross;
  float nx = 0.0f, te = 0.0f, tt = 0.0f, ep = 0.0f, T1t = 0.0f, T2t = 0.0f;
  if (npr == 10) {
    // At 1/d = xc the argument is 0 and nx is 0.5, an even mix of both branches.
    const float z = wc * (xc - 1.0f / d);
    nx = 0.5f * korv::erfcc(z);
    ep = korv::erfccp(z);
    T1t = gv(Pattern_Slot_Dtt1t) + pat.Pcr.IRF_Dtt1t;
    T2t = gv(Pattern_Slot_Dtt2t) + pat.Pcr.IRF_Dtt2t;
    te = gv(Pattern_Slot_Zero) + pat.Pcr.IRF_Zero + T1 * d;
    tt = gv(Pattern_Slot_Zerot) + pat.Pcr.IRF_Zerot + T1t * d - T2t / d;
    // For code 10 this is the complete position, zero and calibration included. The points must
    // not add those terms again.
    ra.REFS(u, 2, t) = shft + nx * te + (1.0f - nx) * tt;
    // da and db are the reciprocals of the rise and decay constants, each mixed from both branches
    // with the same weight nx as the position.
    const float da = (v(Slot_Alph0t) + irf.Alpha0t_i - (v(Slot_Alph1t) + irf.Alpha1t_i) / d) * (1.0f - nx) +
                     (v(Slot_Alpha0) + irf.Alpha0_i + (v(Slot_Alpha1) + irf.Alpha1_i) * d) * nx;
    const float db = (v(Slot_Beta0t) + irf.Beta0t_i - (v(Slot_Beta1t) + irf.Beta1t_i) / d) * (1.0f - nx) +
                     (v(Slot_Beta0) + irf.Beta0_i + (v(Slot_Beta1) + irf.Beta1_i) * d) * nx;
    // A reciprocal of 0 gives a constant of 0 instead of an infinite one.
    alpha = da != 0.0f ? 1.0f / da : 0.0f;
    beta = db != 0.0f ? 1.0f / db : 0.0f;
  }
  if (npr == 7 || npr == 9 || npr == 13) {
    // The zero and the T2 d^2 term are left out here and are added in double precision at the
    // point.
    ra.REFS(u, 2, t) = delta + ra.SL_I(u, t) + shft + T1 * d;
    if (npr == 9) {
      // Code 9 takes alpha linear in 1/d and beta linear in 1/d^4: at d = 2, Alpha1 counts by 1/2
      // and Beta1 by 1/16.
      alpha = v(Slot_Alpha0) + irf.Alpha0_i + ra.ALFI(u, t) + (v(Slot_Alpha1) + irf.Alpha1_i) / d;
      beta = v(Slot_Beta0) + irf.Beta0_i + ra.BETI(u, t) + (v(Slot_Beta1) + irf.Beta1_i) / (d2 * d2);
    } else if (npr == 13) {
      const float da = v(Slot_Alpha0) + irf.Alpha0_i + (v(Slot_Alpha1) + irf.Alpha1_i) * lam;
      const float db = v(Slot_Beta0) + irf.Beta0_i;
      // The tabulated part is added to the constant itself, after the reciprocal is taken.
      alpha = (da != 0.0f ? 1.0f / da : 0.0f) + ra.ALFI(u, t);
      beta = (db != 0.0f ? 1.0f / db : 0.0f) + ra.BETI(u, t);
      // the factors take the constants as stored, the table's part included
      ra13 = alpha;
      rb13 = beta;
    }
  }
  ra.REFS(u, 4, t) = d;
  ra.REFS(u, 5, t) = alpha;
  ra.REFS(u, 6, t) = beta;
  if (sig2 < 0.0f) {
    // The note prints the stored position, so REFS(u, 2, t) must be set before this. It also needs
    // sig2 before it is replaced.
    Note_Clamped_Width(u, p, true, " => Square of Gaussian-FWHM <0 :", ra.REFS(u, 2, t), sig2, " Fixing to HG=1.0e-10",
                       true);
    sig2 = 1.0e-10f;
    gauss_flag = -1;
  }
  if (gam < 0.0f) {
    Note_Clamped_Width(u, p, false, " => Lorentzian-FWHM <0 :", ra.REFS(u, 2, t), gam, " Fixing to HL=1.0e-10",
                       true);
    gam = 1.0e-10f;
    lorentz_flag = -1;
  }
  // HALFG holds sigma^2 here, not a full width as for constant wavelength. A reader must take the
  // root and multiply by 2.35482.
  ra.HALFG(u, t) = sig2;
  ra.HALFL(u, t) = gam;
  const float hg = 2.35482f * std::sqrt(sig2);
  float htot = hg, eta = 0.0f;
  // At or below 0.001 the peak counts as purely Gaussian, with total width hg and mixing 0. The
  // point routines test the same limit and must agree with it.
  if (gam > 0.001f) TCH_FWHM_Eta(hg, gam, htot, eta);
  ra.REFS(u, 1, t) = htot;
  ra.GAM(u, t) = eta;

  float f2 = Reflection_Structure_Factor ? Reflection_Structure_Factor(t, u, p, hkl, s2, kvec) : ra.FF(u, t);
  ra.FF(u, t) = f2;
  Preferred_Orientation_TOF(t, u, p, Q, s2, hkl, metric, f2, want ? 1 : 0, pat.Iabscor, TOF_Absorption_Coefficients,
                            pat.Pattern_Values(Pattern_Slot_Bank), pp.Cell_Volume(1));
  // With nothing refined there is no row to fill.
  if (!want) return;
  const float X = f2;
  // Position factors -X dT/dp (the exponential shapes differentiate by
  // x - T), +X dT/dp for the pseudo-Voigt (by T).
  const float sg = npr == 7 ? 1.0f : -1.0f;
  add_deriv(D, nr(Slot_Scale), m(Slot_Scale), X / Derivative_Scale(v(Slot_Scale)));
  const korv::Array1<int>& gn = pat.Pattern_Numbers;
  const korv::Array1<float>& gm = pat.Pattern_Codes;
  if (npr == 7 || npr == 9 || npr == 13) {
    add_deriv(D, gn(Pattern_Slot_Zero), gm(Pattern_Slot_Zero), sg * X);
    add_deriv(D, gn(Pattern_Slot_Dtt1), gm(Pattern_Slot_Dtt1), sg * X * d);
    // The T2 term is not in the stored position, but it belongs to the peak's place, so its factor
    // d^2 is formed here.
    add_deriv(D, gn(Pattern_Slot_Dtt2), gm(Pattern_Slot_Dtt2), sg * X * d2);
    // dT/dQ = -(T1/2 + T2 d) d^3.
    const float h = -sg * (0.5f * T1 + T2 * d) * X * d2 * d;
    // The products follow the slots A to F. For d = 2, T1 = 5000 and T2 = 0, dT/dQ is -0.5 * 5000
    // * 8 = -20000.
    const float cell_terms[6] = {H * H, K * K, L * L, K * L, H * L, H * K};
    for (int i = 0; i < 6; ++i) add_deriv(D, nr(Slot_Cell_A + i), m(Slot_Cell_A + i), h * cell_terms[i]);
    if (kvec != 0) {
      // The gradient of Q along H, K and L; times h it gives the shift caused by each component of
      // the vector.
      const float g3[3] = {2.0f * A * H + F * K + E * L, 2.0f * B * K + F * H + Dm * L, 2.0f * C * L + E * H + Dm * K};
      for (int i = 1; i <= 3; ++i) add_deriv(D, phase.Kvec_Numbers(kvec, i), phase.Kvec_Codes(kvec, i), h * g3[i - 1]);
    }
    if (phase.ModS != 0) {
      for (int i = 1; i <= 3; ++i) add_deriv(D, nr(Slot_Shift1 + i - 1), m(Slot_Shift1 + i - 1), sg * X * dD(i));
      for (int i = 1; i <= 21; ++i)
        add_deriv(D, nr(Slot_Shift_Coef1 + i - 1), m(Slot_Shift_Coef1 + i - 1), sg * X * dD(i));
    }
  }
  if (npr == 9) {
    add_deriv(D, nr(Slot_Alpha0), m(Slot_Alpha0), X);
    add_deriv(D, nr(Slot_Alpha1), m(Slot_Alpha1), X / d);
    add_deriv(D, nr(Slot_Beta0), m(Slot_Beta0), X);
    add_deriv(D, nr(Slot_Beta1), m(Slot_Beta1), X / (d2 * d2));
  } else if (npr == 10) {
    // T = Sh + n Te + (1 - n) Tt, n = erfc(Wc (Xc - 1/d)) / 2; factors -X dT/dp.
    const float c = 1.0f - nx;
    // G is the change of T with the argument of erfc, which shifts weight between the two
    // branches.
    const float G = 0.5f * (te - tt) * ep;
    add_deriv(D, gn(Pattern_Slot_Zero), gm(Pattern_Slot_Zero), -X * nx);
    add_deriv(D, gn(Pattern_Slot_Dtt1), gm(Pattern_Slot_Dtt1), -X * nx * d);
    add_deriv(D, gn(Pattern_Slot_Zerot), gm(Pattern_Slot_Zerot), -X * c);
    add_deriv(D, gn(Pattern_Slot_Dtt1t), gm(Pattern_Slot_Dtt1t), -X * c * d);
    // The sign is plus because T2t enters the position as -T2t/d.
    add_deriv(D, gn(Pattern_Slot_Dtt2t), gm(Pattern_Slot_Dtt2t), X * c / d);
    // xcross, wcross move T through n: dT/dXc = Wc G, dT/dWc = (Xc - 1/d) G.
    add_deriv(D, gn(Pattern_Slot_Xcross), gm(Pattern_Slot_Xcross), -X * wc * G);
    add_deriv(D, gn(Pattern_Slot_Wcross), gm(Pattern_Slot_Wcross), -X * (xc - 1.0f / d) * G);
    // dT/d(1/d^2) = -(d^3/2) dT/dd, dT/dd = n T1 + (1 - n)(T1t + T2t/d^2) + G Wc/d^2.
    const float h = 0.5f * X * d2 * d * (nx * T1 + c * (T1t + T2t / d2) + wc * G / d2);
    const float cell_terms[6] = {H * H, K * K, L * L, K * L, H * L, H * K};
    for (int i = 0; i < 6; ++i) add_deriv(D, nr(Slot_Cell_A + i), m(Slot_Cell_A + i), h * cell_terms[i]);
    if (kvec != 0) {
      const float g3[3] = {2.0f * A * H + F * K + E * L, 2.0f * B * K + F * H + Dm * L, 2.0f * C * L + E * H + Dm * K};
      for (int i = 1; i <= 3; ++i) add_deriv(D, phase.Kvec_Numbers(kvec, i), phase.Kvec_Codes(kvec, i), h * g3[i - 1]);
    }
    // Rise and decay: alpha = 1/Da, d alpha/dp = -alpha^2 dDa/dp.
    const float a2 = alpha * alpha, b2 = beta * beta;
    add_deriv(D, nr(Slot_Alpha0), m(Slot_Alpha0), -a2 * nx * X);
    add_deriv(D, nr(Slot_Alpha1), m(Slot_Alpha1), -a2 * nx * d * X);
    add_deriv(D, nr(Slot_Beta0), m(Slot_Beta0), -b2 * nx * X);
    add_deriv(D, nr(Slot_Beta1), m(Slot_Beta1), -b2 * nx * d * X);
    add_deriv(D, nr(Slot_Alph0t), m(Slot_Alph0t), -a2 * c * X);
    add_deriv(D, nr(Slot_Beta0t), m(Slot_Beta0t), -b2 * c * X);
    // The thermal slopes enter the reciprocals with a minus, which turns the sign against the
    // other rise and decay factors.
    add_deriv(D, nr(Slot_Alph1t), m(Slot_Alph1t), a2 * c * X / d);
    add_deriv(D, nr(Slot_Beta1t), m(Slot_Beta1t), b2 * c * X / d);
  } else if (npr == 13) {
    add_deriv(D, nr(Slot_Alpha0), m(Slot_Alpha0), -ra13 * ra13 * X);
    add_deriv(D, nr(Slot_Alpha1), m(Slot_Alpha1), -lam * ra13 * ra13 * X);
    add_deriv(D, nr(Slot_Beta0), m(Slot_Beta0), -rb13 * rb13 * X);
    add_deriv(D, nr(Slot_Beta1), m(Slot_Beta1), X);  // kappa
  }
  if (sref > 0) {
    // The third entry is a position and takes the sign sg; the last two belong to the d^2
    // coefficients of sigma^2 and gamma.
    const float fs[5] = {X, X, sg * X, X * d2, X * d2};
    for (int i = 0; i < 5; ++i) add_deriv(D, nr(sref + i), m(sref + i), fs[i]);
  }
  add_deriv(D, nr(Slot_Sig2), m(Slot_Sig2), X * d2 * d2);
  add_deriv(D, nr(Slot_Sig1), m(Slot_Sig1), X * d2);
  add_deriv(D, nr(Slot_Sig0), m(Slot_Sig0), X);
  add_deriv(D, nr(Slot_Z1), m(Slot_Z1), X * d2 * d2);
  // Only one power of d stands here. The strain enters sigma^2 with d^2 and gamma with d, so the
  // point's Strain entry brings the second d for the Gaussian part alone.
  for (int i = 1; i <= 15; ++i) add_deriv(D, nr(Slot_Strain1 + i - 1), m(Slot_Strain1 + i - 1), d * X * dS(i));
  // As with the strain, the Gaussian part of the mixing derivative gets its second d at the point.
  add_deriv(D, nr(Slot_LorStr), m(Slot_LorStr), d * X);
  add_deriv(D, nr(Slot_LStr), m(Slot_LStr), d * X);
  add_deriv(D, nr(Slot_Gam2), m(Slot_Gam2), d2 * X);
  add_deriv(D, nr(Slot_Gam1), m(Slot_Gam1), d * X);
  add_deriv(D, nr(Slot_Gam0), m(Slot_Gam0), X);
  for (int i = 1; i <= 9; ++i) add_deriv(D, nr(Slot_Size1 + i - 1), m(Slot_Size1 + i - 1), d2 * X * dL(i));
  // This has to come after the other factors, because it clears them.
  if (v(Slot_Scale) == 0.0f) Keep_Scale_Factor_Alone(D, n_par, nr(Slot_Scale), m(Slot_Scale), X);
  for (int j = 1; j <= n_par; ++j) ra.DERSTO(slot, j) = D(j);
}

// Sums the reflections Profile_Cycle.First to Last at position x and passes the total to
// Finish_Point. The stored widths, constants and DERSTO rows of that range must be current.
void Point_Profile_TOF(int j, int t, float x) {
  Run_Arrays_Type& ra = Run_Arrays;
  korv::Array1<float>& Dv = ra.Param.DERIV;
  Refine_Pattern_Type& pat = Job.Patterns(t);
  const int n_par = ra.Param.N_Refined;
  // Derivatives also need the kind table to fit the present number of parameters, since it is
  // indexed without a further check below.
  const bool derivs = std::abs(pat.Job) < 2 && Profile_Kinds_Hold(n_par);
  // From here on DERIV collects the sums of the point, no longer the factors of a reflection.
  for (int i = 1; i <= n_par; ++i) Dv(i) = 0.0f;
  const int first = Profile_Cycle.First, last = Profile_Cycle.Last;
  const float zero = pat.Pattern_Values(Pattern_Slot_Zero) + pat.Pcr.IRF_Zero, T2 = tof_t2(pat);
  float y = 0.0f;
  constexpr int nk = static_cast<int>(Param_Kind::Count);
  float F[nk];
  // With first = 0 the loop does not run, and the point goes to Finish_Point with an intensity of
  // 0.
  for (int k = (first > 0 ? first : 1); first > 0 && k <= last; ++k) {
    const int p = Unpack_Reflection_Code(ra.IREFS(k, t)).phase;
    Pattern_Phase_Type& pp = pat.Phase(p);
    if (pp.Contribution == 0) continue;
    const int npr = pp.Npr;
    if (npr != 7 && npr != 9 && npr != 10 && npr != 13) continue;
    const int slot = Profile_Ring_Slot(k);
    const float d = ra.REFS(k, 4, t), h = ra.REFS(k, 1, t), alpha = ra.REFS(k, 5, t), beta = ra.REFS(k, 6, t);
    const float sig2 = ra.HALFG(k, t), gam = ra.HALFL(k, t), eta = ra.GAM(k, t);
    // The position in double: x and T are tens of thousands of microseconds.
    const double T = npr == 10 ? static_cast<double>(ra.REFS(k, 2, t))
                               : static_cast<double>(zero) + ra.REFS(k, 2, t) + static_cast<double>(T2) * d * d;
    // Derivatives the chosen shape does not deliver stay 0, such as om_k outside code 13.
    float omega = 0.0f, om_a = 0.0f, om_b = 0.0f, om_x = 0.0f, om_h = 0.0f, om_e = 0.0f, om_k = 0.0f;
    if (npr == 13) {
      // This is shared library state, so it is set anew before each shape call; otherwise the
      // setting of the previous reflection would carry over.
      korv::TOF_Lorentzian_Active = gam > 0.001f;
      korv::Deriv_TOF_Type dv;
      const float kappa = pp.Params.Values(Slot_Beta1) + pat.Instrument.Beta1_i;
      korv::tof_ikeda_carpenter(static_cast<float>(x - T), d, alpha, beta, h, eta, kappa,
                                pat.Pattern_Values(Pattern_Slot_Bank), omega, derivs ? &dv : nullptr);
      om_a = dv.alfa;
      om_b = dv.beta;
      om_x = dv.dt;
      om_h = dv.gamma;
      om_e = dv.eta;
      om_k = dv.kappa;
    } else if (npr == 9 || npr == 10) {
      korv::TOF_Lorentzian_Active = gam > 0.001f;
      korv::Deriv_TOF_Type dv;
      korv::tof_jorgensen_vondreele(static_cast<float>(x - T), alpha, beta, h, eta, omega, derivs ? &dv : nullptr);
      om_a = dv.alfa;
      om_b = dv.beta;
      om_x = dv.dt;
      om_h = dv.gamma;
      om_e = dv.eta;
    } else {
      float ds = 0.0f, dd = 0.0f;
      // prof_val takes absolute positions: pass the offset from the peak.
      korv::prof_val(eta, h, 0.0f, 0.0f, static_cast<float>(x - T), 0.0f, om_x, om_h, om_e, ds, dd, omega, false,
                     false);
    }
    const korv::Array1<float>& v = pp.Params.Values;
    y += ra.FF(k, t) * ra.CORR(k, t) * (v(Slot_Scale) * ra.REFS(k, 3, t) * omega);
    if (!derivs) continue;
    // V leaves out F^2, which the factors in DERSTO carry as X. A scale of 0 counts as 1 here,
    // though the sum above still gets nothing from it.
    const float V = Derivative_Scale(v(Slot_Scale)) * ra.REFS(k, 3, t) * omega;
    for (int i = 0; i < nk; ++i) F[i] = 0.0f;
    F[static_cast<int>(Param_Kind::Intensity)] = 1.0f;
    // The entries of F are derivatives divided by omega, and the product with V cancels the
    // division. Far out in the tail that quotient is unusable, so only the intensity entry stays 1
    // and the others stay 0.
    if (omega > 1.0e-10f) {
      const float hg = 2.35482f * std::sqrt(sig2);
      // These defaults describe a pure Gaussian: the total width follows hg one to one and the
      // mixing does not change.
      float dHg = 1.0f, dHl = 0.0f, dEg = 0.0f, dEl = 0.0f;
      if (gam > 0.001f) TCH_Derivatives(hg, gam, h, dHg, dHl, dEg, dEl);
      // The derivative by sigma^2: hg = 2.35482 sqrt(sig2) gives dhg/dsig2 = 1.17741 / sqrt(sig2),
      // or 0.589 at sig2 = 4.
      const float g = 1.17741f / std::sqrt(sig2) * (dEg * om_e + dHg * om_h) / omega;
      const float f = (om_e * dEl + dHl * om_h) / omega;
      const float bs = ra.HSS(slot), xi = v(Slot_LorStr);
      F[static_cast<int>(Param_Kind::Gauss_Width)] = g;
      F[static_cast<int>(Param_Kind::Lorentz_Width)] = f;
      F[static_cast<int>(Param_Kind::Position)] = om_x / omega;
      F[static_cast<int>(Param_Kind::Rise)] = om_a / omega;
      F[static_cast<int>(Param_Kind::Decay)] = om_b / omega;
      F[static_cast<int>(Param_Kind::Kappa)] = om_k / omega;
      // Without strain broadening both entries stay 0, which also avoids the division by bs.
      if (bs >= 1.0e-10f) {
        const float b2 = bs / 2.35482f;
        // The Lorentzian part comes from bs^2 = 5.545 S, so dbs/dS = 2.7726 / bs. The Gaussian
        // part is the (1 - xi)^2 share of S in sigma^2.
        F[static_cast<int>(Param_Kind::Strain)] = xi * 2.7725887f * f / bs + g * (1.0f - xi) * (1.0f - xi) * d;
        // b2 turns bs back into the root of S, so b2 * b2 is the strain term of sigma^2, whose
        // share (1 - xi)^2 has the slope 2 (xi - 1).
        F[static_cast<int>(Param_Kind::Strain_Mixing)] = bs * f + 2.0f * (xi - 1.0f) * g * b2 * b2 * d;
      }
    } else {
      F[static_cast<int>(Param_Kind::Intensity)] = 1.0f;
    }
    // The table has n entries for each phase, one after another. With n = 10, parameter 4 of phase
    // 3 is entry 23, counted from 0.
    const Param_Kind* kk = Profile_Kinds.kind.data() + static_cast<size_t>(p - 1) * Profile_Kinds.n;
    // A selected reflection's own parameters: sigma^2, gamma, position and
    // the d^2 coefficients of sigma^2 and gamma, each in the earlier class
    // where its number also stands in the phase's table.
    int sel_num[5] = {0, 0, 0, 0, 0};
    Param_Kind sel_kind[5] = {};
    const int sref = ra.SPEC_REF(k, t) ? ra.ICOD(k, t) : 0;
    // The five slots must lie within the phase's parameter table.
    if (sref > 0 && sref + 4 <= N_Phase_Params) {
      using K = Param_Kind;
      const K own[5] = {K::Gauss_Width, K::Lorentz_Width, K::Position, K::Gauss_Width, K::Lorentz_Width};
      for (int q = 0; q < 5; ++q) {
        const int num = pp.Params.Numbers(sref + q);
        if (num < 1 || num > n_par) continue;
        K kind = kk[num - 1];
        // A number may stand in several of the five slots. Each of them then gets the same class,
        // the earliest by rank: one tied to both the position and sigma^2 counts as a Gaussian
        // width.
        for (int r = 0; r < 5; ++r)
          if (pp.Params.Numbers(sref + r) == num && tof_kind_rank(own[r]) < tof_kind_rank(kind)) kind = own[r];
        sel_num[q] = num;
        sel_kind[q] = kind;
      }
    }
    for (int i = 1; i <= n_par; ++i) {
      const float ds = ra.DERSTO(slot, i);
      // A factor of 0 adds nothing whatever the class, so the lookup is skipped.
      if (ds == 0.0f) continue;
      Param_Kind kind = kk[i - 1];
      if (sref > 0)
        for (int q = 0; q < 5; ++q)
          if (sel_num[q] == i) kind = sel_kind[q];
      // Factor times profile value times relative slope. For a position the omega in V cancels,
      // leaving scale, REFS(k, 3, t) and om_x times the factor.
      Dv(i) += ds * V * F[static_cast<int>(kind)];
    }
  }
  Finish_Point(j, t, x, y, derivs);
}

void Evaluate_Pattern_Profile_TOF(int t, int& gauss_flag, int& lorentz_flag) {
  // prof_val works from tables that are filled once, before the first point uses them.
  if (!korv::Prof_Val_Tables_Set) korv::init_prof_val();
  Run_Arrays_Type& ra = Run_Arrays;
  Refine_Pattern_Type& pat = Job.Patterns(t);
  // The kinds must be settled before the first point, which checks and reads the table.
  resolve_tof_kinds(t);
  const int n = pat.NPTS;
  Profile_Cycle.Chi2_Sum = 0.0;
  Profile_Cycle.Points_With_Range = 0;
  Profile_Cycle.Points_With_Reflections = 0;
  const bool bkg_refined = Background_Refined(pat);
  for (int i = 1; i <= n; ++i) ra.YC(i, t) = 0.0f;
  // The first reflection not yet computed in this pass. For ranges 1..3 and then 2..5 the second
  // point computes only 4 and 5.
  int next = 1;
  for (int i = 1; i <= n; ++i) {
    const int first = ra.KR_First(i, t), last = ra.KR_Last(i, t);
    // An excluded point keeps the intensity 0 set above and is not counted.
    if (first == Excluded_Point_Mark) continue;
    ++Profile_Cycle.Points_With_Range;
    Profile_Cycle.First = first;
    Profile_Cycle.Last = last;
    if (first != 0 && last != 0) {
      ++Profile_Cycle.Points_With_Reflections;
      if (last >= next) {
        // Starting at next rather than first also computes reflections that lie between two ranges
        // and reach no point.
        for (int k = next; k <= last; ++k) Reflection_Profile_TOF(k, t, gauss_flag, lorentz_flag);
        next = last + 1;
      }
      Point_Profile_TOF(i, t, ra.TXV(i, t));
    } else if (bkg_refined) {
      // A point without reflections is still evaluated when the background is refined, since it
      // carries information on the background alone.
      Point_Profile_TOF(i, t, ra.TXV(i, t));
    }
  }
  Flush_Normal_Block();
}

// The value of one reflection at one point, without F^2 and scale, taken from what
// Reflection_Profile_TOF stored. The result is both returned and put into value; a phase out of
// range or a code other than 9, 10 and 13 gives 0.
float Point_Reflection_Value_TOF(int i, int k, int t, float& value) {
  const Run_Arrays_Type& ra = Run_Arrays;
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  value = 0.0f;
  const int p = Unpack_Reflection_Code(ra.IREFS(k, t)).phase;
  if (p < 1 || p > pat.Phase.size()) return value;
  const int npr = pat.Phase(p).Npr;
  if (npr != 9 && npr != 10 && npr != 13) return value;
  const float d = ra.REFS(k, 4, t), h = ra.REFS(k, 1, t), alpha = ra.REFS(k, 5, t), beta = ra.REFS(k, 6, t);
  const float eta = ra.GAM(k, t);
  const double x = ra.TXV(i, t);
  // The same position as in Point_Profile_TOF, with the zero and T2 d^2 added except for code 10.
  // The two must be changed together.
  const double T = npr == 10 ? static_cast<double>(ra.REFS(k, 2, t))
                             : static_cast<double>(pat.Pattern_Values(Pattern_Slot_Zero) + pat.Pcr.IRF_Zero) +
                                   ra.REFS(k, 2, t) + static_cast<double>(tof_t2(pat)) * d * d;
  // Set before the shape call with the same limit as in the point sum, so both see the same peak.
  korv::TOF_Lorentzian_Active = ra.HALFL(k, t) > 0.001f;
  float omega = 0.0f;
  if (npr == 13) {
    const float kappa = pat.Phase(p).Params.Values(Slot_Beta1) + pat.Instrument.Beta1_i;
    korv::tof_ikeda_carpenter(static_cast<float>(x - T), d, alpha, beta, h, eta, kappa,
                              pat.Pattern_Values(Pattern_Slot_Bank), omega);
  } else {
    korv::tof_jorgensen_vondreele(static_cast<float>(x - T), alpha, beta, h, eta, omega);
  }
  value = omega * ra.REFS(k, 3, t) * ra.CORR(k, t);
  return value;
}

}  // namespace refine
