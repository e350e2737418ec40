// korv_instrm_data, numor records: allocation of numor lists and reset of
// single records.
#pragma once

#include <optional>

#include "korv_arrays.h"
#include "korv_instrm_data_records.h"

namespace korv {

// list = max(n, 0) records, each reset and sized npixels, nangles, nframes;
// frame_values (nangles, nframes) and counts (npixels, nframes) are
// allocated with zeros when nframes > 0 and their other size is > 0.
// Whatever the list held before is discarded.
void Allocate_Powder_Numors(int n, int npixels, int nangles, int nframes, Array1<Powder_Numor_Type>& list);
void Allocate_SXTAL_Numors(int n, int npixels, int nangles, int nframes, Array1<SXTAL_Numor_Type>& list);

// Resets one record; a size not given is 0.  The arrays are allocated only
// when nframes is given (and > 0) and their other size is given (and > 0).
void Init_Powder_Numor(Powder_Numor_Type& numor, std::optional<int> nangles = std::nullopt,
                       std::optional<int> npixels = std::nullopt, std::optional<int> nframes = std::nullopt);
void Init_SXTAL_Numor(SXTAL_Numor_Type& numor, std::optional<int> nangles = std::nullopt,
                      std::optional<int> npixels = std::nullopt, std::optional<int> nframes = std::nullopt);

}  // namespace korv
