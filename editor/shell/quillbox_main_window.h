// The editor's main window: dialog 181 as its client area, menu 30001, the
// five-part status bar and the job picture; the job commands' enable state,
// the message loop and the command and button tables.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace quillbox {

// The dialogs the main dialog's buttons open (1002 General, 1004 Patterns,
// 1005 Phases, 1030 Refinement, 1457 Constraints, 1006 Box/Restraints, 1008
// Output), the structure importers behind 40015 (CIF) and 40017 (SHELX),
// and the templates (40018 simple calculations, also after an import, with
// "cif", "shelx" or ""; 40045 resolution file).  A slot left empty shows a
// box saying the dialog is not part of this build.
struct Job_Dialogs_Type {
  std::function<void()> General, Patterns, Phases, Refinement, Constraints, Restraints, Output;
  // reads the structure file into the model: false (and a box of its own)
  // when it cannot
  std::function<bool(const std::string& path)> Import_CIF, Import_SHELX, Import_Keyword;
  std::function<void(const std::string& kind)> Simple_Calculation;
  std::function<void()> Resolution_File;
};
extern Job_Dialogs_Type Job_Dialogs;

// The control-file reader's hooks := the model's and the resolution
// reader's routines; its console services := none (no listing, no question).
void Install_Editor_Routines();

void Set_Job_Menu_State(bool enabled);
void Set_Job_Button_State(bool enabled);
void Show_Status_Line();
// Parts 4 and 5 of the status bar: "DD/MM/YYYY" and "HH:MM:SS", a single
// digit padded with a blank.
std::string Status_Date_Text(const std::tm& t);
std::string Status_Clock_Text(const std::tm& t);
// Draws Job_Code.png (else .bmp) into control 1287 when one exists.
void Show_Job_Picture();
// Bitmap resource 1287 back into control 1287.
void Reset_Job_Picture();

// The window, menu, label 1389, status bar, first status line and picture.
// False when the resource file cannot be read (a box says why).
bool Open_Main_Window(const std::string& resource_file);

// Handles one message of the main loop; false when the program ends.
bool Dispatch_Message();

// The program: command line, settings, window, tools menu, the first load
// and the loop.  The GUI kit is initialised by the caller.  Returns the exit
// status.
int Editor_Main(const std::vector<std::string>& args, const std::string& resource_file);

}  // namespace quillbox
