// The final pass of a Laue phase: the listing lines with wavelength and
// correction, the bad-reflection and profile files and the Fourier records,
// on a hand-made set of six spots with their F^2 and corrections given.
#include "refine_laue_listing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_integrated_r_factors.h"
#include "refine_job_model.h"
#include "refine_laue.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_shell_state.h"
#include "refine_small_job_test_fixture.h"

namespace refine {
namespace refine_laue_listing_test {

constexpr int MaxR = 10;

struct Spot {
  int h, k, l;
  float fo, sig, ff, corr, lambda, s;
  int icod;
};
// In file order: a cluster (1 0 0), (0 1 0) of code 0, (0 0 1) closing
// with 250 against 2*60 + 1.5*20 = 150 (Dif/sig 20); (1 1 0) 100 against
// 80 (4); (1 1 1) below RMub sigma (not counted); (2 0 0) 60 against 30
// (15).  The largest Dif/sig is 20, the bad-reflection limit 12.
const Spot Spots[] = {
    {1, 0, 0, -1.0f, 1.0f, 60.0f, 2.0f, 1.0f, 0.125f, 1}, {0, 1, 0, -1.0f, 1.0f, 0.0f, 1.0f, 1.1f, 0.125f, 0},
    {0, 0, 1, 250.0f, 5.0f, 20.0f, 1.5f, 1.2f, 0.25f, 1},  {1, 1, 0, 100.0f, 5.0f, 40.0f, 2.0f, 1.3f, 0.177f, 1},
    {1, 1, 1, 2.0f, 5.0f, 10.0f, 1.0f, 1.4f, 0.2165f, 1},   {2, 0, 0, 60.0f, 2.0f, 10.0f, 3.0f, 1.5f, 0.125f, 1},
};
constexpr int NSpots = 6;

struct Laue_Listing : ::testing::Test {
  std::string code;
  std::filesystem::path home_, work_;
  void SetUp() override {
    // the correction file goes to the working directory
    home_ = std::filesystem::current_path();
    work_ = korv::test::scratch_directory("laue_listing");
    std::filesystem::current_path(work_);
    ASSERT_NO_FATAL_FAILURE(small_job_test::Allocate_Small_Job({.max_reflections = MaxR}));
    Job.Options.Cry = 1;
    Refine_Pattern_Type& pat = Job.Patterns(1);
    pat.Uni = 10;
    pat.Iwg = 0;
    Pattern_Phase_Type& pp = pat.Phase(1);
    pp.Irf = 4;
    pp.RMub = 1.0f;
    pp.RMua = 1.0f;
    pp.Contribution = 1;
    pp.Params.Values(1) = 1.0f;
    Refine_Phase_Type& f = Job.Phases(1);
    korv::set_text(f.Phase_Name, "Laue spots");
    korv::Set_SpaceGroup("P m -3 m", f.SpG);
    korv::set_crystal_cell(korv::Vec3f{{4.0f, 4.0f, 4.0f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, f.Cell, 'A');
    Phase_Pattern_Type& st = f.Pattern(1);
    st.Int_NRef = NSpots;
    Run_Arrays_Type& ra = Run_Arrays;
    for (int i = 0; i < NSpots; ++i) {
      const Spot& o = Spots[i];
      const int g = MaxR - i;
      ra.IREFS(g, 1) = Pack_Reflection_Code(o.h, o.k, o.l, 1, 1);
      ra.FOBS(g, 1) = o.fo;
      ra.SIGM(g, 1) = o.sig;
      ra.FF(g, 1) = o.ff;
      ra.CORR(g, 1) = o.corr;
      ra.ICOD(g, 1) = o.icod;
      ra.REFS(g, 4, 1) = o.s;
      ra.REFS(g, 5, 1) = o.lambda;
      if (o.icod != 0 && o.fo >= o.sig) {
        st.SumF2 += o.fo;
        st.SumF += std::sqrt(o.fo);
      }
    }
    for (int u : {7, 8}) korv::io::open_unit_memory(u);
    Message_Unit = 6;
    Message_Sink = [](std::string_view) {};
    code = ::testing::TempDir() + "laue_listing_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    korv::set_text(Control_File_Code, code);
    for (const char* ext : {"_bad_refl.hkl", ".prf"}) std::remove((code + ext).c_str());
  }
  void TearDown() override {
    for (int u : {7, 8, 9}) korv::io::close_unit(u);
    Message_Sink = nullptr;
    Deallocate_Run_Arrays();
    std::filesystem::current_path(home_);
    std::error_code ec;
    std::filesystem::remove_all(work_, ec);
  }
  // The lines of unit 7 after the Laue heading.
  static std::vector<std::string> listing() {
    const std::vector<std::string> out = korv::test::split_lines(korv::io::memory_contents(7));
    size_t at = 0;
    while (at < out.size() && out[at] != " => Ical= scale*Corr*F2=scale*Lp*Flux*Abs*Eff*Ext*F2") ++at;
    return at < out.size() ? std::vector<std::string>(out.begin() + long(at) + 1, out.end()) : std::vector<std::string>{};
  }
};

// Members with their wavelength and correction, the closing lines with
// Fo, G, Dif/sig and the mark; the bad-reflection file takes |Dif/sig| >
// 0.6 x 20; the profile file the counted spots by sin(theta)/lambda.
TEST_F(Laue_Listing, ListingBadReflectionsAndProfile) {
  Job.Patterns(1).Prf = 1;
  Laue_R_Factors(1, 1, 1);
  const std::vector<std::string> l = listing();
  ASSERT_GE(l.size(), 7u);
  EXPECT_EQ(l[0], "   h   k   l ivk   cod      Iobs         Ical       Ical(mag)     Dif/sig  Flux.Ext.Abs.Eff    "
                  "Sinthet/lamb     Lambda ");
  // a member: G = S CORR FF = 120, CORR 2, lambda 1
  int h, k, lx, kv, cod;
  float fo, G, M, ds, corr, s, lam;
  std::string mark;
  ASSERT_EQ(korv::io::read_fmt(l[1], "(4i4,i6,13x,f13.4,f14.4,14x,f12.5,a5,2f14.5)", h, k, lx, kv, cod, G, M, corr, mark,
                               s, lam),
            0)
      << l[1];
  EXPECT_EQ(h * 100 + k * 10 + lx, 100);
  EXPECT_FLOAT_EQ(G, 120.0f);
  EXPECT_FLOAT_EQ(corr, 2.0f);
  EXPECT_FLOAT_EQ(lam, 1.0f);
  EXPECT_EQ(l[1].find(" Excl"), std::string::npos) << l[1];
  // the member of code 0 is listed, excluded
  EXPECT_NE(l[2].find(" Excl"), std::string::npos) << l[2];
  // the closing (0 0 1): its own G 30, Dif/sig (250 - 150)/5
  ASSERT_EQ(korv::io::read_fmt(l[3], "(4i4,i6,2f13.4,2f14.4,f12.5,a5,2f14.5)", h, k, lx, kv, cod, fo, G, M, ds, corr,
                               mark, s, lam),
            0)
      << l[3];
  EXPECT_FLOAT_EQ(fo, 250.0f);
  EXPECT_FLOAT_EQ(G, 30.0f);
  EXPECT_FLOAT_EQ(ds, 20.0f);
  EXPECT_FLOAT_EQ(lam, 1.2f);
  EXPECT_NE(l[5].find(" Excl"), std::string::npos) << l[5];
  // bad reflections: (0 0 1) with 20 and (2 0 0) with 15, not (1 1 0) with 4
  const std::vector<std::string> bad = korv::test::read_lines(code + "_bad_refl.hkl");
  ASSERT_EQ(bad.size(), 7u);
  EXPECT_EQ(bad[3], "  => Ical= scale*Corr*F2=scale*Lp*Flux*Abs*Eff*Ext*F2");
  EXPECT_EQ(bad[4], "   h   k   l ivk   cod       Iobs          Ical       Dif/sig   ");
  EXPECT_EQ(bad[5], "   0   0   1   0     1     250.0000      30.0000       20.0000");
  EXPECT_EQ(bad[6], "   2   0   0   0     1      60.0000      30.0000       15.0000");
  // the profile file: (2 0 0) at 0.125, (1 1 0) at 0.177, (0 0 1) at 0.25
  const std::vector<std::string> prf = korv::test::read_lines(code + ".prf");
  ASSERT_EQ(prf.size(), 5u);
  const int want[3] = {200, 110, 1};
  const float ic[3] = {30.0f, 80.0f, 150.0f};
  for (int i = 0; i < 3; ++i) {
    float a, b, sg;
    ASSERT_EQ(korv::io::read_fmt(prf[size_t(i) + 2], "(f12.5,4f12.2,3i4,i5)", s, a, b, sg, ds, h, k, lx, kv), 0);
    EXPECT_EQ(h * 100 + k * 10 + lx, want[i]);
    EXPECT_FLOAT_EQ(b, ic[i]);
  }
}

// Fourier records of every closing spot, counted or not, the code-0 member
// left out: Fou 2 after the phase line; the cluster's Fo shared by the
// calculated values: r = sqrt(250/150), |Fo(1 0 0)| = r sqrt(60) = 10; the
// single (2 0 0): |Fo| = sqrt(10 x 60/30), sigma(|Fo|) = sigma(F^2)/(2|Fo|)
// with sigma(F^2) = 2 x 10/30 in the units of FF.  Fou 4 has no tag; Cry 0
// writes no record, only the phase line.  A closing spot of code 0, (1 1 0)
// given code 0, is left out like a member: no record of its own.
TEST_F(Laue_Listing, FourierRecords) {
  struct Case {
    int fou, cry;
    size_t lines;
    bool code0;
  } cases[] = {{2, 1, 6, false}, {-4, 1, 5, false}, {2, 0, 1, false}, {2, 1, 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fou * 100 + c.cry * 10 + c.code0);
    Job.Patterns(1).Fou = c.fou;
    Job.Options.Cry = c.cry;
    Run_Arrays.ICOD(MaxR - 3, 1) = c.code0 ? 0 : 1;
    korv::io::open_unit_memory(9);
    Laue_R_Factors(1, 1, 1);
    const std::vector<std::string> f = korv::test::split_lines(korv::io::memory_contents(9));
    korv::io::close_unit(9);
    ASSERT_EQ(f.size(), c.lines);
    for (const std::string& r : f) EXPECT_EQ(c.code0 && r.rfind("   1   1   0", 0) == 0, false) << r;
    if (c.code0) continue;
    if (c.fou == 2) {
      EXPECT_EQ(f[0], " Phase No.:   1 Laue spots" + std::string(20, ' '));
      if (c.cry == 0) continue;
      EXPECT_EQ(f[1], "   1   0   0   10.00    0.10");
      EXPECT_EQ(f[2].substr(0, 12), "   0   0   1");
      const double fo = std::sqrt(20.0), sig = (2.0 * 10.0 / 30.0) / (2.0 * fo);
      EXPECT_EQ(f[5], korv::io::fmt("(3i4,2f8.2)", 2, 0, 0, float(fo), float(sig)));
    } else {
      for (const std::string& r : f) EXPECT_EQ(r.size(), 48u) << r;
    }
  }
}

// A calculation job (Cry 4) opens no bad-reflection file; iPow 1 heads it
// and writes no line, and lists each closing spot on two lines.
TEST_F(Laue_Listing, CalculationJobAndPowderClusters) {
  Job.Options.Cry = 4;
  Laue_R_Factors(1, 1, 1);
  EXPECT_FALSE(korv::io::file_exists(code + "_bad_refl.hkl"));
  Job.Options.Cry = 1;
  Job.Phases(1).Pattern(1).ipow = 1;
  for (int i = 0; i < NSpots; ++i) Run_Arrays.FOBS(MaxR - i, 1) = Spots[i].fo;
  korv::io::open_unit_memory(7);
  Laue_R_Factors(1, 1, 1);
  EXPECT_EQ(korv::test::read_lines(code + "_bad_refl.hkl").size(), 5u);
  const std::vector<std::string> l = listing();
  ASSERT_GE(l.size(), 5u);
  float fo, ic, ds;
  ASSERT_EQ(korv::io::read_fmt(l[4], "(22x,2f13.4,14x,f14.4)", fo, ic, ds), 0) << l[4];
  EXPECT_FLOAT_EQ(fo, 250.0f);
  EXPECT_FLOAT_EQ(ic, 150.0f);
  EXPECT_FLOAT_EQ(ds, 20.0f);
}

}  // namespace refine_laue_listing_test

}  // namespace refine
