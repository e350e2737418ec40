/*
 * Drives molecular_weight with scripted answers and checks both the returned result and the lines
 * it writes. Script stands in for the window: its callbacks take answers from the front of a
 * queue, collect the written lines and count openings and closings. Answers must therefore stand
 * in the exact order of the questions, with one more for the closing prompt. The last test checks
 * the table from definition_data directly, without a dialogue.
 */
#include "curvidex_molecular_weight.h"

#include <gtest/gtest.h>

#include <deque>

namespace curvidex_molecular_weight_test {

using namespace curvidex_classic;

// A scripted window: the answers in order, then the window is gone.
struct Script {
  std::deque<std::string> answers;
  std::vector<std::string> lines;
  int opened = 0, closed = 0;
  // The callbacks capture this, so the Script must outlive the window it hands out and must not be
  // moved meanwhile.
  Line_Window window() {
    Line_Window w;
    w.open = [this] { ++opened; };
    w.write = [this](const std::string& s) { lines.push_back(s); };
    w.read = [this]() -> std::optional<std::string> {
      if (answers.empty()) return std::nullopt;
      std::string a = answers.front();
      answers.pop_front();
      return a;
    };
    w.close = [this] { ++closed; };
    return w;
  }
  // Compares whole lines, so the column spacing in the expected texts counts too.
  bool has(const std::string& s) const { return std::find(lines.begin(), lines.end(), s) != lines.end(); }
};

TEST(CurvidexMolecularWeight, IronOxideAgainstTheStandardWeights) {
  Script s;
  // The order is the number of kinds, then label and count for each kind; the last empty answer
  // serves the exit prompt.
  s.answers = {"2", "fe", "2", "o", "3", ""};
  const Molecular_Weight_Result r = molecular_weight(s.window());
  ASSERT_TRUE(r.done);
  // 2 x 55.847 + 3 x 15.9994 = 159.6922 (IUPAC 2013: 159.687).
  EXPECT_NEAR(r.weight, 159.6922, 1e-3);
  // The looser tolerance leaves room for the table's slightly different weights: 159.6922 against
  // 159.687 is a gap of about 0.005.
  EXPECT_NEAR(r.weight, 2 * 55.845 + 3 * 15.999, 0.01);
  EXPECT_EQ(r.formula, "Fe2O3");
  EXPECT_TRUE(s.has("      Fe           55.8470          2.00           40.00           69.94"));
  EXPECT_TRUE(s.has("       O           15.9994          3.00           60.00           30.06"));
  EXPECT_TRUE(s.has(" >> Molecular formula   :                   Fe2O3"));
  EXPECT_TRUE(s.has(" >> Molecular weight (g):                  159.69"));
  EXPECT_EQ(s.lines[0], "     -----------------------------------------------");
  EXPECT_TRUE(s.has("  > Enter label for atom type # 1:"));
  EXPECT_EQ(s.closed, 1);
}

TEST(CurvidexMolecularWeight, Answers) {
  struct Case {
    const char* what;
    std::deque<std::string> answers;
    bool done;
    const char* formula;
    float weight;
    const char* row;  // a line that must be shown, or ""
  };
  // In the row on blank answers, the first "" makes the label question come again before "O" is
  // taken; then "", "0" and "-1" are each refused as counts until "2" passes. Scripts for
  // unfinished runs hold just the answers that are read before the return.
  const Case cases[] = {
      {"Lr is no symbol", {"1", "Lr", "1", ""}, false, "", 0.0f, " >>> incorrect atomic symbol !!"},
      {"Lw is element 103", {"1", "lw", "1", ""}, true, "Lw1", 260.0f, "      Lw          260.0000"},
      {"deuterium", {"1", "d", "2", ""}, true, "D2", 4.0316f, "       D            2.0158          2.00"},
      {"fraction", {"1", "C", "2.5", ""}, true, "C2", 30.0275f, "       C           12.0110          2.50"},
      {"a thousand", {"1", "H", "1000", ""}, true, "H", 1007.9f, "       H            1.0079        ******"},
      {"blanks and case", {"2", "  cl", "1", "NA", "1", ""}, true, "Cl1Na1", 58.44277f, ""},
      {"blank answers asked again", {"1", "", "O", "", "0", "-1", "2", ""}, true, "O2", 31.9988f, ""},
      {"negative count", {"-1", ""}, true, "", 0.0f, " >> Molecular weight (g):                    0.00"},
      {"count 11", {"11"}, false, "", 0.0f, ""},
      {"blank count", {""}, false, "", 0.0f, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Script s;
    s.answers = c.answers;
    const Molecular_Weight_Result r = molecular_weight(s.window());
    EXPECT_EQ(r.done, c.done);
    if (c.done) {
      EXPECT_EQ(r.formula, c.formula);
      EXPECT_NEAR(r.weight, c.weight, 1e-3);
    }
    if (*c.row) {
      bool found = false;
      // Searching backwards from position 0 can match only at the start, so a row need give no
      // more than the beginning of a line.
      for (const std::string& l : s.lines) found = found || l.rfind(c.row, 0) == 0;
      EXPECT_TRUE(found) << c.row;
    }
    if (std::string(c.what) != "negative count") {
      EXPECT_EQ(s.closed, 1);
    }
  }
}

TEST(CurvidexMolecularWeight, TenKindsAndAClosedWindow) {
  Script s;
  s.answers = {"10"};
  const char* labels[] = {"H", "C", "N", "O", "S", "P", "K", "Ca", "Fe", "Cu"};
  double m = 0.0;
  // Must stay in the order of labels, since the expected sum pairs the two arrays by index.
  const double w[] = {1.0079, 12.011, 14.0067, 15.9994, 32.06, 30.97376, 39.0983, 40.08, 55.847, 63.546};
  for (int i = 0; i < 10; ++i) {
    s.answers.push_back(labels[i]);
    s.answers.push_back("1");
    m += w[i];
  }
  s.answers.push_back("");
  const Molecular_Weight_Result r = molecular_weight(s.window());
  EXPECT_TRUE(r.done);
  EXPECT_EQ(r.n, 10);
  EXPECT_NEAR(r.weight, m, 1e-3);
  // The window closed while a question waits: no result, nothing more shown.
  Script gone;
  // The queue runs dry at the count of the first kind, so read returns nullopt there and that
  // question must be the last line written.
  gone.answers = {"2", "fe"};
  const Molecular_Weight_Result g = molecular_weight(gone.window());
  EXPECT_FALSE(g.done);
  EXPECT_EQ(gone.lines.back(), "  > Enter number of atoms (integer value) for atom type # 1:");
}

TEST(CurvidexMolecularWeight, ElementTable) {
  Weight_Table t;
  definition_data(t);
  EXPECT_EQ(t.element_symbols[26], "FE");
  EXPECT_EQ(t.element_symbols[1], "H ");
  EXPECT_EQ(t.element_symbols[103], "LW");
  // Entry 150 lies in the gap between element 103 and deuterium at 201, which must stay blank with
  // weight 0.
  EXPECT_EQ(t.element_symbols[150], "  ");
  EXPECT_FLOAT_EQ(t.atomic_weights[201], 2.0158f);
  EXPECT_FLOAT_EQ(t.atomic_weights[150], 0.0f);
}

}  // namespace curvidex_molecular_weight_test
