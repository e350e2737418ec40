// File editing commands and reflection-list files: a file of a known kind,
// of a user kind or the settings file opened in the configured editor (the
// last file of each kind kept), and a list of positions with comments that
// the plot writes at their positions.
#pragma once

#include <functional>
#include <string>

#include "curvidex_params.h"
#include "curvidex_runs.h"
#include "curvidex_settings.h"

namespace curvidex_classic {

// Commands 903 to 909: kind "*.*", "*.pcr", "*.pik", "*.dic", "*.inp",
// "*.ito" or "*.sat".  The extension of the chosen file (in any case)
// decides which last file it becomes.  Returns the file opened ("" none).
std::string edit_file(curvidex_params& p, Plot_Settings_Type& s, const std::string& kind, const Run_Io& io);

// Commands 910 to 913: user file kind k (1..4) of the settings.
std::string edit_user_file(curvidex_params& p, Plot_Settings_Type& s, int k, const Run_Io& io);

// Command 914: the settings file in the editor, the restart box, then the
// quit procedure (quit callback).
void edit_curvidex_set(curvidex_params& p, Plot_Settings_Type& s, const Run_Io& io, const std::function<void()>& quit);

// Reads the reflection list named by files.input_file_name into the curve
// after the curves held: X the positions, H_ref(i).index_text the comments.
// Lines that hold no position are passed over.  Sets read_ok.
void read_reflections_file(curvidex_params& p, const Report_Sinks& out);

// Command 800: the file dialog, then read_reflections_file.
void open_reflections_file(curvidex_params& p, const Run_Io& io);

}  // namespace curvidex_classic
