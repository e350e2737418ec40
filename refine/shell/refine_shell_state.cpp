// Shell state of the refinement program.
#include "refine_shell_state.h"

#include "korv_text.h"

namespace refine {

std::string Platform_Tag = korv::blank_text(4);
std::string System_Code = korv::blank_text(3);
// Holds '/' even on Windows until Set_Platform_State runs.
char Dir_Separator = '/';
std::string Working_Dir = korv::blank_text(512);
int Sequential_Mode = 0;
std::string Sequential_Command = korv::blank_text(2048);
bool Temperature_File_Flag = false;
std::string Temperature_File_Name(512, ' ');
bool Multi_Pattern_Job = false;
int Message_Unit = 6;
int Text_Pane = -1;
int Plot_Pane = -1;
// A sink that captures an object must be cleared before that object is destroyed.
std::function<void(std::string_view)> Message_Sink;
bool Save_Calc_Files = false;
std::string Temperature_File = korv::blank_text(512);
bool Temperature_File_Given = false;
Run_Services Installed_Services;

// The branch is chosen at compile time, so a repeated call stores the same values.
void Set_Platform_State() {
#if defined(_WIN32)
  korv::set_text(Platform_Tag, "WIND");
  korv::set_text(System_Code, "WIN");
  Dir_Separator = '\\';
#elif defined(__APPLE__)
  korv::set_text(Platform_Tag, "UNIX");
  korv::set_text(System_Code, "MAC");
  Dir_Separator = '/';
#else
  // Any system that is neither Windows nor Apple lands here, so a BSD build also reports "LIN".
  korv::set_text(Platform_Tag, "UNIX");
  korv::set_text(System_Code, "LIN");
  Dir_Separator = '/';
#endif
}

}  // namespace refine
