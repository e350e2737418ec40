// Fuzz target of curvidex-2006's data files: every format of its table of
// data formats, read with the mode the table gives (the PANalytical and
// free formats also by their extensions), as Open_Data_Files does.  Input:
// a byte picking the format, a byte picking the extension, then the file.
// A refusal is fine; a crash, a conversion out of range, or a pattern said
// read with more points than its arrays are not.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "curvidex_loader_state.h"
#include "korv_arrays.h"
#include "korv_diffraction_patterns.h"

namespace {

const char* const extensions[] = {".dat", ".xy", ".xye", ".mdi", ".uxd", ".csv", ".udf", ".jcp", ".xrdml", ".cif",
                                  ".gsa", ".raw"};

void check(const korv::Diffraction_Pattern& p) {
  if (korv::DiffPatt_Error_Flag) return;
  if (p.npts < 0 || p.npts > p.x.size() || p.npts > p.y.size() || p.npts > p.sigma.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 200000) return 0;
  const int code = 1 + data[0] % curvidex::Data_Format_Count;
  const std::string name = std::string("fuzz") + extensions[data[1] % (sizeof extensions / sizeof *extensions)];
  {
    std::ofstream f(name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data + 2), static_cast<std::streamsize>(size - 2));
  }
  const std::string mode = curvidex::Data_Format_Name(code);
  if (code != curvidex::Format_ISIS) {
    korv::Diffraction_Pattern p;
    korv::Read_Pattern_File(name, p, mode);
    check(p);
  } else {
    korv::Array1<korv::Diffraction_Pattern> banks(7);
    int count = 7;
    korv::Read_Pattern_File_Multi(name, banks, count, mode);
    if (!korv::DiffPatt_Error_Flag && (count < 0 || count > 7)) __builtin_trap();
    for (int b = 1; !korv::DiffPatt_Error_Flag && b <= count; ++b) check(banks(b));
  }
  std::remove(name.c_str());
  return 0;
}
