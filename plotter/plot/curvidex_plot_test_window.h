// Set-up shared by the plotter's tests: the program's main window with its
// menu and status bar on the backend already started, the plot state, the
// preferences and the profile store reset.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "curvidex_open_files.h"
#include "curvidex_plot_state.h"
#include "curvidex_preferences.h"
#include "curvidex_profile_store.h"
#include "curvidex_quick_view.h"
#include "curvidex_redraw.h"
#include "korv_gui.h"

namespace curvidex::test {

inline void Open_Test_Window(korv::gui::ResourceSet& set, const char* resources, int width, int height) {
  namespace gui = korv::gui;
  std::string error;
  ASSERT_TRUE(gui::resource_load(resources, set, error)) << error;
  gui::open_main_window({"curvidex", 0, 0, width, height, 0});
  gui::set_menu(0, *gui::resource_menu(30001));
  gui::set_status_parts(0, {4500, 1500, 1500, 1500, -1});
  gui::set_graphics_units(0, 0, 0, 1200, 800);
  Plot_State = Plot_State_Type{};
  Set_Default_Preferences();
  Clear_All_Profiles();
}

// One profile file opened alone (nothing plotted before) and plotted.
inline void Plot_Profile_File(const std::string& path) {
  Set_Mode_None();
  Open_Prf_File(path);
  ASSERT_EQ(Profile_Store.nperfiles, 1) << path;
  Plot_ReMake();
}

// A mouse message of the quick-view window at (x, y) of its last drawing
// (the frame from 15 % to 85 % of the 1200 x 800 units).
inline korv::gui::Message Quick_View_Pointer(korv::gui::MessageKind kind, int button, float x, float y) {
  const Quick_View_Type& q = Quick_View;
  korv::gui::Message m;
  m.kind = kind;
  m.window = q.qv_window;
  m.value1 = button;
  m.gx = 180.0f + (x - q.drawn_xmin) / (q.drawn_xmax - q.drawn_xmin) * 840.0f;
  m.gy = 120.0f + (y - q.drawn_ymin) / (q.drawn_ymax - q.drawn_ymin) * 560.0f;
  return m;
}

// The recording backend with the program's 800 x 500 window.
struct Recording_Window : ::testing::Test {
  korv::gui::ResourceSet set;
  void SetUp() override {
    korv::gui::init_gui(korv::gui::recording_backend(""));
    ASSERT_NO_FATAL_FAILURE(Open_Test_Window(set, CURVIDEX_RES, 800, 500));
  }
  void TearDown() override {
    Clear_All_Profiles();
    korv::gui::finish_gui();
    korv::gui::resource_use(korv::gui::ResourceSet{});
  }
};

}  // namespace curvidex::test
