// Listing of the codewords of one phase's parameters in one pattern: the
// profile parameters (or, for a phase refined against integrated
// intensities, scale factors, domain fractions and extinction), the
// additional, generalized-strain and generalized-size parameters with their
// values, the rigid-body or symmetry-mode parameters and the Lorentzian
// strain coefficient.  Symmetry-mode amplitudes are clamped into their
// allowed interval on the way.
#pragma once

#include "refine_job_model.h"

namespace refine {

// Counts and limits of the symmetry-mode amplitudes of a phase (further
// parameters 1..N_Structural, then N_Structural + 1 .. + N_Magnetic).
struct Mode_Amplitude_Limits {
  int N_Structural = 0, N_Magnetic = 0;
  bool Limited = false, Magnetic_Limited = false;
  float Limit = 0.0f, Magnetic_Limit = 0.0f;
};

// Slot of further parameter i of a phase (rigid-body T, L, S or mode
// amplitudes) in its per-pattern parameter table.
inline constexpr int Further_Param_Slot0 = 97;

// Writes the codeword block of phase ph in pattern p to unit (the listing by
// default); nothing when the phase does not contribute to the pattern.
// modes gives the symmetry-mode limits of a |Jbt| = 6 phase (without it the
// amplitudes are listed as not constrained).
void Write_Codeword_Listing(int ph, int p, Job_Model_Type& job = Job, const Mode_Amplitude_Limits* modes = nullptr,
                            int unit = 7);

}  // namespace refine
