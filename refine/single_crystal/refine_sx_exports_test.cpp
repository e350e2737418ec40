// Fourier and maximum-entropy records of the final R-factor pass, the merge
// of the Fourier file and the R_Mag factor of flipping ratios.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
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
#include "refine_magnetic_kernel.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_shell_state.h"
#include "refine_small_job_test_fixture.h"

namespace refine {
namespace refine_sx_exports_test {

constexpr int MaxR = 8;

struct Obs {
  int h, k, l;
  float fo, sig, ff;
  int icod;
  float s = 0.1f;
};

struct Export_Job : ::testing::Test {
  std::string code;
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(small_job_test::Allocate_Small_Job({.max_reflections = MaxR}));
    Job.Patterns(1).Job = 1;  // neutrons: Friedel pairs merge
    Job.Patterns(1).Iwg = 0;
    Pattern_Phase_Type& pp = Job.Patterns(1).Phase(1);
    pp.Irf = 4;
    pp.RMub = 1.0f;
    pp.RMua = 1.0f;
    pp.Params.Values(1) = 1.0f;
    Refine_Phase_Type& f = Job.Phases(1);
    f.Jbt = 2;
    korv::Set_SpaceGroup("P m -3 m", f.SpG);
    korv::set_crystal_cell(korv::Vec3f{{4.0f, 4.0f, 4.0f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, f.Cell, 'A');
    for (int u : {7, 8}) korv::io::open_unit_memory(u);
    Message_Unit = 6;
    Message_Sink = [](std::string_view) {};
    code = ::testing::TempDir() + "sxexp_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    korv::set_text(Control_File_Code, code);
  }
  void TearDown() override {
    for (int u : {7, 8, 9}) korv::io::close_unit(u);
    Message_Sink = nullptr;
    Integrated_MEM = Integrated_MEM_Hooks{};
    Deallocate_Run_Arrays();
  }
  static void load(std::initializer_list<Obs> obs) {
    Phase_Pattern_Type& st = Job.Phases(1).Pattern(1);
    st.Int_NRef = static_cast<int>(obs.size());
    st.SumF2 = st.SumF = 0.0f;
    int g = MaxR;
    for (const Obs& o : obs) {
      Run_Arrays.IREFS(g, 1) = Pack_Reflection_Code(o.h, o.k, o.l, 1, 1);
      Run_Arrays.FOBS(g, 1) = o.fo;
      Run_Arrays.SIGM(g, 1) = o.sig;
      Run_Arrays.FF(g, 1) = o.ff;
      Run_Arrays.CORR(g, 1) = 1.0f;
      Run_Arrays.ICOD(g, 1) = o.icod;
      Run_Arrays.REFS(g, 4, 1) = o.s;
      if (o.icod != 0 && o.fo >= o.sig) {
        st.SumF2 += o.fo;
        st.SumF += std::sqrt(o.fo);
      }
      --g;
    }
  }
  struct Row {
    int h, k, l;
    float Fc, phi, Fo, sig;
  };
  // Records of Fou 1, (3i5,4f10.4).
  static std::vector<Row> type1_rows(const std::string& text) {
    std::vector<Row> rows;
    for (const std::string& l : korv::test::split_lines(text)) {
      Row r{};
      if (korv::io::read_fmt(l, "(3i5,4f10.4)", r.h, r.k, r.l, r.Fc, r.phi, r.Fo, r.sig) == 0) rows.push_back(r);
    }
    return rows;
  }
};

// A cluster of two counted members (F^2 30 and 10, Ic 40) observed as 90
// shares it as r = 1.5: |Fo| = 1.5 sqrt(30) and 1.5 sqrt(10); a member of
// code 0 in it gives no record.  sigma(|Fo|) = sigma(F^2)/(2|Fo|) of each
// member's share of sigma: 4*30/40/(3 sqrt 30) and 4*10/40/(3 sqrt 10).  A
// single observation F^2 100, sigma 10, |Fc| 10: sigma(|Fo|) = 10/20 = 0.5.
TEST_F(Export_Job, ClusterIntensityIsSharedByTheCalculatedValues) {
  load({{1, 0, 0, -1.0f, 1.0f, 30.0f, 1},
        {2, 0, 0, -1.0f, 1.0f, 0.0f, 0},
        {0, 1, 0, 90.0f, 4.0f, 10.0f, 1},
        {1, 1, 0, 100.0f, 10.0f, 100.0f, 1}});
  Job.Patterns(1).Fou = 1;
  korv::io::open_unit_memory(9);
  Integrated_R_Factors(1, 1, 1);
  const std::vector<Row> rows = type1_rows(korv::io::memory_contents(9));
  ASSERT_EQ(rows.size(), 3u) << korv::io::memory_contents(9);
  EXPECT_EQ(rows[0].h, 1);
  EXPECT_EQ(rows[1].k, 1);
  EXPECT_NEAR(rows[0].Fo, 1.5 * std::sqrt(30.0), 1e-4);
  EXPECT_NEAR(rows[1].Fo, 1.5 * std::sqrt(10.0), 1e-4);
  EXPECT_NEAR(rows[0].Fc, std::sqrt(30.0), 1e-4);
  EXPECT_NEAR(rows[0].sig, 1.0 / std::sqrt(30.0), 1e-4);
  EXPECT_NEAR(rows[1].sig, 1.0 / (3.0 * std::sqrt(10.0)), 1e-4);
  EXPECT_EQ(rows[2].h, 1);
  EXPECT_EQ(rows[2].k, 1);
  EXPECT_NEAR(rows[2].Fo, 10.0, 1e-4);
  EXPECT_NEAR(rows[2].sig, 0.5, 1e-4);
}

// The other layouts by Fou, each record read back with its format on the
// same observation (|Fo| = |Fc| = 10, sigma 0.5, phase 30 degrees, A =
// 8.66, B = 5, s = 0.25), after the phase's head line with Fou 2; the
// tagged layouts end in four blanks and the five-character mark.
TEST_F(Export_Job, LayoutsByFou) {
  load({{1, 2, 3, 100.0f, 10.0f, 100.0f, 1, 0.25f}});
  Run_Arrays.ASFA(MaxR, 1) = 8.660254f;
  Run_Arrays.BSFA(MaxR, 1) = 5.0f;
  Run_Arrays.FHASEN(MaxR, 1) = static_cast<float>(30.0 * M_PI / 180.0);
  struct Case {
    int fou;
    const char* format;
    size_t width;  // characters of the record
    std::vector<float> values;
  } cases[] = {
      {2, "(3i4,2f8.2)", 28, {10.0f, 0.5f}},
      {3, "(3i4,3f10.4,f8.5)", 50, {8.6603f, 5.0f, 10.0f, 0.25f}},
      {4, "(3i4,3f12.4)", 57, {10.0f, 10.0f, 30.0f}},
      {-5, "(3i4,5f14.6)", 91, {10.0f, 30.0f, 10.0f, 0.5f, 0.25f}},
      {6, "(3i4,3f14.6)", 63, {8.660254f, 5.0f, 0.5f}},
      {-6, "(3i4,3f14.6)", 63, {0.0f, 0.0f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fou);
    Job.Patterns(1).Fou = c.fou;
    std::vector<std::string> mem;
    Integrated_MEM.Data = [](int, int) { return 1; };
    Integrated_MEM.Line = [&mem](int h, int k, int l, float fr, float fi, float sg, std::string_view tail) {
      mem.push_back(korv::io::fmt("(3i4,3f14.6,a)", h, k, l, fr, fi, sg, tail));
    };
    // a file: |Fou| 6 closes unit 9 after the last phase
    const std::string name = code + std::to_string(c.fou + 10) + ".fou";
    korv::io::OpenSpec how;
    how.status = korv::io::FileStatus::Replace;
    how.action = korv::io::FileAction::Write;
    ASSERT_EQ(korv::io::open_unit(9, name, how), 0);
    Integrated_R_Factors(1, 1, 1);
    EXPECT_EQ(korv::io::unit_connected(9), std::abs(c.fou) != 6);
    korv::io::close_unit(9);
    const std::vector<std::string> lines = korv::test::read_lines(name);
    // Fou 1 and 2 open the phase with its number and name
    const bool head = std::abs(c.fou) == 1 || std::abs(c.fou) == 2;
    ASSERT_EQ(lines.size(), head ? 2u : 1u);
    if (head) {
      EXPECT_EQ(lines[0].rfind(" Phase No.:   1 ", 0), 0u) << lines[0];
    }
    const std::string& line = lines.back();
    EXPECT_EQ(line.size(), c.width) << line;
    int h = 0, k = 0, l = 0;
    float v[5] = {};
    int ios = 0;
    switch (c.values.size()) {
      case 2: ios = korv::io::read_fmt(line, c.format, h, k, l, v[0], v[1]); break;
      case 3: ios = korv::io::read_fmt(line, c.format, h, k, l, v[0], v[1], v[2]); break;
      case 4: ios = korv::io::read_fmt(line, c.format, h, k, l, v[0], v[1], v[2], v[3]); break;
      default: ios = korv::io::read_fmt(line, c.format, h, k, l, v[0], v[1], v[2], v[3], v[4]); break;
    }
    ASSERT_EQ(ios, 0) << line;
    EXPECT_EQ(h * 100 + k * 10 + l, 123);
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_NEAR(v[i], c.values[i], 2e-5f) << i;
    if (c.width > 60) {
      EXPECT_EQ(line.substr(line.size() - 9), std::string(9, ' '));
    }
    if (std::abs(c.fou) == 6) {
      ASSERT_EQ(mem.size(), 1u);
      EXPECT_EQ(mem[0], line);
    } else {
      EXPECT_TRUE(mem.empty());
    }
  }
}

// Fou 5 after the last phase: the Fourier file is merged under the phase's
// group ((1 0 0) with (0 -1 0): |Fo| 10 and 11 with sigma 0.1 and 1/11,
// weighted mean (100*10 + 121*11)/221) and the .mrg report written; Fou -5
// writes the same records and leaves them.
TEST_F(Export_Job, TypeFiveFileIsMergedAfterTheLastPhase) {
  const float s1 = 0.125f, s2 = std::sqrt(2.0f) / 8.0f;
  for (int fou : {5, -5}) {
    SCOPED_TRACE(fou);
    load({{1, 0, 0, 100.0f, 2.0f, 25.0f, 1, s1}, {1, 1, 0, 64.0f, 2.0f, 16.0f, 1, s2},
          {0, -1, 0, 121.0f, 2.0f, 25.0f, 1, s1}});
    Job.Patterns(1).Fou = fou;
    const std::string fou_file = code + std::to_string(fou) + ".fou";
    korv::io::OpenSpec how;
    how.status = korv::io::FileStatus::Replace;
    how.action = korv::io::FileAction::Write;
    ASSERT_EQ(korv::io::open_unit(9, fou_file, how), 0);
    Integrated_R_Factors(1, 1, 1);
    EXPECT_FALSE(korv::io::unit_connected(9) && fou == 5);
    korv::io::close_unit(9);
    const std::vector<std::string> lines = korv::test::read_lines(fou_file);
    if (fou == -5) {
      ASSERT_EQ(lines.size(), 3u);
      EXPECT_EQ(lines[2].substr(0, 12), "   0  -1   0");
      continue;
    }
    ASSERT_EQ(lines.size(), 2u) << korv::test::read_file(fou_file);
    int h, k, l;
    float mean, fc, ph;
    ASSERT_EQ(korv::io::read_fmt(lines[0], "(3i4,2f14.8,f12.4)", h, k, l, mean, fc, ph), 0);
    EXPECT_EQ(h, 1);
    EXPECT_NEAR(mean, (100.0 * 10.0 + 121.0 * 11.0) / 221.0, 1e-4);
    EXPECT_NEAR(fc, 5.0, 1e-6);
    ASSERT_EQ(korv::io::read_fmt(lines[1], "(3i4,2f14.8,f12.4)", h, k, l, mean, fc, ph), 0);
    EXPECT_EQ(k, 1);
    EXPECT_NEAR(mean, 8.0, 1e-5);
    const std::string mrg = korv::test::read_file(code + ".mrg");
    EXPECT_NE(mrg.find(" => Number of reflections read               :      3"), std::string::npos) << mrg;
    EXPECT_NE(mrg.find(" => Number of valid independent   reflections:      2"), std::string::npos) << mrg;
    EXPECT_NE(mrg.find(" => Number of equivalent          reflections:      2"), std::string::npos) << mrg;
    EXPECT_NE(mrg.find("Information on Space Group"), std::string::npos);
  }
}

// Flipping ratios with Fou 6: the magnetic moduli ALFI against ASFA give
// R_Mag = 100 (0.2 + 0.2)/2.0 = 20, reported in the summary; the records
// go to unit 9 and the maximum-entropy set, which both close after the
// last phase.
TEST_F(Export_Job, FlippingRatiosGiveRMag) {
  load({{1, 0, 0, 1.3f, 0.02f, 1.0f, 1}, {0, 0, 1, 0.7f, 0.02f, 1.0f, 1}});
  Job.Phases(1).Pattern(1).itypd = 2;
  Run_Arrays.ALFI(MaxR, 1) = 1.2f;
  Run_Arrays.ASFA(MaxR, 1) = 1.0f;
  Run_Arrays.BETI(MaxR, 1) = 0.05f;
  Run_Arrays.ALFI(MaxR - 1, 1) = -0.8f;
  Run_Arrays.ASFA(MaxR - 1, 1) = -1.0f;
  Job.Patterns(1).Fou = 6;
  int opened = 0, closed = 0;
  std::vector<float> fr;
  Integrated_MEM.Data = [&opened](int, int) { return ++opened; };
  Integrated_MEM.Line = [&fr](int, int, int, float a, float b, float, std::string_view) {
    fr.push_back(a);
    EXPECT_EQ(b, 0.0f);
  };
  Integrated_MEM.Close = [&closed] { ++closed; };
  korv::io::open_unit_memory(9);
  const Integrated_R_Type r = Integrated_R_Factors(1, 1, 1);
  EXPECT_NEAR(r.R_Mag, 20.0f, 1e-4f);
  EXPECT_NE(korv::io::memory_contents(8).find("R_Mag-factor      = 100 x"), std::string::npos);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(korv::io::unit_connected(9));
  ASSERT_EQ(fr.size(), 2u);
  EXPECT_NEAR(fr[0], 1.2f, 1e-6f);
  EXPECT_NEAR(fr[1], -0.8f, 1e-6f);
}

// A constant-wavelength powder cluster (iPow 1) of three peaks (FOBS -1, -1,
// 250): two one-line member entries, then the closing entry's two lines,
// the second with 250, the cluster total 60 + 50 + 100 and Dif/sig (250 -
// 210)/5 = 8.  An observation not counted is listed with " Excl", and
// neither it nor the members reach the profile file; iPow 1 heads the
// bad-reflection file and lists no observation in it.
TEST_F(Export_Job, PowderClusterListingAndProfileFile) {
  Job.Phases(1).Pattern(1).ipow = 1;
  Job.Patterns(1).Prf = 1;
  korv::set_text(Job.Options.Title, "COMM LaMnO3 clusters");
  load({{1, 0, 0, -1.0f, 1.0f, 60.0f, 1, 0.30f}, {0, 1, 0, -1.0f, 1.0f, 50.0f, 1, 0.30f},
        {0, 0, 1, 250.0f, 5.0f, 100.0f, 1, 0.30f}, {1, 1, 0, 2.0f, 5.0f, 10.0f, 1, 0.20f},
        {1, 1, 1, 40.0f, 2.0f, 20.0f, 1, 0.10f}});
  Integrated_R_Factors(1, 1, 1);
  const std::vector<std::string> out = korv::test::split_lines(korv::io::memory_contents(7));
  size_t head = 0;
  while (head < out.size() && out[head].find(" => F2cal= scale*Corr*F2") == std::string::npos) ++head;
  ASSERT_LT(head + 6, out.size());
  const std::string* l = &out[head + 2];  // the title, then the column heads on one line
  EXPECT_EQ(l[0].substr(0, 16), "   1   0   0   0");
  EXPECT_EQ(l[1].substr(0, 16), "   0   1   0   0");
  EXPECT_EQ(l[2].substr(0, 16), "   0   0   1   0");
  float fo = 0, ic = 0, ds = 0;
  ASSERT_EQ(korv::io::read_fmt(l[3], "(22x,2f13.4,14x,f14.4)", fo, ic, ds), 0) << l[3];
  EXPECT_FLOAT_EQ(fo, 250.0f);
  EXPECT_FLOAT_EQ(ic, 210.0f);
  EXPECT_FLOAT_EQ(ds, 8.0f);
  EXPECT_NE(l[4].find(" Excl"), std::string::npos) << l[4];
  // the profile file: title from its fifth character, counted entries by s
  const std::vector<std::string> prf = korv::test::read_lines(code + ".prf");
  ASSERT_EQ(prf.size(), 4u);
  EXPECT_EQ(prf[0], " LaMnO3 clusters");
  float s1, a, b, sg, d;
  int h, k, lx, kv;
  ASSERT_EQ(korv::io::read_fmt(prf[2], "(f12.5,4f12.2,3i4,i5)", s1, a, b, sg, d, h, k, lx, kv), 0);
  EXPECT_FLOAT_EQ(s1, 0.1f);
  EXPECT_EQ(h * 100 + k * 10 + lx, 111);
  ASSERT_EQ(korv::io::read_fmt(prf[3], "(f12.5,4f12.2,3i4,i5)", s1, a, b, sg, d, h, k, lx, kv), 0);
  EXPECT_FLOAT_EQ(s1, 0.3f);
  EXPECT_FLOAT_EQ(a, 250.0f);
  EXPECT_FLOAT_EQ(b, 210.0f);
  EXPECT_FLOAT_EQ(sg, 5.0f);
  EXPECT_EQ(h * 100 + k * 10 + lx, 1);
  const std::vector<std::string> bad = korv::test::read_lines(code + "_bad_refl.hkl");
  ASSERT_EQ(bad.size(), 5u);
  EXPECT_EQ(bad[0], "  LIST OF REFLECTIONS WITH DELTA/SIGMA > 0.60*max(DELTA/SIGMA)");
  EXPECT_EQ(bad[4], "   h   k   l ivk   cod      F2obs         F2cal       Dif/sig   ");
}

// Single-crystal F^2 (iPow 0) with a cluster: 001 (F2obs 250) closes the
// cluster of 100 (F2cal 60, FOBS -1) and itself (F2cal 100), so Ic = 160 and
// Dif/sig = (250 - 160)/5 = 18, the largest.  The bad-reflection line, like
// the listing's, gives the observation's own F2cal, 100.
TEST_F(Export_Job, BadReflectionOfAClusterGivesItsOwnF2cal) {
  load({{1, 0, 0, -1.0f, 1.0f, 60.0f, 1}, {0, 0, 1, 250.0f, 5.0f, 100.0f, 1}, {1, 1, 1, 40.0f, 2.0f, 40.0f, 1}});
  Integrated_R_Factors(1, 1, 1);
  const std::vector<std::string> bad = korv::test::read_lines(code + "_bad_refl.hkl");
  ASSERT_EQ(bad.size(), 6u);
  EXPECT_EQ(bad[5], "   0   0   1   0     1     250.0000     100.0000       18.0000");
}

// Single-crystal F^2 with the largest |Dif/sig| 5: -3.2 goes to the
// bad-reflection file (3.2 > 0.6 x 5), 2.9 does not; all three are in
// the profile file.
TEST_F(Export_Job, BadReflectionsAgainstTheLargestDifference) {
  // Dif/sig: (100 - 75)/5 = 5, (84 - 100)/5 = -3.2, (64.5 - 50)/5 = 2.9
  load({{1, 0, 0, 100.0f, 5.0f, 75.0f, 1}, {0, 1, 1, 84.0f, 5.0f, 100.0f, 1}, {1, 1, 1, 64.5f, 5.0f, 50.0f, 1}});
  Job.Patterns(1).Prf = 1;
  Integrated_R_Factors(1, 1, 0);  // the cycles' pass
  Integrated_R_Factors(1, 1, 1);
  const std::string bad = korv::test::read_file(code + "_bad_refl.hkl");
  EXPECT_NE(bad.find("   1   0   0   0     1     100.0000      75.0000        5.0000"), std::string::npos) << bad;
  EXPECT_NE(bad.find("   0   1   1   0     1      84.0000     100.0000       -3.2000"), std::string::npos) << bad;
  EXPECT_EQ(bad.find("   1   1   1   0"), std::string::npos) << bad;
  EXPECT_EQ(korv::test::read_lines(code + ".prf").size(), 5u);  // title, heading, three entries
}

// The threshold is 0.6 of the largest |Dif/sig| of the last pass of the
// cycles, not of the final values: the final Dif/sig are 5, -3.2, 2.9 and 0
// (100 against 75, 84 against 100, 64.5 against 50, 40 against 40, sigma 5
// and 2).  A last cycle whose 100 stood against 70 (6, threshold 3.6) lists
// 100 0 0 alone; one whose 100 stood against 85 (3, and 3.2 the largest:
// 1.92) lists the three; a run whose cycles made no such pass (largest 0)
// lists every counted observation that differs at all.
TEST_F(Export_Job, BadReflectionsAgainstTheLastPassOfTheCycles) {
  struct Case {
    float cycle_ff;  // calculated value of 1 0 0 in the cycles' pass; 0: no pass
    bool listed[4];
  };
  const Case cases[] = {{70.0f, {true, false, false, false}},
                        {85.0f, {true, true, true, false}},
                        {0.0f, {true, true, true, false}}};
  const char* rows[] = {"   1   0   0   0     1     100.0000      75.0000        5.0000",
                        "   0   1   1   0     1      84.0000     100.0000       -3.2000",
                        "   1   1   1   0     1      64.5000      50.0000        2.9000",
                        "   1   1   0   0     1      40.0000      40.0000        0.0000"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cycle_ff);
    Max_Dif_Sig = 0.0f;
    if (c.cycle_ff > 0.0f) {
      load({{1, 0, 0, 100.0f, 5.0f, c.cycle_ff, 1}, {0, 1, 1, 84.0f, 5.0f, 100.0f, 1},
            {1, 1, 1, 64.5f, 5.0f, 50.0f, 1}, {1, 1, 0, 40.0f, 2.0f, 40.0f, 1}});
      Integrated_R_Factors(1, 1, 0);
    }
    load({{1, 0, 0, 100.0f, 5.0f, 75.0f, 1}, {0, 1, 1, 84.0f, 5.0f, 100.0f, 1}, {1, 1, 1, 64.5f, 5.0f, 50.0f, 1},
          {1, 1, 0, 40.0f, 2.0f, 40.0f, 1}});
    Integrated_R_Factors(1, 1, 1);
    const std::string bad = korv::test::read_file(code + "_bad_refl.hkl");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bad.find(rows[i]) != std::string::npos, c.listed[i]) << rows[i] << "\n" << bad;
  }
}

// The magnetic interaction vector of the listing: cubic a = 4 A, H = (1 0
// 0), Mhv = (1 + i/2, 2, 3 - i) as the magnetic kernel stored it: mu =
// Mhv/4, e = GR H/|H| = (1/4, 0, 0), e^ . mu = 4 x mu_x, so mu_perp =
// (0, mu_y, mu_z) and the listed vector (0, 2, 3 - i), real and imaginary
// parts side by side: the component along H is gone.
TEST_F(Export_Job, InteractionVectorDropsTheComponentAlongH) {
  load({{1, 0, 0, 100.0f, 5.0f, 100.0f, 1}});
  const std::complex<float> M[3] = {{1.0f, 0.5f}, {2.0f, 0.0f}, {3.0f, -1.0f}};
  Store_Magnetic_Structure_Factor(1, MaxR, M);
  Integrated_R_Factors(1, 1, 1);
  Clear_Magnetic_Structure_Factors();
  const std::string out = korv::io::memory_contents(7);
  const auto at = out.find("\n   1   0   0   0     1");
  ASSERT_NE(at, std::string::npos) << out;
  const std::string line = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
  float v[12];
  ASSERT_EQ(korv::io::read_fmt(line.substr(line.size() - 2 * 72 - 2), "(6f12.5,2x,6f12.5)", v[0], v[1], v[2], v[3], v[4],
                               v[5], v[6], v[7], v[8], v[9], v[10], v[11]),
            0)
      << line;
  const float want[12] = {1, 0.5f, 2, 0, 3, -1, 0, 0, 2, 0, 3, -1};
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(v[i], want[i], 1e-5f) << i;
}

}  // namespace refine_sx_exports_test

}  // namespace refine
