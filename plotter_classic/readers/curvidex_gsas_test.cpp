#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "curvidex_readers.h"
#include "curvidex_readers_test_session.h"

namespace curvidex_gsas_test {

using namespace curvidex_classic;

struct Gsas : curvidex_readers_test_session::Reader_Session {
  bool answer_tof = false;
  explicit Gsas(int patterns = 6, int points = 7000) : Reader_Session(patterns, points) {
    cb.two_theta_tof = [this](bool& tof) {
      tof = answer_tof;
      return true;
    };
  }
  bool read_path(const std::string& path) { return load(path, 11); }
  bool read(const std::string& text) { return Reader_Session::read("g.gsa", text, 11); }
  int n(int k) const { return points(k); }
};

// An 80-column STD record of ten (counters I2, intensity I6) pairs.
std::string std_record(const std::vector<std::pair<int, int>>& pairs) {
  std::string r;
  char f[16];
  for (const auto& [c, y] : pairs) {
    std::snprintf(f, sizeof f, "%2d%6d", c, y);
    r += f;
  }
  return r + "\n";
}

const std::string data_dir = KORV_TEST_DATA_DIR;

TEST(CurvidexGsas, LaMnO3EsdBankWithCrLf) {
  Gsas t;
  ASSERT_TRUE(t.read_path(data_dir + "/../../../examples/lamno3/LaMnO3_50k.gsas")) << t.last_box();
  ASSERT_EQ(t.p.state.selection.nb_patterns, 1);
  ASSERT_EQ(t.n(1), 3296);
  EXPECT_FLOAT_EQ(t.p.store.X(1, 1), 3.00f);
  EXPECT_NEAR(t.p.store.X(3296, 1), 167.75f, 1e-3f);
  // First record: 523. 48. 442. 44. ...
  EXPECT_FLOAT_EQ(t.p.store.Y(1, 1), 523.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 1), 48.0f);
  EXPECT_FLOAT_EQ(t.p.store.Y(2, 1), 442.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(2, 1), 44.0f);
  EXPECT_EQ(t.p.store.PV_Format(1), 12);
  EXPECT_EQ(t.p.store.raw_sigma(1), 1);
  EXPECT_EQ(t.p.store.data_file_features(1).short_name, "LaMnO3_50k.gsas");
  EXPECT_FLOAT_EQ(t.p.readers.step, 0.05f);
  EXPECT_EQ(t.p.readers.gsas_data_type, 1);
}

TEST(CurvidexGsas, LaMnO3AgreesWithItsThreeColumnCopy) {
  // The bundled example also holds the same counts and sigmas as an XYDATA
  // file of three columns: both readers give the same pattern.
  Gsas t;
  ASSERT_TRUE(t.read_path(data_dir + "/../../../examples/lamno3/LaMnO3_50k.gsas")) << t.last_box();
  ASSERT_TRUE(t.load(data_dir + "/../../../examples/lamno3/LaMnO3_50k_esd.xy", 1)) << t.last_box();
  ASSERT_EQ(t.patterns(), 2);
  ASSERT_EQ(t.n(2), 3296);
  for (int i = 1; i <= 3296; ++i) {
    ASSERT_NEAR(t.p.store.X(i, 2), t.p.store.X(i, 1), 5e-4f) << i;
    ASSERT_FLOAT_EQ(t.p.store.Y(i, 2), t.p.store.Y(i, 1)) << i;
    ASSERT_FLOAT_EQ(t.p.store.sigY(i, 2), t.p.store.sigY(i, 1)) << i;
  }
  EXPECT_EQ(t.p.store.raw_sigma(2), 1);
}

TEST(CurvidexGsas, FluorapatiteStdBank) {
  Gsas t;
  ASSERT_TRUE(t.read_path(data_dir + "/FAP.XRA")) << t.last_box();
  ASSERT_EQ(t.n(1), 5753);
  EXPECT_FLOAT_EQ(t.p.store.X(1, 1), 15.00f);
  EXPECT_NEAR(t.p.store.X(5753, 1), 130.04f, 1e-3f);
  EXPECT_FLOAT_EQ(t.p.store.Y(1, 1), 609.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 1), std::sqrt(609.0f));
  // The last record: 84, then zero fields (intensity 0 becomes 1, σ 1).
  EXPECT_FLOAT_EQ(t.p.store.Y(5751, 1), 84.0f);
  EXPECT_FLOAT_EQ(t.p.store.Y(5753, 1), 1.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(5753, 1), 1.0f);
}

TEST(CurvidexGsas, LogarithmicBinsAreRefused) {
  // The instrument's file with its comment lines taken out, so that the
  // BANK line lies within the lines searched.
  std::string text, line;
  std::ifstream in(data_dir + "/PG3_22048.gsa");
  while (std::getline(in, line))
    if (line.rfind("#", 0) != 0) text += line + "\n";
  ASSERT_NE(text.find("\nBANK 2"), std::string::npos);
  Gsas t;
  EXPECT_FALSE(t.read(text));
  EXPECT_EQ(t.last_box(), "Curvidex message: GSAS data| => Only BINTYP=CONST is allowed for standard data");
  EXPECT_EQ(t.p.state.selection.nb_patterns, 0);
}

// A bank's records are as many as its points take (ten STD, five ESD, four
// ALT points a record; FXY values running on to the point count); the
// bank search then reads the next seven lines: the end of the file there
// ends the reading quietly, seven lines without BANK give "BANK not found"
// (and the last bank's slot is given up with the load).
TEST(CurvidexGsas, LinesAfterABanksRecords) {
  const std::string std_bank = "BANK 1 2 1 CONST 1000 5 0 0 STD\n" + std_record({{1, 9}, {1, 16}});
  const std::string esd_bank = "BANK 2 3 1 CONST 2000 10 0 0 ESD\n     100      10     144      12     400      20\n";
  const std::string fxy_bank = "BANK 3 3 1 CONST 1000 5 0 0 FXY\n1000 4 1005\n9 1010 16 77\n";
  auto junk = [](int n) {
    std::string r;
    for (int i = 1; i <= n; ++i) r += "note " + std::to_string(i) + "\n";
    return r;
  };
  // Per pattern: its point count and last intensity (STD: Y 9, 16; ESD:
  // 100, 144, 400; FXY: 4, 9, 16); none: "BANK not found".
  struct Case {
    std::string text;
    std::vector<std::pair<int, float>> banks;
  };
  const std::pair<int, float> std_p{2, 16.0f}, esd_p{3, 400.0f}, fxy_p{3, 16.0f};
  const Case cases[] = {
      {"t\n" + std_bank + junk(6), {std_p}},
      {"t\n" + std_bank + junk(7), {}},
      {"t\n" + std_bank + junk(6) + esd_bank, {std_p, esd_p}},
      {"t\n" + std_bank + junk(7) + esd_bank, {}},
      {"t\n" + esd_bank + junk(3) + std_bank + junk(2), {esd_p, std_p}},
      {"t\n" + fxy_bank + junk(6), {fxy_p}},
      {"t\n" + fxy_bank + junk(7), {}},
  };
  for (const Case& c : cases) {
    Gsas t;
    const bool ok = t.read(c.text);
    if (c.banks.empty()) {
      EXPECT_FALSE(ok) << c.text;
      EXPECT_EQ(t.last_box(), "Curvidex message: GSAS data|=> Error in the input GSAS-file: BANK not found!") << c.text;
      EXPECT_EQ(t.p.state.selection.nb_patterns, 0) << c.text;
      continue;
    }
    ASSERT_TRUE(ok) << c.text << "\n" << t.last_box();
    EXPECT_TRUE(t.boxes.empty()) << c.text << "\n" << t.last_box();
    ASSERT_EQ(t.p.state.selection.nb_patterns, static_cast<int>(c.banks.size())) << c.text;
    for (size_t k = 1; k <= c.banks.size(); ++k) {
      const auto [n, y] = c.banks[k - 1];
      ASSERT_EQ(t.n(static_cast<int>(k)), n) << c.text << " pattern " << k;
      EXPECT_FLOAT_EQ(t.p.store.Y(n, static_cast<int>(k)), y) << c.text << " pattern " << k;
    }
  }
}

// Only the first 128 columns of a line are read: FXY values past them are
// not the bank's, and its values run on to the next line.
TEST(CurvidexGsas, FreeFormatRecordsReadTheirFirst128Columns) {
  struct Case {
    std::string records;
    float y2;
  };
  const Case cases[] = {
      {"1000 4" + std::string(122, ' ') + "1005 9\n1005 16\n", 16.0f},  // "1005 9" from column 129
      {"1000 4" + std::string(116, ' ') + "1005 9\n", 9.0f},             // "1005 9" ends in column 128
  };
  for (const Case& c : cases) {
    Gsas t;
    ASSERT_TRUE(t.read("t\nBANK 1 2 1 CONST 1000 5 0 0 FXY\n" + c.records)) << t.last_box();
    ASSERT_EQ(t.n(1), 2);
    EXPECT_FLOAT_EQ(t.p.store.Y(1, 1), 4.0f);
    EXPECT_FLOAT_EQ(t.p.store.Y(2, 1), c.y2);
  }
}

// A word a BANK line lacks keeps its value from the bank before; the
// layout is STD unless the line names one.
TEST(CurvidexGsas, MissingBankWordsKeepTheBankBefores) {
  const std::string first = "t\nBANK 1 2 1 CONST 1000 5 0 0 ESD\n     100      10     144      12\n";
  const std::string records = std_record({{1, 9}, {1, 16}});
  struct Case {
    std::string second_line;
    float x1, x2;
  };
  const Case cases[] = {
      {"BANK 2 2 1 CONST 2000 10", 20.0f, 20.1f},  // eight words: STD
      {"BANK 2 2 1 CONST", 10.0f, 10.05f},         // the coefficients of bank 1
      {"BANK 2 2 1", 10.0f, 10.05f},               // and its binning
      {"BANK 2", 10.0f, 10.05f},                   // and its point count
  };
  for (const Case& c : cases) {
    Gsas t;
    ASSERT_TRUE(t.read(first + c.second_line + "\n" + records)) << c.second_line << "\n" << t.last_box();
    ASSERT_EQ(t.p.state.selection.nb_patterns, 2) << c.second_line;
    ASSERT_EQ(t.n(2), 2) << c.second_line;
    EXPECT_FLOAT_EQ(t.p.store.X(1, 2), c.x1) << c.second_line;
    EXPECT_FLOAT_EQ(t.p.store.X(2, 2), c.x2) << c.second_line;
    EXPECT_FLOAT_EQ(t.p.store.Y(2, 2), 16.0f) << c.second_line;
    EXPECT_FLOAT_EQ(t.p.store.sigY(2, 2), 4.0f) << c.second_line;  // √(16 / 1): an STD bank
  }
}

// The bank search reads seven lines of any kind after the leading comment
// lines: a "#" line after the title counts as one of them.
TEST(CurvidexGsas, BankSearchCountsCommentLines) {
  const std::string bank = "BANK 1 2 1 CONST 1000 5 0 0 STD\n" + std_record({{1, 9}, {1, 16}});
  auto repeat = [](const std::string& l, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += l;
    return r;
  };
  struct Case {
    std::string text;
    bool found;
  };
  const Case cases[] = {
      {"t\n" + repeat("# c\n", 5) + bank, true},        // BANK is the seventh line
      {"t\n" + repeat("# c\n", 6) + bank, false},       // BANK is the eighth line
      {"t\n# a\nx\n# b\ny\n# c\nz\n" + bank, false},  // seven lines, three of them "#"
      {repeat("# c\n", 12) + "t\n" + bank, true},       // leading comment lines come before the search
  };
  for (const Case& c : cases) {
    Gsas t;
    EXPECT_EQ(t.read(c.text), c.found) << c.text;
    if (c.found) {
      ASSERT_EQ(t.p.state.selection.nb_patterns, 1) << c.text;
      EXPECT_EQ(t.n(1), 2);
      EXPECT_FLOAT_EQ(t.p.store.X(2, 1), 10.05f);
      EXPECT_FLOAT_EQ(t.p.store.Y(2, 1), 16.0f);
    } else {
      EXPECT_EQ(t.last_box(), "Curvidex message: GSAS data|=> Error in the input GSAS-file: BANK not found!") << c.text;
      EXPECT_EQ(t.p.state.selection.nb_patterns, 0);
    }
  }
}

TEST(CurvidexGsas, StdCountersAndEightWordBankLine) {
  Gsas t;
  const std::string text = "title\nBANK 1 3 1 CONST 1000 10 0 0\n" + std_record({{10, 1234}, {0, 400}, {4, 0}});
  ASSERT_TRUE(t.read(text)) << t.last_box();
  ASSERT_EQ(t.n(1), 3);
  EXPECT_FLOAT_EQ(t.p.store.X(1, 1), 10.0f);
  EXPECT_FLOAT_EQ(t.p.store.X(3, 1), 10.2f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 1), std::sqrt(123.4f));
  EXPECT_FLOAT_EQ(t.p.store.sigY(2, 1), 20.0f);
  // Intensity 0 on 4 counters: taken as 1, its sigma sqrt(1 / 4).
  EXPECT_FLOAT_EQ(t.p.store.Y(3, 1), 1.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(3, 1), 0.5f);
}

TEST(CurvidexGsas, ThreeBanksFillThreeSlotsWithTheirOwnSigmas) {
  Gsas t;
  std::string text = "three banks\n";
  for (int b = 1; b <= 3; ++b)
    text += "BANK " + std::to_string(b) + " 2 1 CONST 500 5 0 0 STD\n" + std_record({{1, 100 * b * b}, {1, 4}});
  ASSERT_TRUE(t.read(text)) << t.last_box();
  EXPECT_EQ(t.p.state.selection.nb_patterns, 3);
  EXPECT_EQ(t.p.state.selection.nb_files_on_screen, 3);
  for (int b = 1; b <= 3; ++b) {
    EXPECT_EQ(t.n(b), 2);
    EXPECT_FLOAT_EQ(t.p.store.X(2, b), 5.05f);
    EXPECT_FLOAT_EQ(t.p.store.sigY(1, b), 10.0f * static_cast<float>(b)) << b;
    EXPECT_EQ(t.p.store.sigma(b), 1);
  }
}

TEST(CurvidexGsas, MoreBanksThanSlotsAreWarnedAndBounded) {
  Gsas t(2);
  std::string text = "t\n";
  for (int b = 1; b <= 3; ++b)
    text += "BANK " + std::to_string(b) + " 1 1 CONST 500 5 0 0 STD\n" + std_record({{1, 9}});
  ASSERT_TRUE(t.read(text));
  EXPECT_EQ(t.p.state.selection.nb_patterns, 2);
  EXPECT_EQ(t.last_box(), "Curvidex warning:|!! Max_Patterns =   2 in Curvidex.set !!");
}

// A bank that names itself (FXY, FXYE) is labelled by the pattern slot it
// fills, whatever its number; a bank that does not takes the file's name.
TEST(CurvidexGsas, ASelfNamedBankIsLabelledByItsSlot) {
  const struct {
    int before;  // patterns loaded first
    const char* bank;
    const char* label;
  } cases[] = {{0, "BANK 7 2 1 CONST 1000 5 0 0 FXY\n1000 50\n1005 60\n", "BANK_1"},
               {2, "BANK 7 2 1 CONST 1000 5 0 0 FXY\n1000 50\n1005 60\n", "BANK_3"},
               {1, "BANK 1 2 2 CONST 1000 5 0 0 FXYE\n1000 50 2\n1005 60 3\n", "BANK_2"},
               {1, "BANK 150 2 1 CONST 1000 5 0 0 FXY\n1000 50\n1005 60\n", "g.gsa"}};
  for (const auto& c : cases) {
    Gsas t;
    for (int k = 1; k <= c.before; ++k)
      ASSERT_TRUE(t.Reader_Session::read("a" + std::to_string(k) + ".xy", "10 1\n11 2\n", 1));
    ASSERT_TRUE(t.read(std::string("t\n") + c.bank)) << t.last_box();
    ASSERT_EQ(t.patterns(), c.before + 1);
    EXPECT_EQ(t.p.store.data_file_features(c.before + 1).short_name, c.label) << c.bank;
  }
}

TEST(CurvidexGsas, EsdZeroSigmasAndFreeFormatBanks) {
  Gsas t;
  ASSERT_TRUE(t.read("t\nBANK 1 2 1 CONST 1000 2 0 0 ESD\n     100       0     144       0\n"));
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(t.p.store.Y(2, 1), 144.0f);

  // FXYE of 2θ data: X in centidegrees, divided by 100.
  Gsas u;
  ASSERT_TRUE(u.read("t\nBANK 12 3 3 CONST 1000 5 0 0 FXYE\n1000 50 2\n1005 60 0\n1010\n 70 3\n"));
  EXPECT_EQ(u.n(1), 3);
  EXPECT_FLOAT_EQ(u.p.store.X(1, 1), 10.0f);
  EXPECT_FLOAT_EQ(u.p.store.X(3, 1), 10.1f);
  EXPECT_FLOAT_EQ(u.p.store.sigY(2, 1), 1.0f);
  EXPECT_FLOAT_EQ(u.p.store.Y(3, 1), 70.0f);
  // The bank names itself; loaded as the first pattern it is labelled by
  // its slot, BANK_1.
  EXPECT_EQ(u.p.store.data_file_features(1).short_name, "BANK_1");
  // It keeps the bank's own name when a bank of another layout follows it.
  Gsas w;
  ASSERT_TRUE(w.read("t\nBANK 12 2 1 CONST 1000 5 0 0 FXY\n1000 50\n1005 60\nBANK 2 2 1 CONST 1000 5 0 0 STD\n" +
                     std_record({{1, 9}, {1, 16}})));
  EXPECT_EQ(w.p.store.data_file_features(1).short_name, "BANK_12");
  // Only the last bank is named after the file: an STD bank before it names
  // no pattern.
  Gsas b2;
  ASSERT_TRUE(b2.read("t\nBANK 1 2 1 CONST 1000 5 0 0 STD\n" + std_record({{1, 4}, {1, 9}}) +
                      "BANK 2 2 1 CONST 1000 5 0 0 STD\n" + std_record({{1, 9}, {1, 16}})));
  ASSERT_EQ(b2.p.state.selection.nb_patterns, 2);
  EXPECT_EQ(b2.p.store.data_file_features(1).short_name, "");
  EXPECT_EQ(b2.p.store.data_file_features(2).short_name, "g.gsa");

  // FXY of time-of-flight data: X unchanged, σ = √Y; bank 150 keeps the file's name.
  Gsas v;
  v.answer_tof = true;
  ASSERT_TRUE(v.read("t\nBANK 150 2 2 CONST 5000 10 0 0 FXY\n5000 400\n5010 900\n"));
  EXPECT_FLOAT_EQ(v.p.store.X(2, 1), 5010.0f);
  EXPECT_FLOAT_EQ(v.p.store.sigY(2, 1), 30.0f);
  EXPECT_TRUE(v.p.state.x.tof_data);
  EXPECT_EQ(v.p.store.data_file_features(1).short_name, "g.gsa");
}

TEST(CurvidexGsas, AltRecords) {
  // ALT: (X F8.0, Y F7.4, σ F5.4) groups; X in 1/32 units.  RALF: X 100,
  // 102, 104, intensities 2 x 1000 / width 2 -> 1000 at each of the three
  // points, the last scaled with the width of the channel before it.
  Gsas t;
  t.answer_tof = true;
  ASSERT_TRUE(
      t.read("t\nBANK 1 3 1 RALF 3200 64 0 0 ALT\n    3200  20000 1000    3264  20000 1000    3328  20000 1000\n"))
      << t.last_box();
  ASSERT_EQ(t.n(1), 3);
  EXPECT_FLOAT_EQ(t.p.store.X(1, 1), 100.0f);
  EXPECT_FLOAT_EQ(t.p.store.X(3, 1), 104.0f);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(t.p.store.Y(i, 1), 1000.0f) << i;
    EXPECT_FLOAT_EQ(t.p.store.sigY(i, 1), 50.0f) << i;  // 0.1 x 1000 / 2
  }
  // A zero σ is taken as 1 before the channel scaling: 1 x 1000 / 2.
  Gsas z;
  ASSERT_TRUE(z.read("t\nBANK 1 2 1 RALF 3200 64 0 0 ALT\n    3200  20000    0    3264  20000    0\n"));
  EXPECT_FLOAT_EQ(z.p.store.sigY(2, 1), 500.0f);
  // Falling bin edges give negative widths, taken as they are: 2 x 1000 /
  // -2; two equal edges, a channel of no width, are refused.
  Gsas f;
  f.answer_tof = true;
  ASSERT_TRUE(f.read("t\nBANK 1 2 1 RALF 3264 64 0 0 ALT\n    3264  20000 1000    3200  20000 1000\n")) << f.last_box();
  EXPECT_FLOAT_EQ(f.p.store.X(2, 1), 100.0f);
  EXPECT_FLOAT_EQ(f.p.store.Y(1, 1), -1000.0f);
  EXPECT_FLOAT_EQ(f.p.store.Y(2, 1), -1000.0f);
  EXPECT_FLOAT_EQ(f.p.store.sigY(1, 1), -50.0f);  // 0.1 x 1000 / -2
  Gsas e;
  e.answer_tof = true;
  EXPECT_FALSE(e.read("t\nBANK 1 2 1 RALF 3200 64 0 0 ALT\n    3200  20000 1000    3200  20000 1000\n"));
  EXPECT_NE(e.last_box().find("! Two RALF bin edges of the GSAS file are equal"), std::string::npos) << e.last_box();
  // CONST ALT: X scaled, no widths; the intensity field "123456" has four implied decimals.
  Gsas c;
  ASSERT_TRUE(c.read("t\nBANK 1 1 1 CONST 3200 64 0 0 ALT\n    3200 123456 1000\n")) << c.last_box();
  EXPECT_FLOAT_EQ(c.p.store.Y(1, 1), 12.3456f);
  EXPECT_FLOAT_EQ(c.p.store.X(1, 1), 100.0f);
}

TEST(CurvidexGsas, TimeOfFlightStdUsesTheCoefficientsUnscaled) {
  Gsas t;
  t.answer_tof = true;
  ASSERT_TRUE(t.read("t\nBANK 1 2 1 CONST 2000 8 0 0 STD\n" + std_record({{1, 9}, {1, 16}})));
  EXPECT_FLOAT_EQ(t.p.store.X(1, 1), 2000.0f);
  EXPECT_FLOAT_EQ(t.p.store.X(2, 1), 2008.0f);
  EXPECT_TRUE(t.p.state.x.tof_data);
  EXPECT_EQ(t.p.state.legends.x_legend, "t.o.f. (microsec.)");
}

TEST(CurvidexGsas, RefusalsNameTheirCause) {
  struct Case {
    std::string text;
    std::string box;
  };
  const Case cases[] = {
      {"a\nb\nc\nd\ne\nf\ng\nBANK 1 1 1 CONST 1 1 0 0 STD\n", "BANK not found!"},
      {"t\nBANK 1 2 1 SLOG 1 1 0 0 ESD\n", "Curvdiex message: GSAS data|=> Only BINTYP=CONST is allowed for ESD data"},
      {"t\nBANK 1 2 1 SLOG 1 1 0 0 ALT\n",
       "Curvidex message: GSAS data| => Only BINTYP=RALF or CONST is allowed for ALT data"},
      {"t\nBANK 1 2 1 SLOG 1 1 0 0 FXY\n",
       "Curvidex message: GSAS data| => Only BINTYP=CONST is allowed for standard data"},
      {"t\nBANK 1 2 1 CONST 1 1 0 0 XYZ\n", "Curvidex message: GSAS data| !! XYZ keyword not recognized by Curvidex !!"},
      {"t\nBANK 1 7001 1 CONST 1 1 0 0 STD\n", "! NPTS = 7000. Please increase MaxPoints"},
      // Short banks fail, naming the BANK line, instead of passing stale values.
      {"t\nBANK 1 12 2 CONST 1000 5 0 0 STD\n" + std_record({{1, 9}, {1, 9}}), "(BANK line: line 2)"},
      {"t\nBANK 1 3 1 CONST 1000 5 0 0 FXY\n1000 4\n1005 9\n", "hold 2 of the 3 points"},
      {"t\nBANK x 3 1 CONST 1000 5 0 0 FXY\n", "no valid point count"},
  };
  for (const Case& c : cases) {
    Gsas t;
    EXPECT_FALSE(t.read(c.text)) << c.text;
    EXPECT_NE(t.last_box().find(c.box), std::string::npos) << c.text << "\n" << t.last_box();
    EXPECT_EQ(t.p.state.selection.nb_patterns, 0);
  }
}

// A constant step of 0 or below gives the file's points, start + (i - 1)
// step (hundredths of a degree), and a bank of no point is a pattern of none.
TEST(CurvidexGsas, AnyConstantStepAndNoPoint) {
  struct Case {
    std::string text;
    int points;
    float x1, x2;
  };
  const Case cases[] = {
      {"t\nBANK 1 2 1 CONST 1000 0 0 0 ESD\n     100       0     144       0\n", 2, 10.0f, 10.0f},
      {"t\nBANK 1 2 1 CONST 1000 -5 0 0 STD\n" + std_record({{1, 9}, {1, 9}}), 2, 10.0f, 9.95f},
      {"t\nBANK 1 0 0 CONST 1000 5 0 0 STD\n", 0, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    Gsas t;
    ASSERT_TRUE(t.read(c.text)) << c.text << "\n" << t.last_box();
    ASSERT_EQ(t.p.state.selection.nb_patterns, 1);
    ASSERT_EQ(t.points(), c.points) << c.text;
    if (c.points < 2) continue;
    EXPECT_FLOAT_EQ(t.p.store.X(1, 1), c.x1);
    EXPECT_FLOAT_EQ(t.p.store.X(2, 1), c.x2);
  }
}

}  // namespace curvidex_gsas_test
