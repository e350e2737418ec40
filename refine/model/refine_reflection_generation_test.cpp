// Reflection generation to a minimum d-spacing: silicon against Bragg's law
// and its extinctions, powder multiplicities of all 230 groups against
// cctbx (captured in testdata by capture_powder_multiplicities.py), a second
// phase appended after the first, satellites, the stop on a full list.
#include "refine_reflection_generation.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_reflections.h"
#include "refine_shell_state.h"

namespace refine_reflection_generation_test {

using namespace refine;

struct List_Fixture {
  Job_Model_Type job;
  Run_Arrays_Type ra;
  int max_reflx;
  List_Fixture(int nph, int maxr) : max_reflx(maxr) {
    EXPECT_TRUE(Create_Job_Model(job, 1, nph, 0));
    job.Options.Nph = nph;
    for (auto* a : {&ra.IREFS, &ra.MLT, &ra.IHKL, &ra.ICOD}) *a = korv::Array2<int>(maxr, 1, 0);
    for (auto* a : {&ra.GAM, &ra.FF, &ra.CORR, &ra.ASFA, &ra.BSFA, &ra.HALFL, &ra.HALFG, &ra.SIGM}) {
      *a = korv::Array2<float>(maxr, 1, 0.0f);
    }
    ra.SPEC_REF = korv::Array2<bool>(maxr, 1, false);
    ra.REFS = korv::Array3<float>(maxr, 6, 1, 0.0f);
  }
  void phase(int ph, const std::string& symbol, const korv::Vec3f& len, const korv::Vec3f& ang, float lambda) {
    auto& p = job.Phases(ph);
    korv::Set_SpaceGroup(symbol, p.SpG);
    korv::set_crystal_cell(len, ang, p.Cell, 'A');
    p.Pattern(1).Lambda = lambda;
    job.Patterns(1).Phase(ph).Npr = 7;
  }
  Reflection_Code_Parts code(int i) const {
    int c = ra.IREFS(i, 1);
    return Unpack_Reflection_Code(c);
  }
};

TEST(GenerateReflectionsDmin, SiliconPositionsAndExtinctions) {
  List_Fixture f(1, 2000);
  f.job.Patterns(1).Thmin = 10.0f;
  f.job.Patterns(1).Thmax = 60.0f;
  f.phase(1, "F d -3 m", {{5.431f, 5.431f, 5.431f}}, {{90, 90, 90}}, 1.54056f);
  Generate_Reflections_Dmin(f.max_reflx, 1, std::nullopt, f.job, f.ra);
  const int n = f.job.Patterns(1).Phase(1).Phase_Ref_Count;
  // 200 is a space-group extinction of F d -3 m; 222 is allowed by the group
  // (its intensity vanishes only through the silicon sites), d = 1.568 A
  ASSERT_EQ(n, 4) << "111, 220, 311, 222 below 60 degrees";
  struct Want {
    int h2;  // h^2 + k^2 + l^2
    double two_theta;
    int mult;
  };
  const Want want[4] = {{3, 28.441, 8}, {8, 47.301, 12}, {11, 56.120, 24}, {12, 58.856, 8}};
  for (int i = 1; i <= 4; ++i) {
    const auto c = f.code(i);
    EXPECT_FALSE(c.h * c.h + c.k * c.k + c.l * c.l == 4) << "200 absent";
    EXPECT_EQ(c.h * c.h + c.k * c.k + c.l * c.l, want[i - 1].h2);
    EXPECT_EQ(c.phase, 1);
    EXPECT_EQ(c.w, 1);
    EXPECT_NEAR(f.ra.REFS(i, 2, 1), want[i - 1].two_theta, 0.002);
    // Bragg: lambda = 2 d sin(theta), d = a / sqrt(h^2 + k^2 + l^2)
    const double bragg = 2 * std::asin(1.54056 * std::sqrt(want[i - 1].h2) / (2 * 5.431)) * 180 / M_PI;
    EXPECT_NEAR(f.ra.REFS(i, 2, 1), bragg, 1e-3);
    EXPECT_EQ(f.ra.MLT(i, 1), want[i - 1].mult);
    // the reversed copy at the top of the list
    EXPECT_EQ(f.ra.IREFS(f.max_reflx - i + 1, 1), f.ra.IREFS(i, 1));
    EXPECT_FLOAT_EQ(f.ra.SIGM(f.max_reflx - i + 1, 1), 0.1f);
    EXPECT_EQ(f.ra.ICOD(f.max_reflx - i + 1, 1), 1);
  }
}

// The wavelength of a job of this kind is that of its single-crystal line
// when the phase gives none: Cu K-alpha1 puts Si (1 1 1) at 28.441 deg.
TEST(GenerateReflectionsDmin, PhaseWithoutAWavelengthTakesTheJobs) {
  List_Fixture f(1, 2000);
  f.job.Patterns(1).Thmin = 10.0f;
  f.job.Patterns(1).Thmax = 60.0f;
  f.job.Options.Cry = 4;
  f.job.Options.Lambda = 1.54056f;
  f.phase(1, "F d -3 m", {{5.431f, 5.431f, 5.431f}}, {{90, 90, 90}}, 0.0f);
  const auto out = korv::test::unit_lines(7, [&] { Generate_Reflections_Dmin(f.max_reflx, 1, std::nullopt, f.job, f.ra); });
  ASSERT_EQ(f.job.Patterns(1).Phase(1).Phase_Ref_Count, 4);
  EXPECT_NEAR(f.ra.REFS(1, 2, 1), 28.441, 0.002);
  EXPECT_FLOAT_EQ(f.job.Phases(1).Pattern(1).Lambda, 1.54056f);
  int listed = 0;
  for (const auto& l : out) listed += l == " => The wavelength used for getting limits is:   1.5406";
  EXPECT_EQ(listed, 1);
}

TEST(GenerateReflectionsDmin, SecondPhaseIsAppendedAndAFullListStops) {
  List_Fixture f(2, 400);
  f.job.Patterns(1).Thmin = 10.0f;
  f.job.Patterns(1).Thmax = 60.0f;
  f.phase(1, "F d -3 m", {{5.431f, 5.431f, 5.431f}}, {{90, 90, 90}}, 1.54056f);
  f.phase(2, "P m -3 m", {{4.0f, 4.0f, 4.0f}}, {{90, 90, 90}}, 1.54056f);
  Generate_Reflections_Dmin(f.max_reflx, 1, std::nullopt, f.job, f.ra);
  Generate_Reflections_Dmin(f.max_reflx, 2, std::nullopt, f.job, f.ra);
  const int n1 = f.job.Patterns(1).Phase(1).Phase_Ref_Count;
  EXPECT_EQ(n1, 4);
  const int n2 = f.job.Patterns(1).Phase(2).Phase_Ref_Count;
  EXPECT_EQ(n2, 6) << "100, 110, 111, 200, 210, 211 below 60 degrees for a = 4";
  for (int i = 1; i <= n1; ++i) EXPECT_EQ(f.code(i).phase, 1);
  for (int i = n1 + 1; i <= n1 + n2; ++i) EXPECT_EQ(f.code(i).phase, 2);
  EXPECT_EQ(f.ra.IREFS(f.max_reflx - n1, 1), f.ra.IREFS(n1 + 1, 1)) << "copies stacked in the same way";
  // a range that cannot fit: stop, not a silent cut
  f.job.Patterns(1).Thmax = 170.0f;
  f.phase(2, "P 1", {{9.0f, 9.5f, 10.0f}}, {{90, 90, 90}}, 1.0f);
  EXPECT_THROW(Generate_Reflections_Dmin(f.max_reflx, 2, std::nullopt, f.job, f.ra), Run_Abort);
}

TEST(GenerateReflectionsDmin, SatellitesOfOneVector) {
  List_Fixture f(1, 4000);
  f.job.Patterns(1).Thmin = 5.0f;
  f.job.Patterns(1).Thmax = 40.0f;
  f.phase(1, "P m m m", {{4.0f, 5.0f, 6.0f}}, {{90, 90, 90}}, 1.0f);
  auto& ph = f.job.Phases(1);
  ph.Nvk = 1;
  ph.Kvec_Values(1, 1) = 0.0f;
  ph.Kvec_Values(1, 2) = 0.0f;
  ph.Kvec_Values(1, 3) = 0.5f;
  Generate_Reflections_Dmin(f.max_reflx, 1, std::nullopt, f.job, f.ra);
  const int n = f.job.Patterns(1).Phase(1).Phase_Ref_Count;
  int origin = 0, sat = 0;
  std::map<std::vector<long>, int> seen;  // satellites by their class under mmm: |h|, |k|, |l + 0.5|
  for (int i = 1; i <= n; ++i) {
    const auto c = f.code(i);
    if (f.ra.IHKL(i, 1) == 0) continue;
    ++sat;
    if (c.h == 0 && c.k == 0 && c.l == 0 && f.ra.MLT(i, 1) == 2) ++origin;
    const std::vector<long> key = {std::labs(c.h), std::labs(c.k), std::lround(std::fabs((c.l + 0.5) * 2))};
    EXPECT_EQ(seen[key]++, 0) << "satellite class stored twice: " << c.h << " " << c.k << " " << c.l;
  }
  EXPECT_EQ(origin, 1);
  EXPECT_GT(sat, 10);
}

// The second pass (-H) of a reflection with a zero index adds nothing that
// the group already holds: in a centric group -H is H's Friedel mate and
// equivalent to it, in P 1 it is a reflection of its own.  No two satellites
// stored are equivalent under the group.
TEST(GenerateReflectionsDmin, MinusHIsDroppedWhereTheGroupHoldsIt) {
  struct Case {
    std::string symbol;
    korv::Vec3f ang;
    bool centric;
  };
  const std::vector<Case> cases = {{"P -1", {{80, 95, 100}}, true},
                                   {"P 1 2/m 1", {{90, 100, 90}}, true},
                                   {"P m m m", {{90, 90, 90}}, true},
                                   {"P 1", {{80, 95, 100}}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    List_Fixture f(1, 8000);
    f.job.Patterns(1).Thmin = 5.0f;
    f.job.Patterns(1).Thmax = 30.0f;
    f.phase(1, c.symbol, {{4.0f, 5.0f, 6.0f}}, c.ang, 1.0f);
    auto& ph = f.job.Phases(1);
    ph.Nvk = 1;
    ph.Kvec_Values(1, 1) = 0.0f;
    ph.Kvec_Values(1, 2) = 0.0f;
    ph.Kvec_Values(1, 3) = 0.5f;
    Generate_Reflections_Dmin(f.max_reflx, 1, std::nullopt, f.job, f.ra);
    const int n = f.job.Patterns(1).Phase(1).Phase_Ref_Count;
    std::set<std::array<int, 3>> fundamentals;
    std::vector<korv::Vec3f> satellites;
    for (int i = 1; i <= n; ++i) {
      const auto r = f.code(i);
      if (f.ra.IHKL(i, 1) == 0) {
        fundamentals.insert({r.h, r.k, r.l});
      } else {
        satellites.push_back(korv::Vec3f{{static_cast<float>(r.h), static_cast<float>(r.k), r.l + 0.5f}});
      }
    }
    int pairs = 0;
    for (const auto& h : fundamentals) pairs += fundamentals.count({-h[0], -h[1], -h[2]}) ? 1 : 0;
    if (c.centric) {
      EXPECT_EQ(pairs, 0) << "a fundamental stored with its -H";
    } else {
      EXPECT_GT(pairs, 0) << "P 1 keeps -H of a reflection with a zero index";
    }
    for (size_t a = 0; a < satellites.size(); ++a) {
      for (size_t b = a + 1; b < satellites.size(); ++b) {
        EXPECT_FALSE(korv::hkl_equivr(satellites[a], satellites[b], ph.SpG))
            << satellites[a](1) << " " << satellites[a](2) << " " << satellites[a](3) << " and " << satellites[b](1)
            << " " << satellites[b](2) << " " << satellites[b](3);
      }
    }
  }
}

// One group of the cctbx capture.
struct Group_Row {
  int number;
  std::vector<float> cell;
  int count;
  std::vector<std::pair<double, int>> shells;  // d, summed multiplicity (d descending)
};

std::vector<Group_Row> read_capture() {
  std::ifstream in(std::string(KORV_TEST_DATA_DIR) + "/powder_multiplicities.tsv");
  std::vector<Group_Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    Group_Row r;
    std::string cell, shells;
    ls >> r.number >> cell >> r.count;
    std::istringstream cs(cell);
    for (std::string v; std::getline(cs, v, ',');) r.cell.push_back(std::stof(v));
    for (std::string item; ls >> item;) {
      const auto colon = item.find(':');
      r.shells.emplace_back(std::stod(item.substr(0, colon)), std::stoi(item.substr(colon + 1)));
    }
    rows.push_back(r);
  }
  return rows;
}

TEST(GenerateReflectionsDmin, PowderMultiplicitiesOfAllGroupsAgainstCctbx) {
  const auto rows = read_capture();
  ASSERT_EQ(rows.size(), 230u);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.number);
    List_Fixture f(1, 4000);
    f.job.Patterns(1).Thmin = 0.0f;
    f.job.Patterns(1).Thmax = 179.0f;
    f.job.Phases(1).Pattern(1).D_Limit = 1.2f;
    f.phase(1, std::to_string(r.number), {{r.cell[0], r.cell[1], r.cell[2]}}, {{r.cell[3], r.cell[4], r.cell[5]}},
            1.0f);
    Generate_Reflections_Dmin(f.max_reflx, 1, std::nullopt, f.job, f.ra);
    const int n = f.job.Patterns(1).Phase(1).Phase_Ref_Count;
    EXPECT_EQ(n, r.count);
    // summed multiplicity above each gap between shells (thresholds half way
    // between neighbouring d values, where the gap leaves no doubt)
    long want = 0;
    for (size_t k = 0; k + 1 < r.shells.size(); ++k) {
      want += r.shells[k].second;
      const double d1 = r.shells[k].first, d2 = r.shells[k + 1].first;
      if (d1 - d2 < 3e-4) continue;
      const double cut = 0.5 * (d1 + d2);
      long mine = 0;
      for (int i = 1; i <= n; ++i) {
        if (0.5 / f.ra.REFS(i, 4, 1) > cut) mine += f.ra.MLT(i, 1);
      }
      ASSERT_EQ(mine, want) << "above d = " << cut;
    }
  }
}

// Generation from the Laue class for a powder pattern.
#include "refine_reflection_test_fixture.h"

using refine::testing::Reflection_List_Fixture;
using namespace refine;

constexpr double Deg = M_PI / 180.0;

// 2-theta of Bragg's law for a cubic cell: lambda = 2 d sin(theta), d = a/sqrt(N).
double bragg_cubic(double a, int n2, double lambda) { return 2 * std::asin(lambda * std::sqrt(n2) / (2 * a)) / Deg; }

TEST(GeneratePhaseReflections, SiliconOnATwoThetaPattern) {
  Reflection_List_Fixture f(1, 2000);
  f.two_theta(10.0f, 60.0f, 1.54056f);
  f.phase(1, "F d -3 m", {{5.431f, 5.431f, 5.431f}}, {{90, 90, 90}});
  Generate_Phase_Reflections(1, f.max_reflx, 1, Default_Reflection_Hooks(), f.job, f.ra);
  // widths 0: no extension past 60 degrees; 200 absent, 222 allowed by the group
  struct Want {
    int n2;
    double two_theta;
    int mult;
  };
  const Want want[] = {{3, 28.441, 8}, {8, 47.301, 12}, {11, 56.120, 24}, {12, 58.856, 8}};
  ASSERT_EQ(f.count(1), 4);
  for (int i = 1; i <= 4; ++i) {
    const auto c = f.code(i);
    const auto& w = want[i - 1];
    EXPECT_EQ(c.h * c.h + c.k * c.k + c.l * c.l, w.n2);
    EXPECT_EQ(c.phase, 1);
    EXPECT_EQ(c.w, 1);
    EXPECT_EQ(f.ra.MLT(i, 1), w.mult);
    EXPECT_NEAR(f.ra.REFS(i, 2, 1), w.two_theta, 0.002);
    EXPECT_NEAR(f.ra.REFS(i, 2, 1), bragg_cubic(5.431, w.n2, 1.54056), 1e-3);
    const double th = f.ra.REFS(i, 2, 1) / 2 * Deg;
    EXPECT_NEAR(f.ra.REFS(i, 4, 1), std::sin(th) * std::sin(th), 1e-5) << "sin^2 theta";
    // Lorentz-polarization with Cthm 0: 1 / (2 sin^2 theta cos theta)
    EXPECT_NEAR(f.ra.REFS(i, 3, 1), 1 / (2 * std::sin(th) * std::sin(th) * std::cos(th)), 1e-3);
  }
}

TEST(GeneratePhaseReflections, TwoWavelengthsGiveTwoEntriesPerReflection) {
  Reflection_List_Fixture f(1, 2000);
  f.two_theta(20.0f, 50.0f, 1.54056f, 1.54439f);  // Cu K-alpha1, K-alpha2
  f.phase(1, "P m -3 m", {{4.0f, 4.0f, 4.0f}}, {{90, 90, 90}});
  Generate_Phase_Reflections(1, f.max_reflx, 1, Default_Reflection_Hooks(), f.job, f.ra);
  // 100, 110, 111, 200 below 50 degrees for a = 4: 21.0 ... 45.3 degrees
  ASSERT_EQ(f.count(1), 8);
  int w1 = 0, w2 = 0;
  for (int i = 1; i <= 8; ++i) {
    const auto c = f.code(i);
    const int n2 = c.h * c.h + c.k * c.k + c.l * c.l;
    const double lam = c.w == 1 ? 1.54056 : 1.54439;
    (c.w == 1 ? w1 : w2)++;
    EXPECT_NEAR(f.ra.REFS(i, 2, 1), bragg_cubic(4.0, n2, lam), 1e-3) << i;
    if (i > 1) {
      EXPECT_LE(f.ra.REFS(i - 1, 2, 1), f.ra.REFS(i, 2, 1)) << "ordered by position";
    }
  }
  EXPECT_EQ(w1, 4);
  EXPECT_EQ(w2, 4);
}

// Generates phase 1 again with the listing open and looks for the summary's
// two range lines, their texts after "S(1/d)min:" and after "dmax:".
void expect_range_summary(Reflection_List_Fixture& f, const std::string& s_limits, const std::string& d_limits) {
  korv::io::open_unit_memory(7);
  Generate_Phase_Reflections(1, f.max_reflx, 1, Default_Reflection_Hooks(), f.job, f.ra);
  const std::string out = korv::io::memory_contents(7);
  korv::io::close_unit(7);
  EXPECT_NE(out.find(" => Reflections generated between S(1/d)min:" + s_limits + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" =>                                    dmax:" + d_limits + "\n"), std::string::npos) << out;
}

TEST(GeneratePhaseReflections, TimeOfFlightReachesTheLargestD) {
  Reflection_List_Fixture f(1, 2000);
  auto& p = f.job.Patterns(1);
  p.Uni = 1;
  p.Dtt1 = 5000.0f;  // microseconds per angstrom
  p.Thmin = 5000.0f;
  p.Thmax = 25000.0f;
  f.phase(1, "P m -3 m", {{4.0f, 4.0f, 4.0f}}, {{90, 90, 90}});
  Generate_Phase_Reflections(1, f.max_reflx, 1, Default_Reflection_Hooks(), f.job, f.ra);
  // d0 = 1 - 0.15 = 0.85 A, x_min = 4250 us; every d from 0.85 A to a = 4 A
  int n_want = 0;
  for (int h = 0; h <= 6; ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 0; l <= k; ++l) {
        const int n2 = h * h + k * k + l * l;
        if (n2 > 0 && 4.0 / std::sqrt(n2) >= 0.85) ++n_want;
      }
  ASSERT_EQ(f.count(1), n_want);
  for (int i = 1; i <= n_want; ++i) {
    const auto c = f.code(i);
    const double d = 4.0 / std::sqrt(c.h * c.h + c.k * c.k + c.l * c.l);
    EXPECT_NEAR(f.ra.REFS(i, 4, 1), d, 1e-4);
    EXPECT_NEAR(f.ra.REFS(i, 2, 1), 5000.0 * d, 0.05) << "t = Dtt1 d";
  }
  EXPECT_NEAR(f.ra.REFS(n_want, 2, 1), 20000.0, 0.05) << "100 at d = a";
  // The summary gives the range's largest d, Thmax / Dtt1 = 5 A (1/d 0.2),
  // and the smallest, d0 = 0.85 A (1/d 1.1765).
  expect_range_summary(f, "  0.2000 A-1 and S(1/d)max:  1.1765 A-1", "  5.0000 A   and      dmin:  0.8500 A");
  // With the thermal profile (Npr 10) the largest d is Thmax / Dtt1t:
  // 25000 / 2500 = 10 A; a Dtt1t of 0 bounds no d.
  struct Case {
    float dtt1t;
    const char *s_limits, *d_limits;
  };
  p.Npr = 10;
  for (const Case c : {Case{2500.0f, "  0.1000 A-1 and S(1/d)max:  1.1765 A-1", " 10.0000 A   and      dmin:  0.8500 A"},
                       {0.0f, "  0.0000 A-1 and S(1/d)max:  1.1765 A-1", "Infinity A   and      dmin:  0.8500 A"}}) {
    SCOPED_TRACE(c.dtt1t);
    p.Dtt1t = c.dtt1t;
    expect_range_summary(f, c.s_limits, c.d_limits);
  }
}

TEST(GeneratePhaseReflections, EnergyRangeFromZeroBoundsNoLargestD) {
  // Energy dispersive, d = Dtt1 / E: a range from E = 0 reaches every d, so
  // the summary's largest d is infinite (1/d 0) and its smallest Dtt1 / Emax.
  Reflection_List_Fixture f(1, 2000);
  auto& p = f.job.Patterns(1);
  p.Uni = 2;
  p.Dtt1 = 20.0f;  // keV angstrom
  p.Thmin = 0.0f;
  p.Thmax = 40.0f;
  f.phase(1, "P m -3 m", {{4.0f, 4.0f, 4.0f}}, {{90, 90, 90}});
  expect_range_summary(f, "  0.0000 A-1 and S(1/d)max:  2.0000 A-1", "Infinity A   and      dmin:  0.5000 A");
}

TEST(GeneratePhaseReflections, ThetaLimitInDegreesKeepsHighAngles) {
  // A 2-theta range to 178 degrees with a wide peak estimate: the limit of
  // theta (89.9 degrees) applies to theta in degrees, not to a radian value.
  Reflection_List_Fixture f(1, 2000);
  f.two_theta(10.0f, 178.0f, 1.54056f);
  f.phase(1, "P m -3 m", {{4.0f, 4.0f, 4.0f}}, {{90, 90, 90}});
  f.job.Patterns(1).Phase(1).Params.Values(5) = 0.5f;  // W
  Generate_Phase_Reflections(1, f.max_reflx, 1, Default_Reflection_Hooks(), f.job, f.ra);
  // sin(theta) = lambda sqrt(N) / 2a <= 1: N <= 26 (N = 7, 15, 23 are no sums of three squares).
  // N = 27 (511, 333), with sin(theta) = 1.0005, has no angle and is left out.
  int n_want = 0;
  for (int h = 0; h <= 6; ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 0; l <= k; ++l) {
        const int n2 = h * h + k * k + l * l;
        const double sin_t = 1.54056 * std::sqrt(n2) / 8.0;
        if (n2 > 0 && sin_t < 1.0 && bragg_cubic(4.0, n2, 1.54056) >= 10.0) ++n_want;
      }
  ASSERT_EQ(f.count(1), n_want);
  EXPECT_NEAR(f.ra.REFS(n_want, 2, 1), bragg_cubic(4.0, 26, 1.54056), 1e-3) << "510/431 at 2theta > 150";
}

// The list ends at x_max = Thmax + D, D = 3 Wdt H0 with H0 the width at
// theta' = Thmax / 4 (half the largest Bragg angle), however wide the peaks
// grow beyond it: U = 0.5 alone gives H0 = sqrt(U) tan 25 = 0.3297 and
// D = 7.91, so 2theta <= 107.91; 400 (100.76) and 410/322 (105.10) are in,
// 411/330 (109.56) is out although its window of 8 widths reaches 100.
TEST(GeneratePhaseReflections, TwoThetaListEndsAtTheRangeWidenedByTheQuarterAngleWidth) {
  Reflection_List_Fixture f(1, 2000);
  f.two_theta(10.0f, 100.0f, 1.54056f);
  f.phase(1, "P m -3 m", {{4.0f, 4.0f, 4.0f}}, {{90, 90, 90}});
  f.job.Patterns(1).Phase(1).Params.Values(3) = 0.5f;  // U
  Generate_Phase_Reflections(1, f.max_reflx, 1, Default_Reflection_Hooks(), f.job, f.ra);
  const double x_max = 100.0 + 3.0 * 8.0 * std::sqrt(0.5) * std::tan(25.0 * Deg);
  int n_want = 0, n2_last = 0;
  for (int h = 0; h <= 6; ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 0; l <= k; ++l) {
        const int n2 = h * h + k * k + l * l;
        if (n2 > 0 && 1.54056 * std::sqrt(n2) / 8.0 < 1.0 && bragg_cubic(4.0, n2, 1.54056) <= x_max) {
          ++n_want;
          n2_last = std::max(n2_last, n2);
        }
      }
  ASSERT_EQ(n2_last, 17);
  ASSERT_EQ(f.count(1), n_want);
  EXPECT_NEAR(f.ra.REFS(n_want, 2, 1), bragg_cubic(4.0, 17, 1.54056), 1e-3);
}

TEST(GeneratePhaseReflections, UserDLimitOnTwoTheta) {
  Reflection_List_Fixture f(1, 2000);
  f.two_theta(10.0f, 120.0f, 1.54f);
  f.phase(1, "P m -3 m", {{4.0f, 4.0f, 4.0f}}, {{90, 90, 90}});
  f.job.Phases(1).Pattern(1).D_Limit = 2.0f;
  Generate_Phase_Reflections(1, f.max_reflx, 1, Default_Reflection_Hooks(), f.job, f.ra);
  // d >= 2: 100, 110, 111, 200 (d = 4, 2.83, 2.31, 2.0); 2theta(max) = 2 asin(0.385) = 45.29
  ASSERT_EQ(f.count(1), 4);
  for (int i = 1; i <= 4; ++i) EXPECT_LE(f.ra.REFS(i, 2, 1), 2 * std::asin(0.385) / Deg + 1e-3);
}

TEST(GeneratePhaseReflections, SatellitesOnlyStoreTheOriginSatelliteOnce) {
  Reflection_List_Fixture f(1, 4000);
  f.two_theta(2.0f, 40.0f, 2.4f);
  f.phase(1, "P m m m", {{4.0f, 5.0f, 6.0f}}, {{90, 90, 90}});
  auto& ph = f.job.Phases(1);
  ph.Jbt = 1;
  ph.Nvk = 1;
  ph.Kvec_Values(1, 3) = 0.5f;
  f.job.Patterns(1).Phase(1).Irf = -1;
  Generate_Phase_Reflections(1, f.max_reflx, 1, Default_Reflection_Hooks(), f.job, f.ra);
  const int n = f.count(1);
  ASSERT_GT(n, 5);
  int origin = 0;
  std::map<std::vector<long>, int> seen;  // H' on a grid of halves, up to its sign
  for (int i = 1; i <= n; ++i) {
    const auto c = f.code(i);
    EXPECT_EQ(f.ra.IHKL(i, 1), 1) << "no fundamental with Irf -1";
    if (c.h == 0 && c.k == 0 && c.l == 0) {
      ++origin;
      EXPECT_EQ(f.ra.MLT(i, 1), 2);
      // (0 0 1/2): d = 2c = 12 A
      EXPECT_NEAR(f.ra.REFS(i, 2, 1), 2 * std::asin(2.4 / 24.0) / Deg, 1e-3);
    }
    std::vector<long> key = {2L * c.h, 2L * c.k, 2L * c.l + 1};
    std::vector<long> neg = {-key[0], -key[1], -key[2]};
    if (neg > key) key = neg;
    EXPECT_EQ(seen[key]++, 0) << "satellite stored twice (as H' or -H'): " << c.h << " " << c.k << " " << c.l;
  }
  // H + k and -H + k of (0 1 0) are both kept: they are not each other's negatives
  EXPECT_EQ((seen[{0, 2, 1}] + seen[{0, 2, -1}]), 2);
  EXPECT_EQ(origin, 1);
}

// A magnetic phase (|Jbt| 1, 5, 10) with its own operators (Isy /= 0) whose
// symbol is a lattice letter and 1 is generated with that letter and -1, and
// its symbol reads so for the rest of the run; a crystal phase keeps "P 1".
TEST(GeneratePhaseReflections, MagneticTriclinicPhaseIsRenamedCentrosymmetric) {
  struct Case {
    const char* symbol;
    int jbt;
    const char* after;
  } cases[] = {{"P 1", 1, "P -1"}, {"C 1", -5, "C -1"}, {"P 1", 10, "P -1"}, {"P 1", 0, "P 1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + " Jbt " + std::to_string(c.jbt));
    Reflection_List_Fixture f(1, 4000);
    f.two_theta(10.0f, 50.0f, 1.54f);
    f.phase(1, c.symbol, {{4.0f, 4.5f, 5.0f}}, {{80, 85, 95}});
    f.job.Phases(1).Jbt = c.jbt;
    f.job.Phases(1).Isy = 1;
    Generate_Phase_Reflections(1, f.max_reflx, 1, Default_Reflection_Hooks(), f.job, f.ra);
    EXPECT_EQ(f.job.Phases(1).Space_Group_Symbol, korv::fixed_text(c.after, 20));
    // generated with -1: every reflection with its Friedel mate, multiplicity 2
    ASSERT_GT(f.count(1), 10);
    for (int i = 1; i <= f.count(1); ++i) EXPECT_EQ(f.ra.MLT(i, 1), 2);
  }
}

TEST(GeneratePhaseReflections, FullListStopsTheRun) {
  Reflection_List_Fixture f(1, 100);
  f.two_theta(5.0f, 150.0f, 1.54f);
  f.phase(1, "P 1", {{9.0f, 9.5f, 10.0f}}, {{90, 90, 90}});
  try {
    Generate_Phase_Reflections(1, f.max_reflx, 1, Default_Reflection_Hooks(), f.job, f.ra);
    FAIL() << "no stop";
  } catch (const Run_Abort& e) {
    EXPECT_NE(e.message.find("Too many reflections"), std::string::npos);
  }
}

TEST(GeneratePhaseReflections, SecondPhaseCountsOnlyItsOwn) {
  Reflection_List_Fixture f(2, 2000);
  f.two_theta(10.0f, 60.0f, 1.54056f);
  f.phase(1, "F d -3 m", {{5.431f, 5.431f, 5.431f}}, {{90, 90, 90}});
  f.phase(2, "P m -3 m", {{4.0f, 4.0f, 4.0f}}, {{90, 90, 90}});
  Generate_Phase_Reflections(1, f.max_reflx, 1, Default_Reflection_Hooks(), f.job, f.ra);
  Generate_Phase_Reflections(1, f.max_reflx, 2, Default_Reflection_Hooks(), f.job, f.ra);
  EXPECT_EQ(f.count(1), 4);
  EXPECT_EQ(f.count(2), 6) << "100, 110, 111, 200, 210, 211 below 60 degrees";
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(f.code(i).phase, 1);
  for (int i = 5; i <= 10; ++i) EXPECT_EQ(f.code(i).phase, 2);
}

// Several vectors: every satellite H + k or -H + k of a generated H inside
// the range is stored once up to its sign, and no two stored ones are equal
// or opposite.
TEST(GeneratePhaseReflections, SatellitesOfThreeVectorsOncePerSign) {
  Reflection_List_Fixture f(1, 20000);
  f.two_theta(5.0f, 50.0f, 1.54f);
  f.phase(1, "P m -3 m", {{6.0f, 6.0f, 6.0f}}, {{90, 90, 90}});
  auto& ph = f.job.Phases(1);
  ph.Nvk = 3;
  const float kv[3][3] = {{0.1f, 0.0f, 0.0f}, {0.0f, 0.2f, 0.0f}, {0.5f, 0.5f, 0.31f}};
  for (int j = 1; j <= 3; ++j) {
    for (int c = 1; c <= 3; ++c) ph.Kvec_Values(j, c) = kv[j - 1][c - 1];
  }
  Generate_Phase_Reflections(1, f.max_reflx, 1, Default_Reflection_Hooks(), f.job, f.ra);
  const int n = f.count(1);
  std::vector<std::array<double, 3>> sat;
  for (int i = 1; i <= n; ++i) {
    const int j = f.ra.IHKL(i, 1);
    if (j == 0) continue;
    const auto c = f.code(i);
    sat.push_back({c.h + kv[j - 1][0], c.k + kv[j - 1][1], c.l + kv[j - 1][2]});
  }
  ASSERT_GT(sat.size(), 50u);
  auto same = [](const std::array<double, 3>& a, const std::array<double, 3>& b, double sg) {
    return std::fabs(a[0] - sg * b[0]) < 1e-4 && std::fabs(a[1] - sg * b[1]) < 1e-4 && std::fabs(a[2] - sg * b[2]) < 1e-4;
  };
  for (size_t a = 0; a < sat.size(); ++a) {
    for (size_t b = a + 1; b < sat.size(); ++b) {
      EXPECT_FALSE(same(sat[a], sat[b], 1) || same(sat[a], sat[b], -1)) << a << " " << b;
    }
  }
  // 2-theta of a vector (cubic: sin theta = lambda |H| / 2a)
  auto tt = [](const std::array<double, 3>& h) {
    return 2 * std::asin(1.54 * std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]) / 12.0) / Deg;
  };
  for (int i = 1; i <= n; ++i) {
    if (f.ra.IHKL(i, 1) != 0) continue;
    const auto c = f.code(i);
    for (int sg : {1, -1}) {
      for (int j = 0; j < 3; ++j) {
        const std::array<double, 3> h{sg * c.h + kv[j][0], sg * c.k + kv[j][1], sg * c.l + kv[j][2]};
        const double t = tt(h);
        if (!(t > 5.0 + 0.01 && t < 50.0 - 0.01)) continue;
        bool found = false;
        for (const auto& s2 : sat) found = found || same(h, s2, 1) || same(h, s2, -1);
        EXPECT_TRUE(found) << sg << " (" << c.h << " " << c.k << " " << c.l << ") + k" << j + 1;
      }
    }
  }
}

// The lattice-only groups of magnetic phases: the Laue classes of the table
// give a group of that class and lattice (m-3m by " m -3 m"); the other
// names of the library (the trigonal classes of hexagonal or rhombohedral
// axes) take the lattice letter and " -1".
TEST(GeneratePhaseReflections, LatticeOnlySymbolsKeepTheirLaueClass) {
  struct Case {
    char lattice;
    const char* laue;
    const char* symbol;
    const char* group_laue;
  };
  const Case cases[] = {{'P', "-1", "P -1", "-1"},           {'C', "2/m", "C 2/m", "2/m"},
                        {'I', "mmm", "I m m m", "mmm"},      {'F', "mmm", "F m m m", "mmm"},
                        {'P', "4/m", "P 4/m", "4/m"},        {'I', "4/mmm", "I 4/m m m", "4/mmm"},
                        {'P', "-3", "P -3", "-3"},           {'P', "6/m", "P 6/m", "6/m"},
                        {'P', "6/mmm", "P 6/m m m", "6/mmm"}, {'F', "m-3", "F m -3", "m-3"},
                        {'I', "m-3m", "I m -3 m", "m-3m"},   {'R', "-3 R", "R -1", "-1"},
                        {'R', "-3m R", "R -1", "-1"},        {'P', "-3m1", "P -1", "-1"},
                        {'P', "-31m", "P -1", "-1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.laue);
    EXPECT_EQ(Lattice_Only_Symbol(c.lattice, c.laue), c.symbol);
    korv::Space_Group_Type g;
    korv::Set_SpaceGroup(c.symbol, g);
    EXPECT_EQ(std::string(korv::trimmed(g.Laue_Class)), c.group_laue);
    EXPECT_EQ(g.Lattice_Letter[0], c.lattice);
  }
}

// P 2_1 along c with the screw either plain or primed (time inversion):
// operators 1 and {2z | 0 0 1/2}; the moment matrix of an operator is
// s det(R) R for an axial vector, s = -1 for a primed one.
korv::Magnetic_Space_Group_Type screw_group(int s) {
  korv::Magnetic_Space_Group_Type g;
  g.group_type = s > 0 ? 1 : 3;
  g.bns_symbol = korv::blank_text(34);
  g.bns_symbol.replace(0, 6, s > 0 ? "P2_1  " : "P2_1' ");
  g.centring_count = 1;
  g.centring_vectors = korv::Array2<float>(3, 1, 0.0f);
  g.anti_translation_count = 0;
  g.anti_translations = korv::Array2<float>(3, 0, 0.0f);
  g.reduced_op_count = 2;
  g.multiplicity = 2;
  g.ops = korv::Array1<korv::Sym_Oper_Type>(2);
  g.mag_ops = korv::Array1<korv::Magnetic_Oper_Type>(2);
  g.ops(1).Rotation = korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  g.ops(2).Rotation = korv::Mat3i::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}});
  g.ops(2).Translation = korv::Vec3f{{0.0f, 0.0f, 0.5f}};
  g.mag_ops(1).rotation = g.ops(1).Rotation;
  g.mag_ops(1).phase = 1.0f;
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= 3; ++b) g.mag_ops(2).rotation(a, b) = s * g.ops(2).Rotation(a, b);
  g.mag_ops(2).phase = static_cast<float>(s);
  return g;
}

// Phase 1 of f: P 1 1 21 on a = 4, b = 5, c = 6 A given by the screw
// group of sign s, its reflections generated for pattern 1.
void generate_screw_phase(Reflection_List_Fixture& f, int s) {
  f.phase(1, "P 1 1 21", {{4.0f, 5.0f, 6.0f}}, {{90, 90, 90}});
  auto& ph = f.job.Phases(1);
  ph.Jbt = 1;
  ph.Isy = 1;
  ph.Shubnikov_Given = true;
  ph.Magnetic_Group = true;
  ph.Pcr.Magnetic_Group.Group = screw_group(s);
  Generate_Phase_Reflections(1, f.max_reflx, 1, Default_Reflection_Hooks(), f.job, f.ra);
}

// Classes of P 2_1 (c unique) on a = 4, b = 5, c = 6 A, 2theta 5..40 deg,
// lambda 1.54 A: s <= sin 20 / 1.54.  By hand: the orbit of a general hkl
// under {1, 2z} and Friedel is (h k l), (-h -k l) and their negatives, 4;
// (h k 0) and (0 0 l) have 2.  Only (0 0 l) is fixed by the screw, with the
// phase exp(2 pi i l/2) = (-1)^l: nuclear 00l needs l even.  Magnetic
// absence by the trace sum over {1, 2z}: S = tr(1) + cos(pi l) tr(M), with
// M = diag(-1,-1,1) (trace -1) for the plain screw and diag(1,1,-1)
// (trace 1) for the primed one: S = 3 -+ 1 or 3 +- 1, never 0.  So 00l even
// has both contributions (tag 2), 00l odd magnetic only (tag 1), for both
// screws.  Every other class: both (tag 2).
TEST(GeneratePhaseReflections, ShubnikovGroupGivesTaggedClasses) {
  const float smax = static_cast<float>(std::sin(20.0 * Deg) / 1.54);
  for (int s : {1, -1}) {
    Reflection_List_Fixture f(1, 4000);
    f.two_theta(5.0f, 40.0f, 1.54f);
    generate_screw_phase(f, s);

    // expected classes, counted here by brute force over the orbit keys
    std::map<std::array<int, 3>, int> want;  // key -> tag
    for (int h = -4; h <= 4; ++h)
      for (int k = -4; k <= 4; ++k)
        for (int l = -4; l <= 4; ++l) {
          const double q = h * h / 16.0 + k * k / 25.0 + l * l / 36.0;
          if (q == 0.0 || 0.5 * std::sqrt(q) > smax) continue;
          const std::array<int, 3> key = std::max({std::array<int, 3>{h, k, l}, std::array<int, 3>{-h, -k, l},
                                                   std::array<int, 3>{-h, -k, -l}, std::array<int, 3>{h, k, -l}});
          int tag = 2;
          if (h == 0 && k == 0) {
            const bool even = l % 2 == 0;
            tag = even ? 2 : 1;
          }
          if (tag >= 0) want[key] = tag;
        }
    ASSERT_EQ(f.count(1), static_cast<int>(want.size())) << "s " << s;
    std::map<std::array<int, 3>, int> seen;
    for (int i = 1; i <= f.count(1); ++i) {
      const auto c = f.code(i);
      const std::array<int, 3> key = std::max({std::array<int, 3>{c.h, c.k, c.l}, std::array<int, 3>{-c.h, -c.k, c.l},
                                               std::array<int, 3>{-c.h, -c.k, -c.l}, std::array<int, 3>{c.h, c.k, -c.l}});
      ASSERT_EQ(want.count(key), 1u) << c.h << " " << c.k << " " << c.l;
      EXPECT_EQ(seen[key]++, 0) << "each class once";
      EXPECT_EQ(f.ra.IHKL(i, 1), want[key]) << c.h << " " << c.k << " " << c.l << " s " << s;
      const int mult = (c.h == 0 && c.k == 0) || c.l == 0 ? 2 : 4;
      EXPECT_EQ(f.ra.MLT(i, 1), mult) << c.h << " " << c.k << " " << c.l;
    }
    // the hand cases themselves: 001 (d 6) and 002 (d 3) are in range
    const std::array<int, 3> k001{0, 0, 1}, k002{0, 0, 2};
    ASSERT_EQ(want.count(k001), 1u);
    ASSERT_EQ(want.count(k002), 1u);
    EXPECT_EQ(want[k002], 2);
    EXPECT_EQ(want[k001], 1);
  }
}

// The same group on a pattern of 120 to 140 degrees (lambda 1.54 A) with
// room for 80 reflections: every class between sin 60/1.54 and sin 70/1.54
// is listed, although the sphere up to the top of the pattern holds far
// more classes than the list has room for (those below the pattern are
// never stored).  Counted by brute force over the orbit keys.
TEST(GeneratePhaseReflections, ShubnikovGroupListsEveryClassOfAHighAngleRange) {
  const double smin = std::sin(60.0 * Deg) / 1.54, smax = std::sin(70.0 * Deg) / 1.54;
  Reflection_List_Fixture f(1, 80);
  f.two_theta(120.0f, 140.0f, 1.54f);
  generate_screw_phase(f, 1);

  std::set<std::array<int, 3>> in_range, below;
  for (int h = -8; h <= 8; ++h)
    for (int k = -8; k <= 8; ++k)
      for (int l = -8; l <= 8; ++l) {
        const double q = h * h / 16.0 + k * k / 25.0 + l * l / 36.0;
        const double s = 0.5 * std::sqrt(q);
        if (q == 0.0 || s > smax) continue;
        ASSERT_GT(std::fabs(s - smin), 1e-4) << "no class on the limits";
        ASSERT_GT(std::fabs(s - smax), 1e-4) << "no class on the limits";
        const std::array<int, 3> key = std::max({std::array<int, 3>{h, k, l}, std::array<int, 3>{-h, -k, l},
                                                 std::array<int, 3>{-h, -k, -l}, std::array<int, 3>{h, k, -l}});
        (s < smin ? below : in_range).insert(key);
      }
  ASSERT_LE(static_cast<int>(in_range.size()), f.max_reflx - 2) << "the list has room for the range";
  ASSERT_GT(static_cast<int>(in_range.size() + below.size()), 2 * f.max_reflx) << "the sphere does not";
  ASSERT_EQ(f.count(1), static_cast<int>(in_range.size()));
  for (int i = 1; i <= f.count(1); ++i) {
    const auto c = f.code(i);
    const std::array<int, 3> key = std::max({std::array<int, 3>{c.h, c.k, c.l}, std::array<int, 3>{-c.h, -c.k, c.l},
                                             std::array<int, 3>{-c.h, -c.k, -c.l}, std::array<int, 3>{c.h, c.k, -c.l}});
    EXPECT_EQ(in_range.count(key), 1u) << c.h << " " << c.k << " " << c.l;
  }
}

}  // namespace refine_reflection_generation_test
