// korv_fft: discrete Fourier transforms of single-precision complex arrays.
//
// Mixed-radix transforms of arrays of rank 1 to 7 over any lengths, a
// three-dimensional power-of-two transform for density maps, and the
// convolution of sampled functions.
//
// Conventions:
//   - forward sums with exp(-2 pi i jk/n), inverse with exp(+2 pi i jk/n);
//   - FFT_Rank1 ... FFT_Rank7 and FFT_In_Place scale both directions by
//     1/sqrt(N) (N = product of the transformed lengths), so the inverse of
//     the forward gives the input back;
//   - FFT_Mixed_Radix does not scale; FFT_Radix2 and FFT_Radix2_In_Place
//     divide only the inverse by n;
//   - HFFT with sign +1 sums with exp(+2 pi i ...) unscaled, with sign -1
//     with exp(-2 pi i ...) divided by N.
//
// Data, rotation factors and scale factors are single precision; the
// rotation-factor tables are evaluated in double and rounded once to single,
// so that every factor is the single-precision value nearest to the exact one.
// The tables of a length are set up on first use and kept for the process.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "korv_arrays.h"

namespace korv {

using fft_complex = std::complex<float>;

// Complex array of rank K (1..7), stored by columns, indexed from 1 in every
// dimension: element (i1, ..., iK) at 1 + (i1-1) + e(1)(i2-1) + e(1)e(2)(i3-1) + ...
template <int K>
class FFT_Complex_Array {
  static_assert(K >= 1 && K <= 7, "FFT_Complex_Array has rank 1 to 7");

 public:
  FFT_Complex_Array() { e_.fill(0); }
  explicit FFT_Complex_Array(const std::array<int, K>& extents, const fft_complex& fill = fft_complex()) : e_(extents) {
    std::int64_t n = 1;
    for (int& x : e_) {
      x = std::max(x, 0);
      n *= x;
    }
    d_.assign(static_cast<size_t>(n), fill);
  }

  template <class... I>
  fft_complex& operator()(I... idx) {
    return d_[offset(idx...)];
  }
  template <class... I>
  const fft_complex& operator()(I... idx) const {
    return d_[offset(idx...)];
  }

  // Extent of dimension d (1..K).
  int extent(int d) const { return e_[static_cast<size_t>(d - 1)]; }
  const std::array<int, K>& extents() const { return e_; }
  static constexpr int rank() { return K; }
  size_t size() const { return d_.size(); }
  fft_complex* data() { return d_.data(); }
  const fft_complex* data() const { return d_.data(); }
  bool operator==(const FFT_Complex_Array&) const = default;

 private:
  template <class... I>
  size_t offset(I... idx) const {
    static_assert(sizeof...(I) == K, "one index per dimension");
    const int ix[K] = {static_cast<int>(idx)...};
    size_t off = 0;
    size_t mul = 1;
    for (int d = 0; d < K; ++d) {
      KORV_CHECK_INDEX(ix[d] >= 1 && ix[d] <= e_[static_cast<size_t>(d)], "FFT_Complex_Array");
      off += static_cast<size_t>(ix[d] - 1) * mul;
      mul *= static_cast<size_t>(e_[static_cast<size_t>(d)]);
    }
    return off;
  }
  std::array<int, K> e_;
  std::vector<fft_complex> d_;
};

// Status of the last transform pass made by a rank function: 0 after success,
// non-zero when work storage could not be obtained.  Reset to 0 on entry of
// every rank function.
extern int FFT_Status;

// Scaled transform (1/sqrt(N)) of an array of rank K over the dimensions in
// dims (in that order; only the first K entries count; absent = 1..K).  The
// input is not changed.  Entries outside 1..K are skipped.
FFT_Complex_Array<1> FFT_Rank1(const FFT_Complex_Array<1>& data, const std::vector<int>* dims = nullptr, bool inverse = false);
FFT_Complex_Array<2> FFT_Rank2(const FFT_Complex_Array<2>& data, const std::vector<int>* dims = nullptr, bool inverse = false);
FFT_Complex_Array<3> FFT_Rank3(const FFT_Complex_Array<3>& data, const std::vector<int>* dims = nullptr, bool inverse = false);
FFT_Complex_Array<4> FFT_Rank4(const FFT_Complex_Array<4>& data, const std::vector<int>* dims = nullptr, bool inverse = false);
FFT_Complex_Array<5> FFT_Rank5(const FFT_Complex_Array<5>& data, const std::vector<int>* dims = nullptr, bool inverse = false);
FFT_Complex_Array<6> FFT_Rank6(const FFT_Complex_Array<6>& data, const std::vector<int>* dims = nullptr, bool inverse = false);
FFT_Complex_Array<7> FFT_Rank7(const FFT_Complex_Array<7>& data, const std::vector<int>* dims = nullptr, bool inverse = false);

// The same on the library's own arrays of rank 1, 2 and 3.
Array1<fft_complex> FFT_Rank1(const Array1<fft_complex>& data, const std::vector<int>* dims = nullptr, bool inverse = false);
Array2<fft_complex> FFT_Rank2(const Array2<fft_complex>& data, const std::vector<int>* dims = nullptr, bool inverse = false);
Array3<fft_complex> FFT_Rank3(const Array3<fft_complex>& data, const std::vector<int>* dims = nullptr, bool inverse = false);

// Scaled transform in place of a flat vector seen through extents e(1..K)
// (the vector holds at least their product).  data may be an evenly spaced
// section of a larger vector: element i (0-based) lies at data[i * elem_stride].
// status (when given) is 0 after a pass, non-zero when work storage failed
// (the remaining dimensions are skipped) or, for the Array1 form, when the
// vector is shorter than the product of the extents (then it is untouched).
void FFT_In_Place(fft_complex* data, std::int64_t elem_stride, const std::vector<int>& extents,
                  const std::vector<int>* dims = nullptr, bool inverse = false, int* status = nullptr);
void FFT_In_Place(Array1<fft_complex>& data, const std::vector<int>& extents, const std::vector<int>* dims = nullptr,
                  bool inverse = false, int* status = nullptr);

// Unscaled transform in place over one dimension of a flat array: total
// values, the dimension of length n, span = product of the extents up to and
// including it.  n < 2 returns at once.  status (when given) is 0 after
// success, non-zero when work storage failed, when span is no multiple of n or
// total no multiple of span, or (Array1 form) when the vector holds fewer than
// total values; data is then unchanged.
void FFT_Mixed_Radix(fft_complex* data, std::int64_t elem_stride, int total, int n, int span, bool inverse,
                     int* status = nullptr);
void FFT_Mixed_Radix(Array1<fft_complex>& data, int total, int n, int span, bool inverse, int* status = nullptr);

// Transform of one vector of length 2^m (m = 1..20): forward unscaled, the
// inverse (option "INV", trailing blanks ignored) divided by n.  Any other
// length is refused: the result is an unchanged copy and err (when given) 1;
// err is 0 otherwise.
Array1<fft_complex> FFT_Radix2(const Array1<fft_complex>& data, std::optional<std::string_view> option = std::nullopt,
                               int* err = nullptr);

// The same in place on the caller's vector (n values at data[i * elem_stride]).
// A refused length leaves the vector untouched and sets err (when given) to 1.
void FFT_Radix2_In_Place(fft_complex* data, std::int64_t n, std::int64_t elem_stride,
                         std::optional<std::string_view> option = std::nullopt, int* err = nullptr);
void FFT_Radix2_In_Place(Array1<fft_complex>& array, std::optional<std::string_view> option = std::nullopt,
                         int* err = nullptr);

// Three-dimensional transform in place of an array whose extents are powers
// of two from 2^3 to 2^20.  sign +1: unscaled with exp(+2 pi i ...); -1: with
// exp(-2 pi i ...) divided by N; 0: extents validated only.  err = 1 when an
// extent is refused or the sign is not -1, 0 or +1 (array untouched), else 0.
void HFFT(Array3<fft_complex>& array, int sign, int& err);
// The same on a section: element (i1, i2, i3) (1-based) at
// base[(i1-1)*s1 + (i2-1)*s2 + (i3-1)*s3]; only the section's elements change.
void HFFT(fft_complex* base, int n1, int n2, int n3, std::int64_t s1, std::int64_t s2, std::int64_t s3, int sign,
          int& err);

// Evenly spaced grid: x(i) = (i-1)*h + first, h = (last-first)/(count-1).
struct FFT_Grid {
  int count = 0;
  float first = 0.0f;
  float last = 0.0f;
};

// Real function of the convolutions: value at x for the parameter vector.
using FFT_Function = std::function<float(float, const Array1<float>&)>;

// Cyclic convolution of g with f taken about the middle of the grid,
// normalised to unit area (h * sum = 1).  A convolution with zero area is
// returned undivided.  count should be a power of two from 2 to 2^20; other
// counts of 2 or more are transformed with the mixed-radix transform, counts
// below 2 give count zeros.
Array1<float> FFT_Convolve_Grid(const FFT_Function& f, const Array1<float>& fpar, const FFT_Function& g,
                                const Array1<float>& gpar, const FFT_Grid& grid);

// The same on a grid from -F to +F, F = fpar(1)*range, computed on the first
// power of two e >= n (2 <= e <= 2^20) and carried over to n points by linear
// interpolation.  n < 1 gives an empty vector; F <= 0 (or no fpar(1)) gives n
// zeros.
Array1<float> FFT_Convolve_Centred(const FFT_Function& f, const Array1<float>& fpar, const FFT_Function& g,
                                   const Array1<float>& gpar, float range, int n);

}  // namespace korv
