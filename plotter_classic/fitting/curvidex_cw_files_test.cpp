#include "curvidex_cw_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "curvidex_tof_files.h"
#include "curvidex_tof_output.h"

namespace curvidex_cw_files_test {

using namespace curvidex_classic;

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Two jobs: a doublet fit of two peaks, then (Cont = 1) a single-line
// simulation of one peak with a background point below its range.
const char* const two_jobs =
    "FAP doublets\n"
    "! Ang_init   Ang_fin  Nbac Npeak  Ncyc  Inte  Inst  Jobt  Cont Weight Corr Constr  Percent   IRF\n"
    "   25.3000   26.4000     2     2    15     0    10     1     1     0   50      1       20     1  trailing words\n"
    "  1.540560  1.544390\n"
    "   0.5  1\n   0.02 1\n   0.0 0\n   0.0 0\n   0.0 0\n   0.005 1\n   0.0 0\n   0.5 1\n   0.0 0\n"
    "! background\n"
    "  25.3  300.0  1\n  26.4  310.0  1\n"
    "  25.80  5000.0  0.0  0.0   1 1 0 0\n"
    "  26.10  1000.0  0.01 0.0   1 1 1 0\n"
    "second job\n"
    "  30.0  31.0  2  1  10  0  0  4  0  0  0  0  0.0  0\n"
    "  1.54056 1.54439\n"
    "  0.5 1\n 0 0\n 0.01 0\n 0 0\n 0 0\n 0.004 0\n 0 0\n 0.3 0\n 0 0\n"
    "  29.5  100  0\n  31.0  100  0\n"
    "  30.5  200  0  0  0 0 0 0\n";

TEST(CurvidexCwFiles, JobsOfAJobFile) {
  std::vector<CW_Job> jobs;
  std::string error;
  ASSERT_TRUE(cwl_read_job_lines(split(two_jobs), jobs, error)) << error;
  ASSERT_EQ(jobs.size(), 2u);
  const CW_Job& a = jobs[0];
  EXPECT_EQ(a.fit.model.title, "FAP doublets");
  EXPECT_EQ(a.format_code, 1);  // Inst 10
  EXPECT_EQ(a.fit.npeaks, 2);
  EXPECT_EQ(a.fit.LSQ_state.n_params, 9 + 2 + 8);
  EXPECT_TRUE(a.fit.LSQ_conditions.constrained);
  EXPECT_EQ(a.fit.LSQ_conditions.max_cycles, 15);
  EXPECT_FLOAT_EQ(a.fit.model.lambda_ratio, 1.544390f / 1.540560f);
  EXPECT_TRUE(a.fit.model.asymmetry_on);
  EXPECT_TRUE(a.fit.model.asymmetry_single);
  EXPECT_FLOAT_EQ(a.fit.LSQ_state.values(16), 26.10f);
  EXPECT_EQ(a.fit.LSQ_state.codes(18), 1);
  const CW_Job& b = jobs[1];
  EXPECT_EQ(b.fit.model.Jobt, 4);
  EXPECT_EQ(b.fit.LSQ_state.values(1), 0.0f);  // a single line has no ratio
  EXPECT_EQ(b.fit.LSQ_state.codes(1), 0);
  EXPECT_FLOAT_EQ(b.fit.model.Ang_init, 29.5f);  // widened to the background point
  EXPECT_TRUE(b.fit.model.asymmetry_on);  // D_L = 0.01 alone
  EXPECT_FALSE(b.fit.model.asymmetry_single);
}

TEST(CurvidexCwFiles, RefusalsNameTheLine) {
  std::vector<CW_Job> jobs;
  std::string error;
  // A job cut after its first peak line.
  std::vector<std::string> cut = split(two_jobs);
  cut.resize(16);
  EXPECT_FALSE(cwl_read_job_lines(cut, jobs, error));
  EXPECT_EQ(error, " ! Wrong PIK file format: a peak line is missing or unreadable ! (line 17)");
  cut[15] = "  26.4  310.0  one";
  EXPECT_FALSE(cwl_read_job_lines(cut, jobs, error));
  EXPECT_EQ(error, " ! Wrong PIK file format: a background line is missing or unreadable ! (line 16)");
  // 101 background points, 101 peaks, an unknown Inst, an unreadable header.
  const struct {
    const char* header;
    const char* message;
  } cases[] = {
      {"25 26 101 1 10 0 10 1 0 0 0 0 0 0", " ! WARNING: too many background parameters ! (line 2)"},
      {"25 26 2 101 10 0 10 1 0 0 0 0 0 0", " ! WARNING: too many peaks (at most 100) ! (line 2)"},
      {"25 26 -1 1 10 0 10 1 0 0 0 0 0 0", " ! WARNING: negative number of background parameters ! (line 2)"},
      {"25 26 2 -1 10 0 10 1 0 0 0 0 0 0", " ! WARNING: negative number of peaks ! (line 2)"},
      {"25 26 2 1 10 0 7 1 0 0 0 0 0 0", "!  Format non compatible with Curvidex ! (line 2)"},
      {"25 26 two", "! read ain, afin ...: unknown format ! (line 2)"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(cwl_read_job_lines({"title", c.header, "1.5 1.5"}, jobs, error));
    EXPECT_EQ(error, c.message);
  }
  // The wavelength line is read before the count of background points is
  // checked: a file with both faults is refused for its wavelengths.
  EXPECT_FALSE(cwl_read_job_lines({"title", "25 26 101 1 10 0 10 1 0 0 0 0 0 0", "one two"}, jobs, error));
  EXPECT_EQ(error, " ! Wrong PIK file format ! (line 3)");
  // Exactly 100 background points are taken.
  std::vector<std::string> hundred = {"t", "25 26 100 0 10 0 10 2 0 0 0 0 0 0", "1.54 1.54"};
  for (int i = 0; i < 9; ++i) hundred.push_back("0 0");
  for (int i = 0; i < 100; ++i) hundred.push_back(std::to_string(25.0 + 0.01 * i) + " 10 1");
  EXPECT_TRUE(cwl_read_job_lines(hundred, jobs, error)) << error;
  EXPECT_FALSE(cwl_read_job_file("/nonexistent/job.PIK", jobs, error));
}

// A job's values are taken as the file gives them (a negative cycle count
// too: no cycle runs): only a cycle count the report cannot hold, a Lambda1
// of 0 (no doublet ratio) and a Kalpha2/Kalpha1 ratio of -1 are refused; the
// jobs after the first fit the data of the first job's Inst.
TEST(CurvidexCwFiles, JobValuesTakenAsTheyStand) {
  const std::vector<std::string> base = split(two_jobs);
  const struct {
    size_t line;  // 0-based line of two_jobs replaced
    const char* text;
    int param;  // the parameter read back, 0: none
    float value;
  } taken[] = {
      {2, "   25.3000   26.4000     2     2 20000     0    10     1     1     0  150      1     2000     1", 0, 0.0f},
      {2, "  -200.0   200.0     2     2    15     0    10     1     1     0   50      1       20     1", 0, 0.0f},
      {3, "  150.0  160.0", 0, 0.0f},
      {4, "   1.5  1", 1, 1.5f},
      {15, "  190.0  310.0  1", 0, 0.0f},
      {16, "  25.80  5000.0  20.0  -2.0   1 1 0 0", 14, 20.0f},
      {19, "  30.0  31.0  2  1  10  0  7  4  0  0  0  0  0.0  0", 0, 0.0f},
  };
  for (const auto& c : taken) {
    std::vector<std::string> lines = base;
    lines[c.line] = c.text;
    std::vector<CW_Job> jobs;
    std::string error;
    EXPECT_TRUE(cwl_read_job_lines(lines, jobs, error)) << c.text << ": " << error;
    ASSERT_EQ(jobs.size(), 2u) << c.text;
    if (c.param > 0) {
      EXPECT_FLOAT_EQ(jobs[0].fit.LSQ_state.values(c.param), c.value);
    }
    EXPECT_EQ(jobs[1].format_code, 1) << c.text;  // Inst 10 of the first job
  }
  std::vector<CW_Job> jobs;
  std::string error;
  std::vector<std::string> lines = base;
  lines[2] = "   25.3000   26.4000     2     2 20000     0    10     1     1     0  150      1     2000     1";
  ASSERT_TRUE(cwl_read_job_lines(lines, jobs, error)) << error;
  EXPECT_EQ(jobs[0].fit.LSQ_conditions.max_cycles, 20000);
  EXPECT_EQ(jobs[0].fit.LSQ_conditions.corr_threshold, 150);
  EXPECT_FLOAT_EQ(jobs[0].fit.LSQ_conditions.max_change_pct, 2000.0f);
  lines[2] = "   25.3000   26.4000     2     2    -3     0    10     1     1     0   50      1       20     1";
  ASSERT_TRUE(cwl_read_job_lines(lines, jobs, error)) << error;
  EXPECT_EQ(jobs[0].fit.LSQ_conditions.max_cycles, -3);
  lines[3] = "  150.0  160.0";
  ASSERT_TRUE(cwl_read_job_lines(lines, jobs, error)) << error;
  EXPECT_FLOAT_EQ(jobs[0].fit.model.lambda_ratio, 160.0f / 150.0f);
  const struct {
    const char* header;
    const char* wave;
    const char* message;
  } refused[] = {
      {"25 26 2 1 20000001 0 10 1 0 0 0 0 0 0", "1.5 1.5",
       " ! Ncyc above 20000000: the cycle report would not fit in memory ! (line 2)"},
      {"25 26 2 1 10 0 10 1 0 0 0 0 0 0", "0 1.5", " ! Lambda1 = 0: no Lambda2/Lambda1 ratio ! (line 3)"},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(cwl_read_job_lines({"title", c.header, c.wave}, jobs, error)) << c.header;
    EXPECT_EQ(error, c.message);
  }
  // A cycle count of a million is read.
  lines = base;
  lines[2] = "   25.3000   26.4000     2     2  1000000     0    10     1     1     0   50      1       20     1";
  ASSERT_TRUE(cwl_read_job_lines(lines, jobs, error)) << error;
  EXPECT_EQ(jobs[0].fit.LSQ_conditions.max_cycles, 1000000);
  // A negative Ka2/Ka1 ratio is taken as it stands; only -1, where the two
  // lines cancel, is refused.
  lines = base;
  lines[4] = "   -0.2  0";
  ASSERT_TRUE(cwl_read_job_lines(lines, jobs, error)) << error;
  EXPECT_FLOAT_EQ(jobs[0].fit.LSQ_state.values(1), -0.2f);
  lines[4] = "   -1  0";
  EXPECT_FALSE(cwl_read_job_lines(lines, jobs, error));
  EXPECT_EQ(error, " ! The Kalpha2/Kalpha1 ratio must not be -1 (the two lines would cancel) ! (line 5)");
  // The lines read list-directed: commas between the values, r*c repeats.
  lines = base;
  lines[2] = "25.30, 26.40, 2, 2, 20, 0, 10, 1, 1, 0, 50, 1, 20, 1";
  lines[4] = "0.5,0";
  ASSERT_TRUE(cwl_read_job_lines(lines, jobs, error)) << error;
  EXPECT_FLOAT_EQ(jobs[0].fit.model.Ang_fin, 26.4f);
  EXPECT_EQ(jobs[0].fit.LSQ_conditions.max_cycles, 20);
  EXPECT_FLOAT_EQ(jobs[0].fit.LSQ_state.values(1), 0.5f);
}

// A Lambda1 of 0 is refused only where the doublet's ratio Lambda2/Lambda1
// is used (Jobt 1 and 3); a single-line fit or simulation (Jobt 2 and 4) is
// read, its Kalpha2 ratio forced to 0 and unrefined.
TEST(CurvidexCwFiles, ZeroLambda1RefusedOnlyForDoublets) {
  const struct {
    int jobt;
    bool read;
  } cases[] = {{1, false}, {2, true}, {3, false}, {4, true}};
  for (const auto& c : cases) {
    std::vector<std::string> lines = {"zero lambda",
                                      "25 26 2 1 10 0 10 " + std::to_string(c.jobt) + " 0 0 0 0 0 0",
                                      "0 1.54439"};
    for (const char* g : {"0.5 1", "0 0", "0 0", "0 0", "0 0", "0.004 1", "0 0", "0.3 1", "0 0"}) lines.push_back(g);
    for (const char* l : {"25.0 100 1", "26.0 100 1", "25.5 2000 0 0 1 1 0 0"}) lines.push_back(l);
    std::vector<CW_Job> jobs;
    std::string error;
    EXPECT_EQ(cwl_read_job_lines(lines, jobs, error), c.read) << "Jobt " << c.jobt << ": " << error;
    if (c.read) {
      ASSERT_EQ(jobs.size(), 1u);
      EXPECT_FLOAT_EQ(jobs[0].fit.model.Lambda1, 0.0f);
      EXPECT_FLOAT_EQ(jobs[0].fit.LSQ_state.values(1), 0.0f);
      EXPECT_EQ(jobs[0].fit.LSQ_state.codes(1), 0);
      EXPECT_FLOAT_EQ(jobs[0].fit.LSQ_state.values(13), 2000.0f);  // the peak's intensity
    } else {
      EXPECT_EQ(error, " ! Lambda1 = 0: no Lambda2/Lambda1 ratio ! (line 3)");
    }
  }
}

// The refined job file holds values too wide for their columns whole, so
// that it reads back: an Inte of 1234567 (I6) and a range of 123456.5 deg
// (F10.4).
TEST(CurvidexCwFiles, RefinedJobFileHoldsWideValuesWhole) {
  std::vector<std::string> lines = split(two_jobs);
  lines[2] = "   25.3000   123456.5     2     2    15 1234567    10     1     0     0   50      1       20     1";
  std::vector<CW_Job> jobs;
  std::string error;
  ASSERT_TRUE(cwl_read_job_lines(lines, jobs, error)) << error;
  const std::vector<std::string> text = split(cwl_new_file_text(jobs[0], "FAP.XRA", 1.0f));
  EXPECT_EQ(text[2].find('*'), std::string::npos) << text[2];
  std::vector<CW_Job> again;
  ASSERT_TRUE(cwl_read_job_lines(text, again, error)) << error << "\n" << text[2];
  EXPECT_EQ(again[0].fit.model.Inte, 1234567);
  EXPECT_FLOAT_EQ(again[0].fit.model.Ang_fin, 123456.5f);
  EXPECT_EQ(again[0].fit.LSQ_conditions.max_cycles, 15);
  EXPECT_EQ(again[0].fit.npeaks, 2);
}

TEST(CurvidexCwFiles, RefinedJobFileReadsBack) {
  std::vector<CW_Job> jobs;
  std::string error;
  ASSERT_TRUE(cwl_read_job_lines(split(two_jobs), jobs, error));
  const std::string text = cwl_new_file_text(jobs[0], "FAP.XRA", 1.2345f);
  const std::vector<std::string> lines = split(text);
  ASSERT_EQ(lines.size(), 2u + 1 + 1 + 1 + 9 + 2 + 2 + 2 + 2 + 1);
  EXPECT_EQ(lines[0], " => TITLE: FAP.XRA");
  EXPECT_EQ(lines[2], "   25.3000   26.4000     2     2    15     0    10     1     1     0    50      1       20     1");
  EXPECT_EQ(lines[3], "    1.540560    1.544390  <=  Lambda1 & Lambda2");
  EXPECT_EQ(lines[5], "        0.500000     1      <= Kalph2/Kalph1 ratio      &  Flag ");
  EXPECT_EQ(lines[6], "        0.020000     1      <= Asymmetry parameter(S_L) &    \"  ");
  EXPECT_EQ(lines[16], "       25.3000      300.0000     1");
  EXPECT_EQ(lines[21], "     26.100000       1000.00      0.010000      0.000000  1  1  1  0");
  EXPECT_EQ(lines[22], "!  Chi2 =    1.23450    ");
  std::vector<CW_Job> again;
  ASSERT_TRUE(cwl_read_job_lines(lines, again, error)) << error;
  ASSERT_EQ(again.size(), 1u);  // Cont = 1 as written, and no job after it
  for (int m = 1; m <= jobs[0].fit.LSQ_state.n_params; ++m) {
    EXPECT_FLOAT_EQ(again[0].fit.LSQ_state.values(m), jobs[0].fit.LSQ_state.values(m)) << m;
    EXPECT_EQ(again[0].fit.LSQ_state.codes(m), jobs[0].fit.LSQ_state.codes(m)) << m;
  }
}

TEST(CurvidexCwFiles, ProfileFileLayout) {
  std::vector<CW_Job> jobs;
  std::string error;
  ASSERT_TRUE(cwl_read_job_lines(split(two_jobs), jobs, error));
  CW_Fit_Context& f = jobs[0].fit;
  Fit_Points pts;
  pts.n = 3;
  pts.x = korv::Array1<float>(3, 0.0f);
  pts.y = pts.x;
  pts.yc = pts.x;
  const float xs[] = {25.3f, 25.8f, 26.4f}, yo[] = {300.0f, 5300.0f, 310.0f}, yc[] = {301.0f, 5250.0f, 309.0f};
  for (int i = 1; i <= 3; ++i) {
    pts.x(i) = xs[i - 1];
    pts.y(i) = yo[i - 1];
    pts.yc(i) = yc[i - 1];
  }
  korv::Size_CW_Peak_Tables(f.tables, 2);
  f.tables.fwhm(1) = 0.0712f;
  f.tables.eta(1) = 0.5f;
  const std::string text = cwl_plv_text(f, pts, {"FAP doublets", "/data/", "FAP.XRA", 1});
  const std::vector<std::string> l = split(text);
  ASSERT_EQ(l.size(), 10u);
  EXPECT_EQ(l[0], " => TITLE: FAP doublets");
  EXPECT_EQ(l[1], " => Data file name: /data/FAP.XRA");
  EXPECT_EQ(l[4], " => Numb.of.points:         3");
  // D = 300 - 0.2 x 5000 = -700; M = 300 - 0.1 x 5000 = -200; background 300 at 25.3.
  EXPECT_EQ(l[7], "   25.3000    300.00    301.00   -701.00    300.00   25.8000   -200.00    5000.00  0.0712  0.5000");
  EXPECT_EQ(l[9], "   26.4000    310.00    309.00   -699.00    310.00");
  EXPECT_EQ(cwl_file_code("/a/b.c/run"), "cvx");
  EXPECT_EQ(cwl_file_code("/a/FAP.XRA"), "/a/FAP");
  // A title holding "=> TITLE:" stands as it is for a job file's jobs only;
  // a fit started on the plot writes its own head before the plot's title.
  const std::string titled = " => TITLE: FAP run";
  EXPECT_EQ(split(cwl_plv_text(f, pts, {titled, "/data/", "FAP.XRA", 1, true}))[0], titled);
  EXPECT_EQ(split(cwl_plv_text(f, pts, {titled, "/data/", "FAP.XRA", 1, false}))[0], " => TITLE: => TITLE: FAP run");
}

// The profile file of a fit is named after its data file; its lines 2
// and 3 give back the data file with its folder (a drive's colon kept) and
// its format code; a file that does not name them leaves both unchanged.
TEST(CurvidexCwFiles, ProfileFileNameAndTheDataFileItNames) {
  const struct {
    const char* data;
    const char* profile;
  } names[] = {{"/a/FAP.XRA", "/a/FAP_PF.PLV"},
               {"/a/FAP_PF.new", "/a/FAP_PF_PF.PLV"},
               {"FAP.XRA", "FAP_PF.PLV"},
               {"/a/run", "cvx_PF.PLV"},
               {"/a/b.c/run", "cvx_PF.PLV"}};
  for (const auto& n : names) EXPECT_EQ(cwl_plv_file_name(n.data), n.profile) << n.data;

  std::vector<CW_Job> jobs;
  std::string error;
  ASSERT_TRUE(cwl_read_job_lines(split(two_jobs), jobs, error));
  Fit_Points pts;
  pts.n = 1;
  pts.x = pts.y = pts.yc = korv::Array1<float>(1, 25.8f);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "curvidex_plv_names";
  std::filesystem::create_directories(dir);
  const std::string plv = (dir / "FAP_PF.PLV").string();
  const struct {
    const char* folder;
    int format;
  } written[] = {{"/data/", 11}, {"C:\\data\\", 1}};
  for (const auto& w : written) {
    std::ofstream(plv, std::ios::binary) << cwl_plv_text(jobs[0].fit, pts, {"FAP", w.folder, "FAP.XRA", w.format});
    std::string file;
    int format = 0;
    ASSERT_TRUE(cwl_plv_data_file(plv, file, format)) << w.folder;
    EXPECT_EQ(file, std::string(w.folder) + "FAP.XRA");
    EXPECT_EQ(format, w.format);
  }
  std::string file = "kept";
  int format = 7;
  std::ofstream(plv, std::ios::binary) << " => TITLE: FAP\n => Data file name: /data/FAP.XRA\n => Instrm        :\n";
  EXPECT_FALSE(cwl_plv_data_file(plv, file, format));
  std::ofstream(plv, std::ios::binary) << " => TITLE: FAP\n => Data file name:   \n => Instrm        :   11\n";
  EXPECT_FALSE(cwl_plv_data_file(plv, file, format));
  EXPECT_FALSE(cwl_plv_data_file((dir / "none_PF.PLV").string(), file, format));
  EXPECT_EQ(file, "kept");
  EXPECT_EQ(format, 7);
  std::filesystem::remove_all(dir);
}

// The Corr column of the refined job file: 50 for a job started without a
// job file (the mouse's, a search's), until a job file sets another.
TEST(CurvidexCwFiles, CorrelationThresholdOfAJobWithoutAFile) {
  // The n-th value of line 3 of a job file's text.
  const auto header_value = [](const std::string& text, int n) {
    std::istringstream in(split(text).at(2));
    double v = -1.0;
    for (int k = 0; k < n; ++k) in >> v;
    return v;
  };
  CW_Job cw;  // Corr is the 11th value of the constant-wavelength header
  cw.fit.model.Ang_init = 25.0f, cw.fit.model.Ang_fin = 26.0f, cw.fit.model.Nbac = 2;
  cw.fit.LSQ_state.n_params = cw_parameter_count(2, 0);
  EXPECT_EQ(header_value(cwl_new_file_text(cw, "line.xy", 1.0f), 11), 50.0);
  TOF_Job tof;  // the 10th of the time-of-flight header
  tof.fit.model.TOF_init = 56000.0f, tof.fit.model.TOF_fin = 60000.0f, tof.fit.model.Nbac = 2;
  tof.fit.LSQ_state.n_params = tof_parameter_count(2, 0);
  EXPECT_EQ(header_value(tof_new_file_text(tof, "nac.xye"), 10), 50.0);

  // A job file's 0 (the second job of two_jobs) and 25 stay.
  std::vector<CW_Job> jobs;
  std::string error;
  ASSERT_TRUE(cwl_read_job_lines(split(two_jobs), jobs, error)) << error;
  EXPECT_EQ(header_value(cwl_new_file_text(jobs.at(1), "line.xy", 1.0f), 11), 0.0);
  std::vector<TOF_Job> tjobs;
  ASSERT_TRUE(tof_read_job_lines({"NAC", "57000 58600 2 0 20 11 1 0 0 25 0 0", "22598.6", "0 0", "0 0", "0 0",
                                  "0 0", "300 1", "0 0", "56500 40 1", "58700 42 1"},
                                 tjobs, error))
      << error;
  EXPECT_EQ(header_value(tof_new_file_text(tjobs.at(0), "nac.xye"), 10), 25.0);
}

}  // namespace curvidex_cw_files_test
