// Two phases on one Laue pattern with "multiphase": every spot carries its
// own phase.  Both phases are the published LaMnO3 (Pnma) structure,
// phase 1 at scale 100 and phase 2 at scale 40, the spots made from the
// cctbx F^2 (testdata/LaMnO3_sx.int) with the Lorentz factor 4 (d/lambda)^2
// and the obliquity 1/cos(beta).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_test_lamno3.h"
#include "refine_integrated_r_factors.h"
#include "refine_lamno3_sx_test_job.h"
#include "refine_laue.h"
#include "refine_laue_corrections.h"

namespace refine {
namespace refine_laue_multiphase_test {

using namespace lamno3_sx_test;
using korv::test::lamno3::for_each_f2;

constexpr int Nat = 4;
constexpr double Scale[3] = {0.0, 100.0, 40.0};

class LaMnO3_Laue_Two_Phases : public ::testing::Test {
 protected:
  korv::Space_Group_Type G;
  int n_obs[3] = {0, 0, 0};
  double sum_f2[3] = {0.0, 0.0, 0.0};

  std::string scratch() const {
    const std::string dir = ::testing::TempDir() + "laue_2ph_" + std::to_string(::getpid()) + "_" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    std::filesystem::create_directories(dir);
    return dir;
  }
  std::filesystem::path home_;
  void SetUp() override {
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(scratch());
    Build_Job(G, 400, 2);
    // a second phase: the same structure, its atoms after the first's
    Job_Model_Type one = Job;
    Job = Job_Model_Type{};
    ASSERT_TRUE(Create_Job_Model(Job, 1, 2, 2 * Nat));
    Deallocate_Run_Arrays();
    ASSERT_TRUE(Allocate_Run_Arrays(Job));
    Job.Options.Nph = 2;
    for (int ph = 1; ph <= 2; ++ph) {
      Job.Phases(ph) = one.Phases(1);
      Job.Patterns(1).Phase(ph) = one.Patterns(1).Phase(1);
      Job.Patterns(1).Phase(ph).Params.Values(1) = float(Scale[ph]);
      for (int i = 1; i <= Nat; ++i) Job.Atoms((ph - 1) * Nat + i) = one.Atoms(i);
    }
    Refine_Pattern_Type& pat = Job.Patterns(1);
    pat.Int = one.Patterns(1).Int;
    pat.Uni = 10;
    korv::io::open_unit_memory(7);
    korv::io::open_unit_memory(6);
    Begin_Pattern_Species(1);
    for (int ph = 1; ph <= 2; ++ph) {
      Set_Scattering_Coefficients(1, ph, Nat, 0, 3, 1);
      const float m = float(G.Multiplicity) / float(G.Num_Ops);
      Set_Crystal_Kernel_Phase(ph, G.Num_Ops, m, int(std::lround(m * m)), false);
    }
    Run_Arrays.Param.N_Refined = 2;
    Reset_Laue_Read_Marks();
    write_file();
    Read_Laue_Raw_Intensities(1, 1);
    Read_Laue_Raw_Intensities(1, 2);
    Laue_Wavelength_Histogram();
  }
  // Reflection i goes to phase 1 + i % 2, at scale Scale[phase].
  void write_file() {
    const std::string name = scratch() + "two_phases.raw";
    std::ofstream out(name);
    out << "LaMnO3 spots of two phases\n";
    int i = 0;
    for_each_f2(std::string(KORV_TEST_DATA_DIR) + "/LaMnO3_sx.int", [&](int h, int k, int l, double f2) {
      const int ph = 1 + i % 2;
      const double d = 1.0 / std::sqrt(h * h / (A * A) + k * k / (B * B) + l * l / (C * C));
      const double lambda = 0.9 + 0.25 * (i % 6), beta = 10.0 + 5.0 * (i % 3);
      // Scale 100 with the kernel's F^2 is cctbx's F^2
      const double fo = Scale[ph] / 100.0 * 4.0 * (d / lambda) * (d / lambda) / std::cos(beta * M_PI / 180.0) * f2;
      std::ostringstream v;
      v << fo;
      out << h << " " << k << " " << l << " " << v.str() << " " << 0.02 * fo + 0.5 << " 0 " << d << " 0 " << beta
          << " " << lambda << " 0 0 " << ph << ".7\n";
      ++n_obs[ph];
      sum_f2[ph] += std::stod(v.str());
      ++i;
    });
    Set_Laue_Block(name, false);  // a flat spectrum (no coefficient): Lp and the obliquity apply
    Job.Patterns(1).Laue.Multiphase_Sets = true;
    korv::set_text(Control_File_Code, scratch() + "two_phases");
  }
  void TearDown() override {
    End_Laue_Job();
    std::filesystem::current_path(home_);
  }
};

// Each phase's counts and sums are those of its own spots (the phase code
// 1.7 or 2.7 truncated), not all in the phase that read the file.
TEST_F(LaMnO3_Laue_Two_Phases, EachPhaseCountsItsOwnSpots) {
  EXPECT_EQ(Job.Phases(1).Pattern(1).Int_NRef, n_obs[1] + n_obs[2]);
  EXPECT_EQ(Job.Phases(2).Pattern(1).Int_NRef, 0);
  for (int ph = 1; ph <= 2; ++ph) {
    const Phase_Pattern_Type& st = Job.Phases(ph).Pattern(1);
    EXPECT_EQ(st.Int_NObs, n_obs[ph]) << ph;
    EXPECT_NEAR(st.SumF2, sum_f2[ph], 1e-5 * sum_f2[ph]) << ph;
  }
}

// The pass and the R-factors of each phase from its
// own spots: from scales 150 and 20 the cycles return 100 and 40, each
// phase's RF2 near 0 over its own count; each phase numbers its correction
// rows from 1, so the correction file, written over by each phase's final
// pass, holds the last phase's rows, and the one bad-reflection file is the
// last phase's too; phase 2 at 1.1 times its scale scores RF2 = 10 %.
TEST_F(LaMnO3_Laue_Two_Phases, ScalesRefineAndEachPhaseIsScoredAlone) {
  for (int ph = 1; ph <= 2; ++ph) {
    auto& pp = Job.Patterns(1).Phase(ph).Params;
    pp.Values(1) = ph == 1 ? 150.0f : 20.0f;
    pp.Numbers(1) = ph;
    pp.Codes(1) = 1.0f;
  }
  for (int cycle = 1; cycle <= 5; ++cycle) {
    for (int i = 1; i <= 2; ++i) {
      Run_Arrays.Param.VX(i) = 0.0;
      for (int j = 1; j <= 2; ++j) Run_Arrays.RJAC(i, j) = 0.0;
    }
    const Laue_Pass_Sums r = Laue_Intensities_LSQ(1, 2);
    ASSERT_EQ(r.N_Used, n_obs[1] + n_obs[2]);
    // the phases share no parameter: RJAC(1, 2) stays 0
    ASSERT_EQ(Run_Arrays.RJAC(1, 2), 0.0);
    for (int ph = 1; ph <= 2; ++ph)
      Job.Patterns(1).Phase(ph).Params.Values(1) += float(Run_Arrays.Param.VX(ph) / Run_Arrays.RJAC(ph, ph));
  }
  korv::io::open_unit_memory(8);
  for (int ph = 1; ph <= 2; ++ph) {
    SCOPED_TRACE(ph);
    EXPECT_NEAR(Job.Patterns(1).Phase(ph).Params.Values(1), Scale[ph], 1e-3 * Scale[ph]);
    const Integrated_R_Type r = Laue_R_Factors(1, ph, 1);
    EXPECT_EQ(r.N_eff, n_obs[ph]);
    EXPECT_LT(r.RF2, 0.05f);
    int first = 0, count = 0;
    Laue_Correction_Rows_Of(ph, first, count);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(count, n_obs[ph]);
    // the phase's final pass rewrites the one correction file with the
    // rows of the pass's last phase, in order of wavelength
    std::ifstream f("correction_file.inf");
    std::string l;
    std::getline(f, l);
    EXPECT_EQ(l, "   h   k   l      Lambda        Flux   Absorption   Efficiency   Extinction");
    int rows = 0;
    float last = 0.0f;
    while (std::getline(f, l)) {
      const float lambda = std::stof(l.substr(12, 12));
      EXPECT_GE(lambda, last) << l;
      last = lambda;
      ++rows;
    }
    EXPECT_EQ(rows, n_obs[2]);
  }
  EXPECT_FALSE(std::filesystem::exists("correction_file_2_1.inf"));
  const std::string code(korv::trimmed(Control_File_Code));
  EXPECT_TRUE(std::filesystem::exists(code + "_bad_refl.hkl"));
  EXPECT_FALSE(std::filesystem::exists(code + "_2_1_bad_refl.hkl"));
  // phase 2 at 1.1 times its scale: RF2 = 100 sum |Fo - 1.1 Fo| / sum Fo = 10
  Job.Patterns(1).Phase(2).Params.Values(1) = float(1.1 * Scale[2]);
  Laue_Intensities_LSQ(1, 2, false);
  EXPECT_NEAR(Laue_R_Factors(1, 2, 2).RF2, 10.0f, 0.02f);
  EXPECT_LT(Laue_R_Factors(1, 1, 2).RF2, 0.05f);
  korv::io::close_unit(8);
}

}  // namespace refine_laue_multiphase_test

}  // namespace refine
