// The INSTR=3, 5, 6 and 11 readers under their two sets of rules: each rule
// off (the refinement program's reading) and on (the classic plotter's), on
// one small hand-written file whose values differ between the two.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "korv_diffraction_patterns.h"
#include "korv_io_units.h"

namespace korv_diffraction_patterns_layout_rules_test {
using namespace korv;

using Reader = std::function<void(int, Diffraction_Pattern&, const Instr_Layout_Rules&)>;

std::string cols(const std::string& s, size_t w) { return std::string(w - std::min(w, s.size()), ' ') + s; }
std::string msg() { return std::string(trimmed(DiffPatt_Error_Message)); }

Diffraction_Pattern read(const Reader& reader, const std::string& text, const Instr_Layout_Rules& rules) {
  constexpr int unit = 47;
  io::open_unit_text(unit, text);
  Diffraction_Pattern p;
  reader(unit, p, rules);
  io::close_unit(unit);
  return p;
}

const Reader instr3 = [](int u, Diffraction_Pattern& p, const Instr_Layout_Rules& r) { Read_Pattern_Instr3(u, p, r); };
const Reader instr5 = [](int u, Diffraction_Pattern& p, const Instr_Layout_Rules& r) { Read_Pattern_Instr5(u, p, r); };
const Reader instr6 = [](int u, Diffraction_Pattern& p, const Instr_Layout_Rules& r) { Read_Pattern_Instr6(u, p, r); };
const Reader instr11 = [](int u, Diffraction_Pattern& p, const Instr_Layout_Rules& r) {
  Read_Pattern_Instr11(u, p, r);
};

// A PX5 line 4 that reads both ways: fixed columns give monitor 5000,
// THmin 10 (24-31), step 0.1 (77-85); its nine free-format values give THmin
// 10 (the third) and step 0.05 (the ninth).
std::string px5_line4() {
  return cols("5000.", 13) + cols("7.0", 10) + cols("10.000", 8) + cols("1.0", 15) + cols("2.0", 15) +
         cols("3.0", 15) + cols("0.100", 9) + cols("1.500", 9) + cols("0.050", 9) + cols("2.000", 9);
}

// (cells I2, count F8.0) pairs, ten a line: pair k has one cell and 100 k counts.
std::string px5_pairs(int lines) {
  std::string t;
  for (int l = 0; l < lines; ++l) {
    for (int k = 1; k <= 10; ++k) t += cols("1", 2) + cols(std::to_string(100 * (10 * l + k)), 8);
    t += "\n";
  }
  return t;
}

TEST(InstrLayoutRules, Instr3Line4AndTitle) {
  const std::string line2 = std::string(32, '-') + "Mn3O4 at 10K";
  const std::string text = "l1\n" + line2 + "\n  run 7\n" + px5_line4() + "\n   3\n" + px5_pairs(1) + " 0\n";
  Diffraction_Pattern a = read(instr3, text, {});
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_FLOAT_EQ(a.x_min, 10.0f);
  EXPECT_FLOAT_EQ(a.step, 0.1f);
  EXPECT_FLOAT_EQ(a.monitor, 5000.0f);
  EXPECT_EQ(trimmed(a.title), line2 + "   run 7");
  EXPECT_FLOAT_EQ(a.x(3), 10.2f);
  Instr_Layout_Rules r;
  r.instr3_free_line4 = true;
  Diffraction_Pattern b = read(instr3, text, r);
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_FLOAT_EQ(b.x_min, 10.0f);
  EXPECT_FLOAT_EQ(b.step, 0.05f);
  EXPECT_EQ(trimmed(b.title), "Mn3O4 at 10K");
  EXPECT_FLOAT_EQ(b.x(3), 10.1f);
  EXPECT_FLOAT_EQ(b.sigma(2), 200.0f);
}

TEST(InstrLayoutRules, Instr3DataLinesRounded) {
  auto file = [](int npts, bool trailer) {
    return "l1\nl2\nl3\n" + px5_line4() + "\n" + cols(std::to_string(npts), 4) + "\n" + px5_pairs(2) +
           (trailer ? " 0\n" : "");
  };
  Instr_Layout_Rules rounded;
  rounded.instr3_rounded_lines = true;
  // NPTS 14: every point read (point 14: 1400 counts), or round(1.4) = 1
  // line and points 11-14 not in the file.
  Diffraction_Pattern a = read(instr3, file(14, true), {});
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_FLOAT_EQ(a.y(14), 1400.0f);
  Diffraction_Pattern b = read(instr3, file(14, true), rounded);
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  ASSERT_EQ(b.npts, 14);
  EXPECT_FLOAT_EQ(b.y(10), 1000.0f);
  EXPECT_FLOAT_EQ(b.y(11), 0.0f);
  // NPTS 15 reads round(1.5) = 2 lines and needs nothing after them; the
  // refinement program's reading wants one more value.
  Diffraction_Pattern c = read(instr3, file(15, false), rounded);
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_FLOAT_EQ(c.y(15), 1500.0f);
  read(instr3, file(15, false), {});
  EXPECT_EQ(msg(), " Error in Intensity file, check your instr parameter!");
}

TEST(InstrLayoutRules, ZeroCountsAndCells) {
  // INSTR=3 pairs (0 cells, 0 counts) and (0 cells, 400): the count 0 keeps
  // variance 0, or becomes 1 with variance 1; 400 over one cell either way.
  const std::string i3 = "l1\nl2\nl3\n" + px5_line4() + "\n   2\n" + cols("0", 2) + cols("0", 8) + cols("0", 2) +
                         cols("400", 8) + "\n 0\n";
  // INSTR=6 with monitors 2000 and 1000 (f = 2): pairs (0, 0) and (4, 100).
  std::string i6 = "PX7\n" + std::string(16, ' ') + cols("0.100", 8) + "\n" + cols("10.000", 8) + "\n" +
                   cols("2000.", 8) + cols("1000.", 8) + "\n";
  for (int l = 0; l < 2; ++l) {
    for (int k = 0; k < 10; ++k) i6 += k == 0 ? cols("0", 2) + cols("0", 6) : cols("4", 2) + cols("100", 6);
    i6 += "\n";
  }
  i6 += cols("1", 2) + cols("-1000", 6) + "\n";
  struct Case {
    const Reader* reader;
    const std::string* text;
    bool floor;
    float y1, var1, var2;
  };
  for (const Case c : {Case{&instr3, &i3, false, 0.0f, 0.0f, 400.0f}, Case{&instr3, &i3, true, 1.0f, 1.0f, 400.0f},
                       Case{&instr6, &i6, false, 0.0f, 0.0f, 50.0f}, Case{&instr6, &i6, true, 1.0f, 2.0f, 50.0f}}) {
    Instr_Layout_Rules r;
    r.count_floor = c.floor;
    Diffraction_Pattern p = read(*c.reader, *c.text, r);
    ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
    EXPECT_FLOAT_EQ(p.y(1), c.y1) << c.floor;
    EXPECT_FLOAT_EQ(p.sigma(1), c.var1) << c.floor;
    EXPECT_FLOAT_EQ(p.sigma(2), c.var2) << c.floor;
  }
}

// PY1 line 4 in I6,1X,2F10.3,I5,2F10.1, with monitor 2 written without its
// point: "     10000" is 1000.0 in F10.1 but 10000 as a free number.
std::string py1(int flag, const std::string& tail) {
  return "PY1 title\nl2\nl3\n" + cols("3", 6) + " " + cols("10.000", 10) + cols("12.000", 10) +
         cols(std::to_string(flag), 5) + cols("4000.0", 10) + cols("10000", 10) + "\n" + tail;
}

TEST(InstrLayoutRules, Instr5FixedLayoutAndMonitorFactor) {
  // Range 5.0 0.1 5.4: five points by the range, three by line 4.
  const std::string text = py1(0, "5.0 0.1 5.4\n100 100 100 100 100\n");
  struct Case {
    bool fixed, squared;
    int npts;
    float variance;  // f * 100 with f = m1/m2 or (m1/m2)^2
  };
  for (const Case c : {Case{false, false, 3, 40.0f}, Case{false, true, 3, 16.0f}, Case{true, false, 5, 400.0f},
                       Case{true, true, 5, 1600.0f}}) {
    Instr_Layout_Rules r;
    r.instr5_fixed_layout = c.fixed;
    r.instr5_squared_monitor = c.squared;
    Diffraction_Pattern p = read(instr5, text, r);
    ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
    EXPECT_EQ(p.npts, c.npts) << c.fixed << c.squared;
    EXPECT_FLOAT_EQ(p.sigma(2), c.variance) << c.fixed << c.squared;
    EXPECT_FLOAT_EQ(p.x(p.npts), c.fixed ? 5.4f : 5.2f);
  }
  // Sigmas in 10F8.2: "     300" is 3.00 and "      12" 0.12 with two implied
  // decimals; 300 and 12 as free numbers.  "     4.5" is 4.5 either way.
  const std::string s = py1(1, "5.0 0.1 5.2\n10 20 30\n     300     4.5      12\n");
  Diffraction_Pattern a = read(instr5, s, {});
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_FLOAT_EQ(a.sigma(1), 90000.0f);
  EXPECT_FLOAT_EQ(a.sigma(2), 20.25f);
  EXPECT_FLOAT_EQ(a.sigma(3), 144.0f);
  Instr_Layout_Rules fixed;
  fixed.instr5_fixed_layout = true;
  Diffraction_Pattern b = read(instr5, s, fixed);
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_FLOAT_EQ(b.sigma(1), 9.0f);
  EXPECT_FLOAT_EQ(b.sigma(2), 20.25f);
  EXPECT_NEAR(b.sigma(3), 0.0144f, 1e-7f);
}

TEST(InstrLayoutRules, Instr6LinesPointsAndMonitors) {
  // Step 0.05 (360 lines allowed), monitors "    2000" and "     500":
  // f = 4 in F8.0, and 2.000 / 0.500 in F8.3 where monitor 2 < 1 gives f = 1.
  std::string text = "PX7\n" + std::string(16, ' ') + cols("0.050", 8) + "\n" + cols("20.000", 8) + "\n" +
                     cols("2000", 8) + cols("500", 8) + "\n";
  for (int l = 0; l < 3; ++l) {
    for (int k = 0; k < 10; ++k) text += cols("1", 2) + cols("100", 6);
    text += "\n";
  }
  text += cols("0", 2) + cols("-1000", 6) + "\n";
  struct Case {
    int max_lines;
    bool drop;
    int decimals;
    int npts;
    float variance;
  };
  for (const Case c : {Case{0, false, 0, 30, 400.0f}, Case{0, true, 0, 20, 400.0f}, Case{2, false, 0, 20, 400.0f},
                       Case{2, true, 0, 10, 400.0f}, Case{0, false, 3, 30, 100.0f}}) {
    Instr_Layout_Rules r;
    r.instr6_max_lines = c.max_lines;
    r.instr6_drop_last_line = c.drop;
    r.instr6_monitor_decimals = c.decimals;
    Diffraction_Pattern p = read(instr6, text, r);
    ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
    EXPECT_EQ(p.npts, c.npts) << c.max_lines << c.drop;
    EXPECT_FLOAT_EQ(p.sigma(1), c.variance) << c.decimals;
    EXPECT_NEAR(p.x_max, 20.0f + 0.05f * static_cast<float>(c.npts - 1), 1e-4f);
  }
}

TEST(InstrLayoutRules, Instr11RawOrNormalised) {
  // Times 1, 2, 3 and counts 10, 10, 10: mean time 2 gives 20, 10, 6.667.
  const std::string text = "t\nl2\nl3\nl4\n10.0 0.1 10.2\n   1.0      10.0   2.0      10.0   3.0      10.0\n";
  Diffraction_Pattern a = read(instr11, text, {});
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_FLOAT_EQ(a.y(1), 20.0f);
  EXPECT_NEAR(a.y(3), 20.0f / 3.0f, 1e-5f);
  EXPECT_FLOAT_EQ(a.sigma(1), 20.0f);
  Instr_Layout_Rules raw;
  raw.instr11_raw = true;
  Diffraction_Pattern b = read(instr11, text, raw);
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_FLOAT_EQ(b.y(1), 10.0f);
  EXPECT_FLOAT_EQ(b.y(3), 10.0f);
  EXPECT_FLOAT_EQ(b.sigma(3), 10.0f);
  // A zero time stops the normalisation only.
  const std::string zero = "t\nl2\nl3\nl4\n10.0 0.1 10.2\n   1.0      10.0   0.0      10.0   3.0      10.0\n";
  read(instr11, zero, {});
  EXPECT_EQ(msg(), " Zero time in *.DAT");
  Instr_Layout_Rules lines;
  lines.line_messages = true;
  read(instr11, zero, lines);
  EXPECT_EQ(msg(), " ! Zero time at     2point !");
  Diffraction_Pattern c = read(instr11, zero, raw);
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_FLOAT_EQ(c.y(2), 10.0f);
}

TEST(InstrLayoutRules, HeaderMessagesLineByLine) {
  const std::string step6 = std::string(16, ' ') + cols("0.050", 8) + "\n";
  struct Case {
    const Reader* reader;
    std::string text;
    const char* one_message;
    const char* line_message;
  };
  const char* const i3_two = " Error in  Intensity file, check your instr parameter!";
  const char* const i3_one = " Error in Intensity file, check your instr parameter!";
  const char* const i5 = " Error in Intensity file, check your instr parameter!";
  const char* const i6 = " Error in Intensity file, check your instr parameter!";
  const char* const i11 = " Error in  Intensity file, check your instr parameter!";
  const Case cases[] = {
      {&instr3, "", i3_two, "Error reading line 1"},
      {&instr3, "l1\n", i3_two, "Error reading line 2"},
      {&instr3, "l1\nl2\n", i3_two, "Error reading line 3"},
      {&instr3, "l1\nl2\nl3\n", i3_one, "Error reading line 4"},
      {&instr3, "l1\nl2\nl3\n" + px5_line4() + "\n", i3_one, "Error reading line 5"},
      {&instr5, "", i5, "Error reading line 1"},
      {&instr5, "t\nl2\n", i5, "Error reading lines 2 & 3"},
      {&instr5, "t\nl2\nl3\n", i5, "Error reading line 4"},
      {&instr6, "t\n", i6, "Error reading the \"Step\" parameter"},
      {&instr6, "t\n" + step6, i6, "Error reading the \"2Theta_min\" parameter"},
      {&instr6, "t\n" + step6 + "  20.000\n", i6, "Error reading the \"Monitor\" parameter"},
      {&instr11, "t\nl2\n", i11, "Error reading lines 1-4"},
      {&instr11, "t\nl2\nl3\nl4\n", i11, "Error reading the \"2Theta_min step 2Theta_max\" line"},
      // A reversed range: no points, or its own words.
      {&instr11, "t\nl2\nl3\nl4\n12.0 0.1 10.0\n", i11, "! THmin <= THmax !"},
  };
  for (const Case& c : cases) {
    read(*c.reader, c.text, {});
    EXPECT_TRUE(DiffPatt_Error_Flag);
    EXPECT_EQ(msg(), trimmed(c.one_message)) << c.text;
    Instr_Layout_Rules r;
    r.line_messages = true;
    read(*c.reader, c.text, r);
    EXPECT_TRUE(DiffPatt_Error_Flag);
    EXPECT_EQ(msg(), c.line_message) << c.text;
  }
  // INSTR=5 in the fixed layout: THmin = THmax and a one-point range.
  Instr_Layout_Rules fixed;
  fixed.instr5_fixed_layout = fixed.line_messages = true;
  read(instr5, py1(0, "5.0 0.1 5.0\n1 2 3\n"), fixed);
  EXPECT_EQ(msg(), "! THmin <= THmax !");
  read(instr5, py1(0, "5.0 0.1 5.04\n1 2 3\n"), fixed);
  EXPECT_EQ(msg(), "! Problem with THmin, step & THmax !");
  fixed.line_messages = false;
  read(instr5, py1(0, "5.0 0.1 5.0\n1 2 3\n"), fixed);
  EXPECT_EQ(msg(), " Error in Intensity file, Number of points negative or zero!");
}

}  // namespace korv_diffraction_patterns_layout_rules_test
