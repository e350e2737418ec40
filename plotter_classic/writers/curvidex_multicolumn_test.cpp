/*
 * Exercises the two multicolumn exports end to end: an exporter writes into a scratch folder and
 * the resulting file is read back and compared with expected text or size. Small data sets come
 * from two_patterns, whose Y values tell which pattern and point a field came from. Dialogs stands
 * in for the user by answering the exporter's questions from plain fields and keeping the messages
 * shown. A test therefore prepares the parameters, the range and the answers first, since the
 * exporter consumes them all in one call.
 */
#include "curvidex_multicolumn.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "curvidex_store.h"
#include "korv_io_format.h"
#include "korv_test_files.h"

namespace curvidex_multicolumn_test {

using namespace curvidex_classic;
using korv::io::fmt;

// Patterns of 3 and 5 points (X = 1, 2, ...; Y = 10 i + j) and a calculated
// third one of 6 points.
curvidex_params two_patterns(const std::string& name1 = "first.dat") {
  // The helper returns a value, and the ASSERT macros of GoogleTest need a void function, so the
  // allocation is checked with EXPECT_EQ.
  curvidex_params p;
  p.dims.Max_Patterns = 4;
  p.dims.MaxPoints = 10;
  EXPECT_EQ(allocate_arrays(p), "");
  // Sized like the other arrays, 10 points by 4 patterns, with every sigma at 0.5, the value the
  // error bar column must show later.
  p.store.sigY = korv::Array2<float>(10, 4, 0.5f);
  const int counts[3] = {3, 5, 6};
  // All three patterns are filled, but nb_patterns stays at 2. The third one enters an export when
  // a test sets calc_pattern to 1.
  for (int i = 1; i <= 3; ++i) {
    p.store.nombre_de_points(i) = counts[i - 1];
    for (int j = 1; j <= counts[i - 1]; ++j) p.store.X(j, i) = float(j), p.store.Y(j, i) = float(10 * i + j);
  }
  p.store.data_file_features(1).short_name = name1;
  p.store.data_file_features(1).full_path = "/data/" + name1;
  p.store.data_file_features(2).short_name = "second.dat";
  p.state.selection.nb_patterns = 2;
  p.state.selection.selected_pattern = 1;
  p.state.selection.nb_files_on_screen = 2;
  return p;
}

// The callbacks capture this, so a Dialogs object must outlive the services made from it. They
// read the fields when called, which lets a test change name, x or y between two exports.
struct Dialogs {
  std::string name;
  // Indexed from 1 like the patterns, with entry 0 unused. Four entries serve up to three
  // patterns, and a test that replaces them must keep at least n + 1 entries.
  std::vector<int> x{0, 1, 1, 1}, y{0, 1, 1, 1};
  bool asked = false;
  std::vector<std::string> boxes;
  Writer_Services services() {
    Writer_Services s;
    s.box = [this](const std::string&, const std::string& m) { boxes.push_back(m); };
    // Records that a question was put and declines it, so an export that depended on a yes would
    // not go through unnoticed.
    s.ask = [this](const std::string&, const std::string&) {
      asked = true;
      return false;
    };
    s.save_dialog = [this](const std::string&, const std::string&, const std::string&, const std::string&,
                           const std::string&) { return name; };
    s.columns = [this](int n, std::vector<int>& xc, std::vector<int>& yc) {
      for (int i = 1; i <= n; ++i) xc[std::size_t(i)] = x[std::size_t(i)], yc[std::size_t(i)] = y[std::size_t(i)];
      return true;
    };
    s.y_columns = [this](int n, std::vector<int>& yc) {
      for (int i = 1; i <= n; ++i) yc[std::size_t(i)] = y[std::size_t(i)];
      return true;
    };
    return s;
  }
};

// Keeps empty fields, so the count is the number of tabs plus one: "a\t\tb" gives "a", "" and "b",
// and an empty line gives one empty field.
std::vector<std::string> tab_fields(const std::string& line) {
  std::vector<std::string> f;
  std::size_t b = 0;
  for (;;) {
    const std::size_t e = line.find('\t', b);
    f.push_back(line.substr(b, e == std::string::npos ? std::string::npos : e - b));
    if (e == std::string::npos) return f;
    b = e + 1;
  }
}

TEST(CurvidexMulticolumn, XynColumnsSideBySide) {
  korv::test::Scratch_Dir dir("xyn");
  const korv::test::Current_Folder here(dir.path);  // a bare name, as typed
  curvidex_params p = two_patterns();
  Export_Values v;
  v.plot_x_left = 0.0f, v.plot_x_right = 10.0f;
  Export_State st;
  Dialogs d;
  d.name = std::string("both");
  const std::string path = save_as_multi_file(p, v, st, d.services());
  EXPECT_EQ(path, std::string("both.XYN"));
  const std::vector<std::string> lines = korv::test::read_lines(path);
  // Two heading lines and five rows, the length of the longer pattern.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "! XYN file created by Curvidex");
  EXPECT_EQ(lines[1], "!" + std::string(12, ' ') + "X_1" + std::string(7, ' ') + "first.dat" + std::string(13, ' ') +
                          "X_2" + std::string(6, ' ') + "second.dat");
  EXPECT_EQ(lines[2], fmt("(4(1x,f15.5))", 1.0f, 11.0f, 1.0f, 21.0f));
  // Row 4 lies past the 3 points of the first pattern, so both its columns hold placeholders while
  // the second pattern still gives 4 and 24.
  EXPECT_EQ(lines[5], std::string(xyn_placeholder) + xyn_placeholder + fmt("(2(1x,f15.5))", 4.0f, 24.0f));
  EXPECT_EQ(d.boxes.back(), " The multicolumns both file has been created");

  // The calculated pattern too: rows run to its 6 points; a Y outside the
  // plotted range (X = 1 is its left end) leaves a placeholder in place.
  p.state.selection.calc_pattern = 1;
  v.plot_x_left = 1.0f;
  d.name = (dir.path / "three.xyn").string();
  const std::vector<std::string> three = korv::test::read_lines(save_as_multi_file(p, v, st, d.services()));
  ASSERT_EQ(three.size(), 2u + 6u);
  // Only the Y fields are replaced at X = 1; the X columns keep their value.
  EXPECT_EQ(three[2], fmt("(1x,f15.5)", 1.0f) + xyn_placeholder + fmt("(1x,f15.5)", 1.0f) + xyn_placeholder +
                          fmt("(1x,f15.5)", 1.0f) + xyn_placeholder);
  // Three X and three Y columns of 16 characters each: a blank and a 15-character number or its
  // placeholder.
  EXPECT_EQ(three[7].size(), 6u * 16u);
  // Right end of the range: no Y either.
  v.plot_x_right = 6.0f;
  // With the third Y column alone chosen, rows outside the range are left out instead of padded,
  // so 6 points shrink to 4 rows and the last is X = 5, Y = 35.
  d.x = {0, 0, 0, 0};
  d.y = {0, 0, 0, 1};
  const std::vector<std::string> last = korv::test::read_lines(save_as_multi_file(p, v, st, d.services()));
  ASSERT_EQ(last.size(), 2u + 4u);  // X = 2..5 strictly inside
  EXPECT_EQ(last.back(), fmt("(1x,f15.5)", 35.0f));
}

TEST(CurvidexMulticolumn, XynHeaderAndLongNames) {
  korv::test::Scratch_Dir dir("xyn_head");
  curvidex_params p = two_patterns("a_twenty_chars_name1");
  // A single file on screen brings the longer heading, with the path of the data file and a dashed
  // rule above the column names.
  p.state.selection.nb_files_on_screen = 1;
  p.state.selection.error_bars = true;
  p.state.legends.x_legend = "2 Theta (deg.)";
  Export_Values v;
  v.plot_x_left = 0.0f, v.plot_x_right = 10.0f;
  Export_State st;
  Dialogs d;
  d.x = {0, 0, 0};
  d.y = {0, 1, 0};
  d.name = (dir.path / "one.xyn").string();
  const std::vector<std::string> lines = korv::test::read_lines(save_as_multi_file(p, v, st, d.services()));
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[1], "! Initial file:   /data/a_twenty_chars_name1");
  EXPECT_EQ(lines[4].size(), 267u);
  EXPECT_EQ(lines[6], "!" + std::string(80, '-'));
  // Names are cut to fit 15-character columns: 15 characters of the name for Y, but 10 for sigma,
  // because "sig(" and ")" take the other five.
  EXPECT_EQ(lines[7], "! a_twenty_chars_" + std::string(" sig(a_twenty_c)"));
  // With error_bars set, the sigma of 0.5 follows its Y value in the row.
  EXPECT_EQ(lines[8], fmt("(2(1x,f15.5))", 11.0f, 0.5f));
  // The default name comes from the current pattern.
  EXPECT_EQ(st.xyn_file_name, (dir.path / "one.xyn").string());
}

TEST(CurvidexMulticolumn, XyyRowsReadBack) {
  korv::test::Scratch_Dir dir("xyy");
  const korv::test::Current_Folder here(dir.path);  // a bare name, as typed
  curvidex_params p = two_patterns("a_twenty_chars_name1");
  p.state.selection.calc_pattern = 1;  // chosen but never written
  p.state.legends.x_legend = "2 Theta (deg.)";
  Export_Values v;
  v.plot_x_left = 1.0f, v.plot_x_right = 5.0f;  // both ends included
  Export_State st;
  Dialogs d;
  d.name = std::string("both");
  const std::string path = save_as_xyy_file(p, v, st, d.services());
  EXPECT_EQ(path, std::string("both.XYY"));
  const std::vector<std::string> lines = korv::test::read_lines(path);
  // The range 1 to 5 keeps all 3 points of the first pattern and all 5 of the second, hence 8 rows
  // below two heading lines.
  ASSERT_EQ(lines.size(), 2u + 8u);
  EXPECT_EQ(lines[1], "! 2 Theta (deg.)\t a_twenty_chars\t     second.dat");
  for (std::size_t r = 2; r < lines.size(); ++r) {
    // 16 characters for X, then twice a tab and 15 characters: 16 + 16 + 16 = 48.
    EXPECT_EQ(lines[r].size(), 48u) << r;
    const std::vector<std::string> f = tab_fields(lines[r]);
    ASSERT_EQ(f.size(), 3u);
    // Rows 2 to 4 belong to the first pattern and rows 5 to 9 to the second, so r = 2 and r = 5
    // both give j = 1.
    const int pattern = r < 5 ? 1 : 2, j = r < 5 ? int(r) - 1 : int(r) - 4;
    EXPECT_EQ(std::stod(f[0]), double(j));
    EXPECT_EQ(f[std::size_t(pattern)], fmt("(f15.5)", float(10 * pattern + j)));
    // 3 - pattern picks the other Y column, which must be blank but full width to keep the columns
    // in line.
    EXPECT_EQ(f[std::size_t(3 - pattern)], std::string(15, ' '));
  }
  EXPECT_EQ(d.boxes.back(), " The multicolumns both.XYY file has been created");
  // A value wider than its field is written whole, so that it reads back.
  p.store.Y(1, 1) = 1.0e10f;
  d.name = std::string("wide");
  st.xyy_file_name.clear();
  ASSERT_EQ(save_as_xyy_file(p, v, st, d.services()), std::string("wide.XYY"));
  const std::vector<std::string> wide = korv::test::read_lines("wide.XYY");
  ASSERT_EQ(wide.size(), 2u + 8u);
  // The number needs 17 characters, two more than the field, and still gets a blank before it.
  // 1.0e10 is exact as a float, so the comparison after it can be exact too.
  EXPECT_EQ(tab_fields(wide[2])[1], " 10000000000.00000");
  EXPECT_EQ(std::stod(tab_fields(wide[2])[1]), 1.0e10);
}

// A large export is written as any other, without a question first
// (3.3 million rows of 33 bytes: above 100 MB).
TEST(CurvidexMulticolumn, LargeXyyIsWrittenWithoutAQuestion) {
  korv::test::Scratch_Dir dir("xyy_large");
  curvidex_params p;
  p.dims.Max_Patterns = 1;
  p.dims.MaxPoints = 3300000;
  ASSERT_EQ(allocate_arrays(p), "");
  p.store.nombre_de_points(1) = p.dims.MaxPoints;
  p.state.selection.nb_patterns = 1;
  Export_Values v;
  Export_State st;
  Dialogs d;
  d.name = (dir.path / "big.xyy").string();
  const std::string written = save_as_xyy_file(p, v, st, d.services());
  ASSERT_NE(written, "");
  EXPECT_FALSE(d.asked);
  ASSERT_TRUE(std::filesystem::exists(written)) << written;
  // 3,300,000 rows of 33 bytes make 108,900,000 bytes, just above the 104,857,600 tested here;
  // fewer points could drop below the limit.
  EXPECT_GT(std::filesystem::file_size(written), 100u * 1024u * 1024u);
  std::filesystem::remove(written);
}

}  // namespace curvidex_multicolumn_test
