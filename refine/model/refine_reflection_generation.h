// Reflection generation of a phase in a powder pattern from its Laue class
// (or a lattice-only class for magnetic phases), between the limits that the
// pattern's range, radiation and peak widths give, with the satellites of its
// propagation vectors, each completed and appended after the blocks of the
// earlier phases and the block ordered.
//
// Reflection generation of a phase for jobs of calculation kind 4: the
// unique reflections of the phase's Laue class between the sin(theta)/lambda
// limits of pattern 1's 2-theta range (and the user's d-limit), with the
// satellites of its propagation vectors, appended after the blocks of the
// earlier phases of pattern 1 and ordered, and a reversed copy of every
// block at the top of the list (observations with sigma 0.1).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "refine_job_model.h"
#include "refine_reflection_completion.h"
#include "refine_run_arrays.h"

namespace refine {

// The space-group symbol of a group with only the lattice conditions of a
// lattice letter and a Laue class (the library's Laue symbols; trigonal
// classes keep their setting: "-3m1" gives " -3 m 1", "-31m" " -3 1 m").
std::string Lattice_Only_Symbol(char lattice, std::string_view laue_class);

// Fills phase ph's block of pattern p.  The listing gets the limits and
// counts; more than max_reflx - 2 reflections in the list, or more than
// max_reflx buffered satellites, stops the run with " Too many reflections".
// A magnetic phase with a triclinic symbol ("P 1" ...) is generated with
// its centrosymmetric class ("P -1"); the phase's own symbol is kept.  A
// phase described by a Shubnikov group is generated from that group: one
// entry per class of equivalent reflections that scatters at all, the
// nuclear/magnetic tag (0 nuclear only, 1 magnetic only, 2 both) stored as
// its k number.
void Generate_Phase_Reflections(int p, int max_reflx, int ph, const Reflection_Hooks& hooks = Default_Reflection_Hooks(),
                                Job_Model_Type& job = Job, Run_Arrays_Type& ra = Run_Arrays);

// max_reflx: the list's capacity (MaxREFLX).  t: the phase's matrix (the
// geometric factor GAM = 1 - v3^2/|v|^2 with v = T H), absent: GAM = 1.
// A block that would pass max_reflx/2 - 2 entries, or more than max_reflx
// satellites, stops the run with " Too many reflections".
void Generate_Reflections_Dmin(int max_reflx, int ph, const std::optional<korv::Mat3f>& t = std::nullopt,
                               Job_Model_Type& job = Job, Run_Arrays_Type& ra = Run_Arrays);

}  // namespace refine
