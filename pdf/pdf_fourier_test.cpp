// The sine transform against closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include <unistd.h>

#include "korv_io_units.h"
#include "korv_test_shell.h"
#include "pdf_calculation.h"
#include "pdf_fourier.h"

namespace pdf_fourier_test {

constexpr double pi = 3.141592653589793;

pdf::PDF_Pattern Grid(float r1, float step, int n) {
  pdf::PDF_Pattern p;
  pdf::Allocate_PDF_Pattern(p, n);
  for (int k = 1; k <= n; ++k) p.r(k) = r1 + step * float(k - 1);
  return p;
}

// y(Q) = sin(Q d) exp(-sigma^2 Q^2/2)/Q transforms to the pair of unit-area
// Gaussians g(r - d) - g(r + d) of width sigma:
// (1/pi) int_0^inf [cos Q(r - d) - cos Q(r + d)] e^(-sigma^2 Q^2/2) dQ.
TEST(PdfFourier, GaussianShell) {
  const double d = 2.5, s = 0.1;
  const int n = 4001;
  korv::Array2<float> data(n, 2);
  for (int i = 1; i <= n; ++i) {
    double q = 0.01 * (i - 1);
    data(i, 1) = float(q);
    data(i, 2) = float(q > 0 ? std::sin(q * d) * std::exp(-s * s * q * q / 2) / q : d);
  }
  pdf::PDF_Pattern p = Grid(1.0f, 0.01f, 301);
  ASSERT_TRUE(pdf::Fourier_Transform_Data(data, p));
  double worst = 0;
  for (int k = 1; k <= p.npts; ++k) {
    double r = p.r(k), g = (std::exp(-(r - d) * (r - d) / (2 * s * s)) - std::exp(-(r + d) * (r + d) / (2 * s * s))) /
                           (s * std::sqrt(2 * pi));
    worst = std::max(worst, std::fabs(p.Gobs(k) - g));
  }
  EXPECT_LT(worst, 2e-3);  // of a peak height 3.99
}

// The modification with Modif(1) = 0 is the plain Lorch factor of
// u = 2 pi Q/Q_n: the last point is weighted by -3/(4 pi^2).  A first point
// at Q = 0 takes the limit 1 and adds nothing.
TEST(PdfFourier, ModificationAndLimits) {
  korv::Array2<float> data(3, 2, 0.0f);
  data(1, 1) = 0.0f, data(2, 1) = 1.0f, data(3, 1) = 2.0f;
  data(1, 2) = 5.0f;
  data(3, 2) = 1.0f;
  pdf::PDF_Pattern p = Grid(0.5f, 0.25f, 4);
  p.Modified = true;
  p.Modif = korv::Vec3f{{0.0f, 10.0f, 0.0f}};
  p.Qmax_Term = true;
  ASSERT_TRUE(pdf::Fourier_Transform_Data(data, p));
  for (int k = 1; k <= 4; ++k) {
    double r = p.r(k);
    EXPECT_NEAR(p.Gobs(k), 2 / pi * 2.0 * 1.0 * std::sin(2.0 * r) * (-3 / (4 * pi * pi)), 1e-6) << r;
  }
  EXPECT_FLOAT_EQ(p.Qmax, 2.0f);

  korv::Array2<float> one(1, 2, 1.0f);
  EXPECT_FALSE(pdf::Fourier_Transform_Data(one, p));
}

// The Qmax cut of a calculated G against numpy's FFT ("ortho"): G padded to
// 2n - 1 points, components nq .. 2n - nq cleared, transformed back, at the
// size of a 0.01 A grid to 39.81 A (n = 3981).  Skipped without numpy.
TEST(PdfFourier, QmaxCutAgainstNumpy) {
  if (std::system("/usr/bin/python3 -c 'import numpy' > /dev/null 2>&1") != 0) GTEST_SKIP() << "no numpy";
  namespace fs = std::filesystem;
  fs::path d = fs::temp_directory_path() / ("pdf_fourier_test_" + std::to_string(::getpid()));
  fs::create_directories(d);
  const int n = 3981;
  const float step = 0.01f, qmax = 25.0f;
  korv::Array1<float> G(n);
  {
    std::ofstream f(d / "g.txt");
    f.precision(9);
    for (int k = 1; k <= n; ++k) {
      double r = 0.01 * k;
      G(k) = float(std::sin(2.9 * r) * std::exp(-0.05 * r) + 0.2 * std::sin(31.0 * r) + 0.05 * std::cos(47.0 * r));
      f << G(k) << "\n";
    }
  }
  std::ofstream(d / "cut.py") << "import numpy as np, math, sys\n"
                                 "g = np.loadtxt(sys.argv[1]); n = len(g); m = 2 * n - 1\n"
                                 "z = np.zeros(m); z[:n] = g\n"
                                 "Z = np.fft.fft(z, norm='ortho')\n"
                                 "nq = math.ceil(float(sys.argv[3]) * float(sys.argv[4]) * m / (2 * math.pi))\n"
                                 "Z[nq - 1:2 * n - nq + 1] = 0\n"
                                 "np.savetxt(sys.argv[2], np.fft.ifft(Z, norm='ortho').real[:n])\n";
  using korv::test::shell_quoted;
  std::string cmd = "/usr/bin/python3 " + shell_quoted((d / "cut.py").string()) + " " +
                    shell_quoted((d / "g.txt").string()) + " " + shell_quoted((d / "h.txt").string()) + " 25.0 0.01";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  pdf::Apply_Qmax_Termination(G, n, step, qmax);
  std::ifstream h(d / "h.txt");
  double worst = 0, v = 0;
  for (int k = 1; k <= n && (h >> v); ++k) worst = std::max(worst, std::fabs(G(k) - v));
  EXPECT_LT(worst, 1e-4);
  fs::remove_all(d);
}

// The transform by matrix products gives the transform of the direct sums,
// with and without the modification, and the same Qmax rule; the outer
// product and the Gaussian values against hand values.
TEST(PdfFourier, MatrixTransformAndHelpers) {
  const int n = 1201;
  korv::Array2<float> data(n, 2);
  for (int i = 1; i <= n; ++i) {
    double q = 0.02 * i;
    data(i, 1) = float(q);
    data(i, 2) = float(std::sin(q * 2.1) * std::exp(-0.004 * q * q) / q);
  }
  for (bool modified : {false, true}) {
    pdf::PDF_Pattern a = Grid(0.5f, 0.02f, 251), b = a;
    a.Modified = b.Modified = modified;
    a.Modif = b.Modif = korv::Vec3f{{0.3f, 4.0f, 2.0f}};
    a.Qmax_Term = b.Qmax_Term = true;
    ASSERT_TRUE(pdf::Fourier_Transform_Data(data, a));
    ASSERT_TRUE(pdf::Fourier_Transform_Data_Matrix(data, b));
    ASSERT_EQ(b.Gobs.size(), 251);
    double big = 0, worst = 0;
    for (int k = 1; k <= 251; ++k) {
      big = std::max(big, double(std::fabs(a.Gobs(k))));
      worst = std::max(worst, double(std::fabs(a.Gobs(k) - b.Gobs(k))));
    }
    EXPECT_GT(big, 1.0);
    EXPECT_LT(worst, 1e-4 * big) << modified;
    EXPECT_FLOAT_EQ(b.Qmax, 24.02f);
  }
  // The closed form of the plain Lorch case (as in ModificationAndLimits).
  korv::Array2<float> three(3, 2, 0.0f);
  three(1, 1) = 0.0f, three(2, 1) = 1.0f, three(3, 1) = 2.0f;
  three(1, 2) = 5.0f;
  three(3, 2) = 1.0f;
  pdf::PDF_Pattern p = Grid(0.5f, 0.25f, 4);
  p.Modified = true;
  p.Modif = korv::Vec3f{{0.0f, 10.0f, 0.0f}};
  ASSERT_TRUE(pdf::Fourier_Transform_Data_Matrix(three, p));
  for (int k = 1; k <= 4; ++k)
    EXPECT_NEAR(p.Gobs(k), 2 / pi * 2.0 * std::sin(2.0 * p.r(k)) * (-3 / (4 * pi * pi)), 1e-6);
  korv::Array2<float> one(1, 2, 1.0f);
  EXPECT_FALSE(pdf::Fourier_Transform_Data_Matrix(one, p));
  pdf::PDF_Pattern empty = Grid(0.5f, 0.25f, 0);
  ASSERT_TRUE(pdf::Fourier_Transform_Data_Matrix(three, empty));
  EXPECT_EQ(empty.Gobs.size(), 0);

  korv::Array1<float> a(2), b(3);
  a(1) = 2, a(2) = -1, b(1) = 1, b(2) = 3, b(3) = 0.5f;
  korv::Array2<float> o = pdf::Outer_Product(a, b);
  ASSERT_EQ(o.rows(), 2);
  ASSERT_EQ(o.cols(), 3);
  EXPECT_FLOAT_EQ(o(1, 2), 6.0f);
  EXPECT_FLOAT_EQ(o(2, 3), -0.5f);

  // 2 sqrt(ln2/pi)/fwhm at the centre, half of it at +-fwhm/2.
  korv::Array1<float> x(3), g;
  x(1) = 0.0f, x(2) = 0.15f, x(3) = -0.15f;
  pdf::Gaussian_Values(x, 0.3f, g);
  ASSERT_EQ(g.size(), 3);
  const double peak = 2 * std::sqrt(std::log(2.0) / pi) / 0.3;
  EXPECT_NEAR(g(1), peak, 1e-6 * peak);
  EXPECT_NEAR(g(2), peak / 2, 1e-6 * peak);
  EXPECT_NEAR(g(3), peak / 2, 1e-6 * peak);
}

// Both transforms say on the screen that they start and, when done, the
// CPU time they took: ten columns with two decimals and the unit in eight.
TEST(PdfFourier, TransformsWriteTheirStartAndTheirTime) {
  korv::Array2<float> data(3, 2, 0.0f);
  data(2, 1) = 1.0f, data(3, 1) = 2.0f, data(3, 2) = 1.0f;
  const std::regex said(
      " => Fourier transforming the data\\.\\.\\. please be patient!\n"
      " => CPU-time used to calculate FT: [ 0-9]{7}\\.[0-9]{2} seconds\n");
  for (bool matrix : {false, true}) {
    pdf::PDF_Pattern p = Grid(0.5f, 0.25f, 4);
    ASSERT_EQ(korv::io::open_unit_memory(6), korv::io::io_ok);
    const bool ok = matrix ? pdf::Fourier_Transform_Data_Matrix(data, p) : pdf::Fourier_Transform_Data(data, p);
    const std::string screen = korv::io::memory_contents(6);
    korv::io::close_unit(6);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(std::regex_match(screen, said)) << matrix << ": " << screen;
  }
}

}  // namespace pdf_fourier_test
