// The refinement job model: growing and shrinking the pattern run arrays at
// 80 patterns with the standard dimensions (time and heap peak), and deleting
// the first phase of 16 and the first pattern of 80 from a full job model.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "heap_counter.h"
#include "refine_job_edit.h"
#include "refine_shell_state.h"

namespace {

using namespace refine;

long long max_rss_bytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<long long>(u.ru_maxrss) * 1024;
}

void quiet() { Message_Sink = [](std::string_view) {}; }

// Standard dimensions, 79 patterns; each iteration adds the 80th and takes it off again.
void BM_Increase_Decrease_80(benchmark::State& state) {
  quiet();
  Run_Dimensions = Run_Dimensions_Type{};
  Run_Dimensions.NPATT = 79;
  Job_Model_Type job;
  Create_Job_Model(job, 79, 1, 1);
  Allocate_Run_Arrays(job);
  const long long base = korv_bench::heap_reset_peak();
  for (auto _ : state) {
    if (!Increase_Patterns()) state.SkipWithError("increase failed");
    Run_Dimensions.NPATT = 80;
    if (!Decrease_Patterns(1)) state.SkipWithError("decrease failed");
    Run_Dimensions.NPATT = 79;
  }
  state.counters["arrays_MB"] = static_cast<double>(base) / 1.0e6;
  state.counters["heap_peak_MB"] = static_cast<double>(korv_bench::heap_peak()) / 1.0e6;
  state.counters["max_rss_MB"] = static_cast<double>(max_rss_bytes()) / 1.0e6;
  Deallocate_Run_Arrays();
}
BENCHMARK(BM_Increase_Decrease_80)->Unit(benchmark::kMillisecond)->Iterations(5);

// A job model of 80 patterns, 16 phases of 51 atoms (816 of 830 slots).
Job_Model_Type full_job() {
  Job_Model_Type job;
  Create_Job_Model(job, 80, 16, 830);
  job.Options.Nph = 16;
  for (auto& ph : job.Phases) ph.Nat = 51;
  return job;
}

void BM_Delete_Phase_1_of_16(benchmark::State& state) {
  quiet();
  Job_Model_Type job = full_job();
  for (auto _ : state) {
    if (!Delete_Phase(job, 1)) state.SkipWithError("delete failed");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Delete_Phase_1_of_16)->Unit(benchmark::kMillisecond);

void BM_Delete_Pattern_1_of_80(benchmark::State& state) {
  quiet();
  Deallocate_Run_Arrays();
  Run_Dimensions = Run_Dimensions_Type{};
  Run_Dimensions.NPATT = 80;
  Job_Model_Type job = full_job();
  for (auto _ : state) {
    if (!Delete_Pattern(job, 1)) state.SkipWithError("delete failed");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Delete_Pattern_1_of_80)->Unit(benchmark::kMillisecond);

}  // namespace
