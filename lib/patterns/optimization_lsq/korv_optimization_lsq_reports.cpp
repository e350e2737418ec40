/*
 * Writes the closing report of a least-squares fit to a logical unit: correlations, final values
 * with deviations, Chi2 and, for a pattern, agreement factors and an optional fit file. The input
 * includes shared state left by the fit: Scaled_Inverse_Matrix, Curvature_Matrix and
 * Free_Parameter_Names. Scaled_Inverse_Matrix is turned into percentages in place before
 * correlation_lines reads it, so a second report on the same fit would convert it twice.
 * Info_LSQ_LM_V just multiplies by 100, while the other reports go through vs_body, which first
 * divides by the curvature diagonal.
 */
#include "korv_optimization_lsq_reports.h"

#include "korv_optimization_lsq_marquardt.h"

#include <algorithm>
#include <cmath>

#include "korv_io_format.h"
#include "korv_io_line_writer.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"

namespace korv {
namespace {

// The name right-justified within its own length.
std::string right_justified(const std::string& s) {
  // Trailing blanks move to the front and the length is kept: "a   " has trimmed length 1 and size
  // 4, so it becomes "   a".
  const int n = len_trim(s);
  return std::string(s.size() - static_cast<size_t>(n), ' ') + s.substr(0, static_cast<size_t>(n));
}

// Pairs j < k of the percentage matrix R (Scaled_Inverse_Matrix) with R
// above the threshold (negative correlations never are), then the count
// line.
void correlation_lines(int lun, int n, int t, const Array1<std::string>& names) {
  int count = 0;
  const float tr = static_cast<float>(t);
  for (int j = 1; j < n; ++j) {
    for (int k = j + 1; k <= n; ++k) {
      const float r = Scaled_Inverse_Matrix(j, k);
      // The negated test also skips a NaN entry. The comparison is strict, so 70 against a
      // threshold of 70 is not listed.
      if (!(r > tr)) continue;
      // Rounding comes after the threshold test, so 70.4 passes a threshold of 70 and is printed
      // as 70. A value such as 100.3 is shown as 100.
      const float clipped = std::clamp(r, -100.0f, 100.0f);
      const int shown = static_cast<int>(std::lround(clipped));
      io::write_fmt(lun, "(a,i4,a,i2,4a)", "    Correlation:", shown, " > ", t, "% for parameters:   ",
                    right_justified(names(j)), " & ", names(k));
      ++count;
    }
  }
  if (count == 0) {
    io::write_fmt(lun, "(/,a,i2,a)", " => There is no correlations greater than ", t, "% ");
  } else {
    io::write_fmt(lun, "(/,a,i3,a,i2,a)", " => There are ", count, " values of Correlation > ", t, "%");
  }
}

void final_titles(int lun) {
  io::write_fmt(lun, "(/,/,a,/,a,/)", "      FINAL LIST OF REFINED PARAMETERS AND STANDARD DEVIATIONS",
                "      --------------------------------------------------------");
}

// Covariances and percentages from alpha and the inverse scaled matrix.
void vs_correlations(int n) {
  // A diagonal element that is not positive counts as 1, which keeps the root and the division
  // below defined.
  auto d = [](int i) { return Curvature_Matrix(i, i) > 0.0f ? Curvature_Matrix(i, i) : 1.0f; };
  // Reads the upper triangle, each entry once, and mirrors the result, so overwriting in place
  // does not disturb later steps.
  for (int j = 1; j <= n; ++j) {
    for (int k = j; k <= n; ++k) {
      const float cv = Scaled_Inverse_Matrix(j, k) / std::sqrt(d(j) * d(k));
      Scaled_Inverse_Matrix(j, k) = cv;
      Scaled_Inverse_Matrix(k, j) = cv;
    }
  }
  // Needs the first pass finished, since it reads covariances from the diagonal. The diagonal
  // itself is left alone here, because later pairs still divide by it. Example: diagonal
  // covariances 4 and 9 with 3 between them give 100 * 3 / (2 * 3) = 50.
  for (int j = 1; j <= n; ++j) {
    for (int k = j + 1; k <= n; ++k) {
      const float den = std::sqrt(std::fabs(Scaled_Inverse_Matrix(j, j))) * std::sqrt(std::fabs(Scaled_Inverse_Matrix(k, k)));
      const float r = den > 0.0f ? 100.0f * Scaled_Inverse_Matrix(j, k) / den : 0.0f;
      Scaled_Inverse_Matrix(j, k) = r;
      Scaled_Inverse_Matrix(k, j) = r;
    }
  }
}

int free_count(const LSQ_Conditions_Type& c) {
  // The smallest of the three, so that the loops stay inside both matrices even if n_free is
  // larger than the stored size.
  return std::min({c.n_free, Scaled_Inverse_Matrix.rows(), Curvature_Matrix.rows()});
}

void vs_body(float chi2, int lun, const LSQ_Conditions_Type& c, const LSQ_State_Vector_Type& vs) {
  const int n = free_count(c);
  io::write_fmt(lun, "(/,a,/)", " => Correlation Matrix: ");
  vs_correlations(n);
  // The matrix is converted for all n parameters, but pairs are listed only as far as there are
  // names.
  correlation_lines(lun, std::min(n, Free_Parameter_Names.size()), c.corr_threshold, Free_Parameter_Names);
  final_titles(lun);
  io::write_fmt(lun, "(/,a,/)",
                "    #   Parameter name                       No.(Model)         Final-Value   Standard Deviation");
  int r = 0;
  for (int i = 1; i <= vs.n_params; ++i) {
    // Code 0 marks a fixed parameter, which gets no row. r numbers the printed rows while i stays
    // the index in vs: with parameter 1 fixed, parameter 2 is printed as row 1 with number 2.
    if (vs.codes(i) == 0) continue;
    ++r;
    io::write_fmt(lun, "(i5,a,i6,2f20.5)", r, "    " + fixed_text(vs.names(i), LSQ_Name_Length), i, vs.values(i),
                  vs.std_devs(i));
  }
  io::write_fmt(lun, "(/,a,g13.5)", " => Final value of Chi2: ", chi2);
}

}  // namespace

void Info_LSQ_LM_V(float chi2, int lun, const LSQ_Conditions_Type& c, const Array1<float>& v,
                   const Array1<float>& sv, const Array1<std::string>& names) {
  // The shortest array sets the count, so no index runs past v, sv or names.
  const int n = std::min({free_count(c), v.size(), sv.size(), names.size()});
  io::write_fmt(lun, "(/,a,/)", " => Correlation Matrix: ");
  for (int j = 1; j <= n; ++j) {
    for (int k = j; k <= n; ++k) {
      const float r = 100.0f * Scaled_Inverse_Matrix(j, k);
      Scaled_Inverse_Matrix(j, k) = r;
      Scaled_Inverse_Matrix(k, j) = r;
    }
  }
  correlation_lines(lun, n, c.corr_threshold, names);
  final_titles(lun);
  io::write_fmt(lun, "(/,a,/)", "    Parameter name     No.(LSQ)         Final-Value   Standard Deviation");
  for (int i = 1; i <= n; ++i) io::write_fmt(lun, "(a,i6,2f20.5)", "    " + names(i), i, v(i), sv(i));
  io::write_fmt(lun, "(/,a,g13.5)", " => Final value of Chi2: ", chi2);
  io::write_fmt(lun, "(a)",
                " => Well-behaved LSQ-problems give Tikhonov regularization equal to zero (convergence status above)");
  io::write_fmt(lun, "(a)",
                " => In ill-behaved LSQ-problems Tikhonov regularization is selected equal to 10^-6*Maximum(Singular "
                "Value) in SVDecomposition");
  // Just a message: sv is printed as received and nothing is scaled here.
  if (chi2 > 1.0f) io::write_fmt(lun, "(a)", " => The LSQ-standard deviations have been mutiplied by SQRT(Chi2)");
}

void Info_LSQ_LM_VS(float chi2, int lun, const LSQ_Conditions_Type& c, const LSQ_State_Vector_Type& vs) {
  vs_body(chi2, lun, c, vs);
}

void Info_LSQ_Output(float chi2, float lambda, int nobs, const Array1<float>& x, const Array1<float>& y,
                     const Array1<float>& yc, const Array1<float>& w, int lun, const LSQ_Conditions_Type& c,
                     const LSQ_State_Vector_Type& vs) {
  // write_fit is left at its default, so this entry never writes LM_fit.xy.
  Info_LSQ_Output_Pattern(chi2, lambda, nobs, x, y, yc, w, lun, c, vs);
}

void Info_LSQ_Output_Pattern(float chi2, float lambda, int nobs, const Array1<float>& x, const Array1<float>& y,
                             const Array1<float>& yc, const Array1<float>& w, int lun, const LSQ_Conditions_Type& c,
                             const LSQ_State_Vector_Type& vs, std::optional<bool> write_fit,
                             std::optional<std::string> /*unused*/) {
  const int m = std::min({nobs, x.size(), y.size(), yc.size(), w.size()});
  // Sums are kept in double, so that adding many float terms loses little precision.
  double sy = 0.0, sa = 0.0, sw = 0.0;
  for (int i = 1; i <= m; ++i) {
    const float d = y(i) - yc(i);
    sy += y(i);
    sa += std::fabs(d);
    sw += w(i) * d * d;
  }
  // Factors of a pattern without positive counts, or with fewer points than
  // parameters, are shown as 0.
  const double rf = sy > 0.0 ? 100.0 * sa / sy : 0.0;
  const double rwf = sy > 0.0 ? 100.0 * std::sqrt(sw / sy) : 0.0;
  const double rex = sy > 0.0 && m > c.n_free ? 100.0 * std::sqrt((m - c.n_free) / sy) : 0.0;
  io::write_fmt(lun, "(/,3(a,f8.3))", "  Rfact= ", rf, "   Rwfact= ", rwf, "   Rex= ", rex);
  io::write_fmt(lun, "(/,a,f16.3)", "  Final value of Marquardt F-Lambda = ", lambda);
  vs_body(chi2, lun, c, vs);
  // The presence of the argument selects the file; its value is not read.
  if (write_fit.has_value()) {
    int fit = 0;
    get_logunit(fit);
    // The report on lun is already complete here, so a failed open costs the fit file alone and is
    // passed on through the error state.
    if (io::open_unit(fit, "LM_fit.xy", {io::FileStatus::Replace, io::FileAction::Write}) != io::io_ok) {
      set_lsq_error(" => The file LM_fit.xy could not be written");
      return;
    }
    io::Line_Writer out{fit};
    out.put_fmt("(a)", "!        X             Y-obs          Y-calc           Sigma");
    for (int i = 1; i <= m; ++i) {
      // The weight is taken as 1 / sigma^2, so 0.25 gives sigma 2. A weight that is not positive
      // gives 0 instead of a division by zero.
      const float s = w(i) > 0.0f ? std::sqrt(1.0f / w(i)) : 0.0f;
      out.put_fmt("(4f16.4)", x(i), y(i), yc(i), s);
    }
    // The close status is handed to the writer before ios is tested, so that one check covers the
    // written lines and the close.
    out.keep(io::close_unit(fit));
    if (out.ios != io::io_ok) set_lsq_error(" => The file LM_fit.xy could not be written");
  }
}

}  // namespace korv
