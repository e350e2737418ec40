// The atom dialogs on the bundled LaMnO3 job (phase 1 crystal, phase 2
// magnetic) through the program on the recording backend: OK untouched and
// Cancel keep the model, a code toggled and saved reads back, phase 1
// grows and shrinks with phase 2's atoms intact, undefined cells refuse OK.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "korv_text.h"
#include "quillbox_atom_block.h"
#include "quillbox_atom_dialogs.h"
#include "quillbox_codes.h"
#include "quillbox_refinement_dialog.h"
#include "quillbox_test_session.h"

namespace quillbox {
namespace quillbox_atom_dialogs_test {

using test::count_of;
using test::Editor_Scratch;

// Runs the script on lamno3.pcr with the refinement dialogs installed; the
// model as loaded is kept in *before.
std::string atoms_run(Editor_Scratch& s, const std::string& script, refine::Job_Model_Type* before = nullptr) {
  s.copy("lamno3.pcr");
  Install_Refinement_Dialogs();
  Job_Dialogs.Output = [before] {
    if (before) *before = refine::Job;
  };
  return s.run("button 1008\n" + script + "close\n", {"lamno3"});
}

std::vector<refine::Refine_Atom_Type> phase_atoms(int phase) {
  std::vector<refine::Refine_Atom_Type> v;
  const int off = Phase_Atom_Offset(phase);
  for (int i = 1; i <= refine::Job.Phases(phase).Nat; ++i) v.push_back(refine::Job.Atoms(off + i));
  return v;
}

TEST(QuillboxAtomDialogs, OkUntouchedAndCancelKeepTheModel) {
  const char* scripts[] = {
      "button 1030\nbutton 1034\nbutton 1\nbutton 1\n",              // crystal atoms, OK, OK
      "button 1030\ntab 1093 2\nbutton 1034\nbutton 1\nbutton 1\n",  // magnetic atoms
      "button 1030\nbutton 1034\ncell 1353 3 1 0.5\ncellcheck 1353 4 2 1\nbutton 2\nbutton 2\n",
      "button 1030\ntab 1093 2\nbutton 1034\ncellcheck 1358 2 1 0\nbutton 2\nbutton 1\n",
      "button 1030\nset 1045 7\nbutton 2\n",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = atoms_run(s, script, &before);
    EXPECT_TRUE(refine::Job == before) << log;
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  }
}

// The count of atoms: label 1007 "Number of Atoms:" beside spinner 1356,
// which has no text of its own, in the crystal (4 atoms: La1, Mn, O1, O2)
// and the magnetic (1 atom: Mn) dialog, its range 0 to 500 and yellow.
TEST(QuillboxAtomDialogs, TheCountOfAtomsHasItsLabelBesideTheSpinner) {
  struct Case {
    const char* open;
    int dialog;
    const char* count;
  };
  const Case cases[] = {{"button 1030\nbutton 1034\n", 174, "4"}, {"button 1030\ntab 1093 2\nbutton 1034\n", 178, "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    Editor_Scratch s;
    const std::string log = atoms_run(s, std::string(c.open) + "button 2\nbutton 2\n");
    const size_t at = log.find("id=" + std::to_string(c.dialog) + " caption=");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find(std::string("  label 1007 in 1015 \"Number of Atoms:\"\n  integer 1356 in 1015 \"\" = \"") +
                           c.count + "\" range 0..500 colours=-1,65535\n",
                       at),
              std::string::npos)
        << log.substr(at, 1500);
  }
}

TEST(QuillboxAtomDialogs, CodesShowTheirColoursAndAToggledCodeIsSaved) {
  Editor_Scratch s;
  refine::Job_Model_Type before;
  const std::string log = atoms_run(
      s, "button 1030\ntab 1093 2\nbutton 1034\ncellcheck 1358 2 1 0\nbutton 1\nbutton 1\nmenu 40008\n", &before);
  // the click on the moment's box: its value black, the box cleared
  EXPECT_NE(log.find("grid 3 1358 cell-colours 1 1 text=0"), std::string::npos) << log;
  const int mn = Phase_Atom_Offset(2) + 1;
  EXPECT_EQ(before.Atoms(mn).Codes(6), 271.0f);
  EXPECT_EQ(refine::Job.Atoms(mn).Codes(6), 0.0f);
  // the saved file read again by the program: the moment fixed, all else kept
  refine::Job_Model_Type reread;
  Job_Dialogs.Output = [&reread] { reread = refine::Job; };
  s.run("button 1008\nclose\n", {"lamno3"});
  EXPECT_EQ(reread.Atoms(mn).Codes(6), 0.0f);
  reread.Atoms(mn).Codes(6) = 271.0f;
  // values, codewords and labels read back as they were (the parameter
  // numbers the reader gives follow the codes, so they are not compared)
  ASSERT_EQ(reread.Atoms.size(), before.Atoms.size());
  int differing = 0;
  for (int i = 1; i <= reread.Atoms.size(); ++i) {
    const refine::Refine_Atom_Type &x = reread.Atoms(i), &y = before.Atoms(i);
    differing += x.Label != y.Label || x.Typ != y.Typ || x.N_t != y.N_t || x.Mag != y.Mag || x.Vek != y.Vek;
    for (int k = 1; k <= refine::N_Atom_Params; ++k) differing += x.Values(k) != y.Values(k) || x.Codes(k) != y.Codes(k);
  }
  EXPECT_EQ(differing, 0);
}

TEST(QuillboxAtomDialogs, PhaseOneGrowsByTwoAndShrinksByThreeWithPhaseTwoIntact) {
  std::string grow = "button 1030\nbutton 1034\nset 1356 6\n";
  for (int r : {5, 6}) {
    grow += "cell 1353 1 " + std::to_string(r) + " N" + std::to_string(r) + "\ncell 1353 2 " + std::to_string(r) + " N\n";
    for (int c : {3, 5, 7, 9, 11}) grow += "cell 1353 " + std::to_string(c) + " " + std::to_string(r) + " 0.25\n";
  }
  grow += "cellcheck 1353 4 5 1\nbutton 1\nbutton 1\n";
  Editor_Scratch s;
  refine::Job_Model_Type before;
  const std::string log = atoms_run(s, grow + "button 1030\nbutton 1034\nset 1356 3\nbutton 1\nbutton 1\n", &before);
  EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  // after growing: 6 atoms, then 3: La1 Mn2 O3; the magnetic Mn after them
  EXPECT_EQ(refine::Job.Phases(1).Nat, 3);
  EXPECT_EQ(std::string(korv::trimmed(refine::Job.Atoms(3).Label)), "O3");
  EXPECT_EQ(Phase_Atom_Offset(2), 3);
  EXPECT_TRUE(refine::Job.Atoms(4) == before.Atoms(5));
  EXPECT_NE(log.find("rows 6"), std::string::npos) << log;
}

// A lower count deletes the one row after it (row n + 1) only; "Refine B_iso"
// turns the B code to refined only on rows whose menu reads "Isotropic" or
// "BIso -> BAniso", not on a new row whose menu is still blank.
TEST(QuillboxAtomDialogs, ALowerCountDeletesOneRowAndRefineBisoFollowsTheMenu) {
  Editor_Scratch s;
  const std::string log = atoms_run(s, "button 1030\nbutton 1034\nset 1356 2\nset 1356 5\nbutton 1509\nbutton 2\nbutton 2\n");
  const size_t lowered = log.find("<< set 1356 2");
  ASSERT_NE(lowered, std::string::npos) << log;
  const std::string after = log.substr(lowered, log.find("<< set 1356 5", lowered) - lowered);
  EXPECT_NE(after.find("delete-rows 3 1"), std::string::npos) << after;
  EXPECT_EQ(after.find("rows 2"), std::string::npos) << after;
  const size_t pressed = log.find("<< button 1509");
  ASSERT_NE(pressed, std::string::npos) << log;
  const std::string refined = log.substr(pressed, log.find("<< button 2", pressed) - pressed);
  EXPECT_NE(refined.find("1353 cell 10 1 = "), std::string::npos) << refined;
  EXPECT_EQ(refined.find("1353 cell 10 5 = "), std::string::npos) << refined;
}

// A count raised by several at once: the last new row alone is headed and
// cleared; the rows between, and the kind cells of the new rows, stay as the
// grid makes them (blank).  Raised by one, that row is the one headed.
TEST(QuillboxAtomDialogs, ARaisedCountHeadsTheLastNewRowOnly) {
  struct Case {
    int count;
    std::vector<int> headed, blank;
  };
  const Case cases[] = {{7, {7}, {5, 6}}, {5, {5}, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Editor_Scratch s;
    const std::string log =
        atoms_run(s, "button 1030\nbutton 1034\nset 1356 " + std::to_string(c.count) + "\nbutton 2\nbutton 2\n");
    const size_t raised = log.find("<< set 1356");
    ASSERT_NE(raised, std::string::npos) << log;
    const std::string after = log.substr(raised, log.find("<< button 2", raised) - raised);
    for (int r : c.headed) {
      char want[64];
      std::snprintf(want, sizeof want, "grid 3 1353 row-label %d \"Atom #%3d\"", r, r);
      EXPECT_NE(after.find(want), std::string::npos) << after;
    }
    for (int r : c.blank) EXPECT_EQ(after.find("grid 3 1353 row-label " + std::to_string(r) + " "), std::string::npos) << after;
    EXPECT_EQ(after.find("Isotropic"), std::string::npos) << after;
  }
}

// A new count resizes the anisotropic grid only: what was typed there for
// an atom that stays is stored at OK, the count lowered or raised.  Another
// row's kind changed between "Isotropic" and "BIso -> BAniso" leaves the
// number of anisotropic rows as it was: the grid keeps what it shows.
TEST(QuillboxAtomDialogs, ANewCountKeepsTheTypedAnisotropicCells) {
  std::string row5 = "cell 1353 1 5 N5\ncell 1353 2 5 N\n";
  for (int c : {3, 5, 7, 9, 11}) row5 += "cell 1353 " + std::to_string(c) + " 5 0.5\n";
  const struct {
    const char* count;
    std::string after;
    int nat;
  } cases[] = {{"set 1356 3\n", "", 3}, {"set 1356 5\n", row5, 5}, {"cell 1353 13 2 BIso -> BAniso\n", "", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    Editor_Scratch s;
    const std::string log = atoms_run(s, "button 1030\nbutton 1034\ncell 1353 13 1 Anisotropic\ncell 1354 1 1 0.0123\n"
                                         "cell 1354 11 1 -0.0045\ncellcheck 1354 12 1 1\n" + std::string(c.count) + c.after +
                                         "button 1\nbutton 1\n");
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    ASSERT_EQ(refine::Job.Phases(1).Nat, c.nat);
    const refine::Refine_Atom_Type& a = refine::Job.Atoms(1);
    EXPECT_EQ(a.N_t, 2);
    EXPECT_EQ(a.Values(13), 0.0123f);
    EXPECT_EQ(a.Values(18), -0.0045f);
    EXPECT_NE(a.Codes(18), 0.0f);
  }
}

// A count lowered to 1 deletes row 2 only; raised again to 2, the row that
// moved up (O3) is cleared: OK then finds it undefined and stores nothing.
TEST(QuillboxAtomDialogs, ARaisedCountClearsTheNewRow) {
  Editor_Scratch s;
  refine::Job_Model_Type before;
  const std::string log =
      atoms_run(s, "button 1030\nbutton 1034\nset 1356 1\nset 1356 2\nbutton 1\nanswer ok\nbutton 2\nbutton 2\n", &before);
  const size_t raised = log.find("<< set 1356 2");
  ASSERT_NE(raised, std::string::npos) << log;
  const std::string after = log.substr(raised, log.find("<< button 1", raised) - raised);
  for (int c = 1; c <= 11; c += 2) EXPECT_NE(after.find("1353 cell " + std::to_string(c) + " 2 = \"\""), std::string::npos) << c << after;
  EXPECT_NE(log.find("Some cells are undefined (II)"), std::string::npos) << log;
  EXPECT_TRUE(refine::Job == before);
}

// A count of 0 disables the three grids and keeps their rows; raised again
// to n, only row n is cleared and headed, rows 1 to n - 1 keep their atoms
// and OK stores them with the atom typed into row n.
TEST(QuillboxAtomDialogs, ACountOfZeroKeepsTheRows) {
  for (int n : {4, 2}) {
    SCOPED_TRACE(n);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string row = std::to_string(n);
    std::string typed;
    const std::pair<int, const char*> cells[] = {{1, "O9"}, {2, "O"}, {3, "0.1"}, {5, "0.2"}, {7, "0.3"}, {9, "0.4"}, {11, "1"}};
    for (const auto& [c, v] : cells) typed += "cell 1353 " + std::to_string(c) + " " + row + " " + v + "\n";
    const std::string log = atoms_run(s, "button 1030\nbutton 1034\nset 1356 0\nset 1356 " + row + "\n" + typed +
                                             "button 1\nbutton 1\n", &before);
    const size_t zero = log.find("<< set 1356 0");
    const size_t raised = log.find("<< set 1356 " + row, zero + 1);
    ASSERT_NE(raised, std::string::npos) << log;
    const std::string at_zero = log.substr(zero, raised - zero);
    EXPECT_EQ(at_zero.find("1353 rows"), std::string::npos) << at_zero;
    EXPECT_NE(at_zero.find("dialog-state 3 1353 disabled"), std::string::npos) << at_zero;
    const std::string after = log.substr(raised, log.find("<< cell", raised) - raised);
    char label[64];
    std::snprintf(label, sizeof label, "grid 3 1353 row-label %d \"Atom #%3d\"", n, n);
    EXPECT_NE(after.find(label), std::string::npos) << after;
    for (int r = 1; r < n; ++r) {
      EXPECT_EQ(after.find("grid 3 1353 row-label " + std::to_string(r) + " "), std::string::npos) << after;
      EXPECT_EQ(after.find("1353 cell 1 " + std::to_string(r) + " = "), std::string::npos) << after;
    }
    EXPECT_NE(after.find("1353 cell 1 " + row + " = \"\""), std::string::npos) << after;
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    ASSERT_EQ(refine::Job.Phases(1).Nat, n);
    for (int i = 1; i < n; ++i) EXPECT_TRUE(refine::Job.Atoms(i) == before.Atoms(i)) << i;
    EXPECT_EQ(std::string(korv::trimmed(refine::Job.Atoms(n).Label)), "O9");
    EXPECT_EQ(refine::Job.Atoms(n).Values(4), 0.4f);
  }
}

// A row deleted by a lower count takes its atom with it: 4 -> 2 -> 4 shows
// the former row 4 (O4) as row 3, and OK stores it whole there.
TEST(QuillboxAtomDialogs, ARowThatMovesUpKeepsItsAtom) {
  Editor_Scratch s;
  refine::Job_Model_Type before;
  std::string row4;
  for (const char* c : {"1 4 O9\n", "2 4 O\n", "3 4 0.1\n", "5 4 0.2\n", "7 4 0.3\n", "9 4 0.4\n", "11 4 1\n"})
    row4 += std::string("cell 1353 ") + c;
  const std::string log =
      atoms_run(s, "button 1030\nbutton 1034\nset 1356 2\nset 1356 4\n" + row4 + "button 1\nbutton 1\n", &before);
  EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  ASSERT_EQ(refine::Job.Phases(1).Nat, 4);
  EXPECT_TRUE(refine::Job.Atoms(3) == before.Atoms(4));
  EXPECT_EQ(std::string(korv::trimmed(refine::Job.Atoms(4).Label)), "O9");
}

// The captions of the magnetic and the rigid-body atoms dialogs write the
// phase number in one character: "*" from phase 10 on (a Fortran I1 field
// too narrow for the number).
TEST(QuillboxAtomDialogs, TheCaptionGivesThePhaseInOneCharacter) {
  struct Case {
    const char* job;  // its phase `model` repeated, without atoms, up to `phase`
    int model, dialog, phase;
    const char* caption;
  };
  const Case cases[] = {{"lamno3", 2, 178, 2, "Atoms Information: Phase 2"},
                        {"lamno3", 2, 178, 9, "Atoms Information: Phase 9"},
                        {"lamno3", 2, 178, 10, "Atoms Information: Phase *"},
                        {"rigid_po4", 1, 167, 1, "Atoms Information: Phase 1"},
                        {"rigid_po4", 1, 167, 10, "Atoms Information: Phase *"},
                        {"rigid_po4", 1, 167, 12, "Atoms Information: Phase *"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.job) + " " + std::to_string(c.phase));
    Editor_Scratch s;
    if (c.dialog == 178)
      s.copy("lamno3.pcr");
    else
      s.write("rigid_po4.pcr", test::file_text(std::string(QUILLBOX_REFINEMENT_TESTDATA) + "/rigid_po4.pcr"));
    // the job as it was again after the dialog's Cancel
    Job_Dialogs.Output = [&c] {
      refine::Job_Model_Type& j = refine::Job;
      const refine::Job_Model_Type kept = j;
      refine::Refine_Phase_Type empty = j.Phases(c.model);
      empty.Nat = 0;
      if (j.Phases.size() < c.phase) j.Phases.resize_kept(c.phase, empty);
      j.Options.Nph = std::max(j.Options.Nph, c.phase);
      if (c.dialog == 178)
        Magnetic_Atoms_Dialog(c.phase);
      else
        Rigid_Body_Atoms_Dialog(c.phase);
      j = kept;
    };
    const std::string log = s.run("button 1008\nbutton 2\nclose\n", {c.job});
    EXPECT_NE(log.find("id=" + std::to_string(c.dialog) + " caption=\"" + c.caption + "\""), std::string::npos)
        << log;
  }
}

TEST(QuillboxAtomDialogs, GrownRowsAreStoredAndAnEmptyCellRefusesTheOk) {
  Editor_Scratch s;
  refine::Job_Model_Type before;
  std::string script = "button 1030\nbutton 1034\nset 1356 5\ncell 1353 1 5 N5\ncell 1353 2 5 N\n";
  for (int c : {3, 5, 7, 9}) script += "cell 1353 " + std::to_string(c) + " 5 0.125\n";
  // Occ left empty: refused, the model unchanged; then filled and stored
  script += "button 1\nanswer ok\ncell 1353 11 5 0.5\ncellcheck 1353 4 5 1\nbutton 1\nbutton 1\n";
  const std::string log = atoms_run(s, script, &before);
  EXPECT_EQ(count_of(log, "Some cells are undefined (II)"), 1) << log;
  ASSERT_EQ(refine::Job.Phases(1).Nat, 5);
  const refine::Refine_Atom_Type& a = refine::Job.Atoms(5);
  EXPECT_EQ(std::string(korv::trimmed(a.Label)), "N5");
  EXPECT_EQ(a.Values(1), 0.125f);
  EXPECT_EQ(a.Codes(1), 1.0f);
  EXPECT_EQ(a.Values(5), 0.5f);
  EXPECT_TRUE(refine::Job.Atoms(6) == before.Atoms(5));  // the magnetic Mn moved by one
}

TEST(QuillboxAtomDialogs, ACellWithoutAFiniteNumberIsNamed) {
  // each refused with the cell named; Cancel, then Save: the file as it was
  struct Case {
    const char *cell, *named;
  };
  const Case cases[] = {
      {"3 2 nan", "X of atom 2 is not a number."},
      {"7 2 -1e39", "Z of atom 2 is not a number."},  // beyond what a single-precision value holds
      {"9 1 inf", "Biso of atom 1 is not a number."},
      {"11 2 -1e39", "Occ of atom 2 is not a number."},
  };
  const std::string file = test::Saved_Unedited("lamno3.pcr");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = atoms_run(
        s, "button 1030\nbutton 1034\ncell 1353 " + std::string(c.cell) + "\nbutton 1\nanswer ok\nbutton 2\nbutton 1\nmenu 40008\n",
        &before);
    EXPECT_EQ(count_of(log, "text=\"Some cells are undefined (II)\\n" + std::string(c.named) + "\""), 1) << log;
    EXPECT_TRUE(refine::Job == before);
    EXPECT_EQ(s.read("lamno3.pcr"), file);
  }
}

// A coordinate far outside the cell, a Biso or an occupancy too wide for
// its field is taken as typed, and the saved atom line holds it whole (no
// stars), so the file reads back with it.
TEST(QuillboxAtomDialogs, AValueTooWideForItsFieldIsStoredAndSavedWhole) {
  struct Case {
    const char* cell;
    int item, atom;
    float value;
    const char* written;
  };
  const Case cases[] = {
      {"3 1 1500.25", 1, 1, 1500.25f, "1500.25000"},
      {"5 3 123456.5", 2, 3, 123456.5f, "123456.50000"},
      {"7 2 -2500.5", 3, 2, -2500.5f, "-2500.50000"},
      {"9 1 1000", 4, 1, 1000.0f, "1000.00000"},
      {"9 2 -100", 4, 2, -100.0f, "-100.00000"},
      {"9 3 25000.5", 4, 3, 25000.5f, "25000.50000"},
      {"11 1 10000", 5, 1, 10000.0f, "10000.00000"},
      {"11 2 -1000", 5, 2, -1000.0f, "-1000.00000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    Editor_Scratch s;
    const std::string log =
        atoms_run(s, "button 1030\nbutton 1034\ncell 1353 " + std::string(c.cell) + "\nbutton 1\nbutton 1\nmenu 40008\n");
    EXPECT_EQ(count_of(log, "Some cells are undefined (II)"), 0) << log;
    EXPECT_EQ(refine::Job.Atoms(c.atom).Values(c.item), c.value) << log;
    const std::string file = s.read("lamno3.pcr");
    EXPECT_NE(file.find(c.written), std::string::npos) << file;
    EXPECT_EQ(file.find("*****"), std::string::npos) << file;
    Editor_Scratch back;
    back.write("lamno3.pcr", file);
    const std::string again = back.run("close\n", {"lamno3"});
    EXPECT_EQ(refine::Job.Atoms(c.atom).Values(c.item), c.value) << again;
  }
}

// An atom loaded as anisotropic shows B 0.0 with its box cleared and locked;
// OK takes what the row shows, so its Biso and code become 0 in the job and
// in the saved atom line.  Both kinds of OK: untouched, and after a change.
TEST(QuillboxAtomDialogs, TheBOfAnAnisotropicAtomIsStoredAsShown) {
  const char* scripts[] = {"button 1\n", "cell 1353 3 1 0.05\nbutton 1\n"};
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    Editor_Scratch s;
    s.copy("lamno3.pcr");
    Install_Refinement_Dialogs();
    Job_Dialogs.Output = [] {
      refine::Refine_Atom_Type& la = refine::Job.Atoms(1);
      if (la.N_t == 2) return;
      la.N_t = 2;  // B 0.3 with code 101 stays in the loaded job
      for (int k = 13; k <= 18; ++k) la.Values(k) = 0.001f * static_cast<float>(k - 12);
    };
    const std::string log =
        s.run("button 1008\nbutton 1030\nbutton 1034\n" + std::string(script) + "button 1\nmenu 40008\nclose\n", {"lamno3"});
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    const refine::Refine_Atom_Type& la = refine::Job.Atoms(1);
    EXPECT_EQ(la.N_t, 2);
    EXPECT_EQ(la.Values(4), 0.0f);
    EXPECT_EQ(la.Codes(4), 0.0f);
    EXPECT_FLOAT_EQ(la.Values(13), 0.001f);
    const std::string file = s.read("lamno3.pcr");
    const size_t at = file.find("\nLa1 ");
    ASSERT_NE(at, std::string::npos) << file;
    const std::string atom = file.substr(at + 1, file.find('\n', at + 1) - at - 1);
    const size_t codes_at = file.find('\n', at + 1) + 1;
    const std::string codes = file.substr(codes_at, file.find('\n', codes_at) - codes_at);
    EXPECT_EQ(atom.substr(41, 8), " 0.00000") << atom;     // Biso
    EXPECT_EQ(codes.substr(40, 9), "     0.00") << codes;  // its code
    EXPECT_NE(atom.find("   0   0   2    0"), std::string::npos) << atom;  // In Fin N_t Spc
  }
}

// A label is a text of at most 6 characters: a longer one is not taken.
TEST(QuillboxAtomDialogs, ALabelTakesSixCharacters) {
  Editor_Scratch s;
  const std::string log =
      atoms_run(s, "button 1030\nbutton 1034\nexpect-refused\ncell 1353 1 1 Lanthan\ncell 1353 1 1 La1new\nbutton 1\nbutton 1\n");
  EXPECT_NE(log.find("cell 1,1 of grid 1353 takes at most 6 characters"), std::string::npos) << log;
  EXPECT_EQ(std::string(korv::trimmed(refine::Job.Atoms(1).Label)), "La1new");
}

// The type takes four typed characters in the crystal atoms dialog; the
// magnetic atoms dialog's label six and its type four.
TEST(QuillboxAtomDialogs, TypesTakeFourCharacters) {
  struct Case {
    const char* script;
    const char* refused;
  } cases[] = {{"button 1030\nbutton 1034\nexpect-refused\ncell 1353 2 1 LAxyz\n", "cell 2,1 of grid 1353 takes at most 4 characters"},
               {"button 1030\ntab 1093 2\nbutton 1034\nexpect-refused\ncell 1357 1 1 Manganx\n",
                "cell 1,1 of grid 1357 takes at most 6 characters"},
               {"button 1030\ntab 1093 2\nbutton 1034\nexpect-refused\ncell 1357 2 1 MMN3x\n",
                "cell 2,1 of grid 1357 takes at most 4 characters"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Editor_Scratch s;
    const std::string log = atoms_run(s, std::string(c.script) + "button 2\nbutton 2\n");
    EXPECT_NE(log.find(c.refused), std::string::npos) << log;
  }
}

// The magnetic atoms dialog takes a rotation-matrix number up to 99, which
// its three places after the type hold (100 would run into a type of four
// letters and the line would not read back), and below 0; the
// propagation-vector number takes any integer.
TEST(QuillboxAtomDialogs, MagneticNumbersTakeWhatTheAtomLineReadsBack) {
  struct Case {
    const char* cell;
    const char* refused;  // nullptr: stored
    int mag, vek;
  };
  const Case cases[] = {
      {"3 1 -5", nullptr, -5, -1},   {"3 1 -250", nullptr, -250, -1}, {"3 1 99", nullptr, 99, -1},
      {"3 1 1000", "cell 3,1 of grid 1357 holds a whole number in -2147483647..99", -1, -1},
      {"4 1 150", nullptr, -1, 150},   {"4 1 -120", nullptr, -1, -120},
      {"3 1 100", "cell 3,1 of grid 1357 holds a whole number in -2147483647..99", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = atoms_run(s,
                                      std::string("button 1030\ntab 1093 2\nbutton 1034\ncell 1357 2 1 MMN3\n") +
                                          (c.refused ? "expect-refused\n" : "") + "cell 1357 " + c.cell +
                                          "\nbutton 1\nbutton 1\nmenu 40008\n",
                                      &before);
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    const int atom = Phase_Atom_Offset(2) + 1;
    const refine::Refine_Atom_Type& a = refine::Job.Atoms(atom);
    if (c.refused) {
      EXPECT_NE(log.find(c.refused), std::string::npos) << log;
    }
    EXPECT_EQ(a.Mag, c.mag != -1 ? c.mag : before.Atoms(atom).Mag);
    EXPECT_EQ(a.Vek, c.vek != -1 ? c.vek : before.Atoms(atom).Vek);
    if (c.mag == -1) continue;
    // the saved file reads back with the number
    Editor_Scratch back;
    back.write("lamno3.pcr", s.read("lamno3.pcr"));
    const std::string again = back.run("close\n", {"lamno3"});
    EXPECT_EQ(count_of(again, "title=\"Error Message\""), 0) << again;
    EXPECT_EQ(refine::Job.Atoms(atom).Mag, c.mag) << again;
  }
}

// A negative occupancy is a value the atom line holds: stored.
TEST(QuillboxAtomDialogs, ANegativeOccupancyIsStored) {
  Editor_Scratch s;
  const std::string log = atoms_run(s, "button 1030\nbutton 1034\ncell 1353 11 2 -0.5\nbutton 1\nbutton 1\n");
  EXPECT_EQ(count_of(log, "Some cells are undefined"), 0) << log;
  EXPECT_FLOAT_EQ(refine::Job.Atoms(2).Values(5), -0.5f);
}

// The magnetic atoms dialog of a phase without atoms keeps the resource's
// headings ("C1" .. of grid 1272), also after the count is raised.
TEST(QuillboxAtomDialogs, AMagneticPhaseWithoutAtomsKeepsTheResourceHeadings) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  Install_Refinement_Dialogs();
  Job_Dialogs.Output = [] { refine::Job.Phases(2).Nat = 0; };
  const std::string log =
      s.run("button 1008\nbutton 1030\ntab 1093 2\nbutton 1034\nset 1356 1\nbutton 2\nbutton 2\nclose\n", {"lamno3"});
  const size_t at = log.find("grid 1272 ");
  ASSERT_NE(at, std::string::npos) << log;
  const std::string line = log.substr(at, log.find('\n', at) - at);
  EXPECT_NE(line.find("columns \"C1\":real(f10.5)"), std::string::npos) << line;
  EXPECT_EQ(log.find("1272 column-title 1 \"B11\""), std::string::npos) << log;
}

// The magnetic atoms dialog opens with its three grids of as many rows as
// atoms, the disabled moment grid of basis-function mode too; it heads the
// rows of the positions and of the grid it fills the moments into (the
// moment grid, or grid 1272 of the coefficients), not grid 1272's rows of
// the betas.
TEST(QuillboxAtomDialogs, TheMagneticAtomsDialogHeadsTheRowsOfTheMoments) {
  const struct {
    int isy;
    bool moments_headed, others_headed;
  } cases[] = {{0, true, false}, {-2, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.isy);
    Editor_Scratch s;
    s.copy("lamno3.pcr");
    Install_Refinement_Dialogs();
    int nat = 0;
    Job_Dialogs.Output = [&] {
      refine::Job.Phases(2).Isy = c.isy;
      nat = refine::Job.Phases(2).Nat;
    };
    const std::string log = s.run("button 1008\nbutton 1030\ntab 1093 2\nbutton 1034\nbutton 2\nbutton 2\nclose\n", {"lamno3"});
    const size_t at = log.find("<< button 1034");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string opening = log.substr(at, log.find("<< button 2", at) - at);
    ASSERT_GT(nat, 0);
    // the grid as shown: its line, with its number of rows, and the heading
    // of its first row
    const auto shown = [&](int g, const std::string& rows_heading) {
      const size_t line = opening.find("  grid " + std::to_string(g) + " ");
      if (line == std::string::npos) return false;
      const size_t end = opening.find('\n', line);
      const std::string head = opening.substr(line, end - line);
      const std::string rows = " rows " + std::to_string(nat);
      return (head + " ").find(rows + " ") != std::string::npos &&
             opening.compare(end + 1, rows_heading.size(), rows_heading) == 0;
    };
    const std::string headed = "    row 1 \"Atom #  1\"", blank = "    row 1 \"\"";
    EXPECT_TRUE(shown(1357, headed)) << opening;
    EXPECT_TRUE(shown(1358, c.moments_headed ? headed : blank)) << opening;
    EXPECT_TRUE(shown(1272, c.others_headed ? headed : blank)) << opening;
  }
}

TEST(QuillboxAtomDialogs, TheGridsShowEachCodeInItsColour) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  std::vector<int> colours, boxes;
  Job_Dialogs.Output = [&] {
    Count_Job_Codes();
    ASSERT_TRUE(korv::gui::dialog_load(174));
    int a = -1, f = -1, sash = -1;
    Fill_Atom_Grids(1, 0, a, f, sash);
    EXPECT_EQ(a + f + sash, 0);
    for (const auto& c : korv::gui::find_dialog(174)->controls)
      if (c.id == 1353) {
        EXPECT_EQ(c.grid.rows, 4);
        // La1: x 81 alone, y fixed, z 91 alone, B 101 alone; Mn2 B 111 shared
        // with the magnetic Mn; O4 Occ fixed
        for (auto [col, row] : {std::pair{3, 1}, {5, 1}, {7, 1}, {9, 1}, {9, 2}, {11, 4}}) {
          colours.push_back(c.grid.cell(col, row)->text_colour);
          boxes.push_back(c.grid.cell(col + 1, row)->text == "1");
        }
      }
    korv::gui::dialog_unload(174);
  };
  s.run("button 1008\nclose\n", {"lamno3"});
  EXPECT_EQ(colours, (std::vector<int>{16711680, 0, 16711680, 16711680, 255, 0}));
  EXPECT_EQ(boxes, (std::vector<int>{1, 0, 1, 1, 1, 0}));
}

}  // namespace quillbox_atom_dialogs_test
}  // namespace quillbox
