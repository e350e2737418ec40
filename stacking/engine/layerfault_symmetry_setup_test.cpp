/*
 * Runs the random generator, the sampling bounds, the threshold intensity and the integration
 * wedge on small models and compares the results with values worked out by hand. The routines take
 * their input from the global engine state and leave their output there, so a test starts from a
 * reset or a new model. The reciprocal metric has to be derived after the cell is set and before
 * bounds or wedge angles are asked for. Expected messages are read from captured standard output.
 */
#include "layerfault_symmetry_setup.h"

#include <gtest/gtest.h>

#include <cmath>

#include "layerfault_test_models.h"

namespace layerfault {
namespace layerfault_symmetry_setup_test {

constexpr double kPi = 3.14159265358979323846;

TEST(LayerfaultSymmetrySetup, SubtractiveGeneratorRestartsAndIsUniform) {
  reset_engine_state();
  int seed = -1;
  double first[5];
  for (double& v : first) v = UNIFORM_RANDOM(seed);
  EXPECT_EQ(seed, 1);
  seed = -1;
  // The seed of -1 acts on the first of these calls, which refills the table and sets the seed to
  // 1; the other four continue from there. Exact equality holds because the same arithmetic is
  // repeated.
  for (double v : first) EXPECT_EQ(UNIFORM_RANDOM(seed), v);
  // Moments of U(0, 1): mean 1/2, variance 1/12 (standard errors 0.0009, 0.0003).
  double s = 0.0, s2 = 0.0;
  const int n = 100000;
  for (int i = 0; i < n; ++i) {
    const double u = UNIFORM_RANDOM(seed);
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    s += u;
    s2 += u * u;
  }
  // The starting seed is fixed, so the outcome does not vary from run to run; 0.005 is more than
  // five of the standard errors given above.
  EXPECT_NEAR(s / n, 0.5, 0.005);
  EXPECT_NEAR(s2 / n - (s / n) * (s / n), 1.0 / 12.0, 0.002);
}

TEST(LayerfaultSymmetrySetup, SampleBoundsHalveTheWavelengthOfSmallCells) {
  struct Case {
    double a, c, lambda;
    int h, k;
    double l;
  };
  // r = 2 sin(pi/8) = 0.76537; a = 3: int(0.76537 * 3 / 1.5406) = 1, so the
  // wavelength is halved once: h = k = int(2.9806) = 2, l = int(0.76537 * 2 / 0.7703) = 1.
  const Case cases[] = {{3.0, 2.0, 1.5406, 2, 2, 1.0}, {40.0, 30.0, 1.5406, 10, 10, 10.0}};
  // A metric not set yet (all zero): the largest bounds, not an overflow.
  test::start_model(1, 1);
  engine.sym_max_angle = kPi / 4;
  // A zero metric makes the quotient infinite, which the bound cuts to 10 before the conversion to
  // an integer. Both h and k then pass 2 at once and the wavelength is not halved.
  SAMPLE_BOUNDS();
  EXPECT_EQ(engine.sym_h_bound, 10);
  EXPECT_EQ(engine.sym_l_bound, 10.0);
  for (const Case& c : cases) {
    test::start_model(1, 1);
    Engine_State& e = engine;
    e.cell_a = e.cell_b = c.a;
    e.cell_c = c.c;
    e.cell_gamma = kPi / 2;
    // Set again for each case, because SAMPLE_BOUNDS leaves lambda1 halved. The large cell needs
    // no halving: 0.76537 * 40 / 1.5406 = 19.9 and 0.76537 * 30 / 1.5406 = 14.9 are both cut to
    // 10.
    e.lambda1 = c.lambda;
    SET_RECIP_METRIC();
    e.sym_max_angle = kPi / 4;
    SAMPLE_BOUNDS();
    EXPECT_EQ(e.sym_h_bound, c.h) << c.a;
    EXPECT_EQ(e.sym_k_bound, c.k) << c.a;
    EXPECT_EQ(e.sym_l_bound, c.l) << c.a;
  }
}

TEST(LayerfaultSymmetrySetup, ThresholdOfAConstantIntensity) {
  // One layer alone: I = b^2 at every point, so the threshold is 1e-5 b^2.
  test::start_model(1, 1, 0.8);
  test::add_atom(1, 0, 0, 0);
  test::set_transition(1, 1, 1.0, 0, 0, 1);
  Engine_State& e = engine;
  e.recursive_stacking = false;
  e.explicit_stacking = true;
  e.l_cnt = 1.0f;
  e.layer_seq(1) = 1;
  e.cell_a = e.cell_b = 3.0;
  e.cell_gamma = kPi / 2;
  e.lambda1 = 1.5406;
  ASSERT_TRUE(test::prepare_model());
  // THRESH divides by n_sym_trials and not by the number of accepted points, so this value also
  // shows that every trial found a point within the angle.
  EXPECT_NEAR(e.sym_min_intensity, 1e-5 * 0.64, 1e-18);
  EXPECT_EQ(e.lambda1, 1.5406);  // halved for the sampling, restored
}

TEST(LayerfaultSymmetrySetup, FailedThresholdRestoresTheWavelength) {
  // c = 0.5 Angstrom: sym_l_bound = 0, every point has l = 0, where the undamped
  // recursion T = 1 is singular.
  test::start_model(1, 1);
  test::add_atom(1, 0, 0, 0);
  test::set_transition(1, 1, 1.0, 0, 0, 1);
  Engine_State& e = engine;
  e.cell_a = e.cell_b = 3.0;
  // After one halving of the wavelength the l bound is int(0.76537 * 0.5 / 0.7703) = int(0.497) =
  // 0.
  e.cell_c = 0.5;
  e.cell_gamma = kPi / 2;
  e.lambda1 = 1.5406;
  ASSERT_TRUE(GET_G());
  SET_RECIP_METRIC();
  SET_LAYER_FACTORS();
  e.alpha_factor(1, 1) = 1.0;
  SCALE_ATOM_COORDS();
  bool ok = true;
  testing::internal::CaptureStdout();
  OPTIMZ(ok);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(ok);
  EXPECT_NE(out.find(" ERROR in intensity calculation in THRESH\n"), std::string::npos) << out;
  // The error return of THRESH has to restore the wavelength as well; without that, 0.7703 would
  // remain here.
  EXPECT_EQ(e.lambda1, 1.5406);
}

TEST(LayerfaultSymmetrySetup, WedgesOfThePointGroups) {
  struct Case {
    int code;
    double gamma_deg;
    bool mirror_hl, mirror_kl;
    double angle1, angle2, count, weight;
    bool rotation, l_mirror;
    int code_after;
    double lo_h, lo_k, hi_h, hi_k;  // rows (h, k) bounding the wedge
  };
  // Angles come from atan2 and lie between -pi and pi. With only mirror_kl set, the wedge runs
  // from row (0, 1) to row (0, -1), so its upper angle, -pi/2, is numerically below the lower one.
  const Case cases[] = {
      {1, 120, false, false, -kPi, kPi, 1, 1, true, false, 1, 1, 0, 1, 0},
      {2, 90, false, false, 0, kPi, 2, 1, true, true, 2, 1, 0, -1, 0},
      {3, 90, true, false, 0, kPi, 2, 0.5, false, false, 3, 1, 0, -1, 0},
      {3, 90, false, true, kPi / 2, -kPi / 2, 2, 0.5, false, false, 3, 0, 1, 0, -1},
      {3, 90, true, true, -kPi, kPi, 1, 1, true, false, 1, 1, 0, 1, 0},
      {4, 90, false, false, 0, kPi / 2, 4, 0.5, false, true, 4, 1, 0, 0, 1},
      {5, 120, false, false, 0, 2 * kPi / 3, 3, 1, true, false, 5, 1, 0, -1, 1},  // (-1, 1) at 120 degrees
      {6, 120, false, false, 0, kPi / 3, 6, 0.5, false, false, 6, 1, 0, 0, 1},   // b* at 60 degrees from a*
      {8, 90, false, false, 0, kPi / 4, 8, 0.5, false, true, 8, 1, 0, 1, 1},     // (1, 1) at 45 degrees
      {10, 120, false, false, 0, kPi / 6, 12, 0.5, false, true, 10, 1, 0, 1, 1}, // (1, 1) at 30 degrees
      {11, 120, false, false, -kPi, kPi, 1, 1, true, false, 11, 1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    test::start_model(1, 1);
    Engine_State& e = engine;
    e.cell_gamma = c.gamma_deg * e.deg2rad;
    // row_angle works from the metric and not from cell_gamma, so the new angle must reach the
    // metric first. The 45 and 30 degrees of row (1, 1) also depend on equal a and b.
    SET_RECIP_METRIC();
    e.symmetry_code = c.code;
    e.mirror_hl = c.mirror_hl;
    e.mirror_kl = c.mirror_kl;
    e.symmetry_tested = true;  // the wedge after the symmetry step
    testing::internal::CaptureStdout();
    SET_WEDGE();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NEAR(e.wedge_phi_min, c.angle1, 1e-12) << c.code;
    EXPECT_NEAR(e.wedge_phi_max, c.angle2, 1e-12) << c.code;
    EXPECT_EQ(e.wedge_factor, c.count) << c.code;
    EXPECT_EQ(e.edge_factor, c.weight) << c.code;
    EXPECT_EQ(e.skip_upper_edge, c.rotation) << c.code;
    EXPECT_EQ(e.l_mirror, c.l_mirror) << c.code;
    EXPECT_EQ(e.symmetry_code, c.code_after) << c.code;
    EXPECT_EQ(e.wedge_lo_h, c.lo_h) << c.code;
    EXPECT_EQ(e.wedge_lo_k, c.lo_k) << c.code;
    EXPECT_EQ(e.wedge_hi_h, c.hi_h) << c.code;
    EXPECT_EQ(e.wedge_hi_k, c.hi_k) << c.code;
    // Of these cases only code 3 with both mirrors set changes its code: equal flags single out no
    // mirror to bound the half plane, so SET_WEDGE falls back to -1.
    if (c.code_after != c.code) {
      EXPECT_EQ(e.point_group, "-1          ");
      EXPECT_EQ(out, " => Plyscat is confused about vertical mirrors.\n  => To be safe, symmetry is being set to -1\n");
    }
  }
}

}  // namespace layerfault_symmetry_setup_test

}  // namespace layerfault
