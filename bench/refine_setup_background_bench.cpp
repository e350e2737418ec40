// Starting background of a 70 000-point pattern by each model (277-point
// spline and linear interpolation, 24-term Chebyshev series, polynomial with
// Debye-like terms), and reading 70 000-point CSV and JCP files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "korv_text.h"
#include "refine_background_setup.h"
#include "refine_data_input.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"
#include "refine_shell_state.h"

namespace {

// Points in each pattern. The headers in csv() and jcp() spell out 70000 as text and have to
// change with it, and jcp() writes five points a row, so N must stay a multiple of 5.
constexpr int N = 70000;

// Prepares the global job and returns its only pattern. Allocation happens on the first call
// alone, because the library may call a benchmark function several times; the pattern's range and
// abscissae are written again on each call, as the file readers work on the same pattern.
refine::Refine_Pattern_Type& set_up() {
  static bool ready = false;
  if (!ready) {
    refine::Run_Dimensions = refine::Run_Dimensions_Type{};
    refine::Run_Dimensions.NPATT = 1;
    // The limits must be in place before the job model and the run arrays are created from them;
    // 100000 leaves room above N.
    refine::Run_Dimensions.MaxPOINT = 100000;
    refine::Run_Dimensions.MaxREFLX = 2;
    refine::Run_Dimensions.MaxPARAM = 2;
    refine::Run_Dimensions.MaxOVERL = 2;
    refine::Create_Job_Model(refine::Job, 1, 1, 1);
    refine::Allocate_Run_Arrays(refine::Job);
    refine::Message_Sink = [](std::string_view) {};
    ready = true;
  }
  refine::Refine_Pattern_Type& pat = refine::Job.Patterns(1);
  pat.NPTS = N;
  pat.Thmin = 5.0f;
  pat.Step = 0.002f;
  pat.Thmax = pat.Thmin + static_cast<float>(N - 1) * pat.Step;
  pat.Const_Step = 1;
  pat.Bkpos = 70.0f;
  pat.Pattern_Lambda(1) = 1.5406f;
  // Each abscissa is computed from its index, not by adding the step repeatedly, so rounding
  // errors do not pile up. The last one is 5 + 69999 * 0.002 = 144.998.
  for (int i = 1; i <= N; ++i) refine::Run_Arrays.TXV(i, 1) = pat.Thmin + static_cast<float>(i - 1) * pat.Step;
  return pat;
}

// Times one background model, chosen by the pair nba and sign that the callers below pass.
void background(benchmark::State& state, int nba, int sign) {
  refine::Refine_Pattern_Type& pat = set_up();
  pat.Nba = nba;
  pat.Bkg_Sign = sign;
  // All 277 nodes are written whatever nba is. They run from 5.5 to 143.5, so the pattern extends
  // past them at both ends, and the heights cycle between 200 and 320.
  for (int k = 1; k <= 277; ++k) {
    pat.Bkg_Pos(k) = pat.Thmin + 0.5f * static_cast<float>(k);
    pat.Pattern_Values(refine::Back_Par_Offset + k) = 200.0f + 20.0f * static_cast<float>(k % 7);
  }
  for (auto _ : state) {
    refine::Set_Pattern_Background(1);
    benchmark::DoNotOptimize(refine::Run_Arrays.BK(N, 1));
  }
  state.SetItemsProcessed(static_cast<long long>(state.iterations()) * N);
}

void BM_Spline277(benchmark::State& s) { background(s, 277, -1); }
void BM_Linear277(benchmark::State& s) { background(s, 277, 1); }
// The sign is the same as for the spline; the small count is what selects the series here, and the
// count of 1 selects the Debye-like model below.
void BM_Chebyshev(benchmark::State& s) { background(s, 5, -1); }
void BM_DebyeLike(benchmark::State& s) { background(s, 1, -1); }

std::string csv() {
  std::string s = "Data angle range,5.0,145.0\nScan step size,0.002\nNo. of points,70000\n[Scan points]\nAngle,I\n";
  char b[48];
  for (int i = 0; i < N; ++i) {
    std::snprintf(b, sizeof b, "%.4f,%d\n", 5.0 + 0.002 * i, 1000 + i % 5000);
    s += b;
  }
  return s;
}

std::string jcp() {
  std::string s = "## FIRSTX=5.0\n## DELTAX=0.002\n## NPOINTS=70000\n## XYDATA= X++<Y..Y>\n";
  char b[96];
  // Each row gives the angle of its first point and five intensities, so the angle advances by
  // 0.01: 5.000, 5.010 and so on over 14000 rows.
  for (int i = 0; i < N; i += 5) {
    std::snprintf(b, sizeof b, "%9.3f %11.3f%11.3f%11.3f%11.3f%11.3f\n", 5.0 + 0.002 * i, 1000.0, 1001.0, 1002.0,
                  1003.0, 1004.0);
    s += b;
  }
  return s + "## END=\n";
}

// The text is a finished string when it arrives, so making it is not timed. Both formats use the
// same Ins, and the extension tells them apart.
void read(benchmark::State& state, const std::string& text, const char* ext) {
  refine::Refine_Pattern_Type& pat = set_up();
  pat.Ins = 13;
  korv::set_text(pat.Data_File_Ext, ext);
  for (auto _ : state) {
    refine::Read_Intensity_Text(1, text, "bench");
    benchmark::DoNotOptimize(refine::Job.Patterns(1).Ymax);
  }
  state.SetBytesProcessed(static_cast<long long>(state.iterations()) * static_cast<long long>(text.size()));
  // Reports the point count the reader left in the pattern, which shows whether the whole text was
  // taken in.
  state.counters["points"] = refine::Job.Patterns(1).NPTS;
}

void BM_Csv(benchmark::State& s) { read(s, csv(), ".csv"); }
void BM_Jcp(benchmark::State& s) { read(s, jcp(), ".jcp"); }

BENCHMARK(BM_Spline277)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Linear277)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chebyshev)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DebyeLike)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Csv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jcp)->Unit(benchmark::kMillisecond);

}  // namespace
