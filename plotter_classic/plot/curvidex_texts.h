// The stacked (pseudo 3-D) view of loaded patterns, and the help, guide,
// settings and information texts of the program.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "curvidex_params.h"
#include "curvidex_settings.h"

namespace curvidex_classic {

// One more stacking step: each shown pattern p from 2 on moves (p - 1)
// steps right and up (sign '-': left and down), the steps from the 3-D
// extents unless fixed; every loaded pattern takes the 3-D features;
// '-' hides the parts of the curves behind.  Nothing without patterns.
void plot_3d_options(curvidex_params& p, const Plot_Settings_Type& s, char sign);

// What the text routines call back: message boxes and the start of a
// program with its arguments (no shell).
struct Text_Hooks {
  std::function<void(const std::string& title, const std::string& text)> box;
  std::function<bool(const std::vector<std::string>& arguments)> start;
  std::function<void(const std::string& line)> log;
};

// The lines of a section of a help file: from the first line beginning
// (after its blanks) with start to the line before the one beginning with
// end (or the end of the file); empty when the file or the start is missing.
std::vector<std::string> help_section(const std::string& path, const std::string& start, const std::string& end);

// The section of curvidex.ins (in the program's docs folder) in the help
// window; the window is closed when the file is missing.
void curvidex_ins_text(curvidex_params& p, const std::string& start, const std::string& end);

// A whole guide in its window, shown from a given line; a box names a
// missing file.
void pravelin_ins_affichage(curvidex_params& p, const Text_Hooks& hooks);
void windic_ins_affichage(curvidex_params& p, const Text_Hooks& hooks);
void treor_ins_affichage(curvidex_params& p, const Text_Hooks& hooks);
void supercell_ins_affichage(curvidex_params& p, const Text_Hooks& hooks);

// A guide or news file in the configured editor, started with the path as
// its own argument.  False (with a box) when the file is missing.
bool edit_user_guide(curvidex_params& p, const Plot_Settings_Type& s, const std::string& name, const Text_Hooks& hooks);

// The settings file in a window, or the dimensions in force without one.
void curvidex_set(curvidex_params& p, const Plot_Settings_Type& s, const Text_Hooks& hooks);

// The data-file information window: one line a loaded pattern with its
// format, points and extrema (and the sum of Y for ordinary data files).
void display_file_infos(curvidex_params& p);
// Its title for the X space and the kind of data.
std::string file_infos_title(const curvidex_params& p);

// The about box, the no-data warning and the list of loaded files.
void text_about_curvidex(curvidex_params& p, const Text_Hooks& hooks);
void warning_no_file(curvidex_params& p, const Text_Hooks& hooks);
void write_filenames_in_a_window(curvidex_params& p, bool option_on);

}  // namespace curvidex_classic
