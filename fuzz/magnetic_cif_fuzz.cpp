// Fuzz target of the magnetic CIF reader.  Input: the text of a file, written
// to a file of this process and read with Read_Magnetic_CIF.  The read may
// fail, but it must not crash, write past an array, leave the error message
// at a length other than 150 or hold more operators than its bound.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "korv_magnetic_symmetry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 20000) return 0;
  static const std::string name = "/tmp/korv_mcif_fuzz_" + std::to_string(getpid()) + ".mcif";
  if (FILE* f = std::fopen(name.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  korv::Cell_Type cell;
  korv::Magnetic_Space_Group_Type group;
  korv::Magnetic_Atom_List_Type atoms;
  korv::Read_Magnetic_CIF(name, cell, group, atoms);
  if (korv::MagSymmetry_Error_Message.size() != 150) __builtin_trap();
  if (group.multiplicity > korv::Mcif_Max_Operators) __builtin_trap();
  if (atoms.natoms < 0 || atoms.natoms > atoms.atom.size()) __builtin_trap();
  return 0;
}
