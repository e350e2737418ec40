/*
 * Holds the one job, the point sets and the plane-view state that other parts of the program
 * share, and brings them back to start values. Reset_Job goes through Set_Box_Limits and
 * Clear_ED_Planes, so limits and planes follow the same rules there as when those are called
 * alone. The vector helpers at the end work on 1-based arrays, and recip_length rests on
 * recip_scalar, so lengths and angles come from one metric.
 */
#include "recipscope_job.h"

#include <algorithm>
#include <cmath>

#include <cstdarg>
#include <cstdio>

#include "korv_io_units.h"
#include "korv_reflections_utilities_records.h"

namespace recipscope {

using namespace korv;

Job_Data Job;
Point_Sets Points;
Plane_View_Type Plane_View = Plane_View_Start();

Plane_View_Type Plane_View_Start() {
  auto rgb = [](int r, int g, int b) { return r + 256 * g + 65536 * b; };
  Plane_View_Type v;
  const int levels[20][3] = {{0, 255, 0},    {0, 0, 251},    {23, 23, 255},  {62, 62, 255},  {31, 131, 184},
                             {78, 176, 214}, {128, 128, 255}, {3, 222, 222},  {103, 254, 213}, {10, 245, 169},
                             {10, 245, 128}, {16, 248, 33},  {135, 222, 18}, {199, 247, 53}, {234, 234, 0},
                             {255, 255, 0},  {255, 62, 62},  {255, 60, 60},  {255, 0, 0},    {223, 0, 0}};
  // The table counts from 0 and the Vec from 1, hence i - 1. Red sits in the lowest byte: {255,
  // 255, 0} becomes 255 + 256 * 255 = 65535.
  for (int i = 1; i <= 20; ++i) v.intensity_colours(i) = rgb(levels[i - 1][0], levels[i - 1][1], levels[i - 1][2]);
  const int circles[10][3] = {{0, 0, 255},   {0, 128, 255}, {0, 255, 255}, {128, 255, 128}, {0, 255, 64},
                              {255, 128, 0}, {255, 0, 0},   {255, 255, 0}, {0, 0, 0},       {255, 255, 255}};
  for (int i = 1; i <= 10; ++i) v.circles(i).colour = rgb(circles[i - 1][0], circles[i - 1][1], circles[i - 1][2]);
  return v;
}

void Set_Box_Limits() {
  const float s = 1.0f / Job.D_Min;
  for (int i = 1; i <= 3; ++i) {
    Job.Box_Limits(i) = -s;
    Job.Box_Limits(i + 3) = s;
  }
}

void Reset_Job() {
  Job.Input_Error = false;
  Job.Job_Title.clear();
  Job.Laue_Class.clear();
  Job.Radiation.clear();
  Job.Job_Atoms = Atom_List_Type{};
  init_reflist(Job.Job_Reflections, 0);
  Job.Num_Cells = 0;
  Job.Num_Obs = 0;
  Job.Obs_Reflections.clear();
  Job.Angle_Sets.clear();
  Job.Diff_Geometry = -1;
  Job.D_Min = 1.0f;
  Job.D_Max = 50.0f;
  // Has to follow the assignment of D_Min, from which the limits are derived.
  Set_Box_Limits();
  Clear_ED_Planes();
  Job.Angles_Read = false;
  Points = Point_Sets{};
}

void Clear_ED_Planes() {
  Job.ED_Planes_Read = false;
  Job.Num_ED_Planes = 0;
  Job.ED_Planes = {};
  Job.ED_Plane_Zone_Axes = {};
  Job.ED_Plane_Text = {};
}

std::string* Console_Copy = nullptr;

void Console_Line(const char* format, ...) {
  char buf[512];
  va_list args;
  va_start(args, format);
  // Text beyond 511 characters is cut here, and the copy in Console_Copy receives the same cut
  // line.
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  io::write_line(6, buf);
  if (Console_Copy) Console_Copy->append(buf).append("\n");
}

Vec3f mat_vec(const Mat3f& m, const Vec3f& v) {
  Vec3f r;
  for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
  return r;
}

Mat3f mat_mul(const Mat3f& a, const Mat3f& b) {
  Mat3f r;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r(i, j) = a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
  return r;
}

Mat3f transposed(const Mat3f& m) {
  Mat3f r;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r(i, j) = m(j, i);
  return r;
}

float recip_scalar(const Vec3f& h, const Vec3f& k, const Cell_Type& cell) {
  // Summed in double, so that terms of opposite sign in an oblique cell lose less before the
  // result is rounded to float.
  double s = 0.0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) s += double(h(i)) * cell.GR(i, j) * k(j);
  return static_cast<float>(s);
}

float recip_length(const Vec3f& h, const Cell_Type& cell) {
  // Rounding can leave the product of a tiny vector just below zero; the floor keeps the root from
  // becoming NaN.
  return std::sqrt(std::max(0.0f, recip_scalar(h, h, cell)));
}

}  // namespace recipscope
