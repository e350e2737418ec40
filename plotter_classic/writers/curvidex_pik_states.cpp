/*
 * Turns the live state of a fit into the job record that the writers take. Both conversions follow
 * the same order: counts are clamped, the lists are sized from them, and only then are values,
 * codes and background positions copied. The fit state is only read.
 */
#include <algorithm>

#include "curvidex_cw_model.h"
#include "curvidex_pik_input.h"
#include "curvidex_tof_model.h"

namespace curvidex_classic {

namespace {

// The values and codes 1..n of a fit state into the job's lists.
void copy_parameters(const korv::LSQ_State_Vector_Type& s, int n, Peak_Fit_Job& job) {
  // Stops at the shorter of the two, so numbers beyond the state's own length keep what size_lists
  // gave them.
  for (int i = 1; i <= n && i <= s.values.size(); ++i) {
    job.par[std::size_t(i)] = s.values(i);
    job.flag[std::size_t(i)] = s.codes(i);
  }
}

void copy_conditions(const korv::LSQ_Conditions_Type& c, Peak_Fit_Job& job) {
  job.ncyc = c.max_cycles;
  job.weight = c.weighting;
  job.corr = c.corr_threshold;
  job.constr = c.constrained ? 1 : 0;
  job.percent = c.max_change_pct;
}

}  // namespace

Peak_Fit_Job pik_job_of(const CW_Fit_Context& f) {
  const CW_Peak_Fit_Model_Type& m = f.model;
  Peak_Fit_Job job;
  job.title = m.title;
  job.x_init = m.Ang_init, job.x_fin = m.Ang_fin;
  // Clamped before the lists are sized, because these counts fix their lengths and the bounds of
  // the loops below.
  job.nbac = std::clamp(m.Nbac, 0, cw_max_background);
  job.npeak = std::clamp(f.npeaks, 0, cw_max_peaks);
  job.inte = m.Inte, job.inst = m.Inst, job.jobt = m.Jobt, job.cont = m.Cont;
  copy_conditions(f.LSQ_conditions, job);
  job.lambda1 = m.Lambda1, job.lambda2 = m.Lambda2, job.lambda_ratio = m.lambda_ratio;
  job.asymmetry = m.asymmetry_on, job.no_dl = m.asymmetry_single;
  job.size_lists();
  // Element 0 is unused, hence the minus 1: two backgrounds and one reflection give 9 + 2 + 4 = 15
  // numbers.
  copy_parameters(f.LSQ_state, int(job.par.size()) - 1, job);
  for (int b = 1; b <= job.nbac; ++b) job.bac_pos[std::size_t(b)] = m.bkg_pos(b);
  return job;
}

Peak_Fit_Job pik_job_of(const TOF_Fit_Context& f) {
  const TOF_Peak_Fit_Model_Type& m = f.model;
  Peak_Fit_Job job;
  job.tof = true;
  job.title = m.title;
  job.x_init = m.TOF_init, job.x_fin = m.TOF_fin;
  job.nbac = std::clamp(m.Nbac, 0, tof_max_background);
  job.npeak = std::clamp(f.npeaks, 0, tof_max_peaks);
  // Fixed at 1; inte, inst and cont keep their zero defaults for time of flight.
  job.jobt = 1;
  copy_conditions(f.LSQ_conditions, job);
  job.dtt1 = m.Dtt1;
  job.size_lists();
  copy_parameters(f.LSQ_state, int(job.par.size()) - 1, job);
  for (int b = 1; b <= job.nbac; ++b) job.bac_pos[std::size_t(b)] = m.bkg_pos(b);
  return job;
}

}  // namespace curvidex_classic
