/*
 * Applies the shifts of a least-squares cycle to the profile parameters of one phase in one
 * pattern and reports the outcome. Profile_Shifts_Results saves the slots in Before, moves those
 * that carry a parameter, runs two rounds of range guards, and then derives the cell from the
 * shifted metric slots 6 to 11. Values go back to Run_Arrays.Param as well as to the job. Shifts
 * and e.s.d.s stay in the global Profile_Results, from which the listing, the summary and the
 * further blocks are written; the next call overwrites the slot arrays, so calls must not be
 * interleaved.
 */
#include "refine_lsq_profile_results.h"

#include <algorithm>
#include <deque>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_propagation_vectors.h"
#include "korv_text.h"
#include "refine_lsq_cell.h"
#include "refine_lsq_profile_blocks.h"
#include "refine_lsq_shifts.h"
#include "refine_messages.h"
#include "refine_run_arrays.h"

namespace refine {

// Work arrays for the phase and pattern handled last. They are indexed by slot and not by phase,
// so they have to be read before the next call of Profile_Shifts_Results.
Profile_Results_State Profile_Results;

namespace io = korv::io;

namespace {

// A unit number of 0 or less, or a unit that is not connected, drops the record silently. Callers
// therefore test only whether a block is wanted, not whether its output exists.
template <class... A>
void put(int unit, std::string_view format, const A&... a) {
  if (unit > 0 && io::unit_connected(unit)) io::write_fmt(unit, format, a...);
}

// The same guard for argument lists assembled at run time, where the number of values depends on
// the model.
void put_args(int unit, std::string_view format, const std::vector<io::FmtArg>& a) {
  if (unit > 0 && io::unit_connected(unit)) io::write_formatted(unit, format, a);
}

// A guard's message to the screen and as one line to the listing.
void warn(std::string_view text) {
  Show_Message(text);
  put(Shift_Results.units.out, "(a)", text);
}

// Selects the phases for which only a and c are recorded as cell parameters and the angles are
// given zero e.s.d.s.
bool hexagonal_laue(int laue) { return laue >= 8 && laue <= 12; }

// A layout of the summary's pairs with its value fields as texts: each
// 2F10.5 pair takes the two 10-column texts of Summary_Number.
std::string summary_format(std::string f) {
  // Ends because the replacement no longer contains the searched text. Repeat counts around a pair
  // are kept, so 2(27X,2F10.5,/) becomes 2(27X,2A10,/). A 2F16.9 does not match and stays numeric,
  // which is why the scale factor must be passed as numbers.
  for (size_t at; (at = f.find("2F10.5")) != std::string::npos;) f.replace(at, 6, "2A10");
  return f;
}

}  // namespace

// The flag that callers set for an e.s.d. is ignored: values and e.s.d.s get the same ten columns,
// the width the 2A10 fields expect.
std::string Summary_Number(float x, bool) { return io::fmt("(F10.5)", x); }

// Reads the six metric coefficients from slots 6 to 11 and builds their covariance from the
// multipliers and RJAC, then has both converted in place to cell parameters and e.s.d.s. When the
// conversion fails it returns false and leaves cell and sigma as the caller passed them.
bool Cell_From_Slots(int ip, korv::Vec<float, 6>& sigma, korv::Vec<float, 6>& cell, int iph,
                     const Job_Model_Type& job) {
  const auto& pp = job.Patterns(ip).Phase(iph).Params;
  const auto& P = Run_Arrays.Param;
  korv::Array2<double> V(6, 6, 0.0);
  korv::Array1<float> X(6, 0.0f);
  for (int i = 1; i <= 6; ++i) {
    X(i) = pp.Values(5 + i);
    const int ni = pp.Numbers(5 + i);
    // A slot without a refined parameter keeps a zero row and column and so adds no uncertainty.
    // The upper bounds keep the index inside RJAC.
    if (ni < 1 || ni > P.N_Refined || ni > Run_Arrays.RJAC.extent(1)) continue;
    for (int j = 1; j <= 6; ++j) {
      const int nj = pp.Numbers(5 + j);
      if (nj < 1 || nj > P.N_Refined || nj > Run_Arrays.RJAC.extent(1)) continue;
      // Slots may share a parameter. With multipliers 1 and 0.5 on the same number and RJAC(n, n)
      // = 4e-6, the variances are 4e-6 and 1e-6 and the covariance is 2e-6, that is full
      // correlation.
      V(i, j) = static_cast<double>(pp.Codes(5 + i)) * pp.Codes(5 + j) * Run_Arrays.RJAC(ni, nj);
    }
  }
  if (!Cell_From_Metric_Covariance(V, X, 1.0f)) return false;
  for (int i = 1; i <= 6; ++i) {
    cell(i) = X(i);
    // After the conversion the diagonal holds e.s.d.s, not variances, so no square root is taken
    // here.
    sigma(i) = static_cast<float>(V(i, i));
  }
  return true;
}

// Removes the rounding noise of the conversion from the metric. Single precision steps by about
// 7.6e-6 near both angles, so the tolerance spans two steps: 89.99999 becomes 90, while 89.9999 is
// kept as a real deviation.
float Snap_Cell_Angle(float angle) {
  if (std::fabs(angle - 90.0f) < 2.0e-5f) angle = 90.0f;
  if (std::fabs(angle - 120.0f) < 2.0e-5f) angle = 120.0f;
  return angle;
}

void Profile_Shifts_Results(int ip, int iph, Job_Model_Type& job) {
  auto& S = Shift_Results;
  auto& W = Profile_Results;
  const auto& u = S.units;
  const auto& opt = job.Options;
  auto& pat = job.Patterns(ip);
  auto& ph = job.Phases(iph);
  auto& pph = pat.Phase(iph);
  auto& pp = pph.Params;
  auto& v = pp.Values;
  auto& m = pp.Codes;
  const float R_pr = opt.Relax(3);
  // rpa includes final, so the results file is never written without the summary.
  const bool listing = S.Cycle_Listing, final = S.Full_Listing, rpa = final && opt.Rpa > 0;
  const bool integrated = std::abs(pph.Irf) == 4;
  const bool tof = pat.Uni == 1;
  const int npr = pph.Npr;

  // 1. the profile slots, rule A with the range guards A (on the plain
  // path only); most slots have no parameter: their shift and e.s.d. are 0
  (void)v(N_Phase_Params), (void)W.Before(N_Phase_Params), (void)W.Recorded(N_Phase_Params);  // they hold every slot
  (void)W.Shift(N_Phase_Params), (void)W.Sigma(N_Phase_Params);
  // Has to come before the first shift: guards restore slots from this copy, and repair measures
  // the total change against it.
  std::copy_n(&v(1), N_Phase_Params, &W.Before(1));
  // These arrays still hold the previous phase or pattern. Without the reset, a slot that has no
  // parameter now would show an old shift, or be taken as recorded by repair.
  std::fill_n(&W.Recorded(1), N_Phase_Params, false);
  std::fill_n(&W.Shift(1), N_Phase_Params, 0.0f);
  std::fill_n(&W.Sigma(1), N_Phase_Params, 0.0f);
  for (int k = 1; k <= N_Phase_Params; ++k) {
    const int n = pp.Numbers(k);
    if (n <= 0) continue;
    // A false return skips the guards and the recording, so Recorded stays false for that slot.
    if (!Shift_Value(v(k), n, m(k), R_pr, W.Shift(k), W.Sigma(k), job)) continue;
    auto set_to = [&](float value, float sig, std::string_view text) {
      v(k) = value;
      // Halving the multiplier damps the next shift of this slot. W.Shift keeps the shift as
      // computed, so the listing can show a value that is not the old one plus the shift.
      m(k) *= 0.5f;
      W.Sigma(k) = sig;
      warn(text);
    };
    // a shift that went through the box limits keeps what the limits left
    if (opt.Nre == 0) {
      // Example: X was 0.002 and the shift is -0.005. The slot would become -0.003, so it is set
      // to 0.0001 with e.s.d. 1.0, and a multiplier of 1 drops to 0.5.
      if ((npr == 7 || npr == 4) && k == 15 && v(k) < 0.0f) {
        set_to(0.0001f, 1.0f, " WARNING, parameter X < 0, fixed to 0.0001: Multiplier divided by 2");
      } else if ((npr == 7 || npr == 4) && k == 33 && v(k) < 0.0f) {
        set_to(0.00001f, 1.0f, " WARNING, parameter L_Aniso_Strain < 0, fixed to 0.00001: Multiplier divided by 2");
      } else if ((npr == 7 || npr == 4) && k == 16 && v(k) < 0.0f) {
        set_to(0.0001f, 1.0f, " WARNING, parameter Y < 0, fixed to 0.0001: Multiplier divided by 2");
      } else if (tof && k == 41 && pat.Iabscor == 4 && v(k) < 0.0f) {
        set_to(0.0001f, 1.0f, " WARNING, Absorption parameter < 0, fixed to 0.0001: Multiplier divided by 2");
      } else if (tof && k == 47 && v(k) < 0.0f && pat.Res == 0) {
        // The two time-of-flight widths return to their value before the cycle instead of a small
        // constant, and their e.s.d. is shown as 0.
        set_to(W.Before(k), 0.0f, " WARNING, Lorentzian gamma-1 < 0, fixed to previous value: Multiplier divided by 2");
      } else if (tof && k == 4 && v(k) < 0.0f && pat.Res == 0) {
        set_to(W.Before(k), 0.0f, " WARNING, Gaussian sigma-1 < 0, fixed to previous value: Multiplier divided by 2");
      }
    }
    // Recorded after the guards, so the parameter list gets the value and multiplier that were
    // kept, not the rejected ones.
    W.Recorded(k) = Record_Parameter(n, m(k), v(k), W.Sigma(k), W.Shift(k));
  }

  // 2. the mode or TLS amplitudes, with pattern 1
  if (ip == 1) Amplitude_Results(iph, job);

  // 3. header
  const char* header =
      integrated ? " ==> SCALE, EXTINCTION, CELL PARAMETERS FOR PATTERN#" : " ==> PROFILE PARAMETERS FOR PATTERN#";
  // Written after the amplitudes, so these appear above the heading of pattern 1.
  if (listing) put(u.out, "(/,a,i3)", header, ip);
  if (final) put(u.sum, "(/,a,i3)", header, ip);

  // 4. range guards B; the record of a repaired slot follows it
  auto repair = [&](int k, float value) {
    // These guards run after the recording, so the parameter list is corrected too: a scale going
    // from 0.002 to -0.001 is stored as 1e-10 with a change of about -0.002. The multiplier is
    // halved even when the slot has no parameter. W.Shift and W.Sigma are left alone.
    v(k) = value;
    m(k) *= 0.5f;
    const int n = pp.Numbers(k);
    if (W.Recorded(k) && n >= 1) {
      Run_Arrays.Param.VALX(n) = value;
      Run_Arrays.Param.DVX(n) = value - W.Before(k);
    }
  };
  if (integrated) {
    static constexpr int scale_slots[] = {1,  2,  3,  4,  5,  12, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                                          29, 30, 31, 32, 33, 34, 36, 37, 38};
    // For integrated intensities many profile slots serve as scale factors. Slots 6 to 11 are not
    // in the list because they hold the metric coefficients, whose cross terms may be negative. A
    // value of exactly 0 is accepted.
    for (int k : scale_slots) {
      if (v(k) >= 0.0f) continue;
      repair(k, 1.0e-10f);
      Show_Message_Int(" WARNING, Negative Scale factor number:", k, 0.0f, 1);
      Show_Message(" Program is fixing SCALE to 1.E-10 and dividing by 2 the multiplier of shifts");
      put(u.out, "(a)", " WARNING, Scale factor <0, fixed to 1.E-10: Multiplier divided by 2");
    }
  } else {
    if (v(1) < 0.0f) {
      repair(1, 1.0e-10f);
      Show_Message_Int(" WARNING, Negative Scale factor for phase:", iph, 0.0f, 1);
      Show_Message(" Program is fixing SCALE to 1.E-10 and dividing by 2 the multiplier of shifts");
      put(u.out, "(a)", " WARNING, Scale factor <0, fixed to 1.E-10: Multiplier divided by 2");
    }
    // Slot 17 is the extinction for time of flight only; otherwise it is the Eta or m of the peak
    // shape, to which this limit does not apply.
    if (tof && v(17) < 0.0f) {
      repair(17, 0.0001f);
      Show_Message_Int(" WARNING, Negative Extinction for phase:", iph, 0.0f, 1);
      Show_Message(" Program is fixing Extinction to 0.0001 and dividing by 2 the multiplier of shifts");
      put(u.out, "(a)", " WARNING, Extinction <0, fixed to 0.0001: Multiplier divided by 2");
    }
    // Step 1 has the same limit but applies it only with Nre 0 and to slots that were shifted. A
    // value already repaired there is 0.0001 now, so its multiplier is not halved twice.
    if (tof && pat.Iabscor == 4 && v(41) < 0.0f) {
      repair(41, 0.0001f);
      Show_Message(" WARNING, Absorption parameter < 0, fixed to 0.0001: Multiplier divided by 2");
      put(u.out, "(a)", " WARNING, Absorption <0, fixed to 0.0001: Multiplier divided by 2");
    }
    // This and the next guard keep the fraction within 0 to 1. After a reset to 0 the second test
    // cannot fire.
    if (v(13) < 0.0f) {
      repair(13, 0.0f);
      warn(" WARNING, Pref. Or. parameter < 0, fixed to 0.0: Multiplier divided by 2");
    }
    if (v(13) > 1.0f) {
      repair(13, 1.0f);
      warn(" WARNING, Fraction Pref. Or. parameter > 1, fixed to 1.0: Multiplier divided by 2");
    }
    // With Nor 1 slot 12 is the March-Dollase r, for which 1.0 means no preferred orientation.
    if (pat.Nor == 1 && v(12) < 0.0f) {
      repair(12, 1.0f);
      warn(" WARNING, M-D Pref. Or. parameter < 0, fixed to 1.0: Multiplier divided by 2");
    }
  }

  // 5. propagation vectors, once per call of the results
  const int nvk = std::min({ph.Nvk, N_Listed_Kvectors, ph.Kvec_Values.extent(1)});
  // Propagation vectors belong to the phase, but this function runs for each pattern. The flag
  // keeps a second pattern from adding the same shift again. A phase number beyond the flag list
  // counts as a first pass on each call.
  const bool first_pass = iph >= static_cast<int>(S.Kvec_Shifted.size()) || !S.Kvec_Shifted[static_cast<std::size_t>(iph)];
  if (nvk > 0 && first_pass) {
    for (int iv = 1; iv <= nvk; ++iv) {
      for (int c = 1; c <= 3; ++c) {
        const int n = ph.Kvec_Numbers(iv, c);
        float& value = ph.Kvec_Values(iv, c);
        if (Shift_Value(value, n, ph.Kvec_Codes(iv, c), R_pr, W.Kvec_Shift(iv, c), W.Kvec_Sigma(iv, c), job))
          Record_Parameter(n, ph.Kvec_Codes(iv, c), value, W.Kvec_Sigma(iv, c), W.Kvec_Shift(iv, c));
      }
    }
    if (iph < static_cast<int>(S.Kvec_Shifted.size())) S.Kvec_Shifted[static_cast<std::size_t>(iph)] = true;
  }

  // 6. the cell
  korv::Vec<float, 6> cell{}, sig{};
  // Works on the slots as shifted in step 1, so it cannot move ahead of that loop.
  const bool have_cell = Cell_From_Slots(ip, sig, cell, iph, job);
  if (!have_cell) {
    // sig is still zero from its initialization, so the retained cell is listed without
    // uncertainty, and the crystal cell of the phase is not rebuilt further down.
    for (int i = 1; i <= 6; ++i) cell(i) = pph.Cell_Par(i);
    warn(" WARNING, metric coefficients give no cell: cell kept from the previous cycle");
  }
  for (int i = 4; i <= 6; ++i) cell(i) = Snap_Cell_Angle(cell(i));
  const bool hex = hexagonal_laue(ph.Laue_Number);
  for (int i = 1; i <= 6; ++i) {
    // The difference must be taken before Cell_Par is overwritten two lines below. From here on
    // W.Shift and W.Sigma of slots 6 to 11 refer to cell parameters, whereas the slots themselves
    // keep the metric coefficients.
    W.Shift(5 + i) = cell(i) - pph.Cell_Par(i);
    W.Sigma(5 + i) = sig(i);
    pph.Cell_Par(i) = cell(i);
  }
  W.Cell = cell, W.Cell_Sigma = sig;
  {
    auto& P = Run_Arrays.Param;
    // Replaces the metric coefficient in the parameter list by the cell parameter of the same
    // position. Where several slots share one number, the last one written stays.
    auto rec = [&](int i) {
      const int n = pp.Numbers(5 + i);
      if (n >= 1 && n <= P.N_Refined) {
        P.VALX(n) = cell(i);
        P.SVALX(n) = sig(i);
      }
    };
    if (hex) {
      // With these Laue classes b follows a, and the angles are fixed. Recording them as well
      // could put 120 in place of a if the slot of gamma shared its parameter number with the slot
      // of a.
      rec(1), rec(3);
    } else {
      for (int i = 1; i <= 6; ++i) rec(i);
    }
  }
  const float ca = korv::cosd_sp(cell(4)), cb = korv::cosd_sp(cell(5)), cg = korv::cosd_sp(cell(6));
  const float root = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
  // The clamp avoids the root of a negative number when the angles do not close. For a = b = 5, c
  // = 10 and gamma = 120 the root term is 0.75, so the volume is 250 * 0.866 = 216.5.
  const float vol = cell(1) * cell(2) * cell(3) * std::sqrt(std::max(root, 0.0f));
  auto rel2 = [&](int i) { return cell(i) != 0.0f ? sig(i) * sig(i) / (cell(i) * cell(i)) : 0.0f; };
  // Holds the volume, its variance from the three lengths alone, and the variance of the scale
  // factor. With a volume of 1000 and relative e.s.d.s of 1e-4 on each length, the second entry is
  // 1e6 * 3e-8 = 0.03.
  pph.Cell_Volume = korv::Vec<float, 3>{{vol, vol * vol * (rel2(1) + rel2(2) + rel2(3)), W.Sigma(1) * W.Sigma(1)}};
  // Without a valid cell the crystal cell and its conversion matrices stay as they were, which
  // agrees with the retained cell parameters.
  if (have_cell) {
    korv::set_crystal_cell(korv::Vec3f{{cell(1), cell(2), cell(3)}}, korv::Vec3f{{cell(4), cell(5), cell(6)}}, ph.Cell,
                           'A');
    ph.Cell.len_sigma = korv::Vec3f{{sig(1), sig(2), sig(3)}};
    ph.Cell.ang_sigma = hex ? korv::Vec3f{} : korv::Vec3f{{sig(4), sig(5), sig(6)}};
    ph.Phase_Cr_Orth = ph.Cell.Cr_Orth_cel;
    ph.Phase_Orth_Cr = ph.Cell.Orth_Cr_cel;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) ph.Phase_Orth_Cr_T(i, j) = ph.Cell.Orth_Cr_cel(j, i);
  }

  // 7. the listing
  auto triple = [&](std::vector<io::FmtArg>& a, int k) {
    // Arguments must be appended in the order of the format's fields, three for each 3F field.
    a.emplace_back(v(k)), a.emplace_back(W.Shift(k)), a.emplace_back(W.Sigma(k));
  };
  auto pair = [&](std::vector<io::FmtArg>& a, int k) { a.emplace_back(v(k)), a.emplace_back(W.Sigma(k)); };
  // the summary's pairs with their significant digits (the texts stay in
  // a list of their own while the arguments point at them)
  std::deque<std::string> texts;
  // The texts are held in a deque because its push_back leaves references to earlier elements
  // valid. In a vector a reallocation would leave the stored arguments dangling.
  auto spair = [&](std::vector<io::FmtArg>& a, int k) {
    texts.push_back(Summary_Number(v(k)));
    a.emplace_back(texts.back());
    texts.push_back(Summary_Number(W.Sigma(k), true));
    a.emplace_back(texts.back());
  };
  auto cell_triple = [&](std::vector<io::FmtArg>& a, int i) {
    // Taken from cell and sig, since v(6) to v(11) are metric coefficients and would print as the
    // wrong quantity.
    a.emplace_back(cell(i)), a.emplace_back(W.Shift(5 + i)), a.emplace_back(sig(i));
  };
  const bool strain_block = ph.Str == 0;
  std::vector<io::FmtArg> a;
  a.reserve(64);
  // An integrated phase with Str 0 has a shorter listing of its own further down; with any other
  // Str it goes through this full layout.
  if (listing && (!integrated || !strain_block)) {
    std::string f;
    if (tof) {
      f = "(/' => Overall scale factor: ',3F16.9/' => T.O.F. extinct. parameter : ',3F12.6/";
    } else {
      f = strain_block ? "(/' => Overall scale factor: ',3F16.9/' => Eta(p-Voigt) or m(Pearson VII): ',3F10.6/"
                       : "(/' => Overall scale factor: ',3F16.9/' => Eta(p-Voigt) or m(Pearson VII): ',3F12.6/";
    }
    f += "' => Overall tem. factor: ',3f12.6/";
    f += tof ? "' => T.O.F. FWHM: sig2,sig1,sig0: ',/,3(5X,3F12.6,/)," : "' => Halfwidth parameters: ',/,3(5X,3F12.6,/),";
    f += "' => Cell parameters: ',/,6(4x,3F12.6,/),";
    f += "' => Preferred orientation: ',/,2(5X,3F12.6,/),";
    f += tof ? "' => T.O.F. shape a0,b0,a1,b1/kappa: ',/,4(5X,3F12.6,/)," : "' => Asymmetry parameters: ',/,4(5X,3F12.6,/),";
    f += tof ? "' => Xtof and Ytof parameters: ',/,2(5X,3F12.6,/)," : "' => X and Y parameters: ',/,2(5X,3F12.6,/),";
    if (strain_block)
      f += tof ? "' => Strain parameters s2,s1,s0: ',/,3(5X,3F12.6,/)," : "' => Strain parameters: ',/,3(5x,3F12.6,/),";
    f += tof ? "' => Size   parameters z1,z0: ',2(/5X,3F12.6) )" : "' => Size   parameters (G,L): ',2(/5x,3F12.6) )";
    // The slot order follows the printed layout, not the numbering: the shape parameter sits in
    // 17, the asymmetry in 14 and 35 to 37, the sizes in 34 and 51. Adding a line to the format
    // needs its triple at the same place here.
    triple(a, 1), triple(a, 17), triple(a, 2);
    for (int k = 3; k <= 5; ++k) triple(a, k);
    for (int i = 1; i <= 6; ++i) cell_triple(a, i);
    triple(a, 12), triple(a, 13);
    triple(a, 14), triple(a, 35), triple(a, 36), triple(a, 37);
    triple(a, 15), triple(a, 16);
    if (strain_block) triple(a, 18), triple(a, 19), triple(a, 20);
    triple(a, 34), triple(a, 51);
    put_args(u.out, f, a);
  }
  if (listing && integrated && strain_block) Integrated_Intensity_Results(ip, iph, true, false, job);
  if (listing && strain_block && !integrated) {
    // The split shape and time of flight use the same slots from 46 on, with different meanings
    // and labels.
    if (npr == 11) {
      a.clear();
      for (int k = 46; k <= 50; ++k) triple(a, k);
      put_args(u.out, "(' => SPLIT PV PARAMS. (UR,VR,WR,ET0R,XR): ',5(/5X,3F12.6))", a);
    }
    if (tof) {
      a.clear();
      for (int k = 46; k <= 49; ++k) triple(a, k);
      put_args(u.out,
               "(/' => T.O.F. FWHM: GAM2,GAM1,GAM0: ',/,3(5X,3F12.6,/),' => STRAIN PARAMETER  LSTR : ',/,(5X,3F12.6,/) )",
               a);
    }
  }
  if (listing && !integrated) {
    if (pat.UVW_Lambda2 == 1) {
      a.clear();
      a.emplace_back(" => U,V,W for Lambda(2): ");
      for (int k = 43; k <= 45; ++k) triple(a, k);
      put_args(u.out, "(A,3(/,5X,3F8.5))", a);
    }
    if (npr == 4 || npr > 6) {
      a.clear();
      a.emplace_back(tof ? " => Absorption parameters: "
                         : (npr == 7 ? " => Further shape parameters (S_L and D_L): " : " => Further shape parameters : "));
      triple(a, 41), triple(a, 42);
      put_args(u.out, "(A,2(/,5X,3F10.6))", a);
    }
  }
  // vector iv equivalent to its opposite (under the lattice's centring)
  const std::string lattice(korv::trimmed(ph.SpG.Lattice_Symbol).empty() ? "P" : ph.SpG.Lattice_Symbol.substr(1, 1));
  // The centring decides the answer: twice the vector must be a reciprocal lattice vector that the
  // lattice type allows. A blank symbol is treated as P.
  auto equivalent = [&](int iv) {
    return korv::K_Equiv_Minus_K({ph.Kvec_Values(iv, 1), ph.Kvec_Values(iv, 2), ph.Kvec_Values(iv, 3)}, lattice);
  };
  // the remark of vector iv, a 50-character field
  auto remark = [&](bool summary, int iv) {
    // Padded to a fixed width so that the text after the vector always takes 50 columns; for |Jbt|
    // 5 the field is left blank.
    if (std::abs(ph.Jbt) == 5) return korv::fixed_text(" ", 50);
    if (equivalent(iv)) return korv::fixed_text(summary ? " K equivalent to -K " : " -> K equivalent to -K ", 50);
    return korv::fixed_text(summary ? "K non-equivalent to -K (1/2 * Fourier_C)" : " -> K non-equivalent to -K (1/2 * Fourier_C)",
                            50);
  };
  if (listing && nvk > 0) {
    bool first = true;
    for (int iv = 1; iv <= nvk; ++iv) {
      // Leaves out vectors of the second half of the list that equal their own opposite; with Nvk
      // 4 this concerns vectors 3 and 4. The column heading waits for the first vector that is
      // actually listed. The summary has no such test.
      if (iv > ph.Nvk / 2 && equivalent(iv)) continue;
      const std::string r = remark(false, iv);
      if (first) put(u.out, "(/,35X,A)", "Kx     dKx     sKx       Ky     dKy     sKy       Kz     dKz     sKz");
      first = false;
      put(u.out, "(A,I3,A,3(3F8.4,1X),A)", " => Propagation Vector", iv, " [K]=", ph.Kvec_Values(iv, 1),
          W.Kvec_Shift(iv, 1), W.Kvec_Sigma(iv, 1), ph.Kvec_Values(iv, 2), W.Kvec_Shift(iv, 2), W.Kvec_Sigma(iv, 2),
          ph.Kvec_Values(iv, 3), W.Kvec_Shift(iv, 3), W.Kvec_Sigma(iv, 3), r);
    }
  }

  // 8. the summary and the results file
  if (final && integrated) Integrated_Intensity_Results(ip, iph, false, true, job);
  if (final && !integrated) {
    put(u.sum, "(/,A)", " => Cell parameters      :");
    for (int i = 1; i <= 6; ++i) put(u.sum, summary_format("(27X,2F10.5)"), Summary_Number(cell(i)), Summary_Number(sig(i), true));
    put(u.sum, "(a)", " ");
    if (rpa) {
      put(u.rpa, "(A,6F10.5)", "CELL ", cell(1), cell(2), cell(3), cell(4), cell(5), cell(6));
      put(u.rpa, "(A,6F10.5)", "SIGM ", sig(1), sig(2), sig(3), sig(4), sig(5), sig(6));
      put(u.rpa, "(A,I5)", "NNVK ", ph.Nvk);
    }
    if (nvk > 0) {
      put(u.sum, "(/,A,/)", " => Propagation vectors [K]:");
      for (int iv = 1; iv <= nvk; ++iv) {
        const std::string r = remark(true, iv);
        // The e.s.d.s go on a second line, indented by the width of the vector number so that each
        // stands below its component.
        put(u.sum, "(I5,3F10.5,' ->',A,/,5X,3F10.5)", iv, ph.Kvec_Values(iv, 1), ph.Kvec_Values(iv, 2),
            ph.Kvec_Values(iv, 3), r, W.Kvec_Sigma(iv, 1), W.Kvec_Sigma(iv, 2), W.Kvec_Sigma(iv, 3));
        if (rpa)
          put(u.rpa, "(A,I2,3F10.5,/,A,3F10.5)", "VECK", iv, ph.Kvec_Values(iv, 1), ph.Kvec_Values(iv, 2),
              ph.Kvec_Values(iv, 3), "SIGM ", W.Kvec_Sigma(iv, 1), W.Kvec_Sigma(iv, 2), W.Kvec_Sigma(iv, 3));
      }
      put(u.sum, "(a)", " ");
    }
    std::string f = tof ? "(' => Overall scale factor : ',2F16.9/,' => T.O.F. extinction    : ',2F10.5/,"
                        : "(' => overall scale factor : ',2F16.9/,' => Eta(p-v) or m(p-vii) : ',2F10.5/,";
    f += "' => Overall tem. factor  : ',2F10.5/,";
    f += tof ? "' => T.O.F. FWHM sig-2,1,0: ',2F10.5/2(27X,2F10.5,/)," : "' => Halfwidth parameters : ',2F10.5/2(27X,2F10.5,/),";
    f += "' => Preferred orientation: ',2F10.5/27X,2F10.5/,";
    f += tof ? "' => T.O.F.   a0,b0,a1,b1 : ',2F10.5/3(27X,2F10.5,/)," : "' => Asymmetry parameters : ',2F10.5/3(27X,2F10.5,/),";
    f += tof ? "' => Xtof and ytof params : ',2F10.5/27X,2F10.5/," : "' => X and y parameters   : ',2F10.5/27X,2F10.5/,";
    if (strain_block)
      f += tof ? "' => Strain par. s2,s1,s0 : ',2F10.5/2(27X,2F10.5/)," : "' => Strain parameters    : ',2F10.5/2(27X,2F10.5,/),";
    f += tof ? "' => Size parameters z1,z0: ',2F10.5/27X,2F10.5)" : "' => Size parameters (G,L): ',2F10.5/27X,2F10.5)";
    a.clear();
    // The scale factor is passed as numbers because its 2F16.9 survives summary_format. The rest
    // go in as texts to fit the 2A10 fields; swapping the two kinds would mismatch arguments and
    // format.
    pair(a, 1), spair(a, 17), spair(a, 2);
    for (int k = 3; k <= 5; ++k) spair(a, k);
    spair(a, 12), spair(a, 13);
    spair(a, 14), spair(a, 35), spair(a, 36), spair(a, 37);
    spair(a, 15), spair(a, 16);
    if (strain_block) spair(a, 18), spair(a, 19), spair(a, 20);
    spair(a, 34), spair(a, 51);
    put_args(u.sum, summary_format(f), a);
    if (strain_block && npr == 11) {
      a.clear();
      for (int k = 46; k <= 50; ++k) spair(a, k);
      put_args(u.sum, summary_format("(' => Split PV parameters (Ur,Vr,Wr,ETAr0,Xr): ',5(/27X,2F10.5) )"), a);
    }
    if (strain_block && tof) {
      a.clear();
      for (int k = 46; k <= 49; ++k) spair(a, k);
      put_args(u.sum, summary_format("(/' => T.O.F. FWHM gam-2,1,0: ',2F10.5/2(27X,2F10.5/),' => Strain parameter LSTR: ',2F10.5 )"), a);
    }
    if (rpa) {
      a.clear();
      // Plain numbers in the order of the record names: slots 3 to 5 fill HUVW, 14 and 35 to 37
      // fill ASYM. With Str other than 0 no values are passed for STRA and SIZE.
      pair(a, 1), pair(a, 17), pair(a, 2);
      for (int k = 3; k <= 5; ++k) pair(a, k);
      pair(a, 12), pair(a, 13);
      pair(a, 14), pair(a, 35), pair(a, 36), pair(a, 37);
      pair(a, 15), pair(a, 16);
      if (strain_block) pair(a, 18), pair(a, 19), pair(a, 20), pair(a, 34), pair(a, 51);
      put_args(u.rpa,
               "('SCAL ',2F14.9/, 'SHAP ',2F9.5/,'BOVE ',2F9.4/, 'HUVW ',6F9.4/, 'PREF ',4F9.4/, 'ASYM ',8F9.4/,"
               "'XYPA ',4F9.4/, 'STRA ',6F9.4/,'SIZE ',4F9.4)",
               a);
    }
    // This and the next block do not depend on Str, so they follow the main table for either
    // strain treatment.
    if (pat.UVW_Lambda2 == 1) {
      a.clear();
      a.emplace_back(" => U,V,W for Lambda(2)  : ");
      for (int k = 43; k <= 45; ++k) spair(a, k);
      put_args(u.sum, summary_format("(A,/,3(27X,2F10.5,/),/)"), a);
    }
    if (npr == 4 || npr > 6) {
      a.clear();
      a.emplace_back(tof ? " => Absorption parameters: " : " => Add. shape parameters: ");
      spair(a, 41), spair(a, 42);
      put_args(u.sum, summary_format("(/,A,/,2(27X,2F10.5,/),/)"), a);
    }
  }
  // 9. the reflection-dependent blocks
  Profile_Further_Blocks(ip, iph, job);
}

}  // namespace refine
