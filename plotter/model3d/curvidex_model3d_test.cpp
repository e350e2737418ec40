// The 3-D model of the pattern grid on the recording backend: light and
// observer positions, the vertices and facets of a small grid, the scale
// factors, the tick labels, a flat grid, and the smoothing.
#include "curvidex_model3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "curvidex_contour.h"
#include "korv_gui.h"
#include "korv_gui_recording_test_fixture.h"

namespace curvidex_model3d_test {

using namespace curvidex;
namespace gui = korv::gui;

struct Model3D : gui::fixture::Recording_Test {
  void SetUp() override {
    start("");
    Model3D_View_State = Model3D_View_State_Type{};
    Model3D_View_State.window = gui::open_child_window({"Model", -1, -1, 400, 300, 0});
    Model3D_Defaults();
  }
  // An n x m grid with x from x1 to xn, pattern values 1..m, heights z(i, p).
  static void grid(int n, int m, float x1, float xn, float (*z)(int, int)) {
    Pattern_Grid_Type& g = Pattern_Grid;
    g.nx = n;
    g.ny = m;
    g.grid_x.assign(static_cast<size_t>(n), 0.0f);
    g.grid_y.assign(static_cast<size_t>(m), 0.0f);
    g.grid_z.assign(static_cast<size_t>(n * m), 0.0f);
    for (int i = 1; i <= n; ++i) g.grid_x[static_cast<size_t>(i - 1)] = x1 + (xn - x1) * (i - 1) / (n - 1);
    for (int p = 1; p <= m; ++p) g.grid_y[static_cast<size_t>(p - 1)] = static_cast<float>(p);
    for (int p = 1; p <= m; ++p)
      for (int i = 1; i <= n; ++i) g.grid_z[static_cast<size_t>(i - 1 + n * (p - 1))] = z(i, p);
    g.grid_y_word = "Pattern";
  }
  static std::vector<std::string> texts() {
    std::vector<std::string> t;
    for (const auto& x : gui::model3d_find(Model3D_View_State.window)->texts) t.push_back(x.text);
    return t;
  }
};

// Light 12 away at 45 degrees: (0, 12 sin 45, 12 cos 45); the observer 20
// away at 22.5 degrees up and -45 round: 20 cos 22.5 (sin -45, tan 22.5, cos -45).
TEST_F(Model3D, DefaultLightAndObserver) {
  const Model3D_View_State_Type& v = Model3D_View_State;
  EXPECT_NEAR(v.light[0], 0.0, 1e-4);
  EXPECT_NEAR(v.light[1], 8.4853, 1e-4);
  EXPECT_NEAR(v.light[2], 8.4853, 1e-4);
  EXPECT_NEAR(v.observer[0], -13.0656, 1e-4);
  EXPECT_NEAR(v.observer[1], 7.6537, 1e-4);
  EXPECT_NEAR(v.observer[2], 13.0656, 1e-4);
}

// 10 points by 4 patterns: 40 surface vertices, 27 quadrilaterals, the two
// rods of 20 x 8 each; x labels of 10 to 90 at quarters; the three middle
// pattern labels blank with 4 profiles.
TEST_F(Model3D, SmallGridVerticesFacetsAndLabels) {
  grid(10, 4, 10.0f, 90.0f, [](int i, int p) { return static_cast<float>(i * p); });
  ASSERT_TRUE(Model3D_Build("2theta (deg)", 4));
  const gui::Model3d* model = gui::model3d_find(Model3D_View_State.window);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->x.size(), 40u + 2 * 160);
  EXPECT_EQ(model->facets.size(), 27u + 2 * 152);
  EXPECT_EQ(model->max_vertices, 360) << "3N = 120 cannot hold the rods";
  EXPECT_EQ(model->max_facets, 360);
  const Model3D_Vertices_Type& w = Model3D_Vertices;
  // Width 3, depth 2, height 2.5 from the base -2.5/3; the first pattern at the back.
  EXPECT_FLOAT_EQ(w.VX[0], -1.5f);
  EXPECT_FLOAT_EQ(w.VX[9], 1.5f);
  EXPECT_FLOAT_EQ(w.VZ[0], -1.0f);
  EXPECT_FLOAT_EQ(w.VZ[39], 1.0f);
  EXPECT_FLOAT_EQ(w.VY[0], -2.5f / 3);                // the lowest intensity
  EXPECT_NEAR(w.VY[39], 2.5f - 2.5f / 3, 1e-5f);       // the highest
  const std::vector<std::string> t = texts();
  const std::vector<std::string> expected = {"10.0", "30.0", "50.0", "70.0", "90.0", "2theta (deg)",
                                             "4.0", "", "", "", "1.0", "Pattern"};
  EXPECT_EQ(t, expected);
  // Every label lies flat on the floor y = -b = -2.5/3 (its up direction
  // horizontal): the x ticks at depth 0.625 U = 1.25 (U = 2), the x title at
  // 0.7 U = 1.4, the pattern ticks ending at x = -0.56 S = -1.68 (S = 3) at
  // depths U/2 ... -U/2, the pattern title at x = -0.7 S = -2.1, depth 0.
  struct Place {
    double x, z;
  };
  const Place places[12] = {{-1.5, 1.25}, {-0.75, 1.25}, {0, 1.25},   {0.75, 1.25}, {1.5, 1.25}, {0, 1.4},
                            {-1.68, 1.0}, {-1.68, 0.5},  {-1.68, 0}, {-1.68, -0.5}, {-1.68, -1.0}, {-2.1, 0}};
  ASSERT_EQ(model->texts.size(), 12u);
  for (size_t k = 0; k < 12; ++k) {
    SCOPED_TRACE(model->texts[k].text + " " + std::to_string(k));
    const std::array<double, 16>& m = model->texts[k].transform;
    EXPECT_NEAR(m[12], places[k].x, 1e-6);
    EXPECT_NEAR(m[13], -2.5 / 3, 1e-6);
    EXPECT_NEAR(m[14], places[k].z, 1e-6);
    EXPECT_NEAR(m[5], 0.0, 1e-9) << "the text's up direction leaves the floor";
  }
  // The sizes: ticks 0.12 high, titles 0.15.
  EXPECT_NEAR(std::hypot(model->texts[0].transform[4], model->texts[0].transform[6]), 0.12, 1e-9);
  EXPECT_NEAR(std::hypot(model->texts[5].transform[4], model->texts[5].transform[6]), 0.15, 1e-9);
}

TEST_F(Model3D, ScaleFactorsAndTheMiddleLabels) {
  grid(12, 7, 0.0f, 1.0f, [](int i, int p) { return static_cast<float>(i + p); });
  Model3D_View_State.sx = 2;
  Model3D_View_State.sy = 1;
  Model3D_View_State.sz = 0.5;
  ASSERT_TRUE(Model3D_Build("x", 7));
  const Model3D_Vertices_Type& w = Model3D_Vertices;
  EXPECT_FLOAT_EQ(w.VX.back() - w.VX.front(), 6.0f);
  EXPECT_FLOAT_EQ(w.VZ.back() - w.VZ.front(), 1.0f);
  const auto [lo, hi] = std::minmax_element(w.VY.begin(), w.VY.end());
  EXPECT_NEAR(*lo, -0.8333f, 1e-4f);
  EXPECT_NEAR(*hi - *lo, 2.5f, 1e-5f);
  // m = 7: v(7), v(21/4 = 5), v(7/2 = 3), v(7/4 = 1), v(1).
  const std::vector<std::string> t = texts();
  ASSERT_EQ(t.size(), 12u);
  EXPECT_EQ(std::vector<std::string>(t.begin() + 6, t.begin() + 11),
            (std::vector<std::string>{"7.0", "5.0", "3.0", "1.0", "1.0"}));
}

// Equal intensities: a flat surface at the base, no division by zero.
TEST_F(Model3D, FlatGridLiesAtTheBase) {
  grid(10, 4, 0.0f, 1.0f, [](int, int) { return 5.0f; });
  ASSERT_TRUE(Model3D_Build("x", 4));
  for (float y : Model3D_Vertices.VY) EXPECT_FLOAT_EQ(y, -2.5f / 3);
}

// Five-point quadratic smoothing, (-3, 12, 17, 12, -3)/35 (Savitzky and
// Golay 1964, Table I), along x and then across the patterns: a spike of 1
// at point 5 of pattern 3 becomes 17/35 x 17/35 there and 12/35 x 17/35 at
// pattern 4; a quadratic surface is kept.
TEST_F(Model3D, LowPassAlongXThenAcrossThePatterns) {
  grid(10, 6, 0.0f, 1.0f, [](int i, int p) { return i == 5 && p == 3 ? 1.0f : 0.0f; });
  Model3D_LowPass();
  const auto z = [](int i, int p) { return Pattern_Grid.grid_z[static_cast<size_t>(i - 1 + 10 * (p - 1))]; };
  EXPECT_NEAR(z(5, 3), 17.0 * 17 / 1225, 1e-6);
  EXPECT_NEAR(z(5, 4), 12.0 * 17 / 1225, 1e-6);
  EXPECT_NEAR(z(4, 3), 12.0 * 17 / 1225, 1e-6);
  EXPECT_NEAR(z(3, 3), -3.0 * 17 / 1225, 1e-6);
  EXPECT_NEAR(z(5, 2), 0.0, 1e-7) << "the two values at each end are kept";
  const float once = z(5, 3);
  Model3D_LowPass();
  EXPECT_LT(z(5, 3), once) << "a second filter smooths again";
  grid(10, 6, 0.0f, 1.0f, [](int i, int p) { return static_cast<float>(i * i + 3 * p * p - 2 * i * p); });
  Model3D_LowPass();
  for (int p = 1; p <= 6; ++p)
    for (int i = 1; i <= 10; ++i) EXPECT_NEAR(z(i, p), static_cast<float>(i * i + 3 * p * p - 2 * i * p), 1e-3);
  // With 4 patterns only the smoothing along x acts.
  grid(10, 4, 0.0f, 1.0f, [](int i, int p) { return i == 5 ? static_cast<float>(p) : 0.0f; });
  Model3D_LowPass();
  const auto z4 = [](int i, int p) { return Pattern_Grid.grid_z[static_cast<size_t>(i - 1 + 10 * (p - 1))]; };
  for (int p = 1; p <= 4; ++p) EXPECT_NEAR(z4(5, p), 17.0f / 35 * p, 1e-5f);
}

TEST(Model3DLabels, OneDecimalTrimmed) {
  EXPECT_EQ(Model3D_Label(10.0), "10.0");
  EXPECT_EQ(Model3D_Label(-0.04), "-0.0");
  EXPECT_EQ(Model3D_Label(123.456), "123.5");
}

}  // namespace curvidex_model3d_test
