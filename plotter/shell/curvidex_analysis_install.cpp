#include "curvidex_analysis_install.h"

#include <string>

#include "curvidex_detection_dialogs.h"
#include "curvidex_profile_delete.h"
#include "curvidex_dispatcher.h"
#include "curvidex_excluded_regions.h"
#include "curvidex_plot_state.h"
#include "curvidex_profile_shift.h"
#include "curvidex_profile_sums.h"
#include "curvidex_profile_views.h"
#include "curvidex_redraw.h"
#include "curvidex_spectral_lines.h"

namespace curvidex {

namespace {

// "Cancelled" shows nothing: the dispatcher reports the message of a
// failure only.
bool detected(int status, std::string& message) {
  if (status == 0) {
    Plot_Current_Mode();  // the new peaks or background points on the plot
    return true;
  }
  if (message == "Cancelled") message.clear();
  return false;
}

}  // namespace

void Install_Analysis_Routines() {
  Installed_Analysis.peak_detection = [](std::string& message) {
    int status = -1;
    Peak_Detection_Dialog(Plot_State.view_xmin, Plot_State.view_xmax, status, message);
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
    Excluded_Regions_Dialog(Plot_Current_Mode, Redraw_Plot_Marks);
    return true;
  };
  Installed_Analysis.insert_region = [](std::string& message) {
    int result = -1;
    Add_Excluded_Region(0.0f, 0.0f, result, message, Redraw_Plot_Marks);
    if (message == "Cancelled") message.clear();
    return result == 0;
  };
  Installed_Analysis.spectral_lines = [](std::string&) {
    Spectral_Lines_Dialog();
    return true;
  };
  Installed_Analysis.sum_profiles = [](std::string& message) {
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
