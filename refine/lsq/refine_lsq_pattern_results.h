// The pattern step of a cycle's results: the 300 global slots of every
// pattern moved by R_gl m VX(n), the wavelength, ratio and instrument
// constants kept in step with them, the microabsorption and background
// transforming coefficients held inside their physical bounds, and the
// global-parameter and background lines of each pattern.
#pragma once

#include <functional>

#include "korv_arrays.h"
#include "refine_job_model.h"

namespace refine {

struct Pattern_Step_Hooks {
  // The Laue and single-crystal lines of a Uni 10 pattern (after its
  // heading); without it Laue_Global_Results.
  std::function<void(int pattern, int cycle)> laue_results;
  // The reliability factors of a pattern (not Uni 10), after its lines;
  // without it Pattern_Reliability_Factors.
  std::function<void(int pattern, int cycle)> r_factors;
};

// Values of the global slots of the pattern in hand before the shifts of the
// call: a value taken back returns to them.
extern korv::Array1<float> Slot_Before;
// Whether the slot made its parameter's record in this call.
extern korv::Array1<bool> Slot_Recorded;

// The pattern step for every pattern in use that is a powder pattern or a
// Uni 10 pattern (the flags, labels and records of Shift_Results hold, set by
// Begin_Shift_Results).  A value taken back (microabsorption, transforming
// coefficient) returns to where it was before the call, box limits or not,
// and the record of its parameter, when it made it, follows it.
void Pattern_Shift_Results(int cycle, const Pattern_Step_Hooks& hooks = {}, Job_Model_Type& job = Job);

// The lines of a Laue or single-crystal pattern (Uni 10) after its heading:
// incident spectrum, absorption and detector-efficiency coefficients.
void Laue_Global_Results(int p, const Job_Model_Type& job = Job);

// The background lines of pattern p with the check of the transforming
// coefficients (slots shifted already).
void Background_Results(int p, Job_Model_Type& job = Job);

}  // namespace refine
