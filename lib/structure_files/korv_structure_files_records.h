// korv_structure_files, records and module state: the error pair and the
// files held as lines (korv_structure_files_lines.h, in lib/foundations), and
// the job, value-range and point-list records of the keyword files.  The state is process-global and unguarded: call the
// module from one thread.
#pragma once

#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_structure_files_lines.h"

namespace korv {

// A range of one scattering variable.
struct Value_Range_Type {
  float low = 0.0f;
  float high = 0.0f;
};

// The job of a keyword file: title, patterns with their ranges in every
// scattering variable, phase names, command lines.
struct Job_Info_Type {
  std::string title;             // 120 characters once read
  int num_phases = 0;
  int num_patterns = 0;
  int num_cmd = 0;
  Array1<std::string> pattern_type;  // 16 characters
  Array1<std::string> phase_name;    // 128 characters
  Array1<std::string> cmd_line;      // 128 characters
  Array1<Value_Range_Type> range_stl, range_q, range_d, range_2theta, range_energy, range_tof;
  Array1<Value_Range_Type> lambda;   // low = lambda1, high = lambda2
  Array1<float> lambda_ratio, dtt1, dtt2;
};

// Labelled positions read from ATOM lines; the caller allocates the arrays.
struct Point_List_Type {
  int n_points = 0;
  Array1<std::string> point_label;  // 12 characters each
  Array1<int> point_tag;
  Array2<float> point_xyz;          // (3, n)
};

}  // namespace korv
