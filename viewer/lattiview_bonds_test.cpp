#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "lattiview_atoms.h"
#include "lattiview_bonds.h"
#include "lattiview_hull.h"
#include "lattiview_polyhedra.h"
#include "lattiview_test_oracle.h"

namespace lattiview_bonds_test {

using namespace lattiview;

Scene nacl() {
  Scene s;
  Set_Scene_Cell(s, Vec3f{{5.64f, 5.64f, 5.64f}}, Vec3f{{90, 90, 90}});
  Set_Scene_SpaceGroup(s, "F m -3 m");
  Add_Scene_Atom(s, "Na1", "Na", Vec3f{{0, 0, 0}}, 0.5f, 1.0f, false);
  Add_Scene_Atom(s, "Cl1", "Cl", Vec3f{{0.5f, 0.5f, 0.5f}}, 0.5f, 1.0f, false);
  return s;
}

// Bonds starting at one Na position.
std::vector<Vec3f> partners(const Scene& s, const Bond_Spec_Type& b, const Vec3f& from) {
  std::vector<Vec3f> r;
  for (const auto& set : b.sets)
    for (int k = 1; k <= set.count(); ++k)
      if (std::fabs(set.ends(1, k) - from(1)) + std::fabs(set.ends(2, k) - from(2)) + std::fabs(set.ends(3, k) - from(3)) < 1e-5f)
        r.push_back(Frac_To_Cart(s, Vec3f{{set.ends(4, k) - from(1), set.ends(5, k) - from(2), set.ends(6, k) - from(3)}}));
  return r;
}

// A bond window of tens of angstroms gives each Na every Cl image the bond
// search meets: the 4 Cl of the cell in the 27 cells round it, 108 corners,
// all kept.  The Cl lie at a/2 (h, k, l) with h + k + l odd, so by hand the
// shells are 6 at a/2 = 2.82 A, 8 at a sqrt(3)/2 = 4.88 A and 24 at
// a sqrt(5)/2 = 6.31 A (38 within 6.4 A).  Na at the origin is taken at
// (1e-4, 1e-4, 1e-4): its 32 sites have coordinates 1e-4, 1/2 +- 1e-4 or
// 1 - 1e-4.  The Cl images span -1 to 3/2 in each coordinate, so from a
// coordinate near 1 the images at h = +2 are missing: 4 of the 24 for each
// such coordinate (38 - 4m within 6.4 A), and the farthest image lies within
// 2a sqrt(3) = 19.6 A.
TEST(LattiviewBonds, AHugeBondWindowKeepsEveryNeighbour) {
  Scene s = nacl();
  s.Max_Connection_Distance = 1.9f;  // as a command file starts
  ASSERT_TRUE(Add_Bond_By_Symbols(s, "Na", "Cl", 0.0f, 60.0f, 1.0f, false));
  std::vector<Polyhedron_Type> poly;
  ASSERT_TRUE(Build_Polyhedra(s, "Na1", poly, true, {0, 0, 0}, 1.0f, nullptr, true));
  ASSERT_EQ(poly.size(), 1u);
  const Scene_Atom_Type& na = s.atoms[0];
  for (int c = 1; c <= na.n; ++c) {
    ASSERT_EQ(poly[0].vertex_count(c), 108) << c;
    const Vec3f centre{{na.positions(1, c), na.positions(2, c), na.positions(3, c)}};
    int near_one = 0;
    for (int i = 1; i <= 3; ++i) near_one += centre(i) > 0.75f;
    int within = 0;
    for (const Vec3f& v : poly[0].vertices[static_cast<size_t>(c - 1)]) {
      const float d = Cart_Norm(Frac_To_Cart(s, Vec3f{{v(1) - centre(1), v(2) - centre(2), v(3) - centre(3)}}));
      EXPECT_LT(d, 19.6f);
      within += d < 6.4f;
    }
    EXPECT_EQ(within, 38 - 4 * near_one) << c;
  }
}

// Rock salt, a = 5.64 A: every Na has 6 Cl at a/2 = 2.82 A (octahedral).
// Na at the origin is taken at (1e-4, 1e-4, 1e-4), a point of 32f of
// F m -3 m (International Tables Vol. A): 32 centres, each moved by at most
// 2e-4 of an edge along each axis from its site, 2e-4 a sqrt(3) = 2e-3 A.
TEST(LattiviewBonds, RockSaltOctahedra) {
  Scene s = nacl();
  s.Max_Connection_Distance = 2.9f;  // as the reader sets it from the CONN line
  ASSERT_TRUE(Add_Bond_By_Symbols(s, "Na", "Cl", 2.7f, 2.9f, 1.0f, false));
  const Scene_Atom_Type& na = s.atoms[0];
  ASSERT_EQ(na.n, 32);
  for (int c = 1; c <= na.n; ++c) {
    auto p = partners(s, s.bonds[0], Vec3f{{na.positions(1, c), na.positions(2, c), na.positions(3, c)}});
    ASSERT_EQ(p.size(), 6u) << c;
    for (const auto& d : p) EXPECT_NEAR(Cart_Norm(d), 2.82f, 2e-3);
  }
  std::vector<Polyhedron_Type> poly;
  ASSERT_TRUE(Build_Polyhedra(s, "Na1", poly, true, {0, 0, 0}, 1.0f, nullptr, false));
  ASSERT_EQ(poly.size(), 1u);
  for (int c = 1; c <= na.n; ++c) {
    ASSERT_EQ(poly[0].vertex_count(c), 6);
    Array2<float> pts(3, 6);
    for (int j = 1; j <= 6; ++j) {
      Vec3f x = Frac_To_Cart(s, poly[0].vertices[static_cast<size_t>(c - 1)][static_cast<size_t>(j - 1)]);
      for (int q = 1; q <= 3; ++q) pts(q, j) = x(q);
    }
    Hull_Result h = Build_Convex_Hull(pts);
    EXPECT_EQ(h.faces.size(), 8u);
    EXPECT_EQ(h.edges.size(), 12u);
  }
  // The faces take the centre's colour when none is given.
  EXPECT_EQ(poly[0].face_colour, s.atoms[0].colour);
  std::vector<Polyhedron_Type> none;
  EXPECT_FALSE(Build_Polyhedra(s, "Cl1", none, true, {0, 0, 0}, 1.0f, nullptr, false));
}

// The count of Cl neighbours of Na within 2.7-2.9 A against gemmi's own
// cell images of the same structure (its operators and orthogonalisation).
TEST(LattiviewBonds, RockSaltAgainstGemmiCellImages) {
  if (!lattiview_test_oracle::have_module("gemmi")) GTEST_SKIP() << "gemmi not installed for /usr/bin/python3";
  auto want = lattiview_test_oracle::run_numbers(
      "import gemmi\n"
      "st=gemmi.SmallStructure()\nst.cell=gemmi.UnitCell(5.64,5.64,5.64,90,90,90)\n"
      "st.spacegroup_hm='F m -3 m'\n"
      "for lab,el,p in (('Na1','Na',(0,0,0)),('Cl1','Cl',(0.5,0.5,0.5))):\n"
      "  s=gemmi.SmallStructure.Site(); s.label=lab; s.element=gemmi.Element(el); s.fract=gemmi.Fractional(*p); st.add_site(s)\n"
      "st.setup_cell_images()\nsites=st.get_all_unit_cell_sites()\n"
      "na=[x for x in sites if x.element.name=='Na'][0]\n"
      "cart=st.cell.orthogonalize(na.fract)\n"
      "n=0\nfor x in sites:\n"
      "  if x.element.name!='Cl': continue\n"
      "  for i in (-1,0,1):\n"
      "    for j in (-1,0,1):\n"
      "      for k in (-1,0,1):\n"
      "        d=st.cell.orthogonalize(gemmi.Fractional(x.fract.x+i,x.fract.y+j,x.fract.z+k)).dist(cart)\n"
      "        if 2.7<=d<=2.9: n+=1; dd=d\n"
      "print(n, dd)\n",
      "nacl");
  ASSERT_EQ(want.size(), 2u);
  Scene s = nacl();
  ASSERT_TRUE(Add_Bond_By_Symbols(s, "Na", "Cl", 2.7f, 2.9f, 1.0f, false));
  auto p = partners(s, s.bonds[0], Vec3f{{s.atoms[0].positions(1, 1), s.atoms[0].positions(2, 1), s.atoms[0].positions(3, 1)}});
  EXPECT_EQ(static_cast<double>(p.size()), want[0]);
  EXPECT_NEAR(Cart_Norm(p[0]), want[1], 2e-3);  // the 1e-4 floors move a site by up to 2e-3 A
}

TEST(LattiviewBonds, SetsPerPairAndLimits) {
  Scene s;
  Set_Scene_Cell(s, Vec3f{{3, 3, 3}}, Vec3f{{90, 90, 90}});
  Set_Scene_SpaceGroup(s, "P 1");
  // Off the cell faces, where the 1e-4 floors would move the sites.
  Add_Scene_Atom(s, "A", "Fe", Vec3f{{0.25f, 0.25f, 0.25f}}, 0.5f, 1, false);
  Add_Scene_Atom(s, "B", "Fe", Vec3f{{0.75f, 0.25f, 0.25f}}, 0.5f, 1, false);
  Add_Scene_Atom(s, "C", "O", Vec3f{{0.25f, 0.75f, 0.25f}}, 0.5f, 1, false);
  Add_Scene_Atom(s, "D", "O", Vec3f{{0.25f, 0.25f, 0.75f}}, 0.5f, 1, false);
  Add_Scene_Atom(s, "E", "O", Vec3f{{0.75f, 0.75f, 0.75f}}, 0.5f, 1, false);
  // Same species: (A,A), (B,A), (B,B); two species 2 x 3.
  std::vector<Bond_Set_Type> sets;
  Search_Bonds(s, Collect_Atoms_By_Symbol(s, "Fe"), Collect_Atoms_By_Symbol(s, "Fe"), 1.5f, 3.0f, sets, true);
  EXPECT_EQ(sets.size(), 3u);
  Search_Bonds(s, Collect_Atoms_By_Symbol(s, "Fe"), Collect_Atoms_By_Symbol(s, "O"), 1.5f, 1.5f, sets, true);
  EXPECT_EQ(sets.size(), 6u);
  // Exactly the maximum is a bond: A-C at 1.5 A; A-E at 2.6 A is not.
  EXPECT_GE(sets[0].count(), 1);
  EXPECT_NE(sets[0].ends(4, 1) + sets[0].ends(5, 1) + sets[0].ends(6, 1), 0.0f);
  // A pair without bonds keeps one zero bond: A with E.
  EXPECT_EQ(sets[2].count(), 1);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(sets[2].ends(i, 1), 0.0f);
  // One atom bonds to its translates along an edge in range: 2 per axis.
  Search_Bonds(s, Collect_Atoms_By_Label(s, "A"), Collect_Atoms_By_Label(s, "A"), 2.9f, 3.1f, sets, false);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].count(), 6);
  Colour red{1, 0, 0, 1};
  Search_Bonds(s, Collect_Atoms_By_Label(s, "A"), Collect_Atoms_By_Label(s, "B"), 1.4f, 1.6f, sets, false, &red);
  EXPECT_EQ(sets[0].colour1, red);
  EXPECT_EQ(sets[0].colour2, red);
  EXPECT_FALSE(Add_Bond_By_Labels(s, "A", "Zz", 1, 2, 1, false));
  EXPECT_TRUE(s.bonds.empty());
}

// Moving an atom and searching again finds the bonds of the new position.
TEST(LattiviewBonds, SearchedAgainAfterChanges) {
  Scene s;
  Set_Scene_Cell(s, Vec3f{{10, 10, 10}}, Vec3f{{90, 90, 90}});
  Set_Scene_SpaceGroup(s, "P 1");
  Add_Scene_Atom(s, "A", "Fe", Vec3f{{0.1f, 0.1f, 0.1f}}, 0.5f, 1, false);
  Add_Scene_Atom(s, "B", "O", Vec3f{{0.3f, 0.1f, 0.1f}}, 0.5f, 1, false);
  ASSERT_TRUE(Add_Bond_By_Symbols(s, "Fe", "O", 1.5f, 2.5f, 1, false));
  EXPECT_EQ(s.bonds[0].sets[0].ends(4, 1), 0.3f);
  Vec3f moved{{0.4f, 0.1f, 0.1f}};
  Atom_Changes c;
  c.position = &moved;
  Modify_Scene_Atom(s, 2, c);
  EXPECT_TRUE(s.objects_stale);
  Search_All_Bonds(s);
  // 3 A apart: no bond in range now.
  EXPECT_EQ(s.bonds[0].sets[0].ends(4, 1), 0.0f);
  Set_Scene_Cell(s, Vec3f{{7, 7, 7}}, Vec3f{{90, 90, 90}});
  Search_All_Bonds(s);
  EXPECT_NEAR(s.bonds[0].sets[0].ends(4, 1), 0.4f, 1e-6);
}

}  // namespace lattiview_bonds_test

namespace lattiview_bonds_test {

// The Bonds dialog's list pads both names to 10 characters around "--";
// a number beyond the rules answers with the placeholder rule, own colour
// set; the polyhedra take a rule only when its first name is the key, its
// second is not, and its minimum lies below the scene's largest CONN
// distance (0 before any command file, 1.9 A from the start of one until a
// CONN line raises it).
TEST(LattiviewBonds, DialogNamesPlaceholderAndPolyhedronSets) {
  Scene s;
  EXPECT_EQ(s.Max_Connection_Distance, 0.0f);
  Set_Scene_Cell(s, Vec3f{{4, 4, 4}}, Vec3f{{90, 90, 90}});
  Set_Scene_SpaceGroup(s, "P 1");
  Add_Scene_Atom(s, "Fe1", "Fe", Vec3f{{0, 0, 0}}, 0.5f, 1, false);
  Add_Scene_Atom(s, "O1", "O", Vec3f{{0.5f, 0, 0}}, 0.5f, 1, false);
  ASSERT_TRUE(Add_Bond_By_Labels(s, "Fe1", "O1", 0.0f, 2.5f, 1, false));   // taken
  ASSERT_TRUE(Add_Bond_By_Labels(s, "O1", "Fe1", 0.0f, 2.5f, 1, false));   // first name not the key
  ASSERT_TRUE(Add_Bond_By_Labels(s, "Fe1", "Fe1", 3.9f, 4.1f, 1, false));  // second name is the key
  ASSERT_TRUE(Add_Bond_By_Labels(s, "Fe1", "O1", 1.9f, 2.1f, 1, false));   // minimum not below 1.9
  std::vector<std::string> names = Get_Bond_Names(s);
  ASSERT_EQ(names.size(), 5u);
  // each name in 10 characters on either side of "--"
  EXPECT_EQ(names[0], "Fe1       --O1        ");
  EXPECT_EQ(names[1], "O1        --Fe1       ");
  EXPECT_EQ(names[4], "-New bond-            ");
  for (const auto& n : names) EXPECT_EQ(n.size(), 22u);
  // a rule without a colour of its own gives the colour its first set is drawn in
  const Bond_Spec_Type first = Get_Bond_Spec(s, 1);
  ASSERT_FALSE(first.sets.empty());
  EXPECT_FALSE(first.own_colour);
  EXPECT_EQ(first.colour, first.sets[0].colour1);
  EXPECT_NE(first.colour, (Colour{1, 1, 1, 1}));
  Bond_Spec_Type none = Get_Bond_Spec(s, 5);
  EXPECT_EQ(none.name1, "???       ");
  EXPECT_TRUE(none.by_symbol);
  EXPECT_FALSE(none.own_colour);  // colour from the atoms
  EXPECT_EQ(none.colour, (Colour{1, 1, 1, 1}));
  EXPECT_FLOAT_EQ(none.maximum, 2.0f);
  // before any file no rule's minimum lies below the distance: no set
  EXPECT_TRUE(Collect_Bond_Sets(s, "Fe1").empty());
  s.Max_Connection_Distance = 1.9f;  // as a command file starts
  // One set (Fe1 with O1) from the first rule alone: the O at x = 1/2 and
  // at x = -1/2, 2 A each side.
  auto sets = Collect_Bond_Sets(s, "Fe1");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].count(), 2);
  // A CONN distance of 2.2 A lets the fourth rule in.
  s.Max_Connection_Distance = 2.2f;
  EXPECT_EQ(Collect_Bond_Sets(s, "Fe1").size(), 2u);
}

}  // namespace lattiview_bonds_test

namespace lattiview_bonds_test {

// POLY of a label two atoms carry (a site written twice): the CONN rule
// holds a set for each Fe with the O (both sets start at the one centre),
// and the rules of the symbol are taken once for each atom.  O on 3d keeps
// (1/2, 0, 0) as its first site, and its image floored to (1/2, 1e-4, 1e-4)
// lies 2e-4 from it, a second site: the centre at (1e-4, 1e-4, 1e-4) sees
// 8 O corners (two along +x, two along -x), listed 2 x 2 times, 32
// corners within 2e-4 a sqrt(3) = 1.4e-3 A of 2 A.
TEST(LattiviewBonds, SymbolRulesTakenOncePerAtom) {
  Scene s;
  Set_Scene_Cell(s, Vec3f{{4, 4, 4}}, Vec3f{{90, 90, 90}});
  Set_Scene_SpaceGroup(s, "P m -3 m");
  Add_Scene_Atom(s, "Fe1", "Fe", Vec3f{{0, 0, 0}}, 0.5f, 1, false);
  Add_Scene_Atom(s, "Fe1", "Fe", Vec3f{{0, 0, 0}}, 0.5f, 1, false);
  Add_Scene_Atom(s, "O1", "O", Vec3f{{0.5f, 0, 0}}, 0.5f, 1, false);
  ASSERT_TRUE(Add_Bond_By_Symbols(s, "Fe", "O", 1.9f, 2.1f, 1, false));
  s.Max_Connection_Distance = 2.1f;  // as the reader sets it from the CONN line
  std::vector<Polyhedron_Type> poly;
  ASSERT_TRUE(Build_Polyhedra(s, "Fe1", poly, true, {0, 0, 0}, 1.0f, nullptr, false));
  ASSERT_EQ(poly.size(), 2u);
  for (const auto& p : poly) {
    ASSERT_EQ(p.vertex_count(1), 32);
    Array2<float> pts(3, 32);
    for (int j = 1; j <= 32; ++j) {
      const Vec3f x = Frac_To_Cart(s, p.vertices[0][static_cast<size_t>(j - 1)]);
      EXPECT_NEAR(Cart_Norm(x), 2.0f, 1.4e-3f);
      for (int q = 1; q <= 3; ++q) pts(q, j) = x(q);
    }
    // The repeats fall together; the 8 distinct corners are all on the
    // hull, triangulated: F = 2V - 4 = 12, E = 3V - 6 = 18 (Euler).
    Hull_Result h = Build_Convex_Hull(pts);
    EXPECT_EQ(h.faces.size(), 12u);
    EXPECT_EQ(h.edges.size(), 18u);
  }
}

// The polyhedra of a POLY line are those of the atoms bearing its label:
// in FeO6 octahedra of a 4 A cube (Fe on 1a, O on 3d at 2 A), the label Fe1
// gives one polyhedron of eight corners (the first O site (1/2, 0, 0) and its
// floored image (1/2, 1e-4, 1e-4) are two sites), the species Fe, which no
// atom has as its label, gives none, whatever rule names it.
TEST(LattiviewBonds, PolyhedraOfALabelNotOfASpecies) {
  Scene s;
  Set_Scene_Cell(s, Vec3f{{4, 4, 4}}, Vec3f{{90, 90, 90}});
  Set_Scene_SpaceGroup(s, "P m -3 m");
  Add_Scene_Atom(s, "Fe1", "Fe", Vec3f{{0, 0, 0}}, 0.5f, 1, false);
  Add_Scene_Atom(s, "O1", "O", Vec3f{{0.5f, 0, 0}}, 0.5f, 1, false);
  ASSERT_TRUE(Add_Bond_By_Symbols(s, "Fe", "O", 1.9f, 2.1f, 1, false));
  s.Max_Connection_Distance = 2.1f;
  const struct { const char* label; bool found; size_t records; } cases[] = {{"Fe1", true, 1}, {"Fe", false, 0}};
  for (const auto& c : cases) {
    std::vector<Polyhedron_Type> poly;
    EXPECT_EQ(Build_Polyhedra(s, c.label, poly, true, {0, 0, 0}, 1.0f, nullptr, false), c.found) << c.label;
    ASSERT_EQ(poly.size(), c.records) << c.label;
    if (c.records) {
      EXPECT_EQ(poly[0].vertex_count(1), 8);
    }
  }
}

}  // namespace lattiview_bonds_test

namespace lattiview_bonds_test {

// The last centre decides whether the polyhedra are found: in a 1 A cube of
// P m -3 m with O on 3d (1/2,0,0), a second atom labelled Fe1 at (1/4,1/4,1/4) has its nearest O at
// sqrt(3)/4 = 0.433 A and the next at 0.829 A, none in the 0.45-0.55 A
// window that gives the origin's six O at 0.5 A.  Atom order decides.
TEST(LattiviewBonds, PolyhedraFoundByTheLastCentre) {
  struct Case { Vec3f first, second; bool found; } cases[] = {
      {Vec3f{{0, 0, 0}}, Vec3f{{0.25f, 0.25f, 0.25f}}, false},
      {Vec3f{{0.25f, 0.25f, 0.25f}}, Vec3f{{0, 0, 0}}, true},
  };
  for (const Case& c : cases) {
    Scene s;
    Set_Scene_Cell(s, Vec3f{{1, 1, 1}}, Vec3f{{90, 90, 90}});
    Set_Scene_SpaceGroup(s, "P m -3 m");
    Add_Scene_Atom(s, "Fe1", "Fe", c.first, 0.1f, 1, false);
    Add_Scene_Atom(s, "Fe1", "Fe", c.second, 0.1f, 1, false);
    Add_Scene_Atom(s, "O1", "O", Vec3f{{0.5f, 0, 0}}, 0.1f, 1, false);
    ASSERT_TRUE(Add_Bond_By_Symbols(s, "Fe", "O", 0.45f, 0.55f, 1, false));
    s.Max_Connection_Distance = 0.55f;
    std::vector<Polyhedron_Type> poly;
    EXPECT_EQ(Build_Polyhedra(s, "Fe1", poly, true, {0, 0, 0}, 1.0f, nullptr, false), c.found)
        << "first Fe1 at " << c.first(1);
  }
}

}  // namespace lattiview_bonds_test
