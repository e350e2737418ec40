// korv_reflections_utilities, records and module state: the compact and the
// full reflection record, the reflection list, the error pair; creating a
// list, its printed report and the estimate of the reflections in a sphere.
//
// Reals are single precision.  s is sin(theta)/lambda = 1/(2d).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_arrays.h"

namespace korv {

// Compact record: six 4-byte fields, all zero by default.
struct Reflect_Type {
  Vec3i h{};       // Miller indices
  int mult = 0;    // multiplicity
  float s = 0.0f;  // sin(theta)/lambda
  int tag = 0;     // magnetic generator: 0 nuclear only, 1 magnetic only, 2 both
};

// Full record: fourteen 4-byte fields, all zero by default.
struct Reflection_Type {
  Vec3i h{};
  int mult = 0;
  float fo = 0.0f;      // |Fobs|
  float fc = 0.0f;      // |Fc|
  float sfo = 0.0f;     // sigma(Fobs)
  float s = 0.0f;       // sin(theta)/lambda
  float free1 = 0.0f;
  float phase = 0.0f;   // degrees, [0, 360)
  float f_real = 0.0f;
  float f_imag = 0.0f;
  float free2 = 0.0f;
  float free3 = 0.0f;
};

// A list that owns its records Ref(1..nref); a default list has no storage.
struct Reflection_List_Type {
  int nref = 0;
  Array1<Reflection_Type> Ref;
};

// ---- Module state ----------------------------------------------------------

extern bool Refl_Error_Flag;
extern std::string Refl_Error_Message;  // always 150 characters

// Clears the error pair.
void init_err_refl();

// Releases the records of reflist and, when n is given, sets nref = n and
// creates n zeroed records (none when n <= 0; nref keeps n).
void init_reflist(Reflection_List_Type& reflist, std::optional<int> n = std::nullopt);

// Report of the list on unit iunit (6 when absent).  mode beginning "NUC" or
// "nuc" selects the neutron title, any other mode the X-ray title after two
// empty lines; without mode the X-ray title comes first.
void write_reflist_info(const Reflection_List_Type& rfl, std::optional<int> iunit = std::nullopt,
                        std::optional<std::string_view> mode = std::nullopt);

// Estimate of the reciprocal-lattice points with s <= SinTLMax (and above
// SinTLMin when given) for a cell of volume VolCell, with 5% to spare on the
// outer sphere; with Mult, 2 n / max(Mult, 1).
int get_maxnumref(float SinTLMax, float VolCell, std::optional<float> SinTLMin = std::nullopt,
                  std::optional<int> Mult = std::nullopt);

}  // namespace korv
