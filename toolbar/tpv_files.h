// File types and the working file: the command line, the 37 file-type items
// of the File menu and their enabled state, the file selections, and the
// status-bar texts of the working file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korv_os.h"
#include "tpv_state.h"

namespace tpv {

struct File_Type_Item {
  int command;
  const char* extension;  // enables the item: the current directory holds *.extension
  const char* filter;     // the item's file dialog
};
// The 37 items, in the order of their enabling test.
const std::vector<File_Type_Item>& File_Type_Items();

// Status parts of the main window.
inline constexpr int Status_Directory = 2, Status_Code = 4, Status_Type = 6, Status_Date = 8;

// A directory of at most 75 characters whole; longer: its first 5, "...",
// its last 67.
std::string Short_Directory_Text(std::string_view dir);

// Code and type of a file name: split at its first dot (the command line and
// the file-type items) or its last (Search Input Files), the type cut to 5
// characters; upper-cased when asked.  No dot: the whole name, blank type.
enum class Split_At { First_Dot, Last_Dot };
void Split_File_Name(std::string_view name, Split_At at, bool upper, std::string& code, std::string& type);

// The working file from the command line (args without the program name):
// one or two arguments take the first; none or three and more take nothing.
void Read_Toolbar_Command_Line(const std::vector<std::string>& args);

// Which of the 37 items a listing of a directory enables (one flag per item,
// in table order).
std::vector<bool> File_Type_States(const std::vector<korv::os::DirEntry>& listing);
// Sets the 37 items from one listing of the current directory.
void Set_File_Type_Menu_States();

void Select_File_Of_Type(std::string_view filter);
void Select_Suite_File();
void Clear_Current_File();
void Select_Working_Directory();
// Status parts 2, 4 and 6 from the state.
void Show_Working_File();

}  // namespace tpv
