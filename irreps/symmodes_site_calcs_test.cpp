// Per-site calculations and the decomposition: the counts reproduce the
// dimensions of the representations (sum N_nu d_nu = 3 n_a, sum
// N_nu(Perm) d_nu = n_a), the known magnetic representation of the Mn site
// of LaMnO3 (Pnma, k = 0, 4b), phases of atoms returning by a lattice
// vector.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_math_general_predicates.h"
#include "symmodes_input.h"
#include "symmodes_site_calcs.h"

namespace symmodes {
namespace symmodes_site_calcs_test {

constexpr int calcs_unit = 2;

struct Calcs_Site {
  int natoms = 0;
  std::array<int, Max_Irreps + 1> n_nu{}, n_perm{};
};

// Reads the input and runs the calculations and the decomposition of every
// site.
std::vector<Calcs_Site> calcs_run(const std::vector<std::string>& lines, std::string* listing = nullptr) {
  Reset_Tables();
  korv::io::open_unit_memory(calcs_unit);
  std::string message;
  std::vector<Calcs_Site> out;
  EXPECT_TRUE(Read_Input_Keywords(lines, calcs_unit, message)) << message;
  for (int s = 1; s <= job.Num_Sites; ++s) {
    EXPECT_TRUE(Site_Calculations(calcs_unit, s, message)) << message;
    std::vector<std::string> warnings;
    Decompose_Representations(calcs_unit, warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    Calcs_Site c;
    c.natoms = sites.Site_Natoms[static_cast<size_t>(s)];
    c.n_nu = site_calc.N_nu;
    c.n_perm = site_calc.N_nu_Perm;
    out.push_back(c);
  }
  if (listing != nullptr) *listing = korv::io::memory_contents(calcs_unit);
  korv::io::close_unit(calcs_unit);
  return out;
}

TEST(SymmodesSiteCalcs, CountsReproduceTheDimensions) {
  const std::vector<std::vector<std::string>> inputs = {
      {"SPGR P n m a", "KVEC 0 0 0 GM", "BASIR AXIAL", "ATOM Mn Mn 0 0 0.5", "ATOM O1 O 0.49 0.25 0.07",
       "ATOM O2 O 0.3 0.04 0.72"},
      {"SPGR P n m a", "KVEC 0.5 0 0 X", "BASIR AXIAL", "ATOM Mn Mn 0 0 0.5", "ATOM La La 0.05 0.25 0.99"},
      {"SPGR P 21/c", "KVEC 0 0.5 0 Y", "ATOM A A 0.1 0.2 0.3", "ATOM B B 0.5 0 0"},
      {"SPGR P 21/c", "KVEC 0.3 0 0 SM", "BASIR AXIAL", "ATOM A A 0.1 0.2 0.3"},
      {"SPGR F m -3 m", "KVEC 0 1 0 X", "BASIR AXIAL", "ATOM Ni Ni 0 0 0", "ATOM O O 0.25 0.25 0.25"},
      {"SPGR F d -3 m", "KVEC 0 0 0 GM", "ATOM Si Si 0.125 0.125 0.125"},
      {"SPGR P 63/m m c", "KVEC 0 0 0.5 A", "BASIR AXIAL", "ATOM Co Co 0.3333 0.6667 0.25"},
      {"SPGR P 1", "KVEC 0.1 0.2 0.3 GP", "BASIR AXIAL", "ATOM A A 0.1 0.2 0.3"},
  };
  for (const auto& in : inputs) {
    SCOPED_TRACE(in[0] + " / " + in[1]);
    const auto result = calcs_run(in);
    ASSERT_FALSE(result.empty());
    for (const Calcs_Site& c : result) {
      int sum = 0, sum_perm = 0;
      for (int nu = 1; nu <= group.Num_Irreps; ++nu) {
        sum += c.n_nu[static_cast<size_t>(nu)] * group.Irrep_Dims[static_cast<size_t>(nu)];
        sum_perm += c.n_perm[static_cast<size_t>(nu)] * group.Irrep_Dims[static_cast<size_t>(nu)];
      }
      EXPECT_EQ(sum, 3 * c.natoms);
      EXPECT_EQ(sum_perm, c.natoms);
    }
  }
}

TEST(SymmodesSiteCalcs, MagneticRepresentationOfTheMnSiteOfLaMnO3) {
  // Pnma, k = 0, Mn at 4b (an inversion centre): the moments span the four
  // irreps even under the inversion, three times each (Bertaut's modes
  // A, F, G, C; E. F. Bertaut, Acta Cryst. A24, 217 (1968)).
  std::string listing;
  const auto result = calcs_run({"SPGR P n m a", "KVEC 0 0 0 GM", "BASIR AXIAL", "ATOM Mn Mn 0 0 0.5"}, &listing);
  ASSERT_EQ(result.size(), 1u);
  int inversion = 0;
  for (int g = 1; g <= group.Num_Group_Ops; ++g) {
    const korv::Mat3i& R = group.Group_Rot[static_cast<size_t>(g)];
    if (R(1, 1) == -1 && R(2, 2) == -1 && R(3, 3) == -1 && R(1, 2) == 0 && R(1, 3) == 0 && R(2, 3) == 0) inversion = g;
  }
  ASSERT_GT(inversion, 0);
  int even = 0;
  for (int nu = 1; nu <= group.Num_Irreps; ++nu) {
    const bool gerade = group.Irrep_Char_Modulus(nu, inversion) > 0.5f;
    EXPECT_EQ(result[0].n_nu[static_cast<size_t>(nu)], gerade ? 3 : 0) << nu;
    even += gerade ? 1 : 0;
  }
  EXPECT_EQ(even, 4);
  EXPECT_NE(listing.find(" -> GAMMA(Magnetic):   3 Irep_k("), std::string::npos);
  EXPECT_NE(listing.find(" => Exchange multiplets: "), std::string::npos);
}

TEST(SymmodesSiteCalcs, AtomReturningByALatticeVectorTakesItsPhase) {
  // P-1 at k = (1/2,0,0), atom at (1/2,0,0): the inversion sends it to
  // (-1/2,0,0), which returns by (1,0,0): phase 1/2, sign "-", and -1 in
  // the permutational character.
  Reset_Tables();
  korv::io::open_unit_memory(calcs_unit);
  std::string message;
  ASSERT_TRUE(Read_Input_Keywords({"SPGR P -1", "KVEC 0.5 0 0 X", "ATOM A A 0.5 0 0"}, calcs_unit, message)) << message;
  ASSERT_TRUE(Site_Calculations(calcs_unit, 1, message)) << message;
  korv::io::close_unit(calcs_unit);
  int inv = group.Group_Rot[2](1, 1) == -1 ? 2 : 1;
  EXPECT_FLOAT_EQ(site_calc.Returning_Vector[static_cast<size_t>(inv)][1](1), 1.0f);
  EXPECT_FLOAT_EQ(site_calc.Site_Phase[static_cast<size_t>(inv)][1], 0.5f);
  EXPECT_EQ(site_calc.Phase_Sign[1], '-');
  EXPECT_FLOAT_EQ(site_calc.Chi_Perm[static_cast<size_t>(inv)].real(), -1.0f);
  // Polar vectors: the vector representation is the rotation itself.
  EXPECT_FLOAT_EQ(site_calc.Chi_Vector[static_cast<size_t>(inv)], -3.0f);
}

TEST(SymmodesSiteCalcs, AtomOffTheSiteIsFatal) {
  Reset_Tables();
  korv::io::open_unit_memory(calcs_unit);
  std::string message;
  ASSERT_TRUE(Read_Input_Keywords({"SPGR P -1", "KVEC 0 0 0 GM", "ATOM A A 0.1 0.2 0.3"}, calcs_unit, message));
  // An atom moved by hand off the orbit: the image of atom 1 by the
  // inversion, (-0.1, -0.2, -0.3), returns to no atom.
  sites.Site_Atom_Positions[1][2] = {0.5f, 0.5f, 0.5f};
  EXPECT_FALSE(Site_Calculations(calcs_unit, 1, message));
  const std::string listing = korv::io::memory_contents(calcs_unit);
  korv::io::close_unit(calcs_unit);
  EXPECT_EQ(message, " => Warning! no returning vector found for atom at:  -0.1000 -0.2000 -0.3000");
  EXPECT_NE(listing.find(" => Warning! no returning vector found for atom at:  -0.1000 -0.2000 -0.3000\n"
                         " subsequent calculations are wrong!!!\n"
                         " => Check the list of atoms in your input file!\n"),
            std::string::npos)
      << listing;
}

// The lattice tolerance of a site is the one the run holds: the input's
// 0.001 for the first site, and what the basis functions of the site
// before left (0.002) for the next: an image 0.0015 off an atom returns to
// it at 0.002 and not at 0.001.
TEST(SymmodesSiteCalcs, TheToleranceIsTheRunsAsItStands) {
  for (const float eps : {0.001f, 0.002f}) {
    SCOPED_TRACE(eps);
    Reset_Tables();
    korv::io::open_unit_memory(calcs_unit);
    std::string message;
    ASSERT_TRUE(Read_Input_Keywords({"SPGR P -1", "KVEC 0 0 0 GM", "ATOM A A 0.1 0.2 0.3"}, calcs_unit, message));
    // atom 2 (the image of atom 1 by the inversion) moved by 0.0015 along x
    sites.Site_Atom_Positions[1][2](1) += 0.0015f;
    korv::set_epsg(eps);
    const bool ok = Site_Calculations(calcs_unit, 1, message);
    korv::io::close_unit(calcs_unit);
    EXPECT_EQ(ok, eps > 0.0015f) << message;
  }
}

// The decomposition of a site given by its characters alone: one operator
// and one irrep of character 1, Chi_V and Chi_P as given (Long_Output and
// Polar_Vectors set before by the caller, after Reset_Tables).  Returns the
// listing; the screen warnings go to warnings.
std::string one_operator_decomposition(float chi_v, float chi_p, std::vector<std::string>& warnings) {
  group.Num_Group_Ops = 1;
  group.Num_Irreps = 1;
  group.Irrep_Dims[1] = 1;
  group.Irrep_Char_Modulus(1, 1) = 1.0f;
  group.Irrep_Char_Phase(1, 1) = 0.0f;
  site_calc = Site_Calc_Data{};
  site_calc.Chi_Vector[1] = chi_v;
  site_calc.Chi_Perm[1] = {chi_p, 0.0f};
  korv::io::open_unit_memory(calcs_unit);
  warnings.clear();
  Decompose_Representations(calcs_unit, warnings);
  std::string listing = korv::io::memory_contents(calcs_unit);
  korv::io::close_unit(calcs_unit);
  return listing;
}

TEST(SymmodesSiteCalcs, NonIntegerCountsAreWarnedOnTheScreen) {
  // Inconsistent characters (one operator, Chi_V 3, Chi_P 0.5): N_nu = 1.5
  // is reported on the screen list, not in the listing, and rounded to 2.
  Reset_Tables();
  std::vector<std::string> warnings;
  const std::string listing = one_operator_decomposition(3.0f, 0.5f, warnings);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], " => Warning! Non-integer N_nu! -> 1.50000");
  EXPECT_EQ(warnings[1], " => Warning! Non-integer N_nu(Perm)! -> 0.50000");
  EXPECT_EQ(listing.find("Warning!"), std::string::npos) << listing;
  EXPECT_EQ(site_calc.N_nu[1], 2);
  EXPECT_EQ(site_calc.N_nu_Perm[1], 1);
  // A count too wide for the F8.5 field: N_nu = 3 x 40.5 = 121.5 is stars.
  one_operator_decomposition(3.0f, 40.5f, warnings);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], " => Warning! Non-integer N_nu! ->********");
  EXPECT_EQ(warnings[1], " => Warning! Non-integer N_nu(Perm)! ->40.50000");
}

TEST(SymmodesSiteCalcs, CountsThatDoNotFitTheirFieldAreAsterisks) {
  // One operator and one irrep of character 1 (inconsistent characters on
  // purpose): N_nu = Chi_V Chi_P.  The count goes into an I2 field: 12 and
  // -9 fit, -12 and 120 are "**" (the blank before the field and the
  // blanked "+" of the first term come before it).
  struct Case {
    float chi_v, chi_p;
    const char* term;
  };
  for (const Case& c : {Case{3.0f, 4.0f, "  12 Irep_k( 1)"}, Case{3.0f, -3.0f, "  -9 Irep_k( 1)"},
                        Case{3.0f, -4.0f, "  ** Irep_k( 1)"}, Case{3.0f, 40.0f, "  ** Irep_k( 1)"}}) {
    Reset_Tables();
    job.Long_Output = false;
    job.Polar_Vectors = true;
    std::vector<std::string> warnings;
    const std::string listing = one_operator_decomposition(c.chi_v, c.chi_p, warnings);
    EXPECT_NE(listing.find(std::string(" -> GAMMA(Mechanic):") + c.term + "\n"), std::string::npos)
        << c.chi_v * c.chi_p << "\n" << listing;
  }
}

TEST(SymmodesSiteCalcs, CharactersTooWideForTheirFieldAreStars) {
  // The identity carries every atom of the site onto itself: Chr(P) = n_a,
  // Ch(V) = 3 (polar vectors), Chr(T) = 3 n_a, each in an F4.1 field at a k
  // equivalent to -k.  The general position of P m -3 m has 48 atoms
  // (International Tables A, group 221, 48n): 144.0 does not fit and is
  // "****"; the 4 Mn atoms of 4b in P n m a give 12.0.  The character of
  // GAMMA in the decomposition's table is the same 3 n_a (imaginary part
  // 0), in the same F4.1 fields.
  struct Case {
    std::vector<std::string> input;
    const char* identity;
    const char* gamma;
  } cases[] = {
      {{"SPGR P m -3 m", "KVEC 0 0 0 GM", "ATOM A A 0.1 0.2 0.3"}, "      Ch(V):  3.0  Chr(P): 48.0  Chr(T): ****\n",
       "           **** 0.0"},
      {{"SPGR P n m a", "KVEC 0 0 0 GM", "ATOM Mn Mn 0 0 0.5"}, "      Ch(V):  3.0  Chr(P):  4.0  Chr(T): 12.0\n",
       "           12.0 0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input[0]);
    std::string listing;
    calcs_run(c.input, &listing);
    const size_t first = listing.find("      Vector Representation: ");
    ASSERT_NE(first, std::string::npos) << listing;
    const size_t end = listing.find('\n', first);
    EXPECT_EQ(listing.substr(end + 1, std::string(c.identity).size()), c.identity);
    const size_t head = listing.find("\n  GAMMA       G( 1)");
    ASSERT_NE(head, std::string::npos) << listing;
    const size_t row = listing.find('\n', head + 1) + 1;
    EXPECT_EQ(listing.substr(row, std::string(c.gamma).size()), c.gamma);
  }
}

}  // namespace symmodes_site_calcs_test
}  // namespace symmodes
