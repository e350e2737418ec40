// Run set-up conditions: supplied scattering-factor entries looked up in the
// X-ray table, and the low-angle scale line of X-ray patterns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_chemical_tables.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_run_setup.h"
#include "refine_setup_internal.h"
#include "refine_shell_state.h"

using namespace refine;
using Lines = std::vector<std::string>;

namespace {

void one_pattern_job(int job) {
  Job = Job_Model_Type{};
  ASSERT_TRUE(Create_Job_Model(Job, 1, 1, 1));
  Run_Dimensions.NPATT = 1;
  Job.Options.Nph = 1;
  Job.Patterns(1).Job = job;
}

int count_lines(const Lines& l, const std::string& want) {
  int n = 0;
  for (const auto& s : l) n += korv::trimmed(s) == korv::trimmed(want);
  return n;
}

// Fe and O from International Tables Vol. C, Table 6.1.1.4; a neutral
// atom's f(0) = a1 + a2 + a3 + a4 + c is its number of electrons.
TEST(ScatteringFactorConditions, TypeTwoEntriesTakeTheXrayTable) {
  korv::Set_Xray_Form_Table();
  for (int job : {0, 1}) {
    one_pattern_job(job);
    Refine_Pattern_Type& a = Job.Patterns(1);
    a.Nsc = 2;
    a.Sf_Symbol(1) = "FE  ";
    a.Sf_Type(1) = 2;
    a.Sf_Symbol(2) = "O   ";
    a.Sf_Type(2) = 2;
    const Lines o = korv::test::unit_lines(7, [] { setup::Scattering_Factor_Lines(1); });
    SCOPED_TRACE(job);
    EXPECT_NEAR(a.Sf_Coef(1, 1), 11.7695f, 1e-4);  // a1
    EXPECT_NEAR(a.Sf_Coef(2, 1), 4.7611f, 1e-4);   // b1
    EXPECT_NEAR(a.Sf_Coef(8, 1), 76.8805f, 1e-4);  // b4
    for (int i = 1; i <= 2; ++i) {
      const float f0 = a.Sf_Coef(1, i) + a.Sf_Coef(3, i) + a.Sf_Coef(5, i) + a.Sf_Coef(7, i) + a.Sf_Coef(9, i);
      EXPECT_NEAR(f0, i == 1 ? 26.0f : 8.0f, 0.02f) << i;
    }
    // Entries of type 2 are X-ray factors even in a neutron pattern.
    EXPECT_EQ(count_lines(o, " => Scattering factors ==>"), 1);
    EXPECT_EQ(count_lines(o, " => Scattering lengths (real & imaginary parts) ==>"), 0);
  }
  // A symbol the table does not hold ends the run with its message.
  one_pattern_job(0);
  Refine_Pattern_Type& a = Job.Patterns(1);
  a.Nsc = 1;
  a.Sf_Symbol(1) = "Qq  ";
  a.Sf_Type(1) = 2;
  Lines pane;
  Message_Unit = 6;
  Message_Sink = [&pane](std::string_view l) { pane.emplace_back(l); };
  std::string stop;
  const Lines o = korv::test::unit_lines(7, [&] {
    try {
      setup::Scattering_Factor_Lines(1);
    } catch (const Run_Abort& e) {
      stop = e.message;
    }
  });
  Message_Sink = nullptr;
  EXPECT_EQ(korv::trimmed(korv::adjustl(stop)), "Some scattering coefficients NOT FOUND");
  EXPECT_EQ(count_lines(o, " => Scattering coefficients NOT FOUND for * Qq"), 1);
  EXPECT_FALSE(pane.empty());
  korv::Remove_Xray_Form_Table();
}

TEST(CycleConditions, LowAngleScaleOfXrayPatterns) {
  struct Case {
    int job, ilo, integrated;
    float sent0;
    bool listed;
  };
  const Case cases[] = {{0, 0, 0, 20.0f, true},  {0, 3, 0, 20.0f, true},   {0, -1, 0, 20.0f, true},
                        {0, 1, 0, 20.0f, false}, {0, 0, 0, 0.0f, false},   {1, 0, 0, 20.0f, false},
                        {0, 0, 1, 20.0f, false}};
  for (const Case& c : cases) {
    one_pattern_job(c.job);
    Refine_Pattern_Type& a = Job.Patterns(1);
    a.Ilo = c.ilo;
    a.Int = c.integrated;
    a.Sent0 = c.sent0;
    a.Pcr.Xray = c.job == 0;
    const Lines o = korv::test::unit_lines(7, [] { setup::Cycle_Lines(); });
    // Reference 2theta 20 degrees: t0 = 10.
    EXPECT_EQ(count_lines(o, " => Low angle scale factor multiplied by sin(theta)/sin(t0), where t0=   10.0000"),
              c.listed ? 1 : 0)
        << c.job << " " << c.ilo << " " << c.integrated << " " << c.sent0;
  }
}

}  // namespace
