// Cross-reading with xylib (Debian's libxy-bin, optional): the fixtures of the
// formats it knows read the same points through its xyconv converter as
// through our readers.  Skipped when xyconv was not found at configuration.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "korv_diffraction_patterns.h"
#include "korv_diffraction_patterns_test_dir.h"
#include "korv_test_files.h"


namespace korv_diffraction_patterns_xylib_test {
using namespace korv;

// The two columns keep step: x[i] and y[i] belong to one point. Both stay empty when the converter
// fails, which is how the caller learns of it.
struct XY {
  std::vector<float> x, y;
};

// x and y columns of xyconv's output (comment lines skipped).
XY xylib_read(const std::string& type, const std::string& file) {
  XY r;
  const std::string out = file + ".xylib";
  // What xyconv prints is thrown away, so its exit status is the sign of failure here; the points
  // come from the file named in out.
  const std::string cmd = std::string(KORV_XYCONV) + " -s -t " + type + " " + file + " " + out + " > /dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return r;
  for (const std::string& l : test::read_lines(out)) {
    const auto w = test::words(l);
    // The size is tested first, so that w[0] exists when its first character is looked at.
    if (w.size() < 2 || w[0][0] == '#') continue;
    r.x.push_back(std::stof(w[0]));
    r.y.push_back(std::stof(w[1]));
  }
  return r;
}

TEST(PatternXylibCrossRead, UxdUdfAndXrdmlFixtures) {
  if (std::string(KORV_XYCONV).empty()) GTEST_SKIP() << "xyconv (Debian libxy-bin) not found";
  struct Fixture {
    const char* file;
    const char* xylib_type;
    const char* mode;
    std::string text;
  };
  // Points to expect: counts.uxd has 7 counts from 10.0 in steps of 0.02, so x ends at 10.12;
  // angles.uxd lists its 4 angles itself; scan.udf runs from 10.0 to 10.2 by 0.02, which is 11
  // points; scan.xrdml spreads 6 intensities over 20.00 to 20.10, a step of 0.02.
  const std::vector<Fixture> fixtures = {
      {"counts.uxd", "uxd", "SOCABIM",
       "_FILEVERSION = 1\n_DRIVE = COUPLED\n_START = 10.0\n_STEPSIZE = 0.02\n_STEPTIME = 2.0\n_STEPCOUNT = 7\n"
       "_COUNTS\n 10 20 30\n 40 50\n 60 75\n"},
      {"angles.uxd", "uxd", "SOCABIM",
       "_FILEVERSION = 1\n_DRIVE = COUPLED\n_START = 20.0\n_STEPSIZE = 0.05\n_STEPCOUNT = 4\n_2THETACOUNTS\n"
       " 20.00 11\n 20.05 12\n 20.10 14\n 20.15 18\n"},
      {"scan.udf", "philips_udf", "PANALYTICAL",
       "SampleIdent,Sample5 ,/\nTitle1,fixture ,/\nLabdaAlpha1,         1.54060,/\nLabdaAlpha2,         1.54439,/\n"
       "RatioAlpha21,   0.50000,/\nDataAngleRange,  10.0000,  10.2000,/\nScanStepSize,    0.020,/\nRawScan\n"
       "     100,     200,     300,     400,     500,     600,     700,     800,\n     900,    1000,    1100/\n"},
      {"scan.xrdml", "xrdml", "PANALYTICAL",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<xrdMeasurements xmlns=\"http://www.xrdml.com/XRDMeasurement/1.0\">\n"
       "<xrdMeasurement measurementType=\"Scan\" status=\"Completed\">\n"
       "<usedWavelength intended=\"K-Alpha 1\">\n"
       "<kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>\n<kAlpha2 unit=\"Angstrom\">1.5444260</kAlpha2>\n"
       "<kBeta unit=\"Angstrom\">1.3922500</kBeta>\n<ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>\n"
       "</usedWavelength>\n<scan appendNumber=\"0\" mode=\"Continuous\" scanAxis=\"Gonio\" status=\"Completed\">\n"
       "<dataPoints>\n<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>20.00</startPosition>\n"
       "<endPosition>20.10</endPosition>\n</positions>\n<commonCountingTime unit=\"seconds\">1.0</commonCountingTime>\n"
       "<intensities unit=\"counts\">5 7 9 11 13 15</intensities>\n</dataPoints>\n</scan>\n</xrdMeasurement>\n"
       "</xrdMeasurements>\n"},
  };
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.file);
    test::write_file(f.file, f.text);
    const XY ref = xylib_read(f.xylib_type, f.file);
    // The smallest fixture has four points, so a working conversion passes this floor, while the
    // empty columns of a failed one stop the test with a clear message.
    ASSERT_GT(ref.x.size(), 2u) << "xyconv did not read the fixture";
    Diffraction_Pattern p;
    Read_Pattern_File(f.file, p, f.mode);
    ASSERT_FALSE(DiffPatt_Error_Flag) << trimmed(DiffPatt_Error_Message);
    // This has to be an ASSERT: the loop below runs to p.npts and indexes ref, so a longer pattern
    // would read past the end of its vectors.
    ASSERT_EQ(static_cast<size_t>(p.npts), ref.x.size());
    for (int i = 1; i <= p.npts; ++i) {
      // The pattern counts its points from 1, the vectors from 0. The tolerance on x leaves room
      // for rounding of angles built from start and step, yet is far below the smallest step,
      // 0.02.
      EXPECT_NEAR(p.x(i), ref.x[static_cast<size_t>(i - 1)], 1e-4f);
      EXPECT_FLOAT_EQ(p.y(i), ref.y[static_cast<size_t>(i - 1)]);
    }
  }
}

}  // namespace korv_diffraction_patterns_xylib_test
