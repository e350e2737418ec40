#include "pdf_fourier.h"

#include <cmath>

namespace pdf {

bool Fourier_Transform_Data(const korv::Array2<float>& data, PDF_Pattern& pat) {
  const int n = data.rows(), m = pat.npts;
  if (n < 2 || data.cols() < 2) {
    set_pdf_error("Fourier transform: at least two rows of Q and S(Q) - 1 are needed");
    return false;
  }
  const double dq = double(data(2, 1)) - data(1, 1), qn = data(n, 1);
  if (!(dq > 0.0) || !(qn > 0.0)) {
    set_pdf_error("Fourier transform: the Q grid must ascend from Q >= 0");
    return false;
  }
  if (pat.Qmax_Term && pat.Qmax < 0.1f) pat.Qmax = float(qn);
  constexpr double pi = 3.141592653589793, four_ln2 = 2.7725887;
  pat.Gobs = korv::Array1<float>(std::max(m, 0), 0.0f);
  for (int l = 1; l <= m; ++l) {
    const double r = pat.r(l);
    // Width of the modification at this r.
    double M = 0.0;
    if (pat.Modified) {
      const double x = r - pat.Modif(3);
      M = (2.0 * pi / qn) * (1.0 - pat.Modif(1) * std::exp(-four_ln2 * x * x / pat.Modif(2)));
    }
    double T = 0.0;
    for (int i = 1; i <= n; ++i) {
      const double q = data(i, 1);
      double L = 1.0;
      if (pat.Modified) {
        const double u = q * M;
        L = std::fabs(u) < 1.0e-4 ? 1.0 - u * u / 10.0 : 3.0 * (std::sin(u) - u * std::cos(u)) / (u * u * u);
      }
      T += q * dq * data(i, 2) * std::sin(q * r) * L;
    }
    pat.Gobs(l) = float(2.0 * T / pi);
  }
  return true;
}

}  // namespace pdf
