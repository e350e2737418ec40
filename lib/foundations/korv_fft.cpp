// korv_fft: transform engine, mixed-radix and rank transforms, power-of-two
// transforms and convolutions.
//
// Engine: the self-sorting (Stockham autosort) formulation of the mixed-radix
// Cooley-Tukey algorithm, C. Van Loan, "Computational Frameworks for the Fast
// Fourier Transform" (SIAM 1992), with radix-16, 8, 4, 2, 3 and 5 kernels and a
// general odd kernel for the remaining primes up to kGenericMax; lengths with
// a larger prime factor go through Bluestein's chirp transform, L. I.
// Bluestein, IEEE Trans. Audio Electroacoust. 18 (1970) 451-455.
//
// The lines of one dimension are transformed kBatch (kWide for long strides)
// at a time: the values of neighbouring lines are gathered into split real
// and imaginary rows (row j holds point j of every line), so that the
// butterflies run over contiguous memory whatever the stride of the
// dimension.  The inverse is the forward transform of the conjugate,
// conjugated back (done during gather and scatter).  Kernels, gather and
// scatter are compiled for AVX2 beside the baseline and chosen once.
#include "korv_fft.h"
#include "korv_fft_internal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <string>

namespace korv {

int FFT_Status = 0;

namespace {

using i64 = std::int64_t;

constexpr int kGenericMax = 128;  // largest prime taken by the general odd kernel
constexpr int kBatch = 16;        // lines transformed side by side
constexpr int kRowPad = 40;       // floats between the work rows (160 bytes)

struct Stage {
  int p = 0;  // radix
  int m = 0;  // remaining length / p
  int s = 0;  // product of the radices before this stage
  // Rotation factors exp(-2 pi i pidx k / (p m)), pidx = 0..m-1, k = 1..p-1,
  // at (k-1)*m + pidx.
  std::vector<float> twr, twi;
  // Radix 8 and 16: the same factors grouped by pidx (p - 1 real parts, then
  // p - 1 imaginary parts, at 2 (p - 1) pidx), so that a group reads one run
  // of memory; and for a first stage, blocks of eight pidx (at 16 (p - 1)
  // (pidx / 8): real parts of k = 1..p-1, eight lanes each, then the
  // imaginary parts).
  // twq: twb with the eight pidx of a block in kLaneOrder.
  std::vector<float> twp, twb, twq;
  // General odd kernel: cos and sin of 2 pi j / p, j = 0..p-1.
  std::vector<float> cr, ci;
};

struct Plan {
  int n = 0;
  std::vector<Stage> stages;
  // Chirp transform (lengths with a prime factor above kGenericMax).
  bool chirp = false;
  int M = 0;                       // length >= 2n - 1 with factors 2, 3, 5 only
  std::shared_ptr<const Plan> sub;  // plan of length M
  std::vector<float> wr, wi;       // exp(-i pi j^2 / n), j = 0..n-1
  std::vector<float> br, bi;       // transform of the conjugate chirp, divided by M
};

std::shared_ptr<const Plan> get_plan(int n);

// ---------------------------------------------------------------- kernels
// x holds p*m rows of width W, y receives them; rows of x: pidx + r*m, rows
// of y: p*pidx + k (Van Loan's Stockham step).  Every kernel is the forward
// butterfly followed by the rotation of output k by w^(pidx k).  T is float
// or a vector of floats (GCC vector extension); W is a multiple of its lanes.

using v4sf = float __attribute__((vector_size(16)));
using v8sf = float __attribute__((vector_size(32)));

#define KORV_LD(v, p) \
  T v;                \
  std::memcpy(&v, (p), sizeof(T))
#define KORV_ST(p, v) std::memcpy((p), &(v), sizeof(T))
// Stores a0 b0 c0 d0 a1 b1 c1 d1 ... (32 floats) from four vectors of eight.
#define KORV_INTERLEAVE4(p, a, b, c, d)                                                  \
  do {                                                                                  \
    const v8sf e0 = __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11);             \
    const v8sf e1 = __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15);           \
    const v8sf e2 = __builtin_shufflevector(c, d, 0, 8, 1, 9, 2, 10, 3, 11);             \
    const v8sf e3 = __builtin_shufflevector(c, d, 4, 12, 5, 13, 6, 14, 7, 15);           \
    const v8sf q0 = __builtin_shufflevector(e0, e2, 0, 1, 8, 9, 2, 3, 10, 11);           \
    const v8sf q1 = __builtin_shufflevector(e0, e2, 4, 5, 12, 13, 6, 7, 14, 15);         \
    const v8sf q2 = __builtin_shufflevector(e1, e3, 0, 1, 8, 9, 2, 3, 10, 11);           \
    const v8sf q3 = __builtin_shufflevector(e1, e3, 4, 5, 12, 13, 6, 7, 14, 15);         \
    std::memcpy((p), &q0, sizeof q0);                                                    \
    std::memcpy((p) + 8, &q1, sizeof q1);                                                \
    std::memcpy((p) + 16, &q2, sizeof q2);                                               \
    std::memcpy((p) + 24, &q3, sizeof q3);                                               \
  } while (false)

// Order of the points in the lanes of the single-line path after a radix-8
// first stage, kept to its last stage: complex values split into real and
// imaginary parts by one shuffle within the 128-bit halves come in this
// order, and go back interleaved by one shuffle each.
constexpr int kLaneOrder[8] = {0, 1, 4, 5, 2, 3, 6, 7};

// Interleaved store of eight complex values at f from their real and
// imaginary parts, which the lanes hold in kLaneOrder; the imaginary parts
// times oim.
[[gnu::always_inline]] inline void put8(float* f, const v8sf& re, const v8sf& im0, float oim) {
  const v8sf im = im0 * oim;
  const v8sf lo = __builtin_shufflevector(re, im, 0, 8, 1, 9, 4, 12, 5, 13);
  const v8sf hi = __builtin_shufflevector(re, im, 2, 10, 3, 11, 6, 14, 7, 15);
  std::memcpy(f, &lo, sizeof lo);
  std::memcpy(f + 8, &hi, sizeof hi);
}

// Real and imaginary parts of eight complex values held interleaved in lo,
// hi, in natural order: one shuffle within the 128-bit halves, one across.
[[gnu::always_inline]] inline void split8(const v8sf& lo, const v8sf& hi, v8sf& re, v8sf& im) {
  const v8sf r = __builtin_shufflevector(lo, hi, 0, 2, 8, 10, 4, 6, 12, 14);
  const v8sf i = __builtin_shufflevector(lo, hi, 1, 3, 9, 11, 5, 7, 13, 15);
  re = __builtin_shufflevector(r, r, 0, 1, 4, 5, 2, 3, 6, 7);
  im = __builtin_shufflevector(i, i, 0, 1, 4, 5, 2, 3, 6, 7);
}

template <class T>
[[gnu::always_inline]] inline void radix2(const Stage& st, i64 W, const float* xr, const float* xi, float* yr,
                                          float* yi) {
  constexpr int lanes = sizeof(T) / sizeof(float);
  const i64 mW = static_cast<i64>(st.m) * W;
  for (int pidx = 0; pidx < st.m; ++pidx) {
    const T w1r = T{} + st.twr[static_cast<size_t>(pidx)], w1i = T{} + st.twi[static_cast<size_t>(pidx)];
    const float* a0r = xr + pidx * W;
    const float* a0i = xi + pidx * W;
    const float* a1r = a0r + mW;
    const float* a1i = a0i + mW;
    float* y0r = yr + 2 * pidx * W;
    float* y0i = yi + 2 * pidx * W;
    float* y1r = y0r + W;
    float* y1i = y0i + W;
    for (i64 u = 0; u < W; u += lanes) {
      KORV_LD(x0r, a0r + u);
      KORV_LD(x0i, a0i + u);
      KORV_LD(x1r, a1r + u);
      KORV_LD(x1i, a1i + u);
      const T s0r = x0r + x1r, s0i = x0i + x1i;
      const T dr = x0r - x1r, di = x0i - x1i;
      const T o1r = dr * w1r - di * w1i, o1i = dr * w1i + di * w1r;
      KORV_ST(y0r + u, s0r);
      KORV_ST(y0i + u, s0i);
      KORV_ST(y1r + u, o1r);
      KORV_ST(y1i + u, o1i);
    }
  }
}

// The rotations of the last stage (m = 1) are all 1 and are left out.
template <class T, bool kRotate>
[[gnu::always_inline]] inline void radix4_body(const Stage& st, i64 W, const float* xr, const float* xi, float* yr,
                                               float* yi, int pbeg) {
  constexpr int lanes = sizeof(T) / sizeof(float);
  const i64 mW = static_cast<i64>(st.m) * W;
  for (int pidx = pbeg; pidx < st.m; ++pidx) {
    T w1r{}, w1i{}, w2r{}, w2i{}, w3r{}, w3i{};
    if constexpr (kRotate) {
      const size_t t = static_cast<size_t>(pidx), m = static_cast<size_t>(st.m);
      w1r = T{} + st.twr[t], w1i = T{} + st.twi[t];
      w2r = T{} + st.twr[t + m], w2i = T{} + st.twi[t + m];
      w3r = T{} + st.twr[t + 2 * m], w3i = T{} + st.twi[t + 2 * m];
    }
    const float* a0r = xr + pidx * W;
    const float* a0i = xi + pidx * W;
    float* y0r = yr + 4 * pidx * W;
    float* y0i = yi + 4 * pidx * W;
    for (i64 u = 0; u < W; u += lanes) {
      KORV_LD(x0r, a0r + u);
      KORV_LD(x0i, a0i + u);
      KORV_LD(x1r, a0r + mW + u);
      KORV_LD(x1i, a0i + mW + u);
      KORV_LD(x2r, a0r + 2 * mW + u);
      KORV_LD(x2i, a0i + 2 * mW + u);
      KORV_LD(x3r, a0r + 3 * mW + u);
      KORV_LD(x3i, a0i + 3 * mW + u);
      const T t0r = x0r + x2r, t0i = x0i + x2i;
      const T t1r = x0r - x2r, t1i = x0i - x2i;
      const T t2r = x1r + x3r, t2i = x1i + x3i;
      const T t3r = x1r - x3r, t3i = x1i - x3i;
      const T o0r = t0r + t2r, o0i = t0i + t2i;
      // y1 = t1 - i t3, y2 = t0 - t2, y3 = t1 + i t3, then rotated.
      const T b1r = t1r + t3i, b1i = t1i - t3r;
      const T b2r = t0r - t2r, b2i = t0i - t2i;
      const T b3r = t1r - t3i, b3i = t1i + t3r;
      T o1r = b1r, o1i = b1i, o2r = b2r, o2i = b2i, o3r = b3r, o3i = b3i;
      if constexpr (kRotate) {
        o1r = b1r * w1r - b1i * w1i, o1i = b1r * w1i + b1i * w1r;
        o2r = b2r * w2r - b2i * w2i, o2i = b2r * w2i + b2i * w2r;
        o3r = b3r * w3r - b3i * w3i, o3i = b3r * w3i + b3i * w3r;
      }
      KORV_ST(y0r + u, o0r);
      KORV_ST(y0i + u, o0i);
      KORV_ST(y0r + W + u, o1r);
      KORV_ST(y0i + W + u, o1i);
      KORV_ST(y0r + 2 * W + u, o2r);
      KORV_ST(y0i + 2 * W + u, o2i);
      KORV_ST(y0r + 3 * W + u, o3r);
      KORV_ST(y0i + 3 * W + u, o3i);
    }
  }
}

template <class T>
[[gnu::always_inline]] inline void radix4(const Stage& st, i64 W, const float* xr, const float* xi, float* yr,
                                          float* yi, int pbeg = 0) {
  if (st.m == 1)
    radix4_body<T, false>(st, W, xr, xi, yr, yi, pbeg);
  else
    radix4_body<T, true>(st, W, xr, xi, yr, yi, pbeg);
}

template <class T>
[[gnu::always_inline]] inline void radix3(const Stage& st, i64 W, const float* xr, const float* xi, float* yr,
                                          float* yi) {
  constexpr int lanes = sizeof(T) / sizeof(float);
  constexpr float c = 0.866025403784438647f;  // sin 120
  const i64 mW = static_cast<i64>(st.m) * W;
  for (int pidx = 0; pidx < st.m; ++pidx) {
    const size_t t = static_cast<size_t>(pidx), m = static_cast<size_t>(st.m);
    const T w1r = T{} + st.twr[t], w1i = T{} + st.twi[t];
    const T w2r = T{} + st.twr[t + m], w2i = T{} + st.twi[t + m];
    const float* a0r = xr + pidx * W;
    const float* a0i = xi + pidx * W;
    float* y0r = yr + 3 * pidx * W;
    float* y0i = yi + 3 * pidx * W;
    for (i64 u = 0; u < W; u += lanes) {
      KORV_LD(x0r, a0r + u);
      KORV_LD(x0i, a0i + u);
      KORV_LD(x1r, a0r + mW + u);
      KORV_LD(x1i, a0i + mW + u);
      KORV_LD(x2r, a0r + 2 * mW + u);
      KORV_LD(x2i, a0i + 2 * mW + u);
      const T sr = x1r + x2r, si = x1i + x2i;
      const T dr = c * (x1r - x2r), di = c * (x1i - x2i);
      const T tr = x0r - 0.5f * sr, ti = x0i - 0.5f * si;
      const T o0r = x0r + sr, o0i = x0i + si;
      const T b1r = tr + di, b1i = ti - dr;  // t - i c d
      const T b2r = tr - di, b2i = ti + dr;  // t + i c d
      const T o1r = b1r * w1r - b1i * w1i, o1i = b1r * w1i + b1i * w1r;
      const T o2r = b2r * w2r - b2i * w2i, o2i = b2r * w2i + b2i * w2r;
      KORV_ST(y0r + u, o0r);
      KORV_ST(y0i + u, o0i);
      KORV_ST(y0r + W + u, o1r);
      KORV_ST(y0i + W + u, o1i);
      KORV_ST(y0r + 2 * W + u, o2r);
      KORV_ST(y0i + 2 * W + u, o2i);
    }
  }
}

template <class T>
[[gnu::always_inline]] inline void radix5(const Stage& st, i64 W, const float* xr, const float* xi, float* yr,
                                          float* yi) {
  constexpr int lanes = sizeof(T) / sizeof(float);
  constexpr float c1 = 0.309016994374947424f;   // cos 72
  constexpr float c2 = -0.809016994374947424f;  // cos 144
  constexpr float s1 = 0.951056516295153572f;   // sin 72
  constexpr float s2 = 0.587785252292473129f;   // sin 144
  const i64 mW = static_cast<i64>(st.m) * W;
  for (int pidx = 0; pidx < st.m; ++pidx) {
    const size_t t = static_cast<size_t>(pidx), m = static_cast<size_t>(st.m);
    const T w1r = T{} + st.twr[t], w1i = T{} + st.twi[t];
    const T w2r = T{} + st.twr[t + m], w2i = T{} + st.twi[t + m];
    const T w3r = T{} + st.twr[t + 2 * m], w3i = T{} + st.twi[t + 2 * m];
    const T w4r = T{} + st.twr[t + 3 * m], w4i = T{} + st.twi[t + 3 * m];
    const float* a0r = xr + pidx * W;
    const float* a0i = xi + pidx * W;
    float* y0r = yr + 5 * pidx * W;
    float* y0i = yi + 5 * pidx * W;
    for (i64 u = 0; u < W; u += lanes) {
      KORV_LD(x0r, a0r + u);
      KORV_LD(x0i, a0i + u);
      KORV_LD(x1r, a0r + mW + u);
      KORV_LD(x1i, a0i + mW + u);
      KORV_LD(x2r, a0r + 2 * mW + u);
      KORV_LD(x2i, a0i + 2 * mW + u);
      KORV_LD(x3r, a0r + 3 * mW + u);
      KORV_LD(x3i, a0i + 3 * mW + u);
      KORV_LD(x4r, a0r + 4 * mW + u);
      KORV_LD(x4i, a0i + 4 * mW + u);
      const T A1r = x1r + x4r, A1i = x1i + x4i;
      const T B1r = x1r - x4r, B1i = x1i - x4i;
      const T A2r = x2r + x3r, A2i = x2i + x3i;
      const T B2r = x2r - x3r, B2i = x2i - x3i;
      const T o0r = x0r + A1r + A2r, o0i = x0i + A1i + A2i;
      const T t1r = x0r + c1 * A1r + c2 * A2r, t1i = x0i + c1 * A1i + c2 * A2i;
      const T u1r = s1 * B1r + s2 * B2r, u1i = s1 * B1i + s2 * B2i;
      const T t2r = x0r + c2 * A1r + c1 * A2r, t2i = x0i + c2 * A1i + c1 * A2i;
      const T u2r = s2 * B1r - s1 * B2r, u2i = s2 * B1i - s1 * B2i;
      // y1 = t1 - i u1, y4 = t1 + i u1, y2 = t2 - i u2, y3 = t2 + i u2.
      const T b1r = t1r + u1i, b1i = t1i - u1r;
      const T b4r = t1r - u1i, b4i = t1i + u1r;
      const T b2r = t2r + u2i, b2i = t2i - u2r;
      const T b3r = t2r - u2i, b3i = t2i + u2r;
      const T o1r = b1r * w1r - b1i * w1i, o1i = b1r * w1i + b1i * w1r;
      const T o2r = b2r * w2r - b2i * w2i, o2i = b2r * w2i + b2i * w2r;
      const T o3r = b3r * w3r - b3i * w3i, o3i = b3r * w3i + b3i * w3r;
      const T o4r = b4r * w4r - b4i * w4i, o4i = b4r * w4i + b4i * w4r;
      KORV_ST(y0r + u, o0r);
      KORV_ST(y0i + u, o0i);
      KORV_ST(y0r + W + u, o1r);
      KORV_ST(y0i + W + u, o1i);
      KORV_ST(y0r + 2 * W + u, o2r);
      KORV_ST(y0i + 2 * W + u, o2i);
      KORV_ST(y0r + 3 * W + u, o3r);
      KORV_ST(y0i + 3 * W + u, o3i);
      KORV_ST(y0r + 4 * W + u, o4r);
      KORV_ST(y0i + 4 * W + u, o4i);
    }
  }
}

// First stage of a single line (W = 1, radix 4): vectorised over pidx instead;
// the four outputs of eight neighbouring groups are interleaved on the way out
// (y row 4 pidx + k).  The last st.m mod 8 groups go through radix4.
[[gnu::always_inline]] inline void radix4_first(const Stage& st, const float* xr, const float* xi, float* yr,
                                                float* yi) {
  using T = v8sf;
  const i64 m = st.m;
  const float* twr = st.twr.data();
  const float* twi = st.twi.data();
  const i64 m8 = m - m % 8;
  for (i64 pidx = 0; pidx < m8; pidx += 8) {
    T x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i;
    std::memcpy(&x0r, xr + pidx, sizeof(T));
    std::memcpy(&x0i, xi + pidx, sizeof(T));
    std::memcpy(&x1r, xr + m + pidx, sizeof(T));
    std::memcpy(&x1i, xi + m + pidx, sizeof(T));
    std::memcpy(&x2r, xr + 2 * m + pidx, sizeof(T));
    std::memcpy(&x2i, xi + 2 * m + pidx, sizeof(T));
    std::memcpy(&x3r, xr + 3 * m + pidx, sizeof(T));
    std::memcpy(&x3i, xi + 3 * m + pidx, sizeof(T));
    KORV_LD(w1r, twr + pidx);
    KORV_LD(w1i, twi + pidx);
    KORV_LD(w2r, twr + m + pidx);
    KORV_LD(w2i, twi + m + pidx);
    KORV_LD(w3r, twr + 2 * m + pidx);
    KORV_LD(w3i, twi + 2 * m + pidx);
    const T t0r = x0r + x2r, t0i = x0i + x2i;
    const T t1r = x0r - x2r, t1i = x0i - x2i;
    const T t2r = x1r + x3r, t2i = x1i + x3i;
    const T t3r = x1r - x3r, t3i = x1i - x3i;
    const T o0r = t0r + t2r, o0i = t0i + t2i;
    const T b1r = t1r + t3i, b1i = t1i - t3r;
    const T b2r = t0r - t2r, b2i = t0i - t2i;
    const T b3r = t1r - t3i, b3i = t1i + t3r;
    const T o1r = b1r * w1r - b1i * w1i, o1i = b1r * w1i + b1i * w1r;
    const T o2r = b2r * w2r - b2i * w2i, o2i = b2r * w2i + b2i * w2r;
    const T o3r = b3r * w3r - b3i * w3i, o3i = b3r * w3i + b3i * w3r;
    KORV_INTERLEAVE4(yr + 4 * pidx, o0r, o1r, o2r, o3r);
    KORV_INTERLEAVE4(yi + 4 * pidx, o0i, o1i, o2i, o3i);
  }
  radix4<float>(st, 1, xr, xi, yr, yi, static_cast<int>(m8));
}

// Last stage (m = 1) of a single line, radix 4 over rows of width W (a
// multiple of 8), fused with the scatter: row k, point u goes to complex
// index k W + u of the interleaved array f, the imaginary part times oim
// (the lanes hold u in kLaneOrder).
[[gnu::always_inline]] inline void radix4_last(i64 W, const float* xr, const float* xi, float* f,
                                               float oim) {
  using T = v8sf;
  for (i64 u = 0; u < W; u += 8) {
    KORV_LD(x0r, xr + u);
    KORV_LD(x0i, xi + u);
    KORV_LD(x1r, xr + W + u);
    KORV_LD(x1i, xi + W + u);
    KORV_LD(x2r, xr + 2 * W + u);
    KORV_LD(x2i, xi + 2 * W + u);
    KORV_LD(x3r, xr + 3 * W + u);
    KORV_LD(x3i, xi + 3 * W + u);
    const T t0r = x0r + x2r, t0i = x0i + x2i;
    const T t1r = x0r - x2r, t1i = x0i - x2i;
    const T t2r = x1r + x3r, t2i = x1i + x3i;
    const T t3r = x1r - x3r, t3i = x1i - x3i;
    const T o0r = t0r + t2r, o0i = t0i + t2i;
    const T b1r = t1r + t3i, b1i = t1i - t3r;
    const T b2r = t0r - t2r, b2i = t0i - t2i;
    const T b3r = t1r - t3i, b3i = t1i + t3r;
    put8(f + 2 * u, o0r, o0i, oim);
    put8(f + 2 * (W + u), b1r, b1i, oim);
    put8(f + 2 * (2 * W + u), b2r, b2i, oim);
    put8(f + 2 * (3 * W + u), b3r, b3i, oim);
  }
}

// Radix-4 stage of rows of width 4 (second stage of a single line): two
// neighbouring groups pidx, pidx + 1 fill the eight lanes (their rows are
// adjacent), and the outputs are regrouped into whole vectors on the way
// out.  Same arithmetic as radix4, lane for lane.
[[gnu::always_inline]] inline void radix4_pairs(const Stage& st, const float* xr, const float* xi, float* yr,
                                                float* yi) {
  using T = v8sf;
  const i64 m = st.m;
  const i64 mW = 4 * m;
  const float* twr = st.twr.data();
  const float* twi = st.twi.data();
#define KORV_PAIR(v, t) \
  const T v = {(t)[0], (t)[0], (t)[0], (t)[0], (t)[1], (t)[1], (t)[1], (t)[1]}
  const i64 m2 = m - m % 2;
  for (i64 pidx = 0; pidx < m2; pidx += 2) {
    const float* a0r = xr + 4 * pidx;
    const float* a0i = xi + 4 * pidx;
    KORV_LD(x0r, a0r);
    KORV_LD(x0i, a0i);
    KORV_LD(x1r, a0r + mW);
    KORV_LD(x1i, a0i + mW);
    KORV_LD(x2r, a0r + 2 * mW);
    KORV_LD(x2i, a0i + 2 * mW);
    KORV_LD(x3r, a0r + 3 * mW);
    KORV_LD(x3i, a0i + 3 * mW);
    KORV_PAIR(w1r, twr + pidx);
    KORV_PAIR(w1i, twi + pidx);
    KORV_PAIR(w2r, twr + m + pidx);
    KORV_PAIR(w2i, twi + m + pidx);
    KORV_PAIR(w3r, twr + 2 * m + pidx);
    KORV_PAIR(w3i, twi + 2 * m + pidx);
    const T t0r = x0r + x2r, t0i = x0i + x2i;
    const T t1r = x0r - x2r, t1i = x0i - x2i;
    const T t2r = x1r + x3r, t2i = x1i + x3i;
    const T t3r = x1r - x3r, t3i = x1i - x3i;
    const T o0r = t0r + t2r, o0i = t0i + t2i;
    const T b1r = t1r + t3i, b1i = t1i - t3r;
    const T b2r = t0r - t2r, b2i = t0i - t2i;
    const T b3r = t1r - t3i, b3i = t1i + t3r;
    const T o1r = b1r * w1r - b1i * w1i, o1i = b1r * w1i + b1i * w1r;
    const T o2r = b2r * w2r - b2i * w2i, o2i = b2r * w2i + b2i * w2r;
    const T o3r = b3r * w3r - b3i * w3i, o3i = b3r * w3i + b3i * w3r;
    // Rows 4 pidx + k (low halves), then 4 (pidx + 1) + k (high halves).
    float* y0r = yr + 16 * pidx;
    float* y0i = yi + 16 * pidx;
    const T q0r = __builtin_shufflevector(o0r, o1r, 0, 1, 2, 3, 8, 9, 10, 11);
    const T q1r = __builtin_shufflevector(o2r, o3r, 0, 1, 2, 3, 8, 9, 10, 11);
    const T q2r = __builtin_shufflevector(o0r, o1r, 4, 5, 6, 7, 12, 13, 14, 15);
    const T q3r = __builtin_shufflevector(o2r, o3r, 4, 5, 6, 7, 12, 13, 14, 15);
    const T q0i = __builtin_shufflevector(o0i, o1i, 0, 1, 2, 3, 8, 9, 10, 11);
    const T q1i = __builtin_shufflevector(o2i, o3i, 0, 1, 2, 3, 8, 9, 10, 11);
    const T q2i = __builtin_shufflevector(o0i, o1i, 4, 5, 6, 7, 12, 13, 14, 15);
    const T q3i = __builtin_shufflevector(o2i, o3i, 4, 5, 6, 7, 12, 13, 14, 15);
    KORV_ST(y0r, q0r);
    KORV_ST(y0r + 8, q1r);
    KORV_ST(y0r + 16, q2r);
    KORV_ST(y0r + 24, q3r);
    KORV_ST(y0i, q0i);
    KORV_ST(y0i + 8, q1i);
    KORV_ST(y0i + 16, q2i);
    KORV_ST(y0i + 24, q3i);
  }
  radix4<v4sf>(st, 4, xr, xi, yr, yi, static_cast<int>(m2));
}


// Radix-8 butterfly in place on r[0..7], i[0..7]: a radix-2 step on the pairs
// (q, q + 4), the rotation of the differences by exp(-2 pi i q/8), and two
// radix-4 butterflies (decimation in frequency, W. M. Gentleman and G. Sande,
// AFIPS Fall Joint Computer Conference 29 (1966) 563-578).  The
// outputs come back in natural order.  The same sequence of operations in
// every kernel below, so that all of them give the same values to the bit.
template <class T>
[[gnu::always_inline]] inline void dft8(T* r, T* i) {
  constexpr float h = 0.707106781186547524f;  // sqrt(1/2)
  const T a0r = r[0] + r[4], a0i = i[0] + i[4], b0r = r[0] - r[4], b0i = i[0] - i[4];
  const T a1r = r[1] + r[5], a1i = i[1] + i[5], b1r = r[1] - r[5], b1i = i[1] - i[5];
  const T a2r = r[2] + r[6], a2i = i[2] + i[6], b2r = r[2] - r[6], b2i = i[2] - i[6];
  const T a3r = r[3] + r[7], a3i = i[3] + i[7], b3r = r[3] - r[7], b3i = i[3] - i[7];
  // Even outputs: radix 4 on a.
  {
    const T t0r = a0r + a2r, t0i = a0i + a2i;
    const T t1r = a0r - a2r, t1i = a0i - a2i;
    const T t2r = a1r + a3r, t2i = a1i + a3i;
    const T t3r = a1r - a3r, t3i = a1i - a3i;
    r[0] = t0r + t2r, i[0] = t0i + t2i;
    r[2] = t1r + t3i, i[2] = t1i - t3r;
    r[4] = t0r - t2r, i[4] = t0i - t2i;
    r[6] = t1r - t3i, i[6] = t1i + t3r;
  }
  // Odd outputs: radix 4 on (b0, w b1, -i b2, w^3 b3), w = exp(-i pi/4);
  // w b1 = h (b1r + b1i, b1i - b1r), w^3 b3 = (c3r, -c3i) below.
  {
    const T c1r = (b1r + b1i) * h, c1i = (b1i - b1r) * h;
    const T c3r = (b3i - b3r) * h, c3i = (b3r + b3i) * h;
    const T t0r = b0r + b2i, t0i = b0i - b2r;  // b0 - i b2
    const T t1r = b0r - b2i, t1i = b0i + b2r;  // b0 + i b2
    const T t2r = c1r + c3r, t2i = c1i - c3i;
    const T t3r = c1r - c3r, t3i = c1i + c3i;
    r[1] = t0r + t2r, i[1] = t0i + t2i;
    r[3] = t1r + t3i, i[3] = t1i - t3r;
    r[5] = t0r - t2r, i[5] = t0i - t2i;
    r[7] = t1r - t3i, i[7] = t1i + t3r;
  }
}

// Rotation of outputs 1..7 by w^(pidx k): (wr, wi)[k - 1].
template <class T>
[[gnu::always_inline]] inline void rotate8(T* r, T* i, const T* wr, const T* wi) {
#pragma GCC unroll 8
  for (int k = 1; k < 8; ++k) {
    const T zr = r[k] * wr[k - 1] - i[k] * wi[k - 1];
    const T zi = r[k] * wi[k - 1] + i[k] * wr[k - 1];
    r[k] = zr;
    i[k] = zi;
  }
}

// Radix-8 stage on rows of width W.  The rotations of the last stage (m = 1)
// are all 1 and are left out.
template <class T, bool kRotate>
[[gnu::always_inline]] inline void radix8_body(const Stage& st, i64 W, const float* xr, const float* xi, float* yr,
                                               float* yi, int pbeg) {
  constexpr int lanes = sizeof(T) / sizeof(float);
  const i64 mW = static_cast<i64>(st.m) * W;
  for (int pidx = pbeg; pidx < st.m; ++pidx) {
    T wr[7], wi[7];
    if constexpr (kRotate) {
      const float* tw = st.twp.data() + 14 * static_cast<size_t>(pidx);
#pragma GCC unroll 8
      for (size_t k = 0; k < 7; ++k) {
        wr[k] = T{} + tw[k];
        wi[k] = T{} + tw[7 + k];
      }
    }
    const float* a0r = xr + pidx * W;
    const float* a0i = xi + pidx * W;
    float* y0r = yr + 8 * pidx * W;
    float* y0i = yi + 8 * pidx * W;
    for (i64 u = 0; u < W; u += lanes) {
      T r[8], i[8];
#pragma GCC unroll 8
      for (int q = 0; q < 8; ++q) {
        std::memcpy(&r[q], a0r + q * mW + u, sizeof(T));
        std::memcpy(&i[q], a0i + q * mW + u, sizeof(T));
      }
      dft8(r, i);
      if constexpr (kRotate) rotate8(r, i, wr, wi);
#pragma GCC unroll 8
      for (int k = 0; k < 8; ++k) {
        std::memcpy(y0r + k * W + u, &r[k], sizeof(T));
        std::memcpy(y0i + k * W + u, &i[k], sizeof(T));
      }
    }
  }
}

template <class T>
[[gnu::always_inline]] inline void radix8(const Stage& st, i64 W, const float* xr, const float* xi, float* yr,
                                          float* yi, int pbeg = 0) {
  if (st.m == 1)
    radix8_body<T, false>(st, W, xr, xi, yr, yi, pbeg);
  else
    radix8_body<T, true>(st, W, xr, xi, yr, yi, pbeg);
}

// Transpose of eight vectors of eight: row l of the result holds lane l of
// every v[k], stored at p + ld l.  With kPerm the lanes hold the rows in
// kLaneOrder (lane l goes to row kLaneOrder[l]) and column c of a row takes
// v[kLaneOrder[c]].
template <bool kPerm = false>
[[gnu::always_inline]] inline void transpose8_store(float* p, const v8sf* v0, i64 ld = 8) {
  v8sf v[8], t[8], u[8];
#pragma GCC unroll 8
  for (int c = 0; c < 8; ++c) v[c] = v0[kPerm ? kLaneOrder[c] : c];
#pragma GCC unroll 8
  for (int k = 0; k < 8; k += 2) {
    t[k] = __builtin_shufflevector(v[k], v[k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
    t[k + 1] = __builtin_shufflevector(v[k], v[k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
  }
#pragma GCC unroll 8
  for (int k = 0; k < 8; k += 4) {
    u[k] = __builtin_shufflevector(t[k], t[k + 2], 0, 1, 8, 9, 4, 5, 12, 13);
    u[k + 1] = __builtin_shufflevector(t[k], t[k + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    u[k + 2] = __builtin_shufflevector(t[k + 1], t[k + 3], 0, 1, 8, 9, 4, 5, 12, 13);
    u[k + 3] = __builtin_shufflevector(t[k + 1], t[k + 3], 2, 3, 10, 11, 6, 7, 14, 15);
  }
#pragma GCC unroll 8
  for (int k = 0; k < 4; ++k) {
    const v8sf lo = __builtin_shufflevector(u[k], u[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    const v8sf hi = __builtin_shufflevector(u[k], u[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    std::memcpy(p + ld * (kPerm ? kLaneOrder[k] : k), &lo, sizeof lo);
    std::memcpy(p + ld * (kPerm ? kLaneOrder[k + 4] : k + 4), &hi, sizeof hi);
  }
}

// First stage of a single line (W = 1), radix 8, vectorised over eight
// neighbouring groups pidx; the outputs are transposed on the way out (y row
// 8 pidx + k).  The last st.m mod 8 groups go through radix8 (unfused; the
// fused line takes them in radix8_first_rest).  With kFused the input is read
// straight from the interleaved array src, times (sre, sim), as the gather
// would, and split into real and imaginary parts by one shuffle each, which
// leaves the groups in kLaneOrder in the lanes (the factors twq are laid out
// so); the outputs are stored in that order (transpose8_store<true>).
template <bool kFused>
[[gnu::always_inline]] inline void radix8_first(const Stage& st, const float* xr, const float* xi, float* yr,
                                                float* yi, const float* src = nullptr, float sre = 1.0f,
                                                float sim = 1.0f) {
  using T = v8sf;
  const i64 m = st.m;
  const float* twb = kFused ? st.twq.data() : st.twb.data();
  const i64 m8 = m - m % 8;
  for (i64 pidx = 0; pidx < m8; pidx += 8) {
    T r[8], i[8], wr[7], wi[7];
#pragma GCC unroll 8
    for (int q = 0; q < 8; ++q) {
      if constexpr (kFused) {
        T lo, hi;
        std::memcpy(&lo, src + 2 * (q * m + pidx), sizeof lo);
        std::memcpy(&hi, src + 2 * (q * m + pidx) + 8, sizeof hi);
        r[q] = __builtin_shufflevector(lo, hi, 0, 2, 8, 10, 4, 6, 12, 14) * sre;
        i[q] = __builtin_shufflevector(lo, hi, 1, 3, 9, 11, 5, 7, 13, 15) * sim;
      } else {
        std::memcpy(&r[q], xr + q * m + pidx, sizeof(T));
        std::memcpy(&i[q], xi + q * m + pidx, sizeof(T));
      }
    }
    const float* tw = twb + 14 * pidx;
#pragma GCC unroll 8
    for (int k = 0; k < 7; ++k) {
      std::memcpy(&wr[k], tw + 8 * k, sizeof(T));
      std::memcpy(&wi[k], tw + 56 + 8 * k, sizeof(T));
    }
    dft8(r, i);
    rotate8(r, i, wr, wi);
    transpose8_store<kFused>(yr + 8 * pidx, r);
    transpose8_store<kFused>(yi + 8 * pidx, i);
  }
  if constexpr (!kFused) radix8<float>(st, 1, xr, xi, yr, yi, static_cast<int>(m8));
}

// Last stage (m = 1) of a single line, radix 8 over rows of width W (a
// multiple of 8), fused with the scatter as radix4_last.
[[gnu::always_inline]] inline void radix8_last(i64 W, const float* xr, const float* xi, float* f, float oim) {
  using T = v8sf;
  for (i64 u = 0; u < W; u += 8) {
    T r[8], i[8];
#pragma GCC unroll 8
    for (int q = 0; q < 8; ++q) {
      std::memcpy(&r[q], xr + q * W + u, sizeof(T));
      std::memcpy(&i[q], xi + q * W + u, sizeof(T));
    }
    dft8(r, i);
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) put8(f + 2 * (k * W + u), r[k], i[k], oim);
  }
}


// Radix-16 butterfly in place on r[0..15], i[0..15], as 4 x 4 with n = 4a + b,
// k = c + 4d (J. W. Cooley and J. W. Tukey, Math. Comp. 19 (1965) 297-301):
// radix-4 butterflies over a for each b, the rotation of output c by
// w16^(bc), radix-4 butterflies over b for each c.  Outputs in natural
// order.  One sequence of operations in every kernel.
template <class T>
[[gnu::always_inline]] inline void dft4(T& x0r, T& x0i, T& x1r, T& x1i, T& x2r, T& x2i, T& x3r, T& x3i) {
  const T t0r = x0r + x2r, t0i = x0i + x2i;
  const T t1r = x0r - x2r, t1i = x0i - x2i;
  const T t2r = x1r + x3r, t2i = x1i + x3i;
  const T t3r = x1r - x3r, t3i = x1i - x3i;
  x0r = t0r + t2r, x0i = t0i + t2i;
  x1r = t1r + t3i, x1i = t1i - t3r;  // t1 - i t3
  x2r = t0r - t2r, x2i = t0i - t2i;
  x3r = t1r - t3i, x3i = t1i + t3r;  // t1 + i t3
}

template <class T>
[[gnu::always_inline]] inline void dft16(T* r, T* i) {
  constexpr float c1 = 0.923879532511286756f;  // cos(pi/8)
  constexpr float s1 = 0.382683432365089772f;  // sin(pi/8)
  constexpr float h = 0.707106781186547524f;   // sqrt(1/2)
#pragma GCC unroll 4
  for (int b = 0; b < 4; ++b) dft4(r[b], i[b], r[b + 4], i[b + 4], r[b + 8], i[b + 8], r[b + 12], i[b + 12]);
  // Element 4c + b now holds output c of column b; rotate it by w16^(bc).
  auto rot = [](T& zr, T& zi, float wr, float wi) {
    const T ar = zr * wr - zi * wi, ai = zr * wi + zi * wr;
    zr = ar;
    zi = ai;
  };
  rot(r[5], i[5], c1, -s1);  // w^1
  rot(r[7], i[7], s1, -c1);  // w^3
  rot(r[13], i[13], s1, -c1);  // w^3
  rot(r[15], i[15], -c1, s1);  // w^9
  {
    const T a = r[6], b = i[6];  // w^2 = h (1 - i)
    r[6] = (a + b) * h, i[6] = (b - a) * h;
  }
  {
    const T a = r[9], b = i[9];  // w^2
    r[9] = (a + b) * h, i[9] = (b - a) * h;
  }
  {
    const T a = r[11], b = i[11];  // w^6 = -h (1 + i)
    r[11] = (b - a) * h, i[11] = (a + b) * -h;
  }
  {
    const T a = r[14], b = i[14];  // w^6
    r[14] = (b - a) * h, i[14] = (a + b) * -h;
  }
  {
    const T a = r[10], b = i[10];  // w^4 = -i
    r[10] = b, i[10] = -a;
  }
  // Radix 4 over b for each c: row c holds elements 4c .. 4c + 3; output
  // c + 4d.
  T zr[16], zi[16];
#pragma GCC unroll 4
  for (int c = 0; c < 4; ++c) {
    T a0r = r[4 * c], a0i = i[4 * c], a1r = r[4 * c + 1], a1i = i[4 * c + 1];
    T a2r = r[4 * c + 2], a2i = i[4 * c + 2], a3r = r[4 * c + 3], a3i = i[4 * c + 3];
    dft4(a0r, a0i, a1r, a1i, a2r, a2i, a3r, a3i);
    zr[c] = a0r, zi[c] = a0i, zr[c + 4] = a1r, zi[c + 4] = a1i;
    zr[c + 8] = a2r, zi[c + 8] = a2i, zr[c + 12] = a3r, zi[c + 12] = a3i;
  }
#pragma GCC unroll 16
  for (int k = 0; k < 16; ++k) r[k] = zr[k], i[k] = zi[k];
}

// Radix-16 stage on rows of width W; the factors of a group (twp: 15 real
// parts, then 15 imaginary parts) are read inside the loop, so that they are
// not held in registers.  The rotations of the last stage (m = 1) are left out.
template <class T, bool kRotate>
[[gnu::always_inline]] inline void radix16_body(const Stage& st, i64 W, const float* xr, const float* xi, float* yr,
                                                float* yi, int pbeg) {
  constexpr int lanes = sizeof(T) / sizeof(float);
  const i64 mW = static_cast<i64>(st.m) * W;
  for (int pidx = pbeg; pidx < st.m; ++pidx) {
    const float* tw = st.twp.data() + 30 * static_cast<size_t>(pidx);
    const float* a0r = xr + pidx * W;
    const float* a0i = xi + pidx * W;
    float* y0r = yr + 16 * pidx * W;
    float* y0i = yi + 16 * pidx * W;
    for (i64 u = 0; u < W; u += lanes) {
      T r[16], i[16];
#pragma GCC unroll 16
      for (int q = 0; q < 16; ++q) {
        std::memcpy(&r[q], a0r + q * mW + u, sizeof(T));
        std::memcpy(&i[q], a0i + q * mW + u, sizeof(T));
      }
      dft16(r, i);
      if constexpr (kRotate) {
#pragma GCC unroll 16
        for (int k = 1; k < 16; ++k) {
          const T wr = T{} + tw[k - 1], wi = T{} + tw[15 + k - 1];
          const T zr = r[k] * wr - i[k] * wi;
          const T zi = r[k] * wi + i[k] * wr;
          r[k] = zr;
          i[k] = zi;
        }
      }
#pragma GCC unroll 16
      for (int k = 0; k < 16; ++k) {
        std::memcpy(y0r + k * W + u, &r[k], sizeof(T));
        std::memcpy(y0i + k * W + u, &i[k], sizeof(T));
      }
    }
  }
}

template <class T>
[[gnu::always_inline]] inline void radix16(const Stage& st, i64 W, const float* xr, const float* xi, float* yr,
                                           float* yi, int pbeg = 0) {
  if (st.m == 1)
    radix16_body<T, false>(st, W, xr, xi, yr, yi, pbeg);
  else
    radix16_body<T, true>(st, W, xr, xi, yr, yi, pbeg);
}

// First stage of a single line (W = 1), radix 16, as radix8_first: eight
// groups pidx side by side (factors from twb or, fused, twq: blocks of
// eight pidx, 240 floats each), the outputs transposed on the way out (y
// row 16 pidx + k).
template <bool kFused>
[[gnu::always_inline]] inline void radix16_first(const Stage& st, const float* xr, const float* xi, float* yr,
                                                 float* yi, const float* src = nullptr, float sre = 1.0f,
                                                 float sim = 1.0f) {
  using T = v8sf;
  const i64 m = st.m;
  const float* twb = kFused ? st.twq.data() : st.twb.data();
  const i64 m8 = m - m % 8;
  for (i64 pidx = 0; pidx < m8; pidx += 8) {
    T r[16], i[16];
#pragma GCC unroll 16
    for (int q = 0; q < 16; ++q) {
      if constexpr (kFused) {
        T lo, hi;
        std::memcpy(&lo, src + 2 * (q * m + pidx), sizeof lo);
        std::memcpy(&hi, src + 2 * (q * m + pidx) + 8, sizeof hi);
        r[q] = __builtin_shufflevector(lo, hi, 0, 2, 8, 10, 4, 6, 12, 14) * sre;
        i[q] = __builtin_shufflevector(lo, hi, 1, 3, 9, 11, 5, 7, 13, 15) * sim;
      } else {
        std::memcpy(&r[q], xr + q * m + pidx, sizeof(T));
        std::memcpy(&i[q], xi + q * m + pidx, sizeof(T));
      }
    }
    dft16(r, i);
    const float* tw = twb + 30 * pidx;
#pragma GCC unroll 16
    for (int k = 1; k < 16; ++k) {
      T wr, wi;
      std::memcpy(&wr, tw + 8 * (k - 1), sizeof(T));
      std::memcpy(&wi, tw + 120 + 8 * (k - 1), sizeof(T));
      const T zr = r[k] * wr - i[k] * wi;
      const T zi = r[k] * wi + i[k] * wr;
      r[k] = zr;
      i[k] = zi;
    }
    transpose8_store<kFused>(yr + 16 * pidx, r, 16);
    transpose8_store<kFused>(yr + 16 * pidx + 8, r + 8, 16);
    transpose8_store<kFused>(yi + 16 * pidx, i, 16);
    transpose8_store<kFused>(yi + 16 * pidx + 8, i + 8, 16);
  }
  if constexpr (!kFused) radix16<float>(st, 1, xr, xi, yr, yi, static_cast<int>(m8));
}

#undef KORV_PAIR
#undef KORV_LD
#undef KORV_ST
#undef KORV_INTERLEAVE4

// General odd prime p: y_k = a_0 + sum_q A_q cos(2 pi qk/p) - i sum_q B_q sin(2 pi qk/p),
// A_q = a_q + a_(p-q), B_q = a_q - a_(p-q), q = 1..(p-1)/2.
void radix_general(const Stage& st, i64 W, const float* xr, const float* xi, float* yr, float* yi) {
  const int p = st.p, h = (p - 1) / 2;
  const i64 mW = static_cast<i64>(st.m) * W;
  float Ar[kGenericMax], Ai[kGenericMax], Br[kGenericMax], Bi[kGenericMax], zr[kGenericMax], zi[kGenericMax];
  for (int pidx = 0; pidx < st.m; ++pidx) {
    for (i64 u = 0; u < W; ++u) {
      const i64 base = pidx * W + u;
      const float x0r = xr[base], x0i = xi[base];
      float s0r = x0r, s0i = x0i;
      for (int q = 1; q <= h; ++q) {
        const i64 iq = base + q * mW, ip = base + (p - q) * mW;
        Ar[q] = xr[iq] + xr[ip];
        Ai[q] = xi[iq] + xi[ip];
        Br[q] = xr[iq] - xr[ip];
        Bi[q] = xi[iq] - xi[ip];
        s0r += Ar[q];
        s0i += Ai[q];
      }
      zr[0] = s0r;
      zi[0] = s0i;
      for (int k = 1; k <= h; ++k) {
        float sr = x0r, si = x0i, tr = 0.0f, ti = 0.0f;
        int idx = 0;
        for (int q = 1; q <= h; ++q) {
          idx += k;
          if (idx >= p) idx -= p;
          const float c = st.cr[static_cast<size_t>(idx)], s = st.ci[static_cast<size_t>(idx)];
          sr += Ar[q] * c;
          si += Ai[q] * c;
          tr += Br[q] * s;
          ti += Bi[q] * s;
        }
        zr[k] = sr + ti;
        zi[k] = si - tr;
        zr[p - k] = sr - ti;
        zi[p - k] = si + tr;
      }
      const i64 out = static_cast<i64>(p) * pidx * W + u;
      yr[out] = zr[0];
      yi[out] = zi[0];
      for (int k = 1; k < p; ++k) {
        const size_t at = static_cast<size_t>(k - 1) * static_cast<size_t>(st.m) + static_cast<size_t>(pidx);
        const float wr = st.twr[at], wi = st.twi[at];
        yr[out + k * W] = zr[k] * wr - zi[k] * wi;
        yi[out + k * W] = zr[k] * wi + zi[k] * wr;
      }
    }
  }
}

// Widest vector whose lanes divide the row width W.
#define KORV_FFT_STAGE(fn)                  \
  if (W % 8 == 0)                           \
    fn<v8sf>(st, W, xr, xi, yr, yi);        \
  else if (W % 4 == 0)                      \
    fn<v4sf>(st, W, xr, xi, yr, yi);        \
  else                                      \
    fn<float>(st, W, xr, xi, yr, yi)

// The routines that run the kernels are compiled twice, for AVX2 and for the
// baseline (name_avx2, name_base); the processor picks the variant once.
// Both give the same bits: the kernels never contract a multiply and an add.
#define KORV_FFT_VARIANTS(ret, name, params, args)                          \
  [[gnu::target("avx2")]] ret name##_avx2 params { return name##_body args; } \
  ret name##_base params { return name##_body args; }

// One stage on rows of width W, from (xr, xi) into (yr, yi).
[[gnu::always_inline]] inline void run_stage(const Stage& st, i64 W, const float* xr, const float* xi, float* yr,
                                             float* yi) {
  if (W == 1 && st.p == 4) {
    radix4_first(st, xr, xi, yr, yi);
  } else if (W == 1 && st.p == 8) {
    radix8_first<false>(st, xr, xi, yr, yi);
  } else if (W == 1 && st.p == 16) {
    radix16_first<false>(st, xr, xi, yr, yi);
  } else if (W == 4 && st.p == 4) {
    radix4_pairs(st, xr, xi, yr, yi);
  } else {
    switch (st.p) {
    case 4: KORV_FFT_STAGE(radix4); break;
    case 8: KORV_FFT_STAGE(radix8); break;
    case 16: KORV_FFT_STAGE(radix16); break;
    case 2: KORV_FFT_STAGE(radix2); break;
    case 3: KORV_FFT_STAGE(radix3); break;
    case 5: KORV_FFT_STAGE(radix5); break;
    default: radix_general(st, W, xr, xi, yr, yi); break;
    }
  }
}

// Runs the stages of a (non-chirp) plan on B lines held as rows of width B in
// (xr, xi); (yr, yi) is scratch of the same size.  Returns true when the
// result ended in (yr, yi).  Compiled for AVX2 beside the baseline; the
// processor picks the variant at load time.
[[gnu::always_inline]] inline bool run_stages_body(const Plan& plan, int B, float* xr, float* xi, float* yr,
                                                          float* yi) {
  bool in_y = false;
  for (const Stage& st : plan.stages) {
    run_stage(st, static_cast<i64>(st.s) * B, xr, xi, yr, yi);
    std::swap(xr, yr);
    std::swap(xi, yi);
    in_y = !in_y;
  }
  return in_y;
}
KORV_FFT_VARIANTS(bool, run_stages, (const Plan& plan, int B, float* xr, float* xi, float* yr, float* yi), (plan, B, xr, xi, yr, yi))

// A plan whose single line can go through run_line: a first stage of radix
// 8 (any number of groups) or 16 (a multiple of 8 groups), and a last stage
// on rows of a multiple of 8.  (A plan's powers of two start with radix 8
// or 16 from 2^3 on.)
bool fusable(const Plan& plan) {
  const size_t S = plan.stages.size();
  if (plan.chirp || S < 2) return false;
  const Stage& first = plan.stages.front();
  return (first.p == 8 || (first.p == 16 && first.m % 8 == 0)) && plan.stages.back().s % 8 == 0;
}

// The groups after the last whole block of eight of a fused radix-8 first
// stage: read into the work rows as the gather reads them, through radix8
// one group at a time, and their outputs put in kLaneOrder, as
// transpose8_store<true> puts those of the whole blocks.
[[gnu::always_inline]] inline void radix8_first_rest(const Stage& st, float* xr, float* xi, float* yr, float* yi,
                                                     const float* src, float sre, float sim) {
  const i64 m = st.m, m8 = m - m % 8;
  for (i64 q = 0; q < 8; ++q)
    for (i64 pidx = m8; pidx < m; ++pidx) {
      xr[q * m + pidx] = src[2 * (q * m + pidx)] * sre;
      xi[q * m + pidx] = src[2 * (q * m + pidx) + 1] * sim;
    }
  radix8<float>(st, 1, xr, xi, yr, yi, static_cast<int>(m8));
  for (i64 pidx = m8; pidx < m; ++pidx) {
    float r[8], i[8];
    std::memcpy(r, yr + 8 * pidx, sizeof r);
    std::memcpy(i, yi + 8 * pidx, sizeof i);
    for (int c = 0; c < 8; ++c) {
      yr[8 * pidx + c] = r[kLaneOrder[c]];
      yi[8 * pidx + c] = i[kLaneOrder[c]];
    }
  }
}

// One contiguous line, read from src times (sre, sim) and written to f
// (imaginary parts times oim; f may be src): the gather is fused into the
// first stage and the scatter into the last, so the line is not copied in
// and out of the split rows.  The results are those of gather, run_stages
// and scatter, to the bit.  (xr, xi, yr, yi): four work rows of n floats.
[[gnu::always_inline]] inline void run_line_body(const Plan& plan, const float* src, float sre, float sim,
                                                        float* f, float oim, float* xr, float* xi, float* yr,
                                                        float* yi) {
  const size_t S = plan.stages.size();
  if (plan.stages[0].p == 16) {
    radix16_first<true>(plan.stages[0], xr, xi, yr, yi, src, sre, sim);
  } else {
    radix8_first<true>(plan.stages[0], xr, xi, yr, yi, src, sre, sim);
    if (plan.stages[0].m % 8 != 0) radix8_first_rest(plan.stages[0], xr, xi, yr, yi, src, sre, sim);
  }
  for (size_t t = 1; t + 1 < S; ++t) {
    std::swap(xr, yr);
    std::swap(xi, yi);
    run_stage(plan.stages[t], plan.stages[t].s, xr, xi, yr, yi);
  }
  // After the first stage the lanes hold the points in kLaneOrder, to the
  // last.
  const Stage& last = plan.stages[S - 1];
  if (last.p == 8) {
    radix8_last(last.s, yr, yi, f, oim);
  } else if (last.p == 4) {
    radix4_last(last.s, yr, yi, f, oim);
  } else {
    // Any other last stage into the work rows, then interleaved into f.
    std::swap(xr, yr);
    std::swap(xi, yi);
    run_stage(last, last.s, xr, xi, yr, yi);
    for (i64 u = 0; u < plan.n; u += 8) {
      v8sf re, im;
      std::memcpy(&re, yr + u, sizeof re);
      std::memcpy(&im, yi + u, sizeof im);
      put8(f + 2 * u, re, im, oim);
    }
  }
}
KORV_FFT_VARIANTS(void, run_line, (const Plan& plan, const float* src, float sre, float sim, float* f, float oim, float* xr, float* xi, float* yr, float* yi), (plan, src, sre, sim, f, oim, xr, xi, yr, yi))
#undef KORV_FFT_STAGE

bool run_stages(const Plan& plan, int B, float* xr, float* xi, float* yr, float* yi);

// ---------------------------------------------------------------- plans

bool smooth(i64 k) {
  for (int p : {2, 3, 5})
    while (k % p == 0) k /= p;
  return k == 1;
}

std::shared_ptr<const Plan> make_plan(int n) {
  auto plan = std::make_shared<Plan>();
  plan->n = n;
  std::vector<int> f;
  int k = n;
  // The power of two 2^e in as few passes as possible: radix 8, with one or
  // two radix-4 passes when e is not a multiple of 3 (4 4 rather than 8 2),
  // except 2^4 = 8 2 (a radix-4 pass on rows of four is slower than the
  // radix-2 pass on rows of eight) and 2^12 = 16 8 8 4.  A radix-16 pass
  // needs twice the registers there are: measured, it pays as the first pass
  // of 2^12 only; at 2^10, from 2^14 on and after the first pass it is
  // slower than radix-8 passes.
  int e2 = 0;
  while (k % 2 == 0) {
    ++e2;
    k /= 2;
  }
  if (e2 == 1) {
    f.push_back(2);
  } else if (e2 == 4) {
    f.push_back(8);
    f.push_back(2);
  } else if (e2 == 12) {
    f.push_back(16);
    f.push_back(8);
    f.push_back(8);
    f.push_back(4);
  } else if (e2 >= 2) {
    const int fours = e2 % 3 == 0 ? 0 : (e2 % 3 == 2 ? 1 : 2);
    for (int t = 0; t < (e2 - 2 * fours) / 3; ++t) f.push_back(8);
    for (int t = 0; t < fours; ++t) f.push_back(4);
  }
  for (int p = 3; static_cast<i64>(p) * p <= k; p += 2) {
    while (k % p == 0) {
      f.push_back(p);
      k /= p;
    }
  }
  if (k > 1) f.push_back(k);
  const int fmax = f.empty() ? 1 : *std::max_element(f.begin(), f.end());

  constexpr double two_pi = 2.0 * std::numbers::pi;
  if (fmax > kGenericMax) {
    // Bluestein: X_k = w_k sum_j (x_j w_j) conj(w_(k-j)), w_j = exp(-i pi j^2/n),
    // the sum a cyclic convolution of length M >= 2n - 1.
    plan->chirp = true;
    i64 M64 = 2 * static_cast<i64>(n) - 1;
    while (!smooth(M64)) ++M64;  // smallest length >= 2n - 1 with factors 2, 3 and 5 only
    if (M64 > (i64{1} << 30)) throw std::bad_alloc();  // beyond any array this library can hold
    const int M = static_cast<int>(M64);
    plan->M = M;
    plan->sub = get_plan(M);
    plan->wr.resize(static_cast<size_t>(n));
    plan->wi.resize(static_cast<size_t>(n));
    for (i64 j = 0; j < n; ++j) {
      const i64 e = (j * j) % (2 * static_cast<i64>(n));  // exact reduction of j^2 modulo 2n
      const double a = -std::numbers::pi * static_cast<double>(e) / n;
      plan->wr[static_cast<size_t>(j)] = static_cast<float>(std::cos(a));
      plan->wi[static_cast<size_t>(j)] = static_cast<float>(std::sin(a));
    }
    std::vector<float> br(static_cast<size_t>(M), 0.0f), bi(static_cast<size_t>(M), 0.0f);
    for (int j = 0; j < n; ++j) {
      br[static_cast<size_t>(j)] = plan->wr[static_cast<size_t>(j)];
      bi[static_cast<size_t>(j)] = -plan->wi[static_cast<size_t>(j)];
      if (j > 0) {
        br[static_cast<size_t>(M - j)] = br[static_cast<size_t>(j)];
        bi[static_cast<size_t>(M - j)] = bi[static_cast<size_t>(j)];
      }
    }
    std::vector<float> yr(static_cast<size_t>(M)), yi(static_cast<size_t>(M));
    const bool in_y = run_stages(*plan->sub, 1, br.data(), bi.data(), yr.data(), yi.data());
    if (in_y) {
      br.swap(yr);
      bi.swap(yi);
    }
    const float inv = 1.0f / static_cast<float>(M);
    for (int j = 0; j < M; ++j) {
      br[static_cast<size_t>(j)] *= inv;
      bi[static_cast<size_t>(j)] *= inv;
    }
    plan->br = std::move(br);
    plan->bi = std::move(bi);
    return plan;
  }

  int nn = n, s = 1;
  for (int p : f) {
    Stage st;
    st.p = p;
    st.m = nn / p;
    st.s = s;
    st.twr.resize(static_cast<size_t>(st.m) * static_cast<size_t>(p - 1));
    st.twi.resize(st.twr.size());
    for (int pidx = 0; pidx < st.m; ++pidx) {
      for (int q = 1; q < p; ++q) {
        const i64 e = (static_cast<i64>(pidx) * q) % nn;
        const double a = -two_pi * static_cast<double>(e) / nn;
        const size_t at = static_cast<size_t>(q - 1) * static_cast<size_t>(st.m) + static_cast<size_t>(pidx);
        st.twr[at] = static_cast<float>(std::cos(a));
        st.twi[at] = static_cast<float>(std::sin(a));
      }
    }
    if (p == 8 || p == 16) {
      const size_t m = static_cast<size_t>(st.m), k = static_cast<size_t>(p - 1);
      st.twp.resize(2 * k * m);
      for (size_t t = 0; t < m; ++t)
        for (size_t q = 0; q < k; ++q) {
          st.twp[2 * k * t + q] = st.twr[q * m + t];
          st.twp[2 * k * t + k + q] = st.twi[q * m + t];
        }
      if (s == 1) {
        const size_t m8 = m - m % 8;
        st.twb.resize(2 * k * m8);
        for (size_t t = 0; t < m8; ++t)
          for (size_t q = 0; q < k; ++q) {
            st.twb[16 * k * (t / 8) + 8 * q + t % 8] = st.twr[q * m + t];
            st.twb[16 * k * (t / 8) + 8 * k + 8 * q + t % 8] = st.twi[q * m + t];
          }
        st.twq.resize(st.twb.size());
        for (size_t t = 0; t < st.twb.size(); ++t)
          st.twq[t] = st.twb[t - t % 8 + static_cast<size_t>(kLaneOrder[t % 8])];
      }
    }
    if (p > 5 && p % 2 == 1) {
      st.cr.resize(static_cast<size_t>(p));
      st.ci.resize(static_cast<size_t>(p));
      for (int j = 0; j < p; ++j) {
        st.cr[static_cast<size_t>(j)] = static_cast<float>(std::cos(two_pi * j / p));
        st.ci[static_cast<size_t>(j)] = static_cast<float>(std::sin(two_pi * j / p));
      }
    }
    plan->stages.push_back(std::move(st));
    nn /= p;
    s *= p;
  }
  return plan;
}

std::mutex plan_mutex;
std::map<int, std::shared_ptr<const Plan>> plan_cache;

std::shared_ptr<const Plan> get_plan(int n) {
  {
    std::lock_guard<std::mutex> lock(plan_mutex);
    auto it = plan_cache.find(n);
    if (it != plan_cache.end()) return it->second;
  }
  auto plan = make_plan(n);  // may recurse for the chirp sub-plan
  std::lock_guard<std::mutex> lock(plan_mutex);
  if (plan_cache.size() >= 256) plan_cache.clear();  // plans in use live on through their owners
  return plan_cache.emplace(n, plan).first->second;
}

// ---------------------------------------------------------------- gather and scatter
// A batch of lines moves between the flat array (interleaved floats) and split
// rows: row k holds point k of every line of the batch.  The batch is nruns
// runs of `run` neighbouring lines; point k of the lines of run j begins at
// complex index start[j] + k*s.  The values are multiplied by (sre, sim) on
// the way in and the imaginary parts by oim on the way out.

using v8si = int __attribute__((vector_size(32)));

[[gnu::always_inline]] inline void gather_runs_body(const float* f, const i64* start, int nruns, int run,
                                                           i64 s, i64 n, float sre, float sim, float* xr,
                                                           float* xi) {
  const i64 Bw = static_cast<i64>(nruns) * run;
  for (i64 k = 0; k < n; ++k) {
    for (int j = 0; j < nruns; ++j) {
      const float* src = f + 2 * (start[j] + k * s);
      float* dr = xr + k * Bw + j * run;
      float* di = xi + k * Bw + j * run;
      int c = 0;
      for (; c + 8 <= run; c += 8) {
        v8sf a, b;
        std::memcpy(&a, src + 2 * c, sizeof a);
        std::memcpy(&b, src + 2 * c + 8, sizeof b);
        v8sf re, im;
        split8(a, b, re, im);
        re *= sre;
        im *= sim;
        std::memcpy(dr + c, &re, sizeof re);
        std::memcpy(di + c, &im, sizeof im);
      }
      for (; c < run; ++c) {
        dr[c] = src[2 * c] * sre;
        di[c] = src[2 * c + 1] * sim;
      }
    }
  }
}
KORV_FFT_VARIANTS(void, gather_runs, (const float* f, const i64* start, int nruns, int run, i64 s, i64 n, float sre, float sim, float* xr, float* xi), (f, start, nruns, run, s, n, sre, sim, xr, xi))

[[gnu::always_inline]] inline void scatter_runs_body(float* f, const i64* start, int nruns, int run, i64 s,
                                                            i64 n, float oim, const float* xr, const float* xi) {
  const i64 Bw = static_cast<i64>(nruns) * run;
  for (i64 k = 0; k < n; ++k) {
    for (int j = 0; j < nruns; ++j) {
      float* dst = f + 2 * (start[j] + k * s);
      const float* sr = xr + k * Bw + j * run;
      const float* si = xi + k * Bw + j * run;
      int c = 0;
      for (; c + 8 <= run; c += 8) {
        v8sf re, im;
        std::memcpy(&re, sr + c, sizeof re);
        std::memcpy(&im, si + c, sizeof im);
        im *= oim;
        const v8sf lo = __builtin_shufflevector(re, im, 0, 8, 1, 9, 2, 10, 3, 11);
        const v8sf hi = __builtin_shufflevector(re, im, 4, 12, 5, 13, 6, 14, 7, 15);
        std::memcpy(dst + 2 * c, &lo, sizeof lo);
        std::memcpy(dst + 2 * c + 8, &hi, sizeof hi);
      }
      for (; c < run; ++c) {
        dst[2 * c] = sr[c];
        dst[2 * c + 1] = si[c] * oim;
      }
    }
  }
}
KORV_FFT_VARIANTS(void, scatter_runs, (float* f, const i64* start, int nruns, int run, i64 s, i64 n, float oim, const float* xr, const float* xi), (f, start, nruns, run, s, n, oim, xr, xi))

struct Variant {
  decltype(&run_stages_base) run_stages;
  decltype(&run_line_base) run_line;
  decltype(&gather_runs_base) gather_runs;
  decltype(&scatter_runs_base) scatter_runs;
};
constexpr Variant kBaseline{run_stages_base, run_line_base, gather_runs_base, scatter_runs_base};
constexpr Variant kAvx2{run_stages_avx2, run_line_avx2, gather_runs_avx2, scatter_runs_avx2};

bool cpu_has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}

std::atomic<const Variant*>& variant_in_use() {
  static std::atomic<const Variant*> v{cpu_has_avx2() ? &kAvx2 : &kBaseline};
  return v;
}

const Variant& variant() { return *variant_in_use().load(std::memory_order_relaxed); }

bool run_stages(const Plan& plan, int B, float* xr, float* xi, float* yr, float* yi) {
  return variant().run_stages(plan, B, xr, xi, yr, yi);
}
void run_line(const Plan& plan, const float* src, float sre, float sim, float* f, float oim, float* xr, float* xi,
              float* yr, float* yi) {
  variant().run_line(plan, src, sre, sim, f, oim, xr, xi, yr, yi);
}
void gather_runs(const float* f, const i64* start, int nruns, int run, i64 s, i64 n, float sre, float sim, float* xr,
                 float* xi) {
  variant().gather_runs(f, start, nruns, run, s, n, sre, sim, xr, xi);
}
void scatter_runs(float* f, const i64* start, int nruns, int run, i64 s, i64 n, float oim, const float* xr,
                  const float* xi) {
  variant().scatter_runs(f, start, nruns, run, s, n, oim, xr, xi);
}

// Lines whose points are neighbours (stride 1): line b begins at start[b].
void gather_lines(const float* f, const i64* start, int Bw, i64 n, float sre, float sim, float* xr, float* xi) {
  for (int b = 0; b < Bw; ++b) {
    const float* src = f + 2 * start[b];
    for (i64 k = 0; k < n; ++k) {
      xr[k * Bw + b] = src[2 * k] * sre;
      xi[k * Bw + b] = src[2 * k + 1] * sim;
    }
  }
}

void scatter_lines(float* f, const i64* start, int Bw, i64 n, float oim, const float* xr, const float* xi) {
  for (int b = 0; b < Bw; ++b) {
    float* dst = f + 2 * start[b];
    for (i64 k = 0; k < n; ++k) {
      dst[2 * k] = xr[k * Bw + b];
      dst[2 * k + 1] = xi[k * Bw + b] * oim;
    }
  }
}

// Any element stride: point k of line b at complex index (start[b] + k*s)*es.
void gather_strided(const float* f, const i64* start, int Bw, i64 s, i64 es, i64 n, float sre, float sim, float* xr,
                    float* xi) {
  for (i64 k = 0; k < n; ++k) {
    for (int b = 0; b < Bw; ++b) {
      const i64 at = 2 * (start[b] + k * s) * es;
      xr[k * Bw + b] = f[at] * sre;
      xi[k * Bw + b] = f[at + 1] * sim;
    }
  }
}

void scatter_strided(float* f, const i64* start, int Bw, i64 s, i64 es, i64 n, float oim, const float* xr,
                     const float* xi) {
  for (i64 k = 0; k < n; ++k) {
    for (int b = 0; b < Bw; ++b) {
      const i64 at = 2 * (start[b] + k * s) * es;
      f[at] = xr[k * Bw + b];
      f[at + 1] = xi[k * Bw + b] * oim;
    }
  }
}

// ---------------------------------------------------------------- lines

// Work storage on a cache line: the rows then start on 32-byte boundaries
// (their lengths and kRowPad are multiples of 8 floats), and no vector load
// or store of a row crosses a cache line.
constexpr std::align_val_t kRowAlign{64};
struct RowsFree {
  void operator()(float* p) const { ::operator delete[](p, kRowAlign); }
};
using Rows = std::unique_ptr<float[], RowsFree>;

// Work storage of nfloats floats: kept per thread between calls up to 16 MB,
// so that a repeated transform neither allocates nor touches fresh pages;
// a larger request is held in own, released when the caller returns.
// Throws std::bad_alloc.
float* work_rows(size_t nfloats, Rows& own) {
  constexpr size_t kKeep = size_t{1} << 22;
  if (nfloats > kKeep) {
    own.reset(new (kRowAlign) float[nfloats]);
    return own.get();
  }
  thread_local Rows rows;
  thread_local size_t have = 0;
  if (have < nfloats) {
    rows.reset();
    have = 0;
    rows.reset(new (kRowAlign) float[nfloats]);
    have = nfloats;
  }
  return rows.get();
}

// Transforms every line of length n >= 2 along one dimension of a flat array
// of total complex values (interleaved floats, element i at f[2 i es]), read
// from src (f itself, or another array of the same layout); span =
// product of the extents up to and including the dimension.  The values are
// multiplied by scale on the way in.  Throws std::bad_alloc before touching
// the data when work storage cannot be had.
void transform_lines(const float* src, float* f, i64 es, i64 total, i64 n, i64 span, bool inverse, float scale) {
  const i64 s = span / n;
  const i64 outer = total / span;
  const i64 lines = s * outer;
  if (lines <= 0) return;
  // The plan of the last length this thread used: repeated calls skip the lock and the map.
  thread_local std::shared_ptr<const Plan> last_plan;
  if (!last_plan || last_plan->n != n) last_plan = get_plan(static_cast<int>(n));
  const std::shared_ptr<const Plan> plan = last_plan;
  const float sre = scale;
  const float sim = inverse ? -scale : scale;  // conjugate in, conjugate out
  const float oim = inverse ? -1.0f : 1.0f;

  auto line_start = [&](i64 L) { return (L % s) + (L / s) * span; };

  if (plan->chirp) {
    const i64 M = plan->M;
    // Every value of the four rows is written before it is read: the rows
    // need no clearing, and the thread keeps them for the next call.
    Rows own;
    float* ar = work_rows(static_cast<size_t>(4 * M), own);
    float* ai = ar + M;
    float* yr = ai + M;
    float* yi = yr + M;
    const Plan& sub = *plan->sub;
    for (i64 L = 0; L < lines; ++L) {
      const i64 st = line_start(L);
      for (i64 j = 0; j < n; ++j) {
        const i64 at = 2 * (st + j * s) * es;
        const float xr = src[at] * sre, xi = src[at + 1] * sim;
        const float wr = plan->wr[static_cast<size_t>(j)], wi = plan->wi[static_cast<size_t>(j)];
        ar[j] = xr * wr - xi * wi;
        ai[j] = xr * wi + xi * wr;
      }
      std::fill(ar + n, ar + M, 0.0f);
      std::fill(ai + n, ai + M, 0.0f);
      float *pr = ar, *pi = ai, *qr = yr, *qi = yi;
      if (run_stages(sub, 1, pr, pi, qr, qi)) {
        std::swap(pr, qr);
        std::swap(pi, qi);
      }
      // Pointwise product with the filter, conjugated for the inverse pass.
      for (i64 j = 0; j < M; ++j) {
        const float br = plan->br[static_cast<size_t>(j)], bi = plan->bi[static_cast<size_t>(j)];
        const float zr = pr[j] * br - pi[j] * bi;
        const float zi = pr[j] * bi + pi[j] * br;
        pr[j] = zr;
        pi[j] = -zi;
      }
      if (run_stages(sub, 1, pr, pi, qr, qi)) {
        std::swap(pr, qr);
        std::swap(pi, qi);
      }
      for (i64 k = 0; k < n; ++k) {
        const float cr = pr[k], ci = -pi[k];
        const float wr = plan->wr[static_cast<size_t>(k)], wi = plan->wi[static_cast<size_t>(k)];
        const i64 at = 2 * (st + k * s) * es;
        f[at] = cr * wr - ci * wi;
        f[at + 1] = (cr * wi + ci * wr) * oim;
      }
    }
    return;
  }

  constexpr int kWide = 64;  // batch of lines of a long stride: whole cache lines per row
  const int B = (lines >= kWide && es == 1 && s % kWide == 0 && n <= 512) ? kWide : (lines >= kBatch ? kBatch : 1);
  const i64 rows = n * B;
  Rows own;
  // The four rows are set apart by a little more than their length, so that
  // the same point of each does not fall in the same cache set when the
  // length is a power of two.
  const i64 gap = rows + kRowPad;
  float* const xr = work_rows(static_cast<size_t>(4 * gap), own);
  float* const xi = xr + gap;
  float* const yr = xi + gap;
  float* const yi = yr + gap;
  i64 st[kWide];

  auto do_batch = [&](i64 L, int Bw) {
    enum { runs, lines1, strided } mode;
    int run = 1;
    if (es == 1 && s % Bw == 0) {
      mode = runs;  // one run of Bw neighbouring lines (a single line when Bw = 1)
      run = Bw;
    } else if (es == 1 && s % 8 == 0 && Bw % 8 == 0) {
      mode = runs;
      run = 8;
    } else if (es == 1 && s == 1) {
      mode = lines1;
    } else {
      mode = strided;
    }
    const int nruns = Bw / run;
    for (int j = 0; j < (mode == runs ? nruns : Bw); ++j) st[j] = line_start(L + static_cast<i64>(j) * (mode == runs ? run : 1));
    const bool single = mode == runs && Bw == 1 && s == 1;  // one contiguous line: one row of n values
    if (single && fusable(*plan)) {
      run_line(*plan, src + 2 * st[0], sre, sim, f + 2 * st[0], oim, xr, xi, yr, yi);
      return;
    }
    if (single)
      gather_runs(src, st, 1, static_cast<int>(n), 0, 1, sre, sim, xr, xi);
    else if (mode == runs)
      gather_runs(src, st, nruns, run, s, n, sre, sim, xr, xi);
    else if (mode == lines1)
      gather_lines(src, st, Bw, n, sre, sim, xr, xi);
    else
      gather_strided(src, st, Bw, s, es, n, sre, sim, xr, xi);
    const bool in_y = run_stages(*plan, Bw, xr, xi, yr, yi);
    const float* rr = in_y ? yr : xr;
    const float* ri = in_y ? yi : xi;
    if (single)
      scatter_runs(f, st, 1, static_cast<int>(n), 0, 1, oim, rr, ri);
    else if (mode == runs)
      scatter_runs(f, st, nruns, run, s, n, oim, rr, ri);
    else if (mode == lines1)
      scatter_lines(f, st, Bw, n, oim, rr, ri);
    else
      scatter_strided(f, st, Bw, s, es, n, oim, rr, ri);
  };

  i64 L = 0;
  if (B > 1) {
    for (; L + B <= lines; L += B) do_batch(L, B);
  }
  for (; L < lines; ++L) do_batch(L, 1);
}

float* as_floats(fft_complex* p) { return reinterpret_cast<float*>(p); }

void scale_values(fft_complex* d, i64 es, i64 total, float scale) {
  float* f = as_floats(d);
  for (i64 i = 0; i < total; ++i) {
    f[2 * i * es] *= scale;
    f[2 * i * es + 1] *= scale;
  }
}

// Shared body of the rank functions and FFT_In_Place: the scaled transform
// over the listed dimensions of a flat vector seen through extents e(1..K),
// read from in (d itself, or a separate input of the same layout) into d.
// Every value of d is written, whatever happens (the rank functions hand it
// a result made for overwriting).
void rank_transform(const fft_complex* in, fft_complex* d, i64 es, const int* e, int K, const std::vector<int>* dims, bool inverse,
                    int* status) {
  std::vector<int> list;
  if (dims != nullptr) {
    const int nd = std::min(static_cast<int>(dims->size()), K);
    for (int t = 0; t < nd; ++t) {
      const int dt = (*dims)[static_cast<size_t>(t)];
      if (dt >= 1 && dt <= K) list.push_back(dt);
    }
  } else {
    for (int t = 1; t <= K; ++t) list.push_back(t);
  }
  i64 total = 1;
  for (int t = 0; t < K; ++t) total *= std::max(e[t], 0);
  i64 N = 1;
  for (int dt : list) N *= std::max(e[dt - 1], 0);
  if (N <= 0 || total <= 0) return;  // no elements: nothing to transform
  const float scale = std::sqrt(1.0f / static_cast<float>(N));

  bool scaled = false;
  for (int dt : list) {
    const i64 n = e[dt - 1];
    if (n < 2) continue;
    i64 span = 1;
    for (int t = 0; t < dt; ++t) span *= e[t];
    try {
      const float* src = scaled ? as_floats(d) : reinterpret_cast<const float*>(in);
      transform_lines(src, as_floats(d), es, total, n, span, inverse, scaled ? 1.0f : scale);
      scaled = true;
      if (status != nullptr) *status = 0;
    } catch (const std::bad_alloc&) {
      if (status == nullptr) throw;
      *status = 1;
      break;
    }
  }
  if (!scaled) {
    for (i64 i = 0; i < total; ++i) d[i * es] = in[i * es] * scale;
  }
}

template <int K>
FFT_Complex_Array<K> rank_k(const FFT_Complex_Array<K>& data, const std::vector<int>* dims, bool inverse) {
  FFT_Complex_Array<K> r(data.extents());
  FFT_Status = 0;
  rank_transform(data.data(), r.data(), 1, r.extents().data(), K, dims, inverse, &FFT_Status);
  return r;
}

bool option_is_inv(const std::optional<std::string_view>& option) {
  if (!option) return false;
  std::string_view t = *option;
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t == "INV";
}

bool radix2_length(i64 n) { return n >= 2 && n <= (i64{1} << 20) && (n & (n - 1)) == 0; }

// Transform of n >= 2 values at d[i es]: forward unscaled, inverse divided by n.
void transform_1d(fft_complex* d, i64 es, i64 n, bool inverse) {
  transform_lines(as_floats(d), as_floats(d), es, n, n, n, inverse, 1.0f);
  if (inverse) scale_values(d, es, n, 1.0f / static_cast<float>(n));
}

bool hfft_extent(int n) { return n >= 8 && n <= (1 << 20) && (n & (n - 1)) == 0; }

}  // namespace

// ---------------------------------------------------------------- rank transforms

FFT_Complex_Array<1> FFT_Rank1(const FFT_Complex_Array<1>& d, const std::vector<int>* dims, bool inv) { return rank_k(d, dims, inv); }
FFT_Complex_Array<2> FFT_Rank2(const FFT_Complex_Array<2>& d, const std::vector<int>* dims, bool inv) { return rank_k(d, dims, inv); }
FFT_Complex_Array<3> FFT_Rank3(const FFT_Complex_Array<3>& d, const std::vector<int>* dims, bool inv) { return rank_k(d, dims, inv); }
FFT_Complex_Array<4> FFT_Rank4(const FFT_Complex_Array<4>& d, const std::vector<int>* dims, bool inv) { return rank_k(d, dims, inv); }
FFT_Complex_Array<5> FFT_Rank5(const FFT_Complex_Array<5>& d, const std::vector<int>* dims, bool inv) { return rank_k(d, dims, inv); }
FFT_Complex_Array<6> FFT_Rank6(const FFT_Complex_Array<6>& d, const std::vector<int>* dims, bool inv) { return rank_k(d, dims, inv); }
FFT_Complex_Array<7> FFT_Rank7(const FFT_Complex_Array<7>& d, const std::vector<int>* dims, bool inv) { return rank_k(d, dims, inv); }

Array1<fft_complex> FFT_Rank1(const Array1<fft_complex>& data, const std::vector<int>* dims, bool inverse) {
  Array1<fft_complex> r(data.size(), for_overwrite);  // rank_transform writes every value
  const int e[1] = {r.size()};
  FFT_Status = 0;
  rank_transform(data.data(), r.data(), 1, e, 1, dims, inverse, &FFT_Status);
  return r;
}

Array2<fft_complex> FFT_Rank2(const Array2<fft_complex>& data, const std::vector<int>* dims, bool inverse) {
  Array2<fft_complex> r(data.extent(1), data.extent(2), for_overwrite);
  const int e[2] = {r.extent(1), r.extent(2)};
  FFT_Status = 0;
  rank_transform(data.data(), r.data(), 1, e, 2, dims, inverse, &FFT_Status);
  return r;
}

Array3<fft_complex> FFT_Rank3(const Array3<fft_complex>& data, const std::vector<int>* dims, bool inverse) {
  Array3<fft_complex> r(data.extent(1), data.extent(2), data.extent(3), for_overwrite);
  const int e[3] = {r.extent(1), r.extent(2), r.extent(3)};
  FFT_Status = 0;
  rank_transform(data.data(), r.data(), 1, e, 3, dims, inverse, &FFT_Status);
  return r;
}

void FFT_In_Place(fft_complex* data, std::int64_t elem_stride, const std::vector<int>& extents,
                  const std::vector<int>* dims, bool inverse, int* status) {
  rank_transform(data, data, elem_stride, extents.data(), static_cast<int>(extents.size()), dims, inverse, status);
}

void FFT_In_Place(Array1<fft_complex>& data, const std::vector<int>& extents, const std::vector<int>* dims,
                  bool inverse, int* status) {
  i64 total = 1;
  for (int x : extents) total *= std::max(x, 0);
  if (total > data.size()) {  // the vector cannot hold the extents: refuse
    if (status != nullptr) *status = 2;
    return;
  }
  FFT_In_Place(data.data(), 1, extents, dims, inverse, status);
}

void FFT_Mixed_Radix(fft_complex* data, std::int64_t elem_stride, int total, int n, int span, bool inverse,
                     int* status) {
  if (n < 2) return;
  if (total == 0) {
    if (status != nullptr) *status = 0;
    return;
  }
  if (total < 0 || span <= 0 || span % n != 0 || total % span != 0) {
    if (status != nullptr) *status = 2;
    return;
  }
  try {
    transform_lines(as_floats(data), as_floats(data), elem_stride, total, n, span, inverse, 1.0f);
    if (status != nullptr) *status = 0;
  } catch (const std::bad_alloc&) {
    if (status == nullptr) throw;
    *status = 1;
  }
}

void FFT_Mixed_Radix(Array1<fft_complex>& data, int total, int n, int span, bool inverse, int* status) {
  if (n >= 2 && total > data.size()) {  // never reach past the caller's vector
    if (status != nullptr) *status = 2;
    return;
  }
  FFT_Mixed_Radix(data.data(), 1, total, n, span, inverse, status);
}

// ---------------------------------------------------------------- power of two

Array1<fft_complex> FFT_Radix2(const Array1<fft_complex>& data, std::optional<std::string_view> option, int* err) {
  Array1<fft_complex> r = data;
  FFT_Radix2_In_Place(r, option, err);
  return r;
}

void FFT_Radix2_In_Place(fft_complex* data, std::int64_t n, std::int64_t elem_stride,
                         std::optional<std::string_view> option, int* err) {
  const bool ok = radix2_length(n);
  if (err != nullptr) *err = ok ? 0 : 1;
  if (!ok) return;
  transform_1d(data, elem_stride, n, option_is_inv(option));
}

void FFT_Radix2_In_Place(Array1<fft_complex>& array, std::optional<std::string_view> option, int* err) {
  FFT_Radix2_In_Place(array.data(), array.size(), 1, option, err);
}

void HFFT(fft_complex* base, int n1, int n2, int n3, std::int64_t s1, std::int64_t s2, std::int64_t s3, int sign,
          int& err) {
  if (!hfft_extent(n1) || !hfft_extent(n2) || !hfft_extent(n3) || sign < -1 || sign > 1) {
    err = 1;
    return;
  }
  err = 0;
  if (sign == 0) return;
  const i64 N = static_cast<i64>(n1) * n2 * n3;
  const bool inverse = sign > 0;  // +1 sums with exp(+2 pi i ...)
  const float scale = sign < 0 ? 1.0f / static_cast<float>(N) : 1.0f;
  const bool contiguous = s1 == 1 && s2 == n1 && s3 == static_cast<i64>(n1) * n2;

  auto passes = [&](fft_complex* w) {
    float* f = as_floats(w);
    // Dimensions 1 and 2 plane by plane, while the plane is in cache.
    const i64 plane = static_cast<i64>(n1) * n2;
    for (int k = 0; k < n3; ++k) {
      float* p = f + 2 * plane * k;
      transform_lines(p, p, 1, plane, n1, n1, inverse, scale);
      transform_lines(p, p, 1, plane, n2, plane, inverse, 1.0f);
    }
    transform_lines(f, f, 1, N, n3, N, inverse, 1.0f);
  };
  if (contiguous) {
    passes(base);
    return;
  }
  std::vector<fft_complex> w(static_cast<size_t>(N));
  size_t at = 0;
  for (int k = 0; k < n3; ++k)
    for (int j = 0; j < n2; ++j)
      for (int i = 0; i < n1; ++i) w[at++] = base[i * s1 + j * s2 + k * s3];
  passes(w.data());
  at = 0;
  for (int k = 0; k < n3; ++k)
    for (int j = 0; j < n2; ++j)
      for (int i = 0; i < n1; ++i) base[i * s1 + j * s2 + k * s3] = w[at++];
}

void HFFT(Array3<fft_complex>& array, int sign, int& err) {
  const int n1 = array.extent(1), n2 = array.extent(2);
  HFFT(array.data(), n1, n2, array.extent(3), 1, n1, static_cast<i64>(n1) * n2, sign, err);
}

// ---------------------------------------------------------------- convolution

namespace {

// Samples f (rotated by half the grid) into A and g into B at x(i), i = 1..n,
// convolves them cyclically and returns the means of neighbours of the result
// (complex, undivided).  One call of f, then one of g, per point in order.
std::vector<fft_complex> convolve_sampled(const FFT_Function& f, const Array1<float>& fpar, const FFT_Function& g,
                                          const Array1<float>& gpar, int n, const std::vector<float>& x) {
  const int nh = n / 2;
  std::vector<fft_complex> A(static_cast<size_t>(n)), B(static_cast<size_t>(n)), P(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    const float xi = x[static_cast<size_t>(i - 1)];
    const float fv = f(xi, fpar);
    const int ia = i <= nh ? i + nh : i - nh;
    A[static_cast<size_t>(ia - 1)] = fft_complex(fv, 0.0f);
    B[static_cast<size_t>(i - 1)] = fft_complex(g(xi, gpar), 0.0f);
  }
  transform_1d(A.data(), 1, n, false);
  transform_1d(B.data(), 1, n, false);
  for (size_t i = 0; i < P.size(); ++i) P[i] = A[i] * B[i];
  transform_1d(P.data(), 1, n, true);
  std::vector<fft_complex> R(static_cast<size_t>(n));
  R[0] = P[0];
  for (size_t i = 1; i < R.size(); ++i) R[i] = 0.5f * (P[i - 1] + P[i]);
  return R;
}

}  // namespace

Array1<float> FFT_Convolve_Grid(const FFT_Function& f, const Array1<float>& fpar, const FFT_Function& g,
                                const Array1<float>& gpar, const FFT_Grid& grid) {
  const int n = grid.count;
  if (n < 2) return Array1<float>(std::max(n, 0), 0.0f);
  const float h = (grid.last - grid.first) / static_cast<float>(n - 1);
  std::vector<float> x(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) x[static_cast<size_t>(i - 1)] = static_cast<float>(i - 1) * h + grid.first;
  const std::vector<fft_complex> R = convolve_sampled(f, fpar, g, gpar, n, x);
  Array1<float> result(n);
  float sum = 0.0f;
  for (int i = 1; i <= n; ++i) {
    result(i) = R[static_cast<size_t>(i - 1)].real();
    sum += result(i);
  }
  const float area = h * sum;
  if (area != 0.0f && std::isfinite(area)) {
    for (int i = 1; i <= n; ++i) result(i) /= area;
  }
  return result;
}

Array1<float> FFT_Convolve_Centred(const FFT_Function& f, const Array1<float>& fpar, const FFT_Function& g,
                                   const Array1<float>& gpar, float range, int n) {
  if (n < 1) return Array1<float>();
  const float F = fpar.size() >= 1 ? fpar(1) * range : 0.0f;
  if (!(F > 0.0f)) return Array1<float>(n, 0.0f);
  int e = 2;
  while (e < n && e < (1 << 20)) e *= 2;
  const float h = 2.0f * F / static_cast<float>(e - 1);
  std::vector<float> X(static_cast<size_t>(e));
  for (int i = 1; i <= e; ++i) X[static_cast<size_t>(i - 1)] = static_cast<float>(i - 1) * h - F;
  std::vector<fft_complex> A = convolve_sampled(f, fpar, g, gpar, e, X);
  float sum = 0.0f;
  for (const fft_complex& a : A) sum += a.real();
  const float area = h * sum;
  if (area != 0.0f && std::isfinite(area)) {
    for (fft_complex& a : A) a /= area;
  }
  Array1<float> result(n);
  if (n == e) {
    for (int i = 1; i <= n; ++i) result(i) = A[static_cast<size_t>(i - 1)].real();
    return result;
  }
  // Linear interpolation onto n points from -F to +F.
  result(n) = A[static_cast<size_t>(e - 1)].real();
  if (n >= 2) {
    const float hp = 2.0f * F / static_cast<float>(n - 1);
    int k = 1;
    for (int l = 0; l <= n - 2; ++l) {
      const float xv = static_cast<float>(l) * hp - F;
      while (k + 1 <= e - 1 && X[static_cast<size_t>(k)] <= xv) ++k;
      const float ak = A[static_cast<size_t>(k - 1)].real(), ak1 = A[static_cast<size_t>(k)].real();
      result(l + 1) = ak + (xv - X[static_cast<size_t>(k - 1)]) * (ak1 - ak) / h;
    }
  }
  return result;
}

namespace fft_internal {

bool avx2_variant_available() { return cpu_has_avx2(); }

void use_baseline_variant(bool on) {
  variant_in_use().store(on || !cpu_has_avx2() ? &kBaseline : &kAvx2, std::memory_order_relaxed);
}

}  // namespace fft_internal

}  // namespace korv
