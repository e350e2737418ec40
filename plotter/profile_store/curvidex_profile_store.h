// The profile store of curvidex-2006: up to 2000 places, each a pattern
// record and the profile record beside it, with the operations every loader,
// conversion and dialog uses on them.
#pragma once

#include <array>
#include <string>

#include "korv_arrays.h"
#include "korv_diffraction_patterns.h"
#include "refine_prf_reader.h"

namespace curvidex {

// How the program reads profile files: a peak-fitting file that names no
// scattering variable is in "2Theta" (a general abscissa: its wavelength is
// not known, so nothing converts it); the point records of the peak-fitting
// and pair-distribution files are free-format reads across lines.
inline constexpr refine::PRF_Read_Options Plv_Read_Options{.plv_variable = "2Theta", .point_records_by_line = false};


using korv::Diffraction_Pattern;
using refine::Profile_Info_Type;

inline constexpr int Max_Profiles = 2000;

// Places 1 .. Max_Profiles; places above nperfiles may still hold earlier
// profiles and are overwritten or cleared when used again.
struct Profile_Store_Type {
  korv::Array1<Diffraction_Pattern> pattern = korv::Array1<Diffraction_Pattern>(Max_Profiles);
  korv::Array1<Profile_Info_Type> profile = korv::Array1<Profile_Info_Type>(Max_Profiles);
  int nperfiles = 0;
  int ProfilePRFactive = 0;  // place of the profile-file profile shown, 0 for none
  bool PRF_Loaded = false;
};

extern Profile_Store_Type Profile_Store;

// One flag per place (not per profile): drawn, its calculated curve drawn,
// its background drawn.  No operation of the store moves them.
extern korv::Array1<bool> Profile_Shown;
extern korv::Array1<bool> Draw_Ycalc;
extern korv::Array1<bool> Draw_Bgr;

// "The maximum number of profiles has been attained!"
inline constexpr const char* Store_Full_Message = "The maximum number of profiles has been attained!";

// The destination becomes an independent copy of the source.
void Copy_Pattern_Record(const Diffraction_Pattern& source, Diffraction_Pattern& destination);
void Copy_Profile_Record(const Profile_Info_Type& source, Profile_Info_Type& destination);

// Exchange the whole contents of two records (the arrays are moved, not copied).
void Swap_Pattern_Records(Diffraction_Pattern& first, Diffraction_Pattern& second);
void Swap_Profile_Records(Profile_Info_Type& first, Profile_Info_Type& second);

// Title, scattering variable, points, ranges and conversion values reset and
// the x, y, ycalc, sigma and background arrays released; the other texts,
// monitors, temperatures and flags kept.
void Clear_Pattern_Record(Diffraction_Pattern& pattern);
// Texts blank, counts 0, every excluded-region limit 0, reflection arrays released.
void Clear_Profile_Record(Profile_Info_Type& profile);

// Orders places 1..nperfiles by keys (1..nperfiles, moved with them):
// direction 1 ascending, 2 descending, anything else leaves the store.  A
// stable exchange sort: equal keys keep their order, a NaN key never moves.
void Sort_Profiles(int direction, korv::Array1<float>& keys);

// x, y and ycalc of the pattern, each when held, cut to its npts points.
void Fit_Pattern_Arrays(Diffraction_Pattern& pattern);

// Empties the store: places 1..nperfiles cleared, the counts 0, every place
// shown with neither calculated nor background curve; then, when the
// program has set it, Clear_Display_State resets what the windows show
// of the loaded profiles (their switches, lists and dialogs).
void Clear_All_Profiles();
extern void (*Clear_Display_State)();

// True when the store has room for one more profile; otherwise false and the
// message set to Store_Full_Message.
bool Store_Has_Room(std::string& message);

}  // namespace curvidex
