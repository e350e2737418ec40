/*
 * Turns a run of loaded patterns into a rectangular intensity grid and draws it as a contour map
 * with scales, titles and frame. Build_Pattern_Grid checks the patterns and fills the shared
 * Pattern_Grid; Plot_Graph2DContour later reads that grid and does not build it itself.
 * Custom_Contour_Levels supplies the levels and key labels for contour type 5. Axis_Numbers draws
 * the numbers of both scales.
 */
#include "curvidex_contour.h"

#include <algorithm>
#include <cmath>

#include "curvidex_graph2d.h"
#include "curvidex_plot_state.h"
#include "curvidex_preferences.h"
#include "curvidex_profile_store.h"
#include "korv_gui.h"

namespace curvidex {

namespace gui = korv::gui;

Pattern_Grid_Type Pattern_Grid;

// error stays true until the last step, so every early return reports failure. The grid is written
// only after all checks have passed; a refused request leaves the previous one intact. Pattern
// numbers are 1-based and last is included.
void Build_Pattern_Grid(float xmin, float xmax, int first, int last, bool& error, std::string& message, bool log) {
  error = true;
  const std::string xs = Trimmed(Plot_State.xspace_name);
  if (xs != "2theta" && xs != "TOF" && xs != "mono" && xs != "Distance" && xs != "Lambda") {
    message = "Graphic type not permitted in present xspace";
    return;
  }
  const int n = Profile_Store.nperfiles;
  if (n < 1 || first < 1 || last > n || first > last) {
    message = "Data points along Y < 4";
    return;
  }
  const Diffraction_Pattern& p1 = Profile_Store.pattern(1);
  const int npts = p1.npts;
  // Every loaded pattern is compared with the first, not just first to last, so a mismatch outside
  // the requested range also refuses the plot. The x values must be exactly equal, as one grid_x
  // serves all rows.
  for (int k = 2; k <= n; ++k) {
    const Diffraction_Pattern& p = Profile_Store.pattern(k);
    if (p.npts != npts) {
      message = "X Size mismatch data";
      return;
    }
    for (int i = 1; i <= npts; ++i)
      if (p.x(i) != p1.x(i)) {
        message = "X-values of different patterns are not equal ";
        return;
      }
  }
  // i1 becomes the first point above xmin and i2 the last below xmax, limits excluded: for x = 10,
  // 11 ... 30 and limits 10 and 30 they are 2 and 20, so nx is 19. When no point qualifies, the
  // starting values give an nx too small to pass the check below.
  int i1 = npts;
  for (int i = 1; i <= npts; ++i)
    if (p1.x(i) > xmin) {
      i1 = i;
      break;
    }
  int i2 = 1;
  for (int i = npts; i >= 1; --i)
    if (p1.x(i) < xmax) {
      i2 = i;
      break;
    }
  const int ny = last - first + 1;
  if (ny < 4) {
    message = "Data points along Y < 4";
    return;
  }
  const int nx = i2 - i1 + 1;
  if (nx < 10) {
    message = "Data points along X < 10";
    return;
  }
  Pattern_Grid_Type& g = Pattern_Grid;
  g.nx = nx;
  g.ny = ny;
  // The 1-based i1 is shifted by one, while i2 unshifted is already the end past the last copied
  // value.
  g.grid_x.assign(p1.x.data() + (i1 - 1), p1.x.data() + i2);
  g.grid_z.resize(static_cast<size_t>(nx) * static_cast<size_t>(ny));
  for (int j = 0; j < ny; ++j) {
    const Diffraction_Pattern& p = Profile_Store.pattern(first + j);
    for (int i = 0; i < nx; ++i) {
      float v = p.y(i1 + i);
      // Natural logarithm, with values below 1 raised to 1 first: 0 counts give 0 instead of minus
      // infinity.
      if (log) v = std::log(std::max(v, 1.0f));
      // x runs fastest, one pattern after another: with nx = 19, i = 3 and j = 2 land at 41.
      g.grid_z[static_cast<size_t>(i) + static_cast<size_t>(nx) * static_cast<size_t>(j)] = v;
    }
  }
  // Temperatures when they run strictly one way over all the loaded patterns.
  bool monotonic = n >= 2;
  // The first two patterns set the direction and later pairs must follow it: 300, 290, 295 fails
  // at the third, and pattern numbers are used instead.
  const bool up = n >= 2 && Profile_Store.pattern(2).t_sample > Profile_Store.pattern(1).t_sample;
  for (int k = 2; k <= n && monotonic; ++k) {
    const float a = Profile_Store.pattern(k - 1).t_sample, b = Profile_Store.pattern(k).t_sample;
    if (up ? !(b > a) : (k >= 3 && !(b < a))) monotonic = false;
  }
  g.grid_y.resize(static_cast<size_t>(ny));
  for (int j = 0; j < ny; ++j)
    g.grid_y[static_cast<size_t>(j)] =
        monotonic ? Profile_Store.pattern(first + j).t_sample : static_cast<float>(first + j);
  // Plot_Graph2DContour looks for "Patt" in this word to choose the y title, so the two must
  // change together.
  g.grid_y_word = monotonic ? "Temperature" : "Pattern";
  error = false;
  message.clear();
}

Contour_Levels_Type Custom_Contour_Levels(float zmin, float zmax) {
  Plot_Preferences_Type& p = Plot_Preferences;
  p.Contour_Levels = std::clamp(p.Contour_Levels, 3, 50);
  // Rounds down to a multiple of 4 and then limits to 4 to 20: 10 becomes 8, 3 becomes 4, 23
  // becomes 20. The result is written back to the preferences.
  p.Contour_Granularity = std::clamp(p.Contour_Granularity / 4 * 4, 4, 20);
  const int g = p.Contour_Granularity;
  Contour_Levels_Type r;
  for (int k = 1; k <= g; ++k) {
    // Levels are the upper ends of equal steps: 0 to 100 with g = 4 gives 25, 50, 75, 100. zmin
    // itself is not among them.
    r.levels.push_back(zmin + static_cast<float>(k) * (zmax - zmin) / static_cast<float>(g));
    if (k == 1) r.labels.push_back("1 Min");
    else if (k == g) r.labels.push_back(std::to_string(g) + " Max");
    else r.labels.push_back(std::to_string(k));
  }
  return r;
}

namespace {

// Maps lo to hi linearly onto a0 to a1 and draws ticks and numbers along the line at position at.
// hi must differ from lo, since their difference is a divisor.
void Axis_Numbers(float lo, float hi, bool y_axis, float a0, float a1, float at) {
  const gui::AxisTicks t = gui::nice_ticks(lo, hi, 6);
  const Plot_State_Type& s = Plot_State;
  for (int k = 0; k < t.count; ++k) {
    const double v = t.first + k * t.step;
    const float g = a0 + static_cast<float>((v - lo) / (hi - lo)) * (a1 - a0);
    // The half unit of tolerance keeps end ticks that rounding has pushed just past the axis.
    if (g < a0 - 0.5f || g > a1 + 0.5f) continue;
    char b[40];
    std::snprintf(b, sizeof b, "%.*f", t.decimals, v);
    if (y_axis) {
      gui::draw_line(at, g, at + 0.012f * s.window_width, g);
      gui::draw_text_style(gui::TextJustify::Right);
      gui::draw_text(at - 0.008f * s.window_width, g - 0.01f * s.window_height, b);
    } else {
      gui::draw_line(g, at, g, at + 0.015f * s.window_height);
      gui::draw_text_style(gui::TextJustify::Centre);
      gui::draw_text(g, at - 0.04f * s.window_height, b);
    }
  }
  gui::draw_text_style(gui::TextJustify::Left);
}

}  // namespace

// The four arguments are only recorded in the plot state; the map comes from Pattern_Grid as it
// stands. Build_Pattern_Grid must therefore have run with the same range.
void Plot_Graph2DContour(float xmin, float xmax, int first, int last) {
  Plot_State_Type& s = Plot_State;
  const Plot_Preferences_Type& p = Plot_Preferences;
  const Pattern_Grid_Type& g = Pattern_Grid;
  s.plot_xmin = xmin;
  s.plot_xmax = xmax;
  s.contour_first = first;
  s.contour_last = last;
  if (!Begin_Plot_Image()) return;
  gui::draw_clear(p.Contour_Background);
  const float x1 = s.area_x1 * s.window_width, y1 = s.area_y1 * s.window_height;
  const float x2 = s.area_x2 * s.window_width, y2 = s.area_y2 * s.window_height;
  gui::draw_colour(p.Contour_Foreground);
  gui::draw_fill(gui::FillMode::Solid);
  gui::draw_rectangle(x1, y1, x2, y2);
  // The fill mode persists, so it goes back to outline here; a solid frame at the end would cover
  // the map.
  gui::draw_fill(gui::FillMode::Outline);
  // Without a usable grid the map and scales are left out, but titles and frame are still drawn.
  if (g.nx >= 2 && g.ny >= 2) {
    const auto [zlo, zhi] = std::minmax_element(g.grid_z.begin(), g.grid_z.end());
    // A flat grid gets a span of 1, so that the levels do not all coincide.
    const float zmin = *zlo, zmax = *zhi > *zlo ? *zhi : *zlo + 1.0f;
    gui::Presentation pr;
    pr.area = {s.area_x1, s.area_y1, s.area_x2, s.area_y2};
    gui::ContourSpec setup;
    setup.grid = g.grid_z;
    setup.nx = g.nx;
    setup.ny = g.ny;
    Contour_Levels_Type custom;
    switch (p.Contour_Type) {
      case 1:
      case 2:
      case 3:
      case 4: {
        const int nlev = p.Contour_Type <= 2 ? 10 : 20;
        for (int k = 0; k < nlev; ++k) {
          const float t = static_cast<float>(k) / static_cast<float>(nlev - 1);
          // Lines sit in the middle of their steps and bands start at the lower edge: 0 to 100
          // gives lines at 5, 15 ... 95 and bands from 0, 5 ... 95.
          setup.levels.push_back(zmin + (k + (p.Contour_Type <= 2 ? 0.5f : 0.0f)) * (zmax - zmin) / nlev);
          setup.colours.push_back(gui::colour_between(p.Contour_Min_Colour, p.Contour_Max_Colour, t));
        }
        setup.fill = p.Contour_Type <= 2 ? gui::ContourFill::Lines : gui::ContourFill::Bands;
        if (setup.fill == gui::ContourFill::Bands) setup.levels.front() = zmin;
        gui::draw_line_style(gui::LineStyle::Solid, p.Contour_Type == 2 ? 2 : 1);
        gui::present_contour(pr, setup);
        break;
      }
      case 5:
        custom = Custom_Contour_Levels(zmin, zmax);
        // Band k from level k to level k + 1; the lowest band reaches down to zmin.
        setup.levels.assign(custom.levels.begin(), custom.levels.end());
        // With zmin put in front and the top level dropped, 25, 50, 75, 100 becomes 0, 25, 50, 75:
        // the lower edges of the same number of bands.
        setup.levels.insert(setup.levels.begin(), zmin);
        setup.levels.pop_back();
        for (size_t k = 0; k < setup.levels.size(); ++k) setup.colours.push_back(p.Contour_Fill_Colour[k]);
        setup.fill = gui::ContourFill::Bands;
        gui::present_contour(pr, setup);
        break;
      default: break;
    }
    gui::draw_line_style(gui::LineStyle::Solid, 1);
    // Back to the whole window and its units, in which x1 to y2 and everything drawn below are
    // measured.
    gui::draw_area(0, 0, 1, 1);
    gui::draw_units(s.window_x0, s.window_y0, s.window_width, s.window_height);
    // The key of the custom levels, right of the map.
    if (p.Contour_Type == 5) {
      Text_Font(Text_Style(p, Plot_Text::Scale_Y));  // the y scale's font and style
      gui::draw_text_size(0.8f * Font_Width_From_Size(p.Scale_Y_Size), 1.6f * Font_Width_From_Size(p.Scale_Y_Size));
      const size_t nk = custom.labels.size();
      const float h = (y2 - y1) / static_cast<float>(std::max<size_t>(nk, 1));
      for (size_t k = 0; k < nk; ++k) {
        // Boxes stack from y1 upwards in band order; each label belongs to the level at the upper
        // end of its band.
        const float yb = y1 + h * static_cast<float>(k);
        gui::draw_colour(p.Contour_Fill_Colour[k]);
        gui::draw_fill(gui::FillMode::Solid);
        gui::draw_rectangle(x2 + 0.015f * s.window_width, yb, x2 + 0.04f * s.window_width, yb + 0.9f * h);
        gui::draw_fill(gui::FillMode::Outline);
        gui::draw_colour(p.Scale_Y_Colour);
        gui::draw_text(x2 + 0.045f * s.window_width, yb + 0.3f * h, custom.labels[k]);
      }
    }
    // Scales over the grid's x and y.
    Text_Font(Text_Style(p, Plot_Text::Scale_X));
    gui::draw_text_size(Font_Width_From_Size(p.Scale_X_Size), Font_Height_From_Size(p.Scale_X_Size));
    Axis_Numbers(g.grid_x.front(), g.grid_x.back(), false, x1, x2, y1);
    Text_Font(Text_Style(p, Plot_Text::Scale_Y));
    gui::draw_text_size(Font_Width_From_Size(p.Scale_Y_Size), Font_Height_From_Size(p.Scale_Y_Size));
    const auto [ylo, yhi] = std::minmax_element(g.grid_y.begin(), g.grid_y.end());
    // Equal y values are widened by 1 to keep Axis_Numbers from dividing by zero.
    Axis_Numbers(*ylo, *yhi > *ylo ? *yhi : *ylo + 1.0f, true, y1, y2, x1);
  }
  // Titles by the preferences.
  const std::string yt = g.grid_y_word.find("Patt") != std::string::npos ? "Pattern" : "Temperature";
  // The log suffix follows the mode, not the grid, so the log argument given to Build_Pattern_Grid
  // has to agree with it.
  Draw_Plot_Titles(x1, y1, x2, y2, Trimmed(p.Contour_Title) + (Mode_Is("graph2dcontour_log") ? " (Log-Scale)" : ""),
                   Trimmed(s.x_label), yt);
  gui::draw_text_style(gui::TextJustify::Left);
  gui::draw_text_font(101);
  // Frame.
  gui::draw_colour(0);
  gui::draw_line_style(gui::LineStyle::Solid, 2);
  gui::draw_rectangle(x1, y1, x2, y2);
  gui::draw_line_style(gui::LineStyle::Solid, 1);
  Show_Plot_Image();
}

}  // namespace curvidex
