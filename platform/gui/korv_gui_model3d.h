// The kit's 3-D model: vertices, facets, RGB materials, a transform,
// revolved profiles and 3-D text, shown in a GL view of a window through
// the GL facade (korv_gl.h).
//
//   gui::model3d_init(window, 3 * n, 9 * n, 30);
//   gui::model3d_vertices(x, y, z);                 // vertices 1 .. n
//   gui::model3d_use_material(1);
//   gui::model3d_facet(std::vector<int>{k, k + 1, k + n + 1, k + n, k}, true);
//   gui::model3d_material(1, gui::rgb_colour(160, 50, 192));
//   gui::model3d_render(4);                         // lit, smooth; swapped
//
// A call that cannot be carried out (no model, a material index outside
// 1 .. capacity, a facet under 3 vertices or naming a vertex that is none,
// a capacity exceeded, a render mode that is none) returns false with the
// error state (info_error) and the model keeps what it had.
//
// Transforms multiply the current matrix on the right, so later operations
// act in the frame set up by earlier ones; revolved profiles and text are
// placed by the matrix current when they are made.  Vertex and facet
// numbers are 1-based.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "korv_gui_core.h"
#include "korv_gui_hardcopy.h"

namespace korv::gui {

inline constexpr int error_no_model = 42;          // no model for the window, or none initialised
inline constexpr int error_bad_material = 43;      // a material index outside 1 .. capacity
inline constexpr int error_bad_facet = 44;         // under 3 vertices, or a vertex that is none
inline constexpr int error_model_capacity = 45;    // vertices, facets or materials beyond the capacity

// Render modes: 0 wireframe (edges in the edge colour), 1 wireframe with
// hidden lines (facets filled in the background colour, edges over them),
// 2 solid unlit, 3 lit flat, 4 lit smooth (Gouraud), 5 lit smooth with the
// specular highlight of Phong's reflection model.
inline constexpr int model3d_wireframe = 0, model3d_hidden_lines = 1, model3d_solid = 2, model3d_flat = 3,
                     model3d_smooth = 4, model3d_phong = 5;

struct Model3dFacet {
  int first = 0;     // 0-based position in facet_vertices
  int count = 0;
  int material = 1;
};

// Text drawn in the local x-y plane of its transform (style 101-103 as the
// drawing fonts, justification 0 left, 1 centred, 2 right-aligned).
struct Model3dText {
  std::string text;
  int style = 102;
  int justify = 0;
  int material = 1;
  std::array<double, 16> transform{};  // column-major
};

struct Model3d {
  int window = 0;
  int max_vertices = 0, max_facets = 0, max_materials = 0;
  std::vector<float> x, y, z;         // the vertices
  std::vector<int> facet_vertices;    // 1-based vertex numbers of the facets, one after the other
  std::vector<Model3dFacet> facets;
  std::vector<int> materials;         // colour of material i at i - 1; -1 not defined (grey)
  std::vector<Model3dText> texts;
  std::array<double, 16> transform{}; // current, column-major
  int material = 1;                   // used by the next facets
  int text_style = 102;
  int edge_colour = 0;
  std::array<double, 3> light{0, 0, 1};
  std::array<double, 3> eye{0, 0, 20};
  std::array<double, 3> look{0, 0, 0}; // the point looked at
  std::array<double, 3> up{0, 1, 0};   // the view's up direction
  double field_of_view = 30.0;        // degrees, of the view's height
  int mode = model3d_smooth;
  int background = 0xFFFFFF;          // RGB (r + 256 g + 65536 b) of the view's ground
  std::array<double, 3> fit{0, 0, 0}; // sizes the extent is shown at (model3d_fit_extent); 0 0 0 as stored
  bool fit_z_up = false;              // the fitted model's z axis stands up in the view
};

// Starts a model in window (one a window; an old one is replaced) with its
// capacities; it becomes the current model.
bool model3d_init(int window, int max_vertices, int max_facets, int max_materials);
// The model of window becomes the current one.
bool model3d_select(int window);
const Model3d* model3d_find(int window);

// Appends vertices (x, y, z of equal length); they are not transformed.
bool model3d_vertices(std::span<const float> x, std::span<const float> y, std::span<const float> z);
// Defines material index as an RGB colour (r + 256 g + 65536 b).
bool model3d_material(int index, int rgb);
// The material of the facets made from now on.
bool model3d_use_material(int index);
// A facet of the vertex numbers; closed: the list repeats its first vertex
// at the end (dropped here).  At least 3 different vertices.
bool model3d_facet(std::span<const int> vertices, bool closed);
bool model3d_edge_colour(int rgb);
// The ground of the view (RGB as above); white at the start.
bool model3d_background(int rgb);

bool model3d_reset();
// Rotates by degrees about axis 1 (x), 2 (y) or 3 (z).
bool model3d_rotate(double degrees, int axis);
bool model3d_translate(double x, double y, double z);
bool model3d_scale(double x, double y, double z);
// The current matrix (column-major, element (r, c) at 4 c + r), and set.
bool model3d_transform(std::array<double, 16>& matrix);
bool model3d_set_transform(const std::array<double, 16>& matrix);

// Revolves the profile of points (radius, height) pairs about the local y
// axis, heights along it, in segments steps: points x segments vertices and
// (points - 1) x segments facets of the current material.
bool model3d_revolve(std::span<const float> radii, std::span<const float> heights, int points, int segments);
bool model3d_text_style(int style);
bool model3d_text(std::string_view text, int justify);

// Light and eye positions: a white light shining from (x, y, z) towards the
// origin as from afar (directional), and the eye looking at the origin with
// +y up.
bool model3d_light(double x, double y, double z);
bool model3d_eye(double x, double y, double z);
// The eye at eye looking at the point at, with up pointing up in the view
// (its part across the line of sight).  With an up of no length or along
// the line of sight the x axis points right, else the z axis.  False
// (error_out_of_range) when the eye is the point looked at or a value is
// not finite.
bool model3d_look_at(const std::array<double, 3>& eye, const std::array<double, 3>& at,
                     const std::array<double, 3>& up);
// The field of view that shows every vertex seen from the eye towards the
// point looked at within about four fifths of the view's height; the eye
// moved afterwards then zooms and turns the view.  False without a model,
// without vertices or with a vertex at or behind the eye.
bool model3d_fit_look();
// The field of view (30 degrees at start) that shows the model's vertices,
// seen from distance, over about four fifths of the view's height: a
// program fits its start view so, and moving the eye nearer or further
// then zooms.  False without a model or with a distance or model of no size.
bool model3d_fit_view(double distance);
// Shows the model fitted to its extent: the box its vertices span is
// centred on the origin and each axis's extent scaled to sx, sy, sz (an
// axis of no extent lies flat at 0), with the model's z axis up (the
// view's y) when z_up.  The vertices keep their own values; the view,
// print, export and fit_view see the fitted ones.  Sizes of 0 0 0 show the
// vertices as stored (the start).  False without a model or with a size
// below 0.
bool model3d_fit_extent(double sx, double sy, double sz, bool z_up);
// Model m as the view shows it: its vertices and text anchors fitted.
Model3d model3d_fitted(const Model3d& m);

// Draws the model in mode into its window's GL view and swaps.  False with
// error_no_model, a mode that is none (error_out_of_range) or no GL context.
bool model3d_render(int mode);

// Prints the model on a hardcopy page (korv_gui_hardcopy.h) as the eye sees
// it: its facets projected as the view does (30 degrees high), filled
// farthest first in their material's colour, shaded by the light in the lit
// modes (the wireframe mode outlines them in the edge colour), its text at
// its anchors; then after draws on the page (a label, in units it sets)
// before it ends.  False with the reason when the page cannot be written.
bool model3d_print(const HardcopyRequest& request, std::string& reason, const std::function<void()>& after = {});
// Draws the model off screen (gl_offscreen_begin) at width x height and
// writes it by the extension (.bmp, .jpg, .pcx, .png).
bool model3d_export(const std::string& path, int width, int height, std::string& reason);

// Counts and capacities.
enum class Model3dInfo : int { Vertices = 1, Facets = 2, Materials = 3, MaxVertices = 4, MaxFacets = 5, MaxMaterials = 6 };
int model3d_info(Model3dInfo which);

// The model as a .w3d text file (docs/gui-kit.md), and its reader.
bool model3d_save(const std::string& path, std::string& reason);
bool model3d_read(const std::string& path, Model3d& model, std::string& error);

}  // namespace korv::gui
