#include "curvidex_linear_fit.h"

#include <gtest/gtest.h>

#include <string>

#include "curvidex_store.h"

namespace curvidex_linear_fit_test {

using namespace curvidex_classic;

curvidex_params points(std::initializer_list<std::pair<float, float>> xy) {
  curvidex_params p;
  p.dims = Store_Dimensions{3, 20, 10};
  EXPECT_EQ(allocate_arrays(p), "");
  init_param(p, [](const char*) { return std::string(); });
  p.state.selection.nb_patterns = 1;
  p.state.selection.chosen_curve = 1;
  p.store.data_file_features(1).short_name = "sample.mic";
  int i = 0;
  for (const auto& [x, y] : xy) {
    ++i;
    p.store.X(i, 1) = x;
    p.store.Y(i, 1) = y;
  }
  p.store.nombre_de_points(1) = i;
  return p;
}

TEST(CurvidexLinearFit, CollinearPoints) {
  curvidex_params p = points({{1.0f, 3.0f}, {2.0f, 5.0f}, {4.0f, 9.0f}});  // y = 2x + 1
  p.store.pattern_features(1).pen_width = 3;
  Linear_Fit_Result r;
  ASSERT_TRUE(linear_fit(p, nullptr, false, r));
  EXPECT_FLOAT_EQ(r.slope, 2.0f);
  EXPECT_FLOAT_EQ(r.intercept, 1.0f);
  EXPECT_EQ(r.chi2, 0.0f);
  ASSERT_EQ(r.lines.size(), 13u);
  EXPECT_EQ(r.lines[8], "      a =    2.00000");
  EXPECT_EQ(r.lines[9], "      b =    1.00000");
  EXPECT_EQ(r.lines[11], "   Chi2 =   0.000000");
  EXPECT_EQ(p.store.nombre_de_points(2), 4);
  EXPECT_EQ(p.store.X(1, 2), 0.0f);
  EXPECT_EQ(p.store.Y(1, 2), 1.0f);
  EXPECT_EQ(p.store.Y(4, 2), 9.0f);
  EXPECT_TRUE(p.state.drawing.linear_fit_shown);
  // The line in red, without markers, with the pen of the fitted points,
  // which take their microstructure look.
  const Pattern_Features_Type& line = p.store.pattern_features(2);
  EXPECT_EQ(line.colour, 255);
  EXPECT_EQ(line.size, 0.0f);
  EXPECT_EQ(line.style, 1);
  EXPECT_EQ(line.pen_width, 3);
  EXPECT_EQ(p.store.pattern_features(1), p.store.MIC_pattern_features(1));
}

TEST(CurvidexLinearFit, SelectionAndSizeStrain) {
  // An outlier left out: the other three lie on y = 0.2 x + 0.3.
  curvidex_params p = points({{1.0f, 0.5f}, {2.0f, 0.7f}, {2.5f, 9.0f}, {3.0f, 0.9f}});
  Array1<int> use(4, 1);
  use(3) = 0;
  Linear_Fit_Result r;
  ASSERT_TRUE(linear_fit(p, &use, true, r));
  EXPECT_NEAR(r.slope, 0.2f, 1e-6);
  EXPECT_NEAR(r.intercept, 0.3f, 1e-6);
  ASSERT_EQ(r.lines.size(), 19u);
  EXPECT_EQ(r.lines[16], " ===> Apparent size (A) = 1000./a   :  5000.00");
  EXPECT_EQ(r.lines[17], " ===> Apparent strain   = 2.sqrt(b) :     1.10 E-04");
  EXPECT_NEAR(p.store.Y(4, 2), 0.2f * 2.5f + 0.3f, 1e-6);  // the line at every point
  // A flat line: no size broadening.
  const auto flat = affichage_info_linear_fit("x", 0.0f, 0.0f, 0.0f, true);
  EXPECT_EQ(flat[16], " ===> Apparent size is not calculated: no size broadening");
  EXPECT_EQ(flat[17], " ===> Apparent strain   = 2.sqrt(b) : not calculated !");
  // One selected point has no line.
  Array1<int> one(4, 0);
  one(2) = 1;
  EXPECT_FALSE(linear_fit(p, &one, false, r));
}

// The fit works on the current pattern, not on the curve a Multiply for a
// particular file chose last: pattern 2 lies on y = 3 - x.
TEST(CurvidexLinearFit, FitsTheCurrentPattern) {
  curvidex_params p = points({{1.0f, 3.0f}, {2.0f, 5.0f}, {4.0f, 9.0f}});
  p.state.selection.nb_patterns = 2;
  p.state.selection.selected_pattern = 2;
  p.state.selection.chosen_curve = 1;
  p.store.data_file_features(2).short_name = "other.mic";
  p.readers.data_file_name = "/data/run 2/other.mic  ";  // the file as it was opened
  p.store.X(1, 2) = 0.5f, p.store.Y(1, 2) = 2.5f;
  p.store.X(2, 2) = 1.5f, p.store.Y(2, 2) = 1.5f;
  p.store.nombre_de_points(2) = 2;
  Linear_Fit_Result r;
  ASSERT_TRUE(linear_fit(p, nullptr, false, r));
  EXPECT_FLOAT_EQ(r.slope, -1.0f);
  EXPECT_FLOAT_EQ(r.intercept, 3.0f);
  EXPECT_EQ(r.lines[4], "    Data file: /data/run 2/other.mic");
  EXPECT_EQ(p.store.nombre_de_points(3), 3);  // the line after the two patterns
}

}  // namespace curvidex_linear_fit_test
