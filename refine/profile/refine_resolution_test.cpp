/*
 * Exercises the reading of instrument resolution files, the evaluation of widths and asymmetry
 * from them, and the printed listing. The usual path is to build a job model, name a file for a
 * pattern, read it, and then look at the pattern, at Instrument_Resolution(p) or at Run_Arrays.
 * Files come from the test data directory or are written as small texts by the test itself. Job,
 * Instrument_Resolution, Run_Arrays, the error flag and the file unit are shared by the whole
 * process, so state has to be reset between tests and often between the cases of one loop.
 * Run_Arrays must be sized before a width or interpolation call writes into it.
 */
#include "refine_resolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_control_file.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_job_model.h"
#include "refine_messages.h"
#include "refine_profile_hooks.h"
#include "refine_run_arrays.h"
#include "refine_shell_state.h"
#include "refine_tch.h"

namespace refine {
namespace refine_resolution_test {

namespace fs = std::filesystem;
namespace io = korv::io;

std::string fixture(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }

// Gives a test its own working directory, named after the test, so that bare names such as
// "edge.irf" resolve there and tests do not overwrite one another's files.
class Resolution : public ::testing::Test {
 protected:
  // The directory the process started the test in. TearDown goes back to it; otherwise the next
  // test's directory would be created inside this one.
  fs::path home_;
  void SetUp() override {
    home_ = fs::current_path();
    const auto dir = home_ / ("irf_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Files left by an earlier run go first; a directory that does not exist yet is no error for
    // remove_all.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    Clear_Run_Error();
    // The keep-open flag and the unit outlive a read on purpose, for a file shared by two
    // patterns. Both are reset so that a test starts with no file half read.
    IRF_Keep_Open = false;
    io::close_unit(IRF_File_Unit);
    // The lambda looks into Job at the time of the call, so names that a test sets later through
    // use() are seen. For a pattern number outside 1..size it returns a default reference with no
    // name attached.
    Pattern_File_Source = [](int p) {
      Pattern_File_Ref r;
      if (p >= 1 && p <= Job.Patterns.size()) r.IRF_File_Name = &Job.Patterns(p).IRF_File_Name;
      return r;
    };
    // This runs before job(1), while Job still has the patterns of the previous test: after a test
    // with three patterns, records 1 to 3 are cleared. With the two steps swapped, the loop would
    // stop at the new, smaller count.
    for (int q = 1; q <= Job.Patterns.size(); ++q) Instrument_Resolution(q) = Instrument_Resolution_Type{};
    job(1);
  }
  // Closes the units even when an ASSERT ended the test early, and removes the name source. The
  // test's directory stays on disk, so its files can be looked at afterwards.
  void TearDown() override {
    io::close_unit(IRF_File_Unit);
    io::close_unit(7);
    Pattern_File_Source = nullptr;
    fs::current_path(home_);
  }
  // Rebuilds Job from an empty model, so settings of an earlier case do not survive.
  // Instrument_Resolution is not touched here; tests that loop over cases reset its records
  // themselves. NPATT has to follow the number of patterns in the model.
  void job(int npatt, int nph = 2) {
    Job = Job_Model_Type{};
    ASSERT_TRUE(Create_Job_Model(Job, npatt, nph, 1));
    Job.Options.Nph = nph;
    Run_Dimensions.NPATT = npatt;
  }
  Refine_Pattern_Type& pat(int p) { return Job.Patterns(p); }
  // pattern p reads file (a fixture or a file of the test's directory)
  void use(int p, const std::string& file, int res, int uni = 0) {
    korv::set_text(pat(p).IRF_File_Name, file);
    pat(p).Res = res;
    // In these tests Uni 1 goes with time-of-flight files and 0 with files on an angle scale.
    pat(p).Uni = uni;
  }
  // Indexed by reflection, then pattern. The fill of -99 is a mark that no expected result equals:
  // finding it after a call proves that the call left that element alone.
  void arrays(int nref, int npatt) {
    for (auto* a : {&Run_Arrays.GGI, &Run_Arrays.CCI, &Run_Arrays.ALFI, &Run_Arrays.BETI, &Run_Arrays.SL_I,
                    &Run_Arrays.DL_I})
      *a = korv::Array2<float>(nref, npatt, -99.0f);
  }
};

// Blanks separate items by default, and leading or repeated blanks add none. A comma is then an
// ordinary character, so "7000.5,-1.2,3.4" is one item; with ',' passed as separator "1,2,3" gives
// three.
TEST_F(Resolution, CountItems) {
  struct Case {
    const char* text;
    int n;
  } cases[] = {{" 7000.5 -1.2 3.4", 3}, {"7000.5   -1.2", 2}, {"7000.5,-1.2,3.4", 1}, {"     ", 0}, {"", 0},
               {"a", 1}};
  for (const Case& c : cases) EXPECT_EQ(Count_Items(c.text), c.n) << c.text;
  EXPECT_EQ(Count_Items("1,2,3", ','), 3);
}

TEST_F(Resolution, AngleLayoutKeywordsAndTwoParameterSets) {
  use(1, fixture("angle_res1.irf"), 1);
  // Starts at 0 so that the 1 expected below must come from the file.
  pat(1).Job = 0;
  Read_Instrument_Resolution(1);
  ASSERT_FALSE(Run_Error_Flag) << Run_Error_Message;
  const auto& r = Instrument_Resolution(1);
  const auto& a = pat(1);
  EXPECT_EQ(korv::trimmed(IRF_Title), "Synchrotron test instrument   ireso  1");
  EXPECT_EQ(a.Job, 1);
  EXPECT_FLOAT_EQ(a.Pattern_Lambda(1), 1.5406f);
  EXPECT_FLOAT_EQ(a.Pattern_Lambda(2), 1.5444f);
  EXPECT_FLOAT_EQ(a.Ratio(1), 1.0f);
  EXPECT_FLOAT_EQ(a.Ratio(2), 0.5f);
  // The fact that the file gave a wavelength is kept twice, in the resolution record and in the
  // pattern's Pcr part; both must be set.
  EXPECT_TRUE(r.IRF_Wave_Given && a.Pcr.IRF_Gives_Lambda);
  EXPECT_FLOAT_EQ(a.Thmin, 10.0f);
  EXPECT_FLOAT_EQ(a.Step, 0.02f);
  EXPECT_FLOAT_EQ(a.Thmax, 120.0f);
  EXPECT_TRUE(r.IRF_Range_Given);
  // The flag tells that the file has the value, not that the value was stored: it is true here
  // while Cthm stays 0.
  EXPECT_TRUE(r.IRF_Cthm_Given);
  EXPECT_EQ(a.Cthm, 0.0f);  // a neutron pattern has no monochromator angle
  EXPECT_EQ(a.Ilo, 3);
  EXPECT_FLOAT_EQ(a.Rpolarz, 0.91f);  // GEOM SYNC after RKK
  EXPECT_EQ(a.Npr, 5);
  // The shape parameters belong to the phases, so the reader copies them into both phases that
  // job() creates by default.
  for (int ph = 1; ph <= 2; ++ph) {
    EXPECT_FLOAT_EQ(a.Phase(ph).Params.Values(17), 0.5f);
    EXPECT_FLOAT_EQ(a.Phase(ph).Params.Values(15), 0.01f);
    EXPECT_FLOAT_EQ(a.Phase(ph).Params.Values(16), 0.02f);
  }
  // Without a lookup table, the one pair of asymmetry values is kept in row 1 of the same Table,
  // which is why N_Rows is 1. IRF_Asym_Given marks this use.
  EXPECT_TRUE(r.IRF_Asym_Given);
  EXPECT_EQ(r.N_Rows, 1);
  EXPECT_FLOAT_EQ(r.Table(1, IRF_SL), 0.02f);
  EXPECT_FLOAT_EQ(r.Table(1, IRF_DL), 0.03f);
  EXPECT_FLOAT_EQ(r.U_inst(1), 0.01f);
  EXPECT_FLOAT_EQ(r.V_inst(1), -0.02f);
  EXPECT_FLOAT_EQ(r.Y_inst(1), 0.08f);
  // The second index is the wavelength: this file has a parameter line of its own for Lambda2, so
  // set 2 differs from set 1.
  EXPECT_FLOAT_EQ(r.U_inst(2), 0.011f);
  EXPECT_FLOAT_EQ(r.Y_inst(2), 0.081f);
  // No further pattern names this file, so the reader has closed it.
  EXPECT_FALSE(IRF_Keep_Open);
  EXPECT_FALSE(io::unit_connected(IRF_File_Unit));
}

TEST_F(Resolution, TimeOfFlightLayoutWithLookupTable) {
  use(1, fixture("tof_tables.irf"), 5, 1);
  pat(1).Job = -3;
  Read_Instrument_Resolution(1);
  ASSERT_FALSE(Run_Error_Flag) << Run_Error_Message;
  const auto& r = Instrument_Resolution(1);
  const auto& a = pat(1);
  EXPECT_EQ(a.Job, -3);  // "TOF" keeps a -3 from the control file
  EXPECT_EQ(a.Npr, 9);
  EXPECT_FLOAT_EQ(a.Pcr.IRF_Dtt1, 7000.5f);
  EXPECT_FLOAT_EQ(a.Pcr.IRF_Dtt2, -1.2f);
  EXPECT_FLOAT_EQ(a.Pcr.IRF_Zero, 3.4f);
  EXPECT_FLOAT_EQ(a.Pcr.IRF_TwoTheta_Bank, 90.0f);
  // The limits from the file go into the record, and the upper one also becomes the pattern's
  // Thmax.
  EXPECT_FLOAT_EQ(r.TOF_Min, 1000.0f);
  EXPECT_FLOAT_EQ(r.TOF_Max, 20000.0f);
  EXPECT_FLOAT_EQ(a.Thmax, 20000.0f);
  // The coefficients are stored although the same file has tables that take their place; it is the
  // listing that clears them later.
  EXPECT_FLOAT_EQ(r.Sig1_i, 20.0f);
  EXPECT_FLOAT_EQ(r.Gamma1_i, 1.5f);
  EXPECT_FLOAT_EQ(r.Beta1_i, 0.04f);
  EXPECT_FLOAT_EQ(a.Pcr.IRF_Zerot, 1.0f);
  EXPECT_FLOAT_EQ(a.Pcr.IRF_Dtt1t, 2.0f);
  EXPECT_FLOAT_EQ(a.Pcr.IRF_Dtt2t, 3.0f);
  EXPECT_FLOAT_EQ(a.Pcr.IRF_Xcross, 4.0f);
  EXPECT_FLOAT_EQ(a.Pcr.IRF_Wcross, 5.0f);
  EXPECT_TRUE(r.IRF_SigGam_Table && r.IRF_AlfBet_Table && r.IRF_Shift_Table);
  ASSERT_EQ(r.N_Rows, 3);
  EXPECT_FLOAT_EQ(r.Table(3, IRF_X), 2.0f);
  EXPECT_FLOAT_EQ(r.Table(3, IRF_Shift), 2.0f);
  EXPECT_FLOAT_EQ(r.Table(2, IRF_Beta), 0.04f);

  // interpolation at d: below, inside, at an inner abscissa, at and beyond the last
  arrays(5, 1);
  // The abscissas are 0.5, 1.0 and 2.0. At 0.75, halfway between the first two, sigma^2 is (10 +
  // 20) / 2 = 15. At 0.2 and 3.0 the first and last rows are held; nothing is extrapolated.
  const float d[] = {0.2f, 0.75f, 1.0f, 2.0f, 3.0f};
  const float sig2[] = {10.0f, 15.0f, 20.0f, 40.0f, 40.0f};
  const float alpha[] = {0.1f, 0.15f, 0.2f, 0.4f, 0.4f};
  for (int k = 0; k < 5; ++k) {
    IRF_Table_Interpolate(1, k + 1, d[k]);
    EXPECT_FLOAT_EQ(Run_Arrays.GGI(k + 1, 1), sig2[k]) << d[k];
    // The table's columns are proportional, so the two expected arrays serve for five: gamma is
    // sigma^2 / 10, beta is alpha / 5 and the shift is sigma^2 / 20. The last row thus reads 40,
    // 4, 0.4, 0.08, 2.
    EXPECT_FLOAT_EQ(Run_Arrays.CCI(k + 1, 1), sig2[k] / 10.0f) << d[k];
    EXPECT_FLOAT_EQ(Run_Arrays.ALFI(k + 1, 1), alpha[k]) << d[k];
    EXPECT_FLOAT_EQ(Run_Arrays.BETI(k + 1, 1), alpha[k] / 5.0f) << d[k];
    // For time of flight the shift column goes to SL_I; DL_I has no column and keeps its mark.
    EXPECT_FLOAT_EQ(Run_Arrays.SL_I(k + 1, 1), sig2[k] / 20.0f) << d[k];
    EXPECT_EQ(Run_Arrays.DL_I(k + 1, 1), -99.0f);
  }
}

TEST_F(Resolution, WidthTablesInterpolateWidthsBeforeSquaring) {
  use(1, fixture("table_res4.irf"), 4);
  Read_Instrument_Resolution(1);
  ASSERT_FALSE(Run_Error_Flag) << Run_Error_Message;  // the comment after the count is skipped
  ASSERT_EQ(Instrument_Resolution(1).N_Rows, 3);
  EXPECT_TRUE(Instrument_Resolution(1).IRF_Wave_Given);
  arrays(6, 1);
  // Full widths by position, with rows at 10, 50 and 90. At 30 the Gaussian width is (0.1 + 0.2) /
  // 2 = 0.15, squared 0.0225; averaging the squares would give 0.025 and fail. 5 and 100 lie
  // outside the table and take its end rows.
  struct Case {
    float s, hg, hl;
  } cases[] = {{5.0f, 0.1f, 0.02f}, {10.0f, 0.1f, 0.02f}, {30.0f, 0.15f, 0.03f},
               {50.0f, 0.2f, 0.04f}, {90.0f, 0.4f, 0.08f}, {100.0f, 0.4f, 0.08f}};
  int r = 0;
  for (const Case& c : cases) {
    ++r;
    // The tangent terms are passed as 0 and the cosine as 1, since the expected table results
    // depend on the position alone.
    IRF_Instrument_Widths(1, 1, r, c.s, 0, 0, 1);
    EXPECT_NEAR(Run_Arrays.GGI(r, 1), c.hg * c.hg, 1e-7f) << c.s;
    EXPECT_NEAR(Run_Arrays.CCI(r, 1), c.hl, 1e-7f) << c.s;
    EXPECT_EQ(Run_Arrays.SL_I(r, 1), -99.0f);  // type 4 has no asymmetry columns
  }

  job(1);
  use(1, fixture("table_res8.irf"), 8);
  Read_Instrument_Resolution(1);
  ASSERT_FALSE(Run_Error_Flag) << Run_Error_Message;
  // Halfway between the rows at 20 and 40, whose Gaussian widths are 0.1 and 0.3. Unlike type 4,
  // this type also fills SL_I and DL_I, which still hold -99 from the calls above.
  IRF_Instrument_Widths(1, 1, 1, 30.0f, 0, 0, 1);
  EXPECT_NEAR(Run_Arrays.GGI(1, 1), 0.2f * 0.2f, 1e-7f);  // mean of HG squared, not mean of squares (0.05)
  EXPECT_NEAR(Run_Arrays.CCI(1, 1), 0.04f, 1e-7f);
  EXPECT_NEAR(Run_Arrays.SL_I(1, 1), 0.02f, 1e-7f);
  EXPECT_NEAR(Run_Arrays.DL_I(1, 1), 0.04f, 1e-7f);
}

TEST_F(Resolution, AnalyticWidthsAndAsymmetry) {
  use(1, fixture("angle_res1.irf"), 1);
  Read_Instrument_Resolution(1);
  ASSERT_FALSE(Run_Error_Flag);
  arrays(4, 1);
  // The position passed is 2-theta = 40 degrees, while the tangent and cosine are those of theta =
  // 20 degrees.
  const float th = 20.0f * 3.14159265f / 180.0f;
  const float t1 = std::tan(th), t2 = t1 * t1, c = std::cos(th);
  IRF_Instrument_Widths(1, 1, 1, 40.0f, t2, t1, c);
  // GGI receives a squared width, U tan^2 + V tan + W, while CCI receives a width, X tan + Y /
  // cos. Mixing the two up would still give plausible numbers.
  EXPECT_NEAR(Run_Arrays.GGI(1, 1), 0.01f * t2 - 0.02f * t1 + 0.03f, 1e-7f);
  EXPECT_NEAR(Run_Arrays.CCI(1, 1), 0.001f * t1 + 0.08f / c, 1e-7f);
  EXPECT_FLOAT_EQ(Run_Arrays.SL_I(1, 1), 0.02f);
  EXPECT_FLOAT_EQ(Run_Arrays.DL_I(1, 1), 0.03f);
  // The second argument picks the parameter set, the third the reflection row that is written.
  IRF_Instrument_Widths(1, 2, 2, 40.0f, t2, t1, c);  // the Lambda2 set
  EXPECT_NEAR(Run_Arrays.GGI(2, 1), 0.011f * t2 - 0.021f * t1 + 0.031f, 1e-7f);

  // Res 2 and 3 use the position itself; 5, 6, 0, 7 write nothing
  auto& r = Instrument_Resolution(1);
  // The record is changed in place and Res is switched below without reading again, so the same
  // coefficients pass through several formulas.
  r.IRF_Asym_Given = false;
  pat(1).Res = 2;
  IRF_Instrument_Widths(1, 1, 3, 2.0f, t2, t1, c);
  // The form is (X s + Y) s. With s = 2 this is (0.002 + 0.08) * 2 = 0.164; the tangents passed
  // along do not enter.
  EXPECT_NEAR(Run_Arrays.CCI(3, 1), (0.001f * 2 + 0.08f) * 2, 1e-7f);
  pat(1).Res = 3;
  IRF_Instrument_Widths(1, 1, 3, 2.0f, t2, t1, c);
  // The form is (U s + V) s + W. With s = 2 the bracket is 0.02 - 0.02 = 0, which leaves W = 0.03.
  EXPECT_NEAR(Run_Arrays.GGI(3, 1), (0.01f * 2 - 0.02f) * 2 + 0.03f, 1e-7f);
  // Row 4 has not been written so far, so it still holds the fill of arrays().
  for (int res : {5, 6, 0, 7}) {
    pat(1).Res = res;
    IRF_Instrument_Widths(1, 1, 4, 40.0f, t2, t1, c);
    EXPECT_EQ(Run_Arrays.GGI(4, 1), -99.0f) << res;
    EXPECT_EQ(Run_Arrays.CCI(4, 1), -99.0f) << res;
  }
}

TEST_F(Resolution, PseudoVoigtParametersGiveVoigtWidthsAndANegativeSumGivesZero) {
  arrays(2, 1);
  // No file is read here: the coefficients are put into set 1 by hand.
  pat(1).Res = -1;
  auto& r = Instrument_Resolution(1);
  r.U_inst(1) = 0.0f;
  r.V_inst(1) = 0.0f;
  r.W_inst(1) = 0.04f;  // H = 0.2
  r.X_inst(1) = 0.3f;   // eta = 0.3 + 0.001 s
  r.Y_inst(1) = 0.001f;
  // With the tangents at 1, H^2 = U + V + W = 0.04. At s = 100, eta = 0.3 + 0.001 * 100 = 0.4.
  // These are the 0.2 and 0.4 handed to Voigt_Widths_From_PV for comparison.
  IRF_Instrument_Widths(1, 1, 1, 100.0f, 1.0f, 1.0f, 1.0f);
  float HG = 0, HL = 0;
  Voigt_Widths_From_PV(0.2f, 0.4f, HG, HL);
  EXPECT_FLOAT_EQ(Run_Arrays.GGI(1, 1), HG * HG);
  EXPECT_FLOAT_EQ(Run_Arrays.CCI(1, 1), HL);
  // the Voigt widths recombine to the pseudo-Voigt FWHM
  float H = 0, eta = 0;
  // Takes the way back, from Gaussian and Lorentzian widths to one FWHM. The tolerance of 0.01 is
  // far wider than elsewhere, as the round trip is not exact.
  TCH_FWHM_Eta(std::sqrt(Run_Arrays.GGI(1, 1)), Run_Arrays.CCI(1, 1), H, eta);
  EXPECT_NEAR(H, 0.2f, 0.01f);
  // U and V are still 0, so H^2 is -0.5 and has no real root. Both widths must come out as 0,
  // written over the -99, and not as NaN.
  r.W_inst(1) = -0.5f;
  IRF_Instrument_Widths(1, 1, 2, 100.0f, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(Run_Arrays.GGI(2, 1), 0.0f);
  EXPECT_EQ(Run_Arrays.CCI(2, 1), 0.0f);
}

// One keyword line in a small 2-theta (or time-of-flight) file.
struct Edge_Case {
  const char* name;
  // job_before is the pattern's Job ahead of the read, for keywords whose effect depends on it.
  int uni, res, job_before;
  // The text between the title line and the closing parameter line; time-of-flight cases bring
  // their own END.
  const char* lines;
  // Runs after the read, with the pattern and its resolution record.
  std::function<void(const Refine_Pattern_Type&, const Instrument_Resolution_Type&)> check;
};

TEST_F(Resolution, EdgeLinesOfTheFormat) {
  // The U to Z line that ends an angle file. It is left off for time of flight.
  const char* params = "0.1 0.2 0.3 0.4 0.5 0.6\n";
  // Keyword arguments are compared by exact spelling in places: "GEOM Sync" leaves Ilo alone where
  // "GEOM SYNC" sets 3, and "JOBT NEUT" keeps a Job of 3 where "JOBT neut" turns it into 1. A line
  // that cannot be read is passed over without raising the error flag.
  std::vector<Edge_Case> cases = {
      {"geom sync", 0, 1, 0, "GEOM SYNC 0.91\n",
       [](auto& a, auto& r) { EXPECT_EQ(a.Ilo, 3); EXPECT_FLOAT_EQ(a.Rpolarz, 0.91f); EXPECT_TRUE(r.IRF_Polar_Given); }},
      {"geom trmf", 0, 1, 0, "GEOM TRMF 1.5\n",
       [](auto& a, auto&) { EXPECT_EQ(a.Ilo, 4); EXPECT_FLOAT_EQ(a.PSD, 1.5f); }},
      {"geom psd", 0, 1, 0, "GEOM psd 45\n",
       [](auto& a, auto&) { EXPECT_EQ(a.Ilo, 1); EXPECT_FLOAT_EQ(a.PSD, 45.0f); }},
      {"geom mixed case", 0, 1, 0, "GEOM Sync 0.5\n",
       [](auto& a, auto& r) { EXPECT_EQ(a.Ilo, 7); EXPECT_FALSE(r.IRF_Polar_Given); }},
      {"geom without value", 0, 1, 0, "GEOM SYNC\n",
       [](auto& a, auto& r) { EXPECT_EQ(a.Ilo, 3); EXPECT_FALSE(r.IRF_Polar_Given); }},
      {"jobt NEUT keeps 3", 0, 1, 3, "JOBT NEUT\n", [](auto& a, auto&) { EXPECT_EQ(a.Job, 3); }},
      {"jobt neut sets 1", 0, 1, 3, "JOBT neut\n", [](auto& a, auto&) { EXPECT_EQ(a.Job, 1); }},
      {"jobt XRC", 0, 1, 0, "JOBT XRC\n", [](auto& a, auto&) { EXPECT_EQ(a.Job, 2); }},
      {"prof 7 keeps shapes", 0, 1, 0, "PROF 7 0.5 0.01 0\n",
       [](auto& a, auto&) { EXPECT_EQ(a.Npr, 7); EXPECT_EQ(a.Phase(1).Params.Values(17), 0.0f); }},
      {"prof 5 sets shapes", 0, 1, 0, "PROF 5 0.5 0.01 0\n",
       [](auto& a, auto&) {
         // The first number after the profile number goes to Values(17), the second to Values(15),
         // in phase 2 as well. With PROF 7 the same numbers leave the phases unchanged.
         EXPECT_EQ(a.Npr, 5);
         EXPECT_FLOAT_EQ(a.Phase(2).Params.Values(17), 0.5f);
         EXPECT_FLOAT_EQ(a.Phase(2).Params.Values(15), 0.01f);
       }},
      {"unreadable wave ignored", 0, 1, 0, "WAVE 1.5 x 0.5\n",
       [](auto& a, auto& r) { EXPECT_FALSE(r.IRF_Wave_Given); EXPECT_EQ(a.Pattern_Lambda(1), 0.0f); }},
      {"d2tof three values", 1, 5, 0, "D2TOF 7000.5 -1.2 3.4\nEND\n",
       [](auto& a, auto&) {
         // The third number is taken as the zero shift when the blanks separate three items. With
         // two items, or with commas, IRF_Zero keeps the -7 set before the read.
         EXPECT_FLOAT_EQ(a.Pcr.IRF_Dtt1, 7000.5f); EXPECT_FLOAT_EQ(a.Pcr.IRF_Dtt2, -1.2f); EXPECT_FLOAT_EQ(a.Pcr.IRF_Zero, 3.4f);
       }},
      {"d2tof two values", 1, 5, 0, "D2TOF 7000.5 -1.2\nEND\n",
       [](auto& a, auto&) { EXPECT_FLOAT_EQ(a.Pcr.IRF_Dtt2, -1.2f); EXPECT_EQ(a.Pcr.IRF_Zero, -7.0f); }},
      {"d2tof commas", 1, 5, 0, "D2TOF 7000.5,-1.2,3.4\nEND\n",
       [](auto& a, auto&) { EXPECT_FLOAT_EQ(a.Pcr.IRF_Dtt2, -1.2f); EXPECT_EQ(a.Pcr.IRF_Zero, -7.0f); }},
      {"d2tof res 6", 1, 6, 0, "D2TOF 6000\nEND\n",
       [](auto& a, auto&) { EXPECT_FLOAT_EQ(a.Pcr.IRF_Dtt1, 6000.0f); EXPECT_EQ(a.Npr, 10); }},
      {"zd2tof is not d2tof", 1, 5, 0, "ZD2TOF 1.0 5000 -2\nEND\n",
       [](auto& a, auto&) { EXPECT_FLOAT_EQ(a.Pcr.IRF_Zero, 1.0f); EXPECT_FLOAT_EQ(a.Pcr.IRF_Dtt1, 5000.0f); }},
      {"end stops the section", 1, 5, 0, "TWOTH 145\nEND\nTWOTH 90\n",
       [](auto& a, auto&) { EXPECT_FLOAT_EQ(a.Pcr.IRF_TwoTheta_Bank, 145.0f); }},
      {"stream table", 1, 5, 0, "LISTALFBET 2\n1.0 0.1 0.2 2.0\n0.3 0.4\nEND\n",
       [](auto&, auto& r) { EXPECT_TRUE(r.IRF_AlfBet_Table); EXPECT_FLOAT_EQ(r.Table(2, IRF_Beta), 0.4f); }},
      // a comment among the rows, longer than the row before it (its read
      // moved the line the row's numbers were viewed in: a use after free)
      {"stream table across a comment", 1, 5, 0,
       "LISTALFBET 2\n1.0 0.1\n! a comment far longer than the row before it, so that the line grows\n0.2 2.0\n"
       "0.3 0.4\nEND\n",
       [](auto&, auto& r) {
         // Table values are read as one stream, three to a row, regardless of line ends: 1.0 0.1 |
         // 0.2 makes row 1 and 2.0 | 0.3 0.4 makes row 2.
         EXPECT_TRUE(r.IRF_AlfBet_Table);
         EXPECT_FLOAT_EQ(r.Table(1, IRF_Beta), 0.2f);
         EXPECT_FLOAT_EQ(r.Table(2, IRF_Beta), 0.4f);
       }},
      {"stream table cut short", 1, 5, 0, "LISTSIGGAM 2\n1.0 0.1 0.2 2.0 x\nEND\n",
       [](auto&, auto& r) { EXPECT_FALSE(r.IRF_SigGam_Table); }},
  };
  for (const Edge_Case& c : cases) {
    SCOPED_TRACE(c.name);
    job(1);
    Clear_Run_Error();
    // The reader leaves what a file does not mention as it was, so a flag or table of the previous
    // case would otherwise show up in this one.
    for (int q = 1; q <= Job.Patterns.size(); ++q) Instrument_Resolution(q) = Instrument_Resolution_Type{};
    pat(1).Job = c.job_before;
    // 7 and, below, -7 are marks: a check that still finds them proves the line did not set the
    // field.
    pat(1).Ilo = 7;
    pat(1).Pcr.IRF_Zero = -7.0f;
    korv::test::write_file("edge.irf", std::string("title\n") + c.lines + (c.uni == 1 ? "" : params));
    use(1, "edge.irf", c.res, c.uni);
    Read_Instrument_Resolution(1);
    EXPECT_FALSE(Run_Error_Flag) << Run_Error_Message;
    c.check(pat(1), Instrument_Resolution(1));
  }
}

TEST_F(Resolution, LastKeywordLineWithoutParametersKeepsThem) {
  korv::test::write_file("nopar.irf", "title\nWAVE 1.0 1.1 0.5\n");
  use(1, "nopar.irf", 1);
  // Set before the read. The file ends after its keyword line, which is no error, and the
  // parameters present beforehand must survive.
  Instrument_Resolution(1).U_inst(1) = 0.7f;
  Read_Instrument_Resolution(1);
  EXPECT_FALSE(Run_Error_Flag);
  EXPECT_EQ(Instrument_Resolution(1).U_inst(1), 0.7f);
  EXPECT_TRUE(Instrument_Resolution(1).IRF_Wave_Given);
}

TEST_F(Resolution, FileSharedByTheNextPatternStaysOpenAndIsReopenedAfterAGap) {
  // The file has two sections: the first gives two parameter lines, the
  // second (its own wavelength) one line.
  struct Case {
    const char* what;
    int second;           // the pattern that names the file again
    // Expected both for IRF_Keep_Open and for the unit being connected; the two must agree.
    bool open_after_first;
    float lambda, u1, u2;  // the second pattern's wavelength and U sets
    // Whether the second read begins again at the top of the file and so meets the title line.
    bool title_reread;
  };
  // Reading on reaches the second section: wavelength 2.0 and one parameter line, hence U = 0.11
  // in both sets. Reopening delivers the first section again: wavelength 1.0 with U = 0.01 and
  // 0.04.
  const Case cases[] = {
      {"next pattern: reads on", 2, true, 2.0f, 0.11f, 0.11f, false},
      {"pattern without resolution between: reopened", 3, false, 1.0f, 0.01f, 0.04f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    job(3);
    for (int q = 1; q <= 3; ++q) Instrument_Resolution(q) = Instrument_Resolution_Type{};
    use(1, fixture("shared.irf"), 1);
    use(c.second, fixture("shared.irf"), 1);
    // Pattern 2 sits between the two users of the file. As the next pattern does not name it, the
    // file is closed after pattern 1 although pattern 3 will want it.
    if (c.second == 3) use(2, "", 0);  // no resolution: not read, no file named
    Read_Instrument_Resolution(1);
    ASSERT_FALSE(Run_Error_Flag) << Run_Error_Message;
    EXPECT_EQ(IRF_Keep_Open, c.open_after_first);
    EXPECT_EQ(io::unit_connected(IRF_File_Unit), c.open_after_first);
    // Overwrites the global title so that the check below can tell a fresh start from reading on,
    // which leaves "changed" in place.
    korv::set_text(IRF_Title, "changed");
    Read_Instrument_Resolution(c.second);
    ASSERT_FALSE(Run_Error_Flag) << Run_Error_Message;
    EXPECT_FALSE(IRF_Keep_Open);
    EXPECT_FALSE(io::unit_connected(IRF_File_Unit));
    EXPECT_EQ(korv::trimmed(IRF_Title), c.title_reread ? "One file for two patterns   ireso  1" : "changed");
    const auto& r1 = Instrument_Resolution(1);
    const auto& r2 = Instrument_Resolution(c.second);
    EXPECT_FLOAT_EQ(r1.U_inst(1), 0.01f);
    EXPECT_FLOAT_EQ(r1.U_inst(2), 0.04f);
    EXPECT_FLOAT_EQ(pat(c.second).Pattern_Lambda(1), c.lambda);
    EXPECT_FLOAT_EQ(r2.U_inst(1), c.u1);
    EXPECT_FLOAT_EQ(r2.U_inst(2), c.u2);  // one line in the second section: the Lambda2 set is a copy
    // Expectations above do not stop the loop, so the shared state is put right here even if this
    // case failed.
    io::close_unit(IRF_File_Unit);
    IRF_Keep_Open = false;
  }
}

TEST_F(Resolution, DifferentFilesEachReadTheirTitle) {
  job(2);
  use(1, fixture("angle_res1.irf"), 1);
  use(2, fixture("table_res8.irf"), 8);
  Read_Instrument_Resolution(1);
  EXPECT_FALSE(IRF_Keep_Open);
  Read_Instrument_Resolution(2);
  ASSERT_FALSE(Run_Error_Flag);
  // Titles are kept per pattern: the second read must not change the title stored for the first.
  EXPECT_EQ(korv::trimmed(Instrument_Resolution(1).Title), "Synchrotron test instrument   ireso  1");
  EXPECT_EQ(korv::trimmed(Instrument_Resolution(2).Title), "Table of widths with asymmetry   ireso  8");
}

TEST_F(Resolution, FailuresAreReportedByNameAndLine) {
  // The file really holds the 401 rows it announces, so the failure can come from the count alone
  // and not from a table cut short.
  std::string rows401 = "title\n401\n";
  for (int k = 0; k < 401; ++k) rows401 += "1 2 3\n";
  struct Case {
    const char* name;
    int res, uni;
    std::string text;
    const char* words;
  } cases[] = {
      {"too many rows", 4, 0, rows401, "401 rows"},
      {"too many tof rows", 5, 1, "title\nLISTALFBET 500\n", "500 rows"},
      {"zero rows", 8, 0, "title\n0\n", "0 rows"},
      {"unreadable count", 4, 0, "title\nWAVE 1 1 0\nthree\n", "line 3"},
      {"blank line before the count", 4, 0, "title\n\n3\n", "line 2"},
      {"rows cut short", 8, 0, "title\n2\n1 2 3 4 5\n6 7\n", "table row"},
      {"unreadable parameter line", 1, 0, "title\nWAVE 1 1 0\n0.1 0.2 zz 0.4 0.5 0.6\n", "line 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    job(1);
    Clear_Run_Error();
    korv::test::write_file("bad.irf", c.text);
    use(1, "bad.irf", c.res, c.uni);
    Read_Instrument_Resolution(1);
    EXPECT_TRUE(Run_Error_Flag);
    EXPECT_NE(Run_Error_Message.find("bad.irf"), std::string::npos) << Run_Error_Message;
    EXPECT_NE(Run_Error_Message.find(c.words), std::string::npos) << Run_Error_Message;
    // A failed read leaves no partial table: "rows cut short" has one good row of two and still
    // ends with 0.
    EXPECT_EQ(Instrument_Resolution(1).N_Rows, 0);
    EXPECT_FALSE(IRF_Keep_Open);
    EXPECT_FALSE(io::unit_connected(IRF_File_Unit));
  }

  Clear_Run_Error();
  // The pattern number itself is refused here, so the message speaks of the limit of 80 and names
  // no file.
  Read_Instrument_Resolution(81);
  EXPECT_TRUE(Run_Error_Flag);
  EXPECT_EQ(korv::trimmed(Run_Error_Message), "The external instrumental function can be given only for  80 patterns!");

  Clear_Run_Error();
  use(1, "missing.irf", 1);
  Read_Instrument_Resolution(1);
  EXPECT_TRUE(Run_Error_Flag);
  EXPECT_EQ(korv::trimmed(Run_Error_Message), "Error opening Instrumental Resolution File: missing.irf");
}

// A lookup-table keyword whose row count cannot be read is a keyword line
// like any other: passed over, no table flagged, and the keyword lines
// after it still read (the rows that follow are no keyword lines).
TEST_F(Resolution, LookupTableWithoutAReadableCountIsPassedOver) {
  // Some keywords begin with another one in full, such as LIST_SIG_GAM_ALF_BET_SHIFT, so the
  // spellings are tried one by one.
  const char* keys[] = {"LIST_SIG_GAM_ALF_BET_SHIFT", "LIST_SIG_GAM_ALF_BET", "LISTALFBET", "LISTSIGGAM",
                        "LIST_SHIFT"};
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    job(1);
    Instrument_Resolution(1) = Instrument_Resolution_Type{};
    Clear_Run_Error();
    // "two" is the unreadable count. The two numeric lines after it must be skipped, and the SIGMA
    // line proves that reading goes on beyond them.
    korv::test::write_file("count.irf", std::string("title\n") + key +
                                            " two\n1 2 3 4 5 6\n2 3 4 5 6 7\nSIGMA 4.5 20 7\nEND\n");
    use(1, "count.irf", 5, 1);
    Read_Instrument_Resolution(1);
    EXPECT_FALSE(Run_Error_Flag) << Run_Error_Message;
    const auto& r = Instrument_Resolution(1);
    EXPECT_FALSE(r.IRF_AlfBet_Table || r.IRF_SigGam_Table || r.IRF_Shift_Table);
    EXPECT_EQ(r.N_Rows, 0);
    // SIGMA lists its numbers from the highest coefficient down: Sig2, Sig1, Sig0.
    EXPECT_FLOAT_EQ(r.Sig2_i, 4.5f);
    EXPECT_FLOAT_EQ(r.Sig1_i, 20.0f);
    EXPECT_FLOAT_EQ(r.Sig0_i, 7.0f);
  }
}

TEST_F(Resolution, UnreadableLookupRowEndsTheRun) {
  // The count is readable, but the second row has four numbers where five are needed and the file
  // ends there.
  korv::test::write_file("bad.irf", "title\nLIST_SIG_GAM_ALF_BET 2\n1 2 3 4 5\n1 2 3 4\n");
  use(1, "bad.irf", 5, 1);
  // This failure arrives as an exception, not through Run_Error_Flag. It is caught by hand because
  // the message is compared too; FAIL covers the case that nothing is thrown.
  try {
    Read_Instrument_Resolution(1);
    FAIL() << "the run goes on";
  } catch (const Run_Abort& a) {
    EXPECT_EQ(a.message, " => Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha & beta");
  }
  // The file has to be closed before the exception leaves the reader, or a later read would find
  // the unit in use.
  EXPECT_FALSE(IRF_Keep_Open);
  EXPECT_FALSE(io::unit_connected(IRF_File_Unit));
}

TEST_F(Resolution, HookReadsThroughTheControlFileReader) {
  Install_Resolution_Reader();
  use(1, fixture("table_res8.irf"), 8);
  // Calls through the hook table, the way the control file reader does, to show that
  // Install_Resolution_Reader connected the real reader.
  Control_File_Hooks.Read_Instrument_Resolution(1);
  EXPECT_EQ(Instrument_Resolution(1).N_Rows, 2);
  // The table is global, so the defaults are put back for the tests that follow.
  Control_File_Hooks = Default_Pcr_Hooks();
}

// Write_IRF_Listing writes to unit 7, which is opened here in memory. The lines are taken out
// before the unit is closed. The check is an EXPECT because ASSERT cannot be used in a function
// that returns a value.
std::vector<std::string> listing_of(int p) {
  EXPECT_EQ(io::open_unit_memory(7), io::io_ok);
  Write_IRF_Listing(p);
  auto lines = korv::test::split_lines(io::memory_contents(7), true);
  io::close_unit(7);
  return lines;
}

TEST_F(Resolution, ListingOfAngleAndTablePatterns) {
  job(2);
  use(1, fixture("shared.irf"), 1);
  use(2, fixture("table_res8.irf"), 8);
  // Set by hand, to be found again as the profile function number in the listing.
  pat(1).Npr = 5;
  Read_Instrument_Resolution(1);
  // Both files are read before the first listing, so the global title is by then that of pattern
  // 2. The listing of pattern 1 has to use the title kept in its own record.
  Read_Instrument_Resolution(2);
  ASSERT_FALSE(Run_Error_Flag);
  auto l = listing_of(1);
  ASSERT_GE(l.size(), 10u);
  EXPECT_EQ(l[0], " => Instrumental Resolution read from file: " + fixture("shared.irf"));
  EXPECT_EQ(l[1], " => Title of data: One file for two patterns   ireso  1");  // its own file's title
  EXPECT_EQ(l[2], "");
  EXPECT_EQ(l[3], " => The resolution function is IRESOL:   1 for profile function #   5");
  EXPECT_EQ(l[4], "    Input resolution parameters:");
  EXPECT_EQ(l[5], "");
  EXPECT_EQ(l[6], "     U-inst     V-inst     W-inst     X-inst     Y-inst     Z-inst");
  // One line per wavelength set, Lambda1 first.
  EXPECT_EQ(l[7], "    0.01000    0.02000    0.03000    0.00000    0.00000    0.00000");
  EXPECT_EQ(l[8], "    0.04000    0.05000    0.06000    0.00000    0.00000    0.00000");
  l = listing_of(2);
  EXPECT_EQ(l[1], " => Title of data: Table of widths with asymmetry   ireso  8");
  ASSERT_GE(l.size(), 11u);
  EXPECT_EQ(l[6], "   2-Theta/Energy    Gaussian-HW   Lorentzian-HW      S_L(ins)    D_L(ins)");
  // Columns are position, Gaussian and Lorentzian width, then the two asymmetry values; the widths
  // are printed as read, not squared.
  EXPECT_EQ(l[8], "     20.0000        0.100000      0.020000      0.010000      0.020000");
  EXPECT_EQ(l[10], "");
}

TEST_F(Resolution, ListingOfTimeOfFlightClearsTheCoefficientsATableReplaces) {
  use(1, fixture("tof_tables.irf"), 5, 1);
  Read_Instrument_Resolution(1);
  ASSERT_FALSE(Run_Error_Flag);
  const auto l = listing_of(1);
  // Looks for a whole line, spacing included, anywhere in the listing, so the order of the lines
  // is not tested.
  auto has = [&](const std::string& s) { return std::find(l.begin(), l.end(), s) != l.end(); };
  EXPECT_TRUE(has("      10.00000      20.00000       0.50000"));  // sigma before clearing
  EXPECT_TRUE(has("          d-spacing           Sigma          Gamma           Alpha           Beta       Shift(us)"));
  EXPECT_TRUE(has("            2.00000       40.000000        4.000000        0.400000        0.080000        2.000000"));
  EXPECT_TRUE(has("  => Time of flight limited to the range: [     1000.00 ,     20000.00] microseconds"));
  // The listing also changes the record: Sig1_i was 20 after reading and was printed as such, then
  // went to 0 because the table supplies sigma. Gamma and beta are cleared in the same way, so
  // code that needs the coefficients must take them before this call.
  const auto& r = Instrument_Resolution(1);
  EXPECT_EQ(r.Sig1_i, 0.0f);
  EXPECT_EQ(r.Gamma1_i, 0.0f);
  EXPECT_EQ(r.Beta1_i, 0.0f);
}

}  // namespace refine_resolution_test

}  // namespace refine
