// The program curvidex: its session (the state record, the settings, the
// resources and the routines of other modules), the start-up, the main
// window, the reset and the command dispatcher.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "curvidex_command_file.h"
#include "curvidex_command_line.h"
#include "curvidex_log.h"
#include "curvidex_params.h"
#include "curvidex_runs.h"
#include "curvidex_settings.h"
#include "korv_gui_callbacks.h"
#include "korv_gui_records.h"
#include "korv_gui_resource.h"

namespace curvidex_classic {

// A command routine of a menu's group: true when it has an action for the
// code (false: the dispatcher answers "Command not yet implemented").
using Command_Group_Routine = bool (*)(curvidex_params& p, int code);

// The routines of the other modules that the commands reach.  A null entry
// (a module not installed) answers "Command not yet implemented".
struct Command_Slots {
  Command_Group_Routine file_menu = nullptr;          // 101-134
  Command_Group_Routine plot_menu = nullptr;          // 201-220, 2001-2012
  Command_Group_Routine options_menu = nullptr;       // 302-316
  Command_Group_Routine points_menu = nullptr;        // 401-419
  Command_Group_Routine x_space_menu = nullptr;       // 501-513
  Command_Group_Routine calculations_menu = nullptr;  // 601-627
  Command_Group_Routine rietveld_menu = nullptr;      // 701-709, 2013-2019
  Command_Group_Routine text_menu = nullptr;          // 800-821
  Command_Group_Routine external_menu = nullptr;      // 901-949, 2020-2028
  Command_Group_Routine tools_menu = nullptr;         // 1001-1009
  Command_Group_Routine help_menu = nullptr;          // 1101-1139
  Reader_Slots readers;
  Module_Routines modules;
  Quit_Hooks quit;
};

struct Curvidex_Session {
  curvidex_params p;
  Plot_Settings_Type settings;
  korv::gui::ResourceSet resources;
  korv::gui::Menu menu;
  Command_Slots routines;
  Env_Lookup env = process_env;
  bool quitting = false;
  std::vector<int> viewed_files;  // the View file windows, which a reset leaves open
};

// The session in use (the kit's callbacks reach it).
Curvidex_Session& session();

// An item dialog of the program in the dialog font of the session.
inline korv::gui::ItemDialog& in_session_dialog_font(korv::gui::ItemDialog& d) {
  in_dialog_font(session().p, d);
  return d;
}

// The text of the box shown when neither CURVIDEX nor PRAVELIN is set.
inline constexpr const char* no_environment_text =
    " The CURVIDEX/PRAVELIN environment variable has not been set or activated (Close Curvidex and re-open it / "
    "Close your Windows and re-open it)";
inline constexpr const char* box_title = "Curvidex message:";
inline constexpr const char* dir_file_refused_text =
    " Curvidex.dir file can not be open: please check the file properties !!";
inline constexpr const char* window_title = "Curvidex [classic plotting program of the crystallographic suite]";

// Boxes of the program: a plain message and a Yes/No question (true: yes).
void curvidex_box(const std::string& title, const std::string& text);
bool curvidex_ask(const std::string& question, const std::string& title);
// The question untitled, its corner at fractions left, top of the screen.
bool curvidex_ask_at(const std::string& question, float left, float top);
// A file a dialog gave that is no regular file (a FIFO, a folder, a device)
// or does not read: said in a box, true.
bool chosen_file_refused(const std::string& path);

// The start: environment, settings folder, dimensions, store, plot state,
// settings.  False (after its box) when the program must end with status 1.
bool curvidex_start(Curvidex_Session& s, const std::string& resource_file);

// The main window with its menu, status bar and start-up screen; the log's
// banner.  The loop is run by curvidex_run.
void rw_main(Curvidex_Session& s);

// Brings the program back to its state right after start-up.
void reinitialisation(Curvidex_Session& s);

// The argument files of a console editor (its slot's count), asked after
// the file edited and appended to args; false on a cancel.
bool editor_console_arguments(curvidex_params& p, std::vector<std::string>& args);

// The code is the kit's own (keys, help, copy): the value 16384 in it.
bool realwin_knows_command(int code);

// A text file read-only in a child window of its own, closed by its close
// box; the window's handle (negative when none opened).
int show_text_file(const std::string& title, const std::string& path);
// The same window placed in fractions of the screen (width 0: the default
// place), its Courier face of points (0: the kit's size).
int show_text_file_at(const std::string& title, const std::string& path, float left, float top, float width,
                      float height, int points = 0);

// The command routine of the main window: true when handled.
bool rw_control(Curvidex_Session& s, int code);

// The program on a started GUI layer: start, window, loop.  args without the
// program name.  Returns the exit status.
int curvidex_main(const std::vector<std::string>& args, const std::string& resource_file, const Command_Slots& routines);

}  // namespace curvidex_classic
