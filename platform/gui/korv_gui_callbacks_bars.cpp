// The callback facade's bars: status fields, toolbar arrays and the popup
// menu of 24 slots.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>

#include "korv_gui_callbacks.h"
#include "korv_gui_callbacks_internal.h"
#include "korv_gui_icons.h"
#include "korv_gui_recording.h"
#include "korv_gui_shell.h"
#include "korv_gui_toolbar.h"

namespace korv::gui {

namespace {

// Keeps the bars' state in one process-wide record: the status layout last sent to each window,
// the toolbar arrays by number, which array each window uses, and the popup's slot texts. Status
// and toolbar calls compare or change that record and then push the result to the window through
// the kit's setters. Toolbar arrays must be defined before they can be used; later definitions and
// updates reach the windows bound to them. Popup slots are filled first and read only when the
// menu is shown. Toolbar and popup calls also write lines to the recording.
struct ShownBar {
  std::vector<int> styles, widths;  // the layout last shown
};

// A window's entries are not erased here when it closes, so code that reads them checks
// find_window as well.
struct Bars {
  std::map<int, ShownBar> status;                    // by window
  std::map<int, std::vector<ToolbarItem>> toolbars;  // by number
  std::map<int, int> toolbar_on;                     // window -> toolbar number
  // Sized to all slots from the start, so any slot number that passed the 1 .. 24 check can be
  // indexed directly, filled or not.
  std::vector<std::string> popup = std::vector<std::string>(popup_slots);
};

Bars& bars() {
  static Bars b;
  return b;
}

// The text is computed at the moment of the call, so a clock field moves on only when
// status_bar_show is called again. At five past nine it gives " 9:05", the hour padded with a
// blank.
std::string field_text(const StatusField& f) {
  char b[32];
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  switch (f.style) {
    case status_clock:
      std::snprintf(b, sizeof b, "%2d:%2.2d", t.tm_hour, t.tm_min);
      return b;
    case status_date:
      // tm_mon counts from 0 and tm_year from 1900, hence the two additions.
      std::snprintf(b, sizeof b, "%2.2d-%2.2d-%4d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
      return b;
    case status_plain: return f.text.substr(0, 128);
    default: return {};  // the lock indicators: the layer sees no lock state
  }
}

// Blanks are dropped before the cut, so a tip cut at 128 may itself end in a blank. Only spaces
// count, not tabs.
std::string trimmed_tip(std::string_view tip) {
  while (!tip.empty() && tip.back() == ' ') tip.remove_suffix(1);
  return std::string(tip.substr(0, 128));
}

// A nonzero image decides alone: image 16 is refused even when a bitmap name is given too.
bool good_item(const ToolbarItem& it) {
  if (it.state != tool_shown && it.state != tool_hidden) return false;
  if (it.style == ToolStyle::Separator) return true;
  if (it.image != 0) return it.image >= 1 && it.image <= tool_standard_images;
  return !it.bitmap.empty();
}

std::string item_line(int index, const ToolbarItem& it) {
  std::string s = "  " + std::to_string(index) + " ";
  if (it.style == ToolStyle::Separator) return s + (it.state == tool_shown ? "separator" : "separator hidden");
  s += it.image ? "standard " + std::to_string(it.image) : it.bitmap;
  s += " " + std::to_string(it.command) + (it.state == tool_shown ? " shown " : " hidden ") + quoted(it.tooltip);
  return s;
}

}  // namespace

// Resets the records only; bars already on a window are not redrawn from here.
void detail::callback_bars_clear() { bars() = Bars{}; }

bool status_bar_show(int window, const std::vector<StatusField>& fields) {
  if (!find_window(window)) return false;
  ShownBar now;
  std::vector<std::string> texts;
  for (const StatusField& f : fields) {
    if (f.style == 0) continue;
    now.styles.push_back(f.style);
    // Parts in thousandths of the bar, at least one each.
    now.widths.push_back(std::max(1, static_cast<int>(std::lround(std::clamp(f.width, 0.0f, 1.0f) * 1000.0f))));
    texts.push_back(field_text(f));
  }
  // With no field to show, the call fails before anything is touched, and the present bar stays.
  if (now.styles.empty()) return false;
  // A window's first call creates an empty entry here, which cannot equal the non-empty new
  // layout, so the parts get laid out.
  ShownBar& last = bars().status[window];
  const WindowRecord* w = find_window(window);
  // The window's own widths are compared as well as the remembered ones, so a bar whose parts no
  // longer match what was laid out here is laid out again.
  const bool same = last.styles == now.styles && last.widths == now.widths && w->status.widths == now.widths;
  if (!same) {
    if (!set_status_parts(window, now.widths)) return false;
    // Remembered only after the parts were accepted; after a failure the next call tries the
    // layout again.
    last = now;
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    const WindowRecord* r = find_window(window);
    if (same && r->status.texts[i] == texts[i]) continue;
    // Part numbers count shown fields from 1: with styles 12, 0, 4 the clock is part 2. An empty
    // text is sent only under an unchanged layout, where it has to replace the old text.
    if (!texts[i].empty() || same) set_status_text(window, static_cast<int>(i) + 1, texts[i]);
  }
  return true;
}

bool toolbar_define(int toolbar, const std::vector<ToolbarItem>& items) {
  // Checked and normalised on a copy, so one bad item leaves the earlier array under this number
  // intact.
  std::vector<ToolbarItem> kept = items;
  for (ToolbarItem& it : kept) {
    if (!good_item(it)) return false;
    if (it.style == ToolStyle::Separator) it = ToolbarItem{ToolStyle::Separator, 0, {}, 0, it.state, {}};
    it.tooltip = trimmed_tip(it.tooltip);
  }
  bars().toolbars[toolbar] = std::move(kept);
  // toolbar_use assigns to a key that already exists in this map, so the loop's iterators stay
  // valid. A closed window makes it return before that.
  for (auto& [window, shown] : bars().toolbar_on)
    if (shown == toolbar) toolbar_use(window, toolbar);
  return true;
}

namespace {

// The kit's toolbar record of an array, for slot 1 of a window: hidden
// items are left out, a separator is a button of command 0, a button's
// image is its bitmap, or the kit's icon of its standard image, and a shown
// button is enabled: the menu's greying does not reach it.
Toolbar toolbar_record(int toolbar, const std::vector<ToolbarItem>& items) {
  Toolbar bar;
  bar.id = toolbar;
  bar.own_states = true;  // a shown item is enabled whatever its menu item is
  for (const ToolbarItem& it : items) {
    // Button positions in the built bar can thus differ from item numbers: with item 1 hidden,
    // item 2 becomes the first button.
    if (it.state == tool_hidden) continue;
    ToolbarButton b;
    if (it.style == ToolStyle::Button) {
      b.command = it.command;
      b.image = it.image != 0 ? std::string(icon_prefix) + std::string(standard_image_icon(it.image)) : it.bitmap;
      b.tip = it.tooltip;
    }
    bar.buttons.push_back(std::move(b));
  }
  return bar;
}

}  // namespace

bool toolbar_use(int window, int toolbar) {
  auto it = bars().toolbars.find(toolbar);
  if (!find_window(window) || it == bars().toolbars.end()) return false;
  bars().toolbar_on[window] = toolbar;
  recording_line("toolbar @" + std::to_string(window) + " " + std::to_string(toolbar) + " items " +
                 std::to_string(it->second.size()));
  for (size_t i = 0; i < it->second.size(); ++i) recording_line(item_line(static_cast<int>(i) + 1, it->second[i]));
  return toolbar_set(window, 1, toolbar_record(toolbar, it->second));
}

bool toolbar_update(int toolbar, int item, int state, std::string_view tooltip) {
  auto it = bars().toolbars.find(toolbar);
  if (it == bars().toolbars.end() || item < 1 || item > static_cast<int>(it->second.size())) return false;
  if (state != tool_shown && state != tool_hidden) return false;
  ToolbarItem& r = it->second[static_cast<size_t>(item - 1)];
  r.state = state;
  // A separator ignores the tooltip given, keeping the rule that it has none.
  if (r.style == ToolStyle::Button) r.tooltip = trimmed_tip(tooltip);
  for (const auto& [window, shown] : bars().toolbar_on)
    if (shown == toolbar && find_window(window)) {
      // item_line starts with two blanks; dropping one gives, for example, "toolbar @1 item 2
      // separator hidden".
      recording_line("toolbar @" + std::to_string(window) + " item" + item_line(item, r).substr(1));
      // The whole bar is rebuilt, because showing or hiding an item changes which buttons it
      // contains.
      toolbar_set(window, 1, toolbar_record(toolbar, it->second));
    }
  return true;
}

std::vector<ToolbarItem> toolbar_items(int toolbar) {
  auto it = bars().toolbars.find(toolbar);
  return it == bars().toolbars.end() ? std::vector<ToolbarItem>{} : it->second;
}

int toolbar_shown_on(int window) {
  auto it = bars().toolbar_on.find(window);
  return it == bars().toolbar_on.end() || !find_window(window) ? 0 : it->second;
}

bool popup_set_item(int slot, std::string_view text) {
  if (slot < 1 || slot > popup_slots) return false;
  bars().popup[static_cast<size_t>(slot - 1)] = std::string(text);
  return true;
}

bool popup_clear() {
  bars().popup.assign(popup_slots, std::string());
  return true;
}

namespace {

// The first count slots as items, logged "popup @W at [screen ]X,Y items K".
Menu popup_items(int window, int x, int y, int count, const char* where) {
  Menu items;
  for (int k = 1; k <= count; ++k) {
    MenuItem m;
    // Slot 1 gives 16384 + 8192 + 1 = 24577 and slot 24 gives 24600. A slot left unfilled still
    // takes its place, with a blank text.
    m.command = popup_command + k;
    m.text = bars().popup[static_cast<size_t>(k - 1)];
    items.push_back(m);
  }
  recording_line("popup @" + std::to_string(window) + " at " + where + std::to_string(x) + "," + std::to_string(y) +
                 " items " + std::to_string(count));
  for (const MenuItem& m : items) recording_line("  " + std::to_string(m.command) + " " + quoted(m.text));
  return items;
}

}  // namespace

bool popup_show(int window, int x, int y, int count) {
  const WindowRecord* w = find_window(window);
  if (!w || count < 1) return false;
  // Capped before popup_items, which indexes the slots up to count without a check of its own.
  count = std::min(count, popup_slots);
  const Menu items = popup_items(window, x, y, count, "");
  if (gui_backend().popup) gui_backend().popup(*w, items, x, y);
  return true;
}

bool popup_show_on_screen(int window, int x, int y, int count) {
  const WindowRecord* w = find_window(window);
  if (!w || count < 1) return false;
  count = std::min(count, popup_slots);
  const Menu items = popup_items(window, x, y, count, "screen ");
  if (gui_backend().popup_on_screen) gui_backend().popup_on_screen(*w, items, x, y);
  else if (gui_backend().popup) gui_backend().popup(*w, items, x - w->x, y - w->y);
  return true;
}

}  // namespace korv::gui
