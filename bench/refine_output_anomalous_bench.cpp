// Simulated anomalous differences (Anm 2) of a resonant pattern against a
// non-resonant one: 70 000 points and 20 000 reflections each, the
// resonant profile recomputed by the profile engine with the partners'
// intensities, the noise drawn and both files written.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_final_output.h"
#include "refine_job_model.h"
#include "refine_profile_points.h"
#include "refine_profile_reflections.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_shell_state.h"

namespace {

constexpr int N = 70000, NR = 20000;

// Indices of a reflection and its angle 2 theta in degrees, the key of the sort below.
struct Refl {
  int h, k, l;
  double tth;
};

// Fills the shared job and run arrays once per process. The flag is needed because the library can
// call the benchmark several times, and is set only after everything has been filled.
void set_up() {
  static bool ready = false;
  if (ready) return;
  using namespace refine;
  Run_Dimensions = Run_Dimensions_Type{};
  // The dimensions have to be in place before the job and the run arrays are created from them.
  Run_Dimensions.NPATT = 2;
  Run_Dimensions.MaxPOINT = N;
  Run_Dimensions.MaxREFLX = NR;
  Run_Dimensions.MaxPARAM = 4;
  Run_Dimensions.MaxOVERL = 4000;
  Create_Job_Model(Job, 2, 1, 0);
  Allocate_Run_Arrays(Job);
  Message_Sink = [](std::string_view) {};
  korv::set_text(Control_File_Code, "bench_anm");
  Job.Options.Nph = 1;
  Job.Options.Seed_Random(1) = 7;
  Job.Phases(1).Jbt = 2;
  Reflection_Structure_Factor = nullptr;
  // Orthorhombic cell of 29 x 30 x 31 A: the first 20 000 reflections by
  // angle with Cu K-alpha1.
  const double a = 29, b = 30, c = 31, lam = 1.54056;
  std::vector<Refl> all;
  // The limit of 40 cuts nothing off: with s below 0.95 the largest index is 38, along the longest
  // axis c. Well over 20 000 reflections remain, so the resize below shortens the list and adds no
  // empty entries.
  for (int h = 0; h <= 40; ++h)
    for (int k = 0; k <= 40; ++k)
      for (int l = 0; l <= 40; ++l) {
        // Bragg's law, s = sin theta = lambda / 2d. For 1 0 0 this is 0.5 * 1.54056 / 29 = 0.0266,
        // that is 2 theta = 3.04 degrees.
        const double s = 0.5 * lam * std::sqrt(h * h / (a * a) + k * k / (b * b) + l * l / (c * c));
        // Leaves out the origin, which has no angle, and keeps the argument of asin well below 1.
        if (h + k + l == 0 || s >= 0.95) continue;
        all.push_back({h, k, l, 2 * std::asin(s) * 180 / M_PI});
      }
  std::sort(all.begin(), all.end(), [](const Refl& x, const Refl& y) { return x.tth < y.tth; });
  all.resize(NR);
  // The range ends one degree past the last reflection. N points span N - 1 steps, so point N
  // falls on top.
  const double top = all.back().tth + 1.0, step = (top - 5.0) / (N - 1);
  for (int t = 1; t <= 2; ++t) {
    Refine_Pattern_Type& pat = Job.Patterns(t);
    pat.Pattern_Flag = 1;
    pat.NPTS = N;
    pat.Thmin = 5.0f;
    pat.Step = static_cast<float>(step);
    pat.Thmax = static_cast<float>(top);
    pat.Const_Step = 1;
    pat.Wdt = 4.0f;
    pat.AsyLim = 0.0f;
    pat.Ratio(2) = 0.0f;
    pat.Pattern_Lambda = korv::Vec<float, 2>{{1.54056f, 1.54439f}};
    pat.Anm = t == 1 ? -1 : 2;
    Pattern_Phase_Type& pp = pat.Phase(1);
    pp.Contribution = 1;
    pp.Npr = 5;
    pp.Phase_Ref_Count = NR;
    pp.Params.Values(Slot_Scale) = 1.0f;
    pp.Params.Values(Slot_W) = 0.0025f;
    // The cell slots take the reciprocal squares, not the axes: 1/29^2 = 0.00119 for a.
    pp.Params.Values(Slot_Cell_A) = static_cast<float>(1 / (a * a));
    pp.Params.Values(Slot_Cell_A + 1) = static_cast<float>(1 / (b * b));
    pp.Params.Values(Slot_Cell_A + 2) = static_cast<float>(1 / (c * c));
    for (int k = 1; k <= NR; ++k) {
      const Refl& r = all[static_cast<size_t>(k - 1)];
      Run_Arrays.IREFS(k, t) = Pack_Reflection_Code(r.h, r.k, r.l, 1, 1);
      Run_Arrays.REFS(k, 3, t) = 1.0f;
      // Pattern 1 has 100 throughout; pattern 2 adds 0 to 60 in a cycle of seven, for example 160
      // at k = 6 and 100 again at k = 7. This is what makes the two profiles differ in intensity.
      Run_Arrays.FF(k, t) = 100.0f + (t == 2 ? 10.0f * static_cast<float>(k % 7) : 0.0f);
    }
    for (int i = 1; i <= N; ++i) Run_Arrays.TXV(i, t) = static_cast<float>(5.0 + step * (i - 1));
    int g = 0, lz = 0;
    // The reflections are prepared one by one, then ordered, then summed into the pattern; the
    // loop below reads the resulting YC, so it has to come last.
    for (int k = 1; k <= NR; ++k) Reflection_Profile_CW(k, t, g, lz);
    Order_Contributing_Reflections(t, N);
    Evaluate_Pattern_Profile(t, g, lz);
    for (int i = 1; i <= N; ++i) {
      Run_Arrays.BK(i, t) = 50.0f;
      Run_Arrays.Y(i, t) = Run_Arrays.YC(i, t) + 50.0f;
      // Variance equal to the counts, as for counting statistics. The flat background of 50 keeps
      // it above zero where no reflection contributes.
      Run_Arrays.VAR(i, t) = Run_Arrays.Y(i, t);
    }
  }
  ready = true;
}

void BM_Anomalous_Simulated(benchmark::State& state) {
  set_up();
  for (auto _ : state) refine::Write_Anomalous_Simulated_Patterns(2, 1, N);
  // The rate is in points of one pattern, although two patterns are involved.
  state.SetItemsProcessed(state.iterations() * N);
}

}  // namespace

BENCHMARK(BM_Anomalous_Simulated)->Unit(benchmark::kMillisecond);
