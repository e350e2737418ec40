// Control file: the atom lines of crystal phases, their checks, the
// multiple-cell transformation and the "CONN" instructions of the comments.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "korv_io_format.h"
#include "refine_control_file_body_internal.h"
#include "refine_control_file_form_models.h"
#include "refine_control_file_magnetic_atoms.h"
#include "refine_control_file_modes.h"
#include "refine_control_file_rigid_bodies_internal.h"
#include "refine_messages.h"

namespace refine {

namespace {

namespace io = korv::io;
using korv::trimmed;
using namespace pcr;

// Reads the atom lines of a phase into Job.Atoms and writes them back in the same order.
// Read_Phase_Atoms makes room for the atoms, picks the reader for the phase's Jbt, then reads the
// symmetry modes and the cell transformation where the phase has them; write_phase_atoms follows
// the same sequence, since the lines are found by position. Values and Codes share their slot
// numbers: 1 to 5 for the main line, 13 to 18 for the betas, 19 to 32 for the form-factor lines.
// SASH atoms have extra records in Pcr_Body.Sash, numbered in reading order, and the writer finds
// them again by counting in that order.
std::string pad(std::string_view s, size_t n) {
  std::string r(s.substr(0, std::min(s.size(), n)));
  r.resize(n, ' ');
  return r;
}

void warn(const char* first, const std::string& label, const char* second) {
  Show_Message(std::string(first) + pad(label, 6) + second);
}

// These are warnings: the values stay as read and the reading goes on. The coordinate test is left
// out for a phase with a Layer_Axis, where the file gives the coordinate along that axis as a
// length and values far above 1 are normal.
void check_atom(int k, const Refine_Atom_Type& a) {
  if (phase(k).Layer_Axis == 0)
    for (int i = 1; i <= 3; ++i)
      if (std::abs(a.Values(i)) > 1.2f) warn(" Warning!!, Fractional coordidate of atom ", a.Label, " exceeds 1.2!");
  if (a.Values(4) < -1.0f) warn(" Warning!!, Isotropic temperature factor of atom ", a.Label, " is strongly negative !");
  if (a.Values(5) < -1.0f) warn(" Warning!!, Occupation factor of atom ", a.Label, " is negative !");
}

// The values are stored and checked before the code line is read, so a failure there leaves the
// new values with the old codes. The caller stops reading in that case.
bool read_betas(Refine_Atom_Type& a) {
  if (!item_line("ffffff", a.Values(13), a.Values(14), a.Values(15), a.Values(16), a.Values(17), a.Values(18)))
    return false;
  for (int s = 13; s <= 18; ++s)
    if (std::abs(a.Values(s)) > 0.5f) warn(" Warning!!, Some anisotropic Beta of atom ", a.Label, " exceeds 0.5!");
  return item_line("ffffff", a.Codes(13), a.Codes(14), a.Codes(15), a.Codes(16), a.Codes(17), a.Codes(18));
}

bool read_sash_record(Refine_Atom_Type& a);

// Form-factor parameter lines: two groups of seven values, each a value
// line and a code line, in slots 19-25 and 26-32; a "SASH" atom then its
// record.
bool read_form_factor_lines(Refine_Atom_Type& a) {
  for (int g = 0; g < 2; ++g) {
    // The first group starts at slot 19, the second at slot 26.
    const int s = 19 + 7 * g;
    if (!item_line("fffffff", a.Values(s), a.Values(s + 1), a.Values(s + 2), a.Values(s + 3), a.Values(s + 4),
                   a.Values(s + 5), a.Values(s + 6)))
      return false;
    if (!item_line("fffffff", a.Codes(s), a.Codes(s + 1), a.Codes(s + 2), a.Codes(s + 3), a.Codes(s + 4),
                   a.Codes(s + 5), a.Codes(s + 6)))
      return false;
  }
  if (a.Typ != "SASH") return true;
  return read_sash_record(a);
}

}  // namespace

namespace pcr {

// Gives code outside this unit access to the reader, which has internal linkage.
bool Read_Sash_Record(Refine_Atom_Type& a) { return read_sash_record(a); }

}  // namespace pcr

namespace {

bool read_sash_record(Refine_Atom_Type& a) {
  // Tested before the count goes up, so n - 1 stays a valid index into Pcr_Body.Sash.
  if (Pcr_Body.N_Sash >= Max_Sash_Records) {
    Pcr_Error({io::message_fmt("(a,i3)", " Too many SASH atoms; maximum: ", Max_Sash_Records)});
    return false;
  }
  // The count runs on from phase to phase. Spc takes the 1-based number of the record and replaces
  // what the atom line gave there.
  const int n = ++Pcr_Body.N_Sash;
  a.Spc = n;
  Refine_Sash_Type& r = Pcr_Body.Sash[static_cast<size_t>(n - 1)];
  // Clears what an earlier reading left in this record.
  r = Refine_Sash_Type{};
  std::string kind(4, ' ');
  float f[9] = {};
  if (!item_line("4ifffffffff", kind, r.N_Terms, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8])) return false;
  float sum = 0;
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 3; ++i) {
      // The nine numbers come one frame vector after the other: the first three fill column 1, the
      // next three column 2.
      r.Local_Frame(i + 1, t + 1) = f[3 * t + i];
      sum += std::abs(f[3 * t + i]);
    }
  // The cast drops the fraction, so a sum of magnitudes below 1 counts as no frame given, and the
  // diagonal is set to 1. Nine zeros thus become the unit frame. Three vectors of unit length have
  // a sum of at least 3 and stay as read.
  if (static_cast<int>(sum) == 0)
    for (int i = 1; i <= 3; ++i) r.Local_Frame(i, i) = 1.0f;
  for (char& c : kind)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  r.Sash_Kind = pad(trimmed(kind), 4);
  // per is the number of integers in one term: three for "ylmp", two for "klj". 0 marks an unknown
  // kind, which is refused.
  const int per = trimmed(kind) == "ylmp" ? 3 : trimmed(kind) == "klj" ? 2 : 0;
  if (per == 0) {
    Pcr_Error({" Error in the type of SASH! allowed types: ylmp or klj ! "});
    return false;
  }
  if (r.N_Terms > Max_Sash_Terms) {
    Pcr_Error({io::message_fmt("(a,i6,a,i3)", " Number of SASH terms out of 0..12:", r.N_Terms, "  atom record", n)});
    return false;
  }
  // This line is read even when there are no terms, so the writer has to give one in that case
  // too.
  if (!Pcr_Item_Line(std::string(36, 'i'))) return false;
  // Twelve terms of three integers fill v exactly, which is why the count is tested before. A
  // negative N_Terms reads nothing, and integers left out at the end of the line stay 0.
  int v[36] = {};
  Read_Free_Ints(Pcr_Reader.line, per * std::max(r.N_Terms, 0), v);
  for (int t = 1; t <= r.N_Terms; ++t)
    for (int i = 1; i <= per; ++i) r.Terms(i, t) = v[per * (t - 1) + i - 1];
  return true;
}

void write_form_factor_lines(Lines& out, const Refine_Atom_Type& a, int& sash) {
  put_text(out, "! Form-factor refinable parameters");
  for (int g = 0; g < 2; ++g) {
    const int s = 19 + 7 * g;
    put(out, "(7f10.4/7f10.2)", a.Values(s), a.Values(s + 1), a.Values(s + 2), a.Values(s + 3), a.Values(s + 4),
        a.Values(s + 5), a.Values(s + 6), a.Codes(s), a.Codes(s + 1), a.Codes(s + 2), a.Codes(s + 3), a.Codes(s + 4),
        a.Codes(s + 5), a.Codes(s + 6));
  }
  if (a.Typ != "SASH") return;
  // sash is a running count kept by the caller and goes up once for each SASH atom. It finds the
  // right record as long as the atoms are written in the order in which they were read.
  Write_Sash_Record(out, ++sash);
}

}  // namespace

namespace pcr {

void Write_Sash_Record(Lines& out, int sash) {
  // A number without a record writes nothing instead of reaching outside the array.
  if (sash < 1 || sash > static_cast<int>(Pcr_Body.Sash.size())) return;
  const Refine_Sash_Type& r = Pcr_Body.Sash[static_cast<size_t>(sash - 1)];
  std::string line = pad(r.Sash_Kind, 4) + checked_fmt("(i3)", r.N_Terms);
  for (int t = 1; t <= 3; ++t)
    for (int i = 1; i <= 3; ++i) line += checked_fmt("(f8.4)", r.Local_Frame(i, t));
  put_text(out, line);
  const int per = trimmed(r.Sash_Kind) == "ylmp" ? 3 : trimmed(r.Sash_Kind) == "klj" ? 2 : 0;
  if (per == 0) return;
  // All tuples on one line, as the reader reads them.
  std::string terms;
  for (int t = 1; t <= r.N_Terms; ++t) {
    terms += per == 3 ? " " : "  ";
    // The terms follow one another without a line break: for "klj" the terms 1 2 and 3 4 give "
    // 1  2    3  4".
    for (int i = 1; i <= per; ++i) terms += checked_fmt("(i3)", r.Terms(i, t));
  }
  // With no tuples the line holds one 0: a blank line would not be read as it.
  if (r.N_Terms <= 0) terms = checked_fmt("(i3)", 0);
  put_text(out, terms);
}

}  // namespace pcr

namespace {

float cell_length(int k, int axis) {
  // Takes the cell of pattern 1 for every pattern. A length of 0 or less counts as 1, so the
  // division in Scale_Layer_Coordinates is defined and the writer's multiplication undoes it.
  const float v = Job.Patterns(1).Phase(k).Cell_Par(axis);
  return v > 0.0f ? v : 1.0f;
}

// A real in w columns with d decimals appended to a line of numbers: one the
// field cannot hold is written whole after a blank, and one that fills its
// field gets a blank when it would run into the number before it, so that
// the line reads back.
void append_real(std::string& line, float v, int w, int d) {
  const std::string f = "(F" + std::to_string(w) + "." + std::to_string(d) + ")";
  std::string s = korv::io::fmt(f, v);
  // Just a value that is not finite goes through checked_fmt here. Stars for a finite value are no
  // fault, because the next branch replaces them.
  if (!std::isfinite(v)) {
    s = checked_fmt(f, v);
  } else if (s.find('*') != std::string::npos) {
    // The largest float has 39 digits before the point. With blank, sign, point and the five
    // decimals used here that makes 47 characters, so 64 are enough.
    char buf[64];
    std::snprintf(buf, sizeof buf, " %.*f", d, static_cast<double>(v));
    s = buf;
  }
  // -12.34567 fills the nine columns of F9.5. After a line ending in a digit it would read as part
  // of the number before it, hence the blank.
  if (!s.empty() && s.front() != ' ' && !line.empty() && line.back() != ' ') line += ' ';
  line += s;
}

// An integer in w columns appended the same way.
void append_int(std::string& line, int v, int w) {
  std::string s = korv::io::fmt("(I" + std::to_string(w) + ")", v);
  // 12345 does not fit four columns and becomes " 12345"; the fields after it move to the right,
  // which a reader that goes by blanks accepts.
  if (s.find('*') != std::string::npos) s = " " + std::to_string(v);
  if (!s.empty() && s.front() != ' ' && !line.empty() && line.back() != ' ') line += ' ';
  line += s;
}

}  // namespace

void Normalise_Conn(std::string& c) {
  // Tidies the two atom species after "CONN": first letter upper case, second lower case, charge
  // replaced by blanks. "CONN ca+2 o-2 0 3.0" becomes "CONN Ca   O   0 3.0". The length does not
  // change, so the numbers stay in their columns. A comment without "CONN" is left as it is.
  const size_t r = c.find("CONN");
  if (r == std::string::npos) return;
  const size_t last = c.find_last_not_of(' ');
  // Beyond the end of the text at gives a blank and set does nothing, so the steps below may look
  // past the last character without a check of their own.
  auto at = [&](size_t i) -> char { return i < c.size() ? c[i] : ' '; };
  auto set = [&](size_t i, char v) {
    if (i < c.size()) c[i] = v;
  };
  auto up = [](char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; };
  auto low = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
  // k is the place being worked on and may jump ahead over a species; pos just limits the number
  // of steps. The loop raises k before it looks, so the first character tested is the one after
  // "CONN".
  size_t k = r + 3;
  int count = 0;
  for (size_t pos = r + 4; pos <= last && count < 2; ++pos) {
    ++k;
    if (at(k) == ' ') continue;
    if (at(k + 1) == ' ') {
      set(k, up(at(k)));
      ++count;
    } else if (at(k + 1) == '+' || at(k + 1) == '-') {
      set(k + 1, ' ');
      set(k + 2, ' ');
      set(k, up(at(k)));
      // Skips the sign and the one digit just blanked; a charge is taken to be those two
      // characters.
      k += 2;
      ++count;
    } else {
      set(k, up(at(k)));
      set(k + 1, low(at(k + 1)));
      if (at(k + 2) == '+' || at(k + 2) == '-') {
        set(k + 2, ' ');
        set(k + 3, ' ');
        // Together with the step below this passes both letters, the sign and its digit.
        k += 3;
      }
      k += 1;
      ++count;
    }
  }
}

void Scale_Layer_Coordinates(int k, bool to_fractions) {
  const int axis = phase(k).Layer_Axis;
  if (axis < 1 || axis > 3) return;
  // Atoms of a rigid-body phase are handed to a routine of their own.
  if (std::abs(phase(k).Jbt) == 4) {
    Scale_Rigid_Body_Layer(k, to_fractions);
    return;
  }
  const float len = cell_length(k, axis);
  const int off = Atom_Offset(k);
  for (int i = off + 1; i <= off + phase(k).Nat; ++i) {
    float& v = Job.Atoms(i).Values(axis);
    // With a cell length of 20 a coordinate of 5 becomes 0.25, and the way back gives 5 again.
    // Calling it twice in the same direction would scale twice.
    v = to_fractions ? v / len : v * len;
  }
}

void Read_Crystal_Atoms(int k, int nat, int offset) {
  const int jbt = std::abs(phase(k).Jbt);
  for (int i = offset + 1; i <= offset + nat; ++i) {
    Refine_Atom_Type& a = Job.Atoms(i);
    std::string label(6, ' '), typ(4, ' ');
    // Items left out at the end of the line read as 0.
    if (!Pcr_Item_Line("64fffffiiii") ||
        !Pcr_Items(label, typ, a.Values(1), a.Values(2), a.Values(3), a.Values(4), a.Values(5), a.In, a.Fin, a.N_t,
                   a.Spc))
      return;
    // Label and type are kept at fixed widths of 6 and 4. The comparison with "SASH" relies on the
    // type having exactly four characters.
    a.Label = pad(trimmed(label), 6);
    a.Typ = pad(trimmed(typ), 4);
    const size_t hash = Pcr_Reader.line.find('#');
    // The comment keeps its "#" and is padded or cut to 80 characters; without a "#" it is 80
    // blanks.
    a.Comment = pad(hash == std::string::npos ? std::string() : std::string(trimmed(Pcr_Reader.line.substr(hash))), 80);
    check_atom(k, a);
    if (!item_line("fffff", a.Codes(1), a.Codes(2), a.Codes(3), a.Codes(4), a.Codes(5))) return;
    // N_t decides which lines follow the atom: 2 and 3 have betas, 4, -4 and -5 form-factor lines,
    // 5 form-factor lines and then betas. A wrong choice here would shift the reading of the lines
    // after it.
    if (a.N_t == 2 || a.N_t == 3) {
      if (!read_betas(a)) return;
    } else if (std::abs(a.N_t) == 4 || std::abs(a.N_t) == 5) {
      if (!read_form_factor_lines(a)) return;
      if (a.N_t == 5 && !read_betas(a)) return;
    }
    // For |Jbt| 2 or 3 the codes are cleared after reading. The lines still had to be read to keep
    // the place in the file.
    if (jbt == 2 || jbt == 3)
      for (int s = 1; s <= 64; ++s) a.Codes(s) = 0.0f;
  }
}

void Read_Phase_Atoms(int k, int nat) {
  Refine_Phase_Type& ph = phase(k);
  const int offset = Atom_Offset(k);
  // Atoms of the phases before this one come first, so the room needed is offset plus nat. It has
  // to exist before a reader takes Job.Atoms(i).
  if (!Ensure_Atom_Slots(Job, offset + nat)) {
    Pcr_Error({io::message_fmt("(a,i6,a,i4)", " Too many atoms:", offset + nat, "  maximum:", Job.Limits.Max_Atoms)});
    return;
  }
  switch (ph.Jbt) {
    case 0:
    case 2:
    case -2:
    case 6:
      Read_Crystal_Atoms(k, nat, offset);
      break;
    case 1:
    case -1:
    case 5:
    case -5:
      Read_Magnetic_Layout_A(k, nat, offset);
      break;
    // The sign matters here: Jbt 6 has the crystal atom lines and -6 the magnetic ones, yet both
    // go on to the symmetry modes below.
    case -6:
    case 10:
    case -10:
      Read_Magnetic_Atoms(k, nat, offset);
      break;
    case 15:
    case -15:
      Read_Modulated_Atoms(k, nat, offset);
      break;
    case 4:
    case -4:
      Read_Rigid_Body_Atoms(k, nat, offset);
      break;
    default:  // every other phase type: four lines per atom
      Read_Magnetic_Layout_A(k, nat, offset);
      break;
  }
  // The readers return nothing, so a failure in one of them is seen through stopped().
  if (stopped()) return;
  if (std::abs(ph.Jbt) == 6) {
    Read_Symmetry_Modes(k);
    if (stopped()) return;
  }
  // The unit matrix and a zero origin are set first, so a phase whose |Jdi| is not 2 has a defined
  // transformation without lines in the file.
  ph.Multi_Cell_Matrix = korv::Mat3f{};
  for (int i = 1; i <= 3; ++i) ph.Multi_Cell_Matrix(i, i) = 1.0f;
  ph.Multi_Cell_Origin = korv::Vec3f{};
  if (std::abs(ph.Jdi) == 2) {
    for (int r = 1; r <= 3; ++r)
      if (!item_line("ffff", ph.Multi_Cell_Matrix(r, 1), ph.Multi_Cell_Matrix(r, 2), ph.Multi_Cell_Matrix(r, 3),
                     ph.Multi_Cell_Origin(r)))
        return;
  }
  // Done after the choice of reader, so the comments from each of the atom layouts are treated
  // alike.
  for (int i = offset + 1; i <= offset + nat; ++i) Normalise_Conn(Job.Atoms(i).Comment);
}

namespace pcr {

bool Read_Form_Factor_Lines(Refine_Atom_Type& a) { return read_form_factor_lines(a); }
void Write_Form_Factor_Lines(Lines& out, const Refine_Atom_Type& a, int& sash) { write_form_factor_lines(out, a, sash); }

namespace {

void write_cell_transformation(Lines& out, int k) {
  const Refine_Phase_Type& ph = phase(k);
  if (std::abs(ph.Jdi) == 2) {
    put_text(out, "! Multiple Cell Transformation (origin in old cell)");
    // The sign of Jdi changes this remark alone; the matrix is written as it is stored.
    put_text(out, ph.Jdi == 2 ? "! IT convention : (a',b',c') = (a, b, c) . M "
                              : "! Transpose of IT convention : (a',b',c')t = M . (a, b, c)t  ");
    // (3f6.1,f9.4); an element that needs more decimals to read back (1/3)
    // gets them, its field widened by as many columns
    auto element = [](float v) {
      // Takes the fewest decimals that read back within 1e-6, relative for elements above 1. 0.5
      // is done with one decimal in six columns. 1/3 needs six: 0.33333 is off by 3.3e-6, 0.333333
      // by 3.3e-7, so its field is ten wide.
      for (int d = 1; d <= 6; ++d) {
        const std::string s = checked_fmt("(F" + std::to_string(std::max(6, d + 4)) + "." + std::to_string(d) + ")", v);
        float back = 0;
        // The leading blank is required so that the element stays apart from the one before it on
        // the line.
        if (!s.empty() && s[0] == ' ' && Read_Free_Reals(s, 1, &back) == 1 &&
            std::abs(back - v) <= 1e-6f * std::max(1.0f, std::abs(v)))
          return s;
      }
      return checked_fmt("(1X,F10.6)", v);
    };
    for (int r = 1; r <= 3; ++r)
      put_text(out, element(ph.Multi_Cell_Matrix(r, 1)) + element(ph.Multi_Cell_Matrix(r, 2)) +
                        element(ph.Multi_Cell_Matrix(r, 3)) + checked_fmt("(f9.4)", ph.Multi_Cell_Origin(r)));
  }
}

}  // namespace

void write_phase_atoms(Lines& out, int k) {
  const Refine_Phase_Type& ph = phase(k);
  if (std::abs(ph.Jbt) == 3) return;
  if (ph.Nat < 1) {
    // The reader reads the mode block and the transformation block of a
    // phase without atoms too (except a profile-matching one).
    if (std::abs(ph.Jbt) == 6) write_symmetry_modes(out, k);
    if (std::abs(ph.Jbt) != 2) write_cell_transformation(out, k);
    return;
  }
  if (Magnetic_Atom_Layout(ph.Jbt) != 0) {
    Write_Magnetic_Atoms(out, k);
    if (std::abs(ph.Jbt) == 6) write_symmetry_modes(out, k);
    write_cell_transformation(out, k);
    return;
  }
  if (std::abs(ph.Jbt) == 4) {
    Write_Rigid_Body_Atoms(out, k);
    write_cell_transformation(out, k);
    return;
  }
  const int offset = Atom_Offset(k);
  bool aniso = false;
  for (int i = offset + 1; i <= offset + ph.Nat; ++i) {
    const int nt = Job.Atoms(i).N_t;
    // This affects the heading alone; the betas themselves are written for 2, 3 and 5.
    aniso = aniso || nt == 2 || nt == 3 || nt == 4 || nt == 5;
  }
  put(out, "(A,A)", "!Atom   Typ       X        Y        Z     Biso", "       Occ     In Fin N_t Spc /Codes");
  if (aniso) put(out, "(A,A)", "!    beta11   beta22   beta33   beta12", "   beta13   beta23  /Codes");
  const int axis = ph.Layer_Axis;
  // Starts from the number of SASH records that belong to earlier atoms, so each phase can be
  // written on its own.
  int sash = Sash_Records_Before(offset + 1);
  for (int i = offset + 1; i <= offset + ph.Nat; ++i) {
    const Refine_Atom_Type& a = Job.Atoms(i);
    float xyz[3] = {a.Values(1), a.Values(2), a.Values(3)};
    // The model holds fractions along the layer axis and the file holds lengths. Scaling a copy
    // leaves the model unchanged by the writing.
    if (axis >= 1 && axis <= 3) xyz[axis - 1] *= cell_length(k, axis);
    // Remembers whether an earlier line already has a fault. The first fault is the one reported,
    // and this line may take its place in the message just when the fault arose here.
    const bool clean = Write_Fault_Line.empty();
    std::string line = checked_fmt("(a,1x,a)", pad(a.Label, 6), pad(a.Typ, 4)) + "  ";
    for (int c = 0; c < 3; ++c) append_real(line, xyz[c], 9, 5);
    append_real(line, a.Values(4), 9, 5);
    append_real(line, a.Values(5), 10, 5);
    for (int v : {a.In, a.Fin, a.N_t}) append_int(line, v, 4);
    append_int(line, a.Spc, 5);
    line += "  " + std::string(trimmed(a.Comment));
    // each number is checked as it is formatted; a fault names the whole line
    if (clean && !Write_Fault_Line.empty()) Write_Fault_Line = line;
    put_free_text(out, line);
    put(out, "(13x,4f9.2,f10.2)", a.Codes(1), a.Codes(2), a.Codes(3), a.Codes(4), a.Codes(5));
    if (a.N_t == 2 || a.N_t == 3) {
      put(out, "(4x,5f9.5,f10.5/4x,5f9.2,f10.2)", a.Values(13), a.Values(14), a.Values(15), a.Values(16),
          a.Values(17), a.Values(18), a.Codes(13), a.Codes(14), a.Codes(15), a.Codes(16), a.Codes(17), a.Codes(18));
    } else if (std::abs(a.N_t) == 4 || std::abs(a.N_t) == 5) {
      // Called for 4 and 5 of either sign, the same condition as in Read_Crystal_Atoms, so that
      // sash keeps step with the records.
      write_form_factor_lines(out, a, sash);
      // The reader reads the betas after the form-factor lines for N_t 5 only.
      if (a.N_t == 5)
        put(out, "(4x,5f9.5,f10.5,a/4x,5f9.2,f10.2)", a.Values(13), a.Values(14), a.Values(15), a.Values(16),
            a.Values(17), a.Values(18), " <- Betas 11,22,33,12,13,21", a.Codes(13), a.Codes(14), a.Codes(15),
            a.Codes(16), a.Codes(17), a.Codes(18));
    }
  }
  // Modes come before the transformation, as Read_Phase_Atoms expects them.
  if (std::abs(ph.Jbt) == 6) write_symmetry_modes(out, k);
  write_cell_transformation(out, k);
}

}  // namespace pcr

}  // namespace refine
