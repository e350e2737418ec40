// korv_molecular_crystals, reports: free atoms, molecules and molecular crystals.
#include "korv_molecular_crystals_reports.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"

namespace korv {

namespace {

using io::write_fmt;
using io::write_line;

// Lays out text listings of atoms, molecules and crystals on a numbered unit. The crystal report
// resolves the unit once and hands it to the cell, space-group, free-atom and molecule reports, so
// the whole listing lands in one place. In a molecule the flag has_crystal chooses between a long
// and a short form, and the letter of coord_type picks the titles and decides whether a centre is
// printed. Row loops are limited by the array sizes, while the printed counts come straight from
// the caller or the record.
constexpr double radians_per_degree = 0.017453292519943295;

// Index into the tables by the letter of coord_type (either case): 0 C,
// 1 F, 2 S, 3 Z, 4 anything else.
int coordinate_kind(const std::string& coord_type) {
  // front() may not be called on an empty string, so an empty type is read as a blank and ends up
  // as kind 4.
  const char c = coord_type.empty() ? ' ' : coord_type.front();
  switch (c) {
    case 'C':
    case 'c':
      return 0;
    case 'F':
    case 'f':
      return 1;
    case 'S':
    case 's':
      return 2;
    case 'Z':
    case 'z':
      return 3;
    default:
      return 4;
  }
}

// Entries stand in the order of the numbers that coordinate_kind returns; a new kind needs an
// entry here and in coordinate_titles at the same index.
constexpr std::string_view description[5] = {
    "            Type of Molecular description: CARTESIAN COORDINATES",
    "            Type of Molecular description: FRACTIONAL COORDINATES",
    "            Type of Molecular description: SPHERICAL COORDINATES",
    "            Type of Molecular description: Z-MATRIX",
    "            Type of Molecular description: UNKNOWN ",
};

// Column titles of the coordinates, shared by the two table headers.
constexpr std::string_view coordinate_titles[5] = {
    "Atom    Type        XC          YC          ZC    N1  N2  N3 ",
    "Atom    Type        X           Y           Z     N1  N2  N3 ",
    "Atom    Type    distance      Theta       Phi     N1  N2  N3 ",
    "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3 ",
    "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3 ",
};
constexpr std::string_view long_header_tail = "     Biso        Occ ";

// Rows of the atom table that the arrays can hold.
int printable_atoms(const Molecule_Type& m) {
  // The arrays read by the atom table all take part, so an atom_count of 10 over arrays of 3 gives
  // 3 rows. The biso, occ and code arrays limit the short form too, although it does not print
  // them. A negative count becomes 0.
  int n = m.atom_count;
  n = std::min({n, m.atom_label.size(), m.atom_species.size(), m.biso.size(), m.occ.size(), m.biso_mult.size(),
                m.occ_mult.size(), m.coords.cols(), m.coords_mult.cols(), m.connectivity.cols()});
  return std::max(n, 0);
}

}  // namespace

void Write_Free_Atoms(const Array1<Atom_Type>& atoms, int n, std::optional<int> lun) {
  const int u = lun.value_or(io::stdout_unit);
  write_line(u, " ");
  write_fmt(u, "(a,i4)", " => Number of Free Atoms: ", n);
  write_line(u, " ");
  write_fmt(u, "(t5,a)", " Atom      Chem        x/a        y/b        z/c       Occ     Biso");
  write_fmt(u, "(t5,a)", std::string(68, '='));
  // Only the rows are limited; the count line above shows n as it was passed. A zero or negative n
  // prints the header and no rows.
  const int rows = std::min(n, atoms.size());
  for (int i = 0; i < rows; ++i) {
    // Counting from lbound() keeps the loop right for an array whose first index is not 1.
    const Atom_Type& a = atoms(atoms.lbound() + i);
    // Symbol and numbers are written over the label (T moves back).
    write_fmt(u, "(t5,a,t16,a,t21,5f11.4)", fixed_text(a.label, 20), fixed_text(a.chem_symbol, 2), a.x(1), a.x(2),
              a.x(3), a.occ, a.biso);
  }
}

void Write_Molecule(const Molecule_Type& molecule, std::optional<int> lun) {
  const int u = lun.value_or(io::stdout_unit);
  const Molecule_Type& m = molecule;
  const std::string name(trimmed(m.mol_name));
  const int kind = coordinate_kind(m.coord_type);
  // This one flag governs the centre, angle and tensor lines, the wider table with its codes
  // lines, and which species is left out of the centre.
  const bool long_form = m.has_crystal;

  write_line(u, "");
  write_line(u, "");
  write_line(u, " =>  MOLECULE of name :  " + name);
  write_line(u, description[kind]);
  write_fmt(u, "(a,i3)", "                          Number of atoms: ", m.atom_count);

  const std::string codes_label = "                         Refinement codes: ";
  if (long_form) {
    write_fmt(u, "(a,3f11.5)", "         Fractional coordinates of centre: ", m.centre(1), m.centre(2), m.centre(3));
    write_fmt(u, "(a,3f11.5)", codes_label, m.centre_mult(1), m.centre_mult(2), m.centre_mult(3));
    // Only a capital E selects the Euler label; an empty type, "e" or a blank is labelled polar.
    const std::string_view angles_label = !m.angle_type.empty() && m.angle_type.front() == 'E'
                                              ? "   Orientation EULER angles (alp,bet,gam): "
                                              : "   Orientation POLAR angles (PHI,THE,CHI): ";
    // The angles are stored in degrees and converted only for printing: 180 gives 3.14159 in the
    // second group.
    write_fmt(u, "(a,3f11.5,a,3f9.5,a)", angles_label, m.angles(1), m.angles(2), m.angles(3),
              " (radians:", static_cast<double>(m.angles(1)) * radians_per_degree,
              static_cast<double>(m.angles(2)) * radians_per_degree,
              static_cast<double>(m.angles(3)) * radians_per_degree, ")");
    write_fmt(u, "(a,3f11.5)", codes_label, m.angles_mult(1), m.angles_mult(2), m.angles_mult(3));

    // Padding to 3 characters makes the three index tests below valid for a shorter thermal_type.
    // Each letter counts only in its own position, so "LS " prints no tensor at all.
    const std::string thermal = fixed_text(m.thermal_type, 3);
    auto six = [&](std::string_view label, const Vec<float, 6>& v) {
      write_fmt(u, "(a,6f11.5)", label, v(1), v(2), v(3), v(4), v(5), v(6));
    };
    if (thermal[0] == 'T') {
      six("       T-tensor (T11,T22,T33,T12,T13,T23): ", m.tls_t);
      six(codes_label, m.tls_t_mult);
    }
    if (thermal[1] == 'L') {
      six("       L-tensor (L11,L22,L33,L12,L13,L23): ", m.tls_l);
      six(codes_label, m.tls_l_mult);
    }
    if (thermal[2] == 'S') {
      // Values and codes of S share a line, three of each per row, unlike T and L, whose codes
      // follow on a line of their own.
      constexpr std::string_view s_labels[3] = {
          "       S-tensor             (S11,S12,S13): ", "     + Refinement codes     (S21,S22,S23): ",
          "                            (S31,S32,S33): "};
      for (int i = 1; i <= 3; ++i)
        write_fmt(u, "(a,3f11.5,5x,3f11.5)", s_labels[i - 1], m.tls_s(i, 1), m.tls_s(i, 2), m.tls_s(i, 3),
                  m.tls_s_mult(i, 1), m.tls_s_mult(i, 2), m.tls_s_mult(i, 3));
    }
    write_fmt(u, "(t29,a,a)", coordinate_titles[kind], long_header_tail);
  } else {
    write_fmt(u, "(t29,a)", coordinate_titles[kind]);
  }

  // Atom table; the geometric centre sums the atoms that are not markers
  // ("ZE" in the long form, "DU" in the short one) and divides by their number.
  const std::string_view marker = long_form ? "ZE" : "DU";
  float sum[3] = {0.0f, 0.0f, 0.0f};
  int included = 0;
  // The centre is summed in the same loop as the rows, so atoms beyond this limit are missing from
  // both.
  const int rows = printable_atoms(m);
  for (int i = 1; i <= rows; ++i) {
    // Markers are still printed as rows; they are kept out of both the sum and the divisor.
    if (!text_equal(m.atom_species(i), marker)) {
      for (int k = 0; k < 3; ++k) sum[k] += m.coords(k + 1, i);
      ++included;
    }
    const std::string label = fixed_text(m.atom_label(i), 20);
    const std::string species = fixed_text(m.atom_species(i), 4);
    if (long_form) {
      write_fmt(u, "(t29,a,2x,a,3f12.5,3i4,2f12.5)", label, species, m.coords(1, i), m.coords(2, i), m.coords(3, i),
                m.connectivity(1, i), m.connectivity(2, i), m.connectivity(3, i), m.biso(i), m.occ(i));
      const float codes[5] = {m.coords_mult(1, i), m.coords_mult(2, i), m.coords_mult(3, i), m.biso_mult(i),
                              m.occ_mult(i)};
      // Codes can be negative, hence the absolute value. The comparison is strict: 1.0e-5 itself
      // counts as no code, while -1 brings out the codes line for that atom.
      const bool any_code = std::any_of(codes, codes + 5, [](float c) { return std::fabs(c) > 1.0e-5f; });
      if (any_code) write_fmt(u, "(t41,3f12.5,t89,2f12.5)", codes[0], codes[1], codes[2], codes[3], codes[4]);
    } else {
      write_fmt(u, "(t29,a,2x,a,3f12.5,3i4)", label, species, m.coords(1, i), m.coords(2, i), m.coords(3, i),
                m.connectivity(1, i), m.connectivity(2, i), m.connectivity(3, i));
    }
  }

  // Averaging distances and angles would not give a position, so spherical, Z-matrix and unknown
  // types get no centre lines.
  if (kind == 0 || kind == 1) {
    // With no atom included the centre is left at the origin.
    if (included > 0)
      for (float& s : sum) s /= static_cast<float>(included);
    write_line(u, "");
    write_line(u, "");
    write_fmt(u, "(a,3f10.5)", "  => Geometrical centre of molecule ( " + name + " ):", sum[0], sum[1], sum[2]);
  }

  write_line(u, "");
  write_line(u, "  => Euler Matrix of molecule ( " + name + " ):");
  // The matrix is printed as stored and is not worked out from the angles here, so a record whose
  // matrix was never filled shows zeros.
  for (int i = 1; i <= 3; ++i)
    write_fmt(u, "(t29,3f10.5)", m.orientation_matrix(i, 1), m.orientation_matrix(i, 2), m.orientation_matrix(i, 3));
}

void Write_Molecular_Crystal(const Molecular_Crystal_Type& crystal, std::optional<int> lun) {
  const int u = lun.value_or(io::stdout_unit);
  write_line(u, "");
  write_line(u, "");
  write_line(u, "      Molecular Crystal Information  ");
  write_line(u, "      ----------------------------- ");
  write_line(u, " ");
  write_crystal_cell(crystal.cell, u);
  write_line(u, " ");
  write_line(u, " ");
  write_spacegroup(crystal.space_group, u);
  write_line(u, " ");
  // Write_Free_Atoms would print its header even for 0 atoms; this test leaves the whole table
  // out.
  if (crystal.free_atom_count > 0) {
    write_line(u, " ");
    Write_Free_Atoms(crystal.free_atoms, crystal.free_atom_count, u);
    write_line(u, " ");
  }
  // A molecule_count larger than the array is cut to what the array holds, and a negative one
  // prints no molecules.
  const int molecules = std::min(crystal.molecule_count, crystal.molecules.size());
  for (int i = 0; i < molecules; ++i) {
    write_line(u, " ");
    Write_Molecule(crystal.molecules(crystal.molecules.lbound() + i), u);
    write_line(u, " ");
  }
}

}  // namespace korv
