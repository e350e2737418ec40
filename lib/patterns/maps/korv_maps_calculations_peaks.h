// korv_maps_calculations: peak search of a periodic density grid.
#pragma once

#include <optional>

#include "korv_arrays.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_maps_calculations_records.h"

namespace korv {

// Two peaks closer than this (cell length unit) are one.
inline constexpr float Density_Peak_Duplicate_Distance = 0.25f;

// Fractional position, each coordinate in [0, 1), of the maximum near grid
// point (i, j, k): a least-squares quadratic through ln Rho at the point and
// its 18 face and edge neighbours (values <= 0 taken as 1).  An offset of
// more than one grid step in any direction gives the grid point itself.
Vec3f Refine_Peak_Position(const Array3<float>& Rho, int i, int j, int k);

// Moves the peak (x, y, z, height) into the asymmetric unit of grp and
// appends it as column n + 1 of list unless a symmetry image of a listed peak
// (any lattice translation) lies within Density_Peak_Duplicate_Distance, or
// list has no free column.  Returns whether it was appended.
bool Add_Density_Peak(const Vec<float, 4>& peak, const Space_Group_Type& grp, const Cell_Type& cell, int& n,
                      Array2<float>& list);

// The NPeaks highest maxima of Rho (of |Rho| when AbsValues), strongest band
// of 1 % first, each refined, in the asymmetric unit and listed once:
// Peaks(1..3, n) position, Peaks(4, n) the grid value with its sign.  NPeaks
// in: the number wanted (at most the columns of Peaks); out: the number
// found.  An all-zero grid has no peaks.  Clears the error pair.
void Search_Density_Peaks(const Array3<float>& Rho, const Space_Group_Type& grp, const Cell_Type& cell, int& NPeaks,
                          Array2<float>& Peaks, std::optional<bool> AbsValues = std::nullopt);

}  // namespace korv
