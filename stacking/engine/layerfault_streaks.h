// layerfault streaks: the intensity along reciprocal-lattice rows (h, k),
// integrated step by step in l and broadened by the instrumental
// pseudo-Voigt profile.
#pragma once

#include "layerfault_engine_state.h"
#include "layerfault_integration.h"

namespace layerfault {

// Sizes the streak tables for n streaks (requests and starting points).
void SET_STREAK_COUNT(int n);

// Integrates every streak into spectrum and spec_2theta (the angle of the
// middle of each step).  A step past 2 theta = 180 degrees holds 0 at 180
// degrees; with electrons the step containing the origin holds 0.  ok false,
// with its lines, when a streak has l0 = l1 or an integration fails.
void INTEGRATE_STREAKS(Integrator integrator, bool& ok);

// broad_spectrum of every streak: its points convolved with the Thompson-Cox-Hastings
// pseudo-Voigt of the instrument, within the streak's own points.
void BROADEN_STREAKS();

// The whole streak calculation: AGLQ16 when adapt_quad is 1, else GLQ16;
// broad_spectrum = spectrum when unbroadened.
void CALC_STREAK(bool& ok);

}  // namespace layerfault
