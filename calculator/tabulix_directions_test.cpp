// Angles and unit vectors of directions in direct and reciprocal space.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "korv_crystal_metrics.h"
#include "tabulix_geometry.h"
#include "tabulix_test_console.h"

namespace tabulix {
namespace tabulix_directions_test {

// Takes lengths, then angles in degrees, and sets the two globals the options work from. They
// outlive a test, so each test sets its own cell before it drives an option.
void use_cell(float a, float b, float c, float al, float be, float ga) {
  korv::set_crystal_cell(korv::Vec3f{{a, b, c}}, korv::Vec3f{{al, be, ga}}, Current_Cell);
  Cell_Given = true;
}

// The angle and 180-angle of the first angle line of a transcript.
bool angles_of(const std::string& screen, double& angle, double& other) {
  // The five blanks belong to the key: they keep the search from stopping at the "Angle:" inside
  // "180-Angle:". The key is 11 characters long, hence the value at offset 11 in a field of 10;
  // "180-Angle:" is 10 long, hence or_at + 10.
  const size_t at = screen.find("     Angle:");
  if (at == std::string::npos) return false;
  const std::string line = screen.substr(at, screen.find('\n', at) - at);
  const size_t or_at = line.find("180-Angle:");
  angle = std::atof(line.substr(11, 10).c_str());
  other = std::atof(line.substr(or_at + 10).c_str());
  return true;
}

double deg(double r) { return r * 180.0 / M_PI; }
double rad(double d) { return d * M_PI / 180.0; }

// Each case types two directions into one option and reads the angle back from the printed text,
// so the parsing, the metric and the output format are checked together.
TEST(TabulixDirections, AnglesBetweenDirections) {
  // gamma* of a hexagonal cell is 60; the angle between a* and a is 30.
  struct Case {
    const char* what;
    float cell[6];
    std::function<void()> option;
    const char* first;
    const char* second;
    // Expected angle in degrees. For [110] and [111] the dot product is 2 and the lengths are
    // sqrt(2) and sqrt(3), so acos(2/sqrt(6)) = 35.26. In the hexagonal cell (a+b)/2 is 1.5 A long
    // and its product with a is (9 - 4.5)/2 = 2.25, so the cosine is 2.25/(1.5*3) = 0.5, or 60
    // degrees.
    double angle;
  } cases[] = {
      {"cube, [100] [010]", {4, 4, 4, 90, 90, 90}, Angle_Two_Direct, "1 0 0", "0 1 0", 90.0},
      {"cube, [100] [200]", {4, 4, 4, 90, 90, 90}, Angle_Two_Direct, "1 0 0", "2,0,0", 0.0},
      {"cube, [100] [-100]", {4, 4, 4, 90, 90, 90}, Angle_Two_Direct, "1 0 0", "-1 0 0", 180.0},
      {"cube, [110] [111]", {4, 4, 4, 90, 90, 90}, Angle_Two_Direct, "1 1 0", "1 1 1", deg(std::acos(2 / std::sqrt(6.0)))},
      {"hexagonal direct", {3, 3, 5, 90, 90, 120}, Angle_Two_Direct, "1 0 0", "0 1 0", 120.0},
      {"hexagonal reciprocal", {3, 3, 5, 90, 90, 120}, Angle_Two_Recip, "1 0 0", "0 1 0", 60.0},
      {"hexagonal mixed", {3, 3, 5, 90, 90, 120}, Angle_Recip_Direct, "1 0 0", "1 0 0", 30.0},
      {"hexagonal, half-integral", {3, 3, 5, 90, 90, 120}, Angle_Two_Direct, "0.5 0.5 0", "1 0 0", 60.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    use_cell(c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]);
    // One line per direction; the blank lines after them let the option end.
    const Transcript t = Drive(std::string(c.first) + "\n" + c.second + "\n\n\n", c.option);
    double angle = 0, other = 0;
    ASSERT_TRUE(angles_of(t.screen, angle, other));
    // The cell is in single precision and the angle comes from rounded text, so it is compared
    // within a tolerance.
    EXPECT_NEAR(angle, c.angle, 2e-4);
    EXPECT_NEAR(other, 180.0 - c.angle, 2e-4);
    double la = 0, lo = 0;
    ASSERT_TRUE(angles_of(t.log, la, lo));
    // Exact equality holds because both numbers are parsed from printed text: screen and log must
    // show the same digits.
    EXPECT_EQ(la, angle);
  }
}

TEST(TabulixDirections, TriclinicAngles) {
  // Angles between the axes are the cell angles; between the reciprocal
  // axes cos(gamma*) = (cos a cos b - cos g) / (sin a sin b), and likewise.
  const double a = 80.0, b = 95.0, g = 105.0;
  // With these angles: (0.1736 * -0.0872 + 0.2588) / (0.9848 * 0.9962) = 0.2484, so gamma* is
  // about 75.62 degrees.
  const double gs = deg(std::acos((std::cos(rad(a)) * std::cos(rad(b)) - std::cos(rad(g))) /
                                  (std::sin(rad(a)) * std::sin(rad(b)))));
  // The same formula with the angles permuted gives a cosine of -0.1570, so alpha* is about 99.03
  // degrees.
  const double as = deg(std::acos((std::cos(rad(b)) * std::cos(rad(g)) - std::cos(rad(a))) /
                                  (std::sin(rad(b)) * std::sin(rad(g)))));
  struct Case {
    std::function<void()> option;
    const char* first;
    const char* second;
    double angle;
  } cases[] = {{Angle_Two_Direct, "1 0 0", "0 1 0", g},  {Angle_Two_Direct, "0 1 0", "0 0 1", a},
               {Angle_Two_Recip, "1 0 0", "0 1 0", gs},  {Angle_Two_Recip, "0 1 0", "0 0 1", as},
               {Angle_Recip_Direct, "1 0 0", "0 1 0", 90.0}};  // a* is normal to b
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " / " + c.second);
    // Three unequal lengths: the expected angles between axes do not depend on them, so a length
    // that fails to cancel would show up.
    use_cell(5.1f, 6.3f, 7.2f, float(a), float(b), float(g));
    const Transcript t = Drive(std::string(c.first) + "\n" + c.second + "\n\n\n", c.option);
    double angle = 0, other = 0;
    ASSERT_TRUE(angles_of(t.screen, angle, other));
    EXPECT_NEAR(angle, c.angle, 2e-3);
  }
}

TEST(TabulixDirections, ReciprocalComponentsInTheCube) {
  use_cell(4, 4, 4, 90, 90, 90);
  const Transcript t = Drive("1 0 0\n0 1 0\n\n\n", [] { Angle_Two_Direct(); });
  // GD . [100] = (16, 0, 0); Cartesian (4, 0, 0).
  EXPECT_NE(t.screen.find("     First:  1.0000  0.0000  0.0000    4.0000  0.0000  0.0000     16.000    0.000    0.000\n"),
            std::string::npos);
}

TEST(TabulixDirections, UnitVectors) {
  use_cell(3, 3, 5, 90, 90, 120);
  // Hexagonal [110]: length 3 A; GD.[110] = (4.5, 4.5, 0).
  const Transcript hex = Drive("1 1 0\n\n\n", [] { Direct_To_Recip_Unit(); });
  // |a+b| = sqrt(9 + 9 - 9) = 3, so each index is divided by 3.
  EXPECT_NE(hex.screen.find("                        [uvw] : [   1.0000   1.0000   0.0000]  -> Unit vector: [   0.3333   0.3333   0.0000]\n"),
            std::string::npos);
  // The reciprocal components are those of the unit vector: 4.5 / 3 = 1.5.
  EXPECT_NE(hex.screen.find("  Reciprocal Unit vector[hkl]*: [   1.5000   1.5000   0.0000]*\n"), std::string::npos);
  use_cell(4, 4, 4, 90, 90, 90);
  // Cubic [110]*: |c(h)| = sqrt(2)/4.
  const Transcript cube = Drive("1 1 0\n\n\n", [] { Recip_To_Direct_Unit(); });
  // Dividing by sqrt(2)/4 = 0.35355 turns 1 into 2.8284; times a* = 1/4 that is 0.7071 in
  // Cartesian axes, and divided by a = 4 again it is 0.1768 along the direct axes.
  for (const char* l : {"                        [hkl]*: [   1.0000   1.0000   0.0000]  -> Unit vector: [   2.8284   2.8284   0.0000]\n",
                        "   Cartesian Unit vector[hkl]c: [   0.7071   0.7071   0.0000]\n",
                        "      Direct Unit vector[uvw] : [   0.1768   0.1768   0.0000]*\n"}) {
    EXPECT_EQ(Count(cube.screen, l), 1) << l;
    EXPECT_EQ(Count(cube.log, l), 1) << l;
  }
}

// Covers zero vectors, too few values and an item that is no number. Each must give its message
// once and leave the log empty.
TEST(TabulixDirections, Refusals) {
  use_cell(4, 4, 4, 90, 90, 90);
  struct Case {
    const char* script;
    std::function<void()> option;
    const char* message;
  } cases[] = {{"0 0 0\n1 0 0\n\n\n", Angle_Two_Direct, " -> One of the directions is [0 0 0] ... retry!"},
               {"1 0 0\n0 0 0\n\n\n", Angle_Two_Recip, " -> One of the directions is [0 0 0] ... retry!"},
               {"0 0 0\n\n\n", Direct_To_Recip_Unit, " -> The directions is [0 0 0] ... retry!"},
               {"1\n\n\n", Recip_To_Direct_Unit, " -> Error in the indices ... retry!"},
               {"1 0 0\n1 x 0\n\n\n", Angle_Recip_Direct, " -> Error in the indices ... retry!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const Transcript t = Drive(c.script, c.option);
    EXPECT_EQ(Count(t.screen, std::string(c.message) + "\n"), 1);
    EXPECT_EQ(t.log, "");
  }
  // The flag stays false after this test, so a later one relies on its own use_cell call.
  Cell_Given = false;
  const Transcript none = Drive("\n", [] { Angle_Two_Direct(); });
  EXPECT_EQ(Count(none.screen, " -> The unit cell must be given first !\n"), 1);
  // No input prompt may appear: the check for a cell comes before the first question.
  EXPECT_EQ(Count(none.screen, "(<cr> for exit)"), 0);
}

}  // namespace tabulix_directions_test

}  // namespace tabulix
