// The toolbar's shell: start-up, the bars-only main window with its eight
// status parts, the event loop and the about box.
#pragma once

#include <string>
#include <vector>

namespace tpv {

// The date of the status bar, dd/mm/yyyy.
std::string Status_Date_Text(int day, int month, int year);

bool Open_Main_Window(const std::string& resource_file);
void Toolbar_Event_Loop();
void Show_About_Dialog();

// The program on a started GUI layer: settings, command line (args without
// the program name), window, loop, settings written.  Status 0, 1 when the
// resources cannot be read.
int Toolbar_Main(const std::vector<std::string>& args, const std::string& resource_file);

}  // namespace tpv
