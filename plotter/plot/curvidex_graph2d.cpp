/*
 * Draws the patterns as curves over x into an off-screen bitmap, or onto a hardcopy page when one
 * is active, and then shows the bitmap. plot_graph2d runs the fixed sequence: image and units,
 * clipped curves, repainted margins, scales, titles, refinement curves, frame and legend. Long
 * curves pass through Reduce_To_Columns, so drawing cost follows the plot's pixel width. Geometry
 * and limits are shared through Plot_State and styles come from Plot_Preferences. The scratch
 * arrays are shared by the curve helpers, so their contents hold only until the next helper fills
 * them.
 */
#include "curvidex_graph2d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "curvidex_plot_state.h"
#include "curvidex_preferences.h"
#include "curvidex_profile_store.h"
#include "korv_gui.h"
#include "korv_text.h"

namespace curvidex {

namespace gui = korv::gui;

// Sizes are thousandths, and a character is twice as high as wide: size 20 gives width 0.02 and
// height 0.04.
float Font_Width_From_Size(int size) { return static_cast<float>(size) / 1000.0f; }
float Font_Height_From_Size(int size) { return 2.0f * static_cast<float>(size) / 1000.0f; }

// Replaces each run of neighbouring points in one pixel column by its first, lowest, highest and
// last point, in their original order. The drawn line then keeps its full height in that column: y
// = 5, 1, 3, 9, 4 becomes 5, 1, 9, 4. The inputs must not view out_x or out_y, which are cleared
// before anything is read.
void Reduce_To_Columns(std::span<const float> x, std::span<const float> y, float xmin, float xmax, int columns,
                       std::vector<float>& out_x, std::vector<float>& out_y) {
  out_x.clear();
  out_y.clear();
  const size_t n = std::min(x.size(), y.size());
  if (n == 0) return;
  if (columns < 1) columns = 1;
  // A falling range (a mirrored axis) has the same columns as the rising one.
  const float left = std::min(xmin, xmax), right = std::max(xmin, xmax);
  // For a range of zero width the scale is 0, which puts all finite values into column 0 instead
  // of dividing by zero.
  const float scale = right > left ? static_cast<float>(columns) / (right - left) : 0.0f;
  const float width = static_cast<float>(columns);
  // Column of v: -1 below the range (and NaN), columns above it.
  auto column_of = [&](float v) {
    const float c = (v - left) * scale;
    // The negated test also catches NaN, which fails every comparison. Both out-of-range cases
    // return before the cast, since converting NaN or a huge float to int is undefined.
    if (!(c >= 0.0f)) return -1;
    return c >= width ? columns : static_cast<int>(c);
  };
  auto keep = [&](size_t k) {
    out_x.push_back(x[k]);
    out_y.push_back(y[k]);
  };
  // Writes one finished run. Ordering the two extremes by index keeps the line moving forward, and
  // the comparisons stop a point that plays several roles from being written twice; a run of one
  // point gives one point.
  auto flush = [&](size_t first, size_t lo, size_t hi, size_t last) {
    const size_t a = std::min(lo, hi), b = std::max(lo, hi);
    keep(first);
    if (a != first) keep(a);
    if (b != a && b != first) keep(b);
    if (last != b && last != first) keep(last);
  };
  size_t first = 0, lo = 0, hi = 0;
  float ylo = y[0], yhi = y[0];
  int run = column_of(x[0]);
  for (size_t i = 1; i < n; ++i) {
    const int c = column_of(x[i]);
    const float v = y[i];
    // A run ends whenever the column changes. Points left or right of the range form runs of their
    // own, so they shrink to a few points, yet the last one before the frame is kept and the line
    // still enters at the right slope.
    if (c != run) {
      flush(first, lo, hi, i - 1);
      run = c;
      first = lo = hi = i;
      ylo = yhi = v;
      continue;
    }
    // The strict comparisons keep the earliest of equal extremes.
    if (v < ylo) {
      ylo = v;
      lo = i;
    }
    if (v > yhi) {
      yhi = v;
      hi = i;
    }
  }
  // The last run has no change of column after it, so it is written here.
  flush(first, lo, hi, n - 1);
}

// Finds the points of x inside lower..upper as 1-based, inclusive indices; x must be rising. For x
// = 1, 2, ..., 10 and the region 2.5..5 the result is first = 3, last = 5. The plot limits serve
// only to reject a region outside them; the indices are not trimmed to the plot. After an early
// refusal first and last are unchanged.
bool Excluded_Region_Points(std::span<const float> x, float lower, float upper, float xmin, float xmax, int& first,
                            int& last) {
  const int n = static_cast<int>(x.size());
  if (n == 0 || lower > upper || lower >= xmax || upper <= xmin || lower > x[n - 1] || upper < x[0]) return false;
  first = 1;
  while (first < n && x[first - 1] < lower) ++first;
  last = n;
  while (last > 1 && x[last - 1] > upper) --last;
  // At least two points are needed. A region lying between two neighbours, such as 2.2..2.8 in the
  // example, gives first = 3 and last = 2 and is refused too.
  return last > first;
}

namespace {

// Scratch arrays of the plot; they only grow, so a redraw allocates nothing
// once the largest pattern has been drawn.
std::vector<float> values, reduced_x, reduced_y;

}  // namespace

// Type 1 and unknown types give the dot. The curve loop of plot_graph2d draws markers only for
// types above 1.
gui::MarkerShape Marker_Of_Type(int type) {
  switch (type) {
    case 2: return gui::MarkerShape::FilledCircle;
    case 3: return gui::MarkerShape::FilledSquare;
    case 4: return gui::MarkerShape::FilledTriangle;
    case 5: return gui::MarkerShape::FilledDiamond;
    case 6: return gui::MarkerShape::Square;
    case 7: return gui::MarkerShape::Triangle;
    case 8: return gui::MarkerShape::Diamond;
    default: return gui::MarkerShape::Dot;
  }
}

// Line style of a curve style (-1 none, 0 solid, 1 dotted, 2 dashed, 3 dash-dot, 4 dash-dot-dot).
gui::LineStyle Line_Of_Style(int style) {
  // Style -1 also ends in the solid default, so a caller that wants no line must skip the drawing
  // itself, as plot_graph2d does for the curve styles.
  switch (style) {
    case 1: return gui::LineStyle::Dotted;
    case 2: return gui::LineStyle::Dashed;
    case 3: return gui::LineStyle::DashDot;
    case 4: return gui::LineStyle::DashDotDot;
    default: return gui::LineStyle::Solid;
  }
}

// Font positions 1-4 to kit codes 101-104; style positions 1-9 to style bits.
void Text_Font(const Text_Style_Type& t) {
  // The bits add up: position 6 gives 3, which is positions 2 (bit 1) and 3 (bit 2) together.
  // Positions out of range are clamped to the nearest valid one.
  static const int style_bits[9] = {0, 1, 2, 4, 8, 3, 7, 6, 5};
  const int font = 100 + std::clamp(t.Font, 1, 4);
  gui::draw_text_font(font, style_bits[std::clamp(t.Style, 1, 9) - 1]);
  // The colour is set as well, so a caller that wants another one must set it after this call, as
  // the legend does.
  gui::draw_colour(t.Colour);
}

namespace {

int Plot_Columns() {
  const gui::DrawState& s = gui::draw_state();
  const int w = static_cast<int>(std::lround(s.target.width * (Plot_State.area_x2 - Plot_State.area_x1)));
  return std::max(w, 1);
}

// Points of a curve as a polyline, reduced to the pixel columns of the plot.
void Curve_Line(std::span<const float> x, std::span<const float> v, float xmin, float xmax) {
  Reduce_To_Columns(x, v, xmin, xmax, Plot_Columns(), reduced_x, reduced_y);
  gui::plot_polyline(reduced_x, reduced_y);
}

// Markers at the points, at most four per pixel column once the points are
// denser than two a column (they then cover each other).
void Curve_Markers(std::span<const float> x, std::span<const float> v, float xmin, float xmax) {
  const int columns = Plot_Columns();
  // With 500 columns, 1000 points are drawn as they are and 1001 are reduced. The count covers the
  // whole curve, not only the part in view. After a reduction the points stay in reduced_x and
  // reduced_y, where plot_graph2d picks them up for the line.
  if (x.size() > static_cast<size_t>(2 * columns)) {
    Reduce_To_Columns(x, v, xmin, xmax, columns, reduced_x, reduced_y);
    gui::plot_markers(reduced_x, reduced_y);
  } else {
    gui::plot_markers(x, v);
  }
}

// Copies source (log: ln v for v > 1, else 0) into the scratch values.
std::span<const float> Values_Of(const korv::Array1<float>& source, int npts, bool log) {
  // The source must hold at least npts values; callers check this with Holds first.
  values.resize(static_cast<size_t>(npts));
  const float* s = source.data();
  for (int i = 0; i < npts; ++i) values[i] = log ? (s[i] > 1.0f ? std::log(s[i]) : 0.0f) : s[i];
  // The result is a view of the shared scratch array, so the next call overwrites it.
  return values;
}

// Guards every optional array before it is read: one that is empty or shorter than the point count
// is not drawn.
bool Holds(const korv::Array1<float>& a, int npts) { return npts > 0 && a.size() >= npts; }

float Text_Width(std::string_view text) { return gui::text_extent(text).x; }

// The axis titles keep Latin-1 letters (the Angstrom sign); the kit draws UTF-8.
std::string Utf8_Of(std::string_view text) {
  // First tests whether the text is already valid UTF-8 and then returns it unchanged. A single
  // bad sequence makes the whole text count as Latin-1.
  size_t i = 0;
  bool plain = true, valid = true;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    plain = false;
    // The lead byte tells the length of the sequence. A Latin-1 Angstrom sign, 0xC5, looks like
    // the start of a two-byte sequence, but a following ")" is no continuation byte and the end of
    // the text leaves too few bytes, so either one marks the text as not UTF-8.
    const size_t n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > text.size()) {
      valid = false;
      break;
    }
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) valid = false;
    if (!valid) break;
    i += n;
  }
  if (plain || valid) return std::string(text);
  std::string out;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      // Splits the character code into two UTF-8 bytes: 0xC5 becomes 0xC3 0x85.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

// Draws a text within lo..hi on one line. A text that is too wide has its width and height scaled
// by the same factor, so 300 units in a room of 200 are drawn at two thirds of the size. The font
// must be set beforehand, because the measuring depends on it.
void Fitted_Text(float x, float y, std::string_view text, gui::TextJustify justify, float width, float height,
                 float lo, float hi) {
  gui::draw_text_size(width, height);
  gui::draw_text_style(justify);
  const float w = Text_Width(text);
  if (w > hi - lo && w > 0) {
    const float f = (hi - lo) / w;
    gui::draw_text_size(width * f, height * f);
  }
  // Measured again, since the size may just have changed. The justification is then turned into a
  // left edge, which can be moved to keep the text inside the limits.
  const float wf = Text_Width(text);
  float left = justify == gui::TextJustify::Left ? x : (justify == gui::TextJustify::Right ? x - wf : x - wf / 2);
  // The inner max keeps the upper bound from falling below lo when rounding leaves the text
  // slightly too wide; std::clamp requires ordered bounds.
  left = std::clamp(left, lo, std::max(lo, hi - wf));
  gui::draw_text_style(gui::TextJustify::Left);
  gui::draw_text(left, y, text);
}

std::string Number_Text(double v, int decimals) {
  char b[40];
  // Tick arithmetic can leave a tiny residue where 0 is meant; -1e-17 with one decimal would print
  // as "-0.0".
  std::snprintf(b, sizeof b, "%.*f", decimals, std::abs(v) < 1e-12 ? 0.0 : v);
  return b;
}

namespace {

// Other positions are centred; position 1, which draws nothing, is filtered out by the callers.
gui::TextJustify Justify_Of(int position) {
  return position == 2 ? gui::TextJustify::Left : (position == 4 ? gui::TextJustify::Right : gui::TextJustify::Centre);
}

struct Frame {
  float x1, y1, x2, y2;  // plot area in window units
};

// Turns the plot area's fractions of the window into window units: 0.125 of a width of 1200 is
// 150.
Frame Plot_Frame() {
  const Plot_State_Type& s = Plot_State;
  return {s.area_x1 * s.window_width, s.area_y1 * s.window_height, s.area_x2 * s.window_width,
          s.area_y2 * s.window_height};
}

// The numbers and tick marks of one scale: the y scale along the left side
// (numbers right-aligned before it), the x scale along the bottom.
void Scale(const Frame& f, bool y_axis, float lo, float hi) {
  const Plot_Preferences_Type& p = Plot_Preferences;
  const Plot_State_Type& s = Plot_State;
  const Text_Style_Type& style = y_axis ? Text_Style(p, Plot_Text::Scale_Y) : Text_Style(p, Plot_Text::Scale_X);
  Text_Font(style);
  const float tw = Font_Width_From_Size(style.Size), th = Font_Height_From_Size(style.Size);
  const float char_h = th * s.window_height;
  const gui::AxisTicks t = gui::nice_ticks(lo, hi, y_axis ? 6 : 8);
  const float a0 = y_axis ? f.y1 : f.x1, a1 = y_axis ? f.y2 : f.x2;
  gui::draw_line_style(gui::LineStyle::Solid, 1);
  for (int k = 0; k < t.count; ++k) {
    const double v = t.first + k * t.step;
    // The same formula serves a mirrored axis: with lo = 10 and hi = 0 the value 2.5 lies at 0.75
    // of the length. lo and hi must differ, which plot_graph2d ensures by widening equal limits.
    const float g = a0 + static_cast<float>((v - lo) / (hi - lo)) * (a1 - a0);
    // Half a unit of tolerance keeps a tick that rounding has pushed just past the frame's end.
    if (g < a0 - 0.5f || g > a1 + 0.5f) continue;
    const std::string number = Number_Text(v, t.decimals);
    if (y_axis) {
      gui::draw_line(f.x1, g, f.x1 + 0.012f * s.window_width, g);
      // The number is lowered by about a third of its height to stand level with its tick. The
      // limit f.x1 makes a long number shrink or move left instead of running into the frame.
      Fitted_Text(f.x1 - 0.008f * s.window_width, g - 0.35f * char_h, number, gui::TextJustify::Right, tw, th,
                  0.0f, f.x1);
    } else {
      gui::draw_line(g, f.y1, g, f.y1 + 0.015f * s.window_height);
      Fitted_Text(g, f.y1 - 1.4f * char_h, number, gui::TextJustify::Centre, tw, th, 0.0f, s.window_width);
    }
  }
}

// Picks the texts for the titles and stores the plot title and y label in Plot_State. n must be at
// least 1, because pattern n and pattern 1 are both read.
void Title_And_Labels(int n, const Frame& f) {
  const Plot_Preferences_Type& p = Plot_Preferences;
  Plot_State_Type& s = Plot_State;
  const Diffraction_Pattern& last = Profile_Store.pattern(n);
  std::string title = last.title;
  // Anything from "CELL:" on is dropped from the title.
  const size_t cut = title.find("CELL:");
  if (cut != std::string::npos) title.resize(cut);
  s.plot_title = title;
  std::string shown;
  // For a single pattern the title from the preferences counts only with at least five characters;
  // a shorter one, such as "Map", gives way to the pattern's own title.
  if (n < 2) shown = korv::len_trim(p.Title_Single) >= 5 ? Trimmed(p.Title_Single) : Trimmed(title);
  else shown = Trimmed(p.Title_Multi);
  // When one of these conditions fails, the y label already in Plot_State stays in use.
  if (p.Label_Y_Position != 1 && korv::len_trim(Profile_Store.pattern(1).y_legend) > 0 && !s.prf_shown)
    s.y_label = Trimmed(Profile_Store.pattern(1).y_legend);
  Draw_Plot_Titles(f.x1, f.y1, f.x2, f.y2, shown, Trimmed(s.x_label), Trimmed(s.y_label));
}

bool Inside_Excluded(const Profile_Info_Type& info, float x) {
  // Both ends of a region belong to it, and the count is limited to the entries excl_min really
  // holds.
  for (int j = 1; j <= std::min(info.n_excl, info.excl_min.size()); ++j)
    if (x >= info.excl_min(j) && x <= info.excl_max(j)) return true;
  return false;
}

// The reflection-code colours of distance patterns, codes 1..19.
const int Code_Colours[19] = {
    65280, 255, 16711680, 65535, 16711935, 16776960, 0, 31 + 256 * 131 + 65536 * 184, 65536 * 191,
    234 + 256 * 234, 255 + 256 * 62 + 65536 * 62, 255, 249 + 256 * 87 + 65536 * 9, 206 + 256 * 86,
    28 + 256 * 209 + 65536 * 67, 179 + 256 * 21, 7 + 256 * 178 + 65536 * 1, 41 + 256 * 130, 75 + 256 * 46 + 65536 * 10};

// Draws the calculated curve, the difference, the background and the reflection ticks of the
// active profile only. Each part has its own switch in Plot_State and is skipped when its data are
// too short. It expects the plot units and clipping to be set already.
void Refinement_Curves(int n, float xmin, float xmax) {
  const Plot_Preferences_Type& p = Plot_Preferences;
  const Plot_State_Type& s = Plot_State;
  const int a = Profile_Store.ProfilePRFactive;
  if (a < 1 || a > n) return;  // the redraw keeps the index valid; nothing drawn otherwise
  const Diffraction_Pattern& pat = Profile_Store.pattern(a);
  const Profile_Info_Type& info = Profile_Store.profile(a);
  const int npts = pat.npts;
  const std::span<const float> x(pat.x.data(), static_cast<size_t>(std::max(0, std::min(npts, pat.x.size()))));
  const bool mono = Trimmed(info.kind) == "MONO";
  bool magnetic = false;
  // One label containing "Mag." is enough to turn on colouring by label for the whole profile.
  for (int j = 1; j <= info.nref && j <= info.refl_label.size(); ++j)
    if (info.refl_label(j).find("Mag.") != std::string::npos) magnetic = true;
  if (s.show_ycalc && Holds(pat.ycalc, npts) && !x.empty()) {
    gui::draw_colour(p.Ycalc_Colour);
    if (mono) {
      gui::draw_marker(Marker_Of_Type(p.Ycalc_Marker_Type), Font_Width_From_Size(p.Ycalc_Marker_Size));
      Curve_Markers(x, std::span<const float>(pat.ycalc.data(), x.size()), xmin, xmax);
    } else {
      gui::draw_line_style(Line_Of_Style(p.Ycalc_Line_Style), p.Ycalc_Line_Width);
      Curve_Line(x, std::span<const float>(pat.ycalc.data(), x.size()), xmin, xmax);
    }
  }
  if (s.show_difference && Holds(pat.ycalc, npts) && Holds(pat.y, npts) && !x.empty()) {
    values.resize(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
      float d = pat.y.data()[i] - pat.ycalc.data()[i];
      // Points in excluded regions are drawn on the base line, so the gap between data and model
      // there does not show.
      if (!mono && info.n_excl > 0 && Inside_Excluded(info, x[i])) d = 0.0f;
      // The difference is shifted to its own base: y = 120, ycalc = 100 and diff_base = -50 give
      // -30.
      values[i] = d + s.diff_base;
    }
    gui::draw_colour(p.Ydif_Colour);
    if (mono) {
      gui::draw_marker(Marker_Of_Type(p.Ydif_Marker_Type), Font_Width_From_Size(p.Ydif_Marker_Size));
      Curve_Markers(x, values, xmin, xmax);
    } else {
      gui::draw_line_style(Line_Of_Style(p.Ydif_Line_Style), p.Ydif_Line_Width);
      Curve_Line(x, values, xmin, xmax);
    }
  }
  if (s.show_background && Holds(pat.background, npts) && !x.empty()) {
    gui::draw_colour(p.Ydif_Colour);
    gui::draw_marker(Marker_Of_Type(p.Ydif_Marker_Type), Font_Width_From_Size(p.Ydif_Marker_Size));
    Curve_Markers(x, std::span<const float>(pat.background.data(), x.size()), xmin, xmax);
  }
  if (s.show_reflections && info.nphases > 0) {
    gui::draw_line_style(gui::LineStyle::Solid, p.Reflections_Line_Width);
    // Searching for "ixel" matches both "Pixel" and "pixel"; such a legend keeps the reflections
    // out of the colouring by code.
    const bool distance = Trimmed(pat.scattering_variable) == "Distance" && pat.x_legend.find("ixel") == std::string::npos;
    const int nref = std::min({info.nref, info.refl_pos.size(), info.refl_phase.size()});
    // Ticks falling on the pixel column of the row's last one in the same colour add nothing.
    std::array<int, Max_Tick_Rows> last_column, last_colour;
    last_column.fill(-1);
    last_colour.fill(-1);
    const float lo = std::min(xmin, xmax), hi = std::max(xmin, xmax);
    const float column_scale = static_cast<float>(Plot_Columns()) / (hi - lo);
    std::array<float, Max_Tick_Rows> top{}, bottom{};
    // The extents are looked up once per row, not once per reflection. n_tick_rows must not exceed
    // Max_Tick_Rows, the length of these arrays.
    for (int ph = 1; ph <= s.n_tick_rows; ++ph) Drawn_Tick_Row(ph, top[ph - 1], bottom[ph - 1]);
    for (int j = 1; j <= nref; ++j) {
      const int ph = info.refl_phase(j);
      if (ph < 1 || ph > s.n_tick_rows) continue;  // rows 1..n_tick_rows only
      const float pos = info.refl_pos(j);
      if (pos < lo || pos > hi) continue;
      int colour = p.Reflections_Colour;
      if (distance && j <= info.refl_code.size()) {
        // Codes repeat after 20: code 21 takes the first colour. A remainder of 0, as for code 20,
        // is clamped to the first as well.
        colour = Code_Colours[std::clamp(info.refl_code(j) % 20, 1, 19) - 1];
      } else if (magnetic && j <= info.refl_label.size()) {
        const std::string& l = info.refl_label(j);
        // The longer label must be tested first, because "Nuc.+Mag." also contains "Mag.".
        if (l.find("Nuc.+Mag.") != std::string::npos) colour = 65536 * 255;
        else if (l.find("Mag.") != std::string::npos) colour = 255;
      }
      const int column = static_cast<int>((pos - lo) * column_scale);
      // Only the row's previous tick is compared, so ticks of another colour on the same pixel
      // column are still drawn.
      if (column == last_column[ph - 1] && colour == last_colour[ph - 1]) continue;
      last_column[ph - 1] = column;
      last_colour[ph - 1] = colour;
      gui::draw_colour(colour);
      gui::plot_line(pos, top[ph - 1], pos, bottom[ph - 1]);
    }
  }
}

void Legend(int n) {
  const Plot_Preferences_Type& p = Plot_Preferences;
  const Plot_State_Type& s = Plot_State;
  // Position 1 means no legend. With the row step below, 32 entries reach down from 0.8 to 0.18 of
  // the window height.
  if (p.Legend_Position == 1 || Profile_Store.nperfiles > 32) return;
  static const float columns[4] = {0.0f, 0.18f, 0.70f, 0.87f};
  const float x = columns[std::clamp(p.Legend_Position, 1, 4) - 1] * s.window_width;
  auto entry = [&](int row, int colour, const std::string& text) {
    const float y = (0.8f - 0.02f * static_cast<float>(row - 1)) * s.window_height;
    Text_Font(Text_Style(p, Plot_Text::Legend));
    // Set after Text_Font, which chooses the legend's text colour; this way the box and the file
    // name both take the curve's colour.
    gui::draw_colour(colour);
    gui::draw_fill(gui::FillMode::Solid);
    gui::draw_rectangle(x, y, x + 0.015f * s.window_width, y + 0.012f * s.window_height);
    gui::draw_fill(gui::FillMode::Outline);
    Fitted_Text(x + 0.02f * s.window_width, y, text, gui::TextJustify::Left, Font_Width_From_Size(p.Legend_Size),
                Font_Height_From_Size(p.Legend_Size), x + 0.02f * s.window_width, 0.995f * s.window_width);
  };
  // There are twelve curve styles, so pattern 13 has the colour of pattern 1, as in the curve
  // loop.
  for (int i = 1; i <= n; ++i)
    entry(i, p.Curve_Styles[static_cast<size_t>((i - 1) % 12)].Line_Colour, Trimmed(Profile_Store.profile(i).file_name));
}

}  // namespace

// Selects the draw target and sets units covering the whole window. It returns false when window 0
// does not exist, and then nothing may be drawn. On a hardcopy page the window's bitmap is left
// alone.
bool Begin_Plot_Image() {
  Plot_State_Type& s = Plot_State;
  // A hardcopy page, when one is begun, is the target instead.
  if (!gui::hardcopy_active()) {
    gui::draw_select_window(0);
    const gui::WindowRecord* w = gui::find_window(0);
    if (!w) return false;
    // The previous image is released before plot_bitmap is overwritten; otherwise every redraw
    // would lose one bitmap.
    if (s.plot_bitmap > 0) gui::bitmap_destroy(s.plot_bitmap);
    s.plot_bitmap = gui::bitmap_create(std::max(w->width, 1), std::max(w->height, 1));
    gui::draw_select_bitmap(s.plot_bitmap);
  }
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(s.window_x0, s.window_y0, s.window_width, s.window_height);
  return true;
}

void Show_Plot_Image() {
  // A hardcopy page has no bitmap of its own to put into the window.
  if (gui::hardcopy_active()) return;
  gui::draw_select_window(0);
  gui::bitmap_put(0, Plot_State.plot_bitmap);
}

// Tick positions are stored relative to diff_base, so the rows move together with the difference
// curve.
void Drawn_Tick_Row(int row, float& top, float& bottom) {
  const Plot_State_Type& s = Plot_State;
  const size_t j = static_cast<size_t>(std::clamp(row, 1, Max_Tick_Rows) - 1);
  top = s.diff_base + s.tick_top[j];
  bottom = s.diff_base + s.tick_bottom[j];
}

// The y title along the frame's left side from y1 to y2, placed by the
// y-label position's code; units_width by units_height are the extents of
// the current units.
void Draw_Y_Title(float y1, float y2, const std::string& y_title, float units_width, float units_height) {
  const Plot_Preferences_Type& p = Plot_Preferences;
  if (p.Label_Y_Position == 1) return;
  // Indexed by position: the first letter places the title at the top, centre or bottom, the
  // second gives its direction. Position 5 is "CV", centred and written across.
  static const char* codes[10] = {"--", "TV", "TR", "T9", "CV", "CR", "C9", "BV", "BR", "B9"};
  const char* code = codes[std::clamp(p.Label_Y_Position, 1, 10) - 1];
  Text_Font(Text_Style(p, Plot_Text::Label_Y));
  const float tw = Font_Width_From_Size(p.Label_Y_Size), th = Font_Height_From_Size(p.Label_Y_Size);
  gui::draw_text_size(tw, th);
  const std::string label = Utf8_Of(y_title);
  // Written along the axis: its length in window units of y, at most the frame's height.
  const gui::DrawTarget& t = gui::draw_state().target;
  // Text widths come in x units, but a turned text runs along y, so the width is converted through
  // pixels. On a target of 800 by 600 pixels with 1200 by 800 units the factor is 0.889: 300 units
  // in x are 200 pixels, which are 267 units in y.
  const float aspect = t.height > 0 ? static_cast<float>(t.width) / static_cast<float>(t.height) *
                                          (units_height / units_width)
                                    : 1.0f;
  float along = Text_Width(label) * aspect;
  if (along > y2 - y1 && along > 0) {
    const float k = (y2 - y1) / along;
    // Both dimensions shrink alike, and the length is measured again because the placement below
    // depends on it.
    gui::draw_text_size(tw * k, th * k);
    along = Text_Width(label) * aspect;
  }
  // Placed at the top, centre or bottom of the axis by the first letter;
  // written across ("V"), turned to read downwards ("R", Rot-) or upwards
  // ("9", Rot+).  Turned, its glyphs stand in the band left of x0 either
  // way, one text height in from the window's edge at least.
  const float across = gui::text_extent(label).y / aspect;
  const float x0 = std::max(0.035f * units_width, 1.2f * across);
  gui::draw_text_style(gui::TextJustify::Left);
  if (code[1] == 'V') {
    const float h = gui::text_extent(label).y;
    const float y = code[0] == 'T' ? y2 - h : (code[0] == 'B' ? y1 : 0.5f * (y1 + y2 - h));
    gui::draw_text_angle(0.0f);
    gui::draw_text(x0, y, label);
  } else {
    const bool down = code[1] == 'R';
    float y = 0.0f;
    // Text reading downwards starts at its upper end, text reading upwards at its lower end. For a
    // frame from 100 to 500 and a length of 200, centred text starts at 400 going down and at 200
    // going up, covering the same stretch.
    if (down) y = code[0] == 'T' ? y2 : (code[0] == 'B' ? y1 + along : 0.5f * (y1 + y2) + 0.5f * along);
    else y = code[0] == 'T' ? y2 - along : (code[0] == 'B' ? y1 : 0.5f * (y1 + y2) - 0.5f * along);
    gui::draw_text_angle(down ? -90.0f : 90.0f);
    gui::draw_text(down ? x0 - across : x0, y, label);
  }
  // The angle is a lasting draw state; left turned, it would affect the texts that follow.
  gui::draw_text_angle(0.0f);
}

// The title and the two axis titles about the frame x1..x2 by y1..y2 (window
// units), each in its preferences' colour, font, style and size and placed by
// its position code (1 draws none).
void Draw_Plot_Titles(float x1, float y1, float x2, float y2, const std::string& title, const std::string& x_title,
                      const std::string& y_title) {
  const Plot_Preferences_Type& p = Plot_Preferences;
  const Plot_State_Type& s = Plot_State;
  // The frame comes in as arguments and is not taken from Plot_State, so the titles follow
  // whatever frame the caller has drawn.
  const Frame f{x1, y1, x2, y2};
  if (p.Title_Position != 1) {
    Text_Font(Text_Style(p, Plot_Text::Title));
    const float x = p.Title_Position == 2 ? f.x1 : (p.Title_Position == 4 ? f.x2 : 0.5f * (f.x1 + f.x2));
    Fitted_Text(x, f.y2 + 0.04f * s.window_height, title, Justify_Of(p.Title_Position),
                Font_Width_From_Size(p.Title_Size), Font_Height_From_Size(p.Title_Size),
                0.01f * s.window_width, 0.99f * s.window_width);
  }
  Draw_Y_Title(f.y1, f.y2, y_title, s.window_width, s.window_height);
  if (p.Label_X_Position != 1) {
    Text_Font(Text_Style(p, Plot_Text::Label_X));
    const float x = p.Label_X_Position == 2 ? f.x1 : (p.Label_X_Position == 4 ? f.x2 : 0.5f * (f.x1 + f.x2));
    // Stands 0.11 of the window height below the frame, leaving room for the x scale's numbers;
    // long titles shrink to stay within 1 to 99 percent of the width.
    Fitted_Text(x, f.y1 - 0.11f * s.window_height, Utf8_Of(x_title), Justify_Of(p.Label_X_Position),
                Font_Width_From_Size(p.Label_X_Size), Font_Height_From_Size(p.Label_X_Size),
                0.01f * s.window_width, 0.99f * s.window_width);
  }
}

// Redraws the whole plot of patterns 1..n. The order of the steps matters because later ones paint
// over earlier ones. On return the limits are stored in Plot_State and the kit's units match the
// plot.
void plot_graph2d(int n, float xmin, float xmax, float ymin, float ymax, bool log) {
  Plot_State_Type& s = Plot_State;
  const Plot_Preferences_Type& p = Plot_Preferences;
  // A count beyond the loaded patterns is cut back; with 0 an empty frame with its scales is still
  // drawn.
  n = std::clamp(n, 0, Profile_Store.nperfiles);
  // The limits as given: a minimum above its maximum mirrors the axis. Equal
  // limits are widened by one unit, a range of nothing cannot be scaled.
  if (xmax == xmin) xmax = xmin + 1.0f;
  if (ymax == ymin) ymax = ymin + 1.0f;
  const float x_lo = std::min(xmin, xmax), x_hi = std::max(xmin, xmax);
  // 1. The off-screen image of the window's size.
  if (!Begin_Plot_Image()) return;
  // 2. Frame of reference.
  s.plot_xmin = xmin;
  s.plot_xmax = xmax;
  s.plot_ymin = ymin;
  s.plot_ymax = ymax;
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(s.window_x0, s.window_y0, s.window_width, s.window_height);
  gui::plot_area(s.area_x1, s.area_y1, s.area_x2, s.area_y2);
  gui::draw_clear(p.Frame_Background);
  const Frame f = Plot_Frame();
  gui::draw_colour(p.Frame_Foreground);
  gui::draw_fill(gui::FillMode::Solid);
  gui::draw_rectangle(f.x1, f.y1, f.x2, f.y2);
  gui::draw_fill(gui::FillMode::Outline);
  // Curves are given in data units from here on, and the clipping confines them to the plot area.
  gui::plot_units(xmin, ymin, xmax, ymax);
  gui::plot_clip(true);
  // 3. Profiles.
  for (int i = 1; i <= n; ++i) {
    if (!Profile_Shown(i)) continue;
    const Curve_Style_Type& c = p.Curve_Styles[static_cast<size_t>((i - 1) % 12)];
    const Diffraction_Pattern& pat = Profile_Store.pattern(i);
    const Profile_Info_Type& info = Profile_Store.profile(i);
    const int npts = std::min(pat.npts, pat.x.size());
    if (npts < 1) continue;
    const std::span<const float> x(pat.x.data(), static_cast<size_t>(npts));
    const bool mono = Trimmed(info.kind) == "MONO";
    if (Holds(pat.y, npts)) {
      const std::span<const float> v = Values_Of(pat.y, npts, log);
      // Patterns of the kind "MONO" have no connecting line; they get error bars when sigma is
      // present.
      const bool line = c.Line_Style != -1 && !mono;
      if (c.Marker_Type > 1) {
        gui::draw_colour(c.Marker_Colour);
        gui::draw_line_style(gui::LineStyle::Solid, 1);
        gui::draw_marker(Marker_Of_Type(c.Marker_Type), Font_Width_From_Size(c.Marker_Size));
        Curve_Markers(x, v, xmin, xmax);
      }
      // The markers of a dense curve were reduced already: its line takes the same points.
      const bool reduced = c.Marker_Type > 1 && x.size() > static_cast<size_t>(2 * Plot_Columns());
      if (mono && Holds(pat.sigma, npts)) {
        gui::draw_colour(c.Line_Colour);
        gui::draw_line_style(gui::LineStyle::Solid, 1);
        for (int k = 0; k < npts; ++k) {
          if (x[k] < x_lo || x[k] > x_hi) continue;
          const float y0 = pat.y.data()[k], e = pat.sigma.data()[k];
          gui::plot_line(x[k], y0 - e, x[k], y0 + e);
        }
      }
      if (line) {
        gui::draw_colour(c.Line_Colour);
        gui::draw_line_style(Line_Of_Style(c.Line_Style), c.Line_Width);
        // This relies on reduced_x and reduced_y still holding what Curve_Markers left there, so
        // no other reduction may be placed between the markers and this line.
        if (reduced) gui::plot_polyline(reduced_x, reduced_y);
        else Curve_Line(x, v, xmin, xmax);
      }
    }
    if (Draw_Ycalc(i) && Holds(pat.ycalc, npts)) {
      gui::draw_colour(p.Ycalc_Colour);
      gui::draw_line_style(Line_Of_Style(p.Ycalc_Line_Style), p.Ycalc_Line_Width);
      Curve_Line(x, Values_Of(pat.ycalc, npts, log), xmin, xmax);
    }
    if (Draw_Bgr(i) && Holds(pat.background, npts)) {
      gui::draw_colour(p.Ycalc_Colour);
      gui::draw_line_style(Line_Of_Style(p.Ycalc_Line_Style), p.Ycalc_Line_Width);
      Curve_Line(x, Values_Of(pat.background, npts, log), xmin, xmax);
    }
    // The excluded regions' points over the calculated and background lines.
    if (p.Show_Excluded && Holds(pat.y, npts)) {
      // The values are filled again because the calculated and background curves above reuse the
      // same scratch array.
      const std::span<const float> v = Values_Of(pat.y, npts, log);
      const int colour = p.Excluded_Colour;
      for (int j = 1; j <= std::min(info.n_excl, info.excl_min.size()); ++j) {
        int first = 0, last = 0;
        if (!Excluded_Region_Points(x, info.excl_min(j), info.excl_max(j), xmin, xmax, first, last)) continue;
        // Turns 1-based inclusive indices into an offset and a length: 3..5 becomes offset 2,
        // length 3.
        const std::span<const float> ex = x.subspan(first - 1, last - first + 1);
        const std::span<const float> ey(v.data() + first - 1, ex.size());
        gui::draw_colour(colour);
        // The marker's shape and size are still those set for this curve above; only the colour
        // changes.
        if (c.Marker_Type > 1) {
          gui::draw_line_style(gui::LineStyle::Solid, 1);
          Curve_Markers(ex, ey, xmin, xmax);
        }
        if (!mono && c.Line_Style != -1) {
          gui::draw_line_style(Line_Of_Style(c.Line_Style), c.Line_Width);
          Curve_Line(ex, ey, xmin, xmax);
        }
      }
    }
  }
  gui::draw_line_style(gui::LineStyle::Solid, 1);
  gui::plot_clip(false);
  gui::draw_line_style(gui::LineStyle::Solid, 1);
  // Markers at the plot's edges reach past it: the margins are painted
  // again, so nothing of the curves shows outside the frame.
  gui::draw_colour(p.Frame_Background);
  gui::draw_fill(gui::FillMode::Solid);
  gui::draw_rectangle(s.window_x0, s.window_y0, s.window_width, f.y1 - 1.0f);
  gui::draw_rectangle(s.window_x0, f.y2 + 1.0f, s.window_width, s.window_height);
  gui::draw_rectangle(s.window_x0, s.window_y0, f.x1 - 1.0f, s.window_height);
  gui::draw_rectangle(f.x2 + 1.0f, s.window_y0, s.window_width, s.window_height);
  gui::draw_fill(gui::FillMode::Outline);
  // 4.-8. Y scale, negative numbers hidden, x scale, title and labels.
  Scale(f, true, ymin, ymax);
  // Runs after the y scale, whose numbers it paints over, and before the x scale, so that no x
  // number is covered.
  if (s.prf_shown && p.Hide_Negative) {
    // the window y of data y = 0; above the frame's bottom, the numbers of
    // negative values left of the frame are covered
    const float v0 = f.y1 + (0.0f - ymin) / (ymax - ymin) * (f.y2 - f.y1);
    if (f.y1 < v0) {
      gui::draw_colour(p.Frame_Background);
      gui::draw_fill(gui::FillMode::Solid);
      gui::draw_rectangle(0.0f, 0.9f * f.y1, f.x1, 0.9f * v0);
      gui::draw_fill(gui::FillMode::Outline);
    }
  }
  Scale(f, false, xmin, xmax);
  if (n >= 1) Title_And_Labels(n, f);
  // 9. Refinement curves and ticks, inside the frame.
  if (s.prf_shown && n >= 1) {
    // The margins are not painted again after this step, so clipping alone keeps these curves
    // inside the frame.
    gui::plot_clip(true);
    Refinement_Curves(n, xmin, xmax);
    gui::plot_clip(false);
    gui::draw_line_style(gui::LineStyle::Solid, 1);
  }
  // 10. Centre target.
  if (s.view_target_centre) {
    gui::draw_colour(0);
    const float cx = s.window_width / 2, cy = s.window_height / 2;
    gui::draw_line(cx, f.y1, cx, f.y2);
    gui::draw_line(f.x1, cy, f.x2, cy);
    // Both rectangles are centred on (600, 400), which is where the two lines cross when the
    // window measures 1200 by 800 units.
    gui::draw_rectangle(500, 320, 700, 480);
    gui::draw_rectangle(400, 240, 800, 560);
  }
  // 11. Frame.
  gui::draw_colour(0);
  gui::draw_line_style(gui::LineStyle::Solid, 2);
  gui::draw_rectangle(f.x1, f.y1, f.x2, f.y2);
  gui::draw_line_style(gui::LineStyle::Solid, 1);
  // 12. Legend.
  Legend(n);
  // 13. Show.
  Show_Plot_Image();
  // Showing the image selects the window as the target, so the area and units are set again for
  // whatever is drawn or converted there next.
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(s.window_x0, s.window_y0, s.window_width, s.window_height);
  gui::plot_area(s.area_x1, s.area_y1, s.area_x2, s.area_y2);
  gui::plot_units(xmin, ymin, xmax, ymax);
}

// Writes the program's name and version at the lower right, into whatever target is selected. It
// sets area and units itself, so it does not depend on the state a plot left behind.
void Plot_Corner_Label() {
  const Plot_State_Type& s = Plot_State;
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(s.window_x0, s.window_y0, s.window_width, s.window_height);
  gui::draw_colour(65536 * 255);
  gui::draw_text_font(101);
  const std::string text = Trimmed(Program_Identity.prog_name) + " " + Trimmed(Program_Identity.prog_version);
  // The right edge of the text lies 1 percent of the width inside the window, and a long text
  // shrinks to fit the window.
  Fitted_Text(s.window_width - 0.01f * (s.window_width - s.window_x0), s.window_y0 + 0.02f * (s.window_height - s.window_y0),
              text, gui::TextJustify::Right, 0.006f, 0.015f, s.window_x0, s.window_width);
}

}  // namespace curvidex
