// Codeword listing of a phase in a pattern, line by line as the listing
// layout gives it (F and G edit descriptors worked out by hand).
#include "refine_codeword_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_text.h"

namespace refine {
namespace refine_codeword_listing_test {

// A job with one pattern and one phase. A test sets codewords and values by slot, then calls
// lines() to get the listing as separate strings; the job stays readable afterwards, so changes
// the listing makes to the values can be checked too.
struct Listing_Job {
  Job_Model_Type job;
  Listing_Job() {
    // EXPECT is used because a fatal ASSERT returns from the function, which GoogleTest does not
    // allow in a constructor.
    EXPECT_TRUE(Create_Job_Model(job, 1, 1, 1));
    // Without this the listing returns before writing anything, and each test would see an empty
    // vector.
    pp().Contribution = 1;
  }
  Pattern_Phase_Type& pp() { return job.Patterns(1).Phase(1); }
  Refine_Phase_Type& phase() { return job.Phases(1); }
  void code(int slot, float c) { pp().Params.Codes(slot) = c; }
  void value(int slot, float v) { pp().Params.Values(slot) = v; }
  std::vector<std::string> lines(const Mode_Amplitude_Limits* modes = nullptr) {
    // The unit lives in memory and is opened and closed within each call, so one test can list
    // several jobs through the same number.
    korv::io::open_unit_memory(71);
    Write_Codeword_Listing(1, 1, job, modes, 71);
    const std::string text = korv::io::memory_contents(71);
    korv::io::close_unit(71);
    return korv::test::split_lines(text);
  }
};

TEST(CodewordListing, NothingForAPhaseOutsideThePattern) {
  Listing_Job j;
  // Overrides the 1 set by the constructor. Not even a leading blank line may be written, since
  // the check on Contribution comes first.
  j.pp().Contribution = 0;
  EXPECT_TRUE(j.lines().empty());
}

TEST(CodewordListing, ConstantWavelengthWithGeneralizedStrain) {
  Listing_Job j;
  j.code(1, 11.0f);
  j.code(3, 21.0f);
  j.code(6, 31.0f);
  // Distinct codewords show that slots 18 .. 20 print as 0 on the plain strain line while their
  // real values 51, 61 and 71 appear in the generalized block.
  for (int s : {18, 19, 20}) j.code(s, 10.0f * static_cast<float>(s - 13) + 1.0f);  // 51, 61, 71
  j.value(18, 0.1f);
  j.value(19, 0.2f);
  j.value(20, 0.3f);
  for (int s = 21; s <= 25; ++s) {
    j.value(s, 0.5f);
    j.code(s, 21.0f);
  }
  j.value(33, 0.25f);
  j.phase().Str = 1;
  // Model 9 meets three conditions at once: above 8 it adds the lines of slots 21 .. 25, non-zero
  // it selects the named strain block, and with Npr = 7 it brings the Lorentzian line at the end.
  j.phase().Strain_Model = 9;
  j.pp().Npr = 7;
  // G14.5 keeps five significant digits and ends in four blanks: 0.5 is written as F10.5 and 21 as
  // F10.3.
  const std::string g5v = "   0.50000    ", g5c = "    21.000    ";
  const std::vector<std::string> expected = {
      "",
      " ==> CODEWORDS FOR PROFILE PARAMETERS of PATTERN#  1",
      "",
      " => Overall scale factor:   11.000",
      " => ETA (p-Voigt) OR M (Pearson VII):    0.000",
      " => Overall temperature factor:    0.000",
      " => Halfwidth U,V,W:   21.000   0.000   0.000",
      " => X and Y parameters:    0.000   0.000",
      " => Direct cell parameters:   31.000   0.000   0.000   0.000   0.000   0.000",
      " => Preferred orientation parameters:    0.000   0.000",
      " => Asymmetry parameters     :    0.000   0.000   0.000   0.000",
      // Str /= 0: the three strain codewords are written as 0
      " => Strain parameters        :    0.000   0.000   0.000",
      " => Size   parameters        :    0.000   0.000",
      " => Additional strain parameters and codes: ",
      g5v + g5v + g5v + g5v + g5v,
      g5c + g5c + g5c + g5c + g5c,
      "",
      "",
      " => Generalized S_HKL Strain parameters and codes for Laue Class  -3m1",
      "        S_400         S_004         S_112",
      "      0.100000      0.200000      0.300000",
      "     51.000000     61.000000     71.000000",
      " =>  Lorentzian strain coeff.+ code ",
      "      0.250000      0.000000",
  };
  // Compares the complete listing, so an extra or missing blank line fails as well as a wrong
  // number.
  EXPECT_EQ(j.lines(), expected);
}

// Covers no fraction (1 domain), a single short line (3) and a spill onto a second line (8).
TEST(CodewordListing, DomainFractionsSixToALine) {
  struct Case {
    int domains;
    std::vector<std::string> fractions;
  } cases[] = {
      {1, {" => Domain Fractions ( 1: 5): "}},
      {3, {" => Domain Fractions ( 1: 5):   21.000  31.000"}},
      {8,
       {" => Domain Fractions ( 1: 6):   21.000  31.000  41.000  51.000 121.000 201.000",
        "                     ( 7:12):  211.000"}},
  };
  for (const Case& c : cases) {
    Listing_Job j;
    // Irf = 4 is enough to select the integrated-intensity block; the scale factor test below
    // reaches it through Cry instead.
    j.pp().Irf = 4;
    j.phase().N_Domains = c.domains;
    // Each codeword names its slot, 10 * slot + 1, so 121.000 in the expected text is slot 12 and
    // 201.000 is slot 20. This pins the jumps in the slot table from 5 to 12 and from 12 to 20.
    for (int s = 1; s <= 40; ++s) j.code(s, 10.0f * static_cast<float>(s) + 1.0f);
    std::vector<std::string> expected = {
        "", " ==> CODEWORDS FOR Scale, Domain Fractons and Extinction PARAMETERS:", "",
        " => Scale factor :   11.000", ""};
    for (const auto& f : c.fractions) expected.push_back(f);
    expected.push_back("");
    expected.push_back(" => Extinction parameters:  131.000 141.000 151.000 161.000 171.000 181.000 191.000");
    expected.push_back("");
    EXPECT_EQ(j.lines(), expected) << c.domains;
  }
}

TEST(CodewordListing, ScaleFactorsOfAnIntegratedIntensityPhase) {
  Listing_Job j;
  j.job.Options.Cry = 4;
  // Seven factors are just enough for a second line, as 7 > 6, and too few for a third, as 7 <=
  // 12. The second line still shows all six of its slots.
  j.phase().Pattern(1).Num_ScaleFact = 7;
  // Here the codeword equals the slot number, so the expected lines read directly as lists of
  // slots.
  for (int s = 1; s <= 40; ++s) j.code(s, static_cast<float>(s));
  const std::vector<std::string> expected = {
      "",
      " ==> CODEWORDS FOR Scale and Extinction PARAMETERS for Pattern  1",
      "",
      " => Scale factors ( 1: 6):    1.000   2.000   3.000   4.000   5.000  12.000",
      "",
      " => Scale factors ( 7:12):   20.000  21.000  22.000  23.000  24.000  25.000",
      "",
      " => Extinction parameters:   13.000  14.000  15.000  16.000  17.000  18.000  19.000",
      "",
  };
  EXPECT_EQ(j.lines(), expected);
}

TEST(CodewordListing, TimeOfFlightBlock) {
  Listing_Job j;
  j.job.Patterns(1).Uni = 1;
  j.code(1, 11.0f);
  j.code(3, 21.0f);
  const auto got = j.lines();
  // Three heading lines, twelve parameter lines and a closing blank make 16. The assertion is
  // fatal because the checks below index into the vector.
  ASSERT_EQ(got.size(), 16u);
  EXPECT_EQ(got[1], " ==> CODEWORDS FOR PROFILE PARAMETERS of PATTERN#  1");
  EXPECT_EQ(got[2], "");
  // G13.6 of 11: F9.4 and four blanks
  EXPECT_EQ(got[3], " => Codeword - Overall scale factor:   11.0000    ");
  EXPECT_EQ(got[4], " => Codeword  - T.O.F. Extinction parameter:   0.0000");
  EXPECT_EQ(got[6], " => Codewords - T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0:     21.00000     0.00000     0.00000");
  EXPECT_EQ(got[11], " => Codewords - Direct cell parameters:    0.0000   0.0000   0.0000   0.0000   0.0000   0.0000");
  EXPECT_EQ(got[15], "");
}

TEST(CodewordListing, RigidBodyAndModeParameters) {
  {
    Listing_Job j;
    j.phase().Jbt = 4;
    j.phase().Furth = 2;
    // Further parameter 1 sits in slot 97 + 1 = 98, and its name is stored under the same number.
    korv::set_text(j.phase().Extra_Par_Name(98), "T11");
    korv::set_text(j.phase().Extra_Par_Name(99), "L22");
    j.value(98, 0.0125f);
    j.code(98, 81.0f);
    j.value(99, -2.5f);
    const auto got = j.lines();
    const std::vector<std::string> tail = {
        "", "", " => TLS parameters : ", "", "", "  T11                 0.0125     81.0000", "  L22                -2.5000      0.0000"};
    // Guards the iterator arithmetic below: with fewer lines than the tail, got.end() minus the
    // tail size would point before the start.
    ASSERT_GE(got.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(got.end() - static_cast<long>(tail.size()), got.end()), tail);
  }
  {
    Listing_Job j;
    j.phase().Jbt = -6;
    // Furth only has to be non-zero for the mode lines to appear; how many amplitudes are clamped
    // comes from the counts in m.
    j.phase().Furth = 3;
    j.value(98, 0.7f);
    j.value(99, -0.9f);
    j.value(100, 0.3f);
    // Different limits for the two kinds show which one each amplitude gets: slots 98 and 99 are
    // structural with 0.5, slot 100 is magnetic with 0.2.
    Mode_Amplitude_Limits m;
    m.N_Structural = 2;
    m.N_Magnetic = 1;
    m.Limited = m.Magnetic_Limited = true;
    m.Limit = 0.5f;
    m.Magnetic_Limit = 0.2f;
    const auto got = j.lines(&m);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[got.size() - 2], " => Amplitudes of symmetry modes limited to interval: ( -0.5000  0.5000 )");
    EXPECT_EQ(got[got.size() - 1], " => Amplitudes of magnetic symmetry modes limited to interval: ( -0.2000  0.2000 )");
    // The clamping is a side effect on the job itself: 0.7 falls to 0.5, -0.9 rises to -0.5 and
    // 0.3 falls to the magnetic 0.2.
    EXPECT_FLOAT_EQ(j.pp().Params.Values(98), 0.5f);
    EXPECT_FLOAT_EQ(j.pp().Params.Values(99), -0.5f);
    EXPECT_FLOAT_EQ(j.pp().Params.Values(100), 0.2f);
    const auto free = Listing_Job().lines();  // another phase: nothing of modes
    EXPECT_EQ(free.back(), " => Size   parameters        :    0.000   0.000");
    Listing_Job k;
    k.phase().Jbt = 6;
    k.phase().Furth = 1;
    // No limits are passed, so the amplitudes count as unconstrained. With Jbt = 6 instead of -6
    // there is no magnetic line, which leaves the structural one last.
    EXPECT_EQ(k.lines().back(), " => Amplitudes of symmetry modes not constrained ");
  }
}

TEST(CodewordListing, GeneralizedStrainWithoutLaueClassAndSize) {
  Listing_Job j;
  // Str = 3 asks for both the generalized strain and the generalized size block. Model 0 selects
  // the unnamed form of the strain block and suppresses the Lorentzian line, so the size codewords
  // end the listing.
  j.phase().Str = 3;
  j.phase().Strain_Model = 0;
  // Ten slots, printed as 18 .. 22 and 23 .. 27. The codewords are left unset, so each row of
  // values is followed by a row of zeros.
  for (int s = 18; s <= 27; ++s) j.value(s, 2.0f);
  for (int s = 51; s <= 56; ++s) j.value(s, 0.5f);
  const auto got = j.lines();
  // G14.6 of 2: F10.5 and four blanks; of 0.5: F10.6 and four blanks
  const std::string g2 = "   2.00000    ", c0 = "      0.000000", g05 = "  0.500000    ";
  const std::vector<std::string> tail = {"",
                                         "",
                                         " => Generalized Strain parameters and codes",
                                         "",
                                         "",
                                         g2 + g2 + g2 + g2 + g2,
                                         c0 + c0 + c0 + c0 + c0,
                                         g2 + g2 + g2 + g2 + g2,
                                         c0 + c0 + c0 + c0 + c0,
                                         "",
                                         "",
                                         " => Generalized Size parameters and codes",
                                         "",
                                         "",
                                         g05 + g05 + g05 + g05 + g05 + g05,
                                         c0 + c0 + c0 + c0 + c0 + c0};
  ASSERT_GE(got.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(got.end() - static_cast<long>(tail.size()), got.end()), tail);
}

// A value wider than its field fills the field with stars, as every other
// line of the listing does: F8.3 holds at most 9999.999, F9.4 9999.9999 and
// F14.6 999999.999999.
TEST(CodewordListing, ValuesTooWideForTheirFieldsAreStars) {
  struct Case {
    const char* what;
    // A plain function pointer is enough since none of the lambdas below captures anything; each
    // one prepares the fresh job it is handed.
    void (*set)(Listing_Job&);
    std::string line;
  } cases[] = {
      {"direct cell, constant wavelength", [](Listing_Job& j) { j.code(6, 123451.0f); },
       " => Direct cell parameters: ********   0.000   0.000   0.000   0.000   0.000"},
      {"direct cell, time of flight",
       [](Listing_Job& j) {
         j.job.Patterns(1).Uni = 1;
         // 123451.0000 needs 11 characters and F9.4 has 9. The nine stars directly follow the
         // field before them, as no separator is written between fields.
         j.code(7, 123451.0f);
       },
       " => Codewords - Direct cell parameters:    0.0000*********   0.0000   0.0000   0.0000   0.0000"},
      {"extinction",
       [](Listing_Job& j) {
         j.pp().Irf = 4;
         j.phase().N_Domains = 1;
         j.code(13, 123451.0f);
       },
       " => Extinction parameters: ********   0.000   0.000   0.000   0.000   0.000   0.000"},
      {"S_HKL values",
       [](Listing_Job& j) {
         j.phase().Str = 1;
         j.phase().Strain_Model = 9;
         // In F14.6 this value would be 10000000.000000, 15 characters, one more than the field
         // holds.
         j.value(18, 1.0e7f);
       },
       std::string(14, '*') + "      0.000000      0.000000"},
      {"generalized size codes",
       [](Listing_Job& j) {
         // Str = 2 writes the size block without the strain block. Slot 52 is the second of 51 ..
         // 56, so the stars stand in the second column.
         j.phase().Str = 2;
         j.code(52, 1.0e7f);
       },
       "      0.000000" + std::string(14, '*') + "      0.000000      0.000000      0.000000      0.000000"},
  };
  for (const Case& c : cases) {
    Listing_Job j;
    c.set(j);
    const auto got = j.lines();
    // Searches for the whole line anywhere in the listing, so a case does not depend on how many
    // lines come before it; the message names the case and the line that was not found.
    EXPECT_NE(std::find(got.begin(), got.end(), c.line), got.end()) << c.what << ": no line \"" << c.line << "\"";
  }
}

}  // namespace refine_codeword_listing_test

}  // namespace refine
