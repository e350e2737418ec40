// layerfault powder pattern: the unbroadened spectrum integrated streak by
// streak, the in-plane size spreading, the reflection list, the low-angle
// cut-off and the instrumental pseudo-Voigt broadening.
#pragma once

#include "layerfault_engine_state.h"
#include "layerfault_integration.h"

namespace layerfault {

// Appends (h, k, nint(l)) to the reflection list when l lies within 0.01 of
// that integer and the row does not list it yet.  False, with an error line,
// when the list is full.
bool ADD_BRAGG_REFLECTION(int h, int k, double l);

// Spreads the intensity x of the interval [l0, l1] of row (h, k) around
// spectrum point m (1..max_index) by the in-plane size profile of layers of
// finite width.
void SPREAD_FINITE_WIDTH(int h, int k, double l0, double l1, double x, int m, int max_index);

// The reflection list GETSPC sizes (80 reflections of 16 bytes per h, k
// row the range reaches) is bounded: a larger cell or range is refused.
inline constexpr double MAX_REFLECTION_BYTES = 500000000.0;

// Unbroadened powder spectrum into spectrum(1..n_points), with the
// reflection list.  integrator integrates a row along l (AGLQ16 is taken
// wherever the pattern has sharp spots).  False, with its lines, on failure,
// a reflection list above MAX_REFLECTION_BYTES included.
bool GETSPC(Integrator integrator);

// Cut-off 2theta (radians, above th2_min) of the falling flank at the origin:
// the 2theta offset of the last point before the spectrum first rises.
// Unchanged (with a line) when it never rises.  Always true.
bool FIND_CUTOFF(double& th2_low);

// Pseudo-Voigt broadening (Thompson-Cox-Hastings widths, P. Thompson,
// D. E. Cox and J. B. Hastings, J. Appl. Cryst. 20 (1987) 79) of spectrum
// into broad_spectrum; points below the cut-off take no part.  False, with its lines
// and broad_spectrum untouched, when the parameters are unusable.
bool PV(double& cut_off);

// Powder pattern: GETSPC with AGLQ16, the cut-off when trimming from
// 2theta = 0, then the broadening of `broadening`; broad_spectrum holds the pattern
// (the unbroadened spectrum when no broadening applies).  ok is the success
// of the spectrum.
void GOSPEC(bool& ok);

}  // namespace layerfault
