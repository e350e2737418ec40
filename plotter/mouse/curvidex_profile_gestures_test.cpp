#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "curvidex_exports.h"
#include "curvidex_plot_state.h"
#include "curvidex_plot_test_window.h"
#include "curvidex_profile_gestures.h"
#include "curvidex_profile_store.h"
#include "curvidex_redraw.h"
#include "korv_gui.h"
#include "korv_gui_recording.h"

namespace curvidex_profile_gestures_test {

using namespace curvidex;
namespace gui = korv::gui;

// Two profiles of 101 points, x 0..100, flat at 100 and 300, variances 4;
// profile 1 with the excluded region 20..30.
void Two_Profiles() {
  Clear_All_Profiles();
  for (int k = 1; k <= 2; ++k) {
    Diffraction_Pattern& p = Profile_Store.pattern(k);
    korv::Allocate_Diffraction_Pattern(p, 101);
    for (int i = 1; i <= 101; ++i) {
      p.x(i) = static_cast<float>(i - 1);
      p.y(i) = k == 1 ? 100.0f : 300.0f;
      p.sigma(i) = 4.0f;
    }
    p.x_min = 0, p.x_max = 100;
    p.y_min = p.y_max = p.y(1);
    korv::set_text(p.scattering_variable, "2theta");
    Profile_Info_Type& info = Profile_Store.profile(k);
    korv::set_text(info.kind, "DATA");
    korv::set_text(info.file_name, k == 1 ? "first.dat" : "second.dat");
    info.excl_min = korv::Array1<float>(100);
    info.excl_max = korv::Array1<float>(100);
  }
  Profile_Info_Type& first = Profile_Store.profile(1);
  first.n_excl = 1;
  first.excl_min(1) = 20, first.excl_max(1) = 30;
  Profile_Store.nperfiles = 2;
}

const std::vector<int> First_Only{1, 0};

TEST(OffsetProfiles, SelectedOnesMoveWithLimitsAndRegions) {
  Two_Profiles();
  Offset_Profiles(First_Only, 0.5f, -10.0f);
  const Diffraction_Pattern& p = Profile_Store.pattern(1);
  EXPECT_FLOAT_EQ(p.x(1), 0.5f);
  EXPECT_FLOAT_EQ(p.x(101), 100.5f);
  EXPECT_FLOAT_EQ(p.y(50), 90.0f);
  EXPECT_FLOAT_EQ(p.x_max, 100.5f);
  EXPECT_FLOAT_EQ(p.y_min, 90.0f);
  EXPECT_FLOAT_EQ(Profile_Store.profile(1).excl_min(1), 20.5f);
  EXPECT_FLOAT_EQ(Profile_Store.profile(1).excl_max(1), 30.5f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(2).x(1), 0.0f) << "not selected";
  EXPECT_FLOAT_EQ(Profile_Store.pattern(2).y(1), 300.0f);
  Clear_All_Profiles();
}

// About R = 10, P = 20 goes to N = 30: f = 2, s = -10, so 0 -> -10,
// 10 stays, 100 -> 190, the region 20..30 -> 30..50.
TEST(ScaleProfiles, MapAboutThePickedReference) {
  Two_Profiles();
  std::string message;
  ASSERT_TRUE(Scale_Profiles_X(First_Only, 10.0f, 20.0f, 30.0f, message));
  const Diffraction_Pattern& p = Profile_Store.pattern(1);
  EXPECT_FLOAT_EQ(p.x(1), -10.0f);
  EXPECT_FLOAT_EQ(p.x(11), 10.0f);
  EXPECT_FLOAT_EQ(p.x(101), 190.0f);
  EXPECT_FLOAT_EQ(p.x_min, -10.0f);
  EXPECT_FLOAT_EQ(p.x_max, 190.0f);
  EXPECT_FLOAT_EQ(Profile_Store.profile(1).excl_min(1), 30.0f);
  EXPECT_FLOAT_EQ(Profile_Store.profile(1).excl_max(1), 50.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(2).x(101), 100.0f);
  // Y about 50, 100 -> 250: f = 4, s = -150; the variances stay.
  ASSERT_TRUE(Scale_Profiles_Y(First_Only, 50.0f, 100.0f, 250.0f, message));
  EXPECT_FLOAT_EQ(p.y(7), 250.0f);
  EXPECT_FLOAT_EQ(p.sigma(7), 4.0f);
  EXPECT_FLOAT_EQ(p.y_max, 250.0f);
  // A falling y map keeps the stored limits in order.
  ASSERT_TRUE(Scale_Profiles_Y(First_Only, 0.0f, 250.0f, -250.0f, message));
  EXPECT_FLOAT_EQ(p.y(7), -250.0f);
  EXPECT_LE(p.y_min, p.y_max);
  Clear_All_Profiles();
}

TEST(ScaleProfiles, RefusedWithoutAMapOrWhenXWouldNotRise) {
  struct Case {
    bool x;
    float R, P, N;
  };
  for (const Case c : {Case{true, 10, 10, 30},     // present value on the reference
                       Case{false, 5, 5, 8},
                       Case{true, 10, 20, 10},     // f = 0
                       Case{true, 10, 20, 0},      // f = -1: x would fall
                       Case{true, 0, 1e-30f, 1e30f}}) {  // not finite
    Two_Profiles();
    std::string message;
    const bool ok = c.x ? Scale_Profiles_X(First_Only, c.R, c.P, c.N, message)
                        : Scale_Profiles_Y(First_Only, c.R, c.P, c.N, message);
    EXPECT_FALSE(ok) << c.R << " " << c.P << " " << c.N;
    EXPECT_FALSE(message.empty());
    EXPECT_FLOAT_EQ(Profile_Store.pattern(1).x(101), 100.0f) << "unchanged";
    EXPECT_FLOAT_EQ(Profile_Store.pattern(1).y(1), 100.0f);
  }
  Clear_All_Profiles();
}

// The gestures on the recording backend, the boxes answered by the script.
struct Gesture_Window : ::testing::Test {
  gui::ResourceSet set;
  void start(const char* script) {
    gui::init_gui(gui::recording_backend(script));
    ASSERT_NO_FATAL_FAILURE(curvidex::test::Open_Test_Window(set, CURVIDEX_RES, 800, 500));
    Set_Mode_None();
    Two_Profiles();
    Gesture_State = Gesture_State_Type{};
    Plot_ReMake();
  }
  void TearDown() override {
    Clear_All_Profiles();
    gui::finish_gui();
    gui::resource_use(gui::ResourceSet{});
  }
  static float gx_of(float x) {
    const Plot_State_Type& s = Plot_State;
    return 180.0f + (x - s.plot_xmin) / (s.plot_xmax - s.plot_xmin) * 840.0f;
  }
  static float gy_of(float y) {
    const Plot_State_Type& s = Plot_State;
    return 120.0f + (y - s.plot_ymin) / (s.plot_ymax - s.plot_ymin) * 560.0f;
  }
  static gui::Message at(gui::MessageKind k, int button, float x, float y) {
    gui::Message m;
    m.kind = k;
    m.value1 = button;
    m.gx = gx_of(x);
    m.gy = gy_of(y);
    return m;
  }
  using Handler = void (*)(const gui::Message&, std::span<const int>);
  static void drag(Handler h, float x0, float y0, float x1, float y1) {
    h(at(gui::MessageKind::MouseMove, 0, x0, y0), First_Only);
    h(at(gui::MessageKind::MouseDown, 1, x0, y0), First_Only);
    h(at(gui::MessageKind::MouseMove, 0, x1, y1), First_Only);
    h(at(gui::MessageKind::MouseUp, 1, x1, y1), First_Only);
  }
  static std::string last_box() {
    const std::string log = gui::recording_log();
    const size_t at = log.rfind("\nbox ");
    return at == std::string::npos ? std::string() : log.substr(at + 1, log.find('\n', at + 1) - at - 1);
  }
};

TEST_F(Gesture_Window, ArrowOffsetsTheSelectionOnOk) {
  ASSERT_NO_FATAL_FAILURE(start("answer ok\n"));
  Plot_State.MoveMode = 3;
  drag(MouseMovement_OffsetAlign, 40.0f, 150.0f, 50.0f, 200.0f);
  EXPECT_EQ(Plot_State.MoveMode, 0);
  EXPECT_FALSE(gui::message_enabled(gui::MessageKind::MouseUp));
  const std::string box = last_box();
  EXPECT_NE(box.find("title=\"Confirmation\""), std::string::npos) << box;
  EXPECT_NE(box.find("the relative position: 10 , 50"), std::string::npos) << box;
  EXPECT_NE(box.find("first.dat"), std::string::npos);
  EXPECT_EQ(box.find("second.dat"), std::string::npos);
  EXPECT_NEAR(Profile_Store.pattern(1).x(1), 10.0f, 0.01f);
  EXPECT_NEAR(Profile_Store.pattern(1).y(1), 150.0f, 0.05f);
  EXPECT_NEAR(Profile_Store.profile(1).excl_min(1), 30.0f, 0.01f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(2).x(1), 0.0f);
}

TEST_F(Gesture_Window, CancelChangesNothingAndAnArrowOutsideEndsOnTheView) {
  ASSERT_NO_FATAL_FAILURE(start("answer cancel\nanswer ok\n"));
  Plot_State.MoveMode = 3;
  drag(MouseMovement_OffsetAlign, 40.0f, 150.0f, 50.0f, 200.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).x(1), 0.0f);
  EXPECT_EQ(Plot_State.MoveMode, 0);
  // Dragged far right of the plot: the arrow stops at view_xmax.
  const Plot_State_Type& s = Plot_State;
  const float right = s.view_xmax, y = 0.5f * (s.view_ymin + s.view_ymax);
  Plot_State.MoveMode = 3;
  drag(MouseMovement_OffsetAlign, 40.0f, y, right + 500.0f, y);
  EXPECT_NEAR(Profile_Store.pattern(1).x(1), right - 40.0f, 0.05f);
}

TEST_F(Gesture_Window, ScalingXReferenceThenFactor) {
  ASSERT_NO_FATAL_FAILURE(start("answer ok\nanswer ok\n"));
  Plot_State.MoveMode = 5;
  const float y = 200.0f;
  // A pick that moves up and down by much more than 0.02 is refused.
  drag(MouseMovement_ScalingX, 10.0f, y, 10.0f, y + 20.0f);
  EXPECT_FALSE(Gesture_State.scale_x_pivot_set);
  EXPECT_NE(last_box().find("Error selecting X ref. Try again!"), std::string::npos);
  EXPECT_EQ(Plot_State.MoveMode, 5) << "the first phase goes on";
  drag(MouseMovement_ScalingX, 10.0f, y, 10.0f, y);
  ASSERT_TRUE(Gesture_State.scale_x_pivot_set);
  EXPECT_NEAR(Gesture_State.scale_x_pivot, 10.0f, 0.01f);
  MouseMovement_ScalingX(at(gui::MessageKind::MouseMove, 0, 15.0f, y), First_Only);
  EXPECT_EQ(gui::find_window(0)->status.texts[0], "Select multiply factor to scaling X.");
  // 20 dragged to 30: the factor 30 / 20 of the second gesture alone, about
  // 0 (the reference at 10 only a mark), the excluded region with it.
  drag(MouseMovement_ScalingX, 20.0f, y, 30.0f, y);
  EXPECT_EQ(Plot_State.MoveMode, 0);
  EXPECT_FALSE(Gesture_State.scale_x_pivot_set);
  EXPECT_NE(last_box().find("to following equation: X' = 1.5X 0\\r"), std::string::npos) << last_box();
  const Diffraction_Pattern& p = Profile_Store.pattern(1);
  EXPECT_NEAR(p.x(11), 15.0f, 0.05f);
  EXPECT_NEAR(p.x(101), 150.0f, 0.5f);
  EXPECT_NEAR(p.x_max, 150.0f, 0.5f);
  EXPECT_NEAR(Profile_Store.profile(1).excl_min(1), 30.0f, 0.1f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(2).x(101), 100.0f);
}

// The factor's end stays on the side of 0 where the reference was picked:
// below the reference is allowed, past 0 it stops at 0 with the warning,
// and the factor 0 that gives (every x on 0) is refused.
TEST_F(Gesture_Window, ScalingEndStopsAtZero) {
  ASSERT_NO_FATAL_FAILURE(start(""));
  Plot_State.MoveMode = 5;
  drag(MouseMovement_ScalingX, 50.0f, 200.0f, 50.0f, 200.0f);
  ASSERT_TRUE(Gesture_State.scale_x_pivot_set);
  MouseMovement_ScalingX(at(gui::MessageKind::MouseMove, 0, 70.0f, 200.0f), First_Only);
  MouseMovement_ScalingX(at(gui::MessageKind::MouseDown, 1, 70.0f, 200.0f), First_Only);
  MouseMovement_ScalingX(at(gui::MessageKind::MouseMove, 0, 30.0f, 200.0f), First_Only);
  EXPECT_EQ(gui::find_window(0)->status.texts[0], "Select multiply factor to scaling X.");
  MouseMovement_ScalingX(at(gui::MessageKind::MouseMove, 0, -5.0f, 200.0f), First_Only);
  EXPECT_EQ(gui::find_window(0)->status.texts[0], "Warning, X final value can't be lower that X ref selected.");
  MouseMovement_ScalingX(at(gui::MessageKind::MouseMove, 0, 0.0f, 200.0f), First_Only);  // on 0: inside
  MouseMovement_ScalingX(at(gui::MessageKind::MouseUp, 1, 0.0f, 200.0f), First_Only);
  EXPECT_EQ(Plot_State.MoveMode, 0);
  EXPECT_NE(last_box().find("Error Message"), std::string::npos) << last_box();
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).x(101), 100.0f) << "nothing scaled";
}

TEST_F(Gesture_Window, ScalingYReleaseOutsideIsIgnoredRightButtonLeaves) {
  ASSERT_NO_FATAL_FAILURE(start("answer ok\n"));
  Plot_State.MoveMode = 4;
  drag(MouseMovement_ScalingY, 50.0f, 150.0f, 50.0f, 150.0f);
  ASSERT_TRUE(Gesture_State.scale_y_pivot_set);
  MouseMovement_ScalingY(at(gui::MessageKind::MouseMove, 0, 50.0f, 200.0f), First_Only);
  MouseMovement_ScalingY(at(gui::MessageKind::MouseDown, 1, 50.0f, 200.0f), First_Only);
  MouseMovement_ScalingY(at(gui::MessageKind::MouseMove, 0, 50.0f, 1e6f), First_Only);
  MouseMovement_ScalingY(at(gui::MessageKind::MouseUp, 1, 50.0f, 1e6f), First_Only);
  EXPECT_EQ(Plot_State.MoveMode, 4) << "released outside: still running";
  EXPECT_EQ(Gesture_State.scale_y_state, 1);
  MouseMovement_ScalingY(at(gui::MessageKind::MouseMove, 0, 50.0f, 250.0f), First_Only);
  MouseMovement_ScalingY(at(gui::MessageKind::MouseUp, 1, 50.0f, 250.0f), First_Only);
  EXPECT_EQ(Plot_State.MoveMode, 0);
  // 200 -> 250 about 0: f = 1.25; 100 -> 125, the variances stay.
  EXPECT_NE(last_box().find("Y' = 1.25Y 0\\r"), std::string::npos) << last_box();
  EXPECT_NEAR(Profile_Store.pattern(1).y(1), 125.0f, 0.5f);
  EXPECT_NEAR(Profile_Store.pattern(1).sigma(1), 4.0f, 0.1f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(2).y(1), 300.0f);
  // The right button ends the mode at any time.
  Plot_State.MoveMode = 4;
  drag(MouseMovement_ScalingY, 50.0f, 150.0f, 50.0f, 150.0f);
  MouseMovement_ScalingY(at(gui::MessageKind::MouseDown, 3, 50.0f, 100.0f), First_Only);
  EXPECT_EQ(Plot_State.MoveMode, 0);
  EXPECT_FALSE(Gesture_State.scale_y_pivot_set);
}

// The scaling's marks: the reference press draws its lines, its release
// leaves them and adds the dotted reference; the factor's press draws
// nothing, its first move erases the reference press's yellow line; a right
// click leaves every mark for the next drawing.
TEST_F(Gesture_Window, ScalingMarksStayUntilTheNextDrawing) {
  ASSERT_NO_FATAL_FAILURE(start(""));
  Plot_State.MoveMode = 5;
  const float y = 200.0f;
  auto after = [](size_t mark) { return gui::recording_log().substr(mark); };
  auto lines = [](const std::string& log, const char* what) {
    int n = 0;
    for (size_t at = log.find(" line "); at != std::string::npos; at = log.find(" line ", at + 1))
      n += log.substr(at, log.find('\n', at) - at).find(what) != std::string::npos;
    return n;
  };
  MouseMovement_ScalingX(at(gui::MessageKind::MouseMove, 0, 10.0f, y), First_Only);
  size_t mark = gui::recording_log().size();
  MouseMovement_ScalingX(at(gui::MessageKind::MouseDown, 1, 10.0f, y), First_Only);
  EXPECT_GE(lines(after(mark), "mode=xor"), 1) << after(mark);
  mark = gui::recording_log().size();
  MouseMovement_ScalingX(at(gui::MessageKind::MouseUp, 1, 10.0f, y), First_Only);
  ASSERT_TRUE(Gesture_State.scale_x_pivot_set);
  EXPECT_EQ(lines(after(mark), "mode=xor"), 0) << "the press's marks stay: " << after(mark);
  EXPECT_EQ(lines(after(mark), " line "), 1) << after(mark);
  MouseMovement_ScalingX(at(gui::MessageKind::MouseMove, 0, 20.0f, y), First_Only);
  mark = gui::recording_log().size();
  MouseMovement_ScalingX(at(gui::MessageKind::MouseDown, 1, 20.0f, y), First_Only);
  EXPECT_EQ(lines(after(mark), " line "), 0) << after(mark);
  // The first move erases the yellow line at the reference press (10).
  mark = gui::recording_log().size();
  MouseMovement_ScalingX(at(gui::MessageKind::MouseMove, 0, 25.0f, y), First_Only);
  const int ten = static_cast<int>(std::lround(gx_of(10.0f) * 800.0f / 1200.0f));
  bool erased = false;
  for (int dx : {-1, 0, 1}) erased = erased || after(mark).find(" line " + std::to_string(ten + dx) + ",") != std::string::npos;
  EXPECT_TRUE(erased) << ten << "\n" << after(mark);
  mark = gui::recording_log().size();
  MouseMovement_ScalingX(at(gui::MessageKind::MouseDown, 3, 25.0f, y), First_Only);
  EXPECT_EQ(Plot_State.MoveMode, 0);
  EXPECT_EQ(after(mark).find(" line "), std::string::npos) << "no redraw: " << after(mark);
  EXPECT_EQ(after(mark).find("clear"), std::string::npos) << after(mark);
}

// The band's edges for a pointer at gx with the drawn limits lo..hi (frame
// 180..1020 of the 1200-unit width): plot x 0 left of 0, the frame's edges
// outside the limits, the pointer itself inside.
TEST(BandEdge, PointerZeroOrTheFrame) {
  struct Case {
    float lo, hi, gx, edge;
  };
  for (const Case c : {Case{-10, 90, 600, 600},   // inside: the pointer
                       Case{-10, 90, 200, 264},   // x = -7.6 < 0: plot x 0, 180 + 10/100 840
                       Case{-10, 90, 100, 264},   // left of the frame, still x < 0
                       Case{10, 90, 150, 180},    // x = 7.1 < 10: the frame's left edge
                       Case{10, 90, 50, 75},      // x < 0: plot x 0, 180 - 10/80 840, left of the frame
                       Case{10, 90, 1100, 1020},  // right of the frame
                       Case{-90, -10, 1100, 1020}}) {  // x > hi wins over x < 0
    Plot_State = Plot_State_Type{};
    Plot_State.plot_xmin = c.lo;
    Plot_State.plot_xmax = c.hi;
    EXPECT_NEAR(Band_Edge(c.gx), c.edge, 1e-3f) << c.lo << ".." << c.hi << " at " << c.gx;
  }
  Plot_State = Plot_State_Type{};
}

// The recording log's exclusive-or rectangles (their pixel x edges).
std::vector<std::pair<int, int>> Xor_Rectangles(const std::string& log) {
  std::vector<std::pair<int, int>> r;
  for (size_t at = log.find(" rectangle "); at != std::string::npos; at = log.find(" rectangle ", at + 1)) {
    const std::string line = log.substr(at, log.find('\n', at) - at);
    if (line.find("mode=xor") == std::string::npos) continue;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (std::sscanf(line.c_str(), " rectangle %d,%d %d,%d", &x1, &y1, &x2, &y2) == 4) r.emplace_back(x1, x2);
  }
  return r;
}

// One profile: a band dragged from right to left is stored from its lower to
// its upper x as the profile's next region; the band is drawn, erased and
// drawn again while the pointer moves; the mode ends and 40110 is back.
// The right button ends a band or an arrow without drawing anything more:
// the gesture's mark stays until the next drawing.
TEST_F(Gesture_Window, TheRightButtonEndsAGestureAndDrawsNothing) {
  ASSERT_NO_FATAL_FAILURE(start(""));
  Profile_Store.nperfiles = 1;
  Plot_State.MoveMode = 2;
  MouseMovement_SelExclReg(at(gui::MessageKind::MouseDown, 1, 60.0f, 200.0f));
  MouseMovement_SelExclReg(at(gui::MessageKind::MouseMove, 0, 50.0f, 150.0f));
  size_t before = gui::recording_log().size();
  MouseMovement_SelExclReg(at(gui::MessageKind::MouseDown, 3, 50.0f, 150.0f));
  EXPECT_EQ(gui::recording_log().find("draw ", before), std::string::npos) << gui::recording_log().substr(before);
  EXPECT_EQ(Profile_Store.profile(1).n_excl, 1);
  Plot_State.MoveMode = 3;
  MouseMovement_OffsetAlign(at(gui::MessageKind::MouseDown, 1, 40.0f, 150.0f), First_Only);
  MouseMovement_OffsetAlign(at(gui::MessageKind::MouseMove, 0, 50.0f, 200.0f), First_Only);
  before = gui::recording_log().size();
  MouseMovement_OffsetAlign(at(gui::MessageKind::MouseDown, 3, 50.0f, 200.0f), First_Only);
  EXPECT_EQ(gui::recording_log().find("draw ", before), std::string::npos) << gui::recording_log().substr(before);
  EXPECT_EQ(Plot_State.MoveMode, 0);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).x(1), 0.0f);
}

TEST_F(Gesture_Window, BandBecomesTheOneProfilesNextRegion) {
  ASSERT_NO_FATAL_FAILURE(start(""));
  Profile_Store.nperfiles = 1;
  Plot_State.MoveMode = 2;
  gui::menu_set_enabled(40110, false);
  const size_t before = gui::recording_log().size();
  MouseMovement_SelExclReg(at(gui::MessageKind::MouseDown, 1, 60.0f, 200.0f));
  EXPECT_TRUE(gui::message_enabled(gui::MessageKind::MouseUp));
  MouseMovement_SelExclReg(at(gui::MessageKind::MouseMove, 0, 50.0f, 150.0f));
  MouseMovement_SelExclReg(at(gui::MessageKind::MouseMove, 0, 40.0f, 150.0f));
  const std::vector<std::pair<int, int>> bands = Xor_Rectangles(gui::recording_log().substr(before));
  // Pressed, then each move erases the last band and draws the new one.
  ASSERT_EQ(bands.size(), 5u) << gui::recording_log().substr(before);
  EXPECT_EQ(bands[1], bands[0]) << "the first band erased";
  EXPECT_EQ(bands[3], bands[2]);
  // The window is 800 pixels wide for 1200 units: x 40 and 60 at pixels
  // (180 + 840 x/100) 2/3 from the fixture's x 0..100 drawn limits.
  const float px40 = gx_of(40.0f) * 800.0f / 1200.0f, px60 = gx_of(60.0f) * 800.0f / 1200.0f;
  EXPECT_NEAR(std::min(bands[4].first, bands[4].second), px40, 1.0f);
  EXPECT_NEAR(std::max(bands[4].first, bands[4].second), px60, 1.0f);
  MouseMovement_SelExclReg(at(gui::MessageKind::MouseUp, 1, 40.0f, 150.0f));
  const Profile_Info_Type& info = Profile_Store.profile(1);
  ASSERT_EQ(info.n_excl, 2);
  EXPECT_NEAR(info.excl_min(2), 40.0f, 1e-3f);
  EXPECT_NEAR(info.excl_max(2), 60.0f, 1e-3f);
  EXPECT_FLOAT_EQ(info.excl_min(1), 20.0f) << "the file's region kept";
  EXPECT_EQ(Plot_State.MoveMode, 0);
  EXPECT_EQ(Gesture_State.band_state, 0);
  EXPECT_FALSE(gui::message_enabled(gui::MessageKind::MouseUp));
  EXPECT_TRUE(gui::find_menu_item(40110)->enabled);
  EXPECT_EQ(Profile_Store.profile(2).n_excl, 0) << "not loaded: untouched";
}

// A full list refuses the band with a box naming the file; the right
// button leaves the mode without a region.
TEST_F(Gesture_Window, BandRefusedByAFullListAndLeftByTheRightButton) {
  ASSERT_NO_FATAL_FAILURE(start("answer ok\n"));
  Profile_Store.nperfiles = 1;
  Profile_Info_Type& info = Profile_Store.profile(1);
  info.n_excl = 100;
  Plot_State.MoveMode = 2;
  MouseMovement_SelExclReg(at(gui::MessageKind::MouseDown, 1, 40.0f, 200.0f));
  MouseMovement_SelExclReg(at(gui::MessageKind::MouseMove, 0, 50.0f, 200.0f));
  MouseMovement_SelExclReg(at(gui::MessageKind::MouseUp, 1, 50.0f, 200.0f));
  EXPECT_NE(last_box().find("Profile No first.dathas too much number of Excluded Regions"), std::string::npos)
      << last_box();
  EXPECT_EQ(info.n_excl, 100);
  EXPECT_EQ(Plot_State.MoveMode, 0);
  info.n_excl = 1;
  Plot_State.MoveMode = 2;
  MouseMovement_SelExclReg(at(gui::MessageKind::MouseDown, 1, 40.0f, 200.0f));
  MouseMovement_SelExclReg(at(gui::MessageKind::MouseMove, 0, 50.0f, 200.0f));
  MouseMovement_SelExclReg(at(gui::MessageKind::MouseDown, 3, 50.0f, 200.0f));
  EXPECT_EQ(Plot_State.MoveMode, 0);
  EXPECT_TRUE(gui::find_menu_item(40110)->enabled);
  MouseMovement_SelExclReg(at(gui::MessageKind::MouseUp, 1, 50.0f, 200.0f));
  EXPECT_EQ(info.n_excl, 1) << "no region after the right button";
}

// Several profiles: the region dialog proposes the band's limits and adds
// them to the profiles ticked there; Cancel adds nothing and shows no box.
TEST_F(Gesture_Window, BandOverSeveralProfilesGoesThroughTheRegionDialog) {
  ASSERT_NO_FATAL_FAILURE(start("button 1332\nbutton 1\nbutton 2\n"));
  for (int round = 0; round < 2; ++round) {
    Plot_State.MoveMode = 2;
    MouseMovement_SelExclReg(at(gui::MessageKind::MouseDown, 1, 75.0f, 200.0f));
    MouseMovement_SelExclReg(at(gui::MessageKind::MouseMove, 0, 65.0f, 200.0f));
    MouseMovement_SelExclReg(at(gui::MessageKind::MouseUp, 1, 65.0f, 200.0f));
    EXPECT_EQ(Plot_State.MoveMode, 0);
  }
  EXPECT_EQ(Profile_Store.profile(1).n_excl, 2);
  EXPECT_EQ(Profile_Store.profile(2).n_excl, 1);
  EXPECT_NEAR(Profile_Store.profile(1).excl_min(2), 65.0f, 1e-3f);
  EXPECT_NEAR(Profile_Store.profile(2).excl_max(1), 75.0f, 1e-3f);
  EXPECT_EQ(last_box(), "") << "Cancelled shows nothing";
}

// A repaint while the region dialog is open puts the saved picture back and
// draws no edition marks over it (the background line and points of the
// calculation mode come back with the plot drawn after the dialog).
TEST_F(Gesture_Window, TheRegionDialogRepaintsThePictureWithoutTheMarks) {
  ASSERT_NO_FATAL_FAILURE(start("expose\nbutton 2\n"));
  Plot_State.plot_mode = "calculation";
  Set_Edition_Mode(3);
  Background_Point_List.count = 2;
  Background_Point_List.position(1) = 30.0f;
  Background_Point_List.value(1) = 200.0f;
  Background_Point_List.position(2) = 70.0f;
  Background_Point_List.value(2) = 250.0f;
  Plot_Current_Mode();
  Plot_State.MoveMode = 2;
  MouseMovement_SelExclReg(at(gui::MessageKind::MouseDown, 1, 45.0f, 200.0f));
  MouseMovement_SelExclReg(at(gui::MessageKind::MouseMove, 0, 55.0f, 200.0f));
  MouseMovement_SelExclReg(at(gui::MessageKind::MouseUp, 1, 55.0f, 200.0f));
  const std::string log = gui::recording_log();
  const size_t at = log.find("<< expose");
  ASSERT_NE(at, std::string::npos) << log;
  const std::string repaint = log.substr(at, log.find("<< button 2", at) - at);
  EXPECT_NE(repaint.find("bitmap-put window 0"), std::string::npos) << repaint;
  EXPECT_EQ(repaint.find("draw window 0"), std::string::npos) << "marks drawn over the picture\n" << repaint;
  Background_Point_List.count = 0;
  Set_Edition_Mode(0);
}

}  // namespace curvidex_profile_gestures_test
