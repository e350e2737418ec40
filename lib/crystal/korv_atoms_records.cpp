// korv_atoms, records: construction, allocation, copying and release of atom
// lists and of the neighbour record; species pairs of atom labels.
#include "korv_atoms_records.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <new>
#include <stdexcept>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"

namespace korv {

void Init_Atom_Type(Atom_Type& atom) { atom = Atom_Type{}; }

void Init_Magnetic_Atom(Magnetic_Atom_Type& atom) { atom = Magnetic_Atom_Type{}; }

void Allocate_Atom_List(int n, Atom_List_Type& list, bool* alloc_error) {
  list.natoms = n;
  if (alloc_error) *alloc_error = false;
  list.atom = Array1<Atom_Type>();
  try {
    list.atom = Array1<Atom_Type>(std::max(n, 0), Atom_Type{});
  } catch (const std::bad_alloc&) {
    list.natoms = 0;
    if (alloc_error) *alloc_error = true;
  } catch (const std::length_error&) {
    list.natoms = 0;
    if (alloc_error) *alloc_error = true;
  }
}

void Copy_Atom_List(const Atom_List_Type& source, Atom_List_Type& target) {
  if (&source == &target) return;
  target = Atom_List_Type{};
  target.natoms = source.natoms;
  bool failed = false;
  Allocate_Atom_List(source.natoms, target, &failed);
  if (failed) return;
  // Records beyond the source's array (a released source) stay constructed.
  const int n = std::min(target.natoms, source.atom.size());
  for (int i = 1; i <= n; ++i) target.atom(i) = source.atom(i);
}

void Deallocate_Atom_List(Atom_List_Type& list) { list.atom = Array1<Atom_Type>(); }

void Set_Atoms_U_Equiv(const Cell_Type& cell, Atom_List_Type& list) {
  const int n = std::min(list.natoms, list.atom.size());
  for (int i = 1; i <= n; ++i) list.atom(i).u_eq = u_equiv(cell, list.atom(i).u);
}

void Allocate_Magnetic_Atom_List(int n, Magnetic_Atom_List_Type& list, std::optional<float> field,
                                 std::optional<Vec3f> direction) {
  list.natoms = n;
  list.field_applied = false;
  list.field_strength = 0.0f;
  list.field_dir = Vec3f{{0.0f, 0.0f, 1.0f}};
  list.atom = Array1<Magnetic_Atom_Type>();
  list.atom = Array1<Magnetic_Atom_Type>(std::max(n, 0), Magnetic_Atom_Type{});
  if (field) {
    list.field_applied = true;
    list.field_strength = *field;
  }
  if (direction) list.field_dir = *direction;
}

void Deallocate_Magnetic_Atom_List(Magnetic_Atom_List_Type& list) { list.atom = Array1<Magnetic_Atom_Type>(); }

void Allocate_Cell_Atom_Neighbours(int n_asym, int mult, float dmax, Cell_Atom_Neighbours_Type& ca) {
  // Counts beyond the 32-bit range (the distance list holds t x max_neigh
  // entries) are an allocation failure, not a wrapped product.
  auto too_large = [] { throw std::length_error("Allocate_Cell_Atom_Neighbours: arrays beyond 2**31 entries"); };
  const long long t64 = static_cast<long long>(n_asym) * mult;
  if (t64 > INT_MAX || t64 < INT_MIN) too_large();
  const int t = static_cast<int>(t64);
  // Neighbour bound: closest-packed spheres of diameter 1.1 angstrom (packing
  // fraction pi/sqrt(18) = 0.74048) in a sphere of radius dmax, evaluated in
  // single precision as 0.74048 d d d.
  const float d = dmax / 1.1f;
  const float est = 0.74048f * d * d * d;
  if (!(est < 2147483647.0f)) too_large();  // also NaN
  int max_neigh = static_cast<int>(std::lround(est));
  if (max_neigh < t) max_neigh = t;
  const int na = std::max(t, 0);
  const int nn = std::max(max_neigh, 0);
  if (static_cast<long long>(na) * nn > INT_MAX) too_large();
  const int nd = na * nn;

  // An array already allocated keeps its extents unless they are too small
  // for the new counts (then natoms would index past it): those are renewed.
  auto need1 = [](const auto& a, int n) { return a.empty() || a.size() < n; };
  auto need2 = [](const auto& a, int n1, int n2) { return a.empty() || a.extent(1) < n1 || a.extent(2) < n2; };
  if (need1(ca.label, na)) ca.label = Array1<std::string>(na, blank_text(20));
  if (need2(ca.xyz, 3, na)) ca.xyz = Array2<float>(3, na);
  if (need1(ca.charge, na)) ca.charge = Array1<float>(na);
  if (need1(ca.moment, na)) ca.moment = Array1<float>(na);
  if (need2(ca.free_val, 10, na)) ca.free_val = Array2<float>(10, na);
  if (need1(ca.n_neigh, na)) ca.n_neigh = Array1<int>(na);
  if (need2(ca.neigh_atom, nn, na)) ca.neigh_atom = Array2<int>(nn, na);
  if (need2(ca.neigh_dist, nn, na)) ca.neigh_dist = Array2<float>(nn, na);
  if (ca.neigh_trans.empty() || ca.neigh_trans.extent(1) < 3 || ca.neigh_trans.extent(2) < nn ||
      ca.neigh_trans.extent(3) < na)
    ca.neigh_trans = Array3<float>(3, nn, na);
  if (need1(ca.dist_value, nd)) ca.dist_value = Array1<float>(nd);
  if (need1(ca.dist_label, nd)) ca.dist_label = Array1<std::string>(nd, blank_text(20));

  for (auto& s : ca.label) s = blank_text(20);
  ca.xyz.fill(0.0f);
  ca.charge.fill(0.0f);
  ca.moment.fill(0.0f);
  ca.free_val.fill(0.0f);
  ca.n_neigh.fill(0);
  ca.neigh_atom.fill(0);
  ca.neigh_dist.fill(0.0f);
  ca.neigh_trans.fill(0.0f);
  ca.dist_value.fill(0.0f);
  for (auto& s : ca.dist_label) s = blank_text(20);
  ca.natoms = t;
}

void Deallocate_Cell_Atom_Neighbours(Cell_Atom_Neighbours_Type& ca) {
  ca.label = {};
  ca.xyz = {};
  ca.charge = {};
  ca.moment = {};
  ca.free_val = {};
  ca.n_neigh = {};
  ca.neigh_atom = {};
  ca.neigh_dist = {};
  ca.neigh_trans = {};
  ca.dist_value = {};
  ca.dist_label = {};
}

void Neighbours_To_Atom_List(const Cell_Atom_Neighbours_Type& ca, Atom_List_Type& list) {
  const int n = ca.natoms;
  list.natoms = n;
  if (n <= 0) return;
  int cap = std::min({list.atom.size(), ca.label.size(), ca.xyz.extent(2), ca.charge.size(), ca.moment.size()});
  if (ca.free_val.extent(1) < 10) cap = 0;
  cap = std::min(cap, ca.free_val.extent(2));
  const int m = std::min(n, cap);
  for (int i = 1; i <= m; ++i) {
    Atom_Type& a = list.atom(i);
    set_text(a.label, ca.label(i));
    set_text(a.chem_symbol, slice(ca.label(i), 1, 2));
    for (int k = 1; k <= 3; ++k) a.x(k) = ca.xyz(k, i);
    a.occ = 1.0f;
    a.biso = 0.0f;
    a.mult = 1;
    a.type_number = 0;
    for (int k = 1; k <= 10; ++k) a.free_val(k) = ca.free_val(k, i);
    a.charge = ca.charge(i);
    a.moment = ca.moment(i);
  }
  if (m < n) {
    list.natoms = m;
    set_atoms_error(" => Neighbours_To_Atom_List: the atom list holds fewer records than the cell atoms");
  }
}

void Atom_List_To_Neighbours(const Atom_List_Type& list, Cell_Atom_Neighbours_Type& ca) {
  const int n = list.natoms;
  ca.natoms = n;
  if (n <= 0) return;
  int cap = std::min({list.atom.size(), ca.label.size(), ca.xyz.extent(2)});
  if (ca.free_val.extent(1) < 10) cap = 0;
  cap = std::min(cap, ca.free_val.extent(2));
  const int m = std::min(n, cap);
  for (int i = 1; i <= m; ++i) {
    const Atom_Type& a = list.atom(i);
    ca.label(i) = fixed_text(a.label, 20);
    for (int k = 1; k <= 3; ++k) ca.xyz(k, i) = a.x(k);
    for (int k = 1; k <= 10; ++k) ca.free_val(k, i) = a.free_val(k);
  }
  if (m < n) {
    ca.natoms = m;
    set_atoms_error(" => Atom_List_To_Neighbours: the cell atoms hold fewer entries than the atom list");
  }
}

namespace {

// Species part of a label: the text before its first "_" (the label when it
// has none), cut to four characters.  has_sep tells whether a "_" was found.
std::string species_part(std::string_view label, bool& has_sep) {
  const size_t p = label.find('_');
  has_sep = p != std::string_view::npos;
  std::string_view s = has_sep ? label.substr(0, p) : label;
  if (s.size() > 4) s = s.substr(0, 4);
  return std::string(s);
}

// A species part s matches a half of a pair when it equals the half's first
// len(s) characters.  A half that goes on there with a lower-case letter
// holds a longer element symbol: "F" does not match "Fe", "C" not "Ca".
bool species_matches(const std::string& s, std::string_view half) {
  if (s.size() > half.size() || half.substr(0, s.size()) != s) return false;
  if (s.empty() || s.size() == half.size()) return true;
  const unsigned char last = static_cast<unsigned char>(s.back());
  const unsigned char next = static_cast<unsigned char>(half[s.size()]);
  return !(std::isalpha(last) && std::islower(next));
}

}  // namespace

std::string Get_Species_Pair(std::string_view label1, std::string_view label2) {
  std::string pair = blank_text(8);
  bool sep = false;
  const std::string s1 = species_part(label1, sep);
  const std::string s2 = species_part(label2, sep);
  pair.replace(0, s1.size(), s1);
  pair.replace(4, s2.size(), s2);
  return pair;
}

bool Equiv_Species_Pair(std::string_view label1, std::string_view label2, std::string_view pair) {
  bool sep1 = false, sep2 = false;
  const std::string s1 = species_part(label1, sep1);
  const std::string s2 = species_part(label2, sep2);
  if (!sep1 || !sep2) return false;
  const std::string h1 = fixed_text(slice(pair, 1, 4), 4), h2 = fixed_text(slice(pair, 5, 8), 4);
  if (species_matches(s1, h1) && species_matches(s2, h2)) return true;
  return species_matches(s1, h2) && species_matches(s2, h1);
}

}  // namespace korv
