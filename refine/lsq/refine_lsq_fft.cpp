/*
 * Transforms complex or real sequences in place, addressing the floats from 1. Both public
 * functions first check the array length, then rely on complex_pass, which reorders the points and
 * combines them in growing blocks. A real sequence of n values is handled as n/2 complex points:
 * forward, the pass runs first and its spectrum is then separated; backward, the spectrum is
 * recombined first and the pass runs last.
 */
#include "refine_lsq_fft.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace refine {

namespace {

constexpr double Two_Pi = 6.28318530717959;
constexpr double Pi = 3.141592653589793;

// The complex transform of the nn points held in p[0 .. 2nn-1].
void complex_pass(float* p, int nn, int isign) {
  auto d = [p](int i) -> float& { return p[i - 1]; };
  const int n = 2 * nn;
  // Bit-reversal reordering, with j the partner of i. For nn = 4, i = 1, 3, 5, 7 meets j = 1, 5,
  // 3, 7, so only points 2 and 3 change places; the test j > i keeps a pair from being swapped
  // back.
  int j = 1;
  for (int i = 1; i <= n - 1; i += 2) {
    if (j > i) {
      std::swap(d(j), d(i));
      std::swap(d(j + 1), d(i + 1));
    }
    int m = nn;
    while (m >= 2 && j > m) {
      j -= m;
      m /= 2;
    }
    j += m;
  }
  if (nn <= 1) return;
  int mmax = 2;
  while (n > mmax) {
    const int istep = 2 * mmax;
    const double theta = Two_Pi / (isign * mmax);
    const double ws = std::sin(0.5 * theta);
    // This is cos(theta) - 1, written without the cancellation that a small theta would cause. The
    // recurrence runs in double so that its error grows slowly, although the data are float.
    const double wpr = -2.0 * ws * ws;
    const double wpi = std::sin(theta);
    double wr = 1.0, wi = 0.0;
    for (int m = 1; m <= mmax - 1; m += 2) {
      const float fwr = static_cast<float>(wr), fwi = static_cast<float>(wi);
      for (int i = m; i <= n; i += istep) {
        const int jj = i + mmax;
        const float tempr = fwr * d(jj) - fwi * d(jj + 1);
        const float tempi = fwr * d(jj + 1) + fwi * d(jj);
        d(jj) = d(i) - tempr;
        d(jj + 1) = d(i + 1) - tempi;
        d(i) += tempr;
        d(i + 1) += tempi;
      }
      const double wtemp = wr;
      wr += wtemp * wpr - wi * wpi;
      wi += wi * wpr + wtemp * wpi;
    }
    mmax = istep;
  }
}

}  // namespace

// An array shorter than the transform is left as it is (it would be
// written past its end).
void Complex_FFT_InPlace(korv::Array1<float>& data, int nn, int isign) {
  if (data.size() < 2 * nn) return;
  complex_pass(data.data(), nn, isign);
}

void Real_FFT_InPlace(korv::Array1<float>& data, int n, int isign) {
  if (data.size() < std::max(n, 2)) return;  // the last step takes data(1) and data(2)
  float* p = data.data();
  auto d = [p](int i) -> float& { return p[i - 1]; };
  const double c1 = 0.5;
  double c2, theta = Pi / static_cast<double>(n / 2);
  if (isign == 1) {
    c2 = -0.5;
    complex_pass(p, n / 2, 1);
  } else {
    c2 = 0.5;
    theta = -theta;
  }
  const double ws = std::sin(0.5 * theta);
  const double wpr = -2.0 * ws * ws;
  const double wpi = std::sin(theta);
  double wr = 1.0 + wpr, wi = wpi;
  const float fc1 = static_cast<float>(c1), fc2 = static_cast<float>(c2);
  // Handles a frequency together with its mirror: for n = 8 the one turn pairs data(3), data(4)
  // with data(7), data(8), and data(5), data(6) stay as they are.
  for (int i = 2; i <= n / 4; ++i) {
    const int i1 = 2 * i - 1, i2 = i1 + 1, i3 = n + 3 - i2, i4 = i3 + 1;
    const float fwr = static_cast<float>(wr), fwi = static_cast<float>(wi);
    const float h1r = fc1 * (d(i1) + d(i3));
    const float h1i = fc1 * (d(i2) - d(i4));
    const float h2r = -fc2 * (d(i2) + d(i4));
    const float h2i = fc2 * (d(i1) - d(i3));
    d(i1) = h1r + fwr * h2r - fwi * h2i;
    d(i2) = h1i + fwr * h2i + fwi * h2r;
    d(i3) = h1r - fwr * h2r + fwi * h2i;
    d(i4) = -h1i + fwr * h2i + fwi * h2r;
    const double wtemp = wr;
    wr += wtemp * wpr - wi * wpi;
    wi += wi * wpr + wtemp * wpi;
  }
  const float h1r = d(1);
  if (isign == 1) {
    d(1) = h1r + d(2);
    d(2) = h1r - d(2);
  } else {
    d(1) = fc1 * (h1r + d(2));
    d(2) = fc1 * (h1r - d(2));
    complex_pass(p, n / 2, -1);
  }
}

}  // namespace refine
