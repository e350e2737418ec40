// korv_molecular_crystals, connectivity: Z-matrix reference atoms from
// interatomic distances, Cartesian and spherical to Z-matrix.
#include "korv_molecular_crystals_connectivity.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "korv_geometry.h"
#include "korv_math_3d.h"
#include "korv_math_general_functions.h"
#include "korv_molecular_crystals_frames.h"
#include "korv_molecular_crystals_internal.h"
#include "korv_text.h"

namespace korv {

namespace {

using namespace molecules_detail;

constexpr float default_dmin = 0.6f;
constexpr float default_dmax = 3.0f;

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

bool per_atom_arrays_hold(const Molecule_Type& m, int n) {
  return holds(m.atom_label, n) && holds(m.atom_species, n) && holds(m.atom_extra, n) &&
         holds(m.atom_extra_pair, n) && holds(m.coords_mult, n) && holds(m.coords_code, n) && holds(m.biso, n) &&
         holds(m.biso_mult, n) && holds(m.biso_code, n) && holds(m.occ, n) && holds(m.occ_mult, n) &&
         holds(m.occ_code, n) && holds(m.extra_count, n) && holds(m.extra_list_a, n) &&
         holds(m.extra_list_b, n) && m.coords.extent(1) >= 3 && m.coords.extent(2) >= n &&
         m.connectivity.extent(1) >= 3 && m.connectivity.extent(2) >= n;
}

// Hydrogen: the species is "H" after its leading blanks, then only blanks.
bool is_hydrogen(const Molecule_Type& m, int i) {
  if (m.atom_species.empty()) return false;
  const std::string& s = m.atom_species(i);
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos || s[first] != 'H') return false;
  return s.find_first_not_of(' ', first + 1) == std::string::npos;
}

// Atoms 1..n take the entries of the old atoms order[1..n]; entries past n
// are kept.
template <class T>
void permute(Array1<T>& a, const std::vector<int>& order, int n) {
  if (a.empty()) return;
  const Array1<T> old = a;
  for (int k = 1; k <= n; ++k) a(k) = old(order[k]);
}
template <class T>
void permute(Array2<T>& a, const std::vector<int>& order, int n) {
  if (a.empty()) return;
  const Array2<T> old = a;
  for (int k = 1; k <= n; ++k)
    for (int r = 1; r <= a.extent(1); ++r) a(r, k) = old(r, order[k]);
}

void permute_atoms(Molecule_Type& m, const std::vector<int>& order, int n) {
  permute(m.atom_label, order, n);
  permute(m.atom_species, order, n);
  permute(m.atom_extra, order, n);
  permute(m.atom_extra_pair, order, n);
  permute(m.coords, order, n);
  permute(m.coords_mult, order, n);
  permute(m.coords_code, order, n);
  permute(m.biso, order, n);
  permute(m.biso_mult, order, n);
  permute(m.biso_code, order, n);
  permute(m.occ, order, n);
  permute(m.occ_mult, order, n);
  permute(m.occ_code, order, n);
  permute(m.extra_count, order, n);
  permute(m.extra_list_a, order, n);
  permute(m.extra_list_b, order, n);
  permute(m.connectivity, order, n);
}

// ---------------------------------------------------------------------------
// Bond table.  Accepted pairs are kept as one list of partners per atom,
// ascending in the partner's number: the same information as a full n x n
// bond and distance table, in memory proportional to the bonds.
// ---------------------------------------------------------------------------

struct Partner {
  int j;
  float d;
};

using Bond_Table = std::vector<std::vector<Partner>>;  // [1..n]

void accept_pair(const Molecule_Type& m, int a, int b, float dmin, float dmax, Bond_Table& bonds) {
  const float d = Distance_Coordinates(column(m.coords, a), column(m.coords, b));
  if (!(d >= dmin && d <= dmax)) return;
  if (is_hydrogen(m, a) && is_hydrogen(m, b)) return;
  bonds[a].push_back({b, d});
  bonds[b].push_back({a, d});
}

// Every pair a < b with dmin <= d <= dmax, not both hydrogen.  Candidates come
// from a grid of cells of edge at least dmax, so that a pair within dmax lies
// in the same or adjacent cells (the cell-list method: Allen & Tildesley,
// Computer Simulation of Liquids, 2nd ed., sec. 5.3); every candidate is
// measured exactly.
void find_bonds(const Molecule_Type& m, int n, float dmin, float dmax, Bond_Table& bonds) {
  bonds.assign(n + 1, {});
  if (!(dmax >= 0.0f) || dmin > dmax) return;

  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  bool finite = std::isfinite(dmax);
  for (int i = 1; i <= n && finite; ++i) {
    for (int c = 0; c < 3; ++c) {
      const float x = m.coords(c + 1, i);
      if (!std::isfinite(x)) {
        finite = false;
        break;
      }
      if (i == 1 || x < lo[c]) lo[c] = x;
      if (i == 1 || x > hi[c]) hi[c] = x;
    }
  }
  if (!finite || n < 64) {
    for (int a = 1; a <= n; ++a)
      for (int b = a + 1; b <= n; ++b) accept_pair(m, a, b, dmin, dmax, bonds);
  } else {
    // Cell edge: dmax with a margin for rounding, widened until the grid has
    // at most about 8 cells per atom.
    double h = std::max(1.0e-3, static_cast<double>(dmax) * (1.0 + 1.0e-4) + 1.0e-4);
    long long cells[3];
    for (;;) {
      double total = 1.0;
      for (int c = 0; c < 3; ++c) total *= std::floor((static_cast<double>(hi[c]) - lo[c]) / h) + 1.0;
      if (total <= 8.0 * n + 27.0) break;
      h *= 2.0;
    }
    for (int c = 0; c < 3; ++c)
      cells[c] = static_cast<long long>(std::floor((static_cast<double>(hi[c]) - lo[c]) / h)) + 1;
    auto cell_of = [&](int i, int c) {
      const long long k = static_cast<long long>(std::floor((static_cast<double>(m.coords(c + 1, i)) - lo[c]) / h));
      return std::clamp<long long>(k, 0, cells[c] - 1);
    };
    const long long ncell = cells[0] * cells[1] * cells[2];
    // Counting sort of the atoms by cell; within a cell in ascending order.
    std::vector<int> start(static_cast<size_t>(ncell) + 1, 0), members(n);
    std::vector<long long> home(n + 1);
    for (int i = 1; i <= n; ++i) {
      home[i] = (cell_of(i, 2) * cells[1] + cell_of(i, 1)) * cells[0] + cell_of(i, 0);
      ++start[home[i] + 1];
    }
    for (long long k = 0; k < ncell; ++k) start[k + 1] += start[k];
    {
      std::vector<int> fill(start.begin(), start.end() - 1);
      for (int i = 1; i <= n; ++i) members[fill[home[i]]++] = i;
    }
    for (int a = 1; a <= n; ++a) {
      const long long ca = cell_of(a, 0), cb = cell_of(a, 1), cc = cell_of(a, 2);
      for (long long z = std::max(0LL, cc - 1); z <= std::min(cells[2] - 1, cc + 1); ++z)
        for (long long y = std::max(0LL, cb - 1); y <= std::min(cells[1] - 1, cb + 1); ++y)
          for (long long x = std::max(0LL, ca - 1); x <= std::min(cells[0] - 1, ca + 1); ++x) {
            const long long k = (z * cells[1] + y) * cells[0] + x;
            for (int s = start[k]; s < start[k + 1]; ++s)
              if (members[s] > a) accept_pair(m, a, members[s], dmin, dmax, bonds);
          }
    }
  }
  for (int a = 1; a <= n; ++a)
    std::sort(bonds[a].begin(), bonds[a].end(), [](const Partner& p, const Partner& q) { return p.j < q.j; });
}

// Nearest partner of row r among the atoms 1..i-1 other than x1 and x2, at a
// distance above 0; ties to the lower number; 0 when none.
int nearest_partner(const Bond_Table& bonds, int r, int i, int x1 = 0, int x2 = 0) {
  int best = 0;
  float best_d = 0.0f;
  for (const Partner& p : bonds[r]) {
    if (p.j >= i) break;
    if (p.j == x1 || p.j == x2 || !(p.d > 0.0f)) continue;
    if (best == 0 || p.d < best_d) {
      best = p.j;
      best_d = p.d;
    }
  }
  return best;
}

// Partners of row r among the atoms 1..i-1 whose pair value (the smaller of
// the two atom numbers) is neither x1 nor x2.
int partner_count(const Bond_Table& bonds, int r, int i, int x1 = 0, int x2 = 0) {
  int count = 0;
  for (const Partner& p : bonds[r]) {
    if (p.j >= i) break;
    const int value = std::min(r, p.j);
    if (value != x1 && value != x2) ++count;
  }
  return count;
}

// Lowest atom number of 1..i-1 that is neither x1 nor x2 (0 when none).
int lowest_other(int i, int x1, int x2 = 0) {
  for (int j = 1; j < i; ++j)
    if (j != x1 && j != x2) return j;
  return 0;
}

// Right-handed orthonormal Z-matrix frame (columns e1, e2, e3) of the first
// three positions.  Coincident or collinear atoms leave the direction they
// cannot fix to an arbitrary perpendicular, so the frame stays orthonormal.
Mat3f zmatrix_frame(const Vec3f& p1, const Vec3f& p2, const Vec3f& p3) {
  constexpr float tiny = 1.0e-12f;
  Vec3f e1 = minus(p2, p1);
  const float l1 = length3(e1);
  if (!(l1 > tiny)) {
    e1 = Vec3f{1.0f, 0.0f, 0.0f};
  } else {
    e1 = Vec3f{e1(1) / l1, e1(2) / l1, e1(3) / l1};
  }
  const Vec3f w = cross_product_sp(e1, minus(p3, p1));
  const float lw = length3(w);
  const Vec3f e3 = lw > tiny ? Vec3f{w(1) / lw, w(2) / lw, w(3) / lw} : perpendicular_unit(e1);
  const Vec3f e2 = cross_product_sp(e3, e1);
  Mat3f e{};
  for (int r = 1; r <= 3; ++r) {
    e(r, 1) = e1(r);
    e(r, 2) = e2(r);
    e(r, 3) = e3(r);
  }
  return e;
}

// Bond angle (degrees) between v and w at their common vertex,
// acosd(((v.w)/|v|)/|w|) in single precision; a zero length gives 0.
float bond_angle(const Vec3f& v, const Vec3f& w) {
  const float lv = length3(v), lw = length3(w);
  return acosd_sp(lv > 0.0f && lw > 0.0f ? (dot3(v, w) / lv) / lw : 1.0f);
}

}  // namespace

// ---------------------------------------------------------------------------
// Connectivity
// ---------------------------------------------------------------------------

void Connectivity(Molecule_Type& molecule, std::optional<float> dmin, std::optional<float> dmax) {
  if (molecule.coord_type != "C") {
    set_molecule_error("Error in Connectivity: the input molecule is not in Cartesian coordinates");
    return;
  }
  const int n = molecule.atom_count;
  if (n <= 0) return;
  if (!per_atom_arrays_hold(molecule, n)) {
    set_molecule_error("Error in Connectivity: the per-atom arrays are shorter than the number of atoms");
    return;
  }
  const float lo = dmin.value_or(default_dmin);
  const float hi = dmax.value_or(default_dmax);

  // A renumbering stays in the molecule also when the search then fails;
  // conn is written only when every atom has its references.
  Molecule_Type work = molecule;
  if (n == 1) {
    for (int r = 1; r <= 3; ++r) work.connectivity(r, 1) = 0;
    molecule = std::move(work);
    return;
  }

  Bond_Table bonds;
  find_bonds(work, n, lo, hi, bonds);

  // Renumbering when some atom r >= 2 has no partner numbered below it.
  bool renumber = false;
  for (int r = 2; r <= n && !renumber; ++r) renumber = bonds[r].empty() || bonds[r].front().j >= r;
  if (renumber) {
    // Atom 1, then each row of the bond table in the old numbering appends
    // its partners not yet listed; atoms without partners follow in their
    // old order.
    std::vector<int> order(1, 0);
    std::vector<char> listed(n + 1, 0);
    order.push_back(1);
    listed[1] = 1;
    for (int a = 1; a <= n; ++a)
      for (const Partner& p : bonds[a])
        if (!listed[p.j]) {
          listed[p.j] = 1;
          order.push_back(p.j);
        }
    for (int a = 1; a <= n; ++a)
      if (!listed[a]) order.push_back(a);
    permute_atoms(work, order, n);
    find_bonds(work, n, lo, hi, bonds);
  }

  Array2<int> refs(3, n, 0);
  for (int i = 2; i <= n; ++i) {
    const int n1 = nearest_partner(bonds, i, i);
    if (n1 == 0) {
      set_molecule_error("Error in Connectivity: Some Index are zeros");
      if (renumber) molecule = std::move(work);
      return;
    }
    int n2 = 0, n3 = 0;
    if (i >= 3) {
      if (partner_count(bonds, n1, i, n1) >= 1) {
        n2 = nearest_partner(bonds, n1, i, n1);
      } else if (partner_count(bonds, i, i, n1) >= 1) {
        n2 = nearest_partner(bonds, i, i, n1);
      }
      if (n2 == 0) n2 = lowest_other(i, n1);
    }
    if (i >= 4) {
      if (partner_count(bonds, n2, i, n1, n2) >= 1) {
        n3 = nearest_partner(bonds, n2, i, n1, n2);
      } else if (partner_count(bonds, n1, i, n1, n2) >= 1) {
        n3 = nearest_partner(bonds, n1, i, n1, n2);
      } else if (partner_count(bonds, i, i, n1, n2) >= 1) {
        n3 = nearest_partner(bonds, i, i, n1, n2);
      }
      if (n3 == 0) n3 = lowest_other(i, n1, n2);
    }
    refs(1, i) = n1;
    refs(2, i) = n2;
    refs(3, i) = n3;
  }
  for (int k = 1; k <= n; ++k)
    for (int r = 1; r <= 3; ++r) work.connectivity(r, k) = refs(r, k);
  molecule = std::move(work);
}

// ---------------------------------------------------------------------------
// Cartesian to Z-matrix
// ---------------------------------------------------------------------------

void Cartesian_to_Zmatrix(Molecule_Type& molecule, Molecule_Type* new_molecule, const Cell_Type* cell,
                          std::optional<float> dmin, std::optional<float> dmax) {
  Empty_Conversion_Output(molecule, new_molecule);
  Molecule_Type* out = (new_molecule != nullptr && new_molecule != &molecule) ? new_molecule : nullptr;
  if (molecule.coord_type != "C") {
    set_molecule_error("Error in Cartesian_to_Zmatrix: the input molecule is not in Cartesian coordinates");
    return;
  }
  const int n = molecule.atom_count;
  if (n <= 0) {
    set_molecule_error("Error in Cartesian_to_Zmatrix: Not atoms are defined");
    return;
  }
  if (n < 3) {
    set_molecule_error("Error in Cartesian_to_Zmatrix: You need at least three atoms");
    return;
  }
  if (!per_atom_arrays_hold(molecule, n)) {
    set_molecule_error("Error in Cartesian_to_Zmatrix: the per-atom arrays are shorter than the number of atoms");
    return;
  }

  // The connectivity is found on the input molecule itself, and stays there
  // (with any renumbering) whatever happens afterwards.
  if (!molecule.has_connectivity) {
    Connectivity(molecule, dmin, dmax);
    if (Molecule_Error_Flag) {
      set_molecule_error("Error in Cartesian_to_Zmatrix: the connectivity is wrong");
      return;
    }
    molecule.has_connectivity = true;
  }
  const Molecule_Type& base = molecule;

  std::vector<Vec3f> p(n + 1);
  for (int i = 1; i <= n; ++i) p[i] = column(base.coords, i);

  Molecule_Type work = base;
  auto set_atom = [&work](int i, float a, float b, float c, int n1, int n2, int n3) {
    work.coords(1, i) = a;
    work.coords(2, i) = b;
    work.coords(3, i) = c;
    work.connectivity(1, i) = n1;
    work.connectivity(2, i) = n2;
    work.connectivity(3, i) = n3;
  };
  set_atom(1, 0.0f, 0.0f, 0.0f, 0, 0, 0);
  set_atom(2, length3(minus(p[2], p[1])), 0.0f, 0.0f, 1, 0, 0);
  if (base.connectivity(1, 3) == 1) {
    const Vec3f v = minus(p[3], p[1]);
    set_atom(3, length3(v), bond_angle(v, minus(p[2], p[1])), 0.0f, 1, 2, 0);
  } else {
    const Vec3f v = minus(p[3], p[2]);
    set_atom(3, length3(v), bond_angle(v, minus(p[1], p[2])), 0.0f, 2, 1, 0);
  }

  if (base.has_crystal) {
    // Old orientation M, new orientation R = M E with E the Z-matrix frame
    // (columns e1, e2, e3); the new centre is atom 1's fractional position.
    Mat3f m{};
    if (base.has_orientation_matrix) {
      m = base.orientation_matrix;
    } else {
      Get_Orientation_Matrix(base.angle_type, base.angles(1), base.angles(2), base.angles(3), m);
    }
    const Mat3f e = zmatrix_frame(p[1], p[2], p[3]);
    Mat3f r{};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) r(i, j) = (m(i, 1) * e(1, j) + m(i, 2) * e(2, j)) + m(i, 3) * e(3, j);

    if (cell != nullptr) {
      Vec3f mp{};
      for (int i = 1; i <= 3; ++i) mp(i) = (m(i, 1) * p[1](1) + m(i, 2) * p[1](2)) + m(i, 3) * p[1](3);
      for (int i = 1; i <= 3; ++i)
        work.centre(i) += (cell->Orth_Cr_cel(i, 1) * mp(1) + cell->Orth_Cr_cel(i, 2) * mp(2)) +
                          cell->Orth_Cr_cel(i, 3) * mp(3);
    } else if (dot3(p[1], p[1]) > 1.0e-5f) {
      set_molecule_error(
          "Error in Cartesian_to_Zmatrix: First atom not at the origin => a cell has to be provided");
      return;
    }
    work.orientation_matrix = r;
    work.has_orientation_matrix = true;
    // Polar angles of R; a matrix refused as not orthogonal keeps the old
    // angles.  An Euler molecule keeps its convention: Get_Orientation_Matrix
    // reads "E" angles as polar (angle1 + 90, angle2, angle3 - 90).
    constexpr float unset = std::numeric_limits<float>::quiet_NaN();
    float phi = unset, theta = unset, chi = unset;
    Get_PhiTheChi_Units(r, phi, theta, chi, "D");
    if (!std::isnan(phi) && !std::isnan(theta) && !std::isnan(chi)) {
      if (base.angle_type == "E") {
        phi -= 90.0f;
        chi += 90.0f;
      }
      work.angles = Vec3f{phi, theta, chi};
    }
  }

  for (int k = 4; k <= n; ++k) {
    const int n1 = base.connectivity(1, k), n2 = base.connectivity(2, k), n3 = base.connectivity(3, k);
    // References must be distinct earlier atoms, or no Z-matrix reader can
    // place the atom.
    const bool earlier = n1 >= 1 && n1 < k && n2 >= 1 && n2 < k && n3 >= 1 && n3 < k;
    if (!earlier || n1 == n2 || n1 == n3 || n2 == n3) {
      std::string label = base.atom_label.empty() ? blank_text(20) : fixed_text(base.atom_label(k), 20);
      set_molecule_error("Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: " + label);
      return;
    }
    // Distance, bond angle and torsion against N1, N2, N3.
    Vec3f z;
    Get_Z_From_Cartesian(z, p[k], p[n1], p[n2], p[n3]);
    for (int c = 1; c <= 3; ++c) work.coords(c, k) = z(c);
  }
  work.coord_type = std::string(1, 'Z');

  if (out != nullptr) {
    *out = std::move(work);
  } else {
    molecule = std::move(work);
  }
}

// ---------------------------------------------------------------------------
// Spherical to Z-matrix
// ---------------------------------------------------------------------------

void Spherical_to_ZMatrix(Molecule_Type& molecule, Molecule_Type* new_molecule, const Cell_Type* cell) {
  Molecule_Type work;
  if (!Prepare_Conversion(molecule, new_molecule, "S",
                          "Error in Spherical_to_ZMatrix: the input molecule is not in Spherical coordinates",
                          "Error in Spherical_to_ZMatrix: No atoms are defined", work))
    return;
  Spherical_to_Cartesian(work);
  if (Molecule_Error_Flag) {
    set_molecule_error("Error in Spherical_to_Zmatrix: Intermediate procedure fail (I)!");
    return;
  }
  Cartesian_to_Zmatrix(work, nullptr, cell);
  if (Molecule_Error_Flag) {
    set_molecule_error("Error in Spherical_to_Zmatrix: Intermediate procedure fail (II)!");
    return;
  }
  Deliver_Conversion(work, molecule, new_molecule);
}

}  // namespace korv
