/*
 * Repeated measurements of one reflection are reduced to a weighted mean with a sigma, and the
 * result is written to report files and to reflection files. One grouping routine does the
 * arithmetic for both drivers; they differ in where the observations come from and in the
 * equivalence test handed to it. That routine sorts the caller's vector in place, and its groups
 * refer to sorted positions counted from 1, so a vector and its result must be used together and
 * the vector left in that order. Each driver gathers observations, groups them, then writes the
 * group lines, a group being represented by its first member.
 */
#include "refine_sx_merging.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "korv_crystal_metrics.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_reflections_utilities.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_integrated_intensities.h"
#include "refine_job_model.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_sx_least_squares.h"

namespace refine {

Merge_Result Merge_Equivalent_Observations(std::vector<Merge_Observation>& obs, const Merge_Equivalence& equivalent) {
  const int n = static_cast<int>(obs.size());
  // Stability matters: among equal s the input order survives, and the earliest input observation
  // opens the group and lends it its indices, phase and calculated value.
  std::stable_sort(obs.begin(), obs.end(), [](const Merge_Observation& a, const Merge_Observation& b) { return a.s < b.s; });
  Merge_Result r;
  // Zero marks an observation that is still free. Positions count from 1, so a label can hold the
  // position of the opening member without clashing with that mark.
  r.label.assign(static_cast<size_t>(n) + 1, 0);
  auto at = [&obs](int i) -> const Merge_Observation& { return obs[static_cast<size_t>(i - 1)]; };
  double sum_sig = 0.0;
  for (int X = 1; X <= n; ++X) {
    if (r.label[X] != 0) continue;
    Merge_Group g;
    g.first = g.ini = g.fin = X;
    g.neqv = 1;
    r.label[X] = X;
    for (int U = X + 1; U <= n; ++U) {
      // Sorting by s lets the scan stop at the first observation outside the window. The distance
      // is taken from the opening member, not from the last one accepted, so the window cannot
      // drift along a chain of close values.
      if (std::abs(at(X).s - at(U).s) > 1.0e-5f) break;
      // an observation already in a group stays there
      if (r.label[U] != 0 || !equivalent(at(X), at(U))) continue;
      r.label[U] = X;
      ++g.neqv;
      // The range ini to fin may enclose members of other groups with the same s, which is why
      // later loops over it test the label as well.
      g.fin = U;
    }
    // weighted mean over the members; the mean sigma of the members
    double W = 0.0, sig = 0.0;
    for (int k = g.ini; k <= g.fin; ++k)
      if (r.label[k] == X) {
        // The weights need nonzero sigmas; both drivers replace values that are not positive by
        // 1e-6 before calling.
        W += 1.0 / (static_cast<double>(at(k).sig) * at(k).sig);
        sig += at(k).sig;
      }
    // For F = 10 and 20 with sigmas 1 and 2 the weights are 1 and 0.25, so W = 1.25 and the mean
    // is 15 / 1.25 = 12. The weighted variance is 0.8 * 4 + 0.2 * 64 = 16.
    double mean = 0.0, var = 0.0;
    for (int k = g.ini; k <= g.fin; ++k)
      if (r.label[k] == X) mean += (1.0 / (static_cast<double>(at(k).sig) * at(k).sig) / W) * at(k).F;
    for (int k = g.ini; k <= g.fin; ++k)
      if (r.label[k] == X) {
        const double d = mean - at(k).F;
        var += (1.0 / (static_cast<double>(at(k).sig) * at(k).sig) / W) * d * d;
      }
    const double sbar = sig / g.neqv;
    g.mean = static_cast<float>(mean);
    // In that example the scatter, 4, exceeds the mean sigma, 1.5, and is kept. A group of one has
    // no scatter and so keeps its own sigma.
    g.sigmean = static_cast<float>(std::sqrt(var) >= sbar ? std::sqrt(var) : sbar);
    sum_sig += g.sigmean;
    r.groups.push_back(g);
  }
  // internal agreement over the groups of more than one member
  double A1 = 0.0, A2 = 0.0, A3 = 0.0, A4 = 0.0;
  for (const Merge_Group& g : r.groups) {
    // A single observation agrees with itself by construction, so counting it would only enlarge
    // the denominators and lower the R values.
    if (g.neqv < 2) continue;
    double Sg = 0.0;
    for (int k = g.ini; k <= g.fin; ++k)
      if (r.label[k] == g.first) Sg += 1.0 / (static_cast<double>(at(k).sig) * at(k).sig);
    for (int k = g.ini; k <= g.fin; ++k) {
      if (r.label[k] != g.first) continue;
      const Merge_Observation& o = at(k);
      ++r.n_equivalent;
      const double d = g.mean - o.F;
      A1 += std::abs(d);
      A2 += o.F;
      // Dividing by Sg makes the weights of each group add up to one, so a group of many or
      // precise members does not outweigh the others through its total weight.
      A3 += d * d / (static_cast<double>(o.sig) * o.sig) / Sg;
      A4 += (static_cast<double>(o.F) / o.sig) * (static_cast<double>(o.F) / o.sig) / Sg;
    }
  }
  // The floor of 1 avoids a division by zero when no group has two members; both factors are then
  // 0. For the pair 10 and 20 with mean 12, R-internal is 100 * 10 / 30 = 33.3 and R-weighted is
  // 100 * sqrt(16 / 160) = 31.6.
  r.R_internal = static_cast<float>(100.0 * A1 / std::max(1.0, A2));
  r.R_weighted = static_cast<float>(100.0 * std::sqrt(A3 / std::max(1.0, A4)));
  r.Avg_Sigma = r.groups.empty() ? 0.0f : static_cast<float>(sum_sig / static_cast<double>(r.groups.size()));
  return r;
}

// The returned function keeps a reference to G, not a copy, so the space group must outlive every
// use of it.
Merge_Equivalence Symmetry_Equivalence(const korv::Space_Group_Type& G, bool friedel) {
  return [&G, friedel](const Merge_Observation& a, const Merge_Observation& b) {
    return korv::hkl_equivi(korv::Vec3i{{a.h, a.k, a.l}}, korv::Vec3i{{b.h, b.k, b.l}}, G, friedel);
  };
}

Merge_Equivalence Calculated_Value_Equivalence() {
  return [](const Merge_Observation& a, const Merge_Observation& b) { return std::abs(a.Ic - b.Ic) < 1.0e-4f; };
}

namespace {

namespace io = korv::io;

// Callers accept a unit only when it is greater than zero, so the initial -1 means that none was
// obtained.
int free_unit() {
  int lun = -1;
  korv::get_logunit(lun);
  return lun;
}

int open_replace(int lun, const std::string& name) { return Open_Run_Output(lun, name) ? io::io_ok : io::io_open_failed; }

// The detailed treatment of the data-reduction file: per group its member
// lines and the group line.  own_position: a member line carries its own
// sorted position, else that of its group's first member.
void write_detailed(int lun, const std::vector<Merge_Observation>& obs, const Merge_Result& r, bool kvec,
                    bool own_position) {
  io::write_fmt(lun, "(/,a)", "    DETAILED TREATMENT OF REFLECTIONS");
  io::write_fmt(lun, "(a,/)", "    =================================");
  if (!own_position && !kvec)
    io::write_line(lun, "  No    h   k   l   NEqv   Ini   Fin     <Fobs2>       Sigma       Sin(theta)/lambda");
  else if (kvec)
    io::write_line(lun, "  No    h   k   l  ivk NEqv   Ini   Fin     <Fobs2>       Sigma       Sin(theta)/lambda");
  else
    io::write_line(lun, "  No    h   k   l  NEqv   Ini   Fin     <Fobs2>       Sigma       Sin(theta)/lambda");
  // The 18 blanks stand in for the three i6 columns of the group line, which keeps member values
  // aligned above the mean and its sigma.
  const std::string gap(18, ' ');
  for (const Merge_Group& g : r.groups) {
    for (int k = g.ini; k <= g.fin; ++k) {
      if (r.label[k] != g.first) continue;
      const Merge_Observation& o = obs[static_cast<size_t>(k - 1)];
      const int no = own_position ? k : g.first;
      if (kvec)
        io::write_fmt(lun, "(i5,3i4,i3,a,2f12.3,12x,f10.4)", no, o.h, o.k, o.l, o.ivk, gap, o.F, o.sig, o.s);
      else
        io::write_fmt(lun, "(i5,3i4,a,2f12.3,12x,f10.4)", no, o.h, o.k, o.l, gap, o.F, o.sig, o.s);
    }
    const Merge_Observation& y = obs[static_cast<size_t>(g.first - 1)];
    if (kvec)
      io::write_fmt(lun, "(a,3i4,i3,3i6,2f12.3,/)", "   =>", y.h, y.k, y.l, y.ivk, g.neqv, g.ini, g.fin, g.mean,
                    g.sigmean);
    else
      io::write_fmt(lun, "(a,3i4,3i6,2f12.3,/)", "   =>", y.h, y.k, y.l, g.neqv, g.ini, g.fin, g.mean, g.sigmean);
  }
}

void write_summary(int lun, int n, const Merge_Result& r) {
  io::write_fmt(lun, "(/,a,i6)", " => Number of reflections read               : ", n);
  io::write_fmt(lun, "(a,i6)", " => Number of valid independent   reflections: ", static_cast<int>(r.groups.size()));
  io::write_fmt(lun, "(a,i6)", " => Number of equivalent          reflections: ", r.n_equivalent);
  io::write_fmt(lun, "(a,f6.2)", " => R-internal for equivalent reflections (%): ", r.R_internal);
  io::write_fmt(lun, "(a,f6.2)", " => R-weighted for equivalent reflections (%): ", r.R_weighted);
  io::write_fmt(lun, "(a,f6.2)", " => Average sigfob  equivalent reflections   : ", r.Avg_Sigma);
}

// The job's file name with a suffix: code + "_" + ph + "_" + p (numbers in
// full, so that phase 10 does not become an asterisk).
std::string phase_pattern_base(int ph, int p) {
  // The phase comes before the pattern, the reverse of the argument order of
  // Merge_Magnetic_Reflections: phase 2 of pattern 1 ends in "_2_1".
  return std::string(korv::trimmed(Control_File_Code)) + "_" + std::to_string(ph) + "_" + std::to_string(p);
}

}  // namespace

void Merge_Fourier_Reflections(int unit, int ph) {
  // 1. the records, in file order
  const bool memory = io::unit_name(unit).empty();
  // The name is fetched while the unit is still connected, since the file is reopened under it for
  // reading and again for writing.
  const std::string name = io::unit_name(unit);
  std::vector<std::string> lines;
  {
    std::string text;
    if (memory) {
      text = io::memory_contents(unit);
    } else {
      // Pending output has to reach the file before it is closed and read back from its first
      // line.
      io::flush_unit(unit);
      Close_Run_Unit(unit);
      io::OpenSpec how;
      how.status = io::FileStatus::Old;
      how.action = io::FileAction::Read;
      // If the file cannot be opened, the function returns with nothing merged and no report.
      if (io::open_unit(unit, name, how) != io::io_ok) return;
      std::string line;
      while (io::read_line(unit, line) == io::io_ok) lines.push_back(line);
      Close_Run_Unit(unit);
    }
    // Text without a final newline still yields its last line, and a final newline adds no empty
    // one: "a\nb" and "a\nb\n" both give two lines.
    for (size_t b = 0; memory && b < text.size();) {
      size_t e = text.find('\n', b);
      if (e == std::string::npos) e = text.size();
      lines.push_back(text.substr(b, e - b));
      b = e + 1;
    }
  }
  // Pattern 1 decides for every call, and with no patterns at all Friedel pairs count as
  // equivalent.
  const bool friedel = Job.Patterns.size() < 1 || Job.Patterns(1).Job != 0;
  std::vector<Merge_Observation> obs;
  obs.reserve(lines.size());
  for (const std::string& l : lines) {
    Merge_Observation o;
    // The cut at 82 characters is the record width, 3 * 4 + 5 * 14, so trailing text is not read.
    // Fc and phase precede the observed value here.
    if (io::read_fmt(l.substr(0, std::min<size_t>(l.size(), 82)), "(3i4,5f14.6)", o.h, o.k, o.l, o.Fc, o.ph, o.F, o.sig,
                     o.s) != 0)
      continue;  // a heading line, not a record
    // The negated comparison also catches a NaN sigma, which "sig <= 0" would let through.
    if (!(o.sig > 0.0f)) o.sig = 1.0e-6f;
    obs.push_back(o);
  }
  const int n = static_cast<int>(obs.size());
  // 2. the space group of the phase, sort and groups
  const Refine_Phase_Type& phase = Job.Phases(std::clamp(ph, 1, std::max(1, Job.Phases.size())));
  const Merge_Result r = Merge_Equivalent_Observations(obs, Symmetry_Equivalence(phase.SpG, friedel));
  // 3. the data-reduction file
  const int lun = free_unit();
  const std::string mrg = std::string(korv::trimmed(Control_File_Code)) + ".mrg";
  // The report is optional: without a unit or an open file the merge still goes ahead and rewrites
  // the Fourier file.
  const bool report = lun > 0 && open_replace(lun, mrg) == io::io_ok;
  if (report) {
    io::write_fmt(lun, "(a,/)", " DATA REDUCTION FILE ");
    korv::write_spacegroup(phase.SpG, lun, true);
    korv::write_crystal_cell(phase.Cell, lun);
    write_detailed(lun, obs, r, false, true);
    io::write_fmt(lun, "(/,a)", "  FINAL LIST OF UNIQUE REFLECTIONS");
    io::write_fmt(lun, "(a,/)", "  ================================");
    io::write_line(lun, "   h   k   l       Fobs        SigmaFobs       Fcalc       Phase   Sin(Theta)/Lambda");
  }
  // 4. the Fourier file rewritten with the unique reflections
  if (memory) {
    // The old contents were copied into lines at the start, so nothing more is needed from them
    // here.
    io::open_unit_memory(unit);
  } else if (open_replace(unit, name) != io::io_ok) {
    if (report) Close_Run_Unit(lun);
    return;
  }
  for (const Merge_Group& g : r.groups) {
    const Merge_Observation& y = obs[static_cast<size_t>(g.first - 1)];
    // The mean comes first and Fc second, unlike the records read above, so the rewritten file no
    // longer has the input layout.
    io::write_fmt(unit, "(3i4,2f14.8,f12.4)", y.h, y.k, y.l, g.mean, y.Fc, y.ph);
    if (report) io::write_fmt(lun, "(3i4,5f14.8)", y.h, y.k, y.l, g.mean, g.sigmean, y.Fc, y.ph, y.s);
  }
  if (report) {
    write_summary(lun, n, r);
    Close_Run_Unit(lun);
  }
}

// Both p and ph are 1-based and used as indices without clamping, so the caller must pass existing
// ones.
float Merge_Magnetic_Reflections(int p, int ph) {
  const Run_Arrays_Type& ra = Run_Arrays;
  const Refine_Phase_Type& phase = Job.Phases(ph);
  const Phase_Pattern_Type& st = phase.Pattern(p);
  const Phase_Pattern_Params& pp = Job.Patterns(p).Phase(ph).Params;
  const int nvk = std::abs(phase.Nvk);
  const bool kvec = nvk != 0;
  const std::string base = phase_pattern_base(ph, p);
  // 1. the merged intensity file and its head (the layout of the reader)
  const int mint = free_unit();
  const bool merged = mint > 0 && open_replace(mint, base + "_merged.int") == io::io_ok;
  // An intensity of 1000 or more does not fit F8.4: Ic takes F13.4, and the
  // declared FORMAT says so; x3 then reads as 0 and the real indices of a
  // satellite follow the FORMAT's columns as the line's text.
  if (merged) {
    io::write_line(mint, korv::trimmed(Job.Options.Title));
    // This declared format has to stay in step with the write_fmt calls for the unique reflections
    // below.
    io::write_line(mint, kvec ? "(4i4,2f13.4,i3,f13.4,2f8.4)" : "(3i4,2f13.4,i3,f13.4,2f8.4)");
    if (phase.UB_mat) {
      io::write_line(mint, "!  Lambda  Itypdata  iPow  polarp  polarm  UB_mat ");
      io::write_fmt(mint, "(f8.4,2i8,2f10.5,i5)", st.Lambda, st.itypd, st.ipow, Integrated_State.polarp,
                    Integrated_State.polarm, 1);
      for (int i = 1; i <= 3; ++i)
        io::write_fmt(mint, "(3f9.4)", phase.UB_matrix(i, 1), phase.UB_matrix(i, 2), phase.UB_matrix(i, 3));
    } else {
      io::write_line(mint, "!  Lambda  Itypdata  iPow ");
      io::write_fmt(mint, "(f8.4,2i8)", st.Lambda, st.itypd, st.ipow);
    }
    if (kvec) {
      io::write_fmt(mint, "(i5)", nvk);
      for (int v = 1; v <= nvk; ++v)
        io::write_fmt(mint, "(i5,3f10.5)", v, phase.Kvec_Values(v, 1), phase.Kvec_Values(v, 2), phase.Kvec_Values(v, 3));
    }
  }
  // 2. the observations, from the highest slot of the block down
  const int N = std::max(st.Int_NRef, 0);
  const int first = std::max(Integrated_Block_First(p, ph), 1);
  std::vector<Merge_Observation> obs;
  obs.reserve(static_cast<size_t>(N));
  // Both ends are clipped to the array bounds, and N = 0 gives no passes. With first = 101 and N =
  // 50 the slots run from 150 down to 101; the stable sort then makes the highest slot the first
  // member among equal s.
  for (int g = std::min(first + N - 1, Run_Dimensions.MaxREFLX); g >= first; --g) {
    const Reflection_Code_Parts c = Unpack_Reflection_Code(std::abs(ra.IREFS(g, p)));
    Merge_Observation o;
    o.h = c.h;
    o.k = c.k;
    o.l = c.l;
    o.F = ra.FOBS(g, p);
    o.sig = ra.SIGM(g, p) > 0.0f ? ra.SIGM(g, p) : 1.0e-6f;
    o.s = ra.REFS(g, 4, p);
    o.ivk = ra.IHKL(g, p);
    o.code = ra.ICOD(g, p);
    const int code = std::abs(o.code);
    // The range check guards the table index. Other codes get Ic = 0, so they can group with one
    // another at equal s, and such groups stay out of the intensity file.
    o.Ic = code >= 1 && code <= 24 ? ra.FF(g, p) * ra.CORR(g, p) * pp.Values(Scale_Slot_Table[code]) : 0.0f;
    obs.push_back(o);
  }
  const int n = static_cast<int>(obs.size());
  const Merge_Result r = Merge_Equivalent_Observations(obs, Calculated_Value_Equivalence());
  // 3. the data-reduction file
  const int lun = free_unit();
  // Sharing a unit with the intensity file would mix the two outputs, hence the comparison with
  // mint.
  const bool report = lun > 0 && lun != mint && open_replace(lun, base + ".mrg") == io::io_ok;
  if (report) {
    io::write_fmt(lun, "(a,/)", " DATA REDUCTION FILE ");
    write_detailed(lun, obs, r, kvec, false);
    io::write_fmt(lun, "(/,a)", "  FINAL LIST OF UNIQUE REFLECTIONS");
    io::write_fmt(lun, "(a,/)", "  ================================");
    io::write_line(lun, kvec ? "   h   k   l ivk        Fobs     SigmaFobs cod    Fcalc    SinT/L     h1      h2      h3"
                             : "   h   k   l     Fobs        SigmaFobs cod      Fcalc     Sin(Theta)/Lambda");
  }
  // 4. unique reflections and the RF-factor after averaging
  double B1 = 0.0, B2 = 0.0;
  for (const Merge_Group& g : r.groups) {
    const Merge_Observation& y = obs[static_cast<size_t>(g.first - 1)];
    float hr[3] = {float(y.h), float(y.k), float(y.l)};
    // An ivk outside 1 to nvk leaves the integer indices unchanged; 1 0 0 with vector (0.5, 0, 0)
    // becomes 1.5 0 0.
    if (y.ivk >= 1 && y.ivk <= nvk)
      for (int i = 0; i < 3; ++i) hr[i] += phase.Kvec_Values(y.ivk, i + 1);
    if (report) {
      if (kvec)
        io::write_fmt(lun, "(4i4,2f13.4,i3,2f10.4,3f8.2)", y.h, y.k, y.l, y.ivk, g.mean, g.sigmean, y.code, y.Ic, y.s,
                      hr[0], hr[1], hr[2]);
      else
        io::write_fmt(lun, "(3i4,2f13.4,i3,4f8.4)", y.h, y.k, y.l, g.mean, g.sigmean, y.code, y.Ic, y.s);
    }
    if (merged && y.Ic > 0.01f) {
      if (kvec)
        io::write_fmt(mint, "(4i4,2f13.4,i3,f13.4,2f8.4,3f8.2)", y.h, y.k, y.l, y.ivk, g.mean, g.sigmean, y.code, y.Ic,
                      y.s, 0.0f, hr[0], hr[1], hr[2]);
      else
        io::write_fmt(mint, "(3i4,2f13.4,i3,f13.4,2f8.4)", y.h, y.k, y.l, g.mean, g.sigmean, y.code, y.Ic, y.s);
    }
    // These sums take in every group, including those whose Ic is too small for the intensity
    // file.
    B1 += std::abs(g.mean - y.Ic);
    B2 += g.mean;
  }
  // Means 100 and 50 against Ic 90 and 55 give 100 * 15 / 150 = 10. The floor keeps an empty list
  // at 0.
  const float rf = static_cast<float>(100.0 * B1 / std::max(B2, 1.0e-4));
  if (report) {
    write_summary(lun, n, r);
    io::write_fmt(lun, "(a,f6.2)", " => RF-factor (obs-calc) after averaging     : ", rf);
    Close_Run_Unit(lun);
  }
  if (merged) Close_Run_Unit(mint);
  return rf;
}

}  // namespace refine
