// The cycle on measured data with a rigid group: fluorapatite Ca5(PO4)3F
// (laboratory Cu K-alpha1/2, testdata/FAP.XRA) refined twice from the
// published structure (testdata/fluorapatite.cif), once with every atom free
// and once with PO4 as a rigid regular tetrahedron (origin at P, one turn
// about c; the mirror at z = 1/4 keeps P, O5 and O6 in it and makes O7' of
// O7).  The rigid fit has its P-O distances as built, puts Ca and F where the
// published structure has them, and fits the pattern nearly as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>

#include <unistd.h>

#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"
#include "refine_control_file.h"
#include "refine_control_file_model_routines.h"
#include "refine_file_codes.h"
#include "refine_final_output.h"
#include "refine_lsq_profile_results.h"
#include "refine_lsq_statistics.h"
#include "refine_run_arrays.h"
#include "refine_run_cycles.h"
#include "refine_run_setup.h"
#include "refine_run_stages.h"
#include "refine_run_test_job.h"
#include "refine_shell_state.h"

namespace io = korv::io;
namespace fs = std::filesystem;

namespace refine_run_fluorapatite_test {
using namespace refine;

std::string fixture(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }

struct Fit {
  float rwp = 0.0f, chi2 = 0.0f;
  LSQ_End end = LSQ_End::Converged;
};

class MeasuredFluorapatite : public ::testing::Test {
 protected:
  fs::path home_, dir_;

  void SetUp() override {
    home_ = fs::current_path();
    dir_ = run_test::Enter_Scratch_Dir("korv_fap_");
    run_test::Reset_Run_State([](std::string_view) {});
    korv::test::write_file("job.dat", korv::test::read_file(fixture("FAP.XRA")));
  }
  void TearDown() override {
    run_test::End_Run_State();
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  void set_up_text(const std::string& text) {
    ASSERT_NO_FATAL_FAILURE(run_test::Set_Up_Job_Text(text));
  }
  // Run 1: scale, zero, background, cell and widths from the published
  // structure; run 2: the control file run 1 writes with its atoms replaced
  // by `atoms` (a file of this folder), its Jbt set to `jbt` and `refined`
  // parameters in all.
  void refine(const std::string& atoms, int jbt, int refined, Fit& fit) {
    set_up_text(korv::test::read_file(fixture("fluorapatite_first.pcr")));
    if (HasFatalFailure()) return;
    ASSERT_EQ(Run_Arrays.Param.N_Refined, 10);
    int no_final = 0;
    Refinement_LSQ_Cycles(no_final, 30);
    ASSERT_EQ(no_final, 0);
    ASSERT_EQ(Refinement_LSQ_End, LSQ_End::Converged);
    RecordProperty("Rwp_first", std::to_string(Pattern_Fit_Statistics(1).all_points.Rwp));

    std::string text;
    for (const auto& line : Control_File_Lines()) text += line + "\n";
    const size_t a = text.find("!Atom"), b = text.find("!-------> Profile");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    text.replace(a, b - a, korv::test::read_file(fixture(atoms)));
    // Jbt is the seventh field of the line after "!Nat".
    std::smatch m;
    const std::regex nat(R"(!Nat[^\n]*\n( *[^ ]+){6} +(0))");
    ASSERT_TRUE(std::regex_search(text, m, nat)) << text;
    text.replace(static_cast<size_t>(m.position(2)), 1, std::to_string(jbt));
    const std::regex count(R"(\n +([0-9]+) +!Number of refined)");
    ASSERT_TRUE(std::regex_search(text, m, count));
    text.replace(static_cast<size_t>(m.position(1)), static_cast<size_t>(m.length(1)), std::to_string(refined));
    io::close_unit(7);
    io::close_unit(8);
    set_up_text(text);
    if (HasFatalFailure()) return;
    ASSERT_EQ(Run_Arrays.Param.N_Refined, refined);
    Refinement_LSQ_Cycles(no_final, 30);
    ASSERT_EQ(no_final, 0);
    fit.end = Refinement_LSQ_End;
    fit.rwp = Pattern_Fit_Statistics(1).all_points.Rwp;
    fit.chi2 = Final_Run_Values.Final_Chi2;
    RecordProperty("Rwp", std::to_string(fit.rwp));
    RecordProperty("Chi2", std::to_string(fit.chi2));
  }
  static double value(int a, int k) { return static_cast<double>(Job.Atoms(a).Values(k)); }
  static double esd(int a, int k) {
    const int n = Job.Atoms(a).Numbers(k);
    return n > 0 ? static_cast<double>(Run_Arrays.Param.SVALX(n)) : 0.0;
  }
};

// Published positions (fluorapatite.cif, which gives no e.s.d.s: the bound
// is 3 of this fit's own).
struct Published {
  const char* name;
  int atom, k;
  double cif;
};

void expect_within_three(const Published* rows, size_t n, double (*value)(int, int), double (*esd)(int, int)) {
  for (size_t i = 0; i < n; ++i) {
    const Published& r = rows[i];
    const double e = esd(r.atom, r.k);
    EXPECT_GT(e, 0.0) << r.name;
    EXPECT_LE(std::fabs(value(r.atom, r.k) - r.cif), 3.0 * e)
        << r.name << " " << value(r.atom, r.k) << "(" << e << ") published " << r.cif;
  }
}

TEST_F(MeasuredFluorapatite, RigidTetrahedronFitsAsWellAsFreeAtoms) {
  // Free: Ca1 Ca2 P3 F4 O5 O6 O7, 17 atom parameters (one B for the O).
  Fit free;
  refine("fluorapatite_free_atoms.txt", 0, 27, free);
  if (HasFatalFailure()) return;
  EXPECT_EQ(free.end, LSQ_End::Converged);
  const Published free_rows[] = {
      {"z Ca1", 1, 3, 0.001913}, {"x Ca2", 2, 1, 0.241976}, {"y Ca2", 2, 2, 0.992603},
      {"x P3", 3, 1, 0.397416},  {"y P3", 3, 2, 0.367704},  {"x O5", 5, 1, 0.325053},
      {"y O5", 5, 2, 0.484763},  {"x O6", 6, 1, 0.591494},  {"y O6", 6, 2, 0.469954},
      {"x O7", 7, 1, 0.339510},  {"y O7", 7, 2, 0.258126},  {"z O7", 7, 3, 0.070641},
  };
  expect_within_three(free_rows, std::size(free_rows), value, esd);
  const double free_p[2][2] = {{value(3, 1), esd(3, 1)}, {value(3, 2), esd(3, 2)}};

  // Rigid: CaA CaB PO1-PO4 F; the group has its origin (x, y at P), one
  // turn about c and the B of P and of the O: 11 atom parameters.
  Fit rigid;
  refine("fluorapatite_rigid_atoms.txt", 4, 21, rigid);
  if (HasFatalFailure()) return;
  EXPECT_EQ(rigid.end, LSQ_End::Converged);
  // The atoms follow the group's refined parameters: P at the origin, the
  // turn about c as refined.
  EXPECT_NEAR(value(3, 1), value(3, 12), 1e-6);
  EXPECT_NEAR(value(3, 2), value(3, 13), 1e-6);
  EXPECT_GT(esd(3, 12), 0.0);
  EXPECT_GT(esd(3, 8), 0.0);
  // and P of the group sits where the free fit put P3
  for (int k = 1; k <= 2; ++k)
    EXPECT_LE(std::fabs(value(3, k + 11) - free_p[k - 1][0]), 3.0 * std::hypot(esd(3, k + 11), free_p[k - 1][1])) << k;
  EXPECT_GT(rigid.rwp, 0.0f);
  EXPECT_LE(rigid.rwp, 1.10f * free.rwp) << "free " << free.rwp;

  // The tetrahedron as built: P-O 1.54298 A to each of O5, O6, O7 and to
  // the mirror image O7' (z -> 1/2 - z); edges d sqrt(8/3) (a regular
  // tetrahedron), O7-O7' among them.
  korv::Vec<float, 6> sigma{}, cell{};
  ASSERT_TRUE(Cell_From_Slots(1, sigma, cell, 1));
  const double a = cell(1), c = cell(3);
  EXPECT_NEAR(cell(6), 120.0, 1e-4);
  auto cart = [&](double x, double y, double z) {
    return std::array<double, 3>{a * x - 0.5 * a * y, a * std::sqrt(3.0) / 2.0 * y, c * z};
  };
  auto site = [&](int at, bool mirrored) {
    return cart(value(at, 1), value(at, 2), mirrored ? 0.5 - value(at, 3) : value(at, 3));
  };
  auto dist = [](const std::array<double, 3>& u, const std::array<double, 3>& v) {
    return std::sqrt((u[0] - v[0]) * (u[0] - v[0]) + (u[1] - v[1]) * (u[1] - v[1]) + (u[2] - v[2]) * (u[2] - v[2]));
  };
  const double d = 1.54298, edge = d * std::sqrt(8.0 / 3.0);
  const std::array<double, 3> p = site(3, false), o[4] = {site(4, false), site(5, false), site(6, false), site(6, true)};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(dist(p, o[i]), d, 2e-4) << "P-O " << i + 1;
    for (int j = i + 1; j < 4; ++j) EXPECT_NEAR(dist(o[i], o[j]), edge, 3e-4) << "O-O " << i + 1 << " " << j + 1;
  }
  EXPECT_NEAR(value(3, 3), 0.25, 1e-6);  // P, O5 and O6 stay on the mirror
  EXPECT_NEAR(value(4, 3), 0.25, 1e-6);
  EXPECT_NEAR(value(5, 3), 0.25, 1e-6);

  // Ca and F where the published structure has them.
  const Published rigid_rows[] = {{"z Ca1", 1, 3, 0.001913}, {"x Ca2", 2, 1, 0.241976}, {"y Ca2", 2, 2, 0.992603}};
  expect_within_three(rigid_rows, std::size(rigid_rows), value, esd);
  EXPECT_EQ(value(7, 1), 0.0);  // F on 2a, fixed by symmetry
  EXPECT_EQ(value(7, 2), 0.0);
  EXPECT_EQ(value(7, 3), 0.25);
  RecordProperty("Rwp_free", std::to_string(free.rwp));
  RecordProperty("Rwp_rigid", std::to_string(rigid.rwp));
}


}  // namespace refine_run_fluorapatite_test
