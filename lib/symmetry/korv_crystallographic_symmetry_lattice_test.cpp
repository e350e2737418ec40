#include <algorithm>
#include <cmath>
// Tests of latsym and the naming of centring-vector lists.
#include "korv_crystallographic_symmetry_lattice.h"

#include <gtest/gtest.h>

#include <vector>

namespace korv {
namespace korv_crystallographic_symmetry_lattice_test {

Array2<float> vectors(const std::vector<Vec3f>& v, int cols = 0) {
  Array2<float> a(3, std::max(cols, static_cast<int>(v.size())), 0.0f);
  for (size_t k = 0; k < v.size(); ++k)
    for (int i = 1; i <= 3; ++i) a(i, static_cast<int>(k) + 1) = v[k](i);
  return a;
}

const float h = 0.5f, t1 = 1.0f / 3.0f, t2 = 2.0f / 3.0f;

TEST(Latsym, ConventionalLetters) {
  // International Tables Vol. A, Table 1.2.1.2 (centring vectors).
  struct Case {
    const char* text;
    char letter;
    int code, count;
    std::vector<Vec3f> t;  // translations 2..
  };
  const std::vector<Case> cases = {
      {"-P 2ybc", 'P', 1, 1, {}},
      {"P 21/c", 'P', 1, 1, {}},
      {"p", 'P', 1, 1, {}},
      {"  P", 'P', 1, 1, {}},
      {"a", 'A', 2, 2, {{{0, h, h}}}},
      {"B 2", 'B', 3, 2, {{{h, 0, h}}}},
      {"-C 2yc", 'C', 4, 2, {{{h, h, 0}}}},
      {"I", 'I', 5, 2, {{{h, h, h}}}},
      {"R -3 c", 'R', 6, 3, {{{t2, t1, t1}}, {{t1, t2, t2}}}},
      {"F m -3 m", 'F', 7, 4, {{{h, h, 0}}, {{h, 0, h}}, {{0, h, h}}}},
  };
  for (const Case& c : cases) {
    set_symm_error("stale");
    latsym(c.text);
    EXPECT_FALSE(Symm_Error_Flag) << c.text;
    EXPECT_EQ(Symm_Error_Message, blank_text(150));
    EXPECT_EQ(Current_Lattice_Letter, std::string(1, c.letter)) << c.text;
    EXPECT_EQ(Current_Lattice_Code, c.code) << c.text;
    EXPECT_EQ(Current_Num_Lat, c.count) << c.text;
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(Current_Latt_Vectors(i, 1), 0.0f);
    for (size_t k = 0; k < c.t.size(); ++k)
      for (int i = 1; i <= 3; ++i) EXPECT_EQ(Current_Latt_Vectors(i, static_cast<int>(k) + 2), c.t[k](i)) << c.text;
  }
  // 1/3 and 2/3 are the nearest single-precision values.
  latsym("R");
  EXPECT_EQ(Current_Latt_Vectors(1, 2), 0.6666667f);
  EXPECT_EQ(Current_Latt_Vectors(2, 2), 0.33333334f);
}

TEST(Latsym, UnconventionalAndWrongLetters) {
  const Array2<float> v = vectors({{{h, 0, 0}}, {{0, h, 0}}});
  latsym("x", 2, &v);
  EXPECT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(Current_Lattice_Letter, "Z");
  EXPECT_EQ(Current_Lattice_Code, 8);
  EXPECT_EQ(Current_Num_Lat, 3);
  EXPECT_EQ(Current_Latt_Vectors(1, 2), h);
  EXPECT_EQ(Current_Latt_Vectors(2, 3), h);
  latsym("Z", 0, &v);
  EXPECT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(Current_Num_Lat, 1);

  latsym("I");
  latsym("Z");
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(trimmed(Symm_Error_Message), "Unconventional Lattice Symbol Z needs centring vectors");
  EXPECT_EQ(Current_Lattice_Letter, "Z");
  EXPECT_EQ(Current_Num_Lat, 1);
  EXPECT_EQ(Current_Lattice_Code, 5);  // unchanged

  latsym("z", 2);  // vectors absent
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(Current_Lattice_Letter, "z");

  latsym("Q");
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(trimmed(Symm_Error_Message), "Wrong Lattice Symbol Q");
  EXPECT_EQ(Current_Lattice_Letter, "Q");
  EXPECT_EQ(Current_Num_Lat, 1);
  EXPECT_EQ(Current_Lattice_Code, 5);

  latsym(" - ");
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(Current_Num_Lat, 1);
}

TEST(Latsym, ZLatticeBounds) {
  // 191 vectors fill the 192 columns; 192 would write past them.
  const Array2<float> many(3, 192, 0.25f);
  latsym("Z", 191, &many);
  EXPECT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(Current_Num_Lat, 192);
  latsym("Z", 192, &many);
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(Current_Num_Lat, 1);
  // Fewer columns given than announced.
  const Array2<float> two = vectors({{{h, 0, 0}}, {{0, h, 0}}});
  latsym("Z", 5, &two);
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(Current_Num_Lat, 1);
}

std::string letter_of(void (*f)(int, const Array2<float>&, std::string&), const std::vector<Vec3f>& v, int n = -1) {
  std::string l = blank_text(3);
  f(n < 0 ? static_cast<int>(v.size()) : n, vectors(v), l);
  EXPECT_EQ(l.size(), 3u);
  return std::string(trimmed(l));
}

TEST(LatticeType, StrictAndLenient) {
  struct Case {
    std::vector<Vec3f> v;
    const char* strict;
    const char* lenient;
  };
  const std::vector<Case> cases = {
      {{}, "P", "P"},
      {{{{h, h, 0}}, {{0, h, h}}}, "F", "F"},
      {{{{0, h, h}}, {{h, h, h}}}, "I", "I"},  // A and I marked: the last of A B C I R
      {{{{0.25f, 0, 0}}}, "Z", "P"},
      {{{{0.25f, 0, 0}}, {{h, h, 0}}}, "Z", "C"},
      {{{{t2, t1, t1}}}, "R", "R"},
      {{{{t1, t2, t2}}, {{t2, t1, t1}}}, "R", "R"},
      {{{{h, h, -h}}}, "Z", "P"},  // components are not reduced to the cell
      {{{{h, 0, h}}}, "B", "B"},
      // Components are rounded to twelfths: 12 x 0.51 = 6.12 counts as 6.
      {{{{0.51f, h, h}}}, "I", "I"},
      {{{{0.54f, 0, h}}}, "B", "B"},  // 6.48 rounds to 6
      {{{{0.55f, 0, h}}}, "Z", "P"},  // 6.6 rounds to 7: no B
  };
  for (const Case& c : cases) {
    EXPECT_EQ(letter_of(get_lattice_type, c.v), c.strict);
    EXPECT_EQ(letter_of(max_conv_lattice_type, c.v), c.lenient);
  }
  // More than three vectors: "Z" without looking at them.
  const std::vector<Vec3f> four = {{{h, h, 0}}, {{h, h, 0}}, {{h, h, 0}}, {{h, h, 0}}};
  EXPECT_EQ(letter_of(get_lattice_type, four), "Z");
  EXPECT_EQ(letter_of(max_conv_lattice_type, four), "C");
}

TEST(CentringVectors, CleanCloseAndName) {
  struct Case {
    std::vector<Vec3f> in;
    int n;
    const char* letter;
    std::vector<Vec3f> out;
  };
  const std::vector<Case> cases = {
      {{{{h, h, 0}}, {{h, h, 0}}, {{0, 0, 0}}}, 1, "C", {{{h, h, 0}}}},
      {{{{0, h, h}}, {{h, 0, h}}}, 3, "F", {{{0, h, h}}, {{h, 0, h}}, {{h, h, 0}}}},
      {{{{t2, t1, t1}}}, 2, "R", {{{t2, t1, t1}}, {{t1, t2, t2}}}},
      {{{{0, 0, 0}}, {{0, 0, 0}}}, 0, "P", {}},
      {{{{h, h, h}}}, 1, "I", {{{h, h, h}}}},
      {{{{h, 0, 0}}, {{0, h, 0}}}, 3, "Z", {{{h, 0, 0}}, {{0, h, 0}}, {{h, h, 0}}}},
      // A vector outside the cell is kept and joined by its image in it.
      {{{{1.5f, h, 0}}}, 2, "Z", {{{1.5f, h, 0}}, {{h, h, 0}}}},
      {{{{h, h, 1}}}, 2, "Z", {{{h, h, 1}}, {{h, h, 0}}}},
      {{{{-h, h, 0}}}, 2, "Z", {{{-h, h, 0}}, {{h, h, 0}}}},
  };
  for (const Case& c : cases) {
    Array2<float> a = vectors(c.in, 192);
    int n = static_cast<int>(c.in.size());
    std::string l = " ";
    get_centring_vectors(n, a, l);
    EXPECT_EQ(n, c.n);
    EXPECT_EQ(l, c.letter);
    for (size_t k = 0; k < c.out.size() && static_cast<int>(k) < n; ++k)
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a(i, static_cast<int>(k) + 1), c.out[k](i), 1e-6);
  }
}

TEST(CentringVectors, StopsAtTheCallersArray) {
  // (1/12, 0, 0) closes to eleven vectors; an array of four columns keeps
  // four and names the open list "Z" without writing past it.
  Array2<float> a(3, 4, 0.0f);
  a(1, 1) = 1.0f / 12.0f;
  int n = 1;
  std::string l = " ";
  get_centring_vectors(n, a, l);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(l, "Z");
  Array2<float> b(3, 192, 0.0f);
  b(1, 1) = 1.0f / 12.0f;
  n = 1;
  get_centring_vectors(n, b, l);
  EXPECT_EQ(n, 11);
  EXPECT_EQ(l, "Z");
}

TEST(CentringVectors, SumsJustBelowOneWrapToTheLatticePoint) {
  // Obverse (2/3,1/3,1/3) and reverse (1/3,2/3,1/3) together generate
  // Z3 x Z3 modulo the cell: nine translations, eight besides the null one.
  // Their float sums that land at 0.99999... are dropped; the same lattice
  // points come from other sums.
  const float t1 = 1.0f / 3.0f, t2 = 2.0f / 3.0f;
  Array2<float> a(3, 192, 0.0f);
  a(1, 1) = t2; a(2, 1) = t1; a(3, 1) = t1;
  a(1, 2) = t1; a(2, 2) = t2; a(3, 2) = t1;
  int n = 2;
  std::string l = " ";
  get_centring_vectors(n, a, l);
  EXPECT_EQ(n, 8);
  EXPECT_EQ(l, "Z");
  for (int k = 1; k <= n; ++k)
    for (int i = 1; i <= 3; ++i) {
      const float thirds = a(i, k) * 3.0f;
      EXPECT_NEAR(thirds, std::round(thirds), 1e-4f);
      EXPECT_LT(a(i, k), 0.99f);
    }
}

TEST(CentringVectors, SumsWithAComponentJustBelowOneAreDropped) {
  // (0,0,5/6) and (0,1/2,1/2) close to the eleven vectors (0, 0|1/2, k/6).
  // In the second pass 3 (0,1/2,1/3) is (0,3/2,0.99999...) in floats: that
  // sum is dropped, not wrapped to (0,1/2,0), which comes later in the pass
  // from another sum.  Vectors in sixths (y, z), in the order of the passes.
  const float s6 = 1.0f / 6.0f;
  const int want[11][2] = {{0, 5}, {3, 3}, {0, 4}, {3, 2}, {0, 3}, {3, 1}, {3, 5}, {0, 2}, {3, 0}, {3, 4}, {0, 1}};
  Array2<float> a(3, 192, 0.0f);
  a(3, 1) = 5.0f * s6;
  a(2, 2) = 0.5f;
  a(3, 2) = 0.5f;
  int n = 2;
  std::string l = " ";
  get_centring_vectors(n, a, l);
  ASSERT_EQ(n, 11);
  EXPECT_EQ(l, "Z");
  for (int k = 1; k <= n; ++k) {
    EXPECT_NEAR(a(1, k), 0.0f, 1e-5f) << k;
    EXPECT_NEAR(a(2, k) * 6.0f, static_cast<float>(want[k - 1][0]), 1e-4f) << k;
    EXPECT_NEAR(a(3, k) * 6.0f, static_cast<float>(want[k - 1][1]), 1e-4f) << k;
  }
}

TEST(CentringVectors, LongClosureAppendsInPassOrder) {
  // The 63 vectors of an 8 x 8 grid of eighths in the xy plane, from
  // (7/8, 7/8, 0) down, and (0, 0, 1/2) generate the 127 vectors of an
  // 8 x 8 x 2 grid.  The missing 63 are appended pass by pass, each pass
  // trying a v(i) + b v(j) for i <= j and a, b up to the multiple range, as
  // a plain transcription of the rule gives them (eighths are exact in
  // floats).
  std::vector<Vec3f> want;
  for (int x = 7; x >= 0; --x)
    for (int y = 7; y >= 0; --y)
      if (x + y > 0) want.push_back(Vec3f{{x / 8.0f, y / 8.0f, 0.0f}});
  want.push_back(Vec3f{{0.0f, 0.0f, 0.5f}});
  const std::vector<Vec3f> given = want;
  auto range_of = [](const Vec3f& u) {
    int r = 0;
    for (int i = 1; i <= 3; ++i) r = std::max(r, u(i) == 0.0f ? 0 : static_cast<int>(std::lround(1.0f / u(i))));
    return r;
  };
  auto same = [](const Vec3f& u, const Vec3f& w) {
    return std::fabs(u(1) - w(1)) + std::fabs(u(2) - w(2)) + std::fabs(u(3) - w(3)) < 0.0006f;
  };
  for (bool more = true; more;) {
    more = false;
    const size_t e = want.size();
    for (size_t i = 0; i < e; ++i)
      for (size_t j = i; j < e; ++j)
        for (int a = 0; a <= range_of(want[i]); ++a)
          for (int b = 0; b <= range_of(want[j]); ++b) {
            Vec3f w;
            for (int c = 1; c <= 3; ++c) {
              const float s = static_cast<float>(a) * want[i](c) + static_cast<float>(b) * want[j](c);
              w(c) = s - std::floor(s);
            }
            if (w(1) + w(2) + w(3) < 0.0006f) continue;
            bool known = false;
            for (const Vec3f& u : want) known = known || same(u, w);
            if (known) continue;
            want.push_back(w);
            more = true;
          }
  }
  ASSERT_EQ(want.size(), 127u);
  Array2<float> a = vectors(given, 192);
  int n = 64;
  std::string l = " ";
  get_centring_vectors(n, a, l);
  EXPECT_EQ(l, "Z");
  ASSERT_EQ(n, 127);
  for (int k = 1; k <= n; ++k)
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(a(i, k), want[static_cast<size_t>(k - 1)](i)) << "vector " << k;
}

TEST(BravaisTexts, ByLatticeCode) {
  EXPECT_EQ(Bravais_Texts(1), "  P: { 000 }");
  EXPECT_EQ(Bravais_Texts(7), "  F: { 000;  0  1/2 1/2; 1/2  0  1/2; 1/2 1/2  0 }+");
  for (int k = 1; k <= 8; ++k) EXPECT_LE(Bravais_Texts(k).size(), 51u);
}

}  // namespace korv_crystallographic_symmetry_lattice_test

}  // namespace korv
