/*
 * Fits constant-wavelength peaks by least squares and delivers the results. Pelvar_Fit sets up the
 * model, runs the fit with CW_Fit_Model, then writes reports, profiles and files and copies the
 * values back into the job. The model is summed point by point in CW_Point_Profile, where point 1
 * rebuilds the peak tables that later points read. The tables, the parameter vector and the fit
 * points are shared globals, so two fits cannot run at once.
 */
#include "curvidex_pelvar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "curvidex_peak_records.h"
#include "curvidex_peak_reports.h"
#include "curvidex_pik_file.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_powderprofiles_finger.h"
#include "korv_string_utilities_basics.h"
#include "korv_text.h"
#include "korv_io_replace.h"

namespace curvidex {

// Widths, mixings and intensities derived from the parameters; the resolution file and the
// single-peak profiles read them after the fit.
korv::CW_Peak_Tables CW_Tables;
float CW_Best_Chi2 = 1.0e30f;

namespace {

// Entry of the first peak's position: with 5 background points it is 15, after 9 globals and the 5
// heights.
int first_peak_entry() { return 10 + Peak_Fit_Job.background_count; }

std::string stem_of_profile_1() { return Output_Stem(Profile_Store.profile(1).file_name); }

// The resolution lines of the fitted peaks: 2theta, HG, HL, S_L, D_L.  A
// new file gets the header and the count of its lines; an existing one is
// appended to, its count line left for the user to set.  Without
// with_lines (a fit that could not run) a new file gets its header alone.
void write_resolution_file(const std::string& name, int peaks, bool with_lines = true) {
  // Looked up once, before any writing, because it decides both the header and whether to replace
  // or append.
  const bool exists = korv::io::file_exists(name);
  if (exists && !with_lines) return;
  std::string text;
  if (!exists) {
    text += "! Resolution function (IRESO=8) : 2theta(deg.)   HG(deg.)   HL(deg.)   S_L   D_L\n";
    text += korv::io::fmt("(5X,I3,A)", peaks, "    <<<< Include number of points in the following list") + "\n";
  }
  const float sl = Peak_Fit_State.values(2), dl = Peak_Fit_State.values(3);
  const int first = first_peak_entry();
  for (int k = 1; with_lines && k <= peaks; ++k) {
    const float pos = Peak_Fit_State.values(first + 4 * (k - 1));
    float hg = 0.0f, hl = 0.0f;
    // A peak whose widths cannot be split still gets a line, with stars, so the count in the
    // header holds.
    if (korv::TCH_Width_Split(CW_Tables.fwhm(k), CW_Tables.eta(k), hg, hl))
      text += korv::io::fmt("(1X,F12.6,1X,4F12.6)", pos, hg, hl, sl, dl) + "\n";
    else
      text += korv::io::fmt("(1X,F12.6,1X,2A,2F12.6)", pos, "    ******", "    ******", sl, dl) + "\n";
  }
  std::string reason;
  bool ok = false;
  if (!exists) {
    // A failed write leaves no half file.
    ok = korv::io::write_file_replacing(name, text, reason);
  } else {
    int unit = 0;
    korv::get_logunit(unit);
    const int st = unit < 1 ? korv::io::io_bad_unit
                            : korv::io::open_unit(unit, name,
                                                  {korv::io::FileStatus::Old, korv::io::FileAction::Write,
                                                   korv::io::FilePosition::Append});
    if (st != korv::io::io_ok) {
      reason = korv::io::iostat_text(st);
    } else {
      ok = korv::io::write_text(unit, text) == korv::io::io_ok;
      // The close stands left of && so that the unit is closed even when the write failed.
      ok = korv::io::close_unit(unit, reason) == korv::io::io_ok && ok;
    }
  }
  if (!ok) korv::Error_Message("Unable to write the resolution file\r" + reason);
}

// Profiles 2 .. P + 1 of the store become the peaks, one each, and the
// observed/calculated table is written.
void plot_individual_peaks(Diffraction_Pattern& work, int peaks) {
  Profile_Store_Type& s = Profile_Store;
  const int base = 1;
  const float sl = Peak_Fit_State.values(2), dl = Peak_Fit_State.values(3);
  const korv::CW_Peak_Tables& t = CW_Tables;
  for (int k = 1; k <= peaks; ++k) {
    const int slot = base + k;
    // The copy supplies the x grid; below, y is replaced at the fitted points alone, and the
    // others keep what the copy left.
    Copy_Pattern_Record(work, s.pattern(slot));
    Copy_Profile_Record(s.profile(1), s.profile(slot));
    korv::set_text(s.profile(slot).file_name, "Peak_number: " + korv::io::fmt("(I2)", k));
    const float pos = Peak_Fit_State.values(first_peak_entry() + 4 * (k - 1));
    for (int i = 1; i <= Fit_Points.m; ++i) {
      float d1, d2, d3, d4, d5, p1 = 0.0f, p2 = 0.0f;
      korv::prof_val(std::max(t.eta(k), 1.0e-6f), t.fwhm(k), sl, dl, Fit_Points.x(i), pos, d1, d2, d3, d4, d5, p1,
                     t.use_asym, t.use_hps);
      // The background is added, so the peak is drawn standing on it and not on zero.
      float y = t.intensity1(k) * p1 + Fit_Points.background(i);
      if (t.doublet) {
        korv::prof_val(t.eta2(k), t.fwhm2(k), sl, dl, Fit_Points.x(i), t.position2(k), d1, d2, d3, d4, d5, p2,
                       t.use_asym, t.use_hps);
        y += t.intensity2(k) * p2;
      }
      s.pattern(slot).y(Fit_Points.index(i)) = y;
    }
  }
  s.nperfiles = peaks + 1;
  std::string text;
  const int n = std::min(work.npts, work.y.size());
  // For 3 peaks this is "(F12.4,5F12.2)": x, then observed, calculated and 3 peak columns,
  // matching the arguments collected below.
  std::string fmt_text = "(F12.4," + std::to_string(2 + peaks) + "F12.2)";
  std::vector<korv::io::FmtArg> args;
  std::vector<std::string> records;
  for (int i = 1; i <= n; ++i) {
    args.clear();
    records.clear();
    args.emplace_back(work.x(i));
    args.emplace_back(work.y(i));
    args.emplace_back(work.ycalc(i));
    for (int k = 1; k <= peaks; ++k) args.emplace_back(s.pattern(base + k).y(i));
    korv::io::format_records(fmt_text, args, records);
    for (const std::string& r : records) text += r + "\n";
  }
  std::string reason;
  if (!korv::io::write_file_replacing("pelvar_obscalc.xyy", text, reason))
    korv::Error_Message("Unable to write\r" + reason);
}

}  // namespace

void CW_Set_Up_Model() {
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  korv::LSQ_State_Vector_Type& s = Peak_Fit_State;
  const int peaks = Used_Peak_Count();
  s.n_params = j.background_count + 4 * peaks + 9;
  // Without a doublet the ratio has no meaning, so it is set to 0 and held fixed.
  if (j.job_type == 0 || j.job_type == 2) {
    s.values(1) = 0.0f;
    s.codes(1) = 0;
  }
  const float sl = s.values(2), dl = s.values(3);
  korv::CW_Peak_Tables& t = CW_Tables;
  korv::Size_CW_Peak_Tables(t, peaks);
  // The position derivative is that of the profile's centre alone, and a
  // mixing drawn at its floor keeps its slope there.
  t.position_moves_widths = false;
  t.floored_eta_has_slope = true;
  // Clearing the bit of value 2 maps job types 1 and 3 to 1, which are the doublets; 0 and 2
  // become 0.
  t.doublet = (j.job_type & ~2) == 1;
  t.lambda_ratio = j.lambda_ratio;
  // S_L = 0.02 with D_L = 0 turns the asymmetry on and selects the use_hps form; both at 0 leave
  // it off.
  t.use_asym = sl + dl >= 1.0e-5f;
  if (dl <= 1.0e-5f) {
    t.use_hps = true;
    s.values(3) = 0.0f;
  } else {
    t.use_hps = false;
  }
  // Comes after the ratio's code may have been cleared, so that the indexing sees the final codes.
  Index_Free_Parameters();
  if (!korv::Prof_Val_Tables_Set) korv::init_prof_val();
}

// A caller with new values v must begin at i = 1, or the peaks are computed from the tables of the
// old values.
float CW_Point_Profile(int i, float x, const korv::Array1<float>& v, bool want_derivatives, float* peaks_out) {
  const int first = first_peak_entry();
  if (i == 1) korv::CW_Build_Peak_Tables(v, first, CW_Tables);
  korv::Array1<float>* d = want_derivatives ? &Peak_Fit_State.derivatives : nullptr;
  if (d)
    for (int e = 1; e <= Peak_Fit_State.n_params; ++e) (*d)(e) = 0.0f;
  // For interval j = 2 and weight w = 0.25, the derivatives are 0.75 at entry 11 and 0.25 at entry
  // 12. They are added, hence the clearing above.
  const Background_Interval b = Interpolate_Fit_Background(x, v, 9);
  if (i >= 1 && i <= Fit_Points.m) Fit_Points.background(i) = b.value;
  const float peaks = korv::CW_Add_Peaks(x, v, first, CW_Tables, d);
  if (d) {
    (*d)(9 + b.j) += 1.0f - b.w;
    (*d)(10 + b.j) += b.w;
  }
  if (peaks_out) *peaks_out = peaks;
  return b.value + peaks;
}

namespace {

// Default arguments are not part of a function's type, so this wrapper supplies the four-argument
// form that is passed on as a function.
float cw_point(int i, float x, const korv::Array1<float>& v, bool want_derivatives) {
  return CW_Point_Profile(i, x, v, want_derivatives);
}

}  // namespace

void CW_Fit_Model(int m, int n, const korv::Array1<float>& x, korv::Array1<float>& fvec, korv::Array2<float>& fjac,
                  int& iflag) {
  Evaluate_Peak_Model(cw_point, CW_Best_Chi2, m, n, x, fvec, fjac, iflag);
}

void Pelvar_Fit(int& status, const Continue_Question& ask, bool show_box) {
  status = 0;
  float chi2 = 0.0f;
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  Start_Peak_Fit();
  const int peaks = Used_Peak_Count();
  // Leaves before the listing is opened, so there is nothing to close.
  if (!Fit_Background_Ready()) {
    status = 1;
    return;
  }
  Diffraction_Pattern& work = Profile_Store.pattern(1);
  const std::string stem = stem_of_profile_1();
  const int lun = Open_Fit_Listing(stem + "_pf.out");
  CW_Listing_Head(lun, work.title, peaks);
  // Must precede the parameter listing, which prints the codes and values this step settles.
  CW_Set_Up_Model();
  CW_Listing_Parameters(lun, peaks);
  std::string info;
  try {
    Select_Fit_Points(work, j.x_init, j.x_fin);
    Run_Peak_Fit(CW_Fit_Model, chi2, info, ask);
  } catch (const std::bad_alloc&) {
    // The listing head written so far stays, and so does a new resolution
    // file's header.
    if (lun > 0) korv::io::close_unit(lun);
    if (j.create_irf) write_resolution_file(stem + "_pf.irf", peaks, false);
    korv::Error_Message("Error allocating Space for Fitting Procedure!");
    status = 1;
    return;
  }
  // Comes ahead of the reports and files, which read the final vector and tables.
  Final_Fit_Values(cw_point);
  Fit_Final_Messages(lun, chi2, info, false, show_box);
  CW_Final_Report();
  Close_Fit_Listing(lun, chi2);
  j.fit_done = true;
  if (j.create_irf) write_resolution_file(stem + "_pf.irf", peaks);
  // Has to precede the single-peak profiles, whose table includes work's calculated column.
  Fill_Calculated_Profile(work);
  Show_Fit_Peaks(first_peak_entry(), 4, peaks, false);
  // Up to 15 peaks fill profiles 2 to 16; with more, the store is cut back to profile 1.
  if (j.plot_individual_peaks && peaks <= 15) plot_individual_peaks(work, peaks);
  else Profile_Store.nperfiles = 1;
  // Write-back.
  const korv::Array1<float>& v = Peak_Fit_State.values;
  // The job takes over the fitted values, with entries 4 to 9 going to globals[0] to globals[5].
  // For job types 0 and 2 the ratio comes back as 0.
  j.ka_ratio = v(1);
  j.asymmetry[0] = v(2);
  j.asymmetry[1] = v(3);
  for (int g = 0; g < 6; ++g) j.globals[g] = v(4 + g);
  Write_Back_Fit_Peaks(9, first_peak_entry(), 4);
  // An empty return means that the file was not written; the fit itself stays valid and status
  // remains 0.
  if (Write_PIK_File_CW(chi2, Profile_Store.profile(1).file_name, work.title).empty())
    korv::Error_Message("Unable to write the .pik file of the fit");
}

}  // namespace curvidex
