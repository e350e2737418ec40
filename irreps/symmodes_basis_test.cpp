// Basis functions: as many as N_nu times the dimension for every irrep
// contained, and their span carried into itself by every operator of the
// little group acting on the site (vector representation, atoms permuted,
// exp(-2 pi i k.d) for an atom returning by d), checked by an independent
// rank computation.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general_predicates.h"
#include "symmodes_basis.h"
#include "symmodes_input.h"
#include "symmodes_site_calcs.h"

namespace symmodes {
namespace symmodes_basis_test {

constexpr int basis_unit = 2;
using cvec = std::vector<std::complex<double>>;

// Rank of a set of vectors by modified Gram-Schmidt.
int basis_rank(std::vector<cvec> v) {
  int rank = 0;
  std::vector<cvec> q;
  for (cvec& a : v) {
    for (const cvec& b : q) {
      std::complex<double> dot = 0;
      for (size_t i = 0; i < a.size(); ++i) dot += std::conj(b[i]) * a[i];
      for (size_t i = 0; i < a.size(); ++i) a[i] -= dot * b[i];
    }
    double norm = 0;
    for (const auto& c : a) norm += std::norm(c);
    norm = std::sqrt(norm);
    if (norm < 1e-4) continue;
    for (auto& c : a) c /= norm;
    q.push_back(a);
    ++rank;
  }
  return rank;
}

// O_g f: atom j's vector rotated and put on its image, times exp(-2 pi i k.d).
cvec basis_apply(int g, const std::vector<std::complex<float>>& f, int na) {
  cvec out(f.size(), 0.0);
  const auto gs = static_cast<size_t>(g);
  for (int j = 1; j <= na; ++j) {
    const int jp = site_calc.Site_Image_Atom[gs][static_cast<size_t>(j)];
    const double ph = site_calc.Site_Phase[gs][static_cast<size_t>(j)];
    const std::complex<double> e = std::polar(1.0, -2.0 * std::numbers::pi * ph);
    for (int i = 1; i <= 3; ++i)
      for (int a = 1; a <= 3; ++a)
        out[static_cast<size_t>(3 * (jp - 1) + i - 1)] +=
            e * static_cast<double>(site_calc.Vector_Rot[gs](i, a)) * std::complex<double>(f[static_cast<size_t>(3 * (j - 1) + a - 1)]);
  }
  return out;
}

TEST(SymmodesBasis, FunctionsCountedAndInvariantUnderTheLittleGroup) {
  const std::vector<std::vector<std::string>> inputs = {
      {"SPGR P n m a", "KVEC 0 0 0 GM", "BASIR AXIAL", "ATOM Mn Mn 0 0 0.5", "ATOM O O 0.3 0.04 0.72"},
      {"SPGR P n m a", "KVEC 0 0.5 0 Y", "BASIR AXIAL", "ATOM Mn Mn 0 0 0.5"},
      {"SPGR P 21/c", "KVEC 0.3 0 0 SM", "ATOM A A 0.1 0.2 0.3"},
      {"SPGR F m -3 m", "KVEC 0 1 0 X", "BASIR AXIAL", "ATOM Ni Ni 0 0 0"},
      {"SPGR F d -3 m", "KVEC 0 1 0 X", "ATOM Si Si 0.125 0.125 0.125"},
      {"SPGR P 63/m m c", "KVEC 0 0 0.5 A", "BASIR AXIAL", "ATOM Co Co 0.3333 0.6667 0.25"},
  };
  for (const auto& in : inputs) {
    SCOPED_TRACE(in[0] + " / " + in[1]);
    Reset_Tables();
    korv::io::open_unit_memory(basis_unit);
    std::string message;
    ASSERT_TRUE(Read_Input_Keywords(in, basis_unit, message)) << message;
    for (int s = 1; s <= job.Num_Sites; ++s) {
      ASSERT_TRUE(Site_Calculations(basis_unit, s, message)) << message;
      std::vector<std::string> warnings;
      Decompose_Representations(basis_unit, warnings);
      Calc_Basis_Functions(basis_unit, 0, s, warnings);
      EXPECT_TRUE(warnings.empty()) << warnings.front();
      const int na = sites.Site_Natoms[static_cast<size_t>(s)];
      int total = 0;
      for (const Basis_Set& B : site_basis) {
        const int d = group.Irrep_Dims[static_cast<size_t>(B.irrep)];
        EXPECT_EQ(B.count, site_calc.N_nu[static_cast<size_t>(B.irrep)] * d) << "irrep " << B.irrep;
        total += B.count;
        std::vector<cvec> span;
        for (const auto& f : B.Basis_Fun) span.emplace_back(f.begin(), f.end());
        ASSERT_EQ(basis_rank(span), B.count);
        for (int g = 1; g <= group.Num_Group_Ops; ++g) {
          std::vector<cvec> more = span;
          for (const auto& f : B.Basis_Fun) more.push_back(basis_apply(g, f, na));
          EXPECT_EQ(basis_rank(more), B.count) << "irrep " << B.irrep << " operator " << g;
        }
      }
      // All the functions together span the 3 n_a displacements or moments.
      EXPECT_EQ(total, 3 * na);
    }
    korv::io::close_unit(basis_unit);
  }
}

TEST(SymmodesBasis, ValuesTooWideForTheirFieldAreAsterisks) {
  // P -1 at Gamma, two atoms related by the inversion.  With the modulus
  // of the first irrep at the inversion set to 125.5 (a test value), its
  // function along x is (1,0,0) on atom 1 and (-125.5,0,0) on atom 2
  // (polar vectors: the inversion turns x to -x): -125.50 needs 7 columns
  // of the F5.2 field, so the field holds five asterisks.
  Reset_Tables();
  korv::io::open_unit_memory(basis_unit);
  std::string message;
  ASSERT_TRUE(Read_Input_Keywords({"SPGR P -1", "KVEC 0 0 0 GM", "ATOM A A 0.1 0.2 0.3"}, basis_unit, message)) << message;
  ASSERT_EQ(sites.Site_Natoms[1], 2);
  ASSERT_TRUE(Site_Calculations(basis_unit, 1, message)) << message;
  std::vector<std::string> warnings;
  Decompose_Representations(basis_unit, warnings);
  int g_inv = 0;
  for (int g = 1; g <= group.Num_Group_Ops; ++g)
    if (site_calc.Site_Image_Atom[static_cast<size_t>(g)][1] == 2) g_inv = g;
  ASSERT_NE(g_inv, 0);
  const int nu = site_calc.N_nu[1] != 0 ? 1 : 2;
  group.Irrep_Matrix_Modulus(1, 1, nu, g_inv) = 125.5f;
  const size_t head = korv::io::memory_contents(basis_unit).size();
  Calc_Basis_Functions(basis_unit, 0, 1, warnings);
  const std::string listing = korv::io::memory_contents(basis_unit).substr(head);
  korv::io::close_unit(basis_unit);
  const std::string title = korv::io::fmt("(a,i2,a)", " => Basis functions of Representation IRrep(", nu, ")");
  const size_t at = listing.find(title);
  ASSERT_NE(at, std::string::npos) << listing;
  const size_t row = listing.find(" BsV( 1, 1: 2):Re ", at);
  ASSERT_NE(row, std::string::npos) << listing;
  const std::string line = listing.substr(row, listing.find('\n', row) - row);
  EXPECT_NE(line.find("(*****"), std::string::npos) << line;
  EXPECT_EQ(line.find("125"), std::string::npos) << line;
  EXPECT_NE(line.find(" 1.00"), std::string::npos) << line;
}

TEST(SymmodesBasis, ListingAndTolerance) {
  Reset_Tables();
  korv::io::open_unit_memory(basis_unit);
  std::string message;
  ASSERT_TRUE(Read_Input_Keywords({"SPGR P n m a", "KVEC 0 0 0 GM", "BASIR AXIAL", "ATOM Mn Mn 0 0 0.5"}, basis_unit, message));
  EXPECT_FALSE(korv::zbelongn(1.0015f));
  ASSERT_TRUE(Site_Calculations(basis_unit, 1, message));
  std::vector<std::string> warnings;
  Decompose_Representations(basis_unit, warnings);
  Calc_Basis_Functions(basis_unit, 0, 1, warnings);
  EXPECT_TRUE(korv::zbelongn(1.0015f));
  const std::string listing = korv::io::memory_contents(basis_unit);
  korv::io::close_unit(basis_unit);
  EXPECT_NE(listing.find(" => Atomic components of the BASIS FUNCTIONS using PROJECTION OPERATORS: "), std::string::npos);
  EXPECT_NE(listing.find("dimension  1 contained 3 times in GAMMA"), std::string::npos);
  EXPECT_NE(listing.find(" BsV( 1, 1: 4):Re ("), std::string::npos);
  // Four irreps, three functions each, on the four Mn atoms: integral
  // components (moments along the axes).
  ASSERT_EQ(site_basis.size(), 4u);
  for (const Basis_Set& B : site_basis) {
    EXPECT_TRUE(B.Real_Constants.empty());
    for (const auto& f : B.Basis_Fun)
      for (const auto& c : f) {
        EXPECT_NEAR(c.real(), std::round(c.real()), 1e-4);
        EXPECT_NEAR(c.imag(), 0.0f, 1e-4);
      }
  }
}

TEST(SymmodesBasis, OneIrrepOfTheMnSiteIsThePnmaPrimedArrangement) {
  // Pn'ma' (the magnetic group of LaMnO3's A-type order) primes 2z, 2x and
  // the a and n glides of Pnma, that is the operators whose rotation has
  // R11 R33 = -1 (International Tables A, No. 62).  Its arrangement belongs
  // to the 1-D irrep whose characters are those time inversions; that irrep
  // is one of the four of the Mn site, with three functions.
  Reset_Tables();
  korv::io::open_unit_memory(basis_unit);
  std::string message;
  ASSERT_TRUE(Read_Input_Keywords({"SPGR P n m a", "KVEC 0 0 0 GM", "BASIR AXIAL", "ATOM Mn Mn 0 0 0.5"}, basis_unit, message));
  ASSERT_TRUE(Site_Calculations(basis_unit, 1, message));
  std::vector<std::string> warnings;
  Decompose_Representations(basis_unit, warnings);
  Calc_Basis_Functions(basis_unit, 0, 1, warnings);
  korv::io::close_unit(basis_unit);
  int match = 0;
  for (int nu = 1; nu <= group.Num_Irreps; ++nu) {
    bool same = true;
    for (int g = 1; g <= group.Num_Group_Ops; ++g) {
      const korv::Mat3i& R = group.Group_Rot[static_cast<size_t>(g)];
      same = same && std::abs(group.Irrep_Char_Modulus(nu, g) - static_cast<float>(R(1, 1) * R(3, 3))) < 1e-4f;
    }
    if (same) match = nu;
  }
  ASSERT_GT(match, 0);
  EXPECT_EQ(site_calc.N_nu[static_cast<size_t>(match)], 3);
  bool listed = false;
  for (const Basis_Set& B : site_basis) listed = listed || (B.irrep == match && B.count == 3);
  EXPECT_TRUE(listed);
}

}  // namespace symmodes_basis_test
}  // namespace symmodes
