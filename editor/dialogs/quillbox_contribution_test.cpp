// The pattern contribution dialog on the LaMnO3 job's phases (one pattern,
// both phases contributing, special control off) and on jobs of more
// patterns: OK untouched (every page filled, an Irf of -4 stored as 4), the tables of
// kinds and reflection lists, what OK stores from every page, the special
// control, the pages beyond the patterns, and Cancel.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "quillbox_contribution.h"
#include "quillbox_dialogs_test_run.h"
#include "quillbox_test_session.h"
#include "refine_dimensions.h"
#include "refine_job_edit.h"
#include "refine_job_model.h"

namespace quillbox {
namespace quillbox_contribution_test {

using test::count_of;
using test::Editor_Scratch;

// Three patterns, copies of the first; phase 1 contributes to pattern 2 only.
void three_patterns() {
  refine::Job_Model_Type& job = refine::Job;
  test::Set_Pattern_Count(3);
  job.Options.Single_Layout = false;
  for (int k = 1; k <= 3; ++k) job.Patterns(k).Phase(1).Contribution = k == 2 ? 1 : 0;
  job.Patterns(2).Phase(1).Irf = -4;
  job.Patterns(2).Phase(1).Npr = 13;
}

std::string contribution_run(Editor_Scratch& s, const std::string& script, const std::function<void()>& set = {},
                             refine::Job_Model_Type* before = nullptr) {
  return test::Dialog_Test_Run(s, "button 1005\nbutton 1283\n", script, "button 2\n", set, before);
}

refine::Pattern_Phase_Type& in(int k, int n = 1) { return refine::Job.Patterns(k).Phase(n); }

TEST(QuillboxContribution, TablesOfKindsAndReflectionLists) {
  const int jtyp[] = {0, 1, -1, 2, 3, -3}, irf[] = {0, -1, 1, 2, 3, 4};
  for (int e = 1; e <= 6; ++e) {
    EXPECT_EQ(Contribution_Jtyp(e), jtyp[e - 1]);
    EXPECT_EQ(Contribution_Jtyp_Entry(jtyp[e - 1]), e);
    EXPECT_EQ(Contribution_Irf(e), irf[e - 1]);
    EXPECT_EQ(Contribution_Irf_Entry(irf[e - 1]), e);
  }
  EXPECT_EQ(Contribution_Irf_Entry(-4), 6);
  EXPECT_EQ(Contribution_Jtyp_Entry(-2), 0);
}

// OK untouched keeps every pattern as it was, but for the Irf of -4 of
// pattern 2: its list shows the integrated intensities, whose code is 4.
TEST(QuillboxContribution, OkUntouchedKeepsEveryPattern) {
  for (bool more : {false, true}) {
    SCOPED_TRACE(more);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = contribution_run(s, "button 1\n",
                                             [more] {
                                               three_patterns();
                                               refine::Job.Phases(1).More = more ? 1 : 0;
                                               in(2).Brind = 0.123456f;
                                             },
                                             &before);
    EXPECT_EQ(in(2).Irf, 4);
    before.Patterns(2).Phase(1).Irf = 4;
    EXPECT_TRUE(refine::Job == before);
    // the pages of patterns 4 to 7 are off, the first page on top (the
    // phase contributes to pattern 2 only), and pattern 2's page filled
    // with its values (the Ikeda-Carpenter shape, entry 14); the phase's
    // number in the caption
    EXPECT_NE(log.find("pages 216 217 218 219(disabled) 220(disabled) 221(disabled) 222(disabled) = 1"),
              std::string::npos) << log;
    const size_t page2 = log.find("page 217 \"Pattern 2\"");
    ASSERT_NE(page2, std::string::npos) << log;
    const size_t shape = log.find("combo 1307 ", page2);
    ASSERT_NE(shape, std::string::npos) << log;
    EXPECT_EQ(log.substr(log.find('\n', shape) - 5, 5), " = 14") << log.substr(shape, 80);
    EXPECT_NE(log.find("Pattern Contribution Information for Phase   1"), std::string::npos);
  }
}

TEST(QuillboxContribution, OkStoresWhatChangedOnEveryPage) {
  Editor_Scratch s;
  // page 1 (pattern 1) switched on with T.O.F. and Ikeda-Carpenter; pattern 2's list changed
  const std::string script =
      "tab 1170 1\ncheck 1300 1\nselect 1301 3\nselect 1307 14\nfield 1307 1308\n"
      "tab 1170 2\nselect 1308 5\nfield 1308 1300\nbutton 1\n";
  contribution_run(s, script, three_patterns);
  EXPECT_EQ(in(1).Contribution, 1);
  EXPECT_EQ(in(1).Jtyp, -1);
  EXPECT_EQ(in(1).Npr, 13);
  EXPECT_EQ(in(2).Contribution, 1);
  EXPECT_EQ(in(2).Irf, 3);
  EXPECT_EQ(in(2).Npr, 13);  // untouched
  EXPECT_EQ(in(3).Contribution, 0);
}

// A reflection list the page shows goes back as the code of its entry,
// on OK and on leaving the page: an Irf of -4 becomes 4 whatever else the
// page was given; the other codes of the list stay as they were.
TEST(QuillboxContribution, TheListShownIsStoredByItsCode) {
  struct Case {
    int irf;
    const char* script;
    int stored;
  } cases[] = {{-4, "button 1\n", 4},
               {-4, "tab 1170 2\nbutton 2\n", 4},
               {-4, "select 1301 2\nfield 1301 1307\nbutton 1\n", 4},
               {-4, "check 1568 1\nfield 1568 1568\nbutton 1\n", 4},
               {-1, "button 1\n", -1},
               {3, "tab 1170 2\nbutton 2\n", 3},
               {4, "button 1\n", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.irf) + " " + c.script);
    Editor_Scratch s;
    contribution_run(s, c.script, [&c] {
      test::Set_Pattern_Count(2);
      refine::Job.Options.Single_Layout = false;
      in(1).Contribution = 1;
      in(1).Irf = c.irf;
    });
    EXPECT_EQ(in(1).Irf, c.stored);
  }
}

// A page left for another goes into the job at once: Cancel afterwards keeps
// it, and drops only what the page on top was given.
TEST(QuillboxContribution, APageLeftIsStoredAndCancelKeepsIt) {
  Editor_Scratch s;
  const std::string script =
      "tab 1170 1\ncheck 1300 1\nselect 1301 3\nfield 1301 1300\ntab 1170 3\ncheck 1300 1\nfield 1300 1301\n"
      "button 2\n";
  contribution_run(s, script, three_patterns);
  EXPECT_EQ(in(1).Contribution, 1);
  EXPECT_EQ(in(1).Jtyp, -1);
  EXPECT_EQ(in(2).Contribution, 1);  // as it was
  EXPECT_EQ(in(3).Contribution, 0);  // the page on top at Cancel
}

TEST(QuillboxContribution, SpecialControlAndItsFactors) {
  {
    // on, with integrated intensities: all four factors stored
    Editor_Scratch s;
    contribution_run(s,
                     "select 1308 6\ncheck 1568 1\nfield 1568 1309\nset 1309 0.5\nset 1313 2\nset 1314 3\nset 1315 "
                     "1\nbutton 1\n");
    EXPECT_EQ(refine::Job.Phases(1).More, 1);
    EXPECT_FLOAT_EQ(in(1).Brind, 0.5f);
    EXPECT_FLOAT_EQ(in(1).RMua, 2.0f);
    EXPECT_FLOAT_EQ(in(1).RMub, 3.0f);
    EXPECT_EQ(in(1).Irf, 4);
  }
  {
    // integrated intensities chosen: the labels of their factors
    Editor_Scratch s;
    const std::string log = contribution_run(s, "select 1308 6\nfield 1307 1308\nbutton 1\n");
    EXPECT_NE(log.find(" 1317 = \"Factor for excluding reflections [ < Factor * Sigma(I)]: \""), std::string::npos) << log;
    EXPECT_NE(log.find(" 1318 = \"Weights are divide by reduced Chi**2 of precedent cycle: \""), std::string::npos) << log;
  }
  {
    // the labels so set stay when the special control is then switched on
    // and when another list follows in a phase whose factors are no cluster conditions
    for (const char* then : {"check 1568 1\nfield 1568 1568\n", "select 1308 2\nfield 1308 1308\n"}) {
      SCOPED_TRACE(then);
      Editor_Scratch s;
      const std::string log =
          contribution_run(s, std::string("select 1308 6\nfield 1307 1308\n") + then + "button 1\n");
      // the first page's label as it stands at the end: after each scripted
      // step the labels of the pages put are listed, the first page first
      size_t last = std::string::npos;
      for (size_t step = log.find("\n<< "); step != std::string::npos; step = log.find("\n<< ", step + 1)) {
        const size_t next = log.find("\n<< ", step + 1), put = log.find(" 1317 = \"", step);
        if (put < next) last = put;
      }
      ASSERT_NE(last, std::string::npos) << log;
      EXPECT_EQ(log.compare(last, 67, " 1317 = \"Factor for excluding reflections [ < Factor * Sigma(I)]: \""), 0)
          << log.substr(last > 200 ? last - 200 : 0, 300);
    }
  }
  {
    // off again: a box, More 0, the factors as they were
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = contribution_run(s, "check 1568 0\nfield 1568 1300\nbutton 1\n", [] {
      refine::Job.Phases(1).More = 1;
      in(1).Brind = 0.75f;
    }, &before);
    EXPECT_EQ(count_of(log, "Disabling this option could be affect other options"), 1) << log;
    EXPECT_EQ(refine::Job.Phases(1).More, 0);
    EXPECT_FLOAT_EQ(in(1).Brind, 0.75f);
  }
  {
    // a factor that is no number keeps its value; OK stores the rest
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = contribution_run(s, "check 1568 1\nfield 1568 1309\nset 1309 x\nbutton 1\n", {}, &before);
    EXPECT_EQ(count_of(log, "Some fields are undefined"), 0) << log;
    EXPECT_EQ(refine::Job.Phases(1).More, 1);
    EXPECT_FLOAT_EQ(in(1).Brind, before.Patterns(1).Phase(1).Brind);
  }
}

// The page as filled from the job: an Irf of -4 shows the integrated
// intensities with their weight field off (a profile-matching phase of Jvi 11
// then labels its factors as cluster conditions); the special-control box
// stays on a page whose phase does not contribute.
TEST(QuillboxContribution, ThePageAsFilledFromTheJob) {
  struct Case {
    int contributes, irf, jbt;
    bool weight_on, cluster;
  } cases[] = {{1, 4, 0, true, false},
               {1, -4, 0, false, false},
               {1, -4, 2, false, true},
               {1, 2, -2, false, true},
               {0, 4, 0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.contributes) + " " + std::to_string(c.irf) + " " + std::to_string(c.jbt));
    Editor_Scratch s;
    const std::string log = contribution_run(s, "button 2\n", [&] {
      refine::Job.Phases(1).More = 1;
      refine::Job.Phases(1).Jvi = 11;
      refine::Job.Phases(1).Jbt = c.jbt;
      in(1).Contribution = c.contributes;
      in(1).Irf = c.irf;
    });
    // the first page as shown: the line of a control after the tab control
    const size_t page = log.find("tab 1170 ");
    ASSERT_NE(page, std::string::npos) << log;
    auto line = [&](const std::string& key) {
      const size_t at = log.find(key, page);
      return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
    };
    const std::string weight = line("real 1313 "), box = line("check-box 1568 "), label = line("label 1317 ");
    ASSERT_FALSE(weight.empty() || box.empty() || label.empty()) << log;
    EXPECT_EQ(weight.find(" disabled") == std::string::npos, c.weight_on) << weight;
    EXPECT_EQ(box.find(" disabled"), std::string::npos) << box;
    EXPECT_EQ(label == "label 1317 \" Reflections on same cluster: Condition I\"", c.cluster) << label;
  }
}

// A page of a pattern the phase does not contribute to shows the page's
// own defaults, not the pattern's values: ticked and stored, it gives
// X-Ray (Jtyp 0), the first peak shape (Cauchy, Npr 1), the first list
// (Irf 0) and a special control off, which the phase keeps since no later
// page stored has the phase contributing.
TEST(QuillboxContribution, APageOfNoContributionShowsItsDefaults) {
  Editor_Scratch s;
  const std::string log = contribution_run(s, "tab 1170 1\ncheck 1300 1\ntab 1170 2\ncheck 1300 0\nbutton 1\n", [] {
    three_patterns();
    refine::Job.Phases(1).More = 1;
    in(1).Jtyp = -1, in(1).Npr = 13, in(1).Irf = 2;
  });
  EXPECT_EQ(log.find("refused"), std::string::npos) << log;
  EXPECT_EQ(in(1).Contribution, 1);
  EXPECT_EQ(in(1).Jtyp, 0);
  EXPECT_EQ(in(1).Npr, 1);
  EXPECT_EQ(in(1).Irf, 0);
  EXPECT_EQ(refine::Job.Phases(1).More, 0);
  EXPECT_EQ(in(2).Contribution, 0);
  EXPECT_EQ(in(2).Npr, 13) << "nothing else of pattern 2 stored";
  EXPECT_EQ(in(2).Irf, -4) << "its page cleared stores nothing but the contribution";
}

// Every refusal of a script expected, and every expected one met.
void expect_only_expected_refusals(const std::string& log) {
  EXPECT_EQ(log.find("a refusal was expected"), std::string::npos) << log;
  for (size_t at = log.find("(refused: "); at != std::string::npos; at = log.find("(refused: ", at + 1)) {
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_EQ(line.substr(line.size() - 9), " expected") << line;
  }
}

// Ticking the contribution box again switches on every field of the page,
// the factors too though the special control is off; the weight field only
// with the integrated intensities as the list.
TEST(QuillboxContribution, TickingTheContributionBoxSwitchesTheFactorsOn) {
  struct Case {
    int irf;
    bool weight_on;
  } cases[] = {{4, true}, {2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.irf);
    Editor_Scratch s;
    std::string script = "check 1300 0\ncheck 1300 1\n";
    for (const char* f : {"1309", "1313", "1314", "1315"})
      script += std::string(!c.weight_on && std::string(f) == "1313" ? "expect-refused\n" : "") + "set " + f + " 1.5\n";
    const std::string log = contribution_run(s, script + "button 2\n", [&c] {
      refine::Job.Phases(1).More = 0;
      in(1).Irf = c.irf;
    });
    expect_only_expected_refusals(log);
    EXPECT_NE(log.find("<< set 1315 1.5\n"), std::string::npos) << log;
  }
}

// Clearing the special-control box always gives its word of warning, on a
// page of a pattern the phase does not contribute to too, and each time.
TEST(QuillboxContribution, TheWarningWheneverTheSpecialControlIsCleared) {
  struct Case {
    int contributes;
    const char* script;
    int warnings;
  } cases[] = {{0, "check 1568 1\ncheck 1568 0\nanswer ok\n", 1},
               {1, "check 1568 0\nanswer ok\ncheck 1568 1\ncheck 1568 0\nanswer ok\n", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contributes);
    Editor_Scratch s;
    const std::string log = contribution_run(s, std::string(c.script) + "button 2\n", [&c] {
      refine::Job.Phases(1).More = 1;
      in(1).Contribution = c.contributes;
    });
    EXPECT_EQ(count_of(log, "Disabling this option could be affect other options. See the manual"), c.warnings) << log;
  }
}

}  // namespace quillbox_contribution_test
}  // namespace quillbox
