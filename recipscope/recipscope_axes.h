// Layer ranges of the job's reflections and the reciprocal axes of each
// job cell in the frame of its default plane (a* along x, b* in x-y).
#pragma once

#include "korv_arrays.h"

namespace recipscope {

// Row 1 the smallest, row 2 the largest h, k, l (column 4 stays 0).
extern korv::Mat<int, 2, 4> Layer_Range;
// The layer shown first for h, k, l (the fourth stays 0).
extern korv::Vec<int, 4> Current_Layer;
// Per cell: columns origin, a*, b*, c* (1/angstrom).
extern korv::Vec<korv::Mat<float, 3, 4>, 3> Cell_Axes;
extern korv::Vec<korv::Mat<float, 3, 4>, 3> Saved_Cell_Axes;
extern korv::Mat3f Plane_Frame_Inverse;

// Spans of h, k, l over Job_Reflections; the first layer of each is 0 when
// the index takes negative values, else its smallest value.
void Set_Layer_Ranges();

// Cell_Axes of cells 1..Num_Cells (at least the first), their copy, and the
// inverse frame of the first cell.
void Set_Reciprocal_Axes();

}  // namespace recipscope
