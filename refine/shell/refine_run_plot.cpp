// Run plot of the windowed refinement.
#include "refine_run_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_text.h"
#include "refine_run_driver.h"
#include "refine_shell_state.h"

namespace refine {

std::function<const Plot_Pattern*()> Plot_Source;
int Plot_Pattern_Choice = 0;
int Plot_Pattern_Total = 0;
int Plot_Pattern_Shown = 0;
bool Plot_Calc_Bragg_Only = false;
// Set_Plot_Range and Zoom_Plot both write it. Whoever changes it must call Set_Plot_Units
// afterwards, because the units are derived from it and do not follow by themselves.
std::array<float, 5> Plot_Range{};
bool Plot_Initialised = false;
Plot_Units Current_Plot_Units;
Plot_Picture Current_Plot_Picture;
std::function<void(const Plot_Picture&)> Plot_Drawer;
int Plot_Bitmap = 0;

namespace {

namespace io = korv::io;

// Both ends count as inside.
bool in_region(float x, const std::pair<float, float>& r) { return x >= r.first && x <= r.second; }

}  // namespace

// Takes the range from the data and overwrites a zoom. It leaves the units alone, so
// Set_Plot_Units has to follow.
float Set_Plot_Range(const Plot_Pattern& p) {
  auto& r = Plot_Range;
  const std::size_t n = std::min({p.x.size(), p.y_obs.size()});
  if (p.Cry > 0 || p.Integrated) {
    // The x limits start reversed so that the first point replaces them; the y minimum stays 0.
    // With no points they remain reversed, which Set_Plot_Units turns into 0 to 1.
    r = {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 0.0f, -1.0e10f, 0.0f};
    for (std::size_t i = 0; i < n; ++i) {
      // A little room on each side keeps the end points off the frame: a single point at 0.50
      // gives 0.48 to 0.52.
      r[0] = std::min(r[0], p.x[i] - 0.02f);
      r[1] = std::max(r[1], p.x[i] + 0.02f);
      r[3] = std::max(r[3], p.y_obs[i]);
    }
  } else {
    // The points of the refined range (x sorted).
    const auto lo = std::lower_bound(p.x.begin(), p.x.begin() + static_cast<std::ptrdiff_t>(n), p.Lower);
    // The points used are the half-open index range i1 to i2. With x = 10, 11, 12, 13 and a range
    // of 11 to 12, i1 is 1 and i2 is 3, so both limits are included. This search needs x in
    // ascending order.
    const auto hi = std::upper_bound(lo, p.x.begin() + static_cast<std::ptrdiff_t>(n), p.Upper);
    const std::size_t i1 = static_cast<std::size_t>(lo - p.x.begin());
    const std::size_t i2 = static_cast<std::size_t>(hi - p.x.begin());
    // No point lies in the range: the limits are kept, and the flat y range is widened later with
    // the units.
    if (i1 >= i2) {
      r = {p.Lower, p.Upper, 0.0f, 0.0f, 0.0f};
      return 0.0f;
    }
    float xmin = p.x[i1], xmax = p.x[i2 - 1];
    for (const auto& e : p.Excluded) {
      // An excluded region that covers an end of the data moves that end to the region's inner
      // edge: with xmin = 10 and a region 0 to 12, the plot starts at 12.
      if (xmin >= e.first && e.second > xmin) xmin = e.second;
      if (xmax >= e.first && e.second > xmax) xmax = e.first;
    }
    xmax = std::min(xmax, p.Upper);
    xmin = std::max(xmin, p.Lower);
    float ymin = std::numeric_limits<float>::max(), ymax = -std::numeric_limits<float>::max();
    for (std::size_t i = i1; i < i2; ++i) {
      // The minimum takes in excluded points, the maximum leaves them out, so a strong peak in a
      // blanked region does not squeeze the rest of the curve.
      ymin = std::min(ymin, p.y_obs[i]);
      bool excluded = false;
      for (const auto& e : p.Excluded) excluded = excluded || in_region(p.x[i], e);
      if (!excluded) ymax = std::max(ymax, p.y_obs[i]);
    }
    ymin = std::max(ymin, 0.0f);
    // Happens when every point is excluded and ymax still has its starting value, or when all
    // counted values are negative.
    if (ymax < ymin) ymax = ymin;
    r = {xmin, xmax, ymin, ymax, 0.0f};
  }
  // The margin scales the room around the curves: for y from 0 to 1000 it is 80.
  r[4] = 0.08f * (r[3] - r[2]);
  return r[4];
}

float Set_Plot_Range() {
  const Plot_Pattern* p = Plot_Source ? Plot_Source() : nullptr;
  // Without a pattern the previous range stays in force and its margin is returned.
  if (!p) return Plot_Range[4];
  return Set_Plot_Range(*p);
}

Plot_Units Set_Plot_Units() {
  const auto& r = Plot_Range;
  // The three margins below the data hold the difference curve. For y from 0 to 1000 and a margin
  // of 80 the units run from -240 to 1080.
  Plot_Units u{r[0], r[2] - 3.0f * r[4], r[1], r[3] + r[4]};
  // A range without extent (one point, a flat pattern, no points) would
  // give a singular scale: widen it about its middle.
  auto widen = [](float& a, float& b) {
    // Infinite, undefined or reversed limits cannot be widened about a middle, so they are
    // replaced by 0 to 1.
    if (!(std::isfinite(a) && std::isfinite(b)) || a > b) {
      a = 0.0f;
      b = 1.0f;
    }
    // The limit grows with the size of the values, as a float cannot resolve a tiny step at large
    // numbers. A flat 1000 to 1000 becomes 500 to 1500, and 0 to 0 becomes -0.5 to 0.5.
    if (b - a <= 1.0e-6f * std::max(1.0f, std::fabs(a) + std::fabs(b))) {
      const float half = 0.5f * std::max(1.0f, std::fabs(a));
      a -= half;
      b += half;
    }
  };
  widen(u.x1, u.x2);
  widen(u.y1, u.y2);
  // Only the units are widened; Plot_Range keeps the limits it had.
  Current_Plot_Units = u;
  return u;
}

void Graphics_To_User(float gx, float gy, float& ux, float& uy) {
  const Plot_Units& u = Current_Plot_Units;
  const float span = Plot_Area_High - Plot_Area_Low;
  // Linear between the edges of the plot area: with units from 10 to 80, gx = 0.15 gives 10 and gx
  // = 0.5 gives 45. Positions outside the area are extrapolated, not clamped.
  ux = u.x1 + (gx - Plot_Area_Low) / span * (u.x2 - u.x1);
  uy = u.y1 + (gy - Plot_Area_Low) / span * (u.y2 - u.y1);
}

bool Zoom_Plot(float gx1, float gy1, float gx2, float gy2) {
  // A release within 0.001 of the first corner in both coordinates is a click.
  if (std::fabs(gx2 - gx1) < 0.001f && std::fabs(gy2 - gy1) < 0.001f) return false;
  float ux1, uy1, ux2, uy2;
  // Both corners are converted with the units of the plot on screen, before the range and units
  // change below.
  Graphics_To_User(gx1, gy1, ux1, uy1);
  Graphics_To_User(gx2, gy2, ux2, uy2);
  // Sorting the corners lets the rectangle be dragged in any direction.
  Plot_Range = {std::min(ux1, ux2), std::max(ux1, ux2), std::min(uy1, uy2), std::max(uy1, uy2), 0.0f};
  Plot_Range[4] = 0.08f * (Plot_Range[3] - Plot_Range[2]);
  Set_Plot_Units();  // a rectangle without height or width widened there
  return true;
}

void Plot_Axis_Labels(const Plot_Pattern& p, std::string& x_label, std::string& y_label) {
  // Cleared first, so a kind of data not listed below gets empty labels and not those of an
  // earlier pattern.
  x_label.clear();
  y_label.clear();
  if (p.Cry > 0 || p.Integrated) {
    x_label = "sin(Theta)/Lambda";
    y_label = "Intensity (arb. units)";
    return;
  }
  switch (p.Uni) {
    case 0: x_label = "2Theta"; y_label = "Intensity (arb. units)"; break;
    case 1: x_label = "TOF (usec)"; y_label = "Intensity (arb. units)"; break;
    case 2: x_label = "Energy (KeV)"; y_label = " "; break;
    default: break;
  }
}

std::string Plot_Title(const Plot_Pattern& p) {
  const std::string file(korv::trimmed(p.Data_File));
  std::string t;
  // The annealing search comes first, because there Cycle counts function evaluations and must not
  // be labelled as a cycle.
  if (p.Cry == 3) {
    t = io::fmt("(a,i10,a)", "Function evaluations: ", p.Cycle, std::string(11, ' ') + file);
  } else if (p.Temperature > 1.0e-6f) {
    t = io::fmt("(a,f8.2,a,i3,a,g10.3,a)", "Temperature: ", p.Temperature, "    Cycle:", p.Cycle, "     Chi2:",
                p.Chi2, file);
  } else {
    t = io::fmt("(a,i3,a,g10.3,a)", "Cycle:", p.Cycle, "     Chi2:", p.Chi2, file);
  }
  return korv::fixed_text(t, 120);
}

// Uses Plot_Range and Current_Plot_Units as they stand, so both must be set before. Since it does
// not work them out again, a zoom survives each new drawing.
void Build_Plot_Picture(const Plot_Pattern& p, Plot_Picture& pic) {
  const auto& r = Plot_Range;
  pic.units = Current_Plot_Units;
  // The shortest array sets the number of points, so no span is read past its end.
  const std::size_t n = std::min({p.x.size(), p.y_obs.size(), p.y_calc.size()});
  // Sizes change with the pattern only: the buffers keep their storage.
  pic.obs_x.assign(p.x.begin(), p.x.begin() + static_cast<std::ptrdiff_t>(n));
  pic.obs_y.assign(p.y_obs.begin(), p.y_obs.begin() + static_cast<std::ptrdiff_t>(n));
  pic.calc_x.assign(pic.obs_x.begin(), pic.obs_x.end());
  pic.calc_y.assign(p.y_calc.begin(), p.y_calc.begin() + static_cast<std::ptrdiff_t>(n));
  // The background is added only if it covers all points; otherwise y_calc is taken as the whole
  // profile.
  if (p.y_background.size() >= n)
    for (std::size_t i = 0; i < n; ++i) pic.calc_y[i] += p.y_background[i];
  pic.diff_x.assign(pic.obs_x.begin(), pic.obs_x.end());
  pic.diff_y.resize(n);
  // Two margins under the data: with y from 0 to 1000 the zero line lies at -160, and a difference
  // of 25 is drawn at -135.
  pic.zero_y = r[2] - 2.0f * r[4];
  for (std::size_t i = 0; i < n; ++i) pic.diff_y[i] = p.y_obs[i] - pic.calc_y[i] + pic.zero_y;
  pic.bands.clear();
  for (const auto& e : p.Excluded) {
    // Regions wholly outside the x range are dropped and the others cut to it: with a range of 10
    // to 100, a region 5 to 12 gives a band from 10 to 12. Its height is that of the whole plot,
    // so the difference curve is blanked too.
    if (e.second < r[0] || e.first > r[1]) continue;
    pic.bands.push_back({std::max(r[0], e.first), r[2] - 3.0f * r[4], std::min(r[1], e.second), r[3] + r[4]});
  }
  Plot_Axis_Labels(p, pic.x_label, pic.y_label);
  pic.title = Plot_Title(p);
}

// The caller selects the bitmap or page first. The order of drawing matters, since later items
// cover earlier ones.
void Draw_Plot_Picture_On_Target(const Plot_Picture& pic) {
  namespace gui = korv::gui;
  // The blue line's ends and the axis position come from the global range, not from the picture,
  // so the picture has to be drawn while the range it was built with is still set.
  const auto& r = Plot_Range;
  const Plot_Units& u = pic.units;
  gui::draw_area(0.0f, 0.0f, 1.0f, 1.0f);
  gui::draw_units(0.0f, 0.0f, 1.0f, 1.0f);
  gui::plot_area(Plot_Area_Low, Plot_Area_Low, Plot_Area_High, Plot_Area_High);
  gui::plot_units(u.x1, u.y1, u.x2, u.y2);
  gui::draw_mode(gui::DrawMode::Normal);
  gui::draw_fill(gui::FillMode::Outline);
  gui::draw_line_style(gui::LineStyle::Solid);
  gui::draw_clear(Colour_White);
  // a font of the kit's own, so that a character takes the width it is given
  gui::draw_text_font(gui::font_helvetica);
  gui::draw_text_size(0.004f, 0.005f);
  // The picture holds all points even after a zoom; clipping keeps those outside the range off the
  // labels.
  gui::plot_clip(true);
  gui::draw_colour(Colour_Red);
  gui::draw_marker(gui::MarkerShape::Plus, 0.006f);
  gui::plot_markers(pic.obs_x, pic.obs_y);
  gui::draw_colour(Colour_Black);
  gui::plot_polyline(pic.calc_x, pic.calc_y);
  gui::plot_polyline(pic.diff_x, pic.diff_y);
  gui::draw_colour(Colour_Blue);
  gui::plot_line(r[0], pic.zero_y, r[1], pic.zero_y);
  // Excluded regions blank the data.
  gui::draw_colour(Colour_White);
  gui::draw_fill(gui::FillMode::Solid);
  // Painted after the curves, to cover them, and before the axes, so that the frame stays whole.
  for (const Plot_Band& b : pic.bands) gui::plot_rectangle(b.x1, b.y1, b.x2, b.y2);
  // Title, labels and numbers lie outside the plot area and would be cut off.
  gui::plot_clip(false);
  // Frame, scales with the x axis at y minimum, labels and title.
  gui::draw_fill(gui::FillMode::Outline);
  gui::draw_colour(Colour_Black);
  gui::PlotAxes axes;
  axes.title = std::string(korv::trimmed(pic.title));
  gui::draw_text_size(0.01333f, 0.04f);
  axes.x_label = pic.x_label;
  axes.y_label = pic.y_label;
  axes.x_axis_set = true;
  // The x axis stands at the y minimum of the data, above the band of the difference curve, and
  // not at the bottom of the units.
  axes.x_axis_at = r[2];
  // The numbers of x below the frame, clear of the curves; those of y for
  // the pattern only (the band below it holds the ticks and the difference).
  axes.x_numbers_below_frame = true;
  axes.y_numbers_from_set = true;
  axes.y_numbers_from = r[2];
  gui::plot_axes(axes);
  gui::draw_text_font(gui::font_system);
}

void Draw_Plot_Picture(const Plot_Picture& pic) {
  namespace gui = korv::gui;
  // Also covers runs without windows, where there is nothing to draw on.
  if (Plot_Pane < 0 || !gui::gui_state().started) return;
  const gui::WindowRecord* pane = gui::find_window(Plot_Pane);
  if (!pane || pane->width < 1 || pane->height < 1) return;
  const int width = pane->width, height = pane->height;
  gui::draw_select_window(Plot_Pane);
  // One bitmap is owned at a time. It is made anew for each drawing, so it follows a change of the
  // pane's size.
  if (Plot_Bitmap != 0) gui::bitmap_destroy(Plot_Bitmap);
  Plot_Bitmap = gui::bitmap_create(width, height);
  // The stored 0 also tells the next call that there is no bitmap to destroy.
  if (Plot_Bitmap == 0) return;
  gui::draw_select_bitmap(Plot_Bitmap);
  Draw_Plot_Picture_On_Target(pic);
  gui::bitmap_put(Plot_Pane, Plot_Bitmap, 0, 0);
}

void Draw_Pattern_Plot(int) {
  const Plot_Pattern* p = Plot_Source ? Plot_Source() : nullptr;
  if (!p) return;
  // A cycle that diverged (a calculated profile not finite) is not drawn:
  // the last picture stays, and the run says why it stopped.
  if (!std::all_of(p->y_calc.begin(), p->y_calc.end(), [](float y) { return std::isfinite(y); })) return;
  // Reached only with finite values, so a diverged cycle leaves Current_Plot_Picture untouched as
  // well.
  Build_Plot_Picture(*p, Current_Plot_Picture);
  if (Plot_Drawer) Plot_Drawer(Current_Plot_Picture);
}

bool Refresh_Plot(int draw) {
  // The range is taken from the data at the first call and when New_Run is set. At other calls it
  // is kept, so a zoom made between two cycles lasts.
  if (!Plot_Initialised) {
    Set_Plot_Range();
    // Must come after Set_Plot_Range, from whose result the units are worked out.
    Set_Plot_Units();
    Plot_Initialised = true;
  } else if (New_Run) {
    Set_Plot_Range();
    Set_Plot_Units();
    New_Run = false;
  }
  // Tested after the range is updated, so a call that draws nothing still prepares the plot for a
  // new run.
  if (draw <= 0) return false;
  Draw_Pattern_Plot();
  return true;
}

}  // namespace refine
