// The readers format by format: layouts, keywords, counts and variances.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "korv_diffraction_patterns.h"
#include "korv_diffraction_patterns_test_dir.h"
#include "korv_test_files.h"


namespace korv_diffraction_patterns_formats_test {
using namespace korv;

std::string cols(const std::string& s, size_t w) { return std::string(w - std::min(w, s.size()), ' ') + s; }
std::string num(float v, int decimals = 1) {
  char b[40];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}
std::string msg() { return std::string(trimmed(DiffPatt_Error_Message)); }

Diffraction_Pattern read(const std::string& file, const std::string& text, std::optional<std::string> mode,
                         std::string* header = nullptr) {
  test::write_file(file, text);
  Diffraction_Pattern p;
  if (mode) Read_Pattern_File(file, p, std::string_view(*mode), header);
  else Read_Pattern_File(file, p, std::nullopt, header);
  return p;
}

TEST(PatternFormats, XYSigmaPlainHeaderTerminatorAndVariances) {
  std::string f = "Plain title\n! first comment\n# second comment\n";
  for (int i = 0; i < 20; ++i) f += num(10.0f + 0.1f * i * (1 + i % 2), 3) + " " + num(100.0f + i) + " 2.0\n";
  std::string header(200, ' ');
  Diffraction_Pattern p = read("plain.xys", f + "0 0 0\n5 5 5\n", "XYSIGMA", &header);
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_EQ(p.npts, 20);  // the zero line after ten points ends the data
  EXPECT_EQ(trimmed(p.title), "Plain title");
  EXPECT_FALSE(p.constant_step);
  EXPECT_NEAR(p.step, (p.x(20) - p.x(1)) / 19.0f, 1e-5f);
  EXPECT_FLOAT_EQ(p.sigma(1), 4.0f);
  EXPECT_EQ(header.substr(0, 36), std::string("! first comment") + '\0' + "# second comment" + '\0' + "   ");
  EXPECT_EQ(trimmed(p.experiment_kind), "unknown");
  EXPECT_EQ(trimmed(p.scattering_variable), "2theta");
  // A line of zeros among the first ten points is a point.
  std::string g = "t\n";
  for (int i = 1; i <= 12; ++i) g += i == 5 ? "0 0 0\n" : num(static_cast<float>(i)) + " -4\n";
  Diffraction_Pattern q = read("zero5.xys", g, "XYSIGMA");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_EQ(q.npts, 12);
  EXPECT_FLOAT_EQ(q.sigma(1), 4.0f);  // two columns: variance |y|
  // Sigma 0.0005 squared falls below 1e-6: variance 1 (another sigma is larger).
  Diffraction_Pattern s = read("small.xys", "t\n1 10 0.0005\n2 10 3\n3 10 3\n", "XYSIGMA");
  EXPECT_FLOAT_EQ(s.sigma(1), 1.0f);
  EXPECT_FLOAT_EQ(s.sigma(2), 9.0f);
  Diffraction_Pattern t = read("tof.xys", "t\n! Scattering variable: TOF\n200 1 1\n300 2 1\n", "XYSIGMA");
  EXPECT_EQ(trimmed(t.scattering_variable), "TOF");
}

TEST(PatternFormats, XYDataMultipliersInterpolationAndTemperature) {
  const std::string head = "XYDATA\nTITLE xy data\nCOND: c\nFILE: f\n";
  std::string pts;
  for (int i = 0; i < 12; ++i) pts += num(10.0f + 0.1f * i, 2) + " " + num(50.0f + i) + " 2.0 7.0\n";
  Diffraction_Pattern p = read("mul.xys", head + "TEMP   300.5\nINTER 1.0 2.0 0 0.0\n" + pts, "XYSIGMA");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_EQ(trimmed(p.title), "xy data");
  EXPECT_FLOAT_EQ(p.y(3), 2.0f * 52.0f);
  EXPECT_FLOAT_EQ(p.ycalc(3), 14.0f);
  EXPECT_FLOAT_EQ(p.sigma(3), 16.0f);  // (2 x 2)^2
  EXPECT_FLOAT_EQ(p.t_sample, 300.5f);
  EXPECT_FLOAT_EQ(p.t_set, 300.5f);
  EXPECT_FALSE(p.constant_step);
  Diffraction_Pattern q = read("temp.xys", head + "TEMP  warm\nINTER 1.0 1.0 0 0.0\n" + pts, "XYSIGMA");
  EXPECT_EQ(q.t_sample, 0.0f);
  // The INTER items are separated by blanks: a comma makes the line unreadable.
  for (const char* inter : {"INTER 1.0,2.0 0 0.0", "INTER 1.0 2.0, 0 0.0", "INTER,1.0 2.0 0 0.0"}) {
    read("comma-inter.xys", head + "TEMP 0\n" + inter + "\n" + pts, "XYSIGMA");
    EXPECT_TRUE(DiffPatt_Error_Flag) << inter;
    EXPECT_EQ(msg(), " Error reading") << inter;
  }
  // Twenty uneven points 10.00 .. 10.97 on a straight line y = 100 + 10 (x - 10),
  // re-sampled at 0.05: int(0.97/0.05 + 1.05) = 20 points, the line kept.
  const float xs[] = {10.0f,  10.04f, 10.13f, 10.15f, 10.2f,  10.31f, 10.33f, 10.4f,  10.46f, 10.52f,
                      10.6f,  10.64f, 10.71f, 10.77f, 10.8f,  10.84f, 10.9f,  10.93f, 10.95f, 10.97f};
  std::string u;
  for (float x : xs) u += num(x, 2) + " " + num(100.0f + 10.0f * (x - 10.0f), 3) + " 1.0\n";
  Diffraction_Pattern r = read("inter.xys", head + "TEMP 0\nINTER 1.0 1.0 1 0.05\n" + u, "XYSIGMA");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  ASSERT_EQ(r.npts, 20);
  EXPECT_TRUE(r.constant_step);
  EXPECT_FLOAT_EQ(r.step, 0.05f);
  EXPECT_NEAR(r.x_max, 10.95f, 1e-5f);
  for (int i = 1; i <= 20; ++i) {
    EXPECT_NEAR(r.x(i), 10.0f + 0.05f * (i - 1), 1e-5f);
    EXPECT_NEAR(r.y(i), 100.0f + 10.0f * (r.x(i) - 10.0f), 2e-3f);
    EXPECT_NEAR(r.sigma(i), 1.0f, 1e-4f);
  }
}

// Data lines the free-format reader refuses: an item that is no number, a
// line of one item, and a comma in or after one of the four numbers (only
// blanks and tabs separate them); each stops the reading with the data-line
// message.
TEST(PatternFormats, XYSigmaUnreadableDataLines) {
  const struct {
    const char* file;
    const char* line;
  } cases[] = {{"word.xys", "2 abc 1"}, {"dots.xys", "2 10 1.2.3"}, {"one.xys", "2"},
               {"commas.xys", "2,10,1"},  {"comma-blank.xys", "2, 10 1"}, {"comma-end.xys", "2 10 1 5,"},
               {"comma-first.xys", "2 ,10 1"}};
  for (const auto& c : cases) {
    read(c.file, std::string("t\n1 10 1\n") + c.line + "\n3 10 1\n", "XYSIGMA");
    EXPECT_TRUE(DiffPatt_Error_Flag) << c.file;
    EXPECT_EQ(msg(), " Error reading X,Y, Sigma Ycalc in profile DATA file") << c.file;
  }
  // A file of comma-separated points: its first line ends the header, and is
  // then refused as a data line.
  std::string csv = "t\n";
  for (int i = 0; i < 12; ++i) csv += std::to_string(10 + i) + ".00,100.0,3.00\n";
  read("all-commas.xys", csv, "XYSIGMA");
  EXPECT_TRUE(DiffPatt_Error_Flag);
  EXPECT_EQ(msg(), " Error reading X,Y, Sigma Ycalc in profile DATA file");
  // Items after the fourth are not read.
  Diffraction_Pattern p = read("fifth.xys", "t\n1 10 1 0 x,y\n2 10 1 0 7,8\n", "XYSIGMA");
  EXPECT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_EQ(p.npts, 2);
  // A sign opens the next number of a line whose columns ran together, and a
  // tab separates like a blank.
  Diffraction_Pattern q = read("signs.xys", "t\n1.0 10.0 1.0\n2.0-5.0 3.0\n3.0\t7.0\t2.0\n", "XYSIGMA");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  ASSERT_EQ(q.npts, 3);
  EXPECT_FLOAT_EQ(q.x(2), 2.0f);
  EXPECT_FLOAT_EQ(q.y(2), -5.0f);
  EXPECT_FLOAT_EQ(q.sigma(2), 9.0f);
  EXPECT_FLOAT_EQ(q.y(3), 7.0f);
  EXPECT_FLOAT_EQ(q.sigma(3), 4.0f);
}

// The mean step is summed in single precision: the spacings 2^24, 1 and 1
// add up to 2^24 (each 2^24 + 1 rounds back to 2^24), and 2^24/3 rounds to
// 5592405.5 (a double sum would give 16777218/3 = 5592406).
TEST(PatternFormats, XYSigmaMeanStepInSinglePrecision) {
  Diffraction_Pattern p = read("wide.xys", "t\n-16777216 10 1\n0 10 1\n1 10 1\n2 10 1\n", "XYSIGMA");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  ASSERT_EQ(p.npts, 4);
  EXPECT_EQ(p.step, 5592405.5f);
}

TEST(PatternFormats, PairDistributionFile) {
  std::string f = "# pdf\n";
  for (int i = 2; i <= 10; ++i) f += "# line " + std::to_string(i) + "\n";
  f += "# title= nickel G(r)\n#L r(A) G(r) dr dG\n";
  for (int i = 1; i <= 15; ++i) f += num(0.1f * i, 2) + " " + num(2.0f * i) + " 99 0.5\n";
  std::string header(400, ' ');
  Diffraction_Pattern p = read("nickel.gr", f, "XYSIGMA", &header);
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_EQ(p.npts, 15);
  EXPECT_EQ(trimmed(p.title), "nickel G(r)");
  EXPECT_EQ(trimmed(p.x_legend), "Distance R(Angstroms)");
  EXPECT_EQ(trimmed(p.y_legend), "G(R)x1000");
  EXPECT_EQ(trimmed(p.scattering_variable), "Distance");
  // The legends keep the rest of their line, leading blanks too.
  Diffraction_Pattern lq = read("legends.xys", "t\nLegend_X  2theta\nLegend_Y counts\n1 10 1\n2 20 1\n", "XYSIGMA");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  const auto kept = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1); };
  EXPECT_EQ(kept(lq.x_legend), "  2theta");
  EXPECT_EQ(kept(lq.y_legend), " counts");
  EXPECT_FLOAT_EQ(p.sigma(4), 0.25f);  // fourth column, squared; the third ignored
  EXPECT_TRUE(trimmed(p.experiment_kind).empty());
  EXPECT_EQ(std::count(header.begin(), header.end(), '\0'), 12);
  // Upper-case GR is the plain layout.
  Diffraction_Pattern q = read("nickel.GR", "title\n1 2 3\n2 3 4\n", "XYSIGMA");
  EXPECT_EQ(trimmed(q.experiment_kind), "unknown");
  // A file named ".gr" ends in ".gr": the pair-distribution layout.
  Diffraction_Pattern d = read(".gr", f, "XYSIGMA");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_EQ(d.npts, 15);
  EXPECT_EQ(trimmed(d.x_legend), "Distance R(Angstroms)");
  EXPECT_TRUE(trimmed(d.experiment_kind).empty());
}

TEST(PatternFormats, IsisBanksFactorsRalfAndEarlyEnd) {
  std::string f = "ISIS two banks\nfac_y 1\n";
  f += "BANK 1\n";
  for (int i = 1; i <= 100; ++i) f += num(1000.0f + 10.0f * i) + " " + num(static_cast<float>(i)) + " 2\n";
  f += "BANK 2\n";
  for (int i = 1; i <= 80; ++i) f += num(2000.0f + 5.0f * i) + (i == 2 ? " 3 1\n" : " 3 0.0001\n");
  test::write_file("two.isis", f);
  Array1<Diffraction_Pattern> banks(7);
  int count = 7;
  Read_Pattern_File_Multi("two.isis", banks, count, "isis");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  ASSERT_EQ(count, 2);
  EXPECT_EQ(banks(1).npts, 100);
  EXPECT_EQ(banks(2).npts, 80);
  EXPECT_EQ(trimmed(banks(2).title), "ISIS two banks");
  EXPECT_FLOAT_EQ(banks(1).sigma(5), 4.0f);
  EXPECT_FLOAT_EQ(banks(2).sigma(1), 1.0f);  // (0.0001)^2 below 0.1: the factor (1)
  for (int i = 1; i <= 7; ++i) {
    EXPECT_EQ(trimmed(banks(i).instrument), " 14  - isis");
    EXPECT_EQ(trimmed(banks(i).x_legend), "TOF (micro-seconds)");
    EXPECT_EQ(trimmed(banks(i).file_name), "two.isis");
  }
  // Without fac_y: intensities x 1000, variances x 10^6.
  test::write_file("one.isis", "t\nBANK 1\n 1000 2 0.5\n 1010 3 0.5\n");
  count = 7;
  Read_Pattern_File_Multi("one.isis", banks, count, "ISIS");
  EXPECT_FLOAT_EQ(banks(1).y(2), 3000.0f);
  EXPECT_FLOAT_EQ(banks(1).sigma(2), 250000.0f);
  // RALF histograms: edges 1000, 1010, 1030 with 5, 6, 7 give 0.5 and 0.3.
  test::write_file("ralf.isis", "t\nfac_y 1\nBANK 1 RALF\n 1000 5 1\n 1010 6 1\n 1030 7 1\n");
  count = 7;
  Read_Pattern_File_Multi("ralf.isis", banks, count, "ISIS");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  ASSERT_EQ(banks(1).npts, 2);
  EXPECT_FLOAT_EQ(banks(1).y(1), 0.5f);
  EXPECT_FLOAT_EQ(banks(1).y(2), 0.3f);
  EXPECT_FLOAT_EQ(banks(1).x_max, 1010.0f);
  // Decreasing RALF edges are divided by their negative widths; the header
  // passes see 120 characters, so a RALF beyond them is no RALF bank.
  const std::string pad(118, ' ');
  const struct {
    const char* name;
    std::string text;
    int npts;
    std::vector<float> y;
    const char* title;
  } ralf_cases[] = {
      {"decreasing edges", "t\nfac_y 1\nBANK 1 RALF\n 1030 5 1\n 1010 6 1\n 1000 7 1\n", 2, {-0.25f, -0.6f}, "t"},
      {"RALF beyond column 120", "t\nfac_y 1\nBANK 1" + pad + "RALF\n 1000 5 1\n 1010 6 1\n 1030 7 1\n", 3,
       {5.0f, 6.0f, 7.0f}, "t"},
      {"title cut at 120", std::string(125, 'a') + "\nfac_y 1\nBANK 1\n 1000 5 1\n 1010 6 1\n", 2, {5.0f, 6.0f},
       nullptr},
  };
  for (const auto& c : ralf_cases) {
    SCOPED_TRACE(c.name);
    test::write_file("ralf2.isis", c.text);
    count = 7;
    Read_Pattern_File_Multi("ralf2.isis", banks, count, "ISIS");
    ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
    ASSERT_EQ(banks(1).npts, c.npts);
    for (int j = 1; j <= c.npts; ++j) EXPECT_FLOAT_EQ(banks(1).y(j), c.y[static_cast<size_t>(j - 1)]);
    EXPECT_EQ(trimmed(banks(1).title), c.title ? std::string(c.title) : std::string(120, 'a'));
  }
  // Two equal edges would divide by zero: refused.
  test::write_file("ralf0.isis", "t\nfac_y 1\nBANK 1 RALF\n 1000 5 1\n 1000 6 1\n 1030 7 1\n");
  count = 7;
  Read_Pattern_File_Multi("ralf0.isis", banks, count, "ISIS");
  EXPECT_EQ(msg(), " Error reading an ISIS profile DATA file: two equal RALF bin edges (width 0)");
  // A line of zeros before the next BANK line ends bank 1; bank 2 is still read whole.
  test::write_file("zero.isis", "t\nfac_y 1\nBANK 1\n 10 1 1\n 20 2 1\n 0 0 0\n 30 3 1\nBANK 2\n 40 4 1\n 50 5 1\n");
  count = 7;
  Read_Pattern_File_Multi("zero.isis", banks, count, "ISIS");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_EQ(banks(1).npts, 2);
  ASSERT_EQ(banks(2).npts, 2);
  EXPECT_FLOAT_EQ(banks(2).x(1), 40.0f);
  // An indented BANK line is counted by the scan but is no BANK line after it:
  // the data pass meets it as a data line, the header pass finds no bank.
  const struct {
    const char* file;
    const char* text;
    const char* message;
  } indented[] = {
      {"indent2.isis", "t\nfac_y 1\nBANK 1\n 10 1 1\n 20 2 1\n   BANK 2\n 30 3 1\n 40 4 1\n",
       " Error reading an ISIS profile DATA file"},
      {"indent.isis", "t\nfac_y 1\n  BANK 1\n 10 1 1\n 20 2 1\n   BANK 2\n 30 3 1\n 40 4 1\n",
       " Error in Intensity file, no BANK line in the ISIS file !"},
  };
  for (const auto& c : indented) {
    test::write_file(c.file, c.text);
    count = 7;
    Read_Pattern_File_Multi(c.file, banks, count, "ISIS");
    EXPECT_TRUE(DiffPatt_Error_Flag) << c.file;
    EXPECT_EQ(msg(), c.message) << c.file;
  }
  // Fewer records than banks: refused.
  count = 1;
  Read_Pattern_File_Multi("two.isis", banks, count, "ISIS");
  EXPECT_EQ(msg(), " Error in Intensity file, wrong number of patterns !");
  EXPECT_EQ(count, 1);
}

TEST(PatternFormats, CifPowderBlock) {
  const std::string head =
      "data_fixture\n_pd_block_id  fixture|block\n_diffrn_radiation_probe   neutron\n"
      "_pd_proc_number_of_points   3\n\nloop_\n_pd_proc_point_id\n_pd_proc_2theta_corrected\n"
      "_pd_proc_intensity_total\n_pd_calc_intensity_total\n_pd_proc_intensity_bkg_calc\n\n";
  const std::string rows = "1 10.000 1234(35) 1200.5 300.1\n2 10.050 1000(20) 1010.0 300.0\n3 10.100 900 905.0 299.0\n";
  Diffraction_Pattern p = read("p.cif", head + rows, "CIF");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  ASSERT_EQ(p.npts, 3);
  EXPECT_FLOAT_EQ(p.x(1), 10.0f);
  EXPECT_FLOAT_EQ(p.y(1), 1234.0f);
  EXPECT_FLOAT_EQ(p.sigma(1), 35.0f);
  EXPECT_FLOAT_EQ(p.ycalc(1), 1200.5f);
  EXPECT_FLOAT_EQ(p.background(1), 300.1f);
  EXPECT_EQ(trimmed(p.experiment_kind), "neutron");
  EXPECT_EQ(trimmed(p.scattering_variable), "2theta");
  EXPECT_EQ(trimmed(p.instrument), "  XY  - CIF");
  EXPECT_FLOAT_EQ(p.scale, 1.0f);
  EXPECT_NEAR(p.step, 0.05f, 1e-5f);
  // chi2 = ((1234 - 1200.5)/35)^2 + ((1000 - 1010)/20)^2, over 3 points (the third has no sigma).
  const double chi = (std::pow(33.5 / 35.0, 2) + std::pow(10.0 / 20.0, 2)) / 3.0;
  const std::string t(trimmed(p.title));
  const size_t at = t.find("  Chi2(free) = ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(t.substr(0, at), "  fixture|block ");  // columns 13 on of the block line, then one blank
  EXPECT_NEAR(std::stod(t.substr(at + 15)), chi, 1e-4);
  // Fewer rows than announced, and a column past the sixth: refused.
  read("short.cif", head + "1 10.000 1234(35) 1200.5 300.1\n\n\n", "CIF");
  EXPECT_TRUE(DiffPatt_Error_Flag);
  std::string wide = "data_w\n_pd_proc_number_of_points 1\n\nloop_\n_a\n_b\n_c\n_d\n_e\n_f\n"
                     "_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n\n1 2 3 4 5 6 7 8\n";
  read("wide.cif", wide, "CIF");
  EXPECT_EQ(msg(), " Error: a pattern column of the CIF loop lies beyond the sixth, check your CIF file!");
  read("few.cif", "data_x\n", "CIF");
  EXPECT_EQ(msg(), " Number of lines too small to hold a diffraction pattern, check your CIF file!");
}

TEST(PatternFormats, NlsCountsAndEveryPointRead) {
  // 10.0 0.03 10.1: 0.1/0.03 + 1.5 = 4.83, four points.
  std::string f = "NLS title\n! comment\n10.0 0.03 10.1\n" + cols("1.", 8) + cols("2.", 8) + cols("3.", 8) +
                  cols("4.", 8) + "\n" + cols("0.", 8) + cols("3.", 8) + cols("0.", 8) + cols("1.", 8) + "\n";
  Diffraction_Pattern p = read("four.nls", f, "NLS");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  ASSERT_EQ(p.npts, 4);
  EXPECT_FLOAT_EQ(p.sigma(1), 0.0f);  // sigma 0 at point 1: variance 0
  EXPECT_FLOAT_EQ(p.sigma(2), 9.0f);
  EXPECT_FLOAT_EQ(p.sigma(3), 1.0f);  // elsewhere: variance 1
  EXPECT_FLOAT_EQ(p.y(4), 4.0f);
  // 25 points: three pairs of lines; the last five are read too.
  std::string g = "t\n1 1 25\n";
  for (int e = 0; e < 25; e += 10) {
    std::string a, b;
    for (int k = 1; k <= std::min(10, 25 - e); ++k) {
      a += cols(std::to_string(e + k) + ".", 8);
      b += cols("2.", 8);
    }
    g += a + "\n" + b + "\n";
  }
  Diffraction_Pattern q = read("all.nls", g, "NLS");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  ASSERT_EQ(q.npts, 25);
  for (int i = 1; i <= 25; ++i) EXPECT_FLOAT_EQ(q.y(i), static_cast<float>(i));
  EXPECT_FLOAT_EQ(q.sigma(25), 4.0f);
  EXPECT_EQ(trimmed(q.experiment_kind), "xrays_cw");
}

TEST(PatternFormats, OldPx3AndNeutronLayouts) {
  // Old PX3: 10.0 0.05 159.95 gives 3000 points.
  std::string f = "10.0 0.05 159.95\n";
  for (int l = 0; l < 300; ++l) {
    for (int k = 0; k < 10; ++k) f += (l == 0 && k == 1) ? cols("4", 2) + cols("-100", 6) : cols("", 2) + cols("50", 6);
    f += "\n";
  }
  Diffraction_Pattern p = read("old.px3", f, "px3old");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  ASSERT_EQ(p.npts, 3000);
  EXPECT_NEAR(p.x(3000), 10.0f + 2999 * 0.05f, 1e-3f);
  EXPECT_FLOAT_EQ(p.sigma(1), 50.0f);  // blank count: 1
  EXPECT_FLOAT_EQ(p.sigma(2), 25.0f);  // |-100| / 4
  EXPECT_EQ(trimmed(p.title), " No title: data format -> old PX3");
  EXPECT_EQ(trimmed(p.instrument), "  1  - px3old");
  read("down.px3", "20 0.05 10\n", "OLDPX3");
  EXPECT_EQ(msg(), " Error in Intensity file, Number of points negative or zero!");

  // INSTR=3: title from lines 2 and 3, fixed columns of line 4, cells.
  std::string l4 = cols("5000.", 13) + std::string(10, ' ') + cols("10.000", 8) + std::string(45, ' ') +
                   cols("0.100", 9) + cols("1.500", 9) + cols("0", 9) + cols("2.000", 9);
  std::string i3 = "line one\nPX5 sample\n  run 7\n" + l4 + "\n   3\n" + cols("3", 2) + cols("300", 8) + cols("0", 2) +
                   cols("40", 8) + cols("2", 2) + cols("-8", 8) + "\n 0\n";
  Diffraction_Pattern q = read("i3.dat", i3, "PX5");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_EQ(trimmed(q.title), "PX5 sample   run 7");
  EXPECT_FLOAT_EQ(q.monitor, 5000.0f);
  EXPECT_FLOAT_EQ(q.x_min, 10.0f);
  EXPECT_FLOAT_EQ(q.step, 0.1f);
  EXPECT_FLOAT_EQ(q.t_set, 1.5f);
  EXPECT_FLOAT_EQ(q.t_sample, 2.0f);
  EXPECT_FLOAT_EQ(q.sigma(1), 100.0f);
  EXPECT_FLOAT_EQ(q.sigma(2), 40.0f);
  EXPECT_FLOAT_EQ(q.sigma(3), 4.0f);
  EXPECT_NEAR(q.x_max, 10.2f, 1e-5f);

  // INSTR=5: monitors 2000 and 1000 double the variance; given deviations squared.
  const std::string i5 = "PY1 title\nl2\nl3\n  ! comment\n3 10.0 12.0 0 2000 1000\n5.0 0.1 5.2\n 10 20 30\n";
  Diffraction_Pattern r = read("i5.dat", i5, "PY1");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_FLOAT_EQ(r.sigma(2), 40.0f);
  EXPECT_FLOAT_EQ(r.monitor, 2000.0f);
  const std::string i5s = "PY1 title\nl2\nl3\n3 10.0 12.0 1 2000 1000\n5.0 0.1 5.2\n 10 20 30\n 0.0005 3 4\n";
  Diffraction_Pattern s = read("i5s.dat", i5s, "PY1");
  EXPECT_FLOAT_EQ(s.sigma(1), 1.0f);
  EXPECT_FLOAT_EQ(s.sigma(3), 16.0f);

  // INSTR=6: ten pairs a line up to the -1000 marker; monitor factor 2.
  std::string i6 = "PX7 title\n" + std::string(16, ' ') + cols("0.050", 8) + "\n" + cols("20.000", 8) + "\n" +
                   cols("2000.", 8) + cols("1000.", 8) + "\n";
  for (int l = 0; l < 2; ++l) {
    for (int k = 0; k < 10; ++k) i6 += cols(k == 0 ? "4" : "1", 2) + cols("100", 6);
    i6 += "\n";
  }
  i6 += cols("1", 2) + cols("-1000", 6) + "\n";
  Diffraction_Pattern t = read("i6.dat", i6, "PX7");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  ASSERT_EQ(t.npts, 20);
  EXPECT_FLOAT_EQ(t.sigma(1), 100.0f * 2.0f / 4.0f);
  EXPECT_FLOAT_EQ(t.sigma(2), 200.0f);
  EXPECT_NEAR(t.x_max, 20.0f + 19 * 0.05f, 1e-4f);
  // Without a marker the reading stops after round(18/step) lines: 360 lines, 3600 points at 0.05.
  std::string full = "PX7 title\n" + std::string(16, ' ') + cols("0.050", 8) + "\n" + cols("20.000", 8) + "\n" +
                     cols("1000.", 8) + cols("1000.", 8) + "\n";
  for (int l = 0; l < 365; ++l) {
    for (int k = 0; k < 10; ++k) full += cols("1", 2) + cols(std::to_string(l + 1), 6);
    full += "\n";
  }
  Diffraction_Pattern u = read("full.dat", full, "PY2");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_EQ(u.npts, 3600);
  EXPECT_FLOAT_EQ(u.y(3600), 360.0f);
  // A file that ends before its end line and before its last allowed line
  // gives the read failure's message.
  std::string cut = i6.substr(0, i6.rfind(cols("1", 2) + cols("-1000", 6)));
  read("cut.dat", cut, "PX7");
  EXPECT_TRUE(DiffPatt_Error_Flag);
  EXPECT_EQ(msg(), " Error in Intensity file, check your instr parameter!");
  // A step below 1.8e-5 makes room for more than ten million points (12
  // million at 1.5e-5); a short file is read all the same.  A step whose
  // room passes an int count is refused.
  const std::string body = i6.substr(i6.find('\n', i6.find('\n', i6.find('\n') + 1) + 1));
  const struct {
    const char* step;
    bool read;
  } steps[] = {{"0.000015", true}, {"  1.E-09", false}};
  for (const auto& c : steps) {
    SCOPED_TRACE(c.step);
    Diffraction_Pattern v = read("fine6.dat", "PX7 title\n" + std::string(16, ' ') + c.step + "\n" + cols("20.000", 8) + body, "PX7");
    if (!c.read) {
      EXPECT_EQ(msg(), " Error in Intensity file, more points than a pattern can hold (2147483646)!");
      continue;
    }
    ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
    ASSERT_EQ(v.npts, 20);
    EXPECT_FLOAT_EQ(v.step, 1.5e-5f);
    EXPECT_NEAR(v.x_max, 20.0f + 19 * 1.5e-5f, 1e-5f);
    EXPECT_FLOAT_EQ(v.y(20), 100.0f);
  }
}

TEST(PatternFormats, PanalyticalCsvUdfJcp) {
  const std::string csv =
      "[Measurement conditions]\nTitle 1,first title\nK-Alpha1 wavelength,1.54060\n"
      "K-Alpha2 wavelength,1.54443\nRatio K-Alpha2/K-Alpha1,0.5\nData angle range,5.000,5.300\n"
      "Scan step size,0.1\nNo. of points,3\n[Scan points]\nAngle,Intensity\n5.00,10\n5.13,20\n5.30,30\n";
  Diffraction_Pattern p = read("scan.csv", csv, "PANALYTICAL");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_EQ(trimmed(p.title), ",first title");  // column 8 kept
  EXPECT_FLOAT_EQ(p.x(2), 5.13f);                // x as in the file
  EXPECT_FLOAT_EQ(p.x_max, 5.3f);
  EXPECT_FLOAT_EQ(p.conv(2), 1.54443f);
  EXPECT_FALSE(p.constant_step);
  EXPECT_EQ(trimmed(p.instrument), " 13  - PANALYTICAL");
  // A file named ".csv" has the extension .CSV.
  std::filesystem::create_directories("hid");
  Diffraction_Pattern h = read("hid/.csv", csv, "PANALYTICAL");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  ASSERT_EQ(h.npts, 3);
  EXPECT_FLOAT_EQ(h.x(2), 5.13f);
  EXPECT_FLOAT_EQ(h.y(3), 30.0f);
  // x is read before the first comma and y after it; a point whose y cannot
  // be read ends the points there, without an error.
  std::string cut = csv.substr(0, csv.find("5.00,10"));
  cut += "5.00 7, 10\n5.13,20\n5.20,n/a\n5.30,30\n";
  Diffraction_Pattern pc = read("cut.csv", cut, "PANALYTICAL");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  ASSERT_EQ(pc.npts, 2);
  EXPECT_FLOAT_EQ(pc.x(1), 5.0f);
  EXPECT_FLOAT_EQ(pc.y(1), 10.0f);
  EXPECT_FLOAT_EQ(pc.sigma(2), 20.0f);
  EXPECT_FLOAT_EQ(pc.y_max, 20.0f);
  EXPECT_FLOAT_EQ(pc.x_max, 5.3f);  // the header's range stays

  // UDF: 10 to 20 by 0.02 gives 501 points, 62 full lines of eight and one of five.
  std::string udf = "SampleIdent,x ,/\nLabdaAlpha1,ignoredxx 1.54060,/\nDataAngleRange,  10.0000,  20.0000,/\n"
                    "ScanStepSize,    0.020,/\nRawScan\n";
  for (int i = 1; i <= 501; ++i) {
    udf += cols(std::to_string(i), 8) + (i == 501 ? "/" : ",");
    if (i % 8 == 0 || i == 501) udf += "\n";
  }
  Diffraction_Pattern q = read("big.udf", udf, "PANALYTICAL");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  ASSERT_EQ(q.npts, 501);
  EXPECT_FLOAT_EQ(q.y(501), 501.0f);
  EXPECT_FLOAT_EQ(q.conv(1), 1.5406f);  // value taken from column 23
  EXPECT_TRUE(q.constant_step);
  EXPECT_NEAR(q.x(501), 20.0f, 1e-3f);

  // JCP: 12 points on three lines of five.
  std::string jcp = "JCP title\n## FIRSTX= 10.0\n## LASTX= 10.55\n## DELTAX= 0.05\n## NPOINTS= 12\n"
                    "## XYDATA= X++<Y..Y>\n";
  for (int j = 0; j < 3; ++j) {
    jcp += cols(num(10.0f + 0.25f * j, 3), 9) + " ";
    for (int k = 0; k < 5; ++k) jcp += cols(num(static_cast<float>(5 * j + k + 1), 3), 11);
    jcp += "\n";
  }
  jcp += "## END=\n";
  Diffraction_Pattern r = read("s.jcp", jcp, "PANALYTICAL");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  ASSERT_EQ(r.npts, 12);
  EXPECT_FLOAT_EQ(r.y(12), 12.0f);
  EXPECT_NEAR(r.x(9), 10.4f, 1e-5f);
  EXPECT_FLOAT_EQ(r.x_max, 10.55f);
}

// Counts of 0 give a pattern of no point (a JCP block of 0 is still one
// line: an end line in its place leaves the file without one); counts
// below 0 and an end line before the data are refused.
TEST(PatternFormats, PanalyticalCsvJcpHeadCounts) {
  const std::string line = "    10000       1234       1234       1234       1234       1234\n";
  const std::string csv = "Data angle range,10.02,10.04\nScan step size,0.02\n";
  const struct {
    const char* name;
    std::string text;
    bool refused;
  } cases[] = {
      {"z.jcp", "t\n## NPOINTS= 0\n## XYDATA= X++<Y..Y>\n" + line + "## END=\n", false},
      {"n.jcp", "t\n## NPOINTS= 0\n## XYDATA= X++<Y..Y>\n## END=\n", true},
      {"m.jcp", "t\n## NPOINTS= -5\n## XYDATA= X++<Y..Y>\n" + line + "## END=\n", true},
      {"e.jcp", "t\n## END=\n", true},
      {"z.csv", csv + "No. of points,0\n[Scan points]\nAngle,Intensity\n", false},
      {"m.csv", csv + "No. of points,-2\n[Scan points]\nAngle,Intensity\n10.02,1\n", true},
  };
  for (const auto& c : cases) {
    Diffraction_Pattern p = read(c.name, c.text, "PANALYTICAL");
    EXPECT_EQ(DiffPatt_Error_Flag, c.refused) << c.name << msg();
    if (!c.refused) {
      EXPECT_EQ(p.npts, 0) << c.name;
    }
  }
}

TEST(PatternFormats, GsasLayoutsAndBanks) {
  // ALT with CONST bins: abscissae and BCOEF1, BCOEF2 all in 1/32 microseconds.
  std::string alt = "t\nBANK 1 2 1 CONST 3200 64 0 0 ALT\n" + cols("3200", 8) + cols("10", 7) + cols("3", 5) +
                    cols("3264", 8) + cols("20", 7) + cols("4", 5) + "\n";
  Diffraction_Pattern a = read("alt.gsa", alt, "GSASTOF");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_FLOAT_EQ(a.x_min, 100.0f);
  EXPECT_FLOAT_EQ(a.step, 2.0f);
  EXPECT_FLOAT_EQ(a.x(2), 102.0f);
  EXPECT_FLOAT_EQ(a.x_max, 102.0f);
  EXPECT_FLOAT_EQ(a.sigma(2), 16.0f);
  // The same records with implied decimals: F7.4 and F5.4.
  {
    const std::string digits = "t\nBANK 1 1 1 CONST 3200 64 0 0 ALT\n" + cols("3200", 8) + cols("123456", 7) +
                               cols("1000", 5) + "\n";
    for (bool implied : {false, true}) {
      test::write_file("alt_digits.gsa", digits);
      Diffraction_Pattern g;
      ASSERT_EQ(io::open_unit(41, "alt_digits.gsa", {io::FileStatus::Old, io::FileAction::Read}), io::io_ok);
      Read_GSAS_Pattern(41, g, std::string_view("TOF "), implied);
      io::close_unit(41);
      ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
      EXPECT_FLOAT_EQ(g.y(1), implied ? 12.3456f : 123456.0f);
      EXPECT_FLOAT_EQ(g.sigma(1), implied ? 0.01f : 1.0e6f);  // the variance of 0.1 or 1000
    }
  }
  // A bank selector TOF2 reads bank 2; STD with a selector: ten 8-column intensities.
  std::string two = "t\nBANK 1 2 1 CONST 1000 5 0 0 STD\n" + cols("1", 8) + cols("2", 8) +
                    "\nBANK 2 3 1 CONST 1000 5 0 0 STD\n" + cols("7", 8) + cols("8", 8) + cols("9", 8) + "\n";
  Diffraction_Pattern b = read("two.gsa", two, "gsastof2");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  ASSERT_EQ(b.npts, 3);
  EXPECT_FLOAT_EQ(b.x_min, 1000.0f);  // no division with a selector
  EXPECT_FLOAT_EQ(b.step, 5.0f);
  EXPECT_FLOAT_EQ(b.y(3), 9.0f);
  EXPECT_FLOAT_EQ(b.sigma(3), 9.0f);
  EXPECT_EQ(trimmed(b.instrument), " 12  - gsastof2");
  // ESD pair (400, 20): variance 400.
  std::string esd = "t\nBANK 1 1 1 CONST 1000 5 0 0 ESD\n" + cols("400.", 8) + cols("20.", 8) + "\n";
  Diffraction_Pattern c = read("esd.gsa", esd, "GSAS");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_FLOAT_EQ(c.y(1), 400.0f);
  EXPECT_FLOAT_EQ(c.sigma(1), 400.0f);
}

TEST(PatternFormats, UxdSeparatedColumnsAndCapacity) {
  const std::string head = "_START=10\n_STEPSIZE=0.05\n_WL1=1.5406\n_COUNTS\n";
  // Lines ending with their separator, and a line of more fields than the
  // first, are read whole.
  for (const std::string& data : {std::string("1;2;3\n4;5\n"), std::string("1\t2\t3\n4\t5\n"), std::string("1,2,3\n4,5\n"),
                                  std::string("1;2;\n3;4;5;\n"), std::string("1,2\n3,4,5\n")}) {
    Diffraction_Pattern p = read("sep.uxd", head + data, "SOCABIM");
    ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
    ASSERT_EQ(p.npts, 5);
    for (int i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(p.y(i), static_cast<float>(i));
    EXPECT_FLOAT_EQ(p.conv(1), 1.5406f);
    EXPECT_NEAR(p.x_max, 10.2f, 1e-5f);
  }
  // Keys are case-sensitive and start in column 1: a lower-case step size is ignored.
  Diffraction_Pattern q = read("lower.uxd", "_START=10\n_STEPSIZE=0.05\n_stepsize=0.5\n _STEPSIZE=0.7\n_COUNTS\n 1 2\n",
                               "SOCABIM");
  EXPECT_FLOAT_EQ(q.step, 0.05f);
}

// Records that stay consistent where a division by the number of spacings,
// a fixed line length or a missing value would have spoilt them.
TEST(PatternFormats, SinglePointsLongLinesAndShortLists) {
  // A one-point ISIS bank has no spacing: step 0, not 0/0; a bank without points is refused.
  test::write_file("single.isis", "t\nfac_y 1\nBANK 1\n 1000 5 1\nBANK 2\n 10 1 1\n 20 2 1\n");
  Array1<Diffraction_Pattern> banks(2);
  int count = 2;
  Read_Pattern_File_Multi("single.isis", banks, count, "ISIS");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_EQ(banks(1).npts, 1);
  EXPECT_EQ(banks(1).step, 0.0f);
  EXPECT_FLOAT_EQ(banks(2).step, 10.0f);
  test::write_file("empty.isis", "t\nfac_y 1\nBANK 1\n 0 0 0\nBANK 2\n 10 1 1\n");
  count = 2;
  Read_Pattern_File_Multi("empty.isis", banks, count, "ISIS");
  EXPECT_EQ(msg(), " Error in Intensity file, a BANK of the ISIS file holds no point !");

  // One-point CIF: step 0.
  const std::string cif = "data_one\n_pd_block_id one\n_pd_proc_number_of_points 1\n\n\nloop_\n"
                          "_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n\n12.5 100(10)\n";
  Diffraction_Pattern c = read("one.cif", cif, "CIF");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_EQ(c.step, 0.0f);
  EXPECT_FLOAT_EQ(c.x_max, 12.5f);

  // XRDML counts on one line of more than 256000 characters are all read.
  std::string counts;
  const int n = 60000;
  for (int i = 1; i <= n; ++i) counts += "  " + std::to_string(10000 + i % 7);
  ASSERT_GT(counts.size(), 256000u);
  const std::string x = "<kAlpha1 unit=\"Angstrom\">1.54</kAlpha1>\n<kAlpha2 unit=\"Angstrom\">1.544</kAlpha2>\n"
                        "<kBeta unit=\"Angstrom\">1.39</kBeta>\n<ratioKAlpha2KAlpha1>0.5</ratioKAlpha2KAlpha1>\n"
                        "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10</startPosition>\n"
                        "<endPosition>129.998</endPosition>\n<intensities unit=\"counts\">" +
                        counts + "</intensities>\n</xrdMeasurement>\n";
  Diffraction_Pattern l = read("long.xrdml", x, "PANALYTICAL");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  ASSERT_EQ(l.npts, n);
  EXPECT_FLOAT_EQ(l.y(n), static_cast<float>(10000 + n % 7));
  EXPECT_NEAR(l.step, 0.002f, 1e-6f);

  // A list named <counts unit="counts"> is no scan: the reader ends at the
  // end of the file without the intensities.
  std::string v2 = x.substr(0, x.find("<intensities")) + "<counts unit=\"counts\">4 9 16</counts>\n</xrdMeasurement>\n";
  read("v2.xrdml", v2, "PANALYTICAL");
  EXPECT_TRUE(DiffPatt_Error_Flag);
  EXPECT_EQ(msg(), " Error reading a profile XRDML-DATA file: end of file while trying to read <intensities unit=\"counts\">");

  // UDF steps: zero is refused; a negative one gives fewer than no points
  // (the end-of-file text); a range back by one step gives -1 + 1.2, so a
  // pattern of no point; a small positive one is read.
  const struct {
    const char* step;
    const char* range;
    const char* counts;
    const char* message;
    int npts;
  } udf_steps[] = {
      {"0.000", "10.0000,  20.0000", "", " Error reading a profile UDF-DATA file: end of file (step 0)", 0},
      {"-0.020", "10.0000,  20.0000", "", " Error reading a profile UDF-DATA file: end of file", 0},
      {"0.0000005", "0.0000000,  0.0000020", "       1,       2,       3,       4,       5/", "", 5},
      {"0.020", "10.0000,   9.9800", "", "", 0},
  };
  for (const auto& c : udf_steps) {
    SCOPED_TRACE(c.step);
    Diffraction_Pattern u = read("step.udf",
                                 std::string("DataAngleRange,  ") + c.range + ",/\nScanStepSize,    " + c.step +
                                     ",/\nRawScan\n" + c.counts + "\n",
                                 "PANALYTICAL");
    EXPECT_EQ(msg(), c.message);
    if (c.message[0] == '\0') {
      EXPECT_EQ(u.npts, c.npts);
    }
    if (c.npts > 0) {
      ASSERT_EQ(u.npts, c.npts);
      EXPECT_FLOAT_EQ(u.y(5), 5.0f);
    }
  }

  // A head without its step line gives no count: refused.
  read("nostep.udf", "DataAngleRange,  10.0000,  20.0000,/\nRawScan\n       1/\n", "PANALYTICAL");
  EXPECT_EQ(msg(), " Error reading a profile UDF-DATA file: end of file");

  // JCP: a count after the data block is taken, and the sums run over it;
  // one beyond the points read is refused with the reader's text first.
  const struct {
    const char* count;
    int npts;
    float y_max;
    const char* message;
  } late[] = {
      {"2", 2, 2.0f, ""},
      {"1", 1, 1.0f, ""},
      {"5", 0, 0.0f, " Error reading a profile JCP-DATA file: end of file (## NPOINTS= after the data larger than its points)"},
  };
  for (const auto& c : late) {
    SCOPED_TRACE(c.count);
    Diffraction_Pattern j = read("late.jcp",
                                 std::string("t\n## DELTAX= 0.05\n## NPOINTS= 2\n## XYDATA= X++<Y..Y>\n") +
                                     "   10.000       1.000      2.000\n## NPOINTS= " + c.count + "\n## END=\n",
                                 "PANALYTICAL");
    EXPECT_EQ(msg(), c.message);
    if (c.npts > 0) {
      EXPECT_EQ(j.npts, c.npts);
      EXPECT_FLOAT_EQ(j.y_max, c.y_max);
      EXPECT_FLOAT_EQ(j.sigma(c.npts), c.y_max);
    }
  }

  // A CSV list shorter than its count is refused.
  read("short.csv", "No. of points,3\n[Scan points]\nAngle,I\n5,1\n6,2\n", "PANALYTICAL");
  EXPECT_EQ(msg(), " Error reading a profile CSV-DATA file: fewer points than No. of points");
}

}  // namespace korv_diffraction_patterns_formats_test
