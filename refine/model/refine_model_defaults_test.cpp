// Model defaults: the working values after a reset, pattern 1 against the
// others, idempotence, nothing refined afterwards.
#include "refine_model_defaults.h"

#include <gtest/gtest.h>

#include <string>

#include "korv_text.h"
#include "refine_codewords.h"
#include "refine_file_codes.h"
#include "refine_run_error.h"

namespace refine_model_defaults_test {

using namespace refine;

// Two patterns, two phases and three atoms, with values away from the start in the fields the
// tests look at. The codes 11, 21 and 31 would each number a parameter if they outlived the reset.
// Aut, Pattern_Flag and Ang are set because the reset has to leave them alone.
Job_Model_Type dirty_job() {
  Job_Model_Type job;
  EXPECT_TRUE(Create_Job_Model(job, 2, 2, 3));
  job.Options.Nph = 2;
  job.Options.NCY = 30;
  job.Options.Aut = true;
  job.Patterns(2).Pattern_Flag = 0;
  for (auto& p : job.Patterns) {
    p.Job = -1;
    p.Thmin = 3;
    p.Pattern_Codes(7) = 21.0f;
    for (auto& pp : p.Phase) {
      pp.Params.Values(1) = 9.0f;
      pp.Params.Codes(6) = 31.0f;
      pp.Contribution = 1;
      pp.Jtyp = 1;
    }
  }
  for (auto& a : job.Atoms) {
    a.N_t = 2;
    a.Codes(1) = 11.0f;
    a.Values(1) = 0.25f;
  }
  job.Phases(1).Phase_Commands = {"VARY xyz"};
  job.Phases(1).Nat = 3;
  job.Phases(1).Ang = 4;
  job.Phases(1).Cell_Set = true;
  // One domain set, with phase 2 pointing at it, so that the list and the index can both be seen
  // to go.
  job.Magnetic_Domains.resize(1);
  job.Phases(2).Magdom_Index = 1;
  return job;
}

TEST(ResetModelData, WorkingDefaults) {
  Job_Model_Type job = dirty_job();
  Run_Arrays_Type ra;
  Reset_Model_Data(job, ra);
  const auto& p1 = job.Patterns(1).Phase(1).Params.Values;
  EXPECT_FLOAT_EQ(p1(1), 0.001f);
  EXPECT_FLOAT_EQ(p1(3), 0.004133f);
  EXPECT_FLOAT_EQ(p1(4), -0.007618f);
  EXPECT_FLOAT_EQ(p1(5), 0.006255f);
  EXPECT_FLOAT_EQ(p1(15), 0.018961f);
  // These slots are non-zero only in phase 1 of pattern 1. Slot 1 held 9.0 in all four pairs of
  // pattern and phase, so a zero here also shows that the old value was cleared.
  for (int s : {1, 3, 4, 5, 15}) {
    EXPECT_EQ(job.Patterns(1).Phase(2).Params.Values(s), 0.0f);
    EXPECT_EQ(job.Patterns(2).Phase(1).Params.Values(s), 0.0f);
  }
  EXPECT_FLOAT_EQ(job.Patterns(1).Pattern_Lambda(1), 1.54056f);
  EXPECT_FLOAT_EQ(job.Patterns(1).Pattern_Lambda(2), 1.54439f);
  EXPECT_FLOAT_EQ(job.Patterns(1).Ratio(2), 0.5f);
  EXPECT_EQ(job.Patterns(2).Pattern_Lambda(1), 0.0f);
  EXPECT_EQ(job.Patterns(2).Ratio(2), 0.0f);
  for (const auto& p : job.Patterns) {
    EXPECT_FLOAT_EQ(p.Thmin, 1.0f);
    EXPECT_FLOAT_EQ(p.Step, 0.02f);
    EXPECT_FLOAT_EQ(p.Thmax, 150.0f);
    EXPECT_EQ(p.Job, 2);
    EXPECT_EQ(p.Npr, 7);
    EXPECT_FLOAT_EQ(p.Cthm, 0.91f);
  }
  EXPECT_EQ(job.Patterns(1).Phase(1).Jtyp, 2);
  EXPECT_EQ(job.Patterns(1).Phase(2).Jtyp, 0);
  EXPECT_EQ(job.Options.Nph, 1);
  EXPECT_EQ(job.Options.NCY, 1);
  EXPECT_FLOAT_EQ(job.Options.Eps, 0.1f);
  EXPECT_EQ(job.Phases(1).Last_Phase_Slot, 97);
  EXPECT_FLOAT_EQ(job.Phases(2).Max_dst_dist, 2.5f);
  // left as they were
  EXPECT_TRUE(job.Options.Aut);
  EXPECT_EQ(job.Patterns(2).Pattern_Flag, 0);
  EXPECT_EQ(job.Phases(1).Ang, 4);
  // cleared
  EXPECT_FALSE(job.Phases(1).Cell_Set);
  EXPECT_TRUE(job.Magnetic_Domains.empty());
  EXPECT_EQ(job.Phases(2).Magdom_Index, 0);
  // The command line given by dirty_job is still there as an element, but its text is now 132
  // blanks.
  EXPECT_EQ(job.Phases(1).Phase_Commands[0], korv::blank_text(132));
}

// A model used by a run (a data file read, the agreement figures of its
// cycles, a symmetry-mode bound and a reflection-file phase from its file, a
// file that would not open) comes back to the starting state.
TEST(ResetModelData, UsedModelComesBackToTheStart) {
  // Each value set below differs from its starting value, so a field dropped from the reset makes
  // its check fail: Var_Factor, for one, must come back from 4 to 1, not to 0.
  Job_Model_Type job = dirty_job();
  for (auto& p : job.Patterns) {
    p.Var_Factor = 4.0f;
    p.Ymax = 12345.0f;
    p.Data_Range_Min = 5.0f;
    p.Data_Range_Max = 120.0f;
    p.Sigma_Factor = 1.0f;
    p.Rp_All = 7.5f;
    p.Rwp_Bragg = 9.25f;
    p.Chi2_All = 3.5f;
    p.Deviance_Bragg = 2.0f;
    p.SCOR = 1.5f;
  }
  for (auto& ph : job.Phases) {
    ph.Modes.Max_Amplitude = 0.5f;
    ph.Modes.Max_Magnetic_Amplitude = 0.25f;
    ph.Pcr.Hkl_File_Phase = 3;
  }
  // The run error is shared by the program and is not part of job, yet Reset_Model_Data has to
  // clear it as well.
  Run_Error_Flag = true;
  Run_Error_Message = " => Error opening file: job.dat Unit: 3";
  Run_Arrays_Type ra;
  Reset_Model_Data(job, ra);
  EXPECT_FALSE(Run_Error_Flag);
  EXPECT_EQ(Run_Error_Message, korv::blank_text(512));
  for (const auto& p : job.Patterns) {
    EXPECT_EQ(p.Var_Factor, 1.0f);
    for (float v : {p.Ymax, p.Data_Range_Min, p.Data_Range_Max, p.Sigma_Factor, p.Rp_All, p.Rwp_Bragg, p.Chi2_All,
                    p.Deviance_Bragg, p.SCOR}) {
      EXPECT_EQ(v, 0.0f);
    }
  }
  for (const auto& ph : job.Phases) {
    EXPECT_EQ(ph.Modes.Max_Amplitude, 2.0f);
    EXPECT_EQ(ph.Modes.Max_Magnetic_Amplitude, 2.0f);
    EXPECT_EQ(ph.Pcr.Hkl_File_Phase, 1);
  }
}

TEST(ResetModelData, TwiceIsOnceAndNothingIsRefined) {
  Job_Model_Type job = dirty_job();
  Run_Arrays_Type ra;
  // The array needs elements to show the clearing, since zero_if passes over an empty one. Its
  // lower bound is 0, so the check below runs over 21 values.
  ra.Param.VALX = korv::Array1<float>(0, 20, 5.0f);
  Reset_Model_Data(job, ra);
  const Job_Model_Type once = job;
  Reset_Model_Data(job, ra);
  // Comparing whole models also covers fields that no single check names. A step that added to a
  // value, or that relied on what the step before a first reset had left, would show up here.
  EXPECT_TRUE(job == once);
  for (int i = 0; i <= 20; ++i) EXPECT_EQ(ra.Param.VALX(i), 0.0f);
  // a decoding now numbers nothing
  job.Options.Aut = false;
  Clear_Run_Error_Lines();
  // Decoding works from the codes of atoms, phases and patterns. With all of them zero it must
  // number nothing, which gives a highest number of 0 and no refined parameter.
  Decode_Codewords(job, ra.Param, 500);
  EXPECT_EQ(korv::FindFMT_Error_Code, 0);
  EXPECT_EQ(Codeword_State.Maximum_Lcode, 0);
  EXPECT_EQ(job.Options.N_Refined, 0);
  // the first step alone gives the first step's values
  Job_Model_Type a = dirty_job(), b = dirty_job();
  // Model a goes through the first step only and b through all six. Equal values show that no
  // later step changes what the first one set in these fields.
  Reset_Job_Items(a);
  Reset_Model_Data(b, ra);
  EXPECT_EQ(a.Options.Nph, b.Options.Nph);
  EXPECT_EQ(a.Patterns(2).Ioc, b.Patterns(2).Ioc);
  EXPECT_EQ(a.Phases(2).Last_Phase_Slot, b.Phases(2).Last_Phase_Slot);
}


}  // namespace refine_model_defaults_test
