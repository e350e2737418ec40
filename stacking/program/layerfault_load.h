// layerfault model to engine: the copy of the stacking model into the
// engine's working state, and the refined values written into it.
#pragma once

#include "korv_arrays.h"
#include "layerfault_model.h"

namespace layerfault {

// Copies the model into the engine (64-bit working copies, coordinates as
// fractions; SCALE_ATOM_COORDS multiplies them by 2 pi later).  Values
// applied since an earlier load are discarded.
void LOAD_ENGINE_MODEL();

// Writes values(L), the new value of refined item L (L = 1..n_refined), into
// the engine copy, or the model field, of the slot the item stands for.
void APPLY_REFINED_VALUES(const korv::Array1<float>& values);

}  // namespace layerfault
