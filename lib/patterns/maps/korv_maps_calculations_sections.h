// korv_maps_calculations: sections of a grid, the extended (closed) grid
// and contour segments of a 2-D grid.
#pragma once

#include "korv_arrays.h"
#include "korv_maps_calculations_records.h"

namespace korv {

// Plane of Rho sampled on np x nq points from (ua, va) to (ub, vb) by
// bilinear interpolation; axis 1: xy at z = layer, 2: yz at x = layer, 3: zx
// at y = layer (layer n + 1 is layer 1).  out must hold np x nq (np, nq >= 2).
void Get_Density_Section(const Array3<float>& Rho, const Vec3i& ngrid, int axis, int layer, const Vec<float, 4>& limits,
                         const Vec<int, 2>& points, Array2<float>& out);

// Rho over the box (x1, x2, y1, y2, z1, z2) on (nx+1)(ny+1)(nz+1) points,
// closed on every side; the unit box copies the grid and repeats plane 1.
// Limits of any value are brought into the cell by whole periods.
void Load_Extended_Grid(const Array3<float>& Rho, const Vec3i& ngrid, const Vec<float, 6>& limits, Array3<float>& out);

// Coordinate where the line through (c(p), h(p)) and (c(q), h(q)) is zero.
inline float Contour_Crossing(int p, int q, const float h[5], const float c[5]) {
  return (h[q] * c[p] - h[p] * c[q]) / (h[q] - h[p]);
}

// Segments of the contours z(1..nc) (increasing) of d(ilb..iub, jlb..jub) at
// abscissas x(ilb..iub) and ordinates y(jlb..jub), by CONREC (P. Bourke,
// Byte 12 (1987) 143).  Each segment appends two columns (x, y, k) to pts at
// npts + 1, npts + 2.  When pts is full the remaining segments are dropped
// and the error pair says how many.
void Calculate_Contour_Segments(const Array2<float>& d, int ilb, int iub, int jlb, int jub, const Array1<float>& x,
                                const Array1<float>& y, const Array1<float>& z, int nc, int& npts,
                                Array2<float>& pts);

}  // namespace korv
