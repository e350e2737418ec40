/*
 * Turns a reflection candidate into finished entries of the run arrays, one for each wavelength
 * that puts it in range. Complete_Reflection finds the position for the pattern's unit, packs the
 * indices, fetches the correction factor, forms the starting widths and, when asked, a first
 * squared structure factor or intensity estimate. Shifts, instrument widths, strain, size and
 * orientation come through the hooks, for which Default_Reflection_Hooks supplies neutral
 * versions. The order matters: the instrument arrays are cleared, then filled by hooks, then read
 * by the width formulas.
 */
#include "refine_reflection_completion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "korv_tof_profiles.h"
#include "refine_messages.h"
#include "refine_reflections.h"
#include "refine_shell_state.h"

namespace refine {

float No_Peak_Shift(int, int, int, const korv::Vec3f&, int, float, float) { return 0.0f; }
void No_Instrument_Widths(int, int, int, float, float, float, float) {}
void No_Table_Interpolate(int, int, float) {}
float No_Strain(int, int, const korv::Vec3f&, int, float) { return 0.0f; }
float No_Size_Broadening(int, int, int, const korv::Vec3f&, int, float) { return 0.0f; }
float Unit_Structure_Factor(int, int, const korv::Vec3f&, float, int) { return 1.0f; }
// The hook receives no arrays argument, so the neutral factor goes into the shared Run_Arrays.
void Unit_Preferred_Orientation(int p, int, int i, int, float, const korv::Vec3f&) { Run_Arrays.CORR(i, p) = 1.0f; }

// Combines Gaussian and Lorentzian widths by the Thompson-Cox-Hastings polynomial; negative widths
// count as 0. A pure Gaussian gives eta = 0 and a pure Lorentzian eta = 1. Widths of 1 and 1 give
// h about 1.635 and eta about 0.683. Two zero widths give 0 for both, without dividing by h.
void TCH_Width_Eta(float hg, float hl, float& h, float& eta) {
  const double g = std::max(hg, 0.0f), l = std::max(hl, 0.0f);
  const double g2 = g * g, l2 = l * l;
  const double h5 = g2 * g2 * g + 2.69269 * g2 * g2 * l + 2.42843 * g2 * g * l2 + 4.47163 * g2 * l2 * l +
                    0.07842 * g * l2 * l2 + l2 * l2 * l;
  h = static_cast<float>(std::pow(h5, 0.2));
  const double q = h > 0.0f ? l / h : 0.0;
  eta = static_cast<float>(1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q);
}

Reflection_Hooks Default_Reflection_Hooks() {
  Reflection_Hooks k;
  k.HKL_Peak_Shifts = No_Peak_Shift;
  k.IRF_Instrument_Widths = No_Instrument_Widths;
  k.IRF_Table_Interpolate = No_Table_Interpolate;
  k.STRAIN = No_Strain;
  k.Size_Broadening = No_Size_Broadening;
  k.TCH_FWHM_Eta = TCH_Width_Eta;
  k.Struct_Factor_Crystal = Unit_Structure_Factor;
  k.Preferred_Orientation = Unit_Preferred_Orientation;
  return k;
}

// Returns a 1-based index that is clamped, so an x outside the pattern gives an end point. Without
// a constant step TXV must be ascending, since it is searched by bisection.
int Nearest_Point(int p, float x, const Job_Model_Type& job, const Run_Arrays_Type& ra) {
  const auto& pat = job.Patterns(p);
  const int n = std::max(pat.NPTS, 1);
  int i = 1;
  if (pat.Const_Step != 0 && pat.Step != 0.0f) {
    // Adding 1.5 before truncation rounds to the nearest point and shifts to base 1. With Thmin 10
    // and Step 0.02, x = 10.045 gives 2.25 + 1.5 = 3.75, hence point 3 at 10.04.
    i = static_cast<int>((x - pat.Thmin) / pat.Step + 1.5f);
  } else {
    int lo = 1, hi = n;
    while (hi - lo > 1) {
      const int mid = (lo + hi) / 2;
      if (ra.TXV(mid, p) <= x) lo = mid; else hi = mid;
    }
    // lo and hi are now neighbours around x, or the two end points nearest to it; a tie goes to
    // lo.
    i = std::fabs(ra.TXV(hi, p) - x) < std::fabs(x - ra.TXV(lo, p)) ? hi : lo;
  }
  return std::clamp(i, 1, n);
}

namespace {

// Phase values of a pattern used for the widths (slots of the phase line):
// constant wavelength,
constexpr int Slot_Scale = 1, Slot_U = 3, Slot_V = 4, Slot_W = 5, Slot_X = 15, Slot_Y = 16, Slot_Xi = 33,
              Slot_GauSiz = 34, Slot_S_L = 41, Slot_D_L = 42, Slot_U2 = 43, Slot_Ur = 46, Slot_Vr = 47, Slot_Wr = 48;
// time of flight.
constexpr int Slot_Sig2 = 3, Slot_Sig1 = 4, Slot_Sig0 = 5, Slot_Alpha0 = 14, Slot_LorStr = 33, Slot_Z1 = 34,
              Slot_Beta0 = 35, Slot_Alpha1 = 36, Slot_Beta1 = 37, Slot_Gam2 = 46, Slot_Gam1 = 47, Slot_Gam0 = 48,
              Slot_LStr = 49, Slot_Alph0t = 60, Slot_Beta0t = 61, Slot_Alph1t = 62, Slot_Beta1t = 63;
constexpr int Pattern_Slot_Bank = 9, Pattern_Slot_Xcross = 7, Pattern_Slot_Wcross = 8;

// Widths of an entry as the profile code forms them: HG and HL (2theta:
// FWHM in degrees; time of flight: HG as sigma^2 of the Gaussian), the
// total width H with its mixing, and the rise and decay of the
// time-of-flight shapes.
struct Entry_Widths {
  // The zeros matter: shapes without a Lorentzian part or without rise and decay leave those
  // members untouched, and all of them are stored.
  float hg = 0.0f, hl = 0.0f, h = 0.0f, eta = 0.0f, alpha = 0.0f, beta = 0.0f;
};

// The Gaussian term of a stacking-fault broadened reflection, off the rows
// of the layer axis: its index along the axis l, (a*)^2 of the axis and d
// give g = l a*^2 d; in 2theta (360/pi) lambda g / cos(theta), in time of
// flight Dtt1 d^3 g.
float layer_broadening(const Refine_Phase_Type& phase, const korv::Vec3f& hp, float q2) {
  if (phase.Layer_Axis < 1 || phase.Layer_Axis > 3 || !(q2 > 0.0f)) return 0.0f;
  const int a = phase.Layer_Axis;
  // These are the two indices off the layer axis: axis 3 looks at 1 and 2, axis 1 at 2 and 3.
  // Rounding makes a fractional index below one half in size count as zero, so such a reflection
  // is treated as lying on the row.
  const float o1 = std::round(hp(a % 3 + 1)), o2 = std::round(hp((a + 1) % 3 + 1));
  if (o1 == 0.0f && o2 == 0.0f) return 0.0f;
  return hp(a) * phase.Cell.GR(a, a) / std::sqrt(q2);
}

[[noreturn]] void not_a_number(int p, int ph, const Reflection_Candidate& c) {
  char line[160];
  std::snprintf(line, sizeof line, " Reflection position is not a number: hkl %d %d %d, phase %d, pattern %d", c.h,
                c.k, c.l, ph, p);
  Stop_Warning_Box(line, 1);
  throw Run_Abort{line};  // Stop_Warning_Box with a stop throws already
}

}  // namespace

// n is the running count of entries in the pattern: it is raised before each store, so the arrays
// need room beyond its value on entry. The result is the number stored by this call, from 0 to 2.
int Complete_Reflection(int p, int ph, const Reflection_Candidate& c, int& n, const Reflection_Hooks& hk,
                        Job_Model_Type& job, Run_Arrays_Type& ra) {
  auto& pat = job.Patterns(p);
  auto& pp = pat.Phase(ph);
  const auto& phase = job.Phases(ph);
  const auto& v = pp.Params.Values;
  const float l1 = pat.Pattern_Lambda(1), l2 = pat.Pattern_Lambda(2);
  // A second pass is made only for a second wavelength that is set and differs from the first, so
  // equal wavelengths do not store the reflection twice.
  const int nw = std::fabs(l2) >= 0.001f && std::fabs(l2 - l1) >= 1.0e-6f ? 2 : 1;
  const float s2 = c.s * c.s, q2 = 4.0f * s2;
  // d = 1/(2s); the value 0 marks a reflection without a spacing.
  const float d = c.s > 0.0f ? 0.5f / c.s : 0.0f;
  // the zero point and its fixed term from the resolution file
  const float zero = pat.Pattern_Values(1) + pat.Pcr.IRF_Zero;
  const bool cos2_displacement = Displacement_Follows_Cos2Theta(pat);
  const int nvk = std::max(phase.Nvk, 0);
  int stored = 0;
  for (int w = 1; w <= nw; ++w) {
    const float lam = w == 1 ? l1 : l2;
    float t = 0.0f, x = 0.0f, q = 0.0f, sin_t = 0.0f, cos_t = 1.0f, tan_t = 0.0f;
    if (pat.Uni >= 1 && !(d > 0.0f)) continue;  // no d: no position in d, time or energy
    switch (pat.Uni) {
      case 0: {
        const float sin2 = s2 * lam * lam;
        // A reflection can be beyond reach at one wavelength and not at the other: s = 0.5 gives
        // sin^2 = 0.593 at 1.54 but 1.5625 at 2.5, so just the second is skipped. The lower bound
        // drops positions at the direct beam.
        if (!(sin2 >= 1.0e-10f && sin2 < 1.0f)) continue;  // a NaN fails here too
        sin_t = std::sqrt(sin2);
        cos_t = std::sqrt(1.0f - sin2);
        tan_t = sin_t / cos_t;
        const float tt = 2.0f * std::atan(tan_t);
        const float shift = hk.HKL_Peak_Shifts(p, n, w, c.hp, ph, tan_t, q2);
        const float disp =
            pat.Pattern_Values(3) * std::sin(tt) + pat.Pattern_Values(2) * (cos2_displacement ? std::cos(tt) : cos_t);
        // The angle is converted from radians to degrees here; shift, displacement and zero are
        // added as degrees.
        t = tt * 57.29578f + shift + disp + zero;
        x = sin2;
        q = cos_t * c.g0 * sin2;
        break;
      }
      case 1: {
        x = d;
        const float shift = hk.HKL_Peak_Shifts(p, n, w, c.hp, ph, d, q2);
        if (pat.Npr == 10) {
          // epithermal and thermal branches, the cross-over, its width and
          // the thermal zero each with its fixed term
          const auto& g = pat.Pattern_Values;
          const float xcross = g(7) + pat.Pcr.IRF_Xcross, wcross = g(8) + pat.Pcr.IRF_Wcross;
          const float zerot = g(4) + pat.Pcr.IRF_Zerot;
          // nn weights the first branch and 1 - nn the second, so the position passes smoothly
          // from one to the other around the cross-over.
          const float nn = 0.5f * korv::erfcc(wcross * (xcross - 1.0f / d));
          t = nn * (zero + d * pat.Dtt1) + (1.0f - nn) * (zerot + d * pat.Dtt1t - pat.Dtt2t / d) + shift;
        } else {
          t = pat.Dtt1 * d + pat.Dtt2 * d * d + shift + zero;
        }
        q = c.g0 / (d * d * d * d);
        break;
      }
      case 2: {
        x = d;
        const float shift = hk.HKL_Peak_Shifts(p, n, w, c.hp, ph, 1.0f / d, q2);
        t = pat.Dtt1 / d + pat.Dtt2 / (d * d) + shift + zero;
        q = c.g0 / (d * d);
        break;
      }
      case 3: x = d; t = 6.2831853f / d + zero; break;
      case 4: x = d; t = 1.0f / d + zero; break;
      default: continue;
    }
    // This has to come before the range test: comparisons with NaN are false, so a NaN would pass
    // as being in range.
    if (std::isnan(t)) not_a_number(p, ph, c);
    // Entries outside the range survive only when the candidate asks for it and the phase has Nvk
    // above 0.
    if ((t > c.x_max || t < c.x_min) && !(c.keep_out_of_range && nvk > 0)) continue;
    const int i = ++n;
    ++stored;
    ra.IREFS(i, p) = Pack_Reflection_Code(c.h, c.k, c.l, w, ph);
    ra.MLT(i, p) = c.mult;
    ra.IHKL(i, p) = c.j;
    for (int r = 1; r <= pp.Nsp_Ref && r <= static_cast<int>(pp.Special_Reflections.size()); ++r) {
      const auto& e = pp.Special_Reflections[static_cast<size_t>(r - 1)];
      if (e[0] == c.h && e[1] == c.k && e[2] == c.l && e[3] == c.j) {
        ra.SPEC_REF(i, p) = true;
        // Each special reflection owns a block of five codes, and this is the first of its block:
        // base 100 with r = 3 gives 111. If the list holds duplicates, the last match wins.
        ra.ICOD(i, p) = c.code_base + 5 * (r - 1) + 1;
      }
    }
    float f = 1.0f;
    Reflection_Correction_Factor(ph, p, x, sin_t, cos_t, t, f, w, job);
    // The correction record belongs to the shared arrays, so a call working on other arrays leaves
    // it alone. Entries beyond its extents are not recorded, and patterns other than 2theta store
    // zeros.
    if (&ra == &Run_Arrays) {
      Reflection_Corrections_Type& rc = Reflection_Corrections;
      if (i <= rc.Factor.extent(1) && p <= rc.Factor.extent(2)) {
        const bool cw = pat.Uni == 0;
        rc.Factor(i, p) = cw ? f : 0.0f;
        rc.Sin2(i, p) = cw ? x : 0.0f;
        rc.Position(i, p) = cw ? t : 0.0f;
      }
    }
    // The width formulas below add these four in any case, so they must be zero when no resolution
    // file is in use and the hooks are not called.
    ra.GGI(i, p) = ra.CCI(i, p) = ra.ALFI(i, p) = ra.BETI(i, p) = 0.0f;
    if (pat.Res != 0) {
      if (pat.Uni == 0) hk.IRF_Instrument_Widths(p, w, i, t, tan_t * tan_t, tan_t, cos_t);
      // In energy the hook gets E0 squared and E0, with E0 = Dtt1/d, where the 2theta call passes
      // tan^2 and tan, and 1 in place of the cosine.
      if (pat.Uni == 2) hk.IRF_Instrument_Widths(p, w, i, t, pat.Dtt1 * pat.Dtt1 / (d * d), pat.Dtt1 / d, 1.0f);
      if (pat.Uni == 1) hk.IRF_Table_Interpolate(p, i, d);
    }
    const float strain = hk.STRAIN(p, i, c.hp, ph, q2);
    const float size = hk.Size_Broadening(p, i, w, c.hp, ph, q2);
    // Widths by the phase's profile function, as the profile code forms
    // them (which replaces them in every cycle).
    const int npr = pp.Npr;
    const float g_layer = layer_broadening(phase, c.hp, q2);
    Entry_Widths wd;
    if (pat.Uni == 0) {
      // The second wavelength may have its own set of three consecutive slots, so su + 1 and su +
      // 2 below address V and W of whichever set is chosen.
      const int su = w == 2 && pat.UVW_Lambda2 != 0 ? Slot_U2 : Slot_U;
      const float xi = v(Slot_Xi);
      const float bl = 114.59155f * lam * g_layer / cos_t;
      // For function 7 the strain is split by xi between the two shapes. With xi = 0.25 and strain
      // 0.16 the Gaussian gets 0.5625 * 0.16 = 0.09 and the Lorentzian below 0.25 * 0.4 = 0.1.
      const float uq = npr == 7 ? v(su) + (1.0f - xi) * (1.0f - xi) * strain : v(su) + strain;
      float hg2 = v(su + 2) + ra.GGI(i, p) + v(Slot_GauSiz) / (cos_t * cos_t) + bl * bl + (v(su + 1) + uq * tan_t) * tan_t;
      if (npr == 11 && t <= 90.0f && tan_t > 0.0f) hg2 += v(Slot_S_L) / (tan_t * tan_t);
      // Refined coefficients can drive the quadratic below zero; the width is then set to 0
      // instead of taking the root of a negative number.
      wd.hg = hg2 > 0.0f ? std::sqrt(hg2) : 0.0f;
      wd.h = wd.hg;
      if (npr == 7) {
        const float hl = (v(Slot_X) + xi * std::sqrt(std::fabs(strain))) * tan_t + (v(Slot_Y) + size) / cos_t + ra.CCI(i, p);
        wd.hl = std::max(hl, 0.0f);
        hk.TCH_FWHM_Eta(wd.hg, wd.hl, wd.h, wd.eta);
      } else if (npr == 11) {
        // For function 11, hl carries a second width with its own Ur, Vr and Wr terms, not a
        // Lorentzian one, and wd.h stays equal to hg.
        float hr2 = v(Slot_GauSiz) / (cos_t * cos_t) + v(Slot_Wr) + ((strain + v(Slot_Ur)) * tan_t + v(Slot_Vr)) * tan_t;
        if (t > 90.0f && tan_t > 0.0f) hr2 += v(Slot_D_L) / (tan_t * tan_t);
        wd.hl = hr2 > 0.0f ? std::sqrt(hr2) : 0.0f;
      }
    } else if (pat.Uni == 1) {
      const Instrument_Resolution_Type& irf = pat.Instrument;
      const float d2 = d * d, xi = v(Slot_LorStr);
      const float bl = pat.Dtt1 * d2 * d * g_layer;
      const float bs = 2.35482f * std::sqrt(std::fabs(strain));
      // 5.5451775 is 8 ln 2, which turns the squared FWHM of the layer term into a variance like
      // the other terms. The rest is a polynomial in d^2.
      float sig2 = ra.GGI(i, p) + v(Slot_Sig0) + irf.Sig0_i + bl * bl / 5.5451775f +
                   (v(Slot_Sig1) + irf.Sig1_i + (v(Slot_Sig2) + irf.Sig2_i + v(Slot_Z1)) * d2 +
                    (1.0f - xi) * (1.0f - xi) * strain) *
                       d2;
      float gam = v(Slot_Gam0) + irf.Gamma0_i + ra.CCI(i, p) + (size + v(Slot_Gam2) + irf.Gamma2_i) * d2 +
                  (v(Slot_Gam1) + irf.Gamma1_i + v(Slot_LStr) + xi * bs) * d;
      sig2 = std::max(sig2, 0.0f);
      gam = std::max(gam, 0.0f);
      wd.hg = sig2;
      wd.hl = gam;
      wd.h = 2.35482f * std::sqrt(sig2);
      // Below this limit the Gaussian FWHM set just above and eta = 0 are kept.
      if (gam > 0.001f) hk.TCH_FWHM_Eta(2.35482f * std::sqrt(sig2), gam, wd.h, wd.eta);
      if (npr == 9) {
        wd.alpha = v(Slot_Alpha0) + irf.Alpha0_i + ra.ALFI(i, p) + (v(Slot_Alpha1) + irf.Alpha1_i) / d;
        wd.beta = v(Slot_Beta0) + irf.Beta0_i + ra.BETI(i, p) + (v(Slot_Beta1) + irf.Beta1_i) / (d2 * d2);
      } else if (npr == 13) {
        const float lw = pat.Pattern_Values(Pattern_Slot_Bank) * d;
        const float da = v(Slot_Alpha0) + irf.Alpha0_i + (v(Slot_Alpha1) + irf.Alpha1_i) * lw;
        const float db = v(Slot_Beta0) + irf.Beta0_i;
        // Here the formula yields the reciprocal of alpha and beta. A zero sum gives 0 instead of
        // a division by zero, and the tabled value is added after the inversion.
        wd.alpha = (da != 0.0f ? 1.0f / da : 0.0f) + ra.ALFI(i, p);
        wd.beta = (db != 0.0f ? 1.0f / db : 0.0f) + ra.BETI(i, p);
      } else if (npr == 10) {
        const auto& g = pat.Pattern_Values;
        // The same cross-over weight as in the position, so peak shape and position change branch
        // together.
        const float nx = 0.5f * korv::erfcc((g(Pattern_Slot_Wcross) + pat.Pcr.IRF_Wcross) *
                                            (g(Pattern_Slot_Xcross) + pat.Pcr.IRF_Xcross - 1.0f / d));
        const float da = (v(Slot_Alph0t) + irf.Alpha0t_i - (v(Slot_Alph1t) + irf.Alpha1t_i) / d) * (1.0f - nx) +
                         (v(Slot_Alpha0) + irf.Alpha0_i + (v(Slot_Alpha1) + irf.Alpha1_i) * d) * nx;
        const float db = (v(Slot_Beta0t) + irf.Beta0t_i - (v(Slot_Beta1t) + irf.Beta1t_i) / d) * (1.0f - nx) +
                         (v(Slot_Beta0) + irf.Beta0_i + (v(Slot_Beta1) + irf.Beta1_i) * d) * nx;
        wd.alpha = da != 0.0f ? 1.0f / da : 0.0f;
        wd.beta = db != 0.0f ? 1.0f / db : 0.0f;
      }
    } else if (pat.Uni == 2) {
      // energy: in E0 = Dtt1/d
      const float e0 = pat.Dtt1 / d, xi = v(Slot_Xi);
      const float kc = npr == 7 ? v(Slot_U) + (1.0f - xi) * (1.0f - xi) * strain : v(Slot_U) + strain;
      const float hg2 = ra.GGI(i, p) + v(Slot_W) + v(Slot_GauSiz) + v(Slot_V) * e0 + kc * e0 * e0;
      wd.hg = hg2 > 0.0f ? std::sqrt(hg2) : 0.0f;
      wd.h = wd.hg;
      if (npr == 7) {
        wd.hl = std::max((xi * std::sqrt(std::fabs(strain)) + v(Slot_X)) * e0 + ra.CCI(i, p) + size + v(Slot_Y), 0.0f);
        hk.TCH_FWHM_Eta(wd.hg, wd.hl, wd.h, wd.eta);
      }
    } else {
      // Q and 1/d: a pseudo-Voigt of the same terms in d
      const float hg2 = v(Slot_U) * d * d * d * d + v(Slot_V) * d * d + v(Slot_W) + ra.GGI(i, p);
      wd.hg = hg2 > 0.0f ? std::sqrt(hg2) : 0.0f;
      wd.hl = std::max(v(Slot_X) * d + v(Slot_Y) * d * d + size + ra.CCI(i, p), 0.0f);
      hk.TCH_FWHM_Eta(wd.hg, wd.hl, wd.h, wd.eta);
    }
    const float h = wd.h;
    ra.REFS(i, 1, p) = h;
    ra.HALFG(i, p) = wd.hg;
    ra.HALFL(i, p) = wd.hl;
    ra.GAM(i, p) = wd.eta;
    ra.REFS(i, 5, p) = wd.alpha;
    ra.REFS(i, 6, p) = wd.beta;
    float layer = 1.0f;
    if (phase.Layer_Axis >= 1 && phase.Layer_Axis <= 3) {
      const int idx[3] = {c.h, c.k, c.l};
      const int a = phase.Layer_Axis - 1;
      const int nl = std::max(1, static_cast<int>(std::lround(phase.Layer_Period)));
      // On the row of the layer axis, indices that are multiples of the layer period are weighted
      // by that period. With axis 3 and period 2, 004 gets 2, while 003 and 104 keep 1.
      if (idx[(a + 1) % 3] == 0 && idx[(a + 2) % 3] == 0 && idx[a] % nl == 0) layer = static_cast<float>(nl);
    }
    ra.REFS(i, 2, p) = t;
    ra.REFS(i, 3, p) = layer * f * c.weight;
    ra.REFS(i, 4, p) = x;
    if (c.first_intensity && std::abs(phase.Jbt) == 2) {
      // A zero scale would divide by zero below, so 1 stands in for it.
      const float scale = v(Slot_Scale) != 0.0f ? v(Slot_Scale) : 1.0f;
      if (phase.Nat > 0) {
        ra.FF(i, p) = hk.Struct_Factor_Crystal(p, ph, c.hp, s2, c.atom_offset) / scale;
      } else {
        // no orientation correction on Q and 1/d patterns
        if (pat.Uni <= 2) hk.Preferred_Orientation(p, w, i, ph, s2, c.hp);
        const float corr = pat.Uni <= 2 ? ra.CORR(i, p) : 1.0f;
        float i0 = 0.0f;
        if (pat.NPTS > 0) {
          const int pt = Nearest_Point(p, t, job, ra);
          // The peak area is estimated as height above background at the nearest point times the
          // width, divided by q but not by less than 1.
          i0 = std::fabs(ra.Y(pt, p) - ra.BK(pt, p)) * h / std::max(q, 1.0f);
        }
        const float den = static_cast<float>(ra.MLT(i, p)) * f * scale * corr;
        // Dividing by multiplicity, corrections and scale leaves the reflection's own intensity.
        // The floor of 0.001 keeps the numerator positive where data and background coincide, and
        // a zero divisor yields 0.
        ra.FF(i, p) = den != 0.0f ? std::max(i0, 0.001f) / den : 0.0f;
      }
    }
  }
  return stored;
}

}  // namespace refine
