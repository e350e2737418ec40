// lattiview_scene: the viewer's one scene, its records and its frame: the
// display box, the cell with its fractional-to-Cartesian matrices, the space
// group, the change flags and the display values the command file sets.
//
// Every scene routine takes the scene it works on, so that the continuous
// mode can read a file into a scratch scene and swap it in on success.
#pragma once

#include <array>
#include <complex>
#include <string>
#include <vector>

#include "korv_arrays.h"
#include "korv_crystallographic_symmetry.h"
#include "lattiview_vectors.h"

namespace lattiview {

using korv::Array2;
using korv::Mat3f;
using Colour = std::array<float, 4>;  // red, green, blue, alpha in 0 ... 1

struct Scene_Cell {
  float a = 0, b = 0, c = 0, alpha = 0, beta = 0, gamma = 0;
  float volume = 0;
  Mat3f M{};  // columns: Cartesian a, b, c
  Mat3f N{};  // columns: a/|a|, b/|b|, c/|c|
  Colour edge_colour{0.5f, 0.5f, 0.5f, 1.0f};
  float line_width = 1.45f;
  bool hidden = false;
  bool repeat = false;  // edges of every whole cell of the box
  unsigned list = 0;
};

struct Scene_Axes {
  Vec3f origin{{-0.3f, -0.3f, -0.3f}};
  float arrow_length = 2.0f;
  bool hidden = false;
  bool labels = true;          // a, b, c at the tips
  bool single_colour = false;  // all three in colour, else red, green, blue
  Colour colour{0.1f, 0.1f, 0.1f, 1.0f};
  unsigned list = 0;
};

struct Scene_Atom_Type {
  std::string label = korv::blank_text(10);
  std::string symbol = korv::blank_text(2);
  float radius = 1.0f;
  float aux = 0.5f;
  Colour colour{0.5f, 0.5f, 0.5f, 1.0f};
  Vec3f position{};
  int n = 0;
  bool default_colour = true;
  Array2<float> positions;  // (3, n), fractional
  bool hidden = false;
  unsigned list = 0;
};

struct Bond_Set_Type {
  Colour colour1{};
  Colour colour2{};
  Array2<float> ends;  // (6, m): x1 y1 z1 x2 y2 z2, fractional
  int count() const { return ends.cols(); }
};

struct Bond_Spec_Type {
  std::string name1 = korv::blank_text(10);
  std::string name2 = korv::blank_text(10);
  float minimum = 0, maximum = 2.0f;
  bool by_symbol = true;
  bool own_colour = false;
  Colour colour{1.0f, 1.0f, 1.0f, 1.0f};
  float radius = 1.0f;
  std::vector<Bond_Set_Type> sets;
  bool hidden = false;
  unsigned list = 0;
};

// The polyhedra of one atom: one hull per equivalent position (centre).
struct Polyhedron_Type {
  Colour face_colour{};
  std::array<float, 3> edge_colour{};
  float line_width = 1.0f;
  Array2<float> centres;                      // (3, n)
  std::vector<std::vector<Vec3f>> vertices;   // per centre, fractional
  std::vector<unsigned> lists;                // per centre
  bool draw_edges = false;
  int vertex_count(int centre) const { return static_cast<int>(vertices[static_cast<size_t>(centre - 1)].size()); }
};

struct Polyhedron_Spec_Type {
  std::string label = korv::blank_text(10);
  std::vector<Polyhedron_Type> records;
  bool hidden = false;
  bool colour_given = false;
  Colour colour{};
  bool edges = false;
  std::array<float, 3> edge_colour{};
  float line_width = 1.0f;
  unsigned list = 0;
};

struct Moment_Term {
  int k_index = 1;
  int operator_set = 1;
  std::array<std::complex<float>, 3> S{};  // along the unit cell axes
  float phase = 0;                          // turns
  Array2<std::complex<float>> orbit_coefficients;  // (3, n_orbit)
  Colour colour{};
};

struct Moment_Set {
  std::string label = korv::blank_text(10);
  std::string species = korv::blank_text(2);
  Vec3f position{};  // reduced into [0, 1)
  Array2<float> orbit;  // (3, n_orbit)
  std::vector<Moment_Term> terms;
  bool hidden = false;
  bool summed = false;
  bool envelope = false;
  Colour envelope_colour{0.4f, 0.4f, 0.0f, 0.5f};
  bool envelope_edge = false;
  Colour edge_colour{0.0f, 0.4f, 0.0f, 1.0f};
  float edge_width = 1.0f;
  float scale = 1.0f;
  unsigned list_base = 0;
  unsigned envelope_base = 0;  // the envelope lists drawn, envelope_lists of them
  int envelope_lists = 0;
  int list_count = 0;
  int n_orbit() const { return orbit.cols(); }
};

struct Magnetic_Symmetry {
  char lattice = ' ';
  std::vector<Vec3f> kvectors;
  std::vector<std::string> operators;                  // nsym texts
  std::vector<std::vector<std::string>> magnetic_ops;  // [op][set]
  int nmat = 0;
  bool present() const { return lattice != ' ' || !kvectors.empty() || !operators.empty(); }
};

struct Scene {
  // Frame.
  bool box_set = false;
  std::array<float, 6> box{};  // x_lo x_hi y_lo y_hi z_lo z_hi
  Vec3f centre{};
  double size = 0;
  bool has_cell = false;
  Scene_Cell cell;
  Scene_Axes axes;
  bool has_group = false;
  korv::Space_Group_Type group;
  bool box_changed = false, cell_changed = false, group_changed = false;
  // Objects.
  std::vector<Scene_Atom_Type> atoms;
  std::vector<Bond_Spec_Type> bonds;
  std::vector<Polyhedron_Spec_Type> polyhedra;
  Magnetic_Symmetry magnetic;
  std::vector<Moment_Set> moments;
  bool objects_stale = false;  // atoms changed since the bonds were searched
  bool moments_changed = false;  // the arrows' sizes changed: the moment lists are compiled again
  // Display values the command file sets.
  bool Molecule_Mode = false;
  float Arrow_Offset = -0.5f;
  float Max_Connection_Distance = 0.0f;  // 1.9 at the start of each command file, raised by its CONN lines
  Colour clear_colour{0.9f, 0.9f, 0.9f, 1.0f};
  Quaternion View_Quaternion = Quaternion{{1.0f, 0.0f, 0.0f, 0.0f}};
  // Group lists.
  unsigned atoms_group = 0, bonds_group = 0, polyhedra_group = 0, moments_group = 0;
};

// The scene extent (A, or fractional units without a cell) of a box of
// zero size, which would otherwise give a projection of no extent.
inline constexpr double min_scene_size = 1.0;

// The range of the box dialog's spinners (in cells).
inline constexpr float Box_Limit = 50.0f;
// The most cells a box may hold: beyond, each atom's copies no longer fit
// in a display list.
inline constexpr double Max_Box_Cells = 2147483647.0;
// Why a box cannot be drawn (a limit that is no finite number, more cells
// than Max_Box_Cells), or "" for one that can.
std::string Box_Refusal(float x_lo, float x_hi, float y_lo, float y_hi, float z_lo, float z_hi);
// Stores the box as given; false, the box unchanged, for one Box_Refusal names.
bool Set_Scene_Box(Scene& s, float x_lo, float x_hi, float y_lo, float y_hi, float z_lo, float z_hi);
void Reset_Scene_Box(Scene& s);
void Ensure_Scene_Box(Scene& s);
// False, with the scene's cell unchanged, for lengths or angles that make
// no cell (a length or an angle that is not a finite positive number, or
// angles such as 150, 150, 150 whose volume term is not positive).
bool Valid_Cell(const Vec3f& lengths, const Vec3f& angles);
bool Set_Scene_Cell(Scene& s, const Vec3f& lengths, const Vec3f& angles);
Vec3f Frac_To_Cart(const Scene& s, const Vec3f& p);
// The columns of points (3, n) converted; n <= 0 gives nothing.
Array2<float> Frac_To_Cart_List(const Scene& s, const Array2<float>& points, int n);
Vec3f Lattice_Point_To_Cart(const Scene& s, const korv::Vec3i& t);
bool Point_In_Box(Scene& s, const Vec3f& p);
// Segments (2 points each) through p along the selected axes, zero elsewhere.
std::array<float, 18> Box_Lines_Through_Point(Scene& s, const Vec3f& p, const Vec3f& select);
// False when the symbol or the operators make no group: the scene keeps what the
// symmetry module made of them.
bool Set_Scene_SpaceGroup(Scene& s, std::string_view symbol, const std::vector<std::string>* generators = nullptr,
                          bool full_list = false);
void Reset_Scene_SpaceGroup(Scene& s);
void Ensure_Scene_SpaceGroup(Scene& s);

// Components reduced into [0, 1); a value that rounds to 1 becomes 0.
Vec3f Reduce_Into_Cell(const Vec3f& p);
// A difference reduced into [-1/2, 1/2) on each component.
Vec3f Wrap_Difference(const Vec3f& d);

}  // namespace lattiview
