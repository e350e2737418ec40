#include "refine_run_search.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "korv_io_units.h"
#include "korv_file_names.h"
#include "korv_math_general_functions.h"
#include "korv_text.h"
#include "refine_corrections.h"
#include "refine_dimensions.h"
#include "refine_exports.h"
#include "refine_file_codes.h"
#include "refine_integrated_intensities.h"
#include "refine_magnetic_kernel.h"
#include "refine_messages.h"
#include "refine_monte_carlo.h"
#include "refine_particle_form_factor.h"
#include "refine_profile_kernel.h"
#include "refine_profile_reflections.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_run_cycles.h"
#include "refine_run_driver.h"
#include "refine_run_error.h"
#include "refine_run_setup.h"
#include "refine_scatterers.h"
#include "refine_search_plot.h"
#include "refine_solution_files.h"
#include "refine_sx_least_squares.h"

namespace refine {

namespace {

int atom_offset(int ph) {
  int off = 0;
  for (int k = 1; k < ph; ++k) off += std::max(Job.Phases(k).Nat, 0);
  return off;
}

// The generator's seed of a search: the control file's, or for 0 one taken
// from the clock.
std::uint64_t Search_Seed(int seed) {
  if (seed != 0) return static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed));
  const std::uint64_t t =
      static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) & 0x7fffffffu;
  return t == 0 ? 1 : t;
}

[[noreturn]] void stop(const std::string& text) {
  Stop_Warning_Box(text, 1);
  throw Run_Abort{std::string(korv::trimmed(text)), 1};
}

// The search's own records, kept between the phases of a run.
std::vector<Anneal_Data> Phase_Data;

}  // namespace

bool Search_Data_From_Run(int p, int ph, Anneal_Data& data, Anneal_Phase_Input& in) {
  const Run_Arrays_Type& ra = Run_Arrays;
  const Refine_Phase_Type& phase = Job.Phases(ph);
  const Pattern_Phase_Type& pph = Job.Patterns(p).Phase(ph);
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  const int n = phase.Pattern(p).Int_NRef;
  const int nat = std::max(phase.Nat, 0);
  data.error = false;
  data.message.clear();
  if (n < 1) {
    data.error = true;
    data.message = " => No integrated observation for phase " + std::to_string(ph);
    return false;
  }
  const int first = Integrated_Block_First(p, ph);
  if (first < 1 || first + n - 1 > ra.FOBS.extent(1)) {
    data.error = true;
    data.message = " => The observations of phase " + std::to_string(ph) + " lie outside the reflection arrays";
    return false;
  }
  // The block's slots first .. first + n - 1 become reflections 1 .. n.
  data.refl = korv::Array1<Search_Reflection>(n);
  for (int r = 1; r <= n; ++r) {
    const int g = first + r - 1;
    const Reflection_Code_Parts c = Unpack_Reflection_Code(ra.IREFS(g, p));
    Search_Reflection& rf = data.refl(r);
    rf.h = c.h;
    rf.k = c.k;
    rf.l = c.l;
    rf.nvk = ra.IHKL(g, p);
    if (rf.nvk < 0 || rf.nvk > std::min(std::abs(phase.Nvk), phase.Kvec_Values.extent(1))) {
      data.error = true;
      data.message = " => Reflection " + std::to_string(c.h) + " " + std::to_string(c.k) + " " + std::to_string(c.l) +
                     " of phase " + std::to_string(ph) + " names propagation vector " + std::to_string(rf.nvk) +
                     ", the phase has " + std::to_string(std::abs(phase.Nvk));
      return false;
    }
    korv::Vec3f H{{static_cast<float>(c.h), static_cast<float>(c.k), static_cast<float>(c.l)}};
    if (rf.nvk >= 1 && rf.nvk <= phase.Kvec_Values.extent(1))
      for (int i = 1; i <= 3; ++i) H(i) += phase.Kvec_Values(rf.nvk, i);
    const auto& v = pph.Params.Values;
    const int a = Slot_Cell_A;
    const float s2 = 0.25f * (v(a) * H(1) * H(1) + v(a + 1) * H(2) * H(2) + v(a + 2) * H(3) * H(3) +
                              v(a + 3) * H(2) * H(3) + v(a + 4) * H(1) * H(3) + v(a + 5) * H(1) * H(2));
    rf.s = std::sqrt(std::max(s2, 0.0f));
    rf.ff = ra.FF(g, p);
    rf.fobs = ra.FOBS(g, p);
    rf.sigma = ra.SIGM(g, p);
    rf.icod = ra.ICOD(g, p);
  }
  // Each reflection's extinction correction, last to first, as the term
  // table is filled, and its correction taken from it: the warning of a
  // reflection out of reach is shown once.
  Run_Warning_Pending = false;
  for (int r = n; r >= 1; --r) {
    const int g = first + r - 1;
    Search_Reflection& rf = data.refl(r);
    korv::Vec3f H{{static_cast<float>(rf.h), static_cast<float>(rf.k), static_cast<float>(rf.l)}};
    if (rf.nvk >= 1 && rf.nvk <= phase.Kvec_Values.extent(1))
      for (int i = 1; i <= 3; ++i) H(i) += phase.Kvec_Values(rf.nvk, i);
    const float lambda = pph.Jtyp == -1 ? ra.REFS(g, 5, p) : phase.Pattern(p).Lambda;
    Extinction_Factor(p, g, ph, H, rf.s * rf.s, lambda);
    rf.corr = ra.CORR(g, p);
  }
  if (Run_Warning_Pending) {
    Show_Message(Run_Warning_Line);
    Run_Warning_Pending = false;
  }
  // Species of the pattern, and of every atom of the phase.
  const int offset = atom_offset(ph);
  const auto& S = Species;
  Set_Search_Species(p, data);
  // Species given as tables (Nsc < 0) are looked up in them.
  data.table_species = pat.Nsc < 0 ? -pat.Nsc : 0;
  data.table_lookup = nullptr;
  if (pat.Nsc < 0)
    data.table_lookup = [p](int j, float s, float& f) {
      if (j < 1 || j > Species.Species_Table_Points.extent(1) || p > Species.Species_Table_Points.extent(2) ||
          Species.Species_Table_Points(j, p) < 1)
        return false;
      Form_Factor_Lookup(p, s, j, f);
      return true;
    };
  data.atom_species = korv::Array1<int>(nat, 0);
  data.atom_mag_species = korv::Array1<int>(nat, 0);
  for (int i = 1; i <= nat && offset + i <= S.Atom_Species.extent(1); ++i) {
    data.atom_species(i) = S.Atom_Species(offset + i, p);
    data.atom_mag_species(i) = S.Atom_Magnetic_Species(offset + i, p);
  }
  Set_Phase_Search_Symmetry(phase, data);
  data.Irf = pph.Irf;
  data.ipow = phase.Pattern(p).ipow;
  data.electrons = std::abs(pph.Jtyp) == 4;
  data.rescale = Job.Options.Nscalef != 0;
  data.chi_square = Job.Options.Accept_Negative;
  data.Iwg = pat.Iwg;
  for (int i = 1; i <= 6; ++i) data.w(i) = pat.WGHT.Par(i);
  data.Nre = Job.Options.Nre;
  // the refined atom parameters of the phase as the set-up of a refinement
  // run counts them (none in a search run)
  data.refined_atom_params = ph >= 1 && ph <= Setup_Max_Phases ? Setup_State.Refined_Atom_Param_Count[ph] : 0;
  data.n_obs = phase.Pattern(p).Int_NObs;
  data.mean_variance = phase.Pattern(p).Mean_Variance;
  data.use_clusters = false;
  data.clusters.clear();
  if ((pat.Ipr == -1 || pat.Ipr == -2) && !Search_Clusters_From_Spr(Job.Spr, first, n, data)) return false;
  // The atom x reflection table (the whole block, before Num_Ref narrows it).
  if (!Size_Term_Table(data, nat, n, Run_Dimensions.MaxPOINT)) {
    Too_Big_Warning(data);
    return false;
  }
  const korv::Vec<float, 9> metric = Search_Metric(pph.Params.Values);
  if (!Precompute_Atom_Reflection_Terms(phase, n, 1, metric, data)) return false;
  // Phase types without a kernel of the search's own: the value kernels of
  // their type (magnetic with domains or chiralities, rigid body, conical,
  // magnetic modes, crystal and magnetic, flipping ratios) on the block's
  // slots; every evaluation starts from cleared working moments.
  // The evaluation counter (the kernels' cycle number) is 0 for a prepared
  // search and goes up by one before every evaluation: the rigid bodies
  // and object atoms are set up again from each trial's values.
  Current_Cycle = 0;
  data.kernel = nullptr;
  const bool own = phase.Jbt == 0 || phase.Jbt == 6;
  if (!own) {
    Begin_Search_Values(p, ph, first, first + n - 1);
    data.kernel = [p, ph, first](int r, const korv::Vec3f& q, float s2) {
      return Search_Value(p, first + r - 1, ph, q, s2);
    };
  }
  data.begin = [ph, own] {
    ++Current_Cycle;
    if (!own) Clear_Moments_Built(ph);
  };
  // The run's extinction correction of a reflection from an intensity;
  // data of one wavelength per reflection take their own.
  data.itypd = phase.Pattern(p).itypd;
  data.extinction = [p, ph, first](int r, const korv::Vec3f& q, float s2, float ff) {
    const int g = first + r - 1;
    Run_Arrays_Type& a = Run_Arrays;
    a.FF(g, p) = ff;
    const float lambda = Job.Patterns(p).Phase(ph).Jtyp == -1 ? a.REFS(g, 5, p) : Job.Phases(ph).Pattern(p).Lambda;
    Run_Warning_Pending = false;
    Extinction_Factor(p, g, ph, q, s2, lambda);
    if (Run_Warning_Pending) {
      Show_Message(Run_Warning_Line);
      Run_Warning_Pending = false;
    }
    return a.CORR(g, p);
  };
  in.offset = offset;
  in.first = 1;
  in.last = n;
  in.sum_obs_all = phase.Pattern(p).SumF2;
  in.data_type = phase.Pattern(p).itypd;
  in.data = &data;
  return true;
}

namespace {

// The kernel of data (prepared by Search_Data_From_Run) made the Monte
// Carlo search's; the crystal and mode phases keep their own.
void Use_Monte_Carlo_Kernel(int p, int ph, Anneal_Data& data) {
  if (!data.kernel) return;
  const int first = Integrated_Block_First(p, ph);
  data.kernel = [p, ph, first](int r, const korv::Vec3f& q, float s2) {
    return Monte_Carlo_Value(p, first + r - 1, ph, q, s2);
  };
}

}  // namespace

bool Search_Clusters_From_Spr(const Spr_Profile_Type& spr, int first, int n, Anneal_Data& data) {
  const size_t npts = std::min(spr.Points.size(), static_cast<size_t>(std::max(spr.Spr_Points, 0)));
  data.use_clusters = false;
  data.clusters.clear();
  if (npts == 0) return true;
  auto fail = [&](size_t i, const std::string& what) {
    data.error = true;
    data.message = " => Profile point " + std::to_string(i + 1) + " of the .spr file: " + what;
    data.clusters.clear();
    return false;
  };
  data.clusters.reserve(npts);
  for (size_t i = 0; i < npts; ++i) {
    const Spr_Point_Type& pt = spr.Points[i];
    const int count = pt.N_Contrib;
    // Reflection NRef counts down from the top slot: NRef2 is the lowest
    // slot of the point and the search's reflection start.
    const int start = pt.Top_Index_Last - first + 1;
    if (count < 0 || pt.NRef2 - pt.NRef1 + 1 != count)
      return fail(i, "its reflection count " + std::to_string(count) + " disagrees with reflections " +
                         std::to_string(pt.NRef1) + " to " + std::to_string(pt.NRef2));
    if (count > 0 && (start < 1 || start + count - 1 > n))
      return fail(i, "reflections " + std::to_string(pt.NRef1) + " to " + std::to_string(pt.NRef2) +
                         " are not among the " + std::to_string(n) + " reflections of the phase");
    if (pt.Contrib_Offset < 0 ||
        static_cast<size_t>(pt.Contrib_Offset) + static_cast<size_t>(count) > spr.jLPC_x_Omega.size())
      return fail(i, "its contributions lie past the ones read");
    Search_Cluster c;
    c.yobs = pt.yobs;
    c.ycalc = pt.ycal;
    c.variance = pt.sigma2;
    c.abscissa = pt.Position;
    c.backg = pt.backg;
    c.start = count > 0 ? start : 1;
    const auto from = spr.jLPC_x_Omega.begin() + pt.Contrib_Offset;
    c.weights.assign(from, from + count);
    data.clusters.push_back(std::move(c));
  }
  // The R-factor divides by the observed sum.
  if (!(spr.Spr_Sum_Yobs > 0.0f)) {
    data.error = true;
    data.message = " => The points of the .spr file hold no observed intensity";
    data.clusters.clear();
    return false;
  }
  data.use_clusters = true;
  data.cluster_sum_obs = spr.Spr_Sum_Yobs;
  data.cluster_mean_variance = spr.Spr_Mean_Sigma2;
  return true;
}

std::vector<Search_Parameter> Search_Parameters_From_Run() {
  const Refined_Param_Type& par = Run_Arrays.Param;
  std::vector<Search_Parameter> list;
  int i = 0;
  for (const Parameter_Limit_Type& l : Job.Options.Limits) {
    ++i;
    Search_Parameter s;
    s.number = l.Number;
    if (l.Number >= 1 && l.Number <= par.VLIM1.size() && l.Number <= par.VLIM2.size()) {
      s.lo = par.VLIM1(l.Number);
      s.hi = par.VLIM2(l.Number);
    }
    // The step of the run's limit arrays, in the unit of the limits (a
    // rigid-body angle's in radians).
    s.step = i <= par.DVX.size() ? std::abs(par.DVX(i)) : std::abs(l.Step);
    s.periodic = l.Boundary != 0;
    s.flagged = l.Step_Negative > 0.01f;
    list.push_back(s);
  }
  return list;
}

Anneal_Settings Anneal_Settings_From_Run(int p) {
  const Run_Options_Type& o = Job.Options;
  Anneal_Settings s;
  s.T_ini = o.T_ini;
  s.Anneal = o.Anneal;
  s.Accept = o.Accept;
  s.NumTemps = o.NumTemps;
  s.NumThCyc = o.NumThCyc;
  s.InitConf = o.InitConf;
  s.Seed = Search_Seed(o.Seed_Random(1));
  s.NCyclM = o.NCyclM;
  s.Nsolu = o.Nsolu;
  s.Num_Ref = o.Num_Ref;
  s.NAlgor = o.NAlgor;
  s.RMub = Job.Patterns(p).Phase(1).RMub;  // each searched phase sets its own
  // Basis coefficients whose real/imaginary indicator the search may flip.
  for (int i = 1; i <= std::min(o.Var_Real_Imag, Max_Switch_Values); ++i) s.Real_Imag_List.push_back(o.Real_Imag_Switch(i));
  return s;
}

std::function<void(int NT, const Anneal_Data& data)> Search_Step_Poll;

void Refinement_Simulated_Annealing(int mode, int nre) {
  const int p = std::max(mode, 1);
  (void)nre;  // the limits lines are the search parameters
  Clear_Search_Plot();  // no points of an earlier search on the plot
  Prepare_Kernel_Phases();
  const std::vector<Search_Parameter> params = Search_Parameters_From_Run();
  Anneal_Settings set = Anneal_Settings_From_Run(p);
  Refined_Param_Type& par = Run_Arrays.Param;
  Anneal_Log_Type log;
  log.out = 7;
  log.sum = 8;
  log.show = [](std::string_view l) { Show_Message(l); };
  log.show_int = [](std::string_view l, int n) { Show_Message_Int(l, n, 0.0f, 1); };
  log.title = Job.Options.Title;
  log.Ls2 = Job.Patterns(p).Ls2;
  // simann.lvs of the cycle, in the working directory: mode 0 for a crystal
  // phase, -1 magnetic, -10 for a phase given by its magnetic group.
  log.write_lvs = [](int ph, int offset) {
    const int jbt = std::abs(Job.Phases(ph).Jbt);
    const int mode = jbt == 1 || jbt == 5 ? -1 : (jbt == 10 ? -10 : 0);
    if (!Open_Run_Output(Lvs_Unit, "simann.lvs"))
      return;
    Write_LVS_File(ph, offset, Lvs_Unit, mode, Job);
    Close_Run_Unit(Lvs_Unit);
  };
  for (const Search_Parameter& s : params) {
    log.numbers.push_back(s.number);
    log.names.push_back(s.number >= 1 && s.number <= par.NAMPAR.size() ? par.NAMPAR(s.number).str() : std::string());
  }
  Phase_Data.assign(static_cast<size_t>(std::max(Job.Options.Nph, 1)), Anneal_Data{});
  int searched = 1;
  if (Search_Step_Poll)
    log.refresh_plot = [&searched](int NT) { Search_Step_Poll(NT, Phase_Data[static_cast<size_t>(searched - 1)]); };
  auto prepare = [&](int ph, Anneal_Phase_Input& in) {
    searched = ph;
    Anneal_Data& d = Phase_Data[static_cast<size_t>(ph - 1)];
    if (!Search_Data_From_Run(p, ph, d, in)) stop(d.message);
    set.RMub = Job.Patterns(p).Phase(ph).RMub;
    return true;
  };
  Anneal_Search_Result out;
  const bool ok =
      Simulated_Annealing(p, Control_File_Code, Job.Patterns(p).Ipr, set, params, prepare, log, out, Job, par);
  if (!ok) stop(out.message);
  // The final steps go back into the limits lines, by search parameter, in
  // the control file's unit (degrees for the angles the set-up turned into
  // radians).
  for (size_t j = 0; j < out.final_steps.size() && j < Job.Options.Limits.size(); ++j) {
    const bool rad = j < Setup_State.SA_Limit_In_Radians.size() && Setup_State.SA_Limit_In_Radians[j] != 0;
    Job.Options.Limits[j].Step =
        rad ? static_cast<float>(out.final_steps[j] * korv::rad_to_deg) : out.final_steps[j];
  }
  Job.Options.Num_Ref = out.results.empty() ? Job.Options.Num_Ref : out.results.back().Num_Ref;
  // The solution files also after a search that found no phase to search
  // (they then hold no solution, but the phases of Jbt 2 take Irf 2).
  const Anneal_Result none;
  const Anneal_Result& r = out.results.empty() ? none : out.results.back();
  std::string msg;
  const size_t n = static_cast<size_t>(r.Filled_Rows());
  if (!Write_Solution_Files(p, Control_File_Code, std::vector<float>(r.fom.begin(), r.fom.begin() + static_cast<long>(n)),
                            std::vector<std::vector<float>>(r.rows.begin(), r.rows.begin() + static_cast<long>(n)),
                            params, msg, par))
    Show_Message(msg);
}

void Refinement_Monte_Carlo(int mode) {
  const int p = std::max(mode, 1);
  Clear_Search_Plot();
  Prepare_Kernel_Phases();
  const std::vector<Search_Parameter> params = Search_Parameters_From_Run();
  Refined_Param_Type& par = Run_Arrays.Param;
  Monte_Carlo_Settings set;
  set.Nconfg = Job.Options.NCyclM;
  set.Nsolu = Job.Options.Nsolu;
  set.Num_Ref = Job.Options.Num_Ref;
  set.Nscalef = Job.Options.Nscalef != 0;
  set.Seed = Search_Seed(Job.Options.Seed_Random(1));
  set.Title = Job.Options.Cry < 0 ? " **** GRID SEARCH FOR STARTING CONFIGURATION ****"
                                  : " **** MONTECARLO SEARCH FOR STARTING CONFIGURATION ****";
  Phase_Data.assign(static_cast<size_t>(std::max(Job.Options.Nph, 1)), Anneal_Data{});
  Monte_Carlo_Result last;
  korv::Pcg32 rng;
  Seed_Monte_Carlo_Generator(rng, set.Seed);
  for (int ph = 1; ph <= Job.Options.Nph; ++ph) {
    if (std::abs(Job.Patterns(p).Phase(ph).Irf) != 4) continue;
    Anneal_Data& d = Phase_Data[static_cast<size_t>(ph - 1)];
    Anneal_Phase_Input in;
    if (!Search_Data_From_Run(p, ph, d, in)) stop(d.message);
    Use_Monte_Carlo_Kernel(p, ph, d);
    set.RMub = Job.Patterns(p).Phase(ph).RMub;
    Monte_Carlo_Result r;
    if (!Monte_Carlo_Phase(p, ph, in.offset, in.first, in.last, set, params, d, r, Job, par, &rng)) stop(d.message);
    // The number of observations used goes into the job and to the next phase.
    set.Num_Ref = r.Num_Ref;
    Job.Options.Num_Ref = r.Num_Ref;
    last = std::move(r);
  }
  // The solution files also when no phase was searched (none is written,
  // but the phases of Jbt 2 take Irf 2).
  size_t n = 0;
  while (n < last.rf2.size() && n < last.rows.size() && last.rf2[n] < 9.0e24f) ++n;
  std::string msg;
  if (!Write_Solution_Files(p, Control_File_Code, std::vector<float>(last.rf2.begin(), last.rf2.begin() + static_cast<long>(n)),
                            std::vector<std::vector<float>>(last.rows.begin(), last.rows.begin() + static_cast<long>(n)),
                            params, msg, par))
    Show_Message(msg);
}

}  // namespace refine
