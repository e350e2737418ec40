// Fuzz target of the magnetic database loaders.  Input: one control byte,
// then a text or a binary cache.  Control byte even: the text loader on the
// text (after the 72 point-operator lines of the installed database when
// the byte is 2 mod 4, so that the group records are reached); odd: the
// binary loader on the bytes (after the installed cache's point operators
// when 3 mod 4).  A load may fail, but it must not crash, and a failed load
// must leave the database unloaded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "korv_magnetic_database.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Setup {
  fs::path dir;
  std::string text_head;    // the 72 point-operator lines of the installed text
  std::string binary_head;  // the point operators of the installed cache
  Setup() {
    dir = fs::temp_directory_path() / ("korv_magdb_fuzz_" + std::to_string(getpid()));
    fs::create_directories(dir / "Docs");
    const char* suite = std::getenv("PRAVELIN");
    const std::string text = suite ? slurp(fs::path(suite) / "Docs" / "magnetic_data.txt") : std::string();
    size_t p = 0;
    for (int i = 0; i < 72 && p != std::string::npos; ++i) {
      p = text.find('\n', p);
      if (p != std::string::npos) ++p;
    }
    if (p != std::string::npos) text_head = text.substr(0, p);
    fs::current_path(dir);
    if (!text.empty()) {
      korv::Load_Magnetic_Database_Text();
      if (korv::MagDatabase_Loaded) {
        korv::Save_Magnetic_Database_Binary();
        binary_head = slurp(dir / "magnetic_data.bin").substr(0, 72 * 58);
      }
    }
    setenv("PRAVELIN", dir.c_str(), 1);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Setup setup;
  if (size < 1 || size > 100000) return 0;
  const int mode = data[0] % 4;
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  if (mode % 2 == 0) {
    std::ofstream(setup.dir / "Docs" / "magnetic_data.txt", std::ios::binary)
        << (mode == 2 ? setup.text_head : std::string()) << body;
    korv::Load_Magnetic_Database_Text();
  } else {
    std::ofstream(setup.dir / "magnetic_data.bin", std::ios::binary)
        << (mode == 3 ? setup.binary_head : std::string()) << body;
    korv::Load_Magnetic_Database_Binary();
  }
  if (korv::MagDatabase_Error_Flag && korv::MagDatabase_Loaded) __builtin_trap();
  if (korv::MagDatabase_Error_Message.size() != 256) __builtin_trap();
  return 0;
}
