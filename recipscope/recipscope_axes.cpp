/*
 * Fills the shared layer and axis tables from the job: one function scans the reflection list for
 * index ranges, the other builds a plane frame for each cell in use. Neither needs the other to
 * have run.
 */
#include "recipscope_axes.h"

#include <algorithm>

#include "korv_math_3d_vectors.h"
#include "recipscope_job.h"
#include "recipscope_sets.h"

namespace recipscope {

using namespace korv;

Mat<int, 2, 4> Layer_Range{};
Vec<int, 4> Current_Layer{};
Vec<Mat<float, 3, 4>, 3> Cell_Axes{};
Vec<Mat<float, 3, 4>, 3> Saved_Cell_Axes{};
Mat3f Plane_Frame_Inverse{};

void Set_Layer_Ranges() {
  Layer_Range = Mat<int, 2, 4>{};
  Current_Layer = Vec<int, 4>{};
  const Reflection_List_Type& list = Job.Job_Reflections;
  if (list.nref <= 0) return;
  // Seeding with the first reflection rather than with 0 keeps a span such as 2..7 from becoming
  // 0..7.
  for (int k = 1; k <= 3; ++k) Layer_Range(1, k) = Layer_Range(2, k) = list.Ref(1).h(k);
  for (int i = 2; i <= list.nref; ++i)
    for (int k = 1; k <= 3; ++k) {
      Layer_Range(1, k) = std::min(Layer_Range(1, k), list.Ref(i).h(k));
      Layer_Range(2, k) = std::max(Layer_Range(2, k), list.Ref(i).h(k));
    }
  for (int k = 1; k <= 3; ++k) Current_Layer(k) = Layer_Range(1, k) >= 0 ? Layer_Range(1, k) : 0;
}

void Set_Reciprocal_Axes() {
  const int cells = std::clamp(Job.Num_Cells, 1, 3);
  const float keep_unit = Plane_View.symbol_unit;
  for (int r = 1; r <= cells; ++r) {
    Mat3f Q;
    Get_Plane_Frame(Vec3f{{1, 0, 0}}, Vec3f{{0, 1, 0}}, Job.D_Min, Job.Job_Cells(r), Q);
    Mat<float, 3, 4>& axes = Cell_Axes(r);
    axes = Mat<float, 3, 4>{};
    // Frame column c goes to axes column c + 1, since column 1 is the origin and stays zero.
    for (int c = 1; c <= 3; ++c)
      for (int k = 1; k <= 3; ++k) axes(k, c + 1) = Q(k, c);
    if (r == 1) Plane_Frame_Inverse = invert_sp(Q);
  }
  // The plane view's symbol size belongs to its own plane, not to these frames.
  Plane_View.symbol_unit = keep_unit;
  Saved_Cell_Axes = Cell_Axes;
}

}  // namespace recipscope
