/*
 * Formats the refined phase parameters, with their last shifts and standard deviations, into the
 * text listings written after a least-squares cycle. Each block tests the phase's model switches,
 * returns early when it does not apply, and otherwise reads fixed slot numbers from Params.Values
 * and the matching Shift and Sigma entries of the shared Profile_Results, which must already hold
 * the cycle's results. The flags in the shared Shift_Results decide which units are written. A
 * slot number has no fixed meaning: the same slot serves different models. Two blocks also change
 * the model, by clamping amplitudes and by repairing preferred-orientation values that went out of
 * range.
 */
#include "refine_lsq_profile_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_lsq_profile_results.h"
#include "refine_lsq_shifts.h"
#include "refine_messages.h"

namespace refine {

namespace io = korv::io;

namespace {

// Drops the record silently when the unit number is not positive or nothing is connected to it, so
// callers test only the listing flags and not whether a file is open.
template <class... A>
void put(int unit, std::string_view format, const A&... a) {
  if (unit > 0 && io::unit_connected(unit)) io::write_fmt(unit, format, a...);
}

// Same guard as put, for records whose number of values is known only at run time. The layout and
// the vector are built separately, so their counts and order have to be kept in step by the
// caller.
void put_args(int unit, std::string_view format, const std::vector<io::FmtArg>& a) {
  if (unit > 0 && io::unit_connected(unit)) io::write_formatted(unit, format, a);
}

// A group of consecutive slots listed under one header line.
struct Slot_Group {
  // Printed as it stands above the numbers. The column spacing inside the string is tuned to the
  // layout used for the group, so changing a field width means respacing the header too.
  const char* header;  // (.out; the .sum one for the strain sets)
  const char* narrow;  // the .sum header of a strain group (nullptr: none)
  // Slots first..last inclusive, with n the repeat count put into the layout. In the strain sets n
  // equals last - first + 1, and the strain listing relies on it. The shift listing accepts a
  // longer range and wraps it.
  int first, last, n;
};

// Quadratic and quartic peak-shift terms by ModS.
std::vector<Slot_Group> shift_groups(int mods) {
  // Shared by the 101, 102, -102 and 103 sets, which all keep these five quartic terms in slots 70
  // to 74.
  const char* q4a = " =>        D4_400                   D4_040                   D4_004                   D4_220                     D4_202 ";
  switch (mods) {
    case 101:
      return {{" =>        D2_200              D2_020              D2_002              D2_011              D2_101              D2_110", nullptr, 64, 69, 6},
              {q4a, nullptr, 70, 74, 5},
              {" =>        D4_022                   D4_211                   D4_121                   D4_112                     D4_301", nullptr, 75, 79, 5},
              {" =>        D4_301                   D4_130                   D4_103                   D4_013                     D4_031", nullptr, 80, 84, 5}};
    // The sign distinguishes two settings of the same case: 102 lists the 101 quadratic cross term
    // and -102 the 110 one, with the quartic names changed to match.
    case 102:
      return {{" =>        D2_200              D2_020              D2_002              D2_101", nullptr, 64, 68, 4},
              {q4a, nullptr, 70, 74, 5},
              {" =>        D4_022                   D4_121                   D4_301                   D4_103", nullptr, 75, 78, 4}};
    case -102:
      return {{" =>        D2_200              D2_020              D2_002              D2_110", nullptr, 64, 68, 4},
              {q4a, nullptr, 70, 74, 5},
              {" =>        D4_022                   D4_112                   D4_310                   D4_130", nullptr, 75, 78, 4}};
    case 103:
      return {{" =>        D2_200              D2_020              D2_002", nullptr, 64, 66, 3},
              {q4a, nullptr, 70, 74, 5},
              {" =>        D4_022                 ", nullptr, 75, 75, 1}};
    case 104:
    case 105:
      return {{" =>        D2_200              D2_002", nullptr, 64, 65, 2},
              {" =>        D4_400                   D4_004                   D4_220                     D4_202 ", nullptr, 70, 73, 4}};
    case 106:
    case 107:
      return {{" =>        D2_200              D2_002", nullptr, 64, 65, 2},
              {" =>        D4_400                   D4_004                   D4_112                    D4_211 ", nullptr, 70, 73, 4}};
    case 108:
    case 109:
    case 110:
    case 111:
    case 112:
      return {{" =>        D2_200              D2_002", nullptr, 64, 65, 2},
              {" =>        D4_400                   D4_004                   D4_112", nullptr, 70, 72, 3}};
    case 113:
    case 114:
      return {{" =>        D2_200", nullptr, 64, 64, 1}, {" =>        D4_400                   D4_220", nullptr, 70, 71, 2}};
    // An unlisted ModS gives no groups, so a caller's loop simply prints nothing.
    default:
      return {};
  }
}

// The S_HKL strain sets by Strain-Model.
std::vector<Slot_Group> strain_groups(int model) {
  const char* w1 = " =>           S_400                      S_040                      S_004                      S_220                        S_202 ";
  const char* n1 = " =>    S_400       S_040       S_004       S_220       S_202 ";
  switch (model) {
    case 1:
      return {{w1, n1, 18, 22, 5},
              {" =>           S_022                      S_211                      S_121                      S_112                        S_301",
               " =>    S_022       S_211       S_121       S_112       S_301", 23, 27, 5},
              {" =>           S_301                      S_130                      S_103                      S_013                        S_031",
               " =>    S_301       S_130       S_103       S_013       S_031", 28, 32, 5}};
    case 2:
      return {{" =>           S_400                      S_040                      S_004                      S_220                      S_202 ", n1,
               18, 22, 5},
              {" =>           S_022                      S_121                      S_301                      S_103",
               " =>    S_022       S_121       S_301       S_103", 23, 26, 4}};
    case -2:
      return {{w1, n1, 18, 22, 5},
              {" =>           S_022                      S_112                      S_310                      S_130",
               " =>    S_022       S_112       S_310       S_130", 23, 26, 4}};
    case 3:
      return {{" =>            S_400                       S_040                       S_004                       S_220                         "
               "S_202                       S_022",
               " =>    S_400       S_040       S_004       S_220       S_202       S_022", 18, 23, 6}};
    case 4:
    case 5:
      return {{" =>             S_400                        S_004                        S_220                        S_202",
               " =>    S_400       S_004       S_220       S_202", 18, 21, 4}};
    case 6:
    case 7:
      return {{" =>             S_400                        S_004                        S_112                        S_211",
               " =>    S_400       S_004       S_112       S_211", 18, 21, 4}};
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
      return {{" =>             S_400                        S_004                        S_112", " =>    S_400       S_004       S_112",
               18, 20, 3}};
    case 13:
    case 14:
      return {{" =>             S_400                        S_220", " =>    S_400       S_220", 18, 19, 2}};
    default:
      return {};
  }
}

// View of one phase in one pattern, shared by the listing functions. It holds references into the
// job and the global results, so it must not outlive them, and v(k) reads the current parameter
// value rather than a copy.
struct Ctx {
  const Pattern_Phase_Type& pp;
  const Refine_Phase_Type& ph;
  const Results_Units& u;
  bool out, sum, rpa;
  float v(int k) const { return pp.Params.Values(k); }
  float d(int k) const { return Profile_Results.Shift(k); }
  float s(int k) const { return Profile_Results.Sigma(k); }
  // Appends value, shift, sigma for each slot in turn, the order expected by layouts built on a
  // repeated 3f item. It does not clear the vector, so a title can be placed first.
  void triples(std::vector<io::FmtArg>& a, int first, int last) const {
    for (int k = first; k <= last; ++k) a.emplace_back(v(k)), a.emplace_back(d(k)), a.emplace_back(s(k));
  }
  // values of first..last, then their sigmas
  void values_sigmas(std::vector<io::FmtArg>& a, int first, int last) const {
    for (int k = first; k <= last; ++k) a.emplace_back(v(k));
    for (int k = first; k <= last; ++k) a.emplace_back(s(k));
  }
};

// The rpa flag needs both the full listing and a positive Rpa option, so rpa records are never
// written without the summary ones.
Ctx context(int ip, int iph, const Job_Model_Type& job) {
  const auto& S = Shift_Results;
  return Ctx{job.Patterns(ip).Phase(iph), job.Phases(iph), S.units, S.Cycle_Listing, S.Full_Listing,
             S.Full_Listing && job.Options.Rpa > 0};
}

// Builds a repeated-group layout: head "1x,", n 4 and item "3f8.4,1x" give "(1x,4(3f8.4,1x))",
// which is one row of four value, shift, sigma triples.
std::string repeat_layout(std::string_view head, int n, std::string_view item) {
  return std::string("(") + std::string(head) + std::to_string(n) + "(" + std::string(item) + "))";
}

}  // namespace

// Lists the extra phase parameters stored after the first Base_Phase_Param_Count slots, taking
// values from pattern 1 alone. Amplitude limits are applied on the way, so the call changes the
// model even when both listings are off.
void Amplitude_Results(int iph, Job_Model_Type& job) {
  auto& ph = job.Phases(iph);
  if (ph.Furth < 1 || job.Patterns.size() < 1 || iph > job.Patterns(1).Phase.size()) return;
  const auto& S = Shift_Results;
  const auto& W = Profile_Results;
  const auto& u = S.units;
  const bool out = S.Cycle_Listing, sum = S.Full_Listing;
  auto& v = job.Patterns(1).Phase(iph).Params.Values;
  const int aJ = std::abs(ph.Jbt);
  const auto& md = ph.Modes;
  // displacive amplitudes, then (Jbt -6) the magnetic ones, then the
  // occupational ones, each kind with its own limit
  const int ns = aJ == 6 ? md.N_amplitudes : ph.Furth;
  // Extra parameters are ordered displacive, magnetic, occupational. With Jbt -6, 4 displacive and
  // 2 magnetic amplitudes and Furth 8, entries 1-4, 5-6 and 7-8 belong to the three kinds. For
  // other types ns is Furth, so every entry counts as the first kind.
  const int nm = ph.Jbt == -6 ? md.N_magnetic_amplitudes : 0;
  if (aJ == 4) {
    if (out) put(u.out, "(/,/,a,/,a)", " => TLS parameters ==>", "     Name            Value         Shift         Sigma");
    if (sum) put(u.sum, "(/,a,/,a)", " => TLS parameters  ==>", "        Name               Value         Sigma");
  } else if (aJ == 6) {
    if (out)
      put(u.out, "(/,/,a,/,a)", " => Amplitudes of symmetry modes ==>",
          "        Name             Value         Shift         Sigma");
    if (sum)
      put(u.sum, "(/,a,/,a)", " => Amplitudes of symmetry modes  ==>", "          Name            Value         Sigma");
  }
  // Caps the loop so that slot never passes N_Phase_Params, even if Furth asks for more entries
  // than the arrays hold.
  const int last = std::min(ph.Furth, N_Phase_Params - Base_Phase_Param_Count);
  for (int k = 1; k <= last; ++k) {
    const int slot = Base_Phase_Param_Count + k;
    // A reference, not a copy: the clamps below write straight into the pattern's parameter, and
    // the listed value is the clamped one. Shift and sigma are printed as recorded.
    float& a = v(slot);
    // the record of step 1 keeps the value before the clamp
    if (aJ == 6 && k <= ns && md.Max_Amplitude_Given) a = std::clamp(a, -md.Max_Amplitude, md.Max_Amplitude);
    if (k > ns && k <= ns + nm && md.Max_Magnetic_Amplitude_Given)
      a = std::clamp(a, -md.Max_Magnetic_Amplitude, md.Max_Magnetic_Amplitude);
    // The magnetic heading goes out just before the first magnetic entry, so it splits the table
    // under the same column titles. In the example with 4 displacive amplitudes that is at k = 5.
    if (nm > 0 && k == ns + 1) {
      if (out) put(u.out, "(/,a,/)", " => Amplitudes of magnetic symmetry modes ==>");
      if (sum) put(u.sum, "(/,a,/)", " => Amplitudes of magnetic symmetry modes ==>");
    }
    const std::string name = korv::fixed_text(ph.Extra_Par_Name(slot), 14);
    const float sg = W.Sigma(slot);
    if (out) put(u.out, "(4x,a,3f14.6)", name, a, W.Shift(slot), sg);
    if (sum) {
      // Flags a small amplitude whose sigma is more than half its size. For 0.05 with sigma 0.03
      // the ratio is 0.06 / 0.05 = 1.2 and it is marked; with sigma 0.02 it is 0.8 and it is not.
      // The lower bounds leave out values and sigmas that are practically zero, which also keeps
      // the division away from zero. Nothing is altered, only the text is added.
      const bool nullify = std::fabs(a) > 0.0001f && std::fabs(a) < 0.07f && sg > 0.0001f && 2.0f * sg / std::fabs(a) > 1.0f;
      put(u.sum, "(5x,a,2f14.6,a)", name, a, sg, nullify ? " => Amplitude candidate to be nullified" : "");
    }
  }
  if (sum) put(u.sum, "(/,a)", " ");
}

// Slots of the scale factors 1..24 of integrated-intensity data.
constexpr int Scale_Slots[24] = {1, 2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};

// Which listings are written follows the out and sum arguments, not the flags held in the context.
// N_Domains decides the form: with domains there is one scale factor and a set of fractions,
// without them a plain list of scale factors.
void Integrated_Intensity_Results(int ip, int iph, bool out, bool sum, const Job_Model_Type& job) {
  const Ctx c = context(ip, iph, job);
  // The upper limit of 24 keeps every index k < N inside Scale_Slots.
  const int N = std::clamp(c.ph.N_Domains, 0, 24);
  const int NS = c.ph.Pattern(ip).Num_ScaleFact;
  const char* pad = "     ";
  // fraction k (k < N) is scale factor k + 1; fraction N is derived
  float fN = 1.0f, sN = 0.0f;
  // The last fraction is what the others leave of 1, and its sigma is the root of the summed
  // squares, with no correlation terms. For N = 3, fractions 0.5 and 0.3 with sigmas 0.03 and 0.04
  // give 0.2 and 0.05. For N = 1 the loop does not run and the single fraction is 1 with sigma 0.
  for (int k = 1; k < N; ++k) {
    const int slot = Scale_Slots[k];
    fN -= c.v(slot);
    sN += c.s(slot) * c.s(slot);
  }
  sN = std::sqrt(sN);
  std::vector<io::FmtArg> a;
  // a group of entries: scale factors first..first+count-1 (offset 0) or
  // fractions (offset 1), as triples or pairs
  auto group = [&](int unit, const char* title, int first, int count, int offset, bool triples) {
    a.clear();
    a.emplace_back(title);
    for (int k = first; k < first + count; ++k) {
      const int idx = k - 1 + offset;
      const int slot = idx < 24 ? Scale_Slots[idx] : 0;
      a.emplace_back(pad);
      a.emplace_back(slot ? c.v(slot) : 0.0f);
      if (triples) a.emplace_back(slot ? c.d(slot) : 0.0f);
      a.emplace_back(slot ? c.s(slot) : 0.0f);
    }
    const std::string n = std::to_string(count);
    // The repeat count must equal the number of entries appended above, each a pad string followed
    // by three or two numbers. For six triples this yields "(/,a,/,6(a,3f16.6,/))".
    put_args(unit, "(/,a,/," + n + (triples ? "(a,3f16.6,/))" : "(a,2f16.6,/))"), a);
  };
  static constexpr const char* fraction_titles[4] = {" => Domain Fractions ( 1: 5): ", " => Domain Fractions ( 6:11): ",
                                                     " => Domain Fractions (12:17): ", " => Domain Fractions (18:23): "};
  static constexpr const char* scale_titles[4] = {" => Scale factors ( 1: 6): ", " => Scale factors ( 7:12): ",
                                                  " => Scale factors (13:18): ", " => Scale factors (19:24): "};
  // The count 7 written in both layouts matches slots 13 to 19, so the loop bounds and the layouts
  // have to change together.
  auto extinction = [&](int unit, const char* title, bool triples) {
    a.clear();
    a.emplace_back(title);
    for (int k = 13; k <= 19; ++k) {
      a.emplace_back(pad), a.emplace_back(c.v(k));
      if (triples) a.emplace_back(c.d(k));
      a.emplace_back(c.s(k));
    }
    put_args(unit, triples ? "(/,a,/,7(a,3f16.6,/))" : "(/,a,/,7(a,2f16.6,/))", a);
  };
  if (out) {
    if (N > 0) {
      put(c.u.out, "(/,a,3f16.6,/)", " => Scale factor : ", c.v(1), c.d(1), c.s(1));
      group(c.u.out, fraction_titles[0], 1, 5, 1, true);
      // Strictly greater, because fraction N is derived and gets its own line below. With N = 6
      // the first block is enough; with N = 7 fraction 6 is a stored one and the 6:11 block is
      // added.
      for (int g = 1; g <= 3; ++g)
        if (N > 6 * g) group(c.u.out, fraction_titles[g], 6 * g, 6, 1, true);
      put(c.u.out, "(a,i2,a,2f16.6,/)", " => Domain Fraction  ( ", N, "): ", fN, sN);
    } else {
      group(c.u.out, scale_titles[0], 1, 6, 0, true);
      // Factors come in blocks of six and the first is printed whatever NS is. NS = 7 adds block
      // 7-12, and NS = 12 adds no more than that.
      for (int g = 1; g <= 3; ++g)
        if (NS > 6 * g) group(c.u.out, scale_titles[g], 6 * g + 1, 6, 0, true);
    }
    extinction(c.u.out, " => Extinction Parameters: ", true);
    if (job.Patterns(ip).Uni != 10) {
      put(c.u.out, "(/,a)", " => Lambda/2 param: ");
      put(c.u.out, "(a,3f16.6)", "      ", c.v(35), c.d(35), c.s(35));
    }
  }
  if (sum) {
    put(c.u.sum, "(/,a,/,/)", " ==> OVERALL PARAMETERS:");
    if (N > 0) {
      put(c.u.sum, "(/,a,2f16.6,/)", " => Scale factor           : ", c.v(1), c.s(1));
      for (int k = 1; k <= N; ++k) {
        // Slot 0 marks the derived last fraction, which has no parameter of its own, and makes the
        // line fall back to fN and sN.
        const int slot = k < N ? Scale_Slots[k] : 0;
        put(c.u.sum, "(a,i2,a,2f16.6)", " => Domain fraction ( ", k, "):  ", slot ? c.v(slot) : fN, slot ? c.s(slot) : sN);
      }
    } else {
      group(c.u.sum, scale_titles[0], 1, 6, 0, false);
      for (int g = 1; g <= 3; ++g)
        if (NS > 6 * g) group(c.u.sum, scale_titles[g], 6 * g + 1, 6, 0, false);
    }
    extinction(c.u.sum, " => Extinction parameters: ", false);
  }
}

// The test is on Ph_Shift of this pattern, not on the three parameters, so they are listed even
// when all of them are zero.
void Phase_Zero_Shift_Results(int ip, int iph, const Job_Model_Type& job) {
  const Ctx c = context(ip, iph, job);
  if (c.ph.Pattern(ip).Ph_Shift == 0.0f) return;
  const char* title = " =>  Phase-dependent shift parameters ";
  const char* labels[3] = {"       Zero_Ph: ", "      SyCos_Ph: ", "      SySin_Ph: "};
  if (c.out) {
    put(c.u.out, "(/,/,a)", title);
    for (int k = 95; k <= 97; ++k) put(c.u.out, "(a,3f14.6)", labels[k - 95], c.v(k), c.d(k), c.s(k));
  }
  if (c.sum) {
    put(c.u.sum, "(/,/,a)", title);
    for (int k = 95; k <= 97; ++k) put(c.u.sum, "(a,2f14.6)", labels[k - 95], c.v(k), c.s(k));
  }
}

// Checks and repairs the March-Dollase values before listing them, so it must run even when
// nothing is printed. Warnings go to the message channel and to the .out unit regardless of the
// listing flags.
void Multiaxial_Orientation_Results(int ip, int iph, Job_Model_Type& job) {
  auto& pat = job.Patterns(ip);
  if (pat.Nor != 2 && pat.Nor != 3) return;
  auto& pp = pat.Phase(iph).Params;
  const auto& php = job.Phases(iph).Pattern(ip);
  // Limits the axes to the size of the local arrays, which are indexed from 1 and leave element 0
  // unused.
  const int naxes = std::clamp(php.naxes, 0, Max_Pref_Axes);
  if (naxes < 1) return;
  const auto& W = Profile_Results;
  const auto& u = Shift_Results.units;
  float r[Max_Pref_Axes + 1], sr[Max_Pref_Axes + 1], f[Max_Pref_Axes + 1], sf[Max_Pref_Axes + 1];
  auto warn = [&](std::string_view text) {
    Show_Message(text);
    put(u.out, "(a)", text);
  };
  // back to the value before the cycle, whatever path moved it
  auto take_back = [&](int k) {
    pp.Values(k) = W.Before(k);
    pp.Codes(k) *= 0.5f;
  };
  for (int i = 1; i <= naxes; ++i) {
    // Each axis owns two neighbouring slots: r and fraction are 85 and 86 for axis 1, 87 and 88
    // for axis 2.
    const int kr = 83 + 2 * i, kf = 84 + 2 * i;
    // Copied before any correction, so the table below shows what the cycle produced even where
    // the stored parameter has been taken back.
    r[i] = pp.Values(kr), sr[i] = W.Sigma(kr), f[i] = pp.Values(kf), sf[i] = W.Sigma(kf);
    if (r[i] < 0.0f || r[i] > 3.0f) {
      warn(" WARNING, March-Dollase parameter diverging, fixed to previous value: Multiplier divided by 2");
      take_back(kr);
    }
    if (f[i] < 0.0f || f[i] > 1.0f) {
      warn(" WARNING, Multi-axial MD fraction parameter diverging, fixed to previous value: Multiplier divided by 2");
      take_back(kf);
    }
  }
  // Closes the fractions to a sum of 1 by replacing the last one, whatever was refined for it.
  // Three axes with 0.5 and 0.2 store 0.3 for the third; a single axis gets 1.
  float rest = 1.0f;
  for (int i = 1; i < naxes; ++i) rest -= f[i];
  f[naxes] = rest;
  pp.Values(84 + 2 * naxes) = rest;
  if (rest < 0.0f) {
    warn(" WARNING, Inconsistent Multi-axial MD fraction parameters, fixing all to 1.0/naxes");
    // Overwrites all fractions, including any just taken back, so three axes restart from about
    // 0.333 each. The r parameters are left alone.
    for (int i = 1; i <= naxes; ++i) pp.Values(84 + 2 * i) = 1.0f / static_cast<float>(naxes);
  }
  auto lines = [&](int unit) {
    put(unit, "(/,/,a)", " =>  March-Dollase multi-axial model for preferred orientation ");
    put(unit, "(a,i5)", "     Number of Preferred Orientation Directions: ", naxes);
    if (pat.Nor == 3) put(unit, "(a,i5)", "     Number of Steps for Integration of cones around (hkl): ", php.N_Int_steps);
    put(unit, "(a)", "     Pref-hkl         March-Dollase(r)          Fraction  ");
    for (int i = 1; i <= naxes; ++i)
      put(unit, "(3f6.2,2(f12.4,f9.4))", php.Pcr.PO_Axes(1, i), php.Pcr.PO_Axes(2, i), php.Pcr.PO_Axes(3, i), r[i], sr[i],
          f[i], sf[i]);
  };
  if (Shift_Results.Cycle_Listing) lines(u.out);
  if (Shift_Results.Full_Listing) lines(u.sum);
}

// ModS selects both the slots and the layout: 1 and 2 use slots 38-40, the codes of 101 and above
// together with -102 use the named groups, and small negative values use one slot per hkl
// condition.
void Peak_Shift_Results(int ip, int iph, const Job_Model_Type& job) {
  const Ctx c = context(ip, iph, job);
  if (c.ph.Sol == 0) return;
  const int mods = c.ph.ModS;
  std::vector<io::FmtArg> a;
  if (c.out) {
    put(c.u.out, "(/,/,a,/)", " => Additional Shift Parameters");
    if (mods == 1 || mods == 2) {
      put(c.u.out, "(a)", "    Shift1   delta   Sigma   Shift2   delta   Sigma   Shift3   delta   Sigma ");
      a.clear();
      c.triples(a, 38, 40);
      // The layout has room for five triples, but only the three of slots 38 to 40 are supplied.
      put_args(c.u.out, "(1x,5(3f8.4,1x))", a);
    } else if ((mods >= 101 && mods <= 114) || mods == -102) {
      bool first_group = true;
      for (const auto& g : shift_groups(mods)) {
        put(c.u.out, "(a)", g.header);
        const bool triclinic_first = mods == 101 && first_group;
        // Six triples share this row, so it uses narrower fields: 1 + 6 x 22 = 133 columns,
        // against 151 with the 3f8.4 form used for the other groups.
        const std::string layout = triclinic_first ? "(1x,6(3f7.3,1x))" : repeat_layout("1x,", g.n, "3f8.4,1x");
        // Advances a full row at a time, and the min stops the last row at g.last. For slots 64-68
        // with n = 4 the rows are 64-67 and then 68 alone.
        for (int k = g.first; k <= g.last; k += g.n) {
          a.clear();
          c.triples(a, k, std::min(k + g.n - 1, g.last));
          put_args(c.u.out, layout, a);
        }
        first_group = false;
      }
    } else if (mods <= -2 && mods >= -Max_Shift_Conditions) {
      // The negated ModS is the number of conditions, and condition m has its parameter in slot 63
      // + m: ModS -3 prints slots 64, 65 and 66, each beside its five integers.
      for (int m = 1; m <= -mods; ++m) {
        const auto& q = c.ph.Shift_Integers;
        put(c.u.out, "(3x,5(i3,a),3f12.5)", q(1, m), "H + ", q(2, m), "K + ", q(3, m), "L = ", q(4, m), "n +/- ", q(5, m),
            "   Shift-param:", c.v(63 + m), c.d(63 + m), c.s(63 + m));
      }
    }
    put(c.u.out, "(/,/)");
  }
  if (c.sum) {
    put(c.u.sum, "(/,a,/)", " => Additional Shift Parameters");
    if (mods == 1 || mods == 2) {
      put(c.u.sum, "(22x,a)", " Shift1    Shift2    Shift3");
      // Values on the first row and their sigmas below them, both indented by 22 columns to line
      // up with the heading.
      put(c.u.sum, "(22x,3f10.5,/,22x,3f10.5)", c.v(38), c.v(39), c.v(40), c.s(38), c.s(39), c.s(40));
    } else if (mods <= -2 && mods >= -Max_Shift_Conditions) {
      for (int m = 1; m <= -mods; ++m) {
        const auto& q = c.ph.Shift_Integers;
        put(c.u.sum, "(3x,5(i3,a),2f12.5)", q(1, m), "H + ", q(2, m), "K + ", q(3, m), "L = ", q(4, m), "n +/- ", q(5, m),
            "   Shift-param:", c.v(63 + m), c.s(63 + m));
      }
    }
  }
}

// Size_Model from -2 to -9 gives the number of conditions directly, with parameters from slot 51
// on, so -9 ends at slot 59. The loop also stops at the second extent of the condition table, so a
// shorter table is never read past its end.
void Size_Condition_Results(int ip, int iph, const Job_Model_Type& job) {
  const Ctx c = context(ip, iph, job);
  const int model = c.ph.Size_Model;
  if (model > -2 || model < -9) return;
  const char* title = " => Size-broadening parameters + hkl-conditions:";
  const auto& q = c.ph.Size_Line_Values;
  auto lines = [&](int unit, bool with_shift) {
    put(unit, "(/,a)", title);
    for (int m = 1; m <= -model && m <= q.extent(2); ++m) {
      if (with_shift) {
        put(unit, "(3x,5(f6.2,a),3f12.5)", q(1, m), " H + ", q(2, m), " K + ", q(3, m), " L = ", q(4, m), " n +/- ",
            q(5, m), "   Size-param:", c.v(50 + m), c.d(50 + m), c.s(50 + m));
      } else {
        put(unit, "(3x,5(f6.2,a),2f12.5)", q(1, m), " H + ", q(2, m), " K + ", q(3, m), " L = ", q(4, m), " n +/- ",
            q(5, m), "   Size-param:", c.v(50 + m), c.s(50 + m));
      }
    }
  };
  if (c.out) lines(c.u.out, true);
  if (c.sum) lines(c.u.sum, false);
}

// Reads the same slots 51-59 as the hkl size conditions. The two cannot both print, because this
// one needs Size_Model above 14 and the other a negative one.
void Size_Coefficient_Results(int ip, int iph, const Job_Model_Type& job) {
  const Ctx c = context(ip, iph, job);
  if (c.ph.Size_Model <= 14) return;
  const char* title = c.ph.Size_Model == 30 ? " => Quadratic form coefficients (size): h2  k2  l2  2hk  2hl  2kl"
                                            : " => Spherical Harmonics coeff.(size):";
  std::vector<io::FmtArg> a;
  if (c.out) {
    a.clear();
    a.emplace_back(title);
    c.triples(a, 51, 59);
    put_args(c.u.out, "(/,a,3(/,3(1x,3f14.6)))", a);
  }
  if (c.sum) {
    a.clear();
    a.emplace_back(title);
    // Pairs each value with its sigma, as the repeated 2f11.5 item needs, rather than listing all
    // values first.
    for (int k = 51; k <= 59; ++k) a.emplace_back(c.v(k)), a.emplace_back(c.s(k));
    put_args(c.u.sum, "(/,a,3(/,3(1x,2f11.5)))", a);
  }
}

// Needs Str equal to 0, while the strain coefficient block needs 1, 3 or 4, so slots 21 to 25 are
// never listed under both headings.
void Additional_Strain_Results(int ip, int iph, const Job_Model_Type& job) {
  const Ctx c = context(ip, iph, job);
  if (!(c.ph.Strain_Model > 8 && c.ph.Str == 0)) return;
  std::vector<io::FmtArg> a;
  if (c.out) {
    put(c.u.out, "(/,/,a,/,/)", " => Additional strain parameters:");
    c.triples(a, 21, 25);
    put_args(c.u.out, "(1x,5(3f8.2,1x))", a);
    put(c.u.out, "(/,/)");
  }
  if (c.sum) {
    put(c.u.sum, "(/,a,/)", " => Additional strain parameters ==>");
    a.clear();
    c.values_sigmas(a, 21, 25);
    put_args(c.u.sum, "(5f10.5,/,5f10.5)", a);
  }
}

// Three exclusive forms: S_HKL sets for Str 1 or 3 with a strain model, ten generalized parameters
// in slots 18-27 for the same Str with model 0, and spherical harmonics in those slots for Str 4.
// Only the first two write rpa records.
void Strain_Coefficient_Results(int ip, int iph, const Job_Model_Type& job) {
  const Ctx c = context(ip, iph, job);
  const int str = c.ph.Str, model = c.ph.Strain_Model;
  std::vector<io::FmtArg> a;
  if ((str == 1 || str == 3) && model != 0) {
    if (c.out) put(c.u.out, "(/,a,/)", " => Generalized S_HKL strain parameters:");
    if (c.sum) put(c.u.sum, "(/,a,/)", " => Generalized S_HKL strain parameters ==>");
    int group = 0;
    // A model without a set leaves this loop empty, and then only the heading above appears.
    for (const auto& g : strain_groups(model)) {
      ++group;
      if (c.out) {
        put(c.u.out, "(a)", g.header);
        a.clear();
        c.triples(a, g.first, g.last);
        put_args(c.u.out, repeat_layout("1x,", g.n, "3f12.6,1x"), a);
      }
      // One row of values and one of sigmas: n = 4 gives "(4f12.6,/,4f12.6)". The two overrides
      // for model 1 change decimals only and keep the 12-column fields under the narrow header.
      std::string vs = "(" + std::to_string(g.n) + "f12.6,/," + std::to_string(g.n) + "f12.6)";
      if (model == 1 && group == 1) vs = "(5f12.6,/,5f12.5)";
      if (model == 1 && group == 2) vs = "(5f12.5,/,5f12.6)";
      if (c.sum) {
        put(c.u.sum, "(a)", g.narrow);
        a.clear();
        c.values_sigmas(a, g.first, g.last);
        put_args(c.u.sum, vs, a);
      }
      if (c.rpa) {
        a.clear();
        // In the rpa records a label leads each row, GSTR before the values and SIGM before the
        // sigmas, so the layout has one text field ahead of each repeated number group.
        a.emplace_back("GSTR ");
        for (int k = g.first; k <= g.last; ++k) a.emplace_back(c.v(k));
        a.emplace_back("SIGM ");
        for (int k = g.first; k <= g.last; ++k) a.emplace_back(c.s(k));
        const std::string n = std::to_string(g.n);
        put_args(c.u.rpa, "(a," + n + "f12.6,/,a," + n + "f12.6)", a);
      }
    }
  } else if ((str == 1 || str == 3) && model == 0) {
    if (c.out) {
      put(c.u.out, "(/,/,a,/,/)", " => Generalized strain parameters:");
      a.clear();
      c.triples(a, 18, 22);
      put_args(c.u.out, "(1x,5(3f8.2,1x))", a);
      put(c.u.out, "(/,/)");
      a.clear();
      c.triples(a, 23, 27);
      put_args(c.u.out, "(1x,5(3f8.2,1x))", a);
    }
    if (c.sum) {
      put(c.u.sum, "(/,a,/)", " => Generalized strain parameters ==>");
      // Two passes of five slots, 18-22 and 23-27, each writing a row of values followed by a row
      // of sigmas.
      for (int first : {18, 23}) {
        a.clear();
        c.values_sigmas(a, first, first + 4);
        put_args(c.u.sum, "(5f10.5,/,5f10.5)", a);
      }
      put(c.u.sum, "(a)", " ");
    }
    if (c.rpa) {
      for (int first : {18, 23}) {
        a.clear();
        a.emplace_back("GSTR ");
        for (int k = first; k <= first + 4; ++k) a.emplace_back(c.v(k));
        a.emplace_back("SIGM ");
        for (int k = first; k <= first + 4; ++k) a.emplace_back(c.s(k));
        put_args(c.u.rpa, "(a,5f10.5,/,a,5f10.5)", a);
      }
    }
  } else if (str == 4) {
    if (c.out) {
      put(c.u.out, "(/,/,a,/,/)", " => Spherical harmonics strain parameters:");
      a.clear();
      c.triples(a, 18, 22);
      put_args(c.u.out, "(1x,5(3f12.6,1x))", a);
      put(c.u.out, "(/,/)");
      a.clear();
      c.triples(a, 23, 27);
      put_args(c.u.out, "(1x,5(3f12.6,1x))", a);
    }
    if (c.sum) {
      put(c.u.sum, "(/,a,/)", " => Spherical harmonics strain parameters ==>");
      for (int first : {18, 23}) {
        a.clear();
        c.values_sigmas(a, first, first + 4);
        put_args(c.u.sum, "(5f12.6,/,5f12.6)", a);
      }
      put(c.u.sum, "(a)", " ");
    }
  }
}

// Slot 33 is listed only when a strain model is set and the pattern phase has Npr above 6.
void Strain_Mixing_Results(int ip, int iph, const Job_Model_Type& job) {
  const Ctx c = context(ip, iph, job);
  if (c.ph.Strain_Model == 0 || c.pp.Npr <= 6) return;
  const char* title = " =>   Lorentzian-Anisotropic-Strain Mixing Parameter";
  if (c.out) put(c.u.out, "(/,a,/,5x,3f12.6)", title, c.v(33), c.d(33), c.s(33));
  if (c.sum) put(c.u.sum, "(/,a,/,5x,2f12.6)", title, c.v(33), c.s(33));
}

// Str 3 satisfies both this block and the strain coefficient one, so such a phase lists strain and
// size parameters; Str 2 lists size alone.
void Generalized_Size_Results(int ip, int iph, const Job_Model_Type& job) {
  const Ctx c = context(ip, iph, job);
  if (c.ph.Str != 2 && c.ph.Str != 3) return;
  std::vector<io::FmtArg> a;
  if (c.out) {
    put(c.u.out, "(/,/,a,/,/)", " => Generalized size parameters ==>");
    c.triples(a, 51, 56);
    // Six triples make 18 numbers, split over two rows of nine, so each row covers three slots.
    put_args(c.u.out, "(2x,9f12.4,/,2x,9f12.4)", a);
  }
  // The argument list is built once and shared by the summary and rpa records, so nothing may be
  // added to it between the two writes.
  if (c.sum || c.rpa) {
    a.clear();
    c.values_sigmas(a, 51, 56);
  }
  if (c.sum) {
    put(c.u.sum, "(/,a,/)", " => Generalized size parameters ==>");
    put_args(c.u.sum, "(6f12.6,/,6f12.6)", a);
    put(c.u.sum, "(a)", " ");
  }
  if (c.rpa) put_args(c.u.rpa, "(6f12.6,/,6f12.6)", a);
}

void Selected_Reflection_Results(int ip, int iph, const Job_Model_Type& job) {
  const Ctx c = context(ip, iph, job);
  const int nsp = c.pp.Nsp_Ref;
  if (!c.out || nsp <= 0) return;
  put(c.u.out, "(/,/,a,/,a,a)", " => Parameters of special reflections selected by the user:",
      "   h   k   l  nvk      D-HG^2      Sigma       D-HL       Sigma       Shift       Sigma",
      "     Del_U/sig1    Sigma     Del_Y/gam2    Sigma");
  const auto& pat = job.Patterns(ip);
  const char* layout = pat.Uni == 1 ? "(3i4,i5,2f12.3,8f12.5)" : "(3i4,i5,10f12.5)";
  int before = 0;  // selected reflections of the phases before this one
  // Selected reflections of a pattern are numbered through all its phases, so those of earlier
  // phases move this phase's slots up. Negative counts are taken as none.
  for (int f = 1; f < iph && f <= pat.Phase.size(); ++f) before += std::max(pat.Phase(f).Nsp_Ref, 0);
  const auto& special = c.ph.Pattern(ip).Pcr.Special;
  for (int m = 1; m <= nsp; ++m) {
    // Five consecutive slots per reflection, placed after the extra phase parameters. With Furth
    // 3, two reflections in earlier phases and m = 1, base is 98 + 3 + 10 = 111 and the row uses
    // slots 111 to 115.
    const int base = 98 + c.ph.Furth + 5 * (before + m - 1);
    // Stops as soon as a reflection's five slots would not fit completely in the parameter array;
    // later ones lie higher still.
    if (base + 4 > N_Phase_Params) break;
    Special_Reflection_Type r;
    // When fewer reflections are stored than counted, the row keeps the default-constructed
    // indices and still prints its parameters.
    if (m <= static_cast<int>(special.size())) r = special[static_cast<std::size_t>(m - 1)];
    put(c.u.out, layout, r.h, r.k, r.l, r.nvk, c.v(base), c.s(base), c.v(base + 1), c.s(base + 1), c.v(base + 2),
        c.s(base + 2), c.v(base + 3), c.s(base + 3), c.v(base + 4), c.s(base + 4));
  }
}

// The call order is the order of the blocks in the listings. The job is passed as modifiable
// because the orientation block may correct parameters and codes; the other blocks take it as
// const. Amplitudes and integrated-intensity results are not part of this sequence.
void Profile_Further_Blocks(int ip, int iph, Job_Model_Type& job) {
  Phase_Zero_Shift_Results(ip, iph, job);
  Multiaxial_Orientation_Results(ip, iph, job);
  Peak_Shift_Results(ip, iph, job);
  Additional_Strain_Results(ip, iph, job);
  Size_Condition_Results(ip, iph, job);
  Size_Coefficient_Results(ip, iph, job);
  Strain_Coefficient_Results(ip, iph, job);
  Strain_Mixing_Results(ip, iph, job);
  Generalized_Size_Results(ip, iph, job);
  Selected_Reflection_Results(ip, iph, job);
}

}  // namespace refine
