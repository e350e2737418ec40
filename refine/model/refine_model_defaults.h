// The fixed starting state of the job model for every reading of a control
// file: counts, flags, codes and values zero, texts blank, one phase, and a
// few working defaults (Thompson-Cox-Hastings profile, Cu K-alpha, 1 to 150
// degrees in steps of 0.02, one cycle).  Left as they are: the number of
// patterns, the pattern flags and weights, Aut and Opt, Codes_Decoded and
// Maximum_Lcode, the run error, the phases' Ang, and the run arrays Aux_Arr,
// SOLUC, DERSTO, HSS, TANN, TANN2 and the weighting records.
#pragma once

#include "refine_job_model.h"
#include "refine_run_arrays.h"

namespace refine {

void Reset_Model_Data(Job_Model_Type& job = Job, Run_Arrays_Type& ra = Run_Arrays);

// The steps of Reset_Model_Data, in its order.
void Reset_Job_Items(Job_Model_Type& job = Job);
void Reset_Pattern_Items(Job_Model_Type& job = Job);
void Reset_Phase_Items(Job_Model_Type& job = Job);
void Reset_Phase_Pattern_Items(Job_Model_Type& job = Job, Run_Arrays_Type& ra = Run_Arrays);
void Reset_Slots_And_Texts(Job_Model_Type& job = Job, Run_Arrays_Type& ra = Run_Arrays);
void Reset_Work_Storage(Job_Model_Type& job = Job);

}  // namespace refine
