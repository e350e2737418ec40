/*
 * Turns a periodic density grid into a two-dimensional section and reads interpolated values back
 * from it. Rho holds one period; Build_Extended_Map copies or resamples it into Rho_Ext, which has
 * one more point per axis, so arrays, limits and steps must be set first. Build_Section then sums
 * layers of Rho_Ext directly, resamples Rho on a Cartesian box when the in-plane cell axes are not
 * at right angles, or samples Rho on a free plane. All three paths add into a zeroed Section, and
 * Section_Value_At relies on the geometry Build_Section leaves in the view. Map and section
 * indices start at 1.
 */
#include "densiview_map.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace densiview {

// Shared state of the program; in this file only the Build_Section without arguments touches these
// two, the other functions work on what they are passed.
Map_Data Map;
Map_View View;

namespace {

constexpr float Big = 3.4028235e38f;
constexpr double Deg = 3.14159265358979323846 / 180.0;

// Grid cell of a periodic coordinate t on n divisions: lower and upper grid
// index (1 .. n, index n+1 taken as 1) and the fraction within the cell.
// A point within 1e-4 of a cell's lower bound belongs to that cell.
struct Grid_Cell {
  int lo = 1, hi = 1;
  float frac = 0.0f;
};

// Brings t into one period: -0.25 becomes 0.75. Values within Map_Eps of either end become exactly
// 0, so rounding noise cannot put a point in the last cell when it belongs on the first grid
// point.
float Reduce_Periodic(float t) {
  if (std::fabs(t) <= Map_Eps || std::fabs(t - 1.0f) <= Map_Eps) return 0.0f;
  t -= std::floor(t);
  if (t >= 1.0f - Map_Eps) t = 0.0f;
  return t;
}

Grid_Cell Find_Cell(float t, int n) {
  Grid_Cell c;
  if (n <= 0) return c;
  const float s = 1.0f / static_cast<float>(n);
  // Adding Map_Eps before the floor keeps a point that rounding left just under a grid line in the
  // upper cell; its fraction then comes out slightly negative and is set to 0 below.
  int e = static_cast<int>(std::floor((t + Map_Eps) / s));  // 0-based cell
  e = std::clamp(e, 0, n);
  c.frac = (t - static_cast<float>(e) * s) / s;
  if (c.frac <= Map_Eps) c.frac = 0.0f;
  // The modulo closes the period. With n = 4 and t = 0.875, e is 3 and the fraction 0.5, so lo is
  // 4 and hi wraps to 1. A t rounded up to 1 gives e = n, which wraps to lo = 1.
  c.lo = e % n + 1;
  c.hi = (e + 1) % n + 1;
  return c;
}

float Snap_Zero(float v) { return std::fabs(v) <= Map_Eps ? 0.0f : v; }

korv::Vec3f Times(const korv::Mat3f& m, korv::Vec3f x) {
  korv::Vec3f r{};
  for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * x(1) + m(i, 2) * x(2) + m(i, 3) * x(3);
  return r;
}

// Horizontal, vertical and depth axes (1 x, 2 y, 3 z) of a view direction.
korv::Vec3i Section_Axes(int view_dir) {
  switch (view_dir) {
    case 2: return korv::Vec3i{{2, 3, 1}};
    case 3: return korv::Vec3i{{3, 1, 2}};
    default: return korv::Vec3i{{1, 2, 3}};
  }
}

// Filters a layer's value before it is added, so a positive-only sum keeps positive contributions
// even where other layers are negative. Zero counts as positive, and with no flag set nothing is
// added.
bool Summed(const Map_View& view, float v) {
  return view.Sum_All || (view.Sum_Positive && v >= 0.0f) || (view.Sum_Negative && v < 0.0f);
}

// Layer value of Rho_Ext at section point (i, j) and layer l.
float Layer_Value(const Map_Data& map, int dir, int i, int j, int l) {
  switch (dir) {
    case 2: return map.Rho_Ext(l, i, j);
    case 3: return map.Rho_Ext(j, l, i);
    default: return map.Rho_Ext(i, j, l);
  }
}

}  // namespace

// Arrays that already have the right shape are kept with their contents. If either allocation
// fails both are emptied, so no half-allocated pair remains; error is set here but not cleared on
// success.
void Allocate_Density_Arrays(Map_Data& map) {
  const int nx = std::max(map.Ngrid(1), 0), ny = std::max(map.Ngrid(2), 0), nz = std::max(map.Ngrid(3), 0);
  try {
    if (map.Rho.extent(1) != nx || map.Rho.extent(2) != ny || map.Rho.extent(3) != nz || map.Rho.empty())
      map.Rho = korv::Array3<float>(nx, ny, nz);
    if (map.Rho_Ext.extent(1) != nx + 1 || map.Rho_Ext.extent(2) != ny + 1 || map.Rho_Ext.extent(3) != nz + 1)
      map.Rho_Ext = korv::Array3<float>(nx + 1, ny + 1, nz + 1);
  } catch (const std::bad_alloc&) {
    map.Rho = {};
    map.Rho_Ext = {};
    map.error = true;
  } catch (const std::length_error&) {
    map.Rho = {};
    map.Rho_Ext = {};
    map.error = true;
  }
}

// Step is one grid division, 0.25 for 4 divisions; an axis without divisions gets 1 to avoid
// dividing by zero.
void Whole_Cell_Limits(Map_Data& map) {
  for (int a = 1; a <= 3; ++a) {
    map.Map_Lim(1, a) = 0.0f;
    map.Map_Lim(2, a) = 1.0f;
    map.Map_Step(a) = map.Ngrid(a) > 0 ? 1.0f / static_cast<float>(map.Ngrid(a)) : 1.0f;
  }
}

// Takes fractional coordinates of any period. Rho must hold data, since an empty grid still yields
// cell index 1 here; the callers in this file test for that first.
float Interpolate_Rho(const Map_Data& map, korv::Vec3f x) {
  const Grid_Cell cx = Find_Cell(Reduce_Periodic(x(1)), map.Ngrid(1));
  const Grid_Cell cy = Find_Cell(Reduce_Periodic(x(2)), map.Ngrid(2));
  const Grid_Cell cz = Find_Cell(Reduce_Periodic(x(3)), map.Ngrid(3));
  const korv::Array3<float>& r = map.Rho;
  const float fx = cx.frac, fy = cy.frac, fz = cz.frac;
  // Trilinear interpolation over the eight corners of the cell.
  const float c00 = r(cx.lo, cy.lo, cz.lo) * (1 - fx) + r(cx.hi, cy.lo, cz.lo) * fx;
  const float c10 = r(cx.lo, cy.hi, cz.lo) * (1 - fx) + r(cx.hi, cy.hi, cz.lo) * fx;
  const float c01 = r(cx.lo, cy.lo, cz.hi) * (1 - fx) + r(cx.hi, cy.lo, cz.hi) * fx;
  const float c11 = r(cx.lo, cy.hi, cz.hi) * (1 - fx) + r(cx.hi, cy.hi, cz.hi) * fx;
  const float c0 = c00 * (1 - fy) + c10 * fy;
  const float c1 = c01 * (1 - fy) + c11 * fy;
  return c0 * (1 - fz) + c1 * fz;
}

void Build_Extended_Map(Map_Data& map) {
  const int nx = map.Ngrid(1), ny = map.Ngrid(2), nz = map.Ngrid(3);
  // Whole-cell limits allow an exact copy in which point n + 1 repeats point 1. Other limits need
  // interpolation at each point, which depends on Map_Step matching those limits.
  bool whole = true;
  for (int a = 1; a <= 3; ++a)
    whole = whole && std::fabs(map.Map_Lim(1, a)) <= Map_Eps && std::fabs(map.Map_Lim(2, a) - 1.0f) <= Map_Eps;
  if (nx > 0 && ny > 0 && nz > 0 && !map.Rho.empty() && !map.Rho_Ext.empty()) {
    for (int k = 1; k <= nz + 1; ++k)
      for (int j = 1; j <= ny + 1; ++j)
        for (int i = 1; i <= nx + 1; ++i) {
          if (whole) {
            map.Rho_Ext(i, j, k) = map.Rho(i > nx ? 1 : i, j > ny ? 1 : j, k > nz ? 1 : k);
          } else {
            korv::Vec3f p{{map.Map_Lim(1, 1) + static_cast<float>(i - 1) * map.Map_Step(1),
                           map.Map_Lim(1, 2) + static_cast<float>(j - 1) * map.Map_Step(2),
                           map.Map_Lim(1, 3) + static_cast<float>(k - 1) * map.Map_Step(3)}};
            map.Rho_Ext(i, j, k) = Interpolate_Rho(map, p);
          }
        }
  }
  // The reversed start values let the first density replace both. If Rho_Ext is empty they stay as
  // they are, leaving the minimum above the maximum.
  map.Rho_Min = Big;
  map.Rho_Max = -Big;
  const float* d = map.Rho_Ext.data();
  for (size_t n = 0; n < map.Rho_Ext.size(); ++n) {
    map.Rho_Min = std::min(map.Rho_Min, d[n]);
    map.Rho_Max = std::max(map.Rho_Max, d[n]);
  }
  // Each entry belongs to a view direction and tests the angle between its two in-plane axes:
  // direction 1 shows x against y, hence the third cell angle.
  map.Oblique(1) = std::fabs(map.Cell.cell_ang(3) - 90.0f) > Map_Eps;
  map.Oblique(2) = std::fabs(map.Cell.cell_ang(1) - 90.0f) > Map_Eps;
  map.Oblique(3) = std::fabs(map.Cell.cell_ang(2) - 90.0f) > Map_Eps;
}

// Picks the nearest layer, not the one below: depth 0.6 with lower 0 and step 0.25 gives 2.4,
// rounds to 2 and returns layer 3. The result stays within 1 to n + 1, the layers Rho_Ext has.
int Depth_Layer(float depth, float lower, float step, int n) {
  if (step <= 0.0f) return 1;
  const long l = std::lround((depth - lower) / step) + 1;
  return static_cast<int>(std::clamp<long>(l, 1, std::max(n, 0) + 1));
}

// Snapping residues of the matrix product to 0 keeps coordinates that should coincide with an axis
// exactly on it.
korv::Vec3f Frac_To_Cart(const korv::Cell_Type& cell, korv::Vec3f x) {
  korv::Vec3f r = Times(cell.Cr_Orth_cel, x);
  for (int i = 1; i <= 3; ++i) r(i) = Snap_Zero(r(i));
  return r;
}

korv::Vec3f Cart_To_Frac(const korv::Cell_Type& cell, korv::Vec3f x) {
  korv::Vec3f r = Times(cell.Orth_Cr_cel, x);
  for (int i = 1; i <= 3; ++i) r(i) = Snap_Zero(r(i));
  return r;
}

// Equals Rotate_About_Z by Plane_Phi followed by Rotate_About_Y by Plane_Theta; the third result
// is the height along the plane normal. With theta 90 and phi 0, (x, y, z) becomes (-z, y, x).
korv::Vec3f Cart_To_Plane(const Map_View& view, korv::Vec3f x) {
  const double ct = std::cos(view.Plane_Theta * Deg), st = std::sin(view.Plane_Theta * Deg);
  const double cp = std::cos(view.Plane_Phi * Deg), sp = std::sin(view.Plane_Phi * Deg);
  const double xp = x(1) * cp + x(2) * sp;
  return korv::Vec3f{{static_cast<float>(xp * ct - x(3) * st), static_cast<float>(-x(1) * sp + x(2) * cp),
                      static_cast<float>(xp * st + x(3) * ct)}};
}

// Exact inverse of Cart_To_Plane, using the transposed rotation; a sign changed in one must be
// changed in the other.
korv::Vec3f Plane_To_Cart(const Map_View& view, korv::Vec3f p) {
  const double ct = std::cos(view.Plane_Theta * Deg), st = std::sin(view.Plane_Theta * Deg);
  const double cp = std::cos(view.Plane_Phi * Deg), sp = std::sin(view.Plane_Phi * Deg);
  const double t = p(1) * ct + p(3) * st;
  return korv::Vec3f{{static_cast<float>(t * cp - p(2) * sp), static_cast<float>(t * sp + p(2) * cp),
                      static_cast<float>(-p(1) * st + p(3) * ct)}};
}

// This and the next two turn the axes rather than the point, with the angle in degrees: 90 about x
// takes (0, 1, 0) to (0, 0, -1).
korv::Vec3f Rotate_About_X(korv::Vec3f x, float angle) {
  const double c = std::cos(angle * Deg), s = std::sin(angle * Deg);
  return korv::Vec3f{{x(1), static_cast<float>(x(2) * c + x(3) * s), static_cast<float>(-x(2) * s + x(3) * c)}};
}

korv::Vec3f Rotate_About_Y(korv::Vec3f x, float angle) {
  const double c = std::cos(angle * Deg), s = std::sin(angle * Deg);
  return korv::Vec3f{{static_cast<float>(x(1) * c - x(3) * s), x(2), static_cast<float>(x(1) * s + x(3) * c)}};
}

korv::Vec3f Rotate_About_Z(korv::Vec3f x, float angle) {
  const double c = std::cos(angle * Deg), s = std::sin(angle * Deg);
  return korv::Vec3f{{static_cast<float>(x(1) * c + x(2) * s), static_cast<float>(-x(1) * s + x(2) * c), x(3)}};
}

// Adds one layer to Section, which must already be sized and zeroed, with the Sec and Box fields
// filled in by Build_Section.
void Add_Oblique_Layer(const Map_Data& map, Map_View& view, int layer) {
  const korv::Vec3i ax = Section_Axes(view.View_Dir);
  const int nd = map.Ngrid(ax(3));
  if (nd <= 0 || map.Rho.empty()) return;
  // Rho has no repeated end layer, so layer nd + 1 reads layer 1. The depth below still uses the
  // unwrapped number, keeping the layer's position at the far end.
  const int l = layer > nd ? layer - nd : std::max(layer, 1);
  // Cartesian depth of the layer: that of the first corner at its depth.
  korv::Vec3f f{};
  f(ax(1)) = view.Sec_H(1);
  f(ax(2)) = view.Sec_V(1);
  f(ax(3)) = view.Sec_D(1) + static_cast<float>(layer - 1) * view.Sec_Step(3);
  const float depth = Frac_To_Cart(map.Cell, f)(ax(3));
  const int nh = map.Ngrid(ax(1)), nv = map.Ngrid(ax(2));
  const int mh = view.Section.extent(1), mv = view.Section.extent(2);
  for (int j = 1; j <= mv; ++j)
    for (int i = 1; i <= mh; ++i) {
      korv::Vec3f c{};
      c(ax(1)) = view.Box_Lo(1) + static_cast<float>(i - 1) * view.Box_Step(1);
      c(ax(2)) = view.Box_Lo(2) + static_cast<float>(j - 1) * view.Box_Step(2);
      c(ax(3)) = depth;
      const korv::Vec3f x = Cart_To_Frac(map.Cell, c);
      // The shift by 10 does not alter the result beyond rounding, as floor alone also handles
      // negatives: -0.3 gives 0.7. A result just under 1 is left for Find_Cell to wrap.
      const float th = x(ax(1)) + 10.0f - std::floor(x(ax(1)) + 10.0f);
      const float tv = x(ax(2)) + 10.0f - std::floor(x(ax(2)) + 10.0f);
      const Grid_Cell ch = Find_Cell(th, nh), cv = Find_Cell(tv, nv);
      // Bilinear interpolation within the layer of the periodic grid.
      korv::Vec3i p00{}, p10{}, p01{}, p11{};
      p00(ax(1)) = ch.lo; p00(ax(2)) = cv.lo; p00(ax(3)) = l;
      p10 = p00; p10(ax(1)) = ch.hi;
      p01 = p00; p01(ax(2)) = cv.hi;
      p11 = p10; p11(ax(2)) = cv.hi;
      const auto r = [&](const korv::Vec3i& p) { return map.Rho(p(1), p(2), p(3)); };
      const float v = (r(p00) * (1 - ch.frac) + r(p10) * ch.frac) * (1 - cv.frac) +
                      (r(p01) * (1 - ch.frac) + r(p11) * ch.frac) * cv.frac;
      if (Summed(view, v)) view.Section(i, j) += v;
    }
}

void Sample_Plane_Section(const Map_Data& map, Map_View& view) {
  if (map.Rho.empty()) return;
  // Without layer adding, top equals the start height and the step of 1 overshoots it, so the
  // height loop runs once.
  float h0 = view.Plane_Height, top = view.Plane_Height, dh = 1.0f;
  if (view.Adding_Layers) {
    h0 = view.Plane_Height - std::fabs(view.Add_Low);
    top = view.Plane_Height + std::fabs(view.Add_High);
    // Ten steps give eleven heights: plane height 2 with 1 on either side samples 1.0, 1.2 and so
    // on to 3.0. A range of no thickness falls back to a single height.
    dh = (top - h0) / 10.0f;
    if (dh <= Map_Eps) dh = 1.0f;
  }
  const int n = Plane_Points_Per_Side;
  float du = std::fabs(view.Plane_U(2) - view.Plane_U(1)) / static_cast<float>(n - 1);
  float dv = std::fabs(view.Plane_V(2) - view.Plane_V(1)) / static_cast<float>(n - 1);
  if (du <= Map_Eps) du = 1.0f;
  if (dv <= Map_Eps) dv = 1.0f;
  for (int h = 0; h <= 10; ++h) {
    const float w = h0 + static_cast<float>(h) * dh;
    // The tolerance keeps the last height when accumulated rounding puts it a little above top.
    if (w > top + Map_Eps) break;
    for (int k = 1; k <= n; ++k)
      for (int i = 1; i <= n; ++i) {
        const korv::Vec3f p{{view.Plane_U(1) + static_cast<float>(i - 1) * du,
                             view.Plane_V(1) + static_cast<float>(k - 1) * dv, w}};
        const korv::Vec3f x = Cart_To_Frac(map.Cell, Plane_To_Cart(view, p));
        view.Section(i, k) += Interpolate_Rho(map, x);
      }
  }
}

void Build_Section(const Map_Data& map, Map_View& view) {
  const korv::Vec3i ax = Section_Axes(view.View_Dir);
  const int dir = std::clamp(view.View_Dir, 1, 3);
  const bool oblique = !view.Plane_Mode && map.Oblique(dir);
  // Tells Section_Value_At to use the Box grid instead of the Sec grid.
  view.Resampled = oblique;
  if (!view.Plane_Mode) {
    view.Sec_H = {{map.Map_Lim(1, ax(1)), map.Map_Lim(2, ax(1))}};
    view.Sec_V = {{map.Map_Lim(1, ax(2)), map.Map_Lim(2, ax(2))}};
    view.Sec_D = {{map.Map_Lim(1, ax(3)), map.Map_Lim(2, ax(3))}};
    for (int a = 1; a <= 3; ++a) {
      const int n = std::max(map.Ngrid(ax(a)), 1);
      view.Sec_Step(a) = std::fabs(map.Map_Lim(2, ax(a)) - map.Map_Lim(1, ax(a))) / static_cast<float>(n);
    }
    // Recomputed from Ngrid on each call, because an oblique build ends by storing the finer
    // resampled size in these fields.
    view.N_H = map.Ngrid(ax(1)) + 1;
    view.N_V = map.Ngrid(ax(2)) + 1;
  }
  if (oblique) {
    const float depth = view.Sec_D(1) + static_cast<float>(view.Layer(dir) - 1) * view.Sec_Step(3);
    // Corners go round the outline, so 1 to 2 and 3 to 4 run along the vertical cell axis, 2 to 3
    // and 4 to 1 along the horizontal one.
    const float hs[4] = {view.Sec_H(1), view.Sec_H(1), view.Sec_H(2), view.Sec_H(2)};
    const float vs[4] = {view.Sec_V(1), view.Sec_V(2), view.Sec_V(2), view.Sec_V(1)};
    for (int c = 1; c <= 4; ++c) {
      korv::Vec3f f{};
      f(ax(1)) = hs[c - 1];
      f(ax(2)) = vs[c - 1];
      f(ax(3)) = depth;
      const korv::Vec3f x = Frac_To_Cart(map.Cell, f);
      view.Corner(1, c) = x(ax(1));
      view.Corner(2, c) = x(ax(2));
    }
    for (int a = 1; a <= 2; ++a) {
      view.Box_Lo(a) = std::min({view.Corner(a, 1), view.Corner(a, 2), view.Corner(a, 3), view.Corner(a, 4)});
      view.Box_Hi(a) = std::max({view.Corner(a, 1), view.Corner(a, 2), view.Corner(a, 3), view.Corner(a, 4)});
    }
    // 2 means the edge along the horizontal cell axis is level on screen, 1 that the other edge is
    // upright, 0 neither; level is tested first.
    view.Edge_Flag = std::fabs(view.Corner(2, 1) - view.Corner(2, 4)) <= Map_Eps   ? 2
                     : std::fabs(view.Corner(1, 1) - view.Corner(1, 2)) <= Map_Eps ? 1
                                                                                  : 0;
    // Resampling doubles the intervals: 4 divisions give N_H = 5, so 8 intervals and the 9 points
    // allocated for Section below.
    const int dh = 2 * view.N_H - 2, dv = 2 * view.N_V - 2;
    view.Box_Step(1) = dh > 0 ? std::fabs(view.Box_Hi(1) - view.Box_Lo(1)) / static_cast<float>(dh) : 1.0f;
    view.Box_Step(2) = dv > 0 ? std::fabs(view.Box_Hi(2) - view.Box_Lo(2)) / static_cast<float>(dv) : 1.0f;
  } else if (view.Plane_Mode) {
    view.Corner(1, 1) = view.Plane_U(1); view.Corner(2, 1) = view.Plane_V(1);
    view.Corner(1, 2) = view.Plane_U(1); view.Corner(2, 2) = view.Plane_V(2);
    view.Corner(1, 3) = view.Plane_U(2); view.Corner(2, 3) = view.Plane_V(2);
    view.Corner(1, 4) = view.Plane_U(2); view.Corner(2, 4) = view.Plane_V(1);
    view.Box_Lo = {{std::min(view.Plane_U(1), view.Plane_U(2)), std::min(view.Plane_V(1), view.Plane_V(2))}};
    view.Box_Hi = {{std::max(view.Plane_U(1), view.Plane_U(2)), std::max(view.Plane_V(1), view.Plane_V(2))}};
  }
  if (view.Plane_Mode)
    view.Section = korv::Array2<float>(Plane_Points_Per_Side, Plane_Points_Per_Side, 0.0f);
  else if (oblique)
    view.Section = korv::Array2<float>(2 * view.N_H - 1, 2 * view.N_V - 1, 0.0f);
  else
    view.Section = korv::Array2<float>(view.N_H, view.N_V, 0.0f);
  // A range count left over from layer adding would otherwise add the single layer twice.
  if (!view.Adding_Layers) view.N_Add_Ranges = 1;

  if (view.Plane_Mode) {
    Sample_Plane_Section(map, view);
    view.N_H = view.N_V = Plane_Points_Per_Side;
    return;
  }
  const int nd = map.Ngrid(ax(3));
  if (map.Rho_Ext.empty()) return;
  for (int r = 1; r <= std::clamp(view.N_Add_Ranges, 1, 2); ++r) {
    int l1 = std::clamp(view.Layer(dir), 1, nd + 1), l2 = l1;
    if (view.Adding_Layers) {
      // Ranges are added independently, so a layer inside both counts twice; a range whose end
      // layer lies before its start adds nothing.
      l1 = Depth_Layer(view.Add_From(r), view.Sec_D(1), view.Sec_Step(3), nd);
      l2 = Depth_Layer(view.Add_To(r), view.Sec_D(1), view.Sec_Step(3), nd);
    }
    for (int l = l1; l <= l2; ++l) {
      if (oblique) {
        Add_Oblique_Layer(map, view, l);
        continue;
      }
      for (int j = 1; j <= view.N_V; ++j)
        for (int i = 1; i <= view.N_H; ++i) {
          const float v = Layer_Value(map, dir, i, j, l);
          if (Summed(view, v)) view.Section(i, j) += v;
        }
    }
  }
  if (oblique) {
    view.N_H = view.Section.extent(1);
    view.N_V = view.Section.extent(2);
  }
}

void Build_Section() { Build_Section(Map, View); }

// Coordinates are in the section's own system: fractional for a plain section, Cartesian for a
// resampled one, plane coordinates in plane mode. A point outside the section gives 0.
float Section_Value_At(const Map_View& view, float u, float v) {
  float g0 = view.Sec_H(1), h0 = view.Sec_V(1), dg = view.Sec_Step(1), dh = view.Sec_Step(2);
  const int ng = view.Section.extent(1), nh = view.Section.extent(2);
  if (view.Plane_Mode) {
    g0 = view.Plane_U(1);
    h0 = view.Plane_V(1);
    dg = std::fabs(view.Plane_U(2) - view.Plane_U(1)) / static_cast<float>(Plane_Points_Per_Side - 1);
    dh = std::fabs(view.Plane_V(2) - view.Plane_V(1)) / static_cast<float>(Plane_Points_Per_Side - 1);
    // Must mirror the fallback in Sample_Plane_Section, or values would be looked up at a
    // different spacing from the one sampled.
    if (dg <= Map_Eps) dg = 1.0f;
    if (dh <= Map_Eps) dh = 1.0f;
  } else if (view.Resampled) {
    g0 = view.Box_Lo(1);
    h0 = view.Box_Lo(2);
    dg = view.Box_Step(1);
    dh = view.Box_Step(2);
  }
  const auto cell = [](float x, float x0, float d, int n, int& i, float& f) {
    // Stops at n - 1 so that the i + 1 neighbour exists. With x0 = 0, d = 0.25 and x = 0.6, i is 3
    // and f is 0.4. A point on a shared line normally falls in the lower cell with f = 1, which
    // gives the same density.
    for (i = 1; i <= n - 1; ++i) {
      const float gi = x0 + static_cast<float>(i - 1) * d;
      if ((gi <= x && x <= gi + d) || std::fabs(x - gi) <= Map_Eps) {
        f = d > 0.0f ? (x - gi) / d : 0.0f;
        return true;
      }
    }
    return false;
  };
  int i = 0, j = 0;
  float fu = 0.0f, fv = 0.0f;
  if (!cell(u, g0, dg, ng, i, fu) || !cell(v, h0, dh, nh, j, fv)) return 0.0f;
  const korv::Array2<float>& s = view.Section;
  return (s(i, j) * (1 - fu) + s(i + 1, j) * fu) * (1 - fv) + (s(i, j + 1) * (1 - fu) + s(i + 1, j + 1) * fu) * fv;
}

}  // namespace densiview
