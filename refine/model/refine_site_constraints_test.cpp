// Site-symmetry constraints: the location texts they read, fixed cases by
// hand, and every Wyckoff position of the 230 groups against cctbx's site
// symmetry (captured in testdata by capture_site_symmetry.py): free counts
// equal, constrained coordinates and betas invariant under the stabilizer.
#include "refine_site_constraints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "korv_text.h"

namespace refine_site_constraints_test {

using namespace refine;
using V6 = korv::Vec<float, 6>;

std::string symbol_of(const char* op) {
  std::string t = korv::blank_text(40);
  korv::symmetry_symbol_xyz(op, t);
  return std::string(korv::trimmed(t));
}

// The texts the position constraints parse: element, translation part in
// parentheses, location components separated by commas, ";" and the
// inversion point for rotoinversions.
TEST(SiteConstraints, LocationTextsAsRead) {
  EXPECT_EQ(symbol_of("y,x,z"), "m x,x,z");
  EXPECT_EQ(symbol_of("-y,-x,z"), "m x,-x,z");
  EXPECT_EQ(symbol_of("-x,y+1/2,-z+1/2"), "2 (0,1/2,0) 0,y,1/4");
  EXPECT_EQ(symbol_of("-z+1/2,-x+1/2,-y+1/2"), "-3+ x,x,x; 1/4,1/4,1/4");
  EXPECT_EQ(symbol_of("-x,-y,-z"), "-1 0,0,0");
}

struct Pos_Case {
  const char* what;
  const char* group;
  korv::Vec3f x;
  korv::Vec3f codes_in;
  korv::Vec3f codes_out;
};

TEST(SiteConstraints, PositionsByHand) {
  const std::vector<Pos_Case> cases = {
      {"general position", "P 1", {{0.1f, 0.2f, 0.3f}}, {{11, -21.5f, 31}}, {{11, -21.5f, 31}}},
      {"mirror x,x,z", "P 4 m m", {{0.2f, 0.2f, 0.3f}}, {{11, 21, 31}}, {{11, 11, 31}}},
      {"mirror x,-x,z", "P -4 2 m", {{0.2f, 0.8f, 0.3f}}, {{11, 21, 31}}, {{11, -11, 31}}},
      {"x,2x,z in P 6 m m", "P 6 m m", {{0.2f, 0.4f, 0.3f}}, {{11, 21, 31}}, {{11, 12, 31}}},
      {"inversion centre", "P -1", {{0.5f, 0.0f, 0.5f}}, {{11, 21, 31}}, {{0, 0, 0}}},
      {"fixed coordinate with 31", "P m m m", {{0.5f, 0.2f, 0.0f}}, {{11, 21, 31}}, {{0, 21, 0}}},
      {"-x,x,-x: y follows x with -1", "P 2 1 3", {{0.8f, 0.2f, 0.8f}}, {{11, 21, 31}}, {{11, -11, 11}}},
      {"x,y,y with x free", "P m -3 m", {{0.1f, 0.3f, 0.3f}}, {{11, 21, 31}}, {{11, 21, 21}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    korv::Space_Group_Type g;
    korv::Set_SpaceGroup(c.group, g);
    const Site_Stabilizer st = Site_Stabilizer_Of(c.x, g);
    korv::Vec3f codes = c.codes_in;
    int count = 5;
    Get_atompos_ctr(c.x, g, count, codes, st);
    for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(codes(i), c.codes_out(i)) << i;
    EXPECT_EQ(count, 5);
  }
}

TEST(SiteConstraints, BetasByHand) {
  korv::Space_Group_Type g;
  // cubic site m-3m: a a a 0 0 0; codewords 1,1,1 with count 10 -> 13, all 111
  korv::Set_SpaceGroup("P m -3 m", g);
  Site_Stabilizer st = Site_Stabilizer_Of({{0, 0, 0}}, g);
  V6 b{{0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f}}, c{{1, 1, 1, 0, 0, 0}};
  int count = 10;
  get_atombet_ctr({{0, 0, 0}}, b, g, count, c, st);
  EXPECT_EQ(count, 13);
  const V6 wc{{111, 111, 111, 0, 0, 0}}, wb{{0.01f, 0.01f, 0.01f, 0, 0, 0}};
  for (int i = 1; i <= 6; ++i) {
    EXPECT_FLOAT_EQ(c(i), wc(i)) << i;
    EXPECT_FLOAT_EQ(b(i), wb(i)) << i;
  }
  // the hexagonal 6-fold axis: a a c a 0 0, b12 = b11 / 2 with 10 n + 0.5
  korv::Set_SpaceGroup("P 6/m m m", g);
  st = Site_Stabilizer_Of({{0, 0, 0.3f}}, g);
  b = V6{{0.02f, 0.05f, 0.03f, 0.0f, 0.001f, 0.002f}};
  c = V6{{21, 31, 41, 51, 61, 71}};
  get_atombet_ctr({{0, 0, 0.3f}}, b, g, count, c, st);
  const V6 hc{{21, 21, 41, 20.5f, 0, 0}}, hb{{0.02f, 0.02f, 0.03f, 0.01f, 0, 0}};
  for (int i = 1; i <= 6; ++i) {
    EXPECT_FLOAT_EQ(c(i), hc(i)) << i;
    EXPECT_FLOAT_EQ(b(i), hb(i)) << i;
  }
  // general position: all free, multipliers become 1; zero codes: nothing changes
  korv::Set_SpaceGroup("P 1", g);
  st = Site_Stabilizer_Of({{0.1f, 0.2f, 0.3f}}, g);
  c = V6{{-51.5f, 61, 71, 81, 91, 101}};
  get_atombet_ctr({{0.1f, 0.2f, 0.3f}}, b, g, count, c, st);
  EXPECT_FLOAT_EQ(c(1), 51.0f);
  korv::Set_SpaceGroup("P m -3 m", g);
  st = Site_Stabilizer_Of({{0, 0, 0}}, g);
  b = V6{{0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f}};
  c = V6{};
  get_atombet_ctr({{0, 0, 0}}, b, g, count, c, st);
  EXPECT_FLOAT_EQ(b(2), 0.02f);
  EXPECT_FLOAT_EQ(b(4), 0.004f);
}

struct Site_Row {
  int number;
  std::string hall;
  std::string letter;
  korv::Vec3f x;
  int free_xyz, free_adp;
};

std::vector<Site_Row> read_sites() {
  std::ifstream in(std::string(KORV_TEST_DATA_DIR) + "/site_symmetry.tsv");
  std::vector<Site_Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::istringstream ls(line);
    for (std::string v; std::getline(ls, v, '\t');) f.push_back(v);
    Site_Row r;
    r.number = std::stoi(f[0]);
    r.hall = f[1];
    r.letter = f[2];
    for (int i = 1; i <= 3; ++i) r.x(i) = std::stof(f[static_cast<size_t>(2 + i)]);
    r.free_xyz = std::stoi(f[6]);
    r.free_adp = std::stoi(f[7]);
    rows.push_back(r);
  }
  return rows;
}

// Distinct parameter numbers among codewords.
template <int N>
int free_count(const korv::Vec<float, N>& c) {
  std::set<int> n;
  for (int i = 1; i <= N; ++i) {
    if (c(i) != 0.0f) n.insert(static_cast<int>(std::fabs(c(i)) / 10.0f));
  }
  return static_cast<int>(n.size());
}

TEST(SiteConstraints, EveryWyckoffPositionAgainstCctbx) {
  const auto rows = read_sites();
  ASSERT_EQ(rows.size(), 1731u);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> shift(-0.05f, 0.05f);
  int last = 0;
  korv::Space_Group_Type g;
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.number) + r.letter);
    if (r.number != last) {
      // the setting cctbx used; a Hall symbol with a change of basis is not
      // read here, and the tabulated setting of the number is the same one
      korv::Set_SpaceGroup(r.hall, g, nullptr, std::nullopt, "HAL");
      if (g.Multiplicity == 0) korv::Set_SpaceGroup(std::to_string(r.number), g);
      ASSERT_GT(g.Multiplicity, 0) << r.hall;
      last = r.number;
    }
    const Site_Stabilizer st = Site_Stabilizer_Of(r.x, g);
    int count = 18;
    korv::Vec3f pc{{11, 21, 31}};
    Get_atompos_ctr(r.x, g, count, pc, st);
    V6 bc{{131, 141, 151, 161, 171, 181}};
    V6 b{{0.011f, 0.013f, 0.017f, 0.003f, 0.002f, 0.005f}};
    get_atombet_ctr(r.x, b, g, count, bc, st);
    EXPECT_EQ(free_count<3>(pc), r.free_xyz);
    EXPECT_EQ(free_count<6>(bc), r.free_adp);
    // shifts through the codewords keep the site on every element of the
    // stabilizer and the betas invariant: R x' + t + s = x', R b' R^T = b'
    float dp[20];
    for (float& d : dp) d = shift(rng);
    korv::Vec3f x1 = r.x;
    for (int i = 1; i <= 3; ++i) {
      if (pc(i) != 0.0f) {
        const int n = static_cast<int>(std::fabs(pc(i)) / 10.0f);
        const float m = std::fmod(std::fabs(pc(i)), 10.0f) * (pc(i) < 0 ? -1.0f : 1.0f);
        x1(i) += m * dp[n];
      }
    }
    V6 b1 = b;
    for (int i = 1; i <= 6; ++i) {
      if (bc(i) != 0.0f) {
        const int n = static_cast<int>(std::fabs(bc(i)) / 10.0f);
        const float m = std::fmod(std::fabs(bc(i)), 10.0f) * (bc(i) < 0 ? -1.0f : 1.0f);
        b1(i) += m * dp[n] * 0.01f;
      }
    }
    const double B[3][3] = {{b1(1), b1(4), b1(5)}, {b1(4), b1(2), b1(6)}, {b1(5), b1(6), b1(3)}};
    for (int k = 2; k <= st.n; ++k) {
      const auto& op = g.SymOp(st.ptr(k));
      for (int i = 1; i <= 3; ++i) {
        double v = op.Translation(i) + st.atr(i, k);
        for (int j = 1; j <= 3; ++j) v += op.Rotation(i, j) * x1(j);
        // the site may sit a lattice vector away from the reduced position
        const double d = v - x1(i);
        EXPECT_NEAR(d - std::round(d), 0.0, 2e-4) << "operator " << k << " coordinate " << i;
      }
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
          double s = 0;
          for (int a = 0; a < 3; ++a) {
            for (int c = 0; c < 3; ++c) s += op.Rotation(i + 1, a + 1) * B[a][c] * op.Rotation(j + 1, c + 1);
          }
          EXPECT_NEAR(s, B[i][j], 1e-6) << "beta " << i << j << " operator " << k;
        }
      }
    }
    if (HasFailure()) return;
  }
}


}  // namespace refine_site_constraints_test
