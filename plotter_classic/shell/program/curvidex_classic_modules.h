// The routines of curvidex's other modules as the program installs them: the
// data readers and buffer files, the X,Y and INSTRM=0 exports, the plot files
// (.CGF, .TPL, .CVX) and the crystallographic tools, with the kit's dialogs
// for their questions.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "curvidex_classic_program.h"
#include "curvidex_macros.h"

namespace curvidex_classic {

// Every routine built so far in its slot, the plot's among them.
Command_Slots installed_routines();

// The cell, the wavelength and the space group of a control file, taken
// for the crystallographic tools.
void take_pcr_cell_wave_group(curvidex_params& p, const std::string& pcr);

// A program's result file plotted as the data: the program reset, the file
// read in format, the menus updated (when menus), zoom and focus off and
// the plot redrawn when it read.
void load_program_result(curvidex_params& p, const std::string& file, int format, bool menus);

// What the program's command files share: the boxes and the log, the
// redraw, an item dialog of edit fields and check boxes (true on OK) and
// one of numbers (asked again until all read).
Report_Sinks program_sinks(curvidex_params& p);
void program_log(curvidex_params& p, const std::string& line);
void program_redraw(curvidex_params& p);
// The data-file information window written anew when it is open.
void file_infos_again(curvidex_params& p);
struct Dialog_Field {
  const char* caption;
  std::string* text = nullptr;
  int* flag = nullptr;  // a check box
};
bool program_fields_dialog(const std::string& caption, const std::vector<Dialog_Field>& fields);
// A number's range: lo < v (above) or lo <= v, and v <= hi.  A value out
// of its range, or one not finite, is refused in a box naming its field
// and the dialog is asked again.
struct Number_Range {
  float lo = 0.0f, hi = 0.0f;
  bool above = false;
};
bool program_numbers_dialog(const std::string& caption, const std::vector<std::pair<const char*, float*>>& values,
                            const std::vector<std::pair<const char*, int*>>& checks,
                            const std::vector<Number_Range>& ranges = {});

// The refinement runs, outside programs, file editing, sequential results
// and the indexing front ends (External applications 901-949, 2020-2033;
// Points selection 411-416; Text 800; Tools 1002, 1003).
bool external_menu(curvidex_params& p, int code);
bool front_end_menu(curvidex_params& p, int code);
bool reflections_text_menu(curvidex_params& p, int code);
void run_picked_file(curvidex_params& p, const char* kind);
// The Williamson-Hall and size-strain plots (X space 508-511) and the
// previous and next entries of sequential lists (2013, 2014, 2018, 2019).
bool microstructure_menu(curvidex_params& p, int code);
bool sequential_browse(curvidex_params& p, int code);
// 703: the profile file of curve 1 read again.
void reload_profile_file(curvidex_params& p);
// The next pattern of the powder CIF shown (from its start: rewind).
void read_cif_pattern(curvidex_params& p, bool rewind);

// The peak-fitting engines, the peak and background searches and the
// X-space commands (Calculations 601-627, Points selection 401-405, X space
// 501-513).
bool calculations_menu(curvidex_params& p, int code);
bool search_menu(curvidex_params& p, int code);
bool x_space_menu(curvidex_params& p, int code);
// The command files' single-peak fits (modes "CMD", "CMD_CU", ...).
void command_single_peak(curvidex_params& p, const char* mode);
// The peak-fit table of the constant-wavelength fit (its refinement codes
// and values) cleared to 0, as at the start.
void clear_peak_fit_table();

}  // namespace curvidex_classic
