#include "curvidex_combine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "curvidex_store.h"

namespace curvidex_combine_test {

using namespace curvidex_classic;

// n patterns of `points` points on the grid 10 + 0.02 (i - 1), all plotted,
// pattern k of value 100 k, with the sigma arrays on.
curvidex_params loaded(int n, int points, int max_patterns = 6) {
  curvidex_params p;
  p.dims = Store_Dimensions{max_patterns, 1000, 10};
  EXPECT_EQ(allocate_arrays(p), "");
  init_param(p, [](const char*) { return std::string(); });
  p.store.sigY = Array2<float>(1000, max_patterns, 0.0f);
  p.store.sigma = Array1<int>(max_patterns, 0);
  p.state.selection.nb_patterns = n;
  for (int k = 1; k <= n; ++k) {
    p.store.nombre_de_points(k) = points;
    p.store.trace_pattern(k) = 1;
    p.store.data_file_features(k).short_name = "file" + std::to_string(k) + ".dat";
    for (int i = 1; i <= points; ++i) {
      p.store.X(i, k) = 10.0f + 0.02f * (i - 1);
      p.store.Y(i, k) = 100.0f * k;
    }
  }
  return p;
}

struct Sink {
  std::vector<std::string> boxes, log;
  Report_Sinks sinks() {
    return {[this](const std::string& t, const std::string& s) { boxes.push_back(t + "|" + s); },
            [this](const std::string& l) { log.push_back(l); }};
  }
};

TEST(CurvidexCombine, SumAndAverageWithSigmas) {
  curvidex_params p = loaded(2, 50);
  p.store.sigma(1) = p.store.sigma(2) = 1;
  for (int i = 1; i <= 50; ++i) {
    p.store.sigY(i, 1) = 3.0f;
    p.store.sigY(i, 2) = 4.0f;
  }
  Sink s;
  ASSERT_TRUE(addition(p, s.sinks()));
  EXPECT_EQ(p.state.selection.calc_pattern, 1);
  EXPECT_EQ(p.store.nombre_de_points(3), 50);
  EXPECT_FLOAT_EQ(p.store.Y(7, 3), 300.0f);
  EXPECT_FLOAT_EQ(p.store.X(7, 3), p.store.X(7, 1));
  EXPECT_FLOAT_EQ(p.store.sigY(7, 3), 5.0f);  // sqrt(3^2 + 4^2)
  EXPECT_EQ(p.store.sigma(3), 1);
  EXPECT_EQ(p.store.data_file_features(3).short_name, "summed_curve");
  ASSERT_TRUE(moyenne(p, s.sinks()));
  EXPECT_FLOAT_EQ(p.store.Y(7, 3), 150.0f);
  EXPECT_FLOAT_EQ(p.store.sigY(7, 3), 2.5f);
  EXPECT_EQ(p.state.selection.calc_pattern_title, "Average curve: file1.dat \\ file2.dat \\ ");
  // A third loaded pattern, not plotted: the average carries no sigmas.
  curvidex_params q = loaded(3, 50);
  q.store.trace_pattern(3) = 0;
  q.store.sigma(1) = q.store.sigma(2) = 1;
  ASSERT_TRUE(moyenne(q, s.sinks()));
  EXPECT_EQ(q.store.sigma(4), 0);
  EXPECT_FLOAT_EQ(q.store.Y(1, 4), 150.0f);
}

TEST(CurvidexCombine, OffGridPointsAreCountedPerPoint) {
  curvidex_params p = loaded(2, 100);
  for (int i = 11; i <= 20; ++i) p.store.X(i, 2) += 0.01f;
  Sink s;
  ASSERT_TRUE(moyenne(p, s.sinks()));
  EXPECT_FLOAT_EQ(p.store.Y(15, 3), 100.0f);  // pattern 1 alone there: not halved
  EXPECT_FLOAT_EQ(p.store.Y(5, 3), 150.0f);
  // The points left out are left out silently: the log holds the label alone.
  ASSERT_FALSE(s.log.empty());
  EXPECT_EQ(s.log.back(), "          Average curve: file1.dat \\ file2.dat \\ ");
  ASSERT_TRUE(addition(p, s.sinks()));
  EXPECT_FLOAT_EQ(p.store.Y(15, 3), 100.0f);
  EXPECT_FLOAT_EQ(p.store.Y(5, 3), 300.0f);
}

TEST(CurvidexCombine, NothingToCombine) {
  Sink s;
  curvidex_params one = loaded(2, 10);
  one.store.nombre_de_points(2) = 9;
  EXPECT_FALSE(addition(one, s.sinks()));
  EXPECT_EQ(one.state.selection.calc_pattern, 0);
  ASSERT_EQ(s.boxes.size(), 1u);
  EXPECT_EQ(s.boxes[0], "Curvidex message: Summed curve|! X values are not identical !");
  EXPECT_EQ(s.log[0], " => WARNING: X values are not identical !");
  // A full store has no calculated slot.
  curvidex_params full = loaded(3, 10, 3);
  EXPECT_FALSE(addition(full, s.sinks()));
  EXPECT_FALSE(soustraction(full, "CMD", s.sinks()));
  EXPECT_NE(s.boxes.back().find("No room"), std::string::npos);
}

TEST(CurvidexCombine, DifferenceTable) {
  Sink s;
  // Same grid, 500 and 800 points: the shorter count.
  curvidex_params a = loaded(2, 500);
  a.store.nombre_de_points(2) = 800;
  for (int i = 501; i <= 800; ++i) a.store.X(i, 2) = 10.0f + 0.02f * (i - 1);
  ASSERT_TRUE(soustraction(a, "CMD", s.sinks()));
  EXPECT_EQ(a.store.nombre_de_points(3), 500);
  EXPECT_FLOAT_EQ(a.store.Y(1, 3), -100.0f);
  // The second shifted by one step: each point pairs with its equal X there.
  curvidex_params b = loaded(2, 100);
  for (int i = 1; i <= 100; ++i) b.store.X(i, 2) = 10.02f + 0.02f * (i - 1);
  ASSERT_TRUE(soustraction(b, "CMD", s.sinks()));
  EXPECT_EQ(b.store.nombre_de_points(3), 99);
  EXPECT_FLOAT_EQ(b.store.X(1, 3), b.store.X(1, 2));
  // No X within a quarter step.
  curvidex_params c = loaded(2, 20);
  for (int i = 1; i <= 20; ++i) c.store.X(i, 2) += 0.01f;
  EXPECT_FALSE(soustraction(c, "CMD", s.sinks()));
  EXPECT_EQ(c.state.selection.calc_pattern, 0);
  // The dialog: B is the second minus the first; Cancel stores nothing.
  curvidex_params d = loaded(2, 20);
  std::string first, second;
  ASSERT_TRUE(soustraction(d, "", s.sinks(), [&](const std::string& x, const std::string& y) {
    first = x;
    second = y;
    return 2;
  }));
  EXPECT_EQ(first, "file1.dat - file2.dat");
  EXPECT_EQ(d.state.selection.calc_pattern_title, "file2.dat - file1.dat");
  EXPECT_FLOAT_EQ(d.store.Y(3, 3), 100.0f);
  EXPECT_FALSE(soustraction(d, "", s.sinks(), [](const std::string&, const std::string&) { return 0; }));
  EXPECT_EQ(d.state.selection.calc_pattern, 0);
  // Sigmas in quadrature.
  curvidex_params e = loaded(2, 5);
  e.store.sigma(1) = e.store.sigma(2) = 1;
  e.store.sigY(2, 1) = 3.0f;
  e.store.sigY(2, 2) = 4.0f;
  ASSERT_TRUE(soustraction(e, "CMD", s.sinks()));
  EXPECT_FLOAT_EQ(e.store.sigY(2, 3), 5.0f);
}

}  // namespace curvidex_combine_test
