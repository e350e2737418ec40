// korv_molecular_crystals, frames: conversion rules, spherical and fractional
// to Cartesian, orientation matrix, one-atom Z-matrix geometry, reordering
// and orienting on reference atoms.
#include "korv_molecular_crystals_frames.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "korv_geometry.h"
#include "korv_math_3d.h"
#include "korv_math_general.h"
#include "korv_molecular_crystals_internal.h"

namespace korv {

namespace {

using namespace molecules_detail;

// A vector that cannot be normalised: zero length, or so short that its
// unit vector is not finite.
bool no_direction(const Vec3f& v) {
  const float l = length3(v);
  if (!(l > 0.0f)) return true;
  for (int i = 1; i <= 3; ++i)
    if (!std::isfinite(v(i) / l)) return true;
  return false;
}

Molecule_Type* distinct_output(const Molecule_Type& molecule, Molecule_Type* new_molecule) {
  return (new_molecule != nullptr && new_molecule != &molecule) ? new_molecule : nullptr;
}

// The routine's own prefix ("Error in Name:") of one of its messages.
std::string message_prefix(std::string_view message) {
  const size_t colon = message.find(':');
  return colon == std::string_view::npos ? std::string("Error:") : std::string(message.substr(0, colon + 1));
}

bool coords_hold(const Molecule_Type& mol, int n) {
  return n <= 0 || (mol.coords.extent(1) >= 3 && mol.coords.extent(2) >= n);
}

bool per_atom_arrays_hold(const Molecule_Type& m, int n) {
  return holds(m.atom_label, n) && holds(m.atom_species, n) && holds(m.atom_extra, n) &&
         holds(m.atom_extra_pair, n) && holds(m.coords, n) && holds(m.coords_mult, n) && holds(m.coords_code, n) &&
         holds(m.biso, n) && holds(m.biso_mult, n) && holds(m.biso_code, n) && holds(m.occ, n) &&
         holds(m.occ_mult, n) && holds(m.occ_code, n) && holds(m.extra_count, n) && holds(m.extra_list_a, n) &&
         holds(m.extra_list_b, n) && holds(m.connectivity, n);
}

// Entry k moves to position t (k > t); entries t..k-1 move one place up.
template <class T>
void move_entry(Array1<T>& a, int k, int t) {
  if (a.empty()) return;
  T kept = a(k);
  for (int j = k; j > t; --j) a(j) = a(j - 1);
  a(t) = kept;
}
template <class T>
void move_entry(Array2<T>& a, int k, int t) {
  if (a.empty()) return;
  for (int r = 1; r <= a.extent(1); ++r) {
    T kept = a(r, k);
    for (int j = k; j > t; --j) a(r, j) = a(r, j - 1);
    a(r, t) = kept;
  }
}

// Moves atom k to position t in every per-atom array; renumbers the
// connectivity when it is valid.
void move_atom(Molecule_Type& w, int k, int t) {
  move_entry(w.atom_label, k, t);
  move_entry(w.atom_species, k, t);
  move_entry(w.atom_extra, k, t);
  move_entry(w.atom_extra_pair, k, t);
  move_entry(w.coords, k, t);
  move_entry(w.coords_mult, k, t);
  move_entry(w.coords_code, k, t);
  move_entry(w.biso, k, t);
  move_entry(w.biso_mult, k, t);
  move_entry(w.biso_code, k, t);
  move_entry(w.occ, k, t);
  move_entry(w.occ_mult, k, t);
  move_entry(w.occ_code, k, t);
  move_entry(w.extra_count, k, t);
  move_entry(w.extra_list_a, k, t);
  move_entry(w.extra_list_b, k, t);
  move_entry(w.connectivity, k, t);
  if (!w.has_connectivity || w.connectivity.empty()) return;
  // Every atom of the molecule, and only those: columns beyond its atom
  // count are left as they are.
  const int rows = std::min(w.connectivity.extent(1), 3);
  const int atoms = std::min(w.connectivity.extent(2), std::max(w.atom_count, 0));
  for (int i = 1; i <= atoms; ++i) {
    for (int r = 1; r <= rows; ++r) {
      int& e = w.connectivity(r, i);
      if (e == k) {
        e = t;
      } else if (e >= t && e < k) {
        e = e + 1;
      }
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Conversion rules
// ---------------------------------------------------------------------------

void Empty_Conversion_Output(const Molecule_Type& molecule, Molecule_Type* new_molecule) {
  Molecule_Type* out = distinct_output(molecule, new_molecule);
  if (!out) return;
  // Emptied: no arrays, every number 0, the texts zero bytes.
  Init_Molecule(*out);
  for (std::string* t : {&out->mol_name, &out->angle_type, &out->coord_type, &out->thermal_type})
    t->assign(t->size(), '\0');
}

bool Prepare_Conversion(const Molecule_Type& molecule, Molecule_Type* new_molecule, std::string_view input_letter,
                        std::string_view type_message, std::string_view count_message, Molecule_Type& work) {
  Empty_Conversion_Output(molecule, new_molecule);
  if (molecule.coord_type != input_letter) {
    set_molecule_error(std::string(type_message));
    return false;
  }
  if (molecule.atom_count <= 0) {
    set_molecule_error(std::string(count_message));
    return false;
  }
  if (!coords_hold(molecule, molecule.atom_count)) {
    set_molecule_error(message_prefix(count_message) + " the coordinate array holds fewer atoms than the molecule");
    return false;
  }
  work = molecule;
  return true;
}

void Deliver_Conversion(Molecule_Type& work, Molecule_Type& molecule, Molecule_Type* new_molecule) {
  if (Molecule_Type* out = distinct_output(molecule, new_molecule)) {
    *out = std::move(work);
  } else {
    molecule = std::move(work);
  }
  work = Molecule_Type{};
}

// ---------------------------------------------------------------------------
// Spherical to Cartesian
// ---------------------------------------------------------------------------

void Spherical_to_Cartesian(Molecule_Type& molecule, Molecule_Type* new_molecule) {
  Molecule_Type work;
  if (!Prepare_Conversion(molecule, new_molecule, "S",
                          "Error in Spherical_to_Cartesian: the input molecule is not in Spherical coordinates",
                          "Error in Spherical_to_Cartesian: No atoms are defined", work))
    return;
  for (int i = 1; i <= work.atom_count; ++i) {
    const float r = work.coords(1, i);
    const float theta = work.coords(2, i);
    const float phi = work.coords(3, i);
    const float st = sind_sp(theta);
    const float ct = cosd_sp(theta);
    const float sp = sind_sp(phi);
    const float cp = cosd_sp(phi);
    work.coords(1, i) = (st * cp) * r;
    work.coords(2, i) = (st * sp) * r;
    work.coords(3, i) = ct * r;
  }
  work.coord_type = "C";
  Deliver_Conversion(work, molecule, new_molecule);
}

// ---------------------------------------------------------------------------
// Orientation matrix and one-atom Z-matrix geometry
// ---------------------------------------------------------------------------

void Get_Orientation_Matrix(std::string_view option, float angle1, float angle2, float angle3, Mat3f& m) {
  float phi = angle1;
  const float theta = angle2;
  float chi = angle3;
  if (!option.empty() && option.front() == 'E') {  // Euler (alp, bet, gam)
    phi = angle1 + 90.0f;
    chi = angle3 - 90.0f;
  }
  const float cp = cosd_sp(phi), sp = sind_sp(phi);
  const float ct = cosd_sp(theta), st = sind_sp(theta);
  const float cc = cosd_sp(chi), sc = sind_sp(chi);
  // Rz(phi) Ry(theta) Rz(chi)
  m(1, 1) = cp * ct * cc - sp * sc;
  m(1, 2) = -cp * ct * sc - sp * cc;
  m(1, 3) = cp * st;
  m(2, 1) = sp * ct * cc + cp * sc;
  m(2, 2) = cp * cc - sp * ct * sc;
  m(2, 3) = sp * st;
  m(3, 1) = -st * cc;
  m(3, 2) = st * sc;
  m(3, 3) = ct;
}

void Get_Cartesian_From_Z(const Vec3f& zmat, Vec3f& position, const Vec3f& r1, const Vec3f& r2, const Vec3f& r3,
                          Z_Sum order) {
  const float d = zmat(1);
  const float alpha = zmat(2);
  const float tau = zmat(3);
  // Components in the local frame (e1 along r1->r2, e3 normal to r1 r2 r3).
  const float ca = cosd_sp(alpha);
  const float sa = std::sqrt(std::fabs(1.0f - ca * ca));
  const float ct = cosd_sp(tau);
  const float s = tau < 0.0f ? -1.0f : 1.0f;
  const float u1 = d * ca;
  const float u2 = d * sa * ct;
  // Out-of-plane part s d sqrt|(1 - cos^2 alpha) - cos^2 tau sin^2 alpha|,
  // d sin(alpha) |sin(tau)| with the sign of tau alone picking the side.
  const float u3 = s * d * std::sqrt(std::fabs((1.0f - ca * ca) - ct * ct * sa * sa));
  // Local frame.
  const Vec3f b = minus(r2, r1);
  const float lb = length3(b);
  const Vec3f e1 = lb > 0.0f ? scaled(b, 1.0f / lb) : Vec3f{1.0f, 0.0f, 0.0f};
  const Vec3f n = cross_product_sp(b, minus(r3, r2));
  const float ln = length3(n);
  const Vec3f e3 = ln > 0.0f ? Vec3f{n(1) / ln, n(2) / ln, n(3) / ln} : perpendicular_unit(e1);
  const Vec3f e2 = cross_product_sp(e3, e1);
  for (int k = 1; k <= 3; ++k)
    position(k) = order == Z_Sum::origin_first ? ((r1(k) + u1 * e1(k)) + u2 * e2(k)) + u3 * e3(k)
                                               : ((u1 * e1(k) + u2 * e2(k)) + u3 * e3(k)) + r1(k);
}

void Get_Z_From_Cartesian(Vec3f& zmat, const Vec3f& p, const Vec3f& r1, const Vec3f& r2, const Vec3f& r3) {
  const Vec3f v = minus(p, r1);
  const Vec3f w = minus(r2, r1);
  const float d = length3(v);
  const float lw = length3(w);
  const float k = (d > 0.0f && lw > 0.0f) ? (dot3(v, w) / d) / lw : 1.0f;
  const float alpha = acosd_sp(k);
  float tau = Calc_Torsion_Angle(p, r1, r2, r3);
  if (std::fabs(tau + 180.0f) <= 0.001f) tau = 180.0f;
  zmat = Vec3f{d, alpha, tau};
}

// ---------------------------------------------------------------------------
// Reference atoms
// ---------------------------------------------------------------------------

void Fix_Reference(Molecule_Type& molecule, Molecule_Type* new_molecule, std::optional<int> origin_atom,
                   std::optional<int> x_axis_atom, std::optional<int> xy_plane_atom) {
  Molecule_Type* out = distinct_output(molecule, new_molecule);
  Empty_Conversion_Output(molecule, new_molecule);
  int o = origin_atom.value_or(1);
  int x = x_axis_atom.value_or(2);
  int p = xy_plane_atom.value_or(3);
  Init_Err_Molecule();
  if (x == o) {
    set_molecule_error("The atom defining origin and X axis is the same");
    return;
  }
  if (p == o || p == x) {
    set_molecule_error("The atom defining the Plane XY is equal to the origin or that define the X axis");
    return;
  }
  // A number that differs from its target position names an atom to move.
  const int n = molecule.atom_count;
  const auto outside = [n](int number, int target) { return number != target && (number < 1 || number > n); };
  if (outside(o, 1) || outside(x, 2) || outside(p, 3)) {
    set_molecule_error("Error in Fix_Reference: reference atom number outside 1 to the number of atoms");
    return;
  }
  if (!per_atom_arrays_hold(molecule, n)) {
    set_molecule_error("Error in Fix_Reference: the per-atom arrays hold fewer entries than the number of atoms");
    return;
  }
  Molecule_Type w = molecule;
  if (o != 1) {
    move_atom(w, o, 1);
    if (x < o) ++x;
    if (p < o) ++p;
  }
  if (x != 2) {
    move_atom(w, x, 2);
    if (p < x) ++p;
  }
  if (p != 3) move_atom(w, p, 3);
  if (out != nullptr) {
    if (w.atom_count <= 0) {  // the output as a record of no atoms, blank texts
      Init_Molecule(*out);
      set_molecule_error("Error in Fix_Reference: The optional variable was not dimensioned!");
      return;
    }
    *out = std::move(w);
  } else {
    molecule = std::move(w);
  }
}

void Fix_Orient_Cartesian(Molecule_Type& molecule, Molecule_Type* new_molecule, std::optional<int> origin_atom,
                          std::optional<int> x_axis_atom, std::optional<int> xy_plane_atom, Mat3f* frame_matrix) {
  Molecule_Type* out = distinct_output(molecule, new_molecule);
  Empty_Conversion_Output(molecule, new_molecule);
  Molecule_Type w;
  Fix_Reference(molecule, &w, origin_atom.value_or(1), x_axis_atom.value_or(2), xy_plane_atom.value_or(3));
  if (Molecule_Error_Flag) return;
  const int n = w.atom_count;
  if (n < 3) {
    set_molecule_error("Error in Fix_Orient_Cartesian: the molecule has fewer than three atoms");
    return;
  }
  if (!coords_hold(w, n)) {
    set_molecule_error("Error in Fix_Orient_Cartesian: the coordinate array holds fewer atoms than the molecule");
    return;
  }
  // Translation: atom 1 to the origin.
  const Vec3f origin = column(w.coords, 1);
  for (int i = 2; i <= n; ++i) set_column(w.coords, i, minus(column(w.coords, i), origin));
  set_column(w.coords, 1, Vec3f{0.0f, 0.0f, 0.0f});
  // Frame: e1 along atom 2, e3 normal to the plane of atoms 1, 2, 3, e2 = e3 x e1.
  const Vec3f r2 = column(w.coords, 2);
  const Vec3f r3 = column(w.coords, 3);
  if (no_direction(r2)) {
    set_molecule_error("Error in Fix_Orient_Cartesian: the origin and X-axis atoms coincide");
    return;
  }
  const Vec3f e1 = normalised(r2);
  const Vec3f wv = cross_product_sp(e1, r3);  // its length: distance of atom 3 from the line 1-2
  if (no_direction(wv)) {
    set_molecule_error("Error in Fix_Orient_Cartesian: the three reference atoms are collinear");
    return;
  }
  const Vec3f e3 = normalised(wv);
  const Vec3f e2 = cross_product_sp(e3, e1);
  if (frame_matrix != nullptr) {
    for (int r = 1; r <= 3; ++r) {
      (*frame_matrix)(r, 1) = e1(r);
      (*frame_matrix)(r, 2) = e2(r);
      (*frame_matrix)(r, 3) = e3(r);
    }
  }
  // Rotation: new = R r with the rows of R e1, e2, e3.
  for (int i = 2; i <= n; ++i) {
    const Vec3f r = column(w.coords, i);
    set_column(w.coords, i, Vec3f{dot3(e1, r), dot3(e2, r), dot3(e3, r)});
  }
  if (out != nullptr) {
    *out = std::move(w);
  } else {
    molecule = std::move(w);
  }
}

// ---------------------------------------------------------------------------
// Fractional to Cartesian
// ---------------------------------------------------------------------------

void Fractional_to_Cartesian(Molecule_Type& molecule, const Cell_Type& cell, Molecule_Type* new_molecule) {
  Molecule_Type work;
  if (!Prepare_Conversion(molecule, new_molecule, "F",
                          "Error in Fractional_to_Cartesian: the input molecule is not in fractional coordinates",
                          "Error in Fractional_to_Cartesian: No atoms are defined", work))
    return;
  const Mat3f& a = cell.Cr_Orth_cel;
  if (work.has_crystal) {
    Mat3f m;
    if (work.has_orientation_matrix) {
      m = work.orientation_matrix;
    } else {
      Get_Orientation_Matrix(work.angle_type, work.angles(1), work.angles(2), work.angles(3), m);
      work.orientation_matrix = m;
      work.has_orientation_matrix = true;
    }
    // x = M^T A (f - centre): the centre is taken off in fractional units.
    for (int i = 1; i <= work.atom_count; ++i) {
      Vec3f d;
      for (int k = 1; k <= 3; ++k) d(k) = work.coords(k, i) - work.centre(k);
      Vec3f u;
      for (int r = 1; r <= 3; ++r) u(r) = (a(r, 1) * d(1) + a(r, 2) * d(2)) + a(r, 3) * d(3);
      for (int s = 1; s <= 3; ++s) work.coords(s, i) = (m(1, s) * u(1) + m(2, s) * u(2)) + m(3, s) * u(3);
    }
  } else {
    for (int i = 1; i <= work.atom_count; ++i) {
      const Vec3f f = column(work.coords, i);
      for (int r = 1; r <= 3; ++r) work.coords(r, i) = (a(r, 1) * f(1) + a(r, 2) * f(2)) + a(r, 3) * f(3);
    }
    // Oriented on atoms 1, 2, 3; a molecule without such a frame is refused
    // with the orienting step's message and nothing is delivered.
    Fix_Orient_Cartesian(work);
    if (Molecule_Error_Flag) return;
  }
  work.coord_type = "C";
  Deliver_Conversion(work, molecule, new_molecule);
}

}  // namespace korv
