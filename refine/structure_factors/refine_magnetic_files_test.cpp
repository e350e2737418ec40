#include "refine_magnetic_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "korv_chemical_tables.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_test_groups.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_job_model.h"
#include "refine_magnetic_kernel.h"
#include "refine_profile_kernel.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"

namespace refine {
namespace refine_magnetic_files_test {

namespace fs = std::filesystem;

// The LaMnO3 cell (shared/data/real/lamno3/LaMnO3.cif).
constexpr double A = 5.7327, B = 7.67381, C = 5.53544;
constexpr double P_mag = 0.26954200863838196;  // 10^-12 cm per Bohr magneton
// Mn3+ <j0>, International Tables C, Table 4.4.5.1.
constexpr double Mn3_j0[7] = {0.4198, 14.2829, 0.6054, 5.4689, 0.9241, -0.0088, -0.9498};
double mn3_j0(double s2) {
  return Mn3_j0[0] * std::exp(-Mn3_j0[1] * s2) + Mn3_j0[2] * std::exp(-Mn3_j0[3] * s2) +
         Mn3_j0[4] * std::exp(-Mn3_j0[5] * s2) + Mn3_j0[6];
}
double inv_d2(int h, int k, int l) { return h * h / (A * A) + k * k / (B * B) + l * l / (C * C); }

class MagneticFiles : public ::testing::Test {
 protected:
  fs::path home_, dir_;
  void SetUp() override {
    home_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           (std::string("korv_magfiles_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    korv::Set_Element_Table();
    korv::Set_Magnetic_Form_Tables();
    Create_Species_Tables();
    korv::set_text(Control_File_Code, "abc");
    Clear_Run_Error();
  }
  void TearDown() override {
    Deallocate_Run_Arrays();
    for (int u : {7, 16}) korv::io::close_unit(u);
    fs::current_path(home_);
    fs::remove_all(dir_);
  }

  // One phase of one atom at the origin with the identity (P 1 written
  // out), in the LaMnO3 cell; moment values at slots 6 .. 11.
  void build(int jbt, const float mom[6], int nvk = 0) {
    Job = Job_Model_Type{};
    ASSERT_TRUE(Create_Job_Model(Job, 1, 1, 1));
    auto& ph = Job.Phases(1);
    ph.Jbt = jbt;
    ph.Isy = -1;
    ph.Nat = 1;
    ph.Cen = 1;
    ph.Nsym = 1;
    ph.Nvk = nvk;
    korv::set_text(ph.Phase_Name, "LaMnO3 test moment");
    ph.SpG = korv::test::space_group("P 1");
    korv::set_crystal_cell(korv::Vec3f{{float(A), float(B), float(C)}}, korv::Vec3f{{90, 90, 90}}, ph.Cell);
    auto& cp = Job.Patterns(1).Phase(1).Cell_Par;
    cp(1) = float(A), cp(2) = float(B), cp(3) = float(C), cp(4) = cp(5) = cp(6) = 90.0f;
    auto& ms = ph.Pcr.Magnetic_Symmetry;
    ms.MagMat = 1;
    ms.N_Ops = ms.N_Read = 1;
    ms.Op_Rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ms.Op_Translation = {0, 0, 0};
    ms.Mag_Rot_Index.assign(8, 0);
    ms.Mag_Phase.assign(8, 0.0f);
    int idx = 0;
    korv::searchop(korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), 1, 24, idx);
    ASSERT_NE(idx, 0);
    ms.Mag_Rot_Index[0] = idx;
    Begin_Pattern_Species(1);
    Species.Species_Count(1) = 1;
    for (int w = 0; w < 7; ++w) Species.Species_Coeff(w + 1, 1, 1) = float(Mn3_j0[w]);
    auto& at = Job.Atoms(1);
    korv::set_text(at.Label, "Mn1");
    korv::set_text(at.Typ, "MMN3");
    at.Mag = 1;
    at.N_t = 1;
    at.Values(5) = 1.0f;
    for (int s = 0; s < 6; ++s) at.Values(6 + s) = mom[s];
    Species.Atom_Magnetic_Species(1, 1) = 1;
    ASSERT_TRUE(Set_Magnetic_Kernel_Phase(1, 1.0f, 1, false));
    Run_Dimensions.NPATT = 1;
    Run_Dimensions.MaxPOINT = 10;
    Run_Dimensions.MaxREFLX = 12;
    Run_Dimensions.MaxPARAM = 4;
    Run_Dimensions.MaxOVERL = 10;
    ASSERT_TRUE(Allocate_Run_Arrays(Job));
    auto& pat = Job.Patterns(1);
    pat.Thmin = 3.0f;
    pat.Thmax = 160.0f;
    pat.Nex = 1;
    pat.LowT(1) = 40.0f;
    pat.HighT(1) = 42.0f;
    pat.Numor = 1234;
    pat.Tsamp = 50.0f;
  }
  // Reflection u of the list: h k l, position, multiplicity, observed F2;
  // F2 from the kernel (which stores M for the pattern and reflection).
  float add(int u, int h, int k, int l, float pos, int mult, float obs_factor) {
    auto& RA = Run_Arrays;
    RA.IREFS(u, 1) = Pack_Reflection_Code(h, k, l, 1, 1);
    RA.REFS(u, 2, 1) = pos;
    RA.REFS(u, 4, 1) = float(1.0 / std::sqrt(inv_d2(h, k, l)));
    RA.MLT(u, 1) = mult;
    Clear_Moments_Built();
    const float f2 = Reflection_F2_By_Kernel(1, u, 1, korv::Vec3f{{float(h), float(k), float(l)}},
                                             float(inv_d2(h, k, l) / 4.0), 0);
    RA.FF(u, 1) = f2;
    RA.BSFA(u, 1) = obs_factor * f2;
    return f2;
  }
  static std::vector<std::string> lines_of(const std::string& name) {
    EXPECT_TRUE(fs::exists(name)) << name;
    return korv::test::read_lines(name);
  }
};

// M of one moment m along a: p f(s) m along a.  M_perp = M - (e.M) e, as
// components along the unit vectors of the orthogonal axes: for (111),
// M_perp = M_a (1 - d^2/a^2, -d^2/(a b), -d^2/(a c)) by hand (e = d (h/a,
// k/b, l/c)), which is perpendicular to Q since 1/d^2 = sum (h_i/a_i)^2.
TEST_F(MagneticFiles, StructureFactorFileHoldsMAndItsPerpendicularPart) {
  const float mom[6] = {3.0f, 0, 0, 0, 0, 0};
  build(1, mom);
  Job.Phases(1).Pcr.Save_Mag_Strf = true;
  add(1, 0, 1, 0, 11.53f, 2, 1.0f);
  add(2, 1, 1, 1, 25.18f, 8, 1.0f);
  add(3, 1, 0, 0, 15.44f, 2, 1.0f);  // Q along the moment: F2 = 0, in .mstf only
  Write_Magnetic_SF_File(1, 3, 1);
  const std::vector<std::string> L = lines_of("abc_ph1.mstf");
  ASSERT_EQ(L.size(), 8u);
  EXPECT_EQ(L[0], "   Magnetic structure factor and Magnetic Interaction vector from Pravelin  ");
  EXPECT_EQ(L[3].size(), 191u);
  EXPECT_EQ(L[4].size(), 205u);
  struct Row {
    int h, k, l;
  } rows[] = {{0, 1, 0}, {1, 1, 1}, {1, 0, 0}};
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    const auto w = korv::test::words(L[5 + r]);
    ASSERT_EQ(w.size(), 20u);
    const int h = rows[r].h, k = rows[r].k, l = rows[r].l;
    EXPECT_EQ(std::stoi(w[0]), h);
    EXPECT_EQ(std::stoi(w[1]), k);
    EXPECT_EQ(std::stoi(w[2]), l);
    EXPECT_EQ(std::stoi(w[3]), 0);
    const double d = 1.0 / std::sqrt(inv_d2(h, k, l));
    const double M = P_mag * mn3_j0(inv_d2(h, k, l) / 4.0) * 3.0;
    const double mp[3] = {M * (1 - d * d * h * h / (A * A)), -M * d * d * h * k / (A * B), -M * d * d * h * l / (A * C)};
    EXPECT_NEAR(std::stod(w[7]), M, 2e-5);
    EXPECT_NEAR(std::stod(w[8]), 0.0, 1e-5);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(std::stod(w[13 + i]), mp[i], 2e-5) << i;
    EXPECT_NEAR(std::stod(w[19]), d, 1e-4);
  }
  // A .mstf that cannot be created (a folder of that name) is skipped; the
  // reflection file is still written.
  for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
  fs::create_directory("abc_ph1.mstf");
  Write_Magnetic_SF_File(1, 3, 1);
  int files = 0;
  for (const auto& e : fs::directory_iterator("."))
    if (e.is_regular_file() && e.path().extension() == ".hkl") ++files;
  EXPECT_EQ(files, 1);
  EXPECT_TRUE(fs::is_directory("abc_ph1.mstf"));
}

// Mended: the name of the magnetic structure-factor file kept the blanks of
// the code's own name.  They are removed, as from the phase number; the
// folders of the code keep theirs, and the file goes beside the control
// file.
TEST_F(MagneticFiles, StructureFactorFileNameLosesTheBlanksOfTheCode) {
  const float mom[6] = {3.0f, 0, 0, 0, 0, 0};
  const korv::test::Scratch_Dir scratch("magnetic_file_names");
  struct Case {
    std::string code, name;  // below the scratch folder
    int phase;
  } cases[] = {{"a b", "ab_ph1.mstf", 1}, {"sub dir/x y z", "sub dir/xyz_ph1.mstf", 1}, {"abc", "abc_ph1.mstf", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    build(1, mom);
    Job.Phases(1).Pcr.Save_Mag_Strf = true;
    add(1, 0, 1, 0, 11.53f, 2, 1.0f);
    fs::create_directories((scratch.path / c.code).parent_path());
    korv::set_text(Control_File_Code, (scratch.path / c.code).string());
    Write_Magnetic_SF_File(1, 1, c.phase);
    korv::io::close_unit(16);
    EXPECT_TRUE(fs::is_regular_file(scratch.path / c.name));
    EXPECT_FALSE(fs::exists(scratch.path / (c.code + "_ph1.mstf")) && c.code != "abc");
    Deallocate_Run_Arrays();
  }
}

// The reflection file: equivalents at one position with equal F2 share a
// line (twice the multiplicity, sums of F2), a different F2 at the same
// position keeps its own line, F2 < 0.001 is left out, and lines outside
// the range or in an excluded region are marked and stay out of RF2.
TEST_F(MagneticFiles, ReflectionFileMergesEquivalentsAndKeepsRF2InRange) {
  const float mom[6] = {3.0f, 0, 0, 0, 0, 0};
  build(1, mom);
  const float f010 = add(1, 0, 1, 0, 11.53f, 2, 1.10f);
  const float f011 = add(2, 0, 1, 1, 20.00f, 4, 0.90f);
  const float f011b = add(3, 0, -1, 1, 20.00f, 4, 0.90f);
  const float f012 = add(4, 0, 1, 2, 20.00f, 4, 1.00f);  // same position, other F2 (test fixture)
  add(5, 1, 0, 0, 15.44f, 2, 1.0f);                      // F2 = 0: left out
  const float f111 = add(6, 1, 1, 1, 41.00f, 8, 2.0f);    // in the excluded region
  const float f031 = add(7, 0, 3, 1, 165.0f, 4, 3.0f);    // beyond Thmax
  ASSERT_NEAR(f011, f011b, 1e-6f);
  ASSERT_GT(std::fabs(f011 - f012), 0.01f * f011);
  Write_Magnetic_SF_File(1, 7, 1);
  ASSERT_FALSE(fs::exists("abc_ph1.mstf"));  // no SAVE_MAG_STRF
  std::string name;
  for (const auto& e : fs::directory_iterator(".")) name = e.path().filename().string();
  const std::vector<std::string> L = lines_of(name);
  ASSERT_EQ(L.size(), 3u + 5u) << name;
  EXPECT_EQ(L[0], "! Phase No.:   1 " + korv::fixed_text("LaMnO3 test moment", 164));  // the name's 164 columns
  // RF2 by hand over (010), the merged (011) and (012)
  const double obs = 1.10 * f010 + 0.9 * 2 * f011 + f012, dif = 0.10 * f010 + 0.1 * 2 * f011;
  const auto head = korv::test::words(L[1]);
  EXPECT_EQ(head[0], "5");
  EXPECT_EQ(head[1], "1234");
  EXPECT_EQ(head[2], "50.00");
  EXPECT_NEAR(std::stod(head.back()), 100.0 * dif / obs, 0.006);
  EXPECT_EQ(L[2], "   h   k   k  Mult       F2(obs)      F2(calc)     d-spacing");
  struct Want {
    int h, k, l, mult;
    double obs, calc;
    bool excluded;
  } want[] = {{0, 1, 0, 2, 1.1 * f010, f010, false},
              {0, 1, 2, 4, f012, f012, false},  // the larger F2 of the group first
              {0, 1, 1, 8, 1.8 * f011, 2 * f011, false},
              {1, 1, 1, 8, 2.0 * f111, f111, true},
              {0, 3, 1, 4, 3.0 * f031, f031, true}};
  if (f011 > f012) std::swap(want[1], want[2]);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const auto w = korv::test::words(L[3 + i]);
    ASSERT_GE(w.size(), 7u);
    EXPECT_EQ(std::abs(std::stoi(w[0])), want[i].h);
    EXPECT_EQ(std::abs(std::stoi(w[1])), want[i].k);
    EXPECT_EQ(std::abs(std::stoi(w[2])), want[i].l);
    EXPECT_EQ(std::stoi(w[3]), want[i].mult);
    EXPECT_NEAR(std::stod(w[4]), want[i].obs, 1e-3);
    EXPECT_NEAR(std::stod(w[5]), want[i].calc, 1e-3);
    EXPECT_EQ(L[3 + i].find("Excluded from RF2") != std::string::npos, want[i].excluded);
  }
}

// The reflections of one position are ordered by decreasing F2 with a
// selection sort (the largest of the rest taken to the front by a swap),
// which decides the first and the closing reflection of a merged line.  A
// moment along a is normal to every (0 k l), so F2 follows f(s)^2 and
// (0 1 2) is weaker than (0 1 1).  List (012) m4, (011) m4, (0-12) m2,
// (0-11) m4: the swaps give (011), (0-11), (0-12), (012), so the weaker
// line starts at (0 -1 2) and its Mult is 2 x 4, that of (0 1 2) closing it.
TEST_F(MagneticFiles, ReflectionsOfOnePositionInSelectionSortOrder) {
  const float mom[6] = {3.0f, 0, 0, 0, 0, 0};
  build(1, mom);
  const float f012 = add(1, 0, 1, 2, 20.00f, 4, 1.0f);
  const float f011 = add(2, 0, 1, 1, 20.00f, 4, 1.0f);
  add(3, 0, -1, 2, 20.00f, 2, 1.0f);
  add(4, 0, -1, 1, 20.00f, 4, 1.0f);
  ASSERT_LT(f012, 0.99f * f011);
  Write_Magnetic_SF_File(1, 4, 1);
  std::string name;
  for (const auto& e : fs::directory_iterator(".")) name = e.path().filename().string();
  const std::vector<std::string> L = lines_of(name);
  ASSERT_EQ(L.size(), 3u + 2u) << name;
  const int want[2][4] = {{0, 1, 1, 8}, {0, -1, 2, 8}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(L[3 + i]);
    const auto w = korv::test::words(L[3 + i]);
    ASSERT_GE(w.size(), 6u);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(std::stoi(w[j]), want[i][j]) << j;
  }
}

// No observed intensity at all (sum of F2obs below 1e-20): the divisor is
// 1, so RF2 is 100 times the sum of |F2obs - F2calc| over the lines in range.
TEST_F(MagneticFiles, ReflectionFileWithoutObservedIntensity) {
  const float mom[6] = {0.5f, 0, 0, 0, 0, 0};
  build(1, mom);
  const float f010 = add(1, 0, 1, 0, 11.53f, 2, 0.0f);
  add(2, 0, 3, 1, 165.0f, 4, 0.0f);  // beyond Thmax: not counted
  ASSERT_GT(f010, 0.001f);
  Write_Magnetic_SF_File(1, 7, 1);
  std::string name;
  for (const auto& e : fs::directory_iterator(".")) name = e.path().filename().string();
  const std::vector<std::string> L = lines_of(name);
  ASSERT_GE(L.size(), 2u) << name;
  const auto head = korv::test::words(L[1]);
  EXPECT_NEAR(std::stod(head.back()), 100.0 * f010, 0.006) << L[1];
}

// With a propagation vector the satellites carry n and h + k.
TEST_F(MagneticFiles, SatellitesCarryTheirVector) {
  const float mom[6] = {3.0f, 0, 0, 0, 0, 0};
  build(1, mom, 1);
  Job.Phases(1).Kvec_Values(1, 1) = 0.25f;
  Run_Arrays.IHKL(1, 1) = 1;
  add(1, 0, 1, 0, 11.6f, 2, 1.0f);
  Write_Magnetic_SF_File(1, 1, 1);
  std::string name;
  for (const auto& e : fs::directory_iterator(".")) name = e.path().filename().string();
  const std::vector<std::string> L = lines_of(name);
  ASSERT_EQ(L.size(), 7u);
  EXPECT_EQ(L[2], " Number of propagation vectors:  1");
  const auto k = korv::test::words(L[4]);
  EXPECT_EQ(k[1], "0.25000");
  const auto w = korv::test::words(L[6]);
  EXPECT_EQ(w[3], "1");
  EXPECT_EQ(w[7], "0.2500");
  EXPECT_EQ(w[8], "1.0000");
}

// Spherical moments listed as components along a, b, c: in a monoclinic
// cell the components c_i rebuild the Cartesian moment as sum c_i a_i/|a_i|;
// the real part's standard deviations of an orthogonal cell by hand.
TEST_F(MagneticFiles, FourierCoefficientsAsCrystallographicComponents) {
  const float mom[6] = {3.0f, 30.0f, 60.0f, 1.5f, 120.0f, 45.0f};
  build(-1, mom);
  Job.Atoms(1).Values(12) = 1.25f;  // listed as stored
  auto& ph = Job.Phases(1);
  korv::set_crystal_cell(korv::Vec3f{{6.0f, 7.0f, 8.0f}}, korv::Vec3f{{90, 103, 90}}, ph.Cell);
  auto& cp = Job.Patterns(1).Phase(1).Cell_Par;
  cp(1) = 6.0f, cp(2) = 7.0f, cp(3) = 8.0f, cp(5) = 103.0f;
  korv::io::open_unit_memory(7);
  Write_Moment_Fourier_Coeffs(1, 1, 0);
  const auto L = korv::test::split_lines(korv::io::memory_contents(7));
  ASSERT_GE(L.size(), 6u);
  EXPECT_EQ(L[1], " => Crystallographic components of Fourier Coefficients of Magnetic Moments");
  const auto w = korv::test::words(L[5]);
  ASSERT_EQ(w.size(), 8u);
  EXPECT_EQ(w[0], "Mn1");
  EXPECT_EQ(w[7], "1.2500");
  const double deg = M_PI / 180.0;
  for (int part = 0; part < 2; ++part) {
    const double R = mom[3 * part], f = mom[3 * part + 1] * deg, t = mom[3 * part + 2] * deg;
    const double m[3] = {R * std::cos(f) * std::sin(t), R * std::sin(f) * std::sin(t), R * std::cos(t)};
    double back[3] = {0, 0, 0};
    for (int c = 1; c <= 3; ++c) {
      const double comp = std::stod(w[3 * part + c]);
      for (int i = 1; i <= 3; ++i) back[i - 1] += comp * ph.Cell.Cr_Orth_cel(i, c) / ph.Cell.cell_len(c);
    }
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], m[i], 2e-4) << part << " " << i;
  }
  ASSERT_EQ(Moment_Cryst.size(), 1u);
  ASSERT_EQ(Moment_Cryst[0].size(), 1u);
  EXPECT_NEAR(Moment_Cryst[0][0].Moment(1), std::stod(w[1]), 1e-4);

  // Orthogonal cell, m = 3 along x: sigma(Rm) 0.1 gives 0.1 along a;
  // sigma(phi) 1 degree gives 3 pi/180 along b; sigma(theta) 2 degrees
  // gives 6 pi/180 along c.
  const float m2[6] = {3.0f, 0.0f, 90.0f, 0, 0, 0};
  build(-1, m2);
  auto& at = Job.Atoms(1);
  at.Numbers(6) = 1, at.Numbers(7) = 2, at.Numbers(8) = 3;
  Run_Arrays.Param.SVALX(1) = 0.1f, Run_Arrays.Param.SVALX(2) = 1.0f, Run_Arrays.Param.SVALX(3) = 2.0f;
  Write_Moment_Fourier_Coeffs(1, 1, 0);
  const Moment_Cryst_Entry& e = Moment_Cryst[0].at(0);
  EXPECT_NEAR(e.Moment(1), 3.0f, 1e-5f);
  EXPECT_NEAR(e.Sigma(1), 0.1, 1e-5);
  EXPECT_NEAR(e.Sigma(2), 3.0 * deg, 1e-5);
  EXPECT_NEAR(e.Sigma(3), 6.0 * deg, 1e-5);
  // an atom that carries no moment (N_t 0) is listed but not stored; N_t 3
  // is stored only for Jbt -1 and -10
  for (const auto& c : {std::pair{0, -1}, std::pair{3, -5}, std::pair{3, -1}}) {
    at.N_t = c.first;
    Job.Phases(1).Jbt = c.second;
    Write_Moment_Fourier_Coeffs(1, 1, 0);
    EXPECT_EQ(Moment_Cryst[0].size(), c.first == 3 && c.second == -1 ? 1u : 0u) << c.first << " " << c.second;
  }
  korv::io::close_unit(7);
}

}  // namespace refine_magnetic_files_test

}  // namespace refine
