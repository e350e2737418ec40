// korv_magnetic_symmetry, the magnetic block of a keyword file.
//
// Lines are "prepared" before they are recognised: lower case (A-Z only),
// left-adjusted, cut to 132 characters; keywords are the first characters
// of the prepared line.  Values are read in free format (blanks or commas
// separate them, a text value is one word or a quoted text).
#include "korv_magnetic_symmetry_klf.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korv_chemical_tables.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_magnetic_symmetry.h"
#include "korv_math_3d.h"
#include "korv_string_utilities.h"

namespace korv {

namespace {

// Copy of the cell of the last call that gave one.
Vec3f klf_cell_length{};
Mat3f klf_orth_cr{};

void fail(std::string_view text) { set_error(MagSymmetry_Error_Flag, MagSymmetry_Error_Message, text); }

std::string num(std::string_view f, int v) { return io::fmt(f, v); }

std::string prepare(std::string_view line) { return fixed_text(l_case(adjustl(line)), 132); }

bool starts(std::string_view prep, std::string_view key) { return prep.substr(0, key.size()) == key; }

bool is_comment(std::string_view prep) { return !prep.empty() && (prep[0] == '!' || prep[0] == '#'); }

// Text from column k (1-based) to the end.
std::string_view from_col(std::string_view s, int k) {
  return static_cast<size_t>(k - 1) >= s.size() ? std::string_view() : s.substr(static_cast<size_t>(k - 1));
}

// The values of a free-format record: words separated by blanks or commas,
// a quoted text (' or ") is one value without its quotes.
std::vector<std::string> values(std::string_view s) {
  std::vector<std::string> v;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == ',' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    if (s[i] == '/') break;  // end of the record's values
    if (s[i] == '"' || s[i] == '\'') {
      const char q = s[i];
      const size_t e = s.find(q, i + 1);
      if (e == std::string_view::npos) {
        v.emplace_back(s.substr(i + 1));
        break;
      }
      v.emplace_back(s.substr(i + 1, e - i - 1));
      i = e + 1;
      continue;
    }
    size_t e = i;
    while (e < s.size() && s[e] != ' ' && s[e] != ',' && s[e] != '\t') ++e;
    v.emplace_back(s.substr(i, e - i));
    i = e;
  }
  return v;
}

// n reals (or integers) from the values of s starting at value first (0-based).
bool read_reals(const std::vector<std::string>& v, size_t first, int n, float* out) {
  if (n < 0 || v.size() < first + static_cast<size_t>(n)) return false;
  for (int k = 0; k < n; ++k) {
    double d = 0.0;
    if (io::read_list_real(v[first + static_cast<size_t>(k)], d) != 0) return false;
    out[k] = static_cast<float>(d);
  }
  return true;
}

bool read_ints(const std::vector<std::string>& v, size_t first, int n, int* out) {
  if (n < 0 || v.size() < first + static_cast<size_t>(n)) return false;
  for (int k = 0; k < n; ++k)
    if (io::read_list_int(v[first + static_cast<size_t>(k)], out[k]) != 0) return false;
  return true;
}

// Phase of a magnetic operator text: the number after its last comma, 0.0
// when it does not read.
float phase_of(std::string_view text) {
  const int last = text_index(text, ",", true);
  if (last <= 0) return 0.0f;
  double d = 0.0;
  if (io::read_list_real(text.substr(static_cast<size_t>(last)), d) != 0) return 0.0f;
  return static_cast<float>(d);
}

// Magnetic operator text to its matrix and phase; false on a text the
// symmetry module rejects.
bool parse_msym(std::string_view text, Magnetic_Oper_Type& op) {
  int ti = 0;
  read_msymm(text, op.rotation, ti);
  op.phase = phase_of(text);
  return !Symm_Error_Flag;
}

std::string label2(int k) { return fixed_text(std::string("magdom") + (k < 10 ? "0" : "") + std::to_string(k), 10); }

// Runs of lines: a keyword repeated on consecutive lines.  A blank line or
// another keyword ends the run, and its keyword is passed over from then on
// until a line reopens it (SYMM reopens MSYM and BASR, MATOM reopens SKP and
// BFCOEF, IRREPS reopens ICOMP).
enum class Run { none, kvect, magdom, icomp, msym, basr, skp, bfcoef };

// The run keyword a prepared line starts with, none for the others.
Run run_of(std::string_view p) {
  if (starts(p, "kvect")) return Run::kvect;
  if (starts(p, "magdom")) return Run::magdom;
  if (starts(p, "icomp")) return Run::icomp;
  if (starts(p, "msym")) return Run::msym;
  if (starts(p, "basr")) return Run::basr;
  if (starts(p, "skp")) return Run::skp;
  if (starts(p, "bfcoef")) return Run::bfcoef;
  return Run::none;
}

// Sizes taken from the block before it is read: SYMM lines, MSYM lines after
// the first SYMM line (at most 8), MATOM lines.
struct Block_Sizes {
  int S = 0, M = 0, A = 0;
};

// The reader's state over the lines of the block.
struct Klf_Reader {
  const File_Lines_Type& lines;
  Magnetic_Symmetry_Type& model;
  Magnetic_Atom_List_Type& atoms;
  Magnetic_Domain_Type* domains;
  const Cell_Type* cell;
  int S;   // SYMM lines of the block
  int i2;  // the end_mag line
  int n = 0, m = 0, r = 0;  // SYMM lines; MSYM and BASR lines of the current one
  int nk = 0, nd = 0, nlabel = 0, a = 0, nset = 0, nicomp = 0;
  // Run keywords still read (see Run).
  bool sw_kvect = true, sw_magdom = false, sw_icomp = false, sw_msym = false, sw_basr = false, sw_skp = false,
       sw_bfcoef = false;
  bool shubnikov_read = false;
  Shubnikov_Group_Type working{};
  Run run = Run::none;

  const std::string& stored(int l) const { return lines.line(l); }
  Magnetic_Atom_Type& atom() { return atoms.atom(a); }
};

void close_run(Klf_Reader& k) {
  switch (k.run) {
    case Run::kvect: k.sw_kvect = false; break;
    case Run::magdom: k.sw_magdom = false; break;
    case Run::icomp: k.sw_icomp = false; break;
    case Run::msym: k.sw_msym = false; break;
    case Run::basr: k.sw_basr = false; break;
    case Run::skp: k.sw_skp = false; break;
    case Run::bfcoef: k.sw_bfcoef = false; break;
    case Run::none: break;
  }
  k.run = Run::none;
}

// The block: the last "mag_structure" line before the first "end_mag"
// line of first_line..last_line (comment lines skipped); first_line and
// last_line become its limits.  Without an "end_mag" line first_line is
// kept and last_line is 0.
bool find_block(const File_Lines_Type& lines, int nlines, int& first_line, int& last_line) {
  if (first_line > last_line || first_line < 1) {
    first_line = 0;
    last_line = 0;
    fail(" No magnetic phase found in file!");
    return false;
  }
  int start = 0;
  bool ended = false;
  const int top = std::min(last_line, nlines);
  for (int l = first_line; l <= top; ++l) {
    const std::string& s = lines.line(l);
    if (!s.empty() && (s[0] == '!' || s[0] == '#')) continue;
    const std::string p = prepare(s);
    if (starts(p, "mag_structure")) start = l;
    if (starts(p, "end_mag")) {
      first_line = start;
      last_line = l;
      ended = true;
      break;
    }
  }
  if (!ended) last_line = 0;
  if (!ended || start == 0) {
    fail(" No magnetic phase found in file!");
    return false;
  }
  return true;
}

Block_Sizes count_block(const File_Lines_Type& lines, int i1, int i2) {
  Block_Sizes z;
  bool counting = false, counted = false;
  for (int l = i1; l <= i2; ++l) {
    const std::string p = prepare(lines.line(l));
    if (starts(p, "symm")) {
      ++z.S;
      if (!counted) {
        counting = true;
        counted = true;
        continue;
      }
    }
    if (starts(p, "matom")) ++z.A;
    if (counting) {
      if (starts(p, "msym") && z.M < 8)
        ++z.M;
      else
        counting = false;
    }
  }
  return z;
}

// Operator lists (room for the inversion partners), atoms, and the one
// domain of identity with population 1.
void allocate_model(const Block_Sizes& z, Magnetic_Symmetry_Type& model, Magnetic_Atom_List_Type& atoms,
                    Magnetic_Domain_Type* domains) {
  if (z.S > 0) {
    model.ops = Array1<Sym_Oper_Type>(2 * z.S);
    model.op_symbols = Array1<std::string>(2 * z.S, blank_text(40));
    if (z.M > 0) {
      model.mag_ops = Array2<Magnetic_Oper_Type>(2 * z.S, z.M);
      model.mag_op_symbols = Array2<std::string>(2 * z.S, z.M, blank_text(40));
    }
  }
  Allocate_Magnetic_Atom_List(z.A, atoms);
  if (domains) {
    domains->domain_count = 1;
    domains->domain_matrices(1) = Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    domains->populations(1, 1) = 1.0f;
  }
}

// One function per keyword of the block.  Each takes the prepared line p
// (l its number; BASR also reads the BASI line after it) and returns false
// with the error set.

// MAGMOD name
bool read_magmod(Klf_Reader& k, int&, const std::string& p) {
  const auto v = values(from_col(p, 8));
  if (v.empty()) {
    fail(" Error reading magnetic model name in magnetic phase");
    return false;
  }
  set_text(k.model.model_name, adjustl(v[0].substr(0, std::min<size_t>(v[0].size(), 50))));
  return true;
}

// MAG_FIELD strength and direction; a field above 0.0001 is applied.
bool read_mag_field(Klf_Reader& k, int&, const std::string& p) {
  const auto v = values(from_col(p, 10));
  float f[4];
  if (!read_reals(v, 0, 4, f)) {
    fail(" Error reading magnetic field in magnetic phase");
    return false;
  }
  k.atoms.field_strength = f[0];
  k.atoms.field_dir = Vec3f{{f[1], f[2], f[3]}};
  if (f[0] > 0.0001f) k.atoms.field_applied = true;
  return true;
}

// LATTICE symbol, "-" in front for a centrosymmetric lattice.
bool read_lattice(Klf_Reader& k, int&, const std::string& p) {
  const auto v = values(from_col(p, 9));
  if (v.empty()) {
    fail(" Error reading lattice type in magnetic phase");
    return false;
  }
  const std::string w = u_case(v[0].substr(0, std::min<size_t>(v[0].size(), 2)));
  if (w[0] == '-') {
    k.model.centre_code = 2;
    k.model.lattice_type = w.size() > 1 ? w.substr(1, 1) : std::string(" ");
  } else {
    k.model.centre_code = 1;
    k.model.lattice_type = w.substr(0, 1);
  }
  return true;
}

// SPHERICAL: Fourier coefficients in spherical components.  Without a cell
// the error is set and reading goes on.
bool read_spherical(Klf_Reader& k, int&, const std::string&) {
  set_text(k.model.coefficient_frame, "Spherical_Frame");
  if (!k.cell) fail(" Cell argument is needed when Spherical components are used for Fourier Coefficients!");
  return true;
}

// MAGCENT: the magnetic operators keep their sign under the inversion.
bool read_magcent(Klf_Reader& k, int&, const std::string&) {
  k.model.mag_centre_code = 2;
  return true;
}

// KVECT k1 k2 k3, one run.
bool read_kvect(Klf_Reader& k, int&, const std::string& p) {
  if (!k.sw_kvect) return true;
  k.run = Run::kvect;
  float k3[3];
  if (!read_reals(values(from_col(p, 6)), 0, 3, k3)) {
    fail(" Error reading propagation vectors");
    return false;
  }
  if (k.nk >= Max_Mag_Kvectors) {
    fail(" Too many propagation vectors, the maximum allowed is" + num("(i3)", Max_Mag_Kvectors));
    return false;
  }
  ++k.nk;
  for (int i = 1; i <= 3; ++i) k.model.propagation_vector(i, k.nk) = k3[i - 1];
  return true;
}

// The operator of a domain line before the colon at column c: MAGDOM in
// the u,v,w form with its phase, MAGDOMT in the x,y,z form with an optional
// fourth item, the phase.
bool domain_operator(const std::string& p, int c, Mat3i& rot, float& ph, bool& xyz_form) {
  ph = 0.0f;
  xyz_form = starts(p, "magdomt");
  if (!xyz_form) {
    const std::string t(slice(p, 8, c - 1));
    Magnetic_Oper_Type op;
    if (!parse_msym(t, op)) {
      fail(" Error reading magnetic S-domains: " + std::string(trimmed(Symm_Error_Message)));
      return false;
    }
    rot = op.rotation;
    ph = op.phase;
    return true;
  }
  std::string t(slice(p, 9, c - 1));
  if (std::count(t.begin(), t.end(), ',') == 3) {
    const size_t c3 = t.rfind(',');
    double d = 0.0;
    ph = io::read_list_real(std::string_view(t).substr(c3 + 1), d) == 0 ? static_cast<float>(d) : 0.0f;
    t.resize(c3);
  }
  Vec3f tr{};
  read_xsym(t, 1, rot, &tr);
  if (Symm_Error_Flag) {
    fail(" Error reading magnetic S-domains: " + std::string(trimmed(Symm_Error_Message)));
    return false;
  }
  return true;
}

// MAGDOM operator : population(s), or MAGDOMT in the x,y,z form; one run,
// read only when domains are asked for.  A phase above 0.001 makes the
// domains chiral, with two populations each.
bool read_magdom(Klf_Reader& k, int&, const std::string& p) {
  if (!k.sw_magdom || !k.domains) return true;
  k.run = Run::magdom;
  if (k.nd >= Max_Mag_Domains) {
    fail(" Too many magnetic S-domains, the maximum allowed is" + num("(i3)", Max_Mag_Domains));
    return false;
  }
  ++k.nd;
  ++k.nlabel;
  const int nd = k.nd;
  Magnetic_Domain_Type& D = *k.domains;
  D.domain_count = nd;
  if (p.find("twin") != std::string::npos) D.twin = true;
  const int c = text_index(p, ":");
  if (c == 0) {
    fail(" Error reading magnetic S-domains");
    return false;
  }
  Mat3i rot{};
  float ph = 0.0f;
  bool xyz_form = false;
  if (!domain_operator(p, c, rot, ph, xyz_form)) return false;
  D.domain_matrices(nd) = rot;
  D.xyz_form = xyz_form;
  for (int i = 1; i <= 3; ++i) D.domain_translations(i, nd) = 0.0f;
  D.chirality = ph > 0.001f;
  const auto v = values(from_col(p, c + 1));
  float pop[2] = {0.0f, 0.0f};
  if (!read_reals(v, 0, D.chirality ? 2 : 1, pop)) {
    fail(" Error reading magnetic S-domains");
    return false;
  }
  D.populations(1, nd) = pop[0];
  D.labels(1, nd) = label2(k.nlabel);
  if (D.chirality) {
    D.populations(2, nd) = pop[1];
    ++k.nlabel;
    D.labels(2, nd) = label2(k.nlabel);
  }
  return true;
}

// IRREPS count, then the number of basis functions of each (negative: with
// imaginary parts); opens the ICOMP run.
bool read_irreps(Klf_Reader& k, int&, const std::string& p) {
  const auto v = values(from_col(p, 7));
  int ni = 0;
  if (!read_ints(v, 0, 1, &ni)) {
    fail(" Error reading number of irreducible representations");
    return false;
  }
  if (ni > Max_Mag_Irreps) {
    fail(" Too many irreducible representations, the maximum allowed is" + num("(i3)", Max_Mag_Irreps));
    return false;
  }
  k.model.irrep_count = ni;
  int b[Max_Mag_Irreps] = {0, 0, 0, 0};
  // A negative count is kept as read and has no basis-function counts.
  if (!read_ints(v, 1, std::max(ni, 0), b)) {
    fail(" Error reading number of basis functions of irreducible representations");
    return false;
  }
  for (int j = 1; j <= ni; ++j) {
    if (b[j - 1] > Max_Mag_Basis || b[j - 1] < -Max_Mag_Basis) {
      fail(" Too many basis functions of irrep" + num("(i3)", j) + ", the maximum allowed is" +
           num("(i3)", Max_Mag_Basis));
      return false;
    }
    k.model.basis_count(j) = b[j - 1];
  }
  k.sw_icomp = true;
  k.nicomp = 0;
  return true;
}

// ICOMP real (0) / imaginary (1) indicators of the coefficients, one line
// per representation.
bool read_icomp(Klf_Reader& k, int&, const std::string& p) {
  if (!k.sw_icomp) return true;
  k.run = Run::icomp;
  // Lines beyond irrep_count read the no values of their representation.
  if (k.nicomp >= Max_Mag_Irreps) {
    fail(" More ICOMP lines than" + num("(i2)", Max_Mag_Irreps) + " irreducible representations");
    return false;
  }
  ++k.nicomp;
  const int nb = std::abs(k.model.basis_count(k.nicomp));
  int f[Max_Mag_Basis] = {};
  if (!read_ints(values(from_col(p, 6)), 0, nb, f)) {
    fail(" Error reading real/imaginary indicators of BF coeff. of irreducible representations");
    return false;
  }
  for (int j = 1; j <= nb; ++j) k.model.basis_imag_flags(j, k.nicomp) = f[j - 1];
  return true;
}

// SHUBNIKOV symbol (as written, not lower-cased): the group and its
// operators; SYMM, MSYM and BASR lines are ignored after it.  The reading
// stops when the error flag is set afterwards, also by an earlier
// SPHERICAL line without a cell.
bool read_shubnikov(Klf_Reader& k, int& l, const std::string&) {
  const std::string symbol = fixed_text(adjustl(from_col(adjustl(k.stored(l)), 10)), 50);
  Set_Shubnikov_Group_From_Symbol(symbol, k.working, k.model);
  if (MagSymmetry_Error_Flag) return false;
  k.shubnikov_read = true;
  return true;
}

// SYMM operator: a new operator; opens its MSYM and BASR runs.
bool read_symm(Klf_Reader& k, int&, const std::string& p) {
  if (k.shubnikov_read) return true;
  if (k.n >= k.S) return true;  // cannot happen: S counts these lines
  ++k.n;
  set_text(k.model.op_symbols(k.n), slice(p, 5, 44));
  k.m = 0;
  k.r = 0;
  k.sw_msym = true;
  k.sw_basr = true;
  return true;
}

// MSYM magnetic operator of the current SYMM operator.
bool read_msym(Klf_Reader& k, int&, const std::string& p) {
  if (k.shubnikov_read || !k.sw_msym || k.n == 0) return true;
  k.run = Run::msym;
  if (k.m >= k.model.mag_op_symbols.cols()) {
    fail(" More MSYM lines for symmetry operator #" + num("(i3)", k.n) + " than after the first SYMM line");
    return false;
  }
  ++k.m;
  set_text(k.model.mag_op_symbols(k.n, k.m), slice(p, 5, 44));
  return true;
}

// BASR real parts of the basis functions of the next representation for
// the current SYMM operator; a representation with imaginary parts takes
// them from the BASI line that must follow.
bool read_basr(Klf_Reader& k, int& l, const std::string& p) {
  if (k.shubnikov_read || !k.sw_basr || k.n == 0) return true;
  k.run = Run::basr;
  const int n = k.n;
  // Lines beyond irrep_count read the no values of their representation.
  if (k.r >= Max_Mag_Irreps) {
    fail(" More BASR lines than" + num("(i2)", Max_Mag_Irreps) + " irreducible representations for symmetry operator #" +
         num("(i3)", n));
    return false;
  }
  if (n > Max_Mag_Basis_Ops) {
    fail(" Basis functions are given for at most" + num("(i3)", Max_Mag_Basis_Ops) + " symmetry operators");
    return false;
  }
  const int r = ++k.r;
  const int b = k.model.basis_count(r);
  const int nb = std::abs(b);
  float re[3 * Max_Mag_Basis] = {}, im[3 * Max_Mag_Basis] = {};
  if (!read_reals(values(from_col(p, 5)), 0, 3 * nb, re)) {
    fail(" Error reading basis fuctions (BASR) of irrep " + num("(i3)", r) + " for symmetry operator # " +
         num("(i3)", n));
    return false;
  }
  if (b < 0) {
    const std::string q = l + 1 <= k.i2 - 1 ? prepare(k.stored(l + 1)) : std::string();
    if (!starts(q, "basi")) {
      fail(" Lacking BASI keyword of irrep " + num("(i3)", r) + " for symmetry operator # " + num("(i3)", n));
      return false;
    }
    ++l;
    if (!read_reals(values(from_col(q, 5)), 0, 3 * nb, im)) {
      fail(" Error reading basis fuctions (BASI) of irrep " + num("(i3)", r) + " for symmetry operator # " +
           num("(i3)", n));
      return false;
    }
  }
  for (int j = 1; j <= nb; ++j)
    for (int i = 1; i <= 3; ++i)
      k.model.basis_functions(n, r)(i, j) = {re[3 * (j - 1) + i - 1], im[3 * (j - 1) + i - 1]};
  return true;
}

// MATOM label form-factor x y z biso occ (label and symbol as written): a
// new atom; opens its SKP and BFCOEF runs.
bool read_matom(Klf_Reader& k, int& l, const std::string&) {
  if (k.a >= k.atoms.natoms) return true;  // cannot happen: A counts these lines
  ++k.a;
  k.nset = 0;
  k.sw_skp = true;
  k.sw_bfcoef = true;
  const auto v = values(from_col(adjustl(k.stored(l)), 6));
  float f[5];
  if (v.size() < 2 || !read_reals(v, 2, 5, f)) {
    fail(" Error reading magnetic atom #" + num("(i4)", k.a));
    return false;
  }
  Magnetic_Atom_Type& at = k.atom();
  set_text(at.label, v[0]);
  set_text(at.scatt_symbol, v[1]);
  at.x = Vec3f{{f[0], f[1], f[2]}};
  at.biso = f[3];
  at.occ = f[4];
  return true;
}

// SKP set matrix, real and imaginary Fourier components, phase of the
// current atom.  In spherical components (modulus, phi, theta in degrees)
// they are turned into components along the crystal axes with the cell.
bool read_skp(Klf_Reader& k, int&, const std::string& p) {
  if (!k.sw_skp || k.a == 0) return true;
  k.run = Run::skp;
  if (k.nset >= Max_Mag_Sets) {
    fail(" Too many Fourier Coefficients, the maximum allowed is 12! ");
    return false;
  }
  ++k.nset;
  const auto v = values(from_col(p, 4));
  int si[2] = {0, 0};
  float f[7];
  if (!read_ints(v, 0, 2, si) || !read_reals(v, 2, 7, f)) {
    fail(" Error reading Fourier Coefficient #" + num("(i3)", k.nset));
    return false;
  }
  const int s = si[0];
  if (s < 1 || s > Max_Mag_Sets) {
    fail(" Set number outside 1 to 12 in Fourier Coefficient #" + num("(i3)", k.nset));
    return false;
  }
  Magnetic_Atom_Type& at = k.atom();
  at.mag_matrix(s) = si[1];
  at.mphas(s) = f[6];
  if (text_equal(k.model.coefficient_frame, "Spherical_Frame")) {
    for (int part = 0; part < 2; ++part) {
      const float* c = f + 3 * part;  // modulus, azimuth phi, polar theta (degrees)
      Vec3f v3{};
      get_cart_from_spher_sp(c[0], c[2], c[1], v3, "D");
      for (int i = 1; i <= 3; ++i) {
        float w = 0.0f;
        for (int j = 1; j <= 3; ++j) w += klf_orth_cr(i, j) * v3(j);
        w *= klf_cell_length(i);
        if (part == 0) {
          at.spher_skr(i, s) = c[i - 1];
          at.skr(i, s) = w;
        } else {
          at.spher_ski(i, s) = c[i - 1];
          at.ski(i, s) = w;
        }
      }
    }
  } else {
    for (int i = 1; i <= 3; ++i) {
      at.skr(i, s) = f[i - 1];
      at.ski(i, s) = f[i + 2];
    }
  }
  at.n_sk = k.nset;
  return true;
}

// CHI the six coefficients of the local susceptibility of the current atom.
bool read_chi(Klf_Reader& k, int&, const std::string& p) {
  float c[6];
  if (k.a == 0) {
    fail(" Local susceptibility given before the first magnetic atom");
    return false;
  }
  if (!read_reals(values(from_col(p, 4)), 0, 6, c)) {
    fail(" Error reading Local Susceptibility Coefficient for atom #" + num("(i3)", k.a));
    return false;
  }
  Magnetic_Atom_Type& at = k.atom();
  for (int i = 1; i <= 6; ++i) at.chi(i) = c[i - 1];
  const bool aniso = std::abs(c[0] - c[1]) >= 1e-5f || std::abs(c[1] - c[2]) >= 1e-5f ||
                     std::abs(c[3]) + std::abs(c[4]) + std::abs(c[5]) >= 1e-5f;
  at.chi_type = aniso ? "aniso" : "isotr";
  return true;
}

// BFCOEF set representation, coefficients of its basis functions and phase
// of the current atom.
bool read_bfcoef(Klf_Reader& k, int&, const std::string& p) {
  if (!k.sw_bfcoef || k.a == 0) return true;
  k.run = Run::bfcoef;
  if (k.nset >= Max_Mag_Sets) {
    fail(" Too many sets of Coefficients, the maximum allowed is 12! ");
    return false;
  }
  ++k.nset;
  const auto v = values(from_col(p, 7));
  int sr[2] = {0, 0};
  if (!read_ints(v, 0, 2, sr)) {
    fail(" Error reading Coefficient of Basis Functions #" + num("(i3)", k.nset));
    return false;
  }
  const int s = sr[0], ir = sr[1];
  if (s < 1 || s > Max_Mag_Sets || ir < 1 || ir > k.model.irrep_count) {
    fail(" Set or irrep number out of range in Coefficient of Basis Functions #" + num("(i3)", k.nset));
    return false;
  }
  const int nb = std::abs(k.model.basis_count(ir));
  float f[Max_Mag_Basis + 1];
  if (!read_reals(v, 2, nb + 1, f)) {
    fail(" Error reading Coefficient of Basis Functions #" + num("(i3)", k.nset));
    return false;
  }
  Magnetic_Atom_Type& at = k.atom();
  at.mag_matrix(s) = ir;
  for (int j = 1; j <= nb; ++j) at.cbas(j, s) = f[j - 1];
  at.mphas(s) = f[nb];
  at.n_sk = k.nset;
  return true;
}

// The keywords of the block; a line is read by the first that starts it.
struct Keyword_Reader {
  std::string_view key;
  bool (*read)(Klf_Reader&, int&, const std::string&);
};
constexpr Keyword_Reader Keywords[] = {
    {"magmod", read_magmod}, {"mag_field", read_mag_field}, {"lattice", read_lattice}, {"spherical", read_spherical},
    {"magcent", read_magcent}, {"kvect", read_kvect},       {"magdom", read_magdom},   {"irreps", read_irreps},
    {"icomp", read_icomp},   {"shubnikov", read_shubnikov}, {"symm", read_symm},       {"msym", read_msym},
    {"basr", read_basr},     {"matom", read_matom},         {"skp", read_skp},         {"chi", read_chi},
    {"bfcoef", read_bfcoef},
};

// The lines between mag_structure (i1) and end_mag.  Lines of a BFCOEF run
// are echoed on unit 6.
bool read_block_lines(Klf_Reader& k, int i1) {
  for (int l = i1 + 1; l <= k.i2 - 1; ++l) {
    const std::string p = prepare(k.stored(l));
    if (len_trim(p) == 0) {  // a blank line ends a run
      if (k.run == Run::bfcoef) io::write_fmt(6, "(i6,a)", l, "  -> ");
      close_run(k);
      continue;
    }
    if (is_comment(p)) continue;
    if (k.run == Run::bfcoef) io::write_fmt(6, "(i6,a)", l, "  -> " + std::string(trimmed(p)));
    // A line without the keyword of the current run ends it.
    if (run_of(p) != k.run) close_run(k);
    for (const Keyword_Reader& w : Keywords)
      if (starts(p, w.key)) {
        if (!w.read(k, l, p)) return false;
        break;
      }
  }
  return true;
}

// Under an applied field the operators are those of the crystal's space
// group (the first SPGR, SPG or SPACEG line of the file), each with the
// magnetic operator of its rotation and no phase.
bool field_induced_operators(Klf_Reader& k, int nlines) {
  Magnetic_Symmetry_Type& model = k.model;
  for (int l = 1; l <= nlines; ++l) {
    const std::string p = prepare(k.stored(l));
    if (!(starts(p, "spgr") || starts(p, "spg") || starts(p, "spaceg"))) continue;
    const std::string s = adjustl(k.stored(l));
    const size_t b = s.find(' ');
    const std::string symbol(trimmed(b == std::string::npos ? std::string() : s.substr(b + 1)));
    Space_Group_Type spg;
    Set_SpaceGroup(symbol, spg);
    if (Symm_Error_Flag) {
      fail(" Error in the space group of the field-induced structure: " + std::string(trimmed(Symm_Error_Message)));
      return false;
    }
    const int no = spg.Num_Ops;
    k.m = 1;
    k.nk = 1;
    k.n = no;
    model.centre_code = spg.Centric_Code;
    model.mag_centre_code = 1;
    model.lattice_type = spg.HM_Symbol.substr(0, 1);
    const int rows = spg.Centric_Code == 2 ? 2 * no : no;
    model.ops = Array1<Sym_Oper_Type>(rows);
    model.op_symbols = Array1<std::string>(rows, blank_text(40));
    model.mag_ops = Array2<Magnetic_Oper_Type>(rows, 1);
    model.mag_op_symbols = Array2<std::string>(rows, 1, blank_text(40));
    for (int i = 1; i <= no; ++i) {
      set_text(model.op_symbols(i), spg.SymopSymb(i));
      std::string t = blank_text(40);
      get_symsymbi(spg.SymOp(i).Rotation, Vec3f{}, t);
      for (char& c : t) c = c == 'x' ? 'u' : c == 'y' ? 'v' : c == 'z' ? 'w' : c;
      set_text(model.mag_op_symbols(i, 1), std::string(trimmed(t)) + ", 0.0");
    }
    break;
  }
  return true;
}

// The operators 1..n (m magnetic operators each) from their texts.
bool read_operator_texts(Magnetic_Symmetry_Type& model, int n, int m) {
  for (int i = 1; i <= n; ++i) {
    Vec3f t{};
    read_xsym(model.op_symbols(i), 1, model.ops(i).Rotation, &t);
    model.ops(i).Translation = t;
    if (Symm_Error_Flag) {
      fail(" Error reading symmetry: " + std::string(trimmed(Symm_Error_Message)));
      return false;
    }
    for (int k = 1; k <= m; ++k)
      if (!parse_msym(model.mag_op_symbols(i, k), model.mag_ops(i, k))) {
        fail(" Error reading symmetry: " + std::string(trimmed(Symm_Error_Message)));
        return false;
      }
  }
  return true;
}

// Inversion partners n+1..2n of a centric model: -R, -t; the magnetic
// operators negated with their phase unless MAGCENT was given.
bool add_inversion_partners(Magnetic_Symmetry_Type& model, int n, int m) {
  if (model.ops.size() < 2 * n) {
    fail(" No room for the inversion partners of the symmetry operators");
    return false;
  }
  for (int i = 1; i <= n; ++i) {
    Sym_Oper_Type& q = model.ops(n + i);
    const Sym_Oper_Type& o = model.ops(i);
    for (int e = 0; e < 9; ++e) q.Rotation.e[static_cast<size_t>(e)] = -o.Rotation.e[static_cast<size_t>(e)];
    Vec3f t{};
    for (int k = 1; k <= 3; ++k) t(k) = -o.Translation(k);
    q.Translation = modulo_lat_sp(t);
    std::string txt = blank_text(40);
    get_symsymbi(q.Rotation, q.Translation, txt);
    model.op_symbols(n + i) = txt;
    for (int k = 1; k <= m; ++k) {
      Magnetic_Oper_Type mo = model.mag_ops(i, k);
      if (model.mag_centre_code == 1) {
        for (int& x : mo.rotation.e) x = -x;
        mo.phase = -mo.phase;
      }
      model.mag_ops(n + i, k) = mo;
    }
  }
  return true;
}

// Centring vectors of the lattice type (R in the obverse setting) and the
// multiplicity of the n operators.
void set_centring(Magnetic_Symmetry_Type& model, int n) {
  std::vector<Vec3f> c;
  const float h = 0.5f, t1 = 1.0f / 3.0f, t2 = 2.0f / 3.0f;
  switch (model.lattice_type.empty() ? 'P' : model.lattice_type[0]) {
    case 'A': c = {Vec3f{{0, h, h}}}; break;
    case 'B': c = {Vec3f{{h, 0, h}}}; break;
    case 'C': c = {Vec3f{{h, h, 0}}}; break;
    case 'I': c = {Vec3f{{h, h, h}}}; break;
    case 'R': c = {Vec3f{{t2, t1, t1}}, Vec3f{{t1, t2, t2}}}; break;
    case 'F': c = {Vec3f{{0, h, h}}, Vec3f{{h, 0, h}}, Vec3f{{h, h, 0}}}; break;
    default: break;
  }
  model.centring_count = 1 + static_cast<int>(c.size());
  model.centring_vectors = {};
  for (size_t k = 0; k < c.size(); ++k)
    for (int i = 1; i <= 3; ++i) model.centring_vectors(i, static_cast<int>(k) + 2) = c[k](i);
  model.multiplicity = n * model.centring_count * (model.centre_code == 2 ? 2 : 1);
}

}  // namespace

void Read_Magnetic_Structure_KLF(const File_Lines_Type& lines, int& first_line, int& last_line,
                                 Magnetic_Symmetry_Type& model, Magnetic_Atom_List_Type& atoms,
                                 Shubnikov_Group_Type* shubnikov_group, Magnetic_Domain_Type* domains,
                                 const Cell_Type* cell) {
  init_err_magsymmetry();
  if (domains) {
    *domains = Magnetic_Domain_Type{};
    domains->labels.fill(blank_text(10));
  }
  if (shubnikov_group) *shubnikov_group = Shubnikov_Group_Type{};
  atoms = Magnetic_Atom_List_Type{};
  model = Magnetic_Symmetry_Type{};
  const int nlines = std::min(lines.nlines, lines.line.size());
  if (first_line == 0) first_line = 1;
  if (last_line == 0) last_line = nlines;
  if (cell) {
    klf_cell_length = cell->cell_len;
    klf_orth_cr = cell->Orth_Cr_cel;
  }
  if (!find_block(lines, nlines, first_line, last_line)) return;
  const int i1 = first_line, i2 = last_line;

  Init_Magnetic_Symmetry(model);
  const Block_Sizes z = count_block(lines, i1, i2);
  allocate_model(z, model, atoms, domains);

  Klf_Reader k{lines, model, atoms, domains, cell, z.S, i2};
  k.sw_magdom = domains != nullptr;
  if (!read_block_lines(k, i1)) return;
  if (atoms.field_applied && !field_induced_operators(k, nlines)) return;

  // Magnetic form factors.
  Set_Magnetic_Form_Tables();
  for (int j = 1; j <= atoms.natoms; ++j)
    atoms.atom(j).table_index(1) = find_magnetic_j0(u_case(atoms.atom(j).scatt_symbol));

  model.mag_ops_per_op = k.m;
  model.reduced_op_count = k.n;
  model.propagation_vector_count = k.nk;
  if (!read_operator_texts(model, k.n, k.m)) return;
  if (model.centre_code == 2 && k.n > 0 && !add_inversion_partners(model, k.n, k.m)) return;
  set_centring(model, k.n);

  if (shubnikov_group) {
    if (!k.shubnikov_read) {
      fail(" Shubnikov Group has not been provided ");
      return;
    }
    *shubnikov_group = k.working;
  }
}

}  // namespace korv
