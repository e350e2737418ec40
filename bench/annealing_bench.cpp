// The annealing engine's own cost per trial move: a 60-parameter separable
// bowl, so that the figure is the engine's bookkeeping (trial value,
// Metropolis rule, statistics) with a cheap cost; and the local search.
#include <benchmark/benchmark.h>

#include "korv_annealing_engine.h"
#include "korv_io_units.h"

namespace {

constexpr int npar = 60;

void bowl(const korv::Array1<float>& v, float& f) {
  f = 0.0f;
  for (int i = 1; i <= npar; ++i) f += (v(i) - 0.3f) * (v(i) - 0.3f);
}

korv::Annealing_State_Type state() {
  korv::Annealing_State_Type st;
  st.npar = npar;
  for (int i = 1; i <= npar; ++i) {
    st.low_limit(i) = 0.0f;
    st.high_limit(i) = 1.0f;
    st.step(i) = 0.1f;
    st.best_value(i) = 0.5f;
  }
  return st;
}

void BM_Simanneal_Gen(benchmark::State& s) {
  const int lun = 71;
  long moves = 0;
  for (auto _ : s) {
    korv::io::open_unit_memory(6);  // console lines kept off the terminal
    korv::io::open_unit_memory(lun);
    korv::Annealing_State_Type st = state();
    korv::Annealing_Conditions_Type c;
    c.nm_cycl = 20;
    c.num_temps = 5;
    c.seed_value = 17;
    c.min_accept = 1.0e-6f;
    korv::Simanneal_Gen(bowl, c, st, lun);
    moves += static_cast<long>(npar) * c.nm_cycl * c.num_temps;
    benchmark::DoNotOptimize(st.best_cost);
  }
  korv::io::close_unit(lun);
  korv::io::close_unit(6);
  s.counters["moves/s"] = benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Simanneal_Gen)->Unit(benchmark::kMillisecond);

void BM_Random_Direction_Search(benchmark::State& s) {
  korv::Array1<float> lo(korv::anneal_max_par, 0.0f), hi(korv::anneal_max_par, 1.0f);
  korv::Array1<int> code(korv::anneal_max_par, 0);
  for (auto _ : s) {
    korv::Array1<float> x(korv::anneal_max_par, 0.5f);
    float f = 0.0f;
    korv::Random_Direction_Search(bowl, npar, x, f, lo, hi, code);
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_Random_Direction_Search)->Unit(benchmark::kMillisecond);

}  // namespace
