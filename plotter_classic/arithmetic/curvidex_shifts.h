// Shifts and offsets of plotted patterns, the 2theta zero correction and the
// layout of a refinement profile plot (observed, calculated, difference and
// reflection ticks in patterns 1 to 4).
#pragma once

#include <string_view>

#include "curvidex_params.h"

namespace curvidex_classic {

// Moves plotted pattern k (k >= 2) by (k - 1) shift along axis "X" or "Y";
// the weight counts every pattern, plotted or not.  Another axis: nothing.
void shift_calc(curvidex_params& p, std::string_view axis, float shift);

// Moves pattern k by offset along "X" or "Y", plotted or not.
void offset_calc(curvidex_params& p, std::string_view axis, float offset, int k);

// z1 + z2 cos(theta) + z3 sin(2 theta) of the three zero-shift values.
void decalage_angulaire(const curvidex_params& p, float two_theta, float& correction);

// The difference curve (pattern 3) below the profiles and the reflection
// ticks (pattern 4) below them by phase, from the Y range of patterns 1 and
// 2 inside the plot X range.  Without a point inside the range nothing moves.
void position_y3y4(curvidex_params& p);

// Sets excluded to 1 when X(i, k) lies in an excluded region (bounds
// included), to 0 otherwise; untouched with no excluded regions.
void test_zone_exclue(const curvidex_params& p, int i, int k, int& excluded);

}  // namespace curvidex_classic
