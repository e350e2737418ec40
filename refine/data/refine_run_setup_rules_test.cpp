// Rules of the run set-up as tables: the radiation index, the grid of a
// calculated pattern and the calculation mode of a pattern.
#include <gtest/gtest.h>

#include <vector>

#include "refine_dimensions.h"
#include "refine_corrections.h"
#include "refine_job_model.h"
#include "refine_run_setup.h"


namespace refine_run_setup_rules_test {
using namespace refine;

// Rules as tables.
TEST(RunSetupRules, RadiationIndexFromTheFirstWavelength) {
  struct Case {
    float lambda;
    int index;
  };
  // K-alpha1: Cr 2.28962, Fe 1.93597, Cu 1.54051, Mo 0.70926, Ag 0.55936 A.
  for (const Case c : {Case{1.5406f, 3}, {0.5594f, 5}, {2.3f, 1}, {1.9360f, 2}, {0.7093f, 4}, {0.3f, 5}})
    EXPECT_EQ(Radiation_Index_Of(c.lambda), c.index) << c.lambda;
}

TEST(RunSetupRules, GridOfACalculatedPattern) {
  struct Case {
    float thmin, step, thmax;
    int n;
  };
  // (20 - 10)/0.05 + 1 = 201; (130.04 - 15)/0.02 + 1 = 5753; (167.75 - 3)/0.05 + 1 = 3296.
  // A last angle below the first: (9.99 - 10)/0.05 + 1.5 = 1.3 gives 1 point,
  // (9.97 - 10)/0.05 + 1.5 = 0.9 none, (5 - 10)/0.05 + 1.5 = -98.5 none.
  // A negative step runs down: (10 - 20)/-0.05 + 1.5 = 201.5 gives 201, and
  // (20 - 10)/-0.05 + 1.5 = -198.5 none.  A step of 0 gives one point where
  // the last angle is the first, none otherwise.
  for (const Case c : {Case{10.0f, 0.05f, 20.0f, 201}, {15.0f, 0.02f, 130.04f, 5753}, {3.0f, 0.05f, 167.75f, 3296},
                       {10.0f, 0.05f, 9.99f, 1}, {10.0f, 0.05f, 9.97f, 0}, {10.0f, 0.05f, 5.0f, 0},
                       {20.0f, -0.05f, 10.0f, 201}, {10.0f, -0.05f, 20.0f, 0}, {10.0f, 0.0f, 10.0f, 1},
                       {10.0f, 0.0f, 20.0f, 0}})
    EXPECT_EQ(Grid_Points(c.thmin, c.step, c.thmax), c.n) << c.thmax;
}

// Calculation modes of one 2-theta pattern from its phases.
TEST(RunSetupRules, CalculationModeFromThePhases) {
  struct Phase_Case {
    int jbt, jtyp, npr, size_model;
  };
  struct Case {
    std::vector<Phase_Case> phases;
    bool opt;
    int mode;
    int lean = 0;  // the lean routines' mode without the optimisations
  };
  const Case cases[] = {
      {{{0, 0, 5, 0}}, true, 5},                 // X-ray crystal phase, pseudo-Voigt: CM_XRAYS
      {{{0, 0, 7, 0}}, true, 15},                // with TCH: PV_XRAYS
      {{{0, 0, 5, 17}}, true, 0},                // size model: phase mode 6
      {{{0, 0, 7, 17}}, true, 10},               //   and with TCH
      {{{0, 1, 7, 0}}, true, 11},                // neutron: PV_NEUTRONS_N
      {{{0, 0, 5, 0}, {1, 0, 5, 0}}, true, 0},   // a magnetic phase: modes 5 and 2
      {{{0, 0, 7, 0}, {1, 1, 7, 0}}, true, 10},
      {{{0, 0, 7, 0}}, false, 0, 10},            // no optimisation: the profile's lean routines all the same
      {{{0, 1, 7, 0}}, false, 0, 10},
      {{{0, 0, 7, 17}}, false, 0, 10},
      {{{0, 0, 5, 0}}, false, 0, 0},             //   but not those of the routine modes (their
      {{{0, 1, 5, 0}}, false, 0, 0},             //   derivatives take classes of their own)
      {{{0, 0, 5, 17}}, false, 0, 0},            //   and none for a size model in pseudo-Voigt
      {{{0, 0, 5, 0}, {1, 0, 5, 0}}, false, 0, 0},
  };
  for (const Case& c : cases) {
    Job = Job_Model_Type{};
    const int n = static_cast<int>(c.phases.size());
    ASSERT_TRUE(Create_Job_Model(Job, 1, n, 1));
    Run_Dimensions.NPATT = 1;
    Job.Options.Nph = n;
    Job.Options.Opt = c.opt;
    for (int ph = 1; ph <= n; ++ph) {
      const Phase_Case& f = c.phases[static_cast<std::size_t>(ph - 1)];
      Job.Phases(ph).Jbt = f.jbt;
      Job.Phases(ph).Size_Model = f.size_model;
      Pattern_Phase_Type& pp = Job.Patterns(1).Phase(ph);
      pp.Contribution = 1;
      pp.Jtyp = f.jtyp;
      pp.Npr = f.npr;
    }
    Set_Calculation_Modes();
    EXPECT_EQ(Job.Patterns(1).Calc_Mode, c.mode) << c.phases.size() << " " << c.phases[0].npr;
    EXPECT_EQ(Job.Patterns(1).Lean_Mode, c.lean) << c.phases.size() << " " << c.phases[0].npr << " " << c.opt;
  }
  EXPECT_STREQ(Calc_Mode_Names[11], "PV_NEUTRONS_N");
  EXPECT_STREQ(Calc_Mode_Names[15], "PV_XRAYS");
}

// Absorption coefficients of a time-of-flight bank, by hand from their
// polynomials at t = 0.5: c1 = 1.71133 - 0.0368/4, c2 = -0.0927 - 0.375/4,
// c3 constant, c6 = 0.018167/2 + 0.003045 - 0.03305/4.
TEST(RunSetupRules, AbsorptionCoefficientsOfATofBank) {
  Set_Absorption_Coefficients(0.5f);
  const korv::Vec<float, 10>& c = TOF_Absorption_Coefficients;
  EXPECT_NEAR(c(1), 1.70213f, 1e-5);
  EXPECT_NEAR(c(2), -0.18645f, 1e-5);
  EXPECT_FLOAT_EQ(c(3), 1.697653f);
  EXPECT_NEAR(c(6), 0.0038660f, 1e-6);
  // c7 at t = 0 is its constant term.
  Set_Absorption_Coefficients(0.0f);
  EXPECT_NEAR(c(7), 0.01433902f, 1e-7);
}

// Operators of the distance and angle constraints: |n| <= 24 the cubic
// table (negative: times the inversion, entry |n| + 24), 25..48 the
// hexagonal table (negative: entry |n| - 12).
TEST(RunSetupRules, ConstraintOperatorTables) {
  struct Case {
    int n, index;
    const char* text;
  };
  const Case cases[] = {{1, 1, "( x, y, z)"},       {-1, 25, "(-x,-y,-z)"},      {-3, 27, "( x,-y, z)"},
                        {13, 13, "( y, x,-z)"},      {-24, 48, "( z, y, x)"},     {26, 2, "(  -y, x-y, z)"},
                        {-26, 14, "(   y,-x+y,-z)"}, {25, 1, "( x  ,   y, z)"},  {36, 12, "( x  , x-y,-z)"},
                        {-36, 24, "(-x  ,-x+y, z)"}};
  for (const Case& c : cases) {
    int index = 0;
    EXPECT_EQ(Constraint_Operator(c.n, index), c.text) << c.n;
    EXPECT_EQ(index, c.index) << c.n;
  }
}


}  // namespace refine_run_setup_rules_test
