#include "curvidex_cw_mouse.h"

#include <gtest/gtest.h>

#include <cmath>

namespace curvidex_cw_mouse_test {

using namespace curvidex_classic;

// Frame 30..50 by 0..2000.
std::vector<Mouse_Mark> click(CW_Mouse_Entry& e, CW_Fit_Context& f, float x, float y) {
  return cwl_pelvar_click(e, f, x, y, 30.0f, 50.0f, 0.0f, 2000.0f);
}

TEST(CurvidexCwMouse, BackgroundThenPeaks) {
  CW_Mouse_Entry e;
  CW_Fit_Context f;
  click(e, f, 32.0f, 100.0f);
  click(e, f, 48.0f, 180.0f);  // background 100 -> 180: 5 per degree
  EXPECT_FLOAT_EQ(e.slope, 5.0f);
  const auto top = click(e, f, 40.0f, 1140.0f);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_FLOAT_EQ(top[0].y1, 140.0f);  // the line from the background level
  EXPECT_FLOAT_EQ(f.LSQ_state.values(13), 1000.0f);
  const auto half = click(e, f, 39.95f, 640.0f);
  ASSERT_EQ(half.size(), 1u);
  EXPECT_FLOAT_EQ(half[0].x1, 40.05f);  // the mirrored point
  EXPECT_EQ(f.npeaks, 1);
  EXPECT_NEAR(f.tables.fwhm(1), 0.1f, 1e-5);
  ASSERT_TRUE(cwl_pelvar_validate(e, f));
  EXPECT_EQ(f.model.Npeak, 1);  // the model's count follows the entry
  EXPECT_EQ(f.LSQ_state.values(6), 0.0f);
  EXPECT_NEAR(f.LSQ_state.values(14), 0.1f, 1e-5);  // one peak: its width in its shift
  EXPECT_NEAR(f.LSQ_state.values(13), 100.0f, 0.01f);  // height x width
}

TEST(CurvidexCwMouse, TwoPeaksAndRefusals) {
  CW_Mouse_Entry e;
  CW_Fit_Context f;
  EXPECT_TRUE(click(e, f, 60.0f, 100.0f).empty());  // outside the frame
  EXPECT_EQ(e.click_count, 0);
  click(e, f, 32.0f, 100.0f);
  EXPECT_TRUE(click(e, f, 32.0f, 150.0f).empty());  // the same abscissa twice
  click(e, f, 48.0f, 100.0f);
  click(e, f, 36.0f, 600.0f);
  click(e, f, 36.1f, 350.0f);  // FWHM 0.2
  click(e, f, 44.0f, 300.0f);
  click(e, f, 43.95f, 200.0f);  // FWHM 0.1
  ASSERT_TRUE(cwl_pelvar_validate(e, f));
  EXPECT_NEAR(f.LSQ_state.values(6), 0.15f * 0.15f, 1e-6);  // square of the mean width
  EXPECT_EQ(f.LSQ_state.values(14), 0.0f);
  EXPECT_EQ(f.LSQ_state.values(18), 0.0f);
  // No peak: the right button ends the mode.
  CW_Mouse_Entry g;
  CW_Fit_Context h;
  click(g, h, 32.0f, 100.0f);
  click(g, h, 48.0f, 100.0f);
  EXPECT_FALSE(cwl_pelvar_validate(g, h));
  // The sixteenth peak is refused.
  CW_Fit_Context full;
  full.npeaks = 15;
  CW_Mouse_Entry m;
  EXPECT_TRUE(click(m, full, 40.0f, 100.0f).empty());
  EXPECT_EQ(m.message, "!! Maximum peaks number = 15 !!");
}

// "Add peak(s)" after a first validation: the next right button scales
// every peak's intensity by its width again, the first one included: height
// 1000 x width 0.1 = 100 at the first validation, 100 x 0.1 = 10 at the
// second; the new peak 500 x 0.2 = 100.
TEST(CurvidexCwMouse, AddedPeaksScaleEveryIntensityAgain) {
  CW_Mouse_Entry e;
  CW_Fit_Context f;
  click(e, f, 32.0f, 100.0f);
  click(e, f, 48.0f, 100.0f);
  click(e, f, 40.0f, 1100.0f);
  click(e, f, 40.05f, 600.0f);  // FWHM 0.1
  ASSERT_TRUE(cwl_pelvar_validate(e, f));
  EXPECT_NEAR(f.LSQ_state.values(13), 100.0f, 0.01f);
  click(e, f, 44.0f, 600.0f);
  click(e, f, 44.1f, 350.0f);  // FWHM 0.2
  ASSERT_TRUE(cwl_pelvar_validate(e, f));
  EXPECT_EQ(f.npeaks, 2);
  EXPECT_NEAR(f.LSQ_state.values(13), 10.0f, 0.001f);
  EXPECT_NEAR(f.LSQ_state.values(17), 500.0f * 0.2f, 0.01f);
  EXPECT_NEAR(f.LSQ_state.values(6), 0.15f * 0.15f, 1e-6);
  EXPECT_EQ(f.LSQ_state.values(14), 0.0f);  // two peaks: the shifts are 0
}

TEST(CurvidexCwMouse, TimeOfFlightEntry) {
  CW_Mouse_Entry e;
  TOF_Fit_Context f;
  f.model.Dtt1 = 22598.6f;
  f.LSQ_state.values(3) = 1.0f;
  f.LSQ_state.values(4) = 20.0f;
  f.LSQ_state.values(5) = 300.0f;
  const auto in = [&](float x, float y) { return tof_pelvar_click(e, f, x, y, 50000.0f, 60000.0f, 0.0f, 1e5f); };
  in(51000.0f, 40.0f);
  in(59000.0f, 60.0f);
  in(57890.0f, 1040.0f);
  in(55000.0f, 500.0f);
  EXPECT_EQ(f.npeaks, 2);
  EXPECT_FLOAT_EQ(f.LSQ_state.values(9), 57890.0f);
  EXPECT_NEAR(f.LSQ_state.values(10), 1040.0f - (40.0f + 20.0f * 6890.0f / 8000.0f), 1e-3);
  ASSERT_TRUE(tof_pelvar_validate(e, f));
  EXPECT_EQ(f.model.Npeak, 2);
  const float h1 = f.LSQ_state.values(10);
  tof_scale_start_intensities(f);
  const double d = 57890.0 / 22598.6;
  EXPECT_NEAR(f.LSQ_state.values(10), h1 * std::sqrt(8.0 * std::log(2.0) * (std::pow(d, 4) + 20.0 * d * d + 300.0)),
              0.05);
}

// The refusals of the time-of-flight entry: clicks outside the frame do
// not count, a peak below the background line starts with its negative
// height above it, the 16th peak is refused with the message, and a right
// click with the background alone validates nothing.
TEST(CurvidexCwMouse, TimeOfFlightRefusals) {
  CW_Mouse_Entry e;
  TOF_Fit_Context f;
  const auto in = [&](float x, float y) { return tof_pelvar_click(e, f, x, y, 50000.0f, 60000.0f, 0.0f, 1000.0f); };
  EXPECT_TRUE(in(49999.0f, 100.0f).empty());  // left of the frame
  EXPECT_TRUE(in(51000.0f, 1001.0f).empty());  // above it
  EXPECT_EQ(e.click_count, 0);
  in(51000.0f, 100.0f);
  in(59000.0f, 200.0f);
  EXPECT_EQ(e.click_count, 2);
  EXPECT_FALSE(tof_pelvar_validate(e, f));  // background only
  // Background at 55000: 100 + 100 * 4000 / 8000 = 150; a click at 120.
  in(55000.0f, 120.0f);
  EXPECT_NEAR(f.LSQ_state.values(10), -30.0f, 1e-3);
  for (int k = 2; k <= 15; ++k) EXPECT_FALSE(in(51000.0f + 500.0f * k, 500.0f).empty()) << k;
  EXPECT_EQ(f.npeaks, 15);
  EXPECT_TRUE(in(58000.0f, 500.0f).empty());
  EXPECT_EQ(e.message, "!! Maximum peaks number = 15 !!");
  EXPECT_EQ(f.npeaks, 15);
  EXPECT_EQ(f.model.Nbac, 2);
}

}  // namespace curvidex_cw_mouse_test
