/*
 * Connects the analysis commands to the routines that do the work by filling the function slots of
 * Installed_Analysis. A slot opens a dialog or runs an engine and returns whether the command was
 * carried out, mostly with a message for a failure. Fits go through Fit_Road and end in
 * Show_Fit_Result, the offset and scale dialogs go through Transform, and program runs are
 * enclosed by Before_Run and After_Run. The slots share Plot_State, Profile_Store and
 * Peak_Fit_Job, so one command can prepare the next. Install_Analysis_Routines has to run before a
 * slot can be used.
 */
#include "curvidex_analysis_install.h"

#include <string>
#include <vector>

#include "curvidex_anode_lines.h"
#include "curvidex_chronvar.h"
#include "curvidex_detection_dialogs.h"
#include "curvidex_dispatcher.h"
#include "curvidex_efficiency.h"
#include "curvidex_excluded_regions.h"
#include "curvidex_fit_dialogs.h"
#include "curvidex_fit_points.h"
#include "curvidex_pdf_keywords.h"
#include "curvidex_peak_records.h"
#include "curvidex_pelvar.h"
#include "curvidex_pik_file.h"
#include "curvidex_plot_state.h"
#include "curvidex_profile_delete.h"
#include "curvidex_profile_shift.h"
#include "curvidex_profile_store.h"
#include "curvidex_profile_sums.h"
#include "curvidex_profile_transforms.h"
#include "curvidex_profile_views.h"
#include "curvidex_program_runs.h"
#include "curvidex_redraw.h"
#include "curvidex_sequential_run.h"
#include "curvidex_smoothing.h"
#include "curvidex_xspace.h"
#include "korv_gui.h"
#include "korv_messages.h"
#include "korv_string_utilities_basics.h"
#include "korv_text.h"

namespace curvidex {

namespace {

// "Cancelled" shows nothing: the dispatcher reports the message of a
// failure only.
bool detected(int status, std::string& message) {
  // Callers start status at -1, so a dialog that returns without setting it counts as not done.
  if (status == 0) {
    Plot_Current_Mode();  // the new peaks or background points on the plot
    return true;
  }
  if (message == "Cancelled") message.clear();
  return false;
}

// Start/Repeat Refinement (from_file false) and Load PIK/NEW (true): the
// fit-parameter dialog of profile 1's kind, then its engine.
bool Fit_Road(bool from_file, std::string& message) {
  // Both ways need profile 1, whose scattering variable picks the dialog and engine further down.
  if (Profile_Store.nperfiles < 1) {
    message = "No profile loaded";
    return false;
  }
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  if (from_file) {
    korv::gui::FileRequest rq;
    rq.filter = "Input PIK/NEW File (*.pik,*.new)|*.pik;*.new|";
    rq.title = "Select PIK/NEW file to open";
    std::string name;
    // Dismissing the file box returns false with the message untouched, so no reason is added for
    // it.
    if (!korv::gui::select_file(rq, name)) return false;
    if (!Read_PIK_File(korv::trimmed(name))) {
      message = "Error Reading the PIK file!";
      return false;
    }
    // Peaks read from a file count as prepared, so a later start does not run the detection dialog
    // over them.
    j.peaks_prepared = true;
  } else if (!j.peaks_prepared && Background_Point_Table.count >= 2 && Peak_Table.count >= 1) {
    // Reached only when nothing has prepared the peaks yet but at least two background points and
    // one peak exist. The flag set afterwards keeps the next start from opening this dialog again.
    Peak_Fit_Detection_Dialog(Plot_State.view_xmin, Plot_State.view_xmax);
    j.peaks_prepared = true;
  }
  // The text is trimmed because it can be padded with blanks, and lower-cased so that "2Theta" and
  // "2theta" pick the same engine.
  const std::string kind = korv::l_case(korv::trimmed(Profile_Store.pattern(1).scattering_variable));
  if (kind == "2theta" || kind == "distance") {
    int status = -1;
    CWL_Fit_Parameters_Dialog(status);
    if (status != 0) return false;
    // Zero means success here. Starting from 1, an engine that returns without setting the value
    // counts as failed and its result is not drawn.
    int fitted = 1;
    Pelvar_Fit(fitted);
    if (fitted == 0) Show_Fit_Result();
    return fitted == 0;
  }
  if (kind == "tof") {
    // The same steps as above with another dialog and engine; a dialog that ends with a nonzero
    // status stops the fit before the engine starts.
    int status = -1;
    TOF_Fit_Parameters_Dialog(status);
    if (status != 0) return false;
    int fitted = 1;
    Chronvar_Fit(fitted);
    if (fitted == 0) Show_Fit_Result();
    return fitted == 0;
  }
  message = "Fitting procedure is not available for this type of data";
  return false;
}

using Transform_Dialog = void (*)(bool&, korv::Array1<int>&, bool&, std::string&, void (*)());

// The dialog on the loaded profiles; a manual choice leaves the selection
// to the plot's mouse.
bool Transform(Transform_Dialog dialog, bool& manual, korv::Array1<int>& selection, std::string& message) {
  // Starts as true, so a dialog that returns without clearing it counts as no change. The dialogs
  // report that nothing was done, the slots that something was, hence the negation on return.
  bool nothing = true;
  dialog(manual, selection, nothing, message, Redraw_Plot_Marks);
  if (message == "Cancelled") message.clear();
  return !nothing;
}

// A run starts from an empty store, so that its profile becomes profile 1.
void Before_Run() { Set_Mode_None(); }

// After a run: its profile alone in the plot emptied for it; a run that
// failed (its reason already shown) or was cancelled says "Error loading
// PRF file ...", and the plot stays empty.
bool After_Run(int result, std::string& message) {
  Profile_Store_Type& st = Profile_Store;
  if (result != 0) {
    korv::Error_Message("Error loading PRF file ...");
    message = "Cancelled";  // shown
    // Before_Run has already taken the old plot away, so the picture is rebuilt after a failed run
    // too.
    Plot_ReMake();
    return false;
  }
  // The count is set and not increased, so exactly one profile is in use afterwards, whatever the
  // run left in it.
  st.nperfiles = 1;
  Set_Mode_Single();
  bool failed = false;
  std::string why;
  Set_Profile_XSpace(st.pattern(1), st.profile(1), failed, why);
  if (failed) {
    // A failure at this step is shown and returns the plot to its empty mode, yet the function
    // still returns true, because the run itself ended with result 0.
    korv::Error_Message(Trimmed(why));
    Set_Mode_None();
  }
  Plot_ReMake();
  return true;
}

}  // namespace

// Copies Fit_Plot_Layout and the fitted range of Peak_Fit_Job into Plot_State and then draws. Both
// must already describe the fit, which is why Fit_Road calls this only after an engine has
// reported 0.
void Show_Fit_Result() {
  const Fit_Plot_Layout_Type& l = Fit_Plot_Layout;
  Plot_State_Type& s = Plot_State;
  s.prf_shown = true;
  s.show_ycalc = l.show_ycalc;
  s.show_difference = l.show_difference;
  s.show_reflections = l.show_reflections;
  s.show_background = l.show_background;
  s.diff_base = l.difference_offset;
  s.diff_span = l.difference_band;
  s.ticks_ymin = l.profiles_ymin;
  Layout_Tick_Rows(l.tick_rows, l.difference_band);
  // Drawn over the fitted range, whatever the view showed before.
  s.view_xmin = Peak_Fit_Job.x_init;
  s.view_xmax = Peak_Fit_Job.x_fin;
  s.view_ymin = l.plot_ymin;
  s.view_ymax = l.plot_ymax;
  // Place 1 holds the profile whose kind chose the engine, so its flag alone is switched on.
  Draw_Ycalc(1) = true;
  Peak_Fit_Job.fit_shown = true;
  // Comes last, so that the drawing shows the settings made above.
  Plot_Current_Mode();
}

// The functions capture nothing and work on the global state when they are called. The view limits
// handed to a detection dialog are therefore those on screen at the time of the command, not those
// at installation.
void Install_Analysis_Routines() {
  Installed_Analysis.start_fit = [](std::string& message) { return Fit_Road(false, message); };
  Installed_Analysis.load_pik = [](std::string& message) { return Fit_Road(true, message); };
  Installed_Analysis.fit_auto_detection = [](std::string&) {
    Peak_Fit_Detection_Dialog(Plot_State.view_xmin, Plot_State.view_xmax);
    // Marks the peaks as prepared, so a following start_fit goes straight to the parameter dialog
    // of its engine.
    Peak_Fit_Job.peaks_prepared = true;
    return true;
  };
  Installed_Analysis.peak_detection = [](std::string& message) {
    int status = -1;
    Peak_Detection_Dialog(Plot_State.view_xmin, Plot_State.view_xmax, status, message);
    return detected(status, message);
  };
  Installed_Analysis.satellite_detection = [](std::string& message) {
    int status = -1;
    Satellite_Detection_Dialog(Plot_State.view_xmin, Plot_State.view_xmax, status, message);
    return detected(status, message);
  };
  Installed_Analysis.background_detection = [](std::string& message) {
    int status = -1;
    Background_Detection_Dialog(Plot_State.view_xmin, Plot_State.view_xmax, status, message);
    return detected(status, message);
  };
  Installed_Analysis.shift_profiles = [](std::string& message) {
    bool nothing = true;
    Shift_Profiles_Dialog(nothing, message);
    if (message == "Cancelled") message.clear();
    return !nothing;
  };
  Installed_Analysis.normalize_profiles = [](std::string& message) {
    bool nothing = true;
    Normalize_Profiles_Dialog(nothing, message);
    if (message == "Cancelled") message.clear();
    return !nothing;
  };
  Installed_Analysis.show_profiles = [](std::string&) {
    Plot_State_Type& s = Plot_State;
    // The dialog gets the addresses of the live switches in Plot_State, so a change made through
    // them is there for the redraw routines passed beside them.
    ShowProfile_Config({&s.show_ycalc, &s.show_difference, &s.show_reflections, &s.show_background},
                       Plot_Current_Mode, Redraw_Plot_Marks);
    return true;
  };
  Installed_Analysis.play_profiles = [](std::string&) {
    Play_Profiles_Dialog(Plot_Current_Mode, Redraw_Plot_Marks);
    return true;
  };
  // Every profile deleted: the empty store's title screen, as after Reset.
  Installed_Analysis.delete_profiles = [](std::string&) {
    Delete_Profiles_Dialog([] { Set_Mode_None(); }, Redraw_Plot_Marks);
    return true;
  };
  Installed_Analysis.sort_profiles = [](std::string&) {
    Sort_Profiles_Dialog(Plot_Current_Mode, Redraw_Plot_Marks);
    return true;
  };
  Installed_Analysis.excluded_regions = [](std::string&) {
    Excluded_Regions_Dialog(Plot_Current_Mode, Redraw_Plot_Marks, Redraw_Plot_Picture);
    return true;
  };
  Installed_Analysis.insert_region = [](std::string& message) {
    // This routine reports 0 for success, so the starting -1 counts as not done.
    int result = -1;
    Add_Excluded_Region(0.0f, 0.0f, result, message, Redraw_Plot_Picture);
    if (message == "Cancelled") message.clear();
    return result == 0;
  };
  // Two profiles or more after a smoothing: the many-profile plot.
  Installed_Analysis.fourier_smoothing = [](std::string&) {
    Fourier_Smoothing(Mode_Is("single"), Redraw_Plot_Marks);
    // The count is read after the smoothing has returned; with a single profile the mode stays as
    // it was.
    if (Profile_Store.nperfiles >= 2) Set_Mode_Multi();
    return true;
  };
  Installed_Analysis.polynomial_smoothing = [](std::string&) {
    Polynomial_Smoothing(Mode_Is("single"), Redraw_Plot_Marks);
    if (Profile_Store.nperfiles >= 2) Set_Mode_Multi();
    return true;
  };
  Installed_Analysis.multiply_shift = [](std::string& message) {
    // Starts as false, unlike the flag in shift_profiles: the command counts as done unless the
    // routine sets it. The efficiency correction below works the same way.
    bool nothing = false;
    Multiply_Shift_Profiles(nothing, message, Plot_Current_Mode);
    if (message == "Cancelled") message.clear();
    return !nothing;
  };
  Installed_Analysis.efficiency_correction = [](std::string& message) {
    bool nothing = false;
    Read_Efficiency_File(nothing, message);
    if (message == "Cancelled") message.clear();
    return !nothing;
  };
  Installed_Analysis.offset_align = [](bool& manual, korv::Array1<int>& selection, std::string& message) {
    // The manual flag and the selection belong to the caller and pass straight through, so a
    // manual choice is still known after the dialog has closed.
    return Transform(Offset_Align_Dialog, manual, selection, message);
  };
  Installed_Analysis.scale_x = [](bool& manual, korv::Array1<int>& selection, std::string& message) {
    return Transform(Scale_X_Dialog, manual, selection, message);
  };
  Installed_Analysis.scale_y = [](bool& manual, korv::Array1<int>& selection, std::string& message) {
    return Transform(Scale_Y_Dialog, manual, selection, message);
  };
  Installed_Analysis.focus_plot = [](std::string& message) {
    Plot_State_Type& s = Plot_State;
    bool nothing = true;
    Focus_Plot_Dialog(s.view_xmin, s.view_xmax, s.view_ymin, s.view_ymax, nothing, message);
    if (message == "Cancelled") message.clear();
    return !nothing;
  };
  Installed_Analysis.run_refinement = [](std::string& message) {
    // Has to precede the run, because After_Run takes place 1 for the profile the run has
    // produced.
    Before_Run();
    int result = -1;
    Open_PCR_Profiles(result, message);
    return After_Run(result, message);
  };
  // The series runs to its end; its files stay in the control file's folder.
  Installed_Analysis.sequential_refinement = [](std::string& message) {
    std::vector<std::string> arguments;
    int result = -1;
    Sequential_Refinement_Dialog(arguments, result, message);
    // A dialog that ends with any other result starts no run, and its message goes back as it was
    // set.
    if (result != 0) return false;
    // Neither Before_Run nor After_Run is used here, so this command does not itself empty the
    // plot or load a result into it.
    return Run_Sequential_Refinement(arguments, message);
  };
  Installed_Analysis.run_pdf = [](std::string& message) {
    korv::gui::FileRequest rq;
    rq.filter = "Select a KLF file (*.klf)|*.klf|";
    rq.title = "Run Radialix program";
    rq.flags = korv::gui::file_change_dir | korv::gui::file_append_ext;
    std::string klf;
    // The file is chosen before Before_Run, so dismissing the box leaves the loaded profiles and
    // the plot as they were.
    if (!korv::gui::select_file(rq, klf)) return false;
    Before_Run();
    int result = -1;
    Run_PDF_Calculation(klf, result, message);
    return After_Run(result, message);
  };
  // Saved with Run Radialix: Pairdist runs on it at once.
  Installed_Analysis.prepare_klf = [](std::string& message) {
    std::string klf;
    int run = 0;
    Create_PDF_KLF_Dialog(klf, run);
    // The value -1 asks for the run at once. With any other value the command ends here and counts
    // as done when the dialog gave back a file name.
    if (run != -1) return !klf.empty();
    Before_Run();
    int result = -1;
    Run_PDF_Calculation(klf, result, message);
    return After_Run(result, message);
  };
  Installed_Analysis.spectral_lines = [](std::string&) {
    Spectral_Lines_Dialog();
    return true;
  };
  Installed_Analysis.sum_profiles = [](std::string& message) {
    // Sum and average share one routine and differ only in mode, 0 here and 1 in average_profiles.
    // A flag of 0 means success, so the starting -1 counts as not done.
    int mode = 0, flag = -1;
    Sum_Average_Profiles(mode, flag, message);
    if (message == "Cancelled") message.clear();
    return flag == 0;
  };
  Installed_Analysis.average_profiles = [](std::string& message) {
    int mode = 1, flag = -1;
    Sum_Average_Profiles(mode, flag, message);
    if (message == "Cancelled") message.clear();
    return flag == 0;
  };
  Installed_Analysis.difference_profiles = [](std::string& message) {
    int flag = -1;
    Difference_Profiles(flag, message);
    if (message == "Cancelled") message.clear();
    return flag == 0;
  };
}

}  // namespace curvidex
