/*
 * Shows help pages, opens documents in outside programs, prints text files and runs small editor
 * windows. Text comes in through read_file, which shortens a file over window_text_limit; the
 * editor then shows it read-only. Printing reads the file, has paginate split it into pages and
 * hands the job to the backend's print hook. A window record serves as a help or editor window as
 * soon as its help_page or editor_path is filled, and the handlers look it up again by window
 * number. The programs for pages and PDFs are kept process-wide and must be set before the call
 * that is to use them.
 */
#include "korv_gui_viewer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

#include "korv_gui_modal.h"
#include "korv_gui_shell.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_os.h"

namespace korv::gui {

namespace fs = std::filesystem;

namespace {

// A file that is no file to read (a folder, a FIFO that would wait for a
// writer for ever) is refused before it is opened, why said.  A file larger
// than a window holds (a listing of a long sequential refinement) is shown
// by its start and its end, cut at line ends, with a line saying how much
// was left out between them; cut says so.
bool read_file(const std::string& path, std::string& text, std::string* why = nullptr, bool* cut = nullptr) {
  text.clear();
  if (cut) *cut = false;
  if (std::string refused = io::input_file_refusal(path); !refused.empty()) {
    if (why) *why = refused;
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (why) *why = std::strerror(errno);
    return false;
  }
  // The check is repeated on the open descriptor, because the one above went by path and the path
  // may name something else by now. The size used below comes from this same descriptor.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (why) *why = "not a regular file";
    ::close(fd);
    return false;
  }
  const auto size = static_cast<unsigned long long>(st.st_size);
  // Reads exactly n bytes at an offset. pread may return fewer bytes than asked for, so it is
  // called until all are there; a signal repeats the call, while an error or an early end of file
  // gives false with what was read so far.
  auto read_at = [fd](unsigned long long at, size_t n, std::string& into) {
    into.resize(n);
    size_t got = 0;
    while (got < n) {
      const ssize_t r = ::pread(fd, into.data() + got, n - got, static_cast<off_t>(at + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    into.resize(got);
    return got == n;
  };
  bool ok = true;
  if (size <= window_text_limit) {
    ok = read_at(0, static_cast<size_t>(size), text);
  } else {
    std::string head, tail;
    // The size is above the limit here, so the two halves cannot overlap. With halves of 1000
    // bytes and a file of 5000, a last newline at index 989 of the head keeps 990 bytes, a first
    // newline at index 9 of the tail keeps 990, and 3020 are reported as left out. A half without
    // a newline is kept whole.
    const size_t half = window_text_limit / 2;
    ok = read_at(0, half, head) && read_at(size - half, half, tail);
    if (ok) {
      if (const size_t nl = head.rfind('\n'); nl != std::string::npos) head.resize(nl + 1);
      if (const size_t nl = tail.find('\n'); nl != std::string::npos) tail.erase(0, nl + 1);
      const unsigned long long left_out = size - head.size() - tail.size();
      text = head + "\n ... " + std::to_string(left_out) + " bytes of " + std::to_string(size) +
             " left out here: the file is larger than a window can show ...\n\n" + tail;
      if (cut) *cut = true;
    }
  }
  const int error = errno;
  ::close(fd);
  if (!ok) {
    text.clear();
    if (why) *why = std::strerror(error);
  }
  return ok;
}

// The one stored value behind set_pdf_viewer and pdf_viewer. Empty means no viewer is set:
// help_file then falls back to xdg-open and help_follow refuses PDF links.
std::string& pdf_program() {
  static std::string program;
  return program;
}

std::string& browser_program() {
  static std::string program;
  return program;
}

// The help browser on a page; false with the reason when it did not start.
bool start_browser(const std::string& page, std::string& reason) {
  // A backend with an open_with hook gets the whole command line unsplit and decides alone; no
  // process is started here in that case.
  if (gui_backend().open_with) return gui_backend().open_with(browser_program(), page, reason);
  // The browser setting may carry arguments of its own, so it is split first and the page goes
  // last. A setting that splits to nothing returns false with reason untouched.
  std::vector<std::string> args = os::split_command_line(browser_program());
  if (args.empty()) return false;
  args.push_back(page);
  const os::ProcessResult r = os::start_process(args);
  reason = r.error;
  return r.started;
}

bool is_pdf(const fs::path& p) {
  std::string e = p.extension().string();
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char above 127 can be.
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e == ".pdf";
}

bool is_page(const fs::path& p) {
  const std::string e = p.extension().string();
  return e == ".htm" || e == ".html" || e == ".HTM" || e == ".HTML";
}

// p lies inside folder root (both absolute and normal).
bool inside(const fs::path& p, const fs::path& root) {
  // Compares whole path components, not characters: /doc2/a.htm is not inside /doc, though the
  // text begins alike. A path equal to root counts as inside. Dot-dot components must be gone
  // before the call, since /doc/../a.htm would match /doc.
  auto r = root.begin(), q = p.begin();
  for (; r != root.end(); ++r, ++q)
    if (q == p.end() || *q != *r) return false;
  return true;
}

void missing_page(const std::string& path) {
  message_box(BoxButtons::Ok, BoxIcon::Exclamation, 1, "Help page not found:\n" + path, "Help");
}

// A window counts as a help window when its help_page is set; for other windows and unknown
// numbers the result is nullptr.
WindowRecord* help_window(int window) {
  WindowRecord* w = detail::window(window);
  return w && !w->help_page.empty() ? w : nullptr;
}

WindowRecord* editor_window(int window) {
  WindowRecord* w = detail::window(window);
  return w && !w->editor_path.empty() ? w : nullptr;
}

// Closes an editor; with unsaved edits the user is asked first.  True when
// it was closed.
bool editor_close(int window) {
  WindowRecord* w = editor_window(window);
  if (!w) return false;
  // No question is asked for read-only text, nor once the input has ended, when nobody can answer;
  // the window then closes without saving.
  if (w->editor_modified && !w->text.read_only && !input_ended()) {
    const std::string name = fs::path(w->editor_path).filename().string();
    const int a = message_box(BoxButtons::YesNoCancel, BoxIcon::Question, 1, "Save the changes to " + name + "?",
                              "Editor");
    if (a == exit_cancel) return false;
    if (a == exit_yes) {
      std::string reason;
      // A failed save leaves the window open, so the edits are still there after the message.
      if (!editor_save(window, reason)) {
        message_box(BoxButtons::Ok, BoxIcon::Stop, 1, reason, "Editor");
        return false;
      }
    }
  }
  close_child_window(window);
  return true;
}

}  // namespace

// Help viewer.

int help_show(const std::string& path) {
  std::error_code ec;
  const fs::path page = fs::absolute(path, ec).lexically_normal();
  if (ec || !fs::is_regular_file(page, ec)) {
    missing_page(path);
    return -1;
  }
  std::string reason;
  // Returns 0 when the outside browser has taken the page, otherwise the number of the help
  // window, or -1 on failure. A browser that does not start is no error: its reason is dropped and
  // the page opens in a window here.
  if (!browser_program().empty() && start_browser(page.string(), reason)) return 0;
  const int window = open_child_window(WindowLayout{"Help", -1, -1, 700, 560, 0});
  WindowRecord* w = detail::window(window);
  if (!w) return -1;
  // The folder of the first page becomes the root for the life of the window. help_follow moves
  // help_page but leaves help_root, so links cannot climb out of this folder step by step.
  w->help_root = page.parent_path().string();
  w->help_page = page.string();
  set_status_parts(window, {-1});
  if (gui_backend().change) gui_backend().change(*w, Change::HelpPage, 0);
  return window;
}

void set_help_browser(std::string_view program) { browser_program() = std::string(program); }

const std::string& help_browser() { return browser_program(); }

void set_pdf_viewer(std::string_view program) { pdf_program() = std::string(program); }

const std::string& pdf_viewer() { return pdf_program(); }

bool help_file(const std::string& path, std::string& reason) {
  reason.clear();
  if (is_page(fs::path(path))) {
    // Both 0 (outside browser) and a window number are success, hence the test against -1 by sign.
    if (help_show(path) >= 0) return true;
    reason = "Help page not found: " + path;
    return false;
  }
  const std::string program = is_pdf(fs::path(path)) && !pdf_program().empty() ? pdf_program() : "xdg-open";
  bool started = false;
  if (gui_backend().open_with) {
    started = gui_backend().open_with(program, path, reason);
  } else {
    const os::ProcessResult r = os::start_process({program, path});
    started = r.started;
    reason = r.error;
  }
  if (!started) reason = program + " did not start: " + reason;
  return started;
}

bool help_follow(int window, std::string_view link) {
  WindowRecord* w = help_window(window);
  if (!w) {
    set_info_error(error_no_window);
    return false;
  }
  std::string target(link);
  if (const size_t hash = target.find('#'); hash != std::string::npos) target.resize(hash);
  // The scheme is looked for before the file prefix is cut off, and the tests below go back to
  // link for that prefix, as target no longer has it.
  const bool scheme = target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0;
  if (target.rfind("file://", 0) == 0) target = target.substr(7);
  fs::path p = fs::path(target);
  if (!scheme || link.rfind("file://", 0) == 0) {
    if (target.empty()) return true;  // an anchor of the page shown
    // Relative links count from the page shown, not from the root. On /doc/sub/a.htm the link
    // ../b.htm#top becomes /doc/b.htm, which is inside /doc; ../../b.htm becomes /b.htm and is
    // refused. Normalizing has to come before inside.
    if (p.is_relative()) p = fs::path(w->help_page).parent_path() / p;
    p = p.lexically_normal();
  }
  const fs::path root(w->help_root);
  const bool document = !pdf_program().empty() && is_pdf(p);
  if ((scheme && link.rfind("file://", 0) != 0) || !inside(p, root) || !(is_page(p) || document)) {
    set_status_text(window, 1, "Not shown here: " + std::string(link));
    return false;
  }
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) {
    missing_page(p.string());
    return false;
  }
  if (document) {
    std::string reason;
    bool started = false;
    if (gui_backend().open_with) {
      started = gui_backend().open_with(pdf_program(), p.string(), reason);
    } else {
      const os::ProcessResult r = os::start_process({pdf_program(), p.string()});
      started = r.started;
      reason = r.error;
    }
    set_status_text(window, 1, started ? "" : "The PDF viewer " + pdf_program() + " did not start: " + reason);
    return started;
  }
  // The page changes after all checks have passed, so a refused or missing link leaves the old
  // page as the base for the next relative link.
  w->help_page = p.string();
  set_status_text(window, 1, "");
  if (gui_backend().change) gui_backend().change(*w, Change::HelpPage, 0);
  return true;
}

// Printing.

PrintJob paginate(const std::string& name, std::string_view text, const PrintOptions& options) {
  PrintJob job;
  job.file = name;
  // Zero or negative options mean the defaults, which also keeps the page loop below advancing.
  const int per_page = options.lines_per_page > 0 ? options.lines_per_page : 60;
  const size_t columns = options.columns > 0 ? static_cast<size_t>(options.columns) : 100;
  std::vector<std::string> lines;
  size_t a = 0;
  while (a < text.size()) {
    size_t b = text.find('\n', a);
    if (b == std::string_view::npos) b = text.size();
    std::string line(text.substr(a, b - a));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (char& c : line)
      if (c == '\t') c = ' ';
    // The body runs at least once, so an empty line still takes a row. With 100 columns a line of
    // 250 characters gives rows of 100, 100 and 50, and one of exactly 100 gives a single row.
    do {
      lines.push_back(line.substr(0, columns));
      line = line.size() > columns ? line.substr(columns) : std::string();
    } while (!line.empty());
    a = b + 1;
  }
  const std::string base = fs::path(name).filename().string();
  // An empty text still gives one page with its header. 130 rows at 60 per page give pages of 60,
  // 60 and 10.
  for (size_t i = 0; i < lines.size() || job.pages.empty(); i += static_cast<size_t>(per_page)) {
    PrintPage page;
    page.header = base + "    Page " + std::to_string(job.pages.size() + 1);
    for (size_t k = i; k < lines.size() && k < i + static_cast<size_t>(per_page); ++k) page.lines.push_back(lines[k]);
    job.pages.push_back(std::move(page));
    if (lines.empty()) break;
  }
  return job;
}

bool print_text_file(const std::string& path, const PrintOptions& options, std::string& reason) {
  reason.clear();
  std::string text;
  std::string why;
  if (!read_file(path, text, &why)) {
    reason = "cannot read " + path + (why.empty() ? "" : ": " + why);
    return false;
  }
  PrintJob job = paginate(path, text, options);
  job.output = options.output;
  job.to_printer = options.to_printer;
  job.printer = options.printer;
  if (job.to_printer) {
    // The print goes to a file here, and writing over the source would destroy the text being
    // printed. The same test guards the output file below, after the user has had the chance to
    // choose it.
    if (!job.printer.file.empty() && io::same_file(job.printer.file, path)) {
      reason = job.printer.file + " is the file printed: refused, nothing written";
      return false;
    }
    if (!gui_backend().print) {
      reason = "the " + gui_backend().name + " backend cannot print";
      return false;
    }
    return gui_backend().print(job, reason);
  }
  if (job.output.empty()) {
    FileRequest r;
    r.flags = file_save | file_prompt | file_append_ext;
    r.title = "Print to file";
    r.filter = "PDF files (*.pdf)|*.pdf";
    r.start_name = fs::path(path).replace_extension(".pdf").filename().string();
    if (!select_file(r, job.output)) {
      // editor_handle compares this exact text to tell a cancelled dialog from a real failure, so
      // the two must change together.
      reason = "no output file chosen";
      return false;
    }
  }
  if (io::same_file(job.output, path)) {
    reason = job.output + " is the file printed: refused, nothing written";
    return false;
  }
  if (!gui_backend().print) {
    reason = "the " + gui_backend().name + " backend cannot print";
    return false;
  }
  return gui_backend().print(job, reason);
}

// Editor window.

namespace {

// The text of an editor's file: empty when the file does not exist yet;
// false when it exists and cannot be read.
bool editor_text(const std::string& path, std::string& text, std::string* why = nullptr, bool* cut = nullptr) {
  // With no such file, text is left as it was passed in, so callers hand over an empty string.
  std::error_code ec;
  if (cut) *cut = false;
  return !fs::exists(path, ec) || read_file(path, text, why, cut);
}

// The editor window id shows text for path, unmodified.
void show_editor_text(int id, const std::string& path, const TextViewOptions& options, const std::string& text) {
  open_text_view(id, options);
  text_insert(id, 1, text);
  WindowRecord* w = detail::window(id);
  // Setting the path is what makes the window an editor for editor_window. The modified flag is
  // cleared after the insertion, so the loaded text counts as unedited.
  w->editor_path = path;
  w->editor_modified = false;
}

}  // namespace

int open_editor_window(int window, const std::string& path, const EditorOptions& options) {
  std::string reason;
  return open_editor_window(window, path, options, reason);
}

int open_editor_window(int window, const std::string& path, const EditorOptions& options, std::string& reason) {
  reason.clear();
  std::string text;
  bool cut = false;
  // The file is read before a window is opened, so an unreadable file leaves no empty editor
  // behind.
  if (!editor_text(path, text, &reason, &cut)) {
    if (reason.empty()) reason = "it cannot be read";
    set_info_error(error_no_window);
    return -1;
  }
  if (!find_window(window)) {
    set_info_error(error_no_window);
    return -1;
  }
  const std::string title = options.title.empty() ? fs::path(path).filename().string() : options.title;
  const int id = open_child_window(WindowLayout{title, options.x, options.y, options.width, options.height, 0});
  WindowRecord* w = detail::window(id);
  if (!w) return -1;
  w->parent = window;
  // What is shown cut is never saved over the whole file.
  show_editor_text(id, path, TextViewOptions{options.read_only || cut, false, 1}, text);
  if (!options.modal) return id;
  // Modal: the editor's own loop; messages of other windows wait for the
  // program's loop, in order.
  std::deque<Message> others;
  // The window is looked up anew on each pass, since handling a message may have closed it.
  while (detail::window(id)) {
    Message m = wait_message();
    // Once the input has ended, a close request for another window is turned into one for the
    // editor; otherwise this loop would go on waiting for a message that cannot come.
    if (m.window == id || (input_ended() && m.kind == MessageKind::CloseRequest)) {
      if (m.window != id) m.window = id;
      if (!editor_handle(m) && m.kind == MessageKind::CloseRequest) close_child_window(id);
      continue;
    }
    if (options.drop_others) {
      // Another window's close request ends the editor; the rest is dropped.
      if (m.kind == MessageKind::CloseRequest) close_child_window(id);
      continue;
    }
    others.push_back(std::move(m));
  }
  // Held messages are posted after the loop; posted inside it, they would come straight back to
  // wait_message.
  for (Message& m : others) post_message(std::move(m));
  return 0;
}

bool editor_show_file(int window, const std::string& path) {
  WindowRecord* w = editor_window(window);
  // Unsaved edits are never replaced by another file: the caller gets false and the window stays
  // as it is.
  if (!w || w->editor_modified) return false;
  std::string text;
  bool cut = false;
  if (!editor_text(path, text, nullptr, &cut)) return false;
  show_editor_text(window, path, TextViewOptions{w->text.read_only || cut, w->text.command_line, w->text.font}, text);
  return true;
}

bool editor_save(int window, std::string& reason) {
  WindowRecord* w = editor_window(window);
  if (!w) {
    reason = "no editor window " + std::to_string(window);
    return false;
  }
  // The read-only state is not tested here; editor_close and editor_handle test it before they
  // call. A failed write returns with the modified flag still set.
  if (!io::write_file_replacing(w->editor_path, w->text.text, reason)) return false;
  w->editor_modified = false;
  return true;
}

bool editor_handle(const Message& m) {
  WindowRecord* w = editor_window(m.window);
  if (!w) return false;
  std::string reason;
  if (m.kind == MessageKind::Command && m.value1 == editor_command_save) {
    // On read-only text the command is taken and nothing is written.
    if (!w->text.read_only && !editor_save(m.window, reason))
      message_box(BoxButtons::Ok, BoxIcon::Stop, 1, reason, "Editor");
    return true;
  }
  if (m.kind == MessageKind::Command && m.value1 == editor_command_print) {
    if (!print_text_file(w->editor_path, PrintOptions{}, reason) && reason != "no output file chosen")
      message_box(BoxButtons::Ok, BoxIcon::Stop, 1, "Printing failed: " + reason, "Editor");
    return true;
  }
  if (m.kind == MessageKind::CloseRequest) {
    // The result is dropped on purpose of the return value: a close the user cancelled is handled
    // too, and the modal loop must not close the window after it.
    editor_close(m.window);
    return true;
  }
  return m.kind == MessageKind::Key;  // typing is the view's
}

bool resource_load_or_report(const std::string& path, ResourceSet& set) {
  std::string error;
  if (resource_load(path, set, error)) return true;
  message_box(BoxButtons::Ok, BoxIcon::Stop, 1, error, "Resource file");
  return false;
}

namespace detail {

void help_user_link(int window, std::string_view link) { help_follow(window, link); }

void editor_user_text(int window, std::string_view text) {
  WindowRecord* w = editor_window(window);
  // The view hands over its complete new text, which replaces the record's copy; editor_save
  // writes that copy.
  if (!w || w->text.read_only) return;
  w->text.text = std::string(text);
  w->editor_modified = true;
}

}  // namespace detail

}  // namespace korv::gui
