// korv_instrm_data, powder numor readers of the instruments PX3, PX5, PX7
// and LQ.  Each reads one numor file (path, trailing blanks ignored) into a
// powder record, clears InstrmData_Error_Flag on entry and reports failure
// through the module's error pair; with Numor_Header_Only set it stops
// before the bulk counts.  Header values at positions past the end of their
// block read 0; sizes taken from a header are checked against the file
// before anything is allocated from them.
#pragma once

#include <string_view>

#include "korv_instrm_data_records.h"

namespace korv {

// PX3: blocks R, A, A, S, F, I, I.  Frame k of I2 holds monitor, time (ms),
// nangles angles (millidegrees) and npixels cells; frame_values has
// nangles + 2 rows (time in s, monitor, angles in degrees).
void Read_Numor_PX3(std::string_view filename, Powder_Numor_Type& numor);

// PX5 in its three layouts (block counts 1,2,1,2,2 / 1,2,1,1,2 / 1,2,1,2,1);
// the step is 0.2 degrees below run 102577 and 0.1 from it on.
void Read_Numor_PX5(std::string_view filename, Powder_Numor_Type& numor);

// PX7: frame k in F block k + 1 (time, monitor, counts, angles) and I block
// k + 1 (cells); monitor is the mean over the frames.
void Read_Numor_PX7(std::string_view filename, Powder_Numor_Type& numor);

// LQ: nine detector groups of 64 cells, group g in I block g; frame_values
// is 12 x 9 (column 1: time, monitor, F1(11) and the nine group values).
void Read_Numor_LQ(std::string_view filename, Powder_Numor_Type& numor);

}  // namespace korv
