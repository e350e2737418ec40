// propscan's grid search: a cubic 10 A cell, 20 satellites of an
// incommensurate k up to d* 0.6, the whole box 0..0.5 at 101^3 and 201^3
// points (no output lines).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "propscan_search.h"

namespace {

// Measures the propagation vector search on a settings object built from text lines, the same form
// Read_Sat_Lines parses. The d* values come from a known k, so the grid holds a region around a
// real solution. BM_PropscanGrid prepares the settings before timing, passes two callbacks that
// discard their text, and reports grid points per second.
propscan::Sat_Settings bench_settings(int divisions) {
  propscan::Sat_Settings s;
  std::vector<std::string> lines = {"CELL 10 10 10 90 90 90", "CWTOL 1.5 0.05", "K_RANGE 0 0.5 0 0.5 0 0.5",
                                    "K_DIV " + std::to_string(divisions) + " " + std::to_string(divisions) + " " +
                                        std::to_string(divisions),
                                    "NO-OUTPUT"};
  // d* of |H - k| for k = (0.1234, 0.2345, 0.0567), the 20 lowest below 0.6.
  std::vector<double> d;
  // With a 10 A cell, d* below 0.6 means each component of H - k stays below 6 in size, so indices
  // from -6 to 6 reach all the values wanted.
  for (int h = -6; h <= 6; ++h)
    for (int k = -6; k <= 6; ++k)
      for (int l = -6; l <= 6; ++l) {
        const double x = (h - 0.1234) / 10, y = (k - 0.2345) / 10, z = (l - 0.0567) / 10;
        const double v = std::sqrt(x * x + y * y + z * z);
        if (v < 0.6) d.push_back(v);
      }
  std::sort(d.begin(), d.end());
  lines.push_back("D*_LIST 20");
  // The index spreads the 20 picks evenly over the sorted list: 900 values would give entries 0,
  // 45, 90 and so on up to 855.
  for (int i = 0; i < 20; ++i) lines.push_back(std::to_string(d[static_cast<size_t>(i) * d.size() / 20]));
  std::string message;
  if (!propscan::Read_Sat_Lines(lines, s, message)) s = propscan::Sat_Settings{};
  return s;
}

void BM_PropscanGrid(benchmark::State& state) {
  const propscan::Sat_Settings s = bench_settings(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const propscan::Search_Result r =
        propscan::Search_Propagation_Vector(s, [](const std::string&) {}, [](const std::string&) {});
    benchmark::DoNotOptimize(r.indexed);
  }
  const double n = std::pow(static_cast<double>(state.range(0)) + 1.0, 3.0);
  state.counters["points/s"] = benchmark::Counter(n * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PropscanGrid)->Arg(100)->Arg(200)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
