/*
 * Keeps one 3D model for a window and draws it through GL in the window, offscreen into a file, or
 * as flat polygons on a hardcopy page. The building calls work on the current model, which init or
 * select chooses, and refuse with an error code when there is none. Vertices are numbered from 1
 * and must be there before a facet names them. Facets, revolved surfaces and texts take the
 * current material number when they are added, and the last two also the current transform, so
 * later changes of either leave them alone. Fitting to an extent never touches the stored
 * vertices: drawing, printing and the view fits work on a fitted copy. Saving and reading use a
 * text file with a closing record that shows it is complete.
 */
#include "korv_gui_model3d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>

#include "korv_gl.h"
#include "korv_gui_dialog.h"
#include "korv_gui_recording.h"
#include "korv_gui_shell.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"

namespace korv::gui {

namespace {

using Matrix = std::array<double, 16>;  // column-major: element (row r, column c) at 4 c + r

Matrix identity() {
  Matrix m{};
  m[0] = m[5] = m[10] = m[15] = 1.0;
  return m;
}

// a b
Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix m{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      double s = 0;
      // Row r of a times column c of b. On a point the product applies b first and a second, so a
      // step multiplied on the right of a transform acts before the older steps.
      for (int k = 0; k < 4; ++k) s += a[4 * k + r] * b[4 * c + k];
      m[4 * c + r] = s;
    }
  return m;
}

// Takes (x, y, z) as a point with fourth coordinate 1, so elements 12 to 14 are added as the
// shift. The bottom row is not read, so only matrices without a perspective part come out right.
// The sums are made in double and rounded to float once.
void apply(const Matrix& m, double x, double y, double z, float& ox, float& oy, float& oz) {
  ox = static_cast<float>(m[0] * x + m[4] * y + m[8] * z + m[12]);
  oy = static_cast<float>(m[1] * x + m[5] * y + m[9] * z + m[13]);
  oz = static_cast<float>(m[2] * x + m[6] * y + m[10] * z + m[14]);
}

// The key is the window number. The value -1 for current means that no model has been chosen yet.
struct Models {
  std::map<int, Model3d> by_window;
  int current = -1;
};
Models& models() {
  static Models m;
  return m;
}

// Gives the current model, or null with error_no_model set. A model whose window has gone is
// erased here, at its next use, and current keeps the old number, so calls go on failing until
// init or select names another model. The pointer stays good until the model is erased or the
// table is reset.
Model3d* need_model() {
  auto it = models().by_window.find(models().current);
  if (it != models().by_window.end() && !find_window(it->first)) {
    models().by_window.erase(it);  // its window is gone
    it = models().by_window.end();
  }
  if (it == models().by_window.end()) {
    set_info_error(error_no_model);
    return nullptr;
  }
  return &it->second;
}

// Sets the error and returns false, so that a check can refuse in one statement.
bool fail(int code) {
  set_info_error(code);
  return false;
}

// Newell's normal of facet f (not normalised).
std::array<double, 3> facet_normal(const Model3d& m, const Model3dFacet& f) {
  // The sum has twice the facet's area as its length and also works for corners not quite in one
  // plane. For the square (0,0), (1,0), (1,1), (0,1) at z = 0 only the edge from (1,1) to (0,1)
  // counts: (1 - 0) * (1 + 1) = 2, so n = (0, 0, 2). Listing the corners the other way round turns
  // the sign.
  std::array<double, 3> n{0, 0, 0};
  for (int i = 0; i < f.count; ++i) {
    const size_t a = static_cast<size_t>(m.facet_vertices[static_cast<size_t>(f.first + i)] - 1);
    // The remainder leads from the last corner back to the first, and the - 1 turns a vertex
    // number into an index.
    const size_t b = static_cast<size_t>(m.facet_vertices[static_cast<size_t>(f.first + (i + 1) % f.count)] - 1);
    n[0] += (static_cast<double>(m.y[a]) - m.y[b]) * (static_cast<double>(m.z[a]) + m.z[b]);
    n[1] += (static_cast<double>(m.z[a]) - m.z[b]) * (static_cast<double>(m.x[a]) + m.x[b]);
    n[2] += (static_cast<double>(m.x[a]) - m.x[b]) * (static_cast<double>(m.y[a]) + m.y[b]);
  }
  return n;
}

// A zero vector stays zero instead of being divided by zero. That happens for a facet without area
// and for a vertex that no facet uses.
void unit(std::array<double, 3>& v) {
  const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (l > 0) {
    v[0] /= l;
    v[1] /= l;
    v[2] /= l;
  }
}

using Vec3 = std::array<double, 3>;

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The eye's frame: forward f (towards the point looked at), right r and up
// u, orthonormal (as gluLookAt builds them: r = f x up, u = r x f); given
// tells whether the model's up was usable.
struct Camera {
  Vec3 f, r, u;
  bool given = true;
};

Camera camera_of(const Model3d& m) {
  Camera c;
  c.f = {m.look[0] - m.eye[0], m.look[1] - m.eye[1], m.look[2] - m.eye[2]};
  unit(c.f);
  c.r = cross(c.f, m.up);
  // f has length 1, so |f x up| / |up| is the sine of the angle between them, and the limit does
  // not depend on the length of up. An up of zero length is caught by the second test.
  if (std::sqrt(dot(c.r, c.r)) <= 1e-9 * std::sqrt(dot(m.up, m.up)) || dot(m.up, m.up) == 0.0) {
    // No up across the line of sight: the x axis (else z) to the right.
    c.given = false;
    // Takes from the axis its part along f, which leaves a vector square to the line of sight.
    // Looking straight down from (0, 5, 0) with up (0, 1, 0), f is (0, -1, 0), r becomes (1, 0, 0)
    // and u (0, 0, -1). The z axis is needed when the line of sight runs along x and nothing is
    // left of the first axis.
    for (const Vec3& a : {Vec3{1, 0, 0}, Vec3{0, 0, 1}}) {
      const double k = dot(a, c.f);
      c.r = {a[0] - k * c.f[0], a[1] - k * c.f[1], a[2] - k * c.f[2]};
      if (dot(c.r, c.r) > 1e-12) break;
    }
  }
  unit(c.r);
  c.u = cross(c.r, c.f);
  return c;
}

// Declared ahead because rendering and export call it before its body.
void draw_model(const Model3d& model, int width, int height);

// True when the model is shown fitted to its extent.
bool fitted(const Model3d& m) { return m.fit[0] != 0.0 || m.fit[1] != 0.0 || m.fit[2] != 0.0; }

// A material number out of range, or one never given a colour, is drawn in mid grey. Under
// lighting the colour has to be set as a material property, without it as the current colour.
void set_material_colour(const Model3d& m, int index, bool lit) {
  const int rgb = index >= 1 && index <= static_cast<int>(m.materials.size()) &&
                          m.materials[static_cast<size_t>(index - 1)] >= 0
                      ? m.materials[static_cast<size_t>(index - 1)]
                      : rgb_colour(128, 128, 128);
  // Red is the low byte, so 0x0000FF is pure red and gives (1, 0, 0, 1).
  const float c[4] = {static_cast<float>(rgb & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                      static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, 1.0f};
  if (lit)
    gl::gl_material(gl::front_and_back, gl::ambient_and_diffuse, c);
  else
    gl::gl_colour4(c[0], c[1], c[2], c[3]);
}

}  // namespace

void detail::reset_models() { models() = Models{}; }

// Makes an empty model for the window and chooses it as the current one. A model the window
// already had is replaced, with its vertices, facets and texts. The checks come first, so a
// refused call leaves the old model and the choice as they were.
bool model3d_init(int window, int max_vertices, int max_facets, int max_materials) {
  if (!find_window(window)) return fail(error_no_window);
  if (max_vertices < 1 || max_facets < 1 || max_materials < 1) return fail(error_model_capacity);
  Model3d m;
  m.window = window;
  m.max_vertices = max_vertices;
  m.max_facets = max_facets;
  m.max_materials = max_materials;
  // -1 marks a material without a colour; real colours are 0 or more.
  m.materials.assign(static_cast<size_t>(max_materials), -1);
  m.transform = identity();
  models().by_window[window] = std::move(m);
  models().current = window;
  return true;
}

bool model3d_select(int window) {
  if (!models().by_window.count(window)) return fail(error_no_model);
  models().current = window;
  return true;
}

// Looks up a model without changing the current one or setting an error; null when the window has
// none.
const Model3d* model3d_find(int window) {
  auto it = models().by_window.find(window);
  return it == models().by_window.end() ? nullptr : &it->second;
}

// Appends, so numbering goes on: after 4 vertices the next one is number 5. Both checks come
// before the first insert, which keeps the three arrays equally long after a refusal. The
// coordinates are stored as given, without the current transform.
bool model3d_vertices(std::span<const float> x, std::span<const float> y, std::span<const float> z) {
  Model3d* m = need_model();
  if (!m) return false;
  if (x.size() != y.size() || x.size() != z.size()) return fail(error_bad_facet);
  if (m->x.size() + x.size() > static_cast<size_t>(m->max_vertices)) return fail(error_model_capacity);
  m->x.insert(m->x.end(), x.begin(), x.end());
  m->y.insert(m->y.end(), y.begin(), y.end());
  m->z.insert(m->z.end(), z.begin(), z.end());
  return true;
}

bool model3d_material(int index, int rgb) {
  Model3d* m = need_model();
  if (!m) return false;
  if (index < 1 || index > m->max_materials || rgb < 0 || rgb > 0xFFFFFF) return fail(error_bad_material);
  m->materials[static_cast<size_t>(index - 1)] = rgb;
  return true;
}

bool model3d_use_material(int index) {
  Model3d* m = need_model();
  if (!m) return false;
  if (index < 1 || index > m->max_materials) return fail(error_bad_material);
  // The number is kept, not the colour, so a colour set later still reaches the facets and texts
  // that carry this number.
  m->material = index;
  return true;
}

bool model3d_facet(std::span<const int> vertices, bool closed) {
  Model3d* m = need_model();
  if (!m) return false;
  size_t n = vertices.size();
  // A closed outline may repeat its first vertex at the end: 1 2 3 1 is stored as the triangle 1 2
  // 3, since drawing closes the outline itself.
  if (closed && n >= 2 && vertices[n - 1] == vertices[0]) --n;
  if (n < 3) return fail(error_bad_facet);
  const int count = static_cast<int>(m->x.size());
  int distinct = 0;
  for (size_t i = 0; i < n; ++i) {
    if (vertices[i] < 1 || vertices[i] > count) return fail(error_bad_facet);
    bool seen = false;
    // Counts a vertex only at its first place, so 1 2 1 2 has four corners but two distinct ones
    // and is refused as having no area.
    for (size_t j = 0; j < i; ++j) seen = seen || vertices[j] == vertices[i];
    distinct += seen ? 0 : 1;
  }
  if (distinct < 3) return fail(error_bad_facet);
  if (m->facets.size() >= static_cast<size_t>(m->max_facets)) return fail(error_model_capacity);
  // first has to be taken before the vertices are appended: it is the length of the shared list at
  // this moment, and the facet's numbers begin there.
  m->facets.push_back(Model3dFacet{static_cast<int>(m->facet_vertices.size()), static_cast<int>(n), m->material});
  m->facet_vertices.insert(m->facet_vertices.end(), vertices.begin(), vertices.begin() + static_cast<long>(n));
  return true;
}

bool model3d_edge_colour(int rgb) {
  Model3d* m = need_model();
  if (!m) return false;
  if (rgb < 0 || rgb > 0xFFFFFF) return fail(error_bad_material);
  m->edge_colour = rgb;
  return true;
}

bool model3d_reset() {
  Model3d* m = need_model();
  if (!m) return false;
  // Affects only texts and revolved surfaces added from now on; those already there keep their
  // places.
  m->transform = identity();
  return true;
}

// Axis 1, 2 or 3 is x, y or z. A positive angle turns y towards z, z towards x, or x towards y.
bool model3d_rotate(double degrees, int axis) {
  Model3d* m = need_model();
  if (!m) return false;
  if (axis < 1 || axis > 3) return fail(error_out_of_range);
  const double a = degrees * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
  Matrix r = identity();
  // The two axes turned, i then j: (i, j) -> (c i + s j, -s i + c j) read as columns.
  const int i = axis == 1 ? 1 : axis == 2 ? 2 : 0, j = axis == 1 ? 2 : axis == 2 ? 0 : 1;
  // Only the four elements of the two turned axes differ from the identity. For 90 degrees about
  // z, i = 0 and j = 1, so element 1 is 1 and element 4 is -1, and the point (1, 0, 0) goes to (0,
  // 1, 0).
  r[4 * i + i] = c;
  r[4 * j + i] = -s;
  r[4 * i + j] = s;
  r[4 * j + j] = c;
  m->transform = multiply(m->transform, r);
  return true;
}

bool model3d_translate(double x, double y, double z) {
  Model3d* m = need_model();
  if (!m) return false;
  Matrix t = identity();
  t[12] = x;
  t[13] = y;
  t[14] = z;
  // The new step acts before the older ones. Translating by (1, 0, 0) and then rotating by 90
  // degrees about z takes (1, 0, 0) first to (0, 1, 0) and then to (1, 1, 0).
  m->transform = multiply(m->transform, t);
  return true;
}

bool model3d_scale(double x, double y, double z) {
  Model3d* m = need_model();
  if (!m) return false;
  Matrix t = identity();
  t[0] = x;
  t[5] = y;
  t[10] = z;
  m->transform = multiply(m->transform, t);
  return true;
}

// Turns a profile of radii and heights about the y axis into rings of vertices joined by
// four-cornered facets. The surface has no end caps.
bool model3d_revolve(std::span<const float> radii, std::span<const float> heights, int points, int segments) {
  Model3d* m = need_model();
  if (!m) return false;
  if (points < 2 || segments < 3 || static_cast<size_t>(points) > radii.size() ||
      static_cast<size_t>(points) > heights.size())
    return fail(error_bad_facet);
  // A ring of segments vertices for each profile point, and a band of segments facets between
  // neighbouring rings: 3 points with 8 segments need 24 vertices and 16 facets. Both are checked
  // beforehand so that no half surface is left behind.
  const size_t nv = static_cast<size_t>(points) * static_cast<size_t>(segments);
  const size_t nf = static_cast<size_t>(points - 1) * static_cast<size_t>(segments);
  if (m->x.size() + nv > static_cast<size_t>(m->max_vertices) ||
      m->facets.size() + nf > static_cast<size_t>(m->max_facets))
    return fail(error_model_capacity);
  const int base = static_cast<int>(m->x.size());  // vertex number base + 1 is the first new one
  m->x.reserve(m->x.size() + nv);
  for (int i = 0; i < points; ++i)
    for (int j = 0; j < segments; ++j) {
      const double t = 2.0 * std::numbers::pi * j / segments;
      float x = 0, y = 0, z = 0;
      // The current transform is worked into the stored coordinates here, unlike a text, which
      // keeps its own matrix.
      apply(m->transform, radii[static_cast<size_t>(i)] * std::cos(t), heights[static_cast<size_t>(i)],
            radii[static_cast<size_t>(i)] * std::sin(t), x, y, z);
      m->x.push_back(x);
      m->y.push_back(y);
      m->z.push_back(z);
    }
  for (int i = 0; i + 1 < points; ++i)
    for (int j = 0; j < segments; ++j) {
      // The remainder joins the last segment to the first. With 3 segments and base 0, the last
      // facet of the first band has a = 3 and b = 1 and so the corners 3, 6, 4, 1.
      const int a = base + i * segments + j + 1, b = base + i * segments + (j + 1) % segments + 1;
      m->facets.push_back(Model3dFacet{static_cast<int>(m->facet_vertices.size()), 4, m->material});
      for (int v : {a, a + segments, b + segments, b}) m->facet_vertices.push_back(v);
    }
  return true;
}

bool model3d_text_style(int style) {
  Model3d* m = need_model();
  if (!m) return false;
  if (style < 101 || style > 103) return fail(error_out_of_range);
  m->text_style = style;
  return true;
}

bool model3d_text(std::string_view text, int justify) {
  Model3d* m = need_model();
  if (!m) return false;
  if (justify < 0 || justify > 2) return fail(error_out_of_range);
  // Blanks at both ends are cut off. A text of nothing but blanks is stored as an empty one, which
  // drawing and printing pass over.
  const size_t a = text.find_first_not_of(' ');
  const size_t b = text.find_last_not_of(' ');
  Model3dText t;
  t.text = a == std::string_view::npos ? std::string() : std::string(text.substr(a, b - a + 1));
  t.style = m->text_style;
  t.justify = justify;
  t.material = m->material;
  // A copy, so moving or turning the transform afterwards does not shift this text.
  t.transform = m->transform;
  m->texts.push_back(std::move(t));
  return true;
}

bool model3d_background(int rgb) {
  Model3d* m = need_model();
  if (!m) return false;
  m->background = rgb & 0xFFFFFF;
  return true;
}

bool model3d_light(double x, double y, double z) {
  Model3d* m = need_model();
  if (!m) return false;
  // Used as a direction towards the lamp and not as a place, both on the screen and on the page.
  m->light = {x, y, z};
  return true;
}

bool model3d_eye(double x, double y, double z) {
  Model3d* m = need_model();
  if (!m) return false;
  // This call always looks at the origin, so an eye there would have no line of sight.
  if (x == 0 && y == 0 && z == 0) return fail(error_out_of_range);
  m->eye = {x, y, z};
  m->look = {0, 0, 0};
  m->up = {0, 1, 0};
  return true;
}

bool model3d_look_at(const std::array<double, 3>& eye, const std::array<double, 3>& at,
                     const std::array<double, 3>& up) {
  Model3d* m = need_model();
  if (!m) return false;
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(eye[static_cast<size_t>(i)]) || !std::isfinite(at[static_cast<size_t>(i)]) ||
        !std::isfinite(up[static_cast<size_t>(i)]))
      return fail(error_out_of_range);
  // The same place for both gives no direction to look in. An up of zero or along the line of
  // sight is accepted, as camera_of then picks its own.
  if (eye == at) return fail(error_out_of_range);
  m->eye = eye;
  m->look = at;
  m->up = up;
  return true;
}

// Sets the field of view so that the model fills about 0.8 of it from the present eye, which is
// not moved. The angles are measured on the fitted copy, as that is what gets drawn.
bool model3d_fit_look() {
  Model3d* shown = need_model();
  if (!shown) return false;
  const Model3d m = model3d_fitted(*shown);
  const Camera c = camera_of(m);
  const size_t n = std::min({m.x.size(), m.y.size(), m.z.size()});
  if (n == 0) return fail(error_out_of_range);
  // The widest angle of a vertex from the line of sight, half of 0.8 of the view.
  double widest = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const Vec3 v{m.x[i] - m.eye[0], m.y[i] - m.eye[1], m.z[i] - m.eye[2]};
    const double depth = dot(v, c.f);
    // A vertex beside or behind the eye fits into no field of view. Written with a negation, the
    // test refuses a NaN as well.
    if (!(depth > 0.0)) return fail(error_out_of_range);
    // The distance from the line of sight is taken across right and up together, so the result
    // does not depend on how the camera is rolled.
    widest = std::max(widest, std::atan2(std::hypot(dot(v, c.r), dot(v, c.u)), depth));
  }
  // A widest angle of 20 degrees gives 2 * 20 / 0.8 = 50 degrees. The lower limit keeps the angle
  // above zero when the vertices lie on the line of sight.
  shown->field_of_view = std::clamp(2.0 * widest * 180.0 / std::numbers::pi / 0.8, 0.01, 150.0);
  return true;
}

bool model3d_transform(std::array<double, 16>& matrix) {
  const Model3d* m = need_model();
  if (!m) return false;
  matrix = m->transform;
  return true;
}

bool model3d_set_transform(const std::array<double, 16>& matrix) {
  Model3d* m = need_model();
  if (!m) return false;
  // The whole matrix is checked before it is stored, so a refused one leaves the old transform.
  for (double v : matrix)
    if (!std::isfinite(v)) return fail(error_out_of_range);
  m->transform = matrix;
  return true;
}

bool model3d_fit_extent(double sx, double sy, double sz, bool z_up) {
  Model3d* m = need_model();
  if (!m) return false;
  // The negated comparisons refuse NaN along with negative sizes, and the sum catches an infinite
  // one. Three zeros are allowed and switch the fitting off.
  if (!(sx >= 0.0) || !(sy >= 0.0) || !(sz >= 0.0) || !std::isfinite(sx + sy + sz)) return fail(error_out_of_range);
  m->fit = {sx, sy, sz};
  m->fit_z_up = z_up;
  return true;
}

// Returns a copy scaled and centred to the wanted extent, texts included. The model passed in is
// not changed, so another extent can be set later without loss.
Model3d model3d_fitted(const Model3d& model) {
  Model3d f = model;
  if (!fitted(model)) return f;
  const std::vector<float>* axis[3] = {&model.x, &model.y, &model.z};
  const size_t n = std::min({model.x.size(), model.y.size(), model.z.size()});
  if (n == 0) return f;
  // x' = k (x - centre) on each axis, then turned -90 degrees about x when z is up.
  Matrix fit{};
  for (int a = 0; a < 3; ++a) {
    const auto [lo, hi] = std::minmax_element(axis[a]->begin(), axis[a]->begin() + static_cast<std::ptrdiff_t>(n));
    const double extent = static_cast<double>(*hi) - *lo, centre = 0.5 * (static_cast<double>(*hi) + *lo);
    // With x from 2 to 6 and a wanted size of 1, k is 0.25 and the shift -0.25 * 4 = -1, so 2 goes
    // to -0.5 and 6 to 0.5. An axis on which the vertices do not differ gets k = 0 and is put at 0
    // instead of dividing by zero.
    const double k = extent > 0.0 ? model.fit[static_cast<size_t>(a)] / extent : 0.0;
    fit[static_cast<size_t>(5 * a)] = k;
    fit[static_cast<size_t>(12 + a)] = -k * centre;
  }
  fit[15] = 1.0;
  if (model.fit_z_up) {
    Matrix turn{};
    turn[0] = 1.0, turn[9] = 1.0, turn[6] = -1.0, turn[15] = 1.0;  // (x, y, z) -> (x, z, -y)
    // The turn stands on the left, so it comes after scaling; the sizes therefore belong to the
    // model's own axes and not to the turned ones.
    fit = multiply(turn, fit);
  }
  for (size_t i = 0; i < n; ++i) apply(fit, model.x[i], model.y[i], model.z[i], f.x[i], f.y[i], f.z[i]);
  // Multiplied from the left, so a text keeps its place on the model, and its letters are scaled
  // and turned with it.
  for (Model3dText& t : f.texts) t.transform = multiply(fit, t.transform);
  // The copy is already fitted; with the request cleared, passing it through here again gives it
  // back unchanged.
  f.fit = {0, 0, 0};
  f.fit_z_up = false;
  return f;
}

// Sets the field of view for an eye at the given distance from the origin, whatever side it looks
// from. The eye itself is neither used nor moved.
bool model3d_fit_view(double distance) {
  Model3d* shown = need_model();
  if (!shown) return false;
  const Model3d fitted = model3d_fitted(*shown);
  const Model3d* m = &fitted;
  double r2 = 0.0;
  for (size_t i = 0; i < m->x.size() && i < m->y.size() && i < m->z.size(); ++i)
    r2 = std::max(r2, static_cast<double>(m->x[i]) * m->x[i] + static_cast<double>(m->y[i]) * m->y[i] +
                          static_cast<double>(m->z[i]) * m->z[i]);
  const double r = std::sqrt(r2);
  // An eye on or inside the sphere could not see the whole of it, and asin needs a ratio below 1
  // here.
  if (!(distance > 0.0) || !(r > 0.0) || !std::isfinite(r) || r >= distance) return fail(error_out_of_range);
  // The bounding sphere of radius r about the origin seen from distance d
  // fills 2 asin(r / d) of the view: that over 0.8 of it.
  shown->field_of_view = std::clamp(2.0 * std::asin(r / distance) * 180.0 / 3.14159265358979 / 0.8, 5.0, 90.0);
  return true;
}

// Returns 0 without a model too; the error code tells that from an empty one.
int model3d_info(Model3dInfo which) {
  const Model3d* m = need_model();
  if (!m) return 0;
  switch (which) {
    case Model3dInfo::Vertices: return static_cast<int>(m->x.size());
    case Model3dInfo::Facets: return static_cast<int>(m->facets.size());
    case Model3dInfo::Materials: {
      int n = 0;
      // Counts the materials that were given a colour, not the places reserved for them.
      for (int c : m->materials) n += c >= 0;
      return n;
    }
    case Model3dInfo::MaxVertices: return m->max_vertices;
    case Model3dInfo::MaxFacets: return m->max_facets;
    case Model3dInfo::MaxMaterials: return m->max_materials;
  }
  return 0;
}

bool model3d_render(int mode) {
  Model3d* m = need_model();
  if (!m) return false;
  if (mode < model3d_wireframe || mode > model3d_phong) return fail(error_out_of_range);
  const WindowRecord* w = find_window(m->window);
  if (!w || !gl::gl_select(m->window, 0, true)) return fail(gl::error_no_context);
  // Kept for later: export and print have no mode of their own and use the one rendered last. It
  // is stored only after the context was selected, so a refused call does not change it.
  m->mode = mode;
  // A window without a size counts as one pixel, since the height divides in the aspect ratio.
  const int width = w->width > 0 ? w->width : 1, height = w->height > 0 ? w->height : 1;
  if (fitted(*m))
    draw_model(model3d_fitted(*m), width, height);
  else
    draw_model(*m, width, height);
  gl::gl_swap();
  return true;
}

bool model3d_export(const std::string& path, int width, int height, std::string& reason) {
  Model3d* m = need_model();
  if (!m) {
    reason = "no model";
    return false;
  }
  // Nothing is drawn unless the offscreen target could be set up; after that, saving gives the
  // result and the reason.
  if (!gl::gl_offscreen_begin(width, height, reason)) return false;
  if (fitted(*m))
    draw_model(model3d_fitted(*m), width, height);
  else
    draw_model(*m, width, height);
  return gl::gl_offscreen_save(path, reason);
}

namespace {

void draw_model(const Model3d& model, int width, int height) {
  const Model3d* m = &model;
  const int mode = m->mode;
  gl::gl_viewport(0, 0, width, height);
  const int g = m->background;
  gl::gl_clear_colour(static_cast<float>(g & 0xFF) / 255.0f, static_cast<float>((g >> 8) & 0xFF) / 255.0f,
                      static_cast<float>((g >> 16) & 0xFF) / 255.0f, 1);
  gl::gl_clear(gl::colour_buffer_bit | gl::depth_buffer_bit);
  gl::gl_matrix_mode(gl::projection);
  gl::gl_load_identity();
  const Vec3 sight{m->look[0] - m->eye[0], m->look[1] - m->eye[1], m->look[2] - m->eye[2]};
  const double distance = std::sqrt(dot(sight, sight));
  // The near and far planes follow the viewing distance: from 3 units away they lie at 0.03 and
  // 30. The scale of the model thus does not matter.
  gl::glu_perspective(m->field_of_view, static_cast<double>(width) / height, distance / 100.0, distance * 10.0);
  gl::gl_matrix_mode(gl::modelview);
  gl::gl_load_identity();
  const Camera c = camera_of(*m);
  // An up along the line of sight would give glu_look_at no right direction, so the one worked out
  // by camera_of takes its place.
  const Vec3 up = c.given ? m->up : c.u;
  gl::glu_look_at(m->eye[0], m->eye[1], m->eye[2], m->look[0], m->look[1], m->look[2], up[0], up[1], up[2]);
  gl::gl_enable(gl::depth_test);
  const bool lit = mode == model3d_flat || mode == model3d_smooth || mode == model3d_phong;
  const bool smooth = mode == model3d_smooth || mode == model3d_phong;
  const bool edges = mode == model3d_wireframe || mode == model3d_hidden_lines;
  if (lit) {
    // The fourth value 0 makes it a lamp at infinity, so that only the direction counts. OpenGL
    // takes the position through the current modelview matrix, so it has to be set after
    // glu_look_at to stay fixed to the model.
    const float position[4] = {static_cast<float>(m->light[0]), static_cast<float>(m->light[1]),
                               static_cast<float>(m->light[2]), 0.0f};
    // The ambient part lights the faces turned from the lamp (a dark
    // colour would show them black).
    const float white[4] = {1, 1, 1, 1}, dim[4] = {0.35f, 0.35f, 0.35f, 1}, none[4] = {0, 0, 0, 1};
    gl::gl_enable(gl::lighting);
    gl::gl_enable(gl::light0);
    // A text's matrix may scale, which would change the length of its normals and with it the
    // brightness.
    gl::gl_enable(gl::normalize);
    gl::gl_light_model(gl::light_model_two_side, 1.0f);
    gl::gl_light(gl::light0, gl::position, position);
    gl::gl_light(gl::light0, gl::diffuse, white);
    gl::gl_light(gl::light0, gl::ambient, dim);
    gl::gl_light(gl::light0, gl::specular, white);
    // Phong's specular term (cos^n of the angle between the reflected
    // light and the eye), n = 40; none in the other lit modes.
    gl::gl_material(gl::front_and_back, gl::specular, mode == model3d_phong ? white : none);
    gl::gl_material(gl::front_and_back, gl::shininess, 40.0f);
    gl::gl_shade_model(smooth ? gl::smooth : gl::flat);
  } else {
    gl::gl_disable(gl::lighting);
  }
  // Smooth shading: a vertex's normal is the sum of its facets' (area-weighted by Newell's sums).
  std::vector<std::array<double, 3>> normals;
  if (smooth) {
    // Starts from zero because the facets' normals are summed up; the array runs parallel to the
    // vertices.
    normals.assign(m->x.size(), {0, 0, 0});
    for (const Model3dFacet& f : m->facets) {
      const std::array<double, 3> n = facet_normal(*m, f);
      for (int i = 0; i < f.count; ++i) {
        auto& v = normals[static_cast<size_t>(m->facet_vertices[static_cast<size_t>(f.first + i)] - 1)];
        v[0] += n[0];
        v[1] += n[1];
        v[2] += n[2];
      }
    }
    for (auto& v : normals) unit(v);
  }
  // Every facet once: as a filled polygon, or its outline.
  auto draw_facets = [&](bool outline, bool materials) {
    int material = -1;
    for (const Model3dFacet& f : m->facets) {
      // The colour is sent only when the material differs from that of the facet before.
      if (materials && f.material != material) {
        material = f.material;
        set_material_colour(*m, material, lit);
      }
      // One normal for the whole facet, set before its corners; in the smooth modes each corner
      // brings its own.
      if (mode == model3d_flat) {
        std::array<double, 3> n = facet_normal(*m, f);
        unit(n);
        gl::gl_normal3(static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]));
      }
      gl::gl_begin(outline ? gl::line_loop : gl::polygon);
      for (int i = 0; i < f.count; ++i) {
        const size_t v = static_cast<size_t>(m->facet_vertices[static_cast<size_t>(f.first + i)] - 1);
        if (smooth)
          gl::gl_normal3(static_cast<float>(normals[v][0]), static_cast<float>(normals[v][1]),
                         static_cast<float>(normals[v][2]));
        gl::gl_vertex3(m->x[v], m->y[v], m->z[v]);
      }
      gl::gl_end();
    }
  };
  if (mode == model3d_hidden_lines) {
    // The facets fill the depth buffer in the background colour, pushed
    // back a little so that their own edges stay in front of them.
    gl::gl_colour3(1, 1, 1);
    gl::gl_enable(gl::polygon_offset_fill);
    gl::gl_polygon_offset(1.0f, 1.0f);
    draw_facets(false, false);
    gl::gl_disable(gl::polygon_offset_fill);
  }
  if (edges) {
    const int e = m->edge_colour;
    gl::gl_colour3(static_cast<float>(e & 0xFF) / 255.0f, static_cast<float>((e >> 8) & 0xFF) / 255.0f,
                   static_cast<float>((e >> 16) & 0xFF) / 255.0f);
  }
  // The line modes draw outlines in the edge colour set above, the others filled facets in their
  // material's colour. In hidden-line mode the depth buffer filled before decides which edges
  // show.
  draw_facets(edges, !edges);
  if (mode == model3d_phong) {
    // Texts face the eye: a highlight would whiten them.
    const float none[4] = {0, 0, 0, 1};
    gl::gl_material(gl::front_and_back, gl::specular, none);
  }
  for (const Model3dText& t : m->texts) {
    if (t.text.empty()) continue;
    // In the line modes the texts keep the edge colour that is still set.
    if (!edges) set_material_colour(*m, t.material, lit);
    float f[16];
    // The matrix is stored by columns, the order OpenGL expects, so the elements are only narrowed
    // to float.
    for (int i = 0; i < 16; ++i) f[i] = static_cast<float>(t.transform[static_cast<size_t>(i)]);
    // Push and pop keep the text's matrix from adding to that of the next text.
    gl::gl_push_matrix();
    gl::gl_mult_matrix(f);
    gl::gl_text3d(t.text, t.style, t.justify);
    gl::gl_pop_matrix();
  }
}

}  // namespace

namespace {

// The page's counterpart of set_material_colour, with the same grey for a material without a
// colour.
int material_rgb(const Model3d& m, int index) {
  return index >= 1 && index <= static_cast<int>(m.materials.size()) && m.materials[static_cast<size_t>(index - 1)] >= 0
             ? m.materials[static_cast<size_t>(index - 1)]
             : rgb_colour(128, 128, 128);
}

int shaded(int rgb, double f) {
  // Scales one colour part, rounds it and stops at 255, so that a bright part cannot run over into
  // the next byte: 200 at 0.5 gives 100.
  auto c = [f](int v) { return std::min(255, static_cast<int>(std::lround(v * f))); };
  return rgb_colour(c(rgb & 0xFF), c((rgb >> 8) & 0xFF), c((rgb >> 16) & 0xFF));
}

// The eye's frame: right r, up u, forward f (towards the point looked at).
struct View {
  std::array<double, 3> e, r, u, f;
  double s;  // 1 / tan(15 degrees): the 30-degree view's scale
  // Projected point (units: half the page height) and its depth; false behind the eye.
  bool project(double x, double y, double z, float& px, float& py, double& depth) const {
    // Measured from the eye and split along its three directions; the part along f is the depth.
    const double dx = x - e[0], dy = y - e[1], dz = z - e[2];
    depth = dx * f[0] + dy * f[1] + dz * f[2];
    if (depth <= 1e-9) return false;
    // Dividing by the depth makes far things small. s is about 3.73, so a point 1 to the right at
    // depth 3.73 lands at 1, which is half the page height.
    px = static_cast<float>(s * (dx * r[0] + dy * r[1] + dz * r[2]) / depth);
    py = static_cast<float>(s * (dx * u[0] + dy * u[1] + dz * u[2]) / depth);
    return true;
  }
};

View view_of(const Model3d& m) {
  View v;
  const Camera c = camera_of(m);
  v.e = m.eye;
  v.f = c.f;
  v.r = c.r;
  v.u = c.u;
  v.s = 1.0 / std::tan(15.0 * std::numbers::pi / 180.0);
  return v;
}

}  // namespace

// Draws the model with the layer's flat drawing calls, without GL. There is no depth buffer, so
// the order of drawing decides what hides what.
bool model3d_print(const HardcopyRequest& request, std::string& reason, const std::function<void()>& after) {
  const Model3d* stored = need_model();
  if (!stored) {
    reason = "no model";
    return false;
  }
  const Model3d fitted = model3d_fitted(*stored);
  const Model3d* m = &fitted;
  // Failures up to here return without hardcopy_end, as no page has been begun.
  if (!hardcopy_begin(request)) {
    reason = std::string("cannot begin a ") + hardcopy_device_name(request.device) + " page for " + request.path;
    return false;
  }
  // Sorted by size, so the request may give the two sides in either order; landscape alone decides
  // which one lies across.
  const double wide = std::max(request.width_mm, request.height_mm), narrow = std::min(request.width_mm, request.height_mm);
  const float aspect = static_cast<float>(request.landscape ? wide / narrow : narrow / wide);
  draw_area(0, 0, 1, 1);
  // Up and down run from -1 to 1, the unit that project gives, and the width follows the aspect so
  // that nothing is stretched. For 297 by 210 mm in landscape the width runs from -1.414 to 1.414.
  draw_units(-aspect, -1, aspect, 1);
  draw_clear(colour_white);
  const View v = view_of(*m);
  std::array<double, 3> light = m->light;
  unit(light);
  // Farthest facet first (the painter's order), by the depth of its centre.
  std::vector<std::pair<double, int>> order;
  order.reserve(m->facets.size());
  for (size_t i = 0; i < m->facets.size(); ++i) {
    const Model3dFacet& f = m->facets[i];
    double cx = 0, cy = 0, cz = 0;
    for (int k = 0; k < f.count; ++k) {
      const size_t p = static_cast<size_t>(m->facet_vertices[static_cast<size_t>(f.first + k)] - 1);
      cx += m->x[p];
      cy += m->y[p];
      cz += m->z[p];
    }
    float px = 0, py = 0;
    double depth = 0;
    // The corners' mean stands for the whole facet. A facet whose centre is behind the eye is left
    // out here.
    if (v.project(cx / f.count, cy / f.count, cz / f.count, px, py, depth)) order.emplace_back(depth, static_cast<int>(i));
  }
  // Stable, so facets at equal depth keep the order in which they were added.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  const bool wire = m->mode == model3d_wireframe, hidden = m->mode == model3d_hidden_lines;
  const bool lit = m->mode == model3d_flat || m->mode == model3d_smooth || m->mode == model3d_phong;
  draw_fill(wire ? FillMode::Outline : FillMode::Solid);
  std::vector<float> xs, ys;
  for (const auto& [depth, index] : order) {
    const Model3dFacet& f = m->facets[static_cast<size_t>(index)];
    xs.clear();
    ys.clear();
    bool seen = true;
    for (int k = 0; k < f.count && seen; ++k) {
      const size_t p = static_cast<size_t>(m->facet_vertices[static_cast<size_t>(f.first + k)] - 1);
      float px = 0, py = 0;
      double d = 0;
      seen = v.project(m->x[p], m->y[p], m->z[p], px, py, d);
      xs.push_back(px);
      ys.push_back(py);
    }
    // There is no clipping: a facet with even one corner behind the eye is left out as a whole.
    if (!seen) continue;
    if (hidden) {
      // Painter's order: the facet hides what lies behind it, then its edges.
      draw_colour(colour_white);
      draw_fill(FillMode::Solid);
      draw_polygon(xs, ys);
      draw_fill(FillMode::Outline);
      draw_colour(m->edge_colour);
      draw_polygon(xs, ys);
      continue;
    }
    int colour = wire ? m->edge_colour : material_rgb(*m, f.material);
    if (lit) {
      // Lambert's cosine law, both sides lit, with the view's ambient 0.15.
      std::array<double, 3> n = facet_normal(*m, f);
      unit(n);
      // The absolute value lights a facet from either side, so the order of its corners does not
      // matter. Facing the lamp gives 0.15 + 0.85 = 1, the full colour, and edge-on gives 0.15.
      colour = shaded(colour, 0.15 + 0.85 * std::fabs(n[0] * light[0] + n[1] * light[1] + n[2] * light[2]));
    }
    draw_colour(colour);
    draw_polygon(xs, ys);
  }
  for (const Model3dText& t : m->texts) {
    float px = 0, py = 0;
    double d = 0;
    // The text is placed at the origin of its own matrix and drawn flat on the page; the turning
    // and scaling in the matrix are not used. Texts come after the facets and so are not hidden by
    // them.
    if (t.text.empty() || !v.project(t.transform[12], t.transform[13], t.transform[14], px, py, d)) continue;
    draw_colour(wire || hidden ? m->edge_colour : material_rgb(*m, t.material));
    draw_text_style(t.justify == 1 ? TextJustify::Centre : t.justify == 2 ? TextJustify::Right : TextJustify::Left);
    draw_text(px, py, t.text);
  }
  // Called while the page is still open, so what it draws lands on the same page, over the model.
  if (after) after();
  return hardcopy_end(reason);
}

// The .w3d file: one record a line (docs/gui-kit.md).
bool model3d_save(const std::string& path, std::string& reason) {
  // Writes the stored model and not the fitted copy. The capacity has to come first and the
  // vertices before the facets, because the reader checks each record against those above it.
  const Model3d* m = need_model();
  if (!m) {
    reason = "no model";
    return false;
  }
  std::ostringstream o;
  char b[160];
  o << "w3d 1\n";
  o << "capacity " << m->max_vertices << " " << m->max_facets << " " << m->max_materials << "\n";
  for (size_t i = 0; i < m->x.size(); ++i) {
    // Nine significant digits bring a float back exactly when read; the doubles further down need
    // 17.
    std::snprintf(b, sizeof b, "vertex %.9g %.9g %.9g\n", static_cast<double>(m->x[i]), static_cast<double>(m->y[i]),
                  static_cast<double>(m->z[i]));
    o << b;
  }
  for (size_t i = 0; i < m->materials.size(); ++i)
    if (m->materials[i] >= 0)
      o << "material " << i + 1 << " " << (m->materials[i] & 0xFF) << " " << ((m->materials[i] >> 8) & 0xFF) << " "
        << ((m->materials[i] >> 16) & 0xFF) << "\n";
  for (const Model3dFacet& f : m->facets) {
    o << "facet " << f.material << " " << f.count;
    for (int i = 0; i < f.count; ++i) o << " " << m->facet_vertices[static_cast<size_t>(f.first + i)];
    o << "\n";
  }
  for (const Model3dText& t : m->texts) {
    o << "text " << t.material << " " << t.style << " " << t.justify;
    for (double v : t.transform) {
      std::snprintf(b, sizeof b, " %.17g", v);
      o << b;
    }
    // quoted() puts line breaks into escapes, so the record stays on one line.
    o << " " << quoted(t.text) << "\n";
  }
  o << "edge " << (m->edge_colour & 0xFF) << " " << ((m->edge_colour >> 8) & 0xFF) << " "
    << ((m->edge_colour >> 16) & 0xFF) << "\n";
  std::snprintf(b, sizeof b, "light %.17g %.17g %.17g\n", m->light[0], m->light[1], m->light[2]);
  o << b;
  std::snprintf(b, sizeof b, "eye %.17g %.17g %.17g\n", m->eye[0], m->eye[1], m->eye[2]);
  o << b;
  // The record is left out for the view model3d_eye sets up, towards the origin with y up.
  if (m->look != std::array<double, 3>{0, 0, 0} || m->up != std::array<double, 3>{0, 1, 0}) {
    // This is the longest record: a value takes at most 24 characters, so the name, six values,
    // five blanks and the newline make 155 and fit the buffer.
    std::snprintf(b, sizeof b, "look %.17g %.17g %.17g %.17g %.17g %.17g\n", m->look[0], m->look[1], m->look[2],
                  m->up[0], m->up[1], m->up[2]);
    o << b;
  }
  o << "end\n";
  return io::write_file_replacing(path, o.str(), reason);
}

// Reads into a model of its own and hands it over only at the end, so the caller's model is
// unchanged after an error. It does not enter the table of windows.
bool model3d_read(const std::string& path, Model3d& model, std::string& error) {
  if (std::string why = io::input_file_refusal(path); !why.empty()) {
    error = path + ": cannot be read: " + why;
    return false;
  }
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    error = path + ": cannot be read";
    return false;
  }
  Model3d m;
  std::string line;
  int number = 0;
  bool ended = false, capacity = false;
  // Builds the message with file and line and returns false, so a check can refuse in one
  // statement.
  auto bad = [&](const std::string& what) {
    error = path + ":" + std::to_string(number) + ": expected " + what;
    return false;
  };
  auto colour = [](int r, int g, int b) { return r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255; };
  while (std::getline(f, line)) {
    ++number;
    // Lines ending in CR LF are accepted too; the CR would otherwise stay at the end of the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream in(line);
    std::string kind;
    if (!(in >> kind)) continue;
    // Blank lines have been passed over by now, so they may still follow the end record.
    if (ended) return bad("nothing after end");
    if (number == 1) {
      int version = 0;
      if (kind != "w3d" || !(in >> version) || version != 1) return bad("\"w3d 1\"");
      continue;
    }
    if (kind == "capacity") {
      if (!(in >> m.max_vertices >> m.max_facets >> m.max_materials) || m.max_vertices < 1 || m.max_facets < 1 ||
          m.max_materials < 1)
        return bad("three capacities");
      // The material table has to have its size before a material record can fill a place in it.
      m.materials.assign(static_cast<size_t>(m.max_materials), -1);
      capacity = true;
    } else if (!capacity) {
      return bad("capacity");
    } else if (kind == "vertex") {
      float x = 0, y = 0, z = 0;
      if (!(in >> x >> y >> z)) return bad("x y z");
      if (m.x.size() >= static_cast<size_t>(m.max_vertices)) return bad("no more vertices than the capacity");
      m.x.push_back(x);
      m.y.push_back(y);
      m.z.push_back(z);
    } else if (kind == "material") {
      int i = 0, r = -1, g = -1, b = -1;
      if (!(in >> i >> r >> g >> b) || i < 1 || i > m.max_materials || !colour(r, g, b))
        return bad("a material index and R G B");
      m.materials[static_cast<size_t>(i - 1)] = rgb_colour(r, g, b);
    } else if (kind == "facet") {
      Model3dFacet fc;
      if (!(in >> fc.material >> fc.count) || fc.material < 1 || fc.material > m.max_materials || fc.count < 3)
        return bad("a material and a count of 3 or more");
      if (m.facets.size() >= static_cast<size_t>(m.max_facets)) return bad("no more facets than the capacity");
      // Set before the numbers are read, as it is the place in the shared list where they will
      // begin.
      fc.first = static_cast<int>(m.facet_vertices.size());
      for (int i = 0; i < fc.count; ++i) {
        int v = 0;
        // A number is checked against the vertices read so far, so drawing can index with it
        // without a further check.
        if (!(in >> v) || v < 1 || v > static_cast<int>(m.x.size())) return bad("vertex numbers of vertices above");
        m.facet_vertices.push_back(v);
      }
      m.facets.push_back(fc);
    } else if (kind == "text") {
      Model3dText t;
      if (!(in >> t.material >> t.style >> t.justify)) return bad("material, style and justification");
      for (double& v : t.transform)
        if (!(in >> v)) return bad("16 matrix elements");
      std::string rest;
      std::getline(in, rest);
      const size_t a = rest.find('"');
      // The last quote of the line closes the text, so escaped quotes inside it do not end it
      // early.
      const size_t z = rest.rfind('"');
      if (a == std::string::npos || z == a) return bad("a text in double quotes");
      // The escapes quoted() writes.
      for (size_t i = a + 1; i < z; ++i) {
        // An escape that is not one of the named ones stands for the character itself, which
        // covers the quote and the backslash.
        if (rest[i] == '\\' && i + 1 < z) {
          const char e = rest[++i];
          if (e == 'n') t.text += '\n';
          else if (e == 't') t.text += '\t';
          else if (e == 'r') t.text += '\r';
          else if (e == 'x' && i + 2 < z) {
            t.text += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
            i += 2;
          } else t.text += e;
        } else {
          t.text += rest[i];
        }
      }
      m.texts.push_back(std::move(t));
    } else if (kind == "edge") {
      int r = -1, g = -1, b = -1;
      if (!(in >> r >> g >> b) || !colour(r, g, b)) return bad("R G B");
      m.edge_colour = rgb_colour(r, g, b);
    } else if (kind == "light" || kind == "eye") {
      std::array<double, 3>& p = kind == "light" ? m.light : m.eye;
      if (!(in >> p[0] >> p[1] >> p[2])) return bad("x y z");
    } else if (kind == "look") {
      if (!(in >> m.look[0] >> m.look[1] >> m.look[2] >> m.up[0] >> m.up[1] >> m.up[2]))
        return bad("x y z of the point looked at and of up");
    } else if (kind == "end") {
      ended = true;
    } else {
      return bad("capacity, vertex, material, facet, text, edge, light, eye, look or end");
    }
  }
  // Without its end record the file was cut short and is refused. The error names the line after
  // the last one read.
  if (!ended) {
    ++number;
    return bad("end");
  }
  // The transform is a tool for building and is not in the file, so a model read starts with the
  // identity.
  m.transform = identity();
  model = std::move(m);
  error.clear();
  return true;
}

}  // namespace korv::gui
