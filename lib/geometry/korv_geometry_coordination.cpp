// korv_geometry, coordination: the table's allocation and the neighbour
// search over the full operator list of the group.
#include "korv_geometry_coordination.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <climits>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_geometry_images.h"
#include "korv_text.h"

namespace korv {

namespace {

// Positions accepted for the current pair of atoms (kept between calls: the
// search runs for every trial move of an optimiser).
std::vector<Vec3f>& pair_list() {
  static std::vector<Vec3f> list;
  return list;
}

void overflow_error(const Atom_List_Type& atoms, int i) {
  set_geometry_error(" => Too many distances around atom: " + std::string(slice(atoms.atom(i).label, 1, 5)));
}

// One image accepted for a pair of atoms.
struct Found {
  int op;
  Vec3f t;  // lattice translation
  float d;
};

// Operator images of the atoms, (k - 1) * multiplicity + (s - 1), made once
// per fill of the table.
std::vector<Vec3f>& image_list() {
  static std::vector<Vec3f> list;
  return list;
}

// False when no lattice shift t brings an image at fractional distance d
// (one coordinate) within reach: the nearest integer to -d lies farther
// than reach.  Conservative by a margin well above the rounding of d, so
// that shift_range and the box test decide every case near the border.
inline bool may_reach(float d, float reach) {
  return std::fabs(d - std::nearbyint(d)) <= reach + 1.0e-3f || !std::isfinite(d);
}

// Images of atom k around atom i by the neighbour search, in the row's order
// (operator, then t1, t2, t3).  The box test uses the interplanar spacings
// q(j) = 1/|a*_j|; every operator image is shifted over the lattice
// translations that can bring it within dmax of the central atom (the reach
// dmax |a*_j| in fractional units), in increasing order.  images holds the
// operator images of atom k (null: made here).  False when more than room
// images are found.
// near (when given) flags the operators whose image may come within reach;
// the others are passed over without a test (see near_images).
bool search_pair(int i, int k, float dmax, const Vec3f& q, const Vec3f& reach, const Cell_Type& cell,
                 const Space_Group_Type& spg, const Atom_List_Type& atoms, int room, std::vector<Found>& found,
                 const Vec3f* images = nullptr, const std::uint32_t* near = nullptr) {
  const Vec3f xo = atoms.atom(i).x;
  std::vector<Vec3f>& pl = pair_list();
  pl.clear();
  pl.push_back(xo);
  found.clear();
  int op = 0;
  auto accept = [&](const Vec3f&, float d, const Vec3f& tn) {
    if (static_cast<int>(found.size()) >= room) return false;
    found.push_back(Found{op, tn, d});
    return true;
  };
  for (int s = 1; s <= spg.Multiplicity; ++s) {
    if (near && near[s - 1] == 0) continue;
    const Vec3f y = images ? images[s - 1] : applyso(spg.SymOp(s), atoms.atom(k).x);
    // An image that may_reach refuses has an empty shift range in
    // search_images: the test only saves the search, and the coarse test
    // of the flags has made it already.
    if (!near && (!may_reach(y(1) - xo(1), reach(1)) || !may_reach(y(2) - xo(2), reach(2)) ||
                  !may_reach(y(3) - xo(3), reach(3))))
      continue;
    op = s;
    if (!geometry_images::search_images(y, xo, q, reach, dmax, cell.Cr_Orth_cel, geometry_images::No_Centring{}, pl,
                                        accept))
      return false;
  }
  return true;
}

// The operator images of image_list reduced into [0, 1), coordinate by
// coordinate (u1..., u2..., u3..., each padded to a multiple of Block), for
// the coarse test of near_images; empty when an image is not finite (every
// image is then searched).
constexpr size_t Block = 8;

size_t padded(size_t n) { return (n + Block - 1) / Block * Block; }

std::vector<float>& reduced_images() {
  static std::vector<float> list;
  return list;
}

// Flags, one per image (padded), of the coarse test of the current row.
std::vector<std::uint32_t>& near_flags() {
  static std::vector<std::uint32_t> list;
  return list;
}

// Largest coordinate magnitude of the images (at least 1): the rounding of
// the reduced coordinates grows with it.
float& image_magnitude() {
  static float m = 1.0f;
  return m;
}

// Past this magnitude the coarse test is not made.
constexpr float Coarse_Limit = 1.0e3f;

// Every image finite and within geometry_images::Single_Shift_Limit.
bool& images_small() {
  static bool small = false;
  return small;
}

void reduce_images(const std::vector<Vec3f>& images) {
  std::vector<float>& u = reduced_images();
  const size_t n = images.size(), np = padded(n);
  u.assign(3 * np, 0.0f);
  images_small() = false;
  float big = 1.0f;
  for (size_t m = 0; m < n; ++m)
    for (int j = 0; j < 3; ++j) {
      const float y = images[m](j + 1);
      if (!std::isfinite(y) || std::fabs(y) > Coarse_Limit) {
        u.clear();
        return;
      }
      big = std::max(big, std::fabs(y));
      u[static_cast<size_t>(j) * np + m] = y - std::floor(y);
    }
  image_magnitude() = big;
  images_small() = big <= geometry_images::Single_Shift_Limit;
}

// Coarse test of every image around the central atom xo: flag 0 where, in
// some coordinate, the fractional difference reduced into [-1/2, 1/2]
// exceeds the reach by more than 2e-3.  That is a wider margin than the one
// of may_reach, so an image passed over here is one that may_reach refuses:
// the search of the flagged images gives the row unchanged.  When every
// reach is below 1/2 - 1e-3 the shift range of search_images holds at most
// the one shift that brings the image to that reduced difference w, and the
// image is also passed over when orth w is longer than dmax by more than
// 1e-3 A (w differs from the searched difference by rounding only), as the
// search would refuse it.  Flags stay 1 when a coordinate of the images or
// of xo is not finite or larger than Coarse_Limit.
// Blocks of fixed length, so that the compiler makes vector code of the
// inner loops (compiled for AVX2 beside the baseline, without fused
// multiply-adds, so that both give the same flags).
[[gnu::target_clones("avx2", "default")]] void near_images(const Vec3f& xo, const Vec3f& reach, float dmax, const Mat3f& orth, size_t n) {
  const size_t np = padded(n);
  std::vector<std::uint32_t>& flag = near_flags();
  const std::vector<float>& u = reduced_images();
  const float xbig = std::max({std::fabs(xo(1)), std::fabs(xo(2)), std::fabs(xo(3))});
  if (u.size() != 3 * np || !std::isfinite(xo(1)) || !std::isfinite(xo(2)) || !std::isfinite(xo(3)) ||
      xbig > Coarse_Limit) {
    flag.assign(np, 1u);
    return;
  }
  flag.resize(np);  // every flag is written below
  float c[3], r[3];
  bool one_shift = std::isfinite(dmax);
  for (int j = 0; j < 3; ++j) {
    c[j] = xo(j + 1) - std::floor(xo(j + 1));
    r[j] = reach(j + 1) + 2.0e-3f;
    one_shift = one_shift && reach(j + 1) < 0.5f - 1.0e-3f;
  }
  float m[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[3 * i + j] = orth(i + 1, j + 1);
  // Margin of the length test: 1e-3 A, and the rounding of w (a few units
  // in the last place of the largest coordinate) times the cell edges.
  float edges = 0.0f;
  for (int j = 0; j < 3; ++j) edges += std::fabs(m[j]) + std::fabs(m[3 + j]) + std::fabs(m[6 + j]);
  const float reach_len = dmax + 1.0e-3f + 1.0e-6f * std::max(image_magnitude(), xbig) * edges;
  const float lim = reach_len * reach_len * (1.0f + 1.0e-4f);
  one_shift = one_shift && std::isfinite(lim);
  const float* __restrict u1 = u.data();
  const float* __restrict u2 = u1 + np;
  const float* __restrict u3 = u2 + np;
  std::uint32_t* __restrict f = flag.data();
  for (size_t b = 0; b < np; b += Block) {
    float w[3][Block];
    for (size_t l = 0; l < Block; ++l) {
      float w1 = u1[b + l] - c[0], w2 = u2[b + l] - c[1], w3 = u3[b + l] - c[2];  // in (-1, 1)
      w1 += (w1 > 0.5f ? -1.0f : 0.0f) + (w1 < -0.5f ? 1.0f : 0.0f);
      w2 += (w2 > 0.5f ? -1.0f : 0.0f) + (w2 < -0.5f ? 1.0f : 0.0f);
      w3 += (w3 > 0.5f ? -1.0f : 0.0f) + (w3 < -0.5f ? 1.0f : 0.0f);
      w[0][l] = w1;
      w[1][l] = w2;
      w[2][l] = w3;
      f[b + l] = (std::fabs(w1) <= r[0] ? 1u : 0u) & (std::fabs(w2) <= r[1] ? 1u : 0u) & (std::fabs(w3) <= r[2] ? 1u : 0u);
    }
    if (!one_shift) continue;
    for (size_t l = 0; l < Block; ++l) {
      const float x = m[0] * w[0][l] + m[1] * w[1][l] + m[2] * w[2][l];
      const float y = m[3] * w[0][l] + m[4] * w[1][l] + m[5] * w[2][l];
      const float z = m[6] * w[0][l] + m[7] * w[1][l] + m[8] * w[2][l];
      f[b + l] &= x * x + y * y + z * z <= lim ? 1u : 0u;
    }
  }
}

std::vector<Found>& found_list() {
  static std::vector<Found> list;
  return list;
}

[[gnu::always_inline]] inline void put_entry(int n, int i, int k, const Found& f) {
  Coordination_Table_Type& t = Coordination_Table;
  t.neighbour_index(n, i) = k;
  t.sym_operator(n, i) = f.op;
  t.distance(n, i) = f.d;
  for (int j = 1; j <= 3; ++j) t.translation(j, n, i) = f.t(j);
}

// Row of atom i, ordered by neighbour atom, operator, t1, t2, t3.  False
// (row left empty) when it would exceed cap entries.
bool search_row(int i, float dmax, const Cell_Type& cell, const Space_Group_Type& spg, const Atom_List_Type& atoms,
                int cap, bool with_images = false) {
  Coordination_Table_Type& t = Coordination_Table;
  std::vector<Found>& found = found_list();
  int count = 0;
  t.coord_number(i) = 0;
  const size_t mult = static_cast<size_t>(std::max(spg.Multiplicity, 0));
  Vec3f q{}, reach{};
  geometry_images::search_box(cell, dmax, q, reach);
  const std::uint32_t* near = nullptr;
  bool single = false;
  if (with_images) {
    const Vec3f& xo = atoms.atom(i).x;
    near_images(xo, reach, dmax, cell.Cr_Orth_cel, image_list().size());
    near = near_flags().data();
    single = images_small() && std::isfinite(dmax);
    for (int j = 1; j <= 3; ++j)
      single = single && reach(j) < 0.5f - 1.0e-3f && std::fabs(xo(j)) <= geometry_images::Single_Shift_Limit;
  }
  if (single) {
    // The flagged images in list order (atom, then operator), each with its
    // one candidate shift; the pair list restarts with every neighbour atom.
    const Vec3f& xo = atoms.atom(i).x;
    const std::vector<Vec3f>& images = image_list();
    std::vector<Vec3f>& pl = pair_list();
    const size_t n = images.size();
    int k = 0, op = 0;
    auto accept = [&](const Vec3f&, float d, const Vec3f& tn) {
      if (count >= cap) return false;
      put_entry(++count, i, k, Found{op, tn, d});
      return true;
    };
    for (size_t b = 0; b < n; b += Block) {
      // The flags of the block as bits, walked from the lowest.
      unsigned bits = 0;
      for (size_t l = 0; l < Block; ++l) bits |= near[b + l] << l;
      while (bits != 0) {
        const size_t m = b + static_cast<size_t>(std::countr_zero(bits));
        bits &= bits - 1;
        if (m >= n) break;
        const int km = static_cast<int>(m / mult) + 1;
        if (km != k) {
          k = km;
          pl.clear();
          pl.push_back(xo);
        }
        op = static_cast<int>(m % mult) + 1;
        if (!geometry_images::search_single_shift(images[m], xo, q, dmax, cell.Cr_Orth_cel, pl, accept))
          return false;
      }
    }
    t.coord_number(i) = count;
    return true;
  }
  for (int k = 1; k <= atoms.natoms; ++k) {
    const Vec3f* images = with_images ? image_list().data() + static_cast<size_t>(k - 1) * mult : nullptr;
    const std::uint32_t* near_k = near ? near + static_cast<size_t>(k - 1) * mult : nullptr;
    if (near_k && std::find(near_k, near_k + mult, 1u) == near_k + mult) continue;  // no image within reach
    if (!search_pair(i, k, dmax, q, reach, cell, spg, atoms, cap - count, found, images, near_k)) return false;
    for (const Found& f : found) put_entry(++count, i, k, f);
  }
  t.coord_number(i) = count;
  return true;
}

// Row h after atom m (not h) has moved: only the block of entries whose
// neighbour is m can change; it is recomputed and put in its place (rows
// are ordered by neighbour atom), the entries after it shifted.  False (row
// left empty) when the row would exceed cap entries.
bool replace_block(int h, int m, float dmax, const Cell_Type& cell, const Space_Group_Type& spg,
                   const Atom_List_Type& atoms, int cap) {
  Coordination_Table_Type& t = Coordination_Table;
  const int count = std::min(t.coord_number(h), cap);
  int b = 1;
  while (b <= count && t.neighbour_index(b, h) < m) ++b;
  int e = b;
  while (e <= count && t.neighbour_index(e, h) == m) ++e;
  const int old_block = e - b, rest = count - old_block;
  std::vector<Found>& found = found_list();
  Vec3f q{}, reach{};
  geometry_images::search_box(cell, dmax, q, reach);
  if (!search_pair(h, m, dmax, q, reach, cell, spg, atoms, cap - rest, found)) {
    t.coord_number(h) = 0;
    return false;
  }
  const int new_block = static_cast<int>(found.size());
  const int shift = new_block - old_block;
  auto move_entry = [&](int from, int to) {
    t.neighbour_index(to, h) = t.neighbour_index(from, h);
    t.sym_operator(to, h) = t.sym_operator(from, h);
    t.distance(to, h) = t.distance(from, h);
    for (int j = 1; j <= 3; ++j) t.translation(j, to, h) = t.translation(j, from, h);
  };
  if (shift > 0) {
    for (int n = count; n >= e; --n) move_entry(n, n + shift);
  } else if (shift < 0) {
    for (int n = e; n <= count; ++n) move_entry(n, n + shift);
  }
  for (int n = 0; n < new_block; ++n) put_entry(b + n, h, m, found[static_cast<size_t>(n)]);
  t.coord_number(h) = count + shift;
  return true;
}

// Common entry checks of the two searches; the row capacity on success.
// The error state is only set here, never cleared: an error a caller has
// not yet looked at survives a sound fill.
bool ready_to_search(int max_coor, const Atom_List_Type& atoms, int& cap) {
  const Coordination_Table_Type& t = Coordination_Table;
  if (atoms.natoms > t.natoms || atoms.natoms > atoms.atom.size() || t.coord_number.size() < atoms.natoms) {
    set_geometry_error(" => Coordination table allocated for fewer atoms than the atom list holds");
    return false;
  }
  cap = std::min(max_coor, t.max_coor);
  if (cap < 0) cap = 0;
  pair_list().reserve(static_cast<size_t>(cap) + 1);
  return true;
}

}  // namespace

int Coordination_Capacity(int natoms, int multiplicity, float dmax) {
  // trunc((dmax/0.4)^3) in single precision, the product formed as (x x) x.
  const float x = dmax / 0.4f;
  const float v = (x * x) * x;
  long long g = 0;
  if (std::isfinite(v)) g = v >= static_cast<float>(INT_MAX) ? INT_MAX : static_cast<long long>(v);
  else if (v > 0.0f) g = INT_MAX;
  long long prod = static_cast<long long>(natoms) * static_cast<long long>(multiplicity);
  if (prod > INT_MAX) prod = INT_MAX;
  return static_cast<int>(prod >= g ? prod : g);
}

void Allocate_Coordination_Table(int natoms, int multiplicity, float dmax, int& max_coor) {
  Deallocate_Coordination_Table();
  const int cap = Coordination_Capacity(natoms, multiplicity, dmax);
  const int n = std::max(natoms, 0);
  const int m = std::max(cap, 0);
  Coordination_Table_Type& t = Coordination_Table;
  // A table past 2^31 - 1 elements per array is refused rather than tried.
  const bool too_large = 3LL * static_cast<long long>(m) * static_cast<long long>(n) > INT_MAX;
  try {
    if (too_large) throw std::length_error("Coordination_Table");
    t.coord_number = Array1<int>(n, 0);
    t.neighbour_index = Array2<int>(m, n, 0);
    t.sym_operator = Array2<int>(m, n, 0);
    t.distance = Array2<float>(m, n, 0.0f);
    t.distance_sigma = Array2<float>(m, n, 0.0f);
    t.translation = Array3<float>(3, m, n, 0.0f);
  } catch (const std::exception&) {
    Deallocate_Coordination_Table();
    max_coor = 0;
    set_geometry_error(" => Error allocating Coordination_Table");
    return;
  }
  t.natoms = natoms;
  t.max_coor = cap;
  max_coor = cap;
}

void Deallocate_Coordination_Table() {
  Coordination_Table_Type& t = Coordination_Table;
  t.coord_number = Array1<int>();
  t.neighbour_index = Array2<int>();
  t.sym_operator = Array2<int>();
  t.distance = Array2<float>();
  t.distance_sigma = Array2<float>();
  t.translation = Array3<float>();
  t.natoms = 0;
  t.max_coor = 0;
}

void Set_Neighbour_Table(int max_coor, float dmax, const Cell_Type& cell, const Space_Group_Type& spg,
                         const Atom_List_Type& atoms) {
  int cap = 0;
  if (!ready_to_search(max_coor, atoms, cap)) return;
  // The operator images of every atom, once for all rows.
  std::vector<Vec3f>& images = image_list();
  images.clear();
  for (int k = 1; k <= atoms.natoms; ++k)
    for (int s = 1; s <= spg.Multiplicity; ++s) images.push_back(applyso(spg.SymOp(s), atoms.atom(k).x));
  reduce_images(images);
  for (int i = 1; i <= atoms.natoms; ++i) {
    if (!search_row(i, dmax, cell, spg, atoms, cap, true)) {
      overflow_error(atoms, i);
      return;
    }
  }
}

void Update_Neighbours_Of_Atom(int atom, int max_coor, float dmax, const Cell_Type& cell,
                               const Space_Group_Type& spg, const Atom_List_Type& atoms) {
  int cap = 0;
  if (!ready_to_search(max_coor, atoms, cap)) return;
  if (atom < 1 || atom > atoms.natoms) {
    set_geometry_error(" => Atom number out of range in Update_Neighbours_Of_Atom: " + std::to_string(atom));
    return;
  }
  Coordination_Table_Type& t = Coordination_Table;
  static std::vector<unsigned char> flag;  // bit 1: was a neighbour, bit 2: is one now
  flag.assign(static_cast<size_t>(atoms.natoms) + 1, 0);
  // 1. Old neighbours ("was"), from the atom's row before the move.
  const int old_count = std::min(t.coord_number(atom), cap);
  for (int n = 1; n <= old_count; ++n) {
    const int k = t.neighbour_index(n, atom);
    if (k >= 1 && k <= atoms.natoms) flag[static_cast<size_t>(k)] |= 1;
  }
  // 2. The moved atom's row, anew.
  if (!search_row(atom, dmax, cell, spg, atoms, cap)) {
    overflow_error(atoms, atom);
    return;
  }
  // 3. New neighbours ("now").
  for (int n = 1; n <= t.coord_number(atom); ++n) flag[static_cast<size_t>(t.neighbour_index(n, atom))] |= 2;
  flag[static_cast<size_t>(atom)] = 0;
  // 4. The moved atom's entries in the rows of the atoms flagged, in list order.
  for (int h = 1; h <= atoms.natoms; ++h) {
    if (flag[static_cast<size_t>(h)] == 0) continue;
    if (!replace_block(h, atom, dmax, cell, spg, atoms, cap)) {
      overflow_error(atoms, h);
      return;
    }
  }
}

}  // namespace korv
