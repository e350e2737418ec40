/*
 * Checks the pattern readers end to end: small files are written to disk, read back through the
 * two public entries, and the resulting record or error message is compared with values worked out
 * by hand. Most fixtures sit in tables whose loops write a file, read it into a fresh record and
 * test the error flag. Further tests cover measured GSAS files, the splitting of names and
 * extensions, standard deviations, and the refusal of multi-pattern modes. The error pair is
 * module state that the next read clears, so each result has to be inspected before another read
 * starts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "korv_diffraction_patterns.h"
#include "korv_diffraction_patterns_internal.h"
#include "korv_diffraction_patterns_test_dir.h"
#include "korv_test_files.h"


namespace korv_diffraction_patterns_readers_test {
using namespace korv;

// Fixed-column helpers for the fixtures.
std::string cols(const std::string& s, size_t w) { return std::string(w - std::min(w, s.size()), ' ') + s; }

// Pairs are two columns of counters and six of count, ten pairs to an 80-column record. The first
// two points are special: 300 counts over 3 counters, then 102 counts with a blank counter field;
// from the third on it is 1 counter and 100 + i counts.
std::string gsas_std_cw(int n) {
  // BANK of n points, CONST 1000 5 (centidegrees), STD pairs (counters, count).
  std::string f = "GSAS constant-wavelength fixture\n";
  // In hundredths of a degree, 1000.0 and 5.0 mean a start of 10.0 and a step of 0.05. The count
  // after n stays 1 even when the points fill more than one record, as 12 points do.
  f += "BANK 1 " + std::to_string(n) + " 1 CONST 1000.0 5.0 0 0 STD\n";
  std::string rec;
  for (int i = 1; i <= n; ++i) {
    // 0 stands for a blank field here: the next line writes two spaces for it, not a "0".
    const int counters = i == 1 ? 3 : (i == 2 ? 0 : 1);
    const int count = i == 1 ? 300 : 100 + i;
    rec += cols(counters == 0 ? "" : std::to_string(counters), 2) + cols(std::to_string(count), 6);
    // The second condition flushes a last record that is not full; with n = 12 the records hold
    // ten and two pairs.
    if (i % 10 == 0 || i == n) {
      f += rec + "\n";
      rec.clear();
    }
  }
  return f;
}

// One row of the format table. An empty mode means the call is made without a mode argument, which
// selects the free format. error is the flag expected after the read, and check runs in either
// case, so a failing row can inspect the message there.
struct Reader_Case {
  const char* name;
  const char* file;           // written into the test's directory
  std::string contents;
  std::optional<std::string> mode;
  bool error;
  std::function<void(const Diffraction_Pattern&)> check;
};

// Writes n equal counts, each with a leading blank, and ends the last line even when it is short:
// n = 21 with per_line = 10 gives lines of 10, 10 and 1. The value is cut to a whole number, so
// fractions cannot be tested with it.
std::string counts_lines(int n, int per_line, float value) {
  std::string s;
  for (int i = 1; i <= n; ++i) {
    s += " " + std::to_string(static_cast<int>(value));
    if (i % per_line == 0 || i == n) s += "\n";
  }
  return s;
}

// Trailing blanks go but the leading one stays, which is why the expected texts in these tests
// begin with a space.
std::string message() { return std::string(trimmed(DiffPatt_Error_Message)); }

// Rows that differ in layout share one path: through Read_Pattern_File, so the dispatch by mode
// and the labels are tested together with the reader. The comments in the rows give the arithmetic
// behind the expected numbers.
TEST(PatternReaders, TableOfFormats) {
  const std::vector<Reader_Case> cases = {
      {"GSAS STD, centidegrees", "cw.gsa", gsas_std_cw(12), "GSAS", false,
       [](const Diffraction_Pattern& p) {
         EXPECT_EQ(p.npts, 12);
         EXPECT_FLOAT_EQ(p.x_min, 10.0f);
         EXPECT_FLOAT_EQ(p.step, 0.05f);
         // Point i lies at start + (i - 1) * step, so the third is 10.0 + 2 * 0.05.
         EXPECT_NEAR(p.x(3), 10.1f, 1e-5f);
         EXPECT_NEAR(p.x_max, 10.0f + 11 * 0.05f, 1e-5f);
         EXPECT_FLOAT_EQ(p.sigma(1), 100.0f);  // 300 counts over 3 counters
         EXPECT_FLOAT_EQ(p.sigma(2), 102.0f);  // blank counters taken as 1
         // This comes from the reader: the GSAS branch of the dispatch leaves constant_step alone.
         EXPECT_TRUE(p.constant_step);
         EXPECT_EQ(trimmed(p.experiment_kind), "constant_wavelength");
         EXPECT_EQ(trimmed(p.instrument), " 12  - GSAS");
       }},
      {"GSAS ALT RALF, 1/32 microseconds", "ralf.gsa",
       "TOF fixture\nBANK 1 5 2 RALF 3200 32 0 0 ALT\n" + cols("3200", 8) + cols("5", 7) + cols("1", 5) +
           cols("3232", 8) + cols("8", 7) + cols("2", 5) + cols("3296", 8) + cols("6", 7) + cols("2", 5) +
           cols("3360", 8) + cols("4", 7) + cols("1", 5) + "\n" + cols("3424", 8) + cols("0", 7) + cols("0", 5) +
           "\n",
       "GSASTOF", false,
       [](const Diffraction_Pattern& p) {
         // Five edges bound four bins, and a bin becomes one point at its first edge.
         ASSERT_EQ(p.npts, 4);
         // The file's edges divided by 32: 3200, 3232, 3296 and 3360 give 100, 101, 103 and 105
         // microseconds.
         const float x[] = {100.0f, 101.0f, 103.0f, 105.0f};
         for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(p.x(i), x[i - 1]);
         EXPECT_FLOAT_EQ(p.x(5), 107.0f);        // the edge that closes the last bin
         EXPECT_FLOAT_EQ(p.y(1), 5.0f * 1000.0f);  // bin of 1 microsecond
         // Counts are scaled by 1000 over the bin width; this bin runs from 101 to 103, hence the
         // 2.
         EXPECT_FLOAT_EQ(p.y(2), 8.0f * 1000.0f / 2.0f);
         EXPECT_FLOAT_EQ(p.sigma(2), 1000.0f * 1000.0f);  // (2 * 1000/2)^2
         // The range ends at the last point, not at the closing edge 107 that is kept in x(5).
         EXPECT_FLOAT_EQ(p.x_max, 105.0f);
         EXPECT_FLOAT_EQ(p.x_min, 100.0f);
         // The bins are 1, 2, 2 and 2 microseconds wide.
         EXPECT_FALSE(p.constant_step);
         EXPECT_EQ(trimmed(p.scattering_variable), "TOF");
       }},
      {"HRPT end 6.85: 19 points refused", "short.hrpt", "HRPT title\nsecond line\n5.0 0.1 6.85\n" +
                                                            counts_lines(19, 10, 10), "HRPT", true,
       [](const Diffraction_Pattern&) {
         // The number of points is int((end - start) / step + 1.005): 18.5 + 1.005 gives 19, one
         // fewer than the next row, which is accepted with 19 + 1.005, cut to 20.
         EXPECT_EQ(message(), " Number of points too low! check your instr parameter!");
       }},
      {"HRPT end 6.9: 20 points, variance |y|", "ok.hrpt",
       "HRPT title\nsecond line\n5.0 0.1 6.9\n" + cols("-4.", 8) + cols("9.", 8) + cols("16.", 8) + cols("1.", 8) + cols("1.", 8) + cols("1.", 8) + cols("1.", 8) +
           cols("1.", 8) + cols("1.", 8) + cols("1.", 8) + "\n" + std::string(10 * 8, ' ').replace(0, 8, cols("25.", 8)) +
           "\n",
       "hrpt", false,
       [](const Diffraction_Pattern& p) {
         // The second data line holds 25 in its first field and blanks after it, and still
         // completes the 20 points.
         ASSERT_EQ(p.npts, 20);
         EXPECT_FLOAT_EQ(p.y(1), -4.0f);
         EXPECT_FLOAT_EQ(p.sigma(1), 4.0f);  // |y| for a negative count
         EXPECT_FLOAT_EQ(p.sigma(3), 16.0f);
         EXPECT_FLOAT_EQ(p.sigma(11), 25.0f);
         EXPECT_NEAR(p.x(20), 6.9f, 1e-5f);
         // The mode was given in lower case: it is matched upper-cased, but the tag repeats the
         // caller's spelling.
         EXPECT_EQ(trimmed(p.instrument), "  8  - hrpt");
       }},
      {"free format 0.0 0.05 10.0 with a title", "free.dat", "0.0 0.05 10.0  my sample\n" + counts_lines(201, 10, 7),
       std::nullopt, false,
       [](const Diffraction_Pattern& p) {
         // From 0.0 to 10.0 in steps of 0.05 makes 200 intervals and so 201 points.
         EXPECT_EQ(p.npts, 201);
         // Whatever follows the three range values on their line is the title.
         EXPECT_EQ(trimmed(p.title), "my sample");
         EXPECT_NEAR(p.x(201), 10.0f, 1e-4f);
         EXPECT_FLOAT_EQ(p.sigma(17), 7.0f);
         // Compared without trimming, so the two trailing blanks of the label count.
         EXPECT_EQ(p.instrument, "  0  - Free format  ");
         EXPECT_EQ(trimmed(p.experiment_kind), "unknown");
         // The file names no legend; the last x is 10, not above 180, so the axis is taken as
         // 2theta.
         EXPECT_EQ(trimmed(p.x_legend), "2theta(degrees)");
         EXPECT_TRUE(p.constant_step);
       }},
      {"UXD counts per second, step time 2", "cps.uxd",
       "; Socabim fixture\n_START = 10.0\n_STEPSIZE = 0.02\n_STEPTIME = 2.0\n_STEPCOUNT = 4\n_CPS\n 10 -6 30 40\n",
       "SOCABIM", false,
       [](const Diffraction_Pattern& p) {
         ASSERT_EQ(p.npts, 4);
         // For counts per second the variance is |y| divided by the step time: 10 / 2.
         EXPECT_FLOAT_EQ(p.sigma(1), 5.0f);
         EXPECT_FLOAT_EQ(p.sigma(2), 3.0f);  // |-6| / 2
         EXPECT_FLOAT_EQ(p.sigma(4), 20.0f);
         // Four points have three steps between them: 10.0 + 3 * 0.02.
         EXPECT_NEAR(p.x_max, 10.06f, 1e-5f);
         EXPECT_EQ(trimmed(p.experiment_kind), "xrays_cw");
       }},
      // A blank-separated data line is read whole: 35 counts on one line
      // are 35 points, the last at 10 + 34 * 0.1.
      {"UXD line of 35 counts", "wide.uxd",
       [] {
         std::string t = "_START=10\n_STEPSIZE=0.1\n_COUNTS\n";
         for (int i = 1; i <= 35; ++i) t += " " + std::to_string(i);
         return t + "\n";
       }(),
       "SOCABIM", false,
       [](const Diffraction_Pattern& p) {
         ASSERT_EQ(p.npts, 35);
         // A count equals its own index here, so a value dropped or read twice along the line
         // would shift the later ones and show up.
         EXPECT_FLOAT_EQ(p.y(31), 31.0f);
         EXPECT_FLOAT_EQ(p.y(35), 35.0f);
         EXPECT_NEAR(p.x(35), 13.4f, 1e-4f);
       }},
      // Keys the single pattern does not take are ignored, a temperature
      // that is no number too.
      {"UXD with scan keys the pattern ignores", "keys.uxd",
       "_DRIVE='COUPLED'\n_DATEMEASURED=02-Jan-2027 08:00\n_SAMPLE='quartz'\n_TEMPERATURE=room\n"
       "_START=20\n_STEPSIZE=0.5\n_STEPCOUNT=3\n_COUNTS\n 4 9 16\n",
       "SOCABIM", false,
       [](const Diffraction_Pattern& p) {
         ASSERT_EQ(p.npts, 3);
         EXPECT_FLOAT_EQ(p.x_min, 20.0f);
         // 20 + 2 * 0.5 for three points.
         EXPECT_FLOAT_EQ(p.x_max, 21.0f);
         EXPECT_FLOAT_EQ(p.y(3), 16.0f);
         EXPECT_FLOAT_EQ(p.t_sample, 0.0f);
       }},
      {"INSTR=11 times 2, 2, 4", "times.dat",
       "variable time\nline 2\nline 3\nline 4\n10.0 0.1 10.2\n" + cols("2.", 6) + cols("10.", 10) + cols("2.", 6) +
           cols("10.", 10) + cols("4.", 6) + cols("10.", 10) + "\n",
       "TIMEVARIABLE", false,
       [](const Diffraction_Pattern& p) {
         // Pairs of counting time (6 columns) and counts (10 columns); the range 10.0 to 10.2 in
         // steps of 0.1 gives three of them.
         ASSERT_EQ(p.npts, 3);
         // Brought to the mean time 8/3: 10 * (8/3) / t.
         EXPECT_NEAR(p.y(1), 13.3333f, 1e-3f);
         EXPECT_NEAR(p.y(2), 13.3333f, 1e-3f);
         // The longest time is scaled down: 10 * (8/3) / 4.
         EXPECT_NEAR(p.y(3), 6.6667f, 1e-3f);
         // The variance is the normalised intensity, not the 10 counts that were measured.
         EXPECT_FLOAT_EQ(p.sigma(3), p.y(3));
       }},
      {"GSAS ALT RALF, decreasing edges", "down.gsa",
       "TOF fixture\nBANK 1 3 1 RALF 3424 -64 0 0 ALT\n" + cols("3424", 8) + cols("8", 7) + cols("2", 5) +
           cols("3360", 8) + cols("6", 7) + cols("1", 5) + cols("3296", 8) + cols("0", 7) + cols("0", 5) + "\n",
       "GSASTOF", false,
       [](const Diffraction_Pattern& p) {
         // The edges 3424, 3360 and 3296 are 107, 105 and 103 microseconds, which bound two bins
         // running downwards.
         ASSERT_EQ(p.npts, 2);
         EXPECT_FLOAT_EQ(p.x(1), 107.0f);
         EXPECT_FLOAT_EQ(p.y(1), 8.0f * 1000.0f / -2.0f);  // width -2 microseconds
         EXPECT_FLOAT_EQ(p.sigma(1), 1000.0f * 1000.0f);   // (2 * 1000/-2)^2
         // 6 * 1000 / (103 - 105): the sign of the width carries over to the intensity, while the
         // squared variance above stays positive.
         EXPECT_FLOAT_EQ(p.y(2), -3000.0f);
         // The last point in file order, although x(1) is larger on a falling axis.
         EXPECT_FLOAT_EQ(p.x_max, 105.0f);
       }},
      // Steps below 1e-6 are read: 0 .. 3e-6 on 5e-7 is int(6 + 1.5) = 7 points
      // (HRPT: 0 .. 1e-5, int(20 + 1.005) = 21).
      {"NLS step 5e-7", "tiny.nls",
       "t\n0 5e-7 3e-6\n" + cols("1.", 8) + cols("2.", 8) + cols("3.", 8) + cols("4.", 8) + cols("5.", 8) +
           cols("6.", 8) + cols("7.", 8) + "\n" + cols("2.", 8) + cols("2.", 8) + cols("2.", 8) + cols("2.", 8) +
           cols("2.", 8) + cols("2.", 8) + cols("3.", 8) + "\n",
       "NLS", false,
       [](const Diffraction_Pattern& p) {
         // The file holds one block of seven intensities followed by one block of seven sigmas.
         ASSERT_EQ(p.npts, 7);
         EXPECT_FLOAT_EQ(p.y(7), 7.0f);
         // The sigma field reads 3 and is stored squared, as a variance.
         EXPECT_FLOAT_EQ(p.sigma(7), 9.0f);
         EXPECT_NEAR(p.x(7), 3.0e-6f, 1e-11f);
       }},
      {"old PX3 step 5e-7", "tiny.px3",
       "0 5e-7 3e-6\n" + cols("1", 2) + cols("10", 6) + cols("2", 2) + cols("20", 6) + cols("1", 2) + cols("30", 6) +
           cols("1", 2) + cols("40", 6) + cols("1", 2) + cols("50", 6) + cols("1", 2) + cols("60", 6) + cols("1", 2) +
           cols("70", 6) + "\n",
       "PX3OLD", false,
       [](const Diffraction_Pattern& p) {
         // Pairs of a two-column cell count and a six-column count, all seven on one line.
         ASSERT_EQ(p.npts, 7);
         EXPECT_FLOAT_EQ(p.sigma(2), 10.0f);  // 20 counts over 2 cells
         EXPECT_FLOAT_EQ(p.y(7), 70.0f);
       }},
      {"HRPT step 5e-7", "tiny.hrpt", "t\n2\n0 5e-7 1e-5\n" + counts_lines(21, 10, 4), "HRPT", false,
       [](const Diffraction_Pattern& p) {
         // 1e-5 / 5e-7 is 20 intervals; the counts are spread over lines of 10, 10 and 1.
         ASSERT_EQ(p.npts, 21);
         EXPECT_FLOAT_EQ(p.sigma(21), 4.0f);
         EXPECT_NEAR(p.x(21), 1.0e-5f, 1e-10f);
       }},
      {"INSTR=11 step 5e-7", "tiny11.dat",
       "t\nl2\nl3\nl4\n0 5e-7 3e-6\n" + cols("1.", 6) + cols("10.", 10) + cols("1.", 6) + cols("10.", 10) +
           cols("1.", 6) + cols("10.", 10) + cols("1.", 6) + cols("10.", 10) + cols("1.", 6) + cols("10.", 10) +
           "\n" + cols("1.", 6) + cols("10.", 10) + cols("1.", 6) + cols("10.", 10) + "\n",
       "TIMEVARIABLE", false,
       [](const Diffraction_Pattern& p) {
         // Five time and count pairs fill the first data line, and the other two stand on the
         // second.
         ASSERT_EQ(p.npts, 7);
         EXPECT_FLOAT_EQ(p.y(7), 10.0f);  // equal times: counts unchanged
       }},
      {"XRDML two scans summed", "two.xrdml",
       "<?xml version=\"1.0\"?>\n<usedWavelength>\n<kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>\n"
       "<kAlpha2 unit=\"Angstrom\">1.5444260</kAlpha2>\n<kBeta unit=\"Angstrom\">1.3922500</kBeta>\n"
       "<ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>\n"
       "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>20.00</startPosition>\n"
       "<endPosition>20.04</endPosition>\n</positions>\n<intensities unit=\"counts\">1 2 3</intensities>\n"
       "<intensities unit=\"counts\">10 20 30</intensities>\n</xrdMeasurement>\n",
       "PANALYTICAL", false,
       [](const Diffraction_Pattern& p) {
         // The step is not in the file: it follows from the two positions and the number of
         // values, (20.04 - 20.00) / 2 = 0.02.
         ASSERT_EQ(p.npts, 3);
         for (int i = 1; i <= 3; ++i) {
           // The scans are added point by point: 1 + 10, 2 + 20 and 3 + 30, which are 11 times the
           // index.
           EXPECT_FLOAT_EQ(p.y(i), 11.0f * i);
           // The variance is that of the summed counts.
           EXPECT_FLOAT_EQ(p.sigma(i), 11.0f * i);
         }
         EXPECT_NEAR(p.step, 0.02f, 1e-6f);
         // The slots of conv are not in the file's order: 1 holds kAlpha1, 3 the ratio and 4
         // kBeta.
         EXPECT_FLOAT_EQ(p.conv(1), 1.5405980f);
         EXPECT_FLOAT_EQ(p.conv(4), 1.3922500f);
         EXPECT_FLOAT_EQ(p.conv(3), 0.5f);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::write_file(c.file, c.contents);
    // A new record for each row, so that no label or array of the row before can satisfy a check.
    Diffraction_Pattern p;
    if (c.mode) Read_Pattern_File(c.file, p, std::string_view(*c.mode));
    else Read_Pattern_File(c.file, p);
    // The reader's message is printed on a mismatch, which tells why a file was refused. This
    // check does not stop the row, so the row's own checks still run.
    EXPECT_EQ(DiffPatt_Error_Flag, c.error) << message();
    c.check(p);
  }
}

// The two measured GSAS files: the arrays follow their BANK lines, and the
// first and last points are those printed in the files.
TEST(PatternReaders, RealGsasFilesMatchTheirHeaders) {
  // var1 and varlast are variances, so the table squares the printed deviations of the ESD file
  // and takes the counts themselves for the STD file. Starts and steps are given in degrees:
  // 300.00 and 5.00 on the BANK line become 3.0 and 0.05.
  struct Real {
    const char* file;
    int npts;
    float x_min, step;
    float y1, var1, ylast, varlast;
  };
  const Real files[] = {
      // BANK 1 3296 660 CONST 300.00 5.00 0 0 ESD; first pair 523 48, point 3296: 681 34.
      {"LaMnO3_50k.gsas", 3296, 3.0f, 0.05f, 523.0f, 48.0f * 48.0f, 681.0f, 34.0f * 34.0f},
      // BANK 1 5753 576 CONST 1500 2 0 0 STD; first count 609, point 5753 a 0.
      {"FAP.XRA", 5753, 15.0f, 0.02f, 609.0f, 609.0f, 0.0f, 0.0f},
  };
  for (const Real& r : files) {
    SCOPED_TRACE(r.file);
    Diffraction_Pattern p;
    Read_Pattern_File(std::string(KORV_TEST_DATA_DIR) + "/" + r.file, p, "gsas");
    // Stops the whole test on a failed read, because the checks below index the arrays with npts.
    ASSERT_FALSE(DiffPatt_Error_Flag) << message();
    EXPECT_EQ(p.npts, r.npts);
    EXPECT_FLOAT_EQ(p.x_min, r.x_min);
    EXPECT_FLOAT_EQ(p.step, r.step);
    // 3.0 + 3295 * 0.05 = 167.75 for the first file and 15.0 + 5752 * 0.02 = 130.04 for the
    // second; the tolerance leaves room for rounding over thousands of steps.
    EXPECT_NEAR(p.x_max, r.x_min + (r.npts - 1) * r.step, 1e-3f);
    EXPECT_NEAR(p.x(p.npts), p.x_max, 1e-3f);
    EXPECT_FLOAT_EQ(p.y(1), r.y1);
    EXPECT_FLOAT_EQ(p.sigma(1), r.var1);
    EXPECT_FLOAT_EQ(p.y(p.npts), r.ylast);
    EXPECT_FLOAT_EQ(p.sigma(p.npts), r.varlast);
    // The file was opened by its full path, but the record keeps the name alone.
    EXPECT_EQ(trimmed(p.file_name), r.file);
    EXPECT_EQ(trimmed(p.instrument), " 12  - gsas");
    // Starts from the first point rather than from 0, so that a wrong minimum of 0 would be
    // noticed in a file without zero counts.
    float lo = p.y(1), hi = p.y(1);
    for (int i = 1; i <= p.npts; ++i) {
      lo = std::min(lo, p.y(i));
      hi = std::max(hi, p.y(i));
    }
    // An exact comparison is right here: both sides are values taken from y without further
    // arithmetic.
    EXPECT_EQ(p.y_min, lo);
    EXPECT_EQ(p.y_max, hi);
  }
}

// Cases the readers refuse (each a file that used to come back as a pattern
// of zeros, or as success having read nothing).
TEST(PatternReaders, RefusedFiles) {
  // message_start holds the beginning of the expected message, so a row need not repeat details
  // that follow it. An empty mode selects the call without a mode.
  struct Refused {
    const char* name;
    const char* file;
    std::string contents;
    std::string mode;
    std::string message_start;
  };
  // Rows pair a small defect with the message it must give. Some are just past a limit: a range of
  // 0 to 9 by 1 makes ten points, which the free format refuses, and eight text lines exceed the
  // seven allowed. Others promise more than they hold: 0 to 20 by 1 asks for 21 counts where three
  // are given, and the GSAS bank of 30 points has one blank record. Zero steps and zero times
  // would otherwise end in a division by zero.
  const std::vector<Refused> cases = {
      {"GSAS data records short of NCHAN", "short.gsa", "t\nBANK 1 30 3 CONST 1000 5 0 0 ESD\n" + std::string(80, ' ') + "\n",
       "GSAS", " => GSAS data records end before"},
      {"GSAS unknown data type", "type.gsa", "t\nBANK 1 3 1 CONST 1000 5 0 0 FXYE\n 1 2 3\n", "GSAS",
       " => Unknown GSAS data type: FXYE"},
      {"GSAS RALF equal edges", "equal.gsa",
       "t\nBANK 1 3 1 RALF 3200 32 0 0 ALT\n" + cols("3200", 8) + cols("5", 7) + cols("1", 5) + cols("3200", 8) +
           cols("6", 7) + cols("1", 5) + cols("3264", 8) + cols("0", 7) + cols("0", 5) + "\n",
       "GSASTOF", " => Two equal RALF bin edges of the GSAS file (width 0)"},
      {"GSAS STD on RALF bins", "stdralf.gsa", "t\nBANK 1 3 1 RALF 1000 5 0 0 STD\n 1 2 3\n", "GSAS",
       " => Only BINTYP=CONST is allowed for STD data"},
      {"GSAS bank 9 absent", "bank.gsa", "t\nBANK 1 1 1 CONST 1000 5 0 0 STD\n     5\n", "GSASTOF9",
       " Error in Intensity file, BANK number:  9 not found!"},
      {"GSAS BANK on line 8", "late.gsa", "1\n2\n3\n4\n5\n6\n7\nBANK 1 1 1 CONST 1000 5 0 0 STD\n", "GSAS",
       " => Error in the input GSAS-file: BANK not found!"},
      {"PANALYTICAL with another extension", "scan.txt", "whatever\n", "PANALYTICAL",
       " Unknown PANalytical file extension: .TXT"},
      {"free format with eight text lines", "text.dat", "a b c\nd\ne\nf\ng\nh\ni\nj\n0 1 20\n", "",
       " Error on Intensity file, Number of Comment lines was exceeded ( > 7) !"},
      {"free format with fewer counts than points", "few.dat", "0 1 20\n 1 2 3\n", "",
       " Error in Intensity file, Number of intensities values is wrong!!"},
      {"MDI file with a zero step", "zero.mdi", "MDI title\n10.0 0.0 a b c 20.0\n 1 2 3\n", "",
       " Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !"},
      // Words are blank-separated: a range written with commas or tabs is one
      // word, a text line; the first line of counts is then taken as the range.
      {"free format range with commas", "commas.dat", "0.0,0.05,1.0\n" + counts_lines(21, 10, 5.0f), "",
       " Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !"},
      {"free format range with tabs", "tabs.dat", "0.0\t0.05\t1.0\n" + counts_lines(21, 10, 5.0f), "",
       " Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !"},
      {"free format with ten points", "ten.dat", "0 1 9\n 1 2 3 4 5 6 7 8 9 10\n", "",
       " Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !"},
      {"HRPT intensities end early", "early.hrpt", "t\n2\n0 0.1 2.0\n 1 2 3\n", "HRPT",
       " Error in Intensity file (intensities): the file ends"},
      {"NLS data lines short of the points", "short.nls", "t\n10 1 22\n" + std::string(10, ' ') + "\n", "NLS",
       " Error in (NLS) Intensity file, check your instr parameter!2"},
      {"UXD cps without a step time", "nost.uxd", "_START=10\n_STEPSIZE=0.1\n_CPS\n 1 2\n", "SOCABIM",
       " Error on Socabim UXD Intensity file, counts per second without a positive _STEPTIME!"},
      {"UXD more values than _STEPCOUNT", "cap.uxd", "_START=10\n_STEPSIZE=0.1\n_STEPCOUNT=2\n_COUNTS\n 1 2 3\n",
       "SOCABIM", " Error on Socabim UXD Intensity file, more intensities than _STEPCOUNT"},
      {"UXD zero step", "zero.uxd", "_START=10\n_STEPSIZE=0\n_COUNTS\n 1 2 3\n", "SOCABIM",
       " Error in Intensity file, Number of points negative or zero!"},
      {"UXD ending before its first data line", "noline.uxd", "_START=10\n_STEPSIZE=0.1\n_COUNTS\n\n", "SOCABIM",
       " Error on Socabim UXD Intensity file, check your instr parameter!"},
      {"UXD ending among the lines after its block keyword", "noline2.uxd",
       "_START=10\n_STEPSIZE=0.1\n_COUNTS=3\n\nSTEPS=3\n\n", "SOCABIM",
       " Error on Socabim UXD Intensity file, check your instr parameter!"},
      {"UXD without a step or a count", "nostep.uxd", "_START=10\n_COUNTS\n 1 2\n", "SOCABIM",
       " Error in Intensity file, Number of points negative or zero!"},
      {"INSTR=11 zero step", "zero11.dat", "t\n2\n3\n4\n10 0 20\n", "TIMEVARIABLE",
       " Error in  Intensity file, check your instr parameter!"},
      {"NLS zero step", "zero.nls", "t\n10 0 22\n", "NLS", " Error in Intensity file, Number of points negative or zero!"},
      {"old PX3 zero step", "zero.px3", "10 0 22\n", "PX3OLD",
       " Error in Intensity file, Number of points negative or zero!"},
      {"INSTR=6 zero step", "zero6.dat", "PX7\n" + std::string(16, ' ') + cols("0.000", 8) + "\n" + cols("10.000", 8) +
                                             "\n" + cols("2000.", 8) + cols("1000.", 8) + "\n",
       "PX7", " Error in Intensity file, Number of points negative or zero!"},
      {"INSTR=11 zero counting time", "zt.dat", "t\n2\n3\n4\n10 1 11\n" + cols("0.", 6) + cols("5.", 10) +
                                                 cols("1.", 6) + cols("5.", 10) + "\n",
       "TIMEVARIABLE", " Zero time in *.DAT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::write_file(c.file, c.contents);
    Diffraction_Pattern p;
    if (c.mode.empty()) Read_Pattern_File(c.file, p);
    else Read_Pattern_File(c.file, p, std::string_view(c.mode));
    EXPECT_TRUE(DiffPatt_Error_Flag);
    // Compares as many characters as the row gives; the full message is printed when they differ.
    EXPECT_EQ(DiffPatt_Error_Message.substr(0, c.message_start.size()), c.message_start) << message();
  }
}

// The extension is the file part's: a file without one in a dotted folder is
// no .CSV file.  Standard deviations are the roots of the variances, also of
// a caller's own record that a refused read leaves: a negative value there is
// no variance and has no root.
TEST(PatternReaders, DottedFolderAndStandardDeviationsOfAKeptRecord) {
  // The dot belongs to the folder, so a search for the last dot in the whole path would wrongly
  // find ".csv/scan".
  std::filesystem::create_directories("dir.csv");
  test::write_file("dir.csv/scan", "whatever\n");
  Diffraction_Pattern p;
  // Three points with known sigmas stand for a record already in use; the third stays at 0.
  Allocate_Diffraction_Pattern(p, 3);
  p.sigma(1) = -4.0f;
  p.sigma(2) = 9.0f;
  // The unknown extension means that no format reader runs, so the sigmas set above survive until
  // the final square roots, which are taken in spite of the error.
  Read_Pattern_File("dir.csv/scan", p, std::string_view("PANALYTICAL"), nullptr, true);
  EXPECT_TRUE(DiffPatt_Error_Flag);
  // The two blanks after the colon surround an empty extension.
  EXPECT_EQ(message(), " Unknown PANalytical file extension:  (.CSV, .UDF, .JCP or .XRDML expected)");
  EXPECT_EQ(trimmed(p.file_name), "scan");
  EXPECT_EQ(trimmed(p.file_path), "dir.csv/");
  // The root of -4 is NaN, which an equality check could never match, hence isnan.
  EXPECT_TRUE(std::isnan(p.sigma(1)));
  EXPECT_FLOAT_EQ(p.sigma(2), 3.0f);
  EXPECT_FLOAT_EQ(p.sigma(3), 0.0f);
  EXPECT_FALSE(p.sigma_is_variance);
}

// Opening fails before the name is split or a label is set, so both the title and the empty file
// name must be as they were.
TEST(PatternReaders, MissingFileLeavesTheRecordAlone) {
  Diffraction_Pattern p;
  set_text(p.title, "kept");
  Read_Pattern_File("no_such_file.dat", p);
  EXPECT_TRUE(DiffPatt_Error_Flag);
  EXPECT_EQ(message(), " The file no_such_file.dat doesn't exist");
  EXPECT_EQ(trimmed(p.title), "kept");
  EXPECT_TRUE(trimmed(p.file_name).empty());
}

TEST(PatternReaders, ModesFileNamesAndStandardDeviations) {
  // The range 0.0 to 5.0 by 0.5 gives 11 points, matching the eleven counts of 4.
  test::write_file("free.dat", "0.0 0.5 5.0 title\n 4 4 4 4 4 4 4 4 4 4 4\n");
  struct Mode_Case {
    std::optional<std::string> mode;
    std::string instrument;
  };
  // Any mode that names no special reader is the free format.
  for (const Mode_Case& m : {Mode_Case{std::nullopt, "  0  - Free format  "}, Mode_Case{"px3oldx", "  0  - Free format  "},
                             Mode_Case{"DEFAULT", "  0  - Free format  "}}) {
    Diffraction_Pattern p;
    if (m.mode) Read_Pattern_File("free.dat", p, std::string_view(*m.mode), nullptr, true);
    else Read_Pattern_File("free.dat", p, std::nullopt, nullptr, true);
    ASSERT_FALSE(DiffPatt_Error_Flag) << message();
    EXPECT_EQ(p.instrument, m.instrument);
    EXPECT_EQ(p.npts, 11);
    EXPECT_FLOAT_EQ(p.sigma(5), 2.0f);  // variance 4 as a standard deviation
    EXPECT_FALSE(p.sigma_is_variance);
    // The file was named without a directory, so the path is the current one in backslash form.
    EXPECT_EQ(trimmed(p.file_path), ".\\");
  }
  // Directories: the name after the last separator, the path up to and with it.
  std::filesystem::create_directories("sub");
  test::write_file("sub/free.dat", "0.0 0.5 5.0 title\n 4 4 4 4 4 4 4 4 4 4 4\n");
  Diffraction_Pattern p;
  Read_Pattern_File("sub/free.dat", p);
  ASSERT_FALSE(DiffPatt_Error_Flag) << message();
  EXPECT_EQ(trimmed(p.file_name), "free.dat");
  EXPECT_EQ(trimmed(p.file_path), "sub/");
  // Without the last argument sigma stays a variance, so the same file now gives 4 instead of 2.
  EXPECT_TRUE(p.sigma_is_variance);
  EXPECT_FLOAT_EQ(p.sigma(5), 4.0f);
}

// The format's extension is the file part's, from its last dot: a dot that
// begins the file's name counts, a folder's dot gives none.
TEST(PatternReaders, ExtensionOfTheFilePartOnly) {
  // The codes are upper-cased and exactly six characters long: ".csv" is padded with two blanks,
  // ".xrdmlx" is cut to ".XRDML", and no extension is six blanks.
  const std::pair<const char*, const char*> cases[] = {
      {"scan.csv", ".CSV  "},           {"a.b.Udf", ".UDF  "},          {"/data/scan.xrdml/pattern", "      "},
      {"/home/j.doe/run.mdi", ".MDI  "}, {"/data/my run.v2/x", "      "}, {".xrdml", ".XRDML"},
      {"long.xrdmlx", ".XRDML"},         {"hid/.csv", ".CSV  "},         {"/home/j.doe/.mdi", ".MDI  "},
      {"dir.csv/", "      "},
  };
  for (const auto& [name, code] : cases) EXPECT_EQ(diffpatt::extension_code(name), code) << name;
}

// The counts of a free-format file are read over whole records: 201 counts
// of 1000 on one line of some 1000 characters are all taken.
TEST(PatternReaders, FreeFormatCountsOnOneLongLine) {
  // 201 counts of five characters each, blank included, make a line of 1005 characters; the range
  // needs 20.0 / 0.05 style precision only for its 201 points from 10.0 to 20.0.
  test::write_file("one_line.dat", "10.0 0.05 20.0\n" + counts_lines(201, 201, 1000));
  Diffraction_Pattern p;
  Read_Pattern_File("one_line.dat", p);
  ASSERT_FALSE(DiffPatt_Error_Flag) << message();
  ASSERT_EQ(p.npts, 201);
  EXPECT_FLOAT_EQ(p.y(201), 1000.0f);
  EXPECT_FLOAT_EQ(p.x(201), 20.0f);
}

// A BANK line gives the count in columns 5-41 and the start and step in
// columns 47-90: the count is not divided by the step, so a step of 0 or
// below 1e-6 is read.
TEST(PatternReaders, FreeFormatBankLineWithAnyStep) {
  // x_last is tied to the count of 11 that is written into the BANK line below; changing one needs
  // the other changed too.
  const struct {
    const char* name;
    const char* start_step;
    float x_last;  // start + 10 step
  } cases[] = {
      {"step 0", "10.0 0.0", 10.0f},
      {"step 5e-7", "10.0 0.0000005", 10.000005f},
      {"step 0.5", "10.0 0.5", 15.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Right-aligned in 37 columns after the four letters, so the count 11 ends in column 41. The
    // column positions matter, not just the order of the words.
    std::string bank = "BANK" + cols("1 11", 37);  // columns 1-41
    // Five blanks fill columns 42 to 46.
    bank += std::string(5, ' ') + c.start_step;     // from column 47
    test::write_file("bank.dat", "title\n" + bank + "\n" + counts_lines(11, 11, 7));
    Diffraction_Pattern p;
    Read_Pattern_File("bank.dat", p);
    ASSERT_FALSE(DiffPatt_Error_Flag) << message();
    ASSERT_EQ(p.npts, 11);
    EXPECT_FLOAT_EQ(p.x(1), 10.0f);
    // For the tiny step this is 10.000005, about five float steps above 10; EXPECT_FLOAT_EQ allows
    // four, so a step lost as 0 would still be caught.
    EXPECT_FLOAT_EQ(p.x(11), c.x_last);
    EXPECT_FLOAT_EQ(p.x_max, c.x_last);
    EXPECT_FLOAT_EQ(p.y(11), 7.0f);
  }
}

// Tests both sides of the limit: the file names no axis, so the last x alone decides.
TEST(PatternReaders, FreeFormatEndAt180IsTwoThetaBeyondIsTof) {
  for (float end : {180.0f, 180.5f}) {
    // A twentieth of the end as the step gives 21 points in both cases: steps of 9 and 9.025 reach
    // 180 and 180.5.
    const std::string f = "0.0 " + std::to_string(end / 20.0f) + " " + std::to_string(end) + "\n" +
                          counts_lines(21, 10, 1);
    test::write_file("range.dat", f);
    Diffraction_Pattern p;
    Read_Pattern_File("range.dat", p);
    ASSERT_FALSE(DiffPatt_Error_Flag) << message();
    ASSERT_EQ(p.npts, 21);
    const bool tof = end > 180.0f;
    EXPECT_EQ(trimmed(p.scattering_variable), tof ? "TOF" : "2theta");
    EXPECT_EQ(trimmed(p.x_legend), tof ? "TOF(micro-seconds)" : "2theta(degrees)");
  }
}

// "gsas" in lower case shows that the mode is upper-cased before it is compared; "NONE" takes the
// branch for unknown modes.
TEST(PatternReaders, MultiPatternModesWithoutAReaderAreRefused) {
  test::write_file("multi.dat", "title\nBANK 1\n 1 2 3\n");
  for (const char* mode : {"XYSIGMA", "gsas", "NONE"}) {
    SCOPED_TRACE(mode);
    Array1<Diffraction_Pattern> banks(3);
    int count = 3;
    Read_Pattern_File_Multi("multi.dat", banks, count, std::string_view(mode));
    EXPECT_TRUE(DiffPatt_Error_Flag);
    // No bank reader ran, so the number of records offered comes back unchanged.
    EXPECT_EQ(count, 3);
    // The last record is checked because the name goes into all the offered records, before the
    // mode is looked at.
    EXPECT_EQ(trimmed(banks(3).file_name), "multi.dat");
  }
}

}  // namespace korv_diffraction_patterns_readers_test
