// layerfault threshold intensity and integration wedge: the last steps of
// the stacking set-up.
#pragma once

#include "layerfault_engine_state.h"

namespace layerfault {

// Knuth's subtractive generator in floating point (D. E. Knuth, The Art of
// Computer Programming, vol. 2, section 3.6; Press et al., Numerical Recipes,
// ran3): a deviate in [0, 1).  A negative seed, or the first call,
// restarts the table and sets the seed to 1.
double UNIFORM_RANDOM(int& seed);

// sym_h_bound, sym_k_bound and sym_l_bound of the random points from sym_max_angle,
// halving lambda1 until both h and k bounds reach 2.
void SAMPLE_BOUNDS();

// sym_min_intensity: 1e-5 times the mean intensity of n_sym_trials random
// points within sym_max_angle; lambda1 is the same on return.
void THRESH(bool& ok);

// l_mirror, skip_upper_edge, wedge_factor, edge_factor and the wedge angles
// from symmetry_code and the mirror results (codes 1 and 11: the whole plane).
void SET_WEDGE();

// Azimuth from a* of the reciprocal row (h, k).
double row_angle(double h, double k);

}  // namespace layerfault
