#include "refine_lsq_atom_blocks.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "refine_lsq_ellipsoids.h"
#include "refine_lsq_restraints.h"
#include "refine_lsq_shifts.h"

namespace refine {

namespace io = korv::io;

namespace {

template <class... A>
void put(int unit, std::string_view format, const A&... a) {
  if (unit > 0 && io::unit_connected(unit)) io::write_fmt(unit, format, a...);
}

}  // namespace

void Anisotropic_Atom_Block(int iph, int off, const Thermal_Ellipsoid_Writer& ellipsoids, Job_Model_Type& job) {
  auto& S = Shift_Results;
  const auto& u = S.units;
  const auto& ph = job.Phases(iph);
  const float R_an = job.Options.Relax(2);
  if (S.Cycle_Listing)
    put(u.out, "(/,2a,/,2a)", " Atom         B11      DB11      SB11       B22      DB22",
        "      SB22       B33      DB33      SB33", "              B12      DB12      ",
        "SB12       B13      DB13      SB13       B23      DB23      SB23");
  if (S.Full_Listing)
    put(u.sum, "(/,a,/,/,a,/,a,/)", " =>   Anisotropic Betas*1E04",
        " Name        B11     B22     B33     B12     B13     B23  ",
        "            sB11    sB22    sB33    sB12    sB13    sB23  ");
  auto& sh = S.Slot_Shift;
  auto& sg = S.Slot_Sigma;
  for (int m = 1; m <= ph.Nat && off + m <= job.Atoms.size(); ++m) {
    auto& at = job.Atoms(off + m);
    auto& v = at.Values;
    for (int k = 13; k <= 18; ++k) Shift_Refined_Value(v(k), at.Numbers(k), at.Codes(k), R_an, sh(k), sg(k), false, job);
    if (S.Cycle_Listing)
      put(u.out, "(1x,a,9f10.6,/,7x,9f10.6)", at.Label, v(13), sh(13), sg(13), v(14), sh(14), sg(14), v(15), sh(15),
          sg(15), v(16), sh(16), sg(16), v(17), sh(17), sg(17), v(18), sh(18), sg(18));
    if (S.Full_Listing) {
      korv::Vec<float, 6> b{};
      for (int k = 1; k <= 6; ++k) b(k) = v(12 + k) * 1.0e4f;
      put(u.sum, "(1x,a,1x,6f8.1,/,8x,6f8.1)", at.Label, b(1), b(2), b(3), b(4), b(5), b(6), sg(13) * 1.0e4f,
          sg(14) * 1.0e4f, sg(15) * 1.0e4f, sg(16) * 1.0e4f, sg(17) * 1.0e4f, sg(18) * 1.0e4f);
      if (ellipsoids) {
        ellipsoids(iph, b);
      } else {
        Write_Thermal_Ellipsoid(iph, b, job, u.out);
      }
    }
  }
}

void Restraint_Listings(int iph, const Job_Model_Type& job) {
  const auto& S = Shift_Results;
  const auto& u = S.units;
  const auto& ph = job.Phases(iph);
  auto stats = [&](int kind) {
    return kind <= Restraint_Stats.extent(1) && iph <= Restraint_Stats.extent(2) ? Restraint_Stats(kind, iph)
                                                                                 : Restraint_Statistics{};
  };
  auto diff = [](float obs, float calc, float sigma) { return sigma > 0.0f ? (obs - calc) / sigma : 0.0f; };
  auto write_both = [&](auto&& write) {
    if (S.Cycle_Listing) write(u.out);
    if (S.Full_Listing) write(u.sum);
  };
  const int ndis = std::min(ph.Dis, static_cast<int>(ph.Distances.size()));
  if (ph.Dis != 0) {
    const auto st = stats(1);
    const float SM = static_cast<float>(st.N) * (st.S * S.Chi2_Cycle), S2 = S.Chi2_Sum;
    write_both([&](int unit) {
      put(unit, "(/,a,/)", " => Distance  restraints:      Dobs     Dcalc  diff/sigma");
      for (int i = 0; i < ndis; ++i) {
        const auto& r = ph.Distances[static_cast<std::size_t>(i)];
        put(unit, "(a,a,a,a,a,2f10.5,f12.5)", "    (", r.Atoms(1).view(), " - ", r.Atoms(2).view(), "):       ", r.Dobs,
            r.Dcalc, diff(r.Dobs, r.Dcalc, r.Sigma));
      }
      put(unit, "(/,a,/,a,i3,a,g12.3,4x,a,f12.5,/,a,g12.3,/,a,g12.3)", " => Restraints(dist):",
          "         Sum{W(Dobs-Dcal)**2}/", st.N, " =", st.S, " SM/S2 =", S2 != 0.0f ? SM / S2 : 0.0f,
          "    SM= Chi2*Sum{W(Dobs-Dcal)**2} =", SM, "    S2=      Sum{w(yobs-ycal)**2} =", S2);
      put(unit, "(a,i3,a,f10.4)", "   Rms=Sqrt{Sum[Dobs-Dcal]**2/", st.N, "}=", st.RMS);
    });
  }
  const int nang = std::min(ph.Ang, static_cast<int>(ph.Angles.size()));
  if (ph.Ang != 0) {
    const auto st = stats(2);
    const float SM = static_cast<float>(st.N) * (st.S * S.Chi2_Cycle), S2 = S.Chi2_Sum;
    write_both([&](int unit) {
      put(unit, "(/,a,/)", " => Angle restraints:       Ang_obs  Ang_calc  diff/sigma    ");
      for (int i = 0; i < nang; ++i) {
        const auto& r = ph.Angles[static_cast<std::size_t>(i)];
        put(unit, "(3(a,a),a,2f10.2,f12.5)", "    (", r.Atoms(1).view(), " - ", r.Atoms(2).view(), " - ",
            r.Atoms(3).view(), "):", r.Ang_obs, r.Ang_calc, diff(r.Ang_obs, r.Ang_calc, r.Sigma));
      }
      put(unit, "(/,a,/,a,i3,a,g12.3,4x,a,f12.5,/,a,g12.3,/,a,g12.3)", " => Restraints(Angles):",
          "         Sum{W(Angobs-Angcal)**2}/", st.N, " =", st.S, " SM/S2 =", S2 != 0.0f ? SM / S2 : 0.0f,
          "    SM= Chi2*Sum{W(Angobs-Angcal)**2} =", SM, "    S2=      Sum{w(yobs-ycal)**2}     =", S2);
      put(unit, "(a,i3,a,f10.4)", "   Rms=Sqrt{Sum[Angobs-Angcal]**2/", st.N, "}=", st.RMS);
    });
  }
}

}  // namespace refine
