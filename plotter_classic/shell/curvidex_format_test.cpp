// The plotter's formatted texts round an exact binary tie to the even digit,
// as gfortran writes them (korv::io's default mode takes it away from zero):
// a table of ties and of values near them by hand, then, when gfortran is
// installed, the same records written by a Fortran program.
#include "curvidex_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "korv_test_shell.h"

namespace curvidex_format_test {

struct Case {
  const char* format;
  double value;
  const char* gfortran;  // the record gfortran writes
  const char* away;      // korv::io's default
};

// 2.5, 0.25, 0.125 and 1.5 are exact binary ties; 0.35 and 1.005 lie below
// their decimal ties in binary; 2.5000001 is no tie.
const Case cases[] = {
    {"(f4.0)", 2.5, "  2.", "  3."},        {"(f4.0)", 3.5, "  4.", "  4."},
    {"(f4.0)", -2.5, " -2.", " -3."},       {"(f4.0)", 0.5, "  0.", "  1."},
    {"(f5.1)", 0.25, "  0.2", "  0.3"},     {"(f5.1)", 0.35, "  0.3", "  0.3"},
    {"(f6.2)", 0.125, "  0.12", "  0.13"},  {"(f6.2)", 1.005, "  1.00", "  1.00"},
    {"(f4.0)", 2.5000001, "  3.", "  3."},  {"(e10.1)", 0.25, "   0.2E+00", "   0.3E+00"},
    {"(1x,2f5.1)", 0.75, "   0.8  0.8", "   0.8  0.8"},
};

TEST(CurvidexFormat, ExactTiesGoToTheEvenDigit) {
  for (const Case& c : cases) {
    const bool two = std::string(c.format).find("2f") != std::string::npos;
    const std::string ours = two ? curvidex_classic::fmt(c.format, c.value, c.value)
                                 : curvidex_classic::fmt(c.format, c.value);
    const std::string library = two ? korv::io::fmt(c.format, c.value, c.value) : korv::io::fmt(c.format, c.value);
    EXPECT_EQ(ours, c.gfortran) << c.format << " " << c.value;
    EXPECT_EQ(library, c.away) << c.format << " " << c.value;
  }
  // Integers, texts and several records are written as before.
  EXPECT_EQ(curvidex_classic::fmt("(i4,a,/,f4.0)", 12, " x", 1.5), "  12 x\n  2.");
}

TEST(CurvidexFormat, RecordsAsGfortranWritesThem) {
  if (std::system("command -v gfortran >/dev/null 2>&1") != 0) GTEST_SKIP() << "gfortran absent";
  korv::test::Scratch_Dir dir("curvidex_format");
  std::string program = "program ties\n  implicit none\n";
  for (const Case& c : cases) {
    const bool two = std::string(c.format).find("2f") != std::string::npos;
    char v[40];
    std::snprintf(v, sizeof v, "%.17gd0", c.value);
    program += "  print '" + std::string(c.format) + "', " + v + (two ? std::string(", ") + v : "") + "\n";
  }
  program += "end program ties\n";
  const std::string source = (dir.path / "ties.f90").string(), exe = (dir.path / "ties").string();
  korv::test::write_file(source, program);
  ASSERT_EQ(std::system(("gfortran -o " + korv::test::shell_quoted(exe) + " " + korv::test::shell_quoted(source) +
                         " > /dev/null 2>&1 && " + korv::test::shell_quoted(exe) + " > " +
                         korv::test::shell_quoted(exe + ".txt")).c_str()),
            0);
  const std::vector<std::string> lines = korv::test::read_lines(exe + ".txt");
  ASSERT_EQ(lines.size(), sizeof cases / sizeof cases[0]);
  for (size_t i = 0; i < lines.size(); ++i) {
    const Case& c = cases[i];
    const bool two = std::string(c.format).find("2f") != std::string::npos;
    EXPECT_EQ(two ? curvidex_classic::fmt(c.format, c.value, c.value) : curvidex_classic::fmt(c.format, c.value),
              lines[i])
        << c.format << " " << c.value;
  }
}

}  // namespace curvidex_format_test
