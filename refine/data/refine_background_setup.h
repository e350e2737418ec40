// Starting background of the powder patterns of a run: the additional
// background profiles read from their files, and the background value of
// every point from the pattern's model (polynomial, Debye-like terms, cosine
// or Chebyshev series), from its background file, or interpolated between
// its background points (linearly or by a natural cubic spline).
//
// A fatal condition ends the run through the stop box (Run_Abort) after the
// file of the reader has been closed; the error pair below holds the text.
#pragma once

#include <string>

#include "korv_arrays.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"

namespace refine {

// Error pair of the set-up's file readers (background, numerical profile,
// intensity corrections): the text of the last stop, clear on success.
extern bool Setup_Files_Error_Flag;
extern std::string Setup_Files_Error_Message;
void Clear_Setup_Files_Error();

// The additional background profiles of the run: Values(i, k, p) is point i
// of profile k of pattern p.  Sized for the run from the largest NPTS and
// the largest number of profiles of the patterns that use them (MORE 2 or 3)
// and the number of patterns; released by the next run's read.
struct Additional_Background_Type {
  korv::Array3<float> Values;
  int Max_Points = 0, Max_Profiles = 0, N_Patterns = 0;
};
extern Additional_Background_Type Additional_Background;

// Position in the pattern-global vector of the first additional-profile
// coefficient (coefficient k is Pattern_Values(Add_Back_Coef_Offset + k)).
inline constexpr int Add_Back_Coef_Offset = 290;
// Position of background parameter 1 (BackPar(k) is Pattern_Values(13 + k)).
inline constexpr int Back_Par_Offset = 13;

// File name of additional profile k of pattern p: the profile's own name
// followed by ".bac", or the data file's name, "_", k and ".bac".
std::string Additional_Background_File_Name(int p, int k, const Job_Model_Type& job = Job);

// Reads the additional background profiles of every pattern with MORE 2 or
// 3 (integrated-intensity patterns skipped) on unit 99 and lists them.
// Allocates Additional_Background afresh for the run (counted in
// Allocated_Bytes), or releases it when no pattern uses profiles.
void Read_Additional_Background_Profiles(Job_Model_Type& job = Job,
                                         Additional_Background_Type& ab = Additional_Background);

// The starting background BK(1..NPTS, p) of every pattern without
// integrated intensities, then the additional profiles added with their
// coefficients.
void Set_Initial_Background(Job_Model_Type& job = Job, Run_Arrays_Type& ra = Run_Arrays,
                            const Additional_Background_Type& ab = Additional_Background);
// The same for pattern p alone.
void Set_Pattern_Background(int p, Job_Model_Type& job = Job, Run_Arrays_Type& ra = Run_Arrays,
                            const Additional_Background_Type& ab = Additional_Background);

// Q of the Debye-like background terms at the abscissa t: 4 pi
// sin(theta)/lambda1 for 2theta in degrees (Uni 0), 2 pi Kd / t for time
// of flight (Uni 1), 2 pi t / Kd for energy (Uni 2), t itself (Uni 3),
// 2 pi t for S = 1/d (Uni 4); Kd = Dtt1 (StE1) of the pattern; 0 where
// it cannot be formed (t = 0 of time of flight, Kd or lambda1 of 0).
float Pattern_Scattering_Q(const Refine_Pattern_Type& pat, float t);

}  // namespace refine
