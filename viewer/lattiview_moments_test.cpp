#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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
  // The head: lattice, k, and each operator with its magnetic operator in
  // fields of 80 characters.
  const std::string head = " Magnetic lattice type : P\n \n Magnetic k-vectors :\n   0.500   0.000   0.000\n \n"
                           " Symmetry operations :\nSYMM x,y,z" + std::string(75, ' ') + "\nu,v,w,0.0" +
                           std::string(71, ' ') + "\n \nAtom : Fe1       Fe\n";
  EXPECT_EQ(out.substr(0, head.size()), head);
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

// Mn on 4b of P n m a (site symmetry -1): the eight operators put it on
// four positions, each twice.  Every one of the eight orbit atoms is
// listed, in each of the cells of the box that hold its position (3 each:
// 12 Mn of the box, 24 entries as each is listed twice), with the A-type
// signs: +3.541 along a at y = 0, -3.541 at y = 1/2.
TEST(LattiviewMoments, EveryOrbitAtomIsListed) {
  Scene s;
  Read_LVS_Text(s,
                "CELL 5.7329 7.6742 5.5357 90 90 90\nBOX -0.15 1.15 -0.15 1.15 -0.15 1.15\n{\nLATTICE P\nK 0 0 0\n"
                "SYMM x,y,z\nMSYM u,v,w,0.0\nSYMM -x+1/2,-y,z+1/2\nMSYM u,v,-w,0.0\nSYMM -x,y+1/2,-z\nMSYM -u,v,-w,0.0\n"
                "SYMM x+1/2,-y+1/2,-z+1/2\nMSYM -u,v,w,0.0\nSYMM -x,-y,-z\nMSYM u,v,w,0.0\n"
                "SYMM x+1/2,y,-z+1/2\nMSYM u,v,-w,0.0\nSYMM x,-y+1/2,z\nMSYM -u,v,-w,0.0\n"
                "SYMM -x+1/2,y+1/2,z+1/2\nMSYM -u,v,w,0.0\nMATOM Mn Mn 0 0 0.5 SCALE 1.0 GROUP\n"
                "SKP 1 1 3.541 0 0 0 0 0 0\n}\n",
                "lamno32.lvs");
  std::string out;
  List_Magnetic_Moments(s, out);
  std::istringstream in(out);
  int positions = 0, entries = 0, right = 0, wrong = 0;
  float y = 0;
  bool atoms = false;  // past the symmetry, in the atom's table
  for (std::string line; std::getline(in, line);) {
    float a = 0, b = 0, c = 0, m = 0;
    atoms = atoms || line.rfind("Atom :", 0) == 0;
    if (!atoms) continue;
    if (line.find(",") != std::string::npos && line.find(')') != std::string::npos) ++entries;
    else if (std::sscanf(line.c_str(), "%f %f %f %f", &a, &b, &c, &m) == 4 && line.size() > 80) {
      if (std::fabs(m - 3.541f) < 2e-3f && std::fabs(b) < 1e-3f && std::fabs(c) < 1e-3f) (a > 0) == (y < 0.25f) ? ++right : ++wrong;
    } else if (std::sscanf(line.c_str(), "%f %f %f", &a, &b, &c) == 3 && line.size() < 30) {
      ++positions;
      y = b;
    }
  }
  EXPECT_EQ(positions, 8) << out;
  EXPECT_EQ(entries, 24) << out;
  EXPECT_EQ(right, 24) << out;  // 3.541 along a, signed as the A-type order has it
  EXPECT_EQ(wrong, 0);
}

}  // namespace lattiview_moments_test
