// The peak-fitting input file (.PIK, and the fits' .NEW files of the same
// layout): constant-wavelength and time-of-flight jobs, their writers and
// their reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace curvidex_classic {

struct CW_Fit_Context;
struct TOF_Fit_Context;

inline constexpr int max_cw_background = 100;
inline constexpr int max_tof_background = 60;
inline constexpr int max_fit_peaks = 1000;

// One fitting job.  par and flag are numbered from 1 (element 0 unused):
// constant wavelength 1-9 the global parameters, 10..9+Nbac the background
// values, then four per reflection; time of flight 1-6, 7..6+Nbac, then six
// per reflection.
struct Peak_Fit_Job {
  bool tof = false;
  std::string title;
  float x_init = 0.0f, x_fin = 0.0f;
  int nbac = 0, npeak = 0, ncyc = 0, inte = 0, inst = 0, jobt = 0, cont = 0;
  int weight = 0, corr = 50, constr = 0;
  float percent = 0.0f;
  int irf = 0;
  float lambda1 = 0.0f, lambda2 = 0.0f, lambda_ratio = 0.0f;  // constant wavelength
  float dtt1 = 0.0f;                                          // time of flight
  std::vector<float> par;
  std::vector<std::int16_t> flag;
  std::vector<float> bac_pos;  // 1..Nbac
  bool asymmetry = false, no_dl = false;  // constant wavelength: set by the reader
  int data_file_format = 0;               // from Inst

  int n_global() const { return tof ? 6 : 9; }
  int per_peak() const { return tof ? 6 : 4; }
  int first_peak_parameter() const { return n_global() + nbac + 1; }
  // Sizes par, flag and bac_pos for nbac and npeak.
  void size_lists();
};

// Inst (INSTRM) to the data-format code, 0 for an Inst not accepted.
int pik_data_format(int inst);

// The time-of-flight job as the reader takes it (Cont and Constr written 0,
// Percent rounded), titled "TITLE: " + short_name.
std::vector<std::string> pik_tof_lines(const Peak_Fit_Job& job, int nb_fit_peaks, int pv_format,
                                       const std::string& short_name);
// The constant-wavelength job (the fits' results layout) after its title.
std::vector<std::string> pik_cw_lines(const Peak_Fit_Job& job);
// The compact constant-wavelength record.
std::vector<std::string> pik_compact_cw_lines(const Peak_Fit_Job& job, int nb_fit_peaks, int pv_format,
                                              const std::string& short_name);
// The peak width at a reflection (par index = its position's number):
// sqrt(U t^2 + V t + W) + Z / cos(theta) + its FWHM shift, t = tan(theta).
float calcul_fwhm(const Peak_Fit_Job& job, float position, int index);

// old_pelvar_TOF.pik and old_pelvar_CWL.pik in folder (the current
// directory when blank).  Return the path, "" when it could not be written.
std::string save_as_pelvar_tof_file(const Peak_Fit_Job& job, int nb_fit_peaks, int pv_format,
                                    const std::string& short_name, const std::string& folder = {});
std::string save_as_pelvar_cwl_file(const Peak_Fit_Job& job, int nb_fit_peaks, int pv_format,
                                    const std::string& short_name, const std::string& folder = {});

// The job of an engine's fit state as the writers take it: the range, the
// counts, the cycles, the wavelengths or d-to-TOF constant, the values and
// codes of every parameter and the background positions.
Peak_Fit_Job pik_job_of(const CW_Fit_Context& f);
Peak_Fit_Job pik_job_of(const TOF_Fit_Context& f);

// Every job of a file, while Cont says another follows.  A job that does
// not read whole (a missing or unreadable line, an Inst not accepted, too
// many background values or reflections) stops the reading with its message
// naming the line; the jobs before it are kept.  Weight, Corr and Percent
// (and Inte) carry on from `carried`, the last job read before.
bool read_pik_jobs(const std::string& path, bool tof, std::vector<Peak_Fit_Job>& jobs, std::string& message,
                   const Peak_Fit_Job* carried = nullptr);

}  // namespace curvidex_classic
