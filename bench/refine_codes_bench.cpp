// Reflection-list ordering of a pattern of 20,000 reflections in 4 phase
// blocks, each arriving in reverse order (time-of-flight lists generated in
// increasing sin(theta)/lambda): the stable sort against the odd-even
// transposition sort it replaces.
#include <benchmark/benchmark.h>

#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "refine_preferred_orientation.h"
#include "refine_reflection_generation.h"
#include "refine_reflections.h"

namespace {

using namespace refine;

// Times three separate jobs on large reflection lists: ordering the list, generating satellites,
// and correcting for preferred orientation. The ordering benchmarks share Pattern_Setup, whose
// reverse_fill must run before each timed sort, because a sort leaves the list ordered. The other
// two build their own model and run arrays once and repeat a single routine on them. The korv
// arrays are indexed from 1, while the std::vector scratch and the constant tables start at 0,
// which explains the many offsets of one.
constexpr int N = 20000;

// One pattern with four phases whose reflections lie one block after the other, N / 4 = 5000 rows
// each. The arrays have a pattern dimension of 1, so the last index is 1 throughout.
struct Pattern_Setup {
  Job_Model_Type job;
  Run_Arrays_Type ra;
  Pattern_Setup() {
    Create_Job_Model(job, 1, 4, 0);
    job.Options.Nph = 4;
    for (auto* a : {&ra.IREFS, &ra.MLT, &ra.IHKL, &ra.ICOD}) *a = korv::Array2<int>(N, 1, 0);
    for (auto* a : {&ra.GAM, &ra.FF, &ra.CORR, &ra.ASFA, &ra.BSFA, &ra.HALFL, &ra.HALFG}) {
      *a = korv::Array2<float>(N, 1, 0.0f);
    }
    ra.SPEC_REF = korv::Array2<bool>(N, 1, false);
    ra.REFS = korv::Array3<float>(N, 6, 1, 0.0f);
    for (int ph = 1; ph <= 4; ++ph) {
      job.Patterns(1).Phase(ph).Phase_Ref_Count = N / 4;
      job.Patterns(1).Phase(ph).Npr = 7;
    }
  }
  void reverse_fill() {
    for (int i = 1; i <= N; ++i) {
      // The key in column 2 falls by one per row and starts again in each block: rows 1 and 5001
      // get 20000, rows 5000 and 10000 get 15001. The values are whole numbers far below 2^24, so
      // the float keys are exact and distinct within a block.
      ra.REFS(i, 2, 1) = static_cast<float>(N - ((i - 1) % (N / 4)));
      ra.IREFS(i, 1) = i;
    }
  }
};

// The odd-even transposition sort of one block (index vector, then the moves).
void odd_even_block(Run_Arrays_Type& ra, int s0, int m, std::vector<int>& idx, std::vector<float>& tmp) {
  idx.resize(static_cast<size_t>(m));
  // The sort permutes these offsets within the block and leaves REFS in place until the order is
  // settled.
  for (int j = 0; j < m; ++j) idx[static_cast<size_t>(j)] = j;
  bool swapped = true;
  // A pass compares the pairs starting at even offsets, then those at odd ones, and the loop ends
  // after a pass without swaps. Keys 4 3 2 1 become 3 1 4 2 after the first pass and 1 2 3 4 after
  // the second; a third confirms it. A reversed block of m rows thus takes about m / 2 passes,
  // 2500 here.
  for (int pass = 0; swapped && pass < N; ++pass) {
    swapped = false;
    for (int start : {0, 1}) {
      for (int j = start; j + 1 < m; j += 2) {
        auto& a = idx[static_cast<size_t>(j)];
        auto& b = idx[static_cast<size_t>(j + 1)];
        // The strict comparison leaves equal keys in their order, which keeps the sort stable, and
        // also lets the loop come to an end.
        if (ra.REFS(s0 + b + 1, 2, 1) - ra.REFS(s0 + a + 1, 2, 1) < 0) {
          std::swap(a, b);
          swapped = true;
        }
      }
    }
  }
  tmp.resize(static_cast<size_t>(m));
  for (int e = 1; e <= 6; ++e) {
    // The column is copied out first, because writing in permuted order would overwrite rows still
    // to be read.
    for (int j = 0; j < m; ++j) tmp[static_cast<size_t>(j)] = ra.REFS(s0 + j + 1, e, 1);
    for (int j = 0; j < m; ++j) ra.REFS(s0 + j + 1, e, 1) = tmp[static_cast<size_t>(idx[static_cast<size_t>(j)])];
  }
}

void BM_SortOddEven(benchmark::State& state) {
  Pattern_Setup s;
  std::vector<int> idx;
  std::vector<float> tmp;
  for (auto _ : state) {
    // Refilling is needed on each iteration, and pausing the clock keeps its cost out of the
    // result.
    state.PauseTiming();
    s.reverse_fill();
    state.ResumeTiming();
    // The offset is counted from 0, so phase index 1 passes 5000 and the function reads rows 5001
    // to 10000.
    for (int ph = 0; ph < 4; ++ph) odd_even_block(s.ra, ph * N / 4, N / 4, idx, tmp);
    benchmark::DoNotOptimize(s.ra.REFS(1, 2, 1));
  }
}
BENCHMARK(BM_SortOddEven)->Unit(benchmark::kMillisecond);

void BM_SortStable(benchmark::State& state) {
  Pattern_Setup s;
  for (auto _ : state) {
    state.PauseTiming();
    s.reverse_fill();
    state.ResumeTiming();
    // Phases are numbered from 1 here, and one call is made for each block, matching the four
    // calls of the odd-even version.
    for (int ph = 1; ph <= 4; ++ph) Sort_Pattern_Reflections(1, N, ph, s.ra, s.job);
    benchmark::DoNotOptimize(s.ra.REFS(1, 2, 1));
  }
}
BENCHMARK(BM_SortStable)->Unit(benchmark::kMillisecond);

void BM_SortWholePattern(benchmark::State& state) {
  Pattern_Setup s;
  for (auto _ : state) {
    state.PauseTiming();
    s.reverse_fill();
    state.ResumeTiming();
    Sort_Pattern_Reflections(1, N, 1000, s.ra, s.job);
    benchmark::DoNotOptimize(s.ra.REFS(1, 2, 1));
  }
}
BENCHMARK(BM_SortWholePattern)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Satellites of 8 propagation vectors of a cubic phase, up to 20,000 entries
// (the block limit of a list of 40,008): the coincidences tested by class.
void BM_SatellitesCubicNvk8(benchmark::State& state) {
  const int maxr = 2 * N + 8;
  Job_Model_Type job;
  Run_Arrays_Type ra;
  Create_Job_Model(job, 1, 1, 0);
  job.Options.Nph = 1;
  for (auto* a : {&ra.IREFS, &ra.MLT, &ra.IHKL, &ra.ICOD}) *a = korv::Array2<int>(maxr, 1, 0);
  for (auto* a : {&ra.GAM, &ra.FF, &ra.CORR, &ra.ASFA, &ra.BSFA, &ra.HALFL, &ra.HALFG, &ra.SIGM}) {
    *a = korv::Array2<float>(maxr, 1, 0.0f);
  }
  ra.SPEC_REF = korv::Array2<bool>(maxr, 1, false);
  ra.REFS = korv::Array3<float>(maxr, 6, 1, 0.0f);
  // A reference into job, so the settings below change the model that is passed to the generator.
  auto& ph = job.Phases(1);
  korv::Set_SpaceGroup("P m -3 m", ph.SpG);
  korv::set_crystal_cell(korv::Vec3f{{15.0f, 15.0f, 15.0f}}, korv::Vec3f{{90, 90, 90}}, ph.Cell, 'A');
  ph.Pattern(1).Lambda = 1.0f;
  job.Patterns(1).Thmin = 2.0f;
  job.Patterns(1).Thmax = 126.0f;
  job.Patterns(1).Phase(1).Npr = 7;
  ph.Nvk = 8;
  const float k[8][3] = {{0.1f, 0, 0},     {0, 0.13f, 0},    {0, 0, 0.17f},     {0.1f, 0.1f, 0},
                         {0.21f, 0, 0.05f}, {0.3f, 0.2f, 0.1f}, {0.05f, 0.07f, 0.11f}, {0.5f, 0.5f, 0.31f}};
  for (int j = 1; j <= 8; ++j) {
    // The table counts from 0 and Kvec_Values from 1, with the vector as first index and the
    // component as second.
    for (int c = 1; c <= 3; ++c) ph.Kvec_Values(j, c) = k[j - 1][c - 1];
  }
  int n = 0;
  for (auto _ : state) {
    Generate_Reflections_Dmin(maxr, 1, std::nullopt, job, ra);
    // The generator leaves its count in the model; the last one read becomes the counter.
    n = job.Patterns(1).Phase(1).Phase_Ref_Count;
    benchmark::DoNotOptimize(n);
  }
  state.counters["reflections"] = n;
}
BENCHMARK(BM_SatellitesCubicNvk8)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Preferred orientation of 20,000 reflections of a cubic phase (48
// operators) with 5 March-Dollase axes integrated over 30 steps.
void BM_PreferredOrientationIntegrated(benchmark::State& state) {
  Job_Model_Type job;
  Run_Arrays_Type ra;
  Create_Job_Model(job, 1, 1, 0);
  job.Options.Nph = 1;
  korv::Set_SpaceGroup("F m -3 m", job.Phases(1).SpG);
  korv::Cell_Type cell;
  korv::set_crystal_cell(korv::Vec3f{{8.0f, 8.0f, 8.0f}}, korv::Vec3f{{90, 90, 90}}, cell, 'A');
  const korv::Mat3f m = Metric_Work_Matrix(cell);
  job.Patterns(1).Nor = 3;
  job.Phases(1).Pattern(1).naxes = 5;
  job.Phases(1).Pattern(1).N_Int_steps = 30;
  auto& pp = job.Patterns(1).Phase(1);
  const float dirs[5][3] = {{0, 0, 1}, {1, 1, 0}, {1, 1, 1}, {1, 0, 2}, {2, 1, 0}};
  for (int a = 0; a < 5; ++a) {
    // Component first, then axis, both counted from 1.
    for (int i = 1; i <= 3; ++i) pp.Pref_Dir(i, a + 1) = dirs[a][i - 1];
    // Each axis takes two neighbouring slots, hence the step of 2. The first values run from 0.80
    // for a = 0 to 1.00 for a = 4, and the second is 0.2 for all five.
    pp.Params.Values(Slot_MD_r1 + 2 * a) = 0.8f + 0.05f * static_cast<float>(a);
    pp.Params.Values(Slot_MD_r1 + 1 + 2 * a) = 0.2f;
  }
  ra.CORR = korv::Array2<float>(N, 1, 0.0f);
  std::vector<korv::Vec3f> hkl;
  // Keeping h >= k >= l >= 0 lists one member of each family of cubic equivalents: (1,0,0),
  // (1,1,0), (1,1,1), (2,0,0) and so on, without (0,0,0). All three loops test the size, so the
  // list stops at exactly N.
  for (int h = 0; static_cast<int>(hkl.size()) < N; ++h) {
    for (int k = 0; k <= h && static_cast<int>(hkl.size()) < N; ++k) {
      for (int l = 0; l <= k && static_cast<int>(hkl.size()) < N; ++l) {
        if (h + k + l > 0) hkl.push_back(korv::Vec3f{{float(h), float(k), float(l)}});
      }
    }
  }
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < N; ++i) {
      const auto& h = hkl[static_cast<size_t>(i)];
      // One matrix element is enough because the cell is cubic, with equal diagonal terms and no
      // cross terms; a different cell would need the full product. For (1,1,1) q is 3 * m(1,1).
      const float q = (h(1) * h(1) + h(2) * h(2) + h(3) * h(3)) * m(1, 1);
      // Starting from 1 for each reflection keeps the corrections from multiplying up along the
      // list.
      float inten = 1.0f;
      Preferred_Orientation(1, 1, i + 1, 1, q, 0.25f * q, h, m, 0.3f, inten, 0, job, ra);
      sum += inten;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_PreferredOrientationIntegrated)->Unit(benchmark::kMillisecond);

}  // namespace
