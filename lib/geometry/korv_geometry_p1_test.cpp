// P1 distances: neighbour counts, the neighbouring matrix and the distinct
// distances of the fluorite ZrO2 cell (12 atoms, a = 5.09) against its
// geometry; lattice translates of a lone atom; a body-centred lattice by its
// centring vector; the neighbour limit and the room of the atom set.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_geometry.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_text.h"


namespace korv_geometry_p1_test {
using namespace korv;

using korv::test::split_lines;

constexpr int test_unit = 42;

struct CellSet {
  Cell_Type cell;
  Space_Group_Type spg;
  Cell_Atom_Neighbours_Type set;
};

CellSet make(const char* group, float a, const std::vector<std::pair<std::string, Vec3f>>& sites, float alloc_dmax) {
  CellSet s;
  set_crystal_cell(Vec3f{{a, a, a}}, Vec3f{{90.f, 90.f, 90.f}}, s.cell);
  Set_SpaceGroup(group, s.spg);
  Allocate_Cell_Atom_Neighbours(static_cast<int>(sites.size()), 1, alloc_dmax, s.set);
  for (size_t n = 0; n < sites.size(); ++n) {
    const int i = static_cast<int>(n) + 1;
    s.set.label(i) = fixed_text(sites[n].first, 20);
    for (int j = 1; j <= 3; ++j) s.set.xyz(j, i) = sites[n].second(j);
  }
  return s;
}

// The conventional fluorite cell: Zr on the F lattice, O on the eight
// (+-1/4, +-1/4, +-1/4) sites.
std::vector<std::pair<std::string, Vec3f>> fluorite_cell() {
  std::vector<std::pair<std::string, Vec3f>> v;
  const float f[4][3] = {{0, 0, 0}, {0.5f, 0.5f, 0}, {0.5f, 0, 0.5f}, {0, 0.5f, 0.5f}};
  for (auto& p : f) v.push_back({"Zr_" + std::to_string(v.size() + 1), Vec3f{{p[0], p[1], p[2]}}});
  for (float x : {0.25f, 0.75f})
    for (float y : {0.25f, 0.75f})
      for (float z : {0.25f, 0.75f}) v.push_back({"O_" + std::to_string(v.size() - 3), Vec3f{{x, y, z}}});
  return v;
}

TEST(P1Distances, NeighbourLimit) {
  // 3 nint(0.74048 (dmax/1.1)^3): 15 -> 45, 24 -> 72, 4 -> 12.
  EXPECT_EQ(P1_Max_Neighbours(3.0f), 45);
  EXPECT_EQ(P1_Max_Neighbours(3.5f), 72);
  EXPECT_EQ(P1_Max_Neighbours(2.0f), 12);
}

// Zr: 8 O at a sqrt(3)/4 = 2.2040, each O of the cell once.  O: 4 Zr, each
// once, and 6 O at a/2 = 2.545, namely the three O that differ from it in
// one coordinate, each twice (+-a/2).  Two distinct distances.
TEST(P1Distances, FluoriteCell) {
  CellSet s = make("P 1", 5.09f, fluorite_cell(), 3.0f);
  io::open_unit_memory(test_unit);
  P1_dist(3.0f, s.cell, s.spg, s.set, test_unit);
  const std::string out = io::memory_contents(test_unit);
  io::close_unit(test_unit);
  ASSERT_FALSE(Geometry_Error_Flag) << Geometry_Error_Message;
  const double zr_o = 5.09 * std::sqrt(3.0) / 4.0, o_o = 5.09 / 2.0;
  for (int i = 1; i <= 4; ++i) {
    ASSERT_EQ(s.set.n_neigh(i), 8);
    for (int n = 1; n <= 8; ++n) {
      EXPECT_GE(s.set.neigh_atom(n, i), 5);
      EXPECT_NEAR(s.set.neigh_dist(n, i), zr_o, 1e-4);
    }
  }
  for (int i = 5; i <= 12; ++i) {
    ASSERT_EQ(s.set.n_neigh(i), 10);
    int zr = 0;
    for (int n = 1; n <= 10; ++n) {
      const bool is_zr = s.set.neigh_atom(n, i) <= 4;
      zr += is_zr;
      EXPECT_NEAR(s.set.neigh_dist(n, i), is_zr ? zr_o : o_o, 1e-4);
    }
    EXPECT_EQ(zr, 4);
  }
  ASSERT_EQ(s.set.n_dist, 2);
  EXPECT_NEAR(s.set.dist_value(1), zr_o, 1e-4);
  EXPECT_EQ(s.set.dist_label(1), fixed_text("Zr  O", 20));
  EXPECT_NEAR(s.set.dist_value(2), o_o, 1e-4);
  EXPECT_EQ(s.set.dist_label(2), fixed_text("O   O", 20));

  // The matrix, from the geometry: row of O_1 (atom 5, at 1/4,1/4,1/4).
  const std::vector<std::string> got = split_lines(out, true);
  ASSERT_GE(got.size(), 17u);
  const std::vector<std::string> tail(got.end() - 17, got.end());
  EXPECT_EQ(tail[0], " Neighbouring matrix");
  EXPECT_EQ(tail[1], " -------------------");
  EXPECT_EQ(tail[3], "       1  2  3  4  5  6  7  8  9 10 11 12");
  EXPECT_EQ(tail[4], "  1    0  0  0  0  1  1  1  1  1  1  1  1");
  // O_1's O neighbours at +-a/2: O_2 (z = 3/4), O_3 (y), O_5 (x): atoms 6, 7, 9.
  EXPECT_EQ(tail[8], "  5    1  1  1  1  0  2  2  0  2  0  0  0");
  EXPECT_EQ(tail[16], "");
  // One distance line: Zr_1 to O_8 at (-1/4,-1/4,-1/4), the first image found
  // (translations in increasing order).
  const std::string first = "    1  12   (Zr_1  )-(O_8   ):    2.2040  (-1,-1,-1)";
  bool found = false;
  for (const std::string& l : got)
    if (l == first + std::string(61 - first.size(), ' ') + " -0.2500 -0.2500 -0.2500") found = true;
  EXPECT_TRUE(found);
}

// A lone atom in a cell shorter than dmax: its translates are its neighbours
// (P1, a = 2.5, dmax 3: six at 2.5).  Labels without "_" are never taken for
// the same species pair, so each distance is listed.
// Two species of zirconium (Zr1, Zr2) in the same fluorite cell: the Zr-O
// distance is listed once for each species, the O-Zr one from the oxygen
// side is the same pair and not listed again.
TEST(P1Distances, TwoSpeciesOfOneElementKeepTheirOwnDistances) {
  std::vector<std::pair<std::string, Vec3f>> sites = fluorite_cell();
  for (int i = 0; i < 4; ++i) sites[static_cast<size_t>(i)].first = (i < 2 ? "Zr1_" : "Zr2_") + std::to_string(i + 1);
  CellSet s = make("P 1", 5.09f, sites, 3.0f);
  P1_dist(3.0f, s.cell, s.spg, s.set);
  ASSERT_FALSE(Geometry_Error_Flag) << Geometry_Error_Message;
  const double zr_o = 5.09 * std::sqrt(3.0) / 4.0, o_o = 5.09 / 2.0;
  ASSERT_EQ(s.set.n_dist, 3);
  EXPECT_NEAR(s.set.dist_value(1), zr_o, 1e-4);
  EXPECT_EQ(s.set.dist_label(1), fixed_text("Zr1 O", 20));
  EXPECT_NEAR(s.set.dist_value(2), zr_o, 1e-4);
  EXPECT_EQ(s.set.dist_label(2), fixed_text("Zr2 O", 20));
  EXPECT_NEAR(s.set.dist_value(3), o_o, 1e-4);
  EXPECT_EQ(s.set.dist_label(3), fixed_text("O   O", 20));
}

TEST(P1Distances, LoneAtomTranslates) {
  CellSet s = make("P 1", 2.5f, {{"Cu", Vec3f{{0.1f, 0.1f, 0.1f}}}}, 3.0f);
  P1_dist(3.0f, s.cell, s.spg, s.set);
  ASSERT_FALSE(Geometry_Error_Flag);
  ASSERT_EQ(s.set.n_neigh(1), 6);
  for (int n = 1; n <= 6; ++n) EXPECT_NEAR(s.set.neigh_dist(n, 1), 2.5, 1e-5);
  EXPECT_EQ(s.set.n_dist, 6);
  s.set.label(1) = fixed_text("Cu_1", 20);
  P1_dist(3.0f, s.cell, s.spg, s.set);
  EXPECT_EQ(s.set.n_dist, 1);
}

// Body-centred lattice, no operators: the centring vector gives the eight
// neighbours of bcc at a sqrt(3)/2 (a = 3: 2.5981), translations +-1/2.
TEST(P1Distances, CentringVectors) {
  CellSet s = make("I m -3 m", 3.0f, {{"Fe_1", Vec3f{{0.f, 0.f, 0.f}}}}, 2.7f);
  P1_dist(2.7f, s.cell, s.spg, s.set);
  ASSERT_FALSE(Geometry_Error_Flag);
  ASSERT_EQ(s.set.n_neigh(1), 8);
  for (int n = 1; n <= 8; ++n) {
    EXPECT_NEAR(s.set.neigh_dist(n, 1), 3.0 * std::sqrt(3.0) / 2.0, 1e-4);
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(std::fabs(s.set.neigh_trans(j, n, 1)), 0.5f);
  }
}

// Simple cubic a = 1, dmax 2: 32 lattice points within 2 (N(r^2 <= 4) = 33
// with the origin) against the limit 12.  With rows sized for 36 the limit
// is reported; with the allocator's rows for dmax 2 (4 slots) the short
// rows are, before anything is written past them.
TEST(P1Distances, LimitsAreReported) {
  CellSet roomy = make("P 1", 1.0f, {{"X_1", Vec3f{{0.f, 0.f, 0.f}}}}, 4.0f);
  ASSERT_GE(roomy.set.neigh_atom.extent(1), 13);
  P1_dist(2.0f, roomy.cell, roomy.spg, roomy.set);
  EXPECT_TRUE(Geometry_Error_Flag);
  EXPECT_EQ(std::string(trimmed(Geometry_Error_Message)), "Too many connected atoms! in sub. P1_dist");

  CellSet tight = make("P 1", 1.0f, {{"X_1", Vec3f{{0.f, 0.f, 0.f}}}}, 2.0f);
  ASSERT_EQ(tight.set.neigh_atom.extent(1), 4);
  P1_dist(2.0f, tight.cell, tight.spg, tight.set);
  EXPECT_TRUE(Geometry_Error_Flag);
  EXPECT_EQ(std::string(trimmed(Geometry_Error_Message)), "Neighbour arrays of the atom set too small in P1_dist");

  // Distinct-distance list shorter than the distances found.
  CellSet few = make("P 1", 2.5f, {{"Cu", Vec3f{{0.f, 0.f, 0.f}}}}, 3.0f);
  few.set.dist_value = Array1<float>(3, 0.0f);
  P1_dist(3.0f, few.cell, few.spg, few.set);
  EXPECT_TRUE(Geometry_Error_Flag);
}

}  // namespace korv_geometry_p1_test
