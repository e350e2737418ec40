// Single-crystal geometry: the scattering vector of every pixel of a
// 2560 x 1980 flat detector frame (pixel angles, then z1 at a four-circle
// setting, and through Z_From_Pixel for a run's frame), and the bisecting
// angles of 10^5 reflections.
#include <benchmark/benchmark.h>

#include "korv_sxtal_geometry.h"

namespace {

using namespace korv;

// Times the single-crystal angle routines one pixel or one reflection at a time. Detector
// geometry, and for Z_From_Pixel also the wavelength and UB matrix, are set by calls before the
// loop rather than passed per pixel. Each benchmark sums one output component so that the work
// cannot be optimized away.
void BM_FramePixelsToZ1(benchmark::State& state) {
  const int nh = 2560, nv = 1980;
  Set_Detector_Geometry(488.0f, 0.2f, 0.2f, nh, nv, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    float sum = 0.0f;
    for (int iz = 0; iz < nv; ++iz) {
      for (int ix = 0; ix < nh; ++ix) {
        // gamma, nu, x, z and ierr are passed by name to receive results and start from zero for
        // each pixel; px and pz carry the zero-based pixel indices.
        float gamma = 0, nu = 0, x = 0, z = 0, px = static_cast<float>(ix), pz = static_cast<float>(iz);
        int ierr = 0;
        Convert_Psd_Pixel(0, 35.0f, gamma, nu, x, z, px, pz, ierr);
        Vec3f z1;
        // gamma and nu come straight from the pixel conversion above, so the two calls must stay
        // in this order.
        Z1_From_Lifting_Detector_Angles(1.2f, 20.0f, 40.0f, gamma, 12.0f, nu, z1);
        sum += z1(1);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * nh * nv);
}
BENCHMARK(BM_FramePixelsToZ1)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// Z_From_Pixel over a 2560 x 1980 frame of an omega scan.
void BM_ZFromPixel(benchmark::State& state) {
  const int nh = 2560, nv = 1980;
  Set_Detector_Geometry(488.0f, 0.2f, 0.2f, nh, nv, static_cast<int>(state.range(0)));
  Set_Current_Instrm_UB(1.2f, Mat3f::from_rows({{0.15f, 0.0f, 0.0f}, {0.0f, 0.16f, 0.0f}, {0.0f, 0.0f, 0.17f}}));
  SXTAL_Numor_Type numor;
  Init_SXTAL_Numor(numor, 4, 1, 1);
  // Padded with blanks to eight characters.
  numor.scan_type = "omega   ";
  numor.gamma = 35.0f;
  numor.chi = 20.0f;
  numor.phi = 40.0f;
  // With gamma, chi and phi above, this repeats the angles of BM_FramePixelsToZ1: 35, 20, 40 and
  // 12.
  numor.frame_values(4, 1) = 12.0f;
  for (auto _ : state) {
    float sum = 0.0f;
    for (int iz = 0; iz < nv; ++iz) {
      for (int ix = 0; ix < nh; ++ix) {
        Vec3f z1;
        // The vertical index goes first, then the horizontal one; the 1 is the frame whose values
        // were filled in above.
        Z_From_Pixel(iz, ix, 1, numor, z1);
        sum += z1(1);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * nh * nv);
}
BENCHMARK(BM_ZFromPixel)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_BisectingAngles(benchmark::State& state) {
  const Mat3f ub = Mat3f::from_rows({{0.15f, 0.01f, -0.02f}, {0.0f, 0.16f, 0.03f}, {0.0f, 0.0f, 0.17f}});
  for (auto _ : state) {
    float sum = 0.0f;
    for (int h = -23; h <= 23; ++h)
      for (int k = -23; k <= 23; ++k)
        for (int l = -23; l <= 23; ++l) {
          // Starting from zero keeps the sum defined even if the call leaves an angle unset.
          float tth = 0, om = 0, chi = 0, phi = 0;
          int ierr = 0;
          Four_Circle_Angles_From_Hkl(Vec3f{{float(h), float(k), float(l)}}, tth, om, chi, phi, ierr, 0.7f, ub, 1);
          sum += chi;
        }
    benchmark::DoNotOptimize(sum);
  }
  // Indices -23 to 23 give 47 values each, so 103,823 triples, 0 0 0 included, are counted
  // whatever ierr reports.
  state.SetItemsProcessed(state.iterations() * 47 * 47 * 47);
}
BENCHMARK(BM_BisectingAngles)->Unit(benchmark::kMillisecond);

}  // namespace
