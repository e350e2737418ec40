// korv_reflections_utilities, the reciprocal asymmetric unit of each Laue
// class.
//
// A class test first replaces h by the member n of {h, -h} whose first
// non-zero component, in the class's order, is positive, and returns n when
// it satisfies the class conditions, (0,0,0) otherwise.  Within the index
// ranges the generators scan (asu_hkl_ranges) every class of equivalent
// reflections has exactly one accepted member.
#pragma once

#include <optional>
#include <string_view>

#include "korv_arrays.h"
#include "korv_crystallographic_symmetry.h"

namespace korv {

// n when it lies in the asymmetric unit of the Laue class of SpG, else
// (0,0,0).  The class comes from Spg_Number (1..230; monoclinic by the axis
// letter of Setting_Choice, b when it names none), from Laue_Class for other
// numbers; 231 and unknown Laue symbols accept nothing.  Rhombohedral groups
// on rhombohedral axes (Laue symbol "-3 R", "-3m R" or setting code "R") are
// tested on the equivalent obverse hexagonal indices.
Vec3i asu_hkl(const Vec3i& h, const Space_Group_Type& SpG);

// An equivalent of h in the asymmetric unit: the first image h.R(j),
// j = 1..Num_Ops, that the test accepts; the last image when none does.
Vec3i get_hequiv_asu(const Vec3i& h, const Space_Group_Type& SpG);

// " => Reciprocal Asymmetric Unit " and the class line on iunit (6 when
// absent).  A group numbered outside 1..231 with an unknown Laue symbol sets
// the error pair (" SpaceGroup Laue Wrong") and writes nothing.
void write_asu(const Space_Group_Type& SpG, std::optional<int> iunit = std::nullopt);

// Class tests.  axis: a, b, c (absent or blank: b; other letters accept
// nothing); laue: the class symbol ("4/m", "4/mmm", "-3", "-3m", "-31m",
// "6/m", "6/mmm", "m-3", "m-3m"), any case.
Vec3i asu_hkl_triclinic(const Vec3i& h);
Vec3i asu_hkl_monoclinic(const Vec3i& h, std::optional<std::string_view> axis = std::nullopt);
Vec3i asu_hkl_orthorhombic(const Vec3i& h);
Vec3i asu_hkl_tetragonal(const Vec3i& h, std::string_view laue);
Vec3i asu_hkl_trigonal(const Vec3i& h, std::string_view laue);
Vec3i asu_hkl_hexagonal(const Vec3i& h, std::string_view laue);
Vec3i asu_hkl_cubic(const Vec3i& h, std::string_view laue);

// Lower index bounds (hmin, kmin, lmin) that the unique generators scan for
// the Laue class asu_hkl uses for SpG, given the upper bounds hmax, kmax,
// lmax: -1 (-h, -k, 0); 2/m axis b or c (-h, 0, 0); 2/m axis a (0, -k, 0);
// -3 (0, -k, 0); -31m (0, 0, -l); rhombohedral axes (-h, -k, -l); every
// other class (0, 0, 0).
Vec3i asu_hkl_ranges(const Space_Group_Type& SpG, const Vec3i& hmax);

}  // namespace korv
