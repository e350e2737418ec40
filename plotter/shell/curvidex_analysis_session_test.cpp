// The built program on the recording backend, its analysis commands: the
// peak road on FAP.XRA (GSAS data, the fitting range, background and peak
// detection, Start/Repeat Refinement through the fit-parameter dialog to
// the fit, its listing, new input file and drawing, then Load PIK/NEW);
// Profiles > Show and Playing, Tools > Spectral Lines > Enable opening the
// wavelengths for a profile file without K-beta, and Settings; Summation,
// a region inserted and deleted, Sorting and Delete, the last one emptying
// the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "korv_test_files.h"
#include "korv_test_shell.h"

namespace curvidex_analysis_session_test {

namespace fs = std::filesystem;

// The preferences naming the console build of the refinement program, run
// without a terminal of its own ("env" as the prefix); by default the
// windowed build runs, and console programs in an xterm.
const std::string console_refinement = "menu 40033\nset 1563 pv2k\nset 1576 env\nbutton 1\nbutton 2\n";

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A work folder with one file of the given folder, and the program run in
// it on a script (arguments after it, environment settings before it); the
// log's text.
struct Program_Run {
  fs::path dir, home, work;
  Program_Run(const std::string& tag, const std::string& from, const std::string& file) {
    dir = korv::test::scratch_directory(tag);
    home = dir / "home";
    work = dir / "work";
    fs::create_directories(home);
    fs::create_directories(work);
    fs::copy_file(from + "/" + file, work / file);
  }
  std::string operator()(const std::string& script, const std::string& args = "",
                         const std::string& environment = "") const {
    korv::test::write_file((dir / "script.txt").string(), script);
    using korv::test::shell_quoted;
    const std::string line = "cd " + shell_quoted(work.string()) + " && HOME=" + shell_quoted(home.string()) + " " +
                             environment + " " + shell_quoted(CURVIDEX_PROGRAM) + " --record " +
                             shell_quoted((dir / "script.txt").string()) + " " +
                             shell_quoted((dir / "log.txt").string()) + " " + args + " > " +
                             shell_quoted((dir / "out.txt").string()) + " 2>&1";
    EXPECT_EQ(std::system(line.c_str()), 0) << korv::test::read_file((dir / "out.txt").string());
    return korv::test::read_file((dir / "log.txt").string());
  }
};

TEST(CurvidexAnalysisSession, FapPeakRoadToADrawnFit) {
  const Program_Run run("curvidex_fit_session", CURVIDEX_EXAMPLES, "FAP.XRA");
  const fs::path& work = run.work;
  const std::string script = "answer ok\n"
                             "menu 40014\nfile " + (work / "FAP.XRA").string() + "\nselect 1002 10\nbutton 1\n"
                             "menu 40138\nmenu 40159\nbutton 1\nmenu 40139\n"
                             "menu 40096\nmenu 40092\nbutton 1\nmenu 40097\n"
                             "menu 40095\n"
                             "menu 40150\nset 1612 10\nbutton 1\nanswer yes\nanswer ok\n"
                             "menu 40005\n";
  const std::string log = run(script);
  EXPECT_EQ(count_of(log, "not yet implemented"), 0u);
  ASSERT_NE(log.find("caption=\"Starting parameters for CWL data profile fitting procedure\""), std::string::npos)
      << log;
  const size_t fitted = log.find("Final   Chi2:");
  ASSERT_NE(fitted, std::string::npos) << log;
  // The listing and the new input file of the fit, named after the data file.
  const std::string listing = korv::test::read_file((work / "FAP_pf.out").string());
  EXPECT_NE(listing.find("Number of cycles:    10"), std::string::npos) << listing.substr(0, 1500);
  fs::path pik;
  for (const auto& e : fs::directory_iterator(work))
    if (e.path().extension() == ".pik" && e.path().filename().string().rfind("FAP-", 0) == 0) pik = e.path();
  ASSERT_FALSE(pik.empty());
  // Drawn after the fit: observed, calculated and difference curves, and a
  // tick per fitted peak.
  const std::string after = log.substr(fitted);
  EXPECT_GE(count_of(after, " polyline "), 3u) << after.substr(0, 3000);
  const size_t peaks_at = listing.find("Number of peaks :");
  ASSERT_NE(peaks_at, std::string::npos);
  const size_t peaks = std::stoul(listing.substr(peaks_at + 17, 8));
  EXPECT_GT(peaks, 20u);
  EXPECT_GE(count_of(after, " line "), peaks);

  // A second run: Load PIK/NEW reads that file into the same dialog, which
  // shows its peak count in the peak grid; Cancel starts no fit.
  fs::remove(work / "FAP_pf.out");
  const std::string again = run("answer ok\nmenu 40014\nfile " + (work / "FAP.XRA").string() +
                                "\nselect 1002 10\nbutton 1\nmenu 40095\nmenu 40224\nfile " + pik.string() +
                                "\nbutton 2\nmenu 40005\n");
  EXPECT_EQ(again.find("Error Reading the PIK file!"), std::string::npos);
  const size_t grid = again.find("grid 1625 ");
  ASSERT_NE(grid, std::string::npos) << again;
  EXPECT_NE(again.find("rows " + std::to_string(peaks), grid), std::string::npos) << again.substr(grid, 300);
  EXPECT_FALSE(fs::exists(work / "FAP_pf.out"));
}

TEST(CurvidexAnalysisSession, ShowPlaySpectralLinesRegionsSortDelete) {
  const Program_Run run("curvidex_views_session", CURVIDEX_PRF_DATA, "lamno3.prf");
  const std::string script =
      "answer ok\n"
      "menu 40102\nmenu 40102\n"  // three profiles
      "menu 40023\ncellcheck 1033 3 2 0\nbutton 1\nbutton 1043\nbutton 2\n"
      "menu 40158\nbutton 1354\nbutton 1348\ntimer 1\nbutton 1349\nbutton 1351\n"
      "menu 40100\nbutton 1332\nbutton 1\n"  // the two copies summed
      "menu 40220\nselect 1712 4\nbutton 1\n"  // no K-beta yet: the dialog opens; Cu
      "menu 40222\nbutton 2\n"
      "menu 40218\n"
      "menu 40090\nbutton 1\n"  // profile 1 is from a profile file: refused
      "answer ok\n"
      "menu 40020\nselect 1020 2\nbutton 1\nanswer ok\nanswer ok\nanswer ok\nanswer ok\n"  // none is DATA: four boxes
      "menu 40162\nbutton 1332\nset 1531 2\nbutton 1529\nbutton 1532\nbutton 1534\nbutton 1533\n"  // y doubled, saved
      "menu 40124\ncheck 1417 0\nset 1418 0\nset 1419 10\nset 1420 20\nbutton 1332\nbutton 1\n"  // x doubled
      "menu 40149\nbutton 1332\nbutton 1\n"  // manual: left to the mouse, no box
      "menu 40036\nset 1716 20\nset 1717 60\nbutton 1\n"  // the plot between 20 and 60 degrees
      "menu 40151\nset 1225 30\nset 1224 32\nbutton 1332\nbutton 1\n"  // a region for every profile
      "menu 40034\ntree 1319 2001\nbutton 1322\nanswer ok\nbutton 1\n"  // the second profile's goes
      "menu 40025\nselect 1020 4\ncell 1290 4 1 4\nbutton 1320\nbutton 1\n"  // the first profile last
      "menu 40037\ncellcheck 1220 2 3 1\nbutton 1\nanswer yes\n"  // it goes
      "menu 40037\nbutton 1409\nbutton 1\nanswer yes\n"  // all go
      "menu 40005\n";
  const std::string log = run(script, "lamno3.prf");
  EXPECT_EQ(count_of(log, "not yet implemented"), 0u) << log;
  EXPECT_NE(log.find("File PRF loaded : lamno3.prf "), std::string::npos) << log;
  EXPECT_NE(log.find("caption=\"Playing control\""), std::string::npos) << log;
  // Enable opened the wavelengths once, Settings once more; the second
  // time on Cu, chosen the first time.
  EXPECT_EQ(count_of(log, "caption=\"Wavelengths for Spectral Lines\""), 2u) << log;
  EXPECT_NE(log.rfind("1.39220"), std::string::npos);
  EXPECT_EQ(count_of(log, "ERROR"), 0u) << log;
  // Sorted, the profile file's profile was third and the only one deleted
  // first: the warning names it alone; then the copies and their sum go.
  EXPECT_NE(log.find("will be delete:\\n\\nlamno3.prf\\n\\nAre"), std::string::npos) << log;
  EXPECT_NE(log.find("will be delete:\\n\\n<copy>\\n<copy>\\n<summation>\\n\\nAre"), std::string::npos) << log;
  EXPECT_NE(log.rfind("part 5 \"none\""), std::string::npos);
  EXPECT_NE(log.find("text=\"Operation not permitted over this profile type\""), std::string::npos) << log;
  EXPECT_NE(log.find("is not of DATA type. It will be ignored"), std::string::npos) << log;
  // The saved shifts and multipliers: every profile doubled once.
  const std::string eff = korv::test::read_file((run.work / "curvidex-2006.eff").string());
  EXPECT_EQ(eff.substr(0, 34), "    1       0.00000       0.50000\n") << eff;
  EXPECT_NE(log.find("id=193 caption=\"Focus\""), std::string::npos) << log;
  EXPECT_NE(log.find("label 1012 \"Focus 2D-plot between exact values of (x,y)\""), std::string::npos) << log;
  // The region tree: the new range third in each profile's list (the file
  // has two); the second profile's first deleted, the new one moves up.
  EXPECT_NE(log.find("node 4003 in 4000 \"( 3)     30.0000 /     32.0000\""), std::string::npos) << log;
  EXPECT_NE(log.find("add 2002 in 2000 \"( 2)     30.0000 /     32.0000\""), std::string::npos) << log;
  EXPECT_NE(log.find("No   1 of profile: <copy> ?"), std::string::npos) << log;
}

// Run Pravelin and Run Radialix on stand-ins of the suite's programs (in
// the folder named by PRAVELIN): the argument lists they get, the profile
// file they leave loaded as the only profile; a failed run keeps the
// profile loaded before.
// Run Pravelin on a job with data asks for the data file with the
// refinement's own kinds of data file.
TEST(CurvidexAnalysisSession, RunPravelinAsksForTheDataFileByItsKinds) {
  const Program_Run run("curvidex_runs_filter", CURVIDEX_PRF_DATA, "lamno3.prf");
  korv::test::write_file((run.work / "job.pcr").string(), "COMM job\n!Job Npr Nph\n    0   5   1\n");
  const std::string log = run("answer ok\nmenu 40135\nfile " + (run.work / "job.pcr").string() +
                                  "\nanswer cancel\nanswer ok\nmenu 40005\n",
                              "lamno3.prf", "PRAVELIN=" + korv::test::shell_quoted(run.work.string()));
  EXPECT_NE(log.find("filter=\"Input DAT INT Files|*.dat; *.xy; *.xys; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|\""),
            std::string::npos)
      << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
}

TEST(CurvidexAnalysisSession, RefinementAndPdfRunsLoadTheirProfile) {
  const Program_Run run("curvidex_runs_session", CURVIDEX_PRF_DATA, "lamno3.prf");
  const fs::path& work = run.work;
  korv::test::write_file((work / "job.pcr").string(), "COMM job\n!Job Npr Nph\n   -3   5   1\n");
  korv::test::write_file((work / "Si.klf").string(), "TITLE Si\n");
  const std::string copy = "cp " + korv::test::shell_quoted((work / "lamno3.prf").string()) + " ";
  korv::test::write_file((work / "pv2k").string(), "#!/bin/sh\nprintf '%s\\n' \"$@\" > pv2k.args\n" + copy +
                                                        "\"$1.prf\"\n");
  korv::test::write_file((work / "Pairdist").string(),
                         "#!/bin/sh\nprintf '%s\\n' \"$@\" > pairdist.args\nexit 3\n");
  for (const char* f : {"pv2k", "Pairdist"})
    fs::permissions(work / f, fs::perms::owner_all, fs::perm_options::add);
  fs::copy_file(work / "lamno3.prf", work / "old.prf");
  const std::string log = run("answer ok\n" + console_refinement + "menu 40102\n"  // two profiles before
                              "menu 40135\nfile " + (work / "job.pcr").string() + "\n"
                              "menu 40207\nfile " + (work / "Si.klf").string() + "\nanswer ok\nanswer ok\nanswer ok\n"
                              "menu 40213\nset 1709 5.431 5.431 5.431 90 90 90\nset 1373 F d -3 m\n"
                              "set 1687 Atom Si1 Si 0.125 0.125 0.125 0.5 1\nset 1707 made.klf\nbutton 1708\n"
                              "answer ok\nanswer ok\nanswer ok\n"
                              "menu 40005\n",
                              "old.prf", "PRAVELIN=" + korv::test::shell_quoted(work.string()));
  EXPECT_EQ(count_of(log, "not yet implemented"), 0u);
  // The job is a calculation (!Job -3): no data argument; the console
  // build's prompt word last.
  EXPECT_EQ(korv::test::read_file((work / "pv2k.args").string()), "job\nlprompt\n");
  // Prepare a KLF file: made.klf written, then Pairdist run on it.
  EXPECT_EQ(korv::test::read_file((work / "pairdist.args").string()), "made.klf\ncalcp\n");
  EXPECT_NE(korv::test::read_file((work / "made.klf").string()).find("Spgr  F d -3 m"), std::string::npos);
  EXPECT_EQ(count_of(log, "Error loading PRF file ..."), 2u) << log;
  // Pairdist ended with status 3: its status named in a box of its own,
  // then the run's failure with the profile file it did not write; the
  // store was emptied for the run, so the plot is empty.
  const size_t status3 = log.find("ended with status 3\"");
  ASSERT_NE(status3, std::string::npos) << log;
  const size_t not_found = log.find("text=\"PRF File not found\"", status3);
  ASSERT_NE(not_found, std::string::npos) << log;
  EXPECT_NE(log.find("text=\"Error loading PRF file ...\"", not_found), std::string::npos) << log;
  const size_t last = log.rfind("part 5 ");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(log.compare(last, 13, "part 5 \"none\""), 0) << log.substr(last, 40);
}

// Run Pravelin with its control-file dialog, or then its data-file dialog,
// cancelled: no run, "Error loading PRF file ..." in a box, the profiles
// loaded before dropped (the store is emptied for the run).  A control or
// data file that does not exist is asked about first ("No" opens the
// dialog again).
TEST(CurvidexAnalysisSession, ACancelledRunSaysSoAndLeavesThePlotEmpty) {
  const Program_Run run("curvidex_runs_cancel", CURVIDEX_PRF_DATA, "lamno3.prf");
  korv::test::write_file((run.work / "job.pcr").string(), "COMM job\n!Job Npr Nph\n    0   5   1\n");
  const std::string job = (run.work / "job.pcr").string(), missing = (run.work / "nojob.pcr").string(),
                    no_data = (run.work / "nodata.xy").string();
  for (const std::string& dialogs :
       {std::string("answer cancel\n"), "file " + job + "\nanswer cancel\n",
        "file " + missing + "\nanswer no\nanswer cancel\n",
        "file " + job + "\nfile " + no_data + "\nanswer no\nanswer cancel\n"}) {
    SCOPED_TRACE(dialogs);
    const std::string log = run("answer ok\nmenu 40135\n" + dialogs + "answer ok\nmenu 40005\n", "lamno3.prf",
                                "PRAVELIN=" + korv::test::shell_quoted(run.work.string()));
    const size_t ran = log.find("<< menu 40135");
    ASSERT_NE(ran, std::string::npos) << log;
    const std::string after = log.substr(ran);
    EXPECT_EQ(count_of(after, "text=\"Error loading PRF file ...\""), 1u) << after;
    EXPECT_EQ(count_of(after, "does not exist. Use this name?"), dialogs.find("answer no") == std::string::npos ? 0u : 1u)
        << after;
    const size_t last = log.rfind("part 5 ");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(log.compare(last, 13, "part 5 \"none\""), 0) << log.substr(last, 40);
  }
}

// A run's profile starts a new plot in its own scattering variable: LaMnO3's
// profile (without its excluded regions) shown in d, then Run Pravelin,
// whose profile file is the same 2theta profile: it is shown in 2theta, as
// in a plot just opened.
TEST(CurvidexAnalysisSession, ARunsProfileIsShownInItsOwnVariable) {
  const Program_Run run("curvidex_run_xspace", CURVIDEX_PRF_DATA, "lamno3.prf");
  const fs::path& work = run.work;
  std::string prf = korv::test::read_file((work / "lamno3.prf").string()), plain;
  {
    std::istringstream in(prf);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      if (n == 3) line = line.substr(0, line.find_last_not_of(' ')) + "0";  // no excluded region
      if (n == 4 || n == 5) continue;  // the two regions
      plain += line + "\n";
    }
  }
  korv::test::write_file((work / "plain.prf").string(), plain);
  korv::test::write_file((work / "job.pcr").string(), "COMM job\n!Job Npr Nph\n   -3   5   1\n");
  korv::test::write_file((work / "pv2k").string(), "#!/bin/sh\ncp " +
      korv::test::shell_quoted((work / "plain.prf").string()) + " \"$1.prf\"\n");
  fs::permissions(work / "pv2k", fs::perms::owner_all, fs::perm_options::add);
  const std::string log = run("answer ok\n" + console_refinement + "menu 40017\nmenu 40135\nfile " +
                                  (work / "job.pcr").string() + "\nmenu 40005\n",
                              "plain.prf", "PRAVELIN=" + korv::test::shell_quoted(work.string()));
  EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0u) << log;
  const size_t d = log.find("<< menu 40017"), ran = log.find("<< menu 40135");
  ASSERT_NE(ran, std::string::npos);
  EXPECT_NE(log.substr(d, ran - d).find("\"d-spacing ("), std::string::npos) << "shown in d before the run";
  const std::string after = log.substr(ran);
  EXPECT_NE(after.find("\"2theta (deg)\""), std::string::npos) << after.substr(0, 3000);
  EXPECT_EQ(after.find("\"d-spacing ("), std::string::npos);
}

// Run Radialix: the plot takes the variable of the profile file Pairdist
// left, with that variable's own axis titles (not the file's legends),
// before the profile is merged; a run whose profile file is missing says
// "PRF File not found" in a box, then "Error loading PRF file ..." in
// another.
TEST(CurvidexAnalysisSession, PdfRunSetsThePlotsVariableFromItsProfile) {
  const Program_Run run("curvidex_pdf_titles", CURVIDEX_PRF_DATA, "lamno3.prf");
  const fs::path& work = run.work;
  // The profile in reciprocal-lattice units: its heading names them, and
  // the reader gives it the legends of that variable.
  std::string prf = korv::test::read_file((work / "lamno3.prf").string()), rlu;
  {
    std::istringstream in(prf);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) rlu += (n == 6 ? " r.l.u.\tYobs\tYcal" : line) + "\n";
  }
  korv::test::write_file((work / "rlu.prf").string(), rlu);
  korv::test::write_file((work / "Rlu.klf").string(), "TITLE Rlu\n");
  korv::test::write_file((work / "Gone.klf").string(), "TITLE Gone\n");
  korv::test::write_file((work / "Pairdist").string(),
                         "#!/bin/sh\n[ \"$1\" = Rlu.klf ] && cp rlu.prf Rlu.prf\nexit 0\n");
  fs::permissions(work / "Pairdist", fs::perms::owner_all, fs::perm_options::add);
  const std::string log = run("answer ok\n" + console_refinement + "menu 40207\nfile " + (work / "Rlu.klf").string() +
                                  "\nmenu 40207\nfile " + (work / "Gone.klf").string() +
                                  "\nanswer ok\nanswer ok\nmenu 40005\n",
                              "", "PRAVELIN=" + korv::test::shell_quoted(work.string()));
  const size_t first = log.find("<< menu 40207"), second = log.find("<< menu 40207", first + 1);
  ASSERT_NE(second, std::string::npos) << log;
  const std::string shown = log.substr(first, second - first), gone = log.substr(second);
  EXPECT_EQ(count_of(shown, "title=\"Error Message\""), 0u) << shown;
  EXPECT_NE(shown.find(" \"r.l.u.\" size="), std::string::npos) << shown.substr(shown.size() > 3000 ? shown.size() - 3000 : 0);
  EXPECT_EQ(shown.find("\"Reciprocal Lattice Units (r.l.u.)\""), std::string::npos);
  const size_t not_found = gone.find("text=\"PRF File not found\"");
  ASSERT_NE(not_found, std::string::npos) << gone;
  EXPECT_NE(gone.find("text=\"Error loading PRF file ...\"", not_found), std::string::npos) << gone;
}

// Once for real: the suite's console refinement program on the LaMnO3
// example (control file, then its GSAS data chosen), and Pairdist on the
// keyword file of silicon made in the keyword-file dialog; each run's
// profile file is loaded and plotted.
TEST(CurvidexAnalysisSession, RealRefinementAndPdfRuns) {
  const Program_Run run("curvidex_real_runs", CURVIDEX_LAMNO3, "lamno3.pcr");
  const fs::path& work = run.work;
  fs::copy_file(std::string(CURVIDEX_LAMNO3) + "/LaMnO3_50k.gsas", work / "LaMnO3_50k.gsas");
  fs::copy_file(std::string(CURVIDEX_LAMNO3) + "/BT1_Cu311.inst", work / "BT1_Cu311.inst");
  const fs::path suite = run.dir / "suite";
  fs::create_directories(suite);
  fs::create_symlink(CURVIDEX_PV2K, suite / "pv2k");
  fs::create_symlink(CURVIDEX_PAIRDIST, suite / "Pairdist");
  const std::string log =
      run("answer ok\n" + console_refinement +
          "menu 40135\nfile " + (work / "lamno3.pcr").string() + "\nfile " + (work / "LaMnO3_50k.gsas").string() +
              "\n"
              "menu 40213\nset 1709 5.431 5.431 5.431 90 90 90\nset 1373 F d -3 m\n"
              "set 1687 Atom Si1 Si 0.125 0.125 0.125 0.5 1\nset 1707 si.klf\nbutton 1708\n"
              "menu 40005\n",
          "", "PRAVELIN=" + korv::test::shell_quoted(suite.string()));
  EXPECT_EQ(count_of(log, "Error loading PRF file"), 0u) << log;
  EXPECT_TRUE(fs::exists(work / "lamno3.prf"));
  EXPECT_TRUE(fs::exists(work / "si.prf"));
  // Both profiles plotted alone: the single-profile mode after each run.
  const size_t pdf = log.find("<< button 1708");
  ASSERT_NE(pdf, std::string::npos);
  EXPECT_NE(log.rfind("part 5 \"single\"", pdf), std::string::npos);
  EXPECT_NE(log.find("part 5 \"single\"", pdf), std::string::npos);
}

// The sequential refinement from the toolbar, for real: dialog 151 with the
// LaMnO3 example's control file chosen, a series of two copies of its GSAS
// data, PRF files kept and the script asked for; the suite's console
// refinement program refines both and keeps a profile file of each; the
// script it wrote is one sh line of the same run.  Nothing is loaded.
TEST(CurvidexAnalysisSession, SequentialRefinementRunsTheSeries) {
  const Program_Run run("curvidex_sequential_run", CURVIDEX_LAMNO3, "lamno3.pcr");
  const fs::path& work = run.work;
  for (const char* f : {"lm1.gsas", "lm2.gsas"})
    fs::copy_file(std::string(CURVIDEX_LAMNO3) + "/LaMnO3_50k.gsas", work / f);
  fs::copy_file(std::string(CURVIDEX_LAMNO3) + "/BT1_Cu311.inst", work / "BT1_Cu311.inst");
  const fs::path suite = run.dir / "suite";
  fs::create_directories(suite);
  fs::create_symlink(CURVIDEX_PV2K, suite / "pv2k");
  const auto start = fs::file_time_type::clock::now();
  const std::string log = run("answer ok\n" + console_refinement +
                              "menu 40161\nbutton 1400\nfile " + (work / "lamno3.pcr").string() + "\n"
                              "set 1407 lm.gsas\nset 1401 1\nset 1402 2\ncheck 1403 1\ncheck 1736 1\nbutton 1\n"
                              "menu 40005\n",
                              "", "PRAVELIN=" + korv::test::shell_quoted(suite.string()));
  EXPECT_EQ(count_of(log, "not yet implemented"), 0u);
  EXPECT_NE(log.find("caption=\"Sequential mode of Pravelin:\""), std::string::npos) << log;
  EXPECT_EQ(count_of(log, "ERROR"), 0u) << log;
  // Each data file refined to its end, its profile kept under its own name.
  const std::string series_log = korv::test::read_file((work / "lamno3.log").string());
  EXPECT_EQ(count_of(series_log, "Normal end, final calculations"), 2u) << series_log.substr(0, 2000);
  for (const char* f : {"lm1.prf", "lm2.prf"}) {
    ASSERT_TRUE(fs::exists(work / f)) << f;
    EXPECT_GE(fs::last_write_time(work / f), start - std::chrono::seconds(1)) << f;
  }
  // The script: one line, pv2k with the run's arguments (the work folder's
  // blank quoted, the numbers right-aligned in six characters).
  const fs::path script = work / "lamno3_PVseq.sh";
  const std::string text = korv::test::read_file(script.string());
  EXPECT_EQ(text, "pv2k seq " + korv::test::shell_quoted((work / "lamno3").string()) +
      " lm.gsas      1      2 Y N N N N\n");
  EXPECT_EQ(std::system(("sh -n " + korv::test::shell_quoted(script.string())).c_str()), 0);
  // Nothing loaded: the title screen's mode stays.
  EXPECT_EQ(log.find("part 5 \"single\""), std::string::npos);
  // Without the program in the suite folder: a box naming it and its setting.
  const fs::path empty = run.dir / "empty";
  fs::create_directories(empty);
  const std::string failed = run("answer ok\n" + console_refinement + "menu 40161\nbutton 1\nanswer ok\nmenu 40005\n", "",
                                 "PRAVELIN=" + korv::test::shell_quoted(empty.string()));
  EXPECT_NE(failed.find("Unable to start " + (empty / "pv2k").string()), std::string::npos) << failed;
  EXPECT_NE(failed.find("Check the setting Pravelin exe (the refinement program, in the suite directory)."),
            std::string::npos)
      << failed;
}

// Options > Select excluded regions in the built program: on the plot
// focused on 20..60 degrees (frame pixels 120..680 of the 800-pixel
// window), a band dragged from pixel 470 back to 400 is the region
// 20 + 40 (px - 120)/560: 40 to 45 degrees, third after the file's two; a
// second band left by the right button adds nothing.
TEST(CurvidexAnalysisSession, ExcludedRegionByTheMouse) {
  const Program_Run run("curvidex_band_session", CURVIDEX_PRF_DATA, "lamno3.prf");
  const std::string log = run("answer ok\n"
                              "menu 40036\nset 1716 20\nset 1717 60\nbutton 1\n"
                              "menu 40110\ndown 1 470 200\nmove 435 300\nmove 400 300\nup 1 400 300\n"
                              "menu 40034\nbutton 1\n"
                              "menu 40110\ndown 1 50 200\nmove 435 300\ndown 3 435 300\n"
                              "menu 40034\nbutton 1\n"
                              "menu 40005\n",
                              "lamno3.prf");
  EXPECT_EQ(count_of(log, "ERROR"), 0u) << log;
  // The band follows the pointer in exclusive-or over the frame's height.
  EXPECT_NE(log.find("rectangle 435,425 470,75 outline colour=65535 mode=xor"), std::string::npos) << log;
  EXPECT_NE(log.find("rectangle 400,425 470,75 outline colour=65535 mode=xor"), std::string::npos);
  // Started at a negative 2theta, left of the frame (x 120..680 of 800),
  // the second band starts at 2theta 0, which lies left of the frame too.
  const size_t second = log.find("<< down 1 50 200");
  ASSERT_NE(second, std::string::npos);
  const size_t band = log.find("rectangle ", second);
  ASSERT_NE(band, std::string::npos);
  const int start_px = std::atoi(log.c_str() + band + 10);
  EXPECT_LT(start_px, 120) << log.substr(band, 80);
  EXPECT_GT(start_px, 50) << log.substr(band, 80);
  EXPECT_NE(log.find(",425 435,75 outline colour=65535 mode=xor", band), std::string::npos) << log.substr(band, 80);
  const std::string region = "node 1003 in 1000 \"( 3)     40.0000 /     45.0000\"";
  EXPECT_EQ(count_of(log, region), 2u) << log;
  EXPECT_EQ(log.find("node 1004 in 1000"), std::string::npos);
  // The command is greyed while the band is chosen and back afterwards.
  const size_t up = log.find("<< up 1 400 300");
  ASSERT_NE(up, std::string::npos);
  EXPECT_NE(log.find("menu-item 0 40110 \"Select excluded regions\" enabled", up), std::string::npos);
}


namespace peaks_saved {

// The peak lines of a written file: the first number of each line that
// holds three numbers.
std::vector<double> positions(const std::string& text) {
  std::vector<double> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    double a = 0, b = 0, c = 0;
    std::string rest;
    if (words >> a >> b >> c && !(words >> rest)) out.push_back(a);
  }
  return out;
}

}  // namespace peaks_saved

// Peak detection > Save peaks: each format through its dialog and file
// dialog.  FAP.XRA's (002) line: for a = 9.37172, c = 6.88587 A, d = c/2 =
// 3.4429 A and Cu K-alpha1 (1.54060 A) puts it at 2theta = 25.856 deg, less
// the pattern's zero shift of 0.05 deg.  After each indexing format a box
// "Running ..." asks whether to run the program; Yes starts it by its name
// (found on the PATH) and waits for it: DICVOL06 here sleeps before it
// writes its arguments, which are there when the session ends.  One that
// cannot be started (TREOR90, ITO15) is named in a box; ITO15's peaks are
// copied to ito_inp.dat first.  Run Ito shows its file dialog, then names
// ITO15 as missing from the suite folder.  Satellites detection opens its
// dialog on a profile file.
TEST(CurvidexAnalysisSession, PeaksSavedForTheOutsidePrograms) {
  const Program_Run run("curvidex_peak_files_session", CURVIDEX_EXAMPLES, "FAP.XRA");
  const fs::path& work = run.work;
  const fs::path bin = run.dir / "bin";
  fs::create_directories(bin);
  korv::test::write_file((bin / "dicvol06").string(), "#!/bin/sh\nsleep 1\nprintf '%s\\n' \"$@\" > dicvol.args\n");
  fs::permissions(bin / "dicvol06", fs::perms::owner_all, fs::perm_options::add);
  const std::string w = work.string() + "/";
  const std::string log =
      run("answer ok\nmenu 40014\nfile " + w + "FAP.XRA\nselect 1002 10\nbutton 1\n"
          "menu 40096\nmenu 40092\nselect 1020 2\nbutton 1\n"  // Cu K-alpha doublets
          "menu 40010\nfile " + w + "fap.peaks\n"
          "menu 40098\nbutton 1\nfile " + w + "fap.dic\nanswer yes\n"
          "menu 40191\nbutton 1\nfile " + w + "fap.inp\nanswer yes\nanswer ok\n"
          "menu 40160\nbutton 1\nfile " + w + "fap.ito\nanswer yes\nanswer ok\n"
          "menu 40177\nbutton 1\nfile " + w + "fap.sat\nanswer yes\nanswer ok\n"
          "menu 40192\nfile " + w + "fap.ito\nanswer ok\n"
          "menu 40097\nmenu 40095\nmenu 40225\nfile " + w + "fap.dic\n"  // peaks off, fit on: Edit PIK-file
          "menu 40005\n",
          "", "PRAVELIN=" + korv::test::shell_quoted(work.string()) + " PATH=" +
          korv::test::shell_quoted(bin.string()) + ":\"$PATH\"");
  EXPECT_EQ(count_of(log, "not yet implemented"), 0u);
  for (const char* caption : {"Input parameters for DICVOL", "Input paramaters for TREOR", "Input parameters for ITO",
                              "Input parameters for PROPSCAN"})
    EXPECT_NE(log.find(std::string("caption=\"") + caption + "\""), std::string::npos) << caption;
  const std::vector<double> found = peaks_saved::positions(korv::test::read_file(w + "fap.peaks"));
  ASSERT_GT(found.size(), 20u);
  EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](double x) { return std::abs(x - 25.806) < 0.05; }));
  const std::string dic = korv::test::read_file(w + "fap.dic");
  EXPECT_NE(dic.find("! WAVE:   1.54060"), std::string::npos) << dic.substr(0, 600);
  EXPECT_EQ(peaks_saved::positions(dic).size(), found.size());
  for (const char* f : {"fap.inp", "fap.ito", "fap.sat"}) EXPECT_TRUE(fs::exists(work / f)) << f;
  // The four questions in their own words and titles.
  for (const char* box : {"title=\"Running DICVOL06\" text=\"Do you want to run DICVOL06?\"",
                          "title=\"Running TREOR90\" text=\"Do you want to run TREOR90?\"",
                          "title=\"Running ITO15\" text=\"Do you want to run ITO15?\"",
                          "title=\"Running Propscan\" text=\"Do you want to run propscan?\""})
    EXPECT_NE(log.find(box), std::string::npos) << box;
  EXPECT_EQ(log.find("Peaks written in"), std::string::npos) << "the status bar says nothing of the saves";
  // DICVOL06 was waited for: its arguments are written when the program has ended.
  EXPECT_EQ(korv::test::read_file(w + "dicvol.args"), w + "fap.dic\n");
  EXPECT_NE(log.find("TREOR90 is not part of this suite, and \\\"treor90\\\" cannot be started"), std::string::npos);
  EXPECT_EQ(count_of(log, "ITO15 is not part of this suite"), 2u) << "after Save and for Run Ito";
  // Run Ito: its file dialog first, then the box naming the missing program.
  const size_t run_ito = log.find("<< menu 40192\n");
  ASSERT_NE(run_ito, std::string::npos);
  EXPECT_LT(log.find("title=\"Run ITO15 program\"", run_ito), log.find("ITO15 is not part of this suite", run_ito))
      << log.substr(run_ito, 1500);
  EXPECT_EQ(korv::test::read_file(w + "ito_inp.dat"), korv::test::read_file(w + "fap.ito"));
  EXPECT_NE(log.find("PROPSCAN is not found: no \\\"propscan\\\" is in the suite folder"), std::string::npos);
  // Edit PIK-file: a file dialog, then the editor on the file.
  EXPECT_NE(log.find("title=\"Select PIK/NEW file to open\" filter=\"Edit PIK/NEW File (*.pik,*.new)|*.pik;*.new|\""),
            std::string::npos);
  EXPECT_NE(log.find("open child 1 \"Curvidex text editor\""), std::string::npos);

  // Satellites on the difference of a profile file: its dialog, then the marks.
  const Program_Run prf("curvidex_satellites_session", CURVIDEX_PRF_DATA, "lamno3.prf");
  const std::string sat = prf("answer ok\nmenu 40096\nmenu 40180\nbutton 1\nmenu 40005\n", "lamno3.prf");
  EXPECT_NE(sat.find("caption=\"Peaks detection condition\""), std::string::npos) << sat.substr(0, 3000);
  EXPECT_EQ(count_of(sat, "not yet implemented"), 0u);
  // peak.aps names the profile file and its format.
  const std::string aps = korv::test::read_file((prf.work / "peak.aps").string());
  EXPECT_EQ(aps.substr(0, aps.find('\n', aps.find('\n') + 1) + 1),
            "! Data file: " + (prf.work / "lamno3.prf").string() + "\n! Format:    PRF\n");
}

// The fit's scrolling "Info Window" (child window 1 here) closes on its
// close request in the program's own loop, then the next fit opens it anew.
TEST(CurvidexAnalysisSession, FitInfoWindowClosesOnItsCloseRequest) {
  const Program_Run run("curvidex_info_window", CURVIDEX_EXAMPLES, "FAP.XRA");
  const std::string fit = "menu 40150\nset 1612 10\nbutton 1\nanswer no\nanswer ok\n";
  const std::string log = run("answer ok\nmenu 40014\nfile " + (run.work / "FAP.XRA").string() +
                              "\nselect 1002 10\nbutton 1\nmenu 40138\nmenu 40159\nbutton 1\nmenu 40139\nmenu 40096\nmenu 40092\n"
                              "button 1\nmenu 40097\nmenu 40095\n" +
                              fit + "close @1\n" + fit + "menu 40005\n");
  ASSERT_NE(log.find("open child 1 \"Info Window\""), std::string::npos) << log.substr(0, 2000);
  const size_t close = log.find("<< close @1\n");
  ASSERT_NE(close, std::string::npos);
  EXPECT_LT(log.find("\nclose child 1\n", close), log.find("\n<< ", close + 3)) << "closed at once";
  EXPECT_NE(log.find("open child", close), std::string::npos) << "the next fit's window";
}

// Waits up to five seconds for a file a program started without waiting
// writes; its text, "" when it did not come.
std::string when_written(const fs::path& file) {
  for (int k = 0; k < 50 && !fs::exists(file); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return fs::exists(file) ? korv::test::read_file(file.string()) : std::string();
}

// Ext. Applications > Run Ito on a chosen file of a subfolder: that folder
// becomes the current one, so ITO15 of the suite folder starts there on
// ito_inp.dat, a copy of the file beside it (an older ito_inp.dat
// replaced), and the start folder gets none; Run Dicvol on a name with
// blanks typed without its extension takes the filter's ".dic" and passes
// the file as one argument, started in the file's folder.  The programs are
// scripts that record what they were given and where, so the program's own
// start routine is the one used.
TEST(CurvidexAnalysisSession, RunItoCopiesItsInputAndRunDicvolTakesTheFile) {
  const Program_Run run("curvidex_run_ito", CURVIDEX_EXAMPLES, "FAP.XRA");
  const fs::path& work = run.work;
  const fs::path sub = work / "ito peaks";
  fs::create_directories(sub);
  const fs::path suite = run.dir / "suite";
  fs::create_directories(suite);
  korv::test::write_file((suite / "ito15").string(),
                         "#!/bin/sh\nprintf '%s|' \"$@\" > ito.args\ncat ito_inp.dat >> ito.args\n");
  korv::test::write_file((suite / "dicvol06").string(), "#!/bin/sh\nprintf '%s|' \"$@\" > dicvol.args\n");
  for (const char* p : {"ito15", "dicvol06"}) fs::permissions(suite / p, fs::perms::owner_all, fs::perm_options::add);
  korv::test::write_file((sub / "fap peaks.ito").string(), "FAP peaks for ITO\n 25.806 100.0\n");
  korv::test::write_file((sub / "ito_inp.dat").string(), "an older input, longer than the new one\n\n\n");
  korv::test::write_file((work / "fap peaks.dic").string(), "FAP peaks for DICVOL\n");
  const std::string w = work.string() + "/";
  const std::string log = run("answer ok\nmenu 40192\nfile " + (sub / "fap peaks.ito").string() + "\nmenu 40188\nfile " +
                                  w + "fap peaks\nmenu 40005\n",
                              "", "PRAVELIN=" + korv::test::shell_quoted(suite.string()));
  EXPECT_NE(log.find("title=\"Run ITO15 program\" filter=\"Select ITO15 file (*.ito)|*.ito|\""), std::string::npos)
      << log.substr(0, 3000);
  EXPECT_EQ(when_written(sub / "ito.args"), "ito_inp.dat|FAP peaks for ITO\n 25.806 100.0\n");
  EXPECT_EQ(korv::test::read_file((sub / "ito_inp.dat").string()), "FAP peaks for ITO\n 25.806 100.0\n");
  EXPECT_FALSE(fs::exists(work / "ito_inp.dat"));
  EXPECT_EQ(when_written(work / "dicvol.args"), w + "fap peaks.dic|");
}

// The lines a started program appends to a file, once there are n of them
// (the programs run on while the plotter goes on), sorted.
std::vector<std::string> lines_when_written(const fs::path& file, size_t n) {
  std::vector<std::string> lines;
  for (int k = 0; k < 50; ++k) {
    lines.clear();
    if (fs::exists(file)) {
      std::istringstream in(korv::test::read_file(file.string()));
      for (std::string l; std::getline(in, l);) lines.push_back(l);
    }
    if (lines.size() >= n) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Help > the suite's HTML page and its news, with the suite as it is
// built: the pages handed to the web navigator are there.
TEST(CurvidexAnalysisSession, HelpPagesOfTheSuiteAreInstalled) {
  const Program_Run run("curvidex_help_pages", CURVIDEX_EXAMPLES, "FAP.XRA");
  const fs::path bin = run.dir / "bin";
  fs::create_directories(bin);
  korv::test::write_file((bin / "firefox").string(), "#!/bin/sh\nprintf '%s\\n' \"$@\" >> firefox.args\n");
  fs::permissions(bin / "firefox", fs::perms::owner_all, fs::perm_options::add);
  const std::string log = run("answer ok\nmenu 40084\nmenu 40156\nmenu 40005\n", "",
                              "PRAVELIN=" + korv::test::shell_quoted(CURVIDEX_SUITE_DIR) + " PATH=" +
                                  korv::test::shell_quoted(bin.string()) + ":\"$PATH\"");
  const std::vector<std::string> pages = lines_when_written(run.work / "firefox.args", 2);
  ASSERT_EQ(pages.size(), 2u) << log;
  for (const std::string& page : pages) EXPECT_TRUE(fs::is_regular_file(page)) << page;
}

// Help > the suite's documents: each in its viewer (the text editor or the
// web navigator, firefox by default, here scripts on the PATH that record their arguments) on
// the file of the suite's Docs folder, whether or not the file is there.
TEST(CurvidexAnalysisSession, HelpDocumentsOpenInTheirViewers) {
  const Program_Run run("curvidex_help_documents", CURVIDEX_EXAMPLES, "FAP.XRA");
  const fs::path& work = run.work;
  const fs::path suite = run.dir / "suite", docs = suite / "Docs", bin = run.dir / "bin";
  fs::create_directories(docs);
  fs::create_directories(bin);
  for (const char* p : {"gedit", "firefox"}) {
    korv::test::write_file((bin / p).string(), std::string("#!/bin/sh\nprintf '%s\\n' \"$@\" >> ") + p + ".args\n");
    fs::permissions(bin / p, fs::perms::owner_all, fs::perm_options::add);
  }
  korv::test::write_file((docs / "pravelin.ins").string(), "guide\n");
  korv::test::write_file((docs / "pv_frame.htm").string(), "<html></html>\n");
  const std::string log = run("answer ok\nmenu 40082\nmenu 40084\nmenu 40076\nmenu 40121\nmenu 40156\nmenu 40005\n",
                              "", "PRAVELIN=" + korv::test::shell_quoted(suite.string()) + " PATH=" +
                              korv::test::shell_quoted(bin.string()) + ":\"$PATH\"");
  // The menu items in their texts.
  for (const char* item : {"item 40076 \"Curvidex-2006 news?\"", "item 40082 \"Pravelin user's guide (ASCII)\"",
                           "item 40121 \"PVnews Text Editor\"", "item 40084 \"HTML format\"",
                           "item 40156 \"PVnews HTML\""})
    EXPECT_NE(log.find(item), std::string::npos) << item;
  const std::string d = docs.string() + "/";
  // the documents not there (the news, pv2k.inf, Pravelin_News.htm) too, and no box
  EXPECT_EQ(lines_when_written(work / "gedit.args", 3),
            (std::vector<std::string>{d + "curvidex-2006_news.txt", d + "pravelin.ins", d + "pv2k.inf"}));
  EXPECT_EQ(lines_when_written(work / "firefox.args", 2),
            (std::vector<std::string>{d + "Pravelin_News.htm", d + "pv_frame.htm"}));
  EXPECT_EQ(log.find("does not exist"), std::string::npos) << log;
}

// The page's peak road, step by step as a user takes it: Background >
// Enable, Auto detection, Disabled; Peak detection > Enable, Auto
// detection, Disabled; Profile fitting > Enable, Start/Repeat Refinement;
// each item is enabled when it is chosen, and an edition's detections are
// greyed while another edition is on.  The Cu K-alpha doublet is 1.540599 / 1.544390 A (the
// detection dialog's Cu choice).
TEST(CurvidexAnalysisSession, ReadmePeakRoadItemsAreEnabled) {
  const Program_Run run("curvidex_readme_road", CURVIDEX_EXAMPLES, "FAP.XRA");
  const std::string log = run("answer ok\nmenu 40014\nfile " + (run.work / "FAP.XRA").string() +
                              "\nselect 1002 10\nbutton 1\n"
                              "menu 40138\nmenu 40159\nbutton 1\nmenu 40139\n"
                              "menu 40096\nmenu 40092\nselect 1020 2\nbutton 1\nmenu 40097\n"
                              "menu 40095\nexpect-refused\nmenu 40159\nmenu 40150\nset 1612 10\nbutton 1\nanswer no\n"
                              "answer ok\nmenu 40005\n");
  EXPECT_EQ(count_of(log, "<< menu 40159 (refused: "), 1u) << "Background > Auto detection greyed while fitting";
  // The state each item has when its step is taken: the last menu-item line
  // before the step.
  for (int item : {40138, 40159, 40139, 40096, 40092, 40097, 40095, 40150}) {
    const size_t step = log.find("<< menu " + std::to_string(item));
    ASSERT_NE(step, std::string::npos) << item;
    const size_t state = log.rfind("menu-item 0 " + std::to_string(item) + " ", step);
    ASSERT_NE(state, std::string::npos) << item;
    const std::string line = log.substr(state, log.find('\n', state) - state);
    EXPECT_NE(line.find(" enabled"), std::string::npos) << line;
  }
  EXPECT_NE(log.find("Final   Chi2:"), std::string::npos);
  // The Cu doublet's wavelengths in the fit dialog; ten cycles typed, the
  // fit not continued: the box gives the minimiser's own words, its count
  // of calls in six columns (I6), then the final chi-square.
  EXPECT_NE(log.find("grid 1614 row 1 \"\" \"1.540599\" \"1.544390\" \"0.50000\""), std::string::npos);
  EXPECT_NE(log.find("text=\"Convergence NOT reached: Number of calls to model function with iflag=1 has reached "
                     "    10"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("The fit stopped after"), std::string::npos);
}

// Tools > HKL Gen on the README's lamno3.prf (a profile file whose title
// gives the cell): enabled, it asks for the space group with the file's
// wavelength, 1.54030 A, the "2theta" button selected and enabled.  The
// group and the cell start from P b m n and 5 A edges, whatever the title
// holds (SPGR: -P 2ac 2n; CELL: 5.73294 7.67415 5.53570).  The "TOF"
// button is greyed: a 2theta plot takes no dtt constants.
TEST(CurvidexAnalysisSession, HklGenOnAProfileFileWithItsCell) {
  const Program_Run run("curvidex_hklgen_session", CURVIDEX_PRF_DATA, "lamno3.prf");
  const std::string log = run("answer ok\nexpect-refused\nmenu 40154\nmenu 40096\nmenu 40097\nmenu 40154\nbutton 1\n"
                              "menu 40005\n",
                              "lamno3.prf");
  // greyed as the file is shown; offered again once an edition was left
  const size_t refused = log.find("<< menu 40154");
  ASSERT_NE(refused, std::string::npos);
  const size_t shown = log.rfind("menu-item 0 40154 ", refused);
  ASSERT_NE(shown, std::string::npos);
  EXPECT_NE(log.substr(shown, log.find('\n', shown) - shown).find(" disabled"), std::string::npos);
  EXPECT_NE(log.find("edit 1424 \"\" = \"P b m n\""), std::string::npos) << log;
  EXPECT_EQ(log.find("-P 2ac 2n"), std::string::npos);
  EXPECT_NE(log.find("label 1439 \"P b m n\""), std::string::npos);
  for (const char* field : {"real 1423 \"\" = \"5.00000\"", "real 1425 \"\" = \"5.00000\"",
                            "real 1427 \"\" = \"5.00000\""})
    EXPECT_NE(log.find(field), std::string::npos) << field;
  const size_t step = log.find("<< menu 40154", refused + 1);
  ASSERT_NE(step, std::string::npos);
  const size_t state = log.rfind("menu-item 0 40154 ", step);
  ASSERT_NE(state, std::string::npos);
  EXPECT_NE(log.substr(state, log.find('\n', state) - state).find(" enabled"), std::string::npos);
  const size_t dialog = log.find("id=157", step);
  ASSERT_NE(dialog, std::string::npos) << log.substr(step, 2000);
  EXPECT_NE(log.find("1.54030", dialog), std::string::npos);
  // "2theta" selected and enabled, "TOF" greyed, the group itself not.
  const size_t radio = log.find("  radio 1020 \"\" items \"2theta\"|\"TOF\"(disabled) = 1", dialog);
  ASSERT_NE(radio, std::string::npos) << log.substr(dialog, 1500);
  const std::string radio_line = log.substr(radio, log.find('\n', radio) - radio);
  EXPECT_EQ(radio_line.find(" disabled"), std::string::npos) << radio_line;
}

// The folder of curvidex.dir is where the program works on: File > Open
// takes the bare name FAP.XRA from there, and Exit records it again.
TEST(CurvidexAnalysisSession, BareNameOpensFromTheLastFolder) {
  const Program_Run run("curvidex_bare_name", CURVIDEX_EXAMPLES, "FAP.XRA");
  const fs::path elsewhere = run.dir / "elsewhere";
  fs::create_directories(elsewhere);
  fs::rename(run.work / "FAP.XRA", elsewhere / "FAP.XRA");
  fs::create_directories(run.home / ".pvs");
  korv::test::write_file((run.home / ".pvs" / "curvidex.dir").string(), elsewhere.string() + "\n");
  const std::string log = run("answer ok\nmenu 40014\nfile FAP.XRA\nselect 1002 10\nbutton 1\nmenu 40005\n", "",
                              "PRAVELIN=" + korv::test::shell_quoted(run.work.string()));
  EXPECT_EQ(log.find("File not found"), std::string::npos) << log.substr(0, 3000);
  EXPECT_EQ(log.find("ERROR"), std::string::npos);
  EXPECT_NE(log.find("status 0 part 5 \"single\""), std::string::npos) << "the pattern shown";
  EXPECT_EQ(korv::test::read_file((run.home / ".pvs" / "curvidex.dir").string()), elsewhere.string() + "\n");
}

// A .dat named on the command line is opened after dialog 104 has asked its
// format; a first argument "--format" is taken for the file's name.
TEST(CurvidexAnalysisSession, ADatFileOnTheCommandLineAsksItsFormat) {
  const Program_Run run("curvidex_format_argument", CURVIDEX_EXAMPLES, "FAP.XRA");
  korv::test::write_file((run.work / "calc.dat").string(),
                         "!Calculated pattern of a test\n   10.0000    0.1000   11.1000\n"
                         "  1.0  2.0  3.0  4.0  5.0  6.0  7.0  8.0\n  9.0 10.0 11.0 12.0\n");
  const std::string asked = run("answer ok\nbutton 1\nmenu 40005\n", "calc.dat");
  EXPECT_NE(asked.find("caption=\"Format of the data file\""), std::string::npos) << asked.substr(0, 3000);
  EXPECT_NE(asked.find("status 0 part 5 \"single\""), std::string::npos) << "OK took the preset format\n" << asked;
  const std::string named = run("answer ok\nanswer ok\nmenu 40005\n", "--format FreeFormat calc.dat");
  EXPECT_NE(named.find("ERROR: Unkown Data File format"), std::string::npos) << named.substr(0, 3000);
  EXPECT_EQ(named.find("caption=\"Format of the data file\""), std::string::npos) << named.substr(0, 3000);
}

// Calculations > Profile fitting > Auto detection: ticked, the status line
// says what may follow, and Disabled takes the tick off again.
TEST(CurvidexAnalysisSession, ProfileFittingAutoDetectionIsTickedAndSaysWhatFollows) {
  const Program_Run run("curvidex_fit_auto_detection", CURVIDEX_EXAMPLES, "FAP.XRA");
  const std::string log = run("answer ok\nmenu 40014\nfile " + (run.work / "FAP.XRA").string() +
                              "\nselect 1002 10\nbutton 1\nmenu 40095\nmenu 40194\nmenu 40099\nmenu 40005\n");
  const size_t at = log.find("<< menu 40194");
  ASSERT_NE(at, std::string::npos) << log;
  const size_t ticked = log.find("menu-item 0 40194 \"Auto detection\" enabled checkable checked", at);
  const size_t said = log.find("status 0 part 1 \"Insert or delete peaks can be done before fitting procedure\"", at);
  EXPECT_NE(ticked, std::string::npos) << log.substr(at, 2000);
  EXPECT_NE(said, std::string::npos) << log.substr(at, 2000);
  const size_t off = log.find("<< menu 40099", at);
  ASSERT_NE(off, std::string::npos);
  EXPECT_NE(log.find("40194 \"Auto detection\" enabled checkable unchecked", off), std::string::npos);
  EXPECT_EQ(count_of(log, "not yet implemented"), 0u);
}

}  // namespace curvidex_analysis_session_test
