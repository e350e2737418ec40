#include "curvidex_crystal_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <set>

#include "curvidex_space_groups.h"
#include "korv_io_format.h"
#include "korv_test_files.h"
#include "korv_test_oracle.h"

namespace curvidex_crystal_tools_test {

using namespace curvidex_classic;

struct Boxes {
  std::vector<std::pair<std::string, std::string>> shown;
  Tool_Windows windows() {
    Tool_Windows w;
    w.report.box = [this](const std::string& t, const std::string& m) { shown.emplace_back(t, m); };
    w.show_file = [this](const std::string& t, const std::string& path) {
      shown.emplace_back(t, path);
      return 7;
    };
    return w;
  }
};

// A dialog that answers with fixed texts.
Hkl_Dialog answer(std::array<std::string, 6> cell, std::string lambda, std::string tmin, std::string tmax, int entry) {
  return [=](Hkl_Dialog_Texts& t) {
    t.cell = cell;
    t.wavelength = lambda;
    t.two_theta_min = tmin;
    t.two_theta_max = tmax;
    t.entry = entry;
    return true;
  };
}

struct Listed {
  int h, k, l, mult;
  double s, d, tt;
};

std::vector<Listed> table_rows(const std::string& path) {
  std::vector<Listed> rows;
  const std::vector<std::string> lines = korv::test::read_lines(path);
  for (std::size_t i = 15; i < lines.size(); ++i) {
    Listed r{};
    int n = 0;
    if (std::sscanf(lines[i].c_str(), "%d %d %d %d %d %lf %lf %lf", &n, &r.h, &r.k, &r.l, &r.mult, &r.s, &r.d, &r.tt) ==
        8)
      rows.push_back(r);
  }
  return rows;
}

TEST(CurvidexHklGeneration, CubicListAgainstBraggAndACountOfLatticePoints) {
  korv::test::Scratch_Dir dir("hkl_cubic");
  const float lambda = 1.540598f;
  // Primitive and face-centred cubic, a = 10 and 4 A: the multiplicities add
  // up to the allowed lattice points h, k, l (not all zero) inside the sphere
  // s <= smax, counted here point by point (F: h, k, l all even or all odd).
  struct Case {
    int group;
    float a;
    bool face_centred;
  };
  for (const Case& c : {Case{221, 10.0f, false}, Case{225, 4.0f, true}}) {
    SCOPED_TRACE(c.group);
    curvidex_params p;
    Hkl_Generation_Type gen;
    Space_Group_List list;
    Boxes boxes;
    const std::string a = std::to_string(c.a);
    const int count = hkl_generation(p, gen, list, answer({a, a, a, "90", "90", "90"}, "1.540598", "0", "180", c.group),
                                     dir.path.string(), boxes.windows());
    const std::vector<Listed> rows = table_rows(gen.table_path);
    ASSERT_EQ(int(rows.size()), count);
    const double smax = 1.0 / lambda;
    const int hmax = int(2.0 * smax * c.a) + 1;
    long points = 0;
    for (int h = -hmax; h <= hmax; ++h)
      for (int k = -hmax; k <= hmax; ++k)
        for (int l = -hmax; l <= hmax; ++l) {
          if (h == 0 && k == 0 && l == 0) continue;
          if (c.face_centred && !((h % 2 == 0) == (k % 2 == 0) && (k % 2 == 0) == (l % 2 == 0))) continue;
          if (std::sqrt(double(h * h + k * k + l * l)) / (2.0 * c.a) <= smax * (1 - 1e-6)) ++points;
        }
    long mult = 0;
    double last_s = 0.0;
    for (const Listed& r : rows) {
      mult += r.mult;
      EXPECT_GE(r.s, last_s - 1e-5);
      last_s = r.s;
      // Bragg: d = a / sqrt(h2 + k2 + l2), 2 theta = 2 asin(lambda / 2d).
      const double d = c.a / std::sqrt(double(r.h * r.h + r.k * r.k + r.l * r.l));
      EXPECT_NEAR(r.d, d, 2e-5);
      EXPECT_NEAR(r.tt, 2.0 * std::asin(lambda / (2.0 * d)) * 180.0 / M_PI, 2e-3);
    }
    EXPECT_EQ(mult, points);
    if (c.group == 221) {
      const std::vector<std::string> lines = korv::test::read_lines(gen.table_path);
      ASSERT_GT(lines.size(), 15u);
      // {1 0 0}: six reflections at d = 10, 2 theta = 8.836.
      EXPECT_EQ(rows[0].mult, 6);
      EXPECT_EQ(std::abs(rows[0].h) + std::abs(rows[0].k) + std::abs(rows[0].l), 1);
      EXPECT_EQ(lines[15].substr(31), " 0.05000    10.00000          8.836");
      const std::vector<std::string> txt = korv::test::read_lines(gen.list_path);
      ASSERT_GT(txt.size(), 15u);
      EXPECT_EQ(txt[15].substr(0, 11), "  8.836   (");
      EXPECT_EQ(lines[0], " HKL list generation:");
      EXPECT_EQ(lines[11], " > Number of reflexions: " + korv::io::fmt("(i6)", count));
      EXPECT_EQ(boxes.shown.back().second,
                "hkl list stored in the " + gen.table_path + " and " + gen.list_path + " file");
    }
  }
}

TEST(CurvidexHklGeneration, MetricOfTheCrystalSystemAndTheTwoThetaRange) {
  korv::test::Scratch_Dir dir("hkl_metric");
  struct Case {
    const char* what;
    std::array<std::string, 6> cell;
    std::string tmin, tmax;
    int entry;
    std::array<float, 6> used;  // after the constraints
    float range_min, range_max;
    bool generated;
  };
  const Case cases[] = {
      {"cubic", {"4", "5", "6", "80", "80", "80"}, "0", "60", 225, {4, 4, 4, 90, 90, 90}, 0, 60, true},
      {"trigonal", {"5", "6", "7", "80", "80", "80"}, "0", "60", 150, {5, 5, 7, 90, 90, 120}, 0, 60, true},
      {"monoclinic", {"5", "6", "7", "80", "100", "80"}, "0", "60", 14, {5, 6, 7, 90, 100, 90}, 0, 60, true},
      {"max 0", {"5", "6", "7", "90", "90", "90"}, "10", "0", 1, {5, 6, 7, 90, 90, 90}, 10, 180, true},
      {"max below min", {"5", "6", "7", "90", "90", "90"}, "50", "40", 1, {5, 6, 7, 90, 90, 90}, 0, 180, true},
      // (a limit beyond 180 is kept: sin(theta)/lambda of 100 degrees, as of 80)
      {"max beyond 180", {"5", "6", "7", "90", "90", "90"}, "0", "200", 1, {5, 6, 7, 90, 90, 90}, 0, 200, true},
      {"empty 2theta edit", {"5", "6", "7", "90", "90", "90"}, "", "40", 1, {}, 0, 0, false},
      {"empty cell edit", {"5", "", "7", "90", "90", "90"}, "0", "40", 1, {}, 0, 0, false},
      {"zero length", {"5", "0", "7", "90", "90", "90"}, "0", "40", 1, {}, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    curvidex_params p;
    Hkl_Generation_Type gen;
    Space_Group_List list;
    Boxes boxes;
    const int count =
        hkl_generation(p, gen, list, answer(c.cell, "1.5406", c.tmin, c.tmax, c.entry), dir.path.string(), boxes.windows());
    EXPECT_EQ(count >= 0, c.generated);
    if (!c.generated) {
      EXPECT_TRUE(boxes.shown.empty());
      continue;
    }
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(gen.cell[i], c.used[i]) << i;
    EXPECT_FLOAT_EQ(gen.two_theta_min, c.range_min);
    EXPECT_FLOAT_EQ(gen.two_theta_max, c.range_max);
    // current_cell keeps the cell as typed.
    EXPECT_FLOAT_EQ(p.state.cell.cell_b, std::stof(c.cell[1]));
    const std::vector<std::string> lines = korv::test::read_lines(gen.table_path);
    EXPECT_EQ(lines[8], " Cell parameters: " + korv::io::fmt("(3f10.5)", c.used[0], c.used[1], c.used[2]));
    if (c.range_min > 0) {
      const std::vector<Listed> rows = table_rows(gen.table_path);
      ASSERT_FALSE(rows.empty());
      EXPECT_GE(rows[0].tt, c.range_min);
    }
  }
}

// The dialog's values are kept as they read, up to the first that does not
// (a 2theta min read stays when the max does not); one that reads but is no
// finite number is named in a box; nothing is listed.
TEST(CurvidexHklGeneration, ValuesReadBeforeAFailureStayAndNoNumberIsNamed) {
  korv::test::Scratch_Dir dir("hkl_kept");
  struct Case {
    const char* what;
    std::array<std::string, 6> cell;
    std::string lambda, tmin, tmax;
    const char* box;  // nullptr: none
    std::array<float, 6> kept;
    float kept_lambda, kept_min, kept_max;
  };
  const std::array<std::string, 6> typed = {"5", "6", "7", "80", "85", "95"};
  const float l0 = 1.540598f;
  const Case cases[] = {
      {"2theta max unreadable", typed, "1.5406", "12.5", "x", nullptr, {5, 6, 7, 80, 85, 95}, 1.5406f, 12.5f, 180},
      {"2theta max empty", typed, "1.5406", "12.5", "", nullptr, {5, 6, 7, 80, 85, 95}, 1.5406f, 12.5f, 180},
      {"2theta min unreadable", typed, "1.5406", "y", "50", nullptr, {5, 6, 7, 80, 85, 95}, 1.5406f, 0, 180},
      {"b infinite", {"5", "inf", "7", "80", "85", "95"}, "1.5406", "0", "50",
       "b (A) must be a finite number: nothing calculated", {5, 10, 10, 90, 90, 90}, l0, 0, 180},
      {"a beyond a float", {"1e39", "6", "7", "80", "85", "95"}, "1.5406", "0", "50",
       "a (A) must be a finite number: nothing calculated", {10, 10, 10, 90, 90, 90}, l0, 0, 180},
      {"gamma no number", {"5", "6", "7", "80", "85", "nan"}, "1.5406", "0", "50",
       "gamma (deg) must be a finite number: nothing calculated", {5, 6, 7, 80, 85, 90}, l0, 0, 180},
      {"wavelength infinite", typed, "Infinity", "0", "50",
       "wavelength (A) must be a finite number: nothing calculated", {5, 6, 7, 80, 85, 95}, l0, 0, 180},
      {"2theta min infinite", typed, "1.5406", "-inf", "50",
       "2theta min (deg) must be a finite number: nothing calculated", {5, 6, 7, 80, 85, 95}, 1.5406f, 0, 180},
      {"2theta max no number", typed, "1.5406", "10", "NaN",
       "2theta max (deg) must be a finite number: nothing calculated", {5, 6, 7, 80, 85, 95}, 1.5406f, 10, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    curvidex_params p;
    Hkl_Generation_Type gen;
    Space_Group_List list;
    Boxes boxes;
    EXPECT_EQ(hkl_generation(p, gen, list, answer(c.cell, c.lambda, c.tmin, c.tmax, 1), dir.path.string(),
                             boxes.windows()),
              -1);
    if (c.box) {
      ASSERT_EQ(boxes.shown.size(), 1u) << ::testing::PrintToString(boxes.shown);
      EXPECT_EQ(boxes.shown[0], std::make_pair(std::string("Curvidex message:"), std::string(c.box)));
    } else {
      EXPECT_TRUE(boxes.shown.empty()) << ::testing::PrintToString(boxes.shown);
    }
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(gen.cell[size_t(i)], c.kept[size_t(i)]) << i;
    EXPECT_FLOAT_EQ(gen.wavelength, c.kept_lambda);
    EXPECT_FLOAT_EQ(gen.two_theta_min, c.kept_min);
    EXPECT_FLOAT_EQ(gen.two_theta_max, c.kept_max);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "gen_hkl.out"));
    // The next dialog opens on the values kept.
    Hkl_Dialog_Texts shown;
    int ok = 1;
    get_hkl_generation_parameters(p, gen, list, ok, [&](Hkl_Dialog_Texts& t) {
      shown = t;
      return false;
    });
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(shown.two_theta_min, transf_variable_text_formate(c.kept_min));
    EXPECT_EQ(shown.cell[0], korv::io::fmt("(f10.5)", c.kept[0]));
  }
}

TEST(CurvidexHklGeneration, FirstUseDefaultsAndAWholeList) {
  korv::test::Scratch_Dir dir("hkl_bound");
  curvidex_params p;
  Hkl_Generation_Type gen;
  Space_Group_List list;
  Hkl_Dialog_Texts seen;
  Boxes boxes;
  hkl_generation(p, gen, list, [&](Hkl_Dialog_Texts& t) { seen = t; return false; }, dir.path.string(),
                 boxes.windows());
  EXPECT_EQ(seen.cell[0], "  10.00000");
  EXPECT_EQ(seen.cell[3], "    90.000");
  EXPECT_EQ(seen.wavelength, "   1.54060");
  EXPECT_EQ(seen.entry, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.path / "gen_hkl.out"));
  // A 40 A cell in P 1 over the whole range: every (h, k, l) with
  // h^2 + k^2 + l^2 <= (2 x 40 / 1.5406)^2 = 2696.5 but 000, one of each
  // Friedel pair: 293213 by a count of the sphere's points, listed whole.
  const int count = hkl_generation(p, gen, list, answer({"40", "40", "40", "90", "90", "90"}, "1.5406", "0", "180", 1),
                                   dir.path.string(), boxes.windows());
  EXPECT_EQ(count, 293213);
  ASSERT_EQ(boxes.shown.size(), 2u);  // the list's window, then its box
  EXPECT_EQ(boxes.shown[1].first, "Curvidex message:");
  EXPECT_EQ(table_rows(gen.table_path).size(), 293213u);
}

// The first use starts from the program's current cell (the one a control
// file or the cell tool left), and a record without a wavelength takes the
// default 1.540598.
TEST(CurvidexHklGeneration, FirstUseTakesTheCurrentCell) {
  korv::test::Scratch_Dir dir("hkl_first");
  curvidex_params p;
  p.state.cell.cell_a = 5.73294f, p.state.cell.cell_b = 7.67416f, p.state.cell.cell_c = 5.5357f;
  p.state.cell.cell_beta = 91.5f;
  Hkl_Generation_Type gen;
  gen.wavelength = 0.0f;
  Space_Group_List list;
  Hkl_Dialog_Texts seen;
  Boxes boxes;
  hkl_generation(p, gen, list, [&](Hkl_Dialog_Texts& t) { seen = t; return false; }, dir.path.string(),
                 boxes.windows());
  EXPECT_EQ(seen.cell[0], "   5.73294");
  EXPECT_EQ(seen.cell[1], "   7.67416");
  EXPECT_EQ(seen.cell[2], "   5.53570");
  EXPECT_EQ(seen.cell[4], "    91.500");
  EXPECT_EQ(seen.wavelength, "   1.54060");
}

// A space group a job file set before the first use stays: the list opens
// on its entry (International Tables numbers: P 21/c 14, P n m a 62); with
// none the list opens on entry 1.
TEST(CurvidexHklGeneration, FirstUseKeepsTheJobFilesSpaceGroup) {
  korv::test::Scratch_Dir dir("hkl_job_group");
  struct Case {
    const char* job;
    int entry;
  };
  const Case cases[] = {{"P n m a   <--Space group symbol\n", 62},
                        {"P 21/c    <--Space group symbol\n", 14},
                        {"! no group here\n", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.job);
    curvidex_params p;
    Hkl_Generation_Type gen;
    const std::string job = (dir.path / "job.pcr").string();
    korv::test::write_file(job, c.job);
    EXPECT_EQ(read_pcr_file(p, gen, job, "SPACE_GROUP"), "");
    Space_Group_List list;
    Hkl_Dialog_Texts seen;
    Boxes boxes;
    hkl_generation(p, gen, list, [&](Hkl_Dialog_Texts& t) { seen = t; return false; }, dir.path.string(),
                   boxes.windows());
    EXPECT_EQ(seen.entry, c.entry);
    EXPECT_EQ(gen.space_group_number, c.entry);
  }
}

// The refusal of a list by its capacity estimate.  The 130 x 140 x 150 A
// cell with Cu Ka (stl_max = 1/1.5406 = 0.649097) over 0-180 deg asks for
// 8 x 1.05 x 0.649097^3 x 4 pi / 3 x 2.73 10^6 = 2.627 10^7 reflections and
// indices up to 2 x 150 x 0.649 + 1 = 195.7: it fits in 16 GiB (8.4 GB at
// 320 bytes a reflection), not in 4 GiB (room for 1.34 10^7).  A count from
// 2^31 on, or an index bound at 2^31 - 1, leaves the int range whatever the
// memory; a memory not known refuses nothing else.
TEST(CurvidexHklGeneration, ListRefusedOnlyBeyondTheIntRangeOrTheMemory) {
  const double large = 8.0 * 1.05 * std::pow(1.0 / 1.5406, 3) * 4.0 * std::numbers::pi / 3.0 * 130.0 * 140.0 * 150.0;
  EXPECT_NEAR(large, 2.627e7, 0.001e7);
  const std::int64_t gib = std::int64_t{1} << 30;
  struct Case {
    double capacity, bound;
    std::int64_t memory;
    const char* refusal;  // "": generated
  };
  const Case cases[] = {
      {large, 195.7, 16 * gib, ""},
      {large, 195.7, 4 * gib,
       "! The cell and the 2theta range ask for 26270"},
      {large, 195.7, 0, ""},
      {1000.0, 10.0, 320 * 1000, ""},
      {1001.0, 10.0, 320 * 1000,
       "! The cell and the 2theta range ask for 1001 reflections, more than the memory holds: nothing calculated !"},
      {2147483646.0, 10.0, 0, ""},
      {2147483648.0, 10.0, std::int64_t{1} << 50,
       "! The cell and the 2theta range ask for more than 2147483647 reflections: nothing calculated !"},
      {std::nan(""), 10.0, 0,
       "! The cell and the 2theta range ask for more than 2147483647 reflections: nothing calculated !"},
      {1000.0, 2147483647.0, 0, "! The cell and the 2theta range ask for indices beyond 2147483647: nothing calculated !"},
      {1000.0, 2.0e9, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.capacity << " " << c.bound << " " << c.memory);
    const std::string refusal = hkl_capacity_refusal(c.capacity, c.bound, c.memory);
    if (*c.refusal == 0) {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_EQ(refusal.substr(0, std::string(c.refusal).size()), c.refusal) << refusal;
      EXPECT_NE(refusal.find(": nothing calculated !"), std::string::npos) << refusal;
    }
  }
  // The estimate of the case of 4 GiB, whole, and the memory it names.
  EXPECT_NE(hkl_capacity_refusal(large, 195.7, 4 * gib).find(" reflections, more than the memory holds"),
            std::string::npos);
}

// The generator's cell: angles of no cell (under the root of the volume
// 1 - cos^2 a - cos^2 b - cos^2 g + 2 cos a cos b cos g, International
// Tables Vol. B 1.1.2: 150, 150, 150 gives 1 - 9/4 - 2 (3/4)^1.5 = -2.55;
// 60, 60, 150 gives 1 - 1/4 - 1/4 - 3/4 - 2 (1/4)(0.866) = -0.68) and a list
// beyond an int (a = 10^8 A: (8 x 1.05 / 1.5406^3) 4 pi / 3 x 2.5 10^9 =
// 2.4 10^10 reflections; lambda 2 10^-6 A: stl_max 5 10^5) are refused in
// a box, nothing written; any other cell or wavelength is listed, by hand:
// c = 0.01 A has c* = 100 1/A beyond 2 stl_max = 1.3, so only l = 0; an
// angle of 0.5 deg is a thin but real cell; lambda 150 A reaches
// stl_max = 1/150, d >= 75 A, beyond a 5 A cell: no reflection.
TEST(CurvidexHklGeneration, CellsOfNoListRefusedAndOthersListed) {
  korv::test::Scratch_Dir dir("hkl_hostile");
  struct Case {
    std::array<std::string, 6> cell;
    const char* wavelength;
    const char* refusal;  // nullptr: listed
  };
  const Case cases[] = {{{"5", "5", "5", "150", "150", "150"}, "1.5406", "! These angles do not form a unit cell !"},
                        {{"5", "5", "5", "60", "60", "150"}, "1.5406", "! These angles do not form a unit cell !"},
                        {{"99999999", "5", "5", "90", "90", "90"}, "1.5406", "ask for more than 2147483647 reflections"},
                        {{"5", "5", "5", "90", "90", "90"}, "2e-6", "ask for more than 2147483647 reflections"},
                        {{"5", "5", "0.01", "90", "90", "90"}, "1.5406", nullptr},
                        {{"5", "5", "5", "90", "0.5", "90"}, "1.5406", nullptr},
                        {{"5", "5", "5", "90", "90", "90"}, "150", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell[0] + " " + c.cell[2] + " " + c.cell[4] + " " + c.cell[5] + " " + c.wavelength);
    std::filesystem::remove(dir.path / "gen_hkl.out");
    curvidex_params p;
    Hkl_Generation_Type gen;
    Space_Group_List list;
    Boxes boxes;
    const int count =
        hkl_generation(p, gen, list, answer(c.cell, c.wavelength, "0", "180", 1), dir.path.string(), boxes.windows());
    ASSERT_EQ(boxes.shown.size(), c.refusal ? 1u : 2u) << ::testing::PrintToString(boxes.shown);
    if (c.refusal) {
      EXPECT_EQ(count, -1);
      EXPECT_NE(boxes.shown[0].second.find(c.refusal), std::string::npos) << boxes.shown[0].second;
      EXPECT_FALSE(std::filesystem::exists(dir.path / "gen_hkl.out"));
      continue;
    }
    EXPECT_NE(boxes.shown[1].second.find("hkl list stored in the "), std::string::npos) << boxes.shown[1].second;
    const std::vector<Listed> rows = table_rows(gen.table_path);
    EXPECT_EQ(static_cast<int>(rows.size()), count);
    if (c.cell[2] == "0.01") {
      ASSERT_FALSE(rows.empty());
      for (const Listed& r : rows) EXPECT_EQ(r.l, 0);
    }
    if (c.cell[4] == "0.5") {
      EXPECT_GT(count, 0);
    }
    if (std::string(c.wavelength) == "150") {
      EXPECT_EQ(count, 0);
    }
  }
  curvidex_params p;
  Hkl_Generation_Type gen;
  Space_Group_List list;
  Boxes boxes;
  ASSERT_GT(hkl_generation(p, gen, list, answer({"10000", "10", "10", "90", "90", "90"}, "1.5406", "0", "10", 1),
                           dir.path.string(), boxes.windows()),
            0);
  // A length too wide for its F10.5 shows as asterisks in both listings,
  // and so does a d of 100 A or more (F8.5): nothing reads them back.
  for (const char* name : {"gen_hkl.out", "gen_hkl_out.txt"}) {
    const std::string text = korv::test::read_file((dir.path / name).string());
    EXPECT_NE(text.find("Cell parameters: **********  10.00000  10.00000"), std::string::npos) << name;
  }
  EXPECT_NE(korv::test::read_file((dir.path / "gen_hkl.out").string()).find("    ********        "), std::string::npos);
}

TEST(CurvidexHklGeneration, TwoThetaOfASine) {
  float tt = 0.0f;
  calcul_2theta(0.05f, 1.540598f, tt);
  EXPECT_NEAR(tt, 2.0 * std::asin(0.05 * 1.540598) * 180.0 / M_PI, 1e-4);
  calcul_2theta(1.0f, 1.0f, tt);
  EXPECT_EQ(tt, 180.0f);
}

TEST(CurvidexSpgInfo, NumberAndSymbolListTheSameGroup) {
  korv::test::Scratch_Dir dir("spg_info");
  Hkl_Generation_Type gen;
  std::vector<std::string> answers{"62", "P n m a", "Q 99", ""};
  std::vector<std::string> listings, prompts;
  int closed = 0;
  Spg_Info_Windows w;
  w.out.show_file = [&](const std::string&, const std::string& path) {
    listings.push_back(korv::test::read_file(path));
    return 1;
  };
  w.write_line = [&](const std::string& s) { prompts.push_back(s); };
  std::size_t next = 0;
  w.read_line = [&](std::string& line) {
    line = answers[next++];
    return true;
  };
  w.close_windows = [&] { ++closed; };
  get_spg_info(gen, "", dir.path.string(), w);
  ASSERT_EQ(listings.size(), 2u);  // the unknown symbol lists nothing
  // The same group: number, symbol and the set of operators.
  auto summary = [](const std::string& listing) {
    std::set<std::string> keep;
    for (const std::string& l : korv::test::split_lines(listing, true)) {
      if (l.find("Number of Space group") != std::string::npos || l.find("Hermann-Mauguin Symbol") != std::string::npos)
        keep.insert(l);
      if (l.rfind(" => SYMM(", 0) == 0) keep.insert(l.substr(12));
    }
    return keep;
  };
  EXPECT_EQ(summary(listings[0]), summary(listings[1]));
  EXPECT_EQ(summary(listings[0]).size(), 10u);
  EXPECT_NE(listings[0].find("P n m a"), std::string::npos);
  EXPECT_NE(listings[0].find("k+l=2n"), std::string::npos);
  EXPECT_EQ(gen.current_space_group.Spg_Number, 62);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.path / "sg.out"));
  // The control-file variant lists the group held and leaves sg.out.
  listings.clear();
  get_spg_info(gen, "PCR", dir.path.string(), w);
  EXPECT_EQ(listings.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(dir.path / "sg.out"));
  Hkl_Generation_Type none;
  get_spg_info(none, "PCR", (dir.path / "x").string(), w);
  EXPECT_EQ(listings.size(), 1u);
}

// The group is built from the first 20 characters of the line as typed:
// blanks before the symbol count among them.
TEST(CurvidexSpgInfo, FirstTwentyCharactersAsTyped) {
  const struct {
    std::string typed;
    int group;
  } cases[] = {{"  62", 62}, {std::string(18, ' ') + "62", 62}, {std::string(19, ' ') + "62", 6},
               {"P n m a" + std::string(13, ' ') + "junk", 62}, {"P 1 21/c 1          2", 14}};
  for (const auto& c : cases) {
    SCOPED_TRACE("[" + c.typed + "]");
    korv::test::Scratch_Dir dir("spg_info_20");
    Hkl_Generation_Type gen;
    std::vector<std::string> answers{c.typed, ""};
    std::size_t next = 0;
    Spg_Info_Windows w;
    w.out.show_file = [](const std::string&, const std::string&) { return 1; };
    w.read_line = [&](std::string& line) {
      line = answers[next++];
      return true;
    };
    get_spg_info(gen, "", dir.path.string(), w);
    EXPECT_EQ(gen.current_space_group.Spg_Number, c.group);
  }
}

TEST(CurvidexCellVolume, VolumesAgainstHandValuesAndGemmi) {
  struct Case {
    std::array<std::string, 6> edits;
    double volume;  // by hand: abc sqrt(1 - sum cos2 + 2 prod cos)
  };
  const Case cases[] = {
      {{"10", "10", "10", "90", "90", "90"}, 1000.0},
      {{"5", "6", "7", "90", "90", "120"}, 210.0 * std::sqrt(3.0) / 2.0},
      {{"5.1", "6.2", "7.3", "80", "95", "100"}, 0.0},
  };
  for (const Case& c : cases) {
    curvidex_params p;
    Hkl_Generation_Type gen;
    std::string shown;
    Report_Sinks out;
    out.box = [&](const std::string&, const std::string& m) { shown = m; };
    uc_volume(p, gen, [&](std::array<std::string, 6>& e) { e = c.edits; return true; }, out);
    double expected = c.volume;
    if (expected == 0.0 && korv_test_oracle::have_module("gemmi")) {
      const std::vector<double> v = korv_test_oracle::run_numbers(
          "import gemmi\nprint(gemmi.UnitCell(5.1, 6.2, 7.3, 80, 95, 100).volume)\n", "uc_volume");
      ASSERT_EQ(v.size(), 1u);
      expected = v[0];
    }
    if (expected == 0.0) continue;
    EXPECT_NEAR(p.state.cell.cell_volume, expected, 2e-3);
    EXPECT_EQ(shown.substr(shown.size() - 15), korv::io::fmt("(f15.3)", expected));
    EXPECT_FLOAT_EQ(gen.cell[5], std::stof(c.edits[5]));
  }
  EXPECT_NE(korv::io::fmt("(f15.3)", 210.0 * std::sqrt(3.0) / 2.0).find("181.865"), std::string::npos);
}

TEST(CurvidexCellVolume, RefusedCells) {
  curvidex_params p;
  Hkl_Generation_Type gen;
  std::vector<std::string> shown;
  Report_Sinks out;
  out.box = [&](const std::string&, const std::string& m) { shown.push_back(m); };
  // b unreadable after a new a: a kept, nothing shown.
  uc_volume(p, gen, [](std::array<std::string, 6>& e) { e = {"7", "x", "10", "90", "90", "90"}; return true; }, out);
  EXPECT_FLOAT_EQ(p.state.cell.cell_a, 7.0f);
  EXPECT_FLOAT_EQ(gen.cell[0], 10.0f);
  EXPECT_TRUE(shown.empty());
  // Angles that close no cell: refused, the volume left alone.
  uc_volume(p, gen, [](std::array<std::string, 6>& e) { e = {"5", "5", "5", "10", "10", "170"}; return true; }, out);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "! These angles do not form a unit cell !");
  EXPECT_FLOAT_EQ(p.state.cell.cell_volume, 1000.0f);
  uc_volume(p, gen, [](std::array<std::string, 6>&) { return false; }, out);
  EXPECT_EQ(shown.size(), 1u);
}

// Hostile values typed into the cell dialog: angles that make no cell are
// said so; a value too wide for its field of the box (F12.5, F12.3, F15.3)
// shows as that many asterisks.
TEST(CurvidexCellVolume, FieldsOfAnySizeAndWideValuesInAsterisks) {
  // V = abc sqrt(1 - cos2a - cos2b - cos2g + 2 cos a cos b cos g), by hand;
  // a number too large for the field does not read (nothing calculated) and
  // angles of no cell are said so.
  struct Case {
    std::array<std::string, 6> edits;
    double volume;        // 0: no volume
    const char* message;  // the box
  };
  const Case cases[] = {
      {{"5", "5", "3e9", "90", "90", "90"}, 7.5e10, "VOLUME (A3) ="},
      {{"5", "0.05", "5", "90", "90", "90"}, 1.25, "VOLUME (A3) ="},
      {{"5", "5", "5", "0.5", "90", "90"}, 125.0 * std::sin(0.5 * M_PI / 180.0), "VOLUME (A3) ="},
      {{"5", "5", "5", "90", "90", "200"}, 125.0 * std::fabs(std::sin(200.0 * M_PI / 180.0)), "VOLUME (A3) ="},
      {{"5", "5", "5", "90", "180", "90"}, 0.0, "! These angles do not form a unit cell !"},
      {{"1e39", "5", "5", "90", "90", "90"}, 0.0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edits[0] + " " + c.edits[1] + " " + c.edits[2] + " " + c.edits[3] + " " + c.edits[4] + " " +
                 c.edits[5]);
    curvidex_params p;
    Hkl_Generation_Type gen;
    std::vector<std::string> shown;
    Report_Sinks out;
    out.box = [&](const std::string&, const std::string& m) { shown.push_back(m); };
    uc_volume(p, gen, [&](std::array<std::string, 6>& e) { e = c.edits; return true; }, out);
    if (!c.message) {
      EXPECT_TRUE(shown.empty()) << shown[0];
      continue;
    }
    ASSERT_EQ(shown.size(), 1u);
    const size_t at = shown[0].find(c.message);
    ASSERT_NE(at, std::string::npos) << shown[0];
    if (c.volume > 0.0) {
      EXPECT_NEAR(std::stod(shown[0].substr(at + 13)), c.volume, c.volume * 1e-5 + 5e-4) << shown[0];  // F15.3
    }
  }
  // Fields too narrow for their values: a = 1e7 A (16 characters in F12.5),
  // gamma = 16777216 degrees in F12.3 (12 characters, fits), and the
  // cube of 9000 A, 7.29e11 A3 by hand (16 characters in F15.3).
  const struct {
    std::array<std::string, 6> edits;
    const char* a;
    const char* gamma;
    const char* volume;
  } wide[] = {
      {{"1e7", "1", "1", "90", "90", "90"}, "************", "      90.000", "   10000000.000"},
      {{"9000", "9000", "9000", "90", "90", "16777216"}, "  9000.00000", "16777216.000", nullptr},
      {{"9000", "9000", "9000", "90", "90", "90"}, "  9000.00000", "      90.000", "***************"},
  };
  for (const auto& w : wide) {
    SCOPED_TRACE(w.edits[0] + " " + w.edits[5]);
    curvidex_params p;
    Hkl_Generation_Type gen;
    std::string shown;
    Report_Sinks out;
    out.box = [&](const std::string&, const std::string& m) { shown = m; };
    uc_volume(p, gen, [&](std::array<std::string, 6>& e) { e = w.edits; return true; }, out);
    const size_t a = shown.find("     a (A) = "), g = shown.find("gamma (deg) = "), v = shown.find(">>>> VOLUME (A3) = ");
    ASSERT_NE(a, std::string::npos) << shown;
    ASSERT_NE(g, std::string::npos) << shown;
    ASSERT_NE(v, std::string::npos) << shown;
    EXPECT_EQ(shown.substr(a + 13, 12), w.a) << shown;
    EXPECT_EQ(shown.substr(g + 14, 12), w.gamma) << shown;
    if (w.volume) {
      EXPECT_EQ(shown.substr(v + 19), w.volume) << shown;
    }
  }
}

TEST(CurvidexHklGeneration, CountsAndMultiplicitiesAgainstCctbx) {
  if (!korv_test_oracle::have_module("cctbx")) GTEST_SKIP() << "cctbx not installed";
  korv::test::Scratch_Dir dir("hkl_cctbx");
  struct Case {
    int entry;
    const char* symbol;  // cctbx's
    std::array<const char*, 6> cell;
  };
  const Case cases[] = {
      {1, "P 1", {"5.1", "6.2", "7.3", "80", "95", "100"}},
      {14, "P 1 21/c 1", {"5.1", "6.2", "7.3", "90", "104.5", "90"}},
      {12, "C 1 2/m 1", {"9.1", "5.2", "6.3", "90", "110", "90"}},
      {62, "P n m a", {"5.57", "7.70", "5.53", "90", "90", "90"}},
      {70, "F d d d :1", {"8.1", "9.2", "10.3", "90", "90", "90"}},
      {141, "I 41/a m d :1", {"6.6", "6.6", "6.0", "90", "90", "90"}},
      {166, "R -3 m :H", {"5.0", "5.0", "13.0", "90", "90", "120"}},
      {194, "P 63/m m c", {"3.2", "3.2", "5.2", "90", "90", "120"}},
      {227, "F d -3 m :1", {"8.4", "8.4", "8.4", "90", "90", "90"}},
      {230, "I a -3 d", {"12.3", "12.3", "12.3", "90", "90", "90"}},
  };
  std::string script = "from cctbx import miller, crystal\nimport math\nfor sg, c in [";
  for (const Case& c : cases) {
    script += "('" + std::string(c.symbol) + "',(";
    for (const char* v : c.cell) script += std::string(v) + ",";
    script += ")),";
  }
  script +=
      "]:\n  cs = crystal.symmetry(unit_cell=c, space_group_symbol=sg)\n"
      "  ms = miller.build_set(crystal_symmetry=cs, anomalous_flag=False, d_min=1.5406/(2*math.sin(math.radians(50))))\n"
      "  d = sorted(ms.d_spacings().data())\n"
      "  print(ms.size(), sum(ms.multiplicities().data()), d[0], d[-1])\n";
  const std::vector<double> oracle = korv_test_oracle::run_numbers(script, "hkl_cctbx");
  ASSERT_EQ(oracle.size(), 4 * std::size(cases));
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.symbol);
    curvidex_params p;
    Hkl_Generation_Type gen;
    Space_Group_List list;
    Boxes boxes;
    const int count = hkl_generation(p, gen, list, answer({c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]}, "1.5406", "0", "100", c.entry),
                                     dir.path.string(), boxes.windows());
    const std::vector<Listed> rows = table_rows(gen.table_path);
    ASSERT_EQ(int(rows.size()), count);
    long mult = 0;
    double dmin = 1e9, dmax = 0.0;
    for (const Listed& r : rows) mult += r.mult, dmin = std::min(dmin, r.d), dmax = std::max(dmax, r.d);
    EXPECT_EQ(count, int(oracle[4 * k]));
    EXPECT_EQ(mult, long(oracle[4 * k + 1]));
    EXPECT_NEAR(dmin, oracle[4 * k + 2], 2e-5);
    EXPECT_NEAR(dmax, oracle[4 * k + 3], 2e-5);
  }
}

}  // namespace curvidex_crystal_tools_test
