// Reflection files of the final pass, read back with the formats they
// declare or that their layouts state.
#include "refine_final_output.h"

#include <gtest/gtest.h>

#include <cmath>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "refine_output_test_job.h"

namespace refine_output_reflections_test {

using namespace refine;
using namespace refine::output_test;
namespace io = korv::io;
using korv::test::read_lines;

class ReflectionFiles : public Output_Test {
 protected:
  // Two reflections of phase 1 (the second of the second wavelength); the
  // observed profile is the calculated one (YC net of the background on entry).
  void job(int npatt) {
    Make_Job(npatt, 1, 201, 10.0f, 0.05f, 20.0f,
             {{1, 1, 0, 1, 13.0f, 0.25f, 400.0f, 1}, {2, 0, 0, 1, 17.0f, 0.3f, 250.0f, 2}});
    for (int p = 1; p <= npatt; ++p) {
      Job.Patterns(p).Wdt = 2.0f;
      Run_Arrays.MLT(1, p) = 12;
      Run_Arrays.MLT(2, p) = 6;
    }
    Job.Options.Pcr = 0;
  }
  void run() {
    int nph = 1;
    Final_Output(nph);
  }
};

TEST_F(ReflectionFiles, IntegratedLayoutReadsBackWithItsOwnFormatLine) {
  job(1);
  Job.Patterns(1).Hkl = 4;
  run();
  const auto l = read_lines("job.hkl");
  ASSERT_EQ(l.size(), 5u);  // two head lines, format, wavelength, one reflection of the first wavelength
  const std::string format(korv::trimmed(l[2]));
  EXPECT_EQ(format, "(3i4,2f14.4,i4)");
  EXPECT_EQ(l[3], "  1.5406   0   0");
  int h = 0, k = 0, m = 0, flag = 0;
  float f2 = 0, sig = 0;
  ASSERT_EQ(io::read_fmt(l[4], format, h, k, m, f2, sig, flag), 0);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(k, 1);
  EXPECT_EQ(m, 0);
  EXPECT_FLOAT_EQ(f2, 400.0f);  // FF as stored
  EXPECT_EQ(flag, 1);
}

TEST_F(ReflectionFiles, RefinementListOfBothWavelengths) {
  job(1);
  Job.Patterns(1).Hkl = 1;
  Job.Patterns(1).Ioc = 1;  // the listing reaches the reflections
  run();
  const auto l = read_lines("job.hkl");
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0].substr(0, 27), " Pattern#  1 Phase No.:  1 ");
  EXPECT_EQ(l[2], " Code h   k   l  Mult     D(A)      2T         HW          Iobs       Icalc     io-ic");
  int code = 0, h = 0, k = 0, m = 0, mult = 0;
  float d = 0, pos = 0, hw = 0, io_ = 0, ic = 0, diff = 0;
  ASSERT_EQ(io::read_fmt(l[4], "(i3,3i4,i6,f10.6,f10.3,f10.6,3f12.1)", code, h, k, m, mult, d, pos, hw, io_, ic, diff), 0);
  EXPECT_EQ(code, 2);  // the second wavelength's reflection, with its code
  EXPECT_EQ(h, 2);
  EXPECT_EQ(mult, 6);
  EXPECT_NEAR(pos, 17.0f, 1e-3f);
  EXPECT_NEAR(hw, 0.3f, 1e-6f);
  EXPECT_NEAR(io_, ic, 0.05f);
  // 250 counts over a window of +-2 H: erf(2 sqrt(ln 16)) of them.
  EXPECT_NEAR(ic, 250.0f, 0.5f);
  EXPECT_EQ(l[5], "        ");
  // FOBS = FF / a of a listed reflection, a = 1 for a profile that matches.
  EXPECT_NEAR(Run_Arrays.FOBS(1, 1), 400.0f, 0.05f);
}

TEST_F(ReflectionFiles, FlagTenWritesNothingAndPatternsGetTheirSuffix) {
  job(2);
  Job.Patterns(1).Hkl = 10;
  Job.Patterns(2).Hkl = 2;
  Job.Patterns(2).Fou = 2;
  run();
  EXPECT_FALSE(fs::exists("job_1.hkl"));
  EXPECT_FALSE(fs::exists("job.hkl"));
  const auto l = read_lines("job_2.hkl");
  ASSERT_EQ(l.size(), 4u);  // the second wavelength's reflection is left out
  EXPECT_EQ(l[2], "   h   k   l    Mult  sinT/lamb    2T       Fwhm         F2      sf2");
  int h = 0, k = 0, m = 0, mult = 0;
  float s = 0, pos = 0, hw = 0, f2 = 0, sig = 0;
  ASSERT_EQ(io::read_fmt(l[3], "(3i4,i8,f10.5,f10.4,f10.5,f12.3,f12.3)", h, k, m, mult, s, pos, hw, f2, sig), 0);
  EXPECT_EQ(mult, 12);
  // sin(theta)/lambda = 1/(2d) at 13 degrees 2theta: sin(6.5 deg)/1.54056.
  EXPECT_NEAR(s, std::sin(6.5 * M_PI / 180.0) / 1.54056, 2e-5);
  const auto f = read_lines("job_2.fou");
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0], " Phase No.:   1 Phase 1" + std::string(23, ' '));
  float fo = 0, sf = 0;
  ASSERT_EQ(io::read_fmt(f[1], "(3i4,2f8.2)", h, k, m, fo, sf), 0);
  EXPECT_NEAR(fo, 20.0f, 0.02f);  // sqrt(400)
}

TEST_F(ReflectionFiles, ProfileMatchingPhaseFileWithItsFloors) {
  job(1);
  Job.Phases(1).Jbt = 2;  // profile matching: u = I/a, e = sigma
  Job.Patterns(1).Phase(1).Params.Values(1) = 0.0f;  // a vanishing intensity
  run();
  const auto l = read_lines("job1.hkl");
  ASSERT_EQ(l.size(), 3u);  // two head lines, the first wavelength's reflection
  EXPECT_EQ(l[0].substr(0, 28), " Pattern#  1 Phase No.:   1 ");
  EXPECT_NE(l[1].find("  SPGr: P m -3 m  <-- The number of effective reflections may be lower"), std::string::npos);
  int h = 0, k = 0, m = 0, mult = 0;
  float u = 0, e = 0, pos = 0, hw = 0;
  ASSERT_EQ(io::read_fmt(l[2], "(3i4,i5,2f15.3,2(1x,f12.4))", h, k, m, mult, u, e, pos, hw), 0);
  EXPECT_FLOAT_EQ(u, 0.001f);
  EXPECT_FLOAT_EQ(e, 0.002f);
  EXPECT_NEAR(pos, 13.0f, 1e-4f);
  EXPECT_NEAR(hw, 0.25f, 1e-4f);
}

TEST_F(ReflectionFiles, MagneticPhaseWritesItsCalculatedStructureFactor) {
  // A magnetic phase (Isy not 0) of a pattern that is not integrated keeps
  // the observed F^2 in the imaginary part, but only after the lines of the
  // reflection and Fourier files have taken the calculated A, B.
  struct Case {
    int isy, irf;
    bool observed_kept;
  };
  for (const Case& t : {Case{-1, 0, true}, Case{1, -1, true}, Case{-1, 1, false}, Case{0, 0, false}}) {
    SCOPED_TRACE(::testing::Message() << t.isy << " " << t.irf);
    job(1);
    Job.Phases(1).Isy = t.isy;
    Job.Patterns(1).Phase(1).Irf = t.irf;
    Job.Patterns(1).Hkl = 3;
    Job.Patterns(1).Fou = 3;
    Run_Arrays.ASFA(1, 1) = 12.0f;  // |F| = 20, F^2 = 400 = FF
    Run_Arrays.BSFA(1, 1) = 16.0f;
    run();
    const auto l = read_lines("job.hkl");
    ASSERT_EQ(l.size(), 4u);  // two head lines, the column head, the first wavelength's reflection
    EXPECT_EQ(l[2], "   h   k   l    Mult    Freal       Fimag        2T            Intensity  Code");
    int h = 0, k = 0, m = 0, mult = 0, code = 0;
    float a = 0, b = 0, pos = 0, ic = 0;
    ASSERT_EQ(io::read_fmt(l[3], "(3i4,i8,3f12.4,f16.4,i5)", h, k, m, mult, a, b, pos, ic, code), 0);
    EXPECT_FLOAT_EQ(a, 12.0f);
    EXPECT_FLOAT_EQ(b, 16.0f);
    const auto f = read_lines("job.fou");
    ASSERT_EQ(f.size(), 2u);
    float fa = 0, fb = 0, fo = 0, s = 0;
    ASSERT_EQ(io::read_fmt(f[1], "(3i4,3f12.4,f8.5)", h, k, m, fa, fb, fo, s), 0);
    EXPECT_FLOAT_EQ(fa, 12.0f);
    EXPECT_FLOAT_EQ(fb, 16.0f);
    EXPECT_NEAR(fo, 20.0f, 0.02f);  // |F| / a with a = 1
    // Iobs / (REFS3 Scale CORR) = 400 for the profile that matches.
    if (t.observed_kept)
      EXPECT_NEAR(Run_Arrays.BSFA(1, 1), 400.0f, 0.5f);
    else
      EXPECT_FLOAT_EQ(Run_Arrays.BSFA(1, 1), 16.0f);
    io::close_unit(10);
    io::close_unit(9);
  }
}

}  // namespace refine_output_reflections_test
