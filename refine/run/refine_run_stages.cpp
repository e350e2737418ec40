#include "refine_run_stages.h"

#include "refine_control_file_model_routines.h"
#include "refine_control_file_stages.h"
#include "refine_final_output.h"
#include "refine_resolution.h"
#include "refine_scatterers.h"

namespace refine {

Setup_Hooks Refinement_Setup_Hooks() {
  Setup_Hooks h;
  h.Write_IRF_Listing = [](int p) { Write_IRF_Listing(p); };
  h.Set_Scattering_Coefficients = [](int p, int ph, int nat, int nsc, int col, int rad) {
    Set_Scattering_Coefficients(p, ph, nat, nsc, col, rad);
  };
  return h;
}

Run_Stages Refinement_Run_Stages() {
  Install_Model_Routines();
  Default_Setup_Hooks = Refinement_Setup_Hooks();
  Run_Stages stages = With_Run_Setup(Control_File_Run_Stages());
  Install_Final_Output(stages);
  return stages;
}

}  // namespace refine
