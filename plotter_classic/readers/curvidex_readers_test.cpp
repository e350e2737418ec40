#include "curvidex_readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "curvidex_readers_test_session.h"

namespace curvidex_readers_test {

using namespace curvidex_classic;

using Session = curvidex_readers_test_session::Reader_Session;

TEST(CurvidexDispatcher, OpenFailureCountsNothing) {
  Session t;
  EXPECT_FALSE(t.load((t.dir.path / "absent.dat").string(), 1));
  EXPECT_EQ(t.patterns(), 0);
  EXPECT_NE(t.last_box().find("! ERROR OPENING THE "), std::string::npos);
  EXPECT_NE(t.last_box().find("absent.dat FILE !"), std::string::npos);
}

TEST(CurvidexDispatcher, CommentsOnlyOrEmptyFileHasNoData) {
  for (const char* text : {"", "! one\n# two\n\nrem three\n"}) {
    Session t;
    const std::string f = t.file("c.dat", text);
    EXPECT_FALSE(t.load(f, 1)) << text;
    EXPECT_EQ(t.patterns(), 0);
    EXPECT_NE(t.last_box().find(" file contains no data !!"), std::string::npos);
  }
}

TEST(CurvidexDispatcher, CommentHeadFeedsTheHeaderInfoAndIsSkipped) {
  Session t;
  const std::string f = t.file("h.dat",
                               "# Diffractometer: D2B high resolution\n"
                               "rem wavelength: 1.5943\n"
                               "\n"
                               "REM nothing\n"
                               "10.0 100\n10.1 121\n");
  ASSERT_TRUE(t.load(f, 1));
  EXPECT_EQ(t.p.store.Diffractometer(1), "D2B high resolution");
  EXPECT_FLOAT_EQ(t.p.store.wavelength(1), 1.5943f);
  EXPECT_FLOAT_EQ(t.p.readers.lambda1, 1.5943f);
  EXPECT_EQ(t.points(1), 2);
  EXPECT_FLOAT_EQ(t.p.store.X(1, 1), 10.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(2, 1), 11.0f);  // √121
  EXPECT_EQ(t.p.store.data_file_features(1).short_name, "h.dat");
  EXPECT_EQ(t.p.state.dirs.data_dir, t.dir.path.string() + "/");
  EXPECT_EQ(t.p.state.legends.x_legend, "2 Theta (deg.)");
  EXPECT_EQ(t.p.state.legends.y_legend, "Intensity (arb. units)");
}

// Each head line is read as 132 characters and left-justified before its
// values are taken: a DIFFRACTOMETER line without ":" or "=" gives the text
// from column 16 of the justified line; a wavelength past column 132 is not
// read.
TEST(CurvidexDispatcher, HeadLinesAreCutAndJustified) {
  const struct {
    std::string head, diffractometer;
    float lambda1;
  } cases[] = {
      {"   # DIFFRACTOMETER XRD-ABC\n", "R XRD-ABC", 1.540598f},
      {"\t! diffractometer: D2B\n", "D2B", 1.540598f},
      {"  # wavelength: 1.2\n", "", 1.2f},
      {"# wavelength:" + std::string(120, ' ') + "1.2\n", "", 1.540598f},  // 1.2 in columns 134-136
  };
  for (const auto& c : cases) {
    Session t;
    ASSERT_TRUE(t.load(t.file("h.dat", c.head + "10.0 100\n10.1 121\n"), 1)) << c.head;
    EXPECT_EQ(t.p.store.Diffractometer(1), c.diffractometer) << c.head;
    EXPECT_FLOAT_EQ(t.p.readers.lambda1, c.lambda1) << c.head;
    EXPECT_EQ(t.points(1), 2) << c.head;
  }
}

TEST(CurvidexDispatcher, ExtensionsOfTheSubFormatCodes) {
  struct Case {
    const char* name;
    int code;
    bool compatible;
  };
  // Only a refusal by extension shows "not compatible"; an accepted
  // extension whose reader is not here is refused by name.  The extension
  // is the text after the last "." of the file's own part: "scan." has an
  // empty one and ".scan" the extension "scan", neither of them "none".
  const Case cases[] = {{"scan.xrdml2", 13, false}, {"data.udf", 15, false}, {"a.txt", 9, false},
                        {"scan.XRDML", 13, true},   {"r.asc", 15, true},     {"u.uxd", 9, true},
                        {"scan.", 13, false},       {".scan", 13, false},    {"q.", 9, false},
                        {"q.", 15, false},          {".XRDML", 13, true}};
  for (const Case& c : cases) {
    Session t;
    const std::string f = t.file(c.name, "10 20\n");
    EXPECT_FALSE(t.load(f, c.code)) << c.name;
    EXPECT_EQ(t.patterns(), 0) << c.name;
    EXPECT_EQ(t.last_box().find("Extension and data file format not compatible") != std::string::npos, !c.compatible)
        << c.name << " " << t.last_box();
  }
}

TEST(CurvidexDispatcher, SubFormatFlagsComeFromEachFileAlone) {
  Session t;
  t.p.state.kind.udf_data = true;  // left from an earlier load
  const std::string f = t.file("scan.XRDML", "<x/>\n");
  t.load(f, 13);
  EXPECT_FALSE(t.p.state.kind.udf_data);
}

// A name without a "." keeps the sub-format flags as the last file left
// them: after a Rigaku .asc file, a file "scan" read with code 15 is read
// by the .asc reader.
TEST(CurvidexDispatcher, ANameWithoutExtensionKeepsTheSubFormatFlags) {
  Session t;
  const std::string asc = "*START\t=  20.0\n*STOP\t=  20.2\n*STEP\t=  0.1\n*COUNT\t=  3\n7 8 9\n*END\n";
  ASSERT_TRUE(t.read("s.asc", asc, 15)) << t.last_box();
  ASSERT_TRUE(t.read("scan", asc, 15)) << t.last_box();
  EXPECT_TRUE(t.p.state.kind.asc_data);
  ASSERT_EQ(t.patterns(), 2);
  EXPECT_EQ(t.points(2), 3);
  EXPECT_FLOAT_EQ(t.p.store.Y(3, 2), 9.0f);
  EXPECT_FLOAT_EQ(t.p.store.X(3, 2), 20.2f);
}

TEST(CurvidexDispatcher, UnknownCodeIsRefused) {
  for (int code : {0, 17, 50, 59, 100}) {
    Session t;
    const std::string f = t.file("a.dat", "10 20\n11 30\n");
    EXPECT_FALSE(t.load(f, code)) << code;
    EXPECT_EQ(t.patterns(), 0);
    EXPECT_NE(t.last_box().find("cannot be read here"), std::string::npos);
  }
}

TEST(CurvidexDispatcher, FullStoreWarnsAndKeepsThePatterns) {
  Session t(2);
  const std::string f = t.file("a.dat", "10 20\n11 30\n");
  ASSERT_TRUE(t.load(f, 1));
  EXPECT_TRUE(t.p.state.selection.room_for_pattern);  // one slot left
  ASSERT_TRUE(t.load(f, 1));
  EXPECT_FALSE(t.p.state.selection.room_for_pattern);
  EXPECT_FALSE(t.load(f, 1));
  EXPECT_EQ(t.patterns(), 2);
  EXPECT_EQ(t.p.state.selection.nb_files_on_screen, 2);
  EXPECT_NE(t.last_box().find("Max_Patterns = 2"), std::string::npos);
}

// A slot for a computed curve after each read: none with two left.
TEST(CurvidexDispatcher, RoomForACurveButWithTwoSlotsLeft) {
  Session t(4);
  const std::string f = t.file("a.dat", "10 20\n11 30\n");
  const bool want[4] = {true, false, true, false};  // 1, 2 (two left), 3, 4 (full)
  for (int k = 0; k < 4; ++k) {
    ASSERT_TRUE(t.load(f, 1));
    EXPECT_EQ(t.p.state.selection.room_for_pattern, want[k]) << k + 1;
  }
}

TEST(CurvidexDispatcher, FileAfterAMulticolumnFileTakesTheNextSlot) {
  Session t;
  const std::string multi = t.file("m.dat", "1 10 20 30\n2 11 21 31\n");
  const std::string single = t.file("s.dat", "5 50\n6 60\n");
  ASSERT_TRUE(t.load(multi, 1));
  ASSERT_EQ(t.patterns(), 3);
  EXPECT_FLOAT_EQ(t.p.store.Y(2, 3), 31.0f);
  ASSERT_TRUE(t.load(single, 1));
  EXPECT_EQ(t.patterns(), 4);
  EXPECT_FLOAT_EQ(t.p.store.Y(2, 3), 31.0f);  // the last column is kept
  EXPECT_FLOAT_EQ(t.p.store.Y(1, 4), 50.0f);
  EXPECT_EQ(t.p.store.data_file_features(3).short_name, "column  4");
  EXPECT_EQ(t.p.store.data_file_features(4).short_name, "s.dat");
}

TEST(CurvidexDispatcher, MulticolumnNamesSigmasAndSelection) {
  Session t;
  int items = 0;
  t.cb.select_files = [&](curvidex_params&, int n) { items = n; };
  const std::string f = t.file("m.dat", "1 10 20 30 40\n2 11 21 31 41\n3 12 22 32 42\n");
  ASSERT_TRUE(t.load(f, 1));
  EXPECT_EQ(t.patterns(), 4);
  EXPECT_EQ(items, 2 * 4 + 2);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(t.p.store.sigma(k), 0);
    EXPECT_EQ(t.points(k), 3);
    EXPECT_FLOAT_EQ(t.p.store.X(3, k), 3.0f);
    EXPECT_FLOAT_EQ(t.p.store.Y(3, k), 12.0f + 10.0f * static_cast<float>(k - 1));
  }
  EXPECT_EQ(t.p.store.data_file_features(1).short_name, "column  2");
  // A store of one pattern keeps the first column, and the dialog still
  // opens for it, on the columns already drawn.
  Session one(1);
  int drawn = -1;
  one.cb.select_files = [&](curvidex_params& q, int n) {
    items = n;
    drawn = q.store.trace_pattern(1) != 0 ? q.state.selection.nb_files_on_screen : 0;
  };
  ASSERT_TRUE(one.load(one.file("m.dat", "1 10 20 30 40\n2 11 21 31 41\n"), 1));
  EXPECT_EQ(one.patterns(), 1);
  EXPECT_EQ(items, 2 * 1 + 2);
  EXPECT_EQ(drawn, 1);
}

TEST(CurvidexDispatcher, MoreColumnsThanPatternsKeepsTheFirst) {
  Session t(3);
  std::string line1 = "1", line2 = "2";
  for (int k = 1; k <= 6; ++k) line1 += " " + std::to_string(k), line2 += " " + std::to_string(10 * k);
  const std::string f = t.file("m.dat", line1 + "\n" + line2 + "\n");
  ASSERT_TRUE(t.load(f, 1));
  EXPECT_EQ(t.patterns(), 3);
  EXPECT_FLOAT_EQ(t.p.store.Y(2, 3), 30.0f);
}

TEST(CurvidexDispatcher, WavelengthSummary) {
  struct Case {
    float second;
    bool same;
  };
  for (const Case c : {Case{1.5411f, true}, Case{1.5426f, false}}) {
    Session t;
    const std::string a = t.file("a.dat", "# wavelength: 1.5406\n10 20\n11 30\n");
    const std::string b = t.file("b.dat", "# wavelength: " + std::to_string(c.second) + "\n10 20\n11 30\n");
    ASSERT_TRUE(t.load(a, 1));
    ASSERT_TRUE(t.load(b, 1));
    EXPECT_EQ(t.p.readers.same_wavelength, c.same) << c.second;
    EXPECT_FLOAT_EQ(t.p.readers.common_wavelength, 1.5406f);
  }
  Session t;
  t.s.wavelength_1 = 0.7093f;
  ASSERT_TRUE(t.load(t.file("z.dat", "10 20\n11 30\n"), 1));
  EXPECT_FLOAT_EQ(t.p.store.wavelength(1), 0.7093f);
}

TEST(CurvidexDispatcher, SigmasMoveToTheirColumnAndPatternOneIsRestored) {
  Session t;
  ASSERT_TRUE(t.load(t.file("a.dat", "10 100\n11 400\n"), 1));
  ASSERT_TRUE(t.load(t.file("b.dat", "10 1 0.5\n11 2 0.25\n12 3 0.125\n"), 1));
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 1), 10.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(2, 1), 20.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(3, 2), 0.125f);
  EXPECT_EQ(t.p.store.raw_sigma(2), 1);
  EXPECT_EQ(t.p.store.raw_sigma(1), 0);
  EXPECT_EQ(t.p.store.PV_Format(2), 10);
}

TEST(CurvidexDispatcher, FetchrunsPutsPatternOneBack) {
  Session t;
  ASSERT_TRUE(t.load(t.file("a.dat", "10 100\n11 400\n12 900\n"), 1));
  t.p.store.Y(2, 1) = -5.0f;
  t.p.store.nombre_de_points(1) = 1;
  t.p.state.selection.nb_patterns = 4;
  fetchruns_file_features(t.p, t.s);
  EXPECT_EQ(t.patterns(), 1);
  EXPECT_EQ(t.points(1), 3);
  EXPECT_FLOAT_EQ(t.p.store.Y(2, 1), 400.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(3, 1), 30.0f);
  EXPECT_EQ(t.p.store.data_file_features(1).short_name, "a.dat");
}

TEST(CurvidexDispatcher, LegendsByDataKind) {
  Session t;
  t.p.state.x.tof_data = true;
  t.p.state.x.two_theta_data = false;
  definition_legendes(t.p, t.s);
  EXPECT_EQ(t.p.state.legends.x_legend, "t.o.f. (microsec.)");
  t.s.data_cps = true;
  definition_legendes(t.p, t.s);
  EXPECT_EQ(t.p.state.legends.y_legend, "Intensity (arb. units /s)");
  t.p.readers.x_legend_user = true;
  t.p.state.x.tof_data = false;
  definition_legendes(t.p, t.s);
  EXPECT_EQ(t.p.state.legends.x_legend, "t.o.f. (microsec.)");
  t.p.readers.legends_locked = true;
  t.s.data_cps = false;
  definition_legendes(t.p, t.s);
  EXPECT_EQ(t.p.state.legends.y_legend, "Intensity (arb. units /s)");
}

// A scan that starts above 180 is a time-of-flight scan, whichever of the
// constant-step readers recorded its start.
TEST(CurvidexDispatcher, StartAbove180SwitchesToTimeOfFlight) {
  for (const bool tof : {true, false}) {
    const std::string a = tof ? "1000" : "10", b = tof ? "1005" : "15", c = tof ? "1010" : "20";
    const struct {
      const char* name;
      int code;
      std::string text;
    } cases[] = {
        {"s.dat", 2, a + ".0 5.0 " + c + ".0 test\n4 9 16\n"},  // INSTRM=0
        {"s.cpi", 12, "comment\n" + a + "\n" + c + "\n5\nCu\n1.5406\nSCANDATA\n4\n9\n16\n"},
        {"s.txt", 15, "Start\t" + a + "\nStop\t" + c + "\nStep\t5\n" + a + "\t4\n" + b + "\t9\n" + c + "\t16\n"},
    };
    for (const auto& k : cases) {
      Session t;
      ASSERT_TRUE(t.load(t.file(k.name, k.text), k.code)) << k.name << " " << a;
      EXPECT_EQ(t.points(1), 3) << k.name;
      EXPECT_FLOAT_EQ(t.p.store.X(3, 1), std::stof(c)) << k.name;
      EXPECT_EQ(t.p.state.x.tof_data, tof) << k.name;
      EXPECT_EQ(t.p.state.x.two_theta_data, !tof) << k.name;
      EXPECT_EQ(t.p.state.legends.x_legend, tof ? "t.o.f. (microsec.)" : "2 Theta (deg.)") << k.name;
    }
  }
}

TEST(CurvidexDispatcher, ListModeFillsTheGivenSlot) {
  Session t;
  t.p.readers.list_mode = true;
  t.p.state.selection.nb_patterns = 3;
  ASSERT_TRUE(t.load(t.file("a.dat", "10 100\n11 400\n"), 1));
  EXPECT_EQ(t.patterns(), 3);
  EXPECT_EQ(t.points(3), 2);
}

TEST(CurvidexDispatcher, ReinitialisationClearsTheReadersState) {
  Session t;
  t.p.readers.gsas_data_type = -1;
  t.p.readers.scan_replot = true;
  t.p.readers.legends_locked = true;
  t.p.state.kind.xrdml_data = true;
  init_reader_state(t.p);
  EXPECT_EQ(t.p.readers.gsas_data_type, 0);
  EXPECT_FALSE(t.p.readers.scan_replot);
  EXPECT_FALSE(t.p.readers.legends_locked);
  EXPECT_FALSE(t.p.state.kind.xrdml_data);
  // A GSAS file after it asks its data kind again.
  ASSERT_TRUE(t.load(t.file("a.gsa", "t\nBANK 1 2 1 CONST 1000 5 0 0 FXY\n1000 4\n1005 9\n"), 11)) << t.last_box();
  EXPECT_EQ(t.p.readers.gsas_data_type, 1);
}

// A session reload keeps the names the session saved; a GSAS bank that
// names itself (FXY) and a saved bank name take the slot's number.
TEST(CurvidexDispatcher, SessionReloadKeepsTheSavedNames) {
  const std::string esd = "t\nBANK 2 3 1 CONST 2000 10 0 0 ESD\n     100      10     144      12     400      20\n";
  const std::string fxy = "t\nBANK 3 3 1 CONST 1000 5 0 0 FXY\n1000 4 1005\n9 1010 16 77\n";
  const struct {
    const std::string* text;
    const char *saved, *shown;
  } cases[] = {{&esd, "lam.gsas", "lam.gsas"}, {&fxy, "lam.gsas", "BANK_1"}, {&esd, "BANK_3", "BANK_1"}};
  for (const auto& c : cases) {
    Session t;
    t.p.readers.list_mode = t.p.readers.cvx_restore = true;
    t.p.state.selection.nb_patterns = 1;
    t.p.store.data_file_features(1).short_name = c.saved;
    ASSERT_TRUE(t.load(t.file("lam.gsa", *c.text), 11)) << t.last_box();
    EXPECT_EQ(t.points(1), 3);
    EXPECT_EQ(t.p.store.data_file_features(1).short_name, c.shown) << c.saved;
  }
}

// A GSAS bank left unnamed is named after its file also while single-crystal
// scans are in the plot (a command file may load one after them).
TEST(CurvidexDispatcher, UnnamedGsasBankAfterSingleCrystalScans) {
  Session t;
  t.p.readers.single_crystal_mode = true;
  const std::string esd = "t\nBANK 2 3 1 CONST 2000 10 0 0 ESD\n     100      10     144      12     400      20\n";
  ASSERT_TRUE(t.load(t.file("lam.gsa", esd), 11)) << t.last_box();
  EXPECT_EQ(t.p.store.data_file_features(1).short_name, "lam.gsa");
}

// ---- Buffer files ----

// The names are relative to the data folder, not to the buffer file's; an
// absolute name stands whole.
TEST(CurvidexBuffer, TitleCommentsAndRelativeNames) {
  Session t;
  t.p.state.dirs.data_dir = "/data/run 7/";
  t.p.readers.data_file_name = t.file("list.buf",
                                      "! a series\nTITLE My series\n# more\n"
                                      "a.dat\n  b.dat extra words\n'my data.dat'\n/abs/c.dat\nC:/data/e.dat\n"
                                      "\\f.dat\n\nlater.dat\n");
  lecture_fichier_tampon(t.p, t.cb);
  ASSERT_TRUE(t.p.state.command.read_ok);
  EXPECT_TRUE(t.p.readers.list_mode);
  EXPECT_EQ(t.p.readers.buffer_title, "My series");
  ASSERT_EQ(t.p.state.selection.nb_files_on_screen, 6);
  const std::string d = "/data/run 7/";
  EXPECT_EQ(t.p.store.data_file_features(1).full_path, d + "a.dat");
  EXPECT_EQ(t.p.store.data_file_features(2).full_path, d + "b.dat");
  EXPECT_EQ(t.p.store.data_file_features(3).full_path, d + "my data.dat");
  EXPECT_EQ(t.p.store.data_file_features(4).full_path, "/abs/c.dat");
  // A drive letter or a backslash begins no absolute name here.
  EXPECT_EQ(t.p.store.data_file_features(5).full_path, d + "C:/data/e.dat");
  EXPECT_EQ(t.p.store.data_file_features(6).full_path, d + "\\f.dat");
}

// The head's lines are 256 characters: a TITLE's columns 7 to 256 are the
// title.  A doubled quote inside a quoted name is one quote.
TEST(CurvidexBuffer, LongTitleAndQuotesInNames) {
  Session t;
  t.p.state.dirs.data_dir = "/data/";
  const std::string title(270, 'T');
  t.p.readers.data_file_name =
      t.file("list.buf", "  TITLE " + title + "\n'it''s.xy'\n\"a \"\"b\"\".xy\" more\n'open.xy\nlast.xy\n");
  lecture_fichier_tampon(t.p, t.cb);
  ASSERT_TRUE(t.p.state.command.read_ok);
  // The line is cut at 256 before it is justified: 256 - 2 blanks - "TITLE "
  // leaves 248 letters.
  EXPECT_EQ(t.p.readers.buffer_title, std::string(248, 'T'));
  ASSERT_EQ(t.p.state.selection.nb_files_on_screen, 2);  // the unclosed quote ends the list
  EXPECT_EQ(t.p.store.data_file_features(1).full_path, "/data/it's.xy");
  EXPECT_EQ(t.p.store.data_file_features(2).full_path, "/data/a \"b\".xy");
}

// Only a "-" in column 1 ends the list: an indented one begins a name.
TEST(CurvidexBuffer, ADashInColumnOneEndsTheList) {
  Session t;
  t.p.state.dirs.data_dir = "/data/";
  t.p.readers.data_file_name = t.file("list.buf", "a.dat\n  -x.xy\nb.dat\n-end\nc.dat\n");
  lecture_fichier_tampon(t.p, t.cb);
  ASSERT_TRUE(t.p.state.command.read_ok);
  ASSERT_EQ(t.p.state.selection.nb_files_on_screen, 3);
  EXPECT_EQ(t.p.store.data_file_features(2).full_path, "/data/-x.xy");
  EXPECT_EQ(t.p.store.data_file_features(3).full_path, "/data/b.dat");
}

TEST(CurvidexBuffer, EmptyFirstLineAndTooManyNames) {
  Session t(3);
  t.p.readers.data_file_name = t.file("e.buf", "\na.dat\n");
  lecture_fichier_tampon(t.p, t.cb);
  EXPECT_TRUE(t.p.state.command.read_ok);
  EXPECT_EQ(t.p.state.selection.nb_files_on_screen, 0);
  t.p.readers.data_file_name = t.file("m.buf", "COMMENT five files\na\nb\nc\nd\ne\n");
  lecture_fichier_tampon(t.p, t.cb);
  EXPECT_EQ(t.p.state.selection.nb_files_on_screen, 3);
  EXPECT_EQ(t.p.readers.buffer_title, "five files");
  EXPECT_FALSE(t.p.state.selection.room_for_pattern);
  // The columns of the title as they stand: blanks at their start stay.
  t.p.readers.data_file_name = t.file("b.buf", "TITLE    indented  \na\n");
  lecture_fichier_tampon(t.p, t.cb);
  EXPECT_EQ(t.p.readers.buffer_title, "   indented");
}

TEST(CurvidexBuffer, TwoFilesLoadOneAfterTheOther) {
  Session t;
  t.file("a.dat", "10 100\n11 400\n");
  t.file("b.dat", "20 9\n21 16\n22 25\n");
  t.p.readers.data_file_name = t.file("two.buf", "TITLE pair\na.dat\nb.dat\n");
  t.p.state.dirs.data_dir = t.dir.path.string() + "/";
  lecture_fichier_tampon(t.p, t.cb);
  ASSERT_TRUE(load_buffer_files(t.p, t.s, t.cb, 1));
  EXPECT_EQ(t.patterns(), 2);
  EXPECT_EQ(t.points(2), 3);
  EXPECT_FLOAT_EQ(t.p.store.sigY(3, 2), 5.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(2, 1), 20.0f);
  EXPECT_EQ(t.p.state.legends.main_title, "pair");
  EXPECT_FALSE(t.p.readers.list_mode);

  // A missing second file stops the list and empties it.
  t.p.readers.data_file_name = t.file("bad.buf", "a.dat\nnone.dat\n");
  lecture_fichier_tampon(t.p, t.cb);
  EXPECT_FALSE(load_buffer_files(t.p, t.s, t.cb, 1));
  EXPECT_EQ(t.patterns(), 0);
}

TEST(CurvidexDispatcher, RefusalsAreLoggedWhenLoggingIsOn) {
  struct Case {
    const char* name;
    const char* text;  // nullptr: no file
    int code;
    std::string log_tail;
  };
  const Case cases[] = {
      {"missing.dat", nullptr, 1, " FILE !"},
      {"scan.xrdml2", "1 2\n", 13, " => Extension and data file format not compatible"},
      {"notes.dat", "# only a comment\n! and another\n", 1, " file contains no data !!"},
  };
  for (const Case& c : cases) {
    Session t;
    t.p.state.dirs.log_enabled = true;
    const std::string path = c.text ? t.file(c.name, c.text) : (t.dir.path / c.name).string();
    EXPECT_FALSE(t.load(path, c.code)) << c.name;
    EXPECT_EQ(t.patterns(), 0) << c.name;
    ASSERT_EQ(t.log.size(), 2u) << c.name;
    EXPECT_EQ(t.log[0].rfind(" => ", 0), 0u) << c.name << ": " << t.log[0];
    EXPECT_TRUE(t.log[0].ends_with(c.log_tail)) << c.name << ": " << t.log[0];
    // The log line says what the box said.
    EXPECT_EQ(t.log[0].substr(4), t.last_box().substr(t.last_box().find('|') + 1)) << c.name;
    EXPECT_EQ(t.log[1], " ") << c.name;
  }
}

TEST(CurvidexDispatcher, WideMultiColumnFileKeepsOnePlotted) {
  // 90 columns: 89 patterns, more than the 80 the column dialog takes, so
  // no dialog and the plotted count stays as the load counted it.
  Session t(100, 10);
  int dialogs = 0;
  t.cb.select_files = [&dialogs](curvidex_params&, int) { ++dialogs; };
  std::string text;
  for (int k = 1; k <= 3; ++k) {
    text += std::to_string(10 + k);
    for (int c = 2; c <= 90; ++c) text += " " + std::to_string(c * k);
    text += "\n";
  }
  ASSERT_TRUE(t.read("wide.dat", text, 1)) << t.last_box();
  EXPECT_EQ(t.patterns(), 89);
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(t.p.state.selection.nb_files_on_screen, 1);
  EXPECT_EQ(t.p.state.selection.selected_pattern, 1);
  EXPECT_FLOAT_EQ(t.p.store.Y(3, 89), 270.0f);  // column 90, third line: 90 x 3
  EXPECT_EQ(t.p.store.data_file_features(89).short_name, "column 90");
}

// ---- Reader services ----

TEST(CurvidexReaderServices, IncreaseMaxpoints) {
  Session t;
  t.p.state.dirs.log_enabled = false;
  t.p.state.command.read_ok = true;
  increase_maxpoints(t.p, 70001, t.cb.out);
  EXPECT_FALSE(t.p.state.command.read_ok);
  EXPECT_EQ(t.last_box(), "Curvidex message: |! NPTS = 70001. Please increase MaxPoints in \"Curvidex.set\" file !");
  EXPECT_TRUE(t.log.empty());
  t.p.state.dirs.log_enabled = true;
  increase_maxpoints(t.p, 5, t.cb.out);
  ASSERT_EQ(t.log.size(), 2u);
  EXPECT_EQ(t.log[0], " => ! Increase MaxPoints in \"Curvidex.set\" file to plot all data points !");
}

TEST(CurvidexReaderServices, HeaderInfoLines) {
  Session t;
  t.p.state.selection.nb_patterns = 2;
  get_header_info(t.p, "! diffractometer = Bruker D8");
  EXPECT_EQ(t.p.store.Diffractometer(2), "Bruker D8");
  get_header_info(t.p, "! DIFFRACTOMETER D5000 WAVE: 9.9");  // a diffractometer line only
  EXPECT_FLOAT_EQ(t.p.store.wavelength(2), 0.0f);
  get_header_info(t.p, "# Wavelength: 1.5406 1.5444 0.5");
  EXPECT_FLOAT_EQ(t.p.store.wavelength(2), 1.5406f);
  EXPECT_FLOAT_EQ(t.p.readers.lambda2, 1.5444f);
  EXPECT_FLOAT_EQ(t.p.readers.lambda_ratio, 0.5f);
  get_header_info(t.p, "# Wave = 0.71 0.72");  // two numbers: the pattern's only
  EXPECT_FLOAT_EQ(t.p.store.wavelength(2), 0.71f);
  EXPECT_FLOAT_EQ(t.p.readers.lambda1, 1.5406f);
  get_header_info(t.p, "# wave: 0");
  EXPECT_FLOAT_EQ(t.p.store.wavelength(2), 0.0f);
  EXPECT_FLOAT_EQ(t.p.readers.lambda1, 1.540598f);
  EXPECT_FLOAT_EQ(t.p.readers.lambda2, 1.54439f);
  get_header_info(t.p, "# WAVE 2.0");  // neither ':' nor '='
  EXPECT_FLOAT_EQ(t.p.store.wavelength(2), 0.0f);
}

TEST(CurvidexReaderServices, WavelengthLinesCountTheirWords) {
  // The words after the colon are counted as data columns: a unit after the
  // value makes two words, so only the pattern's wavelength is taken.
  struct Case {
    const char* line;
    float pattern, lambda1, lambda2, ratio;
  } cases[] = {
      {"# Wavelength: 1.5406", 1.5406f, 1.5406f, 0.0f, 0.0f},
      {"# Wavelength: 1.5406 A", 1.5406f, 0.8f, 0.0f, 0.0f},
      {"# Wavelength: 1.5406 1.5444 0.5 Angstrom", 1.5406f, 0.8f, 0.0f, 0.0f},
      {"# Wave = 0.7093 0.7136 0.5", 0.7093f, 0.7093f, 0.7136f, 0.5f},
      {"# Wavelength: CuKa", 2.0f, 0.8f, 0.0f, 0.0f},  // not a number: nothing read
  };
  for (const Case& c : cases) {
    Session t;
    t.p.state.selection.nb_patterns = 1;
    t.p.store.wavelength(1) = 2.0f;
    t.p.readers.lambda1 = 0.8f;
    t.p.readers.lambda2 = 0.0f;
    t.p.readers.lambda_ratio = 0.0f;
    get_header_info(t.p, c.line);
    EXPECT_FLOAT_EQ(t.p.store.wavelength(1), c.pattern) << c.line;
    EXPECT_FLOAT_EQ(t.p.readers.lambda1, c.lambda1) << c.line;
    EXPECT_FLOAT_EQ(t.p.readers.lambda2, c.lambda2) << c.line;
    EXPECT_FLOAT_EQ(t.p.readers.lambda_ratio, c.ratio) << c.line;
  }
}

TEST(CurvidexReaderServices, WaveLinesReadTheFirstNumberOnItsOwn) {
  // The pattern's wavelength is read from the first item alone, before the
  // one or three values of the plot; a read that fails changes nothing of
  // its own, and a plot wavelength of 0 takes the default pair afterwards.
  struct Case {
    const char* line;
    float lambda1_before;
    float pattern, lambda1, lambda2, ratio;
  } cases[] = {
      {"# Wavelength: 1.5406", 0.8f, 1.5406f, 1.5406f, 0.9f, 0.3f},
      {"# Wave = 0.7093 0.7136 0.5", 0.8f, 0.7093f, 0.7093f, 0.7136f, 0.5f},
      {"# Wavelength: 1.5406 1.5444 Kb", 0.8f, 1.5406f, 0.8f, 0.9f, 0.3f},
      {"# Wave: 0 1.5444 ratio", 0.0f, 0.0f, 1.540598f, 1.54439f, 0.5f},
      {"# Wavelength: CuKa1 1.5406 1.5444", 0.8f, 2.0f, 0.8f, 0.9f, 0.3f},
      {"# Wavelength: CuKa", 0.8f, 2.0f, 0.8f, 0.9f, 0.3f},
      {"# Wavelength: CuKa", 0.0f, 2.0f, 1.540598f, 1.54439f, 0.5f},
      {"# Wavelength:", 0.0f, 2.0f, 1.540598f, 1.54439f, 0.5f},  // a blank value counts as one
  };
  for (const Case& c : cases) {
    Session t;
    t.p.state.selection.nb_patterns = 1;
    t.p.store.wavelength(1) = 2.0f;
    t.p.readers.lambda1 = c.lambda1_before;
    t.p.readers.lambda2 = 0.9f;
    t.p.readers.lambda_ratio = 0.3f;
    get_header_info(t.p, c.line);
    EXPECT_FLOAT_EQ(t.p.store.wavelength(1), c.pattern) << c.line;
    EXPECT_FLOAT_EQ(t.p.readers.lambda1, c.lambda1) << c.line;
    EXPECT_FLOAT_EQ(t.p.readers.lambda2, c.lambda2) << c.line;
    EXPECT_FLOAT_EQ(t.p.readers.lambda_ratio, c.ratio) << c.line;
  }
}

// Raw powder data are those of a file of the formats 1-16 read last: a
// multi-counter file or a multicolumn XYY file read after one clears the
// mark, a file that cannot be opened leaves it as it was.
TEST(CurvidexDispatcher, RawPowderDataFollowTheLastFileRead) {
  Session t(80, 100);
  const std::string py2 = curvidex_readers_test_session::py2_counter_file();
  const std::string xy = t.file("a.xy", "30.0 10\n60.0 20\n90.0 30\n");
  const std::string udf = t.file("a.udf", "SampleIdent,quartz,/\nDataAngleRange,10.00,10.04,/\n"
                                          "ScanStepSize,0.02,/\nRawScan\n     100,     200,     300\n");
  const std::string xyy = t.file("m.xyy", "XYY file\n!2theta\tY1\n10.0\t100\n10.5\t144\n");
  const std::string counters = t.file("py2.dat", py2);
  const struct {
    const char* what;
    std::string path;
    int code;  // 0: the XYY reader
    bool loads, raw;
  } cases[] = {
      {"X,Y file", xy, 1, true, true},
      {"PY2 multi-counter file", counters, 52, true, false},
      {"UDF file", udf, 13, true, true},
      {"a file that is not there", t.file("gone.xy", "") + ".none", 1, false, true},
      {"multicolumn XYY file", xyy, 0, true, false},
  };
  for (const auto& c : cases) {
    bool read = false;
    if (c.code == 0) {
      t.p.state.files.current_file_name = c.path;
      lecture_fichier_xyy(t.p, t.s, t.cb);
      read = t.p.state.command.read_ok;
    } else {
      read = t.load(c.path, c.code);
    }
    EXPECT_EQ(read, c.loads) << c.what << " " << t.last_box();
    EXPECT_EQ(t.p.state.kind.raw_powder_data, c.raw) << c.what;
  }
}

// A PY2 file too big for the store makes the store anew and the plot state
// with it: a legend fixed before gives way to the 2-theta legend, and the
// load-state flags of earlier files go; only the file, its code and the
// command-line flag are kept.  A store already big enough keeps them all.
TEST(CurvidexDispatcher, StoreEnlargementStartsTheLoadStateAgain) {
  const std::string py2 = curvidex_readers_test_session::py2_counter_file();
  for (const int patterns : {15, 80}) {
    SCOPED_TRACE(patterns);
    Session t(patterns, 100);
    const std::string f = t.file("c.py2", py2);
    Reader_State& r = t.p.readers;
    r.x_legend_user = true;
    t.p.state.legends.x_legend = "2theta";
    r.socabim_read = true;
    r.single_crystal_toolbar = true;
    r.command_line_load = true;
    ASSERT_TRUE(t.load(f, 52)) << t.last_box();
    const bool anew = patterns < 50;
    EXPECT_EQ(t.p.dims.Max_Patterns, anew ? 80 : patterns);
    EXPECT_EQ(t.patterns(), 20);
    EXPECT_EQ(t.p.state.legends.x_legend, anew ? "2 Theta (deg.)" : "2theta");
    EXPECT_EQ(r.x_legend_user, !anew);
    EXPECT_EQ(r.socabim_read, !anew);
    EXPECT_EQ(r.single_crystal_toolbar, !anew);
    EXPECT_TRUE(r.command_line_load);
    EXPECT_EQ(r.data_file_name, f);
    EXPECT_EQ(r.data_file_format, 52);
    EXPECT_FLOAT_EQ(t.p.store.Y(3, 20), 220.0f);
  }
}

// The reset of a multi-analyser load (code 51) starts the load state again
// but keeps the file in hand: its name and code, the command-line flag, how
// the program was started and the wavelength its head gave.
TEST(CurvidexDispatcher, MultiAnalyserResetKeepsTheLoadInHand) {
  Session t(8, 20);
  int resets = 0;
  t.cb.reinitialise = [&resets](curvidex_params& q) {
    ++resets;
    init_param(q, [](const char*) { return std::string(); });
  };
  Reader_State& r = t.p.readers;
  r.x_legend_user = r.legends_locked = r.socabim_read = true;
  r.command_line_load = true;
  t.p.state.command.command_file_mode = true;
  t.p.state.command.format_code = 51;
  const std::string f = t.file("ma.dat", "# wavelength: 0.4959\n10.0 1 2.5 3 100 200 7 8\n10.1 1 2.5 3 110 210 7 8\n");
  t.p.state.files.input_file_name = f;
  ASSERT_TRUE(t.load(f, 51)) << t.last_box();
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(t.patterns(), 2);
  EXPECT_FLOAT_EQ(t.p.store.Y(2, 2), 210.0f);
  EXPECT_EQ(t.p.store.data_file_features(2).short_name, "analyser_2");
  EXPECT_FALSE(r.x_legend_user);
  EXPECT_FALSE(r.legends_locked);
  EXPECT_FALSE(r.socabim_read);
  EXPECT_EQ(t.p.state.legends.x_legend, "2 Theta (deg.)");
  EXPECT_FLOAT_EQ(r.lambda1, 0.4959f);
  EXPECT_TRUE(r.command_line_load);
  EXPECT_EQ(r.data_file_name, f);
  EXPECT_TRUE(t.p.state.command.command_file_mode);
  EXPECT_EQ(t.p.state.command.format_code, 51);
  EXPECT_EQ(t.p.state.files.input_file_name, f);
}

// A file that fails after a PY2 load takes back its own slot, not the
// counters; a PY2 read that fails takes back its counters.
TEST(CurvidexDispatcher, AFailedLoadAfterCountersTakesBackItsOwnSlot) {
  const std::string py2 = curvidex_readers_test_session::py2_counter_file();
  Session t(80, 100);
  ASSERT_TRUE(t.load(t.file("c.py2", py2), 52)) << t.last_box();
  ASSERT_EQ(t.patterns(), 20);
  EXPECT_FALSE(t.load(t.file("bad.dat", "20.0 5.0 10.0\n1 2\n"), 2));  // INSTRM=0, THmin > THmax
  EXPECT_NE(t.last_box().find("! THmin <= THmax !"), std::string::npos) << t.last_box();
  EXPECT_EQ(t.patterns(), 20);
  EXPECT_EQ(t.p.state.selection.nb_files_on_screen, 20);
  EXPECT_FLOAT_EQ(t.p.store.Y(3, 20), 220.0f);
  const std::string bad_shifts =
      "PY2 run\nlambda : 2.52\nl3\nl4\n0.1 0.2 0.3\nl6\nl7\nl8\nl9\nl10\nl11\nl12\n20 1 2 3 0\n";
  EXPECT_FALSE(t.load(t.file("short.py2", bad_shifts), 52));
  EXPECT_NE(t.last_box().find("line #5: detectors shift"), std::string::npos) << t.last_box();
  EXPECT_EQ(t.patterns(), 0);
}

}  // namespace curvidex_readers_test
