// lattiview_draw: the scene's display lists (sphere and cylinder
// primitives, atoms, bonds, polyhedra, moments, cell edges and axes) and the
// redraw, all through the kit's korv::gl facade.
#pragma once

#include <array>
#include <vector>

#include "lattiview_scene.h"

namespace lattiview {

struct Draw_Settings {
  int quality = 20;             // slices of spheres, cylinders and arrows (6 ... 60)
  float arrow_width = 0.27f;    // base radius of a moment arrow's head
  float moment_radius = 0.07f;  // radius of its shaft
  float shaft_fraction = 0.7f;  // length of the shaft; the head takes the rest of the unit
  float zoom = 1.0f;          // multiplies the extent shown: > 1 shrinks the picture
  int pan_x = 0, pan_y = 0;   // viewport offset in pixels, x to the right, y up
  bool coarse = false;        // while the mouse drags the view
  // Material and lamp: the highlight colour and its sharpness (0 ... 128),
  // the lamp's direction (towards the viewer: along +z) and colour.
  std::array<float, 3> specular{1, 1, 1};
  int shininess = 80;
  std::array<float, 3> light_position{0, 0, 50};
  std::array<float, 3> light_diffuse{0.9f, 0.9f, 0.9f};
  std::array<float, 3> light_ambient{0.05f, 0.05f, 0.05f};
};

struct Draw_State {
  unsigned sphere = 0, cylinder = 0, arrow = 0, axis_arrow = 0;
  float arrow_start = -0.5f;  // x at which the moment arrow's list begins (the scene's Arrow_Offset)
  int compiled = 0;  // display lists compiled by the last redraw (a rotation compiles none)
  // What the lists draw, for the fit of the view: Cartesian x, y, z and the
  // radius about that point (0 for a line's end or a polyhedron's vertex).
  std::vector<std::array<float, 4>> drawn;
  // The same for the moment arrows' ends (tail, then head, of each arrow),
  // replaced whenever the moment lists are compiled again.
  std::vector<std::array<float, 4>> drawn_moments;
  bool built = false;
};

// Viewport of a window before the pan: a square of the larger side, moved
// down by half the difference of the sides (800 x 600 and 600 x 800 both
// give 0, -100, 800, 800).
std::array<int, 4> Scene_Viewport(int width, int height);

// Half the side of the square the view shows: the zoom times the scene's
// size (its largest box edge in A).
double Scene_Half_Range(const Scene& s, const Draw_Settings& set);

// Builds the shared primitive lists (on the first call, and again when the
// quality changes).
void Build_Primitive_Lists(Draw_State& d, const Draw_Settings& set);
void Build_Atom_Sphere_List(Draw_State& d, const Draw_Settings& set);
void Build_Bond_Cylinder_List(Draw_State& d, const Draw_Settings& set);
void Build_Moment_Arrow_List(Draw_State& d, const Draw_Settings& set);
void Build_Axis_Arrow_List(Draw_State& d, const Draw_Settings& set);
// While the mouse drags the view: spheres and arrows of 6 slices, bond
// cylinders of 2; the sphere, arrow and cylinder lists are compiled again
// (in this order), the atom, bond and moment lists that call them are not.
void Set_Low_Quality(Draw_State& d, Draw_Settings& set);
// After the drag: the chosen quality again, the same three lists compiled.
void Set_High_Quality(Draw_State& d, Draw_Settings& set);
void Set_Coarse_Arrows(Draw_State& d, Draw_Settings& set);      // Set_Low_Quality
void Restore_Arrow_Quality(Draw_State& d, Draw_Settings& set);  // Set_High_Quality
// q in 6 ... 60 slices; other values are ignored.
void Set_Graphic_Quality(Draw_State& d, Draw_Settings& set, int q);
// p in 5 ... 95: the arrow length (100 - p) / 100.
void Set_Arrow_Length(Draw_State& d, Draw_Settings& set, int p);
// p > 4 and p / 100 not below the moment radius: the head width p / 100.
void Set_Arrow_Width(Draw_State& d, Draw_Settings& set, int p);
// p >= 5: the moment radius p / 100.
void Set_Moment_Radius(Draw_State& d, Draw_Settings& set, int p);
// The virtual trackball (a unit sphere filling the window): the point under
// pixel (x, y) of a W x H window (y down); outside the sphere's outline a
// point of its rim (z = 0).
Vec3f Trackball_Point(int x, int y, int width, int height);
// The rotation from one trackball point to another: about their cross
// product, by 112.5 degrees per unit of the chord between them (a drag from
// the centre to the window's edge turns by 159.1 degrees); the identity for
// a chord of 1e-8 or less.
Quaternion Trackball_Rotation(const Vec3f& start, const Vec3f& now);
// Moves the view by the pointer's motion from (x_old, y_old) to (x_new,
// y_new) (pixels, y down), unit the scene length of a pixel.
void Pan_Scene(Draw_Settings& set, int x_old, int y_old, int x_new, int y_new);

// Brings the scene's objects up to date (positions, bonds, polyhedra) after
// atoms, cell or group changed, then recompiles the lists that need it (only
// the moment lists when only the arrows changed).
void Update_Scene_Lists(Scene& s, Draw_State& d, const Draw_Settings& set, bool force = false);
// Compiles every moment set's lists again and the master list (after the
// arrows' length, width or radius changed); the view's extent follows the
// new arrows.
void Rebuild_Moment_Sets(Scene& s, Draw_State& d, const Draw_Settings& set);
// One frame: viewport, projection, lights, the view rotation, then cell and
// axes (not in molecule mode), atoms, bonds, moments and polyhedra.  Clears
// the change flags.  swap: show it (false while drawing off-screen).
void Draw_Scene(Scene& s, Draw_State& d, const Draw_Settings& set, int width, int height, bool swap = true);

// The OpenGL state of a new view (back buffer, depth test, smooth shading,
// one lamp, blending) and the view turned back (Reset_View_Matrices); the
// pan and zoom stay.
void Init_Scene(Scene& s);
// The view rotation back to the identity.
void Reset_View_Matrices(Scene& s);

}  // namespace lattiview
