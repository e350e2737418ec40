// Phases of the run set-up: the conditions check of each phase, its atoms
// and their site multiplicities, the cell content and density, and its
// reflections and scattering coefficients in every pattern.
#include <cmath>
#include <optional>
#include <string>

#include "korv_chemical_tables.h"
#include "korv_crystal_metrics.h"
#include "korv_powderprofiles_finger.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_magnetic_symmetry.h"
#include "korv_math_general.h"
#include "korv_text.h"
#include "refine_atomic_masses.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_messages.h"
#include "refine_reflection_files.h"
#include "refine_reflection_generation.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_setup_internal.h"
#include "refine_shell_state.h"

namespace refine::setup {

namespace {

Refine_Phase_Type& phase(int ph) { return Job.Phases(ph); }

std::string f10_5(float v) { return korv::io::fmt("(f10.5)", v); }

}  // namespace

namespace {

// Literature of the phase models named in the listing.
constexpr const char* rigid_body_lines[] = {
    "==>   General Rigid-Body-constraints/TLS Subroutine for Rietveld Refinements   <==",
    "      Rigid bodies and TLS as in V. Schomaker & K.N. Trueblood, Acta Cryst. B24 (1968) 63",
    "      (see the description of the rigid-body groups in the manual of this program)",
    "                 =========================================",
};
// Printed line by line by Phase_Conditions when JBT is 5 or -5; an empty string gives a blank
// line.
constexpr const char* conical_lines[] = {
    "    Magnetic structure factor calculated for a conical",
    "    structure following the reference:",
    "",
    "    J. Sosnowski et al., J. Magn. Magn. Mater. 54-57 (1986) 1191",
    "",
    "  -> P6 is the magnetic moment of the atom (in Bohr magnetons)",
    "  -> P7 is the half-angle cone of the atom (degrees)",
    "  -> P8 is the magnetic phase of the atom ",
    "  -> P9    of the first atom correspond to Phi",
    "  -> P10   of the first atom correspond to Theta",
    "  (Phi,Theta) are the spherical angles(degrees) of the cone axis",
    "",
    "   It is recommended to generate the reflections using L-1 as ",
    "   Space group symbol and use for conical structures the value",
    "   IRF=0 (Generates satellites+ fundamentals). For a pure helix",
    "   IFR=-1 (only satellites are generated)",
    "   L=P,A,B,C,F,I,R is the lattice type -> Primitive or Centered)",
    "   ",
};
// Printed by Phase_Conditions for Hel = 2.
constexpr const char* helix_lines[] = {
    " => Multi Helical structure described in real space",
    "    Parameters/atom: Mr, Mi, Chi, Phi, Theta, Phase (Chi & Phase should not be refined simultaneously)",
    "    Fourier coefficients: Sk=1/2 (Mr u + i Mi v) exp{-2pii Phase}",
    "    The angles Chi,Phi,Theta correspond to the orientation of the orthonormal frame (u,v,w)",
    "    The moment amplitudes Mr and Mi should be equal for a circular enveloppe helix",
};

// A model line: the text to the listing, the text with " for phase:" and
// the phase number to the summary.
void model_line(std::string_view text, int ph) {
  out(text);
  sum(korv::io::fmt("(a,a,i3)", std::string(text), " for phase:", ph));
}

// Lists the magnetic domains of a phase and, where the pattern asks for it, repeats them as the
// head of a separate file that stays open for the contributions.
void domain_lines(int ph, int p) {
  const Refine_Phase_Type& f = phase(ph);
  // The index counts from 1, with 0 for no domains, while the vector counts from 0. An index
  // outside the list leaves without a message.
  if (f.Magdom_Index < 1 || f.Magdom_Index > static_cast<int>(Job.Magnetic_Domains.size())) return;
  const Magdom_Refine_Type& d = Job.Magnetic_Domains[static_cast<std::size_t>(f.Magdom_Index - 1)];
  both_fmt("(a,i3)", " => Magnetic Domains read for phase:", ph);
  // With chirality each domain has two populations and two codes, one per chirality, and so two
  // numbers are printed in place of one.
  const bool chir = d.Domain.chirality;
  if (chir) out("    Chirality domains are included for this phase");
  // Bounded twice, by the domains given and by the size of the tables that hold them.
  for (int k = 1; k <= d.Domain.domain_count && k <= korv::Max_Mag_Domains; ++k) {
    if (chir)
      out_fmt("(a,i2,a,2f12.4,a,2f12.4)", "      Matrix of Magnetic Domain #:", k, " -> Populations: ",
              d.Domain.populations(1, k), d.Domain.populations(2, k), "  Codes:", d.Mpop(1, k), d.Mpop(2, k));
    else
      out_fmt("(a,i2,a,f12.4,a,f12.4)", "      Matrix of Magnetic Domain #:", k, " -> Population: ",
              d.Domain.populations(1, k), "  Code:", d.Mpop(1, k));
    const korv::Mat3i& m = d.Domain.domain_matrices(k);
    for (int r = 1; r <= 3; ++r) out(std::string(20, ' ') + korv::io::fmt("(3i4)", m(r, 1), m(r, 2), m(r, 3)));
  }
  // The listing above is made for any pattern; the file below is wanted for Hkl = 10 alone.
  if (Job.Patterns(p).Hkl != 10) return;
  // The file of the magnetic-domain contributions, headed here and written
  // by the structure factors of the first cycle.
  const std::string name = std::string(korv::trimmed(Control_File_Code)) + "_mdom.hkl";
  if (!Open_Run_Output(Mdom_Unit, name, {korv::io::FileStatus::Replace, korv::io::FileAction::ReadWrite})) {
    Stop_Warning_Box(" => Error opening file: " + name, 1);
  }
  // Set once the file is open. The unit is left open on return, because the rows under this
  // heading are still to come.
  Setup_State.Mdom_Opened = true;
  auto w = [](std::string_view l) { korv::io::write_line(Mdom_Unit, l); };
  w(korv::io::fmt("(a,i3)", " => Contributions to the square of Magnetic interaction vector of Magnetic Domains for phase:",
                  ph));
  w(" => Calculations displayed only for the first cycle");
  if (chir) w("  => Chirality domains are included for this phase");
  for (int k = 1; k <= d.Domain.domain_count && k <= korv::Max_Mag_Domains; ++k) {
    if (chir)
      w(korv::io::fmt("(a,i2,a,2f12.4,a,2f12.4)", "      Matrix of Magnetic Domain #:", k, " -> Populations: ",
                      d.Domain.populations(1, k), d.Domain.populations(2, k), "  Codes:", d.Mpop(1, k), d.Mpop(2, k)));
    else
      w(korv::io::fmt("(a,i2,a,f12.4,a,f12.4)", "      Matrix of Magnetic Domain #:", k, " -> Population: ",
                      d.Domain.populations(1, k), "  Code:", d.Mpop(1, k)));
    const korv::Mat3i& m = d.Domain.domain_matrices(k);
    for (int r = 1; r <= 3; ++r) {
      std::string l = std::string(20, ' ') + korv::io::fmt("(3i4)", m(r, 1), m(r, 2), m(r, 3));
      // The translation is shown in the file when the domains were given in xyz form; the listing
      // above shows the rotation part alone.
      if (d.Domain.xyz_form) l += korv::io::fmt("(f10.4)", d.Domain.domain_translations(r, k));
      w(l);
    }
  }
  w("   ");
  const std::string rule = "  " + std::string(85, '=');
  w(rule);
  w(chir ? "  = h      k      l      F2mag      F2-for each domain + F2-for each chirality domain ="
         : "  = h      k      l      F2mag                  F2-for each domain                    =");
  w(rule);
}

}  // namespace

// Checks and lists the conditions of a phase. The model lines are inside the loop over patterns
// and so appear again under each contributing one. It also changes settings: the phase's Str, the
// job's Plot_Pattern and the tables of the profile functions.
void Phase_Conditions(int ph) {
  Refine_Phase_Type& f = phase(ph);
  const std::string rule = " " + std::string(80, '-');
  out(rule);
  out_fmt("(a,i2)", " => Phase  No.", ph);
  out("      " + korv::fixed_text(korv::trimmed(f.Phase_Name), 70));
  out(rule);
  // Jvi is looked at when the phase has its additional line (More not 0); a value without a text
  // here prints nothing.
  if (f.More != 0) {
    const char* note = nullptr;
    if (f.Jvi == 1) note = " => Schakal File (*.sch) is output for phase:";
    else if (f.Jvi == 2) note = " => STRUPLO File (*.sch) is output for phase:";
    else if (std::abs(f.Jvi) == 11 || std::abs(f.Jvi) == 12)
      note = " => Clusters of overlapped reflections is output for phase:";
    if (note) both_fmt("(a,i3)", note, ph);
  }
  const int jbt = f.Jbt;
  for (int p = 1; p <= npatt(); ++p) {
    Refine_Pattern_Type& a = Job.Patterns(p);
    const Pattern_Phase_Type& pp = a.Phase(ph);
    // A phase that does not contribute to a pattern gets no lines and no checks for it.
    if (pp.Contribution == 0) continue;
    both_fmt("(a,i3)", " =>-------> Pattern#", p);
    // The phase may be of another kind than its pattern. A kind without a text in the list below
    // gets the first line alone.
    if (pp.Jtyp != a.Job) {
      both_fmt("(a,i3)", " => Different job for phase: ", ph);
      const char* kind = pp.Jtyp == 0    ? "    X-ray diffraction data"
                         : pp.Jtyp == 1  ? "    Neutron diffraction data"
                         : pp.Jtyp == -1 ? "    Neutron T.O.F. diffraction data"
                         : pp.Jtyp == 4  ? "    Electron diffraction data"
                                         : nullptr;
      if (kind) both(kind);
    }
    if (std::abs(pp.Irf) == 4) {
      // Str belongs to the phase and not to the pattern, so one pattern with integrated data
      // resets it for all patterns.
      f.Str = 0;
      both_fmt("(a,i3)", " => Integrated intensities or Flipping Ratios as observations for phase: ", ph);
      if (pp.Irf == -4) both("    Partial Structure Factors, Fp=A+iB, read from file");
    }
    // The tests that follow are independent of one another, so several lines can appear for one
    // phase.
    if (jbt == 0) model_line(" => Crystal Structure Refinement", ph);
    // The range test also guards the table of axis names, which is indexed by Layer_Axis - 1.
    if (f.Layer_Axis >= 1 && f.Layer_Axis <= 3) {
      static constexpr const char* along[3] = {"along a: x-coordinates", "along b: y-coordinates",
                                               "along c: z-coordinates"};
      // the listing's text ends in a blank, the summary's in " for phase:"
      const std::string text =
          std::string(" => Layered structure ") + along[f.Layer_Axis - 1] + " in Angstroms trasformed to fractional";
      out(text + " ");
      sum(korv::io::fmt("(a,a,i3)", text, " for phase:", ph));
    }
    if (std::abs(jbt) == 4) {
      out(" => Structural model: Rigid-Body refinement");
      out_fmt("(a,i3)", " ==>  Rigid Body constraints for phase ", ph);
      for (const char* l : rigid_body_lines) out(l);
      sum(korv::io::fmt("(a,i3)", " => Rigid-Body refinement for phase:", ph));
    }
    if (jbt == 6) model_line(" => Structural model: Refinement in terms of amplitudes of symmetry modes", ph);
    if (jbt == -6)
      model_line(" => Structural & Magnetic model: Refinement in terms of amplitudes of structural/magnetic symmetry "
                 "modes",
                 ph);
    if (jbt == 1) model_line(" => Magnetic Structure Refinement", ph);
    if (jbt == -1) model_line(" => Magnetic Structure Refinement (Spherical)", ph);
    // JBT of 15 or -15 gets this line and the crystal plus magnetic line of the next test as well.
    if (std::abs(jbt) == 15) out(" => Modulated structure description");
    if (std::abs(jbt) == 10 || std::abs(jbt) == 15)
      model_line(jbt < 0 ? " => Crystal+Magnetic(Spherical) Structure or Magnetic Form-Factor Refinement"
                         : " => Crystal+Magnetic Structure or Magnetic Form-Factor Refinement",
                 ph);
    if (f.Hel == 1) {
      both(" => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0");
      out("    ( -> M3(imag) or Phi(imag) is calculated to satisfy u.v=0 )");
    }
    if (f.Hel == 2) {
      for (const char* l : helix_lines) out(l);
      sum(" => Multi Helical structure described in real space: Mr, Mi, Chi, Phi, Theta, Phase ");
    }
    if (std::abs(jbt) == 5) {
      out(" => Magnetic model: conical spiral");
      out_fmt("(a,i3)", " ==> Comments on Magnetic Refinement of phase:", ph);
      for (const char* l : conical_lines) out(l);
      sum(korv::io::fmt("(a,i3)", " => Magnetic model: conical spiral for phase:", ph));
    }
    if (f.Time_Reversal == 1) out(" => Time reversal operations used to describe magnetic symmetry");
    // Called for each contributing pattern, since the file of the contributions depends on the
    // pattern.
    if (f.Magdom_Index != 0) domain_lines(ph, p);
    // Nothing below applies to a pattern with Int set, neither the profile lines nor the check of
    // JBT against IRF.
    if (a.Int != 0) continue;
    if (std::abs(jbt) == 2) {
      model_line(" => Profile Matching (fixed scale)", ph);
      // Plot_Pattern is an option of the whole job: a single phase with JBT of 2 or -2 turns it
      // off for all.
      Job.Options.Plot_Pattern = 0;
      out(jbt == 2 ? " => Input data if irf=2: Integrated Intensities" : " => Input data if irf=2: F(H)^2");
    }
    if (std::abs(jbt) == 3) {
      model_line(" => Profile Matching (variable scale)", ph);
      out(jbt == 3 ? " => Input data if irf=2: Integrated Intensities" : " => Input data if irf=2: F(H)^2");
      // With a variable scale the intensities have to come from a list, so JBT = 3 with IRF = 0 is
      // refused while IRF = 2 passes.
      if (pp.Irf != 2) {
        Show_Message_Int("  Illegal JBT and IRF for phase:", ph, 0.0f, 1);
        Show_Message("  If ABS(JBT)=3 then IRF must be = 2");
        Stop_Warning_Box(" Illegal JBT and IRF ", 1);
      }
    }
    if (pp.Irf == 3) out(" => Reflection list & partial structure factors read from file");
    // A note is needed just where the phase departs from the profile function of its pattern;
    // integrated data have no profile function to report.
    if (pp.Npr != a.Npr && std::abs(pp.Irf) != 4 && Job.Options.Cry != 4) {
      both_fmt("(a,i4,a,i2)", " => The ", pp.Npr, "th profile function was selected for phase no. ", ph);
      // Functions 7 and 12 work from tables that must be filled before the first profile is
      // computed; the flag avoids filling them again.
      if ((pp.Npr == 7 || pp.Npr == 12) && !korv::Prof_Val_Tables_Set) korv::init_prof_val();
    }
    out_fmt("(a,3f8.4)", " => Preferred orientation vector: ", pp.Pref_Dir(1, 1), pp.Pref_Dir(2, 1),
            pp.Pref_Dir(3, 1));
  }
}

// Writes the site symmetry and the orbit of one atom to the symmetry file. The caller makes sure
// that the unit is connected and that a.Mult is already set, and passes the same work arrays for
// all atoms of a phase.
void site_information(const Refine_Phase_Type& f, const Refine_Atom_Type& a, Site_Work& w, bool spaced) {
  auto s = [](std::string_view l) { korv::io::write_line(Sym_Unit, l); };
  korv::Vec3f x0{};
  // Brings the coordinate into the cell, from 0 up to but not including 1: -0.25 gives 9.75 - 9 =
  // 0.75, and 1.25 gives 11.25 - 11 = 0.25.
  for (int k = 1; k <= 3; ++k) x0(k) = a.Values(k) + 10.0f - std::floor(a.Values(k) + 10.0f);
  int n = 0, order = 0;
  // The orbit arrays follow the group (a cell of many centrings has more
  // than 192 operators).
  if (w.from.size() < f.SpG.Multiplicity) {
    // The arrays grow and do not shrink, so they may be longer than the orbit; the first n columns
    // are the valid ones.
    w.orbit = korv::Array2<float>(3, f.SpG.Multiplicity, 0.0f);
    w.from = korv::Array1<int>(f.SpG.Multiplicity, 0);
  }
  // The orbit comes with the operator that made each point; the stabilizer gives the operators
  // that leave the atom in place, with the lattice shifts they need for that.
  korv::get_orbit(x0, f.SpG, n, w.orbit, &w.from);
  korv::get_stabilizer(x0, f.SpG, order, w.ops, w.shifts);
  if (spaced) s("");
  s("  -> Information on Atom: " + korv::fixed_text(a.Label, 6) + " at position: " +
    korv::io::fmt("(3f10.5,a,i3)", a.Values(1), a.Values(2), a.Values(3), "  Multiplicity: ", a.Mult));
  // An order of 1 means the identity alone, and so a general position.
  if (order < 2) {
    s("     The above atom is in a general position (no constraints in atom positions)");
  } else {
    s("     List of symmetry operators and symmetry elements of the site point group:");
    // Starts at 2 to pass over the identity. A crystallographic point group has at most 48
    // operators.
    for (int k = 2; k <= order && k <= 48; ++k) {
      const korv::Sym_Oper_Type& op = f.SpG.SymOp(w.ops(k));
      korv::Vec3f t{};
      // The lattice shift is added so that the printed operator maps the atom onto itself and not
      // onto a translated copy. Example: for an atom at x = 1/2 the inversion -x needs a shift of
      // 1 and becomes -x+1, whose centre lies on the atom.
      for (int c = 1; c <= 3; ++c) t(c) = op.Translation(c) + w.shifts(c, k);
      std::string text = korv::blank_text(40), symbol = korv::blank_text(40);
      korv::get_symsymbi(op.Rotation, t, text);
      korv::symmetry_symbol_xyz(korv::trimmed(text), symbol);
      s(korv::io::fmt("(a,i2,a)", "     Operator ", k, ": ") + korv::fixed_text(text, 40) + " " +
        std::string(korv::trimmed(symbol)));
    }
    // Reached for special positions alone, as a general position has no constraints on its codes.
    if (Job.Options.Aut) {
      s(korv::io::fmt("(a,3f10.4)", "     Codes for atom coordinates  (Automatic Constraints):", a.Codes(1), a.Codes(2),
                      a.Codes(3)));
      s(korv::io::fmt("(a,6f10.4)", "     Codes for anisotropic betas (Automatic Constraints):", a.Codes(13),
                      a.Codes(14), a.Codes(15), a.Codes(16), a.Codes(17), a.Codes(18)));
    }
  }
  if (spaced) s("");
  s("     --> Complete orbit of the atom: " + std::string(korv::trimmed(a.Label)));
  if (spaced) s("");
  // Runs over the n points found, not over the whole of the work arrays, which may still hold an
  // earlier atom beyond that.
  for (int m = 1; m <= n && m <= w.from.size(); ++m) {
    const int op = w.from(m);
    // An operator number outside the list gives an empty text and not an access beyond the table.
    const std::string text = op >= 1 && op <= f.SpG.SymopSymb.size() ? f.SpG.SymopSymb(op) : std::string();
    s("         " + std::string(korv::trimmed(a.Label)) + korv::io::fmt("(a,i3,a,3f9.5)", "(", m, ")", w.orbit(1, m),
                                                                       w.orbit(2, m), w.orbit(3, m)) +
      "    " + korv::fixed_text(text, 50));
  }
}

// Lists the symmetry and atoms of a phase and derives the covalent radius, site multiplicity and
// occupancy factor of the atoms. Set_Up_Cell_Content works with the last two, so it has to come
// later.
void Phase_Atoms(int ph, const Setup_Hooks& hooks) {
  Refine_Phase_Type& f = phase(ph);
  const int jbt = std::abs(f.Jbt);
  out(" ");
  out_fmt("(a,i2)", " =>-------> Data for PHASE:", ph);
  // These two models are purely magnetic, so moment constraints are listed in place of angle
  // constraints.
  if (jbt == 1 || jbt == 5) {
    out_fmt("(a,i4)", " => Number of atoms: ", f.Nat);
    out_fmt("(a,i4)", " => Number   of   distance    constraints: ", f.Dis);
    out_fmt("(a,i4)", " => Number of magnetic moment constraints: ", f.Mom);
  } else {
    out_fmt("(a,i4)", " => Number of atoms: ", f.Nat);
    out_fmt("(a,i4)", " => Number of distance  constraints: ", f.Dis);
    out_fmt("(a,i4)", " => Number of angle     constraints: ", f.Ang);
  }
  if (hooks.Write_Phase_Symmetry) hooks.Write_Phase_Symmetry(ph, Out);
  // JBT of 1 or -1 is tested before the magnetic group, so such a phase lists the group built from
  // its own operators even if a magnetic group is present.
  if (jbt == 1) {
    out("  --------------------------------------------------------------");
    out("  GENERATED SPACE GROUP WITH OPERATORS GIVEN IN A MAGNETIC PHASE");
    out("  --------------------------------------------------------------");
    if (korv::io::unit_connected(Out)) korv::write_spacegroup(f.SpG, Out, true);
  } else if (f.Magnetic_Group && korv::io::unit_connected(Out)) {
    korv::write_magnetic_space_group(f.Pcr.Magnetic_Group.Group, Out, true);
  } else if (korv::io::unit_connected(Out)) {
    korv::write_spacegroup(f.SpG, Out);
  }
  // Worked out once, since it decides both on this heading and on the site information written for
  // each atom below.
  const bool sym = Job.Options.Sym == 1 && korv::io::unit_connected(Sym_Unit);
  if (sym) {
    auto s = [](std::string_view l) { korv::io::write_line(Sym_Unit, l); };
    s("            --------------------------------");
    s(korv::io::fmt("(a,i3)", "            SYMMETRY INFORMATION ON PHASE:", ph));
    s("            --------------------------------");
    if (hooks.Write_Phase_Symmetry) hooks.Write_Phase_Symmetry(ph, Sym_Unit);
    korv::write_spacegroup(f.SpG, Sym_Unit, true);
    s("       -------------------------------------------------");
    s(korv::io::fmt("(a,i3)", "       INFORMATION ON SITE SYMMETRY OF ATOMS IN PHASE:", ph));
    s("       -------------------------------------------------");
  }
  // Profile matching needs no atoms, so JBT of 3 or -3 leaves here and so does 2 or -2 without
  // atoms. With atoms given, 2 and -2 go on to the list.
  if ((jbt == 2 || jbt == 3) && !(jbt == 2 && f.Nat > 0)) return;
  // Covalent radii: of the label for atoms whose type is a form-factor or
  // moment code (N_t 1, 4, 5), else of the species.
  if (f.Jbt == 0 || jbt == 4 || jbt == 10 || (jbt == 6 && (f.Jdi == 3 || f.Jdi == 4))) {
    for (int j = 1; j <= f.Nat; ++j) {
      // The atoms of all phases stand in one list; the offset of the phase leads to its first atom
      // at j = 1.
      Refine_Atom_Type& a = Job.Atoms(atom_offset(ph) + j);
      const bool by_label = a.N_t == 1 || a.N_t == 4 || a.N_t == 5;
      korv::Get_Covalent_Radius(by_label ? korv::fixed_text(a.Label, 6) : korv::fixed_text(a.Typ, 4), a.Cov_Radius);
    }
  }
  // This tolerance has to be set before the multiplicities and orbits below: a coordinate typed as
  // 0.3333 must still count as 1/3, or the atom would be taken off its special position.
  korv::set_epsg(0.001f);
  // These models share the plain table of atoms; the others have lists of their own, written by
  // Further_Phase_Atoms, which ends the work for them.
  const bool list = f.Jbt == 0 || jbt == 2 || jbt == 6 || f.Isy == 2;
  if (!list) {
    Further_Phase_Atoms(ph, hooks);
    return;
  }
  // Kept outside the loop so that the orbit arrays are allocated once for the phase and used again
  // for the next atom.
  Site_Work work;
  out(" => Initial parameters ==>");
  out(" Atom    Ntyp                  X         Y         Z         B         occ.         in  fin  Spc  Mult");
  out("                             B11       B22       B33       B12       B13       B23");
  const int first = atom_offset(ph);
  const float multip = static_cast<float>(f.SpG.Multiplicity);
  for (int j = 1; j <= f.Nat; ++j) {
    Refine_Atom_Type& a = Job.Atoms(first + j);
    const korv::Vec3f x{{a.Values(1), a.Values(2), a.Values(3)}};
    // Needed first by the occupancy factor. Example: 4 equivalent positions in a group of 192
    // operators with Occ = 0.020833 give 0.020833 / (4 / 192) = 1, a fully occupied site.
    a.Mult = korv::get_multip_pos(x, f.SpG);
    // Site-occupancy factor: Occ / (m / M), M the general multiplicity.
    a.Occ_Multiplier = a.Mult > 0 && multip > 0.0f ? a.Values(5) / (static_cast<float>(a.Mult) / multip) : 0.0f;
    // Stands after the multiplicity has been set, because it prints it.
    if (sym) site_information(f, a, work);
    std::string line = " " + korv::fixed_text(a.Label, 6) + " " + korv::fixed_text(a.Typ, 4) + std::string(12, ' ');
    for (int k = 1; k <= 5; ++k) line += f10_5(a.Values(k));
    line += std::string(7, ' ') + korv::io::fmt("(4i5)", a.In, a.Fin, a.Spc, a.Mult);
    out(line);
    std::string codes = std::string(17, ' ') + "Codes: ";
    for (int k = 1; k <= 5; ++k) codes += f10_5(a.Codes(k));
    out(codes);
    // The sign of N_t plays no part in the choice of the rows below.
    const int nt = std::abs(a.N_t);
    // Betas in slots 13-18, form-factor values in 19-25 and 26-32.
    auto rows = [&](std::string_view key, int first, int last) {
      // Inside this helper, first and last are parameter slots; first hides the atom offset of the
      // same name outside.
      std::string b = std::string(17, ' ') + std::string(key), c = std::string(17, ' ') + "Codes: ";
      for (int k = first; k <= last; ++k) {
        b += f10_5(a.Values(k));
        c += f10_5(a.Codes(k));
      }
      out(b);
      out(c);
    };
    if (nt == 2 || nt == 3 || nt == 5) rows("Betas: ", 13, 18);
    if (nt == 4) {
      rows("Formf: ", 19, 25);
      rows("Formf: ", 26, 32);
      // Outside the helper, first is the atom offset again, so first + j is the atom's place in
      // the list of all phases.
      if (korv::trimmed(a.Typ) == "SASH" && hooks.Write_Form_Factor_Model) hooks.Write_Form_Factor_Model(ph, first + j);
    }
  }
  // The mode lines refer to the atoms and so follow their table.
  if (jbt == 6) Symmetry_Mode_Lines(ph);
}

// Works out contents, ATZ and density of the cell from the multiplicities and occupancy factors.
// It changes the occupancy factors through Write_Atomic_Masses and may replace the phase's ATZ.
void Set_Up_Cell_Content(int ph) {
  Refine_Phase_Type& f = phase(ph);
  // The matrix is listed ahead of the test on atoms below, so it appears for a phase without atoms
  // too.
  if (std::abs(f.Jdi) == 2) {
    out(" => Transformation Matrix for Multiple Cell coordinate calculations: ");
    out(f.Jdi == 2 ? "    International Tables convention :   (a',b',c') = (a, b, c) . M "
                   : "    Transpose of International Tables convention :   (a',b',c')t = M . (a, b, c)t  ");
    for (int i = 1; i <= 3; ++i)
      out_fmt("(3f8.1,f12.5)", f.Multi_Cell_Matrix(i, 1), f.Multi_Cell_Matrix(i, 2), f.Multi_Cell_Matrix(i, 3), f.Multi_Cell_Origin(i));
  }
  const int jbt = std::abs(f.Jbt);
  // Models outside this list have no content to weigh. The test on Nat also protects the mean
  // below from a division by zero and makes sure that a first atom exists.
  if (!(jbt == 0 || jbt == 1 || jbt == 4 || jbt == 6 || jbt == 10) || f.Nat < 1) return;
  const int first = atom_offset(ph);
  float nsum = 0.0f;
  for (int j = 1; j <= f.Nat; ++j) nsum += Job.Atoms(first + j).Occ_Multiplier;
  const float nbar = nsum / static_cast<float>(f.Nat);
  // First-site factor: n of the first atom, plus that of the second when
  // both stand on one site.
  float fs = Job.Atoms(first + 1).Occ_Multiplier;
  if (f.Nat >= 2) {
    const Refine_Atom_Type& a1 = Job.Atoms(first + 1);
    const Refine_Atom_Type& a2 = Job.Atoms(first + 2);
    // The coordinates are compared as given, without lattice translations: 0 and 1 count as two
    // different sites.
    const float d = std::fabs(a1.Values(1) - a2.Values(1)) + std::fabs(a1.Values(2) - a2.Values(2)) +
                    std::fabs(a1.Values(3) - a2.Values(3));
    if (d < 0.001f) fs += a2.Occ_Multiplier;
  }
  out(" => IT IS ASSUMED THAT THE FIRST GIVEN SITE IS FULLY OCCUPIED ");
  out("    OR THE FIRST AND SECOND ATOMS ARE IN THE SAME SITE WITH TOTAL FULL OCCUPATION");
  out("  (If this is not the case, change the order of atoms to obtain correct values for the content of the unit "
      "cell)");
  // Example: two atoms with factors 1.0 and 0.5 have a mean of 0.75 and the phase is reported as
  // partially occupied. The factor fs is used for this message alone.
  if (nbar < 0.9999999f) out("    The phase contains sites partially occupied");
  else if (nbar >= 1.0f) out_fmt("(a,f10.5)", "    The given occupation factors have been obtained mutiplying m/M by ", fs);
  // Write_Atomic_Masses derives the first-site factor again and divides
  // every site-occupancy factor by it.
  float mass = 0.0f, atz_s = 0.0f;
  // Everything printed below uses the occupancy factors after this call, so the content and
  // percentages cannot be moved above it.
  Write_Atomic_Masses(ph, mass, atz_s, Out);
  // A given ATZ of at least 2 is kept, except in the sequential mode, where the calculated value
  // replaces it whatever was given.
  if (f.ATZ >= 2.0f && Sequential_Mode == 0) {
    out_fmt("(a,f12.3,a,f12.3)", " => The given value of ATZ is", f.ATZ, " the program has calculated: ", atz_s);
    out("    The value of ATZ given in the input PCR file will be used for quantitative analysis");
  } else {
    f.ATZ = atz_s;
    out_fmt("(a,f12.3)", " => The suggested value of ATZ is", atz_s);
    out("    This value will be used for quantitative analysis and ouput to the PCR/NEW file");
  }
  // Prints one item per atom, five to a line. With 7 atoms there are lines of 5 and 2; the
  // separator also ends the first line, to show that the list goes on, while the last item ends in
  // blanks.
  auto entries = [&](std::string_view head, auto item, std::string_view sep) {
    out(head);
    std::string line;
    for (int j = 1; j <= f.Nat; ++j) {
      line += item(Job.Atoms(first + j));
      line += j == f.Nat ? std::string("   ") : std::string(sep);
      if (j % 5 == 0 || j == f.Nat) {
        out(line);
        line.clear();
      }
    }
  };
  // Atoms per cell are multiplicity times normalised factor: a site of multiplicity 4 that is half
  // occupied contributes 2.
  entries(" => The chemical content of the unit cell is: ",
          [](const Refine_Atom_Type& a) {
            return korv::io::message_fmt("(f9.4)", static_cast<float>(a.Mult) * a.Occ_Multiplier) + " " +
                   std::string(korv::trimmed(a.Typ));
          },
          " + ");
  entries(" => The normalized site occupation numbers in % are: ",
          [](const Refine_Atom_Type& a) {
            return korv::io::message_fmt("(f9.4)", 100.0f * a.Occ_Multiplier) + " " + std::string(korv::trimmed(a.Label));
          },
          " : ");
  // A zero volume gives a density of 0 and not a division by zero. Example: 233.77 g/mol in 179.4
  // A^3 give 1.66058 * 233.77 / 179.4 = 2.16 g/cm3.
  const float vol = f.Cell.cell_vol;
  // 1 g/mol per A^3 = 1/0.602214 g/cm^3 (Avogadro's number).
  const float rho = vol > 0.0f ? 1.66058f * mass / vol : 0.0f;
  out_fmt("(a,f10.4,a)", " => The density (volumic mass) of the compound is: ", rho, " g/cm3");
  sum(korv::io::fmt("(a,i3,a,f10.4,a)", " => The density (volumic mass) of phase", ph, " is: ", rho, " g/cm3"));
}

namespace {

// Settles the plot limits within the pattern's range, with excluded regions at its two ends cut
// off. Excluded regions in the middle do not matter here.
void plotted_range(Refine_Pattern_Type& a) {
  float lo = a.Thmin, hi = a.Thmax;
  if (a.Nex >= 1) {
    // Just the first and the last region are looked at, so the regions have to be in increasing
    // order.
    const int last = std::min(a.Nex, Max_Excluded_Regions);
    // Example: a range of 5 to 120 with regions 0 to 10 and 110 to 130 excluded becomes 10 to 110.
    // A region that does not cover the end of the range changes nothing.
    if (a.LowT(1) <= lo && lo < a.HighT(1)) lo = a.HighT(1);
    if (a.LowT(last) < hi && hi <= a.HighT(last)) hi = a.LowT(last);
  }
  // Limits closer together than 1 % of Thmax, such as two zeros, count as not given and the whole
  // range is taken.
  if (a.Plot_Max - a.Plot_Min < 0.01f * a.Thmax) {
    a.Plot_Min = lo;
    a.Plot_Max = hi;
  }
  // Limits that were given are pulled inside the range. The function runs for each contributing
  // phase, and limits already settled pass unchanged as long as the range is the same.
  if (a.Plot_Min <= 0.0f || a.Plot_Min < lo) a.Plot_Min = lo;
  if (a.Plot_Max <= 0.0f || a.Plot_Max > hi) a.Plot_Max = hi;
}

void reflection_listing(int p, int ph) {
  const Refine_Pattern_Type& a = Job.Patterns(p);
  // The reflections of all phases of a pattern share one table; those of this phase are s0 + 1 to
  // s0 + n.
  const int s0 = Phase_Block_Start(Job, p, ph);
  const int n = a.Phase(ph).Phase_Ref_Count;
  const bool tch = a.Phase(ph).Npr == 7;
  const bool vk = Job.Phases(ph).Nvk != 0;
  const Run_Arrays_Type& ra = Run_Arrays;
  for (int r = s0 + 1; r <= s0 + n; ++r) {
    // Counted by the number in the pattern's table and not within the phase, so the headings fall
    // at reflections 1, 61, 121 and so on.
    if ((r - 1) % 60 == 0) {
      if (tch && vk)
        out("1No.  Code    H   K   L  IVK    Mult     Hw     2theta/TOF       L-factor       HwL       HwG     ETA ");
      else if (tch)
        out("1No.  Code    H   K   L   Mult      Hw    2theta/TOF       L-factor       HWL       HWG     ETA ");
      else if (vk)
        out("(1No.  Code    H   K   L  IVK    Mult      Hw      2theta/TOF       L-factor    d-spacing      TOF_alpha  "
            "    TOF_Beta");
      else
        out("1No.  Code    H   K   L   Mult       Hw     2theta/TOF       L-factor    d-spacing      TOF_alpha      "
            "TOF_Beta");
    }
    // The sign is not part of the packed indices and has to be removed before the bits are taken
    // apart.
    const int c = std::abs(ra.IREFS(r, p));
    // Three bytes hold h, k and l, shifted by 128 so that negative indices fit (-128 to 127), and
    // three bits above them hold the code. Example: 8487038 has the bytes 129, 128 and 126 and
    // stands for 1 0 -2 with code 0.
    const int h = ((c >> 16) & 255) - 128, k = ((c >> 8) & 255) - 128, l = (c & 255) - 128, code = (c >> 24) & 7;
    std::string line = korv::io::fmt("(i5,i5,3i4)", r, code, h, k, l);
    if (vk) line += korv::io::fmt("(i5)", ra.IHKL(r, p));
    line += korv::io::fmt("(i7)", ra.MLT(r, p));
    // Function 7 shows its Lorentzian and Gaussian widths and the mixing in place of the last
    // three columns of REFS. The columns must agree with the heading chosen above.
    if (tch) {
      line += korv::io::fmt("(3f14.5,3f10.5)", ra.REFS(r, 1, p), ra.REFS(r, 2, p), ra.REFS(r, 3, p), ra.HALFL(r, p),
                            ra.HALFG(r, p), ra.GAM(r, p));
    } else {
      for (int e = 1; e <= 6; ++e) line += korv::io::fmt("(f14.5)", ra.REFS(r, e, p));
    }
    out(line);
  }
}

// Magnetic form factors of the atoms with a form-factor model or a
// user-supplied magnetic form factor, at s = 0.01 .. 1.00 (argument s^2).
void initial_form_factors(int ph, int p, const Setup_Hooks& hooks) {
  const Refine_Phase_Type& f = phase(ph);
  const int first = atom_offset(ph);
  for (int j = 1; j <= f.Nat; ++j) {
    const Refine_Atom_Type& a = Job.Atoms(first + j);
    const std::string t(korv::trimmed(a.Typ));
    // Atoms of other species have no model to tabulate and are passed over.
    if (t != "MULT" && t != "DIPO" && t != "QUAD" && t != "HXAP" && t != "DISP" && t != "MPOL") continue;
    // From here on f is the form factor and hides the phase of the same name.
    float f = 0.0f;
    // The first value, s = 0.01 and so 0.0001 squared, serves as a probe: if the hook has no
    // answer for this atom, not even the heading is printed.
    if (!hooks.Initial_Form_Factor(p, first + j, 0.0001f, f)) continue;
    out(" => Initial magnetic form-factor for atom: " + korv::fixed_text(a.Label, 6) + "  " + korv::fixed_text(a.Typ, 4));
    out("    100 values starting at sinTheta/Lambda=0.01 and ending at sinTheta/Lambda=1.00 (step=0.01): ");
    for (int row = 0; row < 10; ++row) {
      std::string line;
      for (int c = 1; c <= 10; ++c) {
        // Row 0 with c = 1 gives 0.01 and row 9 with c = 10 gives 1.00, ten values to a line.
        const float s = 0.01f * static_cast<float>(10 * row + c);
        hooks.Initial_Form_Factor(p, first + j, s * s, f);
        line += korv::io::fmt("(f12.5)", f);
      }
      out(line);
    }
  }
}

}  // namespace

// Brings in the reflections of a phase for each pattern, then the plot range, the scattering
// coefficients and the listings. Phase 1 has to come first, as it starts the species of the
// patterns and takes over the single-crystal settings.
void Phase_Reflections(int ph, const Setup_Hooks& hooks) {
  Refine_Phase_Type& f = phase(ph);
  // The default functions are the base, and those the caller has set replace them one by one; a
  // hook left empty thus keeps its default and does not become a null call.
  Reflection_Hooks terms = Default_Reflection_Hooks();
  const Reflection_Hooks& given = hooks.Reflections;
  if (given.HKL_Peak_Shifts) terms.HKL_Peak_Shifts = given.HKL_Peak_Shifts;
  if (given.IRF_Instrument_Widths) terms.IRF_Instrument_Widths = given.IRF_Instrument_Widths;
  if (given.IRF_Table_Interpolate) terms.IRF_Table_Interpolate = given.IRF_Table_Interpolate;
  if (given.STRAIN) terms.STRAIN = given.STRAIN;
  if (given.Size_Broadening) terms.Size_Broadening = given.Size_Broadening;
  if (given.TCH_FWHM_Eta) terms.TCH_FWHM_Eta = given.TCH_FWHM_Eta;
  if (given.Struct_Factor_Crystal) terms.Struct_Factor_Crystal = given.Struct_Factor_Crystal;
  if (given.Preferred_Orientation) terms.Preferred_Orientation = given.Preferred_Orientation;
  for (int p = 1; p <= npatt(); ++p) {
    // The species of the pattern begin with its first phase, whether that
    // phase has species in it or not (else a later phase would find those
    // of the job run before in the same process).
    if (ph == 1 && hooks.Begin_Pattern_Species) hooks.Begin_Pattern_Species(p);
    Refine_Pattern_Type& a = Job.Patterns(p);
    Pattern_Phase_Type& pp = a.Phase(ph);
    if (pp.Contribution == 0) continue;
    // The pattern's working widths: U, V, W of both wavelengths (lambda 2
    // its own when the pattern gives them) and X, Y of the TCH function.
    // With several phases the last contributing one leaves its values.
    const auto& v = pp.Params.Values;
    a.U_Lambda(1) = v(3);
    a.V_Lambda(1) = v(4);
    a.W_Lambda(1) = v(5);
    // Without widths of its own the second wavelength gets copies of the first, so that later code
    // can use both without a test.
    const bool own2 = a.UVW_Lambda2 == 1;
    a.U_Lambda(2) = own2 ? v(43) : v(3);
    a.V_Lambda(2) = own2 ? v(44) : v(4);
    a.W_Lambda(2) = own2 ? v(45) : v(5);
    // For other profile functions X and Y of the pattern stay as an earlier phase left them.
    if (pp.Npr == 7) {
      a.Width_Par_X = v(15);
      a.Width_Par_Y = v(16);
    }
    // The generator reads the phase's cell, which the cell constraints of
    // the control-file reader set from the metric slots 6 to 11.
    const int irf = pp.Irf;
    // A pattern that is switched off has no reflections generated or read. The choice below goes
    // by IRF: 0 and -1 generate, 1, 2, 3, -2 and -3 read a list, 4 and -4 read integrated
    // intensities, and another value is refused.
    const bool used = a.Pattern_Flag != 0;
    const int maxr = Run_Dimensions.MaxREFLX;
    // The single-crystal case is tested before IRF, so IRF has no say in how its reflections are
    // made.
    if (Job.Options.Cry == 4) {
      // The control file's single-crystal line belongs to phase 1 of
      // pattern 1: wavelength, kind of data, powder flag and UB matrix.
      const Run_Options_Type& o = Job.Options;
      if (ph == 1) {
        Phase_Pattern_Type& q = f.Pattern(1);
        q.Lambda = o.Lambda;
        q.itypd = o.itypd;
        q.ipow = o.ipow;
        f.UB_mat = o.UB_Given;
        if (o.UB_Given) f.UB_matrix = o.UB_matrix;
      }
      // The orientation matrix is handed over when the phase has one; an empty optional tells the
      // generator that there is none.
      Generate_Reflections_Dmin(maxr, ph, f.UB_mat ? std::optional<korv::Mat3f>(f.UB_matrix) : std::nullopt);
    } else if (irf == 0 || irf == -1) {
      if (used) {
        Show_Message_Int("Generating reflections for pattern: ", p, 0.0f, 1);
        Show_Message_Int("                      Phase number: ", ph, 0.0f, 1);
        Generate_Phase_Reflections(p, maxr, ph, terms);
      }
    } else if (std::abs(irf) == 2 || std::abs(irf) == 3 || irf == 1) {
      if (used) {
        Show_Message_Int(" Reading reflections for pattern: ", p, 0.0f, 1);
        Show_Message_Int("                    Phase number: ", ph, 0.0f, 1);
        Read_Phase_Reflections(p, maxr, ph, terms);
      }
    } else if (std::abs(irf) == 4 && a.Uni == 10) {
      if (hooks.Read_Laue_Raw_Intensities) hooks.Read_Laue_Raw_Intensities(p, ph);
    } else if (std::abs(irf) == 4) {
      // Without a hook nothing is read, and the rest of the loop still runs with the reflections
      // already counted for the phase.
      if (hooks.Read_Integrated_Intensities) hooks.Read_Integrated_Intensities(p, ph);
    } else {
      Stop_Warning_Box(" Illegal IRF value ", 1);
    }
    plotted_range(a);
    // The pattern's index from Set_Radiation_Index is the starting choice; 0 is used beyond the
    // patterns that table can hold.
    int column = p <= Setup_Max_Patterns ? Setup_State.Radiation_Index[p] : 0;
    const int jt = std::abs(pp.Jtyp);
    // Integrated data carry a wavelength per phase, so the column is worked out again from that
    // one, with the margin of 0.1 and a fifth line. Example: 0.5608 gives 0.6608, which is above
    // 0.556363, hence column 5.
    if ((jt == 0 || jt == 2 || jt == 4) && std::abs(irf) == 4) {
      const float l = f.Pattern(p).Lambda + 0.1f;
      constexpr float k_alpha1[5] = {2.28962f, 1.93597f, 1.54051f, 0.70926f, 0.556363f};
      // Stands if l is above none of the lines; the call below limits the column to 5.
      column = 6;
      for (int i = 0; i < 5; ++i) {
        if (l > k_alpha1[i]) {
          column = i + 1;
          break;
        }
      }
    }
    const int jbt = std::abs(f.Jbt);
    // Profile matching without atoms has nothing that scatters, so no coefficients are needed.
    if (!((jbt == 2 || jbt == 3) && f.Nat == 0) && hooks.Set_Scattering_Coefficients)
      hooks.Set_Scattering_Coefficients(p, ph, f.Nat, std::abs(a.Nsc), std::min(column, 5), jt);
    if (hooks.Initial_Form_Factor) initial_form_factors(ph, p, hooks);
    // The listing comes ahead of the loop below, so its factors are shown without the
    // multiplicity.
    if (a.Ls1 == 1) reflection_listing(p, ph);
    const int s0 = Phase_Block_Start(Job, p, ph);
    // The third column takes up the multiplicity for good: a factor of 0.5 with multiplicity 12
    // becomes 6. It is changed in place, so the loop must run once per set of reflections; a
    // second pass would multiply again.
    for (int r = s0 + 1; r <= s0 + pp.Phase_Ref_Count; ++r)
      Run_Arrays.REFS(r, 3, p) *= static_cast<float>(Run_Arrays.MLT(r, p));
  }
}

}  // namespace refine::setup
