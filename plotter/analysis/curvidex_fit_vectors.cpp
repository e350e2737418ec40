/*
 * Turns the job of a peak fit into the flat parameter vector Peak_Fit_State, for constant
 * wavelength or for time of flight. The vector holds the global parameters first, then the
 * background values, then one block for each used peak. Prepare_Fit_Background sets the
 * background_count from which both builders work out where the peak blocks start, so it has to run
 * before them. The functions pass data through the shared job, point table and peak table, not
 * through arguments.
 */
#include "curvidex_fit_vectors.h"

#include <cmath>

#include "curvidex_peak_records.h"
#include "korv_text.h"

namespace curvidex {

namespace {

void put(int e, float value, int flag, const std::string& name) {
  korv::LSQ_State_Vector_Type& s = Peak_Fit_State;
  s.values(e) = value;
  s.codes(e) = static_cast<std::int16_t>(flag);
  korv::set_text(s.names(e), name);
}

// Blanks the names of the whole vector, so a shorter vector leaves no names of a longer one behind
// its end. Values and codes there stay as they were; n_params marks where the valid entries stop.
void start_vector() {
  korv::LSQ_State_Vector_Type& s = Peak_Fit_State;
  s.compact_codes = false;
  for (int e = 1; e <= korv::Max_Free_Parameters; ++e) korv::set_text(s.names(e), "");
  Peak_Fit_Conditions.max_cycles = Peak_Fit_Job.cycles;
}

// Background point j lands in entry first + j, so first is the number of entries in front: 9 for
// constant wavelength, 6 for time of flight.
void put_background(int first) {
  for (int j = 1; j <= Peak_Fit_Job.background_count; ++j)
    put(first + j, Background_Point_Table.value(j), Peak_Fit_Job.background_flags(j), "background_" + std::to_string(j));
}

}  // namespace

std::string Check_Fit_Job() {
  if (Background_Point_Table.count < 1) return "ERROR: The background line is not yet selected!";
  // An empty Peak_Table leaves the job's own peak_count standing, so peaks already in the job
  // still pass the check.
  if (Peak_Table.count > 0) Peak_Fit_Job.peak_count = Peak_Table.count;
  if (Peak_Fit_Job.peak_count == 0) return "ERROR: No peak has been selected!";
  return {};
}

void Prepare_Fit_Background() {
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  Background_Point_Table_Type& b = Background_Point_Table;
  if (b.count < 3) {
    // Takes every second entry of Peak_Table: 3 entries give h = 1 and use entry 1, 4 give h = 2
    // and use entries 1 and 3. With 0 or 1 entries only the two range ends remain, a straight
    // line.
    const int h = Peak_Table.count / 2;
    const int n = h + 2;
    b.position(1) = j.x_init;
    b.value(1) = j.y_init;
    for (int i = 1; i <= h; ++i) {
      const int e = 2 * i - 1;
      b.position(i + 1) = Peak_Table.position(e);
      b.value(i + 1) = Peak_Table.background(e);
    }
    b.position(n) = j.x_fin;
    b.value(n) = j.y_fin;
    b.count = n;
  } else {
    j.x_init = b.position(1);
    j.y_init = b.value(1);
    j.x_fin = b.position(b.count);
    j.y_fin = b.value(b.count);
  }
  j.background_count = b.count;
}

void CW_Build_Parameter_Vector() {
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  // Wavelengths closer than 1e-6 count as one line: ratio 1 and job_type 0. With 1.5406 and 1.5444
  // the ratio is about 1.00247 and job_type is 1.
  if (std::fabs(j.lambda1 - j.lambda2) >= 1.0e-6f) {
    j.lambda_ratio = j.lambda2 / j.lambda1;
    j.job_type = 1;
  } else {
    j.lambda_ratio = 1.0f;
    j.job_type = 0;
  }
  start_vector();
  put(1, j.ka_ratio, j.ka_ratio_flag, "Ka2/Ka1-ratio");
  put(2, j.asymmetry[0], j.asymmetry_flags[0], "Asym-1(S_L)");
  put(3, j.asymmetry[1], j.asymmetry_flags[1], "Asym-2(D_L)");
  static const char* names[6] = {"U-Caglioti", "V-Caglioti", "W-Caglioti", "Z-parameter", "Eta0-PV", "X-PV"};
  for (int g = 0; g < 6; ++g) put(4 + g, j.globals[g], j.global_flags[g], names[g]);
  const int n = j.background_count;
  put_background(9);
  int k = 0;
  for (int p = 1; p <= j.peak_count; ++p) {
    const Fit_Peak& f = j.Fit_Peaks(p);
    if (f.used <= 0) continue;
    // k counts the used peaks already placed, so unused ones leave no gap. With n = 2 the second
    // used peak gets e = 15 and entries 16 to 19, and its names carry the packed number 2 even if
    // it is Fit_Peaks(3).
    const int e = 9 + n + 4 * k;
    ++k;
    const std::string kk = std::to_string(k);
    put(e + 1, f.position, f.flags[0], "Bragg_Pos_" + kk);
    put(e + 2, f.intensity, f.flags[1], "Intensity_" + kk);
    put(e + 3, f.width, f.flags[2], "Shf_Gamma_" + kk);
    put(e + 4, f.shift_eta, f.flags[3], "Shf_EtaPV_" + kk);
  }
  Peak_Fit_State.n_params = 9 + n + 4 * k;
}

void TOF_Prepare_Start_Values() {
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  if (j.peaks_from_detection) {
    j.d_to_tof = 5000.0f;
    const float s = 10000.0f / (j.x_fin - j.x_init) / 2.35482f;
    float sum = 0.0f;
    // The widths have to be summed here, before the loop below clears them.
    for (int p = 1; p <= j.peak_count; ++p) sum += j.Fit_Peaks(p).width;
    if (j.peak_count > 0) {
      j.globals[3] = s * s * sum / static_cast<float>(j.peak_count);
      j.global_flags[3] = 1;
    }
    for (int p = 1; p <= Max_Fit_Peaks; ++p) {
      j.Fit_Peaks(p).width = 0.0f;
      j.Fit_Peaks(p).flags[2] = 0;
    }
    // Clearing the flag makes the conversion happen once per detection; a second run would average
    // widths that are already zero.
    j.peaks_from_detection = false;
  }
  for (int b = 1; b <= Max_Marked_Points; ++b) j.background_flags(b) = 1;
  if (j.globals[0] < 0.0001f) j.globals[0] = 0.7f;
  if (j.globals[1] < 0.0001f) j.globals[1] = 0.3f;
}

void TOF_Build_Parameter_Vector() {
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  if (j.d_to_tof < 10.0f) j.d_to_tof = 6000.0f;
  start_vector();
  static const char* names[6] = {"Global-alpha", "Global-beta", "Global-Sig-2",
                                 "Global-Sig-1", "Global-Sig-0", "Global-eta"};
  for (int g = 0; g < 6; ++g) put(1 + g, j.globals[g], j.global_flags[g], names[g]);
  const int n = j.background_count;
  put_background(6);
  int k = 0;
  for (int p = 1; p <= j.peak_count; ++p) {
    const Fit_Peak& f = j.Fit_Peaks(p);
    if (f.used <= 0) continue;
    // Six entries per peak: without background points the first peak fills entries 7 to 12 and the
    // second 13 to 18.
    const int e = 6 + n + 6 * k;
    ++k;
    const std::string kk = std::to_string(k);
    put(e + 1, f.position, f.flags[0], "TOF___Pos_" + kk);
    put(e + 2, f.intensity, f.flags[1], "Intensity_" + kk);
    put(e + 3, f.width, f.flags[2], "Shf_Sigma_" + kk);
    put(e + 4, f.shift_alpha, f.flags[3], "Shf_Alpha_" + kk);
    put(e + 5, f.shift_beta, f.flags[4], "Shf__Beta_" + kk);
    put(e + 6, f.shift_eta, f.flags[5], "Shf___Eta_" + kk);
  }
  Peak_Fit_State.n_params = 6 + n + 6 * k;
}

}  // namespace curvidex
