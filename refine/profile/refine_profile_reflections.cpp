/*
 * Computes, one reflection at a time, the angle, position, widths, F^2 and derivative factors of a
 * constant-wavelength pattern, and keeps a list of the widths that had to be clamped.
 * Reflection_Profile_CW reads the job's parameters and writes to Run_Arrays, partly by reflection
 * number and partly by the ring row of Profile_Ring_Slot. DERIV is its scratch vector, copied to
 * DERSTO as the last step. A clamped width goes to Note_Clamped_Width, which stores its line
 * between Open_Clamped_Width_Notes and Close_Clamped_Width_Notes and writes it at once outside
 * them.
 */
#include "refine_profile_reflections.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_microstructure.h"
#include "refine_preferred_orientation.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_tch.h"

namespace refine {

Reflection_F2_Fn Reflection_Structure_Factor = nullptr;
Reflection_F2_Shared_Fn Reflection_Structure_Factor_Shared = nullptr;

namespace {

constexpr float k_deg = 57.29578f;     // degrees per radian
constexpr float k_2deg = 114.59155f;   // 360/pi

// DERIV(n) += multiplier * value for a refined slot.
inline void add_deriv(korv::Array1<float>& d, int n, float mult, float value) {
  // A number of 0 marks a slot that is not refined. The sum lets slots tied to one number share a
  // derivative: multipliers 1 and -1 with values 3 and 2 leave 1.
  if (n > 0) d(n) += mult * value;
}

void width_line(const Clamped_Width_Note& n, int phase) {
  // Without a connected listing unit the line is dropped. The angle form prints the position but
  // not the clamped value; the time-of-flight form prints both.
  if (!korv::io::unit_connected(7)) return;
  if (n.tof_line)
    korv::io::write_fmt(7, "(a,g12.4,a,i3,a,f12.3,a)", n.head, n.value, " for phase no. ", phase, " at TOF:", n.position,
                        n.tail);
  else
    korv::io::write_fmt(7, "(a,f10.4,a,i3,a)", n.head, n.position, " for phase no. ", phase, n.tail);
}

// Width slopes per ring row (grown once to MaxOVERL rows, never per point).
std::vector<Width_Angle_Slopes> width_slopes(1);

}  // namespace

Clamped_Width_Notes_Type Clamped_Width_Notes;

void Open_Clamped_Width_Notes(int t, int nph) {
  Clamped_Width_Notes_Type& c = Clamped_Width_Notes;
  c.open = true;
  c.pattern = t;
  // A negative count becomes 0, which puts every phase number outside 1..phases, so its notes are
  // written at once.
  c.phases = std::max(nph, 0);
  // Closing leaves the lines of the last pass in place, so they are dropped here.
  c.lines.clear();
  c.keys.clear();
  c.seen.clear();
}

namespace {

// The reflection u of pattern t as the sort leaves it: its code (indices,
// wavelength, phase) and its propagation vector.
std::uint64_t reflection_key(int u, int t) {
  const Run_Arrays_Type& ra = Run_Arrays;
  if (u < 1 || t < 1 || u > ra.IREFS.extent(1) || t > ra.IREFS.extent(2)) return 0;
  const int v = u <= ra.IHKL.extent(1) && t <= ra.IHKL.extent(2) ? ra.IHKL(u, t) : 0;
  // The code fills the upper 32 bits and the vector number bits 1 to 31; bit 0 stays free for the
  // width kind. Code 5 with vector 2 gives 5 * 2^32 + 4.
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(ra.IREFS(u, t))) << 32 |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(v) & 0x7fffffffu) << 1;
}

}  // namespace

void Note_Clamped_Width(int u, int phase, bool gaussian, const char* head, float position, float value,
                        const char* tail, bool tof_line) {
  Clamped_Width_Note n;
  n.value = value, n.position = position, n.head = head, n.tail = tail, n.tof_line = tof_line;
  Clamped_Width_Notes_Type& c = Clamped_Width_Notes;
  // Outside an open pass, or for a phase the pass does not count, nothing is stored.
  if (!c.open || phase < 1 || phase > c.phases) {
    width_line(n, phase);
    return;
  }
  const std::uint64_t key = reflection_key(u, c.pattern);
  if (key != 0) {
    // One reflection can have both widths clamped, so bit 0 tells the two lines apart: 0 Gaussian,
    // 1 Lorentzian.
    const std::uint64_t k = key | (gaussian ? 0u : 1u);
    // The value stored is the index the new line is about to get. With two lines held, a fresh key
    // maps to 2 and the emplace_back below fills lines[2]; a known key keeps its index and its
    // line is replaced in place.
    const auto [at, fresh] = c.seen.try_emplace(k, c.lines.size());
    if (!fresh) {
      c.lines[at->second] = {n, phase};
      return;
    }
    c.keys.push_back(key);
  } else {
    // A line without a key still needs an entry, because keys and lines are read by the same index
    // when the notes close.
    c.keys.push_back(0);
  }
  c.lines.emplace_back(n, phase);
}

void Close_Clamped_Width_Notes(bool write) {
  Clamped_Width_Notes_Type& c = Clamped_Width_Notes;
  // This stands before the return, so the pass ends even when nothing is written.
  c.open = false;
  if (!write || !korv::io::unit_connected(7)) return;
  // the order of the reflections in the list as it stands now
  const int t = c.pattern;
  std::unordered_map<std::uint64_t, int> place;
  if (t >= 1 && t <= Job.Patterns.size()) {
    int nref = 0;
    for (int p = 1; p <= c.phases; ++p) nref += Job.Patterns(t).Phase(p).Phase_Ref_Count;
    // The phases' reflections are numbered through from 1, so the summed counts bound the list. A
    // key met twice keeps its first place.
    for (int u = 1; u <= nref; ++u) place.try_emplace(reflection_key(u, t), u);
  }
  std::vector<size_t> order(c.lines.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto rank = [&](size_t i) {
    const auto f = place.find(c.keys[i]);
    // A line whose key is not in the list goes to the end.
    return f == place.end() ? INT32_MAX : f->second;
  };
  // Two lines of one reflection rank equal, and the stable sort keeps them in the order in which
  // they were first noted.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rank(a) < rank(b); });
  for (size_t i : order) width_line(c.lines[i].first, c.lines[i].second);
}

// Growing may move the rows, so a reference from an earlier call must not be kept across a call
// with a larger r. An r below 1 gives row 0.
Width_Angle_Slopes& Width_Slopes_Row(int r) {
  if (r < 1) return width_slopes[0];
  if (width_slopes.size() <= static_cast<size_t>(r)) width_slopes.resize(static_cast<size_t>(r) + 1);
  return width_slopes[static_cast<size_t>(r)];
}

// Reading does not grow the vector: a row outside it is answered with row 0.
const Width_Angle_Slopes& Width_Slopes(int r) {
  return r >= 1 && static_cast<size_t>(r) < width_slopes.size() ? width_slopes[static_cast<size_t>(r)] : width_slopes[0];
}

// Reflections whose numbers differ by a multiple of MaxOVERL share a row, so a row holds only
// until the later one is computed. With MaxOVERL = 100, u = 99 maps to row 100 and u = 100 to row
// 1.
int Profile_Ring_Slot(int u) { return u % Run_Dimensions.MaxOVERL + 1; }

bool Displacement_Follows_Cos2Theta(int t) {
  return Displacement_Follows_Cos2Theta(Job.Patterns(t));
}

void Reflection_Profile_CW(int u, int t, int& gauss_flag, int& lorentz_flag) {
  Run_Arrays_Type& ra = Run_Arrays;
  korv::Array1<float>& D = ra.Param.DERIV;
  const int n_par = ra.Param.N_Refined;
  // The whole vector is cleared, not just the refined part, before the kernel and the steps below
  // add to it.
  for (int j = 1; j <= D.size(); ++j) D(j) = 0.0f;

  const Reflection_Code_Parts code = Unpack_Reflection_Code(ra.IREFS(u, t));
  const int p = code.phase, w = code.w;
  Refine_Pattern_Type& pat = Job.Patterns(t);
  Pattern_Phase_Type& pp = pat.Phase(p);
  // A phase that does not contribute leaves the stored values and the ring row as they were.
  if (pp.Contribution == 0) return;
  const Refine_Phase_Type& phase = Job.Phases(p);
  const korv::Array1<float>& v = pp.Params.Values;
  const korv::Array1<float>& m = pp.Params.Codes;    // multipliers once decoded
  const korv::Array1<int>& nr = pp.Params.Numbers;
  const int npr = pp.Npr;
  const int slot = Profile_Ring_Slot(u);
  Width_Angle_Slopes& ws = Width_Slopes_Row(slot);
  // The reset comes before the return for unobservable reflections, so the row keeps nothing of
  // its previous holder. hl and hr2 stay 0 for the codes that do not set them.
  ws = Width_Angle_Slopes{};

  // Real indices, with the propagation vector of a satellite.
  const int kvec = ra.IHKL(u, t);
  korv::Vec3f hkl{{static_cast<float>(code.h), static_cast<float>(code.k), static_cast<float>(code.l)}};
  if (kvec != 0)
    for (int i = 1; i <= 3; ++i) hkl(i) += phase.Kvec_Values(kvec, i);
  const float H = hkl(1), K = hkl(2), L = hkl(3);

  const float A = v(Slot_Cell_A), B = v(Slot_Cell_A + 1), C = v(Slot_Cell_A + 2);
  const float Dm = v(Slot_Cell_A + 3), E = v(Slot_Cell_A + 4), F = v(Slot_Cell_A + 5);
  const float Q = A * H * H + B * K * K + C * L * L + Dm * K * L + E * H * L + F * H * K;
  const float lambda = pat.Pattern_Lambda(w == 2 ? 2 : 1);
  // Bragg's law with Q = 1/d^2: lambda = 1.54 and Q = 0.1 give 0.0593.
  const float sin2 = Q * lambda * lambda / 4.0f;
  // The negated comparison also catches a NaN, which a plain sin2 > 1 would let pass.
  if (!(sin2 <= 1.0f) || Q <= 0.0f) {
    // Not observable: nothing of an earlier cycle may reach the points, and
    // a width of 0 tells the points to pass it by (its ring slot keeps no
    // tangents of its own).
    ra.FF(u, t) = 0.0f;
    ra.CORR(u, t) = 0.0f;
    ra.REFS(u, 1, t) = 0.0f;
    for (int j = 1; j <= n_par; ++j) ra.DERSTO(slot, j) = 0.0f;
    return;
  }

  // The angle in double: positions are differenced by the cycle's shifts.
  const double sin2d = static_cast<double>(Q) * lambda * lambda / 4.0;
  const double thetad = std::asin(std::sqrt(sin2d));
  const float cos2 = static_cast<float>(1.0 - sin2d);
  const float tan2 = static_cast<float>(sin2d / (1.0 - sin2d));
  const float tant = static_cast<float>(std::tan(thetad));
  const float cost = static_cast<float>(std::cos(thetad));
  const float sint = static_cast<float>(std::sin(thetad));
  const float s2 = Q / 4.0f;
  const float sin2t = static_cast<float>(std::sin(2.0 * thetad)), cos2t = static_cast<float>(std::cos(2.0 * thetad));
  ra.TANN(slot) = tant;
  ra.TANN2(slot) = static_cast<float>(std::tan(2.0 * thetad));

  korv::Mat3f metric{};
  metric(1, 1) = A;
  metric(2, 2) = B;
  metric(3, 3) = C;
  // Off the diagonal stands the full coefficient of the cross term, not half of it, and only the
  // upper triangle is filled.
  metric(1, 2) = F;
  metric(1, 3) = E;
  metric(2, 3) = Dm;

  // Stacking-fault broadening of reflections off the stacking rows.
  float BL = 0.0f;
  if (phase.Layer_Axis >= 1 && phase.Layer_Axis <= 3) {
    const int a = phase.Layer_Axis;
    const float mi = hkl(a);
    // The two other axes in cyclic order: axis 3 gives 1 and 2. Rounding takes off a small
    // satellite vector, so an index of 0.2 still counts as lying on the row.
    const float o1 = std::round(hkl(a % 3 + 1)), o2 = std::round(hkl((a + 1) % 3 + 1));
    if (o1 != 0.0f || o2 != 0.0f) {
      const float ra2 = v(Slot_Cell_A + a - 1);  // (a*)^2 of the axis
      const float g = mi * ra2 / std::sqrt(Q);
      // BL enters the width only as its square, so the sign of the index along the axis has no
      // effect.
      BL = k_2deg * lambda * g / cost;
    }
  }

  Microstructure_Derivative_Vector dS{}, dL{}, dD{};
  const bool want = n_par > 0;
  float S = 0.0f, LS = 0.0f, delta = 0.0f;
  STRAIN(t, u, hkl, p, S, Q, metric, want ? &dS : nullptr);
  Size_Broadening(t, u, w, hkl, p, LS, Q, metric, want ? &dL : nullptr, kvec);
  HKL_Peak_Shifts(t, u, w, hkl, p, tant, delta, Q, metric, want ? &dD : nullptr);

  // Selected reflection: five slots of its own.
  float dhg2 = 0.0f, dhlo = 0.0f, shft = 0.0f, dus1 = 0.0f, dyg2 = 0.0f;
  int sref = 0;
  if (ra.SPEC_REF(u, t)) {
    // ICOD is the first of five consecutive slots in the phase's own table. Their order here must
    // match the factors in fs further down.
    sref = ra.ICOD(u, t);
    if (sref > 0) {
      dhg2 = v(sref);
      dhlo = v(sref + 1);
      shft = v(sref + 2);
      dus1 = v(sref + 3);
      dyg2 = v(sref + 4);
    }
  }

  const bool own_uvw2 = (w == 2 && pat.UVW_Lambda2 != 0);
  const int su = own_uvw2 ? Slot_U2 : Slot_U;
  const float U = v(su), V = v(su + 1), W = v(su + 2);
  const float xi = v(Slot_Xi);
  float Uq, Xq = v(Slot_X), Yq = 0.0f, hss = 0.0f;
  if (npr == 7) {
    // Code 7 splits the strain between both widths. S = 0.04 and xi = 0.5 add 0.25 * 0.04 = 0.01
    // to U and 0.5 * 0.2 = 0.1 to X. The absolute value keeps the root real for a negative S.
    hss = std::sqrt(std::fabs(S));
    Uq = U + dus1 + (1.0f - xi) * (1.0f - xi) * S;
    Xq = v(Slot_X) + xi * hss;
    Yq = dyg2 + LS + v(Slot_Y);
    ra.HSS(slot) = hss;
  } else {
    Uq = U + S;
  }

  const float pos = static_cast<float>(2.0 * thetad * 57.29577951308232) + shft + delta;
  // The stored position leaves out the pattern's displacement terms; tth_c adds them only to
  // choose the side of 90 degrees for code 11.
  ra.REFS(u, 2, t) = pos;
  ra.REFS(u, 4, t) = 1.0f / std::sqrt(Q);

  const float gc = Displacement_Follows_Cos2Theta(t) ? cos2t : cost;
  const korv::Array1<float>& gv = pat.Pattern_Values;
  const float tth_c = pos + gv(Pattern_Slot_SyCos) * gc + gv(Pattern_Slot_SySin) * sin2t;
  // The last term is V tan + U tan^2 in nested form. U = 0.1, V = -0.05, W = 0.02 and tan = 0.5
  // with the rest 0 give (-0.05 + 0.05) * 0.5 + 0.02 = 0.02, a width of 0.141.
  float hg2 = W + ra.GGI(u, t) + dhg2 + v(Slot_GauSiz) / cos2 + BL * BL + (V + Uq * tant) * tant;
  if (npr == 11 && tth_c <= 90.0f) hg2 += v(Slot_S_L) / tan2;
  // Slopes along theta with the parameters held (d tan = sec^2 dtheta,
  // d sec^2 = 2 tan sec^2 dtheta, d cot^2 = -2 sec^2 / tan^3 dtheta), per
  // degree of 2theta: dtheta = d(2theta) / (360/pi).
  const float sec2 = 1.0f + tan2;
  // BL carries 1/cos, so its square has the same slope, 2 tan times itself, as the GauSiz term.
  float hg2_slope = 2.0f * tant * (v(Slot_GauSiz) / cos2 + BL * BL) + (V + 2.0f * Uq * tant) * sec2;
  if (npr == 11 && tth_c <= 90.0f) hg2_slope -= 2.0f * v(Slot_S_L) * sec2 / (tan2 * tant);
  float hg;
  if (hg2 < 0.0f) {
    // A clamped width no longer follows the angle, so its slope is 0.
    hg2_slope = 0.0f;
    hg = 1.0e-10f;
    gauss_flag = -1;
    Note_Clamped_Width(u, p, true, " => Square of FWHM(G) < 0 at 2theta: ", pos, hg2, " -> Fixing to HG=1.0e-10");
  } else {
    hg = std::sqrt(hg2);
  }
  ra.HALFG(u, t) = hg;
  ws.hg2 = hg2_slope / k_2deg;

  if (npr == 7) {
    float hl = dhlo + ra.CCI(u, t) + Yq / cost + Xq * tant;
    ws.hl = (Yq * tant / cost + Xq * sec2) / k_2deg;
    if (hl < 0.0f) {
      ws.hl = 0.0f;
      // The note is made before hl is overwritten, so that it keeps the negative value.
      Note_Clamped_Width(u, p, false, " => Lorentzian FWHM < 0 at 2theta: ", pos, hl, " -> Fixing to HL=1.0e-10");
      hl = 1.0e-10f;
      lorentz_flag = -1;
    }
    ra.HALFL(u, t) = hl;
    float htot = 0.0f, eta = 0.0f;
    TCH_FWHM_Eta(hg, hl, htot, eta);
    ra.GAM(u, t) = eta;
    ra.REFS(u, 1, t) = htot;
  } else {
    ra.REFS(u, 1, t) = hg;
  }
  if (npr == 11) {
    // For code 11 HALFL holds the right-hand width, with its own U, V and W but the same size and
    // strain terms as the left side.
    float hr2 = v(Slot_GauSiz) / cos2 + v(Slot_Wr) + ((S + v(Slot_Ur)) * tant + v(Slot_Vr)) * tant;
    float hr2_slope = 2.0f * tant * v(Slot_GauSiz) / cos2 + (v(Slot_Vr) + 2.0f * (S + v(Slot_Ur)) * tant) * sec2;
    if (tth_c > 90.0f) {
      hr2 += v(Slot_D_L) / tan2;
      hr2_slope -= 2.0f * v(Slot_D_L) * sec2 / (tan2 * tant);
    }
    ra.HALFL(u, t) = hr2 < 0.0f ? 1.0e-10f : std::sqrt(hr2);
    ws.hr2 = hr2 < 0.0f ? 0.0f : hr2_slope / k_2deg;
  }

  // Profile matching (no kernel) keeps the stored F^2.
  float f2 = Reflection_Structure_Factor ? Reflection_Structure_Factor(t, u, p, hkl, s2, kvec) : ra.FF(u, t);
  ra.FF(u, t) = f2;
  Preferred_Orientation(t, w == 2 ? 2 : 1, u, p, Q, s2, hkl, metric, sint, f2, want ? 1 : 0);
  if (!want) return;
  // X is read after Preferred_Orientation, so a change that call makes to f2 reaches the factors
  // but not the stored FF.
  const float X = f2;

  add_deriv(D, nr(Slot_Scale), m(Slot_Scale), X / Derivative_Scale(v(Slot_Scale)));
  if (phase.ModS != 0) {
    for (int i = 1; i <= 3; ++i) add_deriv(D, nr(Slot_Shift1 + i - 1), m(Slot_Shift1 + i - 1), X * dD(i));
    for (int i = 1; i <= 21; ++i) add_deriv(D, nr(Slot_Shift_Coef1 + i - 1), m(Slot_Shift_Coef1 + i - 1), X * dD(i));
  }
  // d(2theta, degrees)/dQ = 57.29578 lambda^2 / (4 sin cos).
  const float f = k_deg * (lambda * lambda / 4.0f) * X / (sint * cost);
  // The products stand in the order of the slots A to F.
  const float cell_terms[6] = {H * H, K * K, L * L, K * L, H * L, H * K};
  for (int i = 0; i < 6; ++i) add_deriv(D, nr(Slot_Cell_A + i), m(Slot_Cell_A + i), f * cell_terms[i]);
  if (kvec != 0) {
    const float gx = 2.0f * A * H + F * K + E * L, gy = 2.0f * B * K + F * H + Dm * L, gz = 2.0f * C * L + E * H + Dm * K;
    const float g3[3] = {gx, gy, gz};
    for (int i = 1; i <= 3; ++i) {
      // Q changes by dQ/dk_i times the component's shift.
      add_deriv(D, phase.Kvec_Numbers(kvec, i), phase.Kvec_Codes(kvec, i), f * g3[i - 1]);
    }
  }
  // With its own U, V, W for the second wavelength, su points at those slots, so the factors go to
  // the set that made the width.
  add_deriv(D, nr(su), m(su), X * tan2);
  add_deriv(D, nr(su + 1), m(su + 1), X * tant);
  add_deriv(D, nr(su + 2), m(su + 2), X);
  add_deriv(D, nr(Slot_GauSiz), m(Slot_GauSiz), X / cos2);
  const float asy_lim = pat.AsyLim;
  const bool asym = pos <= asy_lim;
  if (npr == 7) {
    for (int i = 1; i <= 15; ++i)
      add_deriv(D, nr(Slot_Strain1 + i - 1), m(Slot_Strain1 + i - 1), X * 0.5f * tant * dS(i));
    add_deriv(D, nr(Slot_Xi), m(Slot_Xi), hss * X * tant);
    add_deriv(D, nr(Slot_X), m(Slot_X), X);
    add_deriv(D, nr(Slot_Y), m(Slot_Y), X / cost);
    if (phase.Size_Model != 0 || phase.Str == 2 || phase.Str == 3)
      for (int i = 1; i <= 9; ++i) add_deriv(D, nr(Slot_Size1 + i - 1), m(Slot_Size1 + i - 1), X * dL(i) / cost);
    if (asym) {
      add_deriv(D, nr(Slot_S_L), m(Slot_S_L), X);
      add_deriv(D, nr(Slot_D_L), m(Slot_D_L), X);
    }
  } else {
    for (int i = 1; i <= 15; ++i)
      add_deriv(D, nr(Slot_Strain1 + i - 1), m(Slot_Strain1 + i - 1), X * tan2 * dS(i));
    add_deriv(D, nr(Slot_Xi), m(Slot_Xi), X * ra.REFS(u, 1, t));
    switch (npr) {
      case 4:
        add_deriv(D, nr(Slot_X), m(Slot_X), X);
        add_deriv(D, nr(Slot_Y), m(Slot_Y), X);
        add_deriv(D, nr(Slot_S_L), m(Slot_S_L), X);
        add_deriv(D, nr(Slot_D_L), m(Slot_D_L), X);
        break;
      case 5: add_deriv(D, nr(Slot_X), m(Slot_X), X * pos); break;
      case 6:
        // Code 6 runs in powers of 100/2theta: at 50 degrees the factors are 2 X and 4 X.
        add_deriv(D, nr(Slot_X), m(Slot_X), 100.0f * X / pos);
        add_deriv(D, nr(Slot_Y), m(Slot_Y), 10000.0f * X / (pos * pos));
        break;
      case 11:
        add_deriv(D, nr(Slot_S_L), m(Slot_S_L), X / tan2);
        add_deriv(D, nr(Slot_D_L), m(Slot_D_L), X / tan2);
        add_deriv(D, nr(Slot_Ur), m(Slot_Ur), X * tan2);
        add_deriv(D, nr(Slot_Vr), m(Slot_Vr), X * tant);
        add_deriv(D, nr(Slot_Wr), m(Slot_Wr), X);
        // eta_l = Shape1 + X 2theta, eta_r = Etar0 + Xr 2theta.
        add_deriv(D, nr(Slot_X), m(Slot_X), X * pos);
        add_deriv(D, nr(Slot_Etar0), m(Slot_Etar0), X);
        add_deriv(D, nr(Slot_Xr), m(Slot_Xr), X * pos);
        break;
      case 12:
        add_deriv(D, nr(Slot_X), m(Slot_X), X * pos);
        if (asym) {
          add_deriv(D, nr(Slot_S_L), m(Slot_S_L), X);
          add_deriv(D, nr(Slot_D_L), m(Slot_D_L), X);
        }
        break;
      default: break;
    }
    if (npr == 4 || npr == 5 || npr == 6 || npr == 11 || npr == 12)
      add_deriv(D, nr(Slot_Shape1), m(Slot_Shape1), X);
  }
  if (sref > 0) {
    const float fs[5] = {X, X, X, X * tan2, X / cost};
    for (int i = 0; i < 5; ++i) add_deriv(D, nr(sref + i), m(sref + i), fs[i]);
  }
  const korv::Array1<int>& gn = pat.Pattern_Numbers;
  const korv::Array1<float>& gm = pat.Pattern_Codes;
  add_deriv(D, gn(Pattern_Slot_Zero), gm(Pattern_Slot_Zero), X);
  add_deriv(D, gn(Pattern_Slot_SyCos), gm(Pattern_Slot_SyCos), X * gc);
  add_deriv(D, gn(Pattern_Slot_SySin), gm(Pattern_Slot_SySin), X * sin2t);
  // From sin(theta) = lambda/(2d), d(2theta) = 2 tan(theta) dlambda/lambda. With tan = 0.5 and
  // lambda = 1.54 that is 37.2 degrees per unit of wavelength.
  add_deriv(D, gn(Pattern_Slot_Lambda), gm(Pattern_Slot_Lambda), k_2deg * X * tant / pat.Pattern_Lambda(1));
  if (phase.Zero_Shift_Switch != 0) {
    add_deriv(D, nr(Slot_Zero_ph), m(Slot_Zero_ph), X);
    add_deriv(D, nr(Slot_SyCos_ph), m(Slot_SyCos_ph), X * gc);
    add_deriv(D, nr(Slot_SySin_ph), m(Slot_SySin_ph), X * sin2t);
  }
  if (asym) {
    const float t1 = -X / tant, t2 = -X / ra.TANN2(slot);
    add_deriv(D, nr(Slot_Asy1), m(Slot_Asy1), t1);
    add_deriv(D, nr(Slot_Asy2), m(Slot_Asy2), t1);
    add_deriv(D, nr(Slot_Asy3), m(Slot_Asy3), t2);
    add_deriv(D, nr(Slot_Asy4), m(Slot_Asy4), t2);
  }
  // This must follow the last add_deriv, since it wipes the vector before setting the scale's
  // entry.
  if (v(Slot_Scale) == 0.0f) Keep_Scale_Factor_Alone(D, n_par, nr(Slot_Scale), m(Slot_Scale), X);
  // The next reflection clears DERIV, so the factors are kept in the ring row for the points.
  for (int j = 1; j <= n_par; ++j) ra.DERSTO(slot, j) = D(j);
}

}  // namespace refine
