#include "curvidex_reflections.h"
#include "curvidex_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "curvidex_plot_text.h"
#include "curvidex_frame.h"
#include "curvidex_menu.h"
#include "curvidex_zoom_mode.h"
#include "curvidex_point_modes.h"
#include "curvidex_system.h"
#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_peak_fitting.h"

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

std::string format(const char* f, double a) {
  char b[64];
  std::snprintf(b, sizeof b, f, a);
  return b;
}

constexpr int popup_slots = 24;

}  // namespace

std::string fitted_peak_line(int i, float x, float intensity, float fwhm, float eta) {
  char head[96];
  std::snprintf(head, sizeof head, " %6d %10.4f   %10.2f%8.4f%8.4f", i, static_cast<double>(x),
                static_cast<double>(intensity), static_cast<double>(fwhm), static_cast<double>(eta));
  std::string line = head;
  if (fwhm < 1.0e-6f || eta > 1.0f) return line + "  ******  ******";
  float hg = fwhm, hl = 0.0f;
  // A Gaussian peak (eta 0) is all Gaussian: HL 0, HG = H.
  if (eta >= 1.0e-6f && !korv::TCH_Width_Split(fwhm, eta, hg, hl)) return line + "  ******  ******";
  const double pi = M_PI, ln2 = std::log(2.0);
  const double beta_g = 0.5 * hg * std::sqrt(pi / ln2), beta_l = 0.5 * pi * hl;
  const double beta = 0.5 * pi * fwhm / (eta + (1.0 - eta) * std::sqrt(pi * ln2));
  for (double v : {static_cast<double>(hg), static_cast<double>(hl), beta_g, beta_l, beta}) line += format("%8.4f", v);
  return line;
}

namespace {

// The propagation vector of reflection i (blank for none).
std::string vector_text(const curvidex_params& p, int i) {
  const Reflection_Record_Type& h = p.store.H_ref(i);
  const int k = h.indicator;
  if (k > 0 && h.phase >= 1 && h.phase <= p.store.vecteur_k.rows() && k <= p.store.vecteur_k.cols())
    return right_trimmed(p.store.vecteur_k(h.phase, k));
  return {};
}

}  // namespace

std::string reflection_line(const curvidex_params& p, int i) {
  const Reflection_Record_Type& h = p.store.H_ref(i);
  const Data_Kind_State& kind = p.state.kind;
  // Number, position and indices; a number too wide for its field is
  // written as asterisks.
  std::string line = curvidex_classic::fmt("(1x,i6,1x,f12.4)", i, p.store.X(i, 4)) + "   " + right_trimmed(h.index_text);
  const std::string phase_and_vector = " " + curvidex_classic::fmt("(i2)", h.phase) + "    " + vector_text(p, i);
  if (kind.cif_profile_file)
    line += phase_and_vector + curvidex_classic::fmt("(3f10.5)", h.extra[3], h.extra[4], h.extra[5]);
  else if (kind.xnd_file)
    line += curvidex_classic::fmt("(2x,i3,2x,i3)", h.phase, h.wavelength_index);
  else if (!p.arith.gr_profile)
    line += phase_and_vector + curvidex_classic::fmt("(i3)", h.wavelength_index);
  return line;
}

namespace {

// Markers at the given positions in one colour over the recorded drawing.
void draw_marks(curvidex_params& p, const Plot_Canvas& c, const std::vector<float>& xs, const std::vector<float>& ys,
                size_t n, const Pattern_Features_Type& f, int colour, int background) {
  gui::portion_pen(colour, gui::LineStyle::Solid, std::max(1, f.pen_width));
  for (size_t i = 0; i < n; ++i) {
    if (p.state.drawing.nb_excluded_regions > 0 && point_excluded(p, xs[i])) continue;
    float u = 0, v = 0;
    get_coord_pixel(p, 'X', xs[i], u);
    get_coord_pixel(p, 'Y', ys[i], v);
    trace_symbole(c, u, v, f.marker, f.size, colour, background);
  }
}

}  // namespace

int affichage_hkl(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c, bool click, float u, float v,
                  const Reflection_Hooks& hooks) {
  Plot_Redraw_State& r = p.plot;
  if (p.store.nombre_de_points.size() < 4) return 0;
  sort_excluded_regions(p);
  const bool room = extra_slot_free(p);
  const int Q = p.state.selection.nb_patterns + 1;
  const Pattern_Features_Type marks = p.store.PRF_pattern_features.size() >= 4 ? p.store.PRF_pattern_features(4)
                                                                                 : plot_features_of(p, 4);
  std::vector<std::string> items;
  int count = 0;
  const int n = std::min({p.store.nombre_de_points(4), p.store.X.rows(), p.store.H_ref.size()});
  for (int i = 1; i <= n; ++i) {
    const float x = p.store.X(i, 4), y = p.store.Y(i, 4);
    if (p.state.drawing.nb_excluded_regions > 0 && point_excluded(p, x)) continue;
    float pu = 0, pv = 0;
    get_coord_pixel(p, 'X', x, pu);
    get_coord_pixel(p, 'Y', y, pv);
    if (!(std::fabs(u - pu) <= r.edge_tolerance_x && std::fabs(v - pv) <= r.edge_tolerance_y)) continue;
    ++count;
    if (click) {
      const std::string line = reflection_line(p, i);
      if (hooks.info_line) hooks.info_line(line);
      if (static_cast<int>(items.size()) < popup_slots) items.push_back(line);  // the popup's 24 slots
    }
    // The slot behind the loaded patterns holds the marks to light; it is
    // not made a shown pattern, so the next full redraw leaves it out.
    if (room && count <= p.store.X.rows()) {
      p.store.X(count, Q) = x, p.store.Y(count, Q) = y;
      if (static_cast<int>(r.highlight_phase.size()) < count) r.highlight_phase.resize(static_cast<size_t>(count));
      r.highlight_phase[static_cast<size_t>(count - 1)] = p.store.H_ref(i).phase;
      if (p.store.wavelength.size() >= Q) p.store.wavelength(Q) = p.store.wavelength(1);
      Pattern_Features_Type& f = p.store.pattern_features(Q);
      f.marker = marks.marker, f.size = marks.size;
      f.colour = marks.colour == 255 ? 65536 * 255 : 255;
      f.style = 0;
      selection_x_space(p, Q);
    }
  }
  if (click) r.popup_item_count = static_cast<int>(items.size());
  if (count > 0 && room) {
    // Marks coloured by phase: put back in the colour of the first lit
    // reflection's phase, lit in that of the phase after it.
    const bool by_phase = s.colored_tics;
    auto pattern_colour = [&p](int k, int otherwise) {
      return k >= 1 && k <= p.store.pattern_features.size() ? p.store.pattern_features(k).colour : otherwise;
    };
    const int phase = r.highlight_phase.empty() ? 0 : r.highlight_phase[0];
    const int normal = by_phase ? pattern_colour(phase, marks.colour) : marks.colour;
    const int lit_colour =
        by_phase ? pattern_colour(phase + 1, p.store.pattern_features(Q).colour) : p.store.pattern_features(Q).colour;
    if (c.bitmap == 0) gui::drawing_record_append(c.window);
    // The markers lit before back in their colour, then the new ones lit.
    if (!r.highlight_x.empty()) {
      draw_marks(p, c, r.highlight_x, r.highlight_y, r.highlight_x.size(), marks, s.background_plot_colour, s.background_plot_colour);
      draw_marks(p, c, r.highlight_x, r.highlight_y, r.highlight_x.size(), marks, normal, s.background_plot_colour);
    }
    const int lit = std::min(count, p.store.X.rows());
    r.highlight_x.assign(static_cast<size_t>(lit), 0.0f);
    r.highlight_y.assign(static_cast<size_t>(lit), 0.0f);
    for (int k = 1; k <= lit; ++k)
      r.highlight_x[static_cast<size_t>(k - 1)] = p.store.X(k, Q), r.highlight_y[static_cast<size_t>(k - 1)] = p.store.Y(k, Q);
    draw_marks(p, c, r.highlight_x, r.highlight_y, r.highlight_x.size(), marks, lit_colour, s.background_plot_colour);
    if (c.bitmap == 0) gui::drawing_record_end(c.window);
    if (click && !items.empty() && hooks.popup) hooks.popup(items, 0, 60);  // below the click
  }
  return count;
}

namespace {

// The toolbar's pair of reflection buttons shown (whatever its toggle was).
void show_hkl_buttons(curvidex_params& p) {
  p.state.drawing.hkl_buttons_shown = false;
  modif_toolbar(p, "hkl");
}

using Hkl = std::array<int, 3>;

Hkl hkl_of(const curvidex_params& p, int i) {
  const std::array<float, 6>& e = p.store.H_ref(i).extra;
  return {static_cast<int>(std::lround(e[0])), static_cast<int>(std::lround(e[1])), static_cast<int>(std::lround(e[2]))};
}

// a = n b, index by index.
bool order_of(const Hkl& a, const Hkl& b, int n) { return a[0] == n * b[0] && a[1] == n * b[1] && a[2] == n * b[2]; }

std::string mic_line(const curvidex_params& p, int a, int i) {
  char b[160];
  std::snprintf(b, sizeof b, " %6d %12.4f %12.4f     %s", i, static_cast<double>(p.store.X(i, a)),
                static_cast<double>(p.store.Y(i, a)), right_trimmed(p.store.H_ref(i).index_text).c_str());
  return b;
}

// A click on a microstructure plot of reflections: those under the cursor
// (X alone), each with its higher orders (2 to 8 times its indices) and the
// members of its family from the lowest order found (n/m of it), listed,
// made the selection pattern and drawn.
void mic_reflections_click(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c, float u,
                           const Reflection_Hooks& hooks) {
  Plot_Redraw_State& r = p.plot;
  const int a = current_pattern(p);
  if (a < 1 || a > p.store.X.cols() || a > p.store.nombre_de_points.size()) return;
  const int n = std::min({p.store.nombre_de_points(a), p.store.X.rows(), p.store.H_ref.size()});
  p.state.drawing.linear_fit_shown = false;  // the selection takes the slot of a fitted line
  int count = 0;
  std::vector<std::string> items;
  auto send = [&](int j, const std::string& line) {
    if (hooks.info_line) hooks.info_line(line);
    create_selected_hkl_file(p, j, count);
    if (static_cast<int>(items.size()) < popup_slots) items.push_back(line);
  };
  for (int i = 1; i <= n; ++i) {
    float pu = 0;
    get_coord_pixel(p, 'X', p.store.X(i, a), pu);
    if (!(std::fabs(u - pu) < r.edge_tolerance_x)) continue;
    const Hkl h = hkl_of(p, i);
    send(i, mic_line(p, a, i));
    for (int j = 1; j <= n; ++j)
      for (int m = 2; m <= 8; ++m)
        if (order_of(hkl_of(p, j), h, m)) {
          send(j, mic_line(p, a, j) + "      << n = " + std::to_string(m));
          break;
        }
    int base = 0, m = 0;
    for (int b = 1; b <= n && base == 0; ++b)
      for (int k = 8; k >= 2; --k)
        if (order_of(h, hkl_of(p, b), k)) {
          base = b, m = k;
          break;
        }
    if (base == 0) continue;
    const Hkl hb = hkl_of(p, base);
    for (int j = 1; j <= n; ++j)
      for (int k = 1; k <= 8; ++k)
        if (order_of(hkl_of(p, j), hb, k)) {
          if (p.store.H_ref(j).index_text != p.store.H_ref(i).index_text)
            send(j, mic_line(p, a, j) + "      << n = " + std::to_string(k) + "/" + std::to_string(m));
          break;
        }
  }
  if (hooks.info_line) hooks.info_line("");
  r.popup_item_count = static_cast<int>(items.size());
  if (!extra_slot_free(p)) return;
  const int Q = p.state.selection.nb_patterns + 1;
  p.store.nombre_de_points(Q) = std::min(count, p.store.X.rows());
  p.store.trace_pattern(Q) = 1;
  p.store.data_file_features(Q).short_name = "selected_(hkl)";
  if (count == 0) return;
  r.nb_added_patterns = 1;
  show_hkl_buttons(p);
  r.pat_first = 1, r.pat_last = Q, r.pat_step = 1;
  r.only_pattern = Q;  // the selection alone, over the plot
  if (c.bitmap == 0) gui::drawing_record_append(c.window);
  trace_des_points(p, s, c);
  if (c.bitmap == 0) gui::drawing_record_end(c.window);
  r.only_pattern = 0;
  if (hooks.popup) hooks.popup(items, 10, 0);  // right of the click
}

// The kinds of points a click lists, one line and one selected point each.
enum class Listed { ObsCalc, Stl, Fitted, Texts };

// The points under a click: observed against calculated structure factors
// (pattern 1), intensity against sin(theta)/lambda or flipping ratio
// (pattern 1, X alone), fitted peaks (pattern 5) or the points of the
// pattern that carries texts.  Each listed point becomes a point of the
// selection pattern behind the loaded ones, drawn over the plot (after a
// full redraw for the intensity plots), and its line a popup item.
void listed_points_click(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c, float u, float v,
                         Listed what, const Reflection_Hooks& hooks) {
  Plot_Redraw_State& r = p.plot;
  Pattern_Store_Type& st = p.store;
  const Data_Kind_State& kind = p.state.kind;
  const int pat = what == Listed::Fitted ? 5 : what == Listed::Texts ? p.readers.comment_pattern : 1;
  if (pat < 1 || pat > st.X.cols() || pat > st.nombre_de_points.size()) return;
  const bool room = extra_slot_free(p);
  const int Q = p.state.selection.nb_patterns + 1;
  const bool sx = what == Listed::ObsCalc || what == Listed::Stl;
  const int n = std::min({st.nombre_de_points(pat), st.X.rows(), sx || what == Listed::Texts ? st.H_ref.size() : st.X.rows()});
  std::vector<std::string> items;
  int k = 0;
  char b[192];
  for (int i = 1; i <= n; ++i) {
    const float x = st.X(i, pat), y = st.Y(i, pat);
    float pu = 0, pv = 0;
    get_coord_pixel(p, 'X', x, pu);
    get_coord_pixel(p, 'Y', y, pv);
    if (!(std::fabs(u - pu) < r.edge_tolerance_x)) continue;
    if (what != Listed::Stl && !(std::fabs(v - pv) < r.edge_tolerance_y)) continue;
    ++k;
    std::string line;
    if (what == Listed::Fitted) {
      const size_t j = static_cast<size_t>(i - 1);
      line = fitted_peak_line(i, x, j < r.plv_intensity.size() ? r.plv_intensity[j] : 0.0f,
                              j < r.plv_fwhm.size() ? r.plv_fwhm[j] : 0.0f, j < r.plv_eta.size() ? r.plv_eta[j] : 0.0f);
      if (hooks.peak_line) hooks.peak_line(line);
    } else {
      const std::string label = right_trimmed(st.H_ref(i).index_text);
      if (what == Listed::Texts) {
        std::snprintf(b, sizeof b, " %6d %12.4f   %s", i, static_cast<double>(x), label.c_str());
      } else {
        std::string values = format(" %12.4f", x) + format(" %12.4f", y);
        if (what == Listed::Stl) values += format(" %12.4f", st.Y.cols() >= 2 ? st.Y(i, 2) : 0.0f);
        std::snprintf(b, sizeof b, " %6d%s   %s %2d    %s", i, values.c_str(), label.c_str(), st.H_ref(i).phase,
                      vector_text(p, i).c_str());
      }
      line = b;
      if (hooks.info_line) hooks.info_line(line);
    }
    if (static_cast<int>(items.size()) < popup_slots) items.push_back(line);
    if (room && k <= st.X.rows()) {
      r.nb_added_patterns = 1;
      st.X(k, Q) = x, st.Y(k, Q) = y;
    }
  }
  r.popup_item_count = static_cast<int>(items.size());
  if (!room) return;
  // The selection's features, by the kind of points.
  constexpr int red = 255, blue = 65536 * 255;
  if (sx) {
    const Pattern_Features_Type& first = st.PRF_pattern_features.size() >= 1 ? st.PRF_pattern_features(1) : st.pattern_features(1);
    Pattern_Features_Type f = first;
    f.colour = red, f.marker = 5, f.style = 0;
    // Kept in the profile's table and in the one the drawing takes when the
    // slot lies beyond the profile's patterns.
    if (Q <= st.PRF_pattern_features.size()) st.PRF_pattern_features(Q) = f;
    st.pattern_features(Q) = f;
  } else {
    const Pattern_Features_Type from = what == Listed::Fitted && st.PLV_pattern_features.size() >= 5 ? st.PLV_pattern_features(5)
                                                                                                     : st.pattern_features(pat);
    Pattern_Features_Type f = st.pattern_features(Q);
    f.marker = from.marker, f.size = from.size;
    f.style = what == Listed::Texts ? from.style : 0;
    f.colour = from.colour == red ? blue : red;
    if (what == Listed::Texts && (kind.sx_f2_plot || kind.sx_intensity_plot || kind.sx_flipping_plot))
      f.colour = red, f.marker = 5, f.style = 0;
    st.pattern_features(Q) = f;
  }
  st.nombre_de_points(Q) = std::min(k, st.X.rows());
  st.trace_pattern(Q) = 1;
  st.data_file_features(Q).short_name = what == Listed::Texts ? "selected_point" : "selected_(hkl)";
  if (sx) p.state.selection.selected_pattern = Q;
  if (sx && st.wavelength.size() >= Q) st.wavelength(Q) = st.wavelength(1);
  if (k == 0) return;
  show_hkl_buttons(p);
  r.pat_first = 1, r.pat_last = Q, r.pat_step = 1;
  if (what != Listed::Stl) {
    r.only_pattern = Q;  // the selection alone, over the plot
    if (c.bitmap == 0) gui::drawing_record_append(c.window);
    trace_des_points(p, s, c);
    if (c.bitmap == 0) gui::drawing_record_end(c.window);
    r.only_pattern = 0;
  }
  if (sx && hooks.redraw) hooks.redraw();
  if (hooks.popup) hooks.popup(items, 10, 0);  // right of the click
}

}  // namespace

void click_identification(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c, float u, float v,
                          const Reflection_Hooks& hooks) {
  const Data_Kind_State& kind = p.state.kind;
  Plot_Redraw_State& r = p.plot;
  const bool powder = kind.prf_file || kind.rietan_pat_file || kind.jana_prf_file || kind.cif_profile_file ||
                      (kind.xnd_file && kind.xnd_data_read);
  if (powder && p.store.nombre_de_points.size() >= 4 && p.store.trace_pattern(4) && !kind.sx_prf_file) {
    affichage_hkl(p, s, c, true, u, v, hooks);
    return;
  }
  const int n = p.store.nombre_de_points.size();
  if (kind.sx_prf_file && kind.sx_f2_plot) return listed_points_click(p, s, c, u, v, Listed::ObsCalc, hooks);
  if (kind.sx_prf_file && (kind.sx_intensity_plot || kind.sx_flipping_plot))
    return listed_points_click(p, s, c, u, v, Listed::Stl, hooks);
  if (kind.fit_profile_file && n >= 5 && p.store.trace_pattern(5)) return listed_points_click(p, s, c, u, v, Listed::Fitted, hooks);
  if (r.nb_file_entries == 1 && kind.microstructure_plot && p.state.results.mic_hkl) return mic_reflections_click(p, s, c, u, hooks);
  const int t = p.readers.comment_pattern;
  if (p.readers.reflection_texts_present && t >= 1 && t <= n) listed_points_click(p, s, c, u, v, Listed::Texts, hooks);
}

}  // namespace curvidex_classic
