// Conversion of one profile, in place, between the scattering variables:
// 2theta (degrees), time of flight (microseconds), d (A), Q = 2 pi / d and
// s = 1 / d (1/A).  Every pair has d on one side except s and Q.  The
// kernels never look at scat_var nor check a constant: the drivers do.
#pragma once

#include <string>

#include "curvidex_profile_store.h"

namespace curvidex {

void Convert_2Theta_To_D(Diffraction_Pattern& pattern, Profile_Info_Type& profile);
void Convert_D_To_2Theta(Diffraction_Pattern& pattern, Profile_Info_Type& profile);
void Convert_TOF_To_D(Diffraction_Pattern& pattern, Profile_Info_Type& profile);
void Convert_D_To_TOF(Diffraction_Pattern& pattern, Profile_Info_Type& profile);
void Convert_D_To_Q(Diffraction_Pattern& pattern, Profile_Info_Type& profile);
void Convert_Q_To_D(Diffraction_Pattern& pattern, Profile_Info_Type& profile);
void Convert_D_To_S(Diffraction_Pattern& pattern, Profile_Info_Type& profile);
void Convert_S_To_D(Diffraction_Pattern& pattern, Profile_Info_Type& profile);
void Convert_S_To_Q(Diffraction_Pattern& pattern, Profile_Info_Type& profile);
void Convert_Q_To_S(Diffraction_Pattern& pattern, Profile_Info_Type& profile);

// The value maps of the kernels, one value at a time.
float TwoTheta_To_D(float two_theta, float lambda);
float D_To_TwoTheta(float d, float lambda);
float TOF_To_D(float tof, float dtt1, float dtt2);
float D_To_TOF(float d, float dtt1, float dtt2);

// The map of one value that Convert_Excluded_Regions applies.
using Value_Map = float (*)(float v, const void* context);

// Moves the excluded regions of a profile with a kernel's map (lower and
// upper limits exchanged when the map reverses order).  With check_positive,
// every region with a limit of 0 or below is deleted, last first, each after
// a box naming it.
void Convert_Excluded_Regions(Profile_Info_Type& profile, Value_Map map, const void* context, bool reverses,
                              bool check_positive);
// Removes region i (1..n_excl) and moves the later ones down.
void Delete_Excluded_Region(Profile_Info_Type& profile, int i);
// The text of the box for an invalid region i of the profile.
std::string Invalid_Region_Message(const Profile_Info_Type& profile, int i);

}  // namespace curvidex
