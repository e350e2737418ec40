/*
 * Turns the plot into HP-GL text held in one string, then writes that string to the file the user
 * names. create_hpgl_file asks for the name and calls hpgl_text, which computes the layout once
 * and passes one Hp_Writer through the frame, the curves, the reference lines and the texts in
 * turn. Records take effect in the order they are appended: the pen position, text direction and
 * character size left by one step hold for the next. The axis origins, scales and graduations are
 * read from p.plot, so a redraw must have filled them first.
 */
#include "curvidex_hpgl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "curvidex_plot_text.h"
#include "curvidex_frame.h"
#include "curvidex_dessin.h"
#include "curvidex_reflection_texts.h"

namespace curvidex_classic {

namespace {

// F6.0: the nearest whole number with its decimal point, in 6 characters
// (wider rather than asterisks, which no plotter reads).
std::string f60(float v) {
  std::string t;
  append_fixed(t, v, 6, 0, true);
  return t;
}

std::string f62(float v) {
  std::string t;
  append_fixed(t, v, 6, 2);
  return t;
}

// Collects the records in drawing order. The PU and PD records carry no ";", since the letters of
// the next instruction end them. A label is drawn from the current pen position, so an up() to its
// start has to come before label().
struct Hp_Writer {
  std::string out;
  void line(const std::string& t) {
    out += t;
    out += '\n';
  }
  // The per-point records, formatted in place (F6.0 twice).
  void point(const char* op, float x, float y) {
    out += ' ';
    out += op;
    append_fixed(out, x, 6, 0, true);
    out += ',';
    append_fixed(out, y, 6, 0, true);
    out += '\n';
  }
  void up(float x, float y) { point("PU", x, y); }
  void down(float x, float y) { point("PD", x, y); }
  void stroke(float x1, float y1, float x2, float y2) { up(x1, y1), down(x2, y2); }
  void label(const std::string& t) { line(ecrire_hp(t)); }
};

// Draws one marker centred on (x, y). s is the half-width: size 1 gives 20 units, so a plus sign
// 40 units (1 mm) across. A kind not listed, such as 0, draws nothing.
void trace_symbole_hp(Hp_Writer& w, float x, float y, int kind, float size, int style) {
  const float s = 20.0f * size;
  switch (kind) {
    case 1: w.stroke(x - s, y, x + s, y), w.stroke(x, y - s, x, y + s); break;
    case 2: w.stroke(x - s, y - s, x + s, y + s), w.stroke(x - s, y + s, x + s, y - s); break;
    // The star is a plus sign and a cross at the same place. Both are asked for with style 0, so
    // the pen returns to the centre once, after the second.
    case 3: trace_symbole_hp(w, x, y, 1, size, 0), trace_symbole_hp(w, x, y, 2, size, 0); break;
    // CI and WG draw around the pen position and leave the pen back there, so these two cases
    // return without the closing pen-up.
    case 4: w.up(x, y), w.line(" CI " + f62(s) + ";"); return;
    case 5: w.up(x, y), w.line(" WG " + f62(s) + ", 0, 360; "); return;
    // ER and RR take the opposite corner relative to the pen. Starting at the lower-left corner
    // and going 2s each way keeps the square centred on the point.
    case 6: w.up(x - s, y - s), w.line(" ER" + f62(2 * s) + "," + f62(2 * s)); break;
    case 7: w.up(x - s, y - s), w.line(" RR" + f62(2 * s) + "," + f62(2 * s)); break;
    case 8: w.stroke(x, y - 2 * s, x, y + 2 * s); break;
    default: return;
  }
  if (style == 1) w.up(x, y);
}

// The features of pattern k in the HPGL file (its own rule, not the
// screen's): a profile's own curves in loading order, a microstructure
// plot's without a linear fit, else those of the setting file until a
// pattern was added or the user changed them.
Pattern_Features_Type hpgl_features(const curvidex_params& p, int k) {
  const Pattern_Store_Type& st = p.store;
  const Data_Kind_State& kind = p.state.kind;
  const Drawing_State& d = p.state.drawing;
  // Pattern numbers start at 1. The bound is also cut to the array's size, so a number past either
  // limit fails the test and falls through to the later rules instead of being read.
  auto in = [k](const Array1<Pattern_Features_Type>& a, int last) { return k >= 1 && k <= std::min(last, a.size()); };
  if (p.plot.pat_step > 0) {
    const bool four = kind.prf_file || kind.jana_prf_file || kind.rietan_pat_file || kind.cif_profile_file ||
                      (kind.xnd_file && kind.xnd_data_read);
    const bool three = (kind.xnd_file && !kind.xnd_data_read) || kind.gra_file;
    if (four && in(st.PRF_pattern_features, 4)) return st.PRF_pattern_features(k);
    if (three && in(st.PRF_pattern_features, 3)) return st.PRF_pattern_features(k);
    if (kind.fit_profile_file && in(st.PLV_pattern_features, 5)) return st.PLV_pattern_features(k);
    if (kind.microstructure_plot && !d.linear_fit_shown && in(st.MIC_pattern_features, st.MIC_pattern_features.size()))
      return st.MIC_pattern_features(k);
  }
  if (!in(st.pattern_features, st.pattern_features.size())) return Pattern_Features_Type{};
  Pattern_Features_Type f = st.pattern_features(k);
  if (!in(st.pattern_features_in_setting_file, st.pattern_features_in_setting_file.size())) return f;
  const Pattern_Features_Type& set = st.pattern_features_in_setting_file(k);
  const bool none_added = p.plot.nb_added_patterns == 0;
  // Marker, size and style go together, and a change to either the markers or the lines keeps the
  // pattern's own three. The colour has its own flag, so changing it leaves the setting file's
  // markers in force.
  if (none_added && !d.style_changed && !d.line_style_changed) f.marker = set.marker, f.size = set.size, f.style = set.style;
  if (none_added && !d.colours_changed) f.colour = set.colour;
  return f;
}

// For each pattern all markers come before the line, so marker moves never break the line's run of
// one PU and its PDs. Error bars follow once every pattern is drawn.
void plot_hp(Hp_Writer& w, const curvidex_params& p, const Plot_Settings_Type& s, const Page_Mapping& m) {
  for_each_drawn_pattern(p, [&](int k) {
    const Pattern_Features_Type f = hpgl_features(p, k);
    if (std::fabs(f.size) > 1.0e-5f) {
      for_each_page_point(p, k, m, [&](int, float px, float py) {
        trace_symbole_hp(w, px, py, f.marker, f.size, f.style);
      });
    }
    if (f.style == 4) {
      // Style 4 draws a vertical stick from each point down to the bottom of the frame instead of
      // joining the points.
      for_each_page_point(p, k, m, [&](int, float px, float py) { w.stroke(px, py, px, m.bottom); });
    } else if (f.style == 1) {
      for_each_page_line(p, k, m, [&](float px, float py) { w.up(px, py); }, [&](float px, float py) { w.down(px, py); });
    }
  });
  if (!p.state.selection.error_bars || p.store.sigY.empty()) return;
  for_each_error_bar_pattern(p, s.sigma_arrays, [&](int k, int col) {
    // The loop stops at the shortest of the declared point count and the rows of X and sigY, so a
    // sigma column shorter than its pattern is not read past its end.
    const int points = std::min({p.store.nombre_de_points(k), p.store.X.rows(), p.store.sigY.rows()});
    for (int j = 1; j <= points; ++j) {
      float px = 0, py = 0;
      if (export_left_out(p, j, k) || !m.map(p.store.X(j, k), p.store.Y(j, k), px, py)) continue;
      // A sigma is a length, so it takes the scale without the axis origin. The bar runs e above
      // and below the point, with end caps 50 units wide.
      const float e = p.store.sigY(j, col) * m.scale_y;
      w.stroke(px, py - e, px, py + e);
      w.stroke(px - 25, py + e, px + 25, py + e);
      w.stroke(px - 25, py - e, px + 25, py - e);
    }
  });
}

// Distance of graduation i from the start of its axis, in plotter units. With both ends automatic
// the frame is divided evenly: 10 intervals on 9000 put i = 3 at 2700. Otherwise the value
// decides: first 0, step 0.5, lo 0, range 1.5 on 9000 puts i = 1 at 3000. The max keeps a count of
// 0 from dividing by zero.
float offset(bool both_auto, float first, float step, int i, int count, float lo, float range, float length) {
  if (both_auto) return length / static_cast<float>(std::max(count, 1)) * static_cast<float>(i);
  return (first + static_cast<float>(i) * step - lo) / range * length;
}

// The minor ticks before the first and after the last graduation of axis
// 'x' (40 long) or 'y' (80 long), spacing plotter units apart between
// graduations, inside the frame.
void draw_hp_extra_minor_tics(Hp_Writer& w, const curvidex_params& p, const Plot_Settings_Type& s, const Hp_Layout& l,
                              char axis, float spacing) {
  const View_State& v = p.state.view;
  const float L = l.hp_frame_left, R = l.hp_frame_right, B = l.hp_frame_bottom, T = l.hp_frame_top;
  std::vector<float> at;
  if (axis == 'x')
    extra_minor_positions(p, s, axis, L, R, l.hp_frame_width, spacing, at);
  else
    extra_minor_positions(p, s, axis, B, T, l.hp_frame_height, spacing, at);
  // The positions are already absolute plotter coordinates. Each side gets its ticks only if its
  // frame line is shown.
  for (const float m : at)
    if (axis == 'x') {
      if (v.frame_bottom_line) w.stroke(m, B, m, B + 40);
      if (v.frame_top_line) w.stroke(m, T, m, T - 40);
    } else {
      if (v.frame_left_line) w.stroke(L, m, L + 80, m);
      if (v.frame_right_line) w.stroke(R, m, R - 80, m);
    }
}

void trace_cadre_hp(Hp_Writer& w, const curvidex_params& p, const Plot_Settings_Type& s, const Hp_Layout& l) {
  const Plot_Redraw_State& r = p.plot;
  const View_State& v = p.state.view;
  const float L = l.hp_frame_left, R = l.hp_frame_right, B = l.hp_frame_bottom, T = l.hp_frame_top;
  w.up(L, B), w.down(L, T), w.down(R, T), w.down(R, B), w.down(L, B);
  // Sets horizontal text and the character size in centimetres. The graduation labels below and
  // the later texts rely on both, so these records must come before any label.
  w.line(" DI1.0000, 0.0000; ");
  w.line(" SI 0.285, 0.375");
  const bool xa = v.auto_x_first && v.auto_x_last, ya = v.auto_y_first && v.auto_y_last;
  const int xd = graduation_decimals(r.x_grad_first, r.x_grad_step, r.x_grad_count);
  // A setting of 0 or less counts as 1, which means no minor ticks.
  const int xm = std::max(1, s.x_minor_intervals);
  // Plotter units between two neighbouring graduations, taken as the difference of offsets 1 and 0
  // so that it follows the same rule as the graduations.
  const float xs = offset(xa, r.x_grad_first, r.x_grad_step, 1, r.x_grad_count, v.view_x_min, r.plot_xrange, l.hp_frame_width) -
                   offset(xa, r.x_grad_first, r.x_grad_step, 0, r.x_grad_count, v.view_x_min, r.plot_xrange, l.hp_frame_width);
  // The count is of intervals, so the loop includes its end and draws one graduation more.
  for (int i = 0; i <= r.x_grad_count; ++i) {
    const float x = L + offset(xa, r.x_grad_first, r.x_grad_step, i, r.x_grad_count, v.view_x_min, r.plot_xrange, l.hp_frame_width);
    if (!s.x_grid) {
      w.stroke(x, B, x, B + 80), w.stroke(x, T, x, T - 80);
    } else {
      w.stroke(x, B, x, T);
    }
    if (p.state.drawing.write_x_graduations) {
      const std::string t = graduation_label(r.x_grad_first + static_cast<float>(i) * r.x_grad_step, xd);
      // Moves left by 100 units a character: "100" at x = 10500 starts at 10200, 500 below the
      // frame.
      w.up(x - 100.0f * static_cast<float>(t.size()), B - 500);
      w.label(t);
    }
    // Minor ticks fill the interval before graduation i, so the first graduation has none. With xs
    // = 900 and xm = 5 they fall 180, 360, 540 and 720 units left of x.
    if (xm != 1 && i > 0)
      for (int k = 1; k < xm; ++k) {
        const float m = x - static_cast<float>(k) / static_cast<float>(xm) * xs;
        w.stroke(m, B, m, B + 40), w.stroke(m, T, m, T - 40);
      }
  }
  if (xm != 1 && p.dialogs.x_extra_minor_tics != 0 && s.minor_x_tics_thickness != 0)
    draw_hp_extra_minor_tics(w, p, s, l, 'x', xs);
  const int yd = graduation_decimals(r.y_grad_first, r.y_grad_step, r.y_grad_count, 8);  // Y: up to 8 decimals
  const int ym = std::max(1, s.y_minor_intervals);
  const float ys = offset(ya, r.y_grad_first, r.y_grad_step, 1, r.y_grad_count, v.view_y_min, r.plot_yrange, l.hp_frame_height) -
                   offset(ya, r.y_grad_first, r.y_grad_step, 0, r.y_grad_count, v.view_y_min, r.plot_yrange, l.hp_frame_height);
  for (int i = 0; i <= r.y_grad_count; ++i) {
    const float y = B + offset(ya, r.y_grad_first, r.y_grad_step, i, r.y_grad_count, v.view_y_min, r.plot_yrange, l.hp_frame_height);
    if (!s.y_grid) {
      w.stroke(L, y, L + 80, y), w.stroke(R - 80, y, R, y);
    } else {
      w.stroke(L, y, R, y);
    }
    const float g = r.y_grad_first + static_cast<float>(i) * r.y_grad_step;
    // A negative graduation loses its label when the setting is off, but its tick or grid line has
    // already been drawn.
    if (p.state.drawing.write_y_graduations && (g >= 0.0f || s.write_negative_y_graduations)) {
      const std::string t = graduation_label(g, yd);
      // The start moves left with the length of the label, so labels of different lengths end near
      // the same place: four characters start 650 units left of the frame.
      w.up(L - 250 - 100.0f * static_cast<float>(t.size()), y - 50);
      w.label(t);
    }
    if (ym != 1 && i > 0)
      for (int k = 1; k < ym; ++k) {
        const float m = y - static_cast<float>(k) / static_cast<float>(ym) * ys;
        w.stroke(L, m, L + 40, m), w.stroke(R - 40, m, R, m);
      }
  }
  if (ym != 1 && p.dialogs.y_extra_minor_tics != 0 && s.minor_y_tics_thickness != 0)
    draw_hp_extra_minor_tics(w, p, s, l, 'y', ys);
}

// The reference lines: the zero of the difference curve between the points
// drawn last, and the horizontal and vertical lines at their values.
float hp_x(const curvidex_params& p, const Hp_Layout& l, float x) { return l.hp_frame_left + (x - p.plot.axis_x0) * l.hp_scale_x; }
// Nothing is clipped here: a value outside the axis gives a position outside the frame. With
// axis_y0 = 10 and 66.25 units per Y unit, 90 lands on 1200 + 80 * 66.25 = 6500, the top.
float hp_y(const curvidex_params& p, const Hp_Layout& l, float y) { return l.hp_frame_bottom + (y - p.plot.axis_y0) * l.hp_scale_y; }

void trace_zero_difference_hp(Hp_Writer& w, const curvidex_params& p, const Hp_Layout& l) {
  // Needs a first point numbered from 1 and a third column in X, which supplies both ends of the
  // line.
  if (p.plot.diff_first_point <= 0 || p.store.X.cols() < 3) return;
  // The difference curve's zero lies at minus the offset: an offset of 20 puts the line at Y =
  // -20.
  const float y = hp_y(p, l, -p.arith.difference_offset);
  w.stroke(hp_x(p, l, p.store.X(p.plot.diff_first_point, 3)), y, hp_x(p, l, p.store.X(p.plot.diff_last_point, 3)), y);
}

void trace_ligne_horizontale_hp(Hp_Writer& w, const curvidex_params& p, const Hp_Layout& l) {
  const float y = hp_y(p, l, p.state.shifts.y_line_value);
  w.stroke(l.hp_frame_left, y, l.hp_frame_left + (p.plot.axis_x1 - p.plot.axis_x0) * l.hp_scale_x, y);
}

void trace_ligne_verticale_hp(Hp_Writer& w, const curvidex_params& p, const Hp_Layout& l) {
  const float x = hp_x(p, l, p.state.shifts.x_line_value);
  w.stroke(x, l.hp_frame_bottom, x, l.hp_frame_bottom + (p.plot.axis_y1 - p.plot.axis_y0) * l.hp_scale_y);
}

void ecrire_texte_hp(Hp_Writer& w, curvidex_params& p, const Hp_Layout& l) {
  const Legend_Texts& g = p.state.legends;
  if (!is_blank(g.x_legend)) {
    w.up(l.hp_frame_left + 0.75f * l.hp_frame_width, l.hp_frame_bottom - 1000);
    w.label(g.x_legend);
  }
  if (!is_blank(g.y_legend)) {
    const float n = static_cast<float>(right_trimmed(g.y_legend).size());
    // The text runs upwards, so a longer legend starts lower, 75 units a character below nine
    // tenths of the frame height. Ten characters start at 1200 + 4770 - 750 = 5220.
    w.up(p.state.drawing.write_x_graduations ? l.hp_frame_left - 1500 : l.hp_frame_left - 500, l.hp_frame_bottom + 0.9f * 5300 - 75 * n);
    w.line(" DI0.0000, 1.0000; ");
    w.label(g.y_legend);
  }
  // Turns the text back to horizontal after the Y legend. With both texts blank, the direction set
  // with the frame still holds for the file names.
  if (!is_blank(g.y_legend) || !is_blank(g.main_title)) w.line(" DI1.0000, 0.0000; ");
  if (!is_blank(g.main_title)) {
    const std::string t = right_trimmed(g.main_title.substr(0, 48));
    const int n = static_cast<int>(t.size());
    // Half the title's width, at 125 units a character, is taken off the frame's centre. The
    // halving is in whole numbers: 9 characters give 562.
    w.up(l.hp_frame_left + 0.5f * l.hp_frame_width - static_cast<float>((125 * n) / 2), l.hp_frame_top + 0.075f * 5300);
    w.label(t);
  }
  if (p.state.drawing.write_filenames) {
    // The profile's name above the list, else a fitting-program profile's.
    const std::string heading = right_trimmed(p.state.kind.profile_file_loaded ? bare_name(p.state.files.rietveld_file_name)
                                              : p.state.kind.fit_profile_file ? p.state.files.current_file_short
                                                                              : std::string());
    if (!heading.empty()) {
      w.up(l.hp_frame_right - 2200, l.hp_frame_top - 400);
      w.label(heading + ":");
    }
    int line = 0;
    for_each_drawn_pattern(p, [&](int k) {
      // Counts the patterns drawn, not their numbers, so skipped patterns leave no gap in the
      // list.
      ++line;
      w.up(l.hp_frame_right - 2000, l.hp_frame_top - 500 - 250 * static_cast<float>(line));
      w.label(left_adjusted(p.store.data_file_features(k).short_name));
    });
  }
  if (p.state.drawing.hkl_texts || p.state.drawing.reflection_texts_2t) {
    std::vector<Reflection_Label> labels;
    reflection_labels(p, Label_Rules{Label_Target::hpgl}, labels);
    for (const Reflection_Label& r : labels) {
      float x = l.hp_frame_left + (r.x - p.plot.axis_x0) * l.hp_scale_x;
      if (!within_frame_x(x, l.hp_frame_left, l.hp_frame_right)) continue;
      w.up(x, l.hp_frame_bottom + (r.height - p.plot.axis_y0) * l.hp_scale_y);
      // Reflection texts run upwards and the direction is not set back, so horizontal text added
      // after them would need its own DI record.
      w.line(" DI0.0000, 1.0000; ");
      w.label(r.text);
    }
  }
}

}  // namespace

std::string positionnement_hp(float x, float y) { return " PU" + f60(x) + "," + f60(y); }
std::string ligne_hp(float x, float y) { return " PD" + f60(x) + "," + f60(y); }

// Blanks are trimmed before control characters are replaced, so a control character at either end
// stays as a blank. The \x03 added here is the one that ends the label. The cast keeps bytes above
// 127 from comparing as negative and being blanked.
std::string ecrire_hp(const std::string& text) {
  const size_t a = text.find_first_not_of(' ');
  std::string t = a == std::string::npos ? std::string() : right_trimmed(text.substr(a));
  for (char& c : t)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  return " LB " + t + "\x03;";
}

// Width follows the screen's frame, with 0.7 giving 9000 units, while the height stays 5300. The
// frame is centred on x = 6000: a width of 0.8 gives 10285.7 units and a left side at 857.
Hp_Layout hpgl_layout(const curvidex_params& p) {
  Hp_Layout l;
  l.hp_frame_width = 9000.0f * p.plot.frame_width / 0.7f;
  l.hp_frame_height = 5300;
  l.hp_frame_left = 6000 - l.hp_frame_width / 2;
  l.hp_frame_right = l.hp_frame_left + l.hp_frame_width;
  l.hp_frame_bottom = 1200, l.hp_frame_top = 6500;
  // Dividing by the screen frame's size and multiplying by the plotter's keeps each point at the
  // same fraction of the frame. Both screen sizes must be nonzero.
  l.hp_scale_x = p.plot.scale_x / p.plot.frame_width * l.hp_frame_width;
  l.hp_scale_y = p.plot.scale_y / p.plot.frame_height * 5300;
  return l;
}

std::string hpgl_text(curvidex_params& p, const Plot_Settings_Type& s) {
  Hp_Writer w;
  // IN resets the plotter's settings, so it has to precede every other record; SP1 takes the pen
  // before the first PD.
  w.line(" IN; PS4;SP1;RO 0;");
  const Hp_Layout l = hpgl_layout(p);
  trace_cadre_hp(w, p, s, l);
  const Page_Mapping m{l.hp_frame_left, l.hp_frame_right, l.hp_frame_bottom, l.hp_frame_top, l.hp_scale_x, l.hp_scale_y, p.plot.axis_x0, p.plot.axis_y0};
  plot_hp(w, p, s, m);
  if (p.state.drawing.zero_line) trace_zero_difference_hp(w, p, l);
  if (p.state.shifts.y_line_shown) trace_ligne_horizontale_hp(w, p, l);
  if (p.state.shifts.x_line_shown) trace_ligne_verticale_hp(w, p, l);
  if (p.state.kind.sx_prf_file && !p.state.kind.sx_intensity_plot && p.state.drawing.equi_f2_line)
    w.stroke(l.hp_frame_left, l.hp_frame_bottom, l.hp_frame_right, l.hp_frame_top);
  ecrire_texte_hp(w, p, l);
  return w.out;
}

std::string create_hpgl_file(curvidex_params& p, const Plot_Settings_Type& s, const Export_Hooks& hooks) {
  const std::string path = interactive_export_name(p, hooks, "Select a file name to save as .HGL file:.", "HPGL file",
                                                   "*.HGL;*.HPGL", ".HGL", p.state.files.hpgl_file_name);
  if (path.empty()) return {};
  // Recorded before the write, so it names the chosen path even when the write fails.
  p.plot.hgl_output_name = path;
  // write_replacing returns an empty string on success. The reason for a failure goes to the
  // command state, while the box shows the general opening error. The log and the viewer are
  // reached only after a successful write, and each hook is tested first because it may be unset.
  if (const std::string reason = write_replacing(path, hpgl_text(p, s)); !reason.empty()) {
    p.state.command.write_failure = reason;
    if (hooks.box) hooks.box("Curvidex message:", export_open_error(path));
    return {};
  }
  if (hooks.box) hooks.box("Curvidex message:", "HPGL " + export_shown_name(path) + " file has been created");
  if (p.state.dirs.log_enabled && hooks.log) hooks.log(" > Save current plot as a HPGL file: " + export_shown_name(path));
  if (hooks.launch) hooks.launch("HGL");
  return path;
}

}  // namespace curvidex_classic
