// The main-window dispatcher of curvidex-2006: menu and toolbar commands,
// mouse messages by plot mode, expose, resize and the close request.
#pragma once

#include <string>
#include <vector>

#include "korv_arrays.h"
#include "korv_gui_records.h"

namespace curvidex {

// Dialogs and calculations of the profile operations, the fits and the
// tools, given by the program that has them.  Each returns false with a
// message when it fails; "Cancelled" shows nothing.  An empty slot shows the
// box "... not yet implemented".
using Profile_Operation = bool (*)(std::string& message);
// The Offset/Align and Scaling dialogs: they fill the selection (one entry
// per loaded profile, 1 selected) and either apply their numbers or, with
// manual set, leave the transformation to the mouse.  false with a message
// when nothing was done.
using Selection_Operation = bool (*)(bool& manual, korv::Array1<int>& selection, std::string& message);
struct Analysis_Routines {
  Profile_Operation shift_profiles = nullptr;        // 40141
  Profile_Operation normalize_profiles = nullptr;    // 40026
  Profile_Operation sum_profiles = nullptr;          // 40100
  Profile_Operation average_profiles = nullptr;      // 40123
  Profile_Operation difference_profiles = nullptr;   // 40101
  Profile_Operation show_profiles = nullptr;         // 40023
  Profile_Operation sort_profiles = nullptr;         // 40025
  Profile_Operation delete_profiles = nullptr;       // 40037
  Profile_Operation excluded_regions = nullptr;      // 40034
  Profile_Operation peak_detection = nullptr;        // 40092
  Profile_Operation satellite_detection = nullptr;   // 40180
  Profile_Operation background_detection = nullptr;  // 40159
  Profile_Operation hkl_gen = nullptr;               // 40154
  Profile_Operation generic_graphs = nullptr;        // 40179
  Profile_Operation model3d = nullptr;               // 40022, on the pattern grid built
  Profile_Operation sequential_results = nullptr;    // 40155
  Profile_Operation detector_viewer = nullptr;       // 40169
  Selection_Operation offset_align = nullptr;        // 40149, then MoveMode 3
  Selection_Operation scale_x = nullptr;             // 40124, then MoveMode 5
  Selection_Operation scale_y = nullptr;             // 40115, then MoveMode 4
  Profile_Operation play_profiles = nullptr;         // 40158
  Profile_Operation insert_region = nullptr;         // 40151
  Profile_Operation start_fit = nullptr;             // 40150
  Profile_Operation fit_auto_detection = nullptr;    // 40194
  Profile_Operation load_pik = nullptr;              // 40224
  Profile_Operation fourier_smoothing = nullptr;     // 40020
  Profile_Operation polynomial_smoothing = nullptr;  // 40090
  Profile_Operation multiply_shift = nullptr;        // 40162
  Profile_Operation efficiency_correction = nullptr; // 40163
  Profile_Operation focus_plot = nullptr;            // 40036
  Profile_Operation run_refinement = nullptr;        // 40135
  Profile_Operation sequential_refinement = nullptr; // 40161
  Profile_Operation run_pdf = nullptr;               // 40207
  Profile_Operation prepare_klf = nullptr;           // 40213
  Profile_Operation spectral_lines = nullptr;        // 40222, and 40220 without wavelengths
};
extern Analysis_Routines Installed_Analysis;

struct Dispatcher_Flags_Type {
  bool quick_view_open = false;
  bool peaks_shown = false;
  bool fit_reset_pending = false;
};
extern Dispatcher_Flags_Type Dispatcher_Flags;

// What the windows show of the loaded profiles, reset when the store is
// emptied (Clear_Display_State of the store): the refinement profile's
// switches on, the editions' lists and choices empty, the centre target
// off (40111 unchecked), status parts 3 and 4 blank, the quick view and the
// detector viewer closed, the last shift 0, the HKL Gen and clipboard
// dialogs unloaded and the scrolling information window closed.
void Reset_Profile_Display();

// One message of the main window; true when the program is to end (after
// Exit wrote curvidex.dir and curvidex.mlf).
bool Ihand_WinRoot(const korv::gui::Message& m);

// 40102: the first profile copied into the next free place; false with the
// store's message when it is full.
bool Copy_First_Profile(std::string& message);

// The view toolbar's commands on the view limits.
void Apply_View_Command(int command);

}  // namespace curvidex
