// The profile data dialog on the LaMnO3 job's pattern (neutrons, GSAS
// format, 2theta, Thompson-Cox-Hastings): OK untouched, the tables of
// formats, radiations, peak shapes and anodes, the name split at its last
// point, Browse, the wavelengths of an anode and of the pattern, the
// scattering variable and the job kind, and a refused OK.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "korv_text.h"
#include "quillbox_job_dialogs.h"
#include "quillbox_patterns.h"
#include "quillbox_profile_data.h"
#include "quillbox_dialogs_test_run.h"
#include "quillbox_test_session.h"
#include "refine_job_model.h"

namespace quillbox {
namespace quillbox_profile_data_test {

using test::count_of;
using test::Editor_Scratch;

std::string profile_run(Editor_Scratch& s, const std::string& script, const std::function<void()>& set = {},
                        refine::Job_Model_Type* before = nullptr) {
  return test::Dialog_Test_Run(s, "button 1004\nbutton 1022\n", script, "button 2\n", set, before);
}

const refine::Refine_Pattern_Type& pattern() { return refine::Job.Patterns(1); }

TEST(QuillboxProfileData, TablesOfFormatsRadiationsShapesAndAnodes) {
  const int ins[] = {1, 6, 2, 3, 7, 8, 0, 5, 12, 9, 4, -4, 11, 10, 13, 14};
  for (int e = 1; e <= 16; ++e) {
    EXPECT_EQ(Format_Ins(e), ins[e - 1]);
    EXPECT_EQ(Format_Entry(ins[e - 1]), e);
  }
  for (int code : {-3, -2, -1, 15}) EXPECT_EQ(Format_Entry(code), 0);
  const int job[] = {0, 1, -1, 2, 3, -3};
  for (int e = 1; e <= 6; ++e) EXPECT_EQ(Radiation_Job(e), job[e - 1]);
  EXPECT_EQ(Radiation_Entry(-2), 0);
  const int npr[] = {1, 0, 2, 3, 8, 6, 5, 12, 11, 7, 4, 9, 10, 13};
  for (int e = 1; e <= 14; ++e) EXPECT_EQ(Peak_Shape_Entry(npr[e - 1]), e);
  EXPECT_EQ(Peak_Shape_Entry(14), 0);
  // Cu K-alpha1 1.54059 A; within 0.0001 still Cu; further off user defined
  EXPECT_EQ(Anode_Entry(1.54059f), 4);
  EXPECT_EQ(Anode_Entry(1.5406f), 4);
  EXPECT_EQ(Anode_Entry(1.5410f), 1);
  EXPECT_EQ(Anode_Entry(0.70932f), 5);
}

// A job of one pattern shows the job's code and the extension of a data
// file beside it: the LaMnO3 job's "Files =>" line (LaMnO3_50k.gsas) is not
// shown; with a lamno3.dat beside the job, "lamno3.dat".  A 2theta pattern's
// positions, step and widths hold 0 to 360.
TEST(QuillboxProfileData, TheDataFileShownIsTheJobs) {
  Editor_Scratch s;
  ASSERT_NE(test::file_text(test::testdata("lamno3.pcr")).find("! Files => DAT-file: LaMnO3_50k.gsas,"), std::string::npos);
  std::string log = profile_run(s, "");
  EXPECT_NE(log.find("1099 \"Data File:\" = \"lamno3\""), std::string::npos) << log;
  for (const char* f : {"real 1165 ", "real 1166 ", "real 1167 ", "real 1168 ", "real 1169 "}) {
    const size_t at = log.find(f);
    ASSERT_NE(at, std::string::npos) << f;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find("range 0..360"), std::string::npos) << line;
  }
  // Time of flight chosen, then 2theta again: the ranges follow.
  Editor_Scratch u;
  log = profile_run(u, "select 1162 2\nselect 1162 1\n");
  const size_t tof = log.find("<< select 1162 2"), back = log.find("<< select 1162 1");
  ASSERT_NE(back, std::string::npos) << log;
  EXPECT_NE(log.find("1165 0 1e+16", tof), std::string::npos) << log;
  EXPECT_LT(log.find("1165 0 1e+16", tof), back);
  EXPECT_NE(log.find("1165 0 360", back), std::string::npos) << log;
  Editor_Scratch t;
  t.write("lamno3.dat", "");
  log = profile_run(t, "");
  EXPECT_NE(log.find("1099 \"Data File:\" = \"lamno3.dat\""), std::string::npos) << log;
  // OK stores the name shown.  With no data file beside the job, the code
  // alone: it becomes the name and the extension stays (LaMnO3_50k.gsas
  // becomes lamno3.gsas).
  Editor_Scratch n;
  profile_run(n, "button 1\n");
  EXPECT_EQ(std::string(korv::trimmed(pattern().Data_File_Name)), "lamno3");
  EXPECT_EQ(std::string(korv::trimmed(pattern().Data_File_Ext)), ".gsas");
  // with lamno3.dat beside it, the job's data file is now lamno3.dat
  Editor_Scratch o;
  o.write("lamno3.dat", "");
  profile_run(o, "button 1\n");
  EXPECT_EQ(std::string(korv::trimmed(pattern().Data_File_Name)), "lamno3");
  EXPECT_EQ(std::string(korv::trimmed(pattern().Data_File_Ext)), ".dat");
}

TEST(QuillboxProfileData, OkUntouchedKeepsThePatternWhateverItsCodesAndStoresTheRatioPositive) {
  struct Case {
    int ins, job, npr, uni, cry;
  } cases[] = {{12, 1, 7, 0, 0}, {-3, -2, 14, 0, 0}, {10, -1, 9, 1, 0}, {0, 0, 5, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ins);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    profile_run(s, "button 1\n",
                [c] {
                  refine::Refine_Pattern_Type& p = refine::Job.Patterns(1);
                  p.Ins = c.ins;
                  p.Job = c.job;
                  p.Npr = c.npr;
                  p.Uni = c.uni;
                  p.Ratio(2) = -0.5003125f;  // shown as 0.5003
                  p.Thmax = 1234.56789f;
                  refine::Job.Options.Cry = c.cry;
                },
                &before);
    // the ratio goes back as its absolute value, all digits, where the
    // wavelengths are shown (a powder pattern in 2theta)
    const float ratio = refine::Job.Patterns(1).Ratio(2);
    EXPECT_FLOAT_EQ(ratio, c.uni == 0 && c.cry == 0 ? 0.5003125f : -0.5003125f);
    before.Patterns(1).Ratio(2) = ratio;
    // the name shown is the job's code (no data file beside it), stored as
    // the data file's name with its extension kept
    korv::set_text(before.Patterns(1).Data_File_Name, "lamno3");
    EXPECT_TRUE(refine::Job == before);
  }
}

TEST(QuillboxProfileData, ChosenValuesAreStoredOnOkOnly) {
  struct Case {
    const char* name;
    const char* script;
    std::function<void()> check;
  } cases[] = {
      {"anode", "select 1207 5\nfield 1207 1159\nbutton 1\n",
       [] {
         EXPECT_FLOAT_EQ(pattern().Pattern_Lambda(1), 0.70932f);
         EXPECT_FLOAT_EQ(pattern().Pattern_Lambda(2), 0.7136f);
         EXPECT_FLOAT_EQ(pattern().Ratio(2), 0.5f);
       }},
      {"anode then user", "select 1207 5\nfield 1207 1159\nselect 1207 1\nfield 1207 1159\nbutton 1\n",
       [] { EXPECT_FLOAT_EQ(pattern().Pattern_Lambda(1), 1.5403f); }},
      {"codes", "select 1100 14\nselect 1153 6\nselect 1107 2\nbutton 1\n",
       [] {
         EXPECT_EQ(pattern().Ins, 10);
         EXPECT_EQ(pattern().Job, -3);
         EXPECT_EQ(pattern().Npr, 0);
       }},
      {"range", "set 1165 5\nset 1166 120.5\nset 1167 0.025\nbutton 1\n",
       [] {
         EXPECT_FLOAT_EQ(pattern().Thmin, 5.0f);
         EXPECT_FLOAT_EQ(pattern().Thmax, 120.5f);
         EXPECT_FLOAT_EQ(pattern().Step, 0.025f);
       }},
      {"cancel", "set 1165 5\nselect 1100 1\nbutton 2\n",
       [] {
         EXPECT_FLOAT_EQ(pattern().Thmin, 3.0f);
         EXPECT_EQ(pattern().Ins, 12);
       }},
      // a step of 0 refuses OK; the corrected value is stored
      {"refused", "set 1167 0\nbutton 1\nanswer ok\nset 1167 0.05\nbutton 1\n",
       [] { EXPECT_FLOAT_EQ(pattern().Step, 0.05f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    const std::string log = profile_run(s, c.script);
    c.check();
    EXPECT_EQ(count_of(log, "Some fields are undefined"), std::string(c.name) == "refused" ? 1 : 0) << log;
  }
}

// The name typed is split at its last point: the name before it, the
// extension (at most 6 characters) from it on; a leading point too.  A
// point of a folder splits nothing: such a name, as one without a point,
// keeps the extension the pattern had.
TEST(QuillboxProfileData, TheNameIsSplitAtItsLastPoint) {
  struct Case {
    const char *typed, *name, *ext;  // ext null: the one the pattern had
  } cases[] = {{"run.v2.xye", "run.v2", ".xye"},
               {".xy", "", ".xy"},
               {"sub/.xy", "sub/", ".xy"},
               {"run.xrdmlx", "run", ".xrdml"},
               {"data.v2/run.dat", "data.v2/run", ".dat"},
               {"data.v2/run", "data.v2/run", nullptr},
               {"run", "run", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    profile_run(s, std::string("set 1099 ") + c.typed + "\nbutton 1\n", {}, &before);
    const std::string had(korv::trimmed(before.Patterns(1).Data_File_Ext));
    ASSERT_FALSE(had.empty());
    EXPECT_EQ(std::string(korv::trimmed(pattern().Data_File_Name)), c.name);
    EXPECT_EQ(std::string(korv::trimmed(pattern().Data_File_Ext)), c.ext ? c.ext : had);
  }
}

// The data file's field takes 255 characters: a name of 255 is stored,
// split at its point; one more is refused as typed.
TEST(QuillboxProfileData, TheDataFileFieldTakes255Characters) {
  for (size_t n : {255u, 256u}) {
    SCOPED_TRACE(n);
    Editor_Scratch s;
    const std::string stem(n - 4, 'd');
    const std::string log =
        profile_run(s, std::string(n > 255 ? "expect-refused\n" : "") + "set 1099 " + stem + ".dat\nbutton 1\n");
    EXPECT_EQ(count_of(log, "(refused: field 1099 takes at most 255 characters)"), n > 255 ? 1 : 0) << log;
    // refused, the field keeps the job's code and OK stores that
    EXPECT_EQ(std::string(korv::trimmed(pattern().Data_File_Name)), n > 255 ? "lamno3" : stem);
    EXPECT_EQ(std::string(korv::trimmed(pattern().Data_File_Ext)), n > 255 ? ".gsas" : ".dat");
  }
}

// A field that holds no number, or one outside the field's range (0 to 50
// for a wavelength, 0 to 10 for the ratio, 0 to 360 in 2theta, 0 to 1.0E16
// for a time of flight), keeps the pattern's value, and OK stores the rest
// and closes.  Either wavelength of 0 is stored as typed (0 is within the
// field's range).  Only a step of 0 is refused (the refinement counts the
// points by it): the box names the field, nothing is stored and the dialog
// stays open; Cancel then, and the job saved is the file as it was.
TEST(QuillboxProfileData, OnlyAStepOfZeroIsRefused) {
  using Item = float (*)(const refine::Refine_Pattern_Type&);
  const Item thmin = [](const refine::Refine_Pattern_Type& q) { return q.Thmin; };
  const Item thmax = [](const refine::Refine_Pattern_Type& q) { return q.Thmax; };
  const Item step = [](const refine::Refine_Pattern_Type& q) { return q.Step; };
  const Item wdt = [](const refine::Refine_Pattern_Type& q) { return q.Wdt; };
  const Item ratio = [](const refine::Refine_Pattern_Type& q) { return q.Ratio(2); };
  const Item lambda1 = [](const refine::Refine_Pattern_Type& q) { return q.Pattern_Lambda(1); };
  const Item lambda2 = [](const refine::Refine_Pattern_Type& q) { return q.Pattern_Lambda(2); };
  struct Case {
    int uni;
    const char* script;
    Item item;
    const char* refusal;              // null: OK goes on
    std::optional<float> stored = {};  // the value OK stores; none: the pattern's kept
  };
  const Case cases[] = {
      {0, "set 1165 abc\n", thmin, nullptr},
      {0, "set 1165 400\n", thmin, nullptr},
      {0, "set 1165 \"\"\n", thmin, nullptr},
      {0, "set 1159 abc\n", lambda1, nullptr},
      {0, "set 1159 60\n", lambda1, nullptr},
      {0, "set 1159 -1\n", lambda1, nullptr},
      {0, "set 1161 11\n", ratio, nullptr},
      {0, "set 1167 1e15\n", step, nullptr},
      {0, "set 1167 -0.05\n", step, nullptr},
      {0, "set 1168 400\n", wdt, nullptr},
      {0, "set 1168 -1\n", wdt, nullptr},
      {1, "set 1166 2e16\n", thmax, nullptr},
      {0, "set 1159 0\n", lambda1, nullptr, 0.0f},
      {0, "set 1160 0\n", lambda2, nullptr, 0.0f},
      {0, "set 1167 0\n", step, "Step = 0: it must be above 0."},
      {1, "set 1167 0\n", step, "Step = 0: it must be above 0."},
  };
  const std::string file = test::Saved_Unedited("lamno3.pcr");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.uni) + " " + c.script);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    // the format chosen beside the field: stored only when OK goes on
    const std::string log =
        test::Dialog_Test_Run(s, "button 1004\nbutton 1022\n", std::string(c.script) + "select 1100 14\nbutton 1\n",
                              std::string(c.refusal ? "answer ok\nbutton 2\n" : "") + "button 2\nmenu 40008\n",
                              [&c] { refine::Job.Patterns(1).Uni = c.uni; }, &before);
    EXPECT_FLOAT_EQ(c.item(pattern()), c.stored ? *c.stored : c.item(before.Patterns(1)));
    if (c.refusal) {
      EXPECT_EQ(count_of(log, "Some fields are undefined or out of their range\\n" + std::string(c.refusal)), 1) << log;
      EXPECT_TRUE(refine::Job == before);
      if (c.uni == 0) {
        EXPECT_EQ(s.read("lamno3.pcr"), file);
      }
    } else {
      EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
      EXPECT_EQ(pattern().Ins, 10);
    }
  }
}

// Within the fields' ranges (0 to 360 for 2theta, 0 to 1.0E16 for a time of
// flight or an energy) every value is taken: a time of flight of 2 s or 20 s
// (wider than its field of the control file: written whole), a step of
// 20 ms, a range of calculation of 0 half-widths (the refinement takes 3 at
// least).
TEST(QuillboxProfileData, EveryValueInTheFieldsRangeIsStored) {
  struct Case {
    int uni;
    const char* script;
    float refine::Refine_Pattern_Type::*item;
    float value;
  } cases[] = {
      {1, "set 1166 2000000\n", &refine::Refine_Pattern_Type::Thmax, 2.0e6f},
      {1, "set 1166 20000000\n", &refine::Refine_Pattern_Type::Thmax, 2.0e7f},  // wider than (f12.4): written whole
      {2, "set 1166 2000000\n", &refine::Refine_Pattern_Type::Thmax, 2.0e6f},   // wider than (f11.4)
      {1, "set 1165 1500000\n", &refine::Refine_Pattern_Type::Thmin, 1.5e6f},
      {1, "set 1167 20000\n", &refine::Refine_Pattern_Type::Step, 2.0e4f},
      {1, "set 1168 500\n", &refine::Refine_Pattern_Type::Wdt, 500.0f},
      {1, "set 1168 0\n", &refine::Refine_Pattern_Type::Wdt, 0.0f},
      {0, "set 1168 0\n", &refine::Refine_Pattern_Type::Wdt, 0.0f},
      {0, "set 1168 360\n", &refine::Refine_Pattern_Type::Wdt, 360.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Editor_Scratch s;
    const std::string log =
        profile_run(s, std::string(c.script) + "button 1\n", [&c] { refine::Job.Patterns(1).Uni = c.uni; });
    EXPECT_EQ(count_of(log, "Some fields are undefined"), 0) << log;
    EXPECT_EQ(count_of(log, "do not fit the control file"), 0) << log;
    EXPECT_FLOAT_EQ(pattern().*c.item, c.value);
  }
}

TEST(QuillboxProfileData, BrowseAndTheProposedExtension) {
  {
    // lamno3.csv beside the job: proposed, and given to a name without extension
    Editor_Scratch s;
    s.write("lamno3.csv", "");
    const std::string log = profile_run(s, "button 1105\nfile other\nanswer yes\nbutton 1\n");
    EXPECT_NE(log.find("\"lamno3.csv\""), std::string::npos) << log;
    EXPECT_EQ(std::string(korv::trimmed(pattern().Data_File_Name)), "other");
    EXPECT_EQ(std::string(korv::trimmed(pattern().Data_File_Ext)), ".csv");
  }
  {
    // the filter names the three usual kinds alone; a GSAS file typed in
    // the dialog is taken with its own extension
    Editor_Scratch s;
    s.write("LaMnO3_50k.gsas", "");
    const std::string log = profile_run(s, "button 1105\nfile " + (s.dir / "LaMnO3_50k.gsas").string() + "\nbutton 1\n");
    EXPECT_NE(log.find("filter=\"Name of Profile Data|*.dat;*.csv;*.xrdml|\" "), std::string::npos) << log;
    EXPECT_EQ(log.find("Pravelin Data Files"), std::string::npos) << log;
    EXPECT_EQ(std::string(korv::trimmed(pattern().Data_File_Ext)), ".gsas");
  }
  {
    // Browse blanks the name first: cancelled, the name stays blank and OK
    // stores the blank name
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = profile_run(s, "button 1105\nanswer cancel\nbutton 1\n", {}, &before);
    EXPECT_FALSE(std::string(korv::trimmed(before.Patterns(1).Data_File_Name)).empty());
    EXPECT_EQ(std::string(korv::trimmed(pattern().Data_File_Name)), "") << log;
  }
}

// The wavelength fields carry their symbols (lambda 1, lambda 2, I2/I1) as
// pictures beside them, and the anode list no label of its own.
TEST(QuillboxProfileData, TheWavelengthFieldsHaveTheirPictures) {
  Editor_Scratch s;
  const std::string log = profile_run(s, "");
  EXPECT_NE(log.find("combo 1207 in 1015 \"\" items"), std::string::npos) << log;
  struct Case {
    int picture;
    const char* file;
    const char* field;  // the field on the line after it
  } cases[] = {{1490, "lambda_1.png", "real 1159 in 1015 \"\""},
               {1491, "lambda_2.png", "real 1160 in 1015 \"\""},
               {1492, "ratio.png", "real 1161 in 1015 \"\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    const std::string line = "picture " + std::to_string(c.picture) + " in 1015 \"\" image \"";
    const size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    const size_t end = log.find('\n', at);
    const std::string path = log.substr(at + line.size(), end - 1 - at - line.size());
    EXPECT_EQ(std::filesystem::path(path).filename().string(), c.file);
    EXPECT_EQ(std::filesystem::path(path).parent_path().filename().string(), "wavelength_pictures");
    // a PNG there: its signature
    const std::string bytes = test::file_text(path);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << path;
    EXPECT_EQ(log.find(c.field, end), log.find_first_not_of(' ', end + 1)) << log.substr(at, 200);
  }
}

TEST(QuillboxProfileData, TheVariableAndTheJobKindDecideTheWavelengths) {
  {
    // time of flight to 2theta: the wavelength fields open and are stored
    Editor_Scratch s;
    profile_run(s, "select 1162 1\nfield 1162 1159\nset 1159 1.2\nbutton 1\n", [] { refine::Job.Patterns(1).Uni = 1; });
    EXPECT_EQ(pattern().Uni, 0);
    EXPECT_FLOAT_EQ(pattern().Pattern_Lambda(1), 1.2f);
  }
  {
    // a single-crystal job: the wavelengths are not the pattern's to edit
    Editor_Scratch s;
    const std::string log = profile_run(s, "expect-refused\nset 1159 1.2\nbutton 1\n", [] { refine::Job.Options.Cry = 1; });
    EXPECT_FLOAT_EQ(pattern().Pattern_Lambda(1), 1.5403f);
    EXPECT_NE(log.find("<< set 1159 1.2 (refused: field 1159 disabled) expected"), std::string::npos) << log;
  }
}

// The wavelengths (and the anode) are put only for a powder job in 2theta,
// the incident angle only in 2theta: a time-of-flight pattern or a
// single-crystal job shows them empty.
TEST(QuillboxProfileData, OnlyTheValuesThePatternUsesAreShown) {
  struct Case {
    int uni, cry;
    const char *lambda1, *psd;
  } cases[] = {{0, 0, "1.540300", "0.000"}, {1, 0, "", ""}, {2, 0, "", ""}, {0, 1, "", "0.000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.uni) + " " + std::to_string(c.cry));
    Editor_Scratch s;
    const std::string log = profile_run(s, "button 2\n", [&] {
      refine::Job.Patterns(1).Uni = c.uni;
      refine::Job.Options.Cry = c.cry;
    });
    for (const auto& [control, text] : {std::pair{"real 1159 ", c.lambda1}, std::pair{"real 1169 ", c.psd}}) {
      const size_t at = log.find(control);
      ASSERT_NE(at, std::string::npos) << log;
      const std::string line = log.substr(at, log.find('\n', at) - at);
      EXPECT_NE(line.find("= \"" + std::string(text) + "\""), std::string::npos) << line;
    }
  }
}

// The dialog opens on the pattern's scattering variable: 2theta holds its
// positions, step and widths to 360 degrees and keeps the wavelengths and
// the incident angle open; a time of flight or an energy runs to 1.0E16 and
// closes both.  A variable the dialog has no button for (10, as a
// single-crystal job writes it) is not 2theta: 1.0E16 and no wavelengths,
// with the labels and the incident angle left as the dialog has them.
TEST(QuillboxProfileData, TheVariableSetsTheOpeningRangesLabelsAndStates) {
  struct Case {
    int uni, cry;
    const char *range, *min_label, *max_label;
    bool psd_on, lambda_on;
  } cases[] = {{0, 0, "range 0..360", "Theta_min:", "Theta_max:", true, true},
               {1, 0, "range 0..1e+16", "TOF_min:", "TOF_max:", false, false},
               {2, 0, "range 0..1e+16", "E_min:", "E_max:", false, false},
               {10, 0, "range 0..1e+16", "Theta_min:", "Theta_max:", true, false},
               {10, 1, "range 0..1e+16", "Theta_min:", "Theta_max:", true, false},
               {-1, 0, "range 0..1e+16", "Theta_min:", "Theta_max:", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.uni) + " " + std::to_string(c.cry));
    Editor_Scratch s;
    const std::string log = profile_run(s, "button 2\n", [&] {
      refine::Job.Patterns(1).Uni = c.uni;
      refine::Job.Options.Cry = c.cry;
    });
    const auto line_of = [&log](const std::string& head) {
      const size_t at = log.find(head);
      return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
    };
    for (const char* f : {"real 1165 ", "real 1166 ", "real 1167 ", "real 1168 ", "real 1169 "}) {
      const std::string line = line_of(f);
      ASSERT_FALSE(line.empty()) << f << "\n" << log;
      EXPECT_NE(line.find(c.range), std::string::npos) << line;
    }
    EXPECT_NE(line_of("label 1098 ").find(std::string("\"") + c.min_label + "\""), std::string::npos) << log;
    EXPECT_NE(line_of("label 1130 ").find(std::string("\"") + c.max_label + "\""), std::string::npos) << log;
    EXPECT_EQ(line_of("real 1169 ").find(" disabled") == std::string::npos, c.psd_on) << line_of("real 1169 ");
    for (const char* f : {"real 1159 ", "real 1160 ", "real 1161 ", "combo 1207 "})
      EXPECT_EQ(line_of(f).find(" disabled") == std::string::npos, c.lambda_on) << line_of(f);
  }
}

}  // namespace quillbox_profile_data_test
}  // namespace quillbox
