/*
 * Runs a session from start to exit status: the log is opened and headed, the principal menu hands
 * control to the submenus, and the log is closed when the menu returns. Submenus return here one
 * level at a time, so a blank or "0" at the top ends the session. Log_Unit is shared state that
 * must be open before the menus write to it.
 */
#include "tabulix_shell.h"

#include <string>

#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_system_utilities.h"
#include "korv_text.h"
#include "tabulix_atomistics.h"
#include "tabulix_chemistry.h"
#include "tabulix_console.h"
#include "tabulix_geometry.h"
#include "tabulix_reflections.h"
#include "tabulix_spacegroups.h"

namespace tabulix {

namespace io = korv::io;

bool Open_Log(std::string_view path, bool header) {
  io::OpenSpec how;
  how.status = io::FileStatus::Unknown;
  how.action = io::FileAction::Write;
  // Earlier sessions are kept: three runs in one directory leave three headers.
  how.position = io::FilePosition::Append;
  if (io::open_unit(Log_Unit, path, how) != io::io_ok) return false;
  if (header) Log_Header();
  return true;
}

void Log_Header() {
  Log(" LOG-file of the program: Tabulix");
  Log(" ===================================");
  // " => Date: dd/mm/yyyy  Time: hh:mm:ss.sss" on one line.
  std::string stamp = korv::blank_text(40);
  korv::write_date_time(std::nullopt, &stamp);
  // The first four characters of the stamp give way to " => "; the 36 that remain hold the date
  // and time.
  Log(" => " + std::string(korv::trimmed(stamp.substr(4))));
  Log("  ");
  io::flush_unit(Log_Unit);
}

void Principal_Menu() {
  for (;;) {
    Clear_Screen();
    for (const char* line : {" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "     Principal Menu ",
                             " ======================", " ", " ", " [0] Exit", " ", " [1] Space Groups",
                             " [2] Reflections", " [3] Atomistics Calculations", " [4] Chemical Information",
                             " [5] Geometry calculations", " "})
      Put(line);
    const std::string ans = Read_Option();
    if (korv::text_equal(ans, "") || Is_Option(ans, "0")) return;
    // An answer that matches no option, such as "6" or "4x", falls through and the menu is drawn
    // again.
    if (Is_Option(ans, "1")) {
      Space_Group_Menu();
    } else if (Is_Option(ans, "2")) {
      Reflections_Menu();
    } else if (Is_Option(ans, "3")) {
      Atomistics_Menu();
    } else if (Is_Option(ans, "4")) {
      Chemistry_Menu();
    } else if (Is_Option(ans, "5")) {
      Geometry_Menu();
    }
  }
}

int Run_Tabulix() {
  const char* log_name = "Tabulix.log";
  if (!io::write_refusal(log_name).empty()) {
    korv::Error_Message("The log file Tabulix.log cannot be opened in the working directory");
    return 1;
  }
  // The log is opened and headed before the first menu, also when no
  // answer follows.
  if (!Open_Log(log_name, true)) {
    korv::Error_Message("The log file Tabulix.log cannot be opened in the working directory");
    return 1;
  }
  bool failed = false;
  // Has to come before the menu, so that the query after it covers this session's files.
  Reset_Files_Not_Written();
  Principal_Menu();
  failed = failed || Any_File_Not_Written();
  // Closing can fail although the opening succeeded, since buffered text may be written only now.
  // The message goes to the screen because the log is no longer usable.
  if (io::close_unit(Log_Unit) != io::io_ok) {
    Put(" => The log file Tabulix.log could not be written whole");
    failed = true;
  }
  korv::Wait_Message(" => Press <enter> to close the program ...");
  Clear_Screen();
  io::flush_unit(io::stdout_unit);
  return failed ? 1 : 0;
}

}  // namespace tabulix
