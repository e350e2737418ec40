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
#include "korv_error_pair.h"
#include "korv_io_format.h"
#include "korv_magnetic_symmetry.h"
#include "korv_math_3d_coords.h"
#include "korv_string_utilities_basics.h"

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

enum class Run { none, kvect, magdom, icomp, msym, basr, skp, bfcoef };

}  // namespace

void Read_Magnetic_Structure_KLF(const File_Lines_Type& lines, int& first_line, int& last_line,
                                 Magnetic_Symmetry_Type& model, Magnetic_Atom_List_Type& atoms,
                                 Shubnikov_Group_Type* shubnikov_group, Magnetic_Domain_Type* domains,
                                 const Cell_Type* cell) {
  // 1. Start.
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
  auto stored = [&](int l) -> const std::string& { return lines.line(l); };

  // 2. The block.
  if (first_line > last_line || first_line < 1) {
    first_line = 0;
    last_line = 0;
    fail(" No magnetic phase found in file!");
    return;
  }
  {
    int start = 0;
    bool ended = false;
    const int top = std::min(last_line, nlines);
    for (int l = first_line; l <= top; ++l) {
      const std::string& s = stored(l);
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
      if (start == 0) first_line = 0;
      fail(" No magnetic phase found in file!");
      return;
    }
  }
  const int i1 = first_line, i2 = last_line;

  // 3-6. Initial model, sizes from the block, atoms, domains.
  Init_Magnetic_Symmetry(model);
  int S = 0, M = 0, A = 0;
  {
    bool counting = false, counted = false;
    for (int l = i1; l <= i2; ++l) {
      const std::string p = prepare(stored(l));
      if (starts(p, "symm")) {
        ++S;
        if (!counted) {
          counting = true;
          counted = true;
          continue;
        }
      }
      if (starts(p, "matom")) ++A;
      if (counting) {
        if (is_comment(p)) continue;
        if (starts(p, "msym") && M < 8)
          ++M;
        else
          counting = false;
      }
    }
  }
  if (S > 0) {
    model.ops = Array1<Sym_Oper_Type>(2 * S);
    model.op_symbols = Array1<std::string>(2 * S, blank_text(40));
    if (M > 0) {
      model.mag_ops = Array2<Magnetic_Oper_Type>(2 * S, M);
      model.mag_op_symbols = Array2<std::string>(2 * S, M, blank_text(40));
    }
  }
  Allocate_Magnetic_Atom_List(A, atoms);
  if (domains) {
    domains->domain_count = 1;
    domains->domain_matrices(1) = Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    domains->populations(1, 1) = 1.0f;
  }

  // 7. The lines of the block.
  int n = 0, m = 0, r = 0, nk = 0, nd = 0, nlabel = 0, a = 0, nset = 0, nicomp = 0;
  bool sw_kvect = true, sw_magdom = domains != nullptr, sw_icomp = false, sw_msym = false, sw_basr = false,
       sw_skp = false, sw_bfcoef = false;
  bool shubnikov_read = false;
  Shubnikov_Group_Type working;
  Run run = Run::none;
  auto close_run = [&] {
    switch (run) {
      case Run::kvect: sw_kvect = false; break;
      case Run::magdom: sw_magdom = false; break;
      case Run::icomp: sw_icomp = false; break;
      case Run::msym: sw_msym = false; break;
      case Run::basr: sw_basr = false; break;
      case Run::skp: sw_skp = false; break;
      case Run::bfcoef: sw_bfcoef = false; break;
      case Run::none: break;
    }
    run = Run::none;
  };
  auto atom = [&]() -> Magnetic_Atom_Type& { return atoms.atom(a); };

  for (int l = i1 + 1; l <= i2 - 1; ++l) {
    const std::string p = prepare(stored(l));
    const std::string_view pv(p);
    if (len_trim(p) == 0) {  // a blank line ends a run
      if (run == Run::bfcoef) io::write_fmt(6, "(i6,a)", l, "  -> ");
      close_run();
      continue;
    }
    if (is_comment(p)) continue;
    if (run == Run::bfcoef) io::write_fmt(6, "(i6,a)", l, "  -> " + std::string(trimmed(p)));

    const bool k_kvect = starts(p, "kvect"), k_magdom = starts(p, "magdom"), k_icomp = starts(p, "icomp"),
               k_msym = starts(p, "msym"), k_basr = starts(p, "basr"), k_skp = starts(p, "skp"),
               k_bfcoef = starts(p, "bfcoef");
    // A line without the keyword of the current run ends it.
    const bool same = (run == Run::kvect && k_kvect) || (run == Run::magdom && k_magdom) ||
                      (run == Run::icomp && k_icomp) || (run == Run::msym && k_msym) || (run == Run::basr && k_basr) ||
                      (run == Run::skp && k_skp) || (run == Run::bfcoef && k_bfcoef);
    if (!same) close_run();

    if (starts(p, "magmod")) {
      const auto v = values(from_col(pv, 8));
      if (v.empty()) {
        fail(" Error reading magnetic model name in magnetic phase");
        return;
      }
      set_text(model.model_name, adjustl(v[0].substr(0, std::min<size_t>(v[0].size(), 50))));
    } else if (starts(p, "mag_field")) {
      const auto v = values(from_col(pv, 10));
      float f[4];
      if (!read_reals(v, 0, 4, f)) {
        fail(" Error reading magnetic field in magnetic phase");
        return;
      }
      atoms.field_strength = f[0];
      atoms.field_dir = Vec3f{{f[1], f[2], f[3]}};
      if (f[0] > 0.0001f) atoms.field_applied = true;
    } else if (starts(p, "lattice")) {
      const auto v = values(from_col(pv, 9));
      if (v.empty()) {
        fail(" Error reading lattice type in magnetic phase");
        return;
      }
      const std::string w = u_case(v[0].substr(0, std::min<size_t>(v[0].size(), 2)));
      if (w[0] == '-') {
        model.centre_code = 2;
        model.lattice_type = w.size() > 1 ? w.substr(1, 1) : std::string(" ");
      } else {
        model.centre_code = 1;
        model.lattice_type = w.substr(0, 1);
      }
    } else if (starts(p, "spherical")) {
      set_text(model.coefficient_frame, "Spherical_Frame");
      if (!cell) fail(" Cell argument is needed when Spherical components are used for Fourier Coefficients!");
    } else if (starts(p, "magcent")) {
      model.mag_centre_code = 2;
    } else if (k_kvect) {
      if (!sw_kvect) continue;
      run = Run::kvect;
      float k3[3];
      if (!read_reals(values(from_col(pv, 6)), 0, 3, k3)) {
        fail(" Error reading propagation vectors");
        return;
      }
      if (nk >= Max_Mag_Kvectors) {
        fail(" Too many propagation vectors, the maximum allowed is" + num("(i3)", Max_Mag_Kvectors));
        return;
      }
      ++nk;
      for (int i = 1; i <= 3; ++i) model.propagation_vector(i, nk) = k3[i - 1];
    } else if (k_magdom) {
      if (!sw_magdom || !domains) continue;
      run = Run::magdom;
      if (nd >= Max_Mag_Domains) {
        fail(" Too many magnetic S-domains, the maximum allowed is" + num("(i3)", Max_Mag_Domains));
        return;
      }
      ++nd;
      ++nlabel;
      Magnetic_Domain_Type& D = *domains;
      D.domain_count = nd;
      if (p.find("twin") != std::string::npos) D.twin = true;
      const int k = text_index(p, ":");
      if (k == 0) {
        fail(" Error reading magnetic S-domains");
        return;
      }
      float ph = 0.0f;
      if (!starts(p, "magdomt")) {
        const std::string t(slice(p, 8, k - 1));
        Magnetic_Oper_Type op;
        if (!parse_msym(t, op)) {
          fail(" Error reading magnetic S-domains: " + std::string(trimmed(Symm_Error_Message)));
          return;
        }
        D.domain_matrices(nd) = op.rotation;
        ph = op.phase;
        D.xyz_form = false;
      } else {
        std::string t(slice(p, 9, k - 1));
        if (std::count(t.begin(), t.end(), ',') == 3) {
          const size_t c3 = t.rfind(',');
          double d = 0.0;
          ph = io::read_list_real(std::string_view(t).substr(c3 + 1), d) == 0 ? static_cast<float>(d) : 0.0f;
          t.resize(c3);
        }
        Mat3i rot{};
        Vec3f tr{};
        read_xsym(t, 1, rot, &tr);
        if (Symm_Error_Flag) {
          fail(" Error reading magnetic S-domains: " + std::string(trimmed(Symm_Error_Message)));
          return;
        }
        D.domain_matrices(nd) = rot;
        D.xyz_form = true;
      }
      for (int i = 1; i <= 3; ++i) D.domain_translations(i, nd) = 0.0f;
      D.chirality = ph > 0.001f;
      const auto v = values(from_col(pv, k + 1));
      float pop[2] = {0.0f, 0.0f};
      if (!read_reals(v, 0, D.chirality ? 2 : 1, pop)) {
        fail(" Error reading magnetic S-domains");
        return;
      }
      D.populations(1, nd) = pop[0];
      D.labels(1, nd) = label2(nlabel);
      if (D.chirality) {
        D.populations(2, nd) = pop[1];
        ++nlabel;
        D.labels(2, nd) = label2(nlabel);
      }
    } else if (starts(p, "irreps")) {
      const auto v = values(from_col(pv, 7));
      int ni = 0;
      if (!read_ints(v, 0, 1, &ni) || ni < 0) {
        fail(" Error reading number of irreducible representations");
        return;
      }
      if (ni > Max_Mag_Irreps) {
        fail(" Too many irreducible representations, the maximum allowed is" + num("(i3)", Max_Mag_Irreps));
        return;
      }
      model.irrep_count = ni;
      int b[Max_Mag_Irreps] = {0, 0, 0, 0};
      if (!read_ints(v, 1, ni, b)) {
        fail(" Error reading number of basis functions of irreducible representations");
        return;
      }
      for (int j = 1; j <= ni; ++j) {
        if (b[j - 1] > Max_Mag_Basis || b[j - 1] < -Max_Mag_Basis) {
          fail(" Too many basis functions of irrep" + num("(i3)", j) + ", the maximum allowed is" +
               num("(i3)", Max_Mag_Basis));
          return;
        }
        model.basis_count(j) = b[j - 1];
      }
      sw_icomp = true;
      nicomp = 0;
    } else if (k_icomp) {
      if (!sw_icomp) continue;
      run = Run::icomp;
      if (nicomp >= model.irrep_count) {
        fail(" More ICOMP lines than irreducible representations");
        return;
      }
      ++nicomp;
      const int nb = std::abs(model.basis_count(nicomp));
      int f[Max_Mag_Basis] = {};
      if (!read_ints(values(from_col(pv, 6)), 0, nb, f)) {
        fail(" Error reading real/imaginary indicators of BF coeff. of irreducible representations");
        return;
      }
      for (int j = 1; j <= nb; ++j) model.basis_imag_flags(j, nicomp) = f[j - 1];
    } else if (starts(p, "shubnikov")) {
      const std::string symbol = fixed_text(adjustl(from_col(adjustl(stored(l)), 10)), 50);
      // The caller's pair comes back after a group read without error.
      Error_Pair_Guard before(MagSymmetry_Error_Flag, MagSymmetry_Error_Message);
      Set_Shubnikov_Group_From_Symbol(symbol, working, model);
      if (MagSymmetry_Error_Flag) {
        before.keep();
        return;
      }
      shubnikov_read = true;
    } else if (starts(p, "symm")) {
      if (shubnikov_read) continue;
      if (n >= S) continue;  // cannot happen: S counts these lines
      ++n;
      set_text(model.op_symbols(n), slice(p, 5, 44));
      m = 0;
      r = 0;
      sw_msym = true;
      sw_basr = true;
    } else if (k_msym) {
      if (shubnikov_read || !sw_msym || n == 0) continue;
      run = Run::msym;
      if (m >= model.mag_op_symbols.cols()) {
        fail(" More MSYM lines for symmetry operator #" + num("(i3)", n) + " than after the first SYMM line");
        return;
      }
      ++m;
      set_text(model.mag_op_symbols(n, m), slice(p, 5, 44));
    } else if (k_basr) {
      if (shubnikov_read || !sw_basr || n == 0) continue;
      run = Run::basr;
      if (r >= model.irrep_count) {
        fail(" More BASR lines than irreducible representations for symmetry operator #" + num("(i3)", n));
        return;
      }
      if (n > Max_Mag_Basis_Ops) {
        fail(" Basis functions are given for at most" + num("(i3)", Max_Mag_Basis_Ops) + " symmetry operators");
        return;
      }
      ++r;
      const int b = model.basis_count(r);
      const int nb = std::abs(b);
      float re[3 * Max_Mag_Basis] = {}, im[3 * Max_Mag_Basis] = {};
      if (!read_reals(values(from_col(pv, 5)), 0, 3 * nb, re)) {
        fail(" Error reading basis fuctions (BASR) of irrep " + num("(i3)", r) + " for symmetry operator # " +
             num("(i3)", n));
        return;
      }
      if (b < 0) {
        const std::string q = l + 1 <= i2 - 1 ? prepare(stored(l + 1)) : std::string();
        if (!starts(q, "basi")) {
          fail(" Lacking BASI keyword of irrep " + num("(i3)", r) + " for symmetry operator # " + num("(i3)", n));
          return;
        }
        ++l;
        if (!read_reals(values(from_col(q, 5)), 0, 3 * nb, im)) {
          fail(" Error reading basis fuctions (BASI) of irrep " + num("(i3)", r) + " for symmetry operator # " +
               num("(i3)", n));
          return;
        }
      }
      for (int j = 1; j <= nb; ++j)
        for (int i = 1; i <= 3; ++i)
          model.basis_functions(n, r)(i, j) = {re[3 * (j - 1) + i - 1], im[3 * (j - 1) + i - 1]};
    } else if (starts(p, "matom")) {
      if (a >= atoms.natoms) continue;  // cannot happen: A counts these lines
      ++a;
      nset = 0;
      sw_skp = true;
      sw_bfcoef = true;
      const auto v = values(from_col(adjustl(stored(l)), 6));
      float f[5];
      if (v.size() < 2 || !read_reals(v, 2, 5, f)) {
        fail(" Error reading magnetic atom #" + num("(i4)", a));
        return;
      }
      set_text(atom().label, v[0]);
      set_text(atom().scatt_symbol, v[1]);
      atom().x = Vec3f{{f[0], f[1], f[2]}};
      atom().biso = f[3];
      atom().occ = f[4];
    } else if (k_skp) {
      if (!sw_skp || a == 0) continue;
      run = Run::skp;
      if (nset >= Max_Mag_Sets) {
        fail(" Too many Fourier Coefficients, the maximum allowed is 12! ");
        return;
      }
      ++nset;
      const auto v = values(from_col(pv, 4));
      int si[2] = {0, 0};
      float f[7];
      if (!read_ints(v, 0, 2, si) || !read_reals(v, 2, 7, f)) {
        fail(" Error reading Fourier Coefficient #" + num("(i3)", nset));
        return;
      }
      const int s = si[0];
      if (s < 1 || s > Max_Mag_Sets) {
        fail(" Set number outside 1 to 12 in Fourier Coefficient #" + num("(i3)", nset));
        return;
      }
      Magnetic_Atom_Type& at = atom();
      at.mag_matrix(s) = si[1];
      at.mphas(s) = f[6];
      if (text_equal(model.coefficient_frame, "Spherical_Frame")) {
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
      at.n_sk = nset;
    } else if (starts(p, "chi")) {
      float c[6];
      if (a == 0) {
        fail(" Local susceptibility given before the first magnetic atom");
        return;
      }
      if (!read_reals(values(from_col(pv, 4)), 0, 6, c)) {
        fail(" Error reading Local Susceptibility Coefficient for atom #" + num("(i3)", a));
        return;
      }
      for (int i = 1; i <= 6; ++i) atom().chi(i) = c[i - 1];
      const bool aniso = std::abs(c[0] - c[1]) >= 1e-5f || std::abs(c[1] - c[2]) >= 1e-5f ||
                         std::abs(c[3]) + std::abs(c[4]) + std::abs(c[5]) >= 1e-5f;
      atom().chi_type = aniso ? "aniso" : "isotr";
    } else if (k_bfcoef) {
      if (!sw_bfcoef || a == 0) continue;
      run = Run::bfcoef;
      if (nset >= Max_Mag_Sets) {
        fail(" Too many sets of Coefficients, the maximum allowed is 12! ");
        return;
      }
      ++nset;
      const auto v = values(from_col(pv, 7));
      int sr[2] = {0, 0};
      if (!read_ints(v, 0, 2, sr)) {
        fail(" Error reading Coefficient of Basis Functions #" + num("(i3)", nset));
        return;
      }
      const int s = sr[0], ir = sr[1];
      if (s < 1 || s > Max_Mag_Sets || ir < 1 || ir > model.irrep_count) {
        fail(" Set or irrep number out of range in Coefficient of Basis Functions #" + num("(i3)", nset));
        return;
      }
      const int nb = std::abs(model.basis_count(ir));
      float f[Max_Mag_Basis + 1];
      if (!read_reals(v, 2, nb + 1, f)) {
        fail(" Error reading Coefficient of Basis Functions #" + num("(i3)", nset));
        return;
      }
      Magnetic_Atom_Type& at = atom();
      at.mag_matrix(s) = ir;
      for (int j = 1; j <= nb; ++j) at.cbas(j, s) = f[j - 1];
      at.mphas(s) = f[nb];
      at.n_sk = nset;
    }
  }

  // 8a. Applied field: the operators of the crystal's space group.
  if (atoms.field_applied) {
    for (int l = 1; l <= nlines; ++l) {
      const std::string p = prepare(stored(l));
      if (!(starts(p, "spgr") || starts(p, "spg") || starts(p, "spaceg"))) continue;
      const std::string s = adjustl(stored(l));
      const size_t b = s.find(' ');
      const std::string symbol(trimmed(b == std::string::npos ? std::string() : s.substr(b + 1)));
      Space_Group_Type spg;
      Set_SpaceGroup(symbol, spg);
      if (Symm_Error_Flag) {
        fail(" Error in the space group of the field-induced structure: " + std::string(trimmed(Symm_Error_Message)));
        return;
      }
      const int no = spg.Num_Ops;
      m = 1;
      nk = 1;
      n = no;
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
  }

  // 8b. Magnetic form factors.
  Set_Magnetic_Form_Tables();
  for (int k = 1; k <= atoms.natoms; ++k)
    atoms.atom(k).table_index(1) = find_magnetic_j0(u_case(atoms.atom(k).scatt_symbol));

  // 8c-8d. Counts and the operators.
  model.mag_ops_per_op = m;
  model.reduced_op_count = n;
  model.propagation_vector_count = nk;
  for (int i = 1; i <= n; ++i) {
    Vec3f t{};
    read_xsym(model.op_symbols(i), 1, model.ops(i).Rotation, &t);
    model.ops(i).Translation = t;
    if (Symm_Error_Flag) {
      fail(" Error reading symmetry: " + std::string(trimmed(Symm_Error_Message)));
      return;
    }
    for (int k = 1; k <= m; ++k)
      if (!parse_msym(model.mag_op_symbols(i, k), model.mag_ops(i, k))) {
        fail(" Error reading symmetry: " + std::string(trimmed(Symm_Error_Message)));
        return;
      }
  }

  // 8e. Inversion partners.
  if (model.centre_code == 2 && n > 0) {
    if (model.ops.size() < 2 * n) {
      fail(" No room for the inversion partners of the symmetry operators");
      return;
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
  }

  // 8f-8g. Centring and multiplicity.
  {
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

  // 8h. The Shubnikov group.
  if (shubnikov_group) {
    if (!shubnikov_read) {
      fail(" Shubnikov Group has not been provided ");
      return;
    }
    *shubnikov_group = working;
  }
}

}  // namespace korv
