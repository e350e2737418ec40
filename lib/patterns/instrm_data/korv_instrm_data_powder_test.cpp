/*
 * Runs the four powder readers on fixture files and compares the record, the error flag and the
 * message with values worked out by hand. Failure and edge cases are made by replacing text in a
 * fixture and writing the result to the work directory, where the reader then opens it. Since the
 * readers report through shared module variables, each check of the flag or message has to follow
 * its read before another one starts. The header-only switch is shared too, and a scope object
 * sets it and clears it again.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "korv_instrm_data.h"
#include "korv_test_files.h"
#include "korv_text.h"


// The fixtures are written in the block layout with header values F1(k) =
// k + 0.5 and I1(k) = 1000 + k except at the positions a reader takes its
// sizes from; the expected values below follow from that layout by hand.

namespace korv_instrm_data_powder_test {
using namespace korv;

// Fixtures are reached through this path; names given to a reader without it are relative to the
// work directory.
std::string data(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }
// The trailing blanks are cut so that the message can be compared with plain text.
std::string msg() { return std::string(trimmed(InstrmData_Error_Message)); }

// A copy of a fixture with one text replaced, written to the work directory.
std::string variant(const std::string& fixture, const std::string& from, const std::string& to, const std::string& out) {
  std::string text = test::read_file(data(fixture));
  size_t at = text.find(from);
  // A text that is not found fails the test, but the unchanged copy is still written and its name
  // returned, so further failures may follow from this one.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  test::write_file(out, text);
  return out;
}

// A copy of a fixture with several texts replaced, each at its first place.
std::string edited(const std::string& fixture, const std::vector<std::pair<std::string, std::string>>& edits,
                   const std::string& out) {
  std::string text = test::read_file(data(fixture));
  // The edits are applied in turn to the same text, so a later one searches what the earlier ones
  // have left.
  for (const auto& [from, to] : edits) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  test::write_file(out, text);
  return out;
}

struct Header_Only_Scope {
  // The destructor sets the switch to false rather than to its former value, so scopes must not be
  // nested. It also runs when an ASSERT leaves the test early, which keeps the switch from
  // reaching later tests.
  explicit Header_Only_Scope(bool on) { Numor_Header_Only = on; }
  ~Header_Only_Scope() { Numor_Header_Only = false; }
};

TEST(InstrmDataPowder, PX3FramesOfMonitorTimeAnglesAndCells) {
  Powder_Numor_Type r;
  Read_Numor_PX3(data("px3_001234.num"), r);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(r.numor, 1234);
  // The reader compares the name in capitals but stores it untouched, so "Px3" is accepted and
  // kept.
  EXPECT_EQ(r.instrument, fixed_text("Px3", 12));  // kept as written
  // A1 is "Px3 HEAD-TEXT1header part two 18": characters 5 to 14 and 15 to 32 come out with three
  // blanks between them.
  EXPECT_EQ(r.header, fixed_text("HEAD-TEXT1   header part two 18", 32));
  EXPECT_EQ(r.title, fixed_text("Silicon standard at 300 K", 32));
  EXPECT_EQ(r.scan_type, "2theta  ");
  EXPECT_EQ(r.principal_angle, 1);
  // The sizes stand at I1(5), I1(7) and I1(24), where the fixture departs from its rule 1000 + k.
  EXPECT_EQ(r.nangles, 2);
  EXPECT_EQ(r.nframes, 3);
  EXPECT_EQ(r.npixels, 4);
  // From here on the rule F1(k) = k + 0.5 shows which position was read: 18.5 is F1(18).
  EXPECT_FLOAT_EQ(r.wavelength, 18.5f);
  EXPECT_FLOAT_EQ(r.t_setpoint, 46.5f);
  EXPECT_FLOAT_EQ(r.t_regulated, 47.5f);
  EXPECT_FLOAT_EQ(r.t_sample, 48.5f);
  EXPECT_FLOAT_EQ(r.voltmeter, 49.5f);
  EXPECT_FLOAT_EQ(r.magnetic_field, 50.5f);
  // Two angles give 2 + 2 = 4 rows, one column for each of the three frames.
  ASSERT_EQ(r.frame_values.rows(), 4);
  ASSERT_EQ(r.frame_values.cols(), 3);
  ASSERT_EQ(r.counts.rows(), 4);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_FLOAT_EQ(r.frame_values(1, k), 60.0f) << k;          // 60000 ms
    EXPECT_FLOAT_EQ(r.frame_values(2, k), 1000.0f * k) << k;    // monitor
    EXPECT_FLOAT_EQ(r.frame_values(3, k), 10.0f + 0.2f * k) << k;  // millidegrees
    EXPECT_FLOAT_EQ(r.frame_values(4, k), 0.0f) << k;  // the fourth value is not used
    // Cells of frame k are 10k + p, so an offset that slips by one value or one frame gives
    // another number.
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(r.counts(p, k), 10.0f * k + p);
  }
  // The time is summed, 3 x 60 s, whereas the monitor is averaged.
  EXPECT_FLOAT_EQ(r.time, 180.0f);
  EXPECT_FLOAT_EQ(r.monitor, 2000.0f);  // (1000 + 2000 + 3000) / 3
}

TEST(InstrmDataPowder, PX5ThreeLayoutsAndTheStepOfTheRun) {
  Powder_Numor_Type r;
  // Layout 1, and the last run number that still has the step of 0.2.
  Read_Numor_PX5(data("px5_102576.num"), r);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(r.numor, 102576);
  EXPECT_FLOAT_EQ(r.scan_step, 0.2f);
  EXPECT_EQ(r.principal_angle, 2);
  EXPECT_EQ(r.nangles, 1);
  EXPECT_EQ(r.calc_angle_type, 7);
  EXPECT_EQ(r.npixels, 5);
  EXPECT_EQ(r.nframes, 1);
  // The seven parameters follow the number of pixels: I1(25) to I1(31), that is 1025 to 1031.
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(r.int_params(k), 1024 + k);
  EXPECT_FLOAT_EQ(r.scan_start, 7.5f);
  EXPECT_FLOAT_EQ(r.wavelength, 18.5f);
  EXPECT_FLOAT_EQ(r.t_sample, 48.5f);
  EXPECT_FLOAT_EQ(r.magnetic_field, 50.5f);
  ASSERT_EQ(r.frame_values.rows(), 5);
  // In the file these are 120000, 5000, 77, 15000 and 2500; the second and third are not scaled.
  const float fv[] = {120.0f, 5000.0f, 77.0f, 15.0f, 2.5f};
  for (int i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(r.frame_values(i, 1), fv[i - 1]) << i;
  EXPECT_FLOAT_EQ(r.time, 120.0f);
  EXPECT_FLOAT_EQ(r.monitor, 5000.0f);
  for (int p = 1; p <= 5; ++p) EXPECT_EQ(r.counts(p, 1), 10.0f + p);

  // Layout 2, read into the same record, so what layout 1 left must be gone.
  Read_Numor_PX5(data("px5_102577.num"), r);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(r.numor, 102577);
  EXPECT_FLOAT_EQ(r.scan_step, 0.1f);
  // In this layout the first parameter comes from I1(8).
  EXPECT_EQ(r.int_params(1), 88);
  // Was 1026 after the previous read; 0 shows that the record was reset, as does the 0 for
  // nangles.
  EXPECT_EQ(r.int_params(2), 0);
  EXPECT_EQ(r.nangles, 0);
  EXPECT_EQ(r.npixels, 4);
  EXPECT_FLOAT_EQ(r.monitor, 1000.0f);
  // 60000 and 12500 in the file, both scaled by 0.001.
  EXPECT_FLOAT_EQ(r.time, 60.0f);
  EXPECT_FLOAT_EQ(r.scan_start, 12.5f);
  // Layout 2 does not take the voltmeter from F1, so the 49.5 of the read before must not show
  // through.
  EXPECT_FLOAT_EQ(r.voltmeter, 0.0f);
  EXPECT_TRUE(r.frame_values.empty());
  ASSERT_EQ(r.counts.rows(), 4);
  for (int p = 1; p <= 4; ++p) EXPECT_EQ(r.counts(p, 1), 10.0f + p);

  // Layout 3, whose cells are reals in the second F block; their number gives npixels.
  Read_Numor_PX5(data("px5_layout3.num"), r);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_FLOAT_EQ(r.scan_step, 0.1f);
  EXPECT_EQ(r.npixels, 6);
  // Monitor, time and start angle are F1(1), F1(2) and F1(3) here.
  EXPECT_FLOAT_EQ(r.monitor, 1.5f);
  EXPECT_FLOAT_EQ(r.time, 2.5f);
  EXPECT_FLOAT_EQ(r.scan_start, 3.5f);
  // The temperatures start at F1(15) in this layout, not at F1(46) as in the other two.
  EXPECT_FLOAT_EQ(r.t_setpoint, 15.5f);
  EXPECT_FLOAT_EQ(r.t_sample, 17.5f);
  for (int p = 1; p <= 6; ++p) EXPECT_EQ(r.counts(p, 1), 20.0f + p);
}

TEST(InstrmDataPowder, PX7FramesInTheirOwnBlocks) {
  Powder_Numor_Type r;
  Read_Numor_PX7(data("px7_000777.num"), r);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(r.numor, 777);
  EXPECT_EQ(r.instrument, fixed_text("px7", 12));
  EXPECT_EQ(r.title, fixed_text("PX7 title", 32));
  // PX7 takes this from characters 73 to 80 of A2 instead of using a fixed text.
  EXPECT_EQ(r.scan_type, "2theta  ");
  EXPECT_EQ(r.principal_angle, 3);
  EXPECT_EQ(r.nangles, 1);
  EXPECT_EQ(r.nframes, 2);
  EXPECT_EQ(r.calc_angle_type, 4);
  EXPECT_EQ(r.npixels, 3);
  EXPECT_FLOAT_EQ(r.scan_start, 36.5f);
  EXPECT_FLOAT_EQ(r.scan_step, 37.5f);
  EXPECT_FLOAT_EQ(r.scan_width, 38.5f);
  // One angle and three more values: time, monitor, counts.
  ASSERT_EQ(r.frame_values.rows(), 4);
  // One line for each frame. The file has 30000 for the time and 45000 and 45500 for the angles;
  // the monitor and the counts are stored unscaled.
  const float fv[2][4] = {{30.0f, 100.0f, 50.0f, 45.0f}, {30.0f, 200.0f, 60.0f, 45.5f}};
  for (int k = 1; k <= 2; ++k)
    for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(r.frame_values(i, k), fv[k - 1][i - 1]) << i << "," << k;
  for (int p = 1; p <= 3; ++p) {
    EXPECT_EQ(r.counts(p, 1), static_cast<float>(p));
    EXPECT_EQ(r.counts(p, 2), static_cast<float>(3 + p));
  }
  // 30 + 30 for the time, (100 + 200) / 2 for the monitor.
  EXPECT_FLOAT_EQ(r.time, 60.0f);
  EXPECT_FLOAT_EQ(r.monitor, 150.0f);
}

TEST(InstrmDataPowder, LQNineDetectorGroups) {
  Powder_Numor_Type r;
  Read_Numor_LQ(data("lq_000042.num"), r);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(r.numor, 42);
  EXPECT_EQ(r.instrument, fixed_text("LQ", 12));  // upper-cased
  // The blank after the colon of "Title:" belongs to the title.
  EXPECT_EQ(r.title, fixed_text(" LaB6 powder", 32));
  EXPECT_EQ(r.scan_type, "2Theta  ");
  EXPECT_EQ(r.nframes, 9);
  EXPECT_EQ(r.npixels, 64);
  EXPECT_FLOAT_EQ(r.monitor, 1.5f);
  EXPECT_FLOAT_EQ(r.time, 2.5f);
  EXPECT_FLOAT_EQ(r.wavelength, 5.5f);
  EXPECT_FLOAT_EQ(r.scan_start, 12.5f);
  // F2 lists sample, regulated and setpoint in this order, the reverse of the other instruments.
  EXPECT_FLOAT_EQ(r.t_sample, 4.25f);
  EXPECT_FLOAT_EQ(r.t_regulated, 4.5f);
  EXPECT_FLOAT_EQ(r.t_setpoint, 5.0f);
  ASSERT_EQ(r.frame_values.rows(), 12);
  ASSERT_EQ(r.frame_values.cols(), 9);
  // Time comes from F1(2) and monitor from F1(1), so the first two rows are swapped against the
  // block.
  EXPECT_FLOAT_EQ(r.frame_values(1, 1), 2.5f);
  EXPECT_FLOAT_EQ(r.frame_values(2, 1), 1.5f);
  EXPECT_FLOAT_EQ(r.frame_values(3, 1), 11.5f);
  // The group values are F1(31) to F1(39), hence 31.5 to 39.5.
  for (int g = 1; g <= 9; ++g) EXPECT_FLOAT_EQ(r.frame_values(3 + g, 1), 30.5f + g) << g;
  // Columns after the first are not filled by the reader.
  EXPECT_EQ(r.frame_values(1, 2), 0.0f);
  // The first, a middle and the last cell of each group; 100g + p tells both group and cell.
  for (int g = 1; g <= 9; ++g)
    for (int p : {1, 33, 64}) EXPECT_EQ(r.counts(p, g), 100.0f * g + p);
}

TEST(InstrmDataPowder, LQTitleBetweenItsWords) {
  struct Case { const char* a2; const char* title; };
  // The title needs both words and a colon. If one is lacking the result is a blank title and not
  // an error.
  for (Case c : {Case{"Title: LaB6 powder   Subtitle: none", " LaB6 powder"},
                 Case{"Title: LaB6 powder without the second word", ""},
                 Case{"Title LaB6 powder Subtitle none", ""}}) {
    std::string f = variant("lq_000042.num", "Title: LaB6 powder   Subtitle: none", c.a2, "lq_title.num");
    Powder_Numor_Type r;
    Read_Numor_LQ(f, r);
    ASSERT_FALSE(InstrmData_Error_Flag) << msg();
    EXPECT_EQ(r.title, fixed_text(c.title, 32)) << c.a2;
  }
}

TEST(InstrmDataPowder, LinesBeyondColumn80AreCut) {
  // What stands beyond column 80 is not read: the title line and a line of
  // five values read as in the file without it.
  const std::string title = "Title: LaB6 powder   Subtitle: none";
  const std::string values = "  1.50000000E+00  2.50000000E+00  3.50000000E+00  4.50000000E+00  5.50000000E+00";
  // Five fields of 16 characters fill the line exactly, so the number added below starts at column
  // 81.
  ASSERT_EQ(values.size(), 80u);
  const std::string f = edited("lq_000042.num",
                               {{title, title + std::string(80 - title.size(), ' ') + " more words"},
                                {values, values + "  9.90000000E+01"}},
                               "lq_long.num");
  Powder_Numor_Type r;
  Read_Numor_LQ(f, r);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(r.title, fixed_text(" LaB6 powder", 32));
  EXPECT_FLOAT_EQ(r.monitor, 1.5f);
  EXPECT_FLOAT_EQ(r.wavelength, 5.5f);
  // If the added 99 were taken as F1(6), the later values would move up by one and this would read
  // 11.5, the next one 10.5.
  EXPECT_FLOAT_EQ(r.scan_start, 12.5f);
  EXPECT_FLOAT_EQ(r.frame_values(3, 1), 11.5f);
}

TEST(InstrmDataPowder, HeaderOnlyStopsBeforeTheCounts) {
  Header_Only_Scope on(true);
  Powder_Numor_Type r;
  Read_Numor_PX3(data("px3_001234.num"), r);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(r.npixels, 4);
  // PX3 returns before the arrays are allocated. Its time and monitor stand in I2 with the cells,
  // so they stay 0.
  EXPECT_TRUE(r.counts.empty());
  EXPECT_TRUE(r.frame_values.empty());
  EXPECT_EQ(r.monitor, 0.0f);
  EXPECT_EQ(r.time, 0.0f);

  Read_Numor_PX5(data("px5_102576.num"), r);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  // Layout 1 has time and monitor in F2, which is still read; the counts array exists but holds
  // zeros.
  EXPECT_FLOAT_EQ(r.time, 120.0f);
  EXPECT_FLOAT_EQ(r.monitor, 5000.0f);
  ASSERT_EQ(r.counts.rows(), 5);
  EXPECT_EQ(r.counts(1, 1), 0.0f);

  Read_Numor_PX5(data("px5_102577.num"), r);
  EXPECT_EQ(r.npixels, 4);
  EXPECT_TRUE(r.counts.empty());

  Read_Numor_PX7(data("px7_000777.num"), r);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  // The reader returns inside the frame loop, before frame 2 is added and before the division.
  EXPECT_FLOAT_EQ(r.time, 30.0f);      // frame 1 only
  EXPECT_FLOAT_EQ(r.monitor, 100.0f);  // not averaged
  EXPECT_EQ(r.counts(1, 1), 0.0f);

  Read_Numor_LQ(data("lq_000042.num"), r);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_FLOAT_EQ(r.t_setpoint, 5.0f);
  // LQ allocates its fixed arrays at the start, so they are there with zeros.
  ASSERT_EQ(r.counts.rows(), 64);
  EXPECT_EQ(r.counts(64, 9), 0.0f);
}

using Reader = void (*)(std::string_view, Powder_Numor_Type&);

TEST(InstrmDataPowder, FailuresOfThePowderReaders) {
  struct Case {
    const char* what;
    Reader read;
    std::string file;
    std::string message;
  };
  // The cases go from the file to the cells: no lines, then the block counts or name, then the
  // length of a block. "PX5 HEAD" in the PX3 fixture passes the block counts and fails on the name
  // only. Lengths are changed by one: 23 values against 3 x 8 = 24, 3 against 4 rows, 2 cells
  // against 3, and 4 against 5. The run number in a message has six digits, as in 000777.
  std::vector<Case> cases = {
      {"PX3 missing file", Read_Numor_PX3, "missing_px3.num",
       " Problems trying to read the Numor for PX3 Instrument in file missing_px3.num"},
      {"LQ empty file", Read_Numor_LQ, variant("lq_000042.num", test::read_file(data("lq_000042.num")), "", "lq_empty.num"),
       " Problems trying to read the Numor for LQ Instrument in file lq_empty.num"},
      {"PX3 without A1 text", Read_Numor_PX3,
       variant("px3_001234.num", "      32       0\nPx3 HEAD-TEXT1header part two 18", "       0       0\n", "px3_no_a1.num"),
       "This numor does not correspond with PX3 Format"},
      {"PX3 of another instrument", Read_Numor_PX3, variant("px3_001234.num", "Px3 HEAD", "PX5 HEAD", "px3_as_px5.num"),
       "This numor does not correspond with PX3 Format"},
      {"PX3 frames of the wrong length", Read_Numor_PX3,
       variant("px3_001234.num", "      24       0", "      23       0", "px3_short.num"),
       "Counts problems in Numor format for PX3 Instrument"},
      {"PX5 of no layout", Read_Numor_PX5, data("px7_000777.num"), "This numor does not correspond with PX5 Format"},
      {"PX7 of another instrument", Read_Numor_PX7, data("px3_001234.num"), "This numor does not correspond to PX7 Format"},
      {"PX7 second frame short", Read_Numor_PX7,
       variant("px7_000777.num", "       4       0\n  3.00000000E+04  2.00000000E+02  6.00000000E+01  4.55000000E+04",
               "       3       0\n  3.00000000E+04  2.00000000E+02  6.00000000E+01", "px7_short.num"),
       "Problem reading Time, Monitor, Counts, Angles parameters in Frame: 2 Numor:000777"},
      {"PX7 cells of a frame", Read_Numor_PX7,
       variant("px7_000777.num", "       3       0\n       4       5       6", "       2       0\n       4       5", "px7_cells.num"),
       "Problem reading Counts in Frame: 2"},
      {"LQ of another instrument", Read_Numor_LQ, data("px7_000777.num"), "This numor does not correspond with LQ Format"},
      {"PX5 layout 1 without cells", Read_Numor_PX5,
       variant("px5_102576.num", "       5       0\n      11      12      13      14      15", "       4       0\n      11      12      13      14",
               "px5_cells.num"),
       "Problem reading Counts in Numor:102576"},
  };
  for (const Case& c : cases) {
    // A new record for each case, so that nothing is carried over from the one before.
    Powder_Numor_Type r;
    c.read(c.file, r);
    EXPECT_TRUE(InstrmData_Error_Flag) << c.what;
    EXPECT_EQ(msg(), c.message) << c.what;
  }
}

// What was read before a failure stays in the record.
TEST(InstrmDataPowder, PartialReadsKeepWhatWasRead) {
  Powder_Numor_Type r;
  std::string text = test::read_file(data("lq_000042.num"));
  // Group 3 announces 63 cells.
  size_t at = 0;
  for (int g = 1; g <= 3; ++g) at = text.find("IIIIIIIIII\n      64", at + 1);
  // 19 characters, ten letters, the line end and a field of eight, are replaced by as many, so the
  // rest of the text does not move.
  text.replace(at, 19, "IIIIIIIIII\n      63");
  test::write_file("lq_group3.num", text);
  Read_Numor_LQ("lq_group3.num", r);
  EXPECT_TRUE(InstrmData_Error_Flag);
  EXPECT_EQ(msg(), "Problem reading Counts for Detector 3 for LQ Instrument");
  // Group 2 was complete: 100 x 2 + 64.
  EXPECT_EQ(r.counts(64, 2), 264.0f);
  // Group 3 is refused before any of its cells is copied.
  EXPECT_EQ(r.counts(1, 3), 0.0f);

  Read_Numor_PX7(variant("px7_000777.num", "       3       0\n       4       5       6", "       2       0\n       4       5", "px7_cells2.num"), r);
  EXPECT_TRUE(InstrmData_Error_Flag);
  // Frame 1 was read in full; only the cells of frame 2 are short.
  EXPECT_EQ(r.counts(3, 1), 3.0f);
  EXPECT_FLOAT_EQ(r.monitor, 300.0f);  // the sum so far, not a mean
}

// A block that is there but cannot be read stops the reader with its
// message; a header too large for the machine's memory is refused before
// allocation; a
// line longer than the layout is refused.
TEST(InstrmDataPowder, UnreadableNumorsAreErrors) {
  struct Case {
    const char* what;
    Reader read;
    std::string file;
    // Compared as a prefix only, which leaves open how the message goes on, such as the line
    // number in the first case.
    std::string message_start;
  };
  // In the last case 99999999 fills its field of eight columns, so it touches the number before
  // it: 1023 and then the pixels, 1006 and then the frames. The fields are told apart by column
  // and not by blanks.
  std::vector<Case> cases = {
      {"bad real in F1", Read_Numor_PX3,
       variant("px3_001234.num", "  1.85000000E+01", " eighteen point5", "px3_bad_real.num"),
       " A bad number has been found in a Block F-Type (line"},
      {"bad integer in I2", Read_Numor_PX7, variant("px7_000777.num", "       1       2       3", "       1      2x       3", "px7_bad_int.num"),
       " A bad number has been found in a Block I-Type (line 32)"},
      {"sizes beyond the memory", Read_Numor_PX7,
       edited("px7_000777.num",
              {{"    1021    1022    1023       3", "    1021    1022    102399999999"},
               {"    1006       2    1008", "    100699999999    1008"}},
              "px7_huge.num"),
       " The sizes in the header of Numor:000777 cannot be allocated: not enough memory (pixels 99999999, angles 1, "
       "frames 99999999)"},
  };
  for (const Case& c : cases) {
    Powder_Numor_Type r;
    c.read(c.file, r);
    EXPECT_TRUE(InstrmData_Error_Flag) << c.what;
    EXPECT_EQ(msg().substr(0, c.message_start.size()), c.message_start) << c.what << ": " << msg();
  }
}

// A header with more cells than the file holds (2000, a few kB of arrays)
// is allocated and reaches the readers' own count checks; a header-only
// read of it succeeds.
TEST(InstrmDataPowder, CellsBeyondTheFileReachTheCountChecks) {
  struct Case {
    const char* what;
    Reader read;
    std::string file;
    bool header_only;
    std::string message;  // empty: read without error
    float time, monitor;
  };
  const std::string px5 = variant("px5_102576.num", "    1023       5", "    1023    2000", "px5_cells2000.num");
  // PX3 compares 24 values with 3 x (2000 + 2 + 2) = 6012 before reading a frame, so time and
  // monitor are 0. PX5 and PX7 have stored both from an F block by the time the cells are checked,
  // and PX7 has them from frame 1 alone.
  const std::vector<Case> cases = {
      {"PX5 layout 1", Read_Numor_PX5, px5, false, "Problem reading Counts in Numor:102576", 120.0f, 5000.0f},
      {"PX5 layout 1, header only", Read_Numor_PX5, px5, true, "", 120.0f, 5000.0f},
      {"PX3", Read_Numor_PX3, variant("px3_001234.num", "    1023       4", "    1023    2000", "px3_cells2000.num"),
       false, "Counts problems in Numor format for PX3 Instrument", 0.0f, 0.0f},
      {"PX7", Read_Numor_PX7, variant("px7_000777.num", "    1023       3", "    1023    2000", "px7_cells2000.num"),
       false, "Problem reading Counts in Frame: 1", 30.0f, 100.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Lives until the end of the loop body, so the switch is off again before the next case.
    Header_Only_Scope scope(c.header_only);
    Powder_Numor_Type r;
    c.read(c.file, r);
    EXPECT_EQ(InstrmData_Error_Flag, !c.message.empty());
    if (!c.message.empty()) {
      EXPECT_EQ(msg(), c.message);
    }
    // The size stays as the header gives it, even when the read fails.
    EXPECT_EQ(r.npixels, 2000);
    EXPECT_EQ(r.counts.rows(), 2000);
    EXPECT_FLOAT_EQ(r.time, c.time);
    EXPECT_FLOAT_EQ(r.monitor, c.monitor);
  }
}

// A negative number of pixels, angles or frames in the header counts as 0
// for the frame arrays, and the frames are then read as the header says;
// a frame that cannot hold a negative number of cells or angles is refused.
TEST(InstrmDataPowder, NegativeSizesCountAsZero) {
  struct Case {
    const char* what;
    Reader read;
    std::string file;
    std::string message;  // empty: read without error
    int count_rows, count_cols, value_rows;
    float time, monitor;
    std::vector<float> first_cells;  // counts(1.., 1)
  };
  // The first seven values of I1: the fifth is the number of angles, the seventh the number of
  // frames.
  const std::string px3_sizes = "    1001    1002    1003       1       2    1006       3";
  // PX3 of 8 cells and -2 angles; PX7 with one value a frame (nangles -2).
  const std::string px3_cells8 = edited("px3_001234.num",
                                        {{px3_sizes, "    1001    1002    1003       1      -2    1006       3"},
                                         {"    1023       4", "    1023       8"}},
                                        "px3_cells8.num");
  // Only the F block of frame 1 is cut to one value, to fit -2 + 3 = 1 row; frame 2 keeps four and
  // is the one that fails.
  const std::string px7_one = edited(
      "px7_000777.num",
      {{"       4       0\n  3.00000000E+04  1.00000000E+02  5.00000000E+01  4.50000000E+04", "       1       0\n  3.00000000E+04"},
       {"    1003       3       1", "    1003       3      -2"}},
      "px7_one_value.num");
  // PX7 of no values a frame (nangles -3) with the F blocks of both frames
  // empty: the second frame has none to read.
  const std::string px7_none = edited(
      "px7_000777.num",
      {{"       4       0\n  3.00000000E+04  1.00000000E+02  5.00000000E+01  4.50000000E+04\n", "       0       0\n"},
       {"       4       0\n  3.00000000E+04  2.00000000E+02  6.00000000E+01  4.55000000E+04\n", "       0       0\n"},
       {"    1003       3       1", "    1003       3      -3"}},
      "px7_no_values.num");
  // Rows of frame_values are angles plus 2 for PX3, 4 for PX5 and 3 for PX7, with 0 for a negative
  // sum. PX5 with -4 angles thus has no row and reads time 0, yet its five cells are still read.
  // PX7 with -3 angles accepts an empty frame 1, since 0 values match 0 rows, and refuses an empty
  // frame 2.
  const std::vector<Case> cases = {
      // 24 values in I2 against -1 x 8: the count check fails, no frame read.
      {"PX3 frames -1", Read_Numor_PX3,
       variant("px3_001234.num", px3_sizes, "    1001    1002    1003       1       2    1006      -1", "px3_frames_neg.num"),
       "Counts problems in Numor format for PX3 Instrument", 4, 0, 4, 0.0f, 0.0f, {}},
      // 3 x (4 - 2 + 2) = 12 values, not the 24 of I2.
      {"PX3 angles -2", Read_Numor_PX3,
       variant("px3_001234.num", px3_sizes, "    1001    1002    1003       1      -2    1006       3", "px3_angles_neg.num"),
       "Counts problems in Numor format for PX3 Instrument", 4, 3, 0, 0.0f, 0.0f, {0.0f}},
      // 3 x (8 - 2 + 2) = 24 passes the count, but no frame has -2 angles.
      {"PX3 cells 8, angles -2", Read_Numor_PX3,
       px3_cells8,
       "Counts problems in Numor format for PX3 Instrument: in file px3_cells8.num the header gives 8 cells and -2 "
       "angles a frame",
       8, 3, 0, 0.0f, 0.0f, {0.0f}},
      // PX5 rows nangles + 4: one row holds the time, 120000 ms; no monitor row.
      {"PX5 angles -3", Read_Numor_PX5,
       variant("px5_102576.num", "    1003       2       1", "    1003       2      -3", "px5_angles_neg3.num"), "", 5,
       1, 1, 120.0f, 0.0f, {11.0f, 12.0f, 13.0f, 14.0f, 15.0f}},
      {"PX5 angles -4", Read_Numor_PX5,
       variant("px5_102576.num", "    1003       2       1", "    1003       2      -4", "px5_angles_neg4.num"), "", 5,
       1, 0, 0.0f, 0.0f, {11.0f, 12.0f, 13.0f, 14.0f, 15.0f}},
      // Five cells in I2 against -5 pixels.
      {"PX5 pixels -5", Read_Numor_PX5,
       variant("px5_102576.num", "    1023       5", "    1023      -5", "px5_pixels_neg.num"),
       "Problem reading Counts in Numor:102576", 0, 1, 5, 120.0f, 5000.0f, {}},
      // No frame to read: time and monitor 0.
      {"PX7 frames -1", Read_Numor_PX7,
       variant("px7_000777.num", "       1    1006       2", "       1    1006      -1", "px7_frames_neg.num"), "", 3, 0,
       4, 0.0f, 0.0f, {}},
      // Frame 1 holds its one value (30 s) and its cells; frame 2 holds four.
      {"PX7 angles -2", Read_Numor_PX7, px7_one,
       "Problem reading Time, Monitor, Counts, Angles parameters in Frame: 2 Numor:000777", 3, 2, 1, 30.0f, 0.0f,
       {1.0f, 2.0f, 3.0f}},
      {"PX7 angles -3", Read_Numor_PX7, px7_none,
       "Problem reading Time, Monitor, Counts, Angles parameters in Frame: 2 Numor:000777", 3, 2, 0, 0.0f, 0.0f,
       {1.0f, 2.0f, 3.0f}},
      // Three cells in I2 against -3 pixels.
      {"PX7 pixels -3", Read_Numor_PX7,
       variant("px7_000777.num", "    1023       3", "    1023      -3", "px7_pixels_neg.num"),
       "Problem reading Counts in Frame: 1", 0, 2, 4, 30.0f, 100.0f, {}},
  };
  for (const Case& c : cases) {
    Powder_Numor_Type r;
    c.read(c.file, r);
    EXPECT_EQ(InstrmData_Error_Flag, !c.message.empty()) << c.what << ": " << msg();
    if (!c.message.empty()) {
      EXPECT_EQ(msg(), c.message) << c.what;
    }
    EXPECT_EQ(r.counts.rows(), c.count_rows) << c.what;
    EXPECT_EQ(r.counts.cols(), c.count_cols) << c.what;
    EXPECT_EQ(r.frame_values.rows(), c.value_rows) << c.what;
    // Both arrays have one column for each frame, so the same number serves for both.
    EXPECT_EQ(r.frame_values.cols(), c.count_cols) << c.what;
    EXPECT_FLOAT_EQ(r.time, c.time) << c.what;
    EXPECT_FLOAT_EQ(r.monitor, c.monitor) << c.what;
    // The list counts from 0 and the array from 1. Cases whose counts array has no row or no
    // column give an empty list, so no cell outside it is touched.
    for (size_t p = 0; p < c.first_cells.size(); ++p)
      EXPECT_EQ(r.counts(static_cast<int>(p) + 1, 1), c.first_cells[p]) << c.what << " cell " << p + 1;
  }
}

}  // namespace korv_instrm_data_powder_test
