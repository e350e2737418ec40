// supercell: the program shell: file names, the last directory of the
// toolbar settings, one run from input to closing lines.
#pragma once

#include <functional>
#include <string>

#include "supercell_input.h"

namespace supercell {

// Splits at the last directory separator: the directory keeps it; without
// one the name is the whole path.
void get_name_directory(const std::string& path, std::string& name, std::string& directory);

// The LastDirectory of a toolbar settings file ("" when none); read only.
std::string last_directory(const std::string& settings_path);

// Input and result names from the command line (arguments joined by
// blanks): the input is the line when its file part holds ".sat", else the
// line + ".sat"; the result is the line up to that ".sat", + ".sup".
void names_from_command_line(const std::string& command_line, std::string& input, std::string& result);
// The result name of a file chosen in the dialog: its name up to the first '.'
// of its file part.
std::string result_from_chosen(const std::string& name);

struct Program {
  std::string command_line;  // the arguments joined by blanks
  std::string suite_dir;     // PRAVELIN; "" when unset
  // The file dialog: true with the chosen path (its folder then current).
  std::function<bool(const std::string& start_dir, std::string& path)> choose_file;
  Channels io;  // window and read; the result file is the run's own
  // A message box for a result that is not written ("" when none is wanted).
  std::function<void(const std::string& text)> error_box;
};

// One run; the exit status.  Once the input is read the result file is
// replaced (empty) and holds, after a run that ends early, the lines
// written before its end; a missing input creates none.  A result named
// like the input, or one that cannot be written, is said in the box and the
// window, status 1.
int run_program(Program& p);

}  // namespace supercell
