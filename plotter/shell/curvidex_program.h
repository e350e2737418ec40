// The program curvidex-2006: start-up (configuration, preferences, the main
// window, a file named on the command line) and the message loop.
#pragma once

#include <string>
#include <vector>

#include "korv_gui_records.h"

namespace curvidex {

// args: the file to open and optionally width and height; resource_file:
// curvidex2006.res.  Returns the exit status.
int Curvidex_Main(const std::vector<std::string>& args, const std::string& resource_file);

// Opens the file named on the command line by its extension; false after the
// box for a name without ".".
bool Open_Command_Line_File(const std::string& name);

// A message of the scrolling "Info Window": its close request (the close
// button, Alt+F4, Escape) closes it.  False for another window's message.
bool Ihand_WinInfo(const korv::gui::Message& m);

}  // namespace curvidex
