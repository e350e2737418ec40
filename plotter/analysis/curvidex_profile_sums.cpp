/*
 * Builds new profiles by point-by-point arithmetic on loaded ones: a sum, an average or a
 * difference. The operands are checked first, then the first one is copied to the end of the
 * store, its intensities are combined with the others, and the limits, kind, title and name are
 * rewritten. The operands themselves are not changed. Two dialogs turn ticks or list choices into
 * profile numbers and pass them to the same routines that can be called directly. Throughout, flag
 * is 0 on success and -1 otherwise, with the reason in message.
 */
#include "curvidex_profile_sums.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "curvidex_dialog_loop.h"
#include "curvidex_profile_store.h"
#include "korv_gui.h"
#include "korv_text.h"

namespace curvidex {

namespace {

std::string tag(int k) { return std::string(korv::trimmed(korv::slice(Profile_Store.profile(k).kind, 1, 10))); }
// Profiles of these two kinds are refused as operands everywhere below.
bool from_profile_file(int k) { return tag(k) == "PRF" || tag(k) == "MONO"; }
std::string name(int k) { return std::string(korv::trimmed(Profile_Store.profile(k).file_name)); }

// The same abscissas: "" or the message for different counts or positions.
std::string same_points(int a, int b, const char* count_message, const char* position_message) {
  const korv::Array1<float>& xa = Profile_Store.pattern(a).x;
  const korv::Array1<float>& xb = Profile_Store.pattern(b).x;
  // The counts must be compared first, because the loop indexes both arrays up to the size of xa.
  if (xa.size() != xb.size()) return count_message;
  // Positions must match exactly, without tolerance; the negated test also makes a NaN count as a
  // difference.
  for (int i = 1; i <= xa.size(); ++i)
    if (!(xa(i) == xb(i))) return position_message;
  return {};
}

// A copy of profile first appended; its number, 0 with the message when the
// store is full.
int append_copy(int first, std::string& message) {
  if (!Store_Has_Room(message)) return 0;
  // The count grows before the copy, so the new profile is the last one and existing numbers stay
  // valid.
  const int k = ++Profile_Store.nperfiles;
  Copy_Pattern_Record(Profile_Store.pattern(first), Profile_Store.pattern(k));
  Copy_Profile_Record(Profile_Store.profile(first), Profile_Store.profile(k));
  return k;
}

// Call this once the intensities are final: the limits are scanned from them and replace those
// copied from the first operand.
void finish(int k, const char* kind, const std::string& title, const char* file_name) {
  Diffraction_Pattern& p = Profile_Store.pattern(k);
  p.y_min = std::numeric_limits<float>::max();
  p.y_max = -std::numeric_limits<float>::max();
  for (int i = 1; i <= p.y.size(); ++i) {
    p.y_min = std::min(p.y_min, p.y(i));
    p.y_max = std::max(p.y_max, p.y(i));
  }
  Profile_Store.profile(k).kind = korv::fixed_text(kind, 10);
  p.title = korv::fixed_text(title, 180);
  korv::set_text(Profile_Store.profile(k).file_name, file_name);
}

}  // namespace

// Mode 0 sums and every other value averages: intensities 10, 20 and 60 at one point give 90 or
// 30. At least two profiles are needed, given by their 1-based store numbers.
void Combine_Selected_Profiles(int mode, const std::vector<int>& selected, int& flag, std::string& message) {
  flag = -1;
  if (selected.empty()) {
    message = "ERROR: No profile selected to make sum/average";
    return;
  }
  if (selected.size() == 1) {
    message = "ERROR: Only one profile selected to make sum/average";
    return;
  }
  // The first selected profile is both the yardstick for the abscissas and the template for the
  // result.
  const int first = selected[0];
  for (const int k : selected) {
    if (from_profile_file(k)) {
      message = "Profile " + name(k) + " is of PRF type: it cannot be summed";
      return;
    }
  }
  // Every profile's count first, then every profile's positions.
  for (size_t q = 1; q < selected.size(); ++q) {
    if (Profile_Store.pattern(selected[q]).x.size() != Profile_Store.pattern(first).x.size()) {
      message = "ERROR: The X step size of selected profiles are not equal";
      return;
    }
  }
  // The counts are known to agree by now, so only the message about positions can come out of this
  // pass.
  for (size_t q = 1; q < selected.size(); ++q) {
    const std::string why = same_points(first, selected[q], "ERROR: The X step size of selected profiles are not equal",
                                        "ERROR: The points of selected profiles are at different positions ");
    if (!why.empty()) {
      message = why;
      return;
    }
  }
  // Appending waits until every check has passed, so a refusal leaves no half-made profile in the
  // store.
  const int k = append_copy(first, message);
  if (k == 0) return;
  korv::Array1<float>& y = Profile_Store.pattern(k).y;
  // Starts at 1 because the copy already holds the intensities of selected[0]. The loop is bounded
  // by the shorter y array, as the checks above compared only the x arrays.
  for (size_t q = 1; q < selected.size(); ++q) {
    const korv::Array1<float>& other = Profile_Store.pattern(selected[q]).y;
    for (int i = 1; i <= std::min(y.size(), other.size()); ++i) y(i) += other(i);
  }
  if (mode == 0) {
    finish(k, "SUMM", "Summation of profiles ", "<summation>");
  } else {
    const float v = static_cast<float>(selected.size());
    for (int i = 1; i <= y.size(); ++i) y(i) /= v;
    finish(k, "AVER", "Average of profiles ", "<Average>");
  }
  flag = 0;
}

// The result is a minus b, so the order matters; the copy is made from a. Choosing the same
// profile twice is accepted and gives zero intensities.
void Subtract_Profiles(int a, int b, int& flag, std::string& message) {
  flag = -1;
  if (from_profile_file(a) || from_profile_file(b)) {
    message = "Difference operation in PRF file is not permitted";
    return;
  }
  const std::string why =
      same_points(a, b, "Size of selected profiles must be the same", "X arrays of each profiles are diferents");
  if (!why.empty()) {
    message = why;
    return;
  }
  const int k = append_copy(a, message);
  if (k == 0) return;
  korv::Array1<float>& y = Profile_Store.pattern(k).y;
  const korv::Array1<float>& yb = Profile_Store.pattern(b).y;
  for (int i = 1; i <= std::min(y.size(), yb.size()); ++i) y(i) -= yb(i);
  finish(k, "DIFF", "Difference of profiles: " + name(a) + " - " + name(b), "<difference>");
  flag = 0;
}

void Sum_Average_Profiles(int& mode, int& flag, std::string& message) {
  namespace gui = korv::gui;
  constexpr int Grid = 1331, Select_All = 1332, Deselect_All = 1333;
  flag = -1;
  const int n = Profile_Store.nperfiles;
  if (n < 1 || !gui::dialog_load(Dlg_Sum_Average)) {
    message = "No profile loaded";
    return;
  }
  gui::dialog_put_string(1338, mode == 0 ? "Sum of profiles" : "Average of profiles");
  gui::grid_rows(Grid, n);
  // Row k stands for profile k, which lets the ticks be turned into store numbers without a
  // lookup.
  for (int k = 1; k <= n; ++k) {
    gui::grid_put_cell(Grid, 1, k, name(k));
    gui::grid_put_cell(Grid, 2, k, tag(k));
    gui::grid_put_cell_integer(Grid, 3, k, Profile_Store.pattern(k).x.size());
    gui::grid_put_cell_check(Grid, 4, k, 0);
    if (from_profile_file(k)) gui::grid_cell_state(Grid, 4, k, 2);
  }
  gui::dialog_show(gui::ShowMode::SemiModeless);
  // Preset to the cancelling value, so a message loop that ends without a button counts as Cancel.
  int button = 2;
  gui::Message m;
  while (Next_Dialog_Message(Dlg_Sum_Average, nullptr, m)) {
    const int b = Dialog_Button(Dlg_Sum_Average, m);
    // Select All passes over the rows that cannot be combined, while Deselect All clears every
    // row. The dialog then stays open.
    if (b == Select_All || b == Deselect_All) {
      for (int k = 1; k <= n; ++k)
        if (b == Deselect_All || !from_profile_file(k)) gui::grid_put_cell_check(Grid, 4, k, b == Select_All);
      continue;
    }
    if (b == 1 || b == 2) {
      button = b;
      break;
    }
  }
  std::vector<int> selected;
  // Ticks are collected only after button 1, and before the dialog is unloaded. They come out in
  // ascending order, so the lowest ticked number becomes the template.
  for (int k = 1; k <= n && button == 1; ++k) {
    int state = 0;
    if (gui::grid_get_cell_check(Grid, 4, k, state) && state != 0) selected.push_back(k);
  }
  gui::dialog_unload(Dlg_Sum_Average);
  if (button != 1) {
    message = "Cancelled";
    return;
  }
  Combine_Selected_Profiles(mode, selected, flag, message);
}

void Difference_Profiles(int& flag, std::string& message) {
  namespace gui = korv::gui;
  flag = -1;
  if (Profile_Store.nperfiles < 1 || !gui::dialog_load(Dlg_Difference)) {
    message = "No profile loaded";
    return;
  }
  std::vector<std::string> items;
  for (int k = 1; k <= Profile_Store.nperfiles; ++k) {
    char number[16];
    // The number takes five places and the point with its blank two more, which leaves 13 of the
    // 20 characters for the file name.
    std::snprintf(number, sizeof number, "%5d", k);
    items.push_back(korv::fixed_text(std::string(number) + ". " + name(k), 20));
  }
  // Both lists hold all profiles in store order, so the option number read back is directly the
  // profile number: the first list gives the minuend, the second the subtrahend.
  gui::dialog_put_items(1226, items, 1);
  gui::dialog_put_items(1227, items, 1);
  const int button = gui::dialog_show();
  int a = 1, b = 1;
  gui::dialog_get_option(1226, a);
  gui::dialog_get_option(1227, b);
  gui::dialog_unload(Dlg_Difference);
  if (button != 1) {
    message = "Cancelled";
    return;
  }
  Subtract_Profiles(a, b, flag, message);
}

}  // namespace curvidex
