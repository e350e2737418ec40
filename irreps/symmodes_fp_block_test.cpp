// The control-file block and the Fourier coefficients: the block of the
// LaMnO3 Mn site, a complex coefficient shown as a phase factor, the
// factoring of a common constant, an irrep without functions.
#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_math_general_predicates.h"
#include "symmodes_fp_block.h"
#include "symmodes_input.h"
#include "symmodes_site_calcs.h"

namespace symmodes {
namespace symmodes_fp_block_test {

constexpr int fp_listing = 2, fp_block = 4;

TEST(SymmodesFpBlock, FactorCommonConstant) {
  std::array<std::string, 3> e = {" r0.u", "-r0.v", "0"};
  std::string out;
  Factor_Common_Constant(e, out);
  EXPECT_EQ(out, "r0.(u,-v,0)");
  // A term without the constant: nothing is factored.
  e = {" r0.u+v", "-r0.v", "0"};
  Factor_Common_Constant(e, out);
  EXPECT_EQ(out, "( r0.u+v,-r0.v,0)");
  // No constant at all.
  e = {" 2u", "-v", "0"};
  Factor_Common_Constant(e, out);
  EXPECT_EQ(out, "( 2u,-v,0)");
  EXPECT_EQ(Real_Constant_Name(0), "r0");
  EXPECT_EQ(Real_Constant_Name(10), "p0");
  EXPECT_EQ(Real_Constant_Name(49), "t9");
}

TEST(SymmodesFpBlock, BlockOfTheMnSiteOfLaMnO3) {
  Reset_Tables();
  korv::io::open_unit_memory(fp_listing);
  korv::io::open_unit_memory(fp_block);
  std::string message;
  ASSERT_TRUE(Read_Input_Keywords({"SPGR P n m a", "KVEC 0 0 0 GM", "BASIR AXIAL", "ATOM Mn Mn 0 0 0.5"}, fp_listing, message));
  ASSERT_TRUE(Site_Calculations(fp_listing, 1, message));
  std::vector<std::string> warnings;
  Decompose_Representations(fp_listing, warnings);
  Calc_Basis_Functions(fp_listing, fp_block, 1, warnings);
  const std::string listing = korv::io::memory_contents(fp_listing);
  const std::string fp = korv::io::memory_contents(fp_block);
  korv::io::close_unit(fp_listing);
  korv::io::close_unit(fp_block);
  // Four blocks (one per irrep contained), each for four atoms and three
  // real functions with integral components.
  size_t blocks = 0;
  for (size_t p = fp.find(" ----- Block-of-lines for PCR start just below this line"); p != std::string::npos;
       p = fp.find(" ----- Block-of-lines for PCR start just below this line", p + 1))
    ++blocks;
  EXPECT_EQ(blocks, 4u);
  EXPECT_NE(fp.find("P -1                           <--Space group symbol for hkl generation"), std::string::npos);
  EXPECT_NE(fp.find("     4     1     1    -1     3\n! Real(0)-Imaginary(1) indicator for Ci\n  0  0  0\nSYMM x,y,z"),
            std::string::npos);
  EXPECT_NE(fp.find("BASR   1  0  0   0  1  0   0  0  1\nBASI   0  0  0   0  0  0   0  0  0\n"), std::string::npos);
  EXPECT_NE(fp.find(" ----- End-of-block of lines for PCR "), std::string::npos);
  EXPECT_NE(fp.find("    Number of basis functions:  3"), std::string::npos);
  // The first atom carries u, v, w along a, b, c in every irrep.
  EXPECT_NE(listing.find("       Sk(1): (u,v,w)"), std::string::npos);
}

TEST(SymmodesFpBlock, ComplexCoefficientAsPhaseFactor) {
  // One function: atom 1 real (1,0,0); atom 2 (1.166667 + 1.333333 i, 0, 0).
  Reset_Tables();
  korv::set_epsg(0.002f);
  job.Spg_Symbol = "P 1";
  sites.Site_Natoms[1] = 2;
  sites.Site_Atom_Names[1][1] = "A_1";
  sites.Site_Atom_Names[1][2] = "A_2";
  sites.Site_Atom_Symops[1][1] = "x,y,z";
  sites.Site_Atom_Symops[1][2] = "x+1/2,y,z";
  Basis_Set B;
  B.irrep = 2;
  B.count = 1;
  B.Basis_Fun = {{{1, 0}, {0, 0}, {0, 0}, {1.166667f, 1.333333f}, {0, 0}, {0, 0}}};
  B.complex_flag = {true};
  B.Real_Constants = {1.166667f, 1.333333f};
  korv::io::open_unit_memory(fp_listing);
  korv::io::open_unit_memory(fp_block);
  Fp_Representation_Block(fp_listing, fp_block, 1, B);
  const std::string listing = korv::io::memory_contents(fp_listing);
  const std::string fp = korv::io::memory_contents(fp_block);
  korv::io::close_unit(fp_listing);
  korv::io::close_unit(fp_block);
  EXPECT_NE(listing.find("       Sk(1): (u,0,0)\n"), std::string::npos);
  // atan2(1.333333, 1.166667) / 2 pi = 0.13559461.
  EXPECT_NE(listing.find("       Sk(2): (r0+i.r1).(u,0,0) = (u,0,0) . exp{ 2.pi.i. 0.1355946}"), std::string::npos);
  EXPECT_NE(listing.find("    r0 =   1.166667    r1 =   1.333333"), std::string::npos);
  EXPECT_NE(fp.find("BASR   1.1667  0.0000  0.0000\nBASI   1.3333  0.0000  0.0000\n"), std::string::npos);
  // No functions: keywords alone.
  B.count = 0;
  B.Basis_Fun.clear();
  B.Real_Constants.clear();
  korv::io::open_unit_memory(fp_listing);
  korv::io::open_unit_memory(fp_block);
  Fp_Representation_Block(fp_listing, fp_block, 1, B);
  const std::string empty_fp = korv::io::memory_contents(fp_block);
  korv::io::close_unit(fp_listing);
  korv::io::close_unit(fp_block);
  EXPECT_NE(empty_fp.find("     2     1     1    -1     0\n! Real(0)-Imaginary(1) indicator for Ci\n\nSYMM"), std::string::npos);
  EXPECT_NE(empty_fp.find("\nBASR\nBASI\n"), std::string::npos);
}

}  // namespace symmodes_fp_block_test
}  // namespace symmodes
