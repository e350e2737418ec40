// korv_maps_calculations: isosurface mesh of a periodic density grid by
// marching cubes (W. E. Lorensen & H. E. Cline, Computer Graphics 21 (1987)
// 163) with vertices at the midpoints of the crossed cube edges.
//
// Cube corners 0..7 at local (x, y, z): 0 (0,0,0), 1 (1,0,0), 2 (1,1,0),
// 3 (0,1,0), 4 (0,0,1), 5 (1,0,1), 6 (1,1,1), 7 (0,1,1); corner n is bit n
// of the case number.  Edges 1..12: 0-1, 1-2, 3-2, 0-3, 4-5, 5-6, 7-6, 4-7,
// 0-4, 1-5, 3-7, 2-6 (each from its end at local coordinate 0).
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "korv_arrays.h"
#include "korv_maps_calculations_records.h"

namespace korv {

// Points of the mesh in all levels together, unless the caller's array holds
// fewer columns.
inline constexpr int Max_Points = 500000;

// One record of the case table: g groups of one type (1 triangle, 2 and 5
// quadrilateral, 3 and 6 triangle + quadrilateral, 4 two triangles +
// quadrilateral) on the edges listed, 0 past the last group.  Cases 0..127
// serve polygon mode, 128..255 triangle mode (triangles only).
struct Isosurface_Case_Type {
  int groups = 0;
  int type = 0;
  std::array<int, 12> edges{};
};

// Indexed by the case number 0..255.
extern std::array<Isosurface_Case_Type, 256> Isosurface_Case_Table;
void Init_Isosurface_Case_Table();

// Points of one group of type t (0 for t outside 1..6).
int Isosurface_Group_Points(int t);

// Case number of corner flags (corner n in flags(n + 1)); fold true maps a
// case below 128 to 255 - a, fold false a case of 128 or more.
int Get_Cube_Case(const Vec<int, 8>& flags, bool fold);
// flags(n + 1) = bit n of a.
Vec<int, 8> Cube_Case_Corners(int a);
// Local midpoint of an edge; (0, 0, 0) for a number outside 1..12.
Vec3f Edge_Mid_Point(int edge);
// Local point of an edge where the linear interpolant of the corner values
// c(1..8) (corner n in c(n + 1)) equals level; the midpoint when the two end
// values differ by 1e-5 or less.
Vec3f Edge_Point_Interpolated(int edge, float level, const Vec<float, 8>& c);

// Surfaces of Rho at levels(1..nlevels): points(1..3, p) fractional position,
// points(4, p) the group type; counts(l) the points of level l, levels one
// after the other.  mode "TR..."/"tr..." (after leading blanks): triangles
// only.  The cubes marched are those inside the box (x1, x2, y1, y2, z1, z2),
// its faces rounded to the nearest grid planes; it defaults to the cell, the cube size
// step to one grid step.  A group that does not fit the capacity
// (min(Max_Points, columns of points)) is dropped whole and the error pair
// set; the scan goes on.  Does not clear the error pair.
void Calculate_Isosurface_Mesh(const Array3<float>& Rho, const Vec3i& ngrid, int nlevels, const Array1<float>& levels,
                               std::string_view mode, Array1<int>& counts, Array2<float>& points,
                               const std::optional<Vec<float, 6>>& limits = std::nullopt,
                               const std::optional<Vec3i>& step = std::nullopt);

}  // namespace korv
