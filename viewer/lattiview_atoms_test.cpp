#include <gtest/gtest.h>

#include <sstream>

#include "lattiview_atoms.h"
#include "lattiview_lvs.h"
#include "lattiview_test_oracle.h"

namespace lattiview_atoms_test {

using namespace lattiview;

Scene scene_in(const char* group) {
  Scene s;
  Set_Scene_SpaceGroup(s, group);
  return s;
}

int orbit_length(const char* group, Vec3f p) {
  Scene s = scene_in(group);
  Add_Scene_Atom(s, "A1", "Fe", p, 0.5f, 1.0f, false);
  return s.atoms[0].n;
}

// Orbit lengths are the Wyckoff multiplicities of the conventional cell
// (International Tables Vol. A), apart from sites on a cell face: an atom at
// the origin is taken at (1e-4, 1e-4, 1e-4), a point of the x,x,x orbit
// (32f of F m -3 m; general in P n m a and P -1).  In P 63/m m c that point's
// images have x, y in {1e-4, 1 - 1e-4} (a zero x - y floored to 1e-4: 4
// pairs) and z in {1e-4, 1 - 1e-4, 1/2 +- 1e-4}: 16 sites.
TEST(LattiviewAtoms, OrbitLengthsAreWyckoffMultiplicities) {
  struct Case {
    const char* group;
    Vec3f p;
    int n;
  } cases[] = {
      {"F m -3 m", Vec3f{{0, 0, 0}}, 32},          {"F m -3 m", Vec3f{{0.5f, 0.5f, 0.5f}}, 4},
      {"F m -3 m", Vec3f{{0.25f, 0.25f, 0.25f}}, 8}, {"F m -3 m", Vec3f{{0, 0.25f, 0.25f}}, 24},
      {"F m -3 m", Vec3f{{0.1f, 0.1f, 0.1f}}, 32}, {"F m -3 m", Vec3f{{0.11f, 0.23f, 0.37f}}, 192},
      {"P 63/m m c", Vec3f{{0, 0, 0}}, 16},        {"P 63/m m c", Vec3f{{1 / 3.f, 2 / 3.f, 0.25f}}, 2},
      {"P 63/m m c", Vec3f{{1 / 3.f, 2 / 3.f, 0.06f}}, 4}, {"P 63/m m c", Vec3f{{0.11f, 0.23f, 0.37f}}, 24},
      {"P n m a", Vec3f{{0.1f, 0.25f, 0.3f}}, 4}, {"P n m a", Vec3f{{0, 0, 0}}, 8},
      {"P n m a", Vec3f{{0.11f, 0.03f, 0.37f}}, 8}, {"P -1", Vec3f{{0, 0, 0}}, 2},
      {"P -1", Vec3f{{0.5f, 0.5f, 0.5f}}, 1},     {"P -1", Vec3f{{0.1f, 0.2f, 0.3f}}, 2},
      {"P 1", Vec3f{{1.0f, 0.5f, -0.25f}}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(orbit_length(c.group, c.p), c.n) << c.group << " " << c.p(1);
}

// An atom's sites come from the space group alone: the operators of a
// magnetic block (those of P n m a here, centred by -P) add none.  Mn at
// (0, 0, 1/2) is on 4b of P n m a (International Tables Vol. A); its first
// site keeps both zeros, so its own image floored to (1e-4, 1e-4, 1/2) lies
// 2e-4 from it and is kept too: 5 sites in P n m a, 2 in P -1, 1 in P 1.  A
// general position has 8 sites in P n m a, 2 in P -1.
TEST(LattiviewAtoms, MagneticOperatorsAddNoSites) {
  const std::string block =
      "{\nLATTICE -P\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nSYMM -x+1/2,-y,z+1/2\nMSYM u,v,-w,0.0\n"
      "SYMM -x,y+1/2,-z\nMSYM -u,v,-w,0.0\nSYMM x+1/2,-y+1/2,-z+1/2\nMSYM -u,v,w,0.0\n"
      "MATOM Mn Mn 0 0 0.5\nSKP 1 1 3.5 0 0 0 0 0 0\n}\n";
  struct Case {
    const char* group;
    const char* atom;
    int n;
  } cases[] = {
      {"P 1", "ATOM Mn Mn 0 0 0.5", 1},           {"P -1", "ATOM Mn Mn 0 0 0.5", 2},
      {"P n m a", "ATOM Mn Mn 0 0 0.5", 5},       {"P 1", "ATOM O1 O 0.11 0.03 0.37", 1},
      {"P n m a", "ATOM O1 O 0.11 0.03 0.37", 8}, {"P -1", "ATOM O1 O 0.11 0.03 0.37", 2},
  };
  for (const auto& c : cases) {
    Scene s;
    Read_LVS_Text(s, std::string("CELL 5.73 7.67 5.54 90 90 90\nSPACEG ") + c.group + "\n" + c.atom + "\n" + block,
                  "t.lvs");
    ASSERT_EQ(s.atoms.size(), 1u) << c.group << " " << c.atom;
    ASSERT_FALSE(s.magnetic.operators.empty()) << c.group;
    EXPECT_EQ(s.atoms[0].n, c.n) << c.group << " " << c.atom;
  }
}

// A site at the origin is taken at (1e-4, 1e-4, 1e-4) and images are
// floored at 1e-4; the comparison does not wrap, so in P -1 the inverted
// point 1 - 1e-4 is a second site.  Differences summing to 1.5e-4 are one
// site, 2.5e-4 two (tolerance 2e-4 on the sum).
TEST(LattiviewAtoms, FloorsAndComparisonInTheCell) {
  struct Case {
    const char* group;
    Vec3f p;
    int n;
    Vec3f second;  // the second site, when n = 2
  } cases[] = {
      {"P 1", Vec3f{{0, 0, 0}}, 1, Vec3f{}},
      {"P -1", Vec3f{{0, 0, 0}}, 2, Vec3f{{0.9999f, 0.9999f, 0.9999f}}},
      {"P -1", Vec3f{{0.5f, 0.5f, 0.5f}}, 1, Vec3f{}},
      {"P -1", Vec3f{{0.5f, 0.5f, 0.499925f}}, 1, Vec3f{}},
      {"P -1", Vec3f{{0.5f, 0.5f, 0.499875f}}, 2, Vec3f{{0.5f, 0.5f, 0.500125f}}},
      // The first site keeps its zero; the image floored to 1e-4 lies 1e-4 from it.
      {"P -1", Vec3f{{0, 0.5f, 0.5f}}, 1, Vec3f{}},
  };
  for (const auto& c : cases) {
    Scene s = scene_in(c.group);
    Add_Scene_Atom(s, "A1", "Fe", c.p, 0.5f, 1.0f, false);
    const auto& a = s.atoms[0];
    ASSERT_EQ(a.n, c.n) << c.group << " " << c.p(1) << " " << c.p(3);
    if (c.p(1) + c.p(2) + c.p(3) == 0) {
      for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(a.positions(i, 1), 1.0e-4f);
    }
    if (c.n == 2) {
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a.positions(i, 2), c.second(i), 2e-6f) << c.group << " " << i;
    }
  }
  // A stored zero with a nonzero sum stays zero.
  Scene s = scene_in("P 1");
  Add_Scene_Atom(s, "A1", "Fe", Vec3f{{1.0f, 0.5f, -0.25f}}, 0.5f, 1.0f, false);
  EXPECT_EQ(s.atoms[0].n, 1);
  EXPECT_FLOAT_EQ(s.atoms[0].positions(1, 1), 0.0f);
}

TEST(LattiviewAtoms, StoredPositionAndMoleculeMode) {
  Scene s = scene_in("P 1");
  Add_Scene_Atom(s, "A1", "Fe", Vec3f{{1.0f, 0.5f, -0.25f}}, 0.5f, 1.0f, false);
  EXPECT_FLOAT_EQ(s.atoms[0].position(1), 0.0f);
  EXPECT_FLOAT_EQ(s.atoms[0].position(3), 0.75f);
  Scene m = scene_in("F m -3 m");
  m.Molecule_Mode = true;
  Add_Scene_Atom(m, "C1", "C", Vec3f{{1.3f, -0.2f, 0}}, 0.5f, 1.0f, false);
  EXPECT_EQ(m.atoms[0].n, 1);
  EXPECT_FLOAT_EQ(m.atoms[0].positions(1, 1), 1.3f);
  // A new group renews the positions, not the stored position.
  Scene g = scene_in("P 1");
  Add_Scene_Atom(g, "A1", "Fe", Vec3f{{0.1f, 0.2f, 0.3f}}, 0.5f, 1.0f, false);
  Set_Scene_SpaceGroup(g, "P -1");
  Update_Atom_Positions(g, g.atoms[0]);
  EXPECT_EQ(g.atoms[0].n, 2);
  EXPECT_FLOAT_EQ(g.atoms[0].position(2), 0.2f);
}

// Orbits of special and general positions against gemmi's operations.
TEST(LattiviewAtoms, OrbitsAgainstGemmi) {
  if (!lattiview_test_oracle::have_module("gemmi")) GTEST_SKIP() << "gemmi not installed for /usr/bin/python3";
  const char* groups[] = {"F m -3 m", "P 63/m m c", "P n m a", "I a -3 d", "P m -3 n"};
  const float pos[][3] = {{0, 0, 0}, {0.5f, 0, 0.25f}, {0.125f, 0.125f, 0.125f}, {0.2f, 0.25f, 0.9f},
                          {1 / 3.f, 2 / 3.f, 0.1f}, {0.37f, 0.11f, 0.83f}};
  std::ostringstream py;
  // The same rule on the oracle's operators, in single precision: first
  // site floored to 1e-4 at the origin, images floored at 1e-4, no wrap.
  py << "import gemmi,struct\n"
        "f=lambda v: struct.unpack('f',struct.pack('f',v))[0]\n"
        "def orbit(g,p):\n"
        "  x1=[f(x%1.0) for x in p]\n"
        "  if sum(x1)<f(1e-4): x1=[f(1e-4)]*3\n"
        "  out=[x1]\n"
        "  for op in list(gemmi.SpaceGroup(g).operations())[1:]:\n"
        "    q=[max(f(x%1.0),f(1e-4)) for x in op.apply_to_xyz(x1)]\n"
        "    if not any(f(sum(abs(a-b) for a,b in zip(q,o)))<f(2e-4) for o in out): out.append(q)\n"
        "  return len(out)\n";
  for (const char* g : groups)
    for (const auto& p : pos) py << "print(orbit('" << g << "',[" << p[0] << "," << p[1] << "," << p[2] << "]))\n";
  auto want = lattiview_test_oracle::run_numbers(py.str(), "orbits");
  ASSERT_EQ(want.size(), 5u * 6u);
  size_t k = 0;
  for (const char* g : groups)
    for (const auto& p : pos) {
      EXPECT_EQ(orbit_length(g, Vec3f{{p[0], p[1], p[2]}}), static_cast<int>(want[k])) << g << " " << p[0] << " " << p[1];
      ++k;
    }
}

TEST(LattiviewAtoms, ListNamesPlaceholdersAndLines) {
  Scene s = scene_in("P 1");
  Add_Scene_Atom(s, "Fe1", "Fe", Vec3f{{0.125f, 0.5f, 0}}, 0.5f, 1.26f, false);
  Add_Scene_Atom(s, "O1", "O", Vec3f{{0.5f, 0.5f, 0.5f}}, 0.5f, 1.0f, true);
  auto names = Get_Atom_Names(s);
  ASSERT_EQ(names.size(), 3u);
  // The two-character symbol field, a blank, the ten-character label.
  EXPECT_EQ(names[0], "Fe Fe1       ");
  EXPECT_EQ(names[1], "O  O1        ");
  EXPECT_EQ(names[2], "-New atom-   ");
  {
    Scene t = scene_in("P 1");
    EXPECT_EQ(Get_Atom_Names(t), std::vector<std::string>{"-New atom-   "});
    const struct {
      const char* label;
      const char* symbol;
      const char* entry;
    } cases[] = {{"O1", "O", "O  O1        "},
                 {"ABCDEFGHIJ", "Na", "Na ABCDEFGHIJ"},
                 {"H12", "H", "H  H12       "},
                 {"Ow", "o", "o  Ow        "}};
    for (const auto& c : cases) Add_Scene_Atom(t, c.label, c.symbol, Vec3f{{0.1f, 0.2f, 0.3f}}, 0.5f, 1.0f, false);
    const auto got = Get_Atom_Names(t);
    ASSERT_EQ(got.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
      EXPECT_EQ(got[i], cases[i].entry) << cases[i].label;
      EXPECT_EQ(got[i].size(), 13u) << cases[i].label;
    }
  }
  for (int n : {0, 3}) {
    Scene_Atom_Type p = Get_Scene_Atom(s, n);
    EXPECT_EQ(p.label, "???       ");
    EXPECT_EQ(p.n, 0);
  }
  Delete_Scene_Atom(s, 0);
  EXPECT_EQ(s.atoms.size(), 2u);
  std::string out;
  Write_Atom_Lines(s, out);
  std::istringstream in(out);
  std::string l1, l2;
  std::getline(in, l1);
  std::getline(in, l2);
  EXPECT_EQ(l1, "ATOM Fe1       Fe  0.12500  0.50000  0.00000 RADIUS 1.260          ");
  EXPECT_EQ(l1.size(), 67u);
  EXPECT_NE(l2.find(" NODISPLAY"), std::string::npos);
  Set_Hydrogen_NoDisplay(s, true);
  EXPECT_FALSE(s.atoms[0].hidden);
  // A label that fills its field keeps a blank before the species.
  Add_Scene_Atom(s, "ABCDEFGHIJ", "Fe", Vec3f{{0.1f, 0.1f, 0.1f}}, 0.5f, 1.0f, false);
  out.clear();
  Write_Atom_Lines(s, out);
  EXPECT_NE(out.find("ABCDEFGHIJ Fe"), std::string::npos);
}

}  // namespace lattiview_atoms_test
