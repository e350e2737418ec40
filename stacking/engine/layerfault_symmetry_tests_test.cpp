#include "layerfault_symmetry_tests.h"
#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "korv_io_format.h"
#include "layerfault_symmetry_setup.h"
#include "layerfault_test_models.h"

namespace layerfault {
namespace layerfault_symmetry_tests_test {

struct Model {
  const char* what;
  double gamma_deg, a, b;
  std::vector<std::array<double, 3>> atoms;
  bool random_shift;  // Hendricks-Teller shifts (0, 0, 1) or (1/3, 2/3, 1)
  int code;
};

void build(const Model& m) {
  test::start_model(m.random_shift ? 2 : 1, 1);
  Engine_State& e = engine;
  e.cell_a = m.a;
  e.cell_b = m.b;
  e.cell_gamma = m.gamma_deg * e.deg2rad;
  e.sym_tolerance = 0.01;
  for (const auto& p : m.atoms) test::add_atom(1, p[0], p[1], p[2]);
  if (m.random_shift) {
    for (int i = 1; i <= 2; ++i) {
      test::set_transition(i, 1, 0.5, 0, 0, 1);
      test::set_transition(i, 2, 0.5, 1.0 / 3.0, 2.0 / 3.0, 1);
    }
  } else {
    test::set_transition(1, 1, 1.0, 0, 0, 1);
  }
  testing::internal::CaptureStdout();
  ASSERT_TRUE(test::prepare_model());
  testing::internal::GetCapturedStdout();
}

// Point groups known from the structure: one atom on a hexagonal net stacked
// straight up is 6/mmm; random (0, 0) / (1/3, 2/3) shifts keep the 3-fold
// axis and both mirrors of the rhombohedral stacking (-3m); any single atom
// on an oblique net is centrosymmetric (2/m about c*); two atoms in a general
// relative position leave only the inversion (-1).
TEST(LayerfaultSymmetryTests, PointGroupsOfKnownStructures) {
  const Model models[] = {
      {"hexagonal net", 120, 2.5, 2.5, {{0, 0, 0}}, false, 10},
      {"random shifts", 120, 2.5, 2.5, {{0, 0, 0}}, true, 6},
      {"oblique net", 100, 3.0, 4.0, {{0, 0, 0}}, false, 2},
      {"general pair", 90, 3.0, 4.0, {{0, 0, 0}, {0.1, 0.27, 0.3}}, false, 1},
      {"square net", 90, 3.0, 3.0, {{0, 0, 0}}, false, 8},
  };
  for (const Model& m : models) {
    build(m);
    bool ok = true;
    testing::internal::CaptureStdout();
    const int code = GET_SYM(ok);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ok) << m.what;
    EXPECT_EQ(code, m.code) << m.what << " found " << engine.point_group;
  }
}

TEST(LayerfaultSymmetryTests, CheckReportsTheFitOrReEvaluates) {
  build({"hexagonal net", 120, 2.5, 2.5, {{0, 0, 0}}, false, 10});
  Engine_State& e = engine;
  e.symmetry_code = 10;
  e.point_group = "6/MMM       ";
  bool ok = true;
  testing::internal::CaptureStdout();
  CHK_SYM(ok);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ok);
  EXPECT_EQ(out, " => The diffraction data fits the point group symmetry '6/MMM'\n"
                 "   with a tolerance better than one part in a million.\n");
  // MMM asked of a hexagonal cell: the angle is refused, the group evaluated.
  e.symmetry_code = 4;
  e.point_group = "MMM         ";
  testing::internal::CaptureStdout();
  CHK_SYM(ok);
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("The cell angle of120.000 degrees,\n is inconsistent with point group symmetry 'MMM'\n"
                     "Re-evaluating diffraction symmetry\nDiffraction point symmetry is found to be '6/MMM'\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(e.symmetry_code, 10);
  // The wedge follows the result.
  SET_WEDGE();
  EXPECT_EQ(e.wedge_factor, 12.0);
}

TEST(LayerfaultSymmetryTests, NoTrialsOrNoUsableReflections) {
  build({"hexagonal net", 120, 2.5, 2.5, {{0, 0, 0}}, false, 10});
  Engine_State& e = engine;
  e.n_sym_trials = 0;
  bool ok = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(GET_SYM(ok), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(e.point_group, "-1          ");
  // l drawn in (0.01, sym_l_bound]: with sym_l_bound = 0 no reflection can be drawn,
  // and the test ends instead of drawing for ever.
  e.n_sym_trials = 25;
  e.sym_l_bound = 0.0;
  int seed = -1;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(TST_ROT(2, seed, ok));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ok);
  EXPECT_NE(out.find(" => WARNING: no reflection within the sampling range"), std::string::npos) << out;
}

// Asked to evaluate, after the stacking set-up: the group of the structure,
// and its wedge.
TEST(LayerfaultSymmetryTests, TheSymmetryStepOfARun) {
  build({"hexagonal net", 120, 2.5, 2.5, {{0, 0, 0}}, false, 10});
  Engine_State& e = engine;
  e.symmetry_code = -1;
  bool ok = true;
  testing::internal::CaptureStdout();
  SYMMETRY_STEP(ok);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ok);
  // The group in its 12 characters, then the tolerance the search used.
  ASSERT_GT(e.sym_tolerance, 0.0);
  EXPECT_EQ(out, " => Diffraction point symmetry is 6/MMM       \n" +
                     korv::io::fmt("(a,i6)", "    to within a tolerance of one part in ",
                                   static_cast<int>(std::lround(1.0 / e.sym_tolerance))) +
                     "\n");
  EXPECT_EQ(e.symmetry_code, 10);
  EXPECT_EQ(e.wedge_factor, 12.0);
  EXPECT_TRUE(e.l_mirror);
  EXPECT_NEAR(e.wedge_phi_max, engine.pi / 6, 1e-12);
}

}  // namespace layerfault_symmetry_tests_test

}  // namespace layerfault
