// Fuzz target of the classic curvidex's data readers: the reading
// dispatcher lecture_fichier with every format code that has a reader
// (free format, the INSTRM layouts, GSAS, PANalytical, CPI, Rigaku, the
// multi-detector and laboratory files, XRDML), on a small store.  Input: a
// byte picking the code, a byte picking the extension, then the file.  A
// refusal in a box is fine; a crash or a conversion out of range is not.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "curvidex_readers.h"
#include "curvidex_settings.h"
#include "curvidex_store.h"

namespace {

using namespace curvidex_classic;

std::vector<int> reader_codes() {
  std::vector<int> codes;
  for (int c = 1; c <= 60; ++c)
    if (format_has_reader(c)) codes.push_back(c);
  return codes;
}

const char* const extensions[] = {".dat", ".xy", ".csv", ".udf", ".jcp", ".xrdml", ".txt", ".asc", ".cpi", ".gsa",
                                  ".plv", ".uxd", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<int> codes = reader_codes();
  if (size < 2 || size > 100000) return 0;
  const int code = codes[data[0] % codes.size()];
  const std::string name = std::string("fuzz") + extensions[data[1] % (sizeof extensions / sizeof *extensions)];
  {
    std::ofstream f(name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data + 2), static_cast<std::streamsize>(size - 2));
  }
  curvidex_params p;
  Plot_Settings_Type s;
  p.dims = Store_Dimensions{6, 400, 10};
  if (!allocate_arrays(p).empty() || !allocate_tmp_arrays(p).empty()) return 0;
  init_param(p, [](const char*) { return std::string(); });
  read_settings_lines({}, true, s, p);
  s.sigma_arrays = true;
  p.store.sigY = Array2<float>(400, 6, 0.0f);
  Reader_Callbacks cb;
  cb.out.box = [](const std::string&, const std::string&) {};
  cb.out.log = [](const std::string&) {};
  cb.two_theta_tof = [](bool& tof) {
    tof = false;
    return true;
  };
  cb.counts_per_second = [](bool& cps, const std::string&) {
    cps = false;
    return true;
  };
  cb.select_files = [](curvidex_params&, int) {};
  cb.choose_scan = [](const std::vector<std::string>&, int&) { return false; };
  cb.reading_box = [](const std::string&) {};
  cb.redraw = [] {};
  cb.walk_window = [](bool) {};
  cb.text_window = [](const std::string&, const std::vector<std::string>&) {};
  p.readers.data_file_name = name;
  p.readers.data_file_format = code;
  lecture_fichier(p, s, cb);
  std::remove(name.c_str());
  return 0;
}
