// The refinement program's crystal structure-factor kernel: reflections per
// second for 200 atoms with 48 operators (with and without derivatives of
// every position, Biso and Occ), and for LaMnO3-sized 6 atoms in Pnma with
// 1,000 reflections (one cycle's share).  Counter allocs: heap blocks per
// call once the working storage has grown.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "heap_counter.h"
#include "korv_chemical_tables.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_crystal_kernel.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"

using namespace refine;

namespace {

struct Setup {
  std::vector<Kernel_Call> calls;
};

// Builds a fresh job for one benchmark and returns its list of calls. The order matters: element
// and form-factor tables, then the job model, the space group and the atoms, and only then the
// scattering coefficients and the kernel's phase data, which are derived from them.
Setup make(const char* group, int nat, int nref, bool acentric_full, bool derivs) {
  korv::Set_Element_Table();
  korv::Set_Xray_Form_Table();
  korv::Set_Anomalous_Table();
  Create_Species_Tables();
  Job = Job_Model_Type{};
  Create_Job_Model(Job, 1, 1, nat);
  auto& ph = Job.Phases(1);
  korv::Set_SpaceGroup(group, ph.SpG);
  ph.Nat = nat;
  // The fixed seed gives the same atoms and reflections in every run. The derivs branch draws no
  // random numbers, so the variants with and without derivatives work on identical input.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  static const char* typ[] = {"O", "Fe", "C", "La", "Mn", "O"};
  int npar = 0;
  for (int i = 1; i <= nat; ++i) {
    auto& at = Job.Atoms(i);
    // i starts at 1, so six atoms become Fe, C, La, Mn, O, O: oxygen is in the list twice.
    korv::set_text(at.Label, typ[i % 6]);
    korv::set_text(at.Typ, typ[i % 6]);
    for (int k = 1; k <= 3; ++k) at.Values(k) = u(rng);
    at.Values(4) = 0.5f;
    at.Values(5) = 1.0f;
    if (derivs)
      for (int k = 1; k <= 5; ++k) {
        // Parameters are numbered through, 5 * (i - 1) + k: x of atom 2 gets number 6, and 200
        // atoms use 1,000.
        at.Numbers(k) = ++npar;
        at.Codes(k) = 1.0f;
      }
  }
  Begin_Pattern_Species(1);
  korv::io::open_unit_memory(7);
  Set_Scattering_Coefficients(1, 1, nat, 0, 3, 0);
  korv::io::close_unit(7);
  // Either the full list of operators goes with Cen 1, or the Num_Ops operators with Cen 2 when
  // the group is centric. Combining the full list with Cen 2 would count the inversion twice.
  const int nsym = acentric_full ? ph.SpG.Multiplicity : ph.SpG.Num_Ops;
  Set_Crystal_Kernel_Phase(1, nsym, 1.0f, 1, false);
  for (auto* a : {&Run_Arrays.ASFA, &Run_Arrays.BSFA, &Run_Arrays.FHASEN}) *a = korv::Array2<float>(nref, 1, 0.0f);
  // At least one element, so the array is not empty when nothing is refined.
  Run_Arrays.Param.DERIV = korv::Array1<float>(std::max(npar, 1), 0.0f);
  Run_Arrays.Param.N_Refined = npar;
  Setup s;
  std::uniform_int_distribution<int> hi(-12, 12);
  for (int r = 1; r <= nref; ++r) {
    Kernel_Call c;
    c.Iref = r;
    c.Nsym = nsym;
    c.Nat = nat;
    c.Cen = acentric_full ? 1 : (ph.SpG.Centric_Code == 2 ? 2 : 1);
    c.Hvec = korv::Vec3f{{float(hi(rng)), float(hi(rng)), float(hi(rng))}};
    // A quarter of the squared indices over 100, as for a cubic cell of edge 10: (12, 0, 0) gives
    // 0.36 + 0.001. The small addend keeps the value above zero when the draw is (0, 0, 0).
    c.Stl2 = 0.25f * (c.Hvec(1) * c.Hvec(1) + c.Hvec(2) * c.Hvec(2) + c.Hvec(3) * c.Hvec(3)) / 100.0f + 1e-3f;
    s.calls.push_back(c);
  }
  return s;
}

void run(benchmark::State& state, const char* group, int nat, int nref, bool full, bool derivs) {
  Setup s = make(group, nat, nref, full, derivs);
  float fc2 = 0;
  for (const auto& c : s.calls) Struct_Factor_Crystal(c, fc2);  // grows the working storage
  // Taken after the warm-up pass, so that growth of the working storage is not charged to the
  // timed calls.
  const long long before = korv_bench::heap_allocations();
  long long calls = 0;
  for (auto _ : state) {
    for (const auto& c : s.calls) {
      Struct_Factor_Crystal(c, fc2);
      benchmark::DoNotOptimize(fc2);
    }
    calls += static_cast<long long>(s.calls.size());
  }
  // kIsRate divides the number of calls by the elapsed time.
  state.counters["refl/s"] = benchmark::Counter(double(calls), benchmark::Counter::kIsRate);
  state.counters["allocs"] = double(korv_bench::heap_allocations() - before) / double(std::max(calls, 1LL));
}

void BM_Kernel_200atoms_48ops(benchmark::State& st) { run(st, "P m -3 m", 200, 10000, true, false); }
void BM_Kernel_200atoms_48ops_derivs(benchmark::State& st) { run(st, "P m -3 m", 200, 10000, true, true); }
void BM_Kernel_Pnma_6atoms(benchmark::State& st) { run(st, "P n m a", 6, 1000, false, false); }
void BM_Kernel_Pnma_6atoms_derivs(benchmark::State& st) { run(st, "P n m a", 6, 1000, false, true); }

}  // namespace

BENCHMARK(BM_Kernel_200atoms_48ops)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kernel_200atoms_48ops_derivs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kernel_Pnma_6atoms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kernel_Pnma_6atoms_derivs)->Unit(benchmark::kMillisecond);
