#include "thermopt_general_cost.h"

#include <cmath>
#include <vector>

#include "korv_bond_valence.h"
#include "korv_geometry.h"
#include "korv_refinement_codes.h"
#include "korv_structure_factors.h"
#include "thermopt_cost_setup.h"
#include "thermopt_cost_terms.h"
#include "thermopt_observations.h"
#include "thermopt_state.h"

namespace thermopt {

using namespace korv;

int Moved_Atom = 0;
Array1<float> Cost_Scale(0, num_cost_terms - 1, 1.0f);
int General_Cost_Full_Count = 0;
int General_Cost_Update_Count = 0;

namespace {

// Atoms carried by each parameter: atoms_of[first[p] .. first[p+1]-1].
struct Parameter_Atoms {
  bool ready = false;
  int npar = 0;
  int natoms = 0;
  std::vector<int> first;
  std::vector<int> atoms_of;
  std::vector<char> thermal;   // the parameter is a thermal one of some atom
  std::vector<char> mark;      // per atom, work
  Array1<int> moved;           // the moved atoms of a call
};

Parameter_Atoms Table;

// The geometric sums (Aj, Bj of the structure-factor tables) of the atoms a
// call moved, as they were before it, with those atoms' positions then: an
// engine that rejects the move puts the atoms back there with its next call,
// and their sums are copied back instead of computed again.
struct Revert_Cache {
  bool valid = false;
  int n = 0;
  Array1<int> atom = Array1<int>(general_cost_max_moved_atoms, 0);
  Array2<float> x = Array2<float>(3, general_cost_max_moved_atoms, 0.0f);
  Array2<float> A, B;  // (nref, slot)
};
Revert_Cache Cache[2];
int Cache_Now = 0;
Array2<float> Before_X(3, general_cost_max_moved_atoms, 0.0f);  // positions of the moved atoms before a call
Array1<int> Recompute(general_cost_max_moved_atoms, 0);

void build_table() {
  Parameter_Atoms& t = Table;
  const int np = Num_Refinable;
  const int na = Opt_Atoms.natoms;
  std::vector<std::vector<int>> lists(static_cast<size_t>(np) + 1);
  t.thermal.assign(static_cast<size_t>(np) + 1, 0);
  for (int k = 1; k <= na; ++k) {
    const Atom_Type& a = Opt_Atoms.atom(k);
    auto add = [&](int code, bool th) {
      if (code < 1 || code > np) return;
      std::vector<int>& l = lists[static_cast<size_t>(code)];
      if (l.empty() || l.back() != k) l.push_back(k);
      if (th) t.thermal[static_cast<size_t>(code)] = 1;
    };
    for (int j = 1; j <= 3; ++j) add(a.x_code(j), false);
    add(a.occ_code, false);
    add(a.biso_code, true);
    for (int j = 1; j <= 6; ++j) add(a.u_code(j), true);
  }
  t.first.assign(static_cast<size_t>(np) + 2, 0);
  t.atoms_of.clear();
  for (int p = 1; p <= np; ++p) {
    t.first[static_cast<size_t>(p)] = static_cast<int>(t.atoms_of.size());
    for (int k : lists[static_cast<size_t>(p)]) t.atoms_of.push_back(k);
  }
  t.first[static_cast<size_t>(np) + 1] = static_cast<int>(t.atoms_of.size());
  t.mark.assign(static_cast<size_t>(na) + 1, 0);
  t.moved = Array1<int>(std::max(na, 1), 0);
  t.npar = np;
  t.natoms = na;
  t.ready = true;
  for (Revert_Cache& c : Cache) c.valid = false;
}

// Update of the geometric sums of the moved atoms: copied back for an atom
// that returns to where it was before the last call, computed for the
// others; the sums before this call are kept for the next one.
void update_geometric_sums(int nmoved, bool thermal) {
  const Array1<int>& moved = Table.moved;
  const int nref = Obs_Reflections.nref;
  Structure_Factor_Tables& t = StrFac_Tables;
  Revert_Cache& old = Cache[Cache_Now];
  Revert_Cache& now = Cache[1 - Cache_Now];
  const bool fits = t.Aj.rows() >= Opt_Atoms.natoms && t.Aj.cols() >= nref;
  if (now.A.rows() < nref) {
    now.A = Array2<float>(std::max(nref, 1), general_cost_max_moved_atoms, 0.0f);
    now.B = Array2<float>(std::max(nref, 1), general_cost_max_moved_atoms, 0.0f);
  }
  int nr = 0;
  for (int m = 1; m <= nmoved; ++m) {
    const int a = moved(m);
    if (fits) {
      for (int r = 1; r <= nref; ++r) {
        now.A(r, m) = t.Aj(a, r);
        now.B(r, m) = t.Bj(a, r);
      }
    }
    now.atom(m) = a;
    for (int j = 1; j <= 3; ++j) now.x(j, m) = Before_X(j, m);
    int slot = 0;
    if (fits && old.valid && !thermal)
      for (int k = 1; k <= old.n; ++k)
        if (old.atom(k) == a && old.x(1, k) == Opt_Atoms.atom(a).x(1) && old.x(2, k) == Opt_Atoms.atom(a).x(2) &&
            old.x(3, k) == Opt_Atoms.atom(a).x(3))
          slot = k;
    if (slot > 0) {
      for (int r = 1; r <= nref; ++r) {
        t.Aj(a, r) = old.A(r, slot);
        t.Bj(a, r) = old.B(r, slot);
      }
    } else {
      Recompute(++nr) = a;
    }
  }
  now.n = nmoved;
  now.valid = fits && !thermal;
  Cache_Now = 1 - Cache_Now;
  // The updates leave the error state to their caller: start it clear.
  clear_error(StrFac_Error_Flag, StrFac_Error_Message);
  Update_Structure_Factors(Obs_Reflections, Opt_Atoms, Opt_SpaceGroup, Recompute, nr, "CO", Cost_Radiation);
  if (!StrFac_Error_Flag && thermal)
    Update_Structure_Factors(Obs_Reflections, Opt_Atoms, Opt_SpaceGroup, moved, nmoved, "TH", Cost_Radiation);
}

bool structure_factor_term(int i) { return i == 0 || i == 1 || i == 7 || i == 10 || i == 11; }

// One evaluation.  nmoved = 0: everything recomputed; otherwise the atoms
// moved(1..nmoved) changed since the last call (thermal: a thermal parameter
// among their changes).
float evaluate(int nmoved, bool thermal) {
  const Array1<int>& moved = Table.moved;
  bool sf_done = false;
  bool neighbours_done = false;
  auto structure_factors = [&]() {
    if (sf_done) return;
    sf_done = true;
    if (nmoved > 0) {
      update_geometric_sums(nmoved, thermal);
      if (!StrFac_Error_Flag) return;
    }
    for (Revert_Cache& c : Cache) c.valid = false;
    Calc_Structure_Factors(Opt_Atoms, Opt_SpaceGroup, Obs_Reflections, Cost_Radiation, Cost_Lambda);
  };
  auto neighbours = [&]() {
    if (neighbours_done) return;
    neighbours_done = true;
    if (nmoved > 0) {
      for (int m = 1; m <= nmoved; ++m)
        Update_Neighbours_Of_Atom(moved(m), Cost_Max_Coor, Cost_Dmax, Opt_Cell, Opt_SpaceGroup, Opt_Atoms);
    } else {
      Set_Neighbour_Table(Cost_Max_Coor, Cost_Dmax, Opt_Cell, Opt_SpaceGroup, Opt_Atoms);
    }
  };
  // A restraint term: in full, or the restraints of each moved atom (the
  // last call sums over all with the stored values).
  auto restraints = [&](void (*all)(float&), void (*of_atom)(int, float&)) {
    float v = 0.0f;
    if (nmoved == 0) {
      all(v);
    } else {
      for (int m = 1; m <= nmoved; ++m) of_atom(moved(m), v);
    }
    return v;
  };

  double total = 0.0;
  for (int i = 0; i < num_cost_terms; ++i) {
    if (Cost_Active(i) == 0) continue;
    float c = 0.0f;
    if (structure_factor_term(i)) {
      structure_factors();
      Obs_Scale = Cost_Scale(i);  // each term keeps its own scale
      switch (i) {
        case 0: F2_Cost(c); break;
        case 1: F_Cost(c); break;
        case 7: Group_Cost(c); break;
        default: Profile_Cost(c); break;
      }
      Cost_Scale(i) = Obs_Scale;
    }
    switch (i) {
      case 2: c = restraints(Distance_Restraints_Cost, Distance_Restraints_Cost_Moved); break;
      case 3: c = restraints(Angle_Restraints_Cost, Angle_Restraints_Cost_Moved); break;
      case 4: c = restraints(Torsion_Restraints_Cost, Torsion_Restraints_Cost_Moved); break;
      case 5:
        neighbours();
        Calc_BVS_Cost(Opt_Species, c);
        break;
      case 6: {
        neighbours();
        float c5 = 0.0f;
        Calc_BVS_Coulomb_Cost(Opt_Species, c5, c);
        // The Coulomb term carries its bond-valence part with weight(5),
        // also when term 5 has already entered the total itself.
        Cost_Value(5) = c5;
        total += static_cast<double>(Cost_Weight(5)) * c5;
        break;
      }
      case 8: Coordination_Cost(c); break;
      case 9:
        neighbours();
        Anti_Bump_Cost(c);
        break;
      default: break;
    }
    Cost_Value(i) = c;
    total += static_cast<double>(Cost_Weight(i)) * c;
  }
  return static_cast<float>(total);
}

}  // namespace

void Reset_General_Cost() {
  Table.ready = false;
  General_Cost_Full_Count = 0;
  General_Cost_Update_Count = 0;
  for (int i = 0; i < num_cost_terms; ++i) Cost_Scale(i) = 1.0f;
}

void General_Cost(const Array1<float>& values, float& cost) {
  const bool first = !Table.ready || Table.npar != Num_Refinable || Table.natoms != Opt_Atoms.natoms;
  if (first) build_table();
  Parameter_Atoms& t = Table;
  // Steps 1-2: shifts against the last vector, and the atoms they carry.
  const int n = std::min(Num_Refinable, values.size());
  int nmoved = 0;
  bool overflow = false, thermal = false, unowned = false;
  for (int i = 1; i <= n; ++i) {
    const float shift = values(i) - Param_Value(i);
    Param_Shift(i) = shift;
    Param_Value(i) = values(i);
    if (shift == 0.0f) continue;
    const int b = t.first[static_cast<size_t>(i)], e = t.first[static_cast<size_t>(i) + 1];
    if (b == e) unowned = true;
    if (t.thermal[static_cast<size_t>(i)]) thermal = true;
    for (int q = b; q < e; ++q) {
      const int k = t.atoms_of[static_cast<size_t>(q)];
      if (t.mark[static_cast<size_t>(k)]) continue;
      t.mark[static_cast<size_t>(k)] = 1;
      if (nmoved < general_cost_max_moved_atoms) {
        t.moved(++nmoved) = k;
      } else {
        overflow = true;
      }
    }
  }
  for (int m = 1; m <= nmoved; ++m) t.mark[static_cast<size_t>(t.moved(m))] = 0;
  if (overflow) std::fill(t.mark.begin(), t.mark.end(), 0);
  for (int m = 1; m <= nmoved; ++m)
    for (int j = 1; j <= 3; ++j) Before_X(j, m) = Opt_Atoms.atom(t.moved(m)).x(j);
  // Step 3: atoms from the values (never shifted on top of the old ones, so
  // the two paths cannot drift apart).
  State_Vector_To_Atoms(Opt_Atoms, 'V');
  Moved_Atom = nmoved > 0 ? t.moved(1) : 0;
  const bool update = !first && nmoved > 0 && !overflow && !unowned;
  if (update) {
    ++General_Cost_Update_Count;
  } else {
    ++General_Cost_Full_Count;
  }
  cost = evaluate(update ? nmoved : 0, thermal);
}

}  // namespace thermopt
