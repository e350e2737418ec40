// The nuclear-and-magnetic and modulated atoms dialogs on the LaMnO3 job's
// phase 1 made such a phase (La1 isotropic, Mn2 magnetic, O3 anisotropic,
// O4 magnetic and anisotropic): OK untouched keeps the model, the moment
// headings, rows that follow their atoms when a kind changes, the
// displacement waves of a modulated structure.
#include <gtest/gtest.h>

#include <iterator>

#include <functional>
#include <string>

#include "quillbox_atom_block.h"
#include "quillbox_atom_dialogs.h"
#include "quillbox_refinement_dialog.h"
#include "quillbox_test_session.h"

namespace quillbox {
namespace quillbox_nuclear_magnetic_atoms_test {

using test::count_of;
using test::Editor_Scratch;

refine::Refine_Atom_Type& atom(int i) { return refine::Job.Atoms(i); }

void kinds(int jbt) {
  refine::Job.Phases(1).Jbt = jbt;
  const int nt[] = {0, 1, 2, 3};
  for (int i = 1; i <= 4; ++i) atom(i).N_t = nt[i - 1];
  for (int k = 6; k <= 12; ++k) atom(2).Values(k) = 0.1f * static_cast<float>(k) + 1e-6f, atom(4).Values(k) = -1.5f;
  for (int k = 13; k <= 18; ++k) atom(3).Values(k) = 0.001234567f * static_cast<float>(k), atom(4).Values(k) = 0.002f;
  atom(2).Codes(6) = 291.0f;
}

std::string run(Editor_Scratch& s, const std::string& script, const std::function<void()>& set,
                refine::Job_Model_Type* before = nullptr) {
  s.copy("lamno3.pcr");
  Install_Refinement_Dialogs();
  Job_Dialogs.Output = [set, before] {
    set();
    if (before) *before = refine::Job;
  };
  return s.run("button 1008\nbutton 1030\nbutton 1034\n" + script + "button 1\nclose\n", {"lamno3"});
}

// Both dialogs (185 nuclear and magnetic, 189 modulated) name the count by
// label 1007 beside the spinner.
TEST(QuillboxNuclearMagneticAtoms, TheCountHasItsLabel) {
  for (int jbt : {10, 15}) {
    SCOPED_TRACE(jbt);
    Editor_Scratch s;
    const std::string log = run(s, "", [jbt] { kinds(jbt); });
    EXPECT_NE(log.find("  label 1007 in 1015 \"Number of Atoms:\"\n  integer 1356 in 1015 \"\" = \"4\""),
              std::string::npos)
        << log;
  }
}

TEST(QuillboxNuclearMagneticAtoms, OkUntouchedAndCancelKeepTheModel) {
  const std::function<void()> jobs[] = {[] { kinds(10); }, [] { kinds(-10); },
                                        [] {
                                          kinds(15);
                                          atom(2).Nki = 2;
                                          atom(2).Values(19) = 0.0123456f;
                                          atom(2).Dep(2) = 1;
                                        }};
  // the grids of the nuclear and magnetic layout (|Jbt| 10) and of the modulated one (15)
  const char* edits[] = {"cell 1363 1 1 9\ncell 1362 15 1 Magnetic\ncell 1362 1 1 X\nbutton 1343\nbutton 2\n",
                         "cell 1363 1 1 9\ncell 1362 15 1 Magnetic\ncell 1362 1 1 X\nbutton 1343\nbutton 2\n",
                         "cell 1366 1 1 9\ncell 1365 15 1 Magnetic\ncell 1365 1 1 X\nbutton 1343\nbutton 2\n"};
  for (size_t k = 0; k < std::size(jobs); ++k)
    for (const char* script : {"button 1\n", edits[k]}) {
      const auto& job = jobs[k];
      SCOPED_TRACE(script);
      Editor_Scratch s;
      refine::Job_Model_Type before;
      const std::string log = run(s, script, job, &before);
      EXPECT_NE(log.find("caption=\"Atoms Information: Phase    1\""), std::string::npos) << log;
      EXPECT_EQ(count_of(log, "Some Cells are undefined"), 0) << log;
      EXPECT_TRUE(refine::Job == before);
    }
}

TEST(QuillboxNuclearMagneticAtoms, MomentHeadingsAndAnisotropicLayouts) {
  struct Case {
    int jbt, isy;
    const char* head;
  };
  for (const Case& k : {Case{10, 0, "\"Re[x]\":real"}, Case{-10, -2, "\"C1\":real"}, Case{-10, 0, "\"Re[m]\":real"},
                        Case{-15, -2, "\"Re[m]\":real"}}) {
    Editor_Scratch s;
    const std::string log = run(s, "", [k] {
      kinds(k.jbt);
      refine::Job.Phases(1).Isy = k.isy;
    });
    EXPECT_NE(log.find(k.head), std::string::npos) << k.jbt << " " << k.isy << log;
  }
  {  // every anisotropic atom a form-factor atom: F1 .. F14
    Editor_Scratch s;
    const std::string log = run(s, "", [] {
      kinds(10);
      atom(3).N_t = atom(4).N_t = 4;
    });
    EXPECT_NE(log.find("\"F1\":real"), std::string::npos) << log;
    EXPECT_NE(log.find("row 1 \"Atom #3  \""), std::string::npos) << log;
  }
}

TEST(QuillboxNuclearMagneticAtoms, RowsFollowTheirAtomsWhenAKindChanges) {
  Editor_Scratch s;
  refine::Job_Model_Type before;
  // Mn2's moment edited in its row (row 1), then La1 made magnetic: La1 takes
  // row 1, Mn2's row moves to 2 with the text typed; O3 made isotropic
  const std::string log = run(s,
                              "cell 1363 1 1 2.5\ncell 1362 15 1 Magnetic\ncell 1362 15 3 Isotropic\n"
                              "cell 1362 1 1 La1\ncell 1363 3 1 0.75\n",
                              [] { kinds(10); }, &before);
  EXPECT_NE(log.find("row-label 2 \"Atom #2  \""), std::string::npos) << log;
  EXPECT_EQ(atom(1).N_t, 1);
  EXPECT_EQ(atom(1).Values(7), 0.75f);  // La1's row
  EXPECT_EQ(atom(1).Values(6), before.Atoms(1).Values(6));
  EXPECT_EQ(atom(2).Values(6), 2.5f);  // Mn2's typed moment went with it
  EXPECT_EQ(atom(2).Codes(6), 291.0f);
  EXPECT_EQ(atom(2).Values(8), before.Atoms(2).Values(8));  // untouched: exact
  EXPECT_EQ(atom(3).N_t, 0);
  EXPECT_EQ(atom(4).Values(13), before.Atoms(4).Values(13));  // O4's betas now in row 1
  EXPECT_TRUE(refine::Job.Atoms(5) == before.Atoms(5));  // phase 2's atom
}

// A row added and typed whole but without a "Therm. Fact." choice is stored
// with the kind of no choice (N_t = choice - 1 = -1), without a box.
TEST(QuillboxNuclearMagneticAtoms, ARowWithoutAKindIsStored) {
  Editor_Scratch s;
  std::string row = "set 1356 5\n";
  for (const char* c : {"1 5 Fe5", "2 5 FE", "3 5 1", "4 5 1", "5 5 0.1", "7 5 0.2", "9 5 0.3", "11 5 0.4", "13 5 1", "16 5 0"})
    row += std::string("cell 1362 ") + c + "\n";
  const std::string log = run(s, row, [] { kinds(10); });
  EXPECT_EQ(count_of(log, "Some Cells are undefined"), 0) << log;
  ASSERT_EQ(refine::Job.Phases(1).Nat, 5);
  EXPECT_EQ(korv::trimmed(atom(5).Label), "Fe5");
  EXPECT_EQ(atom(5).N_t, -1);
  EXPECT_EQ(atom(5).Values(4), 0.4f);
}

// The label takes six typed characters and the type four, in both layouts.
TEST(QuillboxNuclearMagneticAtoms, LabelAndTypeTakeTheirLengths) {
  struct Case {
    int jbt;
    const char* cell;
    const char* refused;
  } cases[] = {{10, "1362 1 1 Lanthan", "cell 1,1 of grid 1362 takes at most 6 characters"},
               {10, "1362 2 1 LAxyz", "cell 2,1 of grid 1362 takes at most 4 characters"},
               {15, "1365 1 1 Lanthan", "cell 1,1 of grid 1365 takes at most 6 characters"},
               {15, "1365 2 1 LAxyz", "cell 2,1 of grid 1365 takes at most 4 characters"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    Editor_Scratch s;
    const std::string log = run(s, std::string("expect-refused\ncell ") + c.cell + "\n", [c] { kinds(c.jbt); });
    EXPECT_NE(log.find(c.refused), std::string::npos) << log;
  }
}

TEST(QuillboxNuclearMagneticAtoms, DisplacementWavesOfAModulatedStructure) {
  Editor_Scratch s;
  const std::string log = run(s,
                              "cell 1365 16 2 2\ncell 1365 1 1 La1\ncell 1368 1 2 0.25\ncellcheck 1368 2 2 1\n"
                              "cell 1368 15 2 1\ncell 1368 16 2 3\n",
                              [] { kinds(15); });
  EXPECT_NE(log.find("\"Dx\":real"), std::string::npos) << log;
  EXPECT_EQ(atom(2).Nki, 2);
  EXPECT_EQ(atom(2).Values(12 + 7 * 2), 0.25f);  // Dx of wave 2
  EXPECT_EQ(atom(2).Codes(26), 1.0f);
  EXPECT_EQ(atom(2).Dep(2), 1);
  EXPECT_EQ(atom(2).Dvek(2), 3);
}

// "Refine B_aniso" and "Fix All" pass over as many moment and anisotropic
// rows as the job's kinds give, not as the grids have after kinds were
// changed in the dialog.  The job has La1 0, Mn2 1, O3 2, O4 3; La1 and Mn2
// are made "Mag + Aniso" first, so the moment rows are La1, Mn2, O4 and the
// anisotropic rows La1, Mn2, O3, O4.  Counted by hand from the job's kinds:
// moment rows 2 (kinds 1 and 3: Mn2, O4); anisotropic rows, nuclear and
// magnetic layout 3 (every kind but 1: La1, O3, O4), modulated layout 2
// (kinds 2 and 3: O3, O4).
TEST(QuillboxNuclearMagneticAtoms, BAnisoAndFixAllCountRowsFromTheJobsKinds) {
  struct Case {
    int jbt, atom_grid, button;
    float code;        // every code of slots 1-18 of the four atoms before
    bool moment[4];    // moment codes (6-12) nonzero after OK, atom by atom
    bool beta[4];      // beta codes (13-18)
  };
  const Case cases[] = {
      // Fix All: moment rows 1-2 fixed, O4's (row 3) not; anisotropic rows 1-3, O4's (4) not
      {10, 1362, 1343, 1.0f, {false, false, true, true}, {false, false, false, true}},
      // modulated: anisotropic rows 1-2 fixed, O3's and O4's not
      {15, 1365, 1343, 1.0f, {false, false, true, true}, {false, false, true, true}},
      // Refine B_aniso: rows 1-3 refined (La1, Mn2, O3), O4's row 4 not
      {10, 1362, 1510, 0.0f, {false, false, false, false}, {true, true, true, false}},
      {15, 1365, 1510, 0.0f, {false, false, false, false}, {true, true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.jbt) + " button " + std::to_string(c.button));
    Editor_Scratch s;
    const std::string g = std::to_string(c.atom_grid);
    const std::string log = run(s,
                                "cell " + g + " 15 1 Mag + Aniso\ncell " + g + " 15 2 Mag + Aniso\nbutton " +
                                    std::to_string(c.button) + "\n",
                                [c] {
                                  kinds(c.jbt);
                                  for (int i = 1; i <= 4; ++i)
                                    for (int k = 1; k <= 18; ++k) atom(i).Codes(k) = c.code;
                                });
    EXPECT_EQ(count_of(log, "Some Cells are undefined"), 0) << log;
    for (int i = 1; i <= 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(atom(i).N_t, i <= 2 ? 3 : i - 1);
      for (int k = 1; k <= 5; ++k) EXPECT_EQ(atom(i).Codes(k), 0.0f) << k;  // fixed, or fixed before
      for (int k = 6; k <= 12; ++k) EXPECT_EQ(atom(i).Codes(k) != 0.0f, c.moment[i - 1]) << k;
      for (int k = 13; k <= 18; ++k) EXPECT_EQ(atom(i).Codes(k) != 0.0f, c.beta[i - 1]) << k;
    }
  }
}

}  // namespace quillbox_nuclear_magnetic_atoms_test
}  // namespace quillbox
