// korv_molecular_crystals, readers: molecule blocks and free atoms.
#include "korv_molecular_crystals_readers.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_molecular_crystals_frames.h"
#include "korv_os.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

namespace {

constexpr size_t molecule_line_length = 150;
constexpr size_t free_atom_line_length = 80;

// The text before the first "!".
std::string without_comment(const std::string& line) {
  const size_t bang = line.find('!');
  return bang == std::string::npos ? line : line.substr(0, bang);
}

// True when the line (left-adjusted) opens a molecule block.
bool opens_block(std::string_view line) { return u_case(slice(line, 1, 4)) == "MOLE"; }

// Lines of an open unit: first 150 characters, then left-adjusted.
struct UnitLines {
  int lun;
  bool next(std::string& out) {
    std::string record;
    if (io::read_line(lun, record) != io::io_ok) return false;
    if (record.size() > molecule_line_length) record.resize(molecule_line_length);
    out = adjustl(record);
    return true;
  }
  void step_back() {}  // a unit is read forward only
};

// Lines of an array: left-adjusted, then cut to 150 characters.  index is
// the caller's start index; the first line taken is the one it names.
struct ArrayLines {
  const Array1<std::string>& lines;
  int& index;
  int last;
  bool next(std::string& out) {
    ++index;
    if (index > last) {
      index = last + 1;
      return false;
    }
    out = adjustl(lines(index));
    if (out.size() > molecule_line_length) out.resize(molecule_line_length);
    return true;
  }
  void step_back() { --index; }
};

// Number lists of a molecule line: ten reals and their integer parts.
struct Numbers {
  Array1<float> value = Array1<float>(10, 0.0f);
  Array1<int> whole = Array1<int>(10, 0);
  int count = 0;
  int read(std::string_view text) {
    GETNUM(text, value, whole, count);
    return count;
  }
};

std::string name_of(const Molecule_Type& molecule) { return std::string(trimmed(molecule.mol_name)); }

// Sets the molecule up for n atoms unless its per-atom arrays (two labels
// and 42 numbers an atom) would not fit in the memory of the machine.
bool allocate_atoms(Molecule_Type& molecule, int n) {
  const std::int64_t per_atom = 2 * static_cast<std::int64_t>(sizeof(std::string) + 32) + 42 * 4;
  const std::int64_t memory = os::physical_memory_bytes();
  if (memory > 0 && n > memory / per_atom) return false;
  try {
    Init_Molecule(molecule, n);
  } catch (const std::bad_alloc&) {
    Init_Molecule(molecule);
    return false;
  } catch (const std::length_error&) {
    Init_Molecule(molecule);
    return false;
  }
  return true;
}

// The reference rules of atom i: no reference is i or greater; atom 3 has
// N1 and N2, later atoms all three.  From atom 4 on, whose place follows
// from its three references, they must also name three distinct atoms
// (none negative); the references of atoms 1 to 3 are set by the frame.
bool references_valid(int i, int n1, int n2, int n3) {
  for (const int n : {n1, n2, n3})
    if (n >= i) return false;
  if (i == 3 && (n1 == 0 || n2 == 0)) return false;
  if (i >= 4) {
    if (n1 < 1 || n2 < 1 || n3 < 1) return false;
    if (n1 == n2 || n1 == n3 || n2 == n3) return false;
  }
  return true;
}

// One molecule block from src.
template <class Source>
void read_molecule_block(Source& src, Molecule_Type& molecule, std::string_view not_found, std::string_view bad_head) {
  Init_Molecule(molecule);
  Init_Err_Molecule();

  std::string line;
  for (;;) {
    if (!src.next(line)) {
      set_molecule_error(std::string(not_found));
      return;
    }
    if (opens_block(line)) break;
  }
  const bool extended = u_case(slice(line, 1, 5)) == "MOLEX";

  // Next line of the block that is not a comment, its comment removed.  The
  // block's lines are counted, not recognised: a block short of its atoms
  // takes the lines that follow, a next block's head line included.
  auto next_block_line = [&](std::string& out) {
    for (;;) {
      if (!src.next(out)) return false;
      if (!out.empty() && out.front() == '!') continue;
      out = without_comment(out);
      return true;
    }
  };
  auto fail_information = [] { set_molecule_error("Error reading Molecule information! "); };

  // Head line: MOLE[X] N name type.
  const std::string head = without_comment(line);
  Array1<std::string> words(10, blank_text(20));
  int nwords = 0;
  getword(head, words, nwords);
  if (nwords != 4) {
    set_molecule_error(std::string(bad_head));
    return;
  }
  int natoms = 0;
  if (io::read_list_int(words(2), natoms) != io::io_ok || natoms < 1) {
    set_molecule_error("Error reading the number of atoms in a molecule: " + std::string(trimmed(head)));
    return;
  }
  if (!allocate_atoms(molecule, natoms)) {
    set_molecule_error("Error reading the number of atoms in a molecule: " + std::string(trimmed(head)) +
                       " (too many atoms for the memory)");
    return;
  }
  set_text(molecule.mol_name, trimmed(words(3)));
  const char kind = u_case(slice(words(4), 1, 1)).front();
  if (kind != 'C' && kind != 'F' && kind != 'S' && kind != 'Z') {
    set_molecule_error("Coordinates Type for Molecule Unknown! ");
    return;
  }
  molecule.coord_type = std::string(1, kind);

  Numbers num;
  if (extended) {
    // Position line: xc yc zc a1 a2 a3 convention thermal.
    const std::string position_message = "Error reading the position and angles of the molecule: " + name_of(molecule);
    if (!next_block_line(line)) return fail_information();
    getword(line, words, nwords);
    if (nwords != 8) return set_molecule_error(position_message);
    auto three_words = [&](int first) {
      return std::string(trimmed(words(first))) + "   " + std::string(trimmed(words(first + 1))) + "   " +
             std::string(trimmed(words(first + 2)));
    };
    if (num.read(three_words(1)) != 3) return set_molecule_error(position_message);
    for (int k = 1; k <= 3; ++k) molecule.centre(k) = num.value(k);
    if (num.read(three_words(4)) != 3) return set_molecule_error(position_message);
    for (int k = 1; k <= 3; ++k) molecule.angles(k) = num.value(k);
    molecule.angle_type = u_case(slice(words(7), 1, 1));
    molecule.thermal_type = fixed_text(u_case(slice(words(8), 1, 3)), 3);

    // Position codes line.
    if (!next_block_line(line)) return fail_information();
    if (num.read(line) != 6) return set_molecule_error(position_message);
    for (int k = 1; k <= 3; ++k) {
      molecule.centre_mult(k) = num.value(k);
      molecule.angles_mult(k) = num.value(k + 3);
    }
    molecule.has_crystal = true;
    if (molecule.angle_type != "E") molecule.angle_type = "P";
    Get_Orientation_Matrix(molecule.angle_type, molecule.angles(1), molecule.angles(2), molecule.angles(3),
                           molecule.orientation_matrix);
    molecule.has_orientation_matrix = true;

    // A tensor line and its codes line, count numbers each.
    auto tensor = [&](int count, std::string_view values_message, std::string_view codes_message, float* values,
                      float* codes) {
      for (const bool first : {true, false}) {
        if (!next_block_line(line)) {
          fail_information();
          return false;
        }
        if (num.read(line) != count) {
          set_molecule_error(std::string(first ? values_message : codes_message) + name_of(molecule));
          return false;
        }
        float* target = first ? values : codes;
        for (int k = 1; k <= count; ++k) target[k - 1] = num.value(k);
      }
      return true;
    };
    if (molecule.thermal_type[0] == 'T' && !tensor(6, "Error reading the tensor T of the molecule: ",
                                                   "Error reading the codes of tensor T of the molecule: ",
                                                   molecule.tls_t.data(), molecule.tls_t_mult.data()))
      return;
    if (molecule.thermal_type[1] == 'L' && !tensor(6, "Error reading the tensor L of the molecule: ",
                                                   "Error reading the codes of the tensor L of the molecule: ",
                                                   molecule.tls_l.data(), molecule.tls_l_mult.data()))
      return;
    if (molecule.thermal_type[2] == 'S') {
      float s[9] = {};
      float sc[9] = {};
      if (!tensor(9, "Error reading the tensor S of the molecule: ",
                  "Error reading the code of tensor S of the molecule: ", s, sc))
        return;
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {  // row by row: k = 3(i - 1) + j
          molecule.tls_s(i, j) = s[3 * (i - 1) + j - 1];
          molecule.tls_s_mult(i, j) = sc[3 * (i - 1) + j - 1];
        }
    }
  }

  // Atom lines.
  molecule.has_connectivity = true;
  const bool zmatrix = molecule.coord_type == "Z";
  for (int i = 1; i <= natoms; ++i) {
    if (!next_block_line(line)) return fail_information();
    std::string rest = line;
    cutst(rest, nullptr, &molecule.atom_label(i));
    cutst(rest, nullptr, &molecule.atom_species(i));

    // A last word VARY announces a codes line.
    std::string numbers(trimmed(rest));
    bool has_codes = false;
    const size_t last_blank = numbers.rfind(' ');
    const std::string_view last_word =
        last_blank == std::string::npos ? std::string_view(numbers) : std::string_view(numbers).substr(last_blank + 1);
    if (!last_word.empty() && u_case(slice(last_word, 1, 4)) == "VARY") {
      if (last_blank == std::string::npos) return set_molecule_error("Error reading Molecule information (II)! ");
      numbers.resize(last_blank + 1);
      has_codes = true;
    }

    const int n = num.read(numbers);
    if (n >= 9) return set_molecule_error("Error reading the atoms in the molecule: " + name_of(molecule));
    for (int k = 1; k <= 3; ++k) molecule.coords(k, i) = k <= n ? num.value(k) : 0.0f;
    for (int k = 1; k <= 3; ++k) molecule.connectivity(k, i) = k + 3 <= n ? num.whole(k + 3) : 0;
    molecule.biso(i) = n >= 7 ? num.value(7) : 0.5f;
    molecule.occ(i) = n >= 8 ? num.value(8) : 1.0f;

    int& n1 = molecule.connectivity(1, i);
    int& n2 = molecule.connectivity(2, i);
    int& n3 = molecule.connectivity(3, i);
    if (zmatrix) {
      if (i == 2 && n1 == 0 && n2 == 0 && n3 == 0) n1 = 1;
      float& torsion = molecule.coords(3, i);
      if (torsion > 180.0f) torsion -= 360.0f;
      if (torsion < -180.0f) torsion += 360.0f;
      if (!references_valid(i, n1, n2, n3))
        return set_molecule_error("The Z-matrix connectivity is wrong: " + std::string(trimmed(numbers)));
    } else if (!references_valid(i, n1, n2, n3)) {
      molecule.has_connectivity = false;
    }

    molecule.coords_mult(1, i) = molecule.coords_mult(2, i) = molecule.coords_mult(3, i) = 0.0f;
    molecule.biso_mult(i) = 0.0f;
    molecule.occ_mult(i) = 0.0f;
    if (has_codes) {
      const std::string codes_message =
          "Error reading the refinement codes of atoms in the molecule: " + name_of(molecule);
      if (!next_block_line(line)) return set_molecule_error(codes_message);
      const int nc = num.read(line);
      if (nc != 3 && nc != 5) return set_molecule_error(codes_message);
      for (int k = 1; k <= 3; ++k) molecule.coords_mult(k, i) = num.value(k);
      if (nc == 5) {
        molecule.biso_mult(i) = num.value(4);
        molecule.occ_mult(i) = num.value(5);
      }
    }
  }
}

// Next record of lun as a field of 80 characters; false at the end or on a
// failed read.
bool read_free_atom_line(int lun, std::string& line) {
  std::string record;
  if (io::read_line(lun, record) != io::io_ok) return false;
  line = fixed_text(record, free_atom_line_length);
  return true;
}

}  // namespace

void Read_Molecule_Unit(int lun, Molecule_Type& molecule) {
  UnitLines src{lun};
  read_molecule_block(src, molecule, "Molecule not found in file! ",
                      "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found in file! ");
}

void Read_Molecule_Lines(const Array1<std::string>& lines, int& n_ini, int n_end, Molecule_Type& molecule) {
  const int last = std::min(n_end, lines.ubound());
  n_ini = std::max(n_ini, lines.lbound()) - 1;  // the first line taken is n_ini itself
  ArrayLines src{lines, n_ini, last};
  read_molecule_block(src, molecule, "Not found Molecule",
                      "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found! ");
  // Lines that ran out: the caller's last index plus one, also when that
  // index lies past the array.
  if (n_ini > last && n_end > last) n_ini = n_end < std::numeric_limits<int>::max() ? n_end + 1 : n_end;
}

void Read_Free_Atoms(int lun, Array1<Atom_Type>& atoms, int& natoms) {
  Init_Err_Molecule();
  natoms = 0;

  std::string line;
  for (;;) {
    if (!read_free_atom_line(lun, line)) return set_molecule_error("Atoms Information not found in file! ");
    line = adjustl(line);
    if (u_case(slice(line, 1, 4)) == "ATOM") break;
  }

  Array1<float> value(5, 0.0f);
  Array1<int> whole(5, 0);
  Array1<float> codes(6, 0.0f);
  Array1<int> code_whole(6, 0);
  int count = 0;
  cutst(line);
  GETNUM(line, value, whole, count);
  if (count != 1) return set_molecule_error("Number of Free atoms not found in file! ");
  natoms = whole(1);
  if (natoms < 1) return;

  const int room = atoms.size();
  std::string label = blank_text(20);
  std::string symbol = blank_text(4);
  for (int i = 1; i <= natoms; ++i) {
    if (i > room) return set_molecule_error("Free atoms: more atoms than room in the atom array ");
    if (!read_free_atom_line(lun, line)) return set_molecule_error("Free atoms Information was incomplete ");
    cutst(line, nullptr, &label);
    cutst(line, nullptr, &symbol);
    std::string rest = u_case(line);
    const size_t vary = rest.find("VARY");
    const bool has_codes = vary != std::string::npos;
    if (has_codes) rest.resize(vary);

    GETNUM(rest, value, whole, count);
    if (count <= 2) {
      value(1) = value(2) = value(3) = 0.0f;
    }
    if (count <= 3) value(4) = 0.0f;
    if (count <= 4) value(5) = 1.0f;

    Atom_Type& atom = atoms(atoms.lbound() + i - 1);
    set_text(atom.label, label);
    set_text(atom.chem_symbol, slice(symbol, 1, 2));
    for (int k = 1; k <= 3; ++k) atom.x(k) = value(k);
    atom.biso = value(4);
    atom.occ = value(5);

    if (has_codes) {
      do {
        if (!read_free_atom_line(lun, line))
          return set_molecule_error("Error reading the refinement codes of free atoms ");
        line = adjustl(line);
      } while (line.front() == '!');
      // One slot more than a codes line may hold, so that a sixth code is
      // seen and refused rather than cut off at the fifth.
      GETNUM(line, codes, code_whole, count);
      if (count != 3 && count != 5) return set_molecule_error("Error reading the refinement codes of free atoms  ");
      for (int k = 1; k <= 3; ++k) atom.x_mult(k) = codes(k);
      if (count == 5) {
        atom.biso_mult = codes(4);
        atom.occ_mult = codes(5);
      }
    }
  }
}

}  // namespace korv
