/*
 * Edits range limits, linear restraints and each phase's distance, angle and moment restraints in
 * one tabbed dialog. Restraints_Dialog copies the job into a Dialog_State, the fill functions
 * write that to the grids, and on OK store reads the pages in order and writes them back to
 * refine::Job. Dialog_State also remembers what the cells showed at opening, so that an untouched
 * cell can give back the model's value and not its rounded text. Rotations are kept as signed
 * codes, which the menu functions turn into menu positions and back. The helpers act on the
 * currently selected dialog page, so a page must be selected before its controls are used.
 */
#include "quillbox_restraints.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "korv_gui.h"
#include "korv_messages.h"
#include "korv_text.h"
#include "quillbox_codes.h"
#include "quillbox_constraints.h"
#include "quillbox_dialog_support.h"
#include "quillbox_main_window.h"
#include "quillbox_refined_names.h"
#include "quillbox_run.h"
#include "refine_control_file_body.h"

namespace quillbox {

namespace gui = korv::gui;

namespace {

constexpr int restraints_dialog = 139, tab = 1508;
constexpr int limits_page = 294, linear_page = 296, distance_page = 297, angle_page = 311, moment_page = 312;
constexpr int limits_spin = 1214, limits_grid = 1215, linear_spin = 1371, linear_grid = 1427;
constexpr int phase_spin = 1507, phase_name = 1254;
constexpr int distance_spin = 1256, distance_grid = 1320, angle_spin = 1257, angle_grid = 1319;
constexpr int moment_spin = 1258, moment_grid = 1261;
constexpr int shown_rows = 50;    // rows of every grid of the dialog
constexpr int count_range = 100;  // highest count of the phase pages' spins
// Full red and full green: 255 + 256 * 255 = 65535.
constexpr int yellow = 65535;     // red + 256 green
constexpr int label_length = 6;   // atom labels of the restraints

// Rotation code c stands at index c - 1: codes 1 to 24 are the non-hexagonal set, 25 to 36 the
// hexagonal one. The order is part of the meaning of a stored Symop, so an entry moved here
// changes existing restraints. Menu choices are also looked up by this exact text, inner spaces
// included.
const char* const rotation_texts[Restraint_Rotation_Count] = {
    "( x, y, z)",       "(-x,-y, z)",       "(-x, y,-z)",       "( x,-y,-z)",       "( z, x, y)",
    "( z,-x,-y)",       "(-z,-x, y)",       "(-z, x,-y)",       "( y, z, x)",       "(-y, z,-x)",
    "( y,-z,-x)",       "(-y,-z, x)",       "( y, x,-z)",       "(-y,-x,-z)",       "( y,-x, z)",
    "(-y, x, z)",       "( x, z,-y)",       "(-x, z, y)",       "(-x,-z,-y)",       "( x,-z, y)",
    "( z, y,-x)",       "( z,-y, x)",       "(-z, y, x)",       "(-z,-y,-x)",       "( x,    y, z)",
    "(  -y, x-y, z)",   "(-x+y,-x  , z)",   "(-x   ,   -y, z)", "(   y,-x+y, z)",   "( x-y, x  , z)",
    "(    y, x  ,-z)",  "( x-y,   -y,-z)",  "(-x   ,-x+y,-z)",  "(   -y,-x   ,-z)", "(-x+y,   y,-z)",
    "( x   , x-y,-z)"};

std::string trimmed(const std::string& s) { return std::string(korv::trimmed(s)); }

// The value is clamped to the range, and the count is read back from the spin on OK. Callers
// therefore raise high where the job may hold more rows than usual: 60 limits give a range of 0 to
// 60, where a top of 50 would lose ten of them.
void spin(int control, int low, int high, int value) {
  gui::dialog_field_colours(control, -1, yellow);
  gui::dialog_range_integer(control, low, high);
  gui::dialog_put_integer(control, std::clamp(value, low, high));
}

std::string relation_label(int row) { return "Relation #" + std::to_string(row); }

std::string translation_text(const float* t, int width, int decimals) {
  std::string s;
  char b[32];
  for (int k = 0; k < 3; ++k) {
    std::snprintf(b, sizeof b, "%*.*f", width, decimals, static_cast<double>(t[k]));
    s += b;
  }
  return s;
}

// A phase's soft restraints as the dialog edits them.
struct Phase_Copy {
  std::vector<refine::Distance_Restraint_Type> distances;
  std::vector<refine::Angle_Restraint_Type> angles;
  std::vector<refine::Moment_Restraint_Type> moments;
};

// The working copy behind the open dialog. The options here only serve to fill the pages; store
// starts again from the job's own options, while the phases are edited here first and copied to
// the job afterwards.
struct Dialog_State {
  refine::Run_Options_Type options;  // limits and linear restraints
  std::vector<Phase_Copy> phases;    // one per phase of the job
  std::vector<std::string> variables;
  std::unordered_map<std::string, int> numbers;
  int phase = 0;                     // the phase on the phase pages (0: none)
  Shown_Cells shown;                 // real cells as first written
  // An angle row has two translations, so its first number is the grid times ten plus 1 or 2:
  // 13191 and 13192 for grid 1319. Distance rows use the plain grid number.
  std::map<std::pair<int, int>, std::string> shown_translation;  // (grid, row) of translation cells
  // parameter numbers of rows shown with a blank variable (their name names
  // no entry of the list): a blank cell left so keeps the number on OK
  std::map<std::pair<int, int>, int> unnamed;  // (column, row) of grid 1215 or 1427
  // As above for the terms of the linear restraints: term k of row j stands under column 2k + 4,
  // so the third term of row 2 is at (10, 2).
  std::map<std::pair<int, int>, int> unnamed_terms;
};

// The declared count is not taken at its word: a negative one becomes 0 and one above the list's
// size is cut to it, so that 1 to nph() are valid phase indexes.
int nph() { return std::clamp(refine::Job.Options.Nph, 0, refine::Job.Phases.size()); }

// Decides which of two pages a phase uses: moments for a Jbt of 1 or 5 of either sign, angles for
// the others. Filling and reading must agree on it.
bool moments_page(int phase) {
  const int jbt = std::abs(refine::Job.Phases(phase).Jbt);
  return jbt == 1 || jbt == 5;
}

// Options count from 1, and option 1 is the blank entry that heads the list. Anything outside the
// list, such as the 0 passed by count_changed, also gives a blank cell.
void put_variable(const Dialog_State& s, int grid, int column, int row, int option) {
  gui::grid_put_cell(grid, column, row, option >= 1 && option <= static_cast<int>(s.variables.size())
                                            ? s.variables[static_cast<size_t>(option - 1)]
                                            : std::string());
}

// The cell is recorded after it is written, because what counts later is the rounded text on show
// and not v itself.
void put_real(Dialog_State& s, int grid, int column, int row, float v, const char* format) {
  gui::grid_put_cell_real(grid, column, row, v, format);
  s.shown.keep(grid, column, row);
}

// Rows of a count grid: n > 0 enables it with n rows; new rows come empty.
void size_grid(int grid, int n, bool labels) {
  // A count of 0 only disables the grid; its rows stay. fill_phase therefore sets the rows to 0
  // itself before it shows a phase.
  if (n <= 0) {
    gui::dialog_field_state(grid, gui::field_disabled);
    return;
  }
  gui::dialog_field_state(grid, gui::field_enabled);
  gui::grid_rows(grid, n);
  if (labels)
    for (int r = 1; r <= n; ++r) gui::grid_row_label(grid, r, relation_label(r));
}

// n starts at 0 and negative counts are raised to 0, so the callers can use the result as a
// container size.
int count_of(int control) {
  int n = 0;
  gui::dialog_get_integer(control, n);
  return std::max(n, 0);
}

// ---- range limits and linear restraints

void fill_limits(Dialog_State& s) {
  const refine::Run_Options_Type& o = s.options;
  gui::select_dialog(limits_page);
  const int n = static_cast<int>(o.Limits.size());
  spin(limits_spin, 0, std::max(shown_rows, n), n);
  gui::grid_column_items(limits_grid, 1, s.variables);
  size_grid(limits_grid, n, true);
  for (int i = 1; i <= n; ++i) {
    const refine::Parameter_Limit_Type& l = o.Limits[static_cast<size_t>(i - 1)];
    // The bounds are stored by parameter number, not by row: a relation on parameter 7 has its
    // bounds at index 6. The max keeps a number of 0 from wrapping round to a huge index.
    const size_t k = static_cast<size_t>(std::max(l.Number - 1, 0));
    const int option = Variable_Entry(s.variables, l.Number, refine::Job);
    put_variable(s, limits_grid, 1, i, option);
    // Option 1 for a valid number means that no list entry matched its name. The number is noted,
    // as the blank cell alone could not give it back on OK.
    if (option == 1 && l.Number >= 1) s.unnamed[{1, i}] = l.Number;
    put_real(s, limits_grid, 2, i, k < o.Lower_Limit.size() ? o.Lower_Limit[k] : 0.0f, "(f10.5)");
    put_real(s, limits_grid, 3, i, k < o.Upper_Limit.size() ? o.Upper_Limit[k] : 0.0f, "(f10.5)");
    // The model holds the step as a size and a sign flag, the cell as one signed number: Step 0.5
    // with the flag at 1 shows as -0.5. read_limits splits it again.
    put_real(s, limits_grid, 4, i, l.Step_Negative > 0.01f ? -l.Step : l.Step, "(f10.5)");
    gui::grid_put_cell_check(limits_grid, 5, i, l.Boundary == 1 ? 1 : 0);
  }
}

// Term k has its coefficient in column 2k + 3 and its variable in 2k + 4, so term 3 uses columns 9
// and 10. Terms beyond N_Coef are made read-only, the others get state -1.
void linear_row_states(const refine::Linear_Restraint_Type& r, int row) {
  for (int k = 1; k <= refine::Max_Restraint_Coefs; ++k) {
    const int state = k > r.N_Coef ? gui::field_read_only : -1;
    gui::grid_cell_state(linear_grid, 2 * k + 3, row, state);
    gui::grid_cell_state(linear_grid, 2 * k + 4, row, state);
  }
}

void fill_linear(Dialog_State& s) {
  const refine::Run_Options_Type& o = s.options;
  gui::select_dialog(linear_page);
  const int n = static_cast<int>(o.Linear_Restraints.size());
  spin(linear_spin, 0, refine::Max_Linear_Restraints, n);
  for (int k = 1; k <= refine::Max_Restraint_Coefs; ++k) gui::grid_column_items(linear_grid, 2 * k + 4, s.variables);
  size_grid(linear_grid, n, true);
  for (int j = 1; j <= n; ++j) {
    const refine::Linear_Restraint_Type& r = o.Linear_Restraints[static_cast<size_t>(j - 1)];
    gui::grid_put_cell(linear_grid, 1, j, trimmed(r.Name));
    gui::grid_put_cell_integer(linear_grid, 2, j, r.N_Coef);
    put_real(s, linear_grid, 3, j, r.Value, "(f10.5)");
    put_real(s, linear_grid, 4, j, r.Sigma, "(f10.5)");
    // The stored count is capped at Max_Restraint_Coefs, since it indexes both Coef and Param.
    for (int k = 1; k <= std::min(r.N_Coef, refine::Max_Restraint_Coefs); ++k) {
      put_real(s, linear_grid, 2 * k + 3, j, r.Coef(k), "(f10.5)");
      const int option = Variable_Entry(s.variables, r.Param(k), refine::Job);
      put_variable(s, linear_grid, 2 * k + 4, j, option);
      if (option == 1 && r.Param(k) >= 1) s.unnamed_terms[{2 * k + 4, j}] = r.Param(k);
    }
    linear_row_states(r, j);
  }
}

// The parameter number of the variable cell: a blank cell shown so at
// opening keeps the number of the model; 0 when it names none.
int read_variable(const Dialog_State& s, const std::map<std::pair<int, int>, int>& unnamed, int grid, int column, int row) {
  // A cell yields a number in one of two ways: by its name through the map of named parameters,
  // or, when blank, through the number noted at opening. A name the map lacks counts as none
  // chosen and gives 0, which is free for this because parameters are numbered from 1.
  const std::string name = Cell_Text(grid, column, row);
  if (name.empty()) {
    const auto kept = unnamed.find({column, row});
    return kept == unnamed.end() ? 0 : kept->second;
  }
  const auto it = s.numbers.find(name);
  return it == s.numbers.end() ? 0 : it->second;
}

bool read_real(const Dialog_State& s, int grid, int column, int row, float& v) {
  return Read_Value_Cell(s.shown, grid, column, row, v);
}

// Every row is read; a row that fails keeps the relation it held (a row
// added to the count that fails is left out: a relation naming no
// parameter would stop the control file's writer), and one box follows.
bool read_limits(Dialog_State& s, refine::Run_Options_Type& o) {
  gui::select_dialog(limits_page);
  const int n = count_of(limits_spin);
  // A copy is needed because o.Limits is replaced at the end, while the old rows still serve as
  // fallback for failed rows and tell which flags to clear.
  const std::vector<refine::Parameter_Limit_Type> had = o.Limits;
  std::vector<refine::Parameter_Limit_Type> limits;
  bool undefined = false, unnamed = false;
  gui::info_error();
  for (int i = 1; i <= n; ++i) {
    const bool old_row = static_cast<size_t>(i) <= had.size();
    refine::Parameter_Limit_Type l = old_row ? had[static_cast<size_t>(i - 1)] : refine::Parameter_Limit_Type{};
    auto keep_old = [&] {
      if (old_row) limits.push_back(had[static_cast<size_t>(i - 1)]);
    };
    const int number = read_variable(s, s.unnamed, limits_grid, 1, i);
    // Only the first row without a parameter brings up a box; later ones are handled the same way
    // in silence, and the function still returns false.
    if (number == 0) {
      if (!unnamed) korv::Info_Message("Range relation #" + std::to_string(i) + ": no refined parameter chosen");
      unnamed = true;
      keep_old();
      continue;
    }
    const size_t k = static_cast<size_t>(number - 1);
    // The starting bounds come from the parameter the row held before, even if it now names
    // another. A row moved from parameter 3 to 5 with its bounds untouched thus carries the bounds
    // of 3 over to 5.
    const size_t old = static_cast<size_t>(std::max(l.Number - 1, 0));
    const bool same = l.Number == number;
    // a cell left alone keeps the value it shows, the old relation's
    float low = l.Number >= 1 && old < o.Lower_Limit.size() ? o.Lower_Limit[old] : 0.0f;
    float high = l.Number >= 1 && old < o.Upper_Limit.size() ? o.Upper_Limit[old] : 0.0f;
    float step = l.Step_Negative > 0.01f ? -l.Step : l.Step;
    // In the next two reads the call stands before && ok, so that each cell is read even after an
    // earlier one failed.
    bool ok = read_real(s, limits_grid, 2, i, low);
    ok = read_real(s, limits_grid, 3, i, high) && ok;
    ok = read_real(s, limits_grid, 4, i, step) && ok;
    int bp = 0;
    gui::grid_get_cell_check(limits_grid, 5, i, bp);
    if (!ok) {
      undefined = true;
      keep_old();
      continue;
    }
    // The four lists share one index and grow together. A relation on parameter 12 with room for 8
    // takes them to 12 entries, the new ones without limits and with blank names.
    if (o.Lower_Limit.size() <= k) {
      o.Has_Limits.resize(k + 1, 0);
      o.Lower_Limit.resize(k + 1, 0.0f);
      o.Upper_Limit.resize(k + 1, 0.0f);
      o.Param_Name.resize(k + 1, korv::blank_text(20));
    }
    o.Lower_Limit[k] = low;
    o.Upper_Limit[k] = high;
    // The name is replaced only when the row has moved to another parameter. An unchanged row
    // keeps the stored name, which may be a shortened form of the one in the list, and a blank
    // cell never wipes it.
    if (!same && !Cell_Text(limits_grid, 1, i).empty()) {
      o.Param_Name[k] = korv::blank_text(20);
      korv::set_text(o.Param_Name[k], Cell_Text(limits_grid, 1, i));
    }
    l.Number = number;
    // The signed cell is split again: -0.02 is stored as Step 0.02 with the flag at 1, while 0
    // leaves the flag at 0.
    l.Step = std::abs(step);
    l.Step_Negative = step < 0.0f ? 1.0f : 0.0f;
    l.Boundary = bp;
    limits.push_back(l);
  }
  if (undefined) {
    gui::info_error();
    korv::Info_Message("There are some fields undefined");
  }
  // First the flags of all old relations are cleared, then those of the new list are set. A
  // parameter that is no longer listed loses its flag; in the reverse order the ones still listed
  // would lose theirs too.
  for (const refine::Parameter_Limit_Type& l : had)
    if (l.Number >= 1 && static_cast<size_t>(l.Number) <= o.Has_Limits.size()) o.Has_Limits[static_cast<size_t>(l.Number - 1)] = 0;
  for (const refine::Parameter_Limit_Type& l : limits)
    if (l.Number >= 1 && static_cast<size_t>(l.Number) <= o.Has_Limits.size()) o.Has_Limits[static_cast<size_t>(l.Number - 1)] = 1;
  o.Limits = std::move(limits);
  // The count follows the rows kept, not the spin: a failed row that was newly added is missing
  // from both.
  o.Nre = static_cast<int>(o.Limits.size());
  return !undefined && !unnamed;
}

// Every row is read; a row that fails keeps the restraint it held (an
// added row, an empty one), and one box follows.
bool read_linear(Dialog_State& s, refine::Run_Options_Type& o) {
  gui::select_dialog(linear_page);
  const int n = count_of(linear_spin);
  // The list takes its length from the spin. Old restraints fill the rows they had, rows beyond
  // them start out empty, and a smaller count drops the last ones.
  std::vector<refine::Linear_Restraint_Type> list(static_cast<size_t>(n));
  for (int j = 1; j <= n; ++j)
    if (static_cast<size_t>(j) <= o.Linear_Restraints.size()) list[static_cast<size_t>(j - 1)] = o.Linear_Restraints[static_cast<size_t>(j - 1)];
  bool undefined = false, told = false;
  gui::info_error();
  for (int j = 1; j <= n; ++j) {
    refine::Linear_Restraint_Type& r = list[static_cast<size_t>(j - 1)];
    // The row is read in place, so this copy is what undoes a partly read one.
    const refine::Linear_Restraint_Type was = r;
    const std::string where = "Linear restraint #" + std::to_string(j);
    // The box appears for the first fault only, but the row is put back each time.
    auto tell = [&](const std::string& text) {
      if (!told) korv::Info_Message(text);
      told = true;
      r = was;
    };
    std::string name;
    gui::grid_get_cell(linear_grid, 1, j, name);
    r.Name = korv::blank_text(8);
    // The name is cut to the 8 characters that the field holds and padded with blanks if shorter.
    korv::set_text(r.Name, std::string(korv::trimmed(name)).substr(0, 8));
    int nc = 0;
    bool ok = gui::grid_get_cell_integer(linear_grid, 2, j, nc);
    ok = read_real(s, linear_grid, 3, j, r.Value) && ok;
    ok = read_real(s, linear_grid, 4, j, r.Sigma) && ok;
    // This must come before the coefficients are read, because nc sets how far the loop goes into
    // Coef. It is skipped when a cell could not be read, which is reported separately.
    if (ok && (nc < 0 || nc > refine::Max_Restraint_Coefs)) {
      tell(where + ": the number of coefficients is 0 to 10");
      continue;
    }
    // The condition tests ok first, so the loop ends at the first coefficient that cannot be read.
    for (int k = 1; ok && k <= nc; ++k) ok = read_real(s, linear_grid, 2 * k + 3, j, r.Coef(k));
    if (!ok) {
      undefined = true;
      r = was;
      continue;
    }
    r.N_Coef = nc;
    for (int k = 1; k <= nc; ++k) {
      const int number = read_variable(s, s.unnamed_terms, linear_grid, 2 * k + 4, j);
      // tell puts the whole row back, including the terms already assigned, so leaving the loop
      // here does not leave a mixture of old and new terms.
      if (number == 0) {
        tell(where + ", variable " + std::to_string(k) + ": no refined parameter chosen");
        break;
      }
      r.Param(k) = number;
    }
  }
  if (undefined) {
    gui::info_error();
    korv::Info_Message("There are some fields undefined");
  }
  o.Linear_Restraints = std::move(list);
  // Unlike the range limits, failed rows stay in the list here, so the count is always that of the
  // spin.
  o.NLI = n;
  return !undefined && !told;
}

// ---- the phase pages

void fill_phase(Dialog_State& s, int f) {
  const Phase_Copy& c = s.phases[static_cast<size_t>(f - 1)];
  const std::vector<std::string>& menu = Restraint_Rotation_Menu();
  const std::string name = trimmed(refine::Job.Phases(f).Phase_Name);
  const bool moments = moments_page(f);
  gui::select_dialog(restraints_dialog);
  // The angle and moment tabs exclude each other: for any phase exactly one of them can be opened.
  gui::dialog_tab_enable(tab, 4, !moments);
  gui::dialog_tab_enable(tab, 5, moments);
  for (int page : {distance_page, angle_page, moment_page}) {
    // The three pages carry the same control numbers for the phase spin and name, so each page is
    // selected before they are written.
    gui::select_dialog(page);
    spin(phase_spin, 1, nph(), f);
    gui::dialog_put_string(phase_name, name);
    gui::dialog_field_colours(phase_name, 16711680, -1);  // blue
  }
  for (const auto& [page, grid] : {std::pair{distance_page, distance_grid}, {angle_page, angle_grid}, {moment_page, moment_grid}}) {
    gui::select_dialog(page);
    gui::grid_rows(grid, 0);  // nothing of the phase shown before stays
  }
  gui::select_dialog(distance_page);
  const int nd = static_cast<int>(c.distances.size());
  spin(distance_spin, 0, std::max(count_range, nd), nd);
  gui::grid_column_items(distance_grid, 3, menu);
  size_grid(distance_grid, nd, false);
  for (int r = 1; r <= nd; ++r) {
    const refine::Distance_Restraint_Type& d = c.distances[static_cast<size_t>(r - 1)];
    gui::grid_put_cell(distance_grid, 1, r, trimmed(d.Atoms(1).str()));
    gui::grid_put_cell(distance_grid, 2, r, trimmed(d.Atoms(2).str()));
    // The sign of Symop goes into the check box and its size into the menu. A code of -5 gives
    // option 7, at index 6, which shows "( z, x, y)" with the box checked; a code of 0 shows the
    // blank entry.
    gui::grid_put_cell(distance_grid, 3, r, menu[static_cast<size_t>(Rotation_Option(d.Symop) - 1)]);
    gui::grid_put_cell_check(distance_grid, 4, r, d.Symop < 0 ? 1 : 0);
    const std::string t = translation_text(&d.Trans(1), 9, 4);
    gui::grid_put_cell(distance_grid, 5, r, t);
    s.shown_translation[{distance_grid, r}] = t;
    put_real(s, distance_grid, 6, r, d.Dobs, "(f8.4)");
    put_real(s, distance_grid, 7, r, d.Sigma, "(f8.4)");
  }
  gui::select_dialog(angle_page);
  const int na = static_cast<int>(c.angles.size());
  spin(angle_spin, 0, std::max(count_range, na), na);
  gui::grid_column_items(angle_grid, 4, menu);
  gui::grid_column_items(angle_grid, 6, menu);
  size_grid(angle_grid, moments ? 0 : na, false);
  for (int r = 1; r <= na; ++r) {
    const refine::Angle_Restraint_Type& a = c.angles[static_cast<size_t>(r - 1)];
    for (int k = 1; k <= 3; ++k) gui::grid_put_cell(angle_grid, k, r, trimmed(a.Atoms(k).str()));
    for (int k = 1; k <= 2; ++k) {
      gui::grid_put_cell(angle_grid, 2 * k + 2, r, menu[static_cast<size_t>(Rotation_Option(a.Symop(k)) - 1)]);
      gui::grid_put_cell_check(angle_grid, 2 * k + 3, r, a.Symop(k) < 0 ? 1 : 0);
      // The two translations lie one after the other in Trans: k = 1 starts at element 1, k = 2 at
      // element 4.
      const std::string t = translation_text(&a.Trans(3 * k - 2), 11, 5);
      gui::grid_put_cell(angle_grid, 7 + k, r, t);
      s.shown_translation[{angle_grid * 10 + k, r}] = t;
    }
    put_real(s, angle_grid, 10, r, a.Ang_obs, "(f8.4)");
    put_real(s, angle_grid, 11, r, a.Sigma, "(f8.4)");
  }
  gui::select_dialog(moment_page);
  const int nm = static_cast<int>(c.moments.size());
  spin(moment_spin, 0, std::max(count_range, nm), nm);
  size_grid(moment_grid, moments ? nm : 0, false);
  for (int r = 1; r <= nm; ++r) {
    const refine::Moment_Restraint_Type& m = c.moments[static_cast<size_t>(r - 1)];
    gui::grid_put_cell(moment_grid, 1, r, trimmed(m.Atom.str()));
    put_real(s, moment_grid, 2, r, m.Mobs, "(f8.5)");
    put_real(s, moment_grid, 3, r, m.Sigma, "(f8.5)");
  }
  // Set once the pages are filled, this tells read_phase which copy the cells belong to.
  s.phase = f;
}

// Returns false after its own box, so the caller only has to stop. The length is checked before
// the label is stored, and a label that is too long is refused, not cut.
bool read_label(int grid, int column, int row, korv::Fixed_Text<label_length>& label, const std::string& where) {
  const std::string t = Cell_Text(grid, column, row);
  if (t.empty()) {
    korv::Info_Message(where + ": an atom label is missing");
    return false;
  }
  if (t.size() > static_cast<size_t>(label_length)) {
    korv::Info_Message(where + ": atom labels have at most 6 characters");
    return false;
  }
  label = t;
  return true;
}

bool read_code(int grid, int column, int row, int& code) {
  const std::vector<std::string>& menu = Restraint_Rotation_Menu();
  const std::string t = Cell_Text(grid, column, row);
  const auto it = std::find(menu.begin(), menu.end(), t);
  // The position in the menu counts from 0 and options from 1, hence the + 1. The blank entry and
  // the two headings are in the menu too, but Rotation_Code gives 0 for them, so they are refused
  // like unknown text.
  const int c = it == menu.end() ? 0 : Rotation_Code(static_cast<int>(it - menu.begin()) + 1);
  if (c == 0) {
    korv::Info_Message("Option no valid");
    return false;
  }
  // The check box stands in the column after the menu, and a checked one makes the code negative:
  // 5 becomes -5. code is written only once everything has been accepted.
  int box = 0;
  gui::grid_get_cell_check(grid, column + 1, row, box);
  code = box ? -c : c;
  return true;
}

bool read_translation(const Dialog_State& s, int grid, int key, int column, int row, float* t) {
  std::string text;
  gui::grid_get_cell(grid, column, row, text);
  const auto shown = s.shown_translation.find({key, row});
  // Text left as it was shown does not touch t, so decimals beyond those on show survive: 0.33333
  // appears as 0.3333 but stays 0.33333.
  if (shown != s.shown_translation.end() && shown->second == text) return true;
  // A cell that has been emptied means no translation, not an error.
  if (korv::trimmed(text).empty()) {
    t[0] = t[1] = t[2] = 0.0f;
    return true;
  }
  if (!Read_Translation(text, t)) {
    korv::Info_Message("Three reals are expected");
    return false;
  }
  return true;
}

// A cell without a number: the moment page says so, the distance and angle
// pages keep the dialog open without a box.
bool undefined(bool told) {
  gui::info_error();
  if (told) korv::Info_Message("Fields undefined");
  return false;
}

// A row that fails to read is put back as it was.
template <class T>
struct Row_Guard {
  // The destructor restores the row unless done was set, which covers each early return between
  // the two. The guard must be declared after the copy it refers to, so that it is destroyed
  // first. done is mutable because the guards are const objects.
  T& row;
  const T& was;
  mutable bool done = false;
  ~Row_Guard() {
    if (!done) row = was;
  }
};

// Reads distances for every phase, then either angles or moments; the list of the page not in use
// is left alone. It stops at the first row that fails, with c already holding the rows before it,
// and leaves it to read_phase whether c is kept.
bool read_phase_pages(Dialog_State& s, Phase_Copy& c) {
  const bool moments = moments_page(s.phase);
  gui::select_dialog(distance_page);
  const int nd = count_of(distance_spin);
  // Rows the dialog added start as empty restraints, and a smaller count drops the last ones. This
  // happens before any row is read, so the new count holds even if a row fails.
  c.distances.resize(static_cast<size_t>(nd));
  gui::info_error();
  for (int r = 1; r <= nd; ++r) {
    refine::Distance_Restraint_Type& d = c.distances[static_cast<size_t>(r - 1)];
    const refine::Distance_Restraint_Type was = d;
    const Row_Guard<refine::Distance_Restraint_Type> guard{d, was};
    const std::string where = "Distance restraint " + std::to_string(r);
    // the rotation part and the translation are told first ("Option no valid"
    // for a row added and left empty), then the labels
    if (!read_code(distance_grid, 3, r, d.Symop) || !read_translation(s, distance_grid, distance_grid, 5, r, &d.Trans(1)) ||
        !read_label(distance_grid, 1, r, d.Atoms(1), where) || !read_label(distance_grid, 2, r, d.Atoms(2), where))
      return false;
    bool ok = read_real(s, distance_grid, 6, r, d.Dobs);
    // The second cell is read before ok is looked at, so both are always read.
    if (!(read_real(s, distance_grid, 7, r, d.Sigma) && ok)) return undefined(false);
    // Set only after the last cell has been read; any return before this point puts the row back.
    guard.done = true;
  }
  if (!moments) {
    gui::select_dialog(angle_page);
    const int na = count_of(angle_spin);
    c.angles.resize(static_cast<size_t>(na));
    for (int r = 1; r <= na; ++r) {
      refine::Angle_Restraint_Type& a = c.angles[static_cast<size_t>(r - 1)];
      const refine::Angle_Restraint_Type was = a;
      const Row_Guard<refine::Angle_Restraint_Type> guard{a, was};
      const std::string where = "Angle restraint " + std::to_string(r);
      // As for distances, rotations and translations are checked before the labels, so a new empty
      // row is first told about its rotation.
      for (int k = 1; k <= 2; ++k)
        if (!read_code(angle_grid, 2 * k + 2, r, a.Symop(k)) ||
            !read_translation(s, angle_grid, angle_grid * 10 + k, 7 + k, r, &a.Trans(3 * k - 2)))
          return false;
      for (int k = 1; k <= 3; ++k)
        if (!read_label(angle_grid, k, r, a.Atoms(k), where)) return false;
      bool ok = read_real(s, angle_grid, 10, r, a.Ang_obs);
      if (!(read_real(s, angle_grid, 11, r, a.Sigma) && ok)) return undefined(false);
      guard.done = true;
    }
  } else {
    gui::select_dialog(moment_page);
    const int nm = count_of(moment_spin);
    c.moments.resize(static_cast<size_t>(nm));
    for (int r = 1; r <= nm; ++r) {
      refine::Moment_Restraint_Type& m = c.moments[static_cast<size_t>(r - 1)];
      const refine::Moment_Restraint_Type was = m;
      const Row_Guard<refine::Moment_Restraint_Type> guard{m, was};
      if (!read_label(moment_grid, 1, r, m.Atom, "Moment restraint " + std::to_string(r))) return false;
      bool ok = read_real(s, moment_grid, 2, r, m.Mobs);
      if (!(read_real(s, moment_grid, 3, r, m.Sigma) && ok)) return undefined(true);
      guard.done = true;
    }
  }
  return true;
}

// The phase pages into the copy of the phase shown; when keep, a page that
// fails keeps its count and the rows read before the failing one.
bool read_phase(Dialog_State& s, bool keep = false) {
  // Phase 0 means that the job has no phases and nothing was filled, which counts as success.
  if (s.phase == 0) return true;
  // The pages are read into a second copy, so that without keep a failure leaves the stored one
  // untouched.
  Phase_Copy c = s.phases[static_cast<size_t>(s.phase - 1)];
  bool result = read_phase_pages(s, c);
  if (result || keep) s.phases[static_cast<size_t>(s.phase - 1)] = std::move(c);
  return result;
}

// The pages read in order and stored: the first that fails stops the
// reading and keeps its count and the rows read before its failing row,
// with every page stored before it.
bool store(Dialog_State& s) {
  refine::Run_Options_Type o = refine::Job.Options;
  // The && chain stops at the first failing page. If the limits fail, the linear restraints in o
  // are still those of the job and the phase copies are unchanged, so writing all of them back
  // below alters nothing on the unread pages.
  const bool ok = read_limits(s, o) && read_linear(s, o) && read_phase(s, true);
  refine::Run_Options_Type& m = refine::Job.Options;
  m.Nre = o.Nre;
  m.Limits = o.Limits;
  m.Has_Limits = o.Has_Limits;
  m.Lower_Limit = o.Lower_Limit;
  m.Upper_Limit = o.Upper_Limit;
  m.Param_Name = o.Param_Name;
  m.NLI = o.NLI;
  m.Linear_Restraints = o.Linear_Restraints;
  // the writer puts back the limits of cell values as they were read
  refine::Pcr_Body.Saved_Lower = o.Lower_Limit;
  refine::Pcr_Body.Saved_Upper = o.Upper_Limit;
  for (int f = 1; f <= nph(); ++f) {
    refine::Refine_Phase_Type& p = refine::Job.Phases(f);
    const Phase_Copy& c = s.phases[static_cast<size_t>(f - 1)];
    // A phase whose lists did not change is skipped, so its counts and More stay as they were read
    // even if they differ from the sizes of the lists.
    if (p.Distances == c.distances && p.Angles == c.angles && p.Moments == c.moments) continue;
    p.Distances = c.distances;
    p.Angles = c.angles;
    p.Moments = c.moments;
    p.Dis = static_cast<int>(c.distances.size());
    p.Ang = static_cast<int>(c.angles.size());
    p.Mom = static_cast<int>(c.moments.size());
    // the moment count stands on the phase's second header line, written only with More
    if (p.Mom > 0 && p.More == 0) p.More = 1;
  }
  // False keeps the dialog open, yet what was read up to the failure is already in the job.
  return ok;
}

// Only the grids change here; the lists behind them are resized when OK reads the count again.
void count_changed(Dialog_State& s, int control) {
  const int n = count_of(control);
  // a new count clears the variable of every row (the term cells keep the
  // states the load gave them)
  if (control == limits_spin) {
    size_grid(limits_grid, n, true);
    // The noted numbers go together with the cells. If they stayed, a blank cell would bring back
    // its old parameter on OK.
    s.unnamed.clear();
    for (int i = 1; i <= n; ++i) put_variable(s, limits_grid, 1, i, 0);
  } else if (control == linear_spin) {
    size_grid(linear_grid, n, true);
    s.unnamed_terms.clear();
    for (int j = 1; j <= n; ++j)
      for (int k = 1; k <= refine::Max_Restraint_Coefs; ++k) put_variable(s, linear_grid, 2 * k + 4, j, 0);
  } else if (control == distance_spin) {
    size_grid(distance_grid, n, false);
  } else if (control == angle_spin) {
    size_grid(angle_grid, n, false);
  } else if (control == moment_spin) {
    size_grid(moment_grid, n, false);
  }
}

}  // namespace

std::string Restraint_Rotation_Text(int code) {
  // A code outside 1 to 36 gives empty text, which Restraint_Rotation_Matrix relies on to
  // recognise it. The sign is not dealt with here, so a negative code counts as outside.
  return code >= 1 && code <= Restraint_Rotation_Count ? rotation_texts[code - 1] : "";
}

korv::Mat3i Restraint_Rotation_Matrix(int code) {
  korv::Mat3i m{};
  // The identity is the answer for a code without a text.
  for (int i = 1; i <= 3; ++i) m(i, i) = 1;
  const std::string t = Restraint_Rotation_Text(code);
  if (t.empty()) return m;
  m = korv::Mat3i{};
  // "(a, b, c)": each component a signed sum of x, y, z
  int row = 1, sign = 1;
  // For code 26, "(  -y, x-y, z)", row 1 gets -1 in column 2, row 2 gets 1 in column 1 and -1 in
  // column 2, and row 3 gets 1 in column 3. Brackets and spaces match no branch and are passed
  // over.
  for (char ch : t) {
    if (ch == ',') {
      ++row;
      sign = 1;
    } else if (ch == '-') {
      sign = -1;
    } else if (ch == '+') {
      sign = 1;
    } else if (ch == 'x' || ch == 'y' || ch == 'z') {
      m(row, ch - 'x' + 1) = sign;
      // A minus holds for one letter only; the next one is positive unless it has a sign of its
      // own.
      sign = 1;
    }
  }
  return m;
}

const std::vector<std::string>& Restraint_Rotation_Menu() {
  // Built on the first call and shared afterwards. Counted from 1, the blank is option 1, the
  // headings are 2 and 27, codes 1 to 24 are options 3 to 26 and codes 25 to 36 are options 28 to
  // 39. Rotation_Option and Rotation_Code have these positions written in and must change with the
  // list.
  static const std::vector<std::string> menu = [] {
    std::vector<std::string> v{"", "Non-Hexagonal Frames"};
    for (int c = 1; c <= 24; ++c) v.push_back(rotation_texts[c - 1]);
    v.push_back("Hexagonal Frames");
    for (int c = 25; c <= 36; ++c) v.push_back(rotation_texts[c - 1]);
    return v;
  }();
  return menu;
}

int Rotation_Option(int code) {
  // The sign is dropped, as the menu shows only the rotation. The shift grows from 2 to 3 at the
  // second heading: code 24 is option 26, code 25 is option 28.
  const int c = std::abs(code);
  if (c >= 1 && c <= 24) return c + 2;
  if (c >= 25 && c <= 36) return c + 3;
  return 1;
}

// The inverse of Rotation_Option for positive codes. Options without a rotation (1, 2, 27 and
// those out of range) give 0.
int Rotation_Code(int option) {
  if (option >= 3 && option <= 26) return option - 2;
  if (option >= 28 && option <= 39) return option - 3;
  return 0;
}

std::vector<std::string> Restraint_Variable_List(const refine::Job_Model_Type& job) {
  // The lists are built in the shared Refined_Names, to which n is only a reference, so the names
  // must be copied into list before the lists are freed below.
  Build_All_Refined_Name_Lists(job);
  const Refined_Names_Type& n = Refined_Names;
  // The empty first entry makes option 1 the blank choice that Variable_Entry returns when it
  // finds nothing.
  std::vector<std::string> list{""};
  auto add = [&](const std::vector<std::string>& names, int count) {
    // The count may differ from the number of names present; the smaller of the two is used.
    for (int k = 0; k < std::min(count, static_cast<int>(names.size())); ++k) list.push_back(trimmed(names[static_cast<size_t>(k)]));
  };
  add(n.Refined_Names_Glb, n.N_Refined_Glb);
  add(n.Refined_Names_Xl, n.N_Refined_Xl);
  add(n.Refined_Names_Par, n.N_Refined_Par);
  add(n.Refined_Names_Nvk, n.N_Refined_Nvk);
  Free_Refined_Name_Lists();
  return list;
}

int Variable_Entry(const std::vector<std::string>& list, int n, const refine::Job_Model_Type& job) {
  if (n < 1) return 1;
  const std::vector<std::string>& names = job.Options.Param_Name;
  // A number beyond the stored names is treated like a blank name and ends at the blank entry.
  const std::string want = static_cast<size_t>(n) <= names.size() ? trimmed(names[static_cast<size_t>(n - 1)]) : "";
  if (want.empty()) return 1;
  // The search starts at index 1 to pass over the blank, and the result counts from 1: a match at
  // index 3 is entry 4. With equal names the first one wins.
  for (size_t k = 1; k < list.size(); ++k)
    if (list[k] == want) return static_cast<int>(k) + 1;
  // one phase: the first entry that holds the name (the file keeps 8 characters of it)
  if (std::clamp(job.Options.Nph, 0, job.Phases.size()) == 1)
    for (size_t k = 1; k < list.size(); ++k)
      if (list[k].find(want) != std::string::npos) return static_cast<int>(k) + 1;
  return 1;
}

// Takes three numbers parted by blanks, commas or tabs, such as "0 0.5, 1". Two numbers, or one
// followed directly by another character as in "0.5x", are refused; text after the third number is
// ignored if a separator precedes it. The values are gathered in v first, so t is unchanged on
// failure.
bool Read_Translation(const std::string& text, float t[3]) {
  float v[3];
  const char* p = text.c_str();
  for (int k = 0; k < 3; ++k) {
    while (*p == ' ' || *p == ',' || *p == '\t') ++p;
    char* end = nullptr;
    const double x = std::strtod(p, &end);
    if (end == p) return false;
    v[k] = static_cast<float>(x);
    p = end;
    if (*p != '\0' && *p != ' ' && *p != ',' && *p != '\t') return false;
  }
  std::copy(v, v + 3, t);
  return true;
}

void Restraints_Dialog() {
  Dialog_State s;
  s.options = refine::Job.Options;
  s.variables = Restraint_Variable_List(refine::Job);
  s.numbers = Named_Parameters(refine::Job);
  // The copies are made in phase order, so phase f is at index f - 1, as fill_phase, read_phase
  // and store expect.
  for (int f = 1; f <= nph(); ++f) {
    const refine::Refine_Phase_Type& p = refine::Job.Phases(f);
    s.phases.push_back({p.Distances, p.Angles, p.Moments});
  }
  if (!gui::dialog_load(restraints_dialog)) return;
  fill_limits(s);
  fill_linear(s);
  // Without phases the three phase tabs are disabled and s.phase stays 0, which makes read_phase
  // pass.
  if (nph() == 0) {
    gui::select_dialog(restraints_dialog);
    for (int page : {3, 4, 5}) gui::dialog_tab_enable(tab, page, false);
  } else {
    fill_phase(s, 1);
  }
  gui::select_dialog(restraints_dialog);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  // Field changes are switched on only after the pages are filled: count_changed blanks the
  // variable cells, so a message answered for the filling itself would wipe them.
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind == gui::MessageKind::FieldChanged) {
      const int page = m.dialog;
      gui::select_dialog(page);
      // A message counts as a new count only if both of its values name the same spin.
      for (int control : {limits_spin, linear_spin, distance_spin, angle_spin, moment_spin})
        if (m.value1 == control && m.value2 == control) count_changed(s, control);
      // the phase spin changes nothing: the pages hold phase 1
      gui::select_dialog(restraints_dialog);
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton) continue;
    const int b = m.value1;
    if (b == 9) Show_Help_Page("dialog_restraints.htm");
    if (b == 2) break;
    // OK leaves the loop only when all pages were read. Button 2 leaves without storing, but it
    // does not take back what an earlier failed OK has already put into the job.
    if (b == 1 && store(s)) break;
    gui::select_dialog(restraints_dialog);
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(restraints_dialog);
}

// Until this has run, the Restraints entry of Job_Dialogs does not lead to this dialog.
void Install_Restraints_Dialog() { Job_Dialogs.Restraints = Restraints_Dialog; }

}  // namespace quillbox
