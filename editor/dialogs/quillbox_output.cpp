/*
 * Runs the output dialog on a private copy of the job, so that Cancel or closing the window leaves
 * refine::Job as it was. The page functions take a mode letter: F puts the job's values into the
 * controls, M reacts to a changed cell, S reads the controls back into the copy. Grid and control
 * calls act on the currently selected dialog, so the code selects a page before touching its
 * controls. Several numbers of the job (Rpa, Ls2, Ipr) are set from more than one page, which
 * makes the order of storing matter.
 */
#include "quillbox_output.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>

#include "korv_gui.h"
#include "korv_messages.h"
#include "korv_text.h"
#include "quillbox_dialog_common.h"
#include "quillbox_run.h"
#include "refine_dimensions.h"

namespace quillbox {

namespace {

namespace gui = korv::gui;

constexpr int output_dialog = 326, general_page = 108, pattern_page = 327, phase_page = 328;
[[maybe_unused]] constexpr int outer_tab = 1550, general_tab = 1551, pattern_tab = 1552, phase_tab = 1553;
constexpr int pcr_list = 1016, layout_box = 1299, rpa_box = 1019, cif_box = 1020, sym_box = 1018;
constexpr int out_page = 332, sim_page = 340, sum_page = 335;
constexpr int out_grid = 1514, sim_grid = 1515, sum_grid = 1516, last_cycle_box = 1031, matrix_list = 1032;
constexpr int bac_page = 156, fou_page = 288, hkl_page = 157, prf_page = 141, sub_page = 155, sav_page = 315,
              plot_page = 352;
// The ids from bac_grid to sub_grid (1517 to 1521) must stay consecutive: the message code tests
// that range to find the grids with one tick per column. The two range grids lie outside it.
constexpr int bac_grid = 1517, fou_grid = 1518, hkl_grid = 1519, prf_grid = 1520, sub_grid = 1521, sav_grid = 1525,
              plot_grid = 1526;
constexpr int sav_position = 6;  // of tab 1552
// The number of pattern columns in a grid; patterns() never gives more.
constexpr int max_patterns = 7;

// The dialog's run: the job being edited, the cells as filled,
// the grids' pages and the message being answered.
struct Output_Run {
  // The working copy: pages read and write this one, and OK copies it to refine::Job.
  refine::Job_Model_Type job;
  // Cell texts as they stood after filling, by grid, column and row; a later difference means the
  // user edited the cell.
  std::map<std::tuple<int, int, int>, std::string> cells;
  // The page each kept grid lies on, so that its cells can be read whichever page is selected.
  std::map<int, int> grid_page;
  gui::Message message;
};
// One state shared by all the functions here; Output_Dialog resets it on entry and again at the
// end of its loop.
Output_Run& run() {
  static Output_Run r;
  return r;
}

// The smallest of NPATT, 7 and the patterns the copy holds, and not below 0: NPATT 9 with 8 stored
// patterns gives 7. Loops over pattern(k) rely on this bound.
int patterns() { return std::clamp(refine::Run_Dimensions.NPATT, 0, std::min(max_patterns, run().job.Patterns.size())); }
refine::Refine_Pattern_Type& pattern(int k) { return run().job.Patterns(k); }

// Reads from the selected dialog, so the caller selects the grid's page first.
std::string cell_text(int grid, int column, int row) {
  std::string t;
  gui::grid_get_cell(grid, column, row, t);
  return t;
}
void put_check(int grid, int column, int row, bool on) { gui::grid_put_cell_check(grid, column, row, on ? 1 : 0); }
int check(int control) {
  int v = 0;
  gui::dialog_get_check_box(control, v);
  return v;
}
int option(int control) {
  int v = 0;
  gui::dialog_get_option(control, v);
  return v;
}

void row_labels(int grid, std::initializer_list<const char*> labels) {
  int r = 0;
  for (const char* l : labels) gui::grid_row_label(grid, ++r, l);
}

// Columns beyond the job's patterns: "-" and read-only.
void unused_columns(int grid) {
  // With 2 patterns, columns 3 to 7 are closed.
  for (int k = patterns() + 1; k <= max_patterns; ++k) {
    gui::grid_column_title(grid, k, "-");
    gui::grid_column_state(grid, k, gui::field_read_only);
  }
}

// A range grid (a row per pattern: box, TH_min, TH_max): at least 4 rows,
// the rows beyond the patterns blank and read-only.
void range_rows(int grid) {
  const int n = patterns();
  // With 2 patterns rows 3 and 4 are the blank ones; with 6 there are 6 rows and none is blank.
  gui::grid_rows(grid, std::max(4, n));
  for (int k = 1; k <= std::max(4, n); ++k) {
    if (k <= n) {
      gui::grid_row_label(grid, k, "Pattern " + std::to_string(k));
      continue;
    }
    gui::grid_row_label(grid, k, " ");
    for (int c = 1; c <= 3; ++c) gui::grid_cell_state(grid, c, k, gui::field_read_only);
  }
}

// The SAV grid and the plot grid both show the same pair, Plot_Min and Plot_Max; only the box
// differs.
void range_cells(int grid, int k, bool on) {
  const refine::Refine_Pattern_Type& p = pattern(k);
  put_check(grid, 1, k, on);
  // the range is shown where the box is ticked; elsewhere its cells are read-only
  if (on) {
    gui::grid_put_cell_real(grid, 2, k, p.Plot_Min);
    gui::grid_put_cell_real(grid, 3, k, p.Plot_Max);
  }
  for (int c = 2; c <= 3; ++c) gui::grid_cell_state(grid, c, k, on ? gui::field_enabled : gui::field_read_only);
}

// Element 0 is row 1, which is the order Output_Exclusive_Row counts in.
std::vector<int> column_ticks(int grid, int column, int rows) {
  std::vector<int> t;
  for (int r = 1; r <= rows; ++r) t.push_back(detail::Output_Cell_Check(grid, column, r));
  return t;
}
int rows_of(int grid) {
  int n = 0;
  gui::grid_get_rows(grid, n);
  return n;
}

// Exclusive rows: the current cell ticked unticks the rest of its column.
void exclusive_reaction(int grid) {
  int c = 0, r = 0;
  detail::Output_Changed_Cell(c, r);
  // A cleared cell changes nothing else, so a column may be left with no tick at all.
  if (c < 1 || r < 1 || detail::Output_Cell_Check(grid, c, r) == 0) return;
  for (int other = 1; other <= rows_of(grid); ++other)
    if (other != r) put_check(grid, c, other, false);
}

// A real cell read into item when the user changed it.
void read_range_cell(int grid, int column, int k, float& item) {
  // The item is assigned only when the call reports success; otherwise the old value stands.
  double v = item;
  if (gui::grid_get_cell_real(grid, column, k, v)) item = static_cast<float>(v);
}

bool some_box(int grid) {
  // One ticked row is enough, because the SAV choice is kept as a single Rpa for the whole job.
  for (int k = 1; k <= patterns(); ++k)
    if (detail::Output_Cell_Check(grid, 1, k) != 0) return true;
  return false;
}

void fill_dialog() {
  refine::Job_Model_Type& job = run().job;
  gui::select_dialog(output_dialog);
  // Any Pcr other than 1 shows as entry 2.
  gui::dialog_put_option(pcr_list, job.Options.Pcr == 1 ? 1 : 2);
  if (refine::Run_Dimensions.NPATT > 1) gui::dialog_field_state(layout_box, gui::field_disabled);
  else gui::dialog_put_check_box(layout_box, job.Options.Single_Layout ? 1 : 0);
  // Rpa is one number behind three choices: below 0 ticks this box, 1 ticks the next one, and 2
  // ticks the SAV grid on the pattern page.
  gui::dialog_put_check_box(cif_box, job.Options.Rpa < 0 ? 1 : 0);
  gui::dialog_put_check_box(rpa_box, job.Options.Rpa == 1 ? 1 : 0);
  gui::dialog_put_check_box(sym_box, job.Options.Sym > 0 ? 1 : 0);

  gui::select_dialog(general_page);
  Output_General_Page('F');
  gui::select_dialog(pattern_page);
  // The tab is set before the page is filled, because filling selects the inner pages and
  // pattern_tab belongs to pattern_page. Rpa 1 or -1 rules out the SAV choice, hence the closed
  // tab.
  if (std::abs(job.Options.Rpa) == 1) gui::dialog_tab_enable(pattern_tab, sav_position, false);
  Output_Pattern_Page('F');
  gui::select_dialog(phase_page);
  bool atoms = false, clusters = false;
  // Bounded by the phase count and by the phases actually held, so no index runs past the list.
  for (int n = 1; n <= std::min(job.Options.Nph, job.Phases.size()); ++n) {
    atoms = atoms || job.Phases(n).Nat > 0;
    clusters = clusters || job.Phases(n).Jbt == 2;
  }
  // Tabs 3 and 4 need at least one phase with atoms, tab 2 at least one phase with Jbt 2.
  if (!atoms) {
    gui::dialog_tab_enable(phase_tab, 3, false);
    gui::dialog_tab_enable(phase_tab, 4, false);
  }
  if (!clusters) gui::dialog_tab_enable(phase_tab, 2, false);
  Output_Phase_Page('F');
}

// OK: Rpa from 0, the pages' items, then the dialog's own.
void store_dialog() {
  refine::Job_Model_Type& job = run().job;
  // The later steps set Rpa only for a ticked box; without this reset, clearing every box would
  // leave the old value.
  job.Options.Rpa = 0;
  gui::select_dialog(general_page);
  // Must come before the pattern page: it writes 0 or 1 into Ls2 and Ipr, and the pattern page
  // then puts 4 into Ls2 or 2 or 3 into Ipr where its boxes ask for it.
  Output_General_Page('S');
  gui::select_dialog(pattern_page);
  Output_Pattern_Page('S');
  gui::select_dialog(phase_page);
  Output_Phase_Page('S');

  gui::select_dialog(output_dialog);
  job.Options.Pcr = option(pcr_list) == 2 ? 2 : 1;
  job.Options.Single_Layout = check(layout_box) != 0;
  // Uses the layout flag stored just above, so the mark in the title and the flag agree.
  job.Options.Title = Output_Title(job.Options.Title, job.Options.Single_Layout);
  // Comes after the pattern page, so 1 also replaces a 2 from the SAV grid; the next line comes
  // last, so -1 wins over both.
  if (check(rpa_box) != 0) job.Options.Rpa = 1;
  if (check(cif_box) != 0) job.Options.Rpa = -1;  // over the SAV list's 2
  job.Options.Sym = check(sym_box);
}

void show_help() {
  Show_Help_Page("dialog_output.htm");
  gui::select_dialog(output_dialog);
  // Page 1 stands if the tab control reports nothing; a number outside 1 to 3 opens no second help
  // page.
  int page = 1;
  gui::dialog_tab_get(outer_tab, page);
  const char* pages[] = {"dialog_outputgeneral.htm", "dialog_outputpattern.htm", "dialog_outputphase.htm"};
  if (page >= 1 && page <= 3) Show_Help_Page(pages[page - 1]);
  gui::select_dialog(output_dialog);
}

void field_changed_message(const gui::Message& m) {
  // A nonzero value2 takes precedence over value1; Output_Changed_Control makes the same choice.
  const int c = m.value2 != 0 ? m.value2 : m.value1;
  gui::select_dialog(output_dialog);
  if (c == rpa_box || c == cif_box) {
    // Ticking one box clears the other, since both are stored in Rpa; clearing a box leaves the
    // other alone.
    if (c == rpa_box && check(rpa_box) != 0) gui::dialog_put_check_box(cif_box, 0);
    if (c == cif_box && check(cif_box) != 0) gui::dialog_put_check_box(rpa_box, 0);
    // The SAV tab opens again only when both boxes are off.
    const bool off = check(rpa_box) != 0 || check(cif_box) != 0;
    gui::select_dialog(pattern_page);
    gui::dialog_tab_enable(pattern_tab, sav_position, !off);
    gui::select_dialog(output_dialog);
  }
  // Kept before the page functions run, because they find the changed control and cell through it.
  run().message = m;
  if (c == 1513 || (c >= 1522 && c <= 1524)) Output_Phase_Page('M');
  else if (c == out_grid || c == sim_grid) Output_General_Page('M');
  else if ((c >= bac_grid && c <= sub_grid) || c == sav_grid || c == plot_grid) Output_Pattern_Page('M');
  gui::select_dialog(output_dialog);
}

}  // namespace

namespace detail {

// Refers to the working copy, not to refine::Job; its content is replaced when the run is reset.
refine::Job_Model_Type& Output_Job() { return run().job; }

void Output_Keep_Grid(int grid) {
  // Takes the selected dialog as the grid's page, so call this with that page selected and after
  // its cells are filled.
  run().grid_page[grid] = gui::gui_state().current_dialog;
  const gui::DialogRecord* d = gui::find_dialog(gui::gui_state().current_dialog);
  if (!d) return;
  for (const gui::Control& c : d->controls) {
    if (c.id != grid || c.kind != gui::ControlKind::Grid) continue;
    for (int r = 1; r <= c.grid.rows; ++r)
      for (int col = 1; col <= static_cast<int>(c.grid.columns.size()); ++col)
        run().cells[{grid, col, r}] = c.grid.cell(col, r)->text;
  }
}

bool Output_Cell_Changed(int grid, int column, int row) {
  const auto page = run().grid_page.find(grid);
  const auto kept = run().cells.find({grid, column, row});
  // A grid or cell that was never kept counts as unchanged.
  if (page == run().grid_page.end() || kept == run().cells.end()) return false;
  const int current = gui::gui_state().current_dialog;
  gui::select_dialog(page->second);
  // Compares texts, so a cell typed over with the same text counts as unchanged. The caller's
  // selected dialog is put back afterwards.
  const bool changed = cell_text(grid, column, row) != kept->second;
  gui::select_dialog(current);
  return changed;
}

int Output_Cell_Check(int grid, int column, int row) {
  const auto page = run().grid_page.find(grid);
  const int current = gui::gui_state().current_dialog;
  // A grid without a recorded page is read in the dialog selected now.
  if (page != run().grid_page.end()) gui::select_dialog(page->second);
  int v = 0;
  gui::grid_get_cell_check(grid, column, row, v);
  gui::select_dialog(current);
  return v;
}

int Output_Changed_Control() {
  const gui::Message& m = run().message;
  return m.value2 != 0 ? m.value2 : m.value1;
}

// The cell must come from the same half of the message as the control: the entered cell goes with
// value2, the plain one with value1.
void Output_Changed_Cell(int& column, int& row) {
  const gui::Message& m = run().message;
  if (m.value2 != 0) {
    column = m.entered_column;
    row = m.entered_row;
  } else {
    column = m.column;
    row = m.row;
  }
}

}  // namespace detail

// Gives the 1-based row of a single tick, and 0 for none or several: {0, 1, 0} gives 2, {1, 1, 0}
// gives 0.
int Output_Exclusive_Row(const std::vector<int>& ticks) {
  int row = 0;
  for (size_t i = 0; i < ticks.size(); ++i) {
    if (ticks[i] == 0) continue;
    if (row != 0) return 0;
    row = static_cast<int>(i) + 1;
  }
  return row;
}

// Row 6 outranks row 5: ticks (1, 1) give 2, (1, 0) give 1, (0, 0) give 0.
int Output_Ioc(int row5, int row6) { return row6 != 0 ? 2 : row5 != 0 ? 1 : 0; }
// The reverse of Output_Ioc: 2 ticks both rows, because row 6 includes row 5; values other than 1
// and 2 tick neither.
void Output_Ioc_Ticks(int ioc, int& row5, int& row6) {
  row5 = ioc == 1 || ioc == 2 ? 1 : 0;
  row6 = ioc == 2 ? 1 : 0;
}
// Both 1 and -3 show as row 1, 2 to 5 as their own row; 0 means no row to tick.
int Output_Prf_Row(int prf) { return prf == 1 || prf == -3 ? 1 : prf >= 2 && prf <= 5 ? prf : 0; }
int Output_Two_Row(int value) { return value == 2 ? 1 : value == 3 ? 2 : 0; }
// The reverse of Output_Two_Row: row 1 gives 2, row 2 gives 3. With none or both ticked the
// caller's value is returned, which is 0 for Ppl and the present value for Ipr.
int Output_Two_Row_Value(int row1, int row2, int keep) {
  if ((row1 != 0) == (row2 != 0)) return keep;
  return row1 != 0 ? 2 : 3;
}

// A title that already agrees with the flag comes back untouched, so repeated OKs add no second
// mark. Unmarking drops five characters, COMM and the one after it: "COMM LaMnO3" leaves "LaMnO3".
// Both changes pass the old length to fixed_text.
std::string Output_Title(const std::string& title, bool single_layout) {
  const bool marked = title.compare(0, 4, "COMM") == 0;
  if (single_layout) return marked ? title : korv::fixed_text("COMM " + title, title.size());
  return marked ? korv::fixed_text(title.size() > 5 ? title.substr(5) : "", title.size()) : title;
}

// Fills, stores or reacts for the three inner pages by mode, in either letter case; other letters
// do nothing.
void Output_General_Page(char mode) {
  refine::Job_Model_Type& job = run().job;
  const int n = patterns();
  switch (mode) {
    case 'F':
    case 'f': {
      gui::select_dialog(out_page);
      row_labels(out_grid, {"Reflection list is written before starting cycle", "Corrected profile intensities are written",
                            "Merged reflections list is written", "Cal. and Obs. profile intensities are written",
                            "Cal. and Obs. integrated intensities are written",
                            "List reflec. from second wavelength is written"});
      unused_columns(out_grid);
      for (int k = 1; k <= n; ++k) {
        const refine::Refine_Pattern_Type& p = pattern(k);
        put_check(out_grid, k, 1, p.Ls1 == 1);
        // Only the value 1 is shown here. Ls2 4 appears on the plot page, and Ipr 2 or 3 on the
        // SUB page.
        put_check(out_grid, k, 2, p.Ls2 == 1);
        put_check(out_grid, k, 3, p.Ls3 == 1);
        put_check(out_grid, k, 4, p.Ipr == 1);
        int r5 = 0, r6 = 0;
        Output_Ioc_Ticks(p.Ioc, r5, r6);
        put_check(out_grid, k, 5, r5 != 0);
        put_check(out_grid, k, 6, r6 != 0);
      }
      gui::dialog_put_check_box(last_cycle_box, job.Options.Sho > 0 ? 1 : 0);
      // Mat 0 to 2 are entries 1 to 3; for another value no entry is chosen here.
      if (job.Options.Mat >= 0 && job.Options.Mat <= 2) gui::dialog_put_option(matrix_list, job.Options.Mat + 1);
      detail::Output_Keep_Grid(out_grid);

      gui::select_dialog(sim_page);
      gui::grid_row_label(sim_grid, 1, "Simulation diffraction pattern File");
      unused_columns(sim_grid);
      for (int k = 1; k <= n; ++k) {
        // Only patterns whose Job is 2 or more in size can be ticked; the other columns are
        // closed.
        if (std::abs(pattern(k).Job) < 2) {
          put_check(sim_grid, k, 1, false);
          gui::grid_column_state(sim_grid, k, gui::field_read_only);
        } else {
          // Dum belongs to the whole job, so all open columns start with the same tick.
          put_check(sim_grid, k, 1, job.Options.Dum == 1);
        }
      }
      detail::Output_Keep_Grid(sim_grid);

      gui::select_dialog(sum_page);
      gui::grid_row_label(sum_grid, 1, "Analysis of the goodness of the refinement");
      unused_columns(sum_grid);
      for (int k = 1; k <= n; ++k) put_check(sum_grid, k, 1, pattern(k).Ana != 0);
      detail::Output_Keep_Grid(sum_grid);
      break;
    }
    case 'S':
    case 's': {
      gui::select_dialog(out_page);
      job.Options.Sho = check(last_cycle_box);
      // Without a chosen entry Mat keeps its value.
      if (option(matrix_list) >= 1) job.Options.Mat = option(matrix_list) - 1;
      for (int k = 1; k <= n; ++k) {
        refine::Refine_Pattern_Type& p = pattern(k);
        auto tick = [&](int r) { return detail::Output_Cell_Check(out_grid, k, r) != 0 ? 1 : 0; };
        p.Ls1 = tick(1);
        p.Ls2 = tick(2);  // 4 from the screen plot's box, after
        p.Ls3 = tick(3);
        p.Ipr = tick(4);  // 2 or 3 from the SUB page, after
        p.Ioc = Output_Ioc(tick(5), tick(6));
      }
      bool sim_changed = false, sim_ticked = false;
      for (int k = 1; k <= n; ++k) {
        // Dum 1 with its ticks cleared becomes 0, while Dum 2 with no tick and no edit stays 2.
        sim_changed = sim_changed || detail::Output_Cell_Changed(sim_grid, k, 1);
        sim_ticked = sim_ticked || detail::Output_Cell_Check(sim_grid, k, 1) != 0;
      }
      // boxes the user cleared clear the file they asked for; Dum's other values stay
      if (sim_ticked) job.Options.Dum = 1;
      else if (sim_changed && job.Options.Dum == 1) job.Options.Dum = 0;
      for (int k = 1; k <= n; ++k) pattern(k).Ana = detail::Output_Cell_Check(sum_grid, k, 1) != 0 ? 1 : 0;
      break;
    }
    case 'M':
    case 'm': {
      // Only this grid has rows that depend on each other; changes in the simulation grid end
      // here.
      if (detail::Output_Changed_Control() != out_grid) break;
      gui::select_dialog(out_page);
      int c = 0, r = 0;
      detail::Output_Changed_Cell(c, r);
      if (c < 1) break;
      // Keeps the ticks to states Output_Ioc_Ticks can produce: clearing row 5 clears row 6, and
      // ticking row 6 ticks row 5.
      if (r == 5 && detail::Output_Cell_Check(out_grid, c, 5) == 0) put_check(out_grid, c, 6, false);
      if (r == 6 && detail::Output_Cell_Check(out_grid, c, 6) != 0) put_check(out_grid, c, 5, true);
      break;
    }
    default: break;
  }
}

// Works like Output_General_Page, for five grids with one choice per pattern and two grids of plot
// ranges.
void Output_Pattern_Page(char mode) {
  const int n = patterns();
  switch (mode) {
    case 'F':
    case 'f': {
      gui::select_dialog(bac_page);
      row_labels(bac_grid, {"Background File", "Difference pattern File"});
      gui::select_dialog(fou_page);
      row_labels(fou_grid, {"CAMBRIDGE", "SHELX (hkl, ins)", "FOURIER (fou, inp)", "DENSIVIEW (fou,inp)"});
      gui::select_dialog(hkl_page);
      row_labels(hkl_grid, {"Code, h,k,l,mult,d,2TH,FWHM, I_o, I_c, (I_o - I_c)",
                            "h,k,l,mult,sin_TH/Lambda,2TH, FWHM,F**2,Sigm(F**2)",
                            "h,k,l,mult,F_real,F_imag,2Theta,Intensity", "h,k,l,F**2,Sigma(F**2)",
                            "h,k,l,mult,F_calc,T_hkl,d_hkl,Q_hkl"});
      gui::select_dialog(prf_page);
      row_labels(prf_grid, {"CURVIDEX", "CURVIDEX+IGOR", "CURVIDEX+KALEINDAGRAPH", "PICSURE, XVGR", "XGRACE"});
      gui::select_dialog(sub_page);
      row_labels(sub_grid, {"Calculate Profile for each Phase", "Calculate Profile + Backgrounf for each Phase"});
      const std::pair<int, int> grids[] = {{bac_page, bac_grid}, {fou_page, fou_grid}, {hkl_page, hkl_grid},
                                           {prf_page, prf_grid}, {sub_page, sub_grid}};
      for (auto [page, grid] : grids) {
        gui::select_dialog(page);
        unused_columns(grid);
        for (int k = 1; k <= n; ++k) {
          const refine::Refine_Pattern_Type& p = pattern(k);
          int row = 0;
          if (grid == bac_grid) row = Output_Two_Row(p.Ppl);
          if (grid == fou_grid) row = p.Fou >= 1 && p.Fou <= 4 ? p.Fou : 0;
          if (grid == hkl_grid) {
            row = std::abs(p.Hkl) <= 5 ? std::abs(p.Hkl) : 0;
            // Row labels are shared by all columns, so one such pattern renames row 1 for the
            // whole grid.
            if (row == 1 && std::abs(p.Job) > 1) gui::grid_row_label(grid, 1, "h,k,l,mult,I_calc,2TH,d_hkl");
          }
          if (grid == prf_grid) row = Output_Prf_Row(p.Prf);
          if (grid == sub_grid) row = Output_Two_Row(p.Ipr);
          // With row 0 the column's boxes are not touched.
          if (row > 0) {
            for (int r = 1; r <= rows_of(grid); ++r) put_check(grid, k, r, r == row);
          }
        }
        detail::Output_Keep_Grid(grid);
      }
      const int rpa = run().job.Options.Rpa;
      gui::select_dialog(sav_page);
      range_rows(sav_grid);
      // Rpa 2 ticks the box of every pattern, as it holds for the whole job; the plot grid below
      // goes by each pattern's own Ls2.
      for (int k = 1; k <= n; ++k) range_cells(sav_grid, k, rpa == 2);
      detail::Output_Keep_Grid(sav_grid);
      gui::select_dialog(plot_page);
      range_rows(plot_grid);
      for (int k = 1; k <= n; ++k) range_cells(plot_grid, k, pattern(k).Ls2 == 4);
      detail::Output_Keep_Grid(plot_grid);
      break;
    }
    case 'S':
    case 's': {
      const bool sav = some_box(sav_grid);
      for (int k = 1; k <= n; ++k) {
        refine::Refine_Pattern_Type& p = pattern(k);
        const std::vector<int> bac = column_ticks(bac_grid, k, 2);
        p.Ppl = Output_Two_Row_Value(bac[0], bac[1], 0);
        p.Fou = Output_Exclusive_Row(column_ticks(fou_grid, k, 4));
        p.Hkl = Output_Exclusive_Row(column_ticks(hkl_grid, k, 5));
        p.Prf = Output_Exclusive_Row(column_ticks(prf_grid, k, 5));
        const std::vector<int> sub = column_ticks(sub_grid, k, 2);
        // Passes on the 0 or 1 the general page has just stored, so that choice survives when no
        // SUB box is ticked.
        p.Ipr = Output_Two_Row_Value(sub[0], sub[1], p.Ipr);
        // the plot range: the SAV rows when a SAV box is ticked, then the
        // screen plot's row when its box is; a value only where it was edited
        const bool plot = detail::Output_Cell_Check(plot_grid, 1, k) != 0;
        for (int c = 2; c <= 3; ++c) {
          float& item = c == 2 ? p.Plot_Min : p.Plot_Max;
          gui::select_dialog(plot_page);
          // An edited plot cell wins and skips the SAV cell: TH_min 10 in the SAV grid and 15 in a
          // ticked plot row stores 15. If the plot cell was not edited, the SAV edit counts.
          if (plot && detail::Output_Cell_Changed(plot_grid, c, k)) {
            read_range_cell(plot_grid, c, k, item);
            continue;
          }
          gui::select_dialog(sav_page);
          if (sav && detail::Output_Cell_Changed(sav_grid, c, k)) read_range_cell(sav_grid, c, k, item);
        }
        // Replaces the 0 or 1 from the general page.
        if (plot) p.Ls2 = 4;
      }
      if (sav) run().job.Options.Rpa = 2;
      break;
    }
    case 'M':
    case 'm': {
      const int grid = detail::Output_Changed_Control();
      const std::pair<int, int> pages[] = {{bac_grid, bac_page}, {fou_grid, fou_page}, {hkl_grid, hkl_page},
                                           {prf_grid, prf_page}, {sub_grid, sub_page}, {sav_grid, sav_page},
                                           {plot_grid, plot_page}};
      // The boxes are put into the selected dialog, so the changed grid's page is selected first.
      for (auto [g, page] : pages)
        if (g == grid) gui::select_dialog(page);
      if (grid >= bac_grid && grid <= sub_grid) {
        exclusive_reaction(grid);
        break;
      }
      int c = 0, r = 0;
      detail::Output_Changed_Cell(c, r);
      // Only the box in column 1 of a real pattern's row opens or closes cells; edits of the range
      // itself need no reaction.
      if (c != 1 || r < 1 || r > n) break;
      const int on = detail::Output_Cell_Check(grid, 1, r);
      const int state = on != 0 ? gui::field_enabled : gui::field_read_only;
      if (grid == sav_grid) {
        // One SAV box stands for all patterns: ticking row 2 of 3 also ticks rows 1 and 3 and
        // opens their ranges.
        for (int k = 1; k <= n; ++k) {
          put_check(sav_grid, 1, k, on != 0);
          for (int col = 2; col <= 3; ++col) gui::grid_cell_state(sav_grid, col, k, state);
        }
      } else if (grid == plot_grid) {
        // The plot choice is per pattern, so only the changed row opens or closes.
        for (int col = 2; col <= 3; ++col) gui::grid_cell_state(plot_grid, col, r, state);
      }
      break;
    }
    default: break;
  }
}

void Output_Dialog() {
  run() = Output_Run{};
  run().job = refine::Job;
  // If the dialog does not load, refine::Job has not been touched.
  if (!gui::dialog_load(output_dialog)) return;
  fill_dialog();
  gui::select_dialog(output_dialog);
  gui::dialog_show(gui::ShowMode::SemiModeless, -1, -1);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind == gui::MessageKind::FieldChanged) {
      field_changed_message(m);
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton) continue;
    // Button 2 leaves without storing, 9 shows the help and keeps the dialog open, 1 goes on to
    // store.
    if (m.value1 == 2) break;
    if (m.value1 == 9) show_help();
    if (m.value1 != 1) continue;
    // a cell that holds no number keeps its value
    store_dialog();
    // The edits reach the real job here in one assignment, after all pages have been read.
    refine::Job = run().job;
    break;
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(output_dialog);
  // Drops the job copy and the kept cell texts.
  run() = Output_Run{};
}

}  // namespace quillbox
