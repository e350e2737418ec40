// The restraints dialog: the rotation parts of the symmetry codes, the
// variable list, and the dialog itself on the LaMnO3 job (range limits,
// linear restraints, distance, angle and moment restraints of its two
// phases) through the program's Box/Restraints button.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "korv_gui_recording_test_fixture.h"
#include "quillbox_constraints.h"
#include "quillbox_restraints.h"
#include "quillbox_test_session.h"

namespace quillbox {
namespace quillbox_restraints_test {

using test::count_of;
using test::Editor_Scratch;

int det(const korv::Mat3i& m) {
  return m(1, 1) * (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) - m(1, 2) * (m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1)) +
         m(1, 3) * (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1));
}

korv::Mat3i product(const korv::Mat3i& a, const korv::Mat3i& b) {
  korv::Mat3i c{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      for (int k = 1; k <= 3; ++k) c(i, j) += a(i, k) * b(k, j);
  return c;
}

// The codes of a frame form a group: every product is a code of the frame.
int closed_codes(int first, int last) {
  std::map<std::vector<int>, int> code;
  for (int c = first; c <= last; ++c) {
    const korv::Mat3i m = Restraint_Rotation_Matrix(c);
    code[{m.e.begin(), m.e.end()}] = c;
  }
  for (int a = first; a <= last; ++a)
    for (int b = first; b <= last; ++b) {
      const korv::Mat3i m = product(Restraint_Rotation_Matrix(a), Restraint_Rotation_Matrix(b));
      if (!code.count({m.e.begin(), m.e.end()})) return -1;
    }
  return static_cast<int>(code.size());
}

TEST(QuillboxRestraints, RotationPartsAreTheProperRotationsOfTheCubeAndTheHexagon) {
  for (int c = 1; c <= Restraint_Rotation_Count; ++c) EXPECT_EQ(det(Restraint_Rotation_Matrix(c)), 1) << c;
  // the 24 proper rotations of the cube (point group 432, International
  // Tables A, Table 10.1.2.2) are all the signed permutation matrices of
  // determinant +1; codes 25-36 the 12 of 622 in hexagonal axes
  EXPECT_EQ(closed_codes(1, 24), 24);
  EXPECT_EQ(closed_codes(25, 36), 12);
  for (int c = 1; c <= 24; ++c) {
    const korv::Mat3i m = Restraint_Rotation_Matrix(c);
    for (int i = 1; i <= 3; ++i) {
      int nonzero = 0;
      for (int j = 1; j <= 3; ++j) nonzero += m(i, j) != 0;
      EXPECT_EQ(nonzero, 1) << c;
    }
  }
  // a hexagonal rotation keeps the metric of a = b, gamma = 120 degrees:
  // G = a^2 [[1, -1/2, 0], [-1/2, 1, 0], [0, 0, c^2/a^2]], here doubled
  korv::Mat3i g{};
  g(1, 1) = g(2, 2) = 2;
  g(1, 2) = g(2, 1) = -1;
  g(3, 3) = 1;
  for (int c = 25; c <= 36; ++c) {
    korv::Mat3i r = Restraint_Rotation_Matrix(c), rt{};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) rt(i, j) = r(j, i);
    EXPECT_TRUE(product(product(rt, g), r) == g) << c;
  }
  // the menu: codes 1-24 are options 3-26, codes 25-36 options 28-39
  const std::vector<std::string>& menu = Restraint_Rotation_Menu();
  ASSERT_EQ(menu.size(), 39u);
  EXPECT_EQ(menu[1], "Non-Hexagonal Frames");
  EXPECT_EQ(menu[26], "Hexagonal Frames");
  struct Case {
    int code, option;
    const char* text;
  };
  for (const Case& k : {Case{-14, 16, "(-y,-x,-z)"}, Case{1, 3, "( x, y, z)"}, Case{24, 26, "(-z,-y,-x)"},
                        Case{25, 28, "( x,    y, z)"}, Case{36, 39, "( x   , x-y,-z)"}, Case{0, 1, ""}, Case{37, 1, ""}}) {
    EXPECT_EQ(Rotation_Option(k.code), k.option) << k.code;
    EXPECT_EQ(menu[static_cast<size_t>(k.option - 1)], k.text) << k.code;
    if (k.option != 1) {
      EXPECT_EQ(Rotation_Code(k.option), std::abs(k.code));
    }
  }
  for (int option : {1, 2, 27, 40}) EXPECT_EQ(Rotation_Code(option), 0) << option;
}

TEST(QuillboxRestraints, TranslationsNeedThreeNumbers) {
  struct Case {
    const char* text;
    bool ok;
    float t[3];
  };
  for (const Case& k : {Case{"  0.5000   0.0000   0.2500", true, {0.5f, 0.0f, 0.25f}}, Case{"1,-1,0.5", true, {1, -1, 0.5f}},
                        Case{"1 2 3 4", true, {1, 2, 3}}, Case{"1", false, {}}, Case{"1 2", false, {}},
                        Case{"a b c", false, {}}, Case{"1 2x 3", false, {}}}) {
    float t[3] = {9, 9, 9};
    EXPECT_EQ(Read_Translation(k.text, t), k.ok) << k.text;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t[i], k.ok ? k.t[i] : 9.0f) << k.text;
  }
}

// The LaMnO3 job with a limited scale, a linear restraint, a distance and
// an angle restraint in phase 1 and a moment restraint in phase 2.
void restrained_job() {
  refine::Job_Model_Type& j = refine::Job;
  const auto numbers = Named_Parameters(j);
  const int scale = numbers.at("Scale_ph1_pat1"), zero = numbers.at("Zero_pat1");
  refine::Run_Options_Type& o = j.Options;
  const size_t n = static_cast<size_t>(std::max(scale, zero));
  if (o.Lower_Limit.size() < n) {
    o.Has_Limits.resize(n, 0);
    o.Lower_Limit.resize(n, 0.0f);
    o.Upper_Limit.resize(n, 0.0f);
    o.Param_Name.resize(n, korv::blank_text(20));
  }
  o.Nre = 1;
  o.Limits = {refine::Parameter_Limit_Type{scale, 0.02f, 1, 0.0f}};
  o.Has_Limits[static_cast<size_t>(scale - 1)] = 1;
  o.Lower_Limit[static_cast<size_t>(scale - 1)] = 0.123456789f;  // more digits than the cells show
  o.Upper_Limit[static_cast<size_t>(scale - 1)] = 9.87654321f;
  korv::set_text(o.Param_Name[static_cast<size_t>(scale - 1)], "Scale_ph");  // as the reader keeps it
  refine::Linear_Restraint_Type r;
  korv::set_text(r.Name, "Sum");
  r.N_Coef = 2;
  r.Value = 1.0f;
  r.Sigma = 0.0012345f;
  r.Coef(1) = 1.0f;
  r.Coef(2) = -0.333333f;
  r.Param(1) = scale;
  r.Param(2) = zero;
  o.NLI = 1;
  o.Linear_Restraints = {r};
  refine::Refine_Phase_Type& p1 = j.Phases(1);
  refine::Distance_Restraint_Type d;
  d.Atoms(1) = "La1";
  d.Atoms(2) = "O3";
  d.Symop = -14;
  d.Trans = {{0.5f, 0.0f, 0.25f}};
  d.Dobs = 2.4567891f;
  d.Sigma = 0.01f;
  p1.Distances = {d, d};
  p1.Distances[1].Atoms(2) = "O4";
  p1.Distances[1].Symop = 3;
  p1.Dis = 2;
  refine::Angle_Restraint_Type a;
  a.Atoms(1) = "O3";
  a.Atoms(2) = "Mn2";
  a.Atoms(3) = "O4";
  a.Symop(1) = 1;
  a.Symop(2) = -2;
  a.Trans(4) = 1.0f;
  a.Ang_obs = 155.5f;
  a.Sigma = 0.5f;
  p1.Angles = {a};
  p1.Ang = 1;
  refine::Moment_Restraint_Type m;
  m.Atom = "Mn";
  m.Mobs = 3.5f;
  m.Sigma = 0.1f;
  refine::Job.Phases(2).Moments = {m};
  refine::Job.Phases(2).Mom = 1;
  refine::Job.Phases(2).More = 1;  // the count's header line
}

// The same job with phase 1 magnetic (Jbt -1) and a moment restraint of its own.
void magnetic_phase_one() {
  restrained_job();
  refine::Refine_Phase_Type& p1 = refine::Job.Phases(1);
  p1.Jbt = -1;
  p1.Moments = refine::Job.Phases(2).Moments;
  p1.Moments[0].Atom = "La";
  p1.Mom = 1;
  p1.More = 1;
}

// The program on lamno3 with the job set up; before: the model the dialog found.
std::string restraints_run(Editor_Scratch& s, const std::string& script, refine::Job_Model_Type* before = nullptr,
                           const std::function<void()>& set = restrained_job) {
  s.copy("lamno3.pcr");
  Install_Restraints_Dialog();
  Job_Dialogs.Output = [set, before] {
    if (set) set();
    if (before) *before = refine::Job;
  };
  return s.run("button 1008\nbutton 1006\n" + script + "close\n", {"lamno3"});
}

TEST(QuillboxRestraints, OkUntouchedAndCancelKeepTheModel) {
  for (const char* script : {"button 1\n", "cell 1215 4 1 0.5\ncell 1320 6 1 3\nbutton 2\n"}) {
    SCOPED_TRACE(script);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = restraints_run(s, script, &before);
    EXPECT_TRUE(refine::Job == before);
    EXPECT_NE(log.find("id=139 caption=\"Restraints Information\""), std::string::npos) << log;
    EXPECT_EQ(count_of(log.substr(0, log.find("<< close\n")), "\nbox "), 0) << log;
    // two phases: the name the file keeps ("Scale_ph") equals no entry, the
    // variable shows blank, and OK keeps the relation's parameter
    EXPECT_NE(log.find("row 1 \"Relation #1\" \"\" \"0.12346\" \"9.87654\" \"0.02000\" \"1\""), std::string::npos)
        << log;
    EXPECT_NE(log.find("\"La1\" \"O3\" \"(-y,-x,-z)\" \"1\" \"   0.5000   0.0000   0.2500\" \"2.4568\""), std::string::npos);
  }
}

TEST(QuillboxRestraints, RangeLimitsStoreTheParameterNumberAndTheStep) {
  {  // the step edited: DVX stored, the limits exactly as they were
    Editor_Scratch s;
    refine::Job_Model_Type before;
    restraints_run(s, "cell 1215 4 1 -0.5\nbutton 1\n", &before);
    const refine::Run_Options_Type& o = refine::Job.Options;
    ASSERT_EQ(o.Limits.size(), 1u);
    EXPECT_EQ(o.Limits[0].Step, 0.5f);
    EXPECT_EQ(o.Limits[0].Step_Negative, 1.0f);
    EXPECT_EQ(o.Lower_Limit, before.Options.Lower_Limit);
  }
  {  // a shared value names its parameter: Scale_ph2_pat1 limits number 19, shared with phase 1
    Editor_Scratch s;
    const std::string log = restraints_run(s, "set 1214 2\ncell 1215 1 1 Scale_ph2_pat1\ncell 1215 1 2 Zero_pat1\ncell 1215 2 2 -0.1\n"
                      "cell 1215 3 2 0.1\ncell 1215 4 2 0\nbutton 1\n");
    const refine::Run_Options_Type& o = refine::Job.Options;
    const auto numbers = Named_Parameters(refine::Job);
    ASSERT_EQ(o.Nre, 2) << log;
    EXPECT_EQ(o.Limits[0].Number, numbers.at("Scale_ph1_pat1"));
    EXPECT_EQ(o.Limits[1].Number, numbers.at("Zero_pat1"));
    EXPECT_EQ(o.Lower_Limit[static_cast<size_t>(numbers.at("Zero_pat1") - 1)], -0.1f);
    EXPECT_EQ(o.Has_Limits[static_cast<size_t>(numbers.at("Zero_pat1") - 1)], 1);
    EXPECT_EQ(korv::trimmed(o.Param_Name[static_cast<size_t>(numbers.at("Zero_pat1") - 1)]), "Zero_pat1");
  }
  {  // no limits: the grid off; three relations: rows labelled, variables blank; OK refused
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = restraints_run(s, "set 1214 3\nbutton 1\nanswer ok\nbutton 2\n", &before, {});
    EXPECT_NE(log.find("\"BP\":check rows 50 disabled"), std::string::npos) << log;
    EXPECT_NE(log.find("row-label 3 \"Relation #3\""), std::string::npos) << log;
    EXPECT_NE(log.find("Range relation #1: no refined parameter chosen"), std::string::npos) << log;
    // rows added and not read name no parameter: none is stored
    EXPECT_TRUE(before.Options.Limits.empty());
    EXPECT_EQ(refine::Job.Options.Nre, 0);
    EXPECT_TRUE(refine::Job.Options.Limits.empty());
  }
  {  // one parameter limited by two relations: both stored, the later limits hold
    Editor_Scratch s;
    const std::string log = restraints_run(s, "set 1214 2\ncell 1215 1 1 Scale_ph1_pat1\ncell 1215 4 1 -0.5\ncell 1215 1 2 Scale_ph2_pat1\ncell 1215 2 2 0\ncell 1215 3 2 1\n"
                                              "cell 1215 4 2 0\nbutton 1\n");
    EXPECT_EQ(count_of(log.substr(0, log.find("<< close\n")), "\nbox "), 0) << log;
    const refine::Run_Options_Type& o = refine::Job.Options;
    const int scale = Named_Parameters(refine::Job).at("Scale_ph1_pat1");
    ASSERT_EQ(o.Nre, 2);
    ASSERT_EQ(o.Limits.size(), 2u);
    EXPECT_EQ(o.Limits[0].Number, scale);
    EXPECT_EQ(o.Limits[1].Number, scale);
    EXPECT_EQ(o.Limits[0].Step_Negative, 1.0f);
    EXPECT_EQ(o.Lower_Limit[static_cast<size_t>(scale - 1)], 0.0f);
    EXPECT_EQ(o.Upper_Limit[static_cast<size_t>(scale - 1)], 1.0f);
  }
  {  // a row with an undefined cell: the rows after it are read and stored all the same
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = restraints_run(s, "set 1214 2\ncell 1215 1 1 Scale_ph1_pat1\ncell 1215 2 1 \"\"\ncell 1215 1 2 Zero_pat1\ncell 1215 2 2 -0.1\n"
                                              "cell 1215 3 2 0.1\ncell 1215 4 2 0\nbutton 1\nanswer ok\nbutton 2\n", &before);
    EXPECT_EQ(count_of(log, "There are some fields undefined"), 1) << log;
    const refine::Run_Options_Type& o = refine::Job.Options;
    const int zero = Named_Parameters(refine::Job).at("Zero_pat1");
    ASSERT_EQ(o.Nre, 2);
    ASSERT_EQ(o.Limits.size(), 2u);
    EXPECT_EQ(o.Limits[0].Number, before.Options.Limits[0].Number);  // the failing row keeps its relation
    EXPECT_EQ(o.Limits[1].Number, zero);
    EXPECT_EQ(o.Lower_Limit[static_cast<size_t>(zero - 1)], -0.1f);
  }
  {  // the same on the linear restraints: row 1 undefined, row 2 stored
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = restraints_run(s, "tab 1508 2\nset 1371 2\ncell 1427 3 1 \"\"\n"
                                              "cell 1427 1 2 B\ncell 1427 2 2 1\ncell 1427 3 2 0\ncell 1427 4 2 0.1\n"
                                              "cell 1427 5 2 2\ncell 1427 6 2 X_La1_ph1\nbutton 1\nanswer ok\nbutton 2\n", &before);
    EXPECT_EQ(count_of(log, "There are some fields undefined"), 1) << log;
    const refine::Run_Options_Type& o = refine::Job.Options;
    ASSERT_EQ(o.Linear_Restraints.size(), 2u);
    EXPECT_TRUE(o.Linear_Restraints[0] == before.Options.Linear_Restraints[0]);
    EXPECT_EQ(o.Linear_Restraints[1].Name, "B       ");
    EXPECT_EQ(o.Linear_Restraints[1].Param(1), Named_Parameters(refine::Job).at("X_La1_ph1"));
  }
}

// The entry of a recorded name: an equal entry first; in a job of one phase
// the first that holds the name; else the blank entry.
TEST(QuillboxRestraints, AVariableShowsTheEntryOfItsRecordedName) {
  const std::vector<std::string> list{"", "Zero_pat1", "X_O10_ph1", "X_O1_ph1", "X_O1", "Scale_ph1_pat1"};
  struct Case {
    const char* name;
    int phases, option;
  };
  for (const Case& c : {Case{"X_O1", 1, 5}, Case{"X_O1", 2, 5}, Case{"Scale_ph", 1, 6}, Case{"Scale_ph", 2, 1},
                        Case{"X_O1_ph", 1, 4}, Case{"Zero_pat", 2, 1}, Case{"", 1, 1}, Case{"Biso_Mn", 1, 1}}) {
    refine::Job_Model_Type job;
    job.Phases.resize(2);
    job.Options.Nph = c.phases;
    job.Options.Param_Name.assign(3, korv::blank_text(20));
    korv::set_text(job.Options.Param_Name[2], c.name);
    EXPECT_EQ(Variable_Entry(list, 3, job), c.option) << c.name << " " << c.phases;
    EXPECT_EQ(Variable_Entry(list, 0, job), 1);
  }
}

TEST(QuillboxRestraints, LinearRestraints) {
  {  // two coefficients: the cells of terms 3-10 take no input; a count change clears the variables
    Editor_Scratch s;
    const std::string log = restraints_run(s, "tab 1508 2\nexpect-refused\ncell 1427 9 1 0.5\nset 1371 2\ncell 1427 1 1 \"A_long_name\"\n"
                                              "cell 1427 6 1 X_La1_ph1\ncell 1427 8 1 Zero_pat1\n"
                                              "cell 1427 1 2 B\ncell 1427 2 2 1\ncell 1427 3 2 0\ncell 1427 4 2 0.1\n"
                                              "cell 1427 5 2 2\ncell 1427 6 2 X_La1_ph1\nbutton 1\n");
    EXPECT_NE(log.find("<< cell 1427 9 1 0.5 (refused: cell 9,1 of grid 1427 read-only) expected"), std::string::npos) << log;
    const refine::Run_Options_Type& o = refine::Job.Options;
    ASSERT_EQ(o.NLI, 2);
    ASSERT_EQ(o.Linear_Restraints.size(), 2u);
    EXPECT_EQ(o.Linear_Restraints[0].Name, "A_long_n");
    EXPECT_EQ(o.Linear_Restraints[0].N_Coef, 2);
    EXPECT_EQ(o.Linear_Restraints[0].Coef(2), -0.333333f);  // untouched: exact
    EXPECT_EQ(o.Linear_Restraints[0].Param(2), Named_Parameters(refine::Job).at("Zero_pat1"));
    EXPECT_EQ(o.Linear_Restraints[1].Name, "B       ");
    EXPECT_EQ(o.Linear_Restraints[1].Coef(1), 2.0f);
    EXPECT_EQ(o.Linear_Restraints[1].Param(1), Named_Parameters(refine::Job).at("X_La1_ph1"));
    EXPECT_EQ(o.Linear_Restraints[0].Param(1), Named_Parameters(refine::Job).at("X_La1_ph1"));
  }
  {  // a name takes twenty typed characters and is stored cut to eight
    Editor_Scratch s;
    const std::string log = restraints_run(s, "tab 1508 2\nexpect-refused\ncell 1427 1 1 Restraint_of_21_chars\n"
                                              "cell 1427 1 1 Restraint_of_20_char\nbutton 1\n");
    EXPECT_NE(log.find("cell 1,1 of grid 1427 takes at most 20 characters"), std::string::npos) << log;
    ASSERT_EQ(refine::Job.Options.Linear_Restraints.size(), 1u);
    EXPECT_EQ(refine::Job.Options.Linear_Restraints[0].Name, "Restrain");
  }
  {  // a count change clears every row's variables: OK then names the first
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = restraints_run(s, "tab 1508 2\nset 1371 2\nbutton 1\nanswer ok\nbutton 2\n", &before);
    EXPECT_NE(log.find("Linear restraint #1, variable 1: no refined parameter chosen"), std::string::npos) << log;
  }
  {  // and so does a change of the range relations' count
    Editor_Scratch s;
    const std::string log = restraints_run(s, "set 1214 2\nbutton 1\nanswer ok\nbutton 2\n");
    EXPECT_NE(log.find("Range relation #1: no refined parameter chosen"), std::string::npos) << log;
  }
  {  // a term without a variable is refused and nothing stored
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log =
        restraints_run(s, "tab 1508 2\ncell 1427 2 1 3\ncell 1427 3 1 1.0\nexpect-refused\ncell 1427 9 1 1\nbutton 1\nanswer ok\nbutton 2\n", &before);
    // the cells of term 3 keep the state of the load: its coefficient cannot be given
    EXPECT_NE(log.find("<< cell 1427 9 1 1 (refused: cell 9,1 of grid 1427 read-only) expected"), std::string::npos) << log;
    EXPECT_NE(log.find("There are some fields undefined"), std::string::npos) << log;
    EXPECT_TRUE(refine::Job == before);
  }
}

TEST(QuillboxRestraints, DistanceAndAngleRestraintsOfPhaseOne) {
  {  // code -14 "(-y,-x,-z)" with C; choosing "( x,    y, z)" without C stores 25; translations
    Editor_Scratch s;
    const std::string log = restraints_run(
        s, "tab 1508 3\ncell 1320 3 1 \"( x,    y, z)\"\ncellcheck 1320 4 1 0\ncell 1320 5 2 \"\"\n"
           "expect-refused\ncell 1320 2 2 O1_long\ncell 1320 2 2 O4b\ntab 1508 4\ncell 1319 9 1 \"0 0.5 -1\"\nbutton 1\n");
    // a label cell takes four typed characters
    EXPECT_NE(log.find("<< cell 1320 2 2 O1_long (refused: cell 2,2 of grid 1320 takes at most 4 characters) expected"),
              std::string::npos)
        << log;
    const refine::Refine_Phase_Type& p = refine::Job.Phases(1);
    ASSERT_EQ(p.Dis, 2);
    EXPECT_EQ(p.Distances[0].Symop, 25);
    EXPECT_EQ(p.Distances[0].Dobs, 2.4567891f);  // untouched: exact
    EXPECT_EQ(p.Distances[1].Atoms(2).str(), "O4b   ");
    EXPECT_EQ(p.Distances[1].Trans, (korv::Vec3f{{0.0f, 0.0f, 0.0f}}));
    EXPECT_EQ(p.Angles[0].Symop(2), -2);
    EXPECT_EQ(p.Angles[0].Trans(4), 0.0f);
    EXPECT_EQ(p.Angles[0].Trans(5), 0.5f);
    EXPECT_EQ(p.Angles[0].Trans(6), -1.0f);
    EXPECT_EQ(p.Angles[0].Trans(1), 0.0f);
  }
  {  // one number is no translation; rows added and left empty name no rotation part; the
     // count and the rows before the failing one are kept
    const struct {
      const char* script;
      int count;
    } cases[] = {{"tab 1508 3\ncell 1320 5 1 1\nbutton 1\nanswer ok\nbutton 2\n", 2},
                 {"tab 1508 3\nset 1256 4\ncell 1320 1 3 La1\ncell 1320 2 3 O3\nbutton 1\nanswer ok\nbutton 2\n", 4},
                 {"tab 1508 3\nset 1256 3\nbutton 1\nanswer ok\nbutton 2\n", 3}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.script);
      Editor_Scratch s;
      refine::Job_Model_Type before;
      const std::string log = restraints_run(s, c.script, &before);
      EXPECT_EQ(count_of(log, "Three reals are expected") + count_of(log, "Option no valid"), 1) << log;
      const refine::Refine_Phase_Type& p = refine::Job.Phases(1), &b = before.Phases(1);
      EXPECT_EQ(p.Dis, c.count);
      ASSERT_GE(p.Distances.size(), 2u);
      EXPECT_TRUE(p.Distances[0] == b.Distances[0]);
      EXPECT_TRUE(p.Distances[1] == b.Distances[1]);
    }
  }
}

// A distance or an angle left without a number keeps the dialog open with no
// box; a moment without one says "Fields undefined".  Nothing is stored.
TEST(QuillboxRestraints, AnEmptyDistanceOrAngleStaysWithoutABox) {
  struct Case {
    const char* script;
    int boxes;
    const char* text;
    void (*set)();
  } cases[] = {
      {"tab 1508 3\ncell 1320 6 1 \"\"\nbutton 1\nbutton 2\n", 0, "", restrained_job},
      {"tab 1508 4\ncell 1319 10 1 x\nbutton 1\nbutton 2\n", 0, "", restrained_job},
      {"tab 1508 5\ncell 1261 2 1 \"\"\nbutton 1\nanswer ok\nbutton 2\n", 1, "Fields undefined", magnetic_phase_one},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = restraints_run(s, c.script, &before, c.set);
    const std::string after = log.substr(log.find("<< button 1\n"));
    EXPECT_EQ(count_of(after.substr(0, after.find("<< button 2")), "\nbox "), c.boxes) << log;
    if (c.boxes) {
      EXPECT_NE(after.find(c.text), std::string::npos) << log;
    }
    EXPECT_NE(after.find("<< button 2"), std::string::npos) << log;  // still open: Cancel reaches it
    EXPECT_TRUE(refine::Job == before);
  }
}

// The pages hold phase 1 whatever the phase spin says: choosing phase 2
// shows no other phase and OK stores into phase 1 alone.
TEST(QuillboxRestraints, ThePhaseSpinChangesNothing) {
  Editor_Scratch s;
  refine::Job_Model_Type before;
  const std::string log = restraints_run(s, "set 1507 2\ntab 1508 3\ncell 1320 7 1 0.02\nbutton 1\n", &before);
  // phase 1 (Jbt 0): angles, not moments, before and after the spin
  EXPECT_NE(log.find("pages 294 296 297 311 312(disabled)"), std::string::npos) << log;
  EXPECT_EQ(log.find("tab 2 1508 page 4 disabled"), std::string::npos) << log;
  EXPECT_EQ(log.find("tab 2 1508 page 5 enabled"), std::string::npos) << log;
  EXPECT_EQ(log.find("LaMnO3 magnetic"), std::string::npos) << log;
  EXPECT_EQ(refine::Job.Phases(1).Distances[0].Sigma, 0.02f);
  EXPECT_TRUE(refine::Job.Phases(2) == before.Phases(2));
}

// A magnetic phase 1 shows its moments and not its angles.
TEST(QuillboxRestraints, AMagneticPhaseOneHasMomentsAndNoAngles) {
  Editor_Scratch s;
  const std::string log = restraints_run(s, "tab 1508 5\ncell 1261 2 1 4.25\nbutton 1\n", nullptr, magnetic_phase_one);
  EXPECT_NE(log.find("pages 294 296 297 311(disabled) 312"), std::string::npos) << log;
  ASSERT_EQ(refine::Job.Phases(1).Moments.size(), 1u);
  EXPECT_EQ(refine::Job.Phases(1).Moments[0].Mobs, 4.25f);
  EXPECT_EQ(refine::Job.Phases(1).Moments[0].Sigma, 0.1f);
  EXPECT_EQ(refine::Job.Phases(2).Moments[0].Mobs, 3.5f);
}

// The count spins go from 0 to 100, the largest count the file holds shown whole.
TEST(QuillboxRestraints, CountSpinsRangeToAHundred) {
  Editor_Scratch s;
  const std::string log = restraints_run(s, "tab 1508 3\nset 1256 100\nexpect-refused\nset 1256 101\nbutton 2\n");
  EXPECT_NE(log.find("<< set 1256 100\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("<< set 1256 100 (refused"), std::string::npos) << log;
  EXPECT_NE(log.find("<< set 1256 101 (refused"), std::string::npos) << log;
}

// The label cells take four typed characters in the distance and angle
// grids and two in the moment grid; the grids' rows carry no labels.
TEST(QuillboxRestraints, LabelCellsTakeTheirTypedLength) {
  struct Line {
    const char* line;
    const char* refusal;  // nullptr: taken
  };
  const Line lines[] = {
      {"tab 1508 3", nullptr},
      {"cell 1320 1 1 La1b", nullptr},
      {"cell 1320 1 2 La1bc", "cell 1,2 of grid 1320 takes at most 4 characters"},
      {"tab 1508 4", nullptr},
      {"cell 1319 3 1 O1ab", nullptr},
      {"cell 1319 3 1 O1abc", "cell 3,1 of grid 1319 takes at most 4 characters"},
      {"button 2", nullptr},
  };
  const Line moment_lines[] = {
      {"tab 1508 5", nullptr},
      {"cell 1261 1 1 Mn2", "cell 1,1 of grid 1261 takes at most 2 characters"},
      {"cell 1261 1 1 Mn", nullptr},
      {"button 2", nullptr},
  };
  std::string script, moment_script;
  for (const Line& l : lines) script += std::string(l.refusal ? "expect-refused\n" : "") + l.line + "\n";
  for (const Line& l : moment_lines) moment_script += std::string(l.refusal ? "expect-refused\n" : "") + l.line + "\n";
  {
    Editor_Scratch m;
    const std::string moment_log = restraints_run(m, moment_script, nullptr, magnetic_phase_one);
    korv::gui::fixture::expect_taken_or_refused(moment_log, moment_lines);
  }
  Editor_Scratch s;
  const std::string log = restraints_run(s, script);
  EXPECT_NE(log.find("\"Atom #1\":text(4) \"Atom #2\":text(4) \"Rotation Part #2\":combo"), std::string::npos) << log;
  EXPECT_NE(log.find("\"Atom #3\":text(4) \"Rotation Part #2\":combo"), std::string::npos) << log;
  EXPECT_NE(log.find("\"Atom\":text(2) \"Moment\":real(f8.5)"), std::string::npos) << log;
  // none of the three grids labels its rows
  for (const char* grid : {"grid 1320 ", "grid 1319 ", "grid 1261 "}) {
    const size_t at = log.find(std::string("      ") + grid);
    ASSERT_NE(at, std::string::npos) << grid << log;
    EXPECT_NE(log.substr(at, log.find('\n', at) - at).find(" no-row-labels"), std::string::npos) << grid;
  }
  korv::gui::fixture::expect_taken_or_refused(log, lines);
}

TEST(QuillboxRestraints, AJobWithoutPhasesHasNoPhasePages) {
  Editor_Scratch s;
  refine::Job_Model_Type before;
  const std::string log = restraints_run(s, "button 1\n", &before, [] { refine::Job.Options.Nph = 0; });
  EXPECT_NE(log.find("pages 294 296 297(disabled) 311(disabled) 312(disabled)"), std::string::npos) << log;
  EXPECT_TRUE(refine::Job == before);
}

TEST(QuillboxRestraints, SavedRestraintsReadBackEqual) {
  Editor_Scratch s;
  // a magnetic phase 1 without moments: the first one added writes the
  // header line with the count
  restraints_run(s,
                 "tab 1508 3\ncell 1320 6 2 2.75\ntab 1508 5\nset 1258 1\ncell 1261 1 1 La\n"
                 "cell 1261 2 1 3.5\ncell 1261 3 1 0.1\nbutton 1\nmenu 40008\n",
                 nullptr, [] {
                   magnetic_phase_one();
                   refine::Job.Phases(1).Moments.clear();
                   refine::Job.Phases(1).Mom = refine::Job.Phases(1).More = 0;
                 });
  ASSERT_EQ(refine::Job.Phases(1).Mom, 1);
  const refine::Job_Model_Type stored = refine::Job;
  refine::Job = refine::Job_Model_Type{};
  refine::Job_Model_Type read;
  Job_Dialogs.Output = [&read] { read = refine::Job; };
  std::string log = s.run("button 1008\nclose\n", {"lamno3"});
  ASSERT_GE(read.Phases.size(), 2) << log << s.read("lamno3.pcr");
  refine::Job = read;
  const refine::Refine_Phase_Type& p = refine::Job.Phases(1);
  ASSERT_EQ(p.Dis, 2) << log;
  EXPECT_EQ(p.Distances[1].Dobs, 2.75f);
  EXPECT_EQ(p.Distances[0].Symop, -14);
  EXPECT_EQ(p.Angles.size(), 1u);  // kept, though the page is not shown
  EXPECT_EQ(p.Moments, stored.Phases(1).Moments);
  EXPECT_EQ(refine::Job.Phases(2).Moments, stored.Phases(2).Moments);
  ASSERT_EQ(refine::Job.Options.Linear_Restraints.size(), 1u);
  const refine::Linear_Restraint_Type &r = refine::Job.Options.Linear_Restraints[0],
                                      &w = stored.Options.Linear_Restraints[0];
  EXPECT_EQ(r.Name, w.Name);
  EXPECT_EQ(r.N_Coef, 2);
  EXPECT_EQ(r.Param, w.Param);
  EXPECT_NEAR(r.Coef(2), w.Coef(2), 1e-4);  // the writer's four decimals
  ASSERT_EQ(refine::Job.Options.Limits.size(), 1u);
  EXPECT_EQ(refine::Job.Options.Limits[0].Number, stored.Options.Limits[0].Number);
}

}  // namespace quillbox_restraints_test
}  // namespace quillbox
