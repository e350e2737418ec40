/*
 * Turns the reflections held in the pattern store into fixed-width text lines, writes them to list
 * files and text windows, and steps a marker from one reflection to the next on the plot. The
 * store is read by pattern number and by reflection number, both counted from 1, and the kind of
 * data decides which pattern holds the reflections. The two list functions filter by the visible x
 * range and the excluded regions, format a line per reflection, then write the file before opening
 * the window. Browsing finds a neighbour of the last marked reflection, sends its line to an info
 * window, and keeps the new position in the extra pattern slot, where the next call reads it back.
 */
#include "curvidex_reflection_lists.h"
#include "curvidex_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "curvidex_macros.h"
#include "curvidex_plot_text.h"
#include "curvidex_export.h"
#include "curvidex_frame.h"
#include "curvidex_point_modes.h"
#include "curvidex_reflections.h"
#include "korv_gui.h"
#include "korv_io_format.h"

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

// An empty folder gives the bare name, so the file lands in the current directory rather than at
// the root, as "/" + name would.
std::string path_in(const std::string& folder, const char* name) {
  return folder.empty() ? std::string(name) : folder + "/" + name;
}

// Both ends of the axis range count as visible. Callers sort the excluded regions once before
// their loop, so this test can be made per reflection without sorting again.
bool visible_reflection(curvidex_params& p, int j, int k) {
  const float x = p.store.X(j, k);
  if (p.state.drawing.nb_excluded_regions > 0 && point_excluded(p, x)) return false;
  return p.plot.axis_x0 <= x && x <= p.plot.axis_x1;
}

// Text t cut or blank-filled to w characters.
std::string field(const std::string& t, size_t w) { return t.size() >= w ? t.substr(0, w) : t + std::string(w - t.size(), ' '); }

}  // namespace

// Formats reflection j as one line of the list. Single-crystal data is read from patterns 1 and 2,
// everything else from pattern 4, so the caller has to take j from the matching pattern.
std::string bragg_list_record(const curvidex_params& p, int j) {
  const Reflection_Record_Type& h = p.store.H_ref(j);
  const Data_Kind_State& kind = p.state.kind;
  const Pattern_Store_Type& st = p.store;
  // The propagation vector of the reflection's phase, blanks without one.
  std::string vector(32, ' ');
  // Phase and indicator are 1-based indices into vecteur_k. An indicator of 0, or an index outside
  // the table, leaves the 32 blanks, so the columns after the vector stay aligned.
  if (h.indicator != 0 && h.phase >= 1 && h.phase <= st.vecteur_k.rows() && h.indicator >= 1 &&
      h.indicator <= st.vecteur_k.cols())
    vector = field(st.vecteur_k(h.phase, h.indicator), 32);
  const std::string label = field(h.index_text, 24);
  const std::string tail = " " + curvidex_classic::fmt("(i2)", h.phase) + "    " + vector;
  if (kind.sx_prf_file) {
    // F2calc against F2obs: two values; against sin(theta)/lambda and the
    // flipping ratios: three, the latter without the number.
    const bool two = kind.sx_f2_plot || !(kind.sx_intensity_plot || kind.sx_flipping_plot);
    // Pattern 2 may not exist, so its value falls back to 0 instead of reading past the last
    // column.
    const float y2 = st.Y.cols() >= 2 ? st.Y(j, 2) : 0.0f;
    const std::string values = two ? curvidex_classic::fmt("(2(1x,f12.4))", st.X(j, 1), st.Y(j, 1))
                                   : curvidex_classic::fmt("(3(1x,f12.4))", st.X(j, 1), st.Y(j, 1), y2);
    const bool numbered = two || kind.sx_intensity_plot;
    // Trailing blanks come from the padded label and vector; they matter only while something
    // follows them, so they are cut at the very end.
    return right_trimmed((numbered ? curvidex_classic::fmt("(1x,i6)", j) : std::string(" ")) + values + "   " + label + tail);
  }
  std::string line = curvidex_classic::fmt("(1x,i6,1x,f12.4)", j, st.X(j, 4)) + "   " + label;
  if (kind.cif_profile_file)
    line += tail + curvidex_classic::fmt("(3f10.5)", h.extra[3], h.extra[4], h.extra[5]);
  else if (!p.arith.gr_profile)
    line += tail;
  return right_trimmed(line);
}

// Returns an empty string on success and the reason from write_replacing when the file could not
// be written. The text window opens in both cases, so the list can still be read after a failed
// write.
std::string liste_hkl(curvidex_params& p, const std::function<void(const std::string&)>& log,
                      const std::string& folder) {
  const int k = p.state.kind.sx_prf_file ? 1 : 4;
  // Without the needed pattern nothing is written or shown, and the empty result reads as success
  // to the caller.
  if (k > p.store.nombre_de_points.size()) return {};
  if (p.state.drawing.nb_excluded_regions > 0) sort_excluded_regions(p);
  std::vector<std::string> lines;
  // The loop indexes three tables with the same j, so it stops at the shortest of them.
  const int n = std::min({p.store.nombre_de_points(k), p.store.X.rows(), p.store.H_ref.size()});
  // The printed number is the position in the store, not a running count: if reflection 2 is
  // hidden, the list goes 1, 3, 4.
  for (int j = 1; j <= n; ++j) {
    if (!visible_reflection(p, j, k)) continue;
    const std::string line = bragg_list_record(p, j);
    lines.push_back(line);
    if (log) log(line);
  }
  std::string text;
  for (const std::string& l : lines) text += l + '\n';
  const std::string path = path_in(folder, "bragg.hkl");
  const std::string reason = write_replacing(path, text);
  if (reason.empty()) {
    // Removed at the quit: only a list this run wrote, a user's own file of
    // that name stays.
    std::error_code ec;
    // The path is made absolute and normalised so that the same file written again compares equal
    // to the entry already there and is not added twice.
    const std::string whole = std::filesystem::absolute(path, ec).lexically_normal().string();
    std::vector<std::string>& scratch = p.window.scratch_files;
    if (!ec && std::find(scratch.begin(), scratch.end(), whole) == scratch.end()) scratch.push_back(whole);
  }
  // The byte \xC5 is the angstrom sign in Latin-1. A hex escape swallows every hex digit after it,
  // so the character that follows must not be 0-9 or a letter from A to F.
  static constexpr const char* titles[] = {
      " number  Bragg position     ( h k l)             phase    kx  ky  kz",
      " number  Q (\xC5-1)            ( h k l)             phase    kx  ky  kz",
      " number  d (\xC5)              ( h k l)             phase    kx  ky  kz",
      " number  sinTheta/lambda    ( h k l)             phase    kx  ky  kz",
      " number  1/d (\xC5-1)          ( h k l)             phase    kx  ky  kz"};
  const Data_Kind_State& kind = p.state.kind;
  // x_space is held to 1..5 before it becomes an index: 3 gives titles[2], the d heading, while 0
  // gives the first one and 9 the last. The single-crystal headings below then replace it.
  std::string title = titles[std::clamp(p.state.x.x_space, 1, 5) - 1];
  if (kind.sx_prf_file && kind.sx_f2_plot)
    title = " number   F2obs        F2calc    ( h k l)       phase    kx  ky  kz";
  else if (kind.sx_prf_file && kind.sx_intensity_plot)
    title = " number   sinTheta/lambda       F2obs        F2calc    ( h k l)       phase    kx  ky  kz";
  else if (kind.sx_prf_file && kind.sx_flipping_plot)
    title = " number   R+/-_obs     R+/-_calc ( h k l)       phase    kx  ky  kz";
  show_text_window(p.plot.bragg_list_window, title, 0.4f, 0.05f, 0.57f, 0.35f, lines);
  return reason;
}

// Formats one line of the positions list. Without a usable wavelength only the angle and the last
// value are printed, which matches the short heading chosen with the same 1.0e-6 limit in
// display_liste_reflexions.
std::string position_record(int j, float two_theta, float lambda, float last) {
  // A number or value too wide for its field is written as asterisks.
  if (lambda < 1.0e-6f) return curvidex_classic::fmt("(1x,i3,2(1x,f16.5))", j, two_theta, last);
  // Bragg's law: d = lambda / (2 sin theta); s = sin theta / lambda, Q = 4 pi s.
  const double theta = static_cast<double>(two_theta) * M_PI / 360.0;
  const double d = lambda / (2.0 * std::sin(theta)), s = std::sin(theta) / lambda, q = 4.0 * M_PI * s;
  return curvidex_classic::fmt("(1x,i3,6(1x,f16.5))", j, two_theta, d, q, s, 1.0 / d, last);
}

void display_liste_reflexions(curvidex_params& p,
                              const std::function<void(const std::string& title, const std::string& text)>& box,
                              const std::string& folder, const std::function<void(const std::string&)>& log) {
  const Data_Kind_State& kind = p.state.kind;
  Pattern_Store_Type& st = p.store;
  // Looks for the first pattern that is drawn; pattern 1 stands in when none is.
  int first = 1;
  for (int k = 1; k <= std::min(p.state.selection.nb_patterns, st.trace_pattern.size()); ++k)
    if (st.trace_pattern(k)) {
      first = k;
      break;
    }
  // With one file entry the current pattern supplies the wavelength, otherwise the first drawn
  // one. This value picks the heading below, before the loop replaces lambda by the wavelength of
  // each reflection of a refinement profile.
  float lambda = st.wavelength.size() >= 1 ? st.wavelength(p.plot.nb_file_entries == 1 ? current_pattern(p) : first) : 0.0f;
  std::vector<std::string> lines;
  if (lambda < 1.0e-6f)
    lines.push_back(" number  2Theta(deg.)        intensity");
  else if (kind.prf_file)
    lines.push_back(" number  2Theta(deg.)             d(\xC5)           Q(\xC5-1)   sin_Th/l (A-1)        1/d (A-1)        wave");
  else
    lines.push_back(" number  2Theta(deg.)             d(\xC5)           Q(\xC5-1)   sin_Th/l (A-1)        i/d (A-1)        intensity");
  lines.push_back(std::string(110, '-'));
  // The tests run from top to bottom and the first kind that matches gives the message; a null
  // pointer means the list is available.
  const char* refusal = kind.sx_prf_file      ? "! Option not available with single crystal data !"
                        : kind.rietan_pat_file ? "! Option not available with Rietan2000 data !"
                        : kind.jana_prf_file   ? "! Option not available with Jana2000/Jana2006 data !"
                        : kind.cif_profile_file ? "! Option not available with powder CIF data !"
                        : kind.gra_file         ? "! Option not available with Debvin data !"
                        : kind.xnd_file         ? "! Option not available with XND data !"
                                                : nullptr;
  // Selects the pattern that holds the positions: 4 for a refinement profile, 5 for a profile fit,
  // the last pattern for an active peak list. With 0 the loop is skipped and only the heading
  // lines remain.
  const int k = kind.prf_file ? 4 : kind.fit_profile_file ? 5 : p.state.modes.peak_list_active ? p.state.selection.nb_patterns : 0;
  if (!refusal && k >= 1 && k <= st.nombre_de_points.size()) {
    if (p.state.drawing.nb_excluded_regions > 0) sort_excluded_regions(p);
    const int n = std::min(st.nombre_de_points(k), st.X.rows());
    for (int j = 1; j <= n; ++j) {
      if (!visible_reflection(p, j, k)) continue;
      const size_t i = static_cast<size_t>(j - 1);
      // plv_intensity is a plain vector counted from 0, hence j - 1, while the store counts from
      // 1. Fitted reflections beyond its end fall back to the plotted height.
      const float intensity = kind.fit_profile_file && i < p.plot.plv_intensity.size() ? p.plot.plv_intensity[i] : st.Y(j, k);
      // A refinement profile's reflection at its own wavelength (K-alpha 2).
      if (kind.prf_file && j <= st.H_ref.size()) lambda = st.H_ref(j).extra[0];
      // The last column is the wavelength for a refinement profile and the intensity for the
      // others, in step with the "wave" and "intensity" headings above.
      lines.push_back(right_trimmed(position_record(j, st.X(j, k), lambda, kind.prf_file ? lambda : intensity)));
      if (log) log(lines.back());
    }
  }
  std::string text;
  for (const std::string& l : lines) text += l + '\n';
  const std::string reason = write_replacing(path_in(folder, "reflections_positions.lst"), text);
  if (refusal) {
    if (box) box("Curvidex message:", refusal);
    return;
  }
  show_text_window(p.plot.positions_list_window, "Reflections positions list:", 0.3f, 0.05f, 0.65f, 0.45f, lines);
  if (box)
    box("Curvidex message:", reason.empty() ? "! Position list is stored in the \"reflections_positions.lst\" file"
                                            : "! " + reason + " !");
}

// Builds the heading for the info window from the kind of data, the first matching kind winning.
// An empty result means no heading applies, and affichage_info_reflexions then keeps the previous
// one.
std::string reflection_info_title(const curvidex_params& p) {
  const Data_Kind_State& kind = p.state.kind;
  const int space = std::clamp(p.state.x.x_space, 1, 5) - 1;
  static constexpr const char* axes[] = {" number  Bragg position     (h k l)       phase",
                                         " number  Q (\xC5-1)            (h k l)       phase",
                                         " number  d (\xC5)              (h k l)       phase",
                                         " number  sinTheta/lambda    (h k l)       phase",
                                         " number  1/d (\xC5-1)          (h k l)       phase"};
  if (kind.prf_file) {
    std::string t = std::string(axes[space]) + "    kx  ky  kz" + (space == 0 ? "     wave_id" : "");
    if (kind.sx_prf_file && kind.sx_f2_plot)
      t = " number   F2obs        F2calc    (h k l)       phase    kx  ky  kz";
    else if (kind.sx_prf_file && kind.sx_intensity_plot)
      t = " number   sinTheta/lambda       F2obs        F2calc    (h k l)       phase    kx  ky  kz";
    else if (kind.sx_prf_file && kind.sx_flipping_plot)
      t = " number   R+/-_obs     R+/-_calc ( h k l)       phase    kx  ky  kz";
    // Tested last so that it overrides the axis and single-crystal headings set before it.
    if (p.arith.gr_profile) t = " number  distance r(A)";
    return t;
  }
  if (kind.rietan_pat_file || kind.jana_prf_file || kind.cif_profile_file) {
    std::string t = axes[space];
    if (kind.jana_prf_file) t += "     wave_id";
    if (kind.cif_profile_file && p.store.nombre_de_points.size() >= 4 && p.store.nombre_de_points(4) > 0)
      t += "     F2_obs     F2_calc     F_phase";
    return t;
  }
  if (kind.xnd_file && kind.xnd_data_read) return std::string(axes[space]) + "      wave_id";
  if (kind.whp_plot) return " number  1/d (\xC5-1)          beta_star x1000      (h k l)";
  if (kind.ass_plot) return " number  beta*/d*2 (\xC5-1)    (beta*/d*)**2        (h k l)";
  if (p.readers.reflection_texts_present) return " number    X_position     comment";
  return {};
}

// Appends a line to the info window, opening it first if it was never made or has been closed. The
// heading is worked out only on opening, so a window that stays open keeps its heading when the
// kind of plot changes.
void affichage_info_reflexions(curvidex_params& p, const std::string& line) {
  // A reference to the stored window number, so a number assigned through it lasts until the next
  // call.
  int& w = p.plot.reflection_info_window;
  if (w < 0 || !gui::find_window(w)) {
    // A plot of no kind of its own keeps the heading made last.
    const std::string title = reflection_info_title(p);
    if (!title.empty()) p.plot.reflection_info_heading = title;
    show_text_window(w, p.plot.reflection_info_heading, 0.4f, 0.0f, 0.57f, 0.15f, {});
  }
  // Lines are put together in the program's own encoding and converted only here, just before
  // display.
  gui::line_window_write(w, utf8_text(line));
  gui::window_to_front(w);
}

// Works like affichage_info_reflexions but with its own window and a fixed heading, so the columns
// of a profile fit never mix with the (h k l) lines.
void affichage_info_reflexions_plv(curvidex_params& p, const std::string& line) {
  int& w = p.plot.fit_info_window;
  if (w < 0 || !gui::find_window(w))
    show_text_window(w,
               " number  Bragg position     Integr_int.     FWHM(\xB0)        Eta         HG(\xB0)"
               "        HL(\xB0)     betaG(\xB0)     betaL(\xB0)      beta(\xB0)",
               0.4f, 0.0f, 0.57f, 0.15f, {});
  gui::line_window_write(w, utf8_text(line));
  gui::window_to_front(w);
}

namespace {

// Moves the marker to the neighbouring reflection in four steps: choose the pattern, find the
// nearest usable reflection beyond the current one, send its line, then fill the extra slot and
// draw it.
void browse(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c, bool previous) {
  const Data_Kind_State& kind = p.state.kind;
  Pattern_Store_Type& st = p.store;
  const bool profile = kind.prf_file || kind.rietan_pat_file || kind.jana_prf_file || kind.cif_profile_file;
  int k = 0;
  if (profile && st.nombre_de_points.size() >= 4 && st.trace_pattern(4) && !kind.sx_prf_file)
    k = 4;
  else if (kind.fit_profile_file && st.nombre_de_points.size() >= 5 && st.trace_pattern(5))
    k = 5;
  else if ((kind.prf_file && kind.sx_prf_file) || kind.microstructure_plot)
    k = 1;
  if (k == 0 || !extra_slot_free(p)) return;
  // The marker lives in a pattern slot of its own, one past the loaded patterns: with 3 patterns,
  // Q is 4.
  const int N = p.state.selection.nb_patterns, Q = N + 1;
  const int n = std::min(st.nombre_de_points(k), st.X.rows());
  if (n < 1) return;
  if (p.state.drawing.nb_excluded_regions > 0) sort_excluded_regions(p);
  const bool reversed = p.state.x.x_space == 3;  // d runs backwards
  // The slot counts as an earlier pick only if it is in use and holds a point; its last point is
  // then the current position.
  const bool picked = p.plot.nb_added_patterns > 0 && st.nombre_de_points(Q) >= 1;
  // Before any pick the browsing starts beyond the last (first) reflection.
  const float x_cur = picked ? st.X(st.nombre_de_points(Q), Q)
                             : ((previous != reversed) ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max());
  // In double: beyond 32 (2 theta, a time of flight) 1e-6 is below the
  // spacing of floats, and the current reflection would be taken again.
  const double cur = x_cur;
  // Directions follow the order of the table, so with d on the axis "before" means a larger value.
  // The margin keeps the current position itself out: with cur = 30, an x of 30 is neither before
  // nor after.
  auto before = [&](float x) { return reversed ? x >= cur + 1.0e-6 : x <= cur - 1.0e-6; };
  auto after = [&](float x) { return reversed ? x <= cur - 1.0e-6 : x >= cur + 1.0e-6; };
  // Unlike the lists, browsing does stop in excluded regions when the plot is set to show them.
  const bool skip_excluded = p.state.drawing.nb_excluded_regions > 0 && !p.state.drawing.plot_in_excluded_regions;
  auto usable = [&](int j) {
    const float x = st.X(j, k);
    if (skip_excluded && point_excluded(p, x)) return false;
    return p.plot.axis_x0 <= x && x <= p.plot.axis_x1;
  };
  // Formats reflection j and sends it to the window that suits its pattern: fit results go to the
  // fit window, everything else to the general one.
  auto send = [&](int j) {
    const Reflection_Record_Type& h = st.H_ref(std::min(j, st.H_ref.size()));
    const std::string label = right_trimmed(h.index_text);
    std::string vector;
    if (h.indicator != 0 && h.phase >= 1 && h.phase <= st.vecteur_k.rows() && h.indicator >= 1 &&
        h.indicator <= st.vecteur_k.cols())
      vector = right_trimmed(st.vecteur_k(h.phase, h.indicator));
    const std::string tail = " " + curvidex_classic::fmt("(i2)", h.phase) + "    " + vector;
    if (k == 1 && kind.microstructure_plot) {
      affichage_info_reflexions(p, curvidex_classic::fmt("(1x,i6,2(1x,f12.4))", j, st.X(j, 1), st.Y(j, 1)) + "     " + label);
    } else if (k == 1) {
      // A single-crystal profile: its plotted values (against sin(theta)/
      // lambda also the calculated ones of pattern 2).
      const std::string values =
          kind.sx_intensity_plot && st.Y.cols() >= 2
              ? curvidex_classic::fmt("(1x,i6,3(1x,f12.4))", j, st.X(j, 1), st.Y(j, 1), st.Y(j, 2))
              : curvidex_classic::fmt("(1x,i6,2(1x,f12.4))", j, st.X(j, 1), st.Y(j, 1));
      affichage_info_reflexions(p, right_trimmed(values + "   " + label + tail));
    } else if (k == 5) {
      // The fit vectors count from 0, and each is checked by itself, so a value that is absent
      // from one prints as 0 without affecting the others.
      const size_t i = static_cast<size_t>(j - 1);
      char b[96];
      std::snprintf(b, sizeof b, " %6d %10.4f   %10.2f%8.4f%8.4f", j, static_cast<double>(st.X(j, 5)),
                    static_cast<double>(i < p.plot.plv_intensity.size() ? p.plot.plv_intensity[i] : 0.0f),
                    static_cast<double>(i < p.plot.plv_fwhm.size() ? p.plot.plv_fwhm[i] : 0.0f),
                    static_cast<double>(i < p.plot.plv_eta.size() ? p.plot.plv_eta[i] : 0.0f));
      affichage_info_reflexions_plv(p, b);
    } else if (k == 4) {
      std::string line = curvidex_classic::fmt("(1x,i6,1x,f12.4)", j, st.X(j, 4)) + "   " + label + tail;
      if (kind.cif_profile_file) line += curvidex_classic::fmt("(3f10.5)", h.extra[3], h.extra[4], h.extra[5]);
      affichage_info_reflexions(p, right_trimmed(line));
    }
  };
  // Reflection numbers start at 1, so 0 serves as "none found yet" and also ends the search loops
  // at the first hit.
  int j = 0;
  if (previous) {
    for (int i = n; i >= 1 && j == 0; --i)
      if (usable(i) && before(st.X(i, k))) j = i;
  } else {
    for (int i = 1; i <= n && j == 0; ++i)
      if (usable(i) && after(st.X(i, k))) j = i;
  }
  if (j == 0) {
    // Nothing lies beyond the current position: no line is sent, and the marker goes to the end of
    // the table on that side.
    j = previous ? 1 : n;
  } else {
    send(j);
    if (profile) {
      // The others at the winner's position, the marker on the last of them.
      const int step = previous ? -1 : 1;
      // Overlapping reflections share one position and would be skipped by the next search, so
      // they are listed now. Going forward through 30.0, 30.0, 30.5, this sends the first two and
      // leaves the marker on the second; the next call finds 30.5.
      while (j + step >= 1 && j + step <= n) {
        const float a = st.X(j, k), b = st.X(j + step, k);
        const bool further = previous != reversed ? b < a : b > a;
        if (further) break;
        j += step;
        send(j);
      }
    }
  }
  p.plot.nb_added_patterns = 1;
  // Besides placing the marker, this stores the current position that the next call reads back, so
  // the slot must hold exactly this one point.
  st.X(1, Q) = st.X(j, k), st.Y(1, Q) = st.Y(j, k);
  if (st.wavelength.size() >= Q) st.wavelength(Q) = st.wavelength(1);
  // The marker of the reflection set; the single-crystal plots other than
  // against sin(theta)/lambda mark it with a filled circle.
  const bool mic = k == 1 && kind.microstructure_plot && st.MIC_pattern_features.size() >= 1;
  // Takes the look from the feature table of the plot kind, with the index held to the table's
  // size so that a short table gives its last entry.
  const Pattern_Features_Type set = k == 5 ? st.PLV_pattern_features(std::min(k, st.PLV_pattern_features.size()))
                                    : mic  ? st.MIC_pattern_features(1)
                                           : st.PRF_pattern_features(std::min(k, st.PRF_pattern_features.size()));
  Pattern_Features_Type& f = st.pattern_features(Q);
  f.marker = set.marker, f.size = set.size;
  if (k == 1 && kind.sx_prf_file && !kind.sx_intensity_plot) {
    f.marker = 5;
    // These plots draw the slot from the profile's table.
    if (Q <= st.PRF_pattern_features.size()) st.PRF_pattern_features(Q).marker = 5, st.PRF_pattern_features(Q).size = set.size;
  }
  if (set.colour != 255) f.colour = 255;
  f.style = 0;
  if (f.pen_width < 1) f.pen_width = 1;
  st.nombre_de_points(Q) = 1;
  st.trace_pattern(Q) = 1;
  st.data_file_features(Q).short_name = "selected_(hkl)";
  set_drawing_loop(p);
  // The flag is raised just for this one drawing call and has to be lowered again afterwards,
  // otherwise later drawing would still see it set.
  p.plot.reflections_only = true;
  // A bitmap of 0 means drawing goes to the window, whose record is extended with the marker. The
  // append and the end below form a pair under the same condition and must stay around the drawing
  // call.
  if (c.bitmap == 0) gui::drawing_record_append(c.window);
  trace_des_points(p, s, c);
  if (c.bitmap == 0) gui::drawing_record_end(c.window);
  p.plot.reflections_only = false;
}

}  // namespace

// Steps towards the start of the table: to lower values on most axes, to larger ones when d is
// plotted.
void affichage_reflexion_precedente(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c) {
  browse(p, s, c, true);
}
void affichage_reflexion_suivante(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c) {
  browse(p, s, c, false);
}

}  // namespace curvidex_classic
