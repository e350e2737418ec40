#include "layerfault_stacking.h"

#include <gtest/gtest.h>

#include <vector>

#include "layerfault_test_models.h"

namespace layerfault {
namespace layerfault_stacking_test {

using test::set_transition;
using test::start_model;

void set_alpha(const std::vector<std::vector<double>>& rows) {
  const int n = static_cast<int>(rows.size());
  start_model(n, 1);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) set_transition(i, j, rows[i - 1][j - 1], 0, 0, 1);
  SET_RECIP_METRIC();
}

TEST(LayerfaultStacking, LayerProbabilitiesOfStackingChains) {
  struct Case {
    const char* what;
    std::vector<std::vector<double>> alpha;
    std::vector<double> g;
  };
  const Case cases[] = {
      // g1 = 0.7 g1 + 0.4 g2, g1 + g2 = 1.
      {"two-state chain", {{0.7, 0.3}, {0.4, 0.6}}, {4.0 / 7.0, 3.0 / 7.0}},
      {"one layer repeating itself", {{1.0}}, {1.0}},
      {"two self-repeating layers", {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.5, 0.5, 0.0}}, {0.5, 0.5, 0.0}},
      {"A-B alternation", {{0.0, 1.0}, {1.0, 0.0}}, {0.5, 0.5}},
      // Cyclic 1 -> 2 -> 3 -> 1 with staying probabilities 0.5, 0.75, 0: g_i (1 - p_ii) equal.
      {"cycle with lingering", {{0.5, 0.5, 0.0}, {0.0, 0.75, 0.25}, {1.0, 0.0, 0.0}}, {2.0 / 7.0, 4.0 / 7.0, 1.0 / 7.0}},
  };
  for (const Case& c : cases) {
    set_alpha(c.alpha);
    ASSERT_TRUE(GET_G()) << c.what;
    for (size_t i = 0; i < c.g.size(); ++i) EXPECT_NEAR(engine.layer_prob(int(i) + 1), c.g[i], 1e-14) << c.what;
  }
}

TEST(LayerfaultStacking, SingularChainsAreRefused) {
  struct Case {
    const char* what;
    std::vector<std::vector<double>> alpha;
    const char* message;
  };
  const Case cases[] = {
      // Two closed classes {1, 2} and {3, 4}: the stationary state is not unique.
      {"two closed classes",
       {{0.0, 1.0, 0.0, 0.0}, {1.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 1.0}, {0.0, 0.0, 1.0, 0.0}},
       " => ERROR: Stacking probabilities give a singular matrix in GET_G\n"},
      {"a layer without successors", {{0.0, 0.0}, {1.0, 0.0}},
       " => ERROR: Layer  1 has no stacking probability to any layer in GET_G\n"},
  };
  for (const Case& c : cases) {
    set_alpha(c.alpha);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(GET_G()) << c.what;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << c.what;
  }
}

TEST(LayerfaultStacking, RandomSequencesFollowTheAllowedTransitions) {
  // 1 -> 2 only, 2 -> 1 or 3, 3 -> 3 or 1.
  set_alpha({{0.0, 1.0, 0.0}, {0.4, 0.0, 0.6}, {0.5, 0.0, 0.5}});
  ASSERT_TRUE(GET_G());
  Engine_State& e = engine;
  e.l_cnt = 5000.0f;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(GETLAY(7));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind(" => Generating a random sequence of    5000.00000     layers.\n", 0), 0u) << out;
  int count[4] = {0, 0, 0, 0};
  for (int p = 1; p <= 5000; ++p) {
    ASSERT_GE(e.layer_seq(p), 1);
    ASSERT_LE(e.layer_seq(p), 3);
    ++count[e.layer_seq(p)];
    if (p > 1) {
      EXPECT_GT(e.alpha_ij(e.layer_seq(p - 1), e.layer_seq(p)), 0.0) << p;
    }
  }
  // Frequencies against the stationary probabilities (binomial scatter about 1 %).
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(count[i] / 5000.0, e.layer_prob(i), 0.04) << i;
  // A second call keeps a complete sequence; the same seed repeats a draw.
  std::vector<int> first(e.layer_seq.begin(), e.layer_seq.begin() + 5000);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(GETLAY());
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(std::equal(first.begin(), first.end(), e.layer_seq.begin()));
}

// Semi-random sequences: 1 and 2 alternate (P = 1 each way) and 3 is
// followed by 1.  Layer 1 given at position 1, 3 at 5 and 6: positions 2-4
// are drawn 2, 1, 2; layer 3 cannot follow 2, so the run 3 3 moves one
// place towards the start (positions 4 and 5), and the place it left (6)
// is drawn from the run's last layer: 1, then 2, 1, ...
TEST(LayerfaultStacking, AGivenRunThatCannotFollowMovesTowardsTheStart) {
  set_alpha({{0.0, 1.0, 0.0}, {1.0, 0.0, 0.0}, {1.0, 0.0, 0.0}});
  ASSERT_TRUE(GET_G());
  Engine_State& e = engine;
  e.l_cnt = 10.0f;
  for (int seed = 1; seed <= 5; ++seed) {
    for (int p = 1; p <= 10; ++p) {
      e.layer_seq(p) = 0;
      e.layer_seq_drawn(p) = false;
    }
    e.layer_seq(1) = 1;
    e.layer_seq(5) = 3;
    e.layer_seq(6) = 3;
    testing::internal::CaptureStdout();
    const bool ok = GETLAY(seed);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok) << seed;
    const int expected[10] = {1, 2, 1, 3, 3, 1, 2, 1, 2, 1};
    for (int p = 1; p <= 10; ++p) EXPECT_EQ(e.layer_seq(p), expected[p - 1]) << seed << " " << p;
  }
  // A draw from a row that sums to less than the deviate fails, naming its
  // position: layer 2 is followed by nothing.
  set_alpha({{0.0, 1.0, 0.0}, {0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}});
  e.l_cnt = 10.0f;
  for (int p = 1; p <= 10; ++p) {
    e.layer_seq(p) = 0;
    e.layer_seq_drawn(p) = false;
  }
  e.layer_seq(1) = 1;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(GETLAY(3));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" ERROR: GETLAY could not generate layer    3.$"), std::string::npos) << out;
  // More layers than the sequence holds.
  e.l_cnt = 5001.0f;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(GETLAY(3));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " => Generating a random sequence of    5001.00000     layers.\n"
            " ERROR: GETLAY cannot generate    5001 layers (at most 5000).\n");
}

TEST(LayerfaultStacking, LayerCountDigitsOfFiniteCrystals) {
  struct Case {
    float l_cnt;
    bool ok;
    std::vector<int> bits;  // positions of the 1-digits of L = l_cnt + 1
    int top;
  };
  const Case cases[] = {
      {1022.0f, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10},
      {99.6f, true, {3, 6, 7}, 7},  // L = 100 = 4 + 32 + 64
      {1.0f, true, {2}, 2},
      {1023.0f, false, {}, 0},
  };
  for (const Case& c : cases) {
    set_alpha({{1.0}});
    Engine_State& e = engine;
    e.infinite_stacking = false;
    e.l_cnt = c.l_cnt;
    bool ok = true;
    testing::internal::CaptureStdout();
    OPTIMZ(ok);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ok, c.ok) << c.l_cnt;
    if (!c.ok) {
      EXPECT_NE(out.find("  ERROR in BINPOW: Invalid exponent     1024\n"), std::string::npos) << out;
      EXPECT_NE(out.find("    The argument passed was l_cnt+1 =   1024\n"), std::string::npos) << out;
      continue;
    }
    EXPECT_EQ(e.count_top, c.top) << c.l_cnt;
    for (int b = 1; b <= MAX_BINARY_DIGITS; ++b) {
      const bool set = std::find(c.bits.begin(), c.bits.end(), b) != c.bits.end();
      EXPECT_EQ(e.count_bits(b), set ? 1 : 0) << c.l_cnt << " digit " << b;
    }
  }
}

TEST(LayerfaultStacking, FlagsOfTheStackingChecks) {
  start_model(2, 1);
  Engine_State& e = engine;
  test::add_atom(1, 0, 0, 0, 1.0, 1.0);
  test::add_atom(1, 0.5, 0, 0, 1.0, 1.0005);
  test::add_atom(1, 0, 0.5, 0, 1.0, 0.9995);
  set_transition(1, 1, 0.5, 0, 0, 1);
  set_transition(1, 2, 0.5, 0, 0, 1);
  set_transition(2, 1, 1.0 - 1e-8, 0, 0, 1);
  set_transition(2, 2, 1e-8, 0, 0, 1);  // below 1e-7: absent
  e.C11(2, 2) = 5.0;                    // on the absent transition: not counted
  SET_RECIP_METRIC();
  bool ok = true;
  OPTIMZ(ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(e.can_stack(1, 2));
  EXPECT_FALSE(e.can_stack(2, 2));
  EXPECT_TRUE(e.layer_same_B(1));
  EXPECT_TRUE(e.uniform_uncertainty);
  EXPECT_FALSE(e.no_uncertainty);
  EXPECT_FALSE(e.pair_no_uncertainty(2, 2));
  EXPECT_TRUE(e.pair_no_uncertainty(1, 2));
  EXPECT_EQ(e.common_C11, 0.0);
  // B of 1.0 and 1.01: no common B.
  e.atom_B(2, 1) = 1.01;
  e.atom_B(3, 1) = 1.0;
  OPTIMZ(ok);
  EXPECT_FALSE(e.layer_same_B(1));
  // One negative factor shared by every transition: not "same".
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) e.C11(i, j) = -0.5;
  e.C22(1, 1) = e.C22(1, 2) = e.C22(2, 1) = 0.0;
  // C11 C22 - C12^2 = 0.25 * 0 ... stays physical only with C12 = 0; C11 < 0
  // with C22 = 0 gives a product of 0, which passes.
  OPTIMZ(ok);
  ASSERT_TRUE(ok);
  double shared = 0.0;
  EXPECT_FALSE(EQUAL_FW(e.C11, shared));
  EXPECT_DOUBLE_EQ(shared, 0.5);
  EXPECT_FALSE(e.uniform_uncertainty);
}

TEST(LayerfaultStacking, UnphysicalUncertaintyAndConflictingSequences) {
  // a = b, gamma = 90 degrees: C12^2 > C11 C22 is unphysical.
  start_model(2, 1);
  Engine_State& e = engine;
  e.cell_gamma = 90.0 * e.deg2rad;
  set_transition(1, 2, 1.0, 0, 0, 1);
  set_transition(2, 1, 1.0, 0, 0, 1);
  e.C11(1, 2) = 1.0;
  e.C22(1, 2) = 1.0;
  e.C12(1, 2) = 1.0000001;
  SET_RECIP_METRIC();
  bool ok = true;
  testing::internal::CaptureStdout();
  OPTIMZ(ok);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " ERROR: Non-physical interlayer uncertainty factor C12\n"
            "        for stacking from layer  1 to  2\n"
            "        It is too large relative to C11 and C22\n");
  EXPECT_FALSE(ok);
  // An explicit sequence 1 2 2: layer 2 cannot follow layer 2.
  e.C12(1, 2) = 0.0;
  e.recursive_stacking = false;
  e.explicit_stacking = true;
  e.l_cnt = 3.0f;
  e.layer_seq(1) = 1;
  e.layer_seq(2) = 2;
  e.layer_seq(3) = 2;
  ok = true;
  testing::internal::CaptureStdout();
  OPTIMZ(ok);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " => Checking for conflicts in layer stackings . . .\n"
            " ERROR: Layer  2 cannot stack after layer  2\n");
  EXPECT_FALSE(ok);
}

}  // namespace layerfault_stacking_test

}  // namespace layerfault
