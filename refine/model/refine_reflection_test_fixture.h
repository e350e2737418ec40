// A job of one pattern and a few phases with a reflection list of a given
// capacity, for the tests of the reflection builders.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "refine_job_model.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"

namespace refine::testing {

struct Reflection_List_Fixture {
  Job_Model_Type job;
  Run_Arrays_Type ra;
  int max_reflx;
  Reflection_List_Fixture(int nph, int maxr, int npts = 0) : max_reflx(maxr) {
    EXPECT_TRUE(Create_Job_Model(job, 1, nph, 0));
    job.Options.Nph = nph;
    for (auto* a : {&ra.IREFS, &ra.MLT, &ra.IHKL, &ra.ICOD}) *a = korv::Array2<int>(maxr, 1, 0);
    for (auto* a : {&ra.GAM, &ra.FF, &ra.CORR, &ra.ASFA, &ra.BSFA, &ra.HALFL, &ra.HALFG, &ra.SIGM, &ra.CCI, &ra.GGI,
                    &ra.ALFI, &ra.BETI, &ra.SL_I, &ra.DL_I, &ra.FHASEN}) {
      *a = korv::Array2<float>(maxr, 1, 0.0f);
    }
    ra.SPEC_REF = korv::Array2<bool>(maxr, 1, false);
    ra.REFS = korv::Array3<float>(maxr, 6, 1, 0.0f);
    const int np = std::max(npts, 1);
    ra.TXV = korv::Array2<float>(np + 1, 1, 0.0f);
    ra.Y = korv::Array2<float>(np, 1, 0.0f);
    ra.BK = korv::Array2<float>(np, 1, 0.0f);
    job.Patterns(1).NPTS = npts;
  }
  // A constant-wavelength 2-theta pattern (X-rays, Lorentz-polarization with
  // Cthm 0) with points every step from t1 to t2.
  void two_theta(float t1, float t2, float lambda1, float lambda2 = 0.0f) {
    auto& p = job.Patterns(1);
    p.Uni = 0;
    p.Job = 0;
    p.Ilo = 0;
    p.Thmin = t1;
    p.Thmax = t2;
    p.Pattern_Lambda(1) = lambda1;
    p.Pattern_Lambda(2) = lambda2;
    p.Ratio(2) = 0.5f;
    p.Wdt = 8.0f;
  }
  void phase(int ph, const std::string& symbol, const korv::Vec3f& len, const korv::Vec3f& ang) {
    auto& p = job.Phases(ph);
    p.Space_Group_Symbol = symbol + std::string(20 - symbol.size(), ' ');
    korv::Set_SpaceGroup(symbol, p.SpG);
    korv::set_crystal_cell(len, ang, p.Cell, 'A');
    job.Patterns(1).Phase(ph).Npr = 7;
    job.Patterns(1).Phase(ph).Params.Values(1) = 1.0f;  // scale
    job.Patterns(1).Phase(ph).Contribution = 1;
  }
  int count(int ph) const { return job.Patterns(1).Phase(ph).Phase_Ref_Count; }
  Reflection_Code_Parts code(int i) const { return Unpack_Reflection_Code(ra.IREFS(i, 1)); }
};

}  // namespace refine::testing
