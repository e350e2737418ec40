// curvidex-2006's reflection search under the pointer: one move over the
// tick rows of a refinement profile of 50,000 reflections (the whole list
// scanned: the pointer lies past the last one but within reach of none),
// and one over 50,000 generated positions; a move that finds 28 near the
// start of the list.  Counter allocs: heap blocks per move.
#include <benchmark/benchmark.h>

#include <string>

#include "curvidex_hklgen.h"
#include "curvidex_plot_state.h"
#include "curvidex_profile_store.h"
#include "curvidex_reflection_search.h"
#include "heap_counter.h"

namespace {

using namespace curvidex;

constexpr int N = 50000;

void fill() {
  Clear_All_Profiles();
  Profile_Store.nperfiles = 1;
  Profile_Store.ProfilePRFactive = 1;
  Profile_Info_Type& info = Profile_Store.profile(1);
  info.nphases = 1;
  info.nref = N;
  info.refl_pos = korv::Array1<float>(N);
  info.refl_phase = korv::Array1<int>(N, 1);
  info.refl_label = korv::Array1<std::string>(N, std::string(80, ' '));
  HKL_Gen_State.ticks.assign(N, HKL_Tick_Type{});
  HKL_Gen_State.n_ticks = N;
  for (int j = 1; j <= N; ++j) {
    info.refl_pos(j) = 5.0f + 100.0f * static_cast<float>(j) / N;  // 5 .. 105
    HKL_Gen_State.ticks[static_cast<size_t>(j - 1)].x = info.refl_pos(j);
    HKL_Gen_State.ticks[static_cast<size_t>(j - 1)].y = 1000.0f;
  }
  Plot_State_Type& s = Plot_State;
  s.view_xmin = 0, s.view_xmax = 160, s.view_ymin = -200, s.view_ymax = 1200;
  s.n_tick_rows = 1;
  s.diff_base = -50;
  s.tick_top[0] = -10, s.tick_bottom[0] = -60;
}

using Search = void (*)(float, float, bool&, bool&, int&, Found_List&);

void run(benchmark::State& st, Search search, float x, float y) {
  fill();
  bool show = false, erase = false;
  int count = 0;
  Found_List list{};
  long long allocs = 0;
  for (auto _ : st) {
    Reflection_Hints = Reflection_Hints_Type{};
    const long long before = korv_bench::heap_allocations();
    search(x, y, show, erase, count, list);
    allocs = korv_bench::heap_allocations() - before;
    benchmark::DoNotOptimize(list);
  }
  st.counters["allocs"] = static_cast<double>(allocs);
  st.counters["found"] = count;
  Clear_All_Profiles();
}

void BM_SearchPrfRefl50000Scanned(benchmark::State& st) { run(st, Search_PRF_Refl, 150.0f, -70.0f); }
void BM_SearchPrfRefl50000Found28(benchmark::State& st) { run(st, Search_PRF_Refl, 6.0f, -70.0f); }
void BM_SearchHklGenRefl50000Scanned(benchmark::State& st) {
  run(st, static_cast<Search>(Search_HKLGen_Refl), 150.0f, 500.0f);
}

BENCHMARK(BM_SearchPrfRefl50000Scanned)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchPrfRefl50000Found28)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchHklGenRefl50000Scanned)->Unit(benchmark::kMicrosecond);

}  // namespace
