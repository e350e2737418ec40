// The input file: conversions, optional lines, refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>

#include "supercell_input.h"
#include "supercell_test_channels.h"

namespace supercell {
namespace supercell_input_test {

using test::Captured;

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> out;
  size_t s = 0;
  for (size_t nl = text.find('\n'); nl != std::string::npos; s = nl + 1, nl = text.find('\n', s))
    out.push_back(text.substr(s, nl - s));
  if (s < text.size()) out.push_back(text.substr(s));
  return out;
}

TEST(SupercellInput, TwoThetaConvertedAndOptionalLinesMissing) {
  // No NTRIALS and delta lines; comments between the observations.
  const std::string file =
      "! a title that looks like a comment\n"
      " 2 0.1 5 1 1 0\n"
      "! cell\n"
      "5.0 5.0 5.0 90 90 90 1.5406\n"
      "  30.0\n"
      "! between\n"
      "60.0, 1 2\n"
      " 2 2 1\n";
  Input in;
  Captured c;
  Channels io = c.channels();
  ASSERT_TRUE(input_data(split(file), in, io));
  EXPECT_EQ(in.title, "! a title that looks like a comment");
  EXPECT_EQ(in.ntrials, 1);
  EXPECT_EQ(in.ia_max, 2);
  EXPECT_EQ(in.ic_max, 1);
  // S = 2 sin(theta) / lambda: 2 sin 15 deg / 1.5406 and 2 sin 30 deg / 1.5406 = 1/1.5406.
  const double pi = std::numbers::pi;
  EXPECT_NEAR(in.sobs[0], 2.0 * 0.25881904510252074 / 1.5406, 1e-12);
  EXPECT_NEAR(in.sobs[1], 1.0 / 1.5406, 1e-12);
  // dS = cos(theta) d(2theta) / lambda.
  EXPECT_NEAR(in.tol_s[1], 0.1 * pi / 180.0 * std::cos(pi / 6.0) / 1.5406, 1e-12);
  EXPECT_NEAR(in.smax, 1.0 / 1.5406 + 10.0 * in.tol_s[1], 1e-12);
  EXPECT_NEAR(in.rexp, 100.0 * (in.tol_s[0] / in.sobs[0] + in.tol_s[1] / in.sobs[1]), 1e-9);
  EXPECT_TRUE(c.file_has(" => Angular tolerance (degrees 2theta):  0.1000"));
  EXPECT_TRUE(c.file_has(" => Maximum cell: 2a x 2b x 1c"));
  EXPECT_EQ(c.reads, 0);
  // The head holds the title in its 80 characters, after " => Title: " and two empty lines.
  ASSERT_GE(c.file.size(), 11u);
  EXPECT_EQ(c.file[7], " => Title: ");
  EXPECT_EQ(c.file[10], "! a title that looks like a comment" + std::string(80 - 35, ' '));
}

TEST(SupercellInput, IncommensurateItemsAndRanges) {
  const std::string file =
      "k search\n"
      "1 0.002 3 2 1 1\n"
      "5 5 5 90 90 90 1.0\n"
      "0.15\n"
      "2 0\n"
      "1 0 0 0 0 0 0 1\n"
      "0 0.5 0 0 0 0\n"
      "20 1 1\n"
      "5.0\n";
  Input in;
  Captured c;
  Channels io = c.channels();
  ASSERT_TRUE(input_data(split(file), in, io));
  EXPECT_EQ(in.ilat, 2);
  EXPECT_EQ(in.iaxe, 1);
  EXPECT_EQ(in.icond, 1);
  EXPECT_DOUBLE_EQ(in.k_max[0], 0.5);
  EXPECT_EQ(in.n_div[0], 20);
  EXPECT_DOUBLE_EQ(in.r_admis, 5.0);
  // 2theta = 2 asin(lambda S / 2) = 2 asin(0.075).
  EXPECT_NEAR(in.tth_obs[0], 2.0 * std::asin(0.075) * 180.0 / std::numbers::pi, 1e-12);
  EXPECT_TRUE(c.file_has(" => Tolerance in 1/d=2sin(theta)/Lambda (1/angstroms):0.002000"));
  EXPECT_TRUE(c.file_has(" => Rhombohedral lattice on hexagonal indices"));
  EXPECT_TRUE(c.file_has("     (Kxmin, Kxmax) =  (  0.0000  0.5000)"));
  EXPECT_TRUE(c.file_has(" => Propagation vector : // A*"));
}

// Limits the search does not need: a multiple of 0 or less (no cell to
// try) and a number of solutions up to the 6000 of the k list are read,
// and so are any number of solutions for a supercell, any multiples,
// trials, harmonic order, k range and divisions, any edge and
// wavelength, and a 1/d beyond 2/lambda: a search of them finds nothing
// or is slow, but it runs.
TEST(SupercellInput, LimitsWithinTheSearchsReach) {
  const std::string k = "t\n1 0.1 5 1 1 1\n5 5 5 90 90 90 1.5\n20\n";
  const std::string s = "t\n1 0.1 5 1 1 0\n5 5 5 90 90 90 1.5\n20\n";
  for (const std::string& file :
       {std::string("t\n1 0.1 5 1 1 0\n5 5 5 90 90 90 1.5\n! the box\n20\n1 -2147483648 1\n"),
        std::string("t\n1 0.1 150 1 1 0\n5 5 5 90 90 90 1.5\n20\n1 1 1\n"), s + "150 1 1\n",
        std::string("t\n1 0.1 6000 1 1 1\n5 5 5 90 90 90 1.5\n20\n1 0\n1 0 0 0 0 0 0 0\n5.0\n"),
        std::string("t\n1 0.1 2000000000 1 1 0\n5 5 5 90 90 90 1.5\n20\n1 1 1\n"),
        std::string("t\n1 0.1 -1 1 1 1\n5 5 5 90 90 90 1.5\n20\n1 0\n1 0 0 0 0 0 0 0\n5.0\n"),
        s + "100 100 100\n",
        s + "2 2 2\n2000000000 1\n", k + "1 -2147483648\n1 0 0 0 0 0 0 0\n5.0\n", k + "1 100\n1 0 0 0 0 0 0 0\n5.0\n",
        k + "1 0\n1 0 0 0 0 0 0 1\n0 0.5 0 0 0 0\n99999999 1 1\n5.0\n",
        k + "1 0\n1 0 0 0 0 0 0 1\n0 1 0 1 0 4294967296\n4 4 4\n5.0\n",
        k + "1 0\n1 0 0 0 0 0 0 1\n0 1 0 1 0 1\n4 0 4\n5.0\n",
        std::string("t\n1 0.1 5 1 1 0\n5 5 5 90 90 90 0\n20\n1 1 1\n"),
        std::string("t\n1 0.1 5 1 1 0\n5 -2147483648 5 90 90 90 1.5\n20\n1 1 1\n"),
        std::string("t\n1 0.1 5 1 1 0\n5 3e9 5 90 90 90 1.5\n20\n1 1 1\n"),
        std::string("t\n1 0.1 5 2 1 0\n5 5 5 90 90 90 1.5\n1.5\n1 1 1\n")}) {
    Input in;
    Captured c;
    Channels io = c.channels();
    EXPECT_TRUE(input_data(split(file), in, io)) << file << "\nlast: " << (c.window.empty() ? "" : c.window.back());
  }
}

// Each bad file shows its message, waits for Enter once and ends.
TEST(SupercellInput, RefusalsNameTheItem) {
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {
      {"t\n", " => Error reading NOBS, Nsol, Idat, Ind & Kvt"},
      {"t\n1 0.1 5 x 1 0\n", " => Error reading NOBS, Nsol, Idat, Ind & Kvt"},
      {"t\n41 0.1 5 1 1 0\n", " => Too many lines!, the maximum is: 40   ... press <enter> to close"},
      {"t\n1 0.1 5 3 1 0\n", "IDAT must be 1"},
      {"t\n1 0.1 5 1 1 0\n5 5 5 90 90\n", " => Error reading cell parameters & Wavelength"},
      // angles that leave no volume (1e-38 degrees made the reciprocal cell NaN)
      {"t\n1 0.1 5 1 1 0\n5 5 5 1e-38 90 90 1.5\n",
       " => Error reading cell parameters & Wavelength: the angles (line 3) leave the cell no volume"},
      {"t\n1 0.1 5 1 1 0\n5 5 5 90 60 30 1.5\n", "leave the cell no volume"},
      {"t\n1 0.1 5 1 1 0\n5 5 5 90 180 90 1.5\n", "leave the cell no volume"},
      {"t\n2 0.1 5 1 1 0\n5 5 5 90 90 90 1.5\n20\n\n", " => Error reading list of input data"},
      {"t\n1 0.1 5 1 1 0\n5 5 5 90 90 90 1.5\n20\n1 1\n", " => IaMax, IbMax & IcMax"},
      // the list of a propagation-vector search holds 6000 entries
      {"t\n1 0.1 100000000 1 1 1\n5 5 5 90 90 90 1.5\n20\n1 0\n",
       " => Error: Nsol must not exceed 6000 (line 2) (the length of the list of a propagation-vector search)"},
      {"t\n1 0.1 5 1 1 1\n5 5 5 90 90 90 1.5\n20\n1\n", " => Error reading lattice and harmonic index"},
      {"t\n1 0.1 5 1 1 1\n5 5 5 90 90 90 1.5\n20\n1 0\n1 0 0\n", " => Error reading conditions on k-vector search"},
      {"t\n1 0.1 5 1 1 1\n5 5 5 90 90 90 1.5\n20\n1 0\n1 0 0 0 0 0 0 1\n0 1\n", " => Error reading k-vector ranges"},
      {"t\n1 0.1 5 1 1 1\n5 5 5 90 90 90 1.5\n20\n1 0\n1 0 0 0 0 0 0 1\n0 1 0 1 0 1\n4 4\n",
       " => Error reading number of divisions"},
      {"t\n1 0.1 5 1 1 1\n5 5 5 90 90 90 1.5\n20\n1 0\n1 0 0 0 0 0 0 0\n", " => Error reading R-max"},
  };
  for (const Case& k : cases) {
    Input in;
    Captured c;
    Channels io = c.channels();
    EXPECT_FALSE(input_data(split(k.file), in, io)) << k.file;
    EXPECT_TRUE(c.window_has(k.message)) << k.file << "\nlast: " << (c.window.empty() ? "" : c.window.back());
    EXPECT_NE(c.window.back().find("press <enter> to close"), std::string::npos) << k.file;
    EXPECT_EQ(c.reads, 1) << k.file;
  }
}

// Copies of the bundled planted job whose numbers overflow the head's
// fields: a tolerance of 128 or 1e6 degrees, a first reflection at
// 0.01105 degrees.  The head shows each number (no stars), the expected
// R-factor that of the hand formula Rexp = 100 tol pi/360 sum cot(theta_i)
// (tol_S / S = cos(theta) dtheta / (2 sin(theta)) for S = 2 sin(theta)/lambda).
// Numbers wider than their field in the head fill it with asterisks: an
// expected R-factor of 10 % or more in F6.4, a tolerance of a million
// degrees in F8.4 (128 still fits).
TEST(SupercellInput, NumbersWiderThanTheHeadFieldsFillThemWithStars) {
  std::ifstream f(std::string(KORV_TEST_DATA_DIR) + "/planted.sat");
  const std::string planted{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  const struct {
    const char* from;
    const char* to;
    const char* tolerance_line;
  } cases[] = {
      {"    3   0.050   5", "    3     128   5", " => Angular tolerance (degrees 2theta):128.0000"},
      {"    3   0.050   5", "    3   1000000.0   5", " => Angular tolerance (degrees 2theta):********"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.to);
    std::string text = planted;
    ASSERT_NE(text.find(k.from), std::string::npos);
    text.replace(text.find(k.from), std::string(k.from).size(), k.to);
    Input in;
    Captured c;
    Channels io = c.channels();
    ASSERT_TRUE(input_data(split(text), in, io)) << (c.window.empty() ? "" : c.window.back());
    EXPECT_TRUE(c.file_has(" => The expected maximum R-factor for a solution is: ******"));
    EXPECT_TRUE(c.file_has(k.tolerance_line));
  }
}

// A negative tolerance is read as any other: the search then matches
// nothing.
TEST(SupercellInput, NegativeToleranceIsRead) {
  Input in;
  Captured c;
  Channels io = c.channels();
  ASSERT_TRUE(input_data(split("t\n1 -0.001 5 1 1 0\n5 5 5 90 90 90 1.5\n20\n1 1 1\n"), in, io));
  EXPECT_DOUBLE_EQ(in.tol, -0.001);
  EXPECT_TRUE(c.file_has(" => Angular tolerance (degrees 2theta): -0.0010"));
}

TEST(SupercellInput, FortyObservationsAccepted) {
  std::string file = "t\n40 0.1 5 1 1 0\n5 5 5 90 90 90 1.5\n";
  for (int i = 1; i <= 40; ++i) file += std::to_string(10 + i) + ".0\n";
  file += "1 1 1\n";
  Input in;
  Captured c;
  Channels io = c.channels();
  ASSERT_TRUE(input_data(split(file), in, io));
  EXPECT_EQ(in.sobs.size(), 40u);
  EXPECT_TRUE(c.file_has("      50.00     0.5635     0.0011   40"));
}

}  // namespace supercell_input_test

}  // namespace supercell
