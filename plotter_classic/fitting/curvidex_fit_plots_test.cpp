#include "curvidex_fit_plots.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "curvidex_store.h"
#include "korv_test_files.h"

namespace curvidex_fit_plots_test {

using namespace curvidex_classic;

curvidex_params store_of(int patterns) {
  curvidex_params p;
  p.dims = Store_Dimensions{patterns, 50, 10};
  EXPECT_EQ(allocate_arrays(p), "");
  init_param(p, [](const char*) { return std::string(); });
  return p;
}

// Five points 10..14 observed 100..500, calculated 10 less; two peaks at
// 11 and 14 (the second on the range's end).
Fit_Points five_points() {
  Fit_Points pts;
  pts.n = 5;
  pts.x = korv::Array1<float>(5, 0.0f);
  pts.y = pts.x;
  pts.yc = pts.x;
  for (int i = 1; i <= 5; ++i) {
    pts.x(i) = 9.0f + i;
    pts.y(i) = 100.0f * i;
    pts.yc(i) = 100.0f * i - 10.0f;
  }
  return pts;
}

CW_Fit_Context two_peaks() {
  CW_Fit_Context f;
  f.model.Nbac = 2;
  f.model.Ang_init = 10.0f;
  f.model.Ang_fin = 14.0f;
  f.npeaks = 2;
  f.LSQ_state.n_params = cw_parameter_count(2, 2);
  f.LSQ_state.values(12) = 11.0f;
  f.LSQ_state.values(16) = 14.0f;
  return f;
}

// One time-of-flight peak at 12 in 10..14.
TOF_Fit_Context one_tof_peak() {
  TOF_Fit_Context t;
  t.model.Nbac = 2;
  t.model.TOF_init = 10.0f;
  t.model.TOF_fin = 14.0f;
  t.npeaks = 1;
  t.LSQ_state.n_params = tof_parameter_count(2, 1);
  t.LSQ_state.values(9) = 12.0f;
  return t;
}

std::vector<std::string> lines_of(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

TEST(CurvidexFitPlots, CurvesAndFiles) {
  const auto dir = std::filesystem::temp_directory_path() / "curvidex_fit_plots";
  std::filesystem::create_directories(dir);
  const std::string d = dir.string() + "/";
  std::ofstream(dir / "peak_9.xy") << "from an earlier fit\n";
  std::ofstream(dir / "peak_notes.xy") << "the user's\n";
  curvidex_params p = store_of(10);
  const Fit_Points pts = five_points();
  Array2<float> ysub(5, 2, 7.0f);
  const int n = cwl_fit_final_plot(p, two_peaks(), pts, &ysub, {d, d, "FAP.XRA"});
  // Observed, one peak curve (the peak at the range's end has none), calculated,
  // difference, markers.
  EXPECT_EQ(n, 5);
  EXPECT_EQ(p.state.selection.nb_patterns, 5);
  EXPECT_EQ(p.store.data_file_features(2).short_name, "peak_1.xy");
  EXPECT_EQ(p.store.data_file_features(3).short_name, "cvx_fit.cal");
  // The plot's Y extent: 100..500, R = 400; the difference 80 below the
  // lowest point plus the residual 10; the markers 40 below it.
  EXPECT_FLOAT_EQ(p.store.Y(1, 4), 10.0f + 100.0f - 80.0f);
  EXPECT_EQ(p.store.nombre_de_points(5), 1);
  EXPECT_FLOAT_EQ(p.store.X(1, 5), 11.0f);
  EXPECT_FLOAT_EQ(p.store.Y(1, 5), 60.0f);
  // An earlier fit's peak file goes; a file of the user's that begins so stays.
  EXPECT_FALSE(std::filesystem::exists(dir / "peak_9.xy"));
  EXPECT_TRUE(std::filesystem::exists(dir / "peak_notes.xy"));
  const auto cal = lines_of(dir / "cvx_fit.cal");
  ASSERT_EQ(cal.size(), 7u);
  EXPECT_EQ(cal[0], "! TITLE: FAP.XRA");
  EXPECT_EQ(cal[1], "! Calculated profile with  2 peaks");
  EXPECT_EQ(cal[2], "      10.00000      90.00000");
  std::filesystem::remove_all(dir);
}

TEST(CurvidexFitPlots, SmallStoresAndOnePeak) {
  const auto dir = std::filesystem::temp_directory_path() / "curvidex_fit_plots_small";
  std::filesystem::create_directories(dir);
  const std::string d = dir.string() + "/";
  curvidex_params two = store_of(2);
  EXPECT_EQ(cwl_fit_final_plot(two, two_peaks(), five_points(), nullptr, {d, d, "x"}), 1);
  const TOF_Fit_Context t = one_tof_peak();
  curvidex_params p = store_of(6);
  EXPECT_EQ(tof_fit_final_plot(p, t, five_points(), {d, d, "nac.gsa"}), 4);
  EXPECT_EQ(lines_of(dir / "cvx_fit.cal")[1], "! Calculated profile with  1 peak");
  EXPECT_FLOAT_EQ(p.store.X(1, 4), 12.0f);
  std::filesystem::remove_all(dir);
}

// The fit in progress: the same four curves without the individual peaks
// and without files (none appears in the working folder), the calculated
// one named "Ycalc"; the difference and markers placed as for the final
// curves (R = 400 over 100..500).
TEST(CurvidexFitPlots, TheFitInProgressWithoutFiles) {
  const auto dir = std::filesystem::temp_directory_path() / "curvidex_fit_plots_progress";
  std::filesystem::create_directories(dir);
  const auto start = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  curvidex_params p = store_of(10);
  const int n = plot_fit_(p, two_peaks(), five_points());
  std::filesystem::current_path(start);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(p.store.data_file_features(2).short_name, "Ycalc");
  EXPECT_EQ(p.store.data_file_features(3).short_name, "Yobs-Ycalc");
  EXPECT_FLOAT_EQ(p.store.Y(5, 3), 10.0f + 100.0f - 80.0f);
  EXPECT_EQ(p.store.nombre_de_points(4), 1);  // the peak on the range's end has no marker
  EXPECT_FLOAT_EQ(p.store.Y(1, 4), 60.0f);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  const TOF_Fit_Context t = one_tof_peak();
  EXPECT_EQ(tof_plot_fit_(p, t, five_points()), 4);
  EXPECT_FLOAT_EQ(p.store.X(1, 4), 12.0f);
  std::filesystem::remove_all(dir);
}

// The difference and the markers hang below the plot's own Y limits, which
// the observed points (100..500) widen: the frame shown before the fit
// counts. By hand, Ymin = min(lo, 100), Ymax = max(hi, 500), R = Ymax - Ymin;
// first difference point 10 + Ymin - 0.2 R, marker Ymin - 0.1 R.
TEST(CurvidexFitPlots, DifferenceAndMarkersBelowThePlotsYLimits) {
  struct Case {
    float lo, hi;         // the frame's Y limits before the fit
    float ymin, ymax;     // after it
    float diff, marker;
  };
  const Case cases[] = {
      {0.0f, 1000.0f, 0.0f, 1000.0f, -190.0f, -100.0f},  // a frame wider than the fitted points
      {200.0f, 300.0f, 100.0f, 500.0f, 30.0f, 60.0f},    // a narrower one, widened both ways
      {50.0f, 300.0f, 50.0f, 500.0f, -30.0f, 5.0f},      // widened upwards only
  };
  const korv::test::Scratch_Dir dir("curvidex fit plots");
  const std::string d = dir.path.string() + "/";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lo);
    curvidex_params p = store_of(10);
    p.state.view.view_y_min = c.lo, p.state.view.view_y_max = c.hi;
    Array2<float> ysub(5, 2, 7.0f);
    ASSERT_EQ(cwl_fit_final_plot(p, two_peaks(), five_points(), &ysub, {d, d, "FAP.XRA"}), 5);
    EXPECT_FLOAT_EQ(p.state.view.view_y_min, c.ymin);
    EXPECT_FLOAT_EQ(p.state.view.view_y_max, c.ymax);
    EXPECT_FLOAT_EQ(p.store.Y(1, 4), c.diff);
    EXPECT_FLOAT_EQ(p.store.Y(1, 5), c.marker);
    const auto diff = korv::test::read_lines(d + "obs_calc.xy");
    ASSERT_EQ(diff.size(), 7u);
    EXPECT_FLOAT_EQ(std::stof(diff[2].substr(14)), c.diff);
    // The time-of-flight curves and those of a fit in progress alike.
    curvidex_params t = store_of(6);
    t.state.view.view_y_min = c.lo, t.state.view.view_y_max = c.hi;
    ASSERT_EQ(tof_fit_final_plot(t, one_tof_peak(), five_points(), {d, d, "nac.gsa"}), 4);
    EXPECT_FLOAT_EQ(t.store.Y(1, 3), c.diff);
    EXPECT_FLOAT_EQ(t.store.Y(1, 4), c.marker);
    curvidex_params q = store_of(10);
    q.state.view.view_y_min = c.lo, q.state.view.view_y_max = c.hi;
    ASSERT_EQ(plot_fit_(q, two_peaks(), five_points()), 4);
    EXPECT_FLOAT_EQ(q.store.Y(1, 3), c.diff);
    EXPECT_FLOAT_EQ(q.store.Y(1, 4), c.marker);
  }
}

}  // namespace curvidex_fit_plots_test
