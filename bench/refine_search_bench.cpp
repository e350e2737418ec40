// The global search's cost and drivers: Anneal_Cost for 30 atoms and 500
// observations under a 4- and a 48-operator group (evaluations per second),
// an annealing run (moves per second) and a Monte Carlo search of 1e5
// configurations, and the viewer frames (.snl lines per second).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "korv_crystallographic_symmetry.h"
#include "korv_random.h"
#include "korv_io_units.h"
#include "refine_monte_carlo.h"
#include "refine_snl_frames.h"

namespace {

using namespace refine;

// Holds what one search benchmark needs: a job with one pattern and one phase, the reflection data
// with its precomputed terms, and the parameter arrays. The constructor fills them in dependent
// order, since the precomputation reads the space group, the reflections and the metric. Each
// benchmark builds its own object before its timing loop, so this work is not measured.
struct Fixture {
  Job_Model_Type job;
  Anneal_Data data;
  Refined_Param_Type par;
  float sum_obs = 0.0f;
  Fixture(const char* group, int nat, int nobs) {
    Create_Job_Model(job, 1, 1, nat);
    korv::Set_SpaceGroup(group, job.Phases(1).SpG);
    data.n_ops = job.Phases(1).SpG.Multiplicity;  // every operator, sine sums too
    data.centring = 1;
    job.Patterns(1).Phase(1).Params.Values(1) = 1.0f;
    data.species(1).coef = {{3.0f, 13.0f, 2.3f, 5.7f, 1.5f, 0.3f, 0.9f, 33.0f, 0.25f}};
    data.atom_species = korv::Array1<int>(nat, 1);
    korv::Pcg32 g;
    g.seed(5, 5);
    // The shift leaves the top 24 bits, as many as a float's significand holds, and dividing by
    // 2^24 gives values from 0 up to but not including 1. The fixed seed above repeats the same
    // atoms in each run.
    auto u = [&] { return static_cast<float>(g.next() >> 8) / 16777216.0f; };
    for (int a = 1; a <= nat; ++a) {
      auto& v = job.Atoms(a).Values;
      v(1) = u();
      v(2) = u();
      v(3) = u();
      v(4) = 0.5f;
      v(5) = 1.0f;
      for (int s = 1; s <= 3; ++s) {
        // Parameter numbers run on without gaps, three to an atom: atom 1 has 1 to 3, atom 30 has
        // 88 to 90. The benchmarks name their search parameters by these numbers.
        job.Atoms(a).Numbers(s) = 3 * (a - 1) + s;
        job.Atoms(a).Codes(s) = 1.0f;
      }
    }
    data.refl = korv::Array1<Search_Reflection>(nobs);
    int r = 0;
    // Each loop also tests r, so the walk stops at exactly nobs reflections. For 500, h = 0 gives
    // 312 and h = 1 the other 188, ending at k = -5, l = 0. The ranges hold 7812 in all; a larger
    // nobs would leave the end of the array unfilled.
    for (int h = 0; h <= 12 && r < nobs; ++h)
      for (int k = -12; k <= 12 && r < nobs; ++k)
        for (int l = -12; l <= 12 && r < nobs; ++l) {
          // Within h = 0 only one of each pair hkl, -h-k-l is kept, and 000 is dropped: 0 0 1
          // stays, 0 0 -1 and 0 -1 3 go.
          if (h == 0 && (k < 0 || (k == 0 && l <= 0))) continue;
          auto& rf = data.refl(++r);
          rf.h = h;
          rf.k = k;
          rf.l = l;
          // This is |hkl| / (2a) for a cubic cell with a = 10, and has to agree with the metric
          // below, whose diagonal is 1 / a^2 = 0.01.
          rf.s = 0.05f * std::sqrt(static_cast<float>(h * h + k * k + l * l));
          rf.fobs = 100.0f;
          sum_obs += 100.0f;
        }
    korv::Vec<float, 9> metric{};
    metric(1) = metric(5) = metric(9) = 0.01f;
    // The table gets its size before the terms are computed into the same data; for 30 atoms and
    // 500 reflections the last argument is 15000.
    Size_Term_Table(data, nat, nobs, nat * nobs);
    Precompute_Atom_Reflection_Terms(job.Phases(1), nobs, 1, metric, data);
    data.rescale = true;
    // One element more than there are parameter numbers, 91 for 30 atoms, all starting at zero.
    for (auto* a : {&par.IANA, &par.ILI}) *a = korv::Array1<int>(3 * nat + 1, 0);
    for (auto* a : {&par.DVX, &par.SHF, &par.DERIV, &par.VALX, &par.SVALX}) *a = korv::Array1<float>(3 * nat + 1, 0.0f);
  }
};

void BM_AnnealCost(benchmark::State& state) {
  // Only the argument 4 selects the monoclinic group; any other value runs the cubic one. The
  // operators counter below reports the multiplicity really used.
  Fixture f(state.range(0) == 4 ? "P 1 21/c 1" : "P m -3 m", 30, 500);
  float c = 0.0f;
  for (auto _ : state) {
    Anneal_Cost(1, 1, 0, 500, 1, f.sum_obs, c, f.data, false, f.job);
    benchmark::DoNotOptimize(c);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["operators"] = f.data.n_ops;
}
BENCHMARK(BM_AnnealCost)->Arg(4)->Arg(48)->Unit(benchmark::kMicrosecond);

// 30 atoms, 500 observations, 4 operators; 3 search parameters, 5 cycles of
// 10 temperatures: 151 cost evaluations per run.
void BM_AnnealingMoves(benchmark::State& state) {
  Fixture f("P 1 21/c 1", 30, 500);
  std::vector<Search_Parameter> params;
  // Numbers 1 to 3 are the three coordinates of the first atom, so the other 29 atoms are not
  // among the search parameters.
  for (int s = 1; s <= 3; ++s) params.push_back({s, 0.0f, 1.0f, 0.1f, true, false});
  Anneal_Settings set;
  set.NumTemps = 10;
  set.NCyclM = 5;
  set.Accept = -1.0f;
  set.Seed = 7;
  long evals = 0;
  for (auto _ : state) {
    Anneal_Result res;
    Simulated_Annealing_Phase(1, 1, 0, 1, 500, f.sum_obs, set, params, f.data, res, f.job, f.par);
    // The count comes from the result, not from the settings, so the rate stays right if a run
    // makes fewer evaluations than planned.
    evals += res.evaluations;
  }
  state.SetItemsProcessed(evals);
}
BENCHMARK(BM_AnnealingMoves)->Unit(benchmark::kMillisecond);

// 1e5 configurations of 2 atoms (3 parameters) against 50 observations.
void BM_MonteCarlo(benchmark::State& state) {
  Fixture f("P 1", 2, 50);
  std::vector<Search_Parameter> params;
  // Again the first atom's coordinates; the second atom has numbers 4 to 6, which are not listed.
  for (int s = 1; s <= 3; ++s) params.push_back({s, 0.0f, 1.0f, 0.1f, false, false});
  Monte_Carlo_Settings set;
  set.Nconfg = 100000;
  set.Nsolu = 10;
  for (auto _ : state) {
    Monte_Carlo_Result res;
    Monte_Carlo_Phase(1, 1, 0, 1, 50, set, params, f.data, res, f.job, f.par);
    benchmark::DoNotOptimize(res.rf2_all);
  }
  state.SetItemsProcessed(state.iterations() * set.Nconfg);
}
BENCHMARK(BM_MonteCarlo)->Unit(benchmark::kMillisecond)->Iterations(3);

// Frames of 30 atoms in P 21/c (120 positions a frame) into a memory unit.
void BM_SNLFrames(benchmark::State& state) {
  // Ten reflections keep the set-up short: the frame writer is given the job, while the
  // reflections are in data.
  Fixture f("P 1 21/c 1", 30, 10);
  f.job.Phases(1).Nat = 30;
  SNL_First_Frame = false;
  long lines = 0;
  for (auto _ : state) {
    // A new memory unit for each iteration keeps the text from growing over the run, and opening
    // and closing it stays out of the time.
    state.PauseTiming();
    korv::io::open_unit_memory(77);
    state.ResumeTiming();
    for (int k = 0; k < 100; ++k) Write_SNL_Frame(f.job, 1, 0, 77);
    // One heading line and one line per atom and operator: 1 + 30 * 4 = 121 lines a frame, 12100
    // an iteration.
    lines += 100 * (1 + 30 * f.job.Phases(1).SpG.Multiplicity);
    state.PauseTiming();
    korv::io::close_unit(77);
    state.ResumeTiming();
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SNLFrames)->Unit(benchmark::kMillisecond);

// Magnetic frames of 30 moment-carrying atoms in P 21/c with Cen 2 (eight
// operators with the inverted copies), identity matrices for the moments.
void BM_SNLMagneticFrames(benchmark::State& state) {
  Fixture f("P 1 21/c 1", 30, 10);
  Refine_Phase_Type& ph = f.job.Phases(1);
  ph.Nat = 30;
  ph.Jbt = 1;
  ph.Cen = 2;
  for (int a = 1; a <= 30; ++a) {
    f.job.Atoms(a).N_t = 1;
    f.job.Atoms(a).Values(8) = 2.0f;
  }
  long lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    korv::io::open_unit_memory(77);
    // The frame state is reset together with the new unit, so each iteration writes its 100 frames
    // from the same start.
    Reset_SNL_Magnetic_Frames();
    state.ResumeTiming();
    for (int k = 0; k < 100; ++k) Write_SNL_Magnetic_Frame(f.job, 1, 0, 77);
    state.PauseTiming();
    // The lines are counted from the text itself, which must be fetched before the unit is closed;
    // the count is made with the clock stopped.
    const std::string text = korv::io::memory_contents(77);
    lines += static_cast<long>(std::count(text.begin(), text.end(), '\n'));
    korv::io::close_unit(77);
    state.ResumeTiming();
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SNLMagneticFrames)->Unit(benchmark::kMillisecond);

}  // namespace
