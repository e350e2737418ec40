#include "layerfault_template.h"

#include <cmath>
#include <sstream>

#include "korv_io_units.h"
#include "korv_structure_files.h"
#include "korv_text.h"
#include "layerfault_model.h"

namespace layerfault {

namespace {

void console(const std::string& text) { korv::io::write_line(korv::io::stdout_unit, text); }

}  // namespace

bool build_model_from_cif(const std::string& cif_name, int n, float h) {
  reset_model_defaults();
  StackingModel& m = model;
  // Beyond the 20 layer types of the model's arrays, or none at all (the
  // link n -> 1 would name layer 0).  A height that holds no atom gives
  // empty layers, as any layer whose range holds none.
  if (n < 1 || n > MODEL_LAYERS) {
    console(" => ERROR: the template needs 1 to 20 layer types");
    return false;
  }
  // The file, a line of at most 100 characters each.
  // Within the limits of the suite's line reader; a device (an endless
  // one among them) is refused before it is opened.
  if (const std::string why = korv::io::input_file_refusal(cif_name); !why.empty()) {
    console(" => ERROR: the CIF file " + cif_name + " cannot be read: " + why);
    return false;
  }
  std::istringstream in;
  const int read = korv::io::open_text_stream(cif_name, in);
  if (read == korv::io::io_no_file || read == korv::io::io_open_failed) {
    console(" => ERROR: the CIF file " + cif_name + " cannot be opened");
    return false;
  }
  if (read != korv::io::io_ok) {
    console(" => ERROR: the CIF file " + cif_name + " cannot be read: " + korv::io::iostat_text(read));
    return false;
  }
  std::vector<std::string> text;
  for (std::string line; std::getline(in, line);) text.push_back(korv::fixed_text(line, 100));
  korv::Array1<std::string> lines(static_cast<int>(text.size()), std::string(100, ' '));
  for (size_t k = 0; k < text.size(); ++k) lines(static_cast<int>(k) + 1) = text[k];
  korv::Vec<float, 6> cell{};
  int first = 1, last = lines.size();
  korv::Read_CIF_Cell(lines, first, last, cell);
  korv::Atom_List_Type atoms;
  int natoms = 0;
  first = 1;
  last = lines.size();
  korv::Read_CIF_Atoms(lines, first, last, natoms, atoms);
  if (!(cell(1) > 0.0f && cell(2) > 0.0f && cell(3) > 0.0f && cell(6) > 0.0f)) {
    console(" => ERROR: no cell in the CIF file " + cif_name);
    return false;
  }
  // A cell value that is no finite number (1e39 reads as infinity) would be
  // written as such: a template no run can read.  Alpha and beta are not
  // used.
  for (const int i : {1, 2, 3, 6})
    if (!std::isfinite(cell(i))) {
      console(" => ERROR: the cell of the CIF file " + cif_name + " holds a value that is no finite number");
      return false;
    }
  if (natoms < 1) {
    console(" => ERROR: no atoms in the CIF file " + cif_name);
    return false;
  }
  // A coordinate that is no finite number (1e39 reads as infinity) would
  // write NaN; a large one is written whole.
  for (int i = 1; i <= natoms; ++i)
    for (int c = 1; c <= 3; ++c)
      if (!std::isfinite(atoms.atom(i).x(c))) {
        console(" => ERROR: the coordinates of atom " + std::string(korv::trimmed(atoms.atom(i).label)) +
                " in the CIF file " + cif_name + " are no finite numbers");
        return false;
      }
  // An occupancy that is no finite number (1e308 reads as infinity) would
  // write NaN; one beyond 1 is written, and the job reader says so.
  for (int i = 1; i <= natoms; ++i) {
    const korv::Atom_Type& a = atoms.atom(i);
    if (!std::isfinite(a.occ)) {
      console(" => ERROR: the occupancy of atom " + std::string(korv::trimmed(a.label)) + " in the CIF file " +
              cif_name + " is no finite number");
      return false;
    }
  }
  // The atoms as the CIF lists them; its space group is not used.

  // Fixed starting values.
  m.title = korv::fixed_text(" Template from CIF file: " + cif_name, FLTS_LINE);
  m.radiation = 0;
  m.lambda1 = 1.54056f;
  m.lambda2 = 1.54439f;
  m.ratio = 0.5f;
  m.profile_type = 3;
  m.u = 0.004133f;
  m.v = -0.007618f;
  m.w = 0.006255f;
  m.x = 0.018961f;
  m.dg = 50000.0f;
  m.dl = 50000.0f;
  m.trim = true;
  m.cell_a = cell(1);
  m.cell_b = cell(2);
  m.cell_c = cell(3);
  m.cell_gamma = static_cast<float>(cell(6) * 3.14159265358979323846 / 180.0);
  m.symm = 1;
  m.symm_symbol = korv::fixed_text("-1", FLTS_LINE);
  m.symm_tolerance = 0.01f;
  m.scale_factor = 1.0f;
  m.bckg_level = 100.0f;
  m.recursive = true;
  m.infinite = true;
  m.n_layers = n;
  m.n_actual = n;
  flts.n_layers_read = n;
  for (int kind = 1; kind <= 10; ++kind) flts.table_given(kind) = kind <= 4;  // A, B, C, ALPHA as tables
  m.layer_defined = korv::Array1<bool>(n, true);
  m.layer_equal_to = korv::Array1<int>(n, 0);
  for (int j = 1; j <= n; ++j) {
    m.layer_equal_to(j) = j;
    m.layer_actual(j) = j;
  }
  m.calc_mode = MODE_SIMULATION;
  m.sim_function = SIM_POWDER;
  m.th2_min_deg = 10.0f;
  m.th2_max_deg = 120.0f;
  m.step_2th_deg = 0.01f;

  // Atoms by height: layer j holds (j - 1) h <= z < j h.
  for (int a = 1; a <= natoms; ++a) {
    const korv::Atom_Type& at = atoms.atom(a);
    const float z = at.x(3);
    for (int j = 1; j <= n; ++j) {
      if (!(static_cast<float>(j - 1) * h <= z && z < static_cast<float>(j) * h)) continue;
      if (m.layer_n_atoms(j) >= MODEL_ATOMS) {
        console(" => ERROR: more than 200 atoms in layer " + std::to_string(j) + " of the template");
        return false;
      }
      const int k = ++m.layer_n_atoms(j);
      m.atom_name(k, j) = korv::fixed_text(korv::trimmed(at.chem_symbol), 4);
      m.atom_number(k, j) = k;
      for (int c = 1; c <= 3; ++c) m.atom_pos(c, k, j) = at.x(c);
      m.atom_occ(k, j) = at.occ;
      break;
    }
  }
  m.max_atoms = 0;
  for (int j = 1; j <= n; ++j) m.max_atoms = std::max(m.max_atoms, m.layer_n_atoms(j));

  // Reference atom of each layer: the lowest, the last of equal heights;
  // atom 1 (at the origin when the layer is empty).
  std::vector<korv::Vec3f> ref(static_cast<size_t>(n) + 1, korv::Vec3f{});
  for (int j = 1; j <= n; ++j) {
    int best = 1;
    for (int k = 1; k <= m.layer_n_atoms(j); ++k)
      if (m.atom_pos(3, k, j) <= m.atom_pos(3, best, j)) best = k;
    for (int c = 1; c <= 3; ++c) ref[static_cast<size_t>(j)](c) = m.atom_pos(c, best, j);
  }
  // Periodic links 1 -> 2 -> ... -> n -> 1, the last one a cell up.
  for (int j = 1; j <= n; ++j) {
    const int next = j < n ? j + 1 : 1;
    m.alpha(next, j) = 1.0f;
    for (int c = 1; c <= 3; ++c)
      m.stacking_vector(c, next, j) = ref[static_cast<size_t>(next)](c) - ref[static_cast<size_t>(j)](c) +
                                      (j == n && c == 3 ? 1.0f : 0.0f);
  }
  // Each layer relative to its reference atom.
  for (int j = 1; j <= n; ++j)
    for (int k = 1; k <= m.layer_n_atoms(j); ++k)
      for (int c = 1; c <= 3; ++c) m.atom_pos(c, k, j) -= ref[static_cast<size_t>(j)](c);
  for (int j = 1; j <= n; ++j) {
    m.layer_symmetry(j) = 0;
  }
  return true;
}

}  // namespace layerfault
