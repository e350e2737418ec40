/*
 * Moves the values driven by a refined parameter, holds the first one within its limits and
 * reports the parameters that were stopped. IANA goes from 0 to 1 once a parameter's shift is
 * settled, so it has to be 0 again when a new cycle starts. The caller owns nout, the number of
 * valid events in LIMOUT, resets it per cycle and hands it to the report.
 */
#include "refine_lsq_limits.h"

#include <cstdlib>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "refine_run_arrays.h"

namespace refine {

korv::Array1<int> LIMOUT;

void Apply_Shift_In_Limits(float& value, float shift, float multiplier, int ipar, int& nout) {
  auto& P = Run_Arrays.Param;
  if (P.NUMPAR(ipar) == 0) {
    value += shift;
    return;
  }
  if (P.IANA(ipar) == 1) {
    value += P.SHF(ipar) * multiplier;
    return;
  }
  if (multiplier == 0.0f) {
    value += shift;  // no part of the parameter's shift reaches this value
    return;
  }
  const float t = value + shift;
  auto record = [&](int event) {
    // Growth at least doubles the array and copies the nout events already recorded.
    if (LIMOUT.size() < nout + 1) {
      korv::Array1<int> grown(std::max(2 * LIMOUT.size(), std::max(P.N_Refined, nout + 1)));
      for (int k = 1; k <= nout; ++k) grown(k) = LIMOUT(k);
      LIMOUT = std::move(grown);
    }
    ++nout;
    LIMOUT(nout) = event;
  };
  if (t < P.VLIM1(ipar)) {
    record(-ipar);
    // Must precede the assignment to value, since the distance moved is measured from the old one.
    P.SHF(ipar) = (P.VLIM1(ipar) - value) / multiplier;
    value = P.VLIM1(ipar);
  } else if (t > P.VLIM2(ipar)) {
    record(ipar);
    P.SHF(ipar) = (P.VLIM2(ipar) - value) / multiplier;
    value = P.VLIM2(ipar);
  } else {
    value = t;
    P.SHF(ipar) = shift / multiplier;
  }
  P.IANA(ipar) = 1;
}

void Report_Out_Of_Limits(bool to_summary, int nout, int listing_unit, int summary_unit) {
  const auto& P = Run_Arrays.Param;
  auto both = [&](auto&& write) {
    if (korv::io::unit_connected(listing_unit)) write(listing_unit);
    if (to_summary && korv::io::unit_connected(summary_unit)) write(summary_unit);
  };
  both([](int u) { korv::io::write_fmt(u, "(/,a,/)", " => WARNING!! the following parameters have gone out of limits!"); });
  for (int k = 1; k <= nout && k <= LIMOUT.size(); ++k) {
    const int i = std::abs(LIMOUT(k));
    // The sign selects the bound: -3 prints VLIM1(3), +3 prints VLIM2(3).
    const float v = LIMOUT(k) <= 0 ? P.VLIM1(i) : P.VLIM2(i);
    both([&](int u) { korv::io::write_fmt(u, "(a,i3,a,f10.4)", "  -> Parameter no.: ", i, " Fixed to: ", v); });
  }
  both([](int u) { korv::io::write_line(u, " "); });
}

}  // namespace refine
