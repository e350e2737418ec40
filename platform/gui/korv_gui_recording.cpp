#include "korv_gui_recording.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "korv_gui_core.h"

namespace korv::gui {

namespace {

struct Recorder {
  std::vector<std::string> lines;
  size_t next = 0;
  std::string log;
  ScreenSize screen{1280, 1024};
  bool ended = false;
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

void on_open(const WindowRecord& w) {
  switch (w.kind) {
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
  if (w.kind == WindowKind::Pane) return;
  out(std::string("close ") + kind_name(w.kind) + " " + std::to_string(w.id));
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
  }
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
