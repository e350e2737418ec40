#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "curvidex_plot_state.h"
#include "curvidex_profile_delete.h"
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

// A profile file set to the main window is the one a later profile file
// asks to replace (the question answered No: the store keeps it alone);
// once it is deleted and the plot rebuilt, the next one is simply added.
TEST_F(Quick_View_Window, ACopiedProfileFileIsReplacedUntilItIsDeleted) {
  Open_Quick_View();
  ASSERT_TRUE(Quick_View_List(dir.string()));
  Quick_View_Show(1);
  ASSERT_TRUE(Quick_View_To_Main());
  EXPECT_TRUE(Profile_Store.PRF_Loaded);
  const std::string question = "The main window contain a PRF profile:";
  size_t logged = gui::recording_log().size();
  Open_Prf_File((dir / "b_ni.prf").string());
  EXPECT_NE(gui::recording_log().find(question, logged), std::string::npos) << gui::recording_log().substr(logged);
  ASSERT_EQ(Profile_Store.nperfiles, 1) << "answered No: nothing added";
  EXPECT_EQ(korv::trimmed(Profile_Store.profile(1).file_name), "a_lamno3.prf");
  // A measured pattern beside it, then the profile file deleted.
  Profile_Store.nperfiles = 2;
  Copy_Pattern_Record(Profile_Store.pattern(1), Profile_Store.pattern(2));
  Clear_Profile_Record(Profile_Store.profile(2));
  korv::set_text(Profile_Store.profile(2).kind, "DATA");
  korv::Array1<bool> marks(2, false);
  marks(1) = true;
  ASSERT_EQ(Delete_Marked_Profiles(marks), 1);
  Plot_ReMake();
  EXPECT_FALSE(Profile_Store.PRF_Loaded) << "no profile file left";
  EXPECT_EQ(Profile_Store.ProfilePRFactive, 0);
  logged = gui::recording_log().size();
  Open_Prf_File((dir / "b_ni.prf").string());
  EXPECT_EQ(gui::recording_log().find(question, logged), std::string::npos);
  EXPECT_EQ(Profile_Store.nperfiles, 2);
  EXPECT_TRUE(Profile_Store.PRF_Loaded);
}

// After a folder with files, one with no profile file of either kind:
// previous, next and "Set PRF file to Main Window" are greyed, as after a
// folder whose files do not read.
TEST_F(Quick_View_Window, FolderWithoutProfileFilesGreysTheListCommands) {
  const fs::path empty = dir / "empty";
  fs::create_directories(empty);
  std::ofstream(empty / "notes.txt") << "no profile here\n";
  const fs::path unreadable = dir / "unreadable";
  fs::create_directories(unreadable);
  std::ofstream(unreadable / "x.prf") << "not a profile file\n";
  for (const fs::path& next : {empty, unreadable}) {
    SCOPED_TRACE(next.string());
    Open_Quick_View();
    // The commands are buttons of the window's toolbar.
    auto enabled = [](int command) {
      const gui::WindowRecord* w = gui::find_window(Quick_View.qv_window);
      if (w)
        for (const gui::Toolbar& t : w->toolbars)
          for (const gui::ToolbarButton& b : t.buttons)
            if (b.command == command) return b.enabled;
      ADD_FAILURE() << "no button " << command;
      return false;
    };
    ASSERT_TRUE(Quick_View_List(dir.string()));
    ASSERT_TRUE(enabled(40131));
    ASSERT_TRUE(enabled(40126));
    EXPECT_FALSE(Quick_View_List(next.string()));
    for (int command : {40103, 40131, 40126}) EXPECT_FALSE(enabled(command)) << command;
    gui::close_child_window(Quick_View.qv_window);
    Quick_View = Quick_View_Type{};
  }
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

// The picture of the quick view: its pixels, and the frame in them (the
// plot area from 15 % to 85 % of the window, y from the top).
struct Quick_View_Picture {
  gui::Image im;
  int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  explicit Quick_View_Picture(int bitmap) {
    EXPECT_TRUE(gui::bitmap_image(bitmap, im));
    x1 = static_cast<int>(std::lround(0.15 * im.width)), x2 = static_cast<int>(std::lround(0.85 * im.width));
    y1 = static_cast<int>(std::lround(0.15 * im.height)), y2 = static_cast<int>(std::lround(0.85 * im.height));
  }
  int at(int x, int y) const { return im.pixels[static_cast<size_t>(y * im.width + x)]; }
  // Pixels of a colour inside the frame (or outside it), in columns c0..c1 (all by default).
  int count(int colour, bool inside, int c0 = 0, int c1 = 1 << 30) const {
    int n = 0;
    for (int y = 0; y < im.height; ++y)
      for (int x = std::max(c0, 0); x <= std::min(c1, im.width - 1); ++x) {
        const bool in = x >= x1 - 1 && x <= x2 + 1 && y >= y1 - 1 && y <= y2 + 1;
        if (in == inside && at(x, y) == colour) ++n;
      }
    return n;
  }
};

constexpr int Red = 255, Green = 256 * 128, Blue = 65536 * 255, Magenta = 255 + 65536 * 255, Yellowish = 255 + 256 * 200,
              White = 16777215, Grey = 200 + 256 * 200 + 65536 * 200;

void Distinct_Colours() {
  Plot_Preferences_Type& p = Plot_Preferences;
  p.QuickView_Background = Grey;
  p.QuickView_Foreground = White;
  p.Curve_Styles[0].Marker_Colour = Red;
  p.Curve_Styles[0].Line_Colour = 0;
  p.Ycalc_Colour = Yellowish;
  p.Ydif_Colour = Magenta;
}

// Each kind of profile file drawn: observed circles (and a line through
// them unless the file is of integrated intensities), the calculated curve,
// the difference (a blue line, or markers in the difference colour), the
// green reflection ticks, the axis labels of its variable, and nothing of
// the curves outside the frame.
TEST_F(Quick_View_Window, EachKindOfFileIsDrawnWithItsCurvesTicksAndLabels) {
  for (const char* name : {"a_lamno3.prf", "b_ni.prf", "c_broken.prf"}) fs::remove(dir / name);
  std::ofstream(dir / "sx.prf") << "Title: sx\n Sin(theta)/lambda  Fobs  Fcalc  sigma\n"
                                   " 0.1  10.0  9.0  0.5  1.0  1 -1 0\n 0.2  20.0  21.0  0.5  1.0  2 0 0\n"
                                   " 0.3  15.0  14.0  0.5  1.0  2 1 0\n";
  std::ofstream(dir / "tof.prf")
      << "tof\n  1      3     0.00000     0.00000     0.00000  4500.00000     0.00000    0\n     1     0     0\n"
         " T.O.F.\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n"
         "   5000.0000\t  1.0000\t  0.5000\t  0.5000\t  0.2000\n"
         "   6000.0000\t 30.0000\t 28.0000\t  2.0000\t  0.2000\n"
         "   7000.0000\t  2.0000\t  3.0000\t -1.0000\t  0.2000\n"
         "   5500.0000\t        \t        \t        \t        \t      -3\t(  1  1  0)\t  0  1\n";
  fs::copy_file(std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf", dir / "lamno3.prf");
  Distinct_Colours();
  Open_Quick_View();
  ASSERT_TRUE(Quick_View_List(dir.string()));
  ASSERT_EQ(Quick_View.names.size(), 3u);
  const struct {
    const char* file;
    const char* x_label;
    const char* y_label;
    bool mono;
  } cases[] = {{"lamno3.prf", "2Theta", "Intensity (arb. units)", false},
               {"sx.prf", "Intensity (arb. units)", "Fcalc. - Fobs.", true},
               {"tof.prf", "TOF (usec)", "Intensity (arb. units)", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const int k = static_cast<int>(std::find(Quick_View.names.begin(), Quick_View.names.end(), c.file) -
                                   Quick_View.names.begin()) + 1;
    ASSERT_LE(k, 3);
    const size_t from = gui::recording_log().size();
    Quick_View_Show(k);
    const std::string log = gui::recording_log().substr(from);
    EXPECT_NE(log.find("\"" + std::string(c.x_label) + "\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"" + std::string(c.y_label) + "\""), std::string::npos) << log;
    EXPECT_NE(log.find("shape=circle"), std::string::npos) << log;
    const Quick_View_Picture pic(Quick_View.qv_bitmap);
    EXPECT_GT(pic.count(Red, true), 0);
    EXPECT_EQ(pic.count(Red, false), 0) << "observed points outside the frame";
    EXPECT_EQ(pic.count(Yellowish, false), 0);
    EXPECT_EQ(pic.count(Blue, true) > 0, !c.mono) << "the difference line";
    EXPECT_EQ(pic.count(Magenta, true) > 0, c.mono) << "the difference markers";
    EXPECT_EQ(pic.count(Blue, false) + pic.count(Magenta, false), 0);
    // ticks stand at fractions of the difference's offset: the single-crystal
    // values lie far above 0, and their ticks below the view
    EXPECT_EQ(pic.count(Green, true) > 0, !c.mono) << "the reflection ticks";
    EXPECT_EQ(pic.count(Green, false), 0);
  }
}

// Excluded regions are blanked over the frame's height in the plot area's
// colour when the preference asks for it, and keep their curves otherwise.
TEST_F(Quick_View_Window, ExcludedRegionsBlankedWhenAsked) {
  Distinct_Colours();
  Open_Quick_View();
  ASSERT_TRUE(Quick_View_List(dir.string()));
  Quick_View_Type& q = Quick_View;
  Profile_Info_Type& info = q.qv_profile;
  info.n_excl = 1;
  info.excl_min = korv::Array1<float>(1);
  info.excl_max = korv::Array1<float>(1);
  info.excl_min(1) = 30.0f;
  info.excl_max(1) = 36.0f;
  for (bool blank : {true, false}) {
    SCOPED_TRACE(blank);
    Plot_Preferences.QuickView_Flag = blank;
    Plot_Preferences.QuickView_Draw_Colour = Grey;
    Draw_Quick_View(q.xmin, q.xmax, q.ymin, q.ymax);
    const Quick_View_Picture pic(q.qv_bitmap);
    const auto column = [&](float x) {
      return pic.x1 + static_cast<int>((x - q.xmin) / (q.xmax - q.xmin) * static_cast<float>(pic.x2 - pic.x1));
    };
    const int c0 = column(30.0f) + 2, c1 = column(36.0f) - 2;
    ASSERT_LT(c0, c1);
    int curve = 0, white = 0;
    for (int x = c0; x <= c1; ++x)
      for (int y = pic.y1 + 2; y <= pic.y2 - 2; ++y) (pic.at(x, y) == White ? white : curve) += 1;
    if (blank) {
      EXPECT_EQ(curve, 0);
      EXPECT_EQ(Plot_Preferences.QuickView_Draw_Colour, White);
    } else {
      EXPECT_GT(curve, 0);
      EXPECT_EQ(Plot_Preferences.QuickView_Draw_Colour, Grey);
    }
    EXPECT_GT(pic.count(Red, true, pic.x1, c0 - 4), 0) << "the curves beside the region";
  }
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
