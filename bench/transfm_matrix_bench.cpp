// Timing of get_transfm_matrix, the brute-force search over the integer
// matrices with elements in -2..2, on cell pairs of the kinds met in
// practice.  The search stops at the first match, so the time depends on
// where that match lies in the enumeration; the pair without a match runs
// the whole search.
#include <benchmark/benchmark.h>

#include "korv_crystal_metrics.h"

namespace {

korv::Cell_Type cell_of(float a, float b, float c, float al, float be, float ga) {
  korv::Cell_Type cell;
  korv::set_crystal_cell(korv::Vec3f{{a, b, c}}, korv::Vec3f{{al, be, ga}}, cell);
  return cell;
}

korv::Cell_Type in_setting(const korv::Cell_Type& cell, const korv::Mat3f& m) {
  korv::Cell_Type out;
  korv::change_setting_cell(cell, m, out);
  return out;
}

void run(benchmark::State& state, const korv::Cell_Type& a, const korv::Cell_Type& b, bool expect) {
  korv::Mat3f t;
  bool ok = false;
  for (auto _ : state) {
    korv::get_transfm_matrix(a, b, t, ok);
    benchmark::DoNotOptimize(t.data());
  }
  if (ok != expect) state.SkipWithError("unexpected search result");
}

// Cubic cell onto itself: a match early in the order.
void BM_transfm_cubic_self(benchmark::State& state) {
  const korv::Cell_Type c = cell_of(5.431f, 5.431f, 5.431f, 90, 90, 90);
  run(state, c, c, true);
}
BENCHMARK(BM_transfm_cubic_self)->Unit(benchmark::kMicrosecond);

// Triclinic cell onto itself: only the identity matches.
void BM_transfm_triclinic_self(benchmark::State& state) {
  const korv::Cell_Type c = cell_of(7.12f, 8.45f, 10.03f, 78.4f, 84.1f, 69.7f);
  run(state, c, c, true);
}
BENCHMARK(BM_transfm_triclinic_self)->Unit(benchmark::kMicrosecond);

// Monoclinic cell onto its setting with c' = a + c.
void BM_transfm_monoclinic_setting(benchmark::State& state) {
  const korv::Cell_Type m = cell_of(9.78f, 5.62f, 11.30f, 90, 104.5f, 90);
  run(state, m, in_setting(m, korv::Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {1, 0, 1}})), true);
}
BENCHMARK(BM_transfm_monoclinic_setting)->Unit(benchmark::kMicrosecond);

// Orthorhombic cell onto its cyclic permutation (b, c, a).
void BM_transfm_orthorhombic_permutation(benchmark::State& state) {
  const korv::Cell_Type o = cell_of(5.01f, 7.34f, 9.87f, 90, 90, 90);
  run(state, o, cell_of(7.34f, 9.87f, 5.01f, 90, 90, 90), true);
}
BENCHMARK(BM_transfm_orthorhombic_permutation)->Unit(benchmark::kMicrosecond);

// No match: the whole enumeration.
void BM_transfm_no_match(benchmark::State& state) {
  run(state, cell_of(5.431f, 5.431f, 5.431f, 90, 90, 90), cell_of(6.0f, 6.0f, 6.0f, 90, 90, 90), false);
}
BENCHMARK(BM_transfm_no_match)->Unit(benchmark::kMicrosecond);

}  // namespace
