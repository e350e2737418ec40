/*
 * Resamples a periodic density grid by interpolation, either as a plane or as a closed block, and
 * turns a 2-D grid into contour line segments. Both resampling routines first bring a coordinate
 * into the unit cell, then let cell_of name the two bracketing grid elements and the fraction
 * between them, so that interpolation also works across the cell face. The contour routine stands
 * apart: it takes a plain 2-D array with its own axes and levels. Callers allocate the output
 * arrays, and writing is clipped to their size; only the contour routine reports lost output,
 * through the module's error pair.
 */
#include "korv_maps_calculations_sections.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "korv_io_format.h"
#include "korv_maps_calculations_grid.h"

namespace korv {
namespace {

// Cell of coordinate u in [0, 1] on n steps: (ic - 1)/n < u <= ic/n, ic = 1
// for u at or below eps; t is the fraction inside the cell.
void cell_of(float u, int n, float eps, int& ic, int& inext, float& t) {
  if (u <= eps) {
    ic = 1;
  } else {
    // Because of the ceiling, a grid point is the upper end of its cell: u = 0.5 with n = 4 gives
    // ic = 2 and t = 1, which selects element 3, the one stored for 0.5. The clamp keeps ic a
    // valid index if rounding carries the product past n.
    ic = static_cast<int>(std::ceil(u * static_cast<float>(n)));
    ic = std::clamp(ic, 1, n);
  }
  // The last cell closes on element 1, since the plane at coordinate 1 is not stored.
  inext = ic == n ? 1 : ic + 1;
  t = (u - static_cast<float>(ic - 1) / static_cast<float>(n)) * static_cast<float>(n);
}

// A limit-box coordinate brought into [0, 1]: near 0 or 1 snaps there, else
// whole periods are removed.
float into_cell(float x) {
  if (std::fabs(x) <= 1.0e-5f) return 0.0f;
  // Returning 1 rather than 0 is harmless: cell_of then gives cell n with t = 1, whose upper
  // neighbour is element 1.
  if (std::fabs(x - 1.0f) <= 1.0e-5f) return 1.0f;
  return x - std::floor(x);
}

}  // namespace

void Get_Density_Section(const Array3<float>& Rho, const Vec3i& ngrid, int axis, int layer, const Vec<float, 4>& limits,
                         const Vec<int, 2>& points, Array2<float>& out) {
  const int nx = ngrid(1), ny = ngrid(2), nz = ngrid(3);
  int nu = nx, nv = ny, nl = nz;
  // The in-plane axes follow cyclic order, so u and v are y, z for axis 2 and z, x for axis 3. The
  // lambda below must use the same assignment. Any other axis value is handled as 1.
  if (axis == 2) {
    nu = ny;
    nv = nz;
    nl = nx;
  } else if (axis == 3) {
    nu = nz;
    nv = nx;
    nl = ny;
  }
  // Clearing comes before the checks, so an early return leaves zeros, as do elements beyond np
  // and nq. Fewer than two points per side would make the step divide by zero.
  out.fill(0.0f);
  const int np = std::min(points(1), out.rows());
  const int nq = std::min(points(2), out.cols());
  if (np < 2 || nq < 2 || nu < 1 || nv < 1 || nl < 1) return;
  // With nl = 4, layer 5 gives 5 % 5 = 0 and so layer 1; zero and negative layers also end at 1.
  int l = layer % (nl + 1);
  if (l <= 0) l = 1;
  l = std::min(l, nl);
  auto at = [&](int iu, int iv) {
    if (axis == 2) return Rho(l, iu, iv);
    if (axis == 3) return Rho(iv, l, iu);
    return Rho(iu, iv, l);
  };
  const float ua = limits(1), va = limits(2), ub = limits(3), vb = limits(4);
  for (int p = 1; p <= np; ++p) {
    const float u = reduce_unit(ua + static_cast<float>(p - 1) * (ub - ua) / static_cast<float>(np - 1));
    int iu, iu1;
    float tu;
    cell_of(u, nu, 1.0e-4f, iu, iu1, tu);
    for (int q = 1; q <= nq; ++q) {
      const float v = reduce_unit(va + static_cast<float>(q - 1) * (vb - va) / static_cast<float>(nq - 1));
      int iv, iv1;
      float tv;
      cell_of(v, nv, 1.0e-4f, iv, iv1, tv);
      // Corner values are passed with the v neighbour changing first; tu and tv must keep matching
      // that order.
      out(p, q) = Bilinear_Interpolation(tu, tv, at(iu, iv), at(iu, iv1), at(iu1, iv), at(iu1, iv1));
    }
  }
}

void Load_Extended_Grid(const Array3<float>& Rho, const Vec3i& ngrid, const Vec<float, 6>& limits, Array3<float>& out) {
  const int nx = ngrid(1), ny = ngrid(2), nz = ngrid(3);
  if (nx < 1 || ny < 1 || nz < 1) return;
  const int ex = std::min(nx + 1, out.extent(1));
  const int ey = std::min(ny + 1, out.extent(2));
  const int ez = std::min(nz + 1, out.extent(3));
  const float eps = 1.0e-5f;
  // The unit box is copied without interpolation, so its values equal the grid's exactly.
  const bool unit = std::fabs(limits(1)) <= eps && std::fabs(limits(3)) <= eps && std::fabs(limits(5)) <= eps &&
                    std::fabs(limits(2) - 1.0f) <= eps && std::fabs(limits(4) - 1.0f) <= eps &&
                    std::fabs(limits(6) - 1.0f) <= eps;
  if (unit) {
    for (int k = 1; k <= ez; ++k) {
      for (int j = 1; j <= ey; ++j) {
        for (int i = 1; i <= ex; ++i) out(i, j, k) = Rho(wrap_index(i, nx), wrap_index(j, ny), wrap_index(k, nz));
      }
    }
    return;
  }
  // The box side, not the cell, is split into nx steps. For nx = 6 and limits 0.5 to 1.5 the first
  // point is x = 0.5, giving ic = 3 and tx = 1, hence element 4.
  const float stx = std::fabs(limits(2) - limits(1)) / static_cast<float>(nx);
  const float sty = std::fabs(limits(4) - limits(3)) / static_cast<float>(ny);
  const float stz = std::fabs(limits(6) - limits(5)) / static_cast<float>(nz);
  for (int i = 1; i <= ex; ++i) {
    const float x = into_cell(limits(1) + static_cast<float>(i - 1) * stx);
    int ic, ic1;
    float tx;
    cell_of(x, nx, eps, ic, ic1, tx);
    // Rounding can push a grid point just past its cell's upper end into the next cell, with a
    // tiny fraction instead of 1. Zeroing it returns the same grid value without a trace of the
    // neighbour.
    if (std::fabs(tx) <= eps) tx = 0.0f;
    for (int j = 1; j <= ey; ++j) {
      const float y = into_cell(limits(3) + static_cast<float>(j - 1) * sty);
      int jc, jc1;
      float ty;
      cell_of(y, ny, eps, jc, jc1, ty);
      if (std::fabs(ty) <= eps) ty = 0.0f;
      for (int k = 1; k <= ez; ++k) {
        const float z = into_cell(limits(5) + static_cast<float>(k - 1) * stz);
        int kc, kc1;
        float tz;
        cell_of(z, nz, eps, kc, kc1, tz);
        if (std::fabs(tz) <= eps) tz = 0.0f;
        out(i, j, k) = Trilinear_Interpolation(tx, ty, tz, Rho(ic, jc, kc), Rho(ic, jc, kc1), Rho(ic, jc1, kc),
                                               Rho(ic, jc1, kc1), Rho(ic1, jc, kc), Rho(ic1, jc, kc1),
                                               Rho(ic1, jc1, kc), Rho(ic1, jc1, kc1));
      }
    }
  }
}

void Calculate_Contour_Segments(const Array2<float>& d, int ilb, int iub, int jlb, int jub, const Array1<float>& x,
                                const Array1<float>& y, const Array1<float>& z, int nc, int& npts,
                                Array2<float>& pts) {
  // castab(s1, s2, s3), indices -1..1, first fastest.
  static constexpr int castab[27] = {0, 0, 9, 0, 1, 5, 7, 4, 8, 0, 3, 6, 2, 3, 2, 6, 3, 0, 8, 4, 7, 5, 1, 0, 9, 0, 0};
  // Three rows are needed for x, y and level number; with fewer, every segment counts as dropped.
  const int capacity = pts.rows() >= 3 ? pts.cols() : 0;
  int dropped = 0;
  // d, x and y are indexed from their lower bounds: element (i, j) of the
  // caller's grid is d(i - ilb + 1, j - jlb + 1).
  auto dv = [&](int i, int j) { return d(i - ilb + 1, j - jlb + 1); };
  auto xv = [&](int i) { return x(i - ilb + 1); };
  auto yv = [&](int j) { return y(j - jlb + 1); };
  if (nc < 1) return;
  for (int j = jub - 1; j >= jlb; --j) {
    for (int i = ilb; i <= iub - 1; ++i) {
      const float v1 = dv(i, j), v2 = dv(i + 1, j), v3 = dv(i + 1, j + 1), v4 = dv(i, j + 1);
      const float dmin = std::min(std::min(v1, v2), std::min(v3, v4));
      const float dmax = std::max(std::max(v1, v2), std::max(v3, v4));
      // Testing only the first and last level relies on z being in increasing order.
      if (dmax < z(1) || dmin > z(nc)) continue;
      for (int k = 1; k <= nc; ++k) {
        if (z(k) < dmin || z(k) > dmax) continue;
        float h[5], xh[5], yh[5];
        int sh[5];
        h[1] = v1 - z(k);
        h[2] = v2 - z(k);
        h[3] = v3 - z(k);
        h[4] = v4 - z(k);
        xh[1] = xv(i);
        xh[2] = xv(i + 1);
        xh[3] = xv(i + 1);
        xh[4] = xv(i);
        yh[1] = yv(j);
        yh[2] = yv(j);
        yh[3] = yv(j + 1);
        yh[4] = yv(j + 1);
        // The box is split into four triangles meeting at its centre, whose height is the mean of
        // the corners. Within a triangle the surface is flat, so a level crosses it in at most one
        // straight piece, and saddle-shaped boxes need no special case.
        h[0] = 0.25f * (h[1] + h[2] + h[3] + h[4]);
        xh[0] = 0.5f * (xv(i) + xv(i + 1));
        yh[0] = 0.5f * (yv(j) + yv(j + 1));
        for (int m = 0; m <= 4; ++m) sh[m] = h[m] > 0.0f ? 1 : (h[m] < 0.0f ? -1 : 0);
        for (int m = 1; m <= 4; ++m) {
          const int m1 = m, m2 = 0, m3 = m == 4 ? 1 : m + 1;
          // The three signs form a base-3 index. Corners 0, 1, 1, 0 at level 0.25 give the first
          // triangle signs -, +, +, so the index is 0 + 6 + 18 = 24 and the case 9: the line cuts
          // sides m3-m1 and m1-m2. Reversing all signs selects the same case.
          const int cs = castab[(sh[m1] + 1) + 3 * (sh[m2] + 1) + 9 * (sh[m3] + 1)];
          if (cs == 0) continue;
          float xa = 0, ya = 0, xb = 0, yb = 0;
          // The table asks for a crossing only on sides whose ends have opposite signs, so the
          // divisor in Contour_Crossing is not zero.
          auto cross = [&](int p, int q, float& cx, float& cy) {
            cx = Contour_Crossing(p, q, h, xh);
            cy = Contour_Crossing(p, q, h, yh);
          };
          switch (cs) {
            case 1: xa = xh[m1]; ya = yh[m1]; xb = xh[m2]; yb = yh[m2]; break;
            case 2: xa = xh[m2]; ya = yh[m2]; xb = xh[m3]; yb = yh[m3]; break;
            case 3: xa = xh[m3]; ya = yh[m3]; xb = xh[m1]; yb = yh[m1]; break;
            case 4: xa = xh[m1]; ya = yh[m1]; cross(m2, m3, xb, yb); break;
            case 5: xa = xh[m2]; ya = yh[m2]; cross(m3, m1, xb, yb); break;
            case 6: xa = xh[m3]; ya = yh[m3]; cross(m1, m2, xb, yb); break;
            case 7: cross(m1, m2, xa, ya); cross(m2, m3, xb, yb); break;
            case 8: cross(m2, m3, xa, ya); cross(m3, m1, xb, yb); break;
            case 9: cross(m3, m1, xa, ya); cross(m1, m2, xb, yb); break;
            default: break;
          }
          // A segment is stored whole or not at all. The scan goes on when storage is full, so
          // that the final count covers all lost segments.
          if (npts + 2 > capacity) {
            ++dropped;
            continue;
          }
          pts(1, npts + 1) = xa;
          pts(2, npts + 1) = ya;
          pts(3, npts + 1) = static_cast<float>(k);
          pts(1, npts + 2) = xb;
          pts(2, npts + 2) = yb;
          pts(3, npts + 2) = static_cast<float>(k);
          npts += 2;
        }
      }
    }
  }
  if (dropped > 0) {
    set_maps_error(io::fmt("(a,i9,a,i9,a)", "Contour segments: ", dropped, " segments dropped, storage of ", capacity,
                           " points is full"));
  }
}

}  // namespace korv
