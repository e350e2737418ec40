#include "helixgrp_metrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "korv_crystal_metrics_cell.h"
#include "korv_test_lines.h"
#include "korv_test_oracle.h"

namespace helixgrp_metrics_test {

using helixgrp::Write_Cell_Metrics;

std::vector<std::string> lines_of(const std::string& text) { return korv::test::crlf_lines(text); }

korv::Cell_Type cell_of(float a, float b, float c, float al, float be, float ga, std::optional<char> frame = {}) {
  korv::Cell_Type cell;
  korv::set_crystal_cell({a, b, c}, {al, be, ga}, cell, frame);
  return cell;
}

// Numbers of a report line after its labels.
std::vector<double> numbers(const std::string& line) {
  std::vector<double> v;
  std::istringstream in(line);
  std::string w;
  while (in >> w) {
    char* end = nullptr;
    const double x = std::strtod(w.c_str(), &end);
    if (end && *end == '\0') v.push_back(x);
  }
  return v;
}

TEST(CellMetrics, CubicFiveAngstromLayout) {
  std::string report = "old text that must go";
  Write_Cell_Metrics(cell_of(5, 5, 5, 90, 90, 90), report);
  ASSERT_GE(report.size(), 2u);
  EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
  const auto l = lines_of(report);
  ASSERT_EQ(l.size(), 28u);
  EXPECT_EQ(l[0], " => Direct cell parameters:");
  EXPECT_EQ(l[1], "         a =       5.0000      b =       5.0000      c =       5.0000");
  EXPECT_EQ(l[2], "     alpha =       90.000   beta =       90.000  gamma =       90.000");
  EXPECT_EQ(l[3], "                        Direct Cell Volume =     125.0000");
  EXPECT_EQ(l[5], " => Reciprocal cell parameters:");
  EXPECT_EQ(l[6], "         a*=     0.200000      b*=     0.200000      c*=     0.200000");
  EXPECT_EQ(l[8], "                    Reciprocal Cell Volume =   0.00800000");
  // GD = 25 on the diagonal, GR = 0.04 (a* = 1/a for a cube).
  EXPECT_EQ(l[12], "     25.0000      0.0000      0.0000          0.040000    0.000000    0.000000");
  EXPECT_EQ(l[16], " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z");
  // Four blank lines split five blocks.
  for (std::size_t i : {4u, 9u, 15u, 22u}) EXPECT_EQ(l[i], "") << i;
  int blanks = 0;
  for (const auto& s : l) blanks += s.empty() ? 1 : 0;
  EXPECT_EQ(blanks, 4);
  // Matrix lines: 36 + 6 + 36 characters, no trailing blanks.
  for (std::size_t i : {12u, 13u, 14u, 19u, 20u, 21u, 25u, 26u, 27u}) EXPECT_EQ(l[i].size(), 78u) << i;
  EXPECT_EQ(l[17], "     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix");
  EXPECT_EQ(l[18], "              Cr_Orth_cel                               Orth_Cr_cel");
  EXPECT_EQ(l[24], "                BL_M                                      BL_Minv");
  for (const auto& s : l) EXPECT_TRUE(s.empty() || s.back() != ' ') << s;
  // A second call replaces.
  std::string again = report;
  Write_Cell_Metrics(cell_of(5, 5, 5, 90, 90, 90), again);
  EXPECT_EQ(again, report);
}

TEST(CellMetrics, FrameLineFollowsTheLetter) {
  struct Case {
    std::optional<char> frame;
    const char* line;
  };
  const Case cases[] = {
      {'A', " =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y"},
      {'a', " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z"},  // "A" only
      {'C', " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z"},
      {' ', " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z"},
      {std::nullopt, " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z"},
  };
  for (const Case& c : cases) {
    std::string report;
    Write_Cell_Metrics(cell_of(4, 5, 6, 80, 95, 100, c.frame), report);
    EXPECT_EQ(lines_of(report)[16], c.line);
  }
}

TEST(CellMetrics, OverflowShowsAsterisksAndLeavesTheRest) {
  std::string report;
  Write_Cell_Metrics(cell_of(1.0e7f, 5, 5, 90, 90, 90), report);
  const auto l = lines_of(report);
  ASSERT_EQ(l.size(), 28u);
  EXPECT_EQ(l[1], "         a = ************      b =       5.0000      c =       5.0000");
  EXPECT_EQ(l[6].substr(0, 25), "         a*=     0.000000");
  // the Cartesian and Busing-Levy matrices keep their F12 fields: a of
  // 1e7 A shows asterisks there
  const std::string stars(12, '*');
  EXPECT_EQ(l[19].substr(0, 12), stars) << l[19];
}

// A 300 A cube's volume (2.7e7 A^3) and a 4000 A cube's metric diagonal
// (1.6e7 A^2) are too wide for F12.4: fields of asterisks, as every field
// of the report.
TEST(CellMetrics, WideVolumeAndMetricDiagonalAreAsterisks) {
  const std::string stars(12, '*');
  {
    std::string report;
    Write_Cell_Metrics(cell_of(300, 300, 300, 90, 90, 90), report);
    const auto l = lines_of(report);
    ASSERT_EQ(l.size(), 28u);
    EXPECT_EQ(l[3], "                        Direct Cell Volume = " + stars);
  }
  std::string report;
  Write_Cell_Metrics(cell_of(4000, 4000, 4000, 90, 90, 90), report);
  const auto l = lines_of(report);
  ASSERT_EQ(l.size(), 28u);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(l[12 + size_t(r)].substr(size_t(12 * r), 12), stars) << l[12 + size_t(r)];
}

// An orbit's field that reads but holds a number it cannot take names the
// number and its limit; a field that gives an orbit, or does not read,
// gives no such reason.
TEST(OrbitField, RefusalNamesTheNumberAndItsLimit) {
  struct Case {
    const char* text;
    int n;
    const char* why;
  };
  const Case cases[] = {
      {"1e308 0.2 0.3", 3, "The coordinates in (x,y,z)-field are not correct! (x = 1e+308: not a finite number)"},
      {"0.1 nan 0.3", 3, "The coordinates in (x,y,z)-field are not correct! (y = nan: not a finite number)"},
      {"0.1,0.2,-16777216", 3,
       "The coordinates in (x,y,z)-field are not correct! (z = -16777216: a coordinate of 16777216 or more keeps no "
       "fraction of the cell)"},
      {"0 0 0 1 2 1e308", 6, "The coordinates in (x,y,z)-field are not correct! (Mz = 1e+308: not a finite number)"},
      {"150 -100.5 16777215", 3, ""},
      {"0 0 0 1 2 5000", 6, ""},
      {"0.1 0.2 0.3 1 2 3", 6, ""},
      {"-100 100 0", 3, ""},
      {"0.1 0.2", 3, ""},
      {"abc", 3, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(helixgrp::Orbit_Field_Refusal(c.text, c.n), c.why) << c.text;
  float v[3];
  EXPECT_FALSE(helixgrp::Read_Free_Reals("1 1e39 2", v, 3));  // beyond a float
  EXPECT_FALSE(helixgrp::Read_Free_Reals("1 nan 2", v, 3));
}

TEST(CellMetrics, CutAtTheCapacity) {
  std::string full, cut;
  Write_Cell_Metrics(cell_of(5, 6, 7, 90, 100, 90), full);
  Write_Cell_Metrics(cell_of(5, 6, 7, 90, 100, 90), cut, 100);
  EXPECT_EQ(cut, full.substr(0, 100));
}

// A triclinic cell: the volume and a* by the closed forms of International
// Tables Vol. B, section 1.1.3, and (with gemmi) every parameter and the
// x // a orthogonalisation matrix.
TEST(CellMetrics, TriclinicCellAgainstClosedFormsAndGemmi) {
  const double a = 5.1, b = 6.3, c = 7.7, al = 81.5, be = 103.2, ga = 96.4;
  std::string report;
  Write_Cell_Metrics(cell_of(a, b, c, al, be, ga, 'A'), report);
  const auto l = lines_of(report);
  ASSERT_EQ(l.size(), 28u);
  const double d = M_PI / 180.0;
  const double ca = std::cos(al * d), cb = std::cos(be * d), cg = std::cos(ga * d);
  const double v = a * b * c * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
  const double astar = b * c * std::sin(al * d) / v;
  const auto vol = numbers(l[3]);
  ASSERT_EQ(vol.size(), 1u);
  EXPECT_NEAR(vol[0], v, 2e-4 * v);
  const auto rec = numbers(l[6]);
  ASSERT_EQ(rec.size(), 3u);
  EXPECT_NEAR(rec[0], astar, 2e-6);
  EXPECT_NEAR(numbers(l[8])[0], 1.0 / v, 1e-8);
  if (!korv_test_oracle::have_module("gemmi")) GTEST_SKIP() << "python3 gemmi not installed";
  char script[512];
  std::snprintf(script, sizeof script,
                "import gemmi\nc = gemmi.UnitCell(%g, %g, %g, %g, %g, %g)\nr = c.reciprocal()\n"
                "print(c.volume, r.a, r.b, r.c, r.alpha, r.beta, r.gamma)\n"
                "m = c.orth.mat.tolist()\nprint(*[m[i][j] for i in range(3) for j in range(3)])\n",
                a, b, c, al, be, ga);
  const auto g = korv_test_oracle::run_numbers(script, "metrics");
  ASSERT_EQ(g.size(), 16u);
  EXPECT_NEAR(vol[0], g[0], 1e-4 * g[0]);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(rec[i], g[1 + i], 2e-6);
  const auto rang = numbers(l[7]);
  ASSERT_EQ(rang.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(rang[i], g[4 + i], 2e-3);
  for (int row = 0; row < 3; ++row) {
    const auto m = numbers(l[19 + row]);
    ASSERT_EQ(m.size(), 6u);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[j], g[7 + 3 * row + j], 2e-4) << row << j;
  }
}


TEST(CellMetrics, ReadingTheCellAndItsSetting) {
  korv::Cell_Type cell;
  std::string setting = "", report = "kept";
  // Helixgrp asks for the lengths; empty angles do nothing.
  auto r = helixgrp::Read_Metrics_Cell("   ", "90 90 90", setting, cell, report);
  EXPECT_EQ(r.errors, std::vector<std::string>{"The unit cell parameters must be given"});
  r = helixgrp::Read_Metrics_Cell("5 5 5", "  ", setting, cell, report);
  EXPECT_FALSE(r.reported);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(report, "kept");
  EXPECT_EQ(setting, "");
  // groupcalc does not.
  r = helixgrp::Read_Metrics_Cell("", "90 90 90", setting, cell, report, helixgrp::groupcalc_report_capacity, false);
  EXPECT_TRUE(r.errors.empty());
  // An empty setting is filled; one typed with blanks is the identity.
  r = helixgrp::Read_Metrics_Cell("4 5 6", "80 95 100", setting, cell, report);
  EXPECT_TRUE(r.reported);
  EXPECT_EQ(setting, "a,b,c;0,0,0");
  const std::string as_typed = report;
  setting = "a, b, c; 0,0,0";
  r = helixgrp::Read_Metrics_Cell("4 5 6", "80 95 100", setting, cell, report);
  EXPECT_EQ(report, as_typed);
  // c,a,b: a' = c, b' = a, c' = b, so alpha' = gamma, beta' = alpha, gamma' = beta.
  setting = "c,a,b;0,0,0";
  r = helixgrp::Read_Metrics_Cell("4 5 6", "80 95 100", setting, cell, report);
  EXPECT_TRUE(r.errors.empty());
  auto l = lines_of(report);
  EXPECT_EQ(l[1], "         a =       6.0000      b =       4.0000      c =       5.0000");
  EXPECT_EQ(l[2], "     alpha =      100.000   beta =       80.000  gamma =       95.000");
  // A setting that does not decode: its message, then the cell as typed.
  setting = "c,a;0";
  r = helixgrp::Read_Metrics_Cell("4 5 6", "80 95 100", setting, cell, report);
  EXPECT_TRUE(r.reported);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(report, as_typed);
}

}  // namespace helixgrp_metrics_test
