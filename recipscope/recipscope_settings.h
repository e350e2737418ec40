// Recipscope's settings file: the last working directory, in
// $HOME/.pvs/lumo.set, read at start and written at exit.
#pragma once

#include <string>

namespace recipscope {

struct Settings_Type {
  std::string Platform_Tag = "UNIX";
  std::string Suite_Directory;  // $PRAVELIN
  std::string Last_Directory;
  std::string Start_Directory;
  std::string Path_Buffer;  // the settings file
};

extern Settings_Type Settings;

// The file's path: $HOME/.pvs/lumo.set.
std::string Settings_Path();

// Reads the file (whole lines, however long) and changes to the last
// working directory it names.
void Read_Settings();

// Changes to the directory of the first argument, when it names one.
void Read_Command_Line(const std::string& argument);

// Records the current directory (the file replaced whole: on failure the old
// one stays, and reason says why) and returns to the start directory.
bool Write_Settings(std::string& reason);

}  // namespace recipscope
