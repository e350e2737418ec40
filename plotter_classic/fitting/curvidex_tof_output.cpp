/*
 * Turns a time-of-flight fit into text: a job file that can be read in again, a tab-separated
 * profile, and a table of peak widths. The two files are built from field helpers that decide how
 * a number too wide for its columns appears. One parameter layout runs through the code: entries 1
 * to 6 are global, the next Nbac are background heights, then come six for each peak.
 */
#include "curvidex_tof_output.h"
#include "curvidex_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "curvidex_widths.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"

namespace curvidex_classic {

namespace {

constexpr double pi = 3.141592653589793;

// For a string of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
// string is erased.
std::string trim_right(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// A field of a file the program reads back: a value too wide for its field
// is written whole after a blank (whole), else as the field of asterisks.
std::string int_field(int v, int w, bool whole) {
  // The asterisks fmt returns are how an overflow is noticed: 123 in width 2 gives " 123" when
  // whole is set, the blank keeping it apart from the field before.
  const std::string f = fmt("(i" + std::to_string(w) + ")", v);
  return !whole || f.find('*') == std::string::npos ? f : " " + std::to_string(v);
}
std::string real_field(float v, int w, int d, bool whole) {
  const std::string f = fmt("(f" + std::to_string(w) + "." + std::to_string(d) + ")", v);
  if (!whole || f.find('*') == std::string::npos) return f;
  char text[64];
  std::snprintf(text, sizeof text, " %.*f%s", d, static_cast<double>(v), d == 0 ? "." : "");
  return text;
}

}  // namespace

bool tof_output_files(const TOF_Job& job, const Fit_Points& pts, const std::string& code, const std::string& title) {
  std::string reason;
  // The && stops at the first failure: when the job file cannot be written, the profile file is
  // not tried. The text in reason is dropped.
  return korv::io::write_file_replacing(code + "_PF.new", tof_new_file_text(job, title), reason) &&
         korv::io::write_file_replacing(code + "_TOF.prf", tof_prf_text(job.fit, pts, title), reason);
}

std::string tof_new_file_text(const TOF_Job& job, const std::string& title, bool whole) {
  const TOF_Fit_Context& f = job.fit;
  const TOF_Peak_Fit_Model_Type& m = f.model;
  const korv::LSQ_State_Vector_Type& s = f.LSQ_state;
  const korv::LSQ_Conditions_Type& c = f.LSQ_conditions;
  std::string t = "TITLE: " + title + "\n";
  t += "!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent \n";
  t += real_field(m.TOF_init, 15, 4, whole) + real_field(m.TOF_fin, 15, 4, whole);
  // The order must follow the column header above; the literal 1 and 0 are Jobt and Constr.
  // Percent is rounded, 25.4 to 25.
  for (const int k : {m.Nbac, f.npeaks, c.max_cycles, job.Inst, 1, job.Cont, c.weighting, c.corr_threshold, 0,
                      static_cast<int>(std::lround(c.max_change_pct))})
    t += int_field(k, 6, whole);
  t += "\n" + real_field(m.Dtt1, 14, 6, whole) + "  <=  d to T.O.F. coefficient\n";
  t += "!  Global Profile Parameters:\n";
  const char* comments[6] = {" <= Global-Alpha &  Flag  ", " <= Global-Beta  &   ''   ", " <= Sig-2        &   ''   ",
                             " <= Sig-1        &   ''   ", " <= Sig-0        &   ''   ", " <= Global-Eta   &   ''   "};
  for (int i = 1; i <= 6; ++i)
    t += real_field(s.values(i), 14, 4, whole) + "    " + int_field(s.codes(i), 2, whole) + "     " + comments[i - 1] +
         "\n";
  t += "!  Background Parameters:\n!       TOF        Background   Flag \n";
  for (int k = 1; k <= m.Nbac; ++k)
    t += real_field(m.bkg_pos(k), 14, 4, whole) + real_field(s.values(6 + k), 14, 4, whole) +
         int_field(s.codes(6 + k), 6, whole) + "\n";
  t += "!  Reflection Parameters:\n";
  t += "!    TOF-Bragg     Intensity   Shift-sigma   Shift-alpha    Shift-beta     Shift-Eta   Flags\n";
  for (int j = 1; j <= f.npeaks; ++j) {
    // First entry of peak j: with Nbac = 2 the peaks start at 9, 15, 21. From there q runs over
    // position, intensity and the shifts of sigma, alpha, beta and eta.
    const int b = m.Nbac + 7 + 6 * (j - 1);
    std::string line;
    for (int q = 0; q < 6; ++q) line += real_field(s.values(b + q), 14, 4, whole);
    line += "  ";
    for (int q = 0; q < 6; ++q) line += int_field(s.codes(b + q), 2, whole);
    t += line + "\n";
  }
  return t;
}

std::string tof_prf_text(const TOF_Fit_Context& f, const Fit_Points& pts, const std::string& title) {
  float ymin = 1.0e9f, ymax = -1.0e9f;
  for (int i = 1; i <= pts.n; ++i) {
    ymin = std::min(ymin, pts.y(i));
    ymax = std::max(ymax, pts.y(i));
  }
  // The difference curve is moved below the data by a fifth of their range, the peak marks by a
  // tenth: for counts from 100 to 1100, d = -100 and mark = 0.
  const float d = ymin - 0.2f * (ymax - ymin);
  const int mark = static_cast<int>(ymin - 0.1f * (ymax - ymin));
  const int dec = ymax < 100.0f ? 4 : ymax < 1000.0f ? 3 : ymax < 10000.0f ? 2 : ymax < 100000.0f ? 1 : 0;
  // (read back at once as the profile shown: every value whole)
  const auto y = [dec](float v) { return real_field(v, 8, dec, true); };
  std::string t = "TITLE: " + title + "\n";
  t += int_field(1, 3, true) + int_field(pts.n, 7, true) + fmt("(3f12.5)", 1.0f, 1.0f, 0.0f) +
       real_field(f.model.Dtt1, 12, 5, true) + fmt("(f12.5,i5)", 0.0f, 1) + "\n";
  t += fmt("(3i5)", f.npeaks, 0, 0) + "\n";
  t += " T.O.F.\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK\n";
  for (int i = 1; i <= pts.n; ++i) {
    t += real_field(pts.x(i), 12, 4, true) + "\t" + y(pts.y(i)) + "\t" + y(pts.yc(i)) + "\t" +
         y(pts.y(i) - pts.yc(i) + d) + "\t" + y(backa_tof(f, pts.x(i)));
    // Row i also carries peak i, whatever the row's own x; rows after the last peak end at the
    // fifth column.
    if (i <= f.npeaks)
      t += "\t" + real_field(f.LSQ_state.values(f.model.Nbac + 7 + 6 * (i - 1)), 12, 4, true) + "\t" +
           int_field(mark, 8, true) +
           "\t(" + fmt("(3i3)", 0, 0, 0) + ")\t" + fmt("(i3)", 0);
    t += "\n";
  }
  return t;
}

bool tof_peak_table(curvidex_params& p, const TOF_Fit_Context& f, std::vector<std::string>& lines,
                    const Report_Sinks& out) {
  lines.clear();
  lines.push_back(
      "!    TOF-Bragg          d(A)     Intensity      Variance          FWHM"
      "         Alpha          Beta           Eta         HG**2            HG            HL"
      "        beta*G        beta*L         beta*");
  const korv::Array1<float>& v = f.LSQ_state.values;
  const korv::Array1<float>& sd = f.LSQ_state.std_devs;
  const float ln2 = 0.6931472f;
  for (int j = 1; j <= f.npeaks; ++j) {
    const int b = f.model.Nbac + 7 + 6 * (j - 1);
    const float d = v(b) / f.model.Dtt1;
    const float var = v(3) * d * d * d * d + v(4) * d * d + v(5) + v(b + 2);
    // A negative shift can make the sum negative; fabs keeps the root real, while the table shows
    // the signed variance. A variance of 474.5 gives h = 51.3.
    const float h = std::sqrt(8.0f * ln2 * std::fabs(var));
    const float alpha = v(1) + v(b + 3), beta = v(2) + v(b + 4), eta = v(6) + v(b + 5);
    // The searched functions get only p and x, so their targets go in through p.arith and must be
    // set before each search. The first root is the ratio HL/H for this eta; the second is the
    // Gaussian width that together with HL gives h again.
    p.arith.tch_fwhm = h;
    p.arith.tch_eta = eta;
    const float q = zbrent(p, [&](float x) { return feta(p, x); }, 0.0f, 1.0f, 1.0e-6f, out);
    if (!p.state.command.read_ok) return false;
    const float hl = q * h;
    p.arith.tch_hl = hl;
    const float hg = zbrent(p, [&](float x) { return fgau(p, x); }, 0.0f, h, 1.0e-6f, out);
    if (!p.state.command.read_ok) return false;
    const float bg = static_cast<float>(hg * 0.5 * std::sqrt(pi / ln2)), bl = static_cast<float>(hl * pi / 2.0);
    // Integral breadth of the mixed profile: eta = 0 gives 1.0645 h and eta = 1 gives 1.5708 h,
    // the same factors that bg and bl apply to their own widths.
    const float bt = static_cast<float>(0.5 * pi * h / (eta + (1.0 - eta) * std::sqrt(pi * ln2)));
    std::string line;
    for (const float x : {v(b), d, v(b + 1), var, h, alpha, beta, eta, hg * hg, hg, hl, bg, bl, bt})
      line += fmt("(f14.4)", x);
    lines.push_back(trim_right(line));
    // The standard deviations stand under position and intensity; 14x leaves the d column empty.
    lines.push_back(trim_right(fmt("(f14.4,14x,f14.4)", sd(b), sd(b + 1))));
  }
  return true;
}

}  // namespace curvidex_classic
