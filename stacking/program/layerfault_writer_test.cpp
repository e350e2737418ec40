/*
 * Checks that a .flts file read into the model and written again gives the same model, that single
 * lines have their exact layout, and that replacing a file keeps the older one. read_and_write is
 * the common path: it resets the global state, reads, loads the engine and returns the written
 * text. The model stays in the globals afterwards, and model_values and model_texts flatten it
 * into lists for comparison, so they must be called before the next read_and_write. The cases are
 * edits of one close-packed fixture; an edit replaces the first matching line, so the order of
 * edits can matter.
 */
#include "layerfault_writer.h"

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "layerfault_engine_state.h"
#include "layerfault_load.h"
#include "layerfault_reader.h"
#include "layerfault_test_files.h"

namespace layerfault {
namespace layerfault_writer_test {

using korv::trimmed;

// Reads the file, loads the engine and returns what the writer writes.
std::string read_and_write(const std::string& file, bool* written = nullptr) {
  // The model and the engine are global, so values of the case before would remain where this file
  // sets none.
  reset_program_state();
  reset_engine_state();
  bool ok = false;
  std::string text;
  // The outer capture keeps console messages out of the test log; the inner one, on unit 40,
  // collects the file text. When the reading fails the lambda returns early and the result is an
  // empty string, which callers can test.
  korv::test::unit_output(korv::io::stdout_unit, [&] {
    read_flts_file(file, ok);
    if (!ok) return;
    // The writer takes refinable values from the engine, so without this step it would write those
    // of the reset state.
    LOAD_ENGINE_MODEL();
    text = korv::test::unit_output(40, [&](int unit) {
      const bool w = WRITE_FLTS_FILE(unit);
      if (written) *written = w;
    });
  });
  EXPECT_TRUE(ok) << file << ": " << trimmed(flts.read_error_text);
  return text;
}

// The values that make up the model, in the precision of the file.
std::vector<double> model_values() {
  // Flags and counts are cast to double so that one loop can compare everything; a count that is
  // off by one is far outside the tolerance. The order matters: round_trip skips symm_tolerance by
  // its index, 19, so a value put in before it shifts that index.
  const StackingModel& m = model;
  std::vector<double> v = {double(m.radiation), m.lambda1, m.lambda2, m.ratio, double(m.profile_type), m.u, m.v,
                           m.w, m.x, m.dg, m.dl, double(m.trim), m.cell_a, m.cell_b, m.cell_c, m.cell_gamma,
                           double(m.finite_width), m.diameter_a, m.diameter_b, m.symm_tolerance, double(m.symm),
                           double(m.n_layers), double(m.n_actual), m.l_cnt, double(m.recursive),
                           double(m.is_explicit), double(m.infinite), double(m.seq_random),
                           double(m.seq_semirandom), double(m.seq_specific), double(m.calc_mode),
                           double(m.sim_function), m.th2_min, m.th2_max, m.d_theta, m.scale_factor, m.bckg_level,
                           double(m.n_bgr_patt), double(m.n_cheb), double(m.n_refined), double(m.n_excluded),
                           double(m.n_streaks), double(m.lsq_conditions.max_cycles), m.lsq_conditions.tolerance};
  for (int k = 1; k <= 4; ++k) v.push_back(m.seq_run(k));
  // The number of layers can be larger than the stored sequence, hence the second bound.
  for (int k = 1; k <= nint(m.l_cnt) && k <= MODEL_SEQUENCE; ++k) v.push_back(m.l_seq(k));
  for (int i = 1; i <= m.n_layers; ++i) {
    v.push_back(m.layer_actual(i));
    v.push_back(m.layer_equal_to(i));
    for (int j = 1; j <= m.n_layers; ++j) {
      // The model's transition arrays have the target layer j first and the source i second.
      v.push_back(m.alpha(j, i));
      for (int k = 1; k <= 3; ++k) v.push_back(m.stacking_vector(k, j, i));
      for (const auto* fw : {&m.fw11, &m.fw22, &m.fw33, &m.fw12, &m.fw23, &m.fw31}) v.push_back((*fw)(j, i));
    }
  }
  // Runs over the layers with atoms of their own; for the others layer_actual and layer_equal_to
  // above carry which atoms they use.
  for (int t = 1; t <= m.n_actual; ++t)
    for (int a = 1; a <= m.layer_n_atoms(t); ++a) {
      for (int k = 1; k <= 3; ++k) v.push_back(m.atom_pos(k, a, t));
      v.push_back(m.atom_biso(a, t));
      v.push_back(m.atom_occ(a, t));
    }
  for (int k = 1; k <= m.n_cheb; ++k) v.push_back(m.cheb_coeff(k));
  for (int k = 1; k <= m.n_bgr_patt; ++k) v.push_back(m.bgr_scale(k));
  // Codes are compared through what they decode to: parameter number, multiplier and value. A code
  // lost or changed in writing alters these or their number.
  for (int L = 1; L <= m.n_refined; ++L) {
    v.push_back(m.ref_parnum(L));
    v.push_back(m.ref_mult(L));
    v.push_back(m.ref_value(L));
  }
  return v;
}

// The texts are compared exactly, unlike the values, and trimmed first because padding is not part
// of them.
std::vector<std::string> model_texts() {
  const StackingModel& m = model;
  std::vector<std::string> t = {std::string(trimmed(m.title)), std::string(trimmed(m.pattern_file)),
                                std::string(trimmed(m.pattern_format)), std::string(trimmed(m.background_file))};
  for (int L = 1; L <= m.n_refined; ++L) t.emplace_back(trimmed(m.ref_name(L)));
  for (int k = 1; k <= m.n_bgr_patt; ++k) {
    t.emplace_back(trimmed(m.bgr_file(k)));
    t.emplace_back(trimmed(m.bgr_hkl_file(k)));
  }
  // streak_file can be empty while n_streaks is not zero, so it is tested before an element is
  // taken.
  for (int k = 1; k <= m.n_streaks && !m.streak_file.empty(); ++k) t.emplace_back(trimmed(m.streak_file(k)));
  for (int k = 1; k <= m.n_lvs_cmd; ++k) t.emplace_back(trimmed(m.lvs_cmd(k)));
  return t;
}

// read -> write -> read gives the same model, but for what the file
// carries in fewer digits: the Symm line has no tolerance (read back as 1
// %), the wavelengths have four decimals, and a TABLE repeats its values at
// four decimals, read after the LT and FW lines.  From the second write on
// the file is the same byte for byte.
void round_trip(const std::string& what, const std::vector<std::string>& lines) {
  // Names the case in failure messages, as the checks below are shared by all the round trips.
  SCOPED_TRACE(what);
  korv::test::write_lines(test::test_file("_1.flts"), lines);
  const std::string first = read_and_write(test::test_file("_1.flts"));
  // An empty text means that the reading failed. The assertion leaves this function only, so the
  // cases after it still run.
  ASSERT_FALSE(first.empty());
  // Taken now because the second read_and_write resets the globals they are built from.
  const std::vector<double> v1 = model_values();
  const std::vector<std::string> t1 = model_texts();
  korv::test::write_file(test::test_file("_2.flts"), first);
  const std::string second = read_and_write(test::test_file("_2.flts"));
  const std::vector<double> v2 = model_values();
  // The lists are compared by index, which makes sense only at equal length; a lost layer or
  // refined parameter shows here first.
  ASSERT_EQ(v1.size(), v2.size());
  // Holds whatever the first file gave: the 2.5 % of the fit case comes back as 0.01 too.
  EXPECT_NEAR(model.symm_tolerance, 0.01, 1e-9);
  for (size_t k = 0; k < v1.size(); ++k) {
    if (k == 19) continue;  // the Symm tolerance
    // 5e-5 is half a unit of the fourth decimal: 2/3 read back from a table as 0.6667 is off by
    // 3.3e-5. Above 1 the limit grows with the value, so a width of 500 may differ by 0.025.
    EXPECT_NEAR(v2[k], v1[k], 5e-5 * std::max(1.0, std::fabs(v1[k]))) << k;
  }
  EXPECT_EQ(model_texts(), t1);
  korv::test::write_file(test::test_file("_3.flts"), second);
  // Compared with the second text, not the first, which may still carry digits that its own tables
  // or wavelengths round off when read.
  EXPECT_EQ(read_and_write(test::test_file("_3.flts")), second);
}

// Takes the lines by value, so the caller's fixture is not changed. Appending at the end works
// because CALCULATION is the last section of the fixture, and EXPERIMENTAL has to follow it.
std::vector<std::string> fit_of(std::vector<std::string> lines, const std::vector<std::string>& experimental) {
  test::replace_section(lines, "CALCULATION", {"  LMA", "  Corrmax 60", "  Maxfun 200", "  Tol 0.0001", "  Nprint 1"});
  lines.push_back("EXPERIMENTAL");
  lines.insert(lines.end(), experimental.begin(), experimental.end());
  return lines;
}

// Each block covers branches of the writer that the others do not reach: simulation or fit, kinds
// of sequence, tables, and values too wide for their fields.
TEST(LayerfaultWriter, RoundTrips) {
  round_trip("powder", test::close_packed_lines());

  std::vector<std::string> streaks = test::close_packed_lines();
  test::replace_line(streaks, "  Powder 10 80 0.02", {"  Streak 1 1 0 0.0 5.0 0.01", "  Unbroaden", "  Logarithm"});
  round_trip("streak simulation", streaks);
  round_trip("fit of streaks",
             fit_of(test::close_packed_lines(), {"  Expstreak 2 1.5 11.0", "  s_1.dat 1 0", "  s_2.dat 1 1",
                                                 "  Fformat free"}));

  // A fit with codes everywhere, a Chebyshev background and a background pattern.
  std::vector<std::string> fit = test::close_packed_lines();
  test::replace_line(fit, "  Wavelength 1.5", {"  Wavelength 1.5406 1.5444 0.5"});
  // The line of six zeros is the profile's code line. The 21 makes x a refined parameter, and the
  // 31 below does so for the zero shift.
  test::replace_line(fit, "   0 0 0 0 0 0", {"   0 0 0 21 0 0", "  Aberrations 0.01 0 0", "   31 0 0"});
  test::replace_line(fit, "  Lwidth infinite", {"  Lwidth 500 300", "   0 41"});
  // Five zeros are the codes of the atom. 51 goes on z and -61.5 on Biso, which also tries a
  // negative code with a fraction.
  test::replace_line(fit, "   0 0 0 0 0", {"   0 0 51 -61.5 0"});
  // This text also follows each LT line, but the first match is the one after Cell, so the 11 goes
  // on c.
  test::replace_line(fit, "   0 0 0 0", {"   0 0 11 0"});
  // The second LT line, transition 1 -> 2: 71 goes on its probability and 81 on the third FW
  // value. A pair other than i = j is needed to show swapped layer indices.
  test::replace_line(fit, "  LT 0.3 1/3 2/3 1.0", {"  LT 0.3 1/3 2/3 1.0", "   71 0 0 0", "  FW 0.01 0.01 0.02 0 0 0",
                                                   "   0 0 81 0 0 0"});
  test::replace_line(fit, "  Symm 6/mmm", {"  Symm 6/mmm 2.5", "  SpGr P 63/m m c", "  AverCell 2.5 2.5 4.12 90 90 120",
                                           "  LVS_CMD box 0 1 0 1 0 3", "  CalcAverCell 2", "  1 2"});
  // The remaining codes are 91 on the scale, 101 and 111 on two Chebyshev coefficients and 121 on
  // the pattern's scale. The parameters have different numbers, so a code written in another's
  // place changes the list of refined parameters.
  round_trip("fit", fit_of(fit, {"  File Observed_pattern.dat 2.5 91", "  Fformat xys", "  Bgrinter Background.bgr",
                                 "  Excluded_regions 2", "  10 12", "  70.5 80", "  Bgrcheb 3", "  10 -2 0.5",
                                 "  101 111 0", "  Bgrnum 1", "  Bgrpatt impurity.dat 0.25 121 impurity.hkl"}));

  // SPECIFIC over 12 layer types: two-digit layer numbers stay apart.
  std::vector<std::string> twelve = test::close_packed_lines();
  test::replace_line(twelve, "  Nlayers 2", {"  Nlayers 12"});
  std::vector<std::string> equal;
  for (int j = 2; j <= 12; ++j) equal.push_back("LAYER " + std::to_string(j) + " = 1");
  test::replace_line(twelve, "LAYER 2 = 1", equal);
  std::string row = "  ";
  for (int j = 1; j <= 12; ++j) row += " " + std::to_string(j);
  // 12 + 12 + 3 = 27 layers, so the sequence is written as lines of 25 and 2, the second holding
  // two-digit numbers only.
  test::replace_section(twelve, "STACKING", {"  Explicit", "  Specific", row, row, "  12 11 10"});
  std::vector<std::string> table = {"  TABLE ALPHA"};
  for (int i = 1; i <= 12; ++i) {
    std::string r = " ";
    // Layer i is followed by i + 1 with certainty, and 12 by 1 (12 % 12 + 1 = 1), so each row sums
    // to 1.
    for (int j = 1; j <= 12; ++j) r += j == (i % 12) + 1 ? " 1" : " 0";
    table.push_back(r);
  }
  table.push_back("  TABLE C");
  for (int i = 1; i <= 12; ++i) table.push_back("  1 1 1 1 1 1 1 1 1 1 1 1");
  test::replace_section(twelve, "TRANSITIONS", table);
  round_trip("specific over 12 types", twelve);

  // TABLE transitions with fractions: the tables, read after the LT lines,
  // keep the probabilities summing to 1.
  std::vector<std::string> tables = test::close_packed_lines();
  test::replace_section(tables, "TRANSITIONS",
                        {"  TABLE ALPHA", "  1/3 2/3", "  2/3 1/3", "  TABLE A", "  2/3 1/3", "  2/3 1/3", "  TABLE B",
                         "  1/3 2/3", "  1/3 2/3", "  TABLE C", "  1 1", "  1 1", "  TABLE FW33", "  0.01 0.02",
                         "  0.03 0.04"});
  round_trip("tables", tables);
  // The tables given are written after the LT and FW lines, in the order
  // A, B, C, ALPHA, FW.., their values in F8.4.
  const std::string with_tables = korv::test::read_file(test::test_file("_2.flts"));
  // _2.flts holds the first written text of the latest round trip, here that of the tables. The
  // whole block is searched for, line ends included, so heading and rows must be adjacent and
  // exactly spaced.
  const size_t a = with_tables.find("\n TABLE A\n! \\TO  1       2\n!FROM\\ \n  0.6667  0.3333\n");
  EXPECT_NE(a, std::string::npos) << with_tables;
  EXPECT_LT(a, with_tables.find("\n TABLE ALPHA\n"));
  // find gives npos, the largest size_t, when the text is absent, so this comparison also fails if
  // the ALPHA table on its left is not there.
  EXPECT_LT(with_tables.find("\n TABLE ALPHA\n! \\TO  1       2\n!FROM\\\n  0.3333  0.6667\n"),
            with_tables.find("\n TABLE FW33\n"));
  // Only FW33 was given, so the zeros of the other FW kinds must not appear as tables.
  EXPECT_EQ(with_tables.find("\n TABLE FW11\n"), std::string::npos);

  // Widths too wide for F12.6 and a size too wide for F11.2 read back whole.
  std::vector<std::string> wide = test::close_packed_lines();
  // 123456.500000 takes 13 characters in a field of 12, and 123456789.00 takes 12 in a field of
  // 11. -7618.000000 just fills its field and still needs a blank before it.
  test::replace_line(wide, "  Pseudo-Voigt 0.1 -0.036 0.009 0.0 100000.0 100000.0 trim",
                     {"  Pseudo-Voigt 123456.5 -7618.0 0.009 0.0 123456789.0 100000.0 trim"});
  round_trip("wide profile", wide);

  std::vector<std::string> semi = test::close_packed_lines();
  test::replace_section(semi, "STACKING", {"  Explicit", "  Semirandom 50", "  SEQ 3 8 1 2"});
  round_trip("semirandom", semi);
  // Replaces the whole body of STACKING, so nothing of the semirandom case is left and the same
  // lines can serve again.
  test::replace_section(semi, "STACKING", {"  Explicit", "  Random 200"});
  round_trip("random", semi);
  // A recursive count of 1023 or more is an infinite crystal: written as
  // INFINITE.
  test::replace_section(semi, "STACKING", {"  Recursive", "  2000", "  131"});
  korv::test::write_lines(test::test_file("_1.flts"), semi);
  const std::string text = read_and_write(test::test_file("_1.flts"));
  EXPECT_NE(text.find("\n RECURSIVE\n!number of layers\n INFINITE\n"), std::string::npos) << text;
}

// Compares whole lines, blanks included, with what the writer gives for one fixture, and then
// checks where the text stops when the profile cannot be written.
TEST(LayerfaultWriter, LineLayouts) {
  std::vector<std::string> lines = test::close_packed_lines();
  test::replace_line(lines, "  Cell 2.5 2.5 2.06 120", {"  Cell 2.46 4.26 6.7 90"});
  test::replace_line(lines, "  Symm 6/mmm", {"  Symm mmm"});
  test::replace_line(lines, "  Nlayers 2", {"  Nlayers 12"});
  std::vector<std::string> equal;
  for (int j = 2; j <= 12; ++j) equal.push_back("LAYER " + std::to_string(j) + " = 1");
  test::replace_line(lines, "LAYER 2 = 1", equal);
  std::vector<std::string> table = {"  TABLE ALPHA"};
  // Each row sums to 1, with half of the probability on layer 1 and half on layer 2.
  for (int i = 1; i <= 12; ++i) table.push_back("  0.5 0.5 0 0 0 0 0 0 0 0 0 0");
  test::replace_section(lines, "TRANSITIONS", table);
  test::replace_line(lines, "   0 0 0 0 0 0", {"   0 0 0 0 0 0", "  Aberrations 0 0 0", "   0 0 0"});
  korv::test::write_lines(test::test_file("_layout.flts"), lines);
  const std::vector<std::string> out = korv::test::split_lines(read_and_write(test::test_file("_layout.flts")));
  auto has = [&](const std::string& l) { return std::find(out.begin(), out.end(), l) != out.end(); };
  // Decimal points of values and codes in the same columns.
  EXPECT_TRUE(has(" Aberrations                   0.0000    0.0000    0.0000"));
  EXPECT_TRUE(has(std::string(25, ' ') + "      0.00      0.00      0.00"));
  EXPECT_TRUE(has(" Cell      2.460000    4.260000    6.700000       90.00"));
  EXPECT_TRUE(has(" LAYER 3 = 1"));
  // The 1 has two blanks before it because both numbers take the three columns chosen for 12.
  EXPECT_TRUE(has(" LAYER 12 =  1"));
  EXPECT_TRUE(has(" Symm  MMM         "));  // the symbol in 12 characters, no tolerance
  EXPECT_TRUE(has(" RECURSIVE"));
  EXPECT_TRUE(has(" INFINITE"));
  // The fixture's Powder line gives neither scale nor background; 1 and 100 are the values the
  // model has without them.
  EXPECT_TRUE(has("POWDER   10.0000   80.0000    0.0200    ScaleF     1.0000       Bckg_Level   100.0000"));
  EXPECT_FALSE(has(" EXPERIMENTAL"));

  // A profile kind that cannot be written: a message and a cut file.
  reset_program_state();
  bool ok = false;
  korv::test::unit_output(korv::io::stdout_unit, [&] { read_flts_file(test::test_file("_layout.flts"), ok); });
  ASSERT_TRUE(ok);
  LOAD_ENGINE_MODEL();
  // Changed after the reading and loading, which need a valid kind. 0 has no case in the writer's
  // switch.
  model.profile_type = 0;
  // Starts as true so that the check below fails if the writer was not run.
  bool written = true;
  std::string text;
  // Two captures at once: the outer one gets the message on the console, the inner one the lines
  // that reached the file.
  const std::string console = korv::test::unit_output(korv::io::stdout_unit, [&] {
    text = korv::test::unit_output(40, [&](int unit) { written = WRITE_FLTS_FILE(unit); });
  });
  EXPECT_FALSE(written);
  EXPECT_NE(console.find("ERROR writing *.ftls file: Problem with instrumental parameters!"), std::string::npos);
  // The aberration codes come just before the profile, so they are the last line of the cut text.
  EXPECT_EQ(korv::test::split_lines(text).back(), std::string(25, ' ') + "      0.00      0.00      0.00");
}

// An explicit sequence of 30 layers written as SPECIFIC: 25 entries on the
// first line, 5 on the second; layer numbers 1-9 right-aligned in two
// columns, the two-digit ones in three (so that they stay apart).
TEST(LayerfaultWriter, SpecificSequenceLines) {
  std::vector<std::string> lines = test::close_packed_lines();
  test::replace_line(lines, "  Nlayers 2", {"  Nlayers 12"});
  std::vector<std::string> equal;
  for (int j = 2; j <= 12; ++j) equal.push_back("LAYER " + std::to_string(j) + " = 1");
  test::replace_line(lines, "LAYER 2 = 1", equal);
  // 12 + 13 + 5 = 30 layers. The input lines break at other places than the output, which shows
  // that the writer makes its own lines.
  test::replace_section(lines, "STACKING",
                        {"  Explicit", "  Specific", "  1 2 3 4 5 6 7 8 9 10 11 12", "  1 1 1 1 1 1 1 1 1 1 1 1 1",
                         "  2 2 2 2 2"});
  std::vector<std::string> table = {"  TABLE ALPHA"};
  for (int i = 1; i <= 12; ++i) {
    std::string r = " ";
    for (int j = 1; j <= 12; ++j) r += j == (i % 12) + 1 ? " 1" : " 0";
    table.push_back(r);
  }
  test::replace_section(lines, "TRANSITIONS", table);
  korv::test::write_lines(test::test_file("_specific.flts"), lines);
  const std::vector<std::string> out = korv::test::split_lines(read_and_write(test::test_file("_specific.flts")));
  const auto at = std::find(out.begin(), out.end(), " SPECIFIC");
  ASSERT_NE(at, out.end());
  // Two lines after the heading are read below, so they have to exist.
  ASSERT_GE(out.end() - at, 3);
  // 1 to 9 take two columns each and 10 to 12 three; the 13 ones that follow make up the 25
  // entries of the line.
  std::string first = " 1 2 3 4 5 6 7 8 9 10 11 12";
  for (int k = 0; k < 13; ++k) first += " 1";
  EXPECT_EQ(*(at + 1), first);
  EXPECT_EQ(*(at + 2), " 2 2 2 2 2");
}

TEST(LayerfaultWriter, SafeWriteKeepsTheOlderFile) {
  korv::test::write_lines("safe.flts", test::close_packed_lines());
  // Called for its effect: it leaves the model and engine loaded for the writes below, and the
  // returned text is not used.
  read_and_write("safe.flts");
  const std::string before = korv::test::read_file("safe.flts");
  ASSERT_TRUE(write_flts_file_safely("safe.flts"));
  EXPECT_EQ(korv::test::read_file("safe.flts.bak"), before);
  // The written layout differs from the hand-made fixture, so equal text would mean that nothing
  // was replaced.
  EXPECT_NE(korv::test::read_file("safe.flts"), before);
  EXPECT_FALSE(std::filesystem::exists("safe.flts.tmp"));
  // A write that fails leaves the file as it was.
  const std::string now = korv::test::read_file("safe.flts");
  const int profile = model.profile_type;
  // Makes the writer itself fail part of the way, after lines have already gone to the unit.
  model.profile_type = 0;
  korv::test::unit_output(korv::io::stdout_unit, [&] { EXPECT_FALSE(write_flts_file_safely("safe.flts")); });
  EXPECT_EQ(korv::test::read_file("safe.flts"), now);
  EXPECT_FALSE(std::filesystem::exists("safe.flts.tmp"));
  // A full disk: neither the file nor its older copy is touched.
  model.profile_type = profile;
  // The profile is valid again, so the failure that follows comes from the disk and not from the
  // model. The .bak is read now in order to show that it stays the same.
  const std::string bak = korv::test::read_file("safe.flts.bak");
  korv::io::set_write_fault(0);
  const std::string console =
      korv::test::unit_output(korv::io::stdout_unit, [&] { EXPECT_FALSE(write_flts_file_safely("safe.flts")); });
  // Ended right after the call, so that later writes in this process do not fail too.
  korv::io::set_write_fault(-1);
  EXPECT_NE(console.find("safe.flts was not written; an older file of that name is kept"), std::string::npos) << console;
  EXPECT_EQ(korv::test::read_file("safe.flts"), now);
  EXPECT_EQ(korv::test::read_file("safe.flts.bak"), bak);
}

}  // namespace layerfault_writer_test

}  // namespace layerfault
