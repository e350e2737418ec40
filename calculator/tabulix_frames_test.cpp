// Basis change of the current cell and the frame of Euler angles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "korv_crystal_metrics.h"
#include "tabulix_geometry.h"
#include "tabulix_test_console.h"

namespace tabulix {
namespace tabulix_frames_test {

// Sets the global cell and its flag; a test that needs no cell clears the flag itself afterwards.
void use_cube(float a) {
  korv::set_crystal_cell(korv::Vec3f{{a, a, a}}, korv::Vec3f{{90, 90, 90}}, Current_Cell);
  Cell_Given = true;
}

TEST(TabulixFrames, BasisChange) {
  // 4 A cube, a' = 2a + b: |a'| = 4 sqrt(5) = 8.94427; b' = c, c' = -b.
  use_cube(4.0f);
  // A copy, to show at the end of each pass that the option only reports the new cell and leaves
  // the current one alone.
  const korv::Cell_Type before = Current_Cell;
  // Upper case and leading blanks must be accepted and echoed in the one normal form, "2a+b,c,-b".
  for (const char* typed : {"2a+b,c,-b", "2A+B,C,-B", "  2a+b,c,-b"}) {
    SCOPED_TRACE(typed);
    const Transcript t = Drive(std::string(typed) + "\n\n\n", [] { Basis_Change_Cell(); });
    for (const std::string* s : {&t.screen, &t.log}) {
      // Each row holds one new axis in terms of a, b, c: the first row 2 1 0 is a' = 2a + b.
      EXPECT_NE(s->find(" => Matrix corresponding to trasformation: 2a+b,c,-b\n"
                        "           2.00000  1.00000  0.00000\n"
                        "           0.00000  0.00000  1.00000\n"
                        "           0.00000 -1.00000  0.00000\n"),
                std::string::npos);
      EXPECT_NE(s->find(" => New metric information <="), std::string::npos);
      EXPECT_NE(s->find("a =       8.9443      b =       4.0000      c =       4.0000"), std::string::npos);
      // alpha lies between b' = c and c' = -b, hence 90. beta would not serve for this check: a'
      // has a part along b, so its cosine is -1/sqrt(5) and it is about 116.57 degrees.
      EXPECT_NE(s->find("alpha =       90.000"), std::string::npos);
    }
    EXPECT_EQ(Current_Cell, before);
  }
}

TEST(TabulixFrames, BasisChangeRefusals) {
  use_cube(4.0f);
  // The third axis repeats the first, so the determinant and the new volume are 0: the symbol can
  // be read, but no cell comes of it.
  const Transcript singular = Drive("a,b,a\n\n\n", [] { Basis_Change_Cell(); });
  EXPECT_EQ(Count(singular.screen, "Bad cell parameters"), 1);
  EXPECT_EQ(Count(singular.screen, "New metric information"), 0);
  // Here the symbol itself is refused, with a naming the same axis twice in one component, and
  // nothing reaches the log.
  const Transcript bad = Drive("a+a,b,c\n\n\n", [] { Basis_Change_Cell(); });
  EXPECT_EQ(Count(bad.screen, " =>  The provided symbol is illegal: "), 1);
  EXPECT_EQ(bad.log, "");
  const Transcript blank = Drive("\n", [] { Basis_Change_Cell(); });
  EXPECT_EQ(blank.log, "");
  Cell_Given = false;
  const Transcript none = Drive("\n", [] { Basis_Change_Cell(); });
  // The title is printed even without a cell; the refusal follows it.
  EXPECT_EQ(Count(none.screen, "     Basis change matrix => get new unit cell parameters\n"), 1);
  EXPECT_EQ(Count(none.screen, " -> The unit cell must be given first !\n"), 1);
}

// u, v and w are the images of the x, y and z axes under the three rotations. For 90, 90, 90, x
// goes to y by chi, stays there under theta, and goes to -x by phi, which is the expected u.
TEST(TabulixFrames, EulerFrames) {
  // Rotations about fixed axes: Rz(chi) first, then Ry(theta), then Rz(phi).
  struct Case {
    float chi, phi, theta;
    float u[3], v[3], w[3];
  } cases[] = {{0, 0, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
               {90, 0, 0, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
               {0, 0, 90, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
               {0, 90, 0, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
               {90, 90, 90, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chi << " " << c.phi << " " << c.theta);
    korv::Vec3f u, v, w;
    // The arguments come as chi, phi, theta, which is not the order in which the rotations are
    // applied.
    Euler_Frame(c.chi, c.phi, c.theta, u, v, w);
    for (int i = 0; i < 3; ++i) {
      // Vec3f counts its components from 1, the table of the case from 0.
      EXPECT_NEAR(u(i + 1), c.u[i], 1e-6);
      EXPECT_NEAR(v(i + 1), c.v[i], 1e-6);
      EXPECT_NEAR(w(i + 1), c.w[i], 1e-6);
    }
  }
}

TEST(TabulixFrames, EulerAnglesWithDirections) {
  use_cube(4.0f);
  // Zero angles: [1 0 0] lies along u; (1 1 0)* at 45 degrees to u and v.
  const Transcript t = Drive("0 0 0\n1 0 0\n1 1 0\n\n\n", [] { Euler_Frame_Angles(); });
  for (const std::string* s : {&t.screen, &t.log}) {
    EXPECT_NE(s->find(" => u =(   1.00000   0.00000   0.00000)\n"), std::string::npos);
    EXPECT_NE(s->find(" => The angles of the direction [   1.00000   0.00000   0.00000] with vectors u,v & w are:\n"
                      "    Angle(u,h) =   0.00000 Complementary: 180.00000\n"
                      "    Angle(v,h) =  90.00000 Complementary:  90.00000\n"
                      "    Angle(w,h) =  90.00000 Complementary:  90.00000\n"),
              std::string::npos);
    // The "]*" picks out the reciprocal vector's block, since the direct one is printed with a
    // plain "]".
    EXPECT_NE(s->find("]* with vectors u,v & w are:\n    Angle(u,h) =  45.00000 Complementary: 135.00000\n"),
              std::string::npos);
  }
  // Two numbers where three angles are needed.
  const Transcript bad = Drive("0 0\n\n", [] { Euler_Frame_Angles(); });
  EXPECT_EQ(Count(bad.screen, " -> Error in the angles ... retry!\n"), 1);
  const Transcript comp = Drive("0 0 0\n1 x 0\n\n", [] { Euler_Frame_Angles(); });
  EXPECT_EQ(Count(comp.screen, " -> Error in the components ... retry!\n"), 1);
  // Two prompts for the components: after the refusal only the vector is asked for again, and the
  // angles typed before are kept.
  EXPECT_EQ(Count(comp.screen, " => Enter the components of a direct space vector (<cr> for exit): "), 2);
  // A direction of length 0 has no angles: the components are asked for
  // again, in direct and in reciprocal space, and nothing is logged of it.
  const Transcript zero = Drive("0 0 0\n0 0 0\n\n1 0 0\n0 0 0\n\n\n", [] { Euler_Frame_Angles(); });
  EXPECT_EQ(Count(zero.screen, " -> Error in the components ... retry! (a vector of length 0 has no direction)\n"), 2);
  // One prompt for the zero vector and one for 1 0 0. The empty line between them in the script
  // does not count as an exit from the direct vectors, or 1 0 0 would not be read as one.
  EXPECT_EQ(Count(zero.screen, " => Enter the components of a direct space vector (<cr> for exit): "), 2);
  EXPECT_EQ(Count(zero.screen, " => Enter the components of a reciprocal space vector (<cr> for exit): "), 2);
  // Only 1 0 0 yields angles, so a single block appears although three vectors were typed.
  EXPECT_EQ(Count(zero.screen, "    Angle(u,h) ="), 1) << zero.screen;
  EXPECT_EQ(Count(zero.log, "    Angle(u,h) ="), 1) << zero.log;
  EXPECT_EQ(zero.log.find("[   0.00000   0.00000   0.00000]"), std::string::npos) << zero.log;
  Cell_Given = false;
  const Transcript none = Drive("\n", [] { Euler_Frame_Angles(); });
  EXPECT_EQ(Count(none.screen, " -> The unit cell must be given first !\n"), 1);
}

}  // namespace tabulix_frames_test

}  // namespace tabulix
