// Program starts: the suite's programs by their deliverable names (a
// windowed one looked for on PATH, then in the suite directory; a console
// one in the suite directory, then on PATH, and started behind the console
// prefix), configured outside programs by their paths, the refinement run
// with its follow-up programs, the editor, the browser and documents.
// Every start is an argument list given to Start_Process; nothing goes
// through a shell.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korv_os.h"
#include "tpv_state.h"

namespace tpv {

enum class Program_Form { Windowed, Console };

// What Run_Program starts.
struct Program {
  std::string name;          // deliverable name, or a configured path ("" starts nothing)
  Program_Form form = Program_Form::Windowed;
  bool configured = false;   // a path from the settings: taken as it is
  std::string key;           // its tpv.set key, named when it cannot be found
};

// Where a program is: a path holding "/" as it is (when it is there); a
// name by the form's search order.  Blank when not found; where_looked says
// where it was looked for.
std::string Find_Program(const Program& p, std::string* where_looked = nullptr);

// The argument list of a start: windowed {program, args}; console {prefix
// words, program, args}.  program is what Find_Program found (a name found
// on PATH stays the bare name).
std::vector<std::string> Program_Arguments(const Program& p, const std::string& found,
                                           const std::vector<std::string>& args);

// Starts the program with flags 0, 2 (wait) or 3 (hidden, wait).  A program
// that is not found, not configured or cannot be started gives a box (none
// when report is false: the follow-ups of a refinement) and a result with
// started false; nothing is started then.
korv::os::ProcessResult Run_Program(const Program& p, int flags, const std::vector<std::string>& args = {},
                                    bool report = true);
// A suite program by deliverable name.
korv::os::ProcessResult Run_Suite_Program(std::string_view name, Program_Form form, int flags,
                                          const std::vector<std::string>& args = {}, bool report = true);

// Whether the control file's first lines say the job needs no data file
// (a line holding "NPATT", or a "!Job" line whose next line's first number
// exceeds 1 in magnitude).  A short or malformed file needs one.
bool Job_Needs_No_Data_File(const std::string& control_file);

// Command 40104: the refinement program on the working file, then the
// follow-up programs when it ran and ended with status 0.
void Run_Refinement_Program();

// The configured editor (its command split by its quotes and " -"), or the
// kit's editor window when none is configured.
// The filter of the refinement's data dialog: "*.dat; *.xys; *.uxd; *.int;
// *.acq; *.udf; *.csv; *.xrdml", then the other data extensions the
// refinement reads, then all files.
std::string Data_Dialog_Filter();

std::vector<std::string> Editor_Arguments(std::string_view editor, std::string_view file);
// The editor's command as the line "Prog_Editor: " shows it: the editor in
// double quotes (unless its setting holds a quote; options after " -" stay
// outside), then the file after one blank, in double quotes when it holds a
// blank, or after two blanks when it holds a quote.
std::string Editor_Command_Text(std::string_view editor, std::string_view file);
void Edit_Text_File(std::string_view file);
void Open_Url_In_Browser(std::string_view address);
// An existing document to xdg-open; a missing one: the line "File not found: " and its path.
void Open_Document(const std::string& path);
// A document in the kit's help-file viewer: a page in the help viewer, a
// PDF with the PDF viewer when one is set, else with xdg-open.
void View_Document(const std::string& path);

// After a refinement: Fourier, curvidex-2006, curvidex, lattiview, VESTA as
// the switches say.
enum class Result_Mode { Automatic, Explicit };
void Run_Follow_Up_Programs();
void Run_Fourier_On_Results();
void Run_Curvidex2006_On_Results(Result_Mode mode);
void Run_Curvidex_On_Results(Result_Mode mode);
void Run_Lattiview_On_Results(Result_Mode mode);
void Run_VESTA_On_Results(Result_Mode mode);
void Run_Densiview_On_Results(Result_Mode mode);
// The files the viewers would get (blank: none found).
std::string Curvidex2006_File(std::string_view code);
std::string VESTA_File(std::string_view code);

}  // namespace tpv
