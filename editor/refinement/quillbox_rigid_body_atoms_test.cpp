// The rigid-body atoms dialog on a job of two phases (rigid_po4.pcr): a
// lead apatite whose PO4 is a Z-matrix block P (P1 and the oxygens P2-P4),
// beside a block Pb of two lead atoms and a free Cl standing between P2 and
// P3, and halite behind it.  Reached by the refinement dialog's Atoms
// button; the numbers checked are those of the fixture's lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "korv_text.h"
#include "quillbox_atom_block.h"
#include "quillbox_atom_dialogs.h"
#include "quillbox_refinement_dialog.h"
#include "korv_test_shell.h"
#include "quillbox_test_session.h"

namespace quillbox {
namespace quillbox_rigid_body_atoms_test {

using test::count_of;
using test::Editor_Scratch;

std::string fixture() { return std::string(QUILLBOX_REFINEMENT_TESTDATA) + "/rigid_po4.pcr"; }

// Opens the fixture, the refinement dialog and the atoms of phase 1, runs
// the script there; the model as loaded in *before (after set).
std::string rigid_run(Editor_Scratch& s, const std::string& script, refine::Job_Model_Type* before = nullptr,
                      const std::function<void()>& set = {}) {
  s.write("rigid_po4.pcr", test::file_text(fixture()));
  Install_Refinement_Dialogs();
  Job_Dialogs.Output = [before, set] {
    if (set) set();
    if (before) *before = refine::Job;
  };
  return s.run("button 1008\nbutton 1030\nbutton 1034\n" + script + "button 1\nclose\n", {"rigid_po4"});
}

std::string label(const refine::Refine_Atom_Type& a) { return std::string(korv::trimmed(a.Label)); }

// The atom of the job labelled l among atoms first .. last.
const refine::Refine_Atom_Type* find(const refine::Job_Model_Type& j, const std::string& l, int first = 1, int last = 7) {
  for (int i = first; i <= last; ++i)
    if (label(j.Atoms(i)) == l) return &j.Atoms(i);
  return nullptr;
}

std::vector<std::string> labels(const refine::Job_Model_Type& j, int first, int last) {
  std::vector<std::string> v;
  for (int i = first; i <= last; ++i) v.push_back(label(j.Atoms(i)));
  return v;
}

TEST(QuillboxRigidBodyAtoms, LabelsDivideAsTheReaderDoes) {
  struct Case {
    std::vector<std::string> labels;
    std::vector<int> free;
    std::vector<std::pair<std::string, std::vector<int>>> blocks;
  };
  const std::vector<Case> cases = {
      // the fixture: P does not take the Pb atoms, Cl between P2 and P3 is free
      {{"Pb1", "Pb2", "P1", "P2", "Cl", "P3", "P4"}, {5}, {{"Pb", {1, 2}}, {"P", {3, 4, 6, 7}}}},
      {{"O", "Ow", "P1", "P2", "P10"}, {1, 2}, {{"P", {3, 4, 5}}}},
      {{"C01", "C02", "O0"}, {3}, {{"C0", {1, 2}}}},
      // a numbered atom before any block opens belongs to none
      {{"O2", "P1", "P2", "Fe1", "Fe12"}, {1}, {{"P", {2, 3}}, {"Fe", {4, 5}}}},
      {{}, {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<refine::Refine_Atom_Type> atoms;
    for (const std::string& l : c.labels) {
      atoms.emplace_back();
      korv::set_text(atoms.back().Label, l);
    }
    const Rigid_Body_Division_Type d = Divide_Rigid_Body_Atoms(atoms);
    EXPECT_EQ(d.Free, c.free) << c.labels.size();
    ASSERT_EQ(d.Blocks.size(), c.blocks.size());
    for (size_t k = 0; k < c.blocks.size(); ++k) {
      EXPECT_EQ(d.Blocks[k].Name, c.blocks[k].first);
      EXPECT_EQ(d.Blocks[k].Atoms, c.blocks[k].second) << d.Blocks[k].Name;
    }
  }
  // names whose labels name1 .. name<n> the reader takes for one block
  struct Name {
    std::string name;
    int count;
    bool ok;
  };
  for (const Name& n : std::vector<Name>{{"P", 4, true},
                                         {"Pb", 12, true},
                                         {"C0", 3, true},
                                         {"Pbx", 2, false},  // Pbx1: no digit in character 2 or 3
                                         {"P1", 2, false},   // P11 is atom 11
                                         {"1", 2, false},
                                         {"", 1, false},
                                         {"P b", 1, false},
                                         {"Pb", 10000, false}})  // Pb10000 passes 6 characters
    EXPECT_EQ(Is_Rigid_Block_Name(n.name, n.count), n.ok) << n.name;
}

TEST(QuillboxRigidBodyAtoms, TheGridsShowTheBlocksByExactName) {
  Editor_Scratch s;
  const std::string log = rigid_run(s, "button 2\n");
  // reached by the phase page's Atoms button, enabled for a rigid-body phase
  EXPECT_NE(log.find("<< button 1034\n"), std::string::npos) << log;
  EXPECT_NE(log.find("id=167 caption=\"Atoms Information: Phase 1\""), std::string::npos) << log;
  // each count's label beside its spinner, which has no text of its own
  EXPECT_NE(log.find("  label 1007 in 1015 \"Number of free Atoms:\"\n  integer 1411 in 1015 \"\" = \"1\" range 0..500 "
                     "colours=-1,65535"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("  label 1011 in 1050 \"Number of rigid blocks:\"\n  integer 1409 in 1050 \"\" = \"2\" range 0..500 "
                     "colours=-1,65535"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("row 1 \"Atom #  1\" \"Cl\" \"CL\" \"0.00000\" \"0\" \"0.00000\" \"0\" \"0.00000\" \"0\" \"2.00000\" \"1\""),
            std::string::npos)
      << log;
  // block rows: name, count, X0 Y0 Z0 Theta Phi Chi of the first atom
  EXPECT_NE(log.find("row 1 \"#1\" \"Pb\" \"2\" \"0.33333\" \"0\" \"0.66667\" \"0\" \"0.00640\" \"0\""), std::string::npos)
      << log;
  EXPECT_NE(log.find("row 2 \"#2\" \"P\" \"4\" \"0.41000\" \"1\" \"0.37900\" \"1\" \"0.25000\" \"0\" \"90.00000\" \"1\""),
            std::string::npos)
      << log;
  // six rows of internal coordinates: two of block 1, then P1 and the
  // three oxygens of block 2 (none of the Pb atoms again)
  EXPECT_NE(log.find("rows 6\n"), std::string::npos) << log;
  EXPECT_EQ(count_of(log, "\"#2\" \"PB\""), 0);
  EXPECT_NE(log.find("row 2 \"#1\" \"PB\" \"4.05000\" \"1\" \"88.00000\" \"0\" \"-110.00000\" \"0\" \"1.50000\" \"1\""),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("row 3 \"#2\" \"P\" \"0.00000\""), std::string::npos) << log;
  // the connectivity cells are not filled
  EXPECT_NE(log.find("row 6 \"#2\" \"O\" \"1.53000\" \"1\" \"109.47000\" \"1\" \"120.00000\" \"0\" \"1.00000\" \"1\" "
                     "\"1.00000\" \"0\" \"\" \"\" \"\""),
            std::string::npos)
      << log;
  EXPECT_EQ(count_of(log, "row 7 \"#2\""), 0);
}

// A free atom's label takes six typed characters and its type four; a
// block atom's type four.
TEST(QuillboxRigidBodyAtoms, LabelsAndTypesTakeTheirLengths) {
  struct Case {
    const char* cell;
    const char* refused;
  } cases[] = {{"1361 1 1 Chlorin", "cell 1,1 of grid 1361 takes at most 6 characters"},
               {"1361 2 1 CLxyz", "cell 2,1 of grid 1361 takes at most 4 characters"},
               {"1408 1 1 Oxyz5", "cell 1,1 of grid 1408 takes at most 4 characters"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    Editor_Scratch s;
    const std::string log = rigid_run(s, std::string("expect-refused\ncell ") + c.cell + "\nbutton 2\n");
    EXPECT_NE(log.find(c.refused), std::string::npos) << log;
  }
}

// Grid 1408 opens with its twelve columns, the last headed "N"; with the
// Z-matrix box set it shows the first seven, headed Distance, Angle and
// Torsion, and the connectivity N1, N2, N3 in place of B and Occ; cleared
// again, the first eleven.  A cell of a column not shown takes no input.
TEST(QuillboxRigidBodyAtoms, InternalCoordinateColumnsFollowTheZMatrixBox) {
  Editor_Scratch s;
  const std::string log = rigid_run(s,
                                    "cell 1408 12 2 1\nexpect-refused\ncell 1408 13 2 1\n"
                                    "check 1311 1\nexpect-refused\ncell 1408 8 2 0.5\nexpect-refused\ncell 1408 10 2 1\n"
                                    "cell 1408 13 2 1\n"
                                    "check 1311 0\nexpect-refused\ncell 1408 12 2 1\ncell 1408 8 2 0.75\nbutton 2\n");
  EXPECT_NE(log.find("\"Occ\":real(f10.5) \"\":check \"N\":integer"), std::string::npos) << log;
  const size_t set = log.find("<< check 1311 1\n"), cleared = log.find("<< check 1311 0\n");
  ASSERT_NE(set, std::string::npos);
  ASSERT_NE(cleared, std::string::npos);
  for (const char* t : {"column-title 2 \"Distance\"", "column-title 4 \"Angle\"", "column-title 6 \"Torsion\"",
                        "column-title 12 \"N1\"", "column-title 13 \"N2\"", "column-title 14 \"N3\""})
    EXPECT_LT(log.find(std::string("grid 3 1408 ") + t, set), cleared) << t;
  EXPECT_NE(log.find("grid 3 1408 column-title 2 \"R\"", cleared), std::string::npos) << log;
}

TEST(QuillboxRigidBodyAtoms, OkUntouchedKeepsEveryAtomAndCancelKeepsTheModel) {
  {
    // OK: free atoms first, then the blocks; each atom as the model held
    // the atom of its label (its x, y, z too), phase 2 as it was
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = rigid_run(s, "button 1\n", &before);
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    EXPECT_EQ(labels(before, 1, 7), (std::vector<std::string>{"Pb1", "Pb2", "P1", "P2", "Cl", "P3", "P4"}));
    EXPECT_EQ(labels(refine::Job, 1, 7), (std::vector<std::string>{"Cl", "Pb1", "Pb2", "P1", "P2", "P3", "P4"}));
    for (int i = 1; i <= 7; ++i) {
      const refine::Refine_Atom_Type* was = find(before, label(refine::Job.Atoms(i)));
      ASSERT_NE(was, nullptr);
      EXPECT_TRUE(refine::Job.Atoms(i) == *was) << label(*was);
    }
    EXPECT_EQ(refine::Job.Atoms(4).Values(1), 0.41f);  // P1's x at its new place
    EXPECT_EQ(refine::Job.Atoms(5).Values(1), 0.33f);  // P2's
    EXPECT_EQ(refine::Job.Atoms(5).Values(6), 1.0f);   // P2's N1
    for (int i = 8; i <= 9; ++i) EXPECT_TRUE(refine::Job.Atoms(i) == before.Atoms(i));
  }
  {
    // in that order, OK untouched changes nothing
    Editor_Scratch s;
    refine::Job_Model_Type before;
    rigid_run(s, "button 1\nbutton 1\nbutton 1030\nbutton 1034\nbutton 1\n", &before);
    refine::Job_Model_Type once = refine::Job;
    rigid_run(s, "button 1\n", nullptr, [&once] { refine::Job = once; });
    EXPECT_TRUE(refine::Job == once);
  }
  {
    // Cancel after edits of every grid and the buttons
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = rigid_run(s,
                                      "cell 1361 3 1 0.5\ncell 1407 9 2 12\ncell 1408 2 4 1.6\ncheck 1311 1\n"
                                      "cell 1408 12 5 3\nset 1411 2\nset 1409 3\nbutton 1269\nbutton 1343\nbutton 2\n",
                                      &before);
    EXPECT_TRUE(refine::Job == before) << log;
  }
}

TEST(QuillboxRigidBodyAtoms, ButtonsSetTheCodesOfTheirColumns) {
  struct Case {
    std::string script;
    std::vector<int> refined;  // slots of the block atoms refined after OK
    std::vector<int> kept;     // slots of the block atoms as they were; the rest fixed
    bool free_b = false, positions = false;
  };
  // Fix All, then one button: Refine B_iso refines B; with the Z-matrix
  // columns shown grid 1408 has no B or Occ column, and the two buttons act
  // on the distance, angle and torsion (B and Occ keep their codes under
  // Fix All); Refine Positions the internal coordinates, the free atom's
  // x, y, z and the blocks' six items
  const std::vector<Case> cases = {
      {"button 1343\nbutton 1509\n", {4}, {}, true, false},
      {"button 1343\ncheck 1311 1\nbutton 1509\n", {9, 10, 11}, {}, true, false},
      {"check 1311 1\nbutton 1343\n", {}, {4, 5}, false, false},
      {"button 1343\nbutton 1269\n", {9, 10, 11}, {}, false, true},
      {"button 1343\n", {}, {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = rigid_run(s, c.script, &before);
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    const refine::Job_Model_Type& j = refine::Job;
    // a box set again keeps the codeword it had, a new one is 1.0
    auto expected = [&before](const refine::Refine_Atom_Type& a, int slot, bool on) {
      const float was = find(before, label(a))->Codes(slot);
      return on ? (was != 0.0f ? was : 1.0f) : 0.0f;
    };
    const bool positions = c.positions, biso = c.free_b;
    for (int slot = 1; slot <= 5; ++slot)  // the free Cl
      EXPECT_EQ(j.Atoms(1).Codes(slot), expected(j.Atoms(1), slot, (positions && slot <= 3) || (biso && slot == 4)))
          << slot;
    for (int i = 2; i <= 7; ++i)
      for (int slot : {4, 5, 9, 10, 11}) {
        const bool on = std::find(c.refined.begin(), c.refined.end(), slot) != c.refined.end();
        const bool kept = std::find(c.kept.begin(), c.kept.end(), slot) != c.kept.end();
        EXPECT_EQ(j.Atoms(i).Codes(slot), kept ? find(before, label(j.Atoms(i)))->Codes(slot)
                                               : expected(j.Atoms(i), slot, on))
            << label(j.Atoms(i)) << " slot " << slot;
      }
    // the blocks' items are their first atoms' (Pb1, P1)
    for (int i = 2; i <= 7; ++i)
      for (int slot : {7, 8, 12, 13, 14, 15})
        EXPECT_EQ(j.Atoms(i).Codes(slot), positions && (i == 2 || i == 4) ? expected(j.Atoms(i), slot, true) : 0.0f)
            << label(j.Atoms(i)) << " slot " << slot;
  }
  // a click on a code box of the internal coordinates recolours its value
  Editor_Scratch s;
  const std::string log = rigid_run(s, "cellcheck 1408 3 4 0\ncellcheck 1408 11 4 1\nbutton 2\n");
  EXPECT_NE(log.find("grid 3 1408 cell-colours 2 4 text=0"), std::string::npos) << log;
  EXPECT_NE(log.find("grid 3 1408 cell-colours 10 4 text=16711680"), std::string::npos) << log;
}

TEST(QuillboxRigidBodyAtoms, PhaseOneGrowsAndShrinksWithPhaseTwoIntact) {
  // a free O and a third block S of one atom: 9 atoms; then the free atoms
  // gone and block P cut to P1: 4 atoms
  const std::string grow =
      "set 1411 2\ncell 1361 1 2 O\ncell 1361 2 2 O\ncell 1361 3 2 0.1\ncell 1361 5 2 0.2\ncell 1361 7 2 0.3\n"
      "cell 1361 9 2 0.9\ncell 1361 11 2 1\nset 1409 3\ncell 1407 1 3 S\ncell 1407 2 3 1\ncell 1407 3 3 0.5\n"
      "cell 1407 5 3 0.5\ncell 1407 7 3 0.5\ncell 1407 9 3 0\ncell 1407 11 3 0\ncell 1407 13 3 0\n"
      "cell 1408 1 7 S\ncell 1408 2 7 0\ncell 1408 4 7 0\ncell 1408 6 7 0\ncell 1408 8 7 0.7\ncell 1408 10 7 1\n"
      "cellcheck 1408 9 7 1\nbutton 1\n";
  Editor_Scratch s;
  refine::Job_Model_Type before;
  const std::string log = rigid_run(s, grow + "button 1\n", &before);
  EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  const refine::Job_Model_Type& j = refine::Job;
  ASSERT_EQ(j.Phases(1).Nat, 9);
  EXPECT_EQ(labels(j, 1, 9), (std::vector<std::string>{"Cl", "O", "Pb1", "Pb2", "P1", "P2", "P3", "P4", "S1"}));
  EXPECT_EQ(j.Atoms(2).Values(3), 0.3f);
  EXPECT_EQ(j.Atoms(9).Values(12), 0.5f);  // X0 of S
  EXPECT_EQ(j.Atoms(9).Values(4), 0.7f);
  EXPECT_EQ(j.Atoms(9).Codes(4), 1.0f);
  EXPECT_EQ(j.Atoms(9).Vek, 1);  // a new block's angles in degrees
  EXPECT_EQ(Phase_Atom_Offset(2), 9);
  for (int i = 1; i <= 2; ++i) EXPECT_TRUE(j.Atoms(9 + i) == before.Atoms(7 + i));

  Editor_Scratch t;
  const std::string again =
      rigid_run(t, grow + "button 1\nbutton 1030\nbutton 1034\nset 1411 0\ncell 1407 2 2 1\nbutton 1\n", &before);
  EXPECT_EQ(count_of(again, "title=\"Error Message\""), 0) << again;
  ASSERT_EQ(j.Phases(1).Nat, 4);
  EXPECT_EQ(labels(j, 1, 4), (std::vector<std::string>{"Pb1", "Pb2", "P1", "S1"}));
  // the rows did not move: S1 now takes the internal coordinates of the row after P1 (P2's)
  EXPECT_EQ(j.Atoms(4).Values(9), 1.54f);
  EXPECT_EQ(Phase_Atom_Offset(2), 4);
  for (int i = 1; i <= 2; ++i) EXPECT_TRUE(j.Atoms(4 + i) == before.Atoms(7 + i));
}

TEST(QuillboxRigidBodyAtoms, ARefusedOkStoresNothingAndStaysOpen) {
  struct Case {
    const char* what;
    std::string script, message;
  };
  const std::vector<Case> cases = {
      {"a new free row left empty", "set 1411 2\n", "Some Cells are undefined in free atoms area"},
      {"a value that is no number", "cell 1408 8 3 x\n", "Some Cells are undefined in ridig blocks area"},
      {"a block row without its atoms' cells", "cell 1407 2 1 3\n", "Some Cells are undefined in ridig blocks area"},
      {"a free label with a number", "cell 1361 1 1 Cl2\n", "The free atom Cl2 has a number in its label"},
      {"a block name of three letters", "cell 1407 1 1 Pbx\n", "The rigid block \\\"Pbx\\\" (#1)"},
      {"a block name with its number", "cell 1407 1 2 P1\n", "The rigid block \\\"P1\\\" (#2)"},
      {"more block atoms than the coordinates grid holds", "cell 1407 2 1 600\n",
       "The rigid blocks hold 60"},
      {"more atoms than the job holds", "set 1409 3\ncell 1407 1 3 S\ncell 1407 2 3 1\n",
       "The phases would hold 10 atoms: at most 9 fit."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    std::string script = c.script;
    const bool limit = c.message.find("at most") != std::string::npos;
    if (limit) {  // the new block filled in; the job's limit is the 9 atoms it has
      script += "cell 1407 3 3 0\ncell 1407 5 3 0\ncell 1407 7 3 0\ncell 1407 9 3 0\ncell 1407 11 3 0\ncell 1407 13 3 0\n"
                "cell 1408 1 7 S\ncell 1408 2 7 0\ncell 1408 4 7 0\ncell 1408 6 7 0\ncell 1408 8 7 0\ncell 1408 10 7 1\n";
    }
    const std::string log = rigid_run(s, script + "button 1\nanswer ok\nbutton 2\n", &before,
                                      [limit] {
                                        if (limit) refine::Job.Limits.Max_Atoms = 9;
                                      });
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 1) << log;
    // the dialog was still open for Cancel
    EXPECT_LT(log.find("title=\"Error Message\""), log.find("close dialog 3 values 1411=")) << log;
    EXPECT_TRUE(refine::Job == before);
  }
}

TEST(QuillboxRigidBodyAtoms, EditsSavedByTheProgramReadBackEqual) {
  // the built program: Refinement, Atoms of phase 1, edits in all three
  // grids with the Z-matrix columns shown, OK, OK, Save, Exit
  Editor_Scratch s;
  s.write("rigid_po4.pcr", test::file_text(fixture()));
  s.write("script.txt",
          "button 1030\nbutton 1034\ncell 1361 9 1 2.5\ncell 1407 9 2 45\ncellcheck 1407 8 1 1\ncell 1408 8 5 1.25\n"
          "check 1311 1\ncell 1408 2 4 1.55\ncell 1408 13 6 1\ncellcheck 1408 3 6 0\nbutton 1\nbutton 1\n"
          "menu 40008\nmenu 40012\n");
  const std::string line = korv::test::shell_quoted(QUILLBOX_EXE) + " --record script.txt log.txt rigid_po4.pcr";
  ASSERT_EQ(std::system(line.c_str()), 0);
  const std::string log = s.read("log.txt");
  EXPECT_NE(log.find("dialog 3 id=167 caption=\"Atoms Information: Phase 1\""), std::string::npos) << log;
  EXPECT_NE(log.find("grid 3 1408 column-title 2 \"Distance\""), std::string::npos) << log;
  EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  const std::string saved = s.read("rigid_po4.pcr");
  // angles are written in degrees as they were read
  EXPECT_NE(saved.find("      4.05000   88.000 -110.000\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("      1.53000  109.470  120.000\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("  4.00000   45.000    0.000  0\n"), std::string::npos) << saved;
  // the saved file read again by the program
  refine::Job_Model_Type before, reread;
  Install_Refinement_Dialogs();
  Job_Dialogs.Output = [&reread] { reread = refine::Job; };
  s.run("button 1008\nclose\n", {"rigid_po4"});
  s.write("rigid_po4.pcr", test::file_text(fixture()));
  Job_Dialogs.Output = [&before] { before = refine::Job; };
  s.run("button 1008\nclose\n", {"rigid_po4"});
  ASSERT_EQ(reread.Phases(1).Nat, 7);
  EXPECT_EQ(labels(reread, 1, 7), (std::vector<std::string>{"Cl", "Pb1", "Pb2", "P1", "P2", "P3", "P4"}));
  const refine::Refine_Atom_Type &cl = *find(reread, "Cl"), &pb1 = *find(reread, "Pb1"), &p1 = *find(reread, "P1"),
                                 &p2 = *find(reread, "P2"), &p3 = *find(reread, "P3"), &p4 = *find(reread, "P4");
  EXPECT_FLOAT_EQ(cl.Values(4), 2.5f);
  EXPECT_FLOAT_EQ(p1.Values(7), 45.0f);  // Theta of block P
  EXPECT_GE(pb1.Codes(14), 11.0f);       // Z0 of block Pb refined, numbered by the reader

  EXPECT_FLOAT_EQ(p2.Values(9), 1.55f);
  EXPECT_FLOAT_EQ(p3.Values(4), 1.25f);  // B, by its own column
  EXPECT_FLOAT_EQ(p3.Values(5), 0.5f);
  EXPECT_EQ(p4.Values(7), 2.0f);  // N2 of P4: the cell typed is not read
  EXPECT_EQ(p4.Codes(9), 0.0f);
  EXPECT_EQ(p4.Mag, 3);  // Z-matrix kept
  // all else as the fixture read
  int differing = 0;
  for (int i = 1; i <= 9; ++i) {
    const refine::Refine_Atom_Type& x = reread.Atoms(i);
    const refine::Refine_Atom_Type& y = i <= 7 ? *find(before, label(x)) : before.Atoms(i);
    differing += x.Typ != y.Typ || x.N_t != y.N_t || x.Mag != y.Mag || x.Vek != y.Vek;
    for (int k = 1; k <= refine::N_Atom_Params; ++k) {
      const bool edited = (&x == &cl && k == 4) || (&x == &p1 && k == 7) || (&x == &pb1 && k == 14) ||
                          (&x == &p2 && k == 9) || (&x == &p3 && k == 4) || (&x == &p4 && (k == 7 || k == 9));
      if (edited) continue;
      differing += x.Values(k) != y.Values(k) || x.Codes(k) != y.Codes(k);
      if (x.Values(k) != y.Values(k) || x.Codes(k) != y.Codes(k)) ADD_FAILURE() << label(x) << " slot " << k;
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(QuillboxRigidBodyAtoms, APhaseWithoutAtomsGetsABlock) {
  // no atoms: the grids and the box off, both counts on; OK with 0 and 0
  // keeps it empty; a block C of two atoms typed in, the box still off
  const auto empty = [] {
    std::string why;
    ASSERT_TRUE(Replace_Phase_Atoms(1, {}, {}, why)) << why;
  };
  {
    Editor_Scratch s;
    const std::string log = rigid_run(s, "button 1\n", nullptr, empty);
    EXPECT_NE(log.find("\"Number of free Atoms:\"\n  integer 1411 in 1015 \"\" = \"0\" range 0..500 colours=-1,65535\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\"Number of rigid blocks:\"\n  integer 1409 in 1050 \"\" = \"0\" range 0..500 colours=-1,65535\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\"Z Matrix Representation\" = 0 disabled"), std::string::npos) << log;
    EXPECT_EQ(count_of(log, "rows 500 disabled"), 3) << log;
    EXPECT_EQ(refine::Job.Phases(1).Nat, 0);
    EXPECT_EQ(label(refine::Job.Atoms(1)), "Na");
  }
  Editor_Scratch s;
  const std::string log = rigid_run(
      s,
      "set 1409 1\ncell 1407 1 1 C\ncell 1407 2 1 2\ncell 1407 3 1 0.25\ncell 1407 5 1 0.5\n"
      "cell 1407 7 1 0.125\ncell 1407 9 1 30\ncell 1407 11 1 60\ncell 1407 13 1 90\ncellcheck 1407 10 1 1\n"
      "cell 1408 1 1 C\ncell 1408 2 1 0\ncell 1408 4 1 0\ncell 1408 6 1 0\ncell 1408 8 1 0.5\ncell 1408 10 1 1\n"
      "cell 1408 1 2 O\ncell 1408 2 2 1.2\ncell 1408 4 2 0\ncell 1408 6 2 0\ncell 1408 8 2 0.75\ncell 1408 10 2 1\n"
      "expect-refused\ncheck 1311 1\nbutton 1\n",
      nullptr, empty);
  EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  // the box stays as the opening left it (disabled): the new block is not a Z-matrix
  EXPECT_NE(log.find("<< check 1311 1 (refused: check box 1311 disabled)"), std::string::npos) << log;
  const refine::Job_Model_Type& j = refine::Job;
  ASSERT_EQ(j.Phases(1).Nat, 2);
  EXPECT_EQ(labels(j, 1, 2), (std::vector<std::string>{"C1", "C2"}));
  const refine::Refine_Atom_Type &c1 = j.Atoms(1), &c2 = j.Atoms(2);
  EXPECT_EQ(c1.Values(12), 0.25f);
  EXPECT_EQ(c1.Values(14), 0.125f);
  EXPECT_EQ(c1.Values(7), 30.0f);
  EXPECT_EQ(c1.Codes(7), 1.0f);
  EXPECT_EQ(c1.Values(15), 90.0f);
  EXPECT_EQ(c2.Values(9), 1.2f);
  EXPECT_EQ(c2.Values(6), 0.0f);   // N1: the cell is not read
  EXPECT_EQ(c2.Values(12), 0.0f);  // the block's items stay with C1
  for (const refine::Refine_Atom_Type* a : {&c1, &c2}) {
    EXPECT_EQ(a->Vek, 1);  // degrees
    EXPECT_EQ(a->Mag, 0);  // not a Z-matrix
  }
  EXPECT_EQ(label(j.Atoms(3)), "Na");
}

TEST(QuillboxRigidBodyAtoms, LayerCoordinatesAreSavedAsTheFileGivesThem) {
  // both phases layered along c: the file gives z of free and crystal atoms
  // and the blocks' Z0 in angstrom, and the saved file keeps them so
  std::string text = test::file_text(fixture());
  for (const char* name : {"Pyromorphite Pb5(PO4)3Cl, PO4 as a Z-matrix body\n", "Halite NaCl\n"}) {
    const size_t at = text.find(name);
    ASSERT_NE(at, std::string::npos);
    text.insert(at + std::string(name).size(), "COMMANDS\nLAYER_C 1\nEND COMMANDS\n");
  }
  Editor_Scratch s;
  s.write("rigid_po4.pcr", text);
  Install_Refinement_Dialogs();
  s.run("button 1030\nbutton 1034\ncell 1361 9 1 2.5\nbutton 1\nbutton 1\nmenu 40008\nclose\n", {"rigid_po4"});
  const std::string saved = s.read("rigid_po4.pcr");
  EXPECT_NE(saved.find("Cl     CL      0.00000  0.00000  0.00000  2.50000"), std::string::npos) << saved;
  EXPECT_NE(saved.find("      0.00000    0.000    0.000  0.41000  0.37900  0.25000    0.000"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Cl     CL-     0.50000  0.50000  0.50000"), std::string::npos) << saved;
  EXPECT_EQ(count_of(saved, "LAYER_C"), 2) << saved;
}

}  // namespace quillbox_rigid_body_atoms_test
}  // namespace quillbox
