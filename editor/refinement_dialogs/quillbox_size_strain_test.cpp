// The size and strain dialog: its Laue-class tables against the control
// file's coefficient lines, and the dialog on the LaMnO3 job's phase 1 with
// each formulation and model: OK untouched keeps the model, what OK
// stores, the refusals.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "quillbox_instrument.h"
#include "quillbox_refinement_dialog.h"
#include "quillbox_size_strain.h"
#include "quillbox_test_session.h"
#include "refine_control_file_microstructure.h"

namespace quillbox {
namespace quillbox_size_strain_test {

using test::count_of;
using test::Editor_Scratch;

// The coefficient names of a control file's comment lines ("(Strain)" left out).
std::vector<std::string> comment_names(std::span<const refine::Pcr_Value_Line> lines) {
  std::vector<std::string> names;
  for (const refine::Pcr_Value_Line& l : lines) {
    std::istringstream in(l.Comment + 1);
    std::string w;
    for (int k = 0; k < l.Count && in >> w; ++k) names.push_back(w);
  }
  return names;
}

int slot_count(std::span<const refine::Pcr_Value_Line> lines, int first) {
  int n = 0;
  for (const refine::Pcr_Value_Line& l : lines) {
    EXPECT_EQ(l.First, first + n);  // coefficient i at slot first + i - 1, in order
    n += l.Count;
  }
  return n;
}

TEST(QuillboxSizeStrain, LaueClassesAreTheControlFilesCoefficientLines) {
  const std::vector<Laue_Class_Type>& strain = Strain_Laue_Classes();
  ASSERT_EQ(strain.size(), 15u);
  for (const Laue_Class_Type& c : strain) {
    SCOPED_TRACE(c.Text);
    for (int str : {1, -1}) {
      EXPECT_EQ(slot_count(refine::Strain_Class_Lines(str, c.Code), 18), c.Count);
      EXPECT_EQ(comment_names(refine::Strain_Class_Lines(str, c.Code)), c.Headers);
    }
    EXPECT_EQ(std::set<std::string>(c.Headers.begin(), c.Headers.end()).size(), c.Headers.size());
  }
  EXPECT_EQ(strain[0].Count, 15);  // -1: 30 columns
  const std::vector<Laue_Class_Type>& size = Size_Laue_Classes();
  ASSERT_EQ(size.size(), 11u);
  const int counts[] = {9, 7, 5, 6, 6, 5, 8, 6};  // codes 15 .. 22
  for (const Laue_Class_Type& c : size) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(c.Count, counts[c.Code - 15]);
    EXPECT_EQ(slot_count(refine::Size_Harmonic_Lines(c.Code), 51), c.Count);
    EXPECT_EQ(static_cast<int>(c.Headers.size()), c.Count);
    EXPECT_EQ(std::set<std::string>(c.Headers.begin(), c.Headers.end()).size(), c.Headers.size());
  }
  // a code shared by two options selects the first
  EXPECT_EQ(Laue_Class_Option(size, 17), 4);
  EXPECT_EQ(Laue_Class_Option(size, 19), 7);
  EXPECT_EQ(Laue_Class_Option(size, 21), 10);
  EXPECT_EQ(Laue_Class_Option(strain, -2), 3);
  EXPECT_EQ(Laue_Class_Option(strain, 0), 0);
}

refine::Refine_Phase_Type& ph() { return refine::Job.Phases(1); }
refine::Phase_Pattern_Params& v() { return refine::Job.Patterns(1).Phase(1).Params; }

std::string run(Editor_Scratch& s, const std::string& script, const std::function<void()>& set,
                refine::Job_Model_Type* before = nullptr) {
  s.copy("lamno3.pcr");
  Install_Refinement_Dialogs();
  Install_Refinement_Page_Dialogs();
  Job_Dialogs.Output = [set, before] {
    for (int k = 18; k <= 59; ++k) v().Values(k) = 0.001f * static_cast<float>(k) + 1e-7f;  // more digits than shown
    if (set) set();
    if (before) *before = refine::Job;
  };
  return s.run("button 1008\nbutton 1030\nbutton 1346\n" + script + "button 1\nclose\n", {"lamno3"});
}

void model(int str, int strain, int size) {
  ph().Str = str;
  ph().Strain_Model = strain;
  ph().Size_Model = size;
}

TEST(QuillboxSizeStrain, OkUntouchedKeepsEveryModel) {
  struct Case {
    int str, strain, size;
  };
  for (const Case& k : {Case{0, 0, 0}, Case{0, 7, 1}, Case{0, 9, -3}, Case{1, 0, 17}, Case{1, 2, 0}, Case{-1, 14, 22},
                        Case{2, 0, 0}, Case{3, 0, 0}, Case{1, -2, -1}}) {
    SCOPED_TRACE(std::to_string(k.str) + " " + std::to_string(k.strain) + " " + std::to_string(k.size));
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = run(s, "", [k] {
      model(k.str, k.strain, k.size);
      ph().Strain_Axis = {{0.1f, 0.2f, 0.123456f, 0.0f}};
      for (int i = 1; i <= 3; ++i) ph().Size_Line_Values(1, i) = static_cast<float>(i);
    }, &before);
    EXPECT_NE(log.find("caption=\"Size / Strain Information: Phase  1   Pattern 1 \""), std::string::npos) << log;
    EXPECT_EQ(count_of(log.substr(0, log.find("<< close\n")), "\nbox "), 0) << log;
    EXPECT_TRUE(refine::Job == before);
  }
}

// A formulation, strain model or size model the lists do not offer opens
// at their first option ("Strain/Size parameters according to selected
// models", "None"), and OK untouched stores what they show: Str 0, models
// 0, and for Str 4 the zeros of the Str1 .. Str3 cells.
TEST(QuillboxSizeStrain, AValueTheListsDoNotOfferOpensAtTheFirstOption) {
  struct Case {
    int str, strain, size;
    int str_stored, strain_stored, size_stored;
    const char* options;  // the combo boxes as the dialog closes
    bool zeros;           // Str1 .. Str3 shown and stored as 0
  };
  const Case cases[] = {
      {4, 3, 0, 0, 0, 0, "1413=1 1208=1 1310=1", true},
      {0, 8, 40, 0, 0, 0, "1413=1 1208=1 1310=1", false},
      {0, 8, 0, 0, 0, 0, "1413=1 1208=1 1310=1", false},
      {1, 2, 23, 1, 2, 0, "1413=2 1208=1 1310=4", false},
      {-3, 0, 0, 0, 9, 0, "1413=1 1208=1 1310=3", true},  // |Str| 3: the additional page, five pairs at Str 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.str) + " " + std::to_string(c.strain) + " " + std::to_string(c.size));
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = run(s, "", [c] { model(c.str, c.strain, c.size); }, &before);
    EXPECT_EQ(count_of(log.substr(0, log.find("<< close\n")), "\nbox "), 0) << log;
    EXPECT_NE(log.find(std::string("values ") + c.options), std::string::npos) << log;
    EXPECT_NE(log.find(" 1255=1 "), std::string::npos) << log;
    EXPECT_EQ(ph().Str, c.str_stored);
    EXPECT_EQ(ph().Strain_Model, c.strain_stored);
    EXPECT_EQ(ph().Size_Model, c.size_stored);
    for (int k = 18; k <= 20; ++k)
      EXPECT_EQ(v().Values(k), c.zeros ? 0.0f : before.Patterns(1).Phase(1).Params.Values(k)) << k;
  }
}

// A choice made in the formulation list enables the general size page and
// changes nothing else until OK: the additional parameters keep the layout
// of the opening, so that twelve pairs asked of a grid of five are refused,
// and five taken from a grid of twelve are stored.
TEST(QuillboxSizeStrain, ANewFormulationKeepsTheAdditionalLayoutUntilOk) {
  {
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = run(s, "select 1413 2\nbutton 1\nanswer ok\nbutton 2\n", [] { model(0, 9, 0); }, &before);
    const size_t from = log.find("<< select 1413 2");
    const std::string after = log.substr(from, log.find("<< button 1\n", from) - from);
    EXPECT_EQ(after.find("1398"), std::string::npos) << after;
    EXPECT_EQ(count_of(log, "Additional Strain Parameters are undefined"), 1) << log;
    // the formulation and the model set before the failing read stay
    EXPECT_EQ(ph().Str, 1);
    EXPECT_EQ(ph().Strain_Model, 0);
  }
  {
    Editor_Scratch s;
    const std::string log = run(s, "select 1413 1\ncell 1398 9 1 0.5\n", [] { model(1, 0, 0); });
    const size_t from = log.find("<< select 1413 1");
    const std::string after = log.substr(from, log.find("<< cell 1398", from) - from);
    EXPECT_EQ(after.find("1398"), std::string::npos) << after;
    EXPECT_EQ(count_of(log.substr(0, log.find("<< close\n")), "\nbox "), 0) << log;
    EXPECT_EQ(ph().Str, 0);
    EXPECT_EQ(ph().Strain_Model, 9);
    EXPECT_EQ(v().Values(25), 0.5f);
  }
}

// A cell of the additional parameters emptied stays empty, so OK refuses
// it, whether the focus only moved or a new formulation came.
TEST(QuillboxSizeStrain, ANewFormulationLeavesTheAdditionalCellsAsTheyAre) {
  for (const char* picks : {"select 1413 2\n", "select 1413 5\nselect 1413 2\n"}) {
    SCOPED_TRACE(picks);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log =
        run(s, std::string("cell 1398 1 1 \"\"\n") + picks + "button 1\nanswer ok\nbutton 2\n", [] { model(1, 0, 0); },
            &before);
    EXPECT_EQ(count_of(log, "Additional Strain Parameters are undefined"), 1) << log;
    EXPECT_TRUE(refine::Job == before);
  }
}

// Only the pages of the models in use are filled from the job: another
// model chosen finds its page empty, and OK untyped names it undefined.
// The axial and platelet models are stored before their vector is read, so
// they stay after the refusal and Cancel.
TEST(QuillboxSizeStrain, AModelNotInUseHasAnEmptyPage) {
  struct Case {
    int str, strain, size;
    const char* script;
    const char* message;
    int strain_after, size_after;
  } cases[] = {
      {0, 0, 0, "select 1310 3\n", "Additional Strain Parameters are undefined", 9, 0},
      {0, 0, 0, "select 1310 2\n", "Axial vector is undefined", 7, 0},
      {0, 0, 0, "tab 1208 2\nselect 1255 2\n", "Platelets vector is undefined", 0, 1},
      {0, 0, -1, "tab 1208 2\nselect 1255 2\ncell 1294 1 1 \"\"\n", "Platelets vector is undefined", 0, -1},
      {1, 0, 0, "select 1310 4\nselect 1392 4\n", "Broadening model was not completly fill", -1, 0},
      {0, 0, 0, "tab 1208 2\nselect 1255 4\nselect 1393 4\n", "Broadening Spherical Model are undefined", 0, -1000},
      {0, 0, 0, "select 1413 3\n", "Generalized Size Parameters undefined", 0, -1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Editor_Scratch s;
    const std::string log = run(s, std::string(c.script) + "button 1\nanswer ok\nbutton 2\n", [c] {
      model(c.str, c.strain, c.size);
      ph().Strain_Axis = {{0.1f, 0.2f, 0.3f, 0.0f}};
      ph().Size_Axis = {{0.0f, 0.0f, 1.0f, 0.0f}};
    });
    EXPECT_EQ(count_of(log, c.message), 1) << log;
    if (c.strain_after >= 0) {
      EXPECT_EQ(ph().Strain_Model, c.strain_after);
    }
    if (c.size_after != -1000) {
      EXPECT_EQ(ph().Size_Model, c.size_after);
    }
  }
}

// The page on top of the size tab: the size model's, else the platelets'
// page (disabled), also when the general size page is in use; "None" chosen
// brings the platelets' page to the top.
TEST(QuillboxSizeStrain, TheSizeModelsPageComesLast) {
  struct Case {
    int str, size;
    const char* script;
    const char* seen;
  } cases[] = {
      {2, 0, "", "pages 205(disabled) 265(disabled) 280(disabled) 286 = 1"},
      {-1, 17, "", "pages 205(disabled) 265(disabled) 280 286 = 3"},
      {0, -3, "tab 1208 2\nselect 1255 1\n", " 1290 on-top 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seen);
    Editor_Scratch s;
    const std::string log = run(s, std::string(c.script) + "button 2\n", [c] { model(c.str, 0, c.size); });
    const std::string part = c.script[0] ? log.substr(log.find("<< select 1255 1")) : log;
    EXPECT_NE(part.find(c.seen), std::string::npos) << part;
  }
}

// The close box (or Escape) leaves the dialog open: the cell typed after
// it is stored by the OK that follows.
TEST(QuillboxSizeStrain, TheCloseRequestIsIgnored) {
  Editor_Scratch s;
  const std::string log = run(s, "close\ncell 1385 1 1 0.75\n", [] { model(0, 0, 0); });
  EXPECT_EQ(count_of(log, "close dialog 198"), 0) << log;
  EXPECT_EQ(v().Values(18), 0.75f) << log;
}

// The rules grid shows the job's rules only for a rules model (-9 .. -2):
// a needle vector (-1) or another model leaves it empty.
TEST(QuillboxSizeStrain, TheRulesGridIsFilledOnlyForARulesModel) {
  struct Case {
    int size;
    bool filled;
  } cases[] = {{-2, true}, {-9, true}, {-1, false}, {0, false}, {17, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Editor_Scratch s;
    const std::string log = run(s, "button 2\n", [c] {
      model(0, 0, c.size);
      for (int k = 1; k <= 5; ++k) ph().Size_Line_Values(k, 1) = static_cast<float>(k + 6);
    });
    EXPECT_EQ(log.find("grid 1387 row 1 \"\" \"7\" \"8\" \"9\" \"10\" \"11\"") != std::string::npos, c.filled) << log;
  }
}

TEST(QuillboxSizeStrain, WhatOkStores) {
  {  // Str 0 with Strain-Model 12: five additional parameters, stored as 9
    Editor_Scratch s;
    const std::string log = run(s, "tab 1208 1\n", [] { model(0, 12, 0); });
    EXPECT_NE(log.find("\"Str8\":real"), std::string::npos) << log;
    EXPECT_NE(log.find("page 244 \"Additional Parameters\""), std::string::npos) << log;
    EXPECT_EQ(ph().Strain_Model, 9);
  }
  {  // Str 1, Strain-Model 0: twelve general parameters headed Str1 .. Str12, the twelfth at 32
    Editor_Scratch s;
    const std::string log = run(s, "cell 1398 23 1 0.75\n", [] { model(1, 0, 0); });
    EXPECT_NE(log.find("\"Str12\":real"), std::string::npos) << log;
    EXPECT_NE(log.find("page 244 \"General Parameters\""), std::string::npos) << log;  // its tab's caption
    EXPECT_NE(log.find("row 1 \"Coefficents\" \"0.02100\""), std::string::npos) << log;  // the row's label as the page has it
    EXPECT_EQ(v().Values(32), 0.75f);
    EXPECT_EQ(ph().Strain_Model, 0);
  }
  {  // the general size formulation with the additional strain parameters:
     // Strain-Model 0 and the twelve pairs at 21-32, as for Str 1
    Editor_Scratch s;
    std::string fill = "select 1413 3\ncell 1398 23 1 0.75\n";
    for (int k = 1; k <= 6; ++k) fill += "cell 1394 " + std::to_string(2 * k - 1) + " 1 0." + std::to_string(k) + "\n";
    const std::string log = run(s, fill, [] { model(1, 0, 0); });
    EXPECT_EQ(count_of(log.substr(0, log.find("<< close\n")), "\nbox "), 0) << log;
    EXPECT_EQ(ph().Str, 2);
    EXPECT_EQ(ph().Strain_Model, 0);
    EXPECT_EQ(v().Values(32), 0.75f);
    EXPECT_EQ(v().Values(56), 0.6f);
  }
  {  // Str 3: the general parameters' page on top, disabled; OK still stores what it shows
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = run(s, "", [] { model(3, 0, 0); }, &before);
    EXPECT_NE(log.find("page 244 \"General Parameters\""), std::string::npos) << log;
    EXPECT_NE(log.find("pages 169(disabled) 244(disabled) 269(disabled) = 2"), std::string::npos) << log;
    EXPECT_TRUE(refine::Job == before);
  }
  {  // three complete rules and an empty row: Size-Model -3
    Editor_Scratch s;
    run(s, "tab 1208 2\ncell 1387 1 3 1\ncell 1387 2 3 0\ncell 1387 3 3 0\ncell 1387 4 3 2\ncell 1387 5 3 0\ncell 1387 6 3 0.5\n",
        [] { model(0, 0, -2); });
    EXPECT_EQ(ph().Size_Model, -3);
    EXPECT_EQ(ph().Size_Line_Values(4, 3), 2.0f);
    EXPECT_EQ(v().Values(53), 0.5f);
  }
  {  // fewer than two rules: a box, the rows read stored; no complete row
     // stores Size-Model 0, a single one keeps the model (-1 would be a needle vector)
    struct Case {
      int rows, size, stored;
    };
    for (const Case& c : {Case{0, 1, 0}, Case{0, 17, 0}, Case{0, -1, 0}, Case{1, 1, 1}, Case{1, 17, 17}, Case{1, -1, -1}}) {
      SCOPED_TRACE(std::to_string(c.rows) + " row(s), Size-Model " + std::to_string(c.size));
      Editor_Scratch s;
      std::string fill = "tab 1208 2\nselect 1255 3\n";
      if (c.rows == 1)
        fill += "cell 1387 1 1 1\ncell 1387 2 1 0\ncell 1387 3 1 0\ncell 1387 4 1 2\ncell 1387 5 1 0\ncell 1387 6 1 0.5\n";
      const std::string log = run(s, fill + "button 1\nanswer ok\nbutton 2\n", [&c] { model(0, 0, c.size); });
      EXPECT_EQ(count_of(log, "Incorrect number of rules"), 1) << log;
      EXPECT_EQ(ph().Size_Model, c.stored);
      if (c.rows == 1) {
        EXPECT_EQ(ph().Size_Line_Values(4, 1), 2.0f);
        EXPECT_EQ(v().Values(51), 0.5f);
      }
    }
  }
  {  // a refused OK leaves the steps before the failure stored: the axial
     // vector and Str1, read before the platelets' vector, stay after Cancel
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = run(s, "cell 1385 1 1 0.75\ncell 1247 1 1 0.5\ncell 1294 1 1 \"\"\nbutton 1\nanswer ok\nbutton 2\n",
                                [] { model(0, 7, 1); }, &before);
    EXPECT_EQ(count_of(log, "Platelets vector is undefined"), 1) << log;
    EXPECT_EQ(ph().Strain_Axis(1), 0.5f);
    EXPECT_EQ(v().Values(18), 0.75f);
    EXPECT_EQ(ph().Size_Axis(1), before.Phases(1).Size_Axis(1));
    EXPECT_EQ(ph().Size_Model, 1);
  }
  {  // the quartic form needs a general strain formulation
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = run(s, "select 1310 4\nbutton 1\nanswer ok\nbutton 2\n", [] {}, &before);
    EXPECT_EQ(count_of(log, "The quartic broadening model needs a general strain formulation"), 1) << log;
    EXPECT_TRUE(refine::Job == before);
  }
  {  // Str1 codes: a checked box keeps 181, a cleared one stores 0, a newly checked one 1.0
    Editor_Scratch s;
    run(s, "cellcheck 1385 4 1 0\ncellcheck 1385 6 1 1\n", [] {
      v().Codes(18) = 181.0f;
      v().Codes(19) = 21.0f;
      v().Codes(20) = 0.0f;
    });
    EXPECT_EQ(v().Codes(18), 181.0f);
    EXPECT_EQ(v().Codes(19), 0.0f);
    EXPECT_EQ(v().Codes(20), 1.0f);
  }
  {  // profile 6: no Lorentzian mixing line, position 33 left alone
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = run(s, "", [] {
      model(0, 7, 0);
      refine::Job.Patterns(1).Phase(1).Npr = 6;
    }, &before);
    EXPECT_NE(log.find("grid 1414 \"\" columns \"XI\":real(f14.5) \"\":check rows 1 disabled"), std::string::npos) << log;
    EXPECT_EQ(v().Values(33), before.Patterns(1).Phase(1).Params.Values(33));
  }
  {  // a quartic class changed: 8 (three coefficients) to 4/m keeps eight columns, the fourth pair takes input again
    Editor_Scratch s;
    const std::string log = run(s, "select 1392 5\ncell 1402 7 1 0.25\n", [] { model(1, 8, 0); });
    EXPECT_NE(log.find("column-title 7 \"S_202\""), std::string::npos) << log;
    EXPECT_EQ(ph().Strain_Model, 4);
    EXPECT_EQ(v().Values(21), 0.25f);
  }
}

}  // namespace quillbox_size_strain_test
}  // namespace quillbox
