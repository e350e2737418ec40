// Cell constraints: the rows of the Laue classes on values and codewords,
// numbering with a running count, the coefficients against the textbook
// 1/d^2 of each system, betas from an isotropic B.
#include "refine_cell_constraints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace refine_cell_constraints_test {

using namespace refine;
using V6 = korv::Vec<float, 6>;

// One table row: cell values and codewords before and after a call. The two kinds of vector are
// indexed differently: entry 4 is the angle alpha in a cell vector but the coefficient D in a
// codes vector.
struct Cell_Case {
  const char* what;
  int laue;
  const char* setting;
  V6 cell_in, codes_in;
  V6 cell_out, codes_out;
};

Job_Model_Type one_phase_job() {
  Job_Model_Type job;
  // Two patterns, because the test of the phase's cell record also uses pattern 2. EXPECT is used
  // since ASSERT needs a function returning void.
  EXPECT_TRUE(Create_Job_Model(job, 2, 1, 0));
  job.Options.Nph = 1;
  return job;
}

// Copies phase slots 6..11 to 1..6, so that the tests can compare by A..F.
V6 codes_of(const Job_Model_Type& job, int pattern) {
  V6 c;
  for (int i = 1; i <= 6; ++i) c(i) = job.Patterns(pattern).Phase(1).Params.Codes(5 + i);
  return c;
}

TEST(ApplyCellConstraints, LaueClassRows) {
  // In the first 6/mmm row gamma goes from 117 to 120 and F from 0 to 21, copied from A. The
  // negative row shows that a tie keeps sign and multiplier, and the -3m R row that alpha and D
  // override the other angles and their codewords. A blank setting and class 0 leave everything as
  // given.
  const std::vector<Cell_Case> cases = {
      {"4/mmm", 5, "", {{5.0f, 5.1f, 7.0f, 90.2f, 90.0f, 90.0f}}, {{11, 21, 31, 41, 0, 0}},
       {{5.0f, 5.0f, 7.0f, 90, 90, 90}}, {{11, 11, 31, 0, 0, 0}}},
      {"6/mmm", 12, "", {{3.2f, 3.3f, 5.2f, 90, 90, 117}}, {{21, 0, 31, 0, 0, 0}},
       {{3.2f, 3.2f, 5.2f, 90, 90, 120}}, {{21, 21, 31, 0, 0, 21}}},
      {"6/mmm negative A", 12, "", {{3.2f, 3.2f, 5.2f, 90, 90, 120}}, {{-21.5f, 0, 31, 0, 0, 0}},
       {{3.2f, 3.2f, 5.2f, 90, 90, 120}}, {{-21.5f, -21.5f, 31, 0, 0, -21.5f}}},
      {"-3m R", 7, "", {{5.4f, 5.0f, 5.1f, 55.0f, 60, 61}}, {{11, 0, 0, 21, 0, 31}},
       {{5.4f, 5.4f, 5.4f, 55, 55, 55}}, {{11, 11, 11, 21, 21, 21}}},
      {"2/m unique b by -b", 2, "-b1", {{5, 6, 7, 91, 100, 89}}, {{11, 21, 31, 41, 51, 61}},
       {{5, 6, 7, 90, 100, 90}}, {{11, 21, 31, 0, 51, 0}}},
      {"2/m unique c", 2, "c1", {{5, 6, 7, 91, 92, 100}}, {{11, 21, 31, 41, 51, 61}},
       {{5, 6, 7, 90, 90, 100}}, {{11, 21, 31, 0, 0, 61}}},
      {"P 1 1 2/m as read (two-fold along c)", -2, "c1", {{5, 6, 7, 90.3f, 90.2f, 100}},
       {{11, 21, 31, 401, 411, 421}}, {{5, 6, 7, 90, 90, 100}}, {{11, 21, 31, 0, 0, 421}}},
      {"2/m unique a", 2, "a1", {{5, 6, 7, 100, 92, 93}}, {{11, 21, 31, 41, 51, 61}},
       {{5, 6, 7, 100, 90, 90}}, {{11, 21, 31, 41, 0, 0}}},
      {"2/m blank setting", 2, "", {{5, 6, 7, 91, 100, 89}}, {{11, 21, 31, 41, 51, 61}},
       {{5, 6, 7, 91, 100, 89}}, {{11, 21, 31, 41, 51, 61}}},
      {"mmm", 3, "", {{5, 6, 7, 89.9f, 90, 90.1f}}, {{11, 21, 31, 41, 51, 61}},
       {{5, 6, 7, 90, 90, 90}}, {{11, 21, 31, 0, 0, 0}}},
      {"m-3m", 14, "", {{5.43f, 5.5f, 5.6f, 90, 90, 90}}, {{11, 21, 31, 0, 0, 0}},
       {{5.43f, 5.43f, 5.43f, 90, 90, 90}}, {{11, 11, 11, 0, 0, 0}}},
      {"-1", 1, "", {{5, 6, 7, 91, 100, 89}}, {{11, 21, 31, 41, 51, 61}},
       {{5, 6, 7, 91, 100, 89}}, {{11, 21, 31, 41, 51, 61}}},
      {"class 0", 0, "", {{5, 6, 7, 91, 100, 89}}, {{11, 21, 31, 41, 51, 61}},
       {{5, 6, 7, 91, 100, 89}}, {{11, 21, 31, 41, 51, 61}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job_Model_Type job = one_phase_job();
    job.Phases(1).Laue_Number = c.laue;
    job.Phases(1).SpG.Setting_Choice = korv::fixed_text(c.setting, 5);
    for (int i = 1; i <= 6; ++i) job.Patterns(1).Phase(1).Params.Codes(5 + i) = c.codes_in(i);
    // The work area is global and the call overwrites it, so each row must load its own cell.
    Cell_Work_Area.Cell = c.cell_in;
    Apply_Cell_Constraints(1, 1, nullptr, job);
    const V6 codes = codes_of(job, 1);
    for (int i = 1; i <= 6; ++i) {
      EXPECT_FLOAT_EQ(Cell_Work_Area.Cell(i), c.cell_out(i)) << "value " << i;
      EXPECT_FLOAT_EQ(codes(i), c.codes_out(i)) << "codeword " << i;
    }
    EXPECT_TRUE(job.Phases(1).Cell_Set);
    EXPECT_FLOAT_EQ(job.Phases(1).Cell.cell_len(1), c.cell_out(1));
  }
}

TEST(ApplyCellConstraints, RunningCountNumbersFirstAndStops) {
  Job_Model_Type job = one_phase_job();
  job.Phases(1).Laue_Number = 14;
  auto& codes = job.Patterns(1).Phase(1).Params.Codes;
  // Slot 6 is A; 1 means number 0 with multiplier 1, so the call raises count from 7 to 8 and
  // writes 10 * 8 + 1 = 81.
  codes(6) = 1.0f;
  // Clears the working cell that earlier tests left in the global; otherwise the zero volume
  // expected below could not hold.
  Cell_Work_Area = Cell_Work_Area_Type{};
  Cell_Work_Area.Cell = V6{{4.0f, 4.0f, 4.0f, 90, 90, 90}};
  int count = 7;
  Apply_Cell_Constraints(1, 1, &count, job);
  EXPECT_EQ(count, 8);
  const V6 c = codes_of(job, 1);
  const V6 want{{81, 81, 81, 0, 0, 0}};
  for (int i = 1; i <= 6; ++i) EXPECT_FLOAT_EQ(c(i), want(i));
  EXPECT_FALSE(job.Phases(1).Cell_Set) << "with a count the cell records are not touched";
  EXPECT_FLOAT_EQ(Cell_Work_Area.Working_Cell.cell_vol, 0.0f);

  // a multiplier without number: the new number carries multiplier 1
  codes(6) = 0.5f;
  // 0.5 also has number 0, so count becomes 9 and the codeword 10 * 9 + 1 = 91, dropping the 0.5.
  Apply_Cell_Constraints(1, 1, &count, job);
  EXPECT_EQ(count, 9);
  EXPECT_FLOAT_EQ(codes(6), 91.0f);
  // rhombohedral axes number D too
  job.Phases(1).Laue_Number = 6;
  codes(6) = 1.0f;
  codes(9) = 1.0f;
  // A is numbered before D: A takes 10 and becomes 101, D takes 11 and becomes 111, which the ties
  // then copy to E and F (slots 10 and 11).
  Apply_Cell_Constraints(1, 1, &count, job);
  EXPECT_EQ(count, 11);
  EXPECT_FLOAT_EQ(codes(9), 111.0f);
  EXPECT_FLOAT_EQ(codes(11), 111.0f);
}

struct Coef_Case {
  const char* what;
  int laue;
  V6 cell;
  V6 coef;  // A..F from the textbook 1/d^2 of the system
};

TEST(ApplyCellConstraints, CoefficientsAreTheQuadraticFormOfOneOverDSquared) {
  const float a = 3.0f, c = 5.0f, b = 4.0f, beta = 100.0f;
  // The cosine of 100 degrees is negative, so the expected monoclinic E is positive: 2 * 0.17365 /
  // (15 * 0.96985) = 0.02387.
  const double sb = std::sin(beta * M_PI / 180), cb = std::cos(beta * M_PI / 180);
  // hexagonal: 1/d^2 = 4/3 (h^2 + hk + k^2)/a^2 + l^2/c^2; monoclinic (unique
  // b): 1/d^2 = (h^2/a^2 + k^2 sin^2 beta / b^2 + l^2/c^2 - 2 h l cos beta/(a c)) / sin^2 beta
  const std::vector<Coef_Case> cases = {
      {"hexagonal", 12, {{a, a, c, 90, 90, 120}},
       {{4.0f / (3 * a * a), 4.0f / (3 * a * a), 1 / (c * c), 0, 0, 4.0f / (3 * a * a)}}},
      {"cubic", 14, {{a, a, a, 90, 90, 90}}, {{1 / (a * a), 1 / (a * a), 1 / (a * a), 0, 0, 0}}},
      {"monoclinic", 2, {{a, b, c, 90, beta, 90}},
       {{static_cast<float>(1 / (a * a * sb * sb)), 1 / (b * b), static_cast<float>(1 / (c * c * sb * sb)), 0,
         static_cast<float>(-2 * cb / (a * c * sb * sb)), 0}}},
  };
  for (const auto& cc : cases) {
    SCOPED_TRACE(cc.what);
    Job_Model_Type job = one_phase_job();
    job.Phases(1).Laue_Number = cc.laue;
    // Only class 2 reads the setting; the hexagonal and cubic rows ignore it.
    job.Phases(1).SpG.Setting_Choice = korv::fixed_text("b", 5);
    // These cells already obey their class, so the constraints change no value and the comparison
    // tests the coefficients alone.
    Cell_Work_Area.Cell = cc.cell;
    Apply_Cell_Constraints(1, 1, nullptr, job);
    for (int i = 1; i <= 6; ++i) EXPECT_NEAR(Cell_Work_Area.Coef(i), cc.coef(i), 2e-6) << "coefficient " << i;
  }
}

TEST(ApplyCellConstraints, PhaseCellRecordFromTheFirstPatternRead) {
  Job_Model_Type job = one_phase_job();
  job.Phases(1).Laue_Number = 14;
  Cell_Work_Area.Cell = V6{{4.0f, 4.0f, 4.0f, 90, 90, 90}};
  Apply_Cell_Constraints(1, 1, nullptr, job);
  Cell_Work_Area.Cell = V6{{4.1f, 4.1f, 4.1f, 90, 90, 90}};
  // Cell_Set is still true from pattern 1, so this call rebuilds the coefficients for 4.1 but
  // leaves the phase record at 4.0.
  Apply_Cell_Constraints(1, 2, nullptr, job);
  EXPECT_FLOAT_EQ(job.Phases(1).Cell.cell_len(1), 4.0f);
  EXPECT_NEAR(Cell_Work_Area.Coef(1), 1 / (4.1 * 4.1), 1e-7);
  job.Phases(1).Cell_Set = false;  // a new reading
  Apply_Cell_Constraints(1, 2, nullptr, job);
  EXPECT_FLOAT_EQ(job.Phases(1).Cell.cell_len(1), 4.1f);
}

TEST(SetBetasFromBiso, QuarterBTimesTheReciprocalMetric) {
  // hexagonal a = 3, c = 5: g*11 = g*22 = 4/(3 a^2), g*12 = 2/(3 a^2), g*33 = 1/c^2
  korv::Cell_Type cell;
  korv::set_crystal_cell(korv::Vec3f{{3, 3, 5}}, korv::Vec3f{{90, 90, 120}}, cell, 'A');
  V6 betas, codes;
  Set_Betas_From_Biso(cell, 0.8f, 41.0f, betas, codes);
  const double q = 0.2;
  // With q = 0.8 / 4 the values are 0.02963, 0.02963, 0.008 and 0.01481. The order is 11, 22, 33,
  // 12, 13, 23, so the 12 term is fourth here, while Coef holds it sixth and doubled.
  const V6 want{{static_cast<float>(q * 4 / 27), static_cast<float>(q * 4 / 27), static_cast<float>(q / 25),
                 static_cast<float>(q * 2 / 27), 0, 0}};
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(betas(i), want(i), 1e-7) << i;
  const V6 wc{{41, 1, 1, 1, 1, 1}};
  for (int i = 1; i <= 6; ++i) EXPECT_FLOAT_EQ(codes(i), wc(i));
  // The codes still hold 41, 1, 1, 1, 1, 1 from the previous call, so the zeros show that a B
  // without a codeword clears all six.
  Set_Betas_From_Biso(cell, 0.8f, 0.0f, betas, codes);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(codes(i), 0.0f);
}


}  // namespace refine_cell_constraints_test
