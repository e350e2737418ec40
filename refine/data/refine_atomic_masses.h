// Mass of the cell content of a phase and its suggested ATZ for the
// quantitative phase analysis.
#pragma once

#include <optional>

namespace refine {

// For phase p: the first-site factor fs = Multip Occ1/m1 (Occ of the first
// two atoms when they share one position), each atom's Mult and occupation
// multiplier n = Occ Multip/(m fs), the cell-content mass sum m n mu (g/mol)
// and ATZ = fs^2 mass.  With listing given, one line per atom goes to the
// listing.  A first site of zero occupation is reported there and counts as
// fs = 1.
void Write_Atomic_Masses(int p, float& mass, float& ATZ, std::optional<int> listing = std::nullopt);

}  // namespace refine
