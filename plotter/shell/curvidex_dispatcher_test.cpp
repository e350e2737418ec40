// The main window's commands on patterns made for the test, on the
// recording backend.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "curvidex_contour.h"
#include "curvidex_dispatcher.h"
#include "curvidex_mouse.h"
#include "curvidex_numor_header.h"
#include "curvidex_plot_state.h"
#include "curvidex_plot_test_window.h"
#include "curvidex_profile_store.h"
#include "curvidex_redraw.h"
#include "korv_gui.h"
#include "korv_test_files.h"

namespace curvidex_dispatcher_test {

using namespace curvidex;
namespace gui = korv::gui;

struct Dispatch : curvidex::test::Recording_Window {
  // n patterns of 12 points x = 1..12, y = 10 k + i.
  void patterns(int n) {
    Clear_All_Profiles();
    for (int k = 1; k <= n; ++k) {
      Diffraction_Pattern& p = Profile_Store.pattern(k);
      korv::Allocate_Diffraction_Pattern(p, 12);
      for (int i = 1; i <= 12; ++i) {
        p.x(i) = static_cast<float>(i);
        p.y(i) = static_cast<float>(10 * k + i);
      }
    }
    Profile_Store.nperfiles = n;
    Plot_State.xspace_name = "2theta";
    Set_Mode_Multi();
  }
  static void command(int c) {
    gui::Message m;
    m.kind = gui::MessageKind::Command;
    m.value1 = c;
    Ihand_WinRoot(m);
  }
};

// The rows of the pattern grid the OpenGL model window was opened on.
std::vector<float> model_rows;
bool record_model(std::string&) {
  model_rows = Pattern_Grid.grid_y;
  return true;
}

// The OpenGL model takes the patterns the contour shows (first_pattern to
// last_pattern, as a zoom of the contour leaves them), not every pattern
// loaded; the x range is the view's.
TEST_F(Dispatch, TheOpenGlModelTakesThePatternsOfTheContour) {
  struct Case {
    int first, last;
    std::vector<float> rows;
  };
  const Case cases[] = {{1, 6, {1, 2, 3, 4, 5, 6}}, {2, 5, {2, 3, 4, 5}}, {3, 6, {3, 4, 5, 6}}};
  const Profile_Operation kept = Installed_Analysis.model3d;
  Installed_Analysis.model3d = record_model;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    patterns(6);
    Plot_State.view_xmin = 0.0f;
    Plot_State.view_xmax = 13.0f;
    Plot_State.first_pattern = c.first;
    Plot_State.last_pattern = c.last;
    model_rows.clear();
    command(40022);
    EXPECT_EQ(model_rows, c.rows);
    EXPECT_EQ(Pattern_Grid.nx, 12);
  }
  Installed_Analysis.model3d = kept;
}

bool generic_graphs_closed(std::string&) { return true; }

// After the generic graphics window the main plot is made again: its zoom
// gives way to the whole x range of the patterns (1 to 12).
TEST_F(Dispatch, AfterTheGenericGraphsThePlotIsMadeAgain) {
  const Profile_Operation kept = Installed_Analysis.generic_graphs;
  Installed_Analysis.generic_graphs = generic_graphs_closed;
  patterns(2);
  Plot_ReMake();
  Plot_State.view_xmin = 3.0f;
  Plot_State.view_xmax = 7.0f;
  command(40179);
  EXPECT_FLOAT_EQ(Plot_State.view_xmin, 1.0f);
  EXPECT_FLOAT_EQ(Plot_State.view_xmax, 12.0f);
  EXPECT_EQ(Plot_State.plot_mode.substr(0, 5), "multi");
  Installed_Analysis.generic_graphs = kept;
}

// "Change wavelength" and "Change ddt1/dtt2" only store the grid's values:
// after OK as after Cancel the zoomed plot stays as it was.
TEST_F(Dispatch, TheConstantDialogsLeaveTheZoomAlone) {
  korv::gui::finish_gui();
  korv::gui::init_gui(korv::gui::recording_backend("button 1\nbutton 2\nbutton 1\nbutton 2\n"));
  ASSERT_NO_FATAL_FAILURE(curvidex::test::Open_Test_Window(set, CURVIDEX_RES, 800, 500));
  patterns(2);
  Plot_ReMake();
  Plot_State.view_xmin = 3.0f;
  Plot_State.view_xmax = 7.0f;
  Plot_Current_Mode();
  const size_t logged = gui::recording_log().size();
  for (int c : {40087, 40087, 40088, 40088}) {
    command(c);
    EXPECT_FLOAT_EQ(Plot_State.view_xmin, 3.0f) << c;
    EXPECT_FLOAT_EQ(Plot_State.view_xmax, 7.0f) << c;
    EXPECT_FLOAT_EQ(Plot_State.plot_xmin, 3.0f) << c;
  }
  const std::string after = gui::recording_log().substr(logged);
  // Each dialog was shown and answered: OK, Cancel, OK, Cancel.
  int answered = 0;
  for (size_t at = after.find("<< button "); at != std::string::npos; at = after.find("<< button ", at + 1)) ++answered;
  EXPECT_EQ(answered, 4) << after;
}

bool detection_cancelled(std::string& message) {
  message = "Cancelled";
  return false;
}

// Peak detection marks the peaks as shown whether or not it replaced them;
// satellite detection leaves the mark as it was.
TEST_F(Dispatch, PeakDetectionMarksThePeaksShownWhateverItsOutcome) {
  const Profile_Operation peaks = Installed_Analysis.peak_detection, satellites = Installed_Analysis.satellite_detection;
  const struct {
    int command;
    Profile_Operation op;
    bool shown;
  } cases[] = {{40092, detection_cancelled, true},
               {40092, generic_graphs_closed, true},
               {40180, generic_graphs_closed, false},
               {40180, detection_cancelled, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    patterns(1);
    Dispatcher_Flags.peaks_shown = false;
    Installed_Analysis.peak_detection = Installed_Analysis.satellite_detection = c.op;
    command(c.command);
    EXPECT_EQ(Dispatcher_Flags.peaks_shown, c.shown);
  }
  Installed_Analysis.peak_detection = peaks;
  Installed_Analysis.satellite_detection = satellites;
}

// Tools > Spectral Lines: Enable marks the popup and offers the four lines,
// Disabled takes the mark off, greys them and switches every line off; a
// line pressed twice is off again.
TEST_F(Dispatch, SpectralLinesMarkTheirPopup) {
  const Profile_Operation kept = Installed_Analysis.spectral_lines;
  Installed_Analysis.spectral_lines = generic_graphs_closed;  // a dialog closed by OK
  patterns(1);
  const auto item = [](int c) { return *gui::find_menu_item(c); };
  struct Step {
    int command;
    bool popup_checked, lines_enabled;
    int beta;  // the K-beta switch after the step
  };
  const Step steps[] = {{40220, true, true, 0}, {40218, true, true, 1}, {40218, true, true, 0},
                        {40218, true, true, 1}, {40221, false, false, 0}};
  for (const Step& st : steps) {
    SCOPED_TRACE(st.command);
    command(st.command);
    EXPECT_EQ(item(40215).checked, st.popup_checked);
    for (int c : {40216, 40217, 40218, 40219}) EXPECT_EQ(item(c).enabled, st.lines_enabled) << c;
    EXPECT_EQ(Spectral_Lines.spectral_line[2], st.beta);
    EXPECT_EQ(item(40218).checked, st.beta == 1);
    EXPECT_EQ(item(40220).enabled, !st.lines_enabled);
    EXPECT_EQ(item(40221).enabled, st.lines_enabled);
  }
  Installed_Analysis.spectral_lines = kept;
}

// Each numor command takes the directory current when it first runs as the
// folder of the header listing, before its dialog moves elsewhere; a later
// command keeps it.
TEST_F(Dispatch, EachNumorCommandCapturesTheWorkingDirectory) {
  namespace fs = std::filesystem;
  const fs::path start = fs::current_path();
  korv::test::Scratch_Dir first("numor-wd-1"), second("numor-wd-2");
  for (const int c : {40210, 40211, 40212}) {
    Working_Directory.clear();
    fs::current_path(first.path);
    command(c);
    fs::current_path(second.path);
    command(40210);
    fs::current_path(start);
    EXPECT_EQ(fs::path(Working_Directory), fs::path(first.path.string() + "/")) << c;
  }
  Working_Directory.clear();
}

}  // namespace curvidex_dispatcher_test
