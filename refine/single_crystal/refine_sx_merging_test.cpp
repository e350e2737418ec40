/*
 * The grouping routine is checked against hand-computed means, sigmas and agreement factors, then
 * with calculated values as the criterion, and last against an independent merge by cctbx. The
 * tests build observations in memory and call the routine directly, so the two file-writing
 * drivers are not exercised here. The last test exchanges text files with a Python script and is
 * skipped when cctbx cannot be imported.
 */
#include "refine_sx_merging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "korv_test_groups.h"
#include "korv_test_shell.h"

namespace refine {
namespace refine_sx_merging_test {

// For a = 4, (1 0 0) gives 1 / 8 = 0.125, while (2 2 1) and (3 0 0) both give 3 / 8 = 0.375.
float s_cubic(int h, int k, int l, float a) { return std::sqrt(float(h * h + k * k + l * l)) / (2.0f * a); }

// Pm-3m, a = 4 A: three equivalents of (1 0 0) averaged by hand; (2 2 1)
// and (3 0 0) share s but are not equivalent; a single (1 1 0).
TEST(Merging, WeightedMeansSigmasAndInternalAgreement) {
  const korv::Space_Group_Type G = korv::test::space_group("P m -3 m");
  const float a = 4.0f;
  // The initializers follow the field order h, k, l, F, sig, s. The input is deliberately out of
  // order in s, so the sort is tested too.
  std::vector<Merge_Observation> obs = {
      {2, 2, 1, 40.0f, 4.0f, s_cubic(2, 2, 1, a)}, {1, 0, 0, 100.0f, 10.0f, s_cubic(1, 0, 0, a)},
      {3, 0, 0, 20.0f, 2.0f, s_cubic(3, 0, 0, a)}, {0, 1, 0, 110.0f, 10.0f, s_cubic(0, 1, 0, a)},
      {1, 1, 0, 50.0f, 5.0f, s_cubic(1, 1, 0, a)}, {0, 0, -1, 90.0f, 5.0f, s_cubic(0, 0, -1, a)},
      {-1, -2, -2, 44.0f, 4.0f, s_cubic(1, 2, 2, a)},
  };
  const Merge_Result r = Merge_Equivalent_Observations(obs, Symmetry_Equivalence(G, true));
  ASSERT_EQ(r.groups.size(), 4u);
  // weights 1/100, 1/100, 1/25: mean 95; sqrt(var) 7.64 < mean sigma 8.33
  const Merge_Group& g1 = r.groups[0];
  EXPECT_EQ(g1.neqv, 3);
  EXPECT_NEAR(g1.mean, 95.0f, 1e-4f);
  EXPECT_NEAR(g1.sigmean, 25.0f / 3.0f, 1e-4f);
  EXPECT_EQ(r.groups[1].neqv, 1);
  EXPECT_FLOAT_EQ(r.groups[1].sigmean, 5.0f);
  // (2 2 1) with (-1 -2 -2); (3 0 0) alone although it lies between them
  const Merge_Group& g3 = r.groups[2];
  // After sorting, this group holds positions 5 and 7 and (3 0 0) holds 6, so the sums must go by
  // label and not by the whole range.
  EXPECT_EQ(g3.neqv, 2);
  EXPECT_NEAR(g3.mean, 42.0f, 1e-4f);
  EXPECT_NEAR(g3.sigmean, 4.0f, 1e-4f);  // the members' mean sigma, not their sum
  EXPECT_EQ(r.groups[3].neqv, 1);
  EXPECT_EQ(r.n_equivalent, 5);
  // R-internal: (5 + 15 + 5 + 2 + 2) / (300 + 84)
  EXPECT_NEAR(r.R_internal, 100.0f * 29.0f / 384.0f, 1e-3f);
}

// An observation already in a group is not taken into a later one: equal
// calculated values at equal s form one group, counted once.
TEST(Merging, CalculatedValueMergeCountsEachObservationOnce) {
  // The last three values are ivk, code and Ic; Ic is what the equivalence compares.
  std::vector<Merge_Observation> obs = {
      {1, 0, 0, 10.0f, 1.0f, 0.1f, 0, 1, 5.0f}, {0, 1, 0, 12.0f, 1.0f, 0.1f, 0, 1, 5.0f},
      {0, 0, 1, 30.0f, 1.0f, 0.1f, 0, 1, 9.0f}, {1, 1, 0, 14.0f, 1.0f, 0.1f, 0, 1, 5.0f},
      {2, 0, 0, 14.0f, 1.0f, 0.3f, 0, 1, 5.0f},
  };
  const Merge_Result r = Merge_Equivalent_Observations(obs, Calculated_Value_Equivalence());
  // The last observation shares Ic = 5 with the first group but lies at s = 0.3, outside the
  // window, so it forms a group of its own.
  ASSERT_EQ(r.groups.size(), 3u);
  EXPECT_EQ(r.groups[0].neqv, 3);
  EXPECT_NEAR(r.groups[0].mean, 12.0f, 1e-5f);
  EXPECT_EQ(r.n_equivalent, 3);
  int members = 0;
  for (const auto& g : r.groups) members += g.neqv;
  // A sum above 5 would mean that some observation was counted in two groups.
  EXPECT_EQ(members, 5);
}

// Groups and means of LaMnO3 (Pnma) observations with their mmm
// equivalents equal those of cctbx's merge_equivalents (skipped without it).
TEST(Merging, GroupsEqualCctbxMergeEquivalents) {
  if (std::system("/usr/bin/python3 -c 'import cctbx.miller' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-cctbx absent";
  const double A = 5.7327, B = 7.67381, C = 5.53544;
  const int base[][3] = {{0, 1, 1}, {1, 0, 1}, {0, 2, 0}, {1, 1, 1}, {2, 0, 0}, {1, 2, 1}, {2, 1, 1},
                         {0, 2, 2}, {2, 2, 0}, {1, 3, 1}, {3, 1, 1}, {2, 0, 2}, {0, 0, 2}, {1, 0, 3}};
  std::vector<Merge_Observation> obs;
  int i = 0;
  for (const auto& h : base) {
    for (int v = 0; v < 4; ++v, ++i) {
      // The four variants have signs +++, -++, +-+ and ---, all equivalent under mmm. Where an
      // index is 0 some of them coincide, which adds plain repeats.
      const int sh = (v & 1) ? -1 : 1, sk = (v & 2) ? -1 : 1, sl = (v == 3) ? -1 : 1;
      Merge_Observation o;
      o.h = sh * h[0], o.k = sk * h[1], o.l = sl * h[2];
      o.F = float(100.0 + 10.0 * (i % 7) + 3.0 * std::sin(i));
      // Sigmas cycle through 1, 1.5 and 2, so an unweighted mean would not pass for a weighted
      // one.
      o.sig = float(1.0 + 0.5 * (i % 3));
      // Using the unsigned base indices gives the four variants exactly the same s.
      o.s = float(0.5 * std::sqrt(h[0] * h[0] / (A * A) + h[1] * h[1] / (B * B) + h[2] * h[2] / (C * C)));
      obs.push_back(o);
    }
  }
  // mkdtemp replaces the X characters in place, so this must be a writable array.
  char dir[] = "/tmp/korv_merge_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string in = std::string(dir) + "/in.txt", out = std::string(dir) + "/out.txt";
  {
    // The inner scope closes the stream, and so flushes the file, before the script reads it.
    std::ofstream f(in);
    f << "group P n m a\ncell " << A << " " << B << " " << C << " 90 90 90\n";
    for (const auto& o : obs) f << o.h << " " << o.k << " " << o.l << " " << o.F << " " << o.sig << "\n";
  }
  const std::string cmd = "/usr/bin/python3 " + korv::test::shell_quoted(std::string(KORV_TEST_DATA_DIR) + "/merge_oracle.py") + " " +
                          korv::test::shell_quoted(in) + " " + korv::test::shell_quoted(out);
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::vector<std::pair<int, double>> want;
  {
    std::ifstream f(out);
    int h, k, l, n;
    double m;
    while (f >> h >> k >> l >> m >> n) want.emplace_back(n, m);
  }
  // Files go before the directory, because remove fails on a directory that is not empty.
  std::remove(in.c_str());
  std::remove(out.c_str());
  std::remove(dir);
  const Merge_Result r = Merge_Equivalent_Observations(obs, Symmetry_Equivalence(korv::test::space_group("P n m a"), true));
  std::vector<std::pair<int, double>> got;
  for (const auto& g : r.groups) got.emplace_back(g.neqv, g.mean);
  // Both lists are ordered by count and then mean, because the two programs may list groups in
  // different order and choose different representative indices.
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  ASSERT_EQ(got.size(), want.size());
  for (size_t j = 0; j < got.size(); ++j) {
    EXPECT_EQ(got[j].first, want[j].first) << j;
    // The tolerance is relative, 0.01 % of the mean, which leaves room for float arithmetic and
    // for values passed as text with six significant digits.
    EXPECT_NEAR(got[j].second, want[j].second, 1e-4 * want[j].second) << j;
  }
}

}  // namespace refine_sx_merging_test

}  // namespace refine
