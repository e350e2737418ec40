/*
 * Trims texts, opens and closes text windows through integer handles, and tells which patterns and
 * points the plot's modules work on. The caller keeps the handle, and -1 means no window.
 */
#include "curvidex_plot_text.h"

#include <algorithm>

#include "curvidex_frame.h"
#include "curvidex_macros.h"
#include "curvidex_zoom_mode.h"
#include "korv_gui.h"

namespace curvidex_classic {

namespace gui = korv::gui;

// Only the space character counts as blank, so tabs stay. "ab  " has its last other character at 1
// and gives the first 2 characters.
std::string right_trimmed(const std::string& t) {
  const size_t e = t.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : t.substr(0, e + 1);
}

std::string left_adjusted(const std::string& t) {
  const size_t a = t.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : t.substr(a);
}

bool is_blank(const std::string& t) { return t.find_first_not_of(' ') == std::string::npos; }

// The handle may name a window that is already gone, so it is looked up before closing and reset
// either way.
void close_text_window(int& window) {
  if (window >= 0 && gui::find_window(window)) gui::close_child_window(window);
  window = -1;
}

void show_text_window(int& window, const std::string& title, float left, float top, float width, float height,
                      const std::vector<std::string>& lines, int wrap_columns, const std::vector<int>& colours,
                      const std::string& font_face) {
  close_text_window(window);
  gui::LineWindowOptions o;
  if (!font_face.empty()) o.font_face = font_face;
  o.title = utf8_text(title);
  o.left = left, o.top = top, o.width = width, o.height = height;
  o.wrap_columns = wrap_columns;
  // The window must hold the whole text: 200 lines keep the floor of 5000, 6000 lines raise it to
  // 6100.
  o.keep_lines = std::max(5000, static_cast<int>(lines.size()) + 100);
  window = gui::line_window_open(o);
  gui::window_icon(window, "glyphs/curvidex_icon.png");  // the program's icon
  // Line i in colours[i] (r + 256 g + 65536 b) when given, else the view's.
  for (size_t i = 0; i < lines.size(); ++i)
    gui::line_window_write(window, utf8_text(lines[i]), i < colours.size() ? colours[i] : -1);
}

int drawn_pattern_count(const curvidex_params& p) {
  return std::clamp(drawing_loop_patterns(p), 0, p.store.nombre_de_points.size());
}

bool export_left_out(const curvidex_params& p, int j, int k) {
  if (p.state.drawing.nb_excluded_regions > 0) return point_excluded(p, p.store.X(j, k));
  // The test reads columns 1 and 2 whatever k is, so a point is left out of every pattern alike.
  return p.state.kind.jana_prf_file && p.store.Y.cols() >= 2 && p.store.Y(j, 1) < 1.0e-6f && p.store.Y(j, 2) < 1.0e-6f;
}

}  // namespace curvidex_classic
