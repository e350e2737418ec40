#include "curvidex_reflections.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "curvidex_plot_text.h"
#include "curvidex_frame.h"
#include "curvidex_zoom_mode.h"
#include "curvidex_point_modes.h"
#include "korv_gui.h"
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

std::string reflection_line(const curvidex_params& p, int i) {
  const Reflection_Record_Type& h = p.store.H_ref(i);
  const Data_Kind_State& kind = p.state.kind;
  char b[160];
  std::snprintf(b, sizeof b, " %6d %12.4f   %s", i, static_cast<double>(p.store.X(i, 4)), right_trimmed(h.index_text).c_str());
  std::string line = b;
  std::string vector;
  const int k = h.indicator;
  if (k > 0 && h.phase >= 1 && h.phase <= p.store.vecteur_k.rows() && k <= p.store.vecteur_k.cols())
    vector = right_trimmed(p.store.vecteur_k(h.phase, k));
  if (kind.cif_profile_file) {
    line += format(" %2.0f", h.phase) + "    " + vector;
    for (int e = 3; e < 6; ++e) line += format("%10.5f", h.extra[static_cast<size_t>(e)]);
  } else if (kind.xnd_file) {
    line += format("  %3.0f", h.phase) + format("  %3.0f", h.wavelength_index);
  } else if (!kind.gra_file) {
    line += format(" %2.0f", h.phase) + "    " + (vector.empty() ? std::string(32, ' ') : vector) +
            format("%3.0f", h.wavelength_index);
  }
  return line;
}

namespace {

// Markers at the given positions in one colour over the recorded drawing.
void draw_marks(curvidex_params& p, const Plot_Canvas& c, const std::vector<float>& xs, const std::vector<float>& ys,
                size_t n, const Pattern_Features_Type& f, int colour) {
  gui::portion_pen(colour, gui::LineStyle::Solid, std::max(1, f.pen_width));
  for (size_t i = 0; i < n; ++i) {
    if (p.state.drawing.nb_excluded_regions > 0 && point_excluded(p, xs[i])) continue;
    float u = 0, v = 0;
    get_coord_pixel(p, 'X', xs[i], u);
    get_coord_pixel(p, 'Y', ys[i], v);
    trace_symbole(c, u, v, f.marker, f.size, colour);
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
    if (room && count <= p.store.X.rows()) {
      p.store.X(count, Q) = x, p.store.Y(count, Q) = y;
      if (static_cast<int>(r.highlight_phase.size()) < count) r.highlight_phase.resize(static_cast<size_t>(count));
      r.highlight_phase[static_cast<size_t>(count - 1)] = p.store.H_ref(i).phase;
    }
  }
  if (room) {
    r.nb_added_patterns = 1;
    p.store.nombre_de_points(Q) = std::min(count, p.store.X.rows());
    p.store.trace_pattern(Q) = 1;
    p.store.data_file_features(Q).short_name = "selected_(hkl)";
    Pattern_Features_Type f = marks;
    f.colour = marks.colour == 255 ? 65536 * 255 : 255;
    f.style = 0;
    p.store.pattern_features(Q) = f;
    if (p.store.wavelength.size() >= Q) p.store.wavelength(Q) = p.store.wavelength(1);
  }
  if (click) r.popup_item_count = static_cast<int>(items.size());
  if (count > 0 && room) {
    if (c.bitmap == 0) gui::drawing_record_append(c.window);
    // The markers lit before back in their colour, then the new ones lit.
    if (!r.highlight_x.empty()) {
      draw_marks(p, c, r.highlight_x, r.highlight_y, r.highlight_x.size(), marks, s.background_plot_colour);
      draw_marks(p, c, r.highlight_x, r.highlight_y, r.highlight_x.size(), marks, marks.colour);
    }
    const int lit = std::min(count, p.store.X.rows());
    r.highlight_x.assign(static_cast<size_t>(lit), 0.0f);
    r.highlight_y.assign(static_cast<size_t>(lit), 0.0f);
    for (int k = 1; k <= lit; ++k)
      r.highlight_x[static_cast<size_t>(k - 1)] = p.store.X(k, Q), r.highlight_y[static_cast<size_t>(k - 1)] = p.store.Y(k, Q);
    draw_marks(p, c, r.highlight_x, r.highlight_y, r.highlight_x.size(), marks, p.store.pattern_features(Q).colour);
    if (c.bitmap == 0) gui::drawing_record_end(c.window);
    if (click && !items.empty() && hooks.popup) hooks.popup(items);
  }
  return count;
}

void create_selected_hkl_file(curvidex_params& p, int point, int& count) {
  ++count;
  if (!extra_slot_free(p)) return;
  const int Q = p.state.selection.nb_patterns + 1, a = p.plot.active_pattern;
  if (count > p.store.X.rows() || a < 1 || a > p.store.X.cols() || point < 1 || point > p.store.X.rows()) return;
  p.plot.nb_added_patterns = 1;
  p.store.X(count, Q) = p.store.X(point, a), p.store.Y(count, Q) = p.store.Y(point, a);
  Array1<Pattern_Features_Type>& mic = p.store.MIC_pattern_features;
  if (Q > mic.size()) return;
  const Pattern_Features_Type from = a <= mic.size() ? mic(a) : Pattern_Features_Type{};
  mic(Q) = Pattern_Features_Type{255, from.marker, from.size, 0, from.pen_width};
}

namespace {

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
  const int a = r.active_pattern;
  if (a < 1 || a > p.store.X.cols() || a > p.store.nombre_de_points.size()) return;
  const int n = std::min({p.store.nombre_de_points(a), p.store.X.rows(), p.store.H_ref.size()});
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
  r.pat_first = 1, r.pat_last = Q, r.pat_step = 1;
  r.only_pattern = Q;  // the selection alone, over the plot
  if (c.bitmap == 0) gui::drawing_record_append(c.window);
  trace_des_points(p, s, c);
  if (c.bitmap == 0) gui::drawing_record_end(c.window);
  r.only_pattern = 0;
  if (hooks.popup) hooks.popup(items);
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
  if (kind.fit_profile_file && p.store.nombre_de_points.size() >= 5 && p.store.trace_pattern(5)) {
    // Fitted peaks: both coordinates count.
    std::vector<std::string> items;
    const int n = std::min(p.store.nombre_de_points(5), p.store.X.rows());
    for (int i = 1; i <= n; ++i) {
      float pu = 0, pv = 0;
      get_coord_pixel(p, 'X', p.store.X(i, 5), pu);
      get_coord_pixel(p, 'Y', p.store.Y(i, 5), pv);
      if (!(std::fabs(u - pu) < r.edge_tolerance_x && std::fabs(v - pv) < r.edge_tolerance_y)) continue;
      const size_t k = static_cast<size_t>(i - 1);
      const float in = k < r.plv_intensity.size() ? r.plv_intensity[k] : 0.0f;
      const float h = k < r.plv_fwhm.size() ? r.plv_fwhm[k] : 0.0f;
      const float eta = k < r.plv_eta.size() ? r.plv_eta[k] : 0.0f;
      const std::string line = fitted_peak_line(i, p.store.X(i, 5), in, h, eta);
      if (hooks.peak_line) hooks.peak_line(line);
      if (static_cast<int>(items.size()) < popup_slots) items.push_back(line);
    }
    r.popup_item_count = static_cast<int>(items.size());
    if (!items.empty() && hooks.popup) hooks.popup(items);
    return;
  }
  if (r.nb_file_entries == 1 && kind.microstructure_plot && p.state.results.mic_hkl) mic_reflections_click(p, s, c, u, hooks);
}

}  // namespace curvidex_classic
