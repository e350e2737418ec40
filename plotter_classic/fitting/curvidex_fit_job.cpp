/*
 * Prepares and runs a least-squares peak fit, from the text of a job file to the final verdict.
 * Job_Lines and List_Items turn lines into values; fit_points selects, weights and sorts the data
 * of a pattern. fit_job_ready sets the parameter counts and refuses an empty range, and
 * run_marquardt repeats the refinement on the same points and parameter vector. The functions keep
 * no state of their own: what passes between them lives in the caller's Fit_Points, parameter
 * vector and conditions.
 */
#include "curvidex_fit_job.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general.h"

namespace curvidex_classic {

using korv::Array1;

// A blank line is returned like any other; only lines whose first visible character is "!" are
// skipped. at has already moved on when number is set, so number counts from 1: after "! title",
// the next line is number 2.
bool Job_Lines::next(std::string& line) {
  while (at < lines.size()) {
    line = lines[at++];
    const size_t a = line.find_first_not_of(" \t");
    if (a != std::string::npos && line[a] == '!') continue;
    number = static_cast<int>(at);
    return true;
  }
  number = static_cast<int>(lines.size()) + 1;
  return false;
}

// Compacts in place. kept never exceeds k, so a copy goes to the same or an earlier slot and
// overwrites no peak still to be read. With first 12, stride 4 and only peak 2 staying, entries
// 16..19 move to 12..15 and 16..19 are cleared. stay needs at least n flags.
int keep_peak_slots(korv::LSQ_State_Vector_Type& vs, int first, int stride, int n, const std::vector<bool>& stay) {
  int kept = 0;
  for (int k = 1; k <= n; ++k) {
    if (!stay[static_cast<size_t>(k - 1)]) continue;
    ++kept;
    for (int q = 0; q < stride; ++q) {
      vs.values(first + stride * (kept - 1) + q) = vs.values(first + stride * (k - 1) + q);
      vs.codes(first + stride * (kept - 1) + q) = vs.codes(first + stride * (k - 1) + q);
    }
  }
  for (int k = kept + 1; k <= n; ++k)
    for (int q = 0; q < stride; ++q) {
      vs.values(first + stride * (k - 1) + q) = 0.0f;
      vs.codes(first + stride * (k - 1) + q) = 0;
    }
  return kept;
}

// Pending copies are served before more text is read: "3*0.5 7" gives 0.5 three times, then 7.
// text is only a view, so the line behind it must outlive the calls.
bool List_Items::next(std::string& item) {
  if (repeat_left > 0) {
    --repeat_left;
    item = repeated;
    return true;
  }
  // A run of separators counts as one, so "1,,2" holds two items, not an empty one between them.
  const auto separator = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; };
  while (pos < text.size() && separator(text[pos])) ++pos;
  // pos stays on the slash, so later calls return false as well.
  if (pos >= text.size() || text[pos] == '/') return false;
  const size_t b = pos;
  while (pos < text.size() && !separator(text[pos]) && text[pos] != '/') ++pos;
  item.assign(text.substr(b, pos - b));
  const size_t star = item.find('*');
  if (star == std::string::npos) return true;
  int r = 0;
  if (korv::io::read_list_int(item.substr(0, star), r) != korv::io::io_ok || r < 1) return false;
  repeated = item.substr(star + 1);
  repeat_left = r - 1;
  item = repeated;
  return true;
}

bool list_item_value(const std::string& item, int& v) { return korv::io::read_list_int(item, v) == korv::io::io_ok; }
bool list_item_value(const std::string& item, double& v) { return korv::io::read_list_real(item, v) == korv::io::io_ok; }
bool list_item_value(const std::string& item, float& v) {
  double d = 0.0;
  if (!list_item_value(item, d)) return false;
  v = static_cast<float>(d);
  return true;
}

bool read_text_lines(const std::string& path, std::vector<std::string>& lines) {
  // Within the limits of the suite's line reader; a device (an endless
  // one among them) is refused before it is opened.
  std::istringstream in;
  // lines is cleared only after a successful opening; on failure the caller's contents remain.
  if (korv::io::open_text_stream(path, in) != korv::io::io_ok) return false;
  lines.clear();
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return true;
}

std::string file_in_any_case(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code e;
  // The exact spelling is tried first, so it wins where the folder also holds names differing only
  // in case.
  if (fs::is_regular_file(path, e)) return path;
  const fs::path wanted(path);
  const fs::path folder = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
  const auto lower = [](std::string s) {
    // tolower is undefined for negative values other than EOF, which a plain char can hold; hence
    // the cast.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string name = lower(wanted.filename().string());
  // A folder that cannot be read sets e and ends the loop, giving "". A path given without a
  // folder is returned without one too.
  for (fs::directory_iterator it(folder, e), end; !e && it != end; it.increment(e))
    if (it->is_regular_file(e) && lower(it->path().filename().string()) == name)
      return wanted.has_parent_path() ? it->path().string() : it->path().filename().string();
  return "";
}

void fit_message(const Fit_Services& s, const std::string& title, const std::string& text) {
  // Both services are optional, and calling an empty std::function would throw.
  if (s.message) s.message(title, text);
  if (s.log) s.log(" => " + text);
}

int fit_points(const curvidex_params& p, int k, float lo, float hi, Fit_Points& pts) {
  pts.n = 0;
  pts.skipped = 0;
  const Pattern_Store_Type& st = p.store;
  if (k < 1 || k > st.nombre_de_points.size()) return 0;
  const int np = st.nombre_de_points(k);
  if (lo > hi) std::swap(lo, hi);
  const bool has_sigma = k <= st.sigma.size() && st.sigma(k) != 0 && st.sigY.extent(2) >= k;
  int m = 0;
  // The first pass only counts, to size the arrays; the second must apply the same range test or
  // the indices would not match.
  for (int i = 1; i <= np; ++i)
    if (lo <= st.X(i, k) && st.X(i, k) <= hi) ++m;
  if (m == 0) return 0;
  Array1<float> xs(m), ys(m), vs(m);
  Array1<int> order(m, 0);
  m = 0;
  for (int i = 1; i <= np; ++i) {
    const float x = st.X(i, k);
    if (!(lo <= x && x <= hi)) continue;
    ++m;
    xs(m) = x;
    ys(m) = st.Y(i, k);
    const float s = has_sigma ? st.sigY(i, k) : 0.0f;
    // A sigma of 2 gives variance 4 and weight 0.25; without a positive sigma, y = 100 gives
    // variance 100 and weight 0.01.
    vs(m) = s > 0.0f ? s * s : std::fabs(ys(m));
  }
  korv::sort_r(xs, m, order);
  // The arrays have room for m points, but only the first pts.n entries are filled when some are
  // skipped, so loops must go by n, not by size.
  pts.x = Array1<float>(m, 0.0f);
  pts.y = Array1<float>(m, 0.0f);
  pts.w = Array1<float>(m, 0.0f);
  pts.yc = Array1<float>(m, 0.0f);
  for (int j = 1; j <= m; ++j) {
    const int i = order(j);
    // Written as a negation so that a NaN variance is skipped too.
    if (!(vs(i) > 0.0f)) {
      ++pts.skipped;
      continue;
    }
    ++pts.n;
    pts.x(pts.n) = xs(i);
    pts.y(pts.n) = ys(i);
    pts.w(pts.n) = 1.0f / vs(i);
  }
  return pts.n;
}

int fit_points_of_range(const curvidex_params& p, int k, float& lo, float& hi, Array1<float>& bkg_pos, int nbac,
                        Fit_Points& pts) {
  if (fit_points(p, k, lo, hi, pts) == 0) return 0;
  // These are the outermost points that have a weight, so skipped points at the ends narrow the
  // range. Without points, lo, hi and bkg_pos stay as they were.
  lo = pts.x(1);
  hi = pts.x(pts.n);
  if (nbac >= 1) {
    bkg_pos(1) = lo;
    bkg_pos(nbac) = hi;
  }
  return pts.n;
}

float broken_line_background(const Array1<float>& pos, int nbac, const Array1<float>& v, int first, float x,
                             Array1<float>* der) {
  if (nbac <= 0) return 0.0f;
  if (nbac == 1) {
    if (der) (*der)(first) += 1.0f;
    return v(first);
  }
  int seg = 0;
  for (int i = 1; i <= nbac - 1; ++i)
    if (pos(i) <= x && x <= pos(i + 1)) {
      seg = i;
      break;
    }
  // Outside the positions the nearest end segment is used with f below 0 or above 1; in the same
  // example x = 12 gives f = 1.2 and 22.
  if (seg == 0) seg = x < pos(1) ? 1 : nbac - 1;
  const float span = pos(seg + 1) - pos(seg);
  // Two coinciding positions would divide by zero; the left height is taken instead.
  const float f = span != 0.0f ? (x - pos(seg)) / span : 0.0f;
  const int h = first + seg - 1;
  if (der) {
    (*der)(h) += 1.0f - f;
    (*der)(h + 1) += f;
  }
  return v(h) + f * (v(h + 1) - v(h));
}

bool fit_job_ready(korv::LSQ_State_Vector_Type& vs, korv::LSQ_Conditions_Type& c, int np, int n_points,
                   const Fit_Services& s) {
  vs.n_params = np;
  int nfree = 0;
  // A nonzero code marks a refined parameter. The counts are stored even when the job is then
  // refused.
  for (int m = 1; m <= np; ++m) nfree += vs.codes(m) != 0 ? 1 : 0;
  c.n_free = nfree;
  const char* why = n_points == 0 ? "No data point in the fitted range" : nullptr;
  if (why) fit_message(s, "Curvidex message:", why);
  return why == nullptr;
}

void record_fitted_range(curvidex_params& p, float lo, float hi, bool add) {
  Drawing_State& d = p.state.drawing;
  // Fitted ranges share the arrays of the excluded regions and lie behind them: with 2 excluded
  // and 1 fitted, the next slot is 4.
  const int next = d.nb_excluded_regions + d.nb_fitted_ranges + 1;
  if (add && next >= 1 && next <= p.store.angle_min_zone_exclue.size() &&
      next <= p.store.angle_max_zone_exclue.size()) {
    p.store.angle_min_zone_exclue(next) = std::min(lo, hi);
    p.store.angle_max_zone_exclue(next) = std::max(lo, hi);
    ++d.nb_fitted_ranges;
  }
  d.plot_in_excluded_regions = true;
}

int run_marquardt(const korv::Marquardt_Function& model, Fit_Points& pts, korv::LSQ_Conditions_Type& c,
                  korv::LSQ_State_Vector_Type& vs, int lun, const Fit_Services& s, float& chi2,
                  Array1<std::string>* progress, const std::function<void()>& after_pass,
                  const std::string& converged_title, float min_chi2,
                  const std::function<std::string()>& beyond_model) {
  // The report lines of every pass, one after the other (each pass's up to
  // its first empty line).
  std::vector<std::string> reported;
  for (;;) {
    // vs carries the refined values from one pass into the next, so answering Yes continues the
    // fit rather than restarting it.
    korv::Marquardt_Fit_V1(model, pts.x, pts.y, pts.w, pts.yc, pts.n, c, vs, lun, chi2, progress);
    if (progress)
      for (int i = 1; i <= progress->size(); ++i) {
        const std::string& line = (*progress)(i);
        const size_t end = line.find_last_not_of(' ');
        if (end == std::string::npos) break;
        // Lines are copied out now because the next pass is handed the same progress array.
        reported.push_back(line.substr(0, end + 1));
        if (s.ls_line) s.ls_line(reported.back());
      }
    if (after_pass) after_pass();
    if (c.converged) break;
    if (s.show_pass) s.show_pass(pts);
    if (s.ls_flush) s.ls_flush();
    // Without ask_continue a single pass is made, converged or not.
    if (!s.ask_continue || !s.ask_continue()) break;
  }
  if (progress) {
    *progress = Array1<std::string>(static_cast<int>(reported.size()) + 1, std::string());
    for (size_t i = 0; i < reported.size(); ++i) (*progress)(static_cast<int>(i) + 1) = reported[i];
  }
  // The passes' lines are in their window before any box.
  if (s.ls_flush) s.ls_flush();
  // A fit that left the model's range has diverged, whether its chi2 settled
  // or not: it is said so, and gives no result.
  if (beyond_model) {
    if (const std::string why = beyond_model(); !why.empty()) {
      fit_message(s, converged_title, why);
      return 1;
    }
  }
  // Stopping before convergence is not a failure here: 0 is still returned if chi2 is large
  // enough, and c.converged tells the two cases apart.
  if (c.converged) {
    if (s.converged) s.converged(converged_title, " Convergence Reached! ");
    if (s.log) s.log(" => Profile fitting:  Convergence Reached !"), s.log("");
  }
  // The negated comparison also rejects a NaN chi2.
  if (!(chi2 >= min_chi2)) {
    fit_message(s, "Curvidex message: profile fitting ", "Chi2 too small: the fit has no usable result");
    return 1;
  }
  return 0;
}

}  // namespace curvidex_classic
