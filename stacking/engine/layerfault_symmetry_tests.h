// layerfault diffraction point-group symmetry: tests for rotation axes along
// c* and vertical mirrors by intensities at random symmetry-related points,
// the evaluation of the point group and the check of a given one.
//
// The tests draw with the sampling values of the stacking set-up (n_sym_trials,
// sym_h_bound, sym_k_bound, sym_l_bound, sym_max_angle, sym_min_intensity), so they
// run after OPTIMZ; SET_WEDGE then derives the wedge from their result.
#pragma once

#include "layerfault_engine_state.h"

namespace layerfault {

// True when the intensities show an n-fold axis (n = 2, 3, 4) along c*.
bool TST_ROT(int n, int& seed, bool& ok);

// True when they show mirror m: 1 about the h-l plane, 2 about the k-l
// plane, 3 about the h = k, l plane.
bool TST_MIR(int m, int& seed, bool& ok);

// The point group found: its code 1..10, point_group set; 0 with ok false
// when an intensity failed.
int GET_SYM(bool& ok);

// Checks the job's point group against the cell and the intensities and
// reports the tolerance of the fit; a cell that contradicts it leads to
// GET_SYM.
void CHK_SYM(bool& ok);

// The symmetry step of a run, after OPTIMZ has set the metric, the layer
// probabilities and the sampling values: GET_SYM when symmetry_code is -1
// (its code stored, " => Diffraction point symmetry is " written), CHK_SYM
// otherwise; then the integration wedge of the result (SET_WEDGE).
void SYMMETRY_STEP(bool& ok);

}  // namespace layerfault
