/*
 * Lays out the front end's dialogs as records of numbered controls, shows them, and copies what
 * was typed back into the caller's parameters. A record function turns the current values into a
 * layout; its partner loads and shows that record, reads the controls back by number and unloads
 * it. The control numbers are thus the contract between the two and must change together. Fields
 * can be read only between load and unload, so reading comes before unloading on every path that
 * accepts input. What happens to an unreadable number differs by dialog: some report it to the
 * caller, others put a default in its place.
 */
#include "curvidex_front_end_dialogs.h"
#include "curvidex_format.h"

#include <array>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "curvidex_macros.h"
#include "curvidex_results_internal.h"
#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace curvidex_classic {

namespace gui = korv::gui;
using results_detail::text_width;
using results_detail::trim;

namespace {

// A text without its trailing blanks (the leading ones kept).
std::string trailing_cut(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

// A dialog built control by control, left to right from a place (at) in
// rows 13 units high; texts take ids from 301.  The dialog's size follows
// what it holds.
struct Dialog_Builder {
  gui::DialogRecord d;
  int next_text = 301;
  // The pen (x, y) is where the next control goes; right and bottom are the farthest edges reached
  // so far, from which rows and dialog sizes are worked out.
  int x = 10, y = 8, right = 0, bottom = 0;
  Dialog_Builder(int id, const char* caption) {
    d.id = id;
    d.caption = caption;
  }
  // Moves the pen alone: right and bottom change when a control is added, so a place left empty
  // does not enlarge the dialog.
  void at(int nx, int ny) { x = nx, y = ny; }
  // A new row at nx below everything placed so far; beside: a place in
  // the current row.
  void row(int nx, int gap = 3) { at(nx, bottom + gap); }
  void beside(int nx) { x = nx; }
  // A heading in a row of its own.
  void heading(const std::string& caption, int id = 0) {
    row(10, 5);
    text(caption, id);
  }
  // Puts a control at the pen and moves the pen right past it, leaving y as it is. From (10, 8) a
  // control 45 by 15 leaves x at 59, right at 55 and bottom at 23 if nothing reached farther.
  // Finish with the returned reference before the next add, since a growing list may move its
  // elements.
  gui::Control& add(int id, gui::ControlKind kind, int width, int height) {
    gui::Control c;
    c.id = id, c.kind = kind;
    c.x = x, c.y = y, c.width = width, c.height = height;
    x += width + 4;
    right = std::max(right, c.x + width), bottom = std::max(bottom, c.y + height);
    d.controls.push_back(c);
    return d.controls.back();
  }
  void text(const std::string& caption, int id = 0) {
    // An id of 0 asks for the next free text number, counted from 301 to stay clear of the field
    // numbers in the 100s that the readers use.
    add(id ? id : next_text++, gui::ControlKind::Label, text_width(caption), 13).text = caption;
  }
  // A field at least as wide as the value it shows (a wavelength's eight
  // decimals).
  void edit(int id, int width, const std::string& value) {
    add(id, gui::ControlKind::EditField, std::max(width, text_width(value)), 13).value = value;
  }
  // In the current row: a text (id field_id - 1) at x_text, its field at
  // x_field.
  void labelled(int field_id, const std::string& caption, int x_text, int x_field, int width, const std::string& value) {
    beside(x_text);
    text(caption, field_id - 1);
    beside(x_field);
    edit(field_id, width, value);
  }
  // A text and its edit field beside it.
  void pair(int id, const std::string& caption, int width, const std::string& value) {
    text(caption);
    edit(id, width, value);
    // Together with the 4 units add leaves after the field, this puts 10 units before the next
    // pair in the row.
    x += 6;
  }
  void radio(int id, const std::string& caption, const std::vector<std::string>& items, int on) {
    // The box is as wide as the wider of its caption and its longest item, the 30 extra units
    // leaving room for the button mark. Three items take a height of 60 without a caption and 68
    // with one.
    int width = caption.empty() ? 0 : text_width(caption) + 10;
    for (const std::string& i : items) width = std::max(width, text_width(i) + 30);
    const int rows = static_cast<int>(items.size());
    gui::Control& c = add(id, gui::ControlKind::RadioGroup, width, 16 * rows + (caption.empty() ? 12 : 20));
    c.text = caption;
    c.items = items;
    // Items count from 1; a value of 0 matches no item.
    c.option = on;
  }
  void check(int id, const std::string& caption, int state) {
    gui::Control& c = add(id, gui::ControlKind::CheckBox, text_width(caption) + 16, 13);
    c.text = caption;
    c.state = state;
  }
  // Buttons 1 and 2 (OK and Cancel unless named) centred in a row below
  // the rest; the dialog sized.
  void ok_cancel(int row, const char* first = "OK", const char* second = "Cancel") {
    // The width is fixed from right before the buttons go in, the height after them so that bottom
    // includes them. With right at 120 the dialog is 130 wide and the buttons start at 10 and 75.
    // What is above must reach at least x 100, or the first button would start left of the dialog.
    d.default_button = 1, d.cancel_button = 2;
    d.width = right + 10;
    at(d.width / 2 - 55, row);
    add(1, gui::ControlKind::PushButton, 45, 15).text = first;
    at(d.width / 2 + 10, row);
    add(2, gui::ControlKind::PushButton, 45, 15).text = second;
    d.height = bottom + 10;
  }
};

// An item of a dialog laid out item by item: a text (its caption) or a
// field (its value) at x, y, width wide and 10 units high.
// Their texts in the smaller points of placed_points, so that they hold
// in the places the layout gives them.
constexpr int placed_points = 8;
// The text goes to the caption of a label and to the value of anything else. The control is
// returned so that a caller can add a limit such as max_length in the same statement.
gui::Control& place(Dialog_Builder& b, int id, gui::ControlKind kind, int x, int y, int width, const std::string& text) {
  b.at(x, y);
  gui::Control& c = b.add(id, kind, width, 10);
  (kind == gui::ControlKind::Label ? c.text : c.value) = text;
  c.font_size = placed_points;
  return c;
}

// The title of an indexing program's input file: 64 characters at most.
constexpr int title_length = 64;
// Counts UTF-8 characters rather than bytes: continuation bytes (10xxxxxx) are passed over, and
// the cut falls at the first byte of the 65th character, so none is split. With 63 plain letters,
// then "Å" (two bytes), then "x", the text is cut at byte 65 and keeps the "Å".
std::string title_read(const std::string& typed) {
  int chars = 0;
  for (size_t i = 0; i < typed.size(); ++i)
    if ((static_cast<unsigned char>(typed[i]) & 0xC0) != 0x80 && ++chars > title_length) return typed.substr(0, i);
  return typed;
}

// OK (button 1) at (ok_x, y) and Cancel (button 2) at (cancel_x, y), or
// two buttons of other captions and sizes.
void placed_ok_cancel(Dialog_Builder& b, int ok_x, int cancel_x, int y, int width = 45, int height = 14,
                      const char* first = "OK", const char* second = "Cancel") {
  // The numbers 1 and 2 matter beyond the layout: shown_and_accepted takes button 1 as acceptance,
  // whatever caption it carries.
  b.d.default_button = 1, b.d.cancel_button = 2;
  b.at(ok_x, y);
  b.add(1, gui::ControlKind::PushButton, width, height).text = first;
  b.at(cancel_x, y);
  b.add(2, gui::ControlKind::PushButton, width, height).text = second;
}

std::string shown(float v) { return transf_variable_text_formate(v); }
// Goes through float, which holds whole numbers exactly up to 16 777 216.
std::string shown(int v) { return transf_variable_text_formate(static_cast<float>(v)); }

// Valid while the record is loaded. t starts empty, so a call that writes nothing gives an empty
// text.
std::string field(int id) {
  std::string t;
  gui::dialog_get_string(id, t);
  return t;
}
// Cuts blanks but not tabs, unlike trailing_cut, and gives an empty text when there is nothing but
// blanks.
std::string right_trimmed(const std::string& t) {
  const size_t end = t.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : t.substr(0, end + 1);
}
bool blank_text(const std::string& t) { return t.find_first_not_of(" \t") == std::string::npos; }
// A blank field, or one whose first value is null (",5"), holds no number.
bool no_value(const std::string& t) {
  // Looks at the first character that is neither blank nor tab: ",5" has no first value, while
  // "5," has one. In list-directed reading a comma there is a null value and a slash ends the
  // list, so a read could succeed without setting anything; this test comes first to rule that
  // out.
  const size_t at = t.find_first_not_of(" \t");
  return at == std::string::npos || t[at] == ',' || t[at] == '/';
}

// The first value of a field read free-format; false for a blank field or
// one that holds no number.
bool read_real(const std::string& text, float& v) {
  // Reads into a local and writes v on success alone. Callers rely on this: after a failure the
  // parameter still holds its former value, which they either keep or replace by a default.
  double d = 0.0;
  if (no_value(text) || korv::io::read_list_real(text, d) != korv::io::io_ok) return false;
  v = static_cast<float>(d);
  return true;
}
// Follows the same rule as read_real: n is left untouched when false is returned, and so is the
// caller's variable.
bool read_integer(const std::string& text, int& v) {
  int n = 0;
  if (no_value(text) || korv::io::read_list_int(text, n) != korv::io::io_ok) return false;
  v = n;
  return true;
}

// Items count from 1. The 0 set beforehand is what callers treat as no choice made, so they test
// the range or raise it to 1 before storing.
int option(int id) {
  int o = 0;
  gui::dialog_get_option(id, o);
  return o;
}
// Brings any non-zero state to 1, so the result can be stored directly in the integer flags of the
// programs' parameters.
int checked(int id) {
  int s = 0;
  gui::dialog_get_check_box(id, s);
  return s != 0 ? 1 : 0;
}

// Shows the loaded record; true on OK.  The values stay readable until
// the record is unloaded.
bool shown_and_accepted(const gui::DialogRecord& d) {
  // A record that fails to load counts as a refusal. Unloading is left to the caller in both
  // cases, because the fields have yet to be read after an OK.
  if (!gui::dialog_load(d)) return false;
  return gui::dialog_show() == 1;
}

}  // namespace

// ---- ITO and McMaille ----------------------------------------------------

gui::DialogRecord indexing_dialog_record(const std::string& caption, const std::string& title, float wavelength,
                                         float zero_shift) {
  // 250 x 80 units, every item at its place.
  Dialog_Builder b(indexing_dialog_id, caption.c_str());
  place(b, 101, gui::ControlKind::Label, 10, 10, 40, "* TITLE:");
  // Fields 102, 105 and 107 are the ones read back by dialog_box_indexing_fields. The length limit
  // here acts on typing; title_read applies it again to what comes back.
  place(b, 102, gui::ControlKind::EditField, 50, 10, 150, title).max_length = title_length;
  place(b, 103, gui::ControlKind::Label, 10, 25, 200, "* EXPERIMENTAL PARAMETERS:");
  place(b, 104, gui::ControlKind::Label, 20, 35, 55, "Wavelength (Å):");
  place(b, 105, gui::ControlKind::EditField, 75, 35, 40, shown(wavelength));
  place(b, 106, gui::ControlKind::Label, 120, 35, 40, "zero_shift:");
  place(b, 107, gui::ControlKind::EditField, 160, 35, 40, shown(zero_shift));
  placed_ok_cancel(b, 50, 150, 60);
  // Sets the size outright instead of deriving it from bottom, so a control added lower down needs
  // these figures raised as well.
  b.d.width = 250, b.d.height = 80;
  return b.d;
}

// False covers a cancelled dialog and an unreadable number alike. The parameters are written as
// they are read, so a false result may still leave a new title behind.
bool dialog_box_indexing_fields(const std::string& caption, std::string& title, float& wavelength, float& zero_shift) {
  bool ok = shown_and_accepted(indexing_dialog_record(caption, title, wavelength, zero_shift));
  if (ok) {
    title = trailing_cut(title_read(field(102)));
    // The second read is skipped when the first fails: a bad wavelength leaves both numbers as
    // they were, a bad zero shift leaves the new wavelength in place.
    ok = read_real(field(105), wavelength) && read_real(field(107), zero_shift);
  }
  gui::dialog_unload(indexing_dialog_id);
  return ok;
}

// ---- the curves of a SEQ file -------------------------------------------------

gui::DialogRecord seq_curves_dialog_record(const curvidex_params& p, int first, const std::vector<std::string>& names,
                                           const std::string& file_name) {
  // One box per curve in columns of 20 (100 units wide, rows 11 apart);
  // below the last column the X choice, the legend and OK / Cancel.
  Dialog_Builder b(seq_curves_dialog_id, "");
  b.d.caption = "SEQ file: " + file_name;
  const int n = static_cast<int>(names.size());
  constexpr int per_column = 20, column = 100, row_height = 11;
  int x = 10, y = 0;
  for (int i = 1; i <= n; ++i) {
    // Column and row of curve i: curve 20 is at x 10, y 220, and curve 21 starts the second column
    // at x 110, y 11. After the loop x and y still hold the place of the last curve, and the
    // controls below start from it.
    const int c = (i - 1) / per_column, r = (i - 1) % per_column + 1;
    x = 10 + column * c, y = row_height * r;
    // Curve i of the file lies in pattern first + i - 1, counted from 1. The range is tested
    // before the lookup, so a curve with no pattern in the store opens unticked instead of reading
    // outside it.
    const int store = first + i - 1;
    const bool shown = store >= 1 && store <= p.store.trace_pattern.size() && p.store.trace_pattern(store) != 0;
    b.at(x, y);
    gui::Control& box = b.add(1000 + i, gui::ControlKind::CheckBox, column, row_height);
    // The number is written right-justified in three places, so curve 7 reads "  7- " and its
    // name, and the names line up.
    box.text = curvidex_classic::fmt("(i3)", i) + "- " + names[static_cast<size_t>(i - 1)];
    box.state = shown ? 1 : 0;
    box.font_size = placed_points;
  }
  y += 20;  // " File order", then " External parameter" 10 below
  b.at(x, y);
  gui::Control& choice = b.add(900, gui::ControlKind::RadioGroup, column, 25);
  choice.items = {" File order", " External parameter"};
  // Item 1 stands for file order; select_seq_curves makes the same comparison when it reads the
  // choice back.
  choice.option = p.state.results.seq_file_order ? 1 : 2;
  choice.font_size = placed_points - 1;
  // The group's full height of 25, so that the legend starts right under it.
  y += 10 + 15;
  place(b, 901, gui::ControlKind::Label, x, y, 35, "X legend: ");
  place(b, 902, gui::ControlKind::EditField, x + 35, y, 80, p.state.legends.x_legend);
  y += 20;
  placed_ok_cancel(b, x, x + 50, y);
  // Rounds up to whole columns: 20 curves take one, 21 take two, and an empty list still counts as
  // one so that the lower controls have room.
  const int columns = n < 1 ? 1 : (n - 1) / per_column + 1;
  b.d.width = columns * column + 50;
  // Taken from the deepest control, which need not be the buttons. With 21 curves the buttons
  // under the short second column end at 90, while the full first column reaches 231, giving a
  // height of 241.
  b.d.height = b.bottom + 10;
  return b.d;
}

Seq_Selection select_seq_curves(const curvidex_params& p, int first, const std::vector<std::string>& names,
                                const std::string& file_name) {
  Seq_Selection s;
  s.ok = shown_and_accepted(seq_curves_dialog_record(p, first, names, file_name));
  if (s.ok) {
    // Box 1000 + i belongs to names[i - 1], so ticked follows the order of names. After a cancel
    // it is left empty, and ok must be looked at first.
    for (size_t i = 1; i <= names.size(); ++i) s.ticked.push_back(checked(1000 + static_cast<int>(i)) != 0);
    s.file_order = option(900) == 1;
    s.x_legend = right_trimmed(field(902));
  }
  gui::dialog_unload(seq_curves_dialog_id);
  return s;
}

gui::DialogRecord skip_background_dialog_record() {
  Dialog_Builder b(skip_background_dialog_id, "Curvidex \\ Plot of SEQ file parameters:");
  place(b, 101, gui::ControlKind::Label, 10, 10, 180, "Do you want to skip refined background parameters  ? ");
  placed_ok_cancel(b, 50, 100, 25, 35, 14, "Yes", "No");
  b.d.width = 200, b.d.height = b.bottom + 10;
  return b.d;
}

bool skip_background_question() {
  // A dialog that cannot be loaded answers yes, the same as the default button.
  if (!gui::dialog_load(skip_background_dialog_record())) return true;
  const int answer = gui::dialog_show();
  gui::dialog_unload(skip_background_dialog_id);
  // Anything but the No button counts as yes, including a dialog closed without either button.
  return answer != 2;
}

// ---- the viewer after an export ---------------------------------------------

gui::DialogRecord viewer_question_dialog_record(const std::string& question) {
  Dialog_Builder b(viewer_question_dialog_id, "Curvidex");
  const int width = 110;  // the question's text, 110 units wide
  // The width is fixed rather than measured from the question, unlike the labels made by text.
  // With the left margin this brings right to 120, enough for ok_cancel to centre its buttons.
  b.add(101, gui::ControlKind::Label, width, 13).text = question;
  b.row(10, 0);
  b.add(102, gui::ControlKind::Label, width, 13).text = "";
  b.ok_cancel(b.bottom + 6, "OK", "NO");
  return b.d;
}

// Both the NO button and a dialog that fails to load give false.
bool viewer_question(const std::string& question) {
  const bool ok = shown_and_accepted(viewer_question_dialog_record(question));
  gui::dialog_unload(viewer_question_dialog_id);
  return ok;
}

// ---- TREOR90 ---------------------------------------------------------------

gui::DialogRecord treor_dialog_record(const Treor_Params& t, int spacing) {
  // 300 x 185 units, every item at its place.
  Dialog_Builder b(treor_dialog_id, "Input parameters for TREOR");
  constexpr gui::ControlKind text = gui::ControlKind::Label, edit = gui::ControlKind::EditField;
  place(b, 101, text, 10, 10, 40, "* Title:");
  place(b, 102, edit, 50, 10, 200, t.title).max_length = title_length;
  place(b, 103, text, 10, 20, 100, "* Spacing data type:");
  b.at(20, 30);
  // The group takes the single number 104 for its three items; the next control is 107.
  gui::Control& r = b.add(104, gui::ControlKind::RadioGroup, 200, 35);
  r.font_size = placed_points - 1;  // three buttons 10 units apart
  r.items = {"1:  Theta bragg in degrees", "2:  2-theta angle in degrees", "3:  d-spacing in angstroms"};
  // A spacing of 2 or 3 preselects its item, any other value none. If none is chosen either,
  // dialog_box_treor_fields leaves t.choice as it was.
  r.option = spacing == 2 ? 2 : spacing == 3 ? 3 : 0;
  place(b, 107, text, 10, 65, 100, "* Unit cell limits:");
  place(b, 108, text, 20, 80, 60, "VOLmax (Å3)      :");
  place(b, 109, edit, 80, 80, 40, shown(t.volmax));
  place(b, 110, text, 130, 80, 60, "BETAmax (°)      :");
  place(b, 111, edit, 190, 80, 40, shown(t.betamax));
  place(b, 112, text, 20, 90, 60, "Cell edge max (A):");
  place(b, 113, edit, 80, 90, 40, shown(t.cem));
  place(b, 114, text, 10, 105, 200, "* Experimental parameters:");
  place(b, 115, text, 20, 115, 60, "Wavelength (Å):");
  place(b, 116, edit, 80, 115, 40, shown(t.wavelength));
  place(b, 117, text, 130, 115, 60, "zero_shift:");
  place(b, 118, edit, 190, 115, 40, shown(t.zero_shift));
  place(b, 119, text, 10, 130, 200, "* Figure of merit as stop limit:");
  place(b, 120, text, 20, 140, 55, "MERIT:");
  place(b, 121, edit, 75, 140, 40, shown(t.merit));
  placed_ok_cancel(b, 50, 150, 165);
  b.d.width = 300, b.d.height = 185;
  return b.d;
}

Dialog_End dialog_box_treor_fields(Treor_Params& t, int spacing) {
  // Cancelled and unreadable are kept apart here so that the caller can tell them from each other.
  // The parameters are written in place, so after unreadable the title, the choice and the numbers
  // before the bad one already have their new values.
  const bool ok = shown_and_accepted(treor_dialog_record(t, spacing));
  Dialog_End end = ok ? Dialog_End::accepted : Dialog_End::cancelled;
  if (ok) {
    // Leading blanks kept: the title is written as typed.
    t.title = trailing_cut(title_read(field(102)));
    const int o = option(104);
    // Stored one above the item's number: item 1 gives 2 and item 3 gives 4. No choice leaves the
    // former value.
    if (o >= 1 && o <= 3) t.choice = o + 1;
    // reals and ids run in parallel, so an entry added to one needs its partner at the same index
    // in the other. Reading stops at the first failure: if field 113 is bad, volmax and betamax
    // are new while cem and all after it are unchanged.
    float* reals[] = {&t.volmax, &t.betamax, &t.cem, &t.wavelength, &t.zero_shift, &t.merit};
    const int ids[] = {109, 111, 113, 116, 118, 121};
    for (int i = 0; i < 6 && end == Dialog_End::accepted; ++i)
      if (!read_real(field(ids[i]), *reals[i])) end = Dialog_End::unreadable;
  }
  gui::dialog_unload(treor_dialog_id);
  return end;
}

// ---- DICVOL06 --------------------------------------------------------------

gui::DialogRecord dicvol_dialog_record(const Dicvol_Params& d) {
  // 450 x 285 units: the groups top to bottom, rows 13 units apart, each
  // text as wide as its characters take (3.5 units a character).
  Dialog_Builder b(dicvol_dialog_id, "Input parameters for DICVOL");
  constexpr gui::ControlKind text = gui::ControlKind::Label, edit = gui::ControlKind::EditField;
  // 3.3 units a character, 4.8 a capital.
  const auto width_of = [](const std::string& t) {
    // Works in tenths of a unit, starting from a margin of 4 units and rounding up; UTF-8
    // continuation bytes add nothing. "Amax (Å):" has one capital A and eight other characters, so
    // 40 + 48 + 8 * 33 = 352 tenths, or 36 units.
    int tenths = 40;
    for (const unsigned char c : t)
      if ((c & 0xC0) != 0x80) tenths += c >= 'A' && c <= 'Z' ? 48 : 33;
    return (tenths + 9) / 10;
  };
  // Running top of the next row. The helpers below capture it by reference and move it down, so
  // the order of their calls is the order on screen.
  int y = 6;
  const auto heading = [&](const std::string& caption) {
    y += 2;
    place(b, b.next_text++, text, 10, y, 200, caption);
    y += 12;
  };
  // Label and field pairs from x 20, in one row.
  const auto pairs = [&](std::initializer_list<std::tuple<int, const char*, int, std::string>> row) {
    // Works from left to right: with a text 36 wide and a field of 36, the field starts at 58 and
    // the next pair at 102. A text of another length shifts the rest of its row.
    int x = 20;
    for (const auto& [id, caption, width, value] : row) {
      place(b, b.next_text++, text, x, y, width_of(caption), caption);
      x += width_of(caption) + 2;
      place(b, id, edit, x, y, width, value);
      x += width + 8;
    }
    y += 13;
  };
  const auto checks = [&](std::initializer_list<std::tuple<int, const char*, int>> row) {
    int x = 20;
    for (const auto& [id, caption, state] : row) {
      b.at(x, y);
      gui::Control& c = b.add(id, gui::ControlKind::CheckBox, width_of(caption) + 18, 12);
      c.text = caption, c.state = state;
      x += width_of(caption) + 24;
    }
    y += 13;
  };
  // Texts draw their numbers from 301 upwards, so adding one does not disturb the field numbers
  // 101 to 126.
  place(b, b.next_text++, text, 10, y, 130, "* TITLE:");
  place(b, 101, edit, 145, y, 260, d.title).max_length = title_length;
  y += 13;
  place(b, b.next_text++, text, 10, y, 130, "* NUMBER OF LINES USED:");
  place(b, 102, edit, 145, y, 36, shown(d.n));
  y += 13;
  heading("* SPACING DATA TYPE:");
  b.at(20, y);
  gui::Control& r = b.add(103, gui::ControlKind::RadioGroup, 170, 58);
  r.items = {"1:  Theta bragg in degrees", "2:  2-theta angle in degrees", "3:  d-spacing in angstroms",
             "4:  Q specified in Q-units as E+04/d**2"};
  // Values 2 and 3 preselect their item, all others none; when none is chosen,
  // dialog_box_dicvol_fields keeps d.itype.
  r.option = d.spacing_shown == 2 ? 2 : d.spacing_shown == 3 ? 3 : 0;
  y += 58;
  heading("* TESTED CRYSTAL SYMMETRY:");
  // The six symmetries open unticked whatever d holds, while the three boxes in the last row open
  // as d has them. The numbers 104 to 109 must stay consecutive, since they are read back in a
  // loop.
  checks({{104, "cubic", 0}, {105, "tetragonal", 0}, {106, "hexagonal", 0},
          {107, "orthorhombic", 0}, {108, "monoclinic", 0}, {109, "triclinic", 0}});
  heading("* UNIT CELL LIMITS:");
  // Numbers follow the order on screen, the angles before the volumes; the reader takes them in
  // another order through its own table of ids.
  pairs({{110, "Amax (Å):", 36, shown(d.amax)}, {111, "Bmax (Å):", 36, shown(d.bmax)},
         {112, "Cmax (Å):", 36, shown(d.cmax)}, {113, "BEmin (°):", 36, shown(d.bemin)},
         {114, "BEmax (°):", 36, shown(d.bemax)}});
  pairs({{115, "VOLmin (Å3):", 45, shown(d.volmin)}, {116, "VOLmax (Å3):", 45, shown(d.volmax)}});
  heading("* EXPERIMENTAL PARAMETERS:");
  pairs({{117, "Wavelength (Å):", 40, shown(d.wave)}, {118, "Mol. weight (g):", 40, shown(d.poimol)},
         {119, "Density (g/cm3):", 40, shown(d.dens)}, {120, "Density error:", 40, shown(d.delden)}});
  heading("* DICVOL PARAMETERS:");
  pairs({{121, "Data absolute error (EPS):", 40, shown(d.eps)}, {122, "Lower figure of merit (FOM):", 40, shown(d.fom)}});
  pairs({{123, "Max. number of impurity lines (eg 3 or -3):", 40, shown(d.n_imp)}});
  checks({{124, "A priori search of zero_shift", d.zero_s}, {125, "Zero shift refinement", d.zero_ref},
          {126, "DICVOL06 option", d.option}});
  // By now y has come down to 251, so the buttons stand at 257 and end at 271, inside the fixed
  // height of 285. Another row of 13 would use up nearly all that is left.
  placed_ok_cancel(b, 150, 255, y + 6);
  b.d.width = 450, b.d.height = 285;
  return b.d;
}

Dialog_End dialog_box_dicvol_fields(Dicvol_Params& d) {
  const bool ok = shown_and_accepted(dicvol_dialog_record(d));
  Dialog_End end = ok ? Dialog_End::accepted : Dialog_End::cancelled;
  // Run on the spot as a function so that an unreadable field can leave the block early and still
  // reach the unload below. Values are stored one by one, so those read before the failure remain
  // changed.
  if (ok) [&] {
    d.title = title_read(field(101));
    if (!read_integer(field(102), d.n)) return void(end = Dialog_End::unreadable);
    const int o = option(103);
    // Stored as the item's own number, 1 to 4, unlike the TREOR choice, which is stored one
    // higher.
    if (o >= 1 && o <= 4) d.itype = o;
    int* systems[] = {&d.jc, &d.jt, &d.jh, &d.jo, &d.jm, &d.jtr};
    for (int i = 0; i < 6; ++i) *systems[i] = checked(104 + i);
    // The cell limits as the file's line 8 orders them (the volumes before
    // the monoclinic angles), then line 9 and line 10.
    float* reals[] = {&d.amax, &d.bmax, &d.cmax, &d.volmin, &d.volmax, &d.bemin, &d.bemax,
                      &d.wave, &d.poimol, &d.dens, &d.delden, &d.eps,  &d.fom};
    // Matched to reals by position, not in rising order: index 3 reads field 115 into volmin and
    // index 5 reads field 113 into bemin. Change both tables together.
    const int ids[] = {110, 111, 112, 115, 116, 113, 114, 117, 118, 119, 120, 121, 122};
    for (int i = 0; i < 13; ++i)
      if (!read_real(field(ids[i]), *reals[i])) return void(end = Dialog_End::unreadable);
    if (!read_integer(field(123), d.n_imp)) return void(end = Dialog_End::unreadable);
    // Reached once every number has been read, so an unreadable field leaves these three flags as
    // they were.
    d.zero_s = checked(124), d.zero_ref = checked(125), d.option = checked(126);
  }();
  gui::dialog_unload(dicvol_dialog_id);
  return end;
}

// ---- the supercell program -------------------------------------------------

namespace {

// Label and field pairs in three columns stride units apart, each row
// below the one before.
// Texts and fields laid out item by item, in the small points of place.
void placed_text(Dialog_Builder& b, int x, int y, int width, const std::string& caption) {
  place(b, b.next_text++, gui::ControlKind::Label, x, y, width, caption);
}
// A text at x and its field just after it.
void placed_pair(Dialog_Builder& b, int field_id, int x, int y, int text_width, int field_width,
                 const std::string& caption, const std::string& value) {
  // The text takes its number from next_text and the field the one given, so the fields keep the
  // numbers their reader expects.
  placed_text(b, x, y, text_width, caption);
  place(b, field_id, gui::ControlKind::EditField, x + text_width + 2, y, field_width, value);
}
// Pairs three to a row, rows 13 units apart from y, columns at 20, 115 and
// 210; field ids from first_id.
void placed_rows(Dialog_Builder& b, int first_id, int y, int text_width, int field_width,
                 const std::vector<std::string>& captions, const std::vector<std::string>& values) {
  // Index i goes to column i % 3 and row i / 3: the fifth pair (i = 4) is at x 115, one row down,
  // with number first_id + 4. values must hold at least as many entries as captions, since it is
  // indexed without a test.
  for (size_t i = 0; i < captions.size(); ++i)
    placed_pair(b, first_id + static_cast<int>(i), 20 + 95 * static_cast<int>(i % 3), y + 13 * static_cast<int>(i / 3),
                text_width, field_width, captions[i], values[i]);
}
void placed_radio(Dialog_Builder& b, int id, int x, int y, int width, int height, const std::string& caption,
                  const std::vector<std::string>& items, int on) {
  // The caller gives the size here, where Dialog_Builder::radio measures it from the texts; longer
  // items need a larger width.
  b.at(x, y);
  gui::Control& c = b.add(id, gui::ControlKind::RadioGroup, width, height);
  c.text = caption;
  c.items = items;
  c.option = on;
  c.font_size = placed_points - 1;
}
void placed_check(Dialog_Builder& b, int id, int x, int y, int width, const std::string& caption) {
  b.at(x, y);
  gui::Control& c = b.add(id, gui::ControlKind::CheckBox, width, 12);
  c.text = caption;
  // These boxes open unticked every time; there is no parameter for an earlier state.
  c.state = 0;
  c.font_size = placed_points;
}

}  // namespace

gui::DialogRecord supercell_dialog_record(const supercell_module& q) {
  // 400 x 185 units.
  Dialog_Builder b(supercell_dialog_id, "Input parameters for SuperCell");
  constexpr gui::ControlKind edit = gui::ControlKind::EditField;
  placed_text(b, 10, 10, 70, "* line_1: TITLE");
  place(b, 114, edit, 85, 10, 200, trailing_cut(q.title));
  placed_text(b, 10, 24, 50, "* line_2:");
  placed_pair(b, 101, 20, 36, 25, 40, "NOBS:", shown(q.nobs));
  placed_pair(b, 102, 100, 36, 20, 40, "TOL:", shown(q.tol));
  placed_pair(b, 103, 175, 36, 25, 40, "NSOL:", shown(q.nsol));
  // The item shown comes from idat_button, while the one chosen is stored in idat by
  // dialog_box_supercell.
  placed_radio(b, 104, 10, 50, 120, 50, "IDAT:", {"1: 2Theta (deg)", "2: 1/d (A-1)"},
               q.idat_button == 1 || q.idat_button == 2 ? q.idat_button : 0);
  // IND and KVT open on their first item whatever q holds.
  placed_radio(b, 105, 140, 50, 110, 50, "IND:", {"triclinic", "monoclinic", "orthorhombic"}, 1);
  placed_radio(b, 106, 260, 50, 120, 50, "KVT:", {"0: commensurate", "1: incommensurate"}, 1);
  placed_text(b, 10, 106, 200, "* line_3: Cell parameters and wavelength:");
  std::vector<std::string> cell;
  for (const float v : q.cell) cell.push_back(shown(v));
  // The six cell values take 107 to 112 and the wavelength 113, one unbroken run that
  // dialog_box_supercell reads in a single loop.
  placed_rows(b, 107, 119, 37, 45, {"a (A):", "b (A):", "c (A):", "Alfa (°):", "Beta (°):", "Gamma (°):"}, cell);
  placed_pair(b, 113, 20, 145, 60, 45, "wavelength (A):", shown(q.lambda));
  placed_ok_cancel(b, 130, 225, 164);
  b.d.width = 400, b.d.height = 185;
  return b.d;
}

bool dialog_box_supercell(supercell_module& q) {
  const bool ok = shown_and_accepted(supercell_dialog_record(q));
  if (ok) {
    q.title = trailing_cut(field(114)).substr(0, 80);
    // An unreadable count or a zero becomes 1; a negative one is kept.
    if (!read_integer(field(101), q.nobs) || q.nobs == 0) q.nobs = 1;
    std::string t = field(102);
    if (blank_text(t)) t = "0.0";
    // A blank field was turned into "0.0", falls under 1.0e-5 and so ends as 0.03, as do an
    // unreadable text and a negative value. A typed 0.05 stays.
    if (!read_real(t, q.tol) || q.tol < 1.0e-5f) q.tol = 0.03f;
    t = field(103);
    if (blank_text(t)) t = "5";
    if (!read_integer(t, q.nsol) || q.nsol <= 0) q.nsol = 5;
    const int idat = option(104);
    // With no item chosen q.idat keeps its value, whereas IND below falls back to 1.
    if (idat == 1 || idat == 2) q.idat = idat;
    q.ind = std::max(1, option(105));
    // Items count from 1 but the stored value from 0: the second item gives 1, the first or none
    // gives 0.
    q.kvt = option(106) == 2 ? 1 : 0;
    // The cell and the wavelength, box by box: the first refused is said
    // and ends the dialog, the seven keeping their values.
    static const char* const refused[7] = {
        "! Erroneous A parameter value !",     "! Erroneous B parameter value !",    "! Erroneous C parameter value !",
        "! Erroneous Alfa parameter value !",  "! Erroneous Beta parameter value !", "! Erroneous Gamma parameter value !",
        "! Erroneous Wavelength value !"};
    // The seven numbers are gathered here and copied to q once all have been accepted. The title,
    // counts and choices above are already stored by then and stay changed even if one of the
    // seven is refused.
    std::array<float, 7> read{};
    for (int i = 0; i < 7; ++i) {
      const std::string v = field(107 + i);
      if (verif_edit_box(v) != 0 || !read_real(v, read[static_cast<size_t>(i)])) {
        // This path returns before the common unload at the end, so it unloads here, after the
        // text has been copied to v and before the message appears.
        gui::dialog_unload(supercell_dialog_id);
        gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Exclamation, 1, refused[i], "Curvidex message:");
        return false;
      }
    }
    for (int i = 0; i < 6; ++i) q.cell[static_cast<size_t>(i)] = read[static_cast<size_t>(i)];
    q.lambda = read[6];
  }
  gui::dialog_unload(supercell_dialog_id);
  return ok;
}

gui::DialogRecord kvt_0_dialog_record(const supercell_module& q) {
  // 350 x 246 units.
  Dialog_Builder b(kvt_0_dialog_id, "Input parameters for SuperCell");
  placed_text(b, 10, 10, 300, "=> Input parameter for a commensurate SuperCell search:");
  placed_text(b, 10, 25, 50, "* line_5:");
  const int maxima[] = {q.ia_max, q.ib_max, q.ic_max};
  std::vector<std::string> shown_maxima;
  // A maximum of 0 is taken as not set and shown as 5.
  for (const int m : maxima) shown_maxima.push_back(shown(m == 0 ? 5 : m));
  placed_rows(b, 101, 37, 35, 36, {"i_Amax:", "i_Bmax:", "i_Cmax:"}, shown_maxima);
  placed_text(b, 10, 55, 50, "* line_6:");
  // Number 104 carries on from the three maxima, because dialog_box_kvt_0 reads these four counts
  // in one loop.
  placed_pair(b, 104, 20, 67, 35, 36, "NTRIALS:", shown(q.ntrials));
  placed_radio(b, 105, 140, 55, 150, 95, "CSYSTEM:",
               {"1: triclinic", "2: monoclinic", "3: orthorhombic", "4: tetragonal", "5: rhomboedric", "6: hexagonal",
                "7: cubic"},
               1);
  placed_text(b, 10, 156, 50, "* line_7:");
  std::vector<std::string> deltas;
  for (const float v : q.delta) deltas.push_back(shown(v));
  // The deltas take 106 to 111 in the order of q.delta.
  placed_rows(b, 106, 168, 45, 40, {"delta_A:", "delta_B:", "delta_C:", "delta_Alfa:", "delta_Beta:", "delta_Gamma:"},
              deltas);
  placed_ok_cancel(b, 100, 200, 205);
  b.d.width = 350, b.d.height = 246;
  return b.d;
}

bool dialog_box_kvt_0(supercell_module& q) {
  const bool ok = shown_and_accepted(kvt_0_dialog_record(q));
  if (ok) {
    int* counts[] = {&q.ia_max, &q.ib_max, &q.ic_max, &q.ntrials};
    for (int i = 0; i < 4; ++i) {
      std::string t = field(101 + i);
      if (blank_text(t)) t = "1";
      // An unreadable count or a zero becomes 1, and so does a blank one through the text put in
      // above. The 5 that the dialog offers for an unset maximum is therefore not what an emptied
      // field gives.
      if (!read_integer(t, *counts[i]) || *counts[i] == 0) *counts[i] = 1;
    }
    q.csystem = std::max(1, option(105));
    for (int i = 0; i < 6; ++i) {
      std::string t = field(106 + i);
      if (blank_text(t)) t = "0.0";
      float& v = q.delta[static_cast<size_t>(i)];
      // read_real leaves v alone when it fails, so without this the former delta would remain
      // behind an unreadable field.
      if (!read_real(t, v)) v = 0.0f;
    }
  }
  gui::dialog_unload(kvt_0_dialog_id);
  return ok;
}

gui::DialogRecord kvt_1_dialog_record(const supercell_module& q) {
  // 350 x 310 units.
  Dialog_Builder b(kvt_1_dialog_id, "Input parameters for SuperCell");
  placed_text(b, 10, 10, 300, "=> Input parameters for a incommensurate supercell search:");
  placed_text(b, 10, 24, 50, "* line_5:");
  placed_radio(b, 101, 20, 36, 200, 70, "ILAT:",
               {"1. primitive lattice", "2. rhomboedral lattice on hexagonal indices", "3. F-centered lattice",
                "4. I-centered lattice", "5. C-centered lattice"},
               1);
  placed_pair(b, 102, 230, 50, 50, 36, "N_harmonic:", shown(q.n_harmonic));
  placed_text(b, 10, 112, 50, "* line_6:");
  placed_radio(b, 103, 20, 124, 80, 50, "IAXE:", {"1. K // a*", "2. K // b*", "3. K // c*"}, 1);
  const char* conditions[] = {"Kx = Ky", "Ky = Kz", "Kx = Kz", "Kx = 0.", "Ky = 0.", "Kz = 0."};
  // Three boxes down, then a second column: i = 4 (Ky = 0.) is at x 175, y 143 with number 108.
  // The order of conditions must match the flags in dialog_box_kvt_1.
  for (int i = 0; i < 6; ++i) placed_check(b, 104 + i, 110 + 65 * (i / 3), 130 + 13 * (i % 3), 60, conditions[i]);
  placed_check(b, 110, 245, 143, 50, "ICOND");
  placed_text(b, 10, 180, 50, "* line_7:");
  // The record keeps the limits as (min, max) of x, y and z.
  const int at[] = {0, 2, 4, 1, 3, 5};
  std::vector<std::string> ranges;
  // Puts the three minima first and the three maxima after them, so they fill one row each on
  // screen: field 111 shows k_range[0] and field 114, Kx_max, shows k_range[1].
  for (const int k : at) ranges.push_back(shown(q.k_range[static_cast<size_t>(k)]));
  placed_rows(b, 111, 192, 35, 40, {"Kx_min:", "Ky_min:", "Kz_min:", "Kx_max:", "Ky_max:", "Kz_max:"}, ranges);
  placed_text(b, 10, 220, 50, "* line_8:");
  placed_rows(b, 117, 232, 35, 36, {"N_div_a:", "N_div_b:", "N_div_c:"},
              {shown(q.n_div_a), shown(q.n_div_b), shown(q.n_div_c)});
  placed_text(b, 10, 247, 50, "* line_9:");
  placed_pair(b, 120, 20, 259, 35, 40, "R_admis:", shown(q.r_admis));
  placed_ok_cancel(b, 100, 200, 282);
  b.d.width = 350, b.d.height = 310;
  return b.d;
}

// The result tells OK from cancel and nothing more: an unreadable number does not refuse the
// dialog but is replaced by a default.
bool dialog_box_kvt_1(supercell_module& q) {
  const bool ok = shown_and_accepted(kvt_1_dialog_record(q));
  if (ok) {
    // Every edit field left blank reads "1".
    auto text = [](int id) {
      // The blank is replaced before reading, so an empty field and an unreadable one may differ:
      // for N_harmonic the first gives 1, the second 0.
      const std::string t = field(id);
      return blank_text(t) ? std::string("1") : t;
    };
    q.ilat = std::max(1, option(101));
    if (!read_integer(text(102), q.n_harmonic)) q.n_harmonic = 0;
    q.iaxe = std::max(1, option(103));
    // In the order of the boxes 104 to 109: the three equalities, then the three zero conditions.
    int* flags[] = {&q.ixy, &q.iyz, &q.ixz, &q.ix0, &q.iy0, &q.iz0};
    for (int i = 0; i < 6; ++i) *flags[i] = checked(104 + i);
    q.icond = checked(110);
    // The limits and divisions are taken over when ICOND is ticked. Otherwise whatever was typed
    // in those nine fields is dropped and q keeps its former values.
    if (q.icond == 1) {
      const int at[] = {0, 2, 4, 1, 3, 5};
      for (int i = 0; i < 6; ++i) {
        // Uses the same order as the record, so field 114 goes back to k_range[1]. A limit left
        // blank becomes 1, an unreadable one 0.
        float& v = q.k_range[static_cast<size_t>(at[i])];
        if (!read_real(text(111 + i), v)) v = 0.0f;
      }
      int* div[] = {&q.n_div_a, &q.n_div_b, &q.n_div_c};
      for (int i = 0; i < 3; ++i)
        if (!read_integer(text(117 + i), *div[i])) *div[i] = 1;
    }
    if (!read_real(text(120), q.r_admis)) q.r_admis = 1.0f;
  }
  gui::dialog_unload(kvt_1_dialog_id);
  return ok;
}

// ---- propscan ----------------------------------------------------------------

gui::DialogRecord propscan_dialog_record(const propscan_module& q) {
  Dialog_Builder b(propscan_dialog_id, "Input parameters for Propscan");
  // Holds pointers into q, so the texts are not copied. Row i becomes field 101 + i, and
  // dialog_box_propscan lists the same members in the same order to read them back.
  const std::pair<const char*, const std::string*> rows[] = {
      {"Title", &q.propscan_title},          {"Lattice type", &q.lattice},
      {"Cell parameters", &q.cell},          {"Tolerance (TOF/2theta)", &q.tolerance_text},
      {"K range (kx_min, kx_max, ky_min ...)", &q.k_range_text}, {"Number of points (Na*Nb*Nc)", &q.k_points_text},
      {"Wavelength (CW) / dtt1 (TOF)", &q.wavelength_text}};
  // 400 x 183 units: seven rows of a caption and its box (200 wide, the
  // wavelength's 40) at the right, then the output choice, the check box
  // and the buttons beside it.
  for (int i = 0; i < 7; ++i) {
    // Rows are 14 apart, so the seventh starts at 92 and ends at 104, just above the output choice
    // at 108.
    b.at(10, 8 + 14 * i);
    b.text(rows[i].first);
    b.at(190, 8 + 14 * i);
    gui::Control& e = b.add(101 + i, gui::ControlKind::EditField, i == 6 ? 40 : 200, 12);
    e.value = right_trimmed(*rows[i].second);
    e.font_size = placed_points;
  }
  b.at(10, 108);
  // radio measures this group itself: three items without a caption take 60 units, down to 168 in
  // a dialog 183 high. An output level outside 1 to 3 opens on the first item.
  b.radio(108, "", {"Short output", "Long output", "No ouput of intermediate calculations"},
          q.output_level >= 1 && q.output_level <= 3 ? q.output_level : 1);
  b.at(240, 112);
  b.check(109, "Search of special k-vectors", q.search_special_k ? 1 : 0);
  b.d.default_button = 1, b.d.cancel_button = 2;
  b.at(240, 150);
  b.add(1, gui::ControlKind::PushButton, 45, 15).text = "OK";
  b.at(300, 150);
  b.add(2, gui::ControlKind::PushButton, 45, 15).text = "Cancel";
  b.d.width = 400, b.d.height = 183;
  return b.d;
}

bool dialog_box_propscan(propscan_module& q) {
  const bool ok = shown_and_accepted(propscan_dialog_record(q));
  if (ok) {
    std::string* texts[] = {&q.propscan_title, &q.lattice,       &q.cell,           &q.tolerance_text,
                            &q.k_range_text,   &q.k_points_text, &q.wavelength_text};
    // The tolerance, range and other values are kept as typed, without trailing blanks; no number
    // is checked here.
    for (int i = 0; i < 7; ++i) *texts[i] = right_trimmed(field(101 + i));
    q.propscan_title = q.propscan_title.substr(0, 128);
    q.output_level = std::max(1, option(108));
    q.search_special_k = checked(109) != 0;
  }
  gui::dialog_unload(propscan_dialog_id);
  return ok;
}

// ---- the system applications ------------------------------------------------

gui::DialogRecord applications_dialog_record(const Application_Rows& fields) {
  static const char* const labels[] = {"Editor:",     "Browser:",    "PostScript viewer:", "PDF reader:",
                                       "BMP viewer:", "HGL reader:", "CIF reader:"};
  // Rows 20 units apart from 10: the text at 10 (up to its field), the
  // field at 75, 200 wide, Browse at 290; OK and Cancel at (60, 170) and
  // (160, 170) of a dialog 350 wide.
  Dialog_Builder b(applications_dialog_id, "Define system applications:");
  // Row k owns three numbers: text 3k - 2, field 3k - 1 and button 3k, each added to 100. Row 1
  // has 101 to 103 and row 7 has 119 to 121. browse_exe finds its row and field from this pattern.
  for (int k = 1; k <= 7; ++k) {
    const int y = 10 + 20 * (k - 1);
    b.at(10, y);
    b.add(100 + 3 * k - 2, gui::ControlKind::Label, 63, 13).text = labels[k - 1];
    b.at(75, y);
    b.add(100 + 3 * k - 1, gui::ControlKind::EditField, 200, 13).value = trim(fields[static_cast<size_t>(k - 1)]);
    b.at(290, y);
    b.add(100 + 3 * k, gui::ControlKind::PushButton, 45, 14).text = "Browse";
  }
  placed_ok_cancel(b, 60, 160, 170, 45, 15);
  b.d.width = 350, b.d.height = b.bottom + 10;
  return b.d;
}

void browse_exe(int item, const std::function<std::string(int row)>& browse_start) {
  static const char* const titles[] = {"Select editor",     "Select Internet browse", "Select PostScript viewer",
                                       "Select PDF reader", "Select BMP viewer",      "Select HGL viewer",
                                       "Select CIF viewer"};
  // Turns a button number back into its row: 103 gives 1 and 121 gives 7. Numbers that are no
  // multiple of three above 100, or whose row is outside 1 to 7, are ignored.
  const int k = (item - 100) / 3;
  if ((item - 100) % 3 != 0 || k < 1 || k > 7) return;
  gui::FileRequest r;
  r.title = titles[k - 1];
  r.filter = "executable file|*";
  r.flags = gui::file_must_exist;
  // Calling an empty std::function throws, so without a callback the search starts from an empty
  // name.
  r.start_name = browse_start ? browse_start(k) : std::string();
  std::string chosen;
  // The field just left of the button has the number before it. The choice goes to the screen
  // only; the caller's rows change when the dialog is accepted.
  if (gui::select_file(r, chosen)) gui::dialog_put_string(item - 1, trim(chosen));
}

bool browse_dialog_box(Application_Rows& fields, const std::function<std::string(int row)>& browse_start) {
  if (!gui::dialog_load(applications_dialog_record(fields))) return false;
  int button = 0;
  for (;;) {
    // The dialog is shown again after each Browse without being reloaded, since loading the record
    // anew would put back the values it was built with.
    button = gui::dialog_show();
    if (button == 1 || button == 2 || button == 0) break;
    browse_exe(button, browse_start);
  }
  // A cancel, or a result of 0, skips this and leaves all seven rows untouched, including any file
  // picked with Browse.
  if (button == 1)
    for (int k = 1; k <= 7; ++k) fields[static_cast<size_t>(k - 1)] = trim(field(100 + 3 * k - 1));
  gui::dialog_unload(applications_dialog_id);
  return button == 1;
}

// ---- the sequential series ---------------------------------------------------

gui::DialogRecord pvseq_dialog_record(const Seq_Run_Args& a) {
  Dialog_Builder b(pvseq_dialog_id, "Sequential mode of Pravelin:");
  // Rows 15 units apart from 10; texts at 10, fields at 160.
  int row = 0;
  // Worked out afresh from row at each call, so raising row moves everything placed afterwards.
  auto y = [&row] { return 10 + 15 * row; };
  auto label = [&](int id, const std::string& caption, int width = 148) {
    b.at(10, y());
    b.add(id, gui::ControlKind::Label, width, 12).text = caption;
  };
  auto text_field = [&](int id, const std::string& value) {
    b.at(160, y());
    b.add(id, gui::ControlKind::EditField, 80, 12).value = value;
  };
  auto numor = [&](int id, int value) {
    b.at(160, y());
    gui::Control& c = b.add(id, gui::ControlKind::IntegerField, 80, 12);
    c.minimum = 1, c.maximum = 9999;
    // Keeps the opening value inside the field's own limits: 12000 shows as 9999 and a negative
    // number as 1.
    c.value = std::to_string(std::clamp(value, 1, 9999));
  };
  auto check = [&](int id, const std::string& caption, bool on) {
    b.at(10, y());
    gui::Control& c = b.add(id, gui::ControlKind::CheckBox, std::min(300, text_width(caption) + 16), 12);
    c.text = caption;
    c.state = on ? 1 : 0;
  };
  label(101, "Enter PCR file:");
  text_field(102, trim(a.pcr_file));
  ++row;
  label(103, "Enter data file code [.extension]:");
  // Opens empty every time; the code passed in is not shown.
  text_field(104, "");
  ++row;
  label(105, "      (or \"multi_pattern\")");
  ++row;
  label(106, "Enter first numor  :");
  numor(107, a.first == 0 ? 1 : a.first);
  ++row;
  label(108, "Enter last numor   :");
  numor(109, a.last == 0 ? 2 : a.last);
  const char* const saves[] = {"Save .PRF files", "Save .HKL files", "Save .MIC/SIZ/STR files", "Save .DIS files",
                               "Generate .CALC files"};
  for (int k = 0; k < 5; ++k) {
    // The five boxes open unticked whatever the arguments say. Their numbers 110 to 114 follow the
    // order of flags in get_pvseq_arguments.
    ++row;
    check(110 + k, saves[k], false);
  }
  ++row;
  b.at(10, y());
  // The four buttons a row each.
  gui::Control& plot = b.add(115, gui::ControlKind::RadioGroup, 300, 15 * 4 - 2);
  plot.items = {"Plot sequential Pravelin results", "Plot interatomic distances", "Plot HKL features",
                "Plot microstructural feastures"};
  plot.option = a.plot >= 1 && a.plot <= 4 ? a.plot : 1;
  // The group fills four rows (58 units of 60), so the row count has to skip them.
  row += 4;
  check(119, "Run Pravelin", a.run);
  ++row;
  check(120, "Create script .sh file for sequential mode (for wpv2k)", a.script);
  ++row;
  // The longest text, in the smaller points to hold before its field.
  label(121, "Variable external parameter (Temperature. ...):");
  // Adjusts the label just added; it must follow label directly, because back() would otherwise be
  // another control. The label ends at 158, two units before its field.
  b.d.controls.back().font_size = placed_points;
  text_field(122, trim(a.x_legend));
  ++row;
  label(123, "Temperatures file:");
  text_field(124, trim(a.temperatures_file));
  b.at(260, y());
  b.add(125, gui::ControlKind::PushButton, 40, 12).text = "Browse";
  ++row;
  b.d.default_button = 1, b.d.cancel_button = 2;
  b.at(15, y());
  b.add(1, gui::ControlKind::PushButton, 45, 15).text = "OK";
  b.at(75, y());
  b.add(2, gui::ControlKind::PushButton, 45, 15).text = "Cancel";
  b.d.width = 320;
  b.d.height = b.bottom + 10;
  return b.d;
}

Seq_Run_Args get_pvseq_arguments(const Seq_Run_Args& shown, const std::string& folder, const Report_Sinks& out) {
  // Starts from the values shown, so after a cancel or a failed load the result carries them
  // unchanged with ok false.
  Seq_Run_Args a = shown;
  a.ok = false;
  if (!gui::dialog_load(pvseq_dialog_record(shown))) return a;
  for (;;) {
    const int button = gui::dialog_show();
    // The picked file goes straight into field 124, and the dialog is shown again with it.
    if (button == 125) {
      select_file_module::select_file(124, folder);
      continue;
    }
    if (button != 1) break;
    int first = 0, last = 0;
    // A numor that cannot be read brings up the message and then the dialog again. Nothing has
    // been stored in the result yet, so a cancel afterwards still returns the values first shown.
    if (!gui::dialog_get_integer(107, first) || !gui::dialog_get_integer(109, last)) {
      results_detail::box(out, "Curvidex message: ", "! Please enter numors from 1 to 9999 !");
      continue;
    }
    a.ok = true;
    a.pcr_file = trim(field(102));
    a.data_code = trim(field(104));
    a.first = first, a.last = last;
    bool* flags[] = {&a.save_prf, &a.save_hkl, &a.save_mic, &a.save_dis, &a.calc_files};
    for (int k = 0; k < 5; ++k) *flags[k] = checked(110 + k) != 0;
    const int o = option(115);
    // No choice falls back to 1, the same item the record opens with.
    a.plot = o >= 1 && o <= 4 ? o : 1;
    a.run = checked(119) != 0;
    a.script = checked(120) != 0;
    a.x_legend = trim(field(122));
    a.temperatures_file = trim(field(124));
    break;
  }
  gui::dialog_unload(pvseq_dialog_id);
  return a;
}

namespace select_file_module {

// Returns 1 whether or not a file was picked, so the result says nothing about the outcome; the
// field itself shows it.
int select_file(int field_id, const std::string& folder) {
  namespace fs = std::filesystem;
  const std::string current = trim(field(field_id));
  gui::FileRequest r;
  r.title = "Select temperature file";
  r.filter = "temperatures file|*";
  r.flags = gui::file_must_exist;
  // A relative name in the field is taken from folder, the counterpart of the shortening below:
  // "temps.txt" with folder "/data/run" starts the search at "/data/run/temps.txt".
  r.start_name = !current.empty() && fs::path(current).is_relative() && !folder.empty()
                     ? (fs::path(folder) / current).string()
                     : current;
  std::string chosen;
  // A cancelled choice or a blank name leaves the field as it was.
  if (!gui::select_file(r, chosen) || trim(chosen).empty()) return 1;
  chosen = trim(chosen);
  // Forward slashes are understood as separators on every platform, whereas a backslash splits a
  // path on Windows alone.
  std::replace(chosen.begin(), chosen.end(), '\\', '/');
  const fs::path path(chosen);
  // With an error code, fs::equivalent reports a missing folder here instead of throwing; such a
  // case counts as a different folder.
  std::error_code ec;
  // Compares the directories themselves rather than their spelling, so a link or a path with ".."
  // leading to the same folder matches too.
  const bool here =
      !folder.empty() && path.has_parent_path() && fs::equivalent(path.parent_path(), fs::path(folder), ec) && !ec;
  // A file in folder is written by its bare name, any other with its full path: for "/data/run",
  // "/data/run/temps.txt" becomes "temps.txt" while "/data/old/temps.txt" stays whole.
  gui::dialog_put_string(field_id, here || !path.has_parent_path() ? path.filename().string() : chosen);
  return 1;
}

}  // namespace select_file_module

}  // namespace curvidex_classic
