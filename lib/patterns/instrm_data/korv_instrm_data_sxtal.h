// korv_instrm_data, numor readers of the single-crystal instruments with an
// area detector: SC, SCL and SCM (header blocks R, A, A, I, F, then frame k
// in F block k + 1 and I block k + 1), and M3P (header before the first S
// line, frames of equal line counts read one at a time).
#pragma once

#include <string_view>

#include "korv_arrays.h"
#include "korv_instrm_data_records.h"

namespace korv {

// Each clears InstrmData_Error_Flag on entry, resets the record and reports
// failure through the module's error pair; with Numor_Header_Only set no
// frame array is allocated.  frame_values has nangles + 3 rows (time in s,
// monitor, total counts, angles in degrees); values of a frame beyond its
// rows are dropped.  SC and SCL mark a run whose frames carry six or more
// values as a "q-scan"; SCL and SCM refuse point-detector runs (I1(2) /= 2).
void Read_Numor_SC(std::string_view filename, SXTAL_Numor_Type& numor);
void Read_Numor_SCL(std::string_view filename, SXTAL_Numor_Type& numor);
void Read_Numor_SCM(std::string_view filename, SXTAL_Numor_Type& numor);

// Reads the header once per file (the record's filename says which file it
// holds) and then the frames in frames (all when null) that lie within
// 1..nframes, in their order, duplicates included; selected_frames lists
// them and column i of the arrays holds frame selected_frames(i).  The
// reader keeps one file open at a time and reaches frames by their byte
// offsets; a failed header leaves filename blank, so the next call reads
// it again.
void Read_Numor_M3P(std::string_view filename, SXTAL_Numor_Type& numor, const Array1<int>* frames = nullptr);

// Closes the file the M3P reader keeps open (nothing when none is).
void Close_Numor_M3P();

}  // namespace korv
