// What both peak-fitting engines share: the points of a fitted range with
// their weights, the Marquardt cycles repeated while the user asks to go
// on, and the services the runs call outside.
#pragma once

#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "curvidex_params.h"
#include "korv_arrays.h"
#include "korv_optimization_lsq.h"

namespace curvidex_classic {

// The conditions of a job before a job file sets them: correlations above
// 50 % listed.
inline korv::LSQ_Conditions_Type fit_start_conditions() {
  korv::LSQ_Conditions_Type c;
  c.corr_threshold = 50;
  return c;
}

// The points of one fit, in ascending x: weight w = 1/sigma^2, yc calculated.
struct Fit_Points {
  int n = 0;
  int skipped = 0;  // points of the range left out for want of a weight
  korv::Array1<float> x, y, w, yc;
};

// What a run calls outside: a message box (title, text), the box of a
// converged fit (absent: none, as from a command file), the "Continue ?"
// question (true for Yes; absent means No), the log (absent: none) and
// the fit shown as it stands before that question (absent: not shown).
struct Fit_Services {
  std::function<void(const std::string& title, const std::string& text)> message;
  std::function<void(const std::string& title, const std::string& text)> converged;
  std::function<bool()> ask_continue;
  std::function<void(const std::string& line)> log;
  std::function<void(const Fit_Points& pts)> show_pass;
  // A line for the least squares' window (absent: none): the fit's title
  // at its start, each pass's cycle report after the pass.
  std::function<void(const std::string& line)> ls_line;
  // The lines given so far shown (absent: none): before "Continue ?" and
  // at the end of the least squares.
  std::function<void()> ls_flush;
};

// The points of pattern k with lo <= x <= hi (either order), sorted by x,
// with sigma^2 from the pattern's sigmas where it has them, else |y| (the
// counting statistics); a point whose sigma^2 is 0 is left out and counted
// in skipped.  Returns n.
int fit_points(const curvidex_params& p, int k, float lo, float hi, Fit_Points& pts);

// The points of pattern k in lo..hi (fit_points); lo and hi and the first
// and last of the nbac background positions become the first and last
// point's X.  Returns n.
int fit_points_of_range(const curvidex_params& p, int k, float& lo, float& hi, korv::Array1<float>& bkg_pos, int nbac,
                        Fit_Points& pts);

// Broken-line background at x through the heights v(first .. first + nbac
// - 1) at pos(1..nbac); with der, d/d height added into der.  The end
// segments extend beyond the positions; one point gives its height, none 0.
float broken_line_background(const korv::Array1<float>& pos, int nbac, const korv::Array1<float>& v, int first, float x,
                             korv::Array1<float>* der);

// Sets the parameter count np and the free count of the job; false, with a
// message, when its range holds no point.
bool fit_job_ready(korv::LSQ_State_Vector_Type& vs, korv::LSQ_Conditions_Type& c, int np, int n_points,
                   const Fit_Services& s);

// Marquardt_Fit_V1 over the points, again from the current values while
// ask_continue answers Yes; after each pass, after_pass (when given).
// progress ends holding the report lines of every pass in turn (each
// pass's up to its first empty line, trimmed), then an empty line.  Then
// beyond_model (when given) tells why the refined values left the model's
// range (empty when they did not): that reason goes to the box titled
// converged_title and the log, and 1 is returned.  On convergence the box
// " Convergence Reached! " and its log lines.  Returns 1 (with a message)
// when chi2 ends below min_chi2, else 0.
int run_marquardt(const korv::Marquardt_Function& model, Fit_Points& pts, korv::LSQ_Conditions_Type& c,
                  korv::LSQ_State_Vector_Type& vs, int lun, const Fit_Services& s, float& chi2,
                  korv::Array1<std::string>* progress, const std::function<void()>& after_pass,
                  const std::string& converged_title, float min_chi2 = 1.0e-6f,
                  const std::function<std::string()>& beyond_model = {});

// A converged fit's range [lo, hi] kept as the next fitted range after the
// excluded regions (when add and there is room for it); the excluded
// regions are then drawn.
void record_fitted_range(curvidex_params& p, float lo, float hi, bool add);

void fit_message(const Fit_Services& s, const std::string& title, const std::string& text);

// The meaningful lines of a job file (those not beginning with "!") one
// after the other, with the number of the line last given (or of the one
// missing at the end).
struct Job_Lines {
  const std::vector<std::string>& lines;
  size_t at = 0;
  int number = 0;
  bool next(std::string& line);
};

// The next list-directed item of a line (blanks, tabs or commas between
// items, r*c for r copies of c); false at its end, at a slash or at an item
// that is no number of the kind asked.
struct List_Items {
  std::string_view text;
  size_t pos = 0;
  int repeat_left = 0;
  std::string repeated;
  bool next(std::string& item);
};
bool list_item_value(const std::string& item, int& v);
bool list_item_value(const std::string& item, float& v);
bool list_item_value(const std::string& item, double& v);

// Reads the values in order, list-directed, from the start of a line (the
// rest ignored).
template <class... T>
bool read_values(const std::string& line, T&... v) {
  List_Items items;
  items.text = line;
  std::string item;
  return ((items.next(item) && list_item_value(item, v)) && ...);
}

// The largest magnitudes the fits list and write back: a profile
// parameter, position or width in F14.6 (seven digits before the point), a
// count (an intensity, a background height) in F14.4 (nine).
inline constexpr float Max_Fit_Parameter = 1.0e7f, Max_Fit_Count = 1.0e9f;


// Keeps the peaks flagged in stay (n of them, stride entries each from the
// entry first) in their order, values and codes together; the slots freed
// are cleared.  Returns the number kept.
int keep_peak_slots(korv::LSQ_State_Vector_Type& vs, int first, int stride, int n, const std::vector<bool>& stay);

// The lines of a text file; false when it cannot be opened.
bool read_text_lines(const std::string& path, std::vector<std::string>& lines);

// The file of that path, its name found in any case in its folder (the
// path itself when it exists as written); "" when there is none.
std::string file_in_any_case(const std::string& path);

}  // namespace curvidex_classic
