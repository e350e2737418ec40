// The job model's slots: sized from the job's counts, counts checked against
// the limits (the editor's 7 patterns included), growth keeping the slots.
#include "refine_job_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace refine_job_model_test {

using namespace refine;

// One row of counts to ask for, the pattern limit in force and the expected answer. The phase and
// atom limits stay at the defaults of Job_Limits, which the rows pin at 16 and 830: one more of
// either is refused. A negative count is refused, while zero counts make a valid empty job.
struct Count_Case {
  int npatt, nph, natoms;
  int max_patterns;
  bool accepted;
};

TEST(CreateJobModel, CountsCheckedAgainstLimits) {
  const std::vector<Count_Case> cases = {
      {1, 1, 0, 80, true},   {80, 16, 830, 80, true}, {81, 1, 1, 80, false}, {3, 17, 1, 80, false},
      {3, 2, 831, 80, false}, {7, 2, 10, Editor_Max_Patterns, true}, {8, 2, 10, Editor_Max_Patterns, false},
      {-1, 1, 1, 80, false}, {0, 0, 0, 80, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.npatt) + " " + std::to_string(c.nph) + " " + std::to_string(c.natoms));
    Job_Model_Type job;
    job.Options.Nph = 99;  // marks the old job
    Job_Limits limits;
    limits.Max_Patterns = c.max_patterns;
    std::string why;
    EXPECT_EQ(Create_Job_Model(job, c.npatt, c.nph, c.natoms, limits, &why), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(job.Patterns.size(), c.npatt);
      EXPECT_EQ(job.Phases.size(), c.nph);
      EXPECT_EQ(job.Atoms.size(), c.natoms);
      // The marker 99 is gone, so an accepted call starts from fresh options instead of keeping
      // those of the old job.
      EXPECT_EQ(job.Options.Nph, 0);
      for (const auto& p : job.Patterns) EXPECT_EQ(p.Phase.size(), c.nph);
      for (const auto& p : job.Phases) EXPECT_EQ(p.Pattern.size(), c.npatt);
      for (const auto& a : job.Atoms) EXPECT_EQ(a.Atom_Sf_Index.cols(), c.npatt);
    } else {
      EXPECT_FALSE(why.empty());
      EXPECT_EQ(job.Options.Nph, 99);  // left as it was
    }
  }
}

TEST(CreateJobModel, InnerSizesAndDefaults) {
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 1, 1, 1));
  const auto& pat = job.Patterns(1);
  EXPECT_EQ(pat.Pattern_Values.size(), 300);
  EXPECT_EQ(pat.Bkg_Pos.size(), 278);
  EXPECT_EQ(pat.Sf_Symbol(30), "    ");
  EXPECT_EQ(pat.Data_File_Name.size(), 512u);
  EXPECT_EQ(pat.Phase(1).Params.Numbers.size(), 1800);
  EXPECT_EQ(job.Atoms(1).Values.size(), 128);
  // Slots are numbered from 1, so 1800 is the last one.
  EXPECT_EQ(job.Phases(1).Extra_Par_Name(1800).size(), 14u);
  EXPECT_FLOAT_EQ(pat.WGHT.Par(6), 1.0f / 3.0f);
  EXPECT_EQ(sizeof(WGHT_Type), 28u);
}

TEST(EnsureSlots, GrowthKeepsSlotsAndCrossPositions) {
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 2, 1, 2));
  // The marks sit in pattern 2, atom 2 and column 2, not in the first places, so growth that
  // shifts the slots or columns shows up.
  job.Patterns(2).Numor = 42;
  job.Patterns(2).Phase(1).Irf = 3;
  job.Phases(1).Pattern(2).ipow = 5;
  job.Atoms(2).Atom_Sf_Index(1, 2) = 9;
  ASSERT_TRUE(Ensure_Pattern_Slots(job, 3));
  ASSERT_TRUE(Ensure_Phase_Slots(job, 2));
  ASSERT_TRUE(Ensure_Atom_Slots(job, 4));
  EXPECT_EQ(job.Patterns.size(), 3);
  EXPECT_EQ(job.Patterns(2).Numor, 42);
  EXPECT_EQ(job.Patterns(2).Phase(1).Irf, 3);
  // Pattern 3 was made while the job had one phase; it has two here because growing the phases
  // also grows the inner arrays of the patterns.
  EXPECT_EQ(job.Patterns(3).Phase.size(), 2);
  EXPECT_EQ(job.Phases(1).Pattern.size(), 3);
  EXPECT_EQ(job.Phases(1).Pattern(2).ipow, 5);
  EXPECT_EQ(job.Phases(2).Pattern.size(), 3);
  EXPECT_EQ(job.Atoms(2).Atom_Sf_Index(1, 2), 9);
  EXPECT_EQ(job.Atoms(2).Atom_Sf_Index.cols(), 3);
  EXPECT_EQ(job.Atoms(4).Atom_Sf_Index.cols(), 3);
  // Growth is checked against the limits kept in the job: with 7 patterns allowed, asking for 8
  // fails and leaves the 3 slots alone.
  job.Limits.Max_Patterns = Editor_Max_Patterns;
  EXPECT_FALSE(Ensure_Pattern_Slots(job, 8));
  EXPECT_EQ(job.Patterns.size(), 3);
  EXPECT_FALSE(Ensure_Phase_Slots(job, 17));
  EXPECT_FALSE(Ensure_Atom_Slots(job, 831));
}


}  // namespace refine_job_model_test
