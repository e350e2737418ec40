// File editing commands and reflection-list files: a file of a known kind,
// of a user kind or the settings file opened in the configured editor (the
// last file of each kind kept), and a list of positions with comments that
// the plot writes at their positions.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "curvidex_params.h"
#include "curvidex_runs.h"
#include "curvidex_settings.h"

namespace curvidex_classic {

// The file in the configured editor, as every command opens it: the editor
// and the file, each in double quotes, become the REDO command; a console
// editor is first asked for its file arguments (a cancel clears dialog_ok
// and starts nothing); a start that fails is said.  True when it started.
bool open_in_editor(curvidex_params& p, const Plot_Settings_Type& s, const std::string& file, const Run_Io& io);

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

// ---- the system applications ---------------------------------------------

// The seven applications in the dialog's rows: editor, browser, PostScript,
// PDF, BMP, HGL and CIF viewers.
using Application_Rows = std::array<std::string, 7>;

// The dialog of command 943: shown the stored values; true on OK with the
// fields' texts.  browse(row) gives the start name of a Browse (the stored
// value without its quotes).
using Applications_Dialog =
    std::function<bool(Application_Rows& fields, const std::function<std::string(int row)>& browse_start)>;

// Command 943: on OK the seven values are stored (trimmed, a blank field
// leaves the application undefined) and curvidex.set rewritten; a failed
// write is named in a box.  True when stored.
bool define_system_applications(curvidex_params& p, Plot_Settings_Type& s, const Applications_Dialog& dialog,
                                const Report_Sinks& out);

}  // namespace curvidex_classic
