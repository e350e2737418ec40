// rigidconv [input[.klf] [output]]: the molecules of a keyword structure file,
// each with the frame of its xyz_frame line, as rigid-body blocks of the
// refinement program's control file in <output>.tpcr.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "rigidconv_convert.h"

namespace rigidconv {

struct File_Names {
  std::string input, output;
  bool error = false;
};

// The names from the arguments (or, with none, from two prompts on the
// screen unit answered from `console`).
File_Names Get_File_Names(const std::vector<std::string>& args, std::istream& console, int screen);

// The output name from the input (or the name given): the file name's
// extension, not a folder's, becomes "tpcr".
std::string Output_Name(const std::string& input, const std::string& given);

struct Input_Data {
  std::vector<Input_Molecule> molecules;
  korv::Cell_Type cell;
  bool cell_given = false;
};

// The molecules (at most 10) with their frames, and the cell, of the lines
// of an input file; messages on the screen unit.  A molecule with an atom
// line without the coordinates its atom needs ends the molecules there:
// those read before it are kept.
Input_Data Read_Input_Lines(const std::vector<std::string>& lines, int screen);

// The whole run; the exit status (0 after a normal end).
int Run_Rigidconv(const std::vector<std::string>& args, std::istream& console, int screen);

}  // namespace rigidconv
