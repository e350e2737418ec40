/*
 * Turns the parameter vector of a peak fit into text, for the listing unit and for the scrolling
 * window. Values are found by position alone: the globals come first, then one entry per
 * background point, then a block of 4 entries (constant wavelength) or 6 (time of flight) per
 * peak. The vector, the job's background count and the background table must therefore agree
 * before parameters are printed. The listing shows values with their codes, the window shows them
 * with their standard deviations.
 */
#include "curvidex_peak_reports.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "curvidex_peak_records.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_string_utilities_numbers.h"
#include "korv_text.h"

namespace curvidex {

namespace {

using korv::io::fmt;

// A unit of 0 or less stands for no open listing: the line is dropped, so the callers need no
// check of their own.
void line(int lun, std::string_view s) {
  if (lun > 0) korv::io::write_line(lun, s);
}

float value(int e) { return Peak_Fit_State.values(e); }
float sigma(int e) { return Peak_Fit_State.std_devs(e); }
int code(int e) { return Peak_Fit_State.codes(e); }

// first is the number of globals ahead of the background: with 9 of them, point 3 is entry 12. The
// position comes from the background table, so table and vector must hold the points in the same
// order.
void background_lines(int lun, int first) {
  line(lun, "");
  line(lun, " => Background parameters");
  line(lun, "      Scatt. Variable     Background  Flag");
  for (int j = 1; j <= Peak_Fit_Job.background_count; ++j)
    line(lun, fmt("(2F18.4,I4)", Background_Point_Table.position(j), value(first + j), code(first + j)));
}

// The number is taken from the fit conditions, not recounted from the codes, so it must be set
// before the listing is written.
void free_count_line(int lun) {
  line(lun, "");
  line(lun, " => Total number of refined parameters: " + fmt("(I4)", Peak_Fit_Conditions.n_free));
  line(lun, "");
}

void banner_title(int lun, std::string_view title) {
  line(lun, "");
  line(lun, " => TITLE: " + korv::fixed_text(title, 180));
}

// Pads on the left to w characters, so a 9-character text in a width of 18 gets 9 blanks. A longer
// text is kept whole and shifts the columns after it instead of losing digits.
std::string right(std::string_view s, size_t w) {
  return s.size() >= w ? std::string(s) : std::string(w - s.size(), ' ') + std::string(s);
}

void scroll(std::string_view s) { korv::Write_Scroll_Text(korv::trimmed(s)); }

// Also marks the job as fitted. labels counts from 0 and the entries from 1, so labels[0] belongs
// to entry 1 and the array needs at least globals texts.
void report_head(const char* const* labels, int globals) {
  Peak_Fit_Job.fit_done = true;
  scroll("  ----------------------------------------");
  scroll("  Final parameters and Standard Deviations");
  scroll("  ----------------------------------------");
  scroll("  ");
  scroll("  Global Profile Parameters:  ");
  for (int e = 1; e <= globals; ++e) scroll(std::string(labels[e - 1]) + Value_Sigma_Text(value(e), sigma(e)));
}

void report_background(const char* header, int first) {
  scroll(" ");
  scroll("  Background Parameters:");
  scroll(header);
  for (int j = 1; j <= Peak_Fit_Job.background_count; ++j)
    scroll(fmt("(F14.4)", Background_Point_Table.position(j)) + "   " +
           Value_Sigma_Text(value(first + j), sigma(first + j)));
}

// Intensities above 10000 are scaled to 10000 in the window.
float report_scale(int first, int per_peak, int peaks) {
  // Starting at the limit makes weaker patterns return 1 without a message. A strongest peak of
  // 40000 gives 0.25, and a peak of 8000 is then shown as 2000; one factor for the whole table
  // keeps the intensity ratios.
  float m = 10000.0f;
  for (int k = 1; k <= peaks; ++k) m = std::max(m, value(first + per_peak * (k - 1) + 2));
  if (!(m > 10000.0f)) return 1.0f;
  const float s = 10000.0f / m;
  scroll(" ");
  scroll("  Scale factor applied to all integrated intensities:" + fmt("(F12.7)", s));
  scroll(" ");
  return s;
}

// first is the entry just before the first peak's position, so the block of peak k starts at e +
// 1. The deviation of the intensity takes the same factor as its value; the other columns are not
// scaled.
void report_peaks(const char* header, int first, int per_peak, int peaks, float s) {
  scroll(" ");
  scroll("  Reflection Parameters:");
  scroll(header);
  for (int k = 1; k <= peaks; ++k) {
    const int e = first + per_peak * (k - 1);
    std::string l = right(Value_Sigma_Text(value(e + 1), sigma(e + 1)), 18);
    l += right(Value_Sigma_Text(value(e + 2) * s, sigma(e + 2) * s), 18);
    for (int q = 3; q <= per_peak; ++q) l += right(Value_Sigma_Text(value(e + q), sigma(e + q)), 18);
    scroll(l);
  }
}

// Derives the peak count from the vector's length: 22 parameters less 9 globals and 5 background
// points leave 8, which is 2 peaks of 4. A vector too short for a peak gives 0, and the report
// then has an empty peak table.
int vector_peaks(int globals, int per_peak) {
  const int left = Peak_Fit_State.n_params - globals - Peak_Fit_Job.background_count;
  return left > 0 ? left / per_peak : 0;
}

}  // namespace

// setnum_std writes into a prepared blank text; the blanks around the result are removed so that
// callers can align it themselves.
std::string Value_Sigma_Text(float v, float s) {
  std::string t = korv::blank_text(150);
  korv::setnum_std(v, s, t);
  return std::string(korv::trimmed(korv::adjustl(t)));
}

// Reads the job and the fit conditions but not the parameter vector, so it can be written before
// the model is set up.
void CW_Listing_Head(int lun, std::string_view pattern_title, int peaks) {
  const Peak_Fit_Job_Type& j = Peak_Fit_Job;
  line(lun, " ");
  line(lun, " ");
  line(lun, "            ------------------------------------ ");
  line(lun, "     --- PROGRAM: Pelvar (Embedded in Curvidex-2006 ---");
  line(lun, "          Constant-wavelength peak fitting of the Korv suite");
  line(lun, "                (version 5.0 November - 2015) ");
  line(lun, "            ------------------------------------ ");
  banner_title(lun, pattern_title);
  line(lun, "");
  line(lun, " => 2Theta range, peaks and cycles read ");
  line(lun, fmt("(A,1X,F12.6)", " => 2Theta(init)    :", j.x_init));
  line(lun, fmt("(A,1X,F12.6)", " => 2Theta(fin )    :", j.x_fin));
  line(lun, fmt("(A,1X,I5)", " => Number of peaks :", peaks));
  line(lun, fmt("(A,1X,I5)", " => Number of background points :", j.background_count));
  line(lun, fmt("(A,1X,I5)", " => Number of cycles:", Peak_Fit_Conditions.max_cycles));
}

// Needs the vector as the model set-up leaves it, since that step may change the ratio, its code
// and D_L.
void CW_Listing_Parameters(int lun, int peaks) {
  const Peak_Fit_Job_Type& j = Peak_Fit_Job;
  line(lun, fmt("(A,2F14.6)", " => Wave (A)               :", j.lambda1, j.lambda2));
  line(lun, "");
  line(lun, " => Global parameters                 Flag");
  line(lun, fmt("(A,F14.6,I3)", " => Kalph2/Kalph1 ratio    :", value(1), code(1)));
  line(lun, fmt("(A,F14.6,I3)", " => Asymmetry parameter S_L:", value(2), code(2)));
  line(lun, fmt("(A,F14.6,I3)", " => Asymmetry parameter D_L:", value(3), code(3)));
  line(lun, "");
  line(lun, "      Profile Parameters for Pseudo-Voigt");
  line(lun, "        pV(x) = ETA* L(x) + (1-ETA)* G(x)");
  line(lun, "    FWHM = SQRT((U tanT + V) tanT + W) + Z/cosT");
  line(lun, "    ETA  = Eta0 + X * 2T ");
  line(lun, "");
  static const char* labels[6] = {" => Parameter  U           :", " => Parameter  V           :",
                                  " => Parameter  W           :", " => Parameter  Z           :",
                                  " => Parameter Eta0         :", " => Parameter  X           :"};
  for (int e = 4; e <= 9; ++e) line(lun, fmt("(A,F14.6,I3)", labels[e - 4], value(e), code(e)));
  background_lines(lun, 9);
  line(lun, "");
  line(lun, "      Position      Intensity      D-Gamma         D-Eta          Flags");
  line(lun, "");
  const int n = j.background_count;
  for (int k = 1; k <= peaks; ++k) {
    // With 5 background points, peak 2 has e = 18 and fills entries 19 to 22.
    const int e = 9 + n + 4 * (k - 1);
    line(lun, fmt("(F14.6,F14.2,2F14.6,5X,4I3)", value(e + 1), value(e + 2), value(e + 3), value(e + 4), code(e + 1),
                  code(e + 2), code(e + 3), code(e + 4)));
  }
  free_count_line(lun);
}

// Unlike the constant-wavelength head, this one goes on to the parameters, so the vector and the
// free count must be ready at the call.
void TOF_Listing_Head(int lun, std::string_view pattern_title, int peaks) {
  const Peak_Fit_Job_Type& j = Peak_Fit_Job;
  line(lun, " ");
  line(lun, "            ------------------------------------ ");
  line(lun, "                  --- PROGRAM: Chronvar ---");
  line(lun, "          Time-of-flight peak fitting of the Korv suite");
  line(lun, "                 (version 4.0 June - 2015) ");
  line(lun, "            ------------------------------------ ");
  banner_title(lun, pattern_title);
  line(lun, "");
  line(lun, " => TOF range, peaks and cycles read ");
  line(lun, fmt("(A,F14.3)", " => TOF(init)       : ", j.x_init));
  line(lun, fmt("(A,F14.3)", " => TOF(fin )       : ", j.x_fin));
  line(lun, fmt("(A,I5)", " => Number of peaks : ", peaks));
  line(lun, fmt("(A,I5)", " => Number of background points : ", j.background_count));
  line(lun, fmt("(A,I5)", " => Number of cycles: ", Peak_Fit_Conditions.max_cycles));
  line(lun, "");
  line(lun, " => Global parameters          Flag");
  static const char* labels[6] = {" => Global-Alpha", " => Global-Beta ", " => Sig-2       ",
                                  " => Sig-1       ", " => Sig-0       ", " => Global-Eta  "};
  for (int e = 1; e <= 6; ++e) line(lun, fmt("(A,F14.6,I3)", labels[e - 1], value(e), code(e)));
  background_lines(lun, 6);
  line(lun, "");
  line(lun, "    Position       Intensity    Shift-Sigma   Shift-alpha    Shift-beta    Shift-Eta       Flags");
  line(lun, "");
  const int n = j.background_count;
  for (int k = 1; k <= peaks; ++k) {
    // With 5 background points, peak 2 has e = 17 and fills entries 18 to 23.
    const int e = 6 + n + 6 * (k - 1);
    line(lun, fmt("(F14.6,F14.2,4F14.6,5X,6I2)", value(e + 1), value(e + 2), value(e + 3), value(e + 4),
                  value(e + 5), value(e + 6), code(e + 1), code(e + 2), code(e + 3), code(e + 4), code(e + 5),
                  code(e + 6)));
  }
  free_count_line(lun);
}

void Fit_Final_Messages(int lun, float chi2, const std::string& info, bool tof, bool show_box) {
  const std::string final_line = fmt("(A,F15.5)", " => Final   Chi2:", chi2);
  // The text is brought to 256 characters first so that a short info can be cut at fixed columns:
  // 1 to 26 form the head, 31 to 256 the tail, and columns 27 to 30 are left out.
  const std::string head(korv::slice(korv::fixed_text(info, 256), 1, 26));
  const std::string tail(korv::trimmed(korv::slice(korv::fixed_text(info, 256), 31, 256)));
  // show_box governs the box alone; standard output and the listing get their lines either way.
  if (show_box) {
    const std::string box = tof ? head + "\n" + tail + "\n" + final_line
                                : std::string(korv::trimmed(info)) + "\n" + final_line;
    korv::Info_Message(box);
  }
  std::printf(" => %s\n => %s\n%s\n", head.c_str(), tail.c_str(), final_line.c_str());
  line(lun, final_line);
}

void CW_Final_Report() {
  static const char* labels[9] = {"Kalph2/Kalph1 ratio: ", "Asymmetry-1(S_L)   : ", "Asymmetry-2(D_L)   : ",
                                  "  U-Caglioti       : ", "  V-Caglioti       : ", "  W-Caglioti       : ",
                                  "  Z-(Z/cosTheta)   : ", "  Eta0(PV-function): ", "X(Eta=Eta0+X 2Theta: "};
  report_head(labels, 9);
  report_background("       2Theta        Background ", 9);
  // The factor has to be found before the table is printed, and its message therefore stands above
  // the table.
  const int first = 9 + Peak_Fit_Job.background_count;
  const int peaks = vector_peaks(9, 4);
  const float s = report_scale(first, 4, peaks);
  report_peaks("            2Theta         Intensity        Shift-FWHM         Shift-Eta", first, 4, peaks, s);
}

void TOF_Final_Report() {
  static const char* labels[6] = {"     Global-Alpha  : ", "     Global-Beta   : ", "        Sig-2      : ",
                                  "        Sig-1      : ", "        Sig-0      : ", "  Eta (PV-function): "};
  report_head(labels, 6);
  report_background("        TOF        Background ", 6);
  // Same steps as the constant-wavelength report, with 6 globals and 6 entries per peak.
  const int first = 6 + Peak_Fit_Job.background_count;
  const int peaks = vector_peaks(6, 6);
  const float s = report_scale(first, 6, peaks);
  report_peaks(
      "         TOF-Bragg         Intensity       Shift-sigma       Shift-alpha        Shift-beta         Shift-eta",
      first, 6, peaks, s);
}

}  // namespace curvidex
