// Reflection generation to a minimum d-spacing: silicon against Bragg's law
// and its extinctions, powder multiplicities of all 230 groups against
// cctbx (captured in testdata by capture_powder_multiplicities.py), a second
// phase appended after the first, satellites, the stop on a full list.
#include "refine_reflection_generation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_text.h"
#include "refine_reflections.h"
#include "refine_shell_state.h"

namespace {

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

}  // namespace
