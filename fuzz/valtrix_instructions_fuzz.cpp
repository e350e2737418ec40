// Fuzz target of valtrix's instructions: the lines of a keyword structure
// file scanned, then the whole program on the file when the map it asks for
// is small.  Input: the .klf file (seeds: the bundled examples).  valtrix may
// refuse the file; it must not crash, size a grid from an unchecked number
// or convert a real it cannot hold.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "valtrix_instructions.h"
#include "valtrix_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 20000) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  size_t at = 0;
  while (lines.size() < 600) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  const valtrix::Valtrix_Instructions v = valtrix::Scan_Instructions(lines);
  if ((v.bv_map || v.bvel) && static_cast<long>(v.nx) * v.ny * v.nz > 24L * 24 * 24) return 0;
  if (v.percolation || v.distributions) return 0;
  {
    std::ofstream f("fuzz.klf", std::ios::binary);
    f << text;
  }
  constexpr int console = 72;
  korv::io::open_unit_memory(console);
  std::istringstream none;
  valtrix::Run_Valtrix({"fuzz.klf"}, none, console);
  korv::io::close_unit(console);
  return 0;
}
