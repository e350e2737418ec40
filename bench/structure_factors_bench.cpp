// Structure factors: the list calculation (atom x operator x reflection terms
// per second), one-atom updates, the electron set-up and the memory of the
// work tables.  Counters: terms/s, allocations per call, table bytes.
#include <benchmark/benchmark.h>

#include <random>

#include "heap_counter.h"
#include "korv_atoms.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_structure_factors.h"

using namespace korv;

namespace {

// Times the structure-factor routines on random structures. make fills a Fixture with group, atoms
// and reflections, which then passes through Init_Structure_Factors before any calculation or
// update. The work tables are global (StrFac_Tables), not part of the Fixture, so a new set-up is
// needed when a benchmark switches to another Fixture.
struct Fixture {
  Space_Group_Type g;
  Atom_List_Type atoms;
  Reflection_List_Type refl;
};

// n_at random atoms (O, Fe, C) and n_ref reflections with indices up to 12
// and s up to 1 1/A.
Fixture make(const char* group, int n_at, int n_ref, bool aniso = false) {
  Fixture f;
  Set_SpaceGroup(group, f.g);
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  Allocate_Atom_List(n_at, f.atoms);
  const char* el[] = {"O", "Fe", "C"};
  for (int j = 1; j <= n_at; ++j) {
    Atom_Type& a = f.atoms.atom(j);
    // The element cycles with j % 3: atom 1 is Fe, atom 2 is C, atom 3 is O, atom 4 is Fe again.
    a.chem_symbol = fixed_text(el[j % 3], 2);
    a.scatt_symbol = fixed_text(el[j % 3], 4);
    a.x = Vec3f{{u(rng), u(rng), u(rng)}};
    a.occ = 1.0f;
    a.biso = 0.5f;
    // With aniso set, the even-numbered atoms become anisotropic and the odd ones stay isotropic,
    // so both kinds occur in one list.
    if (aniso && j % 2 == 0) {
      a.th_type = "aniso";
      a.u = Vec<float, 6>{{0.004f, 0.005f, 0.006f, 0.001f, 0.0f, 0.0f}};
    }
  }
  std::uniform_int_distribution<int> hi(-12, 12);
  f.refl.nref = n_ref;
  f.refl.Ref = Array1<Reflection_Type>(n_ref);
  for (int r = 1; r <= n_ref; ++r) {
    // Indices are drawn independently, so 0 0 0 and repeated reflections can occur. s is a
    // separate random number, not derived from h and a cell; the Fixture has no cell.
    f.refl.Ref(r).h = Vec3i{{hi(rng), hi(rng), hi(rng)}};
    f.refl.Ref(r).s = u(rng);
  }
  return f;
}

void calc(benchmark::State& state, const char* group) {
  Fixture f = make(group, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  Init_Structure_Factors(f.refl, f.atoms, f.g, "XRA", 1.5406f);
  // A first call before the count starts keeps one-time allocations out of allocs/call, which then
  // describes a repeated call.
  Calc_Structure_Factors(f.atoms, f.g, f.refl);
  long long before = korv_bench::heap_allocations();
  Calc_Structure_Factors(f.atoms, f.g, f.refl);
  state.counters["allocs/call"] = double(korv_bench::heap_allocations() - before);
  for (auto _ : state) {
    Calc_Structure_Factors(f.atoms, f.g, f.refl);
    benchmark::DoNotOptimize(f.refl.Ref(1).fc);
  }
  double terms = double(f.atoms.natoms) * f.g.Num_Ops * f.refl.nref;
  // kIsIterationInvariantRate multiplies the terms of one call by the iteration count and divides
  // by the elapsed time. With 200 atoms, 20,000 reflections and one operator, a call counts
  // 4,000,000 terms.
  state.counters["terms/s"] = benchmark::Counter(terms, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Calc_P1(benchmark::State& state) { calc(state, "P 1"); }
void BM_Calc_Fm3m(benchmark::State& state) { calc(state, "F m -3 m"); }
BENCHMARK(BM_Calc_P1)->Args({200, 20000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Calc_Fm3m)->Args({200, 20000})->Unit(benchmark::kMillisecond);

void BM_Calc_Aniso_P21(benchmark::State& state) {
  Fixture f = make("P 1 21 1", 200, 20000, true);
  Init_Structure_Factors(f.refl, f.atoms, f.g);
  for (auto _ : state) {
    Calc_Structure_Factors(f.atoms, f.g, f.refl);
    benchmark::DoNotOptimize(f.refl.Ref(1).fc);
  }
  // 200 and 20000 repeat the sizes given to make above and have to change together with them.
  state.counters["terms/s"] = benchmark::Counter(200.0 * f.g.Num_Ops * 20000, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Calc_Aniso_P21)->Unit(benchmark::kMillisecond);

// One-atom moves at 50 atoms x 5000 reflections: time per move.
void BM_Update_One_Atom(benchmark::State& state) {
  // Argument 0 selects P 1, argument 1 F m -3 m.
  Fixture f = make(state.range(0) ? "F m -3 m" : "P 1", 50, 5000);
  Init_Structure_Factors(f.refl, f.atoms, f.g);
  // The full calculation comes first so that the one-atom updates start from a complete set of
  // structure factors.
  Calc_Structure_Factors(f.atoms, f.g, f.refl);
  Array1<int> list(1, 1);
  int j = 0;
  long long before = korv_bench::heap_allocations();
  Update_Structure_Factors(f.refl, f.atoms, f.g, list, 1);
  state.counters["allocs/move"] = double(korv_bench::heap_allocations() - before);
  for (auto _ : state) {
    // Visits atoms 1, 2, ... 50 and then 1 again. The last argument of the update is the number of
    // entries used in list, here one.
    list(1) = 1 + (j++ % 50);
    // The shift gives every update a really changed position. It accumulates: an atom moves by
    // 0.001 once per 50 iterations and is not wrapped back into the cell.
    f.atoms.atom(list(1)).x(1) += 0.001f;
    Update_Structure_Factors(f.refl, f.atoms, f.g, list, 1);
    benchmark::DoNotOptimize(f.refl.Ref(1).fc);
  }
}
BENCHMARK(BM_Update_One_Atom)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Set-up for electrons (Mott-Bethe tables) at 200 atoms x 20000 reflections.
void BM_Init_Electrons(benchmark::State& state) {
  Fixture f = make("F m -3 m", 200, 20000);
  for (auto _ : state) {
    Init_Structure_Factors(f.refl, f.atoms, f.g, "ELE");
    // Touching one table entry keeps the set-up's result in use for the optimizer.
    benchmark::DoNotOptimize(StrFac_Tables.AF0(1, 1));
  }
}
BENCHMARK(BM_Init_Electrons)->Unit(benchmark::kMillisecond);

// Memory of the tables at 500 atoms x 50000 reflections (P1 and Fm-3m).
void BM_Table_Memory(benchmark::State& state) {
  Fixture f = make(state.range(0) ? "F m -3 m" : "P 1", 500, 50000);
  for (auto _ : state) {
    Init_Structure_Factors(f.refl, f.atoms, f.g, "XRA");
    // The size is asked after the set-up, since the tables are built there. Dividing by 1048576
    // gives units of 2^20 bytes.
    state.counters["table_MB"] = double(Structure_Factor_Tables_Bytes()) / 1048576.0;
  }
}
// The result of interest is the table_MB counter, which one set-up already determines, so a single
// iteration is enough.
BENCHMARK(BM_Table_Memory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
