/*
 * Turns a fit's observed and calculated points into curves of the pattern store and, when file
 * names are passed, into text files. The four public entries collect the peak positions from the
 * parameter vector and hand over to one shared routine, which fills slots from 1 upwards:
 * observed, individual peaks if wanted, calculated, difference, markers. The view's Y limits are
 * widened first, because the last two curves are placed relative to them. A curve without a slot
 * is left out, so slot numbers depend on the store's size and the peaks drawn.
 */
#include "curvidex_fit_plots.h"
#include "curvidex_format.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_replace.h"

namespace curvidex_classic {

namespace {


// Red sits in the lowest byte and blue in the third: rgb(0, 128, 0) gives 32768.
int rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

// One curve into slot k and its file (none when files is null).
void curve(curvidex_params& p, int k, const std::string& name, const std::vector<std::pair<float, float>>& xy,
           const std::string& path, const std::string& title, const std::vector<std::string>& comments,
           const Pattern_Features_Type& look, bool keep_colour = false, bool file = true) {
  std::string out;
  if (file) {
    out = "! TITLE: " + title + '\n';
    for (const std::string& c : comments) out += c + '\n';
  }
  int i = 0;
  for (const auto& [x, y] : xy) {
    if (file) out += fmt("(2x,f12.5,2x,f12.5)", x, y) + '\n';
    // The store holds at most extent(1) points per curve; points past that still go to the file,
    // and the count set below is the stored one.
    if (i < p.store.X.extent(1)) {
      ++i;
      p.store.X(i, k) = x;
      p.store.Y(i, k) = y;
    }
  }
  // A plot file that cannot be written is the run's failure; the curve is shown.
  std::string reason;
  if (file && !korv::io::write_file_replacing(path, out, reason)) p.state.command.write_failure = reason;
  p.store.nombre_de_points(k) = i;
  p.store.trace_pattern(k) = 1;
  p.store.data_file_features(k).short_name = name;
  // The curves after the observed one are files of the data folder.
  if (file && k > 1) p.store.data_file_features(k).full_path = path;
  Pattern_Features_Type& f = p.store.pattern_features(k);
  // Read before the assignment replaces it; the slot's pen width survives in any case, its colour
  // only with keep_colour.
  const int colour = f.colour;
  f = Pattern_Features_Type{look.colour, look.marker, look.size, look.style, f.pen_width};
  if (keep_colour) f.colour = colour;
}

// Observed, calculated, difference and markers; peaks: positions of the
// peaks strictly inside lo..hi; extra: the curves made between the
// observed and the calculated ones; files: null for no file (the
// calculated curve is then "Ycalc").
int final_plot(curvidex_params& p, const Fit_Points& pts, int npeaks, const std::vector<float>& positions, float lo,
               float hi, const Fit_Plot_Files* files_or_none, const std::function<void(int&)>& extra) {
  const bool file = files_or_none != nullptr;
  const Fit_Plot_Files files = file ? *files_or_none : Fit_Plot_Files{};
  const int capacity = p.store.nombre_de_points.size();
  // The plot's Y limits, widened to the observed points, place the
  // difference and the markers below the curves.
  View_State& v = p.state.view;
  std::vector<std::pair<float, float>> xy;
  for (int i = 1; i <= pts.n; ++i) {
    xy.emplace_back(pts.x(i), pts.y(i));
    // The widened limits stay in p after the return, so a later call starts from them and can only
    // widen further.
    v.view_y_min = std::min(v.view_y_min, pts.y(i));
    v.view_y_max = std::max(v.view_y_max, pts.y(i));
  }
  const float range = v.view_y_max - v.view_y_min;
  int n = 1;
  curve(p, 1, "Yobs", xy, files.current_dir + "cvx_fit.dom", files.title, {}, {rgb(255, 0, 0), 4, 1.5f, 0, 0}, false,
        file);
  if (extra) extra(n);
  if (capacity > 2 && n + 1 <= capacity) {
    ++n;
    xy.clear();
    for (int i = 1; i <= pts.n; ++i) xy.emplace_back(pts.x(i), pts.yc(i));
    curve(p, n, file ? "cvx_fit.cal" : "Ycalc", xy, files.data_dir + "cvx_fit.cal", files.title,
          {"! Calculated profile with " + fmt("(i2)", npeaks) + (npeaks == 1 ? " peak" : " peaks")},
          {rgb(0, 0, 0), 1, 0.0f, 1, 0}, false, file);
  }
  // Unlike the calculated curve, the difference and the markers leave the store's last slot free:
  // with 4 slots and no peak curves the difference takes slot 3 and the markers are dropped.
  if (n + 1 < capacity) {
    ++n;
    xy.clear();
    // A zero residual lies a fifth of the range below the lower limit: with limits 0 and 1000 that
    // is -200, while the markers made next sit at -100.
    for (int i = 1; i <= pts.n; ++i)
      xy.emplace_back(pts.x(i), pts.y(i) - pts.yc(i) + v.view_y_min - 0.2f * range);
    curve(p, n, "Yobs-Ycalc", xy, files.data_dir + "obs_calc.xy", files.title, {"! Yobs - Ycalc "},
          {rgb(0, 0, 255), 1, 0.0f, 1, 0}, false, file);
  }
  if (n + 1 < capacity) {
    ++n;
    xy.clear();
    for (const float x : positions)
      if (lo < x && x < hi) xy.emplace_back(x, v.view_y_min - 0.1f * range);
    curve(p, n, "peaks positions", xy, files.data_dir + "peaks.xy", files.title, {"! peaks position"},
          {rgb(0, 128, 0), 8, 2.5f, 0, 0}, false, file);
  }
  p.state.selection.nb_patterns = n;
  p.state.selection.nb_files_on_screen = n;
  return n;
}

}  // namespace

int cwl_fit_final_plot(curvidex_params& p, const CW_Fit_Context& f, const Fit_Points& pts, const Array2<float>* ysub,
                       const Fit_Plot_Files& files) {
  std::vector<float> positions;
  // Each peak has four parameters, the position first: with Nbac 2 the positions are values 12 and
  // 16.
  for (int j = 1; j <= f.npeaks; ++j) positions.push_back(f.LSQ_state.values(f.model.Nbac + 10 + 4 * (j - 1)));
  const float lo = f.model.Ang_init, hi = f.model.Ang_fin;
  const int capacity = p.store.nombre_de_points.size();
  return final_plot(p, pts, f.npeaks, positions, lo, hi, &files, [&](int& n) {
    // The 4 counts the observed, calculated, difference and marker curves, so a store of 10 slots
    // takes at most 5 peaks. Returning here also skips the deletion, and peak files of an earlier
    // fit stay.
    if (f.npeaks <= 1 || f.npeaks + 4 >= capacity || !ysub) return;
    // The peak files of an earlier fit go first: peak_N.xy with N a number
    // (a file of another name that begins so is the user's, and stays).
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(files.data_dir.empty() ? "." : files.data_dir, ec)) {
      const std::string name = e.path().filename().string();
      // The name peak_.xy has 8 characters, so a longer one has at least one between prefix and
      // ending; for peak_12.xy the cut gives 12.
      if (name.size() <= 8 || name.rfind("peak_", 0) != 0 || name.substr(name.size() - 3) != ".xy") continue;
      const std::string number = name.substr(5, name.size() - 8);
      if (number.find_first_not_of("0123456789") != std::string::npos || !e.is_regular_file(ec)) continue;
      std::filesystem::remove(e.path(), ec);
    }
    for (int j = 1; j <= f.npeaks && j <= ysub->extent(2); ++j) {
      const float x0 = positions[static_cast<size_t>(j - 1)];
      // A peak outside the range gets no curve but keeps its number, so the files may run
      // peak_1.xy, peak_3.xy.
      if (!(lo < x0 && x0 < hi) || n + 1 == capacity) continue;
      ++n;
      std::vector<std::pair<float, float>> xy;
      for (int i = 1; i <= std::min(pts.n, ysub->extent(1)); ++i) xy.emplace_back(pts.x(i), (*ysub)(i, j));
      const std::string name = "peak_" + std::to_string(j) + ".xy";
      curve(p, n, name, xy, files.data_dir + name, files.title, {"! Peak: " + fmt("(i2)", j)}, {0, 1, 0.0f, 1, 0},
            true);
    }
  });
}

int tof_fit_final_plot(curvidex_params& p, const TOF_Fit_Context& f, const Fit_Points& pts, const Fit_Plot_Files& files) {
  std::vector<float> positions;
  // Here a peak has six parameters and the first starts at Nbac + 7: with Nbac 2 the positions are
  // values 9 and 15.
  for (int j = 1; j <= f.npeaks; ++j) positions.push_back(f.LSQ_state.values(f.model.Nbac + 7 + 6 * (j - 1)));
  return final_plot(p, pts, f.npeaks, positions, f.model.TOF_init, f.model.TOF_fin, &files, {});
}

int plot_fit_(curvidex_params& p, const CW_Fit_Context& f, const Fit_Points& pts) {
  std::vector<float> positions;
  for (int j = 1; j <= f.npeaks; ++j) positions.push_back(f.LSQ_state.values(f.model.Nbac + 10 + 4 * (j - 1)));
  // With null files no write failure can be set, but the store and the view limits change as for a
  // finished fit.
  return final_plot(p, pts, f.npeaks, positions, f.model.Ang_init, f.model.Ang_fin, nullptr, {});
}

int tof_plot_fit_(curvidex_params& p, const TOF_Fit_Context& f, const Fit_Points& pts) {
  std::vector<float> positions;
  for (int j = 1; j <= f.npeaks; ++j) positions.push_back(f.LSQ_state.values(f.model.Nbac + 7 + 6 * (j - 1)));
  return final_plot(p, pts, f.npeaks, positions, f.model.TOF_init, f.model.TOF_fin, nullptr, {});
}

}  // namespace curvidex_classic
