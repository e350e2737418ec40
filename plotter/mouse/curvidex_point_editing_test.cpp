#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "curvidex_exports.h"
#include "curvidex_mouse.h"
#include "curvidex_peak_records.h"
#include "curvidex_plot_state.h"
#include "curvidex_plot_test_window.h"
#include "curvidex_point_editing.h"
#include "curvidex_profile_store.h"
#include "curvidex_redraw.h"
#include "korv_gui.h"
#include "korv_gui_recording.h"

namespace curvidex_point_editing_test {

using namespace curvidex;
namespace gui = korv::gui;

// One Gaussian peak of 1000 counts on a background of 10 at 2theta = 50,
// sigma 0.3: full width at half maximum 2 sqrt(2 ln 2) 0.3 = 0.706446.
struct Editing_Window : curvidex::test::Recording_Window {
  size_t logged = 0;
  void SetUp() override {
    Recording_Window::SetUp();
    Diffraction_Pattern& p = Profile_Store.pattern(1);
    korv::Allocate_Diffraction_Pattern(p, 4001);
    for (int i = 1; i <= 4001; ++i) {
      const float x = 30.0f + 0.01f * static_cast<float>(i - 1);
      p.x(i) = x;
      p.y(i) = 10.0f + 1000.0f * std::exp(-0.5f * (x - 50.0f) * (x - 50.0f) / 0.09f);
    }
    p.x_min = 30, p.x_max = 70, p.y_min = 10, p.y_max = 1010;
    korv::set_text(p.scattering_variable, "2theta");
    Profile_Store.nperfiles = 1;
    Reset_Fit_Job();
    Peak_List.count = 0;
    Background_Point_List.count = 0;
    Edition_Choices = Edition_Choices_Type{};
    Plot_State.view_xmin = 30, Plot_State.view_xmax = 70, Plot_State.view_ymin = 0, Plot_State.view_ymax = 1100;
    logged = gui::recording_log().size();
  }
  void TearDown() override {
    Reset_Fit_Job();
    Peak_List.count = 0;
    Background_Point_List.count = 0;
    Recording_Window::TearDown();
  }
  // The message boxes shown since the set-up (or the last call).
  std::vector<std::string> boxes() {
    const std::string log = gui::recording_log();
    std::vector<std::string> out;
    size_t at = log.find("\nbox ", logged > 0 ? logged - 1 : 0);
    while (at != std::string::npos) {
      out.push_back(log.substr(at + 1, log.find('\n', at + 1) - at - 1));
      at = log.find("\nbox ", at + 1);
    }
    logged = log.size();
    return out;
  }
  static std::string prompt() { return gui::find_window(0)->status.texts[0]; }
};

TEST_F(Editing_Window, FittingRangeByTwoClicksThenPeaksWithTheirWidth) {
  const Peak_Fit_Job_Type& j = Peak_Fit_Job;
  Select_Fit_Peak(45.0f, 10.0f, false);
  EXPECT_TRUE(j.low_limit_set);
  EXPECT_FALSE(j.high_limit_set);
  EXPECT_EQ(prompt(), "Select now the upper limit on background points");
  // An upper end on the lower one is refused and forgotten.
  Select_Fit_Peak(45.0f, 30.0f, false);
  EXPECT_FALSE(j.high_limit_set);
  const std::vector<std::string> b = boxes();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_NE(b[0].find("The maximal X-value CANNOT"), std::string::npos) << b[0];
  Select_Fit_Peak(55.0f, 30.0f, false);
  EXPECT_TRUE(j.high_limit_set);
  EXPECT_FLOAT_EQ(j.x_fin, 55.0f);
  EXPECT_EQ(prompt(), "From now, you only need add/delete peaks into the range defined previously");
  EXPECT_EQ(j.peak_count, 0);
  // The peak at its top: the range's line gives 20 under x = 50.
  Select_Fit_Peak(50.0f, 1010.0f, false);
  ASSERT_EQ(j.peak_count, 1);
  const Fit_Peak& p = j.Fit_Peaks(1);
  EXPECT_TRUE(p.marked);
  EXPECT_TRUE(p.marker_set);
  EXPECT_FLOAT_EQ(p.intensity, 1010.0f);
  // Half height 515 over a background of 20 is 4.9 counts above the
  // Gaussian's own half height: the width is 2 sqrt(-2 s^2 ln(505/1000)).
  const float expected = 2.0f * std::sqrt(-2.0f * 0.09f * std::log(505.0f / 1000.0f));
  EXPECT_NEAR(p.width, expected, 2e-3f);
  EXPECT_NEAR(p.width, 0.706446f, 0.01f);
  EXPECT_FLOAT_EQ(p.shift_alpha, 50.0f - 0.5f * p.width);
  EXPECT_FLOAT_EQ(p.shift_beta, 20.0f + 0.5f * (1010.0f - 20.0f));
  EXPECT_EQ(prompt(), "A peak was added");
  // Outside the range: nothing.  On its ends: inside (the width fails on
  // the flat background, so the click is dropped without a word).
  Select_Fit_Peak(56.0f, 500.0f, false);
  Select_Fit_Peak(55.0f, 500.0f, false);
  EXPECT_EQ(j.peak_count, 1);
  EXPECT_TRUE(boxes().empty());
  // Within 0.1 % of the range (0.01) of the peak: deleted.
  Select_Fit_Peak(50.009f, 900.0f, false);
  EXPECT_EQ(j.peak_count, 0);
  EXPECT_EQ(prompt(), "A peak was deleted");
}

TEST_F(Editing_Window, TimeOfFlightPeaksGetNoWidth) {
  Select_Fit_Peak(45.0f, 10.0f, true);
  Select_Fit_Peak(55.0f, 10.0f, true);
  Select_Fit_Peak(55.0f, 12.0f, true) ;  // on the upper end: inside, and no width needed
  ASSERT_EQ(Peak_Fit_Job.peak_count, 1);
  EXPECT_TRUE(Peak_Fit_Job.Fit_Peaks(1).marked);
  EXPECT_FALSE(Peak_Fit_Job.Fit_Peaks(1).marker_set);
  EXPECT_FLOAT_EQ(Peak_Fit_Job.Fit_Peaks(1).width, 0.0f);
}

// A full table of fitting peaks answers every further click with the box,
// inside the range or outside it, a click on a listed peak too.
TEST_F(Editing_Window, FullFittingTableAnswersEveryClickWithTheBox) {
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  Select_Fit_Peak(30.0f, 10.0f, true);
  Select_Fit_Peak(60.0f, 10.0f, true);
  for (int k = 1; k <= Max_Fit_Peaks; ++k) {
    j.Fit_Peaks(k).position = 30.0f + 0.1f * static_cast<float>(k - 1);
    j.Fit_Peaks(k).marked = true;
  }
  j.peak_count = Max_Fit_Peaks;
  Select_Fit_Peak(40.05f, 100.0f, true);
  EXPECT_EQ(j.peak_count, Max_Fit_Peaks);
  std::vector<std::string> b = boxes();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_NE(b[0].find("The maximum number of peaks to fit was reached!"), std::string::npos);
  for (const float x : {40.0f + 0.01f, 70.0f}) {  // on peak 101 (within 0.03), and beyond the range
    Select_Fit_Peak(x, 100.0f, true);
    EXPECT_EQ(j.peak_count, Max_Fit_Peaks) << x;
    EXPECT_NEAR(j.Fit_Peaks(101).position, 40.0f, 1e-4f) << x;
    b = boxes();
    ASSERT_EQ(b.size(), 1u) << x;
    EXPECT_NE(b[0].find("The maximum number of peaks to fit was reached!"), std::string::npos) << x;
  }
}

// A click on a listed peak whose width cannot be measured (the flat
// background) leaves the peak: the width comes before the deletion.
TEST_F(Editing_Window, APeakIsDeletedOnlyWhereAWidthIsMeasured) {
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  Select_Fit_Peak(45.0f, 10.0f, false);
  Select_Fit_Peak(55.0f, 30.0f, false);
  j.Fit_Peaks(1).position = 54.0f;  // a peak listed on the flat part
  j.Fit_Peaks(1).marked = true;
  j.peak_count = 1;
  Select_Fit_Peak(54.005f, 500.0f, false);
  EXPECT_EQ(j.peak_count, 1);
  EXPECT_TRUE(boxes().empty());
}

// Peak list 20 (b 4), 30 (b 6), 40 (b 10): the background of an inserted peak.
TEST_F(Editing_Window, InsertedPeakTakesItsNeighboursBackground) {
  struct Case {
    float x, background;
    int place;
  };
  for (const Case c : {Case{25.0f, 5.0f, 2},     // between 20 and 30: their mean
                       Case{35.0f, 8.0f, 3},     // between 30 and 40
                       Case{45.0f, 10.0f, 4},    // after the last: the last's
                       Case{15.0f, 5.0f, 1}}) {  // before the first: mean of the first two
    Peak_List_Type& pk = Peak_List;
    pk.count = 3;
    const float pos[3] = {20, 30, 40}, bg[3] = {4, 6, 10};
    for (int i = 1; i <= 3; ++i) pk.position(i) = pos[i - 1], pk.intensity(i) = 100, pk.background(i) = bg[i - 1];
    Edit_Peak_Point(c.x, 500.0f, true, false);
    ASSERT_EQ(pk.count, 4);
    EXPECT_FLOAT_EQ(pk.position(c.place), c.x);
    EXPECT_FLOAT_EQ(pk.intensity(c.place), 500.0f);
    EXPECT_FLOAT_EQ(pk.background(c.place), c.background) << c.x;
    for (int i = 2; i <= 4; ++i) EXPECT_LT(pk.position(i - 1), pk.position(i));
  }
}

TEST_F(Editing_Window, FirstPeakTakesTheBackgroundPointsLine) {
  Edit_Peak_Point(50.0f, 900.0f, true, false);
  EXPECT_FLOAT_EQ(Peak_List.background(1), 0.0f) << "no background points";
  Peak_List.count = 0;
  Background_Point_List.count = 2;
  Background_Point_List.position(1) = 40, Background_Point_List.value(1) = 10;
  Background_Point_List.position(2) = 60, Background_Point_List.value(2) = 30;
  Edit_Peak_Point(45.0f, 900.0f, true, false);
  EXPECT_FLOAT_EQ(Peak_List.background(1), 15.0f) << "a quarter of the way from 10 to 30";
  EXPECT_FLOAT_EQ(Background_Line_At(70.0f), 30.0f) << "flat beyond the last point";
}

TEST_F(Editing_Window, PeakDeletedByXAloneAndFullListRefused) {
  Peak_List_Type& pk = Peak_List;
  pk.count = 2;
  pk.position(1) = 40, pk.position(2) = 50;
  // Within 1 % of the view's 40: 0.4, strictly; y plays no part.
  Edit_Peak_Point(50.4f, -1000.0f, false, true);
  EXPECT_EQ(pk.count, 2);
  EXPECT_NE(boxes().at(0).find("No peaks found in this position for removing"), std::string::npos);
  Edit_Peak_Point(50.39f, -1000.0f, false, true);
  EXPECT_EQ(pk.count, 1);
  EXPECT_FLOAT_EQ(pk.position(1), 40.0f);
  Edit_Peak_Point(40.0f, 0.0f, true, true);
  Edit_Peak_Point(40.0f, 0.0f, false, false);
  EXPECT_EQ(pk.count, 1) << "both or neither chosen: nothing";
  pk.count = Max_Marked_Points;
  Edit_Peak_Point(35.0f, 10.0f, true, false);
  EXPECT_EQ(pk.count, Max_Marked_Points);
  EXPECT_NE(boxes().at(0).find("The limit number of peaks has been attained!"), std::string::npos);
}

TEST_F(Editing_Window, BackgroundPointsInsertedInOrderDeletedNearBothWays) {
  Background_Point_List_Type& g = Background_Point_List;
  Edit_Background_Point(60.0f, 12.0f, true, false);
  Edit_Background_Point(40.0f, 10.0f, true, false);
  Edit_Background_Point(50.0f, 11.0f, true, false);
  ASSERT_EQ(g.count, 3);
  EXPECT_FLOAT_EQ(g.position(1), 40.0f);
  EXPECT_FLOAT_EQ(g.value(2), 11.0f);
  // 1 % of the view: 0.4 in x, 11 in y.
  Edit_Background_Point(50.1f, 25.0f, false, true);
  EXPECT_EQ(g.count, 3) << "right x, too far in y";
  EXPECT_NE(boxes().at(0).find("No background point found in this position for removing"), std::string::npos);
  Edit_Background_Point(50.1f, 21.0f, false, true);
  EXPECT_EQ(g.count, 2);
  EXPECT_FLOAT_EQ(g.position(2), 60.0f);
  g.count = Max_Marked_Points;
  Edit_Background_Point(55.0f, 10.0f, true, false);
  EXPECT_EQ(g.count, Max_Marked_Points);
  EXPECT_NE(boxes().at(0).find("The limit number of background points has been attained!"), std::string::npos);
}

// Clicks in mode "calculation" reach the edition chosen and redraw; the
// fitting marks (blue drops to the range's line) show on the screen.
TEST_F(Editing_Window, ClicksOfTheCalculationMode) {
  Set_Mode_Single();
  Plot_ReMake();
  Plot_State.plot_mode = "calculation";
  Plot_Current_Mode();
  const Plot_State_Type& s = Plot_State;
  auto click = [&](float x, float y) {
    gui::Message m;
    m.value1 = 1;
    m.gx = 180.0f + (x - s.plot_xmin) / (s.plot_xmax - s.plot_xmin) * 840.0f;
    m.gy = 120.0f + (y - s.plot_ymin) / (s.plot_ymax - s.plot_ymin) * 560.0f;
    for (gui::MessageKind k : {gui::MessageKind::MouseMove, gui::MessageKind::MouseDown, gui::MessageKind::MouseUp}) {
      m.kind = k;
      MouseMovement_graph2d(m);
    }
  };
  Set_Edition_Mode(2);
  click(50.0f, 900.0f);
  EXPECT_EQ(Peak_List.count, 0) << "neither insert nor delete chosen: only a redraw";
  Edition_Choices.peak_insert = true;
  click(50.0f, 900.0f);
  ASSERT_EQ(Peak_List.count, 1);
  EXPECT_NEAR(Peak_List.position(1), 50.0f, 0.1f);
  Set_Edition_Mode(3);
  Edition_Choices.bgr_insert = true;
  click(40.0f, 10.0f);
  EXPECT_EQ(Background_Point_List.count, 1);
  Set_Edition_Mode(1);
  click(45.0f, 10.0f);
  click(55.0f, 10.0f);
  click(50.0f, 1010.0f);
  ASSERT_EQ(Peak_Fit_Job.peak_count, 1);
  gui::Image im;
  ASSERT_TRUE(gui::window_image(0, im));
  int blue = 0, dark_blue = 0;
  for (int p : im.pixels) {
    blue += p == 65536 * 255;
    dark_blue += p == 65536 * 200;
  }
  EXPECT_GT(blue, 100) << "the drop from the top and the width";
  EXPECT_GT(dark_blue, 10) << "the point marks";
}

}  // namespace curvidex_point_editing_test
