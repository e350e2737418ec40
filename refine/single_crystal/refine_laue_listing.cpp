/*
 * Turns the rows of the final R-factor pass into text output, reading indices, wavelengths and
 * corrections from Run_Arrays by the slot g of each row. The listing writer scans the rows once
 * for the bad-reflection limit, then walks them again, printing as it goes and gathering each
 * cluster until its closing row arrives. Profile entries are held back and written sorted after
 * the walk. Unit 9 must already be connected for Fourier records to appear. The correction writer
 * takes no rows: it depends on the table that the last intensity pass left behind.
 */
#include "refine_laue_listing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_file_codes.h"
#include "refine_integrated_r_factors.h"
#include "refine_job_model.h"
#include "refine_laue.h"
#include "refine_laue_corrections.h"
#include "refine_messages.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_run_error.h"
#include "refine_shell_state.h"
#include "refine_sx_least_squares.h"
#include "refine_sx_merging.h"

namespace refine {

namespace {

namespace io = korv::io;

constexpr int Unit_Prf = 17, Unit_Fou = 9, Unit_Bad = 77;

// The Laue Fourier records: types 4 and 5 carry no tag, |Fou| 6 and others
// write nothing.
void write_fourier(int fou, const Fourier_Entry* e, int n) {
  // The sign of fou plays no part in the record layout. An unlisted type leaves at the first
  // entry, since fou is the same for all of them.
  for (int i = 0; i < n; ++i) {
    const Fourier_Entry& x = e[i];
    switch (std::abs(fou)) {
      case 1:
        io::write_fmt(Unit_Fou, "(3i5,4f10.4)", x.h, x.k, x.l, x.Fc, x.phi, x.Fo, x.sig);
        break;
      case 2:
        io::write_fmt(Unit_Fou, "(3i4,2f8.2)", x.h, x.k, x.l, x.Fo, x.sig);
        break;
      case 3:
        io::write_fmt(Unit_Fou, "(3i4,3f10.4,f8.5)", x.h, x.k, x.l, x.A, x.B, x.Fo, x.s);
        break;
      case 4:
        io::write_fmt(Unit_Fou, "(3i4,3f12.4)", x.h, x.k, x.l, x.Fo, x.Fc, x.phi);
        break;
      case 5:
        io::write_fmt(Unit_Fou, "(3i4,5f14.6)", x.h, x.k, x.l, x.Fc, x.phi, x.Fo, x.sig, x.s);
        break;
      default:
        return;
    }
  }
}

// The scale of an observation of index k (its ICOD): Sc_k, or with twin
// domains Scale X(k), the last fraction the rest, as the R-factor pass.
double scale_of(int p, int ph, int k) {
  // With domains, Values(1) is the overall scale and X(k) sits in table entry k + 1. For three
  // domains, Scale 2, X(1) 0.5 and X(2) 0.3, code 3 gets 2 (1 - 0.8) = 0.4. Code 0 is clamped to 1
  // and so takes the first scale; a code above the number of domains gives 0.
  const Phase_Pattern_Params& pp = Job.Patterns(p).Phase(ph).Params;
  const int nd = std::clamp(Job.Phases(ph).N_Domains, 0, 24);
  k = std::clamp(k, 1, 24);
  if (nd == 0) return pp.Values(Scale_Slot_Table[k]);
  if (k > nd) return 0.0;
  double x = 1.0;
  if (k < nd) x = pp.Values(Scale_Slot_Table[k + 1]);
  else
    for (int q = 1; q < nd; ++q) x -= pp.Values(Scale_Slot_Table[q + 1]);
  return pp.Values(1) * x;
}

}  // namespace

// The rows must keep their visiting order, the members of a cluster directly before the row that
// closes it, because membership is known only from that order.
void Write_Laue_Final_Listing(int p, int ph, const std::vector<Laue_Listing_Row>& rows) {
  const Run_Arrays_Type& ra = Run_Arrays;
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  const Refine_Phase_Type& phase = Job.Phases(ph);
  const Phase_Pattern_Type& st = phase.Pattern(p);
  const int ipow = st.ipow, fou = pat.Fou, cry = Job.Options.Cry;
  // 1. the profile file
  const bool prf = pat.Prf != 0;
  if (prf) {
    Open_Integrated_Profile_File(p, ph);
  }
  // 2. the phase on the Fourier file
  const bool fourier = fou != 0 && cry != 0 && st.itypd != 2 && io::unit_connected(Unit_Fou);
  // This line does not depend on Cry, so a job with Cry 0 still gets the phase line but no
  // records.
  if ((std::abs(fou) == 1 || std::abs(fou) == 2) && io::unit_connected(Unit_Fou))
    io::write_fmt(Unit_Fou, "(a,i3,1x,a30)", " Phase No.: ", ph, korv::fixed_text(phase.Phase_Name, 30));
  // 3. the listing heading
  io::write_fmt(7, "(a,/,a,a)", " => Ical= scale*Corr*F2=scale*Lp*Flux*Abs*Eff*Ext*F2",
                "   h   k   l ivk   cod      Iobs         Ical       Ical(mag)",
                "     Dif/sig  Flux.Ext.Abs.Eff    Sinthet/lamb     Lambda ");
  // 4. the bad-reflection file
  bool bad = false;
  // If the file cannot be opened, bad stays false and the rest of the listing goes on without it.
  if (cry != 4) {
    const std::string code(korv::trimmed(Control_File_Code));
    const std::string name = code + "_bad_refl.hkl";
    if (Open_Run_Output(Unit_Bad, name)) {
      bad = true;
      io::write_fmt(Unit_Bad, "(a,/,a)", "  LIST OF REFLECTIONS WITH DELTA/SIGMA > 0.60*max(DELTA/SIGMA)",
                    "  ------------------------------------------------------------");
      io::write_fmt(Unit_Bad, "(a,a)", "  => PCR-file:", code + ".pcr");
      io::write_fmt(Unit_Bad, "(a,/,a)", "  => Ical= scale*Corr*F2=scale*Lp*Flux*Abs*Eff*Ext*F2",
                    "   h   k   l ivk   cod       Iobs          Ical       Dif/sig   ");
    }
  }
  // M_bad: the largest |Dif/sig| of the counted closing observations
  float m_bad = 0.0f;
  // This needs its own pass, as the limit must be known before the first row is printed.
  for (const Laue_Listing_Row& w : rows)
    if (!w.member && w.counted) m_bad = std::max(m_bad, static_cast<float>(std::abs(w.dif_sig)));
  // 5.-6. every observation in visiting order
  std::vector<Profile_Entry> prf_list;
  if (prf) prf_list.reserve(rows.size());
  // the open cluster's slots and scales and its Fourier entries, room for
  // every observation of the phase (a cluster of any length fits)
  const size_t room = std::max<size_t>(rows.size(), 1);
  // Sized once for the longest possible cluster, so the walk never grows them; entries shrinks to
  // one element when no Fourier records are wanted.
  std::vector<int> members(room);
  std::vector<float> scales(room);
  std::vector<Fourier_Entry> entries(fourier ? room : 1);
  int nm = 0;
  for (const Laue_Listing_Row& w : rows) {
    const int g = w.g;
    const Reflection_Code_Parts c = Unpack_Reflection_Code(std::abs(ra.IREFS(g, p)));
    const int kv = ra.IHKL(g, p), icod = ra.ICOD(g, p);
    const float s = ra.REFS(g, 4, p), lambda = ra.REFS(g, 5, p), corr = ra.CORR(g, p);
    const float G = static_cast<float>(w.G), M = static_cast<float>(w.M);
    const char* mark = w.counted ? "     " : " Excl";
    std::string_view extra = ra.extraSXinfo(g, p).view();
    // The text field may hold a NUL before its end; only what precedes it is kept, or the whole
    // field when there is none.
    extra = extra.substr(0, std::min(extra.find('\0'), extra.size()));
    const std::string info = "  " + std::string(korv::trimmed(extra));
    // Members and closing rows are both stored, so the closing spot is the last of its cluster.
    members[static_cast<size_t>(nm)] = g;
    scales[static_cast<size_t>(nm++)] = static_cast<float>(scale_of(p, ph, std::abs(icod)));
    // A member has no Iobs or Dif/sig of its own, so those columns stay blank. Skipping the rest
    // of the loop keeps the cluster open, with nm still counting.
    if (w.member) {
      io::write_fmt(7, "(4i4,i6,13x,f13.4,f14.4,14x,f12.5,a,2f14.5,a)", c.h, c.k, c.l, kv, icod, G, M, corr, mark, s,
                    lambda, info);
      continue;
    }
    const float fo = static_cast<float>(w.fo), ds = static_cast<float>(w.dif_sig);
    // Only counted closing rows reach the profile file, with the cluster total Ic as the
    // calculated value. v[0] holds s, which is the sort key later.
    if (prf && w.counted)
      prf_list.push_back({{s, fo, static_cast<float>(w.Ic), ra.SIGM(g, p), ds}, c.h, c.k, c.l, kv,
                          info.substr(0, std::min<size_t>(info.size(), 60))});
    // Iobs and Dif/sig belong to the whole cluster, but G is the closing spot's own part. A
    // cluster with Iobs 250, total 150 and sigma 5 can show G 30 beside Dif/sig 20, so the last
    // column does not follow from the two printed intensities.
    if (ipow != 1) {
      io::write_fmt(7, "(4i4,i6,2f13.4,2f14.4,f12.5,a,2f14.5)", c.h, c.k, c.l, kv, icod, fo, G, M, ds, corr, mark, s,
                    lambda);
      // With a largest value of 20 the limit is 12, so 15 is written and 4 is not. The comparison
      // is strict.
      if (bad && std::abs(ds) > 0.6f * m_bad)
        io::write_fmt(Unit_Bad, "(4i4,i6,2f13.4,f14.4)", c.h, c.k, c.l, kv, icod, fo, G, ds);
    } else {
      // Here the spot's own G and the cluster total go on separate lines, the second carrying
      // Iobs, Ic and Dif/sig.
      io::write_fmt(7, "(4i4,i6,13x,f13.4,f14.4,14x,f12.5,a,2f14.5)", c.h, c.k, c.l, kv, icod, G, M, corr, mark, s,
                    lambda);
      io::write_fmt(7, "(22x,2f13.4,14x,f14.4)", fo, static_cast<float>(w.Ic), ds);
    }
    if (fourier) {
      // a closing spot of code 0 is left out like a member
      const int n = Cluster_Fourier_Entries(p, members.data(), scales.data(), nm, entries.data(),
                                            static_cast<int>(entries.size()), false);
      write_fourier(fou, entries.data(), n);
    }
    // Starts the next cluster whether or not Fourier records were written; otherwise later records
    // would mix in spots of earlier clusters.
    nm = 0;
  }
  if (bad) Close_Run_Unit(Unit_Bad);
  // 7. the profile file by sin(theta)/lambda
  if (prf) {
    // The arrays have at least one element even when no row was counted.
    korv::Array1<float> key(std::max(static_cast<int>(prf_list.size()), 1), 0.0f);
    korv::Array1<int> order(key.size(), 0);
    for (size_t i = 0; i < prf_list.size(); ++i) key(static_cast<int>(i) + 1) = prf_list[i].v[0];
    // The sort delivers 1-based positions in order and the entries stay in place. Keys 0.25,
    // 0.177, 0.125 give order 3, 2, 1, hence the - 1 when indexing prf_list.
    if (!prf_list.empty()) korv::sort_r(key, static_cast<int>(prf_list.size()), order);
    for (size_t i = 0; i < prf_list.size(); ++i) {
      const Profile_Entry& e = prf_list[static_cast<size_t>(order(static_cast<int>(i) + 1) - 1)];
      Write_Profile_Entry(Unit_Prf, "(f12.5,4f12.2,3i4,i5,a)", e);
    }
    Close_Run_Unit(Unit_Prf);
  }
  // 8. the merges: the Fourier file after the last phase (Fou 5, not -5)
  if (fou == 5 && cry != 0 && ph == Job.Options.Nph && io::unit_connected(Unit_Fou)) {
    // Pushes out buffered records before the merge works on the unit. Waiting for the last phase
    // lets the merge cover the records of every phase.
    io::flush_unit(Unit_Fou);
    Merge_Fourier_Reflections(Unit_Fou, 1);
    Close_Run_Unit(Unit_Fou);
  }
  if ((std::abs(phase.Jbt) == 1 || std::abs(phase.Jbt) == 5) && phase.Pcr.Mag_Merge) Merge_Magnetic_Reflections(p, ph);
}

void Write_Laue_Correction_File(int /*p*/, int /*ph*/) {
  // The rows of the last intensity pass, whichever phase or pattern asks:
  // every final pass writes correction_file.inf over.
  int lun = -1;
  korv::get_logunit(lun);
  if (lun < 0 || !Open_Run_Output(lun, "correction_file.inf")) return;
  const std::vector<Laue_Correction_Row>& rows = Laue_Correction_Table;
  const int first = 1;
  // Keeps the row count within the table; with 0 the file holds just its heading.
  const int n = std::clamp(Laue_Correction_Rows, 0, static_cast<int>(rows.size()));
  io::write_line(lun, "   h   k   l      Lambda        Flux   Absorption   Efficiency   Extinction");
  if (n > 0) {
    korv::Array1<float> key(n, 0.0f);
    korv::Array1<int> order(n, 0);
    // With first = 1 the index is i - 1, so row 1 is element 0. Sorting positions leaves the
    // shared table untouched: wavelengths 1.4, 0.9, 1.1 give order 2, 3, 1.
    for (int i = 1; i <= n; ++i) key(i) = rows[static_cast<size_t>(first + i - 2)].Lambda;
    korv::sort_r(key, n, order);
    for (int i = 1; i <= n; ++i) {
      const Laue_Correction_Row& r = rows[static_cast<size_t>(first + order(i) - 2)];
      io::write_fmt(lun, "(3i4,5f12.5)", r.h, r.k, r.l, r.Lambda, r.Flux, r.Absorption, r.Efficiency, r.Extinction);
    }
  }
  Close_Run_Unit(lun);
}

}  // namespace refine
