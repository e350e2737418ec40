// The profile file: scale and decimals, the standard layouts 3 and -3 and
// the legacy layout, read back by a reader written from the layout alone.
#include "refine_final_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "korv_io_units.h"
#include "korv_test_files.h"
#include "refine_output_test_job.h"

namespace refine_prf_file_test {

using namespace refine;
using namespace refine::output_test;
namespace io = korv::io;

std::vector<std::string> split_tabs(const std::string& s) {
  std::vector<std::string> f;
  size_t a = 0;
  for (;;) {
    const size_t b = s.find('\t', a);
    f.push_back(s.substr(a, b == std::string::npos ? std::string::npos : b - a));
    if (b == std::string::npos) return f;
    a = b + 1;
  }
}
std::vector<long> ints_of(const std::string& s) {
  std::istringstream in(s);
  std::vector<long> v;
  long x;
  while (in >> x) v.push_back(x);
  return v;
}
int decimals_of(const std::string& field) {
  const size_t dot = field.find('.');
  return dot == std::string::npos ? -1 : static_cast<int>(field.size() - dot - 1);
}

// What the standard layout holds, as a plotter reads it.
struct Prf_Standard {
  std::string header;
  int nph = 0, npts = 0, uni = 0;
  double lambda1 = 0, lambda2 = 0, zero = 0, c1 = 0, c2 = 0;
  std::vector<long> counts;  // the phase-count lines joined
  std::vector<std::array<double, 2>> excluded;
  std::vector<std::string> heads;
  std::vector<std::vector<std::string>> points;       // TAB fields of the point lines
  std::vector<std::vector<std::string>> reflections;  // TAB fields of the reflection lines (layout 3)
};

Prf_Standard read_standard(const std::string& name, int nvk_total, int nex, int prf) {
  const auto l = korv::test::read_lines(name);
  Prf_Standard r;
  size_t i = 0;
  r.header = l.at(i++);
  const std::string& c = l.at(i++);
  r.nph = std::stoi(c.substr(0, 3));
  r.npts = std::stoi(c.substr(3, 7));
  r.lambda1 = std::stod(c.substr(10, 12));
  r.lambda2 = std::stod(c.substr(22, 12));
  r.zero = std::stod(c.substr(34, 12));
  r.c1 = std::stod(c.substr(46, 12));
  r.c2 = std::stod(c.substr(58, 12));
  r.uni = std::stoi(c.substr(70, 5));
  const int w = prf == 3 ? 6 : 5;
  const int lines = r.nph <= 8 ? 1 : 2;
  for (int k = 0; k < lines; ++k) {
    const std::string& s = l.at(i++);
    for (size_t p = 0; p + w <= s.size(); p += static_cast<size_t>(w)) r.counts.push_back(std::stol(s.substr(p, w)));
  }
  i += static_cast<size_t>(nvk_total);
  for (int e = 0; e < nex; ++e) {
    const std::string& s = l.at(i++);
    r.excluded.push_back({std::stod(s.substr(0, 14)), std::stod(s.substr(14, 14))});
  }
  r.heads = split_tabs(l.at(i++));
  for (int p = 0; p < r.npts; ++p) r.points.push_back(split_tabs(l.at(i++)));
  while (i < l.size()) r.reflections.push_back(split_tabs(l.at(i++)));
  return r;
}

class PrfFile : public Output_Test {
 protected:
  // Ten points 10.0 .. 14.5, phases 1 and 2, three reflections, an
  // excluded region 12.0 .. 12.5.
  void job(int prf) {
    Make_Job(1, 2, 10, 10.0f, 0.5f, 2.0f,
             {{1, 0, 0, 1, 11.0f, 0.2f, 10.0f}, {1, 1, 0, 1, 13.0f, 0.2f, 10.0f}, {-1, 2, -3, 2, 12.0f, 0.2f, 10.0f, 2}});
    Refine_Pattern_Type& pat = Job.Patterns(1);
    pat.Prf = prf;
    pat.Nex = 1;
    pat.LowT(1) = 12.0f;
    pat.HighT(1) = 12.5f;
    pat.Pattern_Values(1) = 0.1f;  // zero
    pat.Tsamp = 300.0f;
    for (int i = 1; i <= 10; ++i) {
      Run_Arrays.Y(i, 1) = 10.0f * static_cast<float>(i);
      Run_Arrays.YC(i, 1) = 10.0f * static_cast<float>(i) - 1.0f;
    }
  }
  void write(int nref, float bmin, float ymax) {
    ASSERT_EQ(io::open_unit(17, "job.prf", {io::FileStatus::Replace, io::FileAction::Write}), io::io_ok);
    Write_PRF_File(1, nref, 0, bmin, ymax);
    io::close_unit(17);
  }
};

TEST(PrfScale, DecimalsAndScaleFromTheLargestIntensity) {
  struct Case {
    float ymax, s, m;
    int decimals;
  } cases[] = {
      {99.99f, 1.0f, 99.99f, 4}, {100.0f, 1.0f, 100.0f, 3}, {999.0f, 1.0f, 999.0f, 3}, {1000.0f, 1.0f, 1000.0f, 2},
      {99999.0f, 1.0f, 99999.0f, 1}, {999999.0f, 1.0f, 999999.0f, 0}, {1.0e6f, 0.1f, 1.0e5f, 0},
      {5.0e7f, 0.01f, 5.0e5f, 0},
  };
  for (const Case& c : cases) {
    float s = 0, m = 0;
    int d = 0;
    PRF_Scale(c.ymax, s, m, d);
    EXPECT_FLOAT_EQ(s, c.s) << c.ymax;
    EXPECT_NEAR(m, c.m, 1e-3 * c.m) << c.ymax;
    EXPECT_EQ(d, c.decimals) << c.ymax;
  }
}

TEST_F(PrfFile, StandardLayoutReflectionsAfterThePoints) {
  job(3);
  write(3, 2.0f, 99.99f);
  const Prf_Standard r = read_standard("job.prf", 0, 1, 3);
  EXPECT_EQ(r.header.substr(0, 22), "Test pattern    CELL: ");
  EXPECT_NE(r.header.find("   SPGR: P m -3 m"), std::string::npos);
  EXPECT_EQ(r.header.substr(r.header.size() - 18), "   TEMP:    300.00");
  EXPECT_EQ(r.nph, 2);
  EXPECT_EQ(r.npts, 10);
  EXPECT_DOUBLE_EQ(r.lambda1, 1.54056);
  EXPECT_DOUBLE_EQ(r.zero, 0.1);
  EXPECT_EQ(r.uni, 0);
  // Reflections of phase 1 and 2, Nvk of both, Nex.
  EXPECT_EQ(r.counts, (std::vector<long>{2, 1, 0, 0, 1}));
  ASSERT_EQ(r.excluded.size(), 1u);
  EXPECT_DOUBLE_EQ(r.excluded[0][0], 12.0);
  EXPECT_EQ(r.heads, (std::vector<std::string>{" 2Theta", "Yobs", "Ycal", "Yobs-Ycal", "Backg", "Posr", "(hkl)", "K"}));
  // M = 99.99: 4 decimals, D = M/4 = 24.9975, B = Bmin/4 = 0.5, T = int(M/16) = 6.
  ASSERT_EQ(r.points.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    const auto& f = r.points[static_cast<size_t>(i)];
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(decimals_of(f[1]), 4);
    const double x = std::stod(f[0]);
    EXPECT_NEAR(x, 10.0 + 0.5 * i, 1e-9);
    EXPECT_NEAR(std::stod(f[1]), 10.0 * (i + 1), 1e-9);
    const bool excluded = x >= 12.0 && x <= 12.5;
    EXPECT_NEAR(std::stod(f[3]), excluded ? -24.9975 : 1.0 - 24.9975, 1e-9) << x;
    EXPECT_NEAR(std::stod(f[4]), 2.0 - 0.5, 1e-9);
  }
  ASSERT_EQ(r.reflections.size(), 3u);
  const auto& g = r.reflections[2];
  ASSERT_EQ(g.size(), 8u);
  // Position P + Zero (no displacement terms), four empty columns of eight blanks.
  EXPECT_NEAR(std::stod(g[0]), 12.1, 1e-4);
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(g[static_cast<size_t>(c)], "        ");
  EXPECT_EQ(std::stol(g[5]), -6);  // phase 2: (1 - 2) T
  EXPECT_EQ(g[6], "( -1  2 -3)");
  EXPECT_EQ(ints_of(g[7]), (std::vector<long>{0, 2}));  // IHKL, wavelength
  EXPECT_EQ(std::stol(r.reflections[0][5]), 0);
}

// Tick positions of time-of-flight and energy patterns: P + DTT2 d^2 +
// Zero + zero shift (time of flight), P + DTT2 / d^2 + Zero (energy, no
// zero shift of the resolution file), P alone for time of flight with Npr 10.
TEST_F(PrfFile, TickPositionsOfTimeOfFlightAndEnergyPatterns) {
  struct Case {
    int uni, npr;
    double want;
  };
  // P = 12, d = 2, Zero = 0.1, DTT2 = 0.5 + 0.25 (the resolution file's), zero shift 3.
  const Case cases[] = {
      {1, 9, 12.0 + 0.75 * 4.0 + 0.1 + 3.0},
      {1, 10, 12.0},
      {2, 9, 12.0 + 0.75 / 4.0 + 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uni * 100 + c.npr);
    job(3);
    Refine_Pattern_Type& pat = Job.Patterns(1);
    pat.Uni = c.uni;
    pat.Pattern_Values(3) = 0.5f;
    pat.Pcr.IRF_Dtt2 = 0.25f;
    pat.Pcr.IRF_Zero = 3.0f;
    for (int j = 1; j <= 2; ++j) pat.Phase(j).Npr = c.npr;
    for (int k = 1; k <= 3; ++k) Run_Arrays.REFS(k, 4, 1) = 2.0f;
    write(3, 2.0f, 99.99f);
    const Prf_Standard r = read_standard("job.prf", 0, 1, 3);
    EXPECT_NEAR(r.zero, 3.1, 1e-5);  // the counts line: Zero + zero shift
    ASSERT_EQ(r.reflections.size(), 3u);
    EXPECT_NEAR(std::stod(r.reflections[2][0]), c.want, 1e-4);
  }
}

TEST_F(PrfFile, ReflectionsBesideThePointsAndTheFallback) {
  job(-3);
  // reflections 4 to 11 of phase 1 inside the range (10 to 14.5 degrees)
  for (int k = 4; k <= 11; ++k) {
    Run_Arrays.IREFS(k, 1) = Pack_Reflection_Code(2, 0, k, 1, 1);
    Run_Arrays.REFS(k, 2, 1) = 10.2f + 0.3f * static_cast<float>(k - 4);
  }
  // nref = npts - 1: every point written, the last as a plain point line.
  Job.Patterns(1).Phase(1).Phase_Ref_Count = 8;
  write(9, 2.0f, 1.0e6f);
  Prf_Standard r = read_standard("job.prf", 0, 1, -3);
  EXPECT_EQ(r.counts, (std::vector<long>{8, 1, 0, 0, 1}));
  EXPECT_EQ(r.heads.size(), 9u);
  EXPECT_EQ(r.heads[5], "Bragg");
  ASSERT_EQ(r.points.size(), 10u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(r.points[static_cast<size_t>(i)].size(), 9u) << i;
  EXPECT_EQ(r.points[9].size(), 5u);
  EXPECT_TRUE(r.reflections.empty());
  // Ymax 10^6: s = 0.1, M = 10^5, no decimals; Yobs 10 is written as 1.
  EXPECT_EQ(r.points[0][1], "      1.");
  EXPECT_EQ(Job.Patterns(1).Prf, -3);
  // More reflections than points: the 3 layout, and Prf reads 3 afterwards.
  Job.Patterns(1).Phase(1).Phase_Ref_Count = 10;
  write(11, 2.0f, 99.0f);
  r = read_standard("job.prf", 0, 1, 3);
  EXPECT_EQ(r.heads.size(), 8u);
  EXPECT_EQ(Job.Patterns(1).Prf, 3);
}

// Which reflections the file lists: those of the measured range (10 to 14.5
// degrees); beyond it those of a phase with propagation vectors, which
// keeps its satellites outside the range; never one beyond the
// wavelength's reach (sin^2 theta above 1, held at 180 degrees).
// Every reflection of the list is a line of the file, in list order, also
// one beyond the last point, one below the first and one held at 180
// degrees, with or without propagation vectors; the counts of line 3 are
// the phases' reflection counts of the pattern.
TEST_F(PrfFile, EveryReflectionOfTheListIsListed) {
  for (const int nvk2 : {0, 1}) {
    SCOPED_TRACE(nvk2);
    job(3);
    Job.Phases(2).Nvk = nvk2;
    Run_Arrays.IREFS(4, 1) = Pack_Reflection_Code(3, 0, 0, 1, 2);
    Run_Arrays.REFS(4, 2, 1) = 16.0f;
    Run_Arrays.REFS(4, 1, 1) = 0.2f;
    Run_Arrays.IREFS(5, 1) = Pack_Reflection_Code(9, 0, 0, 1, 2);
    Run_Arrays.REFS(5, 2, 1) = 180.0f;
    Run_Arrays.REFS(5, 1, 1) = 0.0f;  // no width
    Run_Arrays.REFS(5, 4, 1) = 1.01f;
    Run_Arrays.IREFS(6, 1) = Pack_Reflection_Code(0, 0, 4, 1, 2);
    Run_Arrays.REFS(6, 2, 1) = 9.0f;  // below the first point
    Run_Arrays.REFS(6, 1, 1) = 0.2f;
    Job.Patterns(1).Phase(2).Phase_Ref_Count = 4;
    write(6, 2.0f, 99.99f);
    const Prf_Standard r = read_standard("job.prf", 0, 1, 3);
    ASSERT_GE(r.counts.size(), 2u);
    EXPECT_EQ(r.counts[0], Job.Patterns(1).Phase(1).Phase_Ref_Count);
    EXPECT_EQ(r.counts[1], 4);
    EXPECT_EQ(r.reflections.size(), 6u);
  }
}

TEST_F(PrfFile, NinePhasesTwoCountLinesAndNegativeCodes) {
  Make_Job(1, 9, 4, 10.0f, 1.0f, 0.0f, {{1, 1, 1, 9, 11.0f, 0.2f, 5.0f}});
  Job.Patterns(1).Prf = 3;
  for (int i = 1; i <= 4; ++i) Run_Arrays.Y(i, 1) = Run_Arrays.YC(i, 1) = 160.0f;
  ASSERT_LT(Run_Arrays.IREFS(1, 1), 0);
  write(1, 0.0f, 160.0f);
  const auto l = korv::test::read_lines("job.prf");
  // Counts and Nvk of phases 1-8 (16 integers), then phase 9's and Nex.
  EXPECT_EQ(ints_of(l[2]).size(), 16u);
  EXPECT_EQ(ints_of(l[3]), (std::vector<long>{1, 0, 0}));
  const Prf_Standard r = read_standard("job.prf", 0, 0, 3);
  ASSERT_EQ(r.reflections.size(), 1u);
  // M = 160: T = 10, phase 9 at (1 - 9) T.
  EXPECT_EQ(std::stol(r.reflections[0][5]), -80);
}

TEST_F(PrfFile, LegacyLayoutCodesReadBack) {
  // Codes decoded as the layout states: A = |code|, l = A mod 256 - 128,
  // k = (A / 256) mod 256 - 128, h = (A / 65536) mod 256 - 128,
  // w = (A / 2^24) mod 8, p = code / 2^27, phase p or 8 - p.
  struct Want {
    int h, k, l, w, phase;
  };
  std::vector<Want> want;
  std::vector<Peak> peaks;
  int n = 0;
  for (int ph = 1; ph <= 15; ++ph) {
    const int h = (ph % 2 == 1) ? 127 : -127, k = -h, l = ph - 7, w = 1 + ph % 2;
    want.push_back({h, k, l, w, ph});
    peaks.push_back({h, k, l, ph, 10.0f + 0.25f * static_cast<float>(n++), 0.1f, 1.0f, w});
  }
  Make_Job(1, 15, 20, 10.0f, 0.25f, 0.0f, peaks);
  for (int i = 1; i <= 20; ++i) Run_Arrays.Y(i, 1) = Run_Arrays.YC(i, 1) = 50.0f;
  ASSERT_EQ(io::open_unit(17, "job.prf", {io::FileStatus::Replace, io::FileAction::Write}), io::io_ok);
  Write_PRF_Legacy(1, 0, 15, 0.0f, 50.0f);
  io::close_unit(17);
  const auto l = korv::test::read_lines("job.prf");
  EXPECT_EQ(l[1], "3111   1.0000   0.0000");
  // Range line: last x, first x, step, 8, Uni.
  EXPECT_EQ(l[2], "  14.750  10.000 0.25000       8       0");
  // Fifteen phases: counts and Nvk of phases 1-8, then of 9-15; no Nex.
  EXPECT_EQ(ints_of(l[4]).size(), 16u);
  EXPECT_EQ(ints_of(l[5]).size(), 14u);
  // 20 observed values, 8 to a line (R7.4 and a blank): 3 lines, then 3 for Ycal.
  EXPECT_EQ(l[6].substr(0, 8), "50.0000 ");
  std::vector<long> codes;
  for (size_t i = 12; i < 14; ++i) {
    ASSERT_EQ(l[i].size() % 10, 0u);
    for (size_t p = 0; p < l[i].size(); p += 10) codes.push_back(std::stol(l[i].substr(p, 10)));
  }
  ASSERT_EQ(codes.size(), 15u);
  for (size_t j = 0; j < codes.size(); ++j) {
    const long c = codes[j], a = std::labs(c);
    const long p = c / (1L << 27);
    EXPECT_EQ(a % 256 - 128, want[j].l) << j;
    EXPECT_EQ((a / 256) % 256 - 128, want[j].k) << j;
    EXPECT_EQ((a / 65536) % 256 - 128, want[j].h) << j;
    EXPECT_EQ((a / (1L << 24)) % 8, want[j].w) << j;
    EXPECT_EQ(p >= 0 ? p : 8 - p, want[j].phase) << j;
  }
  // Positions, ten to a line (R8.3), then Nex.
  EXPECT_EQ(l[14].substr(0, 16), "  10.000  10.250");
  EXPECT_EQ(l[16], "       0");
  EXPECT_EQ(l.size(), 17u);
}

// Golden files written by hand from the layouts (testdata/SOURCES.md).
TEST_F(PrfFile, GoldenFilesLineByLine) {
  struct Case {
    int prf;
    const char* golden;
  } cases[] = {{3, "golden_3.prf"}, {-3, "golden_m3.prf"}, {1, "golden_legacy.prf"}};
  for (const Case& c : cases) {
    Make_Job(1, 1, 3, 10.0f, 0.5f, 4.0f, {{1, 1, 0, 1, 10.5f, 0.2f, 1.0f}});
    korv::set_text(Job.Options.Title, "Golden");
    Job.Patterns(1).Prf = c.prf;
    const float y[] = {10.0f, 50.0f, 12.0f}, yc[] = {10.0f, 40.0f, 12.0f};
    for (int i = 1; i <= 3; ++i) {
      Run_Arrays.Y(i, 1) = y[i - 1];
      Run_Arrays.YC(i, 1) = yc[i - 1];
    }
    ASSERT_EQ(io::open_unit(17, "job.prf", {io::FileStatus::Replace, io::FileAction::Write}), io::io_ok);
    if (c.prf == 1)
      Write_PRF_Legacy(1, 0, 1, 0.0f, 50.0f);
    else
      Write_PRF_File(1, 1, 0, 4.0f, 50.0f);
    io::close_unit(17);
    const auto got = korv::test::read_lines("job.prf");
    const auto want = korv::test::read_lines(std::string(KORV_TEST_DATA_DIR) + "/" + c.golden);
    ASSERT_EQ(got.size(), want.size()) << c.golden;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << c.golden << " line " << i + 1;
  }
}

// The whole final output on a measured pattern (fluorapatite, laboratory
// X-rays): every file its flags ask for is there and reads back.
TEST_F(PrfFile, EndToEndOnAMeasuredPattern) {
  std::vector<float> counts;
  {
    const auto l = korv::test::read_lines(std::string(KORV_TEST_DATA_DIR) + "/FAP.XRA");
    ASSERT_GE(l.size(), 3u);
    EXPECT_NE(l[1].find("BANK 1  5753  576 CONST 1500 2"), std::string::npos);
    for (size_t i = 2; i < l.size() && counts.size() < 5753; ++i)
      for (size_t p = 0; p + 8 <= l[i].size() && counts.size() < 5753; p += 8) counts.push_back(std::stof(l[i].substr(p, 8)));
  }
  ASSERT_EQ(counts.size(), 5753u);
  // Reflections of the hexagonal cell (a 9.3717, c 6.8859 A, Cu K-alpha1):
  // 1/d^2 = 4 (h^2 + hk + k^2) / (3 a^2) + l^2 / c^2.
  const int hkl[][3] = {{1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {2, 0, 0}, {1, 1, 1}, {2, 0, 1}, {0, 0, 2}, {1, 0, 2},
                        {2, 1, 0}, {2, 1, 1}, {1, 1, 2}, {3, 0, 0}, {2, 0, 2}, {3, 0, 1}, {2, 1, 2}, {3, 1, 0}};
  std::vector<Peak> peaks;
  for (const auto& r : hkl) {
    const double a = 9.371724, c = 6.885867;
    const double s2 = 4.0 * (r[0] * r[0] + r[0] * r[1] + r[1] * r[1]) / (3.0 * a * a) + r[2] * r[2] / (c * c);
    const double tth = 2.0 * std::asin(1.54056 * std::sqrt(s2) / 2.0) * 180.0 / M_PI;
    peaks.push_back({r[0], r[1], r[2], 1, static_cast<float>(tth), 0.12f, 100.0f});
  }
  Make_Job(1, 1, 5753, 15.0f, 0.02f, 0.0f, peaks);
  korv::set_text(Job.Patterns(1).Data_File_Name, "FAP");
  korv::set_text(Job.Phases(1).Phase_Name, "Fluorapatite");
  Job.Phases(1).Cell.cell_len = korv::Vec3f{{9.371724f, 9.371724f, 6.885867f}};
  Job.Phases(1).Cell.cell_ang = korv::Vec3f{{90.0f, 90.0f, 120.0f}};
  korv::set_text(Job.Phases(1).Space_Group_Symbol, "P 63/m");
  Job.Phases(1).ATZ = 2017.35f;
  Job.Patterns(1).Phase(1).Cell_Volume(1) = 523.72f;
  Refine_Pattern_Type& pat = Job.Patterns(1);
  pat.Thmax = 130.04f;
  float b = 1.0e9f;
  for (float y : counts)
    if (y > 0.0f) b = std::min(b, y);
  // A model that matches the data: net calculated = observed - background.
  for (int i = 1; i <= 5753; ++i) {
    const float y = counts[static_cast<size_t>(i - 1)];
    Run_Arrays.Y(i, 1) = y;
    Run_Arrays.BK(i, 1) = b;
    Run_Arrays.YC(i, 1) = y - b;
    Run_Arrays.VAR(i, 1) = std::max(y, 1.0f);
  }
  pat.Ppl = 2;
  pat.Prf = 3;
  Job.Options.Rpa = -3;
  Job.Options.Pcr = 0;
  Final_Run_Values.NP = 0;
  ASSERT_EQ(io::open_unit(7, "job.out", {io::FileStatus::Replace, io::FileAction::Write}), io::io_ok);
  int nph = 1;
  Final_Output(nph);
  io::close_unit(7);
  // .bac: head and 5753 integers, ten to a line.
  const auto bac = korv::test::read_lines("job.bac");
  ASSERT_EQ(bac.size(), 1u + 576u);
  EXPECT_EQ(bac[0].substr(0, 32), "       15.000000        0.020000");
  EXPECT_NEAR(std::stod(bac[0].substr(32, 16)), 130.04, 1e-4);
  EXPECT_EQ(ints_of(bac[1]), std::vector<long>(10, static_cast<long>(b)));
  // .prf: every point, every reflection, observed values as measured.
  const Prf_Standard r = read_standard("job.prf", 0, 0, 3);
  EXPECT_EQ(r.npts, 5753);
  // every reflection of the list, (1 0 0) at 10.9 degrees below the
  // measured range (15 to 130.04) too
  EXPECT_EQ(r.reflections.size(), peaks.size());
  EXPECT_NEAR(std::stod(r.points[0][1]), counts[0], 1e-6);
  EXPECT_NEAR(std::stod(r.points[0][2]), counts[0], 1e-6);  // YC + b = Y
  EXPECT_EQ(r.header.substr(0, 14), "Test pattern  ");
  // .seq started afresh; the model reproduces the data: RB = 0.
  const auto seq = korv::test::read_lines("job.seq");
  ASSERT_GE(seq.size(), 9u);
  EXPECT_EQ(seq[0], "NEW_REFINEMENT       FAP");
  EXPECT_NEAR(Phase_Pattern_Stats.RB(1, 1), 0.0f, 1e-4f);
  EXPECT_EQ(Job.Options.Rpa, -2);
  const std::string out = korv::test::read_file("job.out");
  EXPECT_NE(out.find("BRAGG R-Factors and weight fractions for Pattern #  1"), std::string::npos);
  EXPECT_NE(out.find(" => Phase:  1     Fluorapatite"), std::string::npos);
  EXPECT_NE(out.find("    MaxPOINT= "), std::string::npos);
}


}  // namespace refine_prf_file_test
