// Last steps of the run set-up: the codes decoded again, limits and the
// global-search settings, the names of the varied parameters, the hole
// check of the normal matrix, points without counts, the point capacity and
// the scale adjustment, and the calculation mode of every pattern.
#include <algorithm>
#include <cmath>
#include <string>

#include "korv_math_general_functions.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_cell_limits.h"
#include "refine_codewords.h"
#include "refine_dimensions.h"
#include "refine_messages.h"
#include "refine_param_names.h"
#include "refine_run_arrays.h"
#include "refine_setup_internal.h"

namespace refine {

// Indexed by Calc_Mode. Entries 10 to 18 repeat the series of 0 to 8 with the offset of 10 that
// Set_Calculation_Modes adds for Npr 7, so 5 prints CM_XRAYS and 15 prints PV_XRAYS. The order is
// part of the meaning: moving an entry changes the name printed for a mode.
const char* const Calc_Mode_Names[19] = {
    "CM_GENERAL",      "CM_NEUTRONS_N",  "CM_NEUTRONS_NM", "CM_NEUTRONS_MIC", "CM_NEUTRONS_RB",
    "CM_XRAYS",        "CM_XRAYS_MIC",   "CM_XRAYS_RB",    "CM_PROFILEMATCH", "CM_GENERAL",
    "CM_PSEUDO_VOIGT", "PV_NEUTRONS_N",  "PV_NEUTRONS_NM", "PV_NEUTRONS_MIC", "PV_NEUTRONS_RB",
    "PV_XRAYS",        "PV_XRAYS_MIC",   "PV_XRAYS_RB",    "PV_PROFILEMATCH",
};

namespace {

int refined_count() { return Run_Arrays.Param.N_Refined; }

// Work value of phase ph in pattern p from which the pattern's mode is built.
int phase_mode(int ph, int p) {
  // The result depends on the phase's structure type (Jbt), its radiation type in this pattern
  // (Jtyp) and whether its peak shape is simple. 0 is the fallback for combinations without a
  // routine of their own. Set_Calculation_Modes then looks for the values 1 and 5.
  const Refine_Phase_Type& f = Job.Phases(ph);
  const Pattern_Phase_Type& pp = Job.Patterns(p).Phase(ph);
  const int uni = Job.Patterns(p).Uni;
  // A size or strain model rules out the simple case, and so does Npr 7 on a pattern whose Uni is
  // not 0. With Jbt 0, Jtyp 0 and Npr 5 the phase gets 5; the same phase with a Size_Model of 1
  // gets 6.
  const bool simple = f.Size_Model == 0 && f.Str == 0 && f.Strain_Model == 0 &&
                      (pp.Npr == 5 || pp.Npr == 12 || (pp.Npr == 7 && uni == 0));
  const int jt = pp.Jtyp;
  const bool xray = jt == 0 || jt == 2;
  const bool neutron = std::abs(jt) == 1 || std::abs(jt) == 3;
  const int j = f.Jbt;
  if (j == 4) return xray ? 7 : (neutron ? 4 : 0);
  if (j == 0 || std::abs(j) == 2 || std::abs(j) == 3) {
    if (xray) return simple ? 5 : 6;
    // The sign of Jtyp counts here: -1 and -3 pass as neutron for Jbt 4 above but give 0 in this
    // branch.
    if (jt == 1 || jt == 3) return simple ? 1 : 3;
    return 0;
  }
  if (std::abs(j) == 1) return 2;
  return 0;
}

}  // namespace

// Reads the phases' models, Npr, Jtyp and contributions, so it has to run after these are settled
// and before Calculation_Mode_Lines prints Calc_Mode.
void Set_Calculation_Modes() {
  for (int& m : Setup_State.Phase_Calc_Mode) m = 0;
  // The reset covers the whole pattern list, while the modes below are worked out for the first
  // NPATT patterns; an entry beyond that count stays at 0.
  for (int p = 1; p <= static_cast<int>(Job.Patterns.size()); ++p) Job.Patterns(p).Calc_Mode = Job.Patterns(p).Lean_Mode = 0;
  // The cap keeps ph within the range that Phase_Calc_Mode is meant for, as the array is indexed
  // directly by the phase number.
  const int nph = std::min(Job.Options.Nph, Setup_Max_Phases);
  for (int p = 1; p <= Run_Dimensions.NPATT; ++p) {
    const Refine_Pattern_Type& a = Job.Patterns(p);
    // Phases with a Contribution of 0 are passed over, so one of them with another Npr does not
    // cost the pattern its offset of 10. The flag stays true when no phase contributes.
    bool all_tch = true;
    for (int ph = 1; ph <= nph; ++ph) {
      if (a.Phase(ph).Contribution != 0 && a.Phase(ph).Npr != 7) all_tch = false;
    }
    // The array has one value per phase and not one per pattern. A later pattern in which the
    // phase contributes overwrites it, so the mode of the pattern has to be derived inside this
    // same pass.
    for (int ph = 1; ph <= nph; ++ph) {
      if (a.Phase(ph).Contribution != 0) Setup_State.Phase_Calc_Mode[ph] = phase_mode(ph, p);
    }
    // Starting from nph > 0 matters: with no phases the loop would leave both flags true and the
    // mode would gain 1 + 5 = 6.
    bool all1 = nph > 0, all5 = nph > 0;
    for (int ph = 1; ph <= nph; ++ph) {
      all1 = all1 && Setup_State.Phase_Calc_Mode[ph] == 1;
      all5 = all5 && Setup_State.Phase_Calc_Mode[ph] == 5;
    }
    // The flags all1 and all5 exclude each other, so the sum is one of 0, 1, 5, 10, 11 or 15. Two
    // contributing X-ray phases with Jbt 0, Npr 7, Uni 0 and no size or strain model give 10 + 5 =
    // 15; if one of them has a strain model its value is 6 and the sum drops to 10.
    const int mode = (all_tch ? 10 : 0) + (all1 ? 1 : 0) + (all5 ? 5 : 0);
    // Without the optimisations the profile still takes the lean routines
    // of code 7 (modes 10 and above), which give the general ones' values
    // and derivatives; the routine modes 1 and 5, whose derivatives take
    // classes of their own, stay the optimisations' own.
    if (Job.Options.Opt)
      Job.Patterns(p).Calc_Mode = mode;
    else
      Job.Patterns(p).Lean_Mode = mode >= 10 ? 10 : 0;
  }
  // Without the optimisations the phase values served just as input to the pattern mode, and they
  // are cleared so that later readers find the general mode 0. This must stay after the pattern
  // loop, which needs them.
  if (!Job.Options.Opt)
    for (int& m : Setup_State.Phase_Calc_Mode) m = 0;
}

namespace setup {

// Returns false when the decoding leaves a positive code in the global FindFMT_Error_Code. Fixed
// or held sites are warnings and still give true.
bool Second_Decoding() {
  Decode_Codewords(Job, Run_Arrays.Param, Run_Dimensions.MaxPARAM);
  if (korv::FindFMT_Error_Code > 0) {
    Show_Message(" => W A R N I N G : error after modifying codes! ");
    return false;
  }
  // These warnings go to both the run's output and the message display. The parameter numbers of
  // held sites also matter later, as Check_Normal_Matrix_Holes counts Site_Held_Numbers as used.
  for (const auto* list : {&Codeword_State.Site_Fixed, &Codeword_State.Site_Held}) {
    for (const std::string& held : *list) {
      out(" => W A R N I N G: " + held);
      Show_Message(" => W A R N I N G: " + held);
    }
  }
  for (const std::string& line : Codeword_State.Helix_Kept) Show_Message(line);
  return true;
}

void Limit_Lines() {
  const Run_Options_Type& o = Job.Options;
  Refined_Param_Type& par = Run_Arrays.Param;
  // The limit lines of the control file into the run's limit arrays: per
  // line its parameter, step and boundary condition, per parameter its
  // lower and upper limit, and the mark of a parameter with limits.
  for (int k = par.NUMPAR.lbound(); k <= par.NUMPAR.ubound(); ++k) par.NUMPAR(k) = 0;
  // The loop index i counts limit lines and n is a parameter number; the two must not be mixed.
  // ILI, DVX and JPOUT go by i, whereas NUMPAR, VLIM1 and VLIM2 go by n. The run's arrays start at
  // 1 and the option vectors at 0, hence the shifts by one.
  for (int i = 1; i <= o.Nre && i <= static_cast<int>(o.Limits.size()); ++i) {
    const Parameter_Limit_Type& lim = o.Limits[static_cast<std::size_t>(i - 1)];
    if (i <= par.ILI.size()) par.ILI(i) = lim.Number;
    if (lim.Number >= 1 && lim.Number <= par.NUMPAR.size()) par.NUMPAR(lim.Number) = 1;
    // Rigid-body angles the phases' set-up turned into radians.
    const bool rad = static_cast<std::size_t>(i) <= Setup_State.SA_Limit_In_Radians.size() &&
                     Setup_State.SA_Limit_In_Radians[static_cast<std::size_t>(i - 1)] != 0;
    // Step and both limits take the same factor, so they stay in the unit of the converted angle:
    // a limit of 90 degrees is stored as 1.5708.
    const double f = rad ? korv::deg_to_rad : 1.0;
    if (i <= par.DVX.size()) par.DVX(i) = static_cast<float>(lim.Step * f);
    if (i <= par.JPOUT.size()) par.JPOUT(i) = lim.Boundary;
    const int n = lim.Number;
    const std::size_t s = static_cast<std::size_t>(n - 1);
    // The test n >= 1 also covers s: for n = 0 the unsigned s wraps to a huge value and must not
    // be used as an index.
    if (n >= 1 && n <= par.VLIM1.size() && n <= par.VLIM2.size() && s < o.Lower_Limit.size() &&
        s < o.Upper_Limit.size()) {
      par.VLIM1(n) = static_cast<float>(o.Lower_Limit[s] * f);
      par.VLIM2(n) = static_cast<float>(o.Upper_Limit[s] * f);
    }
  }
  // The values are read back from the run arrays, so angles appear in radians as the search will
  // use them. Cell limits are still in the form they were given, because their conversion follows
  // below.
  out(" => The following parameter limits have been read:");
  for (int i = 1; i <= o.Nre && i <= static_cast<int>(o.Limits.size()); ++i) {
    const Parameter_Limit_Type& lim = o.Limits[static_cast<std::size_t>(i - 1)];
    const int n = lim.Number;
    const float lo = n >= 1 && n <= par.VLIM1.size() ? par.VLIM1(n) : 0.0f;
    const float hi = n >= 1 && n <= par.VLIM2.size() ? par.VLIM2(n) : 0.0f;
    const float step = i <= par.DVX.size() ? par.DVX(i) : lim.Step;
    const int bc = i <= par.JPOUT.size() ? par.JPOUT(i) : lim.Boundary;
    out_fmt("(a,i4,a,2f12.5,a,f10.5,i3)", "  -> Parameter no.: ", n, " Limits: ", lo, hi,
            " Step for SA & BoundaryCond: ", step, bc);
  }
  int changed = 0;
  // Convert_Cell_Limits reports through changed whether there is anything more to print. It needs
  // VLIM1 and VLIM2 already filled, so it cannot move above the first loop.
  Convert_Cell_Limits(changed);
  if (changed == 0) return;
  for (int p = 1; p <= npatt(); ++p) {
    for (int ph = 1; ph <= nph(); ++ph) {
      const auto& nums = Job.Patterns(p).Phase(ph).Params.Numbers;
      for (int i = 1; i <= o.Nre && i <= static_cast<int>(o.Limits.size()); ++i) {
        const int n = o.Limits[static_cast<std::size_t>(i - 1)].Number;
        for (int s = 6; s <= 11; ++s) {
          // Slots 6 to 11 hold the cell parameters. A number shared by several of them, such as 4
          // in slots 6 and 7, is printed once per slot.
          if (n < 1 || nums(s) != n || n > par.VLIM1.size()) continue;
          out_fmt("(a,i4,a,2f14.8)", "  -> Modified internal limit for cell parameter no.: ", n, " Limits: ",
                  par.VLIM1(n), par.VLIM2(n));
        }
      }
    }
  }
}

void Global_Search_Settings() {
  const Run_Options_Type& o = Job.Options;
  // NCyclM has two meanings: the total number of random configurations for Cry 2, and the cycles
  // at each temperature in the annealing lines. Every other value of Cry falls through to the
  // annealing lines.
  if (o.Cry == 2) {
    out_fmt("(a,i8,a,i6,a)", "  => A number of ", o.NCyclM, " random configurations will be tested on ", o.Num_Ref,
            " observations");
    out_fmt("(a,i4,a)", "     The best ", o.Nsolu, " solutions will be printed");
    if (o.Nscalef != 0) out("     The scale factor will be calculated automatically");
    return;
  }
  out("  => SIMULATED ANNELING PARAMETERS    ");
  out_fmt("(a,f10.3)", "  => The Initial temperature for SA is    :", o.T_ini);
  out_fmt("(a,f10.3)", "  => The annealing parameter        is    :", o.Anneal);
  out_fmt("(a,f10.3)", "  => The minimun accepted conf.(%)  is    :", o.Accept);
  out_fmt("(a,i6)", "  => The maximum number of temperatures is:", o.NumTemps);
  out(o.InitConf != 0 ? "  => The initial configuration is read from PCR file"
                      : "  => The initial configuration is selected at random");
  out_fmt("(a,i8,a,i6,a)", "  => A number of ", o.NCyclM, " cycles/temperature will be performed on ", o.Num_Ref,
          " observations");
  out_fmt("(a,i6,a)", "  => A number of ", o.NumThCyc, " thermalization cycles will be performed before taking averages");
  out_fmt("(a,i4,a)", "     The best ", o.Nsolu, " solutions will be printed");
  if (o.ISwap != 0) out("  => Swaping of coordinates are allowed in this SAn run");
  if (o.Var_Real_Imag != 0) {
    std::string l = " => Coefficients allowed to switch Real/Imaginary:";
    // Var_Real_Imag serves both as a switch and as the number of entries in Real_Imag_Switch; the
    // list stops after 12.
    for (int i = 1; i <= o.Var_Real_Imag && i <= 12; ++i) l += korv::io::fmt("(i4)", o.Real_Imag_Switch(i));
    out(l);
  }
  out(o.Nscalef != 0 ? "     The scale factor will be calculated automatically"
                     : "     The scale factor is fixed (or in the parameter set)");
  out(o.NAlgor != 0 ? "     The steps in parameter space are fixed by user"
                    : "     The Corana Algorithm is selected (variable steps)");
}

void Parameter_Names() {
  const int n = refined_count();
  if (n < 1) return;
  Refined_Param_Type& par = Run_Arrays.Param;
  Build_Param_Names(n, Job, par);
  // The phase suffix is cut from the name together with whatever follows it, and the first 8
  // characters are set flush right: Scale_ph1 becomes three blanks and Scale, then blanks up to
  // 20. Padding to 20 beforehand keeps substr(8) inside the string.
  if (Job.Options.Cry != 0) {
    for (int i = 1; i <= n; ++i) {
      std::string s(par.NAMPAR(i).view());
      const std::size_t at = s.rfind("_ph1");
      if (at == std::string::npos) continue;
      s = korv::fixed_text(s.substr(0, at), 20);
      std::string head = s.substr(0, 8);
      const std::string t(korv::trimmed(head));
      head = std::string(8 - t.size(), ' ') + t;
      par.NAMPAR(i) = head + s.substr(8);
    }
  }
  const std::string dashes(62, '-');
  out(dashes);
  out(" SYMBOLIC NAMES AND INITIAL VALUES OF PARAMETERS TO BE VARIED:");
  out(dashes);
  for (int p = 1; p <= npatt(); ++p) {
    for (int ph = 1; ph <= nph(); ++ph) {
      const Phase_Pattern_Params& pr = Job.Patterns(p).Phase(ph).Params;
      const int laue = Job.Phases(ph).Laue;
      for (int s = 6; s <= 11; ++s) {
        // A later slot overwrites VALX for a number it shares with an earlier one. For Laue 8 to
        // 12 just slots 6 and 8 are taken, so a number shared by slots 6, 7 and 11 keeps the value
        // of slot 6.
        if (laue >= 8 && laue <= 12 && s != 6 && s != 8) continue;
        const int k = pr.Numbers(s);
        if (k >= 1 && k <= par.VALX.size() - 1) par.VALX(k) = pr.Values(s);
      }
    }
  }
  // Names shorter than 20 characters are set flush right and longer ones are printed whole.
  for (int i = 1; i <= n; ++i) {
    const std::string name(korv::trimmed(par.NAMPAR(i).view()));
    out(korv::io::fmt("(a,a,i4,a)", "     ", " ->  Parameter number ", i, "   -> Symbolic Name: ") +
        std::string(name.size() < 20 ? 20 - name.size() : 0, ' ') + name + korv::io::fmt("(g16.6)", par.VALX(i)));
  }
}

// For each parameter number the first place that uses it is looked up in
// one pass over the job: the index marks every number found, so the check
// costs one visit of every slot instead of one per parameter.
void Hole_Check() { Check_Normal_Matrix_Holes(); }

}  // namespace setup

// A number from 1 to N_Refined that nothing uses would leave a row and column of zeros in the
// normal matrix, which then cannot be inverted. With three parameters and the numbers 1 and 3 in
// use, 2 is reported. The same pass fills Refined_Atom_Param_Count.
void Check_Normal_Matrix_Holes() {
  using setup::atom_offset;
  using setup::npatt;
  using setup::nph;
  using setup::out_fmt;
  const int n = refined_count();
  // Cleared before the early return, so a run without refined parameters does not keep counts from
  // an earlier call.
  for (int& c : Setup_State.Refined_Atom_Param_Count) c = 0;
  if (n < 1) return;
  std::vector<char> seen(static_cast<std::size_t>(n) + 1, 0);
  // True is returned at the first sighting of a number alone, and the atom count relies on this.
  // Numbers of 0 or beyond n are ignored.
  auto mark = [&](int k) {
    if (k >= 1 && k <= n && !seen[static_cast<std::size_t>(k)]) {
      seen[static_cast<std::size_t>(k)] = 1;
      return true;
    }
    return false;
  };
  for (int p = 1; p <= npatt(); ++p) {
    const Refine_Pattern_Type& a = Job.Patterns(p);
    for (int s = 1; s <= N_Pattern_Params; ++s) mark(a.Pattern_Numbers(s));
  }
  for (int p = 1; p <= npatt(); ++p) {
    for (int ph = 1; ph <= nph(); ++ph) {
      const auto& nums = Job.Patterns(p).Phase(ph).Params.Numbers;
      for (int s = 1; s <= nums.size(); ++s) mark(nums(s));
    }
  }
  // the atoms of every phase, then the propagation vectors, then the domains
  for (int ph = 1; ph <= nph(); ++ph) {
    // The count depends on the order of the passes. A number already met in a pattern or phase
    // slot, or in an earlier phase's atoms, is not counted again: unseen numbers 4, 4 and 5 give
    // 2.
    const int first = atom_offset(ph);
    int found = 0;
    for (int j = 1; j <= Job.Phases(ph).Nat; ++j) {
      const auto& nums = Job.Atoms(first + j).Numbers;
      for (int s = 1; s <= 64 && s <= nums.size(); ++s) found += mark(nums(s)) ? 1 : 0;
    }
    if (ph <= Setup_Max_Phases) Setup_State.Refined_Atom_Param_Count[ph] = found;
  }
  for (int ph = 1; ph <= nph(); ++ph) {
    const Refine_Phase_Type& f = Job.Phases(ph);
    for (int v = 1; v <= std::abs(f.Nvk) && v <= f.Kvec_Numbers.extent(1); ++v)
      for (int c = 1; c <= 3; ++c) mark(f.Kvec_Numbers(v, c));
  }
  for (int ph = 1; ph <= nph(); ++ph) {
    const Refine_Phase_Type& f = Job.Phases(ph);
    // a phase with a magnetic domain record (MAGDOM lines); the numbers are
    // held as reals
    if (f.Magdom_Index >= 1 && f.Magdom_Index <= static_cast<int>(Job.Magnetic_Domains.size())) {
      const Magdom_Refine_Type& d = Job.Magnetic_Domains[static_cast<std::size_t>(f.Magdom_Index - 1)];
      const int nd = std::clamp(d.Domain.domain_count, 0, korv::Max_Mag_Domains);
      for (int id = 1; id <= nd; ++id)
        for (int k = 1; k <= 2; ++k) {
          const float x = d.Lpop(k, id);
          // The range is tested before the conversion to int, and a value with a fraction such as
          // 2.5 is not taken as a parameter number.
          if (x >= 1.0f && x <= static_cast<float>(n) && std::trunc(x) == x) mark(static_cast<int>(x));
        }
    }
  }
  // Marked after the atom pass, so held numbers close their holes without changing the atom
  // counts.
  for (int k : Codeword_State.Site_Held_Numbers) mark(k);
  bool hole = false;
  for (int i = 1; i <= n; ++i) {
    if (seen[static_cast<std::size_t>(i)]) continue;
    hole = true;
    Show_Message_Int(" => Hole in the matrix!, missing element:", i, 0.0f, 1);
    out_fmt("(a,i3,a)", " => Hole in the matrix!, element ", i, "in the Normal matrix is missing");
  }
  // Raised after the loop so that the full list of holes is printed first.
  if (hole) Stop_Warning_Box(" Hole(s) in the Normal Matrix ", 1);
}

namespace setup {

// A variance near zero would make the weight 1/variance blow up. With a variance of 1E6 the point
// stays in the arrays but weighs 1E-6. The test is on the variance and not on the intensity, and a
// second call finds nothing left to change. Patterns with integrated intensities are skipped.
void Zero_Count_Repair() {
  for (int p = 1; p <= npatt(); ++p) {
    const Refine_Pattern_Type& a = Job.Patterns(p);
    if (a.Int != 0) continue;
    for (int i = 1; i <= a.NPTS; ++i) {
      if (Run_Arrays.VAR(i, p) > 1.0e-6f) continue;
      out_fmt("(a,i7,a,f10.4,a)", " => Zero counts at step no.", i, " at 2theta/TOF/E(KeV): ", Run_Arrays.TXV(i, p),
              "  Intensity fixed to 1.0 and variance to 1E6");
      Run_Arrays.Y(i, p) = 1.0f;
      Run_Arrays.VAR(i, p) = 1.0e6f;
    }
  }
}

void Point_Capacity_And_Scales(const Setup_Hooks& hooks) {
  // Slots of Params.Values that the intensity ratio multiplies directly. The cell slots 6 to 11
  // are absent, so rescaling leaves the cell alone.
  static constexpr int scale_slots[] = {1,  2,  3,  4,  5,  12, 20, 21, 22, 23, 24, 25, 26, 27,
                                        28, 29, 30, 31, 32, 33, 34, 36, 37, 38};
  const Run_Options_Type& o = Job.Options;
  for (int p = 1; p <= npatt(); ++p) {
    Refine_Pattern_Type& a = Job.Patterns(p);
    long refl = 0, obs = 0;
    bool irf4 = false;
    for (int ph = 1; ph <= nph(); ++ph) {
      refl += a.Phase(ph).Phase_Ref_Count;
      obs += Job.Phases(ph).Pattern(p).Int_NObs;
      // This must come before the test below: a phase with Jbt 2 or -2 is moved to Irf 2 and so
      // cannot ask for the scale adjustment.
      if (std::abs(Job.Phases(ph).Jbt) == 2) a.Phase(ph).Irf = 2;
      if (a.Phase(ph).Irf == 4 && o.Cry != 4) irf4 = true;
    }
    // The points, the reflections and the observations share the point arrays.
    const long need = a.NPTS + refl + obs + 1;
    if (need > Ceiling_MaxPOINT || !Job_Points(static_cast<int>(need)))
      Stop_Warning_Box(" Too many reflections or too many points! ", 1);
    bool domains = false;
    for (int ph = 1; ph <= nph(); ++ph) domains = domains || Job.Phases(ph).N_Domains != 0;
    // The adjustment is made for a single pattern with a phase of Irf 4, without domains in any
    // phase and with Uni other than 10. The capacity check above applies to every pattern
    // regardless.
    if (!(irf4 && !domains && npatt() == 1 && a.Uni != 10)) continue;
    if (hooks.Simulate_Flipping_Ratios) hooks.Simulate_Flipping_Ratios(p, Setup_State.Intensity_Ratio);
    for (int ph = 1; ph <= nph() && ph <= Setup_Max_Phases; ++ph) {
      const float ratio = Setup_State.Intensity_Ratio[ph];
      // A ratio of 0 means the calculated sum was not positive: nothing to scale by.
      if (a.Phase(ph).Irf != 4 || ratio <= 0.0f || std::fabs(ratio - 1.0f) * 100.0f <= 50.0f) continue;
      Phase_Pattern_Params& pr = a.Phase(ph).Params;
      const int jbt = Job.Phases(ph).Jbt;
      // With a refined scale the ratio goes into the scale slots that carry a parameter number.
      // With a fixed scale and other parameters refined, the branch below puts it into the atoms
      // instead, for Jbt 1, 10, -1 and -10.
      if (pr.Numbers(1) != 0 || refined_count() == 0) {
        if (std::abs(jbt) == 1) continue;
        for (int s : scale_slots) {
          if (pr.Numbers(s) != 0) pr.Values(s) *= ratio;
        }
      } else if (jbt == 1 || jbt == 10 || jbt == -1 || jbt == -10) {
        // Intensity goes with the square of the amplitude, so the atom values take the square
        // root: a ratio of 2.25 multiplies them by 1.5.
        const float r = std::sqrt(ratio);
        const int first = atom_offset(ph);
        for (int j = 1; j <= Job.Phases(ph).Nat; ++j) {
          Refine_Atom_Type& at = Job.Atoms(first + j);
          if (at.Mag != 1 && at.Mag != 3) continue;
          for (int s = 6; s <= 11; ++s) {
            // For a negative Jbt just slots 6 and 9 take the factor and the other four keep their
            // values. As with the scales, a slot without a parameter number is not touched.
            if (jbt < 0 && s != 6 && s != 9) continue;
            if (at.Numbers(s) != 0) at.Values(s) *= r;
          }
        }
      }
    }
  }
}

void Calculation_Mode_Lines() {
  if (!Job.Options.Opt) {
    out(" => No optimization for routine tasks");
    return;
  }
  out(" => Optimizations for routine tasks applied:");
  for (int p = 1; p <= npatt(); ++p) {
    const int m = Job.Patterns(p).Calc_Mode;
    // A mode outside the table prints as 15 blanks instead of reading past its end.
    out(korv::io::fmt("(a,i3)", " => Calculation mode for patter#: ", p) + "  " +
        korv::fixed_text(m >= 0 && m <= 18 ? Calc_Mode_Names[m] : "", 15));
  }
  out(" ");
}

}  // namespace setup
}  // namespace refine
