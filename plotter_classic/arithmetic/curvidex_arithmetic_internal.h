// Helpers shared by the sources of the arithmetic commands.
#pragma once

#include <string>

#include "curvidex_params.h"
#include "curvidex_format.h"
#include "korv_io_format.h"

namespace curvidex_classic {

// Fw.d of v ("*" filled when too wide); Fw.0 ends in the decimal point.
inline std::string fixed_field(float v, int w, int d) {
  return curvidex_classic::fmt("(f" + std::to_string(w) + "." + std::to_string(d) + ")", v);
}

// The file name of pattern k without its trailing blanks.
inline std::string pattern_name(const curvidex_params& p, int k) {
  const std::string& s = p.store.data_file_features(k).short_name;
  const size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// The full path of pattern k without its trailing blanks.
inline std::string trimmed_path(const curvidex_params& p, int k) {
  const std::string& s = p.store.data_file_features(k).full_path;
  const size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

}  // namespace curvidex_classic
