#include "korv_gui_recording.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <vector>

#include "korv_gui_core.h"
#include "korv_gui_dialog.h"
#include "korv_gui_raster_internal.h"

namespace korv::gui {

namespace {

struct Recorder {
  std::vector<std::string> lines;
  size_t next = 0;
  std::string log;
  ScreenSize screen{1280, 1024};
  bool ended = false;
  std::map<int, Image> bitmaps;  // pixels of the bitmaps
  std::map<int, Image> windows;  // and of the windows and panes drawn into
};

Recorder& rec() {
  static Recorder r;
  return r;
}

void out(const std::string& line) {
  rec().log += line;
  rec().log += '\n';
}

std::string trim(std::string_view s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return std::string(s.substr(a, b - a + 1));
}

std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> w;
  std::string t;
  while (in >> t) w.push_back(t);
  return w;
}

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
  }
  return "?";
}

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
  if (s.empty()) s = "none";
  return s;
}

void dump_menu(const std::vector<MenuItem>& items, int depth) {
  std::string indent(static_cast<size_t>(2 * depth), ' ');
  for (const MenuItem& it : items) {
    std::string line = indent;
    if (!it.items.empty()) {
      line += "popup " + quoted(it.text);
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

// A control's value as the log shows it.
std::string control_value(const Control& c) {
  switch (c.kind) {
    case ControlKind::EditField:
    case ControlKind::IntegerField: return quoted(c.value);
    case ControlKind::CheckBox: return std::to_string(c.state);
    default: return quoted(c.text);
  }
}

void dump_dialog(const WindowRecord& w) {
  const DialogRecord& d = w.dialog;
  out("dialog " + std::to_string(w.id) + " id=" + std::to_string(d.id) + " caption=" + quoted(d.caption) +
      " default=" + std::to_string(d.default_button) + " cancel=" + std::to_string(d.cancel_button));
  for (const Control& c : d.controls) {
    std::string line = "  " + std::string(control_kind(c.kind)) + " " + std::to_string(c.id);
    if (c.group) line += " in " + std::to_string(c.group);
    line += " " + quoted(c.text);
    if (c.kind == ControlKind::EditField || c.kind == ControlKind::IntegerField || c.kind == ControlKind::CheckBox)
      line += " = " + control_value(c);
    if (c.kind == ControlKind::IntegerField && (c.minimum != std::numeric_limits<int>::min() ||
                                                c.maximum != std::numeric_limits<int>::max()))
      line += " range " + std::to_string(c.minimum) + ".." + std::to_string(c.maximum);
    if (!c.enabled) line += " disabled";
    out(line);
  }
}

void on_open(const WindowRecord& w) {
  switch (w.kind) {
    case WindowKind::Dialog: dump_dialog(w); break;
    case WindowKind::Main:
    case WindowKind::Child:
      out(std::string("open ") + kind_name(w.kind) + " " + std::to_string(w.id) + " " + quoted(w.title) + " " +
          where(w));
      break;
    case WindowKind::Pane:
      break;  // logged with the split
    case WindowKind::MessageBox:
      out("box " + std::to_string(w.id) + " " + box_icon(w.box.icon) + " " + box_buttons(w.box.buttons) +
          " default=" + std::to_string(w.box.default_button) + " title=" + quoted(w.box.title) +
          " text=" + quoted(w.box.text));
      break;
    case WindowKind::FileDialog:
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
  rec().windows.erase(w.id);
  if (w.kind == WindowKind::Pane) return;
  std::string line = std::string("close ") + kind_name(w.kind) + " " + std::to_string(w.id);
  if (w.kind == WindowKind::Dialog) {
    // The values the program could read last.
    line += " values";
    for (const Control& c : w.dialog.controls)
      if (c.kind == ControlKind::EditField || c.kind == ControlKind::IntegerField || c.kind == ControlKind::CheckBox)
        line += " " + std::to_string(c.id) + "=" + control_value(c);
  }
  out(line);
}

void on_change(const WindowRecord& w, Change c, int detail) {
  std::string id = std::to_string(w.id);
  switch (c) {
    case Change::Title: out("title " + id + " " + quoted(w.title)); break;
    case Change::Geometry: out("geometry " + id + " " + where(w)); break;
    case Change::Status: {
      std::string s = "status " + id + " parts";
      for (int p : w.status.widths) s += " " + std::to_string(p);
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
      std::vector<const std::vector<MenuItem>*> stack{&w.menu};
      while (!stack.empty() && !it) {
        const auto* v = stack.back();
        stack.pop_back();
        for (const MenuItem& m : *v) {
          if (m.command == detail && detail != 0) it = &m;
          stack.push_back(&m.items);
        }
      }
      if (it)
        out("menu-item " + id + " " + std::to_string(detail) + " " + quoted(it->text) +
            (it->enabled ? " enabled" : " disabled") + (it->checkable ? " checkable" : "") +
            (it->checked ? " checked" : " unchecked"));
      break;
    }
    case Change::TextView:
      out("text-view " + id + (w.text.read_only ? " read-only" : " editable") +
          (w.text.command_line ? " command-line" : "") + " font=" + std::to_string(w.text.font));
      break;
    case Change::Split: {
      std::string s = "split " + id + (w.vertical_split ? " vertical" : " horizontal") + " weights";
      for (int p : w.pane_weights) s += " " + std::to_string(p);
      s += " panes";
      for (int p : w.panes) {
        const WindowRecord* pr = find_window(p);
        s += " " + std::to_string(p);
        if (pr) s += "(" + std::to_string(pr->width) + "x" + std::to_string(pr->height) + ")";
      }
      out(s);
      break;
    }
    case Change::DialogField:
      for (const Control& c : w.dialog.controls)
        if (c.id == detail)
          out("dialog-field " + id + " " + std::to_string(detail) + " = " + control_value(c) +
              (c.enabled ? "" : " disabled"));
      break;
  }
}

// The top-most shown dialog (of number dialog, 0 any), -1 when none.
int shown_dialog(int dialog) {
  const std::vector<int>& m = detail::modal_windows();
  for (auto it = m.rbegin(); it != m.rend(); ++it) {
    const WindowRecord* w = find_window(*it);
    if (w && w->kind == WindowKind::Dialog && (dialog == 0 || w->dialog.id == dialog)) return *it;
  }
  return -1;
}

// Sends one script line to the queue.  Returns true when it was an event
// line (posted or dropped), false for lines that carry no message.
bool feed(const std::string& raw, size_t line_no, bool& was_idle) {
  was_idle = false;
  std::string line = trim(raw);
  if (line.empty() || line[0] == '#') return false;
  std::vector<std::string> w = words(line);
  const std::string& verb = w[0];
  auto bad = [&](const char* why) {
    out("script line " + std::to_string(line_no) + ": " + why + ": " + quoted(line));
    return false;
  };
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
    const Control* c = nullptr;
    for (const Control& k : dw->dialog.controls)
      if (k.id == field) c = &k;
    if (verb == "set") {
      if (!c || (c->kind != ControlKind::EditField && c->kind != ControlKind::IntegerField))
        return bad("no such field");
      size_t at = line.find(w[1], verb.size()) + w[1].size();
      std::string rest = trim(line.substr(at));
      if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
      detail::dialog_user_value(win, field, rest);
    } else {
      int state = 0;
      if (!c || c->kind != ControlKind::CheckBox) return bad("no such check box");
      if (w.size() < 3 || !to_int(w[2], state)) return bad("no state");
      detail::dialog_user_state(win, field, state);
    }
    out("<< " + line);
    return false;
  }
  Message m;
  std::vector<int> nums;
  int dialog = 0;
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
    } else if (verb != "answer" && verb != "file" && verb != "dir") {
      return bad("unknown word");
    }
  }
  m.dialog = dialog;
  auto need = [&](size_t n) { return nums.size() >= n; };
  if (verb == "menu" || verb == "command") {
    if (!need(1)) return bad("no command number");
    m.kind = MessageKind::Command;
    m.value1 = nums[0];
  } else if (verb == "button") {
    if (!need(1)) return bad("no button number");
    m.kind = MessageKind::PushButton;
    m.value1 = nums[0];
    // A button of a shown dialog goes to its window.
    if (int win = shown_dialog(dialog); win >= 0 && m.window == 0) {
      m.window = win;
      m.dialog = find_window(win)->dialog.id;
    }
  } else if (verb == "down" || verb == "up") {
    if (!need(3)) return bad("needs button, x and y");
    m.kind = verb == "down" ? MessageKind::MouseDown : MessageKind::MouseUp;
    m.value1 = nums[0];
    m.x = nums[1];
    m.y = nums[2];
  } else if (verb == "move") {
    if (!need(2)) return bad("needs x and y");
    m.kind = MessageKind::MouseMove;
    m.x = nums[0];
    m.y = nums[1];
  } else if (verb == "expose") {
    m.kind = MessageKind::Expose;
  } else if (verb == "close") {
    m.kind = MessageKind::CloseRequest;
  } else if (verb == "resize") {
    if (!need(2)) return bad("needs width and height");
    m.kind = MessageKind::Resize;
    m.x = nums[0];
    m.y = nums[1];
  } else if (verb == "field") {
    if (!need(1)) return bad("no field number");
    m.kind = MessageKind::FieldChanged;
    m.value1 = nums[0];
    m.value2 = need(2) ? nums[1] : 0;
  } else if (verb == "tab") {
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
    if (a == "ok" || a == "yes") code = exit_ok;
    else if (a == "no") code = exit_no;
    else if (a == "cancel") code = exit_cancel;
    else if (!to_int(a, code)) return bad("unknown answer");
    m.window = modal;
    if (mw->kind == WindowKind::FileDialog) {
      m.kind = MessageKind::ModalAnswer;
      m.value1 = exit_cancel;  // a dialog is answered by "file", so any answer word cancels it
    } else {
      m.kind = MessageKind::PushButton;
      m.value1 = code;
    }
  } else if (verb == "file" || verb == "dir") {
    int modal = modal_window();
    const WindowRecord* mw = modal >= 0 ? find_window(modal) : nullptr;
    if (!mw || mw->kind != WindowKind::FileDialog) return bad("no file or directory dialog is open");
    std::string rest = trim(line.substr(verb.size()));
    int index = 0;
    if (rest.size() > 1 && rest[0] == '#') {
      size_t sp = rest.find(' ');
      if (sp == std::string::npos || !to_int(rest.substr(1, sp - 1), index)) return bad("bad filter index");
      rest = trim(rest.substr(sp));
    }
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
    m.kind = MessageKind::ModalAnswer;
    m.window = modal;
    m.value1 = exit_ok;
    m.value2 = index;
    m.text = rest;
  } else {
    return bad("unknown action");
  }
  bool taken = post_message(m);
  out("<< " + line + (taken ? "" : " (disabled)"));
  return true;
}

// Drawing: primitives logged in device pixels, pixels kept but for text.
std::string target_name(const DrawTarget& t) {
  return (t.bitmap ? "bitmap " : "window ") + std::to_string(t.id);
}

// The pixels of a target, made (white) or remade at its size.
Image& pixels_of(const DrawTarget& t) {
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
  }
  return "?";
}

std::string pixel_pair(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

// Count, bounds and checksum (FNV-1a over the pixel coordinates) of points.
std::string point_summary(const DrawTarget& t, const DrawOp& op) {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::uint32_t h = 2166136261u;
  for (int i = 0; i < op.count; ++i) {
    const int x = detail::device_pixel(op.x[i], t.width), y = detail::device_pixel(op.y[i], t.height);
    if (i == 0 || x < x0) x0 = x;
    if (i == 0 || x > x1) x1 = x;
    if (i == 0 || y < y0) y0 = y;
    if (i == 0 || y > y1) y1 = y;
    for (int v : {x, y}) {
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

void on_draw(const DrawTarget& t, const DrawOp& op) {
  std::string line = "draw " + target_name(t) + " ";
  const std::string mode = op.mode == DrawMode::Xor ? " mode=xor" : "";
  const std::string colour = " colour=" + std::to_string(op.colour);
  auto px = [&](int i) { return detail::device_pixel(op.x[i], t.width); };
  auto py = [&](int i) { return detail::device_pixel(op.y[i], t.height); };
  const std::string style = std::string(" style=") + style_name(op.line) +
                            (op.line_width > 1 ? " width=" + std::to_string(op.line_width) : "");
  switch (op.kind) {
    case DrawKind::Clear: line += "clear" + colour; break;
    case DrawKind::Polyline:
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
              (op.vertical ? " vertical" : "") + colour + mode;
      break;
  }
  out(line);
  detail::raster_draw(pixels_of(t), op);
}

bool pump(int timeout_ms) {
  Recorder& r = rec();
  while (r.next < r.lines.size()) {
    size_t n = r.next++;
    bool idle = false;
    int before = pending_messages();
    if (!feed(r.lines[n], n + 1, idle)) continue;
    if (idle) {
      if (timeout_ms >= 0) return true;  // nothing waits at this point
      continue;
    }
    if (timeout_ms >= 0 || pending_messages() > before) return true;
  }
  if (!r.ended) {
    out("script end");
    r.ended = true;
  }
  return false;
}

}  // namespace

std::string quoted(std::string_view text) {
  std::string s = "\"";
  for (char c : text) {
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

Backend recording_backend(std::string_view script) {
  Recorder& r = rec();
  r = Recorder{};
  std::string s(script);
  std::istringstream in(s);
  std::string line;
  bool screen_seen = false;
  while (std::getline(in, line)) {
    r.lines.push_back(line);
    std::vector<std::string> w = words(trim(line));
    int a = 0, b = 0;
    if (!screen_seen && w.size() == 3 && w[0] == "screen" && to_int(w[1], a) && to_int(w[2], b) && a > 0 && b > 0) {
      r.screen = ScreenSize{a, b};
      screen_seen = true;
    }
  }
  Backend be;
  be.name = "recording";
  be.start = [] {
    out("start recording screen " + std::to_string(rec().screen.width) + "x" + std::to_string(rec().screen.height));
  };
  be.finish = [] { out("finish"); };
  be.screen = [] { return rec().screen; };
  be.open = on_open;
  be.close = on_close;
  be.change = on_change;
  be.text_insert = [](const WindowRecord& w, int pos0, const std::string& t) {
    out("text " + std::to_string(w.id) + " insert " + std::to_string(pos0 + 1) + " " + quoted(t));
  };
  be.text_scroll_end = [](const WindowRecord& w) { out("text " + std::to_string(w.id) + " scroll-end"); };
  be.pump = pump;
  be.pause = [](int ms) { out("pause " + std::to_string(ms)); };
  be.timer_start = [](int n, int ms) { out("timer " + std::to_string(n) + " start " + std::to_string(ms)); };
  be.timer_stop = [](int n) { out("timer " + std::to_string(n) + " stop"); };
  be.snapshot = [](int window, const std::string& path) {
    out("snapshot " + std::to_string(window) + " " + quoted(path));
    return false;
  };
  be.draw = on_draw;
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
    auto it = rec().bitmaps.find(bitmap);
    if (it == rec().bitmaps.end()) return;
    Image& dst = pixels_of(t);
    detail::raster_put(dst, it->second, x, y);
  };
  be.read_image = [](const DrawTarget& t, Image& image) {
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

std::string recording_log() { return rec().log; }

bool write_recording_log(const std::string& path) {
  std::ofstream f(path, std::ios::binary);
  if (!f) return false;
  f << rec().log;
  return static_cast<bool>(f);
}

void recording_note(std::string_view text) { out("note " + std::string(text)); }

}  // namespace korv::gui
