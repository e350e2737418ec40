// korv_geometry, restraints file and CIF-style geometry block.
#include "korv_geometry_restraints.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

// Turns the distances and angles of a survey into candidate lines, held in the caller's
// Restraints_Lists_Type, and writes them as a restraints file and a CIF geometry block.
// Init_Restraints_Lists comes first, since it sizes the arrays and zeroes the counts;
// Open_Restraints_File then writes the heading and fills ITnum, which the distance and angle
// candidates read. Angle help lines go to the unit at once, while DFIX, AFIX and CIF rows wait in
// their lists until the Finish routines print them. Failed writes do not stop the work: the first
// status is kept in the record and reported through the module's error pair at the end.
Array1<int> ITnum(Max_ITnum, 0);

namespace {

// Records a failed write: the first failing iostat is kept.
void note(int ios, int& first) {
  // A later failure does not replace the first one, so the final message gives the status that
  // started the trouble. This needs first to begin at 0, as it does in a fresh record.
  if (ios != io::io_ok && first == 0) first = ios;
}

void put(int unit, std::string_view line, int& first) { note(io::write_line(unit, line), first); }

std::string trim(std::string_view s) { return std::string(trimmed(s)); }

// Operator code of a neighbour: "_k" and ".xyz" (translation + 5), blank for
// operator 1 without translation.
std::string op_code(int k, const Vec3f& t) {
  std::string code = blank_text(8);
  write_symtrans_code(k, t, code);
  return trim(code);
}

// The text with the code of an operator appended after its last non-blank.
std::string with_code(std::string_view text, int k, const Vec3f& t) { return trim(text) + op_code(k, t); }

// Total translation of a neighbour: lattice translation plus that of its operator.
Vec3f total_translation(const Space_Group_Type& group, int k, const Vec3f& t) {
  // An operator number outside 1..Multiplicity adds nothing, so t comes back unchanged. Example: t
  // = (-1, 0, 0) with an operator translation of (0.5, 0.5, 0) gives (-0.5, 0.5, 0).
  Vec3f tt = t;
  if (k >= 1 && k <= group.Multiplicity)
    for (int m = 1; m <= 3; ++m) tt(m) += group.SymOp(k).Translation(m);
  return tt;
}

// Operators beyond the table give 0, the same value as a rotation that was not found, so they
// cannot pass the "== 1" tests in Restraints_Angle_Candidate.
int itnum_of(int k) { return (k >= 1 && k <= Max_ITnum) ? ITnum(k) : 0; }

// A whole label in a field of at least n columns, so that short labels keep
// the columns of the rows aligned.
std::string label_field(std::string_view label, size_t n) {
  std::string s = trim(label);
  // Only pads: a label longer than n is kept whole and pushes the rest of its row to the right.
  if (s.size() < n) s.resize(n, ' ');
  return s;
}

// Field of an angle line: the first n characters of the label's short name
// (its first 6 characters, two blanks before a one-character label, one
// before a label of 2 to 5), or the whole label where they would cut it.
std::string short_name_field(std::string_view label, size_t n) {
  // Examples: "O" with n = 4 gives "  O ". "Zr_1" with n = 4 would become " Zr_", which no longer
  // contains the label, so the unindented "Zr_1" is returned; with n = 6 it fits as " Zr_1 ".
  const std::string whole = trim(label);
  std::string s = fixed_text(whole, 6);
  if (whole.size() == 1) s = "  " + s;
  else if (whole.size() >= 2 && whole.size() <= 5) s = " " + s;
  s = fixed_text(s, n);
  if (s.find(whole) == std::string::npos) return label_field(whole, n);
  return s;
}

std::string value_sigma(float v, float s) {
  std::string text = blank_text(20);
  setnum_std(v, s, text);
  return text;
}

// Translation component for a one-column site code: nint(t) + 5.
int site_digit(float t) {
  // The limits come before lround, whose result is unspecified for a NaN or a value too large for
  // long. Translations -1, 0 and 1 give 4, 5 and 6; only -5..4 give a single digit.
  const float c = std::isnan(t) ? 1000.0f : std::fmax(-1000.0f, std::fmin(1000.0f, t));
  return static_cast<int>(std::lround(c)) + 5;
}

// Key of an AFIX line: its first n characters, n the position of its first
// "_", else its significant length.
std::string_view afix_key(std::string_view line) {
  // In an AFIX line the key covers the tag, the printed angle and deviation, and the first name up
  // to and including its "_". Lines starting "Zr_1" and "Zr_2" with equal printed values therefore
  // share a key.
  const int n = text_index(line, "_");
  return line.substr(0, static_cast<size_t>(n > 0 ? n : len_trim(line)));
}

// With tested set, a line whose key begins a stored line is dropped without being counted as lost.
// The afix array must have been allocated by Init_Restraints_Lists with restraints on.
void store_afix(Restraints_Lists_Type& lists, const std::string& line, bool tested) {
  if (tested) {
    const std::string_view key = afix_key(line);
    for (int n = 1; n <= lists.n_afix; ++n)
      if (std::string_view(lists.afix(n)).substr(0, key.size()) == key) return;
  }
  if (lists.n_afix >= Max_Restraint_Lines) ++lists.afix_lost;  // a full list: the last line is replaced
  else ++lists.n_afix;
  lists.afix(lists.n_afix) = fixed_text(line, Restraint_Line_Length);
}

}  // namespace

// Discards everything from an earlier survey, including lost counts and write statuses, so it must
// run before the file is opened or that opening's statuses vanish. Arrays of an output not asked
// for stay unallocated, and its candidate routines must then not be called.
void Init_Restraints_Lists(Restraints_Lists_Type& lists, bool restraints, bool cif) {
  lists = Restraints_Lists_Type{};
  const std::string blank = blank_text(Restraint_Line_Length);
  if (restraints) {
    lists.possible = Array1<std::string>(Max_Restraint_Lines, blank);
    lists.label_1 = Array1<std::string>(Max_Restraint_Lines, std::string());
    lists.label_2 = Array1<std::string>(Max_Restraint_Lines, std::string());
    lists.dfix = Array1<std::string>(Max_Restraint_Lines, blank);
    lists.afix = Array1<std::string>(Max_Restraint_Lines, blank);
  }
  if (cif) {
    lists.cif_bonds = Array1<std::string>(Max_CIF_Bonds, blank);
    lists.cif_angles = Array1<std::string>(Max_CIF_Angles, blank);
  }
}

bool Open_Restraints_File(int unit, std::optional<std::string_view> file, const Space_Group_Type& group,
                          Restraints_Lists_Type& lists) {
  // A missing name and a blank one are treated alike: both select the default file.
  std::string name = file ? trim(*file) : std::string();
  if (name.empty()) name = std::string(Default_Restraints_File);
  io::OpenSpec how;
  how.status = io::FileStatus::Replace;
  how.action = io::FileAction::Write;
  // On failure the routine returns before ITnum is touched, so the table still holds the values of
  // the previous successful opening.
  if (io::open_unit(unit, name, how) != io::io_ok) {
    set_geometry_error(" => Error opening the restraints file: " + name);
    return false;
  }
  int& ios = lists.restraints_iostat;
  put(unit, " FILE with lines for soft distance and angle constraints (restraints).", ios);
  put(unit, " It is intended to help editing PCR files with restraints by pasting, ", ios);
  put(unit, " after correcting the values as wished, to the appropriate lines.  ", ios);
  put(unit, " Lines with repeated identical distances have been excluded because symmetry ", ios);
  put(unit, " already force a hard constraint.", ios);
  put(unit, " Accidental coincidences have also been excluded, check that in list of distances! ", ios);
  put(unit, "", ios);
  put(unit, " Warning! ", ios);
  put(unit, " Symmetry constrained angles have not been eliminated,", ios);
  put(unit, " this has to be performed by hand!", ios);
  put(unit, "", ios);

  // ITnum: the operators' rotations among the model rotations.
  for (int k = 1; k <= Max_ITnum; ++k) ITnum(k) = 0;
  // Entries above nops keep the 0 set just before, so no rotation of a previous group with more
  // operators survives.
  const int nops = std::min(group.Multiplicity, Max_ITnum);
  for (int k = 1; k <= nops; ++k) {
    int isl = 0;
    if (group.Hexagonal)
      searchop(group.SymOp(k).Rotation, 25, 36, isl);
    else
      searchop(group.SymOp(k).Rotation, 1, 24, isl);
    ITnum(k) = isl;
  }
  return true;
}

// Stores one distance as a possible-restraint line and a DFIX line, unless an equal one is already
// there. The search is linear over the stored lines, and a repeated distance leaves the lists
// unchanged.
void Restraints_Distance_Candidate(Restraints_Lists_Type& lists, const Space_Group_Type& group,
                                   std::string_view label_i, std::string_view label_j, int k, const Vec3f& t,
                                   float dd, float sdd) {
  const Vec3f tt = total_translation(group, k, t);
  // Resulting columns: labels in 1-4 and 7-10, ITnum in 11-15, total translation in 16-45, blanks
  // in 46-50, distance and deviation in 51-64. The offsets of the repetition test depend on this
  // format, so change both together.
  const std::string work = fixed_text(io::fmt("(a4,2x,a4,i5,3f10.5,5x,2f7.4)", std::string(label_i),
                                              std::string(label_j), itnum_of(k), tt(1), tt(2), tt(3), dd, sdd),
                                      Restraint_Line_Length);
  const std::string l1 = trim(label_i);
  const std::string l2 = trim(label_j);
  // Repetition test: the same label columns 1-4 and 7-10, in either order,
  // with the same printed distance and deviation (columns 51-132).
  const std::string_view w(work);
  // ITnum and the translation, columns 11-45, are left out of the comparison: the same pair
  // reached through another operator at the same printed distance counts as a repeat.
  const std::string_view a = w.substr(0, 4), b = w.substr(6, 4), tail = w.substr(50);
  for (int n = 1; n <= lists.n_dfix; ++n) {
    const std::string_view stored(lists.possible(n));
    const std::string_view sa = stored.substr(0, 4), sb = stored.substr(6, 4);
    const bool same_pair = (sa == a && sb == b) || (sa == b && sb == a);
    if (same_pair && stored.substr(50) == tail) return;
  }
  if (lists.n_dfix >= Max_Restraint_Lines) ++lists.dfix_lost;  // a full list: the last line is replaced
  else ++lists.n_dfix;
  // One index serves all four arrays, also when the last slot is reused, so possible(n) and
  // dfix(n) describe the same distance.
  const int n = lists.n_dfix;
  lists.possible(n) = work;
  lists.label_1(n) = l1;
  lists.label_2(n) = l2;
  // The code ends up behind the second label, as it describes the neighbour. It takes the lattice
  // part t and not tt, because the operator number already stands for the operator's own
  // translation.
  const std::string line = io::fmt("(a,2f9.5,a)", "DFIX ", dd, sdd, "  " + l1 + "  " + l2);
  lists.dfix(n) = fixed_text(with_code(line, k, t), Restraint_Line_Length);
}

// Written at once, so it must be called after the file is opened and before the angle candidates
// of this atom, whose help lines are to appear below it.
void Restraints_Angle_Help(int unit, std::string_view label_i, Restraints_Lists_Type& lists) {
  note(io::write_fmt(unit, "(a,a)", "=> Help for possible angle restraints around atom ", fixed_text(label_i, 20)),
       lists.restraints_iostat);
}

// Handles the three angles of the triangle formed by atom i and its neighbours p and q. The order
// of the names tells them apart: ang3 goes with i, p, q; ang2 with i, q, p; ang1, the angle at i,
// with p, i, q or q, i, p.
void Restraints_Angle_Candidate(int unit, Restraints_Lists_Type& lists, const Space_Group_Type& group,
                                std::string_view label_i, const Angle_Arm_Type& p, const Angle_Arm_Type& q,
                                float ang1, float ang2, float ang3, float sa1, float sa2, float sa3,
                                float ramin) {
  const Vec3f t1 = total_translation(group, p.op, p.t);
  const Vec3f t2 = total_translation(group, q.op, q.t);
  const int it1 = itnum_of(p.op);
  const int it2 = itnum_of(q.op);
  // Summing absolute values keeps opposite components from cancelling: (0.5, -0.5, 0) gives 1, not
  // 0.
  const float abs1 = std::fabs(t1(1)) + std::fabs(t1(2)) + std::fabs(t1(3));
  const float abs2 = std::fabs(t2(1)) + std::fabs(t2(2)) + std::fabs(t2(3));
  const bool c1 = ang3 >= ramin;
  const bool c2 = ang2 >= ramin;
  // In the ang1 lines the first atom is printed without an operator code, so that arm must have
  // ITnum 1 and no total translation, within rounding. When both arms qualify, c3 and c4 both hold
  // and the angle is offered in both directions. A NaN angle fails every one of these comparisons.
  const bool c3 = ang1 >= ramin && it1 == 1 && abs1 < 0.001f;
  const bool c4 = ang1 >= ramin && it2 == 1 && abs2 < 0.001f;
  const std::string li(label_i);
  const std::string_view help = "(3(a6,1x),i3,i4,1x,3f8.4,1x,3f8.4,2f7.2)";
  int& ios = lists.restraints_iostat;

  // Help lines H1-H4.
  if (c1)
    note(io::write_fmt(unit, help, li, p.nam, q.nam, it1, it2, t1(1), t1(2), t1(3), t2(1), t2(2), t2(3), ang3, sa3),
         ios);
  if (c2)
    note(io::write_fmt(unit, help, li, q.nam, p.nam, it2, it1, t2(1), t2(2), t2(3), t1(1), t1(2), t1(3), ang2, sa2),
         ios);
  // The literal 1 is it1, which c3 has just required; the arm's translation is still printed from
  // t1.
  if (c3)
    note(io::write_fmt(unit, help, adjustl(p.nam), li, q.nam, 1, it2, t1(1), t1(2), t1(3), t2(1), t2(2), t2(3), ang1,
                       sa1),
         ios);
  if (c4)
    note(io::write_fmt(unit, help, adjustl(q.nam), " " + li, p.nam, 1, it1, t2(1), t2(2), t2(3), t1(1), t1(2), t1(3),
                       ang1, sa1),
         ios);

  // AFIX lines A1-A4.
  const std::string_view afix = "(a,2f9.3,a)";
  const std::string lt = trim(label_i);
  const std::string n1 = trim(p.nam);
  const std::string n2 = trim(q.nam);
  // Taken once, before the first store: the up to four lines of the call that finds an empty list
  // are not compared with each other, while in later calls each line is also checked against those
  // stored just before it.
  const bool tested = lists.n_afix > 0;
  // The inner with_code marks p and the outer one marks q, which stands last in the line. Atom i
  // is the reference atom and carries no code.
  if (c1)
    store_afix(lists,
               with_code(io::fmt(afix, "AFIX ", ang3, sa3, "  " + lt + " " + with_code(n1, p.op, p.t) + " " + n2),
                         q.op, q.t),
               tested);
  if (c2)
    store_afix(lists,
               with_code(io::fmt(afix, "AFIX ", ang2, sa2, "  " + lt + " " + with_code(n2, q.op, q.t) + " " + n1),
                         p.op, p.t),
               tested);
  // Only q gets a code here, since c3 holds just when p needs none.
  if (c3)
    store_afix(lists, with_code(io::fmt(afix, "AFIX ", ang1, sa1, " " + n1 + "  " + lt + " " + n2), q.op, q.t),
               tested);
  if (c4)
    store_afix(lists, with_code(io::fmt(afix, "AFIX ", ang1, sa1, " " + n2 + "  " + lt + " " + n1), p.op, p.t),
               tested);
}

// Prints the collected lists, closes the unit and reports problems. The error pair is only set
// here, not cleared, so after a clean run it keeps whatever it held on entry.
void Finish_Restraints_File(int unit, Restraints_Lists_Type& lists) {
  int& ios = lists.restraints_iostat;
  note(io::write_fmt(unit, "(/,a,i5)", "=> Total number of independent distances: ", lists.n_dfix), ios);
  note(io::write_fmt(unit, "(a,/)", "   List of possible restraints: "), ios);
  put(unit, " At1   At2  ITnum     T1        T2        T3          DIST   SIGMA", ios);
  for (int n = 1; n <= lists.n_dfix; ++n) put(unit, "  " + trim(lists.possible(n)), ios);
  put(unit, "", ios);
  put(unit, "   ========================================= ", ios);
  put(unit, "   List of possible restraints in KLF format ", ios);
  put(unit, "   ========================================= ", ios);
  put(unit, "", ios);
  note(io::write_fmt(unit, "(/,a,i5)", "=> Total number of independent distance restraints: ", lists.n_dfix), ios);
  for (int n = 1; n <= lists.n_dfix; ++n) put(unit, trim(lists.dfix(n)), ios);
  note(io::write_fmt(unit, "(/,a,i5)", "=> Total number of possible angle restraints: ", lists.n_afix), ios);
  for (int n = 1; n <= lists.n_afix; ++n) put(unit, trim(lists.afix(n)), ios);

  // Full lists are said in the file and through the error pair.
  std::string lost;
  if (lists.dfix_lost > 0) {
    lost = " => Restraints file: " + std::to_string(lists.dfix_lost) + " further distances beyond " +
           std::to_string(Max_Restraint_Lines) + ", each written over the last line";
    put(unit, "", ios);
    put(unit, lost, ios);
  }
  if (lists.afix_lost > 0) {
    const std::string a = " => Restraints file: " + std::to_string(lists.afix_lost) + " further angles beyond " +
                          std::to_string(Max_Restraint_Lines) + ", each written over the last line";
    put(unit, "", ios);
    put(unit, a, ios);
    // The file names both overflows, but the error pair has room for one message, and the
    // distances take precedence.
    if (lost.empty()) lost = a;
  }
  // The close status is noted as well, because buffered output may fail only when it is flushed at
  // closing.
  const int close_ios = io::close_unit(unit);
  note(close_ios, ios);
  // A write failure outranks a full list, as the file itself is then incomplete.
  if (ios != 0)
    set_geometry_error(" => Error writing the restraints file: " + io::iostat_text(ios));
  else if (!lost.empty())
    set_geometry_error(lost);
}

void Write_CIF_Geometry_Head(int unit, const Space_Group_Type& group, Restraints_Lists_Type& lists) {
  const std::string rule = "#=============================================================================#";
  int& ios = lists.cif_iostat;
  put(unit, " ", ios);
  put(unit, rule, ios);
  put(unit, "#                      UNIT CELL INFORMATION                                  #", ios);
  put(unit, rule, ios);
  put(unit, "_symmetry_cell_setting                " + trim(group.Crystal_System), ios);
  put(unit, "_symmetry_space_group_name_H-M       '" + trim(group.HM_Symbol) + "'", ios);
  put(unit, "_symmetry_space_group_name_Hall      '" + trim(group.Hall_Symbol) + "'", ios);
  put(unit, " ", ios);
  put(unit, "loop_", ios);
  put(unit, "    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'", ios);
  // The rows follow operator order 1..Multiplicity. The site codes of the bond and angle rows
  // refer to operators by this position, so the order must not change.
  for (int k = 1; k <= group.Multiplicity; ++k) put(unit, "'" + trim(group.SymopSymb(k)) + "'", ios);
  put(unit, " ", ios);
  put(unit, rule, ios);
  put(unit, "#                       MOLECULAR GEOMETRY                                    #", ios);
  put(unit, rule, ios);
}

void CIF_Bond_Candidate(Restraints_Lists_Type& lists, std::string_view label_i, std::string_view label_j, int k,
                        const Vec3f& t, float dd, float sdd) {
  // Unlike the restraint lists, a full CIF list keeps its stored rows and drops the new one. There
  // is no repetition test: each call adds a row while there is room.
  if (lists.n_cif_bonds >= Max_CIF_Bonds) {
    ++lists.cif_bonds_lost;
    return;
  }
  const std::string value = value_sigma(dd, sdd);
  // Example: k = 2 with t = (-1, 0, 0) gives "2_455" after its leading blanks. The "?" is the
  // value of the publ_flag column, the last of the five in the bond loop.
  const std::string site = fixed_text(
      io::fmt("(a,i3,a,3i1,a)", " ", k, "_", site_digit(t(1)), site_digit(t(2)), site_digit(t(3)), " ?"), 12);
  ++lists.n_cif_bonds;
  lists.cif_bonds(lists.n_cif_bonds) = fixed_text(
      label_field(label_i, 4) + "  " + label_field(label_j, 4) + " " + value.substr(0, 12) + site,
      Restraint_Line_Length);
}

void CIF_Angle_Candidate(Restraints_Lists_Type& lists, std::string_view label_p, std::string_view label_i,
                         std::string_view label_q, int op_p, const Vec3f& t_p, int op_q, const Vec3f& t_q,
                         float ang1, float sa1) {
  // Written as a negation so that a NaN is rejected together with angles of 45 degrees or less.
  // Standing before the room test, it keeps rejected angles out of the lost count.
  if (!(ang1 > 45.0f)) return;
  if (lists.n_cif_angles >= Max_CIF_Angles) {
    ++lists.cif_angles_lost;
    return;
  }
  const std::string code1 =
      io::fmt("(a,i3,a,3i1)", " ", op_p, "_", site_digit(t_p(1)), site_digit(t_p(2)), site_digit(t_p(3)));
  const std::string code2 =
      io::fmt("(a,i3,a,3i1,a)", " ", op_q, "_", site_digit(t_q(1)), site_digit(t_q(2)), site_digit(t_q(3)), " ?");
  const std::string value = value_sigma(ang1, sa1);
  ++lists.n_cif_angles;
  // The central atom goes second, where CIF expects the apex. The seven values must stay in the
  // order of the seven names that Finish_CIF_Geometry writes; only the end atoms have a site code,
  // and the "?" comes with code2.
  lists.cif_angles(lists.n_cif_angles) =
      fixed_text(short_name_field(label_p, 4) + " " + short_name_field(label_i, 4) + " " + short_name_field(label_q, 6) + " " +
                     value.substr(0, 12) + " " + trim(code1) + " " + trim(code2),
                 Restraint_Line_Length);
}

// Each loop is written only when it has rows, since a CIF loop header without values is invalid.
// The unit is left open for the caller, unlike in Finish_Restraints_File.
void Finish_CIF_Geometry(int unit, Restraints_Lists_Type& lists) {
  int& ios = lists.cif_iostat;
  if (lists.n_cif_bonds > 0) {
    put(unit, "loop_", ios);
    put(unit, "   _geom_bond_atom_site_label_1", ios);
    put(unit, "   _geom_bond_atom_site_label_2", ios);
    put(unit, "   _geom_bond_distance", ios);
    put(unit, "   _geom_bond_site_symmetry_2", ios);
    put(unit, "   _geom_bond_publ_flag", ios);
    for (int n = 1; n <= lists.n_cif_bonds; ++n) put(unit, trim(lists.cif_bonds(n)), ios);
  }
  if (lists.n_cif_angles > 0) {
    put(unit, "", ios);
    put(unit, "loop_", ios);
    put(unit, "   _geom_angle_atom_site_label_1", ios);
    put(unit, "   _geom_angle_atom_site_label_2", ios);
    put(unit, "   _geom_angle_atom_site_label_3", ios);
    put(unit, "   _geom_angle", ios);
    put(unit, "   _geom_angle_site_symmetry_1", ios);
    put(unit, "   _geom_angle_site_symmetry_3", ios);
    put(unit, "   _geom_angle_publ_flag", ios);
    for (int n = 1; n <= lists.n_cif_angles; ++n) put(unit, trim(lists.cif_angles(n)), ios);
  }
  // Rows that found no room are said in a CIF comment and the error pair.
  std::string lost;
  if (lists.cif_bonds_lost > 0) {
    lost = " => CIF block: " + std::to_string(lists.cif_bonds_lost) + " further bonds beyond " +
           std::to_string(Max_CIF_Bonds) + " left out";
    // The leading "#" makes the notice a CIF comment, so a reader of the block does not take it
    // for data.
    put(unit, "#" + lost, ios);
  }
  if (lists.cif_angles_lost > 0) {
    const std::string a = " => CIF block: " + std::to_string(lists.cif_angles_lost) + " further angles beyond " +
                          std::to_string(Max_CIF_Angles) + " left out";
    put(unit, "#" + a, ios);
    if (lost.empty()) lost = a;
  }
  // Same precedence as for the restraints file: a write failure first, then lost bonds, then lost
  // angles.
  if (ios != 0)
    set_geometry_error(" => Error writing the CIF geometry block: " + io::iostat_text(ios));
  else if (!lost.empty())
    set_geometry_error(lost);
}

}  // namespace korv
