// The incident spectrum: linear table values by hand, both table
// directions, the ends of the table, the polynomial and the lambda^4 form.
#include "refine_incident_flux.h"

#include <gtest/gtest.h>

#include <vector>

namespace refine_incident_flux_test {

using namespace refine;

// One table and one reading of it. x and y need equal lengths, since the fill loop indexes y by
// the size of x.
struct Spec_Case {
  const char* what;
  std::vector<float> x, y;
  float at, want;
};

TEST(PatternSpectrum, TableEndsAndPolynomial) {
  // Below the first point the slope of interval 1 carries on: 10 + (0.5 - 1) / (2 - 1) * 10 = 5.
  // The descending table mirrors the first one, so x = 3 must give 10 in both.
  const std::vector<Spec_Case> cases = {
      {"inside", {1, 2, 4}, {10, 20, 0}, 3.0f, 10.0f},
      {"below the first point: first interval", {1, 2, 4}, {10, 20, 0}, 0.5f, 5.0f},
      {"at the last point", {1, 2, 4}, {10, 20, 0}, 4.0f, 0.0f},
      {"past the last point: the last value", {1, 2, 4}, {10, 20, 6}, 9.0f, 6.0f},
      {"descending table", {4, 2, 1}, {0, 20, 10}, 3.0f, 10.0f},
      {"descending, past its end", {4, 2, 1}, {0, 20, 10}, 0.2f, 10.0f},
      {"one point", {2}, {7}, 3.0f, 7.0f},
      {"equal abscissae", {1, 1}, {3, 5}, 0.5f, 3.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh job for each case, so no longer table leaves points behind for a shorter one.
    Job_Model_Type job;
    ASSERT_TRUE(Create_Job_Model(job, 1, 1, 0));
    auto& s = job.Patterns(1).Laue;
    s.Spect_Table = 1;
    s.Spect_Count = static_cast<int>(c.x.size());
    for (size_t i = 0; i < c.x.size(); ++i) {
      s.Spect_X(static_cast<int>(i) + 1) = c.x[i];
      s.Spect_Value(static_cast<int>(i) + 1) = c.y[i];
    }
    EXPECT_FLOAT_EQ(Pattern_Spectrum_Value(1, c.at, job), c.want);
    // 1.5^4 = 5.0625 enters through lambda alone, while the table is read at c.at; differing
    // arguments would show the two being swapped.
    job.Patterns(1).Pattern_Values(9) = 4.0f;
    EXPECT_FLOAT_EQ(Pattern_Spectrum_Lambda4(1, 1.5f, c.at, job), 0.5f * 5.0625f * 4.0f * c.want);
  }
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 1, 1, 0));
  auto& s = job.Patterns(1).Laue;
  // Spect_Table is not set on this job, so the polynomial branch is taken: 1 + 2 * 2 + 3 * 4 = 17
  // at 2.
  s.Spect_Count = 3;
  s.Spect_Value(1) = 1; s.Spect_Value(2) = 2; s.Spect_Value(3) = 3;  // 1 + 2 l + 3 l^2
  EXPECT_FLOAT_EQ(Pattern_Spectrum_Value(1, 2.0f, job), 17.0f);
  // With lambda and the ninth value both 1 the factor is 0.5, and 0.5 * 17 = 8.5 once Spect_Poly
  // is set.
  job.Patterns(1).Pattern_Values(9) = 1.0f;
  EXPECT_FLOAT_EQ(Pattern_Spectrum_Lambda4(1, 1.0f, 2.0f, job), 0.5f) << "no polynomial in use: the factor alone";
  s.Spect_Poly = 1;
  EXPECT_FLOAT_EQ(Pattern_Spectrum_Lambda4(1, 1.0f, 2.0f, job), 8.5f);
}


}  // namespace refine_incident_flux_test
