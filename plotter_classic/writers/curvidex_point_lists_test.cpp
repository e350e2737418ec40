#include "curvidex_point_lists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "curvidex_store.h"
#include "korv_io_format.h"
#include "korv_test_files.h"

namespace curvidex_point_lists_test {

using namespace curvidex_classic;
using korv::io::fmt;

curvidex_params make_store() {
  curvidex_params p;
  p.dims.Max_Patterns = 5;
  p.dims.MaxPoints = 100;
  EXPECT_EQ(allocate_arrays(p), "");
  return p;
}

// Pattern 1 measured, pattern 2 the clicked points.
void click(curvidex_params& p, const std::vector<float>& x, const std::vector<float>& y) {
  p.state.selection.nb_patterns = 2;
  p.state.selection.selected_pattern = 1;
  p.state.selection.nb_files_on_screen = 1;
  p.store.data_file_features(1).full_path = "/d/quartz.dat";
  p.store.data_file_features(1).short_name = "quartz.dat";
  p.store.data_file_features(1).format_code = 1;
  p.store.nombre_de_points(2) = int(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    p.store.X(int(i) + 1, 2) = x[i];
    p.store.Y(int(i) + 1, 2) = y[i];
  }
}

struct Answers {
  bool yes = true;
  std::string name;
  std::vector<std::string> boxes, questions, edited;
  Writer_Services services() {
    Writer_Services s;
    s.box = [this](const std::string&, const std::string& m) { boxes.push_back(m); };
    s.ask = [this](const std::string&, const std::string& q) {
      questions.push_back(q);
      return yes;
    };
    s.save_dialog = [this](const std::string&, const std::string&, const std::string&, const std::string&,
                           const std::string&) { return name; };
    s.edit = [this](const std::string& path) { edited.push_back(path); };
    return s;
  }
};

TEST(CurvidexPointLists, PicColumnsAgainstBraggsLaw) {
  const double pi = std::acos(-1.0);
  const float lambda = 1.5406f;
  // 2theta = 30 at 1.5406 A: d = lambda / (2 sin 15), Q = 2 pi / d, s = 1 / 2d.
  const Pic_Row r = pic_row(1, 1, lambda, 0.0f, 30.0f, 100.0f);
  ASSERT_EQ(r.values.size(), 5u);
  const double d = 1.5406 / (2.0 * std::sin(15.0 * pi / 180.0));
  EXPECT_EQ(fmt("(f15.5)", r.values[1]), fmt("(f15.5)", d));
  EXPECT_EQ(fmt("(f15.5)", r.values[1]), "        2.97621");
  EXPECT_EQ(fmt("(f15.5)", r.values[2]), "        2.11114");
  EXPECT_EQ(fmt("(f15.5)", r.values[3]), "        0.16800");
  // One reflection at d = 2 A seen in every X space: its d column is 2 and
  // its fourth column 2theta = 2 asin(lambda / 4), t = P d or E = P / d.
  const float P_tof = 5000.0f, P_ed = 6.19921f;
  const double tt = 2.0 * std::asin(lambda / 4.0) * 180.0 / pi;
  struct Case {
    int space, kind;
    float P, x;
    int d_column;     // 0-based
    double fourth;    // expected fourth column, 0: none
    std::size_t count;
  };
  const Case cases[] = {
      {1, 2, P_tof, 10000.0f, 1, 0.0, 5},       {1, 3, P_ed, P_ed / 2.0f, 1, 0.0, 5},
      {2, 1, 0.0f, float(pi), 1, tt, 5},        {2, 2, P_tof, float(pi), 1, 10000.0, 5},
      {2, 3, P_ed, float(pi), 1, P_ed / 2.0, 5}, {3, 1, 0.0f, 2.0f, 0, tt, 5},
      {3, 2, P_tof, 2.0f, 0, 10000.0, 5},       {3, 3, P_ed, 2.0f, 0, P_ed / 2.0, 5},
      {4, 1, 0.0f, 0.25f, 2, tt, 5},            {4, 2, 0.0f, 0.25f, 2, 0.0, 4},
      {5, 1, 0.0f, 0.5f, 2, tt, 5},             {5, 3, P_ed, 0.5f, 2, P_ed / 2.0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.space) + "/" + std::to_string(c.kind));
    const Pic_Row row = pic_row(c.space, c.kind, lambda, c.P, c.x, 7.0f);
    ASSERT_EQ(row.values.size(), c.count);
    EXPECT_NEAR(row.values[std::size_t(c.d_column)], 2.0, 2e-5);
    if (c.fourth != 0.0) {
      EXPECT_NEAR(row.values[3], c.fourth, 2e-3 * c.fourth);
    }
    EXPECT_EQ(row.values.back(), 7.0f);
  }
  // Without a wavelength in space 1, or a constant for time of flight, the
  // short row.
  EXPECT_EQ(pic_row(1, 1, 0.0f, 0.0f, 30.0f, 5.0f).values.size(), 2u);
  EXPECT_EQ(pic_row(2, 2, lambda, 0.0f, 0.0f, 5.0f).values.size(), 2u);
}

// A point at X = 0 outside the Q and d spaces is written: the column that
// comes from a division by zero (d = lambda / (2 sin 0), d = P / 0, Q =
// 2 pi / (0 / P), d = 1 / (2 . 0)) is infinite, and F15.5 writes "Infinity".
TEST(CurvidexPointLists, PicRowsAtZeroHoldAnInfiniteD) {
  const float lambda = 1.5406f;
  const struct {
    int space, kind;
    float P;
    int infinite_column;  // 0-based
  } cases[] = {{1, 1, 0.0f, 1}, {1, 2, 5000.0f, 2}, {1, 3, 6.19921f, 1}, {4, 1, 0.0f, 2}, {5, 3, 6.19921f, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.space) + "/" + std::to_string(c.kind));
    const Pic_Row row = pic_row(c.space, c.kind, lambda, c.P, 0.0f, 7.0f);
    ASSERT_EQ(row.values.size(), 5u);
    EXPECT_TRUE(std::isinf(row.values[std::size_t(c.infinite_column)]));
    EXPECT_EQ(fmt("(1x,f15.5)", row.values[std::size_t(c.infinite_column)]), "        Infinity");
    EXPECT_EQ(row.values.back(), 7.0f);
  }
}

// In the Q and d spaces a point at X = 0 has a row too, with the limits of
// its columns: Q = 0 is d infinite, sin(theta)/lambda = Q / 4 pi = 0 and
// 2theta 0; d = 0 is Q and sin(theta)/lambda = 1 / 2d infinite and 2theta
// 180 (the sine lambda / 2d past 1).  t = P d, E = P / d.
TEST(CurvidexPointLists, PicRowsAtZeroInTheQAndDSpaces) {
  const float inf = std::numeric_limits<float>::infinity();
  const float P_tof = 5000.0f, P_ed = 6.19921f;
  const struct {
    int space, kind;
    float P;
    std::vector<float> values;
  } cases[] = {
      {2, 1, 0.0f, {0.0f, inf, 0.0f, 0.0f, 7.0f}},  {2, 2, P_tof, {0.0f, inf, 0.0f, inf, 7.0f}},
      {2, 3, P_ed, {0.0f, inf, 0.0f, 0.0f, 7.0f}},  {3, 1, 0.0f, {0.0f, inf, inf, 180.0f, 7.0f}},
      {3, 2, P_tof, {0.0f, inf, inf, 0.0f, 7.0f}},  {3, 3, P_ed, {0.0f, inf, inf, inf, 7.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.space) + "/" + std::to_string(c.kind));
    const Pic_Row row = pic_row(c.space, c.kind, 1.5406f, c.P, 0.0f, 7.0f);
    ASSERT_EQ(row.values.size(), c.values.size());
    for (std::size_t k = 0; k < c.values.size(); ++k)
      EXPECT_EQ(fmt("(1x,f15.5)", row.values[k]), fmt("(1x,f15.5)", c.values[k])) << k;
  }
}

TEST(CurvidexPointLists, SelectedPointsFile) {
  korv::test::Scratch_Dir dir("pic");
  const korv::test::Current_Folder here(dir.path);  // a bare name, as typed
  curvidex_params p = make_store();
  click(p, {30.0f, 45.0f}, {100.0f, 50.0f});
  p.store.wavelength(1) = 1.5406f;
  p.state.modes.nb_selected_points = 2;
  p.state.modes.points_mode = true;
  Export_Values v;
  Export_State st;
  Answers a;
  a.name = std::string("picked");
  const std::string path = save_selected_points(p, v, st, a.services());
  EXPECT_EQ(path, std::string("picked.PIC"));
  const std::vector<std::string> lines = korv::test::read_lines(path);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[1], "# Wave (A):      1.54060     1.54439     0.50000");
  EXPECT_EQ(lines[3].size(), 128u);
  EXPECT_EQ(lines[3].substr(0, 29), "#     2Theta(deg.)        d(\xC5");
  EXPECT_EQ(lines[5], "   1" + fmt("(5(1x,f15.5))", 30.0f, 2.97621f, 2.11114f, 0.168f, 100.0f));
  EXPECT_EQ(lines[5].size(), 4u + 16u * 5u);
  EXPECT_EQ(p.state.selection.nb_patterns, 1);
  EXPECT_EQ(p.state.modes.nb_selected_points, 0);
  EXPECT_FALSE(p.state.modes.points_mode);

  // A cancelled dialog drops the points as a saved list does.
  click(p, {30.0f}, {1.0f});
  p.state.modes.nb_selected_points = 1;
  p.state.modes.points_mode = true;
  a.name.clear();
  EXPECT_EQ(save_selected_points(p, v, st, a.services()), "");
  EXPECT_EQ(p.state.modes.nb_selected_points, 0);
  EXPECT_EQ(p.state.selection.nb_patterns, 1);
  EXPECT_FALSE(p.state.modes.points_mode);
  // Declined: dropped.
  click(p, {30.0f}, {1.0f});
  p.state.modes.nb_selected_points = 1;
  a.yes = false;
  save_selected_points(p, v, st, a.services());
  EXPECT_EQ(p.state.modes.nb_selected_points, 0);
  EXPECT_EQ(p.state.selection.nb_patterns, 1);

  // Q space: a row for every point, the one at Q = 0 included, and no box.
  click(p, {0.0f, float(std::acos(-1.0))}, {1.0f, 2.0f});
  p.state.x.x_space = 2;
  p.state.modes.nb_selected_points = 2;
  a.yes = true;
  a.name = (dir.path / "q.PIC").string();
  a.boxes.clear();
  const std::vector<std::string> q = korv::test::read_lines(save_selected_points(p, v, st, a.services()));
  ASSERT_EQ(q.size(), 4u);
  EXPECT_EQ(q[2], "   1" + fmt("(5(1x,f15.5))", 0.0f, std::numeric_limits<float>::infinity(), 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(q[3].substr(0, 4), "   2");
  EXPECT_TRUE(a.boxes.empty());
}

TEST(CurvidexPointLists, BackgroundPoints) {
  korv::test::Scratch_Dir dir("bgr");
  const korv::test::Current_Folder here(dir.path);  // a bare name, as typed
  curvidex_params p = make_store();
  click(p, {10.0f, 20.0f, 30.0f}, {5.0f, 6.0f, 7.5f});
  p.state.modes.nb_background_points = 3;
  p.state.modes.background_mode = true;
  Export_State st;
  Answers a;
  // Cancelled dialog: still pending.
  EXPECT_EQ(save_background_points(p, st, a.services()), "");
  EXPECT_EQ(p.state.modes.nb_background_points, 3);
  a.name = std::string("back");
  const std::string path = save_background_points(p, st, a.services());
  EXPECT_EQ(path, std::string("back.BGR"));
  const std::vector<std::string> lines = korv::test::read_lines(path);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "! Data file : /d/quartz.dat");
  EXPECT_EQ(lines[1], "! Format:       1");
  EXPECT_EQ(lines[2], "! Number of background points:      3");
  EXPECT_EQ(lines[7], fmt("(2(2x,f15.5))", 30.0f, 7.5f));
  EXPECT_EQ(a.boxes.back(), " The back.BGR has been created: it contains     3 background points");
  EXPECT_EQ(a.questions.back(), "Edit background points file ?");
  EXPECT_EQ(a.edited, std::vector<std::string>{path});
  EXPECT_EQ(p.state.selection.nb_patterns, 1);
  EXPECT_EQ(p.state.modes.nb_background_points, 0);
  // Nothing pending: nothing asked.
  const std::size_t asked = a.questions.size();
  EXPECT_EQ(save_background_points(p, st, a.services()), "");
  EXPECT_EQ(a.questions.size(), asked);
  // Declined: the points pattern goes.
  click(p, {10.0f}, {1.0f});
  p.state.modes.nb_background_points = 1;
  a.yes = false;
  save_background_points(p, st, a.services());
  EXPECT_EQ(p.state.selection.nb_patterns, 1);
  EXPECT_EQ(p.state.modes.nb_background_points, 0);
}

TEST(CurvidexPointLists, PeakListsAppendBlocks) {
  korv::test::Scratch_Dir dir("aps");
  const korv::test::Current_Folder here(dir.path);  // a bare name, as typed
  curvidex_params p = make_store();
  click(p, {1, 2}, {1, 2});
  p.store.nombre_de_points(2) = 3;  // the search stores its 3 peaks as pattern 2
  Export_Values v;
  v.position_pic = {20.1f, 30.2f};  // but only 2 peaks are held
  v.intensite_pic = {1000.0f, 500.0f};
  v.background_pic = {10.0f, 12.0f};
  Export_State st;
  Answers a;
  a.name = std::string("peaks");
  const std::string path = save_peak_search_results(p, v, st, a.services());
  EXPECT_EQ(path, std::string("peaks.aps"));
  save_peak_search_results(p, v, st, a.services());
  const std::vector<std::string> lines = korv::test::read_lines(path);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "! data file: quartz.dat");
  EXPECT_EQ(lines[5], "! data file: quartz.dat");
  EXPECT_EQ(lines[3], std::string(10, ' ') + fmt("(3(2x,f15.5))", 20.1f, 1000.0f, 10.0f));
  p.state.modes.prn_output = true;
  a.name = std::string("peaks");
  const std::string prn = save_peak_search_results(p, v, st, a.services());
  EXPECT_EQ(prn, std::string("peaks.prn"));
  const std::vector<std::string> numeric = korv::test::read_lines(prn);
  ASSERT_EQ(numeric.size(), 2u);
  EXPECT_EQ(numeric[1].size(), 10u + 3u * 17u);
}

// The three lists add a block to the file chosen, even when a curve of the
// plot was read from it: its lines stay as they were, the block follows.
TEST(CurvidexPointLists, ListsAddToAFileThePlotWasReadFrom) {
  korv::test::Scratch_Dir dir("lists_on_read");
  struct Case {
    const char* what;
    const char* file;
    std::size_t added;  // lines of the block
  };
  const Case cases[] = {{"peaks", "read.aps", 4}, {"background points", "read.BGR", 6}, {"selected points", "read.PIC", 3}};
  for (const Case& c : cases) {
    curvidex_params p = make_store();
    click(p, {10.0f}, {5.0f});
    const std::string path = (dir.path / c.file).string(), old = "! an older list\n   10.0   5.0\n";
    korv::test::write_file(path, old);
    p.store.data_file_features(1).full_path = path;
    p.store.data_file_features(2).full_path = path;
    p.state.files.input_file_name = path;
    Export_Values v;
    v.position_pic = {10.0f}, v.intensite_pic = {5.0f}, v.background_pic = {1.0f};
    Export_State st;
    Answers a;
    a.yes = false;  // no editor
    a.name = path;
    std::string written;
    if (c.added == 4) {
      written = save_peak_search_results(p, v, st, a.services());
    } else if (c.added == 6) {
      p.state.modes.nb_background_points = 1;
      Writer_Services svc = a.services();
      svc.ask = [](const std::string&, const std::string& q) { return q == "Save background points ?"; };
      written = save_background_points(p, st, svc);
    } else {
      p.state.modes.nb_selected_points = 1;
      a.yes = true;
      written = save_selected_points(p, v, st, a.services());
    }
    EXPECT_EQ(written, path) << c.what;
    const std::string text = korv::test::read_file(path);
    EXPECT_EQ(text.substr(0, old.size()), old) << c.what;
    EXPECT_EQ(korv::test::split_lines(text).size(), 2u + c.added) << c.what << ":\n" << text;
    EXPECT_EQ(text.find("named like"), std::string::npos) << c.what;
    for (const std::string& b : a.boxes) EXPECT_EQ(b.find("named like"), std::string::npos) << c.what << ": " << b;
  }
}

}  // namespace curvidex_point_lists_test
