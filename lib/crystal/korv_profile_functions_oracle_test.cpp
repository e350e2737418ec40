// Peak shapes against scipy: each shape's area by scipy.integrate.quad,
// calling the shape itself (this executable answers the values over a pipe),
// and the Thompson-Cox-Hastings width against the full width at half maximum
// of scipy.special.voigt_profile found numerically.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_profile_functions.h"
#include "korv_test_oracle.h"

namespace korv {
namespace korv_profile_functions_oracle_test {

// The value of shape `name` at x with parameters p (as many as it takes).
double shape_value(const std::string& name, const std::vector<float>& p, float x) {
  if (name == "gauss") return Gaussian_Value(x, {p[0]});
  if (name == "lorentz") return Lorentzian_Value(x, {p[0]});
  if (name == "pv") return Pseudo_Voigt_Value(x, {p[0], p[1]});
  if (name == "tch") return TCH_Pseudo_Voigt_Value(x, {p[0], p[1]});
  if (name == "spv") return Split_Pseudo_Voigt_Value(x, {p[0], p[1], p[2], p[3]});
  if (name == "exp") return Exponential_Value(x, {p[0]});
  if (name == "b2b") return Back_To_Back_Exp_Value(x, {p[0], p[1]});
  if (name == "ic") return Ikeda_Carpenter_Value(x, {p[0], p[1], p[2]});
  if (name == "hat") return Hat_Value(x, {p[0]});
  return 0.0;
}

// Run by the oracle script only: reads "name x p1 p2 ..." lines, answers
// "V value" lines, until "end".
TEST(ProfileFunctionsOracle, DISABLED_ValueServer) {
  for (std::string line; std::getline(std::cin, line) && line != "end";) {
    std::istringstream in(line);
    std::string name;
    float x = 0, v = 0;
    std::vector<float> p;
    in >> name >> x;
    while (in >> v) p.push_back(v);
    std::printf("V %.9e\n", shape_value(name, p, x));
    std::fflush(stdout);
  }
}

TEST(ProfileFunctionsOracle, AreasByQuadAndTchWidthOfTheVoigt) {
  if (!korv_test_oracle::have_module("scipy")) GTEST_SKIP() << "python3-scipy absent";
  struct Shape {
    const char* name;
    const char* params;
    double lo, hi;  // limits (inf: the whole line) and the area the shape is made with
    double area;
  };
  const Shape shapes[] = {
      {"gauss", "0.7", -1e30, 1e30, 1.0},          {"lorentz", "0.5", -1e30, 1e30, 1.0},
      {"pv", "0.4 0.35", -1e30, 1e30, 1.0},        {"tch", "0.3 0.2", -1e30, 1e30, 1.0},
      {"spv", "0.5 0.2 0.7 0.2", -1e30, 1e30, 1.0}, {"exp", "2.0", 0.0, 1e30, 1.0},
      {"b2b", "3.0 1.5", -1e30, 1e30, 0.5},        {"ic", "2.0 0.5 0.3", 0.0, 1e30, 1.0},
      {"hat", "0.5", -0.25, 0.25, 1.0},
  };
  const std::pair<float, float> widths[] = {{0.2f, 0.05f}, {0.1f, 0.1f}, {0.05f, 0.3f}, {0.3f, 0.01f}, {0.01f, 0.2f}};
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string script =
      "import math, subprocess\n"
      "from scipy import integrate, optimize, special\n"
      "srv = subprocess.Popen([r'''" + exe + "''', '--gtest_also_run_disabled_tests',\n"
      "    '--gtest_filter=ProfileFunctionsOracle.DISABLED_ValueServer'], stdin=subprocess.PIPE,\n"
      "    stdout=subprocess.PIPE, text=True)\n"
      "def value(name, params, x):\n"
      "    srv.stdin.write('%s %.9e %s\\n' % (name, x, params)); srv.stdin.flush()\n"
      "    while True:\n"
      "        line = srv.stdout.readline()\n"
      "        if line.startswith('V '): return float(line[2:])\n"
      "        if not line: raise SystemExit(1)\n"
      "def lim(v): return -math.inf if v < -1e29 else (math.inf if v > 1e29 else v)\n"
      "def area(name, params, lo, hi):\n"
      "    f = lambda x: value(name, params, x)\n"
      "    lo, hi = lim(lo), lim(hi)\n"
      "    if math.isinf(lo) and math.isinf(hi):\n"
      "        return sum(integrate.quad(f, a, b, limit=400, epsabs=1e-10)[0] for a, b in\n"
      "                   ((-math.inf, -2.0), (-2.0, 0.0), (0.0, 2.0), (2.0, math.inf)))\n"
      "    if math.isinf(hi):\n"
      "        return integrate.quad(f, lo, 2.0, limit=400)[0] + integrate.quad(f, 2.0, math.inf, limit=400)[0]\n"
      "    return integrate.quad(f, lo, hi, limit=400)[0]\n";
  for (const Shape& s : shapes)
    script += "print('%.9e' % area('" + std::string(s.name) + "', '" + s.params + "', " + std::to_string(s.lo) + ", " +
              std::to_string(s.hi) + "))\n";
  // The Voigt of Gaussian FWHM hg (sigma = hg / (2 sqrt(2 ln 2))) and
  // Lorentzian FWHM hl (gamma = hl / 2): twice the x > 0 where it falls to
  // half its peak.
  script +=
      "def voigt_fwhm(hg, hl):\n"
      "    s, g = hg / (2 * math.sqrt(2 * math.log(2))), hl / 2\n"
      "    half = special.voigt_profile(0.0, s, g) / 2\n"
      "    return 2 * optimize.brentq(lambda x: special.voigt_profile(x, s, g) - half, 0.0, 5 * (hg + hl), xtol=1e-14)\n";
  for (const auto& [hg, hl] : widths)
    script += "print('%.9e' % voigt_fwhm(" + std::to_string(hg) + ", " + std::to_string(hl) + "))\n";
  script += "srv.stdin.write('end\\n'); srv.stdin.close(); srv.wait()\n";
  const std::vector<double> got = korv_test_oracle::run_numbers(script, "profile_functions");
  constexpr size_t n_shapes = sizeof shapes / sizeof shapes[0];
  ASSERT_EQ(got.size(), n_shapes + sizeof widths / sizeof widths[0]) << "the oracle script failed";
  for (size_t i = 0; i < n_shapes; ++i) EXPECT_NEAR(got[i], shapes[i].area, 2e-5) << shapes[i].name;
  for (size_t k = 0; k < sizeof widths / sizeof widths[0]; ++k) {
    float h = 0, eta = 0;
    TCH_Width_And_Mixing(widths[k].first, widths[k].second, h, eta);
    const double voigt = got[n_shapes + k];
    EXPECT_NEAR(h / voigt, 1.0, 0.01) << widths[k].first << " " << widths[k].second << ": " << voigt;
  }
}

}  // namespace korv_profile_functions_oracle_test
}  // namespace korv
