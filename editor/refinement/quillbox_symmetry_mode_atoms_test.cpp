// The symmetry-mode atoms dialog on the LaMnO3 job whose nuclear phase is
// described by three GM1+ modes, reached by the refinement dialog's Atoms
// button: OK untouched keeps the model and the saved file, edits of the
// atoms, vectors and amplitudes are stored together on OK and read back,
// the parameters after the amplitudes move with their count, undefined
// cells store nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>

#include "korv_text.h"
#include "quillbox_atom_block.h"
#include "quillbox_atom_dialogs.h"
#include "quillbox_refinement_dialog.h"
#include "korv_test_shell.h"
#include "quillbox_test_session.h"

namespace quillbox {
namespace quillbox_symmetry_mode_atoms_test {

using test::count_of;
using test::Editor_Scratch;

constexpr int amp = refine::Base_Phase_Param_Count;  // the amplitudes are slots amp + 1 ..

std::string fixture() { return std::string(QUILLBOX_REFINEMENT_TESTDATA) + "/lamno3_modes.pcr"; }

// Opens the fixture, the refinement dialog and the atoms of phase 1, runs
// the script there; the model as loaded in *before (after set).
std::string modes_run(Editor_Scratch& s, const std::string& script, refine::Job_Model_Type* before = nullptr,
                      const std::function<void()>& set = {}, const std::string& after = "button 1\n") {
  s.write("lamno3_modes.pcr", test::file_text(fixture()));
  Install_Refinement_Dialogs();
  Job_Dialogs.Output = [before, set] {
    if (set) set();
    if (before) *before = refine::Job;
  };
  return s.run("button 1008\nbutton 1030\nbutton 1034\n" + script + after + "close\n", {"lamno3_modes"});
}

float amplitude(int m, const refine::Job_Model_Type& j = refine::Job) { return j.Patterns(1).Phase(1).Params.Values(amp + m); }
float amplitude_code(int m, const refine::Job_Model_Type& j = refine::Job) {
  return j.Patterns(1).Phase(1).Params.Codes(amp + m);
}

// Amplitudes 1 and 3 share parameter 40 (red when the dialog opens); a box
// ticked in the modes grid colours every amplitude by its own box: blue when
// set, black when cleared.
TEST(QuillboxSymmetryModeAtoms, AClickInTheModesGridColoursTheAmplitudesByTheirBoxes) {
  Editor_Scratch s;
  const std::string log = modes_run(s, "cellcheck 1066 3 2 1\n", nullptr, {}, "button 2\n");
  const size_t at = log.find("<< cellcheck 1066 3 2 1");
  ASSERT_NE(at, std::string::npos) << log;
  const std::string after = log.substr(at);
  for (int row : {1, 2, 3}) {
    SCOPED_TRACE(row);
    EXPECT_NE(after.find("cell-colours 2 " + std::to_string(row) + " text=16711680 "), std::string::npos) << after;
  }
  EXPECT_EQ(after.find("text=255 "), std::string::npos) << after;
}

TEST(QuillboxSymmetryModeAtoms, OkUntouchedAndCancelKeepTheModel) {
  const char* scripts[] = {
      "button 1\n",
      "cell 1028 3 1 0.3\ncellcheck 1066 3 2 1\nset 1062 1\nset 1061 5\nbutton 1060\nbutton 1343\nbutton 2\n",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = modes_run(s, script, &before);
    EXPECT_TRUE(refine::Job == before) << log;
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    EXPECT_NE(log.find("caption=\"Atoms Information (Symmetry Modes): Phase    1\""), std::string::npos) << log;
  }
}

TEST(QuillboxSymmetryModeAtoms, MoreAmplitudesThanAtomRowsAreAllKept) {
  // 600 amplitudes (past the 500 rows of the atom grid): OK keeps every one
  Editor_Scratch s;
  refine::Job_Model_Type before;
  const auto set = [] {
    refine::Refine_Phase_Type& ph = refine::Job.Phases(1);
    ph.Modes.N_amplitudes = 600;
    ph.Modes.Mode_Selection.assign(600, 1);
    ph.Furth = 600;
    ph.Pcr.Phase_Param_Count = amp + 600;
    for (int m = 1; m <= 600; ++m) {
      ph.Extra_Par_Name(amp + m) = korv::fixed_text("A" + std::to_string(m), 14);
      refine::Job.Patterns(1).Phase(1).Params.Values(amp + m) = 0.001f * static_cast<float>(m);
    }
  };
  const std::string log = modes_run(s, "button 1\n", &before, set);
  EXPECT_NE(log.find("row 600 \"Mode #600\" \"A600\" \"0.600000\""), std::string::npos);
  EXPECT_TRUE(refine::Job == before);
}

TEST(QuillboxSymmetryModeAtoms, TheFixtureAsRead) {
  // the reader's view of the file, checked against the file's lines
  Editor_Scratch s;
  refine::Job_Model_Type before;
  modes_run(s, "button 2\n", &before);
  const refine::Refine_Phase_Type& ph = before.Phases(1);
  ASSERT_EQ(std::abs(ph.Jbt), 6);
  ASSERT_EQ(ph.Modes.Vector_Modes.size(), 3u);
  EXPECT_EQ(ph.Modes.Vector_Modes[1].V(3), 0.180654f);
  EXPECT_EQ(ph.Modes.N_amplitudes, 3);
  EXPECT_EQ(ph.Modes.Mode_Selection, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(amplitude(2, before), -0.02f);
  // one parameter for the first and third (the job numbers its codes anew)
  EXPECT_NE(amplitude_code(1, before), 0.0f);
  EXPECT_EQ(amplitude_code(3, before), amplitude_code(1, before));
  EXPECT_EQ(amplitude_code(2, before), 0.0f);
  EXPECT_EQ(ph.Furth, 3);
}

TEST(QuillboxSymmetryModeAtoms, OkUntouchedSavesTheSameFile) {
  std::string plain, through;
  {
    Editor_Scratch s;
    s.write("lamno3_modes.pcr", test::file_text(fixture()));
    Install_Refinement_Dialogs();
    s.run("button 1008\nbutton 1030\nbutton 1\nmenu 40008\nclose\n", {"lamno3_modes"});
    plain = s.read("lamno3_modes.pcr");
  }
  {
    Editor_Scratch s;
    modes_run(s, "button 1\n", nullptr, {}, "button 1\nmenu 40008\n");
    through = s.read("lamno3_modes.pcr");
  }
  ASSERT_NE(plain.find("V_MODES    3"), std::string::npos) << plain;
  EXPECT_EQ(plain, through);
}

TEST(QuillboxSymmetryModeAtoms, VectorsAndAmplitudesEditedSavedAndReadBack) {
  Editor_Scratch s;
  refine::Job_Model_Type before;
  const std::string log = modes_run(
      s,
      "cellcheck 1066 3 2 1\ncell 1066 4 1 0\nset 1061 4\ncell 1066 1 4 A4_GM1+\ncell 1066 2 4 0.03\n"
      "cell 1066 4 4 1\nset 1062 4\ncell 1065 1 4 4\ncell 1065 2 4 O4\ncell 1065 3 4 GM1+\ncell 1065 4 4 0\n"
      "cell 1065 5 4 0.130313\ncell 1065 6 4 0\ncell 1065 7 4 1\nbutton 1\n",
      &before, {}, "button 1\nmenu 40008\n");
  EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  auto check = [&](const refine::Job_Model_Type& j) {
    const refine::Refine_Phase_Type& ph = j.Phases(1);
    ASSERT_EQ(ph.Modes.N_amplitudes, 4);
    EXPECT_EQ(ph.Furth, 4);
    EXPECT_EQ(ph.Pcr.Phase_Param_Count, amp + 4);
    EXPECT_EQ(ph.Modes.Mode_Selection, (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(korv::trimmed(ph.Extra_Par_Name(amp + 4)), "A4_GM1+");
    EXPECT_EQ(amplitude(4, j), 0.03f);
    EXPECT_EQ(amplitude(1, j), 0.05f);
    EXPECT_NE(amplitude_code(2, j), 0.0f);  // the box set: refined
    EXPECT_EQ(amplitude_code(4, j), 0.0f);
    EXPECT_EQ(amplitude_code(3, j), amplitude_code(1, j));
    ASSERT_EQ(ph.Modes.Vector_Modes.size(), 4u);
    EXPECT_EQ(ph.Modes.Vector_Modes[3].Nm, 4);
    EXPECT_EQ(korv::trimmed(ph.Modes.Vector_Modes[3].Atm.str()), "O4");
    EXPECT_EQ(ph.Modes.Vector_Modes[3].V(2), 0.130313f);
    EXPECT_TRUE(ph.Modes.Vector_Modes[0] == before.Phases(1).Modes.Vector_Modes[0]);
    // the atoms as they were
    for (int i = 1; i <= j.Atoms.size(); ++i) EXPECT_TRUE(j.Atoms(i).Values == before.Atoms(i).Values) << i;
  };
  check(refine::Job);
  EXPECT_NE(s.read("lamno3_modes.pcr").find("A_MODES    4"), std::string::npos);
  refine::Job_Model_Type reread;
  Job_Dialogs.Output = [&reread] { reread = refine::Job; };
  s.run("button 1008\nclose\n", {"lamno3_modes"});
  check(reread);
}

TEST(QuillboxSymmetryModeAtoms, UndefinedCellsStoreNothingAndTheDialogStays) {
  const char* scripts[] = {"set 1356 5\n", "set 1062 4\n", "set 1061 4\n", "cell 1066 2 1 x\n"};
  const char* messages[] = {"(II)", "(III)", "(IV)", "(IV)"};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(scripts[k]);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log =
        modes_run(s, std::string(scripts[k]) + "button 1\nanswer ok\nbutton 2\n", &before);
    EXPECT_EQ(count_of(log, "Some cells are undefined"), 1) << log;
    EXPECT_EQ(count_of(log, std::string("Some cells are undefined ") + messages[k]), 1) << log;
    EXPECT_TRUE(refine::Job == before);
  }
}

TEST(QuillboxSymmetryModeAtoms, AtomCountGrowsAndShrinksWithPhaseTwoIntact) {
  {  // grows by 2: the new rows, phase 2's atom behind them
    Editor_Scratch s;
    refine::Job_Model_Type before;
    std::string rows;
    for (int r = 5; r <= 6; ++r)
      for (const char* c : {"1 %d O%d\n", "2 %d O\n", "3 %d 0.1\n", "5 %d 0.2\n", "7 %d 0.3\n", "9 %d 0.4\n", "11 %d 1\n"}) {
        char line[64];
        std::snprintf(line, sizeof line, (std::string("cell 1028 ") + c).c_str(), r, r);
        rows += line;
      }
    const std::string log = modes_run(s, "set 1356 6\n" + rows + "button 1\n", &before);
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    const refine::Job_Model_Type& j = refine::Job;
    ASSERT_EQ(j.Phases(1).Nat, 6);
    EXPECT_EQ(korv::trimmed(j.Atoms(6).Label), "O6");
    EXPECT_EQ(j.Atoms(6).Values(4), 0.4f);
    EXPECT_EQ(j.Atoms(6).N_t, 0);
    EXPECT_TRUE(j.Atoms(7) == before.Atoms(5));
    EXPECT_EQ(Phase_Atom_Offset(2), 6);
    // changing the count locks the vector grid; its rows are still stored
    EXPECT_TRUE(j.Phases(1).Modes == before.Phases(1).Modes);
  }
  {  // shrinks by 3 at once: rows 2-4 go, not only one
    Editor_Scratch s;
    refine::Job_Model_Type before;
    modes_run(s, "set 1356 1\nbutton 1\n", &before);
    const refine::Job_Model_Type& j = refine::Job;
    ASSERT_EQ(j.Phases(1).Nat, 1);
    EXPECT_TRUE(j.Atoms(1) == before.Atoms(1));
    EXPECT_TRUE(j.Atoms(2) == before.Atoms(5));
    EXPECT_EQ(j.Atoms.size() >= 2, true);
  }
}

// A new count resizes the anisotropic grid only: the cells typed there for
// an atom that stays are stored at OK.
TEST(QuillboxSymmetryModeAtoms, ANewCountKeepsTheTypedAnisotropicCells) {
  for (const char* count : {"set 1356 3\n", "set 1356 2\n"}) {
    SCOPED_TRACE(count);
    Editor_Scratch s;
    const std::string log = modes_run(s, "cell 1028 13 1 Anisotropic\ncell 1064 1 1 0.0123\ncell 1064 11 1 -0.0045\n" +
                                             std::string(count) + "button 1\n");
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    const refine::Refine_Atom_Type& a = refine::Job.Atoms(1);
    EXPECT_EQ(a.N_t, 2);
    EXPECT_EQ(a.Values(13), 0.0123f);
    EXPECT_EQ(a.Values(18), -0.0045f);
  }
}

// A count set to 0 disables the modes grid, and a new count does not enable
// it again; a lower count deletes the one row after it, and a higher one
// clears and heads its last row only, leaving its kind as the row shows it.
TEST(QuillboxSymmetryModeAtoms, ACountChangeTouchesOneRowAndLeavesTheModesGrid) {
  {
    Editor_Scratch s;
    const std::string log = modes_run(s, "set 1356 0\nset 1356 2\n", nullptr, {}, "button 2\n");
    const size_t zero = log.find("<< set 1356 0");
    ASSERT_NE(zero, std::string::npos) << log;
    const std::string after = log.substr(zero, log.find("<< button 2", zero) - zero);
    EXPECT_NE(after.find("1066 disabled"), std::string::npos) << after;
    EXPECT_EQ(after.find("1066 enabled"), std::string::npos) << after;
  }
  {
    Editor_Scratch s;
    const std::string log = modes_run(s, "set 1356 2\nset 1356 3\n", nullptr, {}, "button 2\n");
    const size_t lowered = log.find("<< set 1356 2"), raised = log.find("<< set 1356 3");
    ASSERT_NE(raised, std::string::npos) << log;
    const std::string low = log.substr(lowered, raised - lowered);
    EXPECT_NE(low.find("delete-rows 3 1"), std::string::npos) << low;
    const std::string high = log.substr(raised, log.find("<< button 2", raised) - raised);
    EXPECT_NE(high.find("row-label 3 \"Atom #  3\""), std::string::npos) << high;
    EXPECT_NE(high.find("1028 cell 1 3 = \"\""), std::string::npos) << high;
    EXPECT_EQ(high.find("Isotropic"), std::string::npos) << high;
  }
  {  // the row after a deleted one keeps its atom: 4 -> 2 -> 4 leaves the former row 4 as row 3
    Editor_Scratch s;
    refine::Job_Model_Type before;
    std::string row4;
    for (const char* c : {"1 4 O9\n", "2 4 O\n", "3 4 0.1\n", "5 4 0.2\n", "7 4 0.3\n", "9 4 0.4\n", "11 4 1\n"})
      row4 += std::string("cell 1028 ") + c;
    const std::string log = modes_run(s, "set 1356 2\nset 1356 4\n" + row4, &before);
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    const refine::Job_Model_Type& j = refine::Job;
    ASSERT_EQ(j.Phases(1).Nat, 4);
    EXPECT_TRUE(j.Atoms(3) == before.Atoms(4));
    EXPECT_EQ(korv::trimmed(j.Atoms(4).Label), "O9");
  }
}

// A count of 0 disables the four grids and leaves their rows: a count typed
// again shows and stores the atoms they held; OK at 0 stores no atom.
TEST(QuillboxSymmetryModeAtoms, ACountOfZeroDisablesTheGridsAndKeepsTheirRows) {
  {
    Editor_Scratch s;
    const std::string log = modes_run(s, "set 1356 0\nset 1356 2\n", nullptr, {}, "button 2\n");
    const size_t zero = log.find("<< set 1356 0");
    ASSERT_NE(zero, std::string::npos) << log;
    const std::string after = log.substr(zero);
    for (const char* line : {"1028 disabled", "1064 disabled", "1065 disabled", "1066 disabled",
                             "grid 1028 row 1 \"Atom #  1\" \"La1\" \"LA\" \"0.04500\"",
                             "grid 1028 row 2 \"Atom #  2\" \"Mn2\" \"MN\""})
      EXPECT_NE(after.find(line), std::string::npos) << line << "\n" << after;
    EXPECT_EQ(after.find("1028 rows 0"), std::string::npos) << after;
  }
  const struct {
    const char* script;
    int nat;
  } cases[] = {{"set 1356 0\nset 1356 2\n", 2}, {"set 1356 0\nset 1356 4\n", 4}, {"set 1356 0\n", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = modes_run(s, std::string(c.script) + "button 1\n", &before);
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    const refine::Job_Model_Type& j = refine::Job;
    ASSERT_EQ(j.Phases(1).Nat, c.nat);
    for (int i = 1; i <= c.nat; ++i) EXPECT_TRUE(j.Atoms(i) == before.Atoms(i)) << i;
    EXPECT_TRUE(j.Atoms(c.nat + 1) == before.Atoms(5));  // phase 2's first atom follows
    EXPECT_TRUE(j.Phases(1).Modes == before.Phases(1).Modes);
  }
}

// A kind changed between "Isotropic" and "BIso -> BAniso" gives grid 1064 no
// other rows: the values typed there stay and are stored.
TEST(QuillboxSymmetryModeAtoms, AKindChangeThatKeepsTheAnisotropicRowsKeepsTheirCells) {
  const auto set = [] {
    refine::Refine_Atom_Type& la = refine::Job.Atoms(1);
    la.N_t = 2;
    la.Values(4) = 0.0f;
    la.Codes(4) = 0.0f;
    for (int k = 13; k <= 18; ++k) la.Values(k) = 0.00123f;
    refine::Job.Atoms(3).N_t = -2;
  };
  const struct {
    const char* script;
    int slot;  // of La1's betas
    float typed;
    int atom, kind;  // the atom whose kind changed
  } cases[] = {
      {"cell 1064 1 1 0.5555\ncell 1028 13 2 BIso -> BAniso\n", 13, 0.5555f, 2, -2},
      {"cell 1064 3 1 0.25\ncell 1028 13 3 Isotropic\n", 14, 0.25f, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Editor_Scratch s;
    const std::string log = modes_run(s, std::string(c.script) + "button 1\n", nullptr, set);
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    EXPECT_EQ(refine::Job.Atoms(1).Values(c.slot), c.typed) << log;
    EXPECT_EQ(refine::Job.Atoms(1).N_t, 2);
    EXPECT_EQ(refine::Job.Atoms(c.atom).N_t, c.kind);
  }
}

// "SpecFormFactor" chosen for an anisotropic atom leaves its B cell and box
// locked, as "Anisotropic" left them; "Isotropic" frees them.
TEST(QuillboxSymmetryModeAtoms, OnlyIsotropicKindsFreeTheBCell) {
  const auto set = [] {
    refine::Refine_Atom_Type& la = refine::Job.Atoms(1);
    la.N_t = 2;
    la.Values(4) = 0.0f;
    la.Codes(4) = 0.0f;
  };
  const struct {
    const char* kind;
    bool freed;
  } cases[] = {{"SpecFormFactor", false}, {"Isotropic", true}, {"BIso -> BAniso", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Editor_Scratch s;
    const std::string cell = std::string("cell 1028 13 1 ") + c.kind;
    const std::string log = modes_run(s, cell + "\n", nullptr, set, "button 2\n");
    const size_t at = log.find("<< " + cell);
    ASSERT_NE(at, std::string::npos) << log;
    const std::string after = log.substr(at, log.find("<< button 2", at) - at);
    EXPECT_NE(after.find("1064 rows"), std::string::npos) << after;  // the change was taken
    for (const char* line : {"1028 cell-state 9 1 -1", "1028 cell-state 10 1 -1"})
      EXPECT_EQ(after.find(line) != std::string::npos, c.freed) << line << "\n" << after;
  }
}

// "Refine B_iso" refines the B of the rows whose menu reads "Isotropic" or
// "BIso -> BAniso" only: not of a kind the menu does not name (3, 5, -5),
// whose B cell the user may not even see as a thermal factor.
TEST(QuillboxSymmetryModeAtoms, RefineBisoTakesTheIsotropicMenuRowsOnly) {
  const struct {
    int n_t;
    bool refined;
  } cases[] = {{0, true}, {-2, true}, {2, false}, {3, false}, {5, false}, {-5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n_t);
    Editor_Scratch s;
    const auto set = [&c] { refine::Job.Atoms(1).N_t = c.n_t; };
    const std::string log = modes_run(s, "button 1509\n", nullptr, set, "button 2\n");
    const size_t at = log.find("<< button 1509");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string after = log.substr(at, log.find("<< button 2", at) - at);
    EXPECT_EQ(after.find("1028 cell 10 1 = ") != std::string::npos, c.refined) << after;
    EXPECT_NE(after.find("1028 cell 10 2 = "), std::string::npos) << after;  // Mn2 is isotropic
  }
}

// The labels of the atoms and of the mode vectors are texts of at most 6
// characters.
TEST(QuillboxSymmetryModeAtoms, LabelsTakeSixCharacters) {
  for (const char* cell : {"1028 1 1", "1065 2 1"}) {
    SCOPED_TRACE(cell);
    Editor_Scratch s;
    const std::string log = modes_run(s, "expect-refused\ncell " + std::string(cell) + " Lanthan\n", nullptr, {}, "button 2\n");
    const std::string grid = std::string(cell).substr(0, 4), col = std::string(cell).substr(5, 1);
    EXPECT_NE(log.find("cell " + col + ",1 of grid " + grid + " takes at most 6 characters"), std::string::npos) << log;
  }
}

// Typed cells hold their column's range: in a bond-valence phase a Species
// from 0 to 16, and an LVS output flag from 0 to 2; a value beyond is
// refused and leaves the cell, the ends are taken and stored at OK.  A flag
// of -2 that the job holds is shown and kept.
TEST(QuillboxSymmetryModeAtoms, RangedCellsTakeOnlyTheirColumnsValues) {
  Editor_Scratch s;
  const auto bond_valence = [] {
    refine::Refine_Phase_Type& ph = refine::Job.Phases(1);
    ph.Jdi = 3;
    ph.Bond_Valence_Calc = "BVS";
    ph.Modes.Mode_Selection = {-2, 0, 1};
  };
  const struct {
    const char* line;
    const char* refusal;  // nullptr: taken
  } typed[] = {
      {"cell 1028 14 1 17", "cell 14,1 of grid 1028 holds a whole number in 0..16"},
      {"cell 1028 14 2 16", nullptr},
      {"cell 1066 4 1 3", "cell 4,1 of grid 1066 holds a whole number in 0..2"},
      {"cell 1066 4 2 -1", "cell 4,2 of grid 1066 holds a whole number in 0..2"},
      {"cell 1066 4 3 2", nullptr},
  };
  std::string script;
  for (const auto& t : typed) script += std::string(t.refusal ? "expect-refused\n" : "") + t.line + "\n";
  refine::Job_Model_Type before;
  const std::string log = modes_run(s, script, &before, bond_valence);
  for (const auto& t : typed) {
    SCOPED_TRACE(t.line);
    const std::string seen = std::string("<< ") + t.line + (t.refusal ? std::string(" (refused: ") + t.refusal + ") expected" : "");
    EXPECT_NE(log.find(seen + "\n"), std::string::npos) << log;
  }
  EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  EXPECT_EQ(refine::Job.Atoms(1).Spc, before.Atoms(1).Spc);
  EXPECT_EQ(refine::Job.Atoms(2).Spc, 16);
  EXPECT_EQ(refine::Job.Phases(1).Modes.Mode_Selection, (std::vector<int>{-2, 0, 2}));
}

TEST(QuillboxSymmetryModeAtoms, ThermalKindsLayTheAnisotropicGridOut) {
  {  // Mn2 made anisotropic: B 0 and locked, a 14-column grid headed B11 ..
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = modes_run(s, "cell 1028 13 2 Anisotropic\nbutton 1509\nbutton 1\n", &before);
    for (const char* line : {"1064 column-title 1 \"B11\"", "1064 column-title 11 \"B23\"", "1064 column-title 13 \" \"",
                             "1064 column-title 14 \" \"",
                             "1064 column-state 13 2", "1064 column-state 15 3", "1028 cell-state 9 2 2",
                             "1028 cell-state 10 2 2",
                             "grid 1028 row 2 \"Atom #  2\" \"Mn2\" \"MN\" \"0.00000\" \"0\" \"0.00000\" \"0\" \"0.50000\" \"0\" "
                             "\"0.00000\" \"0\"",
                             "grid 1064 row 1 \"Atom #  2\" \"0.00000\""})
      EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(count_of(log, "grid 1064 row 2 "), 0);
    const refine::Refine_Atom_Type& mn = refine::Job.Atoms(2);
    EXPECT_EQ(mn.N_t, 2);
    EXPECT_EQ(mn.Values(4), 0.0f);
    EXPECT_EQ(mn.Codes(4), 0.0f);
    // Refine B_iso: the isotropic atoms only
    for (int i : {1, 3, 4}) EXPECT_NE(refine::Job.Atoms(i).Codes(4), 0.0f) << i;
  }
  {  // form-factor atoms only, at opening: "F1" .. "F6" and the definitions' "F7" .. "F14",
     // kept by a new count
    Editor_Scratch s;
    const std::string log = modes_run(s, "set 1356 5\nbutton 2\n", nullptr, [] {
      refine::Job.Atoms(1).N_t = 4;
      for (int k = 19; k <= 32; ++k) refine::Job.Atoms(1).Values(k) = 0.5f;
    });
    EXPECT_NE(log.find("columns \"F1\":real(f10.5) \"\":check \"F2\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"F6\":real(f10.5) \"\":check \"F7\":real(f10.5) \"\":check \"F8\""), std::string::npos) << log;
    EXPECT_EQ(log.find("\"F 1\""), std::string::npos) << log;
  }
  {  // a form-factor and an anisotropic atom at opening: 28 columns, the combined headings
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const auto set = [] {
      refine::Refine_Atom_Type &la = refine::Job.Atoms(1), &mn = refine::Job.Atoms(2);
      la.N_t = 4;
      for (int k = 19; k <= 32; ++k) la.Values(k) = 0.01f * static_cast<float>(k - 18);
      mn.N_t = 2;
      mn.Values(4) = 0.0f;
      mn.Codes(4) = 0.0f;
      mn.Values(13) = 0.0031234f;
    };
    std::string log = modes_run(s, "button 1\n", &before, set);
    EXPECT_TRUE(refine::Job == before);  // OK untouched: the betas exact, not as shown
    // the grid's headings as the dialog is shown: the definitions' own
    for (const char* line : {"\"B11/F1\":real(f10.5) \"\":check \"B22/F2\"", "\"B23/F6\":real(f10.5) \"\":check \"F7\":real"
                             "(f10.5) \"\":check \"F8\"",
                             "grid 1064 row 1 \"Atom #  1\" \"0.01000\"", "grid 1064 row 2 \"Atom #  2\" \"0.00312\""})
      EXPECT_NE(log.find(line), std::string::npos) << line;
    // the filling locks none of the anisotropic row's cells past its betas
    EXPECT_EQ(log.find("1064 cell-state 13 2 "), std::string::npos) << log;
    // Refine B_iso passes over both; Refine B_aniso refines their rows
    Editor_Scratch t;
    log = modes_run(t, "button 1509\nbutton 1510\nbutton 1\n", &before, set);
    const refine::Job_Model_Type& j = refine::Job;
    EXPECT_EQ(j.Atoms(1).Codes(4), before.Atoms(1).Codes(4));
    EXPECT_EQ(j.Atoms(2).Codes(4), 0.0f);
    EXPECT_NE(j.Atoms(3).Codes(4), 0.0f);
    for (int k = 19; k <= 32; ++k) EXPECT_NE(j.Atoms(1).Codes(k), 0.0f) << k;
    for (int k = 13; k <= 18; ++k) EXPECT_NE(j.Atoms(2).Codes(k), 0.0f) << k;
    EXPECT_EQ(j.Atoms(2).Codes(19), 0.0f);
  }
}

TEST(QuillboxSymmetryModeAtoms, MagneticAmplitudesMoveWithTheDisplaciveCount) {
  // phase 1 given a magnetic amplitude after its three displacive ones
  Editor_Scratch s;
  refine::Job_Model_Type before;
  const auto set = [] {
    refine::Refine_Phase_Type& ph = refine::Job.Phases(1);
    ph.Jbt = -6;
    ph.Modes.Magnetic_Modes.push_back(ph.Modes.Vector_Modes[0]);
    ph.Modes.N_magnetic_amplitudes = 1;
    ph.Furth = 4;
    ph.Pcr.Phase_Param_Count = amp + 4;
    ph.Extra_Par_Name(amp + 4) = korv::fixed_text("MA1_mGM4+", 14);
    refine::Job.Patterns(1).Phase(1).Params.Values(amp + 4) = 3.87f;
    refine::Job.Patterns(1).Phase(1).Params.Codes(amp + 4) = 501.0f;
  };
  modes_run(s, "set 1061 2\nbutton 1\n", &before, set);
  const refine::Refine_Phase_Type& ph = refine::Job.Phases(1);
  EXPECT_EQ(ph.Modes.N_amplitudes, 2);
  EXPECT_EQ(ph.Modes.N_magnetic_amplitudes, 1);
  EXPECT_EQ(ph.Furth, 3);
  EXPECT_EQ(ph.Pcr.Phase_Param_Count, amp + 3);
  EXPECT_EQ(amplitude(3), 3.87f);
  EXPECT_EQ(amplitude_code(3), 501.0f);
  EXPECT_EQ(korv::trimmed(ph.Extra_Par_Name(amp + 3)), "MA1_mGM4+");
  EXPECT_EQ(amplitude(4), 0.0f);
  EXPECT_EQ(amplitude_code(4), 0.0f);
  EXPECT_EQ(ph.Modes.Mode_Selection, (std::vector<int>{1, 0}));
  // the other phases keep their marks
  EXPECT_EQ(refine::Job.Phases(2).Pcr.Phase_Param_Count, before.Phases(2).Pcr.Phase_Param_Count);
}

TEST(QuillboxSymmetryModeAtoms, TheProgramSavesAnAmplitudeEditedInTheDialog) {
  // the built program on the recording backend: Refinement, Atoms, mode 2's
  // box set, mode 3's amplitude typed, OK, OK, Save, Exit
  Editor_Scratch s;
  s.write("lamno3_modes.pcr", test::file_text(fixture()));
  s.write("script.txt",
          "button 1030\nbutton 1034\ncellcheck 1066 3 2 1\ncell 1066 2 3 0.015\nbutton 1\nbutton 1\n"
          "menu 40008\nmenu 40012\n");
  const std::string line = korv::test::shell_quoted(QUILLBOX_EXE) + " --record script.txt log.txt lamno3_modes.pcr";
  ASSERT_EQ(std::system(line.c_str()), 0);
  const std::string log = s.read("log.txt");
  EXPECT_NE(log.find("dialog 3 id=115 caption=\"Atoms Information (Symmetry Modes): Phase    1\""), std::string::npos)
      << log;
  EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  // the phase pages' Atoms buttons all enabled (phase 1 has modes, phase 2 is magnetic)
  EXPECT_EQ(count_of(log, "button 1034 \"Atoms\" disabled"), 0) << log;
  const std::string saved = s.read("lamno3_modes.pcr");
  // the amplitude lines: label, value, code
  auto amplitude_line = [&saved](const std::string& label, float& value, float& code) {
    const size_t at = saved.find("      " + label + " ");
    if (at == std::string::npos) return false;
    std::istringstream in(saved.substr(at, saved.find('\n', at) - at));
    std::string word;
    return static_cast<bool>(in >> word >> value >> code);
  };
  float value = 0.0f, code = 0.0f;
  ASSERT_TRUE(amplitude_line("A2_GM1+", value, code)) << saved;
  EXPECT_EQ(value, -0.02f);
  EXPECT_EQ(code, 1.0f);  // set on a fixed amplitude: refined alone
  ASSERT_TRUE(amplitude_line("A3_GM1+", value, code)) << saved;
  EXPECT_EQ(value, 0.015f);
  EXPECT_NE(code, 0.0f);
  EXPECT_NE(saved.find("   3  O3      GM1+            0.174426  0.000000  0.000000    1.000000\n"), std::string::npos);
  // opened again, OK untouched, saved: the same amplitudes, the refined one
  // given its parameter number by the writer; saved once more: that file
  s.write("script.txt", "button 1030\nbutton 1034\nbutton 1\nbutton 1\nmenu 40008\nmenu 40012\n");
  ASSERT_EQ(std::system(line.c_str()), 0);
  const std::string again = s.read("lamno3_modes.pcr");
  {
    std::istringstream in(again.substr(again.find("      A2_GM1+ ")));
    std::string word;
    ASSERT_TRUE(static_cast<bool>(in >> word >> value >> code)) << again;
    EXPECT_EQ(value, -0.02f);
    EXPECT_GT(code, 10.0f);
    EXPECT_FLOAT_EQ(std::fmod(code, 10.0f), 1.0f);  // refined with a multiplier of 1
  }
  EXPECT_EQ(count_of(again, "      A3_GM1+             0.015000"), 1) << again;
  ASSERT_EQ(std::system(line.c_str()), 0);
  EXPECT_EQ(s.read("lamno3_modes.pcr"), again);
}

}  // namespace quillbox_symmetry_mode_atoms_test
}  // namespace quillbox
