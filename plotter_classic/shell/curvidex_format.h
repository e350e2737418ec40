// The plotter's formatted texts as gfortran writes them: numbers rounded to
// nearest from their exact binary value with an exact tie going to the even
// digit (F4.0 of 2.5 is "2.", F5.1 of 0.25 " 0.2"), where korv::io's
// default takes a tie away from zero.  Everything else as korv::io::fmt.
#pragma once

#include <string>
#include <string_view>

#include "korv_io_format.h"

namespace curvidex_classic {

// format with the RN mode put after its opening parenthesis.
inline std::string_view ties_to_even(std::string_view format) {
  thread_local std::string text;
  const size_t open = format.find('(');
  if (open == std::string_view::npos) return format;
  text.assign(format.substr(0, open + 1));
  text += "rn,";
  text.append(format.substr(open + 1));
  return text;
}

template <class... A>
std::string fmt(std::string_view format, const A&... a) {
  return korv::io::format_string(ties_to_even(format), {korv::io::FmtArg(a)...});
}

template <class... A>
int write_fmt(int unit, std::string_view format, const A&... a) {
  return korv::io::write_fmt(unit, ties_to_even(format), a...);
}

}  // namespace curvidex_classic
