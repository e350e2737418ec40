/*
 * Runs the closing reports into in-memory units and compares the text they leave, by whole line or
 * by prefix. Each test first sizes the shared fit storage, and fills what its checks depend on,
 * because the reports take matrices and names from there and not from their arguments alone. The
 * pattern test also reads LM_fit.xy back from the working directory, then repeats the report under
 * an injected write fault.
 */
#include "korv_optimization_lsq.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_io_replace.h"
#include "korv_io_units.h"

namespace korv {
namespace korv_optimization_lsq_reports_test {

// The line ends are dropped, and a final newline does not add an empty last line.
std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

// Whole-line equality, so field widths and trailing blanks count as well.
bool has_line(const std::vector<std::string>& lines, const std::string& want) {
  for (const auto& l : lines) {
    if (l == want) return true;
  }
  return false;
}

int count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  // Searching backwards from position 0 can match at the start of the line only, which makes this
  // a prefix test.
  for (const auto& l : lines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

// Correlations of -95 %, 70.4 % and exactly 70 % against a threshold of 70:
// only 70.4 is above it; a negative correlation never is.
TEST(LsqReports, PositiveCorrelationsAboveTheThresholdAreListed) {
  // The two values lie on either side of the strict test chi2 > 1 that decides on the SQRT(Chi2)
  // message.
  for (float chi2 : {1.0f, 1.0001f}) {
    // Must be inside the loop: the report multiplies the matrix by 100 in place, so a second run
    // on the same storage would start from percentages.
    size_lsq_storage(3, 3);
    // Given as fractions, since Info_LSQ_LM_V does the conversion to percent.
    const float r[3][3] = {{1.0f, -0.95f, 0.704f}, {-0.95f, 1.0f, 0.70f}, {0.704f, 0.70f, 1.0f}};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) Scaled_Inverse_Matrix(i, j) = r[i - 1][j - 1];
    LSQ_Conditions_Type c;
    c.n_free = 3;
    c.corr_threshold = 70;
    Array1<float> v{1.5f, -2.25f, 3.0f};
    Array1<float> sv{0.1f, 0.2f, 0.3f};
    // Padded to one length, so that the blanks moved by the right-justification show up in the
    // expected line.
    Array1<std::string> names{"a   ", "bb  ", "ccc "};
    const int lun = 71;
    ASSERT_EQ(io::open_unit_memory(lun), io::io_ok);
    Info_LSQ_LM_V(chi2, lun, c, v, sv, names);
    const auto lines = lines_of(io::memory_contents(lun));
    io::close_unit(lun);
    // 70.4 is rounded to 70 after passing the threshold, hence "70 > 70%". The first name is
    // right-justified and the second keeps its trailing blank.
    EXPECT_TRUE(has_line(lines, "    Correlation:  70 > 70% for parameters:      a & ccc ")) << io::memory_contents(lun);
    EXPECT_EQ(count_prefix(lines, "    Correlation:"), 1);
    EXPECT_TRUE(has_line(lines, " => There are   1 values of Correlation > 70%"));
    EXPECT_TRUE(has_line(lines, "    bb       2            -2.25000             0.20000"));
    EXPECT_EQ(count_prefix(lines, " => The LSQ-standard deviations have been mutiplied by SQRT(Chi2)"),
              chi2 > 1.0f ? 1 : 0);
  }
}

// R factors by hand: y = (10, 20), yc = (12, 18), w = (0.25, 1), one free
// parameter: Sy = 30, Sa = 4, Sw = 5, so Rfact = 13.333, Rwfact =
// 100 sqrt(5/30) = 40.825, Rex = 100 sqrt(1/30) = 18.257; the weight 0.25
// gives sigma 2 in LM_fit.xy; the fixed parameter is not listed.
TEST(LsqReports, PatternReportAndFitFile) {
  size_lsq_storage(1, 2);
  // With one free parameter there is no pair j < k, so the report must say that no correlation was
  // found.
  Curvature_Matrix(1, 1) = 4.0f;
  Scaled_Inverse_Matrix(1, 1) = 1.0f;
  Free_Parameter_Names(1) = fixed_text("Height", LSQ_Name_Length);
  LSQ_State_Vector_Type vs;
  vs.n_params = 2;
  vs.names(1) = fixed_text("Fixed", LSQ_Name_Length);
  vs.values(1) = 9.0f;
  vs.names(2) = fixed_text("Height", LSQ_Name_Length);
  // Parameter 1 gets no code and so counts as fixed, which leaves parameter 2 as the single listed
  // row.
  vs.codes(2) = 1;
  vs.values(2) = 12.5f;
  vs.std_devs(2) = 0.5f;
  LSQ_Conditions_Type c;
  c.n_free = 1;
  c.corr_threshold = 70;
  Array1<float> x{1.0f, 2.0f}, y{10.0f, 20.0f}, yc{12.0f, 18.0f}, w{0.25f, 1.0f};
  const int lun = 72;
  ASSERT_EQ(io::open_unit_memory(lun), io::io_ok);
  Info_LSQ_Output_Pattern(2.5f, 0.0f, 2, x, y, yc, w, lun, c, vs, true);
  const auto lines = lines_of(io::memory_contents(lun));
  io::close_unit(lun);
  EXPECT_TRUE(has_line(lines, "  Rfact=   13.333   Rwfact=   40.825   Rex=   18.257"));
  EXPECT_TRUE(has_line(lines, " => There is no correlations greater than 70% "));
  // The row number counts listed parameters, so Height is row 1 although it is the second entry of
  // vs.
  EXPECT_EQ(count_prefix(lines, "    1    Height"), 1);
  EXPECT_EQ(count_prefix(lines, "    2"), 0);
  std::ifstream f("LM_fit.xy");
  std::string head, l1, l2;
  std::getline(f, head);
  std::getline(f, l1);
  std::getline(f, l2);
  EXPECT_EQ(head, "!        X             Y-obs          Y-calc           Sigma");
  EXPECT_EQ(l1, "          1.0000         10.0000         12.0000          2.0000");
  EXPECT_EQ(l2, "          2.0000         20.0000         18.0000          1.0000");
  EXPECT_FALSE(LSQ_Error_Flag);
  // A fit file that cannot be written whole is said; the older one stays.
  f.close();
  // Read in binary, so that the comparison with the file after the failed write is byte for byte.
  std::ifstream g("LM_fit.xy", std::ios::binary);
  std::stringstream before;
  before << g.rdbuf();
  ASSERT_EQ(io::open_unit_memory(lun), io::io_ok);
  // The fault is in force for this one report and is set back right after it, before the unit is
  // closed.
  io::set_write_fault(80);
  Info_LSQ_Output_Pattern(2.5f, 0.0f, 2, x, y, yc, w, lun, c, vs, true);
  io::set_write_fault(-1);
  io::close_unit(lun);
  EXPECT_TRUE(LSQ_Error_Flag);
  EXPECT_NE(LSQ_Error_Message.find("The file LM_fit.xy could not be written"), std::string::npos);
  std::ifstream h("LM_fit.xy", std::ios::binary);
  std::stringstream after;
  after << h.rdbuf();
  EXPECT_EQ(after.str(), before.str());
}

// R factors by hand in F8.3, stars when too wide: y = (1, 1), yc = (1,
// 1001), w = 1, one free parameter: Sy = 2, Sa = 1000, Sw = 1e6, so Rfact =
// 50000, Rwfact = 100 sqrt(1e6/2) = 70710.678, Rex = 100 sqrt(1/2) = 70.711.
TEST(LsqReports, AgreementFactorsInTheirFields) {
  // One row of the table: the pattern data and the agreement line expected from them. In F8.3 a
  // value such as 50000.000 needs nine characters, one more than the field has, so stars appear.
  struct Case {
    Array1<float> y, yc, w;
    const char* line;
  };
  const Case cases[] = {
      {{10.0f, 20.0f}, {12.0f, 18.0f}, {0.25f, 1.0f}, "  Rfact=   13.333   Rwfact=   40.825   Rex=   18.257"},
      {{1.0f, 1.0f}, {1.0f, 1001.0f}, {1.0f, 1.0f}, "  Rfact= ********   Rwfact= ********   Rex=   70.711"},
  };
  // Sized once for both cases: a single free parameter has no correlation pair, so the in-place
  // conversion of the matrix cannot affect the line under test.
  size_lsq_storage(1, 2);
  LSQ_State_Vector_Type vs;
  vs.n_params = 1;
  vs.names(1) = fixed_text("Height", LSQ_Name_Length);
  vs.codes(1) = 1;
  LSQ_Conditions_Type c;
  c.n_free = 1;
  const Array1<float> x{1.0f, 2.0f};
  for (const Case& k : cases) {
    const int lun = 73;
    ASSERT_EQ(io::open_unit_memory(lun), io::io_ok);
    // Without write_fit, so this test leaves LM_fit.xy alone.
    Info_LSQ_Output_Pattern(1.0f, 0.0f, 2, x, k.y, k.yc, k.w, lun, c, vs);
    const std::string text = io::memory_contents(lun);
    io::close_unit(lun);
    EXPECT_TRUE(has_line(lines_of(text), k.line)) << text;
  }
}

}  // namespace korv_optimization_lsq_reports_test

}  // namespace korv
