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

void put_cluster_labels() {
  gui::dialog_put_string(label_b, " Reflections on same cluster: Condition I");
  gui::dialog_put_string(label_c, " Reflections on same cluster: Condition II");
}

// Everything a clear contribution box switches off (the special-control box
// stays as it is).
constexpr int contribution_controls[] = {jtyp_group, shape_list, shp_group, irf_list,
                                         brind_field, rmua_field, rmub_field, rmuc_field};

// Fills the current page from pattern q of phase ph.  A pattern the phase
// does not contribute to only switches the page's controls off: its values
// are not put (false).
bool fill_page(const refine::Pattern_Phase_Type& q, const refine::Refine_Phase_Type& ph) {
  if (q.Contribution == 0) {
    for (int c : contribution_controls) state(c, false);
    return false;
  }
  gui::dialog_put_check_box(contributes_box, 1);
  if (const int e = Contribution_Jtyp_Entry(q.Jtyp); e > 0) gui::dialog_put_option(jtyp_group, e);
  state(shp_group, false);
  if (const int e = Peak_Shape_Entry(q.Npr); e > 0) gui::dialog_put_option(shape_list, e);
  if (q.Npr == 8) state(shp_group, true);
  if (const int e = Contribution_Irf_Entry(q.Irf); e > 0) gui::dialog_put_option(irf_list, e);
  if (ph.More == 0) {
    gui::dialog_put_check_box(more_box, 0);
    for (int c : {brind_field, rmua_field, rmub_field, rmuc_field}) state(c, false);
    return true;
  }
  gui::dialog_put_check_box(more_box, 1);
  gui::dialog_put_real(brind_field, q.Brind, factor_format);
  if (q.Irf == 4) {
    gui::dialog_put_real(rmua_field, q.RMua, factor_format);
  } else {
    state(rmua_field, false);
    if (cluster_labels(ph)) put_cluster_labels();
  }
  gui::dialog_put_real(rmub_field, q.RMub, factor_format);
  gui::dialog_put_real(rmuc_field, q.RMuc, factor_format);
  return true;
}

// A field of the current page changed: left the field the focus left,
// entered the one it entered (both the control for a change that keeps
// the focus).
void page_field_changed(const refine::Refine_Phase_Type& ph, int left, int entered) {
  auto shape_rule = [] { state(shp_group, option(shape_list) == numerical_entry); };
  auto list_rule = [&ph] {
    if (option(irf_list) == integrated_entry) {
      state(rmua_field, true);
      gui::dialog_put_string(label_b, "Factor for excluding reflections [ < Factor * Sigma(I)]: ");
      gui::dialog_put_string(label_c, "Weights are divide by reduced Chi**2 of precedent cycle: ");
    } else {
      state(rmua_field, false);
      if (cluster_labels(ph)) put_cluster_labels();
    }
  };
  if (entered == shape_list) {
    shape_rule();
  } else if (entered == irf_list) {
    list_rule();
  } else if (entered == more_box && left == more_box) {
    if (check(more_box) != 0) {
      state(rmua_field, option(irf_list) == integrated_entry);
      for (int c : {brind_field, rmub_field, rmuc_field}) state(c, true);
    } else {
      korv::Info_Message("Disabling this option could be affect other options. See the manual");
      for (int c : {brind_field, rmua_field, rmub_field, rmuc_field}) state(c, false);
    }
  } else if (entered == contributes_box && left == contributes_box) {
    const bool on = check(contributes_box) != 0;
    for (int c : contribution_controls) state(c, on);
    if (on) {
      shape_rule();
      list_rule();
    }
  }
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
  // Every page filled, so that a page never shown does not read as "no
  // contribution"; what each shows as filled, and whether it shows the
  // pattern's values (not for a pattern the phase does not contribute to).
  std::map<std::pair<int, int>, std::string> shown;
  std::map<int, bool> valued;
  auto fill = [&](int k) {
    const int page = first_page + k - 1;
    gui::select_dialog(page);
    valued[k] = fill_page(job.Patterns(k).Phase(n), ph);
    for (int c : page_controls) shown[{k, c}] = value_of(page, c);
  };
  for (int k = 1; k <= pages; ++k) fill(k);
  // Page k into p and more: its kind and shape when changed since filled,
  // or when the page did not show the pattern's values; its list; the special
  // control; a factor when changed.  False when a factor holds no number
  // (that item then keeps its value).
  auto read_page = [&](int k, refine::Pattern_Phase_Type& p, int& more) {
    const int page = first_page + k - 1;
    bool good = true;
    auto changed = [&](int c) { return !valued[k] || value_of(page, c) != shown[{k, c}]; };
    gui::select_dialog(page);
    if (check(contributes_box) == 0) {
      p.Contribution = 0;
      return good;
    }
    p.Contribution = 1;
    if (changed(jtyp_group)) p.Jtyp = Contribution_Jtyp(option(jtyp_group));
    if (changed(shape_list)) p.Npr = Peak_Shape_Npr(option(shape_list));
    // the list's code whenever the list shows the pattern's (an Irf of -4,
    // shown as the integrated intensities, goes back as 4); a code the list
    // has no entry for is kept while the list is left alone
    if (changed(irf_list) || Contribution_Irf_Entry(p.Irf) > 0) p.Irf = Contribution_Irf(option(irf_list));
    more = check(more_box) != 0 ? 1 : 0;  // one item of the phase: the last page stored decides
    if (check(more_box) == 0) return good;
    const bool integrated = option(irf_list) == integrated_entry;
    for (auto [c, item] : {std::pair{brind_field, &p.Brind}, std::pair{rmua_field, &p.RMua},
                           std::pair{rmub_field, &p.RMub}, std::pair{rmuc_field, &p.RMuc}}) {
      if (c == rmua_field && !integrated) continue;
      if (value_of(page, c) == shown[{k, c}]) continue;
      gui::select_dialog(page);
      gui::info_error();
      float v = *item;
      if (!gui::dialog_get_real(c, v) || gui::info_error() != 0) good = false;
      else *item = v;
    }
    return good;
  };
  gui::select_dialog(contribution_dialog);
  int on_top = 1;  // the first page shows first
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  gui::enable_message(gui::MessageKind::TabChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::TabChanged && m.dialog == contribution_dialog && m.value1 == tab) {
      // the page left goes into the job (Cancel keeps it); the page entered
      // is filled from the job
      if (on_top >= 1 && on_top <= pages) read_page(on_top, job.Patterns(on_top).Phase(n), ph.More);
      on_top = m.value2;
      if (on_top >= 1 && on_top <= pages) fill(on_top);
      gui::select_dialog(contribution_dialog);
      continue;
    }
    const Dialog_Event event = Dialog_Message(m, contribution_dialog, "dialog_phapatcontrib.htm");
    if (event == Dialog_Event::Leave) break;
    if (event == Dialog_Event::Field) {
      gui::select_dialog(contribution_dialog);
      int k = 1;  // the page on top, counted from 1
      gui::dialog_tab_get(tab, k);
      gui::select_dialog(first_page + k - 1);
      page_field_changed(ph, m.value1, m.value2);
      gui::select_dialog(contribution_dialog);
      continue;
    }
    if (event != Dialog_Event::Button || m.value1 != 1) continue;
    // OK: every page read into the job; a factor that holds no number
    // keeps its value
    int more = ph.More;
    for (int k = 1; k <= pages; ++k) read_page(k, job.Patterns(k).Phase(n), more);
    gui::info_error();
    ph.More = more;
    break;
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::enable_message(gui::MessageKind::TabChanged, false);
  gui::dialog_unload(contribution_dialog);
}

}  // namespace quillbox
