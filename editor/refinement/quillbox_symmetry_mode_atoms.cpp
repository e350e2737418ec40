// Dialog 115: a phase described by symmetry modes (|Jbt| 6): its atoms (the
// reference structure), their anisotropic betas or form factors, the
// polarisation vectors of the modes and the mode amplitudes (phase
// parameters 98 .. of the first pattern).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "korv_gui.h"
#include "korv_messages.h"
#include "korv_text.h"
#include "quillbox_atom_block.h"
#include "quillbox_atom_dialogs.h"
#include "quillbox_codes.h"
#include "quillbox_dialog_support.h"

namespace quillbox {

namespace gui = korv::gui;

namespace {

constexpr int modes_dialog = 115;
constexpr int atom_grid = 1028, aniso_grid = 1064, vector_grid = 1065, mode_grid = 1066;
constexpr int count_field = 1356, vector_count = 1062, mode_count = 1061, max_rows = 500;
constexpr int max_modes = refine::Max_Mode_Amplitudes;  // rows of the vector and mode grids
constexpr int refine_biso = 1509, refine_baniso = 1510, fix_atoms = 1343, refine_modes = 1060, fix_modes = 1063;
const std::string value_format = "(f10.5)", mode_format = "(f11.6)";
constexpr int item_columns[5] = {3, 5, 7, 9, 11};

bool is_form_factor(int n_t) { return n_t == 4 || n_t == -4; }
// Value pairs of the anisotropic grid a row of kind n_t uses (0: no row).
int aniso_pairs(int n_t) { return n_t == 2 ? 6 : (is_form_factor(n_t) ? 14 : 0); }
int aniso_first_slot(int n_t) { return n_t == 2 ? 13 : 19; }

struct Modes_Scratch {
  int phase = 0;
  bool bvs = false;
  std::vector<refine::Refine_Atom_Type> atoms;  // the model's atoms of the phase, then blanks
  std::vector<int> kinds;                        // N_t chosen per row
  int rows = 0, vectors = 0, modes = 0;
  bool zeroed = false;  // a count of 0 typed: the grids disabled, their rows kept
  int laid = -1;        // kinds present when grid 1064 was laid out (1 betas, 2 form factors)
  Shown_Cells shown;
};

refine::Refine_Atom_Type& atom_at(Modes_Scratch& s, int row) {
  while (static_cast<int>(s.atoms.size()) < row) s.atoms.push_back(Blank_Atom());
  return s.atoms[static_cast<size_t>(row - 1)];
}
int kind_of(const Modes_Scratch& s, int row) { return s.kinds[static_cast<size_t>(row - 1)]; }

void lock_b(int row, bool anisotropic) { Lock_Anisotropic_B(atom_grid, row, anisotropic); }

void fill_atom_row(Modes_Scratch& s, int row) { Fill_Atom_Row(s.shown, atom_grid, row, atom_at(s, row), s.bvs); }

// The rows of grid 1064 as the kinds give them: per row its atom and pairs.
std::vector<std::pair<int, int>> aniso_rows(const Modes_Scratch& s) {
  std::vector<std::pair<int, int>> rows;
  for (int i = 1; i <= s.rows; ++i)
    if (const int pairs = aniso_pairs(kind_of(s, i)); pairs > 0) rows.emplace_back(i, pairs);
  return rows;
}

enum class Aniso_Fill { opening, kinds, count };

// Grid 1064 laid out for the kinds of the rows and filled from the atoms.  A
// new count keeps the headings while the kinds present stay the same.
void fill_aniso_grid(Modes_Scratch& s, Aniso_Fill why) {
  int na = 0, nf = 0;
  for (int i = 1; i <= s.rows; ++i) {
    na += kind_of(s, i) == 2 ? 1 : 0;
    nf += is_form_factor(kind_of(s, i)) ? 1 : 0;
  }
  if (na + nf == 0) {
    gui::grid_rows(aniso_grid, 0);
    gui::dialog_field_state(aniso_grid, gui::field_disabled);
    return;
  }
  const int present = (na > 0 ? 1 : 0) + (nf > 0 ? 2 : 0);
  if (why == Aniso_Fill::count && present == s.laid) {
    gui::dialog_field_state(aniso_grid, gui::field_enabled);
    gui::grid_rows(aniso_grid, na + nf);
  } else {
    Lay_Out_Aniso_Grid(aniso_grid, na + nf, nf, why == Aniso_Fill::opening);
    s.laid = present;
  }
  int r = 0;
  for (int i = 1; i <= s.rows; ++i)
    if (aniso_pairs(kind_of(s, i)) > 0)
      Fill_Aniso_Row(s.shown, aniso_grid, ++r, i, atom_at(s, i), kind_of(s, i), why != Aniso_Fill::opening);
}

const refine::Mode_Vector_Type* model_vector(int phase, int row) {
  const auto& v = refine::Job.Phases(phase).Modes.Vector_Modes;
  return row <= static_cast<int>(v.size()) ? &v[static_cast<size_t>(row - 1)] : nullptr;
}

void put_kept_real(Shown_Cells& shown, int grid, int column, int row, float value) {
  gui::grid_put_cell_real(grid, column, row, value, mode_format);
  shown.keep(grid, column, row);
}

// Grid 1065 with rows 1 .. n; the model's vectors in the rows it has, blank
// rows after them.
void set_vector_rows(Modes_Scratch& s, int n) {
  gui::grid_rows(vector_grid, n);
  for (int r = s.vectors + 1; r <= n; ++r) {
    gui::grid_row_label(vector_grid, r, Row_Heading("Vector #", r));
    const refine::Mode_Vector_Type* v = model_vector(s.phase, r);
    if (!v || s.vectors > 0) {  // a row added in the dialog starts blank
      for (int c = 1; c <= 7; ++c) {
        gui::grid_put_cell(vector_grid, c, r, "");
        s.shown.forget(vector_grid, c, r);
      }
      continue;
    }
    gui::grid_put_cell_integer(vector_grid, 1, r, v->Nm);
    gui::grid_put_cell(vector_grid, 2, r, korv::trimmed(v->Atm.str()));
    gui::grid_put_cell(vector_grid, 3, r, korv::trimmed(v->Irrep.str()));
    for (int j = 1; j <= 3; ++j) put_kept_real(s.shown, vector_grid, 3 + j, r, v->V(j));
    put_kept_real(s.shown, vector_grid, 7, r, v->Coeff);
  }
  s.vectors = n;
}

void set_mode_rows(Modes_Scratch& s, int n) {
  const refine::Refine_Phase_Type& ph = refine::Job.Phases(s.phase);
  const refine::Phase_Pattern_Params& pp = refine::Job.Patterns(1).Phase(s.phase).Params;
  gui::grid_rows(mode_grid, n);
  for (int r = s.modes + 1; r <= n; ++r) {
    gui::grid_row_label(mode_grid, r, Row_Heading("Mode #", r));
    if (r > ph.Modes.N_amplitudes || s.modes > 0) {
      for (int c = 1; c <= 4; ++c) gui::grid_put_cell(mode_grid, c, r, c == 3 ? "0" : "");
      for (int c = 1; c <= 4; ++c) s.shown.forget(mode_grid, c, r);
      continue;
    }
    const int slot = refine::Base_Phase_Param_Count + r;
    gui::grid_put_cell(mode_grid, 1, r, korv::trimmed(ph.Extra_Par_Name(slot)));
    Show_Value_Code(s.shown, mode_grid, 2, r, pp.Values(slot), Code_Status(pp.Codes(slot)), mode_format);
    const size_t m = static_cast<size_t>(r - 1);
    gui::grid_put_cell_integer(mode_grid, 4, r, m < ph.Modes.Mode_Selection.size() ? ph.Modes.Mode_Selection[m] : 0);
  }
  s.modes = n;
}

// The atom grid's row deleted, with the atom and the shown cells it held,
// so that the rows after it keep their atoms.
void delete_atom_row(Modes_Scratch& s, int row) {
  gui::grid_delete_rows(atom_grid, row, 1);
  if (static_cast<int>(s.atoms.size()) >= row) s.atoms.erase(s.atoms.begin() + (row - 1));
  std::map<std::tuple<int, int, int>, std::string> moved;
  for (const auto& [key, text] : s.shown.text) {
    const auto [grid, column, r] = key;
    if (grid != atom_grid || r < row) moved[key] = text;
    else if (r > row) moved[{grid, column, r - 1}] = text;
  }
  s.shown.text = std::move(moved);
}

bool read_kinds(Modes_Scratch& s);

// A new atom count: a lower one deletes the one row after it (rows further
// down stay, past the count); a higher one clears and heads its last row.
// A count of 0 disables the grids and keeps their rows.
void set_atom_rows(Modes_Scratch& s, int n) {
  if (n <= 0) {
    for (int g : {atom_grid, aniso_grid, vector_grid, mode_grid}) gui::dialog_field_state(g, gui::field_disabled);
    s.zeroed = true;
    return;
  }
  s.zeroed = false;
  const int old = s.rows;
  // the anisotropic rows as shown, by their atom, kept for the atoms that stay
  std::map<int, std::pair<int, std::vector<std::string>>> shown_rows;
  for (int i = 1, r = 0; i <= old; ++i) {
    if (aniso_pairs(kind_of(s, i)) <= 0) continue;
    ++r;
    std::vector<std::string> cells;
    std::string text;
    for (int c = 1; c <= 28 && gui::grid_get_cell(aniso_grid, c, r, text); ++c) cells.push_back(text);
    shown_rows[i] = {kind_of(s, i), std::move(cells)};
  }
  if (n <= old) {
    int shown = 0;
    gui::grid_get_rows(atom_grid, shown);
    if (n + 1 <= shown) delete_atom_row(s, n + 1);
  } else {
    gui::grid_rows(atom_grid, n);
    if (static_cast<int>(s.atoms.size()) > n) s.atoms.resize(static_cast<size_t>(n));
    std::erase_if(s.shown.text, [n](const auto& e) { return std::get<0>(e.first) == atom_grid && std::get<2>(e.first) > n; });
    atom_at(s, n) = Blank_Atom();
    for (int c = 1; c <= 12; ++c) {
      gui::grid_put_cell(atom_grid, c, n, c % 2 == 0 && c > 2 ? "0" : "");
      s.shown.forget(atom_grid, c, n);
    }
    gui::grid_row_label(atom_grid, n, Row_Heading("Atom #", n));
    if (s.bvs) gui::grid_cell_state(atom_grid, 14, n, gui::field_enabled);
  }
  gui::dialog_field_state(atom_grid, gui::field_enabled);
  gui::grid_column_state(atom_grid, 14, gui::field_read_only);
  s.rows = n;
  s.kinds.resize(static_cast<size_t>(n), 0);
  read_kinds(s);
  if (s.bvs)
    for (int i = 1; i <= n; ++i) gui::grid_cell_state(atom_grid, 14, i, gui::field_enabled);
  fill_aniso_grid(s, Aniso_Fill::count);
  for (int i = 1, r = 0; i <= n; ++i) {
    if (aniso_pairs(kind_of(s, i)) <= 0) continue;
    ++r;
    const auto it = shown_rows.find(i);
    if (i > old || it == shown_rows.end() || it->second.first != kind_of(s, i)) continue;
    for (size_t c = 0; c < it->second.second.size(); ++c)
      gui::grid_put_cell(aniso_grid, static_cast<int>(c) + 1, r, it->second.second[c]);
  }
  gui::dialog_field_state(vector_grid, gui::field_disabled);  // still read on OK
}

// The choices of the "Therm. Fact." cells; true when one changed.
bool read_kinds(Modes_Scratch& s) {
  bool changed = false;
  for (int i = 1; i <= s.rows; ++i) {
    const int code = Thermal_Kind_Code(Cell_Text(atom_grid, 13, i));
    const int k = code != -99 ? code : atom_at(s, i).N_t;
    changed = changed || k != kind_of(s, i);
    s.kinds[static_cast<size_t>(i - 1)] = k;
  }
  return changed;
}

void fill_dialog(Modes_Scratch& s, int& na, int& nf) {
  const refine::Refine_Phase_Type& ph = refine::Job.Phases(s.phase);
  na = nf = 0;
  gui::dialog_field_state(vector_grid, gui::field_enabled);
  gui::dialog_field_state(mode_grid, gui::field_enabled);
  gui::dialog_field_state(aniso_grid, gui::field_disabled);
  gui::dialog_put_integer(count_field, ph.Nat);
  s.rows = std::max(ph.Nat, 0);
  if (s.rows == 0) {
    gui::dialog_field_state(atom_grid, gui::field_disabled);
  } else {
    gui::grid_rows(atom_grid, s.rows);
    gui::grid_column_state(atom_grid, 14, gui::field_read_only);
    for (int i = 1; i <= s.rows; ++i) {
      fill_atom_row(s, i);
      na += kind_of(s, i) == 2 ? 1 : 0;
      nf += kind_of(s, i) == 4 ? 1 : 0;
    }
    fill_aniso_grid(s, Aniso_Fill::opening);
  }
  // the modes are shown with or without atoms: OK reads them back
  const int nv = std::min(static_cast<int>(ph.Modes.Vector_Modes.size()), max_modes);
  const int nm = std::min(ph.Modes.N_amplitudes, max_modes);
  gui::dialog_put_integer(vector_count, nv);
  set_vector_rows(s, nv);
  gui::dialog_put_integer(mode_count, nm);
  set_mode_rows(s, nm);
}

Modes_Scratch make_scratch(int phase, int offset) {
  const refine::Refine_Phase_Type& ph = refine::Job.Phases(phase);
  Modes_Scratch s;
  s.phase = phase;
  s.bvs = Uses_Bond_Valence_Species(ph);
  for (int i = 1; i <= ph.Nat; ++i) {
    s.atoms.push_back(refine::Job.Atoms(offset + i));
    s.kinds.push_back(s.atoms.back().N_t);
  }
  return s;
}

// False when moving the phase's parameters up by shift slots would push one
// past the last slot of a pattern.
bool room_for_shift(int phase, int shift, std::string& why) {
  const int last = refine::N_Phase_Params;
  for (int p = 1; p <= refine::Job.Patterns.size(); ++p) {
    const refine::Phase_Pattern_Params& pp = refine::Job.Patterns(p).Phase(phase).Params;
    for (int j = std::max(last - shift + 1, 1); j <= last; ++j)
      if (pp.Values(j) != 0.0f || pp.Codes(j) != 0.0f) {
        why = "Too many amplitudes ! Maximum number: " + std::to_string(refine::Max_Mode_Amplitudes);
        return false;
      }
  }
  return true;
}

// Moves the phase's parameters from slot first on (magnetic and occupational
// amplitudes, special reflections) by shift slots in every pattern.
void shift_after_amplitudes(int phase, int first, int shift) {
  if (shift == 0) return;
  refine::Job_Model_Type& job = refine::Job;
  const int last = refine::N_Phase_Params;
  refine::Refine_Phase_Type& ph = job.Phases(phase);
  auto move = [&](auto& a, auto blank) {
    if (shift > 0) {
      for (int j = last; j >= first + shift; --j) a(j) = a(j - shift);
      for (int j = first; j < first + shift; ++j) a(j) = blank;
    } else {
      for (int j = first + shift; j <= last + shift; ++j) a(j) = a(j - shift);
      for (int j = last + shift + 1; j <= last; ++j) a(j) = blank;
    }
  };
  for (int p = 1; p <= job.Patterns.size(); ++p) {
    refine::Phase_Pattern_Params& pp = job.Patterns(p).Phase(phase).Params;
    move(pp.Values, 0.0f);
    move(pp.Codes, 0.0f);
    move(pp.Numbers, 0);
  }
  move(ph.Extra_Par_Name, korv::blank_text(14));
}

// OK: every cell read into copies, then all stored; false (nothing stored)
// when a cell holds no value of its kind or the atoms pass the job's limit.
bool store_dialog(Modes_Scratch& s) {
  const int phase = s.phase;
  gui::info_error();
  int n = 0, nv = 0, nm = 0;
  if (!gui::dialog_get_integer(count_field, n) || n < 0 || !gui::dialog_get_integer(vector_count, nv) || nv < 0 ||
      !gui::dialog_get_integer(mode_count, nm) || nm < 0) {
    gui::info_error();
    korv::Error_Message("Some cells are undefined (I)");
    return false;
  }
  // counts typed and not yet left: the grids follow them first (new rows blank)
  if (n != s.rows || s.zeroed) set_atom_rows(s, std::min(n, max_rows));
  if (nv != s.vectors) set_vector_rows(s, std::min(nv, max_modes));
  if (nm != s.modes) set_mode_rows(s, std::min(nm, max_modes));
  n = s.zeroed ? 0 : s.rows;
  std::vector<refine::Refine_Atom_Type> atoms;
  int r = 0;
  for (int i = 1; i <= n; ++i) {
    refine::Refine_Atom_Type a = atom_at(s, i);
    gui::info_error();
    bool ok = true;
    korv::set_text(a.Label, Cell_Text(atom_grid, 1, i));
    korv::set_text(a.Typ, Cell_Text(atom_grid, 2, i));
    const int kind = kind_of(s, i);
    for (int k = 1; k <= 5; ++k) {
      // the B of an anisotropic row is what its locked cell shows (0), not the one loaded
      ok = (k == 4 && kind == 2 ? Grid_Get_Value(atom_grid, item_columns[k - 1], i, a.Values(k))
                                : Read_Value_Cell(s.shown, atom_grid, item_columns[k - 1], i, a.Values(k))) &&
           ok;
      Grid_Get_Code(atom_grid, item_columns[k - 1] + 1, i, a.Codes(k));
    }
    if (s.bvs) ok = gui::grid_get_cell_integer(atom_grid, 14, i, a.Spc) && ok;
    a.N_t = kind;
    if (const int pairs = aniso_pairs(kind); pairs > 0) {
      ++r;
      for (int p = 1; p <= pairs; ++p) {
        ok = Read_Value_Cell(s.shown, aniso_grid, 2 * p - 1, r, a.Values(aniso_first_slot(kind) + p - 1)) && ok;
        Grid_Get_Code(aniso_grid, 2 * p, r, a.Codes(aniso_first_slot(kind) + p - 1));
      }
    }
    if (gui::info_error() != 0 || !ok) {
      korv::Error_Message("Some cells are undefined (II)");
      return false;
    }
    atoms.push_back(a);
  }
  nv = s.vectors;
  std::vector<refine::Mode_Vector_Type> vectors;
  for (int i = 1; i <= nv; ++i) {
    const refine::Mode_Vector_Type* old = model_vector(phase, i);
    refine::Mode_Vector_Type v = old ? *old : refine::Mode_Vector_Type{};
    gui::info_error();
    bool ok = gui::grid_get_cell_integer(vector_grid, 1, i, v.Nm);
    v.Atm = Cell_Text(vector_grid, 2, i);
    v.Irrep = Cell_Text(vector_grid, 3, i);
    for (int j = 1; j <= 3; ++j) ok = Read_Value_Cell(s.shown, vector_grid, 3 + j, i, v.V(j)) && ok;
    ok = Read_Value_Cell(s.shown, vector_grid, 7, i, v.Coeff) && ok;
    if (gui::info_error() != 0 || !ok) {
      korv::Error_Message("Some cells are undefined (III)");
      return false;
    }
    vectors.push_back(v);
  }
  const refine::Refine_Phase_Type& ph = refine::Job.Phases(phase);
  const refine::Phase_Pattern_Params& pp = refine::Job.Patterns(1).Phase(phase).Params;
  nm = s.modes;
  struct Amplitude {
    std::string label;
    float value = 0.0f, code = 0.0f;
    int selection = 0;
  };
  std::vector<Amplitude> amplitudes;
  for (int i = 1; i <= nm; ++i) {
    const int slot = refine::Base_Phase_Param_Count + i;
    Amplitude a;
    if (i <= ph.Modes.N_amplitudes) {
      a.value = pp.Values(slot);
      a.code = pp.Codes(slot);
    }
    gui::info_error();
    a.label = korv::fixed_text(Cell_Text(mode_grid, 1, i), 14);
    bool ok = Read_Value_Cell(s.shown, mode_grid, 2, i, a.value);
    Grid_Get_Code(mode_grid, 3, i, a.code);
    ok = gui::grid_get_cell_integer(mode_grid, 4, i, a.selection) && ok;
    if (gui::info_error() != 0 || !ok) {
      korv::Error_Message("Some cells are undefined (IV)");
      return false;
    }
    amplitudes.push_back(a);
  }
  // All read: the atoms first (the one store that can be refused), then the modes.
  std::string why;
  const int first_after = refine::Base_Phase_Param_Count + ph.Modes.N_amplitudes + 1;
  const int shift = nm - ph.Modes.N_amplitudes;
  if (!room_for_shift(phase, shift, why) || !Replace_Phase_Atoms(phase, atoms, Kept_Sash_Records(phase, atoms), why)) {
    korv::Error_Message(why);
    return false;
  }
  shift_after_amplitudes(phase, first_after, shift);
  refine::Refine_Phase_Type& out = refine::Job.Phases(phase);
  refine::Phase_Pattern_Params& pout = refine::Job.Patterns(1).Phase(phase).Params;
  out.Modes.Vector_Modes = vectors;
  std::vector<int> selection;
  for (int i = 1; i <= nm; ++i) {
    const int slot = refine::Base_Phase_Param_Count + i;
    const Amplitude& a = amplitudes[static_cast<size_t>(i - 1)];
    out.Extra_Par_Name(slot) = a.label;
    pout.Values(slot) = a.value;
    pout.Codes(slot) = a.code;
    selection.push_back(a.selection);
  }
  // an unchanged selection keeps its entries (the first may carry +-2 of a list)
  if (selection != out.Modes.Mode_Selection) out.Modes.Mode_Selection = selection;
  out.Furth += nm - out.Modes.N_amplitudes;
  out.Modes.N_amplitudes = nm;
  out.Pcr.Phase_Param_Count = refine::Base_Phase_Param_Count + out.Furth;  // this phase's mark only
  return true;
}

}  // namespace

void Fill_Symmetry_Mode_Atoms_Dialog(int phase, int offset, int& na, int& nf) {
  Modes_Scratch s = make_scratch(phase, offset);
  fill_dialog(s, na, nf);
}

void Symmetry_Mode_Atoms_Dialog(int phase) {
  if (phase < 1 || phase > std::min(refine::Job.Options.Nph, refine::Job.Phases.size())) return;
  if (refine::Job.Patterns.size() < 1) return;
  char title[32];
  std::snprintf(title, sizeof title, "Phase %4d", phase);
  if (!Load_Dialog_Captioned(modes_dialog, std::string("Atoms Information (Symmetry Modes): ") + title)) return;
  gui::dialog_field_colours(count_field, -1, gui::rgb_colour(255, 255, 0));
  gui::dialog_range_integer(count_field, 0, max_rows);
  for (int f : {vector_count, mode_count}) gui::dialog_range_integer(f, 0, max_modes);
  Count_Job_Codes();
  Modes_Scratch s = make_scratch(phase, Phase_Atom_Offset(phase));
  int na = 0, nf = 0;
  fill_dialog(s, na, nf);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind == gui::MessageKind::FieldChanged && m.dialog == modes_dialog) {
      if (m.value2 == atom_grid || m.value2 == aniso_grid) Grid_Code_Toggled(m, 2, value_format);
      int n = 0;
      if (Touches(m, modes_dialog, count_field) && gui::dialog_get_integer(count_field, n) && n >= 0 &&
          (n != s.rows || s.zeroed))
        set_atom_rows(s, std::min(n, max_rows));
      if (Touches(m, modes_dialog, vector_count) && gui::dialog_get_integer(vector_count, n) && n >= 0 &&
          n != s.vectors)
        set_vector_rows(s, std::min(n, max_modes));
      if (Touches(m, modes_dialog, mode_count) && gui::dialog_get_integer(mode_count, n) && n >= 0 && n != s.modes)
        set_mode_rows(s, std::min(n, max_modes));
      gui::info_error();
      // a kind changed: B locked for "Anisotropic", freed for "Isotropic" and
      // "BIso -> BAniso"; grid 1064 laid out again only when its rows change
      if (Touches(m, modes_dialog, atom_grid) && s.rows > 0 && !s.zeroed) {
        const auto before = aniso_rows(s);
        if (read_kinds(s)) {
          for (int i = 1; i <= s.rows; ++i)
            if (const int k = kind_of(s, i); k == 2 || k == 0 || k == -2) lock_b(i, k == 2);
          if (aniso_rows(s) != before) fill_aniso_grid(s, Aniso_Fill::kinds);
        }
      }
      // the amplitudes of the job's modes coloured by their boxes: blue when set, black when not
      if (Touches(m, modes_dialog, mode_grid))
        for (int r = 1; r <= std::min(s.modes, refine::Job.Phases(phase).Modes.N_amplitudes); ++r) {
          int box = 0;
          gui::grid_get_cell_check(mode_grid, 3, r, box);
          Grid_Restatus(mode_grid, 2, r, box == 1 ? "refin" : "fixed", mode_format);
        }
      gui::info_error();
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton || m.dialog != modes_dialog) continue;
    const int b = m.value1;
    if (b == 2) break;
    if (b == fix_atoms)
      for (int r = 1; r <= s.rows; ++r)
        for (int c : item_columns)
          if (!(c == 9 && kind_of(s, r) == 2)) Grid_Restatus(atom_grid, c, r, "fixed", value_format);
    if (b == refine_biso)
      for (int r = 1; r <= s.rows; ++r)
        if (const std::string kind = Cell_Text(atom_grid, 13, r); kind == "Isotropic" || kind == "BIso -> BAniso")
          Grid_Restatus(atom_grid, 9, r, "refin", value_format);
    if (b == fix_atoms || b == refine_baniso) {
      int row = 0;
      for (int r = 1; r <= s.rows; ++r) {
        const int pairs = aniso_pairs(kind_of(s, r));
        if (pairs == 0) continue;
        ++row;
        for (int p = 1; p <= pairs; ++p)
          Grid_Restatus(aniso_grid, 2 * p - 1, row, b == fix_atoms ? "fixed" : "refin", value_format);
      }
    }
    if (b == refine_modes || b == fix_modes)
      for (int r = 1; r <= s.modes; ++r) Grid_Restatus(mode_grid, 2, r, b == fix_modes ? "fixed" : "refin", mode_format);
    gui::info_error();
    if (b == 1 && store_dialog(s)) break;
    gui::select_dialog(modes_dialog);
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(modes_dialog);
}

}  // namespace quillbox
