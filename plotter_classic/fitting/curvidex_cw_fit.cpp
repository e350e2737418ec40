#include "curvidex_cw_fit.h"

#include "korv_powderprofiles_finger.h"

namespace curvidex_classic {

int cwl_fit_points(const curvidex_params& p, int k, CW_Fit_Context& f, CW_Fit_Points& pts) {
  return fit_points_of_range(p, k, f.model.Ang_init, f.model.Ang_fin, f.model.bkg_pos, f.model.Nbac, pts);
}

int cwl_least_squares(CW_Fit_Context& f, CW_Fit_Points& pts, int lun, const CW_Fit_Services& s, float& chi2,
                      Array2<float>* ysub, Array1<std::string>* progress) {
  chi2 = 0.0f;
  f.LSQ_conditions.converged = false;
  const int np = cw_parameter_count(f.model.Nbac, f.npeaks);
  if (f.npeaks > cw_max_peaks || f.model.Nbac > cw_max_background || np > korv::Max_Free_Parameters) {
    fit_message(s, "Curvidex message:", "Too many peaks or background points (at most 100 of each)");
    return 1;
  }
  if (f.model.Jobt == 2 || f.model.Jobt == 4) {
    f.LSQ_state.values(1) = 0.0f;
    f.LSQ_state.codes(1) = 0;
  }
  set_nampar(f, f.model.Nbac, f.npeaks);
  if (!fit_job_ready(f.LSQ_state, f.LSQ_conditions, np, pts.n, s)) return 1;
  if (!korv::Prof_Val_Tables_Set) korv::init_prof_val();
  const korv::Marquardt_Function model = [&f](int i, float xi, float& yci, const Array1<float>& a,
                                              Array1<float>* der) { sum_pv_peaks(f, i, xi, yci, a, der); };
  return run_marquardt(model, pts, f.LSQ_conditions, f.LSQ_state, lun, s, chi2, progress, [&] {
    if (ysub) cwl_sub_profile(f, pts.n, pts.x, f.npeaks, *ysub);
  }, "Curvidex message: profile fitting ");
}

}  // namespace curvidex_classic
