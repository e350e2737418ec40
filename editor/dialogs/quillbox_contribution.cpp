#include "quillbox_contribution.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_messages.h"
#include "quillbox_dialog_common.h"
#include "quillbox_profile_data.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"

namespace quillbox {

namespace {

namespace gui = korv::gui;

constexpr int contribution_dialog = 168, tab = 1170, first_page = 216, max_pages = 7;
constexpr int contributes_box = 1300, jtyp_group = 1301, shape_list = 1307, shp_group = 1286, irf_list = 1308,
              more_box = 1568, brind_field = 1309, rmua_field = 1313, rmub_field = 1314, rmuc_field = 1315,
              label_b = 1317, label_c = 1318;
constexpr int jtyp_codes[] = {0, 1, -1, 2, 3, -3};
constexpr int irf_codes[] = {0, -1, 1, 2, 3, 4};
constexpr int integrated_entry = 6, numerical_entry = 5;
const char* const factor_format = "(f7.3)";
constexpr int page_controls[] = {contributes_box, jtyp_group, shape_list, irf_list, more_box,
                                 brind_field,     rmua_field, rmub_field, rmuc_field};

void state(int control, bool on) { gui::dialog_field_state(control, on ? 1 : 0); }

// A control's value as text: the field's text, the option or the mark.
std::string value_of(int page, int control) {
  gui::select_dialog(page);
  std::string t;
  int v = 0;
  if (control == contributes_box || control == more_box) {
    gui::dialog_get_check_box(control, v);
    return std::to_string(v);
  }
  if (control == jtyp_group || control == shape_list || control == irf_list) {
    gui::dialog_get_option(control, v);
    return std::to_string(v);
  }
  gui::dialog_get_string(control, t);
  return t;
}

int option(int control) {
  int v = 0;
  gui::dialog_get_option(control, v);
  return v;
}
int check(int control) {
  int v = 0;
  gui::dialog_get_check_box(control, v);
  return v;
}

bool cluster_labels(const refine::Refine_Phase_Type& ph) { return ph.Jvi == 11 && std::abs(ph.Jbt) == 2; }

// The states and labels of the current page as its contribution box, list
// and special-control box say (list_chosen: the reflection list was just
// set, whose integrated intensities have labels of their own; minus_four:
// the page shows an Irf of -4 as filled, whose weight field stays off and
// whose factors are labelled as for any list other than integrated
// intensities). The special-control box stays enabled throughout.
// The labels of the factors change only when the page is filled (cluster
// conditions) and when a reflection list is chosen; otherwise they stay.
void page_state(const refine::Refine_Phase_Type& ph, bool list_chosen = false, bool minus_four = false,
                bool filling = false) {
  const bool on = check(contributes_box) != 0;
  for (int c : {jtyp_group, shape_list, irf_list}) state(c, on);
  state(shp_group, on && option(shape_list) == numerical_entry);
  const bool more = on && check(more_box) != 0;
  const bool integrated = option(irf_list) == integrated_entry && !minus_four;
  for (int c : {brind_field, rmub_field, rmuc_field}) state(c, more);
  state(rmua_field, more && integrated);
  if (!(list_chosen || (filling && more))) return;
  if (!integrated && cluster_labels(ph)) {
    gui::dialog_put_string(label_b, " Reflections on same cluster: Condition I");
    gui::dialog_put_string(label_c, " Reflections on same cluster: Condition II");
  } else if (integrated && list_chosen) {
    gui::dialog_put_string(label_b, "Factor for excluding reflections [ < Factor * Sigma(I)]: ");
    gui::dialog_put_string(label_c, "Weights are divide by reduced Chi**2 of precedent cycle: ");
  }
}

void fill_page(int page, const refine::Pattern_Phase_Type& q, const refine::Refine_Phase_Type& ph) {
  gui::select_dialog(page);
  gui::dialog_put_check_box(contributes_box, q.Contribution != 0 ? 1 : 0);
  if (const int e = Contribution_Jtyp_Entry(q.Jtyp); e > 0) gui::dialog_put_option(jtyp_group, e);
  if (const int e = Peak_Shape_Entry(q.Npr); e > 0) gui::dialog_put_option(shape_list, e);
  if (const int e = Contribution_Irf_Entry(q.Irf); e > 0) gui::dialog_put_option(irf_list, e);
  gui::dialog_put_check_box(more_box, ph.More != 0 ? 1 : 0);
  gui::dialog_put_real(brind_field, q.Brind, factor_format);
  gui::dialog_put_real(rmua_field, q.RMua, factor_format);
  gui::dialog_put_real(rmub_field, q.RMub, factor_format);
  gui::dialog_put_real(rmuc_field, q.RMuc, factor_format);
  page_state(ph, false, q.Irf == -4, true);
}

}  // namespace

int Contribution_Jtyp(int entry) { return entry >= 1 && entry <= 6 ? jtyp_codes[entry - 1] : 0; }
int Contribution_Jtyp_Entry(int jtyp) {
  for (int i = 0; i < 6; ++i)
    if (jtyp_codes[i] == jtyp) return i + 1;
  return 0;
}
int Contribution_Irf(int entry) { return entry >= 1 && entry <= 6 ? irf_codes[entry - 1] : 0; }
int Contribution_Irf_Entry(int irf) {
  if (irf == -4) return integrated_entry;
  for (int i = 0; i < 6; ++i)
    if (irf_codes[i] == irf) return i + 1;
  return 0;
}

void Pattern_Contribution_Dialog(int n) {
  refine::Job_Model_Type& job = refine::Job;
  if (n < 1 || n > job.Phases.size()) return;
  refine::Refine_Phase_Type& ph = job.Phases(n);
  {
    const auto& dialogs = gui::resource_set().dialogs;
    const auto it = dialogs.find(contribution_dialog);
    if (it == dialogs.end()) return;
    gui::DialogRecord d = it->second;
    const std::string number = std::to_string(n);
    d.caption = "Pattern Contribution Information for Phase " + std::string(3 - std::min<size_t>(3, number.size()), ' ') + number;
    if (!gui::dialog_load(d)) return;
  }
  const int pages = std::clamp(refine::Run_Dimensions.NPATT, 0, std::min(max_pages, job.Patterns.size()));
  for (int k = pages + 1; k <= max_pages; ++k) gui::dialog_tab_enable(tab, k, false);
  // every page filled: a page never shown must not read as "no contribution"
  std::map<std::pair<int, int>, std::string> shown;
  int first = 0;
  for (int k = 1; k <= pages; ++k) {
    const refine::Pattern_Phase_Type& q = job.Patterns(k).Phase(n);
    fill_page(first_page + k - 1, q, ph);
    if (first == 0 && q.Contribution != 0) first = k;
    for (int c : page_controls) shown[{k, c}] = value_of(first_page + k - 1, c);
  }
  std::map<int, int> more_seen;
  for (int k = 1; k <= pages; ++k) more_seen[k] = shown[{k, more_box}] == "1" ? 1 : 0;
  // pages that show an Irf of -4 as filled, until their list or boxes change
  std::map<int, bool> minus_four;
  for (int k = 1; k <= pages; ++k) minus_four[k] = job.Patterns(k).Phase(n).Irf == -4;
  // The fields of page k changed since shown, into p and more; false when a
  // value field holds no number (that item then keeps its value).
  auto read_page = [&](int k, refine::Pattern_Phase_Type& p, int& more) {
    const int page = first_page + k - 1;
    bool good = true;
    auto changed = [&](int c) { return value_of(page, c) != shown[{k, c}]; };
    gui::select_dialog(page);
    if (changed(contributes_box)) p.Contribution = check(contributes_box) != 0 ? 1 : 0;
    if (check(contributes_box) == 0) return good;
    if (changed(jtyp_group)) p.Jtyp = Contribution_Jtyp(option(jtyp_group));
    if (changed(shape_list)) p.Npr = Peak_Shape_Npr(option(shape_list));
    if (changed(irf_list)) p.Irf = Contribution_Irf(option(irf_list));
    if (changed(more_box)) more = check(more_box) != 0 ? 1 : 0;
    if (check(more_box) == 0) return good;
    const bool integrated = option(irf_list) == integrated_entry;
    for (auto [c, item] : {std::pair{brind_field, &p.Brind}, std::pair{rmua_field, &p.RMua},
                           std::pair{rmub_field, &p.RMub}, std::pair{rmuc_field, &p.RMuc}}) {
      if (c == rmua_field && !integrated) continue;
      if (!changed(c)) continue;
      gui::select_dialog(page);
      gui::info_error();
      float v = *item;
      if (!gui::dialog_get_real(c, v) || gui::info_error() != 0) good = false;
      else *item = v;
    }
    return good;
  };
  gui::select_dialog(contribution_dialog);
  int on_top = 1;
  if (first > 1) {
    gui::dialog_tab_on_top(tab, first);
    on_top = first;
  }
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  gui::enable_message(gui::MessageKind::TabChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::TabChanged && m.dialog == contribution_dialog && m.value1 == tab) {
      // the page left goes into the job (Cancel keeps it)
      if (on_top >= 1 && on_top <= pages) {
        read_page(on_top, job.Patterns(on_top).Phase(n), ph.More);
        for (int c : page_controls) shown[{on_top, c}] = value_of(first_page + on_top - 1, c);
      }
      on_top = m.value2;
      gui::select_dialog(contribution_dialog);
      continue;
    }
    const Dialog_Event event = Dialog_Message(m, contribution_dialog, "dialog_phapatcontrib.htm");
    if (event == Dialog_Event::Leave) break;
    if (event == Dialog_Event::Field) {
      gui::select_dialog(contribution_dialog);
      int k = 1;  // the page on top, counted from 1
      gui::dialog_tab_get(tab, k);
      const int page = first_page + k - 1;
      gui::select_dialog(page);
      // the special control just switched off: a word of warning, once
      const int more_now = check(more_box);
      if (more_now == 0 && more_seen[k] != 0 && check(contributes_box) != 0)
        korv::Info_Message("Disabling this option could be affect other options. See the manual");
      more_seen[k] = more_now;
      if (minus_four[k])
        for (int c : {contributes_box, irf_list, more_box})
          if (value_of(page, c) != shown[{k, c}]) minus_four[k] = false;
      gui::select_dialog(page);
      page_state(ph, m.value2 == irf_list, minus_four[k]);
      gui::select_dialog(contribution_dialog);
      continue;
    }
    if (event != Dialog_Event::Button || m.value1 != 1) continue;
    // OK: every page read into copies, checked, then stored together
    std::vector<refine::Pattern_Phase_Type> q(static_cast<size_t>(pages));
    int more = ph.More;
    bool bad = false;
    for (int k = 1; k <= pages; ++k) {
      refine::Pattern_Phase_Type& p = q[static_cast<size_t>(k - 1)];
      p = job.Patterns(k).Phase(n);
      if (!read_page(k, p, more)) bad = true;
    }
    if (bad) {
      korv::Error_Message("Some fields are undefined");
      gui::select_dialog(contribution_dialog);
      continue;
    }
    for (int k = 1; k <= pages; ++k) job.Patterns(k).Phase(n) = q[static_cast<size_t>(k - 1)];
    ph.More = more;
    break;
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::enable_message(gui::MessageKind::TabChanged, false);
  gui::dialog_unload(contribution_dialog);
}

}  // namespace quillbox
