// Fuzz target of the keyword parser's instruction readers.  Input: lines of
// text.  They are read as refinement instructions of a small atom list in
// P 4/m m m (restraint lists sized from the same lines), then as gfix/gvary
// lines of a non-atomic list with a crystal description, and the listings
// and write-back run on the result.  Checked: every code stays within the
// table and the error message keeps its length.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"
#include "korv_refinement_codes.h"
#include "korv_text.h"

namespace {

constexpr int kUnit = 79;

const korv::Space_Group_Type& group() {
  static korv::Space_Group_Type g = [] {
    korv::Space_Group_Type s;
    korv::Set_SpaceGroup("P 4/m m m", s);
    return s;
  }();
  return g;
}

void check_code(int c) {
  if (c < 0 || c > korv::Num_Refinable) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size() && lines.size() < 64) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  korv::File_Lines_Type f;
  f.nlines = static_cast<int>(lines.size());
  f.line.resize(f.nlines);
  for (int i = 1; i <= f.nlines; ++i) f.line(i) = korv::fixed_text(lines[static_cast<size_t>(i - 1)], 256);

  korv::Num_Refinable = 0;
  korv::Relation_Count = 0;
  korv::Init_Refinable_Vectors(8);
  korv::Unshare_All_Refinable_Table();
  korv::Atom_List_Type atoms;
  atoms.natoms = 4;
  atoms.atom.resize(4);
  const char* labels[] = {"Fe1", "O1", "O2", "C_1"};
  const korv::Vec3f xs[] = {{{0.2f, 0.2f, 0.0f}}, {{0.11f, 0.23f, 0.37f}}, {{0, 0, 0}}, {{0.5f, 0.3f, 0.5f}}};
  for (int i = 1; i <= 4; ++i) {
    atoms.atom(i).label = korv::fixed_text(labels[i - 1], 20);
    atoms.atom(i).x = xs[i - 1];
    atoms.atom(i).occ = 1.0f;
  }
  korv::NonAtomic_Parameter_List_Type list;
  list.num_params = 8;
  list.params.resize(8);
  const char* names[] = {"Scalef_01", "Cell-a_01", "Cell-b_01", "Cell-c_01",
                         "Cell-alpha_01", "Cell-beta_01", "Cell-gamma_01", "bkg1"};
  for (int i = 1; i <= 8; ++i) list.params(i).name = korv::fixed_text(names[i - 1], 20);
  korv::Share_Refinable_Table(atoms);
  korv::Share_Refinable_Table(list);

  korv::Allocate_Restraints_From_Lines(f);
  korv::Read_Refinement_Instructions(f, 1, f.nlines, atoms, group());
  const char* crystal = size % 3 == 0 ? "Trigonal R" : (size % 3 == 1 ? "Monoclinic b" : "Cubic");
  korv::Read_NonAtomic_Instructions(f, 1, f.nlines, list, crystal, size % 2 ? std::optional<int>(1) : std::nullopt);
  if (korv::Parser_Error_Message.size() != 150) __builtin_trap();
  for (int i = 1; i <= 4; ++i) {
    const korv::Atom_Type& a = atoms.atom(i);
    for (int j = 1; j <= 3; ++j) check_code(a.x_code(j));
    for (int j = 1; j <= 6; ++j) check_code(a.u_code(j));
    check_code(a.occ_code);
    check_code(a.biso_code);
  }
  for (int i = 1; i <= 8; ++i) check_code(list.params(i).code);

  korv::io::open_unit_memory(kUnit);
  korv::Write_Atom_Refinable_Codes(atoms, group(), kUnit);
  korv::Write_Restraints_Cost(atoms, kUnit);
  korv::Write_NonAtomic_Refinable_Codes(list, kUnit);
  korv::Write_Refinable_Parameters(kUnit);
  korv::io::close_unit(kUnit);
  korv::State_Vector_To_Atoms(atoms, 'V');
  korv::State_Vector_To_NonAtomic(list, 'V');
  if (korv::Parser_Error_Flag) __builtin_trap();  // every code is in range
  korv::Unshare_All_Refinable_Table();
  return 0;
}
