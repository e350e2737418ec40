// The pair-sum G(r): peak function, envelopes, termination filter, pair keys
// and histogram, and G(r) of Ni, NaCl and a monoclinic phase against a
// direct pair sum written out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <limits>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_test_files.h"
#include "korv_math_general_splines.h"
#include "korv_text.h"
#include "pdf_calculation.h"

namespace pdf_calculation_test {

constexpr double pi = 3.141592653589793;

struct Site {
  const char* label;
  double x, y, z;
  double biso;
  int parent;                 // asymmetric-unit atom
  std::vector<double> u = {};  // U11 U22 U33 U12 U13 U23 of an anisotropic atom
};

struct Model {
  pdf::PDF_Phase phase;
  pdf::PDF_Structure str;
  pdf::Pair_Type_Table kinds;
  std::vector<double> lengths, angles;
  std::vector<Site> super;
  std::vector<double> asym_weight;  // mult_i * site occupancy
};

korv::Atom_Type Atom(const Site& s) {
  korv::Atom_Type a;
  korv::set_text(a.label, s.label);
  a.x = korv::Vec3f{{float(s.x), float(s.y), float(s.z)}};
  a.biso = float(s.biso);
  a.occ = 1.0f;
  if (!s.u.empty()) {
    a.th_type = "aniso";
    a.u_type = "u_ij";
    for (int k = 1; k <= 6; ++k) a.u(k) = float(s.u[size_t(k - 1)]);
  }
  return a;
}

// A phase from its cell, its asymmetric unit (sites with their multiplicity
// in the group of Multip general positions) and its super-cell atoms.
Model Make_Model(std::vector<double> len, std::vector<double> ang, int multip, const std::vector<Site>& asym,
                 const std::vector<int>& mult, const std::vector<Site>& super, const std::vector<double>& b) {
  Model m;
  m.lengths = len;
  m.angles = ang;
  korv::set_crystal_cell(korv::Vec3f{{float(len[0]), float(len[1]), float(len[2])}},
                         korv::Vec3f{{float(ang[0]), float(ang[1]), float(ang[2])}}, m.str.Cell);
  m.str.Multip = multip;
  int na = int(asym.size()), ns = int(super.size());
  m.str.Atoms.natoms = na;
  m.str.Atoms.atom = korv::Array1<korv::Atom_Type>(na);
  for (int i = 1; i <= na; ++i) {
    korv::Atom_Type a = Atom(asym[size_t(i - 1)]);
    a.mult = mult[size_t(i - 1)];
    a.occ = float(a.mult) / float(multip);  // full site in the library's convention
    m.str.Atoms.atom(i) = a;
    m.asym_weight.push_back(a.mult);
  }
  m.str.Supercell_Atoms.natoms = ns;
  m.str.Supercell_Atoms.atom = korv::Array1<korv::Atom_Type>(ns);
  m.str.Parent = korv::Array1<int>(ns, 0);
  m.str.Atom_Operator_Number = korv::Array1<int>(ns, 1);
  for (int j = 1; j <= ns; ++j) {
    m.str.Supercell_Atoms.atom(j) = Atom(super[size_t(j - 1)]);
    m.str.Parent(j) = super[size_t(j - 1)].parent;
  }
  m.super = super;
  // Weights b_u b_i / <b>^2, <b> the mean over the super-cell atoms.
  double mean = 0.0;
  for (const Site& s : super) mean += b[size_t(s.parent - 1)];
  mean /= ns;
  m.kinds.pair_index = korv::Array2<int>(na, na, 0);
  m.kinds.pair_weight = korv::Array1<float>(na * (na + 1) / 2, 0.0f);
  int k = 0;
  for (int u = 1; u <= na; ++u)
    for (int i = u; i <= na; ++i) {
      ++k;
      m.kinds.pair_index(u, i) = m.kinds.pair_index(i, u) = k;
      m.kinds.pair_weight(k) = float(b[size_t(u - 1)] * b[size_t(i - 1)] / (mean * mean));
    }
  m.phase.Num_Kinds = k;
  double vol = m.str.Cell.cell_vol;
  m.phase.num_dens = float(ns / vol);
  return m;
}

pdf::PDF_Pattern Grid(double r0, double h, int n) {
  pdf::PDF_Pattern p;
  pdf::Allocate_PDF_Pattern(p, n);
  for (int k = 1; k <= n; ++k) p.r(k) = float(r0 + (k - 1) * h);
  p.step = float(h);
  p.rmin = p.r(1);
  p.rmax = p.r(n);
  return p;
}

using M3 = std::array<std::array<double, 3>, 3>;

// Direct-space basis (columns a, b, c): a along x, b in the xy plane.
M3 Basis(const std::vector<double>& l, const std::vector<double>& ang) {
  double ca = std::cos(ang[0] * pi / 180), cb = std::cos(ang[1] * pi / 180), cg = std::cos(ang[2] * pi / 180),
         sg = std::sin(ang[2] * pi / 180);
  double cx = cb, cy = (ca - cb * cg) / sg, cz = std::sqrt(1 - cx * cx - cy * cy);
  return M3{{{l[0], l[1] * cg, l[2] * cx}, {0, l[1] * sg, l[2] * cy}, {0, 0, l[2] * cz}}};
}

M3 Inverse(const M3& a) {
  M3 r{};
  double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      r[i][j] = (a[i1][j1] * a[i2][j2] - a[i1][j2] * a[i2][j1]) / det;
    }
  return r;
}

// Cartesian U of a site: A N U N A^T (Grosse-Kunstleve & Adams, J. Appl.
// Cryst. 35 (2002) 477), Uiso times the unit matrix for an isotropic one.
M3 Cartesian_U(const Site& s, const M3& A) {
  M3 u{};
  if (s.u.empty()) {
    for (int i = 0; i < 3; ++i) u[i][i] = s.biso / (8 * pi * pi);
    return u;
  }
  M3 inv = Inverse(A);
  double n[3];
  for (int k = 0; k < 3; ++k) n[k] = std::sqrt(inv[k][0] * inv[k][0] + inv[k][1] * inv[k][1] + inv[k][2] * inv[k][2]);
  const int idx[3][3] = {{0, 3, 4}, {3, 1, 5}, {4, 5, 2}};
  M3 nun{};
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 3; ++l) nun[k][l] = n[k] * s.u[size_t(idx[k][l])] * n[l];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double v = 0;
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) v += A[i][k] * nun[k][l] * A[j][l];
      u[i][j] = v;
    }
  return u;
}

// The direct pair sum: every asymmetric-unit atom with every super-cell atom
// in every cell of a large block, an untruncated unit-area Gaussian of FWHM
// 2.35482 sigma per pair, G = S / (N r) - 4 pi rho0 r.
std::vector<double> Oracle_G(const Model& m, const pdf::PDF_Pattern& p) {
  M3 A = Basis(m.lengths, m.angles);
  double rmax = p.r(p.npts) + 3.0;
  int nb[3];
  for (int k = 0; k < 3; ++k) nb[k] = int(rmax / m.lengths[size_t(k)]) + 3;
  std::vector<double> S(size_t(p.npts), 0.0);
  std::vector<Site> asym;
  for (int i = 1; i <= m.str.Atoms.natoms; ++i) {
    // The asymmetric-unit atom i is the first super-cell atom made from it.
    for (const Site& s : m.super)
      if (s.parent == i) {
        asym.push_back(s);
        break;
      }
  }
  for (size_t i = 0; i < asym.size(); ++i) {
    M3 ui = Cartesian_U(asym[i], A);
    for (const Site& sj : m.super) {
      M3 uj = Cartesian_U(sj, A);
      double w = m.asym_weight[i] * m.kinds.pair_weight(m.kinds.pair_index(sj.parent, int(i + 1)));
      for (int t1 = -nb[0]; t1 <= nb[0]; ++t1)
        for (int t2 = -nb[1]; t2 <= nb[1]; ++t2)
          for (int t3 = -nb[2]; t3 <= nb[2]; ++t3) {
            double d[3] = {t1 + sj.x - asym[i].x, t2 + sj.y - asym[i].y, t3 + sj.z - asym[i].z};
            double c[3];
            for (int k = 0; k < 3; ++k) c[k] = A[k][0] * d[0] + A[k][1] * d[1] + A[k][2] * d[2];
            double r = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
            if (r < 0.1 || r > rmax) continue;
            double s2 = 0;
            for (int k = 0; k < 3; ++k)
              for (int l = 0; l < 3; ++l) s2 += c[k] * (ui[k][l] + uj[k][l]) * c[l];
            s2 /= r * r;
            double H = 2.35482 * std::sqrt(s2);
            for (int k = 1; k <= p.npts; ++k) {
              double x = p.r(k) - r;
              S[size_t(k - 1)] += w * 2 * std::sqrt(std::log(2.0) / pi) / H * std::exp(-4 * std::log(2.0) * x * x / (H * H));
            }
          }
    }
  }
  std::vector<double> G(size_t(p.npts));
  for (int k = 1; k <= p.npts; ++k) {
    double r = p.r(k);
    G[size_t(k - 1)] = S[size_t(k - 1)] / double(m.super.size()) / r - 4 * pi * m.phase.num_dens * r;
  }
  return G;
}

double Max_Deviation(const pdf::PDF_Pattern& p, const std::vector<double>& G, double& gmax) {
  double dev = 0;
  gmax = 0;
  for (int k = 1; k <= p.npts; ++k) {
    dev = std::max(dev, std::fabs(p.Gcalc(k) - G[size_t(k - 1)]));
    gmax = std::max(gmax, std::fabs(G[size_t(k - 1)]));
  }
  return dev;
}

Model Nickel(double a, double biso) {
  std::vector<Site> fcc = {{"Ni", 0, 0, 0, biso, 1}, {"Ni", 0, 0.5, 0.5, biso, 1}, {"Ni", 0.5, 0, 0.5, biso, 1},
                           {"Ni", 0.5, 0.5, 0, biso, 1}};
  return Make_Model({a, a, a}, {90, 90, 90}, 192, {fcc[0]}, {4}, fcc, {1.0});
}

Model Rock_Salt(double a, double bna, double bcl, double b_na, double b_cl) {
  std::vector<Site> s;
  const double f[4][3] = {{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}};
  for (auto& v : f) s.push_back({"Na", v[0], v[1], v[2], bna, 1});
  for (auto& v : f) s.push_back({"Cl", v[0] + 0.5, v[1] + 0.5, v[2] + 0.5, bcl, 2});
  return Make_Model({a, a, a}, {90, 90, 90}, 192, {s[0], s[4]}, {4, 4}, s, {b_na, b_cl});
}

// Area of r (G + 4 pi rho0 r) over [lo, hi] (trapezoids).
double Peak_Area(const pdf::PDF_Pattern& p, float rho0, double lo, double hi) {
  double area = 0;
  for (int k = 1; k < p.npts; ++k) {
    if (p.r(k) < lo || p.r(k + 1) > hi) continue;
    auto f = [&](int i) { return p.r(i) * (p.Gcalc(i) + 4 * pi * rho0 * p.r(i)); };
    area += 0.5 * (f(k) + f(k + 1)) * (p.r(k + 1) - p.r(k));
  }
  return area;
}

TEST(PdfCalculation, GaussianProfile) {
  const float H = 0.3f;
  korv::Array1<float> x(3001);
  for (int k = 1; k <= 3001; ++k) x(k) = -1.5f + 0.001f * (k - 1);
  korv::Array1<float> y = pdf::Gaussian_Profile(x, H);
  double area = 0;
  for (int k = 1; k <= 3001; ++k) area += y(k) * 0.001;
  EXPECT_NEAR(area, 1.0, 1e-5);                      // unit area
  EXPECT_NEAR(y(1501), 0.93943727f / H, 1e-5);       // 2 sqrt(ln2/pi) / H at the centre
  EXPECT_NEAR(y(1501 + 150), 0.5f * y(1501), 1e-5);  // half height at H/2
  EXPECT_EQ(pdf::Gaussian_Profile(korv::Array1<float>(), H).size(), 0);
}

// Envelope of a sphere of diameter D to order N; N = 3 is e^-x (1 + x/2).
TEST(PdfCalculation, ParticleSizeEnvelope) {
  korv::Array1<float> r(5);
  const float rv[5] = {0.0f, 1.0f, 5.0f, 12.5f, 40.0f};
  for (int k = 1; k <= 5; ++k) r(k) = rv[k - 1];
  korv::Array1<float> E(7, -1.0f), dE(7, -1.0f);
  const float D = 25.0f;
  pdf::Apply_PDF_Envelope(r, D, 3, E, &dE);
  for (int k = 1; k <= 5; ++k) {
    double x = rv[k - 1] / D;
    EXPECT_NEAR(E(k), std::exp(-x) * (1 + x / 2), 1e-6);
  }
  EXPECT_FLOAT_EQ(E(1), 1.0f);
  EXPECT_FLOAT_EQ(dE(1), 0.0f);
  EXPECT_EQ(E(6), 0.0f);  // beyond r: zero
  EXPECT_EQ(dE(7), 0.0f);
  // dE/dD against central differences for several orders.
  for (int N : {3, 4, 5, 6, 8}) {
    korv::Array1<float> Ep(5), Em(5), E0(5), d0(5);
    const float h = 0.01f;
    pdf::Apply_PDF_Envelope(r, D, N, E0, &d0);
    pdf::Apply_PDF_Envelope(r, D + h, N, Ep);
    pdf::Apply_PDF_Envelope(r, D - h, N, Em);
    for (int k = 2; k <= 5; ++k) EXPECT_NEAR(d0(k), (Ep(k) - Em(k)) / (2 * h), 2e-4) << "N " << N << " k " << k;
  }
  // c_k of N = 4: 1, 0.625, 0.25 (so E = e^-x (1 + 0.625 x + 0.125 x^2)).
  korv::Array1<float> E4(5);
  pdf::Apply_PDF_Envelope(r, D, 4, E4);
  double x = 12.5 / 25.0;
  EXPECT_NEAR(E4(4), std::exp(-x) * (1 + 0.625 * x + 0.125 * x * x), 1e-6);
}

TEST(PdfCalculation, PairKeys) {
  struct Case {
    int j, i, t, d;
  };
  const Case cases[] = {{1, 1, 1, 1}, {1023, 1023, 1048575, 16383}, {517, 3, 20000, 12}};
  for (const Case& c : cases) {
    std::int64_t key = pdf::Pack_Pair_Key(c.j, c.i, c.t, c.d);
    EXPECT_EQ(pdf::Pair_Key_Field(key, 1), c.j);
    EXPECT_EQ(pdf::Pair_Key_Field(key, 2), c.i);
    EXPECT_EQ(pdf::Pair_Key_Field(key, 3), c.t);
    EXPECT_EQ(pdf::Pair_Key_Field(key, 4), c.d);
  }
  // The classic layout: j + i 2^10 + t 2^20 + d 2^40.
  EXPECT_EQ(pdf::Pack_Pair_Key(5, 7, 9, 11), 5 + (7ll << 10) + (9ll << 20) + (11ll << 40));
  // A 10,000-atom box needs 14 bits for j; sized layouts keep every field.
  pdf::Pair_Key_Layout L;
  ASSERT_TRUE(pdf::Pair_Key_Layout_For(10000, 5000, 2000000, 1000, L));
  EXPECT_EQ(L.bits_j, 14);  // 2^13 < 10000 < 2^14
  EXPECT_EQ(L.bits_t, 21);
  std::int64_t key = pdf::Pack_Pair_Key(10000, 4999, 2000000, 1000, L);
  EXPECT_EQ(pdf::Pair_Key_Field(key, 1, L), 10000);
  EXPECT_EQ(pdf::Pair_Key_Field(key, 2, L), 4999);
  EXPECT_EQ(pdf::Pair_Key_Field(key, 3, L), 2000000);
  EXPECT_EQ(pdf::Pair_Key_Field(key, 4, L), 1000);
  EXPECT_FALSE(pdf::Pair_Key_Layout_For(1 << 30, 1 << 30, 1 << 30, 1, L));
  // Arrays of fields: each value cut to its field width (1024 -> 0,
  // 2^20 + 3 -> 3, 16384 + 2 -> 2).
  std::vector<pdf::Pair_Key> keys = pdf::Pack_Pair_Keys({5, 1024}, {7, 1}, {9, (1 << 20) + 3}, {11, 16386});
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], 5 + (7ll << 10) + (9ll << 20) + (11ll << 40));
  EXPECT_EQ(keys[1], 0 + (1ll << 10) + (3ll << 20) + (2ll << 40));
  EXPECT_TRUE(pdf::Pack_Pair_Keys({}, {}, {}, {}).empty());
}

// Pairs of a kind within half a grid step of the first of their group merge.
TEST(PdfCalculation, PairHistogramGrouping) {
  struct Case {
    std::vector<float> r;
    std::vector<float> rij;
    std::vector<int> mult;
  };
  const Case cases[] = {{{2.0000f, 2.0002f, 2.0004f}, {2.0f}, {2 + 3 + 4}},
                        {{2.0000f, 2.0004f, 2.0007f}, {2.0f, 2.0007f}, {2 + 3, 4}}};
  for (const Case& c : cases) {
    pdf::PDF_Calculation_State st;
    for (size_t p = 0; p < c.r.size(); ++p) st.Pairs.push_back({c.r[p], int(p) + 2, 0.1f, 1, 1, int(p) + 1, 1});
    st.Pairs.push_back({2.0001f, 7, 0.1f, 2, 1, 1, 1});  // another kind
    pdf::Build_Pair_Histogram(2, 0.001f, st);
    ASSERT_EQ(st.Pairs_PDF.Kinds.size(), 2u);
    const pdf::Pair_Kind_Type& k1 = st.Pairs_PDF.Kinds[0];
    ASSERT_EQ(k1.Ndist, int(c.rij.size()));
    for (int g = 1; g <= k1.Ndist; ++g) {
      EXPECT_NEAR(k1.Rij(g), c.rij[size_t(g - 1)], 1e-6);
      EXPECT_EQ(k1.Mult(g), c.mult[size_t(g - 1)]);
      EXPECT_EQ(pdf::Pair_Key_Field(k1.Dist_Keys[size_t(g - 1)], 4, st.Pairs_PDF.Layout), c.mult[size_t(g - 1)]);
    }
    EXPECT_EQ(st.Pairs_PDF.Kinds[1].Ndist, 1);
    EXPECT_EQ(st.Pairs_PDF.Kinds[1].Mult(1), 7);
  }
}

// Ni, fcc, a = 3.524 A: against the direct sum; peaks at a sqrt(n/2) holding
// 12, 6, 24, 12 neighbours; G = -4 pi rho0 r below the first, rho0 = 4/a^3.
TEST(PdfCalculation, NickelAgainstDirectSum) {
  const double a = 3.524;
  Model m = Nickel(a, 0.2);
  EXPECT_NEAR(m.phase.num_dens, 4 / (a * a * a), 1e-7);
  pdf::PDF_Pattern p = Grid(0.5, 0.01, 951);  // 0.5 .. 10 A
  pdf::PDF_Calculation_State st;
  pdf::init_err_pdf();
  pdf::Calculate_PDF(m.phase, m.str, m.kinds, p, st);
  ASSERT_FALSE(pdf::PDF_Error_Flag) << pdf::PDF_Error_Message;
  double gmax = 0;
  double dev = Max_Deviation(p, Oracle_G(m, p), gmax);
  EXPECT_LT(dev, 1e-4 * gmax) << "max |G| " << gmax;
  EXPECT_GT(gmax, 1.0);
  for (int k = 1; p.r(k) < 1.8f; ++k) EXPECT_NEAR(p.Gcalc(k), -4 * pi * m.phase.num_dens * p.r(k), 1e-5);
  const int shells[4] = {12, 6, 24, 12};
  for (int n = 1; n <= 4; ++n) {
    double r0 = a * std::sqrt(n / 2.0);
    double area = Peak_Area(p, m.phase.num_dens, r0 - 0.3, r0 + 0.3);
    EXPECT_NEAR(area, shells[n - 1], 1e-3 * shells[n - 1]) << "shell " << n;
    // The maximum of G sits on the shell (shifted by -sigma^2/r from the 1/r).
    int kmax = 0;
    for (int k = 1; k <= p.npts; ++k)
      if (std::fabs(p.r(k) - r0) < 0.2 && (kmax == 0 || p.Gcalc(k) > p.Gcalc(kmax))) kmax = k;
    EXPECT_NEAR(p.r(kmax), r0, 0.008) << "shell " << n;
  }
  EXPECT_GT(st.Num_Pairs, 0);
  EXPECT_EQ(st.Translation_List.front()(1), 0.0f);
  for (size_t t = 1; t < st.Pairs.size(); ++t) ASSERT_LE(st.Pairs[t - 1].r, st.Pairs[t].r);
}

// Peaks narrower than the grid step keep their own width: B = 0.0016 and
// 0.0001 A^2 give FWHM 2.35482 sqrt(2 B / 8 pi^2) = 0.015 and 0.0037 A on a
// step of 0.01 A, against the direct sum (no least width there either).
TEST(PdfCalculation, NarrowPeaksAgainstDirectSum) {
  for (const double biso : {0.0016, 0.0001}) {
    SCOPED_TRACE(biso);
    Model m = Nickel(3.524, biso);
    pdf::PDF_Pattern p = Grid(2.0, 0.01, 201);  // 2 .. 4 A: the first two shells
    pdf::PDF_Calculation_State st;
    pdf::init_err_pdf();
    pdf::Calculate_PDF(m.phase, m.str, m.kinds, p, st);
    ASSERT_FALSE(pdf::PDF_Error_Flag) << pdf::PDF_Error_Message;
    double gmax = 0;
    const double dev = Max_Deviation(p, Oracle_G(m, p), gmax);
    EXPECT_GT(gmax, 50.0);
    EXPECT_LT(dev, 1e-4 * gmax) << "max |G| " << gmax;
  }
}

// NaCl with neutron lengths (Na 3.63 fm, Cl 9.577 fm; Sears, Neutron News 3
// (1992) 26) and X-ray weights at Q = 0 (Z = 11, 17): the first shell (six
// unlike neighbours at a/2) has area 6 b_Na b_Cl / <b>^2.
TEST(PdfCalculation, RockSaltWeights) {
  struct Case {
    const char* radiation;
    double bna, bcl;
  };
  const Case cases[] = {{"neutrons", 3.63, 9.577}, {"X-rays", 11.0, 17.0}};
  const double a = 5.6402;
  for (const Case& c : cases) {
    Model m = Rock_Salt(a, 0.6, 0.4, c.bna, c.bcl);
    pdf::PDF_Pattern p = Grid(1.0, 0.01, 901);
    pdf::PDF_Calculation_State st;
    pdf::init_err_pdf();
    pdf::Calculate_PDF(m.phase, m.str, m.kinds, p, st);
    ASSERT_FALSE(pdf::PDF_Error_Flag);
    double gmax = 0;
    double dev = Max_Deviation(p, Oracle_G(m, p), gmax);
    EXPECT_LT(dev, 1e-4 * gmax) << c.radiation;
    double mean = (c.bna + c.bcl) / 2;
    EXPECT_NEAR(Peak_Area(p, m.phase.num_dens, a / 2 - 0.5, a / 2 + 0.5), 6 * c.bna * c.bcl / (mean * mean), 2e-3)
        << c.radiation;
    // The same kinds indexed by species give the same G.
    Model sp = m;
    sp.kinds.Species = korv::Array1<int>{1, 2};
    pdf::PDF_Pattern ps = p;
    pdf::Calculate_PDF(sp.phase, sp.str, sp.kinds, ps, st);
    for (int k = 1; k <= p.npts; ++k) ASSERT_EQ(ps.Gcalc(k), p.Gcalc(k));
    // Second shell a/sqrt(2): 12 like neighbours, (b_Na^2 + b_Cl^2)/2 on average.
    EXPECT_NEAR(Peak_Area(p, m.phase.num_dens, a / std::sqrt(2.0) - 0.5, a / std::sqrt(2.0) + 0.5),
                12 * (c.bna * c.bna + c.bcl * c.bcl) / 2 / (mean * mean), 4e-3)
        << c.radiation;
  }
}

// A monoclinic P1 cell with an anisotropic and an isotropic atom.
TEST(PdfCalculation, MonoclinicAnisotropicAgainstDirectSum) {
  std::vector<Site> s = {{"O1", 0.1, 0.2, 0.3, 0.0, 1, {0.010, 0.015, 0.020, 0.002, 0.003, 0.001}},
                         {"Si1", 0.6, 0.55, 0.8, 0.8, 2}};
  Model m = Make_Model({5.1, 6.2, 7.3}, {90, 104, 90}, 1, s, {1, 1}, s, {5.803, 4.1491});
  pdf::PDF_Pattern p = Grid(0.5, 0.01, 951);
  pdf::PDF_Calculation_State st;
  pdf::init_err_pdf();
  pdf::Calculate_PDF(m.phase, m.str, m.kinds, p, st);
  ASSERT_FALSE(pdf::PDF_Error_Flag);
  double gmax = 0;
  double dev = Max_Deviation(p, Oracle_G(m, p), gmax);
  EXPECT_LT(dev, 1e-4 * gmax);
  EXPECT_GT(gmax, 0.5);
}

// A triclinic P1 cell long along a (no image but the nearest reaches 13 A)
// and short along b and c (several do): the pairs dropped before the
// translation search must be the ones without an image in reach.
TEST(PdfCalculation, TriclinicCellAgainstDirectSum) {
  std::vector<Site> s = {{"A1", 0.02, 0.11, 0.93, 0.6, 1}, {"A2", 0.47, 0.52, 0.08, 0.9, 2},
                         {"A3", 0.98, 0.77, 0.41, 0.7, 3}, {"A4", 0.26, 0.03, 0.55, 1.1, 4},
                         {"A5", 0.71, 0.36, 0.69, 0.8, 5}};
  Model m = Make_Model({31.0, 9.5, 12.0}, {78, 97, 108}, 1, s, {1, 1, 1, 1, 1}, s, {5.8, 4.1, 3.4, 9.4, 6.6});
  pdf::PDF_Pattern p = Grid(0.5, 0.01, 951);
  pdf::PDF_Calculation_State st;
  pdf::init_err_pdf();
  pdf::Calculate_PDF(m.phase, m.str, m.kinds, p, st);
  ASSERT_FALSE(pdf::PDF_Error_Flag);
  double gmax = 0;
  double dev = Max_Deviation(p, Oracle_G(m, p), gmax);
  EXPECT_LT(dev, 1e-4 * gmax);
  EXPECT_GT(gmax, 0.01);
}

// Scale, phase fraction, Q damping and the size envelope multiply G point by
// point: exp(-(Qdamp r)^2 / 2) and, for N = 3, e^-x (1 + x/2), x = r/D.
TEST(PdfCalculation, Envelopes) {
  Model m = Nickel(3.524, 0.5);
  pdf::PDF_Pattern p0 = Grid(0.5, 0.01, 1951);
  pdf::PDF_Calculation_State st;
  pdf::Calculate_PDF(m.phase, m.str, m.kinds, p0, st);
  pdf::PDF_Pattern p1 = p0;
  p1.Scale = 0.8f;
  p1.Qdamp = 0.05f;
  Model m1 = m;
  m1.phase.Xfract = 0.5f;
  m1.phase.sph_d = 30.0f;
  m1.phase.sph_n = 3;
  pdf::Calculate_PDF(m1.phase, m1.str, m1.kinds, p1, st);
  for (int k = 1; k <= p0.npts; k += 7) {
    double r = p0.r(k), x = r / 30.0;
    double f = 0.8 * 0.5 * std::exp(-0.5 * (0.05 * r) * (0.05 * r)) * std::exp(-x) * (1 + x / 2);
    EXPECT_NEAR(p1.Gcalc(k), f * p0.Gcalc(k), 1e-5 * (1 + std::fabs(p0.Gcalc(k))));
  }
}

// A pair of atoms without displacements keeps its area (its sigma never falls
// below one grid step, so the sampled Gaussian sums to its area); G(0) = 0.
TEST(PdfCalculation, SharpPairKeepsArea) {
  std::vector<Site> s = {{"A", 0, 0, 0, 0.0, 1}, {"B", 0.06, 0, 0, 0.0, 2}};
  Model m = Make_Model({50, 50, 50}, {90, 90, 90}, 1, s, {1, 1}, s, {1, 1});
  pdf::PDF_Pattern p = Grid(0.0, 0.01, 601);
  pdf::PDF_Calculation_State st;
  pdf::Calculate_PDF(m.phase, m.str, m.kinds, p, st);
  EXPECT_EQ(p.Gcalc(1), 0.0f);
  // Each atom sees the other once at 3 A: area (1 + 1)/2 = 1.
  EXPECT_NEAR(Peak_Area(p, m.phase.num_dens, 2.5, 3.5), 1.0, 1e-3);
}

TEST(PdfCalculation, RefusedPhases) {
  Model m = Nickel(3.524, 0.5);
  pdf::PDF_Pattern p = Grid(0.5, 0.01, 100);
  pdf::PDF_Calculation_State st;
  Model none = m;
  none.str.Supercell_Atoms.natoms = 0;
  pdf::init_err_pdf();
  pdf::Calculate_PDF(none.phase, none.str, none.kinds, p, st);
  EXPECT_TRUE(pdf::PDF_Error_Flag);
  Model orphan = m;
  orphan.str.Parent(3) = 2;  // no second atom in the asymmetric unit
  pdf::init_err_pdf();
  pdf::Calculate_PDF(orphan.phase, orphan.str, orphan.kinds, p, st);
  EXPECT_TRUE(pdf::PDF_Error_Flag);
  for (int k = 1; k <= p.npts; ++k) ASSERT_EQ(p.Gcalc(k), 0.0f);
}

// The termination filter against a direct discrete Fourier transform of the
// zero-padded G: components from nq = ceil(Qmax step (2n-1) / 2pi) on cut.
TEST(PdfCalculation, QmaxTermination) {
  const int n = 101;
  const float step = 0.05f;
  // 0.1: nq = 1, every component cut (the cut stops at the array's end).
  for (float qmax : {20.0f, 8.0f, 200.0f, 0.1f}) {
    korv::Array1<float> G(n);
    for (int k = 1; k <= n; ++k) {
      double r = 0.5 + step * (k - 1);
      G(k) = float(std::sin(2.5 * r) * std::exp(-0.1 * r) + 0.3 * std::sin(30.0 * r));
    }
    korv::Array1<float> H = G;
    pdf::Apply_Qmax_Termination(H, n, step, qmax);
    const int m = 2 * n - 1;
    int nq = int(std::ceil(qmax * step * m / (2 * pi)));
    std::vector<std::complex<double>> X(m);
    for (int f = 0; f < m; ++f)
      for (int k = 0; k < n; ++k) X[size_t(f)] += double(G(k + 1)) * std::polar(1.0, -2 * pi * f * k / m);
    if (nq <= n)
      for (int f = nq - 1; f <= std::min(2 * n - nq, m - 1); ++f) X[size_t(f)] = 0;
    for (int k = 0; k < n; ++k) {
      std::complex<double> v = 0;
      for (int f = 0; f < m; ++f) v += X[size_t(f)] * std::polar(1.0, 2 * pi * f * k / m);
      EXPECT_NEAR(H(k + 1), v.real() / m, 2e-5) << "Qmax " << qmax << " k " << k;
    }
  }
}

// A Qmax beyond the grid's highest component, however large, or not a
// number, cuts nothing.
TEST(PdfCalculation, QmaxBeyondTheGridCutsNothing) {
  const int n = 64;
  korv::Array1<float> G(n);
  for (int k = 1; k <= n; ++k) G(k) = float(std::sin(0.3 * k) + 0.2 * std::cos(2.9 * k));
  for (float qmax : {1.0e30f, std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
                     std::numeric_limits<float>::quiet_NaN()}) {
    korv::Array1<float> H = G;
    pdf::Apply_Qmax_Termination(H, n, 0.05f, qmax);
    for (int k = 1; k <= n; ++k) ASSERT_EQ(H(k), G(k)) << "Qmax " << qmax << " k " << k;
  }
}

// The update from the stored pairs follows new displacements, occupancies,
// small shifts and pattern settings: it matches the direct sum of the changed
// model (monoclinic, anisotropic) and a new full calculation.
TEST(PdfCalculation, UpdateFromStoredPairs) {
  std::vector<Site> s = {{"O1", 0.1, 0.2, 0.3, 0.0, 1, {0.010, 0.015, 0.020, 0.002, 0.003, 0.001}},
                         {"Si1", 0.6, 0.55, 0.8, 0.8, 2}};
  Model m = Make_Model({5.1, 6.2, 7.3}, {90, 104, 90}, 1, s, {1, 1}, s, {5.803, 4.1491});
  pdf::PDF_Pattern p = Grid(0.5, 0.01, 951);
  pdf::PDF_Calculation_State st;
  pdf::init_err_pdf();
  pdf::Calculate_PDF(m.phase, m.str, m.kinds, p, st);
  pdf::PDF_Pattern same = p;
  pdf::Update_PDF(m.phase, m.str, m.kinds, same, st);
  ASSERT_FALSE(pdf::PDF_Error_Flag);
  for (int k = 1; k <= p.npts; ++k) ASSERT_NEAR(same.Gcalc(k), p.Gcalc(k), 1e-5) << k;
  // Changed model: the oracle sees the same changes.
  Model c = m;
  c.super[1].biso = 1.1;
  c.super[0].u[0] = 0.013;
  c.super[1].x = 0.602;
  for (int j = 1; j <= 2; ++j) {
    c.str.Supercell_Atoms.atom(j).biso = float(c.super[size_t(j - 1)].biso);
    c.str.Supercell_Atoms.atom(j).x(1) = float(c.super[size_t(j - 1)].x);
    c.str.Supercell_Atoms.atom(j).u(1) = c.super[size_t(j - 1)].u.empty() ? 0.0f : float(c.super[size_t(j - 1)].u[0]);
    c.str.Atoms.atom(j) = c.str.Supercell_Atoms.atom(j);
    c.str.Atoms.atom(j).mult = 1;
  }
  pdf::PDF_Pattern up = p;
  pdf::Update_PDF(c.phase, c.str, c.kinds, up, st);
  double gmax = 0;
  double dev = Max_Deviation(up, Oracle_G(c, up), gmax);
  EXPECT_LT(dev, 1e-4 * gmax);
  // Pattern settings: Q damping and scale.
  up.Qdamp = 0.04f;
  up.Scale = 1.25f;
  pdf::PDF_Pattern full = up;
  pdf::Update_PDF(c.phase, c.str, c.kinds, up, st);
  pdf::PDF_Calculation_State st2;
  pdf::Calculate_PDF(c.phase, c.str, c.kinds, full, st2);
  for (int k = 1; k <= p.npts; ++k) ASSERT_NEAR(up.Gcalc(k), full.Gcalc(k), 1e-4 * gmax) << k;
  // The update applies the overall factor and the Q damping only: neither
  // the particle-size envelope nor the termination at Qmax.
  pdf::PDF_Pattern plain = up;
  pdf::Update_PDF(c.phase, c.str, c.kinds, plain, st);
  pdf::PDF_Phase_Type sized = c.phase;
  sized.sph_d = 20.0f;
  sized.sph_n = 3;
  pdf::PDF_Pattern cut = up;
  cut.Qmax_Term = true;
  cut.Qmax = 8.0f;
  pdf::Update_PDF(sized, c.str, c.kinds, cut, st);
  for (int k = 1; k <= p.npts; ++k) ASSERT_EQ(cut.Gcalc(k), plain.Gcalc(k)) << k;
  // Without a kept list the update refuses.
  pdf::PDF_Calculation_State counted;
  counted.Keep_Pairs = false;
  pdf::Calculate_PDF(c.phase, c.str, c.kinds, full, counted);
  pdf::init_err_pdf();
  pdf::Update_PDF(c.phase, c.str, c.kinds, full, counted);
  EXPECT_TRUE(pdf::PDF_Error_Flag);
}

// A cubic cell of 4 A: the origin, then the six translations of length 4,
// then the twelve of length 4 sqrt(2).
TEST(PdfCalculation, LatticeTranslations) {
  korv::Cell_Type cell;
  korv::set_crystal_cell(korv::Vec3f{{4, 4, 4}}, korv::Vec3f{{90, 90, 90}}, cell);
  std::vector<korv::Vec3f> list;
  pdf::Set_Lattice_Translations(cell, 5.0f, list);
  ASSERT_GT(list.size(), 19u);
  auto len = [](const korv::Vec3f& t) { return 4.0 * std::sqrt(t(1) * t(1) + t(2) * t(2) + t(3) * t(3)); };
  EXPECT_EQ(len(list[0]), 0.0);
  for (size_t k = 1; k <= 6; ++k) EXPECT_NEAR(len(list[k]), 4.0, 1e-6);
  for (size_t k = 7; k <= 18; ++k) EXPECT_NEAR(len(list[k]), 4.0 * std::sqrt(2.0), 1e-6);
  // Everything up to 5 + 4 sqrt(3) and nothing beyond.
  for (const auto& t : list) EXPECT_LE(len(t), 5.0 + 4.0 * std::sqrt(3.0) + 1e-4);
  int inside = 0;
  for (int i = -4; i <= 4; ++i)
    for (int j = -4; j <= 4; ++j)
      for (int k = -4; k <= 4; ++k)
        if (4.0 * std::sqrt(double(i * i + j * j + k * k)) <= 5.0 + 4.0 * std::sqrt(3.0)) ++inside;
  EXPECT_EQ(int(list.size()), inside);
  // Between 0 and 5 the same list, its count, and D = 4 sqrt(3) = 6.93.
  std::vector<korv::Vec3f> same;
  int n = 0;
  float D = 0;
  pdf::Set_Lattice_Translations(cell, 0.0f, 5.0f, n, same, &D);
  EXPECT_EQ(n, inside);
  EXPECT_NEAR(D, 4.0 * std::sqrt(3.0), 1e-5);
  ASSERT_EQ(same.size(), list.size());
  // dmin = 20 leaves out everything shorter than 20 - 6.93 but the origin.
  pdf::Set_Lattice_Translations(cell, 20.0f, 25.0f, n, same, &D);
  ASSERT_EQ(n, int(same.size()));
  EXPECT_EQ(len(same[0]), 0.0);
  EXPECT_GE(len(same[1]), 20.0 - 4.0 * std::sqrt(3.0) - 1e-4);
  int shell = 0;
  for (int i = -9; i <= 9; ++i)
    for (int j = -9; j <= 9; ++j)
      for (int k = -9; k <= 9; ++k) {
        const double l = 4.0 * std::sqrt(double(i * i + j * j + k * k));
        shell += l >= 20.0 - 4.0 * std::sqrt(3.0) && l <= 25.0 + 4.0 * std::sqrt(3.0);
      }
  EXPECT_EQ(n, shell + 1);
}

// Equal lengths come in the order the library's index sort gives them (a
// quicksort: not the order of generation), so that every caller walking the
// list meets the translations of a shell in one agreed order.
TEST(PdfCalculation, LatticeTranslationsInTheIndexSortsOrder) {
  korv::Cell_Type cell;
  korv::set_crystal_cell(korv::Vec3f{{4, 4, 4}}, korv::Vec3f{{90, 90, 90}}, cell);
  std::vector<korv::Vec3f> list;
  int n = 0;
  pdf::Set_Lattice_Translations(cell, 0.0f, 5.0f, n, list, nullptr);
  // The generation order of the text: origin, then i, j, k from -(na+2) up,
  // i outermost, with na = nint((5 + 4 sqrt 3) / 4) = 3.
  std::vector<korv::Vec3f> generated{korv::Vec3f{}};
  const double reach = 5.0 + 4.0 * std::sqrt(3.0);
  for (int i = -5; i <= 5; ++i)
    for (int j = -5; j <= 5; ++j)
      for (int k = -5; k <= 5; ++k) {
        const double v = 16.0 * (i * i + j * j + k * k);
        if (v >= 0.01 && v <= reach * reach) generated.push_back(korv::Vec3f{{float(i), float(j), float(k)}});
      }
  ASSERT_EQ(generated.size(), list.size());
  korv::Array1<float> keys(static_cast<int>(generated.size()));
  for (size_t e = 0; e < generated.size(); ++e) {
    const auto& t = generated[e];
    keys(static_cast<int>(e + 1)) = 16.0f * (t(1) * t(1) + t(2) * t(2) + t(3) * t(3));
  }
  korv::Array1<int> order(keys.size());
  korv::sort_r(keys, keys.size(), order);
  int moved = 0;
  for (size_t e = 0; e < list.size(); ++e) {
    const auto& want = generated[static_cast<size_t>(order(static_cast<int>(e + 1)) - 1)];
    EXPECT_TRUE(list[e](1) == want(1) && list[e](2) == want(2) && list[e](3) == want(3)) << e;
    // A stable sort would keep each shell in the order of generation.
    if (e > 0 && keys(order(static_cast<int>(e))) == keys(order(static_cast<int>(e + 1))) &&
        order(static_cast<int>(e)) > order(static_cast<int>(e + 1)))
      ++moved;
  }
  EXPECT_GT(moved, 0) << "the case does not tell the two sorts apart";
}

// The pairs file of Ni: one kind, the shells 12, 6, 24 of the first atom
// times its multiplicity 4.
TEST(PdfCalculation, PairsFile) {
  Model m = Nickel(3.524, 0.2);
  m.phase.Write_Pairs = true;
  m.phase.Num_Kinds = 1;
  korv::set_text(m.phase.Formula, "Ni");
  m.kinds.pair_label = {"Ni-Ni"};
  m.kinds.pair_power = korv::Array2<float>(1, 2, 28.0f);
  pdf::PDF_Pattern p = Grid(1.0, 0.01, 401);  // to 5 A
  pdf::PDF_Calculation_State st;
  pdf::Calculate_PDF(m.phase, m.str, m.kinds, p, st);
  ASSERT_EQ(st.Pairs_PDF.Nkinds, 1);
  const pdf::Pair_Kind_Type& k = st.Pairs_PDF.Kinds[0];
  ASSERT_GE(k.Ndist, 3);
  const int mult[3] = {12, 6, 24};
  for (int n = 1; n <= 3; ++n) {
    EXPECT_NEAR(k.Rij(n), 3.524 * std::sqrt(n / 2.0), 1e-4);
    EXPECT_EQ(k.Mult(n), 4 * mult[n - 1]) << n;  // the shell of the one atom, times its multiplicity 4
  }
  // The keys in their fixed fields: j bits 0-9, i 10-19, t 20-39, the fourth
  // value (kind, or summed multiplicity of a distance) 40-53.
  auto field = [](pdf::Pair_Key key, int shift, int bits) { return int((key >> shift) & ((1ll << bits) - 1)); };
  ASSERT_EQ(st.Pairs_PDF.Pair_Keys.size(), st.Pairs.size());
  for (size_t q = 0; q < st.Pairs.size(); ++q) {
    const pdf::Pair_Key key = st.Pairs_PDF.Pair_Keys[q];
    ASSERT_EQ(field(key, 0, 10), st.Pairs[q].j) << q;
    ASSERT_EQ(field(key, 10, 10), st.Pairs[q].i) << q;
    ASSERT_EQ(field(key, 20, 20), st.Pairs[q].t) << q;
    ASSERT_EQ(field(key, 40, 14), 1) << q;
    ASSERT_EQ(key >> 54, 0) << q;
  }
  EXPECT_EQ(field(k.Dist_Keys[0], 40, 14), 48);
  EXPECT_EQ(field(k.Dist_Keys[2], 40, 14), 96);
  ASSERT_TRUE(pdf::Write_Pairs_List(m.phase, m.kinds, st.Pairs_PDF, "ni_pairs.lst"));
  std::ifstream in("ni_pairs.lst");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "# List of generated pairs for given compound of formula: Ni");
  std::getline(in, line);
  EXPECT_EQ(line, "# Number of different kind of pairs:     1");
  // The kind's head: the numbers from column 11 over the label, whose first
  // eight characters stay, amp from column 36.
  while (std::getline(in, line) && line.rfind("# Label", 0) != 0) {
  }
  EXPECT_EQ(line, "# Label      bi          bj           amp");
  std::getline(in, line);
  ASSERT_EQ(line.size(), 47u) << line;
  EXPECT_EQ(line.substr(0, 2), "  ");
  EXPECT_EQ(line[34], ' ') << line;
  double v[3];
  ASSERT_EQ(pdf::Read_Free_Numbers(line.substr(10), v, 3), 3) << line;
  EXPECT_EQ(line.substr(10, 12), korv::io::fmt("(f12.6)", v[0])) << line;

  // A distance line: i6, t7, 2f12.6, t32, i5 (column 31 blank; a summed
  // multiplicity beyond five digits fills its field with asterisks).
  pdf::Pair_Histogram_Type hand;
  hand.Nkinds = 1;
  hand.Kinds.resize(1);
  pdf::Pair_Kind_Type& kh = hand.Kinds[0];
  kh.Kind_Num = 1;
  kh.Ndist = 3;
  kh.Rij = korv::Array1<float>(3, 2.4918f);
  kh.Fwhm = korv::Array1<float>(3, 0.125f);
  kh.Mult = korv::Array1<int>(3, 48);
  kh.Mult(2) = 99999;
  kh.Mult(3) = 100000;
  const korv::test::Scratch_Dir dir("pdf_pairs_list");
  const std::string listed = (dir.path / "hand.lst").string();
  ASSERT_TRUE(pdf::Write_Pairs_List(m.phase, m.kinds, hand, listed));
  std::ifstream hin(listed);
  std::vector<std::string> rows;
  while (std::getline(hin, line)) rows.push_back(line);
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[rows.size() - 3], "     1    2.491800    0.125000    48");
  EXPECT_EQ(rows[rows.size() - 2], "     2    2.491800    0.125000 99999");
  EXPECT_EQ(rows[rows.size() - 1], "     3    2.491800    0.125000 *****");
}

// A grid that ends before the window of every pair (Ni with B = 5, so wide
// peaks: the first shell at 2.49 A reaches down to about 0.7 A): each pair
// adds its Gaussian's value at the last point, which is the true tail of
// the peaks there (the direct sum); every other point is -4 pi rho0 r.
TEST(PdfCalculation, PairsBeyondTheGridAddTheirValueAtItsEnd) {
  Model m = Nickel(3.524, 5.0);
  pdf::PDF_Pattern p = Grid(0.1, 0.01, 51);  // 0.1 .. 0.6 A
  pdf::PDF_Calculation_State st;
  pdf::init_err_pdf();
  pdf::Calculate_PDF(m.phase, m.str, m.kinds, p, st);
  ASSERT_FALSE(pdf::PDF_Error_Flag) << pdf::PDF_Error_Message;
  const std::vector<double> oracle = Oracle_G(m, p);
  const double line_end = -4 * pi * m.phase.num_dens * p.r(p.npts);
  const double tail = oracle[size_t(p.npts - 1)] - line_end;
  ASSERT_GT(tail, 1e-6);  // the peaks' tails are there at 0.6 A
  EXPECT_NEAR(p.Gcalc(p.npts) - line_end, tail, 0.05 * tail);
  for (int k = 1; k < p.npts; ++k) EXPECT_NEAR(p.Gcalc(k), -4 * pi * m.phase.num_dens * p.r(k), 1e-6) << k;
  // The update from the stored pairs cuts each window to the grid: a pair
  // wholly beyond it adds nothing, so every point is -4 pi rho0 r.
  pdf::PDF_Pattern up = p;
  pdf::Update_PDF(m.phase, m.str, m.kinds, up, st);
  ASSERT_FALSE(pdf::PDF_Error_Flag) << pdf::PDF_Error_Message;
  for (int k = 1; k <= up.npts; ++k) EXPECT_NEAR(up.Gcalc(k), -4 * pi * m.phase.num_dens * up.r(k), 1e-6) << k;
}

// The Gaussian table of the pairs of Ni: each pair's window is the points
// within 2.12 FWHM of its distance (the update's window), its values the
// unit-area Gaussian there, and every Ni pair weighs 4 (site multiplicity 4,
// full sites), so sum 4 g / N / r - 4 pi rho0 r over the table is the G of
// the calculation (whose 2.15 FWHM add less than 1e-5 of a peak more).
TEST(PdfCalculation, AllGaussiansRebuildTheCalculation) {
  Model m = Nickel(3.524, 0.35);
  pdf::PDF_Pattern p = Grid(0.5, 0.01, 951);
  pdf::PDF_Calculation_State st;
  pdf::init_err_pdf();
  pdf::Calculate_PDF(m.phase, m.str, m.kinds, p, st);
  ASSERT_FALSE(pdf::PDF_Error_Flag);
  pdf::PDF_Gaussian_Table t;
  pdf::Calculate_All_Gaussians(p, st, t);
  const int np = int(st.Pairs.size());
  ASSERT_EQ(t.First.size(), np);
  std::vector<double> S(size_t(p.npts), 0.0);
  int inside = 0;
  for (int q = 1; q <= np; ++q) {
    const pdf::PDF_Pair& pr = st.Pairs[size_t(q - 1)];
    const double reach = 2.12 * pr.fwhm;
    const int a = t.First(q), b = t.Last(q);
    if (a <= b) {
      EXPECT_GE(p.r(a), pr.r - reach - 1e-5);
      if (a > 1) {
        EXPECT_LT(p.r(a - 1), pr.r - reach);
      }
      EXPECT_LE(p.r(b), pr.r + reach + 1e-5);
      if (b < p.npts) {
        EXPECT_GT(p.r(b + 1), pr.r + reach);
      }
    }
    double area = 0;
    for (int k = a; k <= b; ++k) {
      const double x = p.r(k) - pr.r, g = t.Values[size_t(t.Offset(q) + k - a)];
      const double want = 2 * std::sqrt(std::log(2.0) / pi) / pr.fwhm * std::exp(-4 * std::log(2.0) * x * x / (pr.fwhm * pr.fwhm));
      ASSERT_NEAR(g, want, 1e-5 * want + 1e-7);
      S[size_t(k - 1)] += 4.0 * g;
      area += g * 0.01;
    }
    // A peak well inside the grid keeps its area (+-2.12 FWHM hold 99.99 %).
    if (a > 1 && b < p.npts) {
      ++inside;
      EXPECT_NEAR(area, 1.0, 2e-3) << q;
    }
  }
  EXPECT_GT(inside, 100);
  double gmax = 0;
  for (int k = 1; k <= p.npts; ++k) gmax = std::max(gmax, double(std::fabs(p.Gcalc(k))));
  for (int k = 1; k <= p.npts; ++k) {
    const double G = S[size_t(k - 1)] / 4 / p.r(k) - 4 * pi * m.phase.num_dens * p.r(k);
    ASSERT_NEAR(G, p.Gcalc(k), 1e-4 * gmax) << k;
  }
  // No pairs: an empty table.
  pdf::PDF_Calculation_State none;
  pdf::Calculate_All_Gaussians(p, none, t);
  EXPECT_EQ(t.First.size(), 0);
  EXPECT_TRUE(t.Values.empty());
}

}  // namespace pdf_calculation_test
