#include "curvidex_reflection_texts.h"
#include "curvidex_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "curvidex_plot_text.h"
#include "curvidex_frame.h"
#include "korv_gui.h"
#include "korv_io_format.h"

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

// F12.4: twelve asterisks for a number too wide.
std::string f124(double v) { return curvidex_classic::fmt("(f12.4)", v); }

// A phase's switch; phases outside 1-16 have theirs off.
bool phase_switch(const Array1<int>& a, int phase) { return phase >= 1 && phase <= a.size() && a(phase) != 0; }

float wavelength_of_labels(const curvidex_params& p) {
  const Pattern_Store_Type& st = p.store;
  if (p.plot.nb_file_entries == 1 && current_pattern(p) <= st.wavelength.size())
    return st.wavelength(current_pattern(p));
  for (int k = 1; k <= std::min(p.state.selection.nb_patterns, st.wavelength.size()); ++k)
    if (st.trace_pattern(k)) return st.wavelength(k);
  return 0.0f;
}

// The highest of the observed and calculated profiles about x: points
// i0 - 2 .. i0 of pattern 1 (i0 the first beyond x) and i0 of pattern 2,
// the nearest existing ones at the ends.
float profile_height(const curvidex_params& p, float x) {
  const Pattern_Store_Type& st = p.store;
  const int n1 = std::min(st.nombre_de_points(1), st.X.rows());
  if (n1 < 1) return 0.0f;
  int i0 = n1;
  for (int i = 2; i <= n1; ++i)
    if (st.X(i, 1) > x) {
      i0 = i;
      break;
    }
  float m = st.Y(i0, 1);
  for (int i = std::max(1, i0 - 2); i < i0; ++i) m = std::max(m, st.Y(i, 1));
  if (st.nombre_de_points.size() >= 2) {
    const int n2 = std::min(st.nombre_de_points(2), st.X.rows());
    if (n2 >= 1) m = std::max(m, st.Y(std::min(i0, n2), 2));
  }
  return m;
}

}  // namespace

int reflection_text_pattern(const curvidex_params& p) {
  const Data_Kind_State& k = p.state.kind;
  const int entries = p.plot.nb_file_entries > 0 ? p.plot.nb_file_entries : p.state.selection.nb_patterns;
  int r = entries + 1;
  if (k.microstructure_plot)
    r = current_pattern(p);
  else if (k.prf_file || k.rietan_pat_file || k.jana_prf_file || k.cif_profile_file)
    r = p.state.drawing.reflections_file_read ? entries + 1 : 4;
  else if (p.state.modes.peak_list_active)
    r = p.state.selection.nb_patterns;
  else if (k.fit_profile_file)
    r = 5;
  else if (p.state.selection.text_points_loaded && p.state.selection.text_points_pattern != 0)
    r = p.state.selection.text_points_pattern;
  return r >= 1 && r <= p.store.nombre_de_points.size() ? r : 0;
}

int reflection_export_pattern(const curvidex_params& p) {
  const Data_Kind_State& k = p.state.kind;
  const int entries = p.plot.nb_file_entries > 0 ? p.plot.nb_file_entries : p.state.selection.nb_patterns;
  int r = entries + 1;
  if (k.microstructure_plot)
    r = current_pattern(p);
  else if (k.prf_file || k.rietan_pat_file || k.jana_prf_file || k.cif_profile_file)
    r = 4;  // a powder CIF's reflections too: the pattern after its files is its calculated profile
  else if (p.state.modes.peak_list_active)
    r = p.state.selection.nb_patterns;  // the search result is the last pattern
  else if (k.fit_profile_file)
    r = 5;  // the fitted peaks: the pattern after the file is a fitted curve
  return r >= 1 && r <= p.store.nombre_de_points.size() ? r : 0;
}

void reflection_labels(curvidex_params& p, const Label_Rules& rules, std::vector<Reflection_Label>& out) {
  out.clear();
  const bool screen = rules.target == Label_Target::screen, hpgl = rules.target == Label_Target::hpgl;
  const int rp = screen ? reflection_text_pattern(p) : reflection_export_pattern(p);
  if (rp == 0) return;
  const Pattern_Store_Type& st = p.store;
  const Data_Kind_State& kind = p.state.kind;
  const Drawing_State& d = p.state.drawing;
  const bool indices = d.hkl_texts, positions = d.reflection_texts_2t;
  // An external reflection list changes the screen's rules only.
  const bool external = screen && d.reflections_file_read;
  const bool refinement = kind.prf_file || kind.rietan_pat_file || kind.jana_prf_file || kind.cif_profile_file;
  const bool own_height = kind.microstructure_plot || (screen && p.state.selection.text_points_loaded);
  const int height_pattern = kind.microstructure_plot ? current_pattern(p) : rp;
  const float lambda = wavelength_of_labels(p);
  const bool d_space = lambda >= 1.0e-6f && p.state.x.x_space == 1;
  const int n = std::min({st.nombre_de_points(rp), st.X.rows(), st.H_ref.size()});
  if (d.nb_excluded_regions > 0) sort_excluded_regions(p);
  auto d_text = [&](float x) {
    const std::string t = f124(lambda / (2.0 * std::sin(static_cast<double>(x) * M_PI / 360.0)));
    return " [d = " + t.substr(t.find_first_not_of(' ')) + " A]";
  };
  auto phase_rule = [&](float x, int phase) {
    if (!d_space) return f124(x);
    const bool pos = phase_switch(st.display_position, phase), dd = phase_switch(st.display_d, phase);
    return (pos ? f124(x) : std::string()) + (dd ? d_text(x) : std::string());
  };
  const std::string join = screen ? "  " : " ";
  // The export's k numbers: refinement, Rietan and Jana profiles (not a
  // powder CIF's).
  const bool k_numbers = screen ? refinement : refinement && !kind.cif_profile_file;
  // The reflections joined to an earlier label: those get none of their
  // own (marked, not counted, so that a list out of order of position
  // leaves no other reflection unlabelled).
  std::vector<char> joined(static_cast<size_t>(n) + 1, 0);
  for (int j = 1; j <= n; ++j) {
    const Reflection_Record_Type& h = st.H_ref(j);
    const float x = st.X(j, rp);
    if (screen && h.wavelength_index == 2) continue;
    if (screen && kind.prf_file && !external && !phase_switch(st.display_indices, h.phase) && !positions) continue;
    if (joined[static_cast<size_t>(j)]) continue;
    if (d.nb_excluded_regions > 0 && point_excluded(p, x)) continue;
    Reflection_Label label;
    label.x = x;
    label.height = own_height ? st.Y(std::min(j, st.X.rows()), height_pattern) : profile_height(p, x);
    // On the screen a reflection inside the frame takes the height of its
    // text (the targets leave out the labels beyond the frame).
    if (screen && !own_height && (indices || positions)) {
      const float wx = window_x(p, x);
      if (wx >= p.plot.frame_left && wx <= p.plot.frame_right) p.store.Y(j, rp) = label.height;
    }
    std::string text;
    if (indices) {
      std::string l = right_trimmed(h.index_text);
      for (int o = j + 1; o <= n; ++o) {
        if (std::fabs(st.X(o, rp) - x) >= 1.0e-5f) continue;
        if (screen && !phase_switch(st.display_indices, st.H_ref(o).phase)) continue;
        l = right_trimmed(l) + join + right_trimmed(st.H_ref(o).index_text);
        joined[static_cast<size_t>(o)] = 1;
      }
      if (k_numbers && !external && h.indicator != 0)
        l = right_trimmed(l) + (screen ? " + k" : " +k") + (h.indicator <= 99 ? std::to_string(h.indicator) : "**");
      if (!external && !phase_switch(st.display_indices, h.phase) && (screen || kind.prf_file)) l.clear();
      text = positions ? right_trimmed(l) + join + right_trimmed(phase_rule(x, h.phase)) : l;
    } else if (positions) {
      if (!d_space)
        text = f124(x);
      else if (screen && p.state.modes.peak_list_active)
        text = f124(x) + (p.plot.write_reflection_d ? d_text(x) : std::string());
      else {
        text = phase_rule(x, h.phase);
        if (hpgl && text.empty()) text = f124(x);
      }
    } else if (screen && p.state.modes.peak_list_active && p.plot.write_reflection_d && !kind.prf_file && d_space) {
      text = d_text(x).substr(1);
    }
    label.text = right_trimmed(text);
    out.push_back(std::move(label));
  }
}

void display_reflexion_text(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c) {
  std::vector<Reflection_Label> labels;
  reflection_labels(p, Label_Rules{Label_Target::screen}, labels);
  const Plot_Redraw_State& r = p.plot;
  gui::portion_font(plot_font(p, s.hkl_font, s.hkl_text_angle));
  gui::portion_pen(s.hkl_colour, gui::LineStyle::Solid, 1);
  for (const Reflection_Label& l : labels) {
    if (l.text.empty()) continue;
    const float x = window_x(p, l.x);
    if (x < r.frame_left || x > r.frame_right) continue;
    float y = window_y(p, l.height);
    if (y < r.frame_top) y = 1.2f * r.frame_top;
    gui::portion_text(c.window, x - 0.01f, y - 0.025f, l.text, 0.03f);
  }
  gui::portion_font(0);
}

}  // namespace curvidex_classic
