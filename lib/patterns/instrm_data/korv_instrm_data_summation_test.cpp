#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_instrm_data.h"
#include "korv_test_files.h"
#include "korv_test_shell.h"
#include "korv_text.h"


namespace korv_instrm_data_summation_test {
using namespace korv;

std::string msg() { return std::string(trimmed(InstrmData_Error_Message)); }

// A summation of angles all below zero: the running maximum starts at
// -1e-10, so the grid runs from xmin on to zero in npts points, point
// `counted` holding a measured value and the last one none.
void expect_grid_on_to_zero(const Diffraction_Pattern& p, float xmin, int npts, int counted) {
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_FLOAT_EQ(p.x_min, xmin);
  EXPECT_FLOAT_EQ(p.x_max, -1.0e-10f);
  ASSERT_EQ(p.npts, npts);
  EXPECT_EQ(p.contributions(counted), 1);
  EXPECT_EQ(p.contributions(p.npts), 0);
}

// A PX5/PX9 run of one detector: cell j of frame f holds base + 10 j + f.
Powder_Numor_Type psd_run(int numor, float wavelength, float start, float monitor, float time, float base,
                          int cells = 5, int frames = 1) {
  Powder_Numor_Type r;
  Init_Powder_Numor(r, 2, cells, frames);
  r.numor = numor;
  set_text(r.instrument, "PX9");
  set_text(r.title, "NiO");
  set_text(r.header, "PX9 head");
  r.wavelength = wavelength;
  r.scan_start = start;
  r.scan_step = 0.1f;
  r.monitor = monitor;
  r.time = time;
  for (int f = 1; f <= frames; ++f)
    for (int j = 1; j <= cells; ++j) r.counts(j, f) = base + 10.0f * static_cast<float>(j) + static_cast<float>(f);
  return r;
}

Array1<Powder_Numor_Type> list_of(const std::vector<Powder_Numor_Type>& runs) {
  Array1<Powder_Numor_Type> l(static_cast<int>(runs.size()));
  for (int i = 1; i <= l.size(); ++i) l(i) = runs[static_cast<size_t>(i - 1)];
  return l;
}

Array1<bool> flags(const std::vector<bool>& v) {
  Array1<bool> a(static_cast<int>(v.size()));
  for (int i = 1; i <= a.size(); ++i) a(i) = v[static_cast<size_t>(i - 1)];
  return a;
}

// The angle of LQ cell m of bank b without a calibration.
float lq_angle(int m, int b, float a0) {
  return static_cast<float>(m - 1) * 0.125f + ((static_cast<float>(b - 1) * 15.0f + a0));
}

// An LQ run whose cells hold f(angle).
template <class F>
Powder_Numor_Type lq_run(int numor, float a0, float monitor, F f) {
  Powder_Numor_Type r;
  Init_Powder_Numor(r, 12, 64, 9);
  r.numor = numor;
  set_text(r.instrument, "LQ");
  r.monitor = monitor;
  r.time = 30.0f;
  r.frame_values(3, 1) = a0;
  for (int b = 1; b <= 9; ++b)
    for (int m = 1; m <= 64; ++m) r.counts(m, b) = f(lq_angle(m, b, a0));
  return r;
}

// A PX3 run of 25 detectors over nf frames from angle a1 in steps of da;
// detector r of frame k holds f(its angle), frame monitors monitor.
template <class F>
Powder_Numor_Type px3_run(int numor, int nf, float a1, float da, float monitor, F f) {
  Powder_Numor_Type r;
  Init_Powder_Numor(r, 3, 25, nf);
  r.numor = numor;
  set_text(r.instrument, "PX3");
  r.time = 10.0f;
  for (int k = 1; k <= nf; ++k) {
    const float a = a1 + static_cast<float>(k - 1) * da;
    r.frame_values(2, k) = monitor;
    r.frame_values(3, k) = a;
    float angle = a;
    for (int d = 1; d <= 25; ++d) {
      if (d > 1) angle -= 6.0f;
      r.counts(d, k) = f(angle);
    }
  }
  return r;
}

// A scratch directory of the system's temporary directory.
std::string temp_dir(const std::string& name) {
  std::string t = (std::filesystem::temp_directory_path() / (name + "_XXXXXX")).string();
  if (!mkdtemp(t.data())) return {};
  return t;
}

TEST(InstrmDataSummation, MergeChecksWavelengthAndStartAngle) {
  struct Case {
    std::vector<float> lambda;
    std::vector<float> start;
    std::vector<bool> active;
    std::string message;  // empty: accepted
  };
  const std::string wave = "Impossible to add the numors selected. Not all Numors have the same Wavelength!";
  const std::string angle = "Impossible to add the numors selected. Not all Numors have the same initial Angle!";
  const std::vector<Case> cases = {
      {{1.00f, 1.09f, 0.92f}, {5, 5, 5}, {true, true, true}, ""},  // each within 0.1 of the first
      {{1.00f, 1.08f, 1.16f}, {5, 5, 5}, {true, true, true}, wave},
      {{1.00f, 2.00f, 1.00f}, {5, 9, 5}, {true, false, true}, ""},  // the odd one inactive
      {{1.00f, 1.00f}, {5.0f, 5.2f}, {true, true}, angle},
      {{1.00f, 1.50f}, {5.0f, 5.2f}, {true, true}, wave},  // the wavelength is checked first
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    std::vector<Powder_Numor_Type> runs;
    for (size_t i = 0; i < cases[k].lambda.size(); ++i)
      runs.push_back(psd_run(100 + static_cast<int>(i), cases[k].lambda[i], cases[k].start[i], 1000, 60, 0));
    Powder_Numor_Type merged;
    Sum_Numors_To_Numor(list_of(runs), static_cast<int>(runs.size()), flags(cases[k].active), merged);
    if (cases[k].message.empty()) {
      EXPECT_FALSE(InstrmData_Error_Flag) << k << msg();
      EXPECT_EQ(merged.npixels, 5) << k;
    } else {
      EXPECT_TRUE(InstrmData_Error_Flag) << k;
      EXPECT_EQ(msg(), cases[k].message) << k;
      EXPECT_EQ(merged.npixels, 0) << k;
      EXPECT_TRUE(merged.counts.empty()) << k;
    }
  }
  // No active numor: nothing to add, no error, the merged numor reset.
  Powder_Numor_Type merged = psd_run(7, 1.0f, 5, 1000, 60, 0);
  Sum_Numors_To_Numor(list_of({psd_run(8, 1.0f, 5, 1000, 60, 0)}), 1, flags({false}), merged);
  EXPECT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(merged.numor, 0);
  EXPECT_EQ(merged.npixels, 0);
  EXPECT_TRUE(merged.counts.empty());
}

TEST(InstrmDataSummation, MergeAddsMonitorsTimesAndFirstFrames) {
  const auto list = list_of({psd_run(11, 1.5f, 5, 1000, 60, 0, 5, 3), psd_run(12, 1.5f, 5, 3000, 180, 100, 5, 3)});
  Powder_Numor_Type merged;
  Sum_Numors_To_Numor(list, 2, flags({true, true}), merged);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(merged.numor, 11);
  EXPECT_FLOAT_EQ(merged.monitor, 4000.0f);
  EXPECT_FLOAT_EQ(merged.time, 240.0f);
  ASSERT_EQ(merged.counts.rows(), 5);
  ASSERT_EQ(merged.counts.cols(), 3);
  // Frame 1: (10 j + 1) + (100 + 10 j + 1); later frames are not added.
  for (int j = 1; j <= 5; ++j) EXPECT_FLOAT_EQ(merged.counts(j, 1), 102.0f + 20.0f * static_cast<float>(j)) << j;
  EXPECT_FLOAT_EQ(merged.counts(3, 2), 0.0f);

  // Normalised to monitor 1000: y x 0.25, variances x 0.0625; to 60 s the
  // same factor 60/240, and norm_mon 4000 x 0.25.
  for (float k : {1000.0f, -60.0f}) {
    Diffraction_Pattern p;
    Powder_Numor_To_Pattern(merged, p, k);
    ASSERT_FALSE(InstrmData_Error_Flag) << msg();
    ASSERT_EQ(p.npts, 5);
    EXPECT_FLOAT_EQ(p.norm_monitor, 1000.0f) << k;
    EXPECT_FLOAT_EQ(p.monitor, 4000.0f);
    EXPECT_FLOAT_EQ(p.count_time, 240.0f);
    for (int j = 1; j <= 5; ++j) {
      const float c = 102.0f + 20.0f * static_cast<float>(j);
      EXPECT_FLOAT_EQ(p.y(j), 0.25f * c) << k << " " << j;
      EXPECT_FLOAT_EQ(p.sigma(j), 0.0625f * c) << k << " " << j;
      EXPECT_FLOAT_EQ(p.x(j), 5.0f + 0.1f * static_cast<float>(j - 1));
      EXPECT_EQ(p.contributions(j), 1);
    }
    EXPECT_FLOAT_EQ(p.y_min, 0.25f * 122.0f);
    EXPECT_FLOAT_EQ(p.y_max, 0.25f * 202.0f);
    EXPECT_FLOAT_EQ(p.x_min, 5.0f);
    EXPECT_FLOAT_EQ(p.x_max, 5.4f);
    EXPECT_TRUE(p.sigma_is_variance);
    EXPECT_FALSE(p.constant_step);
    EXPECT_EQ(p.title, fixed_text("NiO, Instr: PX9, Header:PX9 head", 180));
    EXPECT_EQ(std::string(trimmed(p.experiment_kind)), "neutrons_cw");
    EXPECT_FLOAT_EQ(p.conv(1), 1.5f);
  }
  Diffraction_Pattern p;
  Powder_Numor_To_Pattern(merged, p, 0.0f);
  for (int j = 1; j <= 5; ++j) EXPECT_EQ(p.y(j) + p.sigma(j), 0.0f);
  Powder_Numor_To_Pattern(merged, p);
  EXPECT_FLOAT_EQ(p.norm_monitor, 4000.0f);
  EXPECT_FLOAT_EQ(p.y(1), 122.0f);
}

TEST(InstrmDataSummation, ZeroMonitorsTimesAndEfficiencies) {
  // A monitor or time of zero cannot be normalised to.
  Powder_Numor_Type r = psd_run(21, 1.5f, 5, 0, 0, 0);
  for (float k : {1000.0f, -60.0f}) {
    Diffraction_Pattern p;
    Powder_Numor_To_Pattern(r, p, k);
    EXPECT_TRUE(InstrmData_Error_Flag) << k;
    EXPECT_EQ(p.npts, 0) << k;
  }
  // A cell of zero efficiency adds nothing rather than infinity.
  Detector_Calibration_Type cal;
  cal.efficiency = Array2<float>(1, 5, 0.5f);
  cal.efficiency(1, 2) = 0.0f;
  Powder_Numor_Type merged;
  Sum_Numors_To_Numor(list_of({psd_run(22, 1.5f, 5, 100, 10, 0)}), 1, flags({true}), merged, &cal);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_FLOAT_EQ(merged.counts(1, 1), 22.0f);  // 11 / 0.5
  EXPECT_FLOAT_EQ(merged.counts(2, 1), 0.0f);
  // A shorter active numor, or a header without counts, is refused.
  Powder_Numor_Type shorter = psd_run(24, 1.5f, 5, 100, 10, 0, 4);
  Powder_Numor_Type header_only = psd_run(25, 1.5f, 5, 100, 10, 0);
  header_only.counts = Array2<float>();
  for (const Powder_Numor_Type& bad : {shorter, header_only}) {
    Sum_Numors_To_Numor(list_of({psd_run(23, 1.5f, 5, 100, 10, 0), bad}), 2, flags({true, true}), merged);
    EXPECT_TRUE(InstrmData_Error_Flag) << bad.numor;
    EXPECT_NE(msg().find(std::to_string(bad.numor)), std::string::npos) << msg();
    EXPECT_TRUE(merged.counts.empty());
  }
}

TEST(InstrmDataSummation, CellOrderOfAPX9Calibration) {
  // Positions 0.35, 0.1, 0.4, 0.2, 0.05: ascending order 5, 2, 4, 1, 3.
  test::write_file("CellOrder.cal", "PX9 (5 cells)\n0.35 0.1 0.4 0.2 0.05\n1 1 1 1 1\n");
  const float sorted_positions[] = {0.05f, 0.1f, 0.2f, 0.35f, 0.4f};
  Detector_Calibration_Type cal;
  Load_Calibration_PX9("CellOrder.cal", cal);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  const auto list = list_of({psd_run(31, 1.5f, 10, 100, 10, 0)});
  const std::vector<int> order = {5, 2, 4, 1, 3};
  Diffraction_Pattern p;
  // Both switches: the positions win.
  Sum_Numors_List(list, 1, flags({true}), p, std::nullopt, std::nullopt, &cal, true, true);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  ASSERT_EQ(p.npts, 5);
  for (int i = 1; i <= 5; ++i) {
    const int c = order[static_cast<size_t>(i - 1)];
    EXPECT_FLOAT_EQ(p.x(i), 10.0f + sorted_positions[i - 1]) << i;
    EXPECT_FLOAT_EQ(p.y(i), 10.0f * static_cast<float>(c) + 1.0f) << i;
  }
  // x(1) is the smallest position plus the start; xmin the start itself.
  EXPECT_FLOAT_EQ(p.x_min, 10.0f);
  EXPECT_FLOAT_EQ(p.x_max, 10.4f);
  Sum_Numors_List(list, 1, flags({true}), p, std::nullopt, std::nullopt, &cal, false, true);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_FLOAT_EQ(p.x(i), 10.0f + 0.1f * static_cast<float>(i - 1)) << i;
    EXPECT_FLOAT_EQ(p.y(i), 10.0f * static_cast<float>(order[static_cast<size_t>(i - 1)]) + 1.0f) << i;
  }
  // Without a calibration the switches do nothing.
  Sum_Numors_List(list, 1, flags({true}), p, std::nullopt, std::nullopt, nullptr, true, true);
  for (int i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(p.y(i), 10.0f * static_cast<float>(i) + 1.0f) << i;
  // A cell order shorter than the numor is refused.
  const auto longer = list_of({psd_run(32, 1.5f, 10, 100, 10, 0, 6)});
  Sum_Numors_List(longer, 1, flags({true}), p, std::nullopt, std::nullopt, &cal, true);
  EXPECT_TRUE(InstrmData_Error_Flag);
  EXPECT_EQ(p.npts, 0);
}

TEST(InstrmDataSummation, ListPicksTheSummationAndTitlesIt) {
  Diffraction_Pattern p;
  // One run numbered 123456: "from" and "to" both name it in 7 columns.
  Sum_Numors_List(list_of({psd_run(123456, 1.5f, 5, 100, 10, 0)}), 1, flags({true}), p);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(std::string(trimmed(p.title)), "NiO, Instr: PX9, Header:PX9 head  Numors added from  123456 to  123456");
  EXPECT_EQ(p.npts, 5);

  // Inactive entries before the first active one are skipped; lower case
  // selects PX9 too.
  Powder_Numor_Type lower = psd_run(7, 1.5f, 5, 100, 10, 0);
  set_text(lower.instrument, "px9");
  set_text(lower.title, "second");
  Powder_Numor_Type other = psd_run(6, 3.0f, 9, 100, 10, 0);
  set_text(other.instrument, "LQ");
  Sum_Numors_List(list_of({other, lower, psd_run(8, 1.5f, 5, 100, 10, 0)}), 3, flags({false, true, true}), p);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(std::string(trimmed(p.title)), "second, Instr: px9, Header:PX9 head  Numors added from       7 to       8");
  EXPECT_FLOAT_EQ(p.y(1), 22.0f);

  // Instruments that are not summed are errors, the pattern holding only the
  // title line.
  for (const char* instrument : {"PX7", "  PX9", "D1B"}) {
    Powder_Numor_Type r = psd_run(9, 1.5f, 5, 100, 10, 0);
    set_text(r.instrument, instrument);
    Sum_Numors_List(list_of({r}), 1, flags({true}), p);
    EXPECT_TRUE(InstrmData_Error_Flag) << instrument;
    EXPECT_EQ(p.npts, 0) << instrument;
    EXPECT_EQ(std::string(trimmed(p.title)), "  Numors added from       9 to       9") << instrument;
  }

  struct Case {
    int n;
    std::vector<bool> active;
    std::string instrument;
    std::string message;
  };
  const std::vector<Case> refused = {
      {0, {true}, "PX9", " Number of Numors in the List was zero!"},
      {1, {false}, "PX9", " Number of active Numors in the List was zero!"},
      {1, {}, "PX9", " Number of active Numors in the List was zero!"},  // an empty active array
      {1, {true}, "   ", " The Instrument name for the first active numor was empty!"},
      {2, {true}, "PX9", " The list holds fewer numors or active flags than the number of numors given"},
  };
  for (const Case& c : refused) {
    Powder_Numor_Type r = psd_run(9, 1.5f, 5, 100, 10, 0);
    set_text(r.instrument, c.instrument);
    Sum_Numors_List(list_of({r, r}), c.n, flags(c.active), p);
    EXPECT_TRUE(InstrmData_Error_Flag) << c.message;
    EXPECT_EQ(msg(), c.message);
    EXPECT_EQ(len_trim(p.title), 0) << c.message;
  }
}

TEST(InstrmDataSummation, LQBanksOnTheEighthDegreeGrid) {
  // Counts linear in angle: the splines (end slopes of the secants) are
  // exact, so every covered point holds the line.
  auto line = [](float a) { return 10.0f + 2.0f * a; };
  const auto list = list_of({lq_run(42, 1.5f, 100, line)});
  Diffraction_Pattern p;
  Sum_Numors_List(list, 1, flags({true}), p);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  // Bank 1 1.5-9.375, bank 9 121.5-129.375: nint(8 x 127.875) + 1 points.
  ASSERT_EQ(p.npts, 1024);
  EXPECT_FLOAT_EQ(p.x_min, 1.5f);
  EXPECT_FLOAT_EQ(p.x_max, 129.375f);
  EXPECT_FLOAT_EQ(p.step, 0.125f);
  EXPECT_FLOAT_EQ(p.monitor, 100.0f);
  EXPECT_EQ(std::string(trimmed(p.instrument)), "LQ");
  for (int i : {1, 64, 121, 180, 1024}) {  // 1.5, 9.375, 16.5, 23.875, 129.375
    EXPECT_FLOAT_EQ(p.x(i), 1.5f + 0.125f * static_cast<float>(i - 1));
    EXPECT_NEAR(p.y(i), line(p.x(i)), 1e-3f) << i;
    EXPECT_NEAR(p.sigma(i), line(p.x(i)), 1e-3f) << i;
    EXPECT_EQ(p.contributions(i), 1) << i;
  }
  // Between banks 1 and 2 nothing is measured.
  for (int i : {65, 100, 120}) {
    EXPECT_EQ(p.y(i), 0.0f) << i;
    EXPECT_EQ(p.sigma(i), 1.0f) << i;
    EXPECT_EQ(p.contributions(i), 0) << i;
  }
  // Only bank 3 (31.5-39.375): the grid is the same.
  Sum_Numors_LQ(list, 1, flags({true}), p, std::nullopt, 3);
  ASSERT_EQ(p.npts, 1024);
  int covered = 0;
  for (int i = 1; i <= p.npts; ++i) {
    if (p.contributions(i) == 0) continue;
    ++covered;
    EXPECT_GE(p.x(i), 31.5f);
    EXPECT_LE(p.x(i), 39.375f);
  }
  EXPECT_EQ(covered, 64);
  Sum_Numors_LQ(list, 1, flags({true}), p, std::nullopt, 10);
  for (int i = 1; i <= p.npts; ++i) ASSERT_EQ(p.contributions(i), 0) << i;

  // Banks at negative angles: the running maximum starts at -1e-10, so the
  // grid runs on to zero: nint(8 x 140) + 1 = 1121 points, the last ones
  // beyond the last cell (-140 + 120 + 63 x 0.125 = -12.125) without counts.
  Sum_Numors_LQ(list_of({lq_run(43, -140.0f, 100, line)}), 1, flags({true}), p);
  expect_grid_on_to_zero(p, -140.0f, 1121, 1024);
}

TEST(InstrmDataSummation, LQMonitorsAndCalibration) {
  auto flat = [](float) { return 400.0f; };
  // Monitors 100 and 200 without norm_monitor: M = 100, the second run's
  // counts halved; a point of both runs has 2 contributions.
  Diffraction_Pattern p;
  const auto list = list_of({lq_run(1, 1.5f, 100, flat), lq_run(2, 1.5f, 200, flat)});
  Sum_Numors_LQ(list, 2, flags({true, true}), p);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_FLOAT_EQ(p.monitor, 100.0f);
  EXPECT_FLOAT_EQ(p.count_time, 60.0f);
  EXPECT_EQ(p.contributions(10), 2);
  EXPECT_NEAR(p.y(10), (400.0f + 200.0f) / 2.0f, 1e-3f);
  // Variance (1 x 400 + 0.5 x 200) / 2^2.
  EXPECT_NEAR(p.sigma(10), 125.0f, 1e-3f);

  // Calibration: bank 2 moved by +0.5, its cells 1-3 inactive; efficiency
  // 0.5 over bank 1.
  Detector_Calibration_Type cal;
  cal.num_detectors = 9;
  cal.cells_per_detector = 64;
  cal.position = Array1<float>(9, 0.0f);
  cal.position(2) = 0.5f;
  cal.efficiency = Array2<float>(64, 9, 1.0f);
  cal.cell_active = Array2<bool>(64, 9, true);
  for (int m = 1; m <= 64; ++m) cal.efficiency(m, 1) = 0.5f;
  for (int m = 1; m <= 3; ++m) cal.cell_active(m, 2) = false;
  Sum_Numors_List(list_of({lq_run(1, 1.5f, 100, flat)}), 1, flags({true}), p, 100.0f, std::nullopt, &cal);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_NEAR(p.y(1), 800.0f, 1e-3f);       // 400 / 0.5
  EXPECT_NEAR(p.sigma(1), 1600.0f, 1e-2f);  // weight 2 x 800
  // Bank 2 now starts at 17.0 (grid point 125), its cells 1-3 (17.0 to
  // 17.25) give nothing; from 17.5 on it does.
  for (int i = 125; i <= 127; ++i) EXPECT_EQ(p.contributions(i), 0) << i;
  EXPECT_EQ(p.contributions(129), 1);
  EXPECT_NEAR(p.y(129), 400.0f, 1e-3f);
  // A monitor of zero is refused.
  Sum_Numors_LQ(list_of({lq_run(3, 1.5f, 0, flat)}), 1, flags({true}), p);
  EXPECT_TRUE(InstrmData_Error_Flag);
}

TEST(InstrmDataSummation, LQSplinesAgreeWithScipy) {
  // Two runs half a cell apart: the grid points of the second run's banks
  // fall between its cells, where its spline is what counts.
  auto wave = [](float a) { return 100.0f + 50.0f * std::sin(a / 1.5f); };
  const auto list = list_of({lq_run(1, 1.5f, 100, wave), lq_run(2, 1.5625f, 100, wave)});
  Diffraction_Pattern p;
  Sum_Numors_LQ(list, 2, flags({true, true}), p);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();

  // scipy's CubicSpline through bank 1 of the second run with the secants
  // of the end intervals as end slopes, captured once.
  const struct {
    int i;
    double spline;
  } captured[] = {{2, 144.1521}, {17, 136.1543}, {33, 74.9362}, {48, 51.0396}, {64, 98.3416}};
  for (const auto& c : captured) {
    EXPECT_EQ(p.contributions(c.i), 2) << c.i;
    EXPECT_NEAR(p.y(c.i), (static_cast<double>(list(1).counts(c.i, 1)) + c.spline) / 2.0, 2e-3) << c.i;
  }

  // The whole bank against scipy itself when it is there.
  const std::string dir = temp_dir("LQSplinesAgreeWithScipy");
  ASSERT_FALSE(dir.empty());
  {
    // Bank 1 of the second run and the grid points 2..64 inside it.
    std::ofstream in(dir + "/in.txt");
    in.precision(9);
    for (int m = 1; m <= 64; ++m) in << lq_angle(m, 1, 1.5625f) << ' ' << list(2).counts(m, 1) << '\n';
    std::ofstream py(dir + "/oracle.py");
    py << "import sys\n"
          "try:\n"
          "    import numpy as np\n"
          "    from scipy.interpolate import CubicSpline\n"
          "except ImportError:\n"
          "    sys.exit(77)\n"
          "d = np.loadtxt(sys.argv[1])\n"
          "x, y = d[:, 0], d[:, 1]\n"
          "s1 = (y[1] - y[0]) / (x[1] - x[0])\n"
          "sn = (y[-1] - y[-2]) / (x[-1] - x[-2])\n"
          "cs = CubicSpline(x, y, bc_type=((1, s1), (1, sn)))\n"
          "for i in range(2, 65):\n"
          "    print('%.6f' % cs(1.5 + 0.125 * (i - 1)))\n";
  }
  const int rc = std::system(("/usr/bin/python3 " + korv::test::shell_quoted(dir + "/oracle.py") + " " + korv::test::shell_quoted(dir + "/in.txt") +
                              " > " + korv::test::shell_quoted(dir + "/out.txt") + " 2> " + korv::test::shell_quoted(dir + "/err.txt")).c_str());
  const std::string out = test::read_file(dir + "/out.txt");
  std::filesystem::remove_all(dir);
  if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) == 77 || WEXITSTATUS(rc) == 127)
    GTEST_SKIP() << "/usr/bin/python3 with scipy not present";
  ASSERT_EQ(WEXITSTATUS(rc), 0);
  std::istringstream values(out);
  int checked = 0;
  for (int i = 2; i <= 64; ++i) {
    double s = 0.0;
    ASSERT_TRUE(values >> s) << i;
    // The first run's cell lies on the grid point; the mean of both.
    const double expected = (static_cast<double>(list(1).counts(i, 1)) + s) / 2.0;
    EXPECT_EQ(p.contributions(i), 2) << i;
    EXPECT_NEAR(p.y(i), expected, 2e-3) << i;
    ++checked;
  }
  EXPECT_EQ(checked, 63);
}

TEST(InstrmDataSummation, PX3DetectorsSixDegreesApart) {
  auto line = [](float a) { return 1000.0f - 3.0f * a; };
  Diffraction_Pattern p;
  const auto list = list_of({px3_run(5, 3, 150.0f, 0.1f, 1000, line)});
  Sum_Numors_List(list, 1, flags({true}), p);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  // Detector 1 at 150-150.2, detector 25 at 6-6.2.
  EXPECT_FLOAT_EQ(p.x_min, 6.0f);
  EXPECT_NEAR(p.x_max, 150.2f, 1e-4f);
  EXPECT_NEAR(p.step, 0.1f, 1e-5f);  // |150 - 150.1| in single precision
  ASSERT_EQ(p.npts, 1443);  // nint(144.2 / 0.1) + 1
  EXPECT_EQ(std::string(trimmed(p.instrument)), "PX3");
  EXPECT_FLOAT_EQ(p.monitor, 1000.0f);
  EXPECT_EQ(p.contributions(1), 1);
  EXPECT_NEAR(p.y(1), line(6.0f), 1e-2f);
  EXPECT_EQ(p.contributions(4), 0);  // 6.3: between detectors 25 and 24
  EXPECT_EQ(p.sigma(4), 1.0f);
  EXPECT_EQ(p.contributions(p.npts - 1), 1);
  EXPECT_NEAR(p.y(p.npts - 1), line(p.x(p.npts - 1)), 1e-2f);

  // Without a calibration the runs are averaged unnormalised: monitors
  // 1000 and 4000, counts 100 and 300 give 200.
  auto c100 = [](float) { return 100.0f; };
  auto c300 = [](float) { return 300.0f; };
  Sum_Numors_PX3(list_of({px3_run(6, 3, 150.0f, 0.1f, 1000, c100), px3_run(7, 3, 150.0f, 0.1f, 4000, c300)}), 2,
                 flags({true, true}), p);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_FLOAT_EQ(p.monitor, 1000.0f);
  EXPECT_EQ(p.contributions(1), 2);
  EXPECT_NEAR(p.y(1), 200.0f, 1e-3f);
  EXPECT_NEAR(p.sigma(1), 100.0f, 1e-3f);  // (100 + 300) / 2^2

  // With a calibration: counts x M / (efficiency x frame monitor); detector
  // 2 inactive; detector r at detector 1 + position(r).
  Detector_Calibration_Type cal;
  cal.position = Array1<float>(25, 0.0f);
  for (int r = 2; r <= 25; ++r) cal.position(r) = -5.0f * static_cast<float>(r - 1);
  cal.efficiency = Array2<float>(1, 25, 0.5f);
  cal.cell_active = Array2<bool>(1, 25, true);
  cal.cell_active(1, 2) = false;
  Sum_Numors_PX3(list_of({px3_run(8, 3, 150.0f, 0.1f, 2000, c100)}), 1, flags({true}), p, 1000.0f, &cal);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_FLOAT_EQ(p.x_min, 30.0f);  // 150 - 5 x 24
  EXPECT_NEAR(p.y(1), 100.0f, 1e-3f);  // 100 x 1000 / (0.5 x 2000)
  EXPECT_NEAR(p.sigma(1), 200.0f, 1e-3f);  // weight 1 / 0.5
  const int at145 = static_cast<int>(std::lround((145.0f - 30.0f) / 0.1f)) + 1;
  EXPECT_EQ(p.contributions(at145), 0);  // detector 2, inactive

  // Detectors at negative angles (detector 1 at -10 to -9.8, detector 25 at
  // -154 to -153.8): the running maximum starts at -1e-10 as for LQ, so the
  // grid runs on to zero, nint(154 / 0.1) + 1 = 1541 points, the last ones
  // beyond detector 1 without counts.
  Sum_Numors_PX3(list_of({px3_run(9, 3, -10.0f, 0.1f, 1000, line)}), 1, flags({true}), p);
  expect_grid_on_to_zero(p, -154.0f, 1541, 1);
}

TEST(InstrmDataSummation, PX3ListsItCannotRebin) {
  auto c = [](float) { return 1.0f; };
  Diffraction_Pattern p;
  // The number of detectors comes from entry 1 even when it is inactive.
  Powder_Numor_Type few = px3_run(1, 3, 150.0f, 0.1f, 100, c);
  few.npixels = 3;
  Sum_Numors_PX3(list_of({few, px3_run(2, 3, 150.0f, 0.1f, 100, c)}), 2, flags({false, true}), p);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_FLOAT_EQ(p.x_min, 138.0f);  // detector 3
  // One frame gives no step; equal frame angles neither.
  for (const Powder_Numor_Type& r : {px3_run(3, 1, 150.0f, 0.1f, 100, c), px3_run(4, 3, 150.0f, 0.0f, 100, c)}) {
    Sum_Numors_PX3(list_of({r}), 1, flags({true}), p);
    EXPECT_TRUE(InstrmData_Error_Flag) << r.numor;
    EXPECT_EQ(p.npts, 0);
  }
  // A run measured downwards is rebinned like one measured upwards.
  auto line = [](float a) { return 2.0f * a; };
  Sum_Numors_PX3(list_of({px3_run(5, 4, 150.3f, -0.1f, 100, line)}), 1, flags({true}), p);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_NEAR(p.x_min, 6.0f, 1e-4f);
  EXPECT_NEAR(p.y(2), line(p.x(2)), 1e-3f);
}

}  // namespace korv_instrm_data_summation_test
