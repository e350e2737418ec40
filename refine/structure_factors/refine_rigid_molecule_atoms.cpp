/*
 * Turns the refined values of a phase's atoms into one Z-matrix record per molecule, then into
 * fractional coordinates written back to the same atoms. A second routine reads the stored records
 * and differentiates the Cartesian positions by one distance, angle or torsion. The two are linked
 * through Group_Molecules, so a molecule's record must be filled before its tangents are
 * requested.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korv_geometry.h"
#include "korv_io_units.h"
#include "korv_math_3d.h"
#include "korv_text.h"
#include "refine_job_model.h"
#include "refine_rgb_molecules.h"
#include "refine_rigid_groups.h"

namespace refine {

int Rigid_Body_Cycle = 0;

void Molecules_To_Phase_Atoms(int phase) {
  constexpr double To_Deg = 57.29577951308232;
  constexpr int L7 = 7;
  // 1. Molecules of the phases before this one.
  int off = 0;
  for (int k = 1; k < phase && k <= Phase_Molecule_Count.size(); ++k) off += Phase_Molecule_Count(k);
  // Both are set before the early return, so a phase without molecules still gets its offset. With
  // counts 2, 3, 1 and phase 3 the offset is 5, and the first molecule is k = 6, stored at
  // Group_Molecules[5].
  Molecule_Offset = Molecule_Position = off;
  if (phase < 1 || phase > Phase_Molecule_Count.size() || Phase_Molecule_Count(phase) <= 0) return;
  Size_Group_Molecules(off + Phase_Molecule_Count(phase));
  const korv::Cell_Type& cell = Job.Phases(phase).Cell;
  const bool listing = Rigid_Body_Cycle == 1 && korv::io::unit_connected(L7);
  auto nint = [](float v) { return static_cast<int>(std::lround(v)); };
  // 2. Each molecule group, in atom order.
  for (int q = 1; q <= Phase_Molecule_Count(phase); ++q) {
    const int k = ++Molecule_Position;
    const int e = Molecule_First_Atom(k), n = Molecule_Atom_Count(k);
    Group_Molecule_Type& mol = Group_Molecules[static_cast<size_t>(k - 1)];
    // Records follow the molecule's atom count of this run.
    if (!Group_Molecule_Allocated(mol) || mol.AtName.size() != n) Allocate_Group_Molecule(mol, n);
    Split_Atom_Label(Job.Atoms(e).Label, Label_Letters(e), Group_Code(e));
    const auto& first = Job.Atoms(e).Values;
    mol.Name = korv::fixed_text("RGB_" + Label_Letters(e), 80);
    mol.Natoms = n;
    mol.Connectivity_Known = true;
    mol.Coor_Type = "Z";
    mol.Therm_Type = "ISO";
    // The first atom carries the placement of the whole molecule: slots 12 to 14 the centre, slots
    // 8, 7 and 15 (in that order) the orientation in radians. Orient keeps degrees, while Euler is
    // built from the radians.
    mol.Centre = korv::Vec3f{{first(12), first(13), first(14)}};
    mol.Orient = korv::Vec3f{{static_cast<float>(first(8) * To_Deg), static_cast<float>(first(7) * To_Deg),
                              static_cast<float>(first(15) * To_Deg)}};
    mol.Euler = korv::Euler_Rotation_Matrix(first(8), first(7), first(15));
    for (int i = 1; i <= n; ++i) {
      const Refine_Atom_Type& a = Job.Atoms(Molecule_Atom(k, i));
      mol.AtName(i) = korv::fixed_text(a.Label, 6);
      mol.AtSymb(i) = korv::fixed_text(a.Typ, 4);
      // Slots 9 to 11 hold distance, angle and torsion. The angles are stored in radians and the
      // record wants degrees, so 1.5708 becomes about 90.
      mol.I_Coor(1, i) = a.Values(9);
      mol.I_Coor(2, i) = static_cast<float>(a.Values(10) * To_Deg);
      mol.I_Coor(3, i) = static_cast<float>(a.Values(11) * To_Deg);
      mol.Biso(i) = a.Values(4);
      mol.Occ(i) = a.Values(5);
      mol.Conn(1, i) = nint(a.Values(6));
      mol.Conn(2, i) = nint(a.Values(7));
      mol.Conn(3, i) = nint(a.Values(8));
    }
    // 5-12. Work copy: Z-matrix -> Cartesian -> fractional.
    Group_Molecule_Type w = mol;
    if (listing) Write_Group_Molecule(w, L7);
    // The conversions overwrite I_Coor, so they run on w; mol keeps the Z-matrix that
    // Molecule_Internal_Tangents reads.
    Group_Zmatrix_to_Cartesian(w);
    if (listing) Write_Group_Molecule(w, L7);
    // This loop has to sit between the two conversions, while w.I_Coor is Cartesian. The Cartesian
    // result is rotated by Euler but not shifted by the centre; the spherical one comes from the
    // unrotated vector.
    for (int i = 1; i <= n; ++i) {
      const int m = Molecule_Atom(k, i);
      const korv::Vec3f v{{w.I_Coor(1, i), w.I_Coor(2, i), w.I_Coor(3, i)}};
      for (int r = 1; r <= 3; ++r)
        Group_Atom_Cartesian(r, m) = w.Euler(r, 1) * v(1) + w.Euler(r, 2) * v(2) + w.Euler(r, 3) * v(3);
      korv::get_spheric_coord_sp(v, Group_Atom_Spherical(1, m), Group_Atom_Spherical(2, m),
                                 Group_Atom_Spherical(3, m));
    }
    Group_Cartesian_to_Fractional(w, cell);
    // Only slots 1 to 3 are replaced, so the internal coordinates in slots 9 to 11 remain the
    // source for another call.
    for (int i = 1; i <= n; ++i)
      for (int r = 1; r <= 3; ++r) Job.Atoms(Molecule_Atom(k, i)).Values(r) = w.I_Coor(r, i);
    if (listing) Write_Group_Molecule(w, L7);
  }
}

namespace {

struct V3 {
  double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

}  // namespace

// Carries each position together with its derivative by coordinate q (1 distance, 2 angle, 3
// torsion) of atom i. Column j of t receives the derivative of atom j, per radian for angles. k
// must be a valid molecule number, as it is used before any check.
void Molecule_Internal_Tangents(int k, int i, int q, korv::Array2<double>& t) {
  constexpr double Deg = 57.29577951308232, Rad = 1.0 / Deg;
  const Group_Molecule_Type& mol = Group_Molecules[static_cast<size_t>(k - 1)];
  const int n = mol.Natoms;
  // Zeroed before the range check, so an i or q out of range yields zero tangents.
  t = korv::Array2<double>(3, std::max(n, 1), 0.0);
  if (n < 1 || i < 1 || i > n || q < 1 || q > 3) return;
  // Values and tangents follow Group_Zmatrix_to_Cartesian step by step; an
  // atom not yet placed (or never: a reference out of range) holds its
  // three values, angles in degrees.
  std::vector<V3> v(static_cast<size_t>(n)), dv(static_cast<size_t>(n));
  for (int j = 1; j <= n; ++j) {
    v[size_t(j - 1)] = {mol.I_Coor(1, j), mol.I_Coor(2, j), mol.I_Coor(3, j)};
    dv[size_t(j - 1)] = {0, 0, 0};
  }
  // An unplaced atom holds its angles in degrees as plain coordinates, hence 57.3 per radian.
  dv[size_t(i - 1)] = {q == 1 ? 1.0 : 0.0, q == 2 ? Deg : 0.0, q == 3 ? Deg : 0.0};
  // Seeds of atom j's own distance, angle and torsion (angles in radians).
  auto seed = [&](int j, int c) { return j == i && c == q ? 1.0 : 0.0; };
  v[0] = {0, 0, 0};
  dv[0] = {0, 0, 0};
  if (n >= 2) {
    v[1] = {mol.I_Coor(1, 2), 0, 0};
    dv[1] = {seed(2, 1), 0, 0};
  }
  if (n >= 3) {
    const double d = mol.I_Coor(1, 3), a = mol.I_Coor(2, 3) * Rad;
    const double dd = seed(3, 1), da = seed(3, 2);
    // The angle opens from +x at atom 1, or from -x at atom 2. With atom 2 at x = 1.5, d = 1 and
    // 60 degrees, x is 0.5 or 1.0.
    if (mol.Conn(1, 3) == 1) {
      v[2] = {d * std::cos(a), d * std::sin(a), 0};
      dv[2] = {dd * std::cos(a) - d * std::sin(a) * da, dd * std::sin(a) + d * std::cos(a) * da, 0};
    } else {
      v[2] = {v[1].x - d * std::cos(a), d * std::sin(a), 0};
      dv[2] = {dv[1].x - dd * std::cos(a) + d * std::sin(a) * da, dd * std::sin(a) + d * std::cos(a) * da, 0};
    }
  }
  for (int j = 4; j <= n; ++j) {
    const int n1 = mol.Conn(1, j), n2 = mol.Conn(2, j), n3 = mol.Conn(3, j);
    if (n1 < 1 || n1 > n || n2 < 1 || n2 > n || n3 < 1 || n3 > n) continue;
    const double d = mol.I_Coor(1, j), a = mol.I_Coor(2, j) * Rad, tor = mol.I_Coor(3, j) * Rad;
    const double dd = seed(j, 1), da = seed(j, 2), dt = seed(j, 3);
    const V3 b = v[size_t(n1 - 1)], av = v[size_t(n2 - 1)], g = v[size_t(n3 - 1)];
    const V3 db = dv[size_t(n1 - 1)], dav = dv[size_t(n2 - 1)], dg = dv[size_t(n3 - 1)];
    // e1 = u / |u|, e3 = c / |c| with u = av - b, c = u x (g - av); e2 = e3 x e1.
    const V3 u = av - b, du = dav - db;
    const double lu = std::sqrt(dot(u, u));
    const V3 gw = g - av, dgw = dg - dav;
    const V3 c = cross(u, gw), dc = cross(du, gw) + cross(u, dgw);
    const double lc = std::sqrt(dot(c, c));
    V3 e1{0, 0, 0}, de1{0, 0, 0}, e3{0, 0, 0}, de3{0, 0, 0};
    if (lu > 0.0) {
      e1 = (1.0 / lu) * u;
      // Removing the part along e1 leaves only the turn of the unit vector: u = (2,0,0) and du =
      // (1,1,0) give (0,0.5,0).
      de1 = (1.0 / lu) * (du - dot(e1, du) * e1);
    }
    // If the three reference atoms are collinear, e3 and e2 stay zero and the atom is placed along
    // e1 alone.
    if (lc > 0.0) {
      e3 = (1.0 / lc) * c;
      de3 = (1.0 / lc) * (dc - dot(e3, dc) * e3);
    }
    const V3 e2 = cross(e3, e1), de2 = cross(de3, e1) + cross(e3, de1);
    const double ca = std::cos(a), sa = std::sin(a), ct = std::cos(tor), st = std::sin(tor);
    const double w1 = d * ca, w2 = d * sa * ct, w3 = d * sa * st;
    const double dw1 = dd * ca - d * sa * da;
    const double dw2 = dd * sa * ct + d * ca * ct * da - d * sa * st * dt;
    const double dw3 = dd * sa * st + d * ca * st * da + d * sa * ct * dt;
    v[size_t(j - 1)] = b + w1 * e1 + w2 * e2 + w3 * e3;
    // db shifts the atom with its parent and the de terms turn it with the local axes, so a change
    // reaches atoms further down the chain.
    dv[size_t(j - 1)] = db + dw1 * e1 + w1 * de1 + dw2 * e2 + w2 * de2 + dw3 * e3 + w3 * de3;
  }
  // The columns refer to the molecule's own axes, before Euler and the cell are applied.
  for (int j = 1; j <= n; ++j) {
    t(1, j) = dv[size_t(j - 1)].x;
    t(2, j) = dv[size_t(j - 1)].y;
    t(3, j) = dv[size_t(j - 1)].z;
  }
}

}  // namespace refine
