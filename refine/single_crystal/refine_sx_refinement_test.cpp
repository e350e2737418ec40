// LaMnO3 (Pnma) single-crystal neutron F^2 of the published structure,
// computed once by cctbx (testdata/SOURCES): our structure factors agree
// with them, and least squares from a perturbed model returns the
// published values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_chemical_tables.h"
#include "korv_crystal_metrics.h"
#include "korv_io_units.h"
#include "korv_test_groups.h"
#include "korv_text.h"
#include "refine_crystal_kernel.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_integrated_intensities.h"
#include "refine_job_model.h"
#include "refine_lamno3_sx_test_job.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"
#include "refine_shell_state.h"
#include "refine_sx_least_squares.h"
#include "korv_test_shell.h"

namespace refine {
namespace refine_sx_refinement_test {

using namespace lamno3_sx_test;
constexpr int NPar = 12;

class LaMnO3_SX : public ::testing::Test {
 protected:
  korv::Space_Group_Type G;
  void SetUp() override {
    Build_Job(G, 200, NPar);
    Refine_Pattern_Type& pat = Job.Patterns(1);
    korv::set_text(pat.Data_File_Name, std::string(KORV_TEST_DATA_DIR) + "/LaMnO3_sx");
    korv::set_text(pat.Data_File_Ext, ".dat");
    Read_Integrated_Intensities(1, 1);
  }
  void TearDown() override {
    korv::io::close_unit(7);
    Message_Sink = nullptr;
    Pattern_File_Source = nullptr;
    Deallocate_Run_Arrays();
  }
  static int first() { return Integrated_Block_First(1, 1); }
  static int last() { return first() + Job.Phases(1).Pattern(1).Int_NRef - 1; }
  // F^2 of the current model for every observation.
  static std::vector<double> model_f2() {
    std::vector<double> f;
    for (int g = last(); g >= first(); --g) {
      const auto c = Unpack_Reflection_Code(Run_Arrays.IREFS(g, 1));
      const korv::Vec3f H{{float(c.h), float(c.k), float(c.l)}};
      f.push_back(SX_Struct_Factor(1, g, 1, H, SX_Stl2(1, 1, H)));
    }
    return f;
  }
};

// Our F^2 of the published structure equals cctbx's to 1e-4 relative, up to
// the units of the scattering lengths (one common factor).
TEST_F(LaMnO3_SX, StructureFactorsAgreeWithCctbx) {
  ASSERT_EQ(Job.Phases(1).Pattern(1).Int_NRef, 83);
  const std::vector<double> fc = model_f2();
  double sxy = 0.0, sxx = 0.0;
  for (int g = last(), i = 0; g >= first(); --g, ++i) {
    sxy += fc[i] * Run_Arrays.FOBS(g, 1);
    sxx += fc[i] * fc[i];
  }
  const double k = sxy / sxx;
  EXPECT_NEAR(k, 100.0, 0.1);  // b in 1e-12 cm against cctbx's fm
  for (int g = last(), i = 0; g >= first(); --g, ++i) {
    const double fo = Run_Arrays.FOBS(g, 1);
    EXPECT_NEAR(k * fc[i], fo, 1e-4 * fo + 2e-4) << g;
  }
}

// The committed file is what the script gives (skipped without cctbx).
TEST_F(LaMnO3_SX, FixtureRecomputedByCctbx) {
  if (std::system("/usr/bin/python3 -c 'import cctbx.xray' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-cctbx absent";
  char dir[] = "/tmp/korv_sx_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string out = std::string(dir) + "/LaMnO3_sx.int";
  const std::string cmd = "/usr/bin/python3 " + korv::test::shell_quoted(std::string(KORV_TEST_DATA_DIR) + "/lamno3_sx_oracle.py") + " " +
                          korv::test::shell_quoted(out);
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream a(out), b(std::string(KORV_TEST_DATA_DIR) + "/LaMnO3_sx.int");
  std::stringstream sa, sb;
  sa << a.rdbuf();
  sb << b.rdbuf();
  EXPECT_EQ(sa.str(), sb.str());
  std::remove(out.c_str());
  std::remove(dir);
}

// From x +- 0.01, B + 30 % and the scale doubled, Gauss-Newton cycles on the
// normal equations of the single-crystal pass return the published values.
TEST_F(LaMnO3_SX, RefinementFromAPerturbedModelReturnsThePublishedValues) {
  // scale of the published model
  const std::vector<double> fc = model_f2();
  double sxy = 0.0, sxx = 0.0;
  for (int g = last(), i = 0; g >= first(); --g, ++i) {
    sxy += fc[i] * Run_Arrays.FOBS(g, 1);
    sxx += fc[i] * fc[i];
  }
  const double scale0 = sxy / sxx;
  auto& pp = Job.Patterns(1).Phase(1).Params;
  pp.Values(1) = float(2.0 * scale0);
  pp.Numbers(1) = NPar;
  pp.Codes(1) = 1.0f;
  int n = 0;
  for (const Refined& r : Free) {
    Refine_Atom_Type& at = Job.Atoms(r.atom);
    at.Values(r.slot) = r.slot == 4 ? at.Values(4) * 1.3f : at.Values(r.slot) + ((n % 2) ? -0.01f : 0.01f);
    at.Numbers(r.slot) = ++n;
    at.Codes(r.slot) = 1.0f;
  }
  Run_Arrays_Type& ra = Run_Arrays;
  double chi2 = 0.0;
  for (int cycle = 1; cycle <= 30; ++cycle) {
    for (int i = 1; i <= NPar; ++i) {
      ra.Param.VX(i) = 0.0;
      for (int j = 1; j <= NPar; ++j) ra.RJAC(i, j) = 0.0;
    }
    chi2 = SX_Intensities_LSQ(1, NPar).Chi2;
    // solve the normal equations (upper triangle accumulated) by elimination
    double M[NPar][NPar + 1];
    for (int i = 1; i <= NPar; ++i) {
      for (int j = 1; j <= NPar; ++j) M[i - 1][j - 1] = i <= j ? ra.RJAC(i, j) : ra.RJAC(j, i);
      M[i - 1][NPar] = ra.Param.VX(i);
    }
    for (int c = 0; c < NPar; ++c) {
      int piv = c;
      for (int r = c + 1; r < NPar; ++r)
        if (std::abs(M[r][c]) > std::abs(M[piv][c])) piv = r;
      std::swap(M[c], M[piv]);
      ASSERT_NE(M[c][c], 0.0);
      for (int r = 0; r < NPar; ++r) {
        if (r == c) continue;
        const double f = M[r][c] / M[c][c];
        for (int k = c; k <= NPar; ++k) M[r][k] -= f * M[c][k];
      }
    }
    n = 0;
    for (const Refined& r : Free) {
      Job.Atoms(r.atom).Values(r.slot) += float(M[n][NPar] / M[n][n]);
      ++n;
    }
    pp.Values(1) += float(M[NPar - 1][NPar] / M[NPar - 1][NPar - 1]);
  }
  EXPECT_LT(chi2, 1e-3);
  for (const Refined& r : Free) {
    const Site& s = Published[r.atom - 1];
    const double want = r.slot == 1 ? s.x : r.slot == 2 ? s.y : r.slot == 3 ? s.z : s.biso;
    EXPECT_NEAR(Job.Atoms(r.atom).Values(r.slot), want, r.slot == 4 ? 2e-3 * want : 2e-5)
        << s.label << " slot " << r.slot;
  }
  EXPECT_NEAR(pp.Values(1), scale0, 1e-4 * scale0);
}

// The calculation job's block kernel gives the crystal kernel's F^2; with a
// table beyond MaxPOINT it warns and the crystal kernel stands in.
TEST_F(LaMnO3_SX, SimulationEqualsTheRefinementKernel) {
  const std::vector<double> fc = model_f2();
  for (const int maxpoint : {400, 100}) {
    SCOPED_TRACE(maxpoint);
    Run_Dimensions.MaxPOINT = maxpoint;
    std::vector<std::string> shown;
    Message_Sink = [&shown](std::string_view l) { shown.emplace_back(l); };
    for (int g = last(); g >= first(); --g) Run_Arrays.FF(g, 1) = -1.0f;
    Simulate_SX_Intensities(1);
    for (int g = last(), i = 0; g >= first(); --g, ++i) EXPECT_NEAR(Run_Arrays.FF(g, 1), fc[i], 1e-5 * fc[i] + 1e-6) << g;
    bool warned = false;
    for (const std::string& l : shown) warned = warned || l.find("Number of atoms x Reflections too big") != std::string::npos;
    EXPECT_EQ(warned, maxpoint == 100);
  }
}

// A phase given by its operators (Isy 1): the four listed ones of P n m a
// with the centre added (Cen 2), or all eight without it (Cen 1), with the
// multiplier of the centre and centrings the list leaves out (2 and 1).
// The simulated F^2 are cctbx's of the same structure, as from the symbol.
TEST_F(LaMnO3_SX, SimulationOfListedOperatorsTakesThePhasesCentre) {
  struct Case {
    std::vector<std::string> ops;
    int cen;
    float m;
  } cases[] = {
      {{"x,y,z", "-x+1/2,-y,z+1/2", "-x,y+1/2,-z", "x+1/2,-y+1/2,-z+1/2"}, 2, 2.0f},
      {{"x,y,z", "-x+1/2,-y,z+1/2", "-x,y+1/2,-z", "x+1/2,-y+1/2,-z+1/2", "-x,-y,-z", "x+1/2,y,-z+1/2", "x,-y+1/2,z",
        "-x+1/2,y+1/2,z+1/2"},
       1, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cen);
    korv::Array1<std::string> t(static_cast<int>(c.ops.size()));
    for (int i = 1; i <= t.size(); ++i) t(i) = c.ops[static_cast<size_t>(i - 1)];
    Refine_Phase_Type& ph = Job.Phases(1);
    ph.Isy = 1;
    korv::Set_SpaceGroup("P n m a", ph.SpG, &t, t.size(), "FIX");
    ASSERT_FALSE(korv::Symm_Error_Flag) << korv::Symm_Error_Message;
    ph.Nsym = t.size();
    ph.Cen = c.cen;
    Set_Crystal_Kernel_Phase(1, ph.Nsym, c.m, int(std::lround(c.m * c.m)), false);
    for (int g = last(); g >= first(); --g) Run_Arrays.FF(g, 1) = -1.0f;
    Simulate_SX_Intensities(1);
    double sxy = 0.0, sxx = 0.0;
    for (int g = last(); g >= first(); --g) {
      sxy += Run_Arrays.FF(g, 1) * Run_Arrays.FOBS(g, 1);
      sxx += double(Run_Arrays.FF(g, 1)) * Run_Arrays.FF(g, 1);
    }
    const double k = sxy / sxx;
    EXPECT_NEAR(k, 100.0, 0.1);  // b in 1e-12 cm against cctbx's fm
    for (int g = last(); g >= first(); --g) {
      const double fo = Run_Arrays.FOBS(g, 1);
      EXPECT_NEAR(k * Run_Arrays.FF(g, 1), fo, 1e-4 * fo + 2e-4) << g;
    }
  }
}

}  // namespace refine_sx_refinement_test

}  // namespace refine
