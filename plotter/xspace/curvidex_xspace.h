// The scattering variable of the main plot: its name, the axis titles and
// the X space menu that go with it, the merge rule applied to every profile
// loaded, and the conversion of all loaded profiles to another variable.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "curvidex_profile_store.h"
#include "curvidex_xspace_kernels.h"

namespace curvidex {

// "----" (nothing loaded), "2theta", "TOF", "mono", "d-space", "q-space",
// "s-space" or a general abscissa ("Lambda", "Energy", "Temperature",
// "Frequency", "Time", "Distance", "r.l.u."); 20 characters.
extern std::string Current_XSpace;
// The main plot's axis titles, 40 characters each.
extern std::string XAxis_Title;
extern std::string YAxis_Title;
// True when the loaded profiles were read in different scattering variables.
extern bool Mixed_Scat_Vars;

// Commands of the X space menu.
inline constexpr int Cmd_XSpace_2Theta = 40042;
inline constexpr int Cmd_XSpace_TOF = 40043;
inline constexpr int Cmd_XSpace_D = 40017;
inline constexpr int Cmd_XSpace_Q = 40089;
inline constexpr int Cmd_XSpace_S = 40081;
inline constexpr int Cmd_Change_Wavelength = 40087;
inline constexpr int Cmd_Change_Dtt = 40088;

// Dialogs of the resource file and their fields.
inline constexpr int Dlg_Set_Lambda = 124, Dlg_Set_Dtt = 134;
inline constexpr int Dlg_Lambda_Grid = 129, Dlg_Dtt_Grid = 135;

// Makes xspace current, sets the titles and the menu.  source is "PRF" from
// the profile-file openers; the titles, when given, override the table's.
void Set_XSpace_Titles(std::string_view xspace, std::optional<std::string_view> source = std::nullopt,
                       std::optional<std::string_view> x_title = std::nullopt,
                       std::optional<std::string_view> y_title = std::nullopt);

// The merge rule for a profile just read: accepted, converted into the
// current variable (asking for a missing wavelength or dtt1), or refused
// (failed true and a two-line message).
void Set_Profile_XSpace(Diffraction_Pattern& pattern, Profile_Info_Type& profile, bool& failed,
                        std::string& message);

// failed false when conv(1) of the pattern is above 0.
void Check_Profile_Lambda(const Diffraction_Pattern& pattern, const Profile_Info_Type& profile, bool& failed,
                          std::string& message);
void Check_Profile_Dtt1(const Diffraction_Pattern& pattern, const Profile_Info_Type& profile, bool& failed,
                        std::string& message);

// Converts every loaded profile to the target ("2theta", "TOF", "d-space",
// "q-space", "s-space") and makes it current; failed and a message when it
// cannot.  A refusal or a cancelled check changes no profile.
void Convert_XSpace(std::string_view target, bool& failed, std::string& message);

// The constants of every profile checked before a conversion from 2theta or
// TOF; the grid of all profiles opens when one is 0 or below.
void Check_Lambda_All_Profiles(bool& failed, std::string& message);
void Check_Dtt_All_Profiles(bool& failed, std::string& message);

// The two grids on their own ("Change wavelength", "Change ddt1/dtt2"):
// failed false after OK, true after Cancel.
void Convert_XSpace_Dialog(bool& failed);
void Convert_XSpace_From_TOF_Dialog(bool& failed);

}  // namespace curvidex
