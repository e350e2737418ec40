// layerfault stacking statistics and checks: the existence probability of
// every layer, random layer sequences, and the flags and tables the
// intensity chain reads.
#pragma once

#include <optional>

#include "layerfault_engine_state.h"

namespace layerfault {

// Stationary probabilities layer_prob of the stacking chain alpha_ij.  False,
// with " => ERROR: ..." lines, when a layer has no way out (its row of
// alpha_ij sums to 0) or the stationarity system is singular.
bool GET_G();

// Fills the empty (0) positions 1..nint(l_cnt) of layer_seq by draws from
// layer_prob (first layer) and alpha_ij (the others); given layers stay where
// they are.  Seeded from the clock unless a seed is given.  False, with an
// " ERROR: " line, when a draw fails, when given layers follow each other in
// a forbidden order or cannot be reached from the layer below them, or when
// the sequence exceeds MAX_SEQUENCE.
bool GETLAY(std::optional<int> seed = std::nullopt);

// Stacking checks and the flags of the intensity chain: can_stack,
// count_bits/count_top of a finite recursive crystal, layer_same_B,
// physical uncertainty factors, pair_no_uncertainty, no_uncertainty,
// uniform_uncertainty with the common values common_C11 .. common_C23,
// all_centro, uniform_sequence with the check of the
// explicit sequence, the in-plane size profile, then the threshold intensity
// and the integration wedge.  The atom positions must already be scaled by
// two_pi (SCALE_ATOM_COORDS), since the threshold samples intensities.  ok
// is cleared on a failed check (each writes its own lines).
void OPTIMZ(bool& ok);

// Mean absolute value of fw over the existing transitions into shared; true
// when every existing transition carries that value within 1/1000.
bool EQUAL_FW(const korv::Array2<double>& fw, double& shared);

}  // namespace layerfault
