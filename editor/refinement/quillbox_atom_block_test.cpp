// The phase's atoms replaced in the one atom list: the later phases' atoms
// and SASH records stay with them; the atom limit is kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_text.h"
#include "quillbox_atom_block.h"
#include "quillbox_refinement_test_job.h"

namespace quillbox {
namespace quillbox_atom_block_test {

// Phase 1: A1, S2 (SASH, record "ylmp" with 3 terms), A3; phase 2: S4
// (SASH, record "klj " with 2 terms), A5 with its own values.
void sash_job() {
  test::make_small_job();
  for (int i : {2, 4}) {
    korv::set_text(refine::Job.Atoms(i).Typ, "SASH");
    refine::Job.Atoms(i).N_t = 4;
  }
  refine::Job.Atoms(5).Values(1) = 0.125f;
  refine::Job.Atoms(5).Codes(1) = 81.0f;
  refine::Job.Atoms(5).Spc = 2;  // its form-model record
  refine::Pcr_Body.N_Sash = 2;
  refine::Pcr_Body.Sash[0].Sash_Kind = "ylmp";
  refine::Pcr_Body.Sash[0].N_Terms = 3;
  refine::Pcr_Body.Sash[1].Sash_Kind = "klj ";
  refine::Pcr_Body.Sash[1].N_Terms = 2;
}

std::vector<refine::Refine_Atom_Type> phase_atoms(int phase) {
  std::vector<refine::Refine_Atom_Type> v;
  const int off = Phase_Atom_Offset(phase);
  for (int i = 1; i <= refine::Job.Phases(phase).Nat; ++i) v.push_back(refine::Job.Atoms(off + i));
  return v;
}

TEST(QuillboxAtomBlock, GrowingAndShrinkingAPhaseKeepsTheLaterPhase) {
  sash_job();
  const std::vector<refine::Refine_Atom_Type> phase2 = phase_atoms(2);
  // phase 1 grows by 2 (its SASH atom kept)
  std::vector<refine::Refine_Atom_Type> atoms = phase_atoms(1);
  atoms.push_back(Blank_Atom());
  atoms.push_back(Blank_Atom());
  std::string why;
  ASSERT_TRUE(Replace_Phase_Atoms(1, atoms, {refine::Pcr_Body.Sash[0]}, why)) << why;
  EXPECT_EQ(refine::Job.Phases(1).Nat, 5);
  EXPECT_EQ(Phase_Atom_Offset(2), 5);
  EXPECT_TRUE(phase_atoms(2) == phase2);
  EXPECT_EQ(refine::Job.Atoms(7).Codes(1), 81.0f);
  EXPECT_EQ(refine::Pcr_Body.Sash[1].Sash_Kind, "klj ");
  EXPECT_EQ(refine::Pcr_Body.N_Sash, 2);
  // shrinks by 3: its SASH atom goes, phase 2's record becomes the first
  atoms = phase_atoms(1);
  atoms.erase(atoms.begin(), atoms.begin() + 3);
  ASSERT_TRUE(Replace_Phase_Atoms(1, atoms, {}, why)) << why;
  EXPECT_EQ(refine::Job.Phases(1).Nat, 2);
  EXPECT_TRUE(phase_atoms(2) == phase2);
  EXPECT_EQ(refine::Pcr_Body.N_Sash, 1);
  EXPECT_EQ(refine::Pcr_Body.Sash[0].Sash_Kind, "klj ");
  EXPECT_EQ(refine::Pcr_Body.Sash[0].N_Terms, 2);
}

TEST(QuillboxAtomBlock, Atom831IsRefusedAndNothingChanges) {
  test::make_small_job(1, 3, 2);
  ASSERT_TRUE(refine::Ensure_Atom_Slots(refine::Job, 830));
  refine::Job.Phases(1).Nat = 828;  // 828 + 2 = 830
  const refine::Job_Model_Type before = refine::Job;
  std::vector<refine::Refine_Atom_Type> atoms = phase_atoms(1);
  atoms.push_back(Blank_Atom());
  std::string why;
  EXPECT_FALSE(Replace_Phase_Atoms(1, atoms, {}, why));
  EXPECT_NE(why.find("831"), std::string::npos) << why;
  EXPECT_NE(why.find("830"), std::string::npos) << why;
  EXPECT_TRUE(refine::Job == before);
  // the same count is accepted
  atoms.pop_back();
  EXPECT_TRUE(Replace_Phase_Atoms(1, atoms, {}, why)) << why;
  // records that do not match the SASH atoms are refused
  atoms.front().Typ = "SASH";
  atoms.front().N_t = 4;
  EXPECT_FALSE(Replace_Phase_Atoms(1, atoms, {}, why));
  EXPECT_FALSE(Replace_Phase_Atoms(3, atoms, {}, why));
}

}  // namespace quillbox_atom_block_test
}  // namespace quillbox
