// korv_maps_calculations, records and module state.
//
// A density grid Rho(nx, ny, nz) samples one unit cell: element (i, j, k)
// is the value at ((i-1)/nx, (j-1)/ny, (k-1)/nz); the planes at fractional
// coordinate 1 are not stored.  The grid is periodic: an index outside 1..n
// is brought back by adding or subtracting n.
#pragma once

#include <string>
#include <string_view>

namespace korv {

// Error pair of the module (message of 150 characters).  Process-global.
extern bool Maps_Error_Flag;
extern std::string Maps_Error_Message;
void Init_Err_Maps();
void set_maps_error(std::string_view text);

// i brought into 1..n by whole periods (n > 0).
inline int wrap_index(int i, int n) {
  int r = (i - 1) % n;
  if (r < 0) r += n;
  return r + 1;
}

// A fractional coordinate reduced into [0, 1).
inline float reduce_unit(float x) {
  float r = x - static_cast<float>(static_cast<long long>(x));
  if (r < 0.0f) r += 1.0f;
  if (r >= 1.0f) r -= 1.0f;
  return r;
}

}  // namespace korv
