#include "korv_math_general_quadrature.h"

#include <algorithm>
#include <cmath>

namespace korv {

void gauss_legendre(int n, Array1<double>& x, Array1<double>& w) {
  constexpr double pi = 3.141592653589793;
  x.resize(std::max(n, 0));
  w.resize(std::max(n, 0));
  if (n < 1) return;
  for (int i = 1; i <= (n + 1) / 2; ++i) {
    // Tricomi's estimate of the i-th largest zero of P_n, then Newton steps
    // with P_n from the three-term recurrence (DLMF 18.9.1) and
    // P_n' = n (z P_n - P_{n-1}) / (z^2 - 1) (DLMF 18.9.20).
    double z = std::cos(pi * (i - 0.25) / (n + 0.5));
    double dp = 1.0;
    for (int it = 0; it < 100; ++it) {
      double p1 = 1.0, p0 = 0.0;
      for (int j = 1; j <= n; ++j) {
        const double pm = p0;
        p0 = p1;
        p1 = ((2.0 * j - 1.0) * z * p0 - (j - 1.0) * pm) / j;
      }
      dp = n * (z * p1 - p0) / (z * z - 1.0);
      const double step = p1 / dp;
      z -= step;
      if (std::fabs(step) <= 1.0e-15) {
        // Derivative at the converged zero for the weight.
        p1 = 1.0;
        p0 = 0.0;
        for (int j = 1; j <= n; ++j) {
          const double pm = p0;
          p0 = p1;
          p1 = ((2.0 * j - 1.0) * z * p0 - (j - 1.0) * pm) / j;
        }
        dp = n * (z * p1 - p0) / (z * z - 1.0);
        break;
      }
    }
    // Weight 2 / ((1 - z^2) P_n'(z)^2), Abramowitz and Stegun 25.4.29.
    const double wi = 2.0 / ((1.0 - z * z) * dp * dp);
    x(i) = -z;
    x(n + 1 - i) = z;
    w(i) = wi;
    w(n + 1 - i) = wi;
  }
  if (n % 2 == 1) x((n + 1) / 2) = 0.0;
}

}  // namespace korv
