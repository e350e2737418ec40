// Expansion of atom lists over a space group and peaks merged with atoms.
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_test_groups.h"
#include "korv_test_structures.h"


namespace korv_atoms_expansion_test {
using namespace korv;

using korv::test::make_atom_list;
using korv::test::space_group;

// Builds the input record for the expansion and peak tests. Fields not set here keep the defaults
// of Atom_Type, so the atom is active. The symbol is the first two characters of the label, or one
// for a label such as "O".
Atom_Type atom(const char* label, Vec3f x, float occ = 1.0f) {
  Atom_Type a;
  set_text(a.label, label);
  set_text(a.chem_symbol, std::string(label).substr(0, 2));
  a.x = x;
  a.occ = occ;
  // 99 marks the caller's own record: the first image keeps it, while generated images get 1, so a
  // test can tell a copied record from a generated one.
  a.mult = 99;
  return a;
}

// Same position modulo a lattice translation (independent of the code's own test).
bool same_mod1(const Vec3f& a, const Vec3f& b) {
  // Components run from 1 to 3, as in the library's vectors.
  for (int i = 1; i <= 3; ++i) {
    double d = static_cast<double>(a(i)) - b(i);
    // Subtracts the nearest whole number, so values on both sides of a cell face compare as close:
    // 0.99999 against 0 gives d = 0.99999, floor(1.49999) = 1, and a remainder of -0.00001.
    d -= std::floor(d + 0.5);
    if (std::abs(d) > 1e-4) return false;
  }
  return true;
}

// The label field is padded with blanks to 20 characters; trimming lets it compare equal to a
// short literal.
std::string label(const Atom_Type& a) { return std::string(trimmed(a.label)); }

TEST(ExtendAtomList, DiamondSiliconGivesEightAtomsInTheCell) {
  // Fd-3m origin choice 2, Si on 8a: 1/8,1/8,1/8 and 7/8,3/8,3/8 plus the F
  // translations (International Tables Vol. A, No. 227).
  const Space_Group_Type g = space_group("F d -3 m");
  // The expected coordinates below hold only for this origin, so a different setting must stop the
  // test here.
  ASSERT_EQ(g.Centric_Code, 2);  // origin choice 2: -1 at the origin
  ASSERT_EQ(g.Multiplicity, 192);
  const Atom_List_Type in = make_atom_list({atom("Si", Vec3f{{0.125f, 0.125f, 0.125f}}, 1.0f)});
  Atom_List_Type out;
  Extend_Atom_List(g, in, out, true);
  ASSERT_EQ(out.natoms, 8);
  const float base[2][3] = {{0.125f, 0.125f, 0.125f}, {0.875f, 0.375f, 0.375f}};
  const float cent[4][3] = {{0, 0, 0}, {0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}};
  // Two base points times four centring translations give the eight sites. Sums such as 0.875 +
  // 0.5 = 1.375 are left unreduced because same_mod1 ignores whole cells.
  std::vector<Vec3f> expected;
  for (const auto& b : base)
    for (const auto& c : cent) expected.push_back(Vec3f{{b[0] + c[0], b[1] + c[1], b[2] + c[2]}});
  float occ_sum = 0.0f;
  for (const Vec3f& e : expected) {
    // With eight atoms and eight distinct sites, exactly one hit per site proves a one-to-one
    // match without fixing the order of the images.
    int hits = 0;
    for (int i = 1; i <= out.natoms; ++i)
      if (same_mod1(out.atom(i).x, e)) ++hits;
    EXPECT_EQ(hits, 1) << e(1) << " " << e(2) << " " << e(3);
  }
  for (int i = 1; i <= out.natoms; ++i) {
    occ_sum += out.atom(i).occ;
    EXPECT_FLOAT_EQ(out.atom(i).occ, 192.0f / 8.0f);  // site symmetry -43m: 24 operators each
    for (int k = 1; k <= 3; ++k) {
      EXPECT_GE(out.atom(i).x(k), 0.0f);
      EXPECT_LT(out.atom(i).x(k), 1.0f);
    }
  }
  // Each of the 192 operators adds occupancy 1 to some site, so the total shows that merging
  // coincident images loses none and counts none twice.
  EXPECT_FLOAT_EQ(occ_sum, 192.0f);
  EXPECT_EQ(label(out.atom(1)), "Si");
  EXPECT_EQ(out.atom(1).mult, 99);
  EXPECT_EQ(label(out.atom(8)), "Si_8");
}

TEST(ExtendAtomList, PositionsOnCellEdgesAreNotDuplicated) {
  // Images that land just below 1 and just above 0 are one position.
  struct Case {
    const char* symbol;
    Vec3f x;
    int n;
  };
  // In the first case inversion takes x = 0.999998 to about 0.000002. As plain numbers they differ
  // by almost 1, but by only 0.000004 once whole cells are removed, so they must merge into one
  // atom.
  const Case cases[] = {
      {"P -1", Vec3f{{0.999998f, 0.0f, 0.5f}}, 1},         // on the centre at 0,0,1/2
      {"P m -3 m", Vec3f{{0.0f, 0.0f, 0.0f}}, 1},
      {"P m -3 m", Vec3f{{0.999996f, 0.5f, 0.000003f}}, 3},  // 3d: 1/2,0,0 0,1/2,0 0,0,1/2 (cell shifted)
      {"F m -3 m", Vec3f{{1e-6f, -1e-6f, 0.0f}}, 4},
      {"F d -3 m", Vec3f{{0.125f, 0.125f, 0.125f}}, 8},
  };
  for (const Case& c : cases) {
    const Space_Group_Type g = space_group(c.symbol);
    Atom_List_Type out;
    Extend_Atom_List(g, make_atom_list({atom("X1", c.x, 0.5f)}), out, true);
    EXPECT_EQ(out.natoms, c.n) << c.symbol;
    float occ = 0.0f;
    for (int i = 1; i <= out.natoms; ++i) occ += out.atom(i).occ;
    // The sum depends on the operator count and not on how many sites remain: P -1 has two
    // operators, so its single atom ends with 0.5 + 0.5 = 1.
    EXPECT_FLOAT_EQ(occ, 0.5f * g.Multiplicity) << c.symbol;
  }
}

TEST(ExtendAtomList, GeneralPositionLabelsAndFields) {
  const Space_Group_Type g = space_group("P 2 2 2");
  const Atom_List_Type in = make_atom_list({atom("Fe1", Vec3f{{0.1f, 0.2f, 0.3f}})});
  Atom_List_Type out;
  Extend_Atom_List(g, in, out, false);
  ASSERT_EQ(out.natoms, 4);
  const char* labels[] = {"Fe1", "Fe1_2", "Fe1_3", "Fe1_4"};
  const Vec3f expected[] = {Vec3f{{0.1f, 0.2f, 0.3f}}, Vec3f{{0.9f, 0.8f, 0.3f}}, Vec3f{{0.9f, 0.2f, 0.7f}},
                            Vec3f{{0.1f, 0.8f, 0.7f}}};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(label(out.atom(i)), labels[i - 1]);
    EXPECT_EQ(out.atom(i).mult, i == 1 ? 99 : 1);
    EXPECT_FLOAT_EQ(out.atom(i).occ, 1.0f);
    EXPECT_EQ(out.atom(i).chem_symbol, "Fe");
    int hits = 0;
    // Accepts the four images in whatever order the operators produce them; only the labels are
    // tied to the index.
    for (const Vec3f& e : expected) hits += same_mod1(out.atom(i).x, e) ? 1 : 0;
    EXPECT_EQ(hits, 1);
  }
  // First image reduced into the cell.
  Extend_Atom_List(g, make_atom_list({atom("O", Vec3f{{1.25f, -0.5f, 0.0f}})}), out, false);
  EXPECT_FLOAT_EQ(out.atom(1).x(1), 0.25f);
  EXPECT_FLOAT_EQ(out.atom(1).x(2), 0.5f);
  EXPECT_FLOAT_EQ(out.atom(1).x(3), 0.0f);
}

TEST(ExtendAtomList, SpecialPositionsAddOccupancies) {
  Atom_List_Type out;
  // The atom lies on the twofold axis along y, so (x, y, z) and (-x, y, -z) coincide and their
  // occupancies add: 0.25 + 0.25 = 0.5.
  Extend_Atom_List(space_group("P 1 2 1"), make_atom_list({atom("Cu", Vec3f{{0.0f, 0.3f, 0.0f}}, 0.25f)}), out, false);
  ASSERT_EQ(out.natoms, 1);
  EXPECT_FLOAT_EQ(out.atom(1).occ, 0.5f);
}

TEST(ExtendAtomList, OperatorsUsedFollowTheConventionalSwitch) {
  // I m m m: 8 reduced-and-inverted operators, 16 with the I translation.
  const Space_Group_Type g = space_group("I m m m");
  ASSERT_EQ(g.Centric_Code, 2);
  const Atom_List_Type in = make_atom_list({atom("A", Vec3f{{0.11f, 0.23f, 0.37f}})});
  Atom_List_Type out;
  // The last argument decides whether the centring translations are applied. The atom is in a
  // general position, so no images merge and the count equals the number of operators used.
  Extend_Atom_List(g, in, out, false);
  EXPECT_EQ(out.natoms, 8);
  Extend_Atom_List(g, in, out, true);
  EXPECT_EQ(out.natoms, 16);
}

TEST(ExtendAtomList, InactiveAtomsAreLeftOut) {
  Atom_Type a = atom("A", Vec3f{{0.1f, 0.2f, 0.3f}});
  Atom_Type b = atom("B", Vec3f{{0.2f, 0.2f, 0.3f}});
  b.active = false;
  Atom_List_Type out;
  const Space_Group_Type g = space_group("P -1");
  Extend_Atom_List(g, make_atom_list({a, b}), out, true);
  ASSERT_EQ(out.natoms, 2);
  EXPECT_EQ(label(out.atom(2)), "A_2");
  // The output list still holds two atoms from the previous call; with no active input it must
  // come back empty.
  a.active = false;
  Extend_Atom_List(g, make_atom_list({a, b}), out, true);
  EXPECT_EQ(out.natoms, 0);
}

TEST(ExtendAtomList, LabelsOfTwelveImagesAndOfALongLabel) {
  const Space_Group_Type g = space_group("P 6/m");
  // The centre doubles the stored operators, giving twelve images and therefore suffixes of both
  // one and two digits.
  ASSERT_EQ(2 * g.Num_Ops, 12);
  Atom_List_Type out;
  Extend_Atom_List(g, make_atom_list({atom("O1", Vec3f{{0.31f, 0.12f, 0.17f}})}), out, false);
  ASSERT_EQ(out.natoms, 12);
  for (int k = 2; k <= 12; ++k) EXPECT_EQ(label(out.atom(k)), "O1_" + std::to_string(k));
  // This label has 19 characters, so "_" fills the twentieth and the number is cut off. Images 2
  // and 12 then share one label, which means labels cannot serve as unique keys.
  Extend_Atom_List(g, make_atom_list({atom("ABCDEFGHIJKLMNOPQRS", Vec3f{{0.31f, 0.12f, 0.17f}})}), out, false);
  EXPECT_EQ(out.atom(2).label, "ABCDEFGHIJKLMNOPQRS_");
  EXPECT_EQ(out.atom(12).label, "ABCDEFGHIJKLMNOPQRS_");
}

TEST(AddPeaks, MatchedAtomsFirstThenUnexplainedPeaks) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{10.0f, 10.0f, 10.0f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, cell);
  const Space_Group_Type g = space_group("P 1");
  const Atom_List_Type atoms =
      make_atom_list({atom("A1", Vec3f{{0.1f, 0.1f, 0.1f}}), atom("B1", Vec3f{{0.3f, 0.3f, 0.3f}}),
                      atom("C1", Vec3f{{0.6f, 0.6f, 0.6f}})});
  Array2<float> peaks(4, 3);
  const float p[3][4] = {{0.8f, 0.1f, 0.1f, 5.0f}, {0.61f, 0.6f, 0.6f, 7.0f}, {0.4f, 0.9f, 0.2f, 3.0f}};
  // Each peak is a column of the library array: rows 1 to 3 hold the position and row 4 the
  // height. The literal table is indexed from 0, hence the shifts by one.
  for (int k = 1; k <= 3; ++k)
    for (int i = 1; i <= 4; ++i) peaks(i, k) = p[k - 1][i - 1];
  Atom_List_Type m;
  Add_Peaks_To_Atom_List(cell, atoms, 3, peaks, g, m);
  ASSERT_EQ(m.natoms, 5);
  // Peak 2 is 0.01 x 10 = 0.1 angstrom from C1, so C1 moves to the front and its chem_symbol is
  // replaced by the peak number. A1 and B1 follow in input order.
  EXPECT_EQ(label(m.atom(1)), "C1");
  EXPECT_EQ(m.atom(1).chem_symbol, " 2");
  EXPECT_EQ(label(m.atom(2)), "A1");
  EXPECT_EQ(label(m.atom(3)), "B1");
  // The unexplained peaks 1 and 3 are numbered on from the three atoms.
  EXPECT_EQ(label(m.atom(4)), "Pk_4");
  EXPECT_EQ(m.atom(4).chem_symbol, "**");
  // A pseudo-atom carries the peak height in its occupancy.
  EXPECT_FLOAT_EQ(m.atom(4).occ, 5.0f);
  EXPECT_FLOAT_EQ(m.atom(4).x(1), 0.8f);
  EXPECT_EQ(m.atom(4).mult, 1);
  EXPECT_EQ(label(m.atom(5)), "Pk_5");
  EXPECT_FLOAT_EQ(m.atom(5).occ, 3.0f);

  // No atoms: every peak a pseudo-atom; two peaks on one atom: the later matches.
  Atom_List_Type none;
  Allocate_Atom_List(0, none);
  Add_Peaks_To_Atom_List(cell, none, 3, peaks, g, m);
  ASSERT_EQ(m.natoms, 3);
  EXPECT_EQ(label(m.atom(1)), "Pk_1");  // no atoms: 0 + u
  EXPECT_EQ(label(m.atom(3)), "Pk_3");
  // Peak 1 is now 0.05 angstrom from C1 and peak 2 is 0.1 angstrom away. The later peak takes the
  // atom although the earlier one is nearer, and peak 1 becomes a pseudo-atom.
  peaks(1, 1) = 0.595f;
  peaks(2, 1) = 0.6f;
  peaks(3, 1) = 0.6f;
  // The count of 2 limits the search to the first two columns; the third peak stays in the array
  // but is ignored.
  Add_Peaks_To_Atom_List(cell, make_atom_list({atom("C1", Vec3f{{0.6f, 0.6f, 0.6f}})}), 2, peaks, g, m);
  ASSERT_EQ(m.natoms, 2);
  EXPECT_EQ(m.atom(1).chem_symbol, " 2");
  EXPECT_EQ(label(m.atom(2)), "Pk_2");  // one atom, the first unexplained peak

  // The number is written in four characters: 9999 whole, 10000 as asterisks.
  Array2<float> many(4, 10001);
  // Peaks are not merged with each other: neighbours are only 0.001 angstrom apart, and peaks 1
  // and 10001 differ by a whole cell, yet all 10001 are kept.
  for (int k = 1; k <= 10001; ++k) {
    many(1, k) = 0.0001f * static_cast<float>(k);
    many(4, k) = 1.0f;
  }
  Add_Peaks_To_Atom_List(cell, none, 10001, many, g, m);
  ASSERT_EQ(m.natoms, 10001);
  EXPECT_EQ(label(m.atom(9999)), "Pk_9999");
  EXPECT_EQ(label(m.atom(10000)), "Pk_****");
  EXPECT_EQ(label(m.atom(10001)), "Pk_****");
}

TEST(AddPeaks, PeaksAcrossACellFaceAndSymmetryImagesMatch) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{10.0f, 10.0f, 10.0f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, cell);
  Array2<float> peaks(4, 1);
  // Rows 2 and 3 are not assigned, so the match relies on a new Array2 starting at zero.
  peaks(1, 1) = 0.999f;  // 0.02 angstrom from an atom at 0.001 across the face
  peaks(4, 1) = 1.0f;
  Atom_List_Type m;
  Add_Peaks_To_Atom_List(cell, make_atom_list({atom("A1", Vec3f{{0.001f, 0.0f, 0.0f}})}), 1, peaks, space_group("P 1"),
                         m);
  ASSERT_EQ(m.natoms, 1);
  EXPECT_EQ(m.atom(1).chem_symbol, " 1");
  // -x of a peak at (0.3, 0.4, 0.5) in P-1 lies on the atom at (0.7, 0.6, 0.5).
  peaks(1, 1) = 0.3f;
  peaks(2, 1) = 0.4f;
  peaks(3, 1) = 0.5f;
  Add_Peaks_To_Atom_List(cell, make_atom_list({atom("A1", Vec3f{{0.7f, 0.6f, 0.5f}})}), 1, peaks, space_group("P -1"),
                         m);
  ASSERT_EQ(m.natoms, 1);
  EXPECT_EQ(m.atom(1).chem_symbol, " 1");
  // An unexplained peak on a special position takes its site multiplicity.
  peaks(1, 1) = 0.5f;
  peaks(2, 1) = 0.5f;
  peaks(3, 1) = 0.5f;
  Add_Peaks_To_Atom_List(cell, make_atom_list({atom("A1", Vec3f{{0.1f, 0.1f, 0.1f}})}), 1, peaks,
                         space_group("P m -3 m"), m);
  // All 48 operators map the cell centre onto itself modulo whole cells, so the peak has one site
  // per cell, where a general position would have 48.
  ASSERT_EQ(m.natoms, 2);
  EXPECT_EQ(m.atom(2).mult, 1);  // 1b of Pm-3m
}

}  // namespace korv_atoms_expansion_test
