/*
 * Carries the solved shifts of one least-squares cycle into the global slots of each pattern and
 * lists the results. Pattern_Shift_Results drives the work: it moves all slots of a pattern,
 * refreshes the quantities derived from them, undoes values that left their bounds and ends with
 * the reliability factors. Uni 10 patterns branch off after the heading to Laue_Global_Results or
 * its hook; the others pass through Background_Results. Both listing functions read the shifts,
 * sigmas, units and listing flags in Shift_Results, so these must be set first. Slot_Before and
 * Slot_Recorded hold the state of one pattern at a time and link the shift loop to the later
 * corrections.
 */
#include "refine_lsq_pattern_results.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "refine_lsq_shifts.h"
#include "refine_lsq_statistics.h"
#include "refine_messages.h"
#include "refine_run_arrays.h"

namespace refine {

// Shared by all patterns and indexed from 1 by slot. The next pattern's shifts overwrite it, so a
// correction that needs the old value has to run before the loop moves on.
korv::Array1<float> Slot_Before = korv::Array1<float>(N_Pattern_Params, 0.0f);
korv::Array1<bool> Slot_Recorded = korv::Array1<bool>(N_Pattern_Params, false);

namespace io = korv::io;

namespace {

// A unit that is zero, negative or not connected drops the line silently. Callers can therefore
// list without testing the unit, and a unit of -1 switches an output off.
template <class... A>
void put(int unit, std::string_view format, const A&... a) {
  if (unit > 0 && io::unit_connected(unit)) io::write_fmt(unit, format, a...);
}

// Takes slot k of pattern pat back to its value before the call: the
// multiplier is halved and the parameter's record, when this slot made it,
// follows the value.
void record_follows(const Refine_Pattern_Type& pat, int k) {
  const int n = pat.Pattern_Numbers(k);
  // Several slots can share one parameter, so only the slot that made the record may change it;
  // otherwise a correction to one slot would overwrite the record made from another. Numbers below
  // 1 point to no parameter.
  if (!Slot_Recorded(k) || n < 1) return;
  auto& P = Run_Arrays.Param;
  P.VALX(n) = pat.Pattern_Values(k);
  // DVX becomes the net movement: 0 after a take-back, or -0.05 when a coefficient that started at
  // 0.05 is set to 0.
  P.DVX(n) = pat.Pattern_Values(k) - Slot_Before(k);
}

// With the multiplier halved, the same solution moves the slot half as far next time. For example,
// a slot at 0.9 with multiplier 1 that was shifted to 1.3 returns to 0.9 with multiplier 0.5. The
// value has to be restored before record_follows, which copies it into the record.
void take_back(Refine_Pattern_Type& pat, int k) {
  pat.Pattern_Values(k) = Slot_Before(k);
  pat.Pattern_Codes(k) *= 0.5f;
  record_follows(pat, k);
}

// Value, shift and sigma of slots first..last, one slot a line.
void slot_lines(int unit, std::string_view format, const Refine_Pattern_Type& pat, int first, int last,
                bool with_shift) {
  const auto& S = Shift_Results;
  // The format has to match with_shift: three numbers with the shift, two without. A range whose
  // last lies below first writes nothing.
  for (int k = first; k <= last; ++k) {
    if (with_shift) {
      put(unit, format, pat.Pattern_Values(k), S.Slot_Shift(k), S.Slot_Sigma(k));
    } else {
      put(unit, format, pat.Pattern_Values(k), S.Slot_Sigma(k));
    }
  }
}

// Six numbers after a keyword: the values (or sigmas) of slots first..first+5.
void rpa_six(int unit, std::string_view key, const korv::Array1<float>& a, int first) {
  // Reads six consecutive slots whatever the model uses, so first + 5 must still lie inside the
  // array.
  put(unit, "(a,6g12.4)", key, a(first), a(first + 1), a(first + 2), a(first + 3), a(first + 4), a(first + 5));
}

}  // namespace

void Background_Results(int p, Job_Model_Type& job) {
  auto& S = Shift_Results;
  const auto& u = S.units;
  auto& pat = job.Patterns(p);
  const auto& G = pat.Pattern_Values;
  const bool out = S.Cycle_Listing, sum = S.Full_Listing, rpa = S.Full_Listing && job.Options.Rpa > 0;
  // Folds the separate sign back into one selector: Nba 3 with a negative Bkg_Sign gives -3 and
  // takes the polynomial branch, while Nba 3 with a positive sign matches none of the selector
  // branches below.
  const int nba = pat.Nba * (pat.Nba != 0 && pat.Bkg_Sign < 0 ? -1 : 1);  // as the control file writes it

  // 1. refined background points
  if (pat.Bkg_Heights_Refined) {
    // Heights start at slot 14, so five points occupy slots 14 to 18. The cap keeps a larger Nba
    // from running past the slots reserved for points.
    const int last = 13 + std::min(pat.Nba, Max_Bkg_Points);
    const char* head = " => Background Parameters (linear interpolation)  ==>";
    if (out) {
      put(u.out, "(a)", head);
      slot_lines(u.out, "(5x,3g15.6)", pat, 14, last, true);
    }
    if (sum) {
      put(u.sum, "(a)", head);
      slot_lines(u.sum, "(29x,2g15.6)", pat, 14, last, false);
    }
  }
  // 2. polynomial
  if (nba == 0 || nba == -1 || nba == -3) {
    // Slots 14 to 19 hold six coefficients; model -3 extends them to twelve, up to slot 25. Model
    // -1 passes through here as well and then adds its Debye block below.
    const char* head = " => Background Polynomial Parameters ==>";
    if (out) {
      put(u.out, "(a)", head);
      slot_lines(u.out, "(5x,3g12.5)", pat, 14, nba == -3 ? 25 : 19, true);
    }
    if (sum) {
      put(u.sum, "(a)", head);
      slot_lines(u.sum, "(29x,2g12.5)", pat, 14, nba == -3 ? 25 : 19, false);
      put(u.sum, "(a)", " ");
    }
    if (rpa) {
      rpa_six(u.rpa, "BACK ", G, 14);
      rpa_six(u.rpa, "SIGM ", S.Slot_Sigma, 14);
      if (nba == -3) {
        // values after BACK, standard deviations after SIGM, as for every model
        rpa_six(u.rpa, "BACK ", G, 20);
        rpa_six(u.rpa, "SIGM ", S.Slot_Sigma, 20);
      }
    }
  }
  // 3. Debye-like terms
  if (nba == -1) {
    if (out) {
      put(u.out, "(/,a,/,/,a,/)", " => Background Debye-Parameters ==>",
          "     Bc       DBc       SBc           d       Dd        Sd");
      // Two runs of six slots are listed side by side: i = 1 pairs slot 26 with slot 32, and i = 6
      // pairs slot 31 with slot 37.
      for (int i = 1; i <= 6; ++i)
        put(u.out, "(3f10.4,2x,3f10.4)", G(25 + i), S.Slot_Shift(25 + i), S.Slot_Sigma(25 + i), G(31 + i),
            S.Slot_Shift(31 + i), S.Slot_Sigma(31 + i));
    }
    if (sum) {
      put(u.sum, "(/,a,/,/,a,/)", " => Background Debye-Parameters ==>",
          "      Bc        SBc            d       Sd");
      for (int i = 1; i <= 6; ++i)
        put(u.sum, "(2f10.4,2x,2f10.4)", G(25 + i), S.Slot_Sigma(25 + i), G(31 + i), S.Slot_Sigma(31 + i));
      put(u.sum, "(a)", " ");
    }
    if (rpa) {
      rpa_six(u.rpa, "BACQ ", G, 26);
      rpa_six(u.rpa, "SIGM ", S.Slot_Sigma, 26);
      rpa_six(u.rpa, "BACD ", G, 32);
      rpa_six(u.rpa, "SIGM ", S.Slot_Sigma, 32);
    }
  }
  // 4, 5. Fourier cosine series, Chebyshev polynomials
  if (nba == -4 || nba == -5) {
    // Both series start at slot 14: 18 cosine coefficients end at 31, 24 Chebyshev coefficients at
    // 37.
    const int last = nba == -4 ? 31 : 37;
    if (out) {
      put(u.out, "(a)", nba == -4 ? " =>  Cosine Fourier Background Parameters ==>"
                                  : " =>  Chebychev Polynomials Background Parameters ==>");
      slot_lines(u.out, "(5x,3g12.5)", pat, 14, last, true);
    }
    if (sum) {
      put(u.sum, "(a)", nba == -4 ? " => Cosine Fourier Background Parameters ==>"
                                  : " => Chebychev Polynomials Background Parameters ==>");
      slot_lines(u.sum, "(29x,2g12.5)", pat, 14, last, false);
      put(u.sum, "(a)", " ");
    }
    if (rpa) {
      rpa_six(u.rpa, "BACK ", G, 14);
      rpa_six(u.rpa, "SIGM ", S.Slot_Sigma, 14);
      rpa_six(u.rpa, "BACK ", G, 20);
      rpa_six(u.rpa, "SIGM ", S.Slot_Sigma, 20);
    }
  }
  // 6. additional background profiles
  if ((pat.MORE & 2) != 0) {
    // Profile coefficients start at slot 291. A count of 0 gives last = 290, so the heading stands
    // without any lines after it. This block depends on a bit of MORE rather than on nba, so it
    // can follow any of the models above.
    const int last = 290 + std::clamp(pat.Pcr.N_Back_Profiles, 0, Max_Back_Profiles);
    const char* head = " => Additional background coefficients (linear combination of user-given profiles)";
    if (out) {
      put(u.out, "(a)", head);
      slot_lines(u.out, "(5x,3f15.6)", pat, 291, last, true);
    }
    if (sum) {
      put(u.sum, "(a)", head);
      slot_lines(u.sum, "(29x,2f15.6)", pat, 291, last, false);
    }
  }
  // 7. transforming coefficients of a background file
  if (nba == 1) {
    // Sets a refined coefficient beyond its bound to 0 instead of its earlier value and leaves its
    // multiplier alone. With bound 0.1, a value of 0.05 shifted by 0.0625 becomes 0.1125 and is
    // reset to 0. The sigma 0.9999 marks the reset in the listings. A NaN fails the comparison and
    // is reset too; unrefined slots are left as given.
    auto check = [&](int k, float bound) {
      if (pat.Pattern_Numbers(k) == 0 || std::fabs(pat.Pattern_Values(k)) <= bound) return;
      pat.Pattern_Values(k) = 0.0f;
      S.Slot_Sigma(k) = 0.9999f;
      record_follows(pat, k);
    };
    // Runs before the listings and outside their flags, so the bounds hold in cycles that list
    // nothing and the printed values are the ones kept. The shift column still shows the shift
    // that was computed.
    check(16, 0.1f);
    check(17, 3.0f);
    if (out) {
      put(u.out, "(/,a)", " => Background transforming coefficients ==>");
      slot_lines(u.out, "(10x,3f16.6)", pat, 14, 17, true);
    }
    if (sum) {
      put(u.sum, "(/,a,/,/,a,/,/,4(f14.5),/,4(f14.5))", " => Background transforming coefficients  ==>",
          "         a/Sa          b/Sb          c/Sc          d/Sd ", G(14), G(15), G(16), G(17), S.Slot_Sigma(14),
          S.Slot_Sigma(15), S.Slot_Sigma(16), S.Slot_Sigma(17));
      put(u.sum, "(a)", " ");
    }
    if (rpa) {
      // Four numbers under a six-number format: output stops at the first descriptor left without
      // a value.
      put(u.rpa, "(a,6g12.4)", "BACT ", G(14), G(15), G(16), G(17));
      put(u.rpa, "(a,6g12.4)", "SIGM ", S.Slot_Sigma(14), S.Slot_Sigma(15), S.Slot_Sigma(16), S.Slot_Sigma(17));
    }
  }
}

void Laue_Global_Results(int p, const Job_Model_Type& job) {
  const auto& S = Shift_Results;
  const auto& u = S.units;
  const auto& pat = job.Patterns(p);
  const auto& L = pat.Laue;
  const auto& G = pat.Pattern_Values;
  const auto& sh = S.Slot_Shift;
  const auto& sg = S.Slot_Sigma;
  // The selectors decide how slots are read, so with all three at 0 there is nothing to interpret
  // and a single notice replaces the heading.
  if (L.Abs_Model == 0 && L.Inc_Spect == 0 && L.Det_Eff == 0) {
    const char* t = " => Information about Monochromatic multiphasic single crystals: NO GLOBAL PARAMETERS";
    if (S.Cycle_Listing) put(u.out, "(a)", t);
    if (S.Full_Listing) put(u.sum, "(a)", t);
  } else {
    if (S.Cycle_Listing) put(u.out, "(a,/)", " => Global parameters of Laue pattern");
    if (S.Full_Listing) put(u.sum, "(a,/)", " => Global parameters of Laue pattern");
  }
  // Everything below needs the cycle listing, including the summary copies of the spectrum. With
  // Full_Listing alone, only the heading above is written.
  if (!S.Cycle_Listing) return;
  std::vector<io::FmtArg> a;
  // incident spectrum
  if (L.Inc_Spect == 1) {
    const char* t = " => Chebychev coefficients for modelling the incident spectrum (up to 60 values) ";
    put(u.out, "(a)", t);
    // Slots 41 to 100 are flattened into 180 numbers; the format is reused, three numbers at a
    // time, until the list is exhausted.
    for (int k = 41; k <= 100; ++k) a.emplace_back(G(k)), a.emplace_back(sh(k)), a.emplace_back(sg(k));
    if (io::unit_connected(u.out)) io::write_formatted(u.out, "((1x,3f12.5,/))", a);
    if (S.Full_Listing) {
      put(u.sum, "(a)", t);
      // The list is shared with the full listing above, so it must be emptied before the narrower
      // value and sigma pairs are collected.
      a.clear();
      for (int k = 41; k <= 100; ++k) a.emplace_back(G(k)), a.emplace_back(sg(k));
      if (io::unit_connected(u.sum)) io::write_formatted(u.sum, "((1x,2f12.5,/))", a);
    }
  } else if (L.Inc_Spect != 0 && L.Inc_Spect != 2) {
    // Here Inc_Spect is itself the number of points: 3 lists slots 41 to 43 against Bkg_Pos 1 to
    // 3. The limit of 260 ends at slot 300, the last global slot, and a negative selector gives no
    // rows. Selector 2 is kept out of this branch and lists no coefficients.
    const int n = std::clamp(L.Inc_Spect, 0, std::min(260, Max_Bkg_Points));
    const char* t = " =>  Histogram coefficients for interpolating the incident spectrum ";
    put(u.out, "(a)", t);
    put(u.out, "(a)", "    Wavelength       Flux          Shift          Sigma ");
    for (int i = 1; i <= n; ++i) put(u.out, "(4f15.5)", pat.Bkg_Pos(i), G(40 + i), sh(40 + i), sg(40 + i));
    if (S.Full_Listing) {
      put(u.sum, "(a)", t);
      a.clear();
      for (int i = 1; i <= n; ++i) a.emplace_back(pat.Bkg_Pos(i)), a.emplace_back(G(40 + i)), a.emplace_back(sg(40 + i));
      if (n > 0 && io::unit_connected(u.sum)) io::write_formatted(u.sum, "(3f15.5,/)", a);
    }
  }
  // six slots from k: values, shifts, sigmas
  auto rows = [&](int k, bool first_blank) {
    // Writes to the cycle listing only, which is why absorption and detector coefficients do not
    // reach the summary.
    put(u.out, first_blank ? "(/,a,6f12.5)" : "(a,6f12.5)", " Values: ", G(k), G(k + 1), G(k + 2), G(k + 3), G(k + 4), G(k + 5));
    put(u.out, "(a,6f12.5)", " Shifts: ", sh(k), sh(k + 1), sh(k + 2), sh(k + 3), sh(k + 4), sh(k + 5));
    put(u.out, "(a,6f12.5)", " Sigmas: ", sg(k), sg(k + 1), sg(k + 2), sg(k + 3), sg(k + 4), sg(k + 5));
  };
  // absorption
  if (L.Abs_Model == 1) {
    // Model 1 uses slots 13 to 40: four exponential coefficients, then twelve for each of the two
    // variables.
    put(u.out, "(a)", " => Coefficients for modelling the absorption correction");
    put(u.out, "(a)", " ->  A, B, C, D coefficients (exponential) ");
    put(u.out, "(4f12.5)", G(13), G(14), G(15), G(16));
    put(u.out, "(a)", " -> Absorption Chebychev coefficients for horizontal variable ");
    rows(17, true), rows(23, true);
    put(u.out, "(a)", " -> Absorption Chebychev coefficients for vertical variable ");
    rows(29, true), rows(35, true);
    put(u.out, "(a)", " ");
  } else if (L.Abs_Model == 2) {
    put(u.out, "(a)", " ");
    put(u.out, "(a)", " -> Absorption Coefficients for pseudo-spherical correction ");
    // Model 2 reads slots 13 to 18, the same slots that model 1 uses for other coefficients, so
    // their meaning depends on Abs_Model.
    rows(13, false);
  }
  // detector efficiency
  if (L.Det_Eff == 1) {
    put(u.out, "(a)", " ");
    put(u.out, "(a)", " -> Detector Efficiency correction coefficients ");
    if (pat.Job == 0 || pat.Job == 2) put(u.out, "(a)", "    The First coefficient is the synchrotron polarisation: rho ");
    rows(1, true), rows(7, true);
  }
}

// The order of the stages matters: slots move first, derived values and bound checks follow, and
// each quantity is listed after its check so that the printed value is the one kept. Shifts,
// derived values and checks do not depend on the listing flags.
void Pattern_Shift_Results(int cycle, const Pattern_Step_Hooks& hooks, Job_Model_Type& job) {
  auto& S = Shift_Results;
  const auto& u = S.units;
  const float R_gl = job.Options.Relax(4);
  for (int p = 1; p <= job.Patterns.size(); ++p) {
    auto& pat = job.Patterns(p);
    // Integrated patterns are skipped before their slots move, except Uni 10 ones, whose global
    // slots are still refined.
    if (pat.Pattern_Flag != 1 || (Integrated_Pattern(job, p) && pat.Uni != 10)) continue;
    auto& G = pat.Pattern_Values;
    // 2. shifts of the slots
    for (int k = 1; k <= N_Pattern_Params; ++k) {
      Slot_Before(k) = G(k);
      // Cleared for each slot, so a slot that makes no record cannot inherit the mark of the one
      // before it.
      bool rec = false;
      Shift_Refined_Value(G(k), pat.Pattern_Numbers(k), pat.Pattern_Codes(k), R_gl, S.Slot_Shift(k), S.Slot_Sigma(k), job,
                          &rec);
      Slot_Recorded(k) = rec;
    }
    // 3. heading
    if (S.Cycle_Listing) put(u.out, "(/,a,i3,/)", " ==> GLOBAL PARAMETERS FOR PATTERN#", p);
    if (S.Full_Listing) put(u.sum, "(/,a,i3,/)", " ==> GLOBAL PARAMETERS FOR PATTERN#", p);
    // 4. Laue and single-crystal patterns end here
    if (pat.Uni == 10) {
      if (hooks.laue_results) {
        hooks.laue_results(p, cycle);
      } else {
        Laue_Global_Results(p, job);
      }
      // Leaves before the wavelength, background and instrument stages, which would read the same
      // slot numbers with other meanings, and before the reliability factors.
      continue;
    }
    const bool refined9 = pat.Pattern_Numbers(9) != 0, refined13 = pat.Pattern_Numbers(13) != 0;
    // 5.1 wavelength and ratio
    if (refined9 && G(9) > 0.0f) pat.Pattern_Lambda(1) = pat.Pattern_Lambda(2) = G(9);
    if (refined13 && G(13) > 0.0f) pat.Ratio(2) = G(13);
    // 5.2 listing
    if (S.Cycle_Listing) {
      put(u.out, "(/,\" => Zero-point: \",3f10.4)", G(1), S.Slot_Shift(1), S.Slot_Sigma(1));
      if (refined9) put(u.out, "(a,3f10.6)", " => Refined wavelength: ", G(9), S.Slot_Shift(9), S.Slot_Sigma(9));
      if (refined13)
        put(u.out, "(a,3f10.6)", " => Refined ratio(Lamba2/Lambda1): ", G(13), S.Slot_Shift(13), S.Slot_Sigma(13));
    }
    // 5.3 microabsorption
    const bool micro = (pat.MORE & 1) != 0;
    if (micro) {
      // Checked on the value after any box limits, and restored from Slot_Before rather than by
      // subtracting the shift: 0.9 offered 0.5 but held at 1.2 returns to 0.9, not to 0.7. The
      // warning is written even in a cycle without a listing.
      if (G(10) > 1.0f) {
        take_back(pat, 10);
        Show_Message(" Warning! Microabsorption parameter P0 > 1, fixed to previous value !");
        put(u.out, "(/,a,/,a)", " ----> Warning! Microabsorption parameter P0 >1 !",
            "       Program is fixing P0 to previous value (s.d. unreliable)");
      }
      for (int k = 10; k <= 12; ++k) {
        if (G(k) < 0.0f) {
          take_back(pat, k);
          Show_Message(" Warning! Some microabsorption parameter < 0");
          Show_Message(" Program is fixing such parameters to previous values! ");
          put(u.out, "(/,a,/,a)", " ----> Warning! Some microabsorption parameter is negative!",
              "    Program is fixing such parameters to previous values (s.d. unreliables)");
          // Only the first negative parameter goes back in a call. If slots 10 and 11 are both
          // negative, slot 10 is restored and slot 11 keeps its negative value.
          break;
        }
      }
      // Placed after the take-backs, so the values are the kept ones; the shift and sigma beside
      // them are still those of the rejected move.
      if (S.Cycle_Listing) {
        put(u.out, "(/,a,/,3(1x,3f12.5,/))", " => Microabsorption parameters ==> ", G(10), S.Slot_Shift(10),
            S.Slot_Sigma(10), G(11), S.Slot_Shift(11), S.Slot_Sigma(11), G(12), S.Slot_Shift(12), S.Slot_Sigma(12));
      }
    }
    // 5.4 summary
    if (S.Full_Listing) {
      put(u.sum, "(/,\" => Zero-point: \",2f10.4)", G(1), S.Slot_Sigma(1));
      if (refined9) put(u.sum, "(a,2f10.6)", " => Refined wavelength: ", G(9), S.Slot_Sigma(9));
      if (refined13) put(u.sum, "(a,2f10.6)", " => Refined ratio(Lamba2/Lambda1): ", G(13), S.Slot_Sigma(13));
      if (micro) {
        put(u.sum, "(/,a,/,3(29x,2f12.5,/))", " => Microabsorption parameters ==> ", G(10), S.Slot_Sigma(10), G(11),
            S.Slot_Sigma(11), G(12), S.Slot_Sigma(12));
      }
    }
    // 5.5 parameter file
    if (S.Full_Listing && job.Options.Rpa > 0) {
      put(u.rpa, "(a,2f10.5)", "ZERO ", G(1), S.Slot_Sigma(1));
      if (refined9) put(u.rpa, "(a,2f10.5)", "LAMB ", G(9), S.Slot_Sigma(9));
      if (micro)
        put(u.rpa, "(a,6f10.5)", "MICR ", G(10), S.Slot_Sigma(10), G(11), S.Slot_Sigma(11), G(12), S.Slot_Sigma(12));
    }
    // 5.6 background
    Background_Results(p, job);
    // 5.7 instrument constants
    if (pat.Uni == 1) {
      const char* t1 = " => T.O.F.- dtt1 (    TOFo=dtt1*dsp    ):";
      const char* t2 = " => T.O.F.- dtt2 (TOF=TOFo+dtt2*dsp*dsp):";
      if (S.Cycle_Listing) {
        put(u.out, "(/,a,3f10.2)", t1, G(2), S.Slot_Shift(2), S.Slot_Sigma(2));
        put(u.out, "(a,3f10.2)", t2, G(3), S.Slot_Shift(3), S.Slot_Sigma(3));
      }
      if (S.Full_Listing) {
        put(u.sum, "(/,a,2f10.2)", t1, G(2), S.Slot_Sigma(2));
        put(u.sum, "(a,2f10.2)", t2, G(3), S.Slot_Sigma(3));
      }
      // The slots are offsets from the IRF constants: an offset of 1.5 on 7000 gives 7001.5. The
      // sum is rebuilt from both parts each time, so repeated cycles do not accumulate.
      pat.Dtt1 = G(2) + pat.Pcr.IRF_Dtt1;
      pat.Dtt2 = G(3) + pat.Pcr.IRF_Dtt2;
      if (pat.Npr == 10) {
        static constexpr const char* texts[5] = {
            " => T.O.F.- Zero-Thermal component      :", " => T.O.F.- dtt1t(    TOFo=dtt1t*dsp   ):",
            " => T.O.F.- dtt2t(TOF= TOFo - dtt2t/dsp):", " => T.O.F.- X-cross-over (in 1/dsp)     :",
            " => T.O.F.- Width of cross-over in  dsp :"};
        // Slot k takes label k - 4. Slots 4 to 8 are all listed, but only 5 and 6 feed constants
        // copied below.
        for (int k = 4; k <= 8; ++k) {
          if (S.Cycle_Listing) put(u.out, "(a,3f10.4)", texts[k - 4], G(k), S.Slot_Shift(k), S.Slot_Sigma(k));
        }
        for (int k = 4; k <= 8; ++k) {
          if (S.Full_Listing) put(u.sum, "(a,2f10.4)", texts[k - 4], G(k), S.Slot_Sigma(k));
        }
        pat.Dtt1t = G(5) + pat.Pcr.IRF_Dtt1t;
        pat.Dtt2t = G(6) + pat.Pcr.IRF_Dtt2t;
      }
    } else if (pat.Uni == 2) {
      const char* t1 = " => Energy-StE1 (       Eo=StE1*s       ):";
      const char* t2 = " => Energy-StE2 (E(Kev)=Eo(Kev)+StE2*s^2):";
      if (S.Cycle_Listing) {
        put(u.out, "(/,a,3f12.5)", t1, G(2), S.Slot_Shift(2), S.Slot_Sigma(2));
        put(u.out, "(a,3f12.5)", t2, G(3), S.Slot_Shift(3), S.Slot_Sigma(3));
      }
      if (S.Full_Listing) {
        put(u.sum, "(/,a,2f12.5)", t1, G(2), S.Slot_Sigma(2));
        put(u.sum, "(a,2f12.5)", t2, G(3), S.Slot_Sigma(3));
      }
      // Energy patterns reuse the same two constants and the same offset rule as time of flight,
      // with other units in the listing.
      pat.Dtt1 = G(2) + pat.Pcr.IRF_Dtt1;
      pat.Dtt2 = G(3) + pat.Pcr.IRF_Dtt2;
    } else {
      // In the remaining patterns slots 2 and 3 are angular shift parameters; nothing is copied
      // from them here, and Alt_Angle_Form changes only the label of the first.
      const char* t1 = pat.Pcr.Alt_Angle_Form ? " => Cos(2theta)-shift parameter : " : " => Cos( theta)-shift parameter : ";
      const char* t2 = " => Sin(2theta)-shift parameter : ";
      if (S.Cycle_Listing) {
        put(u.out, "(/,a,3f8.4)", t1, G(2), S.Slot_Shift(2), S.Slot_Sigma(2));
        put(u.out, "(a,3f8.4)", t2, G(3), S.Slot_Shift(3), S.Slot_Sigma(3));
      }
      if (S.Full_Listing) {
        put(u.sum, "(a,2f8.4)", t1, G(2), S.Slot_Sigma(2));
        put(u.sum, "(a,2f8.4)", t2, G(3), S.Slot_Sigma(3));
      }
    }
    // 5.8 reliability factors
    if (hooks.r_factors) {
      hooks.r_factors(p, cycle);
    } else if (p <= Pattern_Fit_Statistics.size()) {
      Reliability_Listing lst;
      lst.out = u.out, lst.sum = u.sum, lst.rpa = u.rpa;
      lst.n_refined = Run_Arrays.Param.N_Refined;
      lst.n_patterns = job.Patterns.size();
      lst.ncy = job.Options.NCY;
      lst.condition = S.Condition;
      lst.rpa_lines = job.Options.Rpa > 0;
      Pattern_Reliability_Factors(p, S.Cycle_Listing, S.Full_Listing, cycle, S.Method_Label(p), lst);
    }
  }
}

}  // namespace refine
