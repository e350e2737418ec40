#include "korv_arrays.h"

#include <gtest/gtest.h>

#include <string>

namespace korv {
namespace korv_arrays_test {

TEST(Arrays, ColumnOrderAndOneBasedIndices) {
  Array2<int> a(2, 3);
  int v = 0;
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 2; ++i) a(i, j) = ++v;
  // Storage runs down the columns: a(1,1), a(2,1), a(1,2), ...
  for (int k = 0; k < 6; ++k) EXPECT_EQ(a.data()[k], k + 1);
  EXPECT_EQ(a(2, 3), 6);
  EXPECT_EQ(a.extent(1), 2);
  EXPECT_EQ(a.extent(2), 3);

  Array3<int> b(2, 3, 4);
  b(2, 3, 4) = 7;
  EXPECT_EQ(b.data()[23], 7);
  b(1, 2, 3) = 5;
  EXPECT_EQ(b.data()[0 + 2 * (1 + 3 * 2)], 5);
}

TEST(Arrays, LowerBoundsAndFixedSizes) {
  Array1<double> c(-2, 2, 0.0);
  c(-2) = 1.5;
  c(2) = 2.5;
  EXPECT_EQ(c.size(), 5);
  EXPECT_EQ(c.data()[0], 1.5);
  EXPECT_EQ(c.data()[4], 2.5);
  EXPECT_EQ(c.lbound(), -2);
  EXPECT_EQ(c.ubound(), 2);

  Mat3i m = Mat3i::from_rows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  EXPECT_EQ(m(1, 3), 3);
  EXPECT_EQ(m(3, 1), 7);
  EXPECT_EQ(m.data()[1], 4);  // element (2,1) follows (1,1)
  Vec3d v{{1.0, 2.0, 3.0}};
  EXPECT_EQ(v(3), 3.0);

  Array1<int> e(0);
  EXPECT_TRUE(e.empty());
  Array2<int> neg(-1, 4);
  EXPECT_TRUE(neg.empty());
}

}  // namespace korv_arrays_test

}  // namespace korv

namespace korv {
namespace korv_arrays_test {

TEST(Arrays, LogicalArraysAndValueSemantics) {
  Array1<bool> mask(4, false);
  bool& m3 = mask(3);
  m3 = true;
  EXPECT_TRUE(mask(3));
  EXPECT_FALSE(mask(2));
  Array2<bool> grid(2, 2, true);
  grid(2, 1) = false;
  EXPECT_FALSE(grid.data()[1]);

  // Copies are deep; moved-from arrays are empty.
  Array1<std::string> words(2, std::string(3, ' '));
  Array1<std::string> copy = words;
  copy(1) = "abc";
  EXPECT_EQ(words(1), "   ");
  Array1<std::string> moved = std::move(copy);
  EXPECT_EQ(moved(1), "abc");
  EXPECT_TRUE(words == Array1<std::string>(2, std::string(3, ' ')));
  EXPECT_FALSE(words == moved);
}

}  // namespace korv_arrays_test

}  // namespace korv
