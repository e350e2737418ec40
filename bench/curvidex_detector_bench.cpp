// The reciprocal-space volume of curvidex-2006's detector viewer: an M3P
// run (640 x 256 pixels) of omega frames binned into about as many voxels
// as it has readings, per reading of the run; and the projection of the
// volume along L that a redraw takes.
#include <benchmark/benchmark.h>

#include <string>

#include "curvidex_detector_volume.h"
#include "korv_instrm_data.h"
#include "korv_sxtal_geometry.h"
#include "korv_text.h"

namespace {

curvidex::Detector_Viewer_State m3p_run(int frames) {
  const int pixels = 640 * 256;
  curvidex::Detector_Viewer_State s;
  s.Numors = korv::Array1<korv::SXTAL_Numor_Type>(1);
  korv::SXTAL_Numor_Type& r = s.Numors(1);
  r.numor = 1;
  korv::set_text(r.scan_type, "omega");
  r.gamma = 40.0f;
  r.nframes = frames;
  r.npixels = pixels;
  r.frame_values = korv::Array2<float>(4, frames, 0.0f);
  r.counts = korv::Array2<float>(pixels, frames, 0.0f);
  for (int f = 1; f <= frames; ++f) {
    r.frame_values(4, f) = 0.1f * static_cast<float>(f);
    for (int p = 1; p <= pixels; p += 7) r.counts(p, f) = static_cast<float>((p + f) % 13);
  }
  s.Numors_Loaded = 1;
  s.Current_Numor = 1;
  korv::Mat3f ub{};
  ub(1, 1) = 0.2f;
  ub(2, 2) = 0.2f;
  ub(3, 3) = 0.1f;
  korv::Set_Current_Instrm_UB(1.5f, ub);
  korv::Set_Detector_Geometry(760.0f, 2.5f, 1.56f, 640, 256, 3);
  return s;
}

void BM_DetectorVolumeM3P(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  curvidex::Detector_Viewer_State s = m3p_run(frames);
  std::string message;
  for (auto _ : state) {
    if (!curvidex::Build_Reciprocal_Volume(s, message)) state.SkipWithError(message.c_str());
    benchmark::DoNotOptimize(s.Volume.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frames) * 640 * 256);
  state.counters["voxels"] = static_cast<double>(s.Divisions_H) * s.Divisions_K * s.Divisions_L;
}
BENCHMARK(BM_DetectorVolumeM3P)->Arg(50)->Unit(benchmark::kMillisecond);
// The size of a long run: about 1 GB for the counts, the volume and its
// count array.
BENCHMARK(BM_DetectorVolumeM3P)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DetectorProjection(benchmark::State& state) {
  curvidex::Detector_Viewer_State s = m3p_run(50);
  std::string message;
  if (!curvidex::Build_Reciprocal_Volume(s, message)) state.SkipWithError(message.c_str());
  s.Projection_Mode = true;
  for (auto _ : state) {
    curvidex::Extract_Reciprocal_Map(s);
    benchmark::DoNotOptimize(s.Map.data());
  }
}
BENCHMARK(BM_DetectorProjection)->Unit(benchmark::kMillisecond);

}  // namespace
