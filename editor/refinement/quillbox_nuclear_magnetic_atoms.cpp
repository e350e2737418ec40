// Dialogs 185 and 189: the atoms of a nuclear and magnetic phase (|Jbt| 10)
// and of a commensurate modulated structure (|Jbt| 15).  The atom grid
// holds every atom; the moment, anisotropic and displacement grids hold a
// row for each atom (and wave) whose kind asks for one, in atom order.
// When a kind or a wave count changes, the rows are laid out again and
// each row's cells move with its atom.
#include <algorithm>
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
#include "quillbox_run.h"

namespace quillbox {

namespace gui = korv::gui;

namespace {

constexpr int count_field = 1356, refine_positions = 1269, refine_biso = 1509, refine_baniso = 1510, fix_all = 1343;
constexpr int kind_column = 15, last_column = 16, max_rows = 500;
const std::string value_format = "(f10.5)";
const char* const kinds[] = {"Isotropic", "Magnetic", "Anisotropic", "Mag + Aniso", "Form Factor", "Biso -> BAniso"};

// The secondary grids: moments (slots 6-12), anisotropic (betas 13-18 or
// form factors 19-32), displacement waves (slots 12 + 7v .. 18 + 7v, Dep, Dvek).
enum Grid_Kind { moments, anisotropic, waves };

struct Layout {
  int dialog;
  int atom_grid, grid[3];  // grid[waves] 0: none
  bool modulated;
  const char* help;
};
constexpr Layout nuclear{185, 1362, {1363, 1364, 0}, false, "dialog_refphaatm5.htm"};
constexpr Layout modulated{189, 1365, {1366, 1367, 1368}, true, "dialog_refphaatm6.htm"};

// A row of a secondary grid: its atom (1-based in the phase) and wave (an
// anisotropic row: 1 for form factors, 0 for betas).
struct Row_Ref {
  int atom = 0, wave = 0;
  bool operator==(const Row_Ref&) const = default;
};

struct Dialog_State {
  const Layout* l = nullptr;
  int phase = 0;
  std::vector<refine::Refine_Atom_Type> atoms;  // the phase's atoms, grown as rows are added
  std::vector<Row_Ref> rows[3];
  int n = 0;  // rows of the atom grid
  int model_nat = 0;  // the phase's atoms in the job when the dialog opened
  // texts of secondary cells by grid kind, atom, wave, column (kept while rows move)
  std::map<std::tuple<int, int, int, int>, std::string> held;
  // text first shown for a value (atom, slot): left alone, it keeps the model's value
  std::map<std::pair<int, int>, std::string> shown;
};

// The atom's kind (N_t) as the choice cell of its row says; -1 when none.
int row_kind(const Dialog_State& s, int i) {
  const std::string t = Cell_Text(s.l->atom_grid, kind_column, i);
  for (int k = 0; k < 6; ++k)
    if (t == kinds[k]) return k;
  return -1;
}

int row_waves(const Dialog_State& s, int i) {
  if (!s.l->modulated) return 0;
  int w = 0;
  if (!gui::grid_get_cell_integer(s.l->atom_grid, last_column, i, w)) gui::info_error();
  return std::clamp(w, 0, refine::Max_Atom_Waves);
}

bool has_row(const Dialog_State& s, Grid_Kind g, int nt) {
  if (g == moments) return nt == 1 || nt == 3;
  return s.l->modulated ? nt == 2 || nt == 3 : nt >= 2;
}

// Value columns of a row: (column, slot) pairs; the anisotropic row by kind.
std::vector<std::pair<int, int>> value_slots(Grid_Kind g, int nt, int wave) {
  std::vector<std::pair<int, int>> v;
  if (g == moments)
    for (int k = 0; k < 7; ++k) v.push_back({2 * k + 1, 6 + k});
  if (g == anisotropic)
    for (int k = 0; k < (nt == 4 ? 14 : 6); ++k) v.push_back({2 * k + 1, (nt == 4 ? 19 : 13) + k});
  if (g == waves)
    for (int k = 0; k < 7; ++k) v.push_back({2 * k + 1, 12 + 7 * wave + k});
  return v;
}

void put_value(Dialog_State& s, int grid, int column, int row, int atom, int slot) {
  const refine::Refine_Atom_Type& a = s.atoms[static_cast<size_t>(atom - 1)];
  Grid_Put_Value_Code(grid, column, row, a.Values(slot), Code_Status(a.Codes(slot)), value_format);
  std::string t;
  gui::grid_get_cell(grid, column, row, t);
  s.shown.emplace(std::pair{atom, slot}, t);
}

bool read_value(const Dialog_State& s, int grid, int column, int row, int atom, int slot, refine::Refine_Atom_Type& a) {
  std::string t;
  gui::grid_get_cell(grid, column, row, t);
  const auto it = s.shown.find({atom, slot});
  if (it == s.shown.end() || it->second != t)
    if (!Grid_Get_Value(grid, column, row, a.Values(slot))) return false;
  Grid_Get_Code(grid, column + 1, row, a.Codes(slot));
  return true;
}

std::string atom_label(int atom) {
  char b[16];
  std::snprintf(b, sizeof b, "Atom #%-3d", atom);
  return b;
}

void anisotropic_headings(Dialog_State& s, const std::vector<int>& nts) {
  const int grid = s.l->grid[anisotropic];
  int ff = 0, any = 0;
  for (int nt : nts)
    if (has_row(s, anisotropic, nt)) ++any, ff += nt == 4;
  static const char* const betas[] = {"B11", "B22", "B33", "B12", "B13", "B23"};
  const bool all_ff = !s.l->modulated && any > 0 && ff == any;
  const bool mixed = !s.l->modulated && ff > 0 && ff < any;
  for (int c = 1; c <= 28; ++c) gui::grid_column_state(s.l->grid[anisotropic], c, gui::field_enabled);
  for (int k = 1; k <= 14; ++k) {
    const std::string f = "F" + std::to_string(k);
    std::string head = all_ff ? f : mixed ? (k <= 6 ? std::string(betas[k - 1]) + "/" + f : f) : k <= 6 ? betas[k - 1] : " ";
    gui::grid_column_title(grid, 2 * k - 1, head);
  }
  if (!all_ff && !mixed) {
    for (int c = 13; c <= 14; ++c) gui::grid_column_state(grid, c, gui::field_read_only);
    for (int c = 15; c <= 28; ++c) gui::grid_column_state(grid, c, gui::field_hidden);
  }
}

// Cell texts of the secondary rows kept by atom, then the rows laid out for
// the kinds and wave counts the atom grid shows, each row's cells refilled.
void relayout(Dialog_State& s) {
  std::vector<int> nts, nws;
  for (int i = 1; i <= s.n; ++i) {
    nts.push_back(row_kind(s, i));
    nws.push_back(row_waves(s, i));
  }
  while (static_cast<int>(s.atoms.size()) < s.n) s.atoms.push_back(Blank_Atom());
  for (int g = moments; g <= waves; ++g) {
    const int grid = s.l->grid[g];
    if (grid == 0) continue;
    for (size_t r = 0; r < s.rows[g].size(); ++r)
      for (int c = 1; c <= 28; ++c) {
        std::string t;
        if (gui::grid_get_cell(grid, c, static_cast<int>(r) + 1, t))
          s.held[{g, s.rows[g][r].atom, s.rows[g][r].wave, c}] = t;
      }
    gui::info_error();
    std::vector<Row_Ref> now;
    for (int i = 1; i <= s.n; ++i) {
      const int nt = nts[static_cast<size_t>(i - 1)];
      if (g == waves) {
        for (int v = 1; v <= nws[static_cast<size_t>(i - 1)]; ++v) now.push_back({i, v});
      } else if (has_row(s, static_cast<Grid_Kind>(g), nt)) {
        now.push_back({i, g == anisotropic && nt == 4 ? 1 : 0});  // form factors are other values than betas
      }
    }
    if (g == anisotropic) anisotropic_headings(s, nts);
    gui::dialog_field_state(grid, now.empty() ? gui::field_disabled : gui::field_enabled);
    gui::grid_rows(grid, static_cast<int>(now.size()));
    for (size_t r = 0; r < now.size(); ++r) {
      const int row = static_cast<int>(r) + 1, atom = now[r].atom, wave = now[r].wave;
      gui::grid_row_label(grid, row, g == waves ? Row_Heading("Atom #", atom) : atom_label(atom));
      if (r < s.rows[g].size() && s.rows[g][r] == now[r]) continue;  // the row is the atom's already
      const int nt = nts[static_cast<size_t>(atom - 1)];
      bool from_held = false;
      for (int c = 1; c <= 28; ++c) {
        const auto it = s.held.find({g, atom, wave, c});
        if (it == s.held.end()) continue;
        from_held = true;
        gui::grid_put_cell(grid, c, row, it->second);
      }
      gui::info_error();
      if (from_held) continue;
      for (int c = 1; c <= 28; ++c)  // nothing of the row's former atom stays
        if (!gui::grid_put_cell(grid, c, row, "")) gui::grid_put_cell(grid, c, row, "0");
      gui::info_error();
      for (const auto& [column, slot] : value_slots(static_cast<Grid_Kind>(g), nt, wave))
        put_value(s, grid, column, row, atom, slot);
      if (g == waves) {
        const refine::Refine_Atom_Type& a = s.atoms[static_cast<size_t>(atom - 1)];
        gui::grid_put_cell_integer(grid, 15, row, a.Dep(wave));
        gui::grid_put_cell_integer(grid, 16, row, a.Dvek(wave));
      }
    }
    s.rows[g] = now;
  }
}

void set_atom_rows(Dialog_State& s, int n) {
  const int grid = s.l->atom_grid;
  gui::dialog_field_state(grid, n > 0 ? gui::field_enabled : gui::field_disabled);
  if (n > 0) {
    Label_Grid_Rows(grid, n);
  }
  s.n = std::max(n, 0);
}

void fill_atom_row(Dialog_State& s, int i) {
  const refine::Refine_Atom_Type& a = s.atoms[static_cast<size_t>(i - 1)];
  const int grid = s.l->atom_grid;
  gui::grid_put_cell(grid, 1, i, korv::trimmed(a.Label));
  gui::grid_put_cell(grid, 2, i, korv::trimmed(a.Typ));
  gui::grid_put_cell_integer(grid, 3, i, a.Mag);
  gui::grid_put_cell_integer(grid, 4, i, a.Vek);
  for (int k = 0; k < 5; ++k) put_value(s, grid, 5 + 2 * k, i, i, 1 + k);
  if (a.N_t >= 0 && a.N_t <= 4) gui::grid_put_cell(grid, kind_column, i, kinds[a.N_t]);
  gui::grid_put_cell_integer(grid, last_column, i, s.l->modulated ? a.Nki : a.Spc);
}

void restatus_rows(int grid, int rows, std::initializer_list<int> columns, const char* status) {
  for (int r = 1; r <= rows; ++r)
    for (int c : columns) Grid_Restatus(grid, c, r, status, value_format);
}

// How many of the phase's atoms still in the dialog have, in the job (not in
// the grid's choices, which count only at OK), a kind that passes.
template <class Pass>
int job_kind_count(const Dialog_State& s, Pass pass) {
  int k = 0;
  for (int i = 1; i <= std::min(s.n, s.model_nat); ++i) k += pass(s.atoms[static_cast<size_t>(i - 1)].N_t) ? 1 : 0;
  return k;
}

// The value columns 1, 3, .. last of the first rows of a secondary grid, when
// it has rows; rows past its end and cells without a number are skipped.
void restatus_first_rows(const Dialog_State& s, Grid_Kind g, int rows, int last, const char* status) {
  if (s.rows[g].empty()) return;  // the grid is disabled
  rows = std::min(rows, static_cast<int>(s.rows[g].size()));
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= last; c += 2) Grid_Restatus(s.l->grid[g], c, r, status, value_format);
}

// The anisotropic rows "Refine B_aniso" and "Fix All" pass over.  Refine
// B_aniso: as many as atoms neither magnetic only nor of kind -2.  Fix All:
// as many as atoms not magnetic only, or in the modulated layout as many as
// atoms with betas (kinds 2 and 3).  The modulated layout has only the six
// betas; the other all fourteen values.
void restatus_anisotropic(const Dialog_State& s, bool fix) {
  const int k = !fix                 ? job_kind_count(s, [](int nt) { return nt != 1 && nt != -2; })
                : s.l->modulated ? job_kind_count(s, [](int nt) { return nt == 2 || nt == 3; })
                                 : job_kind_count(s, [](int nt) { return nt != 1; });
  restatus_first_rows(s, anisotropic, k, s.l->modulated ? 11 : 27, fix ? "fixed" : "refin");
}

// Every cell into copies of the atoms; false when one does not read.
bool read_atoms(Dialog_State& s, std::vector<refine::Refine_Atom_Type>& out) {
  const int grid = s.l->atom_grid;
  gui::info_error();
  bool ok = true;
  for (int i = 1; i <= s.n; ++i) {
    refine::Refine_Atom_Type a = s.atoms[static_cast<size_t>(i - 1)];
    korv::set_text(a.Label, Cell_Text(grid, 1, i));
    korv::set_text(a.Typ, Cell_Text(grid, 2, i));
    ok = gui::grid_get_cell_integer(grid, 3, i, a.Mag) && ok;
    ok = gui::grid_get_cell_integer(grid, 4, i, a.Vek) && ok;
    for (int k = 0; k < 5; ++k) ok = read_value(s, grid, 5 + 2 * k, i, i, 1 + k, a) && ok;
    const int nt = row_kind(s, i);
    // no choice is choice 0 (N_t -1); a kind the list does not offer stays
    if (nt >= 0) a.N_t = nt;
    else if (a.N_t >= 0 && a.N_t <= 5) a.N_t = -1;
    int last = 0;
    ok = gui::grid_get_cell_integer(grid, last_column, i, last) && ok;
    if (s.l->modulated) {
      ok = last >= 0 && last <= refine::Max_Atom_Waves && ok;
      a.Nki = last;
    } else {
      a.Spc = last;
    }
    out.push_back(a);
  }
  for (int g = moments; g <= waves; ++g) {
    const int sg = s.l->grid[g];
    for (size_t r = 0; sg != 0 && r < s.rows[g].size(); ++r) {
      const Row_Ref& ref = s.rows[g][r];
      refine::Refine_Atom_Type& a = out[static_cast<size_t>(ref.atom - 1)];
      const int row = static_cast<int>(r) + 1;
      for (const auto& [column, slot] : value_slots(static_cast<Grid_Kind>(g), a.N_t, ref.wave))
        ok = read_value(s, sg, column, row, ref.atom, slot, a) && ok;
      if (g == waves) {
        ok = gui::grid_get_cell_integer(sg, 15, row, a.Dep(ref.wave)) && ok;
        ok = gui::grid_get_cell_integer(sg, 16, row, a.Dvek(ref.wave)) && ok;
      }
    }
  }
  return ok && gui::info_error() == 0;
}

void atoms_dialog(const Layout& l, int phase) {
  if (phase < 1 || phase > std::min(refine::Job.Options.Nph, refine::Job.Phases.size())) return;
  const refine::Refine_Phase_Type& ph = refine::Job.Phases(phase);
  Dialog_State s;
  s.l = &l;
  s.phase = phase;
  const int offset = Phase_Atom_Offset(phase);
  for (int i = 1; i <= ph.Nat; ++i) s.atoms.push_back(refine::Job.Atoms(offset + i));
  s.model_nat = ph.Nat;
  char title[32];
  std::snprintf(title, sizeof title, "Phase %4d", phase);
  if (!Load_Dialog_Captioned(l.dialog, std::string("Atoms Information: ") + title)) return;
  gui::dialog_field_colours(count_field, -1, gui::rgb_colour(255, 255, 0));
  gui::dialog_put_integer(count_field, ph.Nat);
  Count_Job_Codes();
  static const char* const cartesian[] = {"Re[x]", "Re[y]", "Re[z]", "Im[x]", "Im[y]", "Im[z]"};
  static const char* const basis[] = {"C1", "C2", "C3", "C4", "C5", "C6"};
  static const char* const spherical[] = {"Re[m]", "Re[Phi]", "Re[Thet]", "Im[m]", "Im[Phi]", "Im[Thet]"};
  const char* const* heads = ph.Jbt >= 1 ? cartesian : (!l.modulated && ph.Isy == -2) ? basis : spherical;
  for (int k = 0; k < 6; ++k) gui::grid_column_title(l.grid[moments], 2 * k + 1, heads[k]);
  set_atom_rows(s, ph.Nat);
  for (int i = 1; i <= s.n; ++i) fill_atom_row(s, i);
  relayout(s);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind == gui::MessageKind::FieldChanged && m.dialog == l.dialog) {
      // the code boxes: even columns (below 15 where the atom and wave grids end in integers)
      if (m.value2 != count_field && m.value2 != 0 && m.entered_column % 2 == 0 &&
          (m.entered_column < kind_column || m.value2 == l.grid[anisotropic]))
        Grid_Code_Toggled(m, 2, value_format);
      // a kind or a wave count left: the rows follow the atoms
      if (m.value1 == l.atom_grid && (m.column == kind_column || (l.modulated && m.column == last_column))) relayout(s);
      int n = 0;
      // The count as the field entered (a new count, or the focus moving to it).
      if (m.value2 == count_field && gui::dialog_get_integer(count_field, n) && n >= 0 && n <= max_rows &&
          n != s.n) {
        set_atom_rows(s, n);
        relayout(s);
      }
      gui::info_error();
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton || m.dialog != l.dialog) continue;
    const int b = m.value1;
    if (b == 9) Show_Help_Page(l.help);
    if (b == 2) break;
    if (b == refine_positions) restatus_rows(l.atom_grid, s.n, {5, 7, 9}, "refin");
    if (b == refine_biso) restatus_rows(l.atom_grid, s.n, {11}, "refin");
    if (b == refine_baniso) restatus_anisotropic(s, false);
    if (b == fix_all) {
      // the moment and anisotropic rows as many as the job's kinds give
      restatus_rows(l.atom_grid, s.n, {5, 7, 9, 11, 13}, "fixed");
      restatus_first_rows(s, moments, job_kind_count(s, [](int nt) { return nt == 1 || nt == 3; }), 13, "fixed");
      restatus_anisotropic(s, true);
      if (l.grid[waves] != 0)
        restatus_rows(l.grid[waves], static_cast<int>(s.rows[waves].size()), {1, 3, 5, 7, 9, 11, 13}, "fixed");
    }
    if (b == 1) {
      int n = 0;
      gui::info_error();
      if (gui::dialog_get_integer(count_field, n) && n != s.n) set_atom_rows(s, n);
      relayout(s);  // the rows as the choices now say
      std::vector<refine::Refine_Atom_Type> out;
      std::string why;
      if (!read_atoms(s, out)) {
        korv::Error_Message("Some Cells are undefined");
      } else if (Replace_Phase_Atoms(phase, out, Kept_Sash_Records(phase, out), why)) {
        break;
      } else {
        korv::Error_Message(why);
      }
    }
    gui::select_dialog(l.dialog);
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(l.dialog);
}

}  // namespace

void Nuclear_Magnetic_Atoms_Dialog(int phase) { atoms_dialog(nuclear, phase); }
void Modulated_Atoms_Dialog(int phase) { atoms_dialog(modulated, phase); }

}  // namespace quillbox
