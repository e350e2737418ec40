// Control file: the atom lines of magnetic phases in their three layouts,
// with their checks and the flags of the propagation vectors they use.
#include "refine_control_file_magnetic_atoms.h"

#include <cmath>
#include <cstdlib>

#include "korv_io_format.h"
#include "refine_control_file_form_models.h"
#include "refine_messages.h"

namespace refine::pcr {

// Copies slots 1 to 3 and turns the coordinate along the layer axis back into a length, so the
// three writers put out what the readers expect. With b = 7.67381, a held y of 0.5 gives 3.83691.
// An axis outside 1 to 3 leaves the fractions as they are. The cell length comes from pattern 1,
// and one that is not positive counts as 1, which keeps the coordinate instead of wiping it out.
void File_Coordinates(int k, const Refine_Atom_Type& a, float xyz[3]) {
  for (int i = 0; i < 3; ++i) xyz[i] = a.Values(i + 1);
  const int axis = phase(k).Layer_Axis;
  if (axis < 1 || axis > 3) return;
  const float len = Job.Patterns(1).Phase(k).Cell_Par(axis);
  xyz[axis - 1] *= len > 0.0f ? len : 1.0f;
}

namespace {

namespace io = korv::io;
using korv::trimmed;

// Returns exactly n characters: longer text is cut and shorter text is filled with blanks, so the
// columns of the written lines stay in place.
std::string pad(std::string_view s, size_t n) {
  std::string r(s.substr(0, std::min(s.size(), n)));
  r.resize(n, ' ');
  return r;
}

// The label is padded to 6 here, so a warning for Mn reads "atom Mn     exceeds": the blanks are
// part of the message and the tests match them.
void warn(const char* first, const std::string& label, const char* second) {
  Show_Message(std::string(first) + pad(label, 6) + second);
}

// Takes the comment from the reader's current line, so it has to run straight after the atom line
// is read and before its code line. The comment keeps its '#'; a line without one gives 80 blanks.
void take_label_and_comment(Refine_Atom_Type& a, const std::string& label, const std::string& typ) {
  a.Label = pad(trimmed(label), 6);
  a.Typ = pad(trimmed(typ), 4);
  const size_t hash = Pcr_Reader.line.find('#');
  a.Comment = pad(hash == std::string::npos ? std::string() : std::string(trimmed(Pcr_Reader.line.substr(hash))), 80);
}

// Coordinates, Biso and Occ; layouts A and C skip the coordinate test in a
// layered phase, whose coordinate along the layer axis is a length.
void check_position(int k, const Refine_Atom_Type& a, const char* coordinate_text, float occ_limit,
                    bool skip_layered = true) {
  // A length such as 3.83691 would trip the 1.2 limit. In a layered phase the skip covers all
  // three coordinates, not just the one along the layer axis.
  if (!skip_layered || phase(k).Layer_Axis == 0)
    for (int i = 1; i <= 3; ++i)
      if (std::abs(a.Values(i)) > 1.2f) warn(coordinate_text, a.Label, " exceeds 1.2!");
  // These are warnings and nothing more: no error code is set and reading goes on with the value
  // as given.
  if (a.Values(4) < -1.0f) warn(" Warning!!, Isotropic temperature factor of atom ", a.Label, " is strongly negative !");
  if (a.Values(5) < occ_limit) warn(" Warning!!, Occupation factor of atom ", a.Label, " is negative !");
}

// Tests each of slots 13 to 18 by itself, so an atom with two large betas is reported twice.
void check_betas(const Refine_Atom_Type& a) {
  for (int s = 13; s <= 18; ++s)
    if (std::abs(a.Values(s)) > 0.5f) warn(" Warning!!, Some anisotropic Beta of atom ", a.Label, " exceeds 0.5!");
}

// One warning per component: 20.0 and -15.0 in slots 6 and 7 give two. Slot 12, the phase MagPh,
// is not a moment and stays out of the range.
void check_moments(const Refine_Atom_Type& a) {
  for (int s = 6; s <= 11; ++s)
    if (std::abs(a.Values(s)) > 14.0f) warn(" Warning!!, Some magnetic moment component of atom ", a.Label, " exceeds 14 muB!");
}

// The index comes straight from the file, so a number outside 0 to Max_Kvectors is dropped
// silently instead of writing past the array.
void flag_vector(korv::Array1<int>& flags, int k) {
  if (k >= 0 && k <= Max_Kvectors) flags(k) = 1;
}

// Vek 0 stands for the first vector, so a magnetic atom with Vek 0 sets flag 1. Any change the
// reader makes to Vek must come before this call. Atoms with Mag 0 set no flag.
void mark_magnetic(int k, const Refine_Atom_Type& a) {
  if (a.Mag != 0) flag_vector(phase(k).Magnetic_K_Flag, a.Vek == 0 ? 1 : a.Vek);
}

// Reads one line into the seven consecutive slots from s, either as values or as codewords.
// Callers read the value line first and the code line second, joined by && so that a failed value
// line stops before the next line is consumed.
bool seven(Refine_Atom_Type& a, int s, bool codes) {
  korv::Array1<float>& v = codes ? a.Codes : a.Values;
  return item_line("fffffff", v(s), v(s + 1), v(s + 2), v(s + 3), v(s + 4), v(s + 5), v(s + 6));
}

// The anisotropic line and its code line; the beta warning between them,
// or after the code line (`warn_last`, the N_type 2 and 3 atoms of layout B).
bool betas(Refine_Atom_Type& a, const char* code_descriptor, bool warn_last = false) {
  if (!item_line("ffffff", a.Values(13), a.Values(14), a.Values(15), a.Values(16), a.Values(17), a.Values(18)))
    return false;
  if (!warn_last) check_betas(a);
  // Receives the seventh field of the longer code line, which belongs to no slot. That field may
  // be left out, since missing items at the end of a line read as zero.
  float unused = 0.0f;
  const bool read =
      std::string_view(code_descriptor).size() == 7
          ? item_line(code_descriptor, a.Codes(13), a.Codes(14), a.Codes(15), a.Codes(16), a.Codes(17), a.Codes(18),
                      unused)
          : item_line(code_descriptor, a.Codes(13), a.Codes(14), a.Codes(15), a.Codes(16), a.Codes(17), a.Codes(18));
  // With warn_last a code line that cannot be read ends the atom without a beta warning, even when
  // a beta is above 0.5.
  if (read && warn_last) check_betas(a);
  return read;
}

// from_end counts back from the newest line, 1 being the last. It removes the blanks that the
// format leaves behind when an atom has no comment.
void trim_line(Lines& out, size_t from_end) {
  std::string& l = out[out.size() - from_end];
  while (!l.empty() && l.back() == ' ') l.pop_back();
}

void write_layout_a(Lines& out, int k) {
  const Refine_Phase_Type& ph = phase(k);
  const char* first = "!Atom   Typ  Mag Vek    X      Y      Z       Biso    Occ      Mom     Phic   Phase";
  const char* second = "!   Phi & Theta  of Cone-axis + unused params";
  // The heading names what slots 6 to 11 mean for this phase type: Isy -2 turns Rx, Ry, Rz into
  // C1, C2, C3, and below Hel 2 does the same for Jbt -1. The numbers are written in the same
  // slots whichever heading is chosen.
  if (ph.Jbt == 1 && ph.Isy != -2) {
    first = "!Atom   Typ  Mag Vek    X      Y      Z       Biso    Occ      Rx      Ry      Rz";
    second = "!     Ix     Iy     Iz    beta11  beta22  beta33    MagPh";
  } else if (ph.Jbt == 1) {
    first = "!Atom   Typ  Mag Vek    X      Y      Z       Biso    Occ      C1      C2      C3";
    second = "!     C4     C5     C6      C7      C8      C9      MagPh";
  } else if (ph.Jbt == -1 && ph.Hel != 2) {
    first = "!Atom   Typ  Mag Vek    X      Y      Z       Biso    Occ      Rm      Rphi  Rtheta";
    second = "!     Im   Iphi   Itheta  beta11  beta22  beta33    MagPh";
  } else if (ph.Jbt == -1) {
    first = "!Atom   Typ  Mag Vek    X      Y      Z       Biso    Occ      Mr       Mi     Chi";
    second = "!   Phi    Theta  unused  beta11  beta22  beta33    MagPh";
  }
  put_text(out, first);
  put_text(out, second);
  const int offset = Atom_Offset(k);
  for (int i = offset + 1; i <= offset + ph.Nat; ++i) {
    const Refine_Atom_Type& a = Job.Atoms(i);
    float xyz[3];
    File_Coordinates(k, a, xyz);
    // One call gives four lines, each '/' starting a new one, with the items in the order
    // Read_Magnetic_Layout_A takes them: slot 12 is written after 13 to 15. A Biso of -0.17354
    // fills its eight columns and leaves no blank before it; the minus sign still separates it on
    // reading.
    put(out, "(a,1x,a,i3,1x,i2,1x,4f8.5,f9.5,3f8.3,2x,a/tr18,4f8.2,f9.2,3f8.2/tr2,6f8.3,f9.5/tr2,6f8.2,f9.2)",
        pad(a.Label, 6), pad(a.Typ, 4), a.Mag, a.Vek, xyz[0], xyz[1], xyz[2], a.Values(4), a.Values(5), a.Values(6),
        a.Values(7), a.Values(8), trimmed(a.Comment), a.Codes(1), a.Codes(2), a.Codes(3), a.Codes(4), a.Codes(5),
        a.Codes(6), a.Codes(7), a.Codes(8), a.Values(9), a.Values(10), a.Values(11), a.Values(13), a.Values(14),
        a.Values(15), a.Values(12), a.Codes(9), a.Codes(10), a.Codes(11), a.Codes(13), a.Codes(14), a.Codes(15),
        a.Codes(12));
    // The atom line is the first of the four just added, hence the fourth from the end.
    trim_line(out, 4);
  }
}

// The moment lines of layout B follow N_t 1, 3 and -3, the anisotropic ones
// N_t 2 and 3: the lines its reader reads for the value held.
bool b_moments(int nt) { return nt == 1 || nt == 3 || nt == -3; }
// N_t 5 also has betas, but they belong directly after its form-factor lines and are handled in
// that branch, so 5 must not be added here.
bool b_betas(int nt) { return nt == 2 || nt == 3; }
// Form-factor model lines: N_t 4 and 5, and -5 (no anisotropic pair until
// the set-up makes it 5).
bool b_form_lines(int nt) { return nt == 4 || nt == 5 || nt == -5; }

void write_layout_b(Lines& out, int k) {
  const Refine_Phase_Type& ph = phase(k);
  put_text(out, "!Atom   Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type  Spc/Fftype /Line below:Codes");
  if (ph.Jbt == -10 && ph.Hel != 2)
    put_text(out, "!       Rm      Rphi   Rtheta        Im       Rphi     Rtheta      MagPh  / Line below:Codes");
  else if (ph.Jbt == -10)
    put_text(out, "!       Mr       Mi        Chi        Phi      Theta   unused      MagPh  / Line below:Codes");
  else if (ph.Isy == -2)
    put_text(out, "!       C1       C2        C3        C4        C5        C6      MagPh  / Line below:Codes");
  else
    put_text(out, "!       Rx       Ry        Rz        Ix        Iy        Iz      MagPh  / Line below:Codes");
  put_text(out, "!      beta11   beta22   beta33   beta12   beta13   beta23  / Line below:Codes");
  const int offset = Atom_Offset(k);
  // Counting goes on from the atoms ahead of this phase, because record numbers run through the
  // whole file and not per phase. If the count before is 3, the first model atom here gets 4.
  int record = Form_Model_Records_Before(offset + 1), sash = Sash_Records_Before(offset + 1);
  for (int i = offset + 1; i <= offset + ph.Nat; ++i) {
    const Refine_Atom_Type& a = Job.Atoms(i);
    float xyz[3];
    File_Coordinates(k, a, xyz);
    // A model atom's Spc is its record number, in the order the reader counts.
    const bool model = b_form_lines(a.N_t) && Form_Model_Type(a.Typ);
    // Raised before the atom line is written, as that line prints the new number in place of the
    // held Spc.
    if (model) ++record;
    put(out, "(a,1x,a,3x,i4,1x,i2,1x,5f10.5,2i5,2x,a/22x,5f10.2)", pad(a.Label, 6), pad(a.Typ, 4), a.Mag, a.Vek, xyz[0],
        xyz[1], xyz[2], a.Values(4), a.Values(5), a.N_t, model ? record : a.Spc, trimmed(a.Comment), a.Codes(1),
        a.Codes(2), a.Codes(3), a.Codes(4), a.Codes(5));
    trim_line(out, 2);
    if (b_form_lines(a.N_t)) {
      Write_Form_Model_Lines(out, a, sash);
      if (a.N_t == 5) {
        put_text(out, "! Anisotropic displacement parameters (bet11, bet22, bet33, bet12, bet13, bet23)");
        put(out, "(6f10.5,a)", a.Values(13), a.Values(14), a.Values(15), a.Values(16), a.Values(17), a.Values(18),
            " <-Betas");
        put(out, "(6f10.2)", a.Codes(13), a.Codes(14), a.Codes(15), a.Codes(16), a.Codes(17), a.Codes(18));
      }
    }
    // Moments come before betas, which matters for N_t 3, where both pairs are present and the
    // reader takes them in this order.
    if (b_moments(a.N_t))
      put(out, "(2x,7f10.5,a/2x,7f10.2)", a.Values(6), a.Values(7), a.Values(8), a.Values(9), a.Values(10),
          a.Values(11), a.Values(12), " <-MagPar", a.Codes(6), a.Codes(7), a.Codes(8), a.Codes(9), a.Codes(10),
          a.Codes(11), a.Codes(12));
    if (b_betas(a.N_t))
      put(out, "(2x,6f10.5,a/2x,6f10.2)", a.Values(13), a.Values(14), a.Values(15), a.Values(16), a.Values(17),
          a.Values(18), " <-Betas", a.Codes(13), a.Codes(14), a.Codes(15), a.Codes(16), a.Codes(17), a.Codes(18));
  }
}

// Works by exclusion, unlike the layout B test: N_t -2, -1 or 6 has moment lines here and none in
// layout B. The reader and the writer share this function, which keeps them in step.
bool c_moments(int nt) { return nt != 0 && nt != 2 && nt != 4 && nt != 5; }
bool c_form_groups(int nt) { return nt == 4 || nt == 5; }

void write_layout_c(Lines& out, int k) {
  const Refine_Phase_Type& ph = phase(k);
  put_text(out, "!Atom   Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type Nki");
  put_text(out, "!Line below:Codes");
  if (ph.Jbt == 15) {
    put_text(out, "!       Rx       Ry        Rz        Ix        Iy        Iz      MagPh  Dep  Dvek");
    // This heading ends in a blank and its counterpart for the other type does not; a test matches
    // the text exactly.
    put_text(out, "!Line below:Codes ");
  } else {
    put_text(out, "!       Rm      Rphi   Rtheta        Im       Rphi     Rtheta      MagPh  Dep  Dvek");
    put_text(out, "!Line below:Codes");
  }
  put_text(out, "!      beta11   beta22   beta33   beta12   beta13   beta23  /Line below:Codes");
  const int offset = Atom_Offset(k);
  for (int i = offset + 1; i <= offset + ph.Nat; ++i) {
    const Refine_Atom_Type& a = Job.Atoms(i);
    float xyz[3];
    File_Coordinates(k, a, xyz);
    // The last integer column holds the number of waves Nki, where layout B has Spc.
    put(out, "(a,1x,a,3x,i4,1x,i2,1x,5f10.5,2i5,2x,a/22x,5f10.2)", pad(a.Label, 6), pad(a.Typ, 4), a.Mag, a.Vek, xyz[0],
        xyz[1], xyz[2], a.Values(4), a.Values(5), a.N_t, a.Nki, trimmed(a.Comment), a.Codes(1), a.Codes(2), a.Codes(3),
        a.Codes(4), a.Codes(5));
    trim_line(out, 2);
    if (c_moments(a.N_t))
      put(out, "(7f10.5,a/7f10.2)", a.Values(6), a.Values(7), a.Values(8), a.Values(9), a.Values(10), a.Values(11),
          a.Values(12), " <-MagPar", a.Codes(6), a.Codes(7), a.Codes(8), a.Codes(9), a.Codes(10), a.Codes(11),
          a.Codes(12));
    // The lines the reader reads for N_t 4 and 5 (the groups from slots
    // 19-32 as held, waves 1 and 2 there when the atom has waves), and the
    // anisotropic lines of N_t 2 and 3 in every phase, so that the file
    // reads back.
    if (c_form_groups(a.N_t))
      for (int s : {19, 26})
        put(out, "(7f10.5/7f10.2)", a.Values(s), a.Values(s + 1), a.Values(s + 2), a.Values(s + 3), a.Values(s + 4),
            a.Values(s + 5), a.Values(s + 6), a.Codes(s), a.Codes(s + 1), a.Codes(s + 2), a.Codes(s + 3),
            a.Codes(s + 4), a.Codes(s + 5), a.Codes(s + 6));
    if (a.N_t == 2 || a.N_t == 3 || a.N_t == 5)
      put(out, "(6f10.5,a/6f10.2)", a.Values(13), a.Values(14), a.Values(15), a.Values(16), a.Values(17), a.Values(18),
          " <-Betas", a.Codes(13), a.Codes(14), a.Codes(15), a.Codes(16), a.Codes(17), a.Codes(18));
    // A count of zero or below writes no wave lines, matching the reader. For N_t 4 or 5 with
    // waves, slots 19 to 32 may appear twice, as group and as wave; both copies hold the same
    // numbers, so the later one changes nothing on reading.
    for (int w = 1; w <= a.Nki && w <= Max_Atom_Waves; ++w) {
      // Wave w fills slots 7w+12 to 7w+18: wave 1 takes 19 to 25, wave 2 takes 26 to 32 and wave
      // 15 takes 117 to 123.
      const int s = 7 * w + 12;
      put(out, "(7f10.5,2i5,a/7f10.2)", a.Values(s), a.Values(s + 1), a.Values(s + 2), a.Values(s + 3),
          a.Values(s + 4), a.Values(s + 5), a.Values(s + 6), a.Dep(w), a.Dvek(w), " <-DepPar", a.Codes(s),
          a.Codes(s + 1), a.Codes(s + 2), a.Codes(s + 3), a.Codes(s + 4), a.Codes(s + 5), a.Codes(s + 6));
    }
  }
}

}  // namespace

// Chooses the layout from the phase type, and the sign can matter: 6 has no magnetic layout while
// -6 has layout B. A type not listed, such as 7 or -8, falls to layout A.
char Magnetic_Atom_Layout(int jbt) {
  switch (jbt) {
    // the crystal, rigid-body and reflection-file phases
    case 0:
    case 2:
    case -2:
    case 6:
    case 4:
    case -4:
    case 3:
    case -3:
      return 0;
    case -6:
    case 10:
    case -10:
      return 'B';
    case 15:
    case -15:
      return 'C';
    default:  // 1, -1, 5, -5 and every other type: four lines per atom
      return 'A';
  }
}

void Read_Magnetic_Layout_A(int k, int nat, int offset) {
  Refine_Phase_Type& ph = phase(k);
  // Flags are cleared once per phase and then gathered atom by atom, so nothing survives from an
  // earlier reading.
  ph.Magnetic_K_Flag.fill(0);
  for (int i = offset + 1; i <= offset + nat; ++i) {
    Refine_Atom_Type& a = Job.Atoms(i);
    // This layout has no N_t column, so the value is fixed here.
    a.N_t = 1;
    std::string label(6, ' '), typ(4, ' ');
    // Items left out at the end of the line read as 0.
    if (!Pcr_Item_Line("64iiffffffff") ||
        !Pcr_Items(label, typ, a.Mag, a.Vek, a.Values(1), a.Values(2), a.Values(3), a.Values(4), a.Values(5),
                   a.Values(6), a.Values(7), a.Values(8)))
      return;
    take_label_and_comment(a, label, typ);
    // A phase without propagation vectors drops the number in the file: Vek 2 becomes 0, and
    // mark_magnetic then flags vector 1.
    if (ph.Nvk == 0) a.Vek = 0;
    if (!item_line("ffffffff", a.Codes(1), a.Codes(2), a.Codes(3), a.Codes(4), a.Codes(5), a.Codes(6), a.Codes(7),
                   a.Codes(8)))
      return;
    // MagPh (slot 12) is the last item of the second line.
    if (!item_line("fffffff", a.Values(9), a.Values(10), a.Values(11), a.Values(13), a.Values(14), a.Values(15),
                   a.Values(12)))
      return;
    if (!item_line("fffffff", a.Codes(9), a.Codes(10), a.Codes(11), a.Codes(13), a.Codes(14), a.Codes(15),
                   a.Codes(12)))
      return;
    mark_magnetic(k, a);
    // The occupation limit is -1 here against 0 in the other two layouts: -0.5 passes without a
    // word and -1.5 is reported.
    check_position(k, a, " Warning!!, Fractional coordidate of atom ", -1.0f);
    // For the other types of this layout slots 6 to 11 are not all moment components; Jbt -1, for
    // instance, keeps angles there, to which a limit of 14 muB does not apply.
    if (ph.Jbt == 1) check_moments(a);
    check_betas(a);
  }
}

// Reads the atom line and its codes, then whichever pairs N_t calls for: form-factor lines,
// moments, betas. The order must match write_layout_b, as nothing in the file labels the lines for
// the reader.
void Read_Magnetic_Atoms(int k, int nat, int offset) {
  Refine_Phase_Type& ph = phase(k);
  ph.Magnetic_K_Flag.fill(0);
  for (int i = offset + 1; i <= offset + nat; ++i) {
    Refine_Atom_Type& a = Job.Atoms(i);
    std::string label(6, ' '), typ(4, ' ');
    // Items left out at the end of the line read as 0.
    if (!Pcr_Item_Line("64iifffffii") ||
        !Pcr_Items(label, typ, a.Mag, a.Vek, a.Values(1), a.Values(2), a.Values(3), a.Values(4), a.Values(5), a.N_t,
                   a.Spc))
      return;
    take_label_and_comment(a, label, typ);
    if (ph.Nvk == 0) a.Vek = 0;
    // The last argument keeps the coordinate test in layered phases as well, so a layer coordinate
    // of 3.83691 gives a warning in this layout.
    check_position(k, a, " Warning!!, Fractional coordinate of atom ", 0.0f, false);
    if (!item_line("fffff", a.Codes(1), a.Codes(2), a.Codes(3), a.Codes(4), a.Codes(5))) return;
    if (b_form_lines(a.N_t)) {
      if (!Read_Form_Model_Lines(a)) return;
      if (a.N_t == 5 && !betas(a, "ffffff")) return;
    }
    if (b_moments(a.N_t) && !(seven(a, 6, false) && seven(a, 6, true))) return;
    if (b_betas(a.N_t) && !betas(a, "fffffff", true)) return;
    // Reached once all the lines of the atom have been read, so an atom that fails part way sets
    // no flag.
    mark_magnetic(k, a);
  }
}

void Read_Modulated_Atoms(int k, int nat, int offset) {
  Refine_Phase_Type& ph = phase(k);
  ph.Magnetic_K_Flag.fill(0);
  ph.Modulation_K_Flag.fill(0);
  // Entry 0 is set for every phase of this layout, whether or not an atom has waves.
  ph.Modulation_K_Flag(0) = 1;
  for (int i = offset + 1; i <= offset + nat; ++i) {
    Refine_Atom_Type& a = Job.Atoms(i);
    // The label field is four characters wide here, not six as in the other layouts, and a longer
    // one such as Mn123 is refused as a missing separator. Vek is also kept as read, even when the
    // phase has no vectors.
    std::string label(4, ' '), typ(4, ' ');
    if (!item_line("44iifffffii", label, typ, a.Mag, a.Vek, a.Values(1), a.Values(2), a.Values(3), a.Values(4),
                   a.Values(5), a.N_t, a.Nki))
      return;
    take_label_and_comment(a, label, typ);
    // Waves take slots 19 upward: more than 15 pass the last slot.  A count
    // below 1 reads no wave lines.
    if (a.Nki > Max_Atom_Waves) {
      // Has to stop before the wave loop, which would store wave 16 in slots 124 to 130.
      Pcr_Error({io::message_fmt("(a,i6,a,i3)", " Number of modulation waves above 15:", a.Nki, " in phase", k),
                 " Atom: " + std::string(trimmed(a.Label))});
      return;
    }
    check_position(k, a, " Warning!!, Fractional coordidate of atom ", 0.0f);
    if (!item_line("fffff", a.Codes(1), a.Codes(2), a.Codes(3), a.Codes(4), a.Codes(5))) return;
    mark_magnetic(k, a);
    if (c_form_groups(a.N_t)) {
      // two form-factor groups in slots 19-32, where waves 1 and 2 then go
      for (int s : {19, 26})
        if (!(seven(a, s, false) && seven(a, s, true))) return;
      if (a.N_t == 5 && !betas(a, "ffffff")) return;
    }
    if (c_moments(a.N_t)) {
      if (!seven(a, 6, false)) return;
      // Sits between the two lines, so a large moment is reported even if its code line then
      // fails.
      check_moments(a);
      if (!seven(a, 6, true)) return;
    }
    if ((a.N_t == 2 || a.N_t == 3) && !betas(a, "ffffff")) return;
    for (int w = 1; w <= a.Nki; ++w) {
      const int s = 7 * w + 12;
      // Read after the form-factor groups, so the first wave of an N_t 4 or 5 atom replaces what
      // the first group put in slots 19 to 25.
      if (!item_line("fffffffii", a.Values(s), a.Values(s + 1), a.Values(s + 2), a.Values(s + 3), a.Values(s + 4),
                     a.Values(s + 5), a.Values(s + 6), a.Dep(w), a.Dvek(w)))
        return;
      if (!seven(a, s, true)) return;
      // A wave with Dep 0 does not contribute: its Dvek is stored but sets no flag.
      if (a.Dep(w) != 0) flag_vector(ph.Modulation_K_Flag, a.Dvek(w));
    }
  }
}

// Appends to out by the phase type alone. A type without a magnetic layout adds nothing and raises
// no error.
void Write_Magnetic_Atoms(Lines& out, int k) {
  switch (Magnetic_Atom_Layout(phase(k).Jbt)) {
    case 'A':
      write_layout_a(out, k);
      break;
    case 'B':
      write_layout_b(out, k);
      break;
    case 'C':
      write_layout_c(out, k);
      break;
    default:
      break;
  }
}

}  // namespace refine::pcr
