// korv_atoms, atom-list reports.
#include "korv_atoms_reports.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korv_atoms.h"
#include "korv_atoms_internal.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_3d.h"

namespace korv {

namespace {

// A line built by placing fields at absolute columns (1-based); a later
// field overwrites what an earlier one wrote there.
class Line {
 public:
  // Needs col of at least 1, since col - 1 is used as an unsigned offset. The line grows with
  // blanks just far enough: at(5, "ab") on an empty line makes it 6 long and fills columns 5 and
  // 6. Returning the line lets calls be chained, and their order decides which text wins where
  // fields overlap.
  Line& at(int col, std::string_view text) {
    const size_t p = static_cast<size_t>(col - 1);
    if (s_.size() < p + text.size()) s_.resize(p + text.size(), ' ');
    s_.replace(p, text.size(), text);
    return *this;
  }
  const std::string& str() const { return s_; }

 private:
  std::string s_;
};

// Position label: the trimmed label, "_" and k; when that exceeds 20
// characters the label is shortened so that the number stays whole.
std::string position_label(std::string_view label, int k) {
  const std::string suffix = "_" + std::to_string(k);
  std::string base(trimmed(label));
  // A 19-character label with "_2" would need 21, so the label is cut to 18. The inner min keeps
  // the unsigned subtraction from wrapping if a suffix were ever longer than 20.
  if (base.size() + suffix.size() > 20) base.resize(20 - std::min<size_t>(suffix.size(), 20));
  return fixed_text(base + suffix, 20);
}

// f formats a single value; the results are joined in the order 11, 22, 33, 12, 13, 23, so
// "(f12.6)" gives 72 characters.
std::string reals(const char* f, const Vec<float, 6>& v) {
  std::string s;
  for (int i = 1; i <= 6; ++i) s += io::fmt(f, v(i));
  return s;
}

// Principal axes of the displacement ellipsoid from the betas b, with the
// equivalent isotropic U and B.
void write_eigen_analysis(int lun, const Vec<float, 6>& b, const Cell_Type& cell) {
  constexpr double pi = 3.141592653589793;
  // W = beta / (2 pi^2) = N U N, N = diag(a*); U_cart = A W A^T with A the
  // crystal-to-Cartesian matrix (Trueblood et al., Acta Cryst. A52 (1996) 770).
  Mat3f w{};
  // Maps the six stored components to matrix elements. Each off-diagonal value is written on both
  // sides of the diagonal, giving the symmetric matrix that the eigenvalue step needs.
  const int ij[6][2] = {{1, 1}, {2, 2}, {3, 3}, {1, 2}, {1, 3}, {2, 3}};
  for (int c = 0; c < 6; ++c) {
    // For a = 4 and U11 = 0.01, beta11 is 0.012337, and dividing by 2 pi^2 = 19.7392 gives
    // 0.000625 = 0.01 / 16.
    const float v = static_cast<float>(b(c + 1) * 0.5 / pi / pi);
    w(ij[c][0], ij[c][1]) = v;
    w(ij[c][1], ij[c][0]) = v;
  }
  const Mat3f& a = cell.Cr_Orth_cel;
  Mat3f uc{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      // Element (i, j) of the product; reading a(j, l) instead of a(l, j) supplies the transpose.
      // With an orthogonal edge of 4, 0.000625 * 16 brings back U = 0.01.
      float s = 0.0f;
      for (int k = 1; k <= 3; ++k)
        for (int l = 1; l <= 3; ++l) s += a(i, k) * w(k, l) * a(j, l);
      uc(i, j) = s;
    }
  Vec3f e{};
  Mat3f vec{};
  matrix_diageigen(uc, e, vec);
  io::write_line(lun, "               U-Eigen Value(A**2) ----       Eigen vector(Orth. syst.)     R.M.S (Angstroms)");
  for (int k = 1; k <= 3; ++k) {
    std::string comps;
    // Eigenvectors are the columns of vec, so k picks the vector and i its Cartesian component.
    for (int i = 1; i <= 3; ++i) comps += " " + io::fmt("(f10.5)", vec(i, k));
    std::string tail;
    // A negative eigenvalue has no real square root, so the r.m.s. column gives way to a warning.
    // Both prefixes are 14 characters wide, which keeps the vector components aligned.
    if (e(k) < 0.0f)
      tail = "          --- " + comps + "   -> Matrix U non-positive definite!";
    else
      tail = "          ---(" + comps + ")" + io::fmt("(f14.5)", std::sqrt(e(k)));
    io::write_line(lun, Line().at(16, io::fmt("(f10.5)", e(k)) + tail).str());
  }
  // The mean of the eigenvalues is a third of the trace. Negative ones count too: 0.01, 0.02 and
  // -0.04 give -0.0033.
  const float ueq = (e(1) + e(2) + e(3)) / 3.0f;
  io::write_line(lun, "               Isotropic temperature factor Uequiv(A**2): " + io::fmt("(f8.4)", ueq));
  io::write_line(lun, "               Isotropic temperature factor Bequiv(A**2): " +
                          io::fmt("(f8.4)", static_cast<double>(ueq) * 8.0 * 9.869604401089358));
  io::write_line(lun, "");
}

}  // namespace

void Write_Atom_List(const Atom_List_Type& atoms, std::optional<int> level, std::optional<int> unit,
                     const Cell_Type* cell) {
  const int lun = unit.value_or(io::stdout_unit);
  const int lev = level.value_or(0);
  auto put = [lun](std::string_view s) { io::write_line(lun, s); };

  // Just an exact zero ends here. A negative count goes on, prints the title and lists no atoms
  // because the loop bound below is negative.
  if (atoms.natoms == 0) {
    put("");
    put("  => No atoms provided!");
    put("");
    return;
  }
  put("");
  put("        Atoms information:");
  put("        ------------------");
  put("");
  if (lev == 0) {
    put(Line().at(5, "Atom      Chem        x/a       y/b       z/c       Biso     Occ       Mult").str());
    put(Line().at(5, std::string(75, '=')).str());
  } else if (lev == 1) {
    put(Line()
            .at(5, "Atom      Chem        x/a       y/b       z/c       Biso      Occ     Moment    Charge   Active   Mult")
            .str());
    put(Line().at(5, std::string(102, '=')).str());
  }

  // natoms can exceed the array, for instance after Deallocate_Atom_List, which leaves the count
  // in place.
  const int n = std::min(atoms.natoms, atoms.atom.size());
  bool any_aniso = false;
  for (int i = 1; i <= n; ++i) {
    const Atom_Type& a = atoms.atom(i);
    // Noted before the level test, so that a level without atom lines still prints the table of
    // anisotropic atoms.
    if (a.th_type == "aniso") any_aniso = true;
    if (lev != 0 && lev != 1) continue;
    Line l;
    // The order matters: the 20-character label reaches from column 5 to 24, and the symbol at 16
    // and the reals at 21 are then written over it, leaving eleven label characters ahead of the
    // symbol.
    l.at(5, fixed_text(a.label, 20)).at(16, fixed_text(a.chem_symbol, 2));
    std::string r = io::fmt("(5f10.4)", a.x(1), a.x(2), a.x(3), a.biso, a.occ);
    if (lev == 0) {
      // Five reals of ten columns fill 21 to 70 and the multiplicity 71 to 79, so the comment text
      // starts at 80.
      l.at(21, r).at(71, io::fmt("(i9)", a.mult)).at(80, "  " + std::string(trimmed(a.info)));
    } else {
      r += io::fmt("(2f10.4)", a.moment, a.charge);
      // Seven reals end at column 90. An inactive atom is marked with "-" in column 96; an active
      // one leaves it blank.
      l.at(21, r).at(96, a.active ? " " : "-").at(97, io::fmt("(i9)", a.mult));
      l.at(106, "  " + std::string(trimmed(a.info)));
    }
    put(l.str());
  }
  if (!any_aniso) return;

  put("");
  put("");
  put(Line().at(5, "Atom       Type      T_11        T_22        T_33        T_12        T_13        T_23").str());
  put(Line().at(5, std::string(85, '=')).str());
  for (int i = 1; i <= n; ++i) {
    const Atom_Type& a = atoms.atom(i);
    if (a.th_type != "aniso") continue;
    // The first row of an atom carries its label; the converted rows below leave that space blank.
    // The type is written after the label because it overlaps the label's field.
    auto row = [&](bool first, std::string_view type, const Vec<float, 6>& v) {
      Line l;
      if (first) l.at(5, fixed_text(a.label, 20));
      l.at(16, type).at(20, reals("(f12.6)", v));
      put(l.str());
    };
    Vec<float, 6> betas{};
    // The kind is compared exactly, including case, so "U_IJ" matches no branch and the atom gets
    // no rows.
    if (a.u_type == "beta") {
      row(true, fixed_text(a.u_type, 4), a.u);
      // Betas depend on the reciprocal cell edges, so without a cell neither U nor B can be
      // derived from them and the given row is all that is printed.
      if (!cell) continue;
      row(false, "U_ij", convert_betas_u(a.u, *cell));
      row(false, "B_ij", convert_betas_b(a.u, *cell));
      betas = a.u;
    } else if (a.u_type == "u_ij") {
      row(true, fixed_text(a.u_type, 4), a.u);
      // U and B differ by the constant factor 8 pi^2, so this row needs no cell: 0.01 becomes
      // 0.789568.
      row(false, "B_ij", convert_u_b(a.u));
      if (!cell) continue;
      betas = convert_u_betas(a.u, *cell);
      row(false, "Beta", betas);
    } else if (a.u_type == "b_ij") {
      row(true, fixed_text(a.u_type, 4), a.u);
      row(false, "U_ij", convert_b_u(a.u));
      if (!cell) continue;
      betas = convert_b_betas(a.u, *cell);
      row(false, "Beta", betas);
    } else {
      continue;
    }
    // Safe to dereference here because every branch above skips to the next atom when cell is
    // null. Whatever kind was given, betas holds the values in beta form by now.
    write_eigen_analysis(lun, betas, *cell);
  }
}

void Write_Atoms_In_Cell(const Space_Group_Type& group, const Cell_Type& cell, const Atom_List_Type& atoms,
                         Atom_Positions_List_Type& positions, std::optional<int> unit) {
  positions = Atom_Positions_List_Type{};
  const int n = atoms.natoms;
  positions.natoms = n;
  // The count may be negative, whereas an array size may not.
  positions.atom = Array1<Atom_Positions_Type>(std::max(n, 0));
  // Without a unit the listing is dropped but the positions are still worked out and returned.
  auto put = [&unit](std::string_view s) {
    if (unit) io::write_line(*unit, s);
  };
  put("");
  put("     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL ");
  put("     =============================================== ");
  put("");
  if (n < 1) {
    put("");
    put("");
    return;
  }
  // Keeps the loop inside the stored operators if the group's count is larger than its operator
  // array.
  const int m = std::min(group.Multiplicity, group.SymOp.size());
  auto position_line = [&](const std::string& label, const Vec3f& p) {
    std::string s = std::string(7, ' ') + label + "  " + io::fmt("(3f10.5)", p(1), p(2), p(3)) + "  ";
    Vec3f c{};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) c(i) += cell.Cr_Orth_cel(i, j) * p(j);
    put(s + io::fmt("(3f10.5)", c(1), c(2), c(3)));
  };

  const int na = std::min(n, atoms.atom.size());
  for (int i = 1; i <= na; ++i) {
    const Atom_Type& a = atoms.atom(i);
    Atom_Positions_Type& out = positions.atom(i);
    out.chem_symbol = fixed_text(a.chem_symbol, 2);
    // p and labels grow together, so entry k of one belongs to entry k of the other. The starting
    // position is brought into the cell first: 1.125 becomes 0.125.
    std::vector<Vec3f> p{atoms_detail::reduced(a.x)};
    std::vector<std::string> labels{position_label(a.label, 1)};
    put("");
    put(" => Equivalent positions of atom: " + fixed_text(a.label, 20));
    put("                                    x         y         z          Xc        Yc        Zc");
    position_line(labels[0], p[0]);
    // Starts at 2 because the starting position stands for the first operator. Each operator acts
    // on p[0] and not on the latest image.
    for (int k = 2; k <= m; ++k) {
      const Vec3f q = atoms_detail::reduced(applyso(group.SymOp(k), p[0]));
      bool repeat = false;
      for (const Vec3f& pj : p) {
        // Repeats compared on the nearest lattice image: 0.9999 and 0.0001 coincide.
        const Vec3f d = atoms_detail::wrapped_difference(q, pj);
        // The tolerance is in cell fractions summed over the three axes, so the distance it allows
        // grows with the cell edges.
        if (std::abs(d(1)) + std::abs(d(2)) + std::abs(d(3)) < 0.002f) {
          repeat = true;
          break;
        }
      }
      if (repeat) continue;
      p.push_back(q);
      // Numbered by distinct positions found and not by operator, so skipped repeats leave no gaps
      // in the labels.
      labels.push_back(position_label(a.label, static_cast<int>(p.size())));
      position_line(labels.back(), q);
    }
    const int count = static_cast<int>(p.size());
    out.mult = count;
    // The arrays are sized here since the number of distinct positions is not known until the
    // operators are done.
    out.labels = Array1<std::string>(count);
    out.x = Array2<float>(3, count);
    for (int k = 1; k <= count; ++k) {
      out.labels(k) = labels[static_cast<size_t>(k - 1)];
      for (int c = 1; c <= 3; ++c) out.x(c, k) = p[static_cast<size_t>(k - 1)](c);
    }
  }
  put("");
  put("");
}

void Set_Atoms_In_Cell(int unit, bool print, bool conventional, const Space_Group_Type& group,
                       Atom_List_Type& atoms, Cell_Atom_Neighbours_Type& ca) {
  int n_ops = conventional ? group.Multiplicity : (group.Centric_Code == 2 ? 2 * group.Num_Ops : group.Num_Ops);
  n_ops = std::min(n_ops, group.SymOp.size());
  auto put = [&](std::string_view s) {
    if (print) io::write_line(unit, s);
  };
  if (conventional) {
    put("");
    put("     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL ");
    put("     =============================================== ");
    put("");
  } else {
    put("");
    put("     LIST OF ATOMS CONTAINED IN A PRIMITIVE CELL ");
    put("     =========================================== ");
    put("");
  }
  if (atoms.natoms < 1) {
    put("");
    put("");
    // The count is reset so that positions from an earlier call are not taken for current ones;
    // the arrays keep their contents.
    ca.natoms = 0;
    return;
  }
  // Entries the caller's arrays can hold.
  const int cap = std::min({ca.label.size(), ca.xyz.extent(1) >= 3 ? ca.xyz.extent(2) : 0, ca.charge.size(),
                            ca.moment.size()});
  // Counts every position found, including those that no longer fit, so that the error message can
  // give the full number.
  int total = 0;
  auto store = [&](const Atom_Type& a, const std::string& label, const Vec3f& p) {
    ++total;
    if (total <= cap) {
      ca.label(total) = label;
      for (int c = 1; c <= 3; ++c) ca.xyz(c, total) = p(c);
      ca.charge(total) = a.charge;
      ca.moment(total) = a.moment;
    }
    // Printed even when the entry was not stored. The label is cut to five characters, so
    // "Oxygen12_1" shows as "Oxyge" without its number.
    put(std::string(7, ' ') + std::string(slice(label, 1, 5)) + "  " + io::fmt("(3f10.5)", p(1), p(2), p(3)) +
        "   M = " + io::fmt("(f6.3)", a.moment) + " Q = " + io::fmt("(f6.3)", a.charge));
  };

  const int na = std::min(atoms.natoms, atoms.atom.size());
  for (int i = 1; i <= na; ++i) {
    Atom_Type& a = atoms.atom(i);
    // The atom's own position is kept as given and not reduced into the cell, unlike in
    // Write_Atoms_In_Cell; the images below are reduced.
    std::vector<Vec3f> p{a.x};
    put("");
    put(" => Equivalent positions of atom: " + std::string(slice(fixed_text(a.label, 20), 1, 5)));
    store(a, position_label(a.label, 1), a.x);
    for (int k = 2; k <= n_ops; ++k) {
      const Vec3f q = atoms_detail::reduced(applyso(group.SymOp(k), p[0]));
      bool repeat = false;
      for (const Vec3f& pj : p) {
        Vec3f d{};
        // The plain difference is enough, because lattice_trans decides whether it amounts to a
        // lattice translation.
        for (int c = 1; c <= 3; ++c) d(c) = pj(c) - q(c);
        // Conventional cell: only whole-cell translations make repeats;
        // primitive cell: the group's centring translations too.
        if (conventional ? lattice_trans(d, "P") : lattice_trans(d, group)) {
          repeat = true;
          break;
        }
      }
      if (repeat) continue;
      p.push_back(q);
      store(a, position_label(a.label, static_cast<int>(p.size())), q);
    }
    // Written back to the caller's list from the positions found, even for an atom whose entries
    // did not all fit.
    a.mult = static_cast<int>(p.size());
  }
  put("");
  put("");
  // Clamped so that loops up to ca.natoms stay inside the arrays.
  ca.natoms = std::min(total, cap);
  if (total > cap)
    set_atoms_error(" => Set_Atoms_In_Cell: the cell atoms hold " + std::to_string(cap) + " positions, " +
                    std::to_string(total) + " were found");
}

}  // namespace korv
