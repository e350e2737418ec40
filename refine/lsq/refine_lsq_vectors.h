// Moments given in spherical coordinates as components along crystal axes,
// and 3x3 transformations of positions and of differences of positions.
// Single precision, angles in degrees.
#pragma once

#include "korv_arrays.h"

namespace refine {

// rho, azimuth A (from x towards y), polar angle B (from z) to components
// along two axes of the x-y plane enclosing G (the first along x) and z:
// (rho cosA sinB - cotG rho sinA sinB, rho sinA sinB / sinG, rho cosB).
// sin G = 0 (to single precision) has no such axes: out is left unchanged and false returned.
bool Spherical_To_Cell_Components(float rho, float A, float B, float G, korv::Vec3f& out);

// out(i) = s(i) sum_j M(i,j) u(j), u = rho (sinB cosA, sinB sinA, cosB).
void Spherical_To_Crystal_Components(float rho, float A, float B, const korv::Mat3f& M,
                                     const korv::Vec3f& s, korv::Vec3f& out);

// out = M v + k t.
void Transform_Position(const korv::Mat3f& M, const korv::Vec3f& v, korv::Vec3f& out,
                        const korv::Vec3f& t, int k);

// b := M (b - a).
void Transform_Difference(const korv::Mat3f& M, const korv::Vec3f& a, korv::Vec3f& b);

}  // namespace refine
