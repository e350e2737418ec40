// korv_instrm_data, one frame of a single-crystal run laid out as an image
// of the current instrument's area detector.
#pragma once

#include <optional>

#include "korv_arrays.h"
#include "korv_instrm_data_records.h"

namespace korv {

// image(x, y), x = 1..H, y = 1..V (H, V the horiz_pxel and vert_pxel of
// Current_Instrm) from c(k) = counts(k, frame): orientation 1 or 2 row after
// row, c((y - 1) H + x); 3 as V-long columns with x reversed,
// c((H - x) V + y); 4 the layout of 1 turned by 180 degrees,
// c((V - y) H + H - x + 1); any other orientation leaves the image as it
// is.  With apply_efficiency true the image is multiplied by det_alphas
// element by element.  A frame beyond the columns of counts, a frame of
// fewer than H x V counts, an image smaller than H x V or efficiencies
// smaller than the image are errors that leave the image unchanged; the
// error state is not cleared on entry.
void Frame_To_Image(int frame, int orientation, const SXTAL_Numor_Type& numor, Array2<float>& image,
                    std::optional<bool> apply_efficiency = std::nullopt);

}  // namespace korv
