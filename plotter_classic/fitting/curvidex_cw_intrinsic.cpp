/*
 * Turns the fitted widths and mixings of diffraction peaks into size and strain figures with the
 * instrument's share removed. For a usable peak, two root searches split the observed width into
 * Gaussian and Lorentzian parts, a spline or calcul_hg_hl gives the instrument's parts, and
 * calcul_beta joins what remains into one breadth. The searches get their targets through p.arith,
 * so the order of the assignments there matters. f.tables must already have been filled by
 * sum_pv_peaks at point 1. The header function writes the column titles that the row texts have to
 * line up with.
 */
#include "curvidex_cw_intrinsic.h"
#include "curvidex_format.h"

#include <array>
#include <cmath>

#include "curvidex_math.h"
#include "curvidex_widths.h"
#include "korv_io_format.h"

namespace curvidex_classic {

namespace {

constexpr double pi = 3.141592653589793;

// Copies the zero-based vectors into one-based arrays for the spline routine. One entry is
// returned as a constant and an empty table gives 0, so the spline gets at least two points. y
// must be at least as long as x.
float spline_at(const std::vector<float>& x, const std::vector<float>& y, float at) {
  const int n = static_cast<int>(x.size());
  if (n < 2) return n == 1 ? y[0] : 0.0f;
  Array1<float> xa(n), ya(n);
  for (int i = 1; i <= n; ++i) {
    xa(i) = x[static_cast<size_t>(i - 1)];
    ya(i) = y[static_cast<size_t>(i - 1)];
  }
  float v = 0.0f;
  interpolation_cubic_spline(xa, ya, n, at, v);
  return v;
}

}  // namespace

// Uses p.arith as scratch space: tch_fwhm, tch_eta, tch_ratio and tch_hl are left changed. On a
// false return the report keeps the rows done so far but has no averages.
bool cwl_intrinsic_components(curvidex_params& p, CW_Fit_Context& f, float lambda1, const IRF_Resolution& table,
                              CW_Intrinsic_Report& report, const Report_Sinks& out) {
  report = CW_Intrinsic_Report{};
  const float ln2 = 0.6931472f;
  double sum_size = 0.0, sum_size2 = 0.0, sum_strain = 0.0, sum_strain2 = 0.0;
  // Positions come from the parameter vector and widths from the tables, so the smaller count
  // bounds the loop.
  for (int k = 1; k <= std::min(f.npeaks, f.tables.peaks); ++k) {
    CW_Intrinsic_Row r;
    r.two_theta = f.LSQ_state.values(f.model.Nbac + 10 + 4 * (k - 1));
    // Dividing by 360 halves 2theta and converts degrees to radians in one step: 40 gives 20
    // degrees, 0.349 rad.
    const double theta = pi * r.two_theta / 360.0;
    const float h = f.tables.fwhm(k), eta = f.tables.eta(k);
    if (lambda1 > 1.0e-6f) r.d_star = static_cast<float>(2.0 * std::sin(theta) / lambda1);
    // Checked before the searches, which look for a ratio between 0 and 1. The peak still gets a
    // row, with ok left false, and the loop goes on.
    if (h < 1.0e-6f || eta > 1.0f || eta < 0.0f) {
      r.text = " " + fmt("(f9.4)", r.two_theta) + (lambda1 > 1.0e-6f ? " " + fmt("(f9.4)", r.d_star) : "") +
               "   <<< problem: non Voigtian profile !";
      report.rows.push_back(r);
      continue;
    }
    // feta receives just p and the trial value, so the observed width and mixing have to be stored
    // here first.
    p.arith.tch_fwhm = h;
    p.arith.tch_eta = eta;
    const float q = zbrent(p, [&](float x) { return feta(p, x); }, 0.0f, 1.0f, 1.0e-6f, out);
    p.arith.tch_ratio = q;
    if (!p.state.command.read_ok) return false;
    r.hl_obs = q * h;
    // The Lorentzian width must be in place before the second search, which looks for the Gaussian
    // width between 0 and the total width.
    p.arith.tch_hl = r.hl_obs;
    r.hg_obs = zbrent(p, [&](float x) { return fgau(p, x); }, 0.0f, h, 1.0e-6f, out);
    if (!p.state.command.read_ok) return false;
    const int ireso = p.arith.IRESO;
    if (ireso == 4 || ireso == 8) {
      r.hg_inst = spline_at(table.irf_table.two_theta, table.irf_table.hg, r.two_theta);
      r.hl_inst = spline_at(table.irf_table.two_theta, table.irf_table.hl, r.two_theta);
    } else {
      // Both roots are known by now, so tch_eta can be overwritten with the instrument's mixing at
      // this angle; calcul_hg_hl takes no mixing argument. The next peak sets it again.
      if (ireso == -1) {
        const std::array<float, 6>& c = p.arith.irf_params;
        p.arith.tch_eta = c[3] + c[4] * r.two_theta + c[5] * r.two_theta * r.two_theta;
      }
      calcul_hg_hl(p, r.two_theta, r.hg_inst, r.hl_inst, out);
    }
    // Integral breadths: Gaussian H/2 sqrt(pi/ln2), Lorentzian pi H/2.
    const double gb = 0.5 * std::sqrt(pi / ln2), lb = pi / 2.0;
    // Breadths in degrees of 2theta: gb is about 1.0645 and lb about 1.5708, so widths of 0.05 and
    // 0.02 become 0.0532 and 0.0314.
    const double bgo = gb * r.hg_obs, bgi = gb * r.hg_inst, blo = lb * r.hl_obs, bli = lb * r.hl_inst;
    // Without this test the square roots below would take a negative argument and give NaN. The
    // row keeps its observed and instrumental widths but stays out of the averages.
    if (r.hg_obs * r.hg_obs < r.hg_inst * r.hg_inst || bgo * bgo - bgi * bgi < 0.0) {
      r.text = " " + fmt("(f9.4)", r.two_theta) + "   <<< problem: HG_sample negative !!";
      report.rows.push_back(r);
      continue;
    }
    r.hg_sample = std::sqrt(r.hg_obs * r.hg_obs - r.hg_inst * r.hg_inst);
    r.hl_sample = r.hl_obs - r.hl_inst;
    float beta_s = 0.0f;
    calcul_beta(static_cast<float>(std::sqrt(bgo * bgo - bgi * bgi)), static_cast<float>(blo - bli), beta_s);
    // beta* = beta(rad) cos(theta) / lambda, times 1000 (1e-3 / A).
    const auto star = [&](double b) {
      // The breadth comes in as degrees. For b = 0.2 at theta = 20 degrees and lambda = 1.5406 the
      // result is 1000 * 0.003491 * 0.9397 / 1.5406 = 2.129. Without a usable wavelength it is 0.
      return lambda1 > 1.0e-6f ? static_cast<float>(1000.0 * b * (pi / 180.0) * std::cos(theta) / lambda1) : 0.0f;
    };
    const float s_go = star(bgo), s_gi = star(bgi), s_gs = star(std::sqrt(bgo * bgo - bgi * bgi));
    const float s_lo = star(blo), s_li = star(bli), s_ls = star(blo - bli);
    r.beta_star = star(beta_s);
    if (lambda1 > 1.0e-6f && r.beta_star != 0.0f) {
      // Undoes the factor 1000 in beta_star: 2.129 gives a size of about 470 in the units of
      // lambda.
      r.size = 1000.0f / r.beta_star;
      // The 5 is 1/2 times 1e-3, to undo the scale of beta_star, times 1e4, so the strain is in
      // parts per ten thousand. With beta_star = 2.129 and d_star = 0.444 it is about 24.
      r.strain = 5.0f * r.beta_star / r.d_star;
      sum_size += r.size;
      sum_size2 += static_cast<double>(r.size) * r.size;
      sum_strain += r.strain;
      sum_strain2 += static_cast<double>(r.strain) * r.strain;
      ++report.averaged;
    }
    // Also set when there is no wavelength; size and strain are then 0 and the peak is not counted
    // in averaged.
    r.ok = true;
    // The order and widths of these columns follow the title line in cwl_intrinsic_header; change
    // both together.
    std::string t = " " + fmt("(f9.4)", r.two_theta) + " " + fmt("(f9.4)", r.d_star) + " ";
    for (const float v : {r.hg_obs, r.hg_inst, r.hg_sample, r.hl_obs, r.hl_inst, r.hl_sample}) t += " " + fmt("(f7.4)", v);
    t += "    ";
    for (const float v : {s_go, s_gi, s_gs, s_lo, s_li, s_ls}) t += " " + fmt("(f7.4)", v);
    const float ds2 = r.d_star != 0.0f ? r.beta_star / (r.d_star * r.d_star) : 0.0f;
    const float rs = r.d_star != 0.0f ? (r.beta_star / r.d_star) * (r.beta_star / r.d_star) : 0.0f;
    t += "  " + fmt("(f7.4)", r.beta_star) + "        " + fmt("(f7.4)", ds2) + "        " + fmt("(f7.2)", rs) + "    " +
         fmt("(f9.2)", r.size) + "    " + fmt("(f9.4)", r.strain);
    r.text = t;
    report.rows.push_back(r);
  }
  // One peak has no spread, so with averaged at 1 the means stay 0 and average_lines stays empty.
  if (report.averaged > 1) {
    const double n = report.averaged;
    report.mean_size = static_cast<float>(sum_size / n);
    // Mean square minus squared mean, divided by n and not n - 1: sizes 400 and 500 give 205000 -
    // 202500 = 2500, a spread of 50. fabs keeps rounding from making the root's argument negative
    // when the values are nearly equal.
    report.size_spread = static_cast<float>(std::sqrt(std::fabs(sum_size2 / n - (sum_size / n) * (sum_size / n))));
    report.mean_strain = static_cast<float>(sum_strain / n);
    report.strain_spread =
        static_cast<float>(std::sqrt(std::fabs(sum_strain2 / n - (sum_strain / n) * (sum_strain / n))));
    report.average_lines = {"",
                            "   >> Average apparent size and standard deviation (anisotropy): " +
                                fmt("(f9.2)", report.mean_size) + " (" + fmt("(f9.2)", report.size_spread) + ")",
                            "   >> Average max strain and standard deviation (anisotropy)   : " +
                                fmt("(f9.4)", report.mean_strain) + " (" + fmt("(f9.4)", report.strain_spread) + ")"};
  }
  return true;
}

CW_Intrinsic_Header cwl_intrinsic_header(const curvidex_params& p, const std::string& data_file,
                                         const std::string& irf_file, float lambda1) {
  CW_Intrinsic_Header h;
  std::vector<std::string>& l = h.lines;
  l = {"! ", "! => Data file name: " + data_file, "! ", "!" + std::string(94, '-'),
       "!  Instrumental resolution function is defined : ", "!  intrinsic profile components can be determined.      ",
       "!  IRF file: " + irf_file};
  // Read just before the IRESO line is added, so the size is that line's zero-based index, here 7.
  // A line inserted between the two statements would make it point at the wrong one.
  h.window_only = l.size();
  l.push_back("!  IRESO = " + fmt("(i1)", p.arith.IRESO));
  l.push_back("!  ");
  if (p.arith.IRESO == 1) {
    const std::array<float, 6>& r = p.arith.irf_params;
    l.push_back("!  IRF: HGi**2 = U.tan**2(theta) + V.tan(theta) + W     ");
    l.push_back("!       HLi    = X.tan(theta) + Y/cos(theta) + Z        ");
    l.push_back("!  with: U = " + fmt("(f7.4)", r[0]) + ";  V = " + fmt("(f7.4)", r[1]) + ";  W = " + fmt("(f7.4)", r[2]));
    l.push_back("!        X = " + fmt("(f7.4)", r[3]) + ";  Y = " + fmt("(f7.4)", r[4]) + ";  Z = " + fmt("(f7.4)", r[5]));
  }
  const char* const items[] = {
      "! ",
      "! The following items are output:",
      "!  d* : reciprocal distance,   HGo, HGi: observed and instrumental Gaussian FWHM",
      "!                              HLo, HLi: observed and instrumental Lorentzian FWHM",
      "!                    betaG*, betaL*, beta*: Gaussian, Lorentzian and total Sample Integral Breadth",
      ("!  \"beta*\" is calculated using the De Keijser formula (Th. H. de Keijser, J. I. Langford, E. J. Mittemeijer "
       "and A. B. P. Vogels, J. Appl. Cryst. 15 (1982) 308)"),
      "!  Integral breadths (Beta*) are given in reciprocal lattice units (1/angstroms) x 1000",
      "!  Apparent sizes are given in the same units as lambda (angstroms) (Scherrer Formula)",
      "!  Apparent size     = 1/beta* ",
      "!  Max_strain (%%)   = 1/2 beta*_strain * d(hkl)",
      "! "};
  for (const char* i : items) l.push_back(i);
  // Same threshold as in cwl_intrinsic_components, so the wavelength is listed exactly when d* and
  // the reciprocal breadths are computed.
  if (lambda1 > 1.0e-6f) {
    l.push_back("! WAVE (Å) = " + fmt("(f15.5)", lambda1));
    l.push_back("! ");
  }
  l.push_back(std::string("! Position        d*      HGo     HGi      HG     HLo     HLi      HL   BetaGo* BetaGi*  BetaG* BetaLo* "
                          "BetaLi*  BetaL*") +
              "    Beta*  beta*/(d*)**2  (beta*/d*)**2     app_size   max_strain");
  l.push_back("! ");
  return h;
}

}  // namespace curvidex_classic
