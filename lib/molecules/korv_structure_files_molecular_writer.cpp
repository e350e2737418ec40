// korv_structure_files, molecular part: keyword-file writers of molecular
// crystals (header, free atoms, MOLEX blocks).
#include "korv_structure_files_molecular_writer.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "korv_atoms.h"
#include "korv_io_format.h"
#include "korv_io_line_writer.h"
#include "korv_string_utilities.h"
#include "korv_structure_files.h"
#include "korv_text.h"

namespace korv {

namespace {

// Fw.d; a value too wide for w is written whole.  gap: the field follows
// another number, so it must begin with a blank.
std::string f_field(float v, int w, int d, bool gap = true) {
  // The format is assembled at run time, so w = 11 and d = 5 give "(f11.5)".
  std::string s = io::fmt("(f" + std::to_string(w) + "." + std::to_string(d) + ")", v);
  // Stars mark a value that overflows the width. 123456.78 needs twelve characters in F11.5, so it
  // is formatted again with width 0, which takes just the room the digits need.
  if (s.find('*') != std::string::npos) s = io::fmt("(f0." + std::to_string(d) + ")", v);
  // A number can also fill its field exactly: -1234.5 in F11.5 is "-1234.50000", eleven
  // characters, and would join the number before it without this blank.
  if (gap && (s.empty() || s.front() != ' ')) s.insert(0, 1, ' ');
  return s;
}

// Iw, widened in the same way.
std::string i_field(int v, int w, bool gap = true) {
  std::string s = io::fmt("(i" + std::to_string(w) + ")", v);
  // 1000 in I3 comes out as stars and is replaced by "1000"; with gap set, as for the connectivity
  // columns, it becomes " 1000".
  if (s.find('*') != std::string::npos) s = std::to_string(v);
  if (gap && (s.empty() || s.front() != ' ')) s.insert(0, 1, ' ');
  return s;
}

// The shortest fixed-point text that reads back as v, right-justified in w
// (widened, with a blank before it, when it does not fit).
std::string exact_field(float v, int w) {
  char buf[64];
  // Without a precision argument to_chars gives the fewest digits that restore the same float, so
  // 101 is written "101" and 0.5 is written "0.5". The fixed format keeps exponents out, and 64
  // characters hold any finite float written this way.
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  std::string s = r.ec == std::errc() ? std::string(buf, r.ptr) : io::fmt("(f0.6)", v);
  // The test is >= rather than > because text that fills the field exactly needs a separating
  // blank too. Both returns therefore start with at least one blank, and callers can join fields
  // without a gap argument.
  if (static_cast<int>(s.size()) >= w) return " " + s;
  return std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
}

// The free atoms as an atom list (never past the array).
Atom_List_Type free_atom_list(const Molecular_Crystal_Type& molcrys) {
  Atom_List_Type list;
  // The count is limited to the array size and a negative count becomes 0, so a record whose count
  // and array disagree still gives a valid list.
  const int n = std::max(0, std::min(molcrys.free_atom_count, molcrys.free_atoms.size()));
  list.natoms = n;
  list.atom = Array1<Atom_Type>(n);
  // The source array may start at an index other than 1, while the list is filled from 1.
  for (int i = 1; i <= n; ++i) list.atom(i) = molcrys.free_atoms(molcrys.free_atoms.lbound() + i - 1);
  return list;
}

// The name as one word of the head line.
std::string name_word(const Molecule_Type& m) {
  const std::string name(trimmed(m.mol_name));
  // The head line is a row of words, so an empty name needs a placeholder to keep the coordinate
  // type in its place.
  if (name.empty()) return "?";
  if (name.find(' ') != std::string::npos) return "\"" + name + "\"";
  return name;
}

// Column titles of the atom lines by coordinate type.
std::string_view atom_titles(const std::string& coord_type) {
  // An empty string yields the terminating null character here and falls to the default titles.
  switch (u_case(slice(coord_type, 1, 1)).c_str()[0]) {
    case 'C':
      return "!Atom   Type        XC          YC          ZC    N1  N2  N3      Biso        Occ ";
    case 'F':
      return "!Atom   Type        X           Y           Z     N1  N2  N3      Biso        Occ ";
    case 'S':
      return "!Atom   Type    distance      Theta       Phi     N1  N2  N3      Biso        Occ ";
    case 'Z':
      return "!Atom   Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ ";
    default:
      return "!Atom   Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ ";
  }
}

// Number of atoms that every per-atom array written holds.
int writable_atoms(const Molecule_Type& m) {
  // molecule_block indexes all of these arrays up to the result, so the shortest one sets the
  // limit.
  return std::max(0, std::min({m.atom_count, m.atom_label.size(), m.atom_species.size(), m.coords.extent(2),
                               m.coords_mult.extent(2), m.connectivity.extent(2), m.biso.size(), m.biso_mult.size(),
                               m.occ.size(), m.occ_mult.size()}));
}

// Writes one molecule in a fixed order: head, placement, placement codes, requested tensors, then
// atoms. Lines are optional only where an earlier one announces them: the thermal word announces
// the tensors and VARY announces a code line.
void molecule_block(io::Line_Writer& w, const Molecule_Type& m) {
  const int n = writable_atoms(m);
  w.put("");
  // The head line carries n, not atom_count, so the announced number equals the atom rows that
  // follow.
  w.put("MOLEX  " + i_field(n, 3, false) + "  " + name_word(m) + "  " + fixed_text(m.coord_type, 1));
  w.put("!    Xc         Yc          Zc        Phi        Theta      Chi     TypeAngles TypeThermal");

  std::string s;
  for (int k = 1; k <= 3; ++k) s += f_field(m.centre(k), 11, 5, k > 1);
  for (int k = 1; k <= 3; ++k) s += f_field(m.angles(k), 11, 5);
  // An angle type other than E, blank included, is written as "P".
  const std::string conv = u_case(slice(m.angle_type, 1, 1)) == "E" ? "E" : "P";
  // Thermal description as one word: trailing blanks dropped, others "-".
  const std::string thermal = fixed_text(u_case(m.thermal_type), 3);
  std::string thermal_word(trimmed(thermal));
  // A blank inside the text would split it into two words and lose the position of the later
  // letters: "T S" becomes "T-S", which keeps S third.
  std::replace(thermal_word.begin(), thermal_word.end(), ' ', '-');
  if (thermal_word.empty()) thermal_word = "-";
  w.put(s + std::string(6, ' ') + conv + std::string(10, ' ') + thermal_word);

  s.clear();
  // exact_field is used because codes must come back unchanged; five decimals could round them.
  for (int k = 1; k <= 3; ++k) s += exact_field(m.centre_mult(k), 10);
  for (int k = 1; k <= 3; ++k) s += exact_field(m.angles_mult(k), 10);
  w.put(s + "   ! Refinemencodes");

  // Rigid-body tensors asked for by thermal_type, each with its codes line.
  auto tensor_lines = [&](std::string_view title, const float* v, const float* codes, int count) {
    w.put(title);
    std::string a, b;
    for (int k = 0; k < count; ++k) {
      a += exact_field(v[k], 11);
      b += exact_field(codes[k], 11);
    }
    w.put(a);
    w.put(b);
  };
  // The tests use the padded three-character text, not thermal_word, which can be as short as "-".
  if (thermal[0] == 'T')
    tensor_lines("!      T11        T22        T33        T12        T13        T23", m.tls_t.data(),
                 m.tls_t_mult.data(), 6);
  if (thermal[1] == 'L')
    tensor_lines("!      L11        L22        L33        L12        L13        L23", m.tls_l.data(),
                 m.tls_l_mult.data(), 6);
  if (thermal[2] == 'S') {
    float sv[9], sc[9];
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {  // row by row
        // The arrays are filled so that element (2,1) lands at index 3, under the title S21.
        sv[3 * (i - 1) + j - 1] = m.tls_s(i, j);
        sc[3 * (i - 1) + j - 1] = m.tls_s_mult(i, j);
      }
    tensor_lines("!      S11        S12        S13        S21        S22        S23        S31        S32        S33",
                 sv, sc, 9);
  }

  w.put(atom_titles(m.coord_type));
  for (int i = 1; i <= n; ++i) {
    // Label, gap and species take 20 + 2 + 4 = 26 characters, the same width as the blank start of
    // the code line below.
    std::string a = fixed_text(m.atom_label(i), 20) + "  " + fixed_text(m.atom_species(i), 4);
    for (int k = 1; k <= 3; ++k) a += f_field(m.coords(k, i), 12, 5);
    for (int k = 1; k <= 3; ++k) a += i_field(m.connectivity(k, i), 4);
    a += f_field(m.biso(i), 12, 5);
    a += f_field(m.occ(i), 12, 5);
    // One nonzero code among the five is enough to mark the atom; the zero ones are then written
    // as well, to keep the columns complete.
    const bool coded = m.coords_mult(1, i) != 0.0f || m.coords_mult(2, i) != 0.0f || m.coords_mult(3, i) != 0.0f ||
                       m.biso_mult(i) != 0.0f || m.occ_mult(i) != 0.0f;
    if (!coded) {
      w.put(a);
      continue;
    }
    w.put(a + "  VARY");
    // Codes under their columns (the references have none).
    std::string c(26, ' ');
    for (int k = 1; k <= 3; ++k) c += exact_field(m.coords_mult(k, i), 12);
    // These blanks span the three I4 connectivity columns.
    c += std::string(12, ' ');
    c += exact_field(m.biso_mult(i), 12);
    c += exact_field(m.occ_mult(i), 12);
    w.put(c);
  }
}

}  // namespace

// The cell and space group go out before the atoms and molecules. The helpers write to the same
// unit themselves, so their status is passed to keep and ends up in the returned value.
int Write_KLF_Molecular_Crystal(int lun, const Molecular_Crystal_Type& molcrys,
                                std::optional<std::string_view> title) {
  io::Line_Writer w{lun};
  const Cell_Type& cell = molcrys.cell;
  if (title) w.put("TITLE " + std::string(trimmed(*title)));
  w.put("!  Automatically generated KLF file (Write_KLF)");
  w.put("!         a               b               c            alpha           beta            gamma");
  std::string s = "Cell ";
  std::string t = blank_text(30);
  for (int k = 1; k <= 3; ++k) {
    // The value and its standard deviation are turned into one text, and t is reused for all six
    // fields.
    setnum_std(cell.cell_len(k), cell.len_sigma(k), t);
    s += klf_value_field(t, 16);
  }
  for (int k = 1; k <= 3; ++k) {
    setnum_std(cell.cell_ang(k), cell.ang_sigma(k), t);
    s += klf_value_field(t, 16);
  }
  w.put(s);
  w.keep(write_klf_space_group(lun, molcrys.space_group));
  w.keep(Write_KLF_Molecules(molcrys, lun));
  return w.ios;
}

int Write_KLF_Molecules(const Molecular_Crystal_Type& molcrys, int lun) {
  io::Line_Writer w{lun};
  const Atom_List_Type atoms = free_atom_list(molcrys);
  // The table is skipped without free atoms, because Write_KLF_Atoms would otherwise print its "No
  // atoms" line ahead of the molecules.
  if (atoms.natoms >= 1) w.keep(Write_KLF_Atoms(atoms, lun, molcrys.cell));
  const int nmol = std::max(0, std::min(molcrys.molecule_count, molcrys.molecules.size()));
  for (int i = 1; i <= nmol; ++i) molecule_block(w, molcrys.molecules(molcrys.molecules.lbound() + i - 1));
  return w.ios;
}

int Write_KLF_Atom_Table(const Molecular_Crystal_Type& molcrys, int lun) {
  // An empty list is passed on deliberately here, unlike in Write_KLF_Molecules, so the output
  // says that there are no atoms.
  return Write_KLF_Atoms(free_atom_list(molcrys), lun, molcrys.cell);
}

}  // namespace korv
