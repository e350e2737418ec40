/*
 * Holds the callback side of the kit in one process-wide record: window routines, mouse watches,
 * button functions, recorded drawings and the current pen, font and clip. The loop takes a message
 * from the queue, offers it to callbacks_dispatch, and passes commands that nobody took on to the
 * caller's set. Portion drawing stamps the current state into an op, which is drawn at once and,
 * while a window is recording, also kept for replay on Expose or Resize. Item dialogs turn a list
 * of items into numbered controls and write the variables back after the typed fields pass their
 * checks. Line windows, choosers, printing and process start are built on these parts.
 */
#include "korv_gui_callbacks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cmath>
#include <map>

#include "korv_gui_callbacks_internal.h"
#include "korv_gui_controls.h"
#include "korv_gui_dialog.h"
#include "korv_gui_hardcopy.h"
#include "korv_gui_hardcopy_bmp.h"
#include "korv_gui_hardcopy_internal.h"
#include "korv_gui_modal.h"
#include "korv_gui_recording.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units_device.h"
#include "korv_os.h"
#include "korv_gui_shell.h"

namespace korv::gui {

namespace {

// Adds a half before the cast, so a non-negative product is rounded to the nearest pixel: 0.25 of
// 1366 is 341.5 and gives 342.
int scaled(float fraction, int extent) { return static_cast<int>(fraction * static_cast<float>(extent) + 0.5f); }

// Drops the oldest lines beyond the window's count.
void keep_last_lines(WindowRecord& w) {
  // A count of zero or less means the window keeps all its text.
  if (w.text.keep_lines <= 0) return;
  std::string& t = w.text.text;
  const long lines = std::count(t.begin(), t.end(), '\n');
  long drop = lines - w.text.keep_lines;
  // Each pass moves the cut just past one more newline. With "a\nb\nc\n" and two lines to keep,
  // one line is dropped, the cut is 2 and "b\nc\n" stays. The search cannot fail, because fewer
  // newlines are dropped than were counted.
  size_t cut = 0;
  while (drop-- > 0) cut = t.find('\n', cut) + 1;
  if (cut == 0) return;
  t.erase(0, cut);
  auto& runs = w.text.colour_runs;
  // Runs that begin in the dropped text go as a whole, and they go before the shift below, so that
  // subtracting the cut cannot take a start below zero.
  std::erase_if(runs, [cut](const TextView::ColourRun& r) { return r.start < cut; });
  for (TextView::ColourRun& r : runs) r.start -= cut;
}

}  // namespace

// Opens the main window when there is no window 0 yet, otherwise a child window. Position and size
// come as fractions of the screen. Returns the window's number, or -1 when it could not be opened.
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
  // The back end is told only once all the text settings are in the record, since it is handed the
  // record itself. The hook may be absent.
  if (gui_backend().change) gui_backend().change(*w, Change::TextView, 0);
  return id;
}

// Colour -1 means the line gets no colour run.
bool line_window_write(int window, std::string_view line) { return line_window_write(window, line, -1); }

// Writes one logical line, without its trailing blanks and carriage returns, cut into pieces of
// wrap_columns characters without regard to words. With 4 columns "abcdefghij" goes in as
// "abcd\nefgh\nij\n".
bool line_window_write(int window, std::string_view line, int colour) {
  const WindowRecord* r = find_window(window);
  if (!r || !r->text.present) return false;
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.remove_suffix(1);
  // Without wrapping the width is one more than the length, so a single piece takes the whole line
  // and the width is never zero.
  const size_t width = r->text.wrap_columns > 0 ? static_cast<size_t>(r->text.wrap_columns) : line.size() + 1;
  std::string lines;
  // The test stands at the end so that an empty line still writes its newline.
  do {
    lines.append(line.substr(0, width));
    lines += '\n';
    line.remove_prefix(std::min(width, line.size()));
  } while (!line.empty());
  // The run is known before the text goes in, so the back ends draw it so.
  std::vector<TextView::ColourRun>& runs = detail::window(window)->text.colour_runs;
  // The run starts where the text ends now and leaves out the last newline: the 13 characters of
  // "abcd\nefgh\nij\n" give a run of 12. If the append fails it is taken off again, or it would
  // colour whatever is written next.
  if (colour >= 0) runs.push_back({r->text.text.size(), lines.size() - 1, colour});
  if (!text_append(window, lines)) {
    if (colour >= 0) runs.pop_back();
    return false;
  }
  keep_last_lines(*detail::window(window));
  return true;
}

// Runs the modal loop until it brings an answer or a close request; messages of other kinds that
// come out of it are passed over. On false the line is left empty.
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

// Makes the standard input and output units read from and write to a line window. A negative
// number gives both units back their usual connection. The window must have a text view with a
// command line.
bool line_window_console(int window) {
  if (window < 0) {
    io::reconnect_standard_unit(io::stdin_unit);
    io::reconnect_standard_unit(io::stdout_unit);
    return true;
  }
  const WindowRecord* r = find_window(window);
  if (!r || !r->text.present || !r->text.command_line) return false;
  io::UnitDevice in;
  in.name = "console @" + std::to_string(window);
  // Both functions hold the window's number, not its record, and look it up at each call. Once the
  // window is gone, reading reports the end of input and writing reports a write error.
  in.read = [window](std::string& line) { return line_window_read(window, line) ? io::io_ok : io::io_end; };
  io::UnitDevice out;
  out.name = in.name;
  out.write = [window](std::string_view line) { return line_window_write(window, line) ? io::io_ok : io::io_write_error; };
  return io::open_unit_device(io::stdin_unit, std::move(in)) == io::io_ok &&
         io::open_unit_device(io::stdout_unit, std::move(out)) == io::io_ok;
}

// Leaves off the last newline, which line_window_write adds to what it writes, so the result ends
// with the last line's own text.
std::string line_window_text(int window) {
  const WindowRecord* r = find_window(window);
  if (!r) return {};
  std::string t = r->text.text;
  if (!t.empty() && t.back() == '\n') t.pop_back();
  return t;
}

}  // namespace korv::gui

// ---------------------------------------------------------------------------
// Callbacks, mouse, recorded drawing

namespace korv::gui {

namespace {

// What a window asked to hear about the mouse, and the state of the press in progress. x0, y0 is
// where the button went down; x1, y1 is the corner of the band last drawn. While band is true that
// band is on the screen and must be drawn once more, with the same corners, to vanish.
struct Watch {
  int mask = 0;
  std::function<void(const MouseEvent&)> fn;
  bool down = false, dragging = false, band = false;
  int button = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixels
};

// One drawing call with the pen, fill, font and clip in force when it was made, so that a replay
// does not depend on what has been set since.
struct PortionOp {
  DrawKind kind = DrawKind::Polyline;
  int colour = colour_black;
  LineStyle line = LineStyle::Solid;
  int width = 1;
  FillMode fill = FillMode::Outline;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string text;
  int font = 0;  // a font_new handle; 0: the height y2 in portions
  TextJustify justify = TextJustify::Left;
  // Polygon and polyline: count points from first on in the drawing's
  // point store (Markers: a circle at x1, y1 of radius x2).
  size_t first = 0;
  // Zero for shapes that need no point list. A Polyline with count zero is the single line from
  // x1, y1 to x2, y2.
  int count = 0;
  bool clipped = false;  // the pixels held to the rectangle (portion_clip)
  float cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
};

// The record of a window; the points of its polygons and polylines in one
// store that only grows, so that recording a redraw again allocates nothing.
struct Drawing {
  bool recording = false;
  std::vector<PortionOp> ops;
  std::vector<float> xs, ys;
};

// The state shared by the functions here. callbacks_clear replaces it as a whole, so a new field
// with a default value is reset there without further code.
struct Facade {
  std::map<int, WindowCallbacks> windows;
  std::map<int, Watch> watches;
  std::map<std::pair<int, int>, std::function<void()>> buttons;
  std::map<int, Drawing> drawings;
  std::string clipboard;            // the text last marked
  std::map<int, std::string> marks;  // the text marked in each window
  Watch mark_watch;                  // marks of windows whose own watch asks for none
  int colour = colour_black;
  LineStyle line = LineStyle::Solid;
  int width = 1;
  FillMode fill = FillMode::Outline;
  std::vector<FontData> fonts;  // handle k is fonts[k - 1]
  int font = 0;
  TextJustify justify = TextJustify::Left;
  int bitmap = 0;  // portion drawing into this bitmap (0: the windows)
  struct {
    bool on = false;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  } clip;  // portion_clip's rectangle
};

// Built at the first call, so it can also be used by code that runs before main.
Facade& facade() {
  static Facade f;
  return f;
}

// Portion units on the window (or the bitmap drawn into): x right, y down.
bool select_portions(int window) {
  // A bitmap that has been begun takes precedence, and the window number is then ignored.
  const int b = facade().bitmap;
  if (!(b ? draw_select_bitmap(b) : draw_select_window(window))) return false;
  draw_area(0.0f, 0.0f, 1.0f, 1.0f);
  // The vertical units run from 1 to 0, which puts 0 at the top edge.
  return draw_units(0.0f, 1.0f, 1.0f, 0.0f);
}

// Handle 0 and handles out of range give null. The pointer goes into the font table and may be
// invalid after the next font_new, so copy the data before adding a font.
const FontData* font_of(int handle) {
  const std::vector<FontData>& f = facade().fonts;
  return handle >= 1 && handle <= static_cast<int>(f.size()) ? &f[static_cast<size_t>(handle - 1)] : nullptr;
}

// Only s is folded to lower case, so the prefix must be given in lower case. The cast to unsigned
// char is needed because tolower is undefined for negative values.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// Matches the start of the name, so "Courier New" and "Times New Roman" find their fonts; a name
// that matches nothing, such as "Arial", gets Helvetica.
int drawing_font(const FontData& f) {
  if (starts_with_nocase(f.face, "courier")) return font_courier;
  if (starts_with_nocase(f.face, "times")) return font_times;
  if (starts_with_nocase(f.face, "symbol")) return font_symbol;
  return font_helvetica;
}

// A point is 96 / 72 pixels; a character is 0.6 of the height wide.
constexpr float pixels_a_point = 96.0f / 72.0f;
constexpr float character_aspect = 0.6f;

// Text size and font of the current portion target for a font handle (0:
// height in portions).
void text_setup(int font, float height) {
  // The target must already be selected, since the pixel size below is measured in its units.
  const FontData* f = font_of(font);
  if (!f) {
    // Style bits and angle are put back to none, or those of a font used earlier would carry over
    // to this text.
    draw_text_font(font_system, 0);
    draw_text_angle(0.0f);
    draw_text_size(height * character_aspect, height);
    return;
  }
  // The distance between two neighbouring pixels gives the size of one pixel in portion units. A
  // 12 point font is 12 * 96 / 72 = 16 pixels high, which is 0.04 portions in a window 400 pixels
  // high. Text in such a font therefore keeps its pixel size when the window is resized.
  const DrawPoint one = pixel_to_graphics(1.0f, 1.0f), origin = pixel_to_graphics(0.0f, 0.0f);
  const float px = f->points * pixels_a_point;
  draw_text_size(std::fabs(one.x - origin.x) * px * character_aspect, std::fabs(one.y - origin.y) * px);
  int bits = 0;
  if (f->bold) bits |= text_bold;
  if (f->italic) bits |= text_italic;
  if (f->underline) bits |= text_underline;
  draw_text_font(drawing_font(*f), bits);
  draw_text_angle(f->escapement);
}

// One record drawn; xs, ys the points of a polygon or polyline.
bool draw_op_within(int window, const PortionOp& op, std::span<const float> xs, std::span<const float> ys);

bool draw_op(int window, const PortionOp& op, std::span<const float> xs, std::span<const float> ys) {
  if (!select_portions(window)) return false;
  if (!op.clipped) return draw_op_within(window, op, xs, ys);
  // The clip is set after the target is selected and taken off before returning, also when the
  // drawing fails, so that it does not cut the next op.
  draw_clip_pixels(op.cx1, op.cy1, op.cx2, op.cy2);
  const bool ok = draw_op_within(window, op, xs, ys);
  draw_clip_off();
  return ok;
}

bool draw_op_within(int, const PortionOp& op, std::span<const float> xs, std::span<const float> ys) {
  // The whole drawing state is set for each op, so that ops can be replayed in a row without one's
  // colour, style or mode leaking into the next.
  draw_colour(op.colour);
  draw_line_style(op.line, op.width);
  draw_fill(op.fill);
  draw_mode(DrawMode::Normal);
  switch (op.kind) {
    case DrawKind::Rectangle: return draw_rectangle(op.x1, op.y1, op.x2, op.y2);
    case DrawKind::Text: {
      text_setup(op.font, op.y2);
      // Only the justification is changed for this text. The vertical placing is passed back as
      // found, and the old justification is restored afterwards.
      const DrawState before = draw_state();
      draw_text_style(op.justify, before.vertical);
      const bool ok = draw_text(op.x1, op.y1, op.text);
      draw_text_style(before.justify, before.vertical);
      return ok;
    }
    case DrawKind::Markers: return draw_circle(op.x1, op.y1, op.x2);
    case DrawKind::Polygon: return draw_polygon(xs, ys);
    default:
      // portion_line makes an op without points, which is why both cases arrive here.
      if (op.count > 0) return draw_polyline(xs, ys);
      return draw_line(op.x1, op.y1, op.x2, op.y2);
  }
}

// The common way of the portion_ drawing calls: stamps the current state into the op, keeps it if
// the window is recording, and draws it at once from the caller's points.
bool portion(int window, PortionOp op, std::span<const float> xs = {}, std::span<const float> ys = {}) {
  Facade& f = facade();
  op.colour = f.colour, op.line = f.line, op.width = f.width, op.fill = f.fill;
  op.clipped = f.clip.on;
  op.cx1 = f.clip.x1, op.cy1 = f.clip.y1, op.cx2 = f.clip.x2, op.cy2 = f.clip.y2;
  op.count = static_cast<int>(xs.size());
  auto it = f.drawings.find(window);
  // Only drawing meant for the window itself is kept. While a bitmap has been begun or a hardcopy
  // is active, the op is drawn but does not enter the window's record.
  if (f.bitmap == 0 && !hardcopy_active() && it != f.drawings.end() && it->second.recording) {
    Drawing& d = it->second;
    // An index, not a pointer, since the store may move as it grows. After a polygon of 5 points a
    // polyline of 3 gets first 5 and count 3, and the next op starts at 8. One index serves both
    // stores because xs and ys come in equal length.
    op.first = d.xs.size();
    d.xs.insert(d.xs.end(), xs.begin(), xs.end());
    d.ys.insert(d.ys.end(), ys.begin(), ys.end());
    d.ops.push_back(op);
  }
  return draw_op(window, op, xs, ys);
}

// Pixel 150 in a window 600 wide is 0.25. A window without extent gives 0 instead of a division by
// zero.
float portion_x(const WindowRecord& w, int x) { return w.width > 0 ? static_cast<float>(x) / w.width : 0.0f; }
float portion_y(const WindowRecord& w, int y) { return w.height > 0 ? static_cast<float>(y) / w.height : 0.0f; }

// The rubber band in XOR: drawing it again erases it.
void band(int window, const Watch& w) {
  // Erasing works only if the corners, and the window's size, are the same as when the band was
  // drawn.
  const WindowRecord* r = find_window(window);
  if (!r || !select_portions(window)) return;
  draw_colour(colour_white);
  draw_line_style(LineStyle::Dotted, 1);
  draw_fill(FillMode::Outline);
  draw_mode(DrawMode::Xor);
  draw_rectangle(portion_x(*r, w.x0), portion_y(*r, w.y0), portion_x(*r, w.x1), portion_y(*r, w.y1));
  draw_mode(DrawMode::Normal);
}

std::string two(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

// Calls the watch's function if its mask has the event's bit. The log line is written first, so it
// stands before what the function itself logs. A click at 0.25, 0.5 in window 1 gives a line
// ending in "at 0.25,0.50 @1".
void fire(Watch& w, MouseEvent e) {
  if (!(w.mask & e.kind) || !w.fn) return;
  char code[16];
  std::snprintf(code, sizeof code, "0x%x", e.kind);
  std::string line = std::string("mouse ") + code;
  if (e.kind == mouse_box)
    line += " box " + two(e.x) + "," + two(e.y) + " " + two(e.x2) + "," + two(e.y2);
  else if (e.kind == mouse_text_marked)
    line += " text " + gui::quoted(e.text);
  else
    line += " at " + two(e.x) + "," + two(e.y);
  recording_line(line + " @" + std::to_string(e.window));
  w.fn(e);
}

// Turns raw button and pointer messages into clicks, boxes and moves. Returns true for an existing
// window with a watch, whether or not its mask let an event through.
bool mouse(const Message& m) {
  auto it = facade().watches.find(m.window);
  const WindowRecord* r = find_window(m.window);
  if (it == facade().watches.end() || !r) return false;
  Watch& w = it->second;
  MouseEvent e;
  e.window = m.window;
  e.key_state = m.key_state;
  e.x = portion_x(*r, m.x);
  e.y = portion_y(*r, m.y);
  if (m.kind == MessageKind::MouseDown) {
    w.down = true;
    w.dragging = w.band = false;
    w.button = m.value1;
    w.x0 = w.x1 = m.x;
    w.y0 = w.y1 = m.y;
  } else if (m.kind == MessageKind::MouseMove) {
    if (w.down && w.button == 1) {
      // Each axis is measured by itself, and the pointer must go further than drag_distance. Once
      // set, dragging stays set until the next press, so coming back to the start does not make a
      // click.
      if (std::abs(m.x - w.x0) > drag_distance || std::abs(m.y - w.y0) > drag_distance) w.dragging = true;
      if (w.dragging && (w.mask & mouse_box)) {
        // The old band is erased with its old corner before x1, y1 change; the other order would
        // leave its lines on the screen.
        if (w.band) band(m.window, w);
        w.x1 = m.x, w.y1 = m.y;
        band(m.window, w);
        w.band = true;
      }
    }
    e.kind = mouse_moved;
    // Moves are reported with no button held too; the mask decides whether the function hears of
    // them.
    fire(w, e);
  } else if (m.kind == MessageKind::MouseUp && w.down) {
    w.down = false;
    // Checked again here, because the release may come without a move message before it.
    if (std::abs(m.x - w.x0) > drag_distance || std::abs(m.y - w.y0) > drag_distance) w.dragging = true;
    // The band goes before the function is called, so that what the function draws does not mix
    // with the XOR lines.
    if (w.band) band(m.window, w);
    w.band = false;
    if (w.dragging && w.button == 1) {
      e.kind = mouse_box;
      // The corners are given in the order of the drag and not sorted: a drag up and to the left
      // has x greater than x2 and y greater than y2.
      e.x = portion_x(*r, w.x0), e.y = portion_y(*r, w.y0);
      e.x2 = portion_x(*r, m.x), e.y2 = portion_y(*r, m.y);
    } else if (!w.dragging) {
      // A click is where the button went down.
      e.x = portion_x(*r, w.x0), e.y = portion_y(*r, w.y0);
      // A press of a button other than 1 or 3 gives kind 0, and nothing is fired.
      e.kind = w.button == 3 ? mouse_right_click : w.button == 1 ? mouse_click : 0;
    }
    if (e.kind) fire(w, e);
  }
  return true;
}

bool repaint(const Message& m) {
  Facade& f = facade();
  // The recorded drawing comes first and the paint routine draws on top of it. A window that has a
  // record counts as handled even if it has no paint routine.
  const bool drawn = f.drawings.count(m.window) > 0;
  if (drawn) drawing_repaint(m.window);
  auto it = f.windows.find(m.window);
  if (it != f.windows.end() && it->second.paint) {
    it->second.paint(m.window);
    return true;
  }
  return drawn;
}

}  // namespace

// Replaces the routines registered earlier for the window as a whole; an entry left empty in the
// new set is no longer called.
bool callbacks_register(int window, const WindowCallbacks& callbacks) {
  if (!find_window(window)) return false;
  facade().windows[window] = callbacks;
  return true;
}

bool mouse_watch(int window, int mask, std::function<void(const MouseEvent&)> fn) {
  if (!find_window(window)) return false;
  Watch& w = facade().watches[window];
  // Starting from a fresh Watch also forgets a press in progress, so a button held during the
  // change gives no click or box on release.
  w = Watch{};
  w.mask = mask;
  w.fn = std::move(fn);
  enable_message(MessageKind::MouseUp, true);
  enable_message(MessageKind::MouseMove, true);
  return true;
}

void mark_watch(std::function<void(const MouseEvent&)> fn) {
  Watch& w = facade().mark_watch;
  w = Watch{};
  // The mask is set before fn is moved away, since fn may test as empty afterwards. An empty
  // function switches the shared watch off.
  w.mask = fn ? mouse_text_marked : 0;
  w.fn = std::move(fn);
}

bool button_callback(int dialog, int button, std::function<void()> fn) {
  facade().buttons[{dialog, button}] = std::move(fn);
  return true;
}

// Font handles, recorded drawings, marks and pen settings go along with the callbacks, so handles
// got before this call are no longer valid. The item dialogs shown are held outside this record
// and stay as they are.
void callbacks_clear() {
  facade() = Facade{};
  detail::callback_bars_clear();
}

std::string marked_text() { return facade().clipboard; }

std::string window_marked_text(int window) {
  const auto it = facade().marks.find(window);
  return it == facade().marks.end() ? std::string() : it->second;
}

bool copy_to_clipboard(int window) {
  const std::string t = window_marked_text(window);
  // Without a mark the clipboard is left as it is.
  if (t.empty()) return false;
  clipboard_put_text(t);
  return true;
}

bool cancel_drag_mark(int window) {
  const WindowRecord* w = find_window(window);
  if (!w) return false;
  // Only this window's mark is forgotten; marked_text() still gives the text last marked.
  facade().marks.erase(window);
  if (gui_backend().text_unmark) gui_backend().text_unmark(*w);
  return true;
}

void clipboard_put_text(std::string_view text) {
  if (gui_backend().clipboard_put) gui_backend().clipboard_put(std::string(text));
}

std::string clipboard_text() { return gui_backend().clipboard_get ? gui_backend().clipboard_get() : std::string(); }

// Returns whether somebody took the message. The loop uses a false for commands, keys and buttons
// to try the next receiver.
bool callbacks_dispatch(const Message& m) {
  Facade& f = facade();
  switch (m.kind) {
    case MessageKind::MouseDown:
    case MessageKind::MouseUp:
    case MessageKind::MouseMove: return mouse(m);
    case MessageKind::Expose:
    case MessageKind::Resize: return repaint(m);
    case MessageKind::PushButton: {
      auto b = f.buttons.find({m.dialog, m.value1});
      // A missing or empty function leaves the button untaken, so that the loop can offer it to
      // modeless_button.
      if (b == f.buttons.end() || !b->second) return false;
      b->second();
      return true;
    }
    case MessageKind::Command:
    case MessageKind::Key: {
      // The mark is stored and reported here, and the command then still goes on to the window's
      // command routine below.
      if (m.kind == MessageKind::Command && m.value1 == kit_copy_text) {
        // Marked text: to the clipboard, and to a watch that asks for it.
        f.clipboard = m.text;
        f.marks[m.window] = m.text;
        auto w = f.watches.find(m.window);
        MouseEvent e;
        e.window = m.window;
        e.kind = mouse_text_marked;
        e.text = m.text;
        // The window's own watch comes first if it asks for marks. Otherwise the shared one is
        // told, also when the window has a watch for other events.
        if (w != f.watches.end() && (w->second.mask & mouse_text_marked))
          fire(w->second, e);
        else
          fire(f.mark_watch, e);
      }
      auto it = f.windows.find(m.window);
      if (it == f.windows.end() || !it->second.command) return false;
      // Keys are shifted by kit_code, so the routine can tell them from menu commands: key value
      // 65 arrives as kit_code + 65, command 65 as 65.
      return it->second.command(m.kind == MessageKind::Key ? kit_code + m.value1 : m.value1);
    }
    default: return false;
  }
}

namespace {
bool modeless_button(int control);
}  // namespace

void run_callback_loop(const CallbackSet& cb) {
  for (;;) {
    Message m = wait_message();
    if (m.kind == MessageKind::CloseRequest) {
      const WindowRecord* w = find_window(m.window);
      // Closing the modeless item dialog shuts that box alone; no command routine hears of it and
      // the loop goes on.
      if (w && w->kind == WindowKind::Dialog && item_dialog_modeless() != 0 && w->dialog.id == item_dialog_modeless()) {
        item_dialog_close();
        continue;
      }
      auto it = facade().windows.find(m.window);
      const bool has = it != facade().windows.end();
      // The command routine hears of the close of its own window, but only the close of window 0
      // can end the loop.
      if (has && it->second.command) it->second.command(kit_close);
      if (m.window != 0) continue;
      // Both checks must agree, and a missing check counts as agreement. If the window's own check
      // refuses, the caller's is not asked.
      const bool ok = (!has || !it->second.close_check || it->second.close_check(m.window)) &&
                      (!cb.close_check || cb.close_check(m));
      if (ok || input_ended()) return;  // a script that ended cannot answer again
      continue;
    }
    bool taken = callbacks_dispatch(m);
    // Second chance for a button of the modeless box that has no function of its own.
    if (!taken && m.kind == MessageKind::PushButton && m.dialog != 0 && m.dialog == item_dialog_modeless())
      taken = modeless_button(m.value1);
    switch (m.kind) {
      case MessageKind::Command:
      case MessageKind::Key:
      case MessageKind::Timer:
      case MessageKind::PushButton:
        // Commands, keys, timers and buttons reach the caller's set only if nobody took them.
        // Paint and mouse messages below are passed on even when a window routine has had them.
        if (!taken && cb.on_command) cb.on_command(m);
        break;
      case MessageKind::Expose:
      case MessageKind::Resize:
        if (cb.on_paint) cb.on_paint(m);
        break;
      case MessageKind::MouseDown:
      case MessageKind::MouseUp:
      case MessageKind::MouseMove:
        if (cb.on_mouse) cb.on_mouse(m);
        break;
      default: break;
    }
  }
}

void serve_callback_loop() { run_callback_loop(CallbackSet{}); }

// For code that works for a long time without returning to the loop: handles repaints and buttons
// that have a function, and leaves the other messages in the queue for the loop.
void serve_callbacks() {
  serve_events();
  std::vector<Message> kept;
  Message m;
  while (poll_message(m) && m.kind != MessageKind::None) {
    const bool ours = m.kind == MessageKind::Expose || m.kind == MessageKind::Resize ||
                      (m.kind == MessageKind::PushButton && facade().buttons.count({m.dialog, m.value1}));
    if (!(ours && callbacks_dispatch(m))) kept.push_back(m);
  }
  // Put back only after the queue is empty, or the loop above would fetch the same messages again
  // without end. They keep their order among themselves.
  for (const Message& k : kept) post_message(k);
}

// Starts the window's record afresh. Ops from portion calls are kept until drawing_record_end, and
// stay for replay after it.
bool drawing_record_begin(int window) {
  if (!find_window(window)) return false;
  Drawing& d = facade().drawings[window];
  d.ops.clear();
  d.xs.clear(), d.ys.clear();
  d.recording = true;
  return true;
}

// Goes on with the record the window has, or starts an empty one if it has none.
bool drawing_record_append(int window) {
  if (!find_window(window)) return false;
  facade().drawings[window].recording = true;
  return true;
}

bool drawing_record_end(int window) {
  auto it = facade().drawings.find(window);
  if (it == facade().drawings.end()) return false;
  it->second.recording = false;
  return true;
}

bool drawing_repaint(int window) {
  auto it = facade().drawings.find(window);
  if (it == facade().drawings.end() || !find_window(window)) return false;
  const Drawing& d = it->second;
  // Calls draw_op and not portion, so a replay uses the stored pens and does not add itself to a
  // record still open. The target is chosen anew for each op: with a bitmap begun, the replay
  // lands in the bitmap.
  for (const PortionOp& op : d.ops) {
    const size_t n = static_cast<size_t>(op.count);
    draw_op(window, op, std::span<const float>(d.xs.data() + op.first, n), std::span<const float>(d.ys.data() + op.first, n));
  }
  return true;
}

// Holds for later portion calls in all windows; ops already recorded keep the pen they were made
// with.
void portion_pen(int colour, LineStyle style, int width) {
  facade().colour = colour;
  facade().line = style;
  facade().width = width;
}

PortionPen portion_pen_current() { return {facade().colour, facade().line, facade().width}; }

void portion_brush(FillMode fill) { facade().fill = fill; }

bool portion_clip(float x1, float y1, float x2, float y2) {
  // A corner that is not finite is refused and the clip in force stays unchanged.
  if (!(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2))) {
    set_info_error(error_bad_points);
    return false;
  }
  Facade& f = facade();
  f.clip = {true, x1, y1, x2, y2};
  return true;
}

void portion_clip_off() { facade().clip.on = false; }

bool portion_line(int window, float x1, float y1, float x2, float y2) {
  PortionOp op;
  op.kind = DrawKind::Polyline;
  op.x1 = x1, op.y1 = y1, op.x2 = x2, op.y2 = y2;
  return portion(window, op);
}

bool portion_rectangle(int window, float x1, float y1, float x2, float y2) {
  PortionOp op;
  op.kind = DrawKind::Rectangle;
  op.x1 = x1, op.y1 = y1, op.x2 = x2, op.y2 = y2;
  return portion(window, op);
}

bool portion_circle(int window, float cx, float cy, float r) {
  PortionOp op;
  op.kind = DrawKind::Markers;
  op.x1 = cx, op.y1 = cy, op.x2 = r;
  return portion(window, op);
}

bool portion_polygon(int window, std::span<const float> x, std::span<const float> y) {
  // Equal lengths are a rule of the point store, where one first and one count serve both
  // coordinates.
  if (x.size() != y.size() || x.size() < 3) return false;
  PortionOp op;
  op.kind = DrawKind::Polygon;
  return portion(window, op, x, y);
}

bool portion_polyline(int window, std::span<const float> x, std::span<const float> y) {
  if (x.size() != y.size() || x.size() < 2) return false;
  PortionOp op;
  op.kind = DrawKind::Polyline;
  return portion(window, op, x, y);
}

bool portion_text(int window, float x, float y, std::string_view text, float height) {
  PortionOp op;
  op.kind = DrawKind::Text;
  // The height travels in y2 and counts only when the current font is 0; a font handle brings its
  // own size.
  op.x1 = x, op.y1 = y, op.y2 = height;
  op.text = std::string(text);
  op.font = facade().font;
  op.justify = facade().justify;
  return portion(window, op);
}

void portion_justify(TextJustify justify) { facade().justify = justify; }

// Adds a font to the table and returns its handle, counted from 1; 0 means a blank name or a size
// below 1. The same font asked for twice gives two handles.
int font_new(std::string_view face, int points, int style, float escapement) {
  const size_t first = face.find_first_not_of(' ');
  if (first == std::string_view::npos || points < 1) return 0;
  FontData f;
  // At least one character is not a blank here, so stripping the end cannot run the name empty.
  f.face = std::string(face.substr(first));
  while (f.face.back() == ' ') f.face.pop_back();
  f.points = points;
  f.bold = (style & text_bold) != 0;
  f.italic = (style & text_italic) != 0;
  f.underline = (style & text_underline) != 0;
  f.strikeout = (style & font_strikeout) != 0;
  f.escapement = std::isfinite(escapement) ? escapement : 0.0f;
  facade().fonts.push_back(f);
  return static_cast<int>(facade().fonts.size());
}

bool font_data(int font, FontData& data) {
  const FontData* f = font_of(font);
  // On false the caller's data is untouched; choose_font relies on this to keep its defaults.
  if (!f) return false;
  data = *f;
  return true;
}

// Makes a new font and leaves the old handle as it was. The angle replaces the font's own angle
// and is not added to it.
int font_rotated(int font, float escapement) {
  const FontData* f = font_of(font);
  if (!f) return 0;
  const int style = (f->bold ? text_bold : 0) | (f->italic ? text_italic : 0) | (f->underline ? text_underline : 0) |
                    (f->strikeout ? font_strikeout : 0);
  const FontData copy = *f;  // font_new may move the table
  return font_new(copy.face, copy.points, style, escapement);
}

bool portion_font(int font) {
  // 0 is accepted and goes back to text sized by the height given to portion_text.
  if (font != 0 && !font_of(font)) return false;
  facade().font = font;
  return true;
}

DrawPoint portion_text_extent(int window, std::string_view text) {
  if (!select_portions(window)) return {0.0f, 0.0f};
  // With font 0 the text is measured at a height of 0.03 portions, whatever height portion_text is
  // given later.
  text_setup(facade().font, 0.03f);
  const DrawPoint e = text_extent(text);
  return {std::fabs(e.x), std::fabs(e.y)};  // portion units run downwards
}

// Until portion_bitmap_end, portion calls draw into the bitmap, whatever window they name, and
// nothing is recorded.
bool portion_bitmap_begin(int bitmap) {
  if (!bitmap_exists(bitmap)) return false;
  facade().bitmap = bitmap;
  return true;
}

bool portion_bitmap_end() {
  const bool was = facade().bitmap != 0;
  facade().bitmap = 0;
  return was;
}

bool bitmap_save_bmp(int bitmap, const std::string& path, std::string& reason) {
  Image im;
  if (!bitmap_exists(bitmap)) {
    reason = "no bitmap " + std::to_string(bitmap);
    return false;
  }
  // A back end may know the bitmap and yet hold no picture of it, which is reported apart from an
  // unknown number.
  if (!bitmap_image(bitmap, im) || im.width < 1 || im.height < 1) {
    reason = "the " + gui_backend().name + " backend keeps no pixels of bitmap " + std::to_string(bitmap);
    return false;
  }
  if (path.empty()) {
    reason = "no file name";
    return false;
  }
  return io::write_file_replacing(path, detail::write_bmp(im), reason);
}

// Without an output name the user picks a printer and the page takes that printer's size; with a
// name the page is written to that path and no dialog appears.
bool print_begin(std::string& reason, const std::string& output) {
  HardcopyRequest h;
  h.device = HardcopyDevice::Printer;
  if (output.empty()) {
    if (!print_dialog(h.printer)) {
      reason = "no printer chosen";
      return false;
    }
    // The page as the printer is fed, in the orientation chosen there.
    h.to_printer = true;
    h.width_mm = h.printer.page_width_mm;
    h.height_mm = h.printer.page_height_mm;
    // Follows from the page size: 297 by 210 mm is landscape, 210 by 297 mm is not.
    h.landscape = h.width_mm > h.height_mm;
    // 4 dots a mm, near the screen's 96 an inch: the plot's fonts (in
    // points), markers and pen widths (in dots) keep their printed size.
    h.dots_per_mm = 4.0f;
  } else {
    h.path = output;
  }
  if (!hardcopy_begin(h)) {
    reason = "a page is already begun";
    return false;
  }
  return true;
}

bool print_end(std::string& reason) { return hardcopy_end(reason); }

}  // namespace korv::gui

// ---------------------------------------------------------------------------
// Item dialogs

namespace korv::gui {

namespace {

// The item at index 0 is control 101, the next 102. Numbers 1 and 2 stay free for the OK and
// Cancel buttons.
constexpr int first_item_control = 101;

std::string number_text(double v) {
  char b[64];
  // Ten significant digits without trailing zeros: 2.50 shows as "2.5". A longer value is shown
  // rounded, and that rounded text is what is read back.
  std::snprintf(b, sizeof b, "%.10g", v);
  return b;
}

DialogRecord item_record(const ItemDialog& d, int id) {
  DialogRecord r;
  r.id = id;
  r.caption = d.caption;
  r.width = d.width;
  r.font = d.font, r.font_size = d.font_size;
  r.bold = d.bold, r.italic = d.italic, r.underline = d.underline, r.strikeout = d.strikeout;
  // These match the control numbers that buttons with codes 1 and 2 get below.
  r.default_button = 1;
  r.cancel_button = 2;
  for (size_t i = 0; i < d.items.size(); ++i) {
    const DialogItem& it = d.items[i];
    Control c;
    c.id = first_item_control + static_cast<int>(i);
    c.text = it.caption;
    c.same_row = it.same_row;
    c.x = it.x, c.y = it.y, c.width = it.width, c.height = it.height;
    c.font = it.font, c.font_size = it.font_size;
    switch (it.kind) {
      case ItemKind::Text: c.kind = ControlKind::Label; break;
      case ItemKind::Button:
        c.kind = ControlKind::PushButton;
        // Any change here must be made in item_control too, since the values are read back through
        // the numbers it gives.
        if (it.code == 1 || it.code == 2) c.id = it.code;
        break;
      case ItemKind::Check:
        c.kind = ControlKind::CheckBox;
        c.state = it.integer ? *it.integer : 0;
        break;
      case ItemKind::Edit:
        c.kind = ControlKind::EditField;
        c.value = it.text ? *it.text : std::string();
        break;
      case ItemKind::Integer:
        c.kind = ControlKind::EditField;
        c.value = it.integer ? std::to_string(*it.integer) : std::string();
        break;
      case ItemKind::Real:
        c.kind = ControlKind::EditField;
        c.value = it.real ? number_text(*it.real) : std::string();
        break;
      case ItemKind::Radio:
      case ItemKind::Combo:
      case ItemKind::List:
        c.kind = it.kind == ItemKind::Radio ? ControlKind::RadioGroup
                 : it.kind == ItemKind::Combo ? ControlKind::ComboBox
                                              : ControlKind::ListBox;
        c.items = it.items;
        if (it.kind == ItemKind::Radio) c.headings = it.headings;
        // Options count from 1, so without a variable the first one is chosen.
        c.option = it.integer ? *it.integer : 1;
        break;
      case ItemKind::ScrollBar:
        c.kind = ControlKind::Trackbar;
        // The limits may be given in either order. With 10 and 0 and a value of 15, the bar runs
        // from 0 to 10 and starts at 10.
        c.minimum = std::min(it.minimum, it.maximum);
        c.maximum = std::max(it.minimum, it.maximum);
        c.step = std::max(1, it.step);
        c.option = std::clamp(it.integer ? *it.integer : c.minimum, c.minimum, c.maximum);
        break;
    }
    c.bold = it.bold && shows_bold(c.kind);
    c.across = it.across && c.kind == ControlKind::RadioGroup;
    r.controls.push_back(c);
  }
  return r;
}

// A typed field's value, or false after the kit's message (the field then
// holds the clamped value).
bool typed_value(const DialogItem& it, int control, double& v) {
  std::string t;
  dialog_get_string(control, t);
  const bool integer = it.kind == ItemKind::Integer;
  // An integer is read as an int and then widened, so that both kinds share the range check below.
  const int rc = integer ? [&] {
    int i = 0;
    const int r = io::read_list_int(t, i);
    v = i;
    return r;
  }()
                         : io::read_list_real(t, v);
  std::string rest = t;
  // For text of blanks alone the search finds nothing and the erase takes everything, which the
  // empty test below catches.
  rest.erase(0, rest.find_first_not_of(' '));
  const size_t end = rest.find_first_of(" ,");
  // Only blanks may follow the first word, so " 12  " passes, while "12 13", "12,5" and "12," are
  // refused instead of being read as 12.
  const bool one_word = end == std::string::npos || rest.find_first_not_of(' ', end) == std::string::npos;
  if (rc != 0 || rest.empty() || !one_word || !std::isfinite(v)) {
    message_box(BoxButtons::Ok, BoxIcon::Exclamation, 1, "\"" + t + "\" is not a number: " + it.caption, "Input");
    return false;
  }
  const double lo = integer ? it.minimum : it.real_minimum, hi = integer ? it.maximum : it.real_maximum;
  if (v < lo || v > hi) {
    // With limits 1 and 200, an entry of 250 puts "200" into the field and still returns false, so
    // the user sees the corrected value before it is accepted.
    const double c = std::clamp(v, lo, hi);
    dialog_put_string(control, integer ? std::to_string(static_cast<long long>(c)) : number_text(c));
    message_box(BoxButtons::Ok, BoxIcon::Exclamation, 1,
                it.caption + " must lie in " + number_text(lo) + " .. " + number_text(hi) + ": set to " + number_text(c),
                "Input");
    return false;
  }
  return true;
}


// The control number item_record gave the item at index i: its code for the OK and Cancel buttons,
// otherwise 101 plus the index.
int item_control(const ItemDialog& d, size_t i) {
  const DialogItem& it = d.items[i];
  return it.kind == ItemKind::Button && (it.code == 1 || it.code == 2) ? it.code
                                                                         : first_item_control + static_cast<int>(i);
}

// Every typed field first, then the variables; false (nothing written)
// after the kit's message of a field that refuses.
bool read_items(ItemDialog& d) {
  // The dialog must be the selected one, as the control numbers are looked up in the current
  // dialog. Checked values are held here by item index until all typed fields have passed.
  std::vector<double> values(d.items.size(), 0.0);
  for (size_t i = 0; i < d.items.size(); ++i) {
    const DialogItem& it = d.items[i];
    if ((it.kind == ItemKind::Integer || it.kind == ItemKind::Real) && !typed_value(it, item_control(d, i), values[i]))
      return false;
  }
  for (size_t i = 0; i < d.items.size(); ++i) {
    const DialogItem& it = d.items[i];
    const int c = item_control(d, i);
    if (it.kind == ItemKind::Integer && it.integer) *it.integer = static_cast<int>(values[i]);
    if (it.kind == ItemKind::Real && it.real) *it.real = values[i];
    if (it.kind == ItemKind::Edit && it.text) dialog_get_string(c, *it.text);
    if (it.kind == ItemKind::Check && it.integer) dialog_get_check_box(c, *it.integer);
    if ((it.kind == ItemKind::Radio || it.kind == ItemKind::Combo || it.kind == ItemKind::List) && it.integer)
      dialog_get_option(c, *it.integer);
    if (it.kind == ItemKind::ScrollBar && it.integer) trackbar_get(c, *it.integer);
  }
  return true;
}

// The item dialogs shown now, by dialog id, for the scroll bars' moves.
std::map<int, ItemDialog*>& shown_items() {
  // The pointers are borrowed: an ItemDialog must stay alive at the same address from load_items
  // to unload_items.
  static std::map<int, ItemDialog*> m;
  return m;
}

void scroll_moved(int window, int control, int position) {
  const WindowRecord* w = find_window(window);
  if (!w) return;
  auto it = shown_items().find(w->dialog.id);
  if (it == shown_items().end()) return;
  // Control 103 is index 2. Numbers below 101 give a negative index and are turned away.
  const int index = control - first_item_control;
  ItemDialog& d = *it->second;
  if (index < 0 || index >= static_cast<int>(d.items.size())) return;
  const DialogItem& item = d.items[static_cast<size_t>(index)];
  if (item.kind != ItemKind::ScrollBar || !item.moved) return;
  const int current = gui_state().current_dialog;
  select_dialog(d.id);  // the callback's puts reach this dialog
  item.moved(position);
  // The earlier dialog is selected again only if it is still loaded, since the callback may have
  // removed it.
  if (current != d.id && dialog_loaded(current)) select_dialog(current);
}

// Loads the dialog under its id (picked when 0) and makes the scroll bars'
// moves reach it.
bool load_items(ItemDialog& d) {
  static int next_id = 30000;
  // The number picked is written into the dialog, which therefore keeps it when shown again.
  if (d.id <= 0) d.id = next_id++;
  if (!dialog_load(item_record(d, d.id))) return false;
  // Entered only after the load has succeeded, so a failure leaves neither a stale pointer nor the
  // hook behind.
  shown_items()[d.id] = &d;
  detail::track_moved = scroll_moved;
  return true;
}

void unload_items(const ItemDialog& d) {
  shown_items().erase(d.id);
  // The hook is shared by the dialogs shown, so it goes only with the last one.
  if (shown_items().empty()) detail::track_moved = nullptr;
  dialog_unload(d.id);
}

// There is at most one modeless box at a time. It belongs to the caller, not to this record.
struct Modeless {
  ItemDialog* dialog = nullptr;
};
Modeless& modeless() {
  static Modeless m;
  return m;
}

}  // namespace

ScreenPoint screen_point(float left, float top) {
  // A negative fraction means no position was given, and the default point is returned.
  if (left < 0 || top < 0) return {};
  const ScreenSize s = screen_size();
  return {static_cast<int>(left * static_cast<float>(s.width)), static_cast<int>(top * static_cast<float>(s.height))};
}

// Shows the dialog until an answer stands. Returns 1 after the variables have been written, 2 for
// cancel or a failed load, otherwise the code of the button pressed or, if it has none, its
// control number.
int item_dialog_run(ItemDialog& d) {
  if (!load_items(d)) return 2;
  int answer = 2;
  const ScreenPoint at = screen_point(d.left, d.top);
  for (;;) {
    // Selected again on each pass, since a function run by a button may have left another dialog
    // current.
    select_dialog(d.id);
    const int b = dialog_show(ShowMode::Modal, at.x, at.y);
    const int index = b - first_item_control;
    // A button with a function runs it and the dialog comes back. Buttons with codes 1 and 2 have
    // those control numbers and so a negative index here, which means they end the dialog instead.
    if (index >= 0 && index < static_cast<int>(d.items.size()) && d.items[index].pressed) {
      d.items[index].pressed();
      continue;
    }
    if (index >= 0 && index < static_cast<int>(d.items.size()) && d.items[index].code != 0) {
      answer = d.items[index].code;
    } else {
      answer = b == 1 ? 1 : b > 2 ? b : 2;
    }
    // Only answer 1 reads the fields; the others leave the variables as they were. If a field
    // refuses, the dialog is shown again.
    if (answer != 1) break;
    if (read_items(d)) break;
  }
  unload_items(d);
  return answer;
}

// Items count from 1 here. Text for a scroll bar is read as an integer. The dialog selected before
// is current again on return, so this may be called from a scroll bar's moved function.
bool item_dialog_put(const ItemDialog& d, int item, std::string_view text) {
  if (item < 1 || item > static_cast<int>(d.items.size()) || !dialog_loaded(d.id)) return false;
  const int current = gui_state().current_dialog;
  select_dialog(d.id);
  const int c = item_control(d, static_cast<size_t>(item - 1));
  bool ok = false;
  if (d.items[static_cast<size_t>(item - 1)].kind == ItemKind::ScrollBar) {
    int v = 0;
    ok = io::read_list_int(std::string(text), v) == 0 && trackbar_put(c, v);
  } else {
    ok = dialog_put_string(c, text);
  }
  if (current != d.id && dialog_loaded(current)) select_dialog(current);
  return ok;
}

int item_dialog_open(ItemDialog& d) {
  // Only one modeless box is kept, so an open one is closed first, without reading its fields.
  item_dialog_close();
  if (!load_items(d)) return 0;
  const ScreenPoint at = screen_point(d.left, d.top);
  dialog_show(ShowMode::Modeless, at.x, at.y);
  modeless().dialog = &d;
  // Buttons with a function are called straight from the dispatch; the others go through
  // modeless_button to the command routine.
  for (size_t i = 0; i < d.items.size(); ++i)
    if (d.items[i].kind == ItemKind::Button && d.items[i].pressed)
      button_callback(d.id, item_control(d, i), d.items[i].pressed);
  return d.id;
}

bool item_dialog_read(ItemDialog& d) {
  // Works only while d is the open box. Closing it does not read the fields, so call this before
  // item_dialog_close.
  if (modeless().dialog != &d || !dialog_loaded(d.id)) return false;
  const int current = gui_state().current_dialog;
  select_dialog(d.id);
  const bool ok = read_items(d);
  if (current != d.id && dialog_loaded(current)) select_dialog(current);
  return ok;
}

bool item_dialog_close() {
  ItemDialog* d = modeless().dialog;
  if (!d) return false;
  // Cleared first, so that a call made during the rest of the closing finds no modeless box. The
  // ItemDialog must still exist here, as its items are walked to remove the button functions.
  modeless().dialog = nullptr;
  for (size_t i = 0; i < d->items.size(); ++i) facade().buttons.erase({d->id, item_control(*d, i)});
  dialog_hide(d->id);
  unload_items(*d);
  return true;
}

int item_dialog_modeless() { return modeless().dialog ? modeless().dialog->id : 0; }

namespace {

// A push button of the modeless box without a callback: its code (or its
// control number) to the main window's command routine.
bool modeless_button(int control) {
  // With no command routine on window 0 the button counts as untaken, and the loop's on_command
  // gets it.
  const ItemDialog* d = modeless().dialog;
  auto routine = facade().windows.find(0);
  if (!d || routine == facade().windows.end() || !routine->second.command) return false;
  for (size_t i = 0; i < d->items.size(); ++i)
    if (d->items[i].kind == ItemKind::Button && item_control(*d, i) == control)
      return routine->second.command(d->items[i].code != 0 ? d->items[i].code : control);
  return false;
}

}  // namespace

}  // namespace korv::gui

// ---------------------------------------------------------------------------
// Choosers

namespace korv::gui {

namespace {

std::string rgb_text(int r, int g, int b) {
  char t[40];
  // Fixed fields of three keep the label the same width while a bar moves: "RGB(255,  0, 64)".
  std::snprintf(t, sizeof t, "RGB(%3d,%3d,%3d)", r, g, b);
  return t;
}

DialogItem chooser_item(ItemKind kind, const std::string& caption, int code = 0) {
  DialogItem it;
  it.kind = kind;
  it.caption = caption;
  it.code = code;
  return it;
}

}  // namespace

int choose_colour(std::string_view title, int initial) {
  // Red is in the lowest byte: 0x0040FF gives red 255, green 64, blue 0. A negative value means no
  // colour and starts at black; its bits alone would give other values.
  int rgb[3] = {initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF};
  if (initial < 0) rgb[0] = rgb[1] = rgb[2] = 0;
  ItemDialog d;
  d.caption = std::string(title);
  d.items.push_back(chooser_item(ItemKind::Text, rgb_text(rgb[0], rgb[1], rgb[2])));
  // Follows the bars as they move, for the label only. rgb is written by the dialog when OK is
  // pressed.
  int shown[3] = {rgb[0], rgb[1], rgb[2]};
  const char* names[3] = {"Red", "Green", "Blue"};
  for (int k = 0; k < 3; ++k) {
    DialogItem bar = chooser_item(ItemKind::ScrollBar, names[k]);
    bar.integer = &rgb[k];
    bar.minimum = 0;
    bar.maximum = 255;
    // d and shown are taken by reference, as both outlive the dialog run below, and k by value, as
    // it changes with the loop. The number 1 is the label, so that must stay the first item.
    bar.moved = [&d, &shown, k](int p) {
      shown[k] = p;
      item_dialog_put(d, 1, rgb_text(shown[0], shown[1], shown[2]));
    };
    d.items.push_back(bar);
  }
  d.items.push_back(chooser_item(ItemKind::Button, "OK", 1));
  d.items.push_back(chooser_item(ItemKind::Button, "Cancel", 2));
  if (item_dialog_run(d) != 1) return -1;
  return rgb_colour(rgb[0], rgb[1], rgb[2]);
}

int choose_font(std::string_view title, float escapement, int initial) {
  FontData f;
  f.face = "Arial";
  f.points = 10;
  // The result is not needed: with an unknown handle f keeps Arial at 10 points.
  font_data(initial, f);
  std::vector<std::string> faces = {"Arial", "Calibri", "Courier New", "Symbol", "Times New Roman"};
  auto at = std::find(faces.begin(), faces.end(), f.face);
  // A face that is not in the list is added at its end, so that it can be shown as the current
  // choice. The iterator is taken from insert because the list may have moved.
  if (at == faces.end()) at = faces.insert(faces.end(), f.face);
  int face = static_cast<int>(at - faces.begin()) + 1;
  int points = std::clamp(f.points, 1, 200);
  // Held as ints because the check boxes write through pointers to int.
  int bold = f.bold, italic = f.italic, underline = f.underline, strikeout = f.strikeout;
  ItemDialog d;
  d.caption = std::string(title);
  DialogItem combo = chooser_item(ItemKind::Combo, "Font");
  combo.items = faces;
  combo.integer = &face;
  d.items.push_back(combo);
  DialogItem size = chooser_item(ItemKind::Integer, "Size");
  size.integer = &points;
  size.minimum = 1;
  size.maximum = 200;
  d.items.push_back(size);
  for (auto [caption, flag] : {std::pair{"Bold", &bold}, std::pair{"Italic", &italic},
                               std::pair{"Underline", &underline}, std::pair{"Strikeout", &strikeout}}) {
    DialogItem check = chooser_item(ItemKind::Check, caption);
    check.integer = flag;
    d.items.push_back(check);
  }
  d.items.push_back(chooser_item(ItemKind::Button, "OK", 1));
  d.items.push_back(chooser_item(ItemKind::Button, "Cancel", 2));
  // Cancel, or a choice outside the list, gives 0, which is no font handle.
  if (item_dialog_run(d) != 1 || face < 1 || face > static_cast<int>(faces.size())) return 0;
  const int style = (bold ? text_bold : 0) | (italic ? text_italic : 0) | (underline ? text_underline : 0) |
                    (strikeout ? font_strikeout : 0);
  // The angle is the caller's argument, not that of the initial font.
  return font_new(faces[static_cast<size_t>(face - 1)], points, style, escapement);
}

}  // namespace korv::gui

// ---------------------------------------------------------------------------
// Processes

namespace korv::gui {

int ask_yes_no(std::string_view text, std::string_view title, float left, float top) {
  const ScreenPoint at = screen_point(left, top);
  // Button 1 is Yes; whatever else the box returns counts as No.
  return message_box(BoxButtons::YesNo, BoxIcon::Question, 1, text, title, at.x, at.y) == 1 ? answer_yes
                                                                                                     : answer_no;
}

bool menu_state(int command, int state, int window) {
  const MenuItem* it = find_menu_item(command, window);
  if (!it) return false;
  // Both settings are made on each call, so a state without either flag enables the item and
  // removes its check mark.
  return menu_set_enabled(command, !(state & menu_greyed), window) &&
         menu_set_checked(command, (state & menu_checked) != 0, window);
}

// Returns -1 if the process did not start, its exit code if waited for, otherwise 0. Events are
// served through the function passed in, so that the windows keep answering during a wait.
int spawn(std::string_view line, bool wait, int* status) {
  const os::ProcessResult r = os::start_command_line(line, wait ? os::process_wait : 0, [] { serve_events(); });
  const int code = !r.started ? -1 : wait ? r.exit_code : 0;
  // A caller that passes status handles a failed start itself, so the message box is shown only
  // without it.
  if (status) {
    *status = code;
  } else if (!r.started) {
    message_box(BoxButtons::Ok, BoxIcon::Stop, 1, "Unable to spawn process: " + std::string(line), "Error");
  }
  return code;
}

}  // namespace korv::gui
