/*
 * Moves the atom parameters of one phase by the shifts of a least-squares cycle and lists the new
 * values with their shifts and standard deviations, then lists the phase's distance and angle
 * restraints. Each atom block walks the atoms off + 1 to off + Nat, moves its own range of slots
 * through Shift_Refined_Value, and prints from Slot_Shift and Slot_Sigma before the next atom
 * overwrites them. The moves do not depend on the listing flags: Cycle_Listing and Full_Listing
 * decide only what is written to the units out and sum. Slots 13 to 18 belong to both the
 * anisotropic and the form-factor block, so the caller has to tell the second one whether the
 * first has run. The restraint listing changes no parameter.
 */
#include "refine_lsq_atom_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_lsq_ellipsoids.h"
#include "refine_lsq_restraints.h"
#include "refine_lsq_shifts.h"
#include "refine_messages.h"
#include "refine_run_arrays.h"

namespace refine {

namespace io = korv::io;

namespace {

// The callers test the listing flags but not the units, so this guard lets a listing be requested
// while its unit is absent (for example -1) or not connected: the line is then dropped.
template <class... A>
void put(int unit, std::string_view format, const A&... a) {
  if (unit > 0 && io::unit_connected(unit)) io::write_fmt(unit, format, a...);
}

}  // namespace

// Moves the six betas in slots 13 to 18 (order 11, 22, 33, 12, 13, 23) under the second relaxation
// factor. If the form-factor block follows for the same atoms in this cycle, it must be called
// with betas_moved set, or the betas are shifted a second time.
void Anisotropic_Atom_Block(int iph, int off, const Thermal_Ellipsoid_Writer& ellipsoids, Job_Model_Type& job) {
  auto& S = Shift_Results;
  const auto& u = S.units;
  const auto& ph = job.Phases(iph);
  const float R_an = job.Options.Relax(2);
  if (S.Cycle_Listing)
    put(u.out, "(/,2a,/,2a)", " Atom         B11      DB11      SB11       B22      DB22",
        "      SB22       B33      DB33      SB33", "              B12      DB12      ",
        "SB12       B13      DB13      SB13       B23      DB23      SB23");
  if (S.Full_Listing)
    put(u.sum, "(/,a,/,/,a,/,a,/)", " =>   Anisotropic Betas*1E04",
        " Name        B11     B22     B33     B12     B13     B23  ",
        "            sB11    sB22    sB33    sB12    sB13    sB23  ");
  auto& sh = S.Slot_Shift;
  auto& sg = S.Slot_Sigma;
  // off is the number of atoms stored before this phase, so m counts within the phase and off + m
  // in the whole job. The second condition ends the walk at the end of the atom array if Nat
  // reaches beyond it.
  for (int m = 1; m <= ph.Nat && off + m <= job.Atoms.size(); ++m) {
    auto& at = job.Atoms(off + m);
    auto& v = at.Values;
    // This call stands outside the listing tests because it updates v(k) itself; making it depend
    // on a flag would stop the refinement of the betas whenever nothing is printed.
    for (int k = 13; k <= 18; ++k) Shift_Refined_Value(v(k), at.Numbers(k), at.Codes(k), R_an, sh(k), sg(k), job);
    if (S.Cycle_Listing)
      put(u.out, "(1x,a,9f10.6,/,7x,9f10.6)", at.Label, v(13), sh(13), sg(13), v(14), sh(14), sg(14), v(15), sh(15),
          sg(15), v(16), sh(16), sg(16), v(17), sh(17), sg(17), v(18), sh(18), sg(18));
    // The summary's betas and the ellipsoid of every atom of the phase.
    if (S.Full_Listing) {
      // A scaled copy, so the stored betas keep their own units: 0.0123 is listed as 123.0. The
      // ellipsoid writer receives this same copy and therefore has to expect betas times 10000.
      korv::Vec<float, 6> b{};
      for (int k = 1; k <= 6; ++k) b(k) = v(12 + k) * 1.0e4f;
      put(u.sum, "(1x,a,1x,6f8.1,/,8x,6f8.1)", at.Label, b(1), b(2), b(3), b(4), b(5), b(6), sg(13) * 1.0e4f,
          sg(14) * 1.0e4f, sg(15) * 1.0e4f, sg(16) * 1.0e4f, sg(17) * 1.0e4f, sg(18) * 1.0e4f);
      // A writer given by the caller replaces the standard one. Either is reached only with
      // Full_Listing, although the standard one writes to the cycle unit and not to the summary.
      if (ellipsoids) {
        ellipsoids(iph, b);
      } else {
        Write_Thermal_Ellipsoid(iph, b, job, u.out);
      }
    }
  }
}

// Moves and lists the displacement waves of each atom, seven slots per wave from slot 19: three
// components, three imaginary components and the phase. Wave 2 thus starts at slot 26 and wave 3
// at 33. The form-factor block reads slots from 19 up with another meaning.
void Displacement_Wave_Block(int iph, int off, Job_Model_Type& job) {
  auto& S = Shift_Results;
  const auto& u = S.units;
  const auto& ph = job.Phases(iph);
  // The waves take the first relaxation factor, where the other atom blocks here take the second.
  const float R_at = job.Options.Relax(1);
  if (S.Cycle_Listing)
    put(u.out, "(/,/,a,/,/,a)", " => Atomic Displacement parameters, shifts, and standard deviations",
        " Atom      Dx     dDx    sDx     Dy     dDy    sDy     Dz     dDz    sDz         DPhas  dDPhas sDPhas");
  if (S.Full_Listing)
    put(u.sum, "(/,a,/,/,a,/)", " ==> Atomic Displacement parameters:",
        "  Name     Dx    sDx    Dy    sDy    Dz    sDz    sD     DPhas   sDPhas");
  auto& sh = S.Slot_Shift;
  auto& sg = S.Slot_Sigma;
  // Standard deviation in units of the fifth decimal, to stand in brackets after a value printed
  // with f8.5. The cast truncates: 0.000127 becomes 12.7 and is listed as 12.
  auto i5 = [&](int k) { return static_cast<int>(sg(k) * 1.0e5f); };
  for (int m = 1; m <= ph.Nat && off + m <= job.Atoms.size(); ++m) {
    auto& at = job.Atoms(off + m);
    auto& v = at.Values;
    // Nki is clamped because it sets the highest slot touched, 25 + 7 (nw - 1); a negative count
    // is taken as no waves and a large one stops at Max_Atom_Waves.
    const int nw = std::clamp(at.Nki, 0, Max_Atom_Waves);
    // The two arrays are shared by all atoms, so without this reset an atom with no waves would
    // show the shifts and deviations of the atom before it.
    for (int k = 19; k <= 25; ++k) sh(k) = sg(k) = 0.0f;  // an atom without waves lists zeros
    for (int w = 1; w <= nw; ++w)
      for (int k = 19 + 7 * (w - 1); k <= 25 + 7 * (w - 1); ++k) {
        Shift_Refined_Value(v(k), at.Numbers(k), at.Codes(k), R_at, sh(k), sg(k), job);
        // Capped after the shift and before any printing, as the summary has just four columns for
        // the bracketed integer.
        Cap_Listed_Sigma(sg(k));
      }
    // At least one pass, so that an atom without waves still gets its rows in the tables.
    for (int w = 1; w <= std::max(nw, 1); ++w) {
      const int s = 19 + 7 * (w - 1);
      if (S.Cycle_Listing) {
        if (w == 1)
          put(u.out, "(1x,a,2x,3(3f8.5,1x))", at.Label, v(s), sh(s), sg(s), v(s + 1), sh(s + 1), sg(s + 1), v(s + 2),
              sh(s + 2), sg(s + 2));
        else
          put(u.out, "(a,3(3f8.5,1x))", "         ", v(s), sh(s), sg(s), v(s + 1), sh(s + 1), sg(s + 1), v(s + 2),
              sh(s + 2), sg(s + 2));
        put(u.out, w == 1 ? "(1x,a,2x,4(3f8.5,1x),a)" : "(a,4(3f8.5,1x),a)", w == 1 ? "    " : "         ", v(s + 3),
            sh(s + 3), sg(s + 3), v(s + 4), sh(s + 4), sg(s + 4), v(s + 5), sh(s + 5), sg(s + 5), v(s + 6), sh(s + 6),
            sg(s + 6), "  <-- imaginary component+phase");
      }
      if (S.Full_Listing) {
        put(u.sum, "(1x,a,2x,3(f8.5,\"(\",i4,\") \"))", at.Label, v(s), i5(s), v(s + 1), i5(s + 1), v(s + 2),
            i5(s + 2));
        put(u.sum, "(1x,a,2x,4(f8.5,\"(\",i4,\") \"),a)", w == 1 ? "      " : "    ", v(s + 3), i5(s + 3), v(s + 4),
            i5(s + 4), v(s + 5), i5(s + 5), v(s + 6), i5(s + 6), " <-- imaginary components");
      }
    }
  }
}

// Moves slots 9 to 15, the internal coordinates, origin and Chi of a rigid body, and lists them in
// display units. degree_flag and kind are indexed by the atom's number in the whole job, not in
// the phase; the flag asks for angles in degrees and the kind tells which of slots 10 and 11 are
// angles.
void Rigid_Body_Internal_Block(int iph, int off, const std::vector<int>& degree_flag, const std::vector<int>& kind,
                               Job_Model_Type& job) {
  auto& S = Shift_Results;
  const auto& u = S.units;
  const auto& ph = job.Phases(iph);
  const float R_an = job.Options.Relax(2);
  const auto& df = S.Display_Factor;
  if (S.Cycle_Listing)
    put(u.out, "(/,2a,/,2a,/,a,/)", " Atom        r9       dr9       sr9",
        "     the10      dt10      st10     phi11      dP11      sP11",
        "           Xo12      dX12      sX12      Yo13      dY13      sY13", "      Zo14      dZ14      sZ14",
        "          Chi15      dC15      sC15");
  if (S.Full_Listing)
    put(u.sum, "(/,a,/,/,a,/,a,/)", " =>  Rigid Body parameters (internal coordinates, Xo,Yo,Zo and CHI_RGB):",
        " Name     r9     the10     phi11      Xo12      Yo13      Zo14     Chi15",
        "         sr9      sr10      sp11      sX12      sY13      sZ14      sC15");
  auto& sh = S.Slot_Shift;
  auto& sg = S.Slot_Sigma;
  // Turns a 1-based atom number into the 0-based vector index. An atom beyond the end of the table
  // gets 0, so a short or empty table means no degrees and kind 0.
  auto at_or = [](const std::vector<int>& t, int i) {
    return i >= 1 && i <= static_cast<int>(t.size()) ? t[static_cast<std::size_t>(i - 1)] : 0;
  };
  constexpr float To_Deg = 180.0f / 3.14159265358979f;
  for (int m = 1; m <= ph.Nat && off + m <= job.Atoms.size(); ++m) {
    auto& at = job.Atoms(off + m);
    auto& v = at.Values;
    // Works on the stored values, before any display factor comes in. The factors below go into
    // the printed numbers alone and must not be written back to v.
    for (int k = 9; k <= 15; ++k) Shift_Refined_Value(v(k), at.Numbers(k), at.Codes(k), R_an, sh(k), sg(k), job);
    const int kd = at_or(kind, off + m);
    const bool degrees = at_or(degree_flag, off + m) > 0;
    // the listed triple of slot k: angles of the kind in degrees, the origin
    // by the display factors
    float f[16] = {};
    // Index k is the slot number itself, hence 16 elements with the first nine unused. Slots 12 to
    // 14 take display factors 1 to 3.
    for (int k = 9; k <= 15; ++k) f[k] = 1.0f;
    for (int k = 12; k <= 14; ++k) f[k] = df(k - 11);
    if (degrees) {
      // Chi is an angle for every kind. Kinds 0 and 3 also have angles in slots 10 and 11, kind 2
      // in slot 10 alone, and kind 1 in neither. A stored 0.5 in a converted slot is listed as
      // 28.648.
      f[15] = To_Deg;
      if (kd == 0 || kd == 3) f[10] = f[11] = To_Deg;
      if (kd == 2) f[10] = To_Deg;
    }
    // Value, shift and deviation of a slot share one factor, so each listed triple stays
    // consistent in its units.
    auto V = [&](int k) { return v(k) * f[k]; };
    auto D = [&](int k) { return sh(k) * f[k]; };
    auto E = [&](int k) { return sg(k) * f[k]; };
    if (degrees) {
      // An atom of another kind has no row in the degree layout. Its parameters have already been
      // moved above; just the listing is skipped.
      if (kd < 0 || kd > 3) continue;
      if (S.Cycle_Listing)
        put(u.out, "(1x,a,3f10.6,6f10.3,/,7x,9f10.6,/,7x,3f10.3,6f10.6,/,7x,9f10.6)", at.Label, V(9), D(9), E(9), V(10),
            D(10), E(10), V(11), D(11), E(11), V(12), D(12), E(12), V(13), D(13), E(13), V(14), D(14), E(14), V(15),
            D(15), E(15));
      if (S.Full_Listing)
        put(u.sum, "(1x,a,2(1x,f9.5),4(1x,f9.3),/,7x,6(1x,f9.5),2(1x,f9.3))", at.Label, V(9), E(9), V(10), E(10),
            V(11), E(11), V(12), E(12), V(13), E(13), V(14), E(14), V(15), E(15));
    } else {
      for (int k = 9; k <= 15; ++k)
        if (k < 12 || k > 14) f[k] = 1.0f;
      if (S.Cycle_Listing)
        put(u.out, "(1x,a,9f10.6,/,7x,9f10.6,/,7x,9f10.6,/,7x,9f10.6)", at.Label, v(9), sh(9), sg(9), v(10), sh(10),
            sg(10), v(11), sh(11), sg(11), v(12), sh(12), sg(12), v(13), sh(13), sg(13), v(14), sh(14), sg(14), v(15),
            sh(15), sg(15));
      if (S.Full_Listing)
        put(u.sum, "(1x,a,6(1x,f9.5),/,7x,8(1x,f9.5))", at.Label, V(9), V(10), V(11), V(12), V(13), V(14), V(15),
            E(9), E(10), E(11), E(12), E(13), E(14), E(15));
    }
  }
}

// Moves slots 13 to 64 of each atom, with two exceptions: betas already moved in this cycle are
// only listed, and a shift above 10 in size is refused. Afterwards it lists the slots the atom's
// model uses and, for the magnetic models, the moment.
void Form_Factor_Block(int iph, int off, bool betas_moved, Job_Model_Type& job) {
  auto& S = Shift_Results;
  const auto& u = S.units;
  const auto& ph = job.Phases(iph);
  const auto& P = Run_Arrays.Param;
  const float R_an = job.Options.Relax(2);
  if (S.Cycle_Listing) {
    put(u.out, "(/,1x,a,/)", "=>", "Form-Factor Parameters and ADPs:");
    put(u.out, "(/,1x,a)", "Atom      f1,3..     df1,3..     sf1,3..      f2,4..     df2,4..     sf2,4..");
    put(u.out, "(/,1x,a,/)", "Atom      beta11    dbeta11    sbeta11   .... beta23    dbeta23      sbeta23");
  }
  if (S.Full_Listing) {
    put(u.sum, "(/,1x,a,a,/)", "=>", "Form-Factor Parameters and ADPs:");
    for (const char* l : {"Atom        f1        f2        f3        f4        f5        f6        f7",
                          "           sf1       sf2       sf3       sf4       sf5       sf6       sf7",
                          "            f8        f9       f10       f11       f12       f13       f14",
                          "           sf8       sf9      sf10      sf11      sf12      sf13      sf14",
                          "         bet11     bet22     bet33     bet12     bet13     bet23",
                          "        sbet11    sbet22    sbet33    sbet12    sbet13    sbet23"})
      put(u.sum, "(a)", l);
  }
  auto& sh = S.Slot_Shift;
  auto& sg = S.Slot_Sigma;
  for (int m = 1; m <= ph.Nat && off + m <= job.Atoms.size(); ++m) {
    auto& at = job.Atoms(off + m);
    // In a phase with Jbt 4, atoms with N_t below 4 are passed over entirely, neither moved nor
    // listed here.
    if (ph.Jbt == 4 && at.N_t < 4) continue;
    auto& v = at.Values;
    for (int k = 13; k <= 64; ++k) {
      const int n = at.Numbers(k);
      const float mult = at.Codes(k);
      // Cleared first, so a slot that is not refined, or whose shift is refused below, lists zeros
      // and not the numbers of the previous atom.
      sh(k) = sg(k) = 0.0f;
      // A parameter number of 0 or less marks a slot that is not refined. The upper bounds protect
      // the reads of VX and RJAC that follow.
      if (n <= 0 || n > P.N_Refined || n > P.VX.size()) continue;
      // The shift and deviation are worked out here, ahead of the call that applies them, because
      // the next two cases need the numbers without moving the value.
      const float shift = (R_an * mult) * static_cast<float>(P.VX(n));
      const float sigma = std::fabs(mult * std::sqrt(std::fabs(static_cast<float>(Run_Arrays.RJAC(n, n)))));
      if (betas_moved && k <= 18) {
        // moved by the anisotropic block in this cycle
        sh(k) = shift, sg(k) = sigma;
        continue;
      }
      // The limit applies to the shift after relaxation and multiplier: a solution of 24 with
      // factor 0.5 and multiplier 1 gives 12 and is refused, while exactly 10 is accepted. Betas
      // moved earlier have left the loop before this test.
      if (std::fabs(shift) > 10.0f) {
        // a crazy variation: the item stays where it is for this cycle
        Show_Message(" Warning! A form-factor parameter is undergoing a crazy variation!");
        Show_Message(" Program is fixing such parameter to its previous value! ");
        put(u.out, "(/,a,/,a)", " ----> Warning! Some form-factor parameter is undergoing a crazy variation!",
            "       Program is fixing such parameter to its previous value (s.d. unreliable)");
        // The parameter is still recorded, with its unchanged value and with zero for the last two
        // numbers, matching the zeros left in sh and sg.
        Record_Parameter(n, mult, v(k), 0.0f, 0.0f);
        continue;
      }
      Shift_Refined_Value(v(k), n, mult, R_an, sh(k), sg(k), job);
    }
    if (S.Cycle_Listing) {
      // The number of values is built up at run time, so these listings pass an argument vector to
      // write_formatted and repeat the unit test that put makes for the others.
      std::vector<io::FmtArg> a{io::FmtArg(at.Label)};
      for (int k = 13; k <= 32; ++k) {
        a.emplace_back(v(k));
        a.emplace_back(sh(k));
        a.emplace_back(sg(k));
      }
      if (u.out > 0 && io::unit_connected(u.out)) io::write_formatted(u.out, "(1x,a,6f12.6,/,6(7x,6f12.6,/))", a);
    }
    if (S.Full_Listing) {
      // One label and 28 numbers, four rows of seven: values then deviations of slots 19 to 25,
      // and the same for 26 to 32. The format has room for exactly these, so changing a range
      // means changing it too.
      std::vector<io::FmtArg> a{io::FmtArg(at.Label)};
      for (int k = 19; k <= 25; ++k) a.emplace_back(v(k));
      for (int k = 19; k <= 25; ++k) a.emplace_back(sg(k));
      for (int k = 26; k <= 32; ++k) a.emplace_back(v(k));
      for (int k = 26; k <= 32; ++k) a.emplace_back(sg(k));
      if (u.sum > 0 && io::unit_connected(u.sum))
        io::write_formatted(u.sum, "(1x,a,7(1x,f9.5),/,3(7x,7(1x,f9.5),/))", a);
    }
    const std::string model = korv::fixed_text(at.Typ, 4);
    bool moment = false;
    float mom = 0.0f, smom = 0.0f;
    if (model == "MULT") {
      moment = true;
      // The moment of this model is the sum of slots 19 and 21. The deviations are added directly,
      // which gives an upper bound whatever the correlation between the two: 0.03 and 0.04 are
      // listed as 0.07, where independent values would give 0.05.
      mom = v(19) + v(21);
      smom = sg(19) + sg(21);
      if (S.Cycle_Listing) {
        std::vector<io::FmtArg> a;
        for (int k = 33; k <= 50; ++k) {
          a.emplace_back(v(k));
          a.emplace_back(sh(k));
          a.emplace_back(sg(k));
        }
        if (u.out > 0 && io::unit_connected(u.out)) io::write_formatted(u.out, "(9(5x,6f12.6,/))", a);
      }
      if (S.Full_Listing) {
        std::vector<io::FmtArg> a;
        // The ranges give 7 + 7, 7 + 7 and 4 + 4 numbers, 36 in all, in step with the four rows of
        // seven and two rows of four in the format.
        for (const auto& [lo, hi] : {std::pair{33, 39}, std::pair{40, 46}, std::pair{47, 50}}) {
          for (int k = lo; k <= hi; ++k) a.emplace_back(v(k));
          for (int k = lo; k <= hi; ++k) a.emplace_back(sg(k));
        }
        if (u.sum > 0 && io::unit_connected(u.sum))
          io::write_formatted(u.sum, "(4(5x,7(1x,f9.5),/),2(5x,4(1x,f9.5),/))", a);
      }
    } else if (model == "DIPO" || model == "DISP" || model == "QUAD" || model == "HXAP") {
      // For these four models slot 19 alone is the moment.
      moment = true;
      mom = v(19);
      smom = sg(19);
    }
    // With N_t equal to 5, slots 13 to 18 are the anisotropic betas, listed unscaled here, unlike
    // the values times 10000 in the anisotropic block's summary.
    if (at.N_t == 5) {
      if (S.Cycle_Listing) {
        std::vector<io::FmtArg> a{io::FmtArg(at.Label)};
        for (int k = 13; k <= 18; ++k) {
          a.emplace_back(v(k));
          a.emplace_back(sh(k));
          a.emplace_back(sg(k));
        }
        if (u.out > 0 && io::unit_connected(u.out)) io::write_formatted(u.out, "(1x,a,6f12.6,/,6(7x,6f12.6,/))", a);
      }
      if (S.Full_Listing)
        put(u.sum, "(1x,a,6(1x,f9.5),/,3(5x,6(1x,f9.5),/))", at.Label, v(13), v(14), v(15), v(16), v(17), v(18),
            sg(13), sg(14), sg(15), sg(16), sg(17), sg(18));
    }
    if (moment) {
      if (S.Cycle_Listing)
        put(u.out, "(8x,a,f10.4,a,f10.4,a,/)", "Magnetic Moment: ", mom, " (+/- ", smom, ") Bohr magnetons");
      if (S.Full_Listing)
        put(u.sum, "(8x,a,f10.4,a,f10.4,a,/)", "Magnetic Moment: ", mom, " (+/- ", smom, ") Bohr magnetons");
    }
  }
}

// Lists the observed and calculated restraints of a phase, and compares their weighted sum with
// that of the pattern's points. It uses the statistics in Restraint_Stats and the calculated
// values already stored in the restraints, so both must be up to date before the call.
void Restraint_Listings(int iph, const Job_Model_Type& job) {
  const auto& S = Shift_Results;
  const auto& u = S.units;
  const auto& ph = job.Phases(iph);
  // Kind 1 holds the distances and kind 2 the angles. Beyond the extents of the table a default
  // record is returned in place of a read out of bounds.
  auto stats = [&](int kind) {
    return kind <= Restraint_Stats.extent(1) && iph <= Restraint_Stats.extent(2) ? Restraint_Stats(kind, iph)
                                                                                 : Restraint_Statistics{};
  };
  // Misfit in units of sigma, with its sign: 2.00 observed against 1.98 calculated with sigma 0.01
  // gives 2. A sigma of zero or less gives 0, avoiding the division.
  auto diff = [](float obs, float calc, float sigma) { return sigma > 0.0f ? (obs - calc) / sigma : 0.0f; };
  auto write_both = [&](auto&& write) {
    if (S.Cycle_Listing) write(u.out);
    if (S.Full_Listing) write(u.sum);
  };
  // The declared count may exceed the stored list, so the rows stop at the shorter of the two. The
  // heading and totals below still depend on the declared count alone.
  const int ndis = std::min(ph.Dis, static_cast<int>(ph.Distances.size()));
  if (ph.Dis != 0) {
    const auto st = stats(1);
    // S is the weighted sum already divided by N, as its label shows, so multiplying by N restores
    // the sum before the scaling by chi-square. With N 10, S 1.5 and chi-square 2, SM is 30;
    // against S2 of 600 the listed ratio is 0.05. When S2 is 0 the ratio is listed as 0.
    const float SM = static_cast<float>(st.N) * (st.S * S.Chi2_Cycle), S2 = S.Chi2_Sum;
    write_both([&](int unit) {
      put(unit, "(/,a,/)", " => Distance  restraints:      Dobs     Dcalc  diff/sigma");
      for (int i = 0; i < ndis; ++i) {
        const auto& r = ph.Distances[static_cast<std::size_t>(i)];
        put(unit, "(a,a,a,a,a,2f10.5,f12.5)", "    (", r.Atoms(1).view(), " - ", r.Atoms(2).view(), "):       ", r.Dobs,
            r.Dcalc, diff(r.Dobs, r.Dcalc, r.Sigma));
      }
      put(unit, "(/,a,/,a,i3,a,g12.3,4x,a,f12.5,/,a,g12.3,/,a,g12.3)", " => Restraints(dist):",
          "         Sum{W(Dobs-Dcal)**2}/", st.N, " =", st.S, " SM/S2 =", S2 != 0.0f ? SM / S2 : 0.0f,
          "    SM= Chi2*Sum{W(Dobs-Dcal)**2} =", SM, "    S2=      Sum{w(yobs-ycal)**2} =", S2);
      put(unit, "(a,i3,a,f10.4)", "   Rms=Sqrt{Sum[Dobs-Dcal]**2/", st.N, "}=", st.RMS);
    });
  }
  const int nang = std::min(ph.Ang, static_cast<int>(ph.Angles.size()));
  if (ph.Ang != 0) {
    const auto st = stats(2);
    // Same weighting as for the distances, but with the angle record, so each kind of restraint is
    // compared with the pattern separately.
    const float SM = static_cast<float>(st.N) * (st.S * S.Chi2_Cycle), S2 = S.Chi2_Sum;
    write_both([&](int unit) {
      put(unit, "(/,a,/)", " => Angle restraints:       Ang_obs  Ang_calc  diff/sigma    ");
      for (int i = 0; i < nang; ++i) {
        const auto& r = ph.Angles[static_cast<std::size_t>(i)];
        put(unit, "(3(a,a),a,2f10.2,f12.5)", "    (", r.Atoms(1).view(), " - ", r.Atoms(2).view(), " - ",
            r.Atoms(3).view(), "):", r.Ang_obs, r.Ang_calc, diff(r.Ang_obs, r.Ang_calc, r.Sigma));
      }
      put(unit, "(/,a,/,a,i3,a,g12.3,4x,a,f12.5,/,a,g12.3,/,a,g12.3)", " => Restraints(Angles):",
          "         Sum{W(Angobs-Angcal)**2}/", st.N, " =", st.S, " SM/S2 =", S2 != 0.0f ? SM / S2 : 0.0f,
          "    SM= Chi2*Sum{W(Angobs-Angcal)**2} =", SM, "    S2=      Sum{w(yobs-ycal)**2}     =", S2);
      put(unit, "(a,i3,a,f10.4)", "   Rms=Sqrt{Sum[Angobs-Angcal]**2/", st.N, "}=", st.RMS);
    });
  }
}

}  // namespace refine
