// Sequential mode of the console program: one starting control file refined
// against a numbered series of data files, one run per file, the control
// file rewritten by each run and so the start of the next.
//
// Command text (after "seq " or "cyc "), words separated by blanks:
//   code data first last [f f f f f] [n] [start] [-temp file]
// code: the starting control file code.pcr; data: the stem of the data
// files with their extension (".dat" when none; "multi_pattern" for a
// multi-pattern series); first, last: the numbers of the series (step -1
// when last < first); the five flags "y"/"Y" save the PRF, HKL,
// MIC/STR/SIZ and DIS files and the calculated patterns; "n" drops the
// final Enter prompt; start is the count of files done before; "-temp"
// names a file of sample temperatures.  A blank text asks for code, data,
// first, last and the four saving flags on the console.
//
// Each run rewrites code.pcr in place.  Every run message goes to code.log (written
// afresh); the console shows one line per file.  After each run code.out
// and code.sum are deleted and the outputs asked for are copied under the
// data file's name, by the file system (no command interpreter is
// involved, so any character of a name is only a character); a copy that
// fails is a warning in the log.
#pragma once

#include <string>
#include <string_view>

#include "refine_run_driver.h"

namespace refine::console {

// The name form of a series: stem + number in its own digits (Width 0) or
// zero-padded to Width digits.
struct Series_Names {
  std::string Stem;
  std::string Ext;
  int Width = 0;
};

// The data-file name (without extension) of number m.
std::string Series_File_Name(const Series_Names& s, int m);

// Finds the name form from the smaller number s of the series: the plain
// form when stem + s + ext exists (or always in a multi-pattern series),
// else the first zero-padded width K = 8, 7, ..., digits(s) + 1 whose file
// exists.  False when none exists.
bool Find_Name_Form(Series_Names& s, int smallest, bool multi_pattern);

// The series; returns 0 after the normal end, 1 when the command text is
// wrong, no name form is found or a file was not written, and the run's
// stop status when a run stops.  stopped, when given, tells whether the
// series ended the program (a wrong command text, a run that stopped): no
// end line follows then.
int Sequential_Runs(std::string_view text, const Run_Stages& stages, bool* stopped = nullptr);

}  // namespace refine::console
