/*
 * Removes chosen profiles from the shared Profile_Store and reorders it, each through a dialog
 * with one grid row per profile. Row k stands for place k of the store, whose pattern and profile
 * records are parallel and must move together. The delete dialog turns ticks into marks, asks for
 * confirmation and then compacts the store. The sort dialog builds one key per place, sorts and
 * refills its grid, so that rows and places agree again.
 */
#include "curvidex_profile_delete.h"

#include <algorithm>
#include <cstdio>

#include "curvidex_dialog_loop.h"
#include "curvidex_profile_store.h"
#include "korv_gui.h"
#include "korv_text.h"

namespace curvidex {

// Returns the number of profiles removed. Marks beyond the store are ignored, and profiles beyond
// the end of marks are kept.
int Delete_Marked_Profiles(const korv::Array1<bool>& marks) {
  Profile_Store_Type& s = Profile_Store;
  const int n = std::min(s.nperfiles, marks.size());
  int deleted = 0;
  for (int k = 1; k <= n; ++k) deleted += marks(k) ? 1 : 0;
  if (deleted == 0) return 0;
  if (deleted == s.nperfiles) {
    Clear_All_Profiles();
    return deleted;
  }
  // Stable compaction: every kept profile moves, in order, to the next place.
  int next = 1;
  // With 5 profiles and marks on 2 and 4, profile 3 goes to place 2 and profile 5 to place 3,
  // leaving next at 4. Swaps touch only places up to k, so marks(k) still belongs to the record
  // found at k.
  for (int k = 1; k <= s.nperfiles; ++k) {
    if (k <= n && marks(k)) continue;
    if (k != next) {
      Swap_Pattern_Records(s.pattern(next), s.pattern(k));
      Swap_Profile_Records(s.profile(next), s.profile(k));
    }
    ++next;
  }
  // The swaps have pushed the removed records to the end; they are cleared while nperfiles still
  // holds the old count, which bounds this loop.
  for (int k = next; k <= s.nperfiles; ++k) {
    Clear_Pattern_Record(s.pattern(k));
    Clear_Profile_Record(s.profile(k));
  }
  s.nperfiles = next - 1;
  return deleted;
}

std::string Delete_Confirmation_Text(const korv::Array1<bool>& marks) {
  std::string names;
  for (int k = 1; k <= std::min(Profile_Store.nperfiles, marks.size()); ++k)
    if (marks(k)) names += std::string(korv::trimmed(Profile_Store.profile(k).file_name)) + "\n";
  // Only the list of names is cut, possibly in the middle of one, so the closing question still
  // shows however many are marked.
  if (names.size() > 500) names.resize(500);
  return "The following profiles will be delete:\n\n" + names + "\nAre you sure?";
}

namespace {

namespace gui = korv::gui;

constexpr int Dlg_Delete = 138, Delete_Grid = 1220, Delete_All = 1409, Delete_None = 1410;
constexpr int Dlg_Sort = 142, Sort_Grid = 1290, Sort_By = 1020, Sort_Order = 1229, Sort_Apply = 1320;

// One mark per place of the store.
korv::Array1<bool> Delete_Marks(Max_Profiles);

void row_label(int grid, int k) {
  char label[16];
  std::snprintf(label, sizeof label, "%4d", k);
  gui::grid_row_label(grid, k, label);
}

}  // namespace

// Deletion happens only after button 1 and a yes. When nothing is left, all_gone is called if one
// was given.
void Delete_Profiles_Dialog(void (*all_gone)(), void (*expose)()) {
  const int n = Profile_Store.nperfiles;
  if (n < 1) return;
  if (!gui::dialog_load(Dlg_Delete)) return;
  gui::grid_rows(Delete_Grid, n);
  for (int k = 1; k <= n; ++k) {
    row_label(Delete_Grid, k);
    gui::grid_put_cell(Delete_Grid, 1, k, korv::trimmed(Profile_Store.profile(k).file_name));
    gui::grid_put_cell_check(Delete_Grid, 2, k, 0);
    gui::grid_put_cell(Delete_Grid, 3, k, korv::trimmed(korv::slice(Profile_Store.profile(k).format_name, 1, 10)));
    gui::grid_put_cell(Delete_Grid, 4, k, korv::trimmed(Profile_Store.pattern(k).scattering_variable));
    gui::grid_put_cell(Delete_Grid, 5, k, korv::trimmed(Profile_Store.pattern(k).title));
  }
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::Message m;
  while (Next_Dialog_Message(Dlg_Delete, expose, m)) {
    const int b = Dialog_Button(Dlg_Delete, m);
    if (b == 2) break;
    if (b == Delete_All || b == Delete_None) {
      for (int k = 1; k <= n; ++k) gui::grid_put_cell_check(Delete_Grid, 2, k, b == Delete_All ? 1 : 0);
      continue;
    }
    if (b != 1) continue;
    int ticked = 0;
    // Runs over every place, not just the n rows, because Delete_Marks outlives the dialog and
    // could hold marks from an earlier use. A cell that cannot be read counts as not ticked.
    for (int k = 1; k <= Max_Profiles; ++k) {
      int state = 0;
      Delete_Marks(k) = k <= n && gui::grid_get_cell_check(Delete_Grid, 2, k, state) && state != 0;
      ticked += Delete_Marks(k) ? 1 : 0;
    }
    // Confirming with nothing ticked closes the dialog without a question.
    if (ticked == 0) break;
    if (gui::message_box(gui::BoxButtons::YesNo, gui::BoxIcon::Exclamation, 2, Delete_Confirmation_Text(Delete_Marks),
                         "Warning") != gui::exit_yes)
      continue;
    Delete_Marked_Profiles(Delete_Marks);
    // Compared with n, the count taken before the deletion, since nperfiles has changed by now.
    if (ticked == n && all_gone) all_gone();
    break;
  }
  gui::dialog_unload(Dlg_Delete);
}

void Fill_Sort_Profiles_Grid(const korv::Array1<float>& custom) {
  const int n = Profile_Store.nperfiles;
  gui::grid_rows(Sort_Grid, n);
  for (int k = 1; k <= n; ++k) {
    row_label(Sort_Grid, k);
    gui::grid_put_cell(Sort_Grid, 1, k, korv::trimmed(Profile_Store.profile(k).file_name));
    gui::grid_put_cell(Sort_Grid, 2, k, korv::trimmed(Profile_Store.pattern(k).title));
    gui::grid_put_cell_real(Sort_Grid, 3, k, Profile_Store.pattern(k).t_sample);
    // A custom list shorter than the store is filled up with the row numbers.
    gui::grid_put_cell_real(Sort_Grid, 4, k, k <= custom.size() ? custom(k) : static_cast<float>(k));
  }
}

void Sort_Profiles_Dialog(void (*redraw)(), void (*expose)()) {
  const int n = Profile_Store.nperfiles;
  if (n < 1) return;
  korv::Array1<float> temperature(n), custom(n), key(n);
  for (int k = 1; k <= n; ++k) custom(k) = static_cast<float>(k);
  if (!gui::dialog_load(Dlg_Sort)) return;
  // "Filename" and "Title" are offered but not chosen
  gui::dialog_option_enable(Sort_By, 1, false);
  gui::dialog_option_enable(Sort_By, 2, false);
  Fill_Sort_Profiles_Grid(custom);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::Message m;
  while (Next_Dialog_Message(Dlg_Sort, expose, m)) {
    const int b = Dialog_Button(Dlg_Sort, m);
    // Both buttons just close: sorting is done by Sort_Apply alone, and an order already applied
    // stays.
    if (b == 1 || b == 2) break;
    if (b != Sort_Apply) continue;
    // A cell that is no number keeps the value it was filled with.
    for (int k = 1; k <= n; ++k) {
      double v = 0.0;
      // An edited temperature serves only as a sort key here; the stored t_sample is not changed.
      temperature(k) = gui::grid_get_cell_real(Sort_Grid, 3, k, v) ? static_cast<float>(v) : Profile_Store.pattern(k).t_sample;
      custom(k) = gui::grid_get_cell_real(Sort_Grid, 4, k, v) ? static_cast<float>(v) : custom(k);
    }
    gui::info_error();
    int by = 3, order = 1;
    gui::dialog_get_option(Sort_By, by);
    gui::dialog_get_option(Sort_Order, order);
    // Option 4 sorts by the custom column, any other choice by temperature.
    for (int k = 1; k <= n; ++k) key(k) = by == 4 ? custom(k) : temperature(k);
    Sort_Profiles(order == 2 ? 2 : 1, key);
    // The old custom numbers belonged to the rows before the sort, so they start again at 1 to n.
    // The refill also replaces edited temperatures with the stored ones, now in their new order.
    for (int k = 1; k <= n; ++k) custom(k) = static_cast<float>(k);
    Fill_Sort_Profiles_Grid(custom);
    if (redraw) redraw();
  }
  gui::dialog_unload(Dlg_Sort);
}

}  // namespace curvidex
