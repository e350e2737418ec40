// Phase R-factors on a ten-point pattern with two reflections whose profile
// is a triangle of half-width 2: sums, apportioned intensities and R-factors
// worked out by hand.
#include "refine_lsq_phase_r_factors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "refine_reflections.h"

namespace refine_lsq_phase_r_factors_test {

using namespace refine;

// Points x = 1..10 (step 1), background 1; reflection 1 at 4 and reflection
// 2 at 9, each with F_r = 10 and H = 1 (Wdt 2).  Observed net counts are
// twice the calculated ones under reflection 1, equal under reflection 2:
// I_calc = 20 for both (the triangle sums to 2), I_obs = 40 and 20.
struct Fixture {
  Job_Model_Type job;
  Run_Arrays_Type ra;
  Phase_R_Hooks hooks;
  Fixture() {
    EXPECT_TRUE(Create_Job_Model(job, 1, 1, 0));
    auto& pat = job.Patterns(1);
    pat.Pattern_Flag = 1;
    pat.NPTS = 10;
    pat.Const_Step = 1, pat.Step = 1.0f;
    pat.Wdt = 2.0f;
    pat.Ymax = 100.0f;
    auto& pp = pat.Phase(1);
    pp.Contribution = 1;
    pp.Phase_Ref_Count = 2;
    pp.Params.Values(1) = 1.0f;
    ra.TXV = korv::Array2<float>(11, 1, 0.0f);  // the slot after the last point stays 0
    ra.Y = ra.YC = ra.BK = korv::Array2<float>(10, 1, 0.0f);
    ra.KR_First = korv::Array2<int>(10, 1, 1);
    ra.KR_Last = korv::Array2<int>(10, 1, 2);  // every point takes both reflections
    ra.IREFS = ra.IHKL = korv::Array2<int>(2, 1, 0);
    ra.REFS = korv::Array3<float>(2, 6, 1, 0.0f);
    ra.FF = ra.CORR = ra.HALFL = korv::Array2<float>(2, 1, 0.0f);
    const float pos[2] = {4, 9};
    for (int r = 1; r <= 2; ++r) {
      ra.IREFS(r, 1) = Pack_Reflection_Code(r, 0, 0, 1, 1);
      ra.REFS(r, 1, 1) = 1.0f, ra.REFS(r, 2, 1) = pos[r - 1], ra.REFS(r, 3, 1) = 1.0f;
      ra.FF(r, 1) = 10.0f, ra.CORR(r, 1) = 1.0f;
    }
    for (int i = 1; i <= 10; ++i) {
      const float x = static_cast<float>(i);
      ra.TXV(i, 1) = x;
      ra.BK(i, 1) = 1.0f;
      const float y1 = 10.0f * tri(x, 4), y2 = 10.0f * tri(x, 9);
      ra.YC(i, 1) = y1 + y2;
      ra.Y(i, 1) = 1.0f + 2.0f * y1 + y2;
    }
    hooks.profile_value = [](int, int, float x, float X) { return tri(x, X); };
  }
  static float tri(float x, float X) { return std::max(0.0f, 1.0f - std::fabs(x - X) / 2.0f); }
};

TEST(PhaseRFactors, ApportionedIntensities) {
  struct Row {
    const char* what;
    int jbt;
    bool exclude_second;
    float rb, rf, ff1, ff2;
  };
  // R_B = 100 (20 + 0)/60, R_F = 100 (sqrt 40 - sqrt 20)/(sqrt 40 + sqrt 20);
  // without reflection 2: 100 20/40 and 100 (sqrt 40 - sqrt 20)/sqrt 40.
  // A free intensity takes sum phi (y - b) / sum phi yc over its points
  // (unit weights): under reflection 1, y - b = 10, 20, 10 and yc = 5, 10, 5
  // at phi = 1/2, 1, 1/2: 30/15; under reflection 2 the fit is exact.
  const std::vector<Row> rows = {
      {"structure phase", 0, false, 33.333333f, 17.157288f, 10, 10},
      {"free intensities take the ratio of the fit", 2, false, 33.333333f, 17.157288f, 20, 10},
      {"second reflection excluded", 0, true, 50.0f, 29.289322f, 10, 10},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    Fixture f;
    f.job.Phases(1).Jbt = r.jbt;
    if (r.exclude_second) {
      auto& pat = f.job.Patterns(1);
      pat.Nex = 1;
      pat.LowT(1) = 8.5f, pat.HighT(1) = 9.5f;
    }
    Phase_R_Factors(false, 1, f.hooks, f.job, f.ra, -1);
    EXPECT_NEAR(f.job.Patterns(1).Phase(1).R_Bragg, r.rb, 1e-3f);
    EXPECT_FLOAT_EQ(f.ra.FF(1, 1), r.ff1);
    EXPECT_FLOAT_EQ(f.ra.FF(2, 1), r.ff2);
    Phase_R_Sums s;
    // the same sums through the reflection routine: (sum_c, sum_o) = (2, 4) and (2, 2)
    Add_Reflection_To_R_Sums(s, 10, 2, 4, 1, 1);
    if (!r.exclude_second) Add_Reflection_To_R_Sums(s, 10, 2, 2, 1, 1);
    float rb = 0, rf = 0;
    R_Factors_Of_Sums(s, rb, rf);
    EXPECT_NEAR(rb, r.rb, 1e-3f);
    EXPECT_NEAR(rf, r.rf, 1e-3f);
  }
}

// A point counts for every reflection whose window holds it when it takes
// reflections at all, whichever reflections its own sum took; a point that
// takes none counts for no reflection.  Point 5 lies under reflection 1
// (phi = 1/2, y - b = 10, yc = 5): with it, reflection 1 has I_calc = 20
// and I_obs = 40 (R_B = 100 20/60); without it 15 and 30 (R_B = 100 15/50).
TEST(PhaseRFactors, PointsCountByWhetherTheyTakeReflections) {
  struct Row {
    const char* what;
    int first, last;
    float rb;
  };
  const Row rows[] = {
      {"point 5 took only reflection 2", 2, 2, 33.333333f},
      {"point 5 took no reflection", 0, 0, 30.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Fixture f;
    f.ra.KR_First(5, 1) = r.first;
    f.ra.KR_Last(5, 1) = r.last;
    Phase_R_Factors(false, 1, f.hooks, f.job, f.ra, -1);
    EXPECT_NEAR(f.job.Patterns(1).Phase(1).R_Bragg, r.rb, 1e-3f);
  }
}

// Time of flight and energy: the windows sit at the profile's peak centres,
// x + zero + Dtt2 d^2 (and the resolution file's zero and Dtt2) in time of
// flight, x + zero + Dtt2 / d^2 in energy; time-of-flight profile 10 takes
// x itself.  Each row puts the fixture's reflections at 2 and 7 with a
// shift of 2 (4 and 9 as before: R_B = 100 20/60), except profile 10, which
// keeps them at 4 and 9 whatever the coefficients.
TEST(PhaseRFactors, TimeOfFlightAndEnergyWindowsAtThePeakCentres) {
  struct Row {
    const char* what;
    int uni, npr;
    float zero, dtt2, irf_zero, irf_dtt2, d, x1;
  };
  const Row rows[] = {
      {"time of flight, 1 + 0.25 2^2", 1, 9, 0.0f, 0.25f, 1.0f, 0.0f, 2.0f, 2.0f},
      {"time of flight, zero 1 + 0.25 2^2 of the file", 1, 9, 1.0f, 0.0f, 0.0f, 0.25f, 2.0f, 2.0f},
      {"energy, 0.5 / 0.5^2", 2, 9, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 2.0f},
      {"energy, zero 1 + 0.25 / 0.5^2 of the file", 2, 9, 1.0f, 0.0f, 0.0f, 0.25f, 0.5f, 2.0f},
      {"time of flight, profile 10", 1, 10, 1.0f, 0.25f, 1.0f, 0.0f, 2.0f, 4.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Fixture f;
    auto& pat = f.job.Patterns(1);
    pat.Uni = r.uni;
    pat.Phase(1).Npr = r.npr;
    pat.Pattern_Values(1) = r.zero;
    pat.Pattern_Values(3) = r.dtt2;
    pat.Pcr.IRF_Zero = r.irf_zero;
    pat.Pcr.IRF_Dtt2 = r.irf_dtt2;
    for (int k = 1; k <= 2; ++k) {
      f.ra.REFS(k, 2, 1) = r.x1 + 5.0f * static_cast<float>(k - 1);
      f.ra.REFS(k, 4, 1) = r.d;
      f.ra.REFS(k, 5, 1) = f.ra.REFS(k, 6, 1) = 1.0e6f;  // ln 4 / alpha: no widening to speak of
    }
    Phase_R_Factors(false, 1, f.hooks, f.job, f.ra, -1);
    EXPECT_NEAR(f.job.Patterns(1).Phase(1).R_Bragg, 33.333333f, 1e-3f);
  }
}

// Free intensities where the observed counts are zero: the extracted
// intensity would be 0, from which the ratio never brings a reflection
// back; it keeps 1/100 of its value.  Reflection 1 sits on zero counts,
// reflection 2 on net counts twice its calculated ones (ratio 2).
TEST(PhaseRFactors, FreeIntensityBelowTheBackgroundStaysRecoverable) {
  Fixture f;
  f.job.Phases(1).Jbt = 2;
  for (int i = 1; i <= 6; ++i) f.ra.Y(i, 1) = 0.0f;
  for (int i = 7; i <= 10; ++i) {
    const float x = static_cast<float>(i);
    f.ra.Y(i, 1) = 1.0f + 2.0f * 10.0f * std::max(0.0f, 1.0f - std::fabs(x - 9.0f) / 2.0f);
  }
  Phase_R_Factors(false, 1, f.hooks, f.job, f.ra, -1);
  EXPECT_FLOAT_EQ(f.ra.FF(1, 1), 0.1f);
  EXPECT_FLOAT_EQ(f.ra.FF(2, 1), 20.0f);
}

// With the weights of the fit, w = 1/(yc + b) (counting statistics), here
// with y - b = 10, 20, 13 under reflection 1 (yc + b = 6, 11, 6): the ratio
// is (5/6 + 20/11 + 6.5/6) / (2.5/6 + 10/11 + 2.5/6) = 493/230; no step with
// free intensities off, nor any R-factor when quiet.
TEST(PhaseRFactors, FreeIntensitiesTakeTheWeightsOfTheFit) {
  Fixture f;
  f.job.Phases(1).Jbt = 2;
  f.hooks.weight = [&f](int n, int i, float yc) {
    EXPECT_FLOAT_EQ(yc, f.ra.YC(i, n) + f.ra.BK(i, n));
    return 1.0 / yc;
  };
  f.ra.Y(5, 1) += 3.0f;
  Phase_R_Factors(false, 1, f.hooks, f.job, f.ra, -1);
  EXPECT_NEAR(f.ra.FF(1, 1), 10.0f * 493.0f / 230.0f, 1e-4f);
  EXPECT_FLOAT_EQ(f.ra.FF(2, 1), 10.0f);
  Fixture g;
  g.job.Phases(1).Jbt = 2;
  g.hooks.free_intensities = false;
  Phase_R_Factors(false, 1, g.hooks, g.job, g.ra, -1);
  EXPECT_FLOAT_EQ(g.ra.FF(1, 1), 10.0f);
  EXPECT_NEAR(g.job.Patterns(1).Phase(1).R_Bragg, 33.333333f, 1e-3f);
  Fixture q;
  q.job.Phases(1).Jbt = 2;
  q.job.Patterns(1).Phase(1).R_Bragg = -1.0f;
  q.hooks.quiet = true;
  Phase_R_Factors(false, 1, q.hooks, q.job, q.ra, -1);
  EXPECT_FLOAT_EQ(q.ra.FF(1, 1), 20.0f);
  EXPECT_FLOAT_EQ(q.job.Patterns(1).Phase(1).R_Bragg, -1.0f);
}

// A second wavelength component (Uni 0) takes the new intensity of its first
// component, which keeps its own ratio 30 / 15 (a ratio of the two
// components' summed sums would give both (30 + 15) / (15 + 15)); a first
// component in an excluded region keeps its intensity (12) and the second
// copies it (its own ratio would give 10).  Another propagation vector is another reflection: its own ratio 1.
TEST(PhaseRFactors, SecondWavelengthTakesItsFirstComponentsIntensity) {
  struct Case {
    const char* what;
    bool exclude_first;
    int ihkl2;
    float ff1_start, ff1, ff2;
  } cases[] = {
      {"first component refined", false, 0, 10.0f, 20.0f, 20.0f},
      {"first component excluded", true, 0, 12.0f, 12.0f, 12.0f},
      {"another propagation vector", false, 1, 10.0f, 20.0f, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.job.Phases(1).Jbt = 2;
    f.ra.IREFS(2, 1) = Pack_Reflection_Code(1, 0, 0, 2, 1);
    f.ra.IHKL(2, 1) = c.ihkl2;
    f.ra.FF(1, 1) = c.ff1_start;
    if (c.exclude_first) {
      auto& pat = f.job.Patterns(1);
      pat.Nex = 1;
      pat.LowT(1) = 3.5f, pat.HighT(1) = 4.5f;
    }
    Phase_R_Factors(false, 1, f.hooks, f.job, f.ra, -1);
    EXPECT_FLOAT_EQ(f.ra.FF(1, 1), c.ff1);
    EXPECT_FLOAT_EQ(f.ra.FF(2, 1), c.ff2);
  }
}

TEST(PhaseRFactors, ListingAndSpecialPhases) {
  Fixture f;
  auto out = korv::test::unit_lines(41, [&] { Phase_R_Factors(true, 1, f.hooks, f.job, f.ra, 41); });
  const std::vector<std::string> want = {"", " => ---------> Pattern#  1", " => Phase:  1",
                                         " =>    Bragg R-factor:   33.3333", " =>    RF-factor     :   17.1573"};
  EXPECT_EQ(out, want);
  // a magnetic phase lists the Bragg formula as its magnetic R-factor
  Fixture g;
  g.job.Phases(1).Jbt = 1;
  out = korv::test::unit_lines(41, [&] { Phase_R_Factors(true, 1, g.hooks, g.job, g.ra, 41); });
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[3], " => Magnetic R-factor:   33.3333");
  // integrated intensities go to their own routine
  Fixture h;
  h.job.Patterns(1).Phase(1).Irf = 4;
  int calls = 0;
  h.hooks.integrated = [&](int n, int p, int cycle) {
    EXPECT_EQ(n, 1);
    EXPECT_EQ(p, 1);
    EXPECT_EQ(cycle, 7);
    ++calls;
  };
  Phase_R_Factors(false, 7, h.hooks, h.job, h.ra, -1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(h.job.Patterns(1).Phase(1).R_Bragg, 0.0f);
}

// The reflections' sums taken in chunks in any order (here one reflection at
// a time, the last first), with the profile of a whole window at once: the
// R-factors and free intensities of the reflections in turn, bit for bit.
// A phase the shared profile does not serve, and free intensities with the
// weights of counting statistics of the model (Iwg 1, which store each
// point's variance), stay on the caller's thread.
TEST(PhaseRFactors, ReflectionsInChunksGiveTheSumsInTurn) {
  static int chunks = 0, window_calls = 0;
  auto split = [](int n, int, void* ctx, void (*body)(void*, int, int)) {
    for (int r = n; r >= 1; --r) {
      body(ctx, r, r);
      ++chunks;
    }
  };
  struct Row {
    const char* what;
    int jbt, iwg;
    bool served, exclude_second, partner, shared;
  };
  const std::vector<Row> rows = {
      {"structure phase", 0, 0, true, false, false, true},
      {"free intensities", 2, 0, true, false, false, true},
      {"second reflection excluded", 2, 0, true, true, false, true},
      {"wavelength components", 2, 0, true, false, true, true},
      {"profile not served", 2, 0, false, false, false, false},
      {"counting statistics of the model", 2, 1, true, false, false, false},
      {"structure phase, counting statistics", 0, 1, true, false, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Fixture one, many;
    for (Fixture* f : {&one, &many}) {
      f->job.Phases(1).Jbt = r.jbt;
      f->job.Patterns(1).Iwg = r.iwg;
      f->ra.Y(5, 1) += 3.0f;
      f->hooks.weight = [](int, int, float yc) { return 1.0 / yc; };
      if (r.exclude_second) {
        f->job.Patterns(1).Nex = 1;
        f->job.Patterns(1).LowT(1) = 8.5f, f->job.Patterns(1).HighT(1) = 9.5f;
      }
      if (r.partner) f->ra.IREFS(2, 1) = Pack_Reflection_Code(1, 0, 0, 2, 1);
    }
    many.hooks.split = split;
    many.hooks.shared_profile = [&](int n, int p) { return n == 1 && p == 1 && r.served; };
    many.hooks.profile_values = [](int, int, float X, const float* x, float* phi, int m) {
      ++window_calls;
      for (int j = 0; j < m; ++j) phi[j] = Fixture::tri(x[j], X);
    };
    many.hooks.profile_value = [](int, int, float, float) { return 0.5f; };  // must not be reached when shared
    if (!r.shared) many.hooks.profile_value = one.hooks.profile_value;
    chunks = window_calls = 0;
    Phase_R_Factors(false, 1, one.hooks, one.job, one.ra, -1);
    Phase_R_Factors(false, 1, many.hooks, many.job, many.ra, -1);
    EXPECT_EQ(chunks, r.shared ? 2 : 0);
    EXPECT_EQ(window_calls, r.shared ? (r.exclude_second ? 1 : 2) : 0);
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    EXPECT_EQ(bits(many.job.Patterns(1).Phase(1).R_Bragg), bits(one.job.Patterns(1).Phase(1).R_Bragg));
    for (int k = 1; k <= 2; ++k) EXPECT_EQ(bits(many.ra.FF(k, 1)), bits(one.ra.FF(k, 1))) << k;
    EXPECT_GT(one.job.Patterns(1).Phase(1).R_Bragg, 1.0f);
  }
}

// Degenerate intensities and a zero scale: held at 1e-8, |F| 0, no division.
TEST(PhaseRFactors, DegenerateReflections) {
  Phase_R_Sums s;
  EXPECT_EQ(Add_Reflection_To_R_Sums(s, 10, 0, 0, 1, 1), 1.0f);  // no usable point
  EXPECT_FLOAT_EQ(static_cast<float>(s.dI), 0.0f);
  Phase_R_Sums z;
  Add_Reflection_To_R_Sums(z, 10, 2, 4, 1, 0.0f);
  EXPECT_EQ(z.Fo, 0.0);
  EXPECT_FLOAT_EQ(static_cast<float>(z.Io), 40.0f);
}


}  // namespace refine_lsq_phase_r_factors_test
