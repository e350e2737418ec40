// Adding, removing, copying and deleting patterns and phases of the job held
// in memory.  The counts (NPATT, Nph, Nat) stay as they are: the caller raises
// or lowers them after a successful call.  Every operation checks all its
// preconditions before anything moves, reports a refusal or a failure as one
// message line through Show_Message and returns false; on false the job and
// the run arrays are as they were.
#pragma once

#include "refine_job_model.h"
#include "refine_run_arrays.h"

namespace refine {

// Rows of the run arrays whose last extent is the pattern, in their order
// (the reflection arrays, the amplitude roots Aux_Arr, REFS, the point
// arrays, the magnetic intensities).
inline constexpr int N_Pattern_Arrays = 32;
extern const int Pattern_Array_Rows[N_Pattern_Arrays];

// True when every pattern array exists with NPATT patterns (VAR, and Y of an
// annealing job, with at least 2).
bool Pattern_Arrays_Ready();

// The pattern arrays with one pattern more (NPATT + 1), patterns 1..NPATT
// (both slices of a two-column Y) kept, the new slice zero.  The new arrays
// are created before the old ones go, so a failure loses nothing.
// Allocated_Bytes grows by 121 bytes a reflection and 24 a point (28 from
// the third pattern on, VAR's share).
bool Increase_Patterns(int max_patterns = Job_Limits{}.Max_Patterns);

// The pattern arrays without pattern k (1..NPATT, NPATT at least 2): later
// slices move down by one.  Y and VAR keep at least two slices; a second
// slice then left over is zero.  Allocated_Bytes falls by what
// Increase_Patterns adds for that many patterns.
bool Decrease_Patterns(int k);

// Pattern k out of the job: pattern records k+1..NPATT move down one slot
// (slot NPATT keeps its contents), with them the per-pattern positions of
// every phase and atom, and pattern k leaves the run arrays (when they exist).
bool Delete_Pattern(Job_Model_Type& job, int k);

// Pattern k copied into slot NPATT + 1: its record, the per-pattern
// positions of every phase and atom, and its slice of the run arrays (when
// they exist), which grow by one pattern first.
bool Copy_Pattern(Job_Model_Type& job, int k);

// Phase k out of the job: phase records k+1..Nph move down one slot, with
// them the per-phase positions of every pattern; the atoms of the later
// phases move down by Nat(k) slots (the last Nat(k) atom slots keep their
// contents).
bool Delete_Phase(Job_Model_Type& job, int k);

// Phase k copied into slot Nph + 1 and its atoms behind the last atom of the
// job; Nat(Nph + 1) = Nat(k).
bool Copy_Phase(Job_Model_Type& job, int k);

}  // namespace refine
