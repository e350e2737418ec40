// Messages and run services of the refinement program: one-line messages to
// the current message unit, messages with a number, the stop/warning and
// error boxes, the elapsed-time report, the date and time stamp, the random
// seed and integer formats of the right width.
//
// Show_Message, Show_Message_Int, Stop_Warning_Box, CPU_Time_Report and
// Ask_Data_File_Name are the windowed build's; a service set in
// Installed_Services (refine_shell_state.h) is called in its place.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "refine_shell_state.h"

namespace refine {

// The line that Show_Message_Int builds (the whole line is kept when prefix,
// text, numbers and suffix exceed its 132 characters).
extern std::string Message_Line;
// Title of the last error box; "Error Message" unless the caller gave one.
extern std::string Error_Box_Title;  // 80 characters
// "    Date: dd/mm/yyyy  Time: hh:mm:ss.sss" of the last Date_Time_Stamp.
extern std::string Stamp_Text;  // 70 characters
// Year, month, day, zone (minutes), hour, minute, second, millisecond of the
// last stamp.
extern std::array<int, 8> Date_Values;

// One line to the message target.  n is the length of text without trailing
// blanks:
//   n = 0:                              "  " (two blanks)
//   first or second character is '=':   text up to n
//   otherwise, text pane (unit 6):      " => " + text left-adjusted, trimmed
//   otherwise, another unit:            " => " + text up to n
void Show_Message(std::string_view text);

// A message followed by numbers: prefix " =>" (three blanks when the first or
// second character of text is '='), text without trailing blanks, then
//   mode 1: ivalue (I8); 2: rvalue (G12.4); 3: ivalue, " and ", rvalue;
//   other modes: nothing;
// then, when given, a blank and the trimmed suffix.  The trimmed line goes to
// the text pane or, with "(A)", to Message_Unit.
void Show_Message_Int(std::string_view text, int ivalue, float rvalue, int mode,
                      std::optional<std::string_view> suffix = std::nullopt);

// Box "Stop/Warning Box" (OK only, stop icon) with the trimmed text.  A
// non-zero stop ends the run after OK: throws Run_Abort.  Without a running
// GUI layer the text goes to standard error instead of a box.
void Stop_Warning_Box(std::string_view text, int stop);

// Box with the trimmed text, title "Error Message" or the given one (OK only,
// exclamation icon).  The program goes on.
void Error_Box(std::string_view text, std::optional<std::string_view> title = std::nullopt);

// The library's error message written with the screen as its unit: the box
// of Error_Box (title "Error Message") and, on the message target, the lines
// "****", "**** ERROR: " + trimmed text and "****".  The program goes on.
void Error_Message_To_Screen(std::string_view text);

// Mode 1 starts the timing; mode 2 reports the seconds and minutes since
// then to the message unit and to units 7 and 8 (the listing and summary,
// when connected).  The clock is monotonic, so a run that crosses midnight
// or a change of the system clock reports its true length.  Other modes do
// nothing.
void CPU_Time_Report(int mode);
// Seconds since the last CPU_Time_Report(1) (0 before the first).
double Elapsed_Seconds();

// From the local clock: date "yyyymmdd", time "hhmmss.sss"; sets Date_Values
// and Stamp_Text.
void Date_Time_Stamp(std::string& date, std::string& time);

// Seeds the library's uniform source (korv_random.h): seed[0] = 0 takes a
// time-dependent seed (seed[1] is then ignored), otherwise the two words.
void Set_Random_Seed(const std::array<int, 2>& seed);

// The data-file name asked for a single-pattern job without one: this program
// returns a blank name at once (the reader then takes the control-file code).
void Ask_Data_File_Name(std::string& name);

// "(a,iN)" with N the number of decimal digits of n (1 to 8); "(a,i9)" and 9
// for 0, negative values and 100000000 and more.
void Int_Format_Width(int n, std::string& fmt, int* width = nullptr);
void Int_Format(int n, std::string& fmt);

}  // namespace refine
