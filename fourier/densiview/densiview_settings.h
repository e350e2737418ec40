// densiview: what the program keeps between runs.  The settings file
// ($HOME/.pvs/densiview.set) is positional: two comment lines around the
// background and foreground colours, the colour set of the levels, 20 level
// lines (line type and width; with the user set the RGB colour first) and
// the browser line.  The start directory comes from the suite toolbar's
// settings ($HOME/.pvs/tpv.set, read only) or from $HOME/.densiview_dir.
#pragma once

#include <string>

#include "korv_arrays.h"

namespace densiview {

inline constexpr int Level_Count = 20;

struct Densiview_Settings {
  int Background = 0;  // RGB integer red + 256 green + 65536 blue
  int Foreground = 0;
  int Colour_Set = 1;  // 1 Set #1, 2 Set #2, 3 the user's colours
  korv::Vec<int, Level_Count> Line_Type{};
  korv::Vec<int, Level_Count> Line_Width{{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
  korv::Vec<int, Level_Count> User_Colour{};  // RGB integers
  std::string Browser;
};

// Paths under a home folder.
std::string Settings_Path(const std::string& home);
std::string Directory_File_Path(const std::string& home);
std::string Toolbar_Settings_Path(const std::string& home);

// Reads the settings file when it exists (false when it does not); values
// the file does not give keep theirs.
bool Read_Settings_File(const std::string& path, Densiview_Settings& s);

// Writes the settings file (korv_io_replace), creating its folder; false
// with the reason when it cannot be written (the old file is then kept).
bool Write_Settings_File(const std::string& path, const Densiview_Settings& s, std::string& reason);

// The start directory: the first non-blank "LastD..." entry (the text after
// its "=") of the toolbar's settings when that file exists, else the first
// line of the directory file; "" when neither gives one.
std::string Read_Last_Directory(const std::string& home);

// Writes dir as the directory file's only line (korv_io_replace); false
// with the reason, the old file kept, when it cannot.
bool Write_Last_Directory(const std::string& home, const std::string& dir, std::string& reason);

}  // namespace densiview
