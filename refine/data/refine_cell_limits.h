// Limits on direct-cell parameters turned into limits on the coefficients
// A .. F of 1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk.
#pragma once

namespace refine {

// For every used pattern and phase whose cell slots (6 .. 11) carry a limited
// parameter: the lower and upper direct cells (the current cell with the
// limited components set to their limits) give the new limits of each such
// parameter from their reciprocal metrics, the smaller value as the lower
// limit; the direct-cell pairs go to the phase's Cell_Limits.  A parameter
// shared by several patterns or phases is converted once, where it is met
// first; one that is a length slot as well as an angle slot (A = B = F of a
// hexagonal cell) limits the length only.  flag: -1 when a limit belongs to
// a cell slot, else 0.
void Convert_Cell_Limits(int& flag);

}  // namespace refine
