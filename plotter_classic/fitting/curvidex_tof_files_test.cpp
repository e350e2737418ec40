#include "curvidex_tof_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace curvidex_tof_files_test {

using namespace curvidex_classic;

std::vector<std::string> nac_job() {
  return {"NAC (400) and (420)",
          "! TOF_init TOF_fin Nbac Npeak Ncyc Inst Jobt Cont Weight Corr Constr Percent",
          "  57000 58600 2 2 20 10 1 0 0 0 1 25.0",
          "  22598.6   <= Dtt1",
          "  0.08 0", "  0.02 0", "  1.0 0", "  20.0 0", "  300.0 1", "  0.0 0",
          "  56500  40  1",
          "  58700  42  1",
          "  57890  8000  0  0  0  0   1 1 0 0 0 0",
          "  58500  3000  0  0  0  0.1 1 1 0 0 0 1"};
}

TEST(CurvidexTofFiles, OneJob) {
  std::vector<TOF_Job> jobs;
  std::string error;
  ASSERT_TRUE(tof_read_job_lines(nac_job(), jobs, error)) << error;
  ASSERT_EQ(jobs.size(), 1u);
  const TOF_Fit_Context& f = jobs[0].fit;
  EXPECT_EQ(jobs[0].format_code, 1);
  EXPECT_FLOAT_EQ(f.model.Dtt1, 22598.6f);
  EXPECT_EQ(f.LSQ_state.n_params, 6 + 2 + 12);
  EXPECT_EQ(f.LSQ_state.codes(5), 1);
  // The range widened to the background positions.
  EXPECT_EQ(f.model.TOF_init, 56500.0f);
  EXPECT_EQ(f.model.TOF_fin, 58700.0f);
  EXPECT_FLOAT_EQ(f.LSQ_state.values(9 + 6 + 5), 0.1f);  // eta shift of peak 2
  EXPECT_EQ(f.LSQ_state.codes(9 + 6 + 5), 1);
  EXPECT_TRUE(f.LSQ_conditions.constrained);
  EXPECT_FLOAT_EQ(f.LSQ_conditions.max_change_pct, 25.0f);
}

TEST(CurvidexTofFiles, Refusals) {
  std::vector<TOF_Job> jobs;
  std::string error;
  std::vector<std::string> cut = nac_job();
  cut.pop_back();
  EXPECT_FALSE(tof_read_job_lines(cut, jobs, error));
  EXPECT_EQ(error, " ! Wrong PIK file format: a peak line is missing or unreadable ! (line 14)");
  const struct {
    const char* header;
    const char* message;
  } cases[] = {{"1 2 61 0 1 10 1 0 0 0 0 0", " ! WARNING: too many background parameters ! (line 3)"},
               {"1 2 2 82 1 10 1 0 0 0 0 0", " ! WARNING: too many peaks (at most 81) ! (line 3)"},
               {"1 2 -1 0 1 10 1 0 0 0 0 0", " ! WARNING: negative number of background parameters ! (line 3)"},
               {"1 2 2 -1 1 10 1 0 0 0 0 0", " ! WARNING: negative number of peaks ! (line 3)"},
               {"1 2 2 1 1 2 1 0 0 0 0 0", "!  Format non compatible with Curvidex ! (line 3)"}};
  for (const auto& c : cases) {
    std::vector<std::string> l = nac_job();
    l[2] = c.header;
    EXPECT_FALSE(tof_read_job_lines(l, jobs, error));
    EXPECT_EQ(error, c.message);
  }
  std::vector<std::string> no_dtt1 = nac_job();
  no_dtt1[3] = "   <= Dtt1";
  EXPECT_FALSE(tof_read_job_lines(no_dtt1, jobs, error));
  EXPECT_EQ(error, " ! Wrong PIK file format: no Dtt1 ! (line 4)");
  // The dtt1 line is read before the background limit is tested.
  no_dtt1[2] = cases[0].header;
  EXPECT_FALSE(tof_read_job_lines(no_dtt1, jobs, error));
  EXPECT_EQ(error, " ! Wrong PIK file format: no Dtt1 ! (line 4)");
}

// The data file's format is that of the first job's Inst: a chained job
// with another Inst, one of the table (0: format 2) or none of it (7), fits
// the same data, format 1 of the first job's Inst 10.
TEST(CurvidexTofFiles, ChainedJobsTakeTheFirstJobsFormat) {
  for (const int later_inst : {0, 7, 2}) {
    SCOPED_TRACE(later_inst);
    std::vector<std::string> one = nac_job(), two = nac_job();
    one[2] = "  57000 58600 2 2 20 10 1 1 0 0 1 25.0";
    two[2] = "  57000 58600 2 2 20 " + std::to_string(later_inst) + " 1 0 0 0 1 25.0";
    one.insert(one.end(), two.begin(), two.end());
    std::vector<TOF_Job> jobs;
    std::string error;
    ASSERT_TRUE(tof_read_job_lines(one, jobs, error)) << error;
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].Inst, later_inst);
    EXPECT_EQ(jobs[1].format_code, 1);
  }
}

// Constr of a chained job: a non-zero value switches the box constraints
// on, a zero leaves them as they were: as the job before left them, for
// the first job as they were before the file.
TEST(CurvidexTofFiles, ConstrOfChainedJobs) {
  const struct {
    int first, second;
    bool before, first_on, second_on;
  } cases[] = {{1, 0, false, true, true}, {0, 1, false, false, true}, {0, 0, false, false, false},
               {1, 1, false, true, true}, {0, 0, true, true, true},   {0, 1, true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    std::vector<std::string> one = nac_job(), two = nac_job();
    one[2] = "  57000 58600 2 2 20 10 1 1 0 0 " + std::to_string(c.first) + " 25.0";
    two[2] = "  57000 58600 2 2 20 10 1 0 0 0 " + std::to_string(c.second) + " 25.0";
    one.insert(one.end(), two.begin(), two.end());
    std::vector<TOF_Job> jobs;
    std::string error;
    ASSERT_TRUE(tof_read_job_lines(one, jobs, error, nullptr, c.before)) << error;
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].fit.LSQ_conditions.constrained, c.first_on) << c.first << " " << c.second;
    EXPECT_EQ(jobs[1].fit.LSQ_conditions.constrained, c.second_on) << c.first << " " << c.second;
  }
}

// The base of a fit's files: the data file's name up to its last "."; no
// "." in the name gives an empty base (files in the current folder).
TEST(CurvidexTofFiles, FileCode) {
  const struct {
    const char *name, *code;
  } cases[] = {{"/d/nac.dat", "/d/nac"}, {"/d/nac.1.gsa", "/d/nac.1"}, {"nac.dat", "nac"},
               {"/d/nac", ""},          {"/d.v2/nac", ""},            {"nac", ""}};
  for (const auto& c : cases) EXPECT_EQ(tof_file_code(c.name), c.code) << c.name;
}

}  // namespace curvidex_tof_files_test
