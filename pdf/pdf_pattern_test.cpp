// Observed-data readers and result writers of the PDF pattern.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "korv_test_files.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "pdf_pattern.h"

namespace pdf_pattern_test {

using korv::test::read_lines;
using korv::test::write_file;

// Points r = r0 + k h (k = 0 .. n-1) with G = g0 + k, written as lines.
std::string Points(double r0, double h, int n, bool four, double g0 = 0.0) {
  std::ostringstream s;
  s.precision(10);
  for (int k = 0; k < n; ++k) {
    s << r0 + k * h << ' ' << g0 + k;
    if (four) s << ' ' << 0.001 << ' ' << 0.01 * (k + 1);
    s << '\n';
  }
  return s.str();
}

pdf::PDF_Pattern Pattern_Of(const std::string& file) {
  pdf::PDF_Pattern p;
  korv::set_text(p.Filename, file);
  return p;
}

TEST(PdfPattern, FreshRecordAndAllocation) {
  pdf::PDF_Pattern p;
  EXPECT_EQ(p.Weight, 1.0f);
  EXPECT_EQ(p.Scale, 1.0f);
  EXPECT_FLOAT_EQ(p.Modif(1), 0.95f);
  EXPECT_FLOAT_EQ(p.Modif(2), 10.0f);
  EXPECT_EQ(p.r.size(), 0);
  pdf::init_err_pdf();
  const std::string said = korv::test::unit_output(6, [&] { pdf::Allocate_PDF_Pattern(p, 0); });
  EXPECT_EQ(said, "    Attempt to allocate PDF_Pattern with 0-dimension \n");
  EXPECT_TRUE(pdf::PDF_Error_Flag);
  EXPECT_EQ(p.r.size(), 0);
  pdf::Allocate_PDF_Pattern(p, 7);
  EXPECT_EQ(p.npts, 7);
  EXPECT_EQ(p.Gobs.size(), 7);
  EXPECT_EQ(p.Sigma.size(), 7);
  pdf::Deallocate_PDF_Pattern(p);
  EXPECT_EQ(p.Gcalc.size(), 0);
}

// The header line decides the columns: five "#" before "start data" give
// r, G, dr, dG; fewer give r, G.  Points below rmin are dropped and the first
// one above rmax ends the data.  n points on a 0.01 grid give step 0.01
// (n - 1 intervals).
TEST(PdfPattern, ReadGrFileColumnsAndRange) {
  write_file("four.gr", "title\n# some header\n##### start data\n#L r G dr dG\n" + Points(0.5, 0.01, 300, true) +
                            "0.2 1 1 1\n");
  pdf::PDF_Pattern p = Pattern_Of("four.gr");
  bool ok = false;
  pdf::Read_GR_File(p, 1.0f, 2.0f, ok);
  ASSERT_TRUE(ok);
  // r = 1.00 .. 2.00: 101 points, the first one the 51st of the file.
  EXPECT_EQ(p.npts, 101);
  EXPECT_NEAR(p.r(1), 1.0f, 1e-5);
  EXPECT_NEAR(p.r(101), 2.0f, 1e-5);
  EXPECT_NEAR(p.step, 0.01f, 1e-6);
  EXPECT_NEAR(p.rmin, 1.0f, 1e-5);
  EXPECT_FLOAT_EQ(p.Gobs(1), 50.0f);
  EXPECT_NEAR(p.Sigma(1), 0.51f, 1e-6);  // fourth column of point 51
  EXPECT_FLOAT_EQ(p.ymin, 50.0f);
  EXPECT_FLOAT_EQ(p.ymax, 150.0f);
  EXPECT_NEAR(p.SumAbs, 101 * 100.0f, 1e-2);  // 50 + ... + 150

  // "#### start data" (four "#"): two columns; Sigma is 5 % of G above a base
  // 1 % of the span below the smallest G.  G = 0 .. 10: y0 = -0.1, so the
  // Sigma of G = 0 is 0.005 and that of G = 10 is 0.505.
  write_file("two.gr", "#### start data\n#S 1\n#L r G\n" + Points(1.0, 0.02, 11, false) + "\n\n");
  pdf::PDF_Pattern q = Pattern_Of("two.gr");
  pdf::Read_GR_File(q, 0.0f, 100.0f, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(q.npts, 11);
  EXPECT_NEAR(q.Sigma(1), 0.005f, 1e-6);
  EXPECT_NEAR(q.Sigma(11), 0.505f, 1e-6);
  EXPECT_NEAR(q.step, 0.02f, 1e-6);
}

// The rows after the header are counted from the file's lines: L - i - 4
// with the header ending on line i, two fewer in the four-column form; a
// file without that header is read whole.  Rows past the count are not
// read, and in the two-column form the rows of the count never read hold 0
// for the span of the error estimate.
TEST(PdfPattern, ReadGrFileTakesTheRowsOfItsCount) {
  struct Case {
    const char* what;
    std::string text;
    int npts;
    double last_r, sigma1;
  } cases[] = {
      // L = 22, i = 2: 16 rows of 20.
      {"two columns", "title\n#### start data\n" + Points(1.0, 0.1, 20, false), 16, 2.5, 0.05 * (0 + 0.15)},
      // L = 21, i = 1: 14 rows.
      {"four columns", "##### start data\n" + Points(1.0, 0.1, 20, true), 14, 2.3, 0.01},
      // L = 9, i = 1: a count of 4 with 3 rows read (G = 5, 6, 7): the span
      // runs from 0 to 7, y0 = -0.07, Sigma of G = 5 is 0.05 x 5.07.
      {"rows never read", "#### start data\n" + Points(1.0, 0.1, 3, false, 5.0) + "#a\n#b\n#c\n#d\n#e\n", 3, 1.2,
       0.05 * 5.07},
      // No header: the whole file, L = 20.
      {"no header", Points(1.0, 0.1, 20, false), 20, 2.9, 0.05 * (0 + 0.19)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("count.gr", c.text);
    pdf::PDF_Pattern p = Pattern_Of("count.gr");
    bool ok = false;
    pdf::Read_GR_File(p, 0.0f, 100.0f, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(p.npts, c.npts);
    EXPECT_NEAR(p.r(p.npts), c.last_r, 1e-5);
    EXPECT_NEAR(p.Sigma(1), c.sigma1, 1e-6);
  }
}

TEST(PdfPattern, ReadGrFileFailuresAndFallback) {
  bool ok = true;
  // No point inside the range: an error, not an empty success.
  write_file("range.gr", "##### start data\n" + Points(0.5, 0.01, 50, true));
  pdf::PDF_Pattern p = Pattern_Of("range.gr");
  pdf::init_err_pdf();
  pdf::Read_GR_File(p, 5.0f, 10.0f, ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(pdf::PDF_Error_Flag);
  // Missing file.
  pdf::PDF_Pattern m = Pattern_Of("missing.gr");
  pdf::init_err_pdf();
  pdf::Read_GR_File(m, 0.0f, 10.0f, ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(pdf::PDF_Error_Message.find("Error opening the file: missing.gr"), std::string::npos);
  // No end of header: two columns from the top of the file.
  write_file("plain.gr", Points(0.1, 0.1, 20, false));
  pdf::PDF_Pattern f = Pattern_Of("plain.gr");
  pdf::Read_GR_File(f, 0.0f, 10.0f, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(f.npts, 20);
  EXPECT_NEAR(f.step, 0.1f, 1e-6);
  // An uneven grid is refused, naming its first uneven step: 1.0 to 1.01
  // against the mean step (1.04 - 1.0)/3.
  const std::string tail = "#\n#\n#\n#\n#\n#\n";  // lines the row count takes for the header's own
  write_file("uneven.gr", "##### start data\n1.0 0 0 0.1\n1.01 0 0 0.1\n1.03 0 0 0.1\n1.04 0 0 0.1\n" + tail);
  pdf::PDF_Pattern u = Pattern_Of("uneven.gr");
  pdf::init_err_pdf();
  pdf::Read_GR_File(u, 0.0f, 10.0f, ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(pdf::PDF_Error_Flag);
  EXPECT_NE(pdf::PDF_Error_Message.find("Uneven r grid: the step from r = 1.00000 to 1.01000 is 0.01000, the mean step 0.01333"),
            std::string::npos)
      << pdf::PDF_Error_Message;
  // A zero sigma cannot weight a residual.
  write_file("zero.gr", "##### start data\n1.0 0 0 0.1\n1.01 0 0 0.0\n1.02 0 0 0.1\n" + tail);
  pdf::PDF_Pattern z = Pattern_Of("zero.gr");
  pdf::Read_GR_File(z, 0.0f, 10.0f, ok);
  EXPECT_FALSE(ok);
}

TEST(PdfPattern, ReadXySigmaFile) {
  bool ok = true;
  // Fewer than 30 lines after the first data line.
  write_file("short.dat", "# comment\n" + Points(1.0, 0.01, 25, false));
  pdf::PDF_Pattern s = Pattern_Of("short.dat");
  pdf::Read_PDF_Data_File(s, ok);
  EXPECT_FALSE(ok);
  // Three numbers: r, G, sigma.
  std::ostringstream three;
  for (int k = 0; k < 40; ++k) three << 1.0 + 0.05 * k << ' ' << -k << ' ' << 0.1 + 0.001 * k << '\n';
  write_file("three.dat", "! header\n# header\n" + three.str());
  pdf::PDF_Pattern t = Pattern_Of("three.dat");
  pdf::Read_PDF_Data_File(t, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(t.npts, 40);
  EXPECT_NEAR(t.Sigma(40), 0.139f, 1e-6);
  EXPECT_FLOAT_EQ(t.ymin, -39.0f);
  EXPECT_NEAR(t.step, 0.05f, 1e-6);
  // Two numbers: Sigma = sqrt(G - y0); G = 0 .. 39 gives y0 = -0.39.
  write_file("twocol.dat", Points(1.0, 0.05, 40, false));
  pdf::PDF_Pattern w = Pattern_Of("twocol.dat");
  pdf::Read_PDF_Data_File(w, ok);
  ASSERT_TRUE(ok);
  EXPECT_NEAR(w.Sigma(1), std::sqrt(0.39f), 1e-6);
  EXPECT_NEAR(w.Sigma(40), std::sqrt(39.39f), 1e-5);
}

TEST(PdfPattern, ReadTableAndPatternFromIt) {
  std::ostringstream rows;
  for (int k = 0; k < 200; ++k) rows << 0.1 * (k + 1) << "  " << k << '\t' << 2 * k << '\n';
  write_file("table.dat", "Title of the table\n# r G extra\n\n" + rows.str());
  korv::Array2<float> table;
  korv::Vec<int, 2> dims{};
  bool ok = false;
  const std::string said = korv::test::unit_output(korv::io::stdout_unit, [&] {
    pdf::Read_Two_Column_File("table.dat", table, dims, &ok);
  });
  ASSERT_TRUE(ok);
  EXPECT_EQ(said, " => Finished reading the file 'table.dat'\n");
  // a row that does not read: the warning between blank lines
  write_file("short.dat", "1 2\n3 x\n");
  const std::string warned = korv::test::unit_output(korv::io::stdout_unit, [&] {
    pdf::Read_Two_Column_File("short.dat", table, dims, &ok);
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(warned, "\n  Warning: didn''t read everything!!!\n\n");
  pdf::Read_Two_Column_File("table.dat", table, dims, &ok);
  EXPECT_EQ(dims(1), 200);
  EXPECT_EQ(dims(2), 3);
  EXPECT_FLOAT_EQ(table(200, 3), 398.0f);
  // Records are 100 characters wide: what stands beyond is not read, a
  // number cut at column 100 keeps its first characters.
  write_file("wide.dat", "1.5 2.5" + std::string(93, ' ') + "7.25\n2.5" + std::string(96, ' ') + "3.75\n");
  korv::Array2<float> wide;
  korv::Vec<int, 2> wide_dims{};
  pdf::Read_Two_Column_File("wide.dat", wide, wide_dims, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(wide_dims(1), 2);
  EXPECT_EQ(wide_dims(2), 2);
  EXPECT_FLOAT_EQ(wide(1, 2), 2.5f);
  EXPECT_FLOAT_EQ(wide(2, 2), 3.0f);  // "3.75" from column 100: "3"
  pdf::Read_Two_Column_File("table.dat", table, dims, &ok);
  pdf::PDF_Pattern p = Pattern_Of("table.dat");
  pdf::Pattern_From_Table(p, table, dims, 1.0f, 2.0f, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(p.npts, 11);  // r = 1.0 .. 2.0
  EXPECT_NEAR(p.r(1), 1.0f, 1e-5);
  EXPECT_NEAR(p.step, 0.1f, 1e-5);
  // No row in range: an error.
  pdf::Pattern_From_Table(p, table, dims, 50.0f, 60.0f, ok);
  EXPECT_FALSE(ok);
}

// Every line past the 10000th is reported, and the rows past it are still
// read; a record that does not read is reported as a junk line with its
// status, and the rows after it are read.
TEST(PdfPattern, ReadTableLineLimitAndJunkLine) {
  std::string rows = "title\n";
  for (int k = 1; k <= 10002; ++k) rows += std::to_string(k) + " " + std::to_string(2 * k) + "\n";
  write_file("long.dat", rows);  // 10003 lines
  korv::Array2<float> table;
  korv::Vec<int, 2> dims{};
  bool ok = false;
  const std::string said = korv::test::unit_output(korv::io::stdout_unit, [&] {
    pdf::Read_Two_Column_File("long.dat", table, dims, &ok);
  });
  ASSERT_TRUE(ok);
  EXPECT_EQ(dims(1), 10002);
  EXPECT_FLOAT_EQ(table(10002, 2), 20004.0f);
  const std::string over = "\n  Warning: the file seems to have over 10000 lines !!!\n\n";
  EXPECT_EQ(said, over + over + over + " => Finished reading the file 'long.dat'\n");

  // A record longer than a line can be: the warning, its status and the
  // junk line, each between blank lines; the data lines still read.
  std::string junk = "1 2\n";
  junk += std::string(korv::io::max_record_length + 10, 'x');
  junk += "\n3 4\n";
  write_file("junk.dat", junk);
  const std::string warned = korv::test::unit_output(korv::io::stdout_unit, [&] {
    pdf::Read_Two_Column_File("junk.dat", table, dims, &ok);
  });
  EXPECT_EQ(warned.substr(0, warned.find(" => ")),
            "\n  Warning: there is something wrong during reading of the file !!!\n\n\n  ios = " +
                korv::io::fmt("(i3)", korv::io::io_record_too_long) + "\n\n\n  junk line: \n\n\n");
  EXPECT_TRUE(ok);
  EXPECT_EQ(dims(1), 2);
  EXPECT_FLOAT_EQ(table(2, 2), 4.0f);
}

// The writers keep every digit of r in a field of its own and name their
// files from the data file or the given name.
TEST(PdfPattern, WritersNamesAndFields) {
  pdf::PDF_Pattern p = Pattern_Of("data.gr");
  pdf::Allocate_PDF_Pattern(p, 3);
  const float r[3] = {9.87654f, 12.34567f, 99.99999f};
  for (int k = 1; k <= 3; ++k) {
    p.r(k) = r[k - 1];
    p.Gobs(k) = -1.5f * k;
    p.Gcalc(k) = 2.25f * k;
    p.Sigma(k) = 0.125f;
  }
  ASSERT_TRUE(pdf::Write_Calculated_PDF(p));
  auto lines = read_lines("data_gr.dat");
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "XYDATA");
  EXPECT_EQ(lines[1], "TITLE Calculated PDF(r) for 'data.gr'");
  EXPECT_EQ(lines[4], "NPOINTS:      3");
  for (int k = 0; k < 3; ++k) {
    double v[3];
    ASSERT_EQ(pdf::Read_Free_Numbers(lines[7 + k], v, 3), 3) << lines[7 + k];
    EXPECT_NEAR(v[0], r[k], 1e-5);
    EXPECT_NEAR(v[1], 2.25 * (k + 1), 1e-6);
    EXPECT_NEAR(v[2], 0.125, 1e-6);
  }
  // A name that holds ".prf" is taken as it is; another gets ".prf".
  for (const auto& [name, file] : {std::pair{"run.prf.old", "run.prf.old"}, std::pair{"RUN.PRF", "RUN.PRF.prf"}}) {
    std::filesystem::remove(file);
    ASSERT_TRUE(pdf::Write_PDF_Profile(p, name, {"Nickel"}, {"ni_pairs.lst"}));
    EXPECT_TRUE(std::filesystem::exists(file)) << name;
  }
  for (const char* name : {"run", "run.prf"}) {
    ASSERT_TRUE(pdf::Write_PDF_Profile(p, name, {"Nickel"}, {"ni_pairs.lst"}));
    auto prf = read_lines("run.prf");
    ASSERT_EQ(prf.size(), 9u);
    EXPECT_EQ(prf[0], "Title: Observed-Calculated PDF(r) for data.gr");
    EXPECT_EQ(prf[2], "Pairs file for phase 'Nickel' : ni_pairs.lst");
    double v[4];
    ASSERT_EQ(pdf::Read_Free_Numbers(prf[6 + 1], v, 4), 4);
    EXPECT_NEAR(v[0], 12.34567, 1e-5);
    EXPECT_NEAR(v[1], -3.0, 1e-6);
    EXPECT_NEAR(v[3], 4.5, 1e-6);
  }
  EXPECT_FALSE(pdf::Write_Calculated_PDF(p, "no_such_dir/x_gr.dat"));

  // On a grid of 0.01 A the values start over the last decimals of r, which
  // are 0 there: Gcalc from column 13, Gobs from column 12.
  for (int k = 1; k <= 3; ++k) p.r(k) = 1.0f + 0.01f * float(k - 1);
  ASSERT_TRUE(pdf::Write_Calculated_PDF(p, "grid_gr.dat"));
  lines = read_lines("grid_gr.dat");
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[7], "       1.000     2.250000     0.125000");
  EXPECT_EQ(lines[8], "       1.010     4.500000     0.125000");
  ASSERT_TRUE(pdf::Write_PDF_Profile(p, "grid", {"Nickel"}, {"ni_pairs.lst"}));
  auto prf = read_lines("grid.prf");
  ASSERT_EQ(prf.size(), 9u);
  EXPECT_EQ(prf[6], "     1.0000   -1.500000    0.125000    2.250000");
  EXPECT_EQ(prf[8], "     1.0200   -4.500000    0.125000    6.750000");
  // One r of 1.0105 A: its 5 would be overwritten in the _gr.dat file (not
  // in the profile, which drops one decimal only), so there every r keeps
  // its field whole.
  p.r(2) = 1.0105f;
  ASSERT_TRUE(pdf::Write_Calculated_PDF(p, "grid_gr.dat"));
  lines = read_lines("grid_gr.dat");
  EXPECT_EQ(lines[7], "       1.00000     2.250000     0.125000");
  EXPECT_EQ(lines[8], "       1.01050     4.500000     0.125000");
  ASSERT_TRUE(pdf::Write_PDF_Profile(p, "grid", {"Nickel"}, {"ni_pairs.lst"}));
  prf = read_lines("grid.prf");
  EXPECT_EQ(prf[7], "     1.0105   -3.000000    0.125000    4.500000");
}

}  // namespace pdf_pattern_test
