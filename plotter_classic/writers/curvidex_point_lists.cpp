/*
 * Appends point lists to text files: the peaks of a search, background points and points picked on
 * the plot. The three save functions share one course: ask for a name, remember it and its folder,
 * write the rows, echo them to the log and report a failed close in a message box. The points come
 * mostly from the curve stored right after the patterns and the calculated one, so its index is
 * taken before the pattern count is lowered. The functions differ in whether a cancel or a failure
 * ends the pending selection. An empty returned name means that nothing was saved.
 */
#include "curvidex_point_lists.h"
#include "curvidex_format.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "curvidex_macros.h"
#include "curvidex_writer_lines.h"
#include "korv_io_format.h"

namespace curvidex_classic {


namespace {

// A wavelength or conversion constant below this counts as not given, and divisions by it are
// avoided.
constexpr float eps = 1.0e-6f;
constexpr float pi = std::numbers::pi_v<float>;

// 2 theta of a d-spacing: 2 asin(lambda / 2d) in degrees, 180 when the sine
// reaches 1 (Bragg's law).
float two_theta_of(float lambda, float d) {
  const float sine = lambda / (2.0f * d);
  // Squaring catches a sine beyond 1 of either sign and the infinite one of d = 0, where asin
  // would give NaN. With lambda = d = 1.5 the sine is 0.5 and the result 60 degrees.
  return sine * sine >= 1.0f ? 180.0f : 2.0f * std::asin(sine) * 180.0f / pi;
}

// The lists are added to their file: no question when it exists.
std::string chosen_name(const Writer_Services& svc, const std::string& label, const std::string& pattern,
                        const std::string& folder, const std::string& initial) {
  // Without an append dialog the ordinary save dialog serves; with neither the name is empty,
  // which the callers treat as a cancel.
  const Save_Dialog& dialog = svc.append_dialog ? svc.append_dialog : svc.save_dialog;
  return dialog ? trim_right(dialog("", label, pattern, folder, initial)) : std::string();
}

void log_line(const Writer_Services& svc, const std::string& line) {
  // Needs both the logging switch and a log function.
  if (svc.logging && svc.log) svc.log(line);
}

// The points pattern leaves the store.
void drop_points_pattern(curvidex_params& p) {
  // Only the count goes down; the check keeps it from falling below zero.
  if (p.state.selection.nb_patterns > 0) --p.state.selection.nb_patterns;
}

}  // namespace

// Builds the title and the numbers of one row. x_space tells what x is: 1 the measured axis, 2 Q,
// 3 d, 4 sin(theta)/lambda, 5 1/d. kind tells the measured axis: 1 is 2 theta, 2 time of flight, 3
// energy, 0 none of them. P links d to the last two, as tof = P * d and energy = P / d.
Pic_Row pic_row(int x_space, int kind, float lambda, float P, float x, float y) {
  Pic_Row r;
  // The angstrom sign as a single Latin-1 byte, so these titles are not UTF-8.
  const std::string A = "\xC5";
  const std::string fourth = kind == 1 ? "2Theta(deg.)" : kind == 2 ? "tof(micrsec)" : "Energy(Kev) ";
  float d = 0.0f, q = 0.0f, s = 0.0f;
  // Reads d by reference when called, so each case must set d first. Kind 0 takes the P / d branch
  // as well.
  auto fourth_value = [&] { return kind == 1 ? two_theta_of(lambda, d) : kind == 2 ? P * d : P / d; };
  switch (x_space) {
    case 1: {
      if (kind == 1 && lambda >= eps) {
        r.title = "#     2Theta(deg.)        d(" + A + ")       Q(" + A + "-1)      sinTh/l    intensity";
        // Dividing by 360 halves 2 theta and converts to radians in one step. For lambda 1.5 and x
        // = 60 the sine is 0.5, d 1.5, Q 4.18879 and sin(theta)/lambda 0.33333.
        const float sine = std::sin(x * pi / 360.0f);
        d = lambda / (2.0f * sine);
        r.values = {x, d, 2.0f * pi / d, sine / lambda, y};
      } else if (kind == 2 && P >= eps) {
        r.title = "#    tof(micrsec.)        d(" + A + ")       Q(" + A + "-1)      sinTh/l    intensity";
        // For P = 22600 and x = 56500, d is 2.5, Q 2.51327 and sin(theta)/lambda Q / 4 pi = 0.2,
        // the same as 1 / 2d.
        d = x / P;
        q = 2.0f * pi / d;
        r.values = {x, d, q, q / (4.0f * pi), y};
      } else if (kind == 3 && P >= eps) {
        r.title = "#    Energy (KeV)         d(" + A + ")       Q(" + A + "-1)      sinTh/l    intensity";
        d = P / x;
        q = 2.0f * pi * x / P;
        r.values = {x, d, q, q / (4.0f * pi), y};
      } else {
        // Without a usable wavelength or constant there is nothing to convert with, so only x and
        // the intensity are listed.
        r.title = kind == 1   ? "#     2Theta(deg.)   intensity"
                  : kind == 2 ? "#    tof(micrsec.)   intensity"
                  : kind == 3 ? "#    Energy (KeV)    intensity"
                              : "#                X   intensity";
        r.values = {x, y};
      }
      return r;
    }
    case 2:
      r.title = "#          Q(" + A + "-1)        d(" + A + ")      sinTh/l " + fourth + " intensity";
      if (kind != 1 && P < eps) {
        r.values = {x, y};
        return r;
      }
      // X = 0: d infinite, sin(theta)/lambda and 2theta 0.
      d = 2.0f * pi / x;
      s = x / (4.0f * pi);
      r.values = {x, d, s, kind == 3 ? P * x / (2.0f * pi) : fourth_value(), y};
      return r;
    case 3:
      r.title = "#            d(" + A + ")      Q(" + A + "-1)      sinTh/l " + fourth + " intensity";
      if (kind == 2 && P < eps) {
        r.values = {x, y};
        return r;
      }
      // X = 0: Q and sin(theta)/lambda infinite, 2theta 180.
      d = x;
      r.values = {x, 2.0f * pi / x, 1.0f / (2.0f * x), fourth_value(), y};
      return r;
    case 4:
    case 5: {
      r.title = x_space == 4 ? "#         sinTh/l      Q(" + A + "-1)         d(" + A + ") " + fourth + " intensity"
                             : "#        1/d(" + A + "-1)      Q(" + A + "-1)         d(" + A + ") " + fourth + " intensity";
      // Not guarded: X = 0 writes an infinite d.
      q = x_space == 4 ? 4.0f * pi * x : 2.0f * pi * x;
      // Both axes lead to the same d: sin(theta)/lambda 0.2 and 1/d 0.4 each give 2.5, with Q
      // 2.51327.
      d = x_space == 4 ? 1.0f / (2.0f * x) : 1.0f / x;
      if (kind == 2 && P < eps)
        r.values = {x, q, d, y};
      else
        r.values = {x, q, d, fourth_value(), y};
      return r;
    }
    default:
      r.title = "#                X   intensity";
      r.values = {x, y};
      return r;
  }
}

std::string save_peak_search_results(curvidex_params& p, const Export_Values& v, Export_State& st,
                                     const Writer_Services& svc) {
  Plot_View_State_Type& s = p.state;
  const bool prn = s.modes.prn_output;
  std::string name = chosen_name(svc, prn ? "Save results of peak search (*.PRN)" : "Save results of peak search (*.APS)",
                                 prn ? "*.PRN" : "*.APS", s.dirs.data_dir, st.aps_file_name);
  // A cancel comes before any change, so the remembered name and folder stay as they were.
  if (name.empty()) return {};
  test_extension(name, prn ? ".prn" : ".aps");
  st.aps_file_name = name;
  std::string short_name, dir;
  get_name_directory(name, short_name, dir);
  if (!dir.empty()) s.dirs.data_dir = dir;
  const int q = s.selection.nb_patterns + s.selection.calc_pattern;
  // The point count of the last curve is the number of peaks; an index outside the store gives 0
  // and leaves a list without rows.
  int peaks = q >= 1 && q <= p.store.nombre_de_points.size() ? p.store.nombre_de_points(q) : 0;
  // Never more lines than the search left peaks.
  peaks = std::min<int>(peaks, int(std::min({v.position_pic.size(), v.intensite_pic.size(), v.background_pic.size()})));
  Export_File out(name, true);
  // A .prn file holds bare number rows, and its heading is kept out of the log too, though the
  // rows themselves are still logged.
  if (!prn) {
    const int cur = s.selection.selected_pattern;
    const std::string data_name =
        cur >= 1 && cur <= p.store.data_file_features.size() ? trim_right(p.store.data_file_features(cur).short_name)
                                                              : std::string();
    out.put("! data file: " + data_name);
    out.put("! Results of the automatic peaks search:  position   intensity    background");
    out.put("!" + std::string(76, '-'));
    log_line(svc, std::string(10, ' ') + "! " + short_name);
    log_line(svc, std::string(10, ' ') + "! Results of the automatic peaks search:    position   intensity   background");
    log_line(svc, std::string(10, ' ') + "!" + std::string(77, '-'));
  }
  for (int k = 0; k < peaks; ++k) {
    const std::string line =
        fmt("(10x,3(2x,f15.5))", v.position_pic[std::size_t(k)], v.intensite_pic[std::size_t(k)],
            v.background_pic[std::size_t(k)]);
    out.put(line);
    log_line(svc, line);
  }
  // Success is judged at the close, so a name is returned only when the file was closed without
  // error.
  if (!out.close()) {
    if (svc.box) svc.box("Curvidex message:", write_failure(p, name, out.reason));
    return {};
  }
  return name;
}

// Refusing the question discards the pending points, while a cancelled dialog or a failed write
// keeps them, so the save can be tried again.
std::string save_background_points(curvidex_params& p, Export_State& st, const Writer_Services& svc) {
  Plot_View_State_Type& s = p.state;
  if (s.modes.nb_background_points == 0) return {};
  // With no way to ask, the answer counts as no.
  if (!svc.ask || !svc.ask("", "Save background points ?")) {
    drop_points_pattern(p);
    s.modes.background_mode = false;
    s.modes.nb_background_points = 0;
    return {};
  }
  std::string name =
      chosen_name(svc, "Save as background file (*.BGR)", "*.BGR; *.BF", s.dirs.data_dir, st.bgr_file_name);
  if (name.empty()) return {};
  test_extension(name, ".BGR");
  st.bgr_file_name = name;
  std::string short_name, dir;
  get_name_directory(name, short_name, dir);
  if (!dir.empty()) s.dirs.data_dir = dir;
  const int q = s.selection.nb_patterns + s.selection.calc_pattern;
  // After a peak search the last curve is its peak list: the background
  // points pending are then those of the search's list window.
  const bool peak_list = q >= 1 && q <= p.store.data_file_features.size() &&
                         trim_right(p.store.data_file_features(q).short_name) == "peaks.aps";
  // The count is limited to the shorter of the two coordinate lists for a peak search, and is 0
  // when the curve index is outside the store.
  const int n = peak_list ? std::min(s.modes.nb_background_points, static_cast<int>(std::min(
                                         p.plot.background_x.size(), p.plot.background_y.size())))
                : q >= 1 && q <= p.store.nombre_de_points.size() ? p.store.nombre_de_points(q)
                                                                 : 0;
  const int cur = s.selection.selected_pattern;
  // Stands in when no pattern is selected; it is a named local because f refers to it until the
  // end of the function.
  const Data_File_Features_Type none;
  const Data_File_Features_Type& f =
      cur >= 1 && cur <= p.store.data_file_features.size() ? p.store.data_file_features(cur) : none;
  Export_File out(name, true);
  out.put("! Data file : " + trim_right(f.full_path));
  out.put("! Format:    " + fmt("(i4)", f.format_code));
  out.put("! Number of background points: " + fmt("(i6)", n));
  out.put("! background:  positions   intensity: ");
  out.put("!" + std::string(38, '-'));
  // Kept because the rows are used twice: for the file now, and for the log only once the file has
  // closed well.
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) {
    // The pending lists count from 0, the store from 1.
    const size_t k = static_cast<size_t>(i - 1);
    lines.push_back(fmt("(2(2x,f15.5))", peak_list ? p.plot.background_x[k] : p.store.X(i, q),
                        peak_list ? p.plot.background_y[k] : p.store.Y(i, q)));
  }
  for (const std::string& l : lines) out.put(l);
  const bool written = out.close();
  if (svc.box)
    svc.box("Curvidex message:", written ? " The " + short_name + " has been created: it contains " + fmt("(i5)", n) +
                                               " background points"
                                         : write_failure(p, name, out.reason));
  if (!written) return {};
  log_line(svc, std::string(10, ' ') + "! background file: " + short_name + ": " + fmt("(i5)", n) + " background points");
  log_line(svc, std::string(10, ' ') + "! background:  positions   intensity: ");
  log_line(svc, std::string(10, ' ') + "!" + std::string(38, '-'));
  for (const std::string& l : lines) log_line(svc, l);
  s.modes.nb_background_points = 0;
  drop_points_pattern(p);
  s.modes.background_mode = false;
  if (svc.ask && svc.ask("", "Edit background points file ?") && svc.edit) svc.edit(name);
  return name;
}

// Once the question has been put, every way out ends the selection, including a refusal, a
// cancelled dialog and a failed write.
std::string save_selected_points(curvidex_params& p, const Export_Values& v, Export_State& st,
                                 const Writer_Services& svc) {
  Plot_View_State_Type& s = p.state;
  if (s.modes.nb_selected_points == 0) return {};
  auto end_mode = [&] {
    s.modes.nb_selected_points = 0;
    drop_points_pattern(p);
    s.modes.points_mode = false;
  };
  if (!svc.ask || !svc.ask("Curvidex message: ", "Save selected points ?")) {
    end_mode();
    return {};
  }
  const int q = s.selection.nb_patterns + s.selection.calc_pattern;
  // Takes the first pattern with a non-zero trace; if there is none, the reference of an earlier
  // save stays in force.
  for (int i = 1; i <= s.selection.nb_patterns && i <= p.store.trace_pattern.size(); ++i)
    if (p.store.trace_pattern(i) != 0) {
      st.pic_reference_pattern = i;
      break;
    }
  const int r = s.selection.nb_files_on_screen == 1 ? s.selection.selected_pattern : st.pic_reference_pattern;
  const bool has_r = r >= 1 && r <= p.store.wavelength.size();
  // With no valid reference both constants are 0, below eps, so a measured axis is listed as x and
  // intensity only.
  const float lambda = has_r ? p.store.wavelength(r) : 0.0f;
  const float P = has_r ? p.store.p1(r) : 0.0f;
  // A cancelled dialog ends the selection all the same.
  std::string name = chosen_name(svc, "Save selected points (.PIC)", "*.PIC", s.dirs.data_dir, st.pic_file_name);
  if (name.empty()) {
    end_mode();
    return {};
  }
  test_extension(name, ".PIC");
  st.pic_file_name = name;
  std::string short_name, dir;
  get_name_directory(name, short_name, dir);
  if (!dir.empty()) s.dirs.data_dir = dir;
  const int kind = s.x.two_theta_data ? 1 : s.x.tof_data ? 2 : s.x.energy_data ? 3 : 0;
  const int n = q >= 1 && q <= p.store.nombre_de_points.size() ? p.store.nombre_de_points(q) : 0;
  Export_File out(name, true);
  // The wavelengths are noted only when x is 2 theta itself and the reference pattern has a
  // wavelength.
  if (s.x.x_space == 1 && kind == 1 && lambda >= eps) {
    out.put("#");
    out.put("# Wave (A): " + fmt("(3(2x,f10.5))", v.lambda1, v.lambda2, v.lambda_ratio));
    out.put("#");
  }
  // Only the title of this row is used. With no points x is taken as 1, which avoids a division by
  // zero.
  const Pic_Row head = pic_row(s.x.x_space, kind, lambda, P, n >= 1 ? p.store.X(1, q) : 1.0f, 0.0f);
  out.put(padded(head.title, 128));
  out.put("#" + std::string(80, '-'));
  log_line(svc, "! PIC file: " + short_name);
  log_line(svc, head.title);
  log_line(svc, std::string(80, '-'));
  for (int i = 1; i <= n; ++i) {
    const Pic_Row row = pic_row(s.x.x_space, kind, lambda, P, p.store.X(i, q), p.store.Y(i, q));
    std::string line = " " + fmt("(i3)", i);
    // The number of columns follows the row, two to five, so it agrees with the axis and the
    // constants at hand.
    for (float value : row.values) line += fmt("(1x,f15.5)", value);
    out.put(line);
    log_line(svc, line);
  }
  const bool written = out.close();
  if (!written && svc.box) svc.box("Curvidex message:", write_failure(p, name, out.reason));
  // Comes after the rows are written, since they are read from the curve that this gives up.
  end_mode();
  return written ? name : std::string();
}

}  // namespace curvidex_classic
