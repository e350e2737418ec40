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

// A phase as the dialog holds it, and what of it the user changed.
struct Phase_Fields {
  std::string name;
  int entry = 0;  // of list 1270; 0: the kind has no entry
  float atz = 0.0f;
  bool automatic = false;
  bool name_changed = false, kind_changed = false, atz_changed = false;
};

struct Shown {
  std::string name, atz;
  int entry = 0, mode = 0;
  std::string phase_atz;  // the phase's own coefficient as the field shows it
};

// Puts the coefficient of phase f into 1268 and remembers its text, so
// that reading it back unchanged keeps every digit of the model's value.
void put_phase_atz(const Phase_Fields& f, Shown& shown) {
  gui::dialog_put_real(atz_field, f.atz, atz_format);
  gui::dialog_get_string(atz_field, shown.phase_atz);
}

int& npatt() { return refine::Run_Dimensions.NPATT; }
int& nph() { return refine::Job.Options.Nph; }

Phase_Fields fields_of(int k) {
  const refine::Refine_Phase_Type& ph = refine::Job.Phases(k);
  Phase_Fields f;
  f.name = std::string(korv::trimmed(ph.Phase_Name));
  f.entry = Phase_Kind_Entry(ph.Jbt);
  f.atz = ph.ATZ;
  f.automatic = std::fabs(ph.ATZ) <= 0.001f;
  return f;
}

std::string phase_title(int n) { return "Phase Information: Phase " + std::to_string(n); }

// The title of the shown dialog 101.
void put_title(const std::string& title) {
  for (int id : gui::window_ids())
    if (const gui::WindowRecord* w = gui::find_window(id);
        w && w->kind == gui::WindowKind::Dialog && w->dialog.id == phases_dialog)
      gui::set_window_title(id, title);
}

void show_phase(int n, const std::vector<Phase_Fields>& phases, Shown& shown, bool titled = true) {
  if (titled) put_title(phase_title(n));
  if (n < 1) return;
  const Phase_Fields& f = phases[n - 1];
  gui::dialog_put_string(name_field, f.name);
  if (f.entry > 0) gui::dialog_put_option(kind_list, f.entry);
  gui::dialog_put_option(mode_group, f.automatic ? 1 : 2);
  shown.phase_atz.clear();
  if (f.automatic)
    gui::dialog_put_real(atz_field, 0.0, atz_format);
  else
    put_phase_atz(f, shown);
  state(atz_field, !f.automatic);
  gui::dialog_get_string(name_field, shown.name);
  gui::dialog_get_string(atz_field, shown.atz);
  gui::dialog_get_option(kind_list, shown.entry);
  gui::dialog_get_option(mode_group, shown.mode);
}

// The controls back into phase n's fields where the user changed them;
// false (a box) when the coefficient is no number.
bool leave_phase(int n, std::vector<Phase_Fields>& phases, Shown& shown) {
  if (n < 1) return true;
  Phase_Fields& f = phases[n - 1];
  std::string name, atz;
  int entry = 0, mode = 0;
  gui::dialog_get_string(name_field, name);
  gui::dialog_get_string(atz_field, atz);
  gui::dialog_get_option(kind_list, entry);
  gui::dialog_get_option(mode_group, mode);
  gui::info_error();
  if (mode != shown.mode || atz != shown.atz) {
    float v = f.atz;
    if (mode == 2 && atz != shown.phase_atz && !gui::dialog_get_real(atz_field, v)) {
      gui::info_error();
      korv::Error_Message("The coefficient of phase " + std::to_string(n) + " is not a number from 0 to 1E15.");
      return false;
    }
    f.automatic = mode == 1;
    f.atz = f.automatic ? 0.0f : v;
    f.atz_changed = true;
  }
  if (name != shown.name) {
    if (name.size() > 164) {
      korv::Error_Message("The name of phase " + std::to_string(n) + " has " + std::to_string(name.size()) +
                          " characters: at most 164 fit.");
      return false;
    }
    f.name = name;
    f.name_changed = true;
  }
  if (entry != shown.entry && entry >= 1 && entry <= kind_entries) {
    f.entry = entry;
    f.kind_changed = true;
  }
  shown.name = name;
  shown.atz = atz;
  shown.entry = entry;
  shown.mode = mode;
  return true;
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
  state(add_button, count < refine::Job_Limits{}.Max_Phases);
}

void phase_controls_state(bool on) {
  for (int c : {symmetry_button, name_field, kind_list}) state(c, on);
  state(contribution_button, on && npatt() >= 1);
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
  std::vector<Phase_Fields> phases;
  for (int k = 1; k <= std::min(nph(), job.Phases.size()); ++k) phases.push_back(fields_of(k));
  int n = phases.empty() ? 0 : 1;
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
  navigation_state(n, static_cast<int>(phases.size()));
  phase_controls_state(n >= 1);
  if (n == 0) {
    gui::dialog_put_option(mode_group, 2);
    gui::dialog_put_real(atz_field, 0.0, atz_format);
  }
  show_phase(n, phases, shown, false);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind == gui::MessageKind::FieldChanged && m.dialog == phases_dialog) {
      if (m.value1 == mode_group || m.value2 == mode_group) {
        int mode = 0;
        gui::dialog_get_option(mode_group, mode);
        state(atz_field, mode == 2);
        if (mode == 1) gui::dialog_put_real(atz_field, 0.0, atz_format);
        if (mode == 2 && n >= 1) put_phase_atz(phases[n - 1], shown);
      }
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
    const int count = static_cast<int>(phases.size());
    if (b != add_button && b != delete_button && !leave_phase(n, phases, shown)) {
      gui::select_dialog(phases_dialog);
      continue;
    }
    switch (b) {
      case 1: {
        for (int k = 1; k <= count; ++k) {
          refine::Refine_Phase_Type& ph = job.Phases(k);
          const Phase_Fields& f = phases[k - 1];
          if (f.name_changed) korv::set_text(ph.Phase_Name, f.name);
          if (f.kind_changed) ph.Jbt = Phase_Kind_Jbt(f.entry, ph.Jbt);
          if (f.atz_changed) ph.ATZ = f.atz;
        }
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
        show_phase(n, phases, shown);
        break;
      case add_button: {
        // the shown phase's edits are kept before the list grows
        if (!leave_phase(n, phases, shown)) break;
        if (count >= job.Limits.Max_Phases || !refine::Ensure_Phase_Slots(job, count + 1)) {
          navigation_state(n, count);
          break;
        }
        Fresh_Phase_Slot(count + 1);
        nph() = count + 1;
        Phase_Fields f = fields_of(count + 1);
        f.entry = 1;
        f.kind_changed = true;  // a new phase is a structural model unless chosen otherwise
        phases.push_back(f);
        n = count + 1;
        navigation_state(n, n);
        if (n == 1) phase_controls_state(true);
        show_phase(n, phases, shown);
        break;
      }
      case delete_button: {
        if (n < 1) break;
        if (n < count && !refine::Delete_Phase(job, n)) break;
        phases.erase(phases.begin() + (n - 1));
        nph() = count - 1;
        if (n > nph()) n = nph();
        navigation_state(n, nph());
        if (nph() == 0) phase_controls_state(false);
        show_phase(n, phases, shown);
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
