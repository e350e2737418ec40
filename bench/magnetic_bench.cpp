// The magnetic space-group database: loading Docs/magnetic_data.txt (and the
// binary cache written from it) with the peak heap of one load, and every one
// of the 1651 groups built once from its number.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "korv_magnetic_database.h"
#include "korv_magnetic_symmetry.h"

namespace {

std::atomic<long long> in_use{0};
std::atomic<long long> peak{0};

void note(long long delta) {
  const long long now = in_use.fetch_add(delta) + delta;
  long long p = peak.load();
  while (now > p && !peak.compare_exchange_weak(p, now)) {
  }
}

}  // namespace

// Heap accounting: each block carries its size in a 16-byte header.
void* operator new(std::size_t n) {
  void* p = std::malloc(n + 16);
  if (!p) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = n;
  note(static_cast<long long>(n));
  return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  char* b = static_cast<char*>(p) - 16;
  note(-static_cast<long long>(*reinterpret_cast<std::size_t*>(b)));
  std::free(b);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace korv;

// The suite directory: PRAVELIN when set, else the source tree.
void point_at_suite() {
  const char* p = std::getenv("PRAVELIN");
  if (p == nullptr || *p == '\0') setenv("PRAVELIN", KORV_SUITE_DIR, 1);
}

void BM_load_text(benchmark::State& state) {
  point_at_suite();
  long long peak_bytes = 0;
  for (auto _ : state) {
    Free_Magnetic_Database();
    const long long base = in_use.load();
    peak.store(base);
    Load_Magnetic_Database_Text();
    if (MagDatabase_Error_Flag) state.SkipWithError(MagDatabase_Error_Message.c_str());
    peak_bytes = peak.load() - base;
  }
  state.counters["groups"] = static_cast<double>(Magnetic_Groups.size());
  state.counters["peak_MB"] = static_cast<double>(peak_bytes) / (1024.0 * 1024.0);
}

void BM_load_binary(benchmark::State& state) {
  point_at_suite();
  Free_Magnetic_Database();
  Load_Magnetic_Database_Text();
  Save_Magnetic_Database_Binary();
  if (MagDatabase_Error_Flag) state.SkipWithError(MagDatabase_Error_Message.c_str());
  long long peak_bytes = 0;
  for (auto _ : state) {
    Free_Magnetic_Database();
    const long long base = in_use.load();
    peak.store(base);
    Load_Magnetic_Database_Binary();
    if (MagDatabase_Error_Flag) state.SkipWithError(MagDatabase_Error_Message.c_str());
    peak_bytes = peak.load() - base;
  }
  std::remove("magnetic_data.bin");
  state.counters["peak_MB"] = static_cast<double>(peak_bytes) / (1024.0 * 1024.0);
}

void BM_build_every_group(benchmark::State& state) {
  point_at_suite();
  Magnetic_Space_Group_Type g;
  Set_Magnetic_Space_Group("1", "", g);  // loads the database once
  long long ops = 0;
  for (auto _ : state) {
    ops = 0;
    for (int n = 1; n <= 1651; ++n) {
      Set_Magnetic_Space_Group(std::to_string(n), "", g);
      if (MagSymmetry_Error_Flag) state.SkipWithError(MagSymmetry_Error_Message.c_str());
      ops += g.multiplicity;
    }
  }
  state.counters["operators"] = static_cast<double>(ops);
}

}  // namespace

BENCHMARK(BM_load_text)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_load_binary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_build_every_group)->Unit(benchmark::kMillisecond)->Iterations(3);
