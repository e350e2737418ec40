// Compiled-in table of the Pearson VII normalisation ratio (written by
// tools/gen_pearson_ratio_table.py).
#pragma once

namespace refine {

inline constexpr int Pearson_Ratio_Entries = 52;  // m = 0.60, 0.62, ..., 1.62
inline constexpr float Pearson_Ratio_First_M = 0.60f;
inline constexpr float Pearson_Ratio_Step = 0.02f;

// R(m) = Gamma(m)/Gamma(m - 1/2) and dR/dm at the tabulated m (index 0 is m = 0.60).
extern const float Pearson_Ratio_Table[Pearson_Ratio_Entries];
extern const float Pearson_Ratio_Slope_Table[Pearson_Ratio_Entries];

}  // namespace refine
