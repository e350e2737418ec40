// korv_magnetic_symmetry, helpers shared by the module's sources (not for
// callers).
#pragma once

#include <string>

#include "korv_arrays.h"
#include "korv_crystallographic_symmetry_optext.h"
#include "korv_text.h"

namespace korv::magnetic_detail {

// mx,my,mz text of a moment rotation (no trailing blanks).
inline std::string moment_text(const Mat3i& m) {
  std::string t = blank_text(40);
  get_symsymbi(m, Vec3f{}, t);
  std::string r;
  for (char c : std::string(trimmed(t))) {
    if (c == 'x' || c == 'y' || c == 'z') r += 'm';
    r += c;
  }
  return r;
}

}  // namespace korv::magnetic_detail
