/*
 * Edits one pattern's background model and its excluded regions, through two dialogs that each run
 * their own message loop. Both work alike: the pattern index is checked, the dialog is filled from
 * the job, and the loop runs until the user leaves or an OK is accepted, after which the dialog is
 * unloaded. Changes go straight into the global job through a reference. The text shown at the
 * start is kept, so that a value the display format has rounded is not written back over the
 * model's own digits.
 */
#include "quillbox_background_type.h"

#include <algorithm>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_messages.h"
#include "quillbox_dialog_common.h"
#include "refine_job_model.h"

namespace quillbox {

namespace {

namespace gui = korv::gui;

constexpr int background_dialog = 118, excluded_dialog = 119;
constexpr int mode_group = 1067, origin_field = 1180, window_field = 1112, file_field = 1178, browse_button = 1105;
constexpr int count_field = 1181, regions_grid = 1182;
// Indexed by entry - 1 and searched in the reverse direction too, so the order must stay that of
// the dialog's options and no value may repeat.
constexpr int fixed_nba[] = {0, -3, -1, -4, -2, 1};  // entries 1 .. 6; 9 is -5
constexpr int fourier_entry = 5, file_entry = 6, points_entry = 7, splines_entry = 8, chebyshev_entry = 9;

void state(int control, bool on) { gui::dialog_field_state(control, on ? 1 : 0); }

// Opens only the fields that belong to the chosen entry; entry 0 closes all three.
void mode_state(int entry) {
  state(window_field, entry == fourier_entry);
  state(file_field, entry == file_entry);
  state(browse_button, entry == file_entry);
}

void label_rows(int n) {
  gui::grid_rows(regions_grid, n);
  for (int k = 1; k <= n; ++k) gui::grid_row_label(regions_grid, k, "Region " + std::to_string(k));
}

}  // namespace

// Entries 7 and 8 keep the old count only if it lies in their own range. From -5, entry 8 gives
// -10, because -5 belongs to entry 9; from 1, entry 7 gives 10, because 1 is the file entry. An
// entry outside 1 .. 9 returns the old value.
int Background_Nba(int entry, int nba_before) {
  if (entry >= 1 && entry <= 6) return fixed_nba[entry - 1];
  if (entry == points_entry) return nba_before >= 2 ? nba_before : 10;
  if (entry == splines_entry) return nba_before <= -6 ? nba_before : -10;
  if (entry == chebyshev_entry) return -5;
  return nba_before;
}

// Inverse of Background_Nba. The table, -5 and the two open ranges do not overlap, so each signed
// value has a single entry: -4 gives 4, -6 gives 8.
int Background_Entry(int nba) {
  for (int i = 0; i < 6; ++i)
    if (fixed_nba[i] == nba) return i + 1;
  if (nba == -5) return chebyshev_entry;
  if (nba >= 2) return points_entry;
  if (nba <= -6) return splines_entry;
  return 0;
}

void Background_Type_Dialog(int p) {
  refine::Job_Model_Type& job = refine::Job;
  if (p < 1 || p > job.Patterns.size() || !gui::dialog_load(background_dialog)) return;
  refine::Refine_Pattern_Type& pat = job.Patterns(p);
  // The job holds magnitude and sign apart; Nba 5 with sign -1 becomes -5 here. This value from
  // the opening is also what OK passes on as the old count.
  const int nba = pat.Nba * pat.Bkg_Sign;
  mode_state(0);
  gui::dialog_put_real(origin_field, pat.Bkpos, "(f10.3)");
  const int entry = Background_Entry(nba);
  if (entry > 0) gui::dialog_put_option(mode_group, entry);
  // Filled for the Fourier entry only, so a user who switches to that entry starts with no window
  // value put here.
  if (entry == fourier_entry) gui::dialog_put_real(window_field, pat.FWINDOW, "(f10.2)");
  mode_state(entry);
  std::string shown_origin, shown_window;
  int shown_entry = 0;
  // Read back from the controls rather than formatted here, so that the comparison on OK is
  // between texts the dialog itself produced.
  gui::dialog_get_string(origin_field, shown_origin);
  gui::dialog_get_string(window_field, shown_window);
  gui::dialog_get_option(mode_group, shown_entry);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    const Dialog_Event event = Dialog_Message(m, background_dialog, "dialog_patbackground.htm");
    if (event == Dialog_Event::Leave) break;
    if (event == Dialog_Event::Field) {
      int e = 0;
      gui::dialog_get_option(mode_group, e);
      mode_state(e);
      continue;
    }
    if (event != Dialog_Event::Button) continue;
    if (m.value1 == browse_button) {
      Browse_Into(background_dialog, background_dialog, file_field, "Name of Background Data File|*.bac|", ".bac");
      continue;
    }
    if (m.value1 != 1) continue;
    // OK: the changed fields; one that holds no number keeps its value
    std::string origin, window;
    int e = 0;
    gui::dialog_get_string(origin_field, origin);
    gui::dialog_get_string(window_field, window);
    gui::dialog_get_option(mode_group, e);
    float bkpos = pat.Bkpos, fwindow = pat.FWINDOW;
    gui::info_error();
    // An origin of 12.3456 shows as 12.346; while that text is unchanged the job keeps 12.3456.
    if (origin != shown_origin && gui::dialog_get_real(origin_field, bkpos) && gui::info_error() == 0) pat.Bkpos = bkpos;
    gui::info_error();
    // A window typed under Fourier is dropped if another entry is chosen by the time of OK.
    if (e == fourier_entry && (window != shown_window || e != shown_entry) &&
        gui::dialog_get_real(window_field, fwindow) && gui::info_error() == 0)
      pat.FWINDOW = fwindow;
    gui::info_error();
    // With the entry unchanged, count, sign and flag all stay as they were.
    if (e != shown_entry && e >= 1 && e <= chebyshev_entry) {
      const int signed_nba = Background_Nba(e, nba);
      pat.Nba = std::abs(signed_nba);
      pat.Bkg_Sign = signed_nba < 0 ? -1 : 1;
      // True for signed counts 1, -2 and -3, which are entries 6, 5 and 2.
      pat.Pcr.Bkg_Special = (pat.Nba == 1 && pat.Bkg_Sign == 1) || ((pat.Nba == 2 || pat.Nba == 3) && pat.Bkg_Sign == -1);
    }
    break;
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(background_dialog);
}

void Excluded_Regions_Dialog(int p) {
  refine::Job_Model_Type& job = refine::Job;
  if (p < 1 || p > job.Patterns.size() ||
      !Load_Pattern_Dialog(excluded_dialog, "Exclude Regions: ", p))
    return;
  refine::Refine_Pattern_Type& pat = job.Patterns(p);
  const int max_regions = refine::Max_Excluded_Regions;
  gui::dialog_field_colours(count_field, -1, gui::rgb_colour(255, 255, 0));
  // Bounds the row loops and the remembered texts even if the job's count is out of range: -1 is
  // treated as 0.
  const int nex = std::clamp(pat.Nex, 0, max_regions);
  gui::dialog_put_integer(count_field, nex);
  std::vector<std::string> shown_low(static_cast<size_t>(nex)), shown_high(static_cast<size_t>(nex));
  if (nex > 0) {
    label_rows(nex);
    for (int k = 1; k <= nex; ++k) {
      gui::grid_put_cell_real(regions_grid, 1, k, pat.LowT(k), "(f12.2)");
      gui::grid_put_cell_real(regions_grid, 2, k, pat.HighT(k), "(f12.2)");
      gui::grid_get_cell(regions_grid, 1, k, shown_low[static_cast<size_t>(k - 1)]);
      gui::grid_get_cell(regions_grid, 2, k, shown_high[static_cast<size_t>(k - 1)]);
    }
  } else {
    state(regions_grid, false);
  }
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  // Follows the rows now labelled in the grid, while nex stays the number of rows that have a
  // remembered text.
  int rows = nex;
  for (;;) {
    const gui::Message m = gui::wait_message();
    const Dialog_Event event = Dialog_Message(m, excluded_dialog, "dialog_patexcludereg.htm");
    if (event == Dialog_Event::Leave) break;
    if (event == Dialog_Event::Field) {
      int n = 0;
      // A blank or out-of-range count leaves the grid as it is; only OK complains about it.
      if (gui::dialog_get_integer(count_field, n) && n >= 0 && n <= max_regions && n != rows) {
        state(regions_grid, n > 0);
        if (n > 0) label_rows(n);
        rows = n;
      }
      gui::info_error();
      continue;
    }
    if (event != Dialog_Event::Button) continue;
    if (m.value1 != 1) continue;
    gui::info_error();
    int n = 0;
    if (!gui::dialog_get_integer(count_field, n) || n < 0 || n > max_regions) {
      gui::info_error();
      korv::Error_Message("The number of excluded regions goes from 0 to " + std::to_string(max_regions) + ".");
      gui::select_dialog(excluded_dialog);
      continue;
    }
    if (n > 0 && n != rows) label_rows(n);  // the count typed and OK pressed at once
    rows = n;
    // the count first, then the lower limits, then (when they all read) the
    // upper ones; what was read stays in the job when a cell does not
    pat.Nex = n;
    bool bad = false;
    // With two regions at the start, a count of 3 and row 3 blank, the lower pass stops at row 3
    // and no upper limit is touched.
    for (int column = 1; column <= 2 && !bad; ++column) {
      korv::Array1<float>& limit = column == 1 ? pat.LowT : pat.HighT;
      const std::vector<std::string>& shown = column == 1 ? shown_low : shown_high;
      for (int k = 1; k <= n; ++k) {
        double v = 0.0;
        if (!gui::grid_get_cell_real(regions_grid, column, k, v)) {
          bad = true;
          break;
        }
        // an untouched cell gives back the value shown: keep the model's digits
        std::string now;
        gui::grid_get_cell(regions_grid, column, k, now);
        // The test on k comes first because rows past nex have no remembered text to index; they
        // are always stored. A limit of 165.1537 shown as 165.15 keeps its digits.
        if (k > nex || now != shown[static_cast<size_t>(k - 1)]) limit(k) = static_cast<float>(v);
      }
    }
    gui::info_error();
    if (bad) {
      korv::Error_Message("Cells are undefined. Please check it!");
      gui::select_dialog(excluded_dialog);
      continue;
    }
    break;
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(excluded_dialog);
}

}  // namespace quillbox
