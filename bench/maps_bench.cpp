// Density peak search: a 128^3 grid of 500 independent Gaussian sites with
// all their images under Fm-3m.
#include <benchmark/benchmark.h>

#include <cmath>

#include "korv_maps_calculations.h"

namespace {

constexpr int kN = 128;

struct Setup {
  korv::Space_Group_Type group;
  korv::Cell_Type cell;
  korv::Array3<float> rho{kN, kN, kN, 0.0f};
};

const Setup& setup() {
  // The static local is filled on the first call only, so repeated runs of the benchmark share one
  // map, and building it stays outside the timed loop.
  static const Setup s = [] {
    Setup t;
    korv::Set_SpaceGroup("F m -3 m", t.group);
    korv::set_crystal_cell(korv::Vec3f{40.0f, 40.0f, 40.0f}, korv::Vec3f{90.0f, 90.0f, 90.0f}, t.cell);
    unsigned r = 2026;
    auto uniform = [&r] {
      r = r * 1664525u + 1013904223u;
      // The shift leaves 24 bits, which a float holds exactly, so the quotient stays below 1.
      return static_cast<float>(r >> 8) / 16777216.0f;
    };
    const float sigma = 1.2f;  // grid steps
    for (int site = 0; site < 500; ++site) {
      const korv::Vec3f c{uniform(), uniform(), uniform()};
      const float h = 1.0f + 9.0f * uniform();
      for (int o = 1; o <= t.group.Multiplicity; ++o) {
        const korv::Vec3f p = korv::applyso(t.group.SymOp(o), c);
        int g[3];
        // Zero-based index of the nearest grid node. Rounding can reach kN itself, as 0.999 * 128
        // = 127.9 gives 128; wrap_index below folds that, and the negative offsets, back into the
        // grid.
        for (int a = 0; a < 3; ++a) g[a] = static_cast<int>(std::lround(korv::reduce_unit(p(a + 1)) * kN));
        // The box of 7 x 7 x 7 nodes reaches 3 steps each way, where the Gaussian has fallen to
        // exp(-9 / 2.88), about 4 percent of its height.
        for (int dk = -3; dk <= 3; ++dk)
          for (int dj = -3; dj <= 3; ++dj)
            for (int di = -3; di <= 3; ++di) {
              const int i = korv::wrap_index(g[0] + di + 1, kN), j = korv::wrap_index(g[1] + dj + 1, kN),
                        k = korv::wrap_index(g[2] + dk + 1, kN);
              float d2 = 0.0f;
              const int gi[3] = {i, j, k};
              for (int a = 0; a < 3; ++a) {
                float d = static_cast<float>(gi[a] - 1) / kN - p(a + 1);
                // Takes the shortest distance across the cell boundary: a site at 0.99 and a node
                // at 0 differ by -0.99, which becomes 0.01, or 1.28 grid steps after the scaling.
                d -= std::nearbyint(d);
                d *= kN;
                d2 += d * d;
              }
              // The maximum, not a sum, keeps a site at height h when several operators map it
              // onto the same place, and makes the result independent of the order of sites.
              t.rho(i, j, k) = std::max(t.rho(i, j, k), h * std::exp(-d2 / (2.0f * sigma * sigma)));
            }
      }
    }
    return t;
  }();
  return s;
}

void BM_SearchDensityPeaks_128_Fm3m(benchmark::State& state) {
  const Setup& s = setup();
  korv::Array2<float> peaks(4, 500);
  int found = 0;
  for (auto _ : state) {
    // n carries the capacity of peaks in and the number found out, so it has to be set again for
    // each search.
    int n = 500;
    korv::Search_Density_Peaks(s.rho, s.group, s.cell, n, peaks);
    found = n;
    benchmark::DoNotOptimize(peaks.data());
  }
  state.counters["peaks"] = found;
}
BENCHMARK(BM_SearchDensityPeaks_128_Fm3m)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Isosurface mesh of a 256^3 grid holding one smooth blob, at three levels
// (closed surfaces of radius about 20, 30 and 40 grid steps).
void BM_IsosurfaceMesh_256_3Levels(benchmark::State& state) {
  constexpr int n = 256;
  static const korv::Array3<float> rho = [] {
    korv::Array3<float> r(n, n, n);
    for (int k = 1; k <= n; ++k)
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
          // The centre lies midway between nodes 128 and 129, which makes the blob symmetric in a
          // grid running from 1 to 256.
          const float dx = i - 128.5f, dy = j - 128.5f, dz = k - 128.5f;
          r(i, j, k) = std::exp(-(dx * dx + dy * dy + dz * dz) / (2.0f * 30.0f * 30.0f));
        }
    return r;
  }();
  const korv::Vec3i ng{{n, n, n}};
  // Each level is the density at a chosen radius, exp(-0.5 (r / 30)^2): r = 40, 30 and 20 give
  // about 0.41, 0.61 and 0.80, so the levels rise as the surfaces shrink.
  korv::Array1<float> levels{std::exp(-0.5f * (40.0f / 30.0f) * (40.0f / 30.0f)), std::exp(-0.5f),
                             std::exp(-0.5f * (20.0f / 30.0f) * (20.0f / 30.0f))};
  korv::Array1<int> counts(3);
  korv::Array2<float> points(4, korv::Max_Points);
  for (auto _ : state) {
    korv::Calculate_Isosurface_Mesh(rho, ng, 3, levels, "polygons", counts, points);
    benchmark::DoNotOptimize(points.data());
  }
  state.counters["points"] = counts(1) + counts(2) + counts(3);
}
BENCHMARK(BM_IsosurfaceMesh_256_3Levels)->Unit(benchmark::kMillisecond);

}  // namespace
