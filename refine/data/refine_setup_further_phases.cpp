// Phases of the run set-up beyond the crystal atom list: the symmetry modes
// of a phase of type 6 or -6, and the atoms of rigid-body, magnetic,
// crystal-plus-magnetic and modulated phases with their site multiplicities.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "korv_crystallographic_symmetry.h"
#include "korv_math_general_functions.h"
#include "korv_text.h"
#include "refine_messages.h"
#include "refine_param_names.h"
#include "refine_setup_internal.h"
#include "refine_shell_state.h"

namespace refine {

namespace setup {

namespace {

// Phases are numbered from 1. The reference is into Job itself, so a caller that binds it
// non-const, as magnetic_atoms and Further_Phase_Atoms do, changes the run's own model.
Refine_Phase_Type& phase(int ph) { return Job.Phases(ph); }

// Fields are ten characters wide so that values and codes share columns. Only 2 and 3 are told
// apart: any other decimals value gives five places.
std::string f10(float v, int decimals) { return korv::io::fmt(decimals == 3 ? "(f10.3)" : decimals == 2 ? "(f10.2)" : "(f10.5)", v); }

// Prefix of a value line after label and type: 24 characters, as the
// "Codes: " lines are, so that each code stands under its value.
std::string code_prefix() { return std::string(17, ' ') + "Codes: "; }

// ---------------------------------------------------------------------------
// Symmetry modes

std::string vector_line(const Mode_Vector_Type& v) {
  // One row of the mode table. label_warning gets the same text again, so a warning quotes the
  // record exactly as the table listed it.
  return korv::io::fmt("(i8)", v.Nm) + std::string(8, ' ') + std::string(v.Atm.view()) + std::string(8, ' ') +
         std::string(v.Irrep.view()) + "  " + korv::io::fmt("(3f10.6,f12.6)", v.V(1), v.V(2), v.V(3), v.Coeff);
}
std::string scalar_line(const Scalar_Mode_Type& s) {
  return korv::io::fmt("(i8)", s.No) + std::string(8, ' ') + std::string(s.Atm.view()) + std::string(8, ' ') +
         std::string(s.Irrep.view()) + "  " + korv::io::fmt("(f12.6)", s.Occ_funct);
}

// True when some atom of phase ph has the six-character label exactly.
bool label_in_phase(int ph, std::string_view label) {
  // Atoms of all phases stand in one array, phase after phase; atom j of this phase is at first +
  // j. The label passed in must be six characters long, trailing blanks included, since the
  // comparison is of whole strings.
  const int first = atom_offset(ph);
  for (int j = 1; j <= phase(ph).Nat; ++j)
    if (korv::fixed_text(Job.Atoms(first + j).Label, 6) == label) return true;
  return false;
}

// A record naming no atom of the phase: listed and shown, then left as it is.
void label_warning(std::string_view warning, std::string_view record, std::string_view label) {
  out(warning);
  out(record);
  out("  The atom label " + std::string(label) + " is not in the asymmetric unit! ");
  Show_Message("  W A R N I N G! The atom label " + std::string(label) + " is not in the asymmetric unit! ");
}

// With `spaced` (the structural modes) an empty line before the title and
// one after the count line; the magnetic and occupational blocks have none.
void amplitude_block(int ph, std::string_view title, int first, int n, bool spaced) {
  // Values and codes are read from pattern 1 whatever the number of patterns in the run.
  const Phase_Pattern_Params& pp = Job.Patterns(1).Phase(ph).Params;
  if (spaced) out("");
  out(title);
  out_fmt("(a,i4)", "       Number of independent modes: ", n);
  if (spaced) out("");
  out("   Amplitude_Name         Amplitude_value      Refinement_code     ");
  // first is the number of amplitudes that stand before this block. With 4 structural and 3
  // magnetic amplitudes the magnetic block has first = 4 and n = 3, and lists entries 5 to 7 after
  // the Base_Phase_Param_Count ordinary phase parameters.
  for (int i = first + 1; i <= first + n; ++i) {
    const int s = Base_Phase_Param_Count + i;
    // Stops at the end of the phase parameter table. The count line above still gives n in full,
    // so it can exceed the number of rows listed.
    if (s > N_Phase_Params) break;
    out(std::string(6, ' ') + korv::fixed_text(Job.Phases(ph).Extra_Par_Name(s), 14) + "   " +
        korv::io::fmt("(f14.6)", pp.Values(s)) + std::string(10, ' ') + korv::io::fmt("(f10.4)", pp.Codes(s)));
  }
}

// Lists a table of mode vectors, structural or magnetic according to the texts passed in. The
// label check only reports: a vector naming no atom of the phase stays in the table and in the
// count.
void vector_block(int ph, const std::vector<Mode_Vector_Type>& table, std::string_view title, std::string_view count,
                  std::string_view header, std::string_view warning, bool spaced) {
  if (spaced) out("");
  out(title);
  out_fmt("(a,i4)", count, static_cast<int>(table.size()));
  if (spaced) out("");
  out(header);
  for (const Mode_Vector_Type& v : table) out(vector_line(v));
  // A second pass, so that the table is listed unbroken and the warnings follow it.
  for (const Mode_Vector_Type& v : table)
    if (!label_in_phase(ph, v.Atm.view())) label_warning(warning, vector_line(v), v.Atm.view());
}

// ---------------------------------------------------------------------------
// Further phase atoms

// Simulated-annealing limits of the rigid-body angles: their lower and
// upper limits and steps are turned into radians once (the run's limit
// arrays take them so; the job keeps the control file's degrees).
void annealing_limits_to_radians() {
  // Called for each body atom of an annealing run, so it must be repeatable. Nothing in Job is
  // changed: the radian values computed here go to the listing, and what remains is the flag in
  // SA_Limit_In_Radians, one per limit line and not per parameter number.
  Run_Options_Type& o = Job.Options;
  // Nre may be larger than the number of limit lines held; the smaller of the two keeps the index
  // into Limits in range.
  const int nre = std::min(o.Nre, static_cast<int>(o.Limits.size()));
  // The flags only grow here. Those already set survive, which keeps a second call from listing
  // the same limit again.
  if (static_cast<int>(Setup_State.SA_Limit_In_Radians.size()) < nre)
    Setup_State.SA_Limit_In_Radians.resize(static_cast<std::size_t>(nre), 0);
  constexpr double to_rad = korv::deg_to_rad;
  for (int i = 1; i <= nre; ++i) {
    char& done = Setup_State.SA_Limit_In_Radians[static_cast<std::size_t>(i - 1)];
    if (done) continue;
    // A number below 1, or one that no atom carries, comes back as a blank name. It is therefore
    // passed over as no angle before n - 1 is used as an unsigned index below.
    const int n = o.Limits[static_cast<std::size_t>(i - 1)].Number;
    const std::string name = Refined_Atom_Param_Name(n);
    const std::string head = name.substr(0, 6);
    // ThRGB_, PhRGB_, ChRGB_: the orientation of a body; TheIn_, PhiIn_:
    // the angles of its internal coordinates.
    const bool angle = (name.size() >= 6 && name.compare(1, 5, "hRGB_") == 0) || head == "PhiIn_" || head == "TheIn_";
    if (!angle) continue;
    // Set only for angles. Other limit lines keep flag 0 and are looked up again at the next call.
    done = 1;
    // The limit arrays are indexed by refined parameter number, while Limits is indexed by limit
    // line. Parameter 2 has its limits at index 1; -90 and 90 degrees there become -1.570796 and
    // 1.570796. A number beyond the arrays lists 0.
    const std::size_t s = static_cast<std::size_t>(n - 1);
    const float lo = s < o.Lower_Limit.size() ? static_cast<float>(o.Lower_Limit[s] * to_rad) : 0.0f;
    const float hi = s < o.Upper_Limit.size() ? static_cast<float>(o.Upper_Limit[s] * to_rad) : 0.0f;
    const float step = static_cast<float>(o.Limits[static_cast<std::size_t>(i - 1)].Step * to_rad);
    out("WARNING! (Angular parameters changed internally to radians: ");
    out_fmt("(a,a,3f12.6)", "Limits and step for Simulated Annealing: ", std::string(korv::trimmed(name)), lo, hi, step);
  }
}

// Lists each atom in four lines, P1 to P8 and P9 to P16 with their codes beneath, and hands the
// phase to the angle conversion only when all its atoms are listed.
void rigid_body_atoms(int ph, const Setup_Hooks& hooks) {
  const Refine_Phase_Type& f = phase(ph);
  out(" => Initial parameters ==>");
  out(" => The meaning of the following list of 15 (Pi,i=1,15) atomic parameters");
  out("    is:=> x,y,z,Biso,occ, P6:indicator for RGB, Theta_RGB, Phi_RGB");
  out("    (r/xc/rho),(theta/yc/phi),(phi/zc/zeta), Xo_RGB,Yo_RGB,Zo_RGB, Chi_RGB, P16:indicator   OR");
  out("     dist,       Bond-Angle,  Torsion-angle, Xo_RGB,Yo_RGB,Zo_RGB, Chi_RGB, CONNECTIVITY");
  out(" Atom    Ntyp                  P1        P2        P3        P4        P5        P6        P7        P8     Spc  "
      " Mult ");
  out("                               P9       P10       P11       P12       P13       P14       P15       P16");
  const int first = atom_offset(ph);
  // Remembers that a body was met, so that the conversion can wait until after the loop.
  // Converting inside it could put radians into a table meant to show degrees.
  bool any_group = false;
  for (int j = 1; j <= f.Nat; ++j) {
    const Refine_Atom_Type& a = Job.Atoms(first + j);
    // The group number of a body atom is its angle unit DEG (Vek), its
    // coordinate kind (Mag) the first integer of its line.
    const bool body = a.Vek != 0;
    // Angle slots of a body atom get three decimals: -123.45678 would fill all ten columns and
    // touch the value before it, where -123.457 leaves two blanks. In an atom outside a body the
    // same slots keep five decimals.
    auto value = [&](int s) {
      const bool angle = s == 7 || s == 8 || s == 10 || s == 11 || s == 15 || s == 16;
      return f10(a.Values(s), body && angle ? 3 : 5);
    };
    std::string line = " " + korv::fixed_text(a.Label, 6) + " " + korv::fixed_text(a.Typ, 4) + std::string(12, ' ');
    std::string codes = code_prefix();
    for (int s = 1; s <= 8; ++s) {
      line += value(s);
      codes += f10(a.Codes(s), 2);
    }
    out(line + korv::io::fmt("(i8,i7)", a.Spc, a.Mult));
    out(codes);
    line = std::string(17, ' ') + " P9--> ";
    codes = code_prefix();
    for (int s = 9; s <= 16; ++s) line += value(s);
    // Codes end at 15 while values run to 16: P16 is an indicator, as the heading says, and is
    // listed without a code.
    for (int s = 9; s <= 15; ++s) codes += f10(a.Codes(s), 2);
    out(line);
    out(codes);
    // Only a positive Vek starts the conversions, although any Vek other than 0 selects the body
    // format above.
    if (a.Vek >= 1) {
      any_group = true;
      if (Job.Options.Cry == 3) annealing_limits_to_radians();
    }
  }
  // Theta, Phi, Chi of the first atom of every body and the angles of the
  // internal coordinates, from degrees to radians for the cycles.
  if (any_group && hooks.Rigid_Body_Angles_To_Radians) hooks.Rigid_Body_Angles_To_Radians(ph);
}

// Serves each Jbt that Further_Phase_Atoms does not send elsewhere. The sign of Jbt, Isy and Hel
// choose the column titles; a Jbt that matches none of the branches gets its atoms listed without
// titles.
void magnetic_atoms(int ph) {
  Refine_Phase_Type& f = phase(ph);
  const int jbt = f.Jbt;
  // The basis-vector case must be tested before the plain jbt == 1 branch, which would otherwise
  // take it.
  if (jbt == 1 && f.Isy == -2) {
    out(" => Initial parameters (Ci-> Coefficients of basis vectors) ==>");
    out(" Atom    Ntyp   R-Mag          x         y         z         B      occ.       C1        C2        C3 ");
    out("                              C4        C5        C6        C7        C8       C9     MagPhase");
  } else if (jbt == 1) {
    out(" => Initial parameters ==>");
    out(" Atom    Ntyp   R-Mag          x         y         z         B      occ.      Mxr       Myr       Mzr");
    out("                             Mxi       Myi       Mzi       b11       b22      b33    Magnetic Phase");
  } else if (jbt == -1 && f.Hel == 2) {
    out(" => Initial parameters ==>");
    out(" Atom    Ntyp   R-Mag          x         y         z         B      occ.       Mr        Mi        Chi");
    out("                            Phi       Theta    unused       b11       b22      b33    Mag-Phase");
  } else if (jbt == -1) {
    out(" => Initial parameters ==>");
    out(" Atom    Ntyp   R-Mag          x         y         z         B      occ.      Momr     Phir     Thetr");
    out("                             Moi       Phi       Thi       b11       b22      b33    Magnetic Phase");
  } else if (std::abs(jbt) == 5) {
    out(" => Initial parameters ==>");
    out(" Atom   Ntyp   R-Mag          x         y         z         B      occ.       Mom     Theta     Phase  ");
    out("                            THETA       PHI       P11       P13       P14       P15       P12");
  }
  // All three labels are seven characters, so with the 17 blanks before them the values start at
  // the same column as the codes. The last test wins: for Jbt 5 or -5 the label is P9-15->
  // whatever Isy and Hel are.
  const char* second = " Imm-> ";
  if (f.Isy == -2 || f.Hel == 2) second = "       ";
  if (std::abs(jbt) == 5) second = "P9-15->";
  const int first = atom_offset(ph);
  for (int j = 1; j <= f.Nat; ++j) {
    const Refine_Atom_Type& a = Job.Atoms(first + j);
    std::string line = " " + korv::fixed_text(a.Label, 6) + " " + korv::fixed_text(a.Typ, 4) +
                       korv::io::fmt("(i4,i3)", a.Mag, a.Vek) + std::string(5, ' ');
    std::string codes = code_prefix();
    for (int s = 1; s <= 8; ++s) {
      line += f10(a.Values(s), 5);
      codes += f10(a.Codes(s), 2);
    }
    out(line);
    out(codes);
    line = std::string(17, ' ') + second;
    codes = code_prefix();
    // Slot 12 is listed last because the titles end with the magnetic phase (P12). The order here
    // and the titles above must be changed together.
    for (int s : {9, 10, 11, 13, 14, 15, 12}) {
      line += f10(a.Values(s), 5);
      codes += f10(a.Codes(s), 2);
    }
    out(line);
    out(codes);
    // A magnetic atom marks its propagation vector; a number outside the
    // table (an opposite vector, negative) marks none.
    if (a.Mag != 0 && a.Vek >= f.Magnetic_K_Flag.lbound() && a.Vek <= f.Magnetic_K_Flag.ubound())
      f.Magnetic_K_Flag(a.Vek) = 1;
  }
}

// Values first..last of atom a after the key, then their codes.
void value_rows(const Refine_Atom_Type& a, std::string_view key, int first, int last) {
  // Rows stop at N_Atom_Params, so a caller may ask for a block that runs past the last atom
  // parameter.
  std::string v = std::string(17, ' ') + std::string(key), c = code_prefix();
  for (int s = first; s <= last && s <= N_Atom_Params; ++s) {
    v += f10(a.Values(s), 5);
    c += f10(a.Codes(s), 2);
  }
  out(v);
  out(c);
}

// The density models of the form-factor keywords: what their coefficients mean.
struct Density_Model {
  // Compared with an atom type cut or padded to four characters, so a key of any other length
  // would never match.
  const char* key;
  // The list refers to an array it does not own. For the table below, brace-initialised at
  // namespace scope, that array lives as long as the table; a copy of an entry does not prolong
  // it.
  std::initializer_list<const char*> lines;
};
const Density_Model density_models[] = {
    {"MULT",
     {" Scattering density approximated by multipolar development ", " List of 32 coefficients read:",
      "     A(00+), Zed(s1), B(00+), Zed(s2), A(11+), A(11-), A(10+)",
      "     Zed(1),  A(22+), A(22-),  A(21+), A(21-), A(20+), Zed(2)",
      "     A(33+),  A(33-), A(32+),  A(32-), A(31+), A(31-), A(30-)",
      "     Zed(3),  A(44+), A(44-),  A(43+), A(43-), A(42+), A(42-)", "     A(41+),  A(41-), A(40+),  Zed(4)"}},
    {"DIPO",
     {" Scattering density from a p-orbital (l=1) ", " List of 6+1 coefficients read:",
      "     Occ, A(11+), A(11-), Phi(11-), A(10+), Phi(10+), Zeff"}},
    {"QUAD",
     {" Scattering density from a d-orbital (l=2) ", " List of 10+1 coefficients read:",
      "          Occ, A(22+),   A(22-), Phi(22-), A(21+), Phi(21+), A(21-)", "     Phi(21-), A(20+), Phi(20+), Zeff"}},
    {"HXAP",
     {" Scattering density from a f-orbital (l=3) ", " List of 14+1 coefficients read:",
      "     Occ,      A(33+),   A(33-), Phi(33-),   A(32+), Phi(32+),   A(32-)",
      "     Phi(32-), A(31+), Phi(31+),   A(31-), Phi(31-),   A(30+), Phi(30+)", "     Zeff"}},
    {"DISP",
     {" Scattering density from a hybrid sp-orbital ", " List of 8+1 coefficients read:",
      "          Occ,  A(11+),   A(11-), Phi(11-),   A(10+), Phi(10+),   A(00+)", "     Phi(00+), Zeff(p),  Zeff(s)"}},
};

// Lists atoms whose code icod decides which further rows follow the first two: 1 magnetic, 2
// betas, 3 both, 4 form factor, 5 betas and form factor.
void crystal_magnetic_atoms(int ph, const Setup_Hooks& hooks) {
  const Refine_Phase_Type& f = phase(ph);
  out(" => Initial parameters ==>");
  out(" Atom    Ntyp  Imag  Ikv      x         y         z         B         occ.     Icod  Spc  Mult");
  // Site information is worked out only when it was asked for and its output unit is connected.
  const bool sym = Job.Options.Sym == 1 && korv::io::unit_connected(Sym_Unit);
  Site_Work work;
  const int first = atom_offset(ph);
  for (int j = 1; j <= f.Nat; ++j) {
    const int ia = first + j;
    const Refine_Atom_Type& a = Job.Atoms(ia);
    if (sym) site_information(f, a, work, false);
    // The form-factor code of the atom line is held in N_t.
    const int icod = a.N_t;
    std::string line =
        " " + korv::fixed_text(a.Label, 6) + " " + korv::fixed_text(a.Typ, 4) + korv::io::fmt("(i6,i5)", a.Mag, a.Vek) + "  ";
    std::string codes = code_prefix();
    for (int s = 1; s <= 5; ++s) {
      line += f10(a.Values(s), 5);
      codes += f10(a.Codes(s), 2);
    }
    out(line + korv::io::fmt("(3i5)", icod, a.Spc, a.Mult));
    out(codes);
    // Code 0 has no further parameters to list, and the form-factor hook is not called for it
    // either.
    if (icod == 0) continue;
    if (icod == 1 || icod == 3) value_rows(a, "Mag Par ", 6, 12);
    if (icod == 2 || icod == 3 || icod == 5) value_rows(a, "Betas: ", 13, 18);
    if (icod != 4 && icod != 5) continue;
    const std::string typ = korv::fixed_text(korv::trimmed(a.Typ), 4);
    // Rows hold seven slots from 19 on. MULT takes five rows, 19-25 up to 47-53, whose 35 places
    // hold its 32 coefficients; the other types take two rows, 19-32.
    const int rows = typ == "MULT" ? 5 : 2;
    for (int r = 1; r <= rows; ++r) value_rows(a, "Formf: ", 19 + 7 * (r - 1), 25 + 7 * (r - 1));
    // A type without an entry in the table gets no explanation here, but the hook after the loop
    // is still called for it.
    for (const Density_Model& m : density_models) {
      if (typ != m.key) continue;
      for (const char* l : m.lines) out(l);
    }
    // The record the model keyword or SASH addresses by Spc: its spherical
    // harmonics, radial model and local axes.
    if (hooks.Write_Form_Factor_Model) hooks.Write_Form_Factor_Model(ph, ia);
  }
}

// Lists the atoms of a modulated phase: the common line, at most one kind of extra block chosen by
// icod, then a pair of lines for each modulation wave.
void modulated_atoms(int ph) {
  const Refine_Phase_Type& f = phase(ph);
  out(" => Initial parameters ==>");
  out(" Atom    Ntyp  Imag  Ikv      x         y         z         B         occ.     Icod   Mult ");
  const int first = atom_offset(ph);
  for (int j = 1; j <= f.Nat; ++j) {
    const Refine_Atom_Type& a = Job.Atoms(first + j);
    const int icod = a.N_t;
    // Limits the wave loop only; the atom line below shows Nki as it is held. A negative Nki gives
    // no waves.
    const int waves = std::clamp(a.Nki, 0, Max_Atom_Waves);
    std::string line =
        " " + korv::fixed_text(a.Label, 6) + " " + korv::fixed_text(a.Typ, 4) + korv::io::fmt("(i6,i5)", a.Mag, a.Vek) + "  ";
    std::string codes = code_prefix();
    for (int s = 1; s <= 5; ++s) {
      line += f10(a.Values(s), 5);
      codes += f10(a.Codes(s), 2);
    }
    out(line + korv::io::fmt("(3i5)", icod, a.Nki, a.Mult));
    out(codes);
    // These are the slots the first two waves use as well, 19-25 and 26-32, so for an atom with
    // code 4 and waves the wave rows below show the same values again.
    if (icod == 4) {
      value_rows(a, "Formf: ", 19, 25);
      value_rows(a, "Formf: ", 26, 32);
    } else if (icod != 0 && icod != 2) {
      value_rows(a, "Mag Par ", 6, 12);
    } else if (icod == 2) {
      value_rows(a, "Betas: ", 13, 18);
    }
    for (int w = 1; w <= waves; ++w) {
      // Wave w takes seven slots: wave 1 has 19-25, wave 3 has 33-39. Unlike value_rows this loop
      // has no cap, so 18 + 7 * Max_Atom_Waves must not exceed N_Atom_Params.
      const int s0 = 19 + 7 * (w - 1);
      std::string v = std::string(17, ' ') + "depla: ", c = code_prefix();
      for (int s = s0; s <= s0 + 6; ++s) {
        v += f10(a.Values(s), 5);
        c += f10(a.Codes(s), 2);
      }
      out(v + korv::io::fmt("(2i5)", a.Dep(w), a.Dvek(w)));
      out(c);
    }
  }
}

}  // namespace

// Finds the name of refined parameter n by searching the atoms of all phases in order. When
// several parameters share the number, as constrained ones do, the first one found gives the name.
std::string Refined_Atom_Param_Name(int n) {
  // Without this test a 0 would match the first atom parameter whose number is 0. The blank result
  // is what callers take as "no atom parameter".
  if (n < 1) return korv::blank_text(20);
  int first = 0;
  for (int ph = 1; ph <= nph(); ++ph) {
    for (int j = 1; j <= Job.Phases(ph).Nat; ++j) {
      const Refine_Atom_Type& a = Job.Atoms(first + j);
      for (int s = 1; s <= N_Atom_Params; ++s)
        if (a.Numbers(s) == n) return Atom_Param_Name(first + j, s, ph, Job);
    }
    // Moves on to the next phase's atoms: with 3 atoms in phase 1 and 2 in phase 2, the second
    // phase's atoms are 4 and 5.
    first += Job.Phases(ph).Nat;
  }
  return korv::blank_text(20);
}

// Works out the site multiplicities first and then lists the atoms by phase type. The order
// matters, as three of the four listings print Mult.
void Further_Phase_Atoms(int ph, const Setup_Hooks& hooks) {
  Refine_Phase_Type& f = phase(ph);
  // Site multiplicity m of every atom and its occupation over m/M, M the
  // general multiplicity.
  const int first = atom_offset(ph);
  const float multip = static_cast<float>(f.SpG.Multiplicity);
  for (int j = 1; j <= f.Nat; ++j) {
    Refine_Atom_Type& a = Job.Atoms(first + j);
    const korv::Vec3f x{{a.Values(1), a.Values(2), a.Values(3)}};
    a.Mult = korv::get_multip_pos(x, f.SpG);
    // An atom on a site of multiplicity 4 in a group of general multiplicity 8, with occupation
    // 0.5, gets 0.5 / (4 / 8) = 1. A multiplicity of 0 on either side gives 0 instead of a
    // division by zero.
    a.Occ_Multiplier = a.Mult > 0 && multip > 0.0f ? a.Values(5) / (static_cast<float>(a.Mult) / multip) : 0.0f;
  }
  // The sign is dropped only for this choice; magnetic_atoms reads Jbt again with its sign.
  const int jbt = std::abs(f.Jbt);
  if (jbt == 4) rigid_body_atoms(ph, hooks);
  else if (jbt == 10) crystal_magnetic_atoms(ph, hooks);
  else if (jbt == 15) modulated_atoms(ph);
  else magnetic_atoms(ph);
}

// Lists vectors and amplitudes of the structural, magnetic and occupational modes in that order,
// which is also the order of their amplitudes among the phase parameters. Each amplitude block
// therefore starts after the counts of the kinds before it.
void Symmetry_Mode_Lines(int ph) {
  const Refine_Phase_Type& f = phase(ph);
  const Symmetry_Modes_Type& md = f.Modes;
  vector_block(ph, md.Vector_Modes, " ==>  Polarisation Vectors of Symmetry Modes for each atom ",
               "      Number of vector modes: ",
               " NumMode    Atom_Label    Mode_label              Vx        Vy        Vz       Coeff",
               "  W A R N I N G! The following polarisation vector contribution not applied ", true);
  amplitude_block(ph, " ==>   Amplitudes of Symmetry Modes  ", 0, md.N_amplitudes, true);
  // Only type -6 has its magnetic modes listed; type 6 goes straight on to the occupational ones.
  if (f.Jbt == -6) {
    vector_block(ph, md.Magnetic_Modes, " ==>  Basis Vectors of Magnetic Symmetry Modes for each atom ",
                 "      Number of magnetic vector modes: ",
                 " NumMode    Atom_Label    Mode_label              Mx        My        Mz       Coeff",
                 "  W A R N I N G! The following basis vector contribution not applied ", false);
    amplitude_block(ph, " ==>   Amplitudes of Magnetic Symmetry Modes  ", md.N_amplitudes, md.N_magnetic_amplitudes,
                    false);
  }
  // Occupational modes depend on their amplitude count alone: with none, any scalar modes in the
  // table are neither listed nor checked.
  if (md.N_occupational_amplitudes < 1) return;
  out(" ==>  Basis Vectors of Occupational Symmetry Modes for each atom ");
  out_fmt("(a,i4)", "      Number of occuparion scalar modes: ", static_cast<int>(md.Scalar_Modes.size()));
  out(" NumMode    Atom_Label    Mode_label              Occ_funct");
  for (const Scalar_Mode_Type& s : md.Scalar_Modes) out(scalar_line(s));
  for (const Scalar_Mode_Type& s : md.Scalar_Modes)
    if (!label_in_phase(ph, s.Atm.view()))
      label_warning("  W A R N I N G! The following basis function contribution not applied ", scalar_line(s),
                    s.Atm.view());
  // Entries after the structural and the magnetic ones.
  const int before = md.N_amplitudes + md.N_magnetic_amplitudes;
  // With 4 structural and 3 magnetic amplitudes, before is 7 and the first occupational one is
  // entry 8. The magnetic count is included for type 6 too, although that type lists no magnetic
  // block.
  amplitude_block(ph, " ==>   Amplitudes of Occupational Modes  ", before, md.N_occupational_amplitudes, false);
}

}  // namespace setup

void List_Symmetry_Modes(int ph) {
  // A phase number out of range or a phase of another type is passed over without a message, so
  // this may be called for every phase.
  if (ph < 1 || ph > Job.Phases.size() || std::abs(Job.Phases(ph).Jbt) != 6) return;
  setup::Symmetry_Mode_Lines(ph);
}

void List_Further_Phase_Atoms(int ph, const Setup_Hooks& hooks) {
  // Only the phase number is checked here. The choice by Jbt follows in Further_Phase_Atoms, where
  // a type without a listing of its own is treated as magnetic, so the caller must leave out plain
  // crystal phases.
  if (ph < 1 || ph > Job.Phases.size()) return;
  setup::Further_Phase_Atoms(ph, hooks);
}

}  // namespace refine
