// The console program on damaged and careless copies of the measured
// fluorapatite job (testdata/fap_first.pcr, testdata/fap.xra): each copy is
// refused with a message that names the file (and the line where it has
// one) and a non-zero exit status, and the user's control and data files
// are byte-identical afterwards.  A copy that is short only where the
// layout allows it runs to its end.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "korv_test_files.h"

namespace pv2k_hostile_test {

namespace fs = std::filesystem;

std::string hostile_fixture(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }

// text with the first occurrence of from replaced (the test fails when the
// bundled file lacks it, so a change of the fixture cannot empty a case).
std::string hostile_replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string hostile_lines(const std::string& text, int n) {
  size_t at = 0;
  for (int i = 0; i < n && at != std::string::npos; ++i) {
    at = text.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  return text.substr(0, at);
}

struct Hostile_Job {
  std::string name;
  std::function<std::string(const std::string&)> pcr;   // the control file from the bundled one
  std::function<std::string(const std::string&)> data;  // the data file from the bundled one
  std::string data_file = "job.dat";                     // the data file's name, given on the command line
  std::string expected;                                  // a text of the screen
  std::string expected_too;                              // a second one (the file named)
  int status = 1;
  std::function<void(const std::string& dir)> prepare;   // more files of the directory
  std::vector<std::string> present_after = {};           // files of the directory the run leaves
  std::vector<std::string> absent_after = {};            // files it removes
  bool unprivileged = false;  // run without the superuser's override of file permissions
};

std::string hostile_same(const std::string& s) { return s; }

// Runs pv2k job <data file> in dir; returns the exit status (-1: killed).
// Unprivileged: the superuser (as tests often run) drops its override of
// file permissions, so that a read-only file is read-only to the run too.
int run_hostile_pv2k(const std::string& dir, const std::string& data_file, bool unprivileged = false) {
  const std::string as = unprivileged && ::geteuid() == 0 ? "setpriv --bounding-set -dac_override,-dac_read_search -- " : "";
  const std::string cmd = "cd \"" + dir + "\" && " + as + "timeout 120 \"" + std::string(PV2K_EXE) + "\" job " +
                          data_file + " < /dev/null > screen.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST(Pv2kHostile, DamagedJobsAreRefusedAndLeaveTheFilesAlone) {
  const std::string pcr0 = korv::test::read_file(hostile_fixture("fap_first.pcr"));
  const std::string dat0 = korv::test::read_file(hostile_fixture("fap.xra"));
  const std::string background = "     600.000       0.000";
  const std::string wavelength = " 1.540500 1.544300  0.50000   70.000";
  const std::string cell = "   9.371724   9.371724   6.885867  90.000000";
  const std::string refined = "      10    !Number of refined parameters";
  const std::string o7 = "O7     O       0.33951  0.25813  0.07064  0.53004   1.00000   0   0   0    0";
  const std::string scale = "  0.10000E-02   0.00000   0.00000   0.00000   0.00000   0.00000       0";
  const std::string widths = "   0.012000  -0.008000   0.004500   0.000000   0.035000   0.000000   0.000000    0";
  auto pcr_with = [](std::string from, std::string to) {
    return [from, to](const std::string& s) { return hostile_replaced(s, from, to); };
  };
  // One line replaced, and the output flags' Pcr 0: the run writes no new control file.
  auto unwritten = [](std::string from, std::string to) {
    return [from, to](const std::string& s) {
      return hostile_replaced(hostile_replaced(s, from, to), "   0   0   1   0   1   0   0   0   0   3  12",
                              "   0   0   1   0   0   0   0   0   0   3  12");
    };
  };
  auto link_to_zero = [](const std::string& file) {
    return [file](const std::string& dir) {
      fs::remove(dir + "/" + file);
      fs::create_symlink("/dev/zero", dir + "/" + file);
    };
  };
  // The LaMnO3 job (examples/lamno3) on its GSAS file (ESD: five pairs of
  // F8.0 a record, CR LF line ends), with record 98 (file line 100) changed.
  const std::string lamno3 = std::string(KORV_EXAMPLES_DIR) + "/lamno3/";
  auto lamno3_pcr = [lamno3](const std::string&) { return korv::test::read_file(lamno3 + "lamno3.pcr"); };
  // the same, not written back (Pcr 0)
  auto lamno3_pcr_kept = [lamno3](const std::string&) {
    return hostile_replaced(korv::test::read_file(lamno3 + "lamno3.pcr"),
                            "   0   0   1   0   1   0   0   0   0   3  12", "   0   0   1   0   0   0   0   0   0   3  12");
  };
  auto lamno3_inst = [lamno3](const std::string& dir) {
    fs::copy_file(lamno3 + "BT1_Cu311.inst", dir + "/BT1_Cu311.inst", fs::copy_options::overwrite_existing);
  };
  auto gsas_line_100 = [lamno3](std::function<std::string(const std::string&)> change) {
    return [lamno3, change](const std::string&) {
      const std::string text = korv::test::read_file(lamno3 + "LaMnO3_50k.gsas");
      size_t at = 0;
      for (int i = 1; i < 100; ++i) at = text.find('\n', at) + 1;
      const size_t end = text.find('\n', at);
      return text.substr(0, at) + change(text.substr(at, end - at)) + text.substr(end);
    };
  };
  const std::vector<Hostile_Job> jobs = {
      // A GSAS record longer than its layout (an eleventh field of 8 columns)
      // or cut in two by a line end is read as its FORMAT reads it (the
      // columns after 80 are not read, a blank field is 0): the run ends.
      {"gsas_extra_field", lamno3_pcr_kept, gsas_line_100([](const std::string& l) { return "     77." + l; }),
       "LaMnO3_50k.gsas", "Normal end, final calculations and writing...", "=> END   Date", 0, lamno3_inst},
      {"gsas_line_end_in_record", lamno3_pcr_kept,
       gsas_line_100([](const std::string& l) { return l.substr(0, 40) + "\r\n" + l.substr(40); }), "LaMnO3_50k.gsas",
       "Normal end, final calculations and writing...", "=> END   Date", 0, lamno3_inst},
      // A count of 2e10 in one record: the run diverges and says so.
      {"gsas_count_2e10", lamno3_pcr, gsas_line_100([](const std::string& l) { return "    2e10" + l.substr(8); }),
       "LaMnO3_50k.gsas", "=> The refinement diverged", "", 1, lamno3_inst},
      // An occupancy of 128 for Mn (0.5 in the file): its share of the site,
      // 25600 %, is listed whole; the run then ends as the failure it is.
      {"mn_occupancy_128",
       [lamno3](const std::string&) {
         return hostile_replaced(korv::test::read_file(lamno3 + "lamno3.pcr"),
                                 "Mn2    MN      0.00000  0.00000  0.50000  0.30000   0.50000",
                                 "Mn2    MN      0.00000  0.00000  0.50000  0.30000       128");
       },
       gsas_line_100([](const std::string& l) { return l; }), "LaMnO3_50k.gsas", "==> Singular matrix!!, problem with", "",
       1, lamno3_inst},
      // A scale factor of 123456789012: the echo of the input in the
      // listing gives it whole (12 columns of the set-up's F12.6 fields); the
      // run's chi-square then overflows and the run ends as a failure.
      {"scale_123456789012",
       [lamno3](const std::string&) {
         return hostile_replaced(korv::test::read_file(lamno3 + "lamno3.pcr"),
                                 "\n   1.0000       0.00000   0.00000   0.00000   0.00000   0.00000       0\n",
                                 "\n   123456789012  0.00000   0.00000   0.00000   0.00000   0.00000       0\n");
       },
       gsas_line_100([](const std::string& l) { return l; }), "LaMnO3_50k.gsas", "Chi2 is not a finite number", "", 1,
       lamno3_inst},
      // The data file named like an output: nothing is written over it.
      {"data_named_summary", hostile_same, hostile_same, "job.sum", "job.sum is named like a file the run writes", "", 1,
       nullptr},
      {"data_named_listing", hostile_same, hostile_same, "job.out", "job.out is named like a file the run writes", "", 1,
       nullptr},
      {"data_named_profile", hostile_same, hostile_same, "job.prf", "job.prf is named like a file the run writes", "", 1,
       nullptr},
      // Values no single-precision real holds, read as such.
      {"background_1e39", pcr_with(background, "      1.0e39       0.000"), hostile_same, "job.dat",
       "not a finite number", "", 1, nullptr},
      {"zero_shift_nan", pcr_with("  0.00000   21.0", "      NaN   21.0"), hostile_same, "job.dat",
       "Please check your input file at line:     22", "", 1, nullptr},
      {"cell_codeword_1e38_not_written_back",
       [](const std::string& s) {
         return hostile_replaced(hostile_replaced(s, "   0   0   1   0   1   0   0   0   0   3  12",
                                                  "   0   0   1   0   0   0   0   0   0   3  12"),
                                 "    91.00000   91.00000  101.00000", "     1.0e38   91.00000  101.00000");
       },
       hostile_same, "job.dat", "Error in a code", "", 1, nullptr},
      // A codeword too wide for the field it is written back in is read: it
      // names a parameter beyond the maximum.
      {"cell_codeword_1e38", pcr_with("    91.00000   91.00000  101.00000", "     1.0e38   91.00000  101.00000"),
       hostile_same, "job.dat", "Error in a code: 0.1000000E+39", "", 1, nullptr},
      // A count no int holds: the message gives it whole, not as stars.
      {"nat_min_int", pcr_with("   7   0   0 0.0 0.0 1.0   0   0   0   0   0      1008.620",
                               "   -2147483648   0   0 0.0 0.0 1.0   0   0   0   0   0      1008.620"),
       hostile_same, "job.dat", " Negative number of atoms: -2147483648 in phase  1", "", 1,
       nullptr},
      // Impossible cells.
      {"zero_angle", pcr_with(cell, "   9.371724   9.371724   6.885867   0.000000"), hostile_same, "job.dat",
       "Impossible cell", "", 1, nullptr},
      {"zero_length", pcr_with(cell, "   9.371724   0.000000   6.885867  90.000000"), hostile_same, "job.dat",
       "Impossible cell", "", 1, nullptr},
      // A start so far off (a = 7 A for 9.37) that the refined scale ends at
      // its floor: the run ends as a failure at the scale whose diagonal is
      // then zero (a singular matrix).
      {"diverged_scale", pcr_with(cell, "   7.000000   7.000000   6.885867  90.000000"), hostile_same, "job.dat",
       "==> Singular matrix!!, problem with Scale_ph1_pat1 no.:", "", 1, nullptr},
      // A refined zero point started at -24 degrees: no peak of the model
      // lies on its observed one, yet the cell stays a cell; a zero of any
      // size is a result, and the run ends normally.
      {"far_zero", unwritten("  0.00000   21.0", "-24.00000   21.0"), hostile_same, "job.dat",
       "Normal end, final calculations and writing...", "", 0, nullptr},
      // Lines cut short read their missing items as zero; the runs below
      // are not written back (Pcr 0), so that the copy stays as it was.  O7
      // with z, Biso and Occ 0 adds nothing and the run goes on; the scale
      // line's other values were zeros, so the fit is that of the whole
      // line; a cell with angles of 0 is no cell.
      {"atom_line_cut_after_y", unwritten(o7, "O7     O       0.33951  0.25813"), hostile_same, "job.dat",
       "=> END   Date", "", 0, nullptr},
      {"atom_line_cut_after_biso", unwritten(o7, "O7     O       0.33951  0.25813  0.07064  0.53004"), hostile_same,
       "job.dat", "=> END   Date", "", 0, nullptr},
      {"scale_line_one_number", unwritten(scale, "  0.10000E-02"), hostile_same, "job.dat", "Rwp:  25.6",
       "=> END   Date", 0, nullptr},
      {"cell_line_cut_after_c", pcr_with(cell + "  90.000000 120.000000", "   9.371724   9.371724   6.885867"),
       hostile_same, "job.dat", "Impossible cell", "", 1, nullptr},
      {"width_line_cut_after_w", unwritten(widths, "   0.012000  -0.008000   0.004500"), hostile_same, "job.dat",
       "=> END   Date", "", 0, nullptr},
      // Without In Fin N_t Spc and the model numbers the job runs (not
      // written back, so that the copy stays as it was).
      {"flags_left_out_accepted",
       [=](const std::string& s) {
         std::string t = hostile_replaced(s, o7, "O7     O       0.33951  0.25813  0.07064  0.53004   1.00000");
         t = hostile_replaced(t, scale, "  0.10000E-02   0.00000   0.00000   0.00000   0.00000   0.00000");
         t = hostile_replaced(t, widths, "   0.012000  -0.008000   0.004500   0.000000   0.035000   0.000000   0.000000");
         return hostile_replaced(t, "   0   0   1   0   1   0   0   0   0   3  12",
                                 "   0   0   1   0   0   0   0   0   0   3  12");
       },
       hostile_same, "job.dat", "Rwp:  25.6", "=> END   Date", 0, nullptr},
      // Counts beyond what the run can hold.
      {"refined_2e9", pcr_with(refined, "2000000000    !Number of refined parameters"), hostile_same, "job.dat",
       "Number of refined parameters 2000000000 outside 0..500", "", 1, nullptr},
      // Files cut short or of no text.
      {"control_cut", [](const std::string& s) { return hostile_lines(s, 30); }, hostile_same, "job.dat",
       "Non FATAL End of file", "", 1, nullptr},
      {"data_cut", hostile_same, [](const std::string& s) { return hostile_lines(s, 300); }, "job.dat",
       "ends after 2980 of the 5753 points", "Data file: job.dat  line: 300", 1, nullptr},
      {"data_count_nan", hostile_same, [](const std::string& s) { return hostile_replaced(s, "\n     609", "\n     NaN"); },
       "job.dat", "points it promises", "Data file: job.dat", 1, nullptr},
      // A Biso of -9000 overflows the calculated pattern: the cycles end on a
      // chi-square that is not a number, and the final output still writes
      // the model to job.new (job.pcr as it was), the run ending as a failure.
      {"biso_chi2_not_a_number", pcr_with(o7, "O7     O       0.33951  0.25813  0.07064 -9000.00   1.00000   0   0   0    0"),
       hostile_same, "job.dat", "Current parameters are saved in a file of extension NEW",
       "Chi2 is not a finite number at cycle no.:", 1, nullptr, {"job.new"}},
      // A count that single precision holds but whose sums overflow it: the
      // run stops as a failure, never listing "Infinity" as a result.
      {"data_count_1e38", hostile_same,
       [](const std::string& s) { return hostile_replaced(s, "\n     609", "\n    1e38"); }, "job.dat",
       "Deviance of pattern 1 is not a finite number at cycle no.: 1", "", 1, nullptr},
      // An endless device as the control file or the data file: refused
      // before it is opened, nothing written.
      {"control_endless", hostile_same, hostile_same, "job.dat",
       "Error opening file: job.pcr Unit: 1 (a device, not a regular file)", "", 1, link_to_zero("job.pcr"),
       {}, {"job.out", "job.sum", "job.new", "job.prf"}},
      {"data_endless", hostile_same, hostile_same, "job.dat",
       "The data file job.dat cannot be read: a device, not a regular file", "", 1, link_to_zero("job.dat"),
       {}, {"job.out", "job.sum", "job.new", "job.prf"}},
      // A read-only control file, which the run could not write back, is
      // refused as a file that cannot be opened; nothing is written.
      {"control_read_only", hostile_same, hostile_same, "job.dat", "Error opening file: job.pcr Unit: 1", "", 1,
       [](const std::string& dir) {
         fs::permissions(dir + "/job.pcr", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       {}, {"job.new", "job.out", "job.sum", "job.prf"}, true},
      // What writers killed in the middle left beside the job (process
      // 999999999 runs no more) goes; a live writer's file and another
      // job's stay.
      {"killed_writers_leftovers", pcr_with("   0   0   1   0   1   0   0   0   0   3  12", "   0   0   1   0   0   0   0   0   0   3  12"),
       hostile_same, "job.dat", "=> END   Date", "", 0,
       [](const std::string& dir) {
         for (const char* f : {".job.out.999999999-1.tmp", ".job.sum.999999999-2.tmp", ".job_debug.inf.999999999-0.tmp",
                               ".job.prf.999999999-3.tmp", ".jobs.txt.999999999-0.tmp"})
           korv::test::write_file(dir + "/" + f, "half a file");
         korv::test::write_file(dir + "/.job.out." + std::to_string(::getpid()) + "-9.tmp", "being written");
       },
       {".jobs.txt.999999999-0.tmp", ".job.out." + std::to_string(::getpid()) + "-9.tmp"},
       {".job.out.999999999-1.tmp", ".job.sum.999999999-2.tmp", ".job_debug.inf.999999999-0.tmp",
        ".job.prf.999999999-3.tmp"}},
  };
  for (const Hostile_Job& j : jobs) {
    SCOPED_TRACE(j.name);
    const std::string dir = "hostile_" + j.name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string pcr = j.pcr(pcr0), dat = j.data(dat0);
    korv::test::write_file(dir + "/job.pcr", pcr);
    korv::test::write_file(dir + "/" + j.data_file, dat);
    if (j.prepare) j.prepare(dir);
    EXPECT_EQ(run_hostile_pv2k(dir, j.data_file, j.unprivileged), j.status);
    for (const std::string& f : j.present_after) EXPECT_TRUE(fs::exists(dir + "/" + f)) << f;
    for (const std::string& f : j.absent_after) EXPECT_FALSE(fs::exists(dir + "/" + f)) << f;
    const std::string screen = korv::test::read_file(dir + "/screen.txt");
    EXPECT_NE(screen.find(j.expected), std::string::npos) << screen;
    if (!j.expected_too.empty()) {
      EXPECT_NE(screen.find(j.expected_too), std::string::npos) << screen;
    }
    // The user's files as they were (a link to a device stays a link).
    if (!fs::is_symlink(dir + "/job.pcr")) {
      EXPECT_EQ(korv::test::read_file(dir + "/job.pcr"), pcr);
    }
    if (!fs::is_symlink(dir + "/" + j.data_file)) {
      EXPECT_EQ(korv::test::read_file(dir + "/" + j.data_file), dat);
    }
    EXPECT_FALSE(fs::exists(dir + "/job.pcr.tmp"));
  }
}

// The data file named like an output is refused before anything is
// written: no listing, summary or log beside it.
TEST(Pv2kHostile, DataNamedLikeAnOutputWritesNothing) {
  const std::string dir = "hostile_nothing_written";
  fs::remove_all(dir);
  fs::create_directories(dir);
  korv::test::write_file(dir + "/job.pcr", korv::test::read_file(hostile_fixture("fap_first.pcr")));
  const std::string dat = korv::test::read_file(hostile_fixture("fap.xra"));
  korv::test::write_file(dir + "/job.log", dat);
  const std::string cmd = "cd \"" + dir + "\" && \"" + std::string(PV2K_EXE) +
                          "\" job job.log keep < /dev/null > screen.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 1);
  EXPECT_EQ(korv::test::read_file(dir + "/job.log"), dat);
  EXPECT_FALSE(fs::exists(dir + "/job.out"));
  EXPECT_FALSE(fs::exists(dir + "/job.sum"));
}

// A multi-pattern job names its data files in the control file: one named
// like the summary is refused before the listing or summary is opened.
TEST(Pv2kHostile, DataNamedInTheControlFileLikeAnOutputWritesNothing) {
  const std::string example = std::string(KORV_EXAMPLES_DIR) + "/lamno3/";
  for (const std::string data : {"job.sum", "job.out"}) {
    SCOPED_TRACE(data);
    const std::string dir = "hostile_multi_" + data.substr(4);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string pcr = hostile_replaced(korv::test::read_file(example + "lamno3_multi.pcr"),
                                             "\nLaMnO3_50k.gsas\n", "\n" + data + "\n");
    korv::test::write_file(dir + "/job.pcr", pcr);
    const std::string dat = korv::test::read_file(example + "LaMnO3_50k.gsas");
    korv::test::write_file(dir + "/" + data, dat);
    fs::copy_file(example + "BT1_Cu311.inst", dir + "/BT1_Cu311.inst");
    const std::string cmd = "cd \"" + dir + "\" && timeout 120 \"" + std::string(PV2K_EXE) +
                            "\" job < /dev/null > screen.txt 2>&1";
    const int rc = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 1);
    const std::string screen = korv::test::read_file(dir + "/screen.txt");
    EXPECT_NE(screen.find(data + " is named like a file the run writes"), std::string::npos) << screen;
    EXPECT_EQ(korv::test::read_file(dir + "/" + data), dat);
    EXPECT_EQ(korv::test::read_file(dir + "/job.pcr"), pcr);
    EXPECT_EQ(fs::exists(dir + "/job.out"), data == "job.out");
    EXPECT_EQ(fs::exists(dir + "/job.sum"), data == "job.sum");
  }
}

// A dimensions file asking for 20,000,000 points sets a ceiling: the run
// holds the arrays its 5753 points need, not a gigabyte of them; the
// listing's approximate memory counts the points the file gives.
TEST(Pv2kHostile, HugeDimensionsFileIsACeilingNotASize) {
  const std::string dir = "hostile_huge_dimensions";
  fs::remove_all(dir);
  fs::create_directories(dir);
  korv::test::write_file(dir + "/job.pcr", korv::test::read_file(hostile_fixture("fap_first.pcr")));
  korv::test::write_file(dir + "/job.dat", korv::test::read_file(hostile_fixture("fap.xra")));
  korv::test::write_file(dir + "/pravelin.dim", "MaxPOINT  = 20000000 ! points\nMaxREFLX  = 20000 ! reflections\n"
                                                "MaxPARAM  = 500 ! parameters\nMaxOVERL  = 2024 ! overlap\n");
  ASSERT_EQ(run_hostile_pv2k(dir, "job.dat"), 0) << korv::test::read_file(dir + "/screen.txt");
  const std::string out = korv::test::read_file(dir + "/job.out");
  EXPECT_NE(out.find("MaxPOINT= 20000000"), std::string::npos);
  const std::string head = " => Total approximate array memory (dynamic + static): ";
  const auto at = out.find(head);
  ASSERT_NE(at, std::string::npos);
  // The 98302148 bytes of the fixed arrays, the 12826813 of the run arrays at
  // the standard dimensions, and 32 bytes (4 in TXV, Y, YC, BK, KR, IWW and
  // both VAR columns) for each point beyond 70,000
  EXPECT_EQ(std::stoll(out.substr(at + head.size(), 20)), 98302148LL + 12826813LL + 32LL * (20000000 - 70000));
}

// A layered phase gives its coordinate along the layer axis in angstrom: the
// set-up makes it a fraction of the cell length and the control file is
// written back in angstrom again, as read (it was multiplied by c at every
// run: 1.72 A of Ca2 became 11.85 after one).
// A coordinate too wide for its field of the atom line (f9.5) does not stop
// the run: the control file written back holds it whole after a blank, and
// reads back with it.
TEST(Pv2kHostile, ACoordinateTooWideForItsFieldIsWrittenBackWhole) {
  const std::string dir = "hostile_atom_x_wide";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string pcr = hostile_replaced(korv::test::read_file(hostile_fixture("fap_first.pcr")),
                                           "Ca1    Ca      0.33333", "Ca1    Ca     12345.67");
  korv::test::write_file(dir + "/job.pcr", pcr);
  korv::test::write_file(dir + "/job.dat", korv::test::read_file(hostile_fixture("fap.xra")));
  run_hostile_pv2k(dir, "job.dat");
  const std::string back = korv::test::read_file(dir + "/job.pcr");
  EXPECT_NE(back.find("Ca1    Ca     12345.66992  0.66667"), std::string::npos) << back;  // the float nearest 12345.67
  EXPECT_EQ(back.find("*****"), std::string::npos) << back;
  EXPECT_EQ(korv::test::read_file(dir + "/screen.txt").find("does not fit the field"), std::string::npos);
}

TEST(Pv2kHostile, LayerCoordinatesAreWrittenBackInAngstrom) {
  const std::string dir = "hostile_layered";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const double c = 6.885867;
  std::string pcr;
  // two cycles: the stacking-fault widths of a layered phase make each slow
  std::istringstream in(hostile_replaced(
      hostile_replaced(korv::test::read_file(hostile_fixture("fap_first.pcr")), "Fluorapatite Ca5(PO4)3F\n!Nat",
                       "Fluorapatite Ca5(PO4)3F\nCOMMANDS\nLAYER_C 1\nEND COMMANDS\n!Nat"),
      "\n 30  0.10  1.00", "\n  2  0.10  1.00"));
  int atoms = 0;
  for (std::string l; std::getline(in, l);) {
    std::istringstream f(l);
    std::vector<std::string> w;
    for (std::string x; f >> x;) w.push_back(x);
    const bool atom = w.size() == 11 && (w[0] == "Ca1" || w[0] == "Ca2" || w[0] == "P3" || w[0] == "F4" ||
                                         w[0] == "O5" || w[0] == "O6" || w[0] == "O7");
    if (atom) {
      char z[32];
      std::snprintf(z, sizeof z, "%.5f", std::stod(w[4]) * c);
      w[4] = z;
      l.clear();
      for (const std::string& x : w) l += "  " + x;
      ++atoms;
    }
    pcr += l + "\n";
  }
  ASSERT_EQ(atoms, 7);
  korv::test::write_file(dir + "/job.pcr", pcr);
  korv::test::write_file(dir + "/job.dat", korv::test::read_file(hostile_fixture("fap.xra")));
  ASSERT_EQ(run_hostile_pv2k(dir, "job.dat"), 0) << korv::test::read_file(dir + "/screen.txt");
  // the listing's Ca2 at z = 1/4, the file's at 1/4 of the refined c
  const std::string out = korv::test::read_file(dir + "/job.out");
  EXPECT_NE(out.find(" Ca2    Ca                 0.24198   0.99260   0.25000"), std::string::npos);
  const std::string written = korv::test::read_file(dir + "/job.pcr");
  const auto cell = written.find("#Cell Info\n");
  ASSERT_NE(cell, std::string::npos);
  std::istringstream cells(written.substr(cell + 11));
  double a = 0, b = 0, refined_c = 0;
  cells >> a >> b >> refined_c;
  ASSERT_NEAR(refined_c, c, 0.01);
  const auto at = written.find("\nCa2 ");
  ASSERT_NE(at, std::string::npos);
  std::istringstream ca2(written.substr(at + 1));
  std::string label, type;
  double x = 0, y = 0, z = 0;
  ca2 >> label >> type >> x >> y >> z;
  EXPECT_NEAR(z, 0.25 * refined_c, 1.0e-4);
}

// The temporary file of an interrupted write of the control file is
// removed by the next run, which writes the control file back whole.
TEST(Pv2kHostile, LeftoverTemporaryFileIsRemoved) {
  const std::string dir = "hostile_leftover";
  fs::remove_all(dir);
  fs::create_directories(dir);
  korv::test::write_file(dir + "/job.pcr", korv::test::read_file(hostile_fixture("fap_first.pcr")));
  korv::test::write_file(dir + "/job.dat", korv::test::read_file(hostile_fixture("fap.xra")));
  korv::test::write_file(dir + "/job.pcr.tmp", "COMM half a control file\n   0   7");
  // and what a writer killed in the middle leaves now (process 999999999 runs no more)
  korv::test::write_file(dir + "/.job.pcr.999999999-0.tmp", "COMM half a control file\n   0   7");
  EXPECT_EQ(run_hostile_pv2k(dir, "job.dat"), 0) << korv::test::read_file(dir + "/screen.txt");
  EXPECT_FALSE(fs::exists(dir + "/job.pcr.tmp"));
  EXPECT_FALSE(fs::exists(dir + "/.job.pcr.999999999-0.tmp"));
  // the control file written back is whole: it ends with its last phase lines
  const std::string pcr = korv::test::read_file(dir + "/job.pcr");
  EXPECT_NE(pcr.find("!Number of refined parameters"), std::string::npos);
  EXPECT_NE(pcr.find("#Cell Info"), std::string::npos);
}


}  // namespace pv2k_hostile_test
