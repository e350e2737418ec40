// The readers against xylib's xyconv, an independent reader of powder
// pattern files: every format both read, on one small file each, gives the
// same points (X, then the counts as the file holds them).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "curvidex_readers.h"
#include "curvidex_readers_test_session.h"
#include "korv_test_files.h"
#include "korv_test_shell.h"

namespace curvidex_xylib_oracle_test {

using Session = curvidex_readers_test_session::Reader_Session;
using Points = std::vector<std::pair<double, double>>;

bool have_xyconv() { return std::system("command -v xyconv >/dev/null 2>&1") == 0; }

// The first word of the line of xyconv's list of file types that holds word.
std::string xylib_type_with(const std::string& word, const std::filesystem::path& folder) {
  const std::string out = (folder / "types.txt").string();
  if (std::system(("xyconv -l > " + korv::test::shell_quoted(out) + " 2>&1").c_str()) != 0) return {};
  for (const std::string& line : korv::test::read_lines(out))
    if (line.find(word) != std::string::npos) return line.substr(0, line.find(' '));
  return {};
}

// xyconv's text output of a file read as type (blank: the type xyconv
// guesses from the name): its first two columns.
Points xyconv(const std::string& type, const std::string& path) {
  const std::string out = path + ".xylib.txt";
  Points pts;
  if (std::system(("xyconv -s " + (type.empty() ? std::string() : "-t " + type + " ") +
                   korv::test::shell_quoted(path) + " " + korv::test::shell_quoted(out) + " >/dev/null 2>&1")
                      .c_str()) != 0)
    return pts;
  for (const std::string& line : korv::test::read_lines(out)) {
    double x = 0, y = 0;
    if (!line.empty() && line[0] != '#' && std::sscanf(line.c_str(), "%lf %lf", &x, &y) == 2) pts.push_back({x, y});
  }
  return pts;
}

std::string counts_lines(int n, int per_line, int width, int first, int step) {
  std::string t;
  char b[32];
  for (int i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%*d", width, first + step * i);
    t += b;
    if ((i + 1) % per_line == 0 || i + 1 == n) t += "\n";
  }
  return t;
}

// An XRDML scan laid out as the instruments write it, one element a line.
std::string xrdml() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<xrdMeasurements xmlns=\"http://www.xrdml.com/XRDMeasurement/1.5\" status=\"Completed\">\n"
         "  <xrdMeasurement measurementType=\"Scan\" status=\"Completed\">\n"
         "    <usedWavelength intended=\"K-Alpha\">\n"
         "      <kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>\n"
         "      <kAlpha2 unit=\"Angstrom\">1.5444260</kAlpha2>\n"
         "      <kBeta unit=\"Angstrom\">1.3922500</kBeta>\n"
         "      <ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>\n"
         "    </usedWavelength>\n"
         "    <scan appendNumber=\"0\" mode=\"Continuous\" scanAxis=\"Gonio\" status=\"Completed\">\n"
         "      <dataPoints>\n"
         "        <positions axis=\"2Theta\" unit=\"deg\">\n"
         "          <startPosition>10.00</startPosition>\n"
         "          <endPosition>10.16</endPosition>\n"
         "        </positions>\n"
         "        <commonCountingTime unit=\"seconds\">1.00</commonCountingTime>\n"
         "        <intensities unit=\"counts\">10 20 30 40 50 60 70 80 90</intensities>\n"
         "      </dataPoints>\n"
         "    </scan>\n"
         "  </xrdMeasurement>\n"
         "</xrdMeasurements>\n";
}

TEST(CurvidexXylibOracle, EveryFormatBothReadGivesTheSamePoints) {
  if (!have_xyconv()) GTEST_SKIP() << "xyconv (libxy-bin) absent";
  struct Case {
    const char* name;  // the file's name (its extension picks the reader of code 13)
    int code;          // the plotter's format code
    std::string type;  // xylib's file type (blank: guessed from the name)
    std::string text;
  };
  const korv::test::Scratch_Dir types("xylib_types");
  const std::string psi = xylib_type_with("PSI_DMC", types.path);
  ASSERT_FALSE(psi.empty());
  std::string xy;
  for (int i = 0; i < 12; ++i) xy += std::to_string(10.0 + 0.05 * i) + " " + std::to_string(100 + 7 * i) + " 3.5\n";
  const Case cases[] = {
      {"a.xy", 1, "text", xy},
      {"a.cpi", 12, "cpi",
       "SIETRONICS XRD SCAN\n10\n10.2\n0.02\nCu\n1.5406\n1-JAN-2000\nSCANDATA\n" + counts_lines(11, 1, 1, 100, 13)},
      {"a.uxd", 9, "uxd",
       "; Socabim raw data\n_DRIVE='COUPLED'\n_START=10.0\n_STEPSIZE=0.02\n_WL1=1.5406\n_COUNTS\n" +
           counts_lines(14, 4, 8, 9, 11)},
      {"a.udf", 13, "philips_udf",
       "SampleIdent,quartz ,/\nDiffrType,  PW3050,/\nLabdaAlpha1,          1.54060,/\nLabdaAlpha2,          "
       "1.54443,/\nRatioAlpha21,   0.50000,/\nDataAngleRange,  10.0000,  10.1400,/\nScanStepSize,    0.020,/\n"
       "RawScan\n     101,     102,     103,     104,     105,     106,     107,     108\n"},
      {"a.xrdml", 13, "xrdml", xrdml()},
      // INSTRM=0 with start, step and end in 8-column fields, then the
      // title: xylib takes a .neu file so.
      {"a.neu", 2, "", "  10.000  0.0500  10.500 quartz\n" + counts_lines(11, 8, 8, 200, -9)},
      // INSTRM=8 (HRPT, DMC): title, a line, the range, counts 10F8, sigmas.
      {"b.dat", 8, psi,
       "HRPT title\nline 2\n10.0 0.1 11.9\n" + counts_lines(20, 10, 8, 100, 100) + counts_lines(20, 10, 8, 10, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session t(4, 200);
    ASSERT_TRUE(t.read(c.name, c.text, c.code)) << t.last_box();
    const Points oracle = xyconv(c.type, (t.dir.path / c.name).string());
    ASSERT_EQ(static_cast<int>(oracle.size()), t.points());
    for (int i = 1; i <= t.points(); ++i) {
      EXPECT_NEAR(t.p.store.X(i, 1), oracle[size_t(i - 1)].first, 1e-4) << i;
      EXPECT_NEAR(t.p.store.Y(i, 1), oracle[size_t(i - 1)].second, 1e-3) << i;
    }
  }
}

}  // namespace curvidex_xylib_oracle_test
