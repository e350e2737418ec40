// Fuzz target of layerfault's input reader (.flts): the file read whole, its
// sections, the refinement codes numbered and the refined lists built.  The
// reader may refuse the file with its line, but it must not crash, size
// tables from unchecked numbers or convert a real it cannot hold.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "layerfault_model.h"
#include "layerfault_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 50000) return 0;
  {
    std::ofstream f("fuzz.flts", std::ios::binary);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  layerfault::reset_program_state();
  bool ok = true;
  layerfault::read_flts_file("fuzz.flts", ok);
  return 0;
}
