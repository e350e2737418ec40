// The density synthesis, the maximum-entropy density and the peak search.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <set>
#include <tuple>

#include "fourier_data.h"
#include "fourier_peaks.h"
#include "fourier_synthesis.h"
#include "fourier_test_job.h"

using fourier::Fourier_Job;
using fourier_test::Read_Job;
using fourier_test::Write_File;

namespace fourier_synthesis_test {

constexpr double Two_Pi = 6.283185307179586;

// A job from control-file text and reflection lines, read up to the grid.
void Prepare(Fourier_Job& job, const std::string& head, const std::string& refl) {
  const std::string name = fourier_test::Test_File("synthesis.fou");
  Write_File(name, refl);
  Read_Job(head + "file fou " + name + "\n", job);
  ASSERT_FALSE(job.error) << fourier_test::Take_Listing();
  fourier::Read_Fourier_Data(job);
  ASSERT_FALSE(job.error) << fourier_test::Take_Listing();
}

std::string Line(int h, int k, int l, double fo, double fc, double phase) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%d %d %d %.6f %.6f %.6f\n", h, k, l, fo, fc, phase);
  return buf;
}

// Structure factor of point atoms f = Z exp(-B s^2) over the group's operators.
std::complex<double> Structure_Factor(const Fourier_Job& job, int h, int k, int l,
                                      const std::vector<std::tuple<double, korv::Vec3f>>& atoms, double b) {
  double s2 = std::pow(korv::hs_i(korv::Vec3i{{h, k, l}}, job.cell), 2);
  std::complex<double> f = 0.0;
  for (const auto& [z, x] : atoms) {
    for (int op = 1; op <= job.spg.Multiplicity; ++op) {
      const korv::Sym_Oper_Type& so = job.spg.SymOp(op);
      double arg = 0.0;
      int hv[3] = {h, k, l};
      for (int i = 1; i <= 3; ++i) {
        double xi = so.Translation(i);
        for (int j = 1; j <= 3; ++j) xi += so.Rotation(i, j) * x(j);
        arg += hv[i - 1] * xi;
      }
      f += z * std::exp(-b * s2) * std::polar(1.0, Two_Pi * arg);
    }
  }
  return f;
}

// One reflection of P1 and its Friedel mate: rho = 2 cos 2 pi h.x.
TEST(FourierSynthesis, SingleReflectionIsACosineWave) {
  Fourier_Job job;
  Prepare(job, "cell 1 1 1 90 90 90\nspgr P 1\nfour fobs\ngrid 8 8 8\n", Line(1, 2, 3, 1.0, 0.0, 0.0));
  fourier::Calculate_Fourier_Map(job);
  ASSERT_FALSE(job.error);
  EXPECT_EQ(job.nref_used, 1);
  double worst = 0.0;
  for (int k = 1; k <= 8; ++k)
    for (int j = 1; j <= 8; ++j)
      for (int i = 1; i <= 8; ++i) {
        double x = (i - 1) / 8.0, y = (j - 1) / 8.0, z = (k - 1) / 8.0;
        double expect = 2.0 * std::cos(Two_Pi * (1 * x + 2 * y + 3 * z));
        worst = std::max(worst, std::fabs(job.rho(i, j, k) - expect));
      }
  EXPECT_LT(worst, 1e-6);
  // A phase of 90 degrees shifts the wave: 2 cos(2 pi h.x - pi/2).
  Fourier_Job shifted;
  Prepare(shifted, "cell 1 1 1 90 90 90\nspgr P 1\nfour fobs\ngrid 8 8 8\n", Line(1, 0, 0, 1.0, 0.0, 90.0));
  fourier::Calculate_Fourier_Map(shifted);
  EXPECT_NEAR(shifted.rho(3, 1, 1), 2.0 * std::cos(Two_Pi * 0.25 - Two_Pi / 4), 1e-6);
  EXPECT_NEAR(shifted.rho(1, 1, 1), 0.0, 1e-6);
}

// Mean scale F000/V; variance (scale/V)^2 sum |F|^2 over the distinct
// coefficients (Parseval).  A general reflection of P 21 21 21 has eight
// distinct equivalents with their Friedel mates (Laue class mmm).
TEST(FourierSynthesis, MeanAndVarianceFollowParseval) {
  Fourier_Job job;
  Prepare(job, "cell 2 3 4 90 90 90\nspgr P 21 21 21\nfour fobs\nf000 48 0.5\ngrid 16 16 16\n",
          Line(1, 2, 3, 6.0, 0.0, 30.0));
  fourier::Calculate_Fourier_Map(job);
  ASSERT_FALSE(job.error);
  const double v = 24.0, scale = 0.5;
  EXPECT_NEAR(job.rho_ave, scale * 48.0 / v, 1e-5);
  double var = std::pow(job.rho_sigma, 2);
  EXPECT_NEAR(var, scale * scale / (v * v) * 8 * 36.0, 1e-4);
}

TEST(FourierSynthesis, SelectionOfReflections) {
  const std::string refl = Line(1, 0, 0, 10.0, 10.0, 0.0) + Line(2, 0, 0, 2.0, 2.0, 0.0) + "2 0 1 0 0 0\n";
  // A reflection enters when cut x sigma <= Fo: Fo = 2 with sigma 1 fails a cut of 3, Fo = 0 with sigma 0 passes.
  Write_File("sel.fou", "1 0 0 10 0.5\n2 0 0 2 1.0\n0 1 0 0 0\n");
  Fourier_Job cut;
  Read_Job("cell 1 1 1 90 90 90\nspgr P 1\nfour fobs\nform h k l fo sfo\nrefl sigm 3\nfile fou sel.fou\n", cut);
  fourier::Read_Fourier_Data(cut);
  fourier::Calculate_Fourier_Map(cut);
  EXPECT_EQ(cut.nref_used, 2);  // (2 0 0) left out: 2 < 3 x 1.0
  Fourier_Job all;
  Read_Job("cell 1 1 1 90 90 90\nspgr P 1\nfour fobs\nform h k l fo sfo\nfile fou sel.fou\n", all);
  fourier::Read_Fourier_Data(all);
  fourier::Calculate_Fourier_Map(all);
  EXPECT_EQ(all.nref_used, 3);

  // No reflection in the range: zero map, F000 not added, statistics 0.
  Fourier_Job none;
  Prepare(none, "cell 1 1 1 90 90 90\nspgr P 1\nfour fobs\nf000 10\nrefl sran 5 6\n", refl);
  fourier::Calculate_Fourier_Map(none);
  EXPECT_EQ(none.nref_used, 0);
  EXPECT_EQ(none.rho_max, 0.0f);
  EXPECT_EQ(none.rho_min, 0.0f);
  EXPECT_EQ(none.rho_ave, 0.0f);
}

TEST(FourierSynthesis, CoefficientsByType) {
  struct Case {
    const char* four;
    float ac, bc;
  };
  // Fo 4, Fc 3, phase 60 degrees, A 1, B 2.
  const Case cases[] = {
      {"four fobs\n", 2.0f, 3.4641016f},          {"four fcalc\n", 1.5f, 2.5980762f},
      {"four diff\n", 0.5f, 0.8660254f},          {"four patt fosq\n", 16.0f, 0.0f},
      {"four patt fcsq\n", 9.0f, 0.0f},           {"four aabb\n", 1.0f, 2.0f},
  };
  Write_File("types.fou", "1 0 0 4 3 60 1 2\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.four);
    Fourier_Job job;
    Read_Job(std::string("cell 1 1 1 90 90 90\nspgr P 1\n") + c.four +
                 "form h k l fo fc phase a b\nfile fou types.fou\n",
             job);
    fourier::Read_Fourier_Data(job);
    fourier::Fourier_Coefficients(job);
    EXPECT_NEAR(job.reflections(1).free2, c.ac, 1e-5);
    EXPECT_NEAR(job.reflections(1).free3, c.bc, 1e-5);
  }
}

// Patterson of two point atoms in P1: the highest non-origin peaks at
// +-(x1 - x2).
TEST(FourierSynthesis, PattersonOfAnAtomPair) {
  Fourier_Job job;
  Read_Job("cell 6 6 6 90 90 90\nspgr P 1\n", job);
  const korv::Vec3f x1{{0.10f, 0.20f, 0.30f}}, x2{{0.35f, 0.30f, 0.70f}};
  std::string refl;
  for (int h = -6; h <= 6; ++h)
    for (int k = -6; k <= 6; ++k)
      for (int l = 0; l <= 6; ++l) {
        if (l == 0 && (h < 0 || (h == 0 && k <= 0))) continue;
        std::complex<double> f = Structure_Factor(job, h, k, l, {{8.0, x1}, {8.0, x2}}, 1.0);
        refl += Line(h, k, l, std::abs(f), std::abs(f), 0.0);
      }
  Fourier_Job p;
  Prepare(p, "cell 6 6 6 90 90 90\nspgr P 1\nfour patt fosq\ngrid 32 32 32\nscan 3\n", refl);
  fourier::Calculate_Fourier_Map(p);
  p.peak_file = "pair.pks";
  fourier::Search_Fourier_Peaks(p);
  ASSERT_FALSE(p.error);
  ASSERT_GE(p.peaks_found, 2);
  // Peak 1 the origin; peaks 2 and 3 the two vectors u and -u, reduced into [0, 1).
  auto near_vector = [&](int n, float sign) {
    float d = 0.0f;
    for (int j = 1; j <= 3; ++j) {
      float u = sign * (x1(j) - x2(j));
      u -= std::floor(u);
      float e = std::fabs(p.peaks(j, n) - u);
      d = std::max(d, std::min(e, 1.0f - e));
    }
    return d < 1.0f / 64.0f;
  };
  EXPECT_NEAR(p.peaks(1, 1), 0.0f, 1e-3);
  EXPECT_TRUE(near_vector(2, 1.0f) || near_vector(2, -1.0f));
}

// A map of point atoms computed from the published LaMnO3 structure (Pnma):
// every site has an image among the highest peaks, within half a grid step.
TEST(FourierSynthesis, LaMnO3PeaksSitOnTheAtoms) {
  const std::string head = "cell 5.7327 7.67381 5.53544 90 90 90\nspgr P n m a\n";
  Fourier_Job job;
  Read_Job(head, job);
  const std::vector<std::tuple<double, korv::Vec3f>> atoms = {
      {57.0, korv::Vec3f{{0.04820f, 0.25f, -0.00784f}}},
      {25.0, korv::Vec3f{{0.0f, 0.0f, 0.5f}}},
      {8.0, korv::Vec3f{{0.48775f, 0.25f, 0.07436f}}},
      {8.0, korv::Vec3f{{0.30530f, 0.03865f, 0.72484f}}}};
  std::string refl;
  for (int h = 0; h <= 14; ++h)
    for (int k = 0; k <= 19; ++k)
      for (int l = 0; l <= 14; ++l) {
        if (h + k + l == 0) continue;
        if (korv::hs_i(korv::Vec3i{{h, k, l}}, job.cell) > 1.2f) continue;
        std::complex<double> f = Structure_Factor(job, h, k, l, atoms, 1.0);
        double phase = std::arg(f) * 57.29577951308232;
        refl += Line(h, k, l, std::abs(f), std::abs(f), phase);
      }
  Fourier_Job map;
  Prepare(map, head + "four fcalc\ngrid 64 64 64\nscan 16\n", refl);
  fourier::Calculate_Fourier_Map(map);
  map.peak_file = "lamno3.pks";
  fourier::Search_Fourier_Peaks(map);
  ASSERT_FALSE(map.error);
  for (const auto& [z, x] : atoms) {
    SCOPED_TRACE(z);
    korv::Array2<float> orbit(3, 192, 0.0f);
    int m = 0;
    korv::get_orbit(x, map.spg, m, orbit);
    bool found = false;
    for (int p = 1; p <= map.peaks_found && !found; ++p)
      for (int o = 1; o <= m && !found; ++o) {
        bool close = true;
        for (int j = 1; j <= 3; ++j) {
          float e = std::fabs(map.peaks(j, p) - (orbit(j, o) - std::floor(orbit(j, o))));
          close = close && std::min(e, 1.0f - e) <= 0.5f / 64.0f;
        }
        found = close;
      }
    EXPECT_TRUE(found);
  }
}

// Fluorapatite (P 63/m, hexagonal axes; published positions of the bundled
// real data set): the FFT map equals the direct sum
// rho(x) = 1/V [F000 + sum_h F(h) exp(-2 pi i h.x)] over every reflection of
// the sphere, at every grid point, to 1e-4 of the largest value.
TEST(FourierSynthesis, FluorapatiteMapEqualsTheDirectSum) {
  const std::string head = "cell 9.371724 9.371724 6.885867 90 90 120\nspgr P 63/m\n";
  Fourier_Job job;
  Read_Job(head, job);
  const std::vector<std::tuple<double, korv::Vec3f>> atoms = {
      {20.0, korv::Vec3f{{0.333333f, 0.666667f, 0.001913f}}}, {20.0, korv::Vec3f{{0.241976f, 0.992603f, 0.25f}}},
      {15.0, korv::Vec3f{{0.397416f, 0.367704f, 0.25f}}},     {9.0, korv::Vec3f{{0.0f, 0.0f, 0.25f}}},
      {8.0, korv::Vec3f{{0.325053f, 0.484763f, 0.25f}}}};
  struct Term {
    int h, k, l;
    std::complex<double> f;
  };
  std::vector<Term> sphere;
  std::string refl;
  for (int h = -6; h <= 6; ++h)
    for (int k = -6; k <= 6; ++k)
      for (int l = -4; l <= 4; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        if (korv::hs_i(korv::Vec3i{{h, k, l}}, job.cell) > 0.3f) continue;
        std::complex<double> f = Structure_Factor(job, h, k, l, atoms, 0.5);
        sphere.push_back({h, k, l, f});
        // One hemisphere listed: the program adds the equivalents and mates.
        if (l > 0 || (l == 0 && (h > 0 || (h == 0 && k > 0))))
          refl += Line(h, k, l, std::abs(f), std::abs(f), std::arg(f) * 57.29577951308232);
      }
  Fourier_Job map;
  Prepare(map, head + "four fcalc\nf000 500\ngrid 16 16 16\n", refl);
  fourier::Calculate_Fourier_Map(map);
  ASSERT_FALSE(map.error);
  const double v = map.cell.cell_vol;
  double worst = 0.0, biggest = 0.0;
  for (int k = 1; k <= 16; ++k)
    for (int j = 1; j <= 16; ++j)
      for (int i = 1; i <= 16; ++i) {
        double x = (i - 1) / 16.0, y = (j - 1) / 16.0, z = (k - 1) / 16.0;
        double sum = 500.0;
        for (const Term& t : sphere) sum += std::real(t.f * std::polar(1.0, -Two_Pi * (t.h * x + t.k * y + t.l * z)));
        sum /= v;
        worst = std::max(worst, std::fabs(sum - map.rho(i, j, k)));
        biggest = std::max(biggest, std::fabs(sum));
      }
  EXPECT_LT(worst, 1e-4 * biggest);
}

TEST(FourierSynthesis, PeakSearchErrors) {
  Fourier_Job job;
  Prepare(job, "cell 1 1 1 90 90 90\nspgr P 1\nfour fobs\nscan 0\n", Line(1, 0, 0, 1.0, 0.0, 0.0));
  fourier::Calculate_Fourier_Map(job);
  job.peak_file = "zero.pks";
  fourier::Search_Fourier_Peaks(job);
  EXPECT_TRUE(job.error);
  EXPECT_EQ(fourier_test::Take_Listing(), " => Message Error: Number of peaks to found is zero\n");
  EXPECT_FALSE(korv::io::file_exists("zero.pks"));

  // A peak file that cannot be opened: error, nothing written.
  job.peaks_asked = 2;
  job.peak_file = "no_such_dir/x.pks";
  fourier::Search_Fourier_Peaks(job);
  EXPECT_TRUE(job.error);
}

TEST(FourierSynthesis, MapBeyondTheMemoryLimitIsRefused) {
  Fourier_Job job;
  Prepare(job, "cell 100 100 100 90 90 90\nspgr P 1\nfour fobs\n", Line(1, 0, 0, 1.0, 0.0, 0.0));
  EXPECT_EQ(job.grid(1), 512);
  job.max_map_bytes = std::int64_t(1) << 30;  // 512^3 points need 1.6 GB
  fourier::Calculate_Fourier_Map(job);
  EXPECT_TRUE(job.error);
  EXPECT_EQ(fourier_test::Take_Listing(), " => Message Error: Allocating memory for RHO array\n");
  EXPECT_TRUE(job.rho.empty());
}

// A maximum-entropy file: sizes, axis lines, the values f(i, j, k).
std::string Mem_File(korv::Vec3i n, const std::string axes[3], const std::function<double(int, int, int)>& f) {
  char buf[128];
  std::string s = "density of a test\n";
  std::snprintf(buf, sizeof buf, "%4d%4d%4d\n", n(1), n(2), n(3));
  s += buf;
  for (int r = 0; r < 3; ++r) s += axes[r] + "\n";
  s += "values\n";
  int c = 0;
  for (int k = 1; k <= n(3); ++k)
    for (int j = 1; j <= n(2); ++j)
      for (int i = 1; i <= n(1); ++i) {
        std::snprintf(buf, sizeof buf, "%10.4f", f(i, j, k));
        s += buf;
        if (++c % 8 == 0) s += "\n";
      }
  if (c % 8) s += "\n";
  return s;
}

// One axis line: lower and upper limit, two blank columns, the axis row.
std::string Axis(double lo, double up, int a, int b, int c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%6.3f%6.3f  %6.3f%6.3f%6.3f", lo, up, double(a), double(b), double(c));
  return buf;
}

// Half a cell along a in P-1: the grid doubles along a and the images of
// the inversion fill the other half.
TEST(FourierSynthesis, MaximumEntropyDensityIsCompletedBySymmetry) {
  const std::string axes[3] = {Axis(0, 0.5, 1, 0, 0), Axis(0, 1, 0, 1, 0), Axis(0, 1, 0, 0, 1)};
  auto f = [](int i, int j, int k) { return 100.0 * i + 10.0 * j + k; };
  Write_File("half.mem", Mem_File(korv::Vec3i{{4, 8, 8}}, axes, f));
  Fourier_Job job;
  Read_Job("cell 5 5 5 90 90 90\nspgr P -1\nfour fobs mem half.mem\n", job);
  ASSERT_FALSE(job.error);
  fourier::Read_Fourier_Data(job);
  fourier::Read_MEM_Density(job);
  ASSERT_FALSE(job.error) << fourier_test::Take_Listing();
  EXPECT_EQ(job.grid(1), 8);
  EXPECT_EQ(job.grid(2), 8);
  EXPECT_FLOAT_EQ(job.map_lim(2), 1.0f);
  EXPECT_FLOAT_EQ(job.rho(2, 3, 4), f(2, 3, 4));
  // -x of x = 1/8 (i = 2) is 7/8 (i = 8); y = 2/8 -> 6/8 (j = 7); z = 3/8 -> 5/8 (k = 6).
  EXPECT_FLOAT_EQ(job.rho(8, 7, 6), f(2, 3, 4));
  // x = 1/2 (i = 5) is no image of the file's 0..3/8: it stays 0.
  EXPECT_FLOAT_EQ(job.rho(5, 1, 1), 0.0f);
}

// File axis 1 along b: crystal axis b takes its size and values.
TEST(FourierSynthesis, MaximumEntropyAxesMayBePermuted) {
  const std::string axes[3] = {Axis(0, 1, 0, 1, 0), Axis(0, 1, 1, 0, 0), Axis(0, 1, 0, 0, 1)};
  auto f = [](int i, int j, int k) { return 100.0 * i + 10.0 * j + k; };
  Write_File("perm.mem", Mem_File(korv::Vec3i{{8, 4, 2}}, axes, f));
  Fourier_Job job;
  Read_Job("cell 5 5 5 90 90 90\nspgr P 1\nfour fobs mem perm.mem\n", job);
  fourier::Read_Fourier_Data(job);
  fourier::Read_MEM_Density(job);
  ASSERT_FALSE(job.error);
  EXPECT_EQ(job.grid(1), 4);
  EXPECT_EQ(job.grid(2), 8);
  EXPECT_EQ(job.grid(3), 2);
  EXPECT_FLOAT_EQ(job.rho(3, 5, 2), f(5, 3, 2));
}

TEST(FourierSynthesis, DamagedMaximumEntropyFilesNameTheLine) {
  const std::string good[3] = {Axis(0, 1, 1, 0, 0), Axis(0, 1, 0, 1, 0), Axis(0, 1, 0, 0, 1)};
  const std::string same[3] = {Axis(0, 1, 1, 0, 0), Axis(0, 1, 1, 0, 0), Axis(0, 1, 0, 0, 1)};
  const std::string zero_up[3] = {Axis(0, 0, 1, 0, 0), Axis(0, 1, 0, 1, 0), Axis(0, 1, 0, 0, 1)};
  auto f = [](int, int, int) { return 1.0; };
  const std::string whole = Mem_File(korv::Vec3i{{2, 2, 2}}, good, f);
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const std::string repeated = Mem_File(korv::Vec3i{{2, 2, 2}}, same, f);
  const std::string upper0 = Mem_File(korv::Vec3i{{2, 2, 2}}, zero_up, f);
  const Case cases[] = {
      {"zero size", "t\n   0   2   2\n", "line 2: grid sizes must be three whole numbers from 1 to 1048576"},
      {"short header", "t\n   2   2   2\n" + good[0] + "\n", "line 4: missing axis line"},
      {"repeated axis", repeated, "line 5: two axis rows name the same crystal axis"},
      {"upper limit 0", upper0, "line 3: limits must satisfy lower < upper, 0 < upper <= 1"},
      {"short data", whole.substr(0, whole.rfind("    1.0000")) + "\n", "line 7: unreadable density"},
      {"missing data", whole.substr(0, whole.find("values") + 7), "line 7: fewer densities than the grid sizes ask for"},
      {"sizes beyond the file", "t\n 100 100 100\n" + good[0] + "\n" + good[1] + "\n" + good[2] + "\nv\n1.0\n",
       "line 2: the file holds fewer densities than the grid sizes ask for"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write_File("bad.mem", c.text);
    Fourier_Job job;
    Read_Job("cell 5 5 5 90 90 90\nspgr P 1\nfour fobs mem bad.mem\n", job);
    fourier::Read_Fourier_Data(job);
    testing::internal::CaptureStdout();
    fourier::Read_MEM_Density(job);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the listing only
    EXPECT_TRUE(job.error);
    EXPECT_EQ(fourier_test::Take_Listing(),
              " => Message Error: Maximum-entropy density file, " + c.message + "\n");
  }
}

}  // namespace fourier_synthesis_test
