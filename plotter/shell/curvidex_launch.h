// Outside programs and documents started from curvidex-2006: every start
// is an argument list (no shell), suite programs from the suite directory,
// configured commands split into words.
#pragma once

#include <string>
#include <vector>

#include "korv_gui_records.h"

namespace curvidex {

// Starts args (args[0] the program); wait: until it ends.  Returns false
// with the reason when it cannot start.  Tests put a recorder here.
using Start_Function = bool (*)(const std::vector<std::string>& args, bool wait, std::string& reason);
extern Start_Function Program_Starter;
bool Start_By_Process(const std::vector<std::string>& args, bool wait, std::string& reason);

// The suite program of exe_table slot k (1..11) with its arguments; a box
// names a missing program and the setting it was sought by.
bool Run_Suite_Program(int slot, const std::vector<std::string>& arguments, bool wait = false);
// A configured command line (split into words, double quotes grouping)
// followed by arguments; setting names the preference for the box.
bool Run_Configured(const std::string& command, const std::string& setting, const std::vector<std::string>& arguments,
                    bool wait = false);

// last_job up to its last "." with ext, when that file exists; else "".
std::string Job_File(const std::string& ext);

// The text editor on a file ("" none): the kit's editor window when the
// preference asks for it, else the configured editor.
void Edit_Text_File(const std::string& path);
// The editor window opened last (-1 none) and every one still open.
extern int Text_Window;
extern std::vector<int> Text_Windows;
// A message of an editor window: handled (saved, closed) and true.
bool Ihand_WinText(const korv::gui::Message& m);

// The configured program of a preference, or the start-up's when blank.
std::string Program_Setting(const std::string& preference, const std::string& fallback);

// The main-window commands that start programs or open documents; false
// when the command is none of them.
bool Launch_Command(int command);

}  // namespace curvidex
