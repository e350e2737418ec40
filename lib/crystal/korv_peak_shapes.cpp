/*
 * Blends a Gaussian and a Lorentzian of one shared width, statelessly.
 */
#include "korv_peak_shapes.h"

#include <cmath>

namespace korv {

float Pseudo_Voigt_Value(float x, const Vec<float, 2>& par) {
  const float h = par(1), eta = par(2);
  const float r = x * x / (h * h);
  // At x = h/2, r is 0.25 and both terms halve.
  return (1.0f - eta) * (0.93943727f / h) * std::exp(-2.7725887f * r) + eta * (0.63661975f / h) / (1.0f + 4.0f * r);
}

}  // namespace korv
