// The console refinement program pv2k: the job from the command line or the
// prompts, one run (or, without arguments, as many as the user asks for) or
// a sequential series, every run message a text line on the console or in
// the log file.
//
// Command line (words separated by blanks; a word with blanks in it between
// double quotes):
//   (none)                       banner, then the prompt for a code
//   cyc... | seq... text         the sequential series of text (first three
//                                characters, any case)
//   code                         control file code.pcr, data file code
//   code data                    data file data (its extension split off)
//   code data lprompt            the same, then wait for Enter at the end
//   code data any-other-word     every run message into code.log
// The code loses its extension at its last ".", the data file's extension
// (dot included, 6 characters at most) is split off at its last ".".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "refine_run_driver.h"

namespace refine::console {

// The state the main program keeps besides the shell's module variables.
struct Console_State {
  std::string Command;     // the joined arguments, at most Command_Length characters
  std::string Log_File;    // 516 characters (a code and ".log"), blank without a log
  bool End_Prompt = false;
  bool Arguments_Given = false;
};
extern Console_State Console;

// The unit of the log file.
inline constexpr int Log_Unit = 34;

// The arguments joined into one command text: each without trailing blanks,
// put between double quotes when it holds a blank, separated by one blank,
// left-adjusted and cut at Command_Length characters (room for a code and a
// data file of 512 characters each, with their folders).
inline constexpr std::size_t Command_Length = 2048;
std::string Join_Arguments(const std::vector<std::string>& args);

// The seven banner lines and a blank one, through Show_Message; the platform
// line follows System_Code.
void Write_Banner();

// The program: args are the command-line arguments (without the program's
// name), stages the run's stages.  Returns the exit status: 0 after the
// normal " => END", else the status of the stop that ended it (every stop of
// a run unwinds to here as Run_Abort; the log is flushed and closed).
int Main_Console_Program(const std::vector<std::string>& args, const Run_Stages& stages);

// Pattern n's data-file name and extension, where the job model keeps them
// (Pattern_File_Source) or in the shell's own table.
std::string& Pattern_Data_Name(int n);
std::string& Pattern_Data_Ext(int n);

}  // namespace refine::console
