// Background of a powder pattern in the cycle: flags, the refined-point
// interpolation and the series models against values worked out by hand.
#include "refine_lsq_background.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace refine_lsq_background_test {

using namespace refine;

struct Pattern_Fixture {
  Refine_Pattern_Type pat;
  korv::Array2<float> txv, bk;
  Background_Frame frame;
  Pattern_Fixture(const std::vector<float>& x, float before = 7.0f) {
    const int n = static_cast<int>(x.size());
    txv = korv::Array2<float>(n + 1, 1, 0.0f);
    bk = korv::Array2<float>(n, 1, before);
    for (int j = 1; j <= n; ++j) txv(j, 1) = x[static_cast<size_t>(j - 1)];
    pat.NPTS = n;
    pat.Ymax = 1000.0f;
    frame.n_points = n;
    frame.x_min = x.front();
    frame.x_max = x.back();
  }
  std::vector<float> run() {
    Pattern_Background(pat, frame, txv, bk, 1);
    std::vector<float> r;
    for (int j = 1; j <= frame.n_points; ++j) r.push_back(bk(j, 1));
    return r;
  }
};

std::vector<float> range(float a, float b, float step = 1.0f) {
  std::vector<float> v;
  for (float x = a; x <= b + 1e-4f; x += step) v.push_back(x);
  return v;
}

void set_points(Refine_Pattern_Type& pat, const std::vector<float>& pos, const std::vector<float>& h) {
  pat.Bkg_Heights_Refined = true;
  pat.Nba = static_cast<int>(pos.size());
  for (size_t k = 0; k < pos.size(); ++k) {
    pat.Bkg_Pos(static_cast<int>(k) + 1) = pos[k];
    pat.Pattern_Values(14 + static_cast<int>(k)) = h[k];
  }
}

TEST(PatternBackground, FlagsBeforeTheFirstCycle) {
  struct Row {
    int nba, sign;
    bool heights, recalc, file;
  };
  const std::vector<Row> rows = {
      {0, 1, false, true, false},  {1, 1, false, false, true}, {1, -1, false, true, false},
      {2, -1, false, false, false}, {3, -1, false, true, false}, {3, 1, false, false, false},
      {4, -1, false, true, false}, {5, -1, false, true, false}, {6, 1, true, true, false},
      {6, 1, false, false, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE("Nba " + std::to_string(r.sign * r.nba) + (r.heights ? " heights" : ""));
    Refine_Pattern_Type pat;
    pat.Nba = r.nba;
    pat.Bkg_Sign = r.sign;
    pat.Bkg_Heights_Refined = r.heights;
    Set_Background_Flags(pat);
    EXPECT_EQ(pat.Bkg_Recalc, r.recalc);
    EXPECT_EQ(pat.Bkg_From_File, r.file);
  }
}

// Points x = 10..20 in steps of 1; heights and expected backgrounds by hand.
TEST(PatternBackground, InterpolationBetweenRefinedPoints) {
  struct Row {
    const char* what;
    std::vector<float> pos, h;
    bool regular;
    std::vector<float> want;
    std::vector<float> x = {};  // empty: 10..20 in steps of 1
  };
  const std::vector<Row> rows = {
      // j0 = int(2 + 1.5) = 3; slopes +10 and -10; the added point at 20 has
      // the last height (slope 0); x = 20 finds no later position: keeps 7
      {"three points", {12, 15, 18}, {100, 130, 100}, true,
       {100, 100, 100, 110, 120, 130, 120, 110, 100, 100, 7}},
      // bisection: txv(2) < 12 <= txv(3) gives j0 = 2, which the first
      // segment extrapolates: 100 + (11 - 12) 10
      {"three points, bisection", {12, 15, 18}, {100, 130, 100}, false,
       {100, 90, 100, 110, 120, 130, 120, 110, 100, 100, 7}},
      // P(1) below x_min: 100 + 5 (x - 5) at every point
      {"first position below the data", {5, 25}, {100, 200}, true,
       {125, 130, 135, 140, 145, 150, 155, 160, 165, 170, 175}},
      // P(1) past the data: j0 held at the last point, which is interpolated
      // on the first segment: 100 + (20 - 25) 10 = 50
      {"first position past the data", {25, 30}, {100, 150}, true,
       {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 50}},
      {"first position past the data, bisection", {25, 30}, {100, 150}, false,
       {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 50}},
      // irregular step, P(1) at the last point: j0 = n, so every point,
      // the last one included, takes the first height
      {"first position at the last point, irregular step", {6, 8}, {100, 200}, false,
       {100, 100, 100, 100, 100}, {1, 2, 3.5f, 4, 6}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    Pattern_Fixture f(r.x.empty() ? range(10, 20) : r.x);
    set_points(f.pat, r.pos, r.h);
    f.frame.step = 1.0f;
    f.frame.regular_step = r.regular;
    const int nba = f.pat.Nba;
    f.pat.Pattern_Values(14 + nba) = 55.0f;
    const auto got = f.run();
    ASSERT_EQ(got.size(), r.want.size());
    for (size_t j = 0; j < got.size(); ++j) EXPECT_NEAR(got[j], r.want[j], 1e-3f) << "point " << j + 1;
    EXPECT_EQ(f.pat.Pattern_Values(14 + nba), 55.0f);  // the added point's height is kept apart
  }
}

// Positions 5e-5 apart give a flat segment at the first height (points at
// 10, 12 and 12.00003 on it), then 300 + (x - P(2)) (160 - 300)/(18 - P(2)).
TEST(PatternBackground, ClosePositionsGiveAFlatSegment) {
  Pattern_Fixture f({10, 12, 12.00003f, 15, 18, 20});
  set_points(f.pat, {12, 12.00005f, 18}, {100, 300, 160});
  const auto got = f.run();
  const std::vector<float> want = {100, 100, 100, 230.00058f, 160, 7};
  for (size_t j = 0; j < got.size(); ++j) EXPECT_NEAR(got[j], want[j], 2e-3f) << "point " << j + 1;
}

// 277 points at x = 1..277, data to 300: the added point's height must not
// land in slot 291, the coefficient of the first additional profile.
TEST(PatternBackground, FullPointTableKeepsTheFirstProfileCoefficient) {
  Pattern_Fixture f(range(1, 300), 0.0f);
  std::vector<float> pos, h;
  for (int k = 1; k <= Max_Bkg_Points; ++k) {
    pos.push_back(static_cast<float>(k));
    h.push_back(10.0f);
  }
  set_points(f.pat, pos, h);
  f.frame.step = 1.0f;
  f.frame.regular_step = true;
  f.pat.MORE = 2;
  f.pat.Pattern_Values(291) = 5.0f;
  korv::Array2<float> F(300, 1, 1.0f);
  f.frame.profiles = &F;
  f.frame.n_profiles = 1;
  const auto got = f.run();
  EXPECT_EQ(f.pat.Pattern_Values(291), 5.0f);
  for (int j : {1, 100, 277, 290, 299}) EXPECT_FLOAT_EQ(got[static_cast<size_t>(j - 1)], 15.0f) << j;
  EXPECT_FLOAT_EQ(got[299], 5.0f);  // x = x_max keeps 0, then the profile term
}

TEST(PatternBackground, SeriesModels) {
  struct Row {
    const char* what;
    std::vector<float> x;
    std::function<void(Pattern_Fixture&)> set;
    std::vector<float> want;
    float tol;
  };
  const std::vector<Row> rows = {
      // t = x/20 - 1: at 40, t = 1: 10 + 2 + 0.5 + 1 + 30/40; at 10, t = -1/2:
      // 10 - 1 + 0.125 + 1/256 + 3; below 0.1 the point is taken at 0.1
      {"polynomial", {0.05f, 10, 40},
       [](Pattern_Fixture& f) {
         f.pat.Nba = 0;
         f.pat.Bkpos = 20;
         auto& G = f.pat.Pattern_Values;
         G(14) = 10, G(15) = 2, G(16) = 0.5f, G(22) = 1, G(23) = 30;
       },
       {309.46570f, 12.128906f, 14.25f}, 2e-3f},
      // u = 2 (x - 5)/10 clamped: 5 + 2u + (2u^2 - 1); x = 12 is beyond x_max
      {"Chebyshev", {0, 7.5f, 10, 12},
       [](Pattern_Fixture& f) {
         f.pat.Nba = 5;
         f.pat.Bkg_Sign = -1;
         f.frame.x_max = 10;
         auto& G = f.pat.Pattern_Values;
         G(14) = 5, G(15) = 2, G(16) = 1;
       },
       {4, 5.5f, 8, 8}, 1e-5f},
      // the last term: T_23(u) = cos(23 arccos u); u = 0.5: cos(1380 deg) =
      // 0.5; u = -1: -1; u = 0: cos(23 x 90 deg) = 0
      {"Chebyshev, 23rd term", {0, 5, 7.5f},
       [](Pattern_Fixture& f) {
         f.pat.Nba = 5;
         f.pat.Bkg_Sign = -1;
         f.frame.x_max = 10;
         f.pat.Pattern_Values(14) = 5, f.pat.Pattern_Values(37) = 2;
       },
       {3, 5, 6}, 1e-5f},
      // 1 + 2 cos x + cos 3x, x in degrees
      {"Fourier", {0, 60, 90},
       [](Pattern_Fixture& f) {
         f.pat.Nba = 4;
         f.pat.Bkg_Sign = -1;
         auto& G = f.pat.Pattern_Values;
         G(14) = 1, G(15) = 2, G(17) = 1;
       },
       {4, 1, 1}, 1e-5f},
      // time of flight: angle 180 x / x_max; at x_max 1 - 2 - 1 < 0 -> 0
      {"Fourier, time of flight", {250, 500, 1000},
       [](Pattern_Fixture& f) {
         f.pat.Nba = 4;
         f.pat.Bkg_Sign = -1;
         f.pat.Uni = 1;
         auto& G = f.pat.Pattern_Values;
         G(14) = 1, G(15) = 2, G(17) = 1;
       },
       {1 + 2 * 0.70710678f - 0.70710678f, 1, 0}, 1e-5f},
      {"Fourier, time of flight, calculation", {250, 500, 1000},
       [](Pattern_Fixture& f) {
         f.pat.Nba = 4;
         f.pat.Bkg_Sign = -1;
         f.pat.Uni = 1;
         f.pat.Job = 2;
         auto& G = f.pat.Pattern_Values;
         G(14) = 1, G(15) = 2, G(17) = 1;
       },
       {1 + 2 * 0.70710678f - 0.70710678f, 1, -2}, 1e-5f},
      // Q = x: 1 + 2 sin(pi/2)/(pi/2); Q = 0 skipped; unused terms (distance 0) add 0
      {"Debye, Q given", {0, 1.5707964f},
       [](Pattern_Fixture& f) {
         f.pat.Nba = 1;
         f.pat.Bkg_Sign = -1;
         f.pat.Uni = 3;
         f.pat.Bkpos = 1;
         auto& G = f.pat.Pattern_Values;
         G(14) = 1, G(26) = 2, G(32) = 1;
       },
       {1, 2.2732395f}, 1e-5f},
      // S = 1/d: Q = 2 pi S, S = 0.25 gives Q = pi/2: 1 + 2 sin(pi/2)/(pi/2)
      {"Debye, S given", {0.25f},
       [](Pattern_Fixture& f) {
         f.pat.Nba = 1;
         f.pat.Bkg_Sign = -1;
         f.pat.Uni = 4;
         f.pat.Bkpos = 1;
         auto& G = f.pat.Pattern_Values;
         G(14) = 1, G(26) = 2, G(32) = 1;
       },
       {2.2732395f}, 1e-5f},
      // 2 theta = 60, lambda 1.5: Q = 4 pi sin 30 / 1.5 = 4.18879
      {"Debye, constant wavelength", {60},
       [](Pattern_Fixture& f) {
         f.pat.Nba = 1;
         f.pat.Bkg_Sign = -1;
         f.pat.Bkpos = 60;
         f.frame.lambda1 = 1.5f;
         auto& G = f.pat.Pattern_Values;
         G(14) = 1, G(26) = 2, G(32) = 1;
       },
       {0.58650333f}, 1e-5f},
      // above Ymax in a refinement -> 0
      {"clipped at Ymax", {10, 40},
       [](Pattern_Fixture& f) {
         f.pat.Nba = 0;
         f.pat.Bkpos = 20;
         f.pat.Ymax = 12;
         auto& G = f.pat.Pattern_Values;
         G(14) = 10, G(15) = 4;
       },
       {8, 0}, 1e-5f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    Pattern_Fixture f(r.x);
    r.set(f);
    const auto got = f.run();
    ASSERT_EQ(got.size(), r.want.size());
    for (size_t j = 0; j < got.size(); ++j) EXPECT_NEAR(got[j], r.want[j], r.tol) << "point " << j + 1;
  }
}

TEST(PatternBackground, FrameFromThePattern) {
  Refine_Pattern_Type pat;
  pat.NPTS = 3;
  pat.Step = 0.05f;
  pat.Const_Step = 1;
  pat.Pattern_Lambda(1) = 1.5403f;
  korv::Array2<float> txv(4, 2, 0.0f);
  txv(1, 2) = 10, txv(2, 2) = 10.05f, txv(3, 2) = 10.1f, txv(4, 2) = 10.15f;
  const auto f = Background_Frame_Of(pat, txv, 2);
  EXPECT_EQ(f.n_points, 3);
  EXPECT_EQ(f.x_min, 10.0f);
  EXPECT_EQ(f.x_max, 10.1f);
  EXPECT_TRUE(f.regular_step);
  EXPECT_EQ(f.lambda1, 1.5403f);
}

// Only powder patterns in use with a background recomputed at every cycle
// are evaluated: pattern 1 (polynomial 10 + 2t at Bkpos 20), not pattern 2
// (integrated intensities) nor pattern 3 (background from a file).
TEST(PatternBackground, CycleBackgroundsOfTheRun) {
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 3, 0, 0));
  Run_Arrays_Type ra;
  ra.TXV = korv::Array2<float>(3, 3, 0.0f);
  ra.BK = korv::Array2<float>(2, 3, -1.0f);
  for (int p = 1; p <= 3; ++p) {
    auto& pat = job.Patterns(p);
    pat.Pattern_Flag = 1;
    pat.NPTS = 2;
    pat.Ymax = 100;
    pat.Bkpos = 20;
    pat.Pattern_Values(14) = 10, pat.Pattern_Values(15) = 2;
    ra.TXV(1, p) = 10, ra.TXV(2, p) = 40;
  }
  job.Patterns(2).Int = 1;
  job.Patterns(3).Nba = 1;
  for (int p = 1; p <= 3; ++p) Set_Background_Flags(job.Patterns(p));
  Cycle_Backgrounds(job, ra);
  EXPECT_FLOAT_EQ(ra.BK(1, 1), 9.0f);
  EXPECT_FLOAT_EQ(ra.BK(2, 1), 12.0f);
  EXPECT_EQ(ra.BK(1, 2), -1.0f);
  EXPECT_EQ(ra.BK(1, 3), -1.0f);
}

// The user-given background profiles are bit 1 of MORE (MORE 2 or 3; bit 0
// is the microabsorption): a constant background of 10 and one profile of 3
// counts with coefficient 2 give 16 there, 10 otherwise.
TEST(PatternBackground, AdditionalProfilesFollowBitOneOfMore) {
  struct Case {
    int more;
    float bk;
  } cases[] = {{0, 10.0f}, {1, 10.0f}, {2, 16.0f}, {3, 16.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("MORE " + std::to_string(c.more));
    Job_Model_Type job;
    ASSERT_TRUE(Create_Job_Model(job, 1, 0, 0));
    Run_Arrays_Type ra;
    ra.TXV = korv::Array2<float>(2, 1, 0.0f);
    ra.BK = korv::Array2<float>(2, 1, -1.0f);
    auto& pat = job.Patterns(1);
    pat.Pattern_Flag = 1;
    pat.NPTS = 2;
    pat.Ymax = 100;
    pat.Bkpos = 20;
    pat.Pattern_Values(14) = 10;
    pat.MORE = c.more;
    pat.Pcr.N_Back_Profiles = 1;
    pat.Pattern_Values(291) = 2;
    ra.TXV(1, 1) = 10, ra.TXV(2, 1) = 40;
    Set_Background_Flags(pat);
    korv::Array3<float> F(2, 1, 1, 3.0f);
    Cycle_Backgrounds(job, ra, &F);
    EXPECT_FLOAT_EQ(ra.BK(1, 1), c.bk);
    EXPECT_FLOAT_EQ(ra.BK(2, 1), c.bk);
  }
}

// A background split over ranges of points has the bits of one range: the
// interpolation with points before its first position and past its last
// (positions in order and out of order), and a Chebyshev series, over ranges
// of 1, 7 and 13 points.  Points out of order are done in one range (a range
// starting afresh could pick another segment): the split is not asked for.
TEST(PatternBackground, SplitRangesGiveTheBitsOfOneRange) {
  static int chunk = 1;
  static int calls = 0;
  auto split = [](int n, void* ctx, void (*body)(void*, int, int)) {
    ++calls;
    for (int lo = 1; lo <= n; lo += chunk) body(ctx, lo, std::min(n, lo + chunk - 1));
  };
  struct Case {
    const char* what;
    std::vector<float> pos;
    bool chebyshev, points_in_order;
  };
  const std::vector<Case> cases = {
      {"positions in order", {12.5f, 20.0f, 31.0f, 44.0f}, false, true},
      {"positions out of order", {12.5f, 31.0f, 20.0f, 44.0f}, false, true},
      {"points out of order", {12.5f, 20.0f, 31.0f, 44.0f}, false, false},
      {"Chebyshev series", {}, true, true},
  };
  for (const Case& c : cases) {
    std::vector<float> x = range(10.0f, 50.0f, 0.5f);
    if (!c.points_in_order) std::swap(x[40], x[41]);
    for (int size : {1, 7, 13}) {
      SCOPED_TRACE(std::string(c.what) + ", ranges of " + std::to_string(size));
      Pattern_Fixture one(x), many(x);
      for (Pattern_Fixture* f : {&one, &many}) {
        if (c.chebyshev) {
          f->pat.Nba = 5;
          for (int k = 0; k <= 23; ++k) f->pat.Pattern_Values(14 + k) = 20.0f + 0.7f * static_cast<float>(k % 5);
        } else {
          set_points(f->pat, c.pos, {30.0f, 55.0f, 41.0f, 60.0f});
        }
      }
      many.frame.split = split;
      chunk = size;
      calls = 0;
      const std::vector<float> a = one.run(), b = many.run();
      EXPECT_EQ(calls, c.chebyshev || c.points_in_order ? 1 : 0);
      ASSERT_EQ(a.size(), b.size());
      for (size_t j = 0; j < a.size(); ++j) EXPECT_EQ(a[j], b[j]) << "point " << j + 1;
      if (!c.chebyshev) {
        EXPECT_EQ(a.front(), 30.0f);  // before the first position: its height
        EXPECT_EQ(a[74], 60.0f);      // x = 47, towards the point added at x_max: the last height
      }
    }
  }
}

}  // namespace refine_lsq_background_test
