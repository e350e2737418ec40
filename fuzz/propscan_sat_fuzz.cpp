// Fuzz target of propscan's input (.sat): Read_Sat_Lines and the input echo,
// then the search itself when the grid of k points and the observations are
// small enough for a fuzzing run.  A refusal is fine; a crash, a loop or a
// conversion out of range is not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "propscan_search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 20000) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  size_t at = 0;
  while (lines.size() < 400) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  propscan::Sat_Settings s;
  std::string message;
  if (!propscan::Read_Sat_Lines(lines, s, message)) return 0;
  propscan::Sat_Echo(s);
  const long grid = static_cast<long>(s.divisions(1) + 1) * (s.divisions(2) + 1) * (s.divisions(3) + 1);
  if (grid <= 4096 && s.value.size() <= 12) {
    const propscan::Line_Sink none = [](const std::string&) {};
    propscan::Search_Propagation_Vector(s, none, none);
  }
  return 0;
}
