/*
 * Prints fixed-column text reports of magnetic structures and Shubnikov groups on a numbered
 * output unit, and computes field-induced moments. Write_Magnetic_Structure runs the symmetry,
 * asymmetric-unit, primitive-cell and domain sections in that order through one Out, whose first
 * write failure becomes the return value. The model picks the form of the output: basis functions
 * when irrep_count is positive, otherwise susceptibility tensors for a field-induced list,
 * otherwise magnetic matrices. Calc_Induced_Moments shares the field and tensor helpers with the
 * report but stores its results in the atoms, so constrained tensors appear in a report only if it
 * ran first.
 */
#include "korv_magnetic_symmetry_reports.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "korv_atoms.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_3d.h"
#include "korv_propagation_vectors.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {
namespace {

constexpr int Orbit_Capacity = 48;  // positions kept for the copy test
constexpr double Two_Pi = 6.283185307179586;

// Writes lines and keeps the first failed iostat.
struct Out {
  int lun;
  int ios = io::io_ok;
  void keep(int r) {
    // A later success or a second failure leaves ios alone. Writing goes on after a failure, so
    // the caller learns the first cause, not the line where output stopped.
    if (ios == io::io_ok && r != io::io_ok) ios = r;
  }
  void line(std::string_view s) { keep(io::write_line(lun, s)); }
  template <class... A>
  void fmt(std::string_view f, const A&... a) {
    keep(io::write_fmt(lun, f, a...));
  }
  // Takes argument lists whose length depends on the data, such as one entry per basis function;
  // fmt serves the calls with a fixed number of arguments.
  void fmtv(std::string_view f, const std::vector<io::FmtArg>& a) {
    keep(io::write_formatted(lun, f, std::span<const io::FmtArg>(a.data(), a.size())));
  }
};

std::string trim_s(std::string_view s) { return std::string(trimmed(s)); }
std::string i2(int v) { return io::fmt("(i2)", v); }

// exp(2 pi i turns), evaluated in double; parts below 1e-12 (cos of a
// quarter turn) are exact zeros.
std::complex<float> unit_phase(double turns) {
  // For turns = 0.25 the cosine comes out near 6e-17 and is cut to 0, so the factor is exactly i.
  // The cut also turns the negative zero from sin(-0.0) into a plain zero.
  const double a = Two_Pi * turns;
  double c = std::cos(a), s = std::sin(a);
  if (std::abs(c) < 1e-12) c = 0.0;
  if (std::abs(s) < 1e-12) s = 0.0;
  return {static_cast<float>(c), static_cast<float>(s)};
}

// exp(-2 pi i phase).
std::complex<float> phase_factor(float phase) { return unit_phase(-static_cast<double>(phase)); }

// A zero is written without a sign.
float unsigned_zero(float v) { return v + 0.0f; }

// The six components come in the order 11, 22, 33, 12, 13, 23. For example (1, 2, 3, 0, 0.5, 0)
// gives the rows (1, 0, 0.5), (0, 2, 0) and (0.5, 0, 3).
Mat3f symmetric_tensor(const Vec<float, 6>& c) {
  return Mat3f::from_rows({{c(1), c(4), c(5)}, {c(4), c(2), c(6)}, {c(5), c(6), c(3)}});
}

Vec3f mat_vec(const Mat3f& a, const Vec3f& v) {
  Vec3f r{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r(i) += a(i, j) * v(j);
  return r;
}

// H = B d / |Cr_Orth_cel d|: d scaled to the Cartesian length B.
Vec3f field_vector(const Cell_Type& cell, float strength, const Vec3f& dir) {
  const float len = veclength(cell.Cr_Orth_cel, dir);
  Vec3f h{};
  // The negated test also catches a NaN length, so the division below has a positive divisor. With
  // B = 2 along c and c = 6 the result is (0, 0, 2 * 1 / 6) = (0, 0, 1/3).
  if (!(len > 0.0f)) return h;
  for (int i = 1; i <= 3; ++i) h(i) = strength * dir(i) / len;
  return h;
}

// Two-column list of 100-character lines: cell j in columns 1-50 (odd j) or
// 51-100 (even j).
struct Columns {
  // The last element is the line being filled. An even cell closes it and opens a blank one, so
  // after an even number of cells, zero included, the list ends with an unused blank line that
  // each caller either drops or prints.
  std::vector<std::string> lines{blank_text(100)};
  int j = 0;
  void add(std::string_view text) {
    ++j;
    // Exactly 50 characters replace 50, which keeps the line at 100 and the second column at its
    // place.
    lines.back().replace(j % 2 == 1 ? 0 : 50, 50, fixed_text(text, 50));
    if (j % 2 == 0) lines.push_back(blank_text(100));
  }
};

// natoms only decides whether the centric and acentric lines appear; everything else here comes
// from the model, so the section is also written for an empty atom list.
void symmetry_section(Out& out, const Magnetic_Symmetry_Type& model, int natoms) {
  const std::string eq(35, '=');
  out.line("");
  out.line(eq);
  out.line("== Magnetic Symmetry Information ==");
  out.line(eq);
  out.line("");
  out.line(" => Magnetic  model name: " + trim_s(model.model_name));
  out.line(" => Crystal lattice type: " + fixed_text(model.lattice_type, 1));
  // The clamped count bounds the loops over representations, while the heading below prints the
  // count as the record holds it.
  const int nirr = std::clamp(model.irrep_count, 0, Max_Mag_Irreps);
  if (model.irrep_count <= 0) {
    out.fmt("(a,i2)", " => Number of Magnetic operators/Crystallographic operator: ", model.mag_ops_per_op);
  } else {
    out.fmt("(a,i2)", " => Number of Irreducible Representations: ", model.irrep_count);
    for (int i = 1; i <= nirr; ++i) {
      std::vector<io::FmtArg> a{" => Number of basis functions of Irreducible Representation #", i, " :",
                                model.basis_count(i), "  Indicators for real(0)/imaginary(1): "};
      // The sign of basis_count is a flag and its size is the number of functions: -2 means two
      // functions that have imaginary parts as well, which adds the BASI lines further down.
      const int nb = std::min(std::abs(model.basis_count(i)), Max_Mag_Basis);
      for (int n = 1; n <= nb; ++n) a.emplace_back(model.basis_imag_flags(n, i));
      out.fmtv("(2(a,i3),a,12i2)", a);
    }
  }
  if (natoms >= 1) {
    out.line(model.centre_code == 2 ? " => The crystallographic structure is centric (-1 at origin) "
                                    : " => The crystallographic structure is acentric  ");
    // A magnetic centre is tested first, so anti-centric is reported only when the crystal has a
    // centre at the origin and the magnetic structure does not share it.
    if (model.mag_centre_code == 2)
      out.line(" => The magnetic structure is centric ");
    else if (model.centre_code == 2)
      out.line(" => The magnetic structure is anti-centric  ");
    else
      out.line(" => The magnetic structure is acentric  ");
  }
  out.fmt("(a,i2)", " => Number of propagation vectors: ", model.propagation_vector_count);
  const int nk = std::clamp(model.propagation_vector_count, 0, Max_Mag_Kvectors);
  for (int k = 1; k <= nk; ++k)
    out.fmt("(a,i2,a,3f8.4,a)", " => Propagation vectors #", k, " = (", model.propagation_vector(1, k),
            model.propagation_vector(2, k), model.propagation_vector(3, k), " )");

  // centring_count includes the null translation in column 1. A body-centred lattice has a count
  // of 2, prints 1 and reads its vector from column 2, hence the n + 1 below.
  if (model.centring_count > 1) {
    out.fmt("(a,i3)", " => Centring vectors:", model.centring_count - 1);
    Columns c;
    const int nc = std::min(model.centring_count, Max_Mag_Centrings);
    for (int n = 1; n <= nc - 1; ++n) {
      std::string t = blank_text(80);
      frac_trans_2dig(Vec3f{{model.centring_vectors(1, n + 1), model.centring_vectors(2, n + 1),
                             model.centring_vectors(3, n + 1)}},
                      t);
      c.add(" => Latt(" + i2(n) + "): " + trim_s(t));
    }
    // Only the lines that hold a vector.
    for (size_t l = 0; l < c.lines.size(); ++l)
      if (static_cast<int>(2 * l) < c.j) out.line(c.lines[l]);
  }

  // The operator count can exceed what the arrays hold, so the shortest of the three bounds the
  // loop that indexes both arrays.
  const int nops = std::min({model.reduced_op_count, model.ops.size(), model.op_symbols.size()});
  if (nops < 1) return;
  out.line("");
  out.line(" => List of all Symmetry Operators and Symmetry Symbols");
  out.line("");
  const auto& mo = model.mag_op_symbols;
  const auto& bf = model.basis_functions;
  for (int k = 1; k <= nops; ++k) {
    std::string symbol = blank_text(100);
    symmetry_symbol_xyz(model.op_symbols(k), symbol);
    // The t50 edit puts "Symbol: " at column 50 whatever the length of the operator text, which
    // lines up the symbols.
    out.fmt("(a,i3,2a,t50,2a)", " => SYMM(", k, "): ", trimmed(model.op_symbols(k)), "Symbol: ", trimmed(symbol));
    if (model.irrep_count <= 0) {
      // An operator with no row in the symbol table gets nm = 0 and no MSYMM lines; otherwise the
      // columns stored limit the number per operator.
      const int nm = k <= mo.rows() ? std::min(model.mag_ops_per_op, mo.cols()) : 0;
      for (int m = 1; m <= nm; ++m)
        out.fmt("(a,2(i2,a))", "    MSYMM(", k, ",", m, "): " + trim_s(mo(k, m)));
      continue;
    }
    if (k > bf.rows()) continue;
    for (int i = 1; i <= std::min(nirr, bf.cols()); ++i) {
      const int nb = std::min(std::abs(model.basis_count(i)), Max_Mag_Basis);
      // One pass writes the real parts; a negative basis_count adds a second pass for the
      // imaginary parts, with the same order of functions and components.
      for (int part = 0; part < (model.basis_count(i) < 0 ? 2 : 1); ++part) {
        std::vector<io::FmtArg> a{part == 0 ? "    BASR(" : "    BASI(", k, ",", i, "): "};
        for (int n = 1; n <= nb; ++n)
          for (int c = 1; c <= 3; ++c) a.emplace_back(part == 0 ? bf(k, i)(c, n).real() : bf(k, i)(c, n).imag());
        out.fmtv("(a,2(i2,a),12(3f9.4,2x))", a);
      }
    }
  }
}

// Shared by the three forms of the asymmetric unit, so the atom columns agree in all of them.
void atom_line(Out& out, const Magnetic_Atom_Type& at) {
  out.fmt("(a,a,5f10.5)", "   Atom " + fixed_text(at.label, 10), fixed_text(at.scatt_symbol, 4), at.x(1), at.x(2),
          at.x(3), at.biso, at.occ);
}

// Writes the atoms as given, before any operator is applied. The choice between the three forms
// does not look at the cell, so a field-induced list shows its tensors here even when
// primitive_cell has no cell and falls back to the Fourier form.
void asymmetric_unit(Out& out, const Magnetic_Symmetry_Type& model, const Magnetic_Atom_List_Type& atoms, int na) {
  const std::string eq(36, '=');
  out.line("");
  out.line(eq);
  out.line("== Magnetic Structure Information ==");
  out.line(eq);
  out.line("");
  out.line(" ");
  out.line("== Magnetic Asymmetric Unit Data ==");
  out.line(" ");
  out.line("");
  const int nirr = std::clamp(model.irrep_count, 0, Max_Mag_Irreps);
  if (model.irrep_count > 0) {
    out.line("  The Fourier coefficients are of the form: Sk(j) = 1/2 Sum(i){Ci* Basf(i,imat)} exp {-2pi i Mphask(j)}");
    out.line("  Where Ci are coefficients given below, Basf are the basis functions given above -> Irrep# imat");
    for (int i = 1; i <= na; ++i) {
      const Magnetic_Atom_Type& at = atoms.atom(i);
      atom_line(out, at);
      for (int j = 1; j <= std::clamp(at.n_sk, 0, Max_Mag_Sets); ++j) {
        const int r = at.mag_matrix(j);
        // A set that names no representation is left out, since r indexes basis_count next.
        if (r < 1 || r > nirr) continue;
        const int n = std::min(std::abs(model.basis_count(r)), Max_Mag_Basis);
        std::vector<io::FmtArg> a{"  Coef_BasF(", j, ") = 1/2 {("};
        for (int b = 1; b <= n; ++b) a.emplace_back(at.cbas(b, j));
        a.insert(a.end(), {")}  exp { -2pi i ", at.mphas(j), "}  -> Irrep #", r});
        // The repeat count is built into the format: n = 2 gives "(a,i2,a, 2f11.5,a,f9.5,a,i4)".
        // With n = 0 there are no numbers between the two texts, and a zero repeat count is not
        // valid, so a format with 2a replaces it.
        out.fmtv(n > 0 ? "(a,i2,a," + i2(n) + "f11.5,a,f9.5,a,i4)" : std::string("(a,i2,2a,f9.5,a,i4)"), a);
      }
    }
  } else if (atoms.field_applied) {
    out.fmt("(a,f8.3,a)", "  The magnetic structure is induced by an applied magnetic field of ", atoms.field_strength,
            " Tesla");
    out.fmt("(a,3f8.3,a)", "  The direction of the applied magnetic field is: [", atoms.field_dir(1),
            atoms.field_dir(2), atoms.field_dir(3), " ] in crystal space");
    for (int i = 1; i <= na; ++i) {
      const Magnetic_Atom_Type& at = atoms.atom(i);
      atom_line(out, at);
      out.fmt("(a,6f10.5,a)", "     Chi-Tensor( Chi11,Chi22,Chi33,Chi12,Chi13,Chi23) =  (", at.chi(1), at.chi(2),
              at.chi(3), at.chi(4), at.chi(5), at.chi(6), ")");
    }
  } else {
    out.line("  The Fourier coefficients are of the form: Sk(j) = 1/2 { Rk(j) + i Ik(j) } exp {-2pi i Mphask(j)}");
    out.line("  They are written for each atom j as Sk( j)= 1/2 {(Rx Ry Rz)+i( Ix Iy Iz)} exp{-2pi i Mphask} -> MagMatrix # imat");
    out.line("  In case of k=2H (H reciprocal lattice vector) Sk(j)= (Rx Ry Rz)");
    for (int i = 1; i <= na; ++i) {
      const Magnetic_Atom_Type& at = atoms.atom(i);
      atom_line(out, at);
      for (int j = 1; j <= std::clamp(at.n_sk, 0, Max_Mag_Sets); ++j) {
        const Vec3f k{{model.propagation_vector(1, j), model.propagation_vector(2, j), model.propagation_vector(3, j)}};
        // When k and -k differ by a reciprocal lattice vector the coefficient is written as one
        // real vector, without the factor 1/2, the imaginary part or the phase. The set number j
        // also selects the propagation vector.
        if (K_Equiv_Minus_K(k, model.lattice_type))
          out.fmt("(a,i2,a,3f11.5,a,i4)", "     Sk(", j, ") =  (", at.skr(1, j), at.skr(2, j), at.skr(3, j),
                  ")  -> MagMatrix #", at.mag_matrix(j));
        else
          out.fmt("(a,i2,a,2(3f11.5,a),f9.5,a,i4)", "     Sk(", j, ") = 1/2 {(", at.skr(1, j), at.skr(2, j),
                  at.skr(3, j), ") + i (", at.ski(1, j), at.ski(2, j), at.ski(3, j), ")}  exp { -2pi i ", at.mphas(j),
                  "}  -> MagMatrix #", at.mag_matrix(j));
      }
    }
  }
}

// The caller passes the format because the number widths differ between the basis-function and
// matrix forms. Both formats end with "f9.5,a", for which no argument is supplied, so output stops
// after the closing brace.
void coefficient_line(Out& out, std::string_view f, int j, const Mag_Coefficient& t) {
  const auto re = [&](int i) { return unsigned_zero(t(i).real()); };
  const auto im = [&](int i) { return unsigned_zero(t(i).imag()); };
  out.fmt(f, "     Sk(", j, ") = 1/2 {(", re(1), re(2), re(3), ") + i (", im(1), im(2), im(3), ")}");
}

// Applies each operator to each atom, drops images that a lattice translation already relates to
// an earlier one, and writes the rest as induced moments, basis-function sums or transformed
// coefficients. The number k printed with a site is the first operator that reaches it.
void primitive_cell(Out& out, const Magnetic_Symmetry_Type& model, const Magnetic_Atom_List_Type& atoms, int na,
                    const Cell_Type* cell) {
  out.line("");
  out.line(" ");
  out.line("== List of all atoms and Fourier coefficients in the primitive cell ==");
  out.line(" ");
  out.line("");
  const bool basis = model.irrep_count > 0;
  // The field can be scaled to its Cartesian length only with a cell. Without one a field-induced
  // list goes through the magnetic-matrix branch and shows whatever coefficient sets its atoms
  // have.
  const bool induced = !basis && atoms.field_applied && cell != nullptr;
  const int nirr = std::clamp(model.irrep_count, 0, Max_Mag_Irreps);
  const int nops = std::min(model.reduced_op_count, model.ops.size());
  const Vec3f h = induced ? field_vector(*cell, atoms.field_strength, atoms.field_dir) : Vec3f{};
  const std::string blank28 = blank_text(28);

  for (int i = 1; i <= na; ++i) {
    const Magnetic_Atom_Type& at = atoms.atom(i);
    const std::string head = " =>  Atom " + fixed_text(at.label, 10) + "(";
    const Vec3f x0 = induced ? modulo_lat_v(at.x) : at.x;
    std::vector<Vec3f> orbit;
    for (int k = 1; k <= nops; ++k) {
      Vec3f x = applyso(model.ops(k), x0);
      // Only the induced form brings images into the cell, so (-0.1, -0.2, 0.3) is printed there
      // as (0.9, 0.8, 0.3) and in the Fourier forms as it stands.
      if (induced) x = modulo_lat_v(x);
      bool copy = false;
      for (const Vec3f& p : orbit) {
        Vec3f d{};
        for (int c = 1; c <= 3; ++c) d(c) = p(c) - x(c);
        if (lattice_trans(d, model.lattice_type)) {
          copy = true;
          break;
        }
      }
      if (copy) continue;
      // A position beyond the capacity is still printed, but later images are not compared with
      // it.
      if (static_cast<int>(orbit.size()) < Orbit_Capacity) orbit.push_back(x);

      if (induced) {
        // chi' = R chi R^T, the tensor at the new site; M = chi' H.
        const Mat3f chi = symmetric_tensor(at.chi);
        Mat3f r{}, t{};
        for (int a = 1; a <= 3; ++a)
          for (int b = 1; b <= 3; ++b) r(a, b) = static_cast<float>(model.ops(k).Rotation(a, b));
        for (int a = 1; a <= 3; ++a)
          for (int b = 1; b <= 3; ++b) {
            // For the two-fold axis along z, R = diag(-1, -1, 1), so a chi13 of 0.5 becomes
            // (-1)(0.5)(1) = -0.5 while the diagonal is unchanged.
            float s = 0.0f;
            for (int c = 1; c <= 3; ++c)
              for (int d = 1; d <= 3; ++d) s += r(a, c) * chi(c, d) * r(b, d);
            t(a, b) = s;
          }
        const Vec3f m = mat_vec(t, h);
        out.fmt("(a,i2,2(a,3f11.5),a)", head, k, ") :", x(1), x(2), x(3), "   Induced moment: [", m(1), m(2), m(3),
                " ]");
        out.line("             Local Susceptibility Tensor: ");
        for (int a = 1; a <= 3; ++a) out.fmt("(a,3f14.5)", blank28, t(a, 1), t(a, 2), t(a, 3));
        continue;
      }
      if (basis) {
        out.fmt("(a,i2,a,3f9.5)", head, k, ") :", x(1), x(2), x(3));
        const auto& bf = model.basis_functions;
        for (int j = 1; j <= std::clamp(at.n_sk, 0, Max_Mag_Sets); ++j) {
          const int r = at.mag_matrix(j);
          if (r < 1 || r > nirr || k > bf.rows() || r > bf.cols()) continue;
          const int n = std::min(std::abs(model.basis_count(r)), Max_Mag_Basis);
          Mag_Coefficient t{};
          for (int b = 1; b <= n; ++b) {
            // A flag of 1 makes the real number cbas the coefficient i * cbas, so 1.0 enters the
            // sum as (0, 1).
            const std::complex<float> c = model.basis_imag_flags(b, r) == 1
                                              ? std::complex<float>(0.0f, at.cbas(b, j))
                                              : std::complex<float>(at.cbas(b, j), 0.0f);
            for (int q = 1; q <= 3; ++q) t(q) += c * bf(k, r)(q, b);
          }
          // The phase belongs to the whole set and multiplies the finished sum once; mphas = 0.25
          // gives the factor -i.
          const std::complex<float> e = phase_factor(at.mphas(j));
          for (int q = 1; q <= 3; ++q) t(q) *= e;
          coefficient_line(out, "(a,i2,a,2(3f11.5,a),f9.5,a)", j, t);
        }
      } else {
        out.fmt("(a,i2,a,3f8.5)", head, k, ") :", x(1), x(2), x(3));
        const auto& mo = model.mag_ops;
        for (int j = 1; j <= std::clamp(at.n_sk, 0, Max_Mag_Sets); ++j) {
          const int m = at.mag_matrix(j);
          // The matrix number must lie within both the declared number per operator and the stored
          // table. A set that fails is skipped here, though the asymmetric unit still lists it
          // with its number.
          if (m < 1 || m > model.mag_ops_per_op || k > mo.rows() || m > mo.cols()) continue;
          Mag_Coefficient s{};
          for (int q = 1; q <= 3; ++q) s(q) = {at.skr(q, j), at.ski(q, j)};
          Mag_Coefficient t = Apply_Magnetic_Operator_To_Coefficient(mo(k, m), s);
          const std::complex<float> e = phase_factor(at.mphas(j));
          for (int q = 1; q <= 3; ++q) t(q) *= e;
          coefficient_line(out, "(a,i2,a,2(3f10.5,a),f9.5,a)", j, t);
        }
      }
    }
    // Closes the block of each atom in the two Fourier forms; the induced listing has no
    // separator.
    if (!induced) out.line("  ");
  }
}

// With chirality each domain carries two populations, one per chirality column; otherwise only the
// first is read. The domain matrix follows row by row.
void domain_section(Out& out, const Magnetic_Domain_Type& d) {
  out.line(" => Magnetic S-Domains are present");
  if (d.chirality) out.line("    Chirality domains are also present                     Chir-1      Chir-2");
  const std::string blank20 = blank_text(20);
  for (int n = 1; n <= std::clamp(d.domain_count, 0, Max_Mag_Domains); ++n) {
    if (d.chirality)
      out.fmt("(a,i2,a,2f12.4)", "      Matrix of Magnetic Domain #:", n, " -> Populations: ", d.populations(1, n),
              d.populations(2, n));
    else
      out.fmt("(a,i2,a,f12.4)", "      Matrix of Magnetic Domain #:", n, " -> Population: ", d.populations(1, n));
    const Mat3i& m = d.domain_matrices(n);
    for (int r = 1; r <= 3; ++r) out.fmt("(a,3i4)", blank20, m(r, 1), m(r, 2), m(r, 3));
  }
}

}  // namespace

Mag_Coefficient Apply_Magnetic_Operator_To_Coefficient(const Magnetic_Oper_Type& op, const Mag_Coefficient& s) {
  // The operator phase enters with a plus sign, whereas an atom's mphas goes through phase_factor
  // with a minus sign. For S = (1, 2, 3), the matrix of -u,-v,w and phase 0.25, R S = (-1, -2, 3)
  // becomes (-i, -2i, 3i).
  const std::complex<float> e = unit_phase(static_cast<double>(op.phase));
  Mag_Coefficient r{};
  for (int i = 1; i <= 3; ++i) {
    std::complex<float> v{};
    for (int j = 1; j <= 3; ++j) v += static_cast<float>(op.rotation(i, j)) * s(j);
    r(i) = v * e;
  }
  return r;
}

int Write_Magnetic_Structure(int unit, const Magnetic_Symmetry_Type& model, const Magnetic_Atom_List_Type& atoms,
                             const Magnetic_Domain_Type* domains, const Cell_Type* cell) {
  Out out{unit};
  // A negative count becomes 0 and one beyond the stored atoms is cut, so the sections can index
  // atoms up to na directly.
  const int na = std::clamp(atoms.natoms, 0, atoms.atom.size());
  symmetry_section(out, model, na);
  if (na >= 1) {
    asymmetric_unit(out, model, atoms, na);
    primitive_cell(out, model, atoms, na, cell);
  }
  if (domains != nullptr) domain_section(out, *domains);
  return out.ios;
}

void Calc_Induced_Moments(const Cell_Type& cell, const Space_Group_Type& space_group, float field_strength,
                          const Vec3f& field_direction, Magnetic_Atom_List_Type& atoms, std::optional<int> unit) {
  const Vec3f h = field_vector(cell, field_strength, field_direction);
  if (unit) io::write_fmt(*unit, "(a,3f8.4)", " => Applied Magnetic Field: ", h(1), h(2), h(3));
  // One constraint state for the whole list, not reset between atoms.
  Vec<int, 6> codes{{1, 2, 3, 4, 5, 6}};
  Vec<float, 6> mult{{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}};
  int next_code = 1;
  const int na = std::clamp(atoms.natoms, 0, atoms.atom.size());
  for (int i = 1; i <= na; ++i) {
    Magnetic_Atom_Type& at = atoms.atom(i);
    // This must come before the product with H, because the moment has to follow from the
    // constrained tensor. In P 4 on the four-fold axis a chi13 of 0.4 is removed; left in, it
    // would give a moment along a for a field along c.
    Get_Tensor_Constraints(at.x, at.chi, space_group, next_code, codes, mult);
    const Vec3f m = mat_vec(symmetric_tensor(at.chi), h);
    for (int c = 1; c <= 3; ++c) {
      // Only coefficient set 1 is overwritten. n_sk and field_applied keep their values, so a
      // caller who wants the moments listed as a Fourier set has to set n_sk.
      at.skr(c, 1) = m(c);
      at.ski(c, 1) = 0.0f;
    }
    if (!unit) continue;
    io::write_fmt(*unit, "(a,i3,a,6f8.4)", " Atom # ", i, " Chi      values: ", at.chi(1), at.chi(2), at.chi(3),
                  at.chi(4), at.chi(5), at.chi(6));
    io::write_fmt(*unit, "(a,6i4,6f6.2)", "            Chi constraints: ", codes(1), codes(2), codes(3), codes(4),
                  codes(5), codes(6), mult(1), mult(2), mult(3), mult(4), mult(5), mult(6));
    io::write_fmt(*unit, "(a,3f8.4)", "            Induced  Moment: ", m(1), m(2), m(3));
  }
}

int Write_Shubnikov_Group(const Shubnikov_Group_Type& group, std::optional<int> unit) {
  Out out{unit.value_or(io::stdout_unit)};
  const Space_Group_Type& g = group.space_group;
  const auto i3 = [](int v) { return io::fmt("(i3)", v); };
  out.line("");
  out.line("");
  out.line("        Information on Space Group: ");
  out.line("        --------------------------- ");
  out.line("");
  out.line(" =>       Shubnikov Symbol: " + fixed_text(group.symbol, 50));
  out.line(" =>  Number of Space group: " + i3(g.Spg_Number));
  out.line(" => Hermann-Mauguin Symbol: " + fixed_text(g.HM_Symbol, 20));
  out.line(" =>            Hall Symbol: " + fixed_text(g.Hall_Symbol, 16));
  out.line(" =>   Table Setting Choice: " + fixed_text(g.Setting_Choice, 5));
  out.line(" =>           Setting Type: " + fixed_text(g.Setting_Type, 90));
  out.line(" =>         Crystal System: " + fixed_text(g.Crystal_System, 12));
  out.line(" =>             Laue Class: " + fixed_text(g.Laue_Class, 5));
  out.line(" =>            Point Group: " + fixed_text(g.Point_Group, 5));
  out.line(" =>        Bravais Lattice: " + fixed_text(g.Lattice_Letter, 1));
  out.line(" =>         Lattice Symbol: " + fixed_text(g.Lattice_Symbol, 2));
  out.line(" => Reduced Number of S.O.: " + i3(g.Num_Ops));
  out.line(" =>   General multiplicity: " + i3(g.Multiplicity));
  out.line(" =>         Centrosymmetry: " + fixed_text(g.Centre_Text, 80));
  out.line(" => Generators (exc. -1&L): " + i3(g.Num_Generators));
  // A limits table smaller than 3 by 2 is not indexed; all limits are then printed as 0.000.
  const bool asu = g.Asym_Unit.rows() >= 3 && g.Asym_Unit.cols() >= 2;
  const char* axes[3] = {" <= x <= ", " <= y <= ", " <= z <= "};
  for (int i = 1; i <= 3; ++i) {
    const float lo = asu ? g.Asym_Unit(i, 1) : 0.0f;
    const float hi = asu ? g.Asym_Unit(i, 2) : 0.0f;
    out.line((i == 1 ? std::string(" =>        Asymmetric unit: ") : blank_text(28)) + io::fmt("(f6.3)", lo) +
             axes[i - 1] + io::fmt("(f6.3)", hi));
  }
  // Only code 0 has a centre whose coordinates are worth a line, namely one away from the origin.
  if (g.Centric_Code == 0) {
    std::string c = blank_text(40);
    frac_trans_1dig(g.Centre_Coord, c);
    out.line(" =>              Centre at: " + trim_s(c));
  }
  // For a Z lattice the heading counts all translations including the null one; for the others it
  // counts the centring vectors alone, so P prints 0.
  if (trimmed(g.Lattice_Letter) == "Z")
    out.line(" => Non-conventional Centring vectors:" + i3(g.Num_Latt));
  else
    out.line(" => Centring vectors:" + i3(g.Num_Latt - 1));
  Columns c;
  // Column 1 is the null translation, so the list starts at k = 2 and is numbered from 1. A table
  // with fewer than three rows yields no vectors.
  const int nl = g.Latt_trans.rows() >= 3 ? std::min(g.Num_Latt, g.Latt_trans.cols()) : 0;
  for (int k = 2; k <= nl; ++k) {
    std::string t = blank_text(40);
    frac_trans_1dig(Vec3f{{g.Latt_trans(1, k), g.Latt_trans(2, k), g.Latt_trans(3, k)}}, t);
    c.add(" => Latt(" + i2(k - 1) + "): " + trim_s(t));
  }
  // Every line is written, the unused blank one too: no vectors give one blank line, two vectors
  // give a full line and a blank one. symmetry_section drops that line instead.
  for (const auto& l : c.lines) out.line(l);

  out.line("");
  out.line(" => List of all Symmetry Operators and Symmetry Symbols");
  out.line("");
  const int m = std::min(g.Multiplicity, g.SymopSymb.size());
  for (int i = 1; i <= m; ++i) {
    std::string symbol = blank_text(100);
    symmetry_symbol_xyz(g.SymopSymb(i), symbol);
    out.fmt("(a,i3,2a,t50,2a)", " => SYMM(", i, "): ", trimmed(g.SymopSymb(i)), "Symbol: ", trimmed(symbol));
  }
  return out.ios;
}

}  // namespace korv
