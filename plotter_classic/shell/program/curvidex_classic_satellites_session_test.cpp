// The built program on the recording backend with a hand-made profile file
// of a cubic cell (a = 4 A, lambda 1.5406 A): the observed pattern holds the
// (110) line and its two weak satellites of the propagation vector
// k = (0.1, 0, 0); the calculated one the (110) line only.  "Automatic
// satellites search (on .PRF file)" searches the difference curve, where
// only the satellites stand out.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "curvidex_classic_test_session.h"
#include "korv_test_files.h"

namespace curvidex_classic_satellites_session_test {

namespace fs = std::filesystem;

constexpr double pi = 3.141592653589793, cell_a = 4.0, wavelength = 1.5406;

// 2theta (degrees) of the reciprocal-lattice point (h, k, l) of a cubic
// cell: d* = |h a* + k b* + l c*| = sqrt(h^2 + k^2 + l^2) / a, Bragg's law
// lambda = 2 d sin(theta).
double cubic_two_theta(double h, double k, double l) {
  const double d_star = std::sqrt(h * h + k * k + l * l) / cell_a;
  return 2.0 * std::asin(wavelength * d_star / 2.0) * 180.0 / pi;
}

// The main line H = (110) and its satellites H + k and H - k.
constexpr double kx = 0.1;
const double main_at = cubic_two_theta(1.0, 1.0, 0.0);
const double plus_at = cubic_two_theta(1.0 + kx, 1.0, 0.0);
const double minus_at = cubic_two_theta(1.0 - kx, 1.0, 0.0);
constexpr double main_height = 1000.0, plus_height = 60.0, minus_height = 40.0, flat = 100.0, fwhm = 0.15;

double gaussian(double x, double at, double height) {
  const double u = (x - at) / fwhm;
  return height * std::exp(-4.0 * std::log(2.0) * u * u);
}

// A one-phase profile file of the current layout: title and cell, the
// counts line (points, wavelengths, no zero shift, space code 0 = 2theta),
// one reflection, no propagation vector, no excluded region; the points
// 2theta, Yobs, Ycal, Yobs - Ycal, background; the (110) reflection.
std::string profile_file() {
  std::string t = "Satellites CELL:    4.00000   4.00000   4.00000   90.0000   90.0000   90.0000   SPGR: P m -3 m\n";
  const int npts = 501;
  char b[200];
  std::snprintf(b, sizeof b, "%3d%7d%12.5f%12.5f%12.5f%12.5f%12.5f%5d\n", 1, npts, wavelength, wavelength, 0.0, 0.0,
                0.0, 0);
  t += b;
  t += "1 0 0\n";
  t += " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
  for (int i = 0; i < npts; ++i) {
    const double x = 27.0 + 0.02 * i;
    const double calc = flat + gaussian(x, main_at, main_height);
    const double obs = calc + gaussian(x, plus_at, plus_height) + gaussian(x, minus_at, minus_height);
    std::snprintf(b, sizeof b, "%12.4f\t%8.2f\t%8.2f\t%8.2f\t%8.2f\n", x, obs, calc, obs - calc, flat);
    t += b;
  }
  std::snprintf(b, sizeof b, "%12.4f\t        \t        \t        \t        \t%8.2f\t(%3d%3d%3d)\t%3d%3d\n", main_at,
                -10.0, 1, 1, 0, 0, 1);
  return t + b;
}

struct CurvidexSatellites : curvidex_classic_test::Session {
  CurvidexSatellites() : Session("curvidex_satellites_session") {}
  void SetUp() override {
    Session::SetUp();
    korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
    korv::test::write_file((job() / "sat.prf").string(), profile_file());
  }
};

constexpr const char* quit = "menu 16385\nanswer yes\n";
// The search: the thresholds dialog accepted, the count box closed.
constexpr const char* search = "menu 402\nbutton 16\nanswer ok\n";

// The satellites, and not the main line, found at the 2theta of H - k and
// H + k, each standing above the background by its own height; "Save
// peaks" lists them.  Asked twice, the new list replaces the old one: the
// plot shows the four curves of the profile file and one list.
TEST_F(CurvidexSatellites, SatellitesOfTheDifferenceCurve) {
  ASSERT_GT(plus_at - main_at, 1.0);  // the lines well apart
  ASSERT_GT(main_at - minus_at, 1.0);
  const std::string aps = (job() / "sat.aps").string();
  ASSERT_EQ(curvidex(std::string(search) + search + "menu 403\nfile " + aps + "\n" + quit, "sat.prf 101"), 0)
      << out();
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos);
  EXPECT_NE(l.find("text=\"  2 peaks have been found\""), std::string::npos) << l;
  EXPECT_NE(l.find("5. peaks.aps\""), std::string::npos);
  EXPECT_EQ(l.find("6. peaks.aps\""), std::string::npos);
  const std::string program_log = read(pvs() / "curvidex.log");
  EXPECT_NE(program_log.find("> Automatic satellite  search procedure:"), std::string::npos) << program_log;
  std::vector<std::array<double, 3>> found;  // position, intensity, background
  for (const std::string& line : korv::test::split_lines(read(aps))) {
    std::array<double, 3> v{};
    if (line.empty() || line[0] == '!' || std::sscanf(line.c_str(), "%lf %lf %lf", &v[0], &v[1], &v[2]) != 3) continue;
    found.push_back(v);
  }
  ASSERT_EQ(found.size(), 2u) << read(aps);
  EXPECT_NEAR(found[0][0], minus_at, 0.01);
  EXPECT_NEAR(found[1][0], plus_at, 0.01);
  EXPECT_NEAR(found[0][1] - found[0][2], minus_height, 2.0);
  EXPECT_NEAR(found[1][1] - found[1][2], plus_height, 2.0);
}

// "Save points for Propscan" after the search: the input file of the
// propagation-vector search holds the profile file's cell and the two
// satellites' 2theta, lowest first.
TEST_F(CurvidexSatellites, SatellitesGoToThePropagationVectorSearch) {
  const std::string sat = (job() / "k.sat").string();
  ASSERT_EQ(curvidex(std::string(search) + "menu 416\nbutton 1\nfile " + sat + "\nanswer ok\nanswer no\nanswer no\n" +
                         quit + "answer no\n",
                     "sat.prf 101"),
            0)
      << out();
  const std::vector<std::string> lines = korv::test::split_lines(read(sat));
  std::vector<double> two_theta;
  bool cell = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    double a = 0.0, b = 0.0, c = 0.0, al = 0.0, be = 0.0, ga = 0.0;
    if (std::sscanf(lines[i].c_str(), "CELL %lf %lf %lf %lf %lf %lf", &a, &b, &c, &al, &be, &ga) == 6)
      cell = a == cell_a && b == cell_a && c == cell_a && al == 90.0 && be == 90.0 && ga == 90.0;
    int n = 0;
    if (std::sscanf(lines[i].c_str(), "2THETA_LIST %d", &n) == 1)
      for (size_t k = i + 1; k < lines.size() && k <= i + static_cast<size_t>(n); ++k)
        two_theta.push_back(std::stod(lines[k]));
  }
  EXPECT_TRUE(cell) << read(sat);
  ASSERT_EQ(two_theta.size(), 2u) << read(sat);
  EXPECT_NEAR(two_theta[0], minus_at, 0.01);
  EXPECT_NEAR(two_theta[1], plus_at, 0.01);
}

// Cancelled at the thresholds dialog: no list, nothing to save.
TEST_F(CurvidexSatellites, CancelledSearchAddsNoList) {
  ASSERT_EQ(curvidex("menu 402\nbutton 17\n" + std::string(quit), "sat.prf 101"), 0) << out();
  const std::string l = log();
  EXPECT_EQ(l.find("peaks have been found"), std::string::npos) << l;
  EXPECT_EQ(l.find("5. peaks.aps\""), std::string::npos);
  EXPECT_EQ(l.find("menu-item 0 417 \"&Add peaks/background points\" enabled"), std::string::npos);
}

}  // namespace curvidex_classic_satellites_session_test
