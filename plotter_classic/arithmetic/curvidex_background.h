// Background points turned into a background curve over the current
// pattern (linear or cubic-spline interpolation) and subtracted from it.
#pragma once

#include <string>

#include "curvidex_macros.h"
#include "curvidex_params.h"

namespace curvidex_classic {

// Sorts the background points by X (points of equal X in the order given)
// and, with merge_equal_x, merges points of equal X into their mean;
// returns the count left.
int prepare_background_points(curvidex_params& p, bool merge_equal_x);

// The curve at every X of the current pattern into slot nb_patterns (kind
// 1 linear, 2 spline), the points used up.  False with fewer than two
// points (spline) or none (linear).
bool interpolate_background_points(curvidex_params& p, int kind, const Report_Sinks& out = {});

// Current pattern minus slot nb_patterns into the calculated slot, with
// sigma^2 + background as the variance where the pattern has sigmas.
// False when the store has no room for the slot.
bool data_moins_background(curvidex_params& p, const Report_Sinks& out = {});

}  // namespace curvidex_classic

namespace curvidex_classic {

// The crystalline fraction of pattern 1: 1 - (sum of the background under
// its points) / (sum of their Y) over the points strictly between two
// background points (sorted by X first, points of equal X kept apart).
// False (rate 0) when no point lies there.  text: the result line, the
// rate in F6.2.
bool crystallinity_rate(curvidex_params& p, float& rate, std::string& text);

}  // namespace curvidex_classic
