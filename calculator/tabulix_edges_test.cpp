// Indexing the edges of a face from the measured angles between them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "tabulix_geometry.h"
#include "tabulix_test_console.h"

namespace tabulix {
namespace tabulix_edges_test {

void use_cell(float a, float b, float c, float al, float be, float ga) {
  korv::set_crystal_cell(korv::Vec3f{{a, b, c}}, korv::Vec3f{{al, be, ga}}, Current_Cell);
  Cell_Given = true;
}

TEST(TabulixEdges, RhombusOfTheHexagonalBasalFace) {
  // a = b = 3 A, gamma = 120: the basal face with edges along [100] and
  // [010] has angles 60, 120, 60, 120.  Observed 60.5, 119.5, 61 (so 119):
  // R = 100 (0.5 + 0.5 + 1 + 1) / 360 = 0.833.
  use_cell(3, 3, 5, 90, 90, 120);
  korv::Zone_Basis_Type zone;
  bool ok = false;
  korv::get_basis_from_uvw(4.0f, korv::Vec3i{{0, 0, 1}}, Current_Cell, zone, ok, "R");
  ASSERT_TRUE(ok);
  Plane_Vectors_Type list;
  Set_Plane_Vectors(zone.basis_x, zone.basis_y, 4.0f, Current_Cell, list, 'R');
  ASSERT_EQ(list.nv, 6);  // +-[100], +-[010], +-[110]: all 3 A long
  const float obs[4] = {60.5f, 119.5f, 61.0f, 119.0f};
  std::vector<Edge_Pair> pairs;
  Match_Edge_Pairs(list, obs, 4, 3.0f, false, pairs);
  Edge_Solution best;
  int equivalent = 0;
  int improvements = 0;
  const int n = Assemble_Trapezoids(list, pairs, obs, 3.0f, best, equivalent,
                                    [&](const Edge_Solution&) { ++improvements; });
  ASSERT_GT(n, 0);
  EXPECT_NEAR(best.r, 100.0f * 3.0f / 360.0f, 1e-3);
  EXPECT_EQ(improvements, 1);
  EXPECT_EQ(equivalent, n - best.number);  // every later one is as good
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(best.angle[k], k % 2 == 0 ? 60.0f : 120.0f, 1e-3);
}

TEST(TabulixEdges, RectangleIsSolved) {
  // A 4 x 5 A face (001) of an orthorhombic cell: four right angles.  The
  // pairs matching 90 degrees are recorded for each of the four observed
  // angles, so types 1 and 3 both exist.
  use_cell(4, 5, 6, 90, 90, 90);
  const Transcript t = Drive("0 0 1\n90\n90\n90\n5.5\n3\n\n\n", [] { Index_Trapezoid_Edges(); });
  EXPECT_EQ(Count(t.screen, " => NO solution!"), 0);
  EXPECT_NE(t.screen.find(" -> The best solution is that of number:   1 of R-Factor(%)=  0.000\n"), std::string::npos);
  EXPECT_EQ(Count(t.screen, "      90.000      90.000       0.000\n"), 4);
  EXPECT_EQ(Count(t.log, "      90.000      90.000       0.000\n"), 4);
  EXPECT_NE(t.log.find("\n    Basis vector-a1: ["), std::string::npos);
}

TEST(TabulixEdges, TranscriptOfTheHexagonalFace) {
  use_cell(3, 3, 5, 90, 90, 120);
  const Transcript t = Drive("0,0,1\n60.5\n\n119.5\n61\n4\n3\n\n\n", [] { Index_Trapezoid_Edges(); });
  EXPECT_NE(t.screen.find(" of R-Factor(%)=  0.833\n"), std::string::npos);
  EXPECT_NE(t.screen.find("   Sol#     1    "), std::string::npos);
  EXPECT_NE(t.screen.find("   R-factor(%)=  0.833\n"), std::string::npos);
  EXPECT_NE(t.screen.find("      60.500      60.000       0.500\n"), std::string::npos);
  EXPECT_NE(t.screen.find("     119.000     120.000      -1.000\n"), std::string::npos);
}

TEST(TabulixEdges, Refusals) {
  use_cell(4, 4, 4, 90, 90, 90);
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {{"1 1\n\n", " -> Error in the indices ... retry!"},
               {"0 0 1\n80\n100\n70\nx\n\n", " -> Error in n_max ... retry!"},
               {"0 0 0\n80\n100\n70\n6\n3\n\n", " => Problem in getting the basis in the direct plane perpendicular to [  0  0  0]*"},
               // 80, 100, 70, 110 is no face of the cube within 1 degree (0.2 raised to 1)
               {"0 0 1\n80\n100\n70\n6\n0.2\n\n", " => NO solution! ... increase tolerance?"},
               {"0 0 1\n80\n100\n70\n6\nnone\n\n", " => NO solution! ... increase tolerance?"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const Transcript t = Drive(std::string(c.script) + "\n", [] { Index_Trapezoid_Edges(); });
    EXPECT_EQ(Count(t.screen, std::string(c.message) + "\n"), 1);
  }
  Cell_Given = false;
  EXPECT_EQ(Count(Drive("\n", [] { Index_Trapezoid_Edges(); }).screen, " -> The unit cell must be given first !\n"), 1);
}

}  // namespace tabulix_edges_test

}  // namespace tabulix
