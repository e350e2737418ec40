// Profile-points file: points, sequence numbers and contributions by hand
// for Gaussian peaks, and the file read back by the reader of Ipr -2.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_text.h"
#include "refine_control_file_spr.h"
#include "refine_exports.h"
#include "refine_output_test_job.h"
#include "refine_reflections.h"

namespace refine::output_test {
namespace refine_export_spr_test {

std::vector<std::string> file_lines(const std::string& name) {
  std::ifstream in(name);
  std::vector<std::string> l;
  for (std::string s; std::getline(in, s);) l.push_back(s);
  return l;
}

std::vector<double> numbers(const std::string& s) {
  std::istringstream in(s);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// Height of a normalised Gaussian of full width H (International Tables C, 2.3.5).
double gauss_height(double h) { return std::sqrt(4.0 * std::log(2.0) / M_PI) / h; }

using SprFile = Output_Test;

// Pattern 10.0 .. 12.9 in steps of 0.1.  Phase 1 (Jbt 2): reflections at
// 11.0, 11.5 and 11.5 (one point), one above Thmax, one in an excluded
// region, one of the second wavelength.
void Make_Spr_Job() {
  Make_Job(1, 1, 30, 10.0f, 0.1f, 5.0f,
           {{1, 0, 0, 1, 11.0f, 0.2f, 100.0f},
            {1, 1, 0, 1, 11.5f, 0.25f, 50.0f},
            {1, 1, 1, 1, 11.5f, 0.25f, 30.0f},
            {2, 0, 0, 1, 13.5f, 0.2f, 10.0f},
            {2, 1, 0, 1, 12.2f, 0.2f, 10.0f},
            {2, 1, 1, 1, 12.5f, 0.2f, 10.0f, 2}});
  Job.Options.Nph = 1;
  Job.Phases(1).Jbt = 2;
  Refine_Pattern_Type& pat = Job.Patterns(1);
  pat.Nex = 1;
  pat.LowT(1) = 12.1f, pat.HighT(1) = 12.3f;
  korv::set_text(pat.Pcr.Spr_File_Name, "job");
  for (int i = 1; i <= 30; ++i) {
    Run_Arrays.KR_First(i, 1) = i <= 13 ? 1 : 2;
    Run_Arrays.KR_Last(i, 1) = i <= 13 ? 1 : (i <= 23 ? 3 : 6);
  }
}

TEST_F(SprFile, PointsAndContributionsByHand) {
  Make_Spr_Job();
  EXPECT_EQ(Write_SPR_File(1, 30), 2);
  const auto l = file_lines("job.spr");
  ASSERT_EQ(l.size(), 4u + 2u + 2u);
  EXPECT_EQ(l[0], "! Npoi  Neff x-unit");
  EXPECT_EQ(l[1], "     2     3     0");
  EXPECT_EQ(l[2].size(), 108u);
  EXPECT_EQ(l[2].substr(l[2].size() - 30), "2theta     2theta1     2theta2");
  // Point 11 (11.0): reflection 1 alone; point 16 (11.5): reflections 2 and 3.
  struct Rec {
    int N, p, n1, n2;
    double S, x, pos1, pos2;
    std::vector<double> w;
  } recs[] = {{1, 11, 1, 1, 100.0 * gauss_height(0.2), 11.0, 11.0, 11.0, {gauss_height(0.2)}},
              {2, 16, 2, 3, 80.0 * gauss_height(0.25), 11.5, 11.5, 11.5, {gauss_height(0.25), gauss_height(0.25)}}};
  for (size_t i = 0; i < 2; ++i) {
    const Rec& r = recs[i];
    const auto v = numbers(l[4 + 2 * i]);
    ASSERT_EQ(v.size(), 11u);
    EXPECT_EQ(v[0], r.N);
    EXPECT_EQ(v[1], r.p);
    EXPECT_EQ(v[2], r.n1);
    EXPECT_EQ(v[3], r.n2);
    EXPECT_NEAR(v[4], r.S, 0.01 * r.S);  // the calculated intensity of the phase
    EXPECT_NEAR(v[6], Run_Arrays.Y(r.p, 1) - 5.0, 2e-3);  // net observed, column 7
    EXPECT_NEAR(v[7], 5.0, 1e-3);
    EXPECT_NEAR(v[8], r.x, 1e-3);
    EXPECT_NEAR(v[9], r.pos1, 1e-3);
    EXPECT_NEAR(v[10], r.pos2, 1e-3);
    const std::string& c = l[5 + 2 * i];
    EXPECT_EQ(c.substr(0, 24), std::string(24, ' '));
    const auto w = numbers(c);
    ASSERT_EQ(w.size(), r.w.size());
    for (size_t j = 0; j < w.size(); ++j) EXPECT_NEAR(w[j], r.w[j], 0.01 * r.w[j]);
  }
  // Read back as a run with Ipr -2 reads it.
  Job.Options.Num_Ref = 0;
  Read_SPR_File(1);
  ASSERT_EQ(Job.Spr.Points.size(), 2u);
  EXPECT_EQ(Job.Spr.Points[1].NRef1, 2);
  EXPECT_EQ(Job.Spr.Points[1].N_Contrib, 2);
  ASSERT_EQ(Job.Spr.jLPC_x_Omega.size(), 3u);
  EXPECT_NEAR(Job.Spr.jLPC_x_Omega[2], gauss_height(0.25), 0.01 * gauss_height(0.25));
}

// 17 contributions: lines of 8, 8 and 1; a pattern of another unit: two lines.
TEST_F(SprFile, ContributionLinesAndOtherUnits) {
  std::vector<Peak> peaks;
  for (int i = 0; i < 17; ++i) peaks.push_back({i + 1, 0, 0, 1, 11.0f + 0.001f * static_cast<float>(i), 0.3f, 10.0f});
  Make_Job(1, 1, 30, 10.0f, 0.1f, 1.0f, peaks);
  Job.Options.Nph = 1;
  Job.Phases(1).Jbt = 2;
  korv::set_text(Job.Patterns(1).Pcr.Spr_File_Name, "job");
  for (int i = 1; i <= 30; ++i) Run_Arrays.KR_Last(i, 1) = 17;
  EXPECT_EQ(Write_SPR_File(1, 30), 1);
  auto l = file_lines("job.spr");
  ASSERT_EQ(l.size(), 4u + 1u + 3u);
  EXPECT_EQ(numbers(l[5]).size(), 8u);
  EXPECT_EQ(numbers(l[6]).size(), 8u);
  EXPECT_EQ(numbers(l[7]).size(), 1u);
  EXPECT_EQ(l[7].size(), 36u);
  Job.Patterns(1).Uni = 2;
  EXPECT_EQ(Write_SPR_File(1, 30), 1);
  l = file_lines("job.spr");
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[1], "     1    17     2");
  // Peaks outside the pattern name no point: an empty list, no record.
  for (int k = 1; k <= 17; ++k) Run_Arrays.REFS(k, 2, 1) = 9.0f;
  Job.Patterns(1).Uni = 0;
  EXPECT_EQ(Write_SPR_File(1, 30), 0);
  l = file_lines("job.spr");
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[1], "     0     0     0");
}

// Time of flight with the Ikeda-Carpenter profile (Npr 13): reflections
// every step, so that the contributions of all of them at a point sample
// one peak shape on the step grid; a normalised profile sums to 1/step.
TEST_F(SprFile, IkedaCarpenterContributionsAreNormalised) {
  std::vector<Peak> peaks;
  const int nr = 150;
  for (int r = 1; r <= nr; ++r) peaks.push_back({r % 50, r / 50, 1, 1, 10050.0f + 2.0f * static_cast<float>(r), 10.0f, 1.0f});
  Make_Job(1, 1, 250, 10000.0f, 2.0f, 1.0f, peaks);
  Job.Options.Nph = 1;
  Job.Phases(1).Jbt = 2;
  Refine_Pattern_Type& pat = Job.Patterns(1);
  pat.Uni = 1;
  pat.Phase(1).Npr = 13;
  pat.Phase(1).Params.Values(37) = 0.1f;  // kappa of the phase
  pat.Pattern_Values(9) = 90.0f;          // bank angle
  korv::set_text(pat.Pcr.Spr_File_Name, "job");
  for (int r = 1; r <= nr; ++r) {
    Run_Arrays.REFS(r, 4, 1) = 1.5f;   // d
    Run_Arrays.REFS(r, 5, 1) = 0.3f;   // alpha
    Run_Arrays.REFS(r, 6, 1) = 0.05f;  // beta
    Run_Arrays.GAM(r, 1) = 0.2f;       // eta
  }
  for (int i = 1; i <= 250; ++i) Run_Arrays.KR_First(i, 1) = 1, Run_Arrays.KR_Last(i, 1) = nr;
  for (int i = 1; i <= 250; ++i) Run_Arrays.YC(i, 1) = 123.0f;
  EXPECT_EQ(Write_SPR_File(1, 250), nr);
  const auto l = file_lines("job.spr");
  // The record of point N = 100 and its contribution lines.
  size_t at = 4;
  for (int N = 1; N < 100; ++N) at += 1 + (nr + 7) / 8;
  const auto rec = numbers(l[at]);
  ASSERT_EQ(rec.size(), 11u);
  ASSERT_EQ(rec[0], 100);
  // One time-of-flight phase: the net observed count in column 5, the
  // calculated profile in column 7 (a 2-theta job has them the other way).
  const int p = static_cast<int>(rec[1]);
  EXPECT_NEAR(rec[4], Run_Arrays.Y(p, 1) - rec[7], 2e-3);
  EXPECT_NEAR(rec[6], 123.0, 1e-3);
  double sum = 0.0;
  for (int c = 1; c <= (nr + 7) / 8; ++c)
    for (double w : numbers(l[at + static_cast<size_t>(c)])) sum += w;
  EXPECT_NEAR(sum * 2.0, 1.0, 0.03);
}

// A name with a dot anywhere, in a folder too, is taken as it stands;
// otherwise ".spr" is appended.
TEST_F(SprFile, NameRule) {
  struct Case {
    const char* stored;
    const char* want;
  } cases[] = {{"job", "job.spr"},       {"job.dat", "job.dat"},        {"run.1/job", "run.1/job"},
               {"run/job", "run/job.spr"}, {"run.1/job.x", "run.1/job.x"}, {"run 1/job  ", "run 1/job.spr"}};
  for (const Case& c : cases) EXPECT_EQ(Spr_File_Name(korv::fixed_text(c.stored, 512)), c.want) << c.stored;
}

// The file a run with Ipr -1 writes under a dotted folder is the one a run
// with Ipr -2 given the same name reads.
TEST_F(SprFile, WrittenAndReadUnderOneNameInADottedFolder) {
  Make_Spr_Job();
  std::filesystem::create_directories("run.1 b");
  korv::set_text(Job.Patterns(1).Pcr.Spr_File_Name, "run.1 b/job");
  EXPECT_EQ(Write_SPR_File(1, 30), 2);
  EXPECT_TRUE(std::filesystem::is_regular_file("run.1 b/job"));
  EXPECT_FALSE(std::filesystem::exists("run.1 b/job.spr"));
  Job.Options.Num_Ref = 0;
  Read_SPR_File(1);
  ASSERT_EQ(Job.Spr.Points.size(), 2u);
  EXPECT_EQ(Job.Spr.Points[1].N_Contrib, 2);
}

}  // namespace refine_export_spr_test

}  // namespace refine::output_test
