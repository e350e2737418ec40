/*
 * Turns the plot state of the last redraw into one page of PostScript text and writes it to a
 * file. create_postscript_file picks the path and hands postscript_text's result to
 * write_replacing. postscript_text computes the Ps_Layout, then lets the drawing functions append
 * to one shared Ps_Writer. PostScript paint is opaque, so the order of calls is the order of
 * layers: backgrounds, curves, frame, texts. Layout and mapping rest on the axis origins and
 * scales in p.plot, so the redraw has to be prepared first.
 */
#include "curvidex_postscript.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "curvidex_plot_text.h"
#include "curvidex_frame.h"
#include "curvidex_dessin.h"
#include "curvidex_reflection_texts.h"

namespace curvidex_classic {

namespace {

// A number in a field of w characters with d decimals (wider when it does
// not fit: never asterisks in a PostScript file).
std::string fixed(float v, int w, int d) {
  std::string t;
  append_fixed(t, static_cast<double>(v), w, d);
  return t;
}

// ReEncodeSmall copies a font dictionary without its FID entry, which definefont supplies anew,
// and copies the Encoding array so that the base font keeps its own. It then puts the code and
// name pairs of symbolvec into the copy: 8 entries, halved by "2 idiv", give 4 turns of the loop.
// The octal codes 301 to 304 must stay the same as the escapes that ecrire_ps writes.
constexpr const char* prolog[] = {
    " /reencsmalldict 12 dict def",
    " /ReEncodeSmall",
    "  { reencsmalldict begin",
    "    /newcodesandnames exch def",
    "    /newfontname exch def",
    "    /basefontname exch def",
    "    /basefontdict basefontname findfont def",
    "    /newfont basefontdict maxlength dict def",
    "    basefontdict",
    "     { exch dup /FID ne",
    "        {dup /Encoding eq",
    "         { exch dup length array copy",
    "            newfont 3 1 roll put}",
    "         {exch newfont 3 1 roll put}",
    "         ifelse",
    "        }",
    "        {pop pop}",
    "        ifelse",
    "     } forall",
    "    newfont /FontName newfontname put",
    "    newcodesandnames aload pop",
    "    newcodesandnames length 2 idiv",
    "     { newfont /Encoding get 3 1 roll put}",
    "     repeat",
    "    newfontname newfont definefont pop",
    "    end",
    "  } def",
    " /symbolvec [",
    "  8#301 /Aring",
    "  8#302 /eacute",
    "  8#303 /egrave",
    "  8#304 /agrave",
    " ] def",
    " /Times-Roman /Times-Roman-Symbol symbolvec",
    "  ReEncodeSmall",
    " /Times-Roman-Bold /Times-Roman-Symbol-Bold symbolvec",
    "  ReEncodeSmall",
    " /Times-Roman-Italic /Times-Roman-Symbol-Italic symbolvec",
    "  ReEncodeSmall",
    " /Times-Roman-BoldItalic /Times-Roman-Symbol-BoldItalic symbolvec",
    "  ReEncodeSmall",
};

// The lines of one file.
struct Ps_Writer {
  // Grows by appending; nothing written is revisited, so a colour, font or line width holds until
  // a later line changes it.
  std::string out;
  std::string date;  // of the creation-date comment
  void line(const std::string& t) {
    out += t;
    out += '\n';
  }
  // The per-point lines, formatted in place.
  void point(float x, float y, const char* op) {
    // Gives the same characters as line(ps_coordinates(x, y, op)) without building temporary
    // strings. The two formats must stay equal, since both kinds of line are mixed in one path.
    out += ' ';
    append_fixed(out, x, 8, 2);
    out += ' ';
    append_fixed(out, y, 8, 2);
    out += ' ';
    out += op;
    out += '\n';
  }
  void moveto(float x, float y) { point(x, y, "moveto"); }
  void lineto(float x, float y) { point(x, y, "lineto"); }
  // Relative to the current point, so a moveto must come first. With fill the operator follows on
  // the same line and ends the path, which fill closes by itself.
  void rlineto(float x, float y, bool fill = false) { line(ps_coordinates(x, y, fill ? "rlineto fill" : "rlineto")); }
  void colour(int c) { line(conversion_cvxcouleur_pscouleur(c) + " setrgbcolor"); }
  // ecrire_ps already ends its text with a newline, so it is appended directly instead of through
  // line().
  void text(const std::string& t, const std::string& mode = {}) { out += ecrire_ps(t, mode); }
  // The user's font: the face with its style words, reduced to a PostScript
  // name, at 0.75 of its points.
  void font(const Text_Font& f) {
    // The style words are added before verif_ps_font cuts the name at its first blank or comma, so
    // they last only with a one-word typeface. "Arial" in italic and bold becomes
    // "Arial-Italic-Bold", but "Times New Roman" in bold becomes "Times". A size of 12 is written
    // as 9.00.
    std::string name = f.typeface;
    if (f.italic) name += "-Italic";
    if (f.bold) name += "-Bold";
    if (f.underline) name += "-Underline";
    if (f.strikeout) name += "-Strikeout";
    line(def_font_ps(verif_ps_font(name), static_cast<float>(f.size), 0.75f));
  }
};

// The header comments, the bounding box padded to 32 characters.
void debut_fichier_ps(Ps_Writer& w, const std::string& bounding_box) {
  // resize pads a short box with blanks and would cut one longer than 32 characters.
  std::string box = bounding_box;
  box.resize(32, ' ');
  w.line("%!PS-Adobe-1.0");
  w.line("%%Title: Plot file from Curvidex");
  w.line("%%CreationDate: " + w.date);
  w.line("%%Pages: (atend)");
  w.line("%%DocumentFonts: (atend)");
  w.line("%%BoundingBox: " + box);
  w.line("%%EndComments");
  w.line("%%EndProlog");
  w.line("%%Pageresources: (atend)");
}

// The Times faces re-encoded with the four accented letters.
void definition_new_font(Ps_Writer& w) {
  // Has to run before a text selects one of the Times-Roman-Symbol faces, because these names
  // exist only once definefont has registered them.
  for (const char* t : prolog) w.line(t);
}

// Draws one marker centred on (x, y), with s as half its width or its radius: 1 is an upright
// cross, 2 a diagonal one, 3 both together, 4 and 5 an open and a filled circle, 6 and 7 an open
// and a filled square, 8 a vertical bar 4s high. Another kind writes nothing. Each shape strokes
// or fills its own path, so markers do not join up.
void trace_symbole_ps(Ps_Writer& w, float x, float y, int kind, float s, int style) {
  switch (kind) {
    case 1:
      w.moveto(x - s, y), w.lineto(x + s, y), w.line("stroke");
      w.moveto(x, y - s), w.lineto(x, y + s), w.line("stroke");
      break;
    case 2:
      w.moveto(x - s, y - s), w.lineto(x + s, y + s), w.line("stroke");
      w.moveto(x - s, y + s), w.lineto(x + s, y - s), w.line("stroke");
      break;
    case 3:
      // The star is the two crosses on top of each other. Style 0 keeps the step after the switch
      // out of the inner calls, so it is left to the outer one.
      trace_symbole_ps(w, x, y, 1, s, 0);
      trace_symbole_ps(w, x, y, 2, s, 0);
      break;
    case 4:
    case 5:
      // The arc takes centre, radius and the angles 0 to 360. The path is ended on the same line,
      // and the return skips the step after the switch.
      w.line(" " + fixed(x, 8, 2) + " " + fixed(y, 8, 2) + " " + fixed(s, 8, 2) + " 0.00 360.00  arc " +
             (kind == 4 ? "stroke" : "fill"));
      return;
    case 6:
    case 7:
      // Starts at the lower-left corner and goes round by relative moves. With s = 3 at (100, 50)
      // it starts at (97, 47), then goes 6 up, 6 right, 6 down and 6 back left. For kind 7 the
      // last side carries the fill; kind 6 strokes afterwards.
      w.moveto(x - s, y - s);
      w.rlineto(0, 2 * s), w.rlineto(2 * s, 0), w.rlineto(0, -2 * s);
      w.rlineto(-2 * s, 0, kind == 7);
      if (kind == 6) w.line("stroke");
      break;
    case 8: w.moveto(x, y - 2 * s), w.lineto(x, y + 2 * s), w.line("stroke"); break;
    default: return;
  }
  if (style == 1) w.moveto(x, y), w.line("stroke");
}

// Fills the area between pattern k and the bottom of the frame. The path follows the mapped
// points, drops to the frame's lower-right corner, runs to the lower-left one and returns to the
// first point. In a frame of 132..685 by 92..520, a curve from (132, 200) to (685, 250) is closed
// through (685, 92) and (132, 92).
void gestion_parties_cachees_ps(Ps_Writer& w, const curvidex_params& p, const Plot_Settings_Type& s, const Page_Mapping& m, int k,
             int colour) {
  const bool test = p.state.drawing.nb_excluded_regions > 0 && !p.state.drawing.plot_in_excluded_regions;
  bool first = true;
  float fx = 0, fy = 0;
  // Points and patterns are numbered from 1. The smaller of the point count and the stored rows
  // bounds the loop, so a count larger than the array does not read past it.
  for (int j = 1; j <= std::min(p.store.nombre_de_points(k), p.store.X.rows()); ++j) {
    if (test ? point_excluded(p, p.store.X(j, k)) : (p.state.drawing.nb_excluded_regions == 0 && export_left_out(p, j, k)))
      continue;
    float px = 0, py = 0;
    if (!m.map(p.store.X(j, k), p.store.Y(j, k), px, py)) continue;
    if (first) {
      // The colour waits for the first point that maps, so a pattern with no point on the page
      // leaves no trace in the file. The position is kept to close the area later.
      w.colour(colour);
      w.moveto(px, py);
      fx = px, fy = py, first = false;
    } else {
      w.lineto(px, py);
    }
  }
  (void)s;
  // Without a point there was no moveto, and a lineto with no current point is an error that stops
  // a PostScript interpreter.
  if (first) return;
  w.lineto(m.right, m.bottom);
  w.lineto(m.left, m.bottom);
  w.line(ps_coordinates(fx, fy, "lineto fill"));
  w.line("stroke");
}

// Draws the patterns one after the other, so a later one covers an earlier one, then the error
// bars above them. Within a pattern the hiding area comes first; painted later it would cover the
// pattern's own markers and line. Style 1 joins the points, 4 drops a stick from each point to the
// frame's bottom, 5 fills the area under the curve; with other styles just the markers appear.
void plot_ps(Ps_Writer& w, const curvidex_params& p, const Plot_Settings_Type& s, const Page_Mapping& m) {
  for_each_drawn_pattern(p, [&](int k) {
    const Pattern_Features_Type f = plot_features_of(p, k);
    // A filled pattern hides in its own colour, the others in the background's.
    if (!p.state.drawing.plot_hidden_parts)
      gestion_parties_cachees_ps(w, p, s, m, k, f.style == 5 ? f.colour : s.background_plot_colour);
    // Pen widths are halved into points: 5 becomes 2.5.
    w.line(fixed(0.5f * static_cast<float>(f.pen_width), 4, 1) + " setlinewidth");
    w.colour(f.colour);
    // A marker size of zero, or as good as zero, means a pattern without markers.
    if (f.size > 1.0e-6f) {
      w.line("newpath");
      for_each_page_point(p, k, m, [&](int, float px, float py) {
        trace_symbole_ps(w, px, py, f.marker, f.size, f.style);
      });
      w.line("stroke");
    }
    if (f.style == 4) {
      for_each_page_point(p, k, m, [&](int, float px, float py) { w.moveto(px, py), w.lineto(px, m.bottom); });
      w.line("stroke");
    } else if (f.style == 1) {
      // The first callback moves to a point without drawing and the second draws to it, so the
      // curve may consist of several pieces that the one stroke below paints together.
      for_each_page_line(
          p, k, m, [&](float px, float py) { w.moveto(px, py); }, [&](float px, float py) { w.lineto(px, py); });
      w.line("stroke");
    } else if (f.style == 5) {
      // This fill does not depend on plot_hidden_parts. When that flag is off, the same area was
      // already filled above in the same colour, so it appears twice in the file.
      gestion_parties_cachees_ps(w, p, s, m, k, f.colour);
    }
  });
  if (!p.state.selection.error_bars || p.store.sigY.empty()) return;
  // The callback gets both the pattern k and the column col of sigY that holds its deviations; the
  // two numbers need not be equal.
  for_each_error_bar_pattern(p, s.sigma_arrays, [&](int k, int col) {
    const Pattern_Features_Type f = plot_features_of(p, k);
    w.line(fixed(0.5f * static_cast<float>(f.pen_width), 4, 1) + " setlinewidth");
    w.colour(f.colour);
    // sigY may have fewer rows than X, so it bounds the loop as well.
    const int points = std::min({p.store.nombre_de_points(k), p.store.X.rows(), p.store.sigY.rows()});
    for (int j = 1; j <= points; ++j) {
      float px = 0, py = 0;
      if (export_left_out(p, j, k) || !m.map(p.store.X(j, k), p.store.Y(j, k), px, py)) continue;
      // Half the bar's length in points: with 4.28 points per Y unit a deviation of 5 reaches 21.4
      // points up and down. The caps extend 2 points to either side.
      const float e = m.scale_y * p.store.sigY(j, col);
      w.moveto(px, py - e), w.lineto(px, py + e);
      w.moveto(px - 2, py + e), w.lineto(px + 2, py + e);
      w.moveto(px - 2, py - e), w.lineto(px + 2, py - e);
    }
    w.line("stroke");
  });
}

// One axis as the graduation loops need it: first, step, lo and range are in data units, length is
// in points along the frame.
struct Ps_Axis {
  float first, step, lo, range, length;
  // count is the number of steps, so there are count + 1 graduations. minor is the number of
  // intervals between two of them; the callers raise it to at least 1, as it is used as a divisor.
  int count, minor;
  // Set when both ends of the axis were chosen automatically; selects the rule used in
  // axis_offset.
  bool both_auto;
};

// Distance in points of graduation i from the start of the axis. With both ends automatic the
// length is divided evenly: 553 points and 10 steps put graduation 3 at 165.9. Otherwise the value
// decides: first 10, step 20, lo 5 and range 120 put graduation 1 at 25 / 120 * 553 = 115.2. A
// count of 0 is taken as 1 to avoid dividing by zero.
float axis_offset(const Ps_Axis& a, int i) {
  if (a.both_auto) return a.length / static_cast<float>(std::max(a.count, 1)) * static_cast<float>(i);
  return (a.first + static_cast<float>(i) * a.step - a.lo) / a.range * a.length;
}

// The zero line of the difference curve between the points drawn last.
void trace_zero_difference_ps(Ps_Writer& w, const curvidex_params& p, const Ps_Layout& l) {
  // Pattern 3 is the difference curve here: it needs a first point numbered from 1 and a third
  // column in X.
  if (p.plot.diff_first_point <= 0 || p.store.X.cols() < 3) return;
  w.colour(p.store.PRF_pattern_features(3).colour);
  w.line("1 setlinewidth");
  // The same mapping as for a curve, applied to the value -difference_offset. With an offset of
  // 20, axis_y0 = -50, a scale of 4.28 and the frame's bottom at 92, the line lies at 92 + 30 *
  // 4.28 = 220.4.
  const float y = l.ps_frame_bottom - (p.arith.difference_offset + p.plot.axis_y0) * l.ps_scale_y;
  auto px = [&](int j) { return l.ps_frame_left + (p.store.X(j, 3) - p.plot.axis_x0) * l.ps_scale_x; };
  w.moveto(px(p.plot.diff_first_point), y), w.lineto(px(p.plot.diff_last_point), y);
  w.line("stroke");
}

// The minor ticks before the first and after the last graduation of axis
// 'x' or 'y', spacing points apart between graduations, inside the frame.
void draw_ps_extra_minor_tics(Ps_Writer& w, const curvidex_params& p, const Plot_Settings_Type& s, const Ps_Layout& l,
                              char axis, float spacing) {
  const View_State& v = p.state.view;
  const float L = l.ps_frame_left, R = l.ps_frame_right, B = l.ps_frame_bottom, T = l.ps_frame_top;
  std::vector<float> at;
  if (axis == 'x')
    extra_minor_positions(p, s, axis, L, R, l.ps_frame_width, spacing, at);
  else
    extra_minor_positions(p, s, axis, B, T, l.ps_frame_height, spacing, at);
  // The ticks before the first graduation, stroked; those after the last
  // are stroked by the caller.
  const Plot_Redraw_State& r = p.plot;
  // Page position of the first graduation, computed from its value; it separates the ticks before
  // it from those after the last one.
  const float first = axis == 'x' ? L + (r.x_grad_first - v.view_x_min) / r.plot_xrange * l.ps_frame_width
                                  : B + (r.y_grad_first - v.view_y_min) / r.plot_yrange * l.ps_frame_height;
  w.line("1 setlinewidth");
  bool before = true;
  for (const float m : at) {
    // Closes the first group when the first tick beyond that graduation turns up, before its own
    // moveto. This relies on the positions arriving with the early ticks first. If no such tick
    // comes, the stroke after the loop does it, so one stroke is written here in either case.
    if (before && m > first) w.line("stroke"), before = false;
    if (axis == 'x') {
      // Ticks appear only on sides whose frame line is shown, and point 4 points inwards.
      if (v.frame_bottom_line) w.moveto(m, B), w.lineto(m, B + 4);
      if (v.frame_top_line) w.moveto(m, T), w.lineto(m, T - 4);
    } else {
      if (v.frame_left_line) w.moveto(L, m), w.lineto(L + 4, m);
      if (v.frame_right_line) w.moveto(R, m), w.lineto(R - 4, m);
    }
  }
  if (before) w.line("stroke");
}

// Draws the frame, then the graduations of X and of Y, over the curves. Line colour and width are
// set again for each graduation, because the label and the minor ticks of the previous one changed
// them.
void trace_cadre_ps(Ps_Writer& w, const curvidex_params& p, const Plot_Settings_Type& s, const Ps_Layout& l) {
  const Plot_Redraw_State& r = p.plot;
  const View_State& v = p.state.view;
  const float L = l.ps_frame_left, R = l.ps_frame_right, B = l.ps_frame_bottom, T = l.ps_frame_top, W = l.ps_frame_width, H = l.ps_frame_height;
  w.colour(s.plot_frame_colour);
  w.line("2 setlinewidth");
  w.moveto(L, B), w.lineto(L, T), w.lineto(L + W, T), w.lineto(L + W, B), w.lineto(L, B);
  w.line("closepath");
  w.line("stroke");
  w.line(def_font_ps("Times-Roman-Symbol", 10.0f, 1.25f));
  w.line("newpath");
  // X graduations.
  const Ps_Axis xa{r.x_grad_first, r.x_grad_step, v.view_x_min, r.plot_xrange, W, r.x_grad_count,
                   std::max(1, s.x_minor_intervals), v.auto_x_first && v.auto_x_last};
  // One number of decimals for the whole axis, so that its labels agree in form.
  const int xd = graduation_decimals(r.x_grad_first, r.x_grad_step, r.x_grad_count);
  // Taken as the difference of two offsets so that it holds under both rules of axis_offset.
  const float x_tick_spacing = axis_offset(xa, 1) - axis_offset(xa, 0);
  for (int i = 0; i <= r.x_grad_count; ++i) {
    const float x = L + axis_offset(xa, i);
    w.colour(s.plot_frame_colour);
    if (!s.x_grid) {
      w.line("2 setlinewidth");
      w.moveto(x, B), w.lineto(x, B + 8), w.moveto(x, T), w.lineto(x, T - 8);
    } else {
      w.line("1 setlinewidth");
      w.moveto(x, B), w.lineto(x, T);
    }
    w.line("stroke");
    if (p.state.drawing.write_x_graduations) {
      const std::string t = graduation_label(r.x_grad_first + static_cast<float>(i) * r.x_grad_step, xd);
      // Centres the label by estimate, counting 10 points per character: "100" starts 15 points
      // left of its graduation.
      w.moveto(x - 5.0f * static_cast<float>(t.size()), B - 20);
      w.colour(s.x_graduations_colour);
      // Selecting the font at the first label is enough, since nothing else in this loop changes
      // it.
      if (i == 0) w.font(s.x_graduations_font);
      w.text(t);
    }
    if (xa.minor != 1 && i > 0) {
      w.line("1 setlinewidth");
      for (int j = 1; j < xa.minor; ++j) {
        // Minor ticks are laid backwards from graduation i, hence none for i = 0. With 5 intervals
        // and a spacing of 55.3 points, four ticks stand 11.06 points apart.
        const float xm = x - static_cast<float>(j) / static_cast<float>(xa.minor) * x_tick_spacing;
        w.moveto(xm, B), w.lineto(xm, B + 4), w.moveto(xm, T), w.lineto(xm, T - 4);
      }
      w.line("stroke");
    }
  }
  // The stretches before the first and after the last graduation are not reached by the loop
  // above. The stroke here paints the ticks after the last one.
  if (xa.minor != 1 && p.dialogs.x_extra_minor_tics != 0 && s.minor_x_tics_thickness != 0) {
    draw_ps_extra_minor_tics(w, p, s, l, 'x', x_tick_spacing);
    w.line("stroke");
  }
  // Y graduations.
  const Ps_Axis ya{r.y_grad_first, r.y_grad_step, v.view_y_min, r.plot_yrange, H, r.y_grad_count,
                   std::max(1, s.y_minor_intervals), v.auto_y_first && v.auto_y_last};
  const int yd = graduation_decimals(r.y_grad_first, r.y_grad_step, r.y_grad_count, 8);  // Y: up to 8 decimals
  const float y_tick_spacing = axis_offset(ya, 1) - axis_offset(ya, 0);
  // Testing i == 0 as for X would not do: the first Y label may be a negative one that is
  // suppressed, and the font must then be chosen at the first label written.
  bool font_chosen = false;
  const float fs = static_cast<float>(s.y_graduations_font.size);
  for (int i = 0; i <= r.y_grad_count; ++i) {
    const float y = B + axis_offset(ya, i);
    w.colour(s.plot_frame_colour);
    if (!s.y_grid) {
      w.line("2 setlinewidth");
      w.moveto(L, y), w.lineto(L + 8, y), w.moveto(R, y), w.lineto(R - 8, y);
    } else {
      w.line("1 setlinewidth");
      w.moveto(L, y), w.lineto(R, y);
    }
    w.line("stroke");
    const float g = r.y_grad_first + static_cast<float>(i) * r.y_grad_step;
    if (p.state.drawing.write_y_graduations && (g >= 0.0f || s.write_negative_y_graduations)) {
      const std::string t = graduation_label(g, yd);
      // Right-aligns by estimate, with half the font size per character and a gap of 10. At size
      // 12, "100" starts 28 points left of the frame and a lone "0" 18 points. A start left of the
      // page's edge is moved to 10.
      float x = t == "0" ? L - 1.5f * fs : L - 10.0f - 0.5f * static_cast<float>(t.size()) * fs;
      if (x < 0.0f) x = 10.0f;
      w.moveto(x, y - 5);
      w.colour(s.y_graduations_colour);
      if (!font_chosen) w.font(s.y_graduations_font), font_chosen = true;
      w.text(t);
    }
    if (ya.minor != 1 && i > 0) {
      w.line("1 setlinewidth");
      for (int j = 1; j < ya.minor; ++j) {
        const float ym = y - static_cast<float>(j) / static_cast<float>(ya.minor) * y_tick_spacing;
        w.moveto(L, ym), w.lineto(L + 4, ym), w.moveto(R, ym), w.lineto(R - 4, ym);
      }
      w.line("stroke");
    }
  }
  if (ya.minor != 1 && p.dialogs.y_extra_minor_tics != 0 && s.minor_y_tics_thickness != 0) {
    draw_ps_extra_minor_tics(w, p, s, l, 'y', y_tick_spacing);
    w.line("stroke");
  }
}

// The colour of pattern k's file name on the page: a profile's own curves,
// else the setting file's colour until a pattern is added or the user
// changes the colours.
int ps_file_name_colour(const curvidex_params& p, int k) {
  const Pattern_Store_Type& st = p.store;
  const Data_Kind_State& kind = p.state.kind;
  // Checks the 1-based k against both the kind's limit and the array's real size, so a pattern out
  // of range falls through to the next rule instead of being read.
  auto in = [k](const Array1<Pattern_Features_Type>& a, int last) { return k >= 1 && k <= std::min(last, a.size()); };
  if ((kind.prf_file || kind.rietan_pat_file || kind.jana_prf_file) && in(st.PRF_pattern_features, 4))
    return st.PRF_pattern_features(k).colour;
  if ((kind.gra_file || kind.xnd_file) && in(st.PRF_pattern_features, 3)) return st.PRF_pattern_features(k).colour;
  if (kind.fit_profile_file && in(st.PLV_pattern_features, 5)) return st.PLV_pattern_features(k).colour;
  if (p.plot.nb_added_patterns == 0 && !p.state.drawing.colours_changed &&
      in(st.pattern_features_in_setting_file, st.pattern_features_in_setting_file.size()))
    return st.pattern_features_in_setting_file(k).colour;
  // Black when no array covers the pattern.
  return in(st.pattern_features, st.pattern_features.size()) ? st.pattern_features(k).colour : 0;
}

void ecrire_texte_ps(Ps_Writer& w, curvidex_params& p, const Plot_Settings_Type& s, const Ps_Layout& l) {
  const Legend_Texts& g = p.state.legends;
  if (!is_blank(g.x_legend)) {
    w.colour(s.x_legend_colour);
    w.moveto(l.ps_frame_left + l.ps_frame_width * s.x_legend_position.x, l.ps_frame_bottom - 40);
    const std::string t = right_trimmed(g.x_legend);
    // True when the typed legend is the beginning of a known one, so a shortened form is
    // recognised too. An empty text would match them all, which is why blank legends are turned
    // away first.
    auto starts = [&t](const std::string& full) { return full.compare(0, t.size(), t) == 0; };
    const std::string bi = def_font_ps("Times-Roman-Symbol-BoldItalic", 10.0f, 1.5f);
    const std::string sym = def_font_ps("Symbol", 10.0f, 1.5f);
    if (starts(g.legend_2theta)) {
      // Pieces in different fonts need no further moveto: show leaves the current point at the end
      // of its string, and the next piece continues there.
      w.line(bi), w.text("2"), w.line(sym), w.text("q");
      w.line(def_font_ps("Times-Roman-Symbol", 10.0f, 1.5f)), w.text(" (\xB0)");
    } else if (starts(g.legend_tof)) {
      // The parentheses are written as octal codes, whose backslash ecrire_ps lets through
      // unchanged.
      w.line(bi), w.text("t.o.f. \\50"), w.line(sym), w.text("m"), w.line(bi), w.text("sec.\\51");
    } else if (starts(g.legend_stl)) {
      w.line(bi), w.text("sin"), w.line(sym), w.text("q"), w.line(bi), w.text(" / "), w.line(sym), w.text("l");
      w.line(bi), w.text(" (\xC5-1)");
    } else {
      w.font(s.x_legend_font);
      w.text(g.x_legend);
    }
  }
  if (!is_blank(g.y_legend)) {
    w.colour(s.y_legend_colour);
    w.font(s.y_legend_font);
    const float n = static_cast<float>(right_trimmed(g.y_legend).size());
    // The text runs upwards from this point, so a longer one starts lower, by 5 points per
    // character. With a frame 428 high from 92 and 20 characters, it starts at 92 + 385.2 - 100 =
    // 377.2.
    w.moveto(p.state.drawing.write_x_graduations ? l.ps_frame_left - 75 : l.ps_frame_left - 25, l.ps_frame_bottom + 0.9f * l.ps_frame_height - 5 * n);
    // The rotation comes after the moveto, whose coordinates belong to the unrotated page, and is
    // undone after the text so that later coordinates keep their meaning.
    w.line("90 rotate");
    w.text(g.y_legend);
    w.line("-90 rotate");
  }
  if (!is_blank(g.main_title)) {
    w.colour(s.main_title_colour);
    w.font(s.main_title_font);
    const float cx = l.ps_frame_left + 0.5f * l.ps_frame_width;
    // The centred form of ecrire_ps shifts from the current point by the width in the current
    // font, so font and position must both be set before it.
    w.moveto(cx, l.ps_frame_top + 0.075f * l.ps_frame_height);
    w.out += ecrire_ps(g.main_title, "center");
  }
  if (p.state.drawing.write_filenames) {
    // The shown files' names, with the profile's name above them.
    w.font(s.file_name_font);
    // A loaded profile takes precedence over a fitting profile; with neither, the heading stays
    // empty and is left out.
    const bool profile = p.state.kind.profile_file_loaded, fit = !profile && p.state.kind.fit_profile_file;
    const std::string heading = right_trimmed(profile ? bare_name(p.state.files.rietveld_file_name)
                                              : fit   ? p.state.files.current_file_short
                                                      : std::string());
    if (!heading.empty()) {
      w.colour(0);
      w.moveto(l.ps_frame_right - (fit ? 150 : 110), l.ps_frame_top - 25);
      w.text(heading + ":");
    }
    int line = 0;
    for_each_drawn_pattern(p, [&](int k) {
      // Counts the patterns drawn rather than using k, so that patterns not shown leave no gaps in
      // the list.
      ++line;
      w.colour(ps_file_name_colour(p, k));
      w.moveto(l.ps_frame_right - 100, l.ps_frame_top - 30 - 10 * static_cast<float>(line));
      w.text(left_adjusted(p.store.data_file_features(k).short_name));
    });
  }
  if (p.state.drawing.hkl_texts || p.state.drawing.reflection_texts_2t) {
    std::vector<Reflection_Label> labels;
    reflection_labels(p, Label_Rules{Label_Target::postscript}, labels);
    w.colour(s.hkl_colour);
    w.font(s.hkl_font);
    for (const Reflection_Label& r : labels) {
      const float x = l.ps_frame_left + (r.x - p.plot.axis_x0) * l.ps_scale_x;
      // Labels outside the frame horizontally are dropped. The position is computed from the
      // layout directly, as r.x and r.height are in axis units.
      if (x < l.ps_frame_left || x > l.ps_frame_right) continue;
      w.moveto(x, l.ps_frame_bottom + (r.height - p.plot.axis_y0) * l.ps_scale_y);
      w.line("90 rotate");
      w.text(r.text);
      w.line("-90 rotate");
    }
  }
}

}  // namespace

std::string positionnement_ps(float x, float y) { return ps_coordinates(x, y, "moveto"); }
std::string ligne_ps(float x, float y) { return ps_coordinates(x, y, "lineto"); }

std::string ps_coordinates(float x, float y, const char* op) {
  return " " + fixed(x, 8, 2) + " " + fixed(y, 8, 2) + " " + op;
}

// Red is the lowest byte, then green, then blue, each scaled from 0..255 to 0..1. So 255 gives "
// 1.00 0.00 0.00 " and 128 * 256 gives a green of 0.50. Anything above 24 bits is stripped first,
// and a negative value becomes black.
std::string conversion_cvxcouleur_pscouleur(int colour) {
  long v = colour;
  while (v > 16777215) v -= 16777216;
  if (v < 0) v = 0;
  const long b = v / 65536;
  v -= 65536 * b;
  const long g = v / 256;
  v -= 256 * g;
  const float f = 1.0f / 255.0f;
  std::string t = fixed(static_cast<float>(v) * f, 5, 2) + fixed(static_cast<float>(g) * f, 5, 2) +
                  fixed(static_cast<float>(b) * f, 5, 2);
  t.resize(16, ' ');
  return t;
}

// Blanks around the name are removed because a blank after the slash would end the PostScript
// name. Size 10 with factor 1.25 is written as 12.50.
std::string def_font_ps(const std::string& name, float size, float factor) {
  const size_t a = name.find_first_not_of(' ');
  const std::string n = a == std::string::npos ? std::string() : right_trimmed(name.substr(a));
  return "/" + n + " findfont " + fixed(size * factor, 5, 2) + " scalefont setfont";
}

// Keeps the first word of a typeface, skipping leading blanks and commas, since a PostScript name
// cannot contain a blank.
std::string verif_ps_font(const std::string& name) {
  const size_t a = name.find_first_not_of(" ,");
  if (a == std::string::npos) return std::string();
  const size_t e = name.find_first_of(" ,", a);
  std::string w = name.substr(a, e == std::string::npos ? std::string::npos : e - a);
  std::string lower = w.substr(0, 7);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Compares the first seven letters without regard to case and replaces the whole word, so
  // "Calibri-Bold" also becomes plain "Arial".
  if (lower == "calibri") w = "Arial";
  return w;
}

// Writes the text as a PostScript string followed by its show operator. Trailing blanks are
// dropped, while the blank after the opening parenthesis belongs to the string and is shown.
// Parentheses must be escaped because they delimit the string.
std::string ecrire_ps(const std::string& text, const std::string& mode) {
  std::string body;
  const std::string t = right_trimmed(text);
  for (char ch : t) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      // The input is taken byte by byte as Latin-1. Codes 301 to 304 show the accented letters
      // only in a face that the prolog re-encoded.
      case 197: body += "\\301"; break;
      case 233: body += "\\302"; break;
      case 232: body += "\\303"; break;
      case 224: body += "\\304"; break;
      case 176: body += "\\353"; break;
      case ' ': body += "\\040"; break;
      case '(': body += "\\050"; break;
      case ')': body += "\\051"; break;
      default: body += ch;  // a backslash too: "\\ddd" reaches PostScript as a code
    }
  }
  // The operators measure the string, halve and negate its width, and move by that before showing
  // it: a string 60 points wide starts 30 points left of the current point.
  if (mode.rfind("center", 0) == 0)
    return "( " + body + ")  \ndup stringwidth pop\n2 div\n0 exch sub\n0 rmoveto\nshow\n";
  return "( " + body + ")  show\n";
}

Ps_Layout postscript_layout(const curvidex_params& p, const Plot_Settings_Type& s, bool landscape) {
  (void)s;
  Ps_Layout l;
  // The defaults of Ps_Layout describe a landscape page; portrait uses the upper half of the
  // sheet, from y = 396.
  if (!landscape) {
    l.ps_page_y0 = 396, l.ps_page_width = 612, l.ps_page_height = 792;
    l.ps_area_width = 612, l.ps_area_height = 396;
  }
  const float A = l.ps_area_width, Bh = l.ps_area_height;
  // Sizes are truncated after adding one half, which rounds them to whole points. In portrait
  // without Y labels W1 = 428, S = 453 and M1 = 80, so the frame runs from 105 to 532. Y labels
  // reserve 50 points more on the left, giving S = 503, M1 = 55 and a frame from 130 to 557.
  const float W1 = std::trunc(0.7f * A + 0.5f);
  const float e = p.state.drawing.write_y_graduations ? 1.0f : 0.0f;
  const float S = p.plot.frame_width / 0.7f * W1 + 50 * e + 25;  // the default width 0.7 gives W1 exactly
  const float M1 = std::trunc((A - S) * 0.5f + 0.5f);
  l.ps_frame_left = l.ps_page_x0 + M1 + 50 * e + 25;
  l.ps_frame_right = l.ps_page_width - M1;
  l.ps_frame_width = l.ps_frame_right - l.ps_frame_left;
  const float H1 = std::trunc(0.7f * Bh + 0.5f);
  l.ps_frame_height = H1;
  const float M2 = std::trunc((Bh - H1) * 0.5f + 0.5f);
  l.ps_frame_bottom = l.ps_page_y0 + M2;
  l.ps_frame_top = l.ps_page_height - M2;
  // Converts the redraw's scale to points per data unit by the ratio of the frame sizes, so the
  // same data range spans the page's frame. The redraw's frame sizes are divisors and must not be
  // zero.
  l.ps_scale_x = p.plot.scale_x / p.plot.frame_width * l.ps_frame_width;
  l.ps_scale_y = p.plot.scale_y / p.plot.frame_height * l.ps_frame_height;
  return l;
}

std::string postscript_text(curvidex_params& p, const Plot_Settings_Type& s, bool landscape,
                            const std::string& date) {
  Ps_Writer w;
  w.out.reserve(4096);
  w.date = date;
  debut_fichier_ps(w, "0  0  612  792");
  if (landscape) {
    w.line("%%landscape orientation");
    // Turns the landscape page onto the upright sheet: the point (x, y) lands at (612 - y, x), so
    // (792, 612) goes to (0, 792). That is why one bounding box serves both orientations.
    w.line("90 rotate");
    w.line("0.00 -612.00 translate");
  } else {
    w.line("%%portrait orientation");
  }
  const Ps_Layout l = postscript_layout(p, s, landscape);
  definition_new_font(w);
  // Both backgrounds are filled before anything else, or they would cover the drawing.
  w.colour(s.background_screen_colour);
  w.moveto(l.ps_page_x0, l.ps_page_y0);
  w.rlineto(0, l.ps_page_height), w.rlineto(l.ps_page_width, 0), w.rlineto(0, -l.ps_page_height);
  w.rlineto(-l.ps_page_width, 0, true);
  w.colour(s.background_plot_colour);
  w.moveto(l.ps_frame_left, l.ps_frame_bottom);
  w.rlineto(0, l.ps_frame_top - l.ps_frame_bottom), w.rlineto(l.ps_frame_width, 0), w.rlineto(0, l.ps_frame_bottom - l.ps_frame_top);
  w.rlineto(-l.ps_frame_width, 0, true);
  const Page_Mapping m{l.ps_frame_left, l.ps_frame_right, l.ps_frame_bottom, l.ps_frame_top, l.ps_scale_x, l.ps_scale_y, p.plot.axis_x0, p.plot.axis_y0};
  plot_ps(w, p, s, m);
  trace_cadre_ps(w, p, s, l);
  if (p.state.drawing.zero_line) trace_zero_difference_ps(w, p, l);
  if (p.state.kind.sx_prf_file && !p.state.kind.sx_intensity_plot && p.state.drawing.equi_f2_line) {
    // Red, for the diagonal from the frame's lower-left to its upper-right corner.
    w.colour(255);
    w.line("1 setlinewidth");
    w.moveto(l.ps_frame_left, l.ps_frame_bottom), w.lineto(l.ps_frame_right, l.ps_frame_top);
    w.line("stroke");
  }
  ecrire_texte_ps(w, p, s, l);
  w.line("showpage");
  w.line("%%EOF");
  return w.out;
}

namespace {

std::string clock_text() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm t{};
  localtime_r(&now, &t);
  char b[64];
  // tm counts months from 0 and years from 1900, hence the two additions.
  std::snprintf(b, sizeof b, "%02d-%02d-%04d  at %02d:%02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour,
                t.tm_min, t.tm_sec);
  return b;
}

}  // namespace

std::string create_postscript_file(curvidex_params& p, const Plot_Settings_Type& s, const std::string& mode,
                                   const Export_Hooks& hooks) {
  File_Names& f = p.state.files;
  const bool command = mode.rfind("CMD", 0) == 0;
  std::string path;
  if (command) {
    path = command_export_name(f.current_file_name, ".EPS", "curvidex_eps.EPS");
  } else {
    path = interactive_export_name(p, hooks, "Select a file name to save as PostScript file:", "PostScript file",
                                   "*.PS;*.EPS", ".EPS", f.ps_file_name);
    if (path.empty()) return {};
  }
  // Recorded before writing, so it names the attempted file even when the write fails.
  p.plot.ps_output_name = path;
  // The page text is complete before write_replacing starts. An empty answer means success;
  // otherwise it is the reason for the failure.
  const std::string reason = write_replacing(path, postscript_text(p, s, p.state.drawing.landscape_output, clock_text()));
  if (!reason.empty()) {
    // Kept in the state as well, so the reason is available when no box hook is set.
    p.state.command.write_failure = reason;
    // A command file's name is the whole path it was given.
    if (hooks.box)
      hooks.box("Curvidex message:", command ? "! Error opening the " + right_trimmed(path) + " file !"
                                             : export_open_error(path));
    return {};
  }
  if (!command) {
    // Hooks are optional, so each is tested before it is called.
    if (hooks.box) hooks.box("Curvidex message:", "PostScript " + export_shown_name(path) + " file has been created");
    if (p.state.dirs.log_enabled && hooks.log) {
      hooks.log("");
      hooks.log(" > Save current plot as a PostScript file: " + export_shown_name(path));
    }
    if (hooks.launch) hooks.launch("PS");
  }
  return path;
}

}  // namespace curvidex_classic
