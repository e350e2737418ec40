/*
 * Keeps the module-wide error flag and message, and computes grid statistics in one pass over the
 * stored values. The pair is cleared on entry, so afterwards it tells of the latest call; outputs
 * are assigned only after the extent check has passed.
 */
#include "korv_maps_calculations_grid.h"

#include <algorithm>
#include <cmath>

#include "korv_error_pair.h"
#include "korv_text.h"

namespace korv {

bool Maps_Error_Flag = false;
std::string Maps_Error_Message = blank_text(150);

void Init_Err_Maps() {
  Maps_Error_Flag = false;
  Maps_Error_Message = blank_text(150);
}

void set_maps_error(std::string_view text) {
  Maps_Error_Flag = true;
  Maps_Error_Message = fixed_text(text, 150);
}

void Get_Map_Statistics(const Array3<float>& Rho, float& MaxV, float& MinV, float& AveV, float& SigmaV) {
  Init_Err_Maps();
  if (Rho.extent(1) < 1 || Rho.extent(2) < 1 || Rho.extent(3) < 1) {
    set_maps_error("Some dimension on Rho is zero");
    return;
  }
  const size_t n = Rho.size();
  const float* v = Rho.data();
  // Seeding from the first value needs the extent check above.
  float mx = v[0];
  float mn = v[0];
  // Single-precision sums of a large grid lose the variance to rounding.
  double s1 = 0.0;
  double s2 = 0.0;
  for (size_t p = 0; p < n; ++p) {
    mx = std::max(mx, v[p]);
    mn = std::min(mn, v[p]);
    s1 += v[p];
    s2 += static_cast<double>(v[p]) * v[p];
  }
  MaxV = mx;
  MinV = mn;
  const double ave = s1 / static_cast<double>(n);
  // Mean square minus squared mean: values 1 and 3 give 5 - 4 = 1.
  const double var = s2 / static_cast<double>(n) - ave * ave;
  AveV = static_cast<float>(ave);
  SigmaV = var > 1.0e-4 ? static_cast<float>(std::sqrt(var)) : 0.0f;
}

}  // namespace korv
