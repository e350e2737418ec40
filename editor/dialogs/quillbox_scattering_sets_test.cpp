// The scattering sets dialog on the LaMnO3 job's pattern with sets put in
// by the test: OK untouched for analytical, neutron and tabulated sets, the
// rows' cell counts and their kinds, tabulated sets read from their rows,
// and the refusals (cell counts, no points, mixed kinds, over 30 sets) that
// store nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "korv_text.h"
#include "quillbox_job_dialogs.h"
#include "quillbox_dialogs_test_run.h"
#include "quillbox_test_session.h"
#include "refine_job_model.h"

namespace quillbox {
namespace quillbox_scattering_sets_test {

using test::count_of;
using test::Editor_Scratch;

refine::Refine_Pattern_Type& pattern() { return refine::Job.Patterns(1); }

void set_entry(int k, const char* name, float df1, float df2, int type) {
  korv::set_text(pattern().Sf_Symbol(k), name);
  pattern().Sf_Par1(k) = df1;
  pattern().Sf_Par2(k) = df2;
  pattern().Sf_Type(k) = type;
}

// X-rays: a 9-coefficient set, a 7-coefficient one, anomalous terms only.
void analytical_sets() {
  pattern().Job = 0;
  pattern().Nsc = 3;
  set_entry(1, "Mn3", -0.5f, 2.8f, 0);
  set_entry(2, "O2", 0.01f, 0.02f, 1);
  set_entry(3, "La", -1.5f, 9.1f, 2);
  for (int i = 1; i <= 9; ++i) pattern().Sf_Coef(i, 1) = 0.5f * static_cast<float>(i);
  for (int i = 1; i <= 7; ++i) pattern().Sf_Coef(i, 2) = 0.25f * static_cast<float>(i);
}

// Tabulated: anomalous terms of La, then Mn with three points.
void tabulated_sets() {
  pattern().Job = 0;
  pattern().Nsc = -2;
  set_entry(1, "La", -1.5f, 9.1f, 2);
  set_entry(2, "Mn", -0.5f, 2.8f, 0);
  pattern().Sf_NTab(2) = 3;
  const float x[] = {0.0f, 0.25f, 0.5f}, y[] = {25.0f, 18.5f, 11.25f};
  for (int i = 1; i <= 3; ++i) {
    pattern().Sf_Abscissa(i, 2) = x[i - 1];
    pattern().Sf_Coef(i, 2) = y[i - 1];
  }
}

std::string sets_run(Editor_Scratch& s, const std::string& script, const std::function<void()>& set = {},
                     refine::Job_Model_Type* before = nullptr) {
  return test::Dialog_Test_Run(s, "button 1004\nbutton 1129\n", script, "button 2\n", set, before);
}

TEST(QuillboxScatteringSets, OkUntouchedKeepsEveryKindOfSet) {
  const std::function<void()> jobs[] = {analytical_sets, tabulated_sets,
                                        [] {
                                          pattern().Job = 1;  // neutrons: a scattering length
                                          pattern().Nsc = 1;
                                          set_entry(1, "Mn", -0.373f, 0.0f, 0);
                                        },
                                        [] { pattern().Nsc = 0; }};
  int n = 0;
  for (const auto& job : jobs) {
    SCOPED_TRACE(++n);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = sets_run(s, "button 1\n", job, &before);
    EXPECT_TRUE(refine::Job == before);
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  }
}

TEST(QuillboxScatteringSets, RowsGiveTheirKindByTheirCells) {
  Editor_Scratch s;
  std::string script = "check 1189 1\nset 1186 4\nfield 1186 1193\n";
  // row 1: name and length; row 2: with Df''; row 3: 7 coefficients; row 4: 9
  script += "cell 1193 1 1 Na\ncell 1193 2 1 0.363\n";
  script += "cell 1193 1 2 Fe\ncell 1193 2 2 -1.1\ncell 1193 3 2 3.2\n";
  script += "cell 1193 1 3 Cl1-\ncell 1193 2 3 0.1\ncell 1193 3 3 0.2\n";
  for (int c = 4; c <= 10; ++c) script += "cell 1193 " + std::to_string(c) + " 3 " + std::to_string(c) + "\n";
  script += "cell 1193 1 4 Si\ncell 1193 2 4 0.3\ncell 1193 3 4 0.4\n";
  for (int c = 4; c <= 12; ++c) script += "cell 1193 " + std::to_string(c) + " 4 " + std::to_string(c) + ".5\n";
  const std::string log = sets_run(s, script + "button 1\n");
  EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  EXPECT_EQ(pattern().Nsc, 4);
  EXPECT_EQ(pattern().Sf_Type(1), 0);
  EXPECT_EQ(pattern().Sf_Type(2), 2);
  EXPECT_EQ(pattern().Sf_Type(3), 1);
  EXPECT_EQ(pattern().Sf_Type(4), 0);
  EXPECT_EQ(std::string(korv::trimmed(pattern().Sf_Symbol(3))), "Cl1-");
  EXPECT_FLOAT_EQ(pattern().Sf_Par1(1), 0.363f);
  EXPECT_FLOAT_EQ(pattern().Sf_Coef(7, 3), 10.0f);
  EXPECT_FLOAT_EQ(pattern().Sf_Coef(9, 4), 12.5f);
}

TEST(QuillboxScatteringSets, TabulatedSetsAreReadFromTheirRows) {
  Editor_Scratch s;
  // La (anomalous terms) in the first grid; Mn's table (rows 1-3) given a
  // fourth point, and a second tabulated set added after it
  std::string script = "set 1297 2\nfield 1297 1194\n";
  script += "cell 1194 4 4 0.6\ncell 1194 5 4 9.5\n";
  script += "cell 1194 1 5 O\ncell 1194 2 5 0.05\ncell 1194 3 5 0.03\ncell 1194 4 5 0\ncell 1194 5 5 8\n";
  script += "cell 1194 4 6 0.5\ncell 1194 5 6 3.5\n";
  const std::string log = sets_run(s, script + "button 1\n", tabulated_sets);
  EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  EXPECT_EQ(pattern().Nsc, -3);
  EXPECT_EQ(std::string(korv::trimmed(pattern().Sf_Symbol(1))), "La");
  EXPECT_EQ(pattern().Sf_Type(1), 2);
  EXPECT_EQ(pattern().Sf_NTab(2), 4);
  EXPECT_FLOAT_EQ(pattern().Sf_Abscissa(4, 2), 0.6f);
  EXPECT_EQ(std::string(korv::trimmed(pattern().Sf_Symbol(3))), "O");
  EXPECT_EQ(pattern().Sf_NTab(3), 2);
  EXPECT_FLOAT_EQ(pattern().Sf_Coef(2, 3), 3.5f);
}

// OK reads the counts from their spinners: a box cleared closes its count
// and grid, and the sets they hold are stored all the same.
TEST(QuillboxScatteringSets, AClearedBoxKeepsItsSets) {
  struct Case {
    const char* name;
    std::function<void()> job;
    const char* box;
    int nsc;
  } cases[] = {{"analytical", analytical_sets, "check 1189 0\n", 3}, {"tabulated", tabulated_sets, "check 1192 0\n", -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    const std::string log = sets_run(s, std::string(c.box) + "button 1\n", c.job);
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    EXPECT_EQ(pattern().Nsc, c.nsc);
    EXPECT_EQ(std::string(korv::trimmed(pattern().Sf_Symbol(1))), c.nsc > 0 ? "Mn3" : "La");
  }
}

TEST(QuillboxScatteringSets, RefusalsStoreNothing) {
  struct Case {
    const char* name;
    std::function<void()> job;
    std::string script;
    const char* message;
  } cases[] = {
      {"eleven cells", analytical_sets, "cell 1193 12 1 \nbutton 1\nanswer ok\n", "Format is incompatible"},
      {"set without points", analytical_sets,
       "check 1192 1\nset 1297 1\nfield 1297 1194\ncell 1194 1 1 Fe\ncell 1194 2 1 0\ncell 1194 3 1 0\n"
       "button 1\nanswer ok\n",
       "Tabulated sets go only with"},
      {"no points", [] {}, "check 1192 1\nset 1297 1\nfield 1297 1194\ncell 1194 1 1 Fe\ncell 1194 2 1 0\n"
                           "cell 1194 3 1 0\nbutton 1\nanswer ok\n",
       "has no point"},
      {"over 30", analytical_sets, "set 1186 31\nbutton 1\nanswer ok\n", "at most 30 scattering sets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = sets_run(s, c.script, c.job, &before);
    EXPECT_EQ(count_of(log, c.message), 1) << log;
    EXPECT_TRUE(refine::Job == before);
  }
}

}  // namespace quillbox_scattering_sets_test
}  // namespace quillbox
