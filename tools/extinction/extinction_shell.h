// extinspect's window: one dialog with every setting, a Browse of the
// reflection file that reads what it can from its head, and Run, whose
// report goes to the Info window and to <code>.spg.
#pragma once

#include <string>
#include <vector>

#include "extinction_settings.h"

namespace extinspect {

inline constexpr int main_dialog = 102;

extern Extinction_Settings Settings;
extern std::string Suite_Directory;

// The control file of the command line: a folder in it becomes the working
// directory; a name without "." gets ".klf" and is the code, else the code
// is the name up to its first ".".
void Read_Command_Line(const std::vector<std::string>& args);
void Put_Dialog_Values();
// Reads the dialog into Settings; false (with its box shown) on bad input.
bool Get_Dialog_Values();
// Browse: the file chosen, and what its head says.
void Browse_Reflection_File();

int Extinspect_Main(const std::vector<std::string>& args, const std::string& resource_file);

}  // namespace extinspect
