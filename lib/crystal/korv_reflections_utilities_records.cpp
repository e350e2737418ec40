// korv_reflections_utilities, records and module state.
#include "korv_reflections_utilities_records.h"

#include <climits>
#include <cmath>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"

namespace korv {

// Holds the error pair that the reflection routines share, builds and prints reflection lists, and
// estimates how many reflections fit in a sphere. The flag and its message are reset together
// here, and routines elsewhere, such as the condition search, set them. A list made by
// init_reflist carries a count and its records separately, and the report keeps to the smaller of
// the two when it prints rows. The estimate touches neither the list nor the error pair.
bool Refl_Error_Flag = false;
std::string Refl_Error_Message = blank_text(150);

void init_err_refl() {
  Refl_Error_Flag = false;
  Refl_Error_Message = blank_text(150);
}

void init_reflist(Reflection_List_Type& reflist, std::optional<int> n) {
  reflist = Reflection_List_Type{};
  if (!n) return;
  // The count is stored before the size test, so init_reflist(l, -3) leaves nref at -3 with no
  // records.
  reflist.nref = *n;
  if (*n <= 0) return;
  reflist.Ref = Array1<Reflection_Type>(*n, Reflection_Type{});
}

void write_reflist_info(const Reflection_List_Type& rfl, std::optional<int> iunit,
                        std::optional<std::string_view> mode) {
  const int lun = iunit.value_or(6);
  if (mode) {
    // A mode shorter than three characters is compared whole and cannot match. The comparison
    // respects case, so "Nuclear" takes the X-ray title.
    const std::string_view m3 = mode->substr(0, std::min<size_t>(3, mode->size()));
    io::write_line(lun, "");
    io::write_line(lun, "");
    if (m3 == "NUC" || m3 == "nuc") {
      io::write_line(lun, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)");
      io::write_line(lun, "    ===================================================");
    } else {
      io::write_line(lun, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)");
      io::write_line(lun, "    =================================================");
    }
  } else {
    io::write_line(lun, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)");
    io::write_line(lun, "    =================================================");
  }

  // The starting values are reversed so that the first record replaces both; with no records they
  // reach the printed ranges unchanged.
  Vec3i hmax{{INT_MIN, INT_MIN, INT_MIN}};
  Vec3i hmin{{INT_MAX, INT_MAX, INT_MAX}};
  // The ranges run over all stored records, even when nref is smaller and the table stops earlier.
  for (int i = 1; i <= rfl.Ref.size(); ++i)
    for (int j = 1; j <= 3; ++j) {
      hmax(j) = std::max(hmax(j), rfl.Ref(i).h(j));
      hmin(j) = std::min(hmin(j), rfl.Ref(i).h(j));
    }

  io::write_line(lun, "");
  io::write_line(lun, "   H   K   L   Mult  SinTh/Lda    |Fobs|      SFobs        |Fc|       Delta");
  io::write_line(lun, "");
  const int n = std::min(rfl.nref, rfl.Ref.size());  // never read past the records
  for (int i = 1; i <= n; ++i) {
    const Reflection_Type& r = rfl.Ref(i);
    io::write_fmt(lun, "(3i4,i5,5f12.5)", r.h(1), r.h(2), r.h(3), r.mult, r.s, r.fo, r.sfo, r.fc, r.fo - r.fc);
  }
  io::write_line(lun, " ");
  io::write_line(lun, " ");
  io::write_fmt(lun, "(a,i6)", " => Number of Reflections: ", rfl.nref);
  io::write_fmt(lun, "(a,i4,a,i4,a,i4)", " => H_max: ", hmax(1), "    K_max: ", hmax(2), "    L_max: ", hmax(3));
  io::write_fmt(lun, "(a,i4,a,i4,a,i4)", " => H_min: ", hmin(1), "    K_min: ", hmin(2), "    L_min: ", hmin(3));
  io::write_line(lun, " ");
}

int get_maxnumref(float SinTLMax, float VolCell, std::optional<float> SinTLMin, std::optional<int> Mult) {
  // 8 s^3 is (1/d)^3, the cube of the sphere's radius; times 4 pi / 3 and the cell volume it gives
  // the number of lattice points.
  float x = 8.0f * SinTLMax * SinTLMax * SinTLMax * 1.05f;
  if (SinTLMin) x = x - 8.0f * (*SinTLMin) * (*SinTLMin) * (*SinTLMin);
  double n = static_cast<double>(x) * 12.566370614359172 * static_cast<double>(VolCell) / 3.0;
  // The count is truncated before it is scaled: 4398.2 with Mult 4 gives 2 * 4398 / 4 = 2199. A
  // Mult below 1 counts as 1, which avoids dividing by zero.
  if (Mult) n = 2.0 * std::trunc(n) / std::max(*Mult, 1);
  // A window or cell too large for an int (or no number) asks for more than
  // any list can hold: the callers refuse INT_MAX. A negative volume or an
  // inner limit beyond the outer one gives a negative estimate.
  if (!(n < static_cast<double>(INT_MAX))) return INT_MAX;
  // Converting a double outside the range of int is undefined, so both ends are handled before the
  // cast.
  if (n <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(n);
}

}  // namespace korv
