/*
 * Checks the quaternion routines and the elevation angle against rotations worked by hand, then
 * against scipy when python3 has it. The hand cases cover conversion both ways, rounding past +-1,
 * the matrix layout and the order of products. The scipy case writes one Python script for all its
 * rotations, runs it once and compares the numbers in the order they were printed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "lattiview_test_oracle.h"
#include "lattiview_vectors.h"

namespace lattiview_vectors_test {

using namespace lattiview;

TEST(LattiviewQuaternion, AxisAngleCases) {
  // The first axis has length 2 and must be normalised: half of 90 degrees gives cos 45 = 0.7071
  // and sin 45 * 2 / 2 = 0.7071. The zero axis gives the identity whatever its angle.
  struct Case {
    float angle;
    Vec3f axis;
    Quaternion want;
  } cases[] = {
      {90, Vec3f{{0, 0, 2}}, Quaternion{{0.70710678f, 0, 0, 0.70710678f}}},
      {30, Vec3f{{0, 0, 0}}, Quaternion{{1, 0, 0, 0}}},
      {180, Vec3f{{1, 0, 0}}, Quaternion{{0, 1, 0, 0}}},
      {90, Vec3f{{0, 1, 0}}, Quaternion{{0.70710678f, 0, 0.70710678f, 0}}},
  };
  for (const auto& c : cases) {
    Quaternion q = Quaternion_From_Axis_Angle(c.angle, c.axis);
    for (int i = 1; i <= 4; ++i) EXPECT_NEAR(q(i), c.want(i), 1e-6) << c.angle;
  }
  float a;
  Vec3f ax;
  Quaternion_To_Axis_Angle(Quaternion{{0.70710678f, 0, 0, 0.70710678f}}, a, ax);
  EXPECT_NEAR(a, 90, 1e-3);
  EXPECT_NEAR(ax(3), 1, 1e-5);
  Quaternion_To_Axis_Angle(Quaternion{{0, 1, 0, 0}}, a, ax);
  EXPECT_NEAR(a, 180, 1e-3);
  EXPECT_NEAR(ax(1), 1, 1e-5);
  Quaternion_To_Axis_Angle(Quaternion{{1, 0, 0, 0}}, a, ax);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(ax(1) + ax(2) + ax(3), 0);
}

// Rounding that pushes w above 1 gives angle 0, not NaN.
TEST(LattiviewQuaternion, ArcCosineClamped) {
  float a;
  Vec3f ax;
  Quaternion_To_Axis_Angle(Quaternion{{1.0000002f, 0, 0, 0}}, a, ax);
  EXPECT_EQ(a, 0.0f);
  // Clamped to -1, the arc cosine is 180 degrees and the angle twice that.
  Quaternion_To_Axis_Angle(Quaternion{{-1.0000002f, 0, 0, 0}}, a, ax);
  EXPECT_NEAR(a, 360.0f, 1e-3);
  Vec3f s = Spherical_Angles(Vec3f{{0, 0, 1.0f}});
  EXPECT_FALSE(std::isnan(s(3)));
  EXPECT_NEAR(s(3), 90, 1e-4);
}

TEST(LattiviewQuaternion, QuarterTurnMatrixAndRotation) {
  float m[16];
  Quaternion_To_Matrix(Quaternion{{0.70710678f, 0, 0, 0.70710678f}}, m);
  // A quarter turn about z takes x to y and y to -x; these images are the first two columns,
  // stored from m[0] and m[4].
  const float col1[4] = {0, 1, 0, 0}, col2[4] = {-1, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(m[i], col1[i], 1e-6);
    EXPECT_NEAR(m[4 + i], col2[i], 1e-6);
  }
  Vec3f v = Quaternion_Rotate_Vector(Quaternion{{0.70710678f, 0, 0, 0.70710678f}}, Vec3f{{1, 0, 0}});
  EXPECT_NEAR(v(2), 1, 1e-6);
  Quaternion p = Quaternion_From_Axis_Angle(90, Vec3f{{1, 0, 0}}), q = Quaternion_From_Axis_Angle(90, Vec3f{{0, 1, 0}});
  Quaternion pq = Quaternion_Product(p, q), qp = Quaternion_Product(q, p);
  // Products do not commute: pq(4) is 0.5 and qp(4) is -0.5.
  EXPECT_GT(std::fabs(pq(4) - qp(4)), 0.1f);
}

// Matrices and products of random rotations against scipy's Rotation.
TEST(LattiviewQuaternion, AgainstScipyRotation) {
  if (!lattiview_test_oracle::have_module("scipy")) GTEST_SKIP() << "scipy not installed for /usr/bin/python3";
  // The fixed seed repeats the same rotations on each run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1, 1), ang(-180, 180);
  std::vector<Quaternion> ps, qs;
  std::ostringstream py;
  py << "from scipy.spatial.transform import Rotation as R\n";
  for (int k = 0; k < 6; ++k) {
    // Axis, then angle, each drawn in a statement of its own: every
    // compiler draws the same rotations.
    const Vec3f pu{{u(rng), u(rng), u(rng)}};
    const float pa = ang(rng);
    const Vec3f qu{{u(rng), u(rng), u(rng)}};
    const float qa = ang(rng);
    Quaternion p = Quaternion_From_Axis_Angle(pa, pu);
    Quaternion q = Quaternion_From_Axis_Angle(qa, qu);
    ps.push_back(p), qs.push_back(q);
    // scipy takes the scalar part last, so component 1 is written at the end.
    py << "p=R.from_quat([" << p(2) << "," << p(3) << "," << p(4) << "," << p(1) << "])\n";
    py << "q=R.from_quat([" << q(2) << "," << q(3) << "," << q(4) << "," << q(1) << "])\n";
    // The column index j runs outermost, which gives the column-major order of
    // Quaternion_To_Matrix.
    py << "m=(p*q).as_matrix()\nprint(' '.join(repr(float(m[i][j])) for j in range(3) for i in range(3)))\n";
  }
  auto want = lattiview_test_oracle::run_numbers(py.str(), "rotation");
  // Six pairs with nine matrix elements each; a short output stops here, before it is indexed.
  ASSERT_EQ(want.size(), 6u * 9u);
  for (int k = 0; k < 6; ++k) {
    float m[16];
    Quaternion_To_Matrix(Quaternion_Product(ps[static_cast<size_t>(k)], qs[static_cast<size_t>(k)]), m);
    // Only the 3x3 part is compared: for k = 1, j = 2, i = 0, m[8] is held against want[15].
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[4 * j + i], want[static_cast<size_t>(9 * k + 3 * j + i)], 2e-5);
  }
}

}  // namespace lattiview_vectors_test
