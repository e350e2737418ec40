// The reciprocal point sets of Recipscope: the frame of a plane spanned by
// two reciprocal-lattice vectors, the nodes of one plane inside the sphere
// of radius 1/D_Min, the whole lattice and the job's reflections in space,
// and the points of the electron-diffraction planes.  No absences, Laue
// symmetry or Friedel pairing: every lattice point inside is made once.
#pragma once

#include <optional>

#include "korv_arrays.h"
#include "korv_crystal_metrics_records.h"
#include "recipscope_job.h"

namespace recipscope {

// R with R h = the Cartesian coordinates (1/angstrom) of h (hkl components)
// in the frame with u1 along x and u2 in the x-y plane, z completing a
// right-handed set; R^T R = G* of cell.  Sets Plane_View.symbol_unit to
// 0.7 |u1|.  d_min is not used.
void Get_Plane_Frame(const korv::Vec3f& u1, const korv::Vec3f& u2, float d_min, const korv::Cell_Type& cell,
                     korv::Mat3f& R);

// Plane_Nodes and Node_Coordinates for the plane of u1 and u2 in the metric
// of Job_Cells(1), loop order i (along u1) outer, j inner, origin left out.
void Gen_Plane_Nodes(const korv::Vec3f& u1, const korv::Vec3f& u2, float d_min);

// Plane_Nodes and Node_Coordinates for the whole lattice of Job_Cells(1)
// with d >= D_Min (h outermost), and the space points of Job_Reflections
// when the job has any.
void Gen_Space_Lattice();

// The space points of the selected planes, each tilted about x by its
// reference angle; points outside Box_Limits kept but not selected; with
// rotation every point turned after the box test.  Prints the point count.
void Gen_ED_Plane_Points(korv::Vec<ED_Plane_Type, max_ed_planes>& planes, int n, float d_min,
                         const std::optional<korv::Mat3f>& rotation = std::nullopt);

}  // namespace recipscope
