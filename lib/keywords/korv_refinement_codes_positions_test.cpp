#include "korv_refinement_codes_positions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_symmetry_tables.h"
#include "korv_test_groups.h"

namespace korv {
namespace korv_refinement_codes_positions_test {

struct Case {
  const char* group;
  Vec3f x;
  Vec3f mult_in;    // which coordinates are requested
  Vec3i codes_out;  // with count 7 on entry
  Vec3f mult_out;
};

// Sites of International Tables Vol. A, worked by hand: the stabilizer's
// element locations give the ties.
TEST(PositionConstraints, SitesOfTheTables) {
  const Case cases[] = {
      // general position of P1: only the requested x is numbered
      {"P 1", {{0.11f, 0.23f, 0.37f}}, {{1, 0, 0}}, {{8, 0, 0}}, {{1, 0, 0}}},
      // P4/mmm 4j (x,x,0): y follows x, z fixed
      {"P 4/m m m", {{0.2f, 0.2f, 0.0f}}, {{1, 0, 0}}, {{8, 8, 0}}, {{1, 1, 0}}},
      // P-3m1 6i (x,-x,z): y = -x
      {"P -3 m 1", {{0.17f, -0.17f, 0.3f}}, {{1, 0, 1}}, {{8, 8, 9}}, {{1, -1, 1}}},
      // P6/mmm 12o (x,2x,z): y = 2x
      {"P 6/m m m", {{0.1f, 0.2f, 0.3f}}, {{1, 0, 1}}, {{8, 8, 9}}, {{1, 2, 1}}},
      // P6/mmm, the image (2x,x,0) of 6l: y = x/2, z fixed
      {"P 6/m m m", {{0.3f, 0.15f, 0.0f}}, {{1, 0, 0}}, {{8, 8, 0}}, {{1, 0.5f, 0}}},
      // Pm-3m 8g (x,x,x)
      {"P m -3 m", {{0.2f, 0.2f, 0.2f}}, {{1, 0, 0}}, {{8, 8, 8}}, {{1, 1, 1}}},
      // Fm-3m, the image (0,y,-y) of 24d: z = -y, x fixed
      {"F m -3 m", {{0.0f, 0.19f, -0.19f}}, {{0, 1, 0}}, {{0, 8, 8}}, {{0, 1, -1}}},
      // R-3m on rhombohedral axes, the image (z,x,x) of 6h (x,x,z): z = y
      {"R -3 m:R", {{0.4f, 0.1f, 0.1f}}, {{1, 1, 0}}, {{8, 9, 9}}, {{1, 1, 1}}},
      // P-1 at the inversion centre: all fixed
      {"P -1", {{0.5f, 0.0f, 0.5f}}, {{1, 1, 1}}, {{0, 0, 0}}, {{0, 0, 0}}},
      // the same centre two cells along y: -y + 2 = y needs a shift of 2
      {"P -1", {{0.5f, 1.0f, 0.0f}}, {{1, 1, 1}}, {{0, 0, 0}}, {{0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    const Space_Group_Type g = test::space_group(c.group);
    int count = 7;
    Vec3i codes{};
    Vec3f mult = c.mult_in;
    Get_Position_Constraints(c.x, g, count, codes, mult);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(codes(i), c.codes_out(i)) << "coordinate " << i;
      EXPECT_FLOAT_EQ(mult(i), c.mult_out(i)) << "coordinate " << i;
    }
    // one number per requested coordinate, whatever became of it
    EXPECT_EQ(count, 7 + static_cast<int>(c.mult_in(1) + c.mult_in(2) + c.mult_in(3)));
  }
}

TEST(PositionConstraints, ZeroMultiplierIsNeverNumbered) {
  const Space_Group_Type g = test::space_group("P 1");
  int count = 3;
  Vec3i codes{};
  Vec3f mult{};
  Get_Position_Constraints(Vec3f{{0.1f, 0.2f, 0.3f}}, g, count, codes, mult);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(codes, Vec3i{});
}

TEST(PositionConstraints, ListingNamesTheTies) {
  const Space_Group_Type g = test::space_group("P 4/m m m");
  int count = 0;
  Vec3i codes{};
  Vec3f mult{{1, 0, 0}};
  ASSERT_EQ(io::open_unit_memory(41), io::io_ok);
  Get_Position_Constraints(Vec3f{{0.2f, 0.2f, 0.0f}}, g, count, codes, mult, std::nullopt, nullptr, nullptr, 41);
  const std::string text = io::memory_contents(41);
  io::close_unit(41);
  // The listing opens with an empty line.
  EXPECT_EQ(text.rfind("\n => Atom Position:   0.20000   0.20000   0.00000", 0), 0u) << text;
  EXPECT_NE(text.find("     Codes positions:     1    1    0"), std::string::npos) << text;
  EXPECT_NE(text.find("     Multipliers    :   1.0  1.0  0.0"), std::string::npos) << text;
  EXPECT_NE(text.find("     Codes   string : (   a  a  0 )"), std::string::npos) << text;
}

// Every position of every Wyckoff orbit of the tabulated settings (the 230
// groups, origin choices, rhombohedral axes): the codes must say what the
// position's text in International Tables says.  A coordinate is fixed
// exactly when its row is constant; two coordinates share a code exactly
// when their rows are proportional, with the ratio as the multiplier; the
// number of codes is the number of free parameters.
TEST(PositionConstraints, EveryWyckoffPositionOfTheTables) {
  const Vec3f p{{0.1370f, 0.2290f, 0.3110f}};
  int checked = 0;
  std::set<std::string> settings;
  set_wyckoff_info();
  for (int w = 1; w <= Num_Wyckoff_Info; ++w) {
    Space_Group_Type g;
    Set_SpaceGroup(trimmed(Wyckoff_Info(w).HM), g);
    ASSERT_FALSE(Symm_Error_Flag) << Wyckoff_Info(w).HM;
    settings.insert(std::string(trimmed(Wyckoff_Info(w).HM)));
    for (int o = 1; o <= g.Wyckoff.Num_Orbit; ++o) {
      const Wyckoff_Orbit_Type& orbit = g.Wyckoff.Orbit(o);
      for (int k = 1; k <= orbit.Num_Positions; ++k) {
        const std::string text(trimmed(orbit.Positions(k).view()));
        Mat3i rot{};
        Vec3f tr{};
        read_xsym(text, 1, rot, &tr);
        Vec3f x{};
        for (int i = 1; i <= 3; ++i) {
          float s = tr(i);
          for (int j = 1; j <= 3; ++j) s += static_cast<float>(rot(i, j)) * p(j);
          x(i) = s;
        }
        int count = 0;
        Vec3i codes{};
        Vec3f mult{{1, 1, 1}};
        Get_Position_Constraints(x, g, count, codes, mult);
        SCOPED_TRACE(std::string(trimmed(Wyckoff_Info(w).HM)) + " " + text);
        int rank = 0;
        {
          // rank of the 3 x 3 integer matrix
          double m[3][3];
          for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] = rot(i + 1, j + 1);
          for (int c = 0; c < 3 && rank < 3; ++c) {
            int piv = -1;
            for (int r = rank; r < 3; ++r)
              if (std::abs(m[r][c]) > 1e-9) piv = r;
            if (piv < 0) continue;
            std::swap(m[piv], m[rank]);
            for (int r = 0; r < 3; ++r)
              if (r != rank) {
                const double f = m[r][c] / m[rank][c];
                for (int j = 0; j < 3; ++j) m[r][j] -= f * m[rank][j];
              }
            ++rank;
          }
        }
        std::set<int> distinct;
        for (int i = 1; i <= 3; ++i) {
          const bool row_zero = rot(i, 1) == 0 && rot(i, 2) == 0 && rot(i, 3) == 0;
          EXPECT_EQ(codes(i) == 0, row_zero) << "coordinate " << i;
          if (codes(i) != 0) distinct.insert(codes(i));
        }
        EXPECT_EQ(static_cast<int>(distinct.size()), rank);
        for (int i = 1; i <= 3; ++i)
          for (int j = i + 1; j <= 3; ++j) {
            if (codes(i) == 0 || codes(i) != codes(j)) continue;
            const float ratio = mult(j) / mult(i);
            for (int c = 1; c <= 3; ++c)
              EXPECT_NEAR(static_cast<float>(rot(j, c)), ratio * static_cast<float>(rot(i, c)), 1e-5f)
                  << "coordinates " << i << " and " << j;
          }
        ++checked;
      }
    }
  }
  EXPECT_TRUE(settings.count("R -3 M:R")) << "rhombohedral axes in the tables";
  EXPECT_GT(checked, 5000);
}

// Rank of a 3 x 3 matrix given by rows.
int rank3(double m[3][3]) {
  int rank = 0;
  for (int c = 0; c < 3 && rank < 3; ++c) {
    int piv = -1;
    for (int r = rank; r < 3; ++r)
      if (std::abs(m[r][c]) > 1e-6) piv = r;
    if (piv < 0) continue;
    std::swap(m[piv], m[rank]);
    for (int r = 0; r < 3; ++r)
      if (r != rank) {
        const double f = m[r][c] / m[rank][c];
        for (int j = 0; j < 3; ++j) m[r][j] -= f * m[rank][j];
      }
    ++rank;
  }
  return rank;
}

// The site constraints of cctbx (captured once into testdata by
// tools/capture_site_constraints.py): for every Wyckoff position of the 230
// groups, and the R groups on rhombohedral axes, the fixed coordinates, the
// number of free parameters and the ratios of tied coordinates must agree.
TEST(PositionConstraints, AgreeWithCctbxSiteConstraints) {
  std::ifstream in(std::string(KORV_TEST_DATA_DIR) + "/site_constraints_cctbx.txt");
  if (!in) GTEST_SKIP() << "no captured cctbx data";
  Space_Group_Type g;
  std::string line, symbol;
  int checked = 0, rhombohedral = 0;
  while (std::getline(in, line)) {
    const size_t bar = line.find('|');
    ASSERT_NE(bar, std::string::npos) << line;
    if (line[0] == 'G') {
      // the group from all its operators
      symbol = std::string(trimmed(line.substr(2, bar - 2)));
      std::vector<std::string> ops;
      std::istringstream os(line.substr(bar + 1));
      std::string op;
      while (std::getline(os, op, ';')) ops.push_back(std::string(trimmed(adjustl(op))));
      Array1<std::string> gen(static_cast<int>(ops.size()), blank_text(40));
      for (int i = 1; i <= gen.size(); ++i) gen(i) = fixed_text(ops[static_cast<size_t>(i - 1)], 40);
      g = Space_Group_Type{};
      Set_SpaceGroup(" ", g, &gen, gen.size(), "FIX");
      ASSERT_FALSE(Symm_Error_Flag) << symbol << ": " << trimmed(Symm_Error_Message);
      continue;
    }
    if (symbol.find(":R") != std::string::npos) ++rhombohedral;
    std::istringstream xs(line.substr(2, bar - 2)), ms(line.substr(bar + 1));
    Vec3f x{};
    xs >> x(1) >> x(2) >> x(3);
    double m[3][3];
    for (auto& row : m)
      for (double& v : row) ms >> v;
    SCOPED_TRACE(symbol + " " + line);
    int count = 0;
    Vec3i codes{};
    Vec3f mult{{1, 1, 1}};
    Get_Position_Constraints(x, g, count, codes, mult);
    std::set<int> distinct;
    for (int i = 1; i <= 3; ++i) {
      const bool row_zero = std::abs(m[i - 1][0]) + std::abs(m[i - 1][1]) + std::abs(m[i - 1][2]) < 1e-6;
      EXPECT_EQ(codes(i) == 0, row_zero) << "coordinate " << i;
      if (codes(i) != 0) distinct.insert(codes(i));
    }
    for (int i = 1; i <= 3; ++i)
      for (int j = i + 1; j <= 3; ++j) {
        if (codes(i) == 0 || codes(i) != codes(j)) continue;
        const double ratio = mult(j) / mult(i);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[j - 1][c], ratio * m[i - 1][c], 1e-5) << i << " " << j;
      }
    EXPECT_EQ(static_cast<int>(distinct.size()), rank3(m));
    ++checked;
  }
  EXPECT_GT(checked, 1700);
  EXPECT_GT(rhombohedral, 30);
}

}  // namespace korv_refinement_codes_positions_test

}  // namespace korv
