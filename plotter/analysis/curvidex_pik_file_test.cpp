// The peak-fitting input file: a constant-wavelength and a time-of-flight
// job written and read back, the written lines in their columns, the names
// of the new files (range digits, the TOF counter) and a table of broken
// files, each refused with its message, the values read before it kept.
#include "curvidex_pik_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "curvidex_fit_vectors.h"
#include "curvidex_peak_records.h"
#include "curvidex_test_dir.h"
#include "korv_text.h"

namespace curvidex_pik_file_test {

using namespace curvidex;

std::vector<std::string> lines_of(const std::string& name) {
  std::ifstream in(name);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

void write_file(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

// A constant-wavelength job: 3 background points, 3 peaks, the second unused.
void cw_job() {
  Reset_Peak_Fit_Job();
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  j.x_init = 10.5f;
  j.x_fin = 45.25f;
  j.lambda1 = 1.540599f;
  j.lambda2 = 1.54439f;
  j.ka_ratio = 0.5f;
  j.ka_ratio_flag = 0;
  j.asymmetry[0] = 0.021f;
  j.asymmetry_flags[0] = 1;
  j.asymmetry[1] = 0.013f;
  const float g[6] = {0.0123f, -0.0045f, 0.0067f, 0.0f, 0.35f, 0.0012f};
  for (int i = 0; i < 6; ++i) {
    j.globals[i] = g[i];
    j.global_flags[i] = i < 3 ? 1 : 0;
  }
  Background_Point_Table.count = 3;
  const float bp[3] = {10.5f, 30.0f, 45.25f}, bv[3] = {120.5f, 98.25f, 80.0f};
  for (int b = 1; b <= 3; ++b) {
    Background_Point_Table.position(b) = bp[b - 1];
    Background_Point_Table.value(b) = bv[b - 1];
    j.background_flags(b) = b == 2 ? 0 : 1;
  }
  j.background_count = 3;
  const float pos[3] = {20.123456f, 25.0f, 33.5f}, in[3] = {15000.125f, 10.0f, 2500.5f};
  j.peak_count = 3;
  for (int k = 1; k <= 3; ++k) {
    Fit_Peak& p = j.Fit_Peaks(k);
    p.position = pos[k - 1];
    p.intensity = in[k - 1];
    p.width = 0.001f * k;
    p.shift_eta = -0.01f * k;
    p.used = k == 2 ? 0 : 1;
    p.flags[3] = 1;
  }
  Peak_Fit_Conditions = korv::LSQ_Conditions_Type{};
  Peak_Fit_Conditions.weighting = 0;
  Peak_Fit_Conditions.corr_threshold = 50;
  Peak_Fit_Conditions.constrained = true;
  Peak_Fit_Conditions.max_change_pct = 4.5f;
  j.cycles = 20;
  CW_Build_Parameter_Vector();
}

struct PikFile : curvidex_test_dir::Plotter_Test {
  void SetUp() override {
    Plotter_Test::SetUp();
    start_plotter("", CURVIDEX_RES);
  }
};

// The output name's stem: the data file's name up to its last '.',
// folders and all.
TEST(PikFileNames, TheStemEndsBeforeTheLastDot) {
  EXPECT_EQ(Output_Stem("FAP.XRA"), "FAP");
  EXPECT_EQ(Output_Stem("/data/run.v2/FAP"), "/data/run");  // the dot of the folder
  EXPECT_EQ(Output_Stem("a.b.xy"), "a.b");
  EXPECT_EQ(Output_Stem("plain"), "plain");
  // A name whose only dot is its first character is the stem whole.
  EXPECT_EQ(Output_Stem("./run"), "./run");
  EXPECT_EQ(Output_Stem(".hidden"), ".hidden");
}

TEST_F(PikFile, ConstantWavelengthRoundTrip) {
  cw_job();
  const std::string name = Write_PIK_File_CW(1.2345678f, "fap.xra  ", "A title  ");
  ASSERT_EQ(name, "fap-0105-0452.pik");
  const std::vector<std::string> l = lines_of(name);
  ASSERT_EQ(l.size(), 24u);
  EXPECT_EQ(l[0], "A title");
  EXPECT_EQ(l[1].size(), 92u);
  // F10.4 x 2, then Nbac, Npeak (the used ones), Ncyc, three zeros, weight,
  // correlation, constraint and the percent rounded half away from zero.
  EXPECT_EQ(l[2], "   10.5000   45.2500     3     2    20     0     0     0     0    50     1     5");
  EXPECT_EQ(l[3], "    1.540599    1.544390  <=  Lambda1 & Lambda2");
  EXPECT_EQ(l[5], "      0.500000     0      <= Kalph2/Kalph1 ratio  &  Flag ");
  EXPECT_EQ(l[6], "      0.021000     1      <= Asymmetry-1(S_L)     &    '  ");
  EXPECT_EQ(l[16], "       10.5000      120.5000     1");
  EXPECT_EQ(l[17], "       30.0000       98.2500     0");
  EXPECT_EQ(l[21], "     20.123455     15000.125      0.001000     -0.010000  1  1  1  1");
  EXPECT_EQ(l[22], "     33.500000      2500.500      0.003000     -0.030000  1  1  1  1");
  EXPECT_EQ(l[23], "!  Chi2 =       1.234568");

  // Read back over a changed job: everything the file holds returns.
  Reset_Peak_Fit_Job();
  Background_Point_Table.count = 0;
  Peak_Fit_Conditions = korv::LSQ_Conditions_Type{};
  ASSERT_TRUE(Read_PIK_File(name + "   "));
  const Peak_Fit_Job_Type& j = Peak_Fit_Job;
  EXPECT_EQ(korv::trimmed(j.title), "A title");
  EXPECT_FLOAT_EQ(j.x_init, 10.5f);
  EXPECT_FLOAT_EQ(j.x_fin, 45.25f);
  EXPECT_EQ(j.background_count, 3);
  EXPECT_EQ(j.peak_count, 2);
  EXPECT_EQ(Peak_Table.count, 2);
  EXPECT_EQ(Peak_Fit_Conditions.max_cycles, 20);
  EXPECT_TRUE(Peak_Fit_Conditions.constrained);
  EXPECT_FLOAT_EQ(Peak_Fit_Conditions.max_change_pct, 5.0f);
  EXPECT_FLOAT_EQ(j.lambda2, 1.54439f);
  EXPECT_FLOAT_EQ(j.ka_ratio, 0.5f);
  EXPECT_FLOAT_EQ(j.asymmetry[1], 0.013f);
  EXPECT_FLOAT_EQ(j.globals[4], 0.35f);
  EXPECT_EQ(j.global_flags[2], 1);
  EXPECT_EQ(j.global_flags[3], 0);
  EXPECT_EQ(Background_Point_Table.count, 3);
  EXPECT_FLOAT_EQ(Background_Point_Table.value(2), 98.25f);
  EXPECT_EQ(j.background_flags(2), 0);
  EXPECT_FLOAT_EQ(j.Fit_Peaks(1).position, 20.123455f);
  EXPECT_FLOAT_EQ(j.Fit_Peaks(2).position, 33.5f);
  EXPECT_FLOAT_EQ(j.Fit_Peaks(2).shift_eta, -0.03f);
  EXPECT_EQ(j.Fit_Peaks(2).used, 1);
  EXPECT_TRUE(j.loaded_from_file);

  // Background positions beyond 180: the range digits are not scaled.
  cw_job();
  Peak_Fit_Job.x_init = 1500.7f;
  Peak_Fit_Job.x_fin = 9800.2f;
  Background_Point_Table.position(3) = 9800.2f;
  EXPECT_EQ(Write_PIK_File_CW(1.0f, "run.dat", "t"), "run-1500-9800.pik");
  EXPECT_EQ(Write_PIK_File_CW(1.0f, ".hidden", "t"), ".hidden-1500-9800.pik");  // its only dot first: whole
}

void tof_job() {
  Reset_Peak_Fit_Job();
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  j.x_init = 15000.0f;
  j.x_fin = 42000.5f;
  j.d_to_tof = 22598.59f;
  const float g[6] = {0.7f, 0.3f, 12.5f, 150.25f, 2.0f, 0.0f};
  for (int i = 0; i < 6; ++i) {
    j.globals[i] = g[i];
    j.global_flags[i] = 1;
  }
  Background_Point_Table.count = 2;
  Background_Point_Table.position(1) = 15000.0f;
  Background_Point_Table.value(1) = 1.5f;
  Background_Point_Table.position(2) = 42000.5f;
  Background_Point_Table.value(2) = 0.75f;
  j.background_count = 2;
  j.peak_count = 1;
  Fit_Peak& p = j.Fit_Peaks(1);
  p.position = 31567.25f;
  p.intensity = 88.5f;
  p.width = 1.25f;
  p.shift_alpha = 0.01f;
  p.shift_beta = -0.02f;
  p.shift_eta = 0.0f;
  p.flags[3] = p.flags[4] = 0;
  p.flags[5] = 1;
  Peak_Fit_Conditions = korv::LSQ_Conditions_Type{};
  Peak_Fit_Conditions.corr_threshold = 70;
  TOF_Build_Parameter_Vector();
}

TEST_F(PikFile, TimeOfFlightRoundTripNeverOverwrites) {
  tof_job();
  EXPECT_EQ(Write_PIK_File_TOF(3.5f, "nac.xys", "NAC bank"), "nac.pik");
  EXPECT_EQ(Write_PIK_File_TOF(3.5f, "nac.xys", "NAC bank"), "nac_01.pik");
  EXPECT_EQ(Write_PIK_File_TOF(3.5f, "nac.xys", "NAC bank"), "nac_02.pik");
  const std::vector<std::string> l = lines_of("nac_01.pik");
  ASSERT_EQ(l.size(), 19u);
  EXPECT_EQ(l[1].size(), 95u);
  EXPECT_EQ(l[2], "     15000.0000     42000.5000     2     1    30     0     0     0     0    70     0     0");
  EXPECT_EQ(l[3], "  22598.589844  <=  d to T.O.F. coefficient");
  EXPECT_EQ(l[8], "      150.2500     1      <= Sig-1        &       ");
  EXPECT_EQ(l[17], "    31567.2500       88.5000        1.2500        0.0100       -0.0200        0.0000   1 1 1 0 0 1");
  EXPECT_EQ(l[18], "!  Chi2 =    3.50000    ");

  Reset_Peak_Fit_Job();
  ASSERT_TRUE(Read_PIK_File("nac_02.pik"));
  const Peak_Fit_Job_Type& j = Peak_Fit_Job;
  EXPECT_FLOAT_EQ(j.d_to_tof, 22598.59f);
  EXPECT_FLOAT_EQ(j.globals[3], 150.25f);
  EXPECT_EQ(j.peak_count, 1);
  EXPECT_FLOAT_EQ(j.Fit_Peaks(1).position, 31567.25f);
  EXPECT_FLOAT_EQ(j.Fit_Peaks(1).shift_beta, -0.02f);
  EXPECT_EQ(j.Fit_Peaks(1).flags[5], 1);
  EXPECT_EQ(j.Fit_Peaks(1).flags[4], 0);
  EXPECT_FLOAT_EQ(Background_Point_Table.value(2), 0.75f);
}

// A valid constant-wavelength file from its lines; the test breaks one.
std::string cw_text(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}
std::vector<std::string> cw_lines() {
  return {"! a comment before the title",
          "Title of the job",
          "! Ang_init   Ang_fin  Nbac Npeak  Ncyc   Inte  Inst  Jobt  Cont Weight Corr Constr   Percent",
          "   20.0   40.0   2   1   10   0   0   0   0   0   0   3.0  trailing words",
          "! a comment between value lines",
          "1.5406, 1.5444",
          "0.5 0",
          "0.0 0",
          "0.0 0",
          "0.01 1", "-0.01 1", "0.005 1", "0.0 0", "0.3 0", "0.0 0",
          "15.0 100.0 1",
          "45.0 90.0 1",
          "30.0 1000.0 0.0 0.0 1 1 1 0"};
}

TEST_F(PikFile, ReadsCommentsCommasAndTrailingText) {
  Peak_Fit_Conditions.constrained = true;
  write_file("good.pik", cw_text(cw_lines()));
  ASSERT_TRUE(Read_PIK_File("good.pik"));
  EXPECT_EQ(Peak_Fit_Conditions.corr_threshold, 50);  // 0 becomes 50
  EXPECT_TRUE(Peak_Fit_Conditions.constrained);       // Constr 0 leaves it on
  // Background points beyond the count line's range widen it.
  EXPECT_FLOAT_EQ(Peak_Fit_Job.x_init, 15.0f);
  EXPECT_FLOAT_EQ(Peak_Fit_Job.x_fin, 45.0f);
  EXPECT_FLOAT_EQ(Peak_Fit_Job.lambda2, 1.5444f);
  // CR LF line ends read the same.
  std::string crlf;
  for (const std::string& l : cw_lines()) crlf += l + "\r\n";
  write_file("crlf.pik", crlf);
  ASSERT_TRUE(Read_PIK_File("crlf.pik"));
  EXPECT_EQ(korv::trimmed(Peak_Fit_Job.title), "Title of the job");
}

// Each broken file fails with its message; the values of the lines read
// before the fault stay stored (the job before the read: x_init 10.5, three
// peaks, three background points from 120.5; the file: x_init 20, Nbac 2,
// Npeak 1, background points (15, 100) and (45, 90)).
TEST_F(PikFile, BrokenFilesKeepTheValuesReadBeforeTheFault) {
  struct Case {
    size_t line;  // index in cw_lines(), replaced by text
    std::string text;
    std::string message;
    float x_init;        // Peak_Fit_Job after the read
    int peak_count;
    int table_count;     // Background_Point_Table after the read
    float first_value;
    bool cut = false;  // the file ends before the line instead
  };
  const std::vector<Case> cases = {
      {3, "20.0 40.0 2 1 10 0 0 0 0 0 0", " => Error at reading: tof/2theta_ini, tof/2theta_fin, n_ba, etc !", 10.5f, 3, 3, 120.5f},
      {3, "20.0 40.0 2 301 10 0 0 0 0 0 0 3.0", " => Error: too many peaks: 20.0 40.0 2 301 10 0 0 0 0 0 0 3.0", 10.5f, 3, 3, 120.5f},
      // A negative count of background points is read on: the first
      // background line is then taken as the peak line.
      {3, "20.0 40.0 -1 1 10 0 0 0 0 0 0 3.0", " => Error at reading peak parameter: 15.0 100.0 1", 20.0f, 1, -1, 120.5f},
      {3, "20.0 40.0 121 1 10 0 0 0 0 0 0 3.0", " => Error: too many background parameters !", 20.0f, 1, 3, 120.5f},
      {5, "1.5406", " => Error at reading: Lambda1,Lambda2 or d2tof !", 20.0f, 1, 3, 120.5f},
      {6, "0.5 1.0", " => Error at reading Ka2/Ka1 ratio: 0.5 1.0", 20.0f, 1, 3, 120.5f},
      {7, "", " => Error at reading asymmetry parameter:", 20.0f, 1, 3, 120.5f},
      {11, "0.005 x", " => Error at reading global parameter: 0.005 x", 20.0f, 1, 3, 120.5f},
      // The first background point is stored, the table's count not yet.
      {16, "45.0 90.0", " => Error at reading background parameter: 45.0 90.0", 20.0f, 1, 3, 100.0f},
      // Both points stored and the range widened to the first (15).
      {17, "30.0 1000.0 0.0 0.0 1 1 1", " => Error at reading peak parameter: 30.0 1000.0 0.0 0.0 1 1 1", 15.0f, 1, 2, 100.0f},
      {17, "", " => Error at reading peak parameter: 45.0 90.0 1", 15.0f, 1, 2, 100.0f, true},
      // Without "Ang_init" the file is read as time of flight and its lines
      // no longer match.
      {2, "no header word", " => Error at reading background parameter: 0.0 0", 20.0f, 1, 3, 120.5f},
  };
  for (const Case& c : cases) {
    std::vector<std::string> l = cw_lines();
    if (c.cut)
      l.resize(c.line);
    else
      l[c.line] = c.text;
    write_file("bad.pik", cw_text(l));
    cw_job();
    Peak_Fit_Job.loaded_from_file = false;
    start_plotter("", CURVIDEX_RES);
    EXPECT_FALSE(Read_PIK_File("bad.pik")) << c.message;
    const std::string log = korv::gui::recording_log();
    EXPECT_NE(log.find(c.message), std::string::npos) << c.message << "\n" << log;
    EXPECT_EQ(korv::trimmed(Peak_Fit_Job.title), "Title of the job") << c.message;
    EXPECT_FLOAT_EQ(Peak_Fit_Job.x_init, c.x_init) << c.message;
    EXPECT_EQ(Peak_Fit_Job.peak_count, c.peak_count) << c.message;
    EXPECT_EQ(Background_Point_Table.count, c.table_count) << c.message;
    EXPECT_FLOAT_EQ(Background_Point_Table.value(1), c.first_value) << c.message;
    EXPECT_FALSE(Peak_Fit_Job.loaded_from_file) << c.message;
  }
  // A negative count of peaks is read on: the file reads with no peak line.
  std::vector<std::string> l = cw_lines();
  l[3] = "20.0 40.0 2 -1 10 0 0 0 0 0 0 3.0";
  l.pop_back();
  write_file("no_peaks.pik", cw_text(l));
  EXPECT_TRUE(Read_PIK_File("no_peaks.pik"));
  EXPECT_EQ(Peak_Fit_Job.peak_count, -1);
  EXPECT_EQ(Background_Point_Table.count, 2);
  cw_job();
  EXPECT_FALSE(Read_PIK_File("missing.pik"));
  EXPECT_NE(korv::gui::recording_log().find("ERROR opening the file: missing.pik"), std::string::npos);
  write_file("title_only.pik", "Only a title\n");
  EXPECT_FALSE(Read_PIK_File("title_only.pik"));
  EXPECT_NE(korv::gui::recording_log().find(" => End of pik-file at reading, title in file: title_only.pik"),
            std::string::npos);
  // An endless device (a link to /dev/zero): refused with its name and why
  // before it is opened, the job as it was.
  std::filesystem::remove("endless.pik");
  std::filesystem::create_symlink("/dev/zero", "endless.pik");
  EXPECT_FALSE(Read_PIK_File("endless.pik"));
  EXPECT_NE(korv::gui::recording_log().find("ERROR opening the file: endless.pik (a device, not a regular file)"),
            std::string::npos);
  EXPECT_EQ(Peak_Fit_Job.peak_count, 3);
  std::filesystem::remove("endless.pik");
}

}  // namespace curvidex_pik_file_test
