// Integration of the current pattern between two points above a straight
// background through the two selected levels: the integral (trapezoids),
// its positive and negative parts, its error, the centroid, the maximum and
// the integral breadth, with the lines of the result window and of the
// results file.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "curvidex_params.h"

namespace curvidex_classic {

struct Integration_Result {
  int n = 0;
  float integral = 0.0f, positive = 0.0f, negative = 0.0f, error = 0.0f;
  float centroid = 0.0f, maximum = 0.0f, breadth = 0.0f;
  bool has_error = false;
  std::vector<std::string> window_lines;  // line 2 is the heading
  std::string file_line;                  // 5 F10.2 and 3 F15.2
};

// Points lo..hi of the current pattern, the background levels
// in Y(1..2) of slot nb_patterns + 1.  Reversed limits are swapped with
// their levels.  With raw data the error is the quadrature sum of the
// trapezoids' errors from the pattern's own sigmas (sqrt(|y|) without).
Integration_Result calcul_integration(curvidex_params& p, int& lo, int& hi);

}  // namespace curvidex_classic
