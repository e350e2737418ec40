// Fuzz target of the structure-file readers.  Input: one control byte, then
// the text of a file.  The control byte picks the reader (CIF structure,
// SHELX, keyword file, CIF block locator, control-file phases, the CIF item
// readers); the text is split into lines as
// Load_File_Lines keeps them (each line at its own length).  A reader may fail, but it must not crash, write past an array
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
  nlines = static_cast<int>(v.size());
  korv::Array1<std::string> lines(nlines);
  for (int i = 1; i <= nlines; ++i) lines(i) = std::move(v[static_cast<size_t>(i - 1)]);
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
  const int mode = data[0] % 6;
  int nlines = 0;
  const korv::Array1<std::string> lines =
      split_lines(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), nlines);
  korv::Cell_Type cell;
  korv::Space_Group_Type spg;
  korv::Atom_List_Type atoms;
  switch (mode) {
    case 0:
      korv::Init_Err_Structure_Files();  // the reader leaves the pair to its caller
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
    case 4:
      korv::Read_PCR_Phases(lines, nlines, cell, spg, atoms, std::nullopt, 1 + data[0] / 6 % 3);
      check_atoms(atoms);
      break;
    case 5: {
      // The item readers on the whole text, each from the first line, with
      // small caller arrays so that their capacity checks are exercised.
      int n_ini = 1, n_end = nlines;
      korv::Vec<float, 6> c{}, sc{};
      korv::Read_CIF_Cell(lines, n_ini, n_end, c, &sc);
      n_ini = 1;
      int nelem = 0;
      korv::Array1<std::string> elem(3, korv::blank_text(4));
      korv::Array1<float> counts(2);
      korv::Read_CIF_Chemical_Formula(lines, n_ini, n_end, nelem, elem, &counts);
      if (nelem < 0 || nelem > 3) __builtin_trap();
      n_ini = 1;
      std::string text = korv::blank_text(40);
      korv::Read_CIF_Hall_Symbol(lines, n_ini, n_end, text);
      n_ini = 1;
      korv::Read_CIF_HM_Symbol(lines, n_ini, n_end, text);
      n_ini = 1;
      korv::Read_CIF_Title(lines, n_ini, n_end, text);
      n_ini = 1;
      int nop = 0;
      korv::Array1<std::string> ops(data[0] / 6 % 4, korv::blank_text(50));
      korv::Read_CIF_Symmetry_Operators(lines, n_ini, n_end, nop, ops);
      if (nop < 0 || nop > ops.size()) __builtin_trap();
      n_ini = 1;
      int natoms = 0;
      korv::Read_CIF_Atoms(lines, n_ini, n_end, natoms, atoms);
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
