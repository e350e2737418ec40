// LM_Der on 70,000 points and 50 parameters: 16 Gaussian peaks (height,
// centre, width) on a linear background, fitted from a displaced start.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "korv_optimization_lsq.h"

namespace {

constexpr int kM = 70000;
constexpr int kPeaks = 16;
// Three parameters per peak, then the constant and slope of the background as the last two: 3 * 16
// + 2 = 50.
constexpr int kN = 3 * kPeaks + 2;

// Model value at x; with a non-null d also the derivatives. p counts from 1 and d from 0, so d[j -
// 1] belongs to p(j).
float profile(const korv::Array1<float>& p, float x, float* d) {
  float v = p(kN - 1) + p(kN) * x;
  if (d) {
    d[kN - 2] = 1.0f;
    d[kN - 1] = x;
  }
  for (int k = 0; k < kPeaks; ++k) {
    const float h = p(3 * k + 1), c = p(3 * k + 2), w = p(3 * k + 3);
    const float u = (x - c) / w;
    const float g = std::exp(-0.5f * u * u);
    v += h * g;
    if (d) {
      d[3 * k] = g;
      // From u = (x - c) / w: du/dc = -1 / w and du/dw = -u / w, and the minus sign of the
      // exponent cancels both.
      d[3 * k + 1] = h * g * u / w;
      d[3 * k + 2] = h * g * u * u / w;
    }
  }
  return v;
}

void BM_LM_Der_70000x50(benchmark::State& state) {
  korv::Array1<float> truth(kN);
  for (int k = 0; k < kPeaks; ++k) {
    truth(3 * k + 1) = 100.0f + 10.0f * k;
    truth(3 * k + 2) = 5.0f + 7.0f * k;
    truth(3 * k + 3) = 0.8f + 0.05f * k;
  }
  truth(kN - 1) = 20.0f;
  truth(kN) = 0.1f;
  korv::Array1<float> x(kM), y(kM), s(kM);
  for (int i = 1; i <= kM; ++i) {
    // x runs to 112, which covers all the centres, from 5 to 110.
    x(i) = 0.0016f * i;
    // A fixed sine ripple of amplitude 2 stands in for noise: the fit cannot reach zero residuals,
    // yet each run sees identical data.
    y(i) = profile(truth, x(i), nullptr) + 2.0f * std::sin(37.0f * i);
    // The added 1 keeps s above zero, as the residuals and derivatives divide by it.
    s(i) = std::sqrt(std::fabs(y(i)) + 1.0f);
  }
  // iflag chooses the work: 1 fills the weighted residuals, 2 the Jacobian, and only then are
  // derivatives computed.
  korv::LM_Der_Function model = [&](int m, int n, const korv::Array1<float>& p, korv::Array1<float>& fvec,
                                    korv::Array2<float>& fjac, int& iflag) {
    float d[kN];
    for (int i = 1; i <= m; ++i) {
      const float v = profile(p, x(i), iflag == 2 ? d : nullptr);
      if (iflag == 1) fvec(i) = (y(i) - v) / s(i);
      if (iflag == 2) {
        // The residual is (y - v) / s, so its derivative has the opposite sign to that of the
        // model.
        for (int j = 1; j <= n; ++j) fjac(i, j) = -d[j - 1] / s(i);
      }
    }
  };
  double chi2_last = 0;
  for (auto _ : state) {
    korv::LSQ_State_Vector_Type vs;
    vs.n_params = kN;
    for (int j = 1; j <= kN; ++j) {
      vs.codes(j) = static_cast<std::int16_t>(j);
      // Heights, widths and the background constant start 10 percent high, centres 0.2 too far
      // right. The slope is parameter 50, and 50 % 3 = 2, so it too is moved by 0.2, from 0.1 to
      // 0.3.
      vs.values(j) = truth(j) * (j % 3 == 2 ? 1.0f : 1.1f) + (j % 3 == 2 ? 0.2f : 0.0f);
    }
    korv::LSQ_Conditions_Type c;
    c.n_free = kN;
    c.max_cycles = 200;
    c.tolerance = 1.0e-5f;
    float chi2 = 0;
    std::string msg(256, ' ');
    korv::LM_Der(model, kM, c, vs, chi2, false, msg);
    chi2_last = chi2;
    benchmark::DoNotOptimize(vs.values.data());
  }
  state.counters["chi2"] = chi2_last;
}
BENCHMARK(BM_LM_Der_70000x50)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
