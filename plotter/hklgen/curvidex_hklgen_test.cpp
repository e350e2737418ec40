// The reflection-position generator: the window limits by x variable, the
// cell constraints of the crystal systems, the trackbar law, and the ticks
// of silicon and of a hexagonal cell checked against Bragg's law.
#include "curvidex_hklgen.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "korv_test_shell.h"

namespace curvidex {
namespace curvidex_hklgen_test {

constexpr double Pi = 3.14159265358979323846;

// 2theta of a cubic reflection by Bragg's law, lambda = 2 d sin(theta),
// d = a / sqrt(h^2 + k^2 + l^2).
double Bragg_Two_Theta(double a, double lambda, int n2) {
  const double d = a / std::sqrt(static_cast<double>(n2));
  return 2.0 * std::asin(lambda / (2.0 * d)) * 180.0 / Pi;
}

int Sum_Of_Squares(std::string_view label) {
  int h = 0, k = 0, l = 0;
  EXPECT_EQ(std::sscanf(std::string(label).c_str(), "%d %d %d", &h, &k, &l), 3) << label;
  return h * h + k * k + l * l;
}

void Reset(std::string_view symbol, std::array<float, 6> cell) {
  HKL_Gen_State = HKL_Gen_State_Type{};
  std::string message;
  ASSERT_TRUE(Set_HKL_Gen_Group(symbol, message)) << message;
  HKL_Gen_State.cell.value = cell;
}

TEST(HklGenWindow, LimitsByXSpace) {
  struct Case {
    const char* name;
    float xmin, xmax, lambda, dtt1, dtt2;
    double s1, s2;
  };
  // Hand values: sin(5 deg)/1.5406, sin(45 deg)/1.5406; 1/(2 d); T = dtt1 d
  // (+ dtt2 d^2 with d = 2 and d = 1 at the two ends); q/(4 pi); s/2.
  const Case cases[] = {
      {"2theta", 10, 90, 1.5406f, 0, 0, 0.056573, 0.458981},
      // beyond 180 degrees the sine falls again: sin(100 deg)/1.5406
      {"2theta", 10, 200, 1.5406f, 0, 0, 0.056573, 0.639237},
      {"d-space", 1, 10, 0, 0, 0, 0.05, 0.5},
      {"TOF", 5000, 20000, 0, 10000, 0, 0.25, 1.0},
      {"TOF", 10005, 20020, 0, 10000, 5, 0.25, 0.5},
      {"q-space", 1, 4 * Pi, 0, 0, 0, 1 / (4 * Pi), 1.0},
      {"s-space", 0.2f, 1.0f, 0, 0, 0, 0.1, 0.5},
      // mirrored windows (the minimum above the maximum): sin(20 deg)/1.5406,
      // sin(10 deg)/1.5406; 1/(2 10), 1/(2 1)
      {"2theta", 40, 20, 1.5406f, 0, 0, 0.222004, 0.112715},
      {"d-space", 10, 1, 0, 0, 0, 0.5, 0.05},
      // a negative wavelength over negative angles: sin(-45 deg)/(-1.5406)
      {"2theta", -90, -10, -1.5406f, 0, 0, 0.458981, 0.056573},
  };
  for (const Case& c : cases) {
    float s1 = 0, s2 = 0;
    std::string message;
    ASSERT_TRUE(HKL_Window_Limits({c.name, c.xmin, c.xmax, c.lambda, c.dtt1, c.dtt2}, s1, s2, message))
        << c.name << ": " << message;
    EXPECT_NEAR(s1, c.s1, 1e-6 + 2e-6 * c.s1) << c.name;  // the text's six decimals
    EXPECT_NEAR(s2, c.s2, 1e-6 + 2e-6 * c.s2) << c.name;
  }
}

TEST(HklGenWindow, BadWindowsRefused) {
  struct Case {
    const char* name;
    float xmin, xmax, lambda, dtt1, dtt2;
    const char* message;
  };
  const Case cases[] = {
      // q from 0: s1 = 0 raised to 2e-4, times 5/(4 pi) is below 1e-4
      {"q-space", 0, 5, 0, 0, 0, "Error liminf*limsup < 0.0001"},
      // d-spacings or times of flight from 0: an infinite limit 1/(2 x)
      {"d-space", 0, 10, 0, 0, 0, "Bad window limits"},
      {"TOF", 0, 20000, 0, 10000, 0, "Bad window limits"},
      // from below 0: s1 = 1/(2 10) = 0.05 and s2 = 1/(2 (-1)) = -0.5, whose
      // product is below 1e-4; for the time of flight T = -5 gives the root
      // d = -(q + 10000)/10, q = sqrt(10000^2 - 100), so s2 = -0.00025
      {"d-space", -1, 10, 0, 0, 0, "Error liminf*limsup < 0.0001"},
      {"TOF", -5, 20000, 0, 10000, 5, "Error liminf*limsup < 0.0001"},
      {"TOF", -5, 20000, 0, 10000, 0, "Error liminf*limsup < 0.0001"},
      // both limits 0 or below
      {"d-space", -10, -1, 0, 0, 0, "Bad window limits"},
      {"TOF", 5000, 20000, 0, -10000, 0, "Bad window limits"},
      // dtt1^2 + 4 dtt2 T < 0 at T = 30000: no real d
      {"TOF", 1000, 30000, 0, 1000, -10, "Bad window limits"},
      {"TOF", 1000, 30000, 0, 0, 0, "Bad window limits"},
      {"s-space", -1, 0, 0, 0, 0, "Bad window limits"},
      {"2theta", 10, 90, 0, 0, 0, "Bad window limits"},
      {"2theta", 10, NAN, 1.5406f, 0, 0, "Bad window limits"},
      {"energy", 1, 10, 0, 0, 0, "xspace not permited"},
  };
  for (const Case& c : cases) {
    float s1 = -7, s2 = -7;
    std::string message;
    EXPECT_FALSE(HKL_Window_Limits({c.name, c.xmin, c.xmax, c.lambda, c.dtt1, c.dtt2}, s1, s2, message))
        << c.name << " " << c.xmin;
    EXPECT_EQ(message, c.message) << c.name << " " << c.xmin;
  }
}

TEST(HklGenCell, CrystalSystemsAndTrackbars) {
  struct Fixed {
    const char* system;
    std::array<float, 6> cell;
  };
  const Fixed fixed[] = {
      {"Triclinic", {4, 6, 7, 80, 100, 110}}, {"Monoclinic", {4, 6, 7, 90, 100, 90}},
      {"Orthorhombic", {4, 6, 7, 90, 90, 90}}, {"Tetragonal", {4, 4, 7, 90, 90, 90}},
      {"Trigonal", {4, 4, 7, 90, 90, 120}},     {"Hexagonal", {4, 4, 7, 90, 90, 120}},
      {"Cubic", {4, 4, 4, 90, 90, 90}},
  };
  for (const Fixed& f : fixed) {
    std::array<float, 6> p{4, 6, 7, 80, 100, 110};
    HKL_Fix_Cell(f.system, p);
    EXPECT_EQ(p, f.cell) << f.system;
  }

  const char* systems[] = {"Triclinic", "Monoclinic", "Orthorhombic", "Tetragonal", "Trigonal", "Hexagonal", "Cubic"};
  const char* free[] = {"abcABG", "abc-B-", "abc---", "a-c---", "a-c---", "a-c---", "a-----"};
  for (int s = 0; s < 7; ++s)
    for (int i = 0; i < 6; ++i) EXPECT_EQ(HKL_Parameter_Free(systems[s], i), free[s][i] != '-') << systems[s] << i;

  EXPECT_FLOAT_EQ(HKL_Trackbar_Value(100, 200, 4), 6.0f);      // coarse +100: 1.5 times
  EXPECT_FLOAT_EQ(HKL_Trackbar_Value(-100, 10000, 4), 3.96f);  // fine length: 0.99 times
  EXPECT_FLOAT_EQ(HKL_Trackbar_Value(-100, 2000, 100), 95.0f); // fine angle: 0.95 times
  EXPECT_FLOAT_EQ(HKL_Trackbar_Value(0, 200, 4), 4.0f);
}

TEST(HklGenGroup, SymbolsAcceptedAndRefused) {
  HKL_Gen_State = HKL_Gen_State_Type{};
  std::string message;
  EXPECT_FALSE(Set_HKL_Gen_Group("   ", message));
  EXPECT_EQ(message, "Empty SPGR field");
  EXPECT_FALSE(Set_HKL_Gen_Group("Q 9 z", message));
  EXPECT_EQ(message, "Bad SPGR, unknow CrystalSys");
  EXPECT_EQ(HKL_Gen_State.symbol, "P b m n");
  ASSERT_TRUE(Set_HKL_Gen_Group(HKL_Gen_State.symbol, message)) << message;
  EXPECT_EQ(HKL_Gen_State.crystal_system, "Orthorhombic");
  ASSERT_TRUE(Set_HKL_Gen_Group("227", message)) << message;  // a number: the group's own symbol back
  EXPECT_EQ(HKL_Gen_State.symbol.substr(0, 5), "F d -");
  EXPECT_EQ(HKL_Gen_State.crystal_system, "Cubic");
}

// The start a profile file's title gives: LaMnO3's title as the
// refinement writes it (cell a = 5.73294, b = 7.67415, c = 5.53570 A and
// the Hall symbol -P 2ac 2n, which is P n m a, No. 62 of the International
// Tables), and titles that give one of them or neither.
TEST(HklGenGroup, StartFromAProfileFileTitle) {
  struct Case {
    const char* title;
    bool found;
    std::array<float, 6> cell;
    const char* symbol;
  };
  const std::array<float, 6> untouched{5, 5, 5, 90, 90, 90};
  const Case cases[] = {
      {"LaMnO3 at 50 K  CELL:    5.73294   7.67415   5.53570   90.0000   90.0000   90.0000   SPGR: -P 2ac 2n"
       "              TEMP:      0.00",
       true, {5.73294f, 7.67415f, 5.53570f, 90, 90, 90}, "-P 2ac 2n"},
      {"Si  CELL: 5.43102 5.43102 5.43102 90 90 90", true, {5.43102f, 5.43102f, 5.43102f, 90, 90, 90}, "keep"},
      {"Only a group  SPGR: F d -3 m", true, untouched, "F d -3 m"},
      {"A plain pattern title", false, untouched, "keep"},
      {"Cut short  CELL: 5.1 5.2", false, untouched, "keep"},
      {"Blank group  SPGR:      ", false, untouched, "keep"},
  };
  for (const Case& c : cases) {
    std::array<float, 6> cell = untouched;
    std::string symbol = "keep";
    EXPECT_EQ(HKL_Start_From_Title(c.title, cell, symbol), c.found) << c.title;
    for (int p = 0; p < 6; ++p) EXPECT_FLOAT_EQ(cell[static_cast<size_t>(p)], c.cell[static_cast<size_t>(p)]) << c.title;
    EXPECT_EQ(symbol, c.symbol) << c.title;
  }
  HKL_Gen_State = HKL_Gen_State_Type{};
  std::string message;
  ASSERT_TRUE(Set_HKL_Gen_Group("-P 2ac 2n", message)) << message;
  EXPECT_EQ(HKL_Gen_State.crystal_system, "Orthorhombic");
  EXPECT_EQ(HKL_Gen_State.symbol, "P n m a");
}

TEST(HklGenTicks, SiliconAgainstBraggsLaw) {
  Reset("F d -3 m", {5.4309f, 1, 1, 1, 1, 1});  // cubic: b, c and the angles follow a
  // A pattern of y = 10 x on whole degrees.
  korv::Diffraction_Pattern pattern;
  pattern.npts = 121;
  pattern.x = korv::Array1<float>(121);
  pattern.y = korv::Array1<float>(121);
  for (int i = 1; i <= 121; ++i) pattern.x(i) = static_cast<float>(i - 1), pattern.y(i) = 10.0f * (i - 1);
  std::string message;
  ASSERT_TRUE(Compute_HKL_Ticks({"2theta", 20, 100, 1.5406f, 0, 0}, &pattern, message)) << message;
  // 111 220 311 222 400 331 422 511/333; 200 and 420 absent (d glide).
  const int squares[] = {3, 8, 11, 12, 16, 19, 24, 27, 27};
  const double printed[] = {28.44, 47.30, 56.12, 58.86, 69.13, 76.38, 88.03, 94.95, 94.95};
  ASSERT_EQ(HKL_Gen_State.n_ticks, 9);
  std::vector<int> got;
  for (int i = 0; i < 9; ++i) {
    const HKL_Tick_Type& t = HKL_Gen_State.ticks[static_cast<size_t>(i)];
    got.push_back(Sum_Of_Squares(Tick_Label(t)));
    EXPECT_EQ(Tick_Label(t)[0], ' ');
    EXPECT_NEAR(t.x, Bragg_Two_Theta(5.4309, 1.5406, squares[i]), 2e-3) << i;
    EXPECT_NEAR(t.x, printed[i], 0.006) << i;
    EXPECT_FLOAT_EQ(t.y, 10.0f * std::floor(t.x)) << i;
  }
  EXPECT_EQ(got, std::vector<int>(std::begin(squares), std::end(squares)));
  // the nearest tick to the pointer: 222 at 58.86 from 58.0, 111 from far below
  EXPECT_EQ(Sum_Of_Squares(Tick_Label(HKL_Gen_State.ticks[Search_HKLGen_Refl(58.0f) - 1])), 12);
  EXPECT_EQ(Search_HKLGen_Refl(-50.0f), 1);
  EXPECT_EQ(HKL_Gen_State.cell.value, (std::array<float, 6>{5.4309f, 5.4309f, 5.4309f, 90, 90, 90}));

  // Failures keep the ticks.
  EXPECT_FALSE(Compute_HKL_Ticks({"d-space", 0, 10, 0, 0, 0}, &pattern, message));
  EXPECT_EQ(message, "Bad window limits");
  HKL_Gen_State.cell.value[HKL_A] = 0;
  EXPECT_FALSE(Compute_HKL_Ticks({"2theta", 20, 100, 1.5406f, 0, 0}, &pattern, message));
  EXPECT_EQ(message, "Wrong cell parameters");
  EXPECT_EQ(HKL_Gen_State.n_ticks, 9);
}

TEST(HklGenTicks, HexagonalInDSpaceAndHugeWindowRefused) {
  Reset("P 6/m m m", {3.0f, 3.0f, 5.0f, 90, 90, 120});
  EXPECT_EQ(Search_HKLGen_Refl(3.0f), 0);  // no ticks yet
  std::string message;
  ASSERT_TRUE(Compute_HKL_Ticks({"d-space", 2.0f, 10, 0, 0, 0}, nullptr, message)) << message;
  // d(001) = c = 5, d(100) = a sqrt(3)/2, d(002) = 2.5, d(101) = 1/sqrt(4/(3a^2) + 1/c^2)
  std::vector<double> d;
  for (int i = 0; i < HKL_Gen_State.n_ticks; ++i) d.push_back(HKL_Gen_State.ticks[static_cast<size_t>(i)].x);
  std::sort(d.begin(), d.end());
  const std::vector<double> want{1.0 / std::sqrt(4.0 / 27.0 + 1.0 / 25.0), 2.5, 3.0 * std::sqrt(3.0) / 2.0, 5.0};
  ASSERT_EQ(d.size(), want.size());
  for (size_t i = 0; i < d.size(); ++i) EXPECT_NEAR(d[i], want[i], 1e-4) << i;
  EXPECT_EQ(HKL_Gen_State.ticks[0].y, 0.0f);  // no pattern
  EXPECT_FALSE(Compute_HKL_Ticks({"d-space", 1e-5f, 10, 0, 0, 0}, nullptr, message));
  EXPECT_EQ(message, "Too many reflections for the window");
  EXPECT_EQ(HKL_Gen_State.n_ticks, 4);
  // a window of some six million reflections to list (d down to 0.031 A)
  // is taken: far from what memory holds
  ASSERT_TRUE(Compute_HKL_Ticks({"d-space", 0.031f, 10, 0, 0, 0}, nullptr, message)) << message;
  EXPECT_GT(HKL_Gen_State.n_ticks, 100000);
}

TEST(HklGenTicks, TriclinicLabelsWithSigns) {
  Reset("P -1", {4, 4, 4, 90, 90, 90});
  std::string message;
  // d = 4 / sqrt(2): the six classes of 110 under -1 (n and -n one class)
  ASSERT_TRUE(Compute_HKL_Ticks({"d-space", 2.7f, 3.0f, 0, 0, 0}, nullptr, message)) << message;
  ASSERT_EQ(HKL_Gen_State.n_ticks, 6);
  std::vector<std::array<int, 3>> seen;
  bool negative = false;
  for (int i = 0; i < 6; ++i) {
    const HKL_Tick_Type& t = HKL_Gen_State.ticks[static_cast<size_t>(i)];
    std::array<int, 3> h{};
    ASSERT_EQ(std::sscanf(Tick_Label(t).data(), "%d %d %d", &h[0], &h[1], &h[2]), 3);
    EXPECT_EQ(h[0] * h[0] + h[1] * h[1] + h[2] * h[2], 2) << Tick_Label(t);
    EXPECT_NEAR(t.x, 4.0 / std::sqrt(2.0), 1e-5);
    negative = negative || Tick_Label(t).find('-') != std::string_view::npos;
    for (const auto& o : seen) {
      EXPECT_NE(o, h);
      EXPECT_NE(o, (std::array<int, 3>{-h[0], -h[1], -h[2]}));
    }
    seen.push_back(h);
  }
  EXPECT_TRUE(negative);
}

// A cell with an edge or an angle that is not positive, or whose angles
// close no cell (the three angles above 360 degrees in all, or one of them
// above the sum of the other two), is refused and the ticks stay.  Cells
// that close are taken: the largest d of a d-space window from 2 to 10 is
// then c = 7 for the box 5, 6, 7, and d(100) = V / (b c sin(alpha)) for the
// cell of three equal edges and angles of 100 degrees, V = a b c sqrt(1 -
// cos^2 alpha - cos^2 beta - cos^2 gamma + 2 cos alpha cos beta cos gamma)
// (International Tables for Crystallography Vol. B, section 1.1.3): its
// reciprocal angles are acute, so every other reflection is shorter in d.
TEST(HklGenTicks, CellsThatCloseNoCellAreRefused) {
  const auto d100 = [](std::array<float, 6> c) {
    const double r = Pi / 180.0;
    const double ca = std::cos(c[3] * r), cb = std::cos(c[4] * r), cg = std::cos(c[5] * r);
    const double v = c[0] * c[1] * c[2] * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
    return v / (c[1] * c[2] * std::sin(c[3] * r));
  };
  struct Case {
    std::array<float, 6> cell;
    double largest;  // 0: refused
  };
  const Case cases[] = {
      {{5, 5, 5, 150, 150, 150}, 0},  // 450 degrees in all
      {{5, 5, 5, 60, 60, 150}, 0},    // 60 + 60 < 150
      {{5, 5, 0, 90, 90, 90}, 0},     // an edge of 0
      {{5, 5, 5, -90, 90, 90}, 0},    // a negative angle
      {{5, 5, 5, 100, 100, 100}, d100({5, 5, 5, 100, 100, 100})},
      {{5, 6, 7, 90, 90, 90}, 7},
  };
  const HKL_Gen_XSpace window{"d-space", 2.0f, 10, 0, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.cell));
    Reset("P -1", {4, 4, 4, 90, 90, 90});
    std::string message;
    ASSERT_TRUE(Compute_HKL_Ticks(window, nullptr, message)) << message;
    const int before = HKL_Gen_State.n_ticks;
    ASSERT_GT(before, 0);
    HKL_Gen_State.cell.value = c.cell;
    const bool refused = c.largest == 0;
    EXPECT_EQ(Compute_HKL_Ticks(window, nullptr, message), !refused);
    if (refused) {
      EXPECT_EQ(message, "Wrong cell parameters");
      EXPECT_EQ(HKL_Gen_State.n_ticks, before);
    } else {
      ASSERT_GT(HKL_Gen_State.n_ticks, 0);
      float largest = 0;
      for (int i = 0; i < HKL_Gen_State.n_ticks; ++i)
        largest = std::max(largest, HKL_Gen_State.ticks[static_cast<size_t>(i)].x);
      EXPECT_NEAR(largest, c.largest, 1e-4);
    }
  }
}

// A mirrored window (the minimum above the maximum, as a typed plot range
// may be) gives the ticks of the reflections between its two limits: silicon
// by Bragg's law, the hexagonal d-spacings of the test above, and a
// primitive cubic cell under -1, whose unique reflections from 10 to 150
// degrees are half the lattice points with 1 <= h^2 + k^2 + l^2 <= 25
// (s = sqrt(n) / (2 a), a = 4: sin(5 deg)/1.5406 = 0.0566 to sin(75 deg)/1.5406
// = 0.6270), more than a list sized from the lower limit holds.
TEST(HklGenTicks, MirroredWindowsGiveTheReflectionsBetweenTheirLimits) {
  int primitive = 0;
  for (int h = -5; h <= 5; ++h)
    for (int k = -5; k <= 5; ++k)
      for (int l = -5; l <= 5; ++l) {
        const int n = h * h + k * k + l * l;
        if (n >= 1 && n <= 25) ++primitive;
      }
  struct Case {
    const char* symbol;
    std::array<float, 6> cell;
    HKL_Gen_XSpace window;
    int ticks;
  };
  const Case cases[] = {
      {"F d -3 m", {5.4309f, 5.4309f, 5.4309f, 90, 90, 90}, {"2theta", 100, 20, 1.5406f, 0, 0}, 9},
      {"P 6/m m m", {3.0f, 3.0f, 5.0f, 90, 90, 120}, {"d-space", 10, 2.0f, 0, 0, 0}, 4},
      {"P -1", {4, 4, 4, 90, 90, 90}, {"2theta", 150, 10, 1.5406f, 0, 0}, primitive / 2},
  };
  for (const Case& c : cases) {
    Reset(c.symbol, c.cell);
    std::string message = "unset";
    ASSERT_TRUE(Compute_HKL_Ticks(c.window, nullptr, message)) << c.symbol << ": " << message;
    EXPECT_EQ(message, "") << c.symbol;
    ASSERT_EQ(HKL_Gen_State.n_ticks, c.ticks) << c.symbol;
    std::vector<double> d;
    for (int i = 0; i < c.ticks; ++i) {
      const HKL_Tick_Type& t = HKL_Gen_State.ticks[static_cast<size_t>(i)];
      if (c.window.name == "2theta")
        EXPECT_NEAR(t.x, Bragg_Two_Theta(c.cell[0], 1.5406, Sum_Of_Squares(Tick_Label(t))), 2e-3) << c.symbol << i;
      else
        d.push_back(t.x);
    }
    if (c.window.name == "d-space") {
      std::sort(d.begin(), d.end());
      const std::vector<double> want{1.0 / std::sqrt(4.0 / 27.0 + 1.0 / 25.0), 2.5, 3.0 * std::sqrt(3.0) / 2.0, 5.0};
      ASSERT_EQ(d.size(), want.size());
      for (size_t i = 0; i < d.size(); ++i) EXPECT_NEAR(d[i], want[i], 1e-4) << i;
    }
  }
}

// The same silicon positions from cctbx's miller.build_set, when present.
TEST(HklGenTicks, SiliconAgainstCctbx) {
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("hklgen_cctbx_" + std::to_string(::getpid()) + ".txt");
  const std::string script =
      "from cctbx import crystal, miller\n"
      "import math\n"
      "cs = crystal.symmetry(unit_cell=(5.4309,5.4309,5.4309,90,90,90), space_group_symbol='F d -3 m')\n"
      "ms = miller.build_set(crystal_symmetry=cs, anomalous_flag=False, d_min=1.5406/(2*math.sin(math.radians(50))))\n"
      "for d in sorted(ms.d_spacings().data(), reverse=True):\n"
      "  t = 2*math.degrees(math.asin(1.5406/(2*d)))\n"
      "  print('%.5f' % t if t >= 20 else '')\n";
  const std::string cmd = "/usr/bin/python3 -c 'import cctbx.miller' > /dev/null 2>&1 && /usr/bin/python3 -c \"" +
                          script + "\" > " + korv::test::shell_quoted(out.string()) + " 2> /dev/null";
  if (std::system(cmd.c_str()) != 0) {
    std::filesystem::remove(out);
    GTEST_SKIP() << "python3 with cctbx not present";
  }
  std::ifstream in(out);
  std::vector<double> want;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) want.push_back(std::stod(line));
  std::filesystem::remove(out);
  Reset("F d -3 m", {5.4309f, 5.4309f, 5.4309f, 90, 90, 90});
  std::string message;
  ASSERT_TRUE(Compute_HKL_Ticks({"2theta", 20, 100, 1.5406f, 0, 0}, nullptr, message)) << message;
  ASSERT_EQ(static_cast<size_t>(HKL_Gen_State.n_ticks), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(HKL_Gen_State.ticks[i].x, want[i], 2e-3) << i;
}

}  // namespace curvidex_hklgen_test
}  // namespace curvidex
