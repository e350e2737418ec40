// Segment clipping shared by the drawing and the vector hardcopy writers.
#pragma once

#include <algorithm>

namespace korv::gui::detail {

// The part of the segment p0 + t (dx, dy), 0 <= t <= 1, inside the box
// [xlo, xhi] x [ylo, yhi] (Liang and Barsky, ACM Trans. Graphics 3 (1984) 1):
// its parameters t0 <= t1, false when none of it is inside.
template <class T>
bool clip_parameters(T x0, T y0, T dx, T dy, T xlo, T xhi, T ylo, T yhi, T& t0, T& t1) {
  t0 = T(0);
  t1 = T(1);
  auto edge = [&](T p, T q) {
    if (p == T(0)) return q >= T(0);  // parallel to the edge: inside or not
    const T r = q / p;
    if (p < T(0)) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
    return true;
  };
  return edge(-dx, x0 - xlo) && edge(dx, xhi - x0) && edge(-dy, y0 - ylo) && edge(dy, yhi - y0);
}

}  // namespace korv::gui::detail
