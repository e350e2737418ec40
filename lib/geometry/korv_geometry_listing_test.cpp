// Distance and angle listing: the fluorite ZrO2 listing as a golden text
// derived by hand from the layouts and the geometry (a = 5.09: Zr-O
// a sqrt(3)/4 = 2.2040, O-O a/2 = 2.5450, O...O across a Zr a/sqrt(2) =
// 3.5992), the cube angles around Zr, the table the listing fills, complete
// shells for centric groups whose centre is off the origin and for a
// body-centred group, and the overflow report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_geometry.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_test_structures.h"
#include "korv_text.h"


namespace korv_geometry_listing_test {
using namespace korv;

using Structure = korv::test::Test_Structure;
using korv::test::make_structure;
using korv::test::split_lines;
using korv::test::unit_output;
using korv::test::zirconia;

constexpr int test_unit = 41;

// A line whose text from column 85 on is tail.
std::string at85(const std::string& head, const std::string& tail) {
  return head + std::string(84 - head.size(), ' ') + tail;
}

// Number of distinct images within dmax of atom i over the full group,
// enumerated independently (double precision, wide translation block).
int brute_force_count(const Structure& s, int i, double dmax) {
  const double deg = 3.14159265358979323846 / 180.0;
  const double a = s.cell.cell_len(1), b = s.cell.cell_len(2), c = s.cell.cell_len(3);
  const double ca = std::cos(s.cell.cell_ang(1) * deg), cb = std::cos(s.cell.cell_ang(2) * deg),
               cg = std::cos(s.cell.cell_ang(3) * deg);
  int count = 0;
  for (int k = 1; k <= s.atoms.natoms; ++k) {
    std::vector<std::array<double, 3>> seen;
    for (int op = 1; op <= s.spg.Multiplicity; ++op) {
      const Sym_Oper_Type& o = s.spg.SymOp(op);
      double y[3];
      for (int r = 1; r <= 3; ++r) {
        y[r - 1] = o.Translation(r);
        for (int cc = 1; cc <= 3; ++cc) y[r - 1] += o.Rotation(r, cc) * static_cast<double>(s.atoms.atom(k).x(cc));
      }
      for (int t1 = -5; t1 <= 5; ++t1)
        for (int t2 = -5; t2 <= 5; ++t2)
          for (int t3 = -5; t3 <= 5; ++t3) {
            const std::array<double, 3> p{y[0] + t1, y[1] + t2, y[2] + t3};
            const double d1 = p[0] - s.atoms.atom(i).x(1), d2 = p[1] - s.atoms.atom(i).x(2), d3 = p[2] - s.atoms.atom(i).x(3);
            const double d = std::sqrt(a * a * d1 * d1 + b * b * d2 * d2 + c * c * d3 * d3 + 2 * a * b * cg * d1 * d2 +
                                       2 * a * c * cb * d1 * d3 + 2 * b * c * ca * d2 * d3);
            if (d > dmax || d < 0.001) continue;
            bool dup = false;
            for (const auto& f : seen)
              if (std::fabs(f[0] - p[0]) + std::fabs(f[1] - p[1]) + std::fabs(f[2] - p[2]) < 1e-4) dup = true;
            if (!dup) {
              seen.push_back(p);
              ++count;
            }
          }
    }
  }
  return count;
}

TEST(DistanceListing, ZirconiaGoldenText) {
  const Structure s = zirconia();
  const std::string out =
      unit_output(test_unit, [&] { Write_Distances_Angles(3.0f, 0.0f, s.cell, s.spg, s.atoms, test_unit); });
  ASSERT_FALSE(Geometry_Error_Flag);
  const std::string dash = "    -------------------------------------------------------------------";
  const std::string head =
      " Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.";
  const std::string zo = "    1   2   1  (Zr   )-(O    ):   2.2040   ";
  const std::string zi = "    1   2  25  (Zr   )-(O    ):   2.2040   ";
  const std::string oz = "    2   1   1  (O    )-(Zr   ):   2.2040   ";
  const std::string oo = "    2   2  25  (O    )-(O    ):   2.5450   ";
  const std::vector<std::string> expected = {
      "",
      " => Symmetry operators combined with inversion centre:",
      " => SYMM(25): -x,-y,-z              => SYMM(26): -x,y,z",
      " => SYMM(27): x,-y,z                => SYMM(28): x,y,-z",
      " => SYMM(29): -y,-z,-x              => SYMM(30): y,z,-x",
      " => SYMM(31): -y,z,x                => SYMM(32): y,-z,x",
      " => SYMM(33): -z,-x,-y              => SYMM(34): z,-x,y",
      " => SYMM(35): z,x,-y                => SYMM(36): -z,x,y",
      " => SYMM(37): -y,-x,-z              => SYMM(38): y,-x,z",
      " => SYMM(39): -y,x,z                => SYMM(40): y,x,-z",
      " => SYMM(41): -z,-y,-x              => SYMM(42): z,y,-x",
      " => SYMM(43): z,-y,x                => SYMM(44): -z,y,x",
      " => SYMM(45): -x,-z,-y              => SYMM(46): -x,z,y",
      " => SYMM(47): x,z,-y                => SYMM(48): x,-z,y",
      "",
      "",
      dash,
      "    Distances less than  3.0000  to atom: Zr     0.0000  0.0000  0.0000",
      dash,
      "", "", "", "",
      head,
      "", "",
      // The O corners of the cube around Zr: x,y,z with the F centrings
      // (translations ordered t1, t2, t3, then centring), then -x,-y,-z.
      at85(zo + " -0.2500 -0.2500  0.2500  (-1/2,-1/2,0)", "x,y,z"),
      at85(zo + " -0.2500  0.2500 -0.2500  (-1/2,0,-1/2)", "x,y,z"),
      at85(zo + "  0.2500 -0.2500 -0.2500  (0,-1/2,-1/2)", "x,y,z"),
      at85(zo + "  0.2500  0.2500  0.2500  (0,0,0)", "x,y,z"),
      at85(zi + " -0.2500 -0.2500 -0.2500  (0,0,0)", "-x,-y,-z"),
      at85(zi + "  0.2500  0.2500 -0.2500  (1/2,1/2,0)", "-x,-y,-z"),
      at85(zi + "  0.2500 -0.2500  0.2500  (1/2,0,1/2)", "-x,-y,-z"),
      at85(zi + " -0.2500  0.2500  0.2500  (0,1/2,1/2)", "-x,-y,-z"),
      "",
      "",
      dash,
      "    Distances less than  3.0000  to atom: O      0.2500  0.2500  0.2500",
      dash,
      "", "", "", "",
      head,
      "", "",
      // Four Zr at the tetrahedron corners (origin and face centres), then
      // the six O at a/2: the inverted image -1/4 shifted by the centrings.
      at85(oz + "  0.0000  0.0000  0.0000  (0,0,0)", "x,y,z"),
      at85(oz + "  0.5000  0.5000  0.0000  (1/2,1/2,0)", "x,y,z"),
      at85(oz + "  0.5000  0.0000  0.5000  (1/2,0,1/2)", "x,y,z"),
      at85(oz + "  0.0000  0.5000  0.5000  (0,1/2,1/2)", "x,y,z"),
      at85(oo + "  0.2500  0.2500 -0.2500  (1/2,1/2,0)", "-x,-y,-z"),
      at85(oo + "  0.2500 -0.2500  0.2500  (1/2,0,1/2)", "-x,-y,-z"),
      at85(oo + " -0.2500  0.2500  0.2500  (0,1/2,1/2)", "-x,-y,-z"),
      at85(oo + "  0.2500  0.2500  0.7500  (1/2,1/2,1)", "-x,-y,-z"),
      at85(oo + "  0.2500  0.7500  0.2500  (1/2,1,1/2)", "-x,-y,-z"),
      at85(oo + "  0.7500  0.2500  0.2500  (1,1/2,1/2)", "-x,-y,-z"),
  };
  const std::vector<std::string> got = split_lines(out, true);
  ASSERT_EQ(got.size(), expected.size()) << out;
  for (size_t n = 0; n < expected.size(); ++n) EXPECT_EQ(got[n], expected[n]) << "line " << n + 1;
  // The operator block lines are 80 characters wide.
  std::istringstream in(out);
  std::string l;
  std::getline(in, l);
  std::getline(in, l);
  std::getline(in, l);
  EXPECT_EQ(l.size(), 80u);

  // The table the listing filled: no operator numbers, centring vectors in
  // the translations.
  const Coordination_Table_Type& t = Coordination_Table;
  ASSERT_EQ(t.coord_number(1), 8);
  ASSERT_EQ(t.coord_number(2), 10);
  EXPECT_EQ(t.sym_operator(1, 1), 0);
  EXPECT_EQ(t.translation(1, 1, 1), -0.5f);
  EXPECT_EQ(t.translation(2, 1, 1), -0.5f);
  EXPECT_EQ(t.translation(3, 1, 1), 0.0f);
  EXPECT_NEAR(t.distance(10, 2), 2.545, 1e-4);
}

// Angles at Zr between its eight O (cube corners): 12 edges, cos 1/3 ->
// 70.529; 12 face diagonals, cos -1/3 -> 109.471; 4 body diagonals, 180.
// At O the four Zr form a tetrahedron: 6 angles of 109.471.
TEST(DistanceListing, AnglesAroundCubeAndTetrahedron) {
  const Structure s = zirconia();
  const std::string out =
      unit_output(test_unit, [&] { Write_Distances_Angles(3.0f, 2.3f, s.cell, s.spg, s.atoms, test_unit); });
  std::map<std::string, int> zr, o;
  std::string centre;
  for (const std::string& l : split_lines(out, true)) {
    if (l.rfind("   -  Angles around atom: ", 0) == 0) centre = l.substr(26, 5);
    // The first angle line of a pair: (l)-(centre)-(m), angle at the centre.
    if (l.size() == 36 && l.rfind("    (", 0) == 0 && l.substr(13, 5) == centre) {
      (centre == "Zr   " ? zr : o)[l.substr(28)]++;
    }
  }
  EXPECT_EQ(zr, (std::map<std::string, int>{{"  70.529", 12}, {" 109.471", 12}, {" 180.000", 4}}));
  EXPECT_EQ(o, (std::map<std::string, int>{{" 109.471", 6}}));
  // One pair in full: O with Zr at the origin and at (1/2,1/2,0).
  const std::string pair =
      "     Atm-1   Atm-2   Atm-3            d12 =  2.2040  d23 =  2.2040   d13 =  3.5992\n"
      "    (Zr   )-(O    )-(Zr   ): 109.471\n"
      "    (O    )-(Zr   )-(Zr   ):  35.264\n"
      "    (O    )-(Zr   )-(Zr   ):  35.264\n"
      "         (Zr   ) :  0.0000  0.0000  0.0000  (Zr   ) :  0.5000  0.5000  0.0000\n";
  const std::string header =
      "   -------------------------------------------------------\n"
      "   -  Angles around atom: O      0.2500  0.2500  0.2500\n"
      "   -------------------------------------------------------\n"
      "\n\n" + pair;
  EXPECT_NE(out.find(header), std::string::npos);
}

// No unit: the table is filled all the same.
TEST(DistanceListing, TableWithoutUnit) {
  const Structure s = zirconia();
  Write_Distances_Angles(3.0f, 2.3f, s.cell, s.spg, s.atoms);
  EXPECT_EQ(Coordination_Table.coord_number(1), 8);
  EXPECT_EQ(Coordination_Table.coord_number(2), 10);
  Write_Distances_Angles(3.0f, 2.3f, s.cell, s.spg, s.atoms, 0);
  EXPECT_EQ(Coordination_Table.coord_number(2), 10);
}

// Complete shells from the reduced operators and the centrings, for a
// centric group with its centre off the origin (Pnnn origin choice 1, whose
// inverted operators the symmetry module stores after the reduced ones), a
// body-centred one and an oblique monoclinic cell; and the operator block
// of a group with 4 reduced operators.
TEST(DistanceListing, CompleteShellsAndOperatorBlock) {
  const Structure cases[] = {
      make_structure("P n n n:1", Vec3f{{4.2f, 5.1f, 5.9f}}, Vec3f{{90.f, 90.f, 90.f}},
                     {{"A", Vec3f{{0.1f, 0.2f, 0.3f}}}, {"B", Vec3f{{0.4f, 0.1f, 0.8f}}}}),
      make_structure("I 4/m", Vec3f{{4.5f, 4.5f, 6.5f}}, Vec3f{{90.f, 90.f, 90.f}},
                     {{"A", Vec3f{{0.1f, 0.3f, 0.2f}}}, {"B", Vec3f{{0.f, 0.5f, 0.25f}}}}),
      make_structure("P 1 21/c 1", Vec3f{{4.0f, 6.0f, 9.0f}}, Vec3f{{90.f, 135.f, 90.f}},
                     {{"Si", Vec3f{{0.93f, 0.05f, 0.81f}}}, {"O", Vec3f{{0.5f, 0.5f, 0.0f}}}}),
  };
  for (const Structure& s : cases) {
    for (float dmax : {2.5f, 4.0f}) {
      Write_Distances_Angles(dmax, 0.0f, s.cell, s.spg, s.atoms);
      ASSERT_FALSE(Geometry_Error_Flag);
      for (int i = 1; i <= s.atoms.natoms; ++i)
        EXPECT_EQ(Coordination_Table.coord_number(i), brute_force_count(s, i, dmax))
            << trimmed(s.spg.HM_Symbol) << " atom " << i << " dmax " << dmax;
    }
  }
  const Structure pmmm =
      make_structure("P m m m", Vec3f{{3.f, 4.f, 5.f}}, Vec3f{{90.f, 90.f, 90.f}}, {{"A", Vec3f{{0.1f, 0.2f, 0.3f}}}});
  const std::vector<std::string> got = split_lines(
      unit_output(test_unit, [&] { Write_Distances_Angles(2.0f, 0.0f, pmmm.cell, pmmm.spg, pmmm.atoms, test_unit); }),
      true);
  ASSERT_GE(got.size(), 5u);
  EXPECT_EQ(got[0], "");
  EXPECT_EQ(got[1], " => Symmetry operators combined with inversion centre:");
  EXPECT_EQ(got[2], " => SYMM( 5): -x,-y,-z              => SYMM( 6): -x,y,z");
  EXPECT_EQ(got[3], " => SYMM( 7): x,-y,z                => SYMM( 8): x,y,-z");
  EXPECT_EQ(got[4], "");
  EXPECT_EQ(got[5], "");  // first of the atom header's two blank lines
}

// The block of operators combined with the inversion opens the listing of a
// group whose centre is at the origin (P m m m), never that of one whose
// centre lies elsewhere (P n n n origin choice 1, centre at 1/4,1/4,1/4),
// whose listing opens with the first atom header.
TEST(DistanceListing, OperatorBlockOnlyForACentreAtTheOrigin) {
  struct Case {
    const char* group;
    bool block;
  };
  const std::string dashes = "    " + std::string(67, '-');
  for (const Case& c : {Case{"P m m m", true}, Case{"P n n n:1", false}}) {
    const Structure s =
        make_structure(c.group, Vec3f{{3.f, 4.f, 5.f}}, Vec3f{{90.f, 90.f, 90.f}}, {{"A", Vec3f{{0.1f, 0.2f, 0.3f}}}});
    const std::vector<std::string> both[] = {
        split_lines(unit_output(test_unit, [&] { Write_Distances_Angles(2.0f, 0.0f, s.cell, s.spg, s.atoms, test_unit); }),
                    true),
        split_lines(unit_output(test_unit, [&] { Write_Distances(test_unit, 2.0f, s.cell, s.spg, s.atoms); }), true)};
    for (int r = 0; r < 2; ++r) {
      const std::vector<std::string>& got = both[r];
      ASSERT_GE(got.size(), 4u) << c.group;
      // Write_Distances_Angles puts a blank line before the block's title.
      const std::string& title = got[r == 0 ? 1 : 0];
      EXPECT_EQ(title == " => Symmetry operators combined with inversion centre:", c.block) << c.group << " " << r;
      if (!c.block) {
        EXPECT_EQ(got[0], "") << c.group << " " << r;
        EXPECT_EQ(got[1], "") << c.group << " " << r;
        EXPECT_EQ(got[2], dashes) << c.group << " " << r;
      }
    }
  }
}

// More images than the row capacity: reported, the failing row left empty,
// nothing written after the last image that fitted.  P1, a = 0.5 A, dmax 2:
// capacity trunc(5^3) = 125 against 4/3 pi 4^3 = 268 lattice points.
TEST(DistanceListing, OverflowIsReported) {
  const Structure s =
      make_structure("P 1", Vec3f{{0.5f, 0.5f, 0.5f}}, Vec3f{{90.f, 90.f, 90.f}}, {{"H1", Vec3f{{0.f, 0.f, 0.f}}}});
  const std::string out =
      unit_output(test_unit, [&] { Write_Distances_Angles(2.0f, 1.0f, s.cell, s.spg, s.atoms, test_unit); });
  EXPECT_TRUE(Geometry_Error_Flag);
  EXPECT_EQ(std::string(trimmed(Geometry_Error_Message)), " => Too many distances around atom: H1");
  EXPECT_EQ(Coordination_Table.max_coor, 125);
  EXPECT_EQ(Coordination_Table.coord_number(1), 0);
  const std::vector<std::string> got = split_lines(out, true);
  int distance_lines = 0;
  for (const std::string& l : got)
    if (l.rfind("    1   1   1  (H1   )-(H1   ):", 0) == 0) ++distance_lines;
  EXPECT_EQ(distance_lines, 125);
  EXPECT_EQ(got.back().rfind("    1   1   1  (H1   )", 0), 0u);  // no angle block after the failure
}

// Write_Distances: its own column head and line layout; neither the table
// nor the error state is touched.
TEST(DistanceListing, DistancesOnly) {
  const Structure s = zirconia();
  Write_Distances_Angles(3.0f, 0.0f, s.cell, s.spg, s.atoms);
  const Coordination_Table_Type before = Coordination_Table;
  set_geometry_error("kept");
  const std::vector<std::string> got =
      split_lines(unit_output(test_unit, [&] { Write_Distances(test_unit, 3.0f, s.cell, s.spg, s.atoms); }), true);
  EXPECT_TRUE(Geometry_Error_Flag);
  EXPECT_EQ(std::string(trimmed(Geometry_Error_Message)), "kept");
  EXPECT_EQ(Coordination_Table.coord_number, before.coord_number);
  EXPECT_EQ(Coordination_Table.translation, before.translation);
  ASSERT_GE(got.size(), 26u);
  EXPECT_EQ(got[0], " => Symmetry operators combined with inversion centre:");
  EXPECT_EQ(got[22], " Orig. extr. p.equiv.           Distance     tx   ty   tz       x_ext   y_ext   z_ext");
  const std::string first = "    1   2   1   (Zr   )-(O    ):    2.2040  (-1/2,-1/2,0)";
  EXPECT_EQ(got[25], first + std::string(65 - first.size(), ' ') + " -0.2500 -0.2500  0.2500");
  int n = 0;
  for (const std::string& l : got)
    if (l.rfind("    2   2  25   (O    )-(O    ):    2.5450", 0) == 0) ++n;
  EXPECT_EQ(n, 6);
  Init_Err_Geometry();
}

// A group of more than 24 reduced operators (a hand-made list of 30 whose
// texts are only printed): all 15 lines of inverted operators are written,
// none dropped.
TEST(DistanceListing, LongOperatorBlockIsNotCut) {
  Space_Group_Type g;
  g.Num_Ops = 30;
  g.Centric_Code = 2;
  g.Multiplicity = 60;
  g.Num_Latt = 1;
  g.Latt_trans = Array2<float>(3, 1, 0.0f);
  g.SymOp = Array1<Sym_Oper_Type>(60);
  g.SymopSymb = Array1<std::string>(60);
  for (int s = 1; s <= 60; ++s) g.SymopSymb(s) = fixed_text("op" + std::to_string(s), 50);
  Cell_Type cell;
  set_crystal_cell(Vec3f{{3.f, 3.f, 3.f}}, Vec3f{{90.f, 90.f, 90.f}}, cell);
  Atom_List_Type none;
  const std::vector<std::string> got =
      split_lines(unit_output(test_unit, [&] { Write_Distances_Angles(2.0f, 0.0f, cell, g, none, test_unit); }), true);
  ASSERT_EQ(got.size(), 17u);
  EXPECT_EQ(got[2], fixed_text(" => SYMM(31): op31", 35) + " => SYMM(32): op32");  // right half from column 36
  EXPECT_EQ(got[16], fixed_text(" => SYMM(59): op59", 35) + " => SYMM(60): op60");
}

// Write_Distances keeps every image however many there are (P1, a = 0.5,
// dmax 2: far more than natoms x Multip = 1), counted here independently.
TEST(DistanceListing, DistancesOnlyManyImages) {
  const Structure s =
      make_structure("P 1", Vec3f{{0.5f, 0.5f, 0.5f}}, Vec3f{{90.f, 90.f, 90.f}}, {{"H1", Vec3f{{0.f, 0.f, 0.f}}}});
  int expected = 0;
  for (int i = -4; i <= 4; ++i)
    for (int j = -4; j <= 4; ++j)
      for (int k = -4; k <= 4; ++k)
        if (i * i + j * j + k * k <= 16 && (i || j || k)) ++expected;
  const std::vector<std::string> got =
      split_lines(unit_output(test_unit, [&] { Write_Distances(test_unit, 2.0f, s.cell, s.spg, s.atoms); }), true);
  int n = 0;
  for (const std::string& l : got)
    if (l.rfind("    1   1   1   (H1   )-(H1   ):", 0) == 0) ++n;
  EXPECT_EQ(n, expected);
}

// An atom given many cells away (z = -99 still fits the F8.4 fields,
// z = -129 does not): P 1, a = 4 A, atom A at (0,0,z) and B at (0,0,1/2).
// The images of B within 2.5 A of A lie at z -+ 1/2, 2 A away (a/2), the
// cells' translations z and z - 1.  The listing keeps its layout: a value
// too wide for its F8.4 field fills it with stars, and so does a
// translation beyond the I3 field of its fraction text (-100: "***").
TEST(DistanceListing, AtomsManyCellsAwayInTheFieldsOfTheListing) {
  struct Case {
    float z;
    const char* head;   // the header's coordinates
    const char* near;   // the image at z + 1/2: coordinates and translation
    const char* below;  // the image at z - 1/2
  } cases[] = {
      {-99.0f, "  0.0000  0.0000-99.0000", "  0.0000  0.0000-98.5000  (0,0,-99)",
       "  0.0000  0.0000-99.5000  (0,0,***)"},
      {-129.0f, "  0.0000  0.0000********", "  0.0000  0.0000********  (0,0,***)",
       "  0.0000  0.0000********  (0,0,***)"},
      {999.0f, "  0.0000  0.0000999.0000", nullptr, nullptr},  // the widest that fits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    const Structure s = make_structure("P 1", Vec3f{{4.f, 4.f, 4.f}}, Vec3f{{90.f, 90.f, 90.f}},
                                       {{"A", Vec3f{{0.f, 0.f, c.z}}}, {"B", Vec3f{{0.f, 0.f, 0.5f}}}});
    const std::string out =
        unit_output(test_unit, [&] { Write_Distances_Angles(2.5f, 2.5f, s.cell, s.spg, s.atoms, test_unit); });
    ASSERT_FALSE(Geometry_Error_Flag);
    EXPECT_NE(out.find(std::string("to atom: A    ") + c.head + "\n"), std::string::npos) << out;
    if (!c.near) continue;
    const std::vector<std::string> lines = split_lines(out, true);
    const auto has = [&lines](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
    const std::string pair = "    1   2   1  (A    )-(B    ):   2.0000   ";
    for (const char* image : {c.near, c.below}) EXPECT_TRUE(has(at85(pair + image, "x,y,z"))) << image << "\n" << out;
    // the angle at A between the two images of B: a straight line
    EXPECT_TRUE(has("    (B    )-(A    )-(B    ): 180.000")) << out;
    // the distance-only listing: the same images, coordinates from column 66
    const std::string d = unit_output(test_unit, [&] { Write_Distances(test_unit, 2.5f, s.cell, s.spg, s.atoms); });
    const std::vector<std::string> dl = split_lines(d, true);
    for (const char* image : {c.near, c.below}) {
      const std::string im(image);
      const std::string xyz = im.substr(0, im.find("  ("));
      const std::string tr = im.substr(im.find('('));
      const std::string head = "    1   2   1   (A    )-(B    ):    2.0000  " + tr;
      EXPECT_NE(std::find(dl.begin(), dl.end(), head + std::string(65 - head.size(), ' ') + xyz), dl.end()) << d;
    }
  }
}

}  // namespace korv_geometry_listing_test
