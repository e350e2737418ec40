// A small allocated curvidex state for the plot tests: a few pattern slots
// filled from tables.
#pragma once

#include <cmath>
#include <vector>

#include "curvidex_params.h"
#include "curvidex_settings.h"
#include "curvidex_store.h"

namespace curvidex_classic::plot_test_state {

inline curvidex_params small_state(int patterns = 4, int points = 2000, int reflections = 6000) {
  curvidex_params p;
  p.dims.Max_Patterns = patterns;
  p.dims.MaxPoints = points;
  p.dims.MaxRefl = reflections;
  allocate_arrays(p);
  init_param(p, [](const char*) { return std::string(); });
  p.store.sigY = Array2<float>(points, patterns, 0.0f);
  p.store.sigma = Array1<int>(patterns, 0);
  p.state.command.read_ok = true;
  for (int k = 1; k <= patterns; ++k) p.store.pattern_features(k) = Pattern_Features_Type{255, 0, 0.0f, 1, 1};
  return p;
}

// Pattern k (the next one when k > nb_patterns) from x and y.
inline void put_pattern(curvidex_params& p, int k, const std::vector<float>& x, const std::vector<float>& y) {
  for (size_t j = 0; j < x.size(); ++j) {
    p.store.X(static_cast<int>(j) + 1, k) = x[j];
    p.store.Y(static_cast<int>(j) + 1, k) = y[j];
  }
  p.store.nombre_de_points(k) = static_cast<int>(x.size());
  p.store.trace_pattern(k) = 1;
  if (k > p.state.selection.nb_patterns) p.state.selection.nb_patterns = k;
}

// Pattern k of n points from 5 to 165 degrees: a peak every 7 degrees over
// 200 counts, a repeating ripple of up to 22 counts and offset counts.
inline void put_peak_pattern(curvidex_params& p, int k, int n, float offset) {
  for (int j = 1; j <= n; ++j) {
    const float x = 5.0f + 160.0f * static_cast<float>(j - 1) / static_cast<float>(n - 1);
    p.store.X(j, k) = x;
    p.store.Y(j, k) = 200.0f + 1000.0f * std::exp(-std::pow(std::fmod(x, 7.0f) - 3.5f, 2.0f) * 20.0f) +
                      static_cast<float>((j * 37) % 23) + offset;
  }
  p.store.nombre_de_points(k) = n;
}

}  // namespace curvidex_classic::plot_test_state
