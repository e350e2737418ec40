// Cross-reading with xylib's converter: the CPI, XRDML and .chi fixtures
// give the same points through it as through our readers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "curvidex_readers.h"
#include "curvidex_readers_test_session.h"
#include "korv_test_files.h"

namespace curvidex_readers_xylib_test {

using Session = curvidex_readers_test_session::Reader_Session;

// Writes small scans as text, loads each into a fresh session and compares the stored points with
// those an external converter extracts from the same file. The converter runs as a shell command
// whose text output is parsed back into two parallel vectors. A failed conversion yields empty
// vectors, so it surfaces as a point-count mismatch.
struct XY {
  std::vector<float> x, y;
};

XY xylib_read(const std::string& type, const std::string& file) {
  XY r;
  const std::string out = file + ".xylib";
  const std::string cmd = std::string(KORV_XYCONV) + " -s -t " + type + " " + file + " " + out + " > /dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return r;
  for (const std::string& l : korv::test::read_lines(out)) {
    const auto w = korv::test::words(l);
    // The size test must come first: a blank line has no w[0] to look into.
    if (w.size() < 2 || w[0][0] == '#') continue;
    r.x.push_back(std::stof(w[0]));
    r.y.push_back(std::stof(w[1]));
  }
  return r;
}

TEST(CurvidexXylibCrossRead, CpiXrdmlAndChiFixtures) {
  // An empty path means no converter was found, so the test is skipped rather than failed.
  if (std::string(KORV_XYCONV).empty()) GTEST_SKIP() << "xyconv (Debian libxy-bin) not found";
  std::string cpi = "SIETRONICS XRD SCAN\n10.00\n10.20\n0.02\nCu\n1.5406\n01-Jan-2000\nSCANDATA\n";
  // Eleven counts, 100 to 170, fill the header's range: (10.20 - 10.00) / 0.02 + 1 = 11.
  for (int i = 0; i < 11; ++i) cpi += std::to_string(100 + 7 * i) + "\n";
  // Only the end angles are given; six intensities from 20.00 to 20.10 imply a step of 0.10 / 5 =
  // 0.02.
  std::string xrdml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xrdMeasurements xmlns=\"http://www.xrdml.com/XRDMeasurement/1.5\" status=\"Completed\">\n"
      " <xrdMeasurement measurementType=\"Scan\" status=\"Completed\">\n"
      "  <usedWavelength intended=\"K-Alpha 1\">\n"
      "   <kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>\n   <kAlpha2 unit=\"Angstrom\">1.5444260</kAlpha2>\n"
      "   <kBeta unit=\"Angstrom\">1.3922500</kBeta>\n   <ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>\n"
      "  </usedWavelength>\n"
      "  <scan appendNumber=\"0\" mode=\"Continuous\" scanAxis=\"Gonio\" status=\"Completed\">\n"
      "   <dataPoints>\n    <positions axis=\"2Theta\" unit=\"deg\">\n"
      "     <startPosition>20.00</startPosition>\n     <endPosition>20.10</endPosition>\n    </positions>\n"
      "    <commonCountingTime unit=\"seconds\">1.0</commonCountingTime>\n"
      "    <intensities unit=\"counts\">5 9 16 25 36 49</intensities>\n"
      "   </dataPoints>\n  </scan>\n </xrdMeasurement>\n</xrdMeasurements>\n";
  const std::string chi = "title\n2-theta\nintensity\n       4\n 5.0 10\n 5.5 20\n 6.0 30\n 6.5 40\n";
  struct Fixture {
    const char* name;
    std::string text;
    const char* type;
    int code;
  };
  const Fixture fixtures[] = {
      {"scan.cpi", cpi, "cpi", 12}, {"scan.xrdml", xrdml, "xrdml", 13}, {"scan.chi", chi, "chiplot", 1}};
  for (const Fixture& f : fixtures) {
    // A new session for each fixture keeps its scan in slot 1, which the checks below read.
    Session t(4, 50);
    const std::string path = t.file(f.name, f.text);
    ASSERT_TRUE(t.load(path, f.code)) << f.name << t.last_box();
    const XY ref = xylib_read(f.type, path);
    // Equal sizes are required before the loop, which indexes both sets by ref's length.
    ASSERT_EQ(static_cast<int>(ref.x.size()), t.points(1)) << f.name;
    for (size_t i = 0; i < ref.x.size(); ++i) {
      // The store counts points from 1, the vectors from 0. Angles get an absolute tolerance,
      // while counts must agree to float precision.
      EXPECT_NEAR(t.p.store.X(static_cast<int>(i) + 1, 1), ref.x[i], 1e-4f) << f.name << " " << i;
      EXPECT_FLOAT_EQ(t.p.store.Y(static_cast<int>(i) + 1, 1), ref.y[i]) << f.name << " " << i;
    }
  }
}

}  // namespace curvidex_readers_xylib_test
