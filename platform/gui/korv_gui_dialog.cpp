#include "korv_gui_dialog.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <map>

#include "korv_gui_resource.h"
#include "korv_gui_shell.h"

namespace korv::gui {

namespace {

struct Loaded {
  DialogRecord record;  // the values while not shown
  int window = -1;      // the dialog's window while shown
};

std::map<int, Loaded>& loaded() {
  static std::map<int, Loaded> d;
  return d;
}

// The record with the current values: the window's while shown.
DialogRecord* live(int dialog) {
  auto it = loaded().find(dialog);
  if (it == loaded().end()) return nullptr;
  if (it->second.window >= 0)
    if (WindowRecord* w = detail::window(it->second.window)) return &w->dialog;
  return &it->second.record;
}

Control* control_of(int dialog, int control) {
  DialogRecord* d = live(dialog);
  if (!d) {
    set_info_error(error_no_dialog);
    return nullptr;
  }
  for (Control& c : d->controls)
    if (c.id == control) return &c;
  set_info_error(error_no_control);
  return nullptr;
}

void changed(int dialog, int control) {
  auto it = loaded().find(dialog);
  if (it == loaded().end() || it->second.window < 0) return;
  const WindowRecord* w = find_window(it->second.window);
  if (w && gui_backend().change) gui_backend().change(*w, Change::DialogField, control);
}

bool holds_value(ControlKind k) { return k == ControlKind::EditField || k == ControlKind::IntegerField; }

// A whole number with blanks around it, in int range.
bool parse_int(std::string_view text, long& v) {
  size_t a = text.find_first_not_of(" \t");
  if (a == std::string_view::npos) return false;
  size_t b = text.find_last_not_of(" \t");
  std::string t(text.substr(a, b - a + 1));
  errno = 0;
  char* end = nullptr;
  v = std::strtol(t.c_str(), &end, 10);
  return errno == 0 && end && *end == '\0';
}

}  // namespace

namespace detail {

void reset_dialogs() { loaded().clear(); }

void dialog_user_value(int window, int control, std::string_view value) {
  WindowRecord* w = detail::window(window);
  if (!w || w->kind != WindowKind::Dialog) return;
  for (Control& c : w->dialog.controls)
    if (c.id == control && holds_value(c.kind)) c.value = std::string(value);
}

void dialog_user_state(int window, int control, int state) {
  WindowRecord* w = detail::window(window);
  if (!w || w->kind != WindowKind::Dialog) return;
  for (Control& c : w->dialog.controls)
    if (c.id == control && c.kind == ControlKind::CheckBox) c.state = state != 0 ? 1 : 0;
}

}  // namespace detail

bool dialog_load(const DialogRecord& dialog) {
  if (dialog.id == 0) {
    set_info_error(error_no_dialog);
    return false;
  }
  if (loaded().count(dialog.id)) dialog_unload(dialog.id);
  loaded()[dialog.id] = Loaded{dialog, -1};
  select_dialog(dialog.id);
  return true;
}

bool dialog_load(int id) {
  auto it = resource_set().dialogs.find(id);
  if (it == resource_set().dialogs.end()) {
    set_info_error(error_no_dialog);
    return false;
  }
  return dialog_load(it->second);
}

bool dialog_unload(int dialog) {
  if (dialog == 0) dialog = current_dialog();
  auto it = loaded().find(dialog);
  if (it == loaded().end()) {
    set_info_error(error_no_dialog);
    return false;
  }
  const int window = it->second.window;
  loaded().erase(it);
  if (window >= 0) detail::remove_window(window);
  if (current_dialog() == dialog) select_dialog(0);
  return true;
}

bool dialog_loaded(int dialog) { return loaded().count(dialog) != 0; }

const DialogRecord* find_dialog(int dialog) { return live(dialog); }

int dialog_show() {
  const int dialog = current_dialog();
  auto it = loaded().find(dialog);
  if (it == loaded().end()) {
    set_info_error(error_no_dialog);
    return 0;
  }
  Loaded& l = it->second;
  if (l.window < 0 || !detail::window(l.window)) {
    WindowRecord& w = detail::new_window(WindowKind::Dialog, current_window());
    w.dialog = l.record;
    w.title = l.record.caption;
    l.window = w.id;
    if (gui_backend().open) gui_backend().open(w);
  }
  const int window = l.window;
  const int cancel = l.record.cancel_button;
  Message m = run_modal_loop(window);
  // The loop may have run a program's callback that unloaded the dialog.
  int button = cancel;
  if (m.kind == MessageKind::PushButton) {
    button = m.value1;
    // Only a push button of the dialog counts; anything else closes it.
    bool known = false;
    if (const DialogRecord* d = live(dialog))
      for (const Control& c : d->controls)
        if (c.id == button && c.kind == ControlKind::PushButton && c.enabled) known = true;
    if (!known) button = cancel;
  }
  set_last_exit_button(button);
  return button;
}

bool dialog_put_string(int control, std::string_view text) {
  const int dialog = current_dialog();
  Control* c = control_of(dialog, control);
  if (!c) return false;
  if (holds_value(c->kind))
    c->value = std::string(text);
  else
    c->text = std::string(text);
  changed(dialog, control);
  return true;
}

bool dialog_get_string(int control, std::string& text) {
  Control* c = control_of(current_dialog(), control);
  if (!c) return false;
  text = holds_value(c->kind) ? c->value : c->text;
  return true;
}

bool dialog_put_integer(int control, int value) {
  const int dialog = current_dialog();
  Control* c = control_of(dialog, control);
  if (!c) return false;
  if (!holds_value(c->kind)) {
    set_info_error(error_no_control);
    return false;
  }
  if (c->kind == ControlKind::IntegerField && (value < c->minimum || value > c->maximum)) {
    set_info_error(error_out_of_range);
    return false;
  }
  c->value = std::to_string(value);
  changed(dialog, control);
  return true;
}

bool dialog_get_integer(int control, int& value) {
  Control* c = control_of(current_dialog(), control);
  if (!c) return false;
  if (!holds_value(c->kind)) {
    set_info_error(error_no_control);
    return false;
  }
  long v = 0;
  if (!parse_int(c->value, v)) {
    set_info_error(error_not_a_number);
    return false;
  }
  const long lo = c->kind == ControlKind::IntegerField ? c->minimum : std::numeric_limits<int>::min();
  const long hi = c->kind == ControlKind::IntegerField ? c->maximum : std::numeric_limits<int>::max();
  if (v < lo || v > hi) {
    set_info_error(error_out_of_range);
    return false;
  }
  value = static_cast<int>(v);
  return true;
}

bool dialog_put_check_box(int control, int state) {
  const int dialog = current_dialog();
  Control* c = control_of(dialog, control);
  if (!c) return false;
  if (c->kind != ControlKind::CheckBox) {
    set_info_error(error_no_control);
    return false;
  }
  c->state = state != 0 ? 1 : 0;
  changed(dialog, control);
  return true;
}

bool dialog_get_check_box(int control, int& state) {
  Control* c = control_of(current_dialog(), control);
  if (!c) return false;
  if (c->kind != ControlKind::CheckBox) {
    set_info_error(error_no_control);
    return false;
  }
  state = c->state;
  return true;
}

bool dialog_set_enabled(int control, bool on) {
  const int dialog = current_dialog();
  Control* c = control_of(dialog, control);
  if (!c) return false;
  c->enabled = on;
  changed(dialog, control);
  return true;
}

}  // namespace korv::gui
