#include "refine_search_parameters.h"

#include <gtest/gtest.h>

namespace refine {
namespace refine_search_parameters_test {

constexpr int kMaxParam = 20;

struct SearchPlaces : ::testing::Test {
  Job_Model_Type job;
  Refined_Param_Type par;
  void SetUp() override {
    ASSERT_TRUE(Create_Job_Model(job, 1, 2, 14));
    for (auto* a : {&par.IANA, &par.ILI}) *a = korv::Array1<int>(kMaxParam, 0);
    for (auto* a : {&par.DVX, &par.SHF, &par.DERIV}) *a = korv::Array1<float>(kMaxParam, 0.0f);
  }
  // Atom a, slot s: parameter n with multiplier m and value v.
  void atom(int a, int s, int n, float m, float v) {
    job.Atoms(a).Numbers(s) = n;
    job.Atoms(a).Codes(s) = m;
    job.Atoms(a).Values(s) = v;
  }
  void profile(int s, int n, float m, float v, int phase = 2) {
    auto& pp = job.Patterns(1).Phase(phase).Params;
    pp.Numbers(s) = n;
    pp.Codes(s) = m;
    pp.Values(s) = v;
  }
  Magdom_Refine_Type& domains(int count) {
    job.Magnetic_Domains.resize(1);
    job.Phases(2).Magdom_Index = 1;
    job.Magnetic_Domains[0].Domain.domain_count = count;
    return job.Magnetic_Domains[0];
  }
};

// Phase 2 holds atoms 11..14 (first = 10, natoms = 4).
TEST_F(SearchPlaces, PositionListsFollowPrecedenceAndShareTheFurtherCursor) {
  atom(12, 1, 5, 1.0f, 0.1f);   // parameter 5: two atom slots and a profile slot
  atom(13, 2, 5, -1.0f, 0.2f);
  profile(7, 5, 1.0f, 3.0f);
  profile(3, 6, 1.0f, 1.0f);    // parameter 6: two profile slots
  profile(9, 6, 0.5f, 1.0f);
  auto& d = domains(4);         // parameter 7: population 2 of domain 3
  d.Lpop(2, 3) = 7.9f;          // truncated to 7
  d.Mpop(2, 3) = 1.0f;
  atom(3, 4, 8, 1.0f, 0.0f);    // parameter 8: an atom of phase 1 only
  par.ILI(1) = 5;
  par.ILI(2) = 8;
  par.ILI(3) = 6;
  par.ILI(4) = 7;
  korv::Array1<int> counts(4, -9), ap(8, -9), pp(8, -9), dp(8, -9);
  ASSERT_TRUE(Build_Parameter_Position_Lists(1, 2, 4, 10, 4, counts, ap, pp, dp, job, par));
  EXPECT_EQ(counts(1), 2);
  EXPECT_EQ(ap(1), 781);             // atom 12, slot 1: 65 * 12 + 1
  EXPECT_EQ(ap(5), 65 * 13 + 2);     // first further position
  EXPECT_EQ(pp(1), 0);               // the profile slot is not listed
  EXPECT_EQ(counts(2), 0);           // stands nowhere in phase 2
  EXPECT_EQ(ap(2) + pp(2) + dp(2), 0);
  EXPECT_EQ(counts(3), -2);
  EXPECT_EQ(pp(3), 3);
  EXPECT_EQ(pp(6), 9);               // the cursor moved past parameter 5's one further place
  EXPECT_EQ(ap(6), 0);
  EXPECT_EQ(counts(4), -1);
  EXPECT_EQ(dp(4), 7);               // D + j = 4 + 3
  for (int i = 7; i <= 8; ++i) EXPECT_EQ(ap(i) + pp(i) + dp(i), 0) << i;
}

TEST_F(SearchPlaces, ShortListsAndNoAtomsOrDomains) {
  atom(11, 1, 5, 1.0f, 0.1f);
  atom(11, 2, 5, 1.0f, 0.1f);
  atom(11, 3, 5, 1.0f, 0.1f);
  par.ILI(1) = 5;
  korv::Array1<int> counts(1), ap(2), pp(2), dp(2);
  // Three places need 1 + 2 entries.
  EXPECT_FALSE(Build_Parameter_Position_Lists(1, 2, 4, 10, 1, counts, ap, pp, dp, job, par));
  EXPECT_EQ(counts(1), 0);
  EXPECT_EQ(ap(1), 0);
  // natoms = 0 skips the atoms; the index 0 domain record gives no places.
  profile(4, 5, 1.0f, 2.0f);
  job.Magnetic_Domains.resize(1);
  job.Magnetic_Domains[0].Domain.domain_count = 2;
  job.Magnetic_Domains[0].Lpop(1, 1) = 5.0f;
  ASSERT_TRUE(Build_Parameter_Position_Lists(1, 2, 0, 10, 1, counts, ap, pp, dp, job, par));
  EXPECT_EQ(counts(1), -1);
  EXPECT_EQ(pp(1), 4);
}

// Parameter number 0 stands in every unrefined place: of atom 11 (its slot
// 1 refined) the 63 other slots, listed as any parameter's places; lists
// too short for them are left empty.
TEST_F(SearchPlaces, NumberZeroListsTheUnrefinedPlaces) {
  atom(11, 1, 5, 1.0f, 0.1f);
  par.ILI(1) = 0;
  struct Case {
    int length;
    bool built;
  } cases[] = {{63, true}, {62, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    korv::Array1<int> counts(1), ap(c.length, -9), pp(c.length, -9), dp(c.length, -9);
    EXPECT_EQ(Build_Parameter_Position_Lists(1, 2, 1, 10, 1, counts, ap, pp, dp, job, par), c.built);
    EXPECT_EQ(counts(1), c.built ? 63 : 0);
    EXPECT_EQ(ap(1), c.built ? 65 * 11 + 2 : 0);
    EXPECT_EQ(ap(c.length), c.built ? 65 * 11 + 64 : 0);
    EXPECT_EQ(pp(1), 0);
  }
}

TEST_F(SearchPlaces, GatherKeepsTheFirstPlaceInTraversalOrder) {
  profile(2, 4, 1.0f, 9.0f);
  atom(14, 30, 4, 2.0f, 0.75f);  // atoms come before profile slots
  atom(12, 5, 3, 1.0f, 0.5f);
  atom(13, 5, 3, 1.0f, 0.25f);
  par.DVX(9) = 123.0f;
  par.IANA(9) = 1;
  Gather_Parameter_Values(1, 2, 10, 4, job, par);
  EXPECT_FLOAT_EQ(par.DVX(4), 0.75f);  // no multiplier applied
  EXPECT_FLOAT_EQ(par.DVX(3), 0.5f);
  EXPECT_FLOAT_EQ(par.DVX(9), 123.0f);
  EXPECT_EQ(par.IANA(9), 0);
  EXPECT_EQ(par.IANA(3), 1);
}

// The further places move by their own share of the parameter's shift, as
// a least-squares shift moves them: first place multiplier 2, new value 0.9
// from 0.5 is a parameter shift of 0.2; multiplier -1 moves by -0.2 and 0.5
// by 0.1 (not by -(0.9 - 0.5) and 0.5 (0.9 - 0.5)).
TEST_F(SearchPlaces, SetValueMovesFurtherSearchPlacesByTheirMultiplierOfTheShift) {
  atom(11, 1, 2, 2.0f, 0.5f);
  atom(12, 1, 2, -1.0f, 0.3f);
  profile(11, 2, 0.5f, 4.0f);
  Set_Parameter_Value(1, 2, 10, 4, 2, 0.9f, job, par);
  EXPECT_FLOAT_EQ(job.Atoms(11).Values(1), 0.9f);
  EXPECT_NEAR(job.Atoms(12).Values(1), 0.1f, 1e-6);
  EXPECT_NEAR(job.Patterns(1).Phase(2).Params.Values(11), 4.1f, 1e-6);
  EXPECT_FLOAT_EQ(par.DERIV(2), 0.5f);
  EXPECT_NEAR(par.SHF(2), 0.2f, 1e-6);
  // A parameter standing nowhere, and one outside the run, change nothing.
  par.SHF(6) = 7.0f;
  Set_Parameter_Value(1, 2, 10, 4, 6, 1.0f, job, par);
  Set_Parameter_Value(1, 2, 10, 4, 0, 1.0f, job, par);
  Set_Parameter_Value(1, 2, 10, 4, kMaxParam + 1, 1.0f, job, par);
  EXPECT_FLOAT_EQ(par.SHF(6), 7.0f);
  EXPECT_FLOAT_EQ(job.Atoms(11).Values(2), 0.0f);
  EXPECT_FLOAT_EQ(job.Atoms(11).Values(1), 0.9f);
}

TEST_F(SearchPlaces, SetValueReachesDomainPopulations) {
  auto& d = domains(2);
  d.Lpop(1, 1) = 3.0f;
  d.Mpop(1, 1) = 1.0f;
  d.Lpop(1, 2) = 3.0f;
  d.Mpop(1, 2) = -1.0f;
  d.Domain.populations(1, 1) = 0.6f;
  d.Domain.populations(1, 2) = 0.4f;
  Set_Parameter_Value(1, 2, 10, 4, 3, 0.7f, job, par);
  EXPECT_FLOAT_EQ(d.Domain.populations(1, 1), 0.7f);
  EXPECT_NEAR(d.Domain.populations(1, 2), 0.3f, 1e-6);
}

}  // namespace refine_search_parameters_test

}  // namespace refine
