#include "refine_modulated_kernel.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_test_groups.h"
#include "korv_text.h"
#include "refine_job_model.h"
#include "refine_profile_kernel.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"
#include "korv_test_shell.h"

namespace refine {
namespace refine_modulated_kernel_test {

using cd = std::complex<double>;
constexpr double La = 5.7, Lb = 6.3, Lc = 7.1;  // a monoclinic cell, beta 100

struct Wave {
  double A[3], B[3], phi;  // Angstrom, Angstrom, cycles
  int vek = 1;             // propagation vector 1 or 2
};
struct Site {
  double x[3], biso, occ, b;  // b: scattering length (10^-12 cm)
  std::vector<Wave> waves;
  double beta[6] = {0, 0, 0, 0, 0, 0};
  double fpp = 0;     // f'' (10^-12 cm)
  bool anom = false;  // a particle object (ANOM) with b and f'' as its values 19 and 20
};

class ModulatedKernel : public ::testing::Test {
 protected:
  korv::Space_Group_Type G;
  std::vector<Site> sites;
  double k[3] = {0.25, 0, 0};
  double k2[3] = {0, 0, 0};  // vector 2, when nvk is 2
  int nvk = 1;
  double shift_phase[2] = {0.1, 0.3};  // of the shift set under operators 1 and 2

  void SetUp() override { Create_Species_Tables(); }

  // A Jbt 15 phase of the group's reduced set, one shift set whose matrix
  // is each operator's rotation, the given waves along vector 1.
  void build(const char* group, const std::vector<Site>& s, int nparams = 0) {
    sites = s;
    G = korv::test::space_group(group);
    const int nat = static_cast<int>(s.size());
    Job = Job_Model_Type{};
    ASSERT_TRUE(Create_Job_Model(Job, 1, 1, nat));
    auto& ph = Job.Phases(1);
    ph.Jbt = 15;
    ph.Nat = nat;
    ph.SpG = G;
    ph.Nsym = G.Num_Ops;
    ph.Cen = G.Centric_Code == 2 ? 2 : 1;
    ph.Nvk = nvk;
    for (int i = 1; i <= 3; ++i) {
      ph.Kvec_Values(1, i) = float(k[i - 1]);
      ph.Kvec_Values(2, i) = float(k2[i - 1]);
    }
    ph.DepMat = 1;
    korv::set_crystal_cell(korv::Vec3f{{float(La), float(Lb), float(Lc)}}, korv::Vec3f{{90, 100, 90}}, ph.Cell);
    auto& cp = Job.Patterns(1).Phase(1).Cell_Par;
    cp(1) = float(La), cp(2) = float(Lb), cp(3) = float(Lc), cp(4) = 90, cp(5) = 100, cp(6) = 90;
    auto& ms = ph.Pcr.Magnetic_Symmetry;
    ms.Dep_Rot_Index.assign(8 * G.Num_Ops, 0);
    ms.Dep_Phase.assign(8 * G.Num_Ops, 0.0f);
    for (int o = 1; o <= G.Num_Ops; ++o) {
      int idx = 0;
      korv::searchop(G.SymOp(o).Rotation, 1, 24, idx);
      ASSERT_NE(idx, 0);
      ms.Dep_Rot_Index[8 * (o - 1)] = idx;
      ms.Dep_Phase[8 * (o - 1)] = float(shift_phase[(o - 1) % 2]);
    }
    Begin_Pattern_Species(1);
    Species.Species_Count(1) = nat;
    for (int i = 1; i <= nat; ++i) {
      const Site& t = s[i - 1];
      auto& at = Job.Atoms(i);
      korv::set_text(at.Label, "A" + std::to_string(i));
      for (int c = 0; c < 3; ++c) at.Values(1 + c) = float(t.x[c]);
      at.Values(4) = float(t.biso);
      at.Values(5) = float(t.occ);
      for (int b = 0; b < 6; ++b) at.Values(13 + b) = float(t.beta[b]);
      at.N_t = 2;
      at.Nki = static_cast<int>(t.waves.size());
      for (int w = 1; w <= at.Nki; ++w) {
        const Wave& v = t.waves[w - 1];
        const int s0 = 7 * w + 12;
        for (int c = 0; c < 3; ++c) {
          at.Values(s0 + c) = float(v.A[c]);
          at.Values(s0 + 3 + c) = float(v.B[c]);
        }
        at.Values(s0 + 6) = float(v.phi);
        at.Dep(w) = 1;
        at.Dvek(w) = v.vek;
      }
      Species.Species_Fp(i, 1) = float(t.b);
      Species.Atom_Species(i, 1) = i;
      if (t.anom) {
        korv::set_text(at.Typ, "ANOM");
        Species.Atom_Species(i, 1) = -i;
        at.Values(19) = float(t.b);
        at.Values(20) = float(t.fpp);
      } else {
        Species.Species_Fpp(i, 1) = float(t.fpp);
      }
    }
    const float m = float(G.Multiplicity) / float(G.Num_Ops);
    Set_Crystal_Kernel_Phase(1, G.Num_Ops, m, int(std::lround(m * m)), false);
    for (auto* a : {&Run_Arrays.ASFA, &Run_Arrays.BSFA, &Run_Arrays.FHASEN}) *a = korv::Array2<float>(4, 1, 0.0f);
    Run_Arrays.Param.DERIV = korv::Array1<float>(std::max(nparams, 1), 0.0f);
    Run_Arrays.Param.N_Refined = nparams;
    Job.Options.Cry = 0;
  }
  Kernel_Call call(const double H[3]) const {
    Kernel_Call c;
    c.Nsym = G.Num_Ops;
    c.Nat = static_cast<int>(sites.size());
    c.Cen = G.Centric_Code == 2 ? 2 : 1;
    c.Hvec = korv::Vec3f{{float(H[0]), float(H[1]), float(H[2])}};
    c.Stl2 = float(stl2(H));
    return c;
  }
  double stl2(const double H[3]) const {
    const auto& g = Job.Phases(1).Cell.GR;
    double q = 0;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) q += H[i - 1] * g(i, j) * H[j - 1];
    return q / 4.0;
  }
  float modulated(const double H[3]) {
    float f = -1.0f;
    Struct_Factor_Modulated(call(H), f);
    return f;
  }
  float crystal(const double H[3]) {
    float f = -1.0f;
    Struct_Factor_Crystal(call(H), f);
    return f;
  }
  // F of the whole cell by explicit summation over every operator of the
  // group (centring and centre included) and every cell n of the
  // supercell of k: atoms at R x + t + n + M W(n), W = (A cos g + B sin g)
  // / L, g = 2 pi (phi + Ph_s + k.n), the shift matrix M = R and the shift
  // phase of the reduced operator; divided by the cells.
  cd brute_force(const double H[3], int ncell) const {
    const double L[3] = {La, Lb, Lc};
    const double s2 = stl2(H);
    cd F = 0;
    for (int o = 1; o <= G.Multiplicity; ++o) {
      const auto& op = G.SymOp(o);
      const int red = (o - 1) % G.Num_Ops;  // the reduced operator it comes from
      for (const Site& t : sites)
        for (int n = 0; n < ncell; ++n) {
          double W[3] = {0, 0, 0};
          for (const Wave& v : t.waves) {
            const double g = 2 * M_PI * (v.phi + shift_phase[red % 2] + k[0] * n);
            for (int c = 0; c < 3; ++c) W[c] += (v.A[c] * std::cos(g) + v.B[c] * std::sin(g)) / L[c];
          }
          double r[3];
          for (int i = 0; i < 3; ++i) {
            r[i] = op.Translation(i + 1) + (i == 0 ? n : 0);
            for (int j = 0; j < 3; ++j) r[i] += op.Rotation(i + 1, j + 1) * (t.x[j] + W[j]);
          }
          const double ph = 2 * M_PI * (H[0] * r[0] + H[1] * r[1] + H[2] * r[2]);
          F += cd(t.b, t.fpp) * t.occ * std::exp(-t.biso * s2) * std::polar(1.0, ph);
        }
    }
    return F / double(ncell);
  }
  // F per cell of the explicit N1 x N2 x N3 supercell, every wave on its
  // own vector: the reduced operators (R, t) with shift matrix R and their
  // shift phases, every centring vector c advancing the phase by k.c (a
  // superspace centring (c, 0)), and, for a centric group, the image of
  // every atom through the origin.
  cd supercell_sum(const double H[3], const int N[3]) const {
    const double L[3] = {La, Lb, Lc};
    const double s2 = stl2(H);
    const int nl = std::max(G.Num_Latt, 1);
    cd F = 0;
    for (int o = 1; o <= G.Num_Ops; ++o) {
      const auto& op = G.SymOp(o);
      for (int l = 1; l <= nl; ++l) {
        double tc[3];
        for (int i = 0; i < 3; ++i) tc[i] = G.Num_Latt >= 1 ? G.Latt_trans(i + 1, l) : 0.0;
        for (const Site& t : sites)
          for (int n1 = 0; n1 < N[0]; ++n1)
            for (int n2 = 0; n2 < N[1]; ++n2)
              for (int n3 = 0; n3 < N[2]; ++n3) {
                const double n[3] = {double(n1), double(n2), double(n3)};
                double W[3] = {0, 0, 0};
                for (const Wave& v : t.waves) {
                  const double* kv = v.vek == 2 ? k2 : k;
                  double kn = 0;
                  for (int i = 0; i < 3; ++i) kn += kv[i] * (n[i] + tc[i]);
                  const double g = 2 * M_PI * (v.phi + shift_phase[(o - 1) % 2] + kn);
                  for (int c = 0; c < 3; ++c) W[c] += (v.A[c] * std::cos(g) + v.B[c] * std::sin(g)) / L[c];
                }
                double r[3];
                for (int i = 0; i < 3; ++i) {
                  r[i] = op.Translation(i + 1) + tc[i] + n[i];
                  for (int j = 0; j < 3; ++j) r[i] += op.Rotation(i + 1, j + 1) * (t.x[j] + W[j]);
                }
                const double ph = 2 * M_PI * (H[0] * r[0] + H[1] * r[1] + H[2] * r[2]);
                const cd w = cd(t.b, t.fpp) * t.occ * std::exp(-t.biso * s2);
                F += w * std::polar(1.0, ph);
                if (G.Centric_Code == 2) F += w * std::polar(1.0, -ph);
              }
      }
    }
    return F / double(N[0] * N[1] * N[2]);
  }
};

// The supercell of the propagation vectors: the denominators of each
// component (the first fraction X/Y within 0.001, smallest X first) and
// their least common multiples.
TEST_F(ModulatedKernel, SupercellOfThePropagationVectors) {
  build("P 1", {{{0.1, 0.2, 0.3}, 0.5, 1.0, 0.5, {}}});
  auto& ph = Job.Phases(1);
  struct Case {
    std::vector<std::array<float, 3>> ks;
    bool magnetic_second;
    int n[3];
  } cases[] = {{{{0.25f, 0.0f, 0.5f}}, false, {4, 1, 2}},
               {{{0.25f, 0.0f, 0.5f}, {1.0f / 3.0f, 0.0f, 0.0f}}, false, {12, 1, 2}},
               {{{0.25f, 0.0f, 0.5f}, {1.0f / 3.0f, 0.0f, 0.0f}}, true, {4, 1, 2}},  // magnetic: adds nothing
               {{{0.17f, 0.1234f, 0.9995f}}, false, {41, 49, 2}},
               {{{0.0004f, 0.0f, 0.0f}}, false, {715, 1, 1}},
               {{{0.0f, 0.0f, 0.0f}}, false, {1, 1, 1}}};
  for (const Case& c : cases) {
    const int kn = static_cast<int>(c.ks.size());
    for (int v = 1; v <= kn; ++v)
      for (int i = 1; i <= 3; ++i) ph.Kvec_Values(v, i) = c.ks[v - 1][i - 1];
    ph.Magnetic_K_Flag.fill(0);
    if (c.magnetic_second) ph.Magnetic_K_Flag(2) = 1;
    int N[3];
    Supercell_Multipliers(1, kn, N);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(N[i], c.n[i]) << c.ks[0][0] << " " << kn << " " << i;
  }
  int N[3];
  Supercell_Multipliers(1, 0, N);
  EXPECT_EQ(N[0] * N[1] * N[2], 1);
}

// Without waves the kernel is the crystal kernel: main reflections of the
// acentric, centric and centred groups, in the per-cell scale; the
// satellite of a vector with N = 2 adds to zero.  The centring vectors are
// summed, so that H with h + k odd is extinct in C 2/m (the crystal kernel
// counts them and is called for allowed H only).
TEST_F(ModulatedKernel, WithoutWavesTheCrystalKernel) {
  k[0] = 0.5;
  const std::vector<Site> s = {{{0.11, 0.23, 0.37}, 0.4, 1.0, 0.62, {}}, {{0.41, 0.05, 0.82}, 0.7, 0.5, -0.37, {}}};
  const double hs[][3] = {{1, 0, 0}, {1, 2, 1}, {2, 1, -3}, {0, 0, 2}, {1, 1, 0}, {2, 0, 1}, {1, 3, -2}};
  for (const char* g : {"P 1", "P 21", "P -1", "C 2/m"}) {
    SCOPED_TRACE(g);
    build(g, s);
    for (const auto& h : hs) {
      const bool extinct = G.Num_Latt == 2 && std::lround(h[0] + h[1]) % 2 != 0;
      const float want = extinct ? 0.0f : crystal(h);
      const float asfa = extinct ? 0.0f : Run_Arrays.ASFA(1, 1), bsfa = extinct ? 0.0f : Run_Arrays.BSFA(1, 1);
      EXPECT_NEAR(modulated(h), want, 1e-4f * want + 1e-6f) << h[0] << h[1] << h[2];
      EXPECT_NEAR(Run_Arrays.ASFA(1, 1), asfa, 1e-4f * std::fabs(asfa) + 1e-5f);
      EXPECT_NEAR(Run_Arrays.BSFA(1, 1), bsfa, 1e-4f * std::fabs(bsfa) + 1e-5f);
    }
    const double sat[3] = {1.5, 1, 0};
    EXPECT_NEAR(modulated(sat), 0.0f, 1e-6f);
  }
  // a wave whose vector or shift set lies outside the phase's is left out
  // (no reading past the tables), as is an atom's wave count beyond 15
  build("P 21", {{{0.11, 0.23, 0.37}, 0.4, 1.0, 0.62, {{{0.3, 0.1, 0.0}, {0.0, 0.2, 0.1}, 0.15}}}});
  const double hw[3] = {1, 2, 1};
  const float plain = crystal(hw);
  for (const auto& bad : {std::pair{5, 1}, std::pair{1, 3}, std::pair{-1, 1}}) {
    Job.Atoms(1).Dvek(1) = bad.first;
    Job.Atoms(1).Dep(1) = bad.second;
    EXPECT_NEAR(modulated(hw), plain, 1e-4f * plain) << bad.first << " " << bad.second;
  }
  Job.Atoms(1).Dvek(1) = Job.Atoms(1).Dep(1) = 1;
  EXPECT_GT(std::fabs(modulated(hw) - plain), 1e-3f * plain);  // the wave itself counts
  Job.Atoms(1).Nki = 40;
  EXPECT_TRUE(std::isfinite(modulated(hw)));
  build("P -1", s);
  const double h[3] = {1, 2, 1};
  modulated(h);
  EXPECT_NEAR(Run_Arrays.BSFA(1, 1), 0.0f, 1e-6f);  // a centric phase: F is real
  EXPECT_GT(std::fabs(Run_Arrays.ASFA(1, 1)), 0.1f);
}

// A commensurate modulation is its supercell: main reflections and
// satellites of the first and second order against the explicit sum over
// the displaced atoms of the four cells of k = (1/4, 0, 0).
TEST_F(ModulatedKernel, CommensurateModulationIsItsSupercell) {
  const std::vector<Site> s = {
      {{0.11, 0.23, 0.37}, 0.4, 1.0, 0.62, {{{0.12, 0.05, 0.0}, {0.0, 0.03, 0.09}, 0.15}}},
      {{0.41, 0.05, 0.82}, 0.7, 0.8, -0.37, {{{0.0, 0.0, 0.2}, {0.1, 0.0, 0.0}, 0.6}, {{0.03, 0.04, 0}, {0, 0, 0.02}, 0.2}}}};
  const double hs[][3] = {{1, 0, 0}, {1, 2, 1}, {1.25, 0, 1}, {0.75, 1, 2}, {2.5, 1, 0}, {-1.25, 2, 1}};
  for (const char* g : {"P 1", "P 21"}) {
    SCOPED_TRACE(g);
    build(g, s);
    for (const auto& h : hs) {
      const double want = std::norm(brute_force(h, 4));
      EXPECT_GT(want, 1e-6);
      EXPECT_NEAR(modulated(h), want, 2e-4 * want + 1e-6) << h[0] << h[1] << h[2];
      // the profile engine's entry takes this kernel for a Jbt 15 phase
      const int kvec = std::fabs(h[0] - std::round(h[0])) > 1e-6 ? 1 : 0;
      EXPECT_NEAR(Reflection_F2_By_Kernel(1, 1, 1, call(h).Hvec, float(stl2(h)), kvec), want, 2e-4 * want + 1e-6);
    }
  }
}

// The same commensurate modulation as an ordinary P 1 structure in its
// supercell 4a x b x c, every displaced atom of every operator and cell
// written out, summed by cctbx (Debian python3-cctbx, direct summation):
// F(4h + 4k_x m, k, l) of the supercell is 4 F(H) of the modulated phase.
TEST_F(ModulatedKernel, CommensurateModulationAgreesWithCctbxOnItsSupercell) {
  if (std::system("/usr/bin/python3 -c 'import cctbx.xray' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-cctbx absent";
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("korv_modulated_cctbx_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::vector<Site> s = {
      {{0.11, 0.23, 0.37}, 0.4, 1.0, 0.62, {{{0.12, 0.05, 0.0}, {0.0, 0.03, 0.09}, 0.15}}},
      {{0.41, 0.05, 0.82}, 0.7, 0.8, -0.37, {{{0.0, 0.0, 0.2}, {0.1, 0.0, 0.0}, 0.6}, {{0.03, 0.04, 0}, {0, 0, 0.02}, 0.2}}}};
  const double hs[][3] = {{1, 0, 0}, {1, 2, 1}, {1.25, 0, 1}, {0.75, 1, 2}, {2.5, 1, 0}, {-1.25, 2, 1}, {3.75, -2, 1}};
  const std::string script = std::string(KORV_TEST_DATA_DIR) + "/capture_kernel_oracle.py";
  const double L[3] = {La, Lb, Lc};
  for (const char* g : {"P 1", "P 21"}) {
    SCOPED_TRACE(g);
    build(g, s);
    const fs::path in_path = dir / "in.txt", out_path = dir / "out.txt";
    std::ofstream in(in_path);
    in.precision(10);
    in << "group P 1\ncell " << 4 * La << " " << Lb << " " << Lc << " 90 100 90\n";
    // the displaced atoms as the modulated phase places them (shift matrix
    // R, shift phase of the reduced operator), in supercell coordinates
    std::vector<std::string> atoms;
    for (int o = 1; o <= G.Multiplicity; ++o) {
      const auto& op = G.SymOp(o);
      const int red = (o - 1) % G.Num_Ops;
      for (const Site& t : s)
        for (int n = 0; n < 4; ++n) {
          double W[3] = {0, 0, 0};
          for (const Wave& v : t.waves) {
            const double ga = 2 * M_PI * (v.phi + shift_phase[red % 2] + k[0] * n);
            for (int c = 0; c < 3; ++c) W[c] += (v.A[c] * std::cos(ga) + v.B[c] * std::sin(ga)) / L[c];
          }
          double r[3];
          for (int i = 0; i < 3; ++i) {
            r[i] = op.Translation(i + 1) + (i == 0 ? n : 0);
            for (int j = 0; j < 3; ++j) r[i] += op.Rotation(i + 1, j + 1) * (t.x[j] + W[j]);
          }
          std::ostringstream a;
          a.precision(10);
          // label x y z w biso, six betas, f' f'' c and four Gaussians (none)
          a << "S" << atoms.size() << " " << r[0] / 4 << " " << r[1] << " " << r[2] << " " << t.occ << " " << t.biso
            << " 0 0 0 0 0 0 0 0 " << t.b << " 0 0 0 0 0 0 0 0";
          atoms.push_back(a.str());
        }
    }
    in << "atoms " << atoms.size() << "\n";
    for (const auto& a : atoms) in << a << "\n";
    in << "refls " << std::size(hs) << "\n";
    for (const auto& h : hs) in << std::lround(4 * h[0]) << " " << h[1] << " " << h[2] << "\n";
    in.close();
    ASSERT_EQ(std::system(("/usr/bin/python3 " + korv::test::shell_quoted(script) + " " + korv::test::shell_quoted(in_path.string()) + " " +
                           korv::test::shell_quoted(out_path.string()))
                              .c_str()), 0);
    std::ifstream out(out_path);
    for (const auto& h : hs) {
      double hh, kk, ll, re, im;
      ASSERT_TRUE(out >> hh >> kk >> ll >> re >> im);
      ASSERT_EQ(hh, std::lround(4 * h[0]));
      const double want = std::norm(cd(re, im)) / 16.0;
      EXPECT_GT(want, 1e-6);
      EXPECT_NEAR(modulated(h), want, 2e-4 * want + 1e-6) << h[0] << " " << h[1] << " " << h[2];
    }
  }
  fs::remove_all(dir);
}

// Centring and the centre with waves: C 2 and C 2/m with k = (1/2, 0, 0)
// and (1/4, 0, 1/2), written out as P 1 supercells and summed by cctbx
// (capture_modulated_oracle.py; the centring vector c advances the phase by
// k.c, the centre maps every displaced atom through the origin).  With k =
// (1/2, 0, 0), k and -k differ by a vector that is no lattice vector of
// the C lattice, so the satellite h + k takes only the wave's +k part; the
// second-order satellites fall on C-forbidden integer H.  The explicit sum
// of the test is checked against the same values, then used for P -1,
// P 2/m and I m m m.
TEST_F(ModulatedKernel, CentredAndCentricGroupsAreTheirSupercells) {
  const std::vector<Site> s = {
      {{0.11, 0.23, 0.37}, 0.4, 1.0, 0.62, {{{0.2, 0.08, 0.0}, {0.0, 0.05, 0.15}, 0.15}}},
      {{0.41, 0.05, 0.82}, 0.7, 0.8, -0.37, {{{0.0, 0.0, 0.2}, {0.1, 0.0, 0.0}, 0.6}, {{0.03, 0.04, 0}, {0, 0, 0.02}, 0.2}}}};
  std::ifstream in(std::string(KORV_TEST_DATA_DIR) + "/modulated_supercell_cctbx.txt");
  ASSERT_TRUE(in.good());
  std::string group, built;
  double kk[3], H[3], re, im;
  int rows = 0;
  while (in >> group >> kk[0] >> kk[1] >> kk[2] >> H[0] >> H[1] >> H[2] >> re >> im) {
    if (group + std::to_string(kk[0]) + std::to_string(kk[2]) != built) {
      built = group + std::to_string(kk[0]) + std::to_string(kk[2]);
      for (int i = 0; i < 3; ++i) k[i] = kk[i];
      build(group == "C2" ? "C 2" : "C 2/m", s);
      // the file's reduced operators and centring vector
      ASSERT_EQ(G.Num_Ops, 2);
      ASSERT_EQ(G.Num_Latt, 2);
      EXPECT_EQ(G.SymOp(2).Rotation(1, 1), -1);
      EXPECT_EQ(G.SymOp(2).Rotation(2, 2), 1);
      EXPECT_EQ(G.SymOp(2).Rotation(3, 3), -1);
      EXPECT_FLOAT_EQ(G.Latt_trans(1, 2), 0.5f);
      EXPECT_FLOAT_EQ(G.Latt_trans(2, 2), 0.5f);
      EXPECT_FLOAT_EQ(G.Latt_trans(3, 2), 0.0f);
      EXPECT_EQ(G.Centric_Code == 2, group == "C2/m");
    }
    SCOPED_TRACE(testing::Message() << group << " k " << kk[0] << " " << kk[1] << " " << kk[2] << " H " << H[0] << " "
                                    << H[1] << " " << H[2]);
    ++rows;
    const cd F(re, im);
    const double want = std::norm(F);
    ASSERT_GT(want, 1e-5);
    EXPECT_NEAR(modulated(H), want, 2e-4 * want + 1e-6);
    EXPECT_NEAR(Run_Arrays.ASFA(1, 1), re, 2e-4 * std::abs(F) + 1e-6);
    EXPECT_NEAR(Run_Arrays.BSFA(1, 1), im, 2e-4 * std::abs(F) + 1e-6);
    const int N[3] = {kk[0] == 0.5 ? 2 : 4, 1, kk[2] == 0.5 ? 2 : 1};
    EXPECT_NEAR(std::abs(supercell_sum(H, N) - F), 0.0, 1e-7 * (1 + std::abs(F)));
  }
  EXPECT_EQ(rows, 80);
  // the centre alone, and with the body centring (H of h + k + l even)
  const double hs[][3] = {{1, 2, 1}, {1.25, 0, 1}, {0.75, 1, 2}, {1.5, 1, -1}, {-1.25, 2, 1}};
  const int N[3] = {4, 1, 1};
  k[0] = 0.25, k[1] = k[2] = 0;
  for (const char* g : {"P -1", "P 2/m", "I m m m"}) {
    SCOPED_TRACE(g);
    build(g, s);
    for (const auto& h : hs) {
      const cd F = supercell_sum(h, N);
      EXPECT_NEAR(F.imag(), 0.0, 1e-9);  // a centrosymmetric structure
      EXPECT_GT(std::norm(F), 1e-4) << h[0] << " " << h[1] << " " << h[2];
      EXPECT_NEAR(modulated(h), std::norm(F), 2e-4 * std::norm(F) + 1e-6) << h[0] << " " << h[1] << " " << h[2];
      EXPECT_NEAR(Run_Arrays.BSFA(1, 1), 0.0f, 1e-5f);
    }
  }
}

// A vector that carries both a magnetic and a displacive modulation: its
// denominators enter the supercell, so that the nuclear satellites and
// mains equal the explicit 4 x 1 x 2 supercell; a vector that is only
// magnetic still adds nothing.
TEST_F(ModulatedKernel, MagneticVectorWithWavesCountsInTheSupercell) {
  k2[2] = 0.5;
  nvk = 2;
  const std::vector<Site> s = {
      {{0.11, 0.23, 0.37}, 0.4, 1.0, 0.62, {{{0.2, 0.08, 0.0}, {0.0, 0.05, 0.15}, 0.15}, {{0.15, 0, 0.2}, {0, 0.2, 0}, 0.3, 2}}},
      {{0.41, 0.05, 0.82}, 0.7, 0.8, -0.37, {{{0.0, 0.0, 0.3}, {0.2, 0.0, 0.0}, 0.6, 2}}}};
  // mains with h + k even, satellites of k1, of k2 and of both
  const double hs[][3] = {{1, 1, 1}, {2, 0, 1}, {1.25, 1, 1}, {1, 1, 1.5}, {2, 0, 0.5}, {1.25, 1, 1.5}, {2.25, 0, 1.5}, {0.75, 1, 2.5}};
  for (const char* g : {"P 21", "C 2/m"}) {
    SCOPED_TRACE(g);
    build(g, s);
    Job.Phases(1).Magnetic_K_Flag(2) = 1;  // an atom with a moment on vector 2
    int N[3];
    Supercell_Multipliers(1, 2, N);
    EXPECT_EQ(N[0], 4);
    EXPECT_EQ(N[1], 1);
    EXPECT_EQ(N[2], 2);
    const int N412[3] = {4, 1, 2};
    for (const auto& h : hs) {
      const double want = std::norm(supercell_sum(h, N412));
      EXPECT_GT(want, 1e-4) << h[0] << " " << h[1] << " " << h[2];
      EXPECT_NEAR(modulated(h), want, 2e-4 * want + 1e-7) << h[0] << " " << h[1] << " " << h[2];
    }
    // with every wave on vector 1, vector 2 is magnetic only
    Job.Atoms(1).Dvek(2) = Job.Atoms(2).Dvek(1) = 1;
    Supercell_Multipliers(1, 2, N);
    EXPECT_EQ(N[0] * N[1] * N[2], 4);
    // the reader's flag of a displacive vector counts as well
    Job.Phases(1).Modulation_K_Flag(2) = 1;
    Supercell_Multipliers(1, 2, N);
    EXPECT_EQ(N[2], 2);
  }
}

// Derivatives against central differences: positions, Biso, Occ (one atom
// at Occ 0), betas, the cosine and sine amplitudes and the phase of the
// waves; multipliers 1, -1, 0.5; acentric, centric and centred.
TEST_F(ModulatedKernel, DerivativesMatchCentralDifferences) {
  // waves strong enough that the first-order satellite stands well above
  // the rounding of the single-precision sums
  const std::vector<Site> s = {
      {{0.11, 0.23, 0.37}, 0.4, 1.0, 0.62, {{{0.36, 0.15, 0.0}, {0.0, 0.09, 0.27}, 0.15}}, {0.002, 0.003, 0.001, 0.0005, 0, 0}},
      {{0.41, 0.05, 0.82}, 0.7, 0.0, -0.37, {{{0.0, 0.0, 0.4}, {0.3, 0.0, 0.0}, 0.6}}}};
  struct Value {
    int atom, slot;
    float mult, step;
  } values[] = {{1, 1, 1.0f, 2e-3f},  {1, 2, -1.0f, 2e-3f}, {2, 3, 0.5f, 2e-3f}, {1, 4, 1.0f, 1e-2f},
                {1, 5, 1.0f, 1e-3f},  {2, 5, 1.0f, 1e-3f},  {1, 13, 1.0f, 5e-4f}, {1, 16, -1.0f, 5e-4f},
                {1, 19, 1.0f, 2e-3f}, {1, 21, 0.5f, 2e-3f}, {1, 23, 1.0f, 2e-3f}, {1, 25, 1.0f, 2e-3f},
                {2, 24, -1.0f, 2e-3f}};
  const int nv = static_cast<int>(std::size(values));
  for (const char* g : {"P 21", "P -1", "C 2/m"}) {
    SCOPED_TRACE(g);
    build(g, s, nv);
    int n = 0;
    for (const Value& v : values) {
      Job.Atoms(v.atom).Numbers(v.slot) = ++n;
      Job.Atoms(v.atom).Codes(v.slot) = v.mult;
    }
    // satellites and main reflections (in C 2/m those of h + k even)
    const double hs[3][3] = {{2.25, 0, 3}, {2, 1, -1}, {2, 2, -1}};
    for (const auto& H : hs) {
      if (G.Num_Latt == 2 && std::lround(H[0] + H[1]) % 2 != 0) continue;
      SCOPED_TRACE(testing::Message() << H[0] << H[1] << H[2]);
      Run_Arrays.Param.DERIV = korv::Array1<float>(nv, 0.0f);
      Run_Arrays.Param.N_Refined = nv;
      const double fc2 = modulated(H);
      ASSERT_GT(fc2, 1e-4);
      const auto D = Run_Arrays.Param.DERIV;
      Run_Arrays.Param.N_Refined = 0;
      n = 0;
      for (const Value& v : values) {
        ++n;
        auto& val = Job.Atoms(v.atom).Values(v.slot);
        const float keep = val;
        val = keep + v.step;
        const double up = modulated(H), xu = val;
        val = keep - v.step;
        const double dn = modulated(H), xd = val;
        val = keep;
        const double num = (up - dn) / (xu - xd) * v.mult;
        EXPECT_NEAR(D(n), num, 2e-3 * std::fabs(num) + 5e-4 * fc2) << "atom " << v.atom << " slot " << v.slot << " F2 " << fc2;
      }
    }
  }
}

// A particle object (ANOM, f' and f'' as its values) scatters with its
// complex factor fr + i f'' on every operator, beside an ordinary atom with
// its species' f'': by hand for one atom, against the explicit sum for
// main reflections and satellites (F itself with Irf 4, else the Friedel
// average), as the crystal kernel without waves, and its derivatives.
TEST_F(ModulatedKernel, ObjectScattersWithItsComplexFactor) {
  // one ANOM atom in P 1: |F|^2 = (Occ Tiso)^2 (fr^2 + f''^2) whatever H
  Site one{{0.11, 0.23, 0.37}, 0.4, 0.9, 0.8, {}};
  one.fpp = 0.3;
  one.anom = true;
  const double h1[3] = {1, 2, 1};
  for (int irf : {0, 4}) {
    build("P 1", {one});
    Job.Patterns(1).Phase(1).Irf = irf;
    const double t = 0.9 * std::exp(-0.4 * stl2(h1));
    EXPECT_NEAR(modulated(h1), t * t * (0.64 + 0.09), 1e-5) << irf;  // not 0.64 (f'' dropped)
  }

  Site object{{0.11, 0.23, 0.37}, 0.4, 0.9, 0.8, {}};
  object.fpp = 0.3;
  object.anom = true;
  Site waved{{0.41, 0.05, 0.82}, 0.7, 0.8, -0.37, {{{0.12, 0.05, 0.0}, {0.0, 0.03, 0.09}, 0.15}}};
  waved.fpp = 0.2;
  Site plain = waved;
  plain.waves.clear();
  const double hs[][3] = {{1, 2, 1}, {2, 1, -3}, {1.25, 0, 1}, {0.75, 1, 2}};
  struct Case {
    const char* group;
    Site second;
    bool satellites;
  } cases[] = {{"P 21", waved, true}, {"P -1", plain, false}};
  for (const Case& g : cases) {
    SCOPED_TRACE(g.group);
    for (int irf : {0, 4}) {
      build(g.group, {object, g.second});
      Job.Patterns(1).Phase(1).Irf = irf;
      for (const auto& h : hs) {
        if (!g.satellites && std::fabs(h[0] - std::round(h[0])) > 1e-6) continue;
        const double mh[3] = {-h[0], -h[1], -h[2]};
        const cd F = brute_force(h, 4);
        const double want = irf == 4 ? std::norm(F) : 0.5 * (std::norm(F) + std::norm(brute_force(mh, 4)));
        EXPECT_NEAR(modulated(h), want, 2e-4 * want + 1e-6) << irf << " " << h[0] << h[1] << h[2];
        EXPECT_NEAR(Run_Arrays.ASFA(1, 1), F.real(), 2e-4 * std::abs(F) + 1e-6);
        EXPECT_NEAR(Run_Arrays.BSFA(1, 1), F.imag(), 2e-4 * std::abs(F) + 1e-6);
      }
    }
  }
  // without waves, the crystal kernel's value
  build("P 21", {object, plain});
  for (const auto& h : {hs[0], hs[1]}) {
    const float want = crystal(h);
    EXPECT_NEAR(modulated(h), want, 1e-4f * want);
  }

  // derivatives against central differences, multipliers 1, -1 and 0.5
  struct Value {
    int atom, slot;
    float mult, step;
  } values[] = {{1, 1, 1.0f, 2e-3f},   {1, 4, -1.0f, 1e-2f},  {1, 5, 0.5f, 1e-3f}, {1, 19, 1.0f, 1e-2f},
                {1, 20, -1.0f, 1e-2f}, {2, 5, 1.0f, 1e-3f},  {2, 19, 0.5f, 2e-3f}, {2, 25, 1.0f, 2e-3f}};
  const int nv = static_cast<int>(std::size(values));
  // waves strong enough that the satellite stands well above the rounding
  // of the single-precision sums
  Site strong = waved;
  strong.waves = {{{0.36, 0.15, 0.0}, {0.0, 0.09, 0.27}, 0.15}};
  for (int irf : {0, 4}) {
    build("P 21", {object, strong}, nv);
    Job.Patterns(1).Phase(1).Irf = irf;
    int n = 0;
    for (const Value& v : values) {
      Job.Atoms(v.atom).Numbers(v.slot) = ++n;
      Job.Atoms(v.atom).Codes(v.slot) = v.mult;
    }
    for (const auto& H : {hs[1], hs[2]}) {
      SCOPED_TRACE(testing::Message() << "Irf " << irf << " " << H[0] << H[1] << H[2]);
      Run_Arrays.Param.DERIV = korv::Array1<float>(nv, 0.0f);
      Run_Arrays.Param.N_Refined = nv;
      const double fc2 = modulated(H);
      ASSERT_GT(fc2, 1e-4);
      const auto D = Run_Arrays.Param.DERIV;
      Run_Arrays.Param.N_Refined = 0;
      n = 0;
      for (const Value& v : values) {
        ++n;
        auto& val = Job.Atoms(v.atom).Values(v.slot);
        const float keep = val;
        val = keep + v.step;
        const double up = modulated(H), xu = val;
        val = keep - v.step;
        const double dn = modulated(H), xd = val;
        val = keep;
        const double num = (up - dn) / (xu - xd) * v.mult;
        EXPECT_NEAR(D(n), num, 1e-3 * std::fabs(num) + 2e-4 * fc2) << "atom " << v.atom << " slot " << v.slot;
      }
    }
  }
}

}  // namespace refine_modulated_kernel_test

}  // namespace refine
