// What the plot writes beside the reflections (indices or a list's
// comments, positions, d-spacings; for a refinement profile phase by
// phase) and the kind of a microstructure plot.  Dialogs 5640 to 5642 of
// the program's resource file; the per-phase dialog is laid out for its
// phase count.  show_reflection_indices is drawing.hkl_texts,
// show_reflection_positions drawing.reflection_texts_2t,
// show_reflection_d_hkl plot.write_reflection_d, reflection_list_loaded
// drawing.reflections_file_read, the per-phase choices the store's
// display_indices, display_position and display_d.  The dialogs built once
// show the boxes of their last OK.
#pragma once

#include "curvidex_dialog_fields.h"
#include "korv_gui.h"

namespace curvidex_classic {

inline constexpr int reflection_text_dialog_id = 5640, reflection_2t_d_dialog_id = 5641,
                     microstructure_plot_dialog_id = 5642, phase_text_dialog_id = 5643;

// One box: the list's comments when a reflection list is loaded, else the
// positions.  A redraw after OK.
void reflexion_text_dialog_box1(curvidex_params& p, const Dialog_Hooks& hooks);

// Positions and d-spacings of 2theta data with a wavelength.
void reflexion_text_dialog_box_2t_d(curvidex_params& p, const Dialog_Hooks& hooks);

// The n phases' indices, positions and d(A) (items 4 n + 3): a label and
// three boxes a phase.
korv::gui::DialogRecord phase_text_record(const curvidex_params& p, int n);

// nb_item = 4 nb_phases + 3; the boxes of the last OK while the count
// stays.  Indices written when any phase's are; positions when any
// phase's positions or d are.  dialog_accepted.
void reflexion_text_dialog_box3(curvidex_params& p, int nb_item, const Dialog_Hooks& hooks);

// Williamson-Hall or average size-strain plot; a kind other than the one
// shown is refused with a message.  dialog_accepted.
void pvmic_dialog_box(curvidex_params& p);

}  // namespace curvidex_classic
