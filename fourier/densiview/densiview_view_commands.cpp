/*
 * Changes what a Map_View cuts from the map and puts the view into words, without drawing or
 * opening a dialog. Commands write their result into the view, and new limits also go into the map
 * and its extended grid; the redraw is the caller's. Adding_Layers and N_Add_Ranges move together:
 * a step, a turn or new limits end the adding and go back to one range. Pointer_Text relies on the
 * section built for the same view, while the status text needs just the map's limits and the
 * view's settings.
 */
#include "densiview_view_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "korv_io_format.h"
#include "korv_string_utilities.h"

namespace densiview {

namespace {

void One_Range(Map_View& view, float lo, float hi) {
  view.N_Add_Ranges = 1;
  view.Add_From(1) = lo;
  view.Add_To(1) = hi;
}

void Two_Ranges(Map_View& view, float lo1, float hi1, float lo2, float hi2) {
  view.N_Add_Ranges = 2;
  view.Add_From = {{lo1, lo2}};
  view.Add_To = {{hi1, hi2}};
}

std::string Point_Text(korv::Vec3f p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%12.4f   %12.4f   %12.4f", static_cast<double>(p(1)), static_cast<double>(p(2)),
                static_cast<double>(p(3)));
  return buf;
}

}  // namespace

void Next_View_Direction(Map_View& view) {
  view.Adding_Layers = view.Plane_Mode = false;
  view.Sum_All = true;
  view.Sum_Positive = view.Sum_Negative = false;
  view.N_Add_Ranges = 1;
  view.View_Dir = view.View_Dir % 3 + 1;
}

void Step_Layer(const Map_Data& map, Map_View& view, int delta) {
  view.Adding_Layers = false;
  view.N_Add_Ranges = 1;
  if (view.Plane_Mode) {
    view.Plane_Height += 0.1f * static_cast<float>(delta);
    return;
  }
  const int dir = std::clamp(view.View_Dir, 1, 3);
  const int depth_axis = dir == 1 ? 3 : dir == 2 ? 1 : 2;
  // The n points along an axis give n + 1 layers, counting both limits: 6 points allow layers 1 to
  // 7. The inner max keeps the upper bound at 1 or more for an empty grid, since clamp needs
  // ordered bounds.
  view.Layer(dir) = std::clamp(view.Layer(dir) + delta, 1, std::max(map.Ngrid(depth_axis), 0) + 1);
}

void Set_Map_Limits(Map_Data& map, Map_View& view, const korv::Mat<float, 2, 3>& limits) {
  view.Layer = {{1, 1, 1}};
  view.Adding_Layers = false;
  view.N_Add_Ranges = 1;
  map.Map_Lim = limits;
  for (int a = 1; a <= 3; ++a) {
    // Limits -0.5 to 0.5 over 4 points give a step of 0.25. Equal limits would give 0, which is
    // replaced by 1.
    const float s = std::fabs(limits(2, a) - limits(1, a)) / static_cast<float>(std::max(map.Ngrid(a), 1));
    map.Map_Step(a) = s <= Map_Eps ? 1.0f : s;
  }
  // Comes last because it samples the map at the limits and steps just stored.
  Build_Extended_Map(map);
}

namespace {

int Depth_Axis(int dir) { return dir == 1 ? 3 : dir == 2 ? 1 : 2; }

float Layer_Depth(const Map_Data& map, const Map_View& view, int dir) {
  const int d = Depth_Axis(dir);
  // Layer 1 lies on the lower limit: with limits 0 to 1 and 6 points, layer 4 is at 3/6 = 0.5.
  return map.Map_Lim(1, d) + static_cast<float>(view.Layer(dir) - 1) * map.Map_Step(d);
}

bool Within(float x, const korv::Vec<float, 2>& r) {
  // Takes the two ends in either order and keeps a point on the edge inside despite rounding.
  return std::min(r(1), r(2)) - Map_Eps <= x && x <= std::max(r(1), r(2)) + Map_Eps;
}

std::string Trim_Right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A signed term of the plane equation: F10.3 when negative, else "+ " and F10.3.
std::string Term(float b, const char* f) {
  const std::string n = korv::io::fmt(f, b);
  return b < 0.0f ? n : "+ " + n;
}

}  // namespace

std::string Pointer_Text(const Map_Data& map, const Map_View& view, float u, float v) {
  korv::Vec3f x{};
  if (view.Plane_Mode) {
    if (!Within(u, view.Plane_U) || !Within(v, view.Plane_V)) return "";
    x = Cart_To_Frac(map.Cell, Plane_To_Cart(view, korv::Vec3f{{u, v, view.Plane_Height}}));
  } else {
    const int dir = std::clamp(view.View_Dir, 1, 3);
    const int h = dir == 1 ? 1 : dir == 2 ? 2 : 3, w = dir == 1 ? 2 : dir == 2 ? 3 : 1, d = Depth_Axis(dir);
    x(d) = Layer_Depth(map, view, dir);
    if (view.Resampled) {
      // In-plane Cartesian (u, v); along the view axis the Cartesian depth of
      // the section's first corner at the layer.
      korv::Vec3f c{};
      c(h) = u;
      c(w) = v;
      korv::Vec3f corner{};
      corner(h) = view.Sec_H(1);
      corner(w) = view.Sec_V(1);
      corner(d) = x(d);
      c(d) = Frac_To_Cart(map.Cell, corner)(d);
      x = Cart_To_Frac(map.Cell, c);
    } else {
      x(h) = u;
      x(w) = v;
    }
    // The test is on fractional coordinates because the box round an oblique section also holds
    // points outside its parallelogram.
    if (!Within(x(h), view.Sec_H) || !Within(x(w), view.Sec_V)) return "";
  }
  const float rho = Section_Value_At(view, u, v);
  return korv::io::fmt("('X:',f7.3,3x,'Y:',f7.3,3x,'Z:',f7.3,3x,'Density:',f9.3)", x(1), x(2), x(3), rho);
}

std::string View_Status_Text(const Map_Data& map, const Map_View& view) {
  using korv::io::fmt;
  const int dir = std::clamp(view.View_Dir, 1, 3);
  static const char* const axis[3] = {"Z", "X", "Y"};
  if (view.Plane_Mode && view.Adding_Layers) return "";
  if (view.Plane_Mode) {
    const korv::Vec3f& n = view.Plane_Normal;
    const double len = std::sqrt(double(n(1)) * n(1) + double(n(2)) * n(2) + double(n(3)) * n(3));
    // The stored normal need not have length 1, so the height is scaled by its length: normal (0,
    // 0, 2) at height 3 gives 2 Z - 6 = 0.
    const float d = static_cast<float>(-len * view.Plane_Height);
    // Each part goes right after the last non-blank of the text so far.
    std::string t = Trim_Right("Plane ") + fmt("(f10.3)", n(1));
    t = Trim_Right(t) + "X";
    t = Trim_Right(t) + Term(n(2), "(f10.3)");
    t = Trim_Right(t) + "Y";
    t = Trim_Right(t) + Term(n(3), "(f10.3)");
    t = Trim_Right(t) + "Z";
    t = Trim_Right(t) + Term(d, "(f12.3)");
    return Trim_Right(t) + " = 0";
  }
  static const char* const adding[3] = {"Add Layers Z", "Add Layers X", "Add Layers Y"};
  static const char* const layer[3] = {"Layer Z:", "Layer X:", "Layer Y:"};
  if (view.Adding_Layers)
    return fmt("(a,10x,f7.4,' <->',f7.4)", std::string(" ") + adding[dir - 1] + " ", view.Add_Low, view.Add_High);
  const int d = Depth_Axis(dir);
  return fmt("(a,i3,'/',i3,10x,a,f7.4)", std::string(" ") + layer[dir - 1] + " ", view.Layer(dir),
             map.Ngrid(d) + 1, std::string(" ") + axis[dir - 1] + ": ", Layer_Depth(map, view, dir));
}

std::string Set_Add_Ranges(Map_View& view, float a, float b) {
  view.Add_From = {};
  view.Add_To = {};
  view.Adding_Layers = true;
  if (a >= 0.0f && b >= 0.0f) {
    // 1.2 and 1.5 lose their whole part and become 0.2 and 0.5; a bound of exactly 1 is kept as
    // the upper cell face.
    if (a > 1.0f && b > 1.0f) {
      a -= std::trunc(a);
      b -= std::trunc(b);
    }
    view.Add_Low = std::min(a, b);
    view.Add_High = std::max(a, b);
    // 0.8 to 1.3 passes the face at 1 and becomes 0.8 to 1 and 0 to 0.3.
    if (view.Add_High > 1.0f)
      Two_Ranges(view, view.Add_Low, 1.0f, 0.0f, view.Add_High - std::trunc(view.Add_High));
    else
      One_Range(view, view.Add_Low, view.Add_High);
  } else if (a < 0.0f && b < 0.0f) {
    // -0.3 and -0.1 move up one cell to 0.7 and 0.9.
    view.Add_Low = a + 1.0f;
    view.Add_High = b + 1.0f;
    One_Range(view, std::min(view.Add_Low, view.Add_High), std::max(view.Add_Low, view.Add_High));
  } else {
    view.Add_Low = a;
    view.Add_High = b;
    const float hi = std::max(a, b), lo = std::min(a, b);
    std::string refusal;
    // The width is tested first, so -0.5 to 1.9, which is 2.4 wide, gets the interval refusal
    // although its upper end also passes 1.
    if (hi - lo > 2.0f)
      refusal = "Interval exceedes 2 units";
    else if (hi > 1.0f)
      refusal = "Upper conditions exceedes the unit";
    if (!refusal.empty()) {
      view.Adding_Layers = false;
      view.N_Add_Ranges = 1;
      return refusal;
    }
    // -0.2 to 0.3 passes the face at 0 and becomes 0 to 0.3 and 0.8 to 1.
    Two_Ranges(view, 0.0f, hi, lo + 1.0f, 1.0f);
  }
  return "";
}

korv::Vec<float, Max_Levels> Level_Values(float lo, float hi, int n) {
  korv::Vec<float, Max_Levels> v{};
  n = std::clamp(n, 1, Max_Levels);
  // Dividing by n + 1 leaves both limits without a level: 0 to 1 with n = 1 gives 0.5. Entries
  // past n stay 0.
  for (int k = 1; k <= n; ++k)
    v(k) = lo + (hi - lo) * static_cast<float>(k) / static_cast<float>(n + 1);
  return v;
}

korv::Vec<float, 2> Drawing_Level_Range(const Map_Data& map, const Map_View& view) {
  const auto extremes = [](const float* d, size_t n) {
    korv::Vec<float, 2> r{{3.4028235e38f, -3.4028235e38f}};
    for (size_t i = 0; i < n; ++i) {
      r(1) = std::min(r(1), d[i]);
      r(2) = std::max(r(2), d[i]);
    }
    return r;
  };
  // A sum of layers has its own scale, so this test comes before the one for the user's range.
  if (view.Adding_Layers) return extremes(view.Section.data(), view.Section.size());
  if (view.User_Levels) return view.Sigma_Levels ? view.Sigma_Range : view.Level_Range;
  return extremes(map.Rho.data(), map.Rho.size());
}

int Depth_Colour(float z, float lo, float hi) {
  if (std::fabs(hi - lo) <= 1e-30f) return 95;
  // Linear from 95 to 83: for z = 6 between 0 and 12 it is (498 + 570) / 12 = 89. The cast drops
  // the fraction.
  return static_cast<int>(std::min(95.0f, ((z - lo) * 83.0f - (z - hi) * 95.0f) / (hi - lo)));
}

std::string Define_Plane_Points(const Map_Data& map, Map_View& view, korv::Vec3f p1, korv::Vec3f p2,
                                korv::Vec3f p3, float r) {
  const korv::Vec3f c1 = Frac_To_Cart(map.Cell, p1), c2 = Frac_To_Cart(map.Cell, p2), c3 = Frac_To_Cart(map.Cell, p3);
  // Normal (P2 - P1) x (P3 - P1).
  const double x1 = c1(1), y1 = c1(2), z1 = c1(3);
  const double a = (c2(2) - y1) * (c3(3) - z1) - (c2(3) - z1) * (c3(2) - y1);
  const double b = (c2(3) - z1) * (c3(1) - x1) - (c3(3) - z1) * (c2(1) - x1);
  const double c = (c3(2) - y1) * (c2(1) - x1) - (c2(2) - y1) * (c3(1) - x1);
  const double eps = Map_Eps;
  // A normal along the Cartesian z axis is refused here; points on one line fail the last
  // condition and go on to the length test.
  if (std::fabs(a) <= eps && std::fabs(b) <= eps && std::fabs(c) >= eps)
    return "For these points you don\u2019t need define a plane";
  const double norm = std::sqrt(a * a + b * b + c * c);
  if (norm <= eps) return "The points aren\u2019t defining a plane";
  const double deg = 180.0 / 3.14159265358979323846;
  // Both refusals lie above, so the view changes from here on. The normal and angles go in first,
  // as Cart_To_Plane takes the plane's frame from the view.
  view.Plane_Normal = {{static_cast<float>(a), static_cast<float>(b), static_cast<float>(c)}};
  view.Plane_Phi = static_cast<float>(std::fmod(std::atan2(b, a) * deg + 360.0, 360.0));
  view.Plane_Theta = static_cast<float>(std::fmod(std::acos(std::clamp(c / norm, -1.0, 1.0)) * deg + 360.0, 360.0));
  const korv::Vec3f q1 = Cart_To_Plane(view, c1), q2 = Cart_To_Plane(view, c2), q3 = Cart_To_Plane(view, c3);
  // The window is centred midway between the extremes, not on the mean: u values 0, 1 and 5 give
  // 2.5.
  const float uc = 0.5f * (std::min({q1(1), q2(1), q3(1)}) + std::max({q1(1), q2(1), q3(1)}));
  const float vc = 0.5f * (std::min({q1(2), q2(2), q3(2)}) + std::max({q1(2), q2(2), q3(2)}));
  view.Plane_U = {{uc - r, uc + r}};
  view.Plane_V = {{vc - r, vc + r}};
  view.Plane_Height = q3(3);
  view.Plane_Mode = true;
  view.Plane_Points = {{Point_Text(p1), Point_Text(p2), Point_Text(p3)}};
  return "";
}

bool Read_Plane_Point(std::string_view field, korv::Vec3f& p) {
  // Room for every number 80 characters can hold, so that the count is true.
  korv::Array1<float> value(40);
  korv::Array1<int> whole(40);
  int n = 0;
  korv::GETNUM(field.substr(0, std::min<size_t>(field.size(), 80)), value, whole, n);
  if (n != 3) return false;
  p = korv::Vec3f{{value(1), value(2), value(3)}};
  return true;
}

}  // namespace densiview
