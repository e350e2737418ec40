// Opening files into the store on real data: the order of a selection, the
// recent list, the format dialog, RIETV and DATA by place, the checks, the
// profile file and its replacement, the extension rule.
#include "curvidex_open_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "curvidex_loader_state.h"
#include "curvidex_profile_store.h"
#include "curvidex_xspace.h"
#include "korv_gui.h"
#include "curvidex_test_dir.h"
#include "korv_gui_recording_test_fixture.h"

namespace curvidex_open_files_test {

using namespace curvidex;
namespace gui = korv::gui;
namespace fs = std::filesystem;

const std::string Data = KORV_TEST_DATA_DIR;

std::string t(const std::string& s) { return std::string(korv::trimmed(s)); }

struct OpenFiles : curvidex_test_dir::Plotter_Test {
  void begin(const std::string& script) {
    ASSERT_NO_FATAL_FAILURE(start_plotter(script, CURVIDEX_RES));
    Current_XSpace = korv::fixed_text("----", 20);
    Mixed_Scat_Vars = false;
    Clear_All_Profiles();
    for (int k = 1; k <= 5; ++k) Recent_Files(k) = korv::fixed_text("-", 200);
    Uniform_Profiles = false;
  }
  static std::string log() { return gui::recording_log(); }
};

void copy(const std::string& from, const std::string& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}
std::string here(const std::string& name) { return (fs::current_path() / name).string(); }

TEST(RecentFiles, TopTradesAndTheFile) {
  for (int k = 1; k <= 5; ++k) Recent_Files(k) = korv::fixed_text("f" + std::to_string(k), 200);
  Add_Recent_File("f3");
  EXPECT_EQ(t(Recent_Files(1)), "f3");
  EXPECT_EQ(t(Recent_Files(3)), "f1");
  EXPECT_EQ(t(Recent_Files(2)), "f2");
  EXPECT_EQ(t(Recent_Files(5)), "f5");
  Add_Recent_File("new");
  EXPECT_EQ(t(Recent_Files(1)), "new");
  EXPECT_EQ(t(Recent_Files(2)), "f3");
  EXPECT_EQ(t(Recent_Files(5)), "f4");  // the old fifth is gone
  Add_Recent_File("new");
  EXPECT_EQ(t(Recent_Files(2)), "f3");

  korv::set_text(Startup_Directory, fs::current_path().string());
  { std::ofstream(Recent_List_File()) << "one\ntwo\n"; }
  for (int k = 1; k <= 5; ++k) Recent_Files(k) = korv::fixed_text("-", 200);
  Read_Recent_List();
  EXPECT_EQ(t(Recent_Files(1)), "one");
  EXPECT_EQ(t(Recent_Files(2)), "two");
  EXPECT_EQ(t(Recent_Files(3)), "-");
  Write_Recent_List();
  std::ifstream in(Recent_List_File());
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all, "one\ntwo\n-\n-\n-\n");
  // A session that opened nothing writes the list too: five "-".
  fs::remove(Recent_List_File());
  for (int k = 1; k <= 5; ++k) Recent_Files(k) = korv::fixed_text("-", 200);
  EXPECT_EQ(Write_Recent_List(), "");
  std::ifstream again(Recent_List_File());
  std::string none((std::istreambuf_iterator<char>(again)), {});
  EXPECT_EQ(none, "-\n-\n-\n-\n-\n");
}

// a.xy, b.xy, c.xy in one selection: c opened first, into place 1.
TEST_F(OpenFiles, SelectionOrderRecentListAndUniform) {
  begin("");
  for (const char* n : {"a.xy", "b.xy", "c.xy"}) copy(Data + "/LaMnO3_50k.xy", here(n));
  const std::string dir = fs::current_path().string();
  std::string sel = dir + '\0' + "a.xy" + '\0' + "b.xy" + '\0' + "c.xy" + '\0' + '\0';
  Open_Data_Files(sel);
  ASSERT_EQ(Profile_Store.nperfiles, 3) << log();
  EXPECT_EQ(t(Profile_Store.profile(1).file_name), "c.xy");
  EXPECT_EQ(t(Profile_Store.profile(3).file_name), "a.xy");
  EXPECT_EQ(t(Profile_Store.profile(1).file_dir), dir);
  EXPECT_EQ(t(Profile_Store.profile(1).format_name), "XYSIGMA");
  EXPECT_EQ(t(Profile_Store.profile(1).kind), "DATA");
  EXPECT_EQ(t(Recent_Files(1)), dir + "/a.xy");
  EXPECT_EQ(t(Recent_Files(2)), dir + "/b.xy");
  EXPECT_EQ(t(Recent_Files(3)), dir + "/c.xy");
  EXPECT_TRUE(Uniform_Profiles);
  EXPECT_EQ(t(Current_XSpace), "2theta");
  // The counts of the example: 3296 points from 3.00 degrees.
  EXPECT_EQ(Profile_Store.pattern(1).npts, 3296);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).x(1), 3.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).y(1), 523.0f);
  Open_Data_Files(here("a.xy"));
  EXPECT_EQ(Profile_Store.nperfiles, 4);
  EXPECT_FALSE(Uniform_Profiles);
}

// The open dialog takes several files at once: the last chosen is opened
// first, each from its folder; one chosen file is one profile.
TEST_F(OpenFiles, TheDialogTakesSeveralFiles) {
  fs::create_directories("two files");
  for (const char* n : {"two files/a.xy", "two files/b.xy"}) copy(Data + "/LaMnO3_50k.xy", here(n));
  begin("files \"" + here("two files/a.xy") + "\" \"" + here("two files/b.xy") + "\"\nfile " + here("two files/a.xy") +
        "\n");
  Open_Data_Files("");
  const std::string dir = here("two files");
  ASSERT_EQ(Profile_Store.nperfiles, 2) << log();
  EXPECT_EQ(t(Profile_Store.profile(1).file_name), "b.xy");
  EXPECT_EQ(t(Profile_Store.profile(2).file_name), "a.xy");
  EXPECT_EQ(t(Profile_Store.profile(1).file_dir), dir);
  EXPECT_EQ(t(Profile_Store.profile(2).file_dir), dir);
  EXPECT_EQ(Profile_Store.pattern(2).npts, 3296);
  EXPECT_NE(log().find("title=\"Select data files to open\""), std::string::npos);
  EXPECT_NE(log().find("filter=\"Input Data File |*.dat;*.xy;*.xys;*.xye;*.gr;*.uxd;*.sub;*.udf;*.csv;*.xrdml;*.bac;"
                       "*.gsa;*.gss;*.sim;*.mdi;*.cif|\""),
            std::string::npos)
      << log();
  EXPECT_NE(log().find("flags=must-exist,multiple"), std::string::npos) << log();
  EXPECT_TRUE(Uniform_Profiles);
  Open_Data_Files("");
  EXPECT_EQ(Profile_Store.nperfiles, 3) << log();
  EXPECT_EQ(t(Profile_Store.profile(3).file_name), "a.xy");
}

// GSAS files need dialog 104; Cancel changes nothing; option 10 is GSAS (CW).
TEST_F(OpenFiles, GsasThroughTheFormatDialog) {
  begin("button 2\nselect 1002 10\nbutton 1\nselect 1002 10\nbutton 1\n");
  Open_Data_Files(Data + "/LaMnO3_50k.gsas");
  EXPECT_EQ(Profile_Store.nperfiles, 0);
  Open_Data_Files(Data + "/LaMnO3_50k.gsas");
  ASSERT_EQ(Profile_Store.nperfiles, 1) << log();
  EXPECT_EQ(Current_Data_Format, 10);
  const Diffraction_Pattern& p = Profile_Store.pattern(1);
  EXPECT_EQ(p.npts, 3296);
  EXPECT_NEAR(p.x(1), 3.0f, 1e-5);
  EXPECT_NEAR(p.x(3296), 3.0f + 3295 * 0.05f, 1e-3);
  EXPECT_FLOAT_EQ(p.y(1), 523.0f);
  EXPECT_EQ(t(Profile_Store.profile(1).format_name), "GSAS");
  Open_Data_Files(Data + "/FAP.XRA");
  ASSERT_EQ(Profile_Store.nperfiles, 2) << log();
  EXPECT_EQ(Profile_Store.pattern(2).npts, 5753);
  EXPECT_NEAR(Profile_Store.pattern(2).x(1), 15.0f, 1e-5);
  EXPECT_NE(log().find("Format of the data file"), std::string::npos);
}

// A calculated profile makes a file RIETV up to place 20, DATA after it.
TEST_F(OpenFiles, RietveldKindByPlace) {
  begin("");
  {
    std::ofstream f(here("calc.xy"));
    f << "XYDATA\n! x y sigma ycalc\n";
    for (int i = 1; i <= 12; ++i) f << 10 + i << " 100 10 0.0000250\n";
  }
  // ycalc 2.5e-5 at points 2 to 10: 2.25e-4 > 1e-4.
  for (int n : {20, 21}) {
    Clear_All_Profiles();
    Profile_Store.nperfiles = n - 1;
    Open_Data_Files(here("calc.xy"));
    ASSERT_EQ(Profile_Store.nperfiles, n) << log();
    EXPECT_EQ(t(Profile_Store.profile(n).kind), n == 20 ? "RIETV" : "DATA") << n;
    EXPECT_EQ(Draw_Ycalc(n), n == 20);
    EXPECT_FALSE(Draw_Bgr(n));  // an XYSIGMA file, not a CIF one
    Profile_Store.nperfiles = 0;
  }
}

// A second file that fails a check ends the selection: the third is never read.
TEST_F(OpenFiles, AFailedFileEndsTheSelection) {
  begin("answer ok\n");
  copy(Data + "/LaMnO3_50k.xy", here("good1.xy"));
  copy(Data + "/LaMnO3_50k.xy", here("good3.xy"));
  { std::ofstream(here("bad2.xy")) << "XYDATA\n! one point\n10.0 5.0\n"; }
  const std::string dir = fs::current_path().string();
  Uniform_Profiles = true;
  Open_Data_Files(dir + '\0' + "good1.xy" + '\0' + "bad2.xy" + '\0' + "good3.xy");
  EXPECT_EQ(Profile_Store.nperfiles, 1) << log();
  EXPECT_EQ(t(Profile_Store.profile(1).file_name), "good3.xy");
  EXPECT_TRUE(Uniform_Profiles);  // the opening ended early
  EXPECT_NE(log().find("ERROR"), std::string::npos);
}

TEST_F(OpenFiles, StoreFullAndExtensions) {
  begin("answer ok\nanswer ok\nanswer ok\nanswer ok\nanswer ok\nanswer ok\nanswer ok\nanswer ok\n");
  copy(Data + "/LaMnO3_50k.xy", here("one.xy"));
  Profile_Store.nperfiles = Max_Profiles - 1;
  Set_XSpace_Titles("2theta");
  Open_Data_Files(here("one.xy"));
  EXPECT_EQ(Profile_Store.nperfiles, Max_Profiles);
  Open_Data_Files(here("one.xy"));
  EXPECT_EQ(Profile_Store.nperfiles, Max_Profiles);
  EXPECT_NE(log().find("The maximum number of profiles has been attained!"), std::string::npos);
  Clear_All_Profiles();
  Open_File_By_Extension("");
  Open_File_By_Extension("noext");
  Open_File_By_Extension("x.abc");
  const std::string l = log();
  EXPECT_NE(l.find("Bad name: len_trim=0"), std::string::npos);
  EXPECT_NE(l.find("Bad name: without extension"), std::string::npos);
  EXPECT_NE(l.find("Unknown file extension"), std::string::npos);
  // The extension as it is written: ".XY" and ".xy" open, ".XYE" and ".Xy" do not.
  const struct {
    const char* name;
    int profiles;
  } cases[] = {{"Upper.XYE", 0}, {"Mixed.Xy", 0}, {"Upper.XY", 1}, {"lower.xy", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clear_All_Profiles();
    copy(Data + "/LaMnO3_50k.xy", here(c.name));
    auto count_of = [](const std::string& text, const std::string& what) {
      size_t n = 0;
      for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
      return n;
    };
    const size_t before = count_of(log(), "Unknown file extension");
    Open_File_By_Extension(here(c.name));
    EXPECT_EQ(Profile_Store.nperfiles, c.profiles) << log();
    EXPECT_EQ(count_of(log(), "Unknown file extension"), before + (c.profiles == 0 ? 1 : 0));
  }
}

void write_tof_prf(const std::string& path) {
  std::ofstream f(path);
  f << "tof\n  1      2     0.00000     0.00000     0.00000  4500.00000     0.00000    0\n     0     0     0\n"
       " T.O.F.\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n"
       "   5000.0000\t 10.0000\t  9.0000\t  1.0000\t  2.0000\n   6000.0000\t 10.0000\t  9.0000\t  1.0000\t  2.0000\n";
}

// The example run's profile file; a second one replaces it after Yes and
// is dropped after No, the store keeping one profile file.  The axis
// titles follow the file read after either answer.
TEST_F(OpenFiles, ProfileFileAndItsReplacement) {
  begin("answer no\nanswer yes\nanswer no\n");
  const std::string prf = std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf";
  const std::string g3 = std::string(CURVIDEX_PRF_DATA) + "/golden_3.prf";
  Open_Prf_File(prf);
  ASSERT_EQ(Profile_Store.nperfiles, 1) << log();
  EXPECT_TRUE(Profile_Store.PRF_Loaded);
  EXPECT_EQ(t(Current_XSpace), "2theta");
  EXPECT_EQ(t(XAxis_Title), "2theta (deg)");
  Open_Prf_File(g3);  // No
  EXPECT_EQ(Profile_Store.nperfiles, 1);
  EXPECT_EQ(t(Profile_Store.profile(1).file_name), "lamno3.prf");
  EXPECT_EQ(t(Recent_Files(1)), g3);
  EXPECT_NE(log().find("The main window contain a PRF profile:"), std::string::npos);
  Profile_Store.ProfilePRFactive = 0;  // lost: found again from the kinds
  Open_Prf_File(g3);  // Yes
  EXPECT_EQ(Profile_Store.nperfiles, 1);
  EXPECT_EQ(t(Profile_Store.profile(1).file_name), "golden_3.prf");
  EXPECT_EQ(Profile_Store.pattern(1).npts, 3);
  write_tof_prf(here("tof.prf"));
  Open_Prf_File(here("tof.prf"));  // No
  EXPECT_EQ(Profile_Store.nperfiles, 1);
  EXPECT_EQ(t(Profile_Store.profile(1).file_name), "golden_3.prf");
  EXPECT_EQ(t(Current_XSpace), "TOF");
  EXPECT_EQ(t(XAxis_Title).rfind("TOF (", 0), 0u) << t(XAxis_Title);
  EXPECT_EQ(t(Recent_Files(1)), here("tof.prf"));
}

// A single-crystal profile file with no reflection line is an empty
// profile: it takes its place without a message.
TEST_F(OpenFiles, AnEmptySingleCrystalProfileFileIsLoaded) {
  begin("");
  {
    std::ofstream f(here("sx0.prf"));
    f << "Title: sx\n Sin(theta)/lambda  Fobs  Fcalc  sigma\n";
  }
  Open_Prf_File(here("sx0.prf"));
  ASSERT_EQ(Profile_Store.nperfiles, 1) << log();
  EXPECT_TRUE(Profile_Store.PRF_Loaded);
  EXPECT_EQ(Profile_Store.pattern(1).npts, 0);
  EXPECT_EQ(t(Profile_Store.profile(1).kind), "PRF");
  EXPECT_EQ(log().find("Error Message"), std::string::npos) << log();
}

// A profile file joins data of another variable without a question: the
// axis titles are the profile file's.
TEST_F(OpenFiles, ProfileFileBesideDataOfAnotherVariable) {
  begin("");
  write_tof_prf(here("tof.prf"));
  copy(Data + "/LaMnO3_50k.xy", here("d.xy"));
  Open_Data_Files(here("d.xy"));
  ASSERT_EQ(Profile_Store.nperfiles, 1);
  Open_Prf_File(here("tof.prf"));
  EXPECT_EQ(Profile_Store.nperfiles, 2) << log();
  EXPECT_TRUE(Profile_Store.PRF_Loaded);
  EXPECT_EQ(Profile_Store.ProfilePRFactive, 2);
  EXPECT_EQ(t(Current_XSpace), "TOF");
  EXPECT_EQ(log().find("Present space: 2theta, file in TOF,"), std::string::npos) << log();
}

// A peak-fitting file that names no scattering variable is in "2Theta", a
// general abscissa (its wavelengths are 1.0, not the pattern's): it is not
// 2theta and no conversion takes it.  One that names "Distance" keeps it.
TEST_F(OpenFiles, APeakFittingFileWithoutItsVariableIsIn2ThetaAndConvertsNot) {
  struct Case {
    const char* line3;
    const char* variable;
  } cases[] = {{"Fitted peaks", "2Theta"}, {"Scattering Variable: Distance", "Distance"}};
  begin("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    Current_XSpace = korv::fixed_text("----", 20);
    Clear_All_Profiles();
    {
      std::ofstream f(here("fit.plv"));
      f << "peaks of a fit\nplvt\n" << c.line3 << "\nNumber of points: 3\nNumber of peaks: 1\n x y yc d bg\n"
        << " 20.0 100.0 98.0 2.0 10.0 20.5 0.0 55.0 0.12 0.5 (1 0 0)\n 21.0 50.0 49.0 1.0 10.0\n 22.0 20.0 21.0 -1.0 10.0\n";
    }
    Open_Prf_File(here("fit.plv"));
    ASSERT_EQ(Profile_Store.nperfiles, 1) << log();
    EXPECT_EQ(t(Profile_Store.pattern(1).scattering_variable), c.variable);
    EXPECT_EQ(t(Current_XSpace), c.variable);
    bool failed = false;
    std::string message(500, ' ');
    Convert_XSpace("d-space", failed, message);
    EXPECT_TRUE(failed);
    EXPECT_EQ(t(message), std::string("Curvidex in unknown xspace : ") + c.variable);
    EXPECT_EQ(t(Current_XSpace), c.variable);
  }
}

// File > Open reads the point records of a peak-fitting file and of a
// pair-distribution file as free-format records: one written over two
// lines is one point.
TEST_F(OpenFiles, PointRecordsWrittenOverTwoLinesAreOnePoint) {
  struct Case {
    const char* name;
    const char* text;
    int npts;
    float x3;
  } cases[] = {
      {"split.plv",
       "peaks of a fit\nplvt\nFitted peaks\nNumber of points: 3\nNumber of peaks: 1\n x y yc d bg\n"
       " 20.0 100.0 98.0 2.0 10.0 20.5 0.0 55.0 0.12 0.5 (1 0 0)\n 21.0 50.0\n 49.0 1.0 10.0\n 22.0 20.0 21.0 -1.0 10.0\n",
       3, 22.0f},
      {"split.prf", "Title: pdf\n# R G(R)\n Points: 3\n R\n G\n 1.0 0.1 0.01\n 0.2\n 1.5 0.3 0.01 0.25\n 2.0 -0.1 0.01 0.0\n",
       3, 2.0f},
  };
  begin("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Current_XSpace = korv::fixed_text("----", 20);
    Clear_All_Profiles();
    std::ofstream(here(c.name)) << c.text;
    Open_Prf_File(here(c.name));
    ASSERT_EQ(Profile_Store.nperfiles, 1) << log();
    ASSERT_EQ(Profile_Store.pattern(1).npts, c.npts);
    EXPECT_FLOAT_EQ(Profile_Store.pattern(1).x(3), c.x3);
  }
}

// The NAC time-of-flight bank as x y sigma, then to d with difC 22598.59
// (POWGEN_2665.instprm) typed into the time-of-flight grid: d = TOF / difC.
TEST_F(OpenFiles, TimeOfFlightToDByDifC) {
  begin("set 1306 22598.5929\nbutton 1328\nbutton 1\n");
  Open_Data_Files(Data + "/NAC_tof.xys");
  ASSERT_EQ(Profile_Store.nperfiles, 1) << log();
  const Diffraction_Pattern& p = Profile_Store.pattern(1);
  ASSERT_EQ(p.npts, 6825);
  EXPECT_EQ(t(Current_XSpace), "TOF");
  EXPECT_DOUBLE_EQ(p.x(1), 6777.081541902f);
  bool failed = true;
  std::string msg(500, ' ');
  Convert_XSpace("d-space", failed, msg);
  ASSERT_FALSE(failed) << t(msg) << log();
  EXPECT_EQ(t(Current_XSpace), "d-space");
  EXPECT_NEAR(p.x(1), 6777.081541902 / 22598.5929, 1e-6);
  EXPECT_NEAR(p.x(6825), 103815.513456395 / 22598.5929, 1e-5);
  EXPECT_EQ(t(p.scattering_variable), "TOF");
}

}  // namespace curvidex_open_files_test
