// Dialog 174: the atoms of a crystal-structure phase.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <map>
#include <tuple>
#include <limits>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_messages.h"
#include "korv_text.h"
#include "quillbox_atom_block.h"
#include "quillbox_atom_dialogs.h"
#include "quillbox_codes.h"
#include "quillbox_dialog_support.h"
#include "quillbox_run.h"
#include "quillbox_value_ranges.h"
#include "refine_control_file_body.h"

namespace quillbox {

namespace gui = korv::gui;

namespace {

constexpr int crystal_dialog = 174;
constexpr int atoms_grid = 1353, aniso_grid = 1354, sash_grid = 1355, count_field = 1356;
constexpr int refine_positions = 1269, refine_biso = 1509, refine_baniso = 1510, fix_all = 1343;
const std::string value_format = "(f10.5)";
constexpr int item_columns[5] = {3, 5, 7, 9, 11};
// x, y, z, Biso and Occ take any finite value (the writer widens a field
// that would not hold it)
constexpr const char* item_names[5] = {"X", "Y", "Z", "Biso", "Occ"};
constexpr double unbounded = std::numeric_limits<double>::infinity();
const Value_Range any_finite = {-unbounded, unbounded, false, false};

bool uses_bvs(const refine::Refine_Phase_Type& ph) { return Uses_Bond_Valence_Species(ph); }

// The dialog's scratch: the phase's atoms as the model has them (new rows
// blank atoms), what the grids show, and the counts of the last layout.
struct Crystal_Scratch {
  int phase = 0, offset = 0;
  std::vector<refine::Refine_Atom_Type> atoms;     // the model's atoms of the phase, then blanks
  std::vector<refine::Refine_Sash_Type> records;   // the SASH record of each atom (blank when none)
  std::vector<int> kinds;                          // N_t shown per row
  int rows = 0;
  int held = 0;                                    // rows kept in the grid while the count is 0
  Shown_Cells shown;
};

refine::Refine_Atom_Type& atom_at(Crystal_Scratch& s, int row) {
  while (static_cast<int>(s.atoms.size()) < row) s.atoms.push_back(Blank_Atom());
  return s.atoms[static_cast<size_t>(row - 1)];
}

refine::Refine_Sash_Type& record_at(Crystal_Scratch& s, int row) {
  while (static_cast<int>(s.records.size()) < row) {
    refine::Refine_Sash_Type r;
    r.Sash_Kind = "ylmp";
    r.Local_Frame = korv::Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    s.records.push_back(r);
  }
  return s.records[static_cast<size_t>(row - 1)];
}

// The state a cell of a grid of dialog 174 has now.
bool cell_editable(int grid, int column, int row) {
  const gui::DialogRecord* d = gui::find_dialog(crystal_dialog);
  if (!d) return false;
  for (const auto& c : d->controls)
    if (c.id == grid) return c.enabled && gui::grid_effective_state(c.grid, column, row) == gui::field_enabled;
  return false;
}

bool is_form_factor(int n_t) { return n_t == 4 || n_t == -4; }
bool is_sash_row(Crystal_Scratch& s, int row) {
  return is_form_factor(s.kinds[static_cast<size_t>(row - 1)]) && korv::trimmed(Cell_Text(atoms_grid, 2, row)) == "SASH";
}

void lock_b(int row, bool anisotropic) { Lock_Anisotropic_B(atoms_grid, row, anisotropic); }

void fill_atom_row(Crystal_Scratch& s, int row, bool bvs) { Fill_Atom_Row(s.shown, atoms_grid, row, atom_at(s, row), bvs); }

// The rows of grid 1354 as the kinds shown give them: per row its atom and
// whether it holds betas (2) or form factors (4).
std::vector<std::pair<int, int>> aniso_rows(const Crystal_Scratch& s) {
  std::vector<std::pair<int, int>> rows;
  for (int i = 1; i <= s.rows; ++i)
    if (const int k = s.kinds[static_cast<size_t>(i - 1)]; k == 2 || is_form_factor(k)) rows.emplace_back(i, k == 2 ? 2 : 4);
  return rows;
}

// Grid 1354 laid out and filled for the rows of the kinds shown.
void fill_aniso_grid(Crystal_Scratch& s, bool opening = false) {
  int a = 0, f = 0;
  for (int i = 1; i <= s.rows; ++i) {
    const int k = s.kinds[static_cast<size_t>(i - 1)];
    a += k == 2 ? 1 : 0;
    f += is_form_factor(k) ? 1 : 0;
  }
  if (a + f == 0) {
    gui::grid_rows(aniso_grid, 0);
    gui::dialog_field_state(aniso_grid, gui::field_disabled);
    return;
  }
  Lay_Out_Aniso_Grid(aniso_grid, a + f, f, opening);
  int r = 0;
  for (int i = 1; i <= s.rows; ++i) {
    const int k = s.kinds[static_cast<size_t>(i - 1)];
    if (k != 2 && !is_form_factor(k)) continue;
    Fill_Aniso_Row(s.shown, aniso_grid, ++r, i, atom_at(s, i), k, !opening);
  }
}

void sash_cell(int column, int row, bool editable) {
  gui::grid_cell_state(sash_grid, column, row, editable ? -1 : gui::field_read_only);
}

// Grid 1355: three rows per SASH row of grid 1353.
void fill_sash_grid(Crystal_Scratch& s) {
  int n = 0;
  for (int i = 1; i <= s.rows; ++i) n += is_sash_row(s, i) ? 1 : 0;
  if (n == 0) {
    gui::grid_rows(sash_grid, 0);
    gui::dialog_field_state(sash_grid, gui::field_disabled);
    return;
  }
  gui::dialog_field_state(sash_grid, gui::field_enabled);
  gui::grid_rows(sash_grid, 3 * n);
  int r = 0;
  for (int i = 1; i <= s.rows; ++i) {
    if (!is_sash_row(s, i)) continue;
    const refine::Refine_Sash_Type& rec = record_at(s, i);
    const bool cubic = korv::trimmed(rec.Sash_Kind) == "klj";
    const int nc = std::clamp(rec.N_Terms, 0, refine::Max_Sash_Terms);
    for (int line = 1; line <= 3; ++line) {
      const int row = r + line;
      gui::grid_row_label(sash_grid, row, Row_Heading("Atom #", i));
      gui::grid_put_cell(sash_grid, 1, row, cubic ? "Cubic" : "Spherical");
      sash_cell(1, row, line == 1);
      sash_cell(2, row, line == 1);
      for (int j = 1; j <= 3; ++j) gui::grid_put_cell_real(sash_grid, 2 + j, row, rec.Local_Frame(line, j), "(f8.4)");
      if (line == 1) gui::grid_put_cell_integer(sash_grid, 6, row, nc);
      sash_cell(6, row, line == 1);
      const bool indices = !(cubic && line == 3);
      gui::grid_put_cell(sash_grid, 7, row, line == 1 ? "l" : (line == 2 ? (cubic ? "j" : "m") : (cubic ? "" : "m")));
      sash_cell(7, row, indices);
      for (int c = 1; c <= refine::Max_Sash_Terms; ++c) {
        const bool used = c <= nc && indices;
        if (used) gui::grid_put_cell_integer(sash_grid, 7 + c, row, rec.Terms(line, c));
        sash_cell(7 + c, row, used);
      }
    }
    r += 3;
  }
}

// The kinds of the rows as the menu cells show them (a kind the menu has no
// entry for stays as it was).
bool read_kinds(Crystal_Scratch& s, int n) {
  std::vector<int> k(static_cast<size_t>(n), 0);
  for (int i = 1; i <= n; ++i) {
    const int code = Thermal_Kind_Code(Cell_Text(atoms_grid, 13, i));
    k[static_cast<size_t>(i - 1)] = code != -99 ? code : atom_at(s, i).N_t;
  }
  const bool changed = k != s.kinds;
  s.kinds = k;
  return changed;
}

// B locked for "Anisotropic", freed for "Isotropic" and "BIso -> BAniso";
// the other kinds leave it as it is.
void show_kind_cells(Crystal_Scratch& s) {
  for (int i = 1; i <= s.rows; ++i)
    if (const int k = s.kinds[static_cast<size_t>(i - 1)]; k == 2 || k == 0 || k == -2) lock_b(i, k == 2);
}

// The cells of grids 1354 and 1355 as shown, by the atom row and the line
// of the atom each grid row belongs to.
using Row_Texts = std::map<std::pair<int, int>, std::vector<std::string>>;

std::vector<std::string> row_cells(int grid, int row, int columns) {
  std::vector<std::string> v;
  std::string text;
  for (int c = 1; c <= columns && gui::grid_get_cell(grid, c, row, text); ++c) v.push_back(text);
  return v;
}

Row_Texts shown_rows(Crystal_Scratch& s) {
  Row_Texts t;
  int r = 0, q = 0;
  for (int i = 1; i <= s.rows; ++i) {
    const int k = s.kinds[static_cast<size_t>(i - 1)];
    if (k == 2 || is_form_factor(k)) {
      ++r;
      t[{i, 0}] = row_cells(aniso_grid, r, 28);
    }
    if (!is_sash_row(s, i)) continue;
    for (int line = 1; line <= 3; ++line) {
      ++q;
      t[{i, line}] = row_cells(sash_grid, q, 19);
    }
  }
  return t;
}

// Puts back the cells of the atom rows up to last where their rows still stand.
void restore_rows(Crystal_Scratch& s, const Row_Texts& t, int last) {
  int r = 0, q = 0;
  const auto put = [&](int grid, int atom, int line, int row) {
    const auto it = t.find({atom, line});
    if (atom > last || it == t.end()) return;
    for (size_t c = 0; c < it->second.size(); ++c) gui::grid_put_cell(grid, static_cast<int>(c) + 1, row, it->second[c]);
  };
  for (int i = 1; i <= s.rows; ++i) {
    const int k = s.kinds[static_cast<size_t>(i - 1)];
    if (k == 2 || is_form_factor(k)) put(aniso_grid, i, 0, ++r);
    if (!is_sash_row(s, i)) continue;
    for (int line = 1; line <= 3; ++line) put(sash_grid, i, line, ++q);
  }
}

// A new count resizes the grids: the rows of the atoms that stay keep what
// they show, typed or not.
void set_row_count(Crystal_Scratch& s, int n, bool bvs) {
  // a count of 0 only disables the grids: their rows and atoms stay, and the
  // next count counts up from 0
  if (n <= 0) {
    if (s.rows > 0) s.held = s.rows;
    s.rows = 0;
    for (int g : {atoms_grid, aniso_grid, sash_grid}) gui::dialog_field_state(g, gui::field_disabled);
    return;
  }
  const int old = s.rows;
  const int held = old > 0 ? old : s.held;
  s.held = 0;
  s.rows = held;
  const Row_Texts typed = shown_rows(s);
  s.rows = old;
  gui::dialog_field_state(atoms_grid, gui::field_enabled);
  // a lower count deletes the one row after it, with its atom; rows further
  // down stay shown and keep theirs
  if (n > old) {
    gui::grid_rows(atoms_grid, n);
    // row n comes blank: its atom and record too
    const size_t kept = static_cast<size_t>(n - 1);
    if (s.atoms.size() > kept) s.atoms.resize(kept);
    if (s.records.size() > kept) s.records.resize(kept);
    std::erase_if(s.shown.text, [n](const auto& e) { return std::get<0>(e.first) == atoms_grid && std::get<2>(e.first) >= n; });
  } else {
    gui::grid_delete_rows(atoms_grid, n + 1, 1);
    const size_t gone = static_cast<size_t>(n);
    if (s.atoms.size() > gone) s.atoms.erase(s.atoms.begin() + static_cast<std::ptrdiff_t>(gone));
    if (s.records.size() > gone) s.records.erase(s.records.begin() + static_cast<std::ptrdiff_t>(gone));
    std::map<std::tuple<int, int, int>, std::string> moved;
    for (const auto& [key, text] : s.shown.text) {
      const auto [grid, column, r] = key;
      if (grid != atoms_grid || r <= n) moved[key] = text;
      else if (r > n + 1) moved[{grid, column, r - 1}] = text;
    }
    s.shown.text = std::move(moved);
  }
  gui::grid_column_state(atoms_grid, 14, gui::field_read_only);
  s.rows = n;
  s.kinds.resize(static_cast<size_t>(n), 0);
  // a new row without a kind is isotropic; a row that moved up keeps its atom's
  for (int i = std::max(old, std::min(held, n)) + 1; i <= n; ++i) s.kinds[static_cast<size_t>(i - 1)] = atom_at(s, i).N_t;
  if (n > old) {
    gui::grid_row_label(atoms_grid, n, Row_Heading("Atom #", n));
    // the row may still show an atom of a row deleted before: cleared
    for (int c = 1; c <= 12; ++c) {
      if (!gui::grid_put_cell(atoms_grid, c, n, "")) gui::grid_put_cell(atoms_grid, c, n, "0");
      s.shown.forget(atoms_grid, c, n);
    }
    if (bvs) gui::grid_cell_state(atoms_grid, 14, n, gui::field_enabled);
  }
  for (int i = 1; i <= std::min(n, held); ++i)
    if (bvs) gui::grid_cell_state(atoms_grid, 14, i, gui::field_enabled);
  fill_aniso_grid(s);
  fill_sash_grid(s);
  // after a count of 0 the cleared row n is no longer its former atom's
  restore_rows(s, typed, old > 0 ? std::min(n, old) : std::min(n - 1, held));
}

// OK: every cell read into copies; false (nothing stored) on a cell without
// a number or atoms past the job's limit.
bool Store_Atom_Grids(Crystal_Scratch& s) {
  const refine::Refine_Phase_Type& ph = refine::Job.Phases(s.phase);
  const bool bvs = uses_bvs(ph);
  gui::info_error();
  int n = 0;
  if (!gui::dialog_get_integer(count_field, n) || n < 0) {
    gui::info_error();
    korv::Error_Message("The number of atoms is not a number.");
    return false;
  }
  std::vector<refine::Refine_Atom_Type> atoms;
  atoms.reserve(static_cast<size_t>(n));
  int r = 0;
  for (int i = 1; i <= n; ++i) {
    refine::Refine_Atom_Type a = atom_at(s, i);
    gui::info_error();
    bool ok = true;
    korv::set_text(a.Label, Cell_Text(atoms_grid, 1, i));
    korv::set_text(a.Typ, Cell_Text(atoms_grid, 2, i));
    std::string why;  // the first cell of the row that is no finite number
    const bool locked_b = i <= s.rows && s.kinds[static_cast<size_t>(i - 1)] == 2;
    for (int k = 1; k <= 5; ++k) {
      const std::string cell = std::string(item_names[k - 1]) + " of atom " + std::to_string(i);
      // the B of an anisotropic row is what its locked cell shows (0), not the one loaded
      const bool read = k == 4 && locked_b ? Grid_Get_Value(atoms_grid, item_columns[k - 1], i, a.Values(k))
                                           : Read_Value_Cell(s.shown, atoms_grid, item_columns[k - 1], i, a.Values(k));
      if (!read) {
        ok = false;
        if (why.empty()) why = cell + " is not a number.";
      } else if (why.empty()) {
        why = Range_Refusal(cell, a.Values(k), any_finite);
      }
      Grid_Get_Code(atoms_grid, item_columns[k - 1] + 1, i, a.Codes(k));
    }
    if (bvs) ok = gui::grid_get_cell_integer(atoms_grid, 14, i, a.Spc) && ok;
    const int kind = Thermal_Kind_Code(Cell_Text(atoms_grid, 13, i));
    if (kind != -99) a.N_t = kind;
    if (a.N_t == 2 || is_form_factor(a.N_t)) {
      ++r;
      const int first = a.N_t == 2 ? 13 : 19, pairs = a.N_t == 2 ? 6 : 14;
      for (int p = 1; p <= pairs; ++p) {
        ok = Read_Value_Cell(s.shown, aniso_grid, 2 * p - 1, r, a.Values(first + p - 1)) && ok;
        Grid_Get_Code(aniso_grid, 2 * p, r, a.Codes(first + p - 1));
      }
    }
    if (gui::info_error() != 0 || !ok || !why.empty()) {
      korv::Error_Message("Some cells are undefined (II)" + (why.empty() ? std::string() : "\n" + why));
      return false;
    }
    atoms.push_back(a);
  }
  std::vector<refine::Refine_Sash_Type> records;
  int row = 0;
  for (int i = 1; i <= n; ++i) {
    if (!Carries_Sash_Record(atoms[static_cast<size_t>(i - 1)])) continue;
    refine::Refine_Sash_Type rec = record_at(s, i);
    gui::info_error();
    bool ok = true;
    int nc = 0;
    for (int line = 1; line <= 3; ++line) {
      ++row;
      if (line == 1) {
        const std::string kind = Cell_Text(sash_grid, 1, row);
        rec.Sash_Kind = kind == "Cubic" ? "klj " : "ylmp";
        ok = gui::grid_get_cell_integer(sash_grid, 6, row, nc) && ok;
        if (nc < 0 || nc > refine::Max_Sash_Terms) ok = false;
        nc = std::clamp(nc, 0, refine::Max_Sash_Terms);
        rec.N_Terms = nc;
      }
      for (int j = 1; j <= 3; ++j) {
        double v = 0.0;
        ok = gui::grid_get_cell_real(sash_grid, 2 + j, row, v) && ok;
        rec.Local_Frame(line, j) = static_cast<float>(v);
      }
      if (line < 3 || rec.Sash_Kind == "ylmp")
        for (int c = 1; c <= nc; ++c) ok = gui::grid_get_cell_integer(sash_grid, 7 + c, row, rec.Terms(line, c)) && ok;
    }
    if (gui::info_error() != 0 || !ok) {
      korv::Error_Message("Some cells are undefined (III)");
      return false;
    }
    records.push_back(rec);
  }
  std::string why;
  if (!Replace_Phase_Atoms(s.phase, atoms, records, why)) {
    korv::Error_Message(why);
    return false;
  }
  return true;
}

}  // namespace

bool Uses_Bond_Valence_Species(const refine::Refine_Phase_Type& ph) {
  return (ph.Jdi == 3 || ph.Jdi == 4) && korv::trimmed(ph.Bond_Valence_Calc) == "BVS";
}

void Fill_Atom_Row(Shown_Cells& shown, int grid, int row, const refine::Refine_Atom_Type& a, bool bvs) {
  gui::grid_row_label(grid, row, Row_Heading("Atom #", row));
  gui::grid_put_cell(grid, 1, row, korv::trimmed(a.Label));
  gui::grid_put_cell(grid, 2, row, korv::trimmed(a.Typ));
  for (int k = 1; k <= 5; ++k)
    Show_Value_Code(shown, grid, item_columns[k - 1], row, a.Values(k), Code_Status(a.Codes(k)), value_format);
  const char* kind = Thermal_Kind_Name(a.N_t);
  if (*kind) gui::grid_put_cell(grid, 13, row, kind);
  if (a.N_t == 2) Lock_Anisotropic_B(grid, row, true);
  if (bvs) {
    gui::grid_cell_state(grid, 14, row, gui::field_enabled);
    gui::grid_put_cell_integer(grid, 14, row, a.Spc);
  }
}

void Lock_Anisotropic_B(int grid, int row, bool anisotropic) {
  if (anisotropic) {
    gui::grid_put_cell_real(grid, 9, row, 0.0, value_format);
    gui::grid_cell_colours(grid, 9, row, gui::rgb_colour(0, 0, 0), -1);
    gui::grid_put_cell_check(grid, 10, row, 0);
  }
  gui::grid_cell_state(grid, 9, row, anisotropic ? gui::field_read_only : -1);
  gui::grid_cell_state(grid, 10, row, anisotropic ? gui::field_read_only : -1);
}

void Lay_Out_Aniso_Grid(int grid, int rows, int n_form, bool opening) {
  const int n_aniso = rows - n_form;
  gui::dialog_field_state(grid, gui::field_enabled);
  gui::grid_rows(grid, rows);
  // anisotropic atoms only: the first seven pairs, the seventh blank
  for (int c = 15; c <= 28; ++c) gui::grid_column_state(grid, c, n_form == 0 ? gui::field_hidden : gui::field_enabled);
  for (int c = 13; c <= 14; ++c)
    gui::grid_column_state(grid, c, n_form == 0 ? gui::field_read_only : gui::field_enabled);
  static const char* const betas[] = {"B11", "B22", "B33", "B12", "B13", "B23"};
  for (int p = 1; p <= 14; ++p) {
    // opening: form-factor atoms only head the first six "F1" .. "F6", and
    // the definitions' headings stay for the rest (all of them when mixed)
    if (opening && n_form > 0 && (n_aniso > 0 || p > 6)) continue;
    char form[16];
    std::snprintf(form, sizeof form, opening ? "F%d" : "F%2d", p);
    std::string title = form;
    if (p <= 6 && n_form == 0) title = betas[p - 1];
    if (p <= 6 && n_aniso > 0 && n_form > 0) title = std::string(betas[p - 1]) + "/F" + std::to_string(p);
    if (p == 7 && n_form == 0) title = " ";
    gui::grid_column_title(grid, 2 * p - 1, title);
  }
  if (n_form == 0 || !opening) gui::grid_column_title(grid, 14, n_form == 0 ? " " : "");
}

void Fill_Aniso_Row(Shown_Cells& shown, int grid, int row, int atom_number, const refine::Refine_Atom_Type& a,
                    int n_t, bool lock_rest) {
  gui::grid_row_label(grid, row, Row_Heading("Atom #", atom_number));
  const int first = n_t == 2 ? 13 : 19, pairs = n_t == 2 ? 6 : 14;
  for (int c = 1; c <= 28 && lock_rest; ++c) {
    gui::grid_cell_state(grid, c, row, c > 2 * pairs ? gui::field_read_only : -1);
    if (c > 2 * pairs) gui::grid_put_cell(grid, c, row, (c % 2 == 0) ? "0" : "");
  }
  for (int p = 1; p <= pairs; ++p)
    Show_Value_Code(shown, grid, 2 * p - 1, row, a.Values(first + p - 1), Code_Status(a.Codes(first + p - 1)),
                    value_format);
}

const char* Thermal_Kind_Name(int n_t) {
  switch (n_t) {
    case 0: return "Isotropic";
    case 2: return "Anisotropic";
    case 4: return "SpecFormFactor";
    case -2: return "BIso -> BAniso";
    default: return "";
  }
}

int Thermal_Kind_Code(const std::string& name) {
  for (int k : {0, 2, 4, -2})
    if (name == Thermal_Kind_Name(k)) return k;
  return -99;
}

namespace {

Crystal_Scratch make_scratch(int phase, int offset) {
  const refine::Refine_Phase_Type& ph = refine::Job.Phases(phase);
  Crystal_Scratch s;
  s.phase = phase;
  s.offset = offset;
  int sash = 0;
  for (int i = 1; i <= offset; ++i) sash += Carries_Sash_Record(refine::Job.Atoms(i)) ? 1 : 0;
  for (int i = 1; i <= ph.Nat; ++i) {
    s.atoms.push_back(refine::Job.Atoms(offset + i));
    refine::Refine_Sash_Type rec;
    if (Carries_Sash_Record(s.atoms.back()) && sash < static_cast<int>(refine::Pcr_Body.Sash.size()))
      rec = refine::Pcr_Body.Sash[static_cast<size_t>(sash++)];
    s.records.push_back(rec);
    s.kinds.push_back(s.atoms.back().N_t);
  }
  s.rows = std::max(ph.Nat, 0);
  return s;
}

void fill_grids(Crystal_Scratch& s, int& n_aniso, int& n_form, int& n_sash) {
  n_aniso = n_form = n_sash = 0;
  const refine::Refine_Phase_Type& ph = refine::Job.Phases(s.phase);
  gui::dialog_field_state(sash_grid, gui::field_disabled);
  gui::dialog_field_state(aniso_grid, gui::field_disabled);
  gui::dialog_put_integer(count_field, ph.Nat);
  if (s.rows <= 0) {
    gui::dialog_field_state(atoms_grid, gui::field_disabled);
    return;
  }
  gui::grid_rows(atoms_grid, s.rows);
  gui::grid_column_state(atoms_grid, 14, gui::field_read_only);
  for (int i = 1; i <= s.rows; ++i) {
    fill_atom_row(s, i, uses_bvs(ph));
    const refine::Refine_Atom_Type& a = s.atoms[static_cast<size_t>(i - 1)];
    n_aniso += a.N_t == 2 ? 1 : 0;
    n_form += a.N_t == 4 ? 1 : 0;
    n_sash += a.N_t == 4 && korv::trimmed(a.Typ) == "SASH" ? 1 : 0;
  }
  fill_aniso_grid(s, true);
  fill_sash_grid(s);
}

}  // namespace

void Fill_Atom_Grids(int phase, int offset, int& n_aniso, int& n_form, int& n_sash) {
  Crystal_Scratch s = make_scratch(phase, offset);
  fill_grids(s, n_aniso, n_form, n_sash);
}

void Crystal_Atoms_Dialog(int phase) {
  if (phase < 1 || phase > std::min(refine::Job.Options.Nph, refine::Job.Phases.size())) return;
  const refine::Refine_Phase_Type& ph = refine::Job.Phases(phase);
  const bool bvs = uses_bvs(ph);
  // the phase number in a field of one character (phase 10 on: "*")
  if (!Load_Dialog_Captioned(crystal_dialog, "Atoms Information: Phase " + korv::io::fmt("(i1)", phase))) return;
  gui::dialog_field_colours(count_field, -1, gui::rgb_colour(255, 255, 0));
  Count_Job_Codes();
  Crystal_Scratch s = make_scratch(phase, Phase_Atom_Offset(phase));
  int a = 0, f = 0, sh = 0;
  fill_grids(s, a, f, sh);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind == gui::MessageKind::FieldChanged && m.dialog == crystal_dialog) {
      if (m.value2 == atoms_grid || m.value2 == aniso_grid) Grid_Code_Toggled(m, 2, value_format);
      // A new count (the focus moving to or from it changes none).
      if (Changed_In_Place(m, crystal_dialog, count_field)) {
        int n = 0;
        if (gui::dialog_get_integer(count_field, n) && n != s.rows) set_row_count(s, n, bvs);
        gui::info_error();
      }
      if (Touches(m, crystal_dialog, atoms_grid) && s.rows > 0) {
        const auto sash_rows = [&] {
          std::vector<int> v;
          for (int i = 1; i <= s.rows; ++i)
            if (is_sash_row(s, i)) v.push_back(i);
          return v;
        };
        const auto before = aniso_rows(s);
        const auto sash_before = sash_rows();
        const bool kinds = read_kinds(s, s.rows);
        const bool sash_changed = [&] {
          int rows = 0, n = 0;
          gui::grid_get_rows(sash_grid, rows);
          for (int i = 1; i <= s.rows; ++i) n += is_sash_row(s, i) ? 1 : 0;
          return rows != 3 * n;
        }();
        // grid 1354 is laid out and filled again only when its rows change
        // (an atom gains or loses one, or one changes betas for form
        // factors); otherwise it keeps what it shows
        if (kinds) {
          show_kind_cells(s);
          if (aniso_rows(s) != before) fill_aniso_grid(s);
        }
        if (sash_changed || sash_rows() != sash_before) fill_sash_grid(s);
      }
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton || m.dialog != crystal_dialog) continue;
    const int b = m.value1;
    if (b == 9) Show_Help_Page("dialog_refphaatm1.htm");
    if (b == 2) break;
    if (b == refine_positions)
      for (int r = 1; r <= s.rows; ++r)
        for (int c : {3, 5, 7}) Grid_Restatus(atoms_grid, c, r, "refin", value_format);
    if (b == refine_biso)
      for (int r = 1; r <= s.rows; ++r)
        if (const std::string kind = Cell_Text(atoms_grid, 13, r); kind == "Isotropic" || kind == "BIso -> BAniso")
          Grid_Restatus(atoms_grid, 9, r, "refin", value_format);
    if (b == refine_baniso || b == fix_all) {
      const std::string status = b == fix_all ? "fixed" : "refin";
      if (b == fix_all)
        for (int r = 1; r <= s.rows; ++r)
          for (int c : item_columns)
            if (!(c == 9 && s.kinds[static_cast<size_t>(r - 1)] == 2)) Grid_Restatus(atoms_grid, c, r, status, value_format);
      int rows = 0;
      gui::grid_get_rows(aniso_grid, rows);
      for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= 27; c += 2)
          if (cell_editable(aniso_grid, c, r)) Grid_Restatus(aniso_grid, c, r, status, value_format);
    }
    if (b == 1 && Store_Atom_Grids(s)) break;
    gui::select_dialog(crystal_dialog);
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(crystal_dialog);
}

}  // namespace quillbox
