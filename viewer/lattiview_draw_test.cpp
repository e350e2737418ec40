#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "korv_gl.h"
#include "lattiview_atoms.h"
#include "lattiview_draw.h"
#include "lattiview_lvs.h"
#include "lattiview_vectors.h"

namespace lattiview_draw_test {

using namespace lattiview;

// The calls a frame makes, as far as these tests look at them.
struct Log {
  std::vector<std::array<int, 4>> viewports;
  std::vector<std::array<double, 6>> orthos;
  int new_lists = 0, call_lists = 0;
  std::vector<std::array<float, 3>> translates;
  std::vector<std::array<float, 3>> text_at;  // last translation before each text
  std::vector<std::pair<unsigned, std::array<float, 4>>> lights;  // parameter, values of LIGHT0
  int light_models = 0;
};
Log log_;
void t_viewport(int x, int y, int w, int h) { log_.viewports.push_back({x, y, w, h}); }
void t_ortho(double l, double r, double b, double t, double n, double f) { log_.orthos.push_back({l, r, b, t, n, f}); }
void t_new_list(unsigned, unsigned) { ++log_.new_lists; }
void t_call_list(unsigned) { ++log_.call_lists; }
void t_translate(float x, float y, float z) { log_.translates.push_back({x, y, z}); }
void t_text(const char*, int, int) {
  if (!log_.translates.empty()) log_.text_at.push_back(log_.translates.back());
}
void t_light(unsigned light, unsigned parameter, const float* v) {
  if (light == korv::gl::light0) log_.lights.push_back({parameter, {v[0], v[1], v[2], v[3]}});
}
void t_light_model(unsigned, float) { ++log_.light_models; }
unsigned next_list = 1;
unsigned t_gen(int n) {
  unsigned l = next_list;
  next_list += static_cast<unsigned>(n);
  return l;
}

struct LattiviewDraw : ::testing::Test {
  korv::gl::Table table = korv::gl::counting_table();
  const korv::gl::Table* before = nullptr;
  void SetUp() override {
    log_ = Log{};
    table.viewport = t_viewport;
    table.ortho = t_ortho;
    table.new_list = t_new_list;
    table.call_list = t_call_list;
    table.translate = t_translate;
    table.text3d = t_text;
    table.light = t_light;
    table.light_model = t_light_model;
    table.gen_lists = t_gen;
    before = &korv::gl::current_table();
    korv::gl::use_table(table);
  }
  void TearDown() override { korv::gl::use_table(*before); }
};

// The frame of a cell of 5, 6 and 7 A in the default box (size 1.3 x 7 =
// 9.1 A): a square viewport of the larger side moved down by half the
// difference, whether the window is wide or tall, the pan added to it; an
// orthographic box of the zoom times the size, ten times as deep; one
// directional lamp from the viewer, dim ambient and bright diffuse light.
TEST_F(LattiviewDraw, ViewportProjectionAndLamp) {
  Scene s;
  Read_LVS_Text(s, "CELL 5 6 7 90 90 90\nATOM Fe1 Fe 0 0 0\n", "t.lvs");
  Draw_State d;
  Draw_Settings set;
  const struct {
    int width, height, pan_x, pan_y;
    float zoom;
    std::array<int, 4> viewport;
    double extent;
  } cases[] = {{800, 600, 0, 0, 1.0f, {0, -100, 800, 800}, 9.1},
               {600, 800, 0, 0, 1.0f, {0, -100, 800, 800}, 9.1},
               {500, 500, 5, 5, 1.05f, {5, 5, 500, 500}, 9.555},
               {800, 600, -20, 30, 0.95f, {-20, -70, 800, 800}, 8.645}};
  for (const auto& c : cases) {
    log_ = Log{};
    set.pan_x = c.pan_x, set.pan_y = c.pan_y, set.zoom = c.zoom;
    Draw_Scene(s, d, set, c.width, c.height, false);
    SCOPED_TRACE(c.width * 1000 + c.height);
    ASSERT_EQ(log_.viewports.size(), 1u);
    EXPECT_EQ(log_.viewports[0], c.viewport);
    ASSERT_EQ(log_.orthos.size(), 1u);
    const double want[6] = {-c.extent, c.extent, -c.extent, c.extent, -10 * c.extent, 10 * c.extent};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(log_.orthos[0][static_cast<size_t>(i)], want[i], 1e-4) << i;
  }
  const std::pair<unsigned, std::array<float, 4>> lamp[] = {{korv::gl::ambient, {0.05f, 0.05f, 0.05f, 1}},
                                                            {korv::gl::diffuse, {0.9f, 0.9f, 0.9f, 1}},
                                                            {korv::gl::position, {0, 0, 50, 0}}};
  ASSERT_EQ(log_.lights.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(log_.lights[i].first, lamp[i].first) << i;
    for (size_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(log_.lights[i].second[k], lamp[i].second[k]) << i << " " << k;
  }
  EXPECT_EQ(log_.light_models, 0) << "the lamp lights the front faces only";
}

// A new view replays the lists and compiles none; a moved atom compiles
// them again.
TEST_F(LattiviewDraw, RotationReplaysListsOnly) {
  Scene s;
  Read_LVS_Text(s, "CELL 5.64 5.64 5.64 90 90 90\nSPACEG F m -3 m\nATOM Na1 Na 0 0 0\nATOM Cl1 Cl 0.5 0.5 0.5\n"
                   "CONN Na Cl 2.7 2.9\nPOLY Na1\n", "t.lvs");
  Draw_State d;
  Draw_Settings set;
  Draw_Scene(s, d, set, 800, 600, false);
  EXPECT_GT(log_.new_lists, 0);
  log_ = Log{};
  s.View_Quaternion = Quaternion_From_Axis_Angle(30, Vec3f{{0, 1, 0}});
  Draw_Scene(s, d, set, 800, 600, false);
  EXPECT_EQ(log_.new_lists, 0);
  EXPECT_EQ(d.compiled, 0);
  EXPECT_GT(log_.call_lists, 0);
  Vec3f moved{{0.1f, 0, 0}};
  Atom_Changes c;
  c.position = &moved;
  Modify_Scene_Atom(s, 1, c);
  log_ = Log{};
  Draw_Scene(s, d, set, 800, 600, false);
  EXPECT_GT(log_.new_lists, 0);
  // The bonds were searched again: every first end is a position of the
  // moved atom.
  const auto& na = s.atoms[0];
  int bonds = 0;
  for (const auto& set2 : s.bonds[0].sets)
    for (int k = 1; k <= set2.count(); ++k) {
      if (set2.ends(1, k) == 0 && set2.ends(2, k) == 0 && set2.ends(3, k) == 0 && set2.ends(4, k) == 0) continue;
      bool found = false;
      for (int j = 1; j <= na.n; ++j)
        found = found || (std::fabs(set2.ends(1, k) - na.positions(1, j)) + std::fabs(set2.ends(2, k) - na.positions(2, j)) +
                              std::fabs(set2.ends(3, k) - na.positions(3, j)) < 1e-5f);
      EXPECT_TRUE(found);
      ++bonds;
    }
  EXPECT_GT(bonds, 0);
}

// The axis letters stand at the points 2 A along x, y and z from the axes'
// origin (-0.3 of each edge), whatever the view: on the arrows' tips in a
// cubic cell; in a hexagonal cell (gamma = 120) the b arrow ends at
// (-1, 1.732, 0) while its letter stands at (0, 2, 0).  Each letter follows
// a translation to the origin, then one to its point.
TEST_F(LattiviewDraw, AxisLettersAtTheAxisPoints) {
  struct Case {
    const char* cell;
    float edge_b;
  };
  for (const Case& c : {Case{"CELL 4 4 4 90 90 90", 4}, Case{"CELL 3 3 5 90 90 120", 3}}) {
    SCOPED_TRACE(c.cell);
    for (float turn : {0.0f, 60.0f}) {
      log_ = Log{};
      Scene s;
      Read_LVS_Text(s, std::string(c.cell) + "\nATOM Fe1 Fe 0 0 0\n", "t.lvs");
      s.View_Quaternion = Quaternion_From_Axis_Angle(turn, Vec3f{{1, 1, 0}});
      Draw_State d;
      Draw_Settings set;
      Draw_Scene(s, d, set, 800, 600, false);
      ASSERT_EQ(log_.text_at.size(), 3u);
      for (int i = 0; i < 3; ++i) {
        const auto& t = log_.text_at[static_cast<size_t>(i)];
        EXPECT_FLOAT_EQ(t[0], i == 0 ? 2.0f : 0.0f) << i;
        EXPECT_FLOAT_EQ(t[1], i == 1 ? 2.0f : 0.0f) << i;
        EXPECT_FLOAT_EQ(t[2], i == 2 ? 2.0f : 0.0f) << i;
      }
    }
  }
}

// The primitives the lists are made of: the slices of each sphere and
// cylinder, in the order of the lists compiled.
struct Shapes {
  std::vector<unsigned> lists;
  std::vector<int> sphere_slices, cylinder_slices;
};
Shapes shapes_;
void s_new_list(unsigned l, unsigned) { shapes_.lists.push_back(l); }
void s_sphere(double, int slices, int) { shapes_.sphere_slices.push_back(slices); }
void s_cylinder(double, double, double, int slices, int) { shapes_.cylinder_slices.push_back(slices); }

// A drag draws spheres and arrows of 6 slices and bond cylinders of 2,
// compiling only the sphere, arrow and cylinder lists (the axis arrows keep
// theirs); its end brings back the quality chosen, not the start value.
TEST_F(LattiviewDraw, DragQualityAndBack) {
  table.new_list = s_new_list;
  table.sphere = s_sphere;
  table.cylinder = s_cylinder;
  korv::gl::use_table(table);
  Draw_State d;
  Draw_Settings set;
  Build_Primitive_Lists(d, set);
  const unsigned sphere = d.sphere, arrow = d.arrow, cylinder = d.cylinder;
  Set_Graphic_Quality(d, set, 40);
  Set_Graphic_Quality(d, set, 61);  // out of range: kept
  EXPECT_EQ(set.quality, 40);
  shapes_ = Shapes{};
  Set_Low_Quality(d, set);
  EXPECT_EQ(shapes_.lists, (std::vector<unsigned>{sphere, arrow, cylinder}));
  EXPECT_EQ(shapes_.sphere_slices, (std::vector<int>{6}));
  // The arrow's shaft and head, then the bond.
  EXPECT_EQ(shapes_.cylinder_slices, (std::vector<int>{6, 6, 2}));
  shapes_ = Shapes{};
  Set_High_Quality(d, set);
  EXPECT_EQ(shapes_.lists, (std::vector<unsigned>{sphere, arrow, cylinder}));
  EXPECT_EQ(shapes_.sphere_slices, (std::vector<int>{40}));
  EXPECT_EQ(shapes_.cylinder_slices, (std::vector<int>{40, 40, 40}));
  // The axis arrows do not follow the quality.
  shapes_ = Shapes{};
  Build_Axis_Arrow_List(d, set);
  Set_Graphic_Quality(d, set, 6);
  Build_Axis_Arrow_List(d, set);
  ASSERT_GE(shapes_.cylinder_slices.size(), 2u);
  EXPECT_EQ(shapes_.cylinder_slices.front(), shapes_.cylinder_slices.back());
}

// The calls of the primitive lists, one text a call.
std::vector<std::string> calls_;
std::string n3(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", v);
  return b;
}
void p_push() { calls_.push_back("push"); }
void p_pop() { calls_.push_back("pop"); }
void p_translate(float x, float y, float z) { calls_.push_back("translate " + n3(x) + " " + n3(y) + " " + n3(z)); }
void p_rotate(float a, float x, float y, float z) {
  calls_.push_back("rotate " + n3(a) + " " + n3(x) + " " + n3(y) + " " + n3(z));
}
void p_orientation(unsigned o) { calls_.push_back(o == korv::gl::glu_inside ? "inside" : "outside"); }
void p_sphere(double r, int sl, int st) {
  calls_.push_back("sphere " + n3(r) + " " + std::to_string(sl) + " " + std::to_string(st));
}
void p_cylinder(double b, double t, double h, int sl, int st) {
  calls_.push_back("cylinder " + n3(b) + " " + n3(t) + " " + n3(h) + " " + std::to_string(sl) + " " + std::to_string(st));
}
void p_disk(double i, double o, int sl, int lo) {
  calls_.push_back("disk " + n3(i) + " " + n3(o) + " " + std::to_string(sl) + " " + std::to_string(lo));
}

// The four primitives as the viewer tessellates them: an atom sphere of
// radius 0.3 with as many stacks as slices (20 at the start), a bond
// cylinder of radius 0.05 closed by an inward disc at each end, the moment
// arrow from its start offset (-0.5, or 0 after ARROW_DISP) with a disc
// closing the shaft of 0.07, shaft 0.7 long, head 0.27 wide, and the fixed
// axis arrow (15 slices, a 0.05 disc under a 0.07 shaft).  The arrow
// settings and the quality take only the values of their ranges.
TEST_F(LattiviewDraw, PrimitiveListsAndTheirSettings) {
  table.push_matrix = p_push;
  table.pop_matrix = p_pop;
  table.translate = p_translate;
  table.rotate = p_rotate;
  table.quadric_orientation = p_orientation;
  table.sphere = p_sphere;
  table.cylinder = p_cylinder;
  table.disk = p_disk;
  korv::gl::use_table(table);
  using V = std::vector<std::string>;
  auto arrow = [](const std::string& start, const std::string& disc, const std::string& shaft, const std::string& length,
                  const std::string& head, const std::string& rest, const std::string& slices) {
    return V{"push", "translate " + start + " 0.000 0.000", "push", "rotate 90.000 0.000 1.000 0.000", "inside",
             "disk 0.000 " + disc + " " + slices + " 1", "outside",
             "cylinder " + shaft + " " + shaft + " " + length + " " + slices + " 1", "translate 0.000 0.000 " + length,
             "inside", "disk 0.000 " + head + " " + slices + " 1", "outside",
             "cylinder " + head + " 0.005 " + rest + " " + slices + " 1", "pop", "pop"};
  };
  const V bond = {"push", "rotate 90.000 0.000 1.000 0.000", "inside", "disk 0.000 0.050 20 1", "outside",
                  "cylinder 0.050 0.050 1.000 20 1", "translate 0.000 0.000 1.000", "inside", "disk 0.000 0.050 20 1",
                  "pop"};
  Draw_State d;
  Draw_Settings set;
  struct Case {
    const char* what;
    void (*build)(Draw_State&, const Draw_Settings&);
    V want;
  };
  const Case cases[] = {
      {"sphere", Build_Atom_Sphere_List, {"outside", "sphere 0.300 20 20"}},
      {"bond", Build_Bond_Cylinder_List, bond},
      {"moment", Build_Moment_Arrow_List, arrow("-0.500", "0.070", "0.070", "0.700", "0.270", "0.300", "20")},
      {"axis", Build_Axis_Arrow_List, arrow("-0.500", "0.050", "0.070", "0.700", "0.270", "0.300", "15")},
  };
  for (const Case& c : cases) {
    calls_.clear();
    c.build(d, set);
    EXPECT_EQ(calls_, c.want) << c.what;
  }

  // Arrow settings: a head of 30 % is the start shaft of 0.7; 95 % leaves
  // 0.05; 96 and 4 are refused; a head narrower than the shaft is refused,
  // one as wide is taken; a shaft wider than the head is taken.
  struct Setting {
    void (*set)(Draw_State&, Draw_Settings&, int);
    int value;
    float shaft_fraction, head, shaft;
  };
  const Setting settings[] = {
      {Set_Arrow_Length, 30, 0.70f, 0.27f, 0.07f}, {Set_Arrow_Length, 95, 0.05f, 0.27f, 0.07f},
      {Set_Arrow_Length, 96, 0.05f, 0.27f, 0.07f}, {Set_Arrow_Length, 4, 0.05f, 0.27f, 0.07f},
      {Set_Arrow_Width, 5, 0.05f, 0.27f, 0.07f},   {Set_Arrow_Width, 7, 0.05f, 0.07f, 0.07f},
      {Set_Moment_Radius, 50, 0.05f, 0.07f, 0.50f},
  };
  for (const Setting& c : settings) {
    c.set(d, set, c.value);
    EXPECT_FLOAT_EQ(set.shaft_fraction, c.shaft_fraction) << c.value;
    EXPECT_FLOAT_EQ(set.arrow_width, c.head) << c.value;
    EXPECT_FLOAT_EQ(set.moment_radius, c.shaft) << c.value;
  }
  // The list follows: a shaft of 0.05 and a head of 0.95.
  calls_.clear();
  Set_Arrow_Length(d, set, 95);
  EXPECT_EQ(calls_, arrow("-0.500", "0.500", "0.500", "0.050", "0.070", "0.950", "20"));

  // ARROW_DISP starts the moment arrow at its atom.
  Scene s;
  Read_LVS_Text(s, "CELL 4 4 4 90 90 90\nARROW_DISP\nATOM Fe1 Fe 0 0 0\n", "disp.lvs");
  Draw_State fresh;
  Draw_Settings start;
  Update_Scene_Lists(s, fresh, start, true);
  calls_.clear();
  Build_Moment_Arrow_List(fresh, start);
  EXPECT_EQ(calls_, arrow("0.000", "0.070", "0.070", "0.700", "0.270", "0.300", "20"));

  // Quality: 5 and 61 change nothing, 6 and 60 are taken.
  for (const int q : {6, 5, 60, 61}) Set_Graphic_Quality(d, set, q);
  EXPECT_EQ(set.quality, 60);
  calls_.clear();
  Build_Atom_Sphere_List(d, set);
  EXPECT_EQ(calls_, (V{"outside", "sphere 0.300 60 60"}));
}

// The trackball worked out by hand on an 800 x 600 window: the centre is
// the sphere's pole, the middle of the right edge its equator, a point
// beyond the window the rim; a drag from the centre to the right edge
// (chord sqrt 2) turns by 112.5 sqrt 2 = 159.1 degrees about +y, which
// takes the pole (0, 0, 1) to (sin 159.1, 0, cos 159.1).
TEST(LattiviewTrackball, PointsRotationAndPan) {
  struct Case {
    int x, y;
    float px, py, pz;
  };
  const float r = std::sqrt(0.5f);
  for (const Case& c : {Case{400, 300, 0, 0, 1}, Case{800, 300, 1, 0, 0}, Case{400, 0, 0, 1, 0},
                        Case{-20, 300, -1, 0, 0}, Case{400, 700, 0, -1, 0}, Case{0, 0, -r, r, 0},
                        Case{600, 300, 0.5f, 0, std::sqrt(0.75f)}}) {
    const Vec3f p = Trackball_Point(c.x, c.y, 800, 600);
    EXPECT_NEAR(p(1), c.px, 1e-6f) << c.x << " " << c.y;
    EXPECT_NEAR(p(2), c.py, 1e-6f) << c.x << " " << c.y;
    EXPECT_NEAR(p(3), c.pz, 1e-6f) << c.x << " " << c.y;
  }
  const Quaternion q = Trackball_Rotation(Trackball_Point(400, 300, 800, 600), Trackball_Point(800, 300, 800, 600));
  float angle = 0;
  Vec3f axis;
  Quaternion_To_Axis_Angle(q, angle, axis);
  EXPECT_NEAR(angle, 112.5f * std::sqrt(2.0f), 1e-3f);
  EXPECT_NEAR(angle, 159.1f, 0.01f);
  EXPECT_NEAR(axis(2), 1.0f, 1e-6f);
  const Vec3f pole = Quaternion_Rotate_Vector(q, Vec3f{{0, 0, 1}});
  const float rad = 159.099f * 3.14159265f / 180.0f;
  EXPECT_NEAR(pole(1), std::sin(rad), 1e-4f);
  EXPECT_NEAR(pole(3), std::cos(rad), 1e-4f);
  // No motion, no turn.
  const Quaternion none = Trackball_Rotation(Vec3f{{0.3f, 0.4f, std::sqrt(0.75f)}}, Vec3f{{0.3f, 0.4f, std::sqrt(0.75f)}});
  EXPECT_FLOAT_EQ(none(1), 1.0f);
  EXPECT_FLOAT_EQ(none(2) * none(2) + none(3) * none(3) + none(4) * none(4), 0.0f);
  // From (10, 10) to (15, 5): five pixels right and five up.
  Draw_Settings set;
  Pan_Scene(set, 10, 10, 15, 5);
  EXPECT_EQ(set.pan_x, 5);
  EXPECT_EQ(set.pan_y, 5);
}

// The primitives begun and the vertices given, in order.
struct Fans {
  std::vector<unsigned> begun;
  std::vector<std::array<float, 3>> vertices;
};
Fans fans_;
void f_begin(unsigned primitive) { fans_.begun.push_back(primitive); }
void f_vertex(float x, float y, float z) { fans_.vertices.push_back({x, y, z}); }

// A helix: the coefficient (1, i, 0) on the cubic cell's axes turns the
// moment m = Re((1, i, 0) exp(-2 pi i t)) = (cos 2 pi t, sin 2 pi t, 0) of
// 1 along a circle.  The summed set's envelope is the path of the arrow's
// tip: 201 points (the last the first) on a circle of half the arrow's
// length, 0.5 x scale 2 = 1 A, in the plane z = 0, and a fan from the atom;
// with EDGE also its outline.  The arrow is centred on its atom (-1 ... 1
// along m at the origin, where m = (1, 0, 0)), or starts there with
// ARROW_DISP (0 ... 2); the envelope keeps its radius of 1 either way.
TEST_F(LattiviewDraw, HelixEnvelopeIsTheArrowTipsPath) {
  table.begin = f_begin;
  table.vertex3 = f_vertex;
  korv::gl::use_table(table);
  for (const bool displaced : {false, true}) {
    const std::string text = std::string("CELL 4 4 4 90 90 90\nSPACEG P 1\n") + (displaced ? "ARROW_DISP\n" : "") +
                             "ATOM Fe1 Fe 0 0 0\n{\nK 0 0 0.25\nSYMM x,y,z\nMSYM u,v,w,0.0\n"
                             "MATOM Fe1 Fe 0 0 0 SCALE 2.0 GROUP ENVELOP ENVELOPCOL 0.2 0.2 0.8 0.5 EDGE EDGECOL 0 0 0 RADIUS 2\n"
                             "SKP 1 1 1 0 0 0 1 0 0.0 COLOR 1 0 0 1\n}\n";
    Scene s;
    Read_LVS_Text(s, text, "helix.lvs");
    ASSERT_EQ(s.moments.size(), 1u);
    fans_ = Fans{};
    Draw_State d;
    Draw_Settings set;
    Draw_Scene(s, d, set, 800, 600, false);
    const float radius = 1.0f;
    // The fan: its centre, then the 201 rim points; the outline: the same 201.
    size_t fan = 0, at = 0, strips = 0;
    for (unsigned b : fans_.begun) strips += b == korv::gl::line_strip;
    ASSERT_EQ(std::count(fans_.begun.begin(), fans_.begun.end(), korv::gl::triangle_fan), 1);
    EXPECT_GE(strips, 1u);
    // Find the fan's vertices: a centre at the origin followed by 201 points.
    for (at = 0; at + 202 <= fans_.vertices.size(); ++at)
      if (fans_.vertices[at] == std::array<float, 3>{0, 0, 0} && std::fabs(fans_.vertices[at + 1][0] - radius) < 1e-4f) break;
    ASSERT_LE(at + 202, fans_.vertices.size()) << displaced;
    fan = at + 1;
    for (size_t j = 0; j <= 200; ++j) {
      const auto& v = fans_.vertices[fan + j];
      const double t = 2.0 * 3.14159265358979 * static_cast<double>(j % 200) / 200.0;
      EXPECT_NEAR(v[0], radius * std::cos(t), 1e-4) << j;
      EXPECT_NEAR(v[1], radius * std::sin(t), 1e-4) << j;
      EXPECT_NEAR(v[2], 0.0f, 1e-6f) << j;
    }
    // The arrow at the origin: its ends among the points the view holds.
    const float tail = displaced ? 0.0f : -1.0f, head = displaced ? 2.0f : 1.0f;
    bool tail_seen = false, head_seen = false;
    for (const auto& p : d.drawn_moments) {
      tail_seen = tail_seen || (std::fabs(p[0] - tail) < 1e-4f && std::fabs(p[1]) < 1e-4f && std::fabs(p[2]) < 1e-4f && p[3] > 0.1f);
      head_seen = head_seen || (std::fabs(p[0] - head) < 1e-4f && std::fabs(p[1]) < 1e-4f && std::fabs(p[2]) < 1e-4f && p[3] > 0.1f);
    }
    EXPECT_TRUE(tail_seen) << displaced;
    EXPECT_TRUE(head_seen) << displaced;
  }
}

// The cell's edges: in the order 0-A, 0-B, 0-C, A-AB, A-AC, B-AB, B-BC,
// C-AC, C-BC, AB-ABC, AC-ABC, BC-ABC of one cell; repeated over the cells
// trunc(lo) ... trunc(hi) - 1 of the box: the default box (-0.15 ... 1.15)
// gives the one cell, a box within one cell (0.5 ... 0.9) none, 0 ... 2.5
// along x two.
TEST_F(LattiviewDraw, CellEdgesInTheirOrderOverTheBoxsCells) {
  table.begin = f_begin;
  table.vertex3 = f_vertex;
  korv::gl::use_table(table);
  struct Case {
    const char* box;
    size_t lines;
  };
  for (const Case& c : {Case{"", 12}, Case{"BOX 0.5 0.9 0.5 0.9 0.5 0.9\n", 0}, Case{"BOX 0 2.5 0 1 0 1\n", 24}}) {
    SCOPED_TRACE(c.box);
    Scene s;
    Read_LVS_Text(s, std::string("CELL 4 4 4 90 90 90 DISPLAY MULTIPLE\n") + c.box, "edges.lvs");
    fans_ = Fans{};
    Draw_State d;
    Draw_Settings set;
    Draw_Scene(s, d, set, 800, 600, false);
    // The cell's edges, and the four corners of the quad that leaves the
    // picture opaque.
    EXPECT_EQ(fans_.vertices.size(), 2 * c.lines + 4);
    if (c.lines == 12) {
      const std::vector<std::array<float, 3>> want = {{0, 0, 0}, {4, 0, 0}, {0, 0, 0}, {0, 4, 0}, {0, 0, 0}, {0, 0, 4},
                                                      {4, 0, 0}, {4, 4, 0}, {4, 0, 0}, {4, 0, 4}, {0, 4, 0}, {4, 4, 0}};
      ASSERT_GE(fans_.vertices.size(), want.size());
      for (size_t k = 0; k < want.size(); ++k)
        for (int q = 0; q < 3; ++q) EXPECT_NEAR(fans_.vertices[k][q], want[k][q], 1e-4f) << k;
    }
  }
}

// A chain antiferromagnet: Fe at the corners of a 4 A cube, k = (1/2, 0, 0)
// and S = (10, 0, 0) along a, so the moment of the cell n1 is 10 cos(pi n1):
// +10 at x = 0 and -10 at x = 4 A (Re S exp(-2 pi i k.n)).  Each arrow is
// centred on its atom and as long as its moment times the set's scale, so
// at scale 1 the arrow at the origin runs from -5 to 5 (head at +5) and
// the one at 4 A from 9 to -1 (head at -1).  A head of half the arrow (50 %)
// leaves the arrows as long; rebuilding the moment sets alone compiles only
// the set's list and the master list; the view's extent stays the box's
// largest edge, 4 A.
TEST_F(LattiviewDraw, RebuiltMomentSetsCompileOnlyTheirLists) {
  Scene s;
  Read_LVS_Text(s,
                "CELL 4 4 4 90 90 90\nSPACEG P 1\nBOX 0 1 -0.1 0.1 -0.1 0.1\nATOM Fe1 Fe 0 0 0 RADIUS 0.5\n"
                "{\nK 0.5 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Fe1 Fe 0 0 0 SCALE 1.0\nSKP 1 1 10 0 0 0 0 0 0\n}\n",
                "chain.lvs");
  ASSERT_EQ(s.moments.size(), 1u);
  Draw_State d;
  Draw_Settings set;
  Draw_Scene(s, d, set, 800, 800, false);
  struct End {
    float tail, head;
  };
  auto ends = [&d] {
    std::vector<End> r;
    for (size_t i = 0; i + 1 < d.drawn_moments.size(); i += 2) {
      const auto& t = d.drawn_moments[i];
      const auto& h = d.drawn_moments[i + 1];
      EXPECT_NEAR(t[1], 0.0f, 1e-5f);
      EXPECT_NEAR(h[2], 0.0f, 1e-5f);
      EXPECT_FLOAT_EQ(t[3], 0.27f);
      r.push_back({t[0], h[0]});
    }
    return r;
  };
  auto full = ends();
  ASSERT_EQ(full.size(), 2u);
  EXPECT_NEAR(full[0].tail, -5.0f, 1e-4f);
  EXPECT_NEAR(full[0].head, 5.0f, 1e-4f);
  EXPECT_NEAR(full[1].tail, 9.0f, 1e-4f);
  EXPECT_NEAR(full[1].head, -1.0f, 1e-4f);
  ASSERT_FALSE(log_.orthos.empty());
  EXPECT_NEAR(log_.orthos.back()[1], 4.0, 1e-5) << "the box's largest edge, whatever the arrows";

  Set_Arrow_Length(d, set, 50);
  log_.new_lists = 0;
  Rebuild_Moment_Sets(s, d, set);
  EXPECT_EQ(log_.new_lists, 2) << "the set's list and the master list only";
  auto half = ends();
  ASSERT_EQ(half.size(), 2u);
  EXPECT_NEAR(half[0].tail, -5.0f, 1e-4f);
  EXPECT_NEAR(half[0].head, 5.0f, 1e-4f);
  EXPECT_NEAR(half[1].tail, 9.0f, 1e-4f);
  EXPECT_NEAR(half[1].head, -1.0f, 1e-4f);
  Draw_Scene(s, d, set, 800, 800, false);
  EXPECT_EQ(d.compiled, 0) << "nothing else compiled";
  EXPECT_NEAR(log_.orthos.back()[1], 4.0, 1e-5);

  // The same through the redraw: the arrows' change marked on the scene.
  Set_Arrow_Length(d, set, 5);
  s.moments_changed = true;
  Draw_Scene(s, d, set, 800, 800, false);
  EXPECT_EQ(d.compiled, 2);
  EXPECT_FALSE(s.moments_changed);
  EXPECT_NEAR(log_.orthos.back()[1], 4.0, 1e-5);
}

// The chain antiferromagnet above at other scales: each arrow is r x scale
// long along its moment, so a negative scale turns both arrows round (the
// one at the origin then runs from 5 to -5) and scale 0.5 halves them.
TEST_F(LattiviewDraw, ArrowsScaleWithTheSetsScaleOfEitherSign) {
  struct Case {
    const char* scale;
    float tail0, head0, tail1, head1;
  };
  for (const Case& c : {Case{"1.0", -5, 5, 9, -1}, Case{"-1.0", 5, -5, -1, 9}, Case{"0.5", -2.5f, 2.5f, 6.5f, 1.5f},
                        Case{"-0.5", 2.5f, -2.5f, 1.5f, 6.5f}}) {
    Scene s;
    Read_LVS_Text(s,
                  std::string("CELL 4 4 4 90 90 90\nSPACEG P 1\nBOX 0 1 -0.1 0.1 -0.1 0.1\nATOM Fe1 Fe 0 0 0 RADIUS 0.5\n"
                              "{\nK 0.5 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Fe1 Fe 0 0 0 SCALE ") +
                      c.scale + "\nSKP 1 1 10 0 0 0 0 0 0\n}\n",
                  "chain.lvs");
    ASSERT_EQ(s.moments.size(), 1u);
    Draw_State d;
    Draw_Settings set;
    Draw_Scene(s, d, set, 800, 800, false);
    ASSERT_EQ(d.drawn_moments.size(), 4u) << c.scale;
    EXPECT_NEAR(d.drawn_moments[0][0], c.tail0, 1e-4f) << c.scale;
    EXPECT_NEAR(d.drawn_moments[1][0], c.head0, 1e-4f) << c.scale;
    EXPECT_NEAR(d.drawn_moments[2][0], c.tail1, 1e-4f) << c.scale;
    EXPECT_NEAR(d.drawn_moments[3][0], c.head1, 1e-4f) << c.scale;
  }
}

}  // namespace lattiview_draw_test
