// The search's block kernel against cctbx's direct summation (Debian's
// /usr/bin/python3 with cctbx; skipped when it is missing): a monoclinic
// cell with Ca and O, one atom anisotropic, anomalous terms on both.
// Normalised intensities I / sum I are compared, Friedel-averaged in
// P 1 21/c 1, and |F(h)|^2 of each member of a Friedel pair in P 1 21 1 with
// |Irf| = 4.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "refine_anneal_cost.h"
#include "korv_test_shell.h"

namespace refine {
namespace refine_anneal_cost_oracle_test {

constexpr double kPi = 3.14159265358979323846;
constexpr double kA = 6.1, kB = 7.3, kC = 8.2, kBeta = 104.5;

// X-ray form factors a1, b1, .., a4, b4, c (International Tables C,
// Table 6.1.1.4) of Ca and O.
constexpr float kCoef[2][9] = {
    {8.6266f, 10.4421f, 7.3873f, 0.6599f, 1.5899f, 85.7484f, 1.0211f, 178.437f, 1.3751f},
    {3.0485f, 13.2771f, 2.2868f, 5.7011f, 1.5463f, 0.3239f, 0.867f, 32.9089f, 0.2508f}};
constexpr float kFp[2] = {0.3f, 0.05f}, kFpp[2] = {1.2f, 0.03f};

struct Atom {
  const char* label;
  int species;
  float x, y, z, B;
  std::array<float, 6> beta;  // b11 b22 b33 b12 b13 b23
};
constexpr Atom kAtoms[] = {{"Ca1", 1, 0.137f, 0.221f, 0.318f, 0.0f, {0.004f, 0.006f, 0.003f, 0.0005f, 0.001f, -0.0004f}},
                           {"O1", 2, 0.412f, 0.067f, 0.771f, 0.8f, {0, 0, 0, 0, 0, 0}}};

const std::vector<std::array<int, 3>> kHkl = {{1, 0, 0},  {0, 1, 1}, {1, 1, 0},  {1, 2, 3}, {2, 1, -1}, {0, 3, 1},
                                              {1, 0, 2},  {-1, 0, 2}, {2, 2, -3}, {3, 1, 1}, {1, 3, -2}, {0, 2, 4},
                                              {-2, 1, 3}, {4, 0, -1}, {2, 4, 1},  {3, 3, 3}};

std::string script(const char* group) {
  std::string s =
      "import sys\n"
      "try:\n"
      "    from cctbx import xray, crystal, miller, adptbx\n"
      "    from cctbx.array_family import flex\n"
      "    from cctbx.eltbx import xray_scattering\n"
      "except Exception:\n"
      "    sys.exit(77)\n";
  s += "cs = crystal.symmetry(unit_cell=(" + std::to_string(kA) + "," + std::to_string(kB) + "," +
       std::to_string(kC) + ",90," + std::to_string(kBeta) + ",90), space_group_symbol='" + group + "')\n";
  s += "scs = flex.xray_scatterer()\n";
  const char* types[2] = {"Ca", "O"};
  for (const Atom& a : kAtoms) {
    const int k = a.species - 1;
    s += "sc = xray.scatterer(label='" + std::string(a.label) + "', site=(" + std::to_string(a.x) + "," +
         std::to_string(a.y) + "," + std::to_string(a.z) + "), scattering_type='" + types[k] +
         "', fp=" + std::to_string(kFp[k]) + ", fdp=" + std::to_string(kFpp[k]) + ")\n";
    if (a.B > 0.0f) {
      s += "sc.u_iso = adptbx.b_as_u(" + std::to_string(a.B) + ")\n";
    } else {
      // beta = 2 pi^2 U*, in the order b11 b22 b33 b12 b13 b23
      s += "sc.flags.set_use_u_iso(False)\nsc.flags.set_use_u_aniso(True)\n";
      s += "sc.u_star = adptbx.beta_as_u_star((";
      for (int i = 0; i < 6; ++i) s += std::to_string(a.beta[static_cast<size_t>(i)]) + (i < 5 ? "," : "))\n");
    }
    s += "scs.append(sc)\n";
  }
  s += "xs = xray.structure(crystal_symmetry=cs, scatterers=scs)\n";
  s += "xs.scattering_type_registry(custom_dict={";
  for (int k = 0; k < 2; ++k) {
    const float* c = kCoef[k];
    s += std::string("'") + types[k] + "': xray_scattering.gaussian([" + std::to_string(c[0]) + "," +
         std::to_string(c[2]) + "," + std::to_string(c[4]) + "," + std::to_string(c[6]) + "],[" +
         std::to_string(c[1]) + "," + std::to_string(c[3]) + "," + std::to_string(c[5]) + "," +
         std::to_string(c[7]) + "]," + std::to_string(c[8]) + ")" + (k == 0 ? "," : "");
  }
  s += "})\nidx = flex.miller_index([";
  for (size_t r = 0; r < kHkl.size(); ++r)
    s += "(" + std::to_string(kHkl[r][0]) + "," + std::to_string(kHkl[r][1]) + "," + std::to_string(kHkl[r][2]) +
         "),(" + std::to_string(-kHkl[r][0]) + "," + std::to_string(-kHkl[r][1]) + "," +
         std::to_string(-kHkl[r][2]) + "),";
  s += "])\nms = miller.set(cs, idx, anomalous_flag=True)\n"
       "f = ms.structure_factors_from_scatterers(xs, algorithm='direct').f_calc().data()\n"
       "for i in range(0, len(f), 2):\n"
       "    print('%.10g %.10g' % (abs(f[i])**2, abs(f[i+1])**2))\n";
  return s;
}

// |F(h)|^2 and |F(-h)|^2 of every reflection from cctbx; false when the
// oracle is missing.
bool oracle(const char* group, std::vector<std::array<double, 2>>& out) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() /
                       (std::string("korv_cctbx_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::create_directories(dir);
  const std::string py = (dir / "f2.py").string(), res = (dir / "f2.txt").string();
  std::ofstream(py) << script(group);
  const int rc = std::system(("/usr/bin/python3 " + korv::test::shell_quoted(py) + " > " + korv::test::shell_quoted(res) + " 2>&1").c_str());
  bool ok = rc != -1 && WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
  if (ok) {
    std::ifstream in(res);
    out.assign(kHkl.size(), {0.0, 0.0});
    for (auto& v : out) ok = ok && static_cast<bool>(in >> v[0] >> v[1]);
  }
  fs::remove_all(dir);
  return ok;
}

// The search's intensities of the reflections in the group, Irf given.
std::vector<float> search_intensities(const char* group, int irf) {
  Job_Model_Type job;
  Anneal_Data data;
  EXPECT_TRUE(Create_Job_Model(job, 1, 1, 2));
  korv::Set_SpaceGroup(group, job.Phases(1).SpG);
  Set_Search_Symmetry(job.Phases(1).SpG, data);
  job.Phases(1).Nat = 2;
  job.Patterns(1).Phase(1).Params.Values(1) = 1.0f;
  data.Irf = irf;
  data.atom_species = korv::Array1<int>{1, 2};
  for (int s = 1; s <= 2; ++s) {
    for (int c = 1; c <= 9; ++c) data.species(s).coef(c) = kCoef[s - 1][c - 1];
    data.species(s).fp = kFp[s - 1];
    data.species(s).fpp = kFpp[s - 1];
  }
  for (int i = 1; i <= 2; ++i) {
    const Atom& a = kAtoms[i - 1];
    auto& v = job.Atoms(i).Values;
    v(1) = a.x;
    v(2) = a.y;
    v(3) = a.z;
    v(4) = a.B;
    v(5) = 1.0f;
    for (int k = 0; k < 6; ++k) v(13 + k) = a.beta[static_cast<size_t>(k)];
  }
  // Reciprocal metric of the b-unique monoclinic cell: s^2 = (h.G*.h) / 4,
  // a* = 1 / (a sin beta), c* = 1 / (c sin beta), cos beta* = -cos beta.
  const double sb = std::sin(kBeta * kPi / 180.0), cb = std::cos(kBeta * kPi / 180.0);
  const double as = 1.0 / (kA * sb), bs = 1.0 / kB, cs = 1.0 / (kC * sb);
  korv::Vec<float, 9> metric{};
  metric(1) = static_cast<float>(as * as);
  metric(5) = static_cast<float>(bs * bs);
  metric(9) = static_cast<float>(cs * cs);
  metric(7) = static_cast<float>(-2.0 * as * cs * cb);
  const int n = static_cast<int>(kHkl.size());
  data.refl = korv::Array1<Search_Reflection>(n);
  for (int r = 1; r <= n; ++r) {
    auto& rf = data.refl(r);
    const auto& m = kHkl[static_cast<size_t>(r - 1)];
    rf.h = m[0];
    rf.k = m[1];
    rf.l = m[2];
    const double s2 = 0.25 * (metric(1) * m[0] * m[0] + metric(5) * m[1] * m[1] + metric(9) * m[2] * m[2] +
                              metric(7) * m[0] * m[2]);
    rf.s = static_cast<float>(std::sqrt(s2));
    rf.fobs = 1.0f;
  }
  EXPECT_TRUE(Size_Term_Table(data, 2, n, 2 * n));
  EXPECT_TRUE(Precompute_Atom_Reflection_Terms(job.Phases(1), n, 1, metric, data)) << data.message;
  float c = 0.0f;
  EXPECT_TRUE(Anneal_Cost(1, 1, 0, n, 1, static_cast<float>(n), c, data, false, job)) << data.message;
  std::vector<float> I;
  for (int r = 1; r <= n; ++r) I.push_back(data.refl(r).ff);
  return I;
}

void expect_normalised_equal(const std::vector<float>& ours, const std::vector<double>& theirs) {
  double so = 0.0, st = 0.0;
  for (size_t r = 0; r < ours.size(); ++r) {
    so += ours[r];
    st += theirs[r];
  }
  ASSERT_GT(so, 0.0);
  ASSERT_GT(st, 0.0);
  for (size_t r = 0; r < ours.size(); ++r)
    EXPECT_NEAR(ours[r] / so, theirs[r] / st, 2e-4 * (1.0 + theirs[r] / st * ours.size()))
        << kHkl[r][0] << " " << kHkl[r][1] << " " << kHkl[r][2];
}

TEST(AnnealCostOracle, CentricGroupFriedelAverageAgainstCctbx) {
  std::vector<std::array<double, 2>> f2;
  if (!oracle("P 1 21/c 1", f2)) GTEST_SKIP() << "/usr/bin/python3 with cctbx not present";
  std::vector<double> avg;
  for (const auto& v : f2) avg.push_back(0.5 * (v[0] + v[1]));
  expect_normalised_equal(search_intensities("P 1 21/c 1", 0), avg);
}

TEST(AnnealCostOracle, AcentricGroupFriedelMatesAgainstCctbx) {
  std::vector<std::array<double, 2>> f2;
  if (!oracle("P 1 21 1", f2)) GTEST_SKIP() << "/usr/bin/python3 with cctbx not present";
  std::vector<double> plus, avg;
  bool differ = false;
  for (const auto& v : f2) {
    plus.push_back(v[0]);
    avg.push_back(0.5 * (v[0] + v[1]));
    differ = differ || std::abs(v[0] - v[1]) > 1e-3 * v[0];
  }
  EXPECT_TRUE(differ);  // f'' makes the mates differ in this group
  expect_normalised_equal(search_intensities("P 1 21 1", 4), plus);
  expect_normalised_equal(search_intensities("P 1 21 1", 0), avg);
}

// Electron scattering factors of O and Ca against gemmi's Mott-Bethe
// conversion (its factor -C / s^2 times F_x - Z for a one-atom cell, the
// same International Tables C, Table 6.1.1.4 coefficients): s = h / 20 for
// h = 1..10 in a cubic cell of 10 A.  At s = 0 the search takes the
// neutral-atom limit C sum a_i b_i, which gemmi's factor gives at
// s = 1/2000 (a cell of 1000 A) with f_x(0) in place of Z: the tabulated
// coefficients sum to Z only within their rounding (7.9994 for O), which
// C / s^2 would blow up near s = 0.
TEST(AnnealCostOracle, ElectronFactorsAgainstGemmiMottBethe) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() /
                       (std::string("korv_gemmi_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::create_directories(dir);
  const std::string py = (dir / "fe.py").string(), res = (dir / "fe.txt").string();
  std::ofstream(py) << "import sys\n"
                       "try:\n"
                       "    import gemmi\n"
                       "except Exception:\n"
                       "    sys.exit(77)\n"
                       "for el in ('O', 'Ca'):\n"
                       "    for a, hs in ((10.0, range(1, 11)), (1000.0, (1,))):\n"
                       "        st = gemmi.SmallStructure()\n"
                       "        st.cell = gemmi.UnitCell(a, a, a, 90, 90, 90)\n"
                       "        st.spacegroup_hm = 'P 1'\n"
                       "        site = gemmi.SmallStructure.Site()\n"
                       "        site.label = el; site.type_symbol = el; site.element = gemmi.Element(el)\n"
                       "        site.fract = gemmi.Fractional(0, 0, 0); site.occ = 1.0; site.u_iso = 0.0\n"
                       "        st.add_site(site)\n"
                       "        calc = gemmi.StructureFactorCalculatorX(st.cell)\n"
                       "        for h in hs:\n"
                       "            fx = calc.calculate_sf_from_small_structure(st, (h, 0, 0)).real\n"
                       "            z = gemmi.Element(el).atomic_number if a < 100 else gemmi.Element(el).it92.calculate_sf(0.0)\n"
                       "            print('%.9g' % (calc.mott_bethe_factor() * (fx - z)))\n";
  const int rc = std::system(("/usr/bin/python3 " + korv::test::shell_quoted(py) + " > " + korv::test::shell_quoted(res) + " 2>&1").c_str());
  std::vector<double> want;
  if (rc != -1 && WIFEXITED(rc) && WEXITSTATUS(rc) == 0) {
    std::ifstream in(res);
    for (double v = 0.0; in >> v;) want.push_back(v);
  }
  fs::remove_all(dir);
  if (want.size() != 22) GTEST_SKIP() << "/usr/bin/python3 with gemmi not present";
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 1, 1, 2));
  job.Phases(1).Nat = 2;
  Anneal_Data data;
  data.electrons = true;
  data.atom_species = korv::Array1<int>{2, 1};  // atom 1 O, atom 2 Ca
  for (int s = 1; s <= 2; ++s)
    for (int c = 1; c <= 9; ++c) data.species(s).coef(c) = kCoef[s - 1][c - 1];
  data.species(1).Z = 20.0f;
  data.species(2).Z = 8.0f;
  // Reflections 1..11: (h - 1, 0, 0); a = 10 A.
  data.refl = korv::Array1<Search_Reflection>(11);
  for (int r = 1; r <= 11; ++r) data.refl(r).h = r - 1;
  korv::Vec<float, 9> metric{};
  metric(1) = metric(5) = metric(9) = 0.01f;
  ASSERT_TRUE(Size_Term_Table(data, 2, 11, 22));
  ASSERT_TRUE(Precompute_Atom_Reflection_Terms(job.Phases(1), 11, 1, metric, data));
  for (int i = 1; i <= 2; ++i) {
    const size_t base = i == 1 ? 0 : 11;  // gemmi's O lines first
    for (int h = 1; h <= 10; ++h) {
      const double ours = data.terms((11 - (h + 1)) * 2 + i, 1);
      EXPECT_NEAR(ours, want[base + static_cast<size_t>(h - 1)], 2.0e-4 * std::abs(want[base + static_cast<size_t>(h - 1)]))
          << (i == 1 ? "O" : "Ca") << " h " << h;
    }
    const double at_zero = data.terms(10 * 2 + i, 1);
    EXPECT_TRUE(std::isfinite(at_zero));
    EXPECT_NEAR(at_zero, want[base + 10], 1.0e-3 * want[base + 10]) << (i == 1 ? "O" : "Ca") << " s = 0";
  }
}

}  // namespace refine_anneal_cost_oracle_test

}  // namespace refine
