/*
 * Holds the shared plot state and switches the user interface between plot modes. A mode setter
 * picks toolbars and calls Common_Steps, which records the mode word, sets the mouse messages and
 * applies one column of the menu table. Set_Edition_Mode first sets a group of commands one by one
 * and then applies the calculation column, whose blanks leave its choices standing. Set_Mode_None
 * builds on that and afterwards overrides the mode word, messages and menus. Layout_Tick_Rows is
 * separate and only computes where the reflection ticks go.
 */
#include "curvidex_plot_state.h"

#include <initializer_list>

#include "curvidex_peak_records.h"
#include "curvidex_profile_store.h"
#include "curvidex_xspace.h"
#include "korv_gui.h"
#include "korv_text.h"

namespace curvidex {

namespace gui = korv::gui;

Program_Identity_Type Program_Identity;
Plot_Config_Type Plot_Config;
Plot_State_Type Plot_State;
Fit_State_Type Fit_State;

std::string Trimmed(std::string_view s) {
  const size_t a = s.find_first_not_of(' ');
  // Blank text has to leave here, because substr throws for a start of npos. Otherwise "  ab "
  // gives a = 2 and a last position of 3, hence two characters.
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

void Reset_Fit_Job() {
  Fit_State = Fit_State_Type{};
  Reset_Peak_Fit_Job();
}

bool Mode_Is(std::string_view word) { return Plot_State.plot_mode == word; }
// Comparing the first five characters accepts both "multi" and "multi_log", which Set_Mode_Multi
// sets.
bool Mode_Is_Multi() { return Plot_State.plot_mode.compare(0, 5, "multi") == 0; }

namespace {

// Columns of the menu-state table: none, single, multi, graph3d,
// graph3dsurf, graph2dcontour, graph2dcontour_log, calculation.
enum Column : int { C_None, C_Single, C_Multi, C_3D, C_Surf, C_Contour, C_ContourLog, C_Calc };

struct Menu_Row {
  std::initializer_list<int> commands;
  const char* states;  // one character a column: '1' enabled, '0' greyed, ' ' left alone
};

// The position in each string is the Column value, so the two must keep the same order. Commands
// 40028, 40125, 40031 and 40227 are enabled in multi and in the 3-D and contour modes except one
// each: graph3d, graph3dsurf, graph2dcontour and graph2dcontour_log in turn.
const Menu_Row Menu_Table[] = {
    {{40014, 40015, 40016, 40157, 40006}, "11100000"},
    {{40009, 40044, 40122}, "01111111"},
    {{40021, 40023}, "01100001"},
    {{40020, 40025, 40034, 40037, 40102, 40105, 40110, 40115, 40124, 40149, 40151, 40154, 40162, 40163, 40035,
      40215},
     "01100000"},
    {{40026, 40100, 40101, 40123, 40141, 40158}, "00100000"},
    {{40027, 40226, 40022}, "00111110"},
    {{40028}, "00101110"},
    {{40125}, "00110110"},
    {{40031}, "00111010"},
    {{40227}, "00111100"},
    {{40113}, "00000000"},
    {{40024, 40091}, "0100000 "},
    {{40120}, "0110000 "},
    {{40095}, "1 00000 "},
    {{40099, 40150}, "0 00000 "},
    {{40224, 40225}, "0  00   "},
    {{40096, 40138}, "1       "},
    {{40002, 40008, 40017, 40042, 40043, 40081, 40087, 40088, 40089, 40092, 40093, 40094, 40097, 40139, 40144,
      40145, 40146, 40147, 40148, 40159, 40180, 40194},
     "0       "},
};

void Apply_Menu_Column(Column c) {
  for (const Menu_Row& row : Menu_Table) {
    const char s = row.states[c];
    // A blank keeps the state that the command already has, which is how the choices of
    // Set_Edition_Mode survive the calculation column.
    if (s == ' ') continue;
    for (int command : row.commands) gui::menu_set_enabled(command, s == '1');
  }
}

void Common_Steps(const char* word, Column column) {
  // The old mode word is lost here, so any test of the mode being left has to come before this
  // call.
  Plot_State.plot_mode = word;
  Plot_State.MoveMode = 0;
  gui::set_status_text(0, 5, word);
  gui::enable_message(gui::MessageKind::MouseMove, true);
  gui::enable_message(gui::MessageKind::MouseDown, true);
  gui::enable_message(gui::MessageKind::MouseUp, false);
  gui::window_cursor(0, gui::CursorShape::Arrow);
  Apply_Menu_Column(column);
}

void Show_Toolbars(int first, int second) {
  gui::toolbar_show(0, 1, first);
  gui::toolbar_show(0, 2, second);
}

}  // namespace

void Set_Edition_Mode(int m) {
  for (int c : {40024, 40091, 40120}) gui::menu_set_checked(c, false);
  // Everything that depends on the edition mode is greyed first, so each case below only has to
  // list what it enables; an unknown m enables nothing.
  for (int c : {40095, 40099, 40194, 40146, 40150, 40225, 40224, 40096, 40097, 40092, 40180, 40147, 40093, 40094,
                40008, 40138, 40139, 40159, 40148, 40144, 40145, 40002, 40154, 40215})
    gui::menu_set_enabled(c, false);
  Plot_State.edition_mode = m;
  auto on = [](std::initializer_list<int> commands) {
    for (int c : commands) gui::menu_set_enabled(c, true);
  };
  switch (m) {
    case 0: on({40091, 40096, 40120, 40138, 40095}); break;
    case 1:
      gui::menu_set_checked(40024, true);
      on({40099, 40194, 40146, 40150, 40225, 40224}); break;
    case 2:
      gui::menu_set_checked(40091, true);
      on({40097, 40092, 40147, 40093, 40094, 40008});
      if (Plot_State.prf_shown) on({40180});
      break;
    case 3:
      gui::menu_set_checked(40120, true);
      on({40139, 40148, 40144, 40145, 40002});
      // Still sees the mode that was active before, since Common_Steps sets the word to
      // "calculation" only at the end.
      if (!Mode_Is_Multi()) on({40159});
      break;
    default: break;
  }
  Common_Steps("calculation", C_Calc);
}

void Set_Mode_None() {
  // Must come first: it sets the mode word to "calculation" and turns mouse messages on, both of
  // which are reversed below.
  Set_Edition_Mode(0);
  Plot_State.MoveMode = 0;
  Profile_Store.nperfiles = 0;
  Profile_Store.ProfilePRFactive = 0;
  Plot_State.prf_shown = false;
  Plot_State.mixed_xspace = false;
  // an empty plot has no scattering variable: the next profile sets it
  Plot_State.xspace_name = "----";
  Current_XSpace = korv::fixed_text("----", 20);
  XAxis_Title = korv::blank_text(40);
  YAxis_Title = korv::blank_text(40);
  Plot_State.plot_mode = "none";
  Plot_State.x_label.clear();
  Plot_State.y_label.clear();
  gui::set_status_text(0, 5, "none");
  gui::enable_message(gui::MessageKind::MouseMove, false);
  gui::enable_message(gui::MessageKind::MouseUp, false);
  gui::enable_message(gui::MessageKind::MouseDown, false);
  gui::window_cursor(0, gui::CursorShape::Arrow);
  Show_Toolbars(Toolbar_None, 0);
  // Applied last, so that this column has the final word over the commands enabled for edition
  // mode 0.
  Apply_Menu_Column(C_None);
}

void Set_Mode_Single(bool keep_fit) {
  // The toolbars are changed only on entry from another mode, and the test has to precede
  // Common_Steps, which stores the new word.
  if (!Mode_Is("single")) Show_Toolbars(Toolbar_Single, Toolbar_View);
  if (!keep_fit) Reset_Fit_Job();
  Common_Steps("single", C_Single);
}

void Set_Mode_Multi(bool log) {
  // Switching between the plain and the logarithmic form keeps the toolbars, since both count as
  // multi.
  if (!Mode_Is_Multi()) Show_Toolbars(Toolbar_Multi, Toolbar_View);
  Common_Steps(log ? "multi_log" : "multi", C_Multi);
}

void Set_Mode_Graph3D() {
  Show_Toolbars(Toolbar_Multi, 0);
  Common_Steps("graph3d", C_3D);
}

void Set_Mode_Graph3DSurf() {
  Show_Toolbars(Toolbar_Multi, 0);
  Common_Steps("graph3dsurf", C_Surf);
}

void Set_Mode_Graph2DContour() {
  Show_Toolbars(Toolbar_Multi, 0);
  Common_Steps("graph2dcontour", C_Contour);
}

void Set_Mode_Graph2DContour_Log() {
  Show_Toolbars(Toolbar_Multi, 0);
  Common_Steps("graph2dcontour_log", C_ContourLog);
}

void Layout_Tick_Rows(int nphases, float span) {
  // The count is held to 0..Max_Tick_Rows, which keeps the index j - 1 below inside the row
  // arrays; with no rows the earlier unit and positions stay.
  Plot_State.n_tick_rows = nphases < 0 ? 0 : (nphases > Max_Tick_Rows ? Max_Tick_Rows : nphases);
  if (Plot_State.n_tick_rows == 0) return;
  // For two rows the span is split into 36 units: row 1 runs from 10 to 17 units below the top and
  // row 2 from 18 to 25. Each row is 7 units high with a gap of 1, and 11 units stay free below
  // the last.
  Plot_State.tick_unit = span / static_cast<float>(8 * Plot_State.n_tick_rows + 20);
  for (int j = 1; j <= Plot_State.n_tick_rows; ++j) {
    Plot_State.tick_top[j - 1] = span - static_cast<float>(8 * j + 2) * Plot_State.tick_unit;
    Plot_State.tick_bottom[j - 1] = span - static_cast<float>(8 * j + 9) * Plot_State.tick_unit;
  }
}

}  // namespace curvidex
