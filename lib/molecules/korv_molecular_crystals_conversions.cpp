// korv_molecular_crystals, conversions: Z-matrix to Cartesian, Cartesian to
// fractional and spherical, and the conversions through Cartesian form.
#include "korv_molecular_crystals_conversions.h"

#include <cmath>
#include <string>
#include <string_view>

#include "korv_error_pair.h"
#include "korv_math_3d.h"
#include "korv_math_general.h"
#include "korv_molecular_crystals_connectivity.h"
#include "korv_molecular_crystals_frames.h"
#include "korv_molecular_crystals_internal.h"
#include "korv_text.h"

namespace korv {

namespace {

using namespace molecules_detail;

// Smallest sine of the angle between N1->N2 and N2->N3 that still gives a
// torsion frame; below it the three reference atoms count as collinear.
// Single-precision rounding of exactly collinear atoms (a bond angle of
// 180) stays near 1e-7: a frame of that size would be rounding noise.  An
// angle of 179.9995 (sine 8.7e-6) is a frame.
constexpr float collinear_sine = 1.0e-6f;

void set_references(Array2<int>& c, int j, int n1, int n2, int n3) {
  c(1, j) = n1;
  c(2, j) = n2;
  c(3, j) = n3;
}

// m . v, each component summed from its first term to its third.
Vec3f mat_vec(const Mat3f& m, const Vec3f& v) {
  Vec3f r;
  for (int i = 1; i <= 3; ++i) r(i) = (m(i, 1) * v(1) + m(i, 2) * v(2)) + m(i, 3) * v(3);
  return r;
}

std::string atom_name(const Molecule_Type& mol, int i) {
  const bool held = !mol.atom_label.empty() && mol.atom_label.lbound() <= i && i <= mol.atom_label.ubound();
  return fixed_text(held ? std::string_view(mol.atom_label(i)) : std::string_view(), 20);
}

// N1, N2, N3 of atom i must be distinct earlier atoms.
bool references_valid(int i, int n1, int n2, int n3) {
  auto earlier = [i](int n) { return n >= 1 && n < i; };
  return earlier(n1) && earlier(n2) && earlier(n3) && n1 != n2 && n1 != n3 && n2 != n3;
}

// r1 and r2 apart and r1, r2, r3 off one line (NaN counts as degenerate).
bool torsion_frame_exists(const Vec3f& r1, const Vec3f& r2, const Vec3f& r3) {
  const Vec3f b = minus(r2, r1);
  const Vec3f c = minus(r3, r2);
  const float lb = length3(b);
  const float lc = length3(c);
  const float ln = length3(cross_product_sp(b, c));
  return lb > 0.0f && ln > collinear_sine * lb * lc;
}

// A step of a two-step conversion, run in place on the intermediate.
using Step = void (*)(Molecule_Type& work, const Cell_Type* cell);

void step_z_to_c(Molecule_Type& w, const Cell_Type*) { Zmatrix_to_Cartesian(w); }
void step_s_to_c(Molecule_Type& w, const Cell_Type*) { Spherical_to_Cartesian(w); }
void step_f_to_c(Molecule_Type& w, const Cell_Type* cell) { Fractional_to_Cartesian(w, *cell); }
void step_c_to_f(Molecule_Type& w, const Cell_Type* cell) { Cartesian_to_Fractional(w, *cell); }
void step_c_to_s(Molecule_Type& w, const Cell_Type*) { Cartesian_to_Spherical(w); }
void step_c_to_z(Molecule_Type& w, const Cell_Type* cell) { Cartesian_to_Zmatrix(w, nullptr, cell); }

// The family rule of the two-step conversions: entry tests, a private copy,
// both steps in place, the flag tested after each (a set flag stops the
// routine with its step text and nothing is delivered), delivery.
void two_step_conversion(Molecule_Type& molecule, const Cell_Type* cell, Molecule_Type* new_molecule,
                         std::string_view letter, std::string_view name, std::string_view type_message,
                         std::string_view count_message, Step first, Step second) {
  Molecule_Type work;
  if (!Prepare_Conversion(molecule, new_molecule, letter, type_message, count_message, work)) return;
  const std::string prefix = "Error in " + std::string(name) + ": Intermediate procedure fail ";
  first(work, cell);
  if (Molecule_Error_Flag) {
    set_molecule_error(prefix + "(I)!");
    return;
  }
  second(work, cell);
  if (Molecule_Error_Flag) {
    set_molecule_error(prefix + "(II)!");
    return;
  }
  Deliver_Conversion(work, molecule, new_molecule);
}

}  // namespace

// ---------------------------------------------------------------------------
// Z-matrix to Cartesian
// ---------------------------------------------------------------------------

void Zmatrix_to_Cartesian(Molecule_Type& molecule, Molecule_Type* new_molecule) {
  Molecule_Type work;
  if (!Prepare_Conversion(molecule, new_molecule, "Z",
                          "Error in Zmatrix_to_Cartesian: the input molecule is not a Z-matrix",
                          "Error in Zmatrix_to_Cartesian: Not atoms are defined", work))
    return;
  const int n = work.atom_count;
  if (work.connectivity.extent(1) < 3 || work.connectivity.extent(2) < n) {
    set_molecule_error("Error in Zmatrix_to_Cartesian: the connectivity array holds fewer atoms than the molecule");
    return;
  }
  Array2<float>& x = work.coords;
  Array2<int>& c = work.connectivity;

  // Atom 1 at the origin, atom 2 on +x.
  set_column(x, 1, Vec3f{});
  set_references(c, 1, 0, 0, 0);
  if (n >= 2) {
    x(2, 2) = 0.0f;
    x(3, 2) = 0.0f;
    set_references(c, 2, 1, 0, 0);
  }
  // Atom 3 in the xy plane, bonded to atom 1 or to atom 2.
  if (n >= 3) {
    const float d = x(1, 3);
    const float a = x(2, 3);
    if (c(1, 3) == 1) {
      set_column(x, 3, Vec3f{d * cosd_sp(a), d * sind_sp(a), 0.0f});
      set_references(c, 3, 1, 2, 0);
    } else {
      const float b = 180.0f - a;
      set_column(x, 3, Vec3f{x(1, 2) + d * cosd_sp(b), d * sind_sp(b), 0.0f});
      set_references(c, 3, 2, 1, 0);
    }
  }
  // Atoms 4..n from their references, all placed before them.
  for (int i = 4; i <= n; ++i) {
    const int n1 = c(1, i), n2 = c(2, i), n3 = c(3, i);
    if (!references_valid(i, n1, n2, n3)) {
      set_molecule_error("Error in Zmatrix_to_Cartesian: the connectivity is wrong for atom: " + atom_name(work, i));
      return;
    }
    const Vec3f r1 = column(x, n1), r2 = column(x, n2), r3 = column(x, n3);
    if (!torsion_frame_exists(r1, r2, r3)) {
      set_molecule_error("Error in Zmatrix_to_Cartesian: degenerate reference atoms for atom: " + atom_name(work, i));
      return;
    }
    Vec3f p;
    Get_Cartesian_From_Z(column(x, i), p, r1, r2, r3, Z_Sum::origin_last);
    set_column(x, i, p);
  }
  work.coord_type = "C";
  Deliver_Conversion(work, molecule, new_molecule);
}

// ---------------------------------------------------------------------------
// Cartesian to fractional
// ---------------------------------------------------------------------------

void Cartesian_to_Fractional(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* new_molecule) {
  Molecule_Type work;
  if (!Prepare_Conversion(molecule, new_molecule, "C",
                          "Error in Cartesian_to_Fractional: the input molecule is not in Cartesian coordinates",
                          "Error in Cartesian_to_Fractional: No atoms are defined on molecule variable", work))
    return;
  if (!work.has_crystal) {
    set_molecule_error("Error in Cartesian_to_Fractional: the input molecule haven't crystal information");
    return;
  }
  if (!work.has_orientation_matrix) {
    Get_Orientation_Matrix(work.angle_type, work.angles(1), work.angles(2), work.angles(3), work.orientation_matrix);
    work.has_orientation_matrix = true;
  }
  const Mat3f& m = work.orientation_matrix;
  // f = Orth_Cr_cel (M r) + centre: turned about the molecule's own origin,
  // taken to fractional units, moved to the centre.
  for (int i = 1; i <= work.atom_count; ++i) {
    const Vec3f f = mat_vec(cell.Orth_Cr_cel, mat_vec(m, column(work.coords, i)));
    set_column(work.coords, i, Vec3f{f(1) + work.centre(1), f(2) + work.centre(2), f(3) + work.centre(3)});
  }
  work.coord_type = "F";
  Deliver_Conversion(work, molecule, new_molecule);
}

// ---------------------------------------------------------------------------
// Cartesian to spherical
// ---------------------------------------------------------------------------

void Cartesian_to_Spherical(Molecule_Type& molecule, Molecule_Type* new_molecule) {
  Molecule_Type work;
  if (!Prepare_Conversion(molecule, new_molecule, "C",
                          "Error in Cartesian_to_Spherical: the input molecule is not in Cartesian coordinates",
                          "Error in Cartesian_to_Spherical: No atoms are defined", work))
    return;
  for (int i = 1; i <= work.atom_count; ++i) {
    float r = 0.0f, theta = 0.0f, phi = 0.0f;
    get_spheric_coord_sp(column(work.coords, i), r, theta, phi, "D");
    set_column(work.coords, i, Vec3f{r, theta, phi});
  }
  work.coord_type = "S";
  Deliver_Conversion(work, molecule, new_molecule);
}

// ---------------------------------------------------------------------------
// Conversions through Cartesian coordinates
// ---------------------------------------------------------------------------

void Zmatrix_to_Fractional(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* new_molecule) {
  Molecule_Type work;
  if (!Prepare_Conversion(molecule, new_molecule, "Z",
                          "Error in Zmatrix_to_Fractional: the input molecule is not in Zmatrix coordinates",
                          "Error in Zmatrix_to_Fractional: No atoms found", work))
    return;
  // A flag set before the call must neither stop the conversion nor be
  // taken for a failed step: each step is judged on a cleared pair, and the
  // caller's pair is put back after a success.
  Error_Pair_Guard entry(Molecule_Error_Flag, Molecule_Error_Message);
  Init_Err_Molecule();
  Zmatrix_to_Cartesian(work);
  if (Molecule_Error_Flag) {
    entry.keep();  // the step's own message stays
    return;
  }
  // A refused fractional step (no crystal information) still delivers the
  // Cartesian intermediate, with that step's message.
  Cartesian_to_Fractional(work, cell);
  if (Molecule_Error_Flag) entry.keep();
  else entry.restore();
  Deliver_Conversion(work, molecule, new_molecule);
}

void Spherical_to_Fractional(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* new_molecule) {
  two_step_conversion(molecule, &cell, new_molecule, "S", "Spherical_to_Fractional",
                      "Error in Spherical_to_Fractional: the input molecule is not in Spherical coordinates",
                      "Error in Spherical_to_Fractional: No atoms are defined", step_s_to_c, step_c_to_f);
}

void Zmatrix_to_Spherical(Molecule_Type& molecule, Molecule_Type* new_molecule) {
  two_step_conversion(molecule, nullptr, new_molecule, "Z", "Zmatrix_to_Spherical",
                      "Error in Zmatrix_to_Spherical: the input molecule is not in Zmatrix coordinates",
                      "Error in Zmatrix_to_Spherical: No atoms are defined", step_z_to_c, step_c_to_s);
}

void Fractional_to_Spherical(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* new_molecule) {
  two_step_conversion(molecule, &cell, new_molecule, "F", "Fractional_to_Spherical",
                      "Error in Fractional_to_Spherical: the input molecule is not in Fractional coordinates",
                      "Error in Fractional_to_Spherical: No atoms are defined", step_f_to_c, step_c_to_s);
}

void Fractional_to_Zmatrix(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* new_molecule) {
  two_step_conversion(molecule, &cell, new_molecule, "F", "Fractional_to_Zmatrix",
                      "Error in Fractional_to_Zmatrix: the input molecule is not in Fractional coordinates",
                      "Error in Fractional_to_Zmatrix: No atoms are defined", step_f_to_c, step_c_to_z);
}

}  // namespace korv
