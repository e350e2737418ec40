/*
 * Draws the current reciprocal plane as layers: net, nodes, intensity discs, absent nodes,
 * resolution circles, legend and title. Set_Plot_Scale turns the extent of the points into
 * plot_scale and plot_limits, and has to run before the drawing routines, which multiply
 * coordinates in 1/angstrom by that scale. Legend and title switch to the unit square for a moment
 * and then call Use_Plot_Units, so whatever is drawn next is again in plot units. Job, Points and
 * Plane_View supply the data.
 */
#include "recipscope_plane_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "korv_gui.h"
#include "korv_reflections_utilities_symmetry.h"
#include "recipscope_axes.h"
#include "recipscope_job.h"

namespace recipscope {

using namespace korv;
namespace gui = korv::gui;

namespace {

constexpr int blue = 255 * 65536;
constexpr int yellow = 255 + 255 * 256;

// The node's indices with the layer along the view axis.
Vec3i layer_indices(int node) {
  Vec3i h = Points.Plane_Nodes.Ref(node).h;
  const int v = Plane_View.view_axis;
  // The index along the axis is replaced by the layer on show, so the absence test follows a
  // change of layer. Down a zone axis the stored indices stand as they are.
  if (v >= 1 && v <= 3) h(v) = Current_Layer(v);
  return h;
}

float node_x(int i) { return Points.Node_Coordinates(i, 1) * Plane_View.plot_scale; }
float node_y(int i) { return Points.Node_Coordinates(i, 2) * Plane_View.plot_scale; }

// Matching reflections to nodes: the nodes sorted by a key of their indices
// (the one along the view axis left out), looked up per reflection.
std::int64_t index_key(int h, int k, int l) {
  // The offset of 2^20 makes indices from -1048576 to 1048575 non-negative, so each fits its own
  // 21 bits and the key stays positive. Beyond that range the fields would run into each other and
  // different indices could share a key.
  const std::int64_t o = 1 << 20;
  return ((h + o) << 42) | ((k + o) << 21) | (l + o);
}
struct Keyed_Node {
  std::int64_t key;
  int node;
};
std::vector<Keyed_Node> keyed;  // grows only

void unit_square() {
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(0, 0, 1, 1);
}

// Graphics units of y in one of x over the same number of pixels: lengths
// and angles drawn in the unit square of a window that is not square.
float y_per_x() {
  // Measured in the units in force at the call. In the unit square of an 800 x 400 window a pixel
  // is 0.00125 wide and 0.0025 high, which gives 2.
  const gui::DrawPoint o = gui::pixel_to_graphics(0, 0), px = gui::pixel_to_graphics(1, 0), py = gui::pixel_to_graphics(0, 1);
  const float gx = std::fabs(px.x - o.x), gy = std::fabs(py.y - o.y);
  return gx > 0.0f && gy > 0.0f ? gy / gx : 1.0f;
}

// The head's sides true to the screen: worked out in units of x on both axes.
void arrow(float x0, float y0, float x1, float y1, float head) {
  gui::draw_line(x0, y0, x1, y1);
  const float k = y_per_x();
  const float dx = x1 - x0, dy = (y1 - y0) / k, len = std::hypot(dx, dy);
  // An arrow without length has no direction, and the division below would give NaN.
  if (!(len > 0.0f)) return;
  const float ux = dx / len, uy = dy / len;
  // Both strokes run back by head and sideways by half of it; k turns the y part back into
  // graphics units. For a horizontal arrow with head 0.015 they end 0.015 behind the tip and
  // 0.0075 k below and above it.
  gui::draw_line(x1, y1, x1 - head * (ux - 0.5f * uy), y1 - k * head * (uy + 0.5f * ux));
  gui::draw_line(x1, y1, x1 - head * (ux + 0.5f * uy), y1 - k * head * (uy - 0.5f * ux));
}

// Three integers of width 4; the title's without its leading blanks.
std::string four_wide(const Vec3i& v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%4d%4d%4d", v(1), v(2), v(3));
  return buf;
}

std::string three_ints(const Vec3i& v) {
  std::string s = four_wide(v);
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

}  // namespace

void Clear_Graphics() {
  gui::draw_clear(0);
  unit_square();
}

void Draw_Title_Screen() {
  gui::draw_clear(0);
  unit_square();
  gui::draw_colour(yellow);
  gui::draw_text_style(gui::TextJustify::Centre);
  gui::draw_text_font(103, 1);
  gui::draw_text_size(0.04f, 0.06f);
  gui::draw_text(0.5f, 0.65f, "Recipscope");
  gui::draw_text_font(101, 1);
  gui::draw_text_size(0.015f, 0.03f);
  gui::draw_text(0.5f, 0.35f, "02.00  June - 2013");
  gui::draw_text_font(101, 0);
}

// Fits the plane nodes, or in space mode the 3-D points, into W x H pixels with one scale for both
// axes. When there is nothing to fit it returns early, and the former scale and limits stay in
// force.
void Set_Plot_Scale(int W, int H, bool space_mode) {
  float x0, x1, y0, y1;
  if (!space_mode) {
    const int n = Points.Plane_Nodes.nref;
    if (n < 1) return;
    x0 = x1 = Points.Node_Coordinates(1, 1);
    y0 = y1 = Points.Node_Coordinates(1, 2);
    for (int i = 2; i <= n; ++i) {
      x0 = std::min(x0, Points.Node_Coordinates(i, 1));
      x1 = std::max(x1, Points.Node_Coordinates(i, 1));
      y0 = std::min(y0, Points.Node_Coordinates(i, 2));
      y1 = std::max(y1, Points.Node_Coordinates(i, 2));
    }
  } else if (Job.ED_Planes_Read) {
    // With electron-diffraction planes the extent comes from the resolution limit and not from the
    // points, so the scale does not depend on which points are present.
    x1 = y1 = 1.0f / Job.D_Min;
    x0 = y0 = -x1;
  } else {
    if (Points.Num_Points < 1) return;
    x0 = x1 = Points.Recip_Points(1, 1);
    y0 = y1 = Points.Recip_Points(1, 2);
    for (int i = 2; i <= Points.Num_Points; ++i) {
      x0 = std::min(x0, Points.Recip_Points(i, 1));
      x1 = std::max(x1, Points.Recip_Points(i, 1));
      y0 = std::min(y0, Points.Recip_Points(i, 2));
      y1 = std::max(y1, Points.Recip_Points(i, 2));
    }
    // Made symmetric so that the origin falls in the middle of the window: x from -0.2 to 0.5
    // becomes -0.5 to 0.5.
    const float ex = std::max(std::fabs(x0), std::fabs(x1)), ey = std::max(std::fabs(y0), std::fabs(y1));
    x0 = -ex;
    x1 = ex;
    y0 = -ey;
    y1 = ey;
  }
  // A flat extent along one axis (one line of nodes) takes the scale of the
  // other; a single node (both flat) has none and keeps the scale it had.
  const float inf = std::numeric_limits<float>::infinity();
  const float sx = x1 - x0 > 0.0f ? 0.9f * float(W) / (x1 - x0) : inf;
  const float sy = y1 - y0 > 0.0f ? 0.9f * float(H) / (y1 - y0) : inf;
  if (!(std::min(sx, sy) < inf) || W < 1 || H < 1) return;
  // The smaller scale lets both directions fit. An extent of 2 x 1 in 500 x 500 pixels gives 225
  // and 450, so 225 is taken; the margins are then 25 and 137.5, and the limits span 500 units
  // each way, one per pixel.
  const float scale = std::min(sx, sy);
  const float hx = (float(W) - (x1 - x0) * scale) / 2.0f, hy = (float(H) - (y1 - y0) * scale) / 2.0f;
  Plane_View.plot_scale = scale;
  Plane_View.plot_limits = Vec<float, 4>{{x0 * scale - hx, x1 * scale + hx, y0 * scale - hy, y1 * scale + hy}};
  Use_Plot_Units();
}

void Use_Plot_Units() {
  const Vec<float, 4>& l = Plane_View.plot_limits;
  gui::draw_area(0, 0, 1, 1);
  // An empty range, as before the first successful Set_Plot_Scale, is not passed on.
  if (l(2) > l(1) && l(4) > l(3)) gui::draw_units(l(1), l(3), l(2), l(4));
}

std::string Plane_Title() {
  const int v = Plane_View.view_axis;
  if (v >= 1 && v <= 3) {
    static const char* const names[3] = {"H= ", "K= ", "L= "};
    return names[v - 1] + std::to_string(Current_Layer(v));
  }
  if (v == 4) return "View [uvw]= " + three_ints(Plane_View.zone_uvw);
  // Without a view axis the title last stored is kept; Draw_Reciprocal_Plane writes the result
  // back to the same field.
  return Plane_View.title;
}

bool Node_Absent(int node) {
  if (Job.Job_SpG.Multiplicity < 1) return false;  // no group: nothing is absent
  return hkl_absenti(layer_indices(node), Job.Job_SpG);
}

// Later layers cover earlier ones, so the net goes first and the filled intensity discs lie over
// the node dots. The outlines of absent nodes and the resolution circles come after the discs and
// remain visible on them.
void Draw_Reciprocal_Plane() {
  Use_Plot_Units();
  gui::draw_clear(0);
  if (Plane_View.show_net) Draw_Reciprocal_Net(Plane_View.plane_basis(1), Plane_View.plane_basis(2), Job.D_Min);
  Draw_Plane_Nodes();
  if (Plane_View.show_observed) Draw_Intensities(Plane_View.intensity_mode);
  if (Plane_View.show_absences) Draw_Absent_Nodes();
  if (Plane_View.show_circles) Draw_Resolution_Circles();
  Draw_Axes_Legend();
  Plane_View.title = Plane_Title().substr(0, 80);
  Draw_Plot_Title(Plane_View.title);
}

void Draw_Reciprocal_Net(const Vec3f& u1, const Vec3f& u2, float d_min) {
  const Cell_Type& cell = Job.Job_Cells(1);
  const float l1 = recip_length(u1, cell), l2 = recip_length(u2, cell);
  // Written as negated comparisons so that NaN is turned away together with zero and negative
  // values.
  if (!(l1 > 0.0f) || !(l2 > 0.0f) || !(d_min > 0.0f)) return;
  // Steps needed to reach 1/d_min, plus one: d_min = 1 and l1 = 0.1 give J = 11, so j runs from
  // -11 to 11.
  const long J = nint(1.0f / (d_min * l1)) + 1, K = nint(1.0f / (d_min * l2)) + 1;
  // Cosine of the angle between the basis vectors; rounding may push it slightly past 1, which
  // would spoil the sine.
  const float cg = std::clamp(recip_scalar(u1, u2, cell) / (l1 * l2), -1.0f, 1.0f);
  const float sg = std::sqrt(std::max(0.0f, 1.0f - cg * cg));
  const float s = Plane_View.plot_scale;
  // The first basis vector lies along plot x, the second at its true angle on the positive y side.
  const float e1x = l1 * s, e2x = l2 * cg * s, e2y = l2 * sg * s;
  gui::draw_line_style(gui::LineStyle::Solid, 1);
  for (long j = -J; j <= J; ++j)
    for (long k = -K; k <= K; ++k) {
      // The two segments that start at the origin are blue and so show the basis vectors. Each
      // node draws just its forward segments, hence no edge is drawn twice, and the tests against
      // J and K stop the net at its last nodes.
      gui::draw_colour(j == 0 && k == 0 ? blue : Plane_View.net_colour);
      const float bx = float(j) * e1x + float(k) * e2x, by = float(k) * e2y;
      if (j < J) gui::draw_line(bx, by, bx + e1x, by);
      if (k < K) gui::draw_line(bx, by, bx + e2x, by + e2y);
    }
}

void Draw_Plane_Nodes() {
  gui::draw_colour(Plane_View.node_colour);
  gui::draw_fill(gui::FillMode::Solid);
  // In plot units, not multiplied by plot_scale, so the dot keeps its size at any scale.
  const float r = 0.1f;  // a dot
  for (int i = 1; i <= Points.Plane_Nodes.nref; ++i)
    if (!Node_Absent(i)) gui::draw_circle(node_x(i), node_y(i), r);
  gui::draw_fill(gui::FillMode::Outline);
  gui::draw_colour(blue);
  gui::draw_marker(gui::MarkerShape::Plus, 0.02f);
  const float zero = 0.0f;
  gui::draw_markers(std::span<const float>(&zero, 1), std::span<const float>(&zero, 1));
}

void Draw_Absent_Nodes() {
  gui::draw_colour(Plane_View.absence_colour);
  gui::draw_fill(gui::FillMode::Outline);
  const float r = 0.15f * Plane_View.symbol_unit * Plane_View.plot_scale;
  // The s field holds the d-spacing here, so nodes beyond the resolution limit get no circle.
  for (int i = 1; i <= Points.Plane_Nodes.nref; ++i)
    if (Points.Plane_Nodes.Ref(i).s >= Job.D_Min && Node_Absent(i)) gui::draw_circle(node_x(i), node_y(i), r);
}

void Draw_Intensities(int mode) {
  Reflection_List_Type& list = Job.Job_Reflections;
  const int n = list.nref, m = Points.Plane_Nodes.nref;
  if (n < 1 || m < 1) return;
  auto value = [&](const Reflection_Type& r) { return mode == 0 ? r.fo : mode == 1 ? r.fc : r.free1; };
  // Mode 2 overwrites free1 in the job's own reflections, and must do so before value reads it
  // below.
  if (mode == 2)
    for (int i = 1; i <= n; ++i) list.Ref(i).free1 = list.Ref(i).fo - list.Ref(i).fc;
  // The range covers the whole list and not just this layer, so a colour means the same value on
  // every layer of a mode.
  float vmin = value(list.Ref(1)), vmax = vmin;
  for (int i = 2; i <= n; ++i) {
    vmin = std::min(vmin, value(list.Ref(i)));
    vmax = std::max(vmax, value(list.Ref(i)));
  }
  const float step = std::fabs(vmax - vmin) / 18.0f;

  const int v = Plane_View.view_axis;
  keyed.resize(size_t(m));
  for (int e = 1; e <= m; ++e) {
    Vec3i h = Points.Plane_Nodes.Ref(e).h;
    // Cleared here and in the reflection loop, so that along a*, b* or c* the other two indices
    // decide the match; the layer is checked separately. In other views all three indices must
    // agree.
    if (v >= 1 && v <= 3) h(v) = 0;
    keyed[size_t(e - 1)] = {index_key(h(1), h(2), h(3)), e};
  }
  // lower_bound needs this order, and nodes with equal keys end up side by side for the loop that
  // draws them.
  std::sort(keyed.begin(), keyed.end(), [](const Keyed_Node& a, const Keyed_Node& b) {
    return a.key != b.key ? a.key < b.key : a.node < b.node;
  });

  gui::draw_fill(gui::FillMode::Solid);
  for (int i = 1; i <= n; ++i) {
    const Reflection_Type& r = list.Ref(i);
    Vec3i h = r.h;
    if (v >= 1 && v <= 3) {
      if (h(v) != Current_Layer(v)) continue;
      h(v) = 0;
    }
    const std::int64_t key = index_key(h(1), h(2), h(3));
    auto it = std::lower_bound(keyed.begin(), keyed.end(), key,
                               [](const Keyed_Node& a, std::int64_t k) { return a.key < k; });
    if (it == keyed.end() || it->key != key) continue;
    // Classes 1 to 18 by the value; equal values all fall in class 1.
    const long q = step > 0.0f ? std::clamp(nint((value(r) - vmin) / step), 1L, 18L) : 1L;
    gui::draw_colour(Plane_View.intensity_colours(int(q)));
    // Class 18 gets half a symbol unit and class 9 a quarter, so size and colour tell the same
    // story.
    const float radius = 0.5f * Plane_View.symbol_unit * float(q) / 18.0f * Plane_View.plot_scale;
    for (; it != keyed.end() && it->key == key; ++it) gui::draw_circle(node_x(it->node), node_y(it->node), radius);
  }
  gui::draw_fill(gui::FillMode::Outline);
}

void Draw_Resolution_Circles() {
  gui::draw_fill(gui::FillMode::Outline);
  for (int c = 1; c <= Plane_View.num_circles; ++c) {
    const Resolution_Circle_Type& rc = Plane_View.circles(c);
    // Also passes over an unset circle, whose d of -1 lies below a positive D_Min.
    if (rc.d < Job.D_Min) continue;
    int best = 0;
    float diff = 10000.0f;
    // Looks for the node whose d-spacing is nearest and stops at the first within 0.001. The
    // circle is drawn through that node: for d = 2.0 with nodes at 2.3 and 1.9 it passes through
    // the one at 1.9. Without nodes best stays 0 and nothing is drawn.
    for (int i = 1; i <= Points.Plane_Nodes.nref; ++i) {
      const float d = std::fabs(Points.Plane_Nodes.Ref(i).s - rc.d);
      if (d <= 0.001f) {
        best = i;
        break;
      }
      if (d < diff) {
        diff = d;
        best = i;
      }
    }
    if (best == 0) continue;
    const float x = Points.Node_Coordinates(best, 1), y = Points.Node_Coordinates(best, 2),
                z = Points.Node_Coordinates(best, 3);
    gui::draw_colour(rc.colour);
    gui::draw_circle(0.0f, 0.0f, std::sqrt(x * x + y * y + z * z) * Plane_View.plot_scale);
  }
}

void Draw_Axes_Legend() {
  unit_square();
  gui::draw_colour(0xFFFFFF);
  gui::draw_text_style(gui::TextJustify::Left);
  gui::draw_text_font(101, 3);
  gui::draw_text_size(0.008f, 0.02f);
  const int v = Plane_View.view_axis;
  Vec3f u1 = Plane_View.plane_basis(1), u2 = Plane_View.plane_basis(2);
  std::string n1, n2;
  if (v >= 1 && v <= 3) {
    static const char* const names[3][2] = {{"b*", "c*"}, {"a*", "c*"}, {"a*", "b*"}};
    n1 = names[v - 1][0];
    n2 = names[v - 1][1];
  } else if (v == 4) {
    // Down a zone axis the integer vectors that label the arrows also replace the plane basis, so
    // label and angle belong together.
    for (int k = 1; k <= 3; ++k) {
      u1(k) = float(Plane_View.zone_rx(k));
      u2(k) = float(Plane_View.zone_ry(k));
    }
    n1 = four_wide(Plane_View.zone_rx);
    n2 = four_wide(Plane_View.zone_ry);
  }
  const Cell_Type& cell = Job.Job_Cells(1);
  const float l1 = recip_length(u1, cell), l2 = recip_length(u2, cell);
  // A vector of zero length has no angle; a cosine of 0 then draws the second arrow upright.
  const float cg = l1 > 0 && l2 > 0 ? std::clamp(recip_scalar(u1, u2, cell) / (l1 * l2), -1.0f, 1.0f) : 0.0f;
  const float sg = std::sqrt(std::max(0.0f, 1.0f - cg * cg));
  const float o = 0.02f;
  arrow(o, o, o + 0.06f, o, 0.015f);
  gui::draw_text(o + 0.07f, o, n1);
  // At 60 degrees cg is 0.5 and sg 0.866, which puts the tip at about (0.06, 0.089).
  const float ex = o + 0.08f * cg, ey = o + 0.08f * sg;
  arrow(o, o, ex, ey, 0.015f);
  gui::draw_text(ex + 0.01f, ey, n2);
  gui::draw_text_font(101, 0);
  gui::draw_text_size(1.0f / 75, 1.0f / 30);
  // Without this, later drawing in plot units would land in the unit square.
  Use_Plot_Units();
}

void Draw_Plot_Title(const std::string& text) {
  unit_square();
  gui::draw_text_style(gui::TextJustify::Right);
  gui::draw_text_font(101, 1);
  gui::draw_text_size(0.01f, 0.03f);
  gui::draw_colour(yellow);
  // Right-justified, so a long title grows to the left from x = 0.95 and does not run off the
  // right edge.
  gui::draw_text(0.95f, 0.95f, text);
  gui::draw_text_font(101, 0);
  gui::draw_text_size(1.0f / 75, 1.0f / 30);
  Use_Plot_Units();
}

}  // namespace recipscope
