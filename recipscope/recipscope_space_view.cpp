/*
 * Turns the reciprocal lattice and draws it. A turn rewrites the coordinates in Points, Cell_Axes
 * and Saved_Cell_Axes themselves, so successive turns add up there, while shift and zoom enter
 * only in px and py at drawing time. The rotation matrices in Space_View are derived from the
 * first cell's axes. Draw_Space_View paints the discs, then axes and nets over them, into a bitmap
 * kept between calls, and copies it to a window on request.
 */
#include "recipscope_space_view.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "korv_gui.h"
#include "recipscope_axes.h"
#include "recipscope_job.h"
#include "recipscope_plane_view.h"

namespace recipscope {

using namespace korv;
namespace gui = korv::gui;

// At start the net of each cell spans one cell.
Space_View_Type Space_View = [] {
  Space_View_Type v;
  for (int m = 1; m <= 3; ++m)
    for (int k = 1; k <= 3; ++k) v.cell_ranges(m)(2, k) = 1;
  return v;
}();

namespace {

std::vector<int> order;      // drawing order, grows only
std::vector<float> depth;    // z of each point, grows only

Mat3f identity() { return Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}); }

// Takes the first cell alone: its a*, b* and c* stand in columns 2 to 4 and become columns 1 to 3
// of the matrix.
Mat3f axes_matrix(const Vec<Mat<float, 3, 4>, 3>& axes) {
  Mat3f m;
  for (int c = 1; c <= 3; ++c)
    for (int k = 1; k <= 3; ++k) m(k, c) = axes(1)(k, c + 1);
  return m;
}

// The zoom scales the points and axes about the lattice origin; the shift
// is added after it, so a shifted picture keeps its origin where it was.
float px(float x) { return (Space_View.view_shift(1) + Space_View.Zoom_Factor * x) * Plane_View.plot_scale; }
float py(float y) { return (Space_View.view_shift(2) + Space_View.Zoom_Factor * y) * Plane_View.plot_scale; }

}  // namespace

void Reset_Space_View() {
  const Space_View_Type old = Space_View;
  Space_View = Space_View_Type{};
  // The bitmap handle and its size survive the reset, so that Draw_Space_View can still reuse or
  // destroy that bitmap.
  Space_View.view_bitmap = old.view_bitmap;
  Space_View.view_bitmap_width = old.view_bitmap_width;
  Space_View.view_bitmap_height = old.view_bitmap_height;
  Space_View.view_rotation = Space_View.axes_rotation = identity();
  const int colours[3][3][3] = {{{0, 0, 255}, {255, 0, 0}, {0, 255, 0}},
                                {{255, 255, 0}, {0, 255, 255}, {255, 0, 255}},
                                {{0, 0, 191}, {0, 0, 251}, {3, 222, 222}}};
  for (int m = 1; m <= 3; ++m)
    for (int k = 1; k <= 3; ++k) Space_View.cell_ranges(m)(2, k) = 1;  // one cell
  // The first component goes into the lowest byte: {255, 0, 0} packs to 255 and {0, 255, 0} to
  // 65280.
  for (int m = 1; m <= 3; ++m)
    for (int k = 1; k <= 3; ++k)
      Space_View.axis_colours(m)(k) = colours[m - 1][k - 1][0] + 256 * colours[m - 1][k - 1][1] +
                                      65536 * colours[m - 1][k - 1][2];
}

void Reset_Space_Turn() {
  Space_View.view_rotation = Space_View.axes_rotation = identity();
  Space_View.Zoom_Factor = 1.0f;
}

// If the axes now are R times the set-up frame, multiplying by the frame's inverse leaves R.
// Nothing is accumulated, so the result is right only once Cell_Axes holds the turned axes.
void Set_View_Rotation() { Space_View.view_rotation = mat_mul(axes_matrix(Cell_Axes), Plane_Frame_Inverse); }
void Set_Axes_Rotation() { Space_View.axes_rotation = mat_mul(axes_matrix(Saved_Cell_Axes), Plane_Frame_Inverse); }

void Turn_Space_View(const Mat3f& R) { Turn_Space_Parts(R, true, true, true); }

void Turn_Space_Parts(const Mat3f& R, bool points, bool fixed_axes, bool drawn_axes) {
  // R has to be a pure rotation: columns 4 and 5, the intensity and d, are not recomputed, and d
  // stays valid only while lengths do.
  for (int i = 1; i <= Points.Num_Points && points; ++i) {
    const Vec3f p{{Points.Recip_Points(i, 1), Points.Recip_Points(i, 2), Points.Recip_Points(i, 3)}};
    const Vec3f q = mat_vec(R, p);
    for (int k = 1; k <= 3; ++k) Points.Recip_Points(i, k) = q(k);
  }
  for (int m = 1; m <= 3; ++m)
    for (int c = 1; c <= 4 && Space_View.cell_moved(m); ++c) {
      Vec3f a, b;
      for (int k = 1; k <= 3; ++k) {
        a(k) = Cell_Axes(m)(k, c);
        b(k) = Saved_Cell_Axes(m)(k, c);
      }
      if (fixed_axes) a = mat_vec(R, a);
      if (drawn_axes) b = mat_vec(R, b);
      for (int k = 1; k <= 3; ++k) {
        Cell_Axes(m)(k, c) = a(k);
        Saved_Cell_Axes(m)(k, c) = b(k);
      }
    }
  // Follows cell 1, so it stays as it was when that cell is not moved. axes_rotation is renewed
  // later, in Draw_Cell_Axes.
  Set_View_Rotation();
}

void Draw_Cell_Axes(int m) {
  for (int k = 1; k <= 3; ++k) {
    gui::draw_colour(Space_View.axis_colours(m)(k));
    gui::draw_line(px(0), py(0), px(Saved_Cell_Axes(m)(1, k + 1)), py(Saved_Cell_Axes(m)(2, k + 1)));
  }
  Set_Axes_Rotation();
}

// Draws one family of parallel lines per axis, each line spanning the full range of its axis.
// Ranges of 0 to 1 give 2 x 2 lines per family, the 12 edges of one cell. A minimum above the
// maximum on one axis empties the two loops that step along it, leaving the family parallel to it.
void Draw_Cell_Net(int m) {
  const Mat<float, 3, 4>& ax = Saved_Cell_Axes(m);
  const Mat<int, 2, 3>& r = Space_View.cell_ranges(m);
  // The point r1 A1 + r2 A2 + r3 A3, projected.
  auto at = [&](int r1, int r2, int r3, float& x, float& y) {
    x = px(float(r1) * ax(1, 2) + float(r2) * ax(1, 3) + float(r3) * ax(1, 4));
    y = py(float(r1) * ax(2, 2) + float(r2) * ax(2, 3) + float(r3) * ax(2, 4));
  };
  float x0, y0, x1, y1;
  gui::draw_colour(Space_View.axis_colours(m)(1));
  for (int r3 = r(1, 3); r3 <= r(2, 3); ++r3)
    for (int r2 = r(1, 2); r2 <= r(2, 2); ++r2) {
      at(r(1, 1), r2, r3, x0, y0);
      at(r(2, 1), r2, r3, x1, y1);
      gui::draw_line(x0, y0, x1, y1);
    }
  gui::draw_colour(Space_View.axis_colours(m)(2));
  for (int r3 = r(1, 3); r3 <= r(2, 3); ++r3)
    for (int r1 = r(1, 1); r1 <= r(2, 1); ++r1) {
      at(r1, r(1, 2), r3, x0, y0);
      at(r1, r(2, 2), r3, x1, y1);
      gui::draw_line(x0, y0, x1, y1);
    }
  gui::draw_colour(Space_View.axis_colours(m)(3));
  for (int r1 = r(1, 1); r1 <= r(2, 1); ++r1)
    for (int r2 = r(1, 2); r2 <= r(2, 2); ++r2) {
      at(r1, r2, r(1, 3), x0, y0);
      at(r1, r2, r(2, 3), x1, y1);
      gui::draw_line(x0, y0, x1, y1);
    }
}

void Draw_Space_View(int W, int H, int window) {
  if (W < 1 || H < 1) return;
  // A handle whose bitmap no longer exists is dropped as well as one of the wrong size.
  if (Space_View.view_bitmap && (!gui::bitmap_exists(Space_View.view_bitmap) || Space_View.view_bitmap_width != W ||
                            Space_View.view_bitmap_height != H)) {
    gui::bitmap_destroy(Space_View.view_bitmap);
    Space_View.view_bitmap = 0;
  }
  if (!Space_View.view_bitmap) {
    Space_View.view_bitmap = gui::bitmap_create(W, H);
    Space_View.view_bitmap_width = W;
    Space_View.view_bitmap_height = H;
  }
  gui::draw_select_bitmap(Space_View.view_bitmap);
  Use_Plot_Units();
  gui::draw_clear(0);
  const int N = Points.Num_Points;
  if (Plane_View.show_observed && N > 0) {
    // The range covers hidden points too, so a point keeps its colour when D_Min or the box hides
    // others.
    float vmin = Points.Recip_Points(1, 4), vmax = vmin;
    for (int i = 2; i <= N; ++i) {
      vmin = std::min(vmin, Points.Recip_Points(i, 4));
      vmax = std::max(vmax, Points.Recip_Points(i, 4));
    }
    const float step = std::fabs(vmax - vmin) / 20.0f;
    order.resize(size_t(N));
    depth.resize(size_t(N));
    for (int i = 1; i <= N; ++i) depth[size_t(i - 1)] = Points.Recip_Points(i, 3);
    std::iota(order.begin(), order.end(), 0);
    // Ascending z puts the points of largest z last, over those behind them.
    std::sort(order.begin(), order.end(), [](int a, int b) { return depth[size_t(a)] < depth[size_t(b)]; });
    gui::draw_fill(gui::FillMode::Solid);
    const float radius = 0.004f * Plane_View.plot_scale;
    for (int o : order) {
      const int i = o + 1;
      if (Points.Recip_Points(i, 5) < Job.D_Min || !Points.Point_Selected(i)) continue;
      // Intensities from 1 to 3 give a step of 0.1, so 2 falls in class 10 and 3 in class 20. The
      // minimum itself rounds to 0 and is raised to 1, keeping the colour index within 1 to 20.
      // Equal intensities make the step zero and all take class 1.
      float q = step > 0.0f ? float(nint((Points.Recip_Points(i, 4) - vmin) / step)) : 1.0f;
      if (!(q >= 1.0f)) q = 1.0f;
      if (q > 20.0f) q = 20.0f;
      gui::draw_colour(Plane_View.intensity_colours(int(q)));
      gui::draw_circle(px(Points.Recip_Points(i, 1)), py(Points.Recip_Points(i, 2)), radius);
    }
    gui::draw_fill(gui::FillMode::Outline);
  }
  // The axes of cell 1 do not depend on cell_shown, and with no cells neither axes nor nets are
  // drawn.
  for (int m = 1; m <= Job.Num_Cells; ++m) {
    if (m == 1) Draw_Cell_Axes(1);
    if (Space_View.cell_shown(m)) Draw_Cell_Net(m);
  }
  if (window >= 0) {
    gui::draw_select_window(window);
    gui::bitmap_put(window, Space_View.view_bitmap);
  }
}

}  // namespace recipscope
