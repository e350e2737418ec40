// Shell state of the refinement program and the run-abort record.
//
// Plain module variables, one instance for the whole process.  The main
// program and the sequential mode set them; the run driver, the control-file
// reader and writer and the plot read them.  Texts are blank-padded fields of
// their declared length (korv_text.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace refine {

// "WIND" on Windows, "UNIX" otherwise; four blanks until Set_Platform_State.
extern std::string Platform_Tag;      // 4 characters
// "WIN", "LIN" or "MAC"; three blanks until Set_Platform_State.
extern std::string System_Code;       // 3 characters
// The directory separator of the system.
extern char Dir_Separator;
// The directory of the current job, ending with Dir_Separator once set.
extern std::string Working_Dir;       // 512 characters
// 1 when the menu's mode is "Sequential", else 0.
extern int Sequential_Mode;
// The argument text of the sequential mode.
extern std::string Sequential_Command;  // 2048 characters
// Set by the sequential mode's "-temp" option: the sample temperature of
// each pattern is read from this file by the run set-up.
extern bool Temperature_File_Flag;
extern std::string Temperature_File_Name;  // 512 characters
// True when the data files need not be searched for (multi-pattern file,
// "multi_pattern" in the sequential command, or a pattern calculation).
extern bool Multi_Pattern_Job;
// Output unit of the message services: 6 (the text pane) or a connected unit.
extern int Message_Unit;
// The GUI-kit layer's ids of the two panes of the main window (-1: none).
extern int Text_Pane;
extern int Plot_Pane;

// Where the lines meant for the text pane go when Message_Unit is 6:
//  - Message_Sink, when set (tests capture the lines this way);
//  - else the text view of Text_Pane, when the GUI layer runs and the pane
//    exists (each line followed by "\r\n");
//  - else standard output (unit 6).
extern std::function<void(std::string_view)> Message_Sink;

// Sets Platform_Tag, System_Code and Dir_Separator for the system the program
// was built for.  Called once at start-up.
void Set_Platform_State();

// Settings of a sequential series, set by the sequential mode before each
// run and read by the set-up and the final output: calculated-pattern files
// wanted, and the file of sample temperatures given with "-temp".
extern bool Save_Calc_Files;
extern std::string Temperature_File;  // 512 characters
extern bool Temperature_File_Given;

// The run services of another build.  The console program (refine/console)
// installs its text-line variants here at start-up; each one set takes the
// place of the service of the same name of refine_messages.h, so the run
// code calls the same names in both builds.  Unset members leave the
// windowed services in place.
struct Run_Services {
  std::function<void(std::string_view text)> Show_Message;
  std::function<void(std::string_view text, int ivalue, float rvalue, int mode,
                     std::optional<std::string_view> suffix)>
      Show_Message_Int;
  std::function<void(std::string_view text, int stop)> Stop_Warning_Box;
  std::function<void(int mode)> CPU_Time_Report;
  std::function<void(std::string& name)> Ask_Data_File_Name;
};
extern Run_Services Installed_Services;

// A fatal error of a run: thrown by Stop_Warning_Box with a non-zero stop and
// by the run-array allocation on failure, caught by the caller of
// Run_Refinement.  The run ends, not the process: the console program then
// exits with `status`, the windowed loop returns to its menu.
struct Run_Abort {
  std::string message;  // the text of the box (trimmed)
  int status = 1;
};

}  // namespace refine
