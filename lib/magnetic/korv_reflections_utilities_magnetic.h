// korv_reflections_utilities, reflections of a magnetic (Shubnikov) space
// group: structural absence, equivalence, multiplicity, magnetic absence and
// the generation of the classes of reflections up to a sin(theta)/lambda
// limit.
//
// Fields of the group read here: group_type, centring_count and
// centring_vectors, anti_translation_count and anti_translations,
// reduced_op_count, multiplicity, ops and mag_ops(:).rotation.
#pragma once

#include "korv_arrays.h"
#include "korv_crystal_metrics.h"
#include "korv_magnetic_symmetry.h"
#include "korv_reflections_utilities_records.h"

namespace korv {

// Structural absence: the test of hkl_absenti over ops(1..multiplicity).
bool hkl_absent_sh(const Vec3i& h, const Magnetic_Space_Group_Type& SpG);

// True when k = +-h.R(i) for some i = 1..reduced_op_count.
bool hkl_equiv_sh(const Vec3i& h, const Vec3i& k, const Magnetic_Space_Group_Type& SpG);

// Twice the number of distinct images h.R(i), i = 1..reduced_op_count, an
// image and its negative counted once.
int hkl_mult_sh(const Vec3i& h, const Magnetic_Space_Group_Type& SpG);

// True when h carries no magnetic scattering.  Types 1 and 3: the moments
// left invariant by the operators with h.R = h (each with its phase
// exp(2 pi i h.t)) form the null space, or a single line along the axis of
// one of those rotations, which is the direction of h itself; type 2:
// always; type 4: no anti-translation a gives cos(2 pi h.a) = -1, or the
// operators extinguish it as for types 1 and 3; other types: false.
bool mhkl_absent(const Vec3i& h, const Magnetic_Space_Group_Type& SpG);

// One record per class of equivalent reflections with 0 < s <= smax, sorted
// by s; tag 0 nuclear only, 1 magnetic only, 2 both; classes absent in both
// ways are left out.  reflex is replaced by num_ref records.  With max_ref
// above 0 the search is bounded first by a smaller smax whose sphere still
// holds at least about max_ref classes (the first max_ref by s are whole);
// a cell without volume or a smax that is not positive and finite gives
// none.
void hkl_gen_shub(const Cell_Type& Cell, const Magnetic_Space_Group_Type& SpG, float smax, int& num_ref,
                  Array1<Reflect_Type>& reflex, int max_ref = 0);

}  // namespace korv
