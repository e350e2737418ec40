// Seitz operators and the polar form of complex numbers.
#include <gtest/gtest.h>

#include <cmath>

#include "symmodes_tables.h"

namespace symmodes {
namespace symmodes_tables_test {

Seitz seitz_of(std::initializer_list<std::initializer_list<int>> rot, int t1, int t2, int t3) {
  Seitz s = Seitz_Identity();
  int i = 1;
  for (const auto& row : rot) {
    int j = 1;
    for (int v : row) s(i, j++) = v;
    ++i;
  }
  s(1, 4) = t1;
  s(2, 4) = t2;
  s(3, 4) = t3;
  return s;
}

TEST(SymmodesSeitz, TranslationPhaseReducedIntoOneTurn) {
  const Seitz e = Seitz_Identity();
  // 24 * 0.99999792 = 23.99995: within 1e-4 below a whole turn.
  EXPECT_EQ(Translation_Phase({0.99999792f, 0.0f, 0.0f}, seitz_of({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 24, 0, 0), e), 0.0f);
  // -12 * 1/2 = -6 twenty-fourths is 18.
  EXPECT_FLOAT_EQ(Translation_Phase({0.5f, 0.0f, 0.0f}, seitz_of({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, -12, 0, 0), e), 18.0f);
  // k.(tA - tB) with both translations: (0,1/2,0).((6,12,0) - (0,0,12)) = 6.
  EXPECT_FLOAT_EQ(Translation_Phase({0.0f, 0.5f, 0.25f}, seitz_of({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 6, 12, 12),
                                    seitz_of({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0, 0, 0)),
                  9.0f);
}

TEST(SymmodesSeitz, ReduceTranslationsIntoOneCell) {
  Seitz_Array a{}, b{};
  a(1) = seitz_of({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, -6, 30, 24);
  a(2) = seitz_of({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0, 23, -24);
  Reduce_Translations(a, b, 2);
  EXPECT_EQ(b(1)(1, 4), 18);
  EXPECT_EQ(b(1)(2, 4), 6);
  EXPECT_EQ(b(1)(3, 4), 0);
  EXPECT_EQ(b(2)(2, 4), 23);
  EXPECT_EQ(b(2)(3, 4), 0);
  EXPECT_TRUE(Equal_Seitz_Block(3, a(1), b(1)));
  EXPECT_FALSE(Equal_Seitz_Block(4, a(1), b(1)));
  EXPECT_TRUE(Equal_Seitz_Block(0, a(1), a(2)));
}

TEST(SymmodesSeitz, InverseAndProduct) {
  // The inversion with translation (1/2,0,0) is its own inverse.
  const Seitz inv = seitz_of({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, 12, 0, 0);
  EXPECT_EQ(Seitz_Inverse(inv), inv);
  // A three-fold screw of P3_1 ({3+ | 0,0,1/3}) and a -4 with translation:
  // g^-1 g = E exactly, and g^3 is the lattice translation (0,0,1).
  const Seitz three = seitz_of({{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}, 0, 0, 8);
  EXPECT_EQ(Seitz_Product(Seitz_Inverse(three), three), Seitz_Identity());
  const Seitz cube = Seitz_Product(three, Seitz_Product(three, three));
  EXPECT_EQ(cube, seitz_of({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0, 0, 24));
  const Seitz m4 = seitz_of({{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}}, 6, 18, 3);
  EXPECT_EQ(Seitz_Product(m4, Seitz_Inverse(m4)), Seitz_Identity());
}

TEST(SymmodesSeitz, ComplexToModulusAndPhase) {
  struct Case {
    double re, im;
    float mod, phase;
  };
  const Case cases[] = {{0, 1, 1, 6},      {0, -1, 1, 18},       {-1, 0, 1, 12}, {0, 0, 0, 0},
                        {1, 0, 1, 0},      {-0.5, -0.5, 0.70710678f, 15},  // third quadrant
                        {0.3, -1e-9, 0.3f, 0}};                              // just below 24 -> 0
  for (const Case& c : cases) {
    float m = -1, p = -1;
    Complex_To_Mod_Phase(c.re, c.im, m, p);
    EXPECT_NEAR(m, c.mod, 1e-6) << c.re << " " << c.im;
    EXPECT_NEAR(p, c.phase, 1e-5) << c.re << " " << c.im;
  }
  // Every quadrant comes back: modulus and phase give the number again.
  for (int deg = 0; deg < 360; deg += 7) {
    const double a = deg * 3.14159265358979 / 180.0;
    float m = 0, p = 0;
    Complex_To_Mod_Phase(2.0 * std::cos(a), 2.0 * std::sin(a), m, p);
    EXPECT_NEAR(m, 2.0f, 1e-5);
    EXPECT_GE(p, 0.0f);
    EXPECT_LT(p, 24.0f);
    EXPECT_NEAR(std::cos(p * 3.14159265358979 / 12.0), std::cos(a), 1e-5) << deg;
    EXPECT_NEAR(std::sin(p * 3.14159265358979 / 12.0), std::sin(a), 1e-5) << deg;
  }
}

}  // namespace symmodes_tables_test
}  // namespace symmodes
