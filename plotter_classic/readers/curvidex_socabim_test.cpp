#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "curvidex_readers.h"
#include "curvidex_readers_test_session.h"

namespace curvidex_socabim_test {

using Session = curvidex_readers_test_session::Reader_Session;

// One UXD range: its keywords, then the block keyword and its data lines.
std::string uxd(const std::string& keys, const std::string& block, const std::string& data) {
  return "; Socabim raw data\n" + keys + block + "\n" + data;
}

const std::string coupled = "_DRIVE='COUPLED'\n_START=10.0\n_STEPSIZE=0.02\n_STEPTIME=2\n_WL1=1.5406\n";

// Values in the unit read, hand-derived: counts stay counts (σ = √I), counts
// per second times the step time are counts, counts shown per second are
// I / t with σ = √I / t.
TEST(CurvidexSocabim, BlocksUnitsAndSigmas) {
  struct Case {
    const char* what;
    std::string keys, block, data;
    bool cps;
    std::vector<float> y, sig;
  };
  const Case cases[] = {
      {"counts", coupled, "_COUNTS", "100 400\n0\n", false, {100, 400, 0}, {10, 20, 1}},
      {"cps at 2 s", coupled, "_CPS", "50 8\n", false, {100, 16}, {10, 4}},
      {"counts shown per second", coupled, "_COUNTS", "400 100\n", true, {200, 50}, {10, 5}},
      {"cps shown per second", coupled, "_CPS", "50\n", true, {50}, {5}},
      {"2theta column ignored (;)", coupled, "_2THETACOUNTS", "10.0;100;200\n33.0;900\n", false, {100, 200, 900},
       {10, 14.142136f, 30}},
      {"2theta column ignored (,)", coupled, "_2THETACOUNTS", "10.0,100,200\n", false, {100, 200}, {10, 14.142136f}},
      {"2theta column ignored (tab)", coupled, "_2THETACOUNTS", "10.0\t100\t200\n", false, {100, 200},
       {10, 14.142136f}},
      {"2theta cps, blank separated", coupled, "_2THETACPS", "55.0 50 8\n", false, {100, 16}, {10, 4}},
      {"no quotes", "_DRIVE=COUPLED\n_START=10.0\n_STEPSIZE=0.02\n", "_COUNTS", "\n9\n\n16\n", false, {9, 16},
       {3, 4}},
  };
  for (const Case& c : cases) {
    Session t;
    t.s.data_cps = c.cps;
    ASSERT_TRUE(t.read("a.uxd", uxd(c.keys, c.block, c.data), 9)) << c.what << " " << t.last_box();
    ASSERT_EQ(t.points(1), static_cast<int>(c.y.size())) << c.what;
    for (size_t i = 0; i < c.y.size(); ++i) {
      const int k = static_cast<int>(i) + 1;
      EXPECT_NEAR(t.p.store.X(k, 1), 10.0f + 0.02f * static_cast<float>(i), 1e-5f) << c.what;
      EXPECT_FLOAT_EQ(t.p.store.Y(k, 1), c.y[i]) << c.what << " point " << k;
      EXPECT_NEAR(t.p.store.sigY(k, 1), c.sig[i], 1e-5f) << c.what << " point " << k;
    }
    EXPECT_EQ(t.p.state.legends.x_legend, t.p.state.legends.legend_2theta) << c.what;
    EXPECT_EQ(t.p.store.PV_Format(1), 9);
    EXPECT_EQ(t.p.store.sigma(1), 1);
  }
}

// A block with no intensity is a pattern of no point, and a step of 0 or
// below puts the points where start + (i - 1) step does; neither is refused.
TEST(CurvidexSocabim, EmptyBlocksAndStepsNotPositive) {
  const struct {
    const char* what;
    std::string text;
    std::vector<float> x;
  } cases[] = {
      {"the file ends after the block keyword", uxd("_START=1\n_STEPSIZE=1\n", "_COUNTS", ""), {}},
      {"zero step", uxd("_START=1\n_STEPSIZE=0\n", "_COUNTS", "5 6\n"), {1, 1}},
      {"negative step", uxd("_START=10\n_STEPSIZE=-0.5\n", "_COUNTS", "5 6 7\n"), {10, 9.5f, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session t;
    ASSERT_TRUE(t.read("a.uxd", c.text, 9)) << t.last_box();
    ASSERT_EQ(t.points(1), static_cast<int>(c.x.size()));
    for (size_t i = 0; i < c.x.size(); ++i) EXPECT_FLOAT_EQ(t.p.store.X(static_cast<int>(i) + 1, 1), c.x[i]);
    EXPECT_TRUE(t.boxes.empty()) << t.last_box();
  }
  // In a multi-scan file an empty scan holds its slot among the others.
  Session m;
  const std::string text = uxd(coupled, "_COUNTS", "1 2\n;\n") + uxd(coupled, "_COUNTS", ";\n") +
                           uxd(coupled, "_COUNTS", "3 4 5\n");
  ASSERT_TRUE(m.read("m.uxd", text, 56)) << m.last_box();
  ASSERT_EQ(m.patterns(), 3);
  EXPECT_EQ(m.points(1), 2);
  EXPECT_EQ(m.points(2), 0);
  EXPECT_EQ(m.points(3), 3);
}

// A scan without _START or _STEPSIZE uses the value last read: that of the
// scan before it, or of the file read before.
TEST(CurvidexSocabim, MissingStartOrStepKeepsTheLastValues) {
  Session t;
  ASSERT_TRUE(t.read("good.uxd", uxd(coupled, "_COUNTS", "1 2\n"), 9));  // start 10, step 0.02
  ASSERT_TRUE(t.read("nostart.uxd", uxd("_STEPSIZE=1\n", "_COUNTS", "5 6\n"), 9)) << t.last_box();
  EXPECT_FLOAT_EQ(t.p.store.X(1, 2), 10.0f);
  EXPECT_FLOAT_EQ(t.p.store.X(2, 2), 11.0f);
  ASSERT_TRUE(t.read("nostep.uxd", uxd("_START=3\n", "_COUNTS", "5 6\n"), 9)) << t.last_box();
  EXPECT_FLOAT_EQ(t.p.store.X(1, 3), 3.0f);
  EXPECT_FLOAT_EQ(t.p.store.X(2, 3), 4.0f);
  EXPECT_TRUE(t.boxes.empty()) << t.last_box();
  // In a multi-scan file the second scan takes the first one's step.
  Session m;
  const std::string text = uxd(coupled, "_COUNTS", "1 2\n;\n") + uxd("_START=20\n", "_COUNTS", "3 4 5\n");
  ASSERT_TRUE(m.read("m.uxd", text, 56)) << m.last_box();
  ASSERT_EQ(m.patterns(), 2);
  EXPECT_FLOAT_EQ(m.p.store.X(1, 2), 20.0f);
  EXPECT_NEAR(m.p.store.X(3, 2), 20.04f, 1e-5f);
}

TEST(CurvidexSocabim, HeaderKeywordsAndDrives) {
  Session t;
  const std::string keys =
      "_DRIVE='OMEGA'\n_DATEMEASURED=12-Mar-2004 10:11\n_SAMPLE=Quartz standard\n_START=5\n_STEPSIZE=0.5\n"
      "_STEPTIME=1.5\n_STEPCOUNT=3\n_WL1=1.78897\n_WL2=1.79285\n_WLRATIO=0.5\n_TEMPERATURE=293.5\n_UNKNOWN=7\n";
  ASSERT_TRUE(t.read("o.uxd", uxd(keys, "_COUNTS", "1 4 9\n"), 9)) << t.last_box();
  EXPECT_EQ(t.p.state.x.x_space, 6);
  EXPECT_TRUE(t.p.state.x.single_crystal_data);
  EXPECT_FALSE(t.p.state.x.two_theta_data);
  EXPECT_EQ(t.p.state.legends.x_legend, "Omega (deg.)");
  EXPECT_EQ(t.p.state.legends.main_title, "Quartz standard");
  EXPECT_EQ(t.p.readers.measurement_date, "12-Mar-2004 10:11");
  EXPECT_FLOAT_EQ(t.p.store.wavelength(1), 1.78897f);
  EXPECT_FLOAT_EQ(t.p.readers.lambda2, 1.79285f);
  EXPECT_FLOAT_EQ(t.p.store.Moniteur(1), 1.5f);
  EXPECT_FLOAT_EQ(t.p.store.Step_size(1), 0.5f);
  EXPECT_FLOAT_EQ(t.p.store.Temperature(1), 293.5f);
  EXPECT_FLOAT_EQ(t.p.store.X(3, 1), 6.0f);
  EXPECT_FLOAT_EQ(t.p.store.Xmax(1), 6.0f);
  EXPECT_FLOAT_EQ(t.p.store.Ymax(1), 9.0f);
  // A phi drive.
  Session u;
  ASSERT_TRUE(u.read("p.uxd", uxd("_DRIVE=PHI\n_START=0\n_STEPSIZE=1\n", "_COUNTS", "1 2\n"), 9));
  EXPECT_EQ(u.p.state.x.x_space, 8);
  EXPECT_EQ(u.p.state.legends.x_legend, "Phi (deg.)");
}

// Refusals, each named; nothing of a file read before is reused.
TEST(CurvidexSocabim, RefusedFiles) {
  struct Case {
    const char* what;
    std::string text;
    bool cps;
    const char* box;  // a part of the last box
  };
  const Case cases[] = {
      {"cps without a step time", uxd("_START=1\n_STEPSIZE=1\n", "_CPS", "5\n"), false, "STEP_TIME"},
      {"counts shown per second without a step time", uxd("_START=1\n_STEPSIZE=1\n", "_COUNTS", "5\n"), true,
       "STEP_TIME"},
      {"a start that is no number", uxd("_START=ten\n_STEPSIZE=1\n", "_COUNTS", "5 6\n"), false, "_START=ten"},
      {"no block keyword", "_START=1\n_STEPSIZE=1\n1 2 3\n", false, "Erroneous format"},
      {"step count above MaxPoints", uxd("_START=1\n_STEPSIZE=1\n_STEPCOUNT=61\n", "_COUNTS", "5\n"), false,
       "NPTS = 60"},
      {"a bad count", uxd("_START=1\n_STEPSIZE=1\n", "_COUNTS", "5 6\n7 x8\n"), false, " >>  7 x8"},
  };
  for (const Case& c : cases) {
    Session t;  // MaxPoints 60
    ASSERT_TRUE(t.read("good.uxd", uxd(coupled, "_COUNTS", "1 2\n"), 9));
    t.s.data_cps = c.cps;
    EXPECT_FALSE(t.read("bad.uxd", c.text, 9)) << c.what;
    EXPECT_NE(t.last_box().find(c.box), std::string::npos) << c.what << ": " << t.last_box();
    EXPECT_EQ(t.patterns(), 1) << c.what;  // the slot is given back
  }
  // The step-time refusal is a box only: nothing of it goes to the log.
  for (bool cps : {false, true}) {
    Session w;
    w.p.state.dirs.log_enabled = true;
    w.s.data_cps = cps;
    EXPECT_FALSE(w.read("bad.uxd", uxd("_START=1\n_STEPSIZE=1\n", cps ? "_COUNTS" : "_CPS", "5\n"), 9));
    EXPECT_EQ(w.last_box(), "Curvidex message: | \"STEP_TIME\" item not defined in the .UXD file !");
    for (const std::string& l : w.log) EXPECT_EQ(l.find("STEP_TIME"), std::string::npos) << l;
  }
  // MaxPoints single-value lines stop one short, warned.
  Session t;
  std::string lines;
  for (int i = 0; i < 60; ++i) lines += std::to_string(i) + "\n";
  EXPECT_FALSE(t.read("long.uxd", uxd(coupled, "_COUNTS", lines), 9));
  EXPECT_NE(t.last_box().find("MaxPoints"), std::string::npos);
  std::string fits;
  for (int i = 0; i < 59; ++i) fits += std::to_string(i) + "\n";
  Session u;
  ASSERT_TRUE(u.read("fits.uxd", uxd(coupled + "_STEPCOUNT=60\n", "_COUNTS", fits), 9)) << u.last_box();
  EXPECT_EQ(u.points(1), 59);
  // An extension of another format.
  Session v;
  EXPECT_FALSE(v.read("scan.raw", uxd(coupled, "_COUNTS", "1 2\n"), 9));
}

// A data line without a value ("/") refuses the scan with its line named
// (it was refused without a word).
TEST(CurvidexSocabim, LineWithoutValuesNamed) {
  Session t;
  EXPECT_FALSE(t.read("slash.uxd", uxd(coupled, "_COUNTS", "5 6\n/\n7\n"), 9));
  EXPECT_NE(t.last_box().find("line #:      2 >>  /"), std::string::npos) << t.last_box();
  EXPECT_EQ(t.patterns(), 0);
}

std::string three_ranges() {
  return uxd(coupled, "_COUNTS", "100 400\n") + ";\n; range 2\n_START=20\n_STEPSIZE=0.1\n_STEPTIME=4\n_COUNTS\n16\n" +
         ";\n_START=30\n_STEPSIZE=0.5\n_STEPTIME=1\n_WL1=1.5406\n_COUNTS\n9 25 36\n\n";
}

// A multi-scan file whose second scan holds a value that does not read:
// the box names the line, that scan keeps the points before it, and the
// third scan is read.
TEST(CurvidexSocabim, MultiScanGoesOnAfterABadValue) {
  const std::string first = uxd(coupled, "_COUNTS", "100 400\n");
  const std::string third = ";\n_START=30\n_STEPSIZE=0.5\n_STEPTIME=1\n_COUNTS\n9 25 36\n";
  struct Case {
    std::string block;  // the second scan's data lines
    int points;
    std::string box;
  };
  const Case cases[] = {
      {"16\n2x5\n49\n", 1, "| >>  2x5"},
      {"x\n49\n", 0, "| >>  x"},
      {"16 4\n/\n49\n", 2, "line #:      2 >>  /"},
      {"16,4\n9,2x5\n49,1\n", 3, "|     4"},
  };
  for (const Case& c : cases) {
    Session t;
    ASSERT_TRUE(t.read("m.uxd", first + ";\n_START=20\n_STEPSIZE=0.1\n_COUNTS\n" + c.block + third, 56))
        << c.block << "\n" << t.last_box();
    ASSERT_EQ(t.boxes.size(), 1u) << c.block;
    EXPECT_NE(t.boxes.front().find(c.box), std::string::npos) << c.block << "\n" << t.boxes.front();
    ASSERT_EQ(t.patterns(), 3) << c.block;
    EXPECT_EQ(t.p.plot.nb_file_entries, 3);
    EXPECT_EQ(t.points(2), c.points) << c.block;
    if (c.points > 0) {
      EXPECT_FLOAT_EQ(t.p.store.X(1, 2), 20.0f);
      EXPECT_FLOAT_EQ(t.p.store.Y(1, 2), 16.0f);
    }
    ASSERT_EQ(t.points(3), 3) << c.block;
    EXPECT_FLOAT_EQ(t.p.store.X(3, 3), 31.0f);
    EXPECT_FLOAT_EQ(t.p.store.Y(3, 3), 36.0f);
  }
}

TEST(CurvidexSocabim, MultiScanFilesAndTheFirstScanAlone) {
  Session t;
  ASSERT_TRUE(t.read("m.uxd", three_ranges(), 56)) << t.last_box();
  ASSERT_EQ(t.patterns(), 3);
  EXPECT_EQ(t.p.plot.nb_file_entries, 3);
  EXPECT_EQ(t.points(1), 2);
  EXPECT_EQ(t.points(2), 1);
  EXPECT_EQ(t.points(3), 3);
  EXPECT_FLOAT_EQ(t.p.store.X(1, 2), 20.0f);
  EXPECT_FLOAT_EQ(t.p.store.X(3, 3), 31.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 2), 4.0f);  // each scan's own sigmas
  EXPECT_FLOAT_EQ(t.p.store.sigY(3, 3), 6.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(2, 1), 20.0f);
  EXPECT_FLOAT_EQ(t.p.store.Moniteur(2), 4.0f);
  EXPECT_EQ(t.p.store.data_file_features(2).short_name, "scan_#2");
  // The settings' wavelength goes to the last scan read only: the second,
  // which gives none, keeps none, and the scans do not share one.
  EXPECT_FLOAT_EQ(t.p.store.wavelength(1), 1.5406f);
  EXPECT_FLOAT_EQ(t.p.store.wavelength(2), 0.0f);
  EXPECT_FLOAT_EQ(t.p.store.wavelength(3), 1.5406f);
  EXPECT_FALSE(t.p.plot.wavelength_known);
  // The copy of pattern 1 is taken when the read leaves one pattern only:
  // after the three scans over a loaded pattern, pattern 1 comes back as it
  // was loaded.
  Session one;
  ASSERT_TRUE(one.read("a.dat", "5 7\n6 9\n7 11\n", 1)) << one.last_box();
  ASSERT_TRUE(one.read("m.uxd", three_ranges(), 56)) << one.last_box();
  fetchruns_file_features(one.p, one.s);
  ASSERT_EQ(one.points(1), 3);
  EXPECT_FLOAT_EQ(one.p.store.X(2, 1), 6.0f);
  EXPECT_FLOAT_EQ(one.p.store.Y(2, 1), 9.0f);
  // The first scan alone as code 9, the others named in a box.
  Session u;
  ASSERT_TRUE(u.read("m.uxd", three_ranges(), 9));
  EXPECT_EQ(u.patterns(), 1);
  EXPECT_EQ(u.points(1), 2);
  EXPECT_NE(u.last_box().find("Only the first scan"), std::string::npos);
  // The store's last slot is kept free: at most Max_Patterns - 1 scans.
  // Any line after scan Max_Patterns - 1 (a blank or a comment line too) is
  // taken for one more scan and warned; the end of the file is not.  With
  // Max_Patterns 1 no scan fits: the warning, and nothing is loaded.  With
  // room for more scans, blank and comment lines after the last scan end
  // the file without a word, and every scan stays.  A file of no scan
  // (nothing after its comment lines) loads nothing, with its box.
  const std::string one_closed = uxd(coupled, "_COUNTS", "100 400\n") + ";\n";
  const std::string two_closed = one_closed + "_START=20\n_STEPSIZE=0.1\n_STEPTIME=4\n_COUNTS\n16\n;\n";
  const struct {
    const char* what;
    int max_patterns;
    std::string text;
    bool loaded;
    int scans;
    bool warned;
    const char* box;  // the other box shown ("@" for the file name), or none
  } stores[] = {
      {"three scans, store of 2", 2, three_ranges(), true, 1, true, ""},
      {"three scans, store of 3", 3, three_ranges(), true, 2, true, ""},
      {"three scans, store of 4", 4, three_ranges(), true, 3, false, ""},
      {"two scans, then a blank line", 3, two_closed + "\n", true, 2, true, ""},
      {"two scans, then a comment line", 3, two_closed + "; end of the ranges\n", true, 2, true, ""},
      {"two scans, then the end of the file", 3, two_closed, true, 2, false, ""},
      {"two scans, store of 1", 1, two_closed, false, 0, true, ""},
      {"two scans, then a blank line, store of 4", 4, two_closed + "\n", true, 2, false, ""},
      {"two scans, then a comment line, store of 4", 4, two_closed + "\n; end of the ranges\n", true, 2, false, ""},
      {"one scan, then a comment line, store of 4", 4, one_closed + "; end of the ranges\n", true, 1, false, ""},
      {"comment lines only", 4, "; Socabim raw data\n; no range\n", false, 0, false,
       "Curvidex message: @|! Erroneous format !"},
      {"\"!\" lines only", 4, "! Socabim raw data\n", false, 0, false, "Curvidex message:|@ file contains no data !!"},
  };
  for (const auto& c : stores) {
    SCOPED_TRACE(c.what);
    Session w(c.max_patterns, 60);
    w.p.state.dirs.log_enabled = true;
    EXPECT_EQ(w.read("m.uxd", c.text, 56), c.loaded) << w.last_box();
    if (c.loaded) {
      EXPECT_EQ(w.patterns(), c.scans);
      EXPECT_EQ(w.p.plot.nb_file_entries, c.scans);
    }
    char warning[64];
    std::snprintf(warning, sizeof warning, "!! Max_Patterns = %3d in Curvidex.set !!", c.max_patterns);
    const std::string warning_box = std::string("Curvidex warning:|") + warning;
    const bool boxed = std::find(w.boxes.begin(), w.boxes.end(), warning_box) != w.boxes.end();
    EXPECT_EQ(boxed, c.warned) << w.last_box();
    const bool logged =
        std::find(w.log.begin(), w.log.end(), std::string(" => WARNING: ") + warning) != w.log.end();
    EXPECT_EQ(logged, c.warned);
    std::vector<std::string> others;
    for (const std::string& b : w.boxes)
      if (b != warning_box) others.push_back(b);
    std::string box = c.box;
    if (const size_t at = box.find('@'); at != std::string::npos) box.replace(at, 1, w.p.readers.data_file_name);
    EXPECT_EQ(others, box.empty() ? std::vector<std::string>{} : std::vector<std::string>{box});
  }
  // A scan past MaxPoints (60) is cut one short of it, warned, and the
  // scans after it are read.
  std::string long_range;
  for (int i = 1; i <= 70; ++i) long_range += std::to_string(i) + "\n";
  const std::string cut = uxd(coupled, "_COUNTS", "100 400\n") + ";\n_START=20\n_STEPSIZE=0.1\n_COUNTS\n" + long_range +
                          ";\n_START=30\n_STEPSIZE=0.5\n_COUNTS\n9 25 36\n";
  Session v;
  v.read("cut.uxd", cut, 56);
  ASSERT_FALSE(v.boxes.empty());
  EXPECT_NE(v.boxes.front().find("MaxPoints"), std::string::npos) << v.boxes.front();
  ASSERT_EQ(v.patterns(), 3);
  EXPECT_EQ(v.points(2), 59);
  EXPECT_FLOAT_EQ(v.p.store.Y(59, 2), 59.0f);
  EXPECT_EQ(v.points(3), 3);
  EXPECT_FLOAT_EQ(v.p.store.Y(3, 3), 36.0f);
}

TEST(CurvidexDql, PointsWavelengthAndRefusals) {
  Session t;
  const std::string head = "Sample=quartz\nAlpha1=1.5406\nAlpha2=1.5444\n   [Data]\nAngle,Counts,Other\n";
  ASSERT_TRUE(t.read("q.dql", head + "10.00,125,3\n10.02,  16 ,4\n10.04,0,7,9\n", 9)) << t.last_box();
  ASSERT_EQ(t.points(1), 3);
  EXPECT_FLOAT_EQ(t.p.store.X(1, 1), 10.0f);
  EXPECT_FLOAT_EQ(t.p.store.Y(1, 1), 125.0f);
  EXPECT_NEAR(t.p.store.sigY(1, 1), 11.18034f, 1e-5f);  // √125
  EXPECT_FLOAT_EQ(t.p.store.Y(2, 1), 16.0f);
  EXPECT_FLOAT_EQ(t.p.store.Y(3, 1), 0.0f);  // four fields: the second
  EXPECT_FLOAT_EQ(t.p.store.sigY(3, 1), 1.0f);
  EXPECT_FLOAT_EQ(t.p.store.wavelength(1), 1.5406f);
  EXPECT_EQ(t.p.store.PV_Format(1), 9);
  // Without "Alpha1=" the settings' wavelength, not the last file's.
  ASSERT_TRUE(t.read("r.dql", "[Data]\nAngle,Counts\n20,4,0\n21,9,0\n", 9));
  EXPECT_FLOAT_EQ(t.p.store.wavelength(2), t.s.wavelength_1);
  struct Bad {
    const char* what;
    std::string text;
    const char* box;
  };
  // No "[Data]" line and a line without a comma (a blank one at the end
  // too) fail the load without a box (nullptr).
  const Bad bad[] = {
      {"no [Data]", "Alpha1=1.5\n10,1,2\n", nullptr},
      {"no headings line after [Data]", "Alpha1=1.5\n[Data]\n", nullptr},
      {"a blank line inside", "[Data]\nh\n10,1,2\n\n11,1,2\n", nullptr},
      {"blank lines at the end", "[Data]\nh\n10,1,2\n11,1,2\n\n", nullptr},
      {"no comma", "[Data]\nh\n10 1 2\n", nullptr},
      {"a count that is no number", "[Data]\nh\n10,a,2\n", "10,a,2"},
      // One comma: no text between the first and the last comma, no count.
      {"one comma", "[Data]\nh\n10,1,2\n10.04,140\n", "Error at line #:      4 >>  10.04,140"},
      {"one comma first", "[Data]\nh\n10.04,140\n11,1,2\n", "10.04,140"},
  };
  for (const Bad& b : bad) {
    Session u;
    EXPECT_FALSE(u.read("b.dql", b.text, 9)) << b.what;
    if (b.box)
      EXPECT_NE(u.last_box().find(b.box), std::string::npos) << b.what << ": " << u.last_box();
    else
      EXPECT_TRUE(u.boxes.empty()) << b.what << ": " << u.last_box();
    EXPECT_EQ(u.patterns(), 0);
  }
  // The headings and no data line: a pattern of no point, with its wavelength.
  Session e;
  ASSERT_TRUE(e.read("e.dql", "Alpha1=1.5406\n[Data]\nAngle,Counts\n", 9)) << e.last_box();
  EXPECT_EQ(e.patterns(), 1);
  EXPECT_EQ(e.points(1), 0);
  EXPECT_FLOAT_EQ(e.p.store.wavelength(1), 1.5406f);
  EXPECT_TRUE(e.boxes.empty()) << e.last_box();
  Session w(2, 3);
  EXPECT_FALSE(w.read("long.dql", "[Data]\nh\n1,1,0\n2,1,0\n3,1,0\n4,1,0\n", 9));
  EXPECT_NE(w.last_box().find("MaxPoints"), std::string::npos);
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream b;
  b << in.rdbuf();
  return b.str();
}

// Two scans over one range, 1 s and 3 s a step: t̄ = (2·1 + 2·3)/4 = 2 s.
// At the first angle 100 counts in 1 s and 900 in 3 s are 200 ± 20
// (√100 x 2) and 600 ± 20 (√900 x 2/3) in 2 s: mean 400, σ the mean of the
// two, 20; at the second 400 and 300 give 800 ± 40 and 200 ± 11.5470
// (√300 x 2/3): mean 500, σ 25.7735.
TEST(CurvidexNormalisation, TwoCountingTimesToTheirMean) {
  const std::string two = "_START=10\n_STEPSIZE=0.5\n_STEPTIME=1\n_COUNTS\n100 400\n;\n"
                          "_START=10\n_STEPSIZE=0.5\n_STEPTIME=3\n_COUNTS\n900 300\n";
  for (const bool cps : {false, true}) {
    Session t;
    t.s.data_cps = cps;  // the unit shown changes nothing
    std::vector<std::string> window;
    t.cb.text_window = [&](const std::string&, const std::vector<std::string>& l) { window = l; };
    ASSERT_TRUE(t.read("two.uxd", two, 56));
    ASSERT_TRUE(constant_time_normalization(t.p, t.s, t.cb, "")) << t.last_box();
    const std::string written = read_text((t.dir.path / "two_INSTRM10.dat").string());
    EXPECT_NE(written.find("! file created from: two.uxd"), std::string::npos);
    EXPECT_NE(written.find("constant acquisition time:         2.00000 sec."), std::string::npos) << written;
    EXPECT_NE(written.find("! total number of points     :        4"), std::string::npos);
    // 8 s of counting: 0.0 h; scan 2, 2 points of 3 s: 0.1 min, F8.0.
    EXPECT_NE(written.find("! total counting time (hours):      0.0\n"), std::string::npos) << written;
    EXPECT_NE(written.find("!     #  2              10.00000         10.50000          0.50000          3.00000       2"
                           "                0.\n"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("\n        10.00000       400.00000        20.00000\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\n        10.50000       500.00000        25.77350\n"), std::string::npos) << written;
    ASSERT_EQ(window.size(), 9u);
    EXPECT_NE(window[3].find("#  1"), std::string::npos);
    // Read back in place of the scans.
    ASSERT_EQ(t.patterns(), 1);
    ASSERT_EQ(t.points(1), 2);
    EXPECT_FLOAT_EQ(t.p.store.X(2, 1), 10.5f);
    EXPECT_FLOAT_EQ(t.p.store.Y(1, 1), 400.0f);
    EXPECT_FLOAT_EQ(t.p.store.Y(2, 1), 500.0f);  // mean of 800 and 200
    EXPECT_NEAR(t.p.store.sigY(1, 1), 20.0f, 1e-4f);
    EXPECT_NE(t.last_box().find("two_INSTRM10.dat file has been created"), std::string::npos);
  }
}

TEST(CurvidexNormalisation, OverlapCommandRunsAndRefusals) {
  // Overlap at 11.0 only: 10.0, 10.5 single (t̄ = (3 + 3)/4 = 1.5 s).
  Session t;
  const std::string overlap = "_START=10\n_STEPSIZE=0.5\n_STEPTIME=1\n_COUNTS\n100 100 100\n;\n"
                              "_START=11\n_STEPSIZE=0.5\n_STEPTIME=3\n_COUNTS\n300\n";
  ASSERT_TRUE(t.read("o.uxd", overlap, 56));
  EXPECT_FALSE(constant_time_normalization(t.p, t.s, t.cb, "CMD"));
  EXPECT_EQ(t.patterns(), 2);  // a command-file run keeps the scans
  const std::string written = read_text((t.dir.path / "o_INSTRM10.dat").string());
  EXPECT_NE(written.find("\n        10.50000       150.00000        15.00000\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\n        11.00000       150.00000"), std::string::npos) << written;  // (150 + 150)/2
  EXPECT_EQ(written.find("11.50000"), std::string::npos);
  // Not a multi-scan load.
  Session u;
  ASSERT_TRUE(u.read("a.uxd", uxd(coupled, "_COUNTS", "1 2\n"), 9));
  EXPECT_FALSE(constant_time_normalization(u.p, u.s, u.cb, ""));
  EXPECT_NE(u.last_box().find("adapted for multiscans"), std::string::npos);
  // A scan without its counting time.
  Session w;
  ASSERT_TRUE(w.read("z.uxd", "_START=10\n_STEPSIZE=0.5\n_COUNTS\n100 100\n", 56));
  EXPECT_FALSE(constant_time_normalization(w.p, w.s, w.cb, ""));
  EXPECT_NE(w.last_box().find("no counting time"), std::string::npos);
  EXPECT_FALSE(std::ifstream((w.dir.path / "z_INSTRM10.dat").string()).good());
}

// One scan is written in its stored order, each point as it is: a scan
// counted downwards stays downwards, two points on one angle stay two.
TEST(CurvidexNormalisation, OneScanWrittenAsStored) {
  Session t;
  ASSERT_TRUE(t.read("one.uxd", "_START=12\n_STEPSIZE=-1\n_STEPTIME=2\n_COUNTS\n100 400 900\n", 56));
  ASSERT_EQ(t.patterns(), 1);
  ASSERT_FALSE(constant_time_normalization(t.p, t.s, t.cb, "CMD"));
  const std::string written = read_text((t.dir.path / "one_INSTRM10.dat").string());
  const std::string data = written.substr(written.find(std::string(120, '-')) + 121);
  EXPECT_EQ(data,
            "        12.00000       100.00000        10.00000\n"
            "        11.00000       400.00000        20.00000\n"
            "        10.00000       900.00000        30.00000\n")
      << written;
}

TEST(CurvidexSocabim, BadValueBoxTexts) {
  // The box of a value that does not read names it the reading's way: by
  // the line for blank-separated counts, by the points read so far in a
  // 2theta block, by the point number for separated fields.
  struct Case {
    const char* block;
    const char* data;
    const char* text;  // the box's text, after its title
  } cases[] = {
      {"_COUNTS", "5 6\n7 x8\n", " >>  7 x8"},
      {"_2THETACOUNTS", "10.0 5 6\n10.04 7 x8\n", " >>      2"},
      {"_COUNTS", "5;6\n7;x8;9\n", "n =      4"},
      {"_COUNTS", "5;6\n7;x8\n", "     4"},
      {"_2THETACOUNTS", "10.0,5\n10.02,x\n", "     2"},
  };
  for (const Case& c : cases) {
    Session t;
    EXPECT_FALSE(t.read("bad.uxd", uxd(coupled, c.block, c.data), 9)) << c.data;
    EXPECT_EQ(t.last_box(), "Curvidex message: ERROR in file " + t.p.readers.data_file_name + "|" + c.text) << c.data;
  }
}

}  // namespace curvidex_socabim_test

namespace curvidex_socabim_test {

// The count-unit answer is the session's: the next file's dialog opens on
// it and the Y legend follows it.  Counts of 10 and 20 over a step time of
// 2 s are 5 and 10 per second.
TEST(CurvidexSocabim, CountUnitAnswerKeptForTheNextFile) {
  Session t;
  std::vector<bool> presets;
  bool answer = false;
  curvidex_readers_test_session::answer_count_unit(t.cb, presets, answer);
  const struct {
    bool answer;
    float y1, y2;
    const char* legend;
  } steps[] = {
      {true, 5.0f, 10.0f, "Intensity (arb. units /s)"},
      {true, 5.0f, 10.0f, "Intensity (arb. units /s)"},
      {false, 10.0f, 20.0f, "Intensity (arb. units)"},
      {true, 5.0f, 10.0f, "Intensity (arb. units /s)"},
  };
  int k = 0;
  for (const auto& c : steps) {
    answer = c.answer;
    ++k;
    ASSERT_TRUE(t.read("s" + std::to_string(k) + ".uxd", uxd(coupled, "_COUNTS", "10 20\n"), 9)) << t.last_box();
    EXPECT_EQ(t.s.data_cps, c.answer) << k;
    EXPECT_FLOAT_EQ(t.p.store.Y(1, k), c.y1) << k;
    EXPECT_FLOAT_EQ(t.p.store.Y(2, k), c.y2) << k;
    EXPECT_EQ(t.p.state.legends.y_legend, c.legend) << k;
  }
  // Presets: the settings' "Countings" first, then each earlier answer.
  EXPECT_EQ(presets, (std::vector<bool>{false, true, true, false}));
}

}  // namespace curvidex_socabim_test
