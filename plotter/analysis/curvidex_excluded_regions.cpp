/*
 * Keeps the list of excluded x ranges of each profile and runs the two dialogs that edit it. The
 * ranges sit packed in slots 1..n_excl of the profile's record in Profile_Store, and adding,
 * deleting and clearing change that record directly. The tree dialog names a region by one integer
 * holding profile and region number; a delete unpacks it, changes the store and rebuilds the tree,
 * so the item numbers match the store again. Insert opens the range dialog, which hands the limits
 * and the ticked profiles to Add_Region_To_Profiles.
 */
#include "curvidex_excluded_regions.h"

#include <algorithm>
#include <cstdio>

#include "curvidex_dialog_loop.h"
#include "curvidex_profile_store.h"
#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_messages.h"
#include "korv_text.h"

namespace curvidex {

void Add_Region_To_Profiles(float x1, float x2, const std::vector<int>& selected, int& result,
                            std::string& message) {
  result = -1;
  const float lo = std::min(x1, x2), hi = std::max(x1, x2);
  // The negated test refuses a NaN as well as equal limits; 5 and 5 give lo = hi = 5.
  if (!(lo < hi)) {
    message = "ERROR: minimal X value >= maximal X value";
    return;
  }
  if (selected.empty()) {
    message = "ERROR: No profile selected to add excluded region";
    return;
  }
  message.clear();
  for (const int p : selected) {
    Profile_Info_Type& info = Profile_Store.profile(p);
    // n_excl is both the count and the last used slot. A full profile is only reported, and the
    // loop goes on, so result becomes 0 even if every selected profile was full.
    if (info.n_excl >= refine::PRF_Max_Excluded) {
      message += "Profile No " + korv::io::fmt("(I5)", p) + " has too many Excluded Regions\n";
      continue;
    }
    // The count goes up first because slots start at 1: with n_excl 0 the first region lands in
    // slot 1.
    ++info.n_excl;
    info.excl_min(info.n_excl) = lo;
    info.excl_max(info.n_excl) = hi;
  }
  result = 0;
}

void Delete_Excluded_Region(int p, int k) {
  Profile_Info_Type& info = Profile_Store.profile(p);
  if (k < 1 || k > info.n_excl) return;
  // With (1,2), (3,4), (5,6) and k = 2, slot 3 is copied to slot 2 and the count drops to 2. Slot
  // 3 keeps its old limits, which no longer count.
  for (int r = k; r < info.n_excl; ++r) {
    info.excl_min(r) = info.excl_min(r + 1);
    info.excl_max(r) = info.excl_max(r + 1);
  }
  --info.n_excl;
}

void Clear_Excluded_Regions(int p) {
  Profile_Info_Type& info = Profile_Store.profile(p);
  info.n_excl = 0;
  // Runs over the whole array, not just the used slots, so limits left behind by
  // Delete_Excluded_Region go too.
  for (int r = 1; r <= info.excl_min.size(); ++r) info.excl_min(r) = info.excl_max(r) = 0.0f;
}

// Region 3 of profile 2 is 2003, and k = 0 gives 2000, the profile itself. k must stay below 1000
// for the split back to work.
int Excluded_Region_Item(int p, int k) { return 1000 * p + k; }

void Excluded_Region_Of_Item(int item, int& p, int& k) {
  p = item / 1000;
  k = item % 1000;
}

std::string Excluded_Region_Text(int k, float lo, float hi) {
  return korv::io::fmt("('(',I2,')',F12.4,' /',F12.4)", k, lo, hi);
}

namespace {

namespace gui = korv::gui;

constexpr int Dlg_Add_Region = 121, Region_From = 1225, Region_To = 1224, Region_Grid = 1228, Tick_All = 1332,
              Tick_None = 1333;
constexpr int Dlg_Regions = 110, Region_Tree = 1319, Delete_One = 1322, Delete_Every = 1323, Insert_One = 1324;

std::string file_name(int p) { return std::string(korv::trimmed(Profile_Store.profile(p).file_name)); }

bool confirmed(const std::string& text) {
  return gui::message_box(gui::BoxButtons::OkCancel, gui::BoxIcon::Question, 1, text, "Confirmation....") ==
         gui::exit_ok;
}

}  // namespace

void Add_Excluded_Region(float x1, float x2, int& result, std::string& message, void (*expose)()) {
  result = -1;
  const int n = Profile_Store.nperfiles;
  if (!gui::dialog_load(Dlg_Add_Region)) {
    message = "The dialog \"Add exclude region\" cannot be loaded";
    return;
  }
  gui::dialog_put_real(Region_From, std::min(x1, x2));
  gui::dialog_put_real(Region_To, std::max(x1, x2));
  gui::grid_rows(Region_Grid, n);
  char label[16];
  for (int p = 1; p <= n; ++p) {
    std::snprintf(label, sizeof label, "%4d", p);
    gui::grid_row_label(Region_Grid, p, label);
    gui::grid_put_cell(Region_Grid, 1, p, file_name(p));
    gui::grid_put_cell(Region_Grid, 2, p, korv::trimmed(korv::slice(Profile_Store.profile(p).format_name, 1, 10)));
    gui::grid_put_cell_check(Region_Grid, 3, p, 0);
  }
  const int shown_as = gui::current_dialog();
  gui::dialog_show(gui::ShowMode::SemiModeless);
  // Preset for every way out of the loop without OK. Excluded_Regions_Dialog compares this exact
  // text to stay silent after a cancel.
  message = "Cancelled";
  gui::Message m;
  while (Next_Dialog_Message(Dlg_Add_Region, expose, m)) {
    const int b = Dialog_Button(Dlg_Add_Region, m);
    if (b == 2) break;
    if (b == Tick_All || b == Tick_None) {
      for (int p = 1; p <= n; ++p) gui::grid_put_cell_check(Region_Grid, 3, p, b == Tick_All);
      continue;
    }
    if (b != 1) continue;
    float lo = 0.0f, hi = 0.0f;
    gui::dialog_get_real(Region_From, lo);
    gui::dialog_get_real(Region_To, hi);
    gui::info_error();
    // The typed limits are not put in order here: from 20 to 10 is refused, although
    // Add_Region_To_Profiles would swap them.
    if (!(lo < hi)) {
      message = "ERROR: minimal X value >= maximal X value";
      break;
    }
    std::vector<int> selected;
    for (int p = 1; p <= n; ++p) {
      int state = 0;
      // Grid rows were filled in store order, so row p is profile number p.
      if (gui::grid_get_cell_check(Region_Grid, 3, p, state) && state != 0) selected.push_back(p);
    }
    Add_Region_To_Profiles(lo, hi, selected, result, message);
    if (result == 0) {
      // One box for each full profile, then success.
      size_t at = 0;
      // Each line ends in a newline: at marks its start and end its newline. For "A\nB\n" the
      // pairs are 0, 1 and 2, 3, giving A and B.
      for (size_t end = message.find('\n'); end != std::string::npos; at = end + 1, end = message.find('\n', at))
        korv::Error_Message(message.substr(at, end - at));
      message.clear();
    }
    break;
  }
  gui::dialog_unload(Dlg_Add_Region);
  if (shown_as > 0 && gui::dialog_loaded(shown_as)) gui::select_dialog(shown_as);
}

void Fill_Excluded_Regions_Tree() {
  gui::tree_clear(Region_Tree);
  for (int p = 1; p <= Profile_Store.nperfiles; ++p) {
    const Profile_Info_Type& info = Profile_Store.profile(p);
    gui::tree_add(Region_Tree, Excluded_Region_Item(p, 0), 0, file_name(p));
    if (info.n_excl < 1) {
      // The placeholder has the same item number as a first region would, so Delete must check
      // n_excl before it trusts the number.
      gui::tree_add(Region_Tree, Excluded_Region_Item(p, 1), Excluded_Region_Item(p, 0), "No excluded regions");
      continue;
    }
    for (int k = 1; k <= info.n_excl; ++k)
      gui::tree_add(Region_Tree, Excluded_Region_Item(p, k), Excluded_Region_Item(p, 0),
                    Excluded_Region_Text(k, info.excl_min(k), info.excl_max(k)));
  }
}

void Excluded_Regions_Dialog(void (*redraw)(), void (*expose)(), void (*picture)()) {
  if (!gui::dialog_load(Dlg_Regions)) return;
  Fill_Excluded_Regions_Tree();
  gui::dialog_show(gui::ShowMode::SemiModeless);
  const auto changed = [&] {
    // Selected again before the refill, since another dialog may have been opened in between.
    gui::select_dialog(Dlg_Regions);
    Fill_Excluded_Regions_Tree();
    if (redraw) redraw();
  };
  gui::Message m;
  while (Next_Dialog_Message(Dlg_Regions, expose, m)) {
    gui::select_dialog(Dlg_Regions);
    const int b = Dialog_Button(Dlg_Regions, m);
    if (b == 1 || b == 2) break;
    if (b == Delete_One) {
      int item = 0, p = 0, k = 0;
      if (!gui::tree_get_selected(Region_Tree, item) || item < 1000) continue;
      Excluded_Region_Of_Item(item, p, k);
      // Stops the "No excluded regions" placeholder, and a profile node without regions, before
      // any question is asked.
      if (p > Profile_Store.nperfiles || Profile_Store.profile(p).n_excl < 1) continue;
      if (k > 0) {
        if (!confirmed("Do you want to delete the excluded region\nNo " + korv::io::fmt("(I3)", k) +
                       " of profile: " + file_name(p) + " ?"))
          continue;
        Delete_Excluded_Region(p, k);
      } else {
        if (!confirmed("Do you want to delete ALL excluded regions\nof profile: " + file_name(p) + " ?")) continue;
        Clear_Excluded_Regions(p);
      }
      changed();
    } else if (b == Delete_Every) {
      if (confirmed("Do you want to delete ALL excluded regions\nof ALL profiles?"))
        for (int p = 1; p <= Profile_Store.nperfiles; ++p) Clear_Excluded_Regions(p);
      changed();
    } else if (b == Insert_One) {
      int result = -1;
      std::string message;
      Add_Excluded_Region(0.0f, 0.0f, result, message, picture ? picture : expose);
      gui::select_dialog(Dlg_Regions);
      // Only an added region refreshes the tree; a refusal is shown in a box.
      if (result == 0) changed();
      else if (message != "Cancelled") korv::Error_Message(korv::trimmed(message));
    }
  }
  gui::dialog_unload(Dlg_Regions);
}

}  // namespace curvidex
