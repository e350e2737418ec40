// Microstructure file: apparent size of a pure Lorentzian size broadening
// by the Scherrer relation, the De Keijser limits, resolution-limited lines.
#include "refine_final_output.h"

#include <gtest/gtest.h>

#include <cmath>

#include "korv_io_format.h"
#include "korv_test_files.h"
#include "refine_output_test_job.h"

namespace refine_microstructure_file_test {

using namespace refine;
using namespace refine::output_test;
namespace io = korv::io;

class MicrostructureFile : public Output_Test {
 protected:
  // Three reflections of a Npr 7 phase; the widths of reflection k are set by the test.
  void job() { Make_Microstructure_Job(); }
};

struct Mic_Line {
  float s, hgo, hgi, hlo, hli, bg, bl, beta, bvo, size, strain;
  int h, k, l;
};
bool read_line(const std::string& t, Mic_Line& m) {
  float pos, hp, eta, ic, io_, btch;
  return io::read_fmt(t, "(9f10.4,f10.2,f10.4,3i6,2x,3f8.4,2f10.2,f10.4)", m.s, m.hgo, m.hgi, m.hlo, m.hli, m.bg, m.bl,
                      m.beta, m.bvo, m.size, m.strain, m.h, m.k, m.l, pos, hp, eta, ic, io_, btch) == 0;
}

TEST_F(MicrostructureFile, LorentzianSizeGivesTheScherrerSize) {
  job();
  // Reflection 3: the Lorentzian sample part vanishes (HLo = HLi): beta = betaG.
  Run_Arrays.HALFL(3, 1) = 0.05f;
  Run_Arrays.HALFG(3, 1) = 0.1f;
  int nph = 1;
  Final_Output(nph);
  const auto l = korv::test::read_lines("job1.mic");
  // Header, three lines, the size average (after a blank line), the strain
  // message (after a blank line) and its three reasons.
  ASSERT_EQ(l.size(), 51u + 3u + 2u + 5u);
  EXPECT_EQ(l[0], "!  MICRO-STRUCTURAL ANALYSIS FROM PRAVELIN (still under development!)");
  EXPECT_EQ(l[3].size(), 21u + 512u);
  // The De Keijser line of the header is a comment of 90 characters.
  EXPECT_EQ(l[26].rfind("!     ", 0), 0u);
  EXPECT_NE(l[26].find("De Keijser"), std::string::npos);
  EXPECT_EQ(l[26].size(), 90u);
  std::vector<Mic_Line> m(3);
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(read_line(l[static_cast<size_t>(51 + k)], m[static_cast<size_t>(k)])) << k;
  // D = 360 lambda / (pi^2 Y) for a pure Lorentzian size width Y / cos(theta):
  // 360 x 1.54056 / (pi^2 x 0.1) = 561.93 A, at every angle.
  for (const auto& x : m) EXPECT_NEAR(x.size, 561.93f, 0.02f);
  // De Keijser limits: betaG = 0 gives beta = betaL; betaL = 0 gives beta = betaG.
  EXPECT_FLOAT_EQ(m[0].bg, 0.0f);
  EXPECT_NEAR(m[0].beta, m[0].bl, 1e-4f);
  EXPECT_FLOAT_EQ(m[2].bl, 0.0f);
  EXPECT_NEAR(m[2].beta, m[2].bg, 1e-4f);
  // betaL = (pi/2)(HLo - HLi)(pi/180) cos(theta)/lambda x 1000 at 2theta 30:
  // 1.5708 x 0.15 x 0.0174533 x 0.965926 / 1.54056 x 1000 = 2.5785.
  EXPECT_NEAR(m[0].bl, 2.5785f, 2e-4f);
  EXPECT_EQ(l[54], "");
  EXPECT_EQ(l[55], "  Average apparent size   and standard deviation (anisotropy):    561.93 (     0.00)");
  EXPECT_EQ(l[56], "");
  EXPECT_EQ(l[57], "  Average apparent strain cannot be calculated! ");
  // The cap of the size diagram is the largest value the running sum of
  // the apparent sizes takes below 15000: 3 x 561.93 = 1685.79 A.
  EXPECT_NEAR(Microstructure_Accumulator.Size_Cap, 3 * 561.93f, 0.05f);
}

TEST_F(MicrostructureFile, ResolutionLimitedAndNoResolutionFile) {
  job();
  Run_Arrays.HALFL(2, 1) = 0.04f;  // below the instrumental 0.05
  int nph = 1;
  Final_Output(nph);
  const auto l = korv::test::read_lines("job1.mic");
  ASSERT_GT(l.size(), 53u);
  EXPECT_NE(l[52].find(" <- Resolution limited"), std::string::npos);
  EXPECT_EQ(l[52].substr(0, 8), "  0.6491");  // s = 1/d = 2 sin(30 deg) / 1.54056 at 2theta 60
  job();
  Job.Patterns(1).Res = 0;
  fs::remove("job1.mic");
  Final_Output(nph);
  EXPECT_FALSE(fs::exists("job1.mic"));
}


}  // namespace refine_microstructure_file_test
