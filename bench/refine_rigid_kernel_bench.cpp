// The rigid-body structure-factor kernel: reflections per second for 4
// groups of 20 atoms with 48 operators and 5,000 reflections, plain and TLS
// groups, with and without the derivatives of every group value (origin,
// angles, internal coordinates, TLS slots).  Counter allocs: heap blocks per
// call once the working storage has grown.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "heap_counter.h"
#include "korv_chemical_tables.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_crystal_kernel.h"
#include "refine_job_model.h"
#include "refine_particle_form_factor.h"
#include "refine_rigid_groups.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"

using namespace refine;

namespace {

// Fills the global job with one cubic phase of four groups and returns one kernel call per
// reflection. The calls hold only indices and counts; the kernel finds the atoms and parameters in
// the globals, so these must stay as left here while the calls are in use.
std::vector<Kernel_Call> make(int nref, bool tls, bool derivs) {
  constexpr int groups = 4, per = 20, nat = groups * per;
  korv::Set_Element_Table();
  korv::Set_Xray_Form_Table();
  korv::Set_Anomalous_Table();
  Create_Species_Tables();
  // Starts from an empty model, so that no parameter numbers or TLS values of an earlier variant
  // carry over.
  Job = Job_Model_Type{};
  Create_Job_Model(Job, 1, 1, nat);
  auto& ph = Job.Phases(1);
  korv::Set_SpaceGroup("P m -3 m", ph.SpG);
  korv::set_crystal_cell(korv::Vec3f{{12.0f, 12.0f, 12.0f}}, korv::Vec3f{{90, 90, 90}}, ph.Cell);
  ph.Nat = nat;
  ph.Jbt = 4;
  // The seed is fixed and the number of draws depends on neither tls nor derivs, so all four
  // variants get the same group values and the same reflections.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  static const char* letters[] = {"A", "B", "C", "D"};
  static const char* typ[] = {"C", "O", "N", "S"};
  int npar = 0;
  // Gives a value the next parameter number. Without derivs nothing is numbered and npar stays 0.
  // With them it reaches 264 for plain groups (80 x 3 + 4 x 6) and 348 with the 84 TLS slots.
  auto code = [&](Refine_Atom_Type& at, int v) {
    if (!derivs) return;
    at.Numbers(v) = ++npar;
    at.Codes(v) = 1.0f;
  };
  for (int g = 0; g < groups; ++g)
    for (int k = 1; k <= per; ++k) {
      // Each group takes 20 atoms in a row: g = 2 and k = 5 is atom 45, labelled C5, of type O.
      auto& at = Job.Atoms(g * per + k);
      korv::set_text(at.Label, std::string(letters[g]) + std::to_string(k));
      korv::set_text(at.Typ, typ[k % 4]);
      at.Values(4) = 0.5f;
      at.Values(5) = 1.0f;
      at.Values(9) = 0.8f + 2.0f * u(rng);
      at.Values(10) = 3.1f * u(rng);
      at.Values(11) = 6.2f * u(rng);
      for (int v : {9, 10, 11}) code(at, v);
      // The first atom of a group also carries the values of the group as a whole, its origin and
      // angles.
      if (k == 1) {
        at.Values(6) = tls ? 5.0f : 1.0f;
        for (int v : {7, 8, 15}) at.Values(v) = u(rng);
        for (int v : {12, 13, 14}) at.Values(v) = u(rng);
        for (int v : {7, 8, 15, 12, 13, 14}) code(at, v);
      }
    }
  auto& table = Job.Patterns(1).Phase(1).Params;
  if (tls)
    for (int s = 98; s < 98 + 21 * groups; ++s) {
      // Each group has 21 slots in a row from 98 on, the first six 0.01 and the rest 0.0005. Slot
      // 124 has offset 26, remainder 5, and gets 0.01; slot 125 gets 0.0005.
      table.Values(s) = (s - 98) % 21 < 6 ? 0.01f : 0.0005f;
      if (derivs) {
        table.Numbers(s) = ++npar;
        table.Codes(s) = 1.0f;
      }
    }
  Begin_Pattern_Species(1);
  // Unit 7, a listing unit, is kept in memory during the call, so the benchmark leaves no file
  // behind.
  korv::io::open_unit_memory(7);
  Set_Scattering_Coefficients(1, 1, nat, 0, 3, 0);
  korv::io::close_unit(7);
  const int nsym = ph.SpG.Multiplicity;
  Set_Crystal_Kernel_Phase(1, nsym, 1.0f, 1, false);
  for (auto* a : {&Run_Arrays.ASFA, &Run_Arrays.BSFA, &Run_Arrays.FHASEN}) *a = korv::Array2<float>(nref, 1, 0.0f);
  // Keeps one element even when nothing is refined.
  Run_Arrays.Param.DERIV = korv::Array1<float>(std::max(npar, 1), 0.0f);
  Run_Arrays.Param.N_Refined = npar;
  Size_Rigid_Groups(nat, 1);
  Reset_Rigid_Body_Gate();
  Current_Cycle = 1;
  std::vector<Kernel_Call> calls;
  std::uniform_int_distribution<int> hi(-12, 12);
  for (int r = 1; r <= nref; ++r) {
    Kernel_Call c;
    c.Iref = r;
    c.Nsym = nsym;
    c.Nat = nat;
    c.Cen = 1;
    c.Hvec = korv::Vec3f{{float(hi(rng)), float(hi(rng)), float(hi(rng))}};
    // (sin(theta)/lambda)^2 = (h^2 + k^2 + l^2) / 4a^2, where 144 is the square of the 12 A edge
    // set above. The added 1e-3 keeps it above zero for 0 0 0, which can be drawn; 12 0 0 gives
    // 0.251.
    c.Stl2 = 0.25f * (c.Hvec(1) * c.Hvec(1) + c.Hvec(2) * c.Hvec(2) + c.Hvec(3) * c.Hvec(3)) / 144.0f + 1e-3f;
    calls.push_back(c);
  }
  return calls;
}

void run(benchmark::State& state, bool tls, bool derivs) {
  const auto calls = make(5000, tls, derivs);
  float fc2 = 0;
  // A full untimed pass over the same calls, made before the heap count is read, so that
  // first-time growth does not show in allocs.
  for (const auto& c : calls) Struct_Factor_Rigid_Body(c, fc2);  // set-up and working storage
  const long long before = korv_bench::heap_allocations();
  long long n = 0;
  for (auto _ : state) {
    for (const auto& c : calls) {
      Struct_Factor_Rigid_Body(c, fc2);
      benchmark::DoNotOptimize(fc2);
    }
    n += static_cast<long long>(calls.size());
  }
  state.counters["refl/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
  // Heap blocks per kernel call, not per iteration; the floor of 1 avoids a division by zero if
  // the loop never ran.
  state.counters["allocs"] = double(korv_bench::heap_allocations() - before) / double(std::max(n, 1LL));
}

void BM_RigidKernel_4x20atoms_48ops(benchmark::State& st) { run(st, false, false); }
void BM_RigidKernel_4x20atoms_48ops_derivs(benchmark::State& st) { run(st, false, true); }
void BM_RigidKernel_4x20atoms_48ops_TLS(benchmark::State& st) { run(st, true, false); }
void BM_RigidKernel_4x20atoms_48ops_TLS_derivs(benchmark::State& st) { run(st, true, true); }

}  // namespace

// An iteration is a pass over all 5,000 reflections, so a reported 10 ms would mean 2 us per
// reflection.
BENCHMARK(BM_RigidKernel_4x20atoms_48ops)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RigidKernel_4x20atoms_48ops_derivs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RigidKernel_4x20atoms_48ops_TLS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RigidKernel_4x20atoms_48ops_TLS_derivs)->Unit(benchmark::kMillisecond);
