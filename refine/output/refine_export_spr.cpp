// Profile-points file (.spr) of a pattern: the points at which reflections
// of the profile-matching phase peak, with the observed, calculated and
// background values and the contribution of every overlapping reflection.
// A later run reads it back (Ipr -2).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korv_io_line_writer.h"
#include "korv_math_general.h"
#include "korv_text.h"
#include "korv_tof_profiles.h"
#include "refine_control_file_spr.h"
#include "refine_exports.h"
#include "refine_output_internal.h"
#include "refine_output_names.h"
#include "refine_peak_shapes.h"
#include "refine_profile_points.h"
#include "refine_profile_reflections.h"
#include "refine_profile_tof.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

namespace {

constexpr int Unit_Spr = 21;
constexpr float Deg = 0.017453292519943295f;

// Corrected peak position of reflection r of pattern n.
float corrected_position(int r, int n) {
  const Run_Arrays_Type& ra = Run_Arrays;
  const Refine_Pattern_Type& pat = Job.Patterns(n);
  const int k = Unpack_Reflection_Code(ra.IREFS(r, n)).phase;
  const float pos = ra.REFS(r, 2, n);
  if (pat.Uni == 1) {
    if (k >= 1 && k <= pat.Phase.size() && pat.Phase(k).Npr == 10) return pos;
    const float d = ra.REFS(r, 4, n);
    return pos + pat.Pattern_Values(Pattern_Slot_Zero) + (pat.Pattern_Values(Pattern_Slot_Dtt2) + pat.Pcr.IRF_Dtt2) * d * d;
  }
  if (pat.Uni != 0) return pos + pat.Pattern_Values(Pattern_Slot_Zero);
  const korv::Array1<float>& v = pat.Phase(k).Params.Values;
  const float a = Displacement_Follows_Cos2Theta(n) ? pos : 0.5f * pos;
  return pos + pat.Pattern_Values(Pattern_Slot_Zero) + v(Slot_Zero_ph) +
         (pat.Pattern_Values(Pattern_Slot_SyCos) + v(Slot_SyCos_ph)) * std::cos(a * Deg) +
         (pat.Pattern_Values(Pattern_Slot_SySin) + v(Slot_SySin_ph)) * std::sin(pos * Deg);
}

// Contribution (Omega A I3 CORR) of reflection r at point p of pattern n.
float contribution(int p, int r, int n) {
  float w = 0.0f;
  if (Job.Patterns(n).Uni != 1) Point_Reflection_Value_CW(p, r, n, w);
  else Point_Reflection_Value_TOF(p, r, n, w);
  return w;
}

}  // namespace

std::string Spr_File_Name(std::string_view stored) { return Spr_Name(stored); }

int Write_SPR_File(int n, int npts) {
  if (n < 1 || n > Job.Patterns.size()) return 0;
  const Refine_Pattern_Type& pat = Job.Patterns(n);
  const Run_Arrays_Type& ra = Run_Arrays;
  npts = std::min(npts, ra.TXV.extent(1));
  int nref = 0;
  for (int k = 1; k <= pat.Phase.size(); ++k) nref += std::max(0, pat.Phase(k).Phase_Ref_Count);
  nref = std::min(nref, ra.IREFS.extent(1));
  const int nph = std::min(Job.Options.Nph, Job.Phases.size());
  // Pass 1: sequence numbers of the first-wavelength reflections of each
  // profile-matching phase, and the points where they peak.
  std::vector<int> seq(static_cast<size_t>(nref) + 1, 0), first_of(static_cast<size_t>(nref) + 1, 0);
  std::vector<int> points;
  points.reserve(static_cast<size_t>(std::max(npts, 0)));
  int kw = 0;
  korv::Array1<float> x(std::max(npts, 1), 0.0f);
  for (int i = 1; i <= npts; ++i) x(i) = ra.TXV(i, n);
  for (int k = 1; k <= nph; ++k) {
    if (Job.Phases(k).Jbt != 2) continue;
    kw = k;
    int s = 0;
    for (int r = 1; r <= nref; ++r) {
      const Reflection_Code_Parts c = Unpack_Reflection_Code(ra.IREFS(r, n));
      if (c.phase != k || c.w != 1) continue;
      seq[static_cast<size_t>(r)] = ++s;
      const float pc = corrected_position(r, n);
      if (pc > pat.Thmax) continue;
      bool excluded = false;
      for (int j = 1; j <= std::min(pat.Nex, pat.LowT.size()); ++j)
        if (pat.LowT(j) <= pc && pc <= pat.HighT(j)) excluded = true;
      if (excluded) continue;
      int p = pat.Const_Step != 0 ? static_cast<int>((pc - pat.Thmin) / pat.Step + 1.5f) : korv::locate_r(x, npts, pc);
      // A peak more than half a step outside the pattern names no point.
      if (p < 1 || p > npts) continue;
      // Appended unless already at the end of the ascending run.
      bool present = false;
      for (auto it = points.rbegin(); it != points.rend(); ++it) {
        if (*it == p) {
          present = true;
          break;
        }
        if (*it < p) break;
      }
      if (!present) points.push_back(p);
    }
  }
  const std::string name = Spr_File_Name(pat.Pcr.Spr_File_Name);
  if (!Open_Output(Unit_Spr, name)) return 0;
  io::Line_Writer out{Unit_Spr};
  // Every listed point is written.
  const int npoi = static_cast<int>(points.size());
  int neff = 0;
  if (npoi > 0) neff = ra.KR_Last(points.back(), n);
  out.put("! Npoi  Neff x-unit");
  std::string l2;
  Append_I(l2, npoi, 6);
  Append_I(l2, neff, 6);
  Append_I(l2, pat.Uni, 6);
  out.put(l2);
  if (pat.Uni != 0 && pat.Uni != 1) {
    Close_Output(Unit_Spr, name, out.ios);
    return npoi;
  }
  out.put(std::string("!    N   (i)  NRef1  NRef2   yobs(i)   sigma2(i)     ycal(i)    backg(i)      ") +
          (pat.Uni == 0 ? "2theta     2theta1     2theta2" : "   TOF        TOF1        TOF2"));
  out.put("!            jLPC_x_Omega(i)(Nref1:Nref2)   ->       Blocks of eight contributions");
  std::vector<float> w(static_cast<size_t>(std::max(Run_Dimensions.MaxOVERL, 1)) + static_cast<size_t>(nref));
  int nref1 = 0;
  const Pattern_Phase_Type* ppk = kw >= 1 && kw <= pat.Phase.size() ? &pat.Phase(kw) : nullptr;
  for (int N = 1; N <= npoi; ++N) {
    const int p = points[static_cast<size_t>(N - 1)];
    const float b = Background(p, n);
    const float net = std::max(0.0f, ra.Y(p, n) - b);
    int cnt = 0, r_first = 0, r_last = 0;
    double S = 0.0;
    const int lo = std::max(1, ra.KR_First(p, n)), hi = std::min(nref, ra.KR_Last(p, n));
    for (int r = lo; r <= hi; ++r) {
      const Reflection_Code_Parts c = Unpack_Reflection_Code(ra.IREFS(r, n));
      if (c.phase != kw || (pat.Uni == 0 && c.w != 1) || seq[static_cast<size_t>(r)] == 0) continue;
      if (++cnt == 1) {
        nref1 = seq[static_cast<size_t>(r)];
        r_first = r;
      }
      r_last = r;
      const float wc = contribution(p, r, n);
      if (static_cast<size_t>(cnt) <= w.size()) w[static_cast<size_t>(cnt - 1)] = wc;
      S += (ppk ? ppk->Params.Values(Slot_Scale) : 1.0f) * wc * ra.FF(r, n);
    }
    const int nref2 = nref1 + cnt - 1;
    std::string l;
    for (int v : {N, p, nref1, nref2}) Append_I(l, v, 6);
    // The phase's calculated intensity, the variance, the net observed
    // count; a time-of-flight job of one phase: the net count, the variance,
    // the calculated profile.
    const bool tof_one_phase = pat.Uni == 1 && Job.Options.Nph <= 1;
    const double c5 = tof_one_phase ? static_cast<double>(net) : S;
    const double c7 = tof_one_phase ? static_cast<double>(ra.YC(p, n)) : static_cast<double>(net);
    for (double v : {c5, static_cast<double>(ra.VAR(p, n)), c7, static_cast<double>(b),
                     static_cast<double>(ra.TXV(p, n))})
      Append_F(l, v, 12, 3);
    // Positions of the first and last reflections that contribute.
    Append_F(l, r_first > 0 ? ra.REFS(r_first, 2, n) : 0.0f, 12, 3);
    Append_F(l, r_last > 0 ? ra.REFS(r_last, 2, n) : 0.0f, 12, 3);
    out.put(l);
    const int nw = std::min<int>(cnt, static_cast<int>(w.size()));
    for (int i0 = 0; i0 < nw; i0 += 8) {
      std::string c(24, ' ');
      for (int i = i0; i < std::min(nw, i0 + 8); ++i) Append_F(c, w[static_cast<size_t>(i)], 12, 4);
      out.put(c);
    }
  }
  Close_Output(Unit_Spr, name, out.ios);
  return npoi;
}

}  // namespace refine
