// The phase symmetry dialog on the LaMnO3 job (phase 1 Pnma from its Hall
// symbol, phase 2 magnetic with eight typed operators and their magnetic
// matrices): operators generated from symbols against International Tables
// Vol. A, OK untouched, typed operators and matrices read back by the
// control-file reader, basis functions, time reversal, the reflection lists
// of a profile-matching phase, and the refusals that store nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry_optext.h"
#include "korv_gui.h"
#include "korv_text.h"
#include "quillbox_dialogs_test_run.h"
#include "quillbox_symmetry.h"
#include "korv_test_shell.h"
#include "quillbox_test_session.h"
#include "refine_job_model.h"

namespace quillbox {
namespace quillbox_symmetry_test {

using test::count_of;
using test::Editor_Scratch;

refine::Refine_Phase_Type& phase(int n) { return refine::Job.Phases(n); }

// The dialog of phase 1 (or 2: "button 1140" moves to it first); closing
// leaves the phases dialog by Cancel.
std::string symmetry_run(Editor_Scratch& s, int n, const std::string& script, const std::function<void()>& set = {},
                         refine::Job_Model_Type* before = nullptr, const std::string& kind = "") {
  const std::string open = std::string("button 1005\n") + (n == 2 ? "button 1140\n" : "") + kind + "button 1232\n";
  return test::Dialog_Test_Run(s, open, script, "button 2\n", set, before);
}

// Quoted fields of a log line.
std::vector<std::string> quoted_fields(const std::string& line) {
  std::vector<std::string> out;
  for (size_t a = line.find('"'); a != std::string::npos; a = line.find('"', a + 1)) {
    const size_t b = line.find('"', a + 1);
    if (b == std::string::npos) break;
    out.push_back(line.substr(a + 1, b - a - 1));
    a = b;
  }
  return out;
}

// The operator texts of grid 1237 as the dialog showed them when it closed.
std::vector<std::string> closing_operators(const std::string& log) {
  const size_t at = log.rfind("1233=");
  std::vector<std::string> ops;
  std::istringstream in(log.substr(at == std::string::npos ? log.size() : at));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && line.rfind("  grid ", 0) == 0) {
    if (line.rfind("  grid 1237 row", 0) != 0) continue;
    const std::vector<std::string> f = quoted_fields(line);  // label, then the six cells
    for (size_t i : {2u, 5u})
      if (f.size() > i && !f[i].empty()) ops.push_back(f[i]);
  }
  return ops;
}

// An operator (times -1 with sign -1: its product with the inversion at the
// origin) as its rotation and its translation in 1/12, reduced to 0..1.
std::string op_key(const std::string& text, int sign = 1) {
  korv::Mat3i r{};
  korv::Vec3f t{};
  korv::read_xsym(text, 1, r, &t);
  EXPECT_FALSE(korv::Symm_Error_Flag) << text;
  korv::init_err_symm();
  std::string k;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) k += std::to_string(sign * r(i, j)) + ",";
  for (int i = 1; i <= 3; ++i) {
    const int twelfths = static_cast<int>(std::lround(sign * t(i) * 12.0f));
    k += std::to_string(((twelfths % 12) + 12) % 12) + ",";
  }
  return k;
}
std::set<std::string> op_keys(const std::vector<std::string>& texts, bool with_inversion) {
  std::set<std::string> s;
  for (const std::string& t : texts) {
    s.insert(op_key(t));
    if (with_inversion) s.insert(op_key(t, -1));
  }
  return s;
}

TEST(QuillboxSymmetry, ModeEntries) {
  const int entry[] = {1, 2, 3}, mode[] = {0, -1, -2};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Symmetry_Mode(entry[i]), mode[i]);
    EXPECT_EQ(Symmetry_Mode_Entry(mode[i]), entry[i]);
  }
  EXPECT_EQ(Symmetry_Mode_Entry(1), 2);
  EXPECT_EQ(Symmetry_Mode_Entry(2), 3);
}

// The coordinates of the general position in the space-group tables of
// International Tables for Crystallography Vol. A: the operators listed (inversion copies left out for a
// centrosymmetric group, centring copies always) and the multiplicity.
TEST(QuillboxSymmetry, GeneratedOperatorsAreThoseOfInternationalTables) {
  struct Case {
    const char* symbol;
    int multiplicity, nsym, cen, laue_entry;
    std::vector<std::string> ops;  // empty: only the counts are checked
  };
  const Case cases[] = {
      {"P n m a", 8, 4, 2, 3, {"x,y,z", "-x+1/2,-y,z+1/2", "-x,y+1/2,-z", "x+1/2,-y+1/2,-z+1/2"}},
      {"P 21 21 21", 4, 4, 1, 3, {"x,y,z", "-x+1/2,-y,z+1/2", "-x,y+1/2,-z+1/2", "x+1/2,-y+1/2,-z"}},
      {"R -3 c", 36, 6, 2, 9, {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "y,x,-z+1/2", "x-y,-y,-z+1/2", "-x,-x+y,-z+1/2"}},
      {"F m -3 m", 192, 24, 2, 14, {}},
      {"P 63/m m c", 24, 12, 2, 12, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    Editor_Scratch s;
    const std::string log = symmetry_run(s, 1, std::string("set 1233 ") + c.symbol + "\nbutton 1246\nbutton 1\n");
    const refine::Refine_Phase_Type& ph = phase(1);
    EXPECT_EQ(std::string(korv::trimmed(ph.Space_Group_Symbol)), c.symbol);
    EXPECT_EQ(ph.Isy, 0);
    EXPECT_EQ(ph.SpG.Multiplicity, c.multiplicity);
    EXPECT_EQ(ph.Nsym, c.nsym);
    EXPECT_EQ(ph.Cen, c.cen);
    const std::vector<std::string> shown = closing_operators(log);
    EXPECT_EQ(static_cast<int>(shown.size()), c.nsym) << log;
    // a centrosymmetric group lists one of each pair R, -R: the lists
    // agree once the inversion copies are added
    if (!c.ops.empty()) {
      EXPECT_EQ(op_keys(shown, c.cen == 2), op_keys(c.ops, c.cen == 2));
    }
    EXPECT_NE(log.find("1235=" + std::to_string(c.laue_entry) + " "), std::string::npos);
    EXPECT_EQ(count_of(log, "Error Message"), 0) << log;
  }
}

TEST(QuillboxSymmetry, OkUntouchedKeepsThePhase) {
  for (int n : {1, 2}) {
    for (const char* file : {"lamno3.pcr", "lamno3_minus_k.pcr"}) {
      SCOPED_TRACE(std::to_string(n) + " " + file);
      Editor_Scratch s;
      const std::string f = file;
      refine::Job_Model_Type before;
      const std::string open = std::string("button 1005\n") + (n == 2 ? "button 1140\n" : "") + "button 1232\n";
      s.copy(f, "lamno3.pcr");
      Install_Job_Dialogs();
      Job_Dialogs.Output = [&before] { before = refine::Job; };
      const std::string log = s.run("button 1008\n" + open + "button 1\nbutton 2\nclose\nanswer no\n", {"lamno3"});
      EXPECT_TRUE(refine::Job == before);
      EXPECT_NE(log.find(" id=148 "), std::string::npos);
    }
  }
}

// Phase 2's eight operators and magnetic matrices in the grids; the second
// matrix changed, then the job saved and read again by the control-file
// reader; the propagation vectors (Nvk -2) stay as they were.
TEST(QuillboxSymmetry, TypedMatricesAreReadBackByTheControlFileReader) {
  Editor_Scratch s;
  s.copy("lamno3_minus_k.pcr", "lamno3.pcr");
  Install_Job_Dialogs();
  const std::string log = s.run(
      "button 1005\nbutton 1140\nbutton 1232\ntab 1216 2\ncell 1241 2 2 -u,-v,w\ncell 1241 3 2 0.25\n"
      "button 1\nbutton 1\nmenu 40008\nclose\n",
      {"lamno3"});
  EXPECT_NE(log.find("grid 1241 row 8 \"\" \"8\" \"-u,v,w\""), std::string::npos) << log;
  const std::string pcr = s.read("lamno3.pcr");
  EXPECT_NE(pcr.find("SYMM -x+1/2,-y,z+1/2\nMSYM -u,-v,w, 0.250\nSYMM -x,y+1/2,-z\n"), std::string::npos) << pcr;
  EXPECT_NE(pcr.find(" 967.360  -2   7   0\n"), std::string::npos);
  EXPECT_EQ(count_of(pcr, "SYMM "), 8);
  refine::Job = refine::Job_Model_Type{};
  s.run("close\n", {"lamno3"});
  const refine::Refine_Phase_Type& ph = phase(2);
  EXPECT_EQ(ph.Isy, -1);
  EXPECT_EQ(ph.N_Sym_Lines, 16);
  EXPECT_EQ(ph.Nvk, 4);  // -2 read, completed with -k
  const refine::Pcr_Magnetic_Symmetry_Type& ms = ph.Pcr.Magnetic_Symmetry;
  EXPECT_EQ(ms.MagMat, 1);
  ASSERT_GE(ms.Mag_Phase.size(), 9u);
  EXPECT_FLOAT_EQ(ms.Mag_Phase[8], 0.25f);  // operator 2, matrix 1
}

// The text's case: user-defined, three operators of P 3 with two magnetic
// matrices each: a grid of six rows, nine lines stored.
TEST(QuillboxSymmetry, ThreeOperatorsWithTwoMatricesEach) {
  Editor_Scratch s;
  std::string script =
      "set 1233 P 3\ntab 1216 1\nselect 1235 8\nset 1234 3\nfield 1234 1237\ncell 1237 2 1 x,y,z\n"
      "cell 1237 5 1 -y,x-y,z\ncell 1237 2 2 -x+y,-x,z\ntab 1216 2\nset 1240 2\nfield 1240 1241\n";
  for (int r = 1; r <= 6; ++r) script += "cell 1241 2 " + std::to_string(r) + " u,v,w\n";
  const std::string log = symmetry_run(s, 2, script + "button 1\n");
  EXPECT_NE(log.find("grid 1241 row 6 \"\" \"3\" \"u,v,w\""), std::string::npos) << log;
  EXPECT_EQ(log.find("grid 1241 row 7 "), std::string::npos);
  const refine::Refine_Phase_Type& ph = phase(2);
  ASSERT_EQ(ph.Sym_Lines.size(), 9u);
  const char* keys[] = {"SYMM", "MSYM", "MSYM"};
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(ph.Sym_Lines[i].substr(0, 4), keys[i % 3]) << i;
  EXPECT_EQ(std::string(korv::trimmed(ph.Sym_Lines[3])), "SYMM -y,x-y,z");
  EXPECT_EQ(std::string(korv::trimmed(ph.Sym_Lines[1])), "MSYM u,v,w, 0.000");
  EXPECT_EQ(ph.Nsym, 3);
  EXPECT_EQ(ph.Pcr.Magnetic_Symmetry.MagMat, 2);
  EXPECT_EQ(ph.Pcr.Magnetic_Symmetry.N_Read, 3);
  EXPECT_EQ(ph.Laue, 8);
  EXPECT_EQ(ph.SpG.Multiplicity, 3);
}

// The text's case: basis functions, kind 1, two operators (P -1), two
// representations: eight rows; complex functions store ten lines, real
// ones six (the "Imag" rows are not read).
TEST(QuillboxSymmetry, BasisFunctionsRealAndComplex) {
  for (bool complex : {true, false}) {
    SCOPED_TRACE(complex);
    Editor_Scratch s;
    std::string script =
        "select 1236 3\nfield 1236 1233\ntab 1216 1\nset 1234 2\nfield 1234 1237\ncell 1237 2 1 x,y,z\n"
        "cell 1237 5 1 -x,-y,-z\ntab 1216 3\nset 1251 1\nfield 1251 1250\nset 1250 2\nfield 1250 1252\n"
        "check 1252 " + std::string(complex ? "1" : "0") + "\nfield 1252 1243\n";
    for (int r = 1; r <= 8; ++r) script += "cell 1243 2 " + std::to_string(r) + " " + std::to_string(r) + " 0 0\n";
    const std::string log = symmetry_run(s, 2, script + "button 1\n");
    EXPECT_NE(log.find("grid 1243 row 8 "), std::string::npos) << log;
    EXPECT_EQ(log.find("grid 1243 row 9 "), std::string::npos);
    const refine::Refine_Phase_Type& ph = phase(2);
    EXPECT_EQ(ph.Isy, -2);
    EXPECT_EQ(ph.N_Bas, 1);
    EXPECT_EQ(ph.Ireps, complex ? -2 : 2);
    EXPECT_EQ(ph.Pcr.Magnetic_Symmetry.MagMat, ph.Ireps);
    const std::vector<std::string> want =
        complex ? std::vector<std::string>{"SYMM x,y,z", "BASR 1 0 0", "BASI 2 0 0", "BASR 3 0 0", "BASI 4 0 0",
                                           "SYMM -x,-y,-z", "BASR 5 0 0", "BASI 6 0 0", "BASR 7 0 0", "BASI 8 0 0"}
                : std::vector<std::string>{"SYMM x,y,z", "BASR 1 0 0", "BASR 3 0 0",
                                           "SYMM -x,-y,-z", "BASR 5 0 0", "BASR 7 0 0"};
    ASSERT_EQ(ph.Sym_Lines.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(std::string(korv::trimmed(ph.Sym_Lines[i])), want[i]);
  }
}

// The complex box makes the working count of representations negative when
// ticked and leaves it alone when unticked, and a new count is taken as
// typed: the basis-function page shows the working count again after the
// mode was left and chosen once more.
TEST(QuillboxSymmetry, TheComplexBoxSignsTheCountOnlyWhenTicked) {
  struct Case {
    const char* steps;
    const char* box_after;  // the box as the page shows it again
  };
  const Case cases[] = {
      {"check 1252 1\nfield 1252 1243\ncheck 1252 0\nfield 1252 1243\n", "1"},  // unticked: still negative
      {"check 1252 1\nfield 1252 1243\nset 1250 3\nfield 1250 1252\n", "0"},    // a new count: positive
      {"check 1252 1\nfield 1252 1243\n", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    Editor_Scratch s;
    const std::string log = symmetry_run(
        s, 2,
        "select 1236 3\nfield 1236 1233\ntab 1216 3\nset 1250 2\nfield 1250 1252\n" + std::string(c.steps) +
            "select 1236 1\nfield 1236 1233\nselect 1236 3\nfield 1236 1233\nbutton 2\n");
    const size_t again = log.rfind("<< select 1236 3");
    ASSERT_NE(again, std::string::npos) << log;
    const std::string shown = log.substr(again, log.find("<< ", again + 3) - again);
    EXPECT_NE(shown.find("dialog-field 3 1252 = " + std::string(c.box_after) + "\n"), std::string::npos) << shown;
  }
}

// Basis functions for a magnetic phase with no irreducible representation:
// stored as typed, Ireps 0 and one SYMM line for each operator
// (Nsym x (|Ireps| + 1) = 2 lines), with no box.
TEST(QuillboxSymmetry, BasisFunctionsWithNoRepresentation) {
  Editor_Scratch s;
  const std::string log = symmetry_run(
      s, 2,
      "select 1236 3\nfield 1236 1233\ntab 1216 1\nset 1234 2\nfield 1234 1237\ncell 1237 2 1 x,y,z\n"
      "cell 1237 5 1 -x,-y,-z\ntab 1216 3\nset 1251 1\nfield 1251 1250\nset 1250 0\nfield 1250 1243\nbutton 1\n");
  EXPECT_EQ(log.find("title=\"Error Message\""), std::string::npos) << log;
  const refine::Refine_Phase_Type& ph = phase(2);
  EXPECT_EQ(ph.Isy, -2);
  EXPECT_EQ(ph.Ireps, 0);
  EXPECT_EQ(ph.Pcr.Magnetic_Symmetry.MagMat, 0);
  EXPECT_EQ(ph.N_Bas, 1);
  ASSERT_EQ(ph.Sym_Lines.size(), 2u);
  EXPECT_EQ(std::string(korv::trimmed(ph.Sym_Lines[0])), "SYMM x,y,z");
  EXPECT_EQ(std::string(korv::trimmed(ph.Sym_Lines[1])), "SYMM -x,-y,-z");
}

// Typing another symbol enables "Symm.Op. Automatic" whatever the mode;
// pressing it fills the pages from that symbol and disables it; Cancel
// stores nothing.
TEST(QuillboxSymmetry, AutomaticFollowsATypedSymbol) {
  Editor_Scratch s;
  refine::Job_Model_Type before;
  const std::string log = symmetry_run(
      s, 2, "set 1233 P 21 21 21\nfield 1233 1236\nselect 1236 1\nfield 1236 1233\nbutton 1246\nbutton 2\n", {}, &before);
  const size_t typed = log.find("<< field 1233 1236");
  ASSERT_NE(typed, std::string::npos) << log;
  EXPECT_NE(log.find("dialog-state 3 1246 enabled", typed), std::string::npos) << log;
  const size_t pressed = log.find("<< button 1246");
  ASSERT_NE(pressed, std::string::npos);
  const size_t filled = log.find("x+1/2,-y+1/2,-z", pressed);
  EXPECT_NE(filled, std::string::npos) << log.substr(pressed);
  EXPECT_NE(log.find("dialog-state 3 1246 disabled", filled), std::string::npos);
  EXPECT_TRUE(refine::Job == before);
}

// "Symm.Op. Automatic" follows a typed symbol only when the focus goes from
// the symbol to the mode list: moving on to a count of the operators page
// leaves it as the mode gives it (disabled for typed operators).
TEST(QuillboxSymmetry, AutomaticWaitsForTheModeList) {
  struct Case {
    const char* script;
    bool enabled;
  };
  const Case cases[] = {{"set 1233 P 21 21 21\nfield 1233 1234\n", false},
                        {"set 1233 P 21 21 21\nfield 1233 1234\nfield 1234 1233\nfield 1233 1236\n", true},
                        {"set 1233 P m m m\nfield 1233 1236\n", false}};  // phase 2's own symbol again
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Editor_Scratch s;
    const std::string log = symmetry_run(s, 2, std::string(c.script) + "button 2\n");
    const size_t last = log.rfind("<< field ");
    ASSERT_NE(last, std::string::npos) << log;
    const size_t end = log.find("<< button 2", last);
    const std::string after = log.substr(last, end - last);
    EXPECT_EQ(after.find("dialog-state 3 1246 enabled") != std::string::npos, c.enabled) << after;
    const size_t first = log.find("<< set 1233");
    EXPECT_EQ(log.substr(first, last - first).find("dialog-state 3 1246 enabled"), std::string::npos)
        << "not before the mode list is entered";
  }
}

// A change of the mode shows the phase's own operators again (phase 2 of
// LaMnO3 lists eight), also after another count was typed; the matrices
// keep the count typed.
TEST(QuillboxSymmetry, AnotherModeShowsThePhasesOwnOperators) {
  Editor_Scratch s;
  const std::string log =
      symmetry_run(s, 2, "tab 1216 1\nset 1234 3\nfield 1234 1237\nselect 1236 3\nfield 1236 1233\nbutton 2\n");
  const size_t changed = log.find("<< select 1236 3");
  ASSERT_NE(changed, std::string::npos) << log;
  const size_t next = log.find("<< ", changed + 3);
  const std::string shown = log.substr(changed, next - changed);
  EXPECT_NE(shown.find("dialog-field 3 1234 = \"8\"\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("grid 3 1237 rows 4\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("dialog-field 3 1234 = \"3\""), std::string::npos) << shown;
  // the real and imaginary rows of one representation for the three operators typed
  EXPECT_NE(shown.find("grid 3 1243 rows 6\n"), std::string::npos) << shown;
}

// A new count of operators sizes the operators' grid alone (phase 2 of
// LaMnO3: eight operators, one magnetic matrix each); the magnetic grid
// takes the new count when its own counter is changed.
TEST(QuillboxSymmetry, TheOperatorCountSizesItsOwnGrid) {
  Editor_Scratch s;
  const std::string log = symmetry_run(
      s, 2, "tab 1216 1\nset 1234 3\nfield 1234 1237\ntab 1216 2\nset 1240 2\nfield 1240 1241\nbutton 2\n");
  const size_t count = log.find("<< set 1234 3"), matrices = log.find("<< set 1240 2");
  ASSERT_NE(matrices, std::string::npos) << log;
  const std::string after_count = log.substr(count, matrices - count);
  EXPECT_NE(after_count.find("grid 3 1237 rows 2\n"), std::string::npos) << after_count;
  EXPECT_EQ(after_count.find("grid 3 1241 rows"), std::string::npos) << after_count;
  EXPECT_NE(log.find("grid 3 1241 rows 6\n", matrices), std::string::npos) << log.substr(matrices);
}

// A nuclear and magnetic phase with magnetic atoms: the TR boxes give the
// signs of the operators and of the inversion (Pnma: 4 operators + 1).
TEST(QuillboxSymmetry, TimeReversalOfOperatorsAndInversion) {
  Editor_Scratch s;
  symmetry_run(s, 1, "tab 1216 1\ncellcheck 1237 3 2 1\ncheck 1248 1\nbutton 1\n",
               [] { phase(1).Pcr.Mag_Word = 1; }, nullptr, "select 1270 10\n");
  const refine::Pcr_Magnetic_Symmetry_Type& ms = phase(1).Pcr.Magnetic_Symmetry;
  ASSERT_EQ(ms.N_Time_Reversal, 5);
  const int want[] = {1, 1, -1, 1, -1};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(ms.Time_Reversal(i), want[i - 1]) << i;
  // without magnetic atoms the boxes are off and nothing is stored
  Editor_Scratch t;
  const std::string log = symmetry_run(t, 1, "tab 1216 1\nexpect-refused\ncheck 1248 1\nbutton 1\n", {}, nullptr, "select 1270 10\n");
  EXPECT_NE(log.find("<< check 1248 1 (refused: check box 1248 disabled) expected"), std::string::npos) << log;
  EXPECT_EQ(phase(1).Pcr.Magnetic_Symmetry.N_Time_Reversal, 0);
}

// A profile-matching phase (kind 2) whose symbol changes has its
// reflection lists generated again (Irf 0); the same symbol in other
// letters changes nothing.
TEST(QuillboxSymmetry, NewSymbolOfAProfileMatchingPhase) {
  struct Case {
    const char* symbol;
    int irf;
  };
  for (const Case& c : {Case{"P b n m", 0}, Case{"hall -p 2ac 2n", 3}}) {
    SCOPED_TRACE(c.symbol);
    Editor_Scratch s;
    symmetry_run(s, 1, std::string("set 1233 ") + c.symbol + "\nbutton 1\n",
                 [] { refine::Job.Patterns(1).Phase(1).Irf = 3; }, nullptr, "select 1270 4\n");
    EXPECT_EQ(refine::Job.Patterns(1).Phase(1).Irf, c.irf);
  }
}

// What OK refuses: a box, nothing stored, the dialog still open (Cancel
// ends it).
TEST(QuillboxSymmetry, RefusalsStoreNothing) {
  struct Case {
    int phase;
    const char* script;
    const char* box;
  };
  const Case cases[] = {
      {1, "set 1233 Q 9 9\nbutton 1\n", "gives no space group"},
      {1, "set 1233 \nbutton 1\n", "gives no space group"},
      {2, "tab 1216 1\ncell 1237 2 1 x,y,q\n", "Symmetry operator 1 (x,y,q)"},
      {2, "tab 1216 1\ncell 1237 5 2 \"\"\n", "Symmetry Operators undefined"},
      {2, "tab 1216 2\ncell 1241 2 3 \"\"\n", "Symmetry Operators undefined"},
      {2, "tab 1216 2\ncell 1241 2 3 u,v\n", "The matrix of row 3 (u,v)"},
      {2, "tab 1216 1\nset 1234 0\nfield 1234 1237\n", "must be from 1 to 384"},
      {2, "select 1236 3\nfield 1236 1233\ntab 1216 3\nset 1251 1\nfield 1251 1250\nset 1250 1\nfield 1250 1243\n"
          "cell 1243 2 1 1 0\n", "needs 3 numbers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log =
        symmetry_run(s, c.phase, std::string(c.script) + (std::string(c.script).find("button 1\n") == std::string::npos ? "button 1\n" : "") +
                                     "answer ok\nbutton 2\n",
                     {}, &before);
    EXPECT_EQ(count_of(log, c.box), 1) << log;
    // a grid cell left empty is told in an information box, the rest in error boxes
    const size_t at = log.find(c.box);
    const size_t line = log.rfind('\n', at) + 1;
    const std::string box = log.substr(line, log.find('\n', at) - line);
    const bool undefined = std::string(c.box) == "Symmetry Operators undefined";
    EXPECT_NE(box.find(undefined ? "title=\"Information Message\"" : "title=\"Error Message\""), std::string::npos)
        << box;
    EXPECT_TRUE(refine::Job == before);
  }
}

// Basis functions (mode -2) for a phase of another kind than 1: the number
// of basis functions and their kinds are stored, no lines of functions.
TEST(QuillboxSymmetry, BasisCountStoredForEveryKind) {
  Editor_Scratch s;
  const std::string log = symmetry_run(
      s, 2, "select 1236 3\nfield 1236 1233\ntab 1216 3\nset 1251 2\nfield 1251 1250\nset 1250 0\nfield 1250 1243\nbutton 1\nanswer ok\nbutton 2\n", {},
      nullptr, "select 1270 10\n");
  EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  EXPECT_EQ(refine::Job.Phases(2).Isy, -2);
  EXPECT_EQ(refine::Job.Phases(2).N_Bas, 2);
  for (const std::string& line : refine::Job.Phases(2).Sym_Lines)
    EXPECT_NE(line.rfind("BAS", 0), 0u) << line;
}

// Operators from the symbol (mode 0): no magnetic or displacement matrices,
// the Laue class left as it was.
TEST(QuillboxSymmetry, SymbolModeClearsTheMatricesAndKeepsTheLaueClass) {
  Editor_Scratch s;
  const std::string log = symmetry_run(s, 2, "select 1236 1\nfield 1236 1233\nset 1233 P n m a\nbutton 1\nanswer ok\n",
                                       [] {
                                         refine::Job.Phases(2).Laue = 2;
                                         refine::Job.Phases(2).DepMat = 1;
                                       });
  EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  EXPECT_EQ(refine::Job.Phases(2).Isy, 0);
  EXPECT_EQ(refine::Job.Phases(2).Laue, 2);
  EXPECT_EQ(refine::Job.Phases(2).Pcr.Magnetic_Symmetry.MagMat, 0);
  EXPECT_EQ(refine::Job.Phases(2).DepMat, 0);
}

// OK untouched on every phase of the bundled jobs (symbols, Hall symbols,
// typed operators with magnetic matrices, propagation vectors with -k)
// leaves each job as it was read.
TEST(QuillboxSymmetry, OkUntouchedOnEveryBundledPhase) {
  const char* jobs[] = {"examples/lamno3/lamno3.pcr",
                        "examples/lamno3/lamno3_multi.pcr",
                        "examples/lamno3/lamno3_match.pcr",
                        "editor/shell/testdata/lamno3_minus_k.pcr",
                        "refine/console/testdata/fap_first.pcr",
                        "refine/console/testdata/nac_tof.pcr",
                        "refine/console/testdata/ni_flipping_perturbed.pcr",
                        "refine/control_file/testdata/phase_profile_hkl.pcr",
                        "refine/control_file/testdata/phase_lamno3_magnetic.pcr",
                        "refine/run/testdata/setup_fluorapatite.pcr"};
  for (const char* job : jobs) {
    SCOPED_TRACE(job);
    Editor_Scratch s;
    const std::filesystem::path source = std::filesystem::path(KORV_SOURCE_DIR) / job;
    for (const auto& e : std::filesystem::directory_iterator(source.parent_path()))
      if (e.is_regular_file() && e.file_size() < 4000000)
        std::filesystem::copy_file(e.path(), s.dir / e.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    refine::Job_Model_Type before;
    int opened = 0;
    Job_Dialogs.Output = [&] {
      before = refine::Job;
      for (int f = 1; f <= std::min(refine::Job.Options.Nph, refine::Job.Phases.size()); ++f) {
        korv::gui::Message m;
        m.kind = korv::gui::MessageKind::PushButton;
        m.value1 = 1;
        m.dialog = 148;
        korv::gui::post_message(m);
        Phase_Symmetry_Dialog(f, refine::Job.Phases(f).Jbt);
        korv::gui::clear_messages();
        ++opened;
      }
    };
    const std::string log = s.run("button 1008\nclose\n", {source.stem().string()});
    EXPECT_GE(opened, 1) << log.substr(0, 2000);
    EXPECT_TRUE(refine::Job == before);
    EXPECT_EQ(count_of(log, "\nbox "), 0) << log;
  }
}

// The built program reaches the dialog from the phases dialog and saves
// what it changed.
TEST(QuillboxSymmetry, TheProgramStoresANewSymbol) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  s.write("script.txt", "button 1005\nbutton 1232\nset 1233 P n m a\nbutton 1\nbutton 1\nmenu 40008\nclose\n");
  const std::string line = korv::test::shell_quoted(QUILLBOX_EXE) + " --record script.txt session.log lamno3.pcr";
  ASSERT_EQ(std::system(line.c_str()), 0);
  const std::string log = s.read("session.log");
  EXPECT_EQ(count_of(log, "is not part of this build"), 0) << log;
  EXPECT_NE(log.find(" id=148 "), std::string::npos);
  const std::string pcr = s.read("lamno3.pcr");
  EXPECT_NE(pcr.find("\nP n m a                  <--Space group symbol\n"), std::string::npos) << pcr;
  EXPECT_EQ(pcr.find("HALL -P 2ac 2n"), std::string::npos);
}

}  // namespace quillbox_symmetry_test
}  // namespace quillbox
