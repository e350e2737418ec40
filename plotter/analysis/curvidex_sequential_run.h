// The sequential mode of the refinement program: its arguments from dialog
// 151 (control file, data-file code and numbers, five answers, a
// temperature file) and the script that runs it with the console program.
#pragma once

#include <string>
#include <vector>

namespace curvidex {

inline constexpr int Dlg_Sequential_Run = 151;

struct Sequential_Request {
  std::string control_file;   // without its extension
  std::string data_code;      // code [.ext] of the data files
  int first = 1, last = 2;
  bool answers[5] = {false, false, false, false, false};  // PRF, HKL, MIC/SIZ/STR, DIS, CALC
  std::string temperature_file;
};

// The script name of the last control file chosen (empty at start).
extern std::string Sequential_Script_Name;

// The arguments, one per element: "seq", control file, data code, first,
// last, five "Y"/"N", and "-temp" with the file when there is one (blank
// fields left out).
std::vector<std::string> Sequential_Arguments(const Sequential_Request& r);

// The arguments as one text: "seq", the control file, the data code, the
// two numbers each right-aligned in six characters, the five answers and
// "-temp FILE", single blanks between them; a word with a blank or a quote
// in single quotes (on Windows double quotes).
std::string Sequential_Argument_Text(const Sequential_Request& r);

// The script: one line, "pv2k " and the argument text.  False when it
// cannot be written.
bool Write_Sequential_Script(const std::string& name, const Sequential_Request& r);

// The script name of a control file: its name up to the last "." followed by
// "_PVseq.sh" (or "_PVseq.bat" on Windows), however long.
std::string Sequential_Script_For(const std::string& control_file);

// Dialog 151; result 0 with the arguments, -1 with "Cancelled".
void Sequential_Refinement_Dialog(std::vector<std::string>& arguments, int& result, std::string& message);

}  // namespace curvidex
