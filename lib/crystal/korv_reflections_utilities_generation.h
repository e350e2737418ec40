// korv_reflections_utilities, reflection generation between two
// sin(theta)/lambda limits.
//
// Index limits: hmax = nint(2 a smax + 1), kmax and lmax likewise with b and
// c.  The unique generators keep one reflection of each class of the Laue
// class (the member in the asymmetric unit); the single-crystal generators
// every non-absent reflection of the index box.  Loops run h outermost, l
// innermost, each ascending.
//
// Capacity: the size of the output array (MaxRef for hkl_uni_refllist, the
// index box for hkl_gen_sxtal_list).  Every generator returns true when all
// reflections of the range were stored and false when the capacity was
// reached first (the reflections found up to then are kept).
#pragma once

#include <optional>
#include <string_view>

#include "korv_arrays.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_reflections_utilities_records.h"

namespace korv {

// Unique reflections with min(value1, value2) <= s <= max(value1, value2),
// unsorted; reflex is zeroed first.
bool hkl_gen(const Cell_Type& Cell, const Space_Group_Type& SpG, bool Friedel, float value1, float value2,
             int& num_ref, Array1<Reflect_Type>& reflex);

// Unique reflections sorted by s (generation order when no_order is true).
// code beginning "r"/"R": value1, value2 are d-spacings; otherwise sin(theta)/
// lambda.  ok (when given) is false when the capacity was reached.  With
// Friedel false each class of the point group is listed once: a Laue class
// splits into the classes of n and -n when they are not equivalent.
// hkl_uni_reflect zeroes reflex first; hkl_uni_reflection leaves records and
// fields it does not fill alone.
bool hkl_uni_reflect(const Cell_Type& Cell, const Space_Group_Type& SpG, bool Friedel, float value1, float value2,
                     std::string_view code, int& num_ref, Array1<Reflect_Type>& reflex,
                     std::optional<bool> no_order = std::nullopt, bool* ok = nullptr);
bool hkl_uni_reflection(const Cell_Type& Cell, const Space_Group_Type& SpG, bool Friedel, float value1, float value2,
                        std::string_view code, int& num_ref, Array1<Reflection_Type>& reflex,
                        std::optional<bool> no_order = std::nullopt, bool* ok = nullptr);
bool hkl_uni_refllist(const Cell_Type& Cell, const Space_Group_Type& SpG, bool Friedel, float value1, float value2,
                      std::string_view code, int MaxRef, Reflection_List_Type& reflex,
                      std::optional<bool> no_order = std::nullopt, bool* ok = nullptr);

// Every non-absent reflection with smin <= s <= smax in the index box hlim
// (hlim(i,1)..hlim(i,2); default -imax..imax), mult with Friedel false.  ord:
// ord(3) names the outermost index, ord(1) the innermost (default (3,2,1),
// also for an entry outside 1..3).
bool hkl_gen_sxtal_reflection(const Cell_Type& Cell, const Space_Group_Type& SpG, float smin, float smax,
                              int& num_ref, Array1<Reflect_Type>& reflex,
                              std::optional<Vec3i> ord = std::nullopt,
                              std::optional<Mat<int, 3, 2>> hlim = std::nullopt);
bool hkl_gen_sxtal_list(const Cell_Type& Cell, const Space_Group_Type& SpG, float smin, float smax,
                        int& num_ref, Reflection_List_Type& reflex,
                        std::optional<Vec3i> ord = std::nullopt,
                        std::optional<Mat<int, 3, 2>> hlim = std::nullopt);

}  // namespace korv
