#include "korv_arrays.h"

#include <gtest/gtest.h>

#include <new>

#include <complex>
#include <cstdint>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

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

// An element that counts the elements alive.
struct Arrays_Counted {
  static int alive;
  int v = 0;
  explicit Arrays_Counted(int x = 0) : v(x) { ++alive; }
  Arrays_Counted(const Arrays_Counted& o) : v(o.v) { ++alive; }
  Arrays_Counted& operator=(const Arrays_Counted&) = default;
  ~Arrays_Counted() { --alive; }
  bool operator==(const Arrays_Counted& o) const { return v == o.v; }
};
int Arrays_Counted::alive = 0;

// Set again to a size the storage holds, an array keeps its storage and
// its texts keep theirs; it shows only the new size, every element the new
// value; a larger size or copy takes new storage; nothing is left alive.
TEST(Arrays, StorageKeptWhenSetAgainToAFittingSize) {
  const std::string x50(50, 'x'), blank50(50, ' ');
  Array1<std::string> a(5, x50);
  const std::string* base = a.data();
  const char* text = a(1).data();
  a.resize(3, blank50);
  EXPECT_EQ(a.size(), 3);
  EXPECT_EQ(a.data(), base);
  EXPECT_EQ(a(1).data(), text);
  for (const std::string& w : a) EXPECT_EQ(w, blank50);
  a.resize(5, blank50);  // the two kept beyond the size are set too
  EXPECT_EQ(a.data(), base);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(a(i), blank50) << i;
  a(2) = "b";
  a.resize(4, a(2));  // the fill one of the elements
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(a(i), "b") << i;
  const Array1<std::string> two(2, "q"), seven(7, "z");
  a = two;
  EXPECT_EQ(a.data(), base);
  EXPECT_TRUE(a == two);
  a = seven;
  EXPECT_TRUE(a == seven);
  EXPECT_EQ(a.ubound(), 7);
  Array1<int> lower(-2, 2, 1);
  lower.resize(3, 4);
  EXPECT_EQ(lower.lbound(), 1);
  EXPECT_EQ(lower.ubound(), 3);

  Array2<float> m(3, 3, 1.0f);
  const float* mb = m.data();
  m = Array2<float>(2, 2, 2.0f);  // a move: the new storage
  const Array2<float> small(1, 2, 5.0f);
  const float* moved = m.data();
  m = small;
  EXPECT_NE(moved, mb);
  EXPECT_EQ(m.data(), moved);
  EXPECT_EQ(m.rows(), 1);
  EXPECT_EQ(m(1, 2), 5.0f);

  {
    Array1<Arrays_Counted> c(6, Arrays_Counted(1));
    c.resize(2, Arrays_Counted(3));
    EXPECT_EQ(c.size(), 2);
    EXPECT_EQ(c(2).v, 3);
    EXPECT_EQ(Arrays_Counted::alive, 6);  // four kept for the next size
    Array1<Arrays_Counted> d = c;         // a copy holds only the size
    EXPECT_EQ(Arrays_Counted::alive, 8);
    c.resize(9, Arrays_Counted(4));
    EXPECT_EQ(Arrays_Counted::alive, 11);
  }
  EXPECT_EQ(Arrays_Counted::alive, 0);
}

// resize_kept: the elements made before keep their values, within the
// storage, beyond the old size and across a larger storage; only the others
// take the fill (which may be one of the elements).
TEST(Arrays, ResizeKeptKeepsTheElementsMadeBefore) {
  Array1<std::string> a(3, "p");
  a(2) = "q";
  const std::string* base = a.data();
  const struct {
    int n;
    const char* fill;
    std::vector<std::string> want;
    bool same_storage;
  } steps[] = {
      {2, "f", {"p", "q"}, true},                 // smaller
      {3, "f", {"p", "q", "p"}, true},            // the third kept beyond the size
      {5, "f", {"p", "q", "p", "f", "f"}, false},  // beyond the storage: moved, the rest filled
      {1, "g", {"p"}, false},
      {4, "g", {"p", "q", "p", "f"}, false},
  };
  for (const auto& s : steps) {
    a.resize_kept(s.n, s.fill);
    ASSERT_EQ(a.size(), s.n);
    EXPECT_EQ(a.data() == base, s.same_storage) << s.n;
    for (int i = 1; i <= s.n; ++i) EXPECT_EQ(a(i), s.want[static_cast<size_t>(i - 1)]) << s.n << " " << i;
  }
  a.resize_kept(7, a(2));  // the fill an element of the array that moves
  const std::vector<std::string> want = {"p", "q", "p", "f", "f", "q", "q"};
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(a(i), want[static_cast<size_t>(i - 1)]) << i;
  {
    Array1<Arrays_Counted> c(4, Arrays_Counted(1));
    c.resize_kept(2, Arrays_Counted(2));
    c.resize_kept(4, Arrays_Counted(2));
    EXPECT_EQ(c(4).v, 1);
    EXPECT_EQ(Arrays_Counted::alive, 4);
    c.resize_kept(6, Arrays_Counted(3));
    EXPECT_EQ(c(1).v, 1);
    EXPECT_EQ(c(6).v, 3);
    EXPECT_EQ(Arrays_Counted::alive, 6);
  }
  EXPECT_EQ(Arrays_Counted::alive, 0);
}

// A resize to a larger storage whose making fails (a copy of the fill that
// throws, as a failed allocation does) leaves the array as it was: its size,
// its values, and nothing made or held beyond them.
struct Arrays_Fragile {
  static inline int copies_left = 1000;
  static inline int alive = 0;
  int v = 0;
  explicit Arrays_Fragile(int x = 0) : v(x) { ++alive; }
  Arrays_Fragile(const Arrays_Fragile& o) : v(o.v) {
    if (copies_left-- <= 0) throw std::bad_alloc();
    ++alive;
  }
  Arrays_Fragile& operator=(const Arrays_Fragile&) = default;
  ~Arrays_Fragile() { --alive; }
};

TEST(Arrays, ResizeThatFailsLeavesTheArrayAsItWas) {
  struct Case {
    const char* what;
    bool kept;
    int copies;  // copies made before the one that fails
  };
  const Case cases[] = {{"resize, first copy fails", false, 0},
                        {"resize, fifth copy fails", false, 4},
                        {"resize_kept, first new copy fails", true, 0},
                        {"resize_kept, third new copy fails", true, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      Arrays_Fragile::copies_left = 1000;
      Array1<Arrays_Fragile> a(3, Arrays_Fragile(7));
      a(2).v = 8;
      const Arrays_Fragile fill(9);
      Arrays_Fragile::copies_left = c.copies;
      if (c.kept)
        EXPECT_THROW(a.resize_kept(40, fill), std::bad_alloc);
      else
        EXPECT_THROW(a.resize(40, fill), std::bad_alloc);
      Arrays_Fragile::copies_left = 1000;
      EXPECT_EQ(a.size(), 3);
      EXPECT_EQ(a(1).v, 7);
      EXPECT_EQ(a(2).v, 8);
      EXPECT_EQ(a(3).v, 7);
      EXPECT_EQ(Arrays_Fragile::alive, 4);  // the three and the fill
      a.resize(5, fill);                    // and it can grow afterwards
      EXPECT_EQ(a(5).v, 9);
    }
    EXPECT_EQ(Arrays_Fragile::alive, 0);
  }
}

// Storage of 1 kB or more starts on a cache line, whatever takes it: a new
// array, a larger copy, a move, texts that are destroyed with it.
TEST(Arrays, StorageOfAKilobyteOrMoreStartsOnACacheLine) {
  auto on_line = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 64 == 0; };
  std::vector<Array1<float>> many;
  for (int k = 0; k < 8; ++k) many.emplace_back(256 + k, 1.0f);  // 1024 bytes and more
  for (const auto& a : many) EXPECT_TRUE(on_line(a.data()));
  Array2<double> m(20, 20, 0.5);
  EXPECT_TRUE(on_line(m.data()));
  Array2<double> small(2, 2, 1.0);
  small = m;  // larger: new storage
  EXPECT_TRUE(on_line(small.data()));
  EXPECT_EQ(small(20, 20), 0.5);
  Array3<float> cube(8, 8, 8, 2.0f);
  const Array3<float> moved = std::move(cube);
  EXPECT_TRUE(on_line(moved.data()));
  Array1<std::string> texts(40, std::string(40, 'a'));
  EXPECT_TRUE(on_line(texts.data()));
  texts.resize(80, "b");
  EXPECT_TRUE(on_line(texts.data()));
  EXPECT_EQ(texts(80), "b");
}


// Arrays made for overwriting: the extents and bounds of the ordinary
// constructors, storage on a cache line from 1 kB, values as written, value
// semantics afterwards; element types that need construction are refused.
TEST(Arrays, MadeForOverwritingHoldWhatIsWritten) {
  static_assert(std::is_constructible_v<Array1<double>, int, for_overwrite_t>);
  static_assert(!std::is_constructible_v<Array1<std::string>, int, for_overwrite_t>);
  static_assert(!std::is_constructible_v<Array2<std::vector<int>>, int, int, for_overwrite_t>);
  static_assert(!std::is_constructible_v<Array3<std::string>, int, int, int, for_overwrite_t>);
  auto on_line = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 64 == 0; };
  for (int n : {-3, 0, 1, 7, 256, 1000}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    Array1<std::complex<float>> a(n, for_overwrite);
    const int want = std::max(n, 0);
    ASSERT_EQ(a.size(), want);
    EXPECT_EQ(a.lbound(), 1);
    EXPECT_EQ(a.ubound(), want);
    if (want * static_cast<int>(sizeof(std::complex<float>)) >= 1024) {
      EXPECT_TRUE(on_line(a.data()));
    }
    for (int i = 1; i <= want; ++i) a(i) = {static_cast<float>(i), -0.5f * static_cast<float>(i)};
    Array1<std::complex<float>> b = a;  // copies what was written
    for (int i = 1; i <= want; ++i) {
      EXPECT_EQ(b(i).real(), static_cast<float>(i));
      EXPECT_EQ(b(i).imag(), -0.5f * static_cast<float>(i));
    }
    b.resize(want + 2, {3.0f, 4.0f});  // filled as any other array
    for (int i = 1; i <= want + 2; ++i) EXPECT_EQ(b(i), std::complex<float>(3.0f, 4.0f));
  }
  Array2<int> m(3, 4, for_overwrite);
  ASSERT_EQ(m.size(), 12u);
  for (int k = 0; k < 12; ++k) m.data()[k] = k;
  EXPECT_EQ(m(3, 4), 11);
  EXPECT_EQ(m(2, 1), 1);
  Array3<float> c(8, 8, 8, for_overwrite);
  ASSERT_EQ(c.size(), 512u);
  EXPECT_TRUE(on_line(c.data()));
  for (size_t k = 0; k < c.size(); ++k) c.data()[k] = static_cast<float>(k);
  EXPECT_EQ(c(8, 8, 8), 511.0f);
  EXPECT_EQ(c(2, 3, 4), static_cast<float>(1 + 8 * (2 + 8 * 3)));
  const Array3<float> zero(0, 5, 5, for_overwrite);
  EXPECT_TRUE(zero.empty());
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
