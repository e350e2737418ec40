// tabulix: console dialogue shared by every menu and option of the calculator.
//
// All screen text goes to unit 6, all answers come from unit 5, the log is
// unit 11 (Tabulix.log while the program runs).  Tests bind the three units
// to in-memory texts and drive the menus with scripted answers.
//
// End of input at any prompt reads as a blank answer, so every loop unwinds
// to the normal end of the run.
#pragma once

#include <functional>

#include <string>
#include <string_view>
#include <vector>

namespace tabulix {

inline constexpr int Log_Unit = 11;

// Clears the screen by the ANSI sequence, only when unit 6 is a terminal.
void Clear_Screen();

// One line on the screen / in the log.
void Put(std::string_view line);
void Log(std::string_view line);

// A file of the session that could not be written (the older one kept):
// " => The file <file> <what>" on the screen and in the log; the run then
// ends with status 1.
void File_Not_Written(std::string_view file,
                      std::string_view what = "could not be written: it is as it was before");
bool Any_File_Not_Written();
void Reset_Files_Not_Written();

// Called once, at the first line read from unit 5 (the session's first
// answer); nothing when f is empty.
void On_First_Answer(std::function<void()> f);

// Prompt without a line end, flushed.
void Prompt(std::string_view text);

// One line of unit 5 as a field of n characters (cut or blank-padded); a
// blank field at end of input.
std::string Read_Answer(int n);

// True when the last read of unit 5 met its end (a blank answer that is
// no answer).
bool Input_Ended();

// Menu answer (2 characters) after " OPTION: ".
std::string Read_Option();

// The left-adjusted answer equals the option text (blank-padded compare).
bool Is_Option(std::string_view answer, std::string_view option);

// The pause after results: " => Press <enter> to continue ...".
void Pause();

// Free-format read of n reals from one text (blanks or commas between
// values).  False when fewer than n values read or one is not a number.
bool Read_Reals(std::string_view text, int n, std::vector<double>& values);
bool Read_Ints(std::string_view text, int n, std::vector<int>& values);

}  // namespace tabulix

namespace tabulix {

// Free-format read from unit 5 after prompt: values are taken from as many
// lines as needed (an empty line does not end the read), kinds[i] 'i' for
// an integer, 'r' for a real.  A value that does not read discards the
// line's values and asks again.  False at end of input.
bool Read_Free(std::string_view prompt, std::string_view kinds, std::vector<double>& values);

}  // namespace tabulix

namespace tabulix {

// One free-format value line: empty lines are skipped, so the answer is the
// first non-blank line (blank at end of input).
std::string Read_Answer_After(std::string_view prompt);

}  // namespace tabulix
