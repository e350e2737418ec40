// The pattern writers of the final output on 10 patterns of 70 000 points
// with 20 000 reflections each: profile file (standard layouts 3 and -3,
// legacy layout), background and difference files, and the Bragg R-factor
// pass of one phase.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <string>

#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_final_output.h"
#include "refine_job_model.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_shell_state.h"

namespace {

constexpr int N = 70000, NP = 10, NR = 20000;

// Shared by all benchmarks here and done once, by whichever runs first. Later calls return at
// once, so settings that a benchmark changes in Job, such as Prf, Ppl or the plot limits, stay for
// those that follow.
void set_up() {
  static bool ready = false;
  if (ready) return;
  using namespace refine;
  Run_Dimensions = Run_Dimensions_Type{};
  Run_Dimensions.NPATT = NP;
  Run_Dimensions.MaxPOINT = N;
  Run_Dimensions.MaxREFLX = NR;
  Run_Dimensions.MaxPARAM = 4;
  Run_Dimensions.MaxOVERL = 4;
  Create_Job_Model(Job, NP, 1, 0);
  Allocate_Run_Arrays(Job);
  // Messages are dropped, which keeps console output out of the timings.
  Message_Sink = [](std::string_view) {};
  korv::set_text(Control_File_Code, "bench_out");
  Job.Options.Nph = 1;
  for (int p = 1; p <= NP; ++p) {
    Refine_Pattern_Type& pat = Job.Patterns(p);
    pat.Pattern_Flag = 1;
    pat.NPTS = N;
    pat.Thmin = 5.0f;
    pat.Step = 0.002f;
    // The last point is at 5 + 0.002 * 69 999 = 144.998 degrees and has to agree with the last TXV
    // filled below.
    pat.Thmax = 5.0f + 0.002f * (N - 1);
    pat.Const_Step = 1;
    pat.Wdt = 4.0f;
    pat.Pattern_Lambda = korv::Vec<float, 2>{{1.54056f, 1.54439f}};
    pat.Phase(1).Contribution = 1;
    pat.Phase(1).Phase_Ref_Count = NR;
    pat.Phase(1).Params.Values(1) = 1.0f;
    for (int i = 1; i <= N; ++i) {
      Run_Arrays.TXV(i, p) = 5.0f + 0.002f * (i - 1);
      // The squared sine keeps Y between 1000 and 1500, the upper value handed to the writers.
      // With YC at 98 per cent the difference curve runs from 20 to 30.
      Run_Arrays.Y(i, p) = 1000.0f + 500.0f * std::sin(0.01f * i) * std::sin(0.01f * i);
      Run_Arrays.YC(i, p) = Run_Arrays.Y(i, p) * 0.98f;
      Run_Arrays.BK(i, p) = 100.0f;
      Run_Arrays.VAR(i, p) = Run_Arrays.Y(i, p);
      Run_Arrays.KR_First(i, p) = 1;
      Run_Arrays.KR_Last(i, p) = 1;
    }
    for (int k = 1; k <= NR; ++k) {
      // Made-up indices spread over the digits of k: k = 437 gives 17 1 3. They repeat after 2800
      // reflections, so the codes are not unique in a list of 20 000.
      Run_Arrays.IREFS(k, p) = Pack_Reflection_Code(k % 20, (k / 20) % 20, k % 7, 1, 1);
      Run_Arrays.REFS(k, 1, p) = 0.08f;
      // Positions run from 6.0069 to 144 degrees, inside the range of the points.
      Run_Arrays.REFS(k, 2, p) = 6.0f + 0.0069f * k;
      Run_Arrays.REFS(k, 3, p) = 1.0f;
      Run_Arrays.REFS(k, 4, p) = 1.5f;
      Run_Arrays.FF(k, p) = 100.0f;
      Run_Arrays.CORR(k, p) = 1.0f;
    }
  }
  ready = true;
}

// Times one profile layout over the ten patterns, with opening and closing of the file included.
// The patterns share one file name and the file is replaced each time, so only the last one is
// left on disk.
void prf(benchmark::State& state, int layout) {
  set_up();
  for (auto _ : state) {
    for (int p = 1; p <= NP; ++p) {
      refine::Job.Patterns(p).Prf = layout;
      korv::io::open_unit(17, "bench_out.prf", {korv::io::FileStatus::Replace, korv::io::FileAction::Write});
      // The two writers take the number of reflections in different places: third argument in the
      // legacy call, second in the other.
      if (layout == 1)
        refine::Write_PRF_Legacy(p, 0, NR, 0.0f, 1500.0f);
      else
        refine::Write_PRF_File(p, NR, 0, 100.0f, 1500.0f);
      korv::io::close_unit(17);
    }
  }
  state.SetItemsProcessed(state.iterations() * N * NP);
}

void BM_PRF_Standard(benchmark::State& s) { prf(s, 3); }
void BM_PRF_Beside(benchmark::State& s) { prf(s, -3); }
void BM_PRF_Legacy(benchmark::State& s) { prf(s, 1); }

void BM_Background_Files(benchmark::State& state) {
  set_up();
  for (auto _ : state) {
    for (int p = 1; p <= NP; ++p) {
      // Mixes three settings in one pass: patterns 1, 2 and 3 get 3, 4 and 2, and so on. Over ten
      // patterns the value 3 comes up four times, 2 and 4 three times each.
      refine::Job.Patterns(p).Ppl = 2 + p % 3;
      refine::Write_Background_File(p);
    }
  }
  state.SetItemsProcessed(state.iterations() * N * NP);
}

// Common loop for writers called once per pattern. The call through std::function costs next to
// nothing beside the output of a whole pattern. The rate counts points, N * NP per iteration.
void each_pattern(benchmark::State& state, const std::function<void(int)>& write) {
  set_up();
  for (auto _ : state)
    for (int p = 1; p <= NP; ++p) write(p);
  state.SetItemsProcessed(state.iterations() * N * NP);
}

void BM_PL_Free(benchmark::State& s) {
  each_pattern(s, [](int p) { refine::Write_PL_Files_Free(p, NR, 100.0f, 1500.0f); });
}
void BM_PL_Int(benchmark::State& s) {
  each_pattern(s, [](int p) { refine::Write_PL_Files_Int(p, NR, 100.0f, 1500.0f); });
}
void BM_PL_Real(benchmark::State& s) {
  each_pattern(s, [](int p) { refine::Write_PL_Files_Real(p, NR, 100.0f, 1500.0f); });
}
void BM_IGOR(benchmark::State& s) {
  each_pattern(s, [](int p) {
    // Unit 17 has to be open before the writer is called, as in prf, so this timing includes the
    // file handling too.
    korv::io::open_unit(17, "bench_out.prf", {korv::io::FileStatus::Replace, korv::io::FileAction::Write});
    refine::Write_IGOR_File(p, NR, 1, N);
    korv::io::close_unit(17);
  });
}
void BM_Grace(benchmark::State& s) {
  each_pattern(s, [](int p) { refine::Write_Grace_File(p, NR, 1500.0f, N); });
}
void BM_Calc_Pattern(benchmark::State& s) {
  each_pattern(s, [](int p) {
    // The plot limits and the file name are set again before each call, since set_up does not
    // provide them. The upper limit of 144 lies just below the last point at 144.998.
    refine::Job.Patterns(p).Plot_Min = 5.0f;
    refine::Job.Patterns(p).Plot_Max = 144.0f;
    korv::set_text(refine::Job.Patterns(p).Data_File_Name, "bench_out");
    refine::Write_Calc_Pattern_File(p, 1500.0f);
  });
}
void BM_Profile_Listing(benchmark::State& s) {
  // Opened once around the whole run, not per pattern: opening and closing stay out of the timing,
  // and the listings of all iterations go one after another into the same file, which grows with
  // the iteration count.
  korv::io::open_unit(7, "bench_out.out", {korv::io::FileStatus::Replace, korv::io::FileAction::Write});
  each_pattern(s, [](int p) { refine::Write_Profile_Listing(p); });
  korv::io::close_unit(7);
}
// Anomalous differences of pattern 2 against pattern 1, 70 000 points each
// (the reflection lists, 20 000 here, are not read by this kind).
void BM_Anomalous_Differences(benchmark::State& state) {
  set_up();
  for (auto _ : state) refine::Write_Anomalous_Difference_Patterns(2, 1, N, N);
  state.SetItemsProcessed(state.iterations() * N);
}

void BM_Bragg_R_Factors(benchmark::State& state) {
  set_up();
  for (auto _ : state)
    for (int p = 1; p <= NP; ++p) refine::Phase_R_Factors(p, 1);
  // Counts reflections, not points: 200 000 per iteration. This rate cannot be compared directly
  // with those of the writers.
  state.SetItemsProcessed(state.iterations() * NR * NP);
}

}  // namespace

// No iteration count is fixed, so the library chooses it and may enter a function repeatedly; the
// flag in set_up keeps the large arrays from being filled again.
BENCHMARK(BM_PRF_Standard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PRF_Beside)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PRF_Legacy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Background_Files)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bragg_R_Factors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PL_Free)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PL_Int)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PL_Real)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IGOR)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Calc_Pattern)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Profile_Listing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Anomalous_Differences)->Unit(benchmark::kMillisecond);
