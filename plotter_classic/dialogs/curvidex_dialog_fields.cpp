/*
 * Turns the text of dialog fields into numbers and back, puts up and logs messages, names and
 * counts patterns, and readies plot limits and the dialog font. The readers write to the caller's
 * variable only once the whole check has passed, so a failed read keeps the earlier value. The
 * pattern routines number from 1 and take their upper bound from listed_patterns.
 * ensure_plot_limits and use_dialog_font store their results in the shared curvidex_params, where
 * later dialogs find them.
 */
#include "curvidex_dialog_fields.h"
#include "curvidex_format.h"

#include <algorithm>
#include <cmath>

#include "curvidex_log.h"
#include "curvidex_macros.h"
#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

// A null first value: the first character after the leading blanks ends the
// value at once.
bool null_first_value(std::string_view text) {
  // For " ,5" the first character after the blank is the comma, so the value is null. A blank text
  // gives npos and false here, and is left to the list read.
  const size_t at = text.find_first_not_of(" \t");
  return at != std::string_view::npos && (text[at] == ',' || text[at] == '/');
}

}  // namespace

bool read_field_real(std::string_view text, float& v) {
  if (null_first_value(text)) return false;
  // A null value ("2*") leaves the NaN, which no field takes.
  double d = std::nan("");
  if (korv::io::read_list_real(text, d) != korv::io::io_ok) return false;
  // Finiteness is tested after narrowing: "1e39" is finite as a double but overflows to infinity
  // as a float.
  const float f = static_cast<float>(d);
  if (!std::isfinite(f)) return false;
  v = f;
  return true;
}

bool read_field_integer(std::string_view text, int& v) {
  if (null_first_value(text)) return false;
  // A null value ("2*") leaves both starting values alone.
  int n = 0, m = 1;
  // The text is read twice from different starting values. "7" gives 7 and 7, while a null value
  // leaves 0 and 1, which differ and fail; a typed 0 gives 0 twice and is accepted.
  if (korv::io::read_list_int(text, n) != korv::io::io_ok || korv::io::read_list_int(text, m) != korv::io::io_ok ||
      n != m)
    return false;
  v = n;
  return true;
}

std::string field_text(float v) { return transf_variable_text_formate(v); }

std::string fixed_real(float v, int width, int decimals) {
  // Width 12 with 6 decimals gives the format "(f12.6)".
  const std::string f = "(f" + std::to_string(width) + "." + std::to_string(decimals) + ")";
  return curvidex_classic::fmt(f, v);
}

std::string fixed_integer(int v, int width) { return curvidex_classic::fmt("(i" + std::to_string(width) + ")", v); }

void dialog_log(curvidex_params& p, const std::string& line) {
  if (p.state.dirs.log_enabled) write_log_file(p, line);
}

void dialog_message(curvidex_params& p, const std::string& text, const char* title) {
  p.window.box_answer = gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::None, 1, text, title);
}

void dialog_refusal(curvidex_params& p, const std::string& text, const char* title) {
  dialog_message(p, text, title);
  dialog_log(p, " => " + text);
}

bool load_dialog_titled(int id, const std::string& caption) {
  if (!gui::dialog_load(id)) return false;
  const gui::DialogRecord* r = gui::find_dialog(id);
  if (!r) return false;
  // The found record is const, so the caption is set in a copy, and the second load takes that
  // copy.
  gui::DialogRecord copy = *r;
  copy.caption = caption;
  return gui::dialog_load(copy);
}

void append_ok_cancel(gui::DialogRecord& d, int ok, int x, int y) {
  // These two ids must match the ones the loop gives its buttons: ok = 9 makes OK 9 and Cancel 10.
  d.default_button = ok;
  d.cancel_button = ok + 1;
  for (int k = 0; k < 2; ++k) {
    gui::Control b;
    b.id = ok + k;
    b.kind = gui::ControlKind::PushButton;
    b.text = k == 0 ? "OK" : "Cancel";
    b.x = x + 50 * k, b.y = y, b.width = 40, b.height = 14;
    d.controls.push_back(b);
  }
}

std::string trimmed(std::string_view text) {
  // Only spaces are stripped, so a trailing tab stays.
  const size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string pattern_label(const curvidex_params& p, int i) {
  // A number outside the feature list is not looked up and gets an empty name, so 5 with three
  // entries reads "  5- ".
  const std::string name = i >= 1 && i <= p.store.data_file_features.size()
                               ? trimmed(p.store.data_file_features(i).short_name)
                               : std::string();
  return fixed_integer(i, 3) + "- " + name;
}

int listed_patterns(const curvidex_params& p) {
  // The clamp keeps loops over 1..n inside nombre_de_points and turns a negative count into 0.
  return std::clamp(drawing_loop_patterns(p), 0, p.store.nombre_de_points.size());
}

int first_drawn_pattern(const curvidex_params& p) {
  const int n = listed_patterns(p);
  for (int k = 1; k <= n; ++k)
    if (p.store.trace_pattern(k) != 0) return k;
  return 0;
}

int drawn_patterns(const curvidex_params& p) {
  const int n = listed_patterns(p);
  int count = 0;
  for (int k = 1; k <= n; ++k) count += p.store.trace_pattern(k) != 0 ? 1 : 0;
  return count;
}

void ensure_plot_limits(curvidex_params& p) {
  View_State& v = p.state.view;
  const Pattern_Store_Type& st = p.store;
  // The negated test also takes NaN limits as unmeasured. Equal limits count as measured, since a
  // single point has that extent.
  if (!(v.data_x_min <= v.data_x_max && v.data_y_min <= v.data_y_max)) {
    const int n = listed_patterns(p);
    bool found = false;
    for (int k = 1; k <= n; ++k) {
      if (st.trace_pattern(k) == 0) continue;
      // The stored count is capped by the rows of X, so j cannot run past the array.
      const int points = std::min(st.nombre_de_points(k), st.X.rows());
      for (int j = 1; j <= points; ++j) {
        const float x = st.X(j, k), y = st.Y(j, k);
        // The first point sets all four limits, so the old ones never enter a minimum or maximum.
        // X values 3 then 1 give 3..3, then 1..3.
        v.data_x_min = found ? std::min(v.data_x_min, x) : x;
        v.data_x_max = found ? std::max(v.data_x_max, x) : x;
        v.data_y_min = found ? std::min(v.data_y_min, y) : y;
        v.data_y_max = found ? std::max(v.data_y_max, y) : y;
        found = true;
      }
    }
    // With no drawn point, neither the data extent nor the view is touched.
    if (!found) return;
  }
  // Here equal limits count as unset, unlike above: a view of 0..0 over data 0..100 becomes
  // 0..100. X and Y are decided separately.
  if (!(v.view_x_min < v.view_x_max)) v.view_x_min = v.data_x_min, v.view_x_max = v.data_x_max;
  if (!(v.view_y_min < v.view_y_max)) v.view_y_min = v.data_y_min, v.view_y_max = v.data_y_max;
}

void use_dialog_font(curvidex_params& p, const Plot_Settings_Type& s) {
  const Text_Font& f = s.dialog_box_font;
  p.dialogs.dialog_face = trimmed(f.typeface);
  p.dialogs.dialog_points = f.size > 0 ? f.size : 0;
  p.dialogs.dialog_bold = f.bold;
  p.dialogs.dialog_italic = f.italic;
  p.dialogs.dialog_underline = f.underline;
  p.dialogs.dialog_strikeout = f.strikeout;
  // The set is edited as a local copy and takes effect with resource_use. The font fields of p are
  // filled first because in_dialog_font is handed p.
  gui::ResourceSet set = gui::resource_set();
  for (auto& [id, d] : set.dialogs) in_dialog_font(p, d);
  gui::resource_use(set);
}

}  // namespace curvidex_classic
