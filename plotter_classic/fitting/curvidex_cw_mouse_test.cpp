#include "curvidex_cw_mouse.h"

#include <gtest/gtest.h>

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

}  // namespace curvidex_cw_mouse_test
