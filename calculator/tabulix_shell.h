// tabulix: the program's start-up, principal menu and end of run.
#pragma once

#include <string_view>

namespace tabulix {

// Opens Tabulix.log (appending) on the log unit and, when asked, writes its
// header.  False when the file cannot be opened.
bool Open_Log(std::string_view path = "Tabulix.log", bool header = true);

// The header of a session's log: title, rule, date and time.
void Log_Header();

// The principal menu loop: returns when the user answers blank or "0".
void Principal_Menu();

// The whole run: log, principal menu, closing pause.  The log is written
// from the session's first answer on (with its header): a session given no
// input writes nothing.  Returns the exit
// status: 1 when a file of the session (or the log) could not be written.
int Run_Tabulix();

}  // namespace tabulix
