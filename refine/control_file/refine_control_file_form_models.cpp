// Control file: form-factor model lines of magnetic atoms in layout B.
#include "refine_control_file_form_models.h"

#include <cmath>
#include <cstdlib>

#include "korv_io_format.h"
#include "refine_control_file_magnetic_atoms.h"

namespace refine::pcr {

namespace {

using korv::trimmed;

bool is(std::string_view typ, std::string_view key) { return typ.substr(0, std::min<size_t>(typ.size(), 4)) == key; }

bool read_group(Refine_Atom_Type& a, int g) {
  const int s = 12 + 7 * g;
  for (korv::Array1<float>* v : {&a.Values, &a.Codes}) {
    korv::Array1<float>& x = *v;
    if (!item_line("fffffff", x(s), x(s + 1), x(s + 2), x(s + 3), x(s + 4), x(s + 5), x(s + 6))) return false;
  }
  return true;
}

// The frame line: an angle and an axis, or two integers and four atom
// labels kept as text.  An axis of no length becomes (0, 0, 1).
bool read_frame(Form_Model_Record& r) {
  const bool numbers = item_line("ffff", r.Frame_Angle, r.Frame_Axis(1), r.Frame_Axis(2), r.Frame_Axis(3));
  if (!numbers) {
    if (korv::FindFMT_Error_Code < 0) return false;  // no line to examine again
    korv::FindFMT_Error_Code = 0;
    --korv::FindFMT_Line_Number;  // the same line, counted once
    korv::FindFMT(0, Pcr_Reader.line, "ii6666", Pcr_Reader.format);
    if (korv::FindFMT_Error_Code != 0) return false;
    r.Frame_By_Atoms = -1;
    r.Frame_Angle = 0.0f;
    r.Frame_Axis = korv::Vec3f{};
    korv::set_text(r.Frame_Text, trimmed(Pcr_Reader.line).substr(0, 80));
  }
  if (std::abs(r.Frame_Axis(1)) + std::abs(r.Frame_Axis(2)) + std::abs(r.Frame_Axis(3)) <= 1.0e-7f)
    r.Frame_Axis = korv::Vec3f{{0.0f, 0.0f, 1.0f}};
  return true;
}

// Values of slots first .. first + n - 1 (n <= 7) with a marker, and their
// codewords on the next line; a value too wide for its field is kept as the
// writer's fault, as everywhere else in the file.
void group_lines(Lines& out, const Refine_Atom_Type& a, int first, int n, const char* marker = nullptr) {
  std::string v, c;
  for (int s = first; s < first + n; ++s) {
    v += checked_fmt("(f10.5)", a.Values(s));
    c += checked_fmt("(f10.2)", a.Codes(s));
  }
  if (marker) v += marker;
  put_text(out, v);
  put_text(out, c);
}

void exponent_line(Lines& out, const Form_Model_Record& r, int n) {
  std::string l;
  for (int i = 1; i <= n; ++i) l += checked_fmt("(i3)", r.Exponents(i));
  put_text(out, l);
}

}  // namespace

int Form_Model_Groups(std::string_view typ) {
  if (is(typ, "MULT")) return 5;
  if (is(typ, "HXAP")) return 3;
  return 2;
}

bool Form_Model_Type(std::string_view typ) {
  for (const char* k : {"MULT", "DIPO", "QUAD", "HXAP", "DISP"})
    if (is(typ, k)) return true;
  return false;
}

bool Read_Form_Model_Lines(Refine_Atom_Type& a) {
  const int groups = Form_Model_Groups(a.Typ);
  for (int g = 1; g <= groups; ++g)
    if (!read_group(a, g)) return false;
  if (is(a.Typ, "SASH")) return Read_Sash_Record(a);
  if (!Form_Model_Type(a.Typ)) return true;
  Form_Model_Record r;
  if (!item_line("iiiiii", r.Exponents(1), r.Exponents(2), r.Exponents(3), r.Exponents(4), r.Exponents(5),
                 r.Exponents(6)))
    return false;
  if (!read_frame(r)) return false;
  Job.Form_Models.push_back(r);
  a.Spc = static_cast<int>(Job.Form_Models.size());
  return true;
}

void Write_Form_Model_Lines(Lines& out, const Refine_Atom_Type& a, int& sash) {
  const std::string_view t = a.Typ;
  if (is(t, "MULT")) {
    put_text(out, "!   A(00+)   Zed(s1)    B(00+)   Zed(s2)    A(11-)    A(10+)    A(11+)   ");
    group_lines(out, a, 19, 7, " <-Multipole");
    put_text(out, "!   Zed(1)    A(22-)    A(21-)    A(20+)    A(21+)    A(22+)    Zed(2)  ");
    group_lines(out, a, 26, 7);
    put_text(out, "!   A(33-)    A(32-)    A(31-)    A(30+)    A(31+)    A(32+)    A(33+) ");
    group_lines(out, a, 33, 7);
    put_text(out, "!   Zed(3)    A(44-)    A(43-)    A(42-)    A(41-)    A(40+)    A(41+) ");
    group_lines(out, a, 40, 7);
    put_text(out, "!   A(42+)    A(43+)    A(44+)    Zed(4)");
    group_lines(out, a, 47, 4);
  } else if (is(t, "DIPO")) {
    put_text(out, "!     Occ     A(11+)    A(11-)  Phi(11-)    A(10+)  Phi(10+)      Zeff");
    group_lines(out, a, 19, 7, " <- p-orbital");
    group_lines(out, a, 26, 7);
  } else if (is(t, "QUAD")) {
    put_text(out, "!      Occ    A(22+)    A(22-)  Phi(22-)    A(21+)  Phi(21+)    A(21-)");
    group_lines(out, a, 19, 7, " <- d-orbital");
    put_text(out, "! Phi(21-)    A(20+)  Phi(20+)      Zeff");
    group_lines(out, a, 26, 4);
  } else if (is(t, "HXAP")) {
    put_text(out, "!      Occ    A(33+)    A(33-)  Phi(33-)    A(32+)  Phi(32+)    A(32-)");
    group_lines(out, a, 19, 7, " <- f-orbital");
    put_text(out, "! Phi(32-)    A(31+)  Phi(31+)    A(31-)  Phi(31-)    A(30+)  Phi(30+)");
    group_lines(out, a, 26, 7);
    put_text(out, "!     Zeff");
    group_lines(out, a, 33, 1);
  } else if (is(t, "DISP")) {
    put_text(out, "!     Occ     A(11+)    A(11-)  Phi(11-)    A(10+)  Phi(10+)    A(00+) ");
    group_lines(out, a, 19, 7, " <- sp-hybrid orbital");
    put_text(out, "! Phi(00+)   Zeff(p)   Zeff(s)");
    group_lines(out, a, 26, 3);
  } else {
    group_lines(out, a, 19, 7, " <-FormFactor");
    group_lines(out, a, 26, 7);
    if (is(t, "SASH")) Write_Sash_Record(out, ++sash);
    return;
  }
  // The atom's own record (its Spc), which stays right when phases or
  // atoms before it are deleted or copied; the file numbers it anew.
  const int own = a.Spc;
  const Form_Model_Record r = own >= 1 && own <= static_cast<int>(Job.Form_Models.size())
                                       ? Job.Form_Models[static_cast<size_t>(own - 1)]
                                       : Form_Model_Record{};
  if (is(t, "MULT")) {
    put_text(out, "! Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):");
    exponent_line(out, r, 6);
  } else if (is(t, "DISP")) {
    put_text(out, "! Exponents(np, ns) & Radial Model :");
    exponent_line(out, r, 3);
  } else {
    put_text(out, "! Exponent(n) & Radial Model :");
    exponent_line(out, r, 2);
  }
  // A frame by atoms with no text left would leave the reader no line.
  if (r.Frame_By_Atoms % 2 != 0 && !trimmed(r.Frame_Text).empty()) {
    put_text(out, "! Ia  Ip   Atom1   Atom2   Atom3   Atom4  <-- Info to calculate local Cartesian frame");
    put_text(out, trimmed(r.Frame_Text));
  } else {
    put_text(out, "! Angle and axis of rotation matrix to local orthogonal frame");
    put(out, "(f8.4,2x,3f8.4)", r.Frame_Angle, r.Frame_Axis(1), r.Frame_Axis(2), r.Frame_Axis(3));
  }
}

namespace {

// Which atoms of a phase read form-factor lines with a SASH or model record.
bool reads_form_lines(int jbt, int nt) {
  const char layout = Magnetic_Atom_Layout(jbt);
  if (layout == 'B') return nt == 4 || nt == 5 || nt == -5;
  if (layout != 0) return false;
  return std::abs(nt) == 4 || std::abs(nt) == 5;
}

template <class Pred>
int count_before(int i, Pred pred) {
  int n = 0, first = 1;
  for (int k = 1; k <= Job.Phases.size() && first < i; ++k) {
    const Refine_Phase_Type& ph = Job.Phases(k);
    for (int j = first; j < first + ph.Nat && j < i && j <= Job.Atoms.size(); ++j)
      if (reads_form_lines(ph.Jbt, Job.Atoms(j).N_t) && pred(ph.Jbt, Job.Atoms(j))) ++n;
    first += ph.Nat;
  }
  return n;
}

}  // namespace

int Form_Model_Records_Before(int i) {
  return count_before(i, [](int jbt, const Refine_Atom_Type& a) {
    return Magnetic_Atom_Layout(jbt) == 'B' && Form_Model_Type(a.Typ);
  });
}

int Sash_Records_Before(int i) {
  return count_before(i, [](int, const Refine_Atom_Type& a) { return is(a.Typ, "SASH"); });
}

}  // namespace refine::pcr
