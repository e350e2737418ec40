// Bond-valence energy landscape and bond-valence sum maps.
//
// Energies are checked against the pair formulas evaluated here in double
// precision: Morse D0 [(exp(alpha (Rmin - d)) - 1)^2 - 1] and the screened
// Coulomb 14.399645 q q' / sqrt(n n') (erfc(d/rho)/d - erfc(dmax/rho)/dmax),
// rho = 0.74 (r + r') (Adams & Rao, Phys. Status Solidi A 208 (2011) 1746),
// with principal quantum numbers from the periods of the elements (Li 2,
// Na 3, Mg 3).  The triclinic case sums over every lattice image in a box
// far wider than the cutoff, with its own orthogonalisation of the cell.
#include "korv_bond_valence_maps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_atoms.h"
#include "korv_bond_valence.h"
#include "korv_bond_valence_parameters.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"
#include "korv_test_bond_valence.h"
#include "korv_test_files.h"
#include "korv_test_lines.h"
#include "korv_text.h"

namespace korv {
namespace korv_bond_valence_maps_test {

using korv::test::Ion_Site;
using korv::test::make_species;

using korv::test::line_array;

using korv::test::read_lines;

int species_of(const Atom_Species_List_Type& A, const char* label) {
  for (int i = 1; i <= A.nspecies; ++i)
    if (text_equal(A.species(i), label)) return i;
  ADD_FAILURE() << "no species " << label;
  return 1;
}

double morse(double D0, double Rm, double alpha, double d) {
  const double e = std::exp(alpha * (Rm - d)) - 1.0;
  return D0 * (e * e - 1.0);
}

double screened_coulomb(double qq, double nn, double rho, double d, double dmax) {
  return 14.399645 * qq / std::sqrt(nn) * (std::erfc(d / rho) / d - std::erfc(dmax / rho) / dmax);
}

// One O-2 at the origin of a 30 A P1 cell, the test ion Li+1 elsewhere and,
// optionally, a Na+1 at (0.5, 0, 0).  Morse Li-O: D0 0.98 eV, Rmin 3.0 A,
// alpha 1.9 / A.
struct Lonely_Ion {
  Atom_Species_List_Type A;
  Cell_Type cell;
  Space_Group_Type spg;
};

Lonely_Ion lonely_ion(bool with_sodium) {
  Lonely_Ion L;
  std::vector<Ion_Site> sites = {{"Li1", "Li", 0.5f, 0.5f, 0.5f, 1.0f}, {"O1", "O", 0.0f, 0.0f, 0.0f, -2.0f}};
  if (with_sodium) sites.push_back({"Na1", "Na", 0.5f, 0.0f, 0.0f, 1.0f});
  L.A = make_species(sites);
  Set_BVEL_Species_Tables(L.A);
  Array1<std::string> user = line_array({"Li+1 O-2 6.0 1.17 5.0 0.98 3.0 1.9"});
  Set_BVEL_User_Parameters(L.A, 1, user);
  EXPECT_FALSE(BondValence_Error_Flag) << BondValence_Error_Message;
  set_crystal_cell(Vec3f{{30.0f, 30.0f, 30.0f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, L.cell);
  Set_SpaceGroup("P 1", L.spg);
  return L;
}

TEST(CalcBVELMap, SingleCounterIonGivesTheMorseCurve) {
  Lonely_Ion L = lonely_ion(false);
  Array3<float> E;
  Calc_BVEL_Map(L.A, L.spg, L.cell, "lonely", 10, 10, 10, "Li+1", 8.0f, std::nullopt, nullptr, nullptr, nullptr, false,
                &E);
  ASSERT_FALSE(BondValence_Error_Flag) << BondValence_Error_Message;
  ASSERT_EQ(E.extent(1), 10);
  struct Case {
    int i, j, k;
    double d;  // A from the O at the origin (grid step 3 A)
  } cases[] = {{2, 1, 1, 3.0},  {3, 1, 1, 6.0},   {2, 2, 1, 3.0 * std::sqrt(2.0)}, {2, 2, 2, 3.0 * std::sqrt(3.0)},
               {10, 1, 1, 3.0}, {1, 1, 1, 1.0e-4}};
  for (const Case& c : cases) {
    const double want = morse(0.98, 3.0, 1.9, c.d);
    EXPECT_NEAR(E(c.i, c.j, c.k), want, 5e-6 * std::fabs(want) + 2e-6) << c.i << c.j << c.k;
  }
  EXPECT_NEAR(E(2, 1, 1), -0.98, 1e-6);  // the minimum -D0 at Rmin
  EXPECT_EQ(E(4, 1, 1), 0.0f);           // 9 A: beyond the cutoff
  EXPECT_EQ(E(6, 6, 6), 0.0f);

  // Point list: x fastest, contributions counted within the cutoff only.
  const std::vector<std::string> M = read_lines("lonely.map");
  size_t head = 0;
  while (head < M.size() && M[head].find("Energy(eV)") == std::string::npos) ++head;
  ASSERT_LT(head, M.size());
  ASSERT_EQ(M.size(), head + 1 + 1000);
  EXPECT_EQ(M[head + 2].substr(0, 30), "   0.10000   0.00000   0.00000");
  EXPECT_EQ(M[head + 2].substr(44), "           1");
  EXPECT_EQ(M[head + 4].substr(44), "           0");  // (0.3, 0, 0): 9 A
  EXPECT_EQ(M[head + 11].substr(0, 30), "   0.00000   0.10000   0.00000");
}

TEST(CalcBVELMap, LikeIonGivesTheShiftedScreenedCoulombTerm) {
  Lonely_Ion L = lonely_ion(true);
  Array3<float> E;
  const float dmax = 8.0f;
  Calc_BVEL_Map(L.A, L.spg, L.cell, "coulomb", 10, 10, 10, "LI+1", dmax, std::nullopt, nullptr, nullptr, nullptr,
                std::nullopt, &E);
  ASSERT_FALSE(BondValence_Error_Flag) << BondValence_Error_Message;
  const double rho = 0.74 * (L.A.radius(species_of(L.A, "LI+1")) + L.A.radius(species_of(L.A, "NA+1")));
  // (0.6, 0, 0) and (0.6, 0.1, 0): 3 and sqrt(18) A from Na, 12 A or more from O.
  EXPECT_NEAR(E(7, 1, 1), screened_coulomb(1.0, 2.0 * 3.0, rho, 3.0, dmax), 1e-5);
  EXPECT_NEAR(E(7, 2, 1), screened_coulomb(1.0, 6.0, rho, std::sqrt(18.0), dmax), 1e-5);
  EXPECT_GT(E(7, 1, 1), 0.0f);
  EXPECT_NEAR(E(8, 1, 1), screened_coulomb(1.0, 6.0, rho, 6.0, dmax), 1e-5);
}

// Cartesian frame of a cell (a along x, b in the xy plane), built here.
struct Frame {
  double m[3][3];  // columns a, b, c
  Frame(double a, double b, double c, double al, double be, double ga) {
    const double r = M_PI / 180.0;
    const double ca = std::cos(al * r), cb = std::cos(be * r), cg = std::cos(ga * r), sg = std::sin(ga * r);
    const double cy = (ca - cb * cg) / sg;
    const double cz = std::sqrt(1.0 - cb * cb - cy * cy);
    const double col[3][3] = {{a, 0, 0}, {b * cg, b * sg, 0}, {c * cb, c * cy, c * cz}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] = col[j][i];
  }
  double dist(const double f[3]) const {
    double s = 0.0;
    for (int i = 0; i < 3; ++i) {
      const double x = m[i][0] * f[0] + m[i][1] * f[1] + m[i][2] * f[2];
      s += x * x;
    }
    return std::sqrt(s);
  }
};

struct Triclinic {
  Atom_Species_List_Type A;
  Cell_Type cell;
  Space_Group_Type spg;
  Frame frame{4.3, 5.2, 6.1, 68.0, 79.0, 128.0};
};

Triclinic triclinic() {
  Triclinic T;
  T.A = make_species({{"Li1", "Li", 0.3f, 0.6f, 0.1f, 1.0f},
                      {"O1", "O", 0.1f, 0.2f, 0.3f, -2.0f},
                      {"O2", "O", 0.7f, 0.45f, 0.85f, -2.0f},
                      {"Mg1", "Mg", 0.55f, 0.05f, 0.6f, 2.0f}});
  Set_BVEL_Species_Tables(T.A);
  Array1<std::string> user = line_array({"Li+1 O-2 6.0 1.17 5.0 0.98 1.95 1.9"});
  Set_BVEL_User_Parameters(T.A, 1, user);
  Set_BV_Species_Tables(T.A);
  Array1<std::string> bv = line_array({"Li+1 O-2 1.466 0.37"});
  Set_BV_User_Parameters(T.A, 1, bv);
  EXPECT_FALSE(BondValence_Error_Flag) << BondValence_Error_Message;
  set_crystal_cell(Vec3f{{4.3f, 5.2f, 6.1f}}, Vec3f{{68.0f, 79.0f, 128.0f}}, T.cell);
  Set_SpaceGroup("P 1", T.spg);
  return T;
}

// Energy and bond-valence sum of Li+1 at p from every image with
// translations in -reach..reach (or, with old_reach, the range that a reach
// of dmax/a per axis gives).
struct Brute {
  double energy = 0.0, bvs = 0.0;
};
Brute brute_force(const Triclinic& T, const double p[3], double dmax, bool old_reach) {
  Brute b;
  const double cell_len[3] = {4.3, 5.2, 6.1};
  int lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    if (old_reach) {
      const double u = dmax / cell_len[a], c = p[a];
      lo[a] = (c - u > 0) ? static_cast<int>(std::trunc(c - u)) : static_cast<int>(std::trunc(c - u)) - 1;
      hi[a] = static_cast<int>(std::trunc(c + u));
    } else {
      lo[a] = -9;
      hi[a] = 9;
    }
  }
  const int li = species_of(T.A, "LI+1");
  const double r_li = T.A.radius(li), r_mg = T.A.radius(species_of(T.A, "MG+2"));
  for (int n = 2; n <= 4; ++n) {
    const Atom_Type& at = T.A.atom(n);
    for (int t1 = lo[0]; t1 <= hi[0]; ++t1)
      for (int t2 = lo[1]; t2 <= hi[1]; ++t2)
        for (int t3 = lo[2]; t3 <= hi[2]; ++t3) {
          const double f[3] = {at.x(1) + t1 - p[0], at.x(2) + t2 - p[1], at.x(3) + t3 - p[2]};
          const double d = std::max(T.frame.dist(f), 1e-4);
          if (d > dmax) continue;
          if (at.charge < 0) {
            b.energy += morse(0.98, 1.95, 1.9, d);
            b.bvs += std::exp((1.466 - d) / 0.37);
          } else {
            b.energy += screened_coulomb(2.0, 2.0 * 3.0, 0.74 * (r_li + r_mg), d, dmax);
          }
        }
  }
  return b;
}

std::vector<float> density_values(const std::string& name) {
  const std::vector<std::string> M = read_lines(name);
  std::vector<float> v;
  size_t k = 0;
  while (k < M.size() && M[k] != "DENSITY_MAP") ++k;
  for (++k; k < M.size(); ++k) {
    std::istringstream in(M[k]);
    float x;
    while (in >> x) v.push_back(x);
  }
  return v;
}

TEST(CalcBVELMap, IonWithoutPrincipalQuantumNumberIsUnscreened) {
  // NE+1 has no entry in the ion table: its Coulomb term against Li+1 is
  // taken without the 1/sqrt(n n') factor instead of dividing by zero.
  Atom_Species_List_Type A = make_species({{"Li1", "Li", 0.5f, 0.5f, 0.5f, 1.0f},
                                           {"O1", "O", 0.0f, 0.0f, 0.0f, -2.0f},
                                           {"Ne1", "Ne", 0.5f, 0.0f, 0.0f, 1.0f}});
  Array1<std::string> user = line_array({"Li+1 O-2 6.0 1.17 5.0 0.98 3.0 1.9", "Ne+1 O-2 6.0 1.17 5.0 0.98 3.0 1.9"});
  Set_BVEL_Species_Tables(A, 2, &user);
  Set_BVEL_User_Parameters(A, 2, user);
  Init_Err_Bond_Valence();
  Cell_Type cell;
  set_crystal_cell(Vec3f{{30.0f, 30.0f, 30.0f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, cell);
  Space_Group_Type spg;
  Set_SpaceGroup("P 1", spg);
  Array3<float> E;
  Calc_BVEL_Map(A, spg, cell, "neon", 10, 10, 10, "Li+1", 8.0f, std::nullopt, nullptr, nullptr, nullptr, std::nullopt,
                &E);
  ASSERT_FALSE(BondValence_Error_Flag) << BondValence_Error_Message;
  const double rho = 0.74 * (A.radius(species_of(A, "LI+1")) + A.radius(species_of(A, "NE+1")));
  EXPECT_NEAR(E(7, 1, 1), screened_coulomb(1.0, 1.0, rho, 3.0, 8.0), 1e-5);
  for (size_t m = 0; m < E.size(); ++m) EXPECT_TRUE(std::isfinite(E.data()[m]));
}

TEST(CalcBVELMap, TriclinicCellMatchesAllImagesSum) {
  Triclinic T = triclinic();
  const float dmax = 6.0f;
  const int n1 = 8, n2 = 10, n3 = 12;
  Array3<float> E;
  Calc_BVEL_Map(T.A, T.spg, T.cell, "triclinic", n1, n2, n3, "Li+1", dmax, std::nullopt, nullptr, nullptr, nullptr,
                std::nullopt, &E);
  ASSERT_FALSE(BondValence_Error_Flag) << BondValence_Error_Message;
  Calc_BVS_Map(T.A, T.spg, T.cell, "triclinic", n1, n2, n3, "Li+1", dmax);
  ASSERT_FALSE(BondValence_Error_Flag) << BondValence_Error_Message;
  const std::vector<float> S = density_values("triclinic.map");
  ASSERT_EQ(S.size(), static_cast<size_t>(n1 * n2 * n3));

  const int points[][3] = {{1, 1, 1}, {2, 5, 7}, {8, 10, 12}, {5, 1, 9}, {4, 7, 3}, {7, 3, 11}};
  bool old_reach_misses = false;
  for (const auto& g : points) {
    const double p[3] = {(g[0] - 1.0) / n1, (g[1] - 1.0) / n2, (g[2] - 1.0) / n3};
    const Brute full = brute_force(T, p, dmax, false);
    const Brute old = brute_force(T, p, dmax, true);
    if (std::fabs(old.energy - full.energy) > 1e-2) old_reach_misses = true;
    EXPECT_NEAR(E(g[0], g[1], g[2]), full.energy, 2e-4 * std::fabs(full.energy) + 2e-4) << g[0] << g[1] << g[2];
    const size_t m = static_cast<size_t>((g[0] - 1) + n1 * ((g[1] - 1) + n2 * (g[2] - 1)));
    EXPECT_NEAR(S[m], full.bvs, 2e-4 * full.bvs + 1e-4) << g[0] << g[1] << g[2];  // g14.5: 5 digits
  }
  // The cell is oblique enough that a reach of dmax/a per axis loses images.
  EXPECT_TRUE(old_reach_misses);
}

TEST(CalcBVELMap, FluoriteCellExpandedFromItsGroup) {
  // ZrO2 in Fm-3m from its two sites; the cell written out here: Zr on the
  // four F-centring points, O on the eight points (1/4 or 3/4, ...).
  Atom_Species_List_Type A = make_species({{"Zr", "Zr", 0.0f, 0.0f, 0.0f, 4.0f},
                                           {"O", "O", 0.25f, 0.25f, 0.25f, -2.0f},
                                           {"Li", "Li", 0.5f, 0.5f, 0.5f, 1.0f}});
  Array1<std::string> user = line_array({"Li+1 O-2 6.0 1.17 5.0 0.98 1.95 1.9", "Zr+4 O-2 8.0 1.93 6.0 1.5 2.2 1.8"});
  Set_BVEL_Species_Tables(A, 2, &user);
  Set_BVEL_User_Parameters(A, 2, user);
  Init_Err_Bond_Valence();
  Cell_Type cell;
  set_crystal_cell(Vec3f{{5.09f, 5.09f, 5.09f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, cell);
  Space_Group_Type spg;
  Set_SpaceGroup("F m -3 m", spg);
  const float dmax = 6.0f;
  const int n = 8;
  Array3<float> E;
  Calc_BVEL_Map(A, spg, cell, "fluorite", n, n, n, "Li+1", dmax, std::nullopt, nullptr, nullptr, nullptr, std::nullopt,
                &E);
  ASSERT_FALSE(BondValence_Error_Flag) << BondValence_Error_Message;

  std::vector<std::array<double, 3>> zr, o;
  for (const auto& f : {std::array<double, 3>{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}}) zr.push_back(f);
  for (double x : {0.25, 0.75})
    for (double y : {0.25, 0.75})
      for (double z : {0.25, 0.75}) o.push_back({x, y, z});
  const double a = 5.09;
  const double rho = 0.74 * (A.radius(species_of(A, "LI+1")) + A.radius(species_of(A, "ZR+4")));
  const int points[][3] = {{5, 5, 5}, {1, 1, 1}, {3, 3, 3}, {4, 2, 7}, {2, 5, 8}};
  for (const auto& g : points) {
    const double p[3] = {(g[0] - 1.0) / n, (g[1] - 1.0) / n, (g[2] - 1.0) / n};
    double want = 0.0;
    for (int t1 = -3; t1 <= 3; ++t1)
      for (int t2 = -3; t2 <= 3; ++t2)
        for (int t3 = -3; t3 <= 3; ++t3) {
          auto dist = [&](const std::array<double, 3>& f) {
            const double dx = (f[0] + t1 - p[0]) * a, dy = (f[1] + t2 - p[1]) * a, dz = (f[2] + t3 - p[2]) * a;
            return std::max(std::sqrt(dx * dx + dy * dy + dz * dz), 1e-4);
          };
          for (const auto& f : o) {
            const double d = dist(f);
            if (d <= dmax) want += morse(0.98, 1.95, 1.9, d);
          }
          for (const auto& f : zr) {
            const double d = dist(f);
            if (d <= dmax) want += screened_coulomb(4.0, 2.0 * 5.0, rho, d, dmax);  // Li period 2, Zr period 5
          }
        }
    EXPECT_NEAR(E(g[0], g[1], g[2]), want, 3e-5 * std::fabs(want) + 3e-4) << g[0] << g[1] << g[2];
  }
}

TEST(CalcBVELMap, GridLinesVolumeAndFiles) {
  Lonely_Ion L = lonely_ion(false);
  std::remove("one.map");
  Calc_BVEL_Map(L.A, L.spg, L.cell, "one", 1, 1, 1, "Li+1", 8.0f, std::nullopt, nullptr, nullptr, nullptr, true);
  const std::vector<std::string> M = read_lines("one.map");
  bool grid = false;
  for (size_t k = 0; k + 1 < M.size(); ++k)
    if (M[k] == "GRID      1     1     1     0     0     0     0     0     0") grid = (M[k + 1] == "DENSITY_MAP");
  EXPECT_TRUE(grid);
  // Head of the file, the pair block of Li+1 / O-2 and the atom lines, from
  // the layouts a; a,3f12.4,3x,3f8.3; 2(a,i3,a,a4); 3(a,f9.5); ...
  ASSERT_GE(M.size(), 14u);
  char radii[128];
  std::snprintf(radii, sizeof radii, "   Cation (Eff. radius): LI+1(%6.3f)      Anion  (Eff. radius): O-2 (%6.3f)",
                L.A.radius(1), L.A.radius(2));
  const std::vector<std::string> head = {
      "BVEL Map Calculations using Valtrix Program",
      "BVEL Map for species LI+1",
      "CELL      30.0000     30.0000     30.0000     90.000  90.000  90.000",
      "SPGR  P 1",
      " => Global distance cutoff:    8.0000 angstroms",
      " Bond-Valence Energy parameters (D0,Rmin,alpha) for Morse Potential:  D0*[{exp(alpha(dmin-d))-1}^2-1]",
      "   (data read from internal table or provided by the user)",
      "",
      "   Type  1: LI+1 with type  2: O-2 ",
      "    D0  =  0.98000       Rmin =  3.00000  Alpha =  1.90000",
      "  Av. Coord.=  6.00000    R0  =  1.17000   R-cutoff =  5.00000   => Reference: Unknown",
      radii,
      "",
      "   Principal Quantum Number (test ion):   2 for species: Li+1"};
  for (size_t k = 0; k < head.size(); ++k) EXPECT_EQ(M[k], head[k]);
  bool listed = false, expanded = false;
  for (size_t k = 0; k + 1 < M.size(); ++k) {
    if (M[k].rfind("Atom     O1  O   ", 0) == 0) {
      listed = true;
      EXPECT_EQ(M[k].substr(19), "     0.00000     0.00000     0.00000     0.00000     1.00000     1.00000");
    }
    if (M[k].rfind("    1 Atom     O1  O", 0) == 0) {
      expanded = true;
      EXPECT_EQ(M[k].substr(22, 12), "     0.00000");
    }
  }
  EXPECT_TRUE(listed);
  EXPECT_TRUE(expanded);
  // The test species is neither listed nor expanded.
  for (const std::string& l : M) EXPECT_EQ(l.find("Atom Li1"), std::string::npos) << l;

  // 2 x 2 x 2: eight points, x fastest.
  Calc_BVEL_Map(L.A, L.spg, L.cell, "two", 2, 2, 2, "Li+1", 8.0f, std::nullopt, nullptr, nullptr, nullptr, false);
  const std::vector<std::string> P = read_lines("two.map");
  ASSERT_GE(P.size(), 9u);
  const char* order[8] = {"   0.00000   0.00000   0.00000", "   0.50000   0.00000   0.00000",
                          "   0.00000   0.50000   0.00000", "   0.50000   0.50000   0.00000",
                          "   0.00000   0.00000   0.50000", "   0.50000   0.00000   0.50000",
                          "   0.00000   0.50000   0.50000", "   0.50000   0.50000   0.50000"};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(P[P.size() - 8 + k].substr(0, 30), order[k]);

  // Without map_out: the grid file only.
  std::remove("nomap.map");
  Calc_BVEL_Map(L.A, L.spg, L.cell, "nomap", 2, 2, 2, "Li+1", 8.0f);
  EXPECT_FALSE(io::file_exists("nomap.map"));
  EXPECT_TRUE(io::file_exists("nomap_bvel.pgrid"));

  // delta 0: at least the minimum itself, at least one grid cell of volume.
  float vol = -1.0f, emin = 1.0f;
  int npix = -1;
  Calc_BVEL_Map(L.A, L.spg, L.cell, "window", 10, 10, 10, "Li+1", 8.0f, 0.0f, &vol, &emin, &npix);
  EXPECT_NEAR(emin, -0.98, 1e-5);
  EXPECT_EQ(npix, 6);  // the six points 3 A from the O along +-a, +-b, +-c
  EXPECT_NEAR(vol, 6.0 * 27.0, 1e-3);

  // Without delta the results stay as they were and no volume block is written.
  vol = -2.0f;
  emin = -2.0f;
  Calc_BVEL_Map(L.A, L.spg, L.cell, "nodelta", 4, 4, 4, "Li+1", 8.0f, std::nullopt, &vol, &emin, nullptr, true);
  EXPECT_EQ(vol, -2.0f);
  EXPECT_EQ(emin, -2.0f);
  for (const std::string& l : read_lines("nodelta.map")) EXPECT_EQ(l.find("Value of delta"), std::string::npos);
}

TEST(CalcBVELMap, CaseOfTheLabelAndUnknownIons) {
  Lonely_Ion L = lonely_ion(false);
  Array3<float> E1, E2;
  Calc_BVEL_Map(L.A, L.spg, L.cell, "case1", 4, 4, 4, "li+1", 8.0f, std::nullopt, nullptr, nullptr, nullptr,
                std::nullopt, &E1);
  Calc_BVEL_Map(L.A, L.spg, L.cell, "case2", 4, 4, 4, "LI+1", 8.0f, std::nullopt, nullptr, nullptr, nullptr,
                std::nullopt, &E2);
  EXPECT_FALSE(BondValence_Error_Flag);
  EXPECT_TRUE(E1 == E2);

  std::remove("potassium_bvel.pgrid");
  float vol = -5.0f;
  Calc_BVEL_Map(L.A, L.spg, L.cell, "potassium", 4, 4, 4, "K+1 ", 8.0f, 0.1f, &vol, nullptr, nullptr, std::nullopt,
                &E1);
  EXPECT_TRUE(BondValence_Error_Flag);
  EXPECT_EQ(std::string(trimmed(BondValence_Error_Message)), "The point atom K+1  is not in the Species Table");
  EXPECT_TRUE(E1.empty());
  EXPECT_EQ(vol, -5.0f);
  EXPECT_FALSE(io::file_exists("potassium_bvel.pgrid"));
  Init_Err_Bond_Valence();
  Calc_BVS_Map(L.A, L.spg, L.cell, "potassium", 4, 4, 4, "K+1 ", 8.0f);
  EXPECT_TRUE(BondValence_Error_Flag);
  Init_Err_Bond_Valence();
}

TEST(CalcBVSMap, KeptPointsVolumeUnitsAndFreeUnit) {
  Lonely_Ion L = lonely_ion(false);
  Set_BV_Species_Tables(L.A);
  Array1<std::string> bv = line_array({"Li+1 O-2 1.466 0.37"});
  Set_BV_User_Parameters(L.A, 1, bv);
  // Hold unit 63 open on a file of our own during the call.
  io::open_unit(63, "held_open.txt", io::OpenSpec{io::FileStatus::Replace, io::FileAction::Write});
  io::write_line(63, "mine");
  float vol = -1.0f;
  // Sums of Li at 3, 4.24 A from the O: exp((1.466 - d)/0.37) is 0.0158 at 3 A.
  const double s3 = std::exp((1.466 - 3.0) / 0.37);
  Calc_BVS_Map(L.A, L.spg, L.cell, "sums", 10, 10, 10, "Li+1", 8.0f, static_cast<float>(1.0 - s3 + 1e-4), &vol);
  ASSERT_FALSE(BondValence_Error_Flag) << BondValence_Error_Message;
  EXPECT_TRUE(io::unit_connected(63));
  io::write_line(63, "still mine");
  io::close_unit(63);
  const std::vector<std::string> H = read_lines("held_open.txt");
  ASSERT_EQ(H.size(), 2u);

  // Only the six points 3 A from the O (sum s3, |s3 - 1| <= delta) are kept.
  const std::vector<float> S = density_values("sums.map");
  ASSERT_EQ(S.size(), 1000u);
  int kept = 0;
  for (float v : S)
    if (v != 0.0f) {
      ++kept;
      EXPECT_NEAR(v, s3, 1e-5);
    }
  EXPECT_EQ(kept, 6);
  EXPECT_NEAR(vol, 6.0 * 27.0, 1e-3);
  bool units = false;
  for (const std::string& l : read_lines("sums.map"))
    if (l.rfind("Value of delta for volumen calculation:", 0) == 0) {
      units = true;
      // The energy map's unit text, though delta is a valence tolerance here.
      EXPECT_EQ(l.substr(39), "    0.9843 eV") << l;
    }
  EXPECT_TRUE(units);
}

// Favourable entries "#   r  Position: (x, y, z)  Valence: v" of a sum map.
std::vector<std::vector<double>> favourable(const std::string& name, bool& header) {
  std::vector<std::vector<double>> out;
  header = false;
  for (const std::string& l : read_lines(name)) {
    if (l.rfind("! List ot favourable positions for inserting the species LI+1", 0) == 0) header = true;
    if (l.rfind("#", 0) != 0) continue;
    std::string t = l;
    for (char& c : t)
      if (c == '(' || c == ')' || c == ':' || c == '#') c = ' ';
    std::istringstream in(t);
    int r;
    std::string w1, w2;
    double x, y, z, v;
    in >> r >> w1 >> x >> y >> z >> w2 >> v;
    out.push_back({x, y, z, v});
  }
  return out;
}

TEST(CalcBVSMap, FavourablePositions) {
  // Along a (0.5 A steps) the sum exp((3.5245 - d)/10.75) of the O at the
  // origin deviates from 1 by 0.10 at 2.5 A, 0.05 at 3 A, 0.002 at 3.5 A,
  // 0.043 at 4 A, 0.087 at 4.5 A, 0.129 at 5 A and 0.152 at 2 A.  Each point
  // replaces the first entry within 0.8 A when it deviates less: from the
  // origin side 2.5 -> 3.0 -> 3.5 stay one entry, 4.5 A starts another; the
  // image at x = 30 gives 5.0 -> 4.5 -> 4.0 -> 3.5 A (x = 26.5 A), and then
  // 2.5 A (x = 27.5 A), 1 A from that entry, a fourth one.
  Lonely_Ion L = lonely_ion(false);
  Set_BV_Species_Tables(L.A);
  Array1<std::string> bv = line_array({"Li+1 O-2 3.5245 10.75"});
  Set_BV_User_Parameters(L.A, 1, bv);
  ASSERT_FALSE(BondValence_Error_Flag) << BondValence_Error_Message;
  Calc_BVS_Map(L.A, L.spg, L.cell, "favourable", 60, 1, 1, "Li+1", 8.0f);
  bool header = false;
  std::vector<std::vector<double>> F = favourable("favourable.map", header);
  EXPECT_TRUE(header);
  ASSERT_EQ(F.size(), 4u);
  std::vector<double> xs = {F[0][0], F[1][0]};
  std::sort(xs.begin(), xs.end());
  EXPECT_NEAR(xs[0], 3.5 / 30.0, 6e-6);  // the two best, in either order
  EXPECT_NEAR(xs[1], 26.5 / 30.0, 6e-6);
  EXPECT_NEAR(F[2][0], 4.5 / 30.0, 6e-6);  // sorted by deviation: 0.087 last
  EXPECT_NEAR(F[2][3], std::exp((3.5245 - 4.5) / 10.75), 6e-4);
  EXPECT_NEAR(F[3][0], 27.5 / 30.0, 6e-6);
  EXPECT_NEAR(F[3][3], std::exp((3.5245 - 2.5) / 10.75), 6e-4);

  // Capacity ndimx = 4: two O, four points 3 A from each (s = 1 there);
  // the first four met (z outermost) are kept: (0,.1,0), (0,.9,0), (0,0,.1)
  // and (.5,.5,.4); (0,0,.9) and the rest around O2 come too late.
  Atom_Species_List_Type A = make_species({{"Li1", "Li", 0.25f, 0.25f, 0.25f, 1.0f},
                                           {"O1", "O", 0.0f, 0.0f, 0.0f, -2.0f},
                                           {"O2", "O", 0.5f, 0.5f, 0.5f, -2.0f}});
  Set_BV_Species_Tables(A);
  Array1<std::string> unit_bond = line_array({"Li+1 O-2 3.0 0.37"});
  Set_BV_User_Parameters(A, 1, unit_bond);
  Calc_BVS_Map(A, L.spg, L.cell, "capacity", 4, 30, 30, "Li+1", 8.0f);
  F = favourable("capacity.map", header);
  ASSERT_EQ(F.size(), 4u);
  double zsum = 0.0, xsum = 0.0;
  for (const auto& e : F) {
    EXPECT_NEAR(e[3], 1.0, 1e-3);
    xsum += e[0];
    zsum += e[2];
  }
  EXPECT_NEAR(xsum, 0.5, 1e-5);
  EXPECT_NEAR(zsum, 0.5, 1e-5);

  // vol is left alone without delta.
  float vol = -3.0f;
  Calc_BVS_Map(L.A, L.spg, L.cell, "favourable", 60, 1, 1, "Li+1", 8.0f, std::nullopt, &vol);
  EXPECT_EQ(vol, -3.0f);

  // No candidate at all: the header alone.
  Array1<std::string> weak = line_array({"Li+1 O-2 0.5 0.37"});
  Set_BV_User_Parameters(L.A, 1, weak);
  Calc_BVS_Map(L.A, L.spg, L.cell, "none", 10, 10, 10, "Li+1", 8.0f);
  F = favourable("none.map", header);
  EXPECT_TRUE(header);
  EXPECT_TRUE(F.empty());
}

TEST(CalcBVSMap, WriteFailuresAreReported) {
  Lonely_Ion L = lonely_ion(false);
  Set_BV_Species_Tables(L.A);
  Init_Err_Bond_Valence();
  Calc_BVS_Map(L.A, L.spg, L.cell, "no_such_dir_b2/sums", 2, 2, 2, "Li+1", 8.0f);
  EXPECT_TRUE(BondValence_Error_Flag);
  EXPECT_NE(BondValence_Error_Message.find("no_such_dir_b2/sums"), std::string::npos);
  Init_Err_Bond_Valence();
  Calc_BVEL_Map(L.A, L.spg, L.cell, "no_such_dir_b2/bvel", 2, 2, 2, "Li+1", 8.0f, std::nullopt, nullptr, nullptr,
                nullptr, true);
  EXPECT_TRUE(BondValence_Error_Flag);
  EXPECT_NE(BondValence_Error_Message.find("no_such_dir_b2/bvel"), std::string::npos);
  Init_Err_Bond_Valence();
}

// Check_BV_Map_Grid: a grid needing more than Max_BV_Map_Bytes is flagged;
// one at the bound is accepted.  The maps refuse only a grid whose memory
// cannot be had, naming it, with no file written.
TEST(BVMapGrid, OversizedGridsAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    int nx, ny, nz;
    bool allowed;
  };
  const int side = 396;  // 8 x 396^3 is just under the bound
  ASSERT_LE(8LL * side * side * side, Max_BV_Map_Bytes);
  ASSERT_GT(8LL * (side + 1) * (side + 1) * (side + 1), Max_BV_Map_Bytes);
  const Case cases[] = {{10, 10, 10, true},
                        {1, 1, 62500000, true},
                        {side, side, side, true},
                        {side + 1, side + 1, side + 1, false},
                        {2147483647, 32, 24, false},
                        {2147483647, 2147483647, 2147483647, false},
                        {1, 1, 62500001, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nx) + " x " + std::to_string(c.ny) + " x " + std::to_string(c.nz));
    Init_Err_Bond_Valence();
    EXPECT_EQ(Check_BV_Map_Grid(c.nx, c.ny, c.nz), c.allowed);
    EXPECT_EQ(BondValence_Error_Flag, !c.allowed);
    if (!c.allowed) {
      EXPECT_NE(BondValence_Error_Message.find(std::to_string(c.nx)), std::string::npos);
    }
  }

  korv::test::Scratch_Dir dir("bvmap_grid");
  Lonely_Ion L = lonely_ion(false);
  const std::string code = (dir.path / "huge").string();
  Array3<float> E(2, 2, 2, 1.0f);
  Init_Err_Bond_Valence();
  const int big = 2147483647;  // 8 x big^3 bytes: beyond any memory
  Calc_BVEL_Map(L.A, L.spg, L.cell, code, big, big, big, "Li+1", 8.0f, 0.5f, nullptr, nullptr, nullptr, true, &E);
  EXPECT_TRUE(BondValence_Error_Flag);
  EXPECT_EQ(trimmed(BondValence_Error_Message),
            "The grid 2147483647 x 2147483647 x 2147483647 cannot be allocated: not enough memory");
  EXPECT_TRUE(E.empty());
  Init_Err_Bond_Valence();
  Calc_BVS_Map(L.A, L.spg, L.cell, code, big, big, big, "Li+1", 8.0f);
  EXPECT_TRUE(BondValence_Error_Flag);
  EXPECT_EQ(trimmed(BondValence_Error_Message),
            "The grid 2147483647 x 2147483647 x 2147483647 cannot be allocated: not enough memory");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

// The time bound: points x cell atoms x (1 + 4/3 pi drmax^3 / V) pair terms
// at most 1e8.  A cubic cell of 10 A (V = 1000 A^3) with one atom and no
// cutoff: exactly 1e8 points pass, one plane more does not; a cutoff of
// (750/pi)^(1/3) = 6.2035 A doubles the terms.  The maps themselves compute
// such a grid (the lonely Li against its O in a cell of 5 A: 2 x (1 + 4/3 pi
// 16^3 / 125) = 276.5 terms a point with 16 A, 1.17e8 on 75^3 points) and
// write their files (a few MB: a grid of many points would be hundreds).
TEST(BVMapGrid, MapsOfManyPairTermsAreComputed) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{10.0f, 10.0f, 10.0f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, cell);
  const float doubling = static_cast<float>(std::cbrt(750.0 / 3.14159265358979));
  const struct {
    int nx, ny, nz, atoms;
    float cutoff;
    bool allowed;
  } cases[] = {{1000, 1000, 100, 1, 0.0f, true},      {1000, 1000, 101, 1, 0.0f, false},
               {1000, 500, 99, 1, doubling, true},    {1000, 500, 101, 1, doubling, false},
               {100, 100, 100, 100, 0.0f, true},      {100, 100, 100, 101, 0.0f, false},
               {65536, 32, 24, 20, 8.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.nz) + " planes, " + std::to_string(c.atoms) + " atoms, cutoff " +
                 std::to_string(c.cutoff));
    Init_Err_Bond_Valence();
    EXPECT_EQ(Check_BV_Map_Work(c.nx, c.ny, c.nz, c.atoms, cell, c.cutoff), c.allowed);
    EXPECT_EQ(BondValence_Error_Flag, !c.allowed);
    if (!c.allowed) {
      EXPECT_NE(BondValence_Error_Message.find("reduce the number of divisions or the cutoff"), std::string::npos);
    }
  }
  // Large counts make the message longer than 150 characters: it is kept
  // whole, up to its advice.
  Init_Err_Bond_Valence();
  ASSERT_FALSE(Check_BV_Map_Work(2000000000, 2000000000, 2000000000, 1000000, cell, 1.0e9f));
  const std::string said(trimmed(BondValence_Error_Message));
  const std::string advice = "): reduce the number of divisions or the cutoff";
  EXPECT_GT(said.size(), 150u);
  EXPECT_EQ(said.rfind("The grid 2000000000 x 2000000000 x 2000000000 with a cutoff of 1000000000.00 A asks for ", 0),
            0u)
      << said;
  ASSERT_GT(said.size(), advice.size());
  EXPECT_EQ(said.substr(said.size() - advice.size()), advice) << said;
  korv::test::Scratch_Dir dir("bvmap_terms");
  Lonely_Ion L = lonely_ion(false);
  set_crystal_cell(Vec3f{{5.0f, 5.0f, 5.0f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, L.cell);
  const std::string code = (dir.path / "slow").string();
  Array3<float> E(2, 2, 2, 1.0f);
  Init_Err_Bond_Valence();
  ASSERT_FALSE(Check_BV_Map_Work(75, 75, 75, 2, L.cell, 16.0f));
  Init_Err_Bond_Valence();
  Calc_BVEL_Map(L.A, L.spg, L.cell, code, 75, 75, 75, "Li+1", 16.0f, 0.5f, nullptr, nullptr, nullptr, false, &E);
  EXPECT_FALSE(BondValence_Error_Flag) << BondValence_Error_Message;
  EXPECT_EQ(E.extent(1) * E.extent(2) * E.extent(3), 75 * 75 * 75);
  Set_BV_Species_Tables(L.A);
  Init_Err_Bond_Valence();
  Calc_BVS_Map(L.A, L.spg, L.cell, code, 75, 75, 75, "Li+1", 16.0f, 0.5f);
  EXPECT_FALSE(BondValence_Error_Flag) << BondValence_Error_Message;
  EXPECT_FALSE(std::filesystem::is_empty(dir.path));
}

}  // namespace korv_bond_valence_maps_test

}  // namespace korv
