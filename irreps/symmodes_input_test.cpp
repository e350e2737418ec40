// The keyword input: k snapped onto fractions and its label, keywords in
// any case, BASIR options, sites split by the little group, cell-reduced
// positions, sublattices, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "symmodes_input.h"

namespace symmodes {
namespace symmodes_input_test {

constexpr int input_unit = 2;

struct Input_Run {
  bool ok = false;
  std::string listing, message;
};

Input_Run input_read(const std::vector<std::string>& lines) {
  Reset_Tables();
  korv::io::open_unit_memory(input_unit);
  Input_Run r;
  r.ok = Read_Input_Keywords(lines, input_unit, r.message);
  r.listing = korv::io::memory_contents(input_unit);
  korv::io::close_unit(input_unit);
  return r;
}

bool input_has(const Input_Run& r, const std::string& s) { return r.listing.find(s) != std::string::npos; }

TEST(SymmodesInput, PropagationVectorSnappedAndLabelled) {
  auto r = input_read({"SPGR P -1", "kvec 0.4999 0 0 X"});
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_FLOAT_EQ(job.Kvec(1), 0.5f);
  EXPECT_EQ(job.Kvec_Label, " X   ");
  EXPECT_TRUE(job.Kvec_Given);
  EXPECT_TRUE(input_has(r, " => Propagation vector:   0.5000  0.0000  0.0000"));
  EXPECT_TRUE(input_has(r, " => BZ-point labelled as  X"));
  r = input_read({"SPGR P -1", "KVEC -0.3334 0 0.2 GM"});
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(job.Kvec(1), -1.0f / 3.0f);
  EXPECT_FLOAT_EQ(job.Kvec(3), 0.2f);
  EXPECT_EQ(job.Kvec_Label.substr(0, 2), "GM");
  // No label: the last two characters of the last number.
  r = input_read({"SPGR P -1", "KVEC 0 0 0.25"});
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(job.Kvec_Label.substr(0, 2), "25");
  EXPECT_EQ(Snap_Fraction(0.8745f), 0.875f);
  EXPECT_EQ(Snap_Fraction(-0.1660f), -1.0f / 6.0f);
  EXPECT_EQ(Snap_Fraction(0.1f), 0.1f);
}

TEST(SymmodesInput, StandardSymbolGivesTabulatedGenerators) {
  auto r = input_read({"! a comment", "TITLE  a test", "SPGR P 21/c", "", "KVEC 0 0.5 0 Y", "unknown words"});
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_TRUE(input_has(r, " => Title:a test"));
  EXPECT_TRUE(input_has(r, " => The given space group P 21/c is standard, IT generators will be used "));
  EXPECT_TRUE(job.Generators_Given);
  EXPECT_EQ(group.Num_Group_Ops, 4);
  EXPECT_EQ(group.Num_Irreps, 1);
  EXPECT_EQ(group.Irrep_Dims[1], 2);
  EXPECT_TRUE(input_has(r, " => Alternative evaluation of the propagation vector group. "));
  EXPECT_TRUE(job.K_Equiv_Minus_K);
}

TEST(SymmodesInput, RefusalsStopTheRun) {
  struct Case {
    std::vector<std::string> lines;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"KVEC 0 0 0 GM"}, "please provide SPGR/GEN before KVEC"},
      {{"SPGR P -1", "ATOM Fe Fe 0 0 0", "KVEC 0 0 0 GM"}, "must follow KVEC"},
      {{"SPGR P -1", "KVEC 0 0 0 GM", "ATOM Fe Fe 0.1 0.2"}, "three coordinates"},
      {{"SPGR P -1", "KVEC 0 0 0 GM", "SUBL Fe 2", "At   0.1 0.2 0.3", "At   0.5 0.5 0.5"},
       " => The program has finished with errors!"},
      {{"SPGR Q 9 9 9", "KVEC 0 0 0 GM"}, ""},
  };
  for (const Case& c : cases) {
    auto r = input_read(c.lines);
    EXPECT_FALSE(r.ok) << c.lines.back();
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    EXPECT_FALSE(r.message.empty());
  }
  // A site whose atoms are no images of its first: the report goes to the
  // listing alone, the screen gets the closing line only.
  const auto r = input_read({"SPGR P -1", "KVEC 0 0 0 GM", "SUBL Fe 2", "At   0.1 0.2 0.3", "At   0.5 0.5 0.5"});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, " => The program has finished with errors!");
  EXPECT_NE(r.listing.find("\n\n Fatal error: analysis for site  1\n => The atom at (  0.5000  0.5000  0.5000) does not "
                           "belong to the same sublattice as that of (  0.1000  0.2000  0.3000)\n"),
            std::string::npos)
      << r.listing;
}

TEST(SymmodesInput, SitesSplitByTheLittleGroup) {
  // P2_1/c at k = (0.3,0,0): only the glide x,-y+1/2,z+1/2 keeps k
  // (k.R = k), so G_k has two operators and the general position (four
  // atoms) splits into two orbits of two.
  auto r = input_read({"SPGR P 21/c", "KVEC 0.3 0 0 SM", "BASIR AXIAL CEL", "ATOM Fe Fe 0.1 0.2 0.3"});
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(group.Num_Group_Ops, 2);
  EXPECT_EQ(job.Num_Sites, 2);
  // The message line holds its 80 characters, trailing blanks included.
  EXPECT_TRUE(input_has(r, "\n   -> The atom site: Fe    is split in  2 orbits" + std::string(32, ' ') + "\n"));
  EXPECT_TRUE(input_has(r, "   -> The total number of sites has been increased consequently"));
  EXPECT_EQ(sites.Site_Atom_Names[1][1], "Fe1_1");
  EXPECT_EQ(sites.Site_Atom_Names[1][2], "Fe1_2");
  EXPECT_EQ(sites.Site_Atom_Names[2][1], "Fe2_1");
  EXPECT_EQ(sites.Site_Natoms[2], 2);
  EXPECT_FALSE(job.Polar_Vectors);
  EXPECT_TRUE(input_has(r, " => Calculation for axial vectors"));
  EXPECT_TRUE(input_has(r, " => No. of sites:    2"));
  // The two orbits together are the orbit of P2_1/c, inside the cell (CEL):
  // (0.1,0.2,0.3), (0.9,0.7,0.2), (0.9,0.8,0.7), (0.1,0.3,0.8).
  int found = 0;
  const float expected[4][3] = {{0.1f, 0.2f, 0.3f}, {0.9f, 0.7f, 0.2f}, {0.9f, 0.8f, 0.7f}, {0.1f, 0.3f, 0.8f}};
  for (int s = 1; s <= 2; ++s)
    for (int a = 1; a <= 2; ++a)
      for (const auto& e : expected) {
        const korv::Vec3f& p = sites.Site_Atom_Positions[static_cast<size_t>(s)][static_cast<size_t>(a)];
        if (std::abs(p(1) - e[0]) < 1e-4 && std::abs(p(2) - e[1]) < 1e-4 && std::abs(p(3) - e[2]) < 1e-4) ++found;
      }
  EXPECT_EQ(found, 4);
  // Lower case options of BASIR are not read: polar vectors stay.
  r = input_read({"SPGR P 21/c", "KVEC 0 0 0 GM", "basir axial", "ATOM Fe Fe 0.1 0.2 0.3"});
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_TRUE(job.Polar_Vectors);
  EXPECT_EQ(job.Num_Sites, 1);
  EXPECT_EQ(sites.Site_Natoms[1], 4);
  EXPECT_EQ(sites.Site_Atom_Names[1][4], "Fe_4");
}

// The Mn site of LaMnO3 at k = 0: the four positions of Wyckoff position
// 4b of P n m a as International Tables Vol. A lists them, each up to a
// lattice translation (without CEL the images R x + t are kept as they
// are).
TEST(SymmodesInput, PnmaSite4bListedInTheCell) {
  auto r = input_read({"SPGR P n m a", "KVEC 0 0 0 GM", "BASIR AXIAL", "ATOM Mn Mn 0 0 0.5"});
  ASSERT_TRUE(r.ok) << r.message;
  ASSERT_EQ(sites.Site_Natoms[1], 4);
  const float b4[4][3] = {{0.0f, 0.0f, 0.5f}, {0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.0f}};
  for (int a = 1; a <= 4; ++a) {
    const korv::Vec3f& p = sites.Site_Atom_Positions[1][static_cast<size_t>(a)];
    bool listed = false;
    auto whole = [](float v) { return std::fabs(v - std::round(v)) < 1e-6f; };
    for (const auto& w : b4) listed = listed || (whole(p(1) - w[0]) && whole(p(2) - w[1]) && whole(p(3) - w[2]));
    EXPECT_TRUE(listed) << sites.Site_Atom_Names[1][static_cast<size_t>(a)] << ": " << p(1) << " " << p(2) << " "
                        << p(3);
  }
}

TEST(SymmodesInput, ImagesOutsideTheCellWithAndWithoutCel) {
  // P-1, atom (-0.2,0.3,-0.5): its image by -1 is (0.2,-0.3,0.5), (0.2,0.7,0.5)
  // in the cell by the shift (0,1,0).  Without CEL the image is listed as
  // it is, with the operator as it is, at every k (k = 0 included).
  struct Case {
    const char* kvec;
    float y;  // second coordinate of the image listed
  } cases[] = {{"KVEC 0 0 0 GM", -0.3f}, {"KVEC 0.5 0 0 X", -0.3f}, {"KVEC 0 0 0.5 Z", -0.3f},
               {"KVEC 0 0.5 0 Y", -0.3f}, {"KVEC 0.5 0.5 0 S", -0.3f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kvec);
    auto r = input_read({"SPGR P -1", c.kvec, "ATOM A A -0.2 0.3 -0.5"});
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(sites.Site_Natoms[1], 2);
    EXPECT_NEAR(sites.Site_Atom_Positions[1][2](1), 0.2f, 1e-6);
    EXPECT_NEAR(sites.Site_Atom_Positions[1][2](2), c.y, 1e-6);
    EXPECT_NEAR(sites.Site_Atom_Positions[1][2](3), 0.5f, 1e-6);
    EXPECT_EQ(sites.Site_Atom_Operators[1][2], "(-x,-y,-z)");
    EXPECT_EQ(sites.Site_Atom_Symops[1][2], "-x,-y,-z");
    EXPECT_TRUE(input_has(r, " => Warning no BASIR keyword given ... default calculation for polar vectors"));
  }
  auto r = input_read({"SPGR P -1", "KVEC 0 0 0 GM", "ATOM A A -0.2 0.3 -0.5"});
  r = input_read({"SPGR P -1", "KVEC 0 0 0 GM", "BASIR CEL", "ATOM A A 0.8 0.3 0.5"});
  ASSERT_TRUE(r.ok) << r.message;
  // Image of (0.8,0.3,0.5) is (-0.8,-0.3,-0.5), stored as (0.2,0.7,0.5)
  // with the shift (1,1,1).
  EXPECT_NEAR(sites.Site_Atom_Positions[1][2](1), 0.2f, 1e-6);
  EXPECT_NEAR(sites.Site_Atom_Positions[1][2](2), 0.7f, 1e-6);
  EXPECT_EQ(sites.Site_Atom_Operators[1][2], "(-x,-y,-z) + (1,1,1)");
  EXPECT_EQ(sites.Site_Atom_Symops[1][2], "-x+1,-y+1,-z+1");
}

TEST(SymmodesInput, FarAndNonFiniteImagesEndReduced) {
  // P-1 tables; the image by -1 of each x, brought into the cell.
  auto r = input_read({"SPGR P -1", "KVEC 0 0 0 GM", "BASIR CEL", "ATOM A A 0.8 0.3 0.5"});
  ASSERT_TRUE(r.ok) << r.message;
  struct Case {
    const char* what;
    korv::Vec3f x, image;
  };
  const std::vector<Case> cases = {
      {"2^24 and beyond", {16777216.0f, -33554432.0f, 0.25f}, {0.0f, 0.0f, 0.75f}},
      {"many cells away", {-7.25f, 3.5f, 12.125f}, {0.25f, 0.5f, 0.875f}},
      {"a tiny negative image", {1e-9f, 0.0f, 0.3f}, {0.0f, 0.0f, 0.7f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Generate_Site_Atoms(false, "B", c.x, 2);
    ASSERT_EQ(sites.Site_Natoms[2], 2);
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(sites.Site_Atom_Positions[2][2](k), c.image(k), 1e-6) << k;
  }
  // An infinite component (its image +inf) is carried, not reduced for ever.
  Generate_Site_Atoms(false, "C", korv::Vec3f{-INFINITY, 0.25f, 0.25f}, 3);
  EXPECT_EQ(sites.Site_Atom_Positions[3][2](1), INFINITY);
}

TEST(SymmodesInput, SublatticeAndRepresentationsBlock) {
  // The irreps of P-1 at Gamma given in the input (a 1-D block with phases
  // for the second irrep), then a sublattice of two atoms.
  auto r = input_read({"SPGR P -1", "LITTLE_GROUP 2 2 1 -1", "SG_SYMM: x,y,z", "M: 1", "M: 1", "P: 0",
                       "SG_SYMM: -x,-y,-z", "M: 1", "M: 1", "P: 0.5", "KVEC 0 0 0 GM", "SUBL Fe 2",
                       "At   0.1 0.2 0.3", "At   -0.1 -0.2 0.7"});
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_TRUE(job.Irreps_From_Input);
  EXPECT_EQ(group.Num_Irreps, 2);
  EXPECT_EQ(group.Irrep_Dims[2], 1);
  EXPECT_FLOAT_EQ(group.Irrep_Matrix_Phase(1, 1, 2, 2), 0.5f);
  // Every operator read gets the label without a number.
  for (int op = 1; op <= 2; ++op) EXPECT_EQ(group.Group_Op_Labels[static_cast<size_t>(op)], "SYMM_K(  )") << op;
  EXPECT_TRUE(input_has(r, " => The representations of Gk are read from the input file "));
  EXPECT_TRUE(input_has(r, "P: 0.5\n"));
  // The second atom is the inverted first one plus (0,0,1).
  EXPECT_EQ(sites.Site_Atom_Symops[1][2], "-x,-y,-z+1");
  EXPECT_TRUE(job.Atoms_Given);
  // A second block whose dimension is positive reads no phases: they keep
  // the values of the first (0.5); a dimension of 0 is read (no values).
  r = input_read({"SPGR P -1", "LITTLE_GROUP 2 2 1 -1", "SG_SYMM: x,y,z", "M: 1", "M: 1", "P: 0",
                  "SG_SYMM: -x,-y,-z", "M: 1", "M: 1", "P: 0.5", "LITTLE_GROUP 2 2 1 1", "SG_SYMM: x,y,z", "M: 1",
                  "M: 1", "SG_SYMM: -x,-y,-z", "M: 1", "M: -1", "KVEC 0 0 0 GM"});
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_FLOAT_EQ(group.Irrep_Matrix_Modulus(1, 1, 2, 2), -1.0f);
  EXPECT_FLOAT_EQ(group.Irrep_Matrix_Phase(1, 1, 2, 2), 0.5f);
  r = input_read({"SPGR P -1", "LITTLE_GROUP 1 1 0", "SG_SYMM: x,y,z", "M:", "KVEC 0 0 0 GM"});
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(group.Irrep_Dims[1], 0);
  // A block line that does not read stops the run.
  r = input_read({"SPGR P -1", "LITTLE_GROUP 1 1 1", "SG_SYMM: x,y,z", "M: one", "KVEC 0 0 0 GM"});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find(" => Error reading M: one"), std::string::npos);
}

TEST(SymmodesInput, SiteLimitAndFiveCharacterLabels) {
  // 251 sites in P1, from ATOM lines, from one-position SUBL blocks, or
  // 250 ATOM lines and one SUBL: the report ends with the limit and no atom
  // list; the atoms are not given.
  enum Kind { atoms, sublattices, mixed };
  Input_Run r;
  for (const Kind kind : {atoms, sublattices, mixed}) {
    std::vector<std::string> lines = {"SPGR P 1", "KVEC 0 0 0 GM", "BASIR AXIAL"};
    for (int i = 0; i < 251; ++i) {
      const std::string z = std::to_string(0.003 * i);
      if (kind == atoms || (kind == mixed && i < 250)) {
        lines.push_back("ATOM A A 0.001 0.002 " + z);
      } else {
        lines.push_back("SUBL S" + std::to_string(i + 1) + " 1");
        lines.push_back("At   0.001 0.002 " + z);
      }
    }
    r = input_read(lines);
    ASSERT_TRUE(r.ok) << kind << r.message;
    EXPECT_TRUE(job.Too_Many_Sites) << kind;
    EXPECT_FALSE(job.Atoms_Given) << kind;
    EXPECT_TRUE(input_has(r, " => No. of sites:  251")) << kind;
    EXPECT_TRUE(input_has(r, " => Too many sites! Diminish the input number of atoms!")) << kind;
    EXPECT_TRUE(input_has(r, " => The number of sites is limited to: 250")) << kind;
    EXPECT_FALSE(input_has(r, " => List of atoms within a primitive unit cell: ")) << kind;
  }
  // A five-character label that splits keeps its five characters: ABCDE,
  // then ABCD2.
  r = input_read({"SPGR P 21/c", "KVEC 0.3 0 0 SM", "ATOM ABCDE X 0.1 0.2 0.3"});
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(sites.Site_Atom_Names[1][1], "ABCDE_1");
  EXPECT_EQ(sites.Site_Atom_Names[2][1], "ABCD2_1");
}

}  // namespace symmodes_input_test
}  // namespace symmodes
