#include "quillbox_phases.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_messages.h"
#include "korv_text.h"
#include "quillbox_run.h"
#include "refine_job_edit.h"
#include "refine_job_model.h"
#include "refine_dimensions.h"

namespace quillbox {

Phase_Dialogs_Type Phase_Dialogs;

namespace {

namespace gui = korv::gui;

constexpr int phases_dialog = 101;
constexpr int name_field = 1239, kind_list = 1270, atz_field = 1268;
[[maybe_unused]] constexpr int auto_radio = 1205, user_radio = 1206;  // one radio group, entries 1 and 2
constexpr int mode_group = 1205;
constexpr int first_button = 1136, previous_button = 1137, add_button = 1138, delete_button = 1139,
              next_button = 1140, last_button = 1141, symmetry_button = 1232, contribution_button = 1283;
const char* const atz_format = "(f8.2)";

constexpr int kind_jbt[] = {0, 1, -1, 2, -2, 3, -3, 4, 5, 10, -10, 15, -15};
constexpr int kind_entries = static_cast<int>(std::size(kind_jbt));

void state(int control, bool on) { gui::dialog_field_state(control, on ? 1 : 0); }

// What the dialog showed of the current phase, to tell the fields the user
// changed (only those are stored: a field left alone keeps every digit).
struct Shown {
  std::string name, atz;
  int entry = 0;
};

int& npatt() { return refine::Run_Dimensions.NPATT; }
int& nph() { return refine::Job.Options.Nph; }

bool automatic(const refine::Refine_Phase_Type& ph) { return std::fabs(ph.ATZ) <= 0.001f; }

std::string phase_title(int n) { return "Phase Information: Phase " + std::to_string(n); }

// The title of the shown dialog 101.
void put_title(const std::string& title) {
  for (int id : gui::window_ids())
    if (const gui::WindowRecord* w = gui::find_window(id);
        w && w->kind == gui::WindowKind::Dialog && w->dialog.id == phases_dialog)
      gui::set_window_title(id, title);
}

int coefficient_mode() {
  int mode = 1;
  gui::dialog_get_option(mode_group, mode);
  return mode;
}

// The coefficient of phase n by the radio state: 0.00 and disabled when
// automatic, the phase's own ATZ otherwise.
void put_coefficient(int n, Shown& shown) {
  const bool automatic_mode = coefficient_mode() == 1;
  const float atz = automatic_mode || n < 1 ? 0.0f : refine::Job.Phases(n).ATZ;
  gui::dialog_put_real(atz_field, atz, atz_format);
  state(atz_field, !automatic_mode);
  gui::dialog_get_string(atz_field, shown.atz);
}

// Phase n shown: title, name, kind (entry: that of its Jbt, or the one
// given), coefficient by the radio state.  Nothing of the phase shown
// before is stored.
void show_phase(int n, Shown& shown, int entry = 0, bool titled = true) {
  if (titled) put_title(phase_title(n));
  if (n < 1) return;
  const refine::Refine_Phase_Type& ph = refine::Job.Phases(n);
  gui::dialog_put_string(name_field, std::string(korv::trimmed(ph.Phase_Name)));
  if (entry == 0) entry = Phase_Kind_Entry(ph.Jbt);
  if (entry > 0) gui::dialog_put_option(kind_list, entry);
  put_coefficient(n, shown);
  gui::dialog_get_string(name_field, shown.name);
  gui::dialog_get_option(kind_list, shown.entry);
  // a phase added shows entry 1: stored on OK as chosen
  if (entry != Phase_Kind_Entry(ph.Jbt)) shown.entry = 0;
}

// OK: the fields of phase n the user changed (the name cut to 164
// characters; a coefficient that does not read leaves ATZ as it was).
void store_phase(int n, const Shown& shown) {
  if (n < 1) return;
  refine::Refine_Phase_Type& ph = refine::Job.Phases(n);
  std::string name, atz;
  int entry = 0;
  gui::dialog_get_string(name_field, name);
  gui::dialog_get_string(atz_field, atz);
  gui::dialog_get_option(kind_list, entry);
  gui::info_error();
  if (name != shown.name) korv::set_text(ph.Phase_Name, name.substr(0, std::min<size_t>(name.size(), 164)));
  if (entry != shown.entry) ph.Jbt = Phase_Kind_Jbt(entry, ph.Jbt);
  const bool automatic_mode = coefficient_mode() == 1;
  // automatic: exactly 0; the field's value where it was edited (or the
  // mode changed), the phase's digits otherwise
  if (automatic_mode) {
    ph.ATZ = 0.0f;
  } else if (automatic(ph) || atz != shown.atz) {
    float v = ph.ATZ;
    if (!gui::dialog_get_real(atz_field, v)) gui::info_error();
    ph.ATZ = v;
  }
}

void navigation_state(int n, int count) {
  if (n < 1) {
    for (int c : {first_button, previous_button, delete_button, next_button, last_button}) state(c, false);
  } else {
    state(first_button, n > 1);
    state(previous_button, n > 1);
    state(delete_button, true);
    state(next_button, n < count);
    state(last_button, n < count);
  }
  state(add_button, true);
}

// at opening the contribution button needs a pattern; the first phase
// added enables it whatever the patterns (added): their dialog then has no
// page to offer
void phase_controls_state(bool on, bool added = false) {
  for (int c : {symmetry_button, name_field, kind_list}) state(c, on);
  state(contribution_button, on && (added || npatt() >= 1));
}

}  // namespace

int Phase_Kind_Jbt(int entry, int jbt_before) {
  return entry >= 1 && entry <= kind_entries ? kind_jbt[entry - 1] : jbt_before;
}

int Phase_Kind_Entry(int jbt) {
  for (int i = 0; i < kind_entries; ++i)
    if (kind_jbt[i] == jbt) return i + 1;
  return 0;
}

void Fresh_Phase_Slot(int k) {
  refine::Job_Model_Type& job = refine::Job;
  refine::Refine_Phase_Type fresh;
  fresh.Pattern = korv::Array1<refine::Phase_Pattern_Type>(job.Patterns.size(), refine::Phase_Pattern_Type{});
  job.Phases(k) = fresh;
  for (refine::Refine_Pattern_Type& pat : job.Patterns)
    if (k <= pat.Phase.size()) pat.Phase(k) = refine::Pattern_Phase_Type{};
}

void Phases_Dialog() {
  refine::Job_Model_Type& job = refine::Job;
  int n = nph() >= 1 ? 1 : 0;
  // with a phase the caption names it; without one it stays the resource's
  const auto& dialogs = gui::resource_set().dialogs;
  if (const auto it = dialogs.find(phases_dialog); it != dialogs.end() && n >= 1) {
    gui::DialogRecord d = it->second;
    d.caption = phase_title(n);
    if (!gui::dialog_load(d)) return;
  } else if (!gui::dialog_load(phases_dialog)) {
    return;
  }
  Shown shown;
  navigation_state(n, nph());
  phase_controls_state(n >= 1);
  // the coefficient mode by phase 1's ATZ; without a phase "Provided by user"
  gui::dialog_put_option(mode_group, n >= 1 && automatic(job.Phases(1)) ? 1 : 2);
  if (n == 0) put_coefficient(0, shown);
  if (nph() == 1 && npatt() == 1 && job.Patterns.size() >= 1 && job.Patterns(1).Phase.size() >= 1)
    job.Patterns(1).Phase(1).Contribution = 1;
  show_phase(n, shown, 0, false);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind == gui::MessageKind::FieldChanged && m.dialog == phases_dialog) {
      // a click of the radio pair: both values the group
      if (m.value1 == mode_group && m.value2 == mode_group) put_coefficient(n, shown);
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton || m.dialog != phases_dialog) continue;
    const int b = m.value1;
    if (b == 2) break;
    if (b == 9) {
      Show_Help_Page("dialog_phases.htm");
      gui::select_dialog(phases_dialog);
      continue;
    }
    const int count = nph();
    switch (b) {
      case 1: {
        store_phase(n, shown);
        if (nph() == 1 && npatt() == 1 && job.Patterns.size() >= 1 && job.Patterns(1).Phase.size() >= 1)
          job.Patterns(1).Phase(1).Contribution = 1;
        gui::enable_message(gui::MessageKind::FieldChanged, false);
        gui::dialog_unload(phases_dialog);
        return;
      }
      case first_button:
      case previous_button:
      case next_button:
      case last_button:
        if (count < 1) break;
        n = b == first_button ? 1 : b == previous_button ? std::max(n - 1, 1) : b == next_button ? std::min(n + 1, count) : count;
        navigation_state(n, count);
        show_phase(n, shown);
        break;
      case add_button: {
        // with 16 phases nothing is added and phase 16 becomes current
        if (count < job.Limits.Max_Phases && refine::Ensure_Phase_Slots(job, count + 1)) {
          Fresh_Phase_Slot(count + 1);
          nph() = count + 1;
        }
        n = nph();
        navigation_state(n, n);
        if (n == 1) phase_controls_state(true, true);
        show_phase(n, shown, 1);
        break;
      }
      case delete_button: {
        if (n < 1) break;
        if (n < count && !refine::Delete_Phase(job, n)) break;
        nph() = count - 1;
        if (n > nph()) n = nph();
        navigation_state(n, nph());
        if (nph() == 0) phase_controls_state(false);
        show_phase(n, shown);
        break;
      }
      case symmetry_button: {
        int entry = 0;
        gui::dialog_get_option(kind_list, entry);
        const int jbt = Phase_Kind_Jbt(entry, job.Phases(n).Jbt);
        if (Phase_Dialogs.Symmetry)
          Phase_Dialogs.Symmetry(n, jbt);
        else
          korv::Info_Message("The phase symmetry dialog is not part of this build of the editor.");
        gui::select_dialog(phases_dialog);
        break;
      }
      case contribution_button:
        if (Phase_Dialogs.Contribution)
          Phase_Dialogs.Contribution(n);
        else
          korv::Info_Message("The pattern contribution dialog is not part of this build of the editor.");
        gui::select_dialog(phases_dialog);
        break;
      default: break;
    }
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(phases_dialog);
}

}  // namespace quillbox
