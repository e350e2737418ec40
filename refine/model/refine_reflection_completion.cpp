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
void Unit_Preferred_Orientation(int p, int, int i, int, float, const korv::Vec3f&) { Run_Arrays.CORR(i, p) = 1.0f; }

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

int Nearest_Point(int p, float x, const Job_Model_Type& job, const Run_Arrays_Type& ra) {
  const auto& pat = job.Patterns(p);
  const int n = std::max(pat.NPTS, 1);
  int i = 1;
  if (pat.Const_Step != 0 && pat.Step != 0.0f) {
    i = static_cast<int>((x - pat.Thmin) / pat.Step + 1.5f);
  } else {
    int lo = 1, hi = n;
    while (hi - lo > 1) {
      const int mid = (lo + hi) / 2;
      if (ra.TXV(mid, p) <= x) lo = mid; else hi = mid;
    }
    i = std::fabs(ra.TXV(hi, p) - x) < std::fabs(x - ra.TXV(lo, p)) ? hi : lo;
  }
  return std::clamp(i, 1, n);
}

namespace {

// Phase values of a pattern used for the widths (slots of the phase line).
constexpr int Slot_Scale = 1, Slot_U = 3, Slot_V = 4, Slot_W = 5, Slot_X = 15, Slot_Y = 16, Slot_Xi = 33,
              Slot_GauSiz = 34;

[[noreturn]] void not_a_number(int p, int ph, const Reflection_Candidate& c) {
  char line[160];
  std::snprintf(line, sizeof line, " Reflection position is not a number: hkl %d %d %d, phase %d, pattern %d", c.h,
                c.k, c.l, ph, p);
  Stop_Warning_Box(line, 1);
  throw Run_Abort{line};  // Stop_Warning_Box with a stop throws already
}

}  // namespace

int Complete_Reflection(int p, int ph, const Reflection_Candidate& c, int& n, const Reflection_Hooks& hk,
                        Job_Model_Type& job, Run_Arrays_Type& ra) {
  auto& pat = job.Patterns(p);
  auto& pp = pat.Phase(ph);
  const auto& phase = job.Phases(ph);
  const auto& v = pp.Params.Values;
  const float l1 = pat.Pattern_Lambda(1), l2 = pat.Pattern_Lambda(2);
  const int nw = std::fabs(l2) >= 0.001f && std::fabs(l2 - l1) >= 1.0e-6f ? 2 : 1;
  const float s2 = c.s * c.s, q2 = 4.0f * s2;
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
        if (!(sin2 >= 1.0e-10f && sin2 < 1.0f)) continue;  // a NaN fails here too
        sin_t = std::sqrt(sin2);
        cos_t = std::sqrt(1.0f - sin2);
        tan_t = sin_t / cos_t;
        const float tt = 2.0f * std::atan(tan_t);
        const float shift = hk.HKL_Peak_Shifts(p, n, w, c.hp, ph, tan_t, q2);
        const float disp =
            pat.Pattern_Values(3) * std::sin(tt) + pat.Pattern_Values(2) * (cos2_displacement ? std::cos(tt) : cos_t);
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
    if (std::isnan(t)) not_a_number(p, ph, c);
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
        ra.ICOD(i, p) = c.code_base + 5 * (r - 1) + 1;
        break;
      }
    }
    float f = 1.0f;
    Reflection_Correction_Factor(ph, p, x, sin_t, cos_t, t, f, w, job);
    if (&ra == &Run_Arrays) {
      Reflection_Corrections_Type& rc = Reflection_Corrections;
      if (i <= rc.Factor.extent(1) && p <= rc.Factor.extent(2)) {
        const bool cw = pat.Uni == 0;
        rc.Factor(i, p) = cw ? f : 0.0f;
        rc.Sin2(i, p) = cw ? x : 0.0f;
        rc.Position(i, p) = cw ? t : 0.0f;
      }
    }
    ra.GGI(i, p) = ra.CCI(i, p) = ra.ALFI(i, p) = ra.BETI(i, p) = 0.0f;
    if (pat.Res != 0) {
      if (pat.Uni == 0) hk.IRF_Instrument_Widths(p, w, i, t, tan_t * tan_t, tan_t, cos_t);
      if (pat.Uni == 2) hk.IRF_Instrument_Widths(p, w, i, t, pat.Dtt1 * pat.Dtt1 / (d * d), pat.Dtt1 / d, 1.0f);
      if (pat.Uni == 1) hk.IRF_Table_Interpolate(p, i, d);
    }
    const float strain = hk.STRAIN(p, i, c.hp, ph, q2);
    const float size = hk.Size_Broadening(p, i, w, c.hp, ph, q2);
    // Widths as a Thompson-Cox-Hastings pseudo-Voigt in 2-theta; the
    // profile code replaces them in every cycle.
    float hg2 = 0.0f, hl = 0.0f;
    if (pat.Uni == 0) {
      const float xi = v(Slot_Xi);
      hg2 = (v(Slot_U) + (1.0f - xi) * (1.0f - xi) * strain) * tan_t * tan_t + v(Slot_V) * tan_t + v(Slot_W) +
            v(Slot_GauSiz) / (cos_t * cos_t) + ra.GGI(i, p);
      hl = (v(Slot_X) + xi * std::sqrt(std::max(strain, 0.0f))) * tan_t + (v(Slot_Y) + size) / cos_t + ra.CCI(i, p);
    } else {
      hg2 = v(Slot_U) * d * d * d * d + v(Slot_V) * d * d + v(Slot_W) + ra.GGI(i, p);  // sigma^2 terms in d
      hl = v(Slot_X) * d + v(Slot_Y) * d * d + size + ra.CCI(i, p);
    }
    const float hg = hg2 > 0.0f ? std::sqrt(hg2) : 0.0f;
    hl = std::max(hl, 0.0f);
    float h = 0.0f, eta = 0.0f;
    hk.TCH_FWHM_Eta(hg, hl, h, eta);
    ra.REFS(i, 1, p) = h;
    ra.HALFG(i, p) = hg;
    ra.HALFL(i, p) = hl;
    ra.GAM(i, p) = eta;
    ra.REFS(i, 5, p) = ra.ALFI(i, p);
    ra.REFS(i, 6, p) = ra.BETI(i, p);
    float layer = 1.0f;
    if (phase.Layer_Axis >= 1 && phase.Layer_Axis <= 3) {
      const int idx[3] = {c.h, c.k, c.l};
      const int a = phase.Layer_Axis - 1;
      const int nl = std::max(1, static_cast<int>(std::lround(phase.Layer_Period)));
      if (idx[(a + 1) % 3] == 0 && idx[(a + 2) % 3] == 0 && idx[a] % nl == 0) layer = static_cast<float>(nl);
    }
    ra.REFS(i, 2, p) = t;
    ra.REFS(i, 3, p) = layer * f * c.weight;
    ra.REFS(i, 4, p) = x;
    if (c.first_intensity && std::abs(phase.Jbt) == 2) {
      const float scale = v(Slot_Scale) != 0.0f ? v(Slot_Scale) : 1.0f;
      if (phase.Nat > 0) {
        ra.FF(i, p) = hk.Struct_Factor_Crystal(p, ph, c.hp, s2, c.atom_offset) / scale;
      } else if (pat.Uni <= 2) {
        hk.Preferred_Orientation(p, w, i, ph, s2, c.hp);
        float i0 = 0.0f;
        if (pat.NPTS > 0) {
          const int pt = Nearest_Point(p, t, job, ra);
          i0 = std::fabs(ra.Y(pt, p) - ra.BK(pt, p)) * h / std::max(q, 1.0f);
        }
        const float den = static_cast<float>(ra.MLT(i, p)) * f * scale * ra.CORR(i, p);
        ra.FF(i, p) = den != 0.0f ? std::max(i0, 0.001f) / den : 0.0f;
      }
    }
  }
  return stored;
}

}  // namespace refine
