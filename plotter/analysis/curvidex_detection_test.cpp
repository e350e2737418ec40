// Detection on patterns made here: Gaussians on a sloping line found where
// they were put and the background points on the line; the two output files
// byte for byte; a Cu K-alpha doublet placed by Bragg's law, its K-alpha2
// companions dropped by peak type 2 and kept by type 1; the refusals.
#include "curvidex_detection.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "curvidex_peak_records.h"
#include "curvidex_test_dir.h"
#include "korv_text.h"

namespace curvidex_detection_test {

using namespace curvidex;

struct Peak {
  double position, height, fwhm;
};

double line_at(double x) { return 200.0 + 3.0 * (x - 20.0); }

korv::Diffraction_Pattern pattern_of(double from, double to, double step, const std::vector<Peak>& peaks) {
  korv::Diffraction_Pattern p;
  const int n = static_cast<int>(std::lround((to - from) / step)) + 1;
  p.npts = n;
  p.x = korv::Array1<float>(n);
  p.y = korv::Array1<float>(n);
  p.sigma = korv::Array1<float>(n);
  for (int i = 1; i <= n; ++i) {
    const double x = from + (i - 1) * step;
    double y = line_at(x);
    for (const Peak& q : peaks) {
      const double s = q.fwhm / 2.354820045;
      y += q.height * std::exp(-0.5 * (x - q.position) * (x - q.position) / (s * s));
    }
    p.x(i) = static_cast<float>(x);
    p.y(i) = static_cast<float>(y);
    p.sigma(i) = static_cast<float>(y);
  }
  korv::set_text(p.file_name, "fixture.dat");
  korv::set_text(p.instrument, "XYSIGMA");
  return p;
}

std::string file_text(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string f15(float v) {
  char b[64];
  std::snprintf(b, sizeof b, "%15.5f", static_cast<double>(v));
  return b;
}

struct Detection : curvidex_test_dir::Plotter_Test {
  void SetUp() override {
    Plotter_Test::SetUp();
    Detection_Settings = Detection_Settings_Type{};
  }
};

TEST_F(Detection, GaussiansOnALineAndTheFilesTheyLeave) {
  const std::vector<Peak> peaks = {{25.0, 2000.0, 0.15}, {32.5, 1200.0, 0.2}, {41.3, 800.0, 0.25}};
  const korv::Diffraction_Pattern p = pattern_of(20.0, 50.0, 0.02, peaks);
  Detection_Result bkg;
  Detect_Peaks_Background(p, 20.0f, 50.0f, "background", bkg);
  ASSERT_FALSE(Detection_Error_Flag) << korv::trimmed(Detection_Error_Message);
  ASSERT_GE(bkg.count, 10);
  EXPECT_LE(bkg.count, static_cast<int>(std::sqrt(1501.0f)));
  for (int i = 1; i <= bkg.count; ++i) {
    // On the line: a point on a peak's tail carries at most a count of it.
    EXPECT_NEAR(bkg.intensities(i), line_at(bkg.positions(i)), 1.0) << bkg.positions(i);
    for (const Peak& q : peaks) EXPECT_GT(std::fabs(bkg.positions(i) - q.position), 1.5 * q.fwhm);
    if (i > 1) {
      EXPECT_GT(bkg.positions(i), bkg.positions(i - 1));
    }
  }
  std::string expected = "! Data file: fixture.dat\n! Format:    XYSIGMA\n! position      background_value\n";
  for (int i = 1; i <= bkg.count; ++i) expected += f15(bkg.positions(i)) + f15(bkg.intensities(i)) + "\n";
  EXPECT_EQ(file_text("background.xy"), expected);

  Detection_Result found;
  Detect_Peaks_Background(p, 20.0f, 50.0f, " ", found);
  ASSERT_FALSE(Detection_Error_Flag) << korv::trimmed(Detection_Error_Message);
  ASSERT_EQ(found.count, 3);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NEAR(found.positions(k), peaks[k - 1].position, 0.01);
    EXPECT_NEAR(found.intensities(k), line_at(peaks[k - 1].position) + peaks[k - 1].height,
                0.02 * peaks[k - 1].height);
    EXPECT_NEAR(found.backgrounds(k), line_at(peaks[k - 1].position), 5.0);
  }
  expected = "! Data file: fixture.dat\n! Format:    XYSIGMA\n! peak_position   peak_intensity   background\n";
  for (int k = 1; k <= 3; ++k)
    expected += f15(found.positions(k)) + f15(found.intensities(k)) + f15(found.backgrounds(k)) + "\n";
  EXPECT_EQ(file_text("peak.aps"), expected);

  // The plotted range limits the search: only the middle peak.
  Detection_Result middle;
  Detect_Peaks_Background(p, 29.0f, 36.0f, " ", middle);
  ASSERT_FALSE(Detection_Error_Flag) << korv::trimmed(Detection_Error_Message);
  ASSERT_EQ(middle.count, 1);
  EXPECT_NEAR(middle.positions(1), 32.5, 0.01);
}

TEST_F(Detection, CopperDoubletByBraggsLaw) {
  // Cu K-alpha1 1.540599, K-alpha2 1.54439 A on d = 2.8, 2.1, 1.6 A; the
  // K-alpha2 peak half as high.
  const double l1 = 1.540599, l2 = 1.54439;
  std::vector<Peak> peaks;
  std::vector<double> alpha1;
  for (const double d : {2.8, 2.1, 1.6}) {
    const double t1 = 2.0 * std::asin(l1 / (2.0 * d)) * 180.0 / M_PI;
    const double t2 = 2.0 * std::asin(l2 / (2.0 * d)) * 180.0 / M_PI;
    peaks.push_back({t1, 3000.0, 0.06});
    peaks.push_back({t2, 1500.0, 0.06});
    alpha1.push_back(t1);
  }
  const korv::Diffraction_Pattern p = pattern_of(25.0, 65.0, 0.01, peaks);
  Detection_Result both, singles;
  Detect_Peaks_Background(p, 25.0f, 65.0f, " ", both);
  ASSERT_FALSE(Detection_Error_Flag) << korv::trimmed(Detection_Error_Message);
  ASSERT_EQ(both.count, 6);
  for (int k = 1; k <= 6; ++k) EXPECT_NEAR(both.positions(k), peaks[static_cast<size_t>(k - 1)].position, 0.01);
  Detection_Settings.peak_type = 2;
  Detect_Peaks_Background(p, 25.0f, 65.0f, " ", singles);
  ASSERT_FALSE(Detection_Error_Flag) << korv::trimmed(Detection_Error_Message);
  ASSERT_EQ(singles.count, 3);
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(singles.positions(k), alpha1[static_cast<size_t>(k - 1)], 0.01);
  // A type without a wavelength ratio pairs nothing.
  Detection_Settings.peak_type = 7;
  Detect_Peaks_Background(p, 25.0f, 65.0f, " ", singles);
  EXPECT_EQ(singles.count, 6);
}

TEST_F(Detection, RefusalsLeaveTheResult) {
  const korv::Diffraction_Pattern peaks = pattern_of(20.0, 30.0, 0.02, {{25.0, 1000.0, 0.2}});
  korv::Diffraction_Pattern flat = pattern_of(20.0, 30.0, 0.02, {});
  for (int i = 1; i <= flat.npts; ++i) flat.y(i) = 100.0f;
  // A step: slopes and flat parts, but no maximum.
  korv::Diffraction_Pattern slope = pattern_of(20.0, 30.0, 0.02, {});
  for (int i = 1; i <= slope.npts; ++i) slope.y(i) += 500.0f / (1.0f + std::exp(-(slope.x(i) - 25.0f) / 0.3f));
  struct Case {
    const korv::Diffraction_Pattern* p;
    float lo, hi;
    const char* mode;
    const char* message;
  };
  const Case cases[] = {
      {&peaks, 24.0f, 24.07f, " ", Too_Few_Background_Message},          // four points
      {&peaks, 10.0f, 15.0f, "background", Too_Few_Background_Message},  // none
      {&flat, 20.0f, 30.0f, "background", Too_Few_Background_Message},   // no slope at all
      {&slope, 20.0f, 30.0f, " ", No_Peak_Message},
      {&peaks, 20.0f, 30.0f, "satellites", No_Calculated_Profile_Message},
  };
  for (const Case& c : cases) {
    Detection_Result r;
    r.count = 7;
    Detect_Peaks_Background(*c.p, c.lo, c.hi, c.mode, r);
    EXPECT_TRUE(Detection_Error_Flag) << c.lo << " " << c.mode;
    EXPECT_EQ(korv::trimmed(Detection_Error_Message), korv::trimmed(c.message)) << c.lo << " " << c.mode;
    EXPECT_EQ(r.count, 7);
  }
  // "Background" with a capital is the peak search.
  Detection_Result r;
  Detect_Peaks_Background(peaks, 20.0f, 30.0f, "Background", r);
  ASSERT_FALSE(Detection_Error_Flag);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.backgrounds.size(), 1);
}

TEST_F(Detection, SatellitesAreWhatTheCalculatedProfileLeaves) {
  // Observed: two peaks; calculated: the first one on the background.
  korv::Diffraction_Pattern p = pattern_of(20.0, 40.0, 0.02, {{25.0, 2000.0, 0.2}, {33.0, 400.0, 0.2}});
  const korv::Diffraction_Pattern calc = pattern_of(20.0, 40.0, 0.02, {{25.0, 2000.0, 0.2}});
  p.ycalc = calc.y;
  p.background = korv::Array1<float>(p.npts);
  for (int i = 1; i <= p.npts; ++i) p.background(i) = static_cast<float>(line_at(p.x(i)));
  Detection_Result r;
  Detect_Peaks_Background(p, 20.0f, 40.0f, "satellites", r);
  ASSERT_FALSE(Detection_Error_Flag) << korv::trimmed(Detection_Error_Message);
  ASSERT_EQ(r.count, 1);
  EXPECT_NEAR(r.positions(1), 33.0, 0.01);
}

// Satellite mode is the peak search on the working intensities
// max(0, y - calculated + background): on a good fit with counting noise
// (Gaussian of sigma sqrt(y), a fixed seed), with and without a bump the
// model lacks, it finds what the peak mode finds on a pattern holding those
// intensities, the same peaks at the same places with the same backgrounds
// (no further filter).  The bump, 12 sigma high, is among them.
TEST_F(Detection, SatellitesAreThePeaksOfTheWorkingIntensities) {
  const korv::Diffraction_Pattern calc =
      pattern_of(20.0, 40.0, 0.02, {{24.0, 3000.0, 0.15}, {27.5, 1200.0, 0.15}, {35.0, 2200.0, 0.15}});
  std::mt19937 random(20061);
  std::normal_distribution<double> unit(0.0, 1.0);
  for (const bool bump : {false, true}) {
    SCOPED_TRACE(bump);
    korv::Diffraction_Pattern p = calc;
    p.ycalc = calc.y;
    p.background = korv::Array1<float>(p.npts);
    for (int i = 1; i <= p.npts; ++i) {
      const double x = p.x(i), y = calc.y(i);
      const double extra = bump ? 12.0 * std::sqrt(line_at(31.0)) * std::exp(-0.5 * std::pow((x - 31.0) / 0.07, 2)) : 0.0;
      p.y(i) = static_cast<float>(y + extra + std::sqrt(y) * unit(random));
      p.background(i) = static_cast<float>(line_at(x));
    }
    korv::Diffraction_Pattern working = p;
    for (int i = 1; i <= p.npts; ++i) working.y(i) = std::max(0.0f, p.y(i) - p.ycalc(i) + p.background(i));
    Detection_Result satellites, peaks;
    Detect_Peaks_Background(p, 20.0f, 40.0f, "satellites", satellites);
    const bool satellites_failed = Detection_Error_Flag;
    Detect_Peaks_Background(working, 20.0f, 40.0f, " ", peaks);
    ASSERT_EQ(satellites_failed, Detection_Error_Flag);
    ASSERT_EQ(satellites.count, peaks.count);
    for (int k = 1; k <= peaks.count; ++k) {
      EXPECT_EQ(satellites.positions(k), peaks.positions(k)) << k;
      EXPECT_EQ(satellites.intensities(k), peaks.intensities(k)) << k;
      EXPECT_EQ(satellites.backgrounds(k), peaks.backgrounds(k)) << k;
    }
    if (bump) {
      bool found = false;
      for (int k = 1; k <= satellites.count; ++k) found = found || std::abs(satellites.positions(k) - 31.0f) < 0.03f;
      EXPECT_TRUE(found) << "the bump the model lacks";
    }
  }
}

// A range of four points is cut into two intervals (the square root of
// 4), so it can give two background points: with a threshold the dialog
// takes (1.5), 100 0 0 0 gives points 2 and 3, each the mean of its point
// and its neighbours, (100 + 0 + 0) / 3 and 0.  Three points make one
// interval only: too few.
TEST_F(Detection, FourPointsGiveTwoBackgroundPointsThreeDoNot) {
  Detection_Settings.bkg_threshold = 1.5f;
  korv::Diffraction_Pattern p = pattern_of(20.0, 20.06, 0.02, {});
  const float f[] = {100, 0, 0, 0};
  for (int i = 1; i <= 4; ++i) p.y(i) = f[i - 1];
  Detection_Result r;
  Detect_Peaks_Background(p, 20.0f, 20.07f, "background", r);
  ASSERT_FALSE(Detection_Error_Flag) << Detection_Error_Message;
  ASSERT_EQ(r.count, 2);
  EXPECT_NEAR(r.positions(1), 20.02f, 1e-5f);
  EXPECT_NEAR(r.positions(2), 20.04f, 1e-5f);
  EXPECT_NEAR(r.intensities(1), 100.0f / 3.0f, 1e-4f);
  EXPECT_NEAR(r.intensities(2), 0.0f, 1e-6f);
  r.count = 7;
  Detect_Peaks_Background(p, 20.0f, 20.05f, "background", r);
  EXPECT_TRUE(Detection_Error_Flag);
  EXPECT_EQ(korv::trimmed(Detection_Error_Message), korv::trimmed(Too_Few_Background_Message));
  EXPECT_EQ(r.count, 7);
}

// A points file that cannot be opened for writing is named with the
// opening text: a folder in its place, or a current folder that takes no
// file (/proc/self, closed to writing also for the superuser).
TEST_F(Detection, PointsFilesThatCannotBeOpenedAreNamed) {
  const korv::Diffraction_Pattern p = pattern_of(20.0, 50.0, 0.02, {{25.0, 2000.0, 0.15}, {32.5, 1200.0, 0.2}});
  const std::filesystem::path scratch = std::filesystem::current_path();
  struct Case {
    const char* mode;
    bool in_proc;  // else a folder stands in the file's place
    const char* message;
  };
  const Case cases[] = {
      {"background", true, " Problem opening the 'background.xy' file"},
      {" ", true, " Problem opening the 'peak.aps' file: please check the file properties. "},
      {"background", false, " Problem opening the 'background.xy' file"},
      {" ", false, " Problem opening the 'peak.aps' file: please check the file properties. "},
  };
  for (const Case& c : cases) {
    std::filesystem::create_directory(scratch / "background.xy");
    std::filesystem::create_directory(scratch / "peak.aps");
    if (c.in_proc) std::filesystem::current_path("/proc/self");
    Detection_Result r;
    r.count = 7;
    Detect_Peaks_Background(p, 20.0f, 50.0f, c.mode, r);
    std::filesystem::current_path(scratch);
    EXPECT_TRUE(Detection_Error_Flag) << c.message;
    EXPECT_EQ(Detection_Error_Message.substr(0, std::string(c.message).size()), c.message);
    EXPECT_EQ(r.count, 7) << c.message;
    std::filesystem::remove(scratch / "background.xy");
    std::filesystem::remove(scratch / "peak.aps");
  }
}

TEST(SortPointsByX, OrdersAndKeepsEqualOnes) {
  korv::Array1<float> x{3.0f, 1.0f, 2.0f, 1.0f}, y{30.0f, 10.0f, 20.0f, 11.0f}, z{-3.0f, -1.0f, -2.0f, -4.0f};
  Sort_Points_By_X(x, y, 4, &z);
  EXPECT_EQ(x(1), 1.0f);
  EXPECT_EQ(y(1), 10.0f);
  EXPECT_EQ(y(2), 11.0f);
  EXPECT_EQ(z(2), -4.0f);
  EXPECT_EQ(x(4), 3.0f);
  EXPECT_EQ(z(4), -3.0f);
  korv::Array1<float> one{5.0f}, other{6.0f};
  Sort_Points_By_X(one, other, 1);
  EXPECT_EQ(one(1), 5.0f);
}

}  // namespace curvidex_detection_test
