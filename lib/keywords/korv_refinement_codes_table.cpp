/*
 * Keeps the table of refinable parameters in step with the codes by which models refer to it. A
 * code is the number of a table entry, or 0 for a fixed value, so removing an entry changes what
 * higher codes mean. The visit templates walk the (code, multiplier) pairs of a model; remove_code
 * runs them over the given model and those registered with Share_Refinable_Table, and then
 * Delete_Refinable_Parameter closes the gap. The vectors, Num_Refinable, Max_Refinable and the
 * registries are global, so one table serves all models.
 */
#include "korv_refinement_codes_table.h"

#include <algorithm>
#include <vector>

namespace korv {

namespace {

// The registries hold plain pointers and own nothing, so a model has to stay at its address while
// it is registered.
std::vector<Atom_List_Type*>& shared_atoms() {
  static std::vector<Atom_List_Type*> v;
  return v;
}

std::vector<NonAtomic_Parameter_List_Type*>& shared_lists() {
  static std::vector<NonAtomic_Parameter_List_Type*> v;
  return v;
}

std::vector<Magnetic_Atom_List_Type*>& shared_magnetic() {
  static std::vector<Magnetic_Atom_List_Type*> v;
  return v;
}

std::vector<Magnetic_Domain_Type*>& shared_domains() {
  static std::vector<Magnetic_Domain_Type*> v;
  return v;
}

std::vector<Molecule_Type*>& shared_molecules() {
  static std::vector<Molecule_Type*> v;
  return v;
}

std::vector<Molecular_Crystal_Type*>& shared_crystals() {
  static std::vector<Molecular_Crystal_Type*> v;
  return v;
}

// Registering twice must leave one pointer. With two, removing 3 would lower a code 5 to 4 and
// then to 3.
template <class T>
void share(std::vector<T*>& v, T& m) {
  if (std::find(v.begin(), v.end(), &m) == v.end()) v.push_back(&m);
}

// Matches by address, so an equal copy is not taken out, and passing a model that was never shared
// changes nothing.
template <class T>
void unshare(std::vector<T*>& v, const T& m) {
  v.erase(std::remove(v.begin(), v.end(), &m), v.end());
}

// i must lie in 1..Max_Refinable. Num_Refinable is left to the caller.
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
  // The new vectors are filled first and moved in last, because the loop still reads the old ones.
  // keep must not exceed the old size; Init_Refinable_Vectors passes 0, having just emptied them.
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
  // f receives references into the atom, so the same walk serves a removal, its undoing and the
  // reset, and the three cover the same fields.
  for (int i = 1; i <= 3; ++i) f(a.x_code(i), a.x_mult(i));
  f(a.biso_code, a.biso_mult);
  f(a.occ_code, a.occ_mult);
  for (int i = 1; i <= 6; ++i) f(a.u_code(i), a.u_mult(i));
}

// The (code, multiplier) pairs of components 1..last of a magnetic atom.
template <class F>
void each_magnetic_code(Magnetic_Atom_Type& a, int last, F&& f) {
  // last is n_sk during a removal and Max_Mag_Sets during the reset. The cap keeps a larger n_sk
  // inside the arrays, and 0 visits nothing.
  for (int k = 1; k <= std::min(last, Max_Mag_Sets); ++k) {
    for (int i = 1; i <= 3; ++i) f(a.skr_code(i, k), a.skr_mult(i, k));
    for (int i = 1; i <= 3; ++i) f(a.ski_code(i, k), a.ski_mult(i, k));
    f(a.mphas_code(k), a.mphas_mult(k));
    for (int i = 1; i <= 12; ++i) f(a.cbas_code(i, k), a.cbas_mult(i, k));
  }
}

// The (code, multiplier) pairs of a molecule: per atom coordinates, B and
// occupancy; then centre, orientation, T, L, S.
template <class F>
void each_molecule_code(Molecule_Type& m, F&& f) {
  // The smallest of the stated count and the code arrays wins, so a molecule whose arrays are
  // still empty has no atoms visited. The multiplier arrays are taken to be as long as the code
  // arrays.
  const int n = std::min({m.atom_count, m.coords_code.cols(), m.biso_code.size(), m.occ_code.size()});
  for (int a = 1; a <= n; ++a) {
    for (int i = 1; i <= 3; ++i) f(m.coords_code(i, a), m.coords_mult(i, a));
    f(m.biso_code(a), m.biso_mult(a));
    f(m.occ_code(a), m.occ_mult(a));
  }
  for (int i = 1; i <= 3; ++i) f(m.centre_code(i), m.centre_mult(i));
  for (int i = 1; i <= 3; ++i) f(m.angles_code(i), m.angles_mult(i));
  for (int i = 1; i <= 6; ++i) f(m.tls_t_code(i), m.tls_t_mult(i));
  for (int i = 1; i <= 6; ++i) f(m.tls_l_code(i), m.tls_l_mult(i));
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) f(m.tls_s_code(i, j), m.tls_s_mult(i, j));
}

template <class F>
void each_population(Magnetic_Domain_Type& d, F&& f) {
  // Without chirality the second population is not in use, and a code left there is neither
  // removed nor renumbered.
  const int nchi = d.chirality ? 2 : 1;
  for (int j = 1; j <= std::min(d.domain_count, Max_Mag_Domains); ++j)
    for (int ch = 1; ch <= nchi; ++ch) f(d.population_code(ch, j), d.population_mult(ch, j));
}

// Removal of n given model m: code n is fixed in m and in every sharing
// model; when anyone used it, the entry goes and all are renumbered.
// Every (code, multiplier) pair of a model.
template <class F>
void visit(Atom_List_Type& atoms, F&& f) {
  // Both the count and the array size bound the loop, since natoms is a separate field and may run
  // ahead of the array.
  for (int k = 1; k <= std::min(atoms.natoms, atoms.atom.size()); ++k) each_atom_code(atoms.atom(k), f);
}
template <class F>
void visit(NonAtomic_Parameter_List_Type& list, F&& f) {
  for (int k = 1; k <= std::min(list.num_params, list.params.size()); ++k)
    f(list.params(k).code, list.params(k).multiplier);
}
template <class F>
void visit(Magnetic_Atom_List_Type& atoms, F&& f) {
  // Components above n_sk keep their codes through a removal.
  for (int k = 1; k <= std::min(atoms.natoms, atoms.atom.size()); ++k)
    each_magnetic_code(atoms.atom(k), atoms.atom(k).n_sk, f);
}
template <class F>
void visit(Magnetic_Domain_Type& d, F&& f) {
  each_population(d, f);
}
template <class F>
void visit(Molecule_Type& m, F&& f) {
  each_molecule_code(m, f);
}
template <class F>
void visit(Molecular_Crystal_Type& c, F&& f) {
  for (int k = 1; k <= std::min(c.free_atom_count, c.free_atoms.size()); ++k) each_atom_code(c.free_atoms(k), f);
  for (int k = 1; k <= std::min(c.molecule_count, c.molecules.size()); ++k) each_molecule_code(c.molecules(k), f);
}

// One pass: code n fixed (true when met), codes above lowered.
template <class M>
bool release_and_lower(M& model, int n) {
  // With n = 3, the codes 0, 2, 3, 4, 5 become 0, 2, 0, 3, 4. Multipliers change just where the
  // code was n, so a renumbered quantity keeps its tie to its parameter.
  bool found = false;
  visit(model, [&](int& c, float& m) {
    if (c == n) {
      c = 0;
      m = 0.0f;
      found = true;
    } else if (c > n) {
      --c;
    }
  });
  return found;
}

// Undoes the lowering of a model that did not hold n.
template <class M>
void raise_from(M& model, int n) {
  // With n = 3, a 4 that became 3 goes back to 4. This is exact only for a model that held no 3: a
  // released code is now 0 and looks like any other fixed value.
  visit(model, [&](int& c, float&) {
    if (c >= n) ++c;
  });
}

// Removal of n given model: code n is fixed and higher codes lowered in it
// and in every sharing model; when nobody used n, the sharing models are
// put back and the table is left alone.
template <class M>
void remove_code(int n, M& model) {
  // The given model is not put back when nobody used n, so its codes above n stay lowered in that
  // case too.
  bool found = release_and_lower(model, n);
  // The given model may itself be registered, and without this test its higher codes would be
  // lowered twice. The addresses are compared as void pointers because the registries hold
  // different types.
  auto other = [&](const void* p) { return p != static_cast<const void*>(&model); };
  auto pass = [&](auto& v) {
    // There is no early exit once found is set, since every sharing model has to be renumbered
    // whether it held n or not.
    for (auto* m : v)
      if (other(m) && release_and_lower(*m, n)) found = true;
  };
  auto undo = [&](auto& v) {
    for (auto* m : v)
      if (other(m)) raise_from(*m, n);
  };
  pass(shared_atoms());
  pass(shared_lists());
  pass(shared_magnetic());
  pass(shared_domains());
  pass(shared_molecules());
  pass(shared_crystals());
  // One flag covers all models, so a parameter tied across several of them still costs the table a
  // single entry.
  if (found) {
    Delete_Refinable_Parameter(n);
    return;
  }
  // Reached only when no model held n, which is the condition raise_from needs.
  undo(shared_atoms());
  undo(shared_lists());
  undo(shared_magnetic());
  undo(shared_domains());
  undo(shared_molecules());
  undo(shared_crystals());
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
  // The vectors are already empty here, so a count of zero or less leaves no table behind.
  if (n <= 0) return;
  resize_vectors(n, 0);
}

int Append_Refinable_Parameter(float value, std::string_view name, float low, float high, float step,
                               int condition, int owner) {
  // Capacity goes from 2 to 16, 32, 64 as entries arrive. Num_Refinable + 1 covers a count that is
  // ahead of the capacity, as after Init_Refinable_Vectors; the smaller of the two then limits
  // what is copied.
  if (Num_Refinable >= Max_Refinable) resize_vectors(std::max({16, 2 * Max_Refinable, Num_Refinable + 1}),
                                                     std::min(Num_Refinable, Max_Refinable));
  const int k = ++Num_Refinable;
  // The slot may hold leftovers if Num_Refinable was set back without clearing. Sigma and shift
  // are not assigned below, so they would survive.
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
  // Num_Refinable can exceed Max_Refinable, because resizing keeps the count; the smaller one
  // keeps i + 1 inside the vectors.
  const int last = std::min(Num_Refinable, Max_Refinable);
  // Runs upward so that an entry is read before it is overwritten. Removing 3 of 5 copies 4 to 3
  // and 5 to 4, then clears 5.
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

void Share_Refinable_Table(Atom_List_Type& atoms) { share(shared_atoms(), atoms); }
void Share_Refinable_Table(NonAtomic_Parameter_List_Type& list) { share(shared_lists(), list); }
void Share_Refinable_Table(Magnetic_Atom_List_Type& atoms) { share(shared_magnetic(), atoms); }
void Share_Refinable_Table(Magnetic_Domain_Type& domains) { share(shared_domains(), domains); }
void Share_Refinable_Table(Molecule_Type& molecule) { share(shared_molecules(), molecule); }
void Share_Refinable_Table(Molecular_Crystal_Type& crystal) { share(shared_crystals(), crystal); }
void Unshare_Refinable_Table(const Atom_List_Type& atoms) { unshare(shared_atoms(), atoms); }
void Unshare_Refinable_Table(const NonAtomic_Parameter_List_Type& list) { unshare(shared_lists(), list); }
void Unshare_Refinable_Table(const Magnetic_Atom_List_Type& atoms) { unshare(shared_magnetic(), atoms); }
void Unshare_Refinable_Table(const Magnetic_Domain_Type& domains) { unshare(shared_domains(), domains); }
void Unshare_Refinable_Table(const Molecule_Type& molecule) { unshare(shared_molecules(), molecule); }
void Unshare_Refinable_Table(const Molecular_Crystal_Type& crystal) { unshare(shared_crystals(), crystal); }

// Forgets the pointers without touching the models, so it has to run while registered models are
// still alive or before the next removal.
void Unshare_All_Refinable_Table() {
  shared_atoms().clear();
  shared_lists().clear();
  shared_magnetic().clear();
  shared_domains().clear();
  shared_molecules().clear();
  shared_crystals().clear();
}

// n is meant to be 1 or more in the Fix_ functions, since 0 marks a fixed value and would match as
// a code.
void Fix_Atom_Code(int n, Atom_List_Type& atoms) { remove_code(n, atoms); }

void Fix_NonAtomic_Code(int n, NonAtomic_Parameter_List_Type& list) { remove_code(n, list); }

void Fix_Magnetic_Atom_Code(int n, Magnetic_Atom_List_Type& atoms) { remove_code(n, atoms); }

void Fix_Domain_Code(int n, Magnetic_Domain_Type& domains) { remove_code(n, domains); }

void Fix_Molecule_Code(int n, Molecule_Type& molecule) { remove_code(n, molecule); }

void Fix_MolCrys_Code(int n, Molecular_Crystal_Type& crystal) { remove_code(n, crystal); }

// Null models are skipped. The table and Num_Refinable stay as they are, so entries remain even
// when no code refers to them any more.
void Init_Refinement_Codes(Atom_List_Type* atoms, Magnetic_Atom_List_Type* magnetic_atoms,
                           Magnetic_Domain_Type* domains, Molecular_Crystal_Type* crystal, Molecule_Type* molecule,
                           NonAtomic_Parameter_List_Type* list) {
  auto zero = [](int& c, float& m) {
    c = 0;
    m = 0.0f;
  };
  if (crystal) {
    for (int k = 1; k <= std::min(crystal->free_atom_count, crystal->free_atoms.size()); ++k)
      each_atom_code(crystal->free_atoms(k), zero);
    for (int k = 1; k <= std::min(crystal->molecule_count, crystal->molecules.size()); ++k)
      each_molecule_code(crystal->molecules(k), zero);
  }
  if (molecule) each_molecule_code(*molecule, zero);
  // Clears all Max_Mag_Sets components rather than n_sk of them, so raising n_sk later brings no
  // old code into use.
  if (magnetic_atoms)
    for (int k = 1; k <= std::min(magnetic_atoms->natoms, magnetic_atoms->atom.size()); ++k)
      each_magnetic_code(magnetic_atoms->atom(k), Max_Mag_Sets, zero);
  // Both populations are cleared whatever chirality says, so switching it on later finds no old
  // code.
  if (domains)
    for (int j = 1; j <= std::min(domains->domain_count, Max_Mag_Domains); ++j)
      for (int ch = 1; ch <= 2; ++ch) zero(domains->population_code(ch, j), domains->population_mult(ch, j));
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
