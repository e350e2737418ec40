// Reflection-condition search against the reflection conditions of
// International Tables A (2005), Chapter 7.1 (the "Reflection conditions" of each
// group).  For every group the conditions printed there are quoted in the
// comment; the expected line numbers are derived from them by hand, implied
// conditions included (the search reports a condition whenever every probe
// violating it is absent).
#include "korv_reflections_utilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_test_groups.h"
#include "korv_text.h"

namespace korv {
namespace korv_reflections_utilities_search_test {

using korv::test::space_group;

// The report written to a memory unit, split into lines.
std::vector<std::string> report_lines(const Space_Group_Type& g) {
  const int lun = 77;
  EXPECT_EQ(io::open_unit_memory(lun), io::io_ok);
  search_extinctions_iunit(g, lun);
  const std::string text = io::memory_contents(lun);
  io::close_unit(lun);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Condition numbers reported in a block: lines "     #nn: ...".
std::vector<int> numbers(const std::vector<std::string>& lines) {
  std::vector<int> n;
  for (const auto& l : lines)
    if (l.size() >= 9 && l.compare(0, 6, "     #") == 0) n.push_back(std::stoi(l.substr(6, 2)));
  return n;
}

std::vector<int> range(int a, int b) {
  std::vector<int> v;
  for (int i = a; i <= b; ++i) v.push_back(i);
  return v;
}

std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

struct Case {
  const char* symbol;
  std::vector<int> expected;  // integral, zonal and serial lines in report order
};

TEST(ReflectionConditionSearch, AgreesWithInternationalTables) {
  const std::vector<Case> cases = {
      // P1, P-1: no conditions.
      {"1", {}},
      {"2", {}},
      // P 1 21/c 1: h0l l=2n; 0k0 k=2n; 00l l=2n (from the glide).
      {"14", {12, 44, 48}},
      // C 1 2/c 1: hkl h+k=2n; h0l h,l=2n; 0kl k=2n; hk0 h+k=2n; 0k0 k=2n; h00 h=2n; 00l l=2n.
      {"15", {1, 7, 11, 12, 13, 17, 40, 44, 48}},
      // P 21 21 21: h00 h=2n; 0k0 k=2n; 00l l=2n.
      {"19", {40, 44, 48}},
      // P n m a: 0kl k+l=2n; hk0 h=2n; h00 h=2n; 0k0 k=2n; 00l l=2n.
      {"62", {9, 15, 40, 44, 48}},
      // F d d d: hkl h+k,h+l,k+l=2n; 0kl k+l=4n, k,l=2n; h0l h+l=4n, h,l=2n;
      // hk0 h+k=4n, h,k=2n; h00 h=4n; 0k0 k=4n; 00l l=4n.
      {"70", join({{1, 2, 3, 5}, range(7, 18), {40, 44, 48}})},
      // I b c a: hkl h+k+l=2n; 0kl k,l=2n; h0l h,l=2n; hk0 h,k=2n; h00, 0k0, 00l =2n.
      // hhl, hkk, hkh with the odd index violate h+k+l=2n as well.
      {"73", {4, 7, 8, 9, 11, 12, 13, 15, 16, 17, 25, 26, 27, 40, 44, 48}},
      // P 41: 00l l=4n.
      {"76", {49, 50, 51}},
      // P 43 21 2: 00l l=4n; h00 h=2n.
      {"96", {40, 44, 49, 50, 51}},
      // P 42/m n m: 0kl k+l=2n; 00l l=2n; h00 h=2n.
      {"136", {9, 13, 40, 44, 49}},
      // I 41/a m d: hkl h+k+l=2n; hk0 h,k=2n; 0kl k+l=2n; hhl 2h+l=4n; 00l l=4n;
      // h00 h=2n; h-h0 h=2n.
      {"141", {4, 9, 13, 15, 16, 17, 25, 26, 27, 28, 29, 30, 31, 40, 44, 49, 50, 51}},
      // P 31: 000l l=3n.
      {"144", {53, 54}},
      // R -3 (hexagonal axes): hkil -h+k+l=3n; 000l then l=3n.
      {"148", {6, 53, 54}},
      // R -3 c (hexagonal axes): hkil -h+k+l=3n; h-h0l h+l=3n, l=2n; 000l l=6n.
      // Laue -3m1: the sixfold lines are not probed.
      {"167", {6, 19, 20, 21, 52, 53, 54}},
      // P 61: 000l l=6n.
      {"169", range(52, 58)},
      // P 63/m: 000l l=2n.
      {"176", {52}},
      // P 62 2 2: 000l l=3n.
      {"180", {53, 54, 55, 56}},
      // P 63/m m c: hh-2hl l=2n; 000l l=2n.
      {"194", {22, 23, 24, 25, 52}},
      // P a -3: 0kl k=2n (cyclically h0l l=2n, hk0 h=2n); h00 h=2n.
      {"205", {7, 12, 15, 40, 41, 44, 45, 48, 49}},
      // P m -3 m: none.
      {"221", {}},
      // F m -3 m: hkl h+k,h+l,k+l=2n; 0kl k,l=2n; hhl h+l=2n; h00 h=2n.
      {"225", {1, 2, 3, 5, 7, 8, 9, 11, 12, 13, 15, 16, 17, 40, 41, 44, 45, 48, 49}},
      // F d -3 m: hkl h+k,h+l,k+l=2n; 0kl k+l=4n, k,l=2n; hhl h+l=2n; h00 h=4n.
      {"227", join({{1, 2, 3, 5}, range(7, 18), range(40, 51)})},
      // I m -3 m: hkl h+k+l=2n; 0kl k+l=2n; hhl l=2n; h00 h=2n.
      {"229", {4, 9, 13, 17, 25, 26, 27, 28, 30, 32, 34, 36, 38, 40, 41, 44, 45, 48, 49}},
      // I a -3 d: hkl h+k+l=2n; 0kl k,l=2n; hhl 2h+l=4n; h00 h=4n.
      {"230", join({{4, 7, 8, 9, 11, 12, 13, 15, 16, 17}, range(25, 39), range(40, 51)})},
  };
  for (const auto& c : cases) {
    const Space_Group_Type g = space_group(c.symbol);
    EXPECT_EQ(numbers(report_lines(g)), c.expected) << "group " << c.symbol << " " << g.HM_Symbol;
  }
}

TEST(ReflectionConditionSearch, MonoclinicUniqueAxes) {
  // P 1 1 21/b (unique c): hk0 k=2n; 00l l=2n; 0k0 follows from the glide.
  const Space_Group_Type c = space_group("P 1 1 21/b");
  EXPECT_EQ(numbers(report_lines(c)), (std::vector<int>{16, 44, 48}));
  // P 21/b 1 1 (unique a): 0kl k=2n; h00 h=2n; 0k0 from the glide.
  const Space_Group_Type a = space_group("P 21/b 1 1");
  EXPECT_EQ(numbers(report_lines(a)), (std::vector<int>{7, 40, 44}));
}

TEST(ReflectionConditionSearch, TableTextsAndLayout) {
  init_ref_cond();
  // Lines quoted from the table, padded to 80 characters.
  EXPECT_EQ(ref_condition_text(1), fixed_text("(h k l)    h+k=2n : xy0 centred face (C)", 80));
  EXPECT_EQ(ref_condition_text(33),
            fixed_text("(  h  k  k)  2k+h=4n : (01-1) glide plane with +-a/4 + b/4 +- c/4 translation(d)", 80));
  EXPECT_EQ(ref_condition_text(58),
            fixed_text("(0 0 0 l)    l=6n : screw axis // [00l] axis with 5c/6 translation (65)", 80));
  EXPECT_EQ(ref_condition_text(25), ref_condition_text(28));
  EXPECT_EQ(ref_condition_text(26), ref_condition_text(32));
  EXPECT_EQ(ref_condition_text(27), ref_condition_text(36));
  EXPECT_EQ(ref_condition_text(0), blank_text(80));
  EXPECT_EQ(ref_condition_text(59), blank_text(80));

  // P-1: every block is its header and its closing line.
  const std::vector<std::string> expected = {
      "  ",
      "  >>> Integral reflections conditions for centred lattices:",
      " " + std::string(58, '-'),
      "  ",
      "      =====>>> no general reflection condition",
      "  ",
      "  >>> Zonal reflections conditions for glide planes:",
      " " + std::string(51, '-'),
      "  ",
      "      =====>>> no zonal reflection condition",
      "  ",
      "  >>> Serial reflections conditions for screw axes:",
      " " + std::string(51, '-'),
      "  ",
      "      =====>>> no serial reflection condition",
  };
  EXPECT_EQ(report_lines(space_group("2")), expected);

  // P 21/c: the condition lines are 90 characters with the full table text.
  const std::vector<std::string> lines = report_lines(space_group("14"));
  ASSERT_EQ(lines.size(), 16u);  // 4 + 1, 4 + 1, 4 + 2
  EXPECT_EQ(lines[4], "      =====>>> no general reflection condition");
  EXPECT_EQ(lines[9], "     #12: " + ref_condition_text(12));
  EXPECT_EQ(lines[9].size(), 90u);
  EXPECT_EQ(lines[14], "     #44: " + ref_condition_text(44));
  EXPECT_EQ(lines[15], "     #48: " + ref_condition_text(48));
}

TEST(ReflectionConditionSearch, LinesInMemoryMatchTheUnitReport) {
  const std::string stray = "search_extin_xyx.tmp";
  for (const char* symbol : {"2", "230", "194"}) {
    const Space_Group_Type g = space_group(symbol);
    const std::vector<std::string> unit = report_lines(g);
    Array1<std::string> lines(100, std::string(132, 'x'));
    int n = -1;
    search_extinctions_file(g, n, lines);
    EXPECT_FALSE(Refl_Error_Flag);
    ASSERT_EQ(n, static_cast<int>(unit.size())) << symbol;
    for (int i = 1; i <= n; ++i) {
      EXPECT_EQ(lines(i).size(), 132u);
      EXPECT_EQ(trimmed(lines(i)), trimmed(unit[static_cast<size_t>(i - 1)])) << symbol << " line " << i;
    }
    for (int i = n + 1; i <= 100; ++i) EXPECT_EQ(lines(i), blank_text(132));  // blanked first
    EXPECT_FALSE(io::file_exists(stray));
  }
}

TEST(ReflectionConditionSearch, ShortLineArrayStopsAtCapacity) {
  // Ia-3d reports 37 condition lines and 12 header lines.
  const Space_Group_Type g = space_group("230");
  Array1<std::string> lines(10, blank_text(40));
  int n = -1;
  search_extinctions_file(g, n, lines);
  EXPECT_TRUE(Refl_Error_Flag);
  EXPECT_EQ(n, 10);
  EXPECT_EQ(lines(2), fixed_text("  >>> Integral reflections conditions for centred lattices:", 40));
  EXPECT_EQ(lines(5), fixed_text("     # 4: (h k l)  h+k+l=2n : body centred (I)", 40));
  // A report that fits leaves the flag as it was: only init_err_refl clears it.
  Array1<std::string> room(Max_Extinction_Lines, blank_text(90));
  search_extinctions_file(g, n, room);
  EXPECT_TRUE(Refl_Error_Flag);
  EXPECT_EQ(n, 12 + 37);
  init_err_refl();
  search_extinctions_file(g, n, room);
  EXPECT_FALSE(Refl_Error_Flag);
  EXPECT_EQ(n, 12 + 37);
}

// A flag set by write_asu survives a search that succeeds.
TEST(ReflectionConditionSearch, SearchDoesNotClearTheErrorPair) {
  Space_Group_Type bad = space_group("2");
  bad.Spg_Number = 0;
  set_text(bad.Laue_Class, "xyz");
  init_err_refl();
  write_asu(bad, io::stdout_unit);
  ASSERT_TRUE(Refl_Error_Flag);
  Array1<std::string> room(Max_Extinction_Lines, blank_text(90));
  int n = 0;
  search_extinctions_file(space_group("2"), n, room);
  EXPECT_TRUE(Refl_Error_Flag);
  EXPECT_TRUE(text_equal(Refl_Error_Message, " SpaceGroup Laue Wrong"));
  init_err_refl();
}

}  // namespace korv_reflections_utilities_search_test

}  // namespace korv
