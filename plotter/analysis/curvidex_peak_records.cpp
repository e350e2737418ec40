/*
 * Holds the one shared set of peak, background and fit data; the two tables are references to the
 * plot's own lists, so a change through either name shows in both.
 */
#include "curvidex_peak_records.h"

namespace curvidex {

Peak_Table_Type& Peak_Table = Peak_List;
Background_Point_Table_Type& Background_Point_Table = Background_Point_List;
Detection_Settings_Type Detection_Settings;
Peak_Fit_Job_Type Peak_Fit_Job;
korv::LSQ_Conditions_Type Peak_Fit_Conditions;
korv::LSQ_State_Vector_Type Peak_Fit_State;

void Reset_Peak_Fit_Job() {
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  j.cycles = 30;
  j.x_init = j.x_fin = j.y_init = j.y_fin = 0.0f;
  j.low_limit_set = j.high_limit_set = j.peaks_prepared = false;
  j.peak_count = 0;
  for (int k = 1; k <= Max_Fit_Peaks; ++k) j.Fit_Peaks(k) = Fit_Peak{};
  j.d_to_tof = 0.0f;
  for (int i = 0; i < 6; ++i) {
    j.globals[i] = 0.0f;
    j.global_flags[i] = 0;
  }
  j.asymmetry[0] = j.asymmetry[1] = 0.0f;
  j.asymmetry_flags[0] = j.asymmetry_flags[1] = 0;
  j.fit_shown = false;
}

void Clear_Peak_Tables() {
  // Setting the count to 0 is enough, since entries beyond it are not in use; their old contents
  // stay.
  Peak_Table.count = 0;
  Background_Point_Table.count = 0;
}

}  // namespace curvidex
