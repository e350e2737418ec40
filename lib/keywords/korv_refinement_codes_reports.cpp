/*
 * Prints the codes of each kind of model, the relations between tied quantities, and the
 * restraints with their cost, on a numbered unit that defaults to 6. Small walkers hand each
 * (name, code, multiplier) of a model to a callback; param_row joins such a triple with the table
 * entry its code points to, and write_relations runs a walker twice to find codes with several
 * users. The reports only read the model and the global table, so they show the state as it stands
 * when they are called.
 */
#include "korv_refinement_codes_reports.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>

#include "korv_io_format.h"
#include "korv_io_units.h"

namespace korv {

namespace {

// The t items are absolute columns and the tr items relative moves. A Code-Name starts at column
// 27 and has 12 columns before the first number, which fills columns 39-46; value, low bound, high
// bound and step follow one another at a pitch of 14.
constexpr const char* row_format = "(t5,a,t16,i3,t27,a,t33,4(tr6,f8.4),tr8,i2,tr6,f8.3,i9)";
constexpr const char* head_left = "    Name      N.Param   Code-Name       Value        L.Bound       ";

void blank_line(int u) { io::write_line(u, " "); }

void title(int u, const char* text, int count) { io::write_fmt(u, "(a,i5)", text, count); }

// The smaller of the stated count and the array size, so that a loop over 1..n stays inside the
// array even if natoms is larger.
int natoms_of(const Atom_List_Type& atoms) { return std::min(atoms.natoms, atoms.atom.size()); }

// The eleven (name, code, multiplier) of an atom in the order x, y, z, occ,
// B, U11..U23 (rows) or x, y, z, B, occ, U11..U23 (relations).
template <class F>
void each_param(const Atom_Type& a, bool biso_first, F&& f) {
  for (int i = 1; i <= 3; ++i) f(i, a.x_code(i), a.x_mult(i));
  // The first argument is the number for Atom_Code_Name, not the place in the sequence. B stays 4
  // and occupancy 5 in both orders, so swapping the calls moves the rows without changing their
  // names.
  if (biso_first) {
    f(4, a.biso_code, a.biso_mult);
    f(5, a.occ_code, a.occ_mult);
  } else {
    f(5, a.occ_code, a.occ_mult);
    f(4, a.biso_code, a.biso_mult);
  }
  // 5 + i runs over 6..11, so the U components are printed under the names B11_ to B23_.
  for (int i = 1; i <= 6; ++i) f(5 + i, a.u_code(i), a.u_mult(i));
}

// Gives for instance X_Fe1 for number 1 and label Fe1. The cut to 20 characters matches the width
// of Param_Name; without it a long label could not compare equal to its table entry in
// write_relations.
std::string name_of(int nb, const Atom_Type& a) {
  std::string s(Atom_Code_Name(nb));
  s += trimmed(a.label);
  return std::string(trimmed(fixed_text(s, 20)));
}

// A parameter row.  gap_blank: columns 33-38 before the value are blanks,
// so the Code-Name shows at most 6 characters (the reports of molecules,
// magnetic structures and non-atomic parameters); otherwise they are a
// move over what the Code-Name wrote there.
void param_row(int u, std::string_view name, int p, float mult, bool gap_blank = false) {
  // p indexes every column of the table unchecked, so callers must have passed it through
  // valid_code. The value shown is the parameter's own; it is not multiplied by mult, which has
  // its own column.
  std::string line = io::fmt(row_format, name, p, trimmed(Param_Name(p)), Param_Value(p), Param_Bounds(1, p),
                             Param_Bounds(2, p), Param_Bounds(3, p), Param_Condition(p), mult, Param_Owner(p));
  // Columns 33-38 are string positions 32..37. The length test is needed because replace throws
  // when its start lies beyond the end of the string.
  if (gap_blank && line.size() >= 38) line.replace(32, 6, 6, ' ');
  io::write_line(u, line);
}

// Code 0 means fixed and gets no row. The test against Max_Refinable keeps the index inside the
// columns should Num_Refinable ever exceed their size.
bool valid_code(int c) { return c >= 1 && c <= Num_Refinable && c <= Max_Refinable; }

// An identity of 0 matches every atom list; any other value matches only the list object at that
// address. A copy of the atom list therefore does not own the restraints read with the first one,
// and lists must be handed down by reference.
bool mine(std::uintptr_t read_with, const Atom_List_Type& atoms) {
  return read_with == 0 || read_with == reinterpret_cast<std::uintptr_t>(&atoms);
}

// A restraint may name an atom number outside this list; it then prints as a question mark instead
// of indexing past the end.
std::string label_of(const Atom_List_Type& atoms, int k) {
  if (k < 1 || k > natoms_of(atoms)) return "?";
  return std::string(trimmed(atoms.atom(k).label));
}

// ": " and the operator of a symmetry code ("_2.565"), cut to 25.
std::string symmetry_text(const std::string& code, const Space_Group_Type& g) {
  // A blank code adds no operator, so only the colon follows the label.
  std::string s = ": ";
  if (len_trim(code) > 0) {
    int n = 1;
    Vec3f tr{};
    read_symtrans_code(code, n, tr);
    // The operator number comes from text, so it is checked against the group before it is used as
    // an index.
    if (n >= 1 && n <= g.SymOp.size()) {
      // The printed operator must carry the whole translation, so the operator's own part is added
      // to the lattice shift. For a shift of (0,1,0) and an operator translation of (0,0.5,0), tr
      // becomes (0,1.5,0).
      for (int i = 1; i <= 3; ++i) tr(i) += g.SymOp(n).Translation(i);
      std::string op = blank_text(40);
      get_symsymbi(g.SymOp(n).Rotation, tr, op);
      s += trimmed(op);
    } else {
      s += trimmed(code);  // no such operator: the code as read
    }
  }
  return std::string(trimmed(fixed_text(s, 25)));
}

// Applies the same filter and the same upper limit as the loops that print the rows, so the count
// in a heading equals the number of rows below it, and a count of 0 suppresses the whole section.
template <class R>
int count_mine(const Array1<R>& list, int count, const Atom_List_Type& atoms) {
  int n = 0;
  for (int i = 1; i <= std::min(count, list.size()); ++i)
    if (mine(list(i).read_with, atoms)) ++n;
  return n;
}


// Heading of the table of refinable parameters; tail ends the column names.
void parameters_heading(int u, const char* tail) {
  io::write_line(u, std::string(head_left) + tail);
  io::write_line(u, " " + std::string(123, '='));
}

void relations_heading(int u) {
  blank_line(u);
  title(u, " => Constraints relations: ", Relation_Count);
  blank_line(u);
  io::write_line(u, "       N.Constr     Name      Father    Factor");
  io::write_line(u, "    " + std::string(45, '='));
}

// The relations through parameter p among the (name, code, multiplier) that
// each(f) gives: where two or more share p, every one but p's own name.
template <class Each>
void write_relations(int u, int p, int& running, Each&& each) {
  // The walker runs twice, first to count the users of p and then to print, so each must give the
  // same sequence both times. If X_Fe1 and Y_Fe1 share code 3 and Param_Name(3) is X_Fe1, users is
  // 2 and one row appears: Y_Fe1, its father X_Fe1 and the multiplier of Y_Fe1. If no user bears
  // the parameter's name, all of them are listed.
  int users = 0;
  each([&](const std::string&, int c, float) { users += c == p; });
  if (users < 2) return;
  // running belongs to the caller and is raised only for a printed row, so N.Constr goes on
  // without gaps from one parameter to the next.
  each([&](const std::string& name, int c, float x) {
    if (c == p && !text_equal(name, trimmed(Param_Name(p))))
      io::write_fmt(u, "(t10,i3,t21,a,t31,a,t39,f8.4)", ++running, name, trimmed(Param_Name(p)), x);
  });
}

// The (name, code, multiplier) of atoms 1..n of a list, in relation order.
template <class F>
void each_atom_param(const Array1<Atom_Type>& atoms, int n, F&& f) {
  // Goes through the atoms in relation order, B before occupancy. n must not exceed the size of
  // the array; callers pass a clamped count.
  for (int k = 1; k <= n; ++k) {
    const Atom_Type& a = atoms(k);
    each_param(a, true, [&](int nb, int c, float m) { f(name_of(nb, a), c, m); });
  }
}

}  // namespace

// The sections are independent: restraints are listed even when there are no refinable parameters,
// and each section is left out when it has nothing to show.
void Write_Atom_Refinable_Codes(const Atom_List_Type& atoms, const Space_Group_Type& space_group,
                                std::optional<int> unit) {
  const int u = unit.value_or(6);
  const int na = natoms_of(atoms);
  if (Num_Refinable > 0) {
    blank_line(u);
    title(u, " => Refinable Parameters: ", Num_Refinable);
    blank_line(u);
    parameters_heading(u, "U.Bound         Step    Condition   Multiplier    N.Atom");
    // Rows follow the atoms, not the table. With x and y both on code 1 there are two rows with
    // N.Param 1 and the same value and bounds, each with its own name and multiplier.
    for (int k = 1; k <= na; ++k) {
      const Atom_Type& a = atoms.atom(k);
      each_param(a, false, [&](int nb, int c, float m) {
        if (valid_code(c)) param_row(u, name_of(nb, a), c, m);
      });
    }
  }
  if (Relation_Count > 0) {
    relations_heading(u);
    int running = 0;
    // Here the parameter is the outer loop, so all quantities tied to one father stand together
    // even when they belong to different atoms.
    for (int p = 1; p <= std::min(Num_Refinable, Max_Refinable); ++p)
      write_relations(u, p, running, [&](auto&& f) { each_atom_param(atoms.atom, na, f); });
  }
  const int nd = count_mine(Distance_Restraint_List, Distance_Restraint_Count, atoms);
  if (nd > 0) {
    blank_line(u);
    title(u, " => Distance Restraints relations: ", nd);
    blank_line(u);
    io::write_line(u, "   N.Rest  Distance    Sigma    Atom1     Atom2: Symmetry_Op");
    io::write_line(u, " " + std::string(63, '='));
    int i = 0;
    // r counts stored records and i printed ones; they part as soon as a record of another atom
    // list is skipped.
    for (int r = 1; r <= std::min(Distance_Restraint_Count, Distance_Restraint_List.size()); ++r) {
      const Distance_Restraint_Type& d = Distance_Restraint_List(r);
      if (!mine(d.read_with, atoms)) continue;
      // The first atom has no symmetry code, so code 1 belongs to atom 2. The angle and torsion
      // rows shift by one in the same way: code j - 1 goes with atom j.
      io::write_fmt(u, "(i7,tr3,f8.4,tr4,f6.3,t34,a,t43,a)", ++i, d.observed, d.sigma,
                    label_of(atoms, d.atom_index(1)),
                    label_of(atoms, d.atom_index(2)) + symmetry_text(d.symmetry_code(1), space_group));
    }
  }
  const int nang = count_mine(Angle_Restraint_List, Angle_Restraint_Count, atoms);
  if (nang > 0) {
    blank_line(u);
    title(u, " => Angle Restraints relations: ", nang);
    blank_line(u);
    io::write_line(u, "   N.Rest   Atom1        Atom2: Symmetry_Op      Atom3: Symmetry_Op              Angle   Sigma");
    io::write_line(u, " " + std::string(94, '='));
    int i = 0;
    for (int r = 1; r <= std::min(Angle_Restraint_Count, Angle_Restraint_List.size()); ++r) {
      const Angle_Restraint_Type& d = Angle_Restraint_List(r);
      if (!mine(d.read_with, atoms)) continue;
      io::write_fmt(u, "(i7,tr5,a,t22,a,t50,a,t75,f12.4,tr3,f7.4)", ++i, label_of(atoms, d.atom_index(1)),
                    label_of(atoms, d.atom_index(2)) + symmetry_text(d.symmetry_code(1), space_group),
                    label_of(atoms, d.atom_index(3)) + symmetry_text(d.symmetry_code(2), space_group),
                    d.observed, d.sigma);
    }
  }
  const int nt = count_mine(Torsion_Restraint_List, Torsion_Restraint_Count, atoms);
  if (nt > 0) {
    blank_line(u);
    title(u, " => Torsion Angle Restraints relations: ", nt);
    blank_line(u);
    io::write_line(u, "   N.Rest   Atom1        Atom2: Symmetry_Op      Atom3: Symmetry_Op      Atom4: "
                      "Symmetry_Op              Angle   Sigma");
    io::write_line(u, " " + std::string(118, '='));
    int i = 0;
    for (int r = 1; r <= std::min(Torsion_Restraint_Count, Torsion_Restraint_List.size()); ++r) {
      const Torsion_Restraint_Type& d = Torsion_Restraint_List(r);
      if (!mine(d.read_with, atoms)) continue;
      io::write_fmt(u, "(i7,tr5,a,t26,a,t34,a,t52,a,t75,f12.4,tr3,f7.4)", ++i, label_of(atoms, d.atom_index(1)),
                    label_of(atoms, d.atom_index(2)) + symmetry_text(d.symmetry_code(1), space_group),
                    label_of(atoms, d.atom_index(3)) + symmetry_text(d.symmetry_code(2), space_group),
                    label_of(atoms, d.atom_index(4)) + symmetry_text(d.symmetry_code(3), space_group),
                    d.observed, d.sigma);
    }
  }
}

// Prints parameter rows only, without a relations section, and writes nothing at all when no
// parameter is in use.
void Write_Magnetic_Refinable_Codes(const Magnetic_Atom_List_Type& atoms, const Magnetic_Domain_Type& domains,
                                    const Magnetic_Symmetry_Type& symmetry, std::optional<int> unit) {
  const int u = unit.value_or(6);
  if (Num_Refinable <= 0) return;
  blank_line(u);
  title(u, " => Refinable Parameters: ", Num_Refinable);
  blank_line(u);
  io::write_line(u, std::string(head_left) + "U.Bound         Step    Condition   Multiplier    N.Atom");
  io::write_line(u, " " + std::string(123, '='));
  // The frame changes only the names that are printed; the same code and multiplier arrays are
  // read in both cases.
  const bool spherical = symmetry.coefficient_frame == "Spherical_Frame";
  static const char* cart[6] = {"Rx_", "Ry_", "Rz_", "Ix_", "Iy_", "Iz_"};
  static const char* sph[6] = {"Rm_", "Rphi_", "Rth_", "Im_", "Iphi_", "Ith_"};
  const int na = std::min(atoms.natoms, atoms.atom.size());
  // Every quantity of this report goes through this filter, so the loops below can offer all their
  // slots and let fixed ones drop out.
  auto row = [&](std::string name, std::string_view label, int c, float m) {
    if (!valid_code(c)) return;
    name += trimmed(label);
    param_row(u, trimmed(fixed_text(name, 20)), c, m, true);
  };
  for (int n = 1; n <= na; ++n) {
    const Magnetic_Atom_Type& a = atoms.atom(n);
    const int k = a.n_sk;
    // k indexes the second dimension of the code arrays, so an atom whose n_sk lies outside
    // 1..Max_Mag_Sets is passed over.
    if (k < 1 || k > Max_Mag_Sets) continue;
    for (int i = 1; i <= 3; ++i) row(spherical ? sph[i - 1] : cart[i - 1], a.label, a.skr_code(i, k), a.skr_mult(i, k));
    // i + 2 runs over 3..5, the second half of the name tables, which holds the imaginary
    // components.
    for (int i = 1; i <= 3; ++i) row(spherical ? sph[i + 2] : cart[i + 2], a.label, a.ski_code(i, k), a.ski_mult(i, k));
    row("MagPh_", a.label, a.mphas_code(k), a.mphas_mult(k));
  }
  // A second pass over the atoms, so that the C1_ to C12_ rows come after the component and phase
  // rows of all atoms.
  for (int n = 1; n <= na; ++n) {
    const Magnetic_Atom_Type& a = atoms.atom(n);
    const int k = a.n_sk;
    if (k < 1 || k > Max_Mag_Sets) continue;
    for (int l = 1; l <= 12; ++l) row("C" + std::to_string(l) + "_", a.label, a.cbas_code(l, k), a.cbas_mult(l, k));
  }
  // With chirality each domain has two populations, s = 1 and 2, each with its own label, code and
  // multiplier. The label alone serves as the name, hence the empty prefix.
  const int nchi = domains.chirality ? 2 : 1;
  for (int j = 1; j <= std::min(domains.domain_count, Max_Mag_Domains); ++j)
    for (int s = 1; s <= nchi; ++s)
      row("", domains.labels(s, j), domains.population_code(s, j), domains.population_mult(s, j));
}

namespace {

// The molecule-level (name, code, multiplier) in report order.
template <class F>
void each_molecule_row(const Molecule_Type& m, F&& f) {
  // 12 + i picks Xc_, Yc_, Zc_ and 15 + i below picks Theta_, Phi_, Chi_, giving names such as
  // Xc_entre and Theta_Orient.
  for (int i = 1; i <= 3; ++i) f(std::string(Atom_Code_Name(12 + i)) + "entre", m.centre_code(i), m.centre_mult(i));
  for (int i = 1; i <= 3; ++i) f(std::string(Atom_Code_Name(15 + i)) + "Orient", m.angles_code(i), m.angles_mult(i));
  // The T components are listed as Th_L_, the L components as Th_T_.
  for (int i = 1; i <= 6; ++i) f(std::string("Th_L_"), m.tls_t_code(i), m.tls_t_mult(i));
  // All components of one tensor carry the same name, so their rows are told apart by parameter
  // number and multiplier.
  for (int i = 1; i <= 6; ++i) f(std::string("Th_T_"), m.tls_l_code(i), m.tls_l_mult(i));
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) f(std::string("Th_S_"), m.tls_s_code(i, j), m.tls_s_mult(i, j));
}

// The atom (name, code, multiplier) of atom a: x, y, z then biso, occ
// (rows) or occ, biso (relations).
template <class F>
void each_molecule_atom(const Molecule_Type& m, int a, bool rows, F&& f) {
  // rows changes nothing but the order of occupancy and B. a must lie within the label and code
  // arrays, and the multiplier arrays are taken to be as long as the code arrays.
  const std::string l(trimmed(m.atom_label(a)));
  for (int i = 1; i <= 3; ++i) f(std::string(Atom_Code_Name(i)) + l, m.coords_code(i, a), m.coords_mult(i, a));
  if (rows) {
    f("B_" + l, m.biso_code(a), m.biso_mult(a));
    f("Occ_" + l, m.occ_code(a), m.occ_mult(a));
  } else {
    f("Occ_" + l, m.occ_code(a), m.occ_mult(a));
    f("B_" + l, m.biso_code(a), m.biso_mult(a));
  }
}

}  // namespace

void Write_Molecule_Refinable_Codes(const Molecule_Type& molecule, std::optional<int> unit) {
  const int u = unit.value_or(6);
  const Molecule_Type& m = molecule;
  // The label and code arrays are separate, so the shortest of them limits the loop, and
  // atom_count can only lower that limit.
  const int na = std::min({m.atom_count, m.atom_label.size(), m.coords_code.cols(), m.biso_code.size(),
                           m.occ_code.size()});
  const int np = std::min(Num_Refinable, Max_Refinable);
  if (np > 0) {
    blank_line(u);
    title(u, " => Refinable Parameters: ", Num_Refinable);
    blank_line(u);
    blank_line(u);
    parameters_heading(u, "U.Bound         Step    Condition   Multiplier    N.Atom");
    for (int a = 1; a <= na; ++a)
      each_molecule_atom(m, a, true, [&](const std::string& nm, int c, float x) {
        if (c != 0 && valid_code(c)) param_row(u, trimmed(fixed_text(nm, 20)), c, x, true);
      });
    blank_line(u);
    each_molecule_row(m, [&](const std::string& nm, int c, float x) {
      if (c != 0 && valid_code(c)) param_row(u, nm, c, x, true);
    });
  }
  if (Relation_Count <= 0) return;
  relations_heading(u);
  int running = 0;
  // Atom relations for all parameters come first, then the molecule-level ones. Users are counted
  // within each call, so a tie is found only among quantities that the same walker hands out.
  for (int p = 1; p <= np; ++p)
    write_relations(u, p, running, [&](auto&& f) {
      for (int a = 1; a <= na; ++a)
        each_molecule_atom(m, a, false, [&](const std::string& nm, int c, float x) {
          // The name is cut as in name_of, so that it can match the 20-character Param_Name.
          f(std::string(trimmed(fixed_text(nm, 20))), c, x);
        });
    });
  for (int p = 1; p <= np; ++p) write_relations(u, p, running, [&](auto&& f) { each_molecule_row(m, f); });
}

// Lists the free atoms, then for each molecule its atoms and its molecule-level quantities, all in
// one table under one heading.
void Write_MolCrys_Refinable_Codes(const Molecular_Crystal_Type& crystal, std::optional<int> unit) {
  const int u = unit.value_or(6);
  const int nf = std::min(crystal.free_atom_count, crystal.free_atoms.size());
  const int nm = std::min(crystal.molecule_count, crystal.molecules.size());
  const int np = std::min(Num_Refinable, Max_Refinable);
  auto atoms_of = [](const Molecule_Type& m) {
    return std::min({m.atom_count, m.atom_label.size(), m.coords_code.cols(), m.biso_code.size(), m.occ_code.size()});
  };
  if (np > 0) {
    blank_line(u);
    title(u, " =>  Refinable Parameters: ", Num_Refinable);
    blank_line(u);
    parameters_heading(u, "U.Bound         Step    Condition   Multiplier    N.Atom");
    for (int k = 1; k <= nf; ++k) {
      const Atom_Type& a = crystal.free_atoms(k);
      each_param(a, false, [&](int nb, int c, float m) {
        if (valid_code(c)) param_row(u, name_of(nb, a), c, m);
      });
    }
    for (int i = 1; i <= nm; ++i) {
      const Molecule_Type& m = crystal.molecules(i);
      // Passing false puts occupancy before B, as for the free atoms above. param_row is also
      // called without gap_blank here, so a long Code-Name keeps its characters in columns 33-38.
      for (int a = 1; a <= atoms_of(m); ++a)
        each_molecule_atom(m, a, false, [&](const std::string& nmn, int c, float x) {
          if (c != 0 && valid_code(c)) param_row(u, trimmed(fixed_text(nmn, 20)), c, x);
        });
      blank_line(u);
      each_molecule_row(m, [&](const std::string& nmn, int c, float x) {
        if (c != 0 && valid_code(c)) param_row(u, nmn, c, x);
      });
    }
  }
  if (Relation_Count <= 0) return;
  relations_heading(u);
  int running = 0;
  // running carries on through both loops, so the numbers stay unique across free atoms and
  // molecules.
  for (int p = 1; p <= np; ++p)
    write_relations(u, p, running, [&](auto&& f) { each_atom_param(crystal.free_atoms, nf, f); });
  for (int p = 1; p <= np; ++p)
    for (int i = 1; i <= nm; ++i)
      write_relations(u, p, running, [&](auto&& f) { each_molecule_row(crystal.molecules(i), f); });
}

// Prints the table itself, one row per entry, without looking at any model; an entry appears once
// however many quantities share it.
void Write_Refinable_Parameters(std::optional<int> unit) {
  const int u = unit.value_or(6);
  const int np = std::min(Num_Refinable, Max_Refinable);
  if (np <= 0) return;
  blank_line(u);
  title(u, " => Number of Refinable Parameters: ", Num_Refinable);
  blank_line(u);
  for (int p = 1; p <= np; ++p)
    io::write_fmt(u, "(i6,5x,a20,4f14.5,i4,i6)", p, Param_Name(p), Param_Value(p), Param_Bounds(1, p),
                  Param_Bounds(2, p), Param_Bounds(3, p), Param_Condition(p), Param_Owner(p));
}

void Write_NonAtomic_Refinable_Codes(const NonAtomic_Parameter_List_Type& list, std::optional<int> unit) {
  const int u = unit.value_or(6);
  if (Num_Refinable <= 0) return;
  const int n = std::min(list.num_params, list.params.size());
  blank_line(u);
  // The number in the title is the length of the list. Fixed entries count there but get no row,
  // so fewer rows may follow.
  title(u, " => Non-atomic refinable Parameters: ", list.num_params);
  blank_line(u);
  io::write_line(u, std::string(head_left) + "U.Bound         Step    Condition   Multiplier   Order in Model");
  io::write_line(u, " " + std::string(66, '=') + std::string(59, '='));
  for (int k = 1; k <= n; ++k) {
    const NonAtomic_Parameter_Type& p = list.params(k);
    if (p.code > 0 && valid_code(p.code)) param_row(u, trimmed(p.name), p.code, p.multiplier, true);
  }
}

namespace {

// The decimal a float was written as (its shortest round-trip form), in
// double: 2.1f is taken as 2.1, so that 2.0, 2.1 and 0.05 give the
// deviation -2 and the cost 4 of the hand calculation, not 3.99999.
double decimal_value(float f) {
  // 32 characters hold any shortest float form, and the range given to to_chars stops one short to
  // leave room for the terminator strtod needs. Widening 2.1f directly would give about 2.0999999.
  // strtod follows LC_NUMERIC, so the locale must use a point as decimal sign.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf - 1, f);
  *r.ptr = '\0';
  return std::strtod(buf, nullptr);
}

// One block of the cost listing: rows of G atoms.
template <int G, class R>
void cost_block(int u, const Atom_List_Type& atoms, const Array1<R>& list, int count, const char* ruler_text,
                const char* title_text, const char* header, const char* cost_text) {
  // G is the number of atoms in a record of type R, which must hold G atom indices and G - 1
  // symmetry codes. A list without records for these atoms prints nothing, not even a zero cost.
  if (count_mine(list, count, atoms) == 0) return;
  blank_line(u);
  io::write_line(u, ruler_text);
  io::write_line(u, title_text);
  io::write_line(u, ruler_text);
  blank_line(u);
  io::write_line(u, header);
  double cost = 0.0;
  int i = 0;
  for (int r = 1; r <= std::min(count, list.size()); ++r) {
    const R& d = list(r);
    if (!mine(d.read_with, atoms)) continue;
    std::string row = io::fmt("(i6)", ++i) + "    ";
    row += fixed_text(label_of(atoms, d.atom_index(1)), 14);
    // The symmetry code is shown as read, joined to the label, not as an operator; label and code
    // together are cut to 14 characters to keep the columns aligned.
    for (int j = 2; j <= G; ++j) row += fixed_text(label_of(atoms, d.atom_index(j)) + d.symmetry_code(j - 1), 14);
    row += io::fmt("(3f12.5)", d.observed, d.calculated, d.sigma);
    // A sigma of zero or below cannot weight a deviation. Such a row shows stars over the width of
    // the number and adds nothing to the cost.
    if (d.sigma > 0.0f) {
      const double dev = (decimal_value(d.observed) - decimal_value(d.calculated)) / decimal_value(d.sigma);
      row += io::fmt("(f12.5)", dev);
      // Observed 2.0, calculated 2.1 and sigma 0.05 give dev = -0.1 / 0.05 = -2, which adds 4.
      cost += dev * dev;
    } else {
      row += std::string(12, '*');
    }
    io::write_line(u, row);
  }
  blank_line(u);
  io::write_line(u, std::string(cost_text) + io::fmt("(f12.5)", cost));
}

}  // namespace

// The calculated values are taken from the records as they stand, so they must be brought up to
// date before the call. Each kind of restraint gets its own cost; no grand total is formed.
void Write_Restraints_Cost(const Atom_List_Type& atoms, std::optional<int> unit) {
  const int u = unit.value_or(6);
  cost_block<2>(u, atoms, Distance_Restraint_List, Distance_Restraint_Count,
                " ============================================================",
                "   Distance Restraints: Atoms, Dobs, Dcalc, Sigma, delt/Sigma",
                " Rest#    Atom1         Atom2              Dobs        Dcalc       Sigma   (Do-Dc)/Sigma",
                "   Distance Restraints Cost = Sum{[(dobs-dcalc)/Sigma]^2} = ");
  cost_block<3>(u, atoms, Angle_Restraint_List, Angle_Restraint_Count,
                " =============================================================",
                "   Angle Restraints: Atoms, Angobs, Angcalc, Sigma, delt/Sigma",
                " Rest#    Atom1         Atom2          Atom3            Ang_obs    Ang_calc      Sigma   (Ao-Ac)/Sigma",
                "   Angle Restraints Cost = Sum{[(Ang_obs-Ang_calc)/Sigma]^2} = ");
  cost_block<4>(u, atoms, Torsion_Restraint_List, Torsion_Restraint_Count,
                " =====================================================================",
                "   Torsion Angle Restraints: Atoms, Angobs, Angcalc, Sigma, delt/Sigma",
                " Rest#    Atom1         Atom2          Atom3          Atom4            Ang_obs    Ang_calc      Sigma   (Ao-Ac)/Sigma",
                "   Torsion Angle Restraints Cost = Sum{[(Ang_obs-Ang_calc)/Sigma]^2} = ");
}

}  // namespace korv
