/*
 * Checks the smoothing, Fourier, derivative and centroid commands on curves whose answers can be
 * worked out by hand. Each command test builds a one-pattern parameter set with one(). Where the
 * command asks for a number, the test hands it a canned reply from answering(), then reads the
 * result from column 2, the slot after the single pattern. The transform and its filter, realft
 * and smooft, are also tried directly on bare arrays, without a store. Refused commands are
 * checked too: they must return false and leave calc_pattern at 0.
 */
#include "curvidex_filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "curvidex_store.h"

namespace curvidex_filters_test {

using namespace curvidex_classic;

// Fills pattern 1 with f sampled at n evenly spaced abscissas: with the default step, point 500
// lies at x = 4.99. The store has three columns, so column 2 is free for a result, and at least 10
// rows even for a tiny n.
curvidex_params one(int n, const std::function<float(float)>& f, float x0 = 0.0f, float step = 0.01f) {
  curvidex_params p;
  p.dims = Store_Dimensions{3, std::max(n, 10), 10};
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and would not compile in
  // a function that returns a value. The arrays must have their size before the elements below are
  // written.
  EXPECT_EQ(allocate_arrays(p), "");
  init_param(p, [](const char*) { return std::string(); });
  p.state.selection.nb_patterns = 1;
  p.state.selection.chosen_curve = 1;
  p.store.nombre_de_points(1) = n;
  p.store.trace_pattern(1) = 1;
  p.store.data_file_features(1).short_name = "scan.dat";
  for (int i = 1; i <= n; ++i) {
    p.store.X(i, 1) = x0 + step * (i - 1);
    // f is given the abscissa as stored, already rounded to float, so a test can recompute the
    // same ordinate from X.
    p.store.Y(i, 1) = f(p.store.X(i, 1));
  }
  return p;
}

// Stands in for the user. The value is written even when ok is false, so a cancelled dialog still
// hands back a number and the command has to go by the return value.
Integer_Dialog answering(int value, bool ok = true) {
  return [=](const std::string&, int& v) {
    v = value;
    return ok;
  };
}

TEST(CurvidexFilters, SmoothingIntoTheCalculatedSlot) {
  curvidex_params p = one(1000, [](float x) { return std::sin(x); });
  int iterations = 1;
  ASSERT_TRUE(calcul_smoothing(p, iterations, answering(3), {}));
  EXPECT_EQ(iterations, 3);
  EXPECT_EQ(p.store.nombre_de_points(2), 1000);
  EXPECT_EQ(p.store.X(500, 2), p.store.X(500, 1));
  EXPECT_EQ(p.state.selection.calc_pattern_title, "scan.dat smoothed_curve with  3 iterations:");
  EXPECT_EQ(p.store.data_file_features(2).short_name, "smoothed_curve");
  // A sine barely moves under three passes in its middle.
  EXPECT_NEAR(p.store.Y(500, 2), p.store.Y(500, 1), 1e-3);
  // Cancel or 0: nothing.
  curvidex_params q = one(100, [](float) { return 1.0f; });
  EXPECT_FALSE(calcul_smoothing(q, iterations, answering(3, false), {}));
  EXPECT_FALSE(calcul_smoothing(q, iterations, answering(0), {}));
  EXPECT_EQ(q.state.selection.calc_pattern, 0);
  // 150 is cut to the limit of 100, which no longer fits the two-character field of the title and
  // prints as two asterisks, while 3 prints as a blank and a 3.
  ASSERT_TRUE(calcul_smoothing(q, iterations, answering(150), {}));
  EXPECT_EQ(iterations, 100);
  EXPECT_EQ(q.state.selection.calc_pattern_title, "scan.dat smoothed_curve with ** iterations:");
}

TEST(CurvidexFilters, RealTransformPacking) {
  // F(k) = sum x(j) exp(2 pi i jk/n) by hand.  1, 2, 3, 4: F(0) = 10, F(2)
  // = 1 - 2 + 3 - 4 = -2, F(1) = 1 + 2i - 3 - 4i.  cos(2 pi j/8) + 2
  // sin(6 pi j/8): F(1) = n/2 = 4, F(3) = 2 (n/2) i = 8i, the others 0.
  const struct {
    // Packed order for n values: F(0), F(n/2), then the real and imaginary parts of F(1), F(2) and
    // so on. For n = 4, F(1) = -2 - 2i fills places 3 and 4; for n = 8, F(3) = 8i fills places 7
    // and 8.
    std::vector<float> x, packed;
  } cases[] = {
      {{1, 2, 3, 4}, {10, -2, -2, -2}},
      {{}, {0, 0, 4, 0, 0, 0, 0, 8}},
  };
  for (auto c : cases) {
    // An empty x marks the case whose eight samples are computed here. The loop takes c by value
    // because the table is const and x is filled in place.
    if (c.x.empty())
      for (int j = 0; j < 8; ++j)
        c.x.push_back(static_cast<float>(std::cos(2.0 * M_PI * j / 8.0) + 2.0 * std::sin(6.0 * M_PI * j / 8.0)));
    const int n = static_cast<int>(c.x.size());
    Array1<float> d(n, 0.0f);
    for (int j = 1; j <= n; ++j) d(j) = c.x[static_cast<size_t>(j - 1)];
    realft(d, n, 1);
    for (int j = 1; j <= n; ++j) EXPECT_NEAR(d(j), c.packed[static_cast<size_t>(j - 1)], 1e-5) << n << " " << j;
    // Back: n/2 times the values.
    realft(d, n, -1);
    // The round trip is not normalised: with n = 4 the input 1, 2, 3, 4 comes back as 2, 4, 6, 8.
    for (int j = 1; j <= n; ++j) EXPECT_NEAR(d(j), 0.5 * n * c.x[static_cast<size_t>(j - 1)], 1e-5) << n << " " << j;
  }
  // Not a power of two: untouched.
  Array1<float> odd(6, 1.0f);
  realft(odd, 6, 1);
  EXPECT_EQ(odd(2), 1.0f);
}

TEST(CurvidexFilters, FourierWeightsVanishFromTheCutOff) {
  // Window 10: m = 2048, L = 1024, W(k) = 1 - (10 k / 2048)^2, zero from k = 205.
  const struct {
    int k;
    // With k = 100 the weight is about 0.762 and with k = 204 about 0.008. At 205 the ratio 2050 /
    // 2048 passes 1, and the weight must stay at zero instead of turning negative.
    double weight;
  } cases[] = {{0, 1.0}, {100, 1.0 - std::pow(1000.0 / 2048.0, 2)}, {204, 1.0 - std::pow(2040.0 / 2048.0, 2)},
               {205, 0.0}, {300, 0.0}};
  for (const auto& c : cases) {
    Array1<float> y(4096, 0.0f);
    // k whole periods fit the 1024 points, so the curve holds a single frequency and comes back
    // scaled by that one weight.
    for (int j = 1; j <= 1024; ++j) y(j) = static_cast<float>(std::cos(2.0 * M_PI * c.k * (j - 1) / 1024.0));
    ASSERT_TRUE(smooft(y, 1024, 10.0f, 4096));
    // smooft leaves half the filtered values, hence the factor 0.5: the constant 1 of k = 0 is
    // expected back as 0.5.
    for (const int j : {1, 77, 512, 1000})
      EXPECT_NEAR(y(j), 0.5 * c.weight * std::cos(2.0 * M_PI * c.k * (j - 1) / 1024.0), 2e-5) << c.k << " " << j;
  }
  // The highest frequency: 1 - pts^2/4, 0.75 for a window of 1.
  Array1<float> alt(4096, 0.0f);
  // The sign changes at every point, so the curve holds nothing but the highest frequency. alt(2)
  // starts at 1 and must end at 0.375.
  for (int j = 1; j <= 1024; ++j) alt(j) = j % 2 == 0 ? 1.0f : -1.0f;
  ASSERT_TRUE(smooft(alt, 1024, 1.0f, 4096));
  EXPECT_NEAR(alt(2), 0.5 * 0.75, 1e-5);
}

TEST(CurvidexFilters, FourierCommand) {
  curvidex_params p = one(1000, [](float) { return 50.0f; });
  int window = 0;
  ASSERT_TRUE(calcul_fourier_filtering(p, window, answering(10), {}));
  EXPECT_EQ(window, 10);
  EXPECT_NEAR(p.store.Y(500, 2), 50.0f, 0.5f);  // a level stays a level in the middle
  EXPECT_LT(p.store.Y(1, 2), 45.0f);            // and bends towards the padding at the ends
  EXPECT_EQ(p.state.selection.calc_pattern_title, "scan.dat smoothed_curve with a window of 10 points");
  // 1020 points with a window of 10: m = 4096 exceeds the 4080 of work space.
  curvidex_params q = one(1020, [](float) { return 1.0f; });
  std::string said;
  Report_Sinks out{[&](const std::string&, const std::string& s) { said = s; }, {}};
  EXPECT_FALSE(calcul_fourier_filtering(q, window, answering(10), out));
  // 4080 is four times the 1020 points the store was sized for. The whole string is compared, so
  // its spacing and spelling are fixed by this test.
  EXPECT_EQ(said, " M is too big! ....m =   4096  Maximun:   4080");
  EXPECT_EQ(q.state.selection.calc_pattern, 0);
}

TEST(CurvidexFilters, DerivativeIntoTheCalculatedSlot) {
  curvidex_params p = one(200, [](float x) { return 3.0f * x - 1.0f; });
  ASSERT_TRUE(calcul_derivative(p, {}));
  EXPECT_EQ(p.state.selection.calc_pattern, 1);
  EXPECT_EQ(p.store.nombre_de_points(2), 200);
  // The first and last points count as much as the middle one: a straight line must give its slope
  // of 3 right up to both ends.
  for (const int i : {1, 100, 200}) EXPECT_NEAR(p.store.Y(i, 2), 3.0f, 1e-3) << i;
  EXPECT_EQ(p.state.selection.calc_pattern_title, "scan.dat derivative_curve");
  // The source column must be left as it was, and the same float expression that filled it gives
  // the very same value.
  EXPECT_EQ(p.store.Y(100, 1), 3.0f * p.store.X(100, 1) - 1.0f);
}

TEST(CurvidexFilters, CentroidOfAGaussianOnAFlatBackground) {
  // Height 100, sigma 0.1 at 5.0, background 10; the plotted range 3..7.
  curvidex_params p =
      one(1001, [](float x) { return 10.0f + 100.0f * std::exp(-0.5f * (x - 5.0f) * (x - 5.0f) / 0.01f); });
  // The range reaches 20 sigma to either side of the peak, so the curve has fallen to the bare
  // background of 10 at both limits.
  p.state.view.view_x_min = 3.0f;
  p.state.view.view_x_max = 7.0f;
  Centroid_Result r;
  ASSERT_TRUE(calcul_centroide(p, r));
  EXPECT_NEAR(r.bmax, 10.0f, 1e-3);
  // ymax includes the background, about 110 here, so bmax is taken off to get the height of the
  // peak.
  EXPECT_NEAR(r.ymax - r.bmax, 100.0f, 1e-3);  // the peak above the line
  EXPECT_NEAR(r.centroid, 5.0f, 1e-4);
  EXPECT_NEAR(r.net_at_centroid, 100.0f, 0.01f);
  EXPECT_NEAR(r.fwhm, 2.0 * std::sqrt(2.0 * std::log(2.0)) * 0.1, 1e-3);
  // ASSERT, because the lines indexed below would be read past the end of a shorter report.
  ASSERT_EQ(r.lines.size(), 12u);
  EXPECT_EQ(r.lines[2], "   . position             =     5.0000");
  EXPECT_EQ(r.lines[11], "   . Int. - BG  =       100.");
  float ymax = 0.0f;
  // The points end at x = 10, so none lies in 20..30 and the result is the marker -999.
  get_ymax_zoom(p, 1, 20.0f, 30.0f, ymax);
  EXPECT_EQ(ymax, -999.0f);
  // Here the curve is still climbing, so the highest point is the right limit: 10 + 100
  // exp(-12.5), about 10.0004.
  get_ymax_zoom(p, 1, 4.0f, 4.5f, ymax);
  EXPECT_NEAR(ymax, 10.0f + 100.0f * std::exp(-0.5f * 0.25f / 0.01f), 1e-3);
}

}  // namespace curvidex_filters_test
