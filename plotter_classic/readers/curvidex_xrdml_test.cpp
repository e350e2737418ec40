/*
 * Builds small XRDML texts in memory, reads them and checks what the reader left behind: points,
 * sigmas, wavelengths, pattern count and the last message box. A text is normally head(), one or
 * more scan() pieces and tail() joined in that order; damaged files come from the pieces' switches
 * or from cutting the finished string. Code 13 reads a single scan into the current slot, code 58
 * reads the scans of the file into slots from 1 up. State stays in the session object, so a case
 * that must start empty makes its own Xrdml, while the tests of carried-over state read several
 * files through one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "curvidex_readers.h"
#include "curvidex_readers_test_session.h"

namespace curvidex_xrdml_test {

using namespace curvidex_classic;

// The default store has room for the 4001-point scan used below; a scan longer than the store's
// point limit is not read, because the reader asks for a larger store and returns.
struct Xrdml : curvidex_readers_test_session::Reader_Session {
  explicit Xrdml(int patterns = 4, int points = 5000) : Reader_Session(patterns, points) {}
  // The file name matters to the tests as well: it comes back in front of the bar in error boxes
  // such as "scan.xrdml| ...".
  bool read(const std::string& text, int code = 13, const std::string& name = "scan.xrdml") {
    return Reader_Session::read(name, text, code);
  }
};

// Leaves the measurement elements open for tail() to close. The reader works line by line and
// takes the number after the first ">" of a line, so each wavelength needs a line of its own.
std::string head(bool monochromator = false, bool wavelengths = true) {
  std::string t =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xrdMeasurements xmlns=\"http://www.xrdml.com/XRDMeasurement/1.5\" status=\"Completed\">\n"
      "  <xrdMeasurement measurementType=\"Scan\" status=\"Completed\">\n";
  // The reader looks for "K-Alpha 1" with its quotes. When found, the second wavelength becomes a
  // copy of the first and the ratio 1, although the kAlpha2 and ratio lines are still written
  // below.
  t += monochromator ? "    <usedWavelength intended=\"K-Alpha 1\">\n" : "    <usedWavelength intended=\"K-Alpha\">\n";
  if (wavelengths)
    t += "      <kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>\n"
         "      <kAlpha2 unit=\"Angstrom\">1.5444260</kAlpha2>\n"
         "      <kBeta unit=\"Angstrom\">1.3922500</kBeta>\n"
         "      <ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>\n";
  t += "    </usedWavelength>\n"
       "    <incidentBeamPath><entry>Diffractometer system=XPERT-PRO</entry></incidentBeamPath>\n";
  return t;
}

// Positions are printed by std::to_string with six decimals, so 20 becomes 20.000000; tests that
// erase a start position rely on that exact text. A null time leaves the counting time out, v2
// names the list "counts" instead of "intensities", and closed = false drops the closing tag of
// the list.
std::string scan(float start, float end, int n, int value, const char* time = "2.0", bool v2 = false,
                 bool closed = true) {
  std::string t =
      "    <scan appendNumber=\"0\" mode=\"Continuous\" scanAxis=\"Gonio\" status=\"Completed\">\n"
      "      <dataPoints>\n"
      "        <positions axis=\"2Theta\" unit=\"deg\">\n"
      "          <startPosition>" +
      std::to_string(start) + "</startPosition>\n          <endPosition>" + std::to_string(end) +
      "</endPosition>\n        </positions>\n";
  if (time) t += std::string("        <commonCountingTime unit=\"seconds\">") + time + "</commonCountingTime>\n";
  std::string values;
  // The last count is one higher than the others: value 0 with n = 11 gives ten zeros and a 1.
  // Checks on counts and sigmas therefore look at the first point.
  for (int i = 0; i < n; ++i) values += (i ? " " : "") + std::to_string(value + (i == n - 1 ? 1 : 0));
  if (v2)
    t += "        <counts unit=\"counts\">" + values + (closed ? "</counts>\n" : "\n");
  else
    t += "        <intensities unit=\"counts\">" + values + (closed ? "</intensities>\n" : "\n");
  t += "      </dataPoints>\n    </scan>\n";
  return t;
}

// The closing measurements line also has a use in the reader: it ends the last scan when a file
// has no scan elements.
std::string tail() { return "  </xrdMeasurement>\n</xrdMeasurements>\n"; }

TEST(CurvidexXrdml, StepCountsPerSecondAndWavelengths) {
  Xrdml t;
  t.s.data_cps = true;
  ASSERT_TRUE(t.read(head() + scan(10.0f, 90.0f, 4001, 400) + tail())) << t.last_box();
  ASSERT_EQ(t.p.store.nombre_de_points(1), 4001);
  // 80 degrees over 4000 intervals, not over the 4001 points.
  EXPECT_FLOAT_EQ(t.p.store.Step_size(1), 0.02f);
  EXPECT_NEAR(t.p.store.X(4001, 1), 90.0f, 1e-4f);
  EXPECT_FLOAT_EQ(t.p.store.Y(1, 1), 200.0f);  // 400 counts in 2 s
  // The error is taken from the raw counts and then divided by the time: sqrt(400) / 2 = 10, not
  // the square root of the rate 200.
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 1), 10.0f);
  EXPECT_FLOAT_EQ(t.p.store.Moniteur(1), 2.0f);
  EXPECT_FLOAT_EQ(t.p.store.wavelength(1), 1.540598f);
  EXPECT_FLOAT_EQ(t.p.readers.lambda2, 1.544426f);
  EXPECT_FLOAT_EQ(t.p.readers.lambda_ratio, 0.5f);
  EXPECT_EQ(t.p.store.Diffractometer(1), "XPERT-PRO");
  // The diffractometer is one text item: the first word, or a quoted text.
  for (const auto& [entry, name] : {std::pair<std::string, std::string>{"XPERT PRO MPD", "XPERT"},
                                    {"'Empyrean 3'", "Empyrean 3"}}) {
    // A new session for each entry, so that a name left by the previous read cannot satisfy the
    // check.
    Xrdml w;
    std::string text = head() + scan(10.0f, 90.0f, 4001, 400) + tail();
    const std::string from = "system=XPERT-PRO";
    text.replace(text.find(from), from.size(), "system=" + entry);
    ASSERT_TRUE(w.read(text)) << w.last_box();
    EXPECT_EQ(w.p.store.Diffractometer(1), name) << entry;
  }
  // The reader hands 13 to finish_slot for multi-scan reads too, not the code the read was called
  // with.
  EXPECT_EQ(t.p.store.PV_Format(1), 13);
  Xrdml counts;
  // Without counts per second the 2 s are stored but not applied, so the same scan gives 400 and
  // sqrt(400) = 20.
  ASSERT_TRUE(counts.read(head() + scan(10.0f, 90.0f, 4001, 400) + tail()));
  EXPECT_FLOAT_EQ(counts.p.store.Y(1, 1), 400.0f);
  EXPECT_FLOAT_EQ(counts.p.store.sigY(1, 1), 20.0f);
}

TEST(CurvidexXrdml, MonochromatorZeroCountsAndVersion2Tag) {
  Xrdml t;
  ASSERT_TRUE(t.read(head(true) + scan(5.0f, 6.0f, 11, 0, "1.0") + tail())) << t.last_box();
  EXPECT_EQ(t.p.store.nombre_de_points(1), 11);
  // The square root of a zero count is 0; sigma_floor raises it to 1.
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(t.p.readers.lambda2, 1.540598f);
  EXPECT_FLOAT_EQ(t.p.readers.lambda_ratio, 1.0f);
  // The counts are read from the intensities list only: a "<counts" list
  // is not it.
  Xrdml v2;
  // With no intensities line in the scan, the check for a closed list has nothing to object to;
  // the list of values stays empty and the read ends at the missing tag.
  EXPECT_FALSE(v2.read(head(true) + scan(5.0f, 6.0f, 11, 0, "1.0", true) + tail()));
  EXPECT_NE(v2.last_box().find("\"<intensities unit=\"counts\">\" string has not been found"), std::string::npos)
      << v2.last_box();
}

TEST(CurvidexXrdml, MultiScanFillsSlotsFromOne) {
  Xrdml t;
  // A multi-scan read starts at slot 1 whatever is loaded and sets the pattern count to the scans
  // read, so the result below is 3 patterns and not 4.
  ASSERT_TRUE(t.read("1 4\n2 9\n", 1, "first.dat"));  // replaced by the scans
  const std::string text = head() + scan(10, 20, 11, 100) + scan(10, 20, 11, 400) + scan(10, 20, 11, 900) + tail();
  ASSERT_TRUE(t.read(text, 58)) << t.last_box();
  EXPECT_EQ(t.p.state.selection.nb_patterns, 3);
  EXPECT_EQ(t.p.store.nombre_de_points(1), 11);
  // The three scans differ in their counts (100, 400, 900), so sigmas of 10, 20 and 30 show that
  // each slot kept its own column of errors.
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 1), 10.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 2), 20.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 3), 30.0f);
  EXPECT_EQ(t.p.store.data_file_features(3).short_name, "scan_#3");
  EXPECT_TRUE(t.p.plot.wavelength_known);  // the cursor reads d and Q
  EXPECT_FLOAT_EQ(t.p.plot.display_wavelength, 1.540598f);
  // A store of fewer slots than scans keeps the first ones; a store of
  // exactly as many is read whole and warned too, the closing lines of the
  // file being taken for the start of one more scan.  Only a file that ends
  // with the last scan's intensities is not warned.
  const std::string closed = head() + scan(10, 20, 11, 100) + scan(10, 20, 11, 400);
  // 15 is the length of the closing tag with its newline. The text then stops right after the last
  // counts, which leaves no line to be taken for another scan; the last scan, having no closing
  // line, runs to the end of the file.
  const std::string bare = closed.substr(0, closed.rfind("</intensities>\n") + 15);
  // With two slots the third scan itself meets the limit and is dropped. With three, the check
  // after the loop warns: the next slot would be 1 + 3 = 4, above 3, and lines remain. With four
  // slots 4 is still allowed, so nothing is said.
  const struct {
    const char* what;
    int store;
    std::string text;
    int patterns;
    const char* warning;
  } cases[] = {
      {"three scans, two slots", 2, text, 2, "!! Max_Patterns =   2 in Curvidex.set !!"},
      {"three scans, three slots", 3, text, 3, "!! Max_Patterns =   3 in Curvidex.set !!"},
      {"three scans, four slots", 4, text, 3, ""},
      {"two scans, two slots, the file ends at the counts", 2, bare, 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Xrdml w(c.store);
    w.p.state.dirs.log_enabled = true;
    // Running out of slots is a warning only: the read still succeeds with the scans that fitted.
    ASSERT_TRUE(w.read(c.text, 58)) << w.last_box();
    EXPECT_EQ(w.p.state.selection.nb_patterns, c.patterns);
    const std::string warning = c.warning;
    EXPECT_EQ(w.last_box(), warning.empty() ? "" : "Curvidex warning:|" + warning);
    // The whole log is compared, so a warning given both in the loop and after it would fail here.
    const std::vector<std::string> logged = warning.empty() ? std::vector<std::string>{}
                                                            : std::vector<std::string>{" => WARNING: " + warning, " "};
    EXPECT_EQ(w.log, logged);
  }
}

// The elements are found by their tags alone: scans written without the
// scan element around them read as those with it, one scan from each start
// position to the next.
TEST(CurvidexXrdml, ScansWithoutTheirScanElement) {
  // Copies the text without its scan opening and closing lines. Every line, the last included,
  // must end in a newline, as scan() writes them, because the position moves on to e + 1.
  auto bare = [](const std::string& t) {
    std::string out, line;
    for (size_t at = 0; at < t.size();) {
      const size_t e = t.find('\n', at);
      line = t.substr(at, e - at + 1);
      at = e + 1;
      if (line.find("<scan ") == std::string::npos && line.find("</scan>") == std::string::npos) out += line;
    }
    return out;
  };
  Xrdml one;
  ASSERT_TRUE(one.read(head() + bare(scan(10, 20, 11, 100)) + tail())) << one.last_box();
  EXPECT_EQ(one.p.store.nombre_de_points(one.p.state.selection.nb_patterns), 11);
  Xrdml t;
  // The lengths differ, 11 and 21 points, so a range that ran past the next start position or
  // picked the wrong list would show in the counts of points.
  ASSERT_TRUE(t.read(head() + bare(scan(10, 20, 11, 100) + scan(10, 20, 21, 400)) + tail(), 58)) << t.last_box();
  EXPECT_EQ(t.p.state.selection.nb_patterns, 2);
  EXPECT_EQ(t.p.store.nombre_de_points(1), 11);
  EXPECT_EQ(t.p.store.nombre_de_points(2), 21);
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 2), 20.0f);
}

TEST(CurvidexXrdml, DamagedFilesFail) {
  struct Case {
    std::string text;
    bool cps;
    std::string box;
  };
  // In the second row the unclosed list is not an intensities list, so the missing tag is reported
  // and not the format. The third row needs cps = true: the counting time is the divisor then, and
  // without that choice its absence is accepted. The last row has no scan at all, so the whole
  // file is searched for a start position.
  const Case cases[] = {
      {head() + scan(10, 20, 11, 100, "2.0", false, false) + tail(), false, "! Erroneous format !"},
      {head() + scan(10, 20, 11, 100, "2.0", true, false) + tail(), false,
       "\"<intensities unit=\"counts\">\" string has not been found"},
      {head() + scan(10, 20, 11, 100, nullptr) + tail(), true, "\"commonCountingTime\" item not defined"},
      {head(false, false) + scan(10, 20, 11, 100) + tail(), false, " \"<kAlpha1\" string has not been found"},
      {head() + tail(), false, "\"<startPosition>\" string has not been found"},
  };
  for (const Case& c : cases) {
    Xrdml t;
    t.s.data_cps = c.cps;
    EXPECT_FALSE(t.read(c.text)) << c.box;
    EXPECT_NE(t.last_box().find(c.box), std::string::npos) << t.last_box();
    EXPECT_EQ(t.p.state.selection.nb_patterns, 0);
  }
}

// Each wavelength is found on its own, wherever it stands in the head: a
// file without kBeta, or with the elements in another order, reads; an
// element a scan lacks is named.
TEST(CurvidexXrdml, ElementsFoundOnTheirOwn) {
  const std::string open =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xrdMeasurements status=\"Completed\">\n"
      "  <usedWavelength intended=\"K-Alpha\">\n";
  const std::string a1 = "    <kAlpha1 unit=\"Angstrom\">1.7890100</kAlpha1>\n";
  const std::string a2 = "    <kAlpha2 unit=\"Angstrom\">1.7928500</kAlpha2>\n";
  const std::string beta = "    <kBeta unit=\"Angstrom\">1.6208300</kBeta>\n";
  const std::string ratio = "    <ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>\n";
  const std::string close = "  </usedWavelength>\n";
  // The second order puts the ratio and kAlpha2 ahead of kAlpha1. Those two are searched from the
  // top of the file, kAlpha1 from the line after usedWavelength, so kAlpha1 may stand anywhere
  // below that line.
  for (const std::string& h : {open + a1 + a2 + ratio + close, open + ratio + beta + a2 + a1 + close}) {
    Xrdml t;
    ASSERT_TRUE(t.read(h + scan(20.0f, 21.0f, 11, 50) + tail())) << t.last_box();
    EXPECT_EQ(t.p.store.nombre_de_points(1), 11);
    EXPECT_FLOAT_EQ(t.p.store.X(11, 1), 21.0f);
    EXPECT_FLOAT_EQ(t.p.store.wavelength(1), 1.78901f);  // Co K-alpha1
    EXPECT_FLOAT_EQ(t.p.readers.lambda2, 1.79285f);
    EXPECT_FLOAT_EQ(t.p.readers.lambda_ratio, 0.5f);
  }
  std::string no_start = scan(20.0f, 21.0f, 11, 50), no_counts = no_start;
  no_start.erase(no_start.find("<startPosition>"), std::string("<startPosition>20.000000</startPosition>").size());
  // The cut runs to the end of the string and takes the scan's closing line with it; that line is
  // added again so that the scan ends there and not at the end of the file.
  no_counts.erase(no_counts.find("<intensities"));
  no_counts += "</scan>\n";
  const struct {
    std::string text, box;
  } damaged[] = {{open + a1 + a2 + ratio + close + no_start + tail(),
                  "scan.xrdml| \"<startPosition>\" string has not been found"},
                 {open + a1 + a2 + ratio + close + no_counts + tail(),
                  "scan.xrdml| \"<intensities unit=\"counts\">\" string has not been found"},
                 {open + a2 + ratio + close + scan(20.0f, 21.0f, 11, 50) + tail(),
                  "scan.xrdml| \"<kAlpha1\" string has not been found"}};
  for (const auto& d : damaged) {
    Xrdml t;
    EXPECT_FALSE(t.read(d.text)) << d.box;
    EXPECT_NE(t.last_box().find(d.box), std::string::npos) << t.last_box();
  }
}

// The counts question comes after the scan's start and end are found and
// before its counts are read: a scan without a start is refused unasked, one
// whose list of counts is not closed is refused once it was answered.
TEST(CurvidexXrdml, CountsQuestionBetweenThePositionsAndTheCounts) {
  std::string no_start = scan(20.0f, 21.0f, 11, 50);
  no_start.erase(no_start.find("<startPosition>"), std::string("<startPosition>20.000000</startPosition>").size());
  // The middle case is the one that fixes the order: the unclosed list is known before the
  // question is put, but refused only after the answer.
  const struct {
    std::string text;
    int questions;
    std::string box;
  } cases[] = {{head() + no_start + tail(), 0, "\"<startPosition>\" string has not been found"},
               {head() + scan(10, 20, 11, 100, "2.0", false, false) + tail(), 1, "! Erroneous format !"},
               {head() + scan(10, 20, 11, 100) + tail(), 1, ""}};
  for (const auto& c : cases) {
    Xrdml t;
    int asked = 0;
    t.cb.counts_per_second = [&asked](bool& cps, const std::string&) {
      ++asked;
      cps = false;
      // Returning false here would end the read at once, without a message box.
      return true;
    };
    EXPECT_EQ(t.read(c.text), c.box.empty()) << c.box;
    EXPECT_EQ(asked, c.questions) << c.box;
    if (!c.box.empty()) {
      EXPECT_NE(t.last_box().find(c.box), std::string::npos) << t.last_box();
    }
  }
}

TEST(CurvidexXrdml, NoValueOfAnEarlierFileIsReused) {
  Xrdml t;
  ASSERT_TRUE(t.read(head() + scan(10, 20, 11, 100) + tail()));
  // The first file's wavelength is still held in the reader state, yet the second file must be
  // refused. Scan limits are stored only after a scan's points, so 10 is still the start
  // afterwards.
  EXPECT_FALSE(t.read(head(false, false) + scan(30, 40, 11, 100) + tail()));
  EXPECT_EQ(t.p.state.selection.nb_patterns, 1);
  EXPECT_FLOAT_EQ(t.p.state.scan.scan_start, 10.0f);
}

}  // namespace curvidex_xrdml_test

namespace curvidex_xrdml_test {

// The count-unit answer of one file is the preset of the next: 100 counts
// in 2 s are 50 per second.
TEST(CurvidexXrdml, CountUnitAnswerKeptForTheNextFile) {
  Xrdml t;
  std::vector<bool> presets;
  bool answer = true;
  // The answer is changed in the loop after this set-up, so the callback has to see the variable
  // itself and not its value at this moment.
  curvidex_readers_test_session::answer_count_unit(t.cb, presets, answer);
  const struct {
    bool answer;
    float y1;
  } steps[] = {{true, 50.0f}, {false, 100.0f}, {true, 50.0f}};
  // Counts the files read and is also the slot to look in: each single read adds a pattern after
  // the last one, and three fit in the four slots.
  int k = 0;
  for (const auto& c : steps) {
    answer = c.answer;
    ++k;
    ASSERT_TRUE(t.read(head() + scan(10, 20, 11, 100) + tail())) << t.last_box();
    EXPECT_EQ(t.s.data_cps, c.answer) << k;
    EXPECT_FLOAT_EQ(t.p.store.Y(1, k), c.y1) << k;
  }
  // The first question offers the initial false; the next two offer the answers just given, true
  // and then false. The third answer is not offered to anyone.
  EXPECT_EQ(presets, (std::vector<bool>{false, true, false}));
}

}  // namespace curvidex_xrdml_test
