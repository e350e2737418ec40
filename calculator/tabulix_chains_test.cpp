// Closed sequences of edges of a face with several edges.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "tabulix_geometry.h"
#include "tabulix_test_console.h"

namespace tabulix {
namespace tabulix_chains_test {

void use_cell(float a, float b, float c, float ga) {
  korv::set_crystal_cell(korv::Vec3f{{a, b, c}}, korv::Vec3f{{90, 90, ga}}, Current_Cell);
  Cell_Given = true;
}

// Every chain is a closed polygon: consecutive records share one edge
// direction, the last shares one with the first, and each record's angle
// matches its measured angle (or its supplement).
void expect_closed(const Plane_Vectors_Type& list, const std::vector<Edge_Pair>& pairs, const std::vector<float>& ang,
                   const std::vector<int>& chain, const std::vector<float>& obs) {
  const auto key = [&](int k) { return std::vector<int>{list.ind(1, k), list.ind(2, k), list.ind(3, k)}; };
  std::map<std::vector<int>, int> seen;
  for (size_t i = 0; i < chain.size(); ++i) {
    const Edge_Pair& e = pairs[size_t(chain[i] - 1)];
    ++seen[key(e.p)];
    ++seen[key(e.q)];
    const float a = ang[size_t(chain[i] - 1)];
    const float o = obs[i % obs.size()];
    EXPECT_TRUE(std::fabs(a - o) < 3.0f || std::fabs(180 - a - o) < 3.0f) << a << " vs " << o;
  }
  EXPECT_EQ(seen.size(), chain.size());  // as many directions as edges
  for (const auto& [k, n] : seen) EXPECT_EQ(n, 2);
}

TEST(TabulixChains, RectangleAndHexagon) {
  struct Case {
    const char* what;
    float a, b, ga, nmax;
    std::vector<float> obs;
  } cases[] = {{"rectangle of a 4 x 5 A face", 4, 5, 90, 5.5f, {90, 90, 90, 90}},
               // a = b = 3, gamma 120: edge directions of the basal hexagon
               // meet at 60 degrees, the faces' inner angles are 120.
               {"hexagon of the basal face", 3, 3, 120, 3.5f, {120, 120, 120, 120, 120, 120}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    use_cell(c.a, c.b, 6, c.ga);
    korv::Zone_Basis_Type zone;
    bool ok = false;
    korv::get_basis_from_uvw(c.nmax, korv::Vec3i{{0, 0, 1}}, Current_Cell, zone, ok, "R");
    ASSERT_TRUE(ok);
    Plane_Vectors_Type list;
    Set_Plane_Vectors(zone.basis_x, zone.basis_y, c.nmax, Current_Cell, list, 'R');
    std::vector<Edge_Pair> pairs;
    std::vector<float> ang;
    const int ne = static_cast<int>(c.obs.size());
    Match_Edge_Pairs(list, c.obs.data(), ne, 3.0f, true, pairs, &ang);
    const auto sols = Chain_Edge_Pairs(list, pairs, ang, c.obs.data(), ne, 3.0f);
    ASSERT_FALSE(sols.empty());
    for (const auto& s : sols) {
      ASSERT_EQ(static_cast<int>(s.size()), ne);
      expect_closed(list, pairs, ang, s, c.obs);
    }
  }
}

TEST(TabulixChains, Transcript) {
  use_cell(4, 5, 6, 90);
  const Transcript t = Drive("0 0 1\n4\n90\n90\n90\n90\n5.5\n3\n\n\n", [] { Zone_Edge_Solutions(); });
  for (const char* p : {" => Enter the angle between edge:  1 and edge  2: ", " => Enter the angle between edge:  4 and edge  1: "})
    EXPECT_EQ(Count(t.screen, p), 1) << p;
  EXPECT_GT(Count(t.screen, "    Solutions #"), 0);
  EXPECT_EQ(Count(t.log, "    List of solutions:\n"), 1);
  EXPECT_NE(t.screen.find("   1   0   0         4.000\n"), std::string::npos);
  // A pair at 60 degrees in the hexagonal face matches 120 by its supplement.
  use_cell(3, 3, 6, 120);
  const Transcript h = Drive("0 0 1\n3\n120\n120\n120\n3.5\n3\n\n\n", [] { Zone_Edge_Solutions(); });
  EXPECT_NE(h.screen.find("   60.0000        120.0000  #"), std::string::npos);
  const Transcript bad = Drive("0 0 1\nx\n\n", [] { Zone_Edge_Solutions(); });
  EXPECT_EQ(Count(bad.screen, " -> Error in nedges ... retry!\n"), 1);
}

}  // namespace tabulix_chains_test

}  // namespace tabulix
