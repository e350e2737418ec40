#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "korv_io_replace.h"
#include "korv_text.h"
#include "lattiview_atoms.h"
#include "lattiview_bonds.h"
#include "lattiview_lvs.h"
#include "lattiview_moments.h"
#include "lattiview_polyhedra.h"

namespace lattiview_lvs_test {

using namespace lattiview;

LVS_Read_Report read(Scene& s, const std::string& text, Quaternion* q = nullptr) {
  return Read_LVS_Text(s, text, "t.lvs", q);
}

// The magnetic block is written always: only its two braces for a scene
// without a magnetic structure; its SYMM and MSYM lines each 85 characters
// (the key and the text in its 80, trailing blanks included).
TEST(LattiviewLvs, MagneticBlockWrittenAlwaysWithItsFixedLines) {
  Scene plain;
  Read_LVS_Text(plain, "CELL 5 5 5 90 90 90\nATOM Fe1 Fe 0 0 0\n", "plain.lvs");
  const std::string text = LVS_Text(plain, Quaternion_Identity());
  EXPECT_NE(text.find("{\n}\n"), std::string::npos) << text;
  Scene mag;
  Read_LVS_Text(mag,
                "CELL 4 4 4 90 90 90\nSPACEG P 1\nATOM Fe1 Fe 0 0 0\n{\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\n"
                "MATOM Fe1 Fe 0 0 0 SCALE 1.0\nSKP 1 1 1 0 0 0 0 0 0\n}\n",
                "mag.lvs");
  const std::string m = LVS_Text(mag, Quaternion_Identity());
  const size_t symm = m.find("SYMM x,y,z"), msym = m.find("MSYM u,v,w,0.0");
  ASSERT_NE(symm, std::string::npos) << m;
  ASSERT_NE(msym, std::string::npos) << m;
  EXPECT_EQ(m.find('\n', symm) - symm, 85u);
  EXPECT_EQ(m.find('\n', msym) - msym, 85u);
  // A magnetic operator without its phase is kept as read.
  Scene bare;
  Read_LVS_Text(bare,
                "CELL 4 4 4 90 90 90\nSPACEG P 1\nATOM Fe1 Fe 0 0 0\n{\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w\n"
                "MATOM Fe1 Fe 0 0 0 SCALE 1.0\nSKP 1 1 1 0 0 0 0 0 0\n}\n",
                "bare.lvs");
  ASSERT_EQ(bare.magnetic.magnetic_ops.size(), 1u);
  EXPECT_EQ(std::string(korv::trimmed(bare.magnetic.magnetic_ops[0][0])), "u,v,w");
}

TEST(LattiviewLvs, ViewKeywords) {
  struct Case {
    const char* line;
    Quaternion want;
  } cases[] = {
      {"VIEW 1 0 0", Quaternion{{0.70710678f, 0, 0.70710678f, 0}}},
      {"view 0 0 1", Quaternion{{1, 0, 0, 0}}},
      {"ROTAX 30 0 0 0", Quaternion{{1, 0, 0, 0}}},
      {"ROTAX 90 0 0 2", Quaternion{{0.70710678f, 0, 0, 0.70710678f}}},
      {"ROTXYZ 0 0 90", Quaternion{{0.70710678f, 0, 0, 0.70710678f}}},
      {"SPHER 90 0", Quaternion{{0.70710678f, 0, 0.70710678f, 0}}},
      {"VIEW 1 x 0", Quaternion{{1, 0, 0, 0}}},
      {"! VIEW 1 0 0", Quaternion{{1, 0, 0, 0}}},
  };
  for (const auto& c : cases) {
    Scene s;
    Quaternion q{{0.5f, 0.5f, 0.5f, 0.5f}};
    read(s, c.line, &q);
    for (int i = 1; i <= 4; ++i) EXPECT_NEAR(q(i), c.want(i), 1e-6) << c.line;
  }
  // Without the quaternion the view keywords are passed over.
  Scene s;
  EXPECT_TRUE(read(s, "VIEW 1 0 0\nATOM Fe1 Fe 0 0 0").opened);
  EXPECT_EQ(s.atoms.size(), 1u);
}

TEST(LattiviewLvs, CellBoxAtomsAndModes) {
  Scene s;
  read(s,
       "# a comment with ATOM X Fe 0 0 0\n"
       "cell 5.4321(3) 5.4321(3) 5.4321(3) 90 90 90 MULTIPLE NODISPLAY COLOR 1 0 0 1\n"
       "SpaceG F m -3 m\n"
       "ATOM Fe1 Fe 0.1 0.2 0.3 COLOR 0.1 0.2 0.3 1 RADIUS 0.4 NODISPLAY ! later text\n"
       "ATOM O1 O 0.5 0.5 0.5\n"
       "ATOM Bad O 0.5 y 0.5\n");
  EXPECT_FLOAT_EQ(s.cell.a, 5.4321f);
  EXPECT_TRUE(s.cell.repeat);
  EXPECT_TRUE(s.cell.hidden);
  EXPECT_FLOAT_EQ(s.cell.edge_colour[0], 1.0f);
  EXPECT_EQ(korv::trimmed(s.group.HM_Symbol), "F m -3 m");
  ASSERT_EQ(s.atoms.size(), 2u);
  EXPECT_TRUE(s.atoms[0].hidden);
  EXPECT_FALSE(s.atoms[0].default_colour);
  EXPECT_FLOAT_EQ(s.atoms[0].radius, 0.4f);
  EXPECT_FLOAT_EQ(s.atoms[0].colour[1], 0.2f);
  EXPECT_TRUE(s.atoms[1].default_colour);
  EXPECT_FLOAT_EQ(s.atoms[1].radius, 1.26f);
  Scene m;
  read(m, "MOLECULE\nATOM C1 C 0.1 0.2 0.3\nATOM C2 C 0.5 0.4 0.9\n");
  EXPECT_TRUE(m.Molecule_Mode);
  EXPECT_FLOAT_EQ(m.box[0], 0.1f);
  EXPECT_FLOAT_EQ(m.box[1], 0.5f);
  EXPECT_FLOAT_EQ(m.box[3], 0.4f);
  EXPECT_FLOAT_EQ(m.box[5], 0.9f);
  Scene b;
  read(b, "BOX 0 1 0 1 0 1\nBOX 0 1 x\nCELL a b c\n");
  EXPECT_FLOAT_EQ(b.box[0], -0.15f);
  EXPECT_FLOAT_EQ(b.cell.a, 10.0f);
  // Any cell that can exist is taken, however long its edges (a protein
  // crystal or a superstructure beyond 1000 A), and is written back whole;
  // one that cannot exist leaves the previous cell.
  struct Big {
    const char* line;
    float a;
    const char* saved;
  };
  for (const Big& c : {Big{"CELL 1500 10 10 90 90 90", 1500.0f, "CELL  1500.0000   10.0000   10.0000   90.0000"},
                       Big{"CELL 25000.5 7.67 5.53 90 90 90", 25000.5f, "CELL  25000.5000     7.6700"},
                       Big{"CELL 4 4 0 90 90 90", 4.0f, "CELL     4.0000    4.0000    4.0000"},
                       Big{"CELL 4 4 4 90 90 180", 4.0f, "CELL     4.0000    4.0000    4.0000"},
                       Big{"CELL 4.5 5 6 90 90 270", 4.5f, "CELL     4.5000    5.0000    6.0000   90.0000   90.0000  270.0000"},
                       Big{"CELL 4.5 5 6 200 90 90", 4.5f, "CELL     4.5000    5.0000    6.0000  200.0000"}}) {
    Scene big;
    auto rb = read(big, std::string("CELL 4 4 4 90 90 90\n") + c.line + "\n");
    EXPECT_FLOAT_EQ(big.cell.a, c.a) << c.line;
    EXPECT_EQ(rb.warnings.size(), c.a == 4.0f ? 1u : 0u) << c.line;
    EXPECT_NE(LVS_Text(big, Quaternion_Identity()).find(c.saved), std::string::npos) << c.line << "\n" << LVS_Text(big, Quaternion_Identity());
  }
  // A file's box stands as given, beyond the dialog's +-50 too; one of
  // more cells than 2^31 - 1 (counting the one more on each side) is
  // refused with a warning and the box before it kept.
  struct Box_Case {
    const char* line;
    float box[6];
    bool refused;
  };
  const Box_Case boxes[] = {
      {"BOX 0 60 0 1 0 1", {0, 60, 0, 1, 0, 1}, false},
      {"BOX -7.5 12 -20 -19 0 49.5", {-7.5f, 12, -20, -19, 0, 49.5f}, false},
      {"BOX 0 1000 0 1000 0 1000", {0, 1000, 0, 1000, 0, 1000}, false},
      {"BOX 0 1287 0 1287 0 1287", {0, 1287, 0, 1287, 0, 1287}, false},  // 1290^3 cells
      {"BOX 0 1288 0 1288 0 1288", {0, 2, 0, 2, 0, 2}, true},             // 1291^3
      {"BOX 0.5 1288.9 0 1287 -0.5 1286.5", {0.5f, 1288.9f, 0, 1287, -0.5f, 1286.5f}, false},
      {"BOX 0 4294967296 -1e30 1 -1e38 3e9", {0, 2, 0, 2, 0, 2}, true},
  };
  for (const Box_Case& c : boxes) {
    Scene g;
    const auto r = read(g, std::string("CELL 4 4 4 90 90 90\nBOX 0 2 0 2 0 2\n") + c.line + "\n");
    for (size_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(g.box[i], c.box[i]) << c.line << " " << i;
    ASSERT_EQ(r.warnings.size(), c.refused ? 1u : 0u) << c.line;
    if (c.refused) {
      EXPECT_NE(r.warnings[0].find(":3: the box holds more than 2147483647 cells, too many to draw; the previous box is kept"),
                std::string::npos) << r.warnings[0];
    }
  }
}

// Keywords are words: a label BOX1, a species K, SBOND, POLYS are no
// keywords; EDGECOL alone gives the edges' colour and switches the edges
// on (it holds EDGE), and MATOM outside a block is an atom.
TEST(LattiviewLvs, KeywordsAsWords) {
  Scene s;
  read(s,
       "CELL 4 4 4 90 90 90\nBOX 0 2 0 2 0 2\n"
       "ATOM BOX1 Fe 0 0 0\nATOM K1 K 0.5 0.5 0.5\nMATOM Mn1 Mn 0.25 0.25 0.25\n"
       "SBOND\nPOLYS 1\nCONN Fe K 3.0 3.6\nPOLY BOX1 EDGECOL 1 0 0\n");
  EXPECT_FLOAT_EQ(s.box[1], 2.0f);
  ASSERT_EQ(s.atoms.size(), 3u);
  EXPECT_EQ(korv::trimmed(s.atoms[0].label), "BOX1");
  EXPECT_EQ(korv::trimmed(s.atoms[2].label), "Mn1");
  ASSERT_EQ(s.bonds.size(), 1u);
  ASSERT_EQ(s.polyhedra.size(), 1u);
  EXPECT_TRUE(s.polyhedra[0].edges);
  EXPECT_FLOAT_EQ(s.polyhedra[0].edge_colour[0], 1.0f);
  {  // saved: the label and the face colour only
    std::string out;
    Write_Poly_Lines(s, out);
    EXPECT_EQ(out.find("EDGE"), std::string::npos) << out;
    EXPECT_EQ(out.rfind("POLY BOX1       COLOR", 0), 0u) << out;
  }
  EXPECT_FLOAT_EQ(s.Max_Connection_Distance, 3.6f);
  // Only CONN raises the reach of the neighbour search: a BOND rule finds
  // its bond (A-B at 3 A) but beyond the reach gives its atoms no
  // neighbours (for their polyhedra) until a CONN line reaches as far.
  Scene far;
  read(far, "CELL 10 10 10 90 90 90\nATOM A Fe 0 0 0\nATOM B O 0.3 0 0\nBOND A B 2.5 3.5\n");
  EXPECT_FLOAT_EQ(far.Max_Connection_Distance, 1.9f);
  ASSERT_EQ(far.bonds.size(), 1u);
  ASSERT_FALSE(far.bonds[0].sets.empty());
  EXPECT_FLOAT_EQ(far.bonds[0].sets[0].ends(4, 1), 0.3f);
  EXPECT_TRUE(Collect_Bond_Sets(far, "A").empty());
  Scene reach;
  read(reach, "CELL 10 10 10 90 90 90\nATOM A Fe 0 0 0\nATOM B O 0.3 0 0\nBOND A B 2.5 3.5\nCONN Fe Fe 0 3.2\n");
  EXPECT_FLOAT_EQ(reach.Max_Connection_Distance, 3.2f);
  EXPECT_FALSE(Collect_Bond_Sets(reach, "A").empty());
  // A magnetic atom K1 after a K line is no propagation vector.
  Scene m;
  read(m, "{\nLATTICE P\nK 0.5 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM K1 K 0 0 0\nSKP 1 1 1 0 0 0 0 0 0\n}\n");
  EXPECT_EQ(m.magnetic.kvectors.size(), 1u);
  EXPECT_EQ(m.moments.size(), 1u);
}

// A run of propagation vectors begins at a line whose K is followed by a
// blank (or ends the line), in any case and however indented; a K joined
// to a comma, a sign or a digit begins none.  Lines after the first that
// begin with K go on with the run.
TEST(LattiviewLvs, PropagationVectorLinesBeginWithKAndABlank) {
  const struct {
    const char* lines;
    size_t vectors;
    float kx;  // of the first vector
  } cases[] = {
      {"K 0.5 0 0", 1, 0.5f},         {"k 0.5 0 0", 1, 0.5f},      {"   K 0.5 0 0", 1, 0.5f},
      {"K\t0.5 0 0", 1, 0.5f},        {"K,0.5 0 0", 0, 0},          {"K-0.5 0 0", 0, 0},
      {"K=0.5 0 0", 0, 0},            {"K0.5 0 0", 0, 0},           {"K 0.5 0 0\nK,0.25 0 0", 2, 0.5f},
      {"K 0.5 0 0\nK 0 0 0.5", 2, 0.5f}, {"K,0.5 0 0\nK 0 0 0.5", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    Scene s;
    read(s, std::string("{\nLATTICE P\n") + c.lines + "\nSYMM x,y,z\nMSYM u,v,w,0.0\n}\n");
    EXPECT_EQ(s.magnetic.kvectors.size(), c.vectors);
    if (c.vectors > 0 && !s.magnetic.kvectors.empty()) {
      EXPECT_FLOAT_EQ(s.magnetic.kvectors[0](1), c.kx);
    }
  }
}

// A bond rule is taken whatever its distances, and nothing is reported;
// one whose numbers do not read is left out, also unreported.  A rule
// saved with a distance wider than its columns reads back.
TEST(LattiviewLvs, BondRulesOfAnyDistanceAreTaken) {
  const struct {
    const char* line;
    bool taken;
  } cases[] = {{"CONN Na Cl 0.0 3e9", true},       {"CONN Na Cl 0.0 269", true}, {"BOND Na1 Cl1 -1 3.0", true},
               {"CONN Na Cl 2147483648 3.0", true}, {"CONN Na Cl 0.0 99.9", true}, {"BOND Na1 Cl1 2.0 3.0", true},
               {"CONN Na Cl 2.0 x", false},        {"BOND Na1 2.0", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Scene s;
    auto r = read(s, "CELL 5.64 5.64 5.64 90 90 90\nATOM Na1 Na 0 0 0\nATOM Cl1 Cl 0.5 0 0\n" + std::string(c.line) + "\n");
    EXPECT_EQ(s.bonds.size(), c.taken ? 1u : 0u);
    EXPECT_TRUE(r.warnings.empty());
  }
  Scene s;
  read(s, "CELL 5.64 5.64 5.64 90 90 90\nATOM Na1 Na 0 0 0\nATOM Cl1 Cl 0.5 0 0\nCONN Na Cl 10.0 269\n");
  ASSERT_EQ(s.bonds.size(), 1u);
  Scene back;
  read(back, LVS_Text(s, Quaternion_Identity()));
  ASSERT_EQ(back.bonds.size(), 1u);
  EXPECT_FLOAT_EQ(back.bonds[0].minimum, 10.0f);
  EXPECT_FLOAT_EQ(back.bonds[0].maximum, 269.0f);
}

// The values of BOND, CONN and POLY are read in free format: a comma
// parts them as a blank does.  NaCl: Na at 0 0 0, Cl at 1/2 0 0, so
// the Na-Cl distance is a/2 = 2.82 A.
TEST(LattiviewLvs, BondAndPolyhedronValuesInFreeFormat) {
  const struct {
    const char* line;
    size_t bonds, polyhedra;
  } cases[] = {{"BOND Na1,Cl1,2.7,2.9", 1, 0}, {"CONN Na Cl 2.7,2.9 RADIUS 0.2", 1, 0}, {"BOND Na1 Cl1, 2.7 , 2.9", 1, 0},
               {"CONN Na Cl 2.7 2.9\nPOLY Na1,EDGE", 1, 1},        {"BOND Na1,Cl1,2.7", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Scene s;
    read(s, "CELL 5.64 5.64 5.64 90 90 90\nSPACEG F m -3 m\nATOM Na1 Na 0 0 0\nATOM Cl1 Cl 0.5 0 0\n" + std::string(c.line) +
                "\n");
    ASSERT_EQ(s.bonds.size(), c.bonds);
    if (c.bonds == 1) {
      EXPECT_FLOAT_EQ(s.bonds[0].minimum, 2.7f);
      EXPECT_FLOAT_EQ(s.bonds[0].maximum, 2.9f);
      EXPECT_FALSE(s.bonds[0].sets.empty()) << "the Na-Cl bonds at 2.82 A";
    }
    ASSERT_EQ(s.polyhedra.size(), c.polyhedra);
    if (c.polyhedra == 1) {
      EXPECT_EQ(korv::trimmed(s.polyhedra[0].label), "Na1");
      EXPECT_TRUE(s.polyhedra[0].edges);
    }
  }
}

// An atom's x, y and z are one number from each of the words 3, 4 and 5,
// read in free format: a comma ends a number as a blank does.
TEST(LattiviewLvs, AtomPositionOneNumberFromEachWord) {
  const struct {
    const char* line;
    bool taken;
  } cases[] = {{"ATOM Fe1 Fe 0.1, 0.2, 0.3", true},
               {"ATOM Fe1 Fe 0.1,0.7 0.2 0.3,0.8 RADIUS 0.4", true},
               {"ATOM Fe1 Fe 1e-1 2E-1 0.3", true},
               {"ATOM Fe1 Fe 0.1 y 0.3", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Scene s;
    read(s, std::string(c.line) + "\n");
    ASSERT_EQ(s.atoms.size(), c.taken ? 1u : 0u);
    if (!c.taken) continue;
    EXPECT_FLOAT_EQ(s.atoms[0].position(1), 0.1f);
    EXPECT_FLOAT_EQ(s.atoms[0].position(2), 0.2f);
    EXPECT_FLOAT_EQ(s.atoms[0].position(3), 0.3f);
  }
}

// MOLECULE sets the box to the extent of the atoms read; with no atom the
// extent keeps its start, 2 ... -2 on each axis, which holds no cell.
TEST(LattiviewLvs, MoleculeWithoutAtomsTakesTheEmptyExtent) {
  Scene s;
  read(s, "CELL 4 4 4 90 90 90\nMOLECULE\n");
  EXPECT_TRUE(s.Molecule_Mode);
  const float extent[6] = {2, -2, 2, -2, 2, -2};
  for (size_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(s.box[i], extent[i]) << i;
}

TEST(LattiviewLvs, GeneratorsAndOperatorRuns) {
  Scene a;
  read(a, "SPACEG P -1\nGENR -x,-y,-z\n");
  EXPECT_EQ(a.group.Multiplicity, 2);
  Scene b;
  read(b, "GENR -x,y,-z\nGENR -x,-y,-z\nSPGR P 1\n");
  EXPECT_EQ(b.group.Multiplicity, 1);
  Scene c;
  read(c, "SYMM x,y,z\nSYMM -x,-y,-z\nCELL 4 4 4 90 90 90\nSYMM -x,y,-z\n");
  EXPECT_EQ(c.group.Multiplicity, 2);
  Scene d;
  read(d, "GENR -x,y,-z\n");
  EXPECT_EQ(d.group.Multiplicity, 2);
  // A symbol that makes no group is the scene's to handle: nothing reported.
  Scene e;
  auto r = read(e, "SPACEG Q 9 z\nATOM Fe1 Fe 0.1 0.2 0.3\n");
  EXPECT_TRUE(r.warnings.empty());
  EXPECT_EQ(e.atoms[0].n, 1);
}

// The space-group keyword SPACEG is found where a word begins with it: a
// SPACEGROUP line names the group by the text after its first six letters
// ("ROUP P -1", no group: the atom keeps its one site) and holds GROUP,
// which sums the next moment set.  A general position has 2 sites in P -1
// and 192 in F m -3 m (International Tables).
TEST(LattiviewLvs, SpaceGroupKeywordWithinAWord) {
  struct Case {
    const char* line;
    int sites;
    bool summed;
  };
  const Case cases[] = {
      {"SPACEG P -1", 2, false},       {"SPGR P -1", 2, false},
      {"SPACEGROUP P -1", 1, true},    {"spacegroup F m -3 m", 1, true},
      {"SPACEG F m -3 m", 192, false}, {"! SPACEGROUP P -1", 1, false},
  };
  for (const Case& c : cases) {
    Scene s;
    read(s, std::string("CELL 4 4 4 90 90 90\n") + c.line + "\nATOM Fe1 Fe 0.1 0.2 0.35\n" +
                "{\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Fe1 Fe 0 0 0\nSKP 1 1 1 0 0 0 0 0 0\n}\n");
    ASSERT_EQ(s.atoms.size(), 1u) << c.line;
    EXPECT_EQ(s.atoms[0].n, c.sites) << c.line;
    ASSERT_EQ(s.moments.size(), 1u) << c.line;
    EXPECT_EQ(s.moments[0].summed, c.summed) << c.line;
  }
}

TEST(LattiviewLvs, MagneticBlockForms) {
  Scene s;
  read(s,
       "CELL 4 4 4 90 90 90\n{\nLATTICE -P\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nSYMM -x,y,-z\nMSYM -u,v,-w,0.0\n"
       "MATOM Fe1 Fe 0.1 0.2 0.3\nSKP 1 1 1 0 0 0 0 0 0\n}\n");
  ASSERT_EQ(s.magnetic.operators.size(), 4u);
  EXPECT_EQ(korv::trimmed(s.magnetic.operators[2]), "-x,-y,-z");
  EXPECT_EQ(korv::trimmed(s.magnetic.operators[3]), "x,-y,z");
  EXPECT_EQ(korv::trimmed(s.magnetic.magnetic_ops[3][0]), "-u,v,-w,0.0");
  EXPECT_EQ(s.magnetic.lattice, 'P');
  // The list form after the K lines, the u,v,w and mx,my,mz spellings.
  Scene l;
  read(l,
       "{\nLATTICE P\nK 0 0 0\n1 x,y,z U,V,W\n2 -x,y,-z -u,v,-w\n3 x,y,z mx,my,mz\n"
       "MATOM Fe1 Fe 0.1 0.2 0.3\nSKP 1 1 1 0 0 0 0 0 0\n}\n");
  ASSERT_EQ(l.magnetic.operators.size(), 3u);
  EXPECT_EQ(korv::trimmed(l.magnetic.magnetic_ops[1][0]), "-u,v,-w,0.0");
  EXPECT_EQ(korv::trimmed(l.magnetic.magnetic_ops[2][0]), "u,v,w,0.0");
  // No ATOM lines: the list is the crystal's group, and MATOM adds atoms.
  EXPECT_EQ(l.group.Multiplicity, 2);  // x,y,z and -x,y,-z
  EXPECT_EQ(l.atoms.size(), 1u);
  // Time-reversal form: the rotation d s R.
  Scene t;
  read(t, "{\nK 0 0 0\n1 x,y,z +1 SHUB\n2 -x,-y,-z -1\nMATOM Fe1 Fe 0.1 0.2 0.3\nSKP 1 1 1 0 0 0 0 0 0\n}\n");
  ASSERT_EQ(t.magnetic.operators.size(), 2u);
  EXPECT_EQ(korv::trimmed(t.magnetic.magnetic_ops[0][0]), "u,v,w,0.0");
  EXPECT_EQ(korv::trimmed(t.magnetic.magnetic_ops[1][0]), "-u,-v,-w,0.0");
}

// A line of an operator list with fewer than three words, a blank one
// included, adds no operator and is named in a warning; a comment line is
// skipped unreported.
TEST(LattiviewLvs, ShortOperatorListLinesAreRefused) {
  const struct {
    const char* line;
    bool warned;
  } cases[] = {{"", true}, {"   ", true}, {"2 -x,y,-z", true}, {"! a comment", false}, {"# another", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("[") + c.line + "]");
    Scene l;
    auto r = read(l, std::string("{\nLATTICE P\nK 0 0 0\n1 x,y,z U,V,W\n") + c.line +
                         "\n3 x,y,z mx,my,mz\nMATOM Fe1 Fe 0.1 0.2 0.3\nSKP 1 1 1 0 0 0 0 0 0\n}\n");
    EXPECT_EQ(l.magnetic.operators.size(), 2u);
    if (!c.warned) {
      EXPECT_TRUE(r.warnings.empty());
      continue;
    }
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0], "t.lvs:5: an operator-list line needs a counter, an operator and its magnetic part");
  }
}

TEST(LattiviewLvs, SphericalTermsAndRefusedIndices) {
  Scene s;
  auto r = read(s,
                "CELL 4 4 4 90 90 90\nATOM Fe1 Fe 0 0 0\nSPHERICAL\n{\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\n"
                "MATOM Fe1 Fe 0 0 0\nSKP 1 1 2 0 90 0 0 0 0\nMATOM Fe2 Fe 0.5 0 0\nSKP 2 1 1 0 0 0 0 0 0\n"
                "SKP 1 3 1 0 0 0 0 0 0\nMATOM Fe3 Fe 0 0.5 0\nSKP 1 1 3.5 0 1e38 0 0 0 0\n}\n");
  ASSERT_EQ(s.moments.size(), 1u);
  const auto& S = s.moments[0].terms[0].S;
  EXPECT_NEAR(S[0].real(), 2, 1e-5);
  EXPECT_NEAR(S[1].real(), 0, 1e-5);
  EXPECT_NEAR(S[2].real(), 0, 1e-5);
  ASSERT_EQ(r.warnings.size(), 3u);
  EXPECT_EQ(r.warnings[0].rfind("t.lvs:11: the k index 2", 0), 0u) << r.warnings[0];
  EXPECT_EQ(r.warnings[1].rfind("t.lvs:12: the operator set 3", 0), 0u) << r.warnings[1];
  // (a component of 1e38 drew its arrow scaled by infinity)
  EXPECT_EQ(r.warnings[2], "t.lvs:14: the Fourier term's components must lie within -1e18..1e18");
  EXPECT_EQ(s.atoms.size(), 1u);  // ATOM lines present: MATOM adds no atom
}

// A MATOM line whose coordinates do not all read adds nothing and is not
// reported, as any value that does not read; the SKP lines after it are
// not used.  The next MATOM line is taken.
TEST(LattiviewLvs, AMagneticAtomWithoutItsPositionAddsNothingQuietly) {
  Scene s;
  auto r = read(s,
                "CELL 4 4 4 90 90 90\nATOM Fe1 Fe 0 0 0\n{\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\n"
                "MATOM Fe1 Fe 0 zero 0\nSKP 1 1 1 0 0 0 0 0 0\nMATOM Fe2 Fe 0.5 0 0\nSKP 1 1 0 2 0 0 0 0 0\n}\n");
  EXPECT_TRUE(r.warnings.empty()) << r.warnings[0];
  ASSERT_EQ(s.moments.size(), 1u);
  EXPECT_EQ(std::string(korv::trimmed(s.moments[0].label)), "Fe2");
  EXPECT_NEAR(s.moments[0].terms[0].S[1].real(), 2, 1e-5);
}

// Many operators, vectors and terms: sized from the data.
TEST(LattiviewLvs, LargeCountsRead) {
  std::string t = "{\n";
  for (int k = 0; k < 30; ++k) t += "K " + std::to_string(k / 60.0) + " 0 0\n";
  for (int k = 0; k < 400; ++k) {
    t += "SYMM x,y,z\n";
    for (int j = 0; j < 30; ++j) t += "MSYM u,v,w,0.0\n";
  }
  t += "MATOM Fe1 Fe 0.1 0.2 0.3\n";
  for (int k = 1; k <= 30; ++k) t += "SKP " + std::to_string(k) + " 30 1 0 0 0 0 0 0\n";
  t += "}\n";
  Scene s;
  auto r = read(s, t);
  EXPECT_TRUE(r.warnings.empty());
  EXPECT_EQ(s.magnetic.kvectors.size(), 30u);
  EXPECT_EQ(s.magnetic.operators.size(), 400u);
  EXPECT_EQ(s.magnetic.nmat, 30);
  ASSERT_EQ(s.moments.size(), 1u);
  EXPECT_EQ(s.moments[0].terms.size(), 30u);
  EXPECT_EQ(s.moments[0].n_orbit(), 400);
}

struct Temp {
  std::filesystem::path dir;
  Temp() {
    dir = std::filesystem::temp_directory_path() /
          ("lattiview_lvs_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir);
  }
  ~Temp() { std::filesystem::remove_all(dir); }
  std::string file(const char* n) const { return (dir / n).string(); }
};

TEST(LattiviewLvs, SaveAndReadBack) {
  Temp tmp;
  Scene s;
  Quaternion q{{1, 0, 0, 0}};
  read(s,
       "BKG 0.2 0.3 0.4 1\nCELL 5.64 5.64 5.64 90 90 90 MULTIPLE COLOR 0.1 0.2 0.3 1\nBOX -0.5 1.5 -0.5 1.5 0 1\n"
       "ROTAX 40 1 1 0\nSPACEG F m -3 m\nATOM Na1 Na 0 0 0 RADIUS 0.8\nATOM Cl1234567X Cl 0.5 0.5 0.5 COLOR 0 1 0 1 NODISPLAY\n"
       "CONN Na Cl 2.7 2.9 RADIUS 1.5\nBOND Na1 Cl1234567X 2.7 2.9 COLOR 1 0 0 1 NODISPLAY\n"
       "POLY Na1 EDGE EDGECOL 0 0 1 RADIUS 2.5 COLOR 0.7 0.7 0.1 0.5\n"
       "{\nLATTICE F\nK 0.5 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\n"
       "MATOM Na1 Na 0 0 0 NODISPLAY ENVELOPCOL 0.1 0.2 0.3 0.4\nSKP 1 1 1 2 3 0 0 0 0.25\n}\n",
       &q);
  ASSERT_EQ(s.polyhedra.size(), 1u);
  Save_Error_State err;
  err.flag = true;
  ASSERT_TRUE(Save_LVS_File(s, tmp.file("a.lvs"), q, err));
  EXPECT_FALSE(err.flag);
  Scene r;
  Quaternion q2;
  auto rep = Read_LVS_File(r, tmp.file("a.lvs"), &q2);
  EXPECT_TRUE(rep.opened);
  EXPECT_TRUE(rep.warnings.empty());
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(r.box[i], s.box[i], 1e-3);
  EXPECT_FLOAT_EQ(r.cell.a, 5.64f);
  EXPECT_TRUE(r.cell.repeat);
  EXPECT_EQ(r.cell.edge_colour, s.cell.edge_colour);
  EXPECT_EQ(r.clear_colour, s.clear_colour);
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(q2(i), q(i), 1e-4);
  EXPECT_EQ(r.group.HM_Symbol, s.group.HM_Symbol);
  ASSERT_EQ(r.atoms.size(), 2u);
  EXPECT_EQ(r.atoms[1].label, "Cl1234567X");
  EXPECT_EQ(r.atoms[1].symbol, "Cl");
  EXPECT_TRUE(r.atoms[1].hidden);
  EXPECT_FLOAT_EQ(r.atoms[0].radius, 0.8f);
  ASSERT_EQ(r.bonds.size(), 2u);
  EXPECT_TRUE(r.bonds[1].hidden);
  EXPECT_TRUE(r.bonds[1].own_colour);
  EXPECT_EQ(r.bonds[1].name2, "Cl1234567X");
  ASSERT_EQ(r.polyhedra.size(), 1u);
  // a POLY line keeps only its colour and hidden flag
  EXPECT_FALSE(r.polyhedra[0].edges);
  EXPECT_FLOAT_EQ(r.polyhedra[0].edge_colour[2], 0.0f);
  EXPECT_FLOAT_EQ(r.polyhedra[0].colour[3], 0.5f);
  ASSERT_EQ(r.moments.size(), 1u);
  EXPECT_TRUE(r.moments[0].hidden);
  EXPECT_TRUE(r.moments[0].envelope);
  EXPECT_FLOAT_EQ(r.moments[0].envelope_colour[3], 0.4f);
  EXPECT_FLOAT_EQ(r.moments[0].terms[0].S[2].real(), 3.0f);
  EXPECT_FLOAT_EQ(r.moments[0].terms[0].phase, 0.25f);
  EXPECT_EQ(r.magnetic.lattice, 'F');
  // Saving again writes the same text.
  ASSERT_TRUE(Save_LVS_File(r, tmp.file("b.lvs"), q2, err));
  std::ifstream fa(tmp.file("a.lvs")), fb(tmp.file("b.lvs"));
  std::string ta((std::istreambuf_iterator<char>(fa)), {}), tb((std::istreambuf_iterator<char>(fb)), {});
  EXPECT_EQ(ta, tb);
}

// A value too wide for the field it is saved in (a K component of 2^32) is
// written whole and reads back, never as stars.
TEST(LattiviewLvs, WideValuesAreSavedWhole) {
  Temp tmp;
  Scene s;
  Quaternion q{{1, 0, 0, 0}};
  read(s, "CELL 5.64 5.64 5.64 90 90 90\nATOM Na1 Na 0 0 0\n{\nLATTICE P\nK 4294967296 0 -123456\nSYMM x,y,z\n"
          "MSYM u,v,w,0.0\nMATOM Na1 Na 0 0 0\nSKP 1 1 1 2 3 0 0 0 0.25\n}\n",
       &q);
  Save_Error_State err;
  ASSERT_TRUE(Save_LVS_File(s, tmp.file("k.lvs"), q, err));
  std::ifstream f(tmp.file("k.lvs"));
  const std::string text((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(text.find('*'), std::string::npos) << text;
  Scene r;
  Quaternion q2;
  auto rep = Read_LVS_File(r, tmp.file("k.lvs"), &q2);
  EXPECT_TRUE(rep.warnings.empty());
  ASSERT_EQ(r.magnetic.kvectors.size(), 1u);
  EXPECT_FLOAT_EQ(r.magnetic.kvectors[0](1), 4294967296.0f);
  EXPECT_FLOAT_EQ(r.magnetic.kvectors[0](3), -123456.0f);
}

// Saved over the file it was read from, every line the program writes is
// in its own layout, and the user's lines stay where they were: the
// comment block on top, a comment before the atom it precedes, lines the
// reader does not act on.
TEST(LattiviewLvs, SaveOverTheFileReadKeepsTheUsersLines) {
  Temp tmp;
  const std::string path = tmp.file("nacl.lvs");
  {
    std::ofstream out(path, std::ios::binary);
    out << "! Rock salt, a = 5.64 A\n# drawn for the report\n\nTITLE rock salt\nCELL 5.64 5.64 5.64 90 90 90\n"
           "SPACEG F m -3 m\nATOM Na1 Na 0 0 0 RADIUS 0.8\n! the chlorine sits at the body centre\r\n"
           "ATOM Cl1 Cl 0.5 0.5 0.5\nNOTE the user's own line\n";
  }
  Scene s;
  Quaternion q;
  ASSERT_TRUE(Read_LVS_File(s, path, &q).opened);
  ASSERT_EQ(s.atoms.size(), 2u);
  Save_Error_State err;
  ASSERT_TRUE(Save_LVS_File(s, path, q, err, false, true)) << err.message;
  std::vector<std::string> got;
  {
    std::ifstream in(path, std::ios::binary);
    for (std::string l; std::getline(in, l);) got.push_back(l);
  }
  std::vector<std::string> want = {"! Rock salt, a = 5.64 A", "# drawn for the report", "", "TITLE rock salt"};
  {
    std::istringstream in(LVS_Text(s, q));
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("ATOM Cl1", 0) == 0) want.push_back("! the chlorine sits at the body centre");
      want.push_back(l);
      if (l.rfind("ATOM Cl1", 0) == 0) want.push_back("NOTE the user's own line");
    }
  }
  EXPECT_EQ(got, want);
  // The cell in the writer's layout, not as the user wrote it.
  EXPECT_NE(std::find(got.begin(), got.end(),
                      "CELL     5.6400    5.6400    5.6400   90.0000   90.0000   90.0000 COLOR  0.500  0.500  0.500  1.000"
                      "                   "),
            got.end());
  // Saved elsewhere, or without keeping: the scene's text alone.
  ASSERT_TRUE(Save_LVS_File(s, tmp.file("other.lvs"), q, err));
  std::ifstream other(tmp.file("other.lvs"), std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(other)), {}), LVS_Text(s, q));
}

// The writer's lines: the box as six 8.3 fields with nothing between them
// (a value that fills its field still gets a blank before it), and a group
// without a symbol as GENR lines of its operators, which read back to it.
TEST(LattiviewLvs, BoxAndGeneratorLinesAsWritten) {
  struct Case {
    const char* box;
    const char* line;
  } cases[] = {{"BOX -0.15 1.15 -0.15 1.15 -0.15 1.15", "BOX  -0.150   1.150  -0.150   1.150  -0.150   1.150"},
               {"BOX -0.5 1.5 0 2 -1 0", "BOX  -0.500   1.500   0.000   2.000  -1.000   0.000"},
               {"BOX -12.25 -10 0 1 0 1", "BOX -12.250 -10.000   0.000   1.000   0.000   1.000"}};
  for (const Case& c : cases) {
    Scene s;
    read(s, std::string("CELL 4 4 4 90 90 90\n") + c.box + "\n");
    const std::string text = LVS_Text(s, Quaternion_Identity());
    EXPECT_NE(text.find(std::string("\n") + c.line + "\n"), std::string::npos) << text;
    Scene back;
    read(back, text);
    for (size_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(back.box[i], s.box[i]) << c.box;
  }
  // A mirror on the diagonal and the inversion: P 2/m in a setting the
  // tables do not name, its symbol "Unknown", its four operators written.
  Scene g;
  read(g, "CELL 4 4 4 90 90 90\nGENR y,x,z\nGENR -x,-y,-z\n");
  ASSERT_EQ(g.group.Multiplicity, 4);
  ASSERT_EQ(korv::trimmed(g.group.HM_Symbol), "Unknown");
  const std::string text = LVS_Text(g, Quaternion_Identity());
  EXPECT_EQ(text.find("SYMM"), std::string::npos) << text;
  EXPECT_EQ(text.find("SPACEG"), std::string::npos) << text;
  for (int k = 1; k <= 4; ++k)
    EXPECT_NE(text.find("\nGENR " + std::string(korv::trimmed(g.group.SymopSymb(k))) + "\n"), std::string::npos) << text;
  Scene back;
  read(back, text);
  EXPECT_EQ(back.group.Multiplicity, 4);
}

TEST(LattiviewLvs, SaveFailuresKeepTheOldFile) {
  Temp tmp;
  Scene s;
  read(s, "CELL 4 4 4 90 90 90\nATOM Fe1 Fe 0 0 0\n");
  Save_Error_State err;
  EXPECT_FALSE(Save_LVS_File(s, tmp.file("missing/x.lvs"), Quaternion_Identity(), err));
  EXPECT_TRUE(err.flag);
  EXPECT_EQ(err.message.rfind(" Error opening the file ", 0), 0u);
  {
    std::ofstream old(tmp.file("keep.lvs"));
    old << "old\n";
  }
  EXPECT_FALSE(Save_LVS_File(s, tmp.file("keep.lvs"), Quaternion_Identity(), err, true));
  EXPECT_EQ(err.message, " The file is being edited! Please close the file before saving!");
  std::ifstream in(tmp.file("keep.lvs"));
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "old");
  // A full disk, at the first byte or part way: the old file stays whole.
  for (long long limit : {0LL, 16LL}) {
    korv::io::set_write_fault(limit);
    EXPECT_FALSE(Save_LVS_File(s, tmp.file("keep.lvs"), Quaternion_Identity(), err)) << limit;
    korv::io::set_write_fault(-1);
    EXPECT_TRUE(err.flag);
    EXPECT_NE(err.message.find("cannot write " + tmp.file("keep.lvs")), std::string::npos) << err.message;
    std::ifstream kept(tmp.file("keep.lvs"), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), "old\n") << limit;
  }
  EXPECT_TRUE(Save_LVS_File(s, tmp.file("keep.lvs"), Quaternion_Identity(), err));
  EXPECT_FALSE(err.flag);
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(tmp.dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1) << "no temporary file left";
  Scene none;
  EXPECT_FALSE(Read_LVS_File(none, tmp.file("nothing.lvs"), nullptr, true).opened);
}

// Files in the forms the suite's writers give: the refinement program's
// export, the annealing program's and the stacking-fault program's.
TEST(LattiviewLvs, SuiteWritersFiles) {
  struct Case {
    const char* name;
    const char* text;
    size_t atoms, bonds, polyhedra, moments;
  } cases[] = {
      {"refinement",
       "!  FILE for Lattiview\n!Title: FeO\nSPACEG F m -3 m            \n"
       "CELL     4.000000    4.000000    4.000000  90.0000  90.0000  90.0000   DISPLAY MULTIPLE\n"
       "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 \nVIEW 1 0 0\nBKG  1.00 1.00 1.00 1.00\n"
       "ATOM Fe1     Fe      0.00000  0.00000  0.00000   COLOR  0.18 0.54 0.34 1.00\n"
       "ATOM O1      O       0.50000  0.50000  0.50000  \nCONN Fe O 0 2.2\nPOLY Fe1\n"
       " \n{\nLATTICE  P\nK    0.5000  0.5000  0.5000\nSYMM  x,y,z\nMSYM  u,v,w,0.0\n"
       "MATOM Fe1       FE      0.00000  0.00000  0.00000  SCALE 1.0 GROUP\n"
       "SKP         1  1    0.00000  0.00000  3.50000    0.00000  0.00000  0.00000   0.00000\n}\n",
       2, 1, 1, 1},
      {"annealing",
       "TITLE  LVS-file generated with Write_LVS\nSPACEG P 32 2 1\n"
       "CELL      5.00000     5.00000     5.50000  90.000  90.000 120.000\n"
       "BOX   -0.20  1.20   -0.20  1.20    -0.20  1.20 \n"
       "Atom Si1                 Si       0.47000     0.00000     0.33333    None\n"
       "Atom O1                  O        0.41000     0.27000     0.21000    None\n"
       "  CONN Si O 0 2.0\nPOLY Si1\n!\n",
       2, 1, 1, 0},
      {"stacking faults",
       "! \n!File Generated by the program LAYERFAULT\n!Title: graphite\nSPACEG  P 1\n"
       "CELL      2.46000     2.46000    20.10000    90.00000    90.00000   120.00000\n"
       "box -1.30 1.30  -1.30 1.30 -0.1 1.1\nAtom C1_1            C   0.00000 0.00000 0.00000\n"
       "Atom C2_1            C   0.33333 0.66667 0.00000\n \nCONN C C 0 1.5\n",
       2, 1, 0, 0},
  };
  for (const auto& c : cases) {
    Scene s;
    auto r = read(s, c.text);
    EXPECT_TRUE(r.warnings.empty()) << c.name << ": " << (r.warnings.empty() ? "" : r.warnings[0]);
    EXPECT_EQ(s.atoms.size(), c.atoms) << c.name;
    EXPECT_EQ(s.bonds.size(), c.bonds) << c.name;
    EXPECT_EQ(s.polyhedra.size(), c.polyhedra) << c.name;
    EXPECT_EQ(s.moments.size(), c.moments) << c.name;
    EXPECT_TRUE(s.has_cell) << c.name;
  }
}

// Random damage to a full file never crashes the reader.
// A suite example of another program.
std::string suite_example(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(LATTIVIEW_EXAMPLES).parent_path() / folder / name).string();
}

// The Mn atoms and Mn-O distances of LaMnO3 (P n m a): Mn on 4b, La and the
// apical O on 4c, the other O on 8d; MnO6 octahedra with Mn-O from 1.9 to
// 2.2 A.  Mn at (0, 0, 1/2) keeps its zeros as the first site, and its own
// image floored to (1e-4, 1e-4, 1/2) lies 2e-4 from it: a fifth site.
void expect_lamno3_cell_content(const Scene& s) {
  ASSERT_EQ(s.atoms.size(), 4u);
  EXPECT_EQ(s.group.Spg_Number, 62);
  const int multiplicity[4] = {4, 5, 4, 8};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(s.atoms[i].n, multiplicity[i]) << s.atoms[i].label;
}

// A keyword file: its LVS_CMD lines are the scene's commands (the Mn-O
// bond rule; POLY naming the label Mn2 gives an octahedron at each of the
// 5 Mn sites), and its atoms leave room for the bonds between them: the radii of
// Mn and O add to less than the shortest Mn-O distance, 1.9 A.
TEST(LattiviewLvs, KeywordFileCommandsAndRadii) {
  Scene s;
  LVS_Read_Report r = Read_LVS_File(s, suite_example("valtrix", "lamno3.klf"));
  ASSERT_TRUE(r.opened);
  EXPECT_TRUE(r.warnings.empty()) << r.warnings[0];
  expect_lamno3_cell_content(s);
  EXPECT_NEAR(s.cell.a, 5.7327f, 1e-4f);
  ASSERT_EQ(s.bonds.size(), 1u);
  EXPECT_TRUE(s.bonds[0].by_symbol);
  EXPECT_FLOAT_EQ(s.bonds[0].maximum, 2.3f);
  ASSERT_EQ(s.polyhedra.size(), 1u);
  ASSERT_EQ(s.polyhedra[0].records.size(), 1u);
  const Polyhedron_Type& octahedra = s.polyhedra[0].records[0];
  ASSERT_EQ(octahedra.centres.cols(), 5);
  for (int c = 1; c <= 5; ++c) EXPECT_EQ(octahedra.vertex_count(c), 6) << "Mn " << c;
  // Atoms without RADIUS take their species' default radius, as in a command file.
  for (size_t i = 0; i < s.atoms.size(); ++i)
    EXPECT_FLOAT_EQ(s.atoms[i].radius, Default_Atom_Radius(s.atoms[i].symbol)) << s.atoms[i].label;
}

TEST(LattiviewLvs, DamagedFilesNeverCrash) {
  const std::string base =
      "CELL 5.64 5.64 5.64 90 90 90\nSPACEG F m -3 m\nBOX -0.1 1.1 -0.1 1.1 -0.1 1.1\nATOM Na1 Na 0 0 0\n"
      "ATOM Cl1 Cl 0.5 0.5 0.5\nCONN Na Cl 2.7 2.9\nPOLY Na1 EDGE\nVIEW 1 1 1\n{\nLATTICE -F\nK 0.5 0 0\n"
      "1 x,y,z u,v,w\n2 -x,-y,-z SHUB -1\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Na1 Na 0 0 0 ENVELOP EDGE\n"
      "SKP 1 1 1 0 0 0 0 0 0\nSKP 1 1 (1) 0 0 0 0 0 0 COLOR 1 0 0 1\nSPHERICAL\n}\nGENR -x,y,-z\nSYMM -x,-y,-z\n";
  const char alphabet[] = " \n,.-()!#{}0123456789KXYZxyzuvwABMOPSTCL";
  std::mt19937 rng(2026);
  for (int k = 0; k < 1500; ++k) {
    std::string t = base;
    int edits = 1 + static_cast<int>(rng() % 12);
    for (int e = 0; e < edits; ++e) {
      size_t at = rng() % t.size();
      switch (rng() % 3) {
        case 0: t[at] = alphabet[rng() % (sizeof alphabet - 1)]; break;
        case 1: t.erase(at, 1 + rng() % 8); break;
        default: t.insert(at, 1, alphabet[rng() % (sizeof alphabet - 1)]); break;
      }
      if (t.empty()) t = "x";
    }
    Scene s;
    Quaternion q;
    read(s, t, &q);
    std::string listing;
    List_Magnetic_Moments(s, listing);
    (void)LVS_Text(s, q);
  }
  SUCCEED();
}

// A POLY line is saved with the colour its faces are drawn in, also when
// the line gave none (the faces then take their atom's colour): "POLY ",
// the label in 10, " COLOR" and the colour 4 x 6.3.  Read back, the faces
// keep that colour.
TEST(LattiviewLvs, PolyLinesSavedWithTheirFaceColour) {
  struct Case {
    const char* poly;
    const char* colour;  // "" for the atom's own
  };
  for (const Case& c : {Case{"POLY Na1 EDGE\n", ""}, Case{"POLY Na1 COLOR 0.7 0.7 0.1 0.5\n", " 0.700 0.700 0.100 0.500"}}) {
    SCOPED_TRACE(c.poly);
    Scene s;
    read(s, std::string("CELL 5.64 5.64 5.64 90 90 90\nSPACEG F m -3 m\nATOM Na1 Na 0 0 0\nATOM Cl1 Cl 0.5 0.5 0.5\n"
                        "CONN Na Cl 2.7 2.9\n") + c.poly);
    ASSERT_EQ(s.polyhedra.size(), 1u);
    ASSERT_FALSE(s.polyhedra[0].records.empty());
    std::string colour = c.colour;
    if (colour.empty())
      for (float x : s.atoms[0].colour) colour += fmt_real(x, 6, 3);
    const std::string text = LVS_Text(s, Quaternion_Identity());
    EXPECT_NE(text.find("\nPOLY Na1        COLOR" + colour), std::string::npos) << text;
    Scene r;
    read(r, text);
    ASSERT_EQ(r.polyhedra.size(), 1u);
    ASSERT_FALSE(r.polyhedra[0].records.empty());
    EXPECT_TRUE(r.polyhedra[0].colour_given);
    EXPECT_EQ(r.polyhedra[0].records[0].face_colour, s.polyhedra[0].records[0].face_colour);
  }
}

// A POLY line is written per polyhedron record, in fixed columns: "POLY ",
// the label in 10, " COLOR", the face colour 4 x 6.3, " NODISPLAY" or 10
// blanks; EDGE, EDGECOL and RADIUS are not written.  Two atoms bearing the
// label give two lines, also when their faces share a colour.
TEST(LattiviewLvs, PolyLinesOnePerRecordInFixedColumns) {
  const std::string base =
      "CELL 4 4 4 90 90 90\nSPACEG P m -3 m\nATOM Fe1 Fe 0 0 0\nATOM Fe1 Fe 0 0 0\nATOM O1 O 0.5 0 0\n"
      "CONN Fe O 1.9 2.1\n";
  const struct {
    const char* poly;
    const char* line;
  } cases[] = {
      {"POLY Fe1 COLOR 0.62 0.31 0.01 1 EDGE EDGECOL 0 0 1 RADIUS 2.5",
       "POLY Fe1        COLOR 0.620 0.310 0.010 1.000          "},
      {"POLY Fe1 COLOR 0.7 0.7 0.1 0.5 NODISPLAY", "POLY Fe1        COLOR 0.700 0.700 0.100 0.500 NODISPLAY"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.poly);
    Scene s;
    read(s, base + c.poly + "\n");
    ASSERT_EQ(s.polyhedra.size(), 1u);
    ASSERT_EQ(s.polyhedra[0].records.size(), 2u);
    std::string out;
    Write_Poly_Lines(s, out);
    EXPECT_EQ(out, std::string(c.line) + "\n" + c.line + "\n");
  }
}

}  // namespace lattiview_lvs_test
