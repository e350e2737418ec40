// Test support: LaMnO3 (Pnma, 50 K; shared/data/real/lamno3/LaMnO3.cif) as
// the single-crystal and Laue tests use it: the published atoms and the
// synthetic Laue sets.  A spot of wavelength lambda at obliquity beta is observed as
// 4 (d/lambda)^2 Flux(lambda) / cos(beta) times F^2, with a Chebyshev
// incident spectrum on 0.8-2.4 A normalised at 1.6 A.  Header only.
#pragma once

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace korv::test::lamno3 {

// x, y, z and B = 8 pi^2 Uiso of the published atoms, by label.
inline std::map<std::string, std::vector<double>> published_atoms() {
  const double b = 8.0 * M_PI * M_PI;
  return {{"La1", {0.04820, 0.25, -0.00784, b * 0.00216}},
          {"Mn2", {0.0, 0.0, 0.5, b * 0.0023}},
          {"O3", {0.48775, 0.25, 0.07436, b * 0.00334}},
          {"O4", {0.30530, 0.03865, 0.72484, b * 0.00376}}};
}

constexpr double Lmin = 0.8, Lmax = 2.4, Lnorm = 1.6, C1 = 0.3, C2 = -0.1;

// The spectrum by its definition: Flux = exp(-sum c_i (T_i(x) - T_i(xn))),
// T_i(x) = cos(i arccos x), x the wavelength mapped onto [-1, 1] and xn
// that of Lnorm.
inline double flux(double lambda, double c1 = C1, double c2 = C2) {
  const double m = 0.5 * (Lmin + Lmax), w = Lmax - Lmin;
  const double x = 2.0 * (lambda - m) / w, xn = 2.0 * (Lnorm - m) / w;
  auto t = [&](int i) { return std::cos(i * std::acos(x)) - std::cos(i * std::acos(xn)); };
  return std::exp(-(c1 * t(1) + c2 * t(2)));
}

// d of (h k l) in the orthorhombic cell of LaMnO3.cif.
inline double d_of(int h, int k, int l) {
  constexpr double a = 5.7327, b = 7.67381, c = 5.53544;
  return 1.0 / std::sqrt(h * h / (a * a) + k * k / (b * b) + l * l / (c * c));
}

// 4 (d/lambda)^2 Flux(lambda) / cos(beta)
inline double corr(int h, int k, int l, double lambda, double beta) {
  const double d = d_of(h, k, l);
  return 4.0 * (d / lambda) * (d / lambda) * flux(lambda) / std::cos(beta * M_PI / 180.0);
}

// Calls take(h, k, l, F^2) for each reflection of an intensity file (three
// heading lines, then h k l F^2 ...), in file order.
template <class Take>
void for_each_f2(const std::string& path, Take take) {
  std::ifstream in(path);
  std::string line;
  for (int i = 0; i < 3; ++i) std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream r(line);
    int h, k, l;
    double v;
    if (r >> h >> k >> l >> v) take(h, k, l, v);
  }
}

// The F^2 of the unique reflections of an intensity file, by (h, k, l).
using Key = std::tuple<int, int, int>;
inline std::map<Key, double> read_f2(const std::string& path) {
  std::map<Key, double> f2;
  for_each_f2(path, [&f2](int h, int k, int l, double v) { f2[{h, k, l}] = v; });
  return f2;
}

}  // namespace korv::test::lamno3
