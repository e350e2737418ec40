/*
 * Carries the observed points of a peak fit through least squares: points inside the range are
 * copied out with their sigmas and weights, the model is evaluated on them for residuals or
 * derivatives, and the solver is rerun while the user agrees. The fitted vector then goes back to
 * the job, the background table and the plot state. The steps share Fit_Points, the job,
 * Peak_Fit_State and a work copy of its values. The free parameters have to be indexed after the
 * codes are set and before any evaluation, because both x and the Jacobian columns are mapped
 * through that index.
 */
#include "curvidex_fit_points.h"

#include <algorithm>
#include <cmath>

#include "curvidex_peak_records.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_optimization_lsq_reports.h"
#include "korv_string_utilities_basics.h"
#include "korv_text.h"

namespace curvidex {

Fit_Points_Type Fit_Points;
Fit_Plot_Layout_Type Fit_Plot_Layout;

namespace {

korv::Array1<float> Work_Vector(korv::Max_Free_Parameters, 0.0f);
korv::Array1<int> Free_Entries(korv::Max_Free_Parameters, 0);
int Free_Count = 0;

// The work copy: the whole vector with the free values of x in place.
void work_vector(int n, const korv::Array1<float>& x) {
  const korv::LSQ_State_Vector_Type& s = Peak_Fit_State;
  for (int e = 1; e <= s.n_params; ++e) Work_Vector(e) = s.values(e);
  // The solver's x holds free parameters only, so each goes to its place in the full vector: with
  // entries 2 and 5 free, x(2) lands in entry 5. Fixed entries keep their stored values.
  for (int l = 1; l <= n && l <= Free_Count; ++l) Work_Vector(Free_Entries(l)) = x(l);
}

}  // namespace

// Lists the entries with a nonzero code in ascending order, which fixes the order of x and of the
// Jacobian columns. Must run again whenever codes or n_params change.
void Index_Free_Parameters() {
  Free_Count = 0;
  for (int e = 1; e <= Peak_Fit_State.n_params; ++e)
    if (Peak_Fit_State.codes(e) != 0) Free_Entries(++Free_Count) = e;
  Peak_Fit_Conditions.n_free = Free_Count;
}

// Solver callback: iflag 1 fills the weighted residuals, iflag 2 the Jacobian, and other values
// change neither. best_chi2 belongs to the caller and carries the lowest chi2 from call to call.
void Evaluate_Peak_Model(Point_Model model, float& best_chi2, int m, int n, const korv::Array1<float>& x,
                         korv::Array1<float>& fvec, korv::Array2<float>& fjac, int iflag) {
  work_vector(n, x);
  const korv::Array1<float>& v = Work_Vector;
  Fit_Points_Type& f = Fit_Points;
  korv::LSQ_Conditions_Type& c = Peak_Fit_Conditions;
  if (iflag == 1) {
    double sum = 0.0;
    for (int i = 1; i <= m; ++i) {
      f.ycalc(i) = model(i, f.x(i), v, false);
      fvec(i) = (f.y(i) - f.ycalc(i)) / f.sigma(i);
      sum += static_cast<double>(fvec(i)) * fvec(i);
    }
    // m = n divides by zero: an infinite chi2, and no iteration line.
    const float chi2 = static_cast<float>(sum / static_cast<double>(m - n));
    // Trial steps that raise chi2 are neither counted nor reported; an equal chi2 is.
    if (chi2 <= best_chi2) {
      ++c.spare_count_1;
      korv::Write_Scroll_Text(korv::trimmed(" => Iteration number: " + korv::io::fmt("(I6)", c.spare_count_1) +
                                            "  Chi2=" + korv::io::fmt("(F16.6)", chi2)));
      best_chi2 = chi2;
    }
  } else if (iflag == 2) {
    const korv::Array1<float>& d = Peak_Fit_State.derivatives;
    for (int i = 1; i <= m; ++i) {
      f.ycalc(i) = model(i, f.x(i), v, true);
      // The minus sign comes from the residual being observed minus calculated. The derivatives
      // are read after the model call with true, and are indexed by the full vector, not by x.
      for (int l = 1; l <= n && l <= Free_Count; ++l) fjac(i, l) = -d(Free_Entries(l)) / f.sigma(i);
    }
    ++c.spare_count_2;
  }
}

void Start_Peak_Fit() {
  // The lowest chi2 and the iteration and Jacobian counters run on over
  // the fits of the program run.
  korv::LSQ_Conditions_Type& c = Peak_Fit_Conditions;
  c.converged = false;
  c.corr_threshold = 70;
  c.tolerance = 1.0e-5f;
}

int Open_Fit_Listing(const std::string& name) {
  int lun = 0;
  korv::get_logunit(lun);
  if (lun < 1) return 0;
  korv::io::OpenSpec how;
  how.action = korv::io::FileAction::Write;
  how.status = korv::io::FileStatus::Replace;
  return korv::io::open_unit(lun, name, how) == korv::io::io_ok ? lun : 0;
}

bool Fit_Background_Ready() {
  const Peak_Fit_Job_Type& j = Peak_Fit_Job;
  const int n = j.background_count;
  if (n < 2 || Background_Point_Table.count < n) {
    korv::Error_Message("The peak fit needs at least two background points!");
    return false;
  }
  // The outer background points are moved onto the range limits, so that the background intervals
  // reach across the whole fit range.
  Background_Point_Table.position(1) = j.x_init;
  Background_Point_Table.position(n) = j.x_fin;
  return true;
}

// Recomputes ycalc from the stored parameters, since the last evaluation during the fit may have
// been a trial step with a worse chi2.
void Final_Fit_Values(Point_Model model) {
  for (int e = 1; e <= Peak_Fit_State.n_params; ++e) Work_Vector(e) = Peak_Fit_State.values(e);
  for (int i = 1; i <= Fit_Points.m; ++i) Fit_Points.ycalc(i) = model(i, Fit_Points.x(i), Work_Vector, false);
}

void Close_Fit_Listing(int lun, float chi2) {
  if (lun <= 0) return;
  korv::Info_LSQ_Output_Pattern(chi2, 0.0f, Fit_Points.m, Fit_Points.x, Fit_Points.y, Fit_Points.ycalc, Fit_Points.w,
                                lun, Peak_Fit_Conditions, Peak_Fit_State);
  // The name is fetched while the unit is still open, for use in the message if closing fails.
  const std::string name = korv::io::unit_name(lun);
  if (korv::io::close_unit(lun) != korv::io::io_ok) korv::Error_Message("Unable to write the listing " + name);
}

bool Select_Fit_Points(const Diffraction_Pattern& pattern, float x_init, float x_fin) {
  const int n = std::min({pattern.npts, pattern.x.size(), pattern.y.size()});
  // pattern.sigma holds variances here; without a full set, the intensity itself serves as
  // variance. A count of 400 then gives sigma 20 and weight 0.0025.
  const bool has_variance = pattern.sigma.size() >= n;
  int m = 0;
  for (int i = 1; i <= n; ++i) {
    const float x = pattern.x(i);
    const float var = has_variance ? pattern.sigma(i) : pattern.y(i);
    // Points exactly on a limit or without a positive variance are left out. This test must match
    // the one in the filling loop, as the count sizes the arrays.
    if (x_init < x && x < x_fin && var > 0.0f) ++m;
  }
  Fit_Points_Type& f = Fit_Points;
  // Each array on its own, made aside and then moved in: a failed
  // allocation (std::bad_alloc to the caller) leaves every array whole, some
  // larger than the others.
  f.m = 0;
  // Arrays grow but never shrink, so f.m, not their size, tells how many points are valid.
  for (korv::Array1<float>* a : {&f.x, &f.y, &f.sigma, &f.w, &f.ycalc, &f.background})
    if (a->size() < m) *a = korv::Array1<float>(m);
  if (f.index.size() < m) f.index = korv::Array1<int>(m);
  for (int i = 1; i <= n; ++i) {
    const float x = pattern.x(i);
    const float var = has_variance ? pattern.sigma(i) : pattern.y(i);
    if (!(x_init < x && x < x_fin && var > 0.0f)) continue;
    const int k = ++f.m;
    f.x(k) = x;
    f.y(k) = pattern.y(i);
    f.sigma(k) = std::sqrt(var);
    f.w(k) = 1.0f / var;
    f.ycalc(k) = 0.0f;
    f.background(k) = 0.0f;
    f.index(k) = i;
  }
  return f.m > 0;
}

// v(first + j) is the value of background point j, so first is the entry just before the first
// one. With points 20, 25, 40 and values 10, 11, 14, x = 30 gives j = 2, w = 1/3 and value 12.
Background_Interval Interpolate_Fit_Background(float x, const korv::Array1<float>& v, int first) {
  const Background_Point_Table_Type& b = Background_Point_Table;
  const int n = Peak_Fit_Job.background_count;
  Background_Interval r;
  int j = 0;
  for (int q = 1; q <= n - 1; ++q) {
    if (b.position(q) <= x && x <= b.position(q + 1)) {
      j = q;
      break;
    }
  }
  float lo, hi;
  if (j == 0) {
    j = 1;
    lo = b.position(1);
    hi = b.position(n);
  } else {
    lo = b.position(j);
    hi = b.position(j + 1);
  }
  r.j = j;
  // Coinciding points would divide by zero; they take the left value instead.
  r.w = hi > lo ? (x - lo) / (hi - lo) : 0.0f;
  r.value = v(first + j) + (v(first + j + 1) - v(first + j)) * r.w;
  return r;
}

bool Ask_Continue_Fit() {
  return korv::Question_Message("Convergence not reached!. Do you want continue?") == 1;
}

void Run_Peak_Fit(const korv::LM_Der_Function& model, float& chi2, std::string& info, const Continue_Question& ask) {
  korv::LSQ_Conditions_Type& c = Peak_Fit_Conditions;
  float prev = 1.0e8f;
  info = korv::blank_text(256);
  korv::LM_Der(model, Fit_Points.m, c, Peak_Fit_State, chi2, true, info);
  // Stops on convergence, on a chi2 change within the tolerance, or on a refusal. A NaN chi2 fails
  // the comparison, so the question is still asked.
  while (!c.converged && !(c.tolerance >= std::fabs(prev - chi2))) {
    if (!(ask ? ask() : Ask_Continue_Fit())) break;
    prev = chi2;
    korv::LM_Der(model, Fit_Points.m, c, Peak_Fit_State, chi2, true, info);
  }
}

void Fill_Calculated_Profile(Diffraction_Pattern& pattern) {
  const int n = std::min({pattern.npts, pattern.x.size(), pattern.y.size()});
  if (pattern.ycalc.size() < n) pattern.ycalc.resize(n);
  // Outside the fitted points ycalc equals the observed value, so the difference is zero there.
  // The indices are valid only for the pattern the points were selected from.
  for (int i = 1; i <= n; ++i) pattern.ycalc(i) = pattern.y(i);
  for (int k = 1; k <= Fit_Points.m; ++k) pattern.ycalc(Fit_Points.index(k)) = Fit_Points.ycalc(k);
  pattern.alloc_ycalc = pattern.has_ycalc = true;
}

void Set_Fit_Plot_State(Profile_Info_Type& profile, const korv::Array1<float>& positions, int count,
                        bool show_background) {
  const Fit_Points_Type& f = Fit_Points;
  float ymin = 1.0e30f, ymax = -1.0e30f;
  for (int i = 1; i <= f.m; ++i) {
    ymin = std::min({ymin, f.y(i), f.ycalc(i)});
    ymax = std::max({ymax, f.y(i), f.ycalc(i)});
  }
  if (f.m == 0) ymin = ymax = 0.0f;
  const float s = ymax - ymin;
  Fit_Plot_Layout_Type& l = Fit_Plot_Layout;
  // Room for the difference curve and peak ticks is made below the data. For intensities 0 to 100
  // the plot runs from -30 to 105, the difference offset is -14, and the ticks span 5.5 to 9.
  l.profiles_ymin = ymin - 0.3f * s;
  l.difference_offset = ymin - 0.14f * s;
  l.difference_band = 0.14f * s;
  l.tick_rows = 1;
  l.tick_low = 0.14f * s - 17.0f * (0.14f * s / 28.0f);
  l.tick_high = 0.14f * s - 10.0f * (0.14f * s / 28.0f);
  l.plot_ymin = ymin - 0.3f * s;
  l.plot_ymax = ymax + 0.05f * s;
  l.show_ycalc = l.show_difference = l.show_reflections = true;
  l.show_background = show_background;
  Profile_Store.PRF_Loaded = true;
  Profile_Store.ProfilePRFactive = 1;
  profile.nphases = 1;
  profile.nref = count;
  profile.refl_code = korv::Array1<int>(count, 1);
  profile.refl_kvec = korv::Array1<int>(count, 0);
  profile.refl_phase = korv::Array1<int>(count, 1);
  profile.refl_pos = korv::Array1<float>(count);
  profile.refl_label = korv::Array1<std::string>(count);
  for (int k = 1; k <= count; ++k) {
    profile.refl_pos(k) = positions(k);
    profile.refl_label(k) = korv::fixed_text("Peak #" + korv::io::fmt("(I4)", k), 80);
  }
}

void Write_Back_Fit_Peaks(int background_first, int first_peak, int per_peak) {
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  const korv::Array1<float>& v = Peak_Fit_State.values;
  const int n = j.background_count;
  for (int b = 1; b <= n; ++b) Background_Point_Table.value(b) = v(background_first + b);
  j.y_init = v(background_first + 1);
  j.y_fin = v(background_first + n);
  j.fit_shown = true;
  int k = 0;
  for (int p = 1; p <= j.peak_count; ++p) {
    Fit_Peak& fp = j.Fit_Peaks(p);
    // Unused peaks have no entries in the vector, so k counts used ones only. With first_peak 13,
    // four entries per peak and peak 2 unused, peak 3 is read from entry 17.
    if (fp.used <= 0) continue;
    const int e = first_peak + per_peak * k;
    ++k;
    fp.position = v(e);
    fp.intensity = v(e + 1);
    fp.width = v(e + 2);
    if (per_peak == 4) {
      fp.shift_eta = v(e + 3);
    } else {
      fp.shift_alpha = v(e + 3);
      fp.shift_beta = v(e + 4);
      fp.shift_eta = v(e + 5);
    }
  }
}

// Here peaks is the number of peaks in the vector, which can be smaller than the job's peak_count;
// labels follow that numbering.
void Show_Fit_Peaks(int first_peak, int per_peak, int peaks, bool show_background) {
  korv::Array1<float> positions(peaks);
  for (int k = 1; k <= peaks; ++k) positions(k) = Peak_Fit_State.values(first_peak + per_peak * (k - 1));
  Set_Fit_Plot_State(Profile_Store.profile(1), positions, peaks, show_background);
}

}  // namespace curvidex
