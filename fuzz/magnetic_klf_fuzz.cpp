// Fuzz target of the magnetic block of the keyword file
// (Read_Magnetic_Structure_KLF).  Input: the text of the lines, split at
// line ends as Load_File_Lines keeps them.  The read may fail, but it must
// not crash or write past an array.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "korv_magnetic_symmetry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 20000) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> v;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    v.push_back(std::move(line));
    start = end + 1;
  }
  korv::File_Lines_Type lines;
  lines.nlines = static_cast<int>(v.size());
  lines.line = korv::Array1<std::string>(lines.nlines);
  for (int i = 1; i <= lines.nlines; ++i) lines.line(i) = std::move(v[static_cast<size_t>(i - 1)]);
  korv::Cell_Type cell;
  korv::set_crystal_cell(korv::Vec3f{{5.0f, 6.0f, 7.0f}}, korv::Vec3f{{90.0f, 100.0f, 90.0f}}, cell);
  int first = 0, last = 0;
  korv::Magnetic_Symmetry_Type model;
  korv::Magnetic_Atom_List_Type atoms;
  korv::Shubnikov_Group_Type shubnikov;
  korv::Magnetic_Domain_Type domains;
  korv::Read_Magnetic_Structure_KLF(lines, first, last, model, atoms, &shubnikov, &domains, &cell);
  if (korv::MagSymmetry_Error_Message.size() != 150) __builtin_trap();
  if (atoms.natoms < 0 || atoms.natoms > atoms.atom.size()) __builtin_trap();
  return 0;
}
