// Sum, difference and average of the plotted patterns into the calculated
// slot nb_patterns + 1 (shown while selection.calc_pattern is 1).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "curvidex_macros.h"
#include "curvidex_params.h"

namespace curvidex_classic {

// The order dialog of the difference: the two choice texts; returns 0 for
// Cancel, 1 for the first text, 2 for the second.
using Difference_Order_Dialog = std::function<int(const std::string& first, const std::string& second)>;

// Point-wise sum of the plotted patterns with as many points as the first
// one; a point whose X differs from the first pattern's by 0.005 or more is
// left out, and the number of such points is reported.  Sigmas add in
// quadrature.  Returns false (with a message) when nothing combines or the
// store has no room for the slot.
bool addition(curvidex_params& p, const Report_Sinks& out);

// First plotted minus second (or the other order, as the dialog says);
// points matched within a quarter of the local step, the unmatched ones
// dropped and counted.  mode "CMD...": no dialog.
bool soustraction(curvidex_params& p, std::string_view mode, const Report_Sinks& out,
                  const Difference_Order_Dialog& order = {});

// Mean of the plotted patterns with as many points as the first one; each
// point is divided by the number of patterns that took part at that point.
bool moyenne(curvidex_params& p, const Report_Sinks& out);

}  // namespace curvidex_classic
