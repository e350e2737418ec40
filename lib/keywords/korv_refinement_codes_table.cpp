#include "korv_refinement_codes_table.h"

#include <algorithm>
#include <vector>

namespace korv {

namespace {

std::vector<Atom_List_Type*>& shared_atoms() {
  static std::vector<Atom_List_Type*> v;
  return v;
}

std::vector<NonAtomic_Parameter_List_Type*>& shared_lists() {
  static std::vector<NonAtomic_Parameter_List_Type*> v;
  return v;
}

void clear_entry(int i) {
  Param_Value(i) = 0.0f;
  Param_Sigma(i) = 0.0f;
  Param_Shift(i) = 0.0f;
  Param_Name(i) = blank_text(20);
  for (int j = 1; j <= 3; ++j) Param_Bounds(j, i) = 0.0f;
  Param_Condition(i) = 0;
  Param_Owner(i) = 0;
}

// Reallocates the vectors for n entries, keeping entries 1..keep.
void resize_vectors(int n, int keep) {
  Array1<float> v(n, 0.0f), s(n, 0.0f), sh(n, 0.0f);
  Array1<std::string> nm(n, blank_text(20));
  Array2<float> b(3, n, 0.0f);
  Array1<int> c(n, 0), o(n, 0);
  for (int i = 1; i <= std::min(keep, n); ++i) {
    v(i) = Param_Value(i);
    s(i) = Param_Sigma(i);
    sh(i) = Param_Shift(i);
    nm(i) = Param_Name(i);
    for (int j = 1; j <= 3; ++j) b(j, i) = Param_Bounds(j, i);
    c(i) = Param_Condition(i);
    o(i) = Param_Owner(i);
  }
  Param_Value = std::move(v);
  Param_Sigma = std::move(s);
  Param_Shift = std::move(sh);
  Param_Name = std::move(nm);
  Param_Bounds = std::move(b);
  Param_Condition = std::move(c);
  Param_Owner = std::move(o);
  Max_Refinable = n;
}

// The eleven (code, multiplier) pairs of an atom, in the order x, y, z, B,
// occupancy, U11..U23.
template <class F>
void each_atom_code(Atom_Type& a, F&& f) {
  for (int i = 1; i <= 3; ++i) f(a.x_code(i), a.x_mult(i));
  f(a.biso_code, a.biso_mult);
  f(a.occ_code, a.occ_mult);
  for (int i = 1; i <= 6; ++i) f(a.u_code(i), a.u_mult(i));
}

// Fixes code n in the atoms; true when found.
bool release_in(Atom_List_Type& atoms, int n) {
  bool found = false;
  for (int k = 1; k <= std::min(atoms.natoms, atoms.atom.size()); ++k)
    each_atom_code(atoms.atom(k), [&](int& c, float& m) {
      if (c == n) {
        c = 0;
        m = 0.0f;
        found = true;
      }
    });
  return found;
}

void lower_in(Atom_List_Type& atoms, int n) {
  for (int k = 1; k <= std::min(atoms.natoms, atoms.atom.size()); ++k)
    each_atom_code(atoms.atom(k), [&](int& c, float&) {
      if (c > n) --c;
    });
}

bool release_in(NonAtomic_Parameter_List_Type& list, int n) {
  bool found = false;
  for (int k = 1; k <= std::min(list.num_params, list.params.size()); ++k) {
    NonAtomic_Parameter_Type& p = list.params(k);
    if (p.code == n) {
      p.code = 0;
      p.multiplier = 0.0f;
      found = true;
    }
  }
  return found;
}

void lower_in(NonAtomic_Parameter_List_Type& list, int n) {
  for (int k = 1; k <= std::min(list.num_params, list.params.size()); ++k)
    if (list.params(k).code > n) --list.params(k).code;
}

// Removal of n given model m: code n is fixed in m and in every sharing
// model; when anyone used it, the entry goes and all are renumbered.
template <class M>
void remove_code(int n, M& model) {
  bool found = release_in(model, n);
  std::vector<Atom_List_Type*>& sa = shared_atoms();
  std::vector<NonAtomic_Parameter_List_Type*>& sl = shared_lists();
  auto other = [&](const void* p) { return p != static_cast<const void*>(&model); };
  for (Atom_List_Type* a : sa)
    if (other(a) && release_in(*a, n)) found = true;
  for (NonAtomic_Parameter_List_Type* l : sl)
    if (other(l) && release_in(*l, n)) found = true;
  lower_in(model, n);
  if (!found) return;
  for (Atom_List_Type* a : sa)
    if (other(a)) lower_in(*a, n);
  for (NonAtomic_Parameter_List_Type* l : sl)
    if (other(l)) lower_in(*l, n);
  Delete_Refinable_Parameter(n);
}

}  // namespace

void Init_Refinable_Vectors(int n) {
  Param_Value = {};
  Param_Sigma = {};
  Param_Shift = {};
  Param_Name = {};
  Param_Bounds = {};
  Param_Condition = {};
  Param_Owner = {};
  Max_Refinable = 0;
  if (n <= 0) return;
  resize_vectors(n, 0);
}

int Append_Refinable_Parameter(float value, std::string_view name, float low, float high, float step,
                               int condition, int owner) {
  if (Num_Refinable >= Max_Refinable) resize_vectors(std::max({16, 2 * Max_Refinable, Num_Refinable + 1}),
                                                     std::min(Num_Refinable, Max_Refinable));
  const int k = ++Num_Refinable;
  clear_entry(k);
  Param_Value(k) = value;
  Param_Name(k) = fixed_text(name, 20);
  Param_Bounds(1, k) = low;
  Param_Bounds(2, k) = high;
  Param_Bounds(3, k) = step;
  Param_Condition(k) = condition;
  Param_Owner(k) = owner;
  return k;
}

void Delete_Refinable_Parameter(int n) {
  if (n < 1 || n > Num_Refinable || n > Max_Refinable) return;
  const int last = std::min(Num_Refinable, Max_Refinable);
  for (int i = n; i < last; ++i) {
    Param_Value(i) = Param_Value(i + 1);
    Param_Sigma(i) = Param_Sigma(i + 1);
    Param_Shift(i) = Param_Shift(i + 1);
    Param_Name(i) = Param_Name(i + 1);
    for (int j = 1; j <= 3; ++j) Param_Bounds(j, i) = Param_Bounds(j, i + 1);
    Param_Condition(i) = Param_Condition(i + 1);
    Param_Owner(i) = Param_Owner(i + 1);
  }
  clear_entry(last);
  --Num_Refinable;
}

void Share_Refinable_Table(Atom_List_Type& atoms) {
  auto& v = shared_atoms();
  if (std::find(v.begin(), v.end(), &atoms) == v.end()) v.push_back(&atoms);
}

void Share_Refinable_Table(NonAtomic_Parameter_List_Type& list) {
  auto& v = shared_lists();
  if (std::find(v.begin(), v.end(), &list) == v.end()) v.push_back(&list);
}

void Unshare_Refinable_Table(const Atom_List_Type& atoms) {
  auto& v = shared_atoms();
  v.erase(std::remove(v.begin(), v.end(), &atoms), v.end());
}

void Unshare_Refinable_Table(const NonAtomic_Parameter_List_Type& list) {
  auto& v = shared_lists();
  v.erase(std::remove(v.begin(), v.end(), &list), v.end());
}

void Unshare_All_Refinable_Table() {
  shared_atoms().clear();
  shared_lists().clear();
}

void Fix_Atom_Code(int n, Atom_List_Type& atoms) { remove_code(n, atoms); }

void Fix_NonAtomic_Code(int n, NonAtomic_Parameter_List_Type& list) { remove_code(n, list); }

void Init_Refinement_Codes(Atom_List_Type* atoms, NonAtomic_Parameter_List_Type* list) {
  if (atoms)
    for (int k = 1; k <= std::min(atoms->natoms, atoms->atom.size()); ++k)
      each_atom_code(atoms->atom(k), [](int& c, float& m) {
        c = 0;
        m = 0.0f;
      });
  if (list)
    for (int k = 1; k <= std::min(list->num_params, list->params.size()); ++k) {
      list->params(k).code = 0;
      list->params(k).multiplier = 0.0f;
    }
}

}  // namespace korv
