// Peak functions of the refinement program: evaluations of Profile_Value per
// second for a 2theta scan across one peak (value and logarithmic
// derivative), by profile code.
#include <benchmark/benchmark.h>

#include "korv_powderprofiles_finger.h"
#include "refine_job_model.h"
#include "refine_peak_shapes.h"

namespace {

void Shape(benchmark::State& state) {
  const int code = static_cast<int>(state.range(0));
  refine::Create_Job_Model(refine::Job, 1, 1, 0);
  refine::Job.Patterns(1).Phase(1).Cur_Shape1 = code == 6 ? 1.7f : 0.4f;
  refine::Profile_State = refine::Profile_State_Type{};
  if (code == 6) refine::Pearson_VII_Value(1);
  if (code == 7) {
    korv::init_prof_val();
    refine::Profile_State.use_asym = true;
    refine::Profile_State.s_l = 0.02f;
    refine::Profile_State.d_l = 0.015f;
  }
  const float h = 0.1f, peak = 30.0f;
  refine::Profile_State.fwhm = h;
  refine::Profile_State.tth_peak = peak;
  constexpr int n = 1000;  // points over +-5 H
  float sum = 0.0f;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      const float delta = (static_cast<float>(i) / n - 0.5f) * 10.0f * h;
      refine::Profile_State.delta = delta;
      refine::Profile_State.tth_point = peak + delta;
      const float u = delta / h;
      sum += refine::Profile_Value(1, code, u * u, peak) + refine::Profile_State.dprdx;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(Shape)->ArgName("Npr")->Arg(0)->Arg(1)->Arg(5)->Arg(6)->Arg(7)->Arg(11);

}  // namespace
