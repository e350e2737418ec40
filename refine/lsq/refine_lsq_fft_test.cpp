// In-place FFTs against numpy.fft (testdata/capture_numpy_values.py) and the
// hand cases: a unit impulse, a constant, two real values, round trips.
#include "refine_lsq_fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace refine_lsq_fft_test {

using namespace refine;

struct Fft_Case {
  std::string kind;
  int n = 0;
  std::vector<std::vector<double>> rows;  // in, then plus/minus or forward
};

std::vector<Fft_Case> fft_cases() {
  std::ifstream in(std::string(KORV_TEST_DATA_DIR) + "/fft_cases.txt");
  std::vector<Fft_Case> cases;
  std::string text;
  while (std::getline(in, text)) {
    std::istringstream line(text);
    std::string key;
    line >> key;
    if (key == "complex" || key == "real") {
      cases.push_back({key, 0, {}});
      line >> cases.back().n;
    } else {
      std::vector<double> v;
      double d;
      while (line >> d) v.push_back(d);
      cases.back().rows.push_back(v);
    }
  }
  return cases;
}

korv::Array1<float> array_of(const std::vector<double>& v) {
  korv::Array1<float> a(static_cast<int>(v.size()));
  for (int i = 1; i <= a.size(); ++i) a(i) = static_cast<float>(v[static_cast<size_t>(i - 1)]);
  return a;
}

// Single-precision sums of N terms: relative error of order N eps.
void expect_close(const korv::Array1<float>& got, const std::vector<double>& want, double scale) {
  ASSERT_EQ(got.size(), static_cast<int>(want.size()));
  double big = 0.0;
  for (double w : want) big = std::max(big, std::fabs(w));
  for (int i = 1; i <= got.size(); ++i)
    EXPECT_NEAR(got(i), scale * want[static_cast<size_t>(i - 1)], 1.0e-5 * big * scale) << i;
}

TEST(ComplexFFT, AgreesWithNumpyBothSigns) {
  int seen = 0;
  for (const auto& c : fft_cases()) {
    if (c.kind != "complex") continue;
    SCOPED_TRACE(c.n);
    ++seen;
    auto plus = array_of(c.rows.at(0));
    Complex_FFT_InPlace(plus, c.n, +1);
    expect_close(plus, c.rows.at(1), 1.0);
    auto minus = array_of(c.rows.at(0));
    Complex_FFT_InPlace(minus, c.n, -1);
    expect_close(minus, c.rows.at(2), 1.0);
    // Forward then inverse: N times the input.
    Complex_FFT_InPlace(plus, c.n, -1);
    expect_close(plus, c.rows.at(0), c.n);
  }
  EXPECT_EQ(seen, 3);
}

TEST(RealFFT, AgreesWithNumpyAndRoundTrips) {
  int seen = 0;
  for (const auto& c : fft_cases()) {
    if (c.kind != "real") continue;
    SCOPED_TRACE(c.n);
    ++seen;
    auto a = array_of(c.rows.at(0));
    Real_FFT_InPlace(a, c.n, 1);
    expect_close(a, c.rows.at(1), 1.0);
    Real_FFT_InPlace(a, c.n, -1);
    expect_close(a, c.rows.at(0), c.n / 2);
  }
  EXPECT_EQ(seen, 3);
}

TEST(FFT, HandCases) {
  // One complex point: unchanged.
  korv::Array1<float> one{3.0f, -1.0f};
  Complex_FFT_InPlace(one, 1, 1);
  EXPECT_EQ(one(1), 3.0f);
  EXPECT_EQ(one(2), -1.0f);
  // Unit impulse at point 1 of 4: 1 + 0i everywhere.
  korv::Array1<float> impulse{1, 0, 0, 0, 0, 0, 0, 0};
  Complex_FFT_InPlace(impulse, 4, -1);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_FLOAT_EQ(impulse(2 * k - 1), 1.0f);
    EXPECT_FLOAT_EQ(impulse(2 * k), 0.0f);
  }
  // Two real values: (a + b, a - b); inverse halves the sums.
  korv::Array1<float> two{5.0f, 2.0f};
  Real_FFT_InPlace(two, 2, 1);
  EXPECT_FLOAT_EQ(two(1), 7.0f);
  EXPECT_FLOAT_EQ(two(2), 3.0f);
  Real_FFT_InPlace(two, 2, 0);
  EXPECT_FLOAT_EQ(two(1), 5.0f);
  EXPECT_FLOAT_EQ(two(2), 2.0f);
  // Eight constant values: 8 at frequency 0, nothing else.
  korv::Array1<float> flat(8, 1.0f);
  Real_FFT_InPlace(flat, 8, 1);
  EXPECT_NEAR(flat(1), 8.0f, 1.0e-6);
  for (int i = 2; i <= 8; ++i) EXPECT_NEAR(flat(i), 0.0f, 1.0e-6) << i;
  // Too short an array is left alone.
  korv::Array1<float> short_one{1.0f, 2.0f};
  Complex_FFT_InPlace(short_one, 4, 1);
  EXPECT_EQ(short_one(1), 1.0f);
  Real_FFT_InPlace(short_one, 4, 1);
  EXPECT_EQ(short_one(1), 1.0f);
  EXPECT_EQ(short_one(2), 2.0f);
  // Counts below 2 are not refused: no complex pass, only the last step
  // on data(1) and data(2), (a + b, a - b) forward.
  struct Case {
    int n, isign;
    float a, b, want1, want2;
  } cases[] = {{1, 1, 5.0f, 2.0f, 7.0f, 3.0f}, {0, 1, 5.0f, 2.0f, 7.0f, 3.0f}, {1, -1, 7.0f, 3.0f, 5.0f, 2.0f}};
  for (const Case& c : cases) {
    korv::Array1<float> v{c.a, c.b};
    Real_FFT_InPlace(v, c.n, c.isign);
    EXPECT_FLOAT_EQ(v(1), c.want1) << c.n << " " << c.isign;
    EXPECT_FLOAT_EQ(v(2), c.want2) << c.n << " " << c.isign;
  }
  // Complex counts of 0 or below leave the data as they are.
  for (int nn : {0, -2}) {
    korv::Array1<float> v{3.0f, -1.0f};
    Complex_FFT_InPlace(v, nn, 1);
    EXPECT_EQ(v(1), 3.0f);
    EXPECT_EQ(v(2), -1.0f);
  }
}


}  // namespace refine_lsq_fft_test
