// korv_math_3d: small linear systems w u = t with integer coefficients and
// real right-hand sides, solved in a parametric form with at most one free
// parameter per variable:
//   u(k) = const_part(k) + param_coef(k) * u(param_index(k)),
// param_index(k) = 0 for a fixed variable (param_coef(k) = 0), = k for a free
// one (const_part(k) = 0, param_coef(k) = 1).
//
// Every solver clears the module error pair on entry and sets it when the
// system has no solution or needs two parameters in one variable; the outputs
// then hold the start values (const_part 0, param_coef 1, param_index 0).
#pragma once

#include "korv_arrays.h"

namespace korv {

void resolv_sist_1x2(const Vec<int, 2>& w, float t, Vec<float, 2>& const_part, Vec<float, 2>& param_coef,
                     Vec<int, 2>& param_index);
void resolv_sist_1x3(const Vec3i& w, float t, Vec3f& const_part, Vec3f& param_coef, Vec3i& param_index);
void resolv_sist_2x2(const Mat<int, 2, 2>& w, const Vec<float, 2>& t, Vec<float, 2>& const_part,
                     Vec<float, 2>& param_coef, Vec<int, 2>& param_index);
void resolv_sist_2x3(const Mat<int, 2, 3>& w, const Vec<float, 2>& t, Vec3f& const_part, Vec3f& param_coef,
                     Vec3i& param_index);
void resolv_sist_3x3(const Mat3i& w, const Vec3f& t, Vec3f& const_part, Vec3f& param_coef, Vec3i& param_index);

}  // namespace korv
