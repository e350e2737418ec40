// The stages of a refinement run as the program runs them: the control-file
// reader, the run set-up with the services of the profile and
// structure-factor layers, and the later stages (the run driver's stubs
// until they are built).
#pragma once

#include "refine_run_driver.h"
#include "refine_run_setup.h"

namespace refine {

// The set-up hooks this program has: the numerical-profile, correction,
// background and variance files, the symmetry, codeword and model listings,
// the instrument-resolution listing and the scattering coefficients of the
// species.
Setup_Hooks Refinement_Setup_Hooks();

// Control_File_Run_Stages with the set-up, the least-squares cycles on the
// profile engine (Refinement_LSQ_Cycles) and the final output; installs
// Refinement_Setup_Hooks as Default_Setup_Hooks, the model routines in the
// control-file reader, the structure factor of the profile engine and the
// engine's background for the final output.
Run_Stages Refinement_Run_Stages();

}  // namespace refine
