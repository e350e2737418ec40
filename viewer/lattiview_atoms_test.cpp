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
// (International Tables Vol. A): images across a cell face are one site.
TEST(LattiviewAtoms, OrbitLengthsAreWyckoffMultiplicities) {
  struct Case {
    const char* group;
    Vec3f p;
    int n;
  } cases[] = {
      {"F m -3 m", Vec3f{{0, 0, 0}}, 4},          {"F m -3 m", Vec3f{{0.5f, 0.5f, 0.5f}}, 4},
      {"F m -3 m", Vec3f{{0.25f, 0.25f, 0.25f}}, 8}, {"F m -3 m", Vec3f{{0, 0.25f, 0.25f}}, 24},
      {"F m -3 m", Vec3f{{0.1f, 0.1f, 0.1f}}, 32}, {"F m -3 m", Vec3f{{0.11f, 0.23f, 0.37f}}, 192},
      {"P 63/m m c", Vec3f{{0, 0, 0}}, 2},        {"P 63/m m c", Vec3f{{1 / 3.f, 2 / 3.f, 0.25f}}, 2},
      {"P 63/m m c", Vec3f{{1 / 3.f, 2 / 3.f, 0.06f}}, 4}, {"P 63/m m c", Vec3f{{0.11f, 0.23f, 0.37f}}, 24},
      {"P n m a", Vec3f{{0.1f, 0.25f, 0.3f}}, 4}, {"P n m a", Vec3f{{0, 0, 0}}, 4},
      {"P n m a", Vec3f{{0.11f, 0.03f, 0.37f}}, 8}, {"P -1", Vec3f{{0, 0, 0}}, 1},
      {"P -1", Vec3f{{0.5f, 0.5f, 0.5f}}, 1},     {"P -1", Vec3f{{0.1f, 0.2f, 0.3f}}, 2},
      {"P 1", Vec3f{{1.0f, 0.5f, -0.25f}}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(orbit_length(c.group, c.p), c.n) << c.group << " " << c.p(1);
}

// An atom's sites come from the space group alone: the operators of a
// magnetic block (those of P n m a here, centred by -P) add none.  Mn at
// (0, 0, 1/2) is on 4b of P n m a (International Tables Vol. A) and alone
// in P 1 and P -1; a general position has 8 sites in P n m a, 2 in P -1.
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
      {"P 1", "ATOM Mn Mn 0 0 0.5", 1},           {"P -1", "ATOM Mn Mn 0 0 0.5", 1},
      {"P n m a", "ATOM Mn Mn 0 0 0.5", 4},       {"P 1", "ATOM O1 O 0.11 0.03 0.37", 1},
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

// Orbits of random positions against gemmi's operations.
TEST(LattiviewAtoms, OrbitsAgainstGemmi) {
  if (!lattiview_test_oracle::have_module("gemmi")) GTEST_SKIP() << "gemmi not installed for /usr/bin/python3";
  const char* groups[] = {"F m -3 m", "P 63/m m c", "P n m a", "I a -3 d", "P m -3 n"};
  const float pos[][3] = {{0, 0, 0}, {0.5f, 0, 0.25f}, {0.125f, 0.125f, 0.125f}, {0.2f, 0.25f, 0.9f},
                          {1 / 3.f, 2 / 3.f, 0.1f}, {0.37f, 0.11f, 0.83f}};
  std::ostringstream py;
  py << "import gemmi\n"
        "def orbit(g,p):\n"
        "  out=[]\n"
        "  for op in gemmi.SpaceGroup(g).operations():\n"
        "    q=[x%1.0 for x in op.apply_to_xyz(p)]\n"
        "    if not any(sum(min(abs(a-b),1-abs(a-b)) for a,b in zip(q,o))<2e-4 for o in out): out.append(q)\n"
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
