/*
 * Turns S(Q) - 1 on an even Q grid into Gobs at the r points already set in the pattern, by direct
 * sums or by whole matrices. Both ways run the same check, print a start line, fill in Qmax when
 * asked and end with the CPU time; the matrix way keeps n x m arrays, the direct way one running
 * sum. The sums are held in single precision, so their order and the casts decide the last digits.
 */
#include "pdf_fourier.h"

#include <cmath>
#include <ctime>
#include <string>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "pdf_program.h"

namespace pdf {

namespace {

// The checks both transforms share.
bool Check_Transform_Data(const korv::Array2<float>& data) {
  const int n = data.rows();
  if (n < 2 || data.cols() < 2) {
    set_pdf_error("Fourier transform: at least two rows of Q and S(Q) - 1 are needed");
    return false;
  }
  // The step of the first two rows stands for the whole grid; later rows are not compared with it.
  // The negated tests also refuse NaN.
  const double dq = double(data(2, 1)) - data(1, 1), qn = data(n, 1);
  if (!(dq > 0.0) || !(qn > 0.0)) {
    set_pdf_error("Fourier transform: the Q grid must ascend from Q >= 0");
    return false;
  }
  return true;
}

// The line before a transform; the clock it starts.
std::clock_t Start_Transform() {
  korv::io::write_line(6, " => Fourier transforming the data... please be patient!");
  return std::clock();
}

// The line after it: the CPU time since start, in its unit.
void End_Transform(std::clock_t start) {
  const float seconds = float(double(std::clock() - start) / CLOCKS_PER_SEC);
  float factor = 1.0f;
  std::string unit;
  Format_CPU_Time(seconds, factor, unit);
  korv::io::write_line(6, " => CPU-time used to calculate FT: " + korv::io::fmt("(f10.2)", seconds * factor) +
                              (unit + std::string(8, ' ')).substr(0, 8));
}

// 3 (sin u - u cos u)/u^3, with its limit 1 near u = 0.
double Modification_Factor(double u) {
  // Close to 0 the two terms of the difference nearly cancel and u^3 vanishes, so the series 1 -
  // u^2/10 takes over; at u = 0 it gives exactly 1.
  return std::fabs(u) < 1.0e-4 ? 1.0 - u * u / 10.0 : 3.0 * (std::sin(u) - u * std::cos(u)) / (u * u * u);
}

}  // namespace

korv::Array2<float> Outer_Product(const korv::Array1<float>& a, const korv::Array1<float>& b) {
  const int n = a.size(), m = b.size();
  korv::Array2<float> p(n, m);
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= n; ++i) p(i, j) = a(i) * b(j);
  return p;
}

void Gaussian_Values(const korv::Array1<float>& x, float fwhm, korv::Array1<float>& values) {
  const int n = x.size();
  values = korv::Array1<float>(n);
  const double h = fwhm;
  // The exponent is -4 ln2 x^2/fwhm^2: at x = fwhm/2 it is -ln2, which halves the peak. fwhm must
  // not be 0, as it divides.
  for (int i = 1; i <= n; ++i) values(i) = float((0.93943727 / h) * std::exp(-2.7725887 * double(x(i)) * x(i) / (h * h)));
}

bool Fourier_Transform_Data_Matrix(const korv::Array2<float>& data, PDF_Pattern& pat) {
  const std::clock_t start = Start_Transform();
  if (!Check_Transform_Data(data)) return false;
  const int n = data.rows(), m = std::max(pat.npts, 0);
  constexpr double pi = 3.141592653589793, four_ln2 = 2.7725887;
  korv::Array1<float> Q(n), r(m), M(m, 1.0f), w(n);
  for (int i = 1; i <= n; ++i) Q(i) = data(i, 1);
  for (int l = 1; l <= m; ++l) r(l) = pat.r(l);
  const double qn = Q(n), dq = double(Q(2)) - Q(1);
  // Taken from the data only if the pattern has no cut-off of its own; a Qmax of 0.1 or above is
  // kept.
  if (pat.Qmax_Term && pat.Qmax < 0.1f) pat.Qmax = float(qn);
  // L(i, l), the modification of each product; 1 without it.
  korv::Array2<float> L(n, m, 1.0f);
  if (pat.Modified) {
    for (int l = 1; l <= m; ++l) {
      const double x = r(l) - pat.Modif(3);
      // Modif(2) acts as a squared width: with 0.95, 10, 0 the bracket is 0.05 at r = 0 and about
      // 0.525 at r = 1.58, where x^2 is a quarter of 10.
      M(l) = float((2.0 * pi / qn) * (1.0 - pat.Modif(1) * std::exp(-four_ln2 * x * x / pat.Modif(2))));
    }
    // L first holds u = Q M and is then overwritten in place by the factor of that u.
    L = Outer_Product(Q, M);
    for (int l = 1; l <= m; ++l)
      for (int i = 1; i <= n; ++i) L(i, l) = float(Modification_Factor(L(i, l)));
  }
  for (int i = 1; i <= n; ++i) w(i) = float(Q(i) * dq * data(i, 2));
  korv::Array2<float> s = Outer_Product(Q, r);
  for (int l = 1; l <= m; ++l)
    for (int i = 1; i <= n; ++i) s(i, l) = std::sin(s(i, l)) * L(i, l);
  // The row w^T times s.
  pat.Gobs = korv::Array1<float>(m, 0.0f);
  // T_l accumulated in single precision
  for (int l = 1; l <= m; ++l) {
    float T = 0.0f;
    for (int i = 1; i <= n; ++i) T += w(i) * s(i, l);
    pat.Gobs(l) = float(double(2.0f * T) / pi);  // the division in double precision
  }
  End_Transform(start);
  return true;
}

bool Fourier_Transform_Data(const korv::Array2<float>& data, PDF_Pattern& pat) {
  const std::clock_t start = Start_Transform();
  if (!Check_Transform_Data(data)) return false;
  const int n = data.rows(), m = pat.npts;
  const double dq = double(data(2, 1)) - data(1, 1), qn = data(n, 1);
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
    // each product and the sum T_l in single precision
    const float rf = float(r), Mf = float(M), dqf = float(dq);
    float T = 0.0f;
    for (int i = 1; i <= n; ++i) {
      const float q = data(i, 1);
      float L = 1.0f;
      if (pat.Modified) L = float(Modification_Factor(q * Mf));
      // A row at Q = 0 has weight 0 and adds nothing, whatever its finite y.
      const float w = q * dqf * data(i, 2), si = std::sin(q * rf) * L;  // w_i and s_il
      T += w * si;
    }
    pat.Gobs(l) = float(double(2.0f * T) / pi);  // the division in double precision
  }
  End_Transform(start);
  return true;
}

}  // namespace pdf
