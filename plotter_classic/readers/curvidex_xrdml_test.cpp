#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "curvidex_readers.h"
#include "curvidex_readers_test_session.h"

namespace curvidex_xrdml_test {

using namespace curvidex_classic;

struct Xrdml : curvidex_readers_test_session::Reader_Session {
  explicit Xrdml(int patterns = 4, int points = 5000) : Reader_Session(patterns, points) {}
  bool read(const std::string& text, int code = 13, const std::string& name = "scan.xrdml") {
    return Reader_Session::read(name, text, code);
  }
};

std::string head(bool monochromator = false, bool wavelengths = true) {
  std::string t =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xrdMeasurements xmlns=\"http://www.xrdml.com/XRDMeasurement/1.5\" status=\"Completed\">\n"
      "  <xrdMeasurement measurementType=\"Scan\" status=\"Completed\">\n";
  t += monochromator ? "    <usedWavelength intended=\"K-Alpha 1\">\n" : "    <usedWavelength intended=\"K-Alpha\">\n";
  if (wavelengths)
    t += "      <kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>\n"
         "      <kAlpha2 unit=\"Angstrom\">1.5444260</kAlpha2>\n"
         "      <kBeta unit=\"Angstrom\">1.3922500</kBeta>\n"
         "      <ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>\n";
  t += "    </usedWavelength>\n"
       "    <incidentBeamPath><entry>Diffractometer system=XPERT-PRO</entry></incidentBeamPath>\n";
  return t;
}

std::string scan(float start, float end, int n, int value, const char* time = "2.0", bool v2 = false,
                 bool closed = true) {
  std::string t =
      "    <scan appendNumber=\"0\" mode=\"Continuous\" scanAxis=\"Gonio\" status=\"Completed\">\n"
      "      <dataPoints>\n"
      "        <positions axis=\"2Theta\" unit=\"deg\">\n"
      "          <startPosition>" +
      std::to_string(start) + "</startPosition>\n          <endPosition>" + std::to_string(end) +
      "</endPosition>\n        </positions>\n";
  if (time) t += std::string("        <commonCountingTime unit=\"seconds\">") + time + "</commonCountingTime>\n";
  std::string values;
  for (int i = 0; i < n; ++i) values += (i ? " " : "") + std::to_string(value + (i == n - 1 ? 1 : 0));
  if (v2)
    t += "        <counts unit=\"counts\">" + values + (closed ? "</counts>\n" : "\n");
  else
    t += "        <intensities unit=\"counts\">" + values + (closed ? "</intensities>\n" : "\n");
  t += "      </dataPoints>\n    </scan>\n";
  return t;
}

std::string tail() { return "  </xrdMeasurement>\n</xrdMeasurements>\n"; }

TEST(CurvidexXrdml, StepCountsPerSecondAndWavelengths) {
  Xrdml t;
  t.s.data_cps = true;
  ASSERT_TRUE(t.read(head() + scan(10.0f, 90.0f, 4001, 400) + tail())) << t.last_box();
  ASSERT_EQ(t.p.store.nombre_de_points(1), 4001);
  EXPECT_FLOAT_EQ(t.p.store.Step_size(1), 0.02f);
  EXPECT_NEAR(t.p.store.X(4001, 1), 90.0f, 1e-4f);
  EXPECT_FLOAT_EQ(t.p.store.Y(1, 1), 200.0f);  // 400 counts in 2 s
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 1), 10.0f);
  EXPECT_FLOAT_EQ(t.p.store.Moniteur(1), 2.0f);
  EXPECT_FLOAT_EQ(t.p.store.wavelength(1), 1.540598f);
  EXPECT_FLOAT_EQ(t.p.readers.lambda2, 1.544426f);
  EXPECT_FLOAT_EQ(t.p.readers.lambda_ratio, 0.5f);
  EXPECT_EQ(t.p.store.Diffractometer(1), "XPERT-PRO");
  EXPECT_EQ(t.p.store.PV_Format(1), 13);
  Xrdml counts;
  ASSERT_TRUE(counts.read(head() + scan(10.0f, 90.0f, 4001, 400) + tail()));
  EXPECT_FLOAT_EQ(counts.p.store.Y(1, 1), 400.0f);
  EXPECT_FLOAT_EQ(counts.p.store.sigY(1, 1), 20.0f);
}

TEST(CurvidexXrdml, MonochromatorZeroCountsAndVersion2Tag) {
  Xrdml t;
  ASSERT_TRUE(t.read(head(true) + scan(5.0f, 6.0f, 11, 0, "1.0", true) + tail())) << t.last_box();
  EXPECT_EQ(t.p.store.nombre_de_points(1), 11);
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(t.p.readers.lambda2, 1.540598f);
  EXPECT_FLOAT_EQ(t.p.readers.lambda_ratio, 1.0f);
}

TEST(CurvidexXrdml, MultiScanFillsSlotsFromOne) {
  Xrdml t;
  ASSERT_TRUE(t.read("1 4\n2 9\n", 1, "first.dat"));  // replaced by the scans
  const std::string text = head() + scan(10, 20, 11, 100) + scan(10, 20, 11, 400) + scan(10, 20, 11, 900) + tail();
  ASSERT_TRUE(t.read(text, 58)) << t.last_box();
  EXPECT_EQ(t.p.state.selection.nb_patterns, 3);
  EXPECT_EQ(t.p.store.nombre_de_points(1), 11);
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 1), 10.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 2), 20.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 3), 30.0f);
  EXPECT_EQ(t.p.store.data_file_features(3).short_name, "scan_#3");
  Xrdml small(2);
  ASSERT_TRUE(small.read(text, 58));
  EXPECT_EQ(small.p.state.selection.nb_patterns, 2);
  EXPECT_EQ(small.last_box(), "Curvidex warning:|!! Max_Patterns =   2 in Curvidex.set !!");
}

TEST(CurvidexXrdml, DamagedFilesFail) {
  struct Case {
    std::string text;
    bool cps;
    std::string box;
  };
  const Case cases[] = {
      {head() + scan(10, 20, 11, 100, "2.0", false, false) + tail(), false, "! Erroneous format !"},
      {head() + scan(10, 20, 11, 100, "2.0", true, false) + tail(), false, "! Erroneous format !"},
      {head() + scan(10, 20, 11, 100, nullptr) + tail(), true, "\"commonCountingTime\" item not defined"},
      {head() + tail(), false, "! Erroneous format !"},
  };
  for (const Case& c : cases) {
    Xrdml t;
    t.s.data_cps = c.cps;
    EXPECT_FALSE(t.read(c.text)) << c.box;
    EXPECT_NE(t.last_box().find(c.box), std::string::npos) << t.last_box();
    EXPECT_EQ(t.p.state.selection.nb_patterns, 0);
  }
}

// Each wavelength element is looked for on its own: a file without its
// kBeta line reads, its elements in any order; an element the file does
// not hold keeps the value read before.
TEST(CurvidexXrdml, EachWavelengthOnItsOwn) {
  Xrdml t;
  std::string no_beta = head();
  no_beta.erase(no_beta.find("      <kBeta"), no_beta.find("      <ratio") - no_beta.find("      <kBeta"));
  const std::string ratio = "      <ratioKAlpha2KAlpha1>0.4800</ratioKAlpha2KAlpha1>\n";
  no_beta.replace(no_beta.find("      <ratio"), ratio.size(), ratio);
  // The ratio before the two wavelengths.
  const size_t a1 = no_beta.find("      <kAlpha1"), r0 = no_beta.find("      <ratio");
  const std::string moved = no_beta.substr(r0, ratio.size());
  no_beta.erase(r0, ratio.size());
  no_beta.insert(a1, moved);
  ASSERT_TRUE(t.read(no_beta + scan(10, 20, 11, 100) + tail())) << t.last_box();
  EXPECT_FLOAT_EQ(t.p.store.wavelength(1), 1.540598f);
  EXPECT_FLOAT_EQ(t.p.readers.lambda2, 1.544426f);
  EXPECT_FLOAT_EQ(t.p.readers.lambda_ratio, 0.48f);
  EXPECT_TRUE(t.p.plot.wavelength_known);  // for the cursor's d
  EXPECT_FLOAT_EQ(t.p.plot.display_wavelength, 1.540598f);
  ASSERT_TRUE(t.read(head(false, false) + scan(30, 40, 11, 100) + tail())) << t.last_box();
  EXPECT_EQ(t.p.state.selection.nb_patterns, 2);
  EXPECT_FLOAT_EQ(t.p.store.wavelength(2), 1.540598f);
  EXPECT_FLOAT_EQ(t.p.readers.lambda_ratio, 0.48f);
  EXPECT_FLOAT_EQ(t.p.state.scan.scan_start, 30.0f);
}

}  // namespace curvidex_xrdml_test
