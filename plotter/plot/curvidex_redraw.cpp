/*
 * Computes the limits of the main plot from the loaded patterns, keeps them in the shared
 * Plot_State and hands the drawing to the routine of the current mode. Plot_ReMake rebuilds
 * limits, menu items and mode from Profile_Store before drawing, while Plot_Current_Mode draws
 * with the limits already stored. Compute_X_Limits and Focus_Y_Range change limits without
 * drawing, so their caller has to redraw. The edition marks go onto the window after the picture,
 * which lets Redraw_Plot_Marks replace them by restoring the saved bitmap first. Patterns,
 * profiles and marked points are numbered from 1, the generator's ticks from 0.
 */
#include "curvidex_redraw.h"

#include <algorithm>
#include <cmath>

#include "curvidex_graph2d.h"
#include "curvidex_graph3d.h"
#include "curvidex_hklgen.h"
#include "curvidex_plot_state.h"
#include "curvidex_contour.h"
#include "curvidex_exports.h"
#include "curvidex_peak_records.h"
#include "curvidex_preferences.h"
#include "curvidex_profile_store.h"
#include "curvidex_quick_view.h"
#include "curvidex_xspace.h"
#include "korv_gui.h"

namespace curvidex {

namespace gui = korv::gui;

// Joins the x ranges of the loaded patterns, narrows the result if the preferences ask for it, and
// resets the view to it, so a zoom in x is lost here. With no pattern loaded the old limits stay.
void Compute_X_Limits() {
  Plot_State_Type& s = Plot_State;
  const int n = Profile_Store.nperfiles;
  if (n < 1) return;
  float lo_all = 0, hi_all = 0;
  for (int k = 1; k <= n; ++k) {
    const Diffraction_Pattern& p = Profile_Store.pattern(k);
    // The first and last points stand for the ends of the range, which relies on x running in
    // ascending order; a pattern without points falls back on its stored x_min and x_max.
    const float first = p.npts > 0 ? p.x(1) : p.x_min, last = p.npts > 0 ? p.x(p.npts) : p.x_max;
    lo_all = k == 1 ? first : std::min(lo_all, first);
    hi_all = k == 1 ? last : std::max(hi_all, last);
  }
  s.data_xmin = lo_all;
  s.data_xmax = hi_all;
  if (Plot_Preferences.Ignore_Excluded_At_Sides) {
    float tlo = 0, thi = 0;
    for (int k = 1; k <= n; ++k) {
      const Diffraction_Pattern& p = Profile_Store.pattern(k);
      const Profile_Info_Type& info = Profile_Store.profile(k);
      float lo = p.x_min, hi = p.x_max;
      // The count is held to the size of excl_min, so a larger n_excl does not index past that
      // array.
      const int ne = std::min(info.n_excl, info.excl_min.size());
      // Moves the left end past the regions that reach it. With lo at 5 and regions 0 to 10 and 10
      // to 20, lo goes to 10 and then to 20; a region from 40 to 50 starts above lo and is passed
      // over. A region starting at zero or below counts as reaching the left end whatever lo is.
      for (int j = 1; j <= ne; ++j)
        if (info.excl_min(j) <= 0.0f || lo >= info.excl_min(j)) lo = std::max(lo, info.excl_max(j));
      // The right end mirrors this: with hi at 100 a region from 90 to 120 brings it down to 90,
      // while one from 40 to 50 ends below hi and leaves it alone.
      for (int j = 1; j <= ne; ++j)
        if (hi <= info.excl_max(j)) hi = std::min(hi, info.excl_min(j));
      // The trimmed ranges are joined, so a stretch excluded in one pattern stays in view when
      // another pattern still needs it.
      tlo = k == 1 ? lo : std::min(tlo, lo);
      thi = k == 1 ? hi : std::max(thi, hi);
    }
    // Regions that swallow the whole range would leave an empty or reversed interval; the
    // untrimmed limits stored above are then kept.
    if (tlo < thi) {
      s.data_xmin = tlo;
      s.data_xmax = thi;
    }
  }
  s.view_xmin = s.data_xmin;
  s.view_xmax = s.data_xmax;
}

namespace {

void Draw_2D(bool log) {
  const Plot_State_Type& s = Plot_State;
  plot_graph2d(Profile_Store.nperfiles, s.view_xmin, s.view_xmax, s.view_ymin, s.view_ymax, log);
}

}  // namespace

// The order of the steps matters: the y margins need the data range, the search for a refinement
// profile may lower view_ymin again, and the mode set near the end decides which limits the last
// call draws with.
void Plot_ReMake() {
  Plot_State_Type& s = Plot_State;
  // Only the 2-D modes rebuild; elsewhere the current picture is redrawn and
  // the loaded data kept.
  if (!Mode_Is("none") && !Mode_Is("single") && !Mode_Is_Multi()) {
    Plot_Current_Mode();
    return;
  }
  const int n = Profile_Store.nperfiles;
  if (n == 0) {
    Plot_Title_Screen();
    return;
  }
  Compute_X_Limits();
  s.data_ymin = Profile_Store.pattern(1).y_min;
  s.data_ymax = Profile_Store.pattern(1).y_max;
  for (int k = 2; k <= n; ++k) {
    s.data_ymin = std::min(s.data_ymin, Profile_Store.pattern(k).y_min);
    s.data_ymax = std::max(s.data_ymax, Profile_Store.pattern(k).y_max);
  }
  s.last_pattern = n;
  s.first_pattern = 1;
  // The margins are fractions of the data height. For data from 0 to 1000 the view runs from -50
  // to 1050, diff_span is 140, diff_base -140 and ticks_ymin -200.
  const float r = s.data_ymax - s.data_ymin;
  s.view_ymax = s.data_ymax + 0.05f * r;
  s.view_ymin = s.data_ymin - 0.05f * r;
  s.diff_span = 0.14f * r;
  s.diff_base = s.data_ymin - 0.14f * r;
  s.ticks_ymin = s.data_ymin - 0.2f * r;
  gui::menu_set_enabled(40016, true);
  // The refinement profile is forgotten before the search, so that nothing stays active from a set
  // of profiles that no longer holds one.
  s.prf_shown = false;
  Profile_Store.ProfilePRFactive = 0;
  Profile_Store.PRF_Loaded = false;
  for (int k = 1; k <= n; ++k) {
    const std::string kind = Trimmed(Profile_Store.profile(k).kind);
    // The first profile of kind PRF or MONO wins and ends the search; later ones do not become
    // active.
    if (kind != "PRF" && kind != "MONO") continue;
    Profile_Store.ProfilePRFactive = k;
    Profile_Store.PRF_Loaded = true;
    s.prf_shown = true;
    // The lower limit drops from the 5 per cent margin to the 20 per cent one, which makes room
    // below the curves for the tick rows and the difference.
    s.view_ymin = s.ticks_ymin;
    Layout_Tick_Rows(Profile_Store.profile(k).nphases, s.diff_span);
    break;
  }
  s.mixed_xspace = false;
  // Comparing with pattern 1 is enough: if no other pattern differs from it, they all share one
  // variable.
  const std::string first = Trimmed(Profile_Store.pattern(1).scattering_variable);
  for (int k = 2; k <= n; ++k)
    if (Trimmed(Profile_Store.pattern(k).scattering_variable) != first) s.mixed_xspace = true;
  s.xspace_name = Trimmed(Current_XSpace).empty() ? "----" : Trimmed(Current_XSpace);
  s.x_label = Trimmed(XAxis_Title);
  s.y_label = Trimmed(YAxis_Title);
  // With mixed variables neither item applies to the whole plot, so both are switched off;
  // otherwise pattern 1 speaks for the rest.
  if (s.mixed_xspace) {
    gui::menu_set_enabled(40042, false);
    gui::menu_set_enabled(40043, false);
  } else {
    gui::menu_set_enabled(40042, first == "2theta");
    gui::menu_set_enabled(40043, first == "TOF");
  }
  // Read before the mode is set below, because the choice between linear and logarithmic would be
  // lost afterwards.
  const bool was_log = Mode_Is("multi_log");
  if (n == 1) {
    Set_Edition_Mode(0);
    Set_Mode_Single();
    // A single pattern starts with empty mark lists, so peaks, background points and ticks from an
    // earlier pattern are not carried over to it.
    Peak_List.count = Background_Point_List.count = HKL_Gen_State.n_ticks = 0;
    if (s.prf_shown) {
      for (int c : {40024, 40095, 40099, 40154, 40215}) gui::menu_set_enabled(c, false);
    }
  } else {
    Set_Mode_Multi(was_log);
  }
  // The mode is asked again because a single pattern has just left the logarithmic mode. The floor
  // of 1 under the logarithm keeps the upper limit from falling below 0.
  if (Mode_Is("multi_log"))
    plot_graph2d(n, s.view_xmin, s.view_xmax, 0.0f, std::log(std::max(s.view_ymax, 1.0f)), true);
  else
    Draw_2D(false);
}

// Fits the y limits to the points strictly inside the x window. It relies on data_ymin and
// data_ymax being set already, as Plot_ReMake does.
void Focus_Y_Range() {
  Plot_State_Type& s = Plot_State;
  // The search starts with the bounds reversed, so a window without points leaves lo above hi and
  // one with a single height leaves them equal; the test after the loop then keeps the old view.
  float lo = s.data_ymax, hi = s.data_ymin;
  for (int k = 1; k <= Profile_Store.nperfiles; ++k) {
    const Diffraction_Pattern& p = Profile_Store.pattern(k);
    // The shortest of the three lengths bounds the loop, since the raw pointers below are read
    // from 0 without a check.
    const int npts = std::min({p.npts, p.x.size(), p.y.size()});
    const float* x = p.x.data();
    const float* y = p.y.data();
    for (int i = 0; i < npts; ++i) {
      if (x[i] <= s.view_xmin || x[i] >= s.view_xmax) continue;
      lo = std::min(lo, y[i]);
      hi = std::max(hi, y[i]);
    }
  }
  if (!(lo < hi)) return;
  const float m = 0.05f * (hi - lo);
  s.view_ymax = hi + m;
  const float base = lo - m;
  if (s.prf_shown) {
    // For points between 100 and 300 the margin is 10, so the view's top is 310 and base is 90.
    // The height of 220 then gives a span of 30.8, diff_base 59.2 and ticks_ymin 46.
    const float span = 0.14f * (hi + m - base);
    s.diff_base = base - span;
    s.ticks_ymin = base - 0.2f * (hi + m - base);
    Layout_Tick_Rows(s.n_tick_rows, span);
    // The view reaches only as low as what is shown: down to ticks_ymin with the difference, to
    // the bottom of the last tick row with reflections alone, and to the plain margin with
    // neither. The row bottoms are offsets from diff_base.
    if (s.show_difference) s.view_ymin = s.ticks_ymin;
    else if (s.show_reflections && s.n_tick_rows > 0) s.view_ymin = s.diff_base + s.tick_bottom[s.n_tick_rows - 1];
    else s.view_ymin = base;
  } else {
    s.view_ymin = base;
  }
}

namespace {

// Colours are packed as red + 256 * green + 65536 * blue, so olive is red 128 with green 128.
constexpr int Mark_Olive = 128 + 256 * 128, Mark_Blue = 65536 * 200, Blue = 65536 * 255;

// The plot units: a mark is drawn only when its point lies inside them.
struct Plot_Limits {
  float xmin, xmax, ymin, ymax;
  // The edges count as inside. Limits given in reverse order would let no point through.
  bool inside(float x, float y) const { return x >= xmin && x <= xmax && y >= ymin && y <= ymax; }
};

// Two filled ellipses of axis ratio 0.75 about (x, y): olive of radius
// 1.2 r, dark blue of radius r (r in x units of the view).

void Point_Mark(float x, float y, float r, const Plot_Limits& in) {
  if (!in.inside(x, y)) return;
  const gui::DrawPoint g = gui::user_to_graphics(x, y);
  // The radius is converted by mapping a second point r to the right, which keeps the mark's size
  // tied to the width of the view.
  const gui::DrawPoint e = gui::user_to_graphics(x + r, y);
  const float rx = e.x - g.x;
  // Axis ratio 0.75 on the screen: graphics units of y per pixel differ from x's.
  const gui::DrawPoint p0 = gui::graphics_to_pixel(0, 0), p1 = gui::graphics_to_pixel(1, 1);
  // With 800 pixels per graphics unit across and 500 down, yx is 1.6 and ry is 1.2 rx; that is 600
  // pixels against 800, the wanted 0.75. A zero height falls back on 1 instead of dividing by it.
  const float yx = std::abs(p1.y - p0.y) > 0 ? std::abs((p1.x - p0.x) / (p1.y - p0.y)) : 1.0f;
  const float ry = 0.75f * rx * yx;
  gui::draw_fill(gui::FillMode::Solid);
  // The larger olive ellipse goes first, so that it remains as a rim around the blue one.
  gui::draw_colour(Mark_Olive);
  gui::draw_ellipse(g.x, g.y, 1.2f * rx, 1.2f * ry);
  gui::draw_colour(Mark_Blue);
  gui::draw_ellipse(g.x, g.y, rx, ry);
  gui::draw_fill(gui::FillMode::Outline);
}

}  // namespace

void Plot_Fitting_Marks(float xmin, float xmax, float ymin, float ymax) {
  const Plot_State_Type& s = Plot_State;
  const Peak_Fit_Job_Type& j = Peak_Fit_Job;
  // Written as negated comparisons so that a limit that is not a number is refused along with an
  // empty or reversed range.
  if (!(xmax > xmin) || !(ymax > ymin)) return;
  // 1. The plot area in the view's units.
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(s.window_x0, s.window_y0, s.window_width, s.window_height);
  gui::plot_area(s.area_x1, s.area_y1, s.area_x2, s.area_y2);
  gui::plot_units(xmin, ymin, xmax, ymax);
  // Lines cut to the frame, marks only for points inside it.
  gui::plot_clip(true);
  const Plot_Limits in{xmin, xmax, ymin, ymax};
  const float r = 0.003f * (xmax - xmin);
  // 2.-3. The lower end of the range.
  if (j.low_limit_set) {
    Point_Mark(j.x_init, j.y_init, r, in);
    // 4. The background points and the line through them.
    if (j.high_limit_set) {
      const Background_Point_List_Type& g = Background_Point_List;
      const int n = std::clamp(g.count, 0, Max_Marked_Points);
      gui::draw_line_style(gui::LineStyle::Solid, 1);
      for (int i = 1; i <= n; ++i) Point_Mark(g.position(i), g.value(i), r, in);
      gui::draw_colour(Mark_Blue);
      // The line joins neighbours in list order, so the list has to be sorted by position; a
      // single point gets a mark but no line.
      for (int i = 2; i <= n; ++i) gui::plot_line(g.position(i - 1), g.value(i - 1), g.position(i), g.value(i));
      // 5. The marked peaks, up to the first unmarked record.
      const float span = j.x_fin - j.x_init;
      // The search stops at the first gap, so marked peaks must fill the records from 1 without
      // holes.
      for (int k = 1; k <= Max_Fit_Peaks; ++k) {
        const Fit_Peak& p = j.Fit_Peaks(k);
        if (!p.marked) break;
        // Height of the straight background under the peak. From (20, 10) to (40, 30), a peak at
        // 25 gets 10 + 5 * 20 / 20 = 15. A range of zero width uses y_init instead of dividing by
        // it.
        const float b = span != 0.0f ? j.y_init + (p.position - j.x_init) * (j.y_fin - j.y_init) / span : j.y_init;
        Point_Mark(p.position, p.intensity, r, in);
        // The colour is set again because Point_Mark leaves its own behind.
        gui::draw_colour(Blue);
        gui::plot_line(p.position, p.intensity, p.position, b);
        if (p.marker_set) {
          // Mirrors the marked side about the peak: a peak at 25 marked at 24 gets its other end
          // at 26.
          const float right = 2.0f * p.position - p.shift_alpha;
          Point_Mark(p.shift_alpha, p.shift_beta, r, in);
          Point_Mark(right, p.shift_beta, r, in);
          gui::draw_colour(Blue);
          gui::plot_line(p.shift_alpha, p.shift_beta, right, p.shift_beta);
        }
      }
    }
  }
  // 6. The whole window again.
  gui::plot_clip(false);
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(s.window_x0, s.window_y0, s.window_width, s.window_height);
}

namespace {

// Draws on whichever window is selected, so callers select window 0 first. The units are set up
// anew here to match the stored view.
void Draw_Edition_Marks() {
  const Plot_State_Type& s = Plot_State;
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(s.window_x0, s.window_y0, s.window_width, s.window_height);
  gui::plot_area(s.area_x1, s.area_y1, s.area_x2, s.area_y2);
  gui::plot_units(s.view_xmin, s.view_ymin, s.view_xmax, s.view_ymax);
  gui::plot_clip(true);
  const Peak_List_Type& peaks = Peak_List;
  const Background_Point_List_Type& bgr = Background_Point_List;
  if (s.edition_mode == 1) {
    // Plot_Fitting_Marks switches clipping on and off itself. Once the fit is done its marks are
    // no longer drawn.
    gui::plot_clip(false);
    if (!Fit_State.fit_done) Plot_Fitting_Marks(s.view_xmin, s.view_xmax, s.view_ymin, s.view_ymax);
    return;
  }
  if (s.edition_mode == 2 && peaks.count >= 1) {
    gui::draw_colour(0);
    gui::draw_line_style(gui::LineStyle::Solid, 2);
    for (int i = 1; i <= std::min(peaks.count, Max_Marked_Points); ++i)
      gui::plot_line(peaks.position(i), s.view_ymin, peaks.position(i), peaks.intensity(i));
  } else if (s.edition_mode == 3 && bgr.count >= 2) {
    const int n = std::min(bgr.count, Max_Marked_Points);
    gui::draw_colour(65536 * 255);
    gui::draw_line_style(gui::LineStyle::Solid, 2);
    gui::plot_polyline(std::span<const float>(bgr.position.data(), static_cast<size_t>(n)),
                       std::span<const float>(bgr.value.data(), static_cast<size_t>(n)));
    const float rho = 0.005f * (s.view_xmax - s.view_xmin);
    // Here the 0.75 ratio is worked out in plot units. For x from 0 to 100, y from 0 to 1000 and a
    // window twice as wide as high, rho is 0.5 and ry is 0.5 * 0.75 * 10 * 2 = 7.5.
    const float ry = rho * 0.75f * (s.view_ymax - s.view_ymin) / (s.view_xmax - s.view_xmin) *
                     (s.window_width / s.window_height);
    gui::draw_fill(gui::FillMode::Solid);
    const Plot_Limits in{s.view_xmin, s.view_xmax, s.view_ymin, s.view_ymax};
    for (int i = 1; i <= n; ++i) {
      if (!in.inside(bgr.position(i), bgr.value(i))) continue;
      const gui::DrawPoint g = gui::user_to_graphics(bgr.position(i), bgr.value(i));
      const gui::DrawPoint e1 = gui::user_to_graphics(bgr.position(i) + rho, bgr.value(i) + ry);
      gui::draw_colour(128 + 256 * 128);
      gui::draw_ellipse(g.x, g.y, 1.2f * (e1.x - g.x), 1.2f * (e1.y - g.y));
      gui::draw_colour(65536 * 200);
      gui::draw_ellipse(g.x, g.y, e1.x - g.x, e1.y - g.y);
    }
    gui::draw_fill(gui::FillMode::Outline);
  } else if (s.edition_mode == 4 && HKL_Gen_State.n_ticks >= 1) {
    // the reflection generator's ticks, from the foot of the plot to their tops
    gui::draw_colour(256 * 128);
    gui::draw_line_style(gui::LineStyle::Solid, 1);
    // (the ticks off the plot skipped; a mirrored axis has xmin above xmax)
    const float left = std::min(s.view_xmin, s.view_xmax), right = std::max(s.view_xmin, s.view_xmax);
    for (int i = 0; i < HKL_Gen_State.n_ticks; ++i) {
      const HKL_Tick_Type& t = HKL_Gen_State.ticks[static_cast<size_t>(i)];
      if (t.x < left || t.x > right) continue;
      gui::plot_line(t.x, s.view_ymin, t.x, t.y);
    }
  }
  gui::draw_line_style(gui::LineStyle::Solid, 1);
  gui::plot_clip(false);
}

}  // namespace

// Picks the drawing routine from the mode and leaves the stored limits as they are. A mode
// matching no branch draws nothing.
void Plot_Current_Mode() {
  const Plot_State_Type& s = Plot_State;
  if (Mode_Is("none")) {
    Plot_Title_Screen();
  } else if (Mode_Is("single") || Mode_Is("multi")) {
    Draw_2D(false);
  } else if (Mode_Is("multi_log")) {
    Draw_2D(true);
  } else if (Mode_Is("graph2dcontour") || Mode_Is("graph2dcontour_log")) {
    Plot_Graph2DContour(s.view_xmin, s.view_xmax, s.first_pattern, s.last_pattern);
  } else if (Mode_Is("calculation")) {
    Draw_2D(false);
    // The marks go straight to the main window once the picture is drawn, so they can be renewed
    // without plotting the curves again.
    gui::draw_select_window(0);
    Draw_Edition_Marks();
  } else if (Mode_Is("graph3d")) {
    Plot_Graph3D(Profile_Store.nperfiles, s.data_xmin, s.data_xmax, s.data_ymin, s.data_ymax, s.view_rotation,
                 s.view_tilt);
  } else if (Mode_Is("graph3dsurf")) {
    Plot_Graph3DSurf(s.view_rotation, s.view_tilt);
  }
}

void Plot_Title_Screen() {
  const Plot_State_Type& s = Plot_State;
  const Program_Identity_Type& id = Program_Identity;
  // If the image cannot be started nothing is drawn, and Show_Plot_Image is skipped as well.
  if (!Begin_Plot_Image()) return;
  gui::draw_clear(Plot_Config.title_screen_background);
  gui::draw_colour(Plot_Config.title_screen_colour);
  gui::draw_text_style(gui::TextJustify::Centre);
  const float cx = s.window_width / 2;
  gui::draw_text_font(101, 1);
  gui::draw_text_size(0.05f, 0.07f);
  gui::draw_text(cx, 0.6f * s.window_height, Trimmed(id.prog_name));
  gui::draw_text_font(101, 3);
  gui::draw_text_size(0.02f, 0.04f);
  gui::draw_text(cx, 0.5f * s.window_height, Trimmed(id.prog_subtitle_1));
  gui::draw_text(cx, 0.45f * s.window_height, Trimmed(id.prog_subtitle_2));
  gui::draw_text_font(101, 1);
  gui::draw_text_size(0.015f, 0.03f);
  gui::draw_text(cx, 0.2f * s.window_height, Trimmed(id.prog_version) + "  " + Trimmed(id.prog_date));
  // Font and alignment are put back, so that later text does not inherit the centred title style.
  gui::draw_text_font(101, 0);
  gui::draw_text_style(gui::TextJustify::Left);
  Show_Plot_Image();
}

void Redraw_Plot_Picture() {
  const Quick_View_Type& q = Quick_View;
  if (q.qv_window >= 0 && q.qv_bitmap > 0) gui::bitmap_put(q.qv_window, q.qv_bitmap);
  if (Plot_State.plot_bitmap > 0) gui::bitmap_put(0, Plot_State.plot_bitmap);
}

void Redraw_Plot_Marks() {
  // Restoring the bitmap wipes the marks drawn earlier; without it, moved or deleted marks would
  // remain on the screen.
  if (Plot_State.plot_bitmap > 0) gui::bitmap_put(0, Plot_State.plot_bitmap);
  if (Mode_Is("calculation")) {
    gui::draw_select_window(0);
    Draw_Edition_Marks();
  }
}

}  // namespace curvidex
