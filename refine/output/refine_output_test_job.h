// Small job models for the tests of the final output: a constant-step
// pattern with Gaussian peaks of known integrated intensity over a flat
// background, built directly in the job model and the run arrays.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_final_output.h"
#include "refine_job_model.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_shell_state.h"

namespace refine::output_test {

namespace fs = std::filesystem;

struct Peak {
  int h, k, l, phase;
  float pos, fwhm, intensity;  // integrated intensity = Scale * REFS3 * FF
  int w = 1;
};

// Normalised Gaussian of full width h (International Tables C, 2.3.5).
inline double gauss(double dx, double h) {
  const double c = 4.0 * std::log(2.0);
  return std::sqrt(c / M_PI) / h * std::exp(-c * dx * dx / (h * h));
}

// A job of npatt patterns and nph phases; pattern p has npts points from
// thmin by step, background b, the peaks listed (all patterns the same).
inline void Make_Job(int npatt, int nph, int npts, float thmin, float step, float b, const std::vector<Peak>& peaks) {
  Run_Dimensions = Run_Dimensions_Type{};
  Run_Dimensions.NPATT = npatt;
  Run_Dimensions.MaxPOINT = std::max(npts, 8);
  Run_Dimensions.MaxREFLX = std::max<int>(static_cast<int>(peaks.size()) + 2, 16);
  Run_Dimensions.MaxPARAM = 12;
  Run_Dimensions.MaxOVERL = 8;
  Job = Job_Model_Type{};
  ASSERT_TRUE(Create_Job_Model(Job, npatt, nph, 0));
  ASSERT_TRUE(Allocate_Run_Arrays(Job));
  Job.Options.Nph = nph;
  korv::set_text(Job.Options.Title, "Test pattern");
  for (int j = 1; j <= nph; ++j) {
    korv::set_text(Job.Phases(j).Phase_Name, "Phase " + std::to_string(j));
    korv::set_text(Job.Phases(j).Space_Group_Symbol, "P m -3 m");
    Job.Phases(j).Cell.cell_len = korv::Vec3f{{4.0f, 4.0f, 4.0f}};
    Job.Phases(j).Cell.cell_ang = korv::Vec3f{{90.0f, 90.0f, 90.0f}};
  }
  for (int p = 1; p <= npatt; ++p) {
    Refine_Pattern_Type& pat = Job.Patterns(p);
    pat.Pattern_Flag = 1;
    pat.NPTS = npts;
    pat.Thmin = thmin;
    pat.Step = step;
    pat.Thmax = thmin + step * static_cast<float>(npts - 1);
    pat.Const_Step = 1;
    pat.Wdt = 4.0f;
    pat.Pattern_Lambda = korv::Vec<float, 2>{{1.54056f, 1.54439f}};
    for (int j = 1; j <= nph; ++j) {
      pat.Phase(j).Contribution = 1;
      pat.Phase(j).Npr = 0;
      pat.Phase(j).Params.Values(1) = 1.0f;
      pat.Phase(j).Brind = 1.0f;
    }
    int k = 0;
    for (const Peak& pk : peaks) {
      ++k;
      pat.Phase(pk.phase).Phase_Ref_Count += 1;
      Run_Arrays.IREFS(k, p) = Pack_Reflection_Code(pk.h, pk.k, pk.l, pk.w, pk.phase);
      Run_Arrays.REFS(k, 1, p) = pk.fwhm;
      Run_Arrays.REFS(k, 2, p) = pk.pos;
      Run_Arrays.REFS(k, 3, p) = 1.0f;
      Run_Arrays.REFS(k, 4, p) = 1.54056f / (2.0f * std::sin(pk.pos * 0.5f * 0.017453292f));
      Run_Arrays.FF(k, p) = pk.intensity;
      Run_Arrays.CORR(k, p) = 1.0f;
      Run_Arrays.IHKL(k, p) = 0;
    }
    for (int i = 1; i <= npts; ++i) {
      const float x = thmin + step * static_cast<float>(i - 1);
      Run_Arrays.TXV(i, p) = x;
      double yc = 0.0;
      for (const Peak& pk : peaks) yc += pk.intensity * gauss(x - pk.pos, pk.fwhm);
      Run_Arrays.YC(i, p) = static_cast<float>(yc);  // net, as the cycles leave it
      Run_Arrays.BK(i, p) = b;
      Run_Arrays.Y(i, p) = static_cast<float>(yc) + b;
      Run_Arrays.VAR(i, p) = static_cast<float>(yc) + b;
      Run_Arrays.KR_First(i, p) = 1;  // every point takes every reflection
      Run_Arrays.KR_Last(i, p) = k;
    }
  }
}

// Three reflections (1 0 0), (1 1 0), (1 1 1) at 30, 60, 90 degrees of a
// microstructure phase (Npr 7) with the Lorentzian size term Y = 0.1; the
// Gaussian widths all instrumental (HGo = HGi), HLo 0.2 against HLi 0.05.
inline void Make_Microstructure_Job() {
  Make_Job(1, 1, 1201, 10.0f, 0.1f, 5.0f,
           {{1, 0, 0, 1, 30.0f, 0.25f, 50.0f}, {1, 1, 0, 1, 60.0f, 0.25f, 50.0f}, {1, 1, 1, 1, 90.0f, 0.25f, 50.0f}});
  Refine_Pattern_Type& pat = Job.Patterns(1);
  pat.Res = 1;
  pat.Ioc = 1;
  pat.Phase(1).Npr = 7;
  pat.Phase(1).Params.Values(16) = 0.1f;  // Y: Lorentzian size term Y / cos(theta)
  Job.Options.Pcr = 0;
  for (int k = 1; k <= 3; ++k) {
    Run_Arrays.HALFG(k, 1) = 0.05f;
    Run_Arrays.GGI(k, 1) = 0.05f * 0.05f;  // HGo = HGi: no Gaussian sample part
    Run_Arrays.HALFL(k, 1) = 0.2f;
    Run_Arrays.CCI(k, 1) = 0.05f;
    Run_Arrays.GAM(k, 1) = 0.5f;
  }
}

// Runs each test in a directory named after it (suite and name: tests of
// two suites may share a name, and CTest runs them side by side), with a
// clean output state.
class Output_Test : public ::testing::Test {
 protected:
  fs::path home_;
  std::vector<std::string> pane;
  void SetUp() override {
    home_ = fs::current_path();
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto dir = home_ / (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    korv::set_text(Control_File_Code, "job");
    Message_Sink = [this](std::string_view l) { pane.emplace_back(l); };
    Output_Hooks = Default_Final_Output_Hooks();
    Final_Output_Stub_Calls.clear();
    Final_Run_Values = Final_Run_Values_Type{};
    Sequential_Mode = 0;
    Save_Calc_Files = false;
  }
  void TearDown() override {
    Message_Sink = nullptr;
    for (int u : {1, 2, 7, 8, 12, 14, 17, 35}) korv::io::close_unit(u);
    fs::current_path(home_);
  }
  bool pane_has(std::string_view text) const {
    for (const auto& l : pane)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

}  // namespace refine::output_test
