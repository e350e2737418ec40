// Test structures of the optimizer's tests: X-ray |F| of a structure by a
// direct double-precision sum over every atom of the cell, the plain hkl
// file of those |F|, and the published fluorapatite structure.
#pragma once

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "korv_test_files.h"

namespace thermopt::test_structures {

constexpr double pi = 3.141592653589793;

// X-ray scattering factor: the four-Gaussian fit of International Tables
// Vol. C, Table 6.1.1.4, and f', f'' for Cu K-alpha (Table 4.2.6.8).
struct Scatterer {
  double a[4], b[4], c, fp, fpp;
};
inline const std::map<std::string, Scatterer>& Scatterers() {
  static const std::map<std::string, Scatterer> t = {
      {"O", {{3.0485, 2.2868, 1.5463, 0.8670}, {13.2771, 5.7011, 0.3239, 32.9089}, 0.2508, 0.047, 0.032}},
      {"F", {{3.5392, 2.6412, 1.5170, 1.0243}, {10.2825, 4.2944, 0.2615, 26.1476}, 0.2776, 0.069, 0.053}},
      {"P", {{6.4345, 4.1791, 1.7800, 1.4908}, {1.9067, 27.1570, 0.5260, 68.1645}, 1.1149, 0.283, 0.434}},
      {"Ca", {{8.6266, 7.3873, 1.5899, 1.0211}, {10.4421, 0.6599, 85.7484, 178.437}, 1.3751, 0.341, 1.286}},
      {"Ti", {{9.7595, 7.3558, 1.6991, 1.9021}, {7.8508, 0.5000, 35.6338, 116.105}, 1.2807, 0.219, 1.807}},
  };
  return t;
}

// One atom of the cell (every image listed), B in A^2.
struct Cell_Atom {
  std::string element;
  double x, y, z, B;
};

struct Metric {
  double a, b, c, alpha, beta, gamma;
  // s = sin(theta)/lambda = |h*|/2 from the reciprocal metric.
  double s(int h, int k, int l) const {
    const double ca = std::cos(alpha * pi / 180), cb = std::cos(beta * pi / 180), cg = std::cos(gamma * pi / 180);
    const double G[3][3] = {{a * a, a * b * cg, a * c * cb}, {a * b * cg, b * b, b * c * ca}, {a * c * cb, b * c * ca, c * c}};
    // inverse of G by cofactors
    const double det = G[0][0] * (G[1][1] * G[2][2] - G[1][2] * G[2][1]) - G[0][1] * (G[1][0] * G[2][2] - G[1][2] * G[2][0]) +
                       G[0][2] * (G[1][0] * G[2][1] - G[1][1] * G[2][0]);
    double R[3][3];
    R[0][0] = (G[1][1] * G[2][2] - G[1][2] * G[2][1]) / det;
    R[1][1] = (G[0][0] * G[2][2] - G[0][2] * G[2][0]) / det;
    R[2][2] = (G[0][0] * G[1][1] - G[0][1] * G[1][0]) / det;
    R[0][1] = R[1][0] = -(G[1][0] * G[2][2] - G[1][2] * G[2][0]) / det;
    R[0][2] = R[2][0] = (G[1][0] * G[2][1] - G[1][1] * G[2][0]) / det;
    R[1][2] = R[2][1] = -(G[0][0] * G[2][1] - G[0][1] * G[2][0]) / det;
    const double v[3] = {double(h), double(k), double(l)};
    double q = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) q += v[i] * R[i][j] * v[j];
    return 0.5 * std::sqrt(q);
  }
};

// |F(hkl)| = |sum_j (f0_j(s) + f'_j + i f''_j) exp(-B_j s^2) exp(2 pi i h.x_j)|
// over every atom of the cell.
inline double F_abs(const std::vector<Cell_Atom>& cell, int h, int k, int l, double s) {
  double re = 0, im = 0;
  for (const Cell_Atom& at : cell) {
    const Scatterer& f = Scatterers().at(at.element);
    double f0 = f.c;
    for (int i = 0; i < 4; ++i) f0 += f.a[i] * std::exp(-f.b[i] * s * s);
    const double t = std::exp(-at.B * s * s);
    const double ph = 2 * pi * (h * at.x + k * at.y + l * at.z);
    const double fr = (f0 + f.fp) * t, fi = f.fpp * t;
    re += fr * std::cos(ph) - fi * std::sin(ph);
    im += fr * std::sin(ph) + fi * std::cos(ph);
  }
  return std::sqrt(re * re + im * im);
}

// Plain hkl file "h k l F sigma" of every reflection h, k, l >= 0 (l > 0 or
// h, k >= 0 half-space) with s <= smax and |F| above 0.01; returns the count.
inline int Write_Hkl(const std::filesystem::path& file, const Metric& m, const std::vector<Cell_Atom>& cell, double smax, bool squared) {
  std::ostringstream out;
  int n = 0;
  for (int h = 0; h <= 30; ++h)
    for (int k = 0; k <= 30; ++k)
      for (int l = 0; l <= 30; ++l) {
        if (h + k + l == 0) continue;
        const double s = m.s(h, k, l);
        if (s > smax) continue;
        const double F = F_abs(cell, h, k, l, s);
        if (F < 0.01) continue;
        const double v = squared ? F * F : F;
        char line[128];
        std::snprintf(line, sizeof line, "%4d%4d%4d%14.4f%10.4f\n", h, k, l, v, 0.01 * v + 0.1);
        out << line;
        ++n;
      }
  korv::test::write_file(file.string(), out.str());
  return n;
}


// Fluorapatite Ca5(PO4)3F, P6_3/m, a = 9.371724, c = 6.885867 A: the asymmetric
// unit of testdata/fluorapatite.cif (see SOURCES), B = 8 pi^2 Uiso.
struct Site {
  std::string label;
  std::string element;
  double x, y, z, U;
  int mult;
  double charge;
};
// The atom-site loop of the committed CIF (label, symbol, x, y, z, occupancy,
// Uiso, multiplicity); charges of the ions Ca+2, P+5, F-1, O-2.
inline const std::vector<Site>& Apatite_Sites() {
  static const std::vector<Site> sites = [] {
    std::vector<Site> out;
    const std::map<std::string, double> charge = {{"Ca", 2}, {"P", 5}, {"F", -1}, {"O", -2}};
    bool in_loop = false;
    for (const std::string& line : korv::test::read_lines(std::string(KORV_TEST_DATA_DIR) + "/fluorapatite.cif")) {
      if (line.rfind("_atom_site_", 0) == 0) {
        in_loop = true;
        continue;
      }
      if (!in_loop) continue;
      std::istringstream in(line);
      std::string label, symbol;
      double x, y, z, occ, U;
      int m;
      if (!(in >> label >> symbol >> x >> y >> z >> occ >> U >> m)) break;
      out.push_back({label, symbol, x, y, z, U, m, charge.at(symbol)});
    }
    return out;
  }();
  return sites;
}
constexpr double apatite_a = 9.371724, apatite_c = 6.885867;

// The 12 operators of P6_3/m (International Tables Vol. A, No. 176).
inline void Apatite_Operator(int k, double x, double y, double z, double& u, double& v, double& w) {
  const double p[6][3] = {{x, y, z}, {-y, x - y, z}, {-x + y, -x, z}, {-x, -y, z + 0.5}, {y, -x + y, z + 0.5}, {x - y, x, z + 0.5}};
  const int r = k % 6;
  u = p[r][0];
  v = p[r][1];
  w = p[r][2];
  if (k >= 6) {  // times the inversion
    u = -u;
    v = -v;
    w = -w;
  }
}

// Every atom of the cell of the sites at positions xyz (three per site).
inline std::vector<Cell_Atom> Apatite_Cell(const std::vector<double>& xyz) {
  std::vector<Cell_Atom> cell;
  const auto& sites = Apatite_Sites();
  for (size_t i = 0; i < sites.size(); ++i) {
    std::vector<Cell_Atom> images;
    for (int k = 0; k < 12; ++k) {
      double u, v, w;
      Apatite_Operator(k, xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2], u, v, w);
      u -= std::floor(u);
      v -= std::floor(v);
      w -= std::floor(w);
      bool seen = false;
      for (const Cell_Atom& c : images) {
        double d[3] = {c.x - u, c.y - v, c.z - w};
        for (double& e : d) e -= std::round(e);
        seen = seen || std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2]) < 1e-4;
      }
      if (!seen) images.push_back({sites[i].element, u, v, w, 8 * pi * pi * sites[i].U});
    }
    cell.insert(cell.end(), images.begin(), images.end());
  }
  return cell;
}

inline std::vector<double> Apatite_Published() {
  std::vector<double> xyz;
  for (const Site& s : Apatite_Sites()) xyz.insert(xyz.end(), {s.x, s.y, s.z});
  return xyz;
}

// ATOM lines of a keyword file, occupancy m/M (M = 12) and the charge.
inline std::string Apatite_Atoms(const std::vector<double>& xyz) {
  std::ostringstream o;
  const auto& sites = Apatite_Sites();
  for (size_t i = 0; i < sites.size(); ++i) {
    char line[160];
    std::snprintf(line, sizeof line, "ATOM %-4s %-2s %10.6f %10.6f %10.6f %8.4f %8.5f 0.0 %4.1f\n", sites[i].label.c_str(),
                  sites[i].element.c_str(), xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2], 8 * pi * pi * sites[i].U,
                  sites[i].mult / 12.0, sites[i].charge);
    o << line;
  }
  return o.str();
}

}  // namespace thermopt::test_structures
