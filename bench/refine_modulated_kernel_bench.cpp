// The refinement program's modulated-structure kernel: reflections per
// second for 10 atoms with one displacive wave each in P 21/c (two listed
// operators and the centre), 2,000 main reflections and satellites, for
// k = (0.25, 0, 0) (a supercell of 4 cells) and k = (0.1234, 0, 0) (49
// cells), with and without derivatives of every atom value and wave.
// Counter allocs: heap blocks per call once the working storage has grown.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "heap_counter.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "refine_job_model.h"
#include "refine_modulated_kernel.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"

using namespace refine;

namespace {

// Builds the whole phase in the shared Job, Species and Run_Arrays and then the list of calls, so
// it has to run before the kernel is called. The random draws do not depend on kx or derivs: with
// seed 5 the four benchmarks get the same atoms and the same integer indices, and their times can
// be compared.
std::vector<Kernel_Call> make(float kx, int nat, int nref, bool derivs) {
  Create_Species_Tables();
  Job = Job_Model_Type{};
  Create_Job_Model(Job, 1, 1, nat);
  auto& ph = Job.Phases(1);
  korv::Set_SpaceGroup("P 21/c", ph.SpG);
  // Num_Ops counts the listed operators without the centre, which Cen = 2 brings in here and again
  // in the calls.
  const int nops = ph.SpG.Num_Ops;
  ph.Jbt = 15;
  ph.Nat = nat;
  ph.Nsym = nops;
  ph.Cen = 2;
  ph.Nvk = 1;
  ph.Kvec_Values(1, 1) = kx;
  ph.DepMat = 1;
  korv::set_crystal_cell(korv::Vec3f{{5.7f, 6.3f, 7.1f}}, korv::Vec3f{{90, 100, 90}}, ph.Cell);
  auto& cp = Job.Patterns(1).Phase(1).Cell_Par;
  cp(1) = 5.7f, cp(2) = 6.3f, cp(3) = 7.1f, cp(4) = 90, cp(5) = 100, cp(6) = 90;
  auto& ms = ph.Pcr.Magnetic_Symmetry;
  // Eight entries per operator, of which only the first is filled, as the phase has one
  // propagation vector. With two operators that makes 16 entries, and operator 2 writes to index
  // 8.
  ms.Dep_Rot_Index.assign(8 * nops, 0);
  ms.Dep_Phase.assign(8 * nops, 0.0f);
  for (int o = 1; o <= nops; ++o) {
    int idx = 0;
    korv::searchop(ph.SpG.SymOp(o).Rotation, 1, 24, idx);
    ms.Dep_Rot_Index[8 * (o - 1)] = idx;
  }
  Begin_Pattern_Species(1);
  Species.Species_Count(1) = 1;
  Species.Species_Fp(1, 1) = 0.6f;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  int npar = 0;
  for (int i = 1; i <= nat; ++i) {
    auto& at = Job.Atoms(i);
    for (int k = 1; k <= 3; ++k) at.Values(k) = u(rng);
    at.Values(4) = 0.4f;
    at.Values(5) = 1.0f;
    at.N_t = 2;
    at.Nki = 1;
    at.Dep(1) = at.Dvek(1) = 1;
    for (int k = 19; k <= 24; ++k) at.Values(k) = 0.1f * u(rng);
    at.Values(25) = u(rng);
    Species.Atom_Species(i, 1) = 1;
    // Numbering runs on through the atoms, 12 values each: atom 1 takes 1 to 12, atom 2 starts at
    // 13, and ten atoms end at 120. Without derivs the count stays 0.
    if (derivs)
      for (int k : {1, 2, 3, 4, 5, 19, 20, 21, 22, 23, 24, 25}) {
        at.Numbers(k) = ++npar;
        at.Codes(k) = 1.0f;
      }
  }
  Set_Crystal_Kernel_Phase(1, nops, 2.0f, 4, false);
  // One row per reflection, because Iref below runs from 1 to nref.
  for (auto* a : {&Run_Arrays.ASFA, &Run_Arrays.BSFA, &Run_Arrays.FHASEN}) *a = korv::Array2<float>(nref, 1, 0.0f);
  // At least one element is kept even when nothing is refined.
  Run_Arrays.Param.DERIV = korv::Array1<float>(std::max(npar, 1), 0.0f);
  Run_Arrays.Param.N_Refined = npar;
  std::vector<Kernel_Call> calls;
  std::uniform_int_distribution<int> hi(-6, 6), sat(-1, 1);
  const auto& g = ph.Cell.GR;
  for (int r = 1; r <= nref; ++r) {
    Kernel_Call c;
    c.Iref = r;
    c.Nsym = nops;
    c.Nat = nat;
    c.Cen = 2;
    // A draw of 0 for sat gives a main reflection, -1 or 1 a satellite. With kx = 0.25, h = 3 and
    // sat = -1 the first index becomes 2.75.
    c.Hvec = korv::Vec3f{{float(hi(rng)) + float(sat(rng)) * kx, float(hi(rng)), float(hi(rng))}};
    float q = 0.0f;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) q += c.Hvec(i) * g(i, j) * c.Hvec(j);
    // The sum q is 1/d^2, and a quarter of it is (sin theta / lambda)^2. The indices 0 0 0 can be
    // drawn; the floor then gives 0.00025 instead of zero.
    c.Stl2 = std::max(q, 1e-3f) / 4.0f;
    calls.push_back(c);
  }
  return calls;
}

// The library may enter this function more than once while it looks for an iteration count. The
// phase is then built anew, outside the timed loop.
void run(benchmark::State& state, float kx, bool derivs) {
  const std::vector<Kernel_Call> calls = make(kx, 10, 2000, derivs);
  float fc2 = 0;
  for (const auto& c : calls) Struct_Factor_Modulated(c, fc2);  // grows the working storage
  // Read after the untimed pass, so that the first growth of the storage does not count as
  // allocations per call.
  const long long before = korv_bench::heap_allocations();
  long long n = 0;
  for (auto _ : state) {
    for (const auto& c : calls) {
      Struct_Factor_Modulated(c, fc2);
      benchmark::DoNotOptimize(fc2);
    }
    n += static_cast<long long>(calls.size());
  }
  state.counters["refl/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
  // The divisor is kept at 1 or more, which avoids a division by zero if the loop has not run.
  state.counters["allocs"] = double(korv_bench::heap_allocations() - before) / double(std::max(n, 1LL));
}

void BM_Modulated_k025(benchmark::State& st) { run(st, 0.25f, false); }
void BM_Modulated_k025_derivs(benchmark::State& st) { run(st, 0.25f, true); }
void BM_Modulated_k01234(benchmark::State& st) { run(st, 0.1234f, false); }
void BM_Modulated_k01234_derivs(benchmark::State& st) { run(st, 0.1234f, true); }

}  // namespace

BENCHMARK(BM_Modulated_k025)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Modulated_k025_derivs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Modulated_k01234)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Modulated_k01234_derivs)->Unit(benchmark::kMillisecond);
