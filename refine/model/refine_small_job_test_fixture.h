// A job of a few patterns, phases and atoms with run arrays of small
// capacities, for the tests that fill the reflection and point arrays by
// hand.
#pragma once

#include <gtest/gtest.h>

#include "korv_crystallographic_symmetry.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"

namespace refine::small_job_test {

struct Small_Job_Size {
  int patterns = 1, phases = 1, atoms = 0;
  int max_points = 20, max_reflections = 8, max_params = 2, max_overlap = 2;
};

// Job and Run_Arrays made afresh at the capacities of `n`, all phases in
// use.  Call through ASSERT_NO_FATAL_FAILURE.
inline void Allocate_Small_Job(const Small_Job_Size& n) {
  Deallocate_Run_Arrays();
  Run_Dimensions = Run_Dimensions_Type{};
  Run_Dimensions.NPATT = n.patterns;
  Run_Dimensions.MaxPOINT = n.max_points;
  Run_Dimensions.MaxREFLX = n.max_reflections;
  Run_Dimensions.MaxPARAM = n.max_params;
  Run_Dimensions.MaxOVERL = n.max_overlap;
  Job = Job_Model_Type{};
  ASSERT_TRUE(Create_Job_Model(Job, n.patterns, n.phases, n.atoms));
  ASSERT_TRUE(Allocate_Run_Arrays(Job));
  Job.Options.Nph = n.phases;
}

// Run_Arrays for the Job as it stands, at the capacities of `n` (its
// patterns, points, reflections, parameters and overlap; phases and atoms
// are the Job's).  Call through ASSERT_NO_FATAL_FAILURE.
inline void Allocate_Job_Run_Arrays(const Small_Job_Size& n) {
  Run_Dimensions.NPATT = n.patterns;
  Run_Dimensions.MaxPOINT = n.max_points;
  Run_Dimensions.MaxREFLX = n.max_reflections;
  Run_Dimensions.MaxPARAM = n.max_params;
  Run_Dimensions.MaxOVERL = n.max_overlap;
  ASSERT_TRUE(Allocate_Run_Arrays(Job));
}

// The magnetic symmetry of a phase of one operator, x,y,z, whose moment
// matrix (set 1) is the identity.  Call through ASSERT_NO_FATAL_FAILURE.
inline void Set_Identity_Magnetic_Operator(Refine_Phase_Type& ph) {
  auto& ms = ph.Pcr.Magnetic_Symmetry;
  ms.MagMat = 1;
  ms.N_Ops = ms.N_Read = 1;
  ms.Op_Rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  ms.Op_Translation = {0, 0, 0};
  ms.Mag_Rot_Index.assign(8, 0);
  ms.Mag_Phase.assign(8, 0.0f);
  ms.Op_Rot_Index = {0};
  int idx = 0;
  korv::searchop(korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), 1, 24, idx);
  ASSERT_NE(idx, 0);
  ms.Mag_Rot_Index[0] = idx;
}

}  // namespace refine::small_job_test
