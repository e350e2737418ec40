// The irreps engine: the little group and its irreps (procedure of Zak) for
// every tabulated group at Gamma, for Pm-3m at Gamma (48 elements, ten
// irreps) and for Fd-3m at X (2-D irreps), the listing into a memory unit.
#include <benchmark/benchmark.h>

#include <string>

#include "korv_io_units.h"
#include "symmodes_little_group.h"

namespace {

constexpr int bench_unit = 2;

bool run_engine(const std::string& symbol, const korv::Vec3f& k) {
  symmodes::Reset_Tables();
  korv::io::open_unit_memory(bench_unit);
  std::string message;
  const bool ok = symmodes::Little_Group_Irreps(bench_unit, k, 1, "K", symbol, 0, false, nullptr, message);
  korv::io::close_unit(bench_unit);
  return ok;
}

void BM_Engine_230_Groups_Gamma(benchmark::State& state) {
  for (auto _ : state) {
    int irreps = 0;
    for (int n = 1; n <= 230; ++n) {
      if (!run_engine(std::to_string(n), {0, 0, 0})) state.SkipWithError("engine failed");
      irreps += symmodes::group.Num_Irreps;
    }
    benchmark::DoNotOptimize(irreps);
  }
  state.counters["groups/s"] = benchmark::Counter(230.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Engine_230_Groups_Gamma)->Unit(benchmark::kMillisecond);

void BM_Engine_Pm3m_Gamma(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(run_engine("P m -3 m", {0, 0, 0}));
}
BENCHMARK(BM_Engine_Pm3m_Gamma)->Unit(benchmark::kMicrosecond);

void BM_Engine_Fd3m_X(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(run_engine("F d -3 m", {0, 1, 0}));
}
BENCHMARK(BM_Engine_Fd3m_X)->Unit(benchmark::kMicrosecond);

}  // namespace
