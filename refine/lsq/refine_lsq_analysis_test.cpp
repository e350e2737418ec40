// Analysis of a refinement: the classes of the refined parameters and their
// appearances in tables of another kind, and the verdict table.
#include "refine_lsq_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using namespace refine;

// Parameter 1 in profile slot 3 of phase 1 and in an atom slot: class 2
// with one appearance of another kind; 2 in Pref1: class 4 and the
// preferred-orientation flag; 3 in the pattern's slots and again in phase
// 2's scale: class 1; 4 a propagation-vector component: class 3; 5 in two
// atom slots: class 4, two appearances, none distinct; 6 nowhere: class 0.
TEST(Analysis, ClassesOfTheRefinedParameters) {
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 1, 2, 2));
  job.Options.Nph = 2;
  job.Phases(1).Nat = 1;
  job.Phases(2).Nat = 1;
  job.Phases(2).Nvk = 1;
  auto& pat = job.Patterns(1);
  pat.Phase(1).Params.Numbers(3) = 1;
  job.Atoms(1).Numbers(2) = 1;
  pat.Phase(1).Params.Numbers(12) = 2;
  pat.Pattern_Numbers(1) = 3;
  pat.Phase(2).Params.Numbers(1) = 3;
  job.Phases(2).Kvec_Numbers(1, 2) = 4;
  job.Atoms(2).Numbers(4) = 5;
  job.Atoms(2).Numbers(5) = 5;
  const auto c = Classify_Refined_Parameters(1, 6, job);
  const struct {
    int j, cls, phase, appearances, distinct;
  } rows[] = {{1, 2, 1, 2, 1}, {2, 4, 1, 1, 0}, {3, 1, 0, 2, 1}, {4, 3, 2, 1, 0}, {5, 4, 2, 2, 0}, {6, 0, 0, 0, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.j);
    EXPECT_EQ(c.Class[r.j], r.cls);
    EXPECT_EQ(c.Phase[r.j], r.phase);
    EXPECT_EQ(c.Appearances[r.j], r.appearances);
    EXPECT_EQ(c.Distinct[r.j], r.distinct);
  }
  EXPECT_TRUE(c.Preferred_Orientation);
  EXPECT_EQ(c.N_Global, 1);
  EXPECT_EQ(c.N_Profile, 2);    // 1 and the vector component 4
  EXPECT_EQ(c.N_Intensity, 2);  // Pref1 and the atom parameter 5
  EXPECT_EQ(c.Nprofp[1], 1);
  EXPECT_EQ(c.Nprofp[2], 1);
  EXPECT_EQ(c.Nintdp[1], 1);
  EXPECT_EQ(c.Nintdp[2], 1);
}

TEST(Analysis, VerdictTable) {
  const std::string improved = " => Your refinement could still be improved!";
  const std::string rather_good = " => Your refinement seems to be rather good!";
  const std::string very_good = " => Your refinement seems to be very good!";
  const std::string check = " => Please, check carefully what are you doing!";
  const std::string not_high = " => Your Chi-square is NOT HIGH but the model could be improved";
  const std::string low = " => Chi-square is LOW but the HIGH R-Bragg factor can be due to";
  const std::string peak = "  Try to improve the peak shape model!";
  const std::string too_high = "  Reduced Chi-square  TOO HIGH, the model is probably good but";
  const std::string both_high = "  Reduced Chi-square and average R-Bragg are TOO HIGH";
  const std::string too_low = "  Reduced Chi-square  TOO LOW, probably the standard deviations";
  const std::string eclectic = "  Eclectic-view-ratio is TOO LOW (<4), if there is no constraint";
  const struct {
    const char* what;
    float chi2, rb, ratio;
    int distinct;
    bool pref;
    std::vector<std::string> has, lacks;
  } rows[] = {
      {"chi2 exactly 3 with RB < 5 keeps C1 = 1", 3.0f, 4.0f, 10, 0, false, {improved}, {rather_good, very_good}},
      {"chi2 below 3, RB < 5", 2.0f, 4.0f, 10, 0, false, {very_good}, {improved}},
      {"chi2 above 3, RB < 5", 4.0f, 4.0f, 10, 0, false, {rather_good}, {very_good}},
      {"chi2 exactly 10 belongs to <= 10", 10.0f, 6.0f, 10, 0, false, {improved}, {too_high}},
      {"RB exactly 8 counts as >= 8", 5.0f, 8.0f, 10, 0, false, {not_high, "    if the statistic is good enough!"}, {improved}},
      {"RB 8..15 with chi2 < 3", 2.0f, 12.0f, 10, 0, false, {low}, {not_high}},
      {"chi2 12, RB 6: TOO HIGH, peak shape, no verdict", 12.0f, 6.0f, 10, 0, false, {too_high, peak},
       {improved, rather_good, very_good, not_high, low, check}},
      {"chi2 12, RB 9: both too high", 12.0f, 9.0f, 10, 0, false, {both_high}, {peak, too_high}},
      // one warning (W = 1) bars "very good", which needs W < 1
      {"chi2 0.5: too low", 0.5f, 4.0f, 10, 0, false, {too_low}, {very_good, check}},
      {"distinct-kind correlation", 2.0f, 4.0f, 10, 1, false, {check}, {very_good, rather_good, improved}},
      {"eclectic ratio below 4", 2.0f, 4.0f, 3.9f, 0, false, {eclectic}, {very_good}},
      {"preferred orientation", 4.0f, 4.0f, 10, 0, true, {"  Are you really dealing with a preferred orientation problem?", rather_good}, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const auto v = Refinement_Verdict(r.chi2, r.rb, r.ratio, r.distinct, r.pref);
    for (const auto& l : r.has) EXPECT_NE(std::find(v.begin(), v.end(), l), v.end()) << l;
    for (const auto& l : r.lacks) EXPECT_EQ(std::find(v.begin(), v.end(), l), v.end()) << l;
  }
}

}  // namespace

namespace {

// One phase (x = 1): an isolated reflection counts 1 at every level; two
// 0.3 H apart count 1/2 each at p = 1 and 1/2 and 1 each at p = 1/4.  Two
// phases of fractions 0.3 and 0.7 with coincident reflections count 0.3/1
// and 0.7/1; an isolated reflection of the first phase counts 0.3/1, not
// 0.3/0.3 (a neighbour sum below 1 becomes 1: never more than x).
TEST(Analysis, EffectiveReflections) {
  {
    const std::vector<Analysis_Reflection> r = {{10.0f, 0.2f, 1}, {30.0f, 0.2f, 1}, {30.06f, 0.2f, 1}};
    const auto e = Count_Effective_Reflections(r, {0.0f, 1.0f});
    EXPECT_EQ(e.N, 3);
    EXPECT_FLOAT_EQ(e.E(1), 2.0f);
    EXPECT_FLOAT_EQ(e.E(2), 2.0f);
    EXPECT_FLOAT_EQ(e.E(3), 3.0f);
    EXPECT_EQ(e.Nref[1], 3);
    EXPECT_FLOAT_EQ(e.Enref[1](1), 2.0f);
  }
  {
    const std::vector<Analysis_Reflection> r = {{20.0f, 0.2f, 1}, {20.0f, 0.2f, 2}, {50.0f, 0.2f, 1}};
    const auto e = Count_Effective_Reflections(r, {0.0f, 0.3f, 0.7f});
    for (int l = 1; l <= 3; ++l) EXPECT_FLOAT_EQ(e.E(l), 1.3f);  // 0.3/1 + 0.7/1 + 0.3/1
    EXPECT_FLOAT_EQ(e.Enref[1](1), 0.6f);
    EXPECT_FLOAT_EQ(e.Enref[2](1), 0.7f);
    EXPECT_EQ(e.Nref[1], 2);
  }
}

}  // namespace
