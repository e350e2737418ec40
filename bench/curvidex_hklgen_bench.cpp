// One trackbar step of curvidex-2006's reflection-position generator: a
// triclinic P-1 cell of 25 angstrom with s up to 0.56 (about 46,000 unique
// reflections), the length a moved by one position and every tick
// recomputed.  The aim is below 30 ms a step.
#include <benchmark/benchmark.h>

#include <string>

#include "curvidex_hklgen.h"

namespace {

using namespace curvidex;

void BM_HklGenTrackbarStep(benchmark::State& state) {
  HKL_Gen_State = HKL_Gen_State_Type{};
  std::string message;
  if (!Set_HKL_Gen_Group("P -1", message)) {
    state.SkipWithError(message.c_str());
    return;
  }
  HKL_Gen_State.cell.reference = {25, 25, 25, 89, 91, 92};
  HKL_Gen_State.cell.value = HKL_Gen_State.cell.reference;
  // s from 0.01 to 0.56 in s-space (x = 2 s)
  const HKL_Gen_XSpace window{"s-space", 0.02f, 1.12f, 0, 0, 0};
  int pos = 0;
  for (auto _ : state) {
    pos = pos >= 100 ? -100 : pos + 1;
    HKL_Gen_State.cell.value[HKL_A] = HKL_Trackbar_Value(pos, HKL_Coarse_Divisor * 50, HKL_Gen_State.cell.reference[HKL_A]);
    if (!Compute_HKL_Ticks(window, nullptr, message)) {
      state.SkipWithError(message.c_str());
      return;
    }
    benchmark::DoNotOptimize(HKL_Gen_State.ticks.data());
  }
  state.counters["reflections"] = HKL_Gen_State.n_ticks;
}
BENCHMARK(BM_HklGenTrackbarStep)->Unit(benchmark::kMillisecond);

}  // namespace
