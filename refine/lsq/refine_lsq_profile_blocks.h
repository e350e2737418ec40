// The reflection-dependent blocks of the profile results of a phase in a
// pattern: additional peak shifts (plain, quadratic and quartic forms of the
// Laue class, hkl conditions), size broadening (hkl conditions, quadratic
// form, spherical harmonics, generalized size), anisotropic strain
// (additional parameters, the S_HKL set of the Laue class (P. W. Stephens, J.
// Appl. Cryst. 32 (1999) 281-289), generalized, spherical harmonics), the
// Lorentzian anisotropic-strain mixing parameter and the user-selected
// reflections.  The slots are shifted already; these blocks list them with
// the work arrays of Profile_Results and the flags of Shift_Results.
#pragma once

#include "refine_job_model.h"

namespace refine {

// Each to the listing with Cycle_Listing, to the summary (and the results
// file when Rpa > 0) with Full_Listing.
// The scale factors or twin-domain fractions (the last one 1 minus the
// others, sigma the root of their summed variances), extinction and
// lambda/2 parameters of a phase whose data in the pattern are integrated
// intensities: to the listing (out) and to the summary (sum).
void Integrated_Intensity_Results(int ip, int iph, bool out, bool sum, const Job_Model_Type& job = Job);

// The amplitudes of the symmetry modes (|Jbt| 6) or the TLS parameters
// (|Jbt| 4) of a phase, slots 98.. of pattern 1: the displacive and the
// magnetic amplitudes clamped to their max_amplitude limits when given (the
// occupational ones are not limited), the summary marking an amplitude
// below 0.07 that is less than two sigmas as a candidate to be nullified.
void Amplitude_Results(int iph, Job_Model_Type& job = Job);

// The phase-dependent zero shifts (Zero_Ph, SyCos_Ph, SySin_Ph).
void Phase_Zero_Shift_Results(int ip, int iph, const Job_Model_Type& job = Job);
// The multi-axial March-Dollase preferred orientation (Nor 2 or 3): r out of
// [0, 3] or a fraction out of [0, 1] goes back to its value before the
// cycle (multiplier halved); the last fraction is 1 minus the others, and
// fractions that leave it negative all become 1/naxes.  The listing shows
// the values the cycle reached.
void Multiaxial_Orientation_Results(int ip, int iph, Job_Model_Type& job = Job);
void Peak_Shift_Results(int ip, int iph, const Job_Model_Type& job = Job);
void Size_Condition_Results(int ip, int iph, const Job_Model_Type& job = Job);
void Size_Coefficient_Results(int ip, int iph, const Job_Model_Type& job = Job);
void Additional_Strain_Results(int ip, int iph, const Job_Model_Type& job = Job);
void Strain_Coefficient_Results(int ip, int iph, const Job_Model_Type& job = Job);
void Strain_Mixing_Results(int ip, int iph, const Job_Model_Type& job = Job);
void Generalized_Size_Results(int ip, int iph, const Job_Model_Type& job = Job);
void Selected_Reflection_Results(int ip, int iph, const Job_Model_Type& job = Job);

// All of them in the order of the profile results.
void Profile_Further_Blocks(int ip, int iph, Job_Model_Type& job = Job);

}  // namespace refine
