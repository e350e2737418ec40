// curvidex-2006's window on the Qt backend (a virtual X server, or Qt's
// off-screen platform): the LaMnO3 profile file with its observed,
// calculated and difference curves and two rows of reflection ticks, and
// the fluorapatite X-ray pattern opened by File > Open as GSAS (CW) and
// shown in d-spacing.  The pictures are checked pixel by pixel.
#include <gtest/gtest.h>

#include <QWheelEvent>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QOpenGLWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>
#include <string>

#include "curvidex_analysis_install.h"
#include "curvidex_detector_numors.h"
#include "curvidex_detector_viewer.h"
#include "curvidex_detector_volume.h"
#include "curvidex_dispatcher.h"
#include "curvidex_exports.h"
#include "curvidex_fit_test_support.h"
#include "curvidex_fit_vectors.h"
#include "curvidex_generic_model.h"
#include "curvidex_generic_window.h"
#include "curvidex_hklgen.h"
#include "curvidex_hklgen_dialog.h"
#include "curvidex_model3d.h"
#include "curvidex_model3d_window.h"
#include "curvidex_contour.h"
#include "curvidex_loader_state.h"
#include "curvidex_open_files.h"
#include "curvidex_peak_records.h"
#include "curvidex_peak_files.h"
#include "curvidex_pelvar.h"
#include "curvidex_plot_state.h"
#include "curvidex_plot_test_window.h"
#include "curvidex_preferences.h"
#include "curvidex_program_runs.h"
#include "curvidex_preferences_dialog.h"
#include "curvidex_program.h"
#include "curvidex_profile_store.h"
#include "curvidex_quick_view.h"
#include "curvidex_redraw.h"
#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"
#include "korv_test_files.h"
#include "korv_instrm_data.h"
#include "korv_messages.h"

namespace curvidex_qt_test {

using korv::gui::GuiQt;
using namespace curvidex;
namespace fs = std::filesystem;
namespace gui = korv::gui;

struct Window_Picture {
  QImage image;
  int frame_x1 = 0, frame_x2 = 0, frame_y1 = 0, frame_y2 = 0;  // the plot area in the picture
  int count(QRgb colour, bool inside) const {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const bool in = x >= frame_x1 - 1 && x <= frame_x2 + 1 && y >= frame_y1 - 1 && y <= frame_y2 + 1;
        if (in == inside && (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff)) ++n;
      }
    return n;
  }
};

QRgb qt_test_rgb(int colour) { return qRgb(colour & 255, (colour >> 8) & 255, (colour >> 16) & 255); }

// The main window of the program's size with its menu and bars.
void qt_test_open_window() {
  static gui::ResourceSet set;
  ASSERT_NO_FATAL_FAILURE(curvidex::test::Open_Test_Window(set, CURVIDEX_RES, 900, 600));
  Set_Mode_None();
}

// LaMnO3's profile and three copies of it by Copy profile (40102); m the
// command message the test goes on with.  Call through ASSERT_NO_FATAL_FAILURE.
void qt_test_four_patterns(gui::Message& m) {
  qt_test_open_window();
  Open_Prf_File(std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf");
  Plot_ReMake();
  m.kind = gui::MessageKind::Command;
  for (int k = 0; k < 3; ++k) {
    m.value1 = 40102;
    Ihand_WinRoot(m);
  }
  ASSERT_EQ(Profile_Store.nperfiles, 4);
}

// The picture of the window, its plot area found from the window's size.
Window_Picture qt_test_picture(const std::string& path) {
  // The window's own messages first (its resize to the canvas left by the bars).
  for (int round = 0; round < 3; ++round) {
    gui::pause_serving(200);
    gui::Message m;
    while (gui::poll_message(m) && m.kind != gui::MessageKind::None)
      if (m.window == 0) Ihand_WinRoot(m);
  }
  Window_Picture p;
  EXPECT_TRUE(gui::gui_backend().snapshot(0, path));
  // The plot is the canvas of the main window, below the bars.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* mw = qobject_cast<QMainWindow*>(top); mw && mw->isVisible() && mw->centralWidget())
      p.image = mw->centralWidget()->grab().toImage();
  const gui::WindowRecord* w = gui::find_window(0);
  EXPECT_EQ(p.image.width(), w->width);
  EXPECT_EQ(p.image.height(), w->height);
  p.image.save(QString::fromStdString(path + ".plot.png"));
  p.frame_x1 = static_cast<int>(0.15 * w->width);
  p.frame_x2 = static_cast<int>(0.85 * w->width);
  p.frame_y1 = static_cast<int>(0.15 * w->height);
  p.frame_y2 = static_cast<int>(0.85 * w->height);
  return p;
}

TEST_F(GuiQt, Lamno3ProfileShowsItsCurvesAndTwoTickRows) {
  qt_test_open_window();
  Open_Prf_File(std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf");
  ASSERT_EQ(Profile_Store.nperfiles, 1);
  const int legend = Plot_Preferences.Legend_Position;
  Plot_Preferences.Legend_Position = 1;  // first without the key (its texts share the colours)
  Plot_ReMake();
  const std::string path = scratch(".png");
  const Window_Picture p = qt_test_picture(path);
  const Plot_Preferences_Type& pr = Plot_Preferences;
  const QRgb observed = qt_test_rgb(pr.Curve_Styles[0].Line_Colour), calculated = qt_test_rgb(pr.Ycalc_Colour),
             difference = qt_test_rgb(pr.Ydif_Colour), ticks = qt_test_rgb(pr.Reflections_Colour),
             orange = qt_test_rgb(255 + 256 * 128);  // no colour of a phase of its own
  EXPECT_GT(p.count(observed, true), 500);
  EXPECT_GT(p.count(calculated, true), 300);
  EXPECT_GT(p.count(difference, true), 300);
  EXPECT_GT(p.count(ticks, true), 100);
  EXPECT_EQ(p.count(orange, true), 0);
  for (QRgb c : {observed, difference, ticks}) EXPECT_EQ(p.count(c, false), 0) << "colour outside the frame";
  // Two tick rows, both in the reflections colour: ticks in the lowest
  // tenth of the frame, in two bands of different columns.
  const Plot_State_Type& s = Plot_State;
  auto row_of = [&](float y) {
    return static_cast<int>(p.frame_y2 - (y - s.plot_ymin) / (s.plot_ymax - s.plot_ymin) * (p.frame_y2 - p.frame_y1));
  };
  std::vector<int> columns[2];
  const QRgb row_colour[2] = {ticks, ticks};
  for (int ph = 0; ph < 2; ++ph) {
    const int y = row_of(s.diff_base + 0.5f * (s.tick_top[ph] + s.tick_bottom[ph]));
    for (int x = p.frame_x1; x <= p.frame_x2; ++x)
      if ((p.image.pixel(x, y) & 0xffffff) == (row_colour[ph] & 0xffffff)) columns[ph].push_back(x);
  }
  EXPECT_GT(columns[0].size(), 50u);
  EXPECT_GT(columns[1].size(), 10u);
  EXPECT_NE(columns[0], columns[1]);
  // The ticks run from the top of row 1 to the bottom of row 2, as the
  // layout gives the rows.
  int tick_top = p.frame_y2, tick_bottom = p.frame_y1;
  for (int x = p.frame_x1 + 1; x < p.frame_x2; ++x)
    for (int y = p.frame_y1 + 1; y < p.frame_y2; ++y)
      if ((p.image.pixel(x, y) & 0xffffff) == (ticks & 0xffffff)) {
        tick_top = std::min(tick_top, y);
        tick_bottom = std::max(tick_bottom, y);
      }
  EXPECT_NEAR(tick_top, row_of(s.diff_base + s.tick_top[0]), 2);
  EXPECT_NEAR(tick_bottom, row_of(s.diff_base + s.tick_bottom[1]), 2);
  // With the key at the right: the profile's entry, none of a phase.
  Plot_Preferences.Legend_Position = 4;
  Plot_ReMake();
  const std::string keyed = scratch("_key.png");
  const Window_Picture k = qt_test_picture(keyed);
  EXPECT_GT(k.count(observed, false), 20) << "the profile's entry";
  EXPECT_EQ(k.count(ticks, false), 0) << "an entry of a phase";
  Plot_Preferences.Legend_Position = legend;
  keep_snapshot(keyed + ".plot.png", "CURVIDEX_QT_TICKS_PNG");
  std::filesystem::remove(keyed);
}

TEST_F(GuiQt, FluorapatiteOpenedAsGsasAndShownInDSpacing) {
  qt_test_open_window();
  // Dialog 104 answers GSAS (CW) when it shows.
  bool answered = false;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::allWidgets()) {
      auto* r = qobject_cast<QRadioButton*>(w);
      if (!r || !r->isVisible() || r->text() != "GSAS (CW)") continue;
      r->click();
      for (QWidget* b : QApplication::allWidgets())
        if (auto* ok = qobject_cast<QPushButton*>(b); ok && ok->isVisible() && ok->window() == r->window() &&
                                                      ok->text() == "OK") {
          ok->click();
          answered = true;
        }
    }
  });
  answer.start(200);
  Open_Data_Files(std::string(CURVIDEX_EXAMPLES) + "/FAP.XRA");
  answer.stop();
  ASSERT_TRUE(answered);
  ASSERT_EQ(Profile_Store.nperfiles, 1);
  // The wavelengths of the instrument file (INST_XRY.PRM): Cu K-alpha 1.5405, 1.5443 A.
  Profile_Store.pattern(1).conv(1) = 1.5405f;
  Profile_Store.pattern(1).conv(2) = 1.5443f;
  Plot_ReMake();
  gui::Message m;
  m.kind = gui::MessageKind::Command;
  m.value1 = 40017;  // X space > d-space
  Ihand_WinRoot(m);
  EXPECT_EQ(Plot_State.xspace_name, "d-space");
  EXPECT_EQ(Plot_State.x_label.substr(0, 9), "d-spacing");
  // 2 theta 15 to 130 degrees: d from 5.90 A down to 0.85 A (Bragg's law).
  EXPECT_NEAR(Plot_State.data_xmax, 1.5405f / (2 * std::sin(7.5f * 3.14159265f / 180)), 2e-3f);
  EXPECT_NEAR(Plot_State.data_xmin, 1.5405f / (2 * std::sin(0.5f * 130.04f * 3.14159265f / 180)), 2e-3f);
  const Window_Picture p = qt_test_picture(scratch(".png"));
  const QRgb observed = qt_test_rgb(Plot_Preferences.Curve_Styles[0].Line_Colour);
  EXPECT_GT(p.count(observed, true), 1000);
  EXPECT_EQ(p.count(observed, false), 0);
}

// Fluorapatite's reflections 211, 112, 300 and 202 (30.6 to 34.8 degrees)
// fitted by the constant-wavelength engine and drawn as the window draws a
// fit: the calculated and difference curves and a tick per peak in the
// frame, in their own colours.
TEST_F(GuiQt, FluorapatiteFitShowsCalculatedDifferenceAndTicks) {
  qt_test_open_window();
  korv::Diffraction_Pattern fap;
  korv::Read_Pattern_File(std::string(CURVIDEX_EXAMPLES) + "/FAP.XRA", fap, "GSAS");
  ASSERT_EQ(fap.npts, 5753);
  Clear_All_Profiles();
  Profile_Store.nperfiles = 1;
  Profile_Store.pattern(1) = std::move(fap);
  Clear_Profile_Record(Profile_Store.profile(1));
  korv::set_text(Profile_Store.profile(1).file_name, "FAP.XRA");
  korv::set_text(Profile_Store.profile(1).kind, "DATA");
  Plot_ReMake();
  curvidex_fit_test_support::fluorapatite_job(1.540562f, 1.544390f);
  CW_Build_Parameter_Vector();
  // The fit's files go to the working folder: a scratch one.
  const std::filesystem::path here = std::filesystem::current_path(), folder = scratch("_fit");
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  int status = -1;
  Pelvar_Fit(status, [] { return true; }, false);
  std::filesystem::current_path(here);
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(std::filesystem::exists(folder / "FAP_pf.out"));
  // Drawn over the fitted range, not the view's.
  Plot_State.view_xmin = 20.0f;
  Plot_State.view_xmax = 40.0f;
  Show_Fit_Result();
  EXPECT_FLOAT_EQ(Plot_State.view_xmin, 30.6f);
  EXPECT_FLOAT_EQ(Plot_State.view_xmax, 34.8f);
  const Window_Picture p = qt_test_picture(scratch("_fit.png"));
  const Plot_Preferences_Type& look = Plot_Preferences;
  EXPECT_GT(p.count(qt_test_rgb(look.Curve_Styles[0].Line_Colour), true), 300);
  EXPECT_GT(p.count(qt_test_rgb(look.Ycalc_Colour), true), 300);
  EXPECT_GT(p.count(qt_test_rgb(look.Ydif_Colour), true), 300);
  // Four ticks, each a short vertical run in the reflections' colour.
  std::set<int> tick_columns;
  const QRgb ticks = qt_test_rgb(look.Reflections_Colour);
  for (int y = p.frame_y1; y <= p.frame_y2; ++y)
    for (int x = p.frame_x1; x <= p.frame_x2; ++x)
      if ((p.image.pixel(x, y) & 0xffffff) == (ticks & 0xffffff)) tick_columns.insert(x);
  int runs = 0, last = -10;
  for (int x : tick_columns) {
    runs += x > last + 2;
    last = x;
  }
  EXPECT_EQ(runs, 4);
}

// The fit shown with profile fitting still enabled and the view zoomed
// inside the fitted range: the range's ends, the background line and the
// peak marks beyond the view stay outside the picture, the ones inside show.
TEST_F(GuiQt, FitMarksStayInsideTheFrame) {
  qt_test_open_window();
  korv::Diffraction_Pattern fap;
  korv::Read_Pattern_File(std::string(CURVIDEX_EXAMPLES) + "/FAP.XRA", fap, "GSAS");
  ASSERT_EQ(fap.npts, 5753);
  Clear_All_Profiles();
  Profile_Store.nperfiles = 1;
  Profile_Store.pattern(1) = std::move(fap);
  Clear_Profile_Record(Profile_Store.profile(1));
  korv::set_text(Profile_Store.profile(1).file_name, "FAP.XRA");
  korv::set_text(Profile_Store.profile(1).kind, "DATA");
  Plot_ReMake();
  curvidex_fit_test_support::fluorapatite_job(1.540562f, 1.544390f);
  CW_Build_Parameter_Vector();
  const std::filesystem::path here = std::filesystem::current_path(), folder = scratch("_marks");
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  int status = -1;
  Pelvar_Fit(status, [] { return true; }, false);
  std::filesystem::current_path(here);
  ASSERT_EQ(status, 0);
  Set_Edition_Mode(1);
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  j.y_init = j.y_fin = 600.0f;
  j.low_limit_set = j.high_limit_set = true;
  for (int k = 1; k <= 4; ++k) j.Fit_Peaks(k).marked = true;
  // The peak marks far above the fitted heights: the tops of the two peaks
  // inside the view lie above it.
  j.Fit_Peaks(2).intensity = j.Fit_Peaks(3).intensity = 1.0e6f;
  Fit_State.fit_done = false;
  Show_Fit_Result();
  // Zoomed after the fit is shown.
  Plot_State.view_xmin = 31.5f;
  Plot_State.view_xmax = 33.5f;
  Plot_Current_Mode();
  const std::string shot = scratch("_marks.png");
  const Window_Picture p = qt_test_picture(shot);
  keep_snapshot(shot + ".plot.png", "CURVIDEX_QT_FIT_MARKS_PNG");
  const QRgb line = qt_test_rgb(65536 * 255), mark = qt_test_rgb(65536 * 200);
  EXPECT_GT(p.count(line, true), 20) << "the peak lines inside the view";
  EXPECT_EQ(p.count(line, false), 0);
  EXPECT_EQ(p.count(mark, false), 0);
  Set_Edition_Mode(0);
}

// Four patterns (LaMnO3's profile and three copies) as a map with the
// custom filled levels: the level colours show inside the frame.
TEST_F(GuiQt, ContourOfFourPatternsShowsItsLevelColours) {
  gui::Message m;
  ASSERT_NO_FATAL_FAILURE(qt_test_four_patterns(m));
  Plot_Preferences.Contour_Type = 5;
  m.value1 = 40227;  // Graph 2D Contour (Log-Scale)
  Ihand_WinRoot(m);
  ASSERT_EQ(Plot_State.plot_mode, "graph2dcontour_log");
  const Window_Picture p = qt_test_picture(scratch(".png"));
  int levels = 0;
  for (int k = 0; k < Plot_Preferences.Contour_Granularity; ++k)
    levels += p.count(qt_test_rgb(Plot_Preferences.Contour_Fill_Colour[static_cast<size_t>(k)]), true) > 20;
  EXPECT_GE(levels, 10);
  // The same four as a 3-D stack and as a surface.
  m.value1 = 40028;
  Ihand_WinRoot(m);
  ASSERT_EQ(Plot_State.plot_mode, "graph3d");
  const Window_Picture stack = qt_test_picture(scratch("_stack.png"));
  EXPECT_GT(stack.count(qt_test_rgb(Plot_Preferences.Curve_Styles[0].Line_Colour), true), 500);
  m.value1 = 40125;
  Ihand_WinRoot(m);
  ASSERT_EQ(Plot_State.plot_mode, "graph3dsurf");
  const Window_Picture surface = qt_test_picture(scratch("_surface.png"));
  EXPECT_GT(surface.count(qt_test_rgb(Plot_Preferences.Surface_Background), false), 1000);
}

// The stack shows each curve's markers in the marker colour of its style:
// a colour nothing else in the picture has covers the curve of style 1,
// and none shows with marker type 1 (none).
TEST_F(GuiQt, TheStackShowsItsCurvesMarkers) {
  gui::Message m;
  ASSERT_NO_FATAL_FAILURE(qt_test_four_patterns(m));
  Curve_Style_Type& c = Plot_Preferences.Curve_Styles[0];
  c.Marker_Match = false;
  c.Marker_Colour = gui::rgb_colour(0, 190, 60);
  for (const int type : {2, 1}) {
    SCOPED_TRACE(type);
    c.Marker_Type = type;
    m.value1 = 40028;
    Ihand_WinRoot(m);
    ASSERT_EQ(Plot_State.plot_mode, "graph3d");
    const Window_Picture stack = qt_test_picture(scratch(type == 2 ? "_markers.png" : "_no_markers.png"));
    const int marked = stack.count(qt_test_rgb(c.Marker_Colour), true);
    if (type == 2) {
      EXPECT_GT(marked, 500);
    } else {
      EXPECT_EQ(marked, 0);
    }
  }
}

// The 3-D stack and surface of four patterns with their axes: numbers and
// titles in the margins left of and below the box, none cut by the
// window's edges, at the commands' view and turned by 30 degrees.
TEST_F(GuiQt, ThreeDimensionalPlotsShowTheirAxesWhole) {
  gui::Message m;
  ASSERT_NO_FATAL_FAILURE(qt_test_four_patterns(m));
  struct View {
    int command;
    float rotation, tilt;
    const char* name;
    int surface_type;
  };
  for (const View v : {View{40028, 0, 22, "_stack", 1}, View{40028, 30, 30, "_stack30", 1},
                       View{40125, 0, 22, "_surface", 1}, View{40125, -40, 35, "_surface40", 1},
                       View{40125, -40, 35, "_surface_type5", 5}}) {
    SCOPED_TRACE(v.name);
    Plot_Preferences.Surface_Type = v.surface_type;
    m.value1 = v.command;
    Ihand_WinRoot(m);
    Plot_State.view_rotation = v.rotation;
    Plot_State.view_tilt = v.tilt;
    Plot_Current_Mode();
    const Window_Picture w = qt_test_picture(scratch((std::string(v.name) + ".png").c_str()));
    const QRgb background = qt_test_rgb(v.command == 40028 ? Plot_Preferences.Graph3D_Background
                                                           : Plot_Preferences.Surface_Background);
    const int width = w.image.width(), height = w.image.height();
    auto ink = [&](int x, int y) { return (w.image.pixel(x, y) & 0xffffff) != (background & 0xffffff); };
    // Nothing reaches the window's edges.
    int at_edges = 0;
    for (int x = 0; x < width; ++x) at_edges += ink(x, 0) + ink(x, 1) + ink(x, height - 1) + ink(x, height - 2);
    for (int y = 0; y < height; ++y) at_edges += ink(0, y) + ink(1, y) + ink(width - 1, y) + ink(width - 2, y);
    EXPECT_EQ(at_edges, 0);
    // Numbers and titles in the left and bottom margins.
    int left = 0, below = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        if (!ink(x, y) || qGray(w.image.pixel(x, y)) > 100) continue;
        left += x < w.frame_x1 - 4;
        below += y > w.frame_y2 + 4;
      }
    EXPECT_GT(left, 300) << "the intensity numbers and title";
    EXPECT_GT(below, 300) << "the x numbers and title";
  }
}

// LaMnO3's profile plotted alone (its picture into before when asked),
// then HKL Gen's ticks of a group and cell over its window.  Call through
// ASSERT_NO_FATAL_FAILURE.
void qt_test_hklgen_ticks(const char* group, const std::array<float, 6>& cell, Window_Picture* before = nullptr) {
  qt_test_open_window();
  Open_Prf_File(std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf");
  ASSERT_EQ(Profile_Store.nperfiles, 1);
  Plot_ReMake();
  if (before) *before = qt_test_picture(GuiQt::scratch("_before.png"));
  HKL_Gen_State = HKL_Gen_State_Type{};
  std::string message;
  ASSERT_TRUE(Set_HKL_Gen_Group(group, message)) << message;
  HKL_Gen_State.cell.value = cell;
  const Diffraction_Pattern& p = Profile_Store.pattern(1);
  const Plot_State_Type& s = Plot_State;
  ASSERT_TRUE(Compute_HKL_Ticks({"2theta", s.view_xmin, s.view_xmax, p.conv(1), 0, 0}, &p, message)) << message;
}

// HKL Gen's ticks of LaMnO3's own cell over its profile: new tick-coloured
// columns inside the frame, none outside.
TEST_F(GuiQt, HklGenTicksStandOverTheLamno3Profile) {
  const QRgb ticks = qt_test_rgb(Plot_Preferences.Reflections_Colour);
  Window_Picture before;
  ASSERT_NO_FATAL_FAILURE(qt_test_hklgen_ticks("P n m a", {5.73294f, 7.67415f, 5.53570f, 90, 90, 90}, &before));
  EXPECT_GT(HKL_Gen_State.n_ticks, 100);
  Set_Edition_Mode(4);
  Plot_Current_Mode();
  const Window_Picture after = qt_test_picture(scratch("_hklgen.png"));
  EXPECT_GT(after.count(ticks, true), before.count(ticks, true) + 1000);
  EXPECT_EQ(after.count(ticks, false), 0) << "ticks outside the frame";
  Set_Edition_Mode(0);
  Set_Mode_Single();
  HKL_Gen_State.n_ticks = 0;
}

// The y-axis title of LaMnO3's plot stands whole inside the window: with
// the negative numbers hidden (the difference curve lies below 0) its
// pixels are those of the plot that hides nothing, and none touches the
// window's left edge.
TEST_F(GuiQt, Lamno3YAxisTitleStaysWholeInsideTheWindow) {
  qt_test_open_window();
  Open_Prf_File(std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf");
  ASSERT_EQ(Profile_Store.nperfiles, 1);
  const QRgb title = qt_test_rgb(Plot_Preferences.Label_Y_Colour);
  const bool was = Plot_Preferences.Hide_Negative;
  struct Title_Pixels {
    std::vector<std::pair<int, int>> at;
    int x_min = 1 << 20, y_min = 1 << 20, y_max = -1;
  };
  auto title_pixels = [&](bool hide, const char* name) {
    Plot_Preferences.Hide_Negative = hide;
    Plot_ReMake();
    const Window_Picture p = qt_test_picture(scratch(name));
    Title_Pixels t;
    for (int y = 0; y < p.image.height(); ++y)
      for (int x = 0; x < p.frame_x1 / 2; ++x)
        if ((p.image.pixel(x, y) & 0xffffff) == (title & 0xffffff)) {
          t.at.emplace_back(x, y);
          t.x_min = std::min(t.x_min, x);
          t.y_min = std::min(t.y_min, y);
          t.y_max = std::max(t.y_max, y);
        }
    return t;
  };
  const Title_Pixels hidden = title_pixels(true, "_hidden.png"), plain = title_pixels(false, "_plain.png");
  ASSERT_LT(Plot_State.plot_ymin, 0.0f) << "the difference curve lies below zero";
  ASSERT_GT(plain.at.size(), 200u);
  EXPECT_EQ(hidden.at, plain.at) << "the title is cut where the negative numbers are hidden";
  EXPECT_GT(hidden.x_min, 0) << "the title touches the window's left edge";
  // "Intensity (arb. units)" along the axis: most of the frame's height.
  EXPECT_GT(hidden.y_max - hidden.y_min, 200);
  Plot_Preferences.Hide_Negative = was;
}

// The generic graphics window on the two bundled examples: LaMnO3's
// strongest peaks as an XY graph (observed points with error bars, the
// calculated line, the key) and fluorapatite's element masses as a pie.
TEST_F(GuiQt, GenericGraphsXYAndPieShowTheirColours) {
  qt_test_open_window();
  const int id = Open_Generic_Graphics_Window();
  ASSERT_GT(id, 0);
  auto picture = [&](const char* name) {
    for (int round = 0; round < 3; ++round) {
      gui::pause_serving(200);
      gui::Message m;
      while (gui::poll_message(m) && m.kind != gui::MessageKind::None)
        if (m.window == id && (m.kind == gui::MessageKind::Expose || m.kind == gui::MessageKind::Resize))
          Show_Generic_Graphics();
    }
    const std::string path = scratch(name);
    EXPECT_TRUE(gui::gui_backend().snapshot(id, path));
    return QImage(QString::fromStdString(path));
  };
  auto count = [](const QImage& im, int colour) {
    int n = 0;
    for (int y = 0; y < im.height(); ++y)
      for (int x = 0; x < im.width(); ++x) n += (im.pixel(x, y) & 0xffffff) == (qt_test_rgb(colour) & 0xffffff);
    return n;
  };
  int failure = -1;
  Read_GDF_File(std::string(CURVIDEX_EXAMPLES) + "/lamno3_peaks.gdf", failure);
  ASSERT_EQ(failure, 0);
  Show_Generic_Graphics();
  const QImage xy = picture("_xy.png");
  ASSERT_FALSE(xy.isNull());
  const Plot_Preferences_Type& pr = Plot_Preferences;
  EXPECT_GT(count(xy, pr.Curve_Styles[0].Marker_Colour), 300) << "the observed points";
  EXPECT_GT(count(xy, pr.Curve_Styles[1].Line_Colour), 300) << "the calculated line";
  // The y-axis title whole inside the window: its colour in the left
  // margin, none in the first column.
  int title = 0, edge = 0;
  for (int y = 0; y < xy.height(); ++y)
    for (int x = 0; x < xy.width() / 12; ++x)
      if ((xy.pixel(x, y) & 0xffffff) == (qt_test_rgb(pr.Label_Y_Colour) & 0xffffff)) {
        ++title;
        edge += x == 0;
      }
  EXPECT_GT(title, 100);
  EXPECT_EQ(edge, 0);
  Read_GDF_File(std::string(CURVIDEX_EXAMPLES) + "/fluorapatite_mass.gdf", failure);
  ASSERT_EQ(failure, 0);
  Show_Generic_Graphics();
  const QImage pie = picture("_pie.png");
  EXPECT_GT(count(pie, pr.Pie_Sector_Colour), 4 * 400) << "the four sectors, of the one pie colour";
  EXPECT_EQ(count(pie, pr.Curve_Styles[0].Line_Colour), 0) << "a sector of the first curve's colour";
  int status = 0;
  Generic_Graphics_Command(40205, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(Generic_Window(), 0);
}

// The 3-D model of four patterns (LaMnO3's profile and three copies), lit
// with smooth shading: many shades of the model's colour, the surface
// inside the view.
TEST_F(GuiQt, OpenGlModelOfFourPatternsIsShaded) {
  qt_test_open_window();
  Open_Prf_File(std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf");
  gui::Message m;
  m.kind = gui::MessageKind::Command;
  for (int k = 0; k < 3; ++k) {
    m.value1 = 40102;
    Ihand_WinRoot(m);
  }
  ASSERT_EQ(Profile_Store.nperfiles, 4);
  bool failed = false;
  std::string message;
  Build_Pattern_Grid(Plot_State.view_xmin, Plot_State.view_xmax, 1, 4, failed, message);
  ASSERT_FALSE(failed) << message;
  if (!Model3D_Open("2theta (deg)", 4)) GTEST_SKIP() << "no GL view";
  const int id = Model3D_View_State.window;
  for (int round = 0; round < 3; ++round) {
    gui::pause_serving(200);
    while (gui::poll_message(m) && m.kind != gui::MessageKind::None)
      if (m.window == id) Model3D_Message(m);
  }
  Model3D_Redraw();
  QImage view;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->property("korv_id").toInt() == id && w->isVisible())
      if (auto* v = w->findChild<QOpenGLWidget*>()) view = v->grabFramebuffer();
  ASSERT_FALSE(view.isNull());
  view.save(QString::fromStdString(scratch("_model.png")));
  gui::gui_backend().snapshot(id, scratch("_window.png"));
  // Purple shades: red and blue well above green.
  std::set<int> shades;
  int model = 0, edge_rows = 0;
  for (int y = 0; y < view.height(); ++y)
    for (int x = 0; x < view.width(); ++x) {
      const QRgb p = view.pixel(x, y);
      if (qRed(p) > qGreen(p) + 30 && qBlue(p) > qGreen(p) + 30) {
        ++model;
        shades.insert(qRed(p) * 256 + qBlue(p));
        edge_rows += x == 0 || y == 0 || x == view.width() - 1 || y == view.height() - 1;
      }
    }
  EXPECT_GT(model, view.width() * view.height() / 100);
  EXPECT_GT(shades.size(), 20u) << "lit and shaded";
  EXPECT_EQ(edge_rows, 0) << "the surface reaches the view's edge";
  // The tick numbers and titles lie flat on the floor, seen at a slant:
  // their glyphs (connected dark strokes no larger than a character, which
  // leaves out the axis rods) at least 3 pixels tall.
  {
    const int w = view.width(), h = view.height();
    auto dark = [&](int x, int y) {
      const QRgb p = view.pixel(x, y);
      return std::max({qRed(p), qGreen(p), qBlue(p)}) < 90;
    };
    std::vector<char> seen(static_cast<size_t>(w * h), 0);
    std::vector<std::pair<int, int>> stack;
    int tall_glyphs = 0;
    for (int y0 = 0; y0 < h; ++y0)
      for (int x0 = 0; x0 < w; ++x0) {
        if (seen[static_cast<size_t>(y0 * w + x0)] || !dark(x0, y0)) continue;
        int x1 = x0, x2 = x0, y1 = y0, y2 = y0;
        stack.assign(1, {x0, y0});
        seen[static_cast<size_t>(y0 * w + x0)] = 1;
        while (!stack.empty()) {
          const auto [x, y] = stack.back();
          stack.pop_back();
          x1 = std::min(x1, x), x2 = std::max(x2, x), y1 = std::min(y1, y), y2 = std::max(y2, y);
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              const int u = x + dx, v = y + dy;
              if (u < 0 || v < 0 || u >= w || v >= h || seen[static_cast<size_t>(v * w + u)] || !dark(u, v)) continue;
              seen[static_cast<size_t>(v * w + u)] = 1;
              stack.push_back({u, v});
            }
        }
        const int gw = x2 - x1 + 1, gh = y2 - y1 + 1;
        tall_glyphs += gh >= 3 && gh <= 40 && gw <= 30;
      }
    EXPECT_GE(tall_glyphs, 12) << "no tick numbers on the floor";
  }
  // The wheel moves the observer: a notch away from the user one unit back,
  // a notch towards one unit nearer (a GL view's wheel comes as buttons 4 and 5).
  QOpenGLWidget* gl = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->property("korv_id").toInt() == id && w->isVisible()) gl = w->findChild<QOpenGLWidget*>();
  ASSERT_NE(gl, nullptr);
  const double before = Model3D_View_State.observer_distance;
  auto wheel = [&](int dy) {
    const QPointF at(gl->width() / 2.0, gl->height() / 2.0);
    QWheelEvent e(at, gl->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    // A user's wheel over the view goes on to the window's client area; a
    // sent one is not passed on, so it goes there directly.
    QApplication::sendEvent(gl->parentWidget(), &e);
    gui::pause_serving(50);
    while (gui::poll_message(m) && m.kind != gui::MessageKind::None)
      if (m.window == id) Model3D_Message(m);
  };
  wheel(120);
  EXPECT_DOUBLE_EQ(Model3D_View_State.observer_distance, std::min(before + 1.0, 30.0));
  wheel(-240);
  EXPECT_DOUBLE_EQ(Model3D_View_State.observer_distance, std::max(std::min(before + 1.0, 30.0) - 2.0, 2.0));
  if (const char* keep = std::getenv("CURVIDEX_KEEP_SNAPSHOT")) {
    view.save(QString::fromStdString(std::string(keep) + "_model.png"));
    gui::gui_backend().snapshot(id, std::string(keep) + "_window.png");
  }
  Model3D_Close();
}


// The detector viewer on the bundled numor 4801 at its brightest frame: the
// map's lowest band over most of the plot area, the highest band on the
// spot at pixel (11, 21) of the map, and the colour key right of the map.
TEST_F(GuiQt, DetectorFrameShowsItsSpotAndColourKey) {
  qt_test_open_window();
  Detector_Viewer_State& s = Detector_Viewer;
  const int id = Open_Detector_Viewer();
  ASSERT_GT(id, 0);
  ASSERT_TRUE(Select_Instrument(s, 3));
  korv::Instrm_Directory = std::string(CURVIDEX_EXAMPLES) + "/numors/";
  std::string message;
  Numor_Range_Fields listed;
  ASSERT_TRUE(Update_Numor_Range(s, false, listed, message)) << message;
  ASSERT_TRUE(Read_Numor_Range(s, 4801, 4803, message)) << message;
  ASSERT_EQ(s.Current_Frame, 5);
  // Twenty bands graded from the minimum-Z to the maximum-Z colour.
  Plot_Preferences.Contour_Type = 3;
  Plot_Preferences.Contour_Min_Colour = gui::rgb_colour(0, 0, 160);
  Plot_Preferences.Contour_Max_Colour = gui::rgb_colour(255, 255, 0);
  Plot_Frame_Contour();
  for (int round = 0; round < 3; ++round) {
    gui::pause_serving(200);
    gui::Message m;
    while (gui::poll_message(m) && m.kind != gui::MessageKind::None)
      if ((m.window == id || m.window == s.Graphics_Pane) &&
          (m.kind == gui::MessageKind::Expose || m.kind == gui::MessageKind::Resize))
        Detector_Viewer_Message(m);
  }
  // The graphics pane, right of the panel's.
  const std::string path = scratch("_detector.png");
  ASSERT_TRUE(gui::gui_backend().snapshot(s.Graphics_Pane, path));
  const QImage im(QString::fromStdString(path));
  ASSERT_FALSE(im.isNull());
  const QRgb low = qt_test_rgb(gui::rgb_colour(0, 0, 160)), high = qt_test_rgb(gui::rgb_colour(255, 255, 0));
  int low_in = 0, high_in = 0, high_key = 0;
  // The plot area (0.15, 0.15)-(0.85, 0.85): the main plot area's margins.
  const int x1 = static_cast<int>(0.15 * im.width()), x2 = static_cast<int>(0.85 * im.width());
  // The spot: pixel 11 of 32 across, 21 of 32 up.
  const int sx = x1 + (x2 - x1) * 10 / 31, sy = static_cast<int>(im.height() * (1 - (0.15 + 0.70 * 20 / 31.0)));
  int high_near_spot = 0;
  for (int y = 0; y < im.height(); ++y)
    for (int x = 0; x < im.width(); ++x) {
      const QRgb c = im.pixel(x, y) & 0xffffff;
      if (x > x1 && x < x2) {
        low_in += c == (low & 0xffffff);
        high_in += c == (high & 0xffffff);
        high_near_spot += c == (high & 0xffffff) && std::abs(x - sx) < 25 && std::abs(y - sy) < 25;
      } else if (x > static_cast<int>(0.855 * im.width())) {
        high_key += c == (high & 0xffffff);
      }
    }
  EXPECT_GT(low_in, (x2 - x1) * im.height() / 3) << path;
  // the spot's top band: a few pixels of the 528-pixel-wide pane (the
  // window is 1000 wide, the panel's pane included)
  EXPECT_GE(high_in, 5) << path;
  EXPECT_EQ(high_near_spot, high_in) << "the highest band only on the spot: " << path;
  EXPECT_EQ(high_key, 0) << "the granulated fill has no key (only the custom fill): " << path;
  gui::dialog_unload(Detector_Panel);
  gui::close_child_window(id);
  s.Viewer_Child_Window = s.Graphics_Pane = s.Panel_Pane = -1;
}

// The panel's road as a user takes it: "SC" chosen in the instrument box
// opens the data-directory field and its "..." button (the box that SC has
// no folder in the data base answered), the folder typed, the numors read.
TEST_F(GuiQt, DetectorPanelChoosingScOpensTheDataFolder) {
  qt_test_open_window();
  Detector_Viewer_State& s = Detector_Viewer;
  const int id = Open_Detector_Viewer();
  ASSERT_GT(id, 0);
  auto control = [](int n) -> QWidget* {
    for (QWidget* top : QApplication::topLevelWidgets())
      for (QWidget* w : top->findChildren<QWidget*>())
        if (w->property("korv_control").toInt() == n && w->isVisible()) return w;
    return nullptr;
  };
  auto serve = [&] {
    for (int round = 0; round < 3; ++round) {
      gui::pause_serving(100);
      gui::Message m;
      while (gui::poll_message(m) && m.kind != gui::MessageKind::None)
        if (m.window == id || m.window == s.Graphics_Pane || m.window == s.Panel_Pane ||
            m.kind == gui::MessageKind::FieldChanged)
          Detector_Viewer_Message(m);
    }
  };
  gui::enable_message(gui::MessageKind::FieldChanged, true);  // as the viewer's loop has it
  serve();
  auto* instrument = qobject_cast<QComboBox*>(control(1577));
  QWidget *folder = control(1579), *browse = control(1578);
  ASSERT_TRUE(instrument && folder && browse);
  EXPECT_FALSE(folder->isEnabled());
  EXPECT_FALSE(browse->isEnabled());
  auto* answer = new QTimer();
  QObject::connect(answer, &QTimer::timeout, [] {
    if (auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) b->button(QMessageBox::Ok)->click();
  });
  answer->start(20);
  instrument->setCurrentIndex(2);  // "SC"
  serve();
  EXPECT_TRUE(folder->isEnabled());
  EXPECT_TRUE(browse->isEnabled());
  // The folder as "..." gives it, then the range read.
  korv::Set_Instrm_Directory(std::string(CURVIDEX_EXAMPLES) + "/numors");
  std::string message;
  Numor_Range_Fields listed;
  ASSERT_TRUE(Update_Numor_Range(s, false, listed, message)) << message;
  ASSERT_TRUE(Read_Numor_Range(s, 4801, 4803, message)) << message;
  Plot_Frame_Contour();
  serve();
  answer->stop();
  delete answer;
  const std::string shot = scratch("_panel.png");
  ASSERT_TRUE(gui::gui_backend().snapshot(id, shot));
  keep_snapshot(shot, "CURVIDEX_QT_DETECTOR_PNG");
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(Detector_Panel);
  gui::close_child_window(id);
  s.Viewer_Child_Window = s.Graphics_Pane = s.Panel_Pane = -1;
}

// Live reflections: the pointer over a tick of the first row marks the
// reflections near it in red, thickness 3, and labels them in a light-grey
// box with black text beside the pointer; leaving the ticks erases both.
TEST_F(GuiQt, Lamno3LiveReflectionsMarkedAndLabelled) {
  qt_test_open_window();
  Open_Prf_File(std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf");
  ASSERT_EQ(Profile_Store.nperfiles, 1);
  Plot_ReMake();
  Plot_Preferences.Live_Reflections = true;
  const Plot_State_Type& s = Plot_State;
  const Profile_Info_Type& info = Profile_Store.profile(1);
  int r = 0;
  for (int j = 1; j <= info.nref && !r; ++j)
    if (info.refl_phase(j) == 1 && info.refl_pos(j) > s.plot_xmin + 0.3f * (s.plot_xmax - s.plot_xmin)) r = j;
  ASSERT_GT(r, 0);
  const float ux = info.refl_pos(r), uy = s.diff_base + 0.5f * (s.tick_top[0] + s.tick_bottom[0]);
  const Window_Picture plain = qt_test_picture(scratch("_plain.png"));
  gui::Message m = curvidex::test::Pointer_Move_To(ux, uy);
  Ihand_WinRoot(m);
  const Window_Picture p = qt_test_picture(scratch(".png"));
  const QRgb red = qRgb(255, 0, 0), grey = qRgb(220, 220, 220);
  // Red in the band of the tick rows, where the plain picture has none.
  auto red_in_ticks = [&](const Window_Picture& w) {
    auto row_of = [&](float y) {
      return static_cast<int>(w.frame_y2 - (y - s.plot_ymin) / (s.plot_ymax - s.plot_ymin) * (w.frame_y2 - w.frame_y1));
    };
    int n = 0;
    for (int y = row_of(s.diff_base + s.tick_top[0]) + 1; y < row_of(s.diff_base + s.tick_bottom[1]); ++y)
      for (int x = w.frame_x1; x <= w.frame_x2; ++x) n += (w.image.pixel(x, y) & 0xffffff) == (red & 0xffffff);
    return n;
  };
  EXPECT_EQ(red_in_ticks(plain), 0);
  EXPECT_GT(red_in_ticks(p), 20) << "marked ticks";
  EXPECT_GT(p.count(grey, true) + p.count(grey, false), 2000) << "the label box";
  // Black text inside the box: dark pixels among the grey ones.
  int left = p.image.width(), right = -1, top = p.image.height(), bottom = -1;
  for (int y = 0; y < p.image.height(); ++y)
    for (int x = 0; x < p.image.width(); ++x)
      if ((p.image.pixel(x, y) & 0xffffff) == (grey & 0xffffff)) {
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
  int dark = 0;
  for (int y = top + 2; y < bottom - 1; ++y)
    for (int x = left + 2; x < right - 1; ++x) dark += qGray(p.image.pixel(x, y)) < 80;
  EXPECT_GT(dark, 100) << "the labels";
  EXPECT_LE(right, p.image.width() - 1);
  // Away from the ticks the saved picture comes back.
  m.gy = 700.0f;
  Ihand_WinRoot(m);
  const Window_Picture back = qt_test_picture(scratch("_back.png"));
  EXPECT_EQ(back.count(grey, true) + back.count(grey, false), plain.count(grey, true) + plain.count(grey, false));
  EXPECT_EQ(red_in_ticks(back), 0);
  Plot_Preferences.Live_Reflections = false;
}

// Options > Select excluded regions on the LaMnO3 profile: while the left
// button is held the hatched band covers the frame's height between the
// press and the pointer and nothing else changes; released, the band is the
// profile's third region and the plot is drawn again without it.
TEST_F(GuiQt, Lamno3ExcludedRegionBandFollowsThePointer) {
  qt_test_open_window();
  Open_Prf_File(std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf");
  ASSERT_EQ(Profile_Store.nperfiles, 1);
  Plot_ReMake();
  const Window_Picture plain = qt_test_picture(scratch("_plain.png"));
  gui::Message c;
  c.kind = gui::MessageKind::Command;
  c.value1 = 40110;
  Ihand_WinRoot(c);
  ASSERT_EQ(Plot_State.MoveMode, 2);
  gui::Message m;
  m.gy = 400.0f;
  m.kind = gui::MessageKind::MouseDown;
  m.value1 = 1;
  m.gx = 432.0f;  // 30 % and 55 % of the frame's 840 units from 180
  Ihand_WinRoot(m);
  m.kind = gui::MessageKind::MouseMove;
  m.value1 = 0;
  m.gx = 642.0f;
  Ihand_WinRoot(m);
  const std::string shot = scratch(".png");
  const Window_Picture band = qt_test_picture(shot);
  keep_snapshot(shot + ".plot.png", "CURVIDEX_QT_BAND_PNG");
  const int w = band.image.width();
  const int bx1 = static_cast<int>(432.0f / 1200.0f * w), bx2 = static_cast<int>(642.0f / 1200.0f * w);
  int inside = 0, outside = 0;
  for (int y = band.frame_y1 + 3; y < band.frame_y2 - 3; ++y)
    for (int x = 0; x < w; ++x) {
      const bool changed = band.image.pixel(x, y) != plain.image.pixel(x, y);
      if (x > bx1 + 2 && x < bx2 - 2) inside += changed;
      else if (x < bx1 - 2 || x > bx2 + 2) outside += changed;
    }
  EXPECT_GT(inside, 2000) << "the hatched band";
  EXPECT_EQ(outside, 0) << "nothing beside the band";
  m.kind = gui::MessageKind::MouseUp;
  m.value1 = 1;
  Ihand_WinRoot(m);
  const Profile_Info_Type& info = Profile_Store.profile(1);
  ASSERT_EQ(info.n_excl, 3);
  const Plot_State_Type& s = Plot_State;
  const float span = s.plot_xmax - s.plot_xmin;
  EXPECT_NEAR(info.excl_min(3), s.plot_xmin + 0.30f * span, 0.01f * span);
  EXPECT_NEAR(info.excl_max(3), s.plot_xmin + 0.55f * span, 0.01f * span);
  EXPECT_EQ(Plot_State.MoveMode, 0);
  const std::string after = scratch("_after.png");
  const Window_Picture excluded = qt_test_picture(after);
  keep_snapshot(after + ".plot.png", "CURVIDEX_QT_BAND_AFTER_PNG");
  // The observed points inside the new region are no longer drawn.
  const QRgb observed = qt_test_rgb(Plot_Preferences.Curve_Styles[0].Line_Colour);
  auto observed_in_band = [&](const Window_Picture& p) {
    int n = 0;
    for (int y = p.frame_y1; y <= p.frame_y2; ++y)
      for (int x = bx1 + 6; x < bx2 - 6; ++x) n += (p.image.pixel(x, y) & 0xffffff) == (observed & 0xffffff);
    return n;
  };
  EXPECT_GT(observed_in_band(plain), 200);
  EXPECT_EQ(observed_in_band(excluded), 0);
}

// Listing a directory for the quick view shows the bar "Analizing directory
// for PRF files" over its files (two profiles and one unreadable file: up
// to 3), gone before the "Attention" box that names the unreadable one.
TEST_F(GuiQt, QuickViewListingShowsItsBar) {
  qt_test_open_window();
  const std::filesystem::path dir = std::filesystem::path(scratch("_bar"));
  std::filesystem::create_directories(dir);
  for (const char* n : {"a.prf", "b.prf"})
    std::filesystem::copy_file(std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf", dir / n,
                               std::filesystem::copy_options::overwrite_existing);
  { std::ofstream(dir / "c.prf") << "not a profile\n"; }
  Open_Quick_View();
  ASSERT_GT(Quick_View.qv_window, 0);
  int bar_maximum = 0, bar_value = 0;
  bool bar_with_box = false;
  QString box_text;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    bool bar_shown = false;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible()) continue;
      if (w->windowTitle() == "Analizing directory for PRF files")
        if (auto* bar = w->findChild<QProgressBar*>()) {
          bar_shown = true;
          bar_maximum = std::max(bar_maximum, bar->maximum());
          bar_value = std::max(bar_value, bar->value());
        }
    }
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->windowTitle() == "Attention") {
        box_text = box->text();
        bar_with_box = bar_with_box || bar_shown;
        box->button(QMessageBox::Ok)->click();
      }
  });
  watch.start(0);
  ASSERT_TRUE(Quick_View_List(dir.string()));
  watch.stop();
  EXPECT_EQ(bar_maximum, 3);
  EXPECT_GE(bar_value, 2);
  EXPECT_FALSE(bar_with_box);
  EXPECT_EQ(box_text.toStdString(), "Unkown format files:\n\nc.prf");
  EXPECT_EQ(Quick_View.names.size(), 2u);
}

// The quick view of the LaMnO3 profile zoomed by a box from 38 to 42
// degrees over the whole height: the strongest peak (near 39 degrees)
// fills the window's width, and the observed points spread over the frame.
TEST_F(GuiQt, QuickViewZoomedByTheMouse) {
  qt_test_open_window();
  const std::filesystem::path dir = std::filesystem::path(scratch("_dir"));
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf", dir / "lamno3.prf",
                             std::filesystem::copy_options::overwrite_existing);
  Open_Quick_View();
  Quick_View_Type& q = Quick_View;
  ASSERT_GT(q.qv_window, 0);
  ASSERT_TRUE(Quick_View_List(dir.string()));
  auto picture = [&](const char* name) {
    for (int round = 0; round < 3; ++round) {
      gui::pause_serving(200);
      gui::Message m;
      while (gui::poll_message(m) && m.kind != gui::MessageKind::None)
        if (m.window == q.qv_window) ihand_winqvprf(m);
    }
    const std::string path = scratch(name);
    EXPECT_TRUE(gui::gui_backend().snapshot(q.qv_window, path));
    QImage im(QString::fromStdString(path));
    keep_snapshot(path, name[1] == 'z' ? "CURVIDEX_QT_QV_ZOOM_PNG" : "CURVIDEX_QT_QV_PNG");
    return im;
  };
  // Columns of the frame (the white area) where the calculated curve rises
  // into the top quarter.
  const QRgb calculated = qt_test_rgb(Plot_Preferences.Ycalc_Colour);
  int frame_width = 0;
  auto high_columns = [&](const QImage& im) {
    int left = im.width(), right = -1, top = im.height(), bottom = -1;
    for (int y = 0; y < im.height(); ++y)
      for (int x = 0; x < im.width(); ++x)
        if ((im.pixel(x, y) & 0xffffff) == 0xffffff)
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    frame_width = right - left + 1;
    int n = 0;
    for (int x = left; x <= right; ++x)
      for (int y = top; y < top + (bottom - top) / 4; ++y)
        if ((im.pixel(x, y) & 0xffffff) == (calculated & 0xffffff)) {
          ++n;
          break;
        }
    return n;
  };
  const QImage whole = picture("_whole.png");
  ASSERT_FALSE(whole.isNull());
  const auto at = curvidex::test::Quick_View_Pointer;
  ihand_winqvprf(at(gui::MessageKind::MouseDown, 1, 38.0f, q.drawn_ymin));
  ihand_winqvprf(at(gui::MessageKind::MouseMove, 0, 42.0f, q.drawn_ymax));
  ihand_winqvprf(at(gui::MessageKind::MouseUp, 1, 42.0f, q.drawn_ymax));
  EXPECT_NEAR(q.drawn_xmin, 38.0f, 0.01f);
  EXPECT_NEAR(q.drawn_xmax, 42.0f, 0.01f);
  const QImage zoomed = picture("_zoomed.png");
  ASSERT_FALSE(zoomed.isNull());
  // The window keeps its width as the status texts change.
  EXPECT_EQ(zoomed.width(), whole.width());
  // Only the two strongest peaks (near 39 and 40 degrees, about 0.3
  // degrees wide) reach the top quarter: a column or two each of the whole
  // file's frame (165 degrees), a fourteenth of the frame of 4 degrees
  // (40 columns of a frame of 580).
  EXPECT_LE(high_columns(whole), 10);
  const int zoomed_high = high_columns(zoomed);
  EXPECT_GE(zoomed_high * 14, frame_width) << zoomed_high << " of " << frame_width;
  gui::close_child_window(q.qv_window);
  ihand_winqvprf(gui::Message{});
  Quick_View = Quick_View_Type{};
}

// HKL Gen's silicon ticks over LaMnO3 (a = 5.4309 A, lambda 1.5403 A): the
// pointer on the line of 111, at 2 asin(lambda sqrt 3 / 2a), marks it in
// magenta and shows " 1 1 1" whole inside the grey box beside it.
TEST_F(GuiQt, HklGenIndicesBesideThePointerOverSiliconTicks) {
  ASSERT_NO_FATAL_FAILURE(qt_test_hklgen_ticks("F d -3 m", {5.4309f, 5.4309f, 5.4309f, 90, 90, 90}));
  const Diffraction_Pattern& p = Profile_Store.pattern(1);
  const Plot_State_Type& s = Plot_State;
  Set_Edition_Mode(4);
  HKL_Gen_State.dialog_open = true;
  Plot_Current_Mode();
  qt_test_picture(scratch("_ticks.png"));  // the window's own resize served first
  const double lambda = p.conv(1);
  const float x = static_cast<float>(2.0 * std::asin(lambda * std::sqrt(3.0) / (2.0 * 5.4309)) * 180.0 / M_PI);
  float top = 0;
  for (int i = 0; i < HKL_Gen_State.n_ticks; ++i)
    if (Tick_Label(HKL_Gen_State.ticks[static_cast<size_t>(i)]) == " 1 1 1") top = HKL_Gen_State.ticks[static_cast<size_t>(i)].y;
  ASSERT_GT(top, s.view_ymin);
  const float y = s.view_ymin + 0.5f * (top - s.view_ymin);
  Ihand_WinRoot(curvidex::test::Pointer_Move_To(x, y));
  const Window_Picture w = qt_test_picture(scratch(".png"));
  // The magenta line in the pixel column of 28.45 degrees.
  const int column = static_cast<int>(w.frame_x1 + (x - s.plot_xmin) / (s.plot_xmax - s.plot_xmin) * (w.frame_x2 - w.frame_x1));
  const QRgb magenta = qRgb(255, 0, 255), grey = qRgb(220, 220, 220);
  int marked = 0, stray = 0;
  for (int yy = 0; yy < w.image.height(); ++yy)
    for (int xx = 0; xx < w.image.width(); ++xx)
      if ((w.image.pixel(xx, yy) & 0xffffff) == (magenta & 0xffffff)) (std::abs(xx - column) <= 3 ? marked : stray)++;
  EXPECT_GT(marked, 20) << "column " << column;
  EXPECT_EQ(stray, 0);
  // The box right of the line, inside the window, its text whole inside it.
  int left = w.image.width(), right = -1, high = w.image.height(), low = -1;
  for (int yy = 0; yy < w.image.height(); ++yy)
    for (int xx = 0; xx < w.image.width(); ++xx)
      if ((w.image.pixel(xx, yy) & 0xffffff) == (grey & 0xffffff))
        left = std::min(left, xx), right = std::max(right, xx), high = std::min(high, yy), low = std::max(low, yy);
  ASSERT_GE(right, 0) << "no label box";
  EXPECT_NEAR(left, column, 4);
  EXPECT_LT(right, w.image.width() - 1);
  // Ink of the text strictly inside the box's rows and columns (the scan
  // leaves out its one-pixel edges): a text running over an edge would
  // reach the scan's first or last row or column.
  int dark = 0, dark_right = left, dark_top = low, dark_bottom = high;
  for (int yy = high + 1; yy <= low - 1; ++yy)
    for (int xx = left + 2; xx <= right - 2; ++xx)
      if (qGray(w.image.pixel(xx, yy)) < 128) {
        ++dark;
        dark_right = std::max(dark_right, xx);
        dark_top = std::min(dark_top, yy), dark_bottom = std::max(dark_bottom, yy);
      }
  EXPECT_GT(dark, 15) << "the indices";
  EXPECT_GT(dark_top, high + 1) << "text cut at the top";
  EXPECT_LT(dark_bottom, low - 1) << "text cut at the bottom";
  EXPECT_LT(dark_right, right - 2) << "text cut at the right";
  Set_Edition_Mode(0);
  Set_Mode_Single();
  HKL_Gen_State = HKL_Gen_State_Type{};
}

// The preferences dialog's Profiles Data, Profile PRF and Graph 2D contour
// pages: drawn whole, with their colour samples painted.
TEST_F(GuiQt, PreferencePagesOfTheCurvesShowTheirSamples) {
  qt_test_open_window();
  ASSERT_TRUE(gui::dialog_load(Dlg_Preferences));
  PutField_Pref();
  gui::select_dialog(Dlg_Preferences);
  gui::dialog_show(gui::ShowMode::Modeless);
  for (int page : {116, 117, 125}) {
    gui::select_dialog(Dlg_Preferences);
    ASSERT_TRUE(gui::dialog_tab_on_top(1075, page == 116 ? 5 : page == 117 ? 6 : 8));
    gui::pause_serving(300);
    int id = -1;
    for (int w : gui::window_ids())
      if (const gui::WindowRecord* r = gui::find_window(w); r->kind == gui::WindowKind::Dialog && r->dialog.id == 115)
        id = w;
    ASSERT_GE(id, 0);
    const std::string path = scratch(("_" + std::to_string(page) + ".png").c_str());
    ASSERT_TRUE(gui::gui_backend().snapshot(id, path));
    const QImage im(QString::fromStdString(path));
    ASSERT_FALSE(im.isNull());
    // The samples: the curve colours (red, blue, ...) of page 116; the
    // calculated (black), difference (blue) and tick (green) colours of 117.
    const Plot_Preferences_Type& p = Plot_Preferences;
    const int wanted[2] = {
        page == 116 ? p.Curve_Styles[0].Line_Colour : page == 117 ? p.Ydif_Colour : p.Contour_Min_Colour,
        page == 116 ? p.Curve_Styles[1].Line_Colour : page == 117 ? p.Reflections_Colour : p.Contour_Max_Colour};
    for (int c : wanted) {
      int n = 0;
      for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) n += (im.pixel(x, y) & 0xffffff) == (qt_test_rgb(c) & 0xffffff);
      EXPECT_GT(n, 40) << "page " << page << " colour " << c;
    }
  }
  gui::dialog_unload(Dlg_Preferences);
}

// The playing control's picture buttons show their pictures: the play
// triangle, pause bars, stop square, step and the word "Exit" in black.
TEST_F(GuiQt, PlayingControlButtonsShowTheirPictures) {
  qt_test_open_window();
  ASSERT_TRUE(gui::dialog_load(147));
  gui::dialog_show(gui::ShowMode::Modeless);
  gui::pause_serving(300);
  int id = -1;
  for (int w : gui::window_ids())
    if (const gui::WindowRecord* r = gui::find_window(w); r->kind == gui::WindowKind::Dialog && r->dialog.id == 147)
      id = w;
  ASSERT_GE(id, 0);
  const std::string path = scratch("_play.png");
  ASSERT_TRUE(gui::gui_backend().snapshot(id, path));
  keep_snapshot(path, "CURVIDEX_QT_PLAY_PNG");
  int pictured = 0;
  for (QWidget* w : QApplication::allWidgets()) {
    const auto* b = qobject_cast<QPushButton*>(w);
    if (!b || !b->isVisible() || b->icon().isNull() || !b->text().isEmpty()) continue;
    const QImage im = b->icon().pixmap(b->iconSize()).toImage();
    int black = 0;
    for (int y = 0; y < im.height(); ++y)
      for (int x = 0; x < im.width(); ++x) black += qAlpha(im.pixel(x, y)) > 200 && qGray(im.pixel(x, y)) < 60;
    if (black >= 20) ++pictured;
  }
  EXPECT_EQ(pictured, 5);
  gui::dialog_unload(147);
}

// LaMnO3's profile shown, File > Curvidex 2D opened and closed by its close
// button (the main window comes back empty), then File > Open
// Rietveld/Profile file on the same file: its curves are drawn again, with
// no question about a profile the empty window no longer shows.
TEST_F(GuiQt, ProfileFileOpensAfterTheDetectorViewerIsClosed) {
  qt_test_open_window();
  std::error_code ec;
  const fs::path here = fs::current_path(ec);  // the file dialog moves into the file's folder
  const std::string prf = std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf";
  Open_Prf_File(prf);
  Plot_ReMake();
  ASSERT_EQ(Profile_Store.nperfiles, 1);
  later(500, [] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && top->windowTitle() == "Graphics in 2D") top->close();
  });
  // The box " Leaving 2D mode" answered; any other box (a question) counted.
  int questions = 0;
  auto* answer = new QTimer();
  QObject::connect(answer, &QTimer::timeout, [&questions, prf] {
    if (auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      if (b->text().contains("Leaving 2D mode")) b->button(QMessageBox::Ok)->click();
      else if (QAbstractButton* no = b->button(QMessageBox::No)) ++questions, no->click();
      else b->button(QMessageBox::Ok)->click();
    } else if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      // The name typed, as a user does (the dialog's folder list loads
      // in the background).
      if (auto* name = d->findChild<QLineEdit*>("fileNameEdit")) name->setText(QString::fromStdString(prf));
      static_cast<QDialog*>(d)->accept();
    }
  });
  answer->start(50);
  Detector_2D_Viewer();
  EXPECT_TRUE(Mode_Is("none"));
  gui::Message m;
  m.kind = gui::MessageKind::Command;
  m.value1 = 40016;
  Ihand_WinRoot(m);
  answer->stop();
  delete answer;
  EXPECT_EQ(questions, 0);
  EXPECT_EQ(Profile_Store.nperfiles, 1);
  EXPECT_TRUE(Mode_Is("single"));
  const std::string path = scratch("_after_2d.png");
  const Window_Picture p = qt_test_picture(path);
  const QRgb observed = qt_test_rgb(Plot_Preferences.Curve_Styles[0].Line_Colour),
             difference = qt_test_rgb(Plot_Preferences.Ydif_Colour);
  EXPECT_GT(p.count(observed, true), 500) << path;
  EXPECT_GT(p.count(difference, true), 300) << path;
  fs::current_path(here, ec);
}

// The scrolling "Info Window" the fits write into (1280 x 600 over the
// main window) closes on Escape and on its close button (the window
// manager's, Alt+F4 alike); the next line written opens it again.
TEST_F(GuiQt, InfoWindowClosesOnEscapeAndItsCloseButton) {
  korv::Close_Scroll_Window();  // one a test before left in the layer that has gone
  qt_test_open_window();
  auto info = [] () -> QWidget* {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && top->windowTitle() == "Info Window") return top;
    return nullptr;
  };
  auto serve = [] {
    for (int round = 0; round < 3; ++round) {
      gui::pause_serving(100);
      gui::Message m;
      while (gui::poll_message(m) && m.kind != gui::MessageKind::None)
        if (!Ihand_WinInfo(m) && m.window == 0) Ihand_WinRoot(m);
    }
  };
  for (const bool escape : {true, false}) {
    korv::Write_Scroll_Text(" => Iteration number:      1  Chi2=        2.500000");
    serve();
    QWidget* w = info();
    ASSERT_NE(w, nullptr);
    if (escape) {
      QWidget* target = w->focusWidget() ? w->focusWidget() : w;
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(target, &press);
    } else {
      w->close();
    }
    serve();
    EXPECT_EQ(info(), nullptr) << (escape ? "Escape" : "close button");
    EXPECT_FALSE(korv::scroll_window_open());
  }
}

// Satellites detection on LaMnO3's good fit (Peak detection > Enable, then
// Satellites detection, the dialog's OK): the misfits of the difference
// curve are marked, not its noise, none in the excluded region above
// 165.15 deg (the file's), each by a line from the foot of the plot.
TEST_F(GuiQt, Lamno3SatellitesMarkTheMisfitsOfTheDifferenceCurve) {
  qt_test_open_window();
  Install_Analysis_Routines();
  // peak.aps is written in the current folder: a scratch one.
  const korv::test::Scratch_Dir dir("curvidex_qt_satellites");
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  fs::current_path(dir.path, ec);
  Open_Prf_File(std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf");
  Plot_ReMake();
  gui::Message m;
  m.kind = gui::MessageKind::Command;
  m.value1 = 40096;
  Ihand_WinRoot(m);
  const QRgb difference = qt_test_rgb(Plot_Preferences.Ydif_Colour), black = qRgb(0, 0, 0);
  const Window_Picture before = qt_test_picture(scratch("_satellites_before.png"));
  auto* ok = new QTimer();
  QObject::connect(ok, &QTimer::timeout, [] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && top->windowTitle() == "Peaks detection condition")
        for (QPushButton* b : top->findChildren<QPushButton*>())
          if (b->text() == "OK" && b->isVisible()) b->click();
  });
  ok->start(50);
  m.value1 = 40180;
  Ihand_WinRoot(m);
  ok->stop();
  delete ok;
  const std::string shot = scratch("_satellites.png");
  const Window_Picture after = qt_test_picture(shot);
  keep_snapshot(shot + ".plot.png", "CURVIDEX_QT_SATELLITES_PNG");
  ASSERT_GE(Peak_List.count, 3);
  // the table holds the peaks the detection wrote, one line each after the
  // three head lines of peak.aps
  std::ifstream aps(dir.path / "peak.aps");
  int lines = 0;
  for (std::string line; std::getline(aps, line);) ++lines;
  EXPECT_EQ(Peak_List.count, lines - 3);
  EXPECT_GT(after.count(black, true), before.count(black, true) + 3 * std::min(Peak_List.count, 20)) << "the marks drawn";
  EXPECT_GT(after.count(difference, true), 0) << "the difference curve drawn";
  EXPECT_TRUE(fs::exists(dir.path / "peak.aps"));
  fs::current_path(here, ec);
}

// Tools > HKL Gen on LaMnO3's profile file starts from P b m n and a cell
// of 5 A edges and right angles, whatever its title gives (SPGR: -P 2ac 2n;
// CELL: 5.73294 ...): the group dialog shows the symbol, its OK the cell
// dialog with the cell.
TEST_F(GuiQt, HklGenStartsFromItsDefaults) {
  qt_test_open_window();
  Open_Prf_File(std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf");
  Plot_ReMake();
  HKL_Gen_State = HKL_Gen_State_Type{};
  HKL_Gen_Link.pattern = [] { return &Profile_Store.pattern(1); };
  HKL_Gen_Link.window = [] {
    HKL_Gen_XSpace w;
    w.name = "2theta";
    w.xmin = Plot_State.view_xmin;
    w.xmax = Plot_State.view_xmax;
    return w;
  };
  HKL_Gen_Link.set_edition_mode = Set_Edition_Mode;
  HKL_Gen_Link.redraw = Plot_Current_Mode;
  auto top = [](const char* title) -> QWidget* {
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t->isVisible() && t->windowTitle() == title) return t;
    return nullptr;
  };
  auto field = [](QWidget* dialog, int control) -> QString {
    for (QLineEdit* e : dialog->findChildren<QLineEdit*>())
      if (e->property("korv_control").toInt() == control) return e->text();
    return {};
  };
  const std::string group_shot = scratch("_hklgen_group.png"), cell_shot = scratch("_hklgen_cell.png");
  QString symbol;
  auto* ok = new QTimer();
  QObject::connect(ok, &QTimer::timeout, [&] {
    QWidget* d = top("HKL Gen");
    if (!d) return;
    symbol = field(d, 1424);
    d->grab().save(QString::fromStdString(group_shot));
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text() == "OK" && b->isVisible()) b->click();
  });
  ok->start(100);
  std::string message;
  ASSERT_TRUE(HKL_Gen_Command(message)) << message;
  ok->stop();
  delete ok;
  EXPECT_EQ(symbol.toStdString(), "P b m n");
  for (int round = 0; round < 3; ++round) gui::pause_serving(100);
  QWidget* cell = top("HKL Gen: cell");
  ASSERT_NE(cell, nullptr);
  cell->grab().save(QString::fromStdString(cell_shot));
  for (const int c : {1423, 1425, 1427}) EXPECT_EQ(field(cell, c).trimmed().toStdString(), "5.00000") << c;
  EXPECT_EQ(HKL_Gen_State.symbol, "P b m n");
  keep_snapshot(group_shot, "CURVIDEX_QT_HKLGEN_GROUP_PNG");
  keep_snapshot(cell_shot, "CURVIDEX_QT_HKLGEN_CELL_PNG");
  gui::dialog_unload(156);
  HKL_Gen_State = HKL_Gen_State_Type{};
  HKL_Gen_Link = {};
  Set_Edition_Mode(0);
}

// The file dialogs of File > Open Pattern file and of Run Pravelin's data
// file list the files of their own filters only: a folder's run.dat, not
// its GSAS files (lamno3.gsas, FAP.XRA, which are typed by name) nor other
// files.
TEST_F(GuiQt, PatternFileDialogsListTheirOwnKindsOfFile) {
  qt_test_open_window();
  const korv::test::Scratch_Dir dir("curvidex_qt_dialog_files");
  for (const char* f : {"FAP.XRA", "lamno3.gsas", "run.dat", "notes.txt"})
    korv::test::write_file((dir.path / f).string(), "1\n");
  korv::test::write_file((dir.path / "job.pcr").string(), "COMM job\n");
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  fs::current_path(dir.path, ec);
  std::vector<std::set<std::string>> listed;
  int polls = 0;
  auto* answer = new QTimer();
  QObject::connect(answer, &QTimer::timeout, [&] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!d) return;
    if (d->nameFilters().join(" ").contains("PCR")) {
      if (auto* name = d->findChild<QLineEdit*>("fileNameEdit")) name->setText("job.pcr");
      static_cast<QDialog*>(d)->accept();
      return;
    }
    // The folder's listing, once the dialog has loaded it.
    const QString folder = QString::fromStdString(dir.path.string());
    if (QDir(d->directory().absolutePath()) != QDir(folder)) {
      d->setDirectory(folder);
      return;
    }
    auto* view = d->findChild<QListView*>("listView");
    if (!view || !view->model()) return;
    const QModelIndex root = view->rootIndex();
    const int rows = view->model()->rowCount(root);
    if (rows == 0 && ++polls < 40) return;
    std::set<std::string> names;
    for (int r = 0; r < rows; ++r) names.insert(view->model()->index(r, 0, root).data().toString().toStdString());
    listed.push_back(names);
    polls = 0;
    d->reject();
  });
  answer->start(50);
  Open_Data_Files("");
  int result = 0;
  std::string message;
  Open_PCR_Profiles(result, message);
  answer->stop();
  delete answer;
  fs::current_path(here, ec);
  ASSERT_EQ(listed.size(), 2u);
  for (const std::set<std::string>& names : listed) EXPECT_EQ(names, (std::set<std::string>{"run.dat"}));
}

}  // namespace curvidex_qt_test

namespace curvidex_qt_test {

// The Treor dialog (Analysis > Peaks > Treor Format) shows its degree
// labels with their character: "Theta Bragg (º)", "2Theta angle (º)",
// "Beta_max (º)", no replacement mark.
TEST_F(GuiQt, TreorDialogShowsItsAngleLabelsWhole) {
  qt_test_open_window();
  Peak_List = Peak_List_Type{};
  Peak_List.count = 1;
  Peak_List.position(1) = 25.8f;
  const std::string shot = scratch("_treor.png");
  QStringList shown;
  auto* answer = new QTimer();
  int ticks = 0;
  QObject::connect(answer, &QTimer::timeout, [&] {
    QWidget* d = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t->isVisible() && t->windowTitle() == "Input paramaters for TREOR") d = t;
    if (!d && ++ticks < 600) return;  // 30 s for a loaded machine to show it
    if (!d) d = QApplication::activeModalWidget();  // a dialog of another title: the test fails
    if (!d) return;
    for (QRadioButton* b : d->findChildren<QRadioButton*>()) shown << b->text();
    for (QLabel* l : d->findChildren<QLabel*>()) shown << l->text();
    d->grab().save(QString::fromStdString(shot));
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text() == "Cancel" && b->isVisible()) b->click();
  });
  answer->start(50);
  bool failed = false;
  std::string result;
  Save_Peaks_File("TreorFormat", failed, result);
  answer->stop();
  delete answer;
  Peak_List = Peak_List_Type{};
  EXPECT_TRUE(failed);
  EXPECT_EQ(result, "Cancelled");
  for (const char* text : {"Theta Bragg (\u00ba)", "2Theta angle (\u00ba)", "Beta_max (\u00ba)", "d- spacing (A)"})
    EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text << " in " << shown.join(" | ").toStdString();
  for (const QString& s : shown) EXPECT_FALSE(s.contains(QChar(0xFFFD))) << s.toStdString();
  keep_snapshot(shot, "CURVIDEX_QT_TREOR_PNG");
}

}  // namespace curvidex_qt_test

namespace curvidex_qt_test {

// LaMnO3's excluded region 165.15-180 degrees (165.137 less the file's zero
// shift 0.01314): the calculated curve is one line, drawn before it and on
// through it to the end of the data at 167.75.
TEST_F(GuiQt, Lamno3CalculatedCurveRunsThroughTheExcludedRegion) {
  qt_test_open_window();
  Open_Prf_File(std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf");
  ASSERT_EQ(Profile_Store.nperfiles, 1);
  const Profile_Info_Type& info = Profile_Store.profile(1);
  ASSERT_EQ(info.n_excl, 2);
  EXPECT_NEAR(info.excl_min(2), 165.15 - 0.01314, 1e-3);
  const int calc = Plot_Preferences.Ycalc_Colour, legend = Plot_Preferences.Legend_Position;
  Plot_Preferences.Ycalc_Colour = 200 + 256 * 100;  // a colour nothing else has
  Plot_Preferences.Legend_Position = 1;
  Plot_ReMake();
  Plot_State_Type& s = Plot_State;
  s.view_xmin = 150.0f;
  s.view_xmax = 168.0f;
  Focus_Y_Range();
  Plot_Current_Mode();
  const std::string shot = scratch("_excluded.png");
  const Window_Picture p = qt_test_picture(shot);
  ASSERT_FLOAT_EQ(s.plot_xmin, 150.0f);
  auto column_of = [&](float x) {
    return static_cast<int>(p.frame_x1 + (x - s.plot_xmin) / (s.plot_xmax - s.plot_xmin) * (p.frame_x2 - p.frame_x1));
  };
  const QRgb colour = qt_test_rgb(Plot_Preferences.Ycalc_Colour) & 0xffffff;
  int before = 0, inside = 0;
  for (int y = p.frame_y1; y <= p.frame_y2; ++y)
    for (int x = p.frame_x1; x <= p.frame_x2; ++x) {
      if ((p.image.pixel(x, y) & 0xffffff) != colour) continue;
      if (x < column_of(165.0f)) ++before;
      else if (x > column_of(165.4f)) ++inside;
    }
  Plot_Preferences.Ycalc_Colour = calc;
  Plot_Preferences.Legend_Position = legend;
  EXPECT_GT(before, 200);
  EXPECT_GT(inside, 50) << "the calculated curve inside the excluded region";
  keep_snapshot(shot + ".plot.png", "CURVIDEX_QT_EXCLUDED_PNG");
  std::filesystem::remove(shot);
}

}  // namespace curvidex_qt_test

namespace curvidex_qt_test {

// lamno3_peaks.gdf's observed counts carry error bars of 2 sqrt(counts),
// one standard deviation each side: at 200 to 570 counts the bars stand
// well clear of the markers (runs of the curve's colour at least 12 pixels
// tall in most of the 81 points' columns).
TEST_F(GuiQt, GenericGraphsDrawTheErrorBarsOfTheSigmaColumn) {
  qt_test_open_window();
  const int id = Open_Generic_Graphics_Window();
  ASSERT_GT(id, 0);
  int failure = -1;
  Read_GDF_File(std::string(CURVIDEX_EXAMPLES) + "/lamno3_peaks.gdf", failure);
  ASSERT_EQ(failure, 0);
  ASSERT_TRUE(Generic_Graph.errbar[0]);
  Show_Generic_Graphics();
  for (int round = 0; round < 3; ++round) {
    gui::pause_serving(200);
    gui::Message m;
    while (gui::poll_message(m) && m.kind != gui::MessageKind::None)
      if (m.window == id && (m.kind == gui::MessageKind::Expose || m.kind == gui::MessageKind::Resize))
        Show_Generic_Graphics();
  }
  const std::string shot = scratch("_errbars.png");
  ASSERT_TRUE(gui::gui_backend().snapshot(id, shot));
  const QImage im(QString::fromStdString(shot));
  ASSERT_FALSE(im.isNull());
  const QRgb bar = qt_test_rgb(Plot_Preferences.Curve_Styles[0].Line_Colour) & 0xffffff;
  int tall = 0;
  for (int x = 0; x < im.width(); ++x) {
    int run = 0, longest = 0;
    for (int y = 0; y < im.height(); ++y) {
      run = (im.pixel(x, y) & 0xffffff) == bar ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    tall += longest >= 12;
  }
  EXPECT_GT(tall, 40) << "pixel columns with an error bar";
  keep_snapshot(shot, "CURVIDEX_QT_ERRBARS_PNG");
  int status = 0;
  Generic_Graphics_Command(40205, status);
}

}  // namespace curvidex_qt_test

namespace curvidex_qt_test {

// The "Format of the data file" question takes Return as its OK: the
// preset format comes back.
TEST_F(GuiQt, DataFormatQuestionTakesReturnAsOk) {
  qt_test_open_window();
  int ticks = 0;
  bool sent = false;
  auto* answer = new QTimer();
  QObject::connect(answer, &QTimer::timeout, [&] {
    QWidget* d = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t->isVisible() && t->windowTitle() == "Format of the data file") d = t;
    if (!d) return;
    if (!sent) {
      QWidget* f = QApplication::focusWidget() ? QApplication::focusWidget() : d;
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r");
      QApplication::sendEvent(f, &press);
      QApplication::sendEvent(f, &release);
      sent = true;
      return;
    }
    if (++ticks < 600) return;  // Return has 30 s to close it
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text() == "Cancel" && b->isVisible()) b->click();  // Return did nothing
  });
  answer->start(50);
  const int code = Ask_Data_Format();
  answer->stop();
  delete answer;
  EXPECT_TRUE(sent);
  EXPECT_EQ(code, 1) << "Free Format, the preset one";
}

}  // namespace curvidex_qt_test
