#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "korv_diffraction_patterns.h"
#include "korv_diffraction_patterns_test_dir.h"
#include "korv_io_replace.h"
#include "korv_test_files.h"


namespace korv_diffraction_patterns_utilities_test {
using namespace korv;

template <class F>
Diffraction_Pattern make(int n, float x0, float step, F&& f) {
  Diffraction_Pattern p;
  Allocate_Diffraction_Pattern(p, n);
  p.x_min = x0;
  p.step = step;
  p.constant_step = true;
  for (int i = 1; i <= n; ++i) {
    p.x(i) = x0 + static_cast<float>(i - 1) * step;
    p.y(i) = f(p.x(i));
    p.sigma(i) = std::fabs(p.y(i));
  }
  p.x_max = p.x(n);
  p.y_max = -1e30f;
  p.y_min = 1e30f;
  for (int i = 1; i <= n; ++i) {
    p.y_max = std::max(p.y_max, p.y(i));
    p.y_min = std::min(p.y_min, p.y(i));
  }
  return p;
}

std::string msg() { return std::string(trimmed(DiffPatt_Error_Message)); }

TEST(PatternUtilities, FwhmOfATriangleAndOfATooWidePeak) {
  // Triangle of height 100 at 10, base half-width 1: half height at 9.5 and 10.5.
  auto tri = [](float x) { return std::max(0.0f, 100.0f * (1.0f - std::fabs(x - 10.0f))); };
  const Diffraction_Pattern p = make(21, 8.05f, 0.2f, tri);
  EXPECT_NEAR(Calc_FWHM_Peak(p, 10.05f, 100.0f, 0.0f, 1.0f), 1.0f, 1e-4f);
  EXPECT_FALSE(DiffPatt_Error_Flag);
  // The triangle on a background of 20: with b = 20 the half height 60 lies at
  // 10 -+ 0.5 again; with b = 0 it is 50, reached at 10 -+ 0.625.
  const Diffraction_Pattern q = make(21, 8.05f, 0.2f, [&](float x) { return 20.0f + 0.8f * tri(x); });
  EXPECT_NEAR(Calc_FWHM_Peak(q, 10.05f, 100.0f, 20.0f, 1.0f), 1.0f, 1e-4f);
  EXPECT_NEAR(Calc_FWHM_Peak(q, 10.05f, 100.0f, 0.0f, 1.0f), 1.25f, 1e-4f);
  // The default window (0.5, three points) does not reach the right crossing: refused, not 0.
  EXPECT_FLOAT_EQ(Calc_FWHM_Peak(p, 10.05f, 100.0f, 0.0f), -1.0f);
  EXPECT_TRUE(DiffPatt_Error_Flag);
}

// The search range is NINT(w / (x(2) - x(1))) points from the bracketing
// point d on each side.  A range of 0 examines d alone; a negative one (a
// negative window, or x descending) examines no point, and the width is
// refused like any flank that does not fall below half height in range.
// Triangle of height 100 at 10 on a step of 0.2 from 8.05: at x0 = 9.3 the
// bracketing point is 9.25 (y = 25, below the half height 50), so both
// flanks are the line through 9.05 (5), 9.25 (25) and 9.45 (45), which
// crosses 50 at 9.5: width 0.
TEST(PatternUtilities, FwhmSearchRangeBySign) {
  auto tri = [](float x) { return std::max(0.0f, 100.0f * (1.0f - std::fabs(x - 10.0f))); };
  const Diffraction_Pattern up = make(21, 8.05f, 0.2f, tri);
  const Diffraction_Pattern down = make(21, 12.05f, -0.2f, tri);
  struct Case {
    const char* name;
    const Diffraction_Pattern* p;
    float x0, w, width;
  };
  const Case cases[] = {
      {"window of 5 points", &up, 10.05f, 1.0f, 1.0f},
      {"window of 0 points, d below half height", &up, 9.3f, 0.05f, 0.0f},
      {"negative window", &up, 9.3f, -1.0f, -1.0f},
      {"x descending", &down, 10.05f, 1.0f, -1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Calc_FWHM_Peak(*c.p, c.x0, 100.0f, 0.0f, c.w), c.width, 1e-4f) << c.name;
    EXPECT_EQ(DiffPatt_Error_Flag, c.width < 0.0f) << c.name;
  }
}

TEST(PatternUtilities, MergeWithItselfAndOverDifferentRanges) {
  auto g = [](float x) { return 50.0f + 400.0f * std::exp(-(x - 11.0f) * (x - 11.0f)); };
  Array1<Diffraction_Pattern> two(2);
  two(1) = make(9, 10.0f, 0.25f, g);
  two(2) = two(1);
  Array1<bool> both(2, true);
  Diffraction_Pattern m;
  Merge_Diffraction_Patterns(two, 2, both, m);
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  ASSERT_EQ(m.npts, 9);
  for (int i = 1; i <= 9; ++i) {
    EXPECT_NEAR(m.y(i), two(1).y(i), 1e-3f);
    EXPECT_EQ(m.contributions(i), 2);
    // Half the variance of the bracketing point: the one before for an
    // interior point, its own for the first and the last.
    const int k = i == 1 || i == 9 ? i : i - 1;
    EXPECT_NEAR(m.sigma(i), two(1).sigma(k) / 2.0f, 1e-3f) << i;
  }
  // Scaled to a norm of 1000: intensities by 1000/ymax, the variances
  // added unscaled.
  Merge_Diffraction_Patterns(two, 2, both, m, 1000.0f);
  const float f = 1000.0f / two(1).y_max;
  EXPECT_NEAR(m.y(5), two(1).y(5) * f, 1e-2f);
  EXPECT_NEAR(m.sigma(5), two(1).sigma(4) / 2.0f, 1e-3f);
  EXPECT_FLOAT_EQ(m.monitor, 1000.0f);

  // Ranges 10..12 (step 0.25) and 11..13 (step 0.5): grid of 0.25 from 10 to 13;
  // a pattern counts only inside its own range.
  two(2) = make(5, 11.0f, 0.5f, g);
  Merge_Diffraction_Patterns(two, 2, both, m);
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  ASSERT_EQ(m.npts, 13);
  EXPECT_EQ(m.contributions(3), 1);   // 10.5
  EXPECT_EQ(m.contributions(7), 2);   // 11.5
  EXPECT_EQ(m.contributions(11), 1);  // 12.5
  EXPECT_NEAR(m.y(3), g(10.5f), 1e-3f);
  // 12.25 lies between the points 12.0 and 12.5 of the second pattern: it
  // takes the variance of 12.0.
  EXPECT_NEAR(m.sigma(10), g(12.0f), 1e-2f);

  // Nothing selected: an error, not an empty success.
  Array1<bool> none(2, false);
  Merge_Diffraction_Patterns(two, 2, none, m);
  EXPECT_TRUE(DiffPatt_Error_Flag);
  EXPECT_EQ(m.npts, 0);
}

// No pattern: nothing to do and no error.  Where no selected pattern has
// points, or one of them has a step of 0, the merge says so in its own
// words; a selected pattern that cannot be interpolated (one point) is
// refused after these checks.
TEST(PatternUtilities, MergeRefusalsInTheirOrder) {
  auto flat = [](float) { return 100.0f; };
  const Diffraction_Pattern good = make(5, 10.0f, 0.25f, flat);
  Diffraction_Pattern one = make(1, 10.0f, 0.25f, flat);
  const Diffraction_Pattern empty;  // no points, step 0
  // 0 to 100000 on a step of 1.5e-5: some 6.7e9 points, beyond an int count.
  Diffraction_Pattern wide = make(2, 0.0f, 100000.0f, flat);
  wide.step = 1.5e-5f;
  struct Case {
    const char* what;
    std::vector<Diffraction_Pattern> list;
    int n;
    bool error;
    const char* text;
  };
  const Case cases[] = {
      {"N = 0", {good, good}, 0, false, ""},
      {"no selected pattern has points", {empty, empty}, 2, true, "Number of Points in the new Pattern was zero!"},
      {"an empty pattern with step 0 beside a good one", {good, empty}, 2, true,
       "Step size in the new Pattern was close to zero!"},
      {"a pattern of one point", {good, one}, 2, true,
       "A selected pattern has fewer than two points or no positive maximum!"},
      {"a grid of more points than an int counts", {wide}, 1, true,
       " Error in Intensity file, more points than a pattern can hold (2147483646)!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Array1<Diffraction_Pattern> list(static_cast<int>(c.list.size()));
    for (int i = 1; i <= list.size(); ++i) list(i) = c.list[static_cast<size_t>(i - 1)];
    Array1<bool> all(list.size(), true);
    Diffraction_Pattern m = good;  // whatever it held is released
    set_diffpatt_error("left over");
    Merge_Diffraction_Patterns(list, c.n, all, m);
    EXPECT_EQ(DiffPatt_Error_Flag, c.error);
    EXPECT_EQ(msg(), c.text);
    EXPECT_EQ(m.npts, 0);
    EXPECT_EQ(m.x.size(), 0);
  }
}

TEST(PatternUtilities, PurgeModes) {
  struct Case {
    const char* mode;
    bool ycalc, background, sigma, status;
  };
  for (const Case& c : {Case{"data", false, false, false, false}, Case{"DATAS", false, false, true, false},
                        Case{"Rietv", true, true, true, false}, Case{"GRAPH", false, false, true, true},
                        Case{"PRF", true, true, true, true}}) {
    SCOPED_TRACE(c.mode);
    Diffraction_Pattern p;
    Allocate_Diffraction_Pattern(p, 4);
    Purge_Diffraction_Pattern(p, c.mode);
    EXPECT_EQ(p.ycalc.size() == 4, c.ycalc);
    EXPECT_EQ(p.alloc_ycalc, c.ycalc);
    EXPECT_EQ(p.has_background, c.background);
    EXPECT_EQ(p.sigma.size() == 4, c.sigma);
    EXPECT_EQ(p.status.size() == 4, c.status);
    EXPECT_TRUE(p.alloc_status);  // releasing status changes no flag
    EXPECT_EQ(p.x.size(), 4);
    EXPECT_EQ(p.y.size(), 4);
    EXPECT_EQ(p.npts, 4);
  }
}

TEST(PatternUtilities, NoisyPointsSpikesAndReport) {
  // Flat 100 with one point of 200: sc = 4 sqrt(400) = 80, dif1 = dif2 = 100 > 80.
  Diffraction_Pattern p = make(9, 1.0f, 1.0f, [](float) { return 100.0f; });
  p.y(5) = 200.0f;
  int count = -1;
  Replace_Noisy_Points(p, count, true);
  EXPECT_EQ(count, 1);
  EXPECT_FLOAT_EQ(p.y(5), 100.0f);
  const auto lines = test::read_lines("NoisyPoints.inf");
  ASSERT_GE(lines.size(), 24u);
  EXPECT_EQ(lines[21], "   Counts-left:    100   100 Counts:    200 (   100) Counts-right:    100   100");
  EXPECT_EQ(lines[21].size(), 79u);
  EXPECT_EQ(lines.back(), " => Only one noisy point was found for this Pattern!");
  // A report that cannot be written is said; the points are replaced all
  // the same and the older report stays.
  const std::string report = test::read_file("NoisyPoints.inf");
  p.y(5) = 200.0f;
  io::set_write_fault(100);
  Replace_Noisy_Points(p, count, true);
  io::set_write_fault(-1);
  EXPECT_TRUE(DiffPatt_Error_Flag);
  EXPECT_EQ(std::string(trimmed(DiffPatt_Error_Message)), " => The file NoisyPoints.inf could not be written");
  EXPECT_EQ(count, 1);
  EXPECT_FLOAT_EQ(p.y(5), 100.0f);
  EXPECT_EQ(test::read_file("NoisyPoints.inf"), report);
  // 170 gives dif 70 < 80; two adjacent spikes, a zero neighbour and a
  // monotonic run are never replaced.
  struct Case {
    std::vector<float> y;
  };
  for (const Case& c : {Case{{100, 100, 100, 100, 170, 100, 100, 100, 100}},
                        Case{{100, 100, 100, 300, 300, 100, 100, 100, 100}},
                        Case{{100, 100, 0, 100, 300, 100, 100, 100, 100}},
                        Case{{1, 2, 50, 900, 1000, 1001, 2000, 2100, 2200}}}) {
    Diffraction_Pattern q = make(9, 1.0f, 1.0f, [](float) { return 0.0f; });
    for (int i = 1; i <= 9; ++i) q.y(i) = c.y[static_cast<size_t>(i - 1)];
    Replace_Noisy_Points(q, count);
    EXPECT_EQ(count, 0);
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(q.y(i), c.y[static_cast<size_t>(i - 1)]);
  }
}

TEST(PatternUtilities, EstimatedBackgroundFlatSpikeAndBelowData) {
  Diffraction_Pattern flat = make(40, 1.0f, 1.0f, [](float) { return 70.0f; });
  Estimate_Pattern_Background(flat, 5, 3);
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  for (int i = 1; i <= 40; ++i) EXPECT_FLOAT_EQ(flat.background(i), 70.0f);
  Diffraction_Pattern spike = make(40, 1.0f, 1.0f, [](float) { return 70.0f; });
  spike.y(20) = 5000.0f;
  Estimate_Pattern_Background(spike, 3, 4);
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  for (int i = 1; i <= 40; ++i) {
    EXPECT_FLOAT_EQ(spike.background(i), 70.0f);
    EXPECT_LE(spike.background(i), spike.y(i));
  }
  Estimate_Pattern_Background(spike, 3, 0);
  EXPECT_TRUE(DiffPatt_Error_Flag);  // a window without points

  // The mean is summed in single precision: 2^24 + 1 rounds back to 2^24, so
  // the four points of 1 after 2^24 add nothing.  mean = 2^24/5 = 3355443.25,
  // limit = mean + 2 (mean - 1) = 10066327.75, which rounds to 10066328
  // (a double sum would give the mean 3355444 and the limit 10066330).
  Diffraction_Pattern big = make(5, 1.0f, 1.0f, [](float) { return 1.0f; });
  big.y(1) = 16777216.0f;
  Estimate_Pattern_Background(big, 0, 1);
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_EQ(big.background(1), 10066328.0f);
  EXPECT_EQ(big.background(2), 1.0f);
}

TEST(PatternUtilities, BackgroundFromPointsAndPolynomial) {
  Diffraction_Pattern p = make(21, 10.0f, 1.0f, [](float) { return 1.0f; });
  Init_Err_DiffPatt();
  Array1<float> v{100.0f, 200.0f, 0.0f}, pos{10.0f, 20.0f, 0.0f};
  Background_From_Points(p, v, pos, 2);
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  for (int i = 1; i <= 10; ++i) EXPECT_FLOAT_EQ(p.background(i), 100.0f + 10.0f * (i - 1));  // 10 .. 19
  for (int i = 11; i <= 20; ++i) EXPECT_FLOAT_EQ(p.background(i), 200.0f);                   // 20 .. 29
  EXPECT_FLOAT_EQ(pos(3), 30.0f);  // the end point added
  // A first point beyond the pattern fills no further than its last point.
  Array1<float> v2{5.0f, 0.0f}, pos2{1000.0f, 0.0f};
  Background_From_Points(p, v2, pos2, 1);
  EXPECT_FALSE(DiffPatt_Error_Flag);
  EXPECT_FLOAT_EQ(p.background(21), 5.0f);

  Array1<float> c{3.0f, 2.0f};
  Background_From_Polynomial(p, 20.0f, c, 2);  // t = x/20 - 1: point x = 30 gives 3 + 2 * 0.5
  EXPECT_FLOAT_EQ(p.background(21), 4.0f);
  EXPECT_FLOAT_EQ(p.background(11), 3.0f);
  Background_From_Polynomial(p, 0.0f, c, 2);
  EXPECT_TRUE(DiffPatt_Error_Flag);

  // Neither routine clears an error pair the caller holds from an earlier call.
  const std::function<void()> calls[] = {
      [&] {
        Array1<float> v3{100.0f, 200.0f, 0.0f}, pos3{10.0f, 20.0f, 0.0f};
        Background_From_Points(p, v3, pos3, 2);
      },
      [&] { Background_From_Polynomial(p, 20.0f, c, 2); },
  };
  for (const auto& call : calls) {
    Init_Err_DiffPatt();
    DiffPatt_Error_Flag = true;
    set_text(DiffPatt_Error_Message, "an earlier error");
    call();
    EXPECT_TRUE(DiffPatt_Error_Flag);
    EXPECT_EQ(msg(), "an earlier error");
  }
  Init_Err_DiffPatt();
}

TEST(PatternUtilities, BackgroundFilesPolynomialAndLines) {
  Diffraction_Pattern p = make(11, 50.0f, 5.0f, [](float) { return 1.0f; });
  // POL: coefficients of powers of x/50 - 1; the second number is not used.
  test::write_file("bg.pol", "! background\n! three comment lines\n# here\n2.0 0\n4.0 0\n");
  Read_Background_File("bg.pol", "polynomial", p);
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_FLOAT_EQ(p.background(1), 2.0f);            // x = 50, t = 0
  EXPECT_FLOAT_EQ(p.background(11), 2.0f + 4.0f);    // x = 100, t = 1
  // INT: straight lines; the last line carries a trailing comment and is used.
  test::write_file("bg.int", "! points\n60 10\n80 30 ! last point\n");
  Read_Background_File("bg.int", "INTEGER", p);
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_FLOAT_EQ(p.background(1), 10.0f);  // below the first node: its value
  EXPECT_FLOAT_EQ(p.background(4), 15.0f);  // x = 65
  EXPECT_FLOAT_EQ(p.background(7), 30.0f);  // x = 80, on the added node (100, 30)
  EXPECT_FLOAT_EQ(p.background(9), 30.0f);
  Read_Background_File("bg.int", "spline", p);
  EXPECT_EQ(msg(), " Not a valid mode");
  Read_Background_File("absent.bgr", "INT", p);
  EXPECT_EQ(msg(), " The file absent.bgr doesn't exist");

  // A line holding "!" or "#" that is no point is not counted, so a note
  // after the points is never read.
  struct Case {
    const char* text;
  } cases[] = {
      {"! c1\n60 10\n80 30\n  ! indented note at the end\n"},
      {"! c1\n60 10\n80 30\nend of data # note\n"},
      {"! c1\n60 10\n80 30 # the last point\nend of data # note\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    test::write_file("bg.notes", c.text);
    Read_Background_File("bg.notes", "POL", p);
    ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
    EXPECT_FLOAT_EQ(p.background(1), 60.0f);           // x = 50, t = 0
    EXPECT_FLOAT_EQ(p.background(11), 60.0f + 80.0f);  // x = 100, t = 1
    Read_Background_File("bg.notes", "INT", p);
    ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
    EXPECT_FLOAT_EQ(p.background(4), 15.0f);  // x = 65
    EXPECT_FLOAT_EQ(p.background(9), 30.0f);
  }
  // POL gives a pattern without points a background without elements.
  p.npts = 0;
  Read_Background_File("bg.pol", "POL", p);
  EXPECT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_EQ(p.background.size(), 0);
}

TEST(PatternUtilities, BackgroundFileFirstPointBeyondThePattern) {
  // 10 .. 12.9 in steps of 0.1: the first node at 20 lies beyond every point.
  Diffraction_Pattern p = make(30, 10.0f, 0.1f, [](float) { return 1.0f; });
  test::write_file("bg.far", "! far nodes\n20 5\n30 7\n");
  Read_Background_File("bg.far", "INT", p);
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  for (int i = 1; i <= 30; ++i) EXPECT_FLOAT_EQ(p.background(i), 5.0f) << i;
}

}  // namespace korv_diffraction_patterns_utilities_test
