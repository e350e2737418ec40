#include "lattiview_scene.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace lattiview {

namespace {

constexpr double rad = 0.017453292519943295;

void update_centre_and_size(Scene& s) {
  const auto& b = s.box;
  Vec3f m{{(b[0] + b[1]) / 2, (b[2] + b[3]) / 2, (b[4] + b[5]) / 2}};
  s.centre = Frac_To_Cart(s, m);
  float ex = b[1] - b[0], ey = b[3] - b[2], ez = b[5] - b[4];
  if (s.has_cell) {
    ex *= s.cell.a;
    ey *= s.cell.b;
    ez *= s.cell.c;
  }
  s.size = static_cast<double>(std::max({ex, ey, ez}));
  if (s.size == 0) s.size = min_scene_size;  // the projection would have no extent
}

}  // namespace

std::string Box_Refusal(float x_lo, float x_hi, float y_lo, float y_hi, float z_lo, float z_hi) {
  const float v[6] = {x_lo, x_hi, y_lo, y_hi, z_lo, z_hi};
  for (float x : v)
    if (!std::isfinite(x)) return "the box limits must be numbers";
  // The drawing walks the whole cells of the box and one more on each side.
  double cells = 1;
  for (int i = 0; i < 3; ++i) cells *= std::max(0.0, std::trunc(double(v[2 * i + 1])) - std::trunc(double(v[2 * i])) + 3);
  if (cells > Max_Box_Cells) return "the box holds more than 2147483647 cells, too many to draw";
  return {};
}

bool Set_Scene_Box(Scene& s, float x_lo, float x_hi, float y_lo, float y_hi, float z_lo, float z_hi) {
  if (!Box_Refusal(x_lo, x_hi, y_lo, y_hi, z_lo, z_hi).empty()) return false;
  s.box = {x_lo, x_hi, y_lo, y_hi, z_lo, z_hi};
  s.box_set = true;
  s.box_changed = true;
  update_centre_and_size(s);
  return true;
}

void Reset_Scene_Box(Scene& s) {
  s.box = {-0.15f, 1.15f, -0.15f, 1.15f, -0.15f, 1.15f};
  s.box_set = true;
  update_centre_and_size(s);
}

void Ensure_Scene_Box(Scene& s) {
  if (!s.box_set) Reset_Scene_Box(s);
}

bool Valid_Cell(const Vec3f& l, const Vec3f& g) {
  for (int i = 1; i <= 3; ++i) {
    // (an infinite edge would leave the scene without a finite extent)
    if (!(l(i) > 0.0f) || !std::isfinite(l(i))) return false;
    if (!(g(i) > 0.0f) || !std::isfinite(g(i))) return false;
  }
  // Angles of 180 degrees or more are taken when the cell has a volume
  // (90, 90, 270 is the cell of 90, 90, 90 with b and c reversed); with
  // sin(gamma) = 0 there is none, so the matrix below divides by no zero.
  double ca = std::cos(g(1) * rad), cb = std::cos(g(2) * rad), cg = std::cos(g(3) * rad);
  return 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg > 1e-8;
}

// Cell vectors in the frame a // x, b in the x-y plane (International Tables
// for Crystallography Vol. B, sect. 1.1.3): c = (c cos b, c (cos a - cos b
// cos g)/sin g, V/(a b sin g)).
bool Set_Scene_Cell(Scene& s, const Vec3f& l, const Vec3f& g) {
  if (!Valid_Cell(l, g)) return false;
  Ensure_Scene_Box(s);
  s.has_cell = true;
  Scene_Cell& c = s.cell;
  c.a = l(1), c.b = l(2), c.c = l(3);
  c.alpha = g(1), c.beta = g(2), c.gamma = g(3);
  double ca = std::cos(g(1) * rad), cb = std::cos(g(2) * rad), cg = std::cos(g(3) * rad), sg = std::sin(g(3) * rad);
  double root = std::sqrt(1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg);
  double v = static_cast<double>(c.a) * c.b * c.c * root;
  c.volume = static_cast<float>(v);
  double nz = root / sg;  // V / (a b c sin g)
  double n[3][3] = {{1, 0, 0}, {cg, sg, 0}, {cb, (ca - cb * cg) / sg, nz}};  // columns
  double len[3] = {c.a, c.b, c.c};
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) {
      c.N(i, j) = static_cast<float>(n[j - 1][i - 1]);
      c.M(i, j) = static_cast<float>(n[j - 1][i - 1] * len[j - 1]);
    }
  s.cell_changed = true;
  update_centre_and_size(s);
  return true;
}

Vec3f Frac_To_Cart(const Scene& s, const Vec3f& p) {
  if (!s.has_cell) return p;
  const Mat3f& m = s.cell.M;
  Vec3f q;
  for (int i = 1; i <= 3; ++i) q(i) = m(i, 1) * p(1) + m(i, 2) * p(2) + m(i, 3) * p(3);
  return q;
}

Array2<float> Frac_To_Cart_List(const Scene& s, const Array2<float>& points, int n) {
  if (n <= 0) return Array2<float>();
  Array2<float> q(3, n);
  for (int j = 1; j <= n; ++j) {
    Vec3f c = Frac_To_Cart(s, Vec3f{{points(1, j), points(2, j), points(3, j)}});
    for (int i = 1; i <= 3; ++i) q(i, j) = c(i);
  }
  return q;
}

Vec3f Lattice_Point_To_Cart(const Scene& s, const korv::Vec3i& t) {
  return Frac_To_Cart(s, Vec3f{{static_cast<float>(t(1)), static_cast<float>(t(2)), static_cast<float>(t(3))}});
}

bool Point_In_Box(Scene& s, const Vec3f& p) {
  Ensure_Scene_Box(s);
  const auto& b = s.box;
  return b[0] <= p(1) && p(1) <= b[1] && b[2] <= p(2) && p(2) <= b[3] && b[4] <= p(3) && p(3) <= b[5];
}

std::array<float, 18> Box_Lines_Through_Point(Scene& s, const Vec3f& p, const Vec3f& select) {
  Ensure_Scene_Box(s);
  std::array<float, 18> r{};
  for (int axis = 1; axis <= 3; ++axis) {
    if (select(axis) == 0.0f) continue;
    float* seg = r.data() + 6 * (axis - 1);
    for (int e = 0; e < 2; ++e)
      for (int i = 1; i <= 3; ++i)
        seg[3 * e + i - 1] = i == axis ? s.box[static_cast<size_t>(2 * (axis - 1) + e)] : p(i);
  }
  return r;
}

bool Set_Scene_SpaceGroup(Scene& s, std::string_view symbol, const std::vector<std::string>* generators,
                          bool full_list) {
  s.group = korv::Space_Group_Type{};
  if (generators && !generators->empty()) {
    korv::Array1<std::string> gen(static_cast<int>(generators->size()));
    for (int i = 1; i <= gen.size(); ++i) gen(i) = (*generators)[static_cast<size_t>(i - 1)];
    korv::Set_SpaceGroup(symbol, s.group, &gen, gen.size(), full_list ? "FIX" : "GEN");
  } else {
    korv::Set_SpaceGroup(symbol, s.group);
  }
  // An unreadable symbol leaves the group the symmetry module made of it.
  const bool ok = s.group.Multiplicity >= 1;
  s.has_group = true;
  s.group_changed = true;
  return ok;
}

void Reset_Scene_SpaceGroup(Scene& s) { Set_Scene_SpaceGroup(s, "P 1"); }

void Ensure_Scene_SpaceGroup(Scene& s) {
  if (!s.has_group) Reset_Scene_SpaceGroup(s);
}

Vec3f Reduce_Into_Cell(const Vec3f& p) {
  Vec3f r;
  for (int i = 1; i <= 3; ++i) {
    float v = p(i) - std::floor(p(i));
    if (v >= 1.0f - 1e-6f) v = 0.0f;
    r(i) = v;
  }
  return r;
}

Vec3f Wrap_Difference(const Vec3f& d) {
  Vec3f r;
  for (int i = 1; i <= 3; ++i) r(i) = d(i) - std::floor(d(i) + 0.5f);
  return r;
}

}  // namespace lattiview
