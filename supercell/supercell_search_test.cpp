// The searches: reflections, the occupancy rule, rankings, propagation vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "korv_random.h"
#include "supercell_search.h"
#include "supercell_test_channels.h"

namespace supercell {
namespace supercell_search_test {

using test::Captured;

// 1/d of hkl in four cells, from an independent unit-cell library.
TEST(SupercellSearch, QvalMatchesIndependentCellLibrary) {
  struct Case {
    std::array<double, 6> cell;
    int h, k, l;
    double s;
  } cases[] = {
      {{12, 5, 7, 90, 150, 90}, 11, 0, 3, 2.611053257756686},
      {{5.1, 6.2, 7.3, 81, 97, 112}, 2, -3, 1, 0.5826719624627459},
      {{4, 4, 4, 90, 90, 90}, 1, 1, 0, 0.3535533905932738},
      {{3.9, 3.9, 11.7, 90, 90, 120}, 1, 0, 4, 0.4522651813785625},
  };
  for (const Case& c : cases) EXPECT_NEAR(qval(recip(c.cell), c.h, c.k, c.l), c.s, 1e-12) << c.h << c.k << c.l;
}

// Oblique cell (12, 5, 7, 90, 150, 90), Smax 1: a brute-force scan finds
// |h| = 11 within 1/d <= 1.
TEST(SupercellSearch, GenhReachesTheIndicesOfObliqueCells) {
  std::vector<Reflection> r;
  bool cut = true;
  genh({12, 5, 7, 90, 150, 90}, 1, 1.0, r, cut);
  EXPECT_FALSE(cut);
  int hmax = 0;
  for (const Reflection& x : r) hmax = std::max(hmax, std::abs(x.h));
  EXPECT_EQ(hmax, 11);
}

// Counts by brute force over |h|, |k|, |l| <= 20 with 1/d <= Smax: all
// pairs / 2; k >= 0 half; all indices >= 0.
TEST(SupercellSearch, NrefOfEachHalfSpaceEqualsBruteForce) {
  const double smax = 0.5826719624627459 + 0.01;
  struct Case {
    int ind, nref;
  } cases[] = {{1, 90}, {2, 47}, {3, 33}, {0, 90}};
  for (const Case& c : cases) {
    std::vector<Reflection> r;
    bool cut = false;
    genh({5.1, 6.2, 7.3, 81, 97, 112}, c.ind, smax, r, cut);
    EXPECT_EQ(static_cast<int>(r.size()), c.nref) << "IND " << c.ind;
  }
}

Input basic_input(const std::array<double, 6>& cell, std::vector<double> sobs, double tol) {
  Input in;
  in.title = "test";
  in.nobs = static_cast<int>(sobs.size());
  in.nsol = 5;
  in.idat = 2;
  in.ind = 1;
  in.cell = cell;
  in.lambda = 1.0;
  in.sobs = sobs;
  in.tol_s.assign(sobs.size(), tol);
  for (double s : sobs) in.tth_obs.push_back(2.0 * std::asin(s / 2.0) * 180.0 / 3.141592653589793);
  in.smax = 0.0;
  for (double s : sobs) in.smax = std::max(in.smax, s + 10.0 * tol);
  in.ia_max = in.ib_max = in.ic_max = 1;
  return in;
}

TEST(SupercellSearch, BasicCellIndexesItsOwnPeaks) {
  // (1 0 0) and (2 -3 1) of the triclinic cell.
  Input in = basic_input({5.1, 6.2, 7.3, 81, 97, 112}, {0.2119839106929491, 0.5826719624627459}, 0.001);
  Captured c;
  Channels io = c.channels();
  ASSERT_TRUE(superlattice(in, io));
  EXPECT_TRUE(c.file_has(" => The best cell is: 1a x 1b x 1c"));
  // R = 0: the F.O.M. is written as asterisks, not a division by zero.
  EXPECT_TRUE(c.file_has("(F.O.M. = ******** )"));
  EXPECT_TRUE(c.file_has("   1 (    1    1    1 )      0.0000             90**************"));
}

// A near-perfect fit gives a F.O.M. of many digits: every place that
// writes it widens its field, so the summary agrees with the solution line.
// A figure of merit too wide for its field fills it with asterisks: a
// near-perfect fit's F.O.M. above 10^6 in the F8.1 of the summary and of
// the best cell, while the solution line's F14.4 holds it.
TEST(SupercellSearch, ALargeFigureOfMeritFillsItsFieldWithStars) {
  Input in = basic_input({5.1, 6.2, 7.3, 81, 97, 112}, {0.2119839106929491 + 2.0e-8, 0.5826719624627459}, 0.001);
  Captured c;
  Channels io = c.channels();
  ASSERT_TRUE(superlattice(in, io));
  auto number_after = [&c](const std::string& tag) {
    for (const std::string& l : c.file)
      if (const size_t at = l.find(tag); at != std::string::npos) return l.substr(at + tag.size());
    return std::string();
  };
  const std::string solution = number_after(" )  F.O.M.:");
  ASSERT_FALSE(solution.empty());
  EXPECT_EQ(solution.find('*'), std::string::npos) << solution;
  EXPECT_GT(std::stod(solution), 1.0e6);  // beyond the 8 places of the summary's field
  EXPECT_EQ(number_after("(Preferred criterion) = "), "********");
  EXPECT_EQ(number_after("(F.O.M. = ").substr(0, 8), "********");
}

// A trial cell of more reflections than the list holds is cut at 50000
// without a word: cubic 40 A to 1/d = 1.025 holds some 4/3 pi (41)^3 / 2,
// near 144000.  Its (0 0 1) at 1/d = 1/40 is indexed exactly.
TEST(SupercellSearch, AReflectionListIsCutSilently) {
  Input in = basic_input({40, 40, 40, 90, 90, 90}, {0.025}, 0.1);
  Captured c;
  Channels io = c.channels();
  ASSERT_TRUE(superlattice(in, io));
  EXPECT_TRUE(c.file_has("   1 (    1    1    1 )      0.0000          50000"));
  for (const std::vector<std::string>* lines : {&c.window, &c.file})
    for (const std::string& l : *lines) EXPECT_EQ(l.find("Warning"), std::string::npos) << l;
}

TEST(SupercellSearch, AnUnindexablePeakGivesNoSolution) {
  Input in = basic_input({5.1, 6.2, 7.3, 81, 97, 112}, {0.2119839106929491, 0.1}, 0.001);
  Captured c;
  c.answers = {""};
  Channels io = c.channels();
  EXPECT_FALSE(superlattice(in, io));
  EXPECT_TRUE(c.window_has(" => There is no SOLUTION!"));
  EXPECT_TRUE(c.file_has(" => There is no SOLUTION!"));
  EXPECT_EQ(c.reads, 1);
}

// Peaks (1 0 0), (1 1 0), (0 1 1), (3 1 0) of the 8 x 8 x 4 supercell of
// cubic 4 A (1/d 0.125, sqrt(2)/8, sqrt(5)/8, sqrt(10)/8), each off by 0.03 %;
// no smaller cell indexes them all (8 x 4 x 4 misses 110, 4 x 4 x 4 misses 100).
TEST(SupercellSearch, PlantedSupercellRanksFirstByFom) {
  std::vector<double> s = {0.125, 0.1767766952966369, 0.2795084971874737, 0.3952847075210474};
  for (size_t i = 0; i < s.size(); ++i) s[i] *= i % 2 ? 1.0003 : 0.9997;
  Input in = basic_input({4, 4, 4, 90, 90, 90}, s, 0.002);
  in.ia_max = in.ib_max = in.ic_max = 3;
  in.nsol = 4;
  Captured c;
  Channels io = c.channels();
  ASSERT_TRUE(superlattice(in, io));
  size_t fom = 0;
  for (size_t i = 0; i < c.file.size(); ++i)
    if (c.file[i] == " => ORDERING by F.O.M.") fom = i;
  ASSERT_GT(fom, 0u);
  // The cubic cell makes 2 x 2 x 1, 2 x 1 x 2 and 1 x 2 x 2 alike: any of them.
  const std::string first = c.file[fom + 5].substr(0, 22);
  EXPECT_TRUE(first == "   1 (    2    2    1 " || first == "   1 (    2    1    2 " || first == "   1 (    1    2    2 ")
      << c.file[fom + 5];
  // Below them, a larger cell.
  EXPECT_EQ(c.file[fom + 8].substr(0, 4), "   4") << c.file[fom + 8];
  EXPECT_LT(std::stod(c.file[fom + 8].substr(c.file[fom + 8].size() - 14)),
            std::stod(c.file[fom + 7].substr(c.file[fom + 7].size() - 14)));
  EXPECT_TRUE(c.file_has(" => Best solution for  F.O.M (Preferred criterion)"));
}

TEST(SupercellSearch, RandomCellsFollowTheCrystalSystem) {
  Input in = basic_input({5, 6, 7, 80, 95, 110}, {0.2}, 0.001);
  in.delta = {0.5, 0.5, 0.5, 2, 2, 2};
  for (int j = 0; j < 6; ++j) in.cell_min[j] = in.cell[j] - in.delta[j], in.cell_max[j] = in.cell[j] + in.delta[j];
  in.ntrials = 2;
  struct Case {
    int system;
    bool (*holds)(const std::array<double, 6>&);
  } cases[] = {
      {2, [](const std::array<double, 6>& c) { return c[3] == 90 && c[5] == 90 && c[4] != 90; }},
      {4, [](const std::array<double, 6>& c) { return c[0] == c[1] && c[3] == 90 && c[5] == 90; }},
      {5, [](const std::array<double, 6>& c) { return c[0] == c[2] && c[3] == c[5] && c[3] != 90; }},
      {6, [](const std::array<double, 6>& c) { return c[0] == c[1] && c[5] == 120; }},
      {7, [](const std::array<double, 6>& c) { return c[0] == c[2] && c[4] == 90; }},
  };
  korv::seed_uniform_source({3, 4});
  for (const Case& k : cases) {
    Input t = in;
    t.csystem = k.system;
    cell_setup(t);
    EXPECT_TRUE(k.holds(t.cell)) << k.system;
    EXPECT_TRUE(t.cell[0] >= 4.5 && t.cell[0] < 5.5) << k.system;
  }
  Input one = in;
  one.ntrials = 1;
  cell_setup(one);
  EXPECT_EQ(one.cell, in.cell);
}

// k = (0.25, 0, 0) on cubic 5 A: satellites |H - k| / 5 of H = 100, 010,
// 110 and 200: 0.75/5, sqrt(1.0625)/5, sqrt(1.5625)/5, 1.75/5.
TEST(SupercellSearch, PlantedPropagationVectorFoundWithinAStep) {
  Input in = basic_input({5, 5, 5, 90, 90, 90}, {0.15, 0.2061552812808830, 0.25, 0.35}, 0.001);
  in.kvt = 1;
  in.ilat = 1;
  in.iaxe = 1;
  in.r_admis = 10.0;
  in.nsol = 2;
  Captured c;
  c.answers = {"n"};
  Channels io = c.channels();
  ASSERT_TRUE(propscan(in, io));
  // Divisions: a*/t + 1 = 201; k along a* only.
  EXPECT_EQ(in.n_div[0], 201);
  EXPECT_TRUE(c.window_has(" => The number of points is        102 for tolerance 0.0010"));
  size_t at = 0;
  for (size_t i = 0; i < c.file.size(); ++i)
    if (c.file[i].find("                                   k  = (") == 0) at = i;
  ASSERT_GT(at, 0u);
  const double kx = std::stod(c.file[at].substr(41, 8));
  EXPECT_NEAR(kx, 0.25, 1.0 / 201.0);
  EXPECT_DOUBLE_EQ(std::stod(c.file[at].substr(49, 8)), 0.0);
}

// The satellites listed for the best k are each line's last candidate in
// the order of the parents (h, then k, then l ascending), not its closest.
// Cubic a = 5, k = (1/2, 0, 0), a line at 1/d = 0.3: |H - k| = 0.3 for
// (-1 0 0), (0 +-1 +-1), (1 +-1 +-1), (2 0 0); within 0.07 also
// sqrt(3.25)/5 = 0.3606 for (2 -1 0), (2 0 -1), (2 0 1), (2 1 0).
TEST(SupercellSearch, BestSatellitesAreTheLastCandidates) {
  struct Case {
    double tol;
    const char* listed;
  } cases[] = {
      {0.01, "     2  0  0   1      0.3000      0.3000"},
      {0.07, "     2  1  0   1      0.3606      0.3000"},
  };
  for (const Case& k : cases) {
    Input in = basic_input({5, 5, 5, 90, 90, 90}, {0.3}, k.tol);
    in.kvt = 1;
    in.ilat = 1;
    in.icond = 1;
    in.k_min = {0.5, 0, 0};
    in.k_max = {0.5, 0, 0};
    in.n_div = {1, 1, 1};
    in.r_admis = 1.0;
    in.nsol = 1;
    Captured c;
    Channels io = c.channels();
    ASSERT_TRUE(propscan(in, io));
    bool found = false;
    for (const std::string& line : c.file) found = found || line.rfind(k.listed, 0) == 0;
    EXPECT_TRUE(found) << k.tol;
  }
}

// Parents within |h|, |k|, |l| <= 3 (bound (0.35 + 0.5 a*) a + 1) passing
// each centring condition, counted by brute force.
TEST(SupercellSearch, ParentsFollowTheLatticeType) {
  struct Case {
    int ilat, nref;
  } cases[] = {{1, 343}, {2, 115}, {3, 91}, {4, 171}, {5, 175}, {0, 343}};
  for (const Case& k : cases) {
    Input in = basic_input({5, 5, 5, 90, 90, 90}, {0.15, 0.35}, 0.001);
    in.kvt = 1;
    in.ilat = k.ilat;
    in.icond = 1;
    in.k_min = {0, 0, 0};
    in.k_max = {0.5, 0, 0};
    in.n_div = {2, 1, 1};
    in.r_admis = 1.0;
    in.nsol = 1;
    Captured c;
    Channels io = c.channels();
    ASSERT_TRUE(propscan(in, io));
    EXPECT_TRUE(c.file_has(" => Calculated H,K,L(MAX) =  3  3  3")) << k.ilat;
    char want[80];
    std::snprintf(want, sizeof want, " => Total number of generated parent reflections: %5d", k.nref);
    EXPECT_TRUE(c.file_has(want)) << k.ilat;
    // A range narrower than 1e-6 scans its lower end only: 3 x 1 x 1 points.
    EXPECT_TRUE(c.window_has(" =>  Total number of points in the grid :       3")) << k.ilat;
  }
}

// Searches too large to hold are refused before anything is made.  By hand:
// gamma 0.09 deg gives a* = 1/(5 sin 0.09 deg) = 127.3 1/A, so k_x <= 0.5
// reaches 63.7 and |h| <= (0.35 + 63.7) 5 + 1 = 321 on two axes: 643^3
// parents; 1000 A edges give |h| <= 351: 703^3.
TEST(SupercellSearch, SearchesBeyondTheirRoomAreRefused) {
  struct Case {
    std::array<double, 6> cell;
    int ndiv_a;
    const char* refusal;
  } cases[] = {
      {{5, 5, 5, 90, 90, 0.09}, 2, "ask for more than 100000000 parent reflections"},
      {{1000, 1000, 1000, 90, 90, 90}, 2, "ask for more than 100000000 parent reflections"},
  };
  for (const Case& k : cases) {
    Input in = basic_input(k.cell, {0.15, 0.35}, 0.001);
    in.kvt = 1;
    in.ilat = 1;
    in.icond = 1;
    in.k_min = {0, 0, 0};
    in.k_max = {0.5, 0, 0};
    in.n_div = {k.ndiv_a, 1, 1};
    in.r_admis = 1.0;
    in.nsol = 1;
    Captured c;
    Channels io = c.channels();
    EXPECT_FALSE(propscan(in, io)) << k.refusal;
    EXPECT_TRUE(c.window_has(k.refusal)) << k.refusal;
    EXPECT_FALSE(c.file_has("Solution")) << k.refusal;
  }
  // A 200 A cell is searched: |h| <= floor((0.35 + 0.5 / 200) 200) + 1 = 71
  // on each axis, 143^3 = 2924207 parents (their count too wide for its I5),
  // far below the memory the refusal above guards.
  Input in = basic_input({200, 200, 200, 90, 90, 90}, {0.15, 0.35}, 0.001);
  in.kvt = 1;
  in.ilat = 1;
  in.icond = 1;
  in.k_min = {0, 0, 0};
  in.k_max = {0.5, 0, 0};
  in.n_div = {1, 1, 1};
  in.r_admis = 100.0;
  in.nsol = 1;
  Captured c;
  Channels io = c.channels();
  EXPECT_TRUE(propscan(in, io));
  EXPECT_TRUE(c.file_has(" => Calculated H,K,L(MAX) = 71 71 71"));
  EXPECT_TRUE(c.file_has(" => Total number of generated parent reflections: *****"));
  EXPECT_TRUE(c.window_has(" =>  Total number of points in the grid :       2"));
}

// Inputs read without a bound end their commensurate search: an edge of
// 3e9 A (once past an int as an index bound) or of -2^31 and a wavelength
// 0 index nothing, and the window says so.
TEST(SupercellSearch, UnboundedInputsEndTheirSearch) {
  for (const char* cell_line : {"5 3e9 5 90 90 90 1.5", "5 -2147483648 5 90 90 90 1.5", "5 5 5 90 90 90 0"}) {
    SCOPED_TRACE(cell_line);
    const std::vector<std::string> lines{"t", "1 0.1 5 1 1 0", cell_line, "20", "1 1 1"};
    Input in;
    Captured c;
    c.answers = {""};
    Channels io = c.channels();
    ASSERT_TRUE(input_data(lines, in, io));
    EXPECT_FALSE(superlattice(in, io));
    EXPECT_TRUE(c.window_has(" => There is no SOLUTION!"));
    EXPECT_EQ(c.reads, 1);
  }
}

// A new tolerance asked for in the window changes the grid; any other answer starts the scan.
TEST(SupercellSearch, ToleranceDialogueInTheWindow) {
  Input in = basic_input({5, 5, 5, 90, 90, 90}, {0.15}, 0.001);
  in.kvt = 1;
  in.ilat = 2;
  in.iaxe = 1;
  in.r_admis = 10.0;
  in.nsol = 1;
  Captured c;
  c.answers = {"Y", "0.01", "x"};
  Channels io = c.channels();
  ASSERT_TRUE(propscan(in, io));
  EXPECT_EQ(in.n_div[0], 21);  // 0.2 / 0.01 + 1
  EXPECT_TRUE(c.window_has(" => The number of points is         22 for tolerance 0.0100"));
  EXPECT_EQ(c.reads, 3);
}

// A tolerance of 0 divides a* = 0.2 1/A (a = 5 A) into endless steps: the
// grid is refused unless the new tolerance asked for gives one (0.2 / 0.01
// + 1 = 21 steps, 22 points on a*), or unless every axis is left out (one
// point, k = 0).
TEST(SupercellSearch, ToleranceZeroGivesNoGridOfSteps) {
  struct Case {
    int ix0;
    std::vector<std::string> answers;
    bool runs;
    const char* line;
  } cases[] = {
      {0, {"n"}, false, " => Error: the tolerance divides a* into more than 2147483647 steps ... press <enter> to close"},
      {0, {"y", "0.01", "n"}, true, " =>  Total number of points in the grid :      22"},
      {1, {"n"}, true, " =>  Total number of points in the grid :       1"},
      // the answer is the line's first character: a blank before the y is no yes
      {0, {" y", "0.01"}, false, " => Error: the tolerance divides a* into more than 2147483647 steps"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    Input in = basic_input({5, 5, 5, 90, 90, 90}, {0.2, 0.4}, 0.0);
    in.tol = 0.0;
    in.kvt = 1;
    in.ilat = 2;
    in.icond = 0;
    in.iaxe = 1;
    in.ix0 = k.ix0;
    in.r_admis = 10.0;
    in.nsol = 1;
    Captured c;
    c.answers = k.answers;
    Channels io = c.channels();
    EXPECT_EQ(propscan(in, io), k.runs);
    EXPECT_TRUE(c.window_has(k.line));
    if (!k.runs) {
      EXPECT_FALSE(c.window_has("Total number of points"));
    }
  }
}

// A grid of any size is scanned; its counts fill their fields (I10, I8)
// with stars when wider.  Cubic 5 A, a* = 0.2 1/A: tolerance t gives
// 0.2 / t + 1 steps per axis, halved to n / 2 + 1 for a primitive lattice.
// The scan is left at its first progress line, k = 0, where (0 0 1) and
// (0 0 2) of a C-centred or primitive cell index the lines.
TEST(SupercellSearch, LargeGridsAreScanned) {
  struct Case {
    double tol;
    int ilat, icond, ndiv;
    const char* points;  // " => The number of points is " ... ("" for none)
    const char* total;   // " =>  Total number of points in the grid :" ...
  } cases[] = {
      {0.0002, 5, 0, 0, "1006012008", "********"},  // 1002^3
      {0.0002, 1, 0, 0, " 126506008", "********"},  // 502^3
      {0.00001, 5, 0, 0, "**********", "********"},  // 20002^3
      {0.001, 1, 1, 2147483647, "", "********"},     // 2^31 points along a*
      {0.001, 1, 1, 9999999, "", "10000000"},
  };
  struct Left {};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.total);
    Input in = basic_input({5, 5, 5, 90, 90, 90}, {0.2, 0.4}, k.tol);
    in.kvt = 1;
    in.ilat = k.ilat;
    in.icond = k.icond;
    in.k_min = {0, 0, 0};
    in.k_max = {1, 0, 0};
    in.n_div = {k.ndiv, 1, 1};
    in.r_admis = 100.0;
    in.nsol = 1;
    Captured c;
    c.answers = {"n"};
    Channels io = c.channels();
    io.window = [&c](std::string_view s) {
      c.window.emplace_back(s);
      if (s.find("%  S:") != std::string_view::npos) throw Left{};
    };
    EXPECT_THROW(propscan(in, io), Left);
    if (*k.points) {
      EXPECT_TRUE(c.window_has(std::string(" => The number of points is ") + k.points + " for tolerance"));
    }
    EXPECT_TRUE(c.window_has(std::string(" =>  Total number of points in the grid :") + k.total));
    EXPECT_FALSE(c.window_has("Error"));
  }
}

// Tolerances too wide for their fields on the screen and in the result
// listing fill them with stars: the grid line's f6.4 (12.5) and the
// no-solution line's f8.5 (a 2theta tolerance of 150 degrees).
TEST(SupercellSearch, WideTolerancesFillTheirFieldsWithStars) {
  Input in = basic_input({5, 5, 5, 90, 90, 90}, {0.15}, 0.001);
  in.kvt = 1;
  in.ilat = 2;
  in.iaxe = 1;
  in.r_admis = 10.0;
  in.nsol = 1;
  Captured c;
  c.answers = {"Y", "12.5", "x"};
  Channels io = c.channels();
  ASSERT_TRUE(propscan(in, io));
  EXPECT_TRUE(c.window_has(" for tolerance ******")) << "no stars";
  EXPECT_FALSE(c.window_has(" for tolerance 12.5000"));

  // 1/d = 0.1 lies below every satellite of a 5 A cell with k = (0, 0, 0).
  Input none = basic_input({5, 5, 5, 90, 90, 90}, {0.1}, 0.001);
  none.kvt = 1;
  none.ilat = 1;
  none.icond = 1;
  none.k_min = {0, 0, 0};
  none.k_max = {0, 0, 0};
  none.n_div = {1, 1, 1};
  none.r_admis = 1.0;
  none.nsol = 1;
  none.tol = 150.0;
  Captured d;
  Channels io2 = d.channels();
  ASSERT_TRUE(propscan(none, io2));
  EXPECT_TRUE(d.file_has(" => No solution found within the given tolerance: Error <********"));
  EXPECT_TRUE(d.window_has(" => No solution found within the given tolerance: Error <********"));
}

}  // namespace supercell_search_test

}  // namespace supercell
