/*
 * Fills the four phase grids from the edited job, stores them back and answers cell changes, one
 * phase per column, or per row in the distance grid. The fill has to come first: it sets the shown
 * species counts and records the cells that the store later compares for edits. The distance grid
 * shares one set of species columns among its phases, so a changed count reads the rows into
 * DIS_Row records, resizes the columns and writes the rows back. Jdi is shared by the distance and
 * atom-list grids, and the store settles which one decides it.
 */
#include "quillbox_output_phase.h"

#include <algorithm>
#include <string>

#include "korv_gui.h"
#include "korv_text.h"
#include "quillbox_output.h"

namespace quillbox {

namespace {

namespace gui = korv::gui;

constexpr int sch_page = 350, int_page = 250, dis_page = 318, atm_page = 317;
constexpr int sch_grid = 1523, int_grid = 1513, dis_grid = 1524, atm_grid = 1522;
constexpr int max_phases = 16, atm_columns = 10;
constexpr int gc_col = 1, dist_col = 2, angle_col = 3, bvs_col = 4, cations_col = 5, anions_col = 6, tolerance_col = 7;
// Cation i sits in column first_cation + i - 1 and anion i in first_anion + i - 1: the third
// cation is column 10, the first anion column 38. With max_species 30 the cations end at column
// 37, so raising it alone would run them into the anions.
constexpr int first_cation = 8, first_anion = 38, max_species = 30;

// The species columns shown, kept between calls.
int shown_cations = 0, shown_anions = 0;

refine::Job_Model_Type& job() { return detail::Output_Job(); }
// Bounded by the grids' 16 columns and by the phase array, so loops from 1 to phases() index both
// within range: Nph 20 with 18 phases held gives 16.
int phases() { return std::clamp(job().Options.Nph, 0, std::min(max_phases, job().Phases.size())); }
// Gates the DIS and ATM pages in both fill and store. When no phase has atoms, the store leaves
// Jdi, the keyword and the species as they were.
bool some_atoms() {
  for (int n = 1; n <= phases(); ++n)
    if (job().Phases(n).Nat > 0) return true;
  return false;
}

void put_check(int grid, int column, int row, bool on) { gui::grid_put_cell_check(grid, column, row, on ? 1 : 0); }
int cell_check(int grid, int column, int row) { return detail::Output_Cell_Check(grid, column, row); }
void state(int column, int row, int s) { gui::grid_cell_state(dis_grid, column, row, s); }
int enabled(bool on) { return on ? gui::field_enabled : gui::field_read_only; }

// Searches the current dialog only, so the page holding the grid must be selected first; with
// another page current the grid is not found and the answer is false.
bool cell_enabled(int grid, int column, int row) {
  const gui::DialogRecord* d = gui::find_dialog(gui::gui_state().current_dialog);
  if (!d) return false;
  for (const gui::Control& c : d->controls)
    if (c.id == grid && c.kind == gui::ControlKind::Grid)
      return gui::grid_effective_state(c.grid, column, row) == gui::field_enabled;
  return false;
}

// A cell that does not read as a number gives the fallback, which lets the store keep the old
// value and Read_DIS_Grid mark it as -1.
double cell_real(int column, int row, double otherwise) {
  double v = otherwise;
  return gui::grid_get_cell_real(dis_grid, column, row, v) ? v : otherwise;
}
int cell_integer(int column, int row, int otherwise = 0) {
  int v = otherwise;
  return gui::grid_get_cell_integer(dis_grid, column, row, v) ? v : otherwise;
}
std::string cell_text(int column, int row) {
  std::string t;
  gui::grid_get_cell(dis_grid, column, row, t);
  return t;
}

void phase_columns(int grid) {
  for (int n = phases() + 1; n <= max_phases; ++n) {
    gui::grid_column_title(grid, n, "-");
    gui::grid_column_state(grid, n, gui::field_read_only);
  }
}

void row_labels(int grid, std::initializer_list<const char*> labels) {
  int r = 0;
  for (const char* l : labels) gui::grid_row_label(grid, ++r, l);
}

// Columns 5 on of a row read-only (the species columns shown).
void species_read_only(int row) {
  // Only species columns now shown are touched, so shown_cations and shown_anions must be up to
  // date before this runs.
  for (int c = cations_col; c <= tolerance_col; ++c) state(c, row, gui::field_read_only);
  for (int i = 1; i <= shown_cations; ++i) state(first_cation + i - 1, row, gui::field_read_only);
  for (int i = 1; i <= shown_anions; ++i) state(first_anion + i - 1, row, gui::field_read_only);
}

// A phase's row from its items (the fill).
void fill_dis_row(int row, const refine::Refine_Phase_Type& ph) {
  const bool bvs = korv::trimmed(ph.Bond_Valence_Calc) == "BVS";
  // Jdi 3 together with the BVS keyword ticks both boxes; the store turns the two ticks back into
  // the same pair.
  put_check(dis_grid, gc_col, row, ph.Jdi == 3);
  put_check(dis_grid, bvs_col, row, ph.Jdi == 4 || bvs);
  if (ph.Jdi == 3 || ph.Jdi == 4) {
    gui::grid_put_cell_real(dis_grid, dist_col, row, ph.Max_dst_dist, "(f8.4)");
    gui::grid_put_cell_real(dis_grid, angle_col, row, ph.Max_dst_angles, "(f8.4)");
  } else {
    state(dist_col, row, gui::field_read_only);
    state(angle_col, row, gui::field_read_only);
  }
  if (!bvs) {
    species_read_only(row);
    return;
  }
  gui::grid_put_cell_integer(dis_grid, cations_col, row, ph.N_cations);
  gui::grid_put_cell_integer(dis_grid, anions_col, row, ph.N_anions);
  gui::grid_put_cell_real(dis_grid, tolerance_col, row, ph.BV_Tolerance, "(f8.3)");
  // A phase with fewer species than the widest one gets its surplus cells locked: with 3 cation
  // columns shown and N_cations 2, columns 8 and 9 take names and column 10 is read-only.
  for (int i = 1; i <= max_species; ++i) {
    const bool cation = i <= ph.N_cations, anion = i <= ph.N_anions;
    if (cation) gui::grid_put_cell(dis_grid, first_cation + i - 1, row, korv::trimmed(ph.Cation_Names(i).view()));
    if (anion) gui::grid_put_cell(dis_grid, first_anion + i - 1, row, korv::trimmed(ph.Anion_Names(i).view()));
    if (!cation && i <= shown_cations) state(first_cation + i - 1, row, gui::field_read_only);
    if (!anion && i <= shown_anions) state(first_anion + i - 1, row, gui::field_read_only);
  }
}

void fill() {
  const int n = phases();
  gui::select_dialog(sch_page);
  row_labels(sch_grid, {"SCHAKAL Format", "STRUPLO Format"});
  phase_columns(sch_grid);
  for (int k = 1; k <= n; ++k) {
    const int jvi = job().Phases(k).Jvi;
    // Other values tick neither row here; 11 belongs to the overlapped-peaks grid below.
    if (jvi != 1 && jvi != 2) continue;
    put_check(sch_grid, k, 1, jvi == 1);
    put_check(sch_grid, k, 2, jvi == 2);
  }
  // Taken after the last cell is put, so that later comparisons see the user's edits and not the
  // fill's own writes.
  detail::Output_Keep_Grid(sch_grid);
  gui::select_dialog(int_page);
  row_labels(int_grid, {"Overlapped peaks"});
  phase_columns(int_grid);
  for (int k = 1; k <= n; ++k) put_check(int_grid, k, 1, job().Phases(k).Jvi == 11);
  detail::Output_Keep_Grid(int_grid);
  if (!some_atoms()) return;

  gui::select_dialog(dis_page);
  int cations = 0, anions = 0;
  for (int k = 1; k <= n; ++k) {
    cations = std::max(cations, job().Phases(k).N_cations);
    anions = std::max(anions, job().Phases(k).N_anions);
  }
  // Set before the rebuild and the row fills, since the latter use these counts to decide which
  // species cells to lock. The widest phase decides: counts 2 and 5 show 5 columns.
  shown_cations = std::clamp(cations, 0, max_species);
  shown_anions = std::clamp(anions, 0, max_species);
  gui::grid_rows(dis_grid, std::max(1, n));
  for (int k = 1; k <= n; ++k) gui::grid_row_label(dis_grid, k, "Phase " + std::to_string(k));
  Rebuild_DIS_Grid(shown_cations, shown_anions, n);
  // Follows the rebuild because that sets whole column states, while each row then locks its own
  // cells.
  for (int k = 1; k <= n; ++k) fill_dis_row(k, job().Phases(k));
  detail::Output_Keep_Grid(dis_grid);

  gui::select_dialog(atm_page);
  row_labels(atm_grid, {"Atoms within a primitive cell for magnetic phase", "Magnetic phase information for MOMENT program",
                        "Atoms inside a conventional cell"});
  // At least 10 columns stay visible, the unused ones dashed: 2 phases give dashes in 3 to 10 and
  // hide 11 to 16; 12 phases give no dashes and hide 13 to 16.
  for (int c = std::max(atm_columns, n) + 1; c <= max_phases; ++c) gui::grid_column_state(atm_grid, c, gui::field_hidden);
  for (int c = n + 1; c <= std::max(atm_columns, n); ++c) {
    gui::grid_column_title(atm_grid, c, "-");
    gui::grid_column_state(atm_grid, c, gui::field_read_only);
  }
  for (int k = 1; k <= n; ++k) {
    const int jdi = job().Phases(k).Jdi;
    // The inverse of the mapping in store: Jdi 1, -1 and 2 tick rows 1, 2 and 3, and other values
    // tick none.
    const int row = jdi == 1 ? 1 : jdi == -1 ? 2 : jdi == 2 ? 3 : 0;
    if (row > 0)
      for (int r = 1; r <= 3; ++r) put_check(atm_grid, k, r, r == row);
    if (jdi == 3 || jdi == 4) {  // the DIS page owns Jdi then
      gui::grid_column_title(atm_grid, k, "-");
      gui::grid_column_state(atm_grid, k, gui::field_read_only);
    }
  }
  detail::Output_Keep_Grid(atm_grid);
}

void store() {
  const int n = phases();
  const bool atoms = some_atoms();
  for (int k = 1; k <= n; ++k) {
    refine::Refine_Phase_Type& ph = job().Phases(k);
    const int r1 = cell_check(sch_grid, k, 1), r2 = cell_check(sch_grid, k, 2);
    // Exactly one ticked row counts; none or both store 0.
    ph.Jvi = r1 != 0 && r2 == 0 ? 1 : r2 != 0 && r1 == 0 ? 2 : 0;
    // Comes after the SCH rows so that it overrides them, and only for Jbt 2: a tick for another
    // phase has no effect.
    if (ph.Jbt == 2 && cell_check(int_grid, k, 1) != 0) ph.Jvi = 11;
    if (atoms) {
      gui::select_dialog(dis_page);
      // Compares with the cells recorded at the end of the fill, so it means something only after
      // a fill of this grid.
      auto changed = [&](int c) { return detail::Output_Cell_Changed(dis_grid, c, k); };
      const int gc = cell_check(dis_grid, gc_col, k), bvs = cell_check(dis_grid, bvs_col, k);
      korv::set_text(ph.Bond_Valence_Calc, bvs != 0 ? "BVS" : "");
      // GC takes precedence when both are ticked: Jdi becomes 3, and the keyword stored just above
      // still records BVS.
      ph.Jdi = gc != 0 ? 3 : bvs != 0 ? 4 : 0;
      const int row =
          Output_Exclusive_Row({cell_check(atm_grid, k, 1), cell_check(atm_grid, k, 2), cell_check(atm_grid, k, 3)});
      // A single ticked ATM row overrides the DIS result: GC ticked with ATM row 2 stores -1, not
      // 3.
      if (row > 0) ph.Jdi = row == 1 ? 1 : row == 2 ? -1 : 2;
      // The cell_enabled tests below look in the current dialog, so page 318 must be current here.
      gui::select_dialog(dis_page);
      // the reals are shown rounded: an unedited one keeps its digits
      if (gc != 0 || bvs != 0) {
        // A negative entry is stored as 0, and text that is no number keeps the old distance.
        if (changed(dist_col)) ph.Max_dst_dist = static_cast<float>(std::max(0.0, cell_real(dist_col, k, ph.Max_dst_dist)));
        if (changed(angle_col))
          ph.Max_dst_angles = static_cast<float>(std::max(0.0, cell_real(angle_col, k, ph.Max_dst_angles)));
      }
      if (bvs != 0) {
        // Integers are shown without rounding, so they need no changed test. The counts are
        // clamped before the loops below use them as bounds for the name arrays.
        ph.N_cations = std::clamp(cell_integer(cations_col, k, ph.N_cations), 0, max_species);
        ph.N_anions = std::clamp(cell_integer(anions_col, k, ph.N_anions), 0, max_species);
        if (changed(tolerance_col))
          ph.BV_Tolerance = static_cast<float>(std::max(0.0, cell_real(tolerance_col, k, ph.BV_Tolerance)));
        for (int i = 1; i <= ph.N_cations; ++i) {
          const int c = first_cation + i - 1;
          // A cell that is not enabled stores a blank name. Names beyond the count are not
          // touched.
          ph.Cation_Names(i) = cell_enabled(dis_grid, c, k) ? std::string(korv::trimmed(cell_text(c, k))) : "";
        }
        for (int i = 1; i <= ph.N_anions; ++i) {
          const int c = first_anion + i - 1;
          ph.Anion_Names(i) = cell_enabled(dis_grid, c, k) ? std::string(korv::trimmed(cell_text(c, k))) : "";
        }
      }
    }
    // More is only ever raised here; clearing every tick of a phase leaves it as it was.
    if (ph.Jvi != 0 || ph.Jdi != 0) ph.More = 1;
  }
}

void react() {
  const int grid = detail::Output_Changed_Control();
  int c = 0, r = 0;
  detail::Output_Changed_Cell(c, r);
  if (c < 1 || r < 1) return;
  if (grid == sch_grid || grid == atm_grid) {
    gui::select_dialog(grid == sch_grid ? sch_page : atm_page);
    // Unticking needs no answer, as it cannot leave two rows ticked.
    if (cell_check(grid, c, r) == 0) return;
    // Ticking a row clears the others in its column, which keeps the rows exclusive as the store
    // expects.
    for (int other = 1; other <= (grid == sch_grid ? 2 : 3); ++other)
      if (other != r) put_check(grid, c, other, false);
    return;
  }
  // The overlapped-peaks grid has a single row, so its ticks need no reaction.
  if (grid != dis_grid || r > phases()) return;
  gui::select_dialog(dis_page);
  const bool gc = cell_check(dis_grid, gc_col, r) != 0, bvs = cell_check(dis_grid, bvs_col, r) != 0;
  if (c == gc_col) {
    // GC and BVS both use the distances, so these cells stay open while either is ticked.
    state(dist_col, r, enabled(gc || bvs));
    state(angle_col, r, enabled(gc || bvs));
  } else if (c == bvs_col) {
    if (bvs) {
      // The tolerance and species cells are not opened here; Restore_DIS_Grid opens them once a
      // count is entered.
      for (int col : {dist_col, angle_col, cations_col, anions_col}) state(col, r, gui::field_enabled);
    } else {
      species_read_only(r);
      // Dropping BVS must not lock the distances of a phase that still has GC.
      state(dist_col, r, enabled(gc));
      state(angle_col, r, enabled(gc));
    }
  } else if (c == cations_col || c == anions_col) {
    int largest = 0;
    // The columns serve all phases, so the largest count decides: lowering one phase from 3 to 1
    // keeps 3 columns if another phase still has 3.
    for (int k = 1; k <= phases(); ++k) largest = std::max(largest, cell_integer(c, k));
    largest = std::clamp(largest, 0, max_species);
    if (c == cations_col) shown_cations = largest;
    else shown_anions = largest;
    // The shown counts are updated first because Restore_DIS_Grid works from them and not from the
    // arguments passed here.
    Rebuild_DIS_Grid(shown_cations, shown_anions, phases(), "modify");
  }
}

}  // namespace

// Needs page 318 current. Rows come back in phase order, row k at index k - 1, and no phases gives
// an empty vector.
std::vector<DIS_Row> Read_DIS_Grid(int phases) {
  std::vector<DIS_Row> rows(static_cast<size_t>(std::max(0, phases)));
  for (int k = 1; k <= phases; ++k) {
    DIS_Row& d = rows[static_cast<size_t>(k - 1)];
    gui::grid_get_cell_check(dis_grid, gc_col, k, d.GC);
    gui::grid_get_cell_check(dis_grid, bvs_col, k, d.BVS);
    if (d.GC != 0 || d.BVS != 0) {
      if (cell_enabled(dis_grid, dist_col, k)) d.Dist = cell_real(dist_col, k, -1);
      if (cell_enabled(dis_grid, angle_col, k)) d.Angle_Dist = cell_real(angle_col, k, -1);
    }
    if (d.BVS == 0) continue;
    if (cell_enabled(dis_grid, cations_col, k)) d.N_Cations = std::clamp(cell_integer(cations_col, k), 0, max_species);
    if (cell_enabled(dis_grid, anions_col, k)) d.N_Anions = std::clamp(cell_integer(anions_col, k), 0, max_species);
    if (d.N_Cations + d.N_Anions > 0 && cell_enabled(dis_grid, tolerance_col, k))
      d.Tolerance = cell_real(tolerance_col, k, -1);
    // A blank is pushed for a cell that is not enabled, so Cations[i - 1] remains cation i. When a
    // count goes from 2 to 3, the third cell is still closed at this point and comes back blank.
    for (int i = 1; i <= d.N_Cations; ++i)
      d.Cations.push_back(cell_enabled(dis_grid, first_cation + i - 1, k) ? cell_text(first_cation + i - 1, k) : "");
    for (int i = 1; i <= d.N_Anions; ++i)
      d.Anions.push_back(cell_enabled(dis_grid, first_anion + i - 1, k) ? cell_text(first_anion + i - 1, k) : "");
  }
  return rows;
}

void Restore_DIS_Grid(const std::vector<DIS_Row>& rows, int phases) {
  for (int k = 1; k <= std::min(phases, static_cast<int>(rows.size())); ++k) {
    const DIS_Row& d = rows[static_cast<size_t>(k - 1)];
    put_check(dis_grid, gc_col, k, d.GC != 0);
    put_check(dis_grid, bvs_col, k, d.BVS != 0);
    const bool distances = d.GC != 0 || d.BVS != 0;
    if (distances) {
      // Leaves the cell alone for the -1 of a missing value, while a 0 is written; the small
      // margin avoids comparing reals exactly.
      if (d.Dist > -0.0001) gui::grid_put_cell_real(dis_grid, dist_col, k, d.Dist, "(f8.4)");
      if (d.Angle_Dist > -0.0001) gui::grid_put_cell_real(dis_grid, angle_col, k, d.Angle_Dist, "(f8.4)");
    }
    state(dist_col, k, enabled(distances));
    state(angle_col, k, enabled(distances));
    if (d.BVS == 0) {
      species_read_only(k);
      continue;
    }
    gui::grid_put_cell_integer(dis_grid, cations_col, k, d.N_Cations);
    gui::grid_put_cell_integer(dis_grid, anions_col, k, d.N_Anions);
    state(cations_col, k, gui::field_enabled);
    state(anions_col, k, gui::field_enabled);
    // With both counts 0 there is no species to apply a tolerance to, so its cell is locked.
    const bool tolerance = d.N_Cations + d.N_Anions > 0;
    if (tolerance && d.Tolerance > -0.0001) gui::grid_put_cell_real(dis_grid, tolerance_col, k, d.Tolerance, "(f8.4)");
    state(tolerance_col, k, enabled(tolerance));
    for (int i = 1; i <= max_species; ++i) {
      const size_t at = static_cast<size_t>(i - 1);
      if (at < d.Cations.size()) gui::grid_put_cell(dis_grid, first_cation + i - 1, k, d.Cations[at]);
      if (at < d.Anions.size()) gui::grid_put_cell(dis_grid, first_anion + i - 1, k, d.Anions[at]);
      // Opens the cells up to this phase's own count and locks the rest of the shown ones; hidden
      // columns are left out.
      if (i <= shown_cations) state(first_cation + i - 1, k, enabled(i <= d.N_Cations));
      if (i <= shown_anions) state(first_anion + i - 1, k, enabled(i <= d.N_Anions));
    }
  }
}

void Rebuild_DIS_Grid(int max_cations, int max_anions, int phases, const std::string& mode) {
  const bool keep = mode != "ini";
  std::vector<DIS_Row> rows;
  // Must precede the column changes: reading depends on which cells are enabled, so hiding columns
  // first would lose their names.
  if (keep) rows = Read_DIS_Grid(phases);
  // the species columns: as many of each kind as the counts ask, the others hidden
  for (int i = 1; i <= max_species; ++i) {
    // With max_cations 3, columns 8 to 10 are enabled and 11 to 37 hidden.
    gui::grid_column_state(dis_grid, first_cation + i - 1, i <= max_cations ? gui::field_enabled : gui::field_hidden);
    gui::grid_column_state(dis_grid, first_anion + i - 1, i <= max_anions ? gui::field_enabled : gui::field_hidden);
    for (int k = 1; k <= phases; ++k) {
      if (i > max_cations) state(first_cation + i - 1, k, -1);
      if (i > max_anions) state(first_anion + i - 1, k, -1);
    }
  }
  // Column states were set for all phases alike, so this also locks again the cells that single
  // rows do not use.
  if (keep) Restore_DIS_Grid(rows, phases);
}

void Output_Phase_Page(char mode) {
  switch (mode) {
    case 'F':
    case 'f': fill(); break;
    case 'S':
    case 's': store(); break;
    case 'M':
    case 'm': react(); break;
    default: break;
  }
}

}  // namespace quillbox
