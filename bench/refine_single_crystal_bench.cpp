// The single-crystal least-squares pass: observations per second for NPAR
// refined parameters (x, y, z, Biso, Occ of NPAR/5 atoms in P1) and 5,000 or
// 20,000 observations, each through the crystal kernel with derivatives,
// the extinction factor and the normal-matrix update.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "korv_chemical_tables.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_crystal_kernel.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"
#include "refine_shell_state.h"
#include "refine_sx_least_squares.h"
#include "refine_sx_merging.h"
#include "refine_file_codes.h"
#include "refine_laue.h"
#include "refine_laue_corrections.h"

using namespace refine;

namespace {

// Rebuilds the global job, run arrays and crystal kernel for npar parameters and nobs
// observations. The steps depend on each other: element tables, dimensions, job and arrays, atoms,
// scattering coefficients, kernel, then observations. Fixed seeds make runs of the same size
// comparable.
void make(int npar, int nobs) {
  korv::Set_Element_Table();
  korv::Set_Xray_Form_Table();
  korv::Set_Anomalous_Table();
  Create_Species_Tables();
  // Successive benchmarks use different sizes, so the arrays of the previous one are released
  // before the dimensions change.
  Deallocate_Run_Arrays();
  Run_Dimensions = Run_Dimensions_Type{};
  Run_Dimensions.NPATT = 1;
  Run_Dimensions.MaxPOINT = nobs + 20;
  Run_Dimensions.MaxREFLX = nobs + 10;
  Run_Dimensions.MaxPARAM = npar;
  Run_Dimensions.MaxOVERL = 2;
  // Five parameters per atom, so npar should be a multiple of 5: 50 gives 10 atoms. With a
  // remainder, fewer numbers would be handed out below than N_Refined states.
  const int nat = npar / 5;
  Job = Job_Model_Type{};
  Create_Job_Model(Job, 1, 1, nat);
  Allocate_Run_Arrays(Job);
  Job.Options.Nph = 1;
  auto& ph = Job.Phases(1);
  korv::Set_SpaceGroup("P 1", ph.SpG);
  ph.Nat = nat;
  ph.Nsym = 1;
  ph.Cen = 1;
  ph.Ext_Model = 1;
  const float a = 20.0f;
  korv::set_crystal_cell(korv::Vec3f{{a, a, a}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, ph.Cell, 'A');
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  static const char* typ[] = {"O", "Fe", "C", "La", "Mn", "N"};
  int n = 0;
  for (int i = 1; i <= nat; ++i) {
    auto& at = Job.Atoms(i);
    korv::set_text(at.Label, typ[i % 6]);
    korv::set_text(at.Typ, typ[i % 6]);
    for (int k = 1; k <= 3; ++k) at.Values(k) = u(rng);
    at.Values(4) = 0.5f;
    at.Values(5) = 1.0f;
    for (int k = 1; k <= 5; ++k) {
      // Numbers are consecutive over the atoms: 1 to 5 for the first, 6 to 10 for the second, up
      // to npar.
      at.Numbers(k) = ++n;
      at.Codes(k) = 1.0f;
    }
  }
  auto& pp = Job.Patterns(1).Phase(1);
  pp.Jtyp = 0;
  pp.Irf = 4;
  pp.RMua = 1.0f;
  pp.Params.Values(1) = 1.0f;
  // 1 / a^2 = 0.0025 for the 20 A cell set above. The cell, these values and the s of each
  // observation all derive from a and must stay consistent.
  for (int k = 6; k <= 8; ++k) pp.Params.Values(k) = 1.0f / (a * a);
  pp.Params.Values(13) = 0.01f;
  Begin_Pattern_Species(1);
  // Unit 7 is a memory unit just for this call, so anything written to it leaves no file.
  korv::io::open_unit_memory(7);
  Set_Scattering_Coefficients(1, 1, nat, 0, 3, 0);
  korv::io::close_unit(7);
  Set_Crystal_Kernel_Phase(1, 1, 1.0f, 1, false);
  Run_Arrays.Param.N_Refined = npar;
  auto& st = ph.Pattern(1);
  st.Int_NRef = nobs;
  st.Lambda = 0.7f;
  st.Int_Data_Type = 1;
  std::uniform_int_distribution<int> hi(-15, 15);
  const int maxr = Run_Dimensions.MaxREFLX;
  for (int j = 0; j < nobs; ++j) {
    // Observations fill the arrays from the top down: with nobs = 5000, MaxREFLX is 5010 and they
    // occupy 5010 to 11. The Laue set-up and the domain benchmark walk the same indices.
    const int g = maxr - j;
    // Starting from zero forces a first draw, and 0 0 0 is drawn again. It would give s = 0, by
    // which the Laue set-up divides.
    int h = 0, k = 0, l = 0;
    while (h == 0 && k == 0 && l == 0) h = hi(rng), k = hi(rng), l = hi(rng);
    Run_Arrays.IREFS(g, 1) = Pack_Reflection_Code(h, k, l, 1, 1);
    Run_Arrays.ICOD(g, 1) = 1;
    Run_Arrays.FOBS(g, 1) = 100.0f * u(rng) + 1.0f;
    Run_Arrays.SIGM(g, 1) = 0.5f;
    // sin(theta) / lambda = |hkl| / (2a): 0.025 for 1 0 0 and at most sqrt(675) / 40 = 0.65 for 15
    // 15 15. At the wavelength 0.7 that keeps sin(theta) below 0.46.
    Run_Arrays.REFS(g, 4, 1) = std::sqrt(float(h * h + k * k + l * l)) / (2.0f * a);
  }
}

void BM_SX_Pass(benchmark::State& state) {
  const int npar = static_cast<int>(state.range(0)), nobs = static_cast<int>(state.range(1));
  make(npar, nobs);
  long long obs = 0;
  for (auto _ : state) {
    const SX_Pass_Sums s = SX_Intensities_LSQ(1, npar);
    benchmark::DoNotOptimize(s.Chi2);
    obs += nobs;
  }
  state.counters["obs/s"] = benchmark::Counter(double(obs), benchmark::Counter::kIsRate);
}

// The calculation job's value pass over the same observations (nat = NPAR/5
// atoms, no derivatives): the block kernel with its atom-by-reflection
// table (argument 2 = 1), or the crystal kernel when the table does not fit
// MaxPOINT (0).
void BM_SX_Simulation(benchmark::State& state) {
  const int npar = static_cast<int>(state.range(0)), nobs = static_cast<int>(state.range(1));
  make(npar, nobs);
  // make() set this to npar; zero turns the job into a pure calculation.
  Run_Arrays.Param.N_Refined = 0;
  // Selects the kernel through the limit alone, as the arrays are already allocated. For 50
  // parameters and 20000 observations the table needs 10 * 20000 = 200000 entries and the limit
  // becomes 200020; a limit of 10 cannot hold it.
  Run_Dimensions.MaxPOINT = state.range(2) != 0 ? (npar / 5) * nobs + 20 : 10;
  Message_Sink = [](std::string_view) {};
  long long obs = 0;
  for (auto _ : state) {
    Simulate_SX_Intensities(1);
    benchmark::DoNotOptimize(Run_Arrays.FF(Run_Dimensions.MaxREFLX, 1));
    obs += nobs;
  }
  state.counters["obs/s"] = benchmark::Counter(double(obs), benchmark::Counter::kIsRate);
}

// Merging 10^5 observations of a cubic crystal (Pm-3m, a = 10 A): random
// indices up to 12, so that most unique reflections are seen several
// times, grouped under the 48 operators with Friedel pairs.
void BM_Merge_Cubic(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  korv::Space_Group_Type G;
  korv::Set_SpaceGroup("P m -3 m", G);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> idx(-12, 12);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  std::vector<Merge_Observation> base;
  base.reserve(static_cast<size_t>(n));
  // Counts accepted observations, so a rejected 0 0 0 is replaced by another draw and base ends
  // with exactly n.
  while (static_cast<int>(base.size()) < n) {
    Merge_Observation o;
    o.h = idx(rng);
    o.k = idx(rng);
    o.l = idx(rng);
    const int q = o.h * o.h + o.k * o.k + o.l * o.l;
    if (q == 0) continue;
    o.s = std::sqrt(float(q)) / 20.0f;
    // The noise-free value depends only on h^2 + k^2 + l^2, so cubic equivalents agree up to the
    // noise: 3 0 0 and 0 -3 0 both start from 1000 / 9 = 111.1.
    o.F = 1000.0f / float(q) + noise(rng);
    o.sig = 1.0f;
    base.push_back(o);
  }
  // The equivalence table depends on the group alone and is built once, outside the timing.
  const Merge_Equivalence eq = Symmetry_Equivalence(G, true);
  std::vector<Merge_Observation> obs;
  size_t groups = 0;
  for (auto _ : state) {
    // Each pass merges a new copy, so it meets the same observations in the same order whatever
    // the merge does to them. The copy is part of the measured time.
    obs = base;
    const Merge_Result r = Merge_Equivalent_Observations(obs, eq);
    groups = r.groups.size();
    benchmark::DoNotOptimize(r.R_internal);
  }
  state.counters["groups"] = double(groups);
}

// The Laue pass on the same crystal: every observation at its own
// wavelength (0.8 - 2.4 A) with the Lorentz factor, a Chebyshev spectrum of
// four terms and the obliquity, linked to the unique reflections at set-up.
void laue_setup(int npar, int nobs) {
  make(npar, nobs);
  Refine_Pattern_Type& pat = Job.Patterns(1);
  pat.Uni = 10;
  pat.Phase(1).Contribution = 1;
  pat.Laue.Inc_Spect = 1;
  pat.Laue.Lambda_min = 0.8f;
  pat.Laue.Lambda_max = 2.4f;
  pat.Laue.Lambda_norm = 1.6f;
  pat.Laue.Delta_SinT_Lamb = 0.01f;
  pat.Thmin = 0.0f;
  // Just above the largest s the indices allow, 0.65.
  pat.Thmax = 0.66f;
  // The four terms fall off as 0.1, 0.05, 0.033 and 0.025.
  for (int i = 0; i < 4; ++i) pat.Pattern_Values(Slot_Flux1 + i) = 0.1f / float(i + 1);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> lam(0.8f, 2.4f);
  const int maxr = Run_Dimensions.MaxREFLX;
  for (int j = 0; j < nobs; ++j) {
    const int g = maxr - j;
    // The wavelength is cut so that s * l, which is sin(theta), does not exceed 0.99. At s = 0.65
    // a drawn 2.0 becomes 1.52, while at s = 0.05 the bound is 19.8 and the draw stands. The floor
    // on s guards the division.
    const float s = Run_Arrays.REFS(g, 4, 1), l = std::min(lam(rng), 0.99f / std::max(s, 1.0e-3f));
    Run_Arrays.REFS(g, 5, 1) = l;
    // This is 1 / sin(theta)^2: s = 0.05 and l = 2 give 1 / 0.01 = 100. The cut above keeps it
    // from falling below about 1.02.
    Run_Arrays.REFS(g, 3, 1) = 1.0f / (s * l * s * l);
    Run_Arrays.BETI(g, 1) = 10.0f;
  }
  korv::set_text(Control_File_Code, "/tmp/korv_laue_bench");
  korv::io::open_unit_memory(6);
  // Called last, when the wavelengths are in the arrays, with unit 6 held in memory for its
  // output.
  Laue_Wavelength_Histogram();
  korv::io::close_unit(6);
}

void BM_Laue_Pass(benchmark::State& state) {
  const int npar = static_cast<int>(state.range(0)), nobs = static_cast<int>(state.range(1));
  laue_setup(npar, nobs);
  long long obs = 0;
  for (auto _ : state) {
    const Laue_Pass_Sums s = Laue_Intensities_LSQ(1, npar);
    benchmark::DoNotOptimize(s.Chi2);
    obs += nobs;
  }
  state.counters["obs/s"] = benchmark::Counter(double(obs), benchmark::Counter::kIsRate);
}

// The twin-domain variant on the same spots, each of one of two domains.
void BM_Laue_Pass_Domains(benchmark::State& state) {
  const int npar = static_cast<int>(state.range(0)), nobs = static_cast<int>(state.range(1));
  laue_setup(npar, nobs);
  Job.Phases(1).N_Domains = 2;
  Job.Patterns(1).Phase(1).Params.Values(2) = 0.6f;
  const int maxr = Run_Dimensions.MaxREFLX;
  // Replaces the code 1 that make() gave to all observations: even j go to domain 1 and odd j to
  // domain 2, half the spots each. It has to follow laue_setup(), which runs make() again.
  for (int j = 0; j < nobs; ++j) Run_Arrays.ICOD(maxr - j, 1) = 1 + j % 2;
  long long obs = 0;
  for (auto _ : state) {
    const Laue_Pass_Sums s = Laue_Intensities_LSQ_Domains(1, npar);
    benchmark::DoNotOptimize(s.Chi2);
    obs += nobs;
  }
  state.counters["obs/s"] = benchmark::Counter(double(obs), benchmark::Counter::kIsRate);
}

}  // namespace

// The first list is the parameter count and the second the number of observations, giving four
// runs. Two fixed iterations bound the time of the large cases.
BENCHMARK(BM_Laue_Pass)
    ->ArgsProduct({{50, 200}, {5000, 20000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

BENCHMARK(BM_Laue_Pass_Domains)
    ->ArgsProduct({{50, 200}, {5000, 20000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

BENCHMARK(BM_Merge_Cubic)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_SX_Pass)
    ->ArgsProduct({{50, 200, 500}, {5000, 20000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The third argument switches the table on (1) or off (0), so each parameter count is timed both
// ways on 20000 observations.
BENCHMARK(BM_SX_Simulation)
    ->ArgsProduct({{50, 200}, {20000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
