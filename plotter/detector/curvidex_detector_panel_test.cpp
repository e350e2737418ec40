// The detector viewer's panel and frame image on the recording backend with
// the program's resources: the data-base search by numor, year and cycle
// (cycle folders of the data base laid out by hand), and the frame image
// drawn by the contour preferences (type of graph, colours, custom levels
// and their key, titles).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "curvidex_detector_numors.h"
#include "curvidex_detector_viewer.h"
#include "curvidex_detector_volume.h"
#include "curvidex_detector_test_numors.h"
#include "curvidex_plot_test_window.h"
#include "curvidex_preferences.h"
#include "korv_gui.h"
#include "korv_instrm_data.h"
#include "korv_test_files.h"

namespace curvidex_detector_panel_test {

using namespace curvidex;
namespace gui = korv::gui;
namespace fs = std::filesystem;

struct DetectorPanel : curvidex::test::Recording_Window {
  fs::path root;
  void SetUp() override {
    Recording_Window::SetUp();
    Detector_Viewer = Detector_Viewer_State{};
    // A data base of two cycle folders and the "data" folder holding SC
    // numors in their thousands folder sc_0, some in two places.
    root = korv::test::scratch_directory("curvidex_detector_panel");
    const std::string numors = CURVIDEX_EXAMPLE_NUMORS;
    for (const auto& [folder, numor] : {std::pair{"063", "004801"}, {"063", "004802"}, {"003", "004802"},
                                        {"data", "004801"}, {"data", "004803"}}) {
      fs::create_directories(root / folder / "sc" / "sc_0");
      fs::copy_file(fs::path(numors) / numor, root / folder / "sc" / "sc_0" / numor,
                    fs::copy_options::overwrite_existing);
    }
    ::setenv("KXTDATA", (root.string() + "/").c_str(), 1);
    korv::Init_Data_Directories();
  }
  void TearDown() override {
    if (Detector_Viewer.Viewer_Child_Window > 0) {
      gui::dialog_unload(Detector_Panel);
      gui::close_child_window(Detector_Viewer.Viewer_Child_Window);
    }
    Detector_Viewer = Detector_Viewer_State{};
    ::unsetenv("KXTDATA");
    korv::Init_Data_Directories();
    Recording_Window::TearDown();
  }
  void press(int button) {
    gui::Message m;
    m.kind = gui::MessageKind::PushButton;
    m.dialog = Detector_Panel;
    m.value1 = button;
    Numor_Panel_Command(m);
  }
  int field(int id) {
    gui::select_dialog(Detector_Panel);
    int v = -1;
    gui::dialog_get_integer(id, v);
    return v;
  }
  int option(int id) {
    gui::select_dialog(Detector_Panel);
    int v = -1;
    gui::dialog_get_option(id, v);
    return v;
  }
};

// The entry of a year in the panel's list: "----" first, 1973 second.
int year_entry(int year) { return year - 1973 + 2; }

TEST_F(DetectorPanel, SearchFindsTheNumorInItsCycleFolder) {
  Detector_Viewer_State& s = Detector_Viewer;
  ASSERT_GT(Open_Detector_Viewer(), 0);
  ASSERT_TRUE(Select_Instrument(s, 3));  // SC
  const std::string sep(1, korv::Path_Separator());
  struct Case {
    int numor, year, cycle;   // year 0: "----"; cycle 8: "---"
    std::string folder;       // where it is found
    int low, high;            // the numors of that folder
  };
  const Case cases[] = {
      {4801, 2006, 3, "063", 4801, 4802},   // the cycle folder 3 of 2006 before "data"
      {4802, 2000, 3, "003", 4802, 4802},   // the year 2000 is a year like any other
      {4801, 0, 8, "data", 4801, 4803},     // no year, no cycle: the "data" folder first,
      {4802, 0, 8, "063", 4801, 4802},      // then the cycle folders from the newest back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.numor) + " " + std::to_string(c.year));
    gui::select_dialog(Detector_Panel);
    gui::dialog_put_integer(1620, c.numor);
    gui::dialog_put_option(1626, c.year == 0 ? 1 : year_entry(c.year));
    gui::dialog_put_option(1627, c.cycle);
    press(1628);
    const std::string expected = root.string() + "/" + c.folder + sep + "sc" + sep + "sc_0" + sep;
    EXPECT_EQ(std::string(korv::trimmed(korv::Instrm_Directory)), expected);
    std::string shown;
    gui::select_dialog(Detector_Panel);
    gui::dialog_get_string(1579, shown);
    EXPECT_EQ(std::string(korv::trimmed(shown)), expected);
    // The folder's listing gives the range of its one numor, and the
    // numor searched is the range to read.
    EXPECT_EQ(field(1580), c.low);
    EXPECT_EQ(field(1581), c.high);
    EXPECT_EQ(field(1582), c.numor);
    EXPECT_EQ(field(1583), c.numor);
  }
}

// Closing the viewer gives the main window back empty: mode "none" with
// nothing counted although a pattern was plotted before, its menu column,
// no mouse messages, the units and plot area of the main window and its
// title screen.
// The panel fills the left pane of the 650-pixel window: at the recording's
// dialog units (2 pixels a unit down) every control, the H/K/L-View choice
// and the buttons below it included, ends above the pane's lower edge.
TEST_F(DetectorPanel, EveryControlOfThePanelLiesInsideItsPane) {
  const Detector_Viewer_State& s = Detector_Viewer;
  ASSERT_GT(Open_Detector_Viewer(), 0);
  const gui::WindowRecord* window = gui::find_window(s.Viewer_Child_Window);
  const gui::WindowRecord* pane = gui::find_window(s.Panel_Pane);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(window->height, 650);
  const gui::DialogRecord* panel = gui::find_dialog(Detector_Panel);
  ASSERT_NE(panel, nullptr);
  int width = 0, height = 0;
  gui::select_dialog(Detector_Panel);
  gui::dialog_size(width, height);
  EXPECT_LE(height, pane->height);
  int seen = 0;
  for (const gui::Control& c : panel->controls) {
    if (c.width <= 0) continue;
    ++seen;
    EXPECT_LE(2 * (c.y + c.height), pane->height) << "control " << c.id;
    EXPECT_LE(2 * (c.x + c.width), width) << "control " << c.id;
  }
  EXPECT_GE(seen, 60);
}

// The numor buttons of the panel are buttons with pictures (first, previous,
// next, last), the frame buttons push buttons with their texts; the numbers
// typed are fields without arrows, only the range to read has spinners.
TEST_F(DetectorPanel, NumorButtonsShowPicturesAndOnlyTheRangeSpins) {
  ASSERT_GT(Open_Detector_Viewer(), 0);
  const gui::DialogRecord* panel = gui::find_dialog(Detector_Panel);
  ASSERT_NE(panel, nullptr);
  struct Case {
    int id;
    gui::ControlKind kind;
    const char *text, *image;
  };
  const Case cases[] = {
      {2023, gui::ControlKind::PictureButton, "", "icon:to_start"},
      {2017, gui::ControlKind::PictureButton, "", "icon:step_left"},
      {2019, gui::ControlKind::PictureButton, "", "icon:step_right"},
      {2021, gui::ControlKind::PictureButton, "", "icon:to_end"},
      {2022, gui::ControlKind::PushButton, "<<", ""},
      {2016, gui::ControlKind::PushButton, "<", ""},
      {2018, gui::ControlKind::PushButton, ">", ""},
      {2020, gui::ControlKind::PushButton, ">>", ""},
      {2024, gui::ControlKind::PushButton, "^", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const gui::Control* found = nullptr;
    for (const gui::Control& k : panel->controls)
      if (k.id == c.id) found = &k;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->kind, c.kind);
    EXPECT_EQ(found->text, c.text);
    EXPECT_EQ(found->image, c.image);
    EXPECT_FALSE(found->enabled);  // until numors are read
  }
  for (const auto& [id, spins] : {std::pair{1620, false}, {1580, false}, {1581, false}, {1582, true}, {1583, true},
                                  {1585, false}, {1586, false}, {1596, false}}) {
    SCOPED_TRACE(id);
    const gui::Control* found = nullptr;
    for (const gui::Control& k : panel->controls)
      if (k.id == id) found = &k;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->kind, gui::ControlKind::IntegerField);
    EXPECT_EQ(found->no_spin, !spins);
  }
}

TEST_F(DetectorPanel, ClosingPutsTheMainWindowInModeNone) {
  Detector_Viewer_State& s = Detector_Viewer;
  Plot_State_Type& p = Plot_State;
  Profile_Store.nperfiles = 1;
  Set_Mode_Single();
  p.xspace_name = "2theta";
  p.x_label = "2Theta (degrees)";
  p.prf_shown = true;
  ASSERT_TRUE(gui::message_enabled(gui::MessageKind::MouseMove));
  ASSERT_GT(Open_Detector_Viewer(), 0);
  EXPECT_TRUE(p.detector_view_open);
  ASSERT_TRUE(Select_Instrument(s, 3));
  gui::draw_select_window(s.Graphics_Pane);
  gui::draw_units(0, 0, 1, 1);
  gui::plot_area(0.12f, 0.12f, 0.8f, 0.9f);  // as a frame map leaves them
  const int viewer = s.Viewer_Child_Window;
  const size_t before = gui::recording_log().size();
  Close_Detector_Viewer();
  const std::string closing = gui::recording_log().substr(before);
  EXPECT_EQ(s.Viewer_Child_Window, -1);
  // The message, the window closed, then the main window's toolbar of mode
  // none and its status bar, in this order.
  const size_t message = closing.find(" Leaving 2D mode"), closed = closing.find("close child " + std::to_string(viewer)),
               toolbar = closing.find("toolbar @0 slot 1 id=30101"), status = closing.find("status 0 part 5 \"none\"");
  ASSERT_TRUE(message != std::string::npos && closed != std::string::npos && toolbar != std::string::npos &&
              status != std::string::npos)
      << closing;
  EXPECT_LT(message, closed);
  EXPECT_LT(closed, toolbar);
  EXPECT_FALSE(p.detector_view_open);
  EXPECT_EQ(p.plot_mode, "none");
  EXPECT_EQ(Profile_Store.nperfiles, 0);
  EXPECT_EQ(p.xspace_name, "----");
  EXPECT_TRUE(p.x_label.empty());
  EXPECT_FALSE(p.prf_shown);
  for (const gui::MessageKind k : {gui::MessageKind::MouseMove, gui::MessageKind::MouseDown,
                                   gui::MessageKind::MouseUp, gui::MessageKind::FieldChanged})
    EXPECT_FALSE(gui::message_enabled(k)) << static_cast<int>(k);
  const gui::MenuItem* open = gui::find_menu_item(40014);
  const gui::MenuItem* save = gui::find_menu_item(40044);
  ASSERT_TRUE(open && save);
  EXPECT_TRUE(open->enabled) << "open pattern: on in mode none";
  EXPECT_FALSE(save->enabled) << "save graphic: off in mode none";
  const gui::DrawState& d = gui::draw_state();
  EXPECT_EQ(d.target.id, 0);
  EXPECT_FLOAT_EQ(d.units.x2, 1200.0f);
  EXPECT_FLOAT_EQ(d.units.y2, 800.0f);
  EXPECT_FLOAT_EQ(d.plot.x1, 0.15f);
  EXPECT_FLOAT_EQ(d.plot.y2, 0.85f);
  gui::Image main;
  ASSERT_TRUE(gui::window_image(0, main));
  ASSERT_FALSE(main.pixels.empty());
  EXPECT_EQ(main.pixels[0] & 0xffffff, Plot_Config.title_screen_background & 0xffffff) << "the title screen";
}

// "..." of the data directory with nothing chosen takes the directory of
// field 1579 again and lists it: the "data" folder holds 4801 and 4803.
TEST_F(DetectorPanel, DataDirectoryLeftUnchosenIsTheFieldsAndIsListed) {
  Detector_Viewer_State& s = Detector_Viewer;
  ASSERT_GT(Open_Detector_Viewer(), 0);
  ASSERT_TRUE(Select_Instrument(s, 3));
  korv::Instrm_Directory = "/nowhere/";
  const std::string data = (root / "data" / "sc" / "sc_0").string() + "/";
  gui::select_dialog(Detector_Panel);
  gui::dialog_put_string(1579, data);
  press(1578);  // the script answers no directory: cancelled
  EXPECT_NE(gui::recording_log().find("directory-dialog"), std::string::npos);
  EXPECT_EQ(std::string(korv::trimmed(korv::Instrm_Directory)), data);
  EXPECT_EQ(field(1580), 4801);
  EXPECT_EQ(field(1581), 4803);
}

// An instrument file that does not read is named in an error box; the next
// "..." starts from it, and field 1657 keeps the file that read before.
TEST_F(DetectorPanel, AnInstrumentFileThatFailsIsTheNextChoicesStart) {
  const fs::path bad = root / "gone ü.instr";  // no such file
  gui::finish_gui();
  gui::init_gui(gui::recording_backend("file \"" + bad.string() + "\"\nanswer ok\nanswer cancel\n"));
  ASSERT_NO_FATAL_FAILURE(curvidex::test::Open_Test_Window(set, CURVIDEX_RES, 800, 500));
  Detector_Viewer_State& s = Detector_Viewer;
  ASSERT_GT(Open_Detector_Viewer(), 0);
  gui::select_dialog(Detector_Panel);
  gui::dialog_put_string(1657, "before.instr");
  press(1658);
  press(1658);
  const std::string log = gui::recording_log();
  const size_t first = log.find("title=\"Open instrument file\"");
  ASSERT_NE(first, std::string::npos) << log;
  const size_t error = log.find("title=\"Error Message\"", first);
  EXPECT_NE(error, std::string::npos) << log.substr(first);
  const size_t second = log.find("title=\"Open instrument file\"", first + 1);
  ASSERT_NE(second, std::string::npos) << log.substr(first);
  const std::string line = log.substr(second, log.find('\n', second) - second);
  EXPECT_NE(line.find("start=" + gui::quoted(bad.string())), std::string::npos) << line;
  EXPECT_EQ(std::string(korv::trimmed(s.Instrument_File)), bad.string());
  std::string shown;
  gui::select_dialog(Detector_Panel);
  gui::dialog_get_string(1657, shown);
  EXPECT_EQ(std::string(korv::trimmed(shown)), "before.instr");
}

// Read refuses an empty range and a detector of no size before anything
// is shown: its information box alone, no progress dialog, the range of
// "Display Numor" as it was.
TEST_F(DetectorPanel, ARefusedReadShowsNoProgress) {
  Detector_Viewer_State& s = Detector_Viewer;
  ASSERT_GT(Open_Detector_Viewer(), 0);
  const struct {
    int instrument, from, to;
    const char* message;
  } cases[] = {{3, 4803, 4801, "No Numors for allocating are present!!!"}, {0, 4801, 4803, "Pixels by Frame is zero!!!"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    if (c.instrument > 0) {
      ASSERT_TRUE(Select_Instrument(s, c.instrument));
    } else {
      s.Map_Points = 0;
    }
    gui::select_dialog(Detector_Panel);
    gui::dialog_range_integer(1585, 7, 9);
    gui::dialog_put_integer(1582, c.from);
    gui::dialog_put_integer(1583, c.to);
    const size_t before = gui::recording_log().size();
    press(1584);
    const std::string read = gui::recording_log().substr(before);
    EXPECT_NE(read.find(c.message), std::string::npos) << read;
    EXPECT_EQ(read.find("id=166"), std::string::npos) << read;
    EXPECT_EQ(read.find("1585"), std::string::npos) << read;
  }
}

// The year list holds its hundred entries ("----", 1973 to this year, then
// blanks), the first selected.
TEST_F(DetectorPanel, YearListHoldsItsHundredEntries) {
  ASSERT_GT(Open_Detector_Viewer(), 0);
  EXPECT_EQ(option(1626), 1);
  gui::select_dialog(Detector_Panel);
  EXPECT_TRUE(gui::dialog_put_option(1626, 100));
  EXPECT_FALSE(gui::dialog_put_option(1626, 101));
}

TEST_F(DetectorPanel, SearchFailuresSayWhyAndResetTheFields) {
  Detector_Viewer_State& s = Detector_Viewer;
  ASSERT_GT(Open_Detector_Viewer(), 0);
  ASSERT_TRUE(Select_Instrument(s, 3));
  korv::Instrm_Directory = "/nowhere/";
  // A year without a cycle.
  gui::select_dialog(Detector_Panel);
  gui::dialog_put_integer(1620, 4801);
  gui::dialog_put_option(1626, year_entry(2006));
  gui::dialog_put_option(1627, 8);
  press(1628);
  EXPECT_NE(gui::recording_log().find("Please, Select a Year and the Reactor cycle on the respective list!!"),
            std::string::npos);
  EXPECT_EQ(std::string(korv::trimmed(korv::Instrm_Directory)), "/nowhere/") << "nothing searched";
  // A numor in none of the folders.
  gui::select_dialog(Detector_Panel);
  gui::dialog_put_integer(1620, 4900);
  gui::dialog_put_option(1626, year_entry(2006));
  gui::dialog_put_option(1627, 3);
  press(1628);
  EXPECT_NE(gui::recording_log().find("Given Numor not found! Please check it!"), std::string::npos);
  EXPECT_EQ(field(1620), 1);
  EXPECT_EQ(option(1626), 1);
  EXPECT_EQ(option(1627), 8);
  EXPECT_EQ(std::string(korv::trimmed(korv::Instrm_Directory)), "/nowhere/");
}

TEST(DetectorFrameImage, LevelsFollowTheTypeOfGraph) {
  Plot_Preferences_Type& p = Plot_Preferences;
  const Plot_Preferences_Type saved = p;
  p.Contour_Min_Colour = gui::rgb_colour(0, 0, 255);
  p.Contour_Max_Colour = gui::rgb_colour(255, 0, 0);
  for (int k = 0; k < 20; ++k) p.Contour_Fill_Colour[static_cast<std::size_t>(k)] = 1000 + k;
  gui::ContourSpec setup;
  std::vector<std::string> labels;
  // Types 1 and 2: ten lines at the middles of ten steps of 0..10.
  for (const int type : {1, 2}) {
    p.Contour_Type = type;
    Frame_Contour_Levels(0, 10, setup, labels);
    ASSERT_EQ(setup.levels.size(), 10u);
    EXPECT_EQ(setup.fill, gui::ContourFill::Lines);
    EXPECT_FLOAT_EQ(setup.levels.front(), 0.5f);
    EXPECT_FLOAT_EQ(setup.levels.back(), 9.5f);
    EXPECT_EQ(setup.colours.front(), p.Contour_Min_Colour);
    EXPECT_EQ(setup.colours.back(), p.Contour_Max_Colour);
    EXPECT_TRUE(labels.empty());
  }
  // Type 3: twenty bands from 0 in steps of 0.5; type 4 sixty-four of 10/64.
  for (const auto& [type, bands] : {std::pair{3, 20}, {4, 64}}) {
    p.Contour_Type = type;
    Frame_Contour_Levels(0, 10, setup, labels);
    ASSERT_EQ(setup.levels.size(), static_cast<std::size_t>(bands));
    EXPECT_EQ(setup.fill, gui::ContourFill::Bands);
    EXPECT_FLOAT_EQ(setup.levels[0], 0.0f);
    EXPECT_FLOAT_EQ(setup.levels[1], 10.0f / static_cast<float>(bands));
    EXPECT_EQ(setup.colours.front(), p.Contour_Min_Colour);
    EXPECT_EQ(setup.colours.back(), p.Contour_Max_Colour);
  }
  // Type 5: the granularity to a multiple of 4 within 4..20, the levels
  // stored back within 3..50; band k in custom colour k.
  struct Custom {
    int granularity, levels;
    std::size_t bands;
    int stored_granularity, stored_levels;
  };
  for (const Custom& c : {Custom{6, 60, 4, 4, 50}, Custom{25, 2, 20, 20, 3}, Custom{8, 10, 8, 8, 10}}) {
    p.Contour_Type = 5;
    p.Contour_Granularity = c.granularity, p.Contour_Levels = c.levels;
    Frame_Contour_Levels(0, 8, setup, labels);
    ASSERT_EQ(setup.levels.size(), c.bands) << c.granularity;
    EXPECT_EQ(p.Contour_Granularity, c.stored_granularity);
    EXPECT_EQ(p.Contour_Levels, c.stored_levels);
    EXPECT_FLOAT_EQ(setup.levels[0], 0.0f);
    EXPECT_FLOAT_EQ(setup.levels[1], 8.0f / static_cast<float>(c.bands));
    EXPECT_EQ(setup.colours[0], 1000);
    EXPECT_EQ(setup.colours.back(), 1000 + static_cast<int>(c.bands) - 1);
    ASSERT_EQ(labels.size(), c.bands);
    EXPECT_EQ(labels.front(), "1 Min");
    EXPECT_EQ(labels[1], "2");
    EXPECT_EQ(labels.back(), std::to_string(c.bands) + " Max");
  }
  // Another type draws nothing.
  p.Contour_Type = 0;
  Frame_Contour_Levels(0, 8, setup, labels);
  EXPECT_TRUE(setup.levels.empty());
  p = saved;
}

TEST(DetectorFrameImage, TitleOfEachMapAndPlaceOfTitles) {
  Detector_Viewer_State s;
  s.Numors = korv::Array1<korv::SXTAL_Numor_Type>(1);
  s.Numors(1).numor = 4801;
  s.Numors_Loaded = 1, s.Current_Numor = 1, s.Current_Frame = 5;
  EXPECT_EQ(Detector_Plot_Title(s), "2D contour plot, Numor:    4801  Frame:   5");
  s.Projection_Mode = true;
  EXPECT_EQ(Detector_Plot_Title(s), "2D contour plot of projection for all frames");
  s.Reciprocal_Mode = true;
  s.View_L = false, s.View_K = true;
  EXPECT_EQ(Detector_Plot_Title(s), "Reciprocal Space contour plot projection along K:");
  s.Projection_Mode = false;
  s.Grid_K = korv::Array1<float>(6);
  for (int k = 1; k <= 6; ++k) s.Grid_K(k) = -1.25f + 0.5f * static_cast<float>(k - 1);
  s.Current_Frame = 2;
  EXPECT_EQ(Detector_Plot_Title(s), "Reciprocal Space contour plot cut at qK:  -0.750");
  s.View_K = false;
  s.Grid_H = korv::Array1<float>(1);
  s.Grid_H(1) = 2;
  s.Current_Frame = 1;
  EXPECT_EQ(Detector_Plot_Title(s), "Reciprocal Space contour plot cut at qH:   2.000");
  EXPECT_EQ(Title_Place(1), gui::TitlePlace::None);
  EXPECT_EQ(Title_Place(2), gui::TitlePlace::Left);
  EXPECT_EQ(Title_Place(3), gui::TitlePlace::Centre);
  EXPECT_EQ(Title_Place(4), gui::TitlePlace::Right);
  EXPECT_EQ(Title_Place(7), gui::TitlePlace::None);
}

TEST_F(DetectorPanel, FrameImageTakesThePreferenceColoursAndTitle) {
  ASSERT_NO_FATAL_FAILURE(curvidex::test::Open_Viewer_With_Bundled_Numors());
  Plot_Preferences_Type& p = Plot_Preferences;
  p.Contour_Type = 5, p.Contour_Granularity = 8;
  p.Contour_Background = gui::rgb_colour(10, 20, 30);
  p.Title_Position = 3;
  const std::size_t before = gui::recording_log().size();
  Plot_Frame_Contour();
  const std::string log = gui::recording_log().substr(before);
  EXPECT_EQ(std::string(korv::trimmed(p.Contour_Title)), "2D contour plot, Numor:    4801  Frame:   5");
  EXPECT_NE(log.find("present contour 32x32"), std::string::npos) << log;
  EXPECT_NE(log.find("present titles \"2D contour plot, Numor:    4801  Frame:   5\""), std::string::npos);
  EXPECT_NE(log.find("\"1 Min\""), std::string::npos) << "the custom key";
  EXPECT_NE(log.find("\"8 Max\""), std::string::npos);
  EXPECT_NE(log.find("\"X-Horizontal PIXEL\""), std::string::npos) << "the axis titles";
  EXPECT_NE(log.find("\"Y-Vertical PIXEL\""), std::string::npos) << log;
  // Only the custom fill has a key: the smooth fill and the lines none.
  for (int type : {1, 2, 3, 4}) {
    p.Contour_Type = type;
    const std::size_t mark = gui::recording_log().size();
    Plot_Frame_Contour();
    const std::string drawn = gui::recording_log().substr(mark);
    EXPECT_NE(drawn.find("present contour 32x32"), std::string::npos) << type;
    EXPECT_EQ(drawn.find("contour-key"), std::string::npos) << type;
    EXPECT_EQ(drawn.find("\"1 Min\""), std::string::npos) << type;
  }
  // A title placed nowhere is not drawn.
  p.Title_Position = 1;
  const std::size_t again = gui::recording_log().size();
  Plot_Frame_Contour();
  EXPECT_EQ(gui::recording_log().substr(again).find("2D contour plot, Numor"), std::string::npos);
}

// The axis titles of the frame image at their preference positions: the x
// title left, centred or right (its anchor moving left to right, the middle
// one halfway); the y title at the top, the middle or the foot of the axis
// (its anchor moving down), written across, turned downwards (-90 degrees)
// or upwards (+90).
TEST_F(DetectorPanel, FrameImageAxisTitlesAtTheirPositions) {
  ASSERT_NO_FATAL_FAILURE(curvidex::test::Open_Viewer_With_Bundled_Numors());
  Plot_Preferences_Type& p = Plot_Preferences;
  const Plot_Preferences_Type saved = p;
  // The anchor (pixels), the justification and the angle of a drawn text.
  struct Drawn {
    int x = -1, y = -1;
    std::string justify, angle;
  };
  auto drawn = [](const std::string& log, const std::string& text) {
    Drawn d;
    for (const std::string& line : korv::test::split_lines(log)) {
      const std::size_t at = line.find(" text "), name = line.find("\"" + text + "\"");
      if (at == std::string::npos || name == std::string::npos) continue;
      std::sscanf(line.c_str() + at + 6, "%d,%d", &d.x, &d.y);
      for (const char* j : {" left", " centre", " right"})
        if (line.find(j, name) != std::string::npos) d.justify = j + 1;
      const std::size_t a = line.find(" angle=");
      d.angle = a == std::string::npos ? "0" : line.substr(a + 7, line.find(' ', a + 7) - a - 7);
    }
    return d;
  };
  auto draw_with = [&](int x_position, int y_position) {
    p.Label_X_Position = x_position, p.Label_Y_Position = y_position;
    const std::size_t before = gui::recording_log().size();
    Plot_Frame_Contour();
    return gui::recording_log().substr(before);
  };
  const char* justify[3] = {"left", "centre", "right"};
  Drawn x[3];
  for (int k = 0; k < 3; ++k) {
    x[k] = drawn(draw_with(2 + k, 1), "X-Horizontal PIXEL");
    EXPECT_EQ(x[k].justify, justify[k]) << "x title position " << 2 + k;
  }
  EXPECT_LT(x[0].x, x[1].x);
  EXPECT_LT(x[1].x, x[2].x);
  EXPECT_NEAR(x[1].x, 0.5 * (x[0].x + x[2].x), 1.5);
  const char* angle[3] = {"0", "-90", "90"};
  for (int way = 0; way < 3; ++way) {
    Drawn y[3];
    for (int place = 0; place < 3; ++place) {
      const int position = 2 + 3 * place + way;
      const std::string log = draw_with(1, position);
      y[place] = drawn(log, "Y-Vertical PIXEL");
      EXPECT_EQ(y[place].angle, angle[way]) << "y title position " << position;
      EXPECT_EQ(log.find("X-Horizontal PIXEL"), std::string::npos) << "x title position 1 draws none";
    }
    EXPECT_LT(y[0].y, y[1].y) << "way " << way;
    EXPECT_LT(y[1].y, y[2].y) << "way " << way;
  }
  EXPECT_EQ(draw_with(1, 1).find("Y-Vertical PIXEL"), std::string::npos);
  p = saved;
}

// The frame image's plot area has equal left, right and bottom margins,
// those of the main plot area's bottom (0.1 of a main area 0.2 ... 0.8 x
// 0.1 ... 0.9 gives 0.1 ... 0.9 x 0.1 ... 0.9), which the main program then
// plots in too; the x and y scales each take their own colour.
TEST_F(DetectorPanel, FrameImageAreaAndScalesOfTheirPreferences) {
  ASSERT_NO_FATAL_FAILURE(curvidex::test::Open_Viewer_With_Bundled_Numors());
  Plot_State_Type& main = Plot_State;
  main.area_x1 = 0.2f, main.area_x2 = 0.8f, main.area_y1 = 0.1f, main.area_y2 = 0.9f;
  Plot_Preferences_Type& p = Plot_Preferences;
  p.Scale_X_Colour = gui::rgb_colour(200, 0, 0);
  p.Scale_Y_Colour = gui::rgb_colour(0, 0, 200);
  const std::size_t before = gui::recording_log().size();
  Plot_Frame_Contour();
  const std::string log = gui::recording_log().substr(before);
  korv::Vec<float, 4> area{};
  Get_Plot_Frame(Detector_Viewer, 1, {.area = &area});
  EXPECT_EQ(area, (korv::Vec<float, 4>{{0.1f, 0.1f, 0.9f, 0.9f}}));
  EXPECT_FLOAT_EQ(main.area_x1, 0.1f);
  EXPECT_FLOAT_EQ(main.area_x2, 0.9f);
  // The numbers of the x scale are centred under their ticks, those of the
  // y scale right-aligned beside theirs.
  int x_numbers = 0, y_numbers = 0, other = 0;
  const std::string x_colour = " colour=" + std::to_string(p.Scale_X_Colour & 0xFFFFFF);
  const std::string y_colour = " colour=" + std::to_string(p.Scale_Y_Colour & 0xFFFFFF);
  for (const std::string& line : korv::test::split_lines(log)) {
    if (line.find(" text ") == std::string::npos || line.find("\"") == std::string::npos) continue;
    const size_t a = line.find('"'), b = line.find('"', a + 1);
    const std::string text = line.substr(a + 1, b - a - 1);
    if (text.empty() || text.find_first_not_of("0123456789.-") != std::string::npos) continue;
    if (line.find(" centre") != std::string::npos && line.find(x_colour) != std::string::npos) ++x_numbers;
    else if (line.find(" right") != std::string::npos && line.find(y_colour) != std::string::npos) ++y_numbers;
    else if (line.find(" centre") != std::string::npos || line.find(" right") != std::string::npos) ++other;
  }
  EXPECT_GE(x_numbers, 2) << log;
  EXPECT_GE(y_numbers, 2) << log;
  EXPECT_EQ(other, 0) << log;
}

// The frame image's plot units and image range are the region asked for,
// not the ends of the pixels it covers (3.4 lies in pixel 3, 20.6 in 21).
TEST_F(DetectorPanel, FrameImageUnitsAreTheRegionAskedFor) {
  ASSERT_NO_FATAL_FAILURE(curvidex::test::Open_Viewer_With_Bundled_Numors());
  Detector_Viewer_State& s = Detector_Viewer;
  Plot_Frame_Contour();
  Draw_Frame_Image(3.4f, 20.6f, 5.2f, 28.7f);
  korv::Vec<float, 4> units{};
  Get_Plot_Frame(s, 1, {.plot_units = &units});
  EXPECT_EQ(units, (korv::Vec<float, 4>{{3.4f, 5.2f, 20.6f, 28.7f}}));  // left, bottom, right, top
  EXPECT_EQ(s.Image_Range, (korv::Vec<float, 4>{{3.4f, 20.6f, 5.2f, 28.7f}}));
}

// After a zoom, every redraw (the contour itself, the views, a scale, the
// numor's frame) shows the whole frame: 1 .. pixels across and down.
TEST_F(DetectorPanel, RedrawsAfterAZoomShowTheWholeFrame) {
  ASSERT_NO_FATAL_FAILURE(curvidex::test::Open_Viewer_With_Bundled_Numors());
  Detector_Viewer_State& s = Detector_Viewer;
  ASSERT_GT(s.Pixels_X, 8);
  ASSERT_GT(s.Pixels_Y, 8);
  const korv::Vec<float, 4> whole{{1.0f, 1.0f, static_cast<float>(s.Pixels_X), static_cast<float>(s.Pixels_Y)}};
  auto command = [](int c) {
    korv::gui::Message m;
    m.kind = korv::gui::MessageKind::Command;
    m.value1 = c;
    Detector_Toolbar_Command(m);
  };
  const std::pair<const char*, std::function<void()>> redraws[] = {
      {"contour", [] { Plot_Frame_Contour(); }},
      {"views", [] { Refresh_Detector_Views(); }},
      {"log scale", [&] { command(40185); }},
      {"square-root scale", [&] { command(40184); }},
      {"linear scale", [&] { command(40183); }},
  };
  for (const auto& [what, redraw] : redraws) {
    // The zoom as the mouse leaves it: the zone and its drawing.
    s.View_Range = korv::Vec<float, 4>{{3.0f, 7.0f, 4.0f, 8.0f}};
    Draw_Frame_Image(3.0f, 7.0f, 4.0f, 8.0f);
    korv::Vec<float, 4> units{};
    Get_Plot_Frame(s, 1, {.plot_units = &units});
    ASSERT_EQ(units, (korv::Vec<float, 4>{{3.0f, 4.0f, 7.0f, 8.0f}})) << what;
    redraw();
    Get_Plot_Frame(s, 1, {.plot_units = &units});
    EXPECT_EQ(units, whole) << what;
  }
}

// An expose or resize of the graphics pane, and a resize of the section
// window, draw the frame image again over the region last drawn: a zoom
// stays (pixels 3..7 across, 4..8 down, 5 x 5 of them) and so do its z units.
TEST_F(DetectorPanel, ExposeAndResizeKeepTheZoom) {
  ASSERT_NO_FATAL_FAILURE(curvidex::test::Open_Viewer_With_Bundled_Numors());
  Detector_Viewer_State& s = Detector_Viewer;
  s.Section_Window = gui::open_child_window({"", -1, -1, 220, 280, 0});
  struct Case {
    gui::MessageKind kind;
    int window;
  };
  for (const Case& c : {Case{gui::MessageKind::Expose, s.Graphics_Pane}, Case{gui::MessageKind::Resize, s.Graphics_Pane},
                        Case{gui::MessageKind::Resize, s.Section_Window}}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " of window " + std::to_string(c.window));
    Plot_Frame_Contour();
    s.View_Range = korv::Vec<float, 4>{{3.0f, 7.0f, 4.0f, 8.0f}};
    Draw_Frame_Image(3.0f, 7.0f, 4.0f, 8.0f);
    korv::Vec<float, 4> area{}, zoom_area{}, units{};
    korv::Vec<float, 2> z{}, zoom_z{};
    Get_Plot_Frame(s, 1, {.area = &zoom_area, .z = &zoom_z});
    gui::Message m;
    m.kind = c.kind, m.window = c.window;
    const std::size_t before = gui::recording_log().size();
    EXPECT_TRUE(Detector_Viewer_Message(m));
    const std::string log = gui::recording_log().substr(before);
    EXPECT_NE(log.find("present contour 5x5 "), std::string::npos) << log;
    Get_Plot_Frame(s, 1, {.area = &area, .plot_units = &units, .z = &z});
    EXPECT_EQ(units, (korv::Vec<float, 4>{{3.0f, 4.0f, 7.0f, 8.0f}}));
    EXPECT_EQ(area, zoom_area);
    EXPECT_EQ(z, zoom_z);
  }
}

// In the omega scan the pointer is read through the scan's plot: frames 1..9
// across 0.15..0.9 of the pane put frame 5 at 0.525; the read-out names the
// numor, the frame and the intensity under the pointer, and outside the
// plot (left of 0.15) it is blank.
TEST_F(DetectorPanel, OmegaScanReadOutThroughTheScansPlot) {
  ASSERT_NO_FATAL_FAILURE(curvidex::test::Open_Viewer_With_Bundled_Numors());
  Detector_Viewer_State& s = Detector_Viewer;
  gui::Message c;
  c.kind = gui::MessageKind::Command;
  c.value1 = 40190;
  Detector_Toolbar_Command(c);
  ASSERT_EQ(s.Display_Kind, 1);
  struct Case {
    float gx;
    int frame;  // 0: not over the plot
  };
  for (const Case& k : {Case{0.525f, 5}, Case{0.15f + 0.75f / 8.0f * 6.2f, 7}, Case{0.1f, 0}}) {
    SCOPED_TRACE(k.gx);
    gui::Message m;
    m.kind = gui::MessageKind::MouseMove, m.window = s.Graphics_Pane, m.gx = k.gx, m.gy = 0.5f;
    Pointer_Event(m);
    const gui::WindowRecord* w = gui::find_window(s.Viewer_Child_Window);
    ASSERT_NE(w, nullptr);
    ASSERT_GE(w->status.texts.size(), 3u);
    if (k.frame == 0) {
      for (int part = 0; part < 3; ++part) EXPECT_EQ(w->status.texts[part], " ") << part;
      continue;
    }
    EXPECT_EQ(w->status.texts[0], " Numor=     4801");
    EXPECT_EQ(w->status.texts[1], " Frame=    " + std::to_string(k.frame));
    const std::string& i = w->status.texts[2];
    ASSERT_EQ(i.size(), 16u) << i;
    EXPECT_EQ(i.substr(0, 6), " Int= ") << i;
    EXPECT_EQ(i[13], '.') << i;
    EXPECT_GT(std::stof(i.substr(6)), 0.0f) << i;
  }
}

// The read-out follows the pointer over the image whether or not the pane
// holds a drawn map (a reopened viewer shows its title screen over the
// numors kept); off the image it is blank.
TEST_F(DetectorPanel, ReadOutOverTheImageAlsoBeforeAMapIsDrawn) {
  ASSERT_NO_FATAL_FAILURE(curvidex::test::Open_Viewer_With_Bundled_Numors());
  Detector_Viewer_State& s = Detector_Viewer;
  ASSERT_EQ(s.Display_Kind, 0);
  Draw_Frame_Image(1.0f, static_cast<float>(s.Pixels_X), 1.0f, static_cast<float>(s.Pixels_Y));
  korv::Vec<float, 4> area{};
  Get_Plot_Frame(s, 1, {.area = &area});
  const float gx = (area(1) + area(3)) / 2, gy = (area(2) + area(4)) / 2;
  auto read_out = [&](float gx, float gy) {
    gui::Message m;
    m.kind = gui::MessageKind::MouseMove, m.window = s.Graphics_Pane, m.gx = gx, m.gy = gy;
    Pointer_Event(m);
    const gui::WindowRecord* w = gui::find_window(s.Viewer_Child_Window);
    return w == nullptr ? std::vector<std::string>{} : w->status.texts;
  };
  for (const bool drawn : {true, false}) {
    SCOPED_TRACE(drawn ? "map drawn" : "no map drawn");
    s.Plot_Drawn = true;
    const std::vector<std::string> shown = read_out(gx, gy);
    ASSERT_GE(shown.size(), 4u);
    ASSERT_EQ(shown[2].substr(0, 4), " X= ");
    s.Plot_Drawn = drawn;
    read_out(area(1) - 0.01f, gy);
    const std::vector<std::string> blank = gui::find_window(s.Viewer_Child_Window)->status.texts;
    for (int part = 0; part < 4; ++part) EXPECT_EQ(blank[static_cast<size_t>(part)], " ") << part;
    const std::vector<std::string> again = read_out(gx, gy);
    ASSERT_GE(again.size(), 4u);
    for (size_t part = 1; part < 4; ++part) EXPECT_EQ(again[part], shown[part]) << part;
  }
}

// The enabled state of a panel control as the recording shows it last in
// the text: 1 enabled, 0 disabled, -1 not shown.
int shown_enabled(const std::string& log, int control) {
  int state = -1;
  for (const std::string& line : korv::test::split_lines(log)) {
    if (line.rfind("dialog-field ", 0) != 0) continue;
    const size_t id = line.find(' ', 13);
    if (id == std::string::npos || line.compare(id + 1, std::to_string(control).size() + 3,
                                                std::to_string(control) + " = ") != 0)
      continue;
    state = line.size() >= 9 && line.compare(line.size() - 9, 9, " disabled") == 0 ? 0 : 1;
  }
  return state;
}

// "Projection" pressed twice: on, the single plane with "<<", "<", ">" and
// ">>" off and "^" left as it was; off, plane 1 of the numor's nine frames
// with every frame button but "<".
TEST_F(DetectorPanel, ProjectionTwiceReturnsToPlaneOne) {
  ASSERT_NO_FATAL_FAILURE(curvidex::test::Open_Viewer_With_Bundled_Numors());
  Detector_Viewer_State& s = Detector_Viewer;
  gui::select_dialog(Detector_Panel);
  for (const int f : {2022, 2016, 2018, 2020, 2024}) gui::dialog_set_enabled(f, true);
  const std::size_t before = gui::recording_log().size();
  press(1653);
  const std::string on = gui::recording_log().substr(before);
  EXPECT_TRUE(s.Projection_Mode);
  EXPECT_EQ(s.Frame_Count, 1);
  EXPECT_EQ(field(1596), 1);
  for (const int f : {2022, 2016, 2018, 2020}) EXPECT_EQ(shown_enabled(on, f), 0) << f << "\n" << on;
  EXPECT_NE(shown_enabled(on, 2024), 0) << "\"^\" is not switched off\n" << on;
  const std::size_t middle = gui::recording_log().size();
  press(1653);
  const std::string off = gui::recording_log().substr(middle);
  EXPECT_FALSE(s.Projection_Mode);
  EXPECT_EQ(s.Current_Frame, 1);
  EXPECT_EQ(s.Frame_Count, 9);
  EXPECT_EQ(field(1586), 1);
  EXPECT_EQ(field(1596), 9);
  for (const int f : {2022, 2018, 2020, 2024}) EXPECT_EQ(shown_enabled(off, f), 1) << f << "\n" << off;
  EXPECT_EQ(shown_enabled(off, 2016), 0) << off;
}

// A numor whose own UB matrix the library refuses (all zeros, as a numor
// without an orientation holds) is shown without a box; the detector is
// still the instrument's: SC, 488 mm away, 32 x 32 pixels of 2 mm.
TEST_F(DetectorPanel, ANumorWithASingularMatrixIsShownSilently) {
  ASSERT_NO_FATAL_FAILURE(curvidex::test::Open_Viewer_With_Bundled_Numors());
  Detector_Viewer_State& s = Detector_Viewer;
  ASSERT_TRUE(s.Detector_Known);
  ASSERT_GE(s.Numors_Loaded, 2);
  s.Numors(2).ub = korv::Mat3f{};
  korv::Current_Detector_Geometry = korv::Detector_Geometry_Type{};
  const std::size_t before = gui::recording_log().size();
  press(2019);
  const std::string log = gui::recording_log().substr(before);
  EXPECT_EQ(field(1585), s.Numors(2).numor);
  EXPECT_EQ(log.find("Singular"), std::string::npos) << log;
  EXPECT_EQ(log.find("box "), std::string::npos) << log;
  curvidex::test::Expect_Detector_Geometry(488.0f, 2.0f, 2.0f, 32, 32, 2);
  EXPECT_FALSE(korv::InstrmData_Error_Flag);
}

}  // namespace curvidex_detector_panel_test
