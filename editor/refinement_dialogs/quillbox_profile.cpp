/*
 * Edits the profile values of one phase in one pattern through a main dialog and three tab pages.
 * Profile_Layout turns the scattering variable and profile number into a list of grid columns and
 * parameter slots; the dialog joins these with the factors, the cell and the preferred orientation
 * into cells that point into the model. The same cells are shown, restated by Refine All and Fix
 * All, and read back on OK, which works through five steps and stops at the first that fails. Grid
 * calls act on the selected dialog, so each access selects the grid's page first and the loop
 * returns to the main dialog afterwards.
 */
#include "quillbox_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "korv_gui.h"
#include "korv_messages.h"
#include "quillbox_codes.h"
#include "quillbox_dialog_support.h"
#include "quillbox_run.h"
#include "quillbox_value_ranges.h"
#include "refine_job_model.h"

namespace quillbox {

namespace gui = korv::gui;

namespace {

constexpr int profile_dialog = 200, factors_grid = 1266, cell_grid = 1378, tab = 1441;
constexpr int fwhm_page = 143, asymmetry_page = 266, orientation_page = 287;
constexpr int fwhm_grid = 1381, shape_grid = 1380, lambda2_box = 1104, lambda2_grid = 1222;
constexpr int sl_dl_grid = 1383, asymmetry_grid = 1382, decay_grid = 1384;
constexpr int pref_grid = 1068, axes_grid = 1069, axes_spin = 1511, steps_spin = 1512;
constexpr int refine_all = 1342, fix_all = 1343;
constexpr int max_axes = 5;
const char* const factor_format = "(g12.5)";
const char* const value_format = "(f12.6)";

// A grid not named here counts as lying on the main dialog, which is right for the factors and the
// cell. A new grid on a tab page must be added here, or it will be addressed on the wrong dialog.
int page_of(int grid) {
  if (grid == fwhm_grid || grid == shape_grid || grid == lambda2_grid) return fwhm_page;
  if (grid == sl_dl_grid || grid == asymmetry_grid || grid == decay_grid) return asymmetry_page;
  if (grid == pref_grid || grid == axes_grid) return orientation_page;
  return profile_dialog;
}

// A value of the dialog: its cell, the model's value and codeword (none:
// an axis component).
struct Value_Cell {
  int grid, column, row;
  float* value;
  float* code;
  const char* format;
  const char* name = nullptr;  // with the range its value must lie in
  // Consulted on OK for cells that have a name; an unnamed cell, such as the scale factor, takes
  // whatever number is read.
  Value_Range range{};
};

// The factors and the cell: what the control file's fields hold and the
// cell can be (edges in (f11.6), angles between 0 and 180 degrees).
const Value_Range any_number{-INFINITY, INFINITY};
// The false flags leave the ends out: an edge of 0 is refused, and so are angles of exactly 0 or
// 180.
const Value_Range cell_edge{0.0, INFINITY, false, false}, cell_angle{0.0, 180.0, false, false};

// Titles go on the value columns and skip the code columns: three heads land on columns 1, 3 and
// 5.
void titles(int grid, std::initializer_list<const char*> heads) {
  int k = 1;
  for (const char* h : heads) {
    gui::grid_column_title(grid, k, h);
    k += 2;
  }
}

// Column pairs beyond the first n used pairs of a grid of `pairs` take no input.
void pairs_off(int grid, int used, int pairs) {
  // With 3 of 4 pairs used, columns 7 and 8 become read-only. When all pairs are used the loop
  // does nothing.
  for (int k = used + 1; k <= pairs; ++k) {
    gui::grid_column_state(grid, 2 * k - 1, gui::field_read_only);
    gui::grid_column_state(grid, 2 * k, gui::field_read_only);
  }
}

// The axis rows: 1..n take input but the fraction code of row n (the last
// fraction is what the others leave); the rows after n none.
void axis_rows(int n) {
  // Both states are written for every cell because this runs again whenever the axis count
  // changes. For n = 2, rows 1 and 2 open except column 7 of row 2, and rows 3 to 5 close; n = 0
  // closes them all.
  for (int r = 1; r <= max_axes; ++r)
    for (int c = 1; c <= 7; ++c)
      gui::grid_cell_state(axes_grid, c, r, r <= n && !(r == n && c == 7) ? -1 : gui::field_read_only);
}

std::string title_fields(int phase, int pattern) {
  char b[64];
  std::snprintf(b, sizeof b, "Phase %2d   Pattern %1d ", phase, pattern);
  return b;
}

}  // namespace

// The order of slots in each list fixes the columns, and the titles set in Profile_Params_Dialog
// follow the same order, so change both together. No slot may occur twice in one layout, since OK
// would then store two cells into the same value.
std::vector<Profile_Cell> Profile_Layout(int uni, int npr) {
  std::vector<Profile_Cell> cells;
  // The column count restarts at 1 on each call, so a grid must get all its slots in one call; a
  // second call would reuse its columns.
  auto add = [&](int grid, std::initializer_list<int> slots) {
    int k = 1;
    for (int s : slots) cells.push_back({grid, 2 * k++ - 1, s});
  };
  if (uni == 1) {
    add(fwhm_grid, {3, 4, 5, 34, 46, 47, 48, 49, 50});
    if (npr == 4 || npr >= 8) {
      add(shape_grid, {17, 41, 42});
    } else {
      add(shape_grid, {17});
    }
  } else {
    // Profile 11 puts slots 41 and 42 in the half-width grid, in columns 15 and 17.
    if (npr == 11) {
      add(fwhm_grid, {3, 4, 5, 34, 46, 47, 48, 41, 42});
    } else {
      add(fwhm_grid, {3, 4, 5, 34});
    }
    switch (npr) {
      case 4: add(shape_grid, {17, 15, 16, 41}); break;
      case 5: case 12: add(shape_grid, {17, 15}); break;
      case 6: add(shape_grid, {17, 15, 16}); break;
      case 7: add(shape_grid, {15, 16, 51}); break;
      case 8: case 9: case 10: add(shape_grid, {41, 42}); break;
      case 11: add(shape_grid, {17, 15, 49, 50}); break;
      // Profiles below 4 and above 12 have no shape values here.
      default: break;
    }
  }
  add(asymmetry_grid, {14, 35, 36, 37});
  if (uni == 1 && npr == 10) add(decay_grid, {60, 61, 62, 63});
  // S_L and D_L; a time-of-flight Npr 12 holds them in the shape grid
  // already (a second copy read after it would undo an edit there)
  if (npr == 7 || (npr == 12 && uni != 1)) add(sl_dl_grid, {41, 42});
  return cells;
}

// Loads the pages, builds the cells, fills and enables the grids, then handles messages until OK
// succeeds or the user leaves. The cells hold pointers into the job, so the job's phases and
// patterns must not be resized while the dialog is open.
void Profile_Params_Dialog(int phase, int pattern) {
  refine::Job_Model_Type& job = refine::Job;
  // The dialog edits data reached both by pattern then phase and by phase then pattern, so the
  // numbers must fit both arrays before either is indexed.
  if (pattern < 1 || pattern > job.Patterns.size() || phase < 1 || phase > job.Patterns(pattern).Phase.size() ||
      phase > job.Phases.size() || pattern > job.Phases(phase).Pattern.size())
    return;
  refine::Refine_Pattern_Type& pat = job.Patterns(pattern);
  refine::Pattern_Phase_Type& q = pat.Phase(phase);
  refine::Phase_Pattern_Type& pp = job.Phases(phase).Pattern(pattern);
  refine::Phase_Pattern_Params& v = q.Params;
  const int uni = pat.Uni, npr = q.Npr, nor = pat.Nor;
  // This is narrower than uni != 0: a pattern in energy takes the half-width and shape layout of
  // 2theta but the decay titles on the asymmetry page.
  const bool tof = uni == 1;
  // a pattern in time of flight or energy: the asymmetry page holds the exponential decay
  if (uni != 0 && !Load_Dialog_Captioned(asymmetry_page, "Exponential Decay Parameters")) return;
  if (!Load_Dialog_Captioned(profile_dialog, "Profile Parameters: " + title_fields(phase, pattern))) return;
  Count_Job_Codes();

  // OK picks its steps out of this list by grid, so a cell pushed here is stored once its grid
  // belongs to a step.
  std::vector<Value_Cell> cells;  // every value the dialog stores, but the second wavelength's and the axes'
  cells.push_back({factors_grid, 1, 1, &v.Values(1), &v.Codes(1), factor_format});
  cells.push_back({factors_grid, 3, 1, &v.Values(2), &v.Codes(2), factor_format, "Overall B-factor", any_number});
  static const char* const cell_names[] = {"Cell parameter a", "Cell parameter b", "Cell parameter c",
                                           "Cell parameter alpha", "Cell parameter beta", "Cell parameter gamma"};
  // The values come from the pattern's own cell, but the codes sit in the common parameter array:
  // a uses Codes(6) in column 1, gamma Codes(11) in column 11.
  for (int k = 1; k <= 6; ++k)
    cells.push_back({cell_grid, 2 * k - 1, 1, &q.Cell_Par(k), &v.Codes(5 + k), k <= 3 ? "(f11.6)" : "(f11.3)",
                     cell_names[k - 1], k <= 3 ? cell_edge : cell_angle});
  for (const Profile_Cell& c : Profile_Layout(uni, npr))
    cells.push_back({c.grid, c.column, 1, &v.Values(c.slot), &v.Codes(c.slot), value_format});
  // Slots 12 and 13 are the same storage that the integrated-intensities dialog edits as Sc6 and
  // Ext1.
  cells.push_back({pref_grid, 1, 1, &v.Values(12), &v.Codes(12), value_format});
  cells.push_back({pref_grid, 3, 1, &v.Values(13), &v.Codes(13), value_format});
  // Kept apart because these are stored only when the box is checked. The slots are 43 to 45, in
  // columns 1, 3 and 5.
  std::vector<Value_Cell> lambda2;
  for (int k = 1; k <= 3; ++k) lambda2.push_back({lambda2_grid, 2 * k - 1, 1, &v.Values(42 + k), &v.Codes(42 + k), value_format});
  // the axes: h, k, l, MD-r and its code, the fraction and its code
  const bool multi = nor == 2 || nor == 3;
  // Rows are built on demand, since OK may read more axes than were there at the start. Axis 1
  // uses slots 85 and 86, axis 5 slots 93 and 94. Without a multi-axial model the row is just the
  // three components of Pref_Dir, and a must be 1.
  auto axis_cells = [&](int a) {
    std::vector<Value_Cell> row;
    refine::Pcr_Phase_Pattern_Type& xp = pp.Pcr;
    for (int i = 1; i <= 3; ++i) row.push_back({axes_grid, i, a, multi ? &xp.PO_Axes(i, a) : &q.Pref_Dir(i, 1), nullptr, value_format});
    if (multi) {
      row.push_back({axes_grid, 4, a, &v.Values(83 + 2 * a), &v.Codes(83 + 2 * a), value_format});
      row.push_back({axes_grid, 6, a, &v.Values(84 + 2 * a), &v.Codes(84 + 2 * a), value_format});
    }
    return row;
  };

  Shown_Cells shown;
  // Besides filling the grid, this records the cell in shown, which OK passes on when it reads the
  // cell back.
  auto show = [&](const Value_Cell& c) {
    gui::select_dialog(page_of(c.grid));
    if (c.code) {
      Show_Value_Code(shown, c.grid, c.column, c.row, *c.value, Code_Status(*c.code), c.format);
    } else {
      gui::grid_put_cell_real(c.grid, c.column, c.row, *c.value, c.format);
      shown.keep(c.grid, c.column, c.row);
    }
  };
  gui::grid_row_label(factors_grid, 1, "Coefficients");

  // half-width and shape
  gui::select_dialog(fwhm_page);
  if (tof) {
    titles(fwhm_grid, {"Sig_2", "Sig_1", "Sig_0", "Z1", "Gam_2", "Gam_1", "Gam_0", "LStr", "LSiz"});
    titles(shape_grid, {"Extinc", "Abs1", "Abs2", " "});
    gui::dialog_field_state(lambda2_box, gui::field_disabled);
    gui::dialog_field_state(lambda2_grid, gui::field_disabled);
  } else {
    if (npr == 11) {
      titles(fwhm_grid, {"Ul", "Vl", "Wl"});
    } else {
      // Columns 9 to 18 are pairs 5 to 9, past the four half-width values of these profiles.
      for (int c = 9; c <= 18; ++c) gui::grid_column_state(fwhm_grid, c, gui::field_hidden);
    }
    switch (npr) {
      case 4: titles(shape_grid, {"Eta_0", "X", "Y", "Shp1"}); break;
      case 5: case 12: titles(shape_grid, {"Eta_0", "X", " ", " "}); break;
      case 6: titles(shape_grid, {"m_0", "X", "Y", " "}); break;
      case 7: titles(shape_grid, {"X", "Y", "SZ", " "}); break;
      case 8: case 9: case 10: titles(shape_grid, {"Shp1", "Shp2", " ", " "}); break;
      case 11: titles(shape_grid, {"Eta_0l", "X_l", "Eta_0r", "X_r "}); break;
      default:
        if (npr < 4) titles(shape_grid, {" ", " ", " ", " "});
        break;
    }
  }
  // the shape pairs that take no input: time of flight the fourth; 2theta
  // those past the shape's values, none from Npr 13 on
  if (tof) {
    pairs_off(shape_grid, 3, 4);
  } else if (npr <= 12) {
    int shape_pairs = 0;
    // Each comparison adds 0 or 1: profile 7 gives 3, so the fourth pair closes; profile 2 gives
    // 0, so all four close.
    for (const Profile_Cell& c : Profile_Layout(uni, npr)) shape_pairs += c.grid == shape_grid;
    pairs_off(shape_grid, shape_pairs, 4);
  }
  if (pat.UVW_Lambda2 == 1) {
    // (otherwise the box and its grid stay as the dialog has them; in time
    // of flight both stay disabled)
    gui::dialog_put_check_box(lambda2_box, 1);
    if (!tof) gui::dialog_field_state(lambda2_grid, gui::field_enabled);
    // Without this the second wavelength's cells are not recorded as shown, and a user who then
    // checks the box has to give all three values.
    for (const Value_Cell& c : lambda2) show(c);
  }
  // asymmetry, decay, S_L and D_L
  gui::select_dialog(asymmetry_page);
  if (uni == 0) {
    titles(asymmetry_grid, {"Asym1", "Asym2", "Asym3", "Asym4"});
  } else {
    titles(asymmetry_grid, {"Alph0", "Beta0", "Alph1", npr == 13 ? "kappa" : "Beta1"});
  }
  if (uni != 0 && npr == 10) {
    titles(decay_grid, {"Alph0T", "Beta0T", "Alph1T", "Beta1T"});
  } else {
    gui::dialog_field_state(decay_grid, gui::field_disabled);
  }
  // The exact opposite of the condition under which Profile_Layout hands out S_L and D_L; the two
  // must stay in step.
  if (npr != 7 && (npr != 12 || tof)) gui::dialog_field_state(sl_dl_grid, gui::field_disabled);
  // preferred orientation
  gui::select_dialog(orientation_page);
  // The grid has five rows, so a stored count of 7 is shown as 5 and a negative one as 0.
  const int naxes = multi ? std::clamp(pp.naxes, 0, max_axes) : 1;
  gui::dialog_put_integer(axes_spin, naxes);
  if (!multi) gui::dialog_field_state(axes_spin, gui::field_disabled);
  if (nor == 3) {
    gui::dialog_put_integer(steps_spin, pp.N_Int_steps);
  } else {
    gui::dialog_field_state(steps_spin, gui::field_disabled);
  }
  for (int a = 1; a <= naxes; ++a)
    for (const Value_Cell& c : axis_cells(a)) show(c);
  if (multi) {
    axis_rows(naxes);
  } else {
    // Opens columns 1 to 6 of the first row; the loop after it closes 4 to 7 again, which leaves
    // the three components of the direction.
    axis_rows(1);
    for (int c = 4; c <= 7; ++c) gui::grid_cell_state(axes_grid, c, 1, gui::field_read_only);
  }
  for (const Value_Cell& c : cells) show(c);

  gui::select_dialog(profile_dialog);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind == gui::MessageKind::FieldChanged) {
      // The change may come from a tab page, and the fields read below belong to that page.
      gui::select_dialog(m.dialog);
      if (m.dialog == fwhm_page && (m.value1 == lambda2_box || m.value2 == lambda2_box)) {
        int on = 0;
        gui::dialog_get_check_box(lambda2_box, on);
        gui::dialog_field_state(lambda2_grid, on ? gui::field_enabled : gui::field_disabled);
      }
      if (m.dialog == orientation_page && multi && (m.value1 == axes_spin || m.value2 == axes_spin)) {
        int n = 0;
        // A count that does not read leaves the rows as they are, and one outside 0 to 5 is
        // clamped; OK is stricter and refuses it.
        if (gui::dialog_get_integer(axes_spin, n)) axis_rows(std::clamp(n, 0, max_axes));
      }
      if (m.value2 == axes_grid) {
        // Columns 5 and 7 hold the codes of the values in 4 and 6; the axis components in 1 to 3
        // have none.
        if (m.entered_column == 5 || m.entered_column == 7) Grid_Code_Toggled(m, 1, value_format);
      } else if (m.value2 == factors_grid) {
        Grid_Code_Toggled(m, 2, factor_format);
      } else if (m.value2 == cell_grid) {
        // The angles start at column 7 (k = 4), so from there on the format has three decimals.
        Grid_Code_Toggled(m, 2, m.entered_column >= 7 ? "(f11.3)" : "(f11.6)");
      } else if (m.value2 != 0 && m.value2 != lambda2_box && m.value2 != axes_spin && m.value2 != steps_spin) {
        Grid_Code_Toggled(m, 2, value_format);
      }
      gui::select_dialog(profile_dialog);
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton) continue;
    const int b = m.value1;
    if (b == 9) Show_Help_Page(uni != 0 ? "dialog_refphapatprofiletof.htm" : "dialog_refphapatprofile.htm");
    if (b == 2) break;
    if (b == refine_all || b == fix_all) {
      int page = 1;
      gui::select_dialog(profile_dialog);
      gui::dialog_tab_get(tab, page);
      // Only the main dialog's grids and those of the tab on top are restated. With tab 2 in
      // front, the half-width codes stay as they are.
      const int on_top = page == 1 ? fwhm_page : page == 2 ? asymmetry_page : orientation_page;
      // The axis rows are not in this list, so their codes are left to the user.
      std::vector<Value_Cell> all = cells;
      all.insert(all.end(), lambda2.begin(), lambda2.end());
      for (const Value_Cell& c : all) {
        const int p = page_of(c.grid);
        if (p != profile_dialog && p != on_top) continue;
        gui::select_dialog(p);
        const gui::DialogRecord* d = gui::find_dialog(p);
        // A disabled grid is passed over, for instance the second wavelength's while its box is
        // off. Where no control record is found, the grid counts as enabled.
        bool enabled = true;
        if (d)
          for (const gui::Control& k : d->controls)
            if (k.id == c.grid) enabled = k.enabled;
        // the cell's six values all with six decimals, the angles too
        if (enabled)
          Grid_Restatus(c.grid, c.column, c.row, b == refine_all ? "refin" : "fixed",
                        c.grid == cell_grid ? "(f11.6)" : c.format);
      }
    }
    if (b == 1) {
      // OK in steps: each cell that reads is stored as it is read; a step
      // with a cell that does not read (or a cell value the model cannot
      // take) says why and keeps the dialog open, what was read stored
      auto stage = [&](const std::vector<Value_Cell>& list, const char* message, bool report = true) {
        std::string out_of_range;
        bool ok = true;
        // The result is dropped so that an error left from earlier does not count against this
        // step.
        gui::info_error();
        for (const Value_Cell& c : list) {
          gui::select_dialog(page_of(c.grid));
          // Both start from what the model holds, so a read that leaves them alone changes
          // nothing.
          float value = *c.value, w = c.code ? *c.code : 0.0f;
          const bool cell_ok = Read_Value_Cell(shown, c.grid, c.column, c.row, value);
          // The loop goes on after a bad cell: with a unreadable and b typed as 6.5, b is stored
          // and the step still fails.
          ok = cell_ok && ok;
          const std::string refusal = cell_ok && c.name ? Range_Refusal(c.name, value, c.range) : std::string();
          if (cell_ok && refusal.empty()) *c.value = value;
          // The first refusal is the one the message names.
          if (out_of_range.empty()) out_of_range = refusal;
          // The code is taken whether or not the value beside it was accepted.
          if (c.code) {
            Grid_Get_Code(c.grid, c.column + 1, c.row, w);
            *c.code = w;
          }
        }
        // A step fails on a pending interface error, an unreadable cell or a value out of range.
        const bool failed = gui::info_error() != 0 || !ok || !out_of_range.empty();
        if (failed && report)
          korv::Error_Message(out_of_range.empty() ? std::string(message) : std::string(message) + "\r" + out_of_range);
        return !failed;
      };
      // Selects by up to two grids, keeping the order of cells; passing the same grid twice
      // selects just that one.
      auto of = [&](int first, int last) {
        std::vector<Value_Cell> list;
        for (const Value_Cell& c : cells)
          if (c.grid == first || c.grid == last) list.push_back(c);
        return list;
      };
      // The steps run in a fixed order and the first failure returns, so later steps are not read
      // at all.
      auto store = [&] {
        if (!stage(of(factors_grid, factors_grid), "Undefine Scale or Overall Displacement parameters")) return false;
        if (!stage(of(cell_grid, cell_grid), "Undefine Cell parameters")) return false;
        {
          // the grids, then the second wavelength's box and grid; the step's
          // error after them all
          const bool shape_ok = stage(of(fwhm_grid, shape_grid), "", false);
          gui::select_dialog(fwhm_page);
          int on = 0;
          gui::dialog_get_check_box(lambda2_box, on);
          // The flag belongs to the pattern, not the phase, and is set before the grid is read, so
          // it stays set if that step then fails. With the box off the three values are left as
          // they were.
          pat.UVW_Lambda2 = on ? 1 : 0;
          const bool lambda2_ok = !on || stage(lambda2, "", false);
          if (!shape_ok || !lambda2_ok) {
            korv::Error_Message("Some fields are undefined (1)");
            return false;
          }
        }
        std::vector<Value_Cell> asym = of(asymmetry_grid, decay_grid), sl = of(sl_dl_grid, sl_dl_grid);
        asym.insert(asym.end(), sl.begin(), sl.end());
        if (!stage(asym, "Some fields are undefined (2)")) return false;
        gui::select_dialog(orientation_page);
        int n = naxes, steps = pp.N_Int_steps;
        gui::info_error();
        // The counts are checked before anything in this step is stored, because n decides how
        // many axis rows are read. An axis count outside 0 to 5 or a negative step count is
        // refused.
        if ((multi && (!gui::dialog_get_integer(axes_spin, n) || n < 0 || n > max_axes)) ||
            (nor == 3 && (!gui::dialog_get_integer(steps_spin, steps) || steps < 0))) {
          gui::info_error();
          korv::Error_Message("Some fields are undefined (3)");
          return false;
        }
        if (multi) pp.naxes = n;
        if (nor == 3) pp.N_Int_steps = steps;
        std::vector<Value_Cell> po = of(pref_grid, pref_grid);
        // With n = 2 the rows reach slots 85 to 88. Rows beyond n are not read and keep their
        // values in the model; n = 0 leaves just the two pref_grid values to store.
        for (int a = 1; a <= (multi ? n : 1); ++a) {
          const std::vector<Value_Cell> row = axis_cells(a);
          po.insert(po.end(), row.begin(), row.end());
        }
        return stage(po, "Some fields are undefined (3)");
      };
      const bool stored = store();
      // The steps leave a tab page selected, so the main dialog is selected again whether the loop
      // goes on or ends.
      gui::select_dialog(profile_dialog);
      if (!stored) continue;
      break;
    }
    gui::select_dialog(profile_dialog);
  }
  // OK, Cancel and the close request all leave through here, after which dialog 104 is selected
  // again.
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(profile_dialog);
  gui::select_dialog(104);
}

}  // namespace quillbox
