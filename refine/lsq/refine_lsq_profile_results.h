// The profile parameters of one phase in one pattern after a cycle: the 1800
// profile slots and the propagation vectors moved by R_pr m VX(n), values out
// of their physical range repaired (multiplier halved), the cell and its
// standard deviations recomputed from the six metric slots, and the profile
// block of the listing, the summary and the results file.
#pragma once

#include <string>

#include "korv_arrays.h"
#include "refine_job_model.h"

namespace refine {

inline constexpr int N_Listed_Kvectors = 24;

// Work data rewritten by every call.
struct Profile_Results_State {
  korv::Array1<float> Shift = korv::Array1<float>(N_Phase_Params, 0.0f);
  korv::Array1<float> Sigma = korv::Array1<float>(N_Phase_Params, 0.0f);
  korv::Array1<float> Before = korv::Array1<float>(N_Phase_Params, 0.0f);  // values before the call
  korv::Array1<bool> Recorded = korv::Array1<bool>(N_Phase_Params, false);  // the slot made its record
  korv::Array2<float> Kvec_Shift = korv::Array2<float>(N_Listed_Kvectors, 3, 0.0f);
  korv::Array2<float> Kvec_Sigma = korv::Array2<float>(N_Listed_Kvectors, 3, 0.0f);
  korv::Vec<float, 6> Cell{}, Cell_Sigma{};  // a, b, c, alpha, beta, gamma
};
extern Profile_Results_State Profile_Results;

// a, b, c, alpha, beta, gamma of phase iph in pattern ip and their standard
// deviations from the metric slots 6..11 and the covariance of their
// parameters (Run_Arrays.RJAC, each slot's multiplier).  False, the areas
// untouched, when the slots are not the coefficients of a metric.
bool Cell_From_Slots(int ip, korv::Vec<float, 6>& sigma, korv::Vec<float, 6>& cell, int iph,
                     const Job_Model_Type& job = Job);

// A value or e.s.d. of the summary's pairs in 10 columns: F10.5 while that
// shows two significant digits of a value or one of an e.s.d. (0 as
// 0.00000), else ES10.3 (1.7097e-05 as " 1.710E-05").
std::string Summary_Number(float x, bool esd = false);

// An angle within 2e-5 of 90 becomes 90, then one within 2e-5 of 120
// becomes 120.
float Snap_Cell_Angle(float angle);

// Shifts, repairs, cell and listing of phase iph in pattern ip, with the
// flags, records and out-of-limits count of Shift_Results (set by
// Begin_Shift_Results).  The range guards hold on both the plain and the
// box-limit path; a value put back returns to its value before the call; a
// repaired value is the one its parameter's record holds; the propagation
// vectors move once per call of Apply_Shifts_And_List_Results (in the first
// pattern of the phase).
void Profile_Shifts_Results(int ip, int iph, Job_Model_Type& job = Job);

}  // namespace refine
