// Control-file and data-file selection of the windowed refinement: the job
// from the command line or from the "Load" menu, the data file of a
// single-pattern job by the fixed search order or a file dialog.
//
// Data-file search (code + suffix, the extension recorded):
//   .dat .uxd .int, then 1.int (recorded ".int"), .udf .csv .xrdml .xys
// Both ways look into the head of the control file: a multi-pattern file
// ("NPATT") or a pattern calculation (Job 2 or 3, and -3 from the command
// line) needs no data file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace refine {

// Pattern n's data-file name (512) and extension (6), where the job model
// keeps them (Pattern_File_Source) or in the shell's own table.
std::string& Shell_Data_File_Name(int n);
std::string& Shell_Data_File_Ext(int n);

// The first value of the control file's Job line found by the last scan.
extern int Job_Scan;

// An argument with a double quote: the text between its first and its last
// one (blank when they are the same or adjacent); else the argument.
std::string Strip_Quotes(std::string_view arg);

// dir: path up to and including its last Dir_Separator (blank when none);
// name: the rest up to its last non-blank character.
void Split_Path(std::string_view path, std::string& name, std::string& dir);

// The search order above with code: at the first file that exists, name
// and extension of pattern 1 are set and true returned.
bool Search_Data_File(std::string_view code);

// The scan of the command line: at most the first ten lines of file; "NPATT"
// anywhere in a line makes a multi-pattern job; a line holding "!Job" makes
// the first integer of the next line Job_Scan, and |Job_Scan| 2 or 3 a
// calculation (data name := code).  Sets Multi_Pattern_Job.  False when the
// file cannot be opened.
bool Scan_Command_Line_Control_File(std::string_view file, std::string_view code);

// The scan of Load: after the title line, comment lines ("!") and lines
// beginning "NPATT" (multi-pattern) or "W_PAT" are passed; the first integer
// of the first other line is Job_Scan.  Sets Multi_Pattern_Job.  Errors go to
// the error box.  False when the file cannot be opened.
bool Scan_Load_Control_File(std::string_view file);

// The job of the command line: args[0] the control file (".pcr" optional,
// relative to Working_Dir or absolute), args[1] the data file.  Sets
// Control_File_Code, Working_Dir (the current directory) and pattern 1's
// data file; a data file not found is searched for, then asked for.
void Command_Line_Job(const std::vector<std::string>& args);

// The "Load" menu: the control-file dialog, then the data file.  A chosen
// .new file replaces the .pcr of the same name only after a Yes, the old one
// kept as .pcr.bak; a No cancels.  cancelled: a dialog was cancelled (no run
// may start); the code is then what it was before.
void Load_Job(bool& cancelled);

}  // namespace refine
