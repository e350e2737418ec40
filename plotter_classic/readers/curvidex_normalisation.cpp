// The scans of a multi-scan load (UXD code 56, XRDML code 58), counted for
// different times per step, brought to one counting time: the mean time
// t̄ = Σ tᵢnᵢ / Σ nᵢ.  A scan of counts cᵢ over tᵢ becomes cᵢ·t̄/tᵢ with
// σ = √cᵢ·t̄/tᵢ (Poisson); points on one angle are averaged, their counts
// and their σ alike.  The result is an X, Y, σ file beside the data file, read back
// in place of the scans.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

#include "curvidex_readers.h"
#include "curvidex_format.h"
#include "curvidex_readers_internal.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_file_names.h"

namespace curvidex_classic {

using namespace readers_internal;

namespace {

constexpr int output_unit = 75;

}  // namespace

std::string normalised_file_name(const curvidex_params& p) {
  std::string name, folder;
  get_name_directory(p.store.data_file_features(1).full_path, name, folder);
  return folder + std::string(korv::without_extension(name)) + "_INSTRM10.dat";
}

bool constant_time_normalization(curvidex_params& p, Plot_Settings_Type& s, const Reader_Callbacks& cb,
                                 const std::string& mode) {
  const Pattern_Store_Type& st = p.store;
  const int scans = p.state.selection.nb_patterns;
  const int code = scans >= 1 ? st.data_file_features(1).format_code : 0;
  const bool cmd = starts_with(mode, "CMD");
  if (code != 56 && code != 58) {
    report(p, cb, "Curvidex message: constant time normalization",
           "This routine is adapted for multiscans data files !", "");
    return false;
  }
  // Totals; every scan needs its counting time.
  long long points = 0;
  double total_time = 0.0;
  for (int i = 1; i <= scans; ++i) {
    const float t = st.Moniteur(i);
    if (!(t > 0.0f)) {
      report(p, cb, "Curvidex message: constant time normalization",
             "! Scan " + std::to_string(i) + " has no counting time: no normalization !", "");
      return false;
    }
    points += st.nombre_de_points(i);
    total_time += static_cast<double>(t) * st.nombre_de_points(i);
  }
  if (points < 1) {
    report(p, cb, "Curvidex message: constant time normalization", "! The scans hold no points !", "");
    return false;
  }
  const double mean_time = total_time / static_cast<double>(points);

  const std::string path = normalised_file_name(p);
  std::string stem, folder;
  get_name_directory(path, stem, folder);
  stem = stem.substr(0, stem.size() - std::string("_INSTRM10.dat").size());
  if (korv::io::open_unit(output_unit, path, {korv::io::FileStatus::Replace, korv::io::FileAction::Write}) !=
      korv::io::io_ok) {
    p.state.command.write_failure = "cannot write " + path;
    if (!cmd) report(p, cb, "Curvidex message: ", "! ERROR OPENING THE " + path + " FILE !", "");
    return false;
  }
  const bool uxd = code == 56;
  auto out = [](const std::string& line) { korv::io::write_line(output_unit, line); };
  out("! file created from: " + stem + (uxd ? ".uxd" : ".xrdml"));
  out("! ");
  out("! DATE:              " + std::string(trimmed(p.readers.measurement_date)));
  out("! SAMPLE:            " + std::string(trimmed(p.state.legends.main_title)));
  out("! DIFFRACTOMETER:    " + std::string(trimmed(st.Diffractometer(1))));
  out("! WAVE (A):          " + fmt("(3(2x,f10.5))", p.readers.lambda1, p.readers.lambda2, p.readers.lambda_ratio));
  out("! ");
  out("!   Scan number       2Theta_min       2Theta_max             Step        time(sec)    npts      total_time "
      "(min)");
  std::vector<std::string> window{"",
                                  "   Scan number       2Theta_min       2Theta_max             Step        "
                                  "time(sec)     npts      total_time (min)",
                                  ""};
  for (int i = 1; i <= scans; ++i) {
    char body[160];
    std::snprintf(body, sizeof body, "%3d     %17.5f%17.5f%17.5f%17.5f%8d          ", i,
                  static_cast<double>(st.Xmin(i)), static_cast<double>(st.Xmax(i)),
                  static_cast<double>(st.Step_size(i)), static_cast<double>(st.Moniteur(i)), st.nombre_de_points(i));
    const std::string tail = body + fmt("(f8.0)", static_cast<double>(st.Moniteur(i)) * st.nombre_de_points(i) / 60.0);
    out("!     #" + tail);
    window.push_back(std::string(trimmed("      #" + tail)));
  }
  const std::string time_text = fmt("(f15.5)", mean_time) + " sec.";
  const std::string hours_text = fmt("(f8.1)", total_time / 3600.0);
  char count[24];
  std::snprintf(count, sizeof count, "%8lld", points);
  out("!");
  out("! data are normalised to a constant acquisition time: " + time_text);
  out("! total number of points     : " + std::string(count));
  out("! total counting time (hours): " + hours_text);
  out("!");
  out("!" + std::string(120, '-'));
  window.push_back("");
  window.push_back(std::string(trimmed("  data are normalised to a constant acquisition time: " + time_text)));
  window.push_back("  total number of points     : " + std::string(count));
  window.push_back("  total counting time (hours): " + hours_text);

  // The scans' points at the mean time, in scan order, then sorted by X.
  const size_t n = static_cast<size_t>(points);
  std::vector<float> x(n), y(n), sig(n);
  size_t k = 0;
  for (int i = 1; i <= scans; ++i) {
    const double t = st.Moniteur(i);
    const double scale = mean_time / t;
    for (int j = 1; j <= st.nombre_de_points(i); ++j, ++k) {
      const double counts = p.readers.scans_in_cps ? st.Y(j, i) * t : st.Y(j, i);
      x[k] = st.X(j, i);
      y[k] = static_cast<float>(counts * scale);
      sig[k] = static_cast<float>(std::sqrt(std::fabs(counts)) * scale);
    }
  }
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return x[a] < x[b]; });

  // Points closer than 1.0e-6 in X are one angle: their mean.
  char line[80];
  auto write_point = [&](double px, double py, double ps) {
    std::snprintf(line, sizeof line, " %15.5f %15.5f %15.5f", px, py, ps);
    out(line);
  };
  if (scans == 1) {
    // A single scan is written as it is stored: no sort, no merge.
    for (size_t j = 0; j < n; ++j) write_point(x[j], y[j], sig[j]);
  }
  size_t a = 0;
  while (scans > 1 && a < n) {
    size_t b = a + 1;
    while (b < n && std::fabs(x[order[b]] - x[order[b - 1]]) < 1.0e-6f) ++b;
    double sy = 0.0, ss = 0.0;
    for (size_t g = a; g < b; ++g) {
      sy += y[order[g]];
      ss += sig[order[g]];
    }
    // The mean of the counts and the mean of their scaled deviations.
    const double m = static_cast<double>(b - a);
    write_point(x[order[a]], sy / m, ss / m);
    a = b;
  }
  if (korv::io::close_unit(output_unit) != korv::io::io_ok) {
    p.state.command.write_failure = "cannot write " + path;
    if (!cmd) report(p, cb, "Curvidex message: ", "! ERROR WRITING THE " + path + " FILE !", "");
    return false;
  }

  if (cb.text_window)
    cb.text_window(uxd ? " Constant time normalization of UXD data:  " : " Constant time normalization of XRDML data:  ",
                   window);
  if (cmd) return false;
  if (cb.out.box) cb.out.box("Curvidex message:", " >> The " + stem + "_INSTRM10.dat file has been created. ");
  // The file read back from where it was written.
  Reader_State& r = p.readers;
  r.data_file_format = 1;
  r.data_file_name = path;
  p.state.selection.nb_patterns = p.state.selection.nb_files_on_screen = 0;
  p.plot.nb_file_entries = 0;
  p.state.files.current_file_name = path;
  lecture_fichier(p, s, cb);
  return p.state.command.read_ok;
}

}  // namespace curvidex_classic
