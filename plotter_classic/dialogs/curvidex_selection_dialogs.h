// Which patterns are drawn or written: the columns of a multi-column file,
// more than 26 listed patterns, the sections and counters of multi-counter
// data, the columns to save, and the file-name pattern of a new buffer
// file.  The count-sized dialogs are laid out by one routine each; the
// sections' and counters' dialogs are 5601 and 5602 of the resource file,
// the extension's 5603.  nb_sections_to_plot is modes.nb_selected_sections,
// nb_pattern_to_plot selection.nb_files_on_screen, first_pattern_to_plot
// selection.selected_pattern, write_file_names drawing.write_filenames.
#pragma once

#include <string>

#include "curvidex_dialog_fields.h"
#include "korv_gui.h"

namespace curvidex_classic {

inline constexpr int select_columns_dialog_id = 5604, sections_dialog_id = 5601, detectors_dialog_id = 5602,
                     extension_dialog_id = 5603, save_columns_dialog_id = 5605;

// The check box (2i - 1) and label (2i) of each of n columns read as
// patterns, twenty a column; OK 2n + 1, Cancel 2n + 2.
korv::gui::DialogRecord select_columns_record(const curvidex_params& p, int n);

// The columns of a multi-column file (nb_item = 2 n + 2, n <= 80) drawn.
// OK: the drawn flags as ticked, command.dialog_ok.  The number drawn and
// the first follow the flags whatever the button.
void dialog_box_select_files(curvidex_params& p, int nb_item);

// More than 26 listed patterns (nb_item = n + 2): the dialog of every
// count, as the patterns' selection shows it.
void new_dialog_box_select_files(curvidex_params& p, int nb_item);

// The seven sections of multi-counter data: a ticked section draws its ten
// patterns.  The main title names the sections drawn.
void dialog_box_select_sections(curvidex_params& p);

// The ten counters of the section drawn; other patterns keep their flags.
void dialog_box_select_detecteurs(curvidex_params& p);

// The X and Y columns (flags 1 .. n) to save; OK with no box ticked is
// refused with a message.  The box states of the last opening are offered
// again while the count stays.  dialog_accepted.
korv::gui::DialogRecord save_columns_record(const curvidex_params& p, int n, bool with_x);
void save_colonnes_dialog_box(curvidex_params& p, int nb_item, korv::Array1<int>& x_columns, korv::Array1<int>& y_columns);
void save_colonnes_yy_dialog_box(curvidex_params& p, int nb_item, korv::Array1<int>& y_columns);

// The file-name pattern of the data files a buffer file lists: "dat",
// ".dat" and "*.dat" give "*.dat"; the first word, before any ";".  A
// pattern with characters other than letters, digits, "_", "-", ".", "*"
// and "?" is refused with a message.  True (and command.read_ok) when
// accepted; extension then holds the pattern.
bool get_extension_box(curvidex_params& p, std::string& extension);

}  // namespace curvidex_classic
