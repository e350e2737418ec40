// Description texts of the size and strain models, line by line as the
// listing layout gives them.
#include "refine_model_descriptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_test_files.h"

namespace refine {
namespace refine_model_descriptions_test {

template <class F>
std::vector<std::string> lines_of(F&& write) {
  korv::io::open_unit_memory(70);
  write(70);
  const std::string text = korv::io::memory_contents(70);
  korv::io::close_unit(70);
  return korv::test::split_lines(text);
}

TEST(SizeModelDescription, LinesOfTheModels) {
  struct Case {
    int model;
    std::vector<std::string> lines;
  } cases[] = {
      {-5,
       {" =>  Broadening of Bragg reflections according to the expressions: ",
        "     HL(size) =  SZ * (0.360/pi^2)*Lambda/CosTheta   (TwoTheta space)",
        "     HL(size) =  SZ * (2.0/pi) d^5* Dtt1 *1.E-03     (T.O.F.   space)",
        "     HL(size) =  SZ * 0.5* Dtt1/d        *1.E-03     (Energy   space)",
        "     SZ is the refined parameter for reflections with hkl satisfying the ",
        "     conditions given below, of the form: n1.H+n2.K+n3.L = n4. n + n5",
        "     The presence of this type of broadening is typical of antiphase domains ", ""}},
      {1,
       {" => Platelet-like size effect: Lorentzian FWHM",
        "    modeled as HL*cos(theta)=Y + e cos(Phi), Y is the isotropic part",
        "    e is the anisotropic component and Phi=[hkl]^[uvw]"}},
      {-1,
       {" => Needle-like size effect: Lorentzian FWHM",
        "    modeled as HL*cos(theta)=Y + e sin(Phi), Y is the isotropic part",
        "    e is the anisotropic component AND phi=[hkl]^[uvw]"}},
      {10, {" => Only (H0L) wiht H+L=2n are broadened by size effects"}},
      {14, {" => Only (HKL) with h=2n+1 or k=2m+1 and l=2n+1 are broadened by size effects"}},
      {-14, {" => Only (HKL) of the same parity are free from broadening effects (Cu3Au-Antiphase Domains) "}},
      {-12, {}},
      {0, {}},
      {23, {}},
      {-15, {}},
  };
  for (const Case& c : cases) {
    const auto got = lines_of([&](int u) { Write_Size_Model_Description(c.model, u); });
    EXPECT_EQ(got, c.lines) << "model " << c.model;
  }
}

TEST(SizeModelDescription, HarmonicModelsEndWithTheReference) {
  // Models 17, 19 and 21 add two lines on the Laue classes: five lines
  // before the reference; 15, 16, 18, 20 and 22 three.
  struct Case {
    int model;
    std::size_t before;
    const char* first;
  } cases[] = {
      {15, 3, " => Lorentzian broadening for Monoclinic with b-axis up to"},
      {16, 3, " => Trigonal Anisotropic Broadening using Spherical Harmonics up"},
      {17, 5, " => Cubic Anisotropic Broadening using Cubic Harmonics up"},
      {18, 3, " => Orthorhombic Anisotropic Broadening using Spherical Harmonics up"},
      {19, 5, " => Hexagonal Anisotropic Broadening using Spherical Harmonics up"},
      {20, 3, " => Trigonal Anisotropic Broadening using Spherical Harmonics up to 4-th order"},
      {21, 5, " => Tetragonal Anisotropic Broadening using Spherical Harmonics up"},
      {22, 3, " => Triclinic Anisotropic Broadening using Spherical Harmonics up"},
  };
  for (const Case& c : cases) {
    const auto got = lines_of([&](int u) { Write_Size_Model_Description(c.model, u); });
    ASSERT_EQ(got.size(), c.before + 1) << c.model;
    EXPECT_EQ(got[0], c.first);
    EXPECT_EQ(got.back().substr(0, 5), "    N") << got.back();
    EXPECT_NE(got.back().find("J. Appl. Cryst."), std::string::npos);
  }
  const auto cubic = lines_of([](int u) { Write_Size_Model_Description(17, u); });
  EXPECT_EQ(cubic[3], "    K62 =0 for Laue class m -3 m (SPG:207-230)      ");
  EXPECT_EQ(cubic[4], "    No restrictions for Laue class m -3  (SPG:195-206)");
}

TEST(StrainModelDescription, LinesAndTheClosingBlank) {
  struct Case {
    int model;
    std::vector<std::string> lines;
  } cases[] = {
      {7,
       {" => Uniaxial strain along a direction [S1,S2,S3] ", "    Gaussian FWHM= P.E.cos(Phi)",
        "    where E is the refined parameter and Phi=[hkl]^[S1,S2,S3]",
        "    P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)", ""}},
      {2,
       {" => Strain along a-axis ", "    Gaussian FWHM=2.0*P*e*H*H/(a*a)/SQ",
        "         P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)", ""}},
      {12, {}},
      {0, {}},
      {-1, {}},
  };
  for (const Case& c : cases) {
    const auto got = lines_of([&](int u) { Write_Strain_Model_Description(c.model, u); });
    EXPECT_EQ(got, c.lines) << "model " << c.model;
  }
  struct Count {
    int model;
    std::size_t lines;  // the blank line included
  } counts[] = {{1, 4}, {3, 4}, {4, 6}, {5, 6}, {6, 7}, {8, 7}, {9, 8}, {10, 10}, {11, 11}};
  for (const Count& c : counts) {
    const auto got = lines_of([&](int u) { Write_Strain_Model_Description(c.model, u); });
    EXPECT_EQ(got.size(), c.lines) << "model " << c.model;
    EXPECT_EQ(got.back(), "");
  }
  const auto lani5 = lines_of([](int u) { Write_Strain_Model_Description(9, u); });
  EXPECT_EQ(lani5[0], " => Strain adapted for compounds LaNi5-like. Formula by:  ");
  EXPECT_EQ(lani5[1].substr(0, 4), "    ");
  EXPECT_EQ(lani5[6], "    -> S(4) =  h^2 k^2         /(h^2+k^2+l^2)   x   Par(4)");
}

}  // namespace refine_model_descriptions_test

}  // namespace refine
