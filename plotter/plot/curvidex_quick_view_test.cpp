#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "curvidex_plot_state.h"
#include "curvidex_plot_test_window.h"
#include "curvidex_quick_view.h"
#include "curvidex_redraw.h"
#include "korv_gui.h"
#include "korv_test_files.h"

namespace curvidex_quick_view_test {

using namespace curvidex;
namespace fs = std::filesystem;
namespace gui = korv::gui;

// 273.15 K is 0 C (the ice point, not the triple point 273.16 K).
TEST(QuickView, TemperatureInKelvinAndCelsius) {
  EXPECT_EQ(Temperature_Description(273.15f), "   Temperature: 273.15 K -- 0.00 C");
  EXPECT_EQ(Temperature_Description(50.0f), "   Temperature: 50.00 K -- -223.15 C");
}

struct Quick_View_Window : curvidex::test::Recording_Window {
  fs::path dir;
  void SetUp() override {
    Recording_Window::SetUp();
    Set_Mode_None();
    static int made = 0;
    dir = korv::test::scratch_directory("curvidex_quick_view" + std::to_string(++made));
    fs::copy_file(std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf", dir / "a_lamno3.prf");
    fs::copy_file(std::string(CURVIDEX_PRF_DATA) + "/ni.prf", dir / "b_ni.prf");
    std::ofstream(dir / "c_broken.prf") << "not a profile file\n";
  }
  void TearDown() override {
    if (Quick_View.qv_window > 0) gui::close_child_window(Quick_View.qv_window);
    Quick_View = Quick_View_Type{};
    Recording_Window::TearDown();
  }
};

TEST_F(Quick_View_Window, ListsTheReadableFilesAndCopiesOneIntoTheStore) {
  Open_Quick_View();
  ASSERT_GT(Quick_View.qv_window, 0);
  EXPECT_FALSE(gui::find_menu_item(40030)->enabled);
  ASSERT_TRUE(Quick_View_List(dir.string()));
  ASSERT_EQ(Quick_View.names.size(), 2u);
  EXPECT_EQ(Quick_View.names[0], "a_lamno3.prf");
  EXPECT_NE(gui::recording_log().find("title=\"Attention\" text=\"Unkown format files:\\r\\rc_broken.prf\""),
            std::string::npos)
      << gui::recording_log().substr(0, 3000);
  const gui::WindowRecord* w = gui::find_window(Quick_View.qv_window);
  ASSERT_GE(w->status.texts.size(), 2u);
  EXPECT_EQ(w->status.texts[1], "( 1 / 2 )");
  EXPECT_EQ(w->status.texts[0].find(dir.string() + "/a_lamno3.prf   Temperature:"), 0u);
  Quick_View_Show(2);
  EXPECT_EQ(w->status.texts[1], "( 2 / 2 )");
  // The file shown goes to the main window, whose store was empty.
  Quick_View_Show(1);
  ASSERT_TRUE(Quick_View_To_Main());
  EXPECT_EQ(Profile_Store.nperfiles, 1);
  EXPECT_EQ(Profile_Store.pattern(1).npts, 3296);
  EXPECT_EQ(Plot_State.plot_mode, "single");
  EXPECT_TRUE(Plot_State.prf_shown);
  // Closing gives File > Quick View back.
  gui::Message close;
  close.kind = gui::MessageKind::CloseRequest;
  close.window = Quick_View.qv_window;
  EXPECT_TRUE(ihand_winqvprf(close));
  EXPECT_EQ(Quick_View.qv_window, -1);
  EXPECT_TRUE(gui::find_menu_item(40030)->enabled);
}

// Listing a directory shows dialog 120 with its bar over the files (two
// profiles and a broken file: 1 to 3, set to each in turn) and unloads it
// before the box of the unreadable files, which lists each after a
// carriage return.
TEST_F(Quick_View_Window, ListingShowsItsBarAndNamesTheUnreadableFiles) {
  std::ofstream(dir / "d_broken.plv") << "neither\n";
  Open_Quick_View();
  const size_t from = gui::recording_log().size();
  ASSERT_TRUE(Quick_View_List(dir.string()));
  const std::string log = gui::recording_log().substr(from);
  const size_t shown = log.find("\"Analizing directory for PRF files\"");
  ASSERT_NE(shown, std::string::npos) << log.substr(0, 3000);
  const size_t range = log.find("progress 1221 \"\" = 1 range 1..4", shown);
  EXPECT_NE(range, std::string::npos) << log.substr(shown, 2000);
  size_t at = range;
  for (int k = 1; k <= 4; ++k) {
    at = log.find("1221 = " + std::to_string(k), at);
    EXPECT_NE(at, std::string::npos) << k << "\n" << log.substr(shown, 3000);
    if (at == std::string::npos) return;
  }
  const size_t box = log.find("title=\"Attention\" text=\"Unkown format files:\\r\\rc_broken.prf\\rd_broken.plv\"");
  ASSERT_NE(box, std::string::npos) << log.substr(0, 4000);
  EXPECT_GT(box, at);
  EXPECT_FALSE(gui::dialog_loaded(Dlg_Analysing));
  EXPECT_EQ(Quick_View.names.size(), 2u);
}

TEST_F(Quick_View_Window, RefusedOutsideTheTwoDimensionalModes) {
  Open_Quick_View();
  ASSERT_TRUE(Quick_View_List(dir.string()));
  Set_Mode_Graph3D();
  EXPECT_FALSE(Quick_View_To_Main());
  EXPECT_EQ(Profile_Store.nperfiles, 0);
  EXPECT_NE(gui::recording_log().find("Unable to add profile to main"), std::string::npos);
}

// The mouse zooms the quick view: a box dragged from x 30 to 20 and y 500
// to 2000 (on the 1200 x 800 units, the frame from 15 % to 85 %) draws
// those limits; a click draws the same limits again, a box without height
// too; the right button goes back to the whole file.
TEST_F(Quick_View_Window, MouseBoxZoomsRightButtonShowsTheWholeFile) {
  Open_Quick_View();
  ASSERT_TRUE(Quick_View_List(dir.string()));
  Quick_View_Type& q = Quick_View;
  const float data[4] = {q.xmin, q.xmax, q.ymin, q.ymax};
  ASSERT_LT(data[0], 20.0f);
  ASSERT_GT(data[1], 30.0f);
  const auto at = curvidex::test::Quick_View_Pointer;
  auto drag = [&](float x0, float y0, float x1, float y1) {
    EXPECT_TRUE(ihand_winqvprf(at(gui::MessageKind::MouseDown, 1, x0, y0)));
    EXPECT_TRUE(ihand_winqvprf(at(gui::MessageKind::MouseMove, 0, x1, y1)));
    EXPECT_TRUE(ihand_winqvprf(at(gui::MessageKind::MouseUp, 1, x1, y1)));
  };
  ihand_winqvprf(at(gui::MessageKind::MouseMove, 0, 25.0f, 1000.0f));
  const gui::WindowRecord* w = gui::find_window(q.qv_window);
  ASSERT_GE(w->status.texts.size(), 4u);
  EXPECT_EQ(w->status.texts[2], "X= 25.0000");
  EXPECT_EQ(w->status.texts[3], "Y= 1000.0");
  const size_t before = gui::recording_log().size();
  drag(30.0f, 500.0f, 20.0f, 2000.0f);
  EXPECT_NE(gui::recording_log().find("outline colour=65535 mode=xor", before), std::string::npos)
      << "the box drawn in exclusive-or";
  EXPECT_FALSE(gui::message_enabled(gui::MessageKind::MouseUp));
  EXPECT_NEAR(q.drawn_xmin, 20.0f, 1e-3f);
  EXPECT_NEAR(q.drawn_xmax, 30.0f, 1e-3f);
  EXPECT_NEAR(q.drawn_ymin, 500.0f, 0.05f);
  EXPECT_NEAR(q.drawn_ymax, 2000.0f, 0.05f);
  drag(25.0f, 800.0f, 25.0f, 1500.0f);  // a click, however far in y
  EXPECT_NEAR(q.drawn_xmin, 20.0f, 1e-3f);
  EXPECT_NEAR(q.drawn_ymax, 2000.0f, 0.05f);
  drag(22.0f, 800.0f, 28.0f, 800.0f);  // no height
  EXPECT_NEAR(q.drawn_xmax, 30.0f, 1e-3f);
  EXPECT_NEAR(q.drawn_ymin, 500.0f, 0.05f);
  ihand_winqvprf(at(gui::MessageKind::MouseDown, 3, 25.0f, 1000.0f));
  EXPECT_FLOAT_EQ(q.drawn_xmin, data[0]);
  EXPECT_FLOAT_EQ(q.drawn_xmax, data[1]);
  EXPECT_FLOAT_EQ(q.drawn_ymin, data[2]);
  EXPECT_FLOAT_EQ(q.drawn_ymax, data[3]);
  // Another file shows whole.
  drag(30.0f, 500.0f, 20.0f, 2000.0f);
  Quick_View_Show(2);
  EXPECT_FLOAT_EQ(q.view_xmin, q.xmin);
  EXPECT_FLOAT_EQ(q.drawn_xmax, q.xmax);
}

}  // namespace curvidex_quick_view_test
