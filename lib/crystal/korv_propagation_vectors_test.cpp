// Little group and star of a propagation vector.  Expected stars and little
// groups of the cubic special points are those of Bradley & Cracknell (1972),
// chapter 3 (simple cubic: Gamma, X, M, R, Delta, Sigma, Lambda; face-centred:
// X, L, W; body-centred: P), checked by hand; the orbit-stabilizer relation
// |star| |G(k)| = |G/T| is tested on every tabulated group.
#include "korv_propagation_vectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_reflections_utilities.h"
#include "korv_test_groups.h"
#include "korv_text.h"

namespace korv {
namespace korv_propagation_vectors_test {

using korv::test::space_group;

// |G/T|: the number of distinct rotations of the group.
int point_group_order(const Space_Group_Type& g) {
  std::vector<Mat3i> r;
  for (int i = 1; i <= g.Multiplicity; ++i) {
    bool seen = false;
    for (const auto& m : r) seen = seen || m == g.SymOp(i).Rotation;
    if (!seen) r.push_back(g.SymOp(i).Rotation);
  }
  return static_cast<int>(r.size());
}

Vec3f arm(const Group_K_Type& gk, int j) { return Vec3f{{gk.star_arms(1, j), gk.star_arms(2, j), gk.star_arms(3, j)}}; }
Vec3f kr(const Vec3f& k, const Space_Group_Type& g, int op) { return hr_r(k, g.SymOp(op).Rotation); }

struct StarCase {
  const char* group;
  Vec3f k;
  int arms;
  int little;  // |G(k)|
  bool k_is_minus_k;
};

TEST(PropagationVectorGroup, StarsOfCubicSpecialPoints) {
  const float x = 0.1f;
  const std::vector<StarCase> cases = {
      {"221", {{0, 0, 0}}, 1, 48, true},             // Gamma, m-3m
      {"221", {{0.5f, 0, 0}}, 3, 16, true},          // X, 4/mmm
      {"221", {{0.5f, 0.5f, 0}}, 3, 16, true},       // M, 4/mmm
      {"221", {{0.5f, 0.5f, 0.5f}}, 1, 48, true},    // R, m-3m
      {"221", {{x, 0, 0}}, 6, 8, false},             // Delta, 4mm
      {"221", {{x, x, 0}}, 12, 4, false},            // Sigma, mm2
      {"221", {{x, x, x}}, 8, 6, false},             // Lambda, 3m
      {"221", {{0.1f, 0.2f, 0.3f}}, 48, 1, false},   // general
      {"225", {{1, 0, 0}}, 3, 16, true},             // X of the F lattice, 4/mmm
      {"225", {{0.5f, 0.5f, 0.5f}}, 4, 12, true},    // L, -3m
      {"225", {{1, 0.5f, 0}}, 6, 8, false},          // W, -42m (W not equivalent to -W)
      {"229", {{0.5f, 0.5f, 0.5f}}, 2, 24, false},   // P of the I lattice, -43m: -P is the other arm
  };
  for (const auto& c : cases) {
    const Space_Group_Type g = space_group(c.group);
    Group_K_Type gk;
    Set_Group_K(c.k, g, gk);
    const std::string what = std::string(c.group) + " k=(" + std::to_string(c.k(1)) + "," +
                             std::to_string(c.k(2)) + "," + std::to_string(c.k(3)) + ")";
    EXPECT_EQ(gk.num_arms, c.arms) << what;
    EXPECT_EQ(gk.num_ops_gk, c.little) << what;
    EXPECT_EQ(gk.k_is_minus_k, c.k_is_minus_k) << what;
    EXPECT_TRUE(gk.minus_k_in_star) << what;  // every group here is centrosymmetric
  }
}

// Checks the record against its definition: arms distinct, G(k) fixes k,
// column j of the co-set table maps k onto arm j, every scanned rotation used once.
void check_record(const Space_Group_Type& g, const Vec3f& k, const Group_K_Type& gk, const std::string& what) {
  const std::string_view L = g.Lattice_Letter;
  const int order = point_group_order(g);
  ASSERT_EQ(gk.num_arms * gk.num_ops_gk, order) << what;
  EXPECT_EQ(gk.op_list(1), 1) << what;
  for (int i = 1; i <= gk.num_ops_gk; ++i) {
    EXPECT_TRUE(K_Equiv_Lattice(kr(k, g, gk.op_list(i)), k, L)) << what;
    if (i > 1) {
      EXPECT_GT(gk.op_list(i), gk.op_list(i - 1)) << what;
    }
  }
  std::vector<Mat3i> used;
  for (int j = 1; j <= gk.num_arms; ++j) {
    for (int m = 1; m < j; ++m) EXPECT_FALSE(K_Equiv_Lattice(arm(gk, j), arm(gk, m), L)) << what;
    const int rep = gk.op_list(Op_List_Length + 1 - j);
    EXPECT_TRUE(K_Equiv_Lattice(kr(k, g, rep), arm(gk, j), L)) << what;
    int members = (j == 1) ? 1 : 0;  // the identity is not listed in column 1
    for (int r = 1; r <= Max_Star_Arms; ++r) {
      const int op = gk.coset_table(r, j);
      if (op == 0) continue;
      ++members;
      EXPECT_TRUE(K_Equiv_Lattice(kr(k, g, op), arm(gk, j), L)) << what;
      used.push_back(g.SymOp(op).Rotation);
    }
    EXPECT_EQ(members, gk.num_ops_gk) << what << " arm " << j;  // co-sets have |G(k)| members
  }
  EXPECT_EQ(static_cast<int>(used.size()) + 1, order) << what;
}

TEST(PropagationVectorGroup, OrbitStabilizerOnEveryGroup) {
  const std::vector<Vec3f> ks = {
      {{0, 0, 0}},         {{0.5f, 0, 0}},       {{0, 0, 0.5f}},     {{0.5f, 0.5f, 0.5f}},
      {{1.0f / 3, 1.0f / 3, 0}}, {{0.1f, 0.1f, 0.1f}}, {{0.1f, 0.2f, 0}}, {{0.123f, 0.237f, 0.371f}},
      {{1, 0, 0}},         {{0, 0, 1.5f}},
  };
  for (int n = 1; n <= 230; ++n) {
    const Space_Group_Type g = space_group(std::to_string(n));
    const int order = point_group_order(g);
    for (const auto& k : ks) {
      Group_K_Type gk;
      Set_Group_K(k, g, gk);
      check_record(g, k, gk, "group " + std::to_string(n));
    }
    // Independent limits: a general k is fixed by the identity alone, k = 0 by all.
    Group_K_Type gk;
    Set_Group_K(Vec3f{{0.123f, 0.237f, 0.371f}}, g, gk);
    EXPECT_EQ(gk.num_arms, order) << n;
    Set_Group_K(Vec3f{{0, 0, 0}}, g, gk);
    EXPECT_EQ(gk.num_ops_gk, order) << n;
  }
}

TEST(PropagationVectorGroup, CentreOffTheOriginAndShortRecords) {
  // P 4/n, origin choice 1: centrosymmetric with -1 off the origin (Centric_Code
  // 0).  Its eight rotations give eight arms to a general k, and -k is among them.
  const Space_Group_Type g = space_group("85");
  ASSERT_EQ(g.Centric_Code, 0);
  Group_K_Type gk;
  Set_Group_K(Vec3f{{0.1f, 0.2f, 0.3f}}, g, gk);
  EXPECT_EQ(gk.num_arms, 8);
  EXPECT_EQ(gk.num_ops_gk, 1);
  EXPECT_TRUE(gk.minus_k_in_star);
  EXPECT_FALSE(gk.k_is_minus_k);

  // A record with only the identity that claims a centre (Centric_Code 0 or
  // 2): nothing past Multiplicity is read, the star is k alone.
  for (int code : {0, 2}) {
    Space_Group_Type p1;
    p1.Num_Ops = 1;
    p1.Multiplicity = 1;
    p1.Centric_Code = code;
    set_text(p1.Lattice_Letter, "P");
    p1.SymOp = Array1<Sym_Oper_Type>(1);
    p1.SymOp(1).Rotation = Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    p1.SymopSymb = Array1<std::string>(1, fixed_text("x,y,z", 50));
    Set_Group_K(Vec3f{{0.1f, 0.2f, 0.3f}}, p1, gk);
    EXPECT_EQ(gk.num_arms, 1);
    EXPECT_EQ(gk.num_ops_gk, 1);
    EXPECT_FALSE(gk.minus_k_in_star);
  }
}

TEST(PropagationVectorGroup, AcentricGroups) {
  // P4mm, k = (0,0,0.3): 4mm keeps k and no operator reverses it.
  Group_K_Type gk;
  Set_Group_K(Vec3f{{0, 0, 0.3f}}, space_group("99"), gk);
  EXPECT_EQ(gk.num_arms, 1);
  EXPECT_EQ(gk.num_ops_gk, 8);
  EXPECT_FALSE(gk.minus_k_in_star);
  EXPECT_FALSE(gk.k_is_minus_k);
  // P432, k = (0.1,0,0): G(k) = 4, six arms +-x, +-y, +-z; a twofold reverses k.
  Set_Group_K(Vec3f{{0.1f, 0, 0}}, space_group("207"), gk);
  EXPECT_EQ(gk.num_arms, 6);
  EXPECT_EQ(gk.num_ops_gk, 4);
  EXPECT_TRUE(gk.minus_k_in_star);
  // P1: the identity alone; k = 0 and k = (1/2,0,0) equal their negatives.
  const Space_Group_Type p1 = space_group("1");
  for (const auto& c : std::vector<std::pair<Vec3f, bool>>{{{{0, 0, 0}}, true}, {{{0.5f, 0, 0}}, true},
                                                             {{{0.1f, 0, 0}}, false}}) {
    Set_Group_K(c.first, p1, gk);
    EXPECT_EQ(gk.num_arms, 1);
    EXPECT_EQ(gk.minus_k_in_star, c.second);
    EXPECT_EQ(gk.k_is_minus_k, c.second);
  }
}

TEST(PropagationVectorGroup, LatticeEquivalence) {
  struct C {
    Vec3f k;
    const char* lattice;
    bool minus_k;
  };
  // 2k must be a vector of the reciprocal lattice: International Tables A, Table 2.2.13.1.
  const std::vector<C> cases = {
      {{{0.5f, 0, 0}}, "P", true},   {{{0.5f, 0, 0}}, "C", false}, {{{0.5f, 0.5f, 0}}, "C", true},
      {{{0.5f, 0, 0}}, "A", true},   {{{0, 0.5f, 0}}, "A", false}, {{{0.5f, 0, 0.5f}}, "B", true},
      {{{0.5f, 0.5f, 0.5f}}, "I", false}, {{{1, 0, 0}}, "I", true}, {{{1, 0, 0}}, "F", true},
      {{{0.5f, 0.5f, 0.5f}}, "F", true}, {{{0.5f, 0, 0}}, "F", false}, {{{0, 0, 1.5f}}, "R", true},
      {{{0, 0, 0.5f}}, "R", false},  {{{0.5f, 0, 0}}, "p", true},  {{{0, 0, 0}}, "X", false},
      {{{0.1f, 0, 0}}, "P", false},  {{{0.5f + 2e-6f, 0, 0}}, "P", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(K_Equiv_Minus_K(c.k, c.lattice), c.minus_k) << c.lattice << " " << c.k(1) << c.k(2) << c.k(3);
    const Vec3f mk{{-c.k(1), -c.k(2), -c.k(3)}};
    EXPECT_EQ(K_Equiv_Lattice(c.k, mk, c.lattice), c.minus_k);
  }
  EXPECT_TRUE(K_Equiv_Lattice(Vec3f{{0.3f, 1.2f, 0}}, Vec3f{{1.3f, 0.2f, 0}}, "I"));   // difference (-1,1,0): h+k+l even
  EXPECT_FALSE(K_Equiv_Lattice(Vec3f{{0.3f, 1.2f, 0}}, Vec3f{{1.3f, 1.2f, 0}}, "I"));  // difference (-1,0,0): h+k+l odd
}

// P 1 2/m 1: 1 x,y,z; 2 -x,y,-z; 3 -x,-y,-z; 4 x,-y,z.  For k = (0.3,1/2,0)
// the mirror keeps k (k - k.m = (0,1,0)), the twofold and -1 give the second
// arm (-0.3,1/2,0), which is -k plus (0,1,0).
class MonoclinicK : public ::testing::Test {
 protected:
  void SetUp() override {
    g = space_group("10");
    ASSERT_EQ(g.Multiplicity, 4);
    const char* texts[] = {"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z"};
    for (int i = 1; i <= 4; ++i) ASSERT_EQ(trimmed(g.SymopSymb(i)), texts[i - 1]);
  }
  Space_Group_Type g;
  Vec3f k{{0.3f, 0.5f, 0}};
};

TEST_F(MonoclinicK, RecordAndExtension) {
  Group_K_Type gk;
  Set_Group_K(k, g, gk);
  EXPECT_EQ(gk.num_ops_gk, 2);
  EXPECT_EQ(gk.op_list(1), 1);
  EXPECT_EQ(gk.op_list(2), 4);
  EXPECT_EQ(gk.op_list(3), 0);  // no extension asked
  EXPECT_EQ(gk.num_arms, 2);
  EXPECT_EQ(gk.op_list(192), 1);
  EXPECT_EQ(gk.op_list(191), 2);
  EXPECT_EQ(gk.coset_table(1, 1), 0);
  EXPECT_EQ(gk.coset_table(2, 1), 4);
  EXPECT_EQ(gk.coset_table(1, 2), 2);
  EXPECT_EQ(gk.coset_table(2, 2), 3);
  EXPECT_TRUE(gk.minus_k_in_star);
  EXPECT_FALSE(gk.k_is_minus_k);

  // K_Equiv: k.m = (0.3,-0.5,0); k itself through the identity.
  EXPECT_TRUE(K_Equiv(k, Vec3f{{0.3f, -0.5f, 0}}, gk));
  EXPECT_TRUE(K_Equiv(k, k, gk));
  EXPECT_FALSE(K_Equiv(k, Vec3f{{-0.3f, 0.5f, 0}}, gk));

  Space_Group_Type sub;
  Set_Group_K_SpaceGroup(gk, sub);
  EXPECT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(sub.Multiplicity, 2);  // Pm
  EXPECT_EQ(sub.Centric_Code, 1);

  Set_Group_K(k, g, gk, true);
  EXPECT_EQ(gk.num_ops_gk, 2);
  EXPECT_EQ(gk.op_list(3), 2);
  EXPECT_EQ(gk.op_list(4), 3);
  Set_Group_K_SpaceGroup(gk, sub, true);
  EXPECT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(sub.Multiplicity, 4);  // P2/m again
  EXPECT_EQ(sub.Centric_Code, 2);

  // Extension asked but k equivalent to -k: the second half stays empty.
  Set_Group_K(Vec3f{{0.5f, 0, 0}}, g, gk, true);
  EXPECT_TRUE(gk.k_is_minus_k);
  EXPECT_EQ(gk.num_ops_gk, 4);
  for (int i = 5; i <= 8; ++i) EXPECT_EQ(gk.op_list(i), 0);
}

// The group of G(k,-k) is generated by the operators of G(k) up to the
// inversion and the co-set k -> -k: here the mirror (4) stands past the
// inversion, so the generators are the twofold and -1, which give P 1 2/m 1
// in the order of International Tables A, table of group 10.
TEST_F(MonoclinicK, ExtendedGroupFromTheCosetGenerators) {
  Group_K_Type gk;
  Set_Group_K(k, g, gk, true);
  Space_Group_Type sub;
  Set_Group_K_SpaceGroup(gk, sub, true);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  ASSERT_EQ(sub.Multiplicity, 4);
  const std::string texts[] = {"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z"};
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(trimmed(sub.SymopSymb(i)), texts[i - 1]) << i;
}

TEST_F(MonoclinicK, Report) {
  Group_K_Type gk;
  Set_Group_K(k, g, gk);
  const int lun = 81;
  ASSERT_EQ(io::open_unit_memory(lun), io::io_ok);
  Write_Group_K(gk, lun);
  const std::string text = io::memory_contents(lun);
  io::close_unit(lun);
  const std::string pad49(49, ' ');
  const std::string expected =
      "\n"
      "      PROPAGATION VECTOR GROUP INFORMATION\n"
      "      ====================================\n"
      "\n"
      " => The input propagation vector is: K=(  0.3000  0.5000  0.0000 )\n"
      " =>  K .. IS NOT .. equivalent to -K, the extended little group is G(k,-k) \n"
      " => The operators following the k-vectors constitute the co-set decomposition G[Gk]\n"
      "    The list of equivalent k-vectors are also given on the right of operators.     \n"
      " => Numerals of the extended little group operators:  {  1,  4,  0,  0 }\n"
      " => The star of K is formed by the following   2 vectors:\n"
      "\n"
      "\n"
      "           k_1  = (  0.3000  0.5000  0.0000 )    Op: (  1) x,y,z\n" +
      pad49 + "Op: (  4) x,-y,z    -> (   0.3000 -0.5000  0.0000 )\n"
      "\n"
      "  Eqv. -K: k_2  = ( -0.3000  0.5000  0.0000 )    Op: (  2) -x,y,-z\n" +
      pad49 + "Op: (  3) -x,-y,-z  -> (  -0.3000 -0.5000  0.0000 )\n"
      "\n"
      " => G_k has the following symmetry operators: \n"
      "\n"
      "      1 SYMM(  1) = x,y,z\n"
      "      2 SYMM(  4) = x,-y,z\n";
  EXPECT_EQ(text, expected);
}

TEST(PropagationVectorGroup, ReportOfAnAcentricGroupAndLongLists) {
  // P1 with a general k: one numeral, closed by "}", and the closing note.
  Group_K_Type gk;
  Set_Group_K(Vec3f{{0.1f, 0.2f, 0.3f}}, space_group("1"), gk);
  int lun = 82;
  ASSERT_EQ(io::open_unit_memory(lun), io::io_ok);
  Write_Group_K(gk, lun);
  std::string text = io::memory_contents(lun);
  io::close_unit(lun);
  EXPECT_NE(text.find(" => -K .. IS NOT .. in the star of k, the extended little group is G(k,-k)=G(k) \n"),
            std::string::npos);
  EXPECT_NE(text.find(" => Numerals of the extended little group operators:  {  1}\n"), std::string::npos);
  EXPECT_NE(text.find("\n => The original space group is non-centrosymmetric and K is not equivalent to -K\n"
                      "    If the vector k=-K does not appear within the arm of the K-vector, the propagation\n"
                      "    vector k=-K should be included in applications where final vector components have \n"
                      "    to be real values.   \n\n"),
            std::string::npos);

  // Pm-3m, general k: 48 arms (labels k_10 ... k_48 fill four columns) and
  // 2 numerals; k = 0: 48 numerals on one line.
  Set_Group_K(Vec3f{{0.1f, 0.2f, 0.3f}}, space_group("221"), gk);
  lun = 83;
  ASSERT_EQ(io::open_unit_memory(lun), io::io_ok);
  Write_Group_K(gk, lun);
  text = io::memory_contents(lun);
  io::close_unit(lun);
  EXPECT_NE(text.find("\n           k_9  = ("), std::string::npos);
  EXPECT_NE(text.find("k_48 = ("), std::string::npos);
  EXPECT_NE(text.find("{  1,  0 }\n"), std::string::npos);
  EXPECT_NE(text.find("following  48 vectors:"), std::string::npos);
  EXPECT_EQ(text.find("non-centrosymmetric"), std::string::npos);

  Set_Group_K(Vec3f{{0, 0, 0}}, space_group("221"), gk);
  lun = 84;
  ASSERT_EQ(io::open_unit_memory(lun), io::io_ok);
  Write_Group_K(gk, lun);
  text = io::memory_contents(lun);
  io::close_unit(lun);
  std::string numerals = " => Numerals of the extended little group operators:  {";
  for (int i = 1; i <= 48; ++i) numerals += io::fmt("(i3)", i) + (i < 48 ? "," : " }\n");
  EXPECT_NE(text.find(numerals), std::string::npos);
}

TEST(PropagationVectorGroup, SpaceGroupOfTheLittleGroup) {
  // Pm-3m, k = (0.1,0,0): G(k) = 4mm, whose mirrors stand among the inverted
  // operators; the group built has all eight (P4mm), and with the co-set
  // k -> -k the sixteen of P4/mmm.
  const Space_Group_Type g = space_group("221");
  const Vec3f k{{0.1f, 0, 0}};
  Group_K_Type gk;
  Set_Group_K(k, g, gk, true);
  Space_Group_Type sub;
  Set_Group_K_SpaceGroup(gk, sub);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(sub.Multiplicity, 8);
  EXPECT_EQ(sub.Centric_Code, 1);
  for (int i = 1; i <= sub.Multiplicity; ++i)
    EXPECT_TRUE(K_Equiv_Lattice(hr_r(k, sub.SymOp(i).Rotation), k, "P")) << trimmed(sub.SymopSymb(i));
  Set_Group_K_SpaceGroup(gk, sub, true);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(sub.Multiplicity, 16);
  EXPECT_EQ(trimmed(sub.Laue_Class), "4/mmm");

  // k = 0: G(k) is the whole group (47 operators besides the identity); the
  // group built is Pm-3m again.
  Set_Group_K(Vec3f{{0, 0, 0}}, g, gk);
  Set_Group_K_SpaceGroup(gk, sub);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(sub.Multiplicity, 48);

  // Fm-3m, X = (1,0,0): 4/mmm with the four F centrings.
  const Space_Group_Type f = space_group("225");
  Set_Group_K(Vec3f{{1, 0, 0}}, f, gk);
  Set_Group_K_SpaceGroup(gk, sub);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(sub.Num_Latt, 4);
  EXPECT_EQ(sub.Multiplicity, 64);

  // k = 0: G(k) = G, generated by its operators 2 .. Num_Ops (+1 for -1) in
  // the order of the table, all of them also where they are more than 23
  // (24 in the cubic groups of 48 operators), so the group built is the
  // parent operator for operator.
  for (const char* n : {"80", "99", "123", "191", "195", "221", "225", "229", "230", "227"}) {
    const Space_Group_Type parent = space_group(n);
    Set_Group_K(Vec3f{{0, 0, 0}}, parent, gk);
    Set_Group_K_SpaceGroup(gk, sub);
    ASSERT_FALSE(Symm_Error_Flag) << n << Symm_Error_Message;
    ASSERT_EQ(sub.Multiplicity, parent.Multiplicity) << n;
    for (int i = 1; i <= parent.Multiplicity; ++i)
      EXPECT_EQ(trimmed(sub.SymopSymb(i)), trimmed(parent.SymopSymb(i))) << n << " operator " << i;
  }

  // P1 with a general k: the trivial group.
  Set_Group_K(Vec3f{{0.1f, 0.2f, 0.3f}}, space_group("1"), gk);
  Set_Group_K_SpaceGroup(gk, sub);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(sub.Multiplicity, 1);
}

// Little groups whose space group lies outside the settings table: the
// orthorhombic subgroups of the hexagonal groups (k along a* or b*, or at M)
// and the -3m subgroups of the cubic groups with the centre off the origin
// (Lambda with its co-set, or L of the F lattice).  Orders by hand from the
// operators of International Tables A that keep k: along a* of 6/mmm those
// whose first row is (1,0,0): 1, m_z, and the two-fold and mirror of
// x,x-y,+-z (C2v); at L = (1/2,1/2,1/2) of F the 12 of m-3m that keep the
// [111] axis (D3d), times the 4 centrings; on Lambda 3m (C3v), -3m with -k.
TEST(PropagationVectorGroup, SpaceGroupsOutsideTheTable) {
  struct Case {
    const char* parent;
    Vec3f k;
    bool ext;
    int multiplicity;
    int num_latt;
    const char* point_group;
    const char* system;
    int centric_code;
  };
  const Case cases[] = {
      {"191", Vec3f{{0.1f, 0, 0}}, false, 4, 1, "mm2", "Orthorhombic", 1},
      {"192", Vec3f{{0, 0.1f, 0}}, false, 4, 1, "mm2", "Orthorhombic", 1},
      {"194", Vec3f{{0.1f, 0, 0}}, false, 4, 1, "mm2", "Orthorhombic", 1},
      {"193", Vec3f{{0.3f, 0, 0.5f}}, false, 4, 1, "mm2", "Orthorhombic", 1},
      {"187", Vec3f{{0.5f, 0, 0}}, true, 4, 1, "mm2", "Orthorhombic", 1},
      {"190", Vec3f{{0, 0.5f, 0}}, false, 4, 1, "mm2", "Orthorhombic", 1},
      {"222", Vec3f{{0.1f, 0.1f, 0.1f}}, true, 12, 1, "-3m", "Trigonal", 0},
      {"224", Vec3f{{0.1f, 0.1f, 0.1f}}, true, 12, 1, "-3m", "Trigonal", 0},
      {"227", Vec3f{{0.5f, 0.5f, 0.5f}}, false, 48, 4, "-3m", "Trigonal", 0},
      {"228", Vec3f{{0.5f, 0.5f, 0.5f}}, true, 48, 4, "-3m", "Trigonal", 0},
      {"227", Vec3f{{0.1f, 0.1f, 0.1f}}, true, 48, 4, "-3m", "Trigonal", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.parent) + " k = (" + std::to_string(c.k(1)) + "," + std::to_string(c.k(2)) + "," +
                 std::to_string(c.k(3)) + ")" + (c.ext ? " with -k" : ""));
    const Space_Group_Type g = space_group(c.parent);
    Group_K_Type gk;
    Space_Group_Type sub;
    if (c.ext) {
      Set_Group_K(c.k, g, gk, true);
      Set_Group_K_SpaceGroup(gk, sub, true);
    } else {
      Set_Group_K(c.k, g, gk);
      Set_Group_K_SpaceGroup(gk, sub);
    }
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(sub.Multiplicity, c.multiplicity);
    EXPECT_EQ(sub.Num_Latt, c.num_latt);
    EXPECT_EQ(sub.Lattice_Letter.substr(0, 1), g.Lattice_Letter.substr(0, 1));
    EXPECT_EQ(trimmed(sub.Point_Group), c.point_group);
    EXPECT_EQ(trimmed(sub.Crystal_System), c.system);
    EXPECT_EQ(sub.Centric_Code, c.centric_code);
    EXPECT_EQ(sub.Spg_Number, 0);
    const Vec3f minus_k{{-c.k(1), -c.k(2), -c.k(3)}};
    for (int i = 1; i <= sub.Multiplicity; ++i) {
      const Vec3f h = hr_r(c.k, sub.SymOp(i).Rotation);
      EXPECT_TRUE(K_Equiv_Lattice(h, c.k, g.Lattice_Letter) || (c.ext && K_Equiv_Lattice(h, minus_k, g.Lattice_Letter)))
          << trimmed(sub.SymopSymb(i));
    }
  }
}

}  // namespace korv_propagation_vectors_test

}  // namespace korv
