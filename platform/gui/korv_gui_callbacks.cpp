#include "korv_gui_callbacks.h"

#include <algorithm>

#include "korv_gui_shell.h"

namespace korv::gui {

namespace {

int scaled(float fraction, int extent) { return static_cast<int>(fraction * static_cast<float>(extent) + 0.5f); }

// Drops the oldest lines beyond the window's count.
void keep_last_lines(WindowRecord& w) {
  if (w.text.keep_lines <= 0) return;
  std::string& t = w.text.text;
  const long lines = std::count(t.begin(), t.end(), '\n');
  long drop = lines - w.text.keep_lines;
  size_t cut = 0;
  while (drop-- > 0) cut = t.find('\n', cut) + 1;
  if (cut > 0) t.erase(0, cut);
}

}  // namespace

int line_window_open(const LineWindowOptions& options) {
  const ScreenSize s = screen_size();
  WindowLayout layout{options.title, scaled(options.left, s.width), scaled(options.top, s.height),
                      scaled(options.width, s.width), scaled(options.height, s.height), 0};
  int id = find_window(0) ? open_child_window(layout) : open_main_window(layout);
  if (id < 0) return -1;
  WindowRecord* w = detail::window(id);
  w->text = TextView{};
  w->text.present = true;
  w->text.read_only = true;
  w->text.command_line = true;
  w->text.wrap_columns = options.wrap_columns;
  w->text.keep_lines = options.keep_lines;
  w->text.font_face = options.font_face;
  w->text.font_points = options.font_points;
  if (gui_backend().change) gui_backend().change(*w, Change::TextView, 0);
  return id;
}

bool line_window_write(int window, std::string_view line) {
  const WindowRecord* r = find_window(window);
  if (!r || !r->text.present) return false;
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.remove_suffix(1);
  const size_t width = r->text.wrap_columns > 0 ? static_cast<size_t>(r->text.wrap_columns) : line.size() + 1;
  std::string lines;
  do {
    lines.append(line.substr(0, width));
    lines += '\n';
    line.remove_prefix(std::min(width, line.size()));
  } while (!line.empty());
  if (!text_append(window, lines)) return false;
  keep_last_lines(*detail::window(window));
  return true;
}

bool line_window_read(int window, std::string& line) {
  line.clear();
  if (!find_window(window)) return false;
  for (;;) {
    Message m = run_modal_loop(window);
    if (m.kind == MessageKind::ModalAnswer) {
      line = m.text;
      return true;
    }
    if (m.kind == MessageKind::CloseRequest) return false;
  }
}

std::string line_window_text(int window) {
  const WindowRecord* r = find_window(window);
  if (!r) return {};
  std::string t = r->text.text;
  if (!t.empty() && t.back() == '\n') t.pop_back();
  return t;
}

}  // namespace korv::gui
