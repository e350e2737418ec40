// Hostile files through every structure reader of the module (CIF, SHELX,
// keyword file, control-file phases): each variant of a clean rock-salt file
// (NaCl, F m -3 m, a = 5.6402 A, Na on 4a, Cl on 4b) gives the clean
// structure or a clear error, and the reads of long lines stay within a
// small multiple of the file's size in memory.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../../bench/heap_counter.h"
#include "korv_structure_files.h"
#include "korv_test_files.h"
#include "korv_test_hostile.h"
#include "korv_text.h"

namespace korv {
namespace korv_structure_files_hostile_test {

struct Reader {
  const char* mode;
  const char* extension;
  test::Hostile_Format format;
};

const std::vector<Reader>& readers() {
  static const std::vector<Reader> r = {
      {"cif",
       "cif",
       {"data_nacl\n_cell_length_a 5.6402\n_cell_length_b 5.6402\n_cell_length_c 5.6402\n"
        "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
        "_symmetry_space_group_name_H-M 'F m -3 m'\nloop_\n_atom_site_label\n_atom_site_type_symbol\n"
        "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n"
        "Na1 Na 0 0 0 0.012\nCl1 Cl 0.5 0.5 0.5 0.011\n",
        "#",
        1,
        "'F m -3 m'",
        "",
        {"Cl1 Cl 0.5 0.5 0.5", "Cl1 Cl 0.5 % 0.5"},
        {"_cell_length_a 5.6402", "_cell_length_a %"},
        "Na1 Na 0 0 0",
        "Cl1 Cl 0.5 0.5 0.5 0.011",
        {}}},
      {"shx",
       "ins",
       {"TITL NaCl\nCELL 0.71073 5.6402 5.6402 5.6402 90 90 90\nZERR 4 0.0003 0.0003 0.0003 0 0 0\nLATT 4\n"
        "SYMM -X,-Y,Z\nSYMM -X,Y,-Z\nSYMM Z,X,Y\nSYMM Y,X,-Z\nSFAC NA CL\nUNIT 4 4\n"
        "NA1 1 0.0 0.0 0.0 10.02083 0.01\nCL1 2 0.5 0.5 0.5 10.02083 0.012\nHKLF 4\nEND\n",
        "REM ",
        1,
        "SYMM Y,X,-Z",
        "SYMM ",
        {"CL1 2 0.5 0.5 0.5", "CL1 2 0.5 % 0.5"},
        {"CELL 0.71073 5.6402", "CELL 0.71073 %"},
        "NA1 1 0.0",
        // The reader does not ask for END or HKLF: a file cut short in its
        // last instruction still gives the clean structure.
        "HKLF 4\nEND\n",
        // A negative LATT code is a lattice without inversion, no damage.
        {{"LATT 4", "LATT 99999999999"}}}},
      {"klf",
       "klf",
       {"TITLE NaCl\nPHASE_ NaCl\nCell 5.6402 5.6402 5.6402 90 90 90\nSPGR F m -3 m\n"
        "Atom Na1 Na+ 0.0 0.0 0.0 0.6\nAtom Cl1 Cl1- 0.5 0.5 0.5 0.9\n",
        "!",
        1,
        "SPGR F m -3 m",
        "SPGR ",
        {"Atom Cl1 Cl1- 0.5 0.5 0.5", "Atom Cl1 Cl1- 0.5 % 0.5"},
        {"Cell 5.6402", "Cell %"},
        "Na1 Na+ 0.0",
        "Atom Cl1 Cl1- 0.5 0.5 0.5 0.9",
        {}}},
      {"pcr",
       "pcr",
       {"Rock salt\nNPATT   2   1   1\n W_PAT  1.000  1.000\n!Nph Dum Ias Nre Cry Opt Aut\n"
        "   1   0   0   0   0   0   1\n"
        "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00\n"
        "NaCl rock salt\n!\n!Nat Dis Ang Jbt Isy Str Furth        ATZ    Nvk More\n"
        "   2   0   0   0   0   0   0         0.000   0   0\n!\n"
        "F m -3 m                  <--Space group symbol\n"
        "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n"
        "Na1    NA+1   0.00000  0.00000  0.00000  0.80000   0.02083   0   0   0    0\n"
        "                 0.00     0.00     0.00     0.00      0.00\n"
        "Cl1    CL-1   0.50000  0.50000  0.50000  1.00000   0.02083   0   0   0    0\n"
        "                 0.00     0.00     0.00     0.00      0.00\n"
        "!     a          b         c        alpha      beta       gamma      #Cell Info\n"
        "   5.640200   5.640200   5.640200  90.000000  90.000000  90.000000\n",
        "!",
        1,
        "F m -3 m      ",
        "",
        {"CL-1   0.50000  0.50000", "CL-1   0.50000  %"},
        {"   5.640200   5.640200   5.640200  90", "   %   5.640200   5.640200  90"},
        "Na1    NA+1",
        "   5.640200   5.640200   5.640200  90.000000  90.000000  90.000000",
        // A negative count is a phase without atoms (PcrDamaged), not a damaged file.
        {{"   2   0   0   0   0   0   0         0.000", "   99999999999   0   0   0   0   0   0         0.000"}}}},
  };
  return r;
}

struct Structure {
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  bool error = false;
  std::string message;
};

Structure read(const Reader& r, const std::string& name, const std::string& text) {
  test::write_file(name, text);
  Structure s;
  set_crystal_cell(Vec3f{{1.0f, 1.0f, 1.0f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, s.cell);
  Read_Structure_File(name, s.cell, s.spg, s.atoms, r.mode);
  s.error = StructFiles_Error_Flag;
  s.message = StructFiles_Error_Message;
  return s;
}

// The clean structure: cell, group and atoms as the clean file gives them.
std::string differs(const Structure& a, const Structure& b) {
  for (int i = 1; i <= 3; ++i)
    if (a.cell.cell_len(i) != b.cell.cell_len(i) || a.cell.cell_ang(i) != b.cell.cell_ang(i)) return "cell";
  if (a.spg.Multiplicity != b.spg.Multiplicity || a.spg.Spg_Number != b.spg.Spg_Number) return "group";
  if (a.atoms.natoms != b.atoms.natoms) return "atom count";
  for (int i = 1; i <= a.atoms.natoms; ++i) {
    const Atom_Type &p = a.atoms.atom(i), &q = b.atoms.atom(i);
    if (!text_equal(p.label, q.label) || p.mult != q.mult || !(p.x == q.x) || p.biso != q.biso || p.occ != q.occ)
      return "atom " + std::to_string(i);
  }
  return "";
}

TEST(HostileFiles, EveryReaderGivesTheCleanStructureOrAnError) {
  for (const Reader& r : readers()) {
    SCOPED_TRACE(r.mode);
    const std::string base = std::string("hostile_") + r.mode;
    const Structure clean = read(r, base + "_clean." + r.extension, r.format.clean);
    ASSERT_FALSE(clean.error) << clean.message;
    // The clean file: a = 5.6402, F m -3 m, Na on 4a and Cl on 4b.
    EXPECT_FLOAT_EQ(clean.cell.cell_len(1), 5.6402f);
    EXPECT_EQ(clean.spg.Multiplicity, 192);
    ASSERT_EQ(clean.atoms.natoms, 2);
    EXPECT_EQ(clean.atoms.atom(1).mult, 4);
    EXPECT_EQ(clean.atoms.atom(2).mult, 4);
    int k = 0;
    for (const test::Hostile_Case& c : test::hostile_cases(r.format)) {
      SCOPED_TRACE(c.name);
      const Structure s = read(r, base + "_" + std::to_string(++k) + "." + r.extension, c.text);
      EXPECT_EQ(s.message.size(), 150u);
      if (c.read_as_text) continue;
    if (c.clean_required || !s.error) {
        EXPECT_FALSE(s.error) << s.message;
        EXPECT_EQ(differs(s, clean), "");
      } else {
        EXPECT_FALSE(trimmed(s.message).empty());
      }
    }
  }
}

// A 1 MB line among 4,000 short ones: the file in memory (the lines and the
// reader's work) stays within a small multiple of the file's size.
TEST(HostileFiles, LongLineMemoryIsASmallMultipleOfTheFile) {
  for (const Reader& r : readers()) {
    SCOPED_TRACE(r.mode);
    std::vector<test::Hostile_Case> cases = test::hostile_cases(r.format);
    const test::Hostile_Case* c = nullptr;
    for (const auto& h : cases)
      if (h.name == "1 MB line among 4000") c = &h;
    ASSERT_NE(c, nullptr);
    const std::string name = std::string("hostile_memory_") + r.mode + "." + r.extension;
    test::write_file(name, c->text);
    const long long base = korv_bench::heap_reset_peak();
    {
      Structure s;
      Read_Structure_File(name, s.cell, s.spg, s.atoms, r.mode);
      EXPECT_FALSE(StructFiles_Error_Flag) << StructFiles_Error_Message;
    }
    const long long used = korv_bench::heap_peak() - base;
    EXPECT_LT(used, 8LL * static_cast<long long>(c->text.size())) << used << " bytes for " << c->text.size();
  }
}

}  // namespace korv_structure_files_hostile_test

}  // namespace korv
