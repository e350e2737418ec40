// Bond-valence work of the structure optimizer and the bond-valence program
// on an olivine-type LiFePO4 cell (Pnma, a 10.33, b 6.01, c 4.69 A; Li 4a,
// Fe, P, O1, O2 4c, O3 8d: 28 atoms in the cell):
//   BM_update_and_cost: 10^4 trial moves of one atom, each followed by
//     Update_Neighbours_Of_Atom (dmax 3.2 A) and Calc_BVS_Cost;
//   BM_bvel_map: the Li+1 energy landscape on a 0.1 A grid (104 x 61 x 47),
//     cutoff 8 A.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "korv_atoms.h"
#include "korv_bond_valence.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_geometry.h"
#include "korv_text.h"

namespace {

using namespace korv;

// Times two bond-valence workloads on one small crystal. Both benchmarks call build first, which
// turns the olivine table into a Structure and passes a bond-valence error on through the
// benchmark state, so a false result must end the benchmark. Each then makes the species tables
// for its own kind of calculation before the timed loop. Tables and the error flag are library
// state and not part of Structure, so the setup calls have to run before the timed ones and in the
// order shown.
struct Site {
  const char* label;
  const char* chem;
  float x, y, z, charge;
  int mult;
};

// The cell is neutral: the cations give 4*1 + 4*2 + 4*5 = +32 and the oxygens (4 + 4 + 8) * -2 =
// -32. Keep that balance when editing charges or multiplicities.
const std::vector<Site> olivine = {
    {"Li", "Li", 0.0f, 0.0f, 0.0f, 1.0f, 4},        {"Fe", "Fe", 0.2822f, 0.25f, 0.9747f, 2.0f, 4},
    {"P", "P", 0.0948f, 0.25f, 0.4182f, 5.0f, 4},   {"O1", "O", 0.0971f, 0.25f, 0.7428f, -2.0f, 4},
    {"O2", "O", 0.4568f, 0.25f, 0.2064f, -2.0f, 4}, {"O3", "O", 0.1657f, 0.0464f, 0.2846f, -2.0f, 8}};

struct Structure {
  Atom_Species_List_Type A;
  Atom_List_Type atoms;
  Cell_Type cell;
  Space_Group_Type spg;
};

bool build(Structure& s, benchmark::State& state) {
  Init_Atom_Species_List(static_cast<int>(olivine.size()), s.A);
  for (size_t k = 0; k < olivine.size(); ++k) {
    Atom_Type& at = s.A.atom(static_cast<int>(k) + 1);
    at.label = fixed_text(olivine[k].label, 20);
    at.chem_symbol = fixed_text(olivine[k].chem, 2);
    at.scatt_symbol = fixed_text(olivine[k].chem, 4);
    at.x = Vec3f{{olivine[k].x, olivine[k].y, olivine[k].z}};
    at.charge = olivine[k].charge;
    at.mult = olivine[k].mult;
    // Occupancy is the site multiplicity over 8, the general multiplicity of Pnma: a 4-fold site
    // gets 0.5, O3 gets 1.0.
    at.occ = static_cast<float>(olivine[k].mult) / 8.0f;
  }
  Init_Err_Bond_Valence();
  Set_Species_From_Atoms(s.A, 8);
  set_crystal_cell(Vec3f{{10.33f, 6.01f, 4.69f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, s.cell);
  Set_SpaceGroup("P n m a", s.spg);
  Allocate_Atom_List(s.A.natoms, s.atoms);
  for (int i = 1; i <= s.A.natoms; ++i) s.atoms.atom(i) = s.A.atom(i);
  // SkipWithError does not leave the function, hence the false result that makes the callers
  // return.
  if (BondValence_Error_Flag) {
    state.SkipWithError(std::string(trimmed(BondValence_Error_Message)).c_str());
    return false;
  }
  return true;
}

void BM_update_and_cost(benchmark::State& state) {
  Structure s;
  if (!build(s, state)) return;
  Set_BV_Species_Tables(s.A);
  const float dmax = 3.2f;
  int max_coor = 0;
  Allocate_Coordination_Table(s.A.natoms, s.spg.Multiplicity, dmax, max_coor);
  Set_Neighbour_Table(max_coor, dmax, s.cell, s.spg, s.atoms);
  // The fixed seed repeats the same moves in every run.
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> pick(1, s.A.natoms);
  std::uniform_real_distribution<float> step(-0.01f, 0.01f);
  float cost = 0.0f, repulsion = 0.0f;
  for (auto _ : state) {
    for (int move = 0; move < 10000; ++move) {
      const int i = pick(rng);
      // Steps are fractional: 0.01 is about 0.10 A along a but 0.05 A along c. Moves are not
      // undone, so the atoms drift on through all iterations.
      for (int c = 1; c <= 3; ++c) s.atoms.atom(i).x(c) += step(rng);
      // The neighbour update takes its positions from s.atoms and the cost is given s.A, so the
      // two lists must agree before both calls.
      s.A.atom(i).x = s.atoms.atom(i).x;
      Update_Neighbours_Of_Atom(i, max_coor, dmax, s.cell, s.spg, s.atoms);
      Calc_BVS_Cost(s.A, cost, &repulsion);
      benchmark::DoNotOptimize(cost);
    }
  }
  state.counters["cost"] = cost;
}
BENCHMARK(BM_update_and_cost)->Unit(benchmark::kMillisecond);

void BM_bvel_map(benchmark::State& state) {
  Structure s;
  if (!build(s, state)) return;
  Set_BVEL_Species_Tables(s.A);
  // build tested the flag before these tables were made, so they need a test of their own.
  if (BondValence_Error_Flag) {
    state.SkipWithError(std::string(trimmed(BondValence_Error_Message)).c_str());
    return;
  }
  Array3<float> E;
  for (auto _ : state) {
    // The divisions follow the cell edges: 10.33/104, 6.01/61 and 4.69/47 are each just under 0.1
    // A.
    Calc_BVEL_Map(s.A, s.spg, s.cell, "bench_lifepo4", 104, 61, 47, "Li+1", 8.0f, std::nullopt, nullptr, nullptr,
                  nullptr, std::nullopt, &E);
    benchmark::DoNotOptimize(E.data());
  }
  state.counters["points"] = 104.0 * 61.0 * 47.0;
}
BENCHMARK(BM_bvel_map)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
