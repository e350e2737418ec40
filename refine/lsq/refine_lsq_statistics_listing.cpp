// The reliability-factor blocks of a pattern.
#include <cmath>
#include <string>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "refine_lsq_statistics.h"
#include "refine_messages.h"

namespace refine {

namespace io = korv::io;

namespace {

// Writes one formatted record, or silently nothing when the unit is zero, negative or not
// connected, so callers pass unit numbers without testing them first.
template <class... A>
void put(int unit, std::string_view format, const A&... a) {
  if (unit > 0 && io::unit_connected(unit)) io::write_fmt(unit, format, a...);
}

// N-sigma of the GoF in the layout's Fw.3 field (stars when it does not fit)
std::string n_sigma_text(float v, int w) { return io::fmt("(f" + std::to_string(w) + ".3)", v); }

const char* const Head_All = " ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:";
const char* const Head_Bragg = " ==> RELIABILITY FACTORS FOR POINTS WITH BRAGG CONTRIBUTIONS FOR PATTERN:";

// Formats the lines of one point set. It holds a reference to the stored statistics, not a copy,
// so a value that Conventional_Chi2 writes into the set after construction, such as Rexp_Conv,
// appears in the lines printed later.
struct Set_Lines {
  const Fit_Point_Set& s;
  int n;        // points of the set
  int pattern;
  // Stays 0 until Pattern_Reliability_Factors fills it in; cv, summary and rpa print it, so they
  // must run after that.
  float chi2_conv = 0;
  int n_minus_p = 0;  // N - P/NPATT, signed

  std::string rf() const {
    return io::fmt("(a,2g10.3,a,g10.3,a,f8.4,a,i3)", " => R-Factors: ", s.Rp, s.Rwp, " Chi2:", s.Chi2, " DW-Stat.:",
                   s.DW_Stat, "   Patt#:", pattern);
  }
  std::string ex() const { return io::fmt("(a,g10.3,26x,f8.4)", " => Expected :          ", s.Rexp, s.DW_Exp); }
  void out_block(int u, const char* head) const {
    put(u, "(/,a,i3,/)", head, pattern);
    put(u, "(a)", rf());
    put(u, "(a)", ex());
    put(u, "(a,g10.3,a,g11.4)", " => Deviance :", s.Deviance, "     Dev*: ", s.Dev_Star);
    // Divides by N, not N-P, so this is not the square root of Chi2: a residual of 440 over 110
    // points gives 2.0. A set without points prints 0 instead of dividing by zero.
    const float gof = n > 0 ? std::sqrt(s.Residual / static_cast<float>(n)) : 0.0f;
    put(u, "(a,g9.2,a)", " => GoF-index:", gof, "     Sqrt(Residual/N)");
  }
  void np(int u) const { put(u, "(a,i5)", " => N-P+C: ", n_minus_p); }
  void su(int u, float condition) const {
    put(u, "(/,a,/,a,6g14.4,/)", " =>    SumYdif       SumYobs      SumYcal      SumwYobsSQ     Residual    Condition", " ",
        s.SumYdif, s.SumYobs, s.SumYcal, s.SumwYobsSQ, s.Residual, condition);
  }
  void cv(int u) const {
    put(u, "(/,a,3g10.3,g11.4,/,a,/,a,2g14.4,/)", " => Conventional Rietveld Rp,Rwp,Re and Chi2: ", s.Rp_Conv, s.Rwp_Conv,
        s.Rexp_Conv, chi2_conv, " => (Values obtained using Ynet, but true sigma(y))", " =>  SumYnet, Sum(w Ynet**2): ",
        s.SumYnet, s.SumwYnetSQ);
  }
  void summary(int u, std::string_view method) const {
    put(u, "(a,i3,/,a,g10.3,a,g10.3,a,f8.2,a,g10.3,a,a,a)", " =>  R-factors (not corrected for background) for Pattern:",
        pattern, " => Rp:", s.Rp, " Rwp:", s.Rwp, " Rexp:", s.Rexp, " Chi2:", s.Chi2, "  ", method, " refinement");
    put(u, "(a,i3,/,a,g10.3,a,g10.3,a,f8.2,a,g10.3)", " => Conventional Rietveld R-factors for Pattern:", pattern,
        " => Rp:", s.Rp_Conv, " Rwp:", s.Rwp_Conv, " Rexp:", s.Rexp_Conv, " Chi2:", chi2_conv);
    put(u, "(a,g10.3,a,g11.4,/,a,f9.4,a,f10.4)", " => Deviance: ", s.Deviance, "     Dev*  : ", s.Dev_Star,
        " => DW-Stat.: ", s.DW_Stat, "     DW-exp: ", s.DW_Exp);
  }
  void rpa(int u, bool all) const {
    // The A or B inside each tag tells the all-points lines from the Bragg lines.
    put(u, "(a,4g11.4)", all ? "RFAR " : "RFBR ", s.Rp, s.Rwp, s.Rexp, s.Chi2);
    put(u, "(a,4g11.4,i8)", all ? "RFAC " : "RFBC ", s.Rp_Conv, s.Rwp_Conv, s.Rexp_Conv, chi2_conv, n_minus_p);
    put(u, "(a,4g11.4)", all ? "DEVA " : "DEVB ", s.Deviance, s.Dev_Star, s.DW_Stat, s.DW_Exp);
  }
};

}  // namespace

void Pattern_Reliability_Factors(int pattern, bool list_cycle, bool final_pass, int cycle, std::string_view method,
                                 const Reliability_Listing& lst) {
  auto& st = Pattern_Fit_Statistics(pattern);
  // Integer division: 7 refined parameters over 2 patterns charge 3 to each. With a pattern count
  // of 0 the whole number is charged, which avoids a division by zero.
  const int pd = lst.n_patterns > 0 ? lst.n_refined / lst.n_patterns : lst.n_refined;
  Set_Lines A{st.all_points, st.N_Points, pattern};
  Set_Lines B{st.bragg_points, st.N_Bragg_Points, pattern};
  A.n_minus_p = st.N_Points - pd;
  B.n_minus_p = st.N_Bragg_Points - pd;
  const bool L = list_cycle, F = final_pass;

  // the all-points set
  if (L) A.out_block(lst.out, Head_All);
  // Sent on every call, whatever L and F say; the Bragg set has no such messages.
  Show_Message(A.rf());
  Show_Message(A.ex());
  if (F) {
    put(lst.sum, "(/,a,i3,/,/,a,i3,a,i3)", Head_All, pattern, "  => Cycle:", cycle, " => MaxCycle:", lst.ncy);
  }
  if (L) A.np(lst.out);
  if (F) A.np(lst.sum);
  if (L) A.su(lst.out, lst.condition);
  // Runs on every call and must precede cv, the message below, summary and rpa, because it also
  // sets the Rexp_Conv they print. With Rwp_Conv 24 and Rexp_Conv 5 it returns (24/5)^2 = 23.04.
  A.chi2_conv = Conventional_Chi2(st.all_points);
  if (L) A.cv(lst.out);
  Show_Message_Int(" Conventional Rietveld R-factors for Pattern:", pattern, 0.0f, 1);
  Show_Message(io::fmt("(a,g10.3,a,g10.3,a,f8.2,a,g10.3)", " => Rp:", st.all_points.Rp_Conv, " Rwp:",
                       st.all_points.Rwp_Conv, " Rexp:", st.all_points.Rexp_Conv, "                        Chi2:",
                       A.chi2_conv));
  if (F) {
    A.summary(lst.sum, method);
    if (lst.rpa_lines) A.rpa(lst.rpa, true);
    // A final pass writes this to the listing too, even when list_cycle is false. Width 8 holds
    // 9999.999, but 12345.5 needs nine characters and becomes stars.
    put(lst.out, "(a,a)", " => N-sigma of the GoF: ", n_sigma_text(st.all_points.N_Sigma_GoF, 8));
    put(lst.sum, "(a,a)", " => N-sigma of the GoF: ", n_sigma_text(st.all_points.N_Sigma_GoF, 8));
  }

  // the points with Bragg contributions
  if (L) B.out_block(lst.out, Head_Bragg);
  if (F) put(lst.sum, "(/,a,i3,/)", Head_Bragg, pattern);
  if (L) B.np(lst.out);
  if (F) B.np(lst.sum);
  if (L) B.su(lst.out, lst.condition);
  // Stands outside any condition, so the stored Bragg Rexp_Conv is refreshed even on a call that
  // prints nothing for this set.
  B.chi2_conv = Conventional_Chi2(st.bragg_points);
  if (L) B.cv(lst.out);
  if (F) {
    B.summary(lst.sum, method);
    if (lst.rpa_lines) B.rpa(lst.rpa, false);
    // Four columns wider than the all-points field, so 12345.5 prints as 12345.500 here; 4.0e8
    // still turns into stars.
    put(lst.out, "(a,a)", " => N-sigma of the GoF: ", n_sigma_text(st.bragg_points.N_Sigma_GoF, 12));
    put(lst.sum, "(a,a)", " => N-sigma of the GoF: ", n_sigma_text(st.bragg_points.N_Sigma_GoF, 12));
  }
}

}  // namespace refine
