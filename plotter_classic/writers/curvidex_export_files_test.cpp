/*
 * Runs the export writers on small in-memory stores and checks the files they leave in a scratch
 * folder. A test fills a store with make_store and set_pattern, then sets the selection, file
 * names and limits itself, because the helpers leave those alone. Recorder supplies the box and
 * log callbacks, and range or save dialogs are replaced by lambdas that answer at once. In "CMD"
 * mode no dialog is consulted: the limits come from the store's scan state and the file name from
 * the input file. Expected text is compared whole where the layout matters and as parsed numbers
 * where rounding could differ.
 */
#include "curvidex_export_files.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "curvidex_store.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_test_files.h"
#include "korv_test_oracle.h"
#include "korv_test_programs.h"
#include "korv_test_shell.h"

namespace curvidex_export_files_test {

using namespace curvidex_classic;
using korv::io::fmt;

// A store of a few patterns with sigma columns of their own.
curvidex_params make_store(int patterns = 4, int points = 2000) {
  // The dimensions go in before allocate_arrays is called, and the sigma arrays are then replaced
  // by zero-filled ones of points by patterns. A fresh store therefore has no sigma column until
  // set_pattern gives one.
  curvidex_params p;
  p.dims.Max_Patterns = patterns;
  p.dims.MaxPoints = points;
  EXPECT_EQ(allocate_arrays(p), "");
  p.store.sigY = korv::Array2<float>(points, patterns, 0.0f);
  p.store.sigma = korv::Array1<int>(patterns, 0);
  p.store.raw_sigma = korv::Array1<int>(patterns, 0);
  return p;
}

// Copies 0-based vectors into the 1-based store, so x[0] lands in X(1, pat). The length of x is
// the point count, hence y, and sig when given, must be at least as long. Without sig the flag
// sigma(pat) goes to 0 and older sigY values stay behind it unused. nb_patterns only ever grows:
// filling pattern 3 alone makes it 3, and refilling pattern 2 later does not lower it.
void set_pattern(curvidex_params& p, int pat, const std::vector<float>& x, const std::vector<float>& y,
                 const std::vector<float>& sig = {}) {
  p.store.nombre_de_points(pat) = int(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    p.store.X(int(i) + 1, pat) = x[i];
    p.store.Y(int(i) + 1, pat) = y[i];
    if (!sig.empty()) p.store.sigY(int(i) + 1, pat) = sig[i];
  }
  p.store.sigma(pat) = sig.empty() ? 0 : 1;
  p.state.selection.nb_patterns = std::max(p.state.selection.nb_patterns, pat);
}

// Keeps what a writer says, in order, as (title, message) pairs and log lines. The callbacks
// capture this, so the Recorder has to outlive the services made from it and must stay where it
// is; passing rec.services() as a temporary is fine.
struct Recorder {
  std::vector<std::pair<std::string, std::string>> boxes;
  std::vector<std::string> log;
  Writer_Services services() {
    Writer_Services s;
    s.box = [this](const std::string& t, const std::string& m) { boxes.emplace_back(t, m); };
    s.log = [this](const std::string& l) { log.push_back(l); };
    return s;
  }
};

// The numbers of a data line.
std::vector<double> numbers(const std::string& line) {
  // std::stod throws on a word that is no number, so a header line passed here by mistake fails
  // the test instead of giving a wrong value.
  std::vector<double> r;
  for (const std::string& w : korv::test::words(line)) r.push_back(std::stod(w));
  return r;
}

// One decimal is given up for each power of ten, and the width shrinks with it: 12345 has exponent
// 4, hence 8 - 4 = 4 decimals in a width of 18 - 4 = 14. 9.99 and 10.0 sit on either side of a
// decade, 1.0e8 is the last value with a format of its own, and 2.0e8, zero and negatives fall
// back to F18.8.
TEST(CurvidexExportFiles, YFormatOfAMagnitude) {
  const std::pair<float, const char*> cases[] = {{1.0f, "F18.8"},     {12345.0f, "F14.4"}, {9.99f, "F18.8"},
                                                 {10.0f, "F17.7"},    {1.0e8f, "F10.0"},   {2.0e8f, "F18.8"},
                                                 {0.5f, "F18.8"},     {0.0f, "F18.8"},     {-3.0f, "F18.8"}};
  for (const auto& [v, f] : cases) EXPECT_EQ(get_yformat(v), f) << v;
}

TEST(CurvidexExportFiles, XyFromTheMenuReadsBack) {
  korv::test::Scratch_Dir dir("xy_menu");
  curvidex_params p = make_store();
  // The range answered below is 10 to 11, so the first and last points lie just outside it and the
  // second and fourth exactly on its ends.
  set_pattern(p, 1, {9.5f, 10.0f, 10.5f, 11.0f, 11.5f}, {100.0f, 250.25f, 4000.5f, 12.0f, 7.0f},
              {10.0f, 15.8f, 63.25f, 3.5f, 2.6f});
  // This path serves twice: its name part gives quartz_dat.XY, the dot turned into an underscore,
  // and its folder becomes data_dir, although the file itself goes to the folder passed as the
  // last argument.
  p.store.data_file_features(1).full_path = "/data/run/quartz.dat";
  p.store.data_file_features(1).format_code = 1;
  p.state.selection.selected_pattern = 1;
  p.state.legends.x_legend = "2 Theta (deg.)";
  p.state.legends.y_legend = "Intensity (arb. units)";
  Export_Values v;
  Export_State st;
  Recorder rec;
  Writer_Services svc = rec.services();
  svc.xy_range = [](float& a, float& b, int& header, int& esds) {
    a = 10.0f, b = 11.0f, header = 1, esds = 1;
    return true;
  };
  const std::string path = save_as_xy_file(p, v, st, svc, "", "", 1.0f, dir.path.string());
  EXPECT_EQ(std::filesystem::path(path).filename(), "quartz_dat.XY");
  EXPECT_EQ(p.state.dirs.data_dir, "/data/run/");
  const std::vector<std::string> lines = korv::test::read_lines(path);
  // Eight header lines and the three points from 10.0 to 11.0.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "! Initial file:   /data/run/quartz.dat");
  EXPECT_EQ(lines[1], "! Initial format:   1");
  // The wavelengths and their ratio are those of a default Export_Values, since v is left
  // untouched.
  EXPECT_EQ(lines[2], "! WAVE (A):      1.54060     1.54439     0.50000");
  // The factor line is written for every factor above 1.0e-6.
  EXPECT_EQ(lines[3], "! REM : data have been multiplied by     1.0000");
  // A label of 11 characters followed by the legend padded to 256, so the line has the same length
  // whatever the legend.
  EXPECT_EQ(lines[4].size(), 11u + 256u);
  EXPECT_EQ(lines[6], "!     X         Y        sig_Y");
  EXPECT_EQ(lines[7], "!" + std::string(80, '-'));
  // 1X,F10.4,2F15.5: both range ends included.
  EXPECT_EQ(lines[8], "    10.0000      250.25000       15.80000");
  // Read back as numbers with a tolerance, because 15.8 and the like have no exact float.
  const double want[3][3] = {{10.0, 250.25, 15.8}, {10.5, 4000.5, 63.25}, {11.0, 12.0, 3.5}};
  for (int i = 0; i < 3; ++i) {
    const std::vector<double> got = numbers(lines[8 + i]);
    ASSERT_EQ(got.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[i][k], 1e-4);
  }
  EXPECT_EQ(st.NPTS, 3);
  EXPECT_EQ(rec.boxes.back().second, " The " + path + " has been created: it contains     3 points");

  // A range with no point: the header alone, 0 points; a cancelled dialog
  // writes nothing.
  svc.xy_range = [](float& a, float& b, int&, int& esds) {
    a = 50.0f, b = 60.0f, esds = 0;
    return true;
  };
  // The lambda leaves the header flag as it received it, and the 8 lines show that it arrives set.
  // With esds at 0 the sig_Y title goes too, and NPTS has to fall from 3 to 0 rather than keep the
  // previous count.
  const std::string empty = save_as_xy_file(p, v, st, svc, "", "", 1.0f, dir.path.string());
  EXPECT_EQ(korv::test::read_lines(empty).size(), 8u);
  EXPECT_EQ(korv::test::read_lines(empty)[6], "!     X         Y");
  EXPECT_EQ(korv::test::read_lines(empty)[7], "!" + std::string(80, '-'));
  EXPECT_EQ(st.NPTS, 0);
  // Removed so that the cancelled dialog below can be shown to create nothing; otherwise the file
  // of this export would still be there.
  std::filesystem::remove(empty);
  svc.xy_range = [](float&, float&, int&, int&) { return false; };
  EXPECT_EQ(save_as_xy_file(p, v, st, svc, "", "", 1.0f, dir.path.string()), "");
  EXPECT_FALSE(std::filesystem::exists(empty));
}

// Counts that are no finite number (-Inf, 1e39 read as infinity, NaN) and
// 3e9 in the INSTRM=0 file's I8 are refused: nothing written, the point
// named.  A value wider than its field is written whole, so that the file
// reads back: a time of flight of 123456.5 in the F10.4 of X, 3e9 counts in
// the F15.5 of Y.
TEST(CurvidexExportFiles, ValuesBeyondTheirFieldsWriteNothing) {
  {
    korv::test::Scratch_Dir dir("xy_wide");
    curvidex_params p = make_store();
    // Both wide values are exact in a float (3.0e9 is 11718750 times 256), so the digits expected
    // below do not depend on rounding.
    set_pattern(p, 1, {9.5f, 123456.5f}, {100.0f, 3.0e9f});
    p.store.data_file_features(1).full_path = (dir.path / "tof.dat").string();
    p.state.selection.selected_pattern = 1;
    Export_Values v;
    Export_State st;
    Recorder rec;
    Writer_Services svc = rec.services();
    svc.xy_range = [](float& a, float& b, int& header, int& esds) {
      a = 0.0f, b = 2.0e5f, header = 0, esds = 0;
      return true;
    };
    ASSERT_NE(save_as_xy_file(p, v, st, svc, "", "", 1.0f, dir.path.string()), "");
    const std::vector<std::string> lines = korv::test::read_lines((dir.path / "tof_dat.XY").string());
    // With the header flag at 0 the data start on the first line, and a blank still separates the
    // two columns although both numbers outgrow their widths.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "     9.5000      100.00000");
    EXPECT_EQ(lines[1], "  123456.5000 3000000000.00000");
  }
  const float inf = std::numeric_limits<float>::infinity();
  // The bad value is the second of three points, all inside 9 to 11, so the message must name
  // point 2, counted from 1. The check has to come before the file is put in place, because no
  // file may remain.
  for (const float bad : {-inf, inf, std::numeric_limits<float>::quiet_NaN()}) {
    korv::test::Scratch_Dir dir("xy_bad");
    curvidex_params p = make_store();
    set_pattern(p, 1, {9.5f, 10.0f, 10.5f}, {100.0f, bad, 4000.5f});
    p.store.data_file_features(1).full_path = (dir.path / "quartz.dat").string();
    p.state.selection.selected_pattern = 1;
    Export_Values v;
    Export_State st;
    Recorder rec;
    Writer_Services svc = rec.services();
    svc.xy_range = [](float& a, float& b, int& header, int& esds) {
      a = 9.0f, b = 11.0f, header = 1, esds = 0;
      return true;
    };
    EXPECT_EQ(save_as_xy_file(p, v, st, svc, "", "", 1.0f, dir.path.string()), "") << bad;
    EXPECT_FALSE(std::filesystem::exists(dir.path / "quartz_dat.XY")) << bad;
    ASSERT_FALSE(rec.boxes.empty());
    EXPECT_NE(rec.boxes.back().second.find("The point 2 holds no finite number"), std::string::npos) << rec.boxes.back().second;
  }
  korv::test::Scratch_Dir dir("instrm0_bad");
  curvidex_params p = make_store();
  std::vector<float> x, y;
  // Twenty points pass the minimum of 12, so a refusal here can only come from the count. The step
  // is (19.5 - 10) / (20 - 11) = 1.0556, and the grid misses the peak at X = 13.5; its fourth
  // point, 13.167, lies on the peak's flank, where the spline is still far above the 99999999 that
  // eight digits can hold.
  for (int i = 0; i < 20; ++i) {
    x.push_back(10.0f + 0.5f * i);
    y.push_back(i == 7 ? 3.0e9f : 100.0f);
  }
  set_pattern(p, 1, x, y);
  p.state.selection.selected_pattern = 1;
  p.store.data_file_features(1).format_code = 1;
  p.state.files.input_file_name = (dir.path / "scan.dat").string();
  Export_Values v;
  Export_State st;
  Recorder rec;
  EXPECT_EQ(save_as_instrm_0_file(p, v, st, rec.services(), "CMD"), "");
  EXPECT_FALSE(std::filesystem::exists(dir.path / "scan_INSTRM0.dat"));
  EXPECT_NE(rec.boxes.back().second.find("does not fit its 8-digit field"), std::string::npos);
}

TEST(CurvidexExportFiles, DifferenceOfTwoTimeOfFlightPatterns) {
  korv::test::Scratch_Dir dir("xy_substract");
  curvidex_params p = make_store();
  // The sigmas form the triples 3-4-5 and 5-12-13, so the combined values come out as whole
  // numbers.
  set_pattern(p, 1, {1000.0f, 1010.0f}, {50.0f, 60.0f}, {3.0f, 5.0f});
  set_pattern(p, 2, {1000.0f, 1010.0f}, {20.0f, 30.0f}, {4.0f, 12.0f});
  set_pattern(p, 3, {1000.0f, 1010.0f}, {30.0f, 30.0f}, {1.0f, 1.0f});
  p.store.data_file_features(1).full_path = "/d/a.dat";
  p.store.data_file_features(2).full_path = "/d/b.dat";
  // Pattern 3 is selected on purpose: the difference must come from patterns 1 and 2 whatever the
  // selection, while the plain export further down must take pattern 3.
  p.state.selection.selected_pattern = 3;
  p.state.x.two_theta_data = false;
  p.state.x.tof_data = true;
  // Command mode reads its limits here; rec.services() has no range dialog to answer.
  p.state.scan.export_x_min = 0.0f;
  p.state.scan.export_x_max = 2000.0f;
  Export_Values v;
  Export_State st;
  Recorder rec;
  const std::string path = save_as_xy_file(p, v, st, rec.services(), "CMD", "SUBSTRACT", 2.0f, dir.path.string());
  EXPECT_EQ(std::filesystem::path(path).filename(), "a-b.xy");
  const std::vector<std::string> lines = korv::test::read_lines(path);
  // Six header lines and two points. The first row is X = 1000, Y = (50 - 20) * 2 = 60 and sigma =
  // 5 * 2 = 10, and the factor scales both columns.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "! File 1 : /d/a.dat");
  EXPECT_EQ(lines[2], "! File_1 - file_2 data");
  EXPECT_EQ(lines[3], "! REM : data (and sigmas) have been multiplied by     2.0000");
  // sqrt(3^2 + 4^2) = 5 and sqrt(5^2 + 12^2) = 13, times 2; Y in F18.8 (factor 2).
  EXPECT_EQ(lines[6], " " + fmt("(f15.5)", 1000.0f) + fmt("(f18.8)", 60.0f) + fmt("(f18.8)", 10.0f));
  EXPECT_NEAR(numbers(lines[7])[2], 26.0, 1e-5);
  EXPECT_TRUE(rec.boxes.empty());

  // A plain export of time-of-flight data keeps the pattern's own sigma.
  p.state.files.input_file_name = (dir.path / "c.dat").string();
  // In command mode the remembered flag decides whether sigmas are written, as there is no dialog
  // to ask.
  st.xy_save_esds = 1;
  // No folder is passed, so the file goes beside input_file_name. Pattern 3 has Y = 30 and sigma =
  // 1, which tells it apart from the sqrt(30) = 5.477 that a sigma derived from the counts would
  // give.
  const std::string plain = save_as_xy_file(p, v, st, rec.services(), "CMD", "", 1.0f);
  EXPECT_EQ(plain, (dir.path / "c_dat.XY").string());
  const std::vector<std::string> pl = korv::test::read_lines(plain);
  ASSERT_EQ(pl.size(), 9u);
  EXPECT_EQ(pl[7], "  1000.0000       30.00000        1.00000");
}

TEST(CurvidexExportFiles, Instrm0OnAConstantStep) {
  korv::test::Scratch_Dir dir("instrm0");
  curvidex_params p = make_store(3, 3000);
  // 1011 points from 10 to 20 of a smooth curve.
  std::vector<float> x, y;
  // The data are 10 / 1010 = 0.0099 apart while the export step is 10 / (1011 - 11) = 0.01. The
  // output points therefore fall mostly between data points, and the spline is tested rather than
  // a copy of the input.
  for (int i = 0; i < 1011; ++i) {
    x.push_back(10.0f + 10.0f * float(i) / 1010.0f);
    y.push_back(1000.0f + 500.0f * std::sin(x.back()));
  }
  set_pattern(p, 1, x, y);
  p.state.selection.selected_pattern = 1;
  p.store.data_file_features(1).format_code = 1;
  p.store.curvidex_data_file(1).label = "Free format X,Y";
  p.state.files.input_file_name = (dir.path / "scan.dat").string();
  Export_Values v;
  v.data_title = "Quartz";
  v.mean_cell_count = 3.0f;  // another pattern's: not applied here
  Export_State st;
  Recorder rec;
  const std::string path = save_as_instrm_0_file(p, v, st, rec.services(), "CMD");
  EXPECT_EQ(path, (dir.path / "scan_INSTRM0.dat").string());
  EXPECT_EQ(st.NPTS, 1001);
  EXPECT_FLOAT_EQ(p.state.scan.export_x_step, 0.01f);
  const std::vector<std::string> lines = korv::test::read_lines(path);
  // Six header lines, the range line, then 1001 counts at ten to a row: 100 full rows of 80
  // characters and a last one holding a single count of 8.
  ASSERT_EQ(lines.size(), 6u + 1u + 101u);
  EXPECT_EQ(lines[0], "! INSTRM_0 file created by Curvidex:");
  EXPECT_EQ(lines[2].size(), 19u + 256u);
  EXPECT_EQ(lines[3], "!  WAVE (A):          " + fmt("(3(2x,f10.5))", 1.54060f, 1.54439f, 0.5f));
  EXPECT_EQ(lines[4], "! ");
  EXPECT_EQ(lines[6], "      10.000000       0.010000      20.000000  Quartz");
  EXPECT_EQ(lines[7].size(), 80u);
  EXPECT_EQ(lines.back().size(), 8u);
  // The counts follow the curve itself to within rounding.
  std::vector<double> counts;
  // The counts are cut by position, eight characters at a time, since adjacent I8 fields need no
  // blank between them.
  for (std::size_t i = 7; i < lines.size(); ++i)
    for (std::size_t c = 0; c + 8 <= lines[i].size(); c += 8) counts.push_back(std::stod(lines[i].substr(c, 8)));
  ASSERT_EQ(counts.size(), 1001u);
  // Rounding to a whole count costs up to 0.5; the remaining 0.1 is for the spline and single
  // precision.
  for (int k = 0; k < 1001; k += 50) EXPECT_NEAR(counts[k], 1000.0 + 500.0 * std::sin(10.0 + 0.01 * k), 0.6) << k;
  // Where scipy is installed, every count is also compared with a spline whose end slopes are
  // those of the end intervals and whose values are rounded by the same floor(s + 0.5). The values
  // are passed with nine significant digits, enough to restore a float exactly. A difference of
  // one count is accepted, because a value close to a half can round either way in single and
  // double precision.
  if (korv_test_oracle::have_module("scipy")) {
    std::string script = "import numpy as np\nfrom scipy.interpolate import CubicSpline\nx=np.array([";
    for (float xi : x) script += fmt("(es16.8)", xi) + ",";
    script += "])\ny=np.array([";
    for (float yi : y) script += fmt("(es16.8)", yi) + ",";
    script += "])\ns=CubicSpline(x,y,bc_type=((1,(y[1]-y[0])/(x[1]-x[0])),(1,(y[-1]-y[-2])/(x[-1]-x[-2]))))\n"
              "for k in range(1001): print(int(np.floor(s(10+0.01*k)+0.5)))\n";
    const std::vector<double> oracle = korv_test_oracle::run_numbers(script, "instrm0_spline");
    ASSERT_EQ(oracle.size(), 1001u);
    int off = 0;
    for (int k = 0; k < 1001; ++k) off += std::fabs(oracle[k] - counts[k]) > 1.0;
    EXPECT_EQ(off, 0);
  }

  // Eleven points leave no step: refused; twelve are enough.
  set_pattern(p, 2, std::vector<float>(x.begin(), x.begin() + 11), std::vector<float>(y.begin(), y.begin() + 11));
  p.state.selection.selected_pattern = 2;
  EXPECT_EQ(save_as_instrm_0_file(p, v, st, rec.services(), "CMD"), "");
  EXPECT_NE(rec.boxes.back().second.find("12 at least"), std::string::npos);
  set_pattern(p, 2, std::vector<float>(x.begin(), x.begin() + 12), std::vector<float>(y.begin(), y.begin() + 12));
  // With twelve points the step is the whole range divided by 12 - 11 = 1, which leaves the first
  // and the last point only.
  EXPECT_NE(save_as_instrm_0_file(p, v, st, rec.services(), "CMD"), "");
  EXPECT_EQ(st.NPTS, 2);

  // The same curve with X running downwards: the step is -0.01 and the
  // counts follow the curve from 20 down to 10.
  std::vector<float> xd(x.rbegin(), x.rend()), yd(y.rbegin(), y.rend());
  // Pattern 2 is refilled with all 1011 points, and the step follows from its range: (10 - 20) /
  // (1011 - 11) = -0.01. The input name has not changed, so this export replaces the
  // scan_INSTRM0.dat written above.
  set_pattern(p, 2, xd, yd);
  const std::string down = save_as_instrm_0_file(p, v, st, rec.services(), "CMD");
  ASSERT_EQ(down, (dir.path / "scan_INSTRM0.dat").string()) << rec.boxes.back().second;
  EXPECT_EQ(st.NPTS, 1001);
  EXPECT_FLOAT_EQ(p.state.scan.export_x_step, -0.01f);
  const std::vector<std::string> back = korv::test::read_lines(down);
  ASSERT_EQ(back.size(), 6u + 1u + 101u);
  EXPECT_EQ(back[6], "      20.000000      -0.010000      10.000000  Quartz");
  std::vector<double> descending;
  for (std::size_t i = 7; i < back.size(); ++i)
    for (std::size_t c = 0; c + 8 <= back[i].size(); c += 8) descending.push_back(std::stod(back[i].substr(c, 8)));
  ASSERT_EQ(descending.size(), 1001u);
  for (int k = 0; k < 1001; k += 50) EXPECT_NEAR(descending[k], 1000.0 + 500.0 * std::sin(20.0 - 0.01 * k), 0.6) << k;
}

TEST(CurvidexExportFiles, Instrm0CountsRoundedAndTheCellCountOfItsOwnFormat) {
  korv::test::Scratch_Dir dir("instrm0_round");
  struct Case {
    float y;
    int code;
    float mean_cell_count;
    int count;  // floor(y * factor + 0.5)
  };
  // Halves go up, also below zero: floor(2.5 + 0.5) = 3 but floor(-2.5 + 0.5) = -2. The cell count
  // multiplies Y for format codes 3 and 7 and is ignored for code 1: 2.4 with a cell count of 5
  // gives 2 under code 1 and 12 under code 3.
  const Case cases[] = {{2.5f, 1, 1.0f, 3}, {-2.5f, 1, 1.0f, -2}, {2.4f, 1, 5.0f, 2}, {2.4f, 3, 5.0f, 12},
                        {1.5f, 7, 2.0f, 3}};
  for (const Case& c : cases) {
    curvidex_params p = make_store(2, 100);
    std::vector<float> x;
    // A constant pattern has a constant spline, so the count depends on factor and rounding alone
    // and not on where the grid falls.
    for (int i = 0; i < 20; ++i) x.push_back(float(i));
    set_pattern(p, 1, x, std::vector<float>(20, c.y));
    p.state.selection.selected_pattern = 1;
    p.store.data_file_features(1).format_code = c.code;
    p.store.data_file_features(1).full_path = "/x/flat.dat";
    Export_Values v;
    v.mean_cell_count = c.mean_cell_count;
    Export_State st;
    Recorder rec;
    Writer_Services svc = rec.services();
    // From 1 to 3 by 0.5 makes five points, which fit on one row of counts.
    svc.instrm0_range = [](float& a, float& s, float& b, int& h) {
      a = 1.0f, s = 0.5f, b = 3.0f, h = 0;
      return true;
    };
    const std::string path = save_as_instrm_0_file(p, v, st, svc, "", dir.path.string());
    EXPECT_EQ(std::filesystem::path(path).filename(), "flat_INSTRM0.dat");
    const std::vector<std::string> lines = korv::test::read_lines(path);
    // Without the header texts the counts still stand on the sixth line, and the first line is
    // blank rather than absent, so the position of the data is the same for a reader that skips
    // lines.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "");
    std::string row;
    for (int k = 0; k < 5; ++k) row += fmt("(i8)", c.count);
    EXPECT_EQ(lines[5], row) << c.y << " " << c.code;
  }
  // A step that is not positive is refused.
  curvidex_params p = make_store(2, 100);
  set_pattern(p, 1, {1, 2, 3}, {1, 2, 3});
  p.state.selection.selected_pattern = 1;
  Export_Values v;
  Export_State st;
  Recorder rec;
  Writer_Services svc = rec.services();
  // A step of zero would never get from 1 to 3, so it has to be caught before any point is
  // computed; one box says so.
  svc.instrm0_range = [](float& a, float& s, float& b, int&) {
    a = 1.0f, s = 0.0f, b = 3.0f;
    return true;
  };
  EXPECT_EQ(save_as_instrm_0_file(p, v, st, svc, "", dir.path.string()), "");
  EXPECT_EQ(rec.boxes.size(), 1u);
}

TEST(CurvidexExportFiles, SingleScansAndTheirBufferFile) {
  // Nine and ten scans stand on either side of the change from one digit to two in the scan
  // number, which is padded with a zero so that the names sort in scan order.
  for (int scans : {9, 10}) {
    korv::test::Scratch_Dir dir("single_scans");
    curvidex_params p = make_store(12, 50);
    for (int i = 1; i <= scans; ++i) set_pattern(p, i, {10.0f, 10.02f}, {16.0f, 25.0f});
    // 1.0e10 is exact in a float and its root is exactly 100000, so the whole line can be compared
    // as text further down.
    p.store.Y(1, 3) = 1.0e10f;  // wider than F15.5: written whole
    p.store.data_file_features(1).full_path = "/raw/multi.uxd";
    // 0.01 counts as no temperature: scan 1 gets neither a header line nor an entry in the buffer
    // file, while the 12.5 of scan 2 gets both.
    p.store.Temperature(1) = 0.01f;
    p.store.Temperature(2) = 12.5f;
    p.state.files.raw_file_name = "/raw/multi.uxd";
    Export_Values v;
    v.data_title = "sample";
    Recorder rec;
    const std::string buffer = save_as_single_scans(p, v, rec.services(), dir.path.string());
    const std::vector<std::string> list = korv::test::read_lines(buffer);
    ASSERT_EQ(int(list.size()), scans);
    EXPECT_EQ(list[0], scans == 9 ? "multi_s1.dat" : "multi_s01.dat");
    EXPECT_EQ(list[1], (scans == 9 ? "multi_s2.dat" : "multi_s02.dat") + std::string("       12.50"));
    EXPECT_EQ(list.back(), scans == 9 ? "multi_s9.dat" : "multi_s10.dat");
    const std::vector<std::string> one = korv::test::read_lines((dir.path / list[0]).string());
    // Ten header lines and two points. No sigma was given to set_pattern, so the third column is
    // the root of Y: 5 for a Y of 25.
    ASSERT_EQ(one.size(), 12u);
    EXPECT_EQ(one[0], "! File created by Curvidex ");
    EXPECT_EQ(one[2], "! SCAN #:               1");
    EXPECT_EQ(one[8], "! NUMBER OF DATA:         2");
    // X, Y and sqrt(Y).
    EXPECT_EQ(one[11], fmt("(1x,3f15.5)", 10.02f, 25.0f, 5.0f));
    // The buffer line of scan 2 carries the temperature after the name, so the name is cut at the
    // first blank before it is opened.
    const std::vector<std::string> second = korv::test::read_lines((dir.path / list[1].substr(0, list[1].find(' '))).string());
    ASSERT_EQ(second.size(), 13u);
    EXPECT_EQ(second[8], "! TEMPERATURE          12.50");
    const std::vector<std::string> third = korv::test::read_lines((dir.path / list[2]).string());
    ASSERT_EQ(third.size(), 12u);
    EXPECT_EQ(third[10], "        10.00000 10000000000.00000   100000.00000");
    EXPECT_EQ(rec.boxes.back().second, fmt("(i4)", scans) + " individual scan files have been created (INSTRM10 format).");
  }
}

TEST(CurvidexExportFiles, SupFileOfACalculatedPattern) {
  korv::test::Scratch_Dir dir("sup");
  const korv::test::Current_Folder here(dir.path);  // a bare name, as typed
  curvidex_params p = make_store();
  // Only pattern 3 is filled and selected_pattern is not set: the writer has to go by its pat
  // argument.
  set_pattern(p, 3, {1.0f, 2.0f}, {3.0f, 4.0f}, {0.5f, 0.25f});
  Export_Values v;
  v.calculation_comment = "difference of a.dat and b.dat";
  Export_State st;
  Recorder rec;
  Writer_Services svc = rec.services();
  svc.logging = true;
  // The dialog answers without an extension, and the writer must add .XY before the name is used
  // in the header, the log, the box and the return value.
  svc.save_dialog = [&](const std::string&, const std::string&, const std::string&, const std::string&,
                        const std::string&) { return std::string("diff"); };
  const std::string path = save_as_sup_file(p, v, st, svc, 3);
  EXPECT_EQ(path, std::string("diff.XY"));
  const std::vector<std::string> lines = korv::test::read_lines(path);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "! difference of a.dat and b.dat");
  EXPECT_EQ(lines[4], "! File: diff.XY");
  EXPECT_EQ(lines[6], std::string(10, ' ') + fmt("(3(2x,f15.5))", 1.0f, 3.0f, 0.5f));
  EXPECT_EQ(rec.log[0], "> Save data in \"diff.XY\" file");
  EXPECT_EQ(rec.boxes.back().second, "The diff.XY has been created");
  svc.save_dialog = [](const std::string&, const std::string&, const std::string&, const std::string&,
                       const std::string&) { return std::string(); };
  // An empty answer stands for a cancelled dialog and yields an empty path.
  EXPECT_EQ(save_as_sup_file(p, v, st, svc, 3), "");
}

// The command-file names follow the file part of the data file: a dot or a
// blank of a folder never counts as its extension.
TEST(CurvidexExportFiles, CommandFileNamesFromTheFilePart) {
  korv::test::Scratch_Dir dir("xy_names");
  // The folders hold dots and a blank, so a search for the extension over the whole path would cut
  // in the wrong place.
  std::filesystem::create_directories(dir.path / "j.doe" / "run 2.v1");
  const std::string folder = (dir.path / "j.doe" / "run 2.v1").string() + "/";
  struct Case {
    std::string input, xy, instrm0;
  };
  // The X,Y name turns the last dot into an underscore, or puts an underscore in front when there
  // is none: scan.dat gives scan_dat.XY, scan gives _scan.XY. The INSTRM=0 name drops the
  // extension instead. In Müller.b.xy only the last dot counts, and the non-ASCII letter must come
  // through unchanged.
  const Case cases[] = {
      {folder + "scan.dat", folder + "scan_dat.XY", folder + "scan_INSTRM0.dat"},
      {folder + "scan", folder + "_scan.XY", folder + "scan_INSTRM0.dat"},
      {folder + "Müller.b.xy", folder + "Müller.b_xy.XY", folder + "Müller.b_INSTRM0.dat"},
  };
  curvidex_params p = make_store(3, 3000);
  std::vector<float> x, y;
  // Twenty points, because the INSTRM=0 export in command mode needs at least 12.
  for (int i = 0; i < 20; ++i) x.push_back(10.0f + float(i)), y.push_back(100.0f + float(i));
  set_pattern(p, 1, x, y);
  p.state.selection.selected_pattern = 1;
  p.state.scan.export_x_min = 0.0f, p.state.scan.export_x_max = 100.0f;
  for (const Case& c : cases) {
    p.state.files.input_file_name = c.input;
    Export_Values v;
    Export_State st;
    Recorder rec;
    EXPECT_EQ(save_as_xy_file(p, v, st, rec.services(), "CMD", "", 1.0f), c.xy);
    EXPECT_TRUE(std::filesystem::exists(c.xy)) << c.xy;
    EXPECT_EQ(save_as_instrm_0_file(p, v, st, rec.services(), "CMD"), c.instrm0);
    EXPECT_TRUE(std::filesystem::exists(c.instrm0)) << c.instrm0;
  }
}

// A write that fails half way (the disk full) leaves the older file byte
// for byte and keeps the failure for the command file; the menu form says
// it in a box, the command-file form leaves the saying to the run.
TEST(CurvidexExportFiles, FailedWritesLeaveTheOlderFiles) {
  korv::test::Scratch_Dir dir("xy_full");
  curvidex_params p = make_store(12, 3000);
  std::vector<float> x, y;
  for (int i = 0; i < 200; ++i) x.push_back(10.0f + 0.05f * float(i)), y.push_back(1000.0f + float(i));
  set_pattern(p, 1, x, y);
  set_pattern(p, 2, x, y);
  p.state.selection.selected_pattern = 1;
  p.store.data_file_features(1).full_path = (dir.path / "scan.dat").string();
  p.store.data_file_features(1).format_code = 1;
  p.state.files.input_file_name = (dir.path / "scan.dat").string();
  p.state.files.raw_file_name = (dir.path / "scan.uxd").string();
  p.state.scan.export_x_min = 0.0f, p.state.scan.export_x_max = 100.0f;
  struct Case {
    const char* what;
    const char* file;  // the older file in the way
    bool box;          // the menu form
    std::function<std::string(Export_State&, const Writer_Services&)> write;
  };
  const Export_Values v;
  const std::string folder = dir.path.string();
  // Each entry pairs a writer with the older file its name rule leads to. The two command-file
  // forms pass no folder and follow input_file_name; the others get the folder as an argument.
  const Case cases[] = {
      {"xy from the menu", "scan_dat.XY", true,
       [&](Export_State& st, const Writer_Services& svc) {
         return save_as_xy_file(p, v, st, svc, "", "", 1.0f, folder);
       }},
      {"xy of a command file", "scan_dat.XY", false,
       [&](Export_State& st, const Writer_Services& svc) { return save_as_xy_file(p, v, st, svc, "CMD", "", 1.0f); }},
      {"instrm0 of a command file", "scan_INSTRM0.dat", false,
       [&](Export_State& st, const Writer_Services& svc) { return save_as_instrm_0_file(p, v, st, svc, "CMD"); }},
      {"single scans", "scan_s1.dat", true,
       [&](Export_State&, const Writer_Services& svc) { return save_as_single_scans(p, v, svc, folder); }},
  };
  const std::string older = "! an older export\n 10.0 1.0\n";
  for (const Case& c : cases) {
    // Each case starts from two patterns and an emptied folder that holds the older file alone, so
    // the count of one file at the end speaks for this case only.
    p.state.selection.nb_patterns = 2;
    for (const auto& [name, bytes] : korv::test::folder_files(dir.path)) std::filesystem::remove(dir.path / name);
    korv::test::write_file((dir.path / c.file).string(), older);
    Export_State st;
    Recorder rec;
    Writer_Services svc = rec.services();
    svc.xy_range = [](float& a, float& b, int& header, int& esds) {
      a = 0.0f, b = 100.0f, header = 1, esds = 0;
      return true;
    };
    // p is shared by the cases, so a message left by the previous one could satisfy the check
    // below if it stayed.
    p.state.command.write_failure.clear();
    // The fault is switched on around the writer call only; the older file is prepared before it
    // and read back after it without the fault.
    korv::io::set_write_fault(100);
    const std::string written = c.write(st, svc);
    korv::io::set_write_fault(-1);
    EXPECT_EQ(written, "") << c.what;
    EXPECT_EQ(korv::test::read_file((dir.path / c.file).string()), older) << c.what;
    EXPECT_NE(p.state.command.write_failure.find(c.file), std::string::npos)
        << c.what << ": " << p.state.command.write_failure;
    // The box must begin with this text, and the command-file forms must not show it, although
    // write_failure is filled in both.
    const bool boxed = !rec.boxes.empty() && rec.boxes.back().second.find("! Unable to write the file ") == 0;
    EXPECT_EQ(boxed, c.box) << c.what;
    // Nothing else left: no temporary file, no list of scans half written.
    EXPECT_EQ(korv::test::folder_files(dir.path).size(), 1u) << c.what;
  }
}

// A name chosen in the save dialog that is the file of a loaded pattern is
// refused before anything is written, the file byte for byte.
TEST(CurvidexExportFiles, ALoadedFileIsNeverWrittenOver) {
  korv::test::Scratch_Dir dir("xy_over_input");
  curvidex_params p = make_store();
  set_pattern(p, 1, {1.0f, 2.0f}, {3.0f, 4.0f});
  set_pattern(p, 2, {1.0f, 2.0f}, {5.0f, 6.0f});
  const std::string data = (dir.path / "quartz.XY").string(), old = " 1.0 3.0\n 2.0 4.0\n";
  korv::test::write_file(data, old);
  // Pattern 1 owns the file and pattern 2 is the one exported: the name is checked against the
  // loaded patterns, not just against the pattern being written.
  p.store.data_file_features(1).full_path = data;
  Export_Values v;
  Export_State st;
  Recorder rec;
  Writer_Services svc = rec.services();
  // The same file spelled with a "." in its path, so comparing the two names as plain text would
  // miss it.
  svc.save_dialog = [&](const std::string&, const std::string&, const std::string&, const std::string&,
                        const std::string&) { return (dir.path / "." / "quartz.XY").string(); };
  EXPECT_EQ(save_as_sup_file(p, v, st, svc, 2), "");
  EXPECT_EQ(korv::test::read_file(data), old);
  ASSERT_FALSE(rec.boxes.empty());
  EXPECT_EQ(rec.boxes.back().second, "! " + data + " is named like a file the run writes: refused, nothing written !");
  EXPECT_EQ(korv::test::folder_files(dir.path).size(), 1u);
}

// The X,Y export read by xylib's xyconv, an independent reader of powder
// files: its header lines are passed over and the three columns come back
// as written (X to 1e-4, Y and sigma to 1e-5).
TEST(CurvidexExportFiles, XyExportReadByXylib) {
  // The shell is asked whether the program exists first, so that a machine without it reports a
  // skip and not a failure.
  if (std::system("command -v xyconv >/dev/null 2>&1") != 0) GTEST_SKIP() << "xyconv (libxy-bin) absent";
  korv::test::Scratch_Dir dir("xy_xylib");
  curvidex_params p = make_store();
  std::vector<float> x, y, sig;
  // Y runs from 100 to 100 + 3.125 * 39 * 39 = 4853.125, all exact in a float, and the range
  // answered below takes in all 40 points.
  for (int i = 0; i < 40; ++i) {
    x.push_back(10.0f + 0.025f * float(i));
    y.push_back(100.0f + 3.125f * float(i * i));
    sig.push_back(std::sqrt(y.back()));
  }
  set_pattern(p, 1, x, y, sig);
  p.store.data_file_features(1).full_path = "/data/run/quartz.dat";
  p.store.data_file_features(1).format_code = 1;
  p.state.selection.selected_pattern = 1;
  Export_Values v;
  Export_State st;
  Recorder rec;
  Writer_Services svc = rec.services();
  svc.xy_range = [](float& a, float& b, int& header, int& esds) {
    a = 0.0f, b = 100.0f, header = 1, esds = 1;
    return true;
  };
  const std::string path = save_as_xy_file(p, v, st, svc, "", "", 1.0f, dir.path.string());
  ASSERT_FALSE(path.empty());
  const std::string out = (dir.path / "xylib.txt").string();
  ASSERT_EQ(std::system(("xyconv -s -t text " + korv::test::shell_quoted(path) + " " + korv::test::shell_quoted(out) +
                         " >/dev/null 2>&1").c_str()), 0);
  // Lines that xyconv starts with # are its own remarks, and empty lines hold no data. What
  // remains must be one row per point.
  std::vector<std::vector<double>> rows;
  for (const std::string& line : korv::test::read_lines(out))
    if (!line.empty() && line[0] != '#') rows.push_back(numbers(line));
  ASSERT_EQ(rows.size(), x.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 3u) << i;
    EXPECT_NEAR(rows[i][0], x[i], 1e-4) << i;
    // The tolerance on Y grows with Y, 0.001 at 100 and about 0.05 at 4853, while sigma is held to
    // a fixed 1e-5.
    EXPECT_NEAR(rows[i][1], y[i], 1e-5 * y[i]) << i;
    EXPECT_NEAR(rows[i][2], sig[i], 1e-5) << i;
  }
}

}  // namespace curvidex_export_files_test
