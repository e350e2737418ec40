#include "korv_gui_model3d.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_gui_recording_test_fixture.h"
#include "korv_io_replace.h"
#include "korv_test_files.h"

namespace korv::gui {
namespace korv_gui_model3d_test {

struct GuiModel3d : fixture::Recording_Test {
  void SetUp() override { start(""); }
};

// The surface of an n x m grid as the plotting program builds it: vertex k
// = (p - 1) n + i, one closed quadrilateral a cell.
void model3d_test_grid(int n, int m) {
  std::vector<float> x, y, z;
  for (int p = 1; p <= m; ++p)
    for (int i = 1; i <= n; ++i) {
      x.push_back(-1.5f + 3.0f * static_cast<float>(i - 1) / static_cast<float>(n - 1));
      y.push_back(0.1f * static_cast<float>(i * p % 7));
      z.push_back(-1.0f + 2.0f * static_cast<float>(p - 1) / static_cast<float>(m - 1));
    }
  ASSERT_TRUE(model3d_vertices(x, y, z));
  ASSERT_TRUE(model3d_use_material(1));
  for (int p = 1; p < m; ++p)
    for (int i = 1; i < n; ++i) {
      const int k = (p - 1) * n + i;
      const std::vector<int> f{k, k + 1, k + n + 1, k + n, k};
      ASSERT_TRUE(model3d_facet(f, true));
    }
}

// Where the model's current transform puts a local point, through a revolve
// of a single-radius-zero profile point (the vertices are world points).
std::array<float, 3> model3d_test_place(double h) {
  const std::vector<float> radii{0, 0}, heights{static_cast<float>(h), static_cast<float>(h)};
  EXPECT_TRUE(model3d_revolve(radii, heights, 2, 3));
  const Model3d* m = model3d_find(0);
  return {m->x.back(), m->y.back(), m->z.back()};
}

TEST_F(GuiModel3d, PlotGridOfTenByFourCountsAndCapacities) {
  const int n = 10, m = 4, N = n * m;
  ASSERT_TRUE(model3d_init(0, 3 * N, 9 * N, 30));
  ASSERT_NO_FATAL_FAILURE(model3d_test_grid(n, m));
  EXPECT_EQ(model3d_info(Model3dInfo::Vertices), 40);
  EXPECT_EQ(model3d_info(Model3dInfo::Facets), 27);
  EXPECT_EQ(model3d_info(Model3dInfo::MaxVertices), 120);
  EXPECT_EQ(model3d_info(Model3dInfo::MaxFacets), 360);
  EXPECT_EQ(model3d_info(Model3dInfo::MaxMaterials), 30);
  EXPECT_EQ(model3d_info(Model3dInfo::Materials), 0);
  ASSERT_TRUE(model3d_material(1, rgb_colour(160, 50, 192)));
  ASSERT_TRUE(model3d_material(6, 0));
  EXPECT_EQ(model3d_info(Model3dInfo::Materials), 2);
  // The closing repeat is dropped: four corners a facet.
  EXPECT_EQ(model3d_find(0)->facets[0].count, 4);
  EXPECT_EQ(model3d_find(0)->facet_vertices[2], 12);
}

// The field of view that fits the model: the grid's farthest vertex is the
// corner (1.5, 0.5, 1) (i = 10, p = 4: y = 0.1 (40 mod 7)), sqrt(3.5) = 1.8708
// from the origin; seen from 20 it spans 2 asin(1.8708 / 20) = 10.735
// degrees, over 0.8 of the view: 13.418.  A distance inside the model, or
// no vertices, is refused.
TEST_F(GuiModel3d, FittedViewHoldsTheModel) {
  ASSERT_TRUE(model3d_init(0, 120, 360, 30));
  EXPECT_FALSE(model3d_fit_view(20.0));  // no vertices yet
  ASSERT_NO_FATAL_FAILURE(model3d_test_grid(10, 4));
  EXPECT_DOUBLE_EQ(model3d_find(0)->field_of_view, 30.0);
  ASSERT_TRUE(model3d_fit_view(20.0));
  const double r = std::sqrt(1.5 * 1.5 + 0.5 * 0.5 + 1.0 * 1.0);
  EXPECT_NEAR(model3d_find(0)->field_of_view, 2.0 * std::asin(r / 20.0) * 180.0 / 3.14159265358979 / 0.8, 1e-6);
  EXPECT_NEAR(model3d_find(0)->field_of_view, 13.418, 0.001);
  EXPECT_FALSE(model3d_fit_view(1.0));
  EXPECT_FALSE(model3d_fit_view(0.0));
}

// A model fitted to its extent: a 2 x 2 grid over x 10..14, y 100..300
// with heights 0..1000 shown in a box 4 x 2 x 1 centred on the origin, z
// up; the stored vertices keep their values, the view draws the fitted
// ones, a text anchor moves with them, and an axis of no extent lies flat.
TEST_F(GuiModel3d, ModelFittedToItsExtent) {
  ASSERT_TRUE(model3d_init(0, 10, 10, 2));
  const std::vector<float> x{10, 14, 10, 14}, y{100, 100, 300, 300}, z{0, 250, 500, 1000};
  ASSERT_TRUE(model3d_vertices(x, y, z));
  ASSERT_TRUE(model3d_facet(std::vector<int>{1, 2, 4, 3}, false));
  ASSERT_TRUE(model3d_translate(12, 200, 1000));
  ASSERT_TRUE(model3d_text("top", 1));
  EXPECT_FALSE(model3d_fit_extent(-1, 1, 1, false));
  ASSERT_TRUE(model3d_fit_extent(4, 2, 1, true));
  const Model3d* m = model3d_find(0);
  EXPECT_FLOAT_EQ(m->x[1], 14.0f);
  EXPECT_FLOAT_EQ(m->z[3], 1000.0f);
  const Model3d f = model3d_fitted(*m);
  struct Shown {
    size_t vertex;
    float x, y, z;  // (x - 12, (z - 500) / 1000, -(y - 200) / 100)
  };
  for (const Shown& v : {Shown{0, -2, -0.5f, 1}, Shown{1, 2, -0.25f, 1}, Shown{3, 2, 0.5f, -1}}) {
    EXPECT_FLOAT_EQ(f.x[v.vertex], v.x) << v.vertex;
    EXPECT_FLOAT_EQ(f.y[v.vertex], v.y) << v.vertex;
    EXPECT_FLOAT_EQ(f.z[v.vertex], v.z) << v.vertex;
  }
  EXPECT_NEAR(f.texts[0].transform[12], 0.0, 1e-12);
  EXPECT_NEAR(f.texts[0].transform[13], 0.5, 1e-12);
  EXPECT_NEAR(f.texts[0].transform[14], 0.0, 1e-12);
  const std::size_t mark = recording_log().size();
  ASSERT_TRUE(model3d_render(model3d_solid));
  const std::string log = recording_log().substr(mark);
  EXPECT_NE(log.find("gl vertex 2.0000 0.5000 -1.0000\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("gl vertex 14.0000"), std::string::npos) << log;
  // The field of view takes the fitted box (corner sqrt(4 + 0.25 + 1) from the origin).
  ASSERT_TRUE(model3d_fit_view(20.0));
  EXPECT_NEAR(model3d_find(0)->field_of_view, 2.0 * std::asin(std::sqrt(5.25) / 20.0) * 180.0 / 3.14159265358979 / 0.8,
              1e-6);
  // Flat heights stay at 0; sizes 0 0 0 show the vertices as stored.
  ASSERT_TRUE(model3d_init(0, 10, 10, 2));
  const std::vector<float> flat(4, 7.0f);
  ASSERT_TRUE(model3d_vertices(x, y, flat));
  ASSERT_TRUE(model3d_fit_extent(4, 2, 1, false));
  EXPECT_FLOAT_EQ(model3d_fitted(*model3d_find(0)).z[2], 0.0f);
  ASSERT_TRUE(model3d_fit_extent(0, 0, 0, false));
  EXPECT_FLOAT_EQ(model3d_fitted(*model3d_find(0)).z[2], 7.0f);
}

TEST_F(GuiModel3d, RefusedCallsReportAndKeepTheModel) {
  EXPECT_FALSE(model3d_vertices(std::vector<float>{1}, std::vector<float>{1}, std::vector<float>{1}));
  EXPECT_EQ(info_error(), error_no_model);
  ASSERT_TRUE(model3d_init(0, 6, 2, 3));
  const std::vector<float> x{0, 1, 1, 0}, y{0, 0, 1, 1}, z{0, 0, 0, 0};
  ASSERT_TRUE(model3d_vertices(x, y, z));
  struct Case {
    const char* what;
    std::vector<int> vertices;
    bool closed;
  };
  const std::vector<Case> bad_facets = {
      {"two vertices", {1, 2}, false},
      {"a triangle closed to two", {1, 2, 1}, true},
      {"three numbers, two vertices", {1, 2, 2}, false},
      {"a vertex that is none", {1, 2, 5}, false},
      {"vertex 0", {0, 1, 2}, false},
  };
  for (const Case& c : bad_facets) {
    EXPECT_FALSE(model3d_facet(c.vertices, c.closed)) << c.what;
    EXPECT_EQ(info_error(), error_bad_facet) << c.what;
  }
  EXPECT_EQ(model3d_info(Model3dInfo::Facets), 0);
  for (int index : {0, 4, -1}) {
    EXPECT_FALSE(model3d_material(index, 0)) << index;
    EXPECT_EQ(info_error(), error_bad_material);
    EXPECT_FALSE(model3d_use_material(index)) << index;
  }
  EXPECT_EQ(model3d_find(0)->material, 1);
  EXPECT_FALSE(model3d_material(1, 0x1000000));
  // Capacities: 6 vertices, 2 facets.
  ASSERT_TRUE(model3d_facet(std::vector<int>{1, 2, 3}, false));
  ASSERT_TRUE(model3d_facet(std::vector<int>{1, 3, 4, 1}, true));
  EXPECT_FALSE(model3d_facet(std::vector<int>{2, 3, 4}, false));
  EXPECT_EQ(info_error(), error_model_capacity);
  EXPECT_FALSE(model3d_vertices(std::vector<float>{1, 2, 3}, std::vector<float>{1, 2, 3}, std::vector<float>{1, 2, 3}));
  EXPECT_EQ(info_error(), error_model_capacity);
  EXPECT_FALSE(model3d_revolve(std::vector<float>{1, 1}, std::vector<float>{0, 1}, 2, 3));
  EXPECT_EQ(model3d_info(Model3dInfo::Vertices), 4);
  EXPECT_EQ(model3d_info(Model3dInfo::Facets), 2);
  for (int mode : {6, -1}) {
    EXPECT_FALSE(model3d_render(mode)) << mode;
    EXPECT_EQ(info_error(), error_out_of_range);
  }
  EXPECT_FALSE(model3d_rotate(10, 4));
  EXPECT_FALSE(model3d_init(7, 10, 10, 10));
  EXPECT_EQ(info_error(), error_no_window);
}

TEST_F(GuiModel3d, TransformsMultiplyOnTheRight) {
  // The plotting program's axis rods (S = 3, U = 2, b = 2.5 / 3): rotate -90
  // about z, then translate (b, 0, 0.55 U), puts the rod's axis (local y)
  // along world x at height -b and depth 0.55 U.
  const double S = 3, U = 2, b = 2.5 / 3;
  ASSERT_TRUE(model3d_init(0, 100, 100, 6));
  ASSERT_TRUE(model3d_reset());
  ASSERT_TRUE(model3d_rotate(-90, 3));
  ASSERT_TRUE(model3d_translate(b, 0, 0.55 * U));
  std::array<float, 3> p = model3d_test_place(-S / 2);
  EXPECT_NEAR(p[0], -S / 2, 1e-5);
  EXPECT_NEAR(p[1], -b, 1e-5);
  EXPECT_NEAR(p[2], 0.55 * U, 1e-5);
  // Rotate +90 about x, translate (-0.55 S, 0, b): along world z at x = -0.55 S, height -b.
  ASSERT_TRUE(model3d_reset());
  ASSERT_TRUE(model3d_rotate(90, 1));
  ASSERT_TRUE(model3d_translate(-0.55 * S, 0, b));
  p = model3d_test_place(U / 4);
  EXPECT_NEAR(p[0], -0.55 * S, 1e-5);
  EXPECT_NEAR(p[1], -b, 1e-5);
  EXPECT_NEAR(p[2], U / 4, 1e-5);
  // A tick label: rotate -90 about x, scale (0.05, 0.12, 0.08), translate
  // (X / 0.05, -0.625 U / 0.12, -b / 0.08) has its origin at (X, -b, 0.625 U).
  const double X = -S / 4;
  ASSERT_TRUE(model3d_reset());
  ASSERT_TRUE(model3d_rotate(-90, 1));
  ASSERT_TRUE(model3d_scale(0.05, 0.12, 0.08));
  ASSERT_TRUE(model3d_translate(X / 0.05, -0.625 * U / 0.12, -b / 0.08));
  ASSERT_TRUE(model3d_text("  30.0  ", 1));
  const Model3dText& t = model3d_find(0)->texts.back();
  EXPECT_EQ(t.text, "30.0");
  EXPECT_EQ(t.style, 102);
  EXPECT_NEAR(t.transform[12], X, 1e-9);
  EXPECT_NEAR(t.transform[13], -b, 1e-9);
  EXPECT_NEAR(t.transform[14], 0.625 * U, 1e-9);
  // Its local x runs along world x (reading left to right), local y along world -z.
  EXPECT_NEAR(t.transform[0], 0.05, 1e-12);
  EXPECT_NEAR(t.transform[6], -0.12, 1e-12);
}

TEST_F(GuiModel3d, RevolvedProfileVerticesAndFacets) {
  ASSERT_TRUE(model3d_init(0, 200, 200, 6));
  ASSERT_TRUE(model3d_use_material(6));
  const std::vector<float> radii{0, 1, 1, 0}, heights{-1, -1, 1, 1};
  ASSERT_TRUE(model3d_revolve(radii, heights, 4, 8));
  EXPECT_EQ(model3d_info(Model3dInfo::Vertices), 32);
  EXPECT_EQ(model3d_info(Model3dInfo::Facets), 24);
  const Model3d* m = model3d_find(0);
  // Every vertex of the second ring lies at radius 1 about the y axis, at y = -1.
  for (int j = 8; j < 16; ++j) {
    EXPECT_NEAR(std::hypot(m->x[static_cast<size_t>(j)], m->z[static_cast<size_t>(j)]), 1.0, 1e-6);
    EXPECT_FLOAT_EQ(m->y[static_cast<size_t>(j)], -1.0f);
  }
  EXPECT_EQ(m->facets[5].material, 6);
}

TEST_F(GuiModel3d, SavedModelReadsBackEqual) {
  ASSERT_TRUE(model3d_init(0, 300, 300, 30));
  ASSERT_NO_FATAL_FAILURE(model3d_test_grid(10, 4));
  ASSERT_TRUE(model3d_use_material(6));
  ASSERT_TRUE(model3d_rotate(33.3, 2));
  ASSERT_TRUE(model3d_revolve(std::vector<float>{0, 0.025f, 0.005f}, std::vector<float>{-1.5f, -1.5f, 1.5f}, 3, 8));
  ASSERT_TRUE(model3d_text("2theta \"deg\"", 1));
  ASSERT_TRUE(model3d_material(1, rgb_colour(160, 50, 192)));
  ASSERT_TRUE(model3d_material(6, 0));
  ASSERT_TRUE(model3d_edge_colour(rgb_colour(1, 2, 3)));
  ASSERT_TRUE(model3d_light(0, 8.4853, 8.4853));
  ASSERT_TRUE(model3d_eye(-13.0656, 7.6537, 13.0656));
  const std::string path = (std::filesystem::temp_directory_path() / "korv_model3d_test.w3d").string();
  std::string reason;
  ASSERT_TRUE(model3d_save(path, reason)) << reason;
  Model3d back;
  std::string error;
  ASSERT_TRUE(model3d_read(path, back, error)) << error;
  const Model3d& m = *model3d_find(0);
  EXPECT_EQ(back.max_vertices, 300);
  EXPECT_EQ(back.x, m.x);
  EXPECT_EQ(back.y, m.y);
  EXPECT_EQ(back.z, m.z);
  EXPECT_EQ(back.facet_vertices, m.facet_vertices);
  ASSERT_EQ(back.facets.size(), m.facets.size());
  for (size_t i = 0; i < m.facets.size(); ++i) {
    EXPECT_EQ(back.facets[i].material, m.facets[i].material);
    EXPECT_EQ(back.facets[i].count, m.facets[i].count);
  }
  EXPECT_EQ(back.materials, m.materials);
  ASSERT_EQ(back.texts.size(), 1u);
  EXPECT_EQ(back.texts[0].text, "2theta \"deg\"");
  EXPECT_EQ(back.texts[0].transform, m.texts[0].transform);
  EXPECT_EQ(back.edge_colour, m.edge_colour);
  EXPECT_EQ(back.light, m.light);
  EXPECT_EQ(back.eye, m.eye);
  // A save that fails part way (a full disk) keeps the saved model.
  std::ifstream in(path, std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(model3d_rotate(10.0, 1));
  io::set_write_fault(static_cast<long long>(saved.size() / 2));
  EXPECT_FALSE(model3d_save(path, reason));
  io::set_write_fault(-1);
  EXPECT_NE(reason.find("cannot write " + path), std::string::npos) << reason;
  std::ifstream again(path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), saved);

  // Damaged files name the line.
  struct Bad {
    const char* text;
    const char* error;
  };
  for (const Bad& c : {Bad{"w3d 1\ncapacity 2 2 2\nvertex 0 0 0\nfacet 1 3 1 1 2\nend\n", ":4: expected vertex numbers"},
                       Bad{"w3d 2\n", ":1: expected \"w3d 1\""},
                       Bad{"w3d 1\nvertex 0 0 0\n", ":2: expected capacity"},
                       Bad{"w3d 1\ncapacity 1 1 1\nvertex 0 0 0\n", ":4: expected end"},
                       Bad{"w3d 1\ncapacity 1 1 1\nmaterial 2 0 0 0\nend\n", ":3: expected a material index"}}) {
    std::ofstream(path, std::ios::binary) << c.text;
    EXPECT_FALSE(model3d_read(path, back, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  std::filesystem::remove(path);
  // A FIFO (whose open waits for a writer for ever) is refused unopened.
  const std::string fifo = path + ".fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_FALSE(model3d_read(fifo, back, error));
  EXPECT_EQ(error, fifo + ": cannot be read: a FIFO, not a regular file");
  std::filesystem::remove(fifo);
}

TEST_F(GuiModel3d, RenderModesThroughTheRecordedFacade) {
  ASSERT_TRUE(model3d_init(0, 100, 100, 6));
  ASSERT_NO_FATAL_FAILURE(model3d_test_grid(3, 3));
  ASSERT_TRUE(model3d_edge_colour(rgb_colour(255, 0, 0)));
  ASSERT_TRUE(model3d_render(model3d_wireframe));
  std::string log = recording_log();
  auto count = [](const std::string& s, const std::string& what) {
    int n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(log, "gl begin line-loop\n"), 4);
  EXPECT_NE(log.find("gl colour 1.0000 0.0000 0.0000 1.0000\n"), std::string::npos);
  EXPECT_NE(log.find("gl disable lighting\n"), std::string::npos);
  EXPECT_NE(log.find("gl glu-look-at 0.0000 0.0000 20.0000 0.0000 0.0000 0.0000 0.0000 1.0000 0.0000\n"),
            std::string::npos);
  EXPECT_EQ(count(log, "gl frame 1 "), 1);
  ASSERT_TRUE(model3d_render(model3d_smooth));
  log = recording_log();
  EXPECT_EQ(count(log, "gl begin polygon\n"), 4);
  EXPECT_EQ(count(log, "gl normal "), 16);  // one a corner
  EXPECT_NE(log.find("gl light-model two-side 1.0000\n"), std::string::npos);
  ASSERT_TRUE(model3d_render(model3d_flat));
  EXPECT_EQ(count(recording_log(), "gl normal "), 16 + 4);  // one a facet
  // Hidden lines: the four facets filled white behind their own edges, the
  // edges in the edge colour over them, no lighting.
  std::size_t mark = recording_log().size();
  ASSERT_TRUE(model3d_render(model3d_hidden_lines));
  log = recording_log().substr(mark);
  EXPECT_EQ(count(log, "gl begin polygon\n"), 4);
  EXPECT_EQ(count(log, "gl begin line-loop\n"), 4);
  EXPECT_LT(log.find("gl begin polygon\n"), log.find("gl begin line-loop\n")) << "filled first";
  EXPECT_NE(log.find("gl enable polygon-offset-fill\ngl polygon-offset 1.0000 1.0000\n"), std::string::npos) << log;
  EXPECT_NE(log.find("gl colour 1.0000 1.0000 1.0000 1.0000\n"), std::string::npos);
  EXPECT_NE(log.find("gl colour 1.0000 0.0000 0.0000 1.0000\n"), std::string::npos);
  EXPECT_NE(log.find("gl disable lighting\n"), std::string::npos);
  // Phong: smooth normals and a white specular highlight; Gouraud has none.
  mark = recording_log().size();
  ASSERT_TRUE(model3d_render(model3d_phong));
  log = recording_log().substr(mark);
  EXPECT_EQ(count(log, "gl normal "), 16);
  EXPECT_NE(log.find("gl shade-model smooth\n"), std::string::npos);
  EXPECT_NE(log.find("gl material front-and-back specular 1.0000 1.0000 1.0000 1.0000\n"), std::string::npos) << log;
  mark = recording_log().size();
  ASSERT_TRUE(model3d_render(model3d_smooth));
  EXPECT_NE(recording_log().substr(mark).find("gl material front-and-back specular 0.0000 0.0000 0.0000 1.0000\n"),
            std::string::npos);
}

// The eye looking at a point other than the origin, with its up: the view
// call names them; an up along the line of sight gives way to x on the
// right (from (0, 10, 0) down onto the origin: up -z); the field fitted to
// the vertices (the origin seen from (0, 0, 10) towards (10, 0, 0) lies 45
// degrees off the line of sight: 2 x 45 / 0.8 = 112.5 degrees); the print
// puts the point looked at in the page's middle; the .w3d file keeps them.
TEST_F(GuiModel3d, EyeLooksAtItsPointWithItsUp) {
  ASSERT_TRUE(model3d_init(0, 20, 20, 2));
  ASSERT_TRUE(model3d_vertices(std::vector<float>{0, 10}, std::vector<float>{0, 0}, std::vector<float>{0, 0}));
  ASSERT_TRUE(model3d_look_at({0, 0, 10}, {10, 0, 0}, {0, 1, 0}));
  ASSERT_TRUE(model3d_fit_look());
  EXPECT_NEAR(model3d_find(0)->field_of_view, 112.5, 1e-9);
  std::size_t mark = recording_log().size();
  ASSERT_TRUE(model3d_render(model3d_solid));
  EXPECT_NE(recording_log().find(
                "gl glu-look-at 0.0000 0.0000 10.0000 10.0000 0.0000 0.0000 0.0000 1.0000 0.0000\n", mark),
            std::string::npos)
      << recording_log().substr(mark);
  // The distance to the point looked at (10 sqrt 2) sets the depth range.
  EXPECT_NE(recording_log().find("gl glu-perspective 112.5000 ", mark), std::string::npos);
  ASSERT_TRUE(model3d_look_at({0, 10, 0}, {0, 0, 0}, {0, 1, 0}));
  mark = recording_log().size();
  ASSERT_TRUE(model3d_render(model3d_solid));
  EXPECT_NE(recording_log().find(
                "gl glu-look-at 0.0000 10.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 -1.0000\n", mark),
            std::string::npos)
      << recording_log().substr(mark);
  // Refused: the eye on its point, a value not finite; the view kept.
  EXPECT_FALSE(model3d_look_at({1, 2, 3}, {1, 2, 3}, {0, 1, 0}));
  EXPECT_FALSE(model3d_look_at({0, 0, 5}, {0, 0, 0}, {0, std::nan(""), 0}));
  EXPECT_EQ(model3d_find(0)->eye, (std::array<double, 3>{0, 10, 0}));
  // A vertex behind the eye cannot be fitted.
  ASSERT_TRUE(model3d_look_at({5, 0, 0}, {10, 0, 0}, {0, 1, 0}));
  EXPECT_FALSE(model3d_fit_look());
  // model3d_eye looks at the origin again, +y up.
  ASSERT_TRUE(model3d_eye(0, 0, 20));
  EXPECT_EQ(model3d_find(0)->look, (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(model3d_find(0)->up, (std::array<double, 3>{0, 1, 0}));

  // Printed from (3, 4, 20) towards (3, 4, 0), up y, a square about (3, 4)
  // lies on the page as one about the origin seen from (0, 0, 20).
  const std::filesystem::path dir = korv::test::scratch_directory("model3d .lök");
  std::string reason;
  auto printed_bounds = [&](float cx, float cy, bool look) {
    EXPECT_TRUE(model3d_init(0, 20, 20, 2));
    EXPECT_TRUE(model3d_material(1, colour_blue));
    EXPECT_TRUE(model3d_vertices(std::vector<float>{cx - 1, cx + 1, cx + 1, cx - 1},
                                 std::vector<float>{cy - 1, cy - 1, cy + 2, cy + 2}, std::vector<float>{0, 0, 0, 0}));
    EXPECT_TRUE(model3d_facet(std::vector<int>{1, 2, 3, 4}, false));
    EXPECT_TRUE(look ? model3d_look_at({cx, cy, 20}, {cx, cy, 0}, {0, 1, 0}) : model3d_eye(0, 0, 20));
    HardcopyRequest r;
    r.device = HardcopyDevice::Svg;
    r.path = (dir / "look.svg").string();
    const std::size_t from = recording_log().size();
    EXPECT_TRUE(model3d_print(r, reason)) << reason;
    const std::string log = recording_log().substr(from);
    const std::size_t at = log.find("polygon n=4 bounds ");
    return at == std::string::npos ? std::string("none") : log.substr(at, log.find(" checksum", at) - at);
  };
  const std::string about_origin = printed_bounds(0, 0, false);
  EXPECT_NE(about_origin, "none");
  EXPECT_EQ(printed_bounds(3, 4, true), about_origin);
  // The .w3d file keeps the point looked at and the up.
  ASSERT_TRUE(model3d_look_at({3, 4, 20}, {3, 4, 0.5}, {1, 0, 0}));
  const std::string w3d = (dir / "look.w3d").string();
  ASSERT_TRUE(model3d_save(w3d, reason)) << reason;
  Model3d back;
  std::string error;
  ASSERT_TRUE(model3d_read(w3d, back, error)) << error;
  EXPECT_EQ(back.look, (std::array<double, 3>{3, 4, 0.5}));
  EXPECT_EQ(back.up, (std::array<double, 3>{1, 0, 0}));
}

// The current matrix read and set: a quarter turn about z reads back as
// x -> y (column 1 = (0, 1, 0)); set, it is the one the next turn starts from.
TEST_F(GuiModel3d, TransformReadAndSet) {
  ASSERT_TRUE(model3d_init(0, 4, 4, 1));
  ASSERT_TRUE(model3d_rotate(90, 3));
  std::array<double, 16> m{};
  ASSERT_TRUE(model3d_transform(m));
  EXPECT_NEAR(m[0], 0.0, 1e-12);
  EXPECT_NEAR(m[1], 1.0, 1e-12);
  EXPECT_NEAR(m[4], -1.0, 1e-12);
  ASSERT_TRUE(model3d_reset());
  ASSERT_TRUE(model3d_set_transform(m));
  ASSERT_TRUE(model3d_rotate(90, 3));
  std::array<double, 16> half{};
  ASSERT_TRUE(model3d_transform(half));
  EXPECT_NEAR(half[0], -1.0, 1e-12);
  EXPECT_NEAR(half[5], -1.0, 1e-12);
  m[3] = std::nan("");
  EXPECT_FALSE(model3d_set_transform(m));
}

// A facet of two triangles' worth: a unit square around (0, 0, z) tilted by
// tilt degrees about x.
void model3d_test_square(double z, double tilt, int material) {
  const double c = std::cos(tilt * 3.14159265358979 / 180), s = std::sin(tilt * 3.14159265358979 / 180);
  const int base = model3d_info(Model3dInfo::Vertices);
  const std::vector<float> x{-1, 1, 1, -1};
  const std::vector<float> y{static_cast<float>(-c), static_cast<float>(-c), static_cast<float>(c), static_cast<float>(c)};
  const std::vector<float> zz{static_cast<float>(z + s), static_cast<float>(z + s), static_cast<float>(z - s),
                              static_cast<float>(z - s)};
  ASSERT_TRUE(model3d_vertices(x, y, zz));
  ASSERT_TRUE(model3d_use_material(material));
  ASSERT_TRUE(model3d_facet(std::vector<int>{base + 1, base + 2, base + 3, base + 4}, false));
}

TEST_F(GuiModel3d, PrintPaintsFarthestFirstShadedByTheLight) {
  ASSERT_TRUE(model3d_init(0, 20, 20, 4));
  ASSERT_TRUE(model3d_material(1, colour_blue));
  ASSERT_TRUE(model3d_material(2, colour_red));
  ASSERT_TRUE(model3d_material(3, colour_green));
  ASSERT_NO_FATAL_FAILURE(model3d_test_square(1, 0, 1));    // near, facing the light
  ASSERT_NO_FATAL_FAILURE(model3d_test_square(-5, 0, 2));   // far, facing the light
  ASSERT_NO_FATAL_FAILURE(model3d_test_square(-2, 60, 3));  // its normal 60 degrees from the light
  ASSERT_TRUE(model3d_light(0, 0, 1));
  ASSERT_TRUE(model3d_eye(0, 0, 20));
  ASSERT_TRUE(model3d_render(model3d_flat));
  const std::string path = (std::filesystem::temp_directory_path() / "korv_model3d_print.svg").string();
  std::string reason;
  HardcopyRequest r;
  r.device = HardcopyDevice::Svg;
  r.path = path;
  ASSERT_TRUE(model3d_print(r, reason)) << reason;
  EXPECT_TRUE(std::filesystem::exists(path));
  const std::string log = recording_log();
  // Lambert: 0.15 + 0.85 cos(angle): 1 facing the light, 0.575 at 60 degrees (255 x 0.575 = 146.6).
  const size_t far = log.find("polygon n=4 "), first_colour = log.find("colour=", far);
  ASSERT_NE(far, std::string::npos) << log;
  EXPECT_EQ(log.substr(first_colour, 11), "colour=255\n");  // the far red one first
  const size_t tilted = log.find(" solid colour=" + std::to_string(rgb_colour(0, 147, 0)));
  const size_t near = log.find(" solid colour=" + std::to_string(colour_blue));
  EXPECT_NE(tilted, std::string::npos) << log;
  EXPECT_LT(far, tilted);
  EXPECT_LT(tilted, near);
  std::filesystem::remove(path);
  r.path = "/nonexistent-folder/x.svg";
  EXPECT_FALSE(model3d_print(r, reason));
  EXPECT_FALSE(reason.empty());
}

TEST_F(GuiModel3d, ExportDrawsOffScreen) {
  ASSERT_TRUE(model3d_init(0, 20, 20, 4));
  ASSERT_NO_FATAL_FAILURE(model3d_test_square(0, 0, 1));
  std::string reason;
  ASSERT_TRUE(model3d_export("view.pcx", 600, 480, reason)) << reason;
  const std::string log = recording_log();
  const size_t begin = log.find("gl offscreen 600x480\n"), save = log.find("gl offscreen-save \"view.pcx\" 600x480\n");
  ASSERT_NE(begin, std::string::npos) << log;
  ASSERT_NE(save, std::string::npos) << log;
  EXPECT_NE(log.find("gl begin polygon", begin), std::string::npos);
}

}  // namespace korv_gui_model3d_test

}  // namespace korv::gui
