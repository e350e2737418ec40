// Bond-valence sums, distortion report and cost functions.
//
// Reference structure: cubic ZrO2 (fluorite, Fm-3m, a = 5.09 A, Zr at 4a,
// O at 8c).  Zr-O = a sqrt(3)/4 = 2.20403 A (8 around Zr, 4 around O),
// O-O = a/2 = 2.545 A.  With d0 = 1.928, b0 = 0.37:
// s = exp((1.928 - 2.20403)/0.37) = 0.47424 (hand calculation).
#include "korv_bond_valence_sums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_atoms.h"
#include "korv_bond_valence.h"
#include "korv_bond_valence_parameters.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_geometry.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_test_bond_valence.h"
#include "korv_test_files.h"
#include "korv_text.h"

namespace korv {
namespace korv_bond_valence_sums_test {

using korv::test::Ion_Site;
using korv::test::make_species;

using korv::test::read_lines;
using korv::test::split_lines;

Atom_List_Type atom_list(const Atom_Species_List_Type& A) {
  Atom_List_Type list;
  Allocate_Atom_List(A.natoms, list);
  for (int i = 1; i <= A.natoms; ++i) list.atom(i) = A.atom(i);
  return list;
}

const double a_zro2 = 5.09;
const double d_zro = a_zro2 * std::sqrt(3.0) / 4.0;

// ZrO2 with its tables and a coordination table to 3.0 A.
Atom_Species_List_Type zirconia(Cell_Type& cell, Space_Group_Type& spg) {
  Atom_Species_List_Type A =
      make_species({{"Zr", "Zr", 0.0f, 0.0f, 0.0f, 4.0f, 4, 1.0f}, {"O", "O", 0.25f, 0.25f, 0.25f, -2.0f, 8, 1.0f}});
  Set_BV_Species_Tables(A);
  set_crystal_cell(Vec3f{{5.09f, 5.09f, 5.09f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, cell);
  Set_SpaceGroup("F m -3 m", spg);
  int max_coor = 0;
  Init_Err_Geometry();
  Allocate_Coordination_Table(A.natoms, spg.Multiplicity, 3.0f, max_coor);
  Set_Neighbour_Table(max_coor, 3.0f, cell, spg, atom_list(A));
  EXPECT_FALSE(Geometry_Error_Flag) << Geometry_Error_Message;
  return A;
}

// Coordination table filled by hand: rows(i) lists (neighbour, distance).
void fill_table(const std::vector<std::vector<std::pair<int, float>>>& rows) {
  int max_coor = 0;
  Allocate_Coordination_Table(static_cast<int>(rows.size()), 1, 3.0f, max_coor);
  for (size_t i = 0; i < rows.size(); ++i) {
    const int ii = static_cast<int>(i) + 1;
    Coordination_Table.coord_number(ii) = static_cast<int>(rows[i].size());
    for (size_t l = 0; l < rows[i].size(); ++l) {
      Coordination_Table.neighbour_index(static_cast<int>(l) + 1, ii) = rows[i][l].first;
      Coordination_Table.distance(static_cast<int>(l) + 1, ii) = rows[i][l].second;
    }
  }
}

// Runs Calc_BVS with a listing on a memory unit; returns the listing.
std::string run_listing(const Atom_Species_List_Type& A, const std::string& code,
                        const std::vector<std::string>& user = {}) {
  const int lun = 71;
  io::open_unit_memory(lun);
  if (user.empty()) {
    Calc_BVS(A, lun, std::nullopt, nullptr, std::string_view(code));
  } else {
    Array1<std::string> lines(static_cast<int>(user.size()));
    for (size_t k = 0; k < user.size(); ++k) lines(static_cast<int>(k) + 1) = user[k];
    Calc_BVS(A, lun, static_cast<int>(user.size()), &lines, std::string_view(code));
  }
  std::string text = io::memory_contents(lun);
  io::close_unit(lun);
  return text;
}

// Value after the last occurrence of key on a line that holds it.
double value_after(const std::vector<std::string>& lines, const std::string& key, int nth = 1) {
  int seen = 0;
  for (const std::string& l : lines) {
    const size_t p = l.find(key);
    if (p == std::string::npos) continue;
    if (++seen < nth) continue;
    std::string rest = l.substr(p + key.size());
    for (char& c : rest)
      if (c == '(' || c == ')') c = ' ';
    return std::stod(rest);
  }
  ADD_FAILURE() << "no line with " << key;
  return NAN;
}

// The number of an index line: after its last "=".
double index_value(const std::string& line) { return std::stod(line.substr(line.rfind('=') + 1)); }

// The four indices of the Calc_BVS formulas, by hand for fluorite: every atom
// of the asymmetric unit has its full site, U = 4 + 8 = 12.
struct Gii {
  double old_gii, a, b, c;
};
Gii fluorite_gii(double s) {
  const double r_zr = 8.0 * s - 4.0, r_o = 4.0 * s - 2.0;
  Gii g;
  g.old_gii = std::sqrt((r_zr * r_zr + r_o * r_o) / 2.0) * 100.0;
  g.a = (std::fabs(r_zr) * 4.0 + std::fabs(r_o) * 8.0) * 100.0 / 12.0;
  g.b = (std::fabs(r_zr / 4.0) * 100.0 * 4.0 + std::fabs(r_o / 2.0) * 100.0 * 8.0) / 12.0;
  g.c = std::sqrt((r_zr * r_zr * 4.0 + r_o * r_o * 8.0) / 12.0) * 100.0;
  return g;
}

// Indices past the F7.2 field (a d0 of 5 A gives bond valences of about
// 1915, every index above 1e4) fill the field with stars in the listing and
// the summary, like every fixed field of a report.
TEST(CalcBVS, WideInstabilityIndicesFillTheirField) {
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_Species_List_Type A = zirconia(cell, spg);
  const std::string listing = run_listing(A, "zro2_wide", {"Zr+4 O-2 5.000 0.37"});
  ASSERT_FALSE(BondValence_Error_Flag) << BondValence_Error_Message;
  const Gii g = fluorite_gii(std::exp((5.0 - d_zro) / 0.37));
  ASSERT_GT(g.old_gii, 1.0e5);
  ASSERT_GT(g.a, 1.0e4);
  ASSERT_GT(g.b, 1.0e4);
  ASSERT_GT(g.c, 1.0e4);
  const std::vector<std::string> S = read_lines("zro2_wide_sum.bvs");
  ASSERT_GE(S.size(), 4u);
  const std::vector<std::string> L = split_lines(listing);
  for (const std::vector<std::string>* lines : {&S, &L}) {
    std::vector<std::string> idx;
    for (const std::string& l : *lines)
      if (l.rfind(" =>  ", 0) == 0 && l.find("GII") != std::string::npos) idx.push_back(l);
    ASSERT_EQ(idx.size(), 4u);
    EXPECT_EQ(idx[0], " =>  Old Global Instability Index (  GII=SQRT{SUM{|BVS-abs(q)|^2}/Num_Atoms} ) =******* /100");
    EXPECT_EQ(idx[1], " =>  Normalized   GII(a)=       SUM {|BVS-abs(q)|  *mult}       /N_Atoms_UCell =******* /100");
    EXPECT_EQ(idx[2], " =>  Normalized   GII(b)=       SUM {|BVS-abs(q)|  *mult/abs(q)}/N_Atoms_UCell =******* %");
    EXPECT_EQ(idx[3], " =>  Normalized   GII(c)= SQRT{ SUM {|BVS-abs(q)|^2*mult}       /N_Atoms_UCell}=******* /100");
  }
}

TEST(CalcBVS, ZirconiaSumsDistancesAndInstabilityIndices) {
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_Species_List_Type A = zirconia(cell, spg);
  const std::string listing = run_listing(A, "zro2_sums", {"Zr+4 O-2 1.928 0.37"});
  ASSERT_FALSE(BondValence_Error_Flag) << BondValence_Error_Message;
  const std::vector<std::string> L = split_lines(listing);

  const double s = std::exp((1.928 - d_zro) / 0.37);
  EXPECT_NEAR(s, 0.47424, 5e-6);  // the hand value

  // Exact lines, from the layouts (i3, a4, f6.3, f8.4, i4, ...).
  auto has = [&](const std::string& line) {
    for (const std::string& l : L)
      if (l == line) return true;
    return false;
  };
  EXPECT_TRUE(has("  {--- BOND-VALENCE AND POLYHEDRA DISTORTIONS ---}"));
  EXPECT_TRUE(has("   (read from external conditions)"));
  EXPECT_TRUE(has("   Type  1: ZR+4 with type  2: O-2  d0= 1.928    B0= 0.370   => Reference: Unknown"));
  EXPECT_TRUE(has(" => Bond-valence and coordination of atom: Zr   occupancy:  1.000(  0)"));
  EXPECT_TRUE(has(" (Zr  )-(O   ) :  2.2040(   0)   0.474(  0)"));
  EXPECT_TRUE(has(" Coordination number:     8      Eff.Coor. number:  8.00  for atom: Zr  "));
  EXPECT_TRUE(has("                                      Valence:   -2.000"));
  EXPECT_TRUE(has("                                         Sums:    1.897(  0)"));

  EXPECT_EQ(value_after(L, "Coordination number:", 1), 8.0);
  EXPECT_EQ(value_after(L, "Coordination number:", 2), 4.0);
  EXPECT_NEAR(value_after(L, "Sums:", 1), 8.0 * s, 0.0006);
  EXPECT_NEAR(value_after(L, "Sums:", 2), 4.0 * s, 0.0006);
  EXPECT_NEAR(value_after(L, "Sums:", 1), 3.794, 0.0006);
  EXPECT_NEAR(value_after(L, "Sums:", 2), 1.897, 0.0006);
  EXPECT_NEAR(value_after(L, "Average distance  :", 1), d_zro, 0.00006);
  EXPECT_NEAR(value_after(L, "Valence:", 2), -2.0, 1e-9);  // the anion's own charge
  // Regular polyhedra: no distortion, no spread of the bond valences.
  EXPECT_NEAR(value_after(L, "Distortion:", 1), 0.0, 0.0006);
  EXPECT_NEAR(value_after(L, "(r2):", 1), 0.0, 0.0006);
  // Predicted distance of the regular polyhedron: d0 - b0 ln(4/8).
  EXPECT_NEAR(value_after(L, "Predicted distance:", 1), 1.928 - 0.37 * std::log(0.5), 0.00006);
  // One bond line "(Zr  )-(O   ) :  2.2040(   0)  0.474(  0)" per O around Zr.
  int zr_bonds = 0;
  for (const std::string& l : L)
    if (l.rfind(" (Zr  )-(O   ) :", 0) == 0) {
      ++zr_bonds;
      EXPECT_NEAR(std::stod(l.substr(16, 8)), d_zro, 0.00006);
      EXPECT_NEAR(std::stod(l.substr(32, 6)), s, 0.0006);
    }
  EXPECT_EQ(zr_bonds, 8);

  const Gii g = fluorite_gii(s);
  const std::vector<std::string> S = read_lines("zro2_sums_sum.bvs");
  ASSERT_GE(S.size(), 4u);
  EXPECT_NEAR(value_after(S, "Num_Atoms} ) =", 1), g.old_gii, 0.006);
  EXPECT_NEAR(index_value(S[S.size() - 3]), g.a, 0.006);
  EXPECT_NEAR(index_value(S[S.size() - 2]), g.b, 0.006);
  EXPECT_NEAR(index_value(S[S.size() - 1]), g.c, 0.006);
  EXPECT_NE(S[S.size() - 3].find("GII(a)="), std::string::npos);
  EXPECT_EQ(S[S.size() - 2].substr(S[S.size() - 2].size() - 2), " %");
  // The summary line of Zr: effective coordination 8, <d>, valence, sum.
  bool found = false;
  for (const std::string& l : S)
    if (l.rfind("    Zr  ", 0) == 0) {
      found = true;
      // 4x,a4,4x,f6.2,f8.4,"(",i4,")",f14.3,f12.3,f12.3
      EXPECT_NEAR(std::stod(l.substr(12, 6)), 8.0, 1e-9);
      EXPECT_NEAR(std::stod(l.substr(18, 8)), d_zro, 0.00006);
      EXPECT_NEAR(std::stod(l.substr(46, 12)), 4.0, 1e-9);
      EXPECT_NEAR(std::stod(l.substr(58, 12)), 8.0 * s, 0.0006);
    }
  EXPECT_TRUE(found);
}

TEST(CalcBVS, BondFactorFromTolerance) {
  // Radii 0.5 + 1.26 = 1.76 A: Zr-O = 1.2523 x 1.76, a bond only when the
  // factor is above 1.2523.
  struct Case {
    float tolerance;
    bool bonded;
  } cases[] = {{20.0f, false}, {0.0f, false}, {0.05f, false}, {30.0f, true}, {26.0f, true}};
  for (const Case& c : cases) {
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_Species_List_Type A = zirconia(cell, spg);
    A.radius(1) = 0.5f;
    A.radius(2) = 1.26f;
    A.tolerance = c.tolerance;
    const std::string listing = run_listing(A, "zro2_factor");
    const bool non_coordinated = listing.find("is non-coordinated") != std::string::npos;
    EXPECT_EQ(non_coordinated, !c.bonded) << "tolerance " << c.tolerance;
  }
}

TEST(CalcBVS, CationWithOnlyCationNeighboursIsNonCoordinated) {
  Atom_Species_List_Type A = make_species({{"Ca1", "Ca", 0.0f, 0.0f, 0.0f, 2.0f, 1, 1.0f},
                                           {"Ca2", "Ca", 0.5f, 0.0f, 0.0f, 2.0f, 1, 1.0f},
                                           {"O1", "O", 0.0f, 0.5f, 0.0f, -2.0f, 1, 1.0f}});
  Set_BV_Species_Tables(A);
  // Ca1 sees only Ca2; Ca2 and O1 see each other at 2.4 A.
  fill_table({{{2, 2.4f}}, {{3, 2.4f}}, {{2, 2.4f}}});
  const std::string listing = run_listing(A, "ca_only");
  // The two warning lines are free-format output: one blank before the text.
  const std::vector<std::string> W = split_lines(listing);
  bool warned = false;
  for (size_t k = 0; k + 1 < W.size(); ++k)
    if (W[k] == "  => Warning!! atom: " + fixed_text("Ca1", 20) + " is non-coordinated") {
      warned = true;
      EXPECT_EQ(W[k + 1], "     Increase the tolerance factor for ionic radii");
    }
  EXPECT_TRUE(warned);
  EXPECT_EQ(listing.find(" => Warning!! atom: " + fixed_text("Ca2", 20)), std::string::npos);
  // Old GII counts the non-coordinated atom in n = 3 but adds nothing for it.
  const double s = std::exp((BV_Table_D0(1, 2) - 2.4) / BV_Table_B0(1, 2));
  const double r_ca = s - 2.0, r_o = s - 2.0;
  const std::vector<std::string> S = read_lines("ca_only_sum.bvs");
  EXPECT_NEAR(value_after(S, "Num_Atoms} ) =", 1), std::sqrt((r_ca * r_ca + r_o * r_o) / 3.0) * 100.0, 0.006);
}

TEST(CalcBVS, SummaryFileNamesAndContentsWithoutListing) {
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_Species_List_Type A = zirconia(cell, spg);
  std::remove("summary.bvs");
  Calc_BVS(A);
  EXPECT_FALSE(BondValence_Error_Flag);
  const std::vector<std::string> S = read_lines("summary.bvs");
  ASSERT_EQ(S.size(), 7u);  // banner, title, header, four indices
  EXPECT_EQ(S[0], "  Subroutine Calc_BVS (TMW-VQN, version: March-2005)");
  EXPECT_EQ(S[1], "  Title: Summary of Bond-Valence calculations ");
  EXPECT_EQ(S[2], "   Atom      Coord  D_aver Sigm   Distort(x10-4)    Valence    BVSum(Sigma)");
  EXPECT_EQ(S[3].substr(0, 25), " =>  Old Global Instabili");

  // Two runs with one file code leave the second run only.
  Calc_BVS(A, std::nullopt, std::nullopt, nullptr, std::string_view("twice"));
  Calc_BVS(A, std::nullopt, std::nullopt, nullptr, std::string_view("twice"));
  const std::vector<std::string> T = read_lines("twice_sum.bvs");
  ASSERT_EQ(T.size(), 7u);
  EXPECT_EQ(T[1], "  Title: Summary of Bond-Valence calculations for file: twice.klf");
}

TEST(CalcBVS, EmptyCellAndUnoccupiedNeighboursGiveFiniteNumbers) {
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_Species_List_Type A = zirconia(cell, spg);
  A.atoms_in_cell = 0.0f;        // no atoms in the cell: the normalised indices are 0
  A.atom(2).free_val(1) = 0.0f;  // O carries no occupancy: M = 0 around Zr
  const std::string listing = run_listing(A, "empty_cell");
  EXPECT_EQ(listing.find("NaN"), std::string::npos);
  EXPECT_EQ(listing.find("Inf"), std::string::npos);
  EXPECT_EQ(listing.find("*******"), std::string::npos);
  const std::vector<std::string> S = read_lines("empty_cell_sum.bvs");
  ASSERT_GE(S.size(), 3u);
  for (size_t k = S.size() - 3; k < S.size(); ++k) EXPECT_NEAR(index_value(S[k]), 0.0, 1e-9) << S[k];
  // The old index is still defined (n = 2).
  EXPECT_GT(value_after(S, "Num_Atoms} ) =", 1), 0.0);

  // No atoms at all: every index 0.
  Atom_Species_List_Type none;
  Calc_BVS(none, std::nullopt, std::nullopt, nullptr, std::string_view("no_atoms"));
  EXPECT_FALSE(BondValence_Error_Flag);
  const std::vector<std::string> N = read_lines("no_atoms_sum.bvs");
  ASSERT_EQ(N.size(), 7u);
  for (size_t k = 3; k < 7; ++k) EXPECT_NEAR(index_value(N[k]), 0.0, 1e-9) << N[k];
}

TEST(CalcBVS, WriteFailuresAreReported) {
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_Species_List_Type A = zirconia(cell, spg);
  Calc_BVS(A, std::nullopt, std::nullopt, nullptr, std::string_view("no_such_dir_b2/x"));
  EXPECT_TRUE(BondValence_Error_Flag);
  EXPECT_NE(BondValence_Error_Message.find("Error opening the file: no_such_dir_b2/x_sum.bvs"), std::string::npos);

  io::close_unit(93);
  Calc_BVS(A, 93);  // a listing unit that is not connected
  EXPECT_TRUE(BondValence_Error_Flag);
  EXPECT_NE(BondValence_Error_Message.find("listing"), std::string::npos);
}

TEST(BVSCost, ZirconiaCostsByHand) {
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_Species_List_Type A = zirconia(cell, spg);
  Array1<std::string> user(1);
  struct Case {
    double d0;
  } cases[] = {{1.928}, {d_zro + 0.37 * std::log(0.5)}};  // the second matches 4 and 2 exactly
  for (const Case& c : cases) {
    user(1) = "ZR+4 O-2 " + std::to_string(c.d0) + " 0.37";
    Set_BV_User_Parameters(A, 1, user);
    ASSERT_FALSE(BondValence_Error_Flag) << BondValence_Error_Message;
    const double s = std::exp((std::stod(std::to_string(c.d0)) - d_zro) / 0.37);
    const double r_zr = 8.0 * s - 4.0, r_o = 4.0 * s - 2.0;
    float cost = -1.0f, repulsion = -1.0f;
    Calc_BVS_Cost(A, cost, &repulsion);
    EXPECT_NEAR(cost, 100.0 * (std::fabs(r_zr) * 4.0 + std::fabs(r_o) * 8.0) / 12.0, 2e-3);
    EXPECT_FLOAT_EQ(A.atom(1).free_val(3), 8.0f);
    EXPECT_FLOAT_EQ(A.atom(2).free_val(3), 4.0f);
    // O-O contacts at a/2: 6 around O, (0.8 (r_O + r_O)/d)^18 each.
    const double x = 0.8 * (2.0 * A.radius(2)) / (a_zro2 / 2.0);
    EXPECT_NEAR(repulsion, 6.0 * std::pow(x, 18), 1e-4 * 6.0 * std::pow(x, 18));
    Calc_BVS_Cost(A, cost, nullptr, true);
    EXPECT_NEAR(cost, 100.0 * std::sqrt((r_zr * r_zr * 4.0 + r_o * r_o * 8.0) / 12.0), 2e-3);
    float coulomb = 0.0f;
    Calc_BVS_Coulomb_Cost(A, cost, coulomb);
    EXPECT_NEAR(cost, 100.0 * (std::fabs(r_zr) * 4.0 + std::fabs(r_o) * 8.0) / 12.0, 2e-3);
    const double y = 2.0 * A.radius(2) / (a_zro2 / 2.0);
    EXPECT_NEAR(coulomb, 6.0 * (4.0 / (a_zro2 / 2.0) + std::pow(y, 18)), 1e-3);
  }
}

TEST(BVSCost, LikeChargeContactsAndSkippedAtoms) {
  // Two cations, radii r1 + r2; contact at 0.8 (r1 + r2) gives 1 from each side.
  Atom_Species_List_Type A =
      make_species({{"Mg1", "Mg", 0.0f, 0.0f, 0.0f, 2.0f, 1, 1.0f}, {"Mg2", "Mg", 0.5f, 0.0f, 0.0f, 2.0f, 1, 1.0f}});
  const float rsum = 2.0f * A.radius(1);
  struct Case {
    float d;
    double expected;
  } cases[] = {{0.8f * rsum, 2.0}, {1.6f * rsum, 2.0 * std::pow(2.0, -18)}};
  for (const Case& c : cases) {
    fill_table({{{2, c.d}}, {{1, c.d}}});
    float cost = 0.0f, repulsion = 0.0f;
    Calc_BVS_Cost(A, cost, &repulsion);
    EXPECT_NEAR(repulsion, c.expected, 1e-5 * c.expected);
  }

  // Coulomb: charges +2, radii summing to 2 A, 4 A apart: 4/4 + 0.5^18 per side.
  A.radius(1) = 1.0f;
  fill_table({{{2, 4.0f}}, {{1, 4.0f}}});
  float cost = 0.0f, coulomb = 0.0f;
  Calc_BVS_Coulomb_Cost(A, cost, coulomb);
  EXPECT_NEAR(coulomb, 2.0 * (1.0 + std::pow(0.5, 18)), 1e-6);
  // Without bonds each cation misses its whole valence: H = 2 + 2, U = 2.
  EXPECT_NEAR(cost, 100.0 * 4.0 / 2.0, 1e-4);

  // An atom marked with free_val(5) = 1 is left out of Calc_BVS_Cost only.
  A.atom(2).free_val(5) = 1.0f;
  A.atom(2).free_val(3) = -7.0f;
  float repulsion = 0.0f;
  Calc_BVS_Cost(A, cost, &repulsion);
  EXPECT_NEAR(repulsion, std::pow(0.8 * 2.0 / 4.0, 18), 1e-12);
  EXPECT_NEAR(cost, 100.0 * 2.0 / 2.0, 1e-4);
  EXPECT_EQ(A.atom(2).free_val(3), -7.0f);  // not written for a skipped atom
  Calc_BVS_Coulomb_Cost(A, cost, coulomb);
  EXPECT_NEAR(coulomb, 2.0 * (1.0 + std::pow(0.5, 18)), 1e-6);

  // No atoms in the cell: both costs 0, not a division by zero.
  A.atoms_in_cell = 0.0f;
  Calc_BVS_Cost(A, cost, nullptr, true);
  EXPECT_EQ(cost, 0.0f);
  Calc_BVS_Coulomb_Cost(A, cost, coulomb);
  EXPECT_EQ(cost, 0.0f);
}

}  // namespace korv_bond_valence_sums_test

}  // namespace korv
