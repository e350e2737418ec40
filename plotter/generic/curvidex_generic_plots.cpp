/*
 * Draws a generic graph model into the current draw target as curves, a histogram, a polar plot or
 * a pie, picked by the model's plot kind, and also draws a start banner. A plot first clears the
 * window and sets window units 0..1, then derives its ranges and plot area, draws the data and
 * adds the texts. For curves and histograms the order matters: the margins are painted white over
 * the data, so titles, scales and key must follow. The helpers share the gui's drawing state
 * (font, size, colour, fill, line style), so one that changes fill or justification sets it back
 * for the next.
 */
#include "curvidex_generic_plots.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <cstdio>
#include <span>
#include <vector>

#include "curvidex_graph2d.h"
#include "curvidex_plot_state.h"
#include "curvidex_preferences.h"
#include "korv_gui.h"

namespace curvidex {

namespace gui = korv::gui;

namespace {

// Key area of the XY plot, the histogram and the polar plot (window units).
constexpr float Key_X1 = 0.85f, Key_Y1 = 0.5f, Key_X2 = 0.95f, Key_Y2 = 0.85f;

// Looks at all 40 flags, not only those below nplots. One set flag is enough to bring up the key
// for the whole graph.
bool Any_Legend(const Generic_Graph_Type& g) {
  return std::any_of(g.legend.begin(), g.legend.end(), [](bool b) { return b; });
}

// The twelve styles repeat: curve 13 gives (13 - 1) % 12 = 0 and looks like curve 1. j counts from
// 1; a 0 would give a negative remainder and an index far outside the table.
const Curve_Style_Type& Style_Of(int j) { return Plot_Preferences.Curve_Styles[static_cast<size_t>((j - 1) % 12)]; }

// A view of the first n values of column j, without a copy. It relies on the columns lying one
// after another: with 100 rows, column 3 starts at offset 200. n must not exceed the rows, or the
// view runs on into the next column; callers take n from Generic_Points, which caps it. The view
// ends with the array's storage.
std::span<const float> Column(const korv::Array2<float>& a, int j, int n) {
  return {a.data() + static_cast<size_t>(j - 1) * static_cast<size_t>(a.rows()), static_cast<size_t>(n)};
}

// Width over height of the current target in pixels.
float Aspect() {
  const gui::DrawTarget& t = gui::draw_state().target;
  return t.height > 0 ? static_cast<float>(t.width) / static_cast<float>(t.height) : 1.0f;
}

// A text in a text style's font and size, shrunk until it lies within
// lo..hi (window units along its direction).
void Fitted(float x, float y, const std::string& text, const Text_Style_Type& style, gui::TextJustify justify,
            bool vertical, float lo, float hi) {
  // Leaves before the font and size are touched, so an empty text changes nothing in the drawing
  // state.
  if (text.empty()) return;
  Text_Font(style);
  float w = Font_Width_From_Size(style.Size), h = Font_Height_From_Size(style.Size);
  gui::draw_text_size(w, h);
  const float stretch = vertical ? Aspect() : 1.0f;
  float along = gui::text_extent(text).x * stretch;
  // Width and height shrink by the same factor, which keeps the letters' proportions: a text 1.4
  // long in a room of 0.98 gets f = 0.7. The extent is then measured again, as the placement below
  // needs the length really drawn.
  if (along > hi - lo && along > 0) {
    const float f = (hi - lo) / along;
    w *= f;
    h *= f;
    gui::draw_text_size(w, h);
    along = gui::text_extent(text).x * stretch;
  }
  // The justification is worked out here as a left start, because the start may still be moved: a
  // text 0.4 long centred on 0.5 starts at 0.3. That is why the drawing itself is left-justified
  // in all cases.
  float start = justify == gui::TextJustify::Left ? x : justify == gui::TextJustify::Right ? x - along : x - along / 2;
  // The inner max keeps the upper bound from falling below lo, which std::clamp requires. A text
  // still longer than the room then starts at lo.
  start = std::clamp(start, lo, std::max(lo, hi - along));
  gui::draw_text_style(gui::TextJustify::Left, vertical);
  if (vertical) gui::draw_text(x, start, text);
  else gui::draw_text(start, y, text);
  gui::draw_text_style(gui::TextJustify::Left, false);
}

// Position 1 means no text and is handled by the callers before they come here; in this function
// it would fall through to centred.
gui::TextJustify Justify_Of(int position) {
  return position == 2 ? gui::TextJustify::Left : position == 4 ? gui::TextJustify::Right : gui::TextJustify::Centre;
}

// Resets area and units to the whole window, since an earlier plot may have left its own, and
// clears to white. Outline fill is the state the later rectangles count on.
void Begin() {
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(0, 0, 1, 1);
  gui::draw_clear(gui::colour_white);
  gui::draw_line_style(gui::LineStyle::Solid, 1);
  gui::draw_fill(gui::FillMode::Outline);
}

// Builds the presentation from the stored plot area and the given ranges. A range without width is
// opened to 1 around its value, so that scaling to the area has a span to work with: a single x of
// 5 becomes 4.5..5.5.
gui::Presentation Frame(float xmin, float xmax, float ymin, float ymax) {
  gui::Presentation p;
  const Plot_State_Type& s = Plot_State;
  p.area = {s.area_x1, s.area_y1, s.area_x2, s.area_y2};
  if (!(xmax > xmin)) {
    xmin -= 0.5f;
    xmax = xmin + 1.0f;
  }
  if (!(ymax > ymin)) {
    ymin -= 0.5f;
    ymax = ymin + 1.0f;
  }
  p.x_min = xmin;
  p.x_max = xmax;
  p.y_min = ymin;
  p.y_max = ymax;
  return p;
}

// Title above the plot area at the title's justification (position 1: none).
void Title(const Generic_Graph_Type& g, const gui::Presentation& p) {
  const Text_Style_Type& t = Text_Style(Plot_Preferences, Plot_Text::Title);
  if (t.Position == 1) return;
  const float x = t.Position == 2 ? p.area.x1 : t.Position == 4 ? p.area.x2 : 0.5f * (p.area.x1 + p.area.x2);
  // The title sits 0.05 above the plot area but not above 0.95, so it stays in the window when the
  // area reaches high up. It may run past the sides of the area, as its limits are those of the
  // window.
  Fitted(x, std::min(p.area.y2 + 0.05f, 0.95f), g.title, t, Justify_Of(t.Position), false, 0.01f, 0.99f);
}

// Axis titles: X below the numbers, Y along the left side.
void Axis_Titles(const Generic_Graph_Type& g, const gui::Presentation& p) {
  const Plot_Preferences_Type& pr = Plot_Preferences;
  if (pr.Label_X_Position != 1) {
    const float x = pr.Label_X_Position == 2 ? p.area.x1
                    : pr.Label_X_Position == 4 ? p.area.x2
                                                   : 0.5f * (p.area.x1 + p.area.x2);
    // Placed 0.1 below the area to leave room for the numbers, but not under 0.01: an area
    // starting at 0.08 puts the title at 0.01.
    Fitted(x, std::max(p.area.y1 - 0.1f, 0.01f), g.x_legend, Text_Style(pr, Plot_Text::Label_X),
           Justify_Of(pr.Label_X_Position),
           false, 0.01f, 0.99f);
  }
  Draw_Y_Title(p.area.y1, p.area.y2, g.y_legend, 1.0f, 1.0f);
}

// Frame and ticks; the x numbers in the x-number font and colour, the y
// numbers in the y-number ones.
void Scales(const gui::Presentation& p) {
  // Two passes are needed because font and size come from the drawing state and the options hold a
  // single colour, while x and y numbers may differ in all three.
  const Plot_Preferences_Type& pr = Plot_Preferences;
  gui::draw_line_style(gui::LineStyle::Solid, 1);
  gui::ScaleOptions o;
  Text_Font(Text_Style(pr, Plot_Text::Scale_X));
  gui::draw_text_size(Font_Width_From_Size(pr.Scale_X_Size), Font_Height_From_Size(pr.Scale_X_Size));
  o.colour = pr.Scale_X_Colour;
  o.y_axis = false;
  gui::present_scales(p, o);
  Text_Font(Text_Style(pr, Plot_Text::Scale_Y));
  gui::draw_text_size(Font_Width_From_Size(pr.Scale_Y_Size), Font_Height_From_Size(pr.Scale_Y_Size));
  o.colour = pr.Scale_Y_Colour;
  // The frame and the x axis belong to the first pass; left on, they would be drawn again in the y
  // colour.
  o.frame = o.x_axis = false;
  o.y_axis = true;
  gui::present_scales(p, o);
  // The black border goes on last, over the coloured frame line. It is only an outline while the
  // fill mode is Outline; a solid fill would cover the data.
  gui::draw_colour(gui::colour_black);
  gui::draw_line_style(gui::LineStyle::Solid, 2);
  gui::draw_rectangle(p.area.x1, p.area.y1, p.area.x2, p.area.y2);
  gui::draw_line_style(gui::LineStyle::Solid, 1);
}

// Markers at the plot's edges reach past it: the margins are painted white
// again before the titles and scales.
void Margins(const gui::Presentation& p) {
  // The strips stop one pixel short of the plot area, so its edge is not painted over: a target
  // 800 pixels wide gives px = 0.00125. A target without size gives 0 instead of a division by
  // zero.
  const gui::DrawTarget& t = gui::draw_state().target;
  const float px = t.width > 0 ? 1.0f / static_cast<float>(t.width) : 0.0f;
  const float py = t.height > 0 ? 1.0f / static_cast<float>(t.height) : 0.0f;
  gui::draw_colour(gui::colour_white);
  gui::draw_fill(gui::FillMode::Solid);
  gui::draw_rectangle(0, 0, p.area.x1 - px, 1);
  gui::draw_rectangle(p.area.x2 + px, 0, 1, 1);
  gui::draw_rectangle(0, 0, 1, p.area.y1 - py);
  gui::draw_rectangle(0, p.area.y2 + py, 1, 1);
  // Back to Outline before Scales draws its border rectangle around the plot.
  gui::draw_fill(gui::FillMode::Outline);
}

// The common style of curve j, which callers then adapt to the part they draw. Either the marker
// or the scatter flag turns markers on, and a line width below 1 is raised to 1.
gui::DataSetStyle Data_Set(const Generic_Graph_Type& g, int j) {
  const Curve_Style_Type& e = Style_Of(j);
  gui::DataSetStyle d;
  d.colour = e.Line_Colour;
  d.style = Line_Of_Style(e.Line_Style);
  d.width = std::max(1, e.Line_Width);
  d.line = gui::SeriesLine::Line;
  const size_t c = static_cast<size_t>(j - 1);
  d.markers = g.marker[c] || g.scatter[c];
  d.marker = Marker_Of_Type(e.Marker_Type);
  d.marker_size = Font_Width_From_Size(e.Marker_Size) * 1.5f;
  d.name = g.legend_text[c];
  return d;
}

// The key of every curve when a legend flag is set, inside its area: the
// texts shrink until the widest and every line fit.
void Key(const Generic_Graph_Type& g) {
  const int n = std::min(g.nplots, Max_Generic_Plots);
  if (!Any_Legend(g) || n < 1) return;
  const Text_Style_Type& t = Text_Style(Plot_Preferences, Plot_Text::Legend);
  Text_Font(t);
  float w = Font_Width_From_Size(t.Size), h = Font_Height_From_Size(t.Size);
  // Measured at full size first; the shrink factor below is relative to this size.
  gui::draw_text_size(w, h);
  float widest = 0;
  for (int j = 1; j <= n; ++j) widest = std::max(widest, gui::text_extent(g.legend_text[static_cast<size_t>(j - 1)]).x);
  const gui::DrawPoint ch = gui::text_extent("0");
  // A line: a sample of 4 characters, a blank, the text; 1.5 characters high.
  const float across = (Key_X2 - Key_X1) / (widest + 5 * ch.x), down = (Key_Y2 - Key_Y1) / (1.5f * n * ch.y);
  // The tighter direction decides. With a widest text of 0.12 and characters 0.016 by 0.04, ten
  // curves give across = 0.1 / 0.2 = 0.5 and down = 0.35 / 0.6 = 0.58, so f is 0.5. Texts that fit
  // already are not enlarged.
  const float f = std::min(across, down);
  if (f < 1.0f && f > 0) {
    w *= f;
    h *= f;
    gui::draw_text_size(w, h);
  }
  std::array<gui::DataSetStyle, Max_Generic_Plots> styles;
  for (int j = 1; j <= n; ++j) {
    styles[static_cast<size_t>(j - 1)] = Data_Set(g, j);
    // Samples in the key are one wide, however thick the curve itself is drawn.
    styles[static_cast<size_t>(j - 1)].width = 1;
  }
  gui::present_key(Key_X1, Key_Y2, std::span<const gui::DataSetStyle>(styles.data(), static_cast<size_t>(n)));
}

// Over the data: the margins painted again, the titles, scales and key.
void Frame_Texts(const Generic_Graph_Type& g, const gui::Presentation& p) {
  // Must come first: the texts stand in the strips that Margins paints white, and the key's area
  // can reach into them too.
  Margins(p);
  Title(g, p);
  Axis_Titles(g, p);
  Scales(p);
  Key(g);
}

}  // namespace

// Ranges over each curve's own points, so the zeros that pad shorter columns do not pull the axes
// to 0. Returns false when no curve has a point, and the caller then needs a range of its own.
bool Generic_Curve_Ranges(const Generic_Graph_Type& g, Generic_Ranges& r) {
  r = {};
  bool any = false, bars = false;
  for (int j = 1; j <= std::min(g.nplots, Max_Generic_Plots); ++j) {
    const int n = Generic_Points(g, j);
    for (int i = 1; i <= n; ++i) {
      r.xmin = std::min(r.xmin, g.X(i, j));
      r.xmax = std::max(r.xmax, g.X(i, j));
      r.ymin = std::min(r.ymin, g.Y(i, j));
      r.ymax = std::max(r.ymax, g.Y(i, j));
    }
    any = any || n > 0;
    bars = bars || g.errbar[static_cast<size_t>(j - 1)];
  }
  // One curve with error bars widens the y range for all, by the largest error in the whole table.
  // As a bar reaches only half its S to each side, there is room to spare: y 10..50 with S up to
  // 0.5 becomes 9.5..50.5, while the bars reach out 0.25.
  if (any && bars) {
    float m = 0;
    for (size_t k = 0; k < g.S.size(); ++k) m = std::max(m, std::abs(g.S.data()[k]));
    r.ymin -= m;
    r.ymax += m;
  }
  return any;
}

// Unlike the curve ranges this takes whole columns, padding zeros included, which matches the
// histogram: it draws a bar for each row of the tables, whatever a curve's own count.
bool Generic_Histogram_Ranges(const Generic_Graph_Type& g, Generic_Ranges& r) {
  r = {};
  const int rows = std::min(g.X.rows(), g.Y.rows()), cols = std::min({g.nplots, g.X.cols(), g.Y.cols()});
  if (rows < 1 || cols < 1) return false;
  for (int j = 1; j <= cols; ++j)
    for (int i = 1; i <= rows; ++i) {
      r.xmin = std::min(r.xmin, g.X(i, j));
      r.xmax = std::max(r.xmax, g.X(i, j));
      r.ymin = std::min(r.ymin, g.Y(i, j));
      r.ymax = std::max(r.ymax, g.Y(i, j));
    }
  // Bars need the zero line in view: counts of 5..9 get the range 0..9.
  if (r.ymin > 0) r.ymin = 0;
  return true;
}

void Plot_Generic_Curves(const Generic_Graph_Type& g) {
  Begin();
  Generic_Ranges r;
  const bool any = Generic_Curve_Ranges(g, r);
  const gui::Presentation p = any ? Frame(r.xmin, r.xmax, r.ymin, r.ymax) : Frame(0, 1, 0, 1);
  // Clipping holds while data is drawn and must be off again before the texts, which lie outside
  // the plot area.
  gui::plot_clip(true);
  for (int j = 1; j <= std::min(g.nplots, Max_Generic_Plots); ++j) {
    const int n = Generic_Points(g, j);
    if (n < 1) continue;
    const size_t c = static_cast<size_t>(j - 1);
    const std::span<const float> x = Column(g.X, j, n), y = Column(g.Y, j, n);
    gui::DataSetStyle d = Data_Set(g, j);
    // The line and the markers are drawn in separate calls, since markers have their own colour
    // and lie over the line. The flag is kept here because d is changed for the first call.
    const bool markers = d.markers;
    d.markers = false;
    if (!g.scatter[c]) gui::present_xy(p, x, y, d);
    if (markers) {
      d.line = gui::SeriesLine::None;
      d.markers = true;
      d.colour = Style_Of(j).Marker_Colour;
      d.style = gui::LineStyle::Solid;
      d.width = 1;
      gui::present_xy(p, x, y, d);
    }
    if (g.errbar[c]) {
      // Error bars of total length S: half of it each side.
      std::array<float, 256> half;
      // Halved errors go through a fixed buffer in runs of 256, so no memory is allocated: 600
      // points make runs of 256, 256 and 88. x, y and S must be cut at the same offset to stay
      // matched.
      for (int i0 = 0; i0 < n; i0 += static_cast<int>(half.size())) {
        const int m = std::min(n - i0, static_cast<int>(half.size()));
        const std::span<const float> s = Column(g.S, j, n).subspan(static_cast<size_t>(i0), static_cast<size_t>(m));
        for (int i = 0; i < m; ++i) half[static_cast<size_t>(i)] = 0.5f * s[static_cast<size_t>(i)];
        // Taken afresh because d may by now hold the marker colour; this one has the curve's line
        // colour again.
        gui::DataSetStyle b = Data_Set(g, j);
        b.width = 1;
        gui::present_error_bars(p, x.subspan(static_cast<size_t>(i0), static_cast<size_t>(m)),
                                y.subspan(static_cast<size_t>(i0), static_cast<size_t>(m)),
                                std::span<const float>(half.data(), static_cast<size_t>(m)), 0.0f, b);
      }
    }
  }
  gui::plot_clip(false);
  Frame_Texts(g, p);
}

void Plot_Generic_Histogram(const Generic_Graph_Type& g) {
  Begin();
  Generic_Ranges r;
  const bool any = Generic_Histogram_Ranges(g, r);
  const gui::Presentation p = any ? Frame(r.xmin, r.xmax, r.ymin, r.ymax) : Frame(0, 1, 0, 1);
  if (any) {
    // Each row a slot along the x range, the curves side by side in it.
    const int rows = std::min(g.X.rows(), g.Y.rows()), cols = std::min({g.nplots, g.X.cols(), g.Y.cols()});
    // X values set only the ends of the axis; a bar's place follows from its row and curve
    // numbers. For x from 1 to 4, three rows and two curves, slot is 1 and bar 0.5, so row 2 of
    // curve 2 runs from 2.5 to 3.
    const float slot = (p.x_max - p.x_min) / static_cast<float>(rows), bar = slot / static_cast<float>(cols);
    gui::plot_clip(true);
    for (int j = 1; j <= cols; ++j) {
      gui::DataSetStyle d = Data_Set(g, j);
      for (int i = 1; i <= rows; ++i) {
        const float x0 = p.x_min + (i - 1) * slot + (j - 1) * bar;
        // Each bar is passed as a histogram of one bin, two edges and one count, which lets
        // neighbouring bars have different styles.
        const float edges[2] = {x0, x0 + bar}, counts[1] = {g.Y(i, j)};
        gui::present_histogram(p, edges, counts, d);
      }
    }
    gui::plot_clip(false);
  }
  Frame_Texts(g, p);
}

// X holds the radius, Y the other coordinate. This plot sets up its own square area and grid, so
// it does without Frame and Frame_Texts and draws only a title and the key around the data.
void Plot_Generic_Polar(const Generic_Graph_Type& g) {
  Begin();
  const int cols = std::min({g.nplots, g.X.cols(), g.Y.cols()});
  // The extent is the largest X of the tables; where none is above 0 the
  // plot would have no size, and 1 is taken.
  float extent = -std::numeric_limits<float>::infinity();
  for (int j = 1; j <= cols; ++j)
    for (int i = 1; i <= g.X.rows(); ++i) extent = std::max(extent, g.X(i, j));
  // Also catches empty tables, where extent is still minus infinity.
  if (!(extent > 0)) extent = 1;
  // A square plot area on the target, so the circles are round.
  gui::Presentation p;
  const float aspect = Aspect();
  const float side = 0.7f;
  p.area = {0.1f, 0.1f, 0.1f + side / std::max(aspect, 1e-3f), 0.8f};
  // On a target 1200 by 800 the line above gives 0.7 / 1.5 = 0.467 of the width and 0.7 of the
  // height, 560 pixels each. On a tall one, 600 by 800, this line gives 0.7 of the width and 0.525
  // of the height, 420 pixels each.
  if (aspect < 1) p.area = {0.1f, 0.1f, 0.8f, 0.1f + side * aspect};
  p.x_min = p.y_min = -extent;
  p.x_max = p.y_max = extent;
  Title(g, p);
  // The grid: circles at the scale's steps, spokes every 30 degrees, the radii numbered.
  const Plot_Preferences_Type& pr = Plot_Preferences;
  gui::plot_area(p.area.x1, p.area.y1, p.area.x2, p.area.y2);
  gui::plot_units(p.x_min, p.y_min, p.x_max, p.y_max);
  gui::draw_colour(gui::rgb_colour(160, 160, 160));
  const gui::AxisTicks t = gui::nice_ticks(0, extent, 4);
  // 73 points at steps of 5 degrees: the last, at 360, repeats the first and closes the circle.
  std::array<float, 73> cx, cy;
  Text_Font(Text_Style(pr, Plot_Text::Scale_X));
  gui::draw_colour(pr.Label_X_Colour);
  gui::draw_text_size(Font_Width_From_Size(pr.Scale_X_Size), Font_Height_From_Size(pr.Scale_X_Size));
  for (int k = 0; k < t.count; ++k) {
    const float rk = static_cast<float>(t.first + k * t.step);
    // Radius 0 has no circle. The small tolerance keeps a tick that equals the extent but came out
    // slightly larger by rounding.
    if (!(rk > 0) || rk > extent * 1.0001f) continue;
    for (size_t a = 0; a < cx.size(); ++a) {
      const double th = a * 5.0 * M_PI / 180.0;
      cx[a] = static_cast<float>(rk * std::cos(th));
      cy[a] = static_cast<float>(rk * std::sin(th));
    }
    gui::draw_colour(gui::rgb_colour(160, 160, 160));
    gui::plot_polyline(cx, cy);
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", t.decimals, static_cast<double>(rk));
    gui::draw_colour(pr.Label_X_Colour);
    gui::plot_text(rk, 0.0f, text);
  }
  gui::draw_colour(gui::rgb_colour(160, 160, 160));
  for (int a = 0; a < 12; ++a) {
    const double th = a * 30.0 * M_PI / 180.0;
    gui::plot_line(0, 0, static_cast<float>(extent * std::cos(th)), static_cast<float>(extent * std::sin(th)));
  }
  // The angles numbered in degrees just outside the outer circle, at the spokes.
  gui::draw_colour(pr.Label_X_Colour);
  gui::draw_text_style(gui::TextJustify::Centre);
  for (int a = 0; a < 12; ++a) {
    // At 1.1 times the extent the labels lie outside the plot area, so clipping must not be on
    // here. The shift down by 0.03 brings the text's middle nearer to the spoke's end.
    const double th = a * 30.0 * M_PI / 180.0, r = 1.1 * extent;
    gui::plot_text(static_cast<float>(r * std::cos(th)), static_cast<float>(r * std::sin(th) - 0.03 * extent),
                   std::to_string(a * 30));
  }
  gui::draw_text_style(gui::TextJustify::Left);
  gui::draw_colour(gui::colour_black);
  gui::draw_line_style(gui::LineStyle::Solid, 2);
  gui::plot_line(-extent, 0, extent, 0);
  gui::plot_line(0, -extent, 0, extent);
  gui::draw_line_style(gui::LineStyle::Solid, 1);
  // The ranges take the whole tables, the markers each curve's own points.
  for (int j = 1; j <= cols; ++j) {
    const int n = Generic_Points(g, j);
    if (n < 1) continue;
    const Curve_Style_Type& e = Style_Of(j);
    gui::DataSetStyle d = Data_Set(g, j);
    // Points appear as markers without a joining line, whatever the curve's marker and scatter
    // flags say.
    d.line = gui::SeriesLine::None;
    d.markers = true;
    d.colour = e.Marker_Colour;
    gui::present_polar(p, Column(g.Y, j, n), Column(g.X, j, n), d);
  }
  Key(g);
}

void Plot_Generic_Pie(const Generic_Graph_Type& g) {
  Begin();
  gui::Presentation p;
  p.area = {0.2f, 0.2f, 0.8f, 0.8f};
  Title(g, p);
  const int n = Generic_Points(g, 1);
  // Without points the window keeps the title alone.
  if (n < 1) return;
  // Every point of the first curve is a sector, all of the one pie colour;
  // the key has the 40 labels.
  const std::vector<int> colours(static_cast<size_t>(n), Plot_Preferences.Pie_Sector_Colour);
  // The pie takes all n points, but there are only 40 label entries, so the key stops there.
  const int shown = std::min(n, Max_Generic_Plots);
  gui::present_pie(p, Column(g.Y, 1, n), colours);
  if (!Any_Legend(g)) return;
  // The key: a box of each sector's colour and its label, right of the pie.
  const Text_Style_Type& t = Text_Style(Plot_Preferences, Plot_Text::Legend);
  Text_Font(t);
  gui::draw_text_size(Font_Width_From_Size(t.Size), Font_Height_From_Size(t.Size));
  float widest = 0;
  for (int i = 1; i <= shown; ++i) widest = std::max(widest, gui::text_extent(g.legend_text[static_cast<size_t>(i - 1)]).x);
  // The 0.03 is the colour box of 0.02 and a gap of 0.01, which leaves 0.14 for the text.
  const float x0 = 0.82f, room = 0.99f - x0 - 0.03f;
  float h = Font_Height_From_Size(t.Size);
  if (widest > room && widest > 0) {
    gui::draw_text_size(Font_Width_From_Size(t.Size) * room / widest, h * room / widest);
    // h must shrink with the text, since the line spacing and the baseline below are worked out
    // from it.
    h *= room / widest;
  }
  // Many sectors move closer together so that the key stays as high as the pie: with h = 0.04 the
  // step is 0.064, but 40 labels need 0.6 / 40 = 0.015.
  const float step = std::min(1.6f * h, 0.6f / static_cast<float>(shown));
  for (int i = 1; i <= shown; ++i) {
    // The middle of line i, counted down from the pie's top edge: a step of 0.06 puts the first at
    // 0.77. The box takes 0.7 of the step, so neighbours do not touch.
    const float y = 0.8f - (i - 0.5f) * step;
    gui::draw_colour(colours[static_cast<size_t>(i - 1)]);
    gui::draw_fill(gui::FillMode::Solid);
    gui::draw_rectangle(x0, y - 0.35f * step, x0 + 0.02f, y + 0.35f * step);
    gui::draw_fill(gui::FillMode::Outline);
    gui::draw_colour(t.Colour);
    gui::draw_text(x0 + 0.03f, y - 0.3f * h, g.legend_text[static_cast<size_t>(i - 1)]);
  }
}

// Returns false for an unknown kind and then draws nothing, not even the white background, so the
// former picture stays.
bool Redraw_Generic_Graphics(const Generic_Graph_Type& g) {
  const std::string& k = g.plot_kind;
  // Both kinds take the same path; whether a curve gets a line or only markers rests on its own
  // scatter flag, not on the kind.
  if (k == "polyl" || k == "scatt") Plot_Generic_Curves(g);
  else if (k == "histo") Plot_Generic_Histogram(g);
  else if (k == "polar") Plot_Generic_Polar(g);
  else if (k == "piech") Plot_Generic_Pie(g);
  else return false;
  return true;
}

// Needs no graph model: the texts come from the program identity and are placed in window units,
// centred on 0.5.
void Draw_Generic_Banner() {
  Begin();
  const Program_Identity_Type& id = Program_Identity;
  gui::draw_colour(gui::colour_blue);
  gui::draw_text_style(gui::TextJustify::Centre);
  gui::draw_text_font(101, 1);
  gui::draw_text_size(0.05f, 0.07f);
  gui::draw_text(0.5f, 0.6f, id.prog_name);
  gui::draw_text_font(101, 3);
  gui::draw_text_size(0.02f, 0.04f);
  gui::draw_text(0.5f, 0.5f, "Generic Graphics Mode");
  gui::draw_text_font(101, 1);
  gui::draw_text_size(0.015f, 0.03f);
  gui::draw_text(0.5f, 0.2f, id.prog_version + "  " + id.prog_date);
  // Font and justification are set back at the end, as the plots expect left-justified text.
  gui::draw_text_font(101, 0);
  gui::draw_text_style(gui::TextJustify::Left);
}

}  // namespace curvidex
