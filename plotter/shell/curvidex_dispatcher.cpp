/*
 * Turns messages of the main window into work on the shared plot state and tells the caller when
 * the program should end. Ihand_WinRoot passes menu numbers to Command, sends mouse messages to a
 * handler picked by plot mode and MoveMode, and answers expose and resize by redrawing. Command
 * either calls other modules directly or runs a routine from Installed_Analysis through Run_Slot
 * or Run_Selection_Slot, which deal with empty slots and failure messages. The results live in
 * globals such as Plot_State and Profile_Store, so data and view limits are changed before Remake
 * or Plot_Current_Mode draws them.
 */
#include "curvidex_dispatcher.h"

#include <algorithm>
#include <span>
#include <cstdio>

#include "curvidex_buffer_files.h"
#include "curvidex_profile_transforms.h"
#include "curvidex_config.h"
#include "curvidex_contour.h"
#include "curvidex_exports.h"
#include "curvidex_graph2d.h"
#include "curvidex_graph3d.h"
#include "curvidex_hardcopy.h"
#include "curvidex_reflection_search.h"
#include "curvidex_profile_shift.h"
#include "curvidex_hklgen_dialog.h"
#include "curvidex_hklgen.h"
#include "curvidex_launch.h"
#include "curvidex_loader_state.h"
#include "curvidex_mouse.h"
#include "curvidex_point_editing.h"
#include "curvidex_profile_gestures.h"
#include "curvidex_numor_header.h"
#include "curvidex_numor_import.h"
#include "curvidex_open_files.h"
#include "curvidex_plot_state.h"
#include "curvidex_preferences_dialog.h"
#include "curvidex_profile_store.h"
#include "curvidex_quick_view.h"
#include "curvidex_raw_files.h"
#include "curvidex_redraw.h"
#include "curvidex_xspace.h"
#include "korv_gui.h"
#include "korv_messages.h"
#include "korv_text.h"

namespace curvidex {

namespace gui = korv::gui;

// Every slot starts null and is read again at each command, so a routine may be installed at any
// time before its command is used.
Analysis_Routines Installed_Analysis;
// State kept between commands: 40146 raises fit_reset_pending and the next 40095 consumes it,
// while peaks_shown goes on with detection (40092, 40194) and off when the peaks are dropped
// (40146, 40147).
Dispatcher_Flags_Type Dispatcher_Flags;

namespace {

// A blank message is dropped as well as "Cancelled", so a routine can return false without text
// and the user sees no error box.
void Report(const std::string& message) {
  if (Trimmed(message) != "Cancelled" && !Trimmed(message).empty()) korv::Error_Message(Trimmed(message));
}

// Runs a slot; true when it ran and succeeded.
bool Run_Slot(Profile_Operation op, const char* what) {
  // An empty slot counts as a failure, so callers that redraw only on success leave the plot
  // alone.
  if (!op) {
    gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Information, 1, std::string(what) + ": not yet implemented",
                     "Curvidex-2006");
    return false;
  }
  std::string message;
  // The text is looked at only on failure; whatever a successful routine leaves in it is
  // discarded.
  if (op(message)) return true;
  Report(message);
  return false;
}

// A dialog of the selection kind; with its manual answer the mouse mode
// that sets the transformation on the plot.
// The selection of the last Offset/Align or Scaling dialog, one entry per
// loaded profile.
std::span<const int> selected_profiles() {
  // The clamp keeps the view inside the array: a negative count gives an empty span, and a count
  // above the array size is cut to that size. The span points into Profile_Selection and copies
  // nothing, so mouse handlers see its current entries.
  const int n = std::clamp(Profile_Store.nperfiles, 0, Profile_Selection.size());
  return {Profile_Selection.data(), static_cast<size_t>(n)};
}

// The dialog either finishes the job itself or sets manual, and then move_mode decides which
// handler Ihand_WinRoot gives the following mouse messages to. An empty slot returns before
// anything is touched, so the previous selection and mouse mode survive.
void Run_Selection_Slot(Selection_Operation op, const char* what, int move_mode, const char* prompt) {
  if (!op) {
    gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Information, 1, std::string(what) + ": not yet implemented",
                     "Curvidex-2006");
    return;
  }
  // The whole array is cleared, not just the entries of loaded profiles, so no choice from an
  // earlier dialog is carried into this one. The index starts at 1.
  for (int k = 1; k <= Profile_Selection.size(); ++k) Profile_Selection(k) = 0;
  bool manual = false;
  std::string message;
  if (!op(manual, Profile_Selection, message)) {
    // Failure is tested first, so a manual flag set by a routine that then failed does not change
    // the mouse mode.
    Report(message);
  } else if (manual) {
    Plot_State.MoveMode = move_mode;
    // An empty prompt, as Offset/Align passes, leaves the status text as it is.
    if (*prompt) gui::set_status_text(0, 1, prompt);
  }
  // Reached after success, failure and cancelling alike.
  Plot_Current_Mode();
}

// The contour modes are not included, although they also draw on a plane; 40021 and the view
// toolbar commands depend on this.
bool Two_D_Mode() { return Mode_Is("single") || Mode_Is_Multi() || Mode_Is("calculation"); }

// Plot_ReMake is only for the modes that rebuild the 2-D plot; elsewhere
// the command's data change is redrawn in the current mode.
void Remake() {
  Update_Recent_Files_Menu();
  // "calculation" counts as 2-D in Two_D_Mode but is not rebuilt here; it is redrawn in its own
  // mode.
  if (Mode_Is("none") || Mode_Is("single") || Mode_Is_Multi()) Plot_ReMake();
  else Plot_Current_Mode();
}

// The folder file and the recent list; a file that cannot be written is
// left as it is, and the program ends all the same without a word.
void Exit_Procedure() {
  Write_Last_Directory();
  Write_Recent_List();
}

void Convert_To(const char* target, bool check_mixed) {
  // Only the conversions to 2theta and TOF ask for this check; d, q and s are converted even when
  // the loaded profiles are mixed. A refusal returns before Remake, so neither data nor plot
  // changes.
  if (check_mixed && Plot_State.mixed_xspace) {
    korv::Error_Message("Profiles with diferent scat_var were loaded.\rUnable to converter xspace to scar_var of origin.");
    return;
  }
  bool failed = false;
  std::string message;
  Convert_XSpace(target, failed, message);
  // A failed conversion is reported and the plot is still remade below.
  if (failed) Report(message);
  Remake();
}

void Status(int part, const char* text) { gui::set_status_text(0, part, text); }

// A file dialog of flags 40; on OK the opener; the plot rebuilt either way.
void Open_By_Dialog(const char* filter, const char* title, void (*opener)(std::string_view)) {
  gui::FileRequest rq;
  rq.flags = 40;
  rq.filter = filter;
  rq.title = title;
  std::string name;
  // The opener receives a view of this local string, which is valid only during the call; an
  // opener that needs the name later has to copy it.
  if (gui::select_file(rq, name)) opener(name);
  Remake();
}

void Spectral_Switch(int command) {
  // Commands 40216 to 40219 map to entries 0 to 3, for example 40218 gives 2. There is no range
  // check here, so the case labels in Command must list exactly the numbers the array can take.
  const int k = command - 40216;
  // 1 - x flips between 0 and 1, which works only while the entries hold nothing but these two
  // values.
  Spectral_Lines.spectral_line[static_cast<size_t>(k)] = 1 - Spectral_Lines.spectral_line[static_cast<size_t>(k)];
  gui::menu_set_checked(command, Spectral_Lines.spectral_line[static_cast<size_t>(k)] == 1);
}

// Status parts 3 and 4: the view angles of the 3-D plots.
void Angle_Status() {
  char b[64];
  // Two decimals are shown, so the starting tilt of 22 appears as " Elevation : 22.00".
  std::snprintf(b, sizeof b, " Rotation : %.2f", static_cast<double>(Plot_State.view_rotation));
  gui::set_status_text(0, 3, b);
  std::snprintf(b, sizeof b, " Elevation : %.2f", static_cast<double>(Plot_State.view_tilt));
  gui::set_status_text(0, 4, b);
}

// Dialog 103: the name, then the version and the date as two fields of 30
// characters, and the program's icon; shown until its OK.
void About_Box() {
  constexpr int about_dialog = 103, name_field = 1230, version_field = 1231;  // icon 2001 in 1288
  const Program_Identity_Type& id = Program_Identity;
  // If the dialog cannot be loaded, the command ends quietly and there is nothing to unload.
  if (!gui::dialog_load(about_dialog)) return;
  gui::dialog_put_string(name_field, korv::fixed_text(id.prog_name, 30));
  gui::dialog_put_string(version_field, korv::fixed_text(id.prog_version, 30) + korv::fixed_text(id.prog_date, 30));
  while (gui::dialog_show() > 1) {  // another button shows it again; closed (0 or less) it ends
  }
  gui::dialog_unload(about_dialog);
}

}  // namespace

bool Copy_First_Profile(std::string& message) {
  // An empty store returns false without writing a message, so Command shows no error box for it.
  if (Profile_Store.nperfiles < 1) return false;
  if (!Store_Has_Room(message)) return false;
  // Records are numbered from 1, so with 3 profiles loaded the copy goes to record 4.
  const int k = Profile_Store.nperfiles + 1;
  // Command 40146 drops profiles just by lowering the count, so this place may still hold an old
  // record; it is cleared before the copy.
  Clear_Pattern_Record(Profile_Store.pattern(k));
  Clear_Profile_Record(Profile_Store.profile(k));
  Copy_Pattern_Record(Profile_Store.pattern(1), Profile_Store.pattern(k));
  Copy_Profile_Record(Profile_Store.profile(1), Profile_Store.profile(k));
  // The names are set after the records are copied, because copying afterwards could put the first
  // profile's own names back.
  korv::set_text(Profile_Store.pattern(k).title, "Copy of " + Trimmed(Profile_Store.profile(1).file_name));
  korv::set_text(Profile_Store.profile(k).file_name, "<copy>");
  korv::set_text(Profile_Store.profile(k).kind, "COPY");
  Profile_Shown(k) = true;
  // The count goes up last, once the new record is complete, because it is what makes the record
  // part of the loaded profiles.
  Profile_Store.nperfiles = k;
  return true;
}

// Only the limits are changed; the caller redraws. With x from 10 to 110, 40106 gives 0 to 100,
// 40109 gives 20 to 120, 40136 widens to 5 to 115 and 40137 narrows to 15 to 105. The moves are
// not held inside the data limits, and an unknown command changes nothing.
void Apply_View_Command(int command) {
  Plot_State_Type& s = Plot_State;
  // Width and height are taken before any limit moves. The cases change one limit after the other,
  // so computing the width again in between would give a different step for the second one.
  const float w = s.view_xmax - s.view_xmin, h = s.view_ymax - s.view_ymin;
  switch (command) {
    case 40106: s.view_xmin -= 0.1f * w; s.view_xmax -= 0.1f * w; break;
    case 40109: s.view_xmin += 0.1f * w; s.view_xmax += 0.1f * w; break;
    // The view jumps to the left end of the data, or to the right end in 40116, and keeps its
    // width.
    case 40133: s.view_xmin = s.data_xmin; s.view_xmax = s.data_xmin + w; break;
    case 40116: s.view_xmax = s.data_xmax; s.view_xmin = s.data_xmax - w; break;
    case 40118: s.view_ymin -= 0.05f * h; s.view_ymax -= 0.05f * h; break;
    case 40119: s.view_ymin += 0.05f * h; s.view_ymax += 0.05f * h; break;
    case 40136: s.view_xmin -= 0.05f * w; s.view_xmax += 0.05f * w; break;
    // Steps are a share of the current width, so widening and then narrowing does not restore the
    // view: 100 becomes 110, then 99.
    case 40137: s.view_xmin += 0.05f * w; s.view_xmax -= 0.05f * w; break;
    default: return;
  }
}

namespace {

// Each case returns by itself, so redrawing is decided case by case: Remake when loaded data may
// have changed, Plot_Current_Mode when the same mode only needs drawing again, or nothing. Numbers
// without a case go to Launch_Command.
void Command(int c) {
  Plot_State_Type& s = Plot_State;
  Dispatcher_Flags_Type& f = Dispatcher_Flags;
  std::string message;
  switch (c) {
    // File
    case 40014: Open_Data_Files(""); Remake(); return;
    case 40016:
      Open_By_Dialog("Input PRF File (*.prf)|*.prf;*.plv|", "Select PRF files to open", Open_Prf_File);
      return;
    case 40015: Load_Buffer_File(""); Remake(); return;
    case 40157:
      Open_By_Dialog("Input RawData File (*.py2,*.py4,*.py2o)|*.py2;*.py4|", "Select RawData file to open",
                     Open_Raw_Data_File);
      return;
    case 40212:
      Capture_Working_Directory();
      Open_Powder_Numor_Files();
      Remake();
      return;
    case 40211:
      Capture_Working_Directory();
      Load_Powder_Numors();
      Remake();
      return;
    case 40210:
      Capture_Working_Directory();
      View_Numor_Header();
      return;
    case 40208: Export_Free_Format_File(); return;
    case 40209: Export_XYS_File(); return;
    case 40009: Save_Buffer_File(); return;
    case 40044: Export_Graphics(); return;
    case 40030: Open_Quick_View(); return;
    case 40122: Print_Plot(); return;
    case 40019:
      Clear_All_Profiles();
      Reset_Mouse_State();
      Set_Mode_None();
      Plot_Title_Screen();
      return;
    case 40038: case 40067: case 40068: case 40069: case 40070: {
      // The recent entries do not have consecutive numbers: 40038 is entry 1, and 40067 to 40070
      // are entries 2 to 5, for example 40068 - 40065 = 3.
      const int n = c == 40038 ? 1 : c - 40065;
      const std::string name = Trimmed(Recent_Files(n));
      // A blank or "-" entry holds no file, so the command does nothing, not even a redraw.
      if (name.empty() || name == "-") return;
      Open_File_By_Extension(name);
      Update_Recent_Files_Menu();
      Remake();
      return;
    }
    // Plot
    case 40021:
      // The range is adjusted in any mode, but drawn at once only in a 2-D mode.
      Focus_Y_Range();
      if (Two_D_Mode()) Plot_Current_Mode();
      return;
    case 40111:
      s.view_target_centre = !s.view_target_centre;
      gui::menu_set_checked(40111, s.view_target_centre);
      Plot_Current_Mode();
      return;
    case 40027:
      Set_Mode_Multi();
      plot_graph2d(Profile_Store.nperfiles, s.view_xmin, s.view_xmax, s.view_ymin, s.view_ymax);
      s.log_scale = false;
      return;
    case 40226:
      Set_Mode_Multi(true);
      plot_graph2d(Profile_Store.nperfiles, s.view_xmin, s.view_xmax, s.view_ymin, s.view_ymax, true);
      // The plot gets the scale as an argument; the stored flag is what 40022 later uses to build
      // its grid.
      s.log_scale = true;
      return;
    case 40028:
      Set_Mode_Graph3D();
      s.log_scale = false;
      s.view_rotation = 0;
      s.view_tilt = 22;
      // The x range follows the view while y takes the full data range, so a y zoom made in a 2-D
      // plot does not carry over.
      Plot_Graph3D(Profile_Store.nperfiles, s.view_xmin, s.view_xmax, s.data_ymin, s.data_ymax, s.view_rotation,
                   s.view_tilt);
      Angle_Status();
      return;
    case 40125: {
      bool failed = false;
      // The grid is built before the mode changes, so on failure the previous mode stays current.
      // It covers all loaded patterns, unlike the contour, which uses first_pattern to
      // last_pattern.
      Build_Pattern_Grid(s.view_xmin, s.view_xmax, 1, Profile_Store.nperfiles, failed, message);
      if (failed) {
        korv::Error_Message("ERROR: " + message);
        return;
      }
      Set_Mode_Graph3DSurf();
      s.view_rotation = 0;
      s.view_tilt = 22;
      Plot_Graph3DSurf(s.view_rotation, s.view_tilt);
      Angle_Status();
      return;
    }
    case 40031:
    case 40227: {
      const bool log = c == 40227;
      bool failed = false;
      Build_Pattern_Grid(s.view_xmin, s.view_xmax, s.first_pattern, s.last_pattern, failed, message, log);
      s.log_scale = log;
      if (failed) {
        korv::Error_Message("ERROR: " + message);
        return;
      }
      if (log) Set_Mode_Graph2DContour_Log();
      else Set_Mode_Graph2DContour();
      Plot_Graph2DContour(s.view_xmin, s.view_xmax, s.first_pattern, s.last_pattern);
      return;
    }
    case 40022: {
      bool failed = false;
      // the patterns of the contour (a zoom of it narrows them)
      Build_Pattern_Grid(s.view_xmin, s.view_xmax, s.first_pattern, s.last_pattern, failed, message, s.log_scale);
      if (failed) {
        korv::Error_Message("ERROR: " + message);
        return;
      }
      // The routine works on the grid just built, so the order matters. Its result is not needed,
      // since the main plot is redrawn either way.
      Run_Slot(Installed_Analysis.model3d, "OpenGL 3D model");
      Update_Recent_Files_Menu();
      Plot_Current_Mode();
      return;
    }
    // Profiles
    case 40149: Run_Selection_Slot(Installed_Analysis.offset_align, "Offset/Align", 3, ""); return;
    // The mouse mode numbers must match the switch in Ihand_WinRoot: 5 goes to ScalingX and 4 to
    // ScalingY.
    case 40124:
      Run_Selection_Slot(Installed_Analysis.scale_x, "Scaling X", 5, "Select pivot reference point to scaling X");
      return;
    case 40115:
      Run_Selection_Slot(Installed_Analysis.scale_y, "Scaling Y", 4, "Select pivot reference point to scaling Y");
      return;
    // Remake runs only on success; after a cancelled dialog the plot is left alone. Commands such
    // as 40023 and 40025 redraw whatever the outcome.
    case 40141: if (Run_Slot(Installed_Analysis.shift_profiles, "Shift")) Remake(); return;
    case 40026: if (Run_Slot(Installed_Analysis.normalize_profiles, "Normalize")) Remake(); return;
    case 40102:
      if (!Copy_First_Profile(message)) Report(message);
      else Remake();
      return;
    case 40023: Run_Slot(Installed_Analysis.show_profiles, "Show profiles"); Plot_Current_Mode(); return;
    case 40158: Run_Slot(Installed_Analysis.play_profiles, "Playing"); Plot_Current_Mode(); return;
    case 40025: Run_Slot(Installed_Analysis.sort_profiles, "Sorting"); Plot_Current_Mode(); return;
    case 40037: Run_Slot(Installed_Analysis.delete_profiles, "Delete"); Remake(); return;
    // 40105 and 40113 are a pair: each disables its own menu entry and enables the other. MoveMode
    // 1 sends the mouse to the plot dragging handler, and 40113 returns it to the ordinary 2-D
    // handler with 0.
    case 40105:
      gui::window_cursor(0, gui::CursorShape::Shift);
      gui::menu_set_enabled(40113, true);
      gui::menu_set_enabled(40105, false);
      s.MoveMode = 1;
      return;
    case 40113:
      gui::window_cursor(0, gui::CursorShape::Arrow);
      gui::menu_set_enabled(40113, false);
      gui::menu_set_enabled(40105, true);
      s.MoveMode = 0;
      return;
    case 40106: case 40109: case 40133: case 40116: case 40118: case 40119: case 40136: case 40137:
      if (!Two_D_Mode()) return;  // the toolbar offers them only there
      Apply_View_Command(c);
      Plot_Current_Mode();
      return;
    // Options
    case 40110:
      s.MoveMode = 2;
      gui::menu_set_enabled(40110, false);
      return;
    case 40034: Run_Slot(Installed_Analysis.excluded_regions, "Admin excluded regions"); Remake(); return;
    // The data limits leave out regions at the sides only with that preference.
    case 40151:
      // The routine has to stay on the left of &&: with the preference tested first, the dialog
      // would not open at all when that preference is off.
      if (Run_Slot(Installed_Analysis.insert_region, "Insert excluded regions") &&
          Plot_Preferences.Ignore_Excluded_At_Sides)
        Plot_ReMake();
      return;
    case 40033: Preferences_Dialog(Plot_Current_Mode); return;
    // X space
    case 40042: Convert_To("2theta", true); return;
    case 40043: Convert_To("TOF", true); return;
    case 40017: Convert_To("d-space", false); return;
    case 40089: Convert_To("q-space", false); return;
    case 40081: Convert_To("s-space", false); return;
    // The constants are only stored, for the next conversion: nothing is redrawn.
    case 40087: { bool failed = false; Convert_XSpace_Dialog(failed); return; }
    case 40088: { bool failed = false; Convert_XSpace_From_TOF_Dialog(failed); return; }
    // Calculations
    case 40100: if (Run_Slot(Installed_Analysis.sum_profiles, "Summation")) Remake(); return;
    case 40123: Run_Slot(Installed_Analysis.average_profiles, "Average"); Plot_Current_Mode(); return;
    case 40101: if (Run_Slot(Installed_Analysis.difference_profiles, "Difference")) Remake(); return;
    case 40020: Run_Slot(Installed_Analysis.fourier_smoothing, "Fourier filtering"); Plot_Current_Mode(); return;
    case 40090: Run_Slot(Installed_Analysis.polynomial_smoothing, "Polynomial filtering"); Plot_Current_Mode(); return;
    case 40135: Run_Slot(Installed_Analysis.run_refinement, "Run Pravelin"); return;
    case 40161: Run_Slot(Installed_Analysis.sequential_refinement, "Run Pravelin sequential refinement"); return;
    case 40207: Run_Slot(Installed_Analysis.run_pdf, "Run Radialix"); return;
    case 40213: Run_Slot(Installed_Analysis.prepare_klf, "Prepare a KLF file for Radialix"); return;
    case 40036: if (Run_Slot(Installed_Analysis.focus_plot, "Focus Profile")) Plot_Current_Mode(); return;
    case 40162: if (Run_Slot(Installed_Analysis.multiply_shift, "Multiply Y / Shift X")) Plot_Current_Mode(); return;
    case 40163: if (Run_Slot(Installed_Analysis.efficiency_correction, "Apply Eff. Corr.")) Plot_Current_Mode(); return;
    case 40095:
      // The reset is done once after 40146; with the flag cleared, a later 40095 enters the fit
      // without resetting the job.
      if (f.fit_reset_pending) {
        Reset_Fit_Job();
        f.fit_reset_pending = false;
      }
      // Edition modes used here are 1 for fitting, 2 for peaks and 3 for background; 0 leaves
      // them.
      Set_Edition_Mode(1);
      Status(1, "Select the range for fitting procedure on two Background points");
      Plot_Current_Mode();
      return;
    case 40194:
      gui::menu_set_checked(40194, true);
      Status(1, "Insert or delete peaks can be done before fitting procedure");
      Run_Slot(Installed_Analysis.fit_auto_detection, "Auto detection");
      Fit_State.peaks_detected = true;
      f.peaks_shown = true;
      Plot_Current_Mode();
      return;
    case 40099:
      gui::menu_set_checked(40194, false);
      Set_Edition_Mode(0);
      Set_Mode_Single(true);
      Fit_State.fit_done = false;
      Plot_State.prf_shown = false;
      korv::Close_Scroll_Window();
      Status(1, " ");
      Plot_Current_Mode();
      return;
    case 40146:
      // The fitting state and its marks go, and the profiles after the
      // first (the fitted peaks a fit added).
      gui::menu_set_checked(40194, false);
      // The test keeps an empty store at 0; assigning 1 without it would announce a profile that
      // was never loaded.
      if (Profile_Store.nperfiles > 1) Profile_Store.nperfiles = 1;
      Plot_State.prf_shown = false;
      korv::Close_Scroll_Window();
      f.peaks_shown = false;
      Background_Point_List.count = 0;
      Reset_Fit_Job();
      f.fit_reset_pending = true;
      Status(1, "Select the range for fitting procedure on two Background points");
      Plot_Current_Mode();
      return;
    case 40096:
      // Both choices are off on entering the mode; 40093 or 40094 then picks one.
      Edition_Choices.peak_insert = Edition_Choices.peak_delete = false;
      Set_Edition_Mode(2);
      Status(1, "Peaks allocation: ");
      Plot_Current_Mode();
      return;
    case 40097: case 40139:
      Set_Edition_Mode(0);
      Set_Mode_Single();
      gui::window_cursor(0, gui::CursorShape::Arrow);
      Status(1, " ");
      Plot_Current_Mode();
      return;
    case 40092:
      Run_Slot(Installed_Analysis.peak_detection, "Peak detection");
      f.peaks_shown = true;  // whatever the outcome
      return;
    case 40180: Run_Slot(Installed_Analysis.satellite_detection, "Satellites detection"); return;
    case 40150: Run_Slot(Installed_Analysis.start_fit, "Start/Repeat Refinement"); return;
    case 40224: Run_Slot(Installed_Analysis.load_pik, "Load PIK/NEW file"); return;
    // Setting the count to 0 empties the list; the old entries are simply no longer counted.
    case 40147: Peak_List.count = 0; f.peaks_shown = false; Plot_Current_Mode(); return;
    case 40093: case 40094:
      // One comparison per flag keeps the two exclusive: 40093 gives insert true and delete false,
      // 40094 the reverse.
      Edition_Choices.peak_insert = c == 40093;
      Edition_Choices.peak_delete = c == 40094;
      gui::window_cursor(0, gui::CursorShape::Edit);
      Status(1, c == 40093 ? "Peaks allocation: Insert peak" : "Peaks allocation: Delete peak");
      return;
    case 40138:
      Edition_Choices.bgr_insert = Edition_Choices.bgr_delete = false;
      Set_Edition_Mode(3);
      Status(1, "Background allocation: ");
      Plot_Current_Mode();
      return;
    case 40159: Run_Slot(Installed_Analysis.background_detection, "Background detection"); return;
    case 40154: Run_Slot(Installed_Analysis.hkl_gen, "HKL Gen"); return;
    // The generic graphics window runs its own loop; the main plot is made again after it.
    case 40179:
      Run_Slot(Installed_Analysis.generic_graphs, "Generic Graphs");
      // Window 0 is selected before drawing, so the remade plot goes to the main window and not to
      // one the routine left selected.
      gui::select_window(0);
      Remake();
      return;
    // The detector viewer runs its own loop; the main window gets its title screen back.
    case 40169: Run_Slot(Installed_Analysis.detector_viewer, "Curvidex 2D"); return;
    case 40155:
      Run_Slot(Installed_Analysis.sequential_results, "Sequential results");
      Plot_Current_Mode();
      return;
    case 40148: Background_Point_List.count = 0; Plot_Current_Mode(); return;
    case 40144: case 40145:
      Edition_Choices.bgr_insert = c == 40144;
      Edition_Choices.bgr_delete = c == 40145;
      gui::window_cursor(0, gui::CursorShape::Edit);
      Status(1, c == 40144 ? "Background allocation: Insert point" : "Background allocation: Delete point");
      return;
    case 40002: {
      bool failed = false;
      Save_Background_Points(failed, message);
      if (failed) Report(message);
      return;
    }
    // Tools: spectral lines
    case 40220:
      Spectral_Lines.spectral_lines_on = true;
      gui::menu_set_enabled(40220, false);
      for (int k : {40221, 40216, 40217, 40218, 40219}) gui::menu_set_enabled(k, true);
      gui::menu_set_checked(40215, true);
      if (Profile_Store.nperfiles >= 1) {
        const Diffraction_Pattern& p = Profile_Store.pattern(1);
        // Only the first profile is examined, and one value below 0.1 is enough to open the
        // dialog: 1.5, 1.5 and 0 opens it, 1.5, 1.5 and 1.5 does not.
        if (p.conv(1) < 0.1f || p.conv(2) < 0.1f || p.conv(4) < 0.1f)
          Run_Slot(Installed_Analysis.spectral_lines, "Spectral lines");
      }
      return;
    case 40222: Run_Slot(Installed_Analysis.spectral_lines, "Spectral lines"); return;
    case 40221:
      Spectral_Lines.spectral_lines_on = false;
      gui::menu_set_enabled(40220, true);
      gui::menu_set_enabled(40221, false);
      for (int k : {40216, 40217, 40218, 40219}) {
        gui::menu_set_checked(k, false);
        gui::menu_set_enabled(k, false);
      }
      gui::menu_set_checked(40215, false);
      // The stored switches are cleared along with the check marks. Spectral_Switch flips the
      // stored value, so a leftover 1 would make the next click turn a line off that the menu
      // already shows as off.
      Spectral_Lines.spectral_line = {};
      return;
    case 40216: case 40217: case 40218: case 40219: Spectral_Switch(c); return;
    // Help
    case 40018: About_Box(); return;
    default: Launch_Command(c); return;
  }
}

}  // namespace

// Only display state is reset: the records, their count, peaks_shown and fit_reset_pending are
// left alone, and no plot is drawn here.
void Reset_Profile_Display() {
  Plot_State_Type& s = Plot_State;
  s.prf_shown = false;
  s.show_ycalc = s.show_difference = s.show_reflections = true;
  Background_Point_List.count = 0;
  HKL_Gen_State.n_ticks = 0;
  // A newly built value replaces the whole struct, so fields added to it later are reset as well.
  Edition_Choices = Edition_Choices_Type{};
  s.view_target_centre = false;
  // The check mark has to change together with the flag, because 40111 toggles from the flag
  // alone.
  gui::menu_set_checked(40111, false);
  gui::set_status_text(0, 3, " ");
  gui::set_status_text(0, 4, " ");
  Dispatcher_Flags.quick_view_open = false;
  Plot_Preferences.QuickView_Flag = true;
  s.detector_view_open = false;
  Last_Shift_X = Last_Shift_Y = 0.0f;
  if (HKL_Gen_State.dialog_open) {
    gui::dialog_unload(HKL_Gen_Cell_Dialog);
    HKL_Gen_State.dialog_open = false;
  }
  // Either sign is enough to unload the clipboard dialog, the program's own flag or the toolkit's
  // record of loaded dialogs; the flag is then cleared in both cases.
  if (clipboard_open || gui::dialog_loaded(Dlg_ClipBoard)) gui::dialog_unload(Dlg_ClipBoard);
  clipboard_open = false;
  korv::Close_Scroll_Window();
}

bool Ihand_WinRoot(const gui::Message& m) {
  switch (m.kind) {
    case gui::MessageKind::Command:
      // Exit is handled before Command, which returns nothing and so could not tell the caller to
      // end the program.
      if (m.value1 == 40005) {
        Exit_Procedure();
        return true;
      }
      Command(m.value1);
      return false;
    case gui::MessageKind::MouseDown:
    case gui::MessageKind::MouseUp:
    case gui::MessageKind::MouseMove:
      // MoveMode counts only in these modes. "calculation" uses the ordinary 2-D handler whatever
      // its value, and in modes not named here, such as "none", mouse messages are ignored.
      if (Mode_Is("single") || Mode_Is_Multi()) {
        switch (Plot_State.MoveMode) {
          case 0: MouseMovement_graph2d(m); break;
          case 1: MouseMovement_DragPlot(m); break;
          case 2: MouseMovement_SelExclReg(m); break;
          // The selection is fetched anew for every message, so its length follows the current
          // number of loaded profiles.
          case 3: MouseMovement_OffsetAlign(m, selected_profiles()); break;
          case 4: MouseMovement_ScalingY(m, selected_profiles()); break;
          case 5: MouseMovement_ScalingX(m, selected_profiles()); break;
          default: break;
        }
      } else if (Mode_Is("calculation")) {
        MouseMovement_graph2d(m);
      } else if (Mode_Is("graph2dcontour") || Mode_Is("graph2dcontour_log")) {
        MouseMovement_graph2dcontour(m);
      } else if (Mode_Is("graph3d") || Mode_Is("graph3dsurf")) {
        MouseMovement_graph3d(m);
      }
      return false;
    case gui::MessageKind::Expose: Redraw_Plot_Marks(); return false;
    case gui::MessageKind::Resize: Plot_Current_Mode(); return false;
    case gui::MessageKind::CloseRequest:
      // Only closing window 0 ends the program, after the same writing of files as the Exit
      // command; close requests from other windows are ignored here.
      if (m.window != 0) return false;
      Exit_Procedure();
      return true;
    default: return false;
  }
}

}  // namespace curvidex
