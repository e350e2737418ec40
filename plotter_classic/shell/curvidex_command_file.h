// Command files (.cmd): one keyword and its arguments a line, run from top
// to bottom without questions; the routines of the other modules in their
// "CMD" mode.
#pragma once

#include <string>
#include <string_view>

#include "curvidex_command_line.h"
#include "curvidex_macros.h"
#include "curvidex_params.h"

namespace curvidex_classic {

// Routines of the other modules that command files and commands reach; a
// null entry is "Command not yet implemented".
struct Module_Routines {
  // Redraws the plot ("plot" or "no_plot").
  void (*dessin)(curvidex_params& p, const char* mode) = nullptr;
  // Tells the user that no data are shown.
  void (*warning_no_file)(curvidex_params& p) = nullptr;
  void (*calcul_extrema)(curvidex_params& p) = nullptr;
  void (*calcul_yextrema_range)(curvidex_params& p) = nullptr;
  // Saves selected_pattern as an X, Y file over the export limits.
  void (*save_as_xy_file)(curvidex_params& p, const char* mode, const char* origin, float factor) = nullptr;
  void (*save_as_instrm_0_file)(curvidex_params& p, const char* mode) = nullptr;
  void (*constant_time_normalization)(curvidex_params& p, const char* mode) = nullptr;
  void (*create_bmp_file)(curvidex_params& p, const char* mode, const std::string& name) = nullptr;
  void (*create_postscript_file)(curvidex_params& p, const char* mode, const std::string& name) = nullptr;
  void (*shift_calc)(curvidex_params& p, const char* axis, float value, int all) = nullptr;
  void (*offset_calc)(curvidex_params& p, const char* axis, float value, int pattern, int all) = nullptr;
  void (*fit_single_peak_procedure)(curvidex_params& p, const char* mode) = nullptr;
  void (*transf_x_space)(curvidex_params& p, const char* from, const char* to) = nullptr;
  // The difference of the first two plotted patterns into the calculated
  // slot (mode "CMD": no dialog); false when it gave no point.
  bool (*soustraction)(curvidex_params& p, const char* mode, const Report_Sinks& out) = nullptr;
  // Draws the plot of the last redraw on the current target (the printed
  // page while printing).
  void (*plot_patterns)(curvidex_params& p) = nullptr;
};

// What a command file asks of the program: the main window (its loop only
// once from_command_line is clear) and the plot handed to the user, each
// true when the run is to go on afterwards, and the reset.
struct Command_File_Program {
  bool (*rw_main)() = nullptr;
  bool (*plot_from_cmd)(bool loaded) = nullptr;
  void (*reinitialisation)() = nullptr;
  // A message of the run (title, text): no box stops an unattended run.
  void (*report)(const std::string& title, const std::string& text) = nullptr;
};

// Exchanges a and b when a > b.
void permut_real(float& a, float& b);

// Runs the command file.  Returns 0, or 1 when the run ended on an error
// (reported through program.report); a file a command could not write
// (p.state.command.write_failure) is one.  A name may be given in double
// quotes or apostrophes (a path with blanks).
int run_command_file(curvidex_params& p, const std::string& name, const Reader_Slots& readers,
                     const Module_Routines& routines, const Command_File_Program& program);

}  // namespace curvidex_classic
