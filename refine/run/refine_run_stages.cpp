#include "refine_run_stages.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "refine_control_file_model_routines.h"
#include "refine_control_file_stages.h"
#include "refine_final_output.h"
#include "refine_integrated_intensities.h"
#include "refine_integrated_r_factors.h"
#include "refine_run_setup.h"
#include "refine_sx_least_squares.h"
#include "refine_background_setup.h"
#include "refine_codeword_listing.h"
#include "refine_model_descriptions.h"
#include "refine_peak_shapes.h"
#include "refine_phase_symmetry_listing.h"
#include "refine_profile_background.h"
#include "refine_profile_files.h"
#include "refine_profile_kernel.h"
#include "refine_run_cycles.h"
#include "refine_resolution.h"
#include "refine_variance_correction.h"
#include "refine_scatterers.h"

namespace refine {

Setup_Hooks Refinement_Setup_Hooks() {
  Setup_Hooks h;
  // The numerical profile as the peak-shape code 8 reads it.
  h.Read_Numerical_Profile = [] {
    Read_Numerical_Profile();
    const Numerical_Profile_File_Type& f = Numerical_Profile_File;
    Numerical_Profile.nx = f.n;
    Numerical_Profile.np = f.m;
    for (int j = 1; j <= f.m; ++j) Numerical_Profile.Tth(j) = f.Position(j);
    for (int i = 1; i <= f.n; ++i) {
      Numerical_Profile.X(i) = f.X(i);
      for (int j = 1; j <= f.m; ++j) Numerical_Profile.P(i, j) = f.Y(i, j);
    }
  };
  h.Read_Intensity_Corrections = [](int p) { Read_Intensity_Corrections(p); };
  h.Read_Additional_Background_Profiles = [] { Read_Additional_Background_Profiles(); };
  h.Set_Initial_Background = [] { Set_Initial_Background(); };
  h.Write_Phase_Symmetry = [](int ph, int lun) { Write_Phase_Symmetry(ph, lun); };
  h.Apply_Variance_Correction = [](int p, int n) { Apply_Variance_Correction(p, n); };
  h.Write_Codeword_Listing = [](int ph, int p) { Write_Codeword_Listing(ph, p); };
  h.Write_Size_Model_Description = [](int model) { Write_Size_Model_Description(model); };
  h.Write_Strain_Model_Description = [](int model) { Write_Strain_Model_Description(model); };
  h.Write_IRF_Listing = [](int p) { Write_IRF_Listing(p); };
  h.Set_Scattering_Coefficients = [](int p, int ph, int nat, int nsc, int col, int rad) {
    Set_Scattering_Coefficients(p, ph, nat, nsc, col, rad);
  };
  h.Read_Integrated_Intensities = [](int p, int ph) { Read_Integrated_Intensities(p, ph); };
  h.Simulate_Flipping_Ratios = [](int p, float* ratios) { Simulate_Flipping_Ratios(p, ratios); };
  return h;
}

Run_Stages Refinement_Run_Stages() {
  Install_Model_Routines();
  Default_Setup_Hooks = Refinement_Setup_Hooks();
  Run_Stages stages = With_Run_Setup(Control_File_Run_Stages());
  Install_Profile_Structure_Factor();
  stages.LSQ_Cycles = Refinement_LSQ_Cycles;
  Install_Final_Output(stages);
  Output_Hooks.Point_Background = [](int i, int p) { return Point_Background_Value(i, p); };
  // the final R-factors of integrated patterns; the other calls as before
  Output_Hooks.Neighbour = [other = Default_Final_Output_Hooks().Neighbour](std::string_view call) {
    int p = 0, ph = 0;
    if (call.rfind("Integrated_R_Factors ", 0) == 0 &&
        std::sscanf(std::string(call).c_str(), "Integrated_R_Factors %d %d", &p, &ph) == 2) {
      Integrated_R_Factors(p, ph, 1, ph >= 1 && ph <= Setup_Max_Phases ? Setup_State.Refined_Atom_Param_Count[ph] : 0);
    } else if (other) {
      other(call);
    }
  };
  return stages;
}

}  // namespace refine
