// The conversion kernels against hand calculations (Bragg's law, Q = 2 pi/d,
// the TOF quadratic) and the excluded regions they carry along.
#include "curvidex_xspace_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_gui_recording_test_fixture.h"

namespace curvidex_xspace_kernels_test {

using namespace curvidex;
namespace gui = korv::gui;

Diffraction_Pattern pattern(std::vector<float> x, float c1, float c2 = 0.0f, bool ycalc = true) {
  Diffraction_Pattern p;
  const int n = static_cast<int>(x.size());
  p.npts = n;
  p.x = korv::Array1<float>(n);
  p.y = korv::Array1<float>(n);
  for (int i = 1; i <= n; ++i) {
    p.x(i) = x[static_cast<size_t>(i - 1)];
    p.y(i) = static_cast<float>(i);
  }
  p.alloc_x = p.alloc_y = true;
  if (ycalc) {
    p.ycalc = korv::Array1<float>(n);
    for (int i = 1; i <= n; ++i) p.ycalc(i) = 10.0f * static_cast<float>(i);
    p.alloc_ycalc = true;
  }
  p.conv(1) = c1;
  p.conv(2) = c2;
  return p;
}

Profile_Info_Type profile(std::vector<float> refl, std::vector<std::array<float, 2>> regions = {}) {
  Profile_Info_Type q;
  korv::set_text(q.file_name, "sample.dat");
  q.nref = static_cast<int>(refl.size());
  q.refl_pos = korv::Array1<float>(q.nref);
  for (int k = 1; k <= q.nref; ++k) q.refl_pos(k) = refl[static_cast<size_t>(k - 1)];
  q.n_excl = static_cast<int>(regions.size());
  for (int e = 1; e <= q.n_excl; ++e) {
    q.excl_min(e) = regions[static_cast<size_t>(e - 1)][0];
    q.excl_max(e) = regions[static_cast<size_t>(e - 1)][1];
  }
  return q;
}

double bragg_d(double tth, double lambda) { return lambda / (2.0 * std::sin(tth * M_PI / 360.0)); }

// d = lambda / (2 sin theta): lambda 1.5406, 2theta 30/20/10 -> 2.97621,
// 4.43598, 8.83820 A, ascending, with y and ycalc reversed along.
TEST(XSpaceKernels, TwoThetaToDReversesToAscendingD) {
  Diffraction_Pattern p = pattern({10.0f, 20.0f, 30.0f}, 1.5406f);
  Profile_Info_Type q = profile({30.0f, 10.0f});
  Convert_2Theta_To_D(p, q);
  const double want[] = {2.97621, 4.43598, 8.83820};
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(p.x(i), want[i - 1], 5e-5) << i;
  EXPECT_FLOAT_EQ(p.y(1), 3.0f);
  EXPECT_FLOAT_EQ(p.ycalc(1), 30.0f);
  EXPECT_FLOAT_EQ(p.x_min, p.x(1));
  EXPECT_FLOAT_EQ(p.x_max, p.x(3));
  EXPECT_FLOAT_EQ(p.y_max, 3.0f);
  // Reflections converted, their order kept.
  EXPECT_NEAR(q.refl_pos(1), 2.97621, 5e-5);
  EXPECT_NEAR(q.refl_pos(2), 8.83820, 5e-5);
}

// Si(111): a = 5.43102 A, d = a / sqrt 3 = 3.13560 A; Cu K-alpha1 1.5406 A
// gives 2theta = 28.442 deg and Q = 2 pi / d = 2.00382 1/A.
TEST(XSpaceKernels, SiliconOneOneOne) {
  const float d111 = static_cast<float>(5.43102 / std::sqrt(3.0));
  EXPECT_NEAR(d111, 3.13560, 1e-5);
  EXPECT_NEAR(D_To_TwoTheta(d111, 1.5406f), 28.442, 1e-3);
  EXPECT_NEAR(TwoTheta_To_D(28.442f, 1.5406f), 3.13560, 1e-4);
  Diffraction_Pattern p = pattern({d111, 4.0f}, 1.5406f);
  Profile_Info_Type q = profile({d111});
  Convert_D_To_Q(p, q);
  EXPECT_NEAR(p.x(2), 2.00382, 1e-5);  // reversed: the small d last
  EXPECT_NEAR(q.refl_pos(1), 2.00382, 1e-5);
  Convert_Q_To_S(p, q);
  EXPECT_NEAR(p.x(2), 1.0 / 3.13560, 1e-6);
  EXPECT_NEAR(p.x(1), 0.25, 1e-7);
}

// 2theta values of 0 and below take the d of the next point; a d below
// lambda/2 gives 180 degrees.
TEST(XSpaceKernels, NonPositiveAnglesAndShortD) {
  Diffraction_Pattern p = pattern({0.0f, 0.0f, 10.0f, 20.0f}, 1.5406f);
  Profile_Info_Type q = profile({});
  Convert_2Theta_To_D(p, q);
  const float d10 = static_cast<float>(bragg_d(10.0, 1.5406));
  EXPECT_NEAR(p.x(3), d10, 1e-4);
  EXPECT_NEAR(p.x(4), d10, 1e-4);
  // Trailing non-positive angles take the d of the last positive one.
  p = pattern({10.0f, 20.0f, 0.0f}, 1.5406f);
  Convert_2Theta_To_D(p, q);
  EXPECT_NEAR(p.x(1), bragg_d(20.0, 1.5406), 1e-4);
  EXPECT_NEAR(p.x(2), bragg_d(20.0, 1.5406), 1e-4);
  EXPECT_FLOAT_EQ(D_To_TwoTheta(0.7f, 1.5406f), 180.0f);
}

// TOF = dtt1 d + dtt2 d^2.  dtt1 100, dtt2 -1 (R = dtt2 / dtt1^2 = -1e-4):
// d = 2 gives 196 and back (roots of -d^2 + 100 d - 196: 2 and 98).  dtt2 0,
// or a quadratic term with |R| <= 1e-6: TOF / dtt1.
TEST(XSpaceKernels, TimeOfFlight) {
  EXPECT_FLOAT_EQ(D_To_TOF(2.0f, 100.0f, -1.0f), 196.0f);
  EXPECT_NEAR(TOF_To_D(196.0f, 100.0f, -1.0f), 2.0, 1e-6);
  // dtt2 > 0: d^2 + 100 d - t for d = 1.5: t = 152.25.
  EXPECT_NEAR(TOF_To_D(152.25f, 100.0f, 1.0f), 1.5, 1e-6);
  EXPECT_FLOAT_EQ(TOF_To_D(1000.0f, 5000.0f, 0.0f), 0.2f);
  EXPECT_FLOAT_EQ(TOF_To_D(1000.0f, 5000.0f, 1.0e-6f), 0.2f);  // |dtt2| <= 1e-6: linear
  // |R| <= 1e-6 (here 5e-10 and -8e-8): the linear term alone, not the root
  // (2 - 2e-5 for the first, 1.99812 for the second).
  struct { float t, dtt1, dtt2, d; } linear[] = {
      {20000.0f, 10000.0f, 0.05f, 2.0f}, {40000.0f, 10000.0f, 0.05f, 4.0f},
      {9992.0f, 5000.0f, -2.0f, 1.9984f}, {9006.75f, 6000.0f, 3.0f, 1.501125f}};
  for (const auto& c : linear) EXPECT_FLOAT_EQ(TOF_To_D(c.t, c.dtt1, c.dtt2), c.d) << c.t;
  Diffraction_Pattern p = pattern({10.0f, 20.0f, 196.0f}, 100.0f, -1.0f);
  Profile_Info_Type q = profile({196.0f}, {{10.0f, 20.0f}});
  Convert_TOF_To_D(p, q);
  EXPECT_NEAR(p.x(3), 2.0, 1e-6);
  EXPECT_LT(p.x(1), p.x(2));  // no reversal
  EXPECT_NEAR(q.refl_pos(1), 2.0, 1e-6);
  Convert_D_To_TOF(p, q);
  EXPECT_NEAR(p.x(1), 10.0, 1e-4);
  EXPECT_NEAR(p.x(3), 196.0, 1e-4);
  EXPECT_NEAR(q.excl_min(1), 10.0, 1e-4);
  EXPECT_NEAR(q.excl_max(1), 20.0, 1e-4);
  // Linear: every element divided, regions not exchanged.
  p = pattern({1000.0f, 2000.0f}, 5000.0f, 0.0f);
  q = profile({}, {{1000.0f, 2000.0f}});
  Convert_TOF_To_D(p, q);
  EXPECT_FLOAT_EQ(p.x(2), 0.4f);
  EXPECT_FLOAT_EQ(q.excl_min(1), 0.2f);
  EXPECT_FLOAT_EQ(q.excl_max(1), 0.4f);
}

// The quadratic TOF = 3000 d + 30 d^2 (R = 3.33e-6) solved in single
// precision, each step rounded to real32 (worked with Python's struct
// rounding): the root lies within two units of the last place of the
// exact one, and F14.4 shows the single-precision digit, where a double-precision root
// rounds the other way.  Exact roots: (-3000 + sqrt(9e6 + 120 t)) / 60.
TEST(XSpaceKernels, TimeOfFlightQuadraticInSinglePrecision) {
  struct {
    float t, d;
    const char* shown;
  } cases[] = {{7063.25f, 2.30144978f, "        2.3014"},
               {7390.25f, 2.40554976f, "        2.4055"},
               {9131.25f, 2.95635033f, "        2.9564"}};
  for (const auto& c : cases) {
    const float d = TOF_To_D(c.t, 3000.0f, 30.0f);
    EXPECT_EQ(d, c.d) << c.t;
    EXPECT_NEAR(d, (-3000.0 + std::sqrt(9.0e6 + 120.0 * c.t)) / 60.0, 5e-7) << c.t;
    EXPECT_EQ(korv::io::fmt("(F14.4)", d), c.shown) << c.t;
  }
}

// Each pair of reciprocal kernels gives back the starting values, in order.
TEST(XSpaceKernels, RoundTrips) {
  using K = void (*)(Diffraction_Pattern&, Profile_Info_Type&);
  struct Case {
    K there, back;
  } cases[] = {{Convert_D_To_S, Convert_S_To_D},
               {Convert_D_To_Q, Convert_Q_To_D},
               {Convert_S_To_Q, Convert_Q_To_S},
               {Convert_D_To_2Theta, Convert_2Theta_To_D}};
  for (const Case& c : cases) {
    Diffraction_Pattern p = pattern({1.2f, 2.5f, 3.7f}, 1.5406f);
    Profile_Info_Type q = profile({2.5f}, {{1.3f, 1.9f}});
    c.there(p, q);
    c.back(p, q);
    const float x[] = {1.2f, 2.5f, 3.7f};
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(p.x(i), x[i - 1], 2e-6 * x[i - 1] * 10);
      EXPECT_FLOAT_EQ(p.y(i), static_cast<float>(i));
    }
    EXPECT_NEAR(q.excl_min(1), 1.3f, 1e-5);
    EXPECT_NEAR(q.excl_max(1), 1.9f, 1e-5);
  }
}

TEST(XSpaceKernels, EmptyPatternAndNoCalculatedProfile) {
  Diffraction_Pattern p;
  Profile_Info_Type q = profile({});
  Convert_D_To_S(p, q);
  EXPECT_EQ(p.x_min, std::numeric_limits<float>::max());
  EXPECT_EQ(p.x_max, -std::numeric_limits<float>::max());
  p = pattern({1.0f, 2.0f}, 0.0f, 0.0f, false);
  Convert_D_To_S(p, q);
  EXPECT_FLOAT_EQ(p.x(1), 0.5f);
  EXPECT_FLOAT_EQ(p.y(1), 2.0f);
  EXPECT_EQ(p.ycalc.size(), 0);
}

struct XSpaceRegions : gui::fixture::Recording_Test {};

// Regions of a 2theta profile to d: lower and upper exchanged; one with a
// limit of 0 or below is deleted after its box, the highest number first.
TEST_F(XSpaceRegions, ConvertedExchangedAndInvalidOnesDeleted) {
  start("answer ok\nanswer ok\n");
  Diffraction_Pattern p = pattern({10.0f, 20.0f}, 1.5406f);
  Profile_Info_Type q = profile({}, {{10.0f, 20.0f}, {30.0f, 40.0f}});
  Convert_2Theta_To_D(p, q);
  ASSERT_EQ(q.n_excl, 2);
  EXPECT_NEAR(q.excl_min(1), bragg_d(20.0, 1.5406), 1e-4);
  EXPECT_NEAR(q.excl_max(1), bragg_d(10.0, 1.5406), 1e-4);
  EXPECT_NEAR(q.excl_min(2), bragg_d(40.0, 1.5406), 1e-4);
  EXPECT_NEAR(q.excl_max(2), bragg_d(30.0, 1.5406), 1e-4);

  q = profile({}, {{0.0f, 5.0f}, {10.0f, 20.0f}, {-3.0f, 4.0f}});
  Convert_2Theta_To_D(p, q);
  ASSERT_EQ(q.n_excl, 1);
  EXPECT_NEAR(q.excl_min(1), bragg_d(20.0, 1.5406), 1e-4);
  const std::string log = gui::recording_log();
  const size_t b3 = log.find("The excluded region No.   3 of");
  const size_t b1 = log.find("The excluded region No.   1 of");
  ASSERT_NE(b3, std::string::npos) << log;
  ASSERT_NE(b1, std::string::npos) << log;
  EXPECT_LT(b3, b1);
  EXPECT_EQ(Invalid_Region_Message(q, 100),
            "The excluded region No. 100 of\rsample.dat contains an invalid value.\rThis excluded region will be deleted");

  // The same regions in a d profile to 2theta: no box, all three converted.
  q = profile({}, {{0.0f, 5.0f}, {10.0f, 20.0f}, {-3.0f, 4.0f}});
  Convert_D_To_2Theta(p, q);
  EXPECT_EQ(q.n_excl, 3);
}

TEST(XSpaceRegionDelete, LastOrMiddle) {
  Profile_Info_Type q = profile({}, {{1, 2}, {3, 4}, {5, 6}});
  Delete_Excluded_Region(q, 3);
  EXPECT_EQ(q.n_excl, 2);
  EXPECT_FLOAT_EQ(q.excl_min(3), 5.0f);  // slot not cleared
  q = profile({}, {{1, 2}, {3, 4}, {5, 6}});
  Delete_Excluded_Region(q, 1);
  ASSERT_EQ(q.n_excl, 2);
  EXPECT_FLOAT_EQ(q.excl_min(1), 3.0f);
  EXPECT_FLOAT_EQ(q.excl_max(2), 6.0f);
}

}  // namespace curvidex_xspace_kernels_test
