/*
 * Pins the text of peak-fitting job files and what comes back when they are read. Jobs are built
 * in memory with the two fixtures or taken from a fit state, written into a scratch directory of
 * the test's own, then compared as lines or read back with read_pik_jobs. Fixture values are
 * chosen so that each adjustment by writer or reader shows up as a changed number. The expected
 * strings hold exact column positions, so a change of field width in a writer has to be matched
 * here. Refusals are checked by their whole message, line number included.
 */
#include "curvidex_pik_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "curvidex_cw_files.h"
#include "curvidex_cw_model.h"
#include "curvidex_tof_files.h"
#include "curvidex_tof_model.h"
#include "korv_test_files.h"

namespace curvidex_pik_input_test {

using namespace curvidex_classic;

// A job whose fields do not all survive the trip: Cont 1, Constr 1 and Percent 2.5 come back as 0,
// 0 and 3, and the background positions 5000 and 18500 lie outside the range so that the reader
// widens it.
Peak_Fit_Job tof_job() {
  Peak_Fit_Job j;
  j.tof = true;
  j.x_init = 5000.5f, j.x_fin = 18000.25f;
  j.nbac = 2, j.npeak = 3, j.ncyc = 10, j.inst = 10, j.jobt = 1, j.cont = 1;
  j.weight = 1, j.corr = 40, j.constr = 1, j.percent = 2.5f;
  j.dtt1 = 7460.123456f;
  // The lists get their lengths from tof, nbac and npeak, so these are set first; here 6 + 2 + 6 *
  // 3 = 26 parameters are filled below.
  j.size_lists();
  for (std::size_t i = 1; i < j.par.size(); ++i) {
    // Every parameter differs from its neighbours and the flags alternate 1, 0, 1, so a value read
    // into the wrong slot cannot go unnoticed.
    j.par[i] = 0.1234f * float(i) + 1.0f;
    j.flag[i] = std::int16_t(i % 2);
  }
  j.bac_pos[1] = 5000.0f, j.bac_pos[2] = 18500.0f;
  return j;
}

// Reflections at 30, 40, 50 degrees and so on, with intensities 1000, 2000, 3000 and width shifts
// 0.01, 0.02, 0.03. Only the global parameters, positions and intensities are flagged.
Peak_Fit_Job cw_job(int nbac = 2, int npeak = 3) {
  Peak_Fit_Job j;
  j.x_init = 10.0f, j.x_fin = 80.0f;
  j.nbac = nbac, j.npeak = npeak, j.ncyc = 5, j.inte = 1, j.inst = 0, j.jobt = 1;
  j.lambda1 = 1.540560f, j.lambda2 = 1.544390f;
  j.size_lists();
  const float global[10] = {0, 0.5f, 0.02f, 0.03f, 0.004f, -0.002f, 0.003f, 0.001f, 0.45f, 0.01f};
  for (int g = 1; g <= 9; ++g) j.par[std::size_t(g)] = global[g], j.flag[std::size_t(g)] = 1;
  // Spreads the background positions evenly from 10 to 80 degrees; the max keeps the divisor at 1
  // for a single background, which then sits at 10.
  for (int b = 1; b <= nbac; ++b) j.bac_pos[std::size_t(b)] = 10.0f + 70.0f * float(b - 1) / float(std::max(nbac - 1, 1)),
                                  j.par[std::size_t(9 + b)] = 100.0f + float(b);
  for (int p = 1; p <= npeak; ++p) {
    // Same number as first_peak_parameter() for the first reflection: with two backgrounds it is
    // 12, the next ones start at 16 and 20.
    const std::size_t i = std::size_t(10 + nbac + 4 * (p - 1));
    j.par[i] = 20.0f + 10.0f * float(p), j.par[i + 1] = 1000.0f * float(p), j.par[i + 2] = 0.01f * float(p);
    j.flag[i] = 1, j.flag[i + 1] = 1;
  }
  return j;
}

// Returns the path so that a call can stand directly as the argument of a reader.
std::string write(const korv::test::Scratch_Dir& dir, const std::string& name, const std::vector<std::string>& lines) {
  const std::string path = (dir.path / name).string();
  korv::test::write_lines(path, lines);
  return path;
}

TEST(CurvidexPikFile, TimeOfFlightJobRoundTrip) {
  korv::test::Scratch_Dir dir("pik_tof");
  const Peak_Fit_Job j = tof_job();
  const std::string path = save_as_pelvar_tof_file(j, 3, 10, "sample.dat", dir.path.string());
  const std::vector<std::string> lines = korv::test::read_lines(path);
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0], "TITLE: sample.dat");
  EXPECT_EQ(lines[1], "!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent ");
  // The reflection count and Inst come from the arguments 3 and 10. Percent 2.5 is written as 3,
  // so the half goes up and not to the even 2.
  EXPECT_EQ(lines[2], "      5000.5000     18000.2500     2     3    10    10     1     0     1    40     0     3");
  // The float nearest to 7460.123456 is 7460.123535, as floats of this size lie 1/2048 apart; the
  // digits show the stored value and not a loss in the writer.
  EXPECT_EQ(lines[3], "   7460.123535  <=  d to T.O.F. coefficient");
  EXPECT_EQ(lines[5].substr(14), "     1      <= Global-Alpha &  Flag  ");
  std::vector<Peak_Fit_Job> jobs;
  std::string message;
  ASSERT_TRUE(read_pik_jobs(path, true, jobs, message)) << message;
  ASSERT_EQ(jobs.size(), 1u);
  const Peak_Fit_Job& b = jobs[0];
  EXPECT_EQ(b.title, "TITLE: sample.dat");
  EXPECT_EQ(b.cont, 0);
  EXPECT_EQ(b.constr, 0);
  EXPECT_EQ(b.percent, 3.0f);
  EXPECT_EQ(b.npeak, 3);
  EXPECT_EQ(b.data_file_format, 1);  // Inst 10
  EXPECT_NEAR(b.dtt1, j.dtt1, 1e-6 * j.dtt1);
  EXPECT_EQ(b.x_init, 5000.0f);  // lowered to the first background position
  // Raised from 18000.25 to the last background position, the counterpart of the lowered start.
  EXPECT_EQ(b.x_fin, 18500.0f);
  ASSERT_EQ(b.par.size(), j.par.size());
  for (std::size_t i = 1; i < j.par.size(); ++i) {
    // The largest value is 0.1234 * 26 + 1 = 4.2084; the tolerance is half a unit of the fourth
    // decimal.
    EXPECT_NEAR(b.par[i], j.par[i], 5e-5) << i;
    EXPECT_EQ(b.flag[i], j.flag[i]) << i;
  }
}

TEST(CurvidexPikFile, ConstantWavelengthJobsAsTheFitsWriteThem) {
  korv::test::Scratch_Dir dir("pik_cw");
  Peak_Fit_Job first = cw_job();
  // Cont 1 makes the reader go on to the second job, whose Cont of 0 ends the reading.
  first.cont = 1;
  first.jobt = 4;
  first.bac_pos[1] = 8.0f;  // below Ang_init
  Peak_Fit_Job second = cw_job(1, 1);
  // Comment lines ahead of the title are passed over, even one that contains the word TITLE, and
  // the first plain line becomes the title.
  std::vector<std::string> lines{"! a comment first", "!TITLE as comment", "first job"};
  // pik_cw_lines does not give a title, so each job's title is pushed before its lines.
  for (const std::string& l : pik_cw_lines(first)) lines.push_back(l);
  lines.push_back("second job");
  for (const std::string& l : pik_cw_lines(second)) lines.push_back(l);
  const std::string path = write(dir, "two.pik", lines);
  std::vector<Peak_Fit_Job> jobs;
  std::string message;
  ASSERT_TRUE(read_pik_jobs(path, false, jobs, message)) << message;
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].title, "first job");
  EXPECT_EQ(jobs[1].title, "second job");
  EXPECT_EQ(jobs[0].x_init, 8.0f);
  // Jobt 4: a single wavelength, the Kalpha2 ratio and its flag zeroed.
  EXPECT_EQ(jobs[0].par[1], 0.0f);
  EXPECT_EQ(jobs[0].flag[1], 0);
  // The second job has Jobt 1 and keeps its ratio, which shows that the zeroing goes by job.
  EXPECT_EQ(jobs[1].par[1], 0.5f);
  // The fixture leaves the ratio at 0: the reader derives it as lambda2 / lambda1, about 1.002486.
  EXPECT_NEAR(jobs[0].lambda_ratio, 1.544390 / 1.540560, 1e-6);
  // The fixture leaves this false, so it is the reader that turned it on.
  EXPECT_TRUE(jobs[0].asymmetry);
  // Starts at 4 because number 1 was zeroed for Jobt 4; numbers 2 and 3 are not compared here.
  for (std::size_t i = 4; i < first.par.size(); ++i) EXPECT_NEAR(jobs[0].par[i], first.par[i], 1e-4) << i;
  // The notes after the values are ignored.
  EXPECT_EQ(lines[7].substr(20), " 1      <= Kalph2/Kalph1 ratio      &  Flag ");
}

TEST(CurvidexPikFile, LimitsAndRefusals) {
  korv::test::Scratch_Dir dir("pik_limits");
  struct Case {
    const char* what;
    bool tof;
    int nbac;
    int inst;
    bool cut;  // the last line dropped
    bool ok;
    const char* message;
  };
  const Case cases[] = {
      {"cw 100 background", false, 100, 0, false, true, ""},
      {"cw 101 background", false, 101, 0, false, false, " ! WARNING: too many background parameters ! (line 2)"},
      {"tof 60 background", true, 60, 0, false, true, ""},
      {"tof 61 background", true, 61, 0, false, false, " ! WARNING: too many background parameters ! (line 2)"},
      {"inst 2", false, 2, 2, false, false, "!  Format non compatible with Curvidex ! (line 2)"},
      {"inst 7", true, 2, 7, false, false, "!  Format non compatible with Curvidex ! (line 2)"},
      {"cut short", false, 2, 0, true, false, " ! Wrong PIK file format ! (line 15)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines;
    if (c.tof) {
      Peak_Fit_Job j = tof_job();
      // The lists must be sized again after nbac grows from the fixture's 2 to 60 or 61, as the
      // writer goes through them up to nbac.
      j.nbac = c.nbac, j.npeak = 1, j.size_lists();
      // For time of flight the Inst written is the argument, not the job's own field; the
      // constant-wavelength branch sets the field instead.
      lines = pik_tof_lines(j, 1, c.inst, "x");
    } else {
      Peak_Fit_Job j = cw_job(c.nbac, 1);
      j.inst = c.inst;
      lines = pik_cw_lines(j);
      // The time-of-flight lines already begin with their title, these do not.
      lines.insert(lines.begin(), "title");
    }
    // Remove comment lines so that line numbers count data lines.
    std::vector<std::string> data;
    for (const std::string& l : lines)
      if (l.empty() || l[0] != '!') data.push_back(l);
    if (c.cut) data.pop_back();
    std::vector<Peak_Fit_Job> jobs;
    std::string message;
    EXPECT_EQ(read_pik_jobs(write(dir, "job.pik", data), c.tof, jobs, message), c.ok) << message;
    EXPECT_EQ(message, c.message);
  }
  // Accepted codes are mapped, not passed through: 11 gives 10, while 12 and -1 give the 0 of a
  // refused Inst.
  EXPECT_EQ(pik_data_format(10), 1);
  EXPECT_EQ(pik_data_format(11), 10);
  EXPECT_EQ(pik_data_format(12), 0);
  EXPECT_EQ(pik_data_format(-1), 0);
}

// Copies of the bundled fluorapatite jobs with a value that no field of the
// fit holds (a U of 2^31 - 1 listed in F14.6, an intensity of 1e12 or a
// background height of 2e9 written back in F14.4): each
// refused on its line, naming the value, by the reader of the job list and
// by the fit's own; the file as it was.
TEST(CurvidexPikFile, ValuesBeyondTheFieldsOfTheFitAreRefused) {
  korv::test::Scratch_Dir dir("pik_too_large");
  const std::vector<std::string> fap = korv::test::read_lines(std::string(CURVIDEX_EXAMPLES) + "/fap.pik");
  ASSERT_GE(fap.size(), 32u);
  const struct {
    int line;  // of the file, from 1
    const char* from;
    const char* to;
    // The message quotes the value as spelled in the file, so 3e9 is expected and not 3000000000.
    const char* value;
  } cases[] = {
      {9, " 0 0", " 2147483647 0", "2147483647"},     // U of the (002) job
      {13, " 0.5 1", " -2147483648 1", "-2147483648"},  // Eta0
      {29, " 0 0", " 3e9 0", "3e9"},                   // X of the (102) job
      {15, "  25.30 300 1", "  25.30 2e9 1", "2e9"},   // a background height
      {17, "  25.82 500 0 0  1 1 0 0", "  25.82 1e12 0 0  1 1 0 0", "1e12"},  // an intensity
      {32, "  28.10 500 0 0  1 1 0 0", "  1e7 500 0 0  1 1 0 0", "1e7"},      // a position
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    std::vector<std::string> lines = fap;
    // Stops the test if the bundled file has changed, since the replacement would otherwise land
    // on some other line.
    ASSERT_EQ(lines[static_cast<size_t>(c.line - 1)], c.from);
    lines[static_cast<size_t>(c.line - 1)] = c.to;
    const std::string path = write(dir, "fap.pik", lines);
    std::vector<Peak_Fit_Job> jobs;
    std::string message;
    EXPECT_FALSE(read_pik_jobs(path, false, jobs, message));
    EXPECT_EQ(message, " ! The value " + std::string(c.value) + " does not fit the fields of the fit ! (line " +
                           std::to_string(c.line) + ")");
    // The fit itself takes the value as it stands.
    std::vector<CW_Job> fits;
    std::string why;
    EXPECT_TRUE(cwl_read_job_file(path, fits, why)) << why;
    // Neither reader may write to the file it reads, whether it refuses the job or takes it.
    EXPECT_EQ(korv::test::read_lines(path), lines);
  }
  // The bundled jobs as they are, and values just inside the fields.
  std::vector<Peak_Fit_Job> jobs;
  std::string message;
  EXPECT_TRUE(read_pik_jobs(write(dir, "fap.pik", fap), false, jobs, message)) << message;
  EXPECT_EQ(jobs.size(), 2u);
  std::vector<std::string> inside = fap;
  // Both values fill their field to the last character: 9999999.000000 takes 7 + 1 + 6 = 14 places
  // in F14.6, and 123456789.0000 takes 9 + 1 + 4 = 14 in F14.4.
  inside[8] = " 9999999 0";
  inside[16] = "  25.82 123456789 0 0  1 1 0 0";
  EXPECT_TRUE(read_pik_jobs(write(dir, "fap.pik", inside), false, jobs, message)) << message;
  std::vector<CW_Job> fits;
  EXPECT_TRUE(cwl_read_job_file(write(dir, "fap.pik", inside), fits, message)) << message;
  EXPECT_EQ(fits.size(), 2u);
  // An endless device as the job (a link to /dev/zero): refused with its
  // name and why before it is opened.
  const std::string endless = (dir.path / "endless.pik").string();
  std::filesystem::create_symlink("/dev/zero", endless);
  EXPECT_FALSE(cwl_read_job_file(endless, fits, message));
  EXPECT_EQ(message, "! The job file " + endless + " cannot be read: a device, not a regular file !");
  EXPECT_FALSE(read_pik_jobs(endless, false, jobs, message));
  // This reader says "The file" where the two readers of the fits say "The job file".
  EXPECT_EQ(message, "! The file " + endless + " cannot be read: a device, not a regular file !");
  std::vector<TOF_Job> tof;
  EXPECT_FALSE(tof_read_job_file(endless, tof, message));
  EXPECT_EQ(message, "! The job file " + endless + " cannot be read: a device, not a regular file !");
}

TEST(CurvidexPikFile, CompactConstantWavelengthRecord) {
  korv::test::Scratch_Dir dir("pik_compact");
  const Peak_Fit_Job j = cw_job();
  const std::string path = save_as_pelvar_cwl_file(j, 3, 0, "quartz.dat", dir.path.string());
  const std::vector<std::string> lines = korv::test::read_lines(path);
  ASSERT_EQ(lines.size(), 7u);
  // The fifth integer is the format argument, 0 here, and the sixth is Jobt.
  EXPECT_EQ(lines[1], "   10.0000   80.0000     3     5     1     1     0     1     0     0");
  // Mean FWHM by hand: sqrt(U t2 + V t + W) + Z / cos(theta) + shift over
  // the three reflections at 30, 40, 50 degrees.
  double mean = 0.0;
  for (int p = 1; p <= 3; ++p) {
    // Positions are 2 theta, so they are halved before going to radians. At 30 degrees t = tan(15)
    // = 0.26795, and the width is 0.05245 + 0.00104 + 0.01 = 0.0635.
    const double th = (20.0 + 10.0 * p) * 0.5 * M_PI / 180.0, t = std::tan(th);
    mean += std::sqrt(0.004 * t * t - 0.002 * t + 0.003) + 0.001 / std::cos(th) + 0.01 * p;
  }
  mean /= 3.0;
  // Columns are 12 wide, so offset 72 is the seventh field, the mean width; the tolerance leaves
  // room for six written decimals and float arithmetic.
  EXPECT_NEAR(std::stod(lines[2].substr(72, 12)), mean, 2e-6);
  EXPECT_EQ(lines[2].substr(0, 24), "    1.540560    1.544390");
  // The first 24 columns stay blank because the two wavelengths above them have no flag; the two
  // zeros are the background flags that the fixture leaves unset.
  EXPECT_EQ(lines[3], std::string(24, ' ') + "         0         0       1       1       1       1");
  EXPECT_EQ(lines[4], "     30.000000       1000.00      0.010000      0.000000  1  1  0  0");
}

// A fit state as the dialogs leave it goes whole into the job: a
// constant-wavelength line of FWHM sqrt(W) + shift = 0.2 + 0.1 at 50
// degrees between backgrounds at 45 and 55, and a time-of-flight line read
// back through the reader.
TEST(CurvidexPikFile, FitStatesWrittenAsTheirJobs) {
  korv::test::Scratch_Dir dir("pik_states");
  CW_Fit_Context cw;
  cw.model.Ang_init = 45.0f, cw.model.Ang_fin = 55.0f;
  cw.model.Nbac = 2, cw.model.bkg_pos(1) = 45.0f, cw.model.bkg_pos(2) = 55.0f;
  cw.model.Lambda1 = 1.54056f, cw.model.Lambda2 = 0.0f, cw.model.Jobt = 2, cw.model.Inte = 1;
  cw.npeaks = 1;
  cw.LSQ_conditions.max_cycles = 30;
  // References into the state itself, numbered from 1 like the job's par and flag; with two
  // backgrounds the reflection begins at 9 + 2 + 1 = 12.
  korv::Array1<float>& v = cw.LSQ_state.values;
  korv::Array1<std::int16_t>& c = cw.LSQ_state.codes;
  v(6) = 0.04f, v(8) = 0.45f, c(8) = 1;          // W, Eta0
  v(10) = 101.0f, v(11) = 99.0f, c(10) = c(11) = 1;  // backgrounds
  v(12) = 50.0f, v(13) = 287.4f, v(14) = 0.1f;    // position, intensity, FWHM shift
  c(12) = c(13) = c(14) = 1;
  const std::vector<std::string> lines =
      korv::test::read_lines(save_as_pelvar_cwl_file(pik_job_of(cw), 1, 10, "line.xy", dir.path.string()));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "TITLE: line.xy");
  EXPECT_EQ(lines[1], "   45.0000   55.0000     1    30     1     1    10     2     0     0");
  // After the wavelengths come the two background heights; the last two fields are the mean width
  // and Eta0.
  EXPECT_EQ(lines[2], "    1.540560    0.000000  101.000000   99.000000    0.000000    0.000000    0.300000    0.450000");
  // The width's flag is 1 although W has no code set: the only width term flagged in this state is
  // the reflection's own shift, number 14.
  EXPECT_EQ(lines[3], std::string(24, ' ') + "         1         1       0       0       1       1");
  EXPECT_EQ(lines[4], "     50.000000        287.40      0.100000      0.000000  1  1  1  0");

  TOF_Fit_Context tof;
  tof.model.TOF_init = 56000.0f, tof.model.TOF_fin = 60500.0f, tof.model.Dtt1 = 22600.248f;
  tof.model.Nbac = 2, tof.model.bkg_pos(1) = 56000.0f, tof.model.bkg_pos(2) = 60500.0f;
  tof.npeaks = 1;
  tof.LSQ_conditions.max_cycles = 30, tof.LSQ_conditions.corr_threshold = 50;
  korv::Array1<float>& t = tof.LSQ_state.values;
  t(1) = 0.0517f, t(2) = 0.1121f, t(5) = 11000.0f, tof.LSQ_state.codes(5) = 1;
  // With six globals and two backgrounds the reflection starts at 9, so 57800 is its position and
  // 600000 its intensity.
  t(7) = 400.0f, t(8) = 410.0f, t(9) = 57800.0f, t(10) = 600000.0f, tof.LSQ_state.codes(9) = 1;
  // pik_job_of leaves inst at 0 for time of flight; the 10 passed here is what the file carries.
  const std::string path = save_as_pelvar_tof_file(pik_job_of(tof), 1, 10, "nac_400.xye", dir.path.string());
  std::vector<Peak_Fit_Job> jobs;
  std::string message;
  ASSERT_TRUE(read_pik_jobs(path, true, jobs, message)) << message;
  ASSERT_EQ(jobs.size(), 1u);
  const Peak_Fit_Job& b = jobs[0];
  EXPECT_EQ(b.nbac, 2);
  EXPECT_EQ(b.npeak, 1);
  EXPECT_EQ(b.ncyc, 30);
  EXPECT_EQ(b.corr, 50);
  // Floats near 22600 lie 1/512 apart, so the stored constant can be off by almost 0.001.
  EXPECT_NEAR(b.dtt1, 22600.248, 1e-3);
  EXPECT_EQ(b.bac_pos[2], 60500.0f);
  // Numbers 11 and 12 were not set in the state and have to come back as 0.
  const float want[13] = {0, 0.0517f, 0.1121f, 0, 0, 11000.0f, 0, 400.0f, 410.0f, 57800.0f, 600000.0f, 0, 0};
  for (int i = 1; i <= 12; ++i) EXPECT_NEAR(b.par[std::size_t(i)], want[i], 1e-4) << i;
  EXPECT_EQ(b.flag[5], 1);
  EXPECT_EQ(b.flag[9], 1);
  EXPECT_EQ(b.flag[7], 0);
}

}  // namespace curvidex_pik_input_test
