/*
 * Runs the patterns dialog as a message loop over the job's patterns, with p as the 1-based
 * pattern shown and 0 when there is none. Edits go both to the scratch list in Weights and to
 * refine::Job, while the pattern count lives in refine::Run_Dimensions. The list, the count and
 * the job's slots have to change together, so Add and Delete update all three before the pattern
 * is shown again. Each move first stores the weight on screen through leave_pattern, and only then
 * changes p.
 */
#include "quillbox_patterns.h"

#include <algorithm>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_messages.h"
#include "korv_text.h"
#include "quillbox_main_window.h"
#include "quillbox_run.h"
#include "refine_job_edit.h"
#include "refine_job_model.h"
#include "refine_model_defaults.h"
#include "refine_dimensions.h"

namespace quillbox {

Pattern_Dialogs_Type Pattern_Dialogs;

namespace {

namespace gui = korv::gui;

constexpr int patterns_dialog = 107;
constexpr int label = 1035, weight_field = 1132;
constexpr int first_button = 1136, previous_button = 1137, add_button = 1138, delete_button = 1139,
              next_button = 1140, last_button = 1141;
constexpr int sub_buttons[] = {1022, 1133, 1134, 1039, 1129};
const char* const weight_format = "(f6.4)";

// Returns a reference, so assigning to npatt() changes the run's own count.
int& npatt() { return refine::Run_Dimensions.NPATT; }

void state(int control, bool on) { gui::dialog_field_state(control, on ? 1 : 0); }

// "Pattern: p/n"
std::string pattern_label(int p, int n) { return "Pattern: " + std::to_string(p) + "/" + std::to_string(n); }

// The weights as the user left them, per pattern, and whether each was
// changed; moved with the patterns by Add and Delete.
struct Weights {
  // Pattern p is at index p - 1, here and in changed.
  std::vector<float> value;
  std::vector<bool> changed;
  std::string shown;  // the text of 1132 as put
};

void show_pattern(int p, Weights& w) {
  gui::dialog_put_string(label, pattern_label(p, npatt()));
  if (p < 1) return;
  gui::dialog_put_real(weight_field, w.value[p - 1], weight_format);
  // Read back after the put, so that leave_pattern compares like with like. A weight of 0.12345 is
  // shown with four decimals, and merely paging past it must not store the rounded number.
  gui::dialog_get_string(weight_field, w.shown);
}

// Takes the enabled flag from the dialog's record; a dialog or control that is not found counts as
// disabled, so nothing is read from it.
bool weight_enabled() {
  const gui::DialogRecord* d = gui::find_dialog(patterns_dialog);
  if (!d) return false;
  for (const gui::Control& c : d->controls)
    if (c.id == weight_field) return c.enabled;
  return false;
}

// The shown weight into the job (and the scratch list) when the user
// changed it: leaving a pattern stores it, whatever ends the dialog later.
// A field that holds no number from 0 to 1 keeps the weight.
void leave_pattern(int p, Weights& w) {
  if (p < 1 || !weight_enabled()) return;
  std::string text;
  gui::dialog_get_string(weight_field, text);
  if (text == w.shown) return;
  // The result is dropped on purpose: an error pending from an earlier call must not be taken for
  // a failure of the read below.
  gui::info_error();
  float v = 0.0f;
  const bool read = gui::dialog_get_real(weight_field, v);
  if (gui::info_error() != 0 || !read) return;
  w.value[p - 1] = v;
  w.changed[p - 1] = true;
  // The accepted text becomes the new reference, so leaving again without typing stores nothing.
  w.shown = text;
  if (p <= refine::Job.Patterns.size()) refine::Job.Patterns(p).W_PAT = v;
}

// Background Type too: only the opening greys it for a job of Cry other than 0.
void sub_dialogs_state(bool on) {
  for (int b : sub_buttons) state(b, on);
  state(weight_field, on);
}

void add_state(int n) { state(add_button, n < refine::Editor_Max_Patterns); }

void run_sub_dialog(const std::function<void(int)>& dialog, int p, const char* name) {
  if (dialog)
    dialog(p);
  else
    korv::Info_Message(std::string("The ") + name + " dialog is not part of this build of the editor.");
  // The field calls name a control but no dialog, so 107 has to be the selected one again before
  // the loop goes on.
  gui::select_dialog(patterns_dialog);
}

}  // namespace

// Builds the pattern in a scratch job and copies it over slot k, so nothing of the slot's former
// content survives.
void Fresh_Pattern_Slot(int k) {
  refine::Job_Model_Type& job = refine::Job;
  refine::Job_Model_Type fresh;
  // The scratch job gets as many phases as the real one, so the copied pattern carries a record
  // for each of the job's phases.
  refine::Ensure_Phase_Slots(fresh, job.Phases.size());
  refine::Ensure_Pattern_Slots(fresh, 1);
  refine::Reset_Pattern_Items(fresh);
  fresh.Patterns(1).W_PAT = 1.0f;
  job.Patterns(k) = fresh.Patterns(1);
  for (refine::Refine_Phase_Type& ph : job.Phases)
    if (k <= ph.Pattern.size()) ph.Pattern(k) = refine::Phase_Pattern_Type{};
}

void Patterns_Dialog() {
  refine::Job_Model_Type& job = refine::Job;
  if (!gui::dialog_load(patterns_dialog)) return;
  // Limits the count to slots that exist: with NPATT 3 but two slots, n0 is 2 and the copy below
  // stays within Job.Patterns.
  const int n0 = std::clamp(npatt(), 0, std::min(job.Patterns.size(), refine::Editor_Max_Patterns));
  Weights w;
  for (int k = 1; k <= n0; ++k) {
    w.value.push_back(job.Patterns(k).W_PAT);
    w.changed.push_back(false);
  }
  int p = n0 >= 1 ? 1 : 0;
  if (n0 == 1) {
    // Greying the field also makes leave_pattern return early, so the weight cannot change in this
    // layout.
    if (job.Options.Single_Layout) state(weight_field, false);
    for (int b : {first_button, previous_button, next_button, last_button}) state(b, false);
  } else if (n0 > 1) {
    state(first_button, false);
    state(previous_button, false);
  } else {
    for (int b : {first_button, previous_button, delete_button, next_button, last_button}) state(b, false);
    sub_dialogs_state(false);
  }
  if (job.Options.Cry != 0) state(1133, false);
  add_state(n0);
  show_pattern(p, w);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  for (;;) {
    const gui::Message m = gui::wait_message();
    // Closing and button 2 leave before leave_pattern runs: the weight on screen is dropped, but
    // those stored by earlier moves stay in the job.
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind != gui::MessageKind::PushButton || m.dialog != patterns_dialog) continue;
    const int b = m.value1;
    const int n = npatt();
    if (b == 2) break;
    if (b == 9) {
      Show_Help_Page("dialog_patterns.htm");
      gui::select_dialog(patterns_dialog);
      continue;
    }
    // The range takes in Add and Delete as well as the four moves; the sub-dialog buttons leave
    // the typed weight in its field.
    const bool moves = b == 1 || (b >= first_button && b <= last_button);
    if (moves) leave_pattern(p, w);
    switch (b) {
      case 1: {
        for (int k = 1; k <= npatt() && k <= static_cast<int>(w.value.size()); ++k)
          if (w.changed[k - 1]) job.Patterns(k).W_PAT = w.value[k - 1];
        // the title stays as it is (the General dialog's OK drops its "COMM ")
        if (npatt() != 1) job.Options.Single_Layout = false;
        gui::dialog_unload(patterns_dialog);
        return;
      }
      case first_button:
      case previous_button:
      case next_button:
      case last_button: {
        if (n < 1) break;
        // With p = 2 of 3, Previous gives 1 and Next gives 3; at either end the clamp keeps p
        // where it is.
        p = b == first_button ? 1 : b == previous_button ? std::max(p - 1, 1) : b == next_button ? std::min(p + 1, n) : n;
        state(first_button, p > 1);
        state(previous_button, p > 1);
        state(delete_button, true);
        state(next_button, p < n);
        state(last_button, p < n);
        show_pattern(p, w);
        break;
      }
      case add_button: {
        // the run arrays, when the job has them, grow with the patterns
        if (n >= refine::Editor_Max_Patterns || !refine::Ensure_Pattern_Slots(job, n + 1) ||
            (refine::Pattern_Arrays_Ready() && !refine::Increase_Patterns(refine::Editor_Max_Patterns))) {
          // A refusal ends here, before the count or the scratch list has changed.
          add_state(n);
          break;
        }
        // Deleting the last pattern only lowers the count and leaves its data in the slot, so the
        // slot is reset before it is used again.
        Fresh_Pattern_Slot(n + 1);
        npatt() = n + 1;
        w.value.push_back(1.0f);
        w.changed.push_back(false);
        p = n + 1;
        if (p == 1) sub_dialogs_state(true);
        // Two patterns or more each need a weight, so a field greyed by the single-pattern layout
        // opens here.
        state(weight_field, true);
        state(first_button, p > 1);
        state(previous_button, p > 1);
        state(delete_button, true);
        state(next_button, false);
        state(last_button, false);
        add_state(npatt());
        show_pattern(p, w);
        break;
      }
      case delete_button: {
        if (p < 1) break;
        // A pattern with others after it goes through Delete_Pattern. The last one needs no
        // shifting: only the run arrays shrink, and only if they are ready and another pattern
        // remains.
        const bool deleted = p < n ? refine::Delete_Pattern(job, p)
                                   : !refine::Pattern_Arrays_Ready() || n < 2 || refine::Decrease_Patterns(p);
        if (!deleted) {
          korv::Error_Message("Pattern " + std::to_string(p) + " could not be deleted.");
          gui::select_dialog(patterns_dialog);
          break;
        }
        w.value.erase(w.value.begin() + (p - 1));
        w.changed.erase(w.changed.begin() + (p - 1));
        // n was read before the deletion, so the count ends exactly one lower. Deleting 2 of 3
        // keeps p = 2, now the former third; deleting 3 of 3 moves p to 2.
        npatt() = std::max(n - 1, 0);
        if (p > npatt()) p = npatt();
        const int left = npatt();
        if (p == 0) {
          for (int c : {first_button, previous_button, delete_button, next_button, last_button}) state(c, false);
          sub_dialogs_state(false);
        } else {
          state(first_button, p > 1);
          state(previous_button, p > 1);
          state(delete_button, true);
          state(next_button, p < left);
          state(last_button, p < left);
        }
        add_state(left);
        show_pattern(p, w);
        break;
      }
      case 1022: run_sub_dialog(Pattern_Dialogs.Data_File, p, "profile data"); break;
      case 1039: run_sub_dialog(Pattern_Dialogs.Geometry, p, "geometry and resolution"); break;
      case 1133: run_sub_dialog(Pattern_Dialogs.Background_Type, p, "background type"); break;
      case 1134: run_sub_dialog(Pattern_Dialogs.Excluded_Regions, p, "excluded regions"); break;
      case 1129: run_sub_dialog(Pattern_Dialogs.Scattering_Sets, p, "scattering sets"); break;
      default: break;
    }
  }
  // Reached by Cancel and closing only; OK unloads the dialog itself and returns.
  gui::dialog_unload(patterns_dialog);
}

}  // namespace quillbox
