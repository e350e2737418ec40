/*
 * Shows one pattern's user-given scattering sets in two grids and stores what the user edits. The
 * stored sets are split between the grids by the sign of Nsc and by has_form, and the grid texts
 * are then kept so that an untouched OK can leave without writing. On OK the rows are read into a
 * copy of the pattern, analytical sets first and tabulated ones after them, and the copy replaces
 * the pattern once no check has refused it. The number of filled cells in an analytical row
 * decides its type.
 */
#include "quillbox_scattering_sets.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_messages.h"
#include "korv_text.h"
#include "quillbox_dialog_common.h"
#include "refine_job_model.h"

namespace quillbox {

namespace {

namespace gui = korv::gui;
using korv::trimmed;

constexpr int sets_dialog = 122, total_field = 1188, analytic_box = 1189, analytic_count = 1186,
              analytic_grid = 1193, table_box = 1192, table_count = 1297, table_grid = 1194;
constexpr int analytic_rows = 60, table_rows = 600;
const char* const cell_format = "(f12.5)";

void state(int control, bool on) { gui::dialog_field_state(control, on ? 1 : 0); }

bool neutron(int job) { return std::abs(job) == 1 || std::abs(job) == 3; }

// Whether set k of the pattern carries form-factor lines (as the control
// file does): not for anomalous terms only, nor for a neutron length.
bool has_form(const refine::Refine_Pattern_Type& a, int k) {
  const int type = a.Sf_Type(k);
  // Type 0 is read together with Job: it counts as a form factor unless abs(Job) is 1 or 3.
  return !(type == 2 || (type == 0 && neutron(a.Job)));
}

std::string cell(int grid, int column, int row) {
  std::string t;
  gui::grid_get_cell(grid, column, row, t);
  return std::string(trimmed(t));
}

// The texts of every cell of a grid's first rows.
std::vector<std::string> grid_texts(int grid, int rows, int columns) {
  std::vector<std::string> t;
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= columns; ++c) t.push_back(cell(grid, c, r));
  return t;
}

bool real_cell(int grid, int column, int row, float& v) {
  double d = 0.0;
  // v keeps its earlier value when the cell does not read.
  if (!gui::grid_get_cell_real(grid, column, row, d)) {
    gui::info_error();
    return false;
  }
  v = static_cast<float>(d);
  return true;
}

}  // namespace

void Scattering_Sets_Dialog(int p) {
  refine::Job_Model_Type& job = refine::Job;
  if (p < 1 || p > job.Patterns.size()) return;
  // A reference into the job, so nothing may be written through it until the checks have passed.
  refine::Refine_Pattern_Type& pat = job.Patterns(p);
  if (!Load_Pattern_Dialog(sets_dialog, "User given Scattering Sets: ", p)) return;
  const int max_sets = refine::Max_Sf_Species;
  // The sign of Nsc tells the kind of pattern and its size the number of sets; sets beyond
  // max_sets are not shown.
  const int nsc = std::min(std::abs(pat.Nsc), max_sets);
  for (int c : {analytic_count, table_count}) gui::dialog_field_colours(c, -1, gui::rgb_colour(255, 255, 0));
  gui::dialog_put_integer(total_field, nsc);
  int analytic = 0, tabulated = 0, row = 0;
  for (int k = 1; k <= nsc; ++k) {
    const std::string name(trimmed(pat.Sf_Symbol(k)));
    if (pat.Nsc < 0 && has_form(pat, k)) {
      ++tabulated;
      // The name shares its row with the first point, and row moves on only between points, so it
      // ends on the set's last row: three points fill rows 1 to 3 and the next set begins on row
      // 4. A set without points still takes one row.
      ++row;
      gui::grid_put_cell(table_grid, 1, row, name);
      gui::grid_put_cell_real(table_grid, 2, row, pat.Sf_Par1(k), cell_format);
      gui::grid_put_cell_real(table_grid, 3, row, pat.Sf_Par2(k), cell_format);
      for (int i = 1; i <= pat.Sf_NTab(k) && row <= table_rows; ++i) {
        gui::grid_put_cell_real(table_grid, 4, row, pat.Sf_Abscissa(i, k), cell_format);
        gui::grid_put_cell_real(table_grid, 5, row, pat.Sf_Coef(i, k), cell_format);
        if (i < pat.Sf_NTab(k)) ++row;
      }
      continue;
    }
    const int r = ++analytic;
    gui::grid_put_cell(analytic_grid, 1, r, name);
    gui::grid_put_cell_real(analytic_grid, 2, r, pat.Sf_Par1(k), cell_format);
    const int type = pat.Sf_Type(k);
    // A neutron length leaves two filled cells, the count that OK reads back as this kind.
    if (type == 0 && neutron(pat.Job)) continue;
    gui::grid_put_cell_real(analytic_grid, 3, r, pat.Sf_Par2(k), cell_format);
    // With the three leading cells this fills 10, 3 or 12 cells, matching the counts accepted on
    // OK.
    const int coefficients = type == 1 ? 7 : type == 2 ? 0 : 9;
    for (int i = 1; i <= coefficients; ++i)
      gui::grid_put_cell_real(analytic_grid, 3 + i, r, pat.Sf_Coef(i, k), cell_format);
  }
  gui::dialog_put_integer(analytic_count, analytic);
  gui::dialog_put_integer(table_count, tabulated);
  gui::dialog_put_check_box(analytic_box, analytic > 0 ? 1 : 0);
  gui::dialog_put_check_box(table_box, tabulated > 0 ? 1 : 0);
  state(analytic_count, analytic > 0);
  state(analytic_grid, analytic > 0);
  state(table_count, tabulated > 0);
  state(table_grid, tabulated > 0);
  // Taken from the grids after filling, so the later comparison is between texts in the same
  // format.
  const std::vector<std::string> shown_analytic = grid_texts(analytic_grid, analytic_rows, 12),
                                 shown_table = grid_texts(table_grid, table_rows, 5);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    const Dialog_Event event = Dialog_Message(m, sets_dialog, "dialog_patscatterform.htm");
    if (event == Dialog_Event::Leave) break;
    if (event == Dialog_Event::Field) {
      // the boxes open their counts; a count above 0 opens its grid
      for (const auto& [box, count, grid] : {std::tuple{analytic_box, analytic_count, analytic_grid},
                                             std::tuple{table_box, table_count, table_grid}}) {
        int on = 0, n = 0;
        gui::dialog_get_check_box(box, on);
        gui::dialog_get_integer(count, n);
        gui::info_error();
        state(count, on != 0);
        state(grid, on != 0 && n > 0);
      }
      continue;
    }
    if (event != Dialog_Event::Button) continue;
    if (m.value1 != 1) continue;
    // the counts as the spinners hold them, whether or not their boxes are checked
    int f = 0, t = 0;
    gui::dialog_get_integer(analytic_count, f);
    gui::dialog_get_integer(table_count, t);
    gui::info_error();
    const std::vector<std::string> now_analytic = grid_texts(analytic_grid, analytic_rows, 12),
                                   now_table = grid_texts(table_grid, table_rows, 5);
    // Leaving here keeps the stored numbers as they are; reading them back from five-decimal cells
    // could round them.
    if (f == analytic && t == tabulated && now_analytic == shown_analytic && now_table == shown_table) break;
    // the sets as the grids give them, checked before anything is stored
    refine::Refine_Pattern_Type q = pat;
    std::string refusal;
    if (f < 0 || t < 0 || f + t > max_sets) refusal = "A pattern holds at most 30 scattering sets.";
    // k numbers the sets over both grids: 1 to f for the analytical ones, f + 1 onwards for the
    // tabulated ones.
    int k = 0;
    for (int r = 1; r <= f && refusal.empty(); ++r) {
      // Counting stops at the first blank cell, so a full row with its twelfth cell cleared counts
      // 11 and is refused.
      int filled = 0;
      while (filled < 12 && !cell(analytic_grid, filled + 1, r).empty()) ++filled;
      if (filled != 2 && filled != 3 && filled != 10 && filled != 12) {
        refusal = "Format is incompatible: row " + std::to_string(r) + " of the analytical sets has " +
                  std::to_string(filled) + " cells (2, 3, 10 or 12).";
        break;
      }
      ++k;
      korv::set_text(q.Sf_Symbol(k), cell(analytic_grid, 1, r).substr(0, 4));
      float v = 0.0f;
      bool ok = real_cell(analytic_grid, 2, r, q.Sf_Par1(k));
      q.Sf_Par2(k) = 0.0f;
      if (filled >= 3) ok = real_cell(analytic_grid, 3, r, q.Sf_Par2(k)) && ok;
      // q still holds the old set k, whose coefficients would otherwise remain behind a shorter
      // row.
      for (int i = 1; i <= 9; ++i) q.Sf_Coef(i, k) = 0.0f;
      for (int i = 1; i <= filled - 3; ++i) {
        ok = real_cell(analytic_grid, 3 + i, r, v) && ok;
        q.Sf_Coef(i, k) = v;
      }
      // Three cells give type 2, ten give 1, and two or twelve give 0.
      q.Sf_Type(k) = filled == 3 ? 2 : filled == 10 ? 1 : 0;
      q.Sf_NTab(k) = 0;
      if (!ok) refusal = "Row " + std::to_string(r) + " of the analytical sets holds a cell that is no number.";
      // A negative Nsc marks the whole pattern, so a set with a form factor from this grid would
      // be shown as tabulated at the next opening.
      if (t > 0 && has_form(q, k))
        refusal = "Tabulated sets go only with sets of anomalous terms or scattering lengths: row " +
                  std::to_string(r) + " has a form factor.";
    }
    // tabulated sets: a row with a name begins a set, its rows give points
    int sets = 0;
    for (int r = 1; r <= table_rows && refusal.empty(); ++r) {
      const bool named = !cell(table_grid, 1, r).empty();
      if (named) {
        // Rows from the next name on are left unread once t sets have been found.
        if (sets == t) break;
        ++sets;
        ++k;
        korv::set_text(q.Sf_Symbol(k), cell(table_grid, 1, r).substr(0, 4));
        bool ok = real_cell(table_grid, 2, r, q.Sf_Par1(k));
        ok = real_cell(table_grid, 3, r, q.Sf_Par2(k)) && ok;
        if (!ok) refusal = "Row " + std::to_string(r) + " of the tabulated sets holds a cell that is no number.";
        q.Sf_Type(k) = 0;
        q.Sf_NTab(k) = 0;
      }
      // Points above the first name have no set to go to; without this they would be added to set
      // k, an analytical one or none.
      if (sets == 0) continue;
      if (cell(table_grid, 4, r).empty() && cell(table_grid, 5, r).empty()) continue;
      float x = 0.0f, y = 0.0f;
      if (!real_cell(table_grid, 4, r, x) || !real_cell(table_grid, 5, r, y)) {
        refusal = "Row " + std::to_string(r) + " of the tabulated sets holds a cell that is no number.";
        break;
      }
      if (q.Sf_NTab(k) >= refine::Max_Sf_Entries - 1) {
        refusal = "A tabulated set holds at most " + std::to_string(refine::Max_Sf_Entries - 1) + " points.";
        break;
      }
      const int n = ++q.Sf_NTab(k);
      q.Sf_Abscissa(n, k) = x;
      q.Sf_Coef(n, k) = y;
    }
    // The message numbers a set within its own grid: with f = 1, set 3 is named as tabulated set
    // 2.
    for (int s = f + 1; s <= k && refusal.empty(); ++s)
      if (q.Sf_NTab(s) < 1) refusal = "Input values are incorrect: tabulated set " + std::to_string(s - f) + " has no point.";
    if (refusal.empty() && sets < t) refusal = "Input values are incorrect: " + std::to_string(t) + " tabulated sets, " +
                                               std::to_string(sets) + " named in the grid.";
    if (!refusal.empty()) {
      korv::Error_Message(refusal);
      gui::select_dialog(sets_dialog);
      continue;
    }
    // One analytical and two tabulated sets give -3; three analytical ones alone give 3.
    q.Nsc = t == 0 ? f : -(f + t);
    // the extra table rows of the old sets do not belong to the new ones
    q.Pcr.Sfac_Table_Count = 0;
    q.Pcr.Sfac_Table_Rows.fill(0);
    pat = q;
    break;
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(sets_dialog);
}

}  // namespace quillbox
