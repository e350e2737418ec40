// Fuzz target of symmodes' keyword input (.smb): the lines handed to
// Read_Input_Keywords, which computes the representations at KVEC and
// splits the ATOM sites.  It may refuse a line, but it must not crash, loop
// or write past its tables.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "symmodes_input.h"
#include "symmodes_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 20000) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  size_t at = 0;
  while (at <= text.size() && lines.size() < 400) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  constexpr int lun = 71;
  korv::io::open_unit_memory(lun);
  symmodes::Reset_Tables();
  std::string message;
  symmodes::Read_Input_Keywords(lines, lun, message, "fuzz.smb");
  korv::io::close_unit(lun);
  return 0;
}
