// Run services of the console program: the same names and arguments as the
// windowed services of refine_messages.h, writing text lines where the
// windowed build shows boxes and its text pane.  Install_Console_Services
// puts them in refine::Installed_Services, so the shared run code prints
// through them.
//
// Every line goes to refine::Message_Unit: 6 is the console (Console_Out
// here), any other number the unit open on it (34, the log file).  The
// message-line rule of Show_Message, Stop_Warning_Box and CPU_Time_Report:
//   blank text:                       "  " (two blanks)
//   first or second character '=':    the text without trailing blanks
//   otherwise:                        " => " + the text without trailing blanks
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace refine::console {

// The console's units: prompts and console lines go to Console_Out, answers
// come from Console_In.  Standard output and input unless a test connects
// others.
extern int Console_Out;
extern int Console_In;

// The run clock: a monotonic count of nanoseconds (64 bits, so no wrap in
// any run's life), std::chrono::steady_clock unless a test sets another.
extern std::function<std::int64_t()> Clock_Nanoseconds;

// The line Show_Message_Int built last.
extern std::string Message_Line;

// The line the message-line rule makes of text.
std::string Message_Text(std::string_view text);

// One line by the rule to Message_Unit.
void Show_Message(std::string_view text);

// Prefix " =>" (three blanks when the first or second character of text is
// '='), the text without trailing blanks, then
//   mode 1: ivalue (i8); 2: rvalue (e12.4); 3: ivalue (i8), " and ", rvalue
//   (e12.4); other modes: nothing;
// then for modes 1-3 a blank and the trimmed suffix when given.  The line
// without trailing blanks goes to Message_Unit.
void Show_Message_Int(std::string_view text, int ivalue, float rvalue, int mode,
                      std::optional<std::string_view> suffix = std::nullopt);

// The text by the rule to Message_Unit; a non-zero stop then ends the run
// (throws refine::Run_Abort with status 1), which unwinds to the main
// program.
void Stop_Warning_Box(std::string_view text, int stop);

// Mode 1 starts the run clock.  Mode 2 writes the wall-clock seconds since
// then: "  ", "  ", " =>               CPU Time:" (f10.3) " seconds" to
// Message_Unit, then to the listing and the summary (units 7 and 8, when
// connected) an empty line, " " and the seconds line; then the minutes line
// (23 blanks, f10.3, " minutes") to Message_Unit, 7 and 8.  Other modes do
// nothing.
void CPU_Time_Report(int mode);
// Seconds since CPU_Time_Report(1) (0 before it).
double Elapsed_Seconds();

// The name typed on Console_In (blank at the end of input); no prompt.
void Ask_Data_File_Name(std::string& name);

// No plot in this program: it does nothing.
void Refresh_Plot();

// Installs the services above in refine::Installed_Services.
void Install_Console_Services();

// A line to the console, a prompt whose answer follows on its line, and one
// line read from the console (false at the end of input, the line blank).
void Console_Line(std::string_view line);
void Console_Prompt(std::string_view prompt);
bool Console_Read(std::string& line);

}  // namespace refine::console
