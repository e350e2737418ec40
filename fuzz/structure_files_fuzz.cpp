// Fuzz target of the structure-file readers.  Input: one control byte, then
// the text of a file.  The control byte picks the reader (CIF, SHELX,
// keyword file, CIF block locator); the text is split into lines as
// Load_File_Lines keeps them (every line padded to the longest, at least 256
// characters).  A reader may fail, but it must not crash, write past an array
// or leave the error message at a length other than 150.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "korv_structure_files.h"
#include "korv_text.h"

namespace {

korv::Array1<std::string> split_lines(std::string_view text, int& nlines) {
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
  size_t width = korv::file_lines_min_length;
  for (const auto& s : v) width = std::max(width, s.size());
  nlines = static_cast<int>(v.size());
  korv::Array1<std::string> lines(nlines);
  for (int i = 1; i <= nlines; ++i) lines(i) = korv::fixed_text(v[static_cast<size_t>(i - 1)], width);
  return lines;
}

void check_state() {
  if (korv::StructFiles_Error_Message.size() != 150) __builtin_trap();
}

void check_atoms(const korv::Atom_List_Type& atoms) {
  if (atoms.natoms < 0 || atoms.natoms > atoms.atom.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 20000) return 0;
  const int mode = data[0] % 4;
  int nlines = 0;
  const korv::Array1<std::string> lines =
      split_lines(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), nlines);
  korv::Cell_Type cell;
  korv::Space_Group_Type spg;
  korv::Atom_List_Type atoms;
  switch (mode) {
    case 0:
      korv::Read_CIF_Structure(lines, nlines, cell, spg, atoms);
      check_atoms(atoms);
      break;
    case 1:
      korv::Read_Shelx_File(lines, nlines, cell, spg, atoms);
      check_atoms(atoms);
      break;
    case 2: {
      korv::Job_Info_Type job;
      korv::Read_KLF_Structure(lines, nlines, cell, spg, atoms, std::nullopt, std::nullopt, &job);
      check_atoms(atoms);
      break;
    }
    default: {
      int nblocks = 0;
      korv::Array1<std::string> names(8);
      korv::Array2<int> ranges(2, 8);
      korv::Locate_CIF_Blocks(lines, nlines, nblocks, names, ranges);
      if (nblocks < 0 || nblocks > 8) __builtin_trap();
      break;
    }
  }
  check_state();
  return 0;
}
