// The little group of k and its irreps from space-group symbols: every
// result passes the multiplication test, has orthonormal characters and
// sum of squared dimensions equal to the order of G_k; dimensions against
// Bradley and Cracknell where known; the order against the library's
// group of k.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_propagation_vectors.h"
#include "symmodes_little_group.h"

namespace symmodes {
namespace symmodes_little_group_test {

using cplx = std::complex<double>;

constexpr int lg_unit = 2;

cplx lg_entry(int r, int c, int a, int g) {
  return std::polar(static_cast<double>(group.Irrep_Matrix_Modulus(r, c, a, g)),
                    2.0 * std::numbers::pi * group.Irrep_Matrix_Phase(r, c, a, g));
}

cplx lg_char(int a, int g) {
  return std::polar(static_cast<double>(group.Irrep_Char_Modulus(a, g)), 2.0 * std::numbers::pi * group.Irrep_Char_Phase(a, g));
}

// Runs the engine for a symbol and k; the listing goes to a memory unit.
bool lg_run(const std::string& symbol, const korv::Vec3f& k, std::string& listing, std::string& message) {
  Reset_Tables();
  korv::io::open_unit_memory(lg_unit);
  const bool ok = Little_Group_Irreps(lg_unit, k, 0, "K", symbol, 0, false, &symbol, message);
  listing = korv::io::memory_contents(lg_unit);
  korv::io::close_unit(lg_unit);
  return ok;
}

// The multiplication test D(g1) D(g2) = exp(2 pi i k.(t1 + R1 t2 - t12)) D(g12)
// on the group tables, characters as traces and orthonormal, sum d^2 = n.
void lg_check(const korv::Vec3f& k) {
  const int n = group.Num_Group_Ops;
  int sum = 0;
  for (int a = 1; a <= group.Num_Irreps; ++a) {
    const int d = group.Irrep_Dims[static_cast<size_t>(a)];
    sum += d * d;
    for (int g = 1; g <= n; ++g) {
      cplx tr = 0;
      for (int i = 1; i <= d; ++i) tr += lg_entry(i, i, a, g);
      EXPECT_NEAR(std::abs(tr - lg_char(a, g)), 0.0, 1e-4);
    }
    for (int g1 = 1; g1 <= n; ++g1)
      for (int g2 = 1; g2 <= n; ++g2) {
        const korv::Mat3i& R1 = group.Group_Rot[static_cast<size_t>(g1)];
        const korv::Mat3i& R2 = group.Group_Rot[static_cast<size_t>(g2)];
        korv::Mat3i R{};
        korv::Vec3f t{};
        for (int i = 1; i <= 3; ++i) {
          t(i) = group.Group_Trans[static_cast<size_t>(g1)](i);
          for (int j = 1; j <= 3; ++j) {
            t(i) += static_cast<float>(R1(i, j)) * group.Group_Trans[static_cast<size_t>(g2)](j);
            for (int m = 1; m <= 3; ++m) R(i, j) += R1(i, m) * R2(m, j);
          }
        }
        int g12 = 0;
        for (int g = 1; g <= n; ++g)
          if (group.Group_Rot[static_cast<size_t>(g)] == R) g12 = g;
        ASSERT_GT(g12, 0) << "G_k not closed";
        double dt = 0;
        for (int m = 1; m <= 3; ++m) dt += k(m) * (t(m) - group.Group_Trans[static_cast<size_t>(g12)](m));
        const cplx f = std::polar(1.0, 2.0 * std::numbers::pi * dt);
        double worst = 0;
        for (int i = 1; i <= d; ++i)
          for (int j = 1; j <= d; ++j) {
            cplx v = 0;
            for (int q = 1; q <= d; ++q) v += lg_entry(i, q, a, g1) * lg_entry(q, j, a, g2);
            worst = std::max(worst, std::abs(v - f * lg_entry(i, j, a, g12)));
          }
        EXPECT_LT(worst, 1e-3) << "irrep " << a << " operators " << g1 << " " << g2;
      }
    for (int b = 1; b <= group.Num_Irreps; ++b) {
      cplx s = 0;
      for (int g = 1; g <= n; ++g) s += lg_char(a, g) * std::conj(lg_char(b, g));
      EXPECT_NEAR(std::abs(s - cplx(a == b ? n : 0, 0)), 0.0, 1e-3) << "irreps " << a << " " << b;
    }
  }
  EXPECT_EQ(sum, n);
}

std::vector<int> lg_dims() {
  std::vector<int> d(group.Irrep_Dims.begin() + 1, group.Irrep_Dims.begin() + 1 + group.Num_Irreps);
  std::sort(d.begin(), d.end());
  return d;
}

struct Lg_Case {
  const char* symbol;
  korv::Vec3f k;
  int order;              // of G_k (rotations)
  std::vector<int> dims;  // sorted; empty: not asserted
};

TEST(SymmodesLittleGroup, TableOfGroupsAndPoints) {
  const std::vector<Lg_Case> cases = {
      {"P -1", {0, 0, 0}, 2, {1, 1}},
      {"P -1", {0.5f, 0.5f, 0}, 2, {1, 1}},
      {"P 1", {0.1f, 0.2f, 0.3f}, 1, {1}},
      {"P 1 21 1", {0, 0.5f, 0}, 2, {1, 1}},
      // P2_1/c: four 1-D irreps at Gamma and (1/2,0,0); one 2-D irrep where
      // the screw and the inversion anticommute (k_y or k_z = 1/2 alone).
      {"P 1 21/c 1", {0, 0, 0}, 4, {1, 1, 1, 1}},
      {"P 1 21/c 1", {0.5f, 0, 0}, 4, {1, 1, 1, 1}},
      {"P 1 21/c 1", {0, 0.5f, 0}, 4, {2}},
      {"P 1 21/c 1", {0, 0, 0.5f}, 4, {2}},
      {"P 1 21/c 1", {0, 0.5f, 0.5f}, 4, {1, 1, 1, 1}},
      // Pnma at the eight points of time-reversal invariance.
      {"P n m a", {0, 0, 0}, 8, {1, 1, 1, 1, 1, 1, 1, 1}},
      {"P n m a", {0.5f, 0, 0}, 8, {2, 2}},
      {"P n m a", {0, 0.5f, 0}, 8, {2, 2}},
      {"P n m a", {0, 0, 0.5f}, 8, {2, 2}},
      {"P n m a", {0.5f, 0.5f, 0}, 8, {2, 2}},
      // At U = (1/2,0,1/2) every pair of operators commutes in the small
      // representation (exp(2 pi i k.(t1 + R1 t2 - t2 - R2 t1)) = 1 for all
      // pairs, worked by hand), so the irreps are 1-D.
      {"P n m a", {0.5f, 0, 0.5f}, 8, {1, 1, 1, 1, 1, 1, 1, 1}},
      {"P n m a", {0, 0.5f, 0.5f}, 8, {2, 2}},
      {"P n m a", {0.5f, 0.5f, 0.5f}, 8, {2, 2}},
      // A line: Sigma of Pnma, G_k = m2m with 1-D irreps.
      {"P n m a", {0.3f, 0, 0}, 4, {1, 1, 1, 1}},
      {"P m -3 m", {0, 0, 0}, 48, {1, 1, 1, 1, 2, 2, 3, 3, 3, 3}},
      {"P m -3 m", {0.5f, 0.5f, 0.5f}, 48, {1, 1, 1, 1, 2, 2, 3, 3, 3, 3}},
      // Fm-3m: X (4/mmm), L (-3m), W (-42m).
      {"F m -3 m", {0, 1, 0}, 16, {1, 1, 1, 1, 1, 1, 1, 1, 2, 2}},
      {"F m -3 m", {0.5f, 0.5f, 0.5f}, 12, {1, 1, 1, 1, 2, 2}},
      {"F m -3 m", {1, 0.5f, 0}, 8, {1, 1, 1, 1, 2}},
      // Fd-3m (diamond): X four 2-D, L as Fm-3m, W two 2-D.
      {"F d -3 m", {0, 1, 0}, 16, {2, 2, 2, 2}},
      {"F d -3 m", {0.5f, 0.5f, 0.5f}, 12, {1, 1, 1, 1, 2, 2}},
      {"F d -3 m", {1, 0.5f, 0}, 8, {2, 2}},
      {"I a -3 d", {0, 0, 1}, 48, {}},
      {"I a -3 d", {0.5f, 0.5f, 0}, 8, {}},
      {"I a -3 d", {0.5f, 0.5f, 0.5f}, 24, {}},
      // P6_3/mmc: Gamma of D6h, twelve irreps, four of them 2-D.
      {"P 63/m m c", {0, 0, 0}, 24, {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2}},
      {"P 63/m m c", {0, 0, 0.5f}, 24, {}},
      {"P 63/m m c", {0.5f, 0, 0}, 8, {}},
      {"R -3 m", {0, 0, 0}, 12, {1, 1, 1, 1, 2, 2}},
      {"R -3 m", {0, 0, 1.5f}, 12, {1, 1, 1, 1, 2, 2}},
      {"P 4/n b m", {0.5f, 0.5f, 0}, 16, {}},
  };
  for (const Lg_Case& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + " k = " + std::to_string(c.k(1)) + " " + std::to_string(c.k(2)) + " " +
                 std::to_string(c.k(3)));
    std::string listing, message;
    ASSERT_TRUE(lg_run(c.symbol, c.k, listing, message)) << message;
    EXPECT_EQ(group.Num_Group_Ops, c.order);
    // The library's own group of k counts the same rotations.
    korv::Group_K_Type gk;
    korv::Set_Group_K(c.k, job.Job_Space_Group, gk);
    EXPECT_EQ(gk.num_ops_gk, c.order);
    if (!c.dims.empty()) {
      EXPECT_EQ(lg_dims(), c.dims);
    }
    lg_check(c.k);
  }
}

TEST(SymmodesLittleGroup, ListingOfCosetsGeneratorsAndElements) {
  std::string listing, message;
  ASSERT_TRUE(lg_run("P 1 21/c 1", {0, 0.5f, 0}, listing, message)) << message;
  EXPECT_NE(listing.find("  TRANSLATIONAL COSET REPRESENTATIVES OF SPACE GROUP: P 1 21/c 1"), std::string::npos);
  EXPECT_NE(listing.find(" => The lattice symbol is mP"), std::string::npos);
  EXPECT_NE(listing.find(" THE GENERATORS OF THE LITTLE GROUP OF BRILLOUIN ZONE POINT K"), std::string::npos);
  EXPECT_NE(listing.find(" The little group can be generated from the following 2 elements:-"), std::string::npos);
  EXPECT_NE(listing.find("  => GENk(1): -x,y+1/2,-z+1/2"), std::string::npos);
  EXPECT_NE(listing.find("  => GENk(2): -x,-y,-z"), std::string::npos);
  EXPECT_NE(listing.find("  Operator of Gk Number( 4): "), std::string::npos);
  EXPECT_EQ(group.Group_Op_Labels[3], "SYMM_K( 3)");
  // The operator phases: k.t of each representative in turns.
  for (int l = 1; l <= group.Num_Group_Ops; ++l)
    EXPECT_NEAR(group.Group_Op_Phase[static_cast<size_t>(l)],
                std::fmod(0.5f * group.Group_Trans[static_cast<size_t>(l)](2) + 1.0f, 1.0f), 1e-6);
  // P1: G_k the identity alone, listed as its single generator.
  ASSERT_TRUE(lg_run("P 1", {0.2f, 0, 0}, listing, message)) << message;
  EXPECT_NE(listing.find(" The little group can be generated from the following elements: "), std::string::npos);
  EXPECT_NE(listing.find("  => GENk(1): x,y,z"), std::string::npos);
  EXPECT_EQ(group.Num_Irreps, 1);
}

TEST(SymmodesLittleGroup, GeneratorTextAndRejectedGroup) {
  // The group from a generator text equals the one from its symbol.
  Reset_Tables();
  korv::io::open_unit_memory(lg_unit);
  std::string message;
  ASSERT_TRUE(Little_Group_Irreps(lg_unit, {0, 0.5f, 0}, 1, "Y", "-x,y+1/2,-z+1/2;-x,-y,-z", 0, true, nullptr, message))
      << message;
  korv::io::close_unit(lg_unit);
  EXPECT_EQ(job.Job_Space_Group.Spg_Number, 14);
  EXPECT_EQ(lg_dims(), (std::vector<int>{2}));
  lg_check({0, 0.5f, 0});
  // A symbol the library cannot read: its generators are not determined
  // (the library's reason on a third line), the tables untouched.
  std::string listing;
  EXPECT_FALSE(lg_run("Q 9 9 9", {0, 0, 0}, listing, message));
  EXPECT_EQ(message.rfind(" => Generators of the Space group: Q 9 9 9 not determined!", 0), 0u) << message;
  EXPECT_NE(message.find("\n => Please provide the generators in a XX.in file\n"), std::string::npos) << message;
  EXPECT_EQ(group.Num_Group_Ops, 0);
}

TEST(SymmodesLittleGroup, CentredLatticeAcceptsOnlyItsReciprocalVectors) {
  // C2/m at k = (1,0,0): the inversion gives k.R - k = (-2,0,0) (g1 + g2
  // even), accepted; 2y gives (-2,0,0), accepted; all four rotations stay.
  std::string listing, message;
  ASSERT_TRUE(lg_run("C 1 2/m 1", {1, 0, 0}, listing, message)) << message;
  EXPECT_EQ(group.Num_Group_Ops, 4);
  lg_check({1, 0, 0});
  // Cmmm at k = (1/2,1/2,0): the mirror x and the two-folds along x and y
  // give k.R - k = (-1,0,0) or (0,-1,0), g1 + g2 odd, rejected; 2z and the
  // inversion give (-1,-1,0), accepted.
  ASSERT_TRUE(lg_run("C m m m", {0.5f, 0.5f, 0}, listing, message)) << message;
  EXPECT_EQ(group.Num_Group_Ops, 4);
  lg_check({0.5f, 0.5f, 0});
}

TEST(SymmodesLittleGroup, EveryTabulatedGroupAtGammaAndAZoneBoundaryPoint) {
  // For the 230 groups (first setting of each number) at Gamma and at
  // k = (1/2,1/2,1/2) of the conventional basis: the order of G_k is the
  // library's count, sum d^2 = |G_k|, the characters are orthonormal.
  for (int number = 1; number <= 230; ++number) {
    for (const korv::Vec3f& k : {korv::Vec3f{0, 0, 0}, korv::Vec3f{0.5f, 0.5f, 0.5f}}) {
      SCOPED_TRACE("group " + std::to_string(number) + " k(1) = " + std::to_string(k(1)));
      std::string listing, message;
      ASSERT_TRUE(lg_run(std::to_string(number), k, listing, message)) << message;
      korv::Group_K_Type gk;
      korv::Set_Group_K(k, job.Job_Space_Group, gk);
      EXPECT_EQ(group.Num_Group_Ops, gk.num_ops_gk);
      const int n = group.Num_Group_Ops;
      int sum = 0;
      for (int a = 1; a <= group.Num_Irreps; ++a) {
        sum += group.Irrep_Dims[static_cast<size_t>(a)] * group.Irrep_Dims[static_cast<size_t>(a)];
        for (int b = 1; b <= group.Num_Irreps; ++b) {
          cplx s = 0;
          for (int g = 1; g <= n; ++g) s += lg_char(a, g) * std::conj(lg_char(b, g));
          EXPECT_NEAR(std::abs(s - cplx(a == b ? n : 0, 0)), 0.0, 1e-3) << "irreps " << a << " " << b;
        }
      }
      EXPECT_EQ(sum, n);
    }
  }
}

TEST(SymmodesLittleGroup, CosetRepresentativesAndTheirListing) {
  struct Case {
    const char* text;
    bool generators;
    int ncoset;
  };
  // P1: the identity alone; a generator text with one ";" gives two
  // generators (P2/m: 4 rotations); Fm-3m: 48 rotations with the inversion
  // at the origin added; Pnnn (origin choice 1) has its centre at
  // (1/4,1/4,1/4): the inversion keeps that translation.
  const Case cases[] = {{"P 1", false, 1}, {"-x,y,-z;-x,-y,-z", true, 4}, {"F m -3 m", false, 48}, {"P n n n:1", false, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Reset_Tables();
    korv::io::open_unit_memory(lg_unit);
    Coset_List cl;
    std::string message;
    const std::string symbol = c.text;
    ASSERT_TRUE(Coset_Representatives(lg_unit, c.text, 0, c.generators, nullptr, cl, message)) << message;
    const std::string listing = korv::io::memory_contents(lg_unit);
    korv::io::close_unit(lg_unit);
    EXPECT_EQ(cl.ncoset, c.ncoset);
    EXPECT_EQ(cl.Coset_Array(1), Seitz_Identity());
    // Distinct rotations, closed under products modulo the lattice.
    for (int a = 1; a <= cl.ncoset; ++a)
      for (int b = 1; b <= cl.ncoset; ++b) {
        if (a < b) {
          EXPECT_FALSE(Equal_Seitz_Block(3, cl.Coset_Array(a), cl.Coset_Array(b)));
        }
        const Seitz p = Seitz_Product(cl.Coset_Array(a), cl.Coset_Array(b));
        bool found = false;
        for (int e = 1; e <= cl.ncoset; ++e) found = found || Equal_Seitz_Block(3, p, cl.Coset_Array(e));
        EXPECT_TRUE(found);
      }
    // the symbol at its full length: 20 characters, 120 for generators, blanks kept
    const std::string head = "  TRANSLATIONAL COSET REPRESENTATIVES OF SPACE GROUP: " + symbol +
                             std::string((c.generators ? 120u : 20u) - symbol.size(), ' ') + "\n";
    EXPECT_NE(listing.find(head), std::string::npos) << listing;
    EXPECT_NE(listing.find(" (  1)   "), std::string::npos);
    EXPECT_EQ(listing.find(" (  2)   ") != std::string::npos, c.ncoset > 1);
  }
  // The inversion of Pnnn:1 is -x+1/2,-y+1/2,-z+1/2 (12/24 in each slot).
  Reset_Tables();
  korv::io::open_unit_memory(lg_unit);
  Coset_List cl;
  std::string message;
  ASSERT_TRUE(Coset_Representatives(lg_unit, "P n n n:1", 1, false, nullptr, cl, message)) << message;
  const std::string listing = korv::io::memory_contents(lg_unit);
  korv::io::close_unit(lg_unit);
  const Seitz& inv = cl.gens[static_cast<size_t>(cl.ngen)];
  EXPECT_EQ(inv(1, 1) + inv(2, 2) + inv(3, 3), -3);
  EXPECT_EQ(inv(1, 4), 12);
  EXPECT_EQ(inv(3, 4), 12);
  // list_switch 1: no coset listing, the generators still listed.
  EXPECT_EQ(listing.find("TRANSLATIONAL COSET"), std::string::npos);
  EXPECT_NE(listing.find(" => Number of generators of space group:"), std::string::npos);
}

}  // namespace symmodes_little_group_test
}  // namespace symmodes
