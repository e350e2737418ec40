/*
 * Applies the solution of one least-squares cycle to the job model and writes the listings that go
 * with it. Apply_Shifts_And_List_Results drives the cycle: it resets the shared state, goes
 * through the phases, then the patterns, and closes with restraints, chi-square and R-factors. A
 * refined slot reaches its shift through its parameter number n and multiplier m, reading VX(n)
 * and the diagonal RJAC(n, n) from Run_Arrays. The shifted value is then recorded under n, and the
 * closing step reads these records back. Shift_Results carries the listing flags, units, counters
 * and display factors between the steps, so the order of the calls matters.
 */
#include "refine_lsq_shifts.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "korv_checked_numbers.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "refine_codewords.h"
#include "refine_lsq_atom_blocks.h"
#include "refine_lsq_limits.h"
#include "refine_lsq_magnetic_results.h"
#include "refine_lsq_restraints.h"
#include "refine_lsq_statistics.h"
#include "refine_lsq_profile_results.h"
#include "refine_messages.h"
#include "refine_run_arrays.h"

namespace refine {

// One global state shared by all steps of a cycle. Begin_Shift_Results resets the listing flags,
// counters and record marks, but leaves the units and the chi-square values as the caller set
// them.
Shift_Results_State Shift_Results;

namespace io = korv::io;

namespace {

template <class... A>
void put(int unit, std::string_view format, const A&... a) {
  // A unit of zero or less, or one not connected, drops the output silently, so callers need no
  // test of their own; units set to -1 mute the listings while the shifts are still applied.
  if (unit > 0 && io::unit_connected(unit)) io::write_fmt(unit, format, a...);
}

// A standard deviation in units of the last decimal of its value, truncated
// towards zero, in the layout's field of w columns (stars when it does not
// fit).
std::string deviation_text(double units, int w) {
  const int n = korv::Clamped_Int(std::trunc(units), INT_MIN, INT_MAX, 0);
  return io::fmt("(i" + std::to_string(w) + ")", n);
}

// The first n characters of a text, blank-padded.
std::string head_of(const std::string& s, int n) { return korv::fixed_text(s, static_cast<std::size_t>(n)); }

// Tells whether the phase goes through the magnetic step. The sign of Jbt counts for 6 alone: -6
// qualifies and +6 does not, while 1, 5, 10 and 15 are compared by absolute value. Kind 10 needs
// Isy = 2 or a nonzero magmat, kind 15 a nonzero magmat.
bool moment_phase(const Refine_Phase_Type& ph, int magmat) {
  const int j = std::abs(ph.Jbt);
  const bool magnetic_flag = (j == 10 && ph.Isy == 2) || ph.Jbt == -6;
  return j == 1 || j == 5 || magnetic_flag || ((j == 10 || j == 15) && magmat != 0);
}

// Atoms of all phases lie in one array, phase after phase. With 3 and 4 atoms in the first two
// phases the third has offset 7, and its first atom is Atoms(8). Excluded phases count too, as
// their atoms keep their places.
int atom_offset_of(const Job_Model_Type& job, int iph) {
  int off = 0;
  for (int e = 1; e < iph && e <= job.Phases.size(); ++e) off += job.Phases(e).Nat;
  return off;
}

// Reads a zero-based vector with a 1-based index and gives the default outside it, so a context
// whose vectors are empty is valid input.
template <class T>
T at_or(const std::vector<T>& v, int i, T dflt) {
  return i >= 1 && i <= static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i - 1)] : dflt;
}

}  // namespace

// True for a pattern with its own Int flag, and for pattern 1 when Cry is positive. Such patterns
// get no profile fit statistics and no Fourier-filtered background here.
bool Integrated_Pattern(const Job_Model_Type& job, int p) {
  return job.Patterns(p).Int != 0 || (p == 1 && job.Options.Cry > 0);
}

// Moves v by the shift of parameter n and returns true, or leaves v alone and returns false with
// shift and sigma zero when n names no refined parameter. Several slots may share one n with
// different m, so they move together in the ratio of their multipliers.
bool Shift_Value(float& v, int n, float m, float R, float& shift, float& sigma, const Job_Model_Type& job) {
  auto& P = Run_Arrays.Param;
  // The bounds of VX and RJAC are tested beside N_Refined because both are indexed by n just
  // below.
  if (n <= 0 || n > P.N_Refined || n > P.VX.size() || n > Run_Arrays.RJAC.extent(1)) {
    shift = 0.0f;
    sigma = 0.0f;
    return false;
  }
  // The diagonal element serves as the variance of parameter n. With RJAC(n, n) = 0.0004 and m =
  // 0.5 sigma is 0.01. The inner fabs keeps a negative diagonal from giving a NaN, the outer one
  // drops the sign of m.
  sigma = std::fabs(m * std::sqrt(std::fabs(static_cast<float>(Run_Arrays.RJAC(n, n)))));
  // The relaxation factor R scales the shift but not sigma: R = 0.5, m = 2 and VX(n) = 0.1 give a
  // shift of 0.1.
  shift = (R * m) * static_cast<float>(P.VX(n));
  // With limits in use, the limit routine takes the place of the plain addition and is handed the
  // counter that Close_Shift_Results tests for its report.
  if (job.Options.Nre != 0) {
    Apply_Shift_In_Limits(v, shift, m, n, Shift_Results.Out_Of_Limits);
  } else {
    v += shift;
  }
  return true;
}

// Keeps one record per parameter and cycle: the first slot with a positive multiplier wins, and
// later slots tied to the same n return false. The value passed must already be shifted, since the
// closing step recovers the old one as VALX - DVX.
bool Record_Parameter(int n, float m, float v, float sigma, float shift) {
  auto& P = Run_Arrays.Param;
  if (n <= 0 || n > P.N_Refined || m <= 0.0f) return false;
  auto& stored = Shift_Results.Param_Stored;
  // Covers a call made before Begin_Shift_Results has sized the marks. Index 0 stays unused, hence
  // the extra element.
  if (static_cast<int>(stored.size()) <= n) stored.resize(static_cast<std::size_t>(P.N_Refined) + 1, false);
  if (stored[static_cast<std::size_t>(n)]) return false;
  P.VALX(n) = v;
  P.SVALX(n) = sigma;
  P.DVX(n) = shift;
  stored[static_cast<std::size_t>(n)] = true;
  return true;
}

// Scaled by 1000 and truncated, 0.999999 gives 999, the largest number that fits the three-column
// deviation field.
void Cap_Listed_Sigma(float& sigma) {
  if (sigma >= 1.0f) sigma = 0.999999f;
}

// Shifts first and records second, so that VALX holds the new value. The flag recorded may be
// null; it is cleared at the start so that an early return reports false.
void Shift_Refined_Value(float& v, int n, float m, float R, float& shift, float& sigma, const Job_Model_Type& job,
                         bool* recorded) {
  if (recorded) *recorded = false;
  if (!Shift_Value(v, n, m, R, shift, sigma, job)) return;
  const bool r = Record_Parameter(n, m, v, sigma, shift);
  if (recorded) *recorded = r;
}

// Has to run before any shift of the cycle: marks left from the previous cycle would make
// Record_Parameter refuse the new values.
void Begin_Shift_Results(int cycle, int status, const Shift_Results_Hooks& hooks, const Job_Model_Type& job) {
  auto& S = Shift_Results;
  auto& P = Run_Arrays.Param;
  const auto& opt = job.Options;
  const int npatt = job.Patterns.size();
  S.Method_Label = korv::Array1<std::string>(std::max(npatt, 1), "L.S.");
  S.Param_Stored.assign(static_cast<std::size_t>(std::max(P.N_Refined, 0)) + 1, false);
  S.Out_Of_Limits = 0;
  // The value -1 means that no phase has been handled yet; the closing step tests for it.
  S.Last_Phase_Kind = -1;
  S.Kvec_Shifted.assign(static_cast<std::size_t>(std::max(job.Phases.size(), 0)) + 1, false);
  if (opt.Nre != 0 && P.N_Refined >= 1)
    for (int i = 1; i <= P.N_Refined && i <= P.IANA.size(); ++i) P.IANA(i) = 0;
  for (int p = 1; p <= npatt; ++p) {
    const auto& pat = job.Patterns(p);
    if (pat.Pattern_Flag == 1 && pat.Iwg == 1) S.Method_Label(p) = "M.L.";
  }
  // The full listing comes at the last allowed cycle or at status 123, the code for convergence.
  // As it also switches on the cycle listing, Full_Listing implies Cycle_Listing.
  S.Full_Listing = cycle == opt.NCY || status == 123;
  S.Cycle_Listing = S.Full_Listing || opt.Sho == 0;
  const auto& u = S.units;
  if (S.Cycle_Listing) put(u.out, "(\" \",120(\"+\"),/,/,a,i4)", " => CYCLE No.: ", cycle);
  if (status == 123) {
    Show_Message(" ");
    Show_Message_Int(" Convergence reached at this CYCLE !!!!: CYCLE No.", cycle, 0.0f, 1);
    put(u.out, "(a,/,a)", " =>  Convergence reached at this CYCLE !!!!", " =>  Parameter shifts set to zero");
  }
  if (S.Full_Listing) {
    put(u.sum, "(/,a,/)", " ==> RESULTS OF REFINEMENT:");
    put(u.sum, "(/,a,i4,/)", " => No. of fitted parameters: ", P.N_Refined);
  }
  if (opt.Cry == 0) {
    for (int p = 1; p <= npatt; ++p) {
      const auto& pat = job.Patterns(p);
      if (pat.Pattern_Flag != 1 || Integrated_Pattern(job, p)) continue;
      // A hook replaces the built-in statistics, which otherwise run for patterns that have an
      // entry in Pattern_Fit_Statistics.
      if (hooks.fit_statistics) {
        hooks.fit_statistics(p);
      } else if (p <= Pattern_Fit_Statistics.size()) {
        Expected_Reliability_Factors(p, P.N_Refined, npatt);
      }
    }
  }
}

// Shifts the atoms of one phase in place, then its further blocks, magnetic and profile
// parameters. The shifts are applied whether or not anything is listed.
void Phase_Shift_Results(int iph, const Phase_Result_Context& ctx, const Shift_Results_Hooks& hooks,
                         Job_Model_Type& job) {
  auto& S = Shift_Results;
  const auto& u = S.units;
  auto& ph = job.Phases(iph);
  const auto& opt = job.Options;
  const int J = ph.Jbt, aJ = std::abs(J);
  const int off = atom_offset_of(job, iph);
  const int npatt = job.Patterns.size();

  // Overwritten by each phase, so the last one handled decides the R-factor step at the close.
  S.Last_Phase_Kind = (aJ == 2 || aJ == 3) ? 1 : 0;
  // 1. display factors: the layer axis takes the supercell order
  S.Display_Factor = korv::Vec<float, 5>{{1, 1, 1, 1, 1}};
  // These factors scale printed numbers and leave the stored coordinates alone. With Layer_Axis 3
  // and Layer_Order 2, a stored z of 0.25 is listed as 0.5, while the .rpa file gets 0.25.
  if (ph.Layer_Axis >= 1 && ph.Layer_Axis <= 3 && ph.Pcr.Layer_Order != 0)
    S.Display_Factor(ph.Layer_Axis) = static_cast<float>(ph.Pcr.Layer_Order);

  // 2. flags of the phase
  const bool moments = moment_phase(ph, at_or(ctx.MagMat, iph, 0));
  const bool structure = aJ != 2 && aJ != 3;
  int complex_moments = 0;
  bool third_kind = false;
  if (moments) {
    // A negative Jbt sets the flag for the whole phase; -6 is left out because there the decision
    // depends on Values(12) of its atoms.
    if (J < 0 && J != -6) complex_moments = 1;
    for (int m = 1; m <= ph.Nat && off + m <= job.Atoms.size(); ++m) {
      const auto& at = job.Atoms(off + m);
      if (J == -6 && at.Values(12) > 1.0f) complex_moments = 1;
      if (at.N_t == 3) {
        third_kind = true;
        break;
      }
    }
  }

  // 3. heading in the listing
  if (S.Cycle_Listing) {
    put(u.out, "(\" \",87(\"-\"),/,a,i2,a,a70,/,\" \",87(\"-\"))", " => Phase ", iph, " Name: ",
        head_of(ph.Phase_Name, 70));
    if (structure) {
      if (aJ == 4) {
        put(u.out, "(a,/,/,3a,/)", " => New parameters, shifts, and standard deviations",
            " Atom        x1     dx1     sx1       y2     dy2     sy2       ",
            "z3     dz3     sz3       b4     db4     sb4     o5     do5     so5",
            "          Thet7     dP7     sT7     Phi8     dP8     sP8");
      } else {
        put(u.out, "(a,/,/,3a,/)", " => New parameters, shifts, and standard deviations",
            " Atom        x       dx      sx       y       dy      sy       ",
            "z       dz      sz       B       dB      sB", "      occ.    docc.   socc.");
      }
    }
  }

  // 4. heading in the summary and the .rpa file
  if (S.Full_Listing) {
    const std::string dashes(78, '-');
    put(u.sum, "(/,a,/,a,i2,1x,a40,a20,/,a,/)", dashes, " => Phase No. ", iph, head_of(ph.Phase_Name, 40),
        head_of(ph.Space_Group_Symbol, 20), dashes);
    for (int p = 1; p <= npatt; ++p) {
      const auto& pat = job.Patterns(p);
      if (pat.Pattern_Flag != 1 || iph > pat.Phase.size() || pat.Phase(iph).Contribution == 0) continue;
      const auto& pp = pat.Phase(iph);
      // integrated intensities: the reflections read for the phase, of one
      // wavelength; otherwise those generated, "/2" for a doublet
      const int read = Integrated_Pattern(job, p) && p <= ph.Pattern.size() ? ph.Pattern(p).Int_NRef : 0;
      int nref = pp.Phase_Ref_Count;
      // In this table the pattern index runs fastest: with 2 patterns, phase 3 and pattern 1 are
      // at (3 - 1) * 2 + 1 = 5. A missing entry leaves the phase's own count.
      if (std::abs(pp.Irf) == 4) nref = at_or(ctx.Ref_Count_Irf4, (iph - 1) * npatt + p, nref);
      if (read > 0) nref = read;
      const bool doublet = read == 0 && std::fabs(pat.Pattern_Lambda(1) - pat.Pattern_Lambda(2)) > 1.0e-6f;
      const char* suffix = doublet ? "/2" : "  ";
      put(u.sum, "(a,i3,a,i6,a,/)", " =>  No. of reflections for pattern#: ", p, ":", nref, suffix);
    }
    if (opt.Rpa > 0) {
      // the phase number in one column (phases 10 on show "*")
      put(u.rpa, "(a,i1,1x,a30)", "PHAS", iph, head_of(ph.Phase_Name, 30));
      put(u.rpa, "(a,a20)", "SPGR ", head_of(ph.Space_Group_Symbol, 20));
      put(u.rpa, "(a,i4)", "NATM ", ph.Nat);
      const int cls = iph <= Codeword_State.Atom_Line_Kind.size() ? Codeword_State.Atom_Line_Kind(iph) : 0;
      put(u.rpa, "(a,4i4)", "COND ", ph.Jbt, cls, ph.Str, ph.Furth);
    }
    // 5. atom-table heading
    if (structure) {
      if (aJ == 4) {
        put(u.sum, "(/,a,/)", "   ==> ATOM PARAMETERS (Rigid Body description) :");
        put(u.sum, "(a)", "  Name      x1      sx1     y2    sy2      z3    sz3     b4  sb4    o5   so5   Mult");
        put(u.sum, "(a)", "            Thet7   sT7    Phi8   sP8");
      } else {
        put(u.sum, "(/,a,/)", " ==> ATOM PARAMETERS:");
        put(u.sum, "(a)", "  Name      x     sx       y     sy       z      sz      B   sB   occ. socc.  Mult");
      }
    }
  }

  // 6. the atom table
  const float R_at = opt.Relax(1);
  // Phases with moments have slots 1 to 5 shifted here, others all 8. Kind 4 is never a moment
  // phase, so the slots 7 and 8 it prints below are always fresh.
  const int K = moments ? 5 : 8;
  auto& shift = S.Slot_Shift;
  auto& sig = S.Slot_Sigma;
  const auto& df = S.Display_Factor;
  for (int m = 1; m <= ph.Nat && off + m <= job.Atoms.size(); ++m) {
    auto& at = job.Atoms(off + m);
    for (int k = 1; k <= K; ++k) {
      Shift_Refined_Value(at.Values(k), at.Numbers(k), at.Codes(k), R_at, shift(k), sig(k), job);
      // Capping follows the recording, so SVALX keeps the full sigma and the cap affects the
      // listed one.
      Cap_Listed_Sigma(sig(k));
    }
    if (S.Full_Listing && structure && opt.Rpa > 0) {
      put(u.rpa, "(a,a,5f10.5,2i3,i5)", "ATOM ", at.Label, at.Values(1), at.Values(2), at.Values(3), at.Values(4),
          at.Values(5), at.In, at.Fin, at.Spc);
      put(u.rpa, "(a,5f10.5)", "SIGM     ", sig(1), sig(2), sig(3), sig(4), sig(5));
    }
    if (S.Cycle_Listing) {
      auto v = [&](int k) { return at.Values(k) * df(k); };
      auto d = [&](int k) { return shift(k) * df(k); };
      auto e = [&](int k) { return sig(k) * df(k); };
      put(u.out, "(1x,a,2x,5(3f8.5,1x))", at.Label, v(1), d(1), e(1), v(2), d(2), e(2), v(3), d(3), e(3), v(4), d(4),
          e(4), v(5), d(5), e(5));
      if (aJ == 4) {
        // The angles in slots 7 and 8 are converted from radians to degrees for printing; the
        // stored values do not change.
        const bool deg = at_or(ctx.Degree_Flag, off + m, 0) > 0;
        const double c = deg ? 180.0 / 3.14159265358979323846 : 1.0;
        put(u.out, deg ? "(1x,8x,2(3f8.3,1x))" : "(1x,8x,2(3f8.5,1x))", at.Values(7) * c, shift(7) * c, sig(7) * c,
            at.Values(8) * c, shift(8) * c, sig(8) * c);
      }
    }
    if (S.Full_Listing && structure) {
      // Sigma is given in units of the fifth decimal: 0.001234 with a display factor of 1 becomes
      // 123.4 and prints as 123. The display factor enters here so that sigma matches the scaled
      // coordinate.
      auto i5 = [&](int k) { return deviation_text(static_cast<double>(sig(k) * 1.0e5f * df(k)), 4); };
      // Slots 4 and 5 print three decimals, hence the factor 1000. They need no display factor, as
      // it can differ from 1 in slots 1 to 3 only.
      auto i3 = [&](int k) { return deviation_text(static_cast<double>(sig(k) * 1.0e3f), 3); };
      put(u.sum, "(1x,a,1x,3(f8.5,\"(\",a,\") \"),2(f6.3,\"(\",a,\") \"),i4)", at.Label, df(1) * at.Values(1), i5(1),
          df(2) * at.Values(2), i5(2), df(3) * at.Values(3), i5(3), at.Values(4), i3(4), at.Values(5), i3(5), at.Mult);
      if (aJ == 4) {
        if (at_or(ctx.Degree_Flag, off + m, 0) > 0) {
          const double c = 180.0 / 3.14159265358979323846;
          put(u.sum, "(a,2(f8.3,a,i4,a))", "        ", at.Values(7) * c, "(", static_cast<int>(sig(7) * 1000.0 * c),
              ") ", at.Values(8) * c, "(", static_cast<int>(sig(8) * 1000.0 * c), ") ");
        } else {
          put(u.sum, "(a,2(f8.5,a,i4,a))", "        ", at.Values(7), "(", static_cast<int>(sig(7) * 1.0e5f), ") ",
              at.Values(8), "(", static_cast<int>(sig(8) * 1.0e5f), ") ");
        }
      }
    }
  }

  // 7-9. further blocks, magnetic results, profile results
  if (hooks.further_blocks) {
    hooks.further_blocks(iph, off);
  } else {
    const int cls = iph <= Codeword_State.Atom_Line_Kind.size() ? Codeword_State.Atom_Line_Kind(iph) : 0;
    if (structure && aJ == 15 && ph.DepMat != 0) Displacement_Wave_Block(iph, off, job);
    // Kind 4 takes the rigid-body block and other kinds the anisotropic one, so at most one of the
    // two runs for a phase.
    const bool second_block = structure && (cls == 1 || cls == 3 || cls == 4 || third_kind);
    if (second_block && aJ != 4) Anisotropic_Atom_Block(iph, off, hooks.thermal_ellipsoids, job);
    if (second_block && aJ == 4) Rigid_Body_Internal_Block(iph, off, ctx.Degree_Flag, ctx.Internal_Kind, job);
    // the betas moved once per cycle, by the anisotropic block when it ran
    if (structure && (cls == 3 || cls == 4)) Form_Factor_Block(iph, off, second_block && aJ != 4, job);
    Restraint_Listings(iph, job);
  }
  if (moments && hooks.magnetic_results) {
    hooks.magnetic_results(iph, off, complex_moments != 0);
  } else if (moments) {
    // imaginary parts are listed when the phase's atom layout says its
    // atoms carry them (code 2)
    const bool imaginary =
        iph <= Codeword_State.Atom_Line_Kind.size() && Codeword_State.Atom_Line_Kind(iph) == 2;
    Magnetic_Shifts_Results(ph.Nat, iph, off, complex_moments, S.Cycle_Listing, S.Full_Listing, imaginary, job);
  }
  for (int p = 1; p <= npatt; ++p) {
    const auto& pat = job.Patterns(p);
    if (pat.Pattern_Flag != 1 || iph > pat.Phase.size() || pat.Phase(iph).Contribution == 0) continue;
    if (hooks.profile_results) {
      hooks.profile_results(p, iph);
    } else {
      Profile_Shifts_Results(p, iph, job);
    }
  }
}

// Reads VALX, DVX and the limit counter, so the phases and patterns must have been shifted before
// it.
void Close_Shift_Results(int cycle, const Shift_Results_Hooks& hooks, const Job_Model_Type& job) {
  auto& S = Shift_Results;
  const auto& u = S.units;
  const auto& opt = job.Options;
  const auto& P = Run_Arrays.Param;
  const int nli = std::min(opt.NLI, static_cast<int>(opt.Linear_Restraints.size()));
  // A zero denominator gives 0 instead of an infinity in the listing.
  auto ratio = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
  // 1. the general linear restraints
  if (nli > 0 && S.Cycle_Listing) {
    put(u.out, "(/,/,a,/)", " ==> GENERAL LINEAR RESTRAINTS:   Val-obs  Val-calc   diff/sigm");
    for (int i = 1; i <= nli; ++i) {
      const auto& r = opt.Linear_Restraints[static_cast<std::size_t>(i - 1)];
      put(u.out, "(a,a,a,2f10.5,f12.5)", "    Indentifier: ", r.Name, "      ", r.Value, r.Calc,
          r.Sigma > 0.0f ? (r.Value - r.Calc) / r.Sigma : 0.0f);
      const int m = std::clamp(r.N_Coef, 0, Max_Restraint_Coefs);
      // The two blanks at positions 8 and 9 take the repeat count of the coefficient group: three
      // coefficients turn them into " 3", giving 3(f10.5,a,f10.5,a).
      std::string layout = "(a,i2,a,  (f10.5,a,f10.5,a))";
      const std::string count = io::fmt("(i2)", m);
      layout[8] = count[0], layout[9] = count[1];
      std::vector<io::FmtArg> a;
      a.reserve(static_cast<std::size_t>(3 + 4 * m));
      a.emplace_back("    - Equation#"), a.emplace_back(i), a.emplace_back(" -> ");
      // Values from before this cycle's shift: a recorded 1.05 with a shift of 0.05 shows as 1.00.
      std::vector<float> before(static_cast<std::size_t>(m), 0.0f);
      for (int k = 1; k <= m; ++k) {
        const int j = r.Param(k);
        // a term of no refined parameter shows 0
        before[static_cast<std::size_t>(k - 1)] = j >= 1 && j <= P.N_Refined ? P.VALX(j) - P.DVX(j) : 0.0f;
      }
      for (int k = 1; k <= m; ++k) {
        a.emplace_back(r.Coef(k)), a.emplace_back("*"), a.emplace_back(before[static_cast<std::size_t>(k - 1)]);
        a.emplace_back("+");
      }
      std::vector<std::string> rec;
      io::format_records(layout, a, rec);
      std::string line = rec.empty() ? std::string() : rec.front();
      const std::size_t last = korv::len_trim(line);
      // Each term ends in "+", so the last character is cut before the calculated and observed
      // values are added. The test on last keeps an empty line from wrapping the unsigned length.
      line = line.substr(0, last > 0 ? last - 1 : 0) + io::fmt("(2(a,f10.5))", " = ", r.Calc, "        Obs:", r.Value);
      put(u.out, "(a)", line.substr(0, korv::len_trim(line)));
    }
  }
  // 2. the restraint sums
  if (nli > 0) {
    auto sums = [&](int unit) {
      put(unit, "(/,a,/,a,i3,a,g12.3,4x,a,f12.5,/,a,g12.3,/,a,g12.3)", " => Sum Restraints(linear):",
          "         Sum{W(Vobs-Vcal)**2}/", nli, " =", ratio(LR / static_cast<float>(nli), S.Chi2_Cycle), " LR/S2 =",
          ratio(LR, S.Chi2_Sum), "    LR= Chi2*Sum{W(Vobs-Vcal)**2} =", LR, "    S2=      Sum{w(yobs-ycal)**2} =",
          S.Chi2_Sum);
    };
    if (S.Cycle_Listing) sums(u.out);
    if (S.Full_Listing) sums(u.sum);
  }
  // 3. parameters held at their box limits
  if (S.Cycle_Listing && opt.Nre != 0 && S.Out_Of_Limits != 0)
    Report_Out_Of_Limits(S.Full_Listing, S.Out_Of_Limits, u.out, u.sum);
  // 4. the global chi-square
  const char* chi2_text = " => Global user-weigthed Chi2 (Bragg contrib.): ";
  if (S.Cycle_Listing) put(u.out, "(/,a,g10.3)", chi2_text, S.Chi2_Cycle);
  if (S.Full_Listing) put(u.sum, "(/,a,g10.3)", chi2_text, S.Chi2_Cycle);
  // Goes to the messages at every cycle, whatever the listing flags say.
  Show_Message_Int(chi2_text, 0, S.Chi2_Cycle, 2);
  // 5. the phase R-factors
  const bool other_phase = S.Last_Phase_Kind < 0 ? S.Full_Listing : S.Last_Phase_Kind == 0;
  if (!(opt.Opt && other_phase) && hooks.phase_r_factors) hooks.phase_r_factors(S.Cycle_Listing, cycle);
  // 6. the Fourier-filtered backgrounds for the next cycle
  if (opt.Cry == 0 && hooks.fourier_filter) {
    for (int p = 1; p <= job.Patterns.size(); ++p) {
      const auto& pat = job.Patterns(p);
      // The filter is meant for Nba = 2 with a negative Bkg_Sign, the sign being stored apart from
      // the number.
      if (pat.Pattern_Flag != 1 || Integrated_Pattern(job, p) || pat.Nba != 2 || pat.Bkg_Sign >= 0) continue;
      // The size passed is four times the points plus the rounded window: 1000 points and a window
      // of 50.4 give 4 * 1050 = 4200.
      hooks.fourier_filter(p, 4 * (pat.NPTS + static_cast<int>(std::lround(pat.FWINDOW))));
    }
  }
}

// Phases go before patterns, and since the first record of a parameter wins, this order also
// settles which slot represents a parameter shared between them.
void Apply_Shifts_And_List_Results(int cycle, int status, const Phase_Result_Context& ctx,
                                   const Shift_Results_Hooks& hooks, Job_Model_Type& job) {
  Begin_Shift_Results(cycle, status, hooks, job);
  for (int e = 1; e <= job.Options.Nph && e <= job.Phases.size(); ++e) {
    // An excluded phase is neither shifted nor listed in this cycle.
    if (at_or(ctx.Excluded, e, false)) continue;
    Phase_Shift_Results(e, ctx, hooks, job);
  }
  Pattern_Shift_Results(cycle, hooks.pattern, job);
  Close_Shift_Results(cycle, hooks, job);
}

}  // namespace refine
