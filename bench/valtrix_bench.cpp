// valtrix: the percolation test of one level of an energy landscape at 40^3
// and 80^3 points (a separable landscape open along a and b), and the
// bond-valence energy landscape of an O2- ion in LaMnO3 at 50^3 points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>

#include "korv_bond_valence.h"
#include "korv_structure_files.h"
#include "valtrix_percolation.h"

namespace {

// A sum of one cosine per axis, zero at point (1,1,1). The barriers are 0.4 along a, 1.0 along b
// and 2.0 along c; with n = 40, i = 21 gives 0.2 * (1 + 1) = 0.4. Point n + 1 would repeat point
// 1, so the map is periodic.
korv::Array3<float> landscape(int n) {
  korv::Array3<float> g(n, n, n);
  const double tp = 2.0 * M_PI;
  for (int k = 1; k <= n; ++k)
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i)
        g(i, j, k) = static_cast<float>(0.2 * (1 - std::cos(tp * (i - 1) / n)) + 0.5 * (1 - std::cos(tp * (j - 1) / n)) +
                                        1.0 * (1 - std::cos(tp * (k - 1) / n)));
  return g;
}

// The value 1.2 lies above the barrier of b and below that of c, which is what leaves two axes
// open. The map is built outside the timing.
void BM_PercolationLevel(benchmark::State& state) {
  const korv::Array3<float> g = landscape(static_cast<int>(state.range(0)));
  korv::Vec3f e{};
  for (auto _ : state) {
    valtrix::Percolation_Result r = valtrix::Percol_Analysis(g, 0.0f, 1.2f, 1.2f, 0.5f, e);
    benchmark::DoNotOptimize(r);
  }
  state.counters["points"] = static_cast<double>(g.size());
}
BENCHMARK(BM_PercolationLevel)->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond);

void BM_LaMnO3EnergyLandscape50(benchmark::State& state) {
  korv::Cell_Type cell;
  korv::Space_Group_Type spg;
  korv::Atom_List_Type atoms;
  korv::Read_Structure_File(KORV_EXAMPLES "/valtrix/lamno3.klf", cell, spg, atoms, "klf");
  korv::Atom_Species_List_Type A;
  // One place more than the file has atoms: the mobile ion takes the last, the atoms are copied
  // into the others.
  korv::Init_Atom_Species_List(atoms.natoms + 1, A);
  korv::Atom_Type& ion = A.atom(atoms.natoms + 1);
  ion.label = korv::fixed_text("O-2", 20);
  ion.chem_symbol = "O ";
  ion.scatt_symbol = "O-2 ";
  ion.charge = -2.0f;
  for (int i = 1; i <= atoms.natoms; ++i) A.atom(i) = atoms.atom(i);
  // The species come from the finished list and the energy tables from the species, so both calls
  // follow the copy.
  korv::Set_Species_From_Atoms(A, spg.Multiplicity, 30.0f, true, false);
  korv::Set_BVEL_Species_Tables(A);
  for (auto _ : state) {
    float vol = 0, emin = 0;
    int npix = 0;
    korv::Calc_BVEL_Map(A, spg, cell, "bench_lamno3", 50, 50, 50, "O-2 ", 8.0f, 0.5f, &vol, &emin, &npix);
    benchmark::DoNotOptimize(vol);
  }
}
BENCHMARK(BM_LaMnO3EnergyLandscape50)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace


