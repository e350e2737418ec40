/*
 * Fits a straight line to the current pattern and leaves it in the store as a curve that can be
 * drawn. linear_fit copies the points, has line_fit work out the coefficients, has
 * affichage_info_linear_fit word the report, and then fills the slot after the last pattern. The
 * store is changed only once the fit has succeeded, so a refusal leaves the patterns as they were.
 */
#include "curvidex_linear_fit.h"

#include <algorithm>
#include <cmath>

#include "curvidex_arithmetic_internal.h"
#include "korv_math_general.h"

namespace curvidex_classic {

// Works in two steps, the means first and then the sums of deviations from the mean abscissa,
// which keeps precision when the x values are large and close together. For (1,3), (2,5), (4,9)
// the mean is 7/3, st2 = 4.667 and sxy = 9.333, so b = 2 and a = (17 - 2 x 7) / 3 = 1.
bool line_fit(const Array1<float>& x, const Array1<float>& y, int n, const Array1<int>& selected, float& a, float& b,
              float& chi2) {
  a = b = chi2 = 0.0f;
  double sx = 0.0, sy = 0.0, ss = 0.0;
  for (int i = 1; i <= n; ++i)
    if (selected(i) != 0) {
      sx += x(i);
      sy += y(i);
      ss += 1.0;
    }
  if (ss < 2.0) return false;
  const double mx = sx / ss;
  double st2 = 0.0, sxy = 0.0;
  for (int i = 1; i <= n; ++i)
    if (selected(i) != 0) {
      const double t = x(i) - mx;
      st2 += t * t;
      sxy += t * y(i);
    }
  // All selected points share one abscissa, and the slope would be a division by zero.
  if (st2 == 0.0) return false;
  b = static_cast<float>(sxy / st2);
  a = static_cast<float>((sy - sx * b) / ss);
  double c = 0.0;
  for (int i = 1; i <= n; ++i)
    if (selected(i) != 0) {
      // The residuals use a and b as rounded to float, so chi2 belongs to the line that is
      // returned.
      const double r = y(i) - a - b * static_cast<double>(x(i));
      c += r * r;
    }
  chi2 = static_cast<float>(c);
  return true;
}

// The letters change roles here: the report writes y = a.x + b, so its a is the slope, which
// line_fit calls b. Trailing blanks of the file name are cut; for a blank name the search gives
// npos, which wraps to a length of 0.
std::vector<std::string> affichage_info_linear_fit(const std::string& data_file, float intercept, float slope,
                                                   float chi2, bool size_strain_plot) {
  std::vector<std::string> l = {" ",
                                " Microstructural data: linear fit",
                                " --------------------------------",
                                " ",
                                "    Data file: " + data_file.substr(0, data_file.find_last_not_of(' ') + 1),
                                " ",
                                "      y = a.x + b",
                                " ",
                                "      a = " + fixed_field(slope, 10, 5),
                                "      b = " + fixed_field(intercept, 10, 5),
                                " ",
                                "   Chi2 = " + fixed_field(chi2, 10, 6),
                                " "};
  if (!size_strain_plot) return l;
  l.push_back("    Apparent size and apparent strains are calculated from the Halder-Wagner approximation:");
  l.push_back("    beta_f_star**2 = beta_f_star/app_size + 0.25*(app_strain*d_star)**2");
  l.push_back(" ");
  // The limits on slope and intercept keep out a division by zero and the root of a negative
  // number. A slope of 0.2 gives a size of 5000.00 and an intercept of 0.3 a strain of 1.10.
  l.push_back(slope >= 1.0e-6f ? " ===> Apparent size (A) = 1000./a   : " + fixed_field(1000.0f / slope, 8, 2)
                               : " ===> Apparent size is not calculated: no size broadening");
  l.push_back(intercept >= 1.0e-6f
                  ? " ===> Apparent strain   = 2.sqrt(b) : " + fixed_field(2.0f * std::sqrt(intercept), 8, 2) + " E-04"
                  : " ===> Apparent strain   = 2.sqrt(b) : not calculated !");
  l.push_back(" ");
  return l;
}

bool linear_fit(curvidex_params& p, const Array1<int>* selected, bool size_strain_plot, Linear_Fit_Result& r) {
  const int k = current_pattern(p);
  const int n = p.store.nombre_de_points(k);
  const int slot = p.state.selection.nb_patterns + 1;
  // The line needs one row more than the pattern has points, as well as a free column.
  if (n < 2 || slot > p.store.nombre_de_points.size() || n + 1 > p.store.X.extent(1)) return false;
  Array1<float> x(n + 1, 0.0f), y(n + 1, 0.0f);
  Array1<int> all(n, 1);
  // A selection shorter than the pattern is ignored as a whole, and every point is then used.
  const Array1<int>& use = selected && selected->size() >= n ? *selected : all;
  for (int i = 1; i <= n; ++i) {
    x(i) = p.store.X(i, k);
    y(i) = p.store.Y(i, k);
  }
  if (!line_fit(x, y, n, use, r.intercept, r.slope, r.chi2)) return false;
  r.lines = affichage_info_linear_fit(p.readers.data_file_name, r.intercept, r.slope, r.chi2,
                                      size_strain_plot);
  // y now holds the line in place of the data, also at points the selection left out.
  for (int i = 1; i <= n; ++i) y(i) = r.slope * x(i) + r.intercept;
  x(n + 1) = 0.0f;
  // The added point at x = 0 takes the intercept, so the drawn line reaches the ordinate axis.
  y(n + 1) = r.intercept;
  Array1<int> order(n + 1, 0);
  // order receives the row numbers by ascending x while x and y stay in place: abscissas 1, 2, 4
  // and the added 0 are stored as 0, 1, 2, 4.
  korv::sort_r(x, n + 1, order);
  for (int i = 1; i <= n + 1; ++i) {
    p.store.X(i, slot) = x(order(i));
    p.store.Y(i, slot) = y(order(i));
  }
  p.store.nombre_de_points(slot) = n + 1;
  // A red line with no markers, drawn with the pen of the fitted points.
  Pattern_Store_Type& st = p.store;
  Pattern_Features_Type look{255, 0, 0.0f, 1, 0};
  if (st.pattern_features_in_setting_file.size() >= 4) look.marker = st.pattern_features_in_setting_file(4).marker;
  // The pen must be read before the fitted pattern is given its microstructure look a few lines
  // below, which replaces its pen as well.
  if (k <= st.pattern_features.size()) look.pen_width = st.pattern_features(k).pen_width;
  if (slot <= st.pattern_features.size()) st.pattern_features(slot) = look;
  if (k <= st.pattern_features.size() && k <= st.MIC_pattern_features.size())
    st.pattern_features(k) = st.MIC_pattern_features(k);
  p.store.trace_pattern(slot) = 1;
  p.store.data_file_features(slot).short_name = "linear fit";
  p.state.selection.calc_pattern = 1;
  p.state.drawing.linear_fit_shown = true;
  return true;
}

}  // namespace curvidex_classic
