// Sequential mode of the windowed refinement: one starting control file
// refined against a numbered series of data files, one run per file, each
// run starting from the control file the previous one wrote.
//
// Command text (the arguments after "cyc" or "seq"):
//   code data first last [y|n x5] [start count] [-temp file]
// The five letters keep the .prf, the .hkl, the .mic/.str/.siz and the .dis
// files of each run and write .calc files.  A blank text asks through the
// options dialog (101, "Pravelin Sequential Options").  Before the first run
// code.pcr is copied to code_init_save.pcr.  Messages of the runs go to
// code.log (unit 34), one line per file to the text pane.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "korv_gui.h"
#include "refine_run_driver.h"

namespace refine {

inline constexpr int Sequential_Log_Unit = 34;

struct Sequential_Settings {
  std::string Code;         // starting control-file code
  std::string Series_Base;  // data-file name without number and extension
  std::string Ext;          // with its point
  int First = 0, Last = 0;
  // Keep .prf, .hkl, .mic/.str/.siz, .dis; write .calc.
  std::array<bool, 5> Keep_Options{};
  bool Start_Count_Given = false;
  int Start_Count = 0;
  bool Temperature_Given = false;
  std::string Temperature_File;
};

// Reads a command text.  False on a malformed text (no blank after the code
// or the data file, numbers unreadable), with rest the text not yet read
// (the whole text, the text after the code, or the text from the numbers
// on).  "-temp" is looked for first, so that it is never read as option
// letters.
bool Parse_Sequential_Command(std::string_view text, Sequential_Settings& s, std::string* rest = nullptr);

// base followed by n: in its own digits when width is 0 (0 is "0"), else
// zero-padded to width digits.
std::string Series_File_Name(std::string_view base, int n, int width);

// The width of the series' numbers: 0 when base + smallest + ext exists (or
// in a multi-pattern job), else the first of 8, 7, ... down to one more
// than the digits of smallest whose file exists; -1 when none.
int Find_Series_Width(std::string_view base, std::string_view ext, int smallest, bool multi_pattern);

// The result files kept after the run on the data file name (without
// extension): (source, target) pairs in the order of the options, whether
// the sources exist or not.  Phases 1 to 9 (labels up to 16 for the .hkl
// files of a multi-pattern job); data_name(p) is pattern p's data file.
std::vector<std::pair<std::string, std::string>> Kept_File_Names(
    std::string_view code, std::string_view name, const std::array<bool, 5>& options, int npatt, int nph,
    bool multi_pattern, const std::function<std::string(int)>& data_name);

// The pane's line after each run (before Show_Message adjusts it).
std::string Series_Run_Line(std::string_view data_file, float chi2);
std::string Series_Multi_Run_Line(int run_count, float chi2);

// Dialog 101 ("Pravelin Sequential Options") with the values of s.
korv::gui::DialogRecord Sequential_Options_Form(const Sequential_Settings& s);

// Dialog 101: all values blank or 0; "Browse" fills the control file through
// a file dialog; OK reads every field (a First or Last that is no number
// shows the error box and the dialog again); false after Cancel.
bool Sequential_Options_Dialog(Sequential_Settings& s);

// The series of a command text (blank: the dialog).  A malformed text shows
// its line and the stop box (Run_Abort); a run that stops ends the series,
// the log kept, and passes the abort on.
void Sequential_Runs(std::string_view command, const Run_Stages& stages);

}  // namespace refine
