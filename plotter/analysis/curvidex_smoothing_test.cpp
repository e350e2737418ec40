// Smoothing: the five-point filter against scipy.signal.savgol_filter(y, 5,
// 2), also along a strided row; the real FFT against numpy's rfft (the
// conjugate, for the + sign of the exponent) and its inverse; the Fourier
// low-pass against a numpy evaluation of its frequency weights; the
// commands on the store, with their refusals and the efficiency file.
#include "curvidex_smoothing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "curvidex_profile_store.h"
#include "curvidex_test_dir.h"
#include "korv_text.h"

namespace curvidex_smoothing_test {

using namespace curvidex;

TEST(SavitzkyGolay, InteriorIsScipysFilterAndTheEndsStay) {
  std::vector<float> y = {10, 12, 15, 21, 30, 28, 22, 17, 14, 13, 12.5f, 12.0f};
  // savgol_filter(y, 5, 2) of scipy 1.10 (its ends are fitted, ours kept).
  const double scipy[12] = {10.228571, 11.485714, 15.171429, 22.200000, 28.200000, 28.171429,
                            22.342857, 17.085714, 14.128571, 12.914286, 12.157143, 12.185714};
  const std::vector<float> before = y;
  Savitzky_Golay_Smooth5(Real_View{y.data(), 12, 1});
  for (int i = 2; i <= 9; ++i) EXPECT_NEAR(y[static_cast<size_t>(i)], scipy[i], 2e-5) << i;
  for (const int i : {0, 1, 10, 11}) EXPECT_EQ(y[static_cast<size_t>(i)], before[static_cast<size_t>(i)]);
  // The same values as every third entry of a row-major block.
  std::vector<float> block(36, -1.0f);
  for (int i = 0; i < 12; ++i) block[static_cast<size_t>(3 * i)] = before[static_cast<size_t>(i)];
  Savitzky_Golay_Smooth5(Real_View{block.data(), 12, 3});
  for (int i = 0; i < 12; ++i) EXPECT_EQ(block[static_cast<size_t>(3 * i)], y[static_cast<size_t>(i)]);
  EXPECT_EQ(block[1], -1.0f);
  std::vector<float> four = {1, 9, 1, 9};
  Savitzky_Golay_Smooth5(Real_View{four.data(), 4, 1});
  EXPECT_EQ(four, (std::vector<float>{1, 9, 1, 9}));
}

TEST(RealFFT, ForwardIsTheConjugateOfNumpysRfftAndInverseScalesByHalfN) {
  const std::vector<float> data = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};
  std::vector<float> w = data;
  Real_FFT(w.data(), 16, 1);
  // numpy.conj(numpy.fft.rfft(data)), k = 1..7; W(0) = 80, W(8) = 4.
  const double re[7] = {-5.820908, -14.485281, 0.158858, 2.0, -12.644139, 2.485281, 10.306189};
  const double im[7] = {-13.893568, -10.485281, 1.180442, 2.0, 4.494151, -6.485281, 5.420140};
  EXPECT_NEAR(w[0], 80.0, 1e-4);
  EXPECT_NEAR(w[1], 4.0, 1e-4);
  for (int k = 1; k <= 7; ++k) {
    EXPECT_NEAR(w[static_cast<size_t>(2 * k)], re[k - 1], 1e-4) << k;
    EXPECT_NEAR(w[static_cast<size_t>(2 * k + 1)], im[k - 1], 1e-4) << k;
  }
  Real_FFT(w.data(), 16, -1);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(w[static_cast<size_t>(i)], 8.0f * data[static_cast<size_t>(i)], 1e-3) << i;
}

TEST(FFTSmooth, WeightsTheFrequenciesAsNumpyDoes) {
  std::vector<float> y = {5, 7, 6, 9, 14, 22, 30, 26, 18, 12, 10, 9, 11, 10, 9, 8, 8, 7, 7, 6};
  // numpy: irfft(rfft(y padded to 32) * max(0, 1 - (j 3 / 64)^2), Nyquist
  // max(0, 1 - 3^2/4)), then the end points from their neighbours.
  const double expected[20] = {6.81692, 6.81692,  6.27250,  9.11111, 14.14230, 22.14375, 29.09544,
                               25.87815, 18.06164, 12.33222, 9.93618, 9.31586, 10.68369, 10.09733,
                               8.92870, 8.13173,  7.87077,  7.10593, 6.97035, 6.97035};
  FFT_Smooth(Real_View{y.data(), 20, 1}, 20, 3.0f);
  for (int i = 0; i < 20; ++i) EXPECT_NEAR(y[static_cast<size_t>(i)], expected[i], 2e-4) << i;
  // Two points: both take the second value.
  std::vector<float> two = {3.0f, 5.0f};
  FFT_Smooth(Real_View{two.data(), 2, 1}, 2, 5.0f);
  EXPECT_EQ(two[0], 5.0f);
  EXPECT_EQ(two[1], 5.0f);
  std::vector<float> one = {4.0f};
  FFT_Smooth(Real_View{one.data(), 1, 1}, 1, 5.0f);
  EXPECT_EQ(one[0], 4.0f);
}

void put_profile(int k, const char* kind, const char* name, int n) {
  Diffraction_Pattern& p = Profile_Store.pattern(k);
  p = Diffraction_Pattern{};
  p.npts = n;
  p.x = korv::Array1<float>(n);
  p.y = korv::Array1<float>(n);
  for (int i = 1; i <= n; ++i) {
    p.x(i) = static_cast<float>(i);
    p.y(i) = i % 2 ? 100.0f : 120.0f;
  }
  p.y_min = 100.0f;
  p.y_max = 120.0f;
  Clear_Profile_Record(Profile_Store.profile(k));
  korv::set_text(Profile_Store.profile(k).kind, kind);
  korv::set_text(Profile_Store.profile(k).file_name, name);
}

struct SmoothingCommands : curvidex_test_dir::Plotter_Test {};

std::string file_text(const char* name) {
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(SmoothingCommands, NewProfileAllProfilesAndRefusals) {
  Clear_All_Profiles();
  put_profile(1, "DATA", "first.dat", 40);
  put_profile(2, "PRF", "fit.prf", 40);
  put_profile(3, "SMOO", "<smoothing>", 40);
  put_profile(4, "DATA", "short.dat", 4);
  Profile_Store.nperfiles = 4;
  std::vector<std::string> messages;
  Smoothing_Request r;
  r.fourier = true;
  r.efficiency_file = true;
  ASSERT_TRUE(Smooth_Profiles(r, messages));
  ASSERT_EQ(Profile_Store.nperfiles, 5);
  const Diffraction_Pattern& s = Profile_Store.pattern(5);
  EXPECT_EQ(korv::trimmed(Profile_Store.profile(5).kind), "SMOO");
  EXPECT_EQ(korv::trimmed(Profile_Store.profile(5).file_name), "<smoothing>");
  EXPECT_EQ(korv::trimmed(s.title), "Smoothing Fourier of first.dat");
  EXPECT_EQ(s.y_max, 120.0f);  // copied, not recomputed
  EXPECT_NEAR(s.y(20), 110.0f, 2.0f);  // the alternation smoothed away
  EXPECT_EQ(Profile_Store.pattern(1).y(20), 120.0f);
  // curvidex-2006.eff: I5, 0 in F14.5, raw / smoothed in F14.5.
  std::ifstream eff(Efficiency_File_Name);
  std::string line;
  ASSERT_TRUE(std::getline(eff, line));
  char expected[64];
  std::snprintf(expected, sizeof expected, "%5d%14.5f%14.5f", 1, 0.0, 100.0 / s.y(1));
  EXPECT_EQ(line, expected);

  // All profiles in place: the PRF one refused by name; the short one taken,
  // its four points left as they are by the five-point filter.
  messages.clear();
  r.all_profiles = true;
  r.fourier = false;
  ASSERT_TRUE(Smooth_Profiles(r, messages));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Profile fit.prf\ris of PRF type. It will be ignored");
  EXPECT_NE(Profile_Store.pattern(1).y(20), 120.0f);
  EXPECT_EQ(Profile_Store.pattern(2).y(20), 120.0f);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(Profile_Store.pattern(4).y(i), i % 2 ? 100.0f : 120.0f);

  struct Refusal {
    const char* kind;
    bool fourier;
    int window, points;
    const char* message;
  };
  const Refusal refusals[] = {{"PRF", false, 5, 40, "Operation not permitted over this profile type"},
                              {"RAW", true, 5, 40, "Operation not permitted over this profile type"},
                              {"DATA", true, 251, 40, "Incorrect value of parameter "},
                              {"DATA", true, 0, 40, "Incorrect value of parameter "}};
  for (const Refusal& f : refusals) {
    Clear_All_Profiles();
    put_profile(1, f.kind, "one.dat", f.points);
    Profile_Store.nperfiles = 1;
    Smoothing_Request q;
    q.fourier = f.fourier;
    q.window = f.window;
    messages.clear();
    EXPECT_FALSE(Smooth_Profiles(q, messages)) << f.message;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], f.message);
    EXPECT_EQ(Profile_Store.nperfiles, 1);
  }
  // Fewer than five points: the new profile is still made, its intensities
  // those of profile 1 (polynomial: unchanged; Fourier of two points: both
  // the second value).
  struct Short {
    bool fourier;
    int points;
    std::vector<float> y;
  } shorts[] = {{false, 4, {100, 120, 100, 120}}, {false, 1, {100}}, {true, 2, {120, 120}}};
  for (const Short& c : shorts) {
    Clear_All_Profiles();
    put_profile(1, "DATA", "few.dat", c.points);
    Profile_Store.nperfiles = 1;
    Smoothing_Request q;
    q.fourier = c.fourier;
    messages.clear();
    EXPECT_TRUE(Smooth_Profiles(q, messages)) << c.points;
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(Profile_Store.nperfiles, 2) << c.points;
    EXPECT_EQ(korv::trimmed(Profile_Store.profile(2).kind), "SMOO");
    EXPECT_EQ(korv::trimmed(Profile_Store.pattern(2).title), "Smoothing Fourier of few.dat");
    const korv::Array1<float>& y = Profile_Store.pattern(2).y;
    ASSERT_EQ(y.size(), c.points);
    for (int i = 1; i <= c.points; ++i) EXPECT_EQ(y(i), c.y[static_cast<size_t>(i - 1)]) << c.points << " " << i;
    for (int i = 1; i <= c.points; ++i) EXPECT_EQ(Profile_Store.pattern(1).y(i), i % 2 ? 100.0f : 120.0f);
  }
  // A full store takes no new profile.
  Profile_Store.nperfiles = Max_Profiles;
  put_profile(1, "DATA", "one.dat", 40);
  messages.clear();
  EXPECT_FALSE(Smooth_Profiles(Smoothing_Request{}, messages));
  EXPECT_EQ(messages.at(0), Store_Full_Message);
  EXPECT_EQ(Profile_Store.nperfiles, Max_Profiles);
  Clear_All_Profiles();
}

// Dialog 140: Fourier into a new profile with the efficiency file, which is
// replaced only after a Yes; a window outside 1..250 cannot be typed; the
// five-point filter on all profiles in place, its window field disabled.
TEST_F(SmoothingCommands, DialogAsksBeforeReplacingTheEfficiencyFile) {
  start_plotter("check 1647 1\nbutton 1\ncheck 1647 1\nbutton 1\nanswer no\n"
                "expect-refused\nset 1282 300\n"
                "set 1282 7\nselect 1020 2\nbutton 1\nanswer ok\n",
                CURVIDEX_RES);
  Clear_All_Profiles();
  put_profile(1, "DATA", "first.dat", 40);
  put_profile(2, "PRF", "fit.prf", 40);
  Profile_Store.nperfiles = 2;
  std::filesystem::remove(Efficiency_File_Name);
  Fourier_Smoothing(false, nullptr);
  ASSERT_EQ(Profile_Store.nperfiles, 3);
  ASSERT_TRUE(std::filesystem::exists(Efficiency_File_Name));
  std::ofstream(Efficiency_File_Name) << "kept\n";
  Fourier_Smoothing(false, nullptr);  // the file there: No keeps it, the profile is still made
  EXPECT_EQ(Profile_Store.nperfiles, 4);
  EXPECT_EQ(file_text(Efficiency_File_Name), "kept\n");
  const std::string log = korv::gui::recording_log();
  EXPECT_NE(log.find("curvidex-2006.eff exists. Replace it?"), std::string::npos) << log;
  Fourier_Smoothing(false, nullptr);
  EXPECT_NE(korv::gui::recording_log().find("<< set 1282 300 (refused: field 1282 holds a whole number in 1..250) expected"),
            std::string::npos)
      << korv::gui::recording_log();
  EXPECT_EQ(Profile_Store.nperfiles, 4);
  // All profiles, five-point filter: profile 1 in place, the PRF one named.
  const float before = Profile_Store.pattern(1).y(20);
  start_plotter("select 1020 2\nexpect-refused\nset 1282 9\nbutton 1\nanswer ok\n", CURVIDEX_RES);
  Polynomial_Smoothing(false, nullptr);
  EXPECT_NE(Profile_Store.pattern(1).y(20), before);
  EXPECT_EQ(Profile_Store.pattern(2).y(20), 120.0f);
  EXPECT_NE(korv::gui::recording_log().find("is of PRF type. It will be ignored"), std::string::npos);
  EXPECT_NE(korv::gui::recording_log().find("<< set 1282 9 (refused: field 1282 disabled) expected"), std::string::npos);
}

// The five-point filter's dialog leaves the efficiency box as the Fourier
// one shows it: it can be ticked, and no efficiency file is written.
TEST_F(SmoothingCommands, PolynomialDialogKeepsTheEfficiencyBox) {
  start_plotter("check 1647 1\nbutton 1\n", CURVIDEX_RES);
  Clear_All_Profiles();
  put_profile(1, "DATA", "first.dat", 40);
  Profile_Store.nperfiles = 1;
  std::filesystem::remove(Efficiency_File_Name);
  Polynomial_Smoothing(false, nullptr);
  const std::string log = korv::gui::recording_log();
  EXPECT_EQ(log.find("refused"), std::string::npos) << log;
  EXPECT_EQ(Profile_Store.nperfiles, 2);
  EXPECT_FALSE(std::filesystem::exists(Efficiency_File_Name));
  Clear_All_Profiles();
}

}  // namespace curvidex_smoothing_test
