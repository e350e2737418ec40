// Reflection-dependent profile blocks: which lines each model writes and
// their layouts, on slots set by hand.
#include "refine_lsq_profile_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_lsq_profile_results.h"
#include "refine_lsq_shifts.h"

namespace refine_lsq_profile_blocks_test {

using namespace refine;

// Formatted records are padded with blanks to their field widths, so lines are compared without
// the trailing ones. A record holding a single blank becomes the empty string, which is how blank
// lines appear in the expected lists.
std::vector<std::string> rtrim(std::vector<std::string> v) {
  for (auto& s : v) s = s.substr(0, korv::len_trim(s));
  return v;
}

// The lines written to the listing, the summary and the results file during one run. has compares
// whole lines, so a value that moves by one column no longer matches.
struct Captured {
  std::vector<std::string> out, sum, rpa;
  bool has(const std::vector<std::string>& v, const std::string& l) const {
    return std::find(v.begin(), v.end(), l) != v.end();
  }
};

// Two phases in one pattern, the last cycle, the work arrays cleared.
struct Fixture {
  Job_Model_Type job;
  Fixture() {
    EXPECT_TRUE(Create_Job_Model(job, 1, 2, 0));
    // Shift_Results and Profile_Results are globals that outlive a test, so each fixture sets them
    // again. With both flags on, one run fills the listing and the summary together. Before is not
    // reset here; the test that depends on it sets it by hand.
    Shift_Results.Cycle_Listing = Shift_Results.Full_Listing = true;
    // These have to stay the three numbers that run captures, in the order listing, summary,
    // results file.
    Shift_Results.units = Results_Units{41, 42, 43};
    Profile_Results.Shift = korv::Array1<float>(N_Phase_Params, 0.0f);
    Profile_Results.Sigma = korv::Array1<float>(N_Phase_Params, 0.0f);
  }
  Refine_Phase_Type& ph(int f = 1) { return job.Phases(f); }
  Pattern_Phase_Type& pp(int f = 1) { return job.Patterns(1).Phase(f); }
  // The captures are nested so that f runs once, inside the innermost one, while all three units
  // are being collected. Trimming waits until the outer capture has returned, because c.out is
  // assigned last.
  Captured run(const std::function<void()>& f) {
    Captured c;
    c.out = korv::test::unit_lines(41, [&] {
      c.sum = korv::test::unit_lines(42, [&] { c.rpa = korv::test::unit_lines(43, f); });
    });
    c.out = rtrim(c.out), c.sum = rtrim(c.sum), c.rpa = rtrim(c.rpa);
    return c;
  }
};

TEST(ProfileBlocks, PeakShiftModels) {
  {
    SCOPED_TRACE("ModS 113: one quadratic and two quartic triples; the summary gets the title only");
    Fixture f;
    f.ph().Sol = 1, f.ph().ModS = 113;
    // Slot 64 is the quadratic coefficient. Its line shows value, shift and sigma in that order,
    // so 0.0125 with shift 0 and sigma 0.001 gives the three columns expected under D2_200, while
    // the untouched quartic slots print as zeros.
    f.pp().Params.Values(64) = 0.0125f;
    Profile_Results.Sigma(64) = 0.001f;
    const auto c = f.run([&] { Peak_Shift_Results(1, 1, f.job); });
    const std::vector<std::string> want = {
        "", "", " => Additional Shift Parameters", "", " =>        D2_200", "   0.0125  0.0000  0.0010",
        " =>        D4_400                   D4_220", "   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000",
        // the empty write (/,/): three empty records
        "", "", ""};
    EXPECT_EQ(c.out, want);
    EXPECT_EQ(c.sum, (std::vector<std::string>{"", " => Additional Shift Parameters", ""}));
  }
  {
    SCOPED_TRACE("ModS -3: three conditions on slots 64, 65, 66");
    Fixture f;
    f.ph().Sol = 1, f.ph().ModS = -3;
    for (int m = 1; m <= 3; ++m) {
      // Condition m gets m as its H coefficient and 2 as the factor of n, with the parameter 0.5 m
      // in slot 63 + m. For m = 2 that reads 2H = 2n with the value 1.0 from slot 65, the line
      // looked for below; the summary leaves out the shift column.
      f.ph().Shift_Integers(1, m) = m, f.ph().Shift_Integers(4, m) = 2;
      f.pp().Params.Values(63 + m) = 0.5f * static_cast<float>(m);
    }
    const auto c = f.run([&] { Peak_Shift_Results(1, 1, f.job); });
    const std::string cond = "     2H +   0K +   0L =   2n +/-   0   Shift-param:";
    EXPECT_TRUE(c.has(c.out, cond + "     1.00000     0.00000     0.00000"));
    EXPECT_TRUE(c.has(c.sum, cond + "     1.00000     0.00000"));
    EXPECT_EQ(std::count_if(c.sum.begin(), c.sum.end(), [](const std::string& l) { return l.find("Shift-param:") != l.npos; }),
              3);
  }
  {
    SCOPED_TRACE("ModS 102: five quadratic slots under four labels, the fifth on a line of its own");
    Fixture f;
    f.ph().Sol = 1, f.ph().ModS = 102;
    // The quadratic slots start at 64, so 68 is the fifth. A nonzero value there proves that the
    // slot without a label is still printed.
    f.pp().Params.Values(68) = 0.25f;
    const auto c = f.run([&] { Peak_Shift_Results(1, 1, f.job); });
    EXPECT_TRUE(c.has(c.out, "   0.2500  0.0000  0.0000"));
  }
}

TEST(ProfileBlocks, StrainModels) {
  {
    SCOPED_TRACE("Str 1, Strain-Model 11 (6/m): S_400, S_004, S_112 from slots 18-20, GSTR and SIGM of three");
    Fixture f;
    // The results file is written only with Rpa above 0, so the GSTR and SIGM records need this
    // line.
    f.job.Options.Rpa = 1;
    f.ph().Str = 1, f.ph().Strain_Model = 11;
    f.pp().Params.Values(18) = 0.5f, f.pp().Params.Values(19) = 0.25f, f.pp().Params.Values(20) = -0.125f;
    Profile_Results.Sigma(18) = 0.01f;
    const auto c = f.run([&] { Strain_Coefficient_Results(1, 1, f.job); });
    EXPECT_TRUE(c.has(c.out, " =>             S_400                        S_004                        S_112"));
    EXPECT_TRUE(c.has(c.sum, " =>    S_400       S_004       S_112"));
    EXPECT_TRUE(c.has(c.sum, "    0.500000    0.250000   -0.125000"));
    // The whole results file is compared: exactly two records, the values and then their sigmas,
    // without the shifts that the listing carries.
    const std::vector<std::string> rpa = {"GSTR     0.500000    0.250000   -0.125000",
                                          "SIGM     0.010000    0.000000    0.000000"};
    EXPECT_EQ(c.rpa, rpa);
  }
  {
    SCOPED_TRACE("Str 1, Strain-Model 1: three groups, the first narrow header once");
    Fixture f;
    f.ph().Str = 1, f.ph().Strain_Model = 1;
    const auto c = f.run([&] { Strain_Coefficient_Results(1, 1, f.job); });
    // Counted rather than looked up with has, which would also accept a header repeated for each
    // group.
    EXPECT_EQ(std::count(c.sum.begin(), c.sum.end(), " =>    S_400       S_040       S_004       S_220       S_202"), 1);
    EXPECT_TRUE(c.has(c.sum, " =>    S_301       S_130       S_103       S_013       S_031"));
  }
  {
    SCOPED_TRACE("Str 0, Strain-Model 9: the additional strain parameters, not the S_HKL set");
    Fixture f;
    f.ph().Str = 0, f.ph().Strain_Model = 9;
    // Both blocks run in one capture: the first has to answer to Str 0 and the second must not
    // print its title for the same phase.
    const auto c = f.run([&] {
      Additional_Strain_Results(1, 1, f.job);
      Strain_Coefficient_Results(1, 1, f.job);
    });
    EXPECT_TRUE(c.has(c.out, " => Additional strain parameters:"));
    EXPECT_FALSE(c.has(c.out, " => Generalized S_HKL strain parameters:"));
  }
  {
    SCOPED_TRACE("Lorentzian mixing: Npr 7 yes, Npr 5 no, Strain-Model 0 no");
    for (int npr : {7, 5}) {
      for (int model : {3, 0}) {
        Fixture f;
        f.ph().Strain_Model = model;
        f.pp().Npr = npr;
        f.pp().Params.Values(33) = 0.5f;
        // Of the four combinations only Npr 7 with Strain-Model 3 may list slot 33. The other
        // three differ from it in one or both conditions, so dropping either test in the block
        // makes a case fail.
        const auto c = f.run([&] { Strain_Mixing_Results(1, 1, f.job); });
        const std::string five(5, ' ');
        const bool listed = c.has(c.out, five + "    0.500000" + "    0.000000" + "    0.000000");
        EXPECT_EQ(listed, npr == 7 && model != 0) << npr << " " << model;
        EXPECT_EQ(c.has(c.sum, five + "    0.500000" + "    0.000000"), npr == 7 && model != 0);
      }
    }
  }
}

TEST(ProfileBlocks, SizeModels) {
  // One phase setting and the title it should bring out. A null title stands for no output at all,
  // in the listing as well as in the summary.
  struct Row {
    int size_model, str;
    const char* title;  // in .out, or nullptr for none
  };
  const std::vector<Row> rows = {
      {-2, 0, " => Size-broadening parameters + hkl-conditions:"},
      {20, 0, " => Spherical Harmonics coeff.(size):"},
      {30, 0, " => Quadratic form coefficients (size): h2  k2  l2  2hk  2hl  2kl"},
      {5, 0, nullptr},
      {0, 2, " => Generalized size parameters ==>"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.size_model);
    Fixture f;
    f.ph().Size_Model = r.size_model;
    f.ph().Str = r.str;
    f.pp().Params.Values(51) = 1.5f, f.pp().Params.Values(52) = 2.5f;
    // All three blocks run on every row, so the row with Size_Model 5 shows that none of them
    // answers to that model, and the last row reaches the generalized sizes through Str 2 with
    // Size_Model 0.
    const auto c = f.run([&] {
      Size_Condition_Results(1, 1, f.job);
      Size_Coefficient_Results(1, 1, f.job);
      Generalized_Size_Results(1, 1, f.job);
    });
    if (!r.title) {
      EXPECT_TRUE(c.out.empty());
      EXPECT_TRUE(c.sum.empty());
      continue;
    }
    EXPECT_TRUE(c.has(c.out, r.title));
    if (r.size_model == -2) {
      // conditions 1 and 2 on slots 51 and 52
      const std::string cond = "     0.00 H +   0.00 K +   0.00 L =   0.00 n +/-   0.00   Size-param:";
      // The condition coefficients were left at 0, hence the zeros in the text. The listing is
      // checked on slot 51 and the summary on slot 52, so the two lines together cover both slots.
      EXPECT_TRUE(c.has(c.out, cond + "     1.50000     0.00000     0.00000"));
      EXPECT_TRUE(c.has(c.sum, cond + "     2.50000     0.00000"));
    }
    if (r.size_model == 20) {
      // 3(1X,3F14.6) on each line
      const std::string z = "      0.000000";
      // Each group of three is value, shift and sigma of one slot: 1.5 from slot 51, 2.5 from slot
      // 52, then a slot that was not set.
      EXPECT_TRUE(c.has(c.out, " " + std::string("      1.500000") + z + z + " " + "      2.500000" + z + z + " " + z + z + z));
    }
    if (r.str == 2) {
      // The blank in that last line has been removed by the trimming in run, so it compares equal
      // to the empty string.
      EXPECT_EQ(c.sum.back(), "");  // the block ends with a line holding a blank
      EXPECT_TRUE(c.rpa.empty());   // Rpa 0
    }
  }
}

// Two phases with two selected reflections each: phase 2 lists the slots of
// reflections 3 and 4 (98 + Furth + 5 (j - 1)).
TEST(ProfileBlocks, SelectedReflections) {
  for (int uni : {0, 1}) {
    SCOPED_TRACE(uni);
    Fixture f;
    f.job.Patterns(1).Uni = uni;
    // The count of phase 1 matters although only phase 2 is listed: its two reflections come first
    // in the numbering, which makes those of phase 2 numbers 3 and 4.
    f.pp(1).Nsp_Ref = 2, f.pp(2).Nsp_Ref = 2;
    f.ph(2).Furth = 0;
    f.ph(2).Pattern(1).Pcr.Special = {{1, 1, 0, 0}, {2, 0, 0, 1}};
    auto& v = f.pp(2).Params.Values;
    // With Furth 0 the formula gives 98 + 0 + 5 * 2 = 108 for j = 3 and 98 + 0 + 5 * 3 = 113 for j
    // = 4. Leaving out the reflections of phase 1 would read slots 98 and 103 instead, which hold
    // zeros.
    v(108) = 0.125f;  // D-HG^2 of j = 3
    v(113) = 0.0625f; // D-HG^2 of j = 4
    const auto c = f.run([&] { Selected_Reflection_Results(1, 2, f.job); });
    // A fatal check, because the lines below index the vector up to element 5.
    ASSERT_EQ(c.out.size(), 6u);
    EXPECT_EQ(c.out[3], "   h   k   l  nvk      D-HG^2      Sigma       D-HL       Sigma       Shift       Sigma"
                        "     Del_U/sig1    Sigma     Del_Y/gam2    Sigma");
    const std::string z8 = "     0.00000     0.00000     0.00000     0.00000     0.00000     0.00000     0.00000     0.00000";
    // (3i4,i5,10f12.5), or D-HG^2 and its sigma in f12.3 for time of flight
    EXPECT_EQ(c.out[4], (uni == 0 ? "   1   1   0    0     0.12500     0.00000" : "   1   1   0    0       0.125       0.000") + z8);
    // 0.0625 is exact in binary and lies halfway between 0.062 and 0.063, so the time-of-flight
    // case also fixes the rounding of a tie: away from zero, not to the even digit.
    EXPECT_EQ(c.out[5], (uni == 0 ? "   2   0   0    1     0.06250     0.00000" : "   2   0   0    1       0.063       0.000") + z8);
    EXPECT_TRUE(c.sum.empty());
  }
}

TEST(ProfileBlocks, PhaseZeroShifts) {
  Fixture f;
  f.ph().Pattern(1).Ph_Shift = 1;
  // A negative value with a different shift and sigma, so that a swapped column shows up. The
  // summary line repeats the value and the sigma but not the shift.
  f.pp().Params.Values(95) = -0.0125f;
  Profile_Results.Shift(95) = 0.0025f;
  Profile_Results.Sigma(95) = 0.001f;
  const auto c = f.run([&] { Phase_Zero_Shift_Results(1, 1, f.job); });
  const std::vector<std::string> out = {"", "", " =>  Phase-dependent shift parameters",
                                        "       Zero_Ph:      -0.012500      0.002500      0.001000",
                                        "      SyCos_Ph:       0.000000      0.000000      0.000000",
                                        "      SySin_Ph:       0.000000      0.000000      0.000000"};
  EXPECT_EQ(c.out, out);
  EXPECT_EQ(c.sum[3], "       Zero_Ph:      -0.012500      0.001000");
  // A second fixture keeps the lines of the first run out of this capture and clears the shift and
  // sigma left in the global arrays.
  Fixture g;  // Ph_Shift 0: nothing
  EXPECT_TRUE(g.run([&] { Phase_Zero_Shift_Results(1, 1, g.job); }).out.empty());
}

// Multi-axial March-Dollase: two directions; by hand.
TEST(ProfileBlocks, MultiaxialOrientation) {
  // r1 and f1 are what the cycle reached for direction 1 and before_f1 is the fraction it started
  // from. slot_f1, slot_f2 and m_f1 are the state expected after the block, which may differ from
  // what listed_1 shows.
  struct Row {
    const char* what;
    float r1, f1, before_f1;
    float slot_f1, slot_f2, m_f1;
    const char* warning;
    const char* listed_1;  // the line of direction 1
  };
  const std::vector<Row> rows = {
      // fractions 0.7 and 0.3: nothing repaired, the last is 1 - 0.7
      {"consistent", 1.2f, 0.7f, 0.6f, 0.7f, 0.3f, 1.0f, nullptr, "  1.00  0.00  0.00      1.2000   0.0000      0.7000   0.0000"},
      // 1.3 goes back to 0.6 for the next cycle; the listing and the last
      // fraction use 1.3: 1 - 1.3 < 0, so both slots become 0.5
      {"fraction above 1", 1.2f, 1.3f, 0.6f, 0.5f, 0.5f, 0.5f,
       " WARNING, Multi-axial MD fraction parameter diverging, fixed to previous value: Multiplier divided by 2",
       "  1.00  0.00  0.00      1.2000   0.0000      1.3000   0.0000"},
      {"r beyond 3", 3.5f, 0.7f, 0.6f, 0.7f, 0.3f, 1.0f,
       " WARNING, March-Dollase parameter diverging, fixed to previous value: Multiplier divided by 2",
       "  1.00  0.00  0.00      3.5000   0.0000      0.7000   0.0000"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    Fixture f;
    f.job.Patterns(1).Nor = 2;
    auto& php = f.ph().Pattern(1);
    php.naxes = 2;
    // The first index is the component and the second the direction: direction 1 is (1, 0, 0) and
    // direction 2 is (0, 0, 1).
    php.Pcr.PO_Axes(1, 1) = 1, php.Pcr.PO_Axes(3, 2) = 1;
    auto& pp = f.pp().Params;
    // Each direction takes two slots, r and then its fraction. The 0.2 in slot 88 is deliberately
    // not 1 - 0.7, so the first row passes only if the last fraction is worked out again.
    pp.Values(85) = r.r1, pp.Values(86) = r.f1, pp.Values(87) = 1.0f, pp.Values(88) = 0.2f;
    for (int k = 85; k <= 88; ++k) pp.Codes(k) = 1.0f;
    // The guards take their fallback values from Before, which step 1 of the profile results
    // normally fills. Here the block runs alone, so the test has to supply them.
    Profile_Results.Before(85) = 1.0f, Profile_Results.Before(86) = r.before_f1;
    const auto c = f.run([&] { Multiaxial_Orientation_Results(1, 1, f.job); });
    EXPECT_FLOAT_EQ(pp.Values(86), r.slot_f1);
    EXPECT_FLOAT_EQ(pp.Values(88), r.slot_f2);
    // Multipliers start at 1, so a single repair leaves 0.5. In the second row the fraction is
    // both put back and then replaced by 1/naxes, and the expected 0.5 shows that only the first
    // of these halves the multiplier.
    EXPECT_EQ(pp.Codes(86), r.m_f1);
    if (r.warning) {
      EXPECT_TRUE(c.has(c.out, r.warning));
    }
    EXPECT_TRUE(c.has(c.out, r.listed_1));
    EXPECT_TRUE(c.has(c.sum, r.listed_1));
    // The listing still shows 3.5 here, while the slot already holds the earlier value 1.0 for the
    // next cycle.
    if (std::string(r.what) == "r beyond 3") {
      EXPECT_FLOAT_EQ(pp.Values(85), 1.0f);
    }
  }
}

// Integrated intensities with three twin domains: fractions 1 and 2 from
// slots 2 and 3 (0.3 +- 0.03, 0.5 +- 0.04), fraction 3 = 1 - 0.8 = 0.2 with
// sigma sqrt(0.03^2 + 0.04^2) = 0.05; 13 scale factors without domains.
TEST(ProfileBlocks, IntegratedIntensities) {
  {
    Fixture f;
    f.ph().N_Domains = 3;
    auto& v = f.pp().Params.Values;
    v(1) = 2.0f, v(2) = 0.3f, v(3) = 0.5f;
    Profile_Results.Sigma(2) = 0.03f, Profile_Results.Sigma(3) = 0.04f;
    const auto c = f.run([&] { Integrated_Intensity_Results(1, 1, true, true, f.job); });
    EXPECT_TRUE(c.has(c.sum, " => Domain fraction (  1):          0.300000        0.030000"));
    EXPECT_TRUE(c.has(c.sum, " => Domain fraction (  3):          0.200000        0.050000"));
    EXPECT_TRUE(c.has(c.out, " => Domain Fraction  (  3):         0.200000        0.050000"));
    // the group ( 1: 5) lists five entries whatever N
    const auto g = std::find(c.out.begin(), c.out.end(), " => Domain Fractions ( 1: 5):");
    // Stops the test when the title is absent, since the iterator is advanced and dereferenced
    // below.
    ASSERT_NE(g, c.out.end());
    EXPECT_EQ(*(g + 1), "             0.300000        0.000000        0.030000");
    EXPECT_EQ(*(g + 5), "             0.000000        0.000000        0.000000");
    EXPECT_TRUE(c.has(c.out, " => Lambda/2 param:"));
  }
  {
    Fixture f;
    // Titles come in groups of six, so 13 factors need three groups. The last one is headed 13:18
    // although a single factor falls in it, and 19:24 must not appear.
    f.ph().Pattern(1).Num_ScaleFact = 13;
    const auto c = f.run([&] { Integrated_Intensity_Results(1, 1, true, true, f.job); });
    for (const char* t : {" => Scale factors ( 1: 6):", " => Scale factors ( 7:12):", " => Scale factors (13:18):"}) {
      EXPECT_TRUE(c.has(c.out, t)) << t;
      EXPECT_TRUE(c.has(c.sum, t)) << t;
    }
    EXPECT_FALSE(c.has(c.out, " => Scale factors (19:24):"));
    EXPECT_TRUE(c.has(c.sum, " => Extinction parameters:"));
  }
}

// A Jbt -6 phase with two displacive amplitudes (limit 0.5), one magnetic
// amplitude (limit 2) and one occupational amplitude (no limit): 0.8 is
// clamped to 0.5, -3 to -2, the occupational 5 stays; 0.05 with sigma 0.03
// (2 sigma / |A| = 1.2) is a candidate to be nullified.
TEST(ProfileBlocks, ModeAmplitudesClampedToTheirLimits) {
  Fixture f;
  auto& ph = f.ph();
  ph.Jbt = -6;
  // The four amplitudes are the 2 + 1 + 1 counted below and lie in slots 98 to 101 in that order:
  // displacive, magnetic, occupational.
  ph.Furth = 4;
  ph.Modes.N_amplitudes = 2;
  ph.Modes.N_magnetic_amplitudes = 1;
  ph.Modes.N_occupational_amplitudes = 1;
  ph.Modes.Max_Amplitude = 0.5f, ph.Modes.Max_Amplitude_Given = true;
  ph.Modes.Max_Magnetic_Amplitude = 2.0f, ph.Modes.Max_Magnetic_Amplitude_Given = true;
  const char* names[] = {"GM1+", "X3+", "mGM4+", "oGM1+"};
  const float values[] = {0.8f, 0.05f, -3.0f, 5.0f};
  for (int k = 1; k <= 4; ++k) {
    ph.Extra_Par_Name(97 + k) = korv::fixed_text(names[k - 1], 14);
    f.pp().Params.Values(97 + k) = values[k - 1];
  }
  Profile_Results.Sigma(99) = 0.03f;
  // The clamp changes the value but not this shift: the first line expected below shows 0.5 next
  // to the unreduced 0.1.
  Profile_Results.Shift(98) = 0.1f;
  const auto c = f.run([&] { Amplitude_Results(1, f.job); });
  EXPECT_FLOAT_EQ(f.pp().Params.Values(98), 0.5f);
  EXPECT_FLOAT_EQ(f.pp().Params.Values(100), -2.0f);
  EXPECT_FLOAT_EQ(f.pp().Params.Values(101), 5.0f);
  // The occupational amplitude has no title of its own and follows directly after the magnetic
  // one.
  const std::vector<std::string> out = {
      "", "", " => Amplitudes of symmetry modes ==>", "        Name             Value         Shift         Sigma",
      "    GM1+                0.500000      0.100000      0.000000",
      "    X3+                 0.050000      0.000000      0.030000",
      "", " => Amplitudes of magnetic symmetry modes ==>", "",
      "    mGM4+              -2.000000      0.000000      0.000000",
      "    oGM1+               5.000000      0.000000      0.000000"};
  EXPECT_EQ(c.out, out);
  // The remark belongs to the summary alone. GM1+ does not get it, since 0.5 is above the 0.07
  // threshold.
  const std::vector<std::string> sum = {
      "", " => Amplitudes of symmetry modes  ==>", "          Name            Value         Sigma",
      "     GM1+                0.500000      0.000000",
      "     X3+                 0.050000      0.030000 => Amplitude candidate to be nullified",
      "", " => Amplitudes of magnetic symmetry modes ==>", "",
      "     mGM4+              -2.000000      0.000000",
      "     oGM1+               5.000000      0.000000",
      "", ""};
  EXPECT_EQ(c.sum, sum);
}


}  // namespace refine_lsq_profile_blocks_test
