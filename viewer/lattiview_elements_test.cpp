/*
 * Checks the element lookups in two ways: against hand-written cases for spelling and fallback,
 * and against the data file row by row, so that the compiled table and its source cannot drift
 * apart unnoticed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lattiview_elements.h"

namespace lattiview_elements_test {

using namespace lattiview;

// "Ne" and "Ar" have the fallback grey but radii of their own, and "Au" the reverse, so colour and
// radius are both compared for each symbol.
TEST(LattiviewElements, LookupCases) {
  struct Case {
    const char* symbol;
    Colour colour;
    float radius;
  } cases[] = {
      {"Fe", {0.62f, 0.31f, 0.01f, 1}, 0.75f}, {"FE", {0.62f, 0.31f, 0.01f, 1}, 0.75f},
      {"fe", {0.5f, 0.5f, 0.5f, 1}, 1.0f},     {"Rb", {0.55f, 0.05f, 0.59f, 1}, 1.70f},
      {"RB", {0.55f, 0.05f, 0.59f, 1}, 1.70f}, {"O ", {0.80f, 0.10f, 0.10f, 1}, 1.26f},
      {"O2", {0.5f, 0.5f, 0.5f, 1}, 1.0f},     {"Au", {0.55f, 0.45f, 0.59f, 1}, 1.0f},
      {"Ne", {0.5f, 0.5f, 0.5f, 1}, 0.38f},    {"Ar", {0.5f, 0.5f, 0.5f, 1}, 0.71f},
      {"Xx", {0.5f, 0.5f, 0.5f, 1}, 1.0f},     {"  ", {0.5f, 0.5f, 0.5f, 1}, 1.0f},
      {"h ", {0.5f, 0.5f, 0.5f, 1}, 1.0f},     {"fE", {0.5f, 0.5f, 0.5f, 1}, 1.0f},
      {"Na", {0.70f, 0.70f, 0.15f, 1}, 1.21f}, {"Cl", {0.05f, 0.90f, 0.10f, 1}, 1.67f},
  };
  for (const auto& c : cases) {
    Colour got = Default_Atom_Colour(c.symbol);
    for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], c.colour[i]) << c.symbol;
    EXPECT_FLOAT_EQ(Default_Atom_Radius(c.symbol), c.radius) << c.symbol;
  }
}

// The compiled table is the data file: every row of it, H to Rn.
TEST(LattiviewElements, GeneratedTableMatchesDataFile) {
  std::ifstream in(std::string(LATTIVIEW_SOURCE_DIR) + "/data/elements.dat");
  ASSERT_TRUE(in);
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    std::string sym;
    float r, g, b, rad;
    ASSERT_TRUE(w >> sym >> r >> g >> b >> rad) << line;
    // Stream extraction drops blanks, so "H" must be padded back to the two-character field.
    sym.resize(2, ' ');
    Colour c = Default_Atom_Colour(sym);
    EXPECT_FLOAT_EQ(c[0], r) << sym;
    EXPECT_FLOAT_EQ(c[1], g) << sym;
    EXPECT_FLOAT_EQ(c[2], b) << sym;
    EXPECT_FLOAT_EQ(Default_Atom_Radius(sym), rad) << sym;
    ++rows;
  }
  // The loop finds rows missing from the table or differing in it; only the second count finds
  // surplus table rows.
  EXPECT_EQ(rows, 86);
  EXPECT_EQ(Element_Count(), 86);
}

}  // namespace lattiview_elements_test
