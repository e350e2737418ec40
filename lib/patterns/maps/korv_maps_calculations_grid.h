// korv_maps_calculations: interpolation primitives and grid statistics.
#pragma once

#include "korv_arrays.h"
#include "korv_maps_calculations_records.h"

namespace korv {

// Largest, smallest and mean value and standard deviation of Rho (sums in
// double precision; SigmaV = 0 when the variance is 1e-4 or less).  Clears
// the error pair; an empty grid sets it ("Some dimension on Rho is zero")
// and leaves the results as they were.
void Get_Map_Statistics(const Array3<float>& Rho, float& MaxV, float& MinV, float& AveV, float& SigmaV);

// (1 - t) a + t b.
inline float Linear_Interpolation(float t, float a, float b) { return (1.0f - t) * a + t * b; }

// fab is the value at x = a, y = b of the unit square.
inline float Bilinear_Interpolation(float tx, float ty, float f00, float f01, float f10, float f11) {
  return f00 + tx * (f10 - f00) + ty * (f01 - f00) + tx * ty * (f11 - f10 - f01 + f00);
}

// fabc is the value at x = a, y = b, z = c of the unit cube.
inline float Trilinear_Interpolation(float tx, float ty, float tz, float f000, float f001, float f010, float f011,
                                     float f100, float f101, float f110, float f111) {
  const float c00 = Linear_Interpolation(tx, f000, f100);
  const float c01 = Linear_Interpolation(tx, f001, f101);
  const float c10 = Linear_Interpolation(tx, f010, f110);
  const float c11 = Linear_Interpolation(tx, f011, f111);
  const float c0 = Linear_Interpolation(ty, c00, c10);
  const float c1 = Linear_Interpolation(ty, c01, c11);
  return Linear_Interpolation(tz, c0, c1);
}

}  // namespace korv
