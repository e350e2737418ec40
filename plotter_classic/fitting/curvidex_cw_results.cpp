/*
 * Turns a finished fit into agreement factors, report text and one result record per peak, and
 * swaps a previous fit's rows in a results file for new ones. The peak records combine the fitted
 * parameters and their deviations with the width tables left by the last model pass, so that pass
 * must come first. The split into Gaussian and Lorentzian widths is solved numerically, with the
 * intermediate values passed through the shared arithmetic state.
 */
#include "curvidex_cw_results.h"
#include "curvidex_format.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "curvidex_widths.h"
#include "korv_io_format.h"
#include "korv_file_names.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"

namespace curvidex_classic {

namespace {

constexpr double pi = 3.141592653589793;
// The TCH columns of a peak with no pseudo-Voigt split (H or eta unusable).
const std::string undefined = "    ******";

}  // namespace

// Observed 100, 200, 400 against calculated 110, 190, 400 give s = 700 and a1 = 20, so Rp = 2.86.
// Weights of 1/y make a2 = 1.5 and Rwp = 4.63; one free parameter leaves Rexp = 5.35.
Agreement_Factors cwl_agreement_factors(const Fit_Points& pts, int n_free) {
  // Rwp and Rexp over the sum of the observed counts.
  double a1 = 0.0, a2 = 0.0, s = 0.0;
  for (int i = 1; i <= pts.n; ++i) {
    const double d = static_cast<double>(pts.y(i)) - pts.yc(i);
    s += pts.y(i);
    a1 += std::fabs(d);
    a2 += pts.w(i) * d * d;
  }
  Agreement_Factors r;
  // A zero sum of counts leaves all three factors at 0 instead of dividing by it.
  if (s != 0.0) {
    r.rp = 100.0 * a1 / s;
    r.rwp = 100.0 * std::sqrt(a2 / s);
    r.rexp = 100.0 * std::sqrt((pts.n - n_free) / s);
  }
  return r;
}

std::string cwl_agreement_line(const Agreement_Factors& a, float chi2) {
  return fmt("(2f10.1,2x,f10.4,2x,g14.6)", static_cast<float>(a.rp), static_cast<float>(a.rwp),
             static_cast<float>(a.rexp), chi2);
}

namespace {

std::string trimmed_right(std::string s) {
  // For a string of blanks the search returns npos, and npos + 1 wraps to 0, so the whole string
  // is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace

std::vector<std::string> cwl_report_header(const CW_Fit_Context& f, const CW_Report_Names& n) {
  std::vector<std::string> w;
  const auto add = [&w](const std::string& line) { w.push_back(trimmed_right(line)); };
  const std::string data = " Data file            : " + trimmed_right(n.fit_file_name);
  if (n.refit) {
    add("");
    add(std::string(120, '-'));
    add(data);
    add("");
  }
  add("");
  add(data);
  if (n.fit_from_pik_file) {
    add(" Input parameters file: " + trimmed_right(n.pik_file_name));
    add(" ");
    add(" => TITLE: " + trimmed_right(n.chosen_name));
  } else {
    add(" => TITLE: " + trimmed_right(n.fit_file_name));
  }
  add(fmt("(a,2f12.4,i9)", "! 2Theta(in)    2Theta(fin)    No. of Peaks ", f.model.Ang_init, f.model.Ang_fin,
          f.model.Npeak));
  add(fmt("(a,2f14.6)", " => Wave (A)                :", n.lambda1, n.lambda2));
  // The order must match parameters 1 to 9, since the loop below pairs label j - 1 with v(j).
  static const char* const labels[9] = {
      " => Kalph2/Kalph1 ratio     :", " => Asymmetry parameter(S_L):", " => Asymmetry parameter(D_L):",
      " => Parameter  U            :", " => Parameter  V            :", " => Parameter  W            :",
      " => Parameter  Z            :", " => Parameter Eta0          :", " => Parameter  X            :"};
  const korv::Array1<float>& v = f.LSQ_state.values;
  const korv::Array1<float>& sd = f.LSQ_state.std_devs;
  for (int j = 1; j <= 9; ++j) add(fmt("(a,2f14.6)", labels[j - 1], v(j), sd(j)));
  add("   Scatt. Variable       Background           Sigma");
  // Background values follow the nine global parameters, so point 1 is v(10).
  for (int i = 1; i <= f.model.Nbac; ++i) add(fmt("(3f18.4)", f.model.bkg_pos(i), v(9 + i), sd(9 + i)));
  add("");
  // These columns follow window_row; ref_row has no shift columns.
  add(std::string("!   Position      Sigma     Intensity       Sigma     Shf_FWHM       Sigma     Shf_Eta       Sigma") +
      "        FWHM       Sigma         eta       Sigma       HG**2          HG          HL      Beta_G" +
      "      Beta_L        Beta        Imax");
  return w;
}

std::vector<std::string> cwl_report_end(const std::string& chosen_name, bool create_irf, bool create_ipc) {
  // Folder and extension are both dropped: "/data/FAP.XRA" gives "FAP", and the first file listed
  // is "FAP_PF.new".
  const std::string base(korv::without_extension(trimmed_right(std::string(korv::file_part(chosen_name)))));
  std::vector<std::string> w = {" ", " Output files:"};
  const auto file = [&](const char* text) { w.push_back(trimmed_right("    . " + base + text)); };
  file("_PF.new:  input file with refined parameters ");
  file("_PF.out:  summary of the fitting procedure");
  file("_PF.ref:  refined profile parameters (positions, intensities, H ... and sigmas)");
  file("_PF.plv:  calculated and observed profiles");
  // At most one of the two is listed; the resolution file wins when both flags are set.
  if (create_irf)
    file("_PF.IRF:  instrumental resolution file");
  else if (create_ipc)
    file("_PF.IPC:  intrinsic profile components");
  w.push_back(std::string(80, '*'));
  return w;
}

bool cwl_peak_results(curvidex_params& p, CW_Fit_Context& f, float lambda1, std::vector<CW_Peak_Result>& rows,
                      const Report_Sinks& out) {
  rows.clear();
  const korv::Array1<float>& v = f.LSQ_state.values;
  const korv::Array1<float>& sd = f.LSQ_state.std_devs;
  const korv::CW_Peak_Tables& t = f.tables;
  const korv::Array1<float> unused(1, 0.0f);
  for (int k = 1; k <= std::min(f.npeaks, t.peaks); ++k) {
    // Each peak takes four parameters: position, intensity, FWHM shift and eta shift. With two
    // background points peak 1 starts at 12 and peak 2 at 16.
    const int i = f.model.Nbac + 10 + 4 * (k - 1);
    CW_Peak_Result r;
    r.position = v(i);
    r.sigma_position = sd(i);
    r.intensity = v(i + 1);
    r.sigma_intensity = sd(i + 1);
    r.fwhm = t.fwhm(k);
    r.eta = t.eta(k);
    const auto sq = [](float a) { return a * a; };
    // Adds the shift's deviation and those of U, V, W and Z in quadrature, each global one times
    // its derivative of H; correlations are not included. With W = 0.01 the derivative is 5, so a
    // deviation of 0.001 in W alone gives 0.005.
    r.sigma_fwhm = std::sqrt(sq(sd(i + 2)) + sq(sd(4) * t.dh_du(k)) + sq(sd(5) * t.dh_dv(k)) + sq(sd(6) * t.dh_dw(k)) +
                             sq(sd(7) * t.dh_dz(k)));
    // The deviation of X is multiplied by the position, as the mixing varies linearly with 2theta
    // through X.
    r.sigma_eta = std::sqrt(sq(sd(i + 3)) + sq(sd(8)) + sq(sd(9) * v(i)));
    sum_pv_peaks(f, 2, v(i), r.imax, unused, nullptr);  // the values of the last pass
    // Provisional breadth, kept only for a peak without a split; otherwise the analytic value
    // below replaces it. A zero Imax gives 0.
    r.beta = r.imax != 0.0f ? r.intensity / r.imax : 0.0f;
    r.voigt = !(r.fwhm < 1.0e-6f || r.eta > 1.0f || r.eta < 0.0f);
    // A blank ends it: a trailing 1x of a format writes nothing.
    const std::string head =
        fmt("(2f12.6,1x,2f12.2)", r.position, r.sigma_position, r.intensity, r.sigma_intensity) + " ";
    const std::string shifts = fmt("(4f12.6)", v(i + 2), sd(i + 2), v(i + 3), sd(i + 3));
    const std::string width = fmt("(4f12.6)", r.fwhm, r.sigma_fwhm, r.eta, r.sigma_eta);
    if (!r.voigt) {
      r.ref_row = head + width + undefined + undefined + undefined + undefined + fmt("(f12.6,1x,f12.1)", r.beta, r.imax);
      r.window_row = head + shifts + width + undefined + undefined + undefined + undefined + fmt("(f12.6,1x,f12.2)", r.beta, r.imax);
      r.irf_row = " " + fmt("(f12.6)", r.position) + " " + undefined + undefined + fmt("(2f12.6)", v(2), v(3));
    } else {
      // The root functions receive just p and the trial x, so width and mixing have to be stored
      // in p.arith before the first search, and the ratio and Lorentzian width before the second.
      p.arith.tch_fwhm = r.fwhm;
      p.arith.tch_eta = r.eta;
      const float q = zbrent(p, [&](float x) { return feta(p, x); }, 0.0f, 1.0f, 1.0e-6f, out);
      p.arith.tch_ratio = q;
      // A failed search returns before push_back, so the current peak is not in rows. The flag is
      // not reset here.
      if (!p.state.command.read_ok) return false;
      r.hl = q * r.fwhm;
      p.arith.tch_hl = r.hl;
      // The Gaussian part cannot be wider than the whole peak, hence the bracket from 0 to the
      // FWHM.
      r.hg = zbrent(p, [&](float x) { return fgau(p, x); }, 0.0f, r.fwhm, 1.0e-6f, out);
      if (!p.state.command.read_ok) return false;
      // Integral breadths: Lorentzian pi/2 HL, Gaussian HG/2 sqrt(pi/ln2), and
      // of the pseudo-Voigt pi H / 2 / (eta + (1 - eta) sqrt(pi ln2)).
      const float ln2 = 0.6931472f;
      r.beta_l = static_cast<float>(pi / 2.0 * r.hl);
      r.beta_g = static_cast<float>(0.5 * r.hg * std::sqrt(pi / ln2));
      // For H = 0.1 this runs from 0.1064 at eta = 0 to 0.1571 at eta = 1. It depends on width and
      // mixing alone, whereas Imax also contains the background.
      r.beta = static_cast<float>(0.5 * pi * r.fwhm / (r.eta + (1.0 - r.eta) * std::sqrt(pi * ln2)));
      const std::string tch =
          fmt("(6f12.6)", r.hg * r.hg, r.hg, r.hl, r.beta_g, r.beta_l, r.beta) + fmt("(f12.2)", r.imax);
      r.ref_row = head + width + tch;
      r.window_row = head + shifts + width + tch;
      r.irf_row = " " + fmt("(f12.6)", r.position) + " " + fmt("(4f12.6)", r.hg, r.hl, v(2), v(3));
    }
    const std::string tail = " " + width;
    if (lambda1 > 1.0e-6f) {
      // Bragg's law; the position is 2theta in degrees, so dividing by 360 yields theta in
      // radians. Wavelength 1.5406 at 40 degrees gives d = 2.25221.
      const float d = static_cast<float>(lambda1 / (2.0 * std::sin(pi * r.position / 360.0)));
      r.rst_row = fmt("(2f12.6,f12.5,2f12.2)", r.position, r.sigma_position, d, r.intensity, r.sigma_intensity) + tail;
    } else {
      // Without a usable wavelength the d column is left out, which makes the row 12 characters
      // shorter.
      r.rst_row = fmt("(2f12.6,2f12.2)", r.position, r.sigma_position, r.intensity, r.sigma_intensity) + tail;
    }
    rows.push_back(r);
  }
  return true;
}

// The caller must pass the number of rows it wrote last time, because the old rows are found only
// by counting back from the end.
bool replace_last_rows(const std::string& path, int previous, const std::vector<std::string>& rows) {
  std::vector<std::string> lines;
  {
    std::istringstream in;
    korv::io::open_text_stream(path, in);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  // Three lines with previous = 2 keep one. A negative previous counts as 0 and keeps everything;
  // one larger than the file keeps nothing, which avoids an unsigned wrap in the subtraction.
  const size_t keep = lines.size() >= static_cast<size_t>(std::max(previous, 0)) ? lines.size() - std::max(previous, 0)
                                                                                  : 0;
  lines.resize(keep);
  lines.insert(lines.end(), rows.begin(), rows.end());
  std::string text, reason;
  // Every line is ended with a newline, so a later append starts on a line of its own.
  for (const std::string& l : lines) text += l + '\n';
  // The whole file is rewritten in one call, and the failure text in reason is dropped: callers
  // learn only success or failure.
  return korv::io::write_file_replacing(path, text, reason);
}

}  // namespace curvidex_classic
