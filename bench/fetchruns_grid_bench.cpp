// The reciprocal-space grid of fetchruns: one M3P run (640 x 256 pixels)
// of 20 omega frames binned into 200^3 points, per pixel of the run.
#include <benchmark/benchmark.h>

#include "fetchruns_grid.h"
#include "korv_instrm_data_instrument.h"
#include "korv_text.h"
#include "korv_sxtal_geometry_detectors.h"

namespace {

void BM_HklGridM3P(benchmark::State& state) {
  const int frames = 20, pixels = 640 * 256;
  korv::Array1<korv::SXTAL_Numor_Type> numors(1);
  korv::SXTAL_Numor_Type& r = numors(1);
  korv::set_text(r.scan_type, "omega");
  r.gamma = 40.0f;
  r.nframes = frames;
  r.npixels = pixels;
  r.frame_values = korv::Array2<float>(4, frames, 0.0f);
  r.counts = korv::Array2<float>(pixels, frames, 1.0f);
  // Only row 4 is filled, from 0.1 for frame 1 to 2.0 for frame 20; the other rows keep the 0 they
  // were built with.
  for (int f = 1; f <= frames; ++f) r.frame_values(4, f) = 0.1f * static_cast<float>(f);
  korv::Mat3f ub{};
  ub(1, 1) = 0.2f;
  ub(2, 2) = 0.2f;
  ub(3, 3) = 0.1f;
  // HKL_Range and Fill_HKL_Grid take neither the UB matrix nor the detector as arguments, so both
  // are set before the first of them is called.
  korv::Set_Current_Instrm_UB(1.5f, ub);
  korv::Set_Detector_Geometry(760.0f, 2.5f, 1.56f, 640, 256, 3);
  korv::Vec3f lo, hi;
  fetchruns::HKL_Range(numors, 1, lo, hi);
  fetchruns::HKL_Grid_Request q;
  q.hmin = lo;
  q.hmax = hi;
  // The limits come from the run itself; 200^3 gives 8,000,000 grid points, against 20 * 163840 =
  // 3,276,800 pixel counts binned per iteration.
  q.nh = q.nk = q.nl = 200;
  std::vector<float> grid;
  for (auto _ : state) {
    fetchruns::Fill_HKL_Grid(numors, 1, q, grid);
    benchmark::DoNotOptimize(grid.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frames) * pixels);
}
BENCHMARK(BM_HklGridM3P)->Unit(benchmark::kMillisecond);

}  // namespace
