// The toolbar's shell.
#include "tpv_main_window.h"

#include <cstdio>
#include <ctime>

#include "korv_gui.h"
#include "tpv_files.h"
#include "tpv_menu.h"
#include "tpv_settings.h"
#include "tpv_state.h"

namespace tpv {

namespace gui = korv::gui;

// Starts the toolbar, opens its main window and runs the message loop until the user leaves.
// Toolbar_Main reads the settings first, since the window takes its on-top flag from them. The
// loop sends command messages to Toolbar_Menu_Dispatch, which asks for the exit through
// State.Quit. The settings are written here only after the loop has returned, so a window that
// fails to open skips that step.
std::string Status_Date_Text(int day, int month, int year) {
  char b[32];
  std::snprintf(b, sizeof b, "%02d/%02d/%04d", day, month, year);
  return b;
}

bool Open_Main_Window(const std::string& resource_file) {
  static gui::ResourceSet set;
  if (!gui::resource_load_or_report(resource_file, set)) return false;
  int flags = gui::window_bars_only;
  if (trim(Settings.Behaviour) == "onTop") flags |= gui::window_on_top;
  gui::open_main_window({"Pravelin Suite ToolBar", 10, 10, 1064, 1, flags});
  if (const gui::Menu* m = gui::resource_menu(30001)) gui::set_menu(0, *m);
  gui::toolbar_show(0, 1, 30101);
  gui::set_status_parts(0, {1200, 4350, 650, 1400, 410, 560, 425, 1005});
  gui::set_status_text(0, 1, "Working Directory:");
  gui::set_status_text(0, 3, "Code File:");
  gui::set_status_text(0, 5, "Type:");
  gui::set_status_text(0, 7, "Date:");
  Show_Working_File();
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  // tm_mon counts from 0 and tm_year from 1900: 6 and 117 with day 5 give 05/07/2017.
  gui::set_status_text(0, Status_Date, Status_Date_Text(t.tm_mday, t.tm_mon + 1, t.tm_year + 1900));
  return true;
}

void Toolbar_Event_Loop() {
  State.Quit = 0;
  Set_File_Type_Menu_States();
  Set_Tool_Menu_Items();
  for (;;) {
    const gui::Message m = gui::wait_message();
    // Editor messages stop here, so closing the editor never reaches the quit question. Once its
    // window is gone the handle becomes -1, which fails this test from then on.
    if (State.Editor_Window > 0 && m.window == State.Editor_Window) {
      gui::editor_handle(m);
      if (!gui::find_window(State.Editor_Window)) State.Editor_Window = -1;
      continue;
    }
    if (m.kind == gui::MessageKind::Command) {
      Toolbar_Menu_Dispatch(m.value1);
      if (State.Quit == 1) return;
    } else if (m.kind == gui::MessageKind::CloseRequest) {
      if (m.window != 0) continue;
      // With the input ended nobody can answer, so the loop leaves unasked; the second test covers
      // input that ends during the question.
      if (gui::input_ended()) return;
      const int a = gui::message_box(gui::BoxButtons::YesNo, gui::BoxIcon::Question, 1,
                                     "Do you really want to quit the Pravelin Suite toolbar ?", "Exit");
      if (a == gui::exit_yes || gui::input_ended()) return;
    }
  }
}

void Show_About_Dialog() {
  if (!gui::dialog_load(102)) return;
  gui::dialog_put_string(1021, "Toolbar Pravelin Suite Program (3.00)");
  gui::dialog_put_string(1023, "July-2017");
  gui::dialog_show();
  gui::dialog_unload();
}

int Toolbar_Main(const std::vector<std::string>& args, const std::string& resource_file) {
  Read_Toolbar_Settings();
  Read_Toolbar_Command_Line(args);
  if (!Open_Main_Window(resource_file)) return 1;
  Toolbar_Event_Loop();
  return Write_Toolbar_Settings(" ") ? 0 : 1;
}

}  // namespace tpv
