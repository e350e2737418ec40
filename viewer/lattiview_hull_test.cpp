/*
 * Checks the convex hull builder against known solids, refused inputs, random clouds and the
 * drawing calls it issues. The helpers turn point lists into coordinate arrays and reduce a hull
 * to numbers that do not depend on face order: its volume and its count of drawn edges. The random
 * test has Python compute the same hulls and compares volumes and vertex sets. The drawing test
 * swaps in a table of counting functions, which report through file-level counters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <sstream>

#include "korv_gl.h"
#include "lattiview_hull.h"
#include "lattiview_test_oracle.h"

namespace lattiview_hull_test {

using namespace lattiview;

// Fills a 3 x n array, one column per point. Array2 is indexed from 1 here while std::array starts
// at 0, hence the i - 1.
Array2<float> points(std::initializer_list<std::array<float, 3>> p) {
  Array2<float> a(3, static_cast<int>(p.size()));
  int j = 1;
  for (const auto& q : p) {
    for (int i = 1; i <= 3; ++i) a(i, j) = q[static_cast<size_t>(i - 1)];
    ++j;
  }
  return a;
}

// Counts the edges Hull_Edge_Drawn accepts, which can be fewer than h.edges: the cube has 18
// edges, but the 6 diagonals that split its square sides are not drawn, leaving 12.
int drawn_edges(const Hull_Result& h) {
  int n = 0;
  for (const auto& e : h.edges) n += Hull_Edge_Drawn(h, e);
  return n;
}

// Volume enclosed by the faces (divergence theorem); positive when every
// face is oriented outwards.
double enclosed_volume(const Hull_Result& h) {
  // Each face adds a . (b x c) / 6, the signed volume of the tetrahedron it forms with the origin.
  // For the unit tetrahedron the three faces through the origin add 0 and the slanted one adds
  // 1/6.
  double v = 0;
  for (const auto& f : h.faces) {
    const Vec3f &a = f[0], &b = f[1], &c = f[2];
    v += (a(1) * (b(2) * c(3) - b(3) * c(2)) - a(2) * (b(1) * c(3) - b(3) * c(1)) + a(3) * (b(1) * c(2) - b(2) * c(1))) / 6.0;
  }
  return v;
}

TEST(LattiviewHull, SolidsFacesEdgesAndOrientation) {
  // The faces are triangles, so the cube counts 6 x 2 = 12 of them and 12 x 3 / 2 = 18 edges. The
  // octahedron's sides are triangles already, so its 12 edges are all drawn.
  struct Case {
    const char* name;
    Array2<float> p;
    size_t faces, edges;
    int drawn;
    double volume;
  } cases[] = {
      {"tetrahedron", points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), 4, 6, 6, 1.0 / 6},
      {"cube", points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}), 12, 18, 12, 1.0},
      {"octahedron", points({{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}), 8, 12, 12, 4.0 / 3},
      {"cube with centre and repeat",
       points({{0.5f, 0.5f, 0.5f}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {1, 1, 1}}),
       12, 18, 12, 1.0},
  };
  for (auto& c : cases) {
    Hull_Result h = Build_Convex_Hull(c.p);
    EXPECT_FALSE(h.error) << c.name << h.message;
    EXPECT_EQ(h.faces.size(), c.faces) << c.name;
    EXPECT_EQ(h.edges.size(), c.edges) << c.name;
    EXPECT_EQ(drawn_edges(h), c.drawn) << c.name;
    EXPECT_NEAR(enclosed_volume(h), c.volume, 1e-5) << c.name;
  }
  // A collinear first triple: the start moves on; the hull is the
  // tetrahedron of the four corners.
  Hull_Result t = Build_Convex_Hull(points({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  EXPECT_FALSE(t.error);
  // The base triangle (0,0,0), (2,0,0), (0,1,0) has area 1 and the height is 1, so the volume is
  // 1/3; losing the point at x = 2 would halve it.
  EXPECT_NEAR(enclosed_volume(t), 1.0 / 3, 1e-6);
  Hull_Result h = Build_Convex_Hull(cases[3].p);
  EXPECT_EQ(std::count(h.vertex_numbers.begin(), h.vertex_numbers.end(), 1), 0) << "the centre is no vertex";
  // Vertex numbers count the input points from 1. The corner (1,1,1) is given twice, as points 8
  // and 10, and must be numbered once.
  EXPECT_EQ(h.vertex_numbers.size(), 8u);
}

TEST(LattiviewHull, Failures) {
  Hull_Result three = Build_Convex_Hull(points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  EXPECT_TRUE(three.error);
  EXPECT_EQ(three.message, " At least 4 points are required for 3D convex Hull");
  EXPECT_TRUE(three.faces.empty());
  Hull_Result two_rows = Build_Convex_Hull(Array2<float>(2, 3));
  EXPECT_EQ(two_rows.message, " At least 4 points are required for 3D convex Hull");
  // Four points pass the count check, but only two of them differ, so no triangle can start the
  // hull.
  Hull_Result line = Build_Convex_Hull(points({{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}}));
  EXPECT_EQ(line.message, "All points are colinear.");
  EXPECT_TRUE(line.faces.empty());
  Hull_Result square = Build_Convex_Hull(points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
  EXPECT_EQ(square.message, "The Hull is coplanar.");
  // Unlike the other failures, a flat hull still returns its faces, and they must stay in the
  // plane of the points.
  EXPECT_FALSE(square.faces.empty());
  for (const auto& f : square.faces)
    for (const auto& p : f) EXPECT_EQ(p(3), 0.0f);
}

// Random clouds against scipy's ConvexHull (Qhull): the same vertices and
// the same volume.
TEST(LattiviewHull, RandomCloudsAgainstScipy) {
  if (!lattiview_test_oracle::have_module("scipy")) GTEST_SKIP() << "scipy not installed for /usr/bin/python3";
  // The fixed seed makes a run draw the same clouds again, so a failure can be repeated.
  std::mt19937 rng(11);
  std::normal_distribution<float> g(0, 1);
  std::vector<Array2<float>> clouds;
  std::ostringstream py;
  // Nine significant digits carry a float through decimal text unchanged, so both programs see the
  // same points.
  py.precision(9);
  py << "from scipy.spatial import ConvexHull\n";
  for (int k = 0; k < 8; ++k) {
    int n = 6 + 7 * k;
    Array2<float> a(3, n);
    py << "h=ConvexHull([";
    for (int j = 1; j <= n; ++j) {
      for (int i = 1; i <= 3; ++i) a(i, j) = 2.0f * g(rng);
      py << "[" << a(1, j) << "," << a(2, j) << "," << a(3, j) << "],";
    }
    // One record per cloud: the volume, the vertex count, then that many vertex numbers. scipy
    // counts points from 0, hence v+1.
    py << "])\nprint(h.volume, len(h.vertices), ' '.join(str(v+1) for v in sorted(h.vertices)))\n";
    clouds.push_back(a);
  }
  auto want = lattiview_test_oracle::run_numbers(py.str(), "hulls");
  // Start of the current cloud's record; records differ in length, so it moves on by 2 plus the
  // vertex count.
  size_t at = 0;
  for (const auto& a : clouds) {
    ASSERT_LT(at + 1, want.size());
    Hull_Result h = Build_Convex_Hull(a);
    double vol = want[at], nv = want[at + 1];
    EXPECT_NEAR(enclosed_volume(h), vol, 1e-4 * vol);
    std::set<int> mine(h.vertex_numbers.begin(), h.vertex_numbers.end()), theirs;
    for (int v = 0; v < static_cast<int>(nv); ++v) theirs.insert(static_cast<int>(want[at + 2 + static_cast<size_t>(v)]));
    EXPECT_EQ(mine, theirs);
    // A closed triangulated surface: E = 3F/2, V - E + F = 2.
    EXPECT_EQ(2 * h.edges.size(), 3 * h.faces.size());
    // For a cube this would be 8 - 18 + 12 = 2.
    EXPECT_EQ(static_cast<int>(mine.size()) - static_cast<int>(h.edges.size()) + static_cast<int>(h.faces.size()), 2);
    at += 2 + static_cast<size_t>(nv);
  }
}

unsigned pushed_mask = 0;
int pushes = 0, pops = 0, line_vertices = 0;
unsigned current_primitive = 0;
void t_push(unsigned m) { pushed_mask = m, ++pushes; }
void t_pop() { ++pops; }
void t_begin(unsigned p) { current_primitive = p; }
// Counts a vertex only while the last begin asked for lines, so vertices of the filled faces do
// not enter the total.
void t_vertex(float, float, float) { line_vertices += current_primitive == korv::gl::lines; }

// The edges are drawn inside one push of the mask 0x0B50 (GL_LIGHTING's
// value): the lighting (0x40), depth-buffer (0x100), viewport (0x800),
// accumulation (0x200) and stipple (0x10) groups, neither the line (0x4) nor
// the current (0x1) group.
TEST(LattiviewHull, EdgesDrawnInsideSavedAttributes) {
  korv::gl::Table t = korv::gl::counting_table();
  t.push_attrib = t_push;
  t.pop_attrib = t_pop;
  t.begin = t_begin;
  t.vertex3 = t_vertex;
  const korv::gl::Table& before = korv::gl::current_table();
  korv::gl::use_table(t);
  Hull_Result h = Draw_Convex_Hull(points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}),
                                   {1, 0, 0, 1}, true, {0, 0, 0}, 2.0f);
  korv::gl::use_table(before);
  EXPECT_EQ(pushes, 1);
  EXPECT_EQ(pops, 1);
  using namespace korv::gl;
  EXPECT_EQ(pushed_mask, 0x40u | 0x100u | 0x800u | 0x200u | 0x10u);
  EXPECT_EQ(pushed_mask & (line_bit | current_bit), 0u);
  EXPECT_EQ(line_vertices, 2 * 12);  // the 12 cube edges, no diagonals
  EXPECT_EQ(h.faces.size(), 12u);
}

}  // namespace lattiview_hull_test
