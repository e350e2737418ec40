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

Space_View_Type Space_View;

namespace {

std::vector<int> order;      // drawing order, grows only
std::vector<float> depth;    // z of each point, grows only

Mat3f identity() { return Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}); }

Mat3f axes_matrix(const Vec<Mat<float, 3, 4>, 3>& axes) {
  Mat3f m;
  for (int c = 1; c <= 3; ++c)
    for (int k = 1; k <= 3; ++k) m(k, c) = axes(1)(k, c + 1);
  return m;
}

float px(float x) { return (Space_View.view_shift(1) + x) * Plane_View.plot_scale * Space_View.Zoom_Factor; }
float py(float y) { return (Space_View.view_shift(2) + y) * Plane_View.plot_scale * Space_View.Zoom_Factor; }

}  // namespace

void Reset_Space_View() {
  const Space_View_Type old = Space_View;
  Space_View = Space_View_Type{};
  Space_View.view_bitmap = old.view_bitmap;
  Space_View.view_bitmap_width = old.view_bitmap_width;
  Space_View.view_bitmap_height = old.view_bitmap_height;
  Space_View.view_rotation = Space_View.axes_rotation = identity();
  const int colours[3][3][3] = {{{0, 0, 255}, {255, 0, 0}, {0, 255, 0}},
                                {{255, 255, 0}, {0, 255, 255}, {255, 0, 255}},
                                {{0, 0, 191}, {0, 0, 251}, {3, 222, 222}}};
  for (int m = 1; m <= 3; ++m)
    for (int k = 1; k <= 3; ++k)
      Space_View.axis_colours(m)(k) = colours[m - 1][k - 1][0] + 256 * colours[m - 1][k - 1][1] +
                                      65536 * colours[m - 1][k - 1][2];
}

void Set_View_Rotation() { Space_View.view_rotation = mat_mul(axes_matrix(Cell_Axes), Plane_Frame_Inverse); }
void Set_Axes_Rotation() { Space_View.axes_rotation = mat_mul(axes_matrix(Saved_Cell_Axes), Plane_Frame_Inverse); }

void Turn_Space_View(const Mat3f& R) {
  for (int i = 1; i <= Points.Num_Points; ++i) {
    const Vec3f p{{Points.Recip_Points(i, 1), Points.Recip_Points(i, 2), Points.Recip_Points(i, 3)}};
    const Vec3f q = mat_vec(R, p);
    for (int k = 1; k <= 3; ++k) Points.Recip_Points(i, k) = q(k);
  }
  for (int m = 1; m <= 3; ++m)
    for (int c = 1; c <= 4; ++c) {
      Vec3f a, b;
      for (int k = 1; k <= 3; ++k) {
        a(k) = Cell_Axes(m)(k, c);
        b(k) = Saved_Cell_Axes(m)(k, c);
      }
      a = mat_vec(R, a);
      b = mat_vec(R, b);
      for (int k = 1; k <= 3; ++k) {
        Cell_Axes(m)(k, c) = a(k);
        Saved_Cell_Axes(m)(k, c) = b(k);
      }
    }
  Set_View_Rotation();
}

void Draw_Space_View(int W, int H, int window) {
  if (W < 1 || H < 1) return;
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
    std::sort(order.begin(), order.end(), [](int a, int b) { return depth[size_t(a)] < depth[size_t(b)]; });
    gui::draw_fill(gui::FillMode::Solid);
    const float radius = std::max(3.0f, 0.004f * Plane_View.plot_scale * Space_View.Zoom_Factor);  // visible on a small window
    for (int o : order) {
      const int i = o + 1;
      if (Points.Recip_Points(i, 5) < Job.D_Min || !Points.Point_Selected(i)) continue;
      float q = step > 0.0f ? float(nint((Points.Recip_Points(i, 4) - vmin) / step)) : 1.0f;
      if (!(q >= 1.0f)) q = 1.0f;
      if (q > 20.0f) q = 20.0f;
      gui::draw_colour(Plane_View.intensity_colours(int(q)));
      gui::draw_circle(px(Points.Recip_Points(i, 1)), py(Points.Recip_Points(i, 2)), radius);
    }
    gui::draw_fill(gui::FillMode::Outline);
  }
  // The axes of cell 1, one reciprocal-lattice step each.
  gui::draw_line_style(gui::LineStyle::Solid, 2);
  for (int k = 1; k <= 3; ++k) {
    gui::draw_colour(Space_View.axis_colours(1)(k));
    gui::draw_line(px(0), py(0), px(Saved_Cell_Axes(1)(1, k + 1)), py(Saved_Cell_Axes(1)(2, k + 1)));
  }
  gui::draw_line_style(gui::LineStyle::Solid, 1);
  Set_Axes_Rotation();
  if (window >= 0) {
    gui::draw_select_window(window);
    gui::bitmap_put(window, Space_View.view_bitmap);
  }
}

}  // namespace recipscope
