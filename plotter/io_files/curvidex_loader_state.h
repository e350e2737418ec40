// State the loaders of curvidex-2006 share: the data formats and the dialog
// that chooses one, the load error pair, and the five most recent files kept
// in curvidex.mlf.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "korv_arrays.h"

namespace curvidex {

struct Data_Format {
  const char* name;     // the pattern reader's mode
  int button;           // radio button of dialog 104
  const char* label;
};
inline constexpr int Data_Format_Count = 15;
extern const std::array<Data_Format, Data_Format_Count> Data_Format_Table;  // codes 1..15 at [0..14]
inline constexpr int Dlg_Data_Format = 104;
inline constexpr int Format_ISIS = 14, Format_CIF = 15;

extern int Current_Data_Format;
extern korv::Array1<std::string> Recent_Files;  // five entries of 200 characters, 1 the most recent
extern bool Load_Error_Flag;
extern std::string Load_Error_Message;          // 200 characters
extern bool Uniform_Profiles;
// The directory current at start; curvidex.mlf lies there.
extern std::string Startup_Directory;

// The format's name, without trailing blanks, of a code 1..15 ("" otherwise).
std::string Data_Format_Name(int code);
// The code chosen without asking for an upper-cased extension with its dot
// (".XY" 9, ".UXD" 8, ...), 0 when the dialog must ask.
int Format_Of_Extension(std::string_view ext);
// Dialog 104: the code chosen, 0 after Cancel.
int Ask_Data_Format();

// The name moved to the top of Recent_Files (a name already listed trades
// places with the top entry).
void Add_Recent_File(std::string_view name);
void Read_Recent_List();
// Writes curvidex.mlf when the list changed; "" or why it could not be
// written (an older one is then kept).
std::string Write_Recent_List();
// Startup_Directory, the separator and "curvidex.mlf".
std::string Recent_List_File();

}  // namespace curvidex
