// A small allocated curvidex state for the plot tests: a few pattern slots
// filled from tables.
#pragma once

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

}  // namespace curvidex_classic::plot_test_state
