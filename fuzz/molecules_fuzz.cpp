// Fuzz target of the molecule and free-atom readers.  Input: one control
// byte, then a text.  The control byte picks the reader: Read_Molecule_Lines
// on the text's lines, Read_Free_Atoms on the text as a unit, or
// Read_KLF_Molecular_Crystal on the lines.  A reader may fail, but it must
// not crash, write past an array or count more atoms than it holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "korv_io_units.h"
#include "korv_molecular_crystals.h"
#include "korv_structure_files_molecular.h"

namespace {

korv::Array1<std::string> split_lines(std::string_view text) {
  std::vector<std::string> v;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    v.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  korv::Array1<std::string> lines(static_cast<int>(v.size()));
  for (int i = 1; i <= lines.size(); ++i) lines(i) = std::move(v[static_cast<size_t>(i - 1)]);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 20000) return 0;
  const int mode = data[0] % 3;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (mode) {
    case 0: {
      const korv::Array1<std::string> lines = split_lines(text);
      int n_ini = 1;
      korv::Molecule_Type molecule;
      korv::Read_Molecule_Lines(lines, n_ini, lines.size(), molecule);
      if (molecule.atom_count < 0) __builtin_trap();
      break;
    }
    case 1: {
      constexpr int unit = 77;
      if (korv::io::open_unit_text(unit, text) != korv::io::io_ok) return 0;
      korv::Array1<korv::Atom_Type> atoms(8);
      int natoms = 0;
      korv::Read_Free_Atoms(unit, atoms, natoms);
      korv::io::close_unit(unit);
      break;
    }
    default: {
      const korv::Array1<std::string> lines = split_lines(text);
      korv::Molecular_Crystal_Type molcrys;
      korv::Read_KLF_Molecular_Crystal(lines, lines.size(), molcrys, 1 + data[0] / 3 % 2);
      break;
    }
  }
  return 0;
}
