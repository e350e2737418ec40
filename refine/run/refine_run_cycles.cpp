#include "refine_run_cycles.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_background_setup.h"
#include "refine_codewords.h"
#include "refine_control_file.h"
#include "refine_exports.h"
#include "refine_laue.h"
#include "refine_crystal_kernel.h"
#include "refine_final_output.h"
#include "refine_job_model.h"
#include "refine_lsq_background.h"
#include "refine_lsq_phase_r_factors.h"
#include "refine_lsq_profile_results.h"
#include "refine_magnetic_kernel.h"
#include "refine_particle_form_factor.h"
#include "refine_lsq_magnetic_results.h"
#include "refine_lsq_restraints.h"
#include "refine_lsq_shifts.h"
#include "refine_lsq_statistics.h"
#include "refine_messages.h"
#include "refine_profile_modes.h"
#include "refine_profile_points.h"
#include "refine_profile_reflections.h"
#include "refine_profile_background.h"
#include "refine_profile_ed.h"
#include "refine_run_driver.h"
#include "refine_profile_tof.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_integrated_r_factors.h"
#include "refine_run_setup.h"
#include "refine_run_plot.h"
#include "refine_sx_least_squares.h"
#include "refine_file_codes.h"

namespace refine {

LSQ_State Refinement_LSQ_State;
LSQ_End Refinement_LSQ_End = LSQ_End::Cycle_Limit;
int Refinement_Last_Cycle = 0;

namespace {

// Columns of one pattern for the agreement sums, sized once per run.
struct Fit_Columns {
  korv::Array1<float> x, yobs, ybragg, var, bg;
  korv::Array1<int> code;
};

std::vector<Fit_Columns> columns;  // index pattern - 1

// A negative width was reported in some pass of the run.
bool negative_width_reported = false;

constexpr const char* integrated_pass_text =
    " Calculation of Integrated intensities/Flipping ratios + Normal Matrix & vector...";

bool powder_pattern_in_use(int p) {
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  if (pat.Pattern_Flag != 1 || Integrated_Pattern(Job, p)) return false;
  return pat.Uni == 0 || pat.Uni == 1 || pat.Uni == 2;
}

// A Laue pattern refined in the cycles (the domain variant of the pass when
// a phase of the job has twin domains).
bool laue_pattern_in_use(int p) {
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  if (pat.Pattern_Flag != 1 || pat.Uni != 10 || Job.Options.Cry == 4) return false;
  for (int ph = 1; ph <= Job.Options.Nph; ++ph)
    if (std::abs(pat.Phase(ph).Irf) == 4) return true;
  return false;
}

// A pattern of integrated single-crystal observations refined in the cycles.
bool single_crystal_pattern_in_use(int p) {
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  if (pat.Pattern_Flag != 1 || !Integrated_Pattern(Job, p) || pat.Uni == 10 || Job.Options.Cry == 4) return false;
  for (int ph = 1; ph <= Job.Options.Nph; ++ph)
    if (std::abs(pat.Phase(ph).Irf) == 4) return true;
  return false;
}

int reflection_count(int t) {
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  int nref = 0;
  for (int p = 1; p <= Job.Options.Nph; ++p) nref += pat.Phase(p).Phase_Ref_Count;
  return nref;
}

// The intensity correction of each reflection of a constant-wavelength
// pattern (Lorentz, polarisation, absorption) follows its position: the
// list takes it at the positions of the start, and a refinement that moves
// the cell moves the positions, most near 2theta = 180 (d 2theta = -2
// tan(theta) dd/d), so that the end point would depend on the start.
// After the positions of a pass (REFS(., 4) = d, REFS(., 2) the position
// without zero and displacement), REFS(., 3) is rescaled by the factor at
// the new angle over the one it holds.
void follow_corrections(int t) {
  Reflection_Corrections_Type& rc = Reflection_Corrections;
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  if (pat.Uni != 0 || Job.Options.Cry != 0 || t > rc.Factor.extent(2)) return;
  Run_Arrays_Type& ra = Run_Arrays;
  const int nref = std::min(reflection_count(t), rc.Factor.extent(1));
  const float zero = pat.Pattern_Values(Pattern_Slot_Zero);
  for (int u = 1; u <= nref; ++u) {
    const float old = rc.Factor(u, t), d = ra.REFS(u, 4, t);
    if (!(old > 0.0f) || !(d > 0.0f)) continue;
    const Reflection_Code_Parts c = Unpack_Reflection_Code(ra.IREFS(u, t));
    const float lam = pat.Pattern_Lambda(c.w == 2 ? 2 : 1);
    const float sin2 = lam * lam / (4.0f * d * d);
    if (!(sin2 > 0.0f && sin2 < 1.0f)) continue;
    const float sin_t = std::sqrt(sin2), cos_t = std::sqrt(1.0f - sin2);
    const float tt = ra.REFS(u, 2, t);
    const float disp = pat.Pattern_Values(3) * std::sin(tt * 0.017453293f) + pat.Pattern_Values(2) * cos_t;
    const float at = tt + disp + zero;
    if (std::fabs(sin2 - rc.Sin2(u, t)) <= 1.0e-7f * sin2 && std::fabs(at - rc.Position(u, t)) <= 1.0e-5f) continue;
    float f = 1.0f;
    Reflection_Correction_Factor(c.phase, t, sin2, sin_t, cos_t, at, f, std::max(c.w, 1), Job);
    if (!(f > 0.0f) || !std::isfinite(f)) continue;
    ra.REFS(u, 3, t) *= f / old;
    rc.Factor(u, t) = f;
    rc.Sin2(u, t) = sin2;
    rc.Position(u, t) = at;
  }
}

void reflections_of(int t, int& g, int& l) {
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  const int nref = reflection_count(t);
  // Modes 10 and above: the lean routine, over the threads.
  if (pat.Uni == 0 && Evaluate_Reflections_Mode10(t, nref, g, l)) return;
  for (int u = 1; u <= nref; ++u) {
    if (pat.Uni == 1) Reflection_Profile_TOF(u, t, g, l);
    else if (pat.Uni == 2) Reflection_Profile_Energy(u, t, g, l);
    else Reflection_Profile_CW(u, t, g, l);
  }
}

void points_of(int t, int& g, int& l) {
  const int uni = Job.Patterns(t).Uni;
  if (uni == 1) Evaluate_Pattern_Profile_TOF(t, g, l);
  else if (uni == 2) Evaluate_Pattern_Profile_Energy(t, g, l);
  else Evaluate_Pattern_Profile(t, g, l);
}

void accumulate_statistics(int t, int cycle, int status) {
  if (t > Max_Fit_Patterns || t > static_cast<int>(columns.size())) return;
  Refine_Pattern_Type& pat = Job.Patterns(t);
  const Run_Arrays_Type& ra = Run_Arrays;
  Fit_Columns& c = columns[static_cast<size_t>(t - 1)];
  const int n = pat.NPTS;
  if (c.x.size() < n) return;
  struct Copy_Job {
    int t;
    Fit_Columns* c;
  } copy{t, &c};
  Split_Point_Range(n, &copy, [](void* ctx, int lo, int hi) {
    const Copy_Job& job = *static_cast<const Copy_Job*>(ctx);
    const Run_Arrays_Type& a = Run_Arrays;
    Fit_Columns& col = *job.c;
    for (int j = lo; j <= hi; ++j) {
      col.x(j) = a.TXV(j, job.t);
      col.yobs(j) = a.Y(j, job.t);
      col.ybragg(j) = a.YC(j, job.t);
      col.var(j) = a.VAR(j, job.t);
      col.bg(j) = Point_Background_Value(j, job.t);
      const int f = a.KR_First(j, job.t), l = a.KR_Last(j, job.t);
      col.code(j) = (f > 0 && l > 0) ? 1 : 0;
    }
  });
  Fit_Points fp;
  fp.n = n;
  fp.x = &c.x;
  fp.yobs = &c.yobs;
  fp.ybragg = &c.ybragg;
  fp.var = &c.var;
  fp.bg = &c.bg;
  fp.code = &c.code;
  fp.packing_modulus = -1;
  fp.n_excluded = std::min(pat.Nex, Max_Excluded_Regions);
  fp.exc_lo = &pat.LowT;
  fp.exc_hi = &pat.HighT;
  fp.constant_step = pat.Const_Step != 0 && pat.Step > 0.0f;
  fp.x_first = n > 0 ? ra.TXV(1, t) : 0.0f;
  fp.step = pat.Step;
  fp.split = Split_Point_Range;
  Pattern_Fit_Statistics_Type& st = Pattern_Fit_Statistics(t);
  st.N_Points = Profile_Cycle.Points_With_Range;
  st.N_Bragg_Points = Profile_Cycle.Points_With_Reflections;
  Accumulate_Pattern_Statistics(t, fp, cycle, status, Job.Options.NCY);
}

}  // namespace

// Why the model of the last cycle describes no crystal (a refined metric
// that is no longer a cell: no positive definite metric, or an edge gone to
// zero); empty when it does not.  A width clamped somewhere in a pattern is
// no such sign: a good fit may have U tan^2 + V tan + W below zero at low
// angles.
std::string Model_Divergence() {
  std::string why;
  auto add = [&why](const std::string& w) { why += (why.empty() ? "" : "; ") + w; };
  if (Job.Options.Cry != 0) return why;
  for (int t = 1; t <= Job.Patterns.size(); ++t) {
    if (!powder_pattern_in_use(t)) continue;
    const Refine_Pattern_Type& pat = Job.Patterns(t);
    for (int ph = 1; ph <= Job.Options.Nph && ph <= pat.Phase.size(); ++ph) {
      const Pattern_Phase_Type& pp = pat.Phase(ph);
      if (pp.Contribution == 0) continue;
      bool refined_cell = false;
      for (int i = 6; i <= 11; ++i) refined_cell = refined_cell || pp.Params.Numbers(i) >= 1;
      if (!refined_cell) continue;
      korv::Vec<float, 6> sigma{}, cell{};
      bool edges = Cell_From_Slots(t, sigma, cell, ph, Job);
      for (int i = 1; i <= 3 && edges; ++i) edges = std::isfinite(cell(i)) && cell(i) > 1.0e-3f;
      if (!edges)
        add("the cell of phase " + std::to_string(ph) + " in pattern " + std::to_string(t) + " is not physical");
    }
  }
  return why;
}


void Prepare_Kernel_Phases() {
  for (int ph = 1; ph <= Job.Options.Nph; ++ph) {
    const Refine_Phase_Type& phase = Job.Phases(ph);
    // the reduced set of operators; the multiplier counts the centring
    // translations and the centre of symmetry it leaves out
    const float m = phase.Sym_Factor > 0.0f ? phase.Sym_Factor : 1.0f;
    const int m2 = phase.Sym_Factor_Sq > 0 ? phase.Sym_Factor_Sq : 1;
    Set_Crystal_Kernel_Phase(ph, phase.Nsym, m, m2, false);
    // operators with their magnetic matrices for the magnetic kernel
    const auto& ms = phase.Pcr.Magnetic_Symmetry;
    const int jbt = std::abs(phase.Jbt);
    if ((jbt == 1 || jbt == 10 || jbt == 15 || phase.Jbt == -6) && (ms.MagMat != 0 || ms.N_Time_Reversal > 0) &&
        !Set_Magnetic_Kernel_Phase(ph, m, m2, false))
      Show_Message_Int(" W A R N I N G: no magnetic operators could be set up for phase:", ph, 0.0f, 1);
  }
}

namespace {

std::vector<std::pair<int, int>> first_intensity_blocks;  // (pattern, phase)

// Profile matching with a constant scale (|Jbt| 2) in a phase of atoms
// starts from the |F|^2 of its atoms divided by the phase's scale (|F|^2
// itself for a scale of 0).  The reflections are generated before the scattering factors and kernel
// tables of the run exist, so the set-up marks the blocks and the
// intensities are set here once they do.  Reflections read from a file
// keep the intensities the file gave.
void Profile_Matching_First_Intensities() {
  auto& ra = Run_Arrays;
  int iat0 = 0;
  for (int ph = 1; ph <= Job.Options.Nph; iat0 += Job.Phases(ph).Nat, ++ph) {
    const Refine_Phase_Type& phase = Job.Phases(ph);
    if (std::abs(phase.Jbt) != 2 || phase.Nat <= 0) continue;
    for (int p = 1; p <= Job.Patterns.size(); ++p) {
      if (!powder_pattern_in_use(p)) continue;
      const Pattern_Phase_Type& pp = Job.Patterns(p).Phase(ph);
      const bool marked = std::find(first_intensity_blocks.begin(), first_intensity_blocks.end(),
                                    std::make_pair(p, ph)) != first_intensity_blocks.end();
      if (pp.Contribution == 0 || !marked) continue;
      const korv::Mat3f& g = phase.Cell.GR;
      const float scale = pp.Params.Values(Slot_Scale);
      const int s0 = Phase_Block_Start(Job, p, ph);
      for (int r = s0 + 1; r <= s0 + pp.Phase_Ref_Count && r <= ra.FF.extent(1); ++r) {
        const Reflection_Code_Parts code = Unpack_Reflection_Code(ra.IREFS(r, p));
        korv::Vec3f h{{static_cast<float>(code.h), static_cast<float>(code.k), static_cast<float>(code.l)}};
        const int kvec = ra.IHKL(r, p);
        if (kvec >= 1 && kvec <= phase.Kvec_Values.extent(1))
          for (int i = 1; i <= 3; ++i) h(i) += phase.Kvec_Values(kvec, i);
        float q = 0.0f;  // 1/d^2
        for (int i = 1; i <= 3; ++i)
          for (int j = 1; j <= 3; ++j) q += h(i) * g(i, j) * h(j);
        Kernel_Call c;
        c.Ipat = p;
        c.Iref = r;
        c.Iph = ph;
        c.Nsym = phase.Nsym;
        c.Nat = phase.Nat;
        c.Iat0 = iat0;
        c.Cen = phase.Cen;
        c.Hvec = h;
        c.Stl2 = 0.25f * q;
        float f2 = 0.0f;
        Struct_Factor_Crystal(c, f2);
        ra.FF(r, p) = scale != 0.0f ? f2 / scale : f2;
      }
    }
  }
  // the kernel adds derivatives when parameters are refined: none of them stays
  for (int j = 1; j <= ra.Param.DERIV.size(); ++j) ra.Param.DERIV(j) = 0.0f;
  first_intensity_blocks.clear();
}

}  // namespace

void Want_First_Intensities(int p, int ph) {
  const auto b = std::make_pair(p, ph);
  if (std::find(first_intensity_blocks.begin(), first_intensity_blocks.end(), b) == first_intensity_blocks.end())
    first_intensity_blocks.push_back(b);
}

void Prepare_Refinement_Cycles() {
  Prepare_Kernel_Phases();
  Profile_Matching_First_Intensities();
  const int npatt = Job.Patterns.size();
  columns.assign(static_cast<size_t>(std::max(npatt, 0)), Fit_Columns{});
  negative_width_reported = false;

  Clear_Pattern_Fit_Statistics();
  for (int p = 1; p <= npatt; ++p) {
    Refine_Pattern_Type& pat = Job.Patterns(p);
    if (p <= Profile_Cycle.Pattern_Weight.size()) Profile_Cycle.Pattern_Weight(p) = npatt == 1 ? 1.0f : pat.W_PAT;
    if (!powder_pattern_in_use(p)) continue;
    Set_Background_Flags(pat);
    // background coefficients (slots 14 .. 290) with parameter numbers
    pat.Bkg_Refinable = false;
    for (int k = Pattern_Slot_Bkg1; k < Pattern_Slot_Bkg1 + Max_Bkg_Points; ++k)
      if (pat.Pattern_Numbers(k) != 0) pat.Bkg_Refinable = true;
    const int n = std::max(pat.NPTS, 1);
    Fit_Columns& c = columns[static_cast<size_t>(p - 1)];
    c.x = c.yobs = c.ybragg = c.var = c.bg = korv::Array1<float>(n, 0.0f);
    c.code = korv::Array1<int>(n, 0);
  }
  Forget_Reflection_Windows();
  Profile_Cycle.Normal_Equations = true;
  Profile_Cycle.Jacobian = nullptr;
}

void Compute_Powder_Patterns(int cycle, int status, bool order, bool normal_equations,
                             std::vector<Pattern_Chi2_Sum>& sums, bool statistics) {
  const int npatt = Job.Patterns.size();
  sums.assign(static_cast<size_t>(std::max(npatt, 0)), Pattern_Chi2_Sum{});
  // With ordering, the reflections that reach each point are ordered for
  // every pattern before the pattern is calculated: positions and widths
  // first, from which the ranges are built.
  std::vector<std::pair<int, int>> width_flags(static_cast<size_t>(std::max(npatt, 0)), {0, 0});
  std::vector<char> ordered(static_cast<size_t>(std::max(npatt, 0)), 0);
  if (order && Job.Options.Cry == 0) {
    for (int t = 1; t <= npatt; ++t) {
      if (!powder_pattern_in_use(t)) continue;
      auto& [g, l] = width_flags[static_cast<size_t>(t - 1)];
      Reserve_Magnetic_Structure_Factors(t, reflection_count(t));
      Open_Clamped_Width_Notes(t, Job.Options.Nph);
      reflections_of(t, g, l);
      follow_corrections(t);
      Refresh_Mode10_Intensity_Factors(t);
      const bool moved = Order_Contributing_Reflections(t, Job.Patterns(t).NPTS);
      if (moved) Move_Magnetic_Structure_Factors_As_Last_Sort();  // M follows its reflection
      // the points take the reflections just computed, moved with them
      ordered[static_cast<size_t>(t - 1)] =
          !moved || (Profile_Cycle.Move_Kept_Reflections && Move_Kept_Reflections(t)) ? 2 : 1;
      // a line per clamped reflection of the pass (the free-intensity pass
      // before the cycle's is not listed)
      Close_Clamped_Width_Notes(statistics);
    }
  }
  Cycle_Backgrounds(Job, Run_Arrays, &Additional_Background.Values, Split_Point_Range);
  if (Job.Options.Cry == 0) Show_Message("Calculation of Yi for all points + Normal Matrix & Vector...");
  Profile_Cycle.Normal_Equations = normal_equations;
  for (int t = 1; t <= npatt; ++t) {
    Pattern_Chi2_Sum& s = sums[static_cast<size_t>(t - 1)];
    if (!powder_pattern_in_use(t)) {
      s.in_use = false;
      const Refine_Pattern_Type& ip = Job.Patterns(t);
      if (Job.Options.Cry == 4 && ip.Pattern_Flag == 1 && Integrated_Pattern(Job, t)) {
        // a calculation job: calculated intensities and their files (a Laue
        // pattern's spots as well)
        const bool flipping = Job.Options.Nph >= 1 && Job.Phases(1).Pattern(t).itypd == 2;
        Show_Message(flipping ? " Simulation of flipping ratios" : " Simulation of single crystal intensities");
        if (SX_Calculation_Pass(t) != 0) Show_Message(" W A R N I N G: the calculated intensity file could not be written");
      } else if (laue_pattern_in_use(t)) {
        if (normal_equations && Job.Options.Single_Layout) Show_Message(integrated_pass_text);
        const int npar = Run_Arrays.Param.N_Refined;
        const Laue_Pass_Sums r = Laue_Twin_Job() ? Laue_Intensities_LSQ_Domains(t, npar, normal_equations)
                                                 : Laue_Intensities_LSQ(t, npar, normal_equations);
        s.in_use = true;
        s.N = r.N_Used;
        s.W = npatt == 1 ? 1.0f : Job.Patterns(t).W_PAT;
        // the cycle's chi-square takes the phases' chi-squares of their
        // agreement factors
        s.integrated = true;
        for (int ph = 1; ph <= Job.Options.Nph; ++ph)
          if (std::abs(Job.Patterns(t).Phase(ph).Irf) == 4)
            s.S += Laue_R_Factors(t, ph, 2, ph <= Setup_Max_Phases ? Setup_State.Refined_Atom_Param_Count[ph] : 0).Chi2;
      } else if (single_crystal_pattern_in_use(t)) {
        if (normal_equations && Job.Options.Single_Layout) Show_Message(integrated_pass_text);
        bool domains = false;
        for (int ph = 1; ph <= Job.Options.Nph; ++ph) domains = domains || Job.Phases(ph).N_Domains != 0;
        const SX_Pass_Sums r = domains ? SX_Intensities_LSQ_Domains(t, Run_Arrays.Param.N_Refined, normal_equations)
                                       : SX_Intensities_LSQ(t, Run_Arrays.Param.N_Refined, normal_equations);
        s.in_use = true;
        s.N = r.N_Used;
        s.W = npatt == 1 ? 1.0f : Job.Patterns(t).W_PAT;
        // the phases' chi-square and R_Bragg of this pass; the cycle's
        // chi-square takes their chi-squares
        s.integrated = true;
        for (int ph = 1; ph <= Job.Options.Nph; ++ph)
          if (std::abs(Job.Patterns(t).Phase(ph).Irf) == 4)
            s.S += Integrated_R_Factors(t, ph, 2, ph <= Setup_Max_Phases ? Setup_State.Refined_Atom_Param_Count[ph] : 0).Chi2;
      }
      continue;
    }
    Refine_Pattern_Type& pat = Job.Patterns(t);
    Show_Message_Int(" Calculation for pattern:", t, 0.0f, 1);
    auto& [g, l] = width_flags[static_cast<size_t>(t - 1)];
    const char pre = ordered[static_cast<size_t>(t - 1)];
    if (pre != 0) {
      Profile_Cycle.Reflections_Kept = pre == 2 ? t : 0;
      points_of(t, g, l);
      Profile_Cycle.Reflections_Kept = 0;
    } else {
      // Without ordering every cycle (Ias 0) the pattern is ordered again
      // when the zero, the cell or a width has moved a reflection's window
      // beyond the points of the last ordering: a point must take every
      // reflection whose window covers it.
      Reserve_Magnetic_Structure_Factors(t, reflection_count(t));
      Open_Clamped_Width_Notes(t, Job.Options.Nph);
      reflections_of(t, g, l);
      follow_corrections(t);
      Refresh_Mode10_Intensity_Factors(t);  // the lean routine's copy of them
      bool moved = false;
      if (Reflection_Windows_Moved(t, pat.NPTS)) moved = Order_Contributing_Reflections(t, pat.NPTS);
      if (moved) Move_Magnetic_Structure_Factors_As_Last_Sort();
      // The points take the reflections just computed, moved with them when
      // the ordering moved them.
      const bool kept = !moved || (Profile_Cycle.Move_Kept_Reflections && Move_Kept_Reflections(t));
      Profile_Cycle.Reflections_Kept = kept ? t : 0;
      points_of(t, g, l);
      Profile_Cycle.Reflections_Kept = 0;
      // a line per clamped reflection of the pass (the free-intensity pass
      // before the cycle's is not listed)
      Close_Clamped_Width_Notes(statistics);
    }
    for (const auto& [flag, kind] : {std::pair{g, "GAUSSIAN"}, std::pair{l, "LORENTZIAN"}}) {
      if (flag != -1) continue;
      Show_Message_Int(std::string(" W A R N I N G: negative ") + kind + " FWHM somewhere in pattern:", t, 0.0f, 1);
      Show_Message(" The program continue ... but check FWHM parameters next run!");
      negative_width_reported = true;
    }
    s.in_use = true;
    s.S = Profile_Cycle.Chi2_Sum;
    s.N = Profile_Cycle.Points_With_Reflections;
    s.W = npatt == 1 ? 1.0f : pat.W_PAT;
    if (statistics) accumulate_statistics(t, cycle, status);
  }
  Profile_Cycle.Normal_Equations = true;
}

LSQ_Options Refinement_LSQ_Options() {
  LSQ_Options o;
  o.NCY = Job.Options.NCY;
  o.Eps = Job.Options.Eps;
  o.Dum = Job.Options.Dum;
  // A profile-matching phase with a fixed scale leaves the intensities free:
  // the cycles converge on the chi-square.
  for (int ph = 1; ph <= Job.Options.Nph; ++ph) {
    if (std::abs(Job.Phases(ph).Jbt) != 2) continue;
    for (int p = 1; p <= Job.Patterns.size(); ++p)
      if (Job.Patterns(p).Phase(ph).Params.Numbers(Slot_Scale) == 0) o.Shift_Convergence = false;
  }
  const Refine_Pattern_Type& first = Job.Patterns(1);
  o.Calculation_Only = std::abs(first.Job) > 1 && first.Job != 4;
  // the lines under each cycle's line: the control file, each pattern in use
  o.Cycle_Header_Lines.push_back("Control file *.pcr: " + std::string(korv::trimmed(Control_File_Code)));
  for (int p = 1; p <= Job.Patterns.size(); ++p) {
    const Refine_Pattern_Type& pat = Job.Patterns(p);
    if (pat.Pattern_Flag != 1) continue;
    o.Cycle_Header_Lines.push_back("Pattern: " + korv::io::fmt("(i3)", p) + "  " +
                                   std::string(korv::trimmed(pat.Data_File_Name)));
  }
  return o;
}

void Write_LSQ_Matrix_Listing(int cycle, LSQ_Matrix_Stage stage) {
  constexpr int unit = 7;
  if (!korv::io::unit_connected(unit)) return;
  const int n = std::min(Run_Arrays.Param.N_Refined, Run_Arrays.RJAC.rows());
  const korv::Array2<double>& A = Run_Arrays.RJAC;
  const korv::Array1<double>& v = Run_Arrays.Param.VX;
  auto header = [&](const char* text, bool console) {
    korv::io::write_line(unit, "");
    korv::io::write_fmt(unit, "(a,i5)", text, cycle);
    korv::io::write_line(unit, "");
    if (console) {
      korv::io::write_line(korv::io::stdout_unit, "");
      korv::io::write_fmt(korv::io::stdout_unit, "(a,i5)", text, cycle);
      korv::io::write_line(korv::io::stdout_unit, "");
    }
  };
  if (stage == LSQ_Matrix_Stage::Diagonal) {
    header(" => Diagonal of LSQ matrix before inversion at cycle:", false);
    std::vector<korv::io::FmtArg> row;
    row.reserve(24);
    for (int i = 1; i <= n; ++i) {
      row.emplace_back(i);
      row.emplace_back(":");
      row.emplace_back(A(i, i));
      if (i % 8 == 0 || i == n) {
        // nine columns and two decimals, in G form: the elements of a
        // normal matrix span many orders of magnitude
        korv::io::write_formatted(unit, "(8(i3,a,g9.2))", row);
        row.clear();
      }
    }
    return;
  }
  header(stage == LSQ_Matrix_Stage::Before_Restraints
             ? " => LSQ matrix and vector before applying restraints and inversion at cycle:"
             : " => LSQ matrix and vector before inversion at cycle:",
         stage == LSQ_Matrix_Stage::Before_Restraints);
  // n values of a row in G10.3, then the vector element in G14.3.
  const std::string format = "(" + std::to_string(n) + "g10.3,g14.3)";
  std::vector<korv::io::FmtArg> row;
  row.reserve(static_cast<size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) {
    row.clear();
    for (int j = 1; j <= n; ++j) row.emplace_back(A(i, j));
    row.emplace_back(v(i));
    korv::io::write_formatted(unit, format, row);
  }
}

void Write_Cycle_Viewer_Files() {
  const int nph = std::min(Job.Options.Nph, Job.Phases.size());
  std::vector<bool> opened(static_cast<size_t>(nph) + 1, false);
  int offset = 0;
  for (int k = 1; k <= nph; ++k) {
    const Refine_Phase_Type& ph = Job.Phases(k);
    const int jbt = std::abs(ph.Jbt);
    const int this_offset = offset;
    offset += std::max(0, ph.Nat);
    int kind = jbt == 10 ? -10 : 0;
    if (jbt == 1 || jbt == 5) {
      // "magph<k>" in the name of an earlier phase: phase k joins its file.
      const std::string tag = korv::fixed_text("magph" + std::to_string(k), 7);
      int m = 0;
      for (int i = 1; i < k && m == 0; ++i)
        if (korv::fixed_text(Job.Phases(i).Phase_Name, 164).find(tag) != std::string::npos) m = i;
      if (m != 0 && opened[static_cast<size_t>(m)]) {
        Write_LVS_File(k, this_offset, 130 + m, m);
        continue;
      }
      kind = -1;
    }
    const std::string name = Viewer_File_Name(k);
    if (!Open_Run_Output(130 + k, name)) continue;  // (noted: the viewer file of this cycle is not written)
    opened[static_cast<size_t>(k)] = true;
    Write_LVS_File(k, this_offset, 130 + k, kind);
  }
  for (int k = 1; k <= nph; ++k)
    if (korv::io::unit_connected(130 + k)) Close_Run_Unit(130 + k);
}

void Cycle_Integrated_R_Factors(bool listing, int plot) {
  for (int t = 1; t <= Job.Patterns.size(); ++t) {
    const Refine_Pattern_Type& pat = Job.Patterns(t);
    const bool cry4 = Job.Options.Cry == 4 && pat.Pattern_Flag == 1 && Integrated_Pattern(Job, t);
    if (!cry4 && !single_crystal_pattern_in_use(t) && !laue_pattern_in_use(t)) continue;
    if (listing && korv::io::unit_connected(7)) korv::io::write_fmt(7, "(/,a,i3)", " => ---------> Pattern#", t);
    Show_Message_Int(" => ---------> Pattern#", t, 0.0f, 1);
    for (int ph = 1; ph <= Job.Options.Nph && ph <= pat.Phase.size(); ++ph) {
      const Pattern_Phase_Type& pp = pat.Phase(ph);
      if (!cry4 && (std::abs(pp.Irf) != 4 || pp.Contribution == 0)) continue;
      Integrated_R_Factors(t, ph, 0, ph <= Setup_Max_Phases ? Setup_State.Refined_Atom_Param_Count[ph] : 0, plot);
    }
  }
}

namespace {

Phase_R_Hooks cycle_r_hooks() {
  Phase_R_Hooks h;
  h.profile_value = [](int n, int r, float x, float X) { return Reflection_Profile_At(n, r, x, X); };
  h.shared_profile = [](int n, int p) { return Shared_Reflection_Profiles(n, p); };
  h.profile_values = [](int n, int r, float X, const float* x, float* phi, int m) {
    Reflection_Profile_Values(n, r, X, x, phi, m);
  };
  h.split = Split_Chunks;
  h.background = [](int n, int i) { return Point_Background_Value(i, n); };
  h.weight = [](int n, int i, float yc) { return Point_Weight(i, n, yc); };
  // an integrated pattern's phases are listed under that pattern's heading
  h.integrated = [](int n, int p, int) {
    Integrated_R_Factors(n, p, 0, p <= Setup_Max_Phases ? Setup_State.Refined_Atom_Param_Count[p] : 0, 1);
  };
  h.kept_sums = [](int n, const double*& X, const double*& C, const double*& O) {
    return Kept_Reflection_R_Sums(n, X, C, O);
  };
  return h;
}

// The cycles list the phases' R-factors at every cycle (no optimisations
// for routine tasks, or a phase of free intensities): the profile's passes
// keep the reflections' sums for them.
bool cycle_r_factors_listed() {
  return !Job.Options.Opt || Free_Intensity_Phases();
}

bool any_powder_pattern() {
  for (int t = 1; t <= Job.Patterns.size(); ++t)
    if (powder_pattern_in_use(t)) return true;
  return false;
}

// A figure of merit that is not a finite number (a count finite in single
// precision whose sums overflow it) ends the run as a failure: the cycles
// would otherwise go on and end as a normal run.
void stop_on_non_finite_figures(int cycle) {
  if (Job.Options.Cry != 0) return;
  for (int t = 1; t <= Job.Patterns.size() && t <= Pattern_Fit_Statistics.size(); ++t) {
    if (!powder_pattern_in_use(t)) continue;
    const std::string figure = Non_Finite_Fit_Figure(t);
    if (figure.empty()) continue;
    const std::string text = " ==> " + figure + " of pattern " + std::to_string(t) +
                             " is not a finite number at cycle no.: " + std::to_string(cycle);
    const std::string hint = "  -> Check the data and the model for values too large for single precision";
    for (int unit : {7, 8}) {
      if (!korv::io::unit_connected(unit)) continue;
      korv::io::write_line(unit, text);
      korv::io::write_line(unit, hint);
    }
    Show_Message(text);
    Show_Message(hint);
    Stop_Warning_Box(text, 1);
    return;
  }
}

}  // namespace

bool Free_Intensity_Phases() {
  for (int ph = 1; ph <= Job.Options.Nph && ph <= Job.Phases.size(); ++ph)
    if (std::abs(Job.Phases(ph).Jbt) == 2) return true;
  return false;
}

void Apportion_Free_Intensities(int cycle) {
  if (!any_powder_pattern() || !Free_Intensity_Phases()) return;
  std::vector<Pattern_Chi2_Sum> sums;
  Compute_Powder_Patterns(cycle, 0, cycle == 1 || Job.Options.Ias == 1, false, sums, false);
  Phase_R_Hooks h = cycle_r_hooks();
  h.quiet = true;
  Phase_R_Factors(false, cycle, h);
}

void Cycle_Phase_R_Factors(bool listing, int cycle) {
  if (any_powder_pattern()) {
    // the free intensities were apportioned before the cycle's normal
    // equations, with the profile the cycle refines
    Phase_R_Hooks h = cycle_r_hooks();
    h.free_intensities = false;
    Phase_R_Factors(listing, cycle, h);
  } else {
    Cycle_Integrated_R_Factors(listing, 1);
  }
}

std::function<void(int& current_cycle)> Refinement_Cycle_Poll;

Cycle_Window_Actions Cycle_Window_Actions_Of_Job() {
  Cycle_Window_Actions a;
  if (Job.Patterns.size() < 1) return a;
  const int ls2 = Job.Patterns(1).Ls2;
  a.refresh = ls2 == 4 || ls2 == -4;
  a.stop_file = ls2 == -4;
  return a;
}

LSQ_Hooks Refinement_LSQ_Hooks() {
  LSQ_Hooks h;
  h.check_stop = Refinement_Cycle_Poll;
  h.before_end = [] {
    // A pattern calculation shown with Ls2 4: the calculated pattern of
    // pattern 1 (with its background) takes the place of the observed one
    // and is drawn.  A refinement of electron data (Job 4) keeps its counts.
    const Refine_Pattern_Type& first = Job.Patterns(1);
    if (std::abs(first.Ls2) == 4 && std::abs(first.Job) >= 2 && first.Job != 4 && Job.Options.Cry != 4) {
      const int n = std::min({first.NPTS, Run_Arrays.Y.rows(), Run_Arrays.YC.rows(), Run_Arrays.BK.rows()});
      for (int j = 1; j <= n; ++j) Run_Arrays.Y(j, 1) = Run_Arrays.YC(j, 1) + Point_Background_Value(j, 1);
      Refresh_Plot(1);
    }
    if (!negative_width_reported) return;
    Show_Message("Negative GAUSSIAN and/or LORENTZIAN FWHM detected ...");
    Show_Message("Check the FWHM in the list of reflections given in the OUT file ...");
    Show_Message("Restart, eventually, with new values of half-width parameters ...");
  };
  // The kernels' counter (Current_Cycle) names the values a calculation
  // uses: cycle n those the shifts of cycle n - 1 left, so every pass after
  // shifts gets a new value and the rigid groups and cached object atoms
  // are regenerated from the shifted parameters.
  h.build = [](int cycle, std::vector<Pattern_Chi2_Sum>& sums) {
    Current_Cycle = cycle;
    // Le Bail extraction: the free intensities from the pattern of the
    // values this cycle starts from, then the normal equations with them
    // (A. Le Bail, H. Duroy, J. L. Fourquet, Mat. Res. Bull. 23 (1988) 447)
    Apportion_Free_Intensities(cycle);
    const bool order = cycle == 1 || Job.Options.Ias == 1;
    Profile_Cycle.Reflection_R_Sums = cycle_r_factors_listed();
    Compute_Powder_Patterns(cycle, 0, order, true, sums);
    Profile_Cycle.Reflection_R_Sums = false;
  };
  // Convergence sets the counter to NCY, the kernels' copy with it.
  h.converged = [](int cycle) { Current_Cycle = cycle; };
  // At convergence the chi-square is taken again from the pattern the
  // cycle computed, with the agreement indices of the converged pass; no
  // pattern is computed.
  h.sums = [](int cycle, int status, std::vector<Pattern_Chi2_Sum>&) {
    if (Job.Options.Cry != 0) return;
    for (int t = 1; t <= Job.Patterns.size() && t <= Pattern_Fit_Statistics.size(); ++t) {
      if (!powder_pattern_in_use(t)) continue;
      const Pattern_Fit_Statistics_Type& st = Pattern_Fit_Statistics(t);
      Profile_Cycle.Points_With_Range = st.N_Points;
      Profile_Cycle.Points_With_Reflections = st.N_Bragg_Points;
      accumulate_statistics(t, cycle, status);
    }
  };
  h.restraints = [](float chi2) {
    const int cycle = Refinement_LSQ_State.Current_Cycle, mat = Job.Options.Mat;
    Apply_Distance_Angle_Restraints(chi2);
    if (mat == 3) Write_LSQ_Matrix_Listing(cycle, LSQ_Matrix_Stage::Before_Restraints);
    if (Job.Options.NLI > 0) Apply_Linear_Restraints(chi2);
    if (mat == 2) Write_LSQ_Matrix_Listing(cycle, LSQ_Matrix_Stage::Diagonal);
    if (mat == 3) Write_LSQ_Matrix_Listing(cycle, LSQ_Matrix_Stage::After_Restraints);
  };
  h.apply_shifts = [](int cycle, int status) {
    Refinement_Last_Cycle = cycle;
    // the magnetic slots move and are listed by the results step itself;
    // the integrated patterns' agreement factors close the cycle's results
    Shift_Results_Hooks results;
    results.phase_r_factors = Cycle_Phase_R_Factors;
    // a pattern of Fourier-filtered background (Nba -2) takes it anew from
    // the residual of the cycle
    results.fourier_filter = Fourier_Filter_Background;
    // the magnetic matrices of each phase's own symmetry (time-reversal
    // signs count as one): a crystal-and-magnetic or modulated phase with
    // them shifts and lists its moments as a magnetic phase does
    Phase_Result_Context context;
    for (int ph = 1; ph <= Job.Options.Nph && ph <= Job.Phases.size(); ++ph) {
      const auto& ms = Job.Phases(ph).Pcr.Magnetic_Symmetry;
      context.MagMat.push_back(ms.MagMat != 0 ? ms.MagMat : (ms.N_Time_Reversal > 0 ? 1 : 0));
    }
    Apply_Shifts_And_List_Results(cycle, status, context, results);
    stop_on_non_finite_figures(cycle);
    // the viewer files follow the structure cycle by cycle
    if (status == 0 && Job.Patterns.size() >= 1 && Job.Patterns(1).Ls2 == 5) Write_Cycle_Viewer_Files();
  };
  return h;
}

void Refinement_LSQ_Cycles(int& no_final_output, int ncy) {
  Prepare_Refinement_Cycles();
  LSQ_Options o = Refinement_LSQ_Options();
  o.NCY = ncy;
  LSQ_State& st = Refinement_LSQ_State;
  st = LSQ_State{};
  Refinement_Last_Cycle = 0;
  // The moments table of an earlier run is not this run's.
  Magnetic_Results.Phase_Moment.clear();
  Magnetic_Results.Phase_Moment_Sigma.clear();
  int abnormal = 0;
  Refinement_LSQ_End = LSQ_Cycles(abnormal, o, Refinement_LSQ_Hooks(), st);
  if (Refinement_LSQ_End == LSQ_End::Non_Finite_Chi2) {
    // The final output runs on a chi-square that is not a number: the
    // control file goes to CODE.new with its warnings, or is refused with
    // its reason. The run still ends as a failure.
    st.Chi2_Cycle = std::numeric_limits<float>::quiet_NaN();
    ++Abnormal_Run_Ends;
  } else if (abnormal != 0) {
    no_final_output = 1;
  }
  Final_Run_Values.Divergence = Model_Divergence();
  if (!Final_Run_Values.Divergence.empty()) {
    const std::string text = " => The refinement diverged: " + Final_Run_Values.Divergence;
    const std::string then = " =>   the results are not physical: the run ends with an error";
    for (int unit : {7, 8}) {
      if (!korv::io::unit_connected(unit)) continue;
      korv::io::write_line(unit, text);
      korv::io::write_line(unit, then);
    }
    Show_Message(text);
    Show_Message(then);
    ++Abnormal_Run_Ends;
  }
  Final_Run_Values.First_Chi2 = st.Chi2_First < 1.0e37f ? st.Chi2_First : 0.0f;
  Final_Run_Values.Final_Chi2 = st.Chi2_Cycle;
  Final_Run_Values.NP = Run_Arrays.Param.N_Refined;
  // recorded in the rewritten control file, the reference of the next run
  Pcr_State.Current_Global_Chi2 = st.Chi2_Cycle;
}

}  // namespace refine
