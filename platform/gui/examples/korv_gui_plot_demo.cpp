/*
 * Plots a parabola into a bitmap and shows that bitmap in the main window. The options at file
 * scope determine the points, make_points fills xs and ys from them, and draw_plot turns both into
 * a new bitmap, so the calls must come in that order. The message loop puts the existing bitmap
 * back on an expose, and draws a new one on a resize or after the options dialog is accepted.
 */
#include "korv_gui_plot_demo.h"

#include <cstdio>
#include <string>
#include <vector>

#include "korv_gui.h"

namespace korv::gui_demo {

namespace {

using namespace korv::gui;

struct Options {
  std::string title = "y = x^2";
  int points = 50;
  bool markers = true;
};

Options options;
int bitmap = 0;
std::vector<float> xs, ys;

MenuItem item(int command, const std::string& text) {
  MenuItem m;
  m.command = command;
  m.text = text;
  return m;
}

MenuItem popup(const std::string& text, std::vector<MenuItem> items) {
  MenuItem m;
  m.text = text;
  m.items = std::move(items);
  return m;
}

// A parabola over 0..10 in the given number of points.
void make_points() {
  // The count must be at least 2, since the step divides by points - 1; the dialog's minimum keeps
  // to this. With 5 points x is 0, 2.5, 5, 7.5, 10 and y ends at 100, which just fills the fixed
  // axes of draw_plot.
  xs.assign(static_cast<size_t>(options.points), 0.0f);
  ys.assign(static_cast<size_t>(options.points), 0.0f);
  for (int i = 0; i < options.points; ++i) {
    const float x = 10.0f * static_cast<float>(i) / static_cast<float>(options.points - 1);
    xs[static_cast<size_t>(i)] = x;
    ys[static_cast<size_t>(i)] = x * x;
  }
}

// The plot is drawn into a bitmap of the window's size and put into it.
void draw_plot() {
  const WindowRecord* w = find_window(0);
  // With no window or no area the previous bitmap stays as it is.
  if (!w || w->width < 1 || w->height < 1) return;
  // The old bitmap is released first, so this code holds one at a time.
  if (bitmap) bitmap_destroy(bitmap);
  bitmap = bitmap_create(w->width, w->height);
  draw_select_window(0);
  draw_area(0, 0, 1, 1);
  draw_units(0, 0, 1, 1);
  plot_area(0.15f, 0.15f, 0.85f, 0.85f);
  draw_select_bitmap(bitmap);
  draw_clear(colour_white);
  draw_colour(colour_black);
  XYPlot p;
  p.x_min = 0;
  p.x_max = 10;
  p.y_min = 0;
  p.y_max = 100;
  // Markers go in before the line, so the line is drawn over them.
  if (options.markers) p.series.push_back({xs, ys, colour_red, SeriesStyle::Markers, LineStyle::Solid, MarkerShape::Plus});
  p.series.push_back({xs, ys, colour_blue, SeriesStyle::Line, LineStyle::Solid, MarkerShape::Plus});
  p.axes.title = options.title;
  p.axes.x_label = "x";
  p.axes.y_label = "y";
  xy_plot(p);
  // Drawing goes back to the window, so that later calls do not land in the bitmap.
  draw_select_window(0);
  bitmap_put(0, bitmap);
}

// The options dialog: shown again while the number of points is no whole
// number in range.
void ask_options() {
  DialogRecord d;
  d.id = dialog_plot_options;
  d.caption = "Plot Options";
  auto control = [&d](int id, ControlKind kind, const char* text) -> Control& {
    Control c;
    c.id = id;
    c.kind = kind;
    c.text = text;
    d.controls.push_back(c);
    return d.controls.back();
  };
  control(field_title, ControlKind::EditField, "Title:");
  // The reference points into d.controls and may dangle once the next control is added, so the
  // limits are set before that.
  Control& points = control(field_points, ControlKind::IntegerField, "Points:");
  points.minimum = 2;
  points.maximum = 100000;
  control(box_markers, ControlKind::CheckBox, "Markers at the points");
  control(1, ControlKind::PushButton, "OK");
  control(2, ControlKind::PushButton, "Cancel");
  dialog_load(d);
  dialog_put_string(field_title, options.title);
  dialog_put_integer(field_points, options.points);
  dialog_put_check_box(box_markers, options.markers ? 1 : 0);
  for (;;) {
    // Only the OK button, id 1, goes on; any other result leaves the options and the plot
    // untouched.
    if (dialog_show() != 1) break;
    // Values are read into a fresh record, so a refused number cannot leave the current options
    // half changed.
    Options o;
    int markers = 0;
    dialog_get_string(field_title, o.title);
    dialog_get_check_box(box_markers, markers);
    o.markers = markers == 1;
    if (!dialog_get_integer(field_points, o.points)) {
      // The error is fetched before the message box, whose own calls might replace it.
      const int e = info_error();
      message_box(BoxButtons::Ok, BoxIcon::Exclamation, 1,
                  e == error_out_of_range ? "Points: from 2 to 100000" : "Points: not a whole number", "Plot Options");
      continue;
    }
    options = o;
    make_points();
    draw_plot();
    break;
  }
  dialog_unload();
}

std::string number(const char* format, float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, static_cast<double>(v));
  return buf;
}

}  // namespace

void open_plot_demo() {
  // State left from an earlier window in the same process is dropped. With bitmap at 0, draw_plot
  // does not try to destroy an id that belonged to that window.
  options = Options{};
  bitmap = 0;
  open_main_window(WindowLayout{"GUI kit plot demonstration", 40, 40, 640, 480, 0});
  set_menu(0, {popup("&File", {item(cmd_plot_exit, "E&xit")}), popup("&Plot", {item(cmd_plot_options, "&Options...")})});
  set_status_parts(0, {1});
  make_points();
  draw_plot();
}

int run_plot_demo_loop() {
  for (;;) {
    Message m = wait_message();
    switch (m.kind) {
      case MessageKind::Command:
        if (m.value1 == cmd_plot_options) ask_options();
        if (m.value1 == cmd_plot_exit) return 0;
        break;
      case MessageKind::Expose:
        // The stored bitmap is enough here; nothing is computed or drawn again.
        if (m.window == 0 && bitmap) bitmap_put(0, bitmap);
        break;
      case MessageKind::Resize:
        // The bitmap has the window's size, so a new size needs a new bitmap, while the points
        // stay the same.
        if (m.window == 0) draw_plot();
        break;
      case MessageKind::MouseDown:
        if (m.window == 0) {
          // The plot area runs from 0.15 to 0.85 of the window, so a click in the middle gives x =
          // (0.5 - 0.15) / 0.7 * 10 = 5 and y = 50.
          const DrawPoint u = graphics_to_user(m.gx, m.gy);
          set_status_text(0, 1, "x = " + number("%.3f", u.x) + ", y = " + number("%.2f", u.y));
        }
        break;
      case MessageKind::CloseRequest:
        // Closing the main window ends the loop without a question, with the same status as Exit.
        if (m.window == 0) return 0;
        break;
      default: break;
    }
  }
}

}  // namespace korv::gui_demo
