// pv2k on a pattern larger than the standard dimensions (70,000 points):
// without a dimensions file the run sizes its arrays from the job; a
// dimensions file's MaxPOINT stays a ceiling and stops the same job.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "korv_test_programs.h"

namespace pv2k_dimensions_test {

namespace fs = std::filesystem;

const fs::path example = fs::path(KORV_EXAMPLES_DIR) / "lamno3";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The example's counts (GSAS file, CONST 300 5 centidegrees, pairs of
// count and esd).
std::vector<double> example_counts() {
  std::ifstream in(example / "LaMnO3_50k.gsas");
  std::string line;
  std::getline(in, line);  // title
  std::getline(in, line);  // BANK
  std::vector<double> c;
  double v = 0.0;
  for (bool count = true; in >> v; count = !count)
    if (count) c.push_back(v);
  return c;
}

// A GSAS file of n points from 3 degrees on, every 0.0016 degree (0.16
// centidegree), the counts of the example interpolated linearly between its
// own points (every 0.05 degree) with their square roots as the esds.
std::string fine_pattern(int n, const std::vector<double>& coarse) {
  std::ostringstream s;
  s << std::string("fine LaMnO3 pattern") + std::string(61, ' ') << "\n";
  char head[81];
  std::snprintf(head, sizeof head, "BANK 1 %8d %8d CONST %10.2f %10.4f 0 0 ESD", n, (n + 4) / 5, 300.0, 0.16);
  s << head << std::string(80 - std::string(head).size(), ' ') << "\n";
  std::string rec;
  for (int i = 0; i < n; ++i) {
    const double x = (0.0016 * i) / 0.05;  // in coarse steps from 3 degrees
    const size_t k = std::min(static_cast<size_t>(x), coarse.size() - 2);
    const double f = x - static_cast<double>(k);
    const double y = (1.0 - f) * coarse[k] + f * coarse[k + 1];
    char pair[17];
    std::snprintf(pair, sizeof pair, "%8.0f%8.0f", y, std::max(1.0, std::sqrt(y)));
    rec += pair;
    if (rec.size() == 80 || i == n - 1) {
      s << rec << std::string(80 - rec.size(), ' ') << "\n";
      rec.clear();
    }
  }
  return s.str();
}

// The example's control file with one cycle.
std::string one_cycle_control() {
  std::string pcr = korv::test::read_file((example / "lamno3.pcr").string());
  const std::string ncy = "\n 30  0.10";
  const size_t at = pcr.find(ncy);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) pcr.replace(at, ncy.size(), "\n  1  0.10");
  return pcr;
}

TEST(Pv2kDimensions, JobsAboveTheStandardPointsRunUnlessADimensionsFileSaysOtherwise) {
  const std::vector<double> coarse = example_counts();
  ASSERT_GT(coarse.size(), 3000u);
  const int n = 100000;  // 3 to 163 degrees
  const korv::test::Scratch_Dir dir("pv2k_dimensions");
  korv::test::write_file((dir.path / "fine.gsas").string(), fine_pattern(n, coarse));
  korv::test::write_file((dir.path / "fine.pcr").string(), one_cycle_control());
  // PRAVELIN names the folder itself: no suite dimensions file is found.
  const std::vector<std::pair<std::string, std::string>> env = {{"PRAVELIN", dir.path.string()}};

  korv::test::Program_Run r = korv::test::run_program(PV2K_EXE, {"fine", "fine.gsas"}, dir.path, env);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(contains(r.output, "Too many")) << r.output;
  const std::string out = korv::test::read_file((dir.path / "fine.out").string());
  EXPECT_TRUE(contains(out, "Bragg R-factor")) << out.substr(0, 2000);

  // The standard dimensions written out: the same job stops.
  korv::test::write_file((dir.path / "pravelin.dim").string(),
                         "MaxPOINT  =  70000 ! points\nMaxREFLX  =  20000 ! reflections\n"
                         "MaxPARAM  =    500 ! parameters\nMaxOVERL  =   2024 ! overlap\n");
  r = korv::test::run_program(PV2K_EXE, {"fine", "fine.gsas"}, dir.path, env);
  EXPECT_NE(r.status, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "Too many points")) << r.output;
}

// Counts of points or reflections of 0 or less are taken as read: the run
// has no room for the example's 3296 points or its reflections and stops as
// any job beyond the file's values does, without a warning on the file.
TEST(Pv2kDimensions, NoRoomForPointsOrReflectionsStopsTheJob) {
  struct Case {
    const char* points;
    const char* reflections;
    const char* stop;
  };
  const Case cases[] = {
      {"0", "20000", " => Program can handle    0 points,  3296 points were input"},
      {"-5", "20000", " => Program can handle   -5 points,  3296 points were input"},
      {"70000", "0", " => Too many reflections       0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.points) + " " + c.reflections);
    const korv::test::Scratch_Dir dir(std::string("pv2k_dimensions_no_room ") + c.points + " " + c.reflections);
    fs::copy(example, dir.path, fs::copy_options::recursive);
    korv::test::write_file((dir.path / "pravelin.dim").string(),
                           std::string("MaxPOINT  =  ") + c.points + " ! points\nMaxREFLX  =  " + c.reflections +
                               " ! reflections\nMaxPARAM  =    500 ! parameters\nMaxOVERL  =   2024 ! overlap\n");
    const korv::test::Program_Run r = korv::test::run_program(PV2K_EXE, {"lamno3", "LaMnO3_50k.gsas"}, dir.path);
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_FALSE(contains(r.output, "WARNING: error reading")) << r.output;
    EXPECT_TRUE(contains(r.output, c.stop)) << r.output;
    EXPECT_TRUE(contains(r.output, "Too many")) << r.output;
  }
}

// A run started without words asks for the code and then for the data
// file; the warnings on the dimensions file follow that question, since
// the run arrays are sized after it.
TEST(Pv2kDimensions, DimensionWarningsFollowTheDataFileQuestion) {
  const korv::test::Scratch_Dir dir("pv2k_dimensions_question");
  fs::copy(example, dir.path, fs::copy_options::recursive);
  korv::test::write_file((dir.path / "lamno3.pcr").string(), one_cycle_control());
  korv::test::write_file((dir.path / "pravelin.dim").string(),
                         "MaxPOINT  =  80000\nMaxREFLX  =  20000 ! reflections\n"
                         "MaxPARAM  =    500 ! parameters\nMaxOVERL  =   2024 ! overlap\n");
  const korv::test::Program_Run r =
      korv::test::run_program(PV2K_EXE, {}, dir.path, {}, "lamno3\nLaMnO3_50k.gsas\n\n");
  const size_t question = r.output.find("Give the name of data file (yy for yy.dat)");
  const size_t warning = r.output.find("WARNING: error reading MaxPOINT in file pravelin.dim");
  ASSERT_NE(question, std::string::npos) << r.output;
  ASSERT_NE(warning, std::string::npos) << r.output;
  EXPECT_LT(question, warning) << r.output;
  EXPECT_TRUE(contains(r.output, "Standard value MaxPOINT = 70000 adopted")) << r.output;
  EXPECT_TRUE(contains(r.output, "Reading intensity file of pattern  1  LaMnO3_50k.gsas")) << r.output;
}

// The listing's dimensions report of the example: without a dimensions file
// the standard dimensions, MaxOVERL 2024 among them, and a memory total of
// the 98302148 bytes of the fixed arrays plus the 12826813 the run arrays
// add at those dimensions; with MaxPOINT 80000 in the file, 32 bytes more
// for each of the 10000 points beyond (4 in TXV, Y, YC, BK, KR, IWW and
// both VAR columns).
TEST(Pv2kDimensions, TheListingGivesTheDimensionsAndTheirMemory) {
  struct Case {
    const char* name;
    const char* file;  // pravelin.dim, or none
    const char* point_line;
    long long total;
  } cases[] = {
      {"no file", nullptr, "    MaxPOINT=    70000", 98302148LL + 12826813LL},
      {"80000 points", "MaxPOINT  =  80000 ! points\nMaxREFLX  =  20000 ! reflections\n"
                       "MaxPARAM  =    500 ! parameters\nMaxOVERL  =   2024 ! overlap\n",
       "    MaxPOINT=    80000", 98302148LL + 12826813LL + 32LL * 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const korv::test::Scratch_Dir dir(std::string("pv2k_dimensions_report ") + c.name);
    korv::test::write_file((dir.path / "lamno3.pcr").string(), one_cycle_control());
    fs::copy_file(example / "LaMnO3_50k.gsas", dir.path / "LaMnO3_50k.gsas");
    fs::copy_file(example / "BT1_Cu311.inst", dir.path / "BT1_Cu311.inst");
    if (c.file) korv::test::write_file((dir.path / "pravelin.dim").string(), c.file);
    const std::vector<std::pair<std::string, std::string>> env = {{"PRAVELIN", dir.path.string()}};
    const korv::test::Program_Run r =
        korv::test::run_program(PV2K_EXE, {"lamno3", "LaMnO3_50k.gsas"}, dir.path, env);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string out = korv::test::read_file((dir.path / "lamno3.out").string());
    char total[100];
    std::snprintf(total, sizeof total, " => Total approximate array memory (dynamic + static): %9lld bytes", c.total);
    EXPECT_TRUE(contains(out, total)) << out.substr(0, 3000);
    EXPECT_TRUE(contains(out, c.point_line));
    EXPECT_TRUE(contains(out, "    MaxOVERL=     2024 Max.num. of overlapping reflections"));
  }
}

}  // namespace pv2k_dimensions_test
