/*
 * Keeps the loaded dialogs in one map by number and reads or changes their controls, both for the
 * program (dialog_put_..., dialog_get_...) and for a user's input (detail::dialog_user_...). A
 * dialog's values live in its map entry while it is hidden and in its window's record while it is
 * shown, so code reaches them through live() instead of holding on to either copy. A dialog is
 * loaded first, which also makes it the current one; the put, get and show calls then work on the
 * current dialog. Changes go into the record first and are then told to the backend, if a window
 * shows the dialog and the backend has that hook. Input from the user goes by window number
 * instead and searches the tab pages too.
 */
#include "korv_gui_dialog.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <map>

#include "korv_gui_controls.h"
#include "korv_gui_dialog_internal.h"
#include "korv_gui_resource.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_gui_shell.h"

namespace korv::gui {

namespace {

// One loaded dialog. The window number decides which copy of the record counts: from 0 up it is
// the window's, and record is stale until dialog_hide copies the values back. An owner of 0 means
// no tab holds the dialog, which is why dialog_load refuses the number 0.
struct Loaded {
  DialogRecord record;  // the values while not shown
  int window = -1;      // the dialog's window while shown
  int owner = 0;        // the dialog whose tab shows this one as a page
  // Where the user is in a shown dialog: control and grid cell.
  int focus = 0, focus_column = 0, focus_row = 0;
};

// A map keeps its elements in place when others are added or erased, so a Loaded& or an iterator
// held across the loading or hiding of a dialog stays good until that very entry is erased.
std::map<int, Loaded>& loaded() {
  static std::map<int, Loaded> d;
  return d;
}

// The record with the current values: the window's while shown.
DialogRecord* live(int dialog) {
  // The pointer holds only until the dialog is next shown, hidden or unloaded, since the values
  // then move to the other copy or go away. If the window number is set but its record is gone,
  // the stored record is used.
  auto it = loaded().find(dialog);
  if (it == loaded().end()) return nullptr;
  if (it->second.window >= 0)
    if (WindowRecord* w = detail::window(it->second.window)) return &w->dialog;
  return &it->second.record;
}

// Looks in the one dialog and not in its tab pages; a control on a page is reached by selecting
// the page's dialog first. The error left behind tells a missing dialog from a missing control.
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

// The window showing a dialog, or the dialog whose tab holds it; -1 none.
int window_of(int dialog) {
  // Climbs from page to holding dialog until one has a window: page 30 in dialog 20 in shown
  // dialog 10 takes three rounds. The limit of 16 ends the climb when dialogs name each other as
  // pages in a ring.
  for (int depth = 0; depth < 16; ++depth) {
    auto it = loaded().find(dialog);
    if (it == loaded().end()) return -1;
    if (it->second.window >= 0) return it->second.window;
    if (it->second.owner == 0) return -1;
    dialog = it->second.owner;
  }
  return -1;
}

// Does nothing for a dialog that is not on screen; its new values are seen when the window is
// opened from the record. For a page the window passed is that of the dialog holding the tab.
void changed(int dialog, int control) {
  const WindowRecord* w = find_window(window_of(dialog));
  if (w && gui_backend().change) gui_backend().change(*w, Change::DialogField, control);
}

// The kinds whose content is kept in Control::value. Other kinds keep their caption in
// Control::text, and the put and get calls choose between the two by this test.
bool holds_value(ControlKind k) {
  return k == ControlKind::EditField || k == ControlKind::IntegerField || k == ControlKind::RealField ||
         k == ControlKind::TextBox;
}

// A whole number with blanks around it, in int range.
bool parse_int(std::string_view text, long& v) {
  // Cuts " 42 " to "42" and copies it, because strtol needs a terminated string and a view has
  // none. "4 2" fails since strtol stops at the blank, and text of blanks alone fails before that.
  // v may be written even on failure, so callers pass a local.
  size_t a = text.find_first_not_of(" \t");
  if (a == std::string_view::npos) return false;
  size_t b = text.find_last_not_of(" \t");
  std::string t(text.substr(a, b - a + 1));
  // strtol reports overflow through errno alone and never clears it, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  char* end = nullptr;
  v = std::strtol(t.c_str(), &end, 10);
  return errno == 0 && end && *end == '\0';
}

}  // namespace

namespace detail {

void reset_dialogs() { loaded().clear(); }

Control* dialog_control(int dialog, int control) { return control_of(dialog, control); }

void dialog_notify(int dialog, int control) { changed(dialog, control); }

// Tells the backend what sort of change was made, and passes the dialog number along because the
// window may belong to the dialog that holds this one as a page.
void dialog_notify_change(int dialog, const DialogChange& change) {
  const WindowRecord* w = find_window(window_of(dialog));
  if (w && gui_backend().dialog_change) gui_backend().dialog_change(*w, dialog, change);
}

namespace {

// What a user sees of a control: the control and the tab pages it lies on.
struct Reach {
  Control* control = nullptr;
  int dialog = 0;
  std::string blocked;  // why it takes no input ("" when it does)
};

const char* kind_word(ControlKind k) {
  switch (k) {
    case ControlKind::Label: return "label";
    case ControlKind::GroupBox: return "group box";
    case ControlKind::EditField:
    case ControlKind::IntegerField:
    case ControlKind::RealField: return "field";
    case ControlKind::CheckBox: return "check box";
    case ControlKind::PushButton:
    case ControlKind::PictureButton: return "button";
    case ControlKind::RadioGroup: return "radio group";
    case ControlKind::ComboBox: return "combo box";
    case ControlKind::ListBox: return "list";
    case ControlKind::TextBox: return "text box";
    case ControlKind::Picture: return "picture";
    case ControlKind::Trackbar: return "trackbar";
    case ControlKind::ProgressBar: return "progress bar";
    case ControlKind::TreeView: return "tree";
    case ControlKind::Grid: return "grid";
    case ControlKind::Tab: return "tab";
  }
  return "control";
}

// Searches breadth first from the shown dialog through its tab pages, so a control in an outer
// dialog wins over one with the same number on a page. An empty control pointer means the window
// is no dialog or the number is not found.
Reach reach(int window, int control) {
  Reach r;
  WindowRecord* w = detail::window(window);
  if (!w || w->kind != WindowKind::Dialog) return r;
  // A page: its dialog, and the tab control and page that show it (index
  // into todo of the dialog holding that tab; -1 for the shown dialog).
  struct Page {
    DialogRecord* dialog;
    int holder;
    const Control* tab;
    int page;
  };
  std::vector<Page> todo{{&w->dialog, -1, nullptr, 0}};
  // The bound of 64 also ends the search when pages contain each other, as nothing here marks a
  // dialog as visited.
  for (size_t i = 0; i < todo.size() && i < 64; ++i) {
    for (Control& c : todo[i].dialog->controls) {
      if (c.id == control) {
        r.control = &c;
        r.dialog = todo[i].dialog->id;
        const std::string name = std::string(kind_word(c.kind)) + " " + std::to_string(control);
        // The control's own state is tested first and the first reason found is kept, so a
        // disabled control on a disabled page is reported as disabled itself.
        if (!c.enabled) r.blocked = name + " disabled";
        else if (c.hidden) r.blocked = name + " hidden";
        else if (c.read_only) r.blocked = name + " read-only";
        // Walks outwards from the page the control lies on, testing each tab on the way, until it
        // gets to the shown dialog, which has no tab. A control two tabs deep is thus blocked by
        // either tab.
        for (int k = static_cast<int>(i); r.blocked.empty() && todo[static_cast<size_t>(k)].tab; k = todo[static_cast<size_t>(k)].holder) {
          const Page& p = todo[static_cast<size_t>(k)];
          const std::string tab = "tab " + std::to_string(p.tab->id);
          // Pages count from 1 and page_enabled from 0. A page beyond the end of page_enabled
          // counts as enabled, so the list may be short or empty.
          const size_t at = static_cast<size_t>(p.page - 1);
          if (!p.tab->enabled) r.blocked = name + " on " + tab + " disabled";
          else if (p.tab->hidden) r.blocked = name + " on " + tab + " hidden";
          else if (at < p.tab->page_enabled.size() && !p.tab->page_enabled[at])
            r.blocked = name + " on page " + std::to_string(p.page) + " of " + tab + ", page disabled";
        }
        return r;
      }
      // the page on top first: pages of one tab often share control numbers
      if (c.kind == ControlKind::Tab) {
        // With no page chosen (page 0) the subtraction wraps to a huge index, the size test fails,
        // and the pages are simply taken in their order.
        const size_t top = static_cast<size_t>(c.page - 1);
        if (top < c.pages.size())
          if (DialogRecord* pd = live(c.pages[top])) todo.push_back({pd, static_cast<int>(i), &c, c.page});
        for (size_t k = 0; k < c.pages.size(); ++k)
          if (k != top)
            if (DialogRecord* pd = live(c.pages[k])) todo.push_back({pd, static_cast<int>(i), &c, static_cast<int>(k + 1)});
      }
    }
  }
  return r;
}

}  // namespace

// Sets dialog to the one that really holds the control, which may be a page, and leaves it alone
// when nothing is found.
Control* dialog_user_control(int window, int control, int& dialog) {
  Reach r = reach(window, control);
  if (r.control) dialog = r.dialog;
  return r.control;
}

// An empty answer means the control takes input; a control that is not there gives a reason as
// well.
std::string dialog_user_blocked(int window, int control) {
  Reach r = reach(window, control);
  return r.control ? r.blocked : "control " + std::to_string(control) + " not in the dialog";
}

// The focus is kept with the dialog that owns the window, also when the control lies on a page, so
// a move between pages is one change from old to new. The message carries the place left in
// value1, column and row, and the place entered in value2 and the entered_ fields. Returns false,
// with no message, when the focus was there already.
bool dialog_user_focus(int window, int dialog, int control, int column, int row) {
  const WindowRecord* w = find_window(window);
  if (!w) return false;
  auto it = loaded().find(w->dialog.id);
  if (it == loaded().end()) return false;
  Loaded& l = it->second;
  if (l.focus == control && l.focus_column == column && l.focus_row == row) return false;
  Message m;
  m.kind = MessageKind::FieldChanged;
  m.window = window;
  m.dialog = dialog;
  m.value1 = l.focus;
  m.value2 = control;
  m.column = l.focus_column;
  m.row = l.focus_row;
  m.entered_column = column;
  m.entered_row = row;
  // The focus is stored whether or not the message is accepted, so tracking goes on while
  // FieldChanged is disabled.
  l.focus = control;
  l.focus_column = column;
  l.focus_row = row;
  post_message(m);
  return true;
}

// Equal numbers in value1 and value2 mark a change of value without a change of focus;
// dialog_user_focus sends equal numbers too when the user moves between cells of one grid, but
// then with cell positions that differ.
void dialog_user_kept_focus_change(int window, int dialog, int control) {
  Message m;
  m.kind = MessageKind::FieldChanged;
  m.window = window;
  m.dialog = dialog;
  m.value1 = m.value2 = control;
  post_message(m);
}

// The order is focus, value, then the message of the change, so a program that reads the field on
// the last message finds the new value. Plain edit fields get no such message, just the one for
// the focus.
void dialog_user_entry(int window, int dialog, int control, std::string_view value) {
  dialog_user_focus(window, dialog, control, 0, 0);
  int at = 0;
  const Control* c = dialog_user_control(window, control, at);
  const bool spinner = c && ((c->kind == ControlKind::IntegerField && !c->no_spin) ||
                             (c->kind == ControlKind::RealField && c->real_step > 0.0));
  // Compared before dialog_user_value stores the text; afterwards the two would be equal and no
  // change would be seen.
  const bool changed = spinner && c->value != value;
  dialog_user_value(window, control, value);
  // A spinner's new value is told as a change that keeps the focus (after
  // the focus moving to it, if it had not).
  if (changed) dialog_user_kept_focus_change(window, dialog, control);
}

// As with an entry, the old state is compared first. Both sides are brought to 0 or 1, so a state
// of 5 on a box already ticked is no change.
void dialog_user_check(int window, int dialog, int control, int state) {
  dialog_user_focus(window, dialog, control, 0, 0);
  int at = 0;
  const Control* c = dialog_user_control(window, control, at);
  const bool changed = c && c->kind == ControlKind::CheckBox && c->state != (state != 0 ? 1 : 0);
  dialog_user_state(window, control, state);
  if (changed) dialog_user_kept_focus_change(window, dialog, control);
}

// Stores the text without testing its number or range; field_refusal is the test for that.
// Controls that hold no value are passed over silently.
void dialog_user_value(int window, int control, std::string_view value) {
  int dialog = 0;
  Control* c = dialog_user_control(window, control, dialog);
  if (!c || !(holds_value(c->kind) || c->kind == ControlKind::TextBox)) return;
  // An edit field holds no more characters than may be typed into it.
  c->value = std::string(c->kind == ControlKind::EditField ? typed_part(value, c->max_length) : value);
}

// UTF-8 continuation bytes have the top bits 10 and are skipped, so each character counts once, at
// its first byte: "añb" is 4 bytes and 3 characters.
size_t text_characters(std::string_view text) {
  size_t n = 0;  // characters, not bytes of UTF-8
  for (char ch : text)
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
  return n;
}

// Cuts just before the first byte of the character that is one too many, so no character is split.
// With max_length 3, "añbc" gives "añb", which is 4 bytes. A limit of 0 or less means no limit.
// The result is a view into text and must not outlive it.
std::string_view typed_part(std::string_view text, int max_length) {
  if (max_length <= 0) return text;
  size_t n = 0;
  for (size_t at = 0; at < text.size(); ++at)
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && n++ == static_cast<size_t>(max_length))
      return text.substr(0, at);
  return text;
}

// Gives 0 or an error number, and writes value only on success. An IntegerField uses its own
// limits; any other kind, such as an edit field read as a number, gets the limits of int.
int field_integer(const Control& c, std::string_view text, long& value) {
  long v = 0;
  if (!parse_int(text, v)) return error_not_a_number;
  const long lo = c.kind == ControlKind::IntegerField ? c.minimum : std::numeric_limits<int>::min();
  const long hi = c.kind == ControlKind::IntegerField ? c.maximum : std::numeric_limits<int>::max();
  if (v < lo || v > hi) return error_out_of_range;
  value = v;
  return 0;
}

// Works like field_integer, but only a RealField has a range to keep; both ends belong to it.
int field_real(const Control& c, std::string_view text, double& value) {
  double v = 0;
  if (!parse_real(text, v)) return error_not_a_number;
  if (c.kind == ControlKind::RealField && (v < c.real_minimum || v > c.real_maximum)) return error_out_of_range;
  value = v;
  return 0;
}

// The reason as words for the user, or empty when the text is accepted. A RealField without a step
// is not tested here, so its text is judged only when a program reads it.
std::string field_refusal(const Control& c, std::string_view text) {
  const std::string id = "field " + std::to_string(c.id);
  if (c.kind == ControlKind::EditField && c.max_length > 0 && text_characters(text) > static_cast<size_t>(c.max_length))
    return id + " takes at most " + std::to_string(c.max_length) + " characters";
  if (c.kind == ControlKind::IntegerField) {
    long v = 0;
    if (field_integer(c, text, v) == 0) return {};
    return id + " holds a whole number in " + std::to_string(c.minimum) + ".." + std::to_string(c.maximum);
  }
  if (c.kind == ControlKind::RealField && c.real_step > 0.0) {
    double v = 0;
    if (field_real(c, text, v) == 0) return {};
    std::string lo, hi;
    if (!format_real(c.real_minimum, {}, lo)) lo = "-inf";
    if (!format_real(c.real_maximum, {}, hi)) hi = "inf";
    return id + " holds a number in " + lo + ".." + hi;
  }
  return {};
}

namespace {
// A ranged grid column as the plain field of its kind and range.
Control column_field(const GridColumn& col) {
  // Carries over just what field_integer, field_real and held_text look at. The other members keep
  // their defaults, so the result has no cell value and no control number.
  Control c;
  c.kind = col.kind;
  c.max_length = col.max_length;
  c.minimum = col.minimum;
  c.maximum = col.maximum;
  c.real_minimum = col.real_minimum;
  c.real_maximum = col.real_maximum;
  return c;
}
}  // namespace

// The reason starts at the verb and names no cell. The length limit holds for every edit column,
// the number tests only for a column marked as ranged.
std::string cell_refusal(const GridColumn& col, std::string_view text) {
  if (col.kind == ControlKind::EditField && col.max_length > 0 && text_characters(text) > static_cast<size_t>(col.max_length))
    return "takes at most " + std::to_string(col.max_length) + " characters";
  if (!col.ranged) return {};
  const Control c = column_field(col);
  if (col.kind == ControlKind::IntegerField) {
    long v = 0;
    if (field_integer(c, text, v) == 0) return {};
    return "holds a whole number in " + std::to_string(col.minimum) + ".." + std::to_string(col.maximum);
  }
  if (col.kind == ControlKind::RealField) {
    double v = 0;
    if (field_real(c, text, v) == 0) return {};
    std::string lo, hi;
    if (!format_real(col.real_minimum, {}, lo)) lo = "-inf";
    if (!format_real(col.real_maximum, {}, hi)) hi = "inf";
    return "holds a number in " + lo + ".." + hi;
  }
  return {};
}

// A column that is not ranged keeps its text exactly as typed, even if it holds whole numbers.
std::string held_cell_text(const GridColumn& col, std::string_view text) {
  if (!col.ranged) return std::string(text);
  return held_text(column_field(col), text);
}

// Rewrites an accepted whole number in its plain form: " 007 " becomes "7" when 7 is in range.
// Text that is refused, and text of other kinds, comes back unchanged.
std::string held_text(const Control& c, std::string_view text) {
  long v = 0;
  if (c.kind == ControlKind::IntegerField && field_integer(c, text, v) == 0) return std::to_string(v);
  return std::string(text);
}

// Returns the text after a number of steps, negative for down, and does not store it. Text that
// cannot be read as a number comes back as it was.
std::string spin_value(const Control& c, int steps, bool page) {
  if (c.kind == ControlKind::IntegerField) {
    long v = 0;
    if (field_integer(c, c.value, v) != 0) return c.value;
    // The sum is made in long long so that a value near the end of int cannot overflow before the
    // clamp. With value 95, step 5 and maximum 100, two steps give 105, which becomes 100; a page
    // step is ten steps.
    const long long moved = v + static_cast<long long>(steps) * (page ? 10LL * c.step : c.step);
    return std::to_string(std::clamp<long long>(moved, c.minimum, c.maximum));
  }
  if (c.kind != ControlKind::RealField || !(c.real_step > 0.0)) return c.value;
  double v = 0;
  // Only the number is read here, not the range, so a real value outside the limits is brought
  // back inside by the clamp. An integer outside its limits was returned unchanged above.
  if (!parse_real(c.value, v)) return c.value;
  const double step = page && c.real_page_step > 0.0 ? c.real_page_step : c.real_step;
  // std::clamp needs its lower bound not above the upper one, which dialog_range_real and
  // dialog_range_integer see to when they set a range.
  v = std::clamp(v + steps * step, c.real_minimum, c.real_maximum);
  // No -0.00 from a sum that lands on zero.
  const double grain = std::pow(10.0, -format_decimals(c.format));
  // With format (f8.2) the grain is 0.01, so a sum such as -0.004 is under 0.005 in size and
  // becomes a plain zero.
  if (std::fabs(v) < 0.5 * grain) v = 0.0;
  std::string text;
  if (!format_real(v, c.format.empty() ? std::string_view("(f0.4)") : std::string_view(c.format), text)) return c.value;
  return text;
}

// Reads the digits after the first point: "(f8.2)" gives 2. No point, or no digit after it, gives
// 4, which matches the "(f0.4)" that spin_value falls back on. More than 12 is cut to 12.
int format_decimals(std::string_view format) {
  const std::size_t dot = format.find('.');
  if (dot == std::string_view::npos) return 4;
  int d = 0, n = 0;
  for (std::size_t i = dot + 1; i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])); ++i, ++n)
    d = 10 * d + (format[i] - '0');
  return n == 0 ? 4 : std::min(d, 12);
}

// Changes the state alone and sends nothing; dialog_user_check adds the focus and the messages.
void dialog_user_state(int window, int control, int state) {
  int dialog = 0;
  Control* c = dialog_user_control(window, control, dialog);
  if (c && c->kind == ControlKind::CheckBox) c->state = state != 0 ? 1 : 0;
}

}  // namespace detail

bool dialog_load(const DialogRecord& dialog) {
  if (dialog.id == 0) return detail::refuse(error_no_dialog);
  // Loading a number again starts afresh: the old window is closed, and the pages the old dialog
  // owned are unloaded with it.
  if (loaded().count(dialog.id)) dialog_unload(dialog.id);
  // The entry must exist before the pages are loaded, since a page that names this dialog in a tab
  // of its own then finds it loaded and the recursion ends.
  loaded()[dialog.id] = Loaded{dialog, -1};
  // Tab pages: dialogs of their own, loaded from the resource set when
  // they are not loaded yet.
  for (const Control& c : dialog.controls)
    if (c.kind == ControlKind::Tab)
      for (int p : c.pages) {
        // A dialog that lists itself must not become its own owner. A page missing from the
        // resources is skipped too, and the load still succeeds.
        if (p == dialog.id) continue;
        if (!loaded().count(p)) {
          auto r = resource_set().dialogs.find(p);
          if (r == resource_set().dialogs.end()) continue;
          dialog_load(r->second);
        }
        // A page loaded earlier by the program keeps its values and only gains an owner.
        if (loaded().count(p)) loaded()[p].owner = dialog.id;
      }
  // Each nested load of a page selects that page, so the outer dialog must be selected last to end
  // up as the current one.
  select_dialog(dialog.id);
  return true;
}

bool dialog_load(int id) {
  auto it = resource_set().dialogs.find(id);
  if (it == resource_set().dialogs.end()) return detail::refuse(error_no_dialog);
  return dialog_load(it->second);
}

bool dialog_unload(int dialog) {
  if (dialog == 0) dialog = current_dialog();
  auto it = loaded().find(dialog);
  if (it == loaded().end()) return detail::refuse(error_no_dialog);
  // Copied out because the erase ends the life of the entry. The entry goes before the window
  // does, so no lookup finds a dialog whose window is being removed.
  const int window = it->second.window;
  loaded().erase(it);
  if (window >= 0) detail::remove_window(window);
  if (current_dialog() == dialog) select_dialog(0);
  // The numbers are gathered first because each unload erases from the map, and could take away
  // the entry a running loop stands on.
  std::vector<int> pages;
  for (const auto& [id, l] : loaded())
    if (l.owner == dialog) pages.push_back(id);
  for (int p : pages) dialog_unload(p);
  return true;
}

bool dialog_loaded(int dialog) { return loaded().count(dialog) != 0; }

// Gives the values now in force, shown or hidden, and null for an unknown dialog without setting
// an error.
const DialogRecord* find_dialog(int dialog) { return live(dialog); }

// Joins values, states, options and cell texts in control order. Captions, items and flags such as
// enabled are left out, so changing those does not change the text. Pages are not followed.
std::string dialog_values_text(int dialog) {
  std::string all;
  const DialogRecord* d = live(dialog);
  if (d == nullptr) return all;
  for (const Control& c : d->controls) {
    all += c.value + '\n' + std::to_string(c.state) + ' ' + std::to_string(c.option) + '\n';
    for (const GridCell& cell : c.grid.cells) all += cell.text + '\n';
  }
  return all;
}

namespace {

// Opens the window of a loaded dialog.  Positions in pixels (negative: the
// backend's choice); a client-area dialog fills the main window, a pane
// dialog its pane.
void open_dialog_window(Loaded& l, ShowMode mode, int x, int y) {
  // A client-area dialog belongs to the main window, every other mode to the window that is
  // current at the time of the call.
  const int parent = mode == ShowMode::ClientArea ? 0 : current_window();
  const WindowRecord* pane = mode == ShowMode::Pane ? find_window(parent) : nullptr;
  WindowRecord& w = detail::new_window(WindowKind::Dialog, parent);
  // The mode is set before the record is copied, so both copies carry it. Once l.window is set
  // below, live() returns the window's copy.
  l.record.mode = mode;
  w.dialog = l.record;
  w.title = l.record.caption;
  l.window = w.id;
  // A newly opened dialog has no control in focus, so the first one entered is told with value1 0.
  l.focus = l.focus_column = l.focus_row = 0;
  int width = 0, height = 0;
  dialog_pixels(l.record, width, height);
  w.x = x;
  w.y = y;
  w.width = width;
  w.height = height;
  if (mode == ShowMode::ClientArea)
    if (const WindowRecord* main = find_window(0)) {
      w.x = 0;
      w.y = 0;
      w.width = main->width;
      w.height = main->height;
    }
  if (pane) {
    w.x = 0;
    w.y = 0;
    w.width = pane->width;
    w.height = pane->height;
  }
  if (mode == ShowMode::Modeless || mode == ShowMode::ClientArea || mode == ShowMode::Pane)
    detail::set_modal(w.id, false);
  // The backend is called last, when size, title and modal state are settled, as it is handed the
  // finished record.
  if (gui_backend().open) gui_backend().open(w);
}

}  // namespace

// Turns dialog units into pixels, rounding up: one unit is a quarter of the font's width across
// and an eighth of its height down. With no font from the backend, 8 by 16 is used, so 100 by 50
// units become 200 by 100 pixels.
void dialog_pixels(const DialogRecord& d, int& width, int& height) {
  ScreenSize font{8, 16};
  if (gui_backend().dialog_font) font = gui_backend().dialog_font(d);
  int wu = d.width, hu = d.height;
  if (wu <= 0 || hu <= 0) {
    // A flowed dialog: a line of 14 units a control row, the buttons' row and margins.
    int rows = 0;
    // Ungrouped push buttons share a single row of 24 units however many there are, so they are
    // kept out of the row count.
    bool buttons = false;
    for (const Control& c : d.controls) {
      if (c.kind == ControlKind::PushButton && c.group == 0) {
        buttons = true;
        continue;
      }
      // Only flowed controls that start a row count; grids, text boxes, trees and lists take five
      // rows. Controls with a width of their own are placed by y instead and push the bottom edge
      // to 7 units below them.
      if (!c.same_row && c.width == 0) rows += c.kind == ControlKind::Grid || c.kind == ControlKind::TextBox ||
                                                       c.kind == ControlKind::TreeView || c.kind == ControlKind::ListBox
                                                   ? 5
                                                   : 1;
      if (c.width > 0) hu = std::max(hu, c.y + c.height + 7);
    }
    if (wu <= 0) wu = 220;
    // Three labels and a button give 14 * 3 + 24 + 14 = 80 units, which is 160 pixels with the 8
    // by 16 font. Placed controls that reach lower win.
    if (d.height <= 0) hu = std::max(hu, 14 * rows + (buttons ? 24 : 0) + 14);
  }
  width = (wu * font.width + 3) / 4;
  height = (hu * font.height + 7) / 8;
}

int dialog_show(ShowMode mode, int x, int y) {
  auto it = loaded().find(current_dialog());
  if (it == loaded().end()) {
    set_info_error(error_no_dialog);
    // A modal call returns a button number, where 0 stands for none; the other modes return 0 for
    // success and so need -1 for failure.
    return mode == ShowMode::Modal ? 0 : -1;
  }
  if (mode == ShowMode::Modal) {
    // Opened at x, y the first time; then as dialog_show().
    Loaded& l = it->second;
    // If the window is open already, x and y are not used and the dialog stays where it is.
    if (l.window < 0 || !detail::window(l.window)) open_dialog_window(l, ShowMode::Modal, x, y);
    return dialog_show();
  }
  // Shown before: shown again in the new mode with the values it has.
  dialog_hide(current_dialog());
  // The iterator is still good because dialog_hide keeps the entry; it has also just copied the
  // window's values into the record this opens from.
  open_dialog_window(it->second, mode, x, y);
  return 0;
}

bool dialog_hide(int dialog) {
  if (dialog == 0) dialog = current_dialog();
  auto it = loaded().find(dialog);
  if (it == loaded().end()) return detail::refuse(error_no_dialog);
  Loaded& l = it->second;
  if (l.window >= 0) {
    // The values must be saved before the window is removed, as they go with it. Hiding a dialog
    // that is not shown changes nothing and still succeeds.
    if (const WindowRecord* w = find_window(l.window)) l.record = w->dialog;
    const int window = l.window;
    // Cleared before the removal, so that live() already turns to the saved record while the
    // window goes.
    l.window = -1;
    detail::remove_window(window);
  }
  return true;
}

// Takes dialog units, not pixels. A flowed dialog, with no width or height of its own, is refused
// because its height comes from its controls. For a hidden dialog the height is kept for the next
// opening.
bool dialog_set_height(int height) {
  const int dialog = current_dialog();
  DialogRecord* d = live(dialog);
  if (!d) return detail::refuse(error_no_dialog);
  if (height <= 0 || d->width <= 0 || d->height <= 0) return detail::refuse(error_out_of_range);
  d->height = height;
  d->cut = true;
  Loaded& l = loaded()[dialog];
  if (l.window < 0) return true;
  WindowRecord* w = detail::window(l.window);
  // Pane and client-area dialogs take their pixels from the window they fill, so only the record
  // changes for them.
  if (!w || w->dialog.mode == ShowMode::Pane || w->dialog.mode == ShowMode::ClientArea) return true;
  int width = 0, pixels = 0;
  dialog_pixels(*d, width, pixels);
  w->height = pixels;
  if (gui_backend().change) gui_backend().change(*w, Change::Geometry, 0);
  return true;
}

bool dialog_size(int& width, int& height) {
  const DialogRecord* d = live(current_dialog());
  if (!d) return detail::refuse(error_no_dialog);
  const int window = window_of(current_dialog());
  // For a page, window_of gives the window of the dialog holding the tab, whose size would be the
  // wrong one. Only a dialog in its own window reports window pixels; otherwise the size is worked
  // out from the record.
  if (const WindowRecord* w = find_window(window); w && loaded()[current_dialog()].window == window) {
    width = w->width;
    height = w->height;
    return true;
  }
  dialog_pixels(*d, width, height);
  return true;
}

// Blocks until the dialog is answered and returns the button. The window is left open, so a
// program can read the values, show the dialog again or call dialog_hide.
int dialog_show() {
  const int dialog = current_dialog();
  auto it = loaded().find(dialog);
  if (it == loaded().end()) {
    set_info_error(error_no_dialog);
    return 0;
  }
  Loaded& l = it->second;
  if (l.window >= 0 && detail::window(l.window) && l.record.mode != ShowMode::Modal) {
    // Shown without blocking before: now it blocks.
    detail::window(l.window)->dialog.mode = ShowMode::Modal;
    detail::set_modal(l.window, true);
  }
  if (l.window < 0 || !detail::window(l.window)) open_dialog_window(l, ShowMode::Modal, -1, -1);
  // The window number and cancel button are copied before the loop, as l may no longer exist after
  // it.
  const int window = l.window;
  const int cancel = l.record.cancel_button;
  Message m = run_modal_loop(window);
  // The loop may have run a program's callback that unloaded the dialog.
  int button = cancel;
  if (m.kind == MessageKind::PushButton) {
    button = m.value1;
    // Only a push button of the dialog counts; anything else closes it.
    bool known = false;
    // The dialog is looked up afresh by number; if it was unloaded meanwhile, live() gives null
    // and the cancel button is returned. A button that is disabled or hidden does not count
    // either.
    if (const DialogRecord* d = live(dialog))
      for (const Control& c : d->controls)
        if (c.id == button && (c.kind == ControlKind::PushButton || c.kind == ControlKind::PictureButton) &&
            c.enabled && !c.hidden)
          known = true;
    if (!known) button = cancel;
  }
  set_last_exit_button(button);
  return button;
}

// Fills the value of a field or the caption of any other control. The text is stored as given, so
// a string that is no number is noticed only when dialog_get_integer or dialog_get_real reads it.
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

// Any control that holds a value takes the number as text, but only an IntegerField has a range
// that can refuse it.
bool dialog_put_integer(int control, int value) {
  const int dialog = current_dialog();
  Control* c = control_of(dialog, control);
  if (!c) return false;
  if (!holds_value(c->kind)) return detail::refuse(error_no_control);
  if (c->kind == ControlKind::IntegerField && (value < c->minimum || value > c->maximum)) return detail::refuse(error_out_of_range);
  c->value = std::to_string(value);
  changed(dialog, control);
  return true;
}

// Parses the text anew on each call, so it also reports what the user typed wrongly. On failure
// value keeps what the caller put there.
bool dialog_get_integer(int control, int& value) {
  Control* c = control_of(current_dialog(), control);
  if (!c) return false;
  if (!holds_value(c->kind)) return detail::refuse(error_no_control);
  long v = 0;
  if (const int why = detail::field_integer(*c, c->value, v); why != 0) return detail::refuse(why);
  value = static_cast<int>(v);
  return true;
}

bool dialog_put_check_box(int control, int state) {
  const int dialog = current_dialog();
  Control* c = control_of(dialog, control);
  if (!c) return false;
  if (c->kind != ControlKind::CheckBox) return detail::refuse(error_no_control);
  c->state = state != 0 ? 1 : 0;
  changed(dialog, control);
  return true;
}

bool dialog_get_check_box(int control, int& state) {
  Control* c = control_of(current_dialog(), control);
  if (!c) return false;
  if (c->kind != ControlKind::CheckBox) return detail::refuse(error_no_control);
  state = c->state;
  return true;
}

// Changes this one flag and leaves read_only and hidden alone, unlike dialog_field_state, which
// sets all three.
bool dialog_set_enabled(int control, bool on) {
  const int dialog = current_dialog();
  Control* c = control_of(dialog, control);
  if (!c) return false;
  c->enabled = on;
  changed(dialog, control);
  return true;
}

namespace {

// The kinds with a list of items and a chosen option, counted from 1.
bool has_items(ControlKind k) {
  return k == ControlKind::RadioGroup || k == ControlKind::ComboBox || k == ControlKind::ListBox;
}

}  // namespace

namespace detail {

// Gives the text without outer blanks: 3.14159 with "(f8.2)" becomes "3.14". An empty format means
// seven significant digits, so 1234567.89 becomes "1234568". Fails, with text unchanged, if the
// format is bad or yields other than one record.
bool format_real(double value, std::string_view format, std::string& text) {
  auto whole = [value, &text] {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.7g", value);
    text = buf;
    return true;
  };
  if (format.empty()) return whole();
  std::vector<std::string> records;
  const io::FmtArg arg[] = {io::FmtArg(value)};
  if (io::format_records(format, arg, records) != io::io_ok || records.size() != 1) return false;
  const std::string& r = records[0];
  // A value too wide for the format's field is shown whole, as with no
  // format, never as a field of stars the field cannot read back.
  if (std::isfinite(value) && r.find('*') != std::string::npos) return whole();
  const size_t a = r.find_first_not_of(' ');
  text = a == std::string::npos ? std::string() : r.substr(a, r.find_last_not_of(' ') - a + 1);
  return true;
}

// Accepts what a program would write as a real: "1.5d3" becomes "1.5e3" and gives 1500. Outer
// blanks are dropped, and blank text fails. value is written only on success.
bool parse_real(std::string_view text, double& value) {
  const size_t a = text.find_first_not_of(" \t");
  if (a == std::string_view::npos) return false;
  const size_t b = text.find_last_not_of(" \t");
  std::string t(text.substr(a, b - a + 1));
  for (char& c : t)
    if (c == 'd' || c == 'D') c = 'e';  // Fortran exponents
  for (char c : t)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E')
      return false;  // no inf, nan or hex forms
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // The end test refuses text such as "1-2", whose characters all pass the filter but which strtod
  // reads only in part. A number too large for a double sets errno and is refused.
  if (errno != 0 || !end || *end != '\0' || !std::isfinite(v)) return false;
  value = v;
  return true;
}

}  // namespace detail

// The value is kept as text, so digits the format drops are gone: 3.14159 put with "(f8.2)" is
// read back as 3.14. The format given wins over the control's own.
bool dialog_put_real(int control, double value, std::string_view format) {
  const int dialog = current_dialog();
  Control* c = control_of(dialog, control);
  if (!c) return false;
  if (c->kind != ControlKind::RealField && c->kind != ControlKind::EditField) return detail::refuse(error_no_control);
  if (c->kind == ControlKind::RealField && (value < c->real_minimum || value > c->real_maximum)) return detail::refuse(error_out_of_range);
  std::string text;
  if (!detail::format_real(value, format.empty() ? std::string_view(c->format) : format, text)) return detail::refuse(error_bad_format);
  c->value = text;
  changed(dialog, control);
  return true;
}

// Also reads an IntegerField, without testing that field's integer range.
bool dialog_get_real(int control, double& value) {
  Control* c = control_of(current_dialog(), control);
  if (!c) return false;
  if (c->kind != ControlKind::RealField && c->kind != ControlKind::EditField &&
      c->kind != ControlKind::IntegerField) return detail::refuse(error_no_control);
  double v = 0;
  if (const int why = detail::field_real(*c, c->value, v); why != 0) return detail::refuse(why);
  value = v;
  return true;
}

bool dialog_get_real(int control, float& value) {
  double v = value;
  if (!dialog_get_real(control, v)) return false;
  // Tested before the cast, since converting a double beyond the range of float is undefined; 1e39
  // is refused this way and value stays as it was.
  if (std::fabs(v) > std::numeric_limits<float>::max()) return detail::refuse(error_out_of_range);
  value = static_cast<float>(v);
  return true;
}

bool dialog_field_state(int control, int state) {
  const int dialog = current_dialog();
  Control* c = control_of(dialog, control);
  if (!c) return false;
  if (state < field_disabled || state > field_hidden) return detail::refuse(error_out_of_range);
  // The states exclude each other, and each call sets all three flags, so making a hidden field
  // read-only also shows it again.
  c->enabled = state != field_disabled;
  c->read_only = state == field_read_only;
  c->hidden = state == field_hidden;
  detail::dialog_notify_change(dialog, {DialogChange::What::State, control});
  return true;
}

bool dialog_range_integer(int control, int minimum, int maximum) {
  const int dialog = current_dialog();
  Control* c = control_of(dialog, control);
  if (!c) return false;
  if (c->kind != ControlKind::IntegerField) return detail::refuse(error_no_control);
  if (minimum > maximum) return detail::refuse(error_out_of_range);
  // The value already in the field is not touched; if it now lies outside, dialog_get_integer
  // refuses it until it is changed.
  c->minimum = minimum;
  c->maximum = maximum;
  detail::dialog_notify_change(dialog, {DialogChange::What::Range, control});
  return true;
}

bool dialog_range_real(int control, double minimum, double maximum) {
  const int dialog = current_dialog();
  Control* c = control_of(dialog, control);
  if (!c) return false;
  if (c->kind != ControlKind::RealField) return detail::refuse(error_no_control);
  // Written with a negation so that a NaN at either end is refused too, as every comparison with
  // NaN is false.
  if (!(minimum <= maximum)) return detail::refuse(error_out_of_range);
  c->real_minimum = minimum;
  c->real_maximum = maximum;
  detail::dialog_notify_change(dialog, {DialogChange::What::Range, control});
  return true;
}

bool dialog_field_colours(int control, int text_colour, int back_colour) {
  const int dialog = current_dialog();
  Control* c = control_of(dialog, control);
  if (!c) return false;
  c->text_colour = text_colour;
  c->back_colour = back_colour;
  detail::dialog_notify_change(dialog, {DialogChange::What::Colours, control});
  return true;
}

bool dialog_put_option(int control, int option) {
  const int dialog = current_dialog();
  Control* c = control_of(dialog, control);
  if (!c) return false;
  if (!has_items(c->kind)) return detail::refuse(error_no_control);
  // Option 0 means nothing chosen, which a combo box or list allows and a radio group does not. A
  // radio group without items therefore refuses every option.
  const int lowest = c->kind == ControlKind::RadioGroup ? 1 : 0;
  if (option < lowest || option > static_cast<int>(c->items.size())) return detail::refuse(error_out_of_range);
  c->option = option;
  changed(dialog, control);
  return true;
}

bool dialog_get_option(int control, int& option) {
  Control* c = control_of(current_dialog(), control);
  if (!c) return false;
  if (!has_items(c->kind)) return detail::refuse(error_no_control);
  option = c->option;
  return true;
}

bool dialog_put_items(int control, const std::vector<std::string>& items, int option) {
  const int dialog = current_dialog();
  Control* c = control_of(dialog, control);
  if (!c) return false;
  if (!has_items(c->kind)) return detail::refuse(error_no_control);
  c->items = items;
  // A wrong option is moved to the nearest valid one instead of being refused: with three items 5
  // becomes 3, and 0 in a radio group becomes 1. The empty list is handled apart because a radio
  // group would give std::clamp the bounds 1 and 0.
  c->option = items.empty() ? 0 : std::clamp(option, c->kind == ControlKind::RadioGroup ? 1 : 0,
                                             static_cast<int>(items.size()));
  detail::dialog_notify_change(dialog, {DialogChange::What::Items, control});
  return true;
}

bool dialog_put_image(int control, std::string_view path) {
  const int dialog = current_dialog();
  Control* c = control_of(dialog, control);
  if (!c) return false;
  if (c->kind != ControlKind::Picture && c->kind != ControlKind::PictureButton) return detail::refuse(error_no_control);
  // Only the path is kept; the file is not opened here, so a path that does not exist still
  // returns true.
  c->image = std::string(path);
  detail::dialog_notify_change(dialog, {DialogChange::What::Image, control});
  return true;
}

}  // namespace korv::gui
