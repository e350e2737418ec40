#include "refine_laue.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "korv_crystal_metrics.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_reflections_utilities.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_integrated_intensities.h"
#include "refine_job_model.h"
#include "refine_laue_corrections.h"
#include "refine_magnetic_kernel.h"
#include "refine_messages.h"
#include "refine_profile_kernel.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_run_error.h"
#include "refine_shell_state.h"
#include "refine_sx_least_squares.h"

namespace refine {

std::vector<std::vector<Laue_List_Entry>> Laue_Reflection_List;
korv::Array2<int> Laue_Link;

namespace {

namespace io = korv::io;

std::vector<char> Read_Mark;  // per pattern

constexpr int lun = 15;

[[noreturn]] void stop(const std::string& text) {
  Stop_Warning_Box(text, 1);
  throw Run_Abort{text};  // not reached: the box ends the run
}

// The values of a free-format line (blanks or commas between them), the
// first `integers` of them integers (an item such as 1.5 is no integer);
// false when fewer than n read.
bool free_values(const std::string& line, int n, int integers, double* v) {
  std::string t = line;
  std::replace(t.begin(), t.end(), ',', ' ');
  const char* c = t.c_str();
  for (int i = 0; i < n; ++i) {
    char* end = nullptr;
    if (i < integers) {
      errno = 0;
      const long x = std::strtol(c, &end, 10);
      if (end == c || errno != 0 || (*end != '\0' && *end != ' ' && *end != '\t')) return false;
      v[i] = static_cast<double>(x);
    } else {
      v[i] = std::strtod(c, &end);
      if (end == c) return false;
    }
    c = end;
  }
  return true;
}

bool is_laue(int p) { return Job.Patterns(p).Uni == 10; }

bool contributes(int p, int ph) {
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  return ph <= pat.Phase.size() && pat.Phase(ph).Contribution == 1;
}

}  // namespace

void Laue_Observation_Range(int p, int& first, int& last) {
  int T = 0;
  for (int j = 1; j <= Job.Options.Nph; ++j) T += Job.Phases(j).Pattern(p).Int_NRef;
  const int maxr = Run_Dimensions.MaxREFLX;
  last = std::min(T, maxr) >= 1 ? maxr : 0;
  first = std::max(maxr - T + 1, 1);
}

int Laue_Own_Phase(int p, int g) {
  const Run_Arrays_Type& ra = Run_Arrays;
  return Job.Patterns(p).Laue.Multiphase_Sets ? ra.Code_ph(g, p) : Unpack_Reflection_Code(std::abs(ra.IREFS(g, p))).phase;
}

void Reset_Laue_Read_Marks() { Read_Mark.clear(); }

bool Laue_Twin_Job() {
  for (int ph = 1; ph <= Job.Options.Nph; ++ph)
    if (Job.Phases(ph).N_Domains != 0) return true;
  return false;
}

void Read_Laue_Raw_Intensities(int p, int ph) {
  Run_Arrays_Type& ra = Run_Arrays;
  Refine_Pattern_Type& pat = Job.Patterns(p);
  Refine_Phase_Type& phase = Job.Phases(ph);
  Phase_Pattern_Type& st = phase.Pattern(p);
  const Pattern_Phase_Type& pp = pat.Phase(ph);
  const Laue_Setup_Type& L = pat.Laue;
  const int maxr = Run_Dimensions.MaxREFLX;
  if (static_cast<int>(Read_Mark.size()) < Job.Patterns.size() + 1)
    Read_Mark.resize(static_cast<size_t>(Job.Patterns.size()) + 1, 0);
  // 1. the slots before, the statistics restarted
  int S0 = 0, G0 = 0;
  for (int j = 1; j < ph; ++j) {
    S0 += Job.Phases(j).Pattern(p).Int_NRef;
    G0 += pat.Phase(j).Phase_Ref_Count;
  }
  st.Int_NRef = st.Int_NObs = st.Int_NFund = st.Int_NSat = 0;
  st.SumF = st.SumF2 = st.SumF2w = 0.0f;
  st.SumF_Fund = st.SumF2_Fund = st.SumF2w_Fund = 0.0f;
  st.SumF_Sat = st.SumF2_Sat = st.SumF2w_Sat = 0.0f;
  st.Mean_Variance = 0.0f;
  st.itypd = 0;
  // 2. report
  const float dmin = st.D_Limit;
  io::write_line(7, "");
  io::write_line(7, " => Reading Laue (or monochromatic) raw intensity data:");
  if (dmin > 0.001f) io::write_fmt(7, "(a,f7.4,a)", " => Only reflections with d > dmin: ", dmin, " Angstroms are considered");
  const int nvk = std::abs(phase.Nvk);
  const bool multiphase = L.Multiphase_Sets;
  const float n_sig = pp.RMub;
  double sum_s2 = 0.0;
  int N = S0;
  // 3. the files, read by the first phase that reaches the pattern
  if (!Read_Mark[static_cast<size_t>(p)] && !L.Laue_Files.empty()) {
    const int nval = 3 + (nvk != 0 ? 1 : 0) + 9 + (multiphase ? 1 : 0);
    for (size_t f = 0; f < L.Laue_Files.size(); ++f) {
      const std::string name(korv::trimmed(L.Laue_Files[f]));
      io::OpenSpec how;
      how.status = io::FileStatus::Old;
      how.action = io::FileAction::Read;
      std::string line;
      if (io::open_unit(lun, name, how) != io::io_ok || io::read_line(lun, line) != io::io_ok) {
        Close_Run_Unit(lun);
        stop(" => Error opening or reading the Laue intensity file: " + name);
      }
      Show_Message(" => Reading Laue intensities from file " + name);
      const int set = static_cast<int>(f) + 1;
      while (io::read_line(lun, line) == io::io_ok) {
        // a comment line has its mark in the first column; a blank line
        // cannot be read with all its values: it ends the list
        if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
        double v[15] = {};
        if (!free_values(line.substr(0, std::min<size_t>(line.size(), 200)), nval, 3 + (nvk != 0 ? 1 : 0), v)) break;
        // a value that is no finite (single-precision) number: the line is
        // not read and ends the file's list
        bool readable = true;
        for (int j = 0; j < nval; ++j)
          readable = readable && std::isfinite(v[j]) && std::abs(v[j]) <= std::numeric_limits<float>::max();
        if (!readable) break;
        // the packed reflection code holds indices -128 .. 127 only: a larger
        // one would change the other indices and the phase of the code
        for (int j = 0; j < 3; ++j)
          if (v[j] < -128.0 || v[j] >= 128.0) {
            Close_Run_Unit(lun);
            stop(" Reflection indices outside -128..127 in the Laue intensity file " + name + ": " +
                 std::string(korv::trimmed(line)).substr(0, 60));
          }
        int c = 0;
        const int h = static_cast<int>(v[c++]), k = static_cast<int>(v[c++]), l = static_cast<int>(v[c++]);
        // a vector number beyond any phase's is an unknown one (below)
        const int ivk = nvk != 0 ? static_cast<int>(std::clamp(v[c++], -1.0, 1000.0)) : 0;
        if (h == 0 && k == 0 && l == 0 && ivk == 0) break;
        const float F2 = static_cast<float>(v[c]), x1 = static_cast<float>(v[c + 2]), d = static_cast<float>(v[c + 3]);
        float sg = static_cast<float>(v[c + 1]);
        const float x3 = static_cast<float>(v[c + 4]), beta = static_cast<float>(v[c + 5]);
        const float lambda = static_cast<float>(v[c + 6]), x6 = static_cast<float>(v[c + 7]),
                    x7 = static_cast<float>(v[c + 8]);
        // the phase code: its integer part, kept in one byte (its low eight
        // bits, as a signed byte)
        const int code_ph = !multiphase ? ph : static_cast<int>(std::fmod(std::trunc(v[c + 9]), 256.0));
        // 3.2.1 d limit; a d or lambda of 0 would divide by zero below
        if (d < dmin) continue;
        if (d == 0.0f || lambda == 0.0f) {
          io::write_fmt(7, "(a,3i4,a)", " -> Reflection: (", h, k, l, ") with d or lambda zero (excluded)");
          continue;
        }
        ++N;
        const int K = N > maxr ? 1 : maxr - N + 1;
        ra.IREFS(K, p) = Pack_Reflection_Code(h, k, l, 1, ph);
        ra.FOBS(K, p) = F2;
        if (sg < 1.0e-8f) sg = 2.0f;
        ra.SIGM(K, p) = sg;
        // a vector number the phase has not: kept, excluded, as a fundamental
        const bool bad_vector = ivk < 0 || ivk > nvk;
        ra.IHKL(K, p) = bad_vector ? 0 : ivk;
        ra.Code_ph(K, p) = static_cast<std::int8_t>(static_cast<std::uint8_t>(code_ph & 0xff));
        // 3.2.4 absences
        const int jbt = phase.Jbt;
        ra.ICOD(K, p) = 1;
        if ((jbt == 0 || jbt == 4 || jbt == 10) && korv::hkl_absenti(korv::Vec3i{{h, k, l}}, phase.SpG)) {
          if (phase.Pcr.Magnetic_Symmetry.MagMat != 0 || phase.Pcr.Mag_Word == 1) {
            ra.ICOD(K, p) = -1;
          } else {
            io::write_fmt(7, "(a,3i4,a,2(f12.2,a),i2,a)", " -> Reflection: (", h, k, l, ") with intensity:", F2, "(", sg,
                          ")  of set ", set, " is forbidden (excluded)");
            ra.ICOD(K, p) = 0;
          }
        }
        // 3.2.5 wavelength range
        if (lambda < L.Lambda_min || lambda > L.Lambda_max) {
          ra.ICOD(K, p) = 0;
          io::write_fmt(7, "(a,3i4,a,2(f12.2,a),i2,a,/,a,f8.5)", " -> Reflection: (", h, k, l, ") with intensity:", F2,
                        "(", sg, ")  of set ", set, " is excluded",
                        "    because it is outside then considered wavelength range. Observed Lambda =", lambda);
        }
        if (bad_vector) {
          io::write_fmt(7, "(a,3i4,a)", " -> Reflection: (", h, k, l, ")  of an unknown propagation vector (excluded)");
          ra.ICOD(K, p) = 0;
        }
        // 3.2.6
        ra.IWW(K, p) = set;
        for (int j = 1; j <= 6; ++j) ra.REFS(K, j, p) = 0.0f;
        ra.REFS(K, 4, p) = 0.5f / d;
        ra.HALFG(K, p) = x1;
        ra.HALFL(K, p) = d;
        ra.ALFI(K, p) = x3;
        ra.BETI(K, p) = beta;
        ra.REFS(K, 5, p) = lambda;
        ra.REFS(K, 3, p) = 4.0f * (d / lambda) * (d / lambda);
        ra.SL_I(K, p) = x6;
        ra.DL_I(K, p) = x7;
        // 3.2.7 statistics
        if (n_sig * sg <= F2 && ra.ICOD(K, p) != 0) {
          ++st.Int_NObs;
          sum_s2 += static_cast<double>(sg) * sg;
          st.SumF2 += F2;
          const float w = pat.Iwg == 1 ? F2 * F2 : F2 * F2 / (sg * sg);
          st.SumF2w += w;
          if (ra.IHKL(K, p) == 0) {
            ++st.Int_NFund;
            st.SumF2_Fund += F2;
            st.SumF2w_Fund += w;
          } else {
            ++st.Int_NSat;
            st.SumF2_Sat += F2;
            st.SumF2w_Sat += w;
          }
        }
      }
      Close_Run_Unit(lun);
    }
  }
  // 4. capacity and count, as the integrated reader
  const int T = N;
  if (static_cast<long>(T) + G0 > maxr || static_cast<long>(T) + G0 + Run_Dimensions.MaxPOINT - maxr < pat.NPTS) {
    io::write_fmt(7, "(a,i8)", " -> Too many reflections!!! More than :", maxr);
    Show_Message_Int(" Too many reflections, more than :", maxr, 0.0f, 1);
    stop(" Too many reflections ");
  }
  if (T < 1) {
    Show_Message(" No reflection read: Probably the format given in the INT file is wrong");
    stop(" Zero reflections!! ");
  }
  Read_Mark[static_cast<size_t>(p)] = 1;
  st.Int_NRef = T - S0;
  // 5. SumF and the mean variance
  for (int K = maxr - T + 1; K <= maxr - S0; ++K) {
    const float F2 = ra.FOBS(K, p);
    if (ra.ICOD(K, p) == 0 || F2 < n_sig * ra.SIGM(K, p) || F2 < 0.0f) continue;
    st.SumF += std::sqrt(F2);
    (ra.IHKL(K, p) == 0 ? st.SumF_Fund : st.SumF_Sat) += std::sqrt(F2);
  }
  if (st.Int_NObs > 0) st.Mean_Variance = static_cast<float>(sum_s2 / st.Int_NObs);
  if (pat.Iwg == 1 && st.Mean_Variance > 0.0f) {
    st.SumF2w /= st.Mean_Variance;
    st.SumF2w_Fund /= st.Mean_Variance;
    st.SumF2w_Sat /= st.Mean_Variance;
  }
  // 6. closing report, that of the integrated-intensity reader
  Write_Integrated_Report(p, ph);
}

void Laue_Wavelength_Histogram() {
  const int nph = Job.Options.Nph;
  Laue_Reflection_List.assign(static_cast<size_t>(std::max(nph, 0)) + 1, {});
  // 1. the sin(theta)/lambda range of the Laue patterns
  float smin = 50.0f, smax = 0.0f;
  std::vector<char> listed(static_cast<size_t>(nph) + 1, 0);
  for (int ph = 1; ph <= nph; ++ph)
    for (int p = 1; p <= Job.Patterns.size(); ++p)
      if (is_laue(p) && contributes(p, ph)) {
        listed[static_cast<size_t>(ph)] = 1;
        smin = std::min(smin, Job.Patterns(p).Thmin);
        smax = std::max(smax, Job.Patterns(p).Thmax);
      }
  // 2.-4. unique reflections of every listed phase
  float V = 0.0f;
  int m = 0;
  for (int ph = 1; ph <= nph; ++ph) {
    V = std::max(V, Job.Phases(ph).Cell.cell_vol);
    const int mu = Job.Phases(ph).SpG.Multiplicity;
    m = m == 0 ? mu : std::min(m, mu);
  }
  if (smax <= smin) smax = smin;
  const int n = std::max(korv::get_maxnumref(smax, V, smin, m), 1);
  korv::Array1<korv::Reflect_Type> work(n);
  for (int ph = 1; ph <= nph; ++ph) {
    if (!listed[static_cast<size_t>(ph)]) continue;
    int count = 0;
    korv::hkl_uni_reflect(Job.Phases(ph).Cell, Job.Phases(ph).SpG, true, smin, smax, "S", count, work);
    std::vector<Laue_List_Entry>& list = Laue_Reflection_List[static_cast<size_t>(ph)];
    list.resize(static_cast<size_t>(std::clamp(count, 0, n)));
    for (size_t t = 0; t < list.size(); ++t) {
      const korv::Reflect_Type& r = work(static_cast<int>(t) + 1);
      list[t] = Laue_List_Entry{r.h(1), r.h(2), r.h(3), 0, r.s};
    }
  }
  // 6. every pattern of the job
  Laue_Link = korv::Array2<int>(std::max(Run_Dimensions.MaxREFLX, 1), std::max(Job.Patterns.size(), 1), 0);
  for (int p = 1; p <= Job.Patterns.size(); ++p) Assign_Laue_Observations(p);
}

void Assign_Laue_Observations(int p) {
  const Run_Arrays_Type& ra = Run_Arrays;
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  const Laue_Setup_Type& L = pat.Laue;
  // 1. bins of the wavelength histogram
  int counts[100] = {};
  float c[100];
  const float dl = (L.Lambda_max - L.Lambda_min) / 99.0f;
  for (int i = 0; i < 100; ++i) c[i] = L.Lambda_min + static_cast<float>(i) * dl;
  // 2. the correction table, every row initialised
  const int nph = Job.Options.Nph;
  int stored = 0;
  for (int b = 1; b <= nph; ++b) stored += Job.Phases(b).Pattern(p).Int_NRef;
  Allocate_Laue_Correction_Table(std::min(stored, Run_Dimensions.MaxREFLX));
  // 3. link the observations of each listed phase
  for (int b = 1; b <= nph; ++b) {
    if (b >= static_cast<int>(Laue_Reflection_List.size())) break;
    std::vector<Laue_List_Entry>& list = Laue_Reflection_List[static_cast<size_t>(b)];
    if (list.empty() || !(std::abs(pat.Phase(b).Irf) == 4 || Job.Options.Cry == 4)) continue;
    const int count = static_cast<int>(list.size());
    int U = 0, A = 0;
    // every stored observation of the pattern, taken by its own phase (its
    // code with "multiphase", else the phase that read it)
    int first = 0, last = 0;
    Laue_Observation_Range(p, first, last);
    for (int g = last; last > 0 && g >= first; --g) {
      if (ra.IHKL(g, p) != 0) continue;
      const Reflection_Code_Parts hc = Unpack_Reflection_Code(std::abs(ra.IREFS(g, p)));
      if (Laue_Own_Phase(p, g) != b) continue;
      // histogram: bin i holds (c_i, c_(i+1)], bin 1 everything up to c_2
      const float lam = ra.REFS(g, 5, p);
      int i = static_cast<int>(std::lower_bound(c, c + 100, lam) - c);  // first c >= lam
      i = std::clamp(i, 1, 100);
      if (lam >= c[99]) i = 100;
      ++counts[i - 1];
      // the window of sin(theta)/lambda
      const float x = ra.REFS(g, 4, p), w = L.Delta_SinT_Lamb;
      // locate: the last entry with s below the value (1 at or before the
      // first, count at or beyond the last)
      auto loc = [&](float s) {
        if (s >= list.back().s) return count;
        const auto it = std::lower_bound(list.begin(), list.end(), s,
                                         [](const Laue_List_Entry& e, float v) { return e.s < v; });
        return std::max(1, static_cast<int>(it - list.begin()));
      };
      const int j1 = std::max(1, loc(x - w)), j2 = std::min(count, loc(x + w));
      int found = 0;
      for (int t = j1; t <= j2 && !found; ++t) {
        const Laue_List_Entry& e = list[static_cast<size_t>(t - 1)];
        if (korv::hkl_equivi(korv::Vec3i{{hc.h, hc.k, hc.l}}, korv::Vec3i{{e.h, e.k, e.l}}, Job.Phases(b).SpG, true))
          found = t;
      }
      Laue_Link(g, p) = found;
      if (found) {
        Laue_List_Entry& e = list[static_cast<size_t>(found - 1)];
        if (e.first_obs == 0 && is_laue(p)) e.first_obs = g;
        e.measured = true;
        ++A;
      } else {
        ++U;
      }
    }
    // with "multiphase" each phase's counts and sums are those of its own
    // observations, not all in the phase that read the files
    if (L.Multiphase_Sets) Laue_Phase_Statistics(p, b);
    const int nm = count - A;
    io::write_fmt(6, "(a,i5)", " => Unasigned    reflections: ", U);
    io::write_fmt(6, "(a,i5)", " => Asigned      reflections: ", A);
    io::write_fmt(6, "(a,i5)", " => Non measured reflections: ", nm);
    io::write_fmt(6, "(a,f8.3)", " => Non measured reflections% ", 100.0f * static_cast<float>(nm) / static_cast<float>(count));
  }
  // 4. the histogram in the working directory, written over by every
  // pattern: the last one stays
  constexpr int hist = 78;
  if (!Open_Run_Output(hist, "exp_wavelength_histogram.dat")) return;
  io::write_fmt(hist, "(3f12.5,a)", L.Lambda_min, dl, L.Lambda_max, "  !  Histogram of observed wavelengths");
  for (int r = 0; r < 10; ++r)
    io::write_fmt(hist, "(10i8)", counts[10 * r], counts[10 * r + 1], counts[10 * r + 2], counts[10 * r + 3],
                  counts[10 * r + 4], counts[10 * r + 5], counts[10 * r + 6], counts[10 * r + 7], counts[10 * r + 8],
                  counts[10 * r + 9]);
  Close_Run_Unit(hist);
}

namespace {

std::vector<std::pair<int, int>> Phase_Rows;  // per phase: first row, count of the last pass

// The Laue pass of pattern p (23.132): F^2 and its derivatives once per
// measured list entry, every linked observation at its own wavelength with
// CORR = Lp Flux Abs Eff Ext, clusters summed and closed by the first
// observed value.  domains: the twin-domain scales Scale X(q); ratios: a
// value-only pass that leaves sum Fo / sum Ic per phase (no normal matrix).
Laue_Pass_Sums laue_pass(int p, int npar, bool normal_equations, bool domains, float* ratios) {
  Run_Arrays_Type& ra = Run_Arrays;
  korv::Array1<float>& DERIV = ra.Param.DERIV;
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  npar = std::clamp(npar, 0, DERIV.size());
  if (ratios) normal_equations = false;
  // the twin-domain clusters take no pattern weight
  const float w_pat = domains || Job.Patterns.size() == 1 ? 1.0f : pat.W_PAT;
  Laue_Pass_Sums sums;
  // 1.
  for (int g = 1; g <= Run_Dimensions.MaxREFLX; ++g) ra.FF(g, p) = 0.0f;
  int first = 0, last = 0;
  Laue_Observation_Range(p, first, last);
  // room for a correction row per calculated observation of the pattern;
  // each phase numbers its rows from 1, the last phase's stay
  const int stored = last > 0 ? last - first + 1 : 0;
  if (static_cast<int>(Laue_Correction_Table.size()) < stored)
    Laue_Correction_Table.resize(static_cast<size_t>(stored));
  Phase_Rows.assign(static_cast<size_t>(std::max(Job.Options.Nph, 0)) + 1, {0, 0});
  Laue_Correction_Rows = 0;
  int v = 0;
  std::vector<double> D(static_cast<size_t>(npar) + 1, 0.0);
  std::vector<float> dersto;
  // the normal matrix in blocks of Block clusters: weighted derivative
  // vectors kept parameter-major, RJAC(j, l) += sum_b Bw(j, b) Bd(l, b) per
  // block (a rank-Block update)
  constexpr int Block = 16;
  std::vector<double> Bw(static_cast<size_t>(npar + 1) * Block, 0.0), Bd(Bw.size(), 0.0);
  int nb = 0;
  auto flush = [&] {
    if (nb == 0) return;
    for (int l = 1; l <= npar; ++l) {
      const double* dl = &Bd[static_cast<size_t>(l) * Block];
      for (int j = 1; j <= l; ++j) {
        const double* wj = &Bw[static_cast<size_t>(j) * Block];
        double sum = 0.0;
        for (int b = 0; b < nb; ++b) sum += wj[b] * dl[b];
        ra.RJAC(j, l) += sum;
      }
    }
    nb = 0;
  };
  int beyond = 0;  // observations of a domain the phase has not
  // with twin domains, and for the ratios, every observation of a phase of
  // integrated data is evaluated at its own indices (satellites and spots
  // without a list entry included); else once per measured list entry
  const bool per_obs = domains || ratios != nullptr;
  std::vector<Laue_List_Entry> no_list;
  std::vector<float> obs_row(static_cast<size_t>(npar) + 1, 0.0f);
  for (int b = 1; b <= Job.Options.Nph; ++b) {
    const bool listed =
        b < static_cast<int>(Laue_Reflection_List.size()) && !Laue_Reflection_List[static_cast<size_t>(b)].empty();
    if (per_obs ? !(std::abs(pat.Phase(b).Irf) == 4 || Job.Options.Cry == 4) : (!listed || !contributes(p, b)))
      continue;
    std::vector<Laue_List_Entry>& list = listed ? Laue_Reflection_List[static_cast<size_t>(b)] : no_list;
    const Refine_Phase_Type& phase = Job.Phases(b);
    const Pattern_Phase_Type& pph = pat.Phase(b);
    const Phase_Pattern_Params& pp = pph.Params;
    const Phase_Pattern_Type& st = phase.Pattern(p);
    const int count = static_cast<int>(list.size());
    const int nd = domains ? std::clamp(phase.N_Domains, 0, 24) : 0;
    // scale of an observation of index k: Sc_k, or with twin domains
    // Scale X(k), the last fraction the rest
    auto fraction = [&](int k) {
      if (k < nd) return static_cast<double>(pp.Values(Scale_Slot_Table[k + 1]));
      double x = 1.0;
      for (int q = 1; q < nd; ++q) x -= pp.Values(Scale_Slot_Table[q + 1]);
      return x;
    };
    auto scale_of = [&](int k) {
      return nd > 0 ? pp.Values(1) * fraction(k) : static_cast<double>(pp.Values(Scale_Slot_Table[k]));
    };
    // 2.2 F^2 and its derivatives once per measured entry
    dersto.assign(static_cast<size_t>(count) * (static_cast<size_t>(npar) + 1), 0.0f);
    auto H_of = [&](const Laue_List_Entry& e) {
      korv::Vec3f H{{float(e.h), float(e.k), float(e.l)}};
      if (e.kv >= 1)
        for (int i = 1; i <= 3; ++i) H(i) += phase.Kvec_Values(e.kv, i);
      return H;
    };
    // F^2 of one reflection on row g0 with its derivatives in DERIV
    auto evaluate = [&](int g0, const korv::Vec3f& H, float s2, int kv) {
      for (int j = 1; j <= npar; ++j) DERIV(j) = 0.0f;
      const int jbt = std::abs(phase.Jbt);
      const bool magnetic = jbt == 1 || (jbt == 10 && kv != 0 && phase.Isy != 2);
      SX_Clear_Domain_Results();
      float F2 = 0.0f;
      if (jbt == 10 && kv == 0 && phase.Isy != 2)
        F2 = SX_Crystal_Magnetic_Fundamental(p, g0, b, H, s2, true);
      else if (magnetic && (phase.Magdom_Index > 0 || phase.Pcr.Kvec_Chiral))
        F2 = SX_Magnetic_Domains(p, g0, b, H, s2, true);
      else
        F2 = Reflection_F2_By_Kernel(p, g0, b, H, s2, kv);
      // the domain listing of the first cycle, one line per evaluation
      SX_Domain_Listing_Line(p, b, H);
      return F2;
    };
    for (int t = 1; t <= count && !per_obs; ++t) {
      Laue_List_Entry& e = list[static_cast<size_t>(t - 1)];
      if (!e.measured) continue;
      const korv::Vec3f H = H_of(e);
      const float s2 = SX_Stl2(p, b, H);
      e.s = std::sqrt(s2);
      // the kernel works on the row of the entry's first Laue observation
      // (an entry only another pattern measured: the block's first row)
      const int g0 = e.first_obs > 0 ? e.first_obs : std::clamp(first, 1, std::max(Run_Dimensions.MaxREFLX, 1));
      e.F2 = evaluate(g0, H, s2, e.kv);
      float* row = &dersto[static_cast<size_t>(t - 1) * (static_cast<size_t>(npar) + 1)];
      for (int j = 1; j <= npar; ++j) row[j] = DERIV(j);
    }
    // 2.3-2.4 the observations in file order
    std::fill(D.begin(), D.end(), 0.0);
    double Ic = 0.0, sum_o = 0.0, sum_c = 0.0;
    v = 0;
    Phase_Rows[static_cast<size_t>(b)].first = 1;
    for (int g = last; last > 0 && g >= first; --g) {
      if (Laue_Own_Phase(p, g) != b) continue;
      for (int j = 1; j <= npar; ++j) DERIV(j) = 0.0f;
      const int t = Laue_Link.rows() >= g && Laue_Link.cols() >= p ? Laue_Link(g, p) : 0;
      if (!per_obs && (t < 1 || t > count)) continue;
      const int icod = std::abs(ra.ICOD(g, p));
      if (domains && icod > (nd > 0 ? nd : 23)) {
        // left out; an observation that would close a cluster drops it
        ++beyond;
        if (ra.FOBS(g, p) >= 0.0f) {
          std::fill(D.begin(), D.end(), 0.0);
          Ic = 0.0;
        }
        continue;
      }
      if (icod != 0) {
        ++v;
        const int k = std::min(icod, 24);
        const double S = scale_of(k);
        if (v <= static_cast<int>(Laue_Correction_Table.size()))
          Laue_Correction_Table[static_cast<size_t>(v - 1)].Lambda = ra.REFS(g, 5, p);
        korv::Vec3f H;
        float F2 = 0.0f, s = 0.0f;
        const float* row = obs_row.data();
        if (per_obs) {
          // the observation's own indices, its propagation vector added
          const int kv = ra.IHKL(g, p);
          const Reflection_Code_Parts hc = Unpack_Reflection_Code(std::abs(ra.IREFS(g, p)));
          H = korv::Vec3f{{float(hc.h), float(hc.k), float(hc.l)}};
          if (kv >= 1 && kv <= Job.Phases(b).Kvec_Values.rows())
            for (int i = 1; i <= 3; ++i) H(i) += phase.Kvec_Values(kv, i);
          const float s2 = SX_Stl2(p, b, H);
          s = std::sqrt(s2);
          F2 = evaluate(g, H, s2, kv);
          for (int j = 1; j <= npar; ++j) obs_row[static_cast<size_t>(j)] = DERIV(j);
        } else {
          const Laue_List_Entry& e = list[static_cast<size_t>(t - 1)];
          H = H_of(e);
          F2 = e.F2;
          s = e.s;
          row = &dersto[static_cast<size_t>(t - 1) * (static_cast<size_t>(npar) + 1)];
        }
        for (int j = 1; j <= npar; ++j) DERIV(j) = F2 < 1.0e-10f ? 0.0f : row[j] / F2;  // d ln F^2
        Laue_Corrections(p, g, b, H, s, ra.REFS(g, 5, p), F2, v);
        const double base = ra.CORR(g, p) * static_cast<double>(F2);  // Ical / S
        const double Ical = S * base;
        // d ln Ical / d scale, times the codeword multiplier
        const int slot = nd > 0 ? 1 : Scale_Slot_Table[k];
        const double S_own = nd > 0 ? pp.Values(1) : S;
        const int n = pp.Numbers(slot);
        if (n >= 1 && n <= npar)
          DERIV(n) = std::abs(S_own) < 1.0e-15 ? 0.0f : static_cast<float>(pp.Codes(slot) / S_own);
        for (int j = 1; j <= npar; ++j) D[j] += Ical * DERIV(j);
        if (nd > 0) {
          // the fractions: d Ical / d Dom_xq = Scale CORR F^2; the last
          // domain lowers every refined fraction
          auto add = [&](int q, double sign) {
            const int sl = Scale_Slot_Table[q + 1], m = pp.Numbers(sl);
            if (m >= 1 && m <= npar) D[m] += sign * pp.Codes(sl) * pp.Values(1) * base;
          };
          if (k < nd) add(k, 1.0);
          else
            for (int q = 1; q < nd; ++q) add(q, -1.0);
        }
        ra.FF(g, p) = F2;
        Ic += Ical;
      } else {
        ra.FF(g, p) = 0.0f;
        ra.CORR(g, p) = 1.0f;
      }
      // 2.4.5 clusters
      const double fo = ra.FOBS(g, p), sig = ra.SIGM(g, p);
      if (fo < 0.0) continue;
      if (fo < pph.RMub * sig) {
        std::fill(D.begin(), D.end(), 0.0);
        Ic = 0.0;
        continue;
      }
      if (ratios) {
        sum_o += fo;
        sum_c += Ic;
        std::fill(D.begin(), D.end(), 0.0);
        Ic = 0.0;
        continue;
      }
      // 2.4.6 closing: the variance of the weighting scheme
      double q = 1.0, V = sig * sig;
      if (pat.Iwg == 1) {
        V = st.Mean_Variance;
      } else if (pat.Iwg == 2) {
        const double P = (fo + 2.0 * Ic) / 3.0;
        V = sig * sig + 0.01 * P * P;
      } else if (pat.Iwg == 3) {
        const auto& w = pat.WGHT.Par;
        const double P = w(6) * fo + (1.0 - w(6)) * Ic, s = ra.REFS(g, 4, p);
        V = sig * sig + w(4) + w(5) * s + (w(1) * P) * (w(1) * P) + w(2) * P;
        if (w(3) < -1.0e-4f) q = 1.0 - std::exp(w(3) * s * s);
        else if (w(3) > 1.0e-4f) q = std::exp(w(3) * s * s);
      }
      // the phase's chi2 of the last agreement pass, whatever its size (0
      // before the first one: the floor below then holds every variance)
      if (pph.RMuc > 0.9f) V *= st.Chi2_Int;
      V = std::max(V, 1.0e-10);
      const double wt = q * w_pat * pph.RMua / V;
      const double diff = fo - Ic;
      sums.Chi2 += q * diff * diff / V;
      ++sums.N_Used;
      if (normal_equations) {
        for (int i = 1; i <= npar; ++i) {
          ra.Param.VX(i) += wt * D[i] * diff;
          Bw[static_cast<size_t>(i) * Block + nb] = wt * D[i];
          Bd[static_cast<size_t>(i) * Block + nb] = D[i];
        }
        if (++nb == Block) flush();
      }
      std::fill(D.begin(), D.end(), 0.0);
      Ic = 0.0;
    }
    Phase_Rows[static_cast<size_t>(b)].second = v;
    Laue_Correction_Rows = v;
    if (ratios) ratios[b] = sum_c > 0.0 ? static_cast<float>(sum_o / sum_c) : 0.0f;
  }
  flush();
  for (int j = 1; j <= npar; ++j) DERIV(j) = 0.0f;
  if (beyond > 0)
    Show_Message_Int(" WARNING: observations with a domain index the phase has not, left out:", beyond, 0.0f, 1);
  // 3.
  if (Run_Warning_Pending) Show_Message(Run_Warning_Line);
  return sums;
}

}  // namespace

Laue_Pass_Sums Laue_Intensities_LSQ(int p, int npar, bool normal_equations) {
  return laue_pass(p, npar, normal_equations, false, nullptr);
}

Laue_Pass_Sums Laue_Intensities_LSQ_Domains(int p, int npar, bool normal_equations) {
  return laue_pass(p, npar, normal_equations, true, nullptr);
}

void Laue_Scale_Ratios(int p, float* ratio) {
  if (ratio) laue_pass(p, Run_Arrays.Param.DERIV.size(), false, Laue_Twin_Job(), ratio);
}

void Laue_Correction_Rows_Of(int ph, int& first, int& count) {
  first = count = 0;
  if (ph < 1 || ph >= static_cast<int>(Phase_Rows.size())) return;
  first = Phase_Rows[static_cast<size_t>(ph)].first;
  count = std::clamp(Phase_Rows[static_cast<size_t>(ph)].second, 0,
                     std::max(static_cast<int>(Laue_Correction_Table.size()) - first + 1, 0));
}

void Laue_Phase_Statistics(int p, int ph) {
  const Run_Arrays_Type& ra = Run_Arrays;
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  Phase_Pattern_Type& st = Job.Phases(ph).Pattern(p);
  const float n_sig = pat.Phase(ph).RMub;
  st.Int_NObs = st.Int_NFund = st.Int_NSat = 0;
  st.SumF = st.SumF2 = st.SumF2w = 0.0f;
  st.SumF_Fund = st.SumF2_Fund = st.SumF2w_Fund = 0.0f;
  st.SumF_Sat = st.SumF2_Sat = st.SumF2w_Sat = 0.0f;
  st.Mean_Variance = 0.0f;
  double sum_s2 = 0.0;
  int first = 0, last = 0;
  Laue_Observation_Range(p, first, last);
  for (int g = last; last > 0 && g >= first; --g) {
    if (Laue_Own_Phase(p, g) != ph || ra.ICOD(g, p) == 0) continue;
    const float F2 = ra.FOBS(g, p), sg = ra.SIGM(g, p);
    if (!(n_sig * sg <= F2)) continue;
    const bool fund = ra.IHKL(g, p) == 0;
    ++st.Int_NObs;
    ++(fund ? st.Int_NFund : st.Int_NSat);
    sum_s2 += static_cast<double>(sg) * sg;
    const float w = pat.Iwg == 1 ? F2 * F2 : F2 * F2 / (sg * sg);
    st.SumF2 += F2;
    st.SumF2w += w;
    (fund ? st.SumF2_Fund : st.SumF2_Sat) += F2;
    (fund ? st.SumF2w_Fund : st.SumF2w_Sat) += w;
    if (F2 >= 0.0f) {
      st.SumF += std::sqrt(F2);
      (fund ? st.SumF_Fund : st.SumF_Sat) += std::sqrt(F2);
    }
  }
  if (st.Int_NObs > 0) st.Mean_Variance = static_cast<float>(sum_s2 / st.Int_NObs);
  if (pat.Iwg == 1 && st.Mean_Variance > 0.0f) {
    st.SumF2w /= st.Mean_Variance;
    st.SumF2w_Fund /= st.Mean_Variance;
    st.SumF2w_Sat /= st.Mean_Variance;
  }
}

}  // namespace refine
