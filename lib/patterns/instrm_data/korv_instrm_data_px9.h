// korv_instrm_data, numor readers of the powder instrument PX9: one R, two A,
// one S, six F and one J block (the counts of every detector cell).
#pragma once

#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_instrm_data_records.h"

namespace korv {

// One header block of a PX9 numor with the names of its values.
struct Numor_Value_Group {
  int n = 0;
  Array1<std::string> names;  // 40 characters each
  Array1<float> values;       // the values of an F block
  Array1<int> int_values;     // the values of the J block
};

// Every header block of a PX9 numor: groups 1-4, 6, 7 from F1-F6, group 8
// from J1; groups 5 and 9 stay empty.
struct PX9_Numor_Type {
  int numor = 0;
  std::string header = std::string(14, ' ');
  std::string header_tail = std::string(20, ' ');
  std::string title = std::string(80, ' ');
  int n_info = 0;
  Array1<std::string> info_names;   // 40 characters each
  Array1<std::string> info_values;  // 80 characters each
  Vec<Numor_Value_Group, 9> groups{};
};

// The powder record of a PX9 numor: wavelength F1(4), monitor and time
// F5(51), F5(52), temperatures and first angle F6(2..5), the cells of J1 as
// one frame with a step of 160 degrees over the cells.  A J block without
// values leaves npixels and the step 0 and no counts.
void Read_Numor_PX9(std::string_view filename, Powder_Numor_Type& numor);

// Every header block with its names.  The entries of A2 are its TAB
// separated "name:value" pieces, one per 80 characters of text (rounded up).
void Read_Numor_PX9_Named(std::string_view filename, PX9_Numor_Type& numor);

}  // namespace korv
