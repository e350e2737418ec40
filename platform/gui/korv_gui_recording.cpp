/*
 * Runs a GUI program without a screen: a text script plays the user, and what the program does to
 * its windows goes into a text log. recording_backend loads the script into one static Recorder
 * and returns a Backend whose callbacks append to that log. When the program waits for input, pump
 * takes script lines in order and passes them through feed to feed_line, which posts messages or
 * acts on the shown dialog. Drawing is logged in device pixels and also rastered into images kept
 * per window and bitmap, so read_image can hand pixels back. Unexpected refusals collect in a list
 * outside the Recorder, so starting a new session, which wipes the Recorder, does not lose them.
 */
#include "korv_gui_recording.h"
#include "korv_gui_hardcopy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include <sys/stat.h>
#include <vector>

#include "korv_gui_controls.h"
#include "korv_gui_core.h"
#include "korv_gui_dialog.h"
#include "korv_gui_dialog_internal.h"
#include "korv_gui_hardcopy_dialog.h"
#include "korv_gui_icons.h"
#include "korv_gui_raster_internal.h"
#include "korv_gui_resource.h"
#include "korv_io_replace.h"
#include "korv_gui_services.h"
#include "korv_gui_toolbar.h"
#include "korv_gui_viewer.h"

namespace korv::gui {

namespace {

// Everything that belongs to one session. recording_backend assigns a fresh one in place, so a
// field added here starts each session at its default without further code.
struct Recorder {
  // Raw script lines, blank and comment lines included, so that index n is always script line n +
  // 1 in the messages.
  std::vector<std::string> lines;
  std::string script_folder;  // where a name a file line gives is looked for second
  // Index of the line pump feeds next. It is advanced before the line is fed, so a pump started
  // while that line is being handled goes on with the following line and does not repeat it.
  size_t next = 0;
  std::string log;
  // Size reported to the program when the script has no usable "screen W H" line.
  ScreenSize screen{1280, 1024};
  // Set once "script end" has been logged, so that further calls of pump do not log it again.
  bool ended = false;
  std::map<int, Image> bitmaps;  // pixels of the bitmaps
  std::map<int, Image> windows;  // and of the windows and panes drawn into
  int buttons = 0;               // mouse buttons held (down without up yet)
  // Text the program last put on the clipboard. It is kept here and the desktop's own clipboard is
  // not touched, so a run does not depend on what was copied elsewhere.
  std::string clipboard;
  // Zero means that none is waiting, which works because script lines are numbered from 1.
  size_t expect_refusal = 0;     // line number of an "expect-refused" not yet met
};

// The backend callbacks capture nothing and reach their state through this one object, so there
// can be one session at a time. The object is reused, not replaced, so a reference to it stays
// valid across sessions.
Recorder& rec() {
  static Recorder r;
  return r;
}

// Appends one entry and its line end to the log in memory; nothing reaches a file before
// write_recording_log. Text from the program goes through quoted first, because a raw line break
// in it would look like a second entry.
void out(const std::string& line) {
  rec().log += line;
  rec().log += '\n';
}

// Script lines that went against the script (take_recording_refusals):
// kept across sessions until taken.
std::vector<std::string>& surprises() {
  // A function-level static apart from Recorder: were it a field there, the reset in
  // recording_backend would drop refusals nobody has read yet.
  static std::vector<std::string> v;
  return v;
}

// A script line the screen would not take: logged with why, and a surprise
// unless an "expect-refused" line announced it.
void refuse(const std::string& line, size_t line_no, const std::string& why) {
  // The mark is read before it is cleared. Clearing it is also how feed learns that the refusal
  // came: if the mark is still set after the line, feed reports that the line was taken.
  const bool expected = rec().expect_refusal != 0;
  rec().expect_refusal = 0;
  out("<< " + line + " (refused: " + why + ")" + (expected ? " expected" : ""));
  if (!expected)
    surprises().push_back("script line " + std::to_string(line_no) + ": " + quoted(line) + " refused: " + why);
}

// Carriage return counts as a blank, so a script with CRLF line ends reads like one with plain
// line ends. Text of blanks alone gives an empty string.
std::string trim(std::string_view s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return std::string(s.substr(a, b - a + 1));
}

// Splits at white space and knows nothing of quotes: set 5 "a b" gives the four words set, 5, "a
// and b". Verbs that take free text therefore go back to the original line for it.
std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> w;
  std::string t;
  while (in >> t) w.push_back(t);
  return w;
}

// Accepts a string only if all of it is a number: "12" passes, while "12x" stops at position 2 of
// 3 and fails. Words and numbers too large for int make stoi throw, which also gives false. After
// a failure like "12x" v has already been written, so callers must not count on its old value.
bool to_int(const std::string& s, int& v) {
  if (s.empty()) return false;
  size_t pos = 0;
  try {
    v = std::stoi(s, &pos);
  } catch (...) {
    return false;
  }
  return pos == s.size();
}

// The words of this and the similar name tables below are part of the log format, so changing one
// changes every log that holds it. The switches name each enumerator and have no default, which
// lets a compiler warn when an enumerator is added; "?" is left for a value outside the enum.
const char* box_buttons(BoxButtons b) {
  switch (b) {
    case BoxButtons::Ok: return "ok";
    case BoxButtons::YesNo: return "yes-no";
    case BoxButtons::OkCancel: return "ok-cancel";
    case BoxButtons::YesNoCancel: return "yes-no-cancel";
  }
  return "?";
}

const char* box_icon(BoxIcon i) {
  switch (i) {
    case BoxIcon::None: return "none";
    case BoxIcon::Stop: return "stop";
    case BoxIcon::Question: return "question";
    case BoxIcon::Exclamation: return "exclamation";
    case BoxIcon::Information: return "information";
  }
  return "?";
}

const char* kind_name(WindowKind k) {
  switch (k) {
    case WindowKind::Main: return "main";
    case WindowKind::Child: return "child";
    case WindowKind::Pane: return "pane";
    case WindowKind::MessageBox: return "box";
    case WindowKind::FileDialog: return "file-dialog";
    case WindowKind::Dialog: return "dialog";
    case WindowKind::Choice: return "choice";
    case WindowKind::PrintDialog: return "print-dialog";
  }
  return "?";
}

// Joins the names of the set bits with commas in the fixed order of the tests, so equal flags
// always log equally. For example file_save with file_must_exist gives "save,must-exist". Bits
// without a test here leave no trace, and a value with none of the known bits gives "none".
std::string flag_names(int flags) {
  std::string s;
  auto add = [&s](const char* n) {
    if (!s.empty()) s += ',';
    s += n;
  };
  if (flags & file_save) add("save");
  if (flags & file_prompt) add("prompt");
  if (flags & file_change_dir) add("change-dir");
  if (flags & file_append_ext) add("append-ext");
  if (flags & file_must_exist) add("must-exist");
  if (flags & file_multiple) add("multiple");
  if (s.empty()) s = "none";
  return s;
}

// Logs one line per item and calls itself for the items below with depth + 1, which adds two
// blanks of indent. An item without children ends the recursion, because its empty list logs
// nothing.
void dump_menu(const std::vector<MenuItem>& items, int depth) {
  std::string indent(static_cast<size_t>(2 * depth), ' ');
  for (const MenuItem& it : items) {
    std::string line = indent;
    // Having children makes an item a popup, even when it also carries a command number. An item
    // with neither number nor visible text is a separator; number 0 with a text still logs as
    // "item 0".
    if (!it.items.empty()) {
      line += "popup " + quoted(it.text);
      if (it.command != 0) line += " " + std::to_string(it.command);
    } else if (it.command == 0 && trim(it.text).empty()) {
      line += "separator";
    } else {
      line += "item " + std::to_string(it.command) + " " + quoted(it.text);
    }
    if (!it.enabled) line += " disabled";
    if (it.checkable) line += " checkable";
    if (it.checked) line += " checked";
    out(line);
    dump_menu(it.items, depth + 1);
  }
}

// Position and size in the one form shared by the open and geometry lines, for example "at 10,20
// size 640x480".
std::string where(const WindowRecord& w) {
  return "at " + std::to_string(w.x) + "," + std::to_string(w.y) + " size " + std::to_string(w.width) + "x" +
         std::to_string(w.height);
}

const char* control_kind(ControlKind k) {
  switch (k) {
    case ControlKind::Label: return "label";
    case ControlKind::GroupBox: return "group";
    case ControlKind::EditField: return "edit";
    case ControlKind::IntegerField: return "integer";
    case ControlKind::CheckBox: return "check-box";
    case ControlKind::PushButton: return "button";
    case ControlKind::RealField: return "real";
    case ControlKind::RadioGroup: return "radio";
    case ControlKind::ComboBox: return "combo";
    case ControlKind::ListBox: return "list";
    case ControlKind::TextBox: return "text";
    case ControlKind::Picture: return "picture";
    case ControlKind::PictureButton: return "picture-button";
    case ControlKind::Trackbar: return "trackbar";
    case ControlKind::ProgressBar: return "progress";
    case ControlKind::TreeView: return "tree";
    case ControlKind::Grid: return "grid";
    case ControlKind::Tab: return "tab";
  }
  return "?";
}

const char* mode_name(ShowMode m) {
  switch (m) {
    case ShowMode::Modal: return "modal";
    case ShowMode::SemiModeless: return "semi-modeless";
    case ShowMode::Modeless: return "modeless";
    case ShowMode::ClientArea: return "client-area";
    case ShowMode::Pane: return "pane";
  }
  return "?";
}

// Tells which kinds get an "id=value" entry when a dialog closes. Grids are left out because
// close_values logs their contents row by row, and labels, buttons and pictures hold nothing a
// user enters.
bool has_value(ControlKind k) {
  switch (k) {
    case ControlKind::EditField:
    case ControlKind::IntegerField:
    case ControlKind::RealField:
    case ControlKind::TextBox:
    case ControlKind::CheckBox:
    case ControlKind::RadioGroup:
    case ControlKind::ComboBox:
    case ControlKind::ListBox:
    case ControlKind::Trackbar:
    case ControlKind::ProgressBar:
    case ControlKind::TreeView:
    case ControlKind::Tab: return true;
    default: return false;
  }
}

// A control's value as the log shows it.
std::string control_value(const Control& c) {
  // Text kinds are quoted, since the user may have typed blanks or line breaks; the others log the
  // number of their state, option or page. Kinds without a value fall back to their caption text.
  switch (c.kind) {
    case ControlKind::EditField:
    case ControlKind::IntegerField:
    case ControlKind::RealField:
    case ControlKind::TextBox: return quoted(c.value);
    case ControlKind::CheckBox: return std::to_string(c.state);
    case ControlKind::RadioGroup:
    case ControlKind::ComboBox:
    case ControlKind::ListBox:
    case ControlKind::Trackbar:
    case ControlKind::ProgressBar:
    case ControlKind::TreeView: return std::to_string(c.option);
    case ControlKind::Tab: return std::to_string(c.page);
    default: return quoted(c.text);
  }
}

// Each word begins with a blank so the result can be appended to a line as it is. An empty result
// means nothing differs from the defaults, and on_dialog_change relies on that to write " enabled"
// instead.
std::string state_words(const Control& c) {
  std::string s;
  if (!c.enabled) s += " disabled";
  if (c.read_only) s += " read-only";
  if (c.hidden) s += " hidden";
  // A negative colour counts as unset. When one of the two is set both are written, so the
  // position tells them apart: " colours=255,-1" has a text colour and no background.
  if (c.text_colour >= 0 || c.back_colour >= 0)
    s += " colours=" + std::to_string(c.text_colour) + "," + std::to_string(c.back_colour);
  return s;
}

// The enabled list may be shorter than the items, and an item beyond its end counts as enabled.
// Items A and B with the flags true, false give "A"|"B"(disabled).
std::string items_text(const std::vector<std::string>& items, const std::vector<bool>& enabled = {}) {
  std::string s;
  for (size_t i = 0; i < items.size(); ++i)
    s += (i ? "|" : "") + quoted(items[i]) + (i < enabled.size() && !enabled[i] ? "(disabled)" : "");
  return s;
}

// A ranged integer or real column's range, as the dump writes it: "[0..16]".
std::string column_range(const GridColumn& col) {
  if (!col.ranged) return {};
  if (col.kind == ControlKind::IntegerField)
    return "[" + std::to_string(col.minimum) + ".." + std::to_string(col.maximum) + "]";
  // A bound that format_real cannot write is taken as open on that side, so a column with a lower
  // bound alone logs like "[0..inf]".
  std::string lo, hi;
  if (!detail::format_real(col.real_minimum, {}, lo)) lo = "-inf";
  if (!detail::format_real(col.real_maximum, {}, hi)) hi = "inf";
  return "[" + lo + ".." + hi + "]";
}

// Rows and columns count from 1 here and in g.cell, which takes the column first; row_labels
// counts from 0, hence r - 1. The cell pointer is used without a test, so r must lie within
// 1..rows.
std::string grid_row_text(const GridRecord& g, int r) {
  std::string s = "row " + std::to_string(r) + " " + quoted(g.row_labels[static_cast<size_t>(r - 1)]);
  for (int c = 1; c <= static_cast<int>(g.columns.size()); ++c) s += " " + quoted(g.cell(c, r)->text);
  return s;
}

// Declared ahead because dump_controls needs it for grid columns and it is defined further down.
const char* kind_of_column(ControlKind k);

// Writes one line per control: kind, number and text first, then details that are mostly left out
// while they have their default. Tree nodes, grid rows and tab pages follow on indented lines of
// their own. The order of the pieces is the log format, so a new detail placed in the middle
// changes existing logs.
void dump_controls(const DialogRecord& d, const std::string& indent, int depth) {
  for (const Control& c : d.controls) {
    std::string line = indent + std::string(control_kind(c.kind)) + " " + std::to_string(c.id);
    if (c.group) line += " in " + std::to_string(c.group);
    line += " " + quoted(c.text);
    // These three kinds get their value here so that it stands before the length or range that
    // follows; the other kinds with a value add it in the switch below.
    if (c.kind == ControlKind::EditField || c.kind == ControlKind::IntegerField || c.kind == ControlKind::CheckBox)
      line += " = " + control_value(c);
    if (c.kind == ControlKind::EditField && c.max_length > 0) line += " length " + std::to_string(c.max_length);
    // The full span of int means that no range was set, so only a narrower one is worth logging.
    if (c.kind == ControlKind::IntegerField && (c.minimum != std::numeric_limits<int>::min() ||
                                                c.maximum != std::numeric_limits<int>::max()))
      line += " range " + std::to_string(c.minimum) + ".." + std::to_string(c.maximum);
    if (c.no_spin) line += " no-spin";
    switch (c.kind) {
      case ControlKind::RealField:
        line += " = " + control_value(c);
        if (!c.format.empty()) line += " format " + c.format;
        // One finite bound is enough to show the range, and %g writes the open side as inf: a
        // field from 0 upwards logs " range 0..inf".
        if (std::isfinite(c.real_minimum) || std::isfinite(c.real_maximum)) {
          char buf[64];
          std::snprintf(buf, sizeof buf, " range %g..%g", c.real_minimum, c.real_maximum);
          line += buf;
        }
        break;
      case ControlKind::TextBox: line += " = " + control_value(c); break;
      case ControlKind::RadioGroup:
      case ControlKind::ComboBox:
      case ControlKind::ListBox:
        // Headings come after the items, sorted by position because the outer loop runs over the
        // positions and not over the headings. A heading set beyond the list is pulled back to one
        // past the last item: with 3 items, a heading before item 9 logs as heading 4.
        line += " items " + items_text(c.items, c.item_enabled) + " = " + control_value(c);
        if (!c.item_images.empty()) {
          // Each picture with the size it is shown at (0x0: none).
          line += " images";
          for (const std::string& im : c.item_images) {
            int w = 0, h = 0;
            picture_size(im, w, h);
            line += " " + quoted(im) + " " + std::to_string(w) + "x" + std::to_string(h);
          }
        }
        // As the screen holds them: by position, one past the last after all.
        for (int at = 1; at <= static_cast<int>(c.items.size()) + 1; ++at)
          for (const ItemHeading& h : c.headings)
            if (std::min(h.before, static_cast<int>(c.items.size()) + 1) == at)
              line += " heading " + std::to_string(at) + " " + quoted(h.text);
        break;
      case ControlKind::Trackbar:
      case ControlKind::ProgressBar:
        line += " = " + control_value(c) + " range " + std::to_string(c.minimum) + ".." + std::to_string(c.maximum);
        break;
      case ControlKind::Picture:
      case ControlKind::PictureButton: line += " image " + quoted(c.image); break;
      case ControlKind::TreeView: line += " nodes " + std::to_string(c.tree.size()) + " = " + control_value(c); break;
      case ControlKind::Grid: {
        line += " columns";
        // Each column gives its title, kind and format, then the length in brackets if limited,
        // then its range. A text column of at most 20 characters logs as "Name":text(20).
        for (const GridColumn& col : c.grid.columns)
          line += " " + quoted(col.title) + ":" + kind_of_column(col.kind) + col.format +
                  (col.max_length > 0 ? "(" + std::to_string(col.max_length) + ")" : std::string()) +
                  column_range(col);
        line += " rows " + std::to_string(c.grid.rows);
        if (!c.grid.row_labels_shown) line += " no-row-labels";
        break;
      }
      case ControlKind::Tab: {
        line += " pages";
        for (size_t i = 0; i < c.pages.size(); ++i) {
          line += " " + std::to_string(c.pages[i]);
          // page_enabled may be shorter than pages; a page it does not reach counts as enabled, as
          // on_dialog_change also has it.
          if (i < c.page_enabled.size() && !c.page_enabled[i]) line += "(disabled)";
        }
        line += " = " + control_value(c);
        break;
      }
      default: break;
    }
    // A control without a width has no placement to report, so position and size are left out
    // together.
    if (c.width > 0)
      line += " at " + std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.width) + "x" +
              std::to_string(c.height);
    if (c.fill) line += " fill";
    if (!c.font.empty()) line += " font " + quoted(c.font) + " " + std::to_string(c.font_size);
    if (c.bold) line += " bold";
    if (c.across) line += " across";
    if (!c.tooltip.empty()) line += " tooltip " + quoted(c.tooltip);
    if (c.caption_of != 0) line += " under " + std::to_string(c.caption_of);
    line += state_words(c);
    out(line);
    if (c.kind == ControlKind::TreeView)
      for (const TreeNode& n : c.tree)
        out(indent + "  node " + std::to_string(n.id) + " in " + std::to_string(n.parent) + " " + quoted(n.text) +
            (n.expanded ? "" : " collapsed"));
    if (c.kind == ControlKind::Grid)
      for (int r = 1; r <= c.grid.rows; ++r) out(indent + "  " + grid_row_text(c.grid, r));
    // Pages are dialogs of their own, looked up by number and dumped with the same code. The depth
    // test lets tabs at depths 0 to 3 open their pages and then stops, so a page that leads back
    // to itself through its tabs cannot recurse without end.
    if (c.kind == ControlKind::Tab && depth < 4)
      for (int p : c.pages)
        if (const DialogRecord* pd = find_dialog(p)) {
          out(indent + "  page " + std::to_string(p) + " " + quoted(pd->caption));
          dump_controls(*pd, indent + "    ", depth + 1);
        }
  }
}

// Names the columns of a grid; every kind without a name of its own is logged as "text", including
// plain edit columns.
const char* kind_of_column(ControlKind k) {
  switch (k) {
    case ControlKind::IntegerField: return "integer";
    case ControlKind::RealField: return "real";
    case ControlKind::CheckBox: return "check";
    case ControlKind::ComboBox: return "combo";
    default: return "text";
  }
}

// " at X,Y" for a dialog or box the program placed on the screen, else "".
std::string placed_at(const WindowRecord& w) {
  // A negative coordinate means the program left the placing to the screen, so there is no
  // position to log.
  if (w.x < 0 || w.y < 0) return {};
  // A dialog in the client area or in a pane lies inside another window, so its coordinates are
  // not logged as a place on the screen.
  if (w.kind == WindowKind::Dialog && (w.dialog.mode == ShowMode::ClientArea || w.dialog.mode == ShowMode::Pane)) return {};
  return " at " + std::to_string(w.x) + "," + std::to_string(w.y);
}

// The head line leaves out what is usual: the mode when modal, the size when the dialog asks for
// none. The controls follow indented by two blanks, starting at depth 0 for the nesting limit in
// dump_controls.
void dump_dialog(const WindowRecord& w) {
  const DialogRecord& d = w.dialog;
  std::string head = "dialog " + std::to_string(w.id) + " id=" + std::to_string(d.id) + " caption=" +
                     quoted(d.caption) + " default=" + std::to_string(d.default_button) +
                     " cancel=" + std::to_string(d.cancel_button);
  if (d.mode != ShowMode::Modal) head += std::string(" mode=") + mode_name(d.mode);
  if (d.fit && d.mode == ShowMode::Pane) head += " fit";
  // The dialog's own width tells whether a size was asked for, while the numbers logged are those
  // of the window record.
  if (d.width > 0) head += " size " + std::to_string(w.width) + "x" + std::to_string(w.height);
  out(head + placed_at(w));
  dump_controls(d, "  ", 0);
}

// The values a program could read last, of a dialog and its tab pages.
void close_values(const DialogRecord& d, std::string& line, std::vector<std::string>& rows, int depth) {
  // Values of the dialog and of its tab pages all go onto the one line the caller is building.
  // Grid rows need lines of their own, and the close line is not logged yet at this point, so they
  // are collected in rows for on_close to write afterwards. The depth limit is the one
  // dump_controls uses.
  for (const Control& c : d.controls) {
    if (has_value(c.kind)) line += " " + std::to_string(c.id) + "=" + control_value(c);
    if (c.kind == ControlKind::Grid)
      for (int r = 1; r <= c.grid.rows; ++r) rows.push_back("  grid " + std::to_string(c.id) + " " + grid_row_text(c.grid, r));
    if (c.kind == ControlKind::Tab && depth < 4)
      for (int p : c.pages)
        if (const DialogRecord* pd = find_dialog(p)) close_values(*pd, line, rows, depth + 1);
  }
}

// Logs a new window in a form that depends on its kind, with enough detail to compare what the
// program asked for. No answer is given here; a box or dialog stays open until the script sends
// something to it.
void on_open(const WindowRecord& w) {
  switch (w.kind) {
    case WindowKind::Dialog: dump_dialog(w); break;
    case WindowKind::Main:
    case WindowKind::Child:
      out(std::string("open ") + kind_name(w.kind) + " " + std::to_string(w.id) + " " + quoted(w.title) + " " +
          where(w) + ((w.flags & window_on_top) ? " on-top" : "") + ((w.flags & window_bars_only) ? " bars-only" : ""));
      break;
    case WindowKind::Choice:
      // One window kind serves both choices and choice.font tells them apart. The colour is one
      // number, logged byte by byte from the lowest: 33023 is 255 + 128 * 256 and logs as
      // 255,128,0.
      if (w.choice.font)
        out("font-dialog " + std::to_string(w.id) + " face=" + quoted(w.choice.initial.face) +
            " points=" + std::to_string(w.choice.initial.points) + " style=" + std::to_string(w.choice.initial.style) +
            " title=" + quoted(w.title));
      else
        out("colour-dialog " + std::to_string(w.id) + " initial=" + std::to_string(w.choice.colour & 0xFF) + "," +
            std::to_string((w.choice.colour >> 8) & 0xFF) + "," + std::to_string((w.choice.colour >> 16) & 0xFF) +
            " title=" + quoted(w.title));
      break;
    case WindowKind::Pane:
      break;  // logged with the split
    case WindowKind::MessageBox:
      out("box " + std::to_string(w.id) + " " + box_icon(w.box.icon) + " " + box_buttons(w.box.buttons) +
          " default=" + std::to_string(w.box.default_button) + " title=" + quoted(w.box.title) +
          " text=" + quoted(w.box.text) + placed_at(w));
      break;
    case WindowKind::PrintDialog:
      out("print-dialog " + std::to_string(w.id) + " title=" + quoted(w.title) + (w.print.start_portrait ? " portrait" : ""));
      break;
    case WindowKind::FileDialog:
      // A directory choice comes as a file dialog too, but has no filter or flags to log, so it
      // gets its own shorter line.
      if (w.file.directory)
        out("directory-dialog " + std::to_string(w.id) + " title=" + quoted(w.file.title) +
            " start=" + quoted(w.file.start_name));
      else
        out("file-dialog " + std::to_string(w.id) + ((w.file.flags & file_save) ? " save" : " open") +
            " title=" + quoted(w.file.title) + " filter=" + quoted(w.file.filter) +
            " index=" + std::to_string(w.file.filter_index) + " flags=" + flag_names(w.file.flags) +
            " start=" + quoted(w.file.start_name));
      break;
  }
}

void on_close(const WindowRecord& w) {
  // The pixels go first and for every kind: a pane can be drawn into although it logs no close
  // line, and returning before this would keep its image. A window that later gets the same number
  // then starts from a white image.
  rec().windows.erase(w.id);
  if (w.kind == WindowKind::Pane) return;
  std::string line = std::string("close ") + kind_name(w.kind) + " " + std::to_string(w.id);
  // Held back so that the grid rows follow the close line they belong to.
  std::vector<std::string> rows;
  if (w.kind == WindowKind::Dialog) {
    line += " values";
    close_values(w.dialog, line, rows, 0);
  }
  out(line);
  for (const std::string& r : rows) out(r);
}

// Logs one change of a window from the record as it now stands. What detail means depends on c: a
// status part or toolbar slot counted from 1, a command number, or a control number. A detail that
// fits nothing in the record logs nothing.
void on_change(const WindowRecord& w, Change c, int detail) {
  std::string id = std::to_string(w.id);
  switch (c) {
    case Change::Title: out("title " + id + " " + quoted(w.title)); break;
    case Change::Geometry: out("geometry " + id + " " + where(w)); break;
    case Change::Status: {
      std::string s = "status " + id + " parts";
      // Part widths come first, then the numbers of the bordered parts counted from 1: borders
      // true, false, true log as " borders 1 3".
      for (int p : w.status.widths) s += " " + std::to_string(p);
      if (!w.status.borders.empty()) {
        s += " borders";
        for (size_t k = 0; k < w.status.borders.size(); ++k)
          if (w.status.borders[k]) s += " " + std::to_string(k + 1);
      }
      out(s);
      break;
    }
    case Change::StatusText:
      if (detail >= 1 && detail <= static_cast<int>(w.status.texts.size()))
        out("status " + id + " part " + std::to_string(detail) + " " +
            quoted(w.status.texts[static_cast<size_t>(detail - 1)]));
      break;
    case Change::Menu:
      out("menu " + id);
      dump_menu(w.menu, 1);
      break;
    case Change::MenuItem: {
      const MenuItem* it = nullptr;
      // Searches the whole menu tree with a list of item lists still to visit, without recursion.
      // The pointers stay good because the menu is not altered meanwhile. The test for detail != 0
      // keeps separators, which have number 0, from matching.
      std::vector<const std::vector<MenuItem>*> stack{&w.menu};
      while (!stack.empty() && !it) {
        const auto* v = stack.back();
        stack.pop_back();
        for (const MenuItem& m : *v) {
          if (m.command == detail && detail != 0) it = &m;
          stack.push_back(&m.items);
        }
      }
      // A number that is not in the menu leaves it null, and then nothing is logged.
      if (it)
        out("menu-item " + id + " " + std::to_string(detail) + " " + quoted(it->text) +
            (it->enabled ? " enabled" : " disabled") + (it->checkable ? " checkable" : "") +
            (it->checked ? " checked" : " unchecked"));
      break;
    }
    case Change::TextView:
      // keep_lines above zero marks a line window, which logs its wrap, kept lines, font face and
      // size. Any other text view logs its point size alone, and only if one is set.
      out("text-view " + id + (w.text.read_only ? " read-only" : " editable") +
          (w.text.command_line ? " command-line" : "") + " font=" + std::to_string(w.text.font) +
          (w.text.keep_lines == 0 && w.text.font_points > 0 ? " points=" + std::to_string(w.text.font_points)
                                                           : std::string()) +
          (w.text.keep_lines > 0 ? " lines wrap=" + std::to_string(w.text.wrap_columns) + " keep=" +
                                       std::to_string(w.text.keep_lines) + " font=" + quoted(w.text.font_face) +
                                       " " + std::to_string(w.text.font_points)
                                 : std::string()));
      break;
    case Change::Split: {
      std::string s = "split " + id + (w.vertical_split ? " vertical" : " horizontal") + " weights";
      for (int p : w.pane_weights) s += " " + std::to_string(p);
      s += " panes";
      for (int p : w.panes) {
        const WindowRecord* pr = find_window(p);
        s += " " + std::to_string(p);
        // The size is added only when the pane has a window record; the pane number is logged in
        // either case, so the count of panes always shows.
        if (pr) s += "(" + std::to_string(pr->width) + "x" + std::to_string(pr->height) + ")";
      }
      out(s);
      break;
    }
    case Change::HelpPage: out("help " + id + " page " + quoted(w.help_page)); break;
    case Change::Toolbar: {
      // Slots count from 1. A slot outside the list has no toolbar to describe and is passed over.
      if (detail < 1 || detail > static_cast<int>(w.toolbars.size())) break;
      const Toolbar& t = w.toolbars[static_cast<size_t>(detail - 1)];
      std::string line = "toolbar @" + id + " slot " + std::to_string(detail);
      // A slot with number 0 and no buttons is an empty one; "none" records that the toolbar was
      // taken away.
      if (t.id == 0 && t.buttons.empty()) {
        out(line + " none");
        break;
      }
      // The size is left out when it is 16. Three entries could log as "[12=open 13:disabled |]":
      // a button with an icon, a disabled one without, and a separator.
      line += " id=" + std::to_string(t.id) + (t.icon_size != 16 ? " size=" + std::to_string(t.icon_size) : "") + " [";
      for (size_t i = 0; i < t.buttons.size(); ++i) {
        const ToolbarButton& b = t.buttons[i];
        line += i ? " " : "";
        if (b.command == 0) {
          line += "|";
          continue;
        }
        line += std::to_string(b.command);
        // Only the icon's name is logged, with the prefix that marks built-in icons cut off; other
        // images add nothing to the line.
        if (is_icon_image(b.image)) line += "=" + b.image.substr(icon_prefix.size());
        line += std::string(b.enabled ? "" : ":disabled") + (b.checked ? ":checked" : "");
      }
      out(line + "]");
      break;
    }
    case Change::ToolbarButton:
      // Stops at the first button with this command, so a command shown on two toolbars still
      // gives one line for one change.
      for (const Toolbar& t : w.toolbars)
        for (const ToolbarButton& b : t.buttons)
          if (b.command == detail && detail != 0) {
            out("toolbar-button @" + id + " " + std::to_string(detail) + (b.enabled ? " enabled" : " disabled") +
                (b.checked ? " checked" : " unchecked"));
            return;
          }
      break;
    case Change::DialogField: {
      // The shown dialog's control, else every page control of that number
      // (pages may use the same numbers).
      auto field_line = [&](const Control& c) {
        out("dialog-field " + id + " " + std::to_string(detail) + " = " + control_value(c) + (c.enabled ? "" : " disabled"));
      };
      bool found = false;
      for (const Control& c : w.dialog.controls)
        if (c.id == detail) field_line(c), found = true;
      // When the shown dialog itself has no such control, its pages are searched level by level.
      // The list grows while it is walked, so it is indexed and not iterated. Entry 0 is the shown
      // dialog, already searched and therefore skipped by i > 0, and the limit of 64 entries ends
      // the search when pages refer to each other.
      std::vector<const DialogRecord*> pages{&w.dialog};
      for (size_t i = 0; !found && i < pages.size() && i < 64; ++i)
        for (const Control& c : pages[i]->controls) {
          if (i > 0 && c.id == detail) field_line(c);
          if (c.kind == ControlKind::Tab)
            for (int p : c.pages)
              if (const DialogRecord* pd = find_dialog(p); pd && p != pages[i]->id) pages.push_back(pd);
        }
      break;
    }
  }
}

// Logs a change to one control of a shown dialog or of a page, as dialog may name either. The new
// value is read from the record, not from ch, so the record must be updated before this is called.
// If the dialog or the control is not found, nothing is logged.
void on_dialog_change(const WindowRecord& w, int dialog, const DialogChange& ch) {
  const DialogRecord* d = find_dialog(dialog);
  const Control* c = nullptr;
  if (d)
    for (const Control& k : d->controls)
      if (k.id == ch.control) c = &k;
  if (!c) return;
  const std::string head = std::to_string(w.id) + " " + std::to_string(ch.control);
  const std::string cell = " " + std::to_string(ch.column) + " " + std::to_string(ch.row);
  using What = DialogChange::What;
  const GridRecord& g = c->grid;
  // Checks column and row together, both counted from 1. The cell cases need it because they use
  // the pointer from g.cell without a test.
  auto in_grid = [&] { return ch.column >= 1 && ch.column <= static_cast<int>(g.columns.size()) && ch.row >= 1 && ch.row <= g.rows; };
  switch (ch.what) {
    // No state words means a control in its plain state, and " enabled" is written so the line
    // does not end after the numbers.
    case What::State: out("dialog-state " + head + state_words(*c) + (state_words(*c).empty() ? " enabled" : "")); break;
    case What::Colours:
      out("dialog-colours " + head + " text=" + std::to_string(c->text_colour) + " back=" + std::to_string(c->back_colour));
      break;
    case What::Items: out("dialog-items " + head + " " + items_text(c->items, c->item_enabled) + " = " + control_value(*c)); break;
    case What::Range:
      // Real and integer fields keep their limits in different members, so the kind decides which
      // pair is logged.
      if (c->kind == ControlKind::RealField) {
        char buf[80];
        std::snprintf(buf, sizeof buf, " %g %g", c->real_minimum, c->real_maximum);
        out("dialog-range " + head + buf);
      } else {
        out("dialog-range " + head + " " + std::to_string(c->minimum) + " " + std::to_string(c->maximum));
      }
      break;
    case What::Image: out("dialog-image " + head + " " + quoted(c->image)); break;
    case What::Rows: out("grid " + head + " rows " + std::to_string(g.rows)); break;
    case What::RowLabel:
      // Row labels and row states live in lists counted from 0, so the row is checked before 1 is
      // taken off.
      if (ch.row >= 1 && ch.row <= g.rows)
        out("grid " + head + " row-label " + std::to_string(ch.row) + " " + quoted(g.row_labels[static_cast<size_t>(ch.row - 1)]));
      break;
    case What::Cell:
      if (in_grid()) out("grid " + head + " cell" + cell + " = " + quoted(g.cell(ch.column, ch.row)->text));
      break;
    case What::CellState:
      if (in_grid()) out("grid " + head + " cell-state" + cell + " " + std::to_string(g.cell(ch.column, ch.row)->state));
      break;
    case What::CellColours:
      if (in_grid())
        out("grid " + head + " cell-colours" + cell + " text=" + std::to_string(g.cell(ch.column, ch.row)->text_colour) +
            " back=" + std::to_string(g.cell(ch.column, ch.row)->back_colour));
      break;
    case What::ColumnState:
      if (ch.column >= 1 && ch.column <= static_cast<int>(g.columns.size()))
        out("grid " + head + " column-state " + std::to_string(ch.column) + " " +
            std::to_string(g.columns[static_cast<size_t>(ch.column - 1)].state));
      break;
    case What::ColumnTitle:
      if (ch.column >= 1 && ch.column <= static_cast<int>(g.columns.size()))
        out("grid " + head + " column-title " + std::to_string(ch.column) + " " +
            quoted(g.columns[static_cast<size_t>(ch.column - 1)].title));
      break;
    case What::ColumnItems:
      if (ch.column >= 1 && ch.column <= static_cast<int>(g.columns.size()))
        out("grid " + head + " column-items " + std::to_string(ch.column) + " " +
            std::to_string(g.columns[static_cast<size_t>(ch.column - 1)].items.size()));
      break;
    case What::RowState:
      if (ch.row >= 1 && ch.row <= g.rows)
        out("grid " + head + " row-state " + std::to_string(ch.row) + " " + std::to_string(g.row_states[static_cast<size_t>(ch.row - 1)]));
      break;
    // Gives the first row and the number of rows deleted, then the number of rows in the record.
    case What::DeleteRows:
      out("grid " + head + " delete-rows " + std::to_string(ch.row) + " " + std::to_string(ch.count) + " rows " +
          std::to_string(g.rows));
      break;
    case What::TabPage: {
      // ch.row counts pages from 1. A page the flags do not reach counts as enabled, so the size
      // is compared before the flag is read.
      const bool on = ch.row - 1 >= static_cast<int>(c->page_enabled.size()) || c->page_enabled[static_cast<size_t>(ch.row - 1)];
      out("tab " + head + " page " + std::to_string(ch.row) + (on ? " enabled" : " disabled"));
      break;
    }
    case What::TabOnTop: out("tab " + head + " on-top " + std::to_string(ch.row)); break;
    case What::TreeNodes:
      // The count separates two cases: 0 means the tree was cleared, and anything else means a
      // node was added, whose number is in ch.row.
      if (ch.count == 0) {
        out("tree " + head + " clear");
      } else {
        for (const TreeNode& n : c->tree)
          if (n.id == ch.row) out("tree " + head + " add " + std::to_string(n.id) + " in " + std::to_string(n.parent) + " " + quoted(n.text));
      }
      break;
    case What::TreeState:
      for (const TreeNode& n : c->tree)
        if (n.id == ch.row) out("tree " + head + " node " + std::to_string(n.id) + (n.expanded ? " expanded" : " collapsed"));
      break;
  }
}

// The top-most shown dialog (of number dialog, 0 any), -1 when none: the
// modal ones first, then those shown beside the other windows.
int shown_dialog(int dialog) {
  // The list of modal windows has the newest at its end, so it is walked backwards and the first
  // match is the one the user would see on top.
  const std::vector<int>& m = detail::modal_windows();
  for (auto it = m.rbegin(); it != m.rend(); ++it) {
    const WindowRecord* w = find_window(*it);
    if (w && w->kind == WindowKind::Dialog && (dialog == 0 || w->dialog.id == dialog)) return *it;
  }
  // With a modal window up but no dialog among the modal ones, a request for any dialog finds
  // none, as the user could not reach one. A dialog asked for by number is still looked for among
  // the remaining windows.
  if (modal_window() >= 0 && dialog == 0) return -1;  // a box or file dialog on top
  std::vector<int> ids = window_ids();
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    const WindowRecord* w = find_window(*it);
    if (w && w->kind == WindowKind::Dialog && (dialog == 0 || w->dialog.id == dialog)) return *it;
  }
  return -1;
}


// "tab T P" names a tab control of the top-most shown dialog.
bool shown_tab(const std::string& line) {
  // Decides which of two meanings a "tab" line has in feed_line: if the number is a tab control of
  // the shown dialog, the line acts as the user on that dialog; otherwise it becomes a plain
  // TabChanged message.
  const std::vector<std::string> w = words(line);
  int tab = 0, dialog = 0;
  const int win = shown_dialog(0);
  if (win < 0 || w.size() < 2 || !to_int(w[1], tab)) return false;
  const Control* c = detail::dialog_user_control(win, tab, dialog);
  return c && c->kind == ControlKind::Tab;
}

// Why the user cannot choose command in window: every menu item of it
// greyed (the item or a popup above it disabled) and every toolbar button
// of it too; "" when one is usable or none shows it (a key's own command, or
// one the program posts itself).
std::string command_blocked(int window, int command) {
  const WindowRecord* w = find_window(window);
  if (!w || command == 0) return {};
  // One usable item or button outweighs any number of greyed ones, so the search goes on after a
  // reason is found. why keeps the first reason and is returned only if nothing usable turned up.
  bool usable = false;
  std::string why;
  // The lambda gets itself as an argument because it has no name to call itself by. greyed is the
  // outermost disabled popup above the items, and once set it is passed down unchanged. An enabled
  // item 12 below a disabled File popup thus gives: menu item 12 "Open" under popup "File"
  // disabled.
  auto walk = [&](auto& self, const std::vector<MenuItem>& items, const MenuItem* greyed) -> void {
    for (const MenuItem& it : items) {
      if (!it.items.empty()) {
        // a numbered popup opens its items; choosing it sends nothing
        if (it.command == command && why.empty())
          why = "popup " + std::to_string(command) + " " + quoted(it.text) + " sends no command";
        self(self, it.items, greyed ? greyed : it.enabled ? nullptr : &it);
      } else if (it.command == command) {
        if (it.enabled && !greyed) usable = true;
        else if (why.empty())
          why = "menu item " + std::to_string(command) + " " + quoted(it.text) +
                (it.enabled ? " under popup " + quoted(greyed->text) + " disabled" : " disabled");
      }
    }
  };
  walk(walk, w->menu, nullptr);
  for (const Toolbar& t : w->toolbars)
    for (const ToolbarButton& b : t.buttons)
      if (b.command == command) {
        // Toolbars are searched after the menu, so a greyed menu item is the reason named when
        // both are disabled.
        if (b.enabled) usable = true;
        else if (why.empty()) why = "toolbar button " + std::to_string(command) + " disabled";
      }
  return usable ? std::string() : why;
}

// Why a select, track, tree or tab line, or a cell, was refused.
std::string refusal_of(const std::string& verb, int win, const std::vector<int>& n, const std::string& text) {
  // Called after the action has failed, to work out the reason for the log. n holds the numbers of
  // the line: the control first, then the item, node, page or value, or column and row for a cell.
  // General reasons, such as a blocked control, come before those of the single verbs.
  std::string why = detail::dialog_user_blocked(win, n[0]);
  if (!why.empty()) return why;
  int dialog = 0;
  const Control* c = detail::dialog_user_control(win, n[0], dialog);
  const std::string id = std::to_string(n[0]);
  if (verb == "cell" || verb == "cellcheck") {
    if (c->kind != ControlKind::Grid) return "control " + id + " is no grid";
    const std::string cell = "cell " + std::to_string(n[1]) + "," + std::to_string(n[2]) + " of grid " + id;
    if (n[1] < 1 || n[1] > static_cast<int>(c->grid.columns.size()) || n[2] < 1 || n[2] > c->grid.rows)
      return "no " + cell;
    // The cell's state is looked at before its text: a cell the user cannot edit is refused for
    // that reason, whatever was typed.
    const int state = grid_effective_state(c->grid, n[1], n[2]);
    if (state != field_enabled)
      return cell + (state == field_read_only ? " read-only" : state == field_hidden ? " hidden" : " disabled");
    const GridColumn& col = c->grid.columns[static_cast<size_t>(n[1] - 1)];
    // The column names its own reason if it has one; the general sentence below serves when it has
    // none.
    if (const std::string why = detail::cell_refusal(col, text); !why.empty()) return cell + " " + why;
    return cell + " takes no " + quoted(text);
  }
  if (verb == "track")
    return "trackbar " + id + " runs " + std::to_string(c->minimum) + ".." + std::to_string(c->maximum);
  if (verb == "tab") {
    // For page 0 the subtraction wraps to a huge number, but at is used only after n[1] >= 1 has
    // been tested. What remains is either a disabled page or one that does not exist, and the two
    // get different reasons.
    const size_t at = static_cast<size_t>(n[1] - 1);
    if (n[1] >= 1 && at < c->pages.size() && at < c->page_enabled.size() && !c->page_enabled[at])
      return "page " + std::to_string(n[1]) + " of tab " + id + " disabled";
    return "no page " + std::to_string(n[1]) + " in tab " + id;
  }
  if (verb == "tree" || verb == "expand" || verb == "collapse") return "no node " + std::to_string(n[1]) + " in tree " + id;
  // An item that exists but is disabled is told apart from one that does not exist, which falls
  // through to the last line.
  if (verb == "select" && n[1] >= 1 && n[1] <= static_cast<int>(c->items.size()) &&
      !option_enabled(*c, n[1]))
    return "item " + std::to_string(n[1]) + " of control " + id + " disabled";
  return "no item " + std::to_string(n[1]) + " in control " + id;
}

bool feed_line(const std::string& line, size_t line_no, bool& was_idle);

// Sends one script line to the queue.  Returns true when it was an event
// line (posted or dropped), false for lines that carry no message.  An
// "expect-refused" line says the next line is to be refused.
bool feed(const std::string& raw, size_t line_no, bool& was_idle) {
  // Wraps feed_line with the check for "expect-refused". Blank and comment lines return before
  // that check, so they may stand between "expect-refused" and the line it speaks of without using
  // it up.
  was_idle = false;
  std::string line = trim(raw);
  if (line.empty() || line[0] == '#') return false;
  Recorder& r = rec();
  if (line == "expect-refused") {
    r.expect_refusal = line_no;
    return false;
  }
  // refuse clears the mark, so if it still has the same value after feed_line, no refusal happened
  // and that is itself a surprise. A line rejected as malformed leaves the mark set and so does
  // not count as a refusal.
  const size_t expected = r.expect_refusal;
  const bool fed = feed_line(line, line_no, was_idle);
  if (expected != 0 && r.expect_refusal == expected) {
    r.expect_refusal = 0;
    out("script line " + std::to_string(line_no) + ": taken, a refusal was expected: " + quoted(line));
    surprises().push_back("script line " + std::to_string(line_no) + ": " + quoted(line) +
                          " taken, a refusal was expected");
  }
  return fed;
}

bool feed_line(const std::string& line, size_t line_no, bool& was_idle) {
  // Verbs come in three groups: those that act on the shown dialog through detail calls, those
  // that build and post a message of their own, and the rest, whose words are parsed into the
  // common message m and posted at the end. feed passes only trimmed lines that are not empty, so
  // w[0] always exists.
  std::vector<std::string> w = words(line);
  const std::string& verb = w[0];
  // For lines that make no sense here, as opposed to actions the screen refuses. It logs the line
  // with its number and returns false, so pump goes on to the next one; nothing is added to the
  // surprises.
  auto bad = [&](const char* why) {
    out("script line " + std::to_string(line_no) + ": " + why + ": " + quoted(line));
    return false;
  };
  // Already read by recording_backend, because the size must be known before the program starts.
  if (verb == "screen") return false;
  if (verb == "idle") {
    out("<< idle");
    was_idle = true;
    return true;
  }
  if (verb == "set" || verb == "check") {
    // set F TEXT: the text of field F of the top-most dialog (the rest of
    // the line; double quotes keep blanks); check F 0|1: a check box.
    int field = 0;
    if (w.size() < 2 || !to_int(w[1], field)) return bad("no field number");
    const int win = shown_dialog(0);
    WindowRecord* dw = win >= 0 ? detail::window(win) : nullptr;
    if (!dw) return bad("no dialog is shown");
    int dialog = 0;
    const Control* c = detail::dialog_user_control(win, field, dialog);
    if (verb == "set") {
      if (!c || (c->kind != ControlKind::EditField && c->kind != ControlKind::IntegerField &&
                 c->kind != ControlKind::RealField && c->kind != ControlKind::TextBox))
        return bad("no such field");
      if (std::string why = detail::dialog_user_blocked(win, field); !why.empty()) {
        refuse(line, line_no, why);
        return false;
      }
      // The text is cut from the original line so that its inner blanks survive. The search for
      // the number starts behind the verb: in "set 5 a  b" it finds 5 at position 4, and the text
      // begins after position 5.
      size_t at = line.find(w[1], verb.size()) + w[1].size();
      std::string rest = trim(line.substr(at));
      // One outer pair of quotes is removed after trimming, which is how a text with blanks at its
      // ends can be given. Quotes inside the text stay.
      if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
      // A multi-line text box takes \n as a line break, as typed with Return.
      if (c->kind == ControlKind::TextBox)
        for (size_t at = rest.find("\\n"); at != std::string::npos; at = rest.find("\\n", at + 1))
          rest.replace(at, 2, "\n");
      // What the screen's spin box cannot hold is not typed into its record.
      if (std::string why = detail::field_refusal(*c, rest); !why.empty()) {
        refuse(line, line_no, why);
        return false;
      }
      // and what it takes it holds as it writes it
      detail::dialog_user_entry(win, dialog, field, detail::held_text(*c, rest));
    } else {
      int state = 0;
      if (!c || c->kind != ControlKind::CheckBox) return bad("no such check box");
      if (std::string why = detail::dialog_user_blocked(win, field); !why.empty()) {
        refuse(line, line_no, why);
        return false;
      }
      if (w.size() < 3 || !to_int(w[2], state)) return bad("no state");
      detail::dialog_user_check(win, dialog, field, state);
    }
    out("<< " + line);
    // The line counts as an event only if a message is waiting; if not, pump goes straight on to
    // the next line.
    return pending_messages() > 0;
  }
  if (verb == "spin") {
    // spin F up|down|page-up|page-down: the arrows or page keys of a spinner.
    int field = 0;
    if (w.size() < 3 || !to_int(w[1], field)) return bad("no field number");
    const std::string& how = w[2];
    if (how != "up" && how != "down" && how != "page-up" && how != "page-down") return bad("no direction");
    const int win = shown_dialog(0);
    if (win < 0 || !detail::window(win)) return bad("no dialog is shown");
    int dialog = 0;
    const Control* c = detail::dialog_user_control(win, field, dialog);
    // An integer field is a spinner as such, a real field only with a step above zero, since
    // without one the arrows would have nothing to add.
    if (!c || !(c->kind == ControlKind::IntegerField || (c->kind == ControlKind::RealField && c->real_step > 0.0)))
      return bad("no such spinner");
    if (c->no_spin) {
      refuse(line, line_no, "field " + std::to_string(field) + " has no arrows");
      return false;
    }
    if (std::string why = detail::dialog_user_blocked(win, field); !why.empty()) {
      refuse(line, line_no, why);
      return false;
    }
    // Direction and size of the step are passed apart: "page-down" gives -1 with the page flag
    // true, "up" gives 1 with it false. spin_value works out the text, which is then entered like
    // typed text.
    const int steps = how == "up" || how == "page-up" ? 1 : -1;
    const std::string value = detail::spin_value(*c, steps, how.rfind("page-", 0) == 0);
    detail::dialog_user_entry(win, dialog, field, value);
    out("<< " + line);
    return pending_messages() > 0;
  }
  if (verb == "cell" || verb == "cellcheck" || verb == "select" || verb == "track" || verb == "tree" ||
      verb == "expand" || verb == "collapse" || (verb == "tab" && shown_tab(line))) {
    // cell G C R TEXT, cellcheck G C R 0|1, select F N, track F N, tree F N,
    // tab T P: what the user does in the top-most shown dialog.
    const int win = shown_dialog(0);
    if (win < 0) return bad("no dialog is shown");
    std::vector<int> n;
    size_t k = 1;
    // Reads three numbers for a cell verb and two for the others. k stops at the first word not
    // read, which cellcheck then takes as its 0 or 1; a word that is no number among them rejects
    // the line.
    for (; k < w.size() && n.size() < (verb == "cell" || verb == "cellcheck" ? 3u : 2u); ++k) {
      int v = 0;
      if (!to_int(w[k], v)) return bad("needs numbers");
      n.push_back(v);
    }
    // Messages may be waiting already, so the count from before the action is kept to tell whether
    // this line added one.
    const int before = pending_messages();
    bool ok = false;
    std::string text;
    if (verb == "cell") {
      if (n.size() < 3) return bad("needs grid, column and row");
      size_t at = 0;
      // Steps over four words in the original line, the verb and three numbers, so that the cell
      // text keeps its blanks. For "cell 7 2 3 two  words" the position ends behind the 3. If the
      // line ends there, the text is empty, which clears the cell.
      for (size_t i = 0; i < 4 && at != std::string::npos; ++i) {
        at = line.find_first_not_of(" \t", at);
        at = line.find_first_of(" \t", at);
      }
      std::string rest = at == std::string::npos ? std::string() : trim(line.substr(at));
      if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
      text = rest;
      ok = detail::dialog_user_cell(win, n[0], n[1], n[2], rest);
    } else if (verb == "cellcheck") {
      int v = 0;
      if (n.size() < 3 || k >= w.size() || !to_int(w[k], v) || (v != 0 && v != 1)) return bad("needs grid, column, row and 0 or 1");
      // A check cell goes through the same call as a text cell, with its state written as text.
      text = v ? "1" : "0";
      ok = detail::dialog_user_cell(win, n[0], n[1], n[2], text);
    } else {
      if (n.size() < 2) return bad("needs a control and a number");
      if (verb == "select") ok = detail::dialog_user_option(win, n[0], n[1]);
      else if (verb == "track") ok = detail::dialog_user_track(win, n[0], n[1]);
      else if (verb == "tree") ok = detail::dialog_user_tree(win, n[0], n[1]);
      else if (verb == "expand" || verb == "collapse")
        ok = detail::dialog_user_tree_state(win, n[0], n[1], verb == "expand");
      else ok = detail::dialog_user_tab(win, n[0], n[1]);
    }
    if (ok) out("<< " + line);
    else refuse(line, line_no, refusal_of(verb, win, n, text));
    return pending_messages() > before;
  }
  if (verb == "hover") {
    // hover N: the user highlights the menu item of command N.
    int command = 0, win = 0;
    // "@N" names the window and any other number the command, in either order. Without "@N" the
    // window is 0.
    for (size_t i = 1; i < w.size(); ++i)
      if (w[i].size() > 1 && w[i][0] == '@') to_int(w[i].substr(1), win);
      else to_int(w[i], command);
    if (command == 0) return bad("no command number");
    out("<< " + line);
    // The tooltip is logged only when the window has a toolbar button for the command; the
    // highlight is reported in either case.
    if (const ToolbarButton* b = find_toolbar_button(win, command))
      out("tip @" + std::to_string(win) + " " + std::to_string(command) + " " + quoted(toolbar_tip(*b)));
    detail::menu_user_highlight(win, command);
    return false;
  }
  if (verb == "printer") {
    // printer [NAME] [WxHmm] [file PATH] [copies N]: the print dialog's OK
    // with that printer ("Printer"), page (210x297mm), file and copies.
    const int modal = modal_window();
    const WindowRecord* mw = modal >= 0 ? find_window(modal) : nullptr;
    // Only the print dialog takes this answer, and it must be the top modal window; otherwise the
    // answer would go to whatever window is open instead.
    if (!mw || mw->kind != WindowKind::PrintDialog) return bad("no print dialog is open");
    // What the line leaves out keeps these values, which make one copy on a 210 x 297 mm page.
    std::string name = "Printer", file, width = "210", height = "297", copies = "1";
    for (size_t i = 1; i < w.size(); ++i) {
      const std::string& t = w[i];
      double a = 0, b = 0;
      char tail[8] = {};
      if (t == "file" && i + 1 < w.size()) file = w[++i];
      else if (t == "copies" && i + 1 < w.size()) copies = w[++i];
      else if (std::sscanf(t.c_str(), "%lfx%lf%7s", &a, &b, tail) == 3 && std::string(tail) == "mm") {
        // The numbers are cut out as text, so they are passed on exactly as written; sscanf only
        // checks the form. In "210x297mm", with 9 characters and the x at 3, the width is the
        // first 3 characters and the height the 9 - 3 - 3 = 3 characters after the x.
        width = t.substr(0, t.find('x'));
        height = t.substr(t.find('x') + 1, t.size() - t.find('x') - 3);
      } else name = t;
    }
    out("<< " + line);
    Message m;
    m.kind = MessageKind::ModalAnswer;
    m.window = modal;
    m.value1 = exit_ok;
    // Five values, one per line, told apart by position alone. An empty file name must therefore
    // keep its empty line; "answer ok" builds the same form.
    m.text = name + "\n" + file + "\n" + width + "\n" + height + "\n" + copies;
    post_message(m);
    return true;
  }
  if (verb == "hardcopy") {
    // hardcopy PATH [WxHmm] [landscape|portrait] [swap-black-white] [DEVICE]:
    // the hardcopy-options dialog filled and its OK pressed.
    std::string why;
    // The words are parsed and applied by the dialog's own code; if it refuses, why holds the
    // reason that goes into the log.
    if (!detail::hardcopy_dialog_answer(line.substr(verb.size()), why)) return bad(why.c_str());
    out("<< " + line);
    return true;
  }
  if (verb == "mark") {
    // mark [@W] TEXT: TEXT marked in line window W (the kit's copy-text command).
    std::string rest = trim(line.substr(verb.size()));
    Message m;
    // The window number ends at the first blank and the rest is the text. A line with "@W" alone
    // has an empty text.
    if (rest.size() > 1 && rest[0] == '@') {
      const size_t sp = rest.find(' ');
      if (!to_int(rest.substr(1, sp == std::string::npos ? std::string::npos : sp - 1), m.window)) return bad("bad window");
      rest = sp == std::string::npos ? std::string() : trim(rest.substr(sp));
    }
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
    out("<< " + line);
    m.kind = MessageKind::Command;
    m.value1 = 16389;
    m.text = rest;
    post_message(m);
    return false;
  }
  if (verb == "link" || verb == "type") {
    // link NAME: a click on a link of the help viewer; type TEXT: text typed
    // at the end of an editor window (@N picks the window; else the last one).
    std::string rest = trim(line.substr(verb.size()));
    int win = -1;
    if (rest.size() > 1 && rest[0] == '@') {
      const size_t sp = rest.find(' ');
      if (!to_int(rest.substr(1, sp == std::string::npos ? std::string::npos : sp - 1), win)) return bad("bad window");
      rest = sp == std::string::npos ? std::string() : trim(rest.substr(sp));
    }
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
    int pick = -1;
    if (verb == "type") {
      // A line window takes the text as the line entered (blank: Enter alone).
      for (int id : window_ids()) {
        // The loop does not stop at a match, so without "@N" the last line window in the list is
        // taken; with it only that window fits.
        const WindowRecord* r = find_window(id);
        if (r->text.keep_lines > 0 && (win < 0 || win == id)) pick = id;
      }
      // A line window waits for a whole line, so the text is sent as an answer. Otherwise the
      // search below looks for an editor window.
      if (pick >= 0) {
        out("<< " + line);
        Message m;
        m.kind = MessageKind::ModalAnswer;
        m.window = pick;
        m.value1 = 1;
        m.text = rest;
        post_message(m);
        return false;
      }
    }
    for (int id : window_ids()) {
      const WindowRecord* r = find_window(id);
      // A window that shows a help page can take a link, and one with an editor path can take
      // typing. Again the last fitting window wins.
      const bool fits = verb == "link" ? !r->help_page.empty() : !r->editor_path.empty();
      if (fits && (win < 0 || win == id)) pick = id;
    }
    win = pick;
    const WindowRecord* r = win >= 0 ? find_window(win) : nullptr;
    if (!r || (verb == "link" ? r->help_page.empty() : r->editor_path.empty()))
      return bad(verb == "link" ? "no help viewer is open" : "no editor window is open");
    out("<< " + line);
    if (verb == "link") {
      detail::help_user_link(win, rest);
    } else {
      // The editor is given its whole text again, the old one with the typed part added at the
      // end, and not just the addition.
      std::string t = r->text.text;
      for (size_t i = 0; i < rest.size(); ++i) {
        // A backslash followed by n becomes a line break and both characters are used up; any
        // other backslash is kept as it is.
        if (rest[i] == '\\' && i + 1 < rest.size() && rest[i + 1] == 'n') {
          t += '\n';
          ++i;
        } else {
          t += rest[i];
        }
      }
      detail::editor_user_text(win, t);
    }
    return false;
  }
  if (verb == "colour" || verb == "font") {
    // colour R G B, font FACE POINTS STYLE: answer the open colour or font dialog.
    const int modal = modal_window();
    const WindowRecord* mw = modal >= 0 ? find_window(modal) : nullptr;
    // Colour and font dialogs share one window kind, so the flag must also agree with the verb.
    // Without that a font answer could reach a colour dialog, which expects another text.
    if (!mw || mw->kind != WindowKind::Choice || mw->choice.font != (verb == "font"))
      return bad(verb == "font" ? "no font dialog is open" : "no colour dialog is open");
    Message m;
    m.kind = MessageKind::ModalAnswer;
    m.window = modal;
    m.value1 = exit_ok;
    if (verb == "colour") {
      int r = 0, g = 0, b = 0;
      if (w.size() != 4 || !to_int(w[1], r) || !to_int(w[2], g) || !to_int(w[3], b)) return bad("needs R G B");
      m.text = std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b);
    } else {
      // The face is everything between the verb and the last two numbers.
      int points = 0, style = 0;
      if (w.size() < 4 || !to_int(w[w.size() - 2], points) || !to_int(w[w.size() - 1], style))
        return bad("needs FACE POINTS STYLE");
      std::string face = trim(line.substr(verb.size()));
      // Cuts off the last word twice, once for the style and once for the points: "Courier New 12
      // 1" becomes "Courier New 12" and then "Courier New". The face may thus hold blanks without
      // quotes.
      for (int k = 0; k < 2; ++k) face = trim(face.substr(0, face.find_last_of(" \t")));
      if (face.size() >= 2 && face.front() == '"' && face.back() == '"') face = face.substr(1, face.size() - 2);
      // The numbers go first and the face last, so that blanks in the face cannot be taken for the
      // end of a value.
      m.text = std::to_string(points) + " " + std::to_string(style) + " " + face;
    }
    post_message(m);
    out("<< " + line);
    return true;
  }
  Message m;
  std::vector<int> nums;
  int dialog = 0;
  // Sorts the words of the remaining verbs: "@N" gives the window, shift, ctrl and alt the keys
  // held, "dialog D" the dialog, and bare numbers are collected in order for the verb. Other words
  // are an error, except for verbs whose text may be anything and which read it from the line
  // themselves.
  for (size_t i = 1; i < w.size(); ++i) {
    const std::string& t = w[i];
    int v = 0;
    if (t.size() > 1 && t[0] == '@' && to_int(t.substr(1), v)) {
      m.window = v;
    } else if (t == "shift") {
      m.key_state |= key_shift;
    } else if (t == "ctrl") {
      m.key_state |= key_control;
    } else if (t == "alt") {
      m.key_state |= key_alt;
    } else if (t == "dialog" && i + 1 < w.size() && to_int(w[i + 1], v)) {
      dialog = v;
      ++i;
    } else if (to_int(t, v)) {
      nums.push_back(v);
    } else if (verb != "answer" && verb != "file" && verb != "files" && verb != "dir" && verb != "print") {
      return bad("unknown word");
    }
  }
  m.dialog = dialog;
  auto need = [&](size_t n) { return nums.size() >= n; };
  if (verb == "menu" || verb == "command") {
    if (!need(1)) return bad("no command number");
    m.kind = MessageKind::Command;
    m.value1 = nums[0];
    // A greyed menu item or toolbar button sends nothing.
    if (std::string why = command_blocked(m.window, nums[0]); !why.empty()) {
      // Nothing is posted, yet true is returned because the line was an event the user tried. pump
      // then returns if it has a timeout and reads on if it waits without one.
      refuse(line, line_no, why);
      return true;
    }
  } else if (verb == "button") {
    if (!need(1)) return bad("no button number");
    m.kind = MessageKind::PushButton;
    m.value1 = nums[0];
    // A button of a shown dialog goes to its window.
    if (int win = shown_dialog(dialog); win >= 0 && m.window == 0) {
      // Reached only without "@N", since an explicit window stands as given. The window and the
      // dialog number are both taken from the dialog found, so the message names them as a real
      // press would.
      m.window = win;
      m.dialog = find_window(win)->dialog.id;
      // A disabled or hidden button of the dialog or of its tab pages
      // cannot be pressed.
      int holder = 0;
      // Only numbers that belong to a push button or picture button are checked. Any other number
      // is sent on as it is.
      if (const Control* c = detail::dialog_user_control(win, m.value1, holder);
          c && (c->kind == ControlKind::PushButton || c->kind == ControlKind::PictureButton))
        if (std::string why = detail::dialog_user_blocked(win, m.value1); !why.empty()) {
          refuse(line, line_no, why);
          return true;
        }
    }
  } else if (verb == "down" || verb == "up") {
    if (!need(3)) return bad("needs button, x and y");
    m.kind = verb == "down" ? MessageKind::MouseDown : MessageKind::MouseUp;
    m.value1 = nums[0];
    m.x = nums[1];
    m.y = nums[2];
    // The buttons held once the press or release has happened.
    const int bit = nums[0] == 1 ? mouse_left : nums[0] == 2 ? mouse_middle : nums[0] == 3 ? mouse_right : 0;
    // The held buttons are kept from line to line: after "down 1" and "down 3" both are held, and
    // "up 1" leaves the right one. Later "move" lines carry that state, which is how a drag can be
    // written out step by step.
    if (verb == "down") rec().buttons |= bit;
    else rec().buttons &= ~bit;
    m.buttons = rec().buttons;
  } else if (verb == "click" || verb == "drag") {
    // click X Y: the left button down and up; drag X1 Y1 X2 Y2: down, a move, up.
    const bool drag = verb == "drag";
    if (!need(drag ? 4 : 2)) return bad(drag ? "needs x1, y1, x2 and y2" : "needs x and y");
    // Copies what the words gave, such as window and keys, so that every message of the gesture
    // carries it. d serves for the press and the move, while m becomes the release and is posted
    // at the end of the function.
    Message d = m;
    d.kind = MessageKind::MouseDown;
    d.value1 = 1;
    d.x = nums[0];
    d.y = nums[1];
    // The left button counts as held in the press and the move and as free in the release. The
    // stored state is not changed, so other buttons held by an earlier "down" stay held after the
    // click.
    d.buttons = rec().buttons | mouse_left;
    m.buttons = rec().buttons & ~mouse_left;
    post_message(d);
    if (drag) {
      d.kind = MessageKind::MouseMove;
      d.x = nums[2];
      d.y = nums[3];
      post_message(d);
    }
    m.kind = MessageKind::MouseUp;
    m.value1 = 1;
    m.x = nums[drag ? 2 : 0];
    m.y = nums[drag ? 3 : 1];
  } else if (verb == "move") {
    if (!need(2)) return bad("needs x and y");
    m.kind = MessageKind::MouseMove;
    m.x = nums[0];
    m.y = nums[1];
    m.buttons = rec().buttons;
  } else if (verb == "expose") {
    m.kind = MessageKind::Expose;
  } else if (verb == "close") {
    m.kind = MessageKind::CloseRequest;
    // "close dialog D": the window of a shown dialog.
    if (dialog != 0) {
      // Finds the dialog by number among the shown ones and replaces any window given with "@N".
      const int win = shown_dialog(dialog);
      if (win < 0) return bad("no such dialog is shown");
      m.window = win;
    }
  } else if (verb == "resize") {
    if (!need(2)) return bad("needs width and height");
    m.kind = MessageKind::Resize;
    // A resize message carries the new width in x and the new height in y.
    m.x = nums[0];
    m.y = nums[1];
  } else if (verb == "field") {
    if (!need(1)) return bad("no field number");
    m.kind = MessageKind::FieldChanged;
    m.value1 = nums[0];
    m.value2 = need(2) ? nums[1] : 0;
  } else if (verb == "tab") {
    // Comes here when the number is not a tab control of the shown dialog; shown_tab has sent the
    // other case to the dialog code further up.
    if (!need(2)) return bad("needs tab and page");
    m.kind = MessageKind::TabChanged;
    m.value1 = nums[0];
    m.value2 = nums[1];
  } else if (verb == "timer") {
    if (!need(1)) return bad("no timer number");
    m.kind = MessageKind::Timer;
    m.value1 = nums[0];
  } else if (verb == "key") {
    if (!need(1)) return bad("no key code");
    m.kind = MessageKind::Key;
    m.value1 = nums[0];
  } else if (verb == "answer") {
    int modal = modal_window();
    const WindowRecord* mw = modal >= 0 ? find_window(modal) : nullptr;
    if (!mw) return bad("no box or dialog is open");
    std::string a = w.size() > 1 ? w[1] : "";
    int code = -1;
    // Words become exit codes, and a number is passed on as the code itself. A line without an
    // answer word fails in to_int and is reported.
    if (a == "ok" || a == "yes") code = exit_ok;
    else if (a == "no") code = exit_no;
    else if (a == "cancel") code = exit_cancel;
    else if (!to_int(a, code)) return bad("unknown answer");
    m.window = modal;
    // How an answer travels depends on the window: print, file and choice dialogs get a
    // ModalAnswer, while boxes and ordinary dialogs get the press of the button with that code.
    // For the print dialog any answer other than ok cancels.
    if (mw->kind == WindowKind::PrintDialog) {
      // "answer ok" takes the default printer and its A4 page.
      m.kind = MessageKind::ModalAnswer;
      m.value1 = code == exit_ok ? exit_ok : exit_cancel;
      m.text = "Printer\n\n210\n297\n1";
    } else if (mw->kind == WindowKind::FileDialog || mw->kind == WindowKind::Choice) {
      m.kind = MessageKind::ModalAnswer;
      m.value1 = exit_cancel;  // a dialog is answered by "file", so any answer word cancels it
    } else {
      m.kind = MessageKind::PushButton;
      m.value1 = code;
    }
  } else if (verb == "files") {
    // files "PATH" "PATH" ...: several names for a dialog that takes them
    int modal = modal_window();
    const WindowRecord* mw = modal >= 0 ? find_window(modal) : nullptr;
    if (!mw || mw->kind != WindowKind::FileDialog || mw->file.directory) return bad("no file dialog is open");
    // A refusal and not a malformed line: the line is correct, but a user could pick only one name
    // in this dialog. An "expect-refused" before it is met by this.
    if (!(mw->file.flags & file_multiple)) {
      refuse(line, line_no, "file dialog " + std::to_string(modal) + " takes one file");
      return true;
    }
    const std::string rest = trim(line.substr(verb.size()));
    std::string joined;
    size_t k = 0;
    // Takes the names one by one: a quoted one runs to the next quote and may hold blanks, a bare
    // one ends at a blank. The names "a b.txt" and c.txt are joined with a line break between
    // them, which is why the dialog can split them again.
    while (k < rest.size()) {
      if (rest[k] == ' ' || rest[k] == '\t') {
        ++k;
        continue;
      }
      std::string one;
      if (rest[k] == '"') {
        const size_t end = rest.find('"', k + 1);
        if (end == std::string::npos) return bad("unclosed quote");
        one = rest.substr(k + 1, end - k - 1);
        k = end + 1;
      } else {
        const size_t end = rest.find_first_of(" \t", k);
        one = rest.substr(k, end == std::string::npos ? std::string::npos : end - k);
        k = end == std::string::npos ? rest.size() : end;
      }
      if (!rec().script_folder.empty() && !one.empty() && one[0] != '/') {
        // The name as written wins if it exists from the current folder. The script's folder is
        // tried only when it does not, and only a regular file there is taken; otherwise the name
        // stays as it was, so a missing file can be given too.
        struct stat here{}, there{};
        const std::string beside = rec().script_folder + "/" + one;
        if (::stat(one.c_str(), &here) != 0 && ::stat(beside.c_str(), &there) == 0 && S_ISREG(there.st_mode))
          one = beside;
      }
      if (!joined.empty()) joined += '\n';
      joined += one;
    }
    if (joined.empty()) return bad("no file name");
    m.kind = MessageKind::ModalAnswer;
    m.window = modal;
    m.value1 = exit_ok;
    m.text = joined;
  } else if (verb == "file" || verb == "dir" || verb == "print") {
    int modal = modal_window();
    const WindowRecord* mw = modal >= 0 ? find_window(modal) : nullptr;
    // The three verbs share this code and all need a file or directory dialog on top. They differ
    // only in that "file" also looks beside the script.
    if (!mw || mw->kind != WindowKind::FileDialog) return bad("no file or directory dialog is open");
    std::string rest = trim(line.substr(verb.size()));
    int index = 0;
    // An optional "#N" picks the filter: "file #2 out.txt" gives index 2 and the name out.txt.
    // Without it the index sent is 0.
    if (rest.size() > 1 && rest[0] == '#') {
      size_t sp = rest.find(' ');
      if (sp == std::string::npos || !to_int(rest.substr(1, sp - 1), index)) return bad("bad filter index");
      rest = trim(rest.substr(sp));
    }
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
    // A relative name not in the current folder but beside the script is
    // the script's own file: the bundled sessions run from any folder.
    if (verb == "file" && !rec().script_folder.empty() && !rest.empty() && rest[0] != '/') {
      struct stat here{}, there{};
      const std::string beside = rec().script_folder + "/" + rest;
      if (::stat(rest.c_str(), &here) != 0 && ::stat(beside.c_str(), &there) == 0 && S_ISREG(there.st_mode))
        rest = beside;
    }
    m.kind = MessageKind::ModalAnswer;
    m.window = modal;
    m.value1 = exit_ok;
    m.value2 = index;
    m.text = rest;
  } else {
    return bad("unknown action");
  }
  // When the queue does not take the message, the line is marked as disabled but still counts as
  // an event. For click and drag the mark speaks of the release alone, since the earlier messages
  // were posted above.
  bool taken = post_message(m);
  out("<< " + line + (taken ? "" : " (disabled)"));
  return true;
}

// Drawing: primitives logged in device pixels, pixels kept but for text.
std::string target_name(const DrawTarget& t) {
  // The hardcopy target is a bitmap with a reserved number and is logged by name, so that number
  // does not show up in logs.
  if (t.bitmap && t.id == hardcopy_target) return "hardcopy";
  return (t.bitmap ? "bitmap " : "window ") + std::to_string(t.id);
}

// The pixels of a target, made (white) or remade at its size.
Image& pixels_of(const DrawTarget& t) {
  // The first use creates an empty image, whose size differs from the target's, so the same test
  // both makes new images white and restarts resized ones. What was drawn before a change of size
  // is lost. The reference stays good until the entry is erased.
  Image& im = t.bitmap ? rec().bitmaps[t.id] : rec().windows[t.id];
  if (im.width != t.width || im.height != t.height) detail::raster_reset(im, t.width, t.height, colour_white);
  return im;
}

const char* style_name(LineStyle s) {
  switch (s) {
    case LineStyle::Solid: return "solid";
    case LineStyle::Dotted: return "dotted";
    case LineStyle::Dashed: return "dashed";
    case LineStyle::DashDot: return "dash-dot";
    case LineStyle::DashDotDot: return "dash-dot-dot";
  }
  return "?";
}

const char* marker_name(MarkerShape m) {
  switch (m) {
    case MarkerShape::Dot: return "dot";
    case MarkerShape::Plus: return "plus";
    case MarkerShape::Cross: return "cross";
    case MarkerShape::Square: return "square";
    case MarkerShape::FilledSquare: return "filled-square";
    case MarkerShape::Circle: return "circle";
    case MarkerShape::FilledCircle: return "filled-circle";
    case MarkerShape::Triangle: return "triangle";
    case MarkerShape::FilledTriangle: return "filled-triangle";
    case MarkerShape::Diamond: return "diamond";
    case MarkerShape::FilledDiamond: return "filled-diamond";
    case MarkerShape::Star: return "star";
  }
  return "?";
}

std::string pixel_pair(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

// Count, bounds and checksum (FNV-1a over the pixel coordinates) of points.
std::string point_summary(const DrawTarget& t, const DrawOp& op) {
  // Works on device pixels, so points that fall on the same pixels give the same summary whatever
  // their exact coordinates. Without points the bounds stay 0,0 0,0 and the checksum keeps its
  // start value, 811c9dc5.
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::uint32_t h = 2166136261u;
  for (int i = 0; i < op.count; ++i) {
    const int x = detail::device_pixel(op.x[i], t.width), y = detail::device_pixel(op.y[i], t.height);
    if (i == 0 || x < x0) x0 = x;
    if (i == 0 || x > x1) x1 = x;
    if (i == 0 || y < y0) y0 = y;
    if (i == 0 || y > y1) y1 = y;
    for (int v : {x, y}) {
      // Made unsigned so that a negative coordinate can be shifted without surprises. The bytes
      // are taken from the lowest up by shifting, so the checksum does not depend on the machine's
      // byte order. It does depend on the order of the points.
      const auto u = static_cast<std::uint32_t>(v);
      for (int b = 0; b < 4; ++b) {
        h ^= (u >> (8 * b)) & 0xFFu;
        h *= 16777619u;
      }
    }
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", h);
  return "n=" + std::to_string(op.count) + " bounds " + pixel_pair(x0, y0) + " " + pixel_pair(x1, y1) +
         " checksum=" + buf;
}

// Font, style bits and angle of text, when not the defaults.
std::string text_font_suffix(const DrawOp& op) {
  // Text in the default font, style and direction adds nothing to the line; each piece brings its
  // own leading blank.
  std::string s;
  if (op.font != 0) s += " font=" + std::to_string(op.font);
  if (op.text_style != 0) s += " style=" + std::to_string(op.text_style);
  if (op.text_angle != 0.0f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, " angle=%g", static_cast<double>(op.text_angle));
    s += buf;
  }
  return s;
}

// Logs the operation first and then draws it into the kept image, so that log and pixels come from
// the same data. The log line alone shows what was asked for; the image is what read_image and
// bitmap_put use.
void on_draw(const DrawTarget& t, const DrawOp& op) {
  std::string line = "draw " + target_name(t) + " ";
  const std::string mode = op.mode == DrawMode::Xor ? " mode=xor" : "";
  const std::string colour = " colour=" + std::to_string(op.colour);
  // Turns a coordinate of the operation into a device pixel of this target. The index is not
  // checked: a line or rectangle must bring two points, a text one.
  auto px = [&](int i) { return detail::device_pixel(op.x[i], t.width); };
  auto py = [&](int i) { return detail::device_pixel(op.y[i], t.height); };
  const std::string style = std::string(" style=") + style_name(op.line) +
                            (op.line_width > 1 ? " width=" + std::to_string(op.line_width) : "");
  switch (op.kind) {
    case DrawKind::Clear: line += "clear" + colour; break;
    case DrawKind::Polyline:
      // Two points are written out in full because they fit on a line. Longer runs are reduced to
      // count, bounds and checksum, which still shows when a point moves to another pixel.
      if (op.count == 2)
        line += "line " + pixel_pair(px(0), py(0)) + " " + pixel_pair(px(1), py(1)) + colour + style + mode;
      else
        line += "polyline " + point_summary(t, op) + colour + style + mode;
      break;
    case DrawKind::Markers:
      line += "markers " + point_summary(t, op) + " shape=" + marker_name(op.marker) +
              " half=" + std::to_string(op.marker_half) + colour + mode;
      break;
    case DrawKind::Rectangle:
      line += "rectangle " + pixel_pair(px(0), py(0)) + " " + pixel_pair(px(1), py(1)) +
              (op.fill == FillMode::Solid ? " solid" : " outline") + colour + mode;
      break;
    case DrawKind::Text:
      line += "text " + pixel_pair(px(0), py(0)) + " " + quoted(op.text) +
              " size=" + std::to_string(static_cast<int>(std::lround(op.text_width))) + "x" +
              std::to_string(static_cast<int>(std::lround(op.text_height))) +
              (op.justify == TextJustify::Centre ? " centre" : op.justify == TextJustify::Right ? " right" : " left") +
              (op.vertical ? " vertical" : "") + text_font_suffix(op) + colour + mode;
      break;
    case DrawKind::Polygon:
      line += "polygon " + point_summary(t, op) + (op.fill == FillMode::Solid ? " solid" : " outline") + colour + mode;
      break;
  }
  out(line);
  detail::raster_draw(pixels_of(t), op);
}

// Called when the program wants input; true means there may be something to handle. A negative
// timeout waits without limit, so lines that queue nothing are passed over until one does. With a
// timeout of 0 or more, an event line or "idle" ends the wait even if it queued nothing. False
// means the script is used up.
bool pump(int timeout_ms) {
  Recorder& r = rec();
  while (r.next < r.lines.size()) {
    size_t n = r.next++;
    bool idle = false;
    // Taken before the line is fed, so messages that were already waiting are not mistaken for the
    // result of this line.
    int before = pending_messages();
    if (!feed(r.lines[n], n + 1, idle)) continue;
    if (idle) {
      if (timeout_ms >= 0) return true;  // nothing waits at this point
      // A wait without limit cannot end with nothing to deliver, so "idle" is passed over here.
      continue;
    }
    if (timeout_ms >= 0 || pending_messages() > before) return true;
  }
  if (!r.ended) {
    // A mark left at the end has no line that could meet it. It is reported under its own line
    // number and cleared.
    if (r.expect_refusal != 0) {
      surprises().push_back("script line " + std::to_string(r.expect_refusal) + ": expect-refused with no line after it");
      r.expect_refusal = 0;
    }
    out("script end");
    r.ended = true;
  }
  return false;
}

}  // namespace

// Puts text on one log line between quotes. Backslash and quote are escaped as well, so the end of
// the text is always clear. Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable.
std::string quoted(std::string_view text) {
  std::string s = "\"";
  for (char c : text) {
    // Plain char may be signed, and then bytes from 0x80 up would be negative and pass the test
    // for control characters below.
    unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': s += "\\\\"; break;
      case '"': s += "\\\""; break;
      case '\r': s += "\\r"; break;
      case '\n': s += "\\n"; break;
      case '\t': s += "\\t"; break;
      default:
        if (u < 0x20 || u == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", u);
          s += buf;
        } else {
          s += c;
        }
    }
  }
  s += '"';
  return s;
}

Backend recording_backend(std::string_view script, std::string_view script_folder) {
  Recorder& r = rec();
  // Clears the log, the images, the clipboard and the held buttons of the last session. It also
  // affects a Backend returned earlier, since all of them share this state, so the old log must be
  // fetched before this call.
  r = Recorder{};
  r.script_folder = std::string(script_folder);
  std::string s(script);
  std::istringstream in(s);
  std::string line;
  bool screen_seen = false;
  while (std::getline(in, line)) {
    // Stored untrimmed and including "screen" and comment lines, so that line numbers match the
    // script; feed trims each line when its turn comes.
    r.lines.push_back(line);
    std::vector<std::string> w = words(trim(line));
    int a = 0, b = 0;
    // The first complete "screen" line with two positive numbers counts, wherever it stands. It is
    // read here and not when its turn comes, because the program asks for the screen size before
    // it waits for input.
    if (!screen_seen && w.size() == 3 && w[0] == "screen" && to_int(w[1], a) && to_int(w[2], b) && a > 0 && b > 0) {
      r.screen = ScreenSize{a, b};
      screen_seen = true;
    }
  }
  Backend be;
  be.name = "recording";
  // The callbacks look up the Recorder when they are called and hold no copy of it, so they always
  // write to the current session.
  be.start = [] {
    out("start recording screen " + std::to_string(rec().screen.width) + "x" + std::to_string(rec().screen.height));
  };
  be.finish = [] { out("finish"); };
  be.screen = [] { return rec().screen; };
  be.open = on_open;
  be.close = on_close;
  be.change = on_change;
  be.dialog_change = on_dialog_change;
  // One fixed character cell for every dialog makes layout, and with it the logged sizes,
  // independent of the fonts on the machine.
  be.dialog_font = [](const DialogRecord&) { return ScreenSize{8, 16}; };
  be.note = [](const std::string& line) { out(line); };
  // Describes the job instead of printing it and reports success with an empty reason, so the
  // program goes on as after a real print. Each page logs its header and its number of lines, not
  // the text.
  be.print = [](const PrintJob& job, std::string& reason) {
    const std::string to = job.to_printer ? "printer " + quoted(job.printer.printer) +
                                                (job.printer.file.empty() ? "" : " file=" + quoted(job.printer.file)) +
                                                " copies " + std::to_string(job.printer.copies)
                                          : quoted(job.output);
    out("print " + quoted(job.file) + " to " + to + " pages " + std::to_string(job.pages.size()));
    for (const PrintPage& p : job.pages)
      out("  page " + quoted(p.header) + " lines " + std::to_string(p.lines.size()));
    reason.clear();
    return true;
  };
  // Logs the pixel size of the page image, the size it is to have on paper and the paper size, so
  // a wrong scale shows up without a printer.
  be.print_page = [](const Image& page, float width_mm, float height_mm, const PrintSetup& p, std::string& reason) {
    char b[160];
    std::snprintf(b, sizeof b, "print-page %dx%d as %gx%gmm on %gx%gmm", page.width, page.height,
                  static_cast<double>(width_mm), static_cast<double>(height_mm), static_cast<double>(p.page_width_mm),
                  static_cast<double>(p.page_height_mm));
    out(std::string(b) + (p.landscape ? " landscape" : "") + " to printer " + quoted(p.printer) +
        (p.file.empty() ? "" : " file=" + quoted(p.file)) + " copies " + std::to_string(p.copies));
    reason.clear();
    return true;
  };
  be.text_insert = [](const WindowRecord& w, int pos0, const std::string& t) {
    if (w.text.keep_lines > 0) {
      // A line window: one log line per line written, a coloured one with
      // its colour.
      const auto& runs = w.text.colour_runs;
      // Text is coloured if the newest colour run starts exactly where this text was inserted; an
      // older run belongs to earlier lines.
      const bool coloured = !runs.empty() && runs.back().start == static_cast<size_t>(pos0);
      const std::string head =
          "line @" + std::to_string(w.id) + (coloured ? " colour " + std::to_string(runs.back().colour) : std::string()) + " ";
      // Cuts the text at its line breaks: "a\nb\n" logs two lines. A part behind the last line
      // break logs nothing.
      size_t start = 0;
      for (size_t nl = t.find('\n'); nl != std::string::npos; start = nl + 1, nl = t.find('\n', start))
        out(head + quoted(t.substr(start, nl - start)));
      return;
    }
    // Positions count from 0 in the call and from 1 in the log.
    out("text " + std::to_string(w.id) + " insert " + std::to_string(pos0 + 1) + " " + quoted(t));
  };
  be.text_scroll_end = [](const WindowRecord& w) { out("text " + std::to_string(w.id) + " scroll-end"); };
  be.text_unmark = [](const WindowRecord& w) { out("unmark @" + std::to_string(w.id)); };
  be.clipboard_put = [](const std::string& t) {
    out("clipboard " + quoted(t));
    rec().clipboard = t;
  };
  be.clipboard_get = [] { return rec().clipboard; };
  be.text_scroll_to = [](const WindowRecord& w) {
    out("text " + std::to_string(w.id) + " scroll-to " + std::to_string(w.text.scroll_line) + "," +
        std::to_string(w.text.scroll_column));
  };
  be.raise = [](const WindowRecord& w) { out("window " + std::to_string(w.id) + " front"); };
  be.alert = [](const WindowRecord& w) { out("window " + std::to_string(w.id) + " flash"); };
  be.cursor = [](const WindowRecord& w) {
    out("window " + std::to_string(w.id) + " cursor " + (w.cursor == CursorShape::Cross   ? "cross"
                                                                 : w.cursor == CursorShape::Edit  ? "edit"
                                                                 : w.cursor == CursorShape::Shift ? "shift"
                                                                                                  : "arrow"));
  };
  be.wait_cursor = [](bool on) { out(on ? "cursor wait" : "cursor arrow"); };
  be.icon = [](const WindowRecord& w) {
    // The file's name alone: the log does not depend on where the program lies.
    const size_t slash = w.icon.find_last_of('/');
    out("window " + std::to_string(w.id) + " icon " + quoted(slash == std::string::npos ? w.icon : w.icon.substr(slash + 1)));
  };
  // The one callback that brings input to the program; the others record or answer questions.
  be.pump = pump;
  // Returns at once without waiting, so a script runs as fast as the program allows.
  be.pause = [](int ms) { out("pause " + std::to_string(ms)); };
  // No clock is started. A timer message comes only from a "timer N" line, which makes the order
  // of events the same in every run.
  be.timer_start = [](int n, int ms) { out("timer " + std::to_string(n) + " start " + std::to_string(ms)); };
  be.timer_stop = [](int n) { out("timer " + std::to_string(n) + " stop"); };
  // The program named is not started; success is reported so the caller carries on.
  be.open_with = [](const std::string& program, const std::string& file, std::string&) {
    out("open-with " + quoted(program) + " " + quoted(file));
    return true;
  };
  // Logs the request and returns false, as no picture file is written here.
  be.snapshot = [](int window, const std::string& path) {
    out("snapshot " + std::to_string(window) + " " + quoted(path));
    return false;
  };
  be.draw = on_draw;
  // A new bitmap starts out white, and creating one under a number already in use wipes the old
  // pixels.
  be.bitmap_create = [](int id, int width, int height) {
    out("bitmap " + std::to_string(id) + " create " + std::to_string(width) + "x" + std::to_string(height));
    detail::raster_reset(rec().bitmaps[id], width, height, colour_white);
  };
  be.bitmap_destroy = [](int id) {
    out("bitmap " + std::to_string(id) + " destroy");
    rec().bitmaps.erase(id);
  };
  be.bitmap_put = [](const DrawTarget& t, int bitmap, int x, int y) {
    out("bitmap-put " + target_name(t) + " bitmap " + std::to_string(bitmap) + " at " + pixel_pair(x, y));
    // The request is logged even for an unknown bitmap, which then copies nothing. pixels_of may
    // add an entry to the same map, but inserting into a std::map leaves this iterator valid.
    auto it = rec().bitmaps.find(bitmap);
    if (it == rec().bitmaps.end()) return;
    Image& dst = pixels_of(t);
    detail::raster_put(dst, it->second, x, y);
  };
  be.read_image = [](const DrawTarget& t, Image& image) {
    // Looks the image up with find, since the map's index operator would create an entry by merely
    // reading. An image of another size is out of date and gives a white one of the target's size
    // instead, just as pixels_of would restart it.
    const std::map<int, Image>& m = t.bitmap ? rec().bitmaps : rec().windows;
    auto it = m.find(t.id);
    if (it != m.end() && it->second.width == t.width && it->second.height == t.height) {
      image = it->second;
    } else {
      detail::raster_reset(image, t.width, t.height, colour_white);  // never drawn into
    }
    return true;
  };
  return be;
}

// Returns a copy of everything logged so far and leaves the log as it is, so it may be called at
// any point of a run.
std::string recording_log() { return rec().log; }

// Swapping with an empty list hands the entries over and clears the store in one step, so each
// refusal is returned once.
std::vector<std::string> take_recording_refusals() {
  std::vector<std::string> v;
  v.swap(surprises());
  return v;
}

bool report_recording_refusals(std::string_view program) {
  // Takes the entries, so a second call finds none and returns false. True means there was
  // something to report, which a caller can turn into a failing exit code. The program name is
  // printed with an explicit length because a string_view need not end in a null character.
  const std::vector<std::string> lines = take_recording_refusals();
  for (const std::string& l : lines)
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(), l.c_str());
  return !lines.empty();
}

// The log is the test's record of a run, written after the program's last
// file: a full disk a test made up for the program's own writes is switched
// off first, so the log shows the run whose writes were made to fail.
bool write_recording_log(const std::string& path, std::string& reason) {
  io::set_write_fault(-1);
  // Writes the whole log and does not clear it; a later call replaces the file with the old
  // entries and those added since. On failure the result is false and reason is left to the
  // writing code.
  return io::write_file_replacing(path, rec().log, reason);
}

// Marks a remark with "note " so it cannot be mistaken for an action of the program. Unlike
// recording_line it does not ask which backend is in use.
void recording_note(std::string_view text) { out("note " + std::string(text)); }

void recording_line(std::string_view text) {
  // Writes the text as a line of its own without a prefix, and only while the recording backend is
  // the active one, so a program can call it in any run.
  if (gui_backend().name == "recording") out(std::string(text));
}

}  // namespace korv::gui
