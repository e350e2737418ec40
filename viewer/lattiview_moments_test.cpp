#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "lattiview_lvs.h"
#include "lattiview_moments.h"

namespace lattiview_moments_test {

using namespace lattiview;

Moment_Term term(float sx, float sy, float sz) {
  Moment_Term t;
  t.S = {std::complex<float>(sx, 0), std::complex<float>(sy, 0), std::complex<float>(sz, 0)};
  t.colour = {1, 0, 0, 1};
  return t;
}

TEST(LattiviewMoments, CentredOrbitAndStoredPosition) {
  Scene s;
  Set_Magnetic_Symmetry(s, "C", {Vec3f{{0.5f, 0, 0}}}, {"x,y,z", "-x,-y,z"}, {{"u,v,w,0.0"}, {"-u,-v,w,0.0"}}, 1);
  Add_Moment_Set(s, "Fe1", "Fe", Vec3f{{1.2f, -0.3f, 0.5f}}, {term(1, 2, 3)}, 1.0f, false, false);
  const Moment_Set& m = s.moments[0];
  EXPECT_NEAR(m.position(1), 0.2f, 1e-6);
  EXPECT_NEAR(m.position(2), 0.7f, 1e-6);
  ASSERT_EQ(m.n_orbit(), 4);
  const float want[4][3] = {{0.2f, 0.7f, 0.5f}, {0.8f, 0.3f, 0.5f}, {0.7f, 0.2f, 0.5f}, {0.3f, 0.8f, 0.5f}};
  for (int o = 1; o <= 4; ++o)
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(m.orbit(i, o), want[o - 1][i - 1], 1e-5) << o;
  // The phase grows by k.(p' - p) = 0.5 * (-1) turns.
  EXPECT_NEAR(m.terms[0].phase, -0.5f, 1e-6);
  // Operator 2 turns S into (-1, -2, 3).
  EXPECT_NEAR(std::abs(m.terms[0].orbit_coefficients(1, 2)), 1.0f, 1e-5);
  EXPECT_EQ(m.list_count, 1);
  Moment_Set_Options o;
  o.envelope = true;
  o.envelope_edge = true;
  Add_Moment_Set(s, "Fe2", "Fe", Vec3f{{0, 0, 0}}, {term(1, 0, 0)}, 1.0f, false, true, o);
  EXPECT_EQ(s.moments[1].list_count, 9);
  EXPECT_FLOAT_EQ(s.moments[1].envelope_colour[3], 0.5f);
}

// k = 0 gives the same moment in every cell; k = (1/2, 0, 0) alternates
// its sign with n1.
TEST(LattiviewMoments, PropagationVectorSigns) {
  for (float kx : {0.0f, 0.5f}) {
    Scene s;
    Set_Magnetic_Symmetry(s, "P", {Vec3f{{kx, 0, 0}}}, {"x,y,z"}, {{"u,v,w,0.0"}}, 1);
    Add_Moment_Set(s, "Fe1", "Fe", Vec3f{{0, 0, 0}}, {term(0, 0, 2)}, 1.0f, false, false);
    for (int n1 = -1; n1 <= 2; ++n1) {
      Vec3f m = Term_Moment(s, s.moments[0].terms[0], 1, korv::Vec3i{{n1, 0, 0}});
      float want = kx == 0 ? 2.0f : (n1 % 2 == 0 ? 2.0f : -2.0f);
      EXPECT_NEAR(m(3), want, 1e-5) << kx << " " << n1;
    }
  }
}

TEST(LattiviewMoments, ListingAndVectors) {
  Scene s;
  std::string out;
  List_Magnetic_Moments(s, out);
  EXPECT_EQ(out, "No moments found\n");
  Read_LVS_Text(s,
                "CELL 4 4 4 90 90 90\n{\nLATTICE P\nK 0.5 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Fe1 Fe 0 0 0\n"
                "SKP 1 1 0 0 2 0 0 0 0\n}\n",
                "m.lvs");
  out.clear();
  List_Magnetic_Moments(s, out);
  // Default box -0.15 ... 1.15: cells 0 and 1 along each axis hold the atom.
  size_t cells = 0, pos = 0;
  while ((pos = out.find("Translation", pos)) != std::string::npos) ++pos;
  pos = 0;
  while ((pos = out.find(")\n", pos)) != std::string::npos) ++cells, ++pos;
  EXPECT_EQ(cells, 8u);
  EXPECT_NE(out.find("(   1,   0,   0)"), std::string::npos);
  EXPECT_NE(out.find("   -2.000    2.000"), std::string::npos);  // m(c) = -2 at n1 = 1, Mtot 2
  Add_K_Vector(s, Vec3f{{0, 0, 0.5f}});
  EXPECT_EQ(s.magnetic.kvectors.size(), 2u);
  Replace_K_Vector(s, 0, Vec3f{{1, 1, 1}});
  EXPECT_FLOAT_EQ(s.magnetic.kvectors[0](1), 0.5f);
  Delete_K_Vector(s, 1);
  Delete_K_Vector(s, 1);
  EXPECT_TRUE(s.magnetic.kvectors.empty());
}

}  // namespace lattiview_moments_test
