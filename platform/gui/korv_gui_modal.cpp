/*
 * Opens the kit's modal boxes and dialogs and turns what their loops return into an answer for the
 * caller. Each window takes the same path: a record is made and filled, shown to the backend if
 * that has an open hook, run by its id until the modal loop returns a message, then removed. Where
 * an answer can be unacceptable, the file choosers put up a message box and show the dialog again
 * with the last name filled in. Callers' data is written on acceptance, and the last exit button
 * is set before a public dialog function returns.
 */
#include "korv_gui_modal.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

namespace korv::gui {

namespace {

// The answer of a box that ended without one of its own buttons. A Yes/No box has no Cancel to
// report, so it gives No.
int escape_answer(BoxButtons b) {
  switch (b) {
    case BoxButtons::Ok: return exit_ok;
    case BoxButtons::YesNo: return exit_no;
    default: return exit_cancel;
  }
}

// Keeps a code that the box has no button for from reaching the caller: exit_cancel from a Yes/No
// box is turned down here and becomes exit_no in message_box.
bool valid_answer(BoxButtons b, int v) {
  switch (b) {
    case BoxButtons::Ok: return v == exit_ok;
    case BoxButtons::YesNo: return v == exit_yes || v == exit_no;
    case BoxButtons::OkCancel: return v == exit_ok || v == exit_cancel;
    case BoxButtons::YesNoCancel: return v == exit_yes || v == exit_no || v == exit_cancel;
  }
  return false;
}

// Strips spaces alone; tabs and line breaks stay. A text of nothing but spaces becomes empty,
// which the choosers take as a cancel.
std::string trim(std::string_view s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(' ');
  return std::string(s.substr(a, b - a + 1));
}

// Runs one dialog window of the request; the answer message.
Message run_selection(const FileRequest& request) {
  WindowRecord& w = detail::new_window(WindowKind::FileDialog, 0);
  w.file = request;
  w.title = request.title;
  // The id is copied out first, so nothing here reads the record once the loop has run.
  int id = w.id;
  if (gui_backend().open) gui_backend().open(w);
  Message m = run_modal_loop(id);
  detail::remove_window(id);
  return m;
}

// The extension a name gets from the chosen filter pair, with its point.
std::string filter_extension(const FileRequest& request) {
  std::vector<FileFilter> f = parse_filter(request.filter);
  if (f.empty()) return {};
  int i = request.filter_index;
  // The index counts from 1; one outside the list falls back to the first pair.
  if (i < 1 || i > static_cast<int>(f.size())) i = 1;
  for (const std::string& p : f[static_cast<size_t>(i - 1)].patterns) {
    // Takes the first pattern that is a plain "*.ext": from "*.p?g;*.png" the name gets ".png".
    // "*.*" gives no extension, as a wildcard follows the point.
    if (p.size() > 2 && p[0] == '*' && p[1] == '.' && p.find_first_of("*?", 2) == std::string::npos)
      return p.substr(1);
  }
  return {};
}

// A path that cannot be examined counts as missing; the error code form keeps the failure from
// throwing.
bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// What a name that exists but is no regular file is ("a folder", "a FIFO",
// ...); empty for a regular file or a missing name.  A save dialog takes
// only a file to write: a FIFO opened for writing waits for ever for its
// reader, a device never fills.  (What an open dialog gives is checked by
// the reader it is for, which names the file and the reason.)
std::string not_a_file(const std::string& path) {
  std::error_code ec;
  // Links are followed, so a link to a folder is reported as a folder.
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (ec) return {};
  switch (st.type()) {
    case std::filesystem::file_type::directory: return "a folder";
    case std::filesystem::file_type::fifo: return "a FIFO";
    case std::filesystem::file_type::socket: return "a socket";
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block: return "a device";
    default: return {};
  }
}

// Refuses a chosen name that is no regular file with a box; true when it was.
bool refused_as_no_file(const std::string& chosen, const std::string& title) {
  const std::string what = not_a_file(chosen);
  if (what.empty()) return false;
  message_box(BoxButtons::Ok, BoxIcon::Exclamation, 1, chosen + "\r\nis " + what + ", not a regular file.", title);
  return true;
}

}  // namespace

int message_box(BoxButtons buttons, BoxIcon icon, int default_button, std::string_view text,
                std::string_view title, int x, int y) {
  WindowRecord& w = detail::new_window(WindowKind::MessageBox, current_window());
  w.x = x;
  w.y = y;
  w.box.buttons = buttons;
  w.box.icon = icon;
  w.box.default_button = default_button;
  w.box.text = std::string(text);
  w.box.title = std::string(title);
  w.title = w.box.title;
  int id = w.id;
  if (gui_backend().open) gui_backend().open(w);
  Message m = run_modal_loop(id);
  detail::remove_window(id);
  int answer = escape_answer(buttons);
  // Any other message, or a code foreign to these buttons, leaves the escape answer standing.
  if (m.kind == MessageKind::PushButton && valid_answer(buttons, m.value1)) answer = m.value1;
  set_last_exit_button(answer);
  return answer;
}

// Splits at '|' into description and pattern list by turns, and each list at ';'. "Text|*.txt;
// *.dat|All|*.*" gives two filters, the first with two patterns. A last part without a partner is
// dropped, so an empty filter gives an empty list.
std::vector<FileFilter> parse_filter(std::string_view filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= filter.size()) {
    size_t bar = filter.find('|', start);
    if (bar == std::string_view::npos) bar = filter.size();
    parts.push_back(std::string(filter.substr(start, bar - start)));
    start = bar + 1;
  }
  std::vector<FileFilter> out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    FileFilter f;
    f.description = trim(parts[i]);
    std::string_view pats = parts[i + 1];
    size_t s = 0;
    while (s <= pats.size()) {
      size_t semi = pats.find(';', s);
      if (semi == std::string_view::npos) semi = pats.size();
      std::string p = trim(pats.substr(s, semi - s));
      if (!p.empty()) f.patterns.push_back(p);
      s = semi + 1;
    }
    // A wholly blank pair takes no place in the list, and filter_extension counts its index over
    // the pairs kept.
    if (!f.description.empty() || !f.patterns.empty()) out.push_back(f);
  }
  return out;
}

bool select_file(FileRequest& request, std::string& name) {
  // The dialog works on a copy, so a cancel leaves the caller's request as it was.
  FileRequest current = request;
  current.directory = false;
  const bool save = (request.flags & file_save) != 0;
  for (;;) {
    Message m = run_selection(current);
    if (m.kind != MessageKind::ModalAnswer || m.value1 == exit_cancel || trim(m.text).empty()) {
      name.clear();
      set_last_exit_button(exit_cancel);
      return false;
    }
    // The message's second value is the filter picked; zero or less keeps the present one.
    if (m.value2 > 0) current.filter_index = m.value2;
    std::string chosen = trim(m.text);
    if (request.flags & file_append_ext) {
      std::filesystem::path p(chosen);
      // With "*.txt" chosen, "data" becomes "data.txt" while "data.old" stays. This comes before
      // the checks below, so they test the name that is returned.
      if (!p.has_extension()) chosen += filter_extension(current);
    }
    current.start_name = chosen;
    // Asked before the replace question, so that a folder is never offered for replacement.
    if (save && refused_as_no_file(chosen, request.title)) continue;
    bool present = exists(chosen);
    if (!save && !present && (request.flags & file_must_exist)) {
      message_box(BoxButtons::Ok, BoxIcon::Exclamation, 1, "File not found:\r\n" + chosen, request.title);
      continue;
    }
    if (request.flags & file_prompt) {
      if (save && present &&
          message_box(BoxButtons::YesNo, BoxIcon::Question, 1, chosen + "\r\nalready exists. Replace it?",
                      request.title) != exit_yes)
        continue;
      // Reached for a missing name only without file_must_exist, which has already sent the user
      // back above.
      if (!save && !present &&
          message_box(BoxButtons::YesNo, BoxIcon::Question, 1, chosen + "\r\ndoes not exist. Use this name?",
                      request.title) != exit_yes)
        continue;
    }
    if (request.flags & file_change_dir) {
      // The name is made absolute first: a relative one would no longer
      // name the file once its folder is the current directory.
      std::error_code ec;
      std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(chosen), ec);
      if (!ec) {
        chosen = full.string();
        std::filesystem::current_path(full.parent_path(), ec);
      }
    }
    request.filter_index = current.filter_index;
    // Set after the last question, because each message_box above leaves its own button there.
    set_last_exit_button(exit_ok);
    detail::state().last_filter_index = current.filter_index;
    name = chosen;
    return true;
  }
}

bool select_files(FileRequest& request, std::vector<std::string>& names) {
  FileRequest current = request;
  current.directory = false;
  // Several names are for opening only, so the save flag is taken out whatever the caller passed.
  current.flags = (request.flags & ~file_save) | file_multiple;
  names.clear();
  for (;;) {
    Message m = run_selection(current);
    if (m.kind != MessageKind::ModalAnswer || m.value1 == exit_cancel || trim(m.text).empty()) {
      names.clear();
      set_last_exit_button(exit_cancel);
      return false;
    }
    if (m.value2 > 0) current.filter_index = m.value2;
    // the backends answer the names one a line
    std::vector<std::string> chosen;
    size_t a = 0;
    while (a <= m.text.size()) {
      size_t b = m.text.find('\n', a);
      if (b == std::string::npos) b = m.text.size();
      std::string one = trim(std::string_view(m.text).substr(a, b - a));
      if (!one.empty()) chosen.push_back(std::move(one));
      a = b + 1;
    }
    // A text of bare line breaks passes the test for a cancel but holds no name; the dialog is
    // shown again.
    if (chosen.empty()) continue;
    current.start_name = chosen.front();
    bool again = false;
    // One refused name sends the whole selection back; the names after it are not checked.
    for (const std::string& c : chosen) {
      if (exists(c)) continue;
      if (request.flags & file_must_exist) {
        message_box(BoxButtons::Ok, BoxIcon::Exclamation, 1, "File not found:\r\n" + c, request.title);
        again = true;
        break;
      }
      if ((request.flags & file_prompt) &&
          message_box(BoxButtons::YesNo, BoxIcon::Question, 1, c + "\r\ndoes not exist. Use this name?",
                      request.title) != exit_yes) {
        again = true;
        break;
      }
    }
    if (again) continue;
    if (request.flags & file_change_dir) {
      std::error_code ec;
      // All names are made absolute before the current directory changes, since relative ones
      // would then point elsewhere. The first name's folder becomes the current one.
      for (std::string& c : chosen) {
        const std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(c), ec);
        if (!ec) c = full.string();
      }
      std::filesystem::current_path(std::filesystem::path(chosen.front()).parent_path(), ec);
    }
    request.filter_index = current.filter_index;
    set_last_exit_button(exit_ok);
    detail::state().last_filter_index = current.filter_index;
    names = std::move(chosen);
    return true;
  }
}

// Returns the folder as answered, less outer spaces, without checking that it exists.
bool select_directory(std::string_view title, std::string_view start, std::string& dir) {
  FileRequest r;
  r.directory = true;
  r.title = std::string(title);
  r.start_name = std::string(start);
  Message m = run_selection(r);
  if (m.kind != MessageKind::ModalAnswer || m.value1 == exit_cancel || trim(m.text).empty()) {
    dir.clear();
    set_last_exit_button(exit_cancel);
    return false;
  }
  dir = trim(m.text);
  set_last_exit_button(exit_ok);
  return true;
}

bool print_dialog(PrintSetup& setup) {
  WindowRecord& w = detail::new_window(WindowKind::PrintDialog, 0);
  w.print = setup;
  w.title = setup.title;
  const int id = w.id;
  if (gui_backend().open) gui_backend().open(w);
  const Message m = run_modal_loop(id);
  detail::remove_window(id);
  // The answer: printer, file, page width and height (mm), copies; one a line.
  std::vector<std::string> f;
  // Empty lines are kept, as the position tells the field: "lp", "", "210", "297", "2" means no
  // file name, a 210 x 297 page and two copies.
  for (size_t a = 0; a <= m.text.size();) {
    size_t b = m.text.find('\n', a);
    if (b == std::string::npos) b = m.text.size();
    f.push_back(m.text.substr(a, b - a));
    a = b + 1;
  }
  float pw = 0, ph = 0;
  int copies = 1;
  // Anything incomplete counts as a cancel and leaves setup untouched. The copies line may be
  // absent, giving 1, but if present must hold a number from 1 up. Writing !(pw > 0) turns down
  // NaN as well as zero and negative sizes.
  if (m.kind != MessageKind::ModalAnswer || m.value1 != exit_ok || f.size() < 4 ||
      std::sscanf(f[2].c_str(), "%f", &pw) != 1 || std::sscanf(f[3].c_str(), "%f", &ph) != 1 || !(pw > 0) ||
      !(ph > 0) || (f.size() > 4 && (std::sscanf(f[4].c_str(), "%d", &copies) != 1 || copies < 1))) {
    set_last_exit_button(exit_cancel);
    return false;
  }
  setup.printer = f[0];
  setup.file = f[1];
  setup.page_width_mm = pw;
  setup.page_height_mm = ph;
  setup.copies = copies;
  // Cleared on every accepted answer, so print_landscape has to be called after this dialog, not
  // before.
  setup.landscape = false;
  set_last_exit_button(exit_ok);
  return true;
}

void print_landscape(PrintSetup& setup) {
  setup.landscape = true;
  // Swaps only an upright page: 210 x 297 becomes 297 x 210, and a second call changes nothing.
  if (setup.page_width_mm < setup.page_height_mm) std::swap(setup.page_width_mm, setup.page_height_mm);
}

}  // namespace korv::gui
