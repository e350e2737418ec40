// Socabim UXD files scan by scan: keywords, layouts, the options and the
// failures, and what the first-scan entry gains from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_diffraction_patterns.h"
#include "korv_diffraction_patterns_test_dir.h"
#include "korv_io_units.h"
#include "korv_test_files.h"

namespace korv_diffraction_patterns_socabim_test {
using namespace korv;

constexpr int unit = 61;

std::vector<Socabim_Scan> scans_of(const std::string& text, const Socabim_Options& o = {}, bool* more = nullptr) {
  io::open_unit_text(unit, text);
  std::vector<Socabim_Scan> scans;
  Read_Socabim_Scans(unit, scans, o, more);
  io::close_unit(unit);
  return scans;
}

std::string msg() { return std::string(trimmed(DiffPatt_Error_Message)); }

// Three ranges as a diffractometer writes them: comment lines between the
// scans, each scan its own keywords and layout.
const std::string three_ranges =
    "; (Data for Range number 1)\n"
    "_DRIVE='COUPLED'\n_DATEMEASURED=12-Mar-2004 10:11\n_SAMPLE=Quartz standard\n_START=10.0\n"
    "_STEPSIZE=0.02\n_STEPTIME=2\n_WL1=1.5406\n_WL2=1.54439\n_WLRATIO=0.5\n_TEMPERATURE=293.5\n_COUNTS\n"
    "100\t400\t0\r\n9\t16\n"
    "; (Data for Range number 2)\n"
    "_DRIVE=OMEGA, 2\n_START=20\n_STEPSIZE=0.1\n_STEPTIME=4\n_2THETACPS\n"
    "20.0;50;8\n\n20.2;2.5\n"
    ";\n"
    "_START=30\n_STEPSIZE=0.5\n_STEPCOUNT=5\n_COUNTS\n9 2*25 36\n1/ 7\n"
    "; end of file\n; written by hand\n";

TEST(SocabimScans, EveryScanWithItsKeywordsAndLayout) {
  bool more = true;
  const std::vector<Socabim_Scan> s = scans_of(three_ranges, {}, &more);
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_FALSE(more);
  ASSERT_EQ(s.size(), 3u);

  // Scan 1: tab-separated counts (a CR LF line among them), variance |y|.
  const Diffraction_Pattern& a = s[0].pattern;
  EXPECT_EQ(s[0].block, Socabim_Block::counts);
  ASSERT_EQ(a.npts, 5);
  const float y1[] = {100, 400, 0, 9, 16};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_FLOAT_EQ(a.y(i), y1[i - 1]) << i;
    EXPECT_FLOAT_EQ(a.sigma(i), y1[i - 1]) << i;
  }
  EXPECT_NEAR(a.x(5), 10.08f, 1e-5f);  // 10 + 4 × 0.02
  EXPECT_NEAR(a.x_max, 10.08f, 1e-5f);
  EXPECT_FLOAT_EQ(a.y_max, 400.0f);
  EXPECT_FLOAT_EQ(a.y_min, 0.0f);
  EXPECT_EQ(s[0].drive.value_or("?"), "COUPLED");
  EXPECT_EQ(s[0].sample.value_or("?"), "Quartz standard");
  EXPECT_EQ(s[0].date.value_or("?"), "12-Mar-2004 10:11");
  EXPECT_FLOAT_EQ(a.conv(1), 1.5406f);
  EXPECT_FLOAT_EQ(a.conv(2), 1.54439f);
  EXPECT_FLOAT_EQ(a.conv(3), 0.5f);
  EXPECT_FLOAT_EQ(s[0].wl2.value_or(0.0f), 1.54439f);
  EXPECT_FLOAT_EQ(a.count_time, 2.0f);
  EXPECT_FLOAT_EQ(a.t_sample, 293.5f);
  EXPECT_TRUE(s[0].comment_ended);

  // Scan 2: ";"-separated, the 2theta column dropped, counts per second at
  // 4 s a step: variance I / t.
  const Diffraction_Pattern& b = s[1].pattern;
  EXPECT_EQ(s[1].block, Socabim_Block::two_theta_cps);
  ASSERT_EQ(b.npts, 3);
  EXPECT_FLOAT_EQ(b.y(1), 50.0f);
  EXPECT_FLOAT_EQ(b.y(3), 2.5f);
  EXPECT_FLOAT_EQ(b.sigma(1), 12.5f);
  EXPECT_FLOAT_EQ(b.sigma(2), 2.0f);
  EXPECT_NEAR(b.x(3), 20.2f, 1e-5f);
  EXPECT_EQ(s[1].drive.value_or("?"), "OMEGA");  // the first item of the value
  EXPECT_FALSE(s[1].sample.has_value());
  EXPECT_FALSE(s[1].wl2.has_value());
  EXPECT_FLOAT_EQ(b.conv(1), 0.0f);  // nothing of the scan before
  EXPECT_FLOAT_EQ(b.t_sample, 0.0f);
  EXPECT_TRUE(s[1].comment_ended);

  // Scan 3: free format with a repeat count; "/" ends a line's values.
  const Diffraction_Pattern& c = s[2].pattern;
  ASSERT_EQ(c.npts, 5);
  const float y3[] = {9, 25, 25, 36, 1};
  for (int i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(c.y(i), y3[i - 1]) << i;
  EXPECT_FLOAT_EQ(c.x(5), 32.0f);
  EXPECT_EQ(s[2].stepcount, 5);
  EXPECT_TRUE(s[2].comment_ended);  // the trailing comments make no scan
}

TEST(SocabimScans, OptionsEachWay) {
  // Scans counted: two of three, a third following.
  Socabim_Options two;
  two.max_scans = 2;
  bool more = false;
  EXPECT_EQ(scans_of(three_ranges, two, &more).size(), 2u);
  EXPECT_TRUE(more);
  two.max_scans = 3;
  EXPECT_EQ(scans_of(three_ranges, two, &more).size(), 3u);
  EXPECT_FALSE(more);

  // Points: a block of 5 single values under max_points 5 keeps 4; a
  // _STEPCOUNT of 5 passes, 6 fails.
  const std::string five = "_START=1\n_STEPSIZE=1\n_STEPCOUNT=5\n_COUNTS\n1\n2\n3\n4\n5\n";
  Socabim_Options limited;
  limited.max_points = 5;
  std::vector<Socabim_Scan> s = scans_of(five, limited);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].failure, Socabim_Failure::point_limit);
  EXPECT_EQ(s[0].failure_line, 5);
  EXPECT_EQ(s[0].pattern.npts, 4);
  EXPECT_TRUE(DiffPatt_Error_Flag);
  limited.max_points = 6;
  EXPECT_EQ(scans_of(five, limited)[0].pattern.npts, 5);
  EXPECT_FALSE(DiffPatt_Error_Flag) << msg();
  limited.max_points = 4;
  s = scans_of(five, limited);
  EXPECT_EQ(s[0].failure, Socabim_Failure::stepcount_over_limit);
  EXPECT_EQ(s[0].pattern.npts, 0);

  // A value that is no number ends the reading, or with
  // next_scan_after_bad_value its scan only, which keeps the points before
  // it (in a separated layout, the fields of its line before the bad one too).
  const std::string tail = ";\n_START=5\n_STEPSIZE=1\n_COUNTS\n1 2 3\n";
  const std::string bad = "_START=1\n_STEPSIZE=1\n_COUNTS\n5 6\n7 x8\n9\n" + tail;
  const std::string bad_field = "_START=1\n_STEPSIZE=1\n_COUNTS\n5,6\n7,y\n9\n" + tail;
  const struct {
    const std::string& text;
    bool go_on;
    size_t scans;
    int first_points;
  } bad_cases[] = {{bad, false, 1, 2}, {bad, true, 2, 2}, {bad_field, false, 1, 2}, {bad_field, true, 2, 3}};
  for (const auto& c : bad_cases) {
    SCOPED_TRACE(c.text);
    Socabim_Options o;
    o.next_scan_after_bad_value = c.go_on;
    s = scans_of(c.text, o);
    ASSERT_EQ(s.size(), c.scans);
    EXPECT_EQ(s[0].failure, Socabim_Failure::bad_value);
    EXPECT_EQ(s[0].pattern.npts, c.first_points);
    EXPECT_FLOAT_EQ(s[0].pattern.y(c.first_points), c.first_points == 3 ? 7.0f : 6.0f);
    if (c.scans == 2) {
      EXPECT_EQ(s[1].failure, Socabim_Failure::none);
      ASSERT_EQ(s[1].pattern.npts, 3);
      EXPECT_FLOAT_EQ(s[1].pattern.x(1), 5.0f);
      EXPECT_FLOAT_EQ(s[1].pattern.y(3), 3.0f);
    }
  }

  // _STEPCOUNT caps the values, or only announces them.
  const std::string over = "_START=1\n_STEPSIZE=1\n_STEPCOUNT=2\n_COUNTS\n1 2 3\n";
  EXPECT_EQ(scans_of(over)[0].failure, Socabim_Failure::stepcount_exceeded);
  Socabim_Options uncapped;
  uncapped.stepcount_caps = false;
  s = scans_of(over, uncapped);
  EXPECT_EQ(s[0].failure, Socabim_Failure::none);
  EXPECT_EQ(s[0].pattern.npts, 3);

  // "_2THETA=" as the start without _START, or no start at all; _START wins.
  const std::string angle_only = "_2THETA=12.5\n_STEPSIZE=0.5\n_COUNTS\n1 2\n";
  s = scans_of(angle_only);
  ASSERT_EQ(s[0].failure, Socabim_Failure::none) << msg();
  EXPECT_FLOAT_EQ(s[0].pattern.x(2), 13.0f);
  Socabim_Options strict;
  strict.two_theta_start = false;
  EXPECT_EQ(scans_of(angle_only, strict)[0].failure, Socabim_Failure::no_start_or_step);
  EXPECT_FLOAT_EQ(scans_of("_2THETA=12.5\n_START=3\n_STEPSIZE=0.5\n_COUNTS\n1 2\n")[0].pattern.x(1), 3.0f);
}

TEST(SocabimScans, FailuresNamedAndTheScansBeforeKept) {
  const std::string good = "_START=1\n_STEPSIZE=1\n_COUNTS\n4 9\n;\n";
  struct Case {
    const char* what;
    std::string text;
    Socabim_Failure failure;
    int line;              // the data line, or 0
    const char* text_part;  // in the failure's text, or ""
    int points;            // kept in the failing scan
    const char* message;   // a part of the error message
  };
  const Case cases[] = {
      {"no block keyword", "_START=1\n_STEPSIZE=1\n1 2\n", Socabim_Failure::format, 0, "", 0, "mode parameter"},
      {"the file ends after a block keyword with =", "_START=1\n_STEPSIZE=1\n_COUNTS=2\n\n", Socabim_Failure::format,
       0, "", 0, "mode parameter"},
      {"a start that is no number", "_START=ten\n_STEPSIZE=1\n_COUNTS\n1\n", Socabim_Failure::key_value, 0,
       "_START=ten", 0, "key value is no number: _START=ten"},
      {"no step", "_START=1\n_COUNTS\n1\n", Socabim_Failure::no_start_or_step, 0, "", 0, "_STEPSIZE"},
      {"a negative step", "_START=1\n_STEPSIZE=-0.1\n_COUNTS\n1\n", Socabim_Failure::step_not_positive, 0, "", 0,
       "Step value"},
      {"a bad count", "_START=1\n_STEPSIZE=1\n_COUNTS\n5 6\n\n7 x8\n9\n", Socabim_Failure::bad_value, 3, "7 x8", 2,
       "at data line 3: 7 x8"},
      {"a bad field", "_START=1\n_STEPSIZE=1\n_COUNTS\n5,6\n7,,y\n", Socabim_Failure::bad_value, 2, "7,,y", 2,
       "no number"},
      {"a line without values", "_START=1\n_STEPSIZE=1\n_COUNTS\n5 6\n/\n", Socabim_Failure::no_values, 2, "/", 2,
       "no value at data line 2"},
      {"a block ended at once", "_START=1\n_STEPSIZE=1\n_COUNTS\n; nothing\n", Socabim_Failure::no_points, 0, "", 0,
       "Number of points"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool second : {false, true}) {
      const std::vector<Socabim_Scan> s = scans_of(second ? good + c.text : c.text);
      ASSERT_EQ(s.size(), second ? 2u : 1u);
      if (second) {
        EXPECT_EQ(s[0].failure, Socabim_Failure::none);
        EXPECT_EQ(s[0].pattern.npts, 2);
        EXPECT_FLOAT_EQ(s[0].pattern.y(2), 9.0f);
      }
      const Socabim_Scan& f = s.back();
      EXPECT_EQ(f.failure, c.failure);
      EXPECT_EQ(f.failure_line, c.line);
      EXPECT_NE(f.failure_text.find(c.text_part), std::string::npos) << f.failure_text;
      EXPECT_EQ(f.pattern.npts, c.points);
      EXPECT_TRUE(DiffPatt_Error_Flag);
      EXPECT_NE(msg().find(c.message), std::string::npos) << msg();
    }
  }
  // A blank numeric value changes nothing; a file of comments holds no scan.
  std::vector<Socabim_Scan> s = scans_of("_START=\n_START=2\n_STEPTIME=\n_STEPSIZE=1\n_COUNTS\n1\n");
  EXPECT_EQ(s[0].failure, Socabim_Failure::none) << msg();
  EXPECT_FLOAT_EQ(s[0].pattern.x(1), 2.0f);
  // A step count out of range announces nothing.
  s = scans_of("_START=1\n_STEPSIZE=1\n_STEPCOUNT=-1e30\n_COUNTS\n1 2\n");
  EXPECT_EQ(s[0].failure, Socabim_Failure::none) << msg();
  EXPECT_EQ(s[0].stepcount, -1);
  EXPECT_EQ(s[0].pattern.npts, 2);
  s = scans_of("; only\n; comments\n");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].failure, Socabim_Failure::format);
}

// The first-scan entry through Read_Pattern_File: long lines read whole,
// neither the sample temperature nor the step time taken into the pattern,
// no value of an earlier file reused, a bad count or a missing start refused.
TEST(SocabimScans, FirstScanEntryGains) {
  std::string line;
  for (int i = 0; i < 40; ++i) line += " " + std::to_string(1000 + i);  // 200 characters
  test::write_file("long.uxd", "_START=5\n_STEPSIZE=0.01\n_STEPTIME=3\n_TEMPERATURE=77.4\n_WL2=1.54439\n_COUNTS\n" +
                                   line + "\n;\n_START=50\n_STEPSIZE=1\n_COUNTS\n1 2 3\n");
  Diffraction_Pattern p;
  p.t_sample = 300.0f;
  p.count_time = 60.0f;
  Read_Pattern_File("long.uxd", p, "SOCABIM");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  ASSERT_EQ(p.npts, 40);  // the first scan only
  EXPECT_FLOAT_EQ(p.y(40), 1039.0f);
  EXPECT_NEAR(p.x(40), 5.39f, 1e-5f);
  EXPECT_FLOAT_EQ(p.t_sample, 0.0f);     // reset on entry, _TEMPERATURE not read
  EXPECT_FLOAT_EQ(p.count_time, 60.0f);  // the step time is not stored
  EXPECT_FLOAT_EQ(p.sigma(40), 1039.0f);  // counts: variance the count
  EXPECT_FLOAT_EQ(p.conv(2), 1.54439f);
  test::write_file("plain.uxd", "_START=5\n_STEPSIZE=0.01\n_COUNTS\n1 2\n");
  Read_Pattern_File("plain.uxd", p, "SOCABIM");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  EXPECT_EQ(p.npts, 2);
  EXPECT_FLOAT_EQ(p.conv(2), 1.54439f);  // no _WL2: the field as it was
  EXPECT_FLOAT_EQ(p.t_sample, 0.0f);

  // A data line that is no number ends the data quietly; the "=" lines
  // after a block keyword with "=" are no data; the later of _START and
  // _2THETA gives the start.
  const struct {
    const char* name;
    const char* text;
    int npts;
    float first_x, first_y;
  } cases[] = {
      {"bad.uxd", "_START=5\n_STEPSIZE=0.01\n_COUNTS\n1 2\n3 x\n", 2, 5.0f, 1.0f},
      {"two_scans.uxd", "_START=10\n_STEPSIZE=1\n_COUNTS\n1 2\n_START=20\n_STEPSIZE=1\n_COUNTS\n3\n", 2, 10.0f, 1.0f},
      {"cps_equals.uxd", "_START=10\n_STEPSIZE=1\n_STEPTIME=1\n_CPS=\n1 2 3\n4 5\n", 2, 10.0f, 4.0f},
      {"counts_equals.uxd", "_START=10\n_STEPSIZE=1\n_COUNTS=\nA=1\nB=2\n7 8 9\n", 3, 10.0f, 7.0f},
      {"two_theta_later.uxd", "_START=3\n_2THETA=12.5\n_STEPSIZE=0.5\n_COUNTS\n1 2\n", 2, 12.5f, 1.0f},
      {"start_later.uxd", "_2THETA=12.5\n_START=3\n_STEPSIZE=0.5\n_COUNTS\n1 2\n", 2, 3.0f, 1.0f},
  };
  for (const auto& c : cases) {
    test::write_file(c.name, c.text);
    Read_Pattern_File(c.name, p, "SOCABIM");
    ASSERT_FALSE(DiffPatt_Error_Flag) << c.name << ": " << msg();
    ASSERT_EQ(p.npts, c.npts) << c.name;
    EXPECT_FLOAT_EQ(p.x(1), c.first_x) << c.name;
    EXPECT_FLOAT_EQ(p.y(1), c.first_y) << c.name;
  }
  // A start or step key that does not occur leaves the record's value (here
  // start 7, step 0.25); beside a _STEPCOUNT a zero or negative step is read.
  const struct {
    const char* name;
    const char* text;
    float x1, x3;
  } kept[] = {
      {"nostart.uxd", "_STEPSIZE=0.01\n_COUNTS\n1 2 3\n", 7.0f, 7.02f},
      {"nostep.uxd", "_START=10\n_STEPCOUNT=3\n_COUNTS\n1 2 3\n", 10.0f, 10.5f},
      {"zerostep.uxd", "_START=10\n_STEPSIZE=0\n_STEPCOUNT=3\n_COUNTS\n1 2 3\n", 10.0f, 10.0f},
      {"descending.uxd", "_START=10\n_STEPSIZE=-0.5\n_STEPCOUNT=3\n_COUNTS\n1 2 3\n", 10.0f, 9.0f},
  };
  for (const auto& c : kept) {
    SCOPED_TRACE(c.name);
    test::write_file(c.name, c.text);
    Diffraction_Pattern q;
    q.x_min = 7.0f;
    q.step = 0.25f;
    Read_Pattern_File(c.name, q, "SOCABIM");
    ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
    ASSERT_EQ(q.npts, 3);
    EXPECT_FLOAT_EQ(q.x(1), c.x1);
    EXPECT_FLOAT_EQ(q.x(3), c.x3);
    EXPECT_FLOAT_EQ(q.x_max, c.x3);
    EXPECT_FLOAT_EQ(q.y(3), 3.0f);
  }
  // A first data line that does not read ends the data at once: no point, no
  // error, start and step as the keys gave them (x_max = (0 - 1) * step + start);
  // a scan refused later keeps them too.
  const struct {
    const char* name;
    const char* text;
    bool error;
  } unread[] = {
      {"words.uxd", "_START=10\n_STEPSIZE=0.05\n_COUNTS\nabc def\n1 2 3\n", false},
      {"fields.uxd", "_START=10\n_STEPSIZE=0.05\n_COUNTS\nabc;def\n", false},
      {"cps.uxd", "_START=10\n_STEPSIZE=0.05\n_CPS\n1 2 3\n", true},
  };
  for (const auto& c : unread) {
    SCOPED_TRACE(c.name);
    test::write_file(c.name, c.text);
    Diffraction_Pattern q;
    q.x_min = 7.0f;
    q.step = 0.25f;
    Read_Pattern_File(c.name, q, "SOCABIM");
    EXPECT_EQ(DiffPatt_Error_Flag, c.error) << msg();
    EXPECT_FLOAT_EQ(q.x_min, 10.0f);
    EXPECT_FLOAT_EQ(q.step, 0.05f);
    if (!c.error) {
      EXPECT_EQ(q.npts, 0);
      EXPECT_FLOAT_EQ(q.x_max, 9.95f);
    }
  }
}

}  // namespace korv_diffraction_patterns_socabim_test
