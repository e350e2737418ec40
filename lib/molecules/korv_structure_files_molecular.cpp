// korv_structure_files, molecular part: Read_KLF_Molecular_Crystal and
// Read_Molecular_Crystal_File.
#include "korv_structure_files_molecular.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korv_geometry.h"
#include "korv_molecular_crystals.h"
#include "korv_string_utilities.h"
#include "korv_structure_files.h"
#include "korv_text.h"

namespace korv {

namespace {

// The line left-adjusted and upper-cased.
std::string upper_start(const std::string& line) { return u_case(adjustl(line)); }

bool starts_with(const std::string& s, std::string_view key) { return s.compare(0, key.size(), key) == 0; }

// Cartesian image A (p - q) of a difference of fractional positions.
Vec3d cartesian_difference(const Mat3f& a, const Vec3f& p, const Vec3f& q) {
  Vec3d out{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) out(i) += static_cast<double>(a(i, j)) * (static_cast<double>(p(j)) - q(j));
  return out;
}

double norm(const Vec3d& v) { return std::sqrt(v(1) * v(1) + v(2) * v(2) + v(3) * v(3)); }

// True when P1 - P3 and P2 - P3 span a plane: both of nonzero length and
// the sine of the angle between them above 1e-4.
bool spans_frame(const Mat3f& a, const Vec3f& p1, const Vec3f& p2, const Vec3f& p3) {
  const Vec3d u = cartesian_difference(a, p1, p3);
  const Vec3d w = cartesian_difference(a, p2, p3);
  const double nu = norm(u), nw = norm(w);
  if (nu < 1.0e-5 || nw < 1.0e-5) return false;
  const Vec3d c{{u(2) * w(3) - u(3) * w(2), u(3) * w(1) - u(1) * w(3), u(1) * w(2) - u(2) * w(1)}};
  return norm(c) > 1.0e-4 * nu * nw;
}

enum class FrameRead { Ignored, Placed, Degenerate };

// The XYZ_FRAME line `upper` (left-adjusted) for molecule m: nine numbers
// from character 10 on.
FrameRead read_frame_line(const std::string& upper, const Cell_Type& cell, Molecule_Type& m) {
  Array1<float> v(12, 0.0f);
  Array1<int> iv(12, 0);
  int n = 0;
  GETNUM(slice(upper, 10, static_cast<int>(upper.size())), v, iv, n);
  if (n < 9) return FrameRead::Ignored;
  const Vec3f p1{{v(1), v(2), v(3)}}, p2{{v(4), v(5), v(6)}}, p3{{v(7), v(8), v(9)}};
  if (!spans_frame(cell.Cr_Orth_cel, p1, p2, p3)) return FrameRead::Degenerate;

  float phi = 0.0f, theta = 0.0f, chi = 0.0f;
  Mat3f frame{};
  Get_Frame_Orientation(p1, p2, p3, cell.Cr_Orth_cel, phi, theta, chi, &frame, "D");
  m.centre = p3;
  // Get_Orientation_Matrix reads Euler angles as polar ones with phi - 90
  // and chi + 90: store the frame's polar angles in that form for "E".
  if (m.angle_type == "E") {
    phi -= 90.0f;
    chi += 90.0f;
  }
  m.angles = Vec3f{{phi, theta, chi}};
  Get_Orientation_Matrix(m.angle_type, phi, theta, chi, m.orientation_matrix);
  m.has_crystal = true;
  m.has_orientation_matrix = true;
  return FrameRead::Placed;
}

}  // namespace

void Read_KLF_Molecular_Crystal(const Array1<std::string>& lines, int nlines, Molecular_Crystal_Type& molcrys,
                                std::optional<int> nphase) {
  nlines = std::min(nlines, lines.ubound());

  // Phase range, as Read_KLF_Structure takes it.
  std::vector<int> start;
  for (int i = 1; i <= nlines; ++i)
    if (starts_with(l_case(adjustl(lines(i))), "phase_")) start.push_back(i);
  const int p = nphase.value_or(1);
  const int nblocks = start.empty() ? 1 : static_cast<int>(start.size());
  if (p < 1 || p > nblocks) {
    set_structfiles_error(" The phase number " + std::to_string(p) + " is not in the file");
    return;
  }
  int n_ini = 1, n_end = nlines;
  if (!start.empty()) {
    n_ini = start[static_cast<size_t>(p - 1)];
    n_end = p < nblocks ? start[static_cast<size_t>(p)] : nlines;
  }

  // One molecule per head line of the range.
  int count = 0;
  for (int i = n_ini; i <= n_end; ++i)
    if (starts_with(upper_start(lines(i)), "MOLE")) ++count;
  if (count == 0) return;

  molcrys.molecules = Array1<Molecule_Type>(count);
  molcrys.molecule_count = count;

  int cursor = n_ini;
  for (int i = 1; i <= count; ++i) {
    Molecule_Type& m = molcrys.molecules(i);
    Read_Molecule_Lines(lines, cursor, n_end, m);
    // The molecule reader's error pair becomes the structure-file one, so
    // a block read well leaves it cleared.
    if (!Molecule_Error_Flag) {
      clear_error(StructFiles_Error_Flag, StructFiles_Error_Message);
    } else {
      set_structfiles_error(trimmed(Molecule_Error_Message));
      molcrys.molecule_count = i - 1;
      return;
    }
    // The block ends on line cursor; an XYZ_FRAME line may follow before
    // the next head line.
    ++cursor;
    while (cursor <= n_end) {
      const std::string u = upper_start(lines(cursor));
      if (starts_with(u, "XYZ_FRAME")) {
        if (read_frame_line(u, molcrys.cell, m) == FrameRead::Degenerate) {
          set_structfiles_error(" The XYZ_FRAME points of the molecule " + std::string(trimmed(m.mol_name)) +
                                " define no frame");
          molcrys.molecule_count = i - 1;
          return;
        }
        ++cursor;
        break;
      }
      if (starts_with(u, "MOLE")) break;
      ++cursor;
    }
  }
}

void Read_Molecular_Crystal_File(std::string_view filename, Molecular_Crystal_Type& molcrys,
                                 std::optional<std::string_view> mode, std::optional<int> phase, Job_Info_Type* job,
                                 File_Lines_Type* flines, std::optional<char> frame) {
  Init_Molecular_Crystal(molcrys);
  Init_Err_Structure_Files();

  // The dispatcher loads the lines into the caller's record, or into ours.
  File_Lines_Type local;
  File_Lines_Type* work = flines ? flines : &local;
  Atom_List_Type atoms;
  Read_Structure_File(filename, molcrys.cell, molcrys.space_group, atoms, mode, phase, job, work, frame);
  if (StructFiles_Error_Flag) return;

  // Molecules come from keyword files only: the modes that Read_Structure_File
  // hands to another reader carry none.
  const std::string word = l_case(mode ? std::string(mode->substr(0, 3)) : std::string());
  const bool keyword_file = word != "cif" && word != "pcr" && word != "shx";
  if (keyword_file) {
    Read_KLF_Molecular_Crystal(work->line, work->nlines, molcrys, phase);
    if (StructFiles_Error_Flag) return;
  }

  const int n = std::min(atoms.natoms, atoms.atom.size());
  molcrys.free_atom_count = std::max(n, 0);
  if (n > 0) {
    molcrys.free_atoms = Array1<Atom_Type>(n);
    for (int i = 1; i <= n; ++i) molcrys.free_atoms(i) = atoms.atom(i);
  }

  const Vec3f& len = molcrys.cell.cell_len;
  if (len(1) > 0.0f && len(2) > 0.0f && len(3) > 0.0f)
    for (int i = 1; i <= molcrys.molecule_count; ++i) molcrys.molecules(i).has_crystal = true;
}

}  // namespace korv
