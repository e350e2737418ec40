#include "korv_gui_toolbar.h"

#include "korv_gui_resource.h"
#include "korv_gui_shell.h"

namespace korv::gui {

namespace {

const MenuItem* item_in(const std::vector<MenuItem>& items, int command) {
  for (const MenuItem& it : items) {
    if (it.command == command && command != 0) return &it;
    if (const MenuItem* in = item_in(it.items, command)) return in;
  }
  return nullptr;
}

void take_menu_state(const WindowRecord& w, ToolbarButton& b) {
  if (b.command == 0) return;
  if (const MenuItem* it = item_in(w.menu, b.command)) {
    b.enabled = it->enabled;
    b.checkable = it->checkable;
    b.checked = it->checkable && it->checked;
    return;
  }
  for (const ToolbarButton& kept : w.button_states)
    if (kept.command == b.command) {
      b.enabled = kept.enabled;
      b.checkable = b.checkable || kept.checkable;
      b.checked = kept.checked;
    }
}

WindowRecord* slot_window(int window, int slot) {
  WindowRecord* w = detail::window(window);
  if (!w || (w->kind != WindowKind::Main && w->kind != WindowKind::Child && w->kind != WindowKind::Pane)) {
    set_info_error(error_no_window);
    return nullptr;
  }
  if (slot < 1 || slot > toolbar_slots) {
    set_info_error(error_no_toolbar);
    return nullptr;
  }
  if (w->toolbars.size() < static_cast<size_t>(toolbar_slots)) w->toolbars.resize(toolbar_slots);
  return w;
}

}  // namespace

bool toolbar_set(int window, int slot, const Toolbar& bar) {
  WindowRecord* w = slot_window(window, slot);
  if (!w) return false;
  if (bar.icon_size != 16 && bar.icon_size != 24) {
    set_info_error(error_no_toolbar);
    return false;
  }
  Toolbar& t = w->toolbars[static_cast<size_t>(slot - 1)];
  t = bar;
  if (!t.own_states)
    for (ToolbarButton& b : t.buttons) take_menu_state(*w, b);
  if (gui_backend().change) gui_backend().change(*w, Change::Toolbar, slot);
  return true;
}

bool toolbar_show(int window, int slot, int id) {
  if (id == 0) {
    WindowRecord* w = slot_window(window, slot);
    if (!w) return false;
    w->toolbars[static_cast<size_t>(slot - 1)] = Toolbar{};
    if (gui_backend().change) gui_backend().change(*w, Change::Toolbar, slot);
    return true;
  }
  auto it = resource_set().toolbars.find(id);
  if (it == resource_set().toolbars.end()) {
    set_info_error(error_no_toolbar);
    return false;
  }
  return toolbar_set(window, slot, it->second);
}

const Toolbar* find_toolbar(int window, int slot) {
  const WindowRecord* w = find_window(window);
  if (!w || slot < 1 || slot > static_cast<int>(w->toolbars.size())) return nullptr;
  const Toolbar& t = w->toolbars[static_cast<size_t>(slot - 1)];
  return t.id != 0 || !t.buttons.empty() ? &t : nullptr;
}

const ToolbarButton* find_toolbar_button(int window, int command) {
  const WindowRecord* w = find_window(window);
  if (!w || command == 0) return nullptr;
  for (const Toolbar& t : w->toolbars)
    for (const ToolbarButton& b : t.buttons)
      if (b.command == command) return &b;
  return nullptr;
}

std::string toolbar_tip(const ToolbarButton& button) {
  return button.tip.empty() ? resource_string(button.command) : button.tip;
}

namespace detail {

bool toolbar_follow(WindowRecord& w, int command, int enabled, int checked) {
  bool found = false;
  if (command == 0) return false;
  for (Toolbar& t : w.toolbars) {
    if (t.own_states) continue;
    for (ToolbarButton& b : t.buttons) {
      if (b.command != command) continue;
      found = true;
      if (enabled >= 0) b.enabled = enabled != 0;
      if (checked >= 0) {
        b.checkable = true;
        b.checked = checked != 0;
      }
    }
  }
  return found;
}

bool toolbar_remember(WindowRecord& w, int command, int enabled, int checked, bool add) {
  if (command == 0) return false;
  ToolbarButton* kept = nullptr;
  for (ToolbarButton& k : w.button_states)
    if (k.command == command) kept = &k;
  if (!kept) {
    if (!add) return false;
    ToolbarButton k;
    k.command = command;
    // a new record starts from the button's state
    for (const Toolbar& t : w.toolbars)
      for (const ToolbarButton& b : t.buttons)
        if (b.command == command && !t.own_states) k = b;
    w.button_states.push_back(k);
    kept = &w.button_states.back();
  }
  if (enabled >= 0) kept->enabled = enabled != 0;
  if (checked >= 0) {
    kept->checkable = true;
    kept->checked = checked != 0;
  }
  return true;
}

void toolbar_follow_menu(WindowRecord& w) {
  bool any = false;
  for (Toolbar& t : w.toolbars) {
    if (t.own_states) continue;
    for (ToolbarButton& b : t.buttons) {
      take_menu_state(w, b);
      any = any || b.command != 0;
    }
  }
  if (!any || !gui_backend().change) return;
  for (int slot = 1; slot <= static_cast<int>(w.toolbars.size()); ++slot)
    gui_backend().change(w, Change::Toolbar, slot);
}

bool toolbar_user_press(int window, int command) {
  const ToolbarButton* b = find_toolbar_button(window, command);
  if (b && !b->enabled) return false;
  Message m;
  m.kind = MessageKind::Command;
  m.window = window;
  m.value1 = command;
  post_message(m);
  return true;
}

}  // namespace detail

}  // namespace korv::gui
