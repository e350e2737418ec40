// Frames of magnetic phases in the .snl file: the moments of every image are
// the atom's moment turned by the magnetic matrix its Mag selects for the
// operator, with time reversal; checked against images and moments
// transformed by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_anneal_cost.h"
#include "refine_simulated_annealing.h"
#include "refine_snl_frames.h"

namespace refine {
namespace refine_snl_frames_magnetic_test {

std::vector<std::string> lines_of(int unit) {
  std::vector<std::string> v;
  std::istringstream in(korv::io::memory_contents(unit));
  for (std::string l; std::getline(in, l);) v.emplace_back(korv::trimmed(l));
  return v;
}

std::vector<std::string> frames(const Job_Model_Type& job, int phase, int calls, int unit) {
  EXPECT_EQ(korv::io::open_unit_memory(unit), 0);
  for (int c = 0; c < calls; ++c) Write_SNL_Magnetic_Frame(job, phase, 0, unit);
  auto l = lines_of(unit);
  korv::io::close_unit(unit);
  return l;
}

// The ATOM line as the layout gives it: "ATOM " A6 1X 3F12.5 5X A4.
std::string atom_line(const char* label, float x, float y, float z, const char* typ) {
  char b[128];
  std::snprintf(b, sizeof b, "ATOM %-6s %12.5f%12.5f%12.5f     %-4s", label, x, y, z, typ);
  return std::string(korv::trimmed(b));
}

// The six moment components and the phase of an "Sk_j " line.
std::vector<float> sk_numbers(const std::string& l) {
  EXPECT_EQ(l.substr(0, 5), "Sk_j ");
  std::vector<float> v(7, 0.0f);
  EXPECT_EQ(std::sscanf(l.c_str() + 5, "%f %f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]), 7) << l;
  return v;
}

void expect_sk(const std::string& l, std::vector<float> want) {
  const auto got = sk_numbers(l);
  for (size_t i = 0; i < 7; ++i) EXPECT_NEAR(got[i], want[i], 2.0e-5f) << l << " item " << i;
}

int table_position(const korv::Mat3i& R) {
  int isl = 0;
  korv::searchop(R, 1, 24, isl);
  return isl;
}

Refine_Atom_Type& atom(Job_Model_Type& job, int i, const char* label, const char* typ, int nt, int mag,
                       korv::Vec3f x) {
  Refine_Atom_Type& a = job.Atoms(i);
  a.Label = korv::fixed_text(label, 6);
  a.Typ = korv::fixed_text(typ, 4);
  a.N_t = nt;
  a.Mag = mag;
  for (int j = 1; j <= 3; ++j) a.Values(j) = x(j);
  return a;
}

// P 1 21 1, k = (1/2, 0, 0), two magnetic-matrix sets:
//   Mag 1: 1 -> 1, 2y -> 2y' (time reversal), phase 1/4
//   Mag 2: 1 -> 1, 2y -> 2y.
// 2y is diag(-1, 1, -1); with time reversal diag(1, -1, 1).
TEST(SnlMagneticFrames, MomentsTurnedByTheMatrixOfTheAtomsMag) {
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 1, 1, 3));
  Refine_Phase_Type& ph = job.Phases(1);
  ph.Jbt = 1;
  ph.Nat = 3;
  ph.Cen = 1;
  ph.Nvk = 1;
  ph.Kvec_Values(1, 1) = 0.5f;
  korv::Set_SpaceGroup("P 1 21 1", ph.SpG);
  ASSERT_EQ(ph.SpG.Num_Ops, 2);
  korv::set_crystal_cell(korv::Vec3f{{5.0f, 6.0f, 7.0f}}, korv::Vec3f{{90.0f, 100.0f, 90.0f}}, ph.Cell);
  const int e = table_position(korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  const int two_y = table_position(korv::Mat3i::from_rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}));
  ASSERT_GT(e, 0);
  ASSERT_GT(two_y, 0);
  auto& ms = ph.Pcr.Magnetic_Symmetry;
  ms.MagMat = 2;
  ms.N_Ops = 2;
  ms.Mag_Rot_Index.assign(16, 0);
  ms.Mag_Phase.assign(16, 0.0f);
  ms.Mag_Rot_Index[0] = e;        // op 1, Mag 1
  ms.Mag_Rot_Index[1] = e;        // op 1, Mag 2
  ms.Mag_Rot_Index[8] = -two_y;   // op 2, Mag 1: time reversal
  ms.Mag_Phase[8] = 0.25f;
  ms.Mag_Rot_Index[9] = two_y;    // op 2, Mag 2
  Refine_Atom_Type& fe1 = atom(job, 1, "Fe1", "MFE3", 1, 1, korv::Vec3f{{-0.2f, 0.3f, 0.1f}});
  fe1.Values(6) = 1.0f;
  fe1.Values(7) = 2.0f;
  fe1.Values(8) = 3.0f;
  fe1.Values(11) = 0.5f;
  fe1.Values(12) = 0.1f;
  Refine_Atom_Type& fe2 = atom(job, 2, "Fe2", "MFE3", 3, 2, korv::Vec3f{{0.25f, 0.4f, 0.75f}});
  fe2.Values(6) = fe2.Values(7) = fe2.Values(8) = 1.0f;
  atom(job, 3, "O1", "O", 0, 0, korv::Vec3f{{0.1f, 0.1f, 0.1f}}).Values(6) = 9.0f;  // carries no moment
  Reset_SNL_Magnetic_Frames();
  const auto l = frames(job, 1, 2, 71);
  const std::vector<std::string> frame = {
      "     2",
      // Fe1 at (0.8, 0.3, 0.1) after L0 = (1, 0, 0): phase 0.1 + 0.5 = 0.6.
      atom_line("Fe1", 0.8f, 0.3f, 0.1f, "MFE3"), "",
      // -x, y+1/2, -z: (-0.8, 0.8, -0.1) + (1, 0, 1); 0.5 + 0.6 + 0.25.
      atom_line("Fe1", 0.2f, 0.8f, 0.9f, "MFE3"), "",
      atom_line("Fe2", 0.25f, 0.4f, 0.75f, "MFE3"), "",
      atom_line("Fe2", 0.75f, 0.9f, 0.25f, "MFE3"), ""};
  ASSERT_EQ(l.size(), 3u + 2 * 9);
  EXPECT_EQ(l[0], "MULT   2  2");
  EXPECT_EQ(l[1].substr(0, 5), "SYMM ");
  EXPECT_EQ(korv::u_case(l[1]).find("X,Y,Z") != std::string::npos || korv::u_case(l[1]).find("X, Y, Z") != std::string::npos, true) << l[1];
  for (int f = 0; f < 2; ++f) {
    const size_t b = 3 + 9 * static_cast<size_t>(f);
    EXPECT_EQ(l[b], "     2") << "frame line \"   \" I3";
    EXPECT_EQ(l[b + 1], frame[1]);
    expect_sk(l[b + 2], {1, 2, 3, 0, 0, 0.5f, 0.6f});
    EXPECT_EQ(l[b + 3], frame[3]);
    expect_sk(l[b + 4], {1, -2, 3, 0, 0, 0.5f, 1.35f});
    EXPECT_EQ(l[b + 5], frame[5]);
    expect_sk(l[b + 6], {1, 1, 1, 0, 0, 0, 0.0f});
    EXPECT_EQ(l[b + 7], frame[7]);
    expect_sk(l[b + 8], {-1, 1, -1, 0, 0, 0, 0.5f});
  }
  // The header comes back only for a new file.
  Reset_SNL_Magnetic_Frames();
  EXPECT_EQ(frames(job, 1, 1, 72)[0], "MULT   2  2");
}

// Cen 2: every operator followed by its product with the inversion, which
// takes the magnetic matrix of the operator it comes from.  An image that
// is another by a lattice translation is written once.
TEST(SnlMagneticFrames, CentreCopiesTakeTheirOperatorsMatrixAndLatticeImagesAreWrittenOnce) {
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 1, 1, 2));
  Refine_Phase_Type& ph = job.Phases(1);
  ph.Jbt = 10;
  ph.Nat = 2;
  ph.Cen = 2;
  ph.Nvk = 1;
  ph.Kvec_Values(1, 1) = 0.5f;
  korv::Set_SpaceGroup("P 1", ph.SpG);
  korv::set_crystal_cell(korv::Vec3f{{5.0f, 5.0f, 5.0f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, ph.Cell);
  auto& ms = ph.Pcr.Magnetic_Symmetry;
  ms.MagMat = 1;
  ms.N_Ops = 1;
  ms.Mag_Rot_Index.assign(8, 0);
  ms.Mag_Phase.assign(8, 0.0f);
  ms.Mag_Rot_Index[0] = -table_position(korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));  // 1'
  ms.Mag_Phase[0] = 0.125f;
  atom(job, 1, "Mn1", "MMN2", 1, 1, korv::Vec3f{{0.1f, 0.2f, 0.3f}}).Values(8) = 4.0f;
  atom(job, 2, "Mn2", "MMN2", 1, 1, korv::Vec3f{{0.5f, 0.0f, 0.5f}}).Values(6) = 2.0f;
  Reset_SNL_Magnetic_Frames();
  const auto l = frames(job, 1, 1, 73);
  ASSERT_EQ(l.size(), 2u + 1 + 2 * 2 + 2);
  EXPECT_EQ(l[0], "MULT   2  1");
  EXPECT_EQ(l[2], "     2");
  EXPECT_EQ(l[3], atom_line("Mn1", 0.1f, 0.2f, 0.3f, "MMN2"));
  expect_sk(l[4], {0, 0, -4, 0, 0, 0, 0.125f});
  // -x, -y, -z: (-0.1, -0.2, -0.3) + (1, 1, 1), phase k.L = 0.5.
  EXPECT_EQ(l[5], atom_line("Mn1", 0.9f, 0.8f, 0.7f, "MMN2"));
  expect_sk(l[6], {0, 0, -4, 0, 0, 0, 0.625f});
  // (1/2, 0, 1/2) is its own inverse up to (1, 0, 1).
  EXPECT_EQ(l[7], atom_line("Mn2", 0.5f, 0.0f, 0.5f, "MMN2"));
  expect_sk(l[8], {-2, 0, 0, 0, 0, 0, 0.125f});
  // Tables that list the inverted operators after the others (time
  // reversal with a primed centre): the copy takes its own entry, here 1.
  ms.N_Ops = 2;
  ms.Mag_Rot_Index.assign(16, 0);
  ms.Mag_Phase.assign(16, 0.0f);
  ms.Mag_Rot_Index[0] = -table_position(korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  ms.Mag_Rot_Index[8] = -ms.Mag_Rot_Index[0];
  ms.Mag_Phase[8] = 0.25f;
  Reset_SNL_Magnetic_Frames();
  const auto t = frames(job, 1, 1, 76);
  ASSERT_EQ(t.size(), l.size());
  expect_sk(t[4], {0, 0, -4, 0, 0, 0, 0.0f});
  expect_sk(t[6], {0, 0, 4, 0, 0, 0, 0.75f});
}

// Moments as modulus and angles (Jbt -1) come out along the cell axes; a
// further Fourier component (Vek 2) writes its Sk_j line alone.  In a
// hexagonal cell (z // c, y // b) the Cartesian x of length 2 is
// 2 (2/sqrt3, 1/sqrt3, 0) along a, b, c.
TEST(SnlMagneticFrames, SphericalMomentsAlongTheCellAxesAndFurtherComponents) {
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 1, 1, 2));
  Refine_Phase_Type& ph = job.Phases(1);
  ph.Jbt = -1;
  ph.Nat = 2;
  ph.Cen = 1;
  ph.Nvk = 2;
  ph.Kvec_Values(2, 3) = 0.25f;
  korv::Set_SpaceGroup("P 1", ph.SpG);
  korv::set_crystal_cell(korv::Vec3f{{4.0f, 4.0f, 6.0f}}, korv::Vec3f{{90.0f, 90.0f, 120.0f}}, ph.Cell);
  Refine_Atom_Type& a = atom(job, 1, "Co", "MCO2", 1, 0, korv::Vec3f{{0.0f, 0.0f, 1.5f}});
  a.Values(6) = 2.0f;   // modulus, A = 0, B = 90: Cartesian x
  a.Values(8) = 90.0f;
  a.Values(9) = 1.0f;   // imaginary modulus along z
  Refine_Atom_Type& b = atom(job, 2, "Co", "MCO2", 1, 0, korv::Vec3f{{0.0f, 0.0f, 1.5f}});
  b.Vek = 2;
  b.Values(6) = 3.0f;  // B = 0: along c
  Reset_SNL_Magnetic_Frames();
  const auto l = frames(job, 1, 1, 74);
  ASSERT_EQ(l.size(), 2u + 1 + 2 + 1);
  EXPECT_EQ(l[0], "MULT   1  1");
  EXPECT_EQ(l[3], atom_line("Co", 0.0f, 0.0f, 0.5f, "MCO2"));
  const float r3 = std::sqrt(3.0f);
  expect_sk(l[4], {4.0f / r3, 2.0f / r3, 0, 0, 0, 1, 0.0f});
  // The second component: c (0, 0, 1/4) . L0 (0, 0, -1) = -0.25.
  expect_sk(l[5], {0, 0, 3, 0, 0, 0, -0.25f});
}

// Cones (Jbt 5): the identity alone, the axis of the first atom (here
// along b: phi = theta = 90), the rotating vectors m sin(psi) across it and,
// for Irf 0, the axial m cos(psi) along it.  psi = 30, m = 2:
//   axial (0, sqrt3, 0), rotating -m sin(psi) e1 = (0, 0, 1) and
//   -m sin(psi) e2 = (1, 0, 0); phase k.L + MagPh + cone phase - k.r.
// A cone phase of one Cr atom at x in a 4 x 5 x 6 cell, k = (0, 0, 0.2): the
// moment m = 2 on a cone of psi = 30 degrees about b, cone phase 0.1, MagPh 0.05.
void cone_phase(Job_Model_Type& job, int jbt, const char* group, korv::Vec3f x) {
  ASSERT_TRUE(Create_Job_Model(job, 1, 1, 1));
  Refine_Phase_Type& ph = job.Phases(1);
  ph.Jbt = jbt;
  ph.Nat = 1;
  ph.Nvk = 1;
  ph.Kvec_Values(1, 3) = 0.2f;
  korv::Set_SpaceGroup(group, ph.SpG);
  korv::set_crystal_cell(korv::Vec3f{{4.0f, 5.0f, 6.0f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, ph.Cell);
  Refine_Atom_Type& a = atom(job, 1, "Cr", "MCR3", 1, 0, x);
  a.Values(6) = 2.0f;
  a.Values(7) = 30.0f;
  a.Values(8) = 0.1f;   // cone phase
  a.Values(9) = 90.0f;  // axis azimuth
  a.Values(10) = 90.0f; // axis polar angle
  a.Values(12) = 0.05f;
}

TEST(SnlMagneticFrames, ConeAxialAndRotatingParts) {
  Job_Model_Type job;
  ASSERT_NO_FATAL_FAILURE(cone_phase(job, 5, "P -1", korv::Vec3f{{0.1f, 0.2f, 1.3f}}));
  const Refine_Phase_Type& ph = job.Phases(1);
  for (int irf : {0, 1}) {
    job.Patterns(1).Phase(1).Irf = irf;
    Reset_SNL_Magnetic_Frames();
    const auto l = frames(job, 1, 1, 75);
    const size_t nsymm = static_cast<size_t>(ph.SpG.Num_Ops);
    ASSERT_EQ(l.size(), 1 + nsymm + 1 + 2 + (irf == 0 ? 1u : 0u)) << "Irf " << irf;
    char mult[16];
    std::snprintf(mult, sizeof mult, "MULT %3d%3d", 1, static_cast<int>(nsymm));
    EXPECT_EQ(l[0], mult);
    size_t i = 1 + nsymm;
    EXPECT_EQ(l[i++], "     1");
    EXPECT_EQ(l[i++], atom_line("Cr", 0.1f, 0.2f, 0.3f, "MCR3"));
    if (irf == 0) expect_sk(l[i++], {0, std::sqrt(3.0f), 0, 0, 0, 0, 0});
    // L = (0, 0, -1): -0.2 + 0.05 + 0.1 - 0.2 * 0.3
    expect_sk(l[i], {0, 0, 1, 1, 0, 0, -0.11f});
  }
}

// Cones of Jbt -5 take the group's operators: in P 1 2 1 the atom at
// (0.1, 0.2, 0.3) and its image (-x, y, -z) = (0.9, 0.2, 0.7) after the
// lattice translation L = (1, 0, 1), both with the rotating vectors of the
// cone above and the phase k.L + MagPh + cone phase - k.r:
//   0.05 + 0.1 - 0.2 * 0.3 = 0.09 and 0.2 + 0.05 + 0.1 - 0.2 * 0.7 = 0.21.
TEST(SnlMagneticFrames, ConesOfJbtMinus5TakeTheGroupsOperators) {
  Job_Model_Type job;
  ASSERT_NO_FATAL_FAILURE(cone_phase(job, -5, "P 1 2 1", korv::Vec3f{{0.1f, 0.2f, 0.3f}}));
  ASSERT_EQ(job.Phases(1).SpG.Num_Ops, 2);
  job.Patterns(1).Phase(1).Irf = 1;
  Reset_SNL_Magnetic_Frames();
  const auto l = frames(job, 1, 1, 76);
  ASSERT_EQ(l.size(), 1u + 2u + 1u + 4u);
  EXPECT_EQ(l[0], "MULT   2  2");
  EXPECT_EQ(l[3], "     2");
  EXPECT_EQ(l[4], atom_line("Cr", 0.1f, 0.2f, 0.3f, "MCR3"));
  expect_sk(l[5], {0, 0, 1, 1, 0, 0, 0.09f});
  EXPECT_EQ(l[6], atom_line("Cr", 0.9f, 0.2f, 0.7f, "MCR3"));
  expect_sk(l[7], {0, 0, 1, 1, 0, 0, 0.21f});
}

// A search with Ls2 6 on a magnetic phase (its intensities from a kernel
// of the caller's) writes the phase's symmetry header once into code.snl
// and one frame per annealing cycle, each with the atom's moment.
TEST(SnlMagneticFrames, AnnealingWritesAFramePerCycle) {
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 1, 1, 1));
  Refine_Phase_Type& ph = job.Phases(1);
  ph.Jbt = 1;
  ph.Nat = 1;
  ph.Cen = 1;
  korv::Set_SpaceGroup("P 1", ph.SpG);
  korv::set_crystal_cell(korv::Vec3f{{5.0f, 5.0f, 5.0f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, ph.Cell);
  job.Patterns(1).Phase(1).Irf = 4;
  job.Patterns(1).Phase(1).Params.Values(1) = 1.0f;
  Refine_Atom_Type& a = atom(job, 1, "Co", "MCO2", 1, 0, korv::Vec3f{{0.3f, 0.0f, 0.0f}});
  a.Values(5) = 1.0f;
  a.Values(8) = 2.0f;
  a.Numbers(1) = 1;
  a.Codes(1) = 1.0f;
  Anneal_Data data;
  data.refl = korv::Array1<Search_Reflection>(3);
  float sum_obs = 0.0f;
  for (int r = 1; r <= 3; ++r) {
    data.refl(r).h = r;
    sum_obs += (data.refl(r).fobs = 1.0f + 0.1f * static_cast<float>(r));
  }
  data.atom_species = korv::Array1<int>{1};
  data.species(1).coef(9) = 1.0f;
  korv::Vec<float, 9> metric{};
  metric(1) = metric(5) = metric(9) = 0.04f;
  ASSERT_TRUE(Size_Term_Table(data, 1, 3, 3));
  ASSERT_TRUE(Precompute_Atom_Reflection_Terms(ph, 3, 1, metric, data));
  data.kernel = [&job](int r, const korv::Vec3f&, float) { return 1.0f + job.Atoms(1).Values(1) * static_cast<float>(r); };
  Refined_Param_Type par;
  for (auto* v : {&par.IANA, &par.ILI}) *v = korv::Array1<int>(10, 0);
  for (auto* v : {&par.DVX, &par.SHF, &par.DERIV, &par.VALX, &par.SVALX}) *v = korv::Array1<float>(10, 0.0f);
  const std::vector<Search_Parameter> params = {{1, 0.0f, 1.0f, 0.1f, true, false}};
  Anneal_Settings set;
  set.NumTemps = 2;
  set.NCyclM = 3;
  set.InitConf = 1;
  const korv::test::Scratch_Dir scratch("snl");
  const std::filesystem::path& dir = scratch.path;
  const std::string code = (dir / "mag").string();
  Anneal_Log_Type log;
  log.Ls2 = 6;
  log.title = "magnetic frames";
  auto prepare = [&](int, Anneal_Phase_Input& in) {
    in.last = 3;
    in.sum_obs_all = sum_obs;
    in.data = &data;
    return true;
  };
  Anneal_Search_Result out;
  Reset_SNL_Magnetic_Frames();
  ASSERT_TRUE(Simulated_Annealing(1, code, 0, set, params, prepare, log, out, job, par)) << out.message;
  ASSERT_EQ(out.results.size(), 1u);
  std::ifstream in(code + ".snl");
  std::vector<std::string> l;
  for (std::string t; std::getline(in, t);) l.emplace_back(korv::trimmed(t));
  std::filesystem::remove_all(dir);
  const long cycles = static_cast<long>(out.results[0].temperatures) * set.NCyclM;
  ASSERT_GT(cycles, 0);
  EXPECT_EQ(std::count(l.begin(), l.end(), "Magnetic Structure"), 1);
  EXPECT_EQ(std::count(l.begin(), l.end(), "MULT   1  1"), 1);
  EXPECT_EQ(std::count(l.begin(), l.end(), "     1"), cycles);
  long moments = 0;
  for (size_t i = 0; i < l.size(); ++i) {
    if (l[i].rfind("Sk_j ", 0) != 0) continue;
    ++moments;
    EXPECT_EQ(l[i - 1].rfind("ATOM Co", 0), 0u) << l[i - 1];
    expect_sk(l[i], {0, 0, 2, 0, 0, 0, 0});
  }
  EXPECT_EQ(moments, cycles);
}

}  // namespace refine_snl_frames_magnetic_test

}  // namespace refine
