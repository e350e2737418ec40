// The format choice dialogs on the recording backend against the table of
// the 31 built-in formats (label and file patterns of each code): the code
// and filter of each entry, Cancel giving 0, the settings' default at the
// first opening and the last OK at the next; the INSTRM=11 count kind.
#include "curvidex_format_dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "curvidex_dialog_test_state.h"
#include "curvidex_texts.h"

namespace curvidex_format_dialogs_test {

using namespace curvidex_classic;
using namespace curvidex_classic::dialog_test_state;

struct Format_Row {
  int code;
  const char* label;
  const char* patterns;
};

constexpr Format_Row formats[] = {
    {1, " 1. X,Y data + INSTRM=10", "*.XY;*.DAT;*.BGR;*.EPF;*.XYN"},
    {2, " 2. INSTRM=0: Free F.(Ti,step,Tf)", "*.DAT;*.SUB;*.SIM;*.BAC"},
    {3, " 3. INSTRM=1: Old PX3 ", "*.DAT"},
    {4, " 4. INSTRM=3: PX5 (KXT)", "*.DAT;*.PX5"},
    {5, " 5. INSTRM=4: Brookhaven(Synchr.)", "*.DAT"},
    {6, " 6. INSTRM=5: PY1", "*.DAT"},
    {7, " 7. INSTRM=6: PX7/PY2/PY8", "*.DAT"},
    {8, " 8. INSTRM=8: HRPT/DMC (PSI)", "*.DAT"},
    {9, " 9. INSTRM=9: RX (BAXS/Socabim)", "*.UXD;*.DQL"},
    {10, "10. INSTRM=11: Variable Time step", "*.DAT"},
    {11, "11. GSAS data", "*.DAT;*.GSS;*.GSA"},
    {12, "12. CPI (Xrays)", "*.CPI"},
    {13, "13. PANalytical / Philips formats", "*.UDF;*.XRDML;*.JCP;*.CSV"},
    {14, "14. INSTRM=14: ISIS norm. data", "*.DAT"},
    {15, "15. Rigaku RINT", "*.TXT"},
    {16, "16. DIFFAX (.spc)", "*.SPC"},
    {51, "51. ESRF multi analysers", "*.DAT"},
    {52, "52. PY2 multi counters (VQN)", "*.PY2"},
    {53, "53. NOLBA PY8(VQN)", "*.MPD"},
    {54, "54. PY1/PY3 (VQN)", "*.00"},
    {55, "55. PY5 (VQN)", "*.*"},
    {56, "56. UXD multiscans (Socabim)", "*.UXD"},
    {57, "57. PY6 single/multiple scans ", "*.*"},
    {58, "58. XRDML multiscans (Panalytical)", "*.XRDML"},
    {100, "100: Curvidex/Pelvar PLV file", "*.PLV"},
    {101, "101: Pravelin PRF file", "*.PRF"},
    {102, "102: Jana2000/Jana2006 PRF file", "*.PRF"},
    {103, "103: Rietan2000 PAT file", "*.PAT"},
    {104, "104: Debvin GRA file", "*.GRA"},
    {105, "105: powder CIF file", "*.CIF"},
    {106, "106: XND profile file", "*.PLG"},
};

struct Format_Session : Dialog_Session {
  Format_Session() { read_settings_lines({}, true, s, p); }
  // The dialog of the code's list.
  void choose(int code, Format_Filter& f) {
    if (code <= 16)
      dialog_box_format(p, s, f);
    else if (code <= 58)
      dialog_box_format_raw_data(p, s, f);
    else
      select_rietveld_format(p, s, f);
  }
};

int entry_of(int code) { return code <= 16 ? code : code <= 58 ? code - 50 : code - 99; }

TEST(CurvidexFormatDialogs, EveryEntryGivesItsCodeAndFilter) {
  for (const Format_Row& row : formats) {
    SCOPED_TRACE(row.code);
    Format_Session t;
    t.start("select 3 " + std::to_string(entry_of(row.code)) + "\nbutton 4\n");
    Format_Filter f;
    t.choose(row.code, f);
    EXPECT_EQ(t.p.state.command.format_code, row.code);
    EXPECT_EQ(f.label, row.label);  // two labels end with a blank
    EXPECT_EQ(f.patterns, row.patterns);
    // The entry's label is listed as shown in the table.
    EXPECT_NE(t.record().find(korv::gui::quoted(trimmed(row.label))), std::string::npos) << t.record();
    if (row.code >= 100) {
      EXPECT_EQ(t.p.dialogs.dialog_accepted, 1);
    }
  }
}

// The raw-data formats of the settings' table, which the data-file
// information window shows, differ from the dialog's list only in the
// label of format 53.
TEST(CurvidexFormatDialogs, InformationWindowNamesRawFormatsFromTheSettings) {
  const struct {
    int code;
    const char* label;
  } cases[] = {{51, "51. ESRF multi analysers"}, {53, "53. PY9 PY8(VQN)"}, {58, "58. XRDML multiscans (Panalytical)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Format_Session t;
    t.start("");
    t.p.store.data_file_features(1).format_code = c.code;
    display_file_infos(t.p);
    const std::string text = korv::gui::line_window_text(t.p.plot.file_infos_window);
    // The row of pattern 1: number, name in 12, then the label in 22.
    const std::string head = "\n   1  LaMnO3_50k.g  ";
    const size_t row = text.find(head);
    ASSERT_NE(row, std::string::npos) << text;
    const std::string label = text.substr(row + head.size(), 22);
    EXPECT_EQ(label, (std::string(c.label) + std::string(22, ' ')).substr(0, 22));
  }
}

// The group box and the buttons' width of each list.
TEST(CurvidexFormatDialogs, GroupAndButtonWidths) {
  const struct {
    int code;
    const char* group;
    const char* buttons;
  } cases[] = {{1, "at 5,20 150x190", "at 10,31 150x176"},
               {51, "at 5,20 110x100", "at 10,31 130x88"},
               {100, "at 5,20 140x90", "at 10,31 140x77"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Format_Session t;
    t.start("button 5\n");
    Format_Filter f;
    t.choose(c.code, f);
    const std::string r = t.record();
    EXPECT_NE(r.find("  group 2 \"\" " + std::string(c.group) + "\n"), std::string::npos) << r;
    const size_t radio = r.find("  radio 3 ");
    ASSERT_NE(radio, std::string::npos) << r;
    EXPECT_NE(r.substr(radio, r.find('\n', radio) - radio).find(c.buttons), std::string::npos) << r;
  }
}

TEST(CurvidexFormatDialogs, CancelGivesNoCodeAndKeepsTheFilter) {
  for (int code : {1, 51, 100}) {
    SCOPED_TRACE(code);
    Format_Session t;
    t.start("select 3 2\nbutton 5\n");
    Format_Filter f{"kept", "*.K"};
    t.p.state.command.format_code = 7;
    t.choose(code, f);
    EXPECT_EQ(t.p.state.command.format_code, 0);
    EXPECT_EQ(f.label, "kept");
    EXPECT_EQ(f.patterns, "*.K");
    EXPECT_EQ(t.p.dialogs.dialog_accepted, 0);
    EXPECT_FALSE(t.p.state.kind.prf_file || t.p.state.kind.jana_prf_file);
  }
}

TEST(CurvidexFormatDialogs, FirstTheDefaultThenTheLastOk) {
  Format_Session t;
  // The settings' defaults: 11 for patterns; a raw default out of range
  // falls back to 56.
  t.s.default_pattern_format = 11;
  // OK on the default, then 54 chosen and cancelled, then OK on what shows.
  t.start("button 4\nselect 3 4\nbutton 4\nselect 3 2\nbutton 5\nbutton 4\nbutton 4\n");
  Format_Filter f;
  dialog_box_format(t.p, t.s, f);
  EXPECT_EQ(t.p.state.command.format_code, 11);
  dialog_box_format(t.p, t.s, f);
  EXPECT_EQ(t.p.state.command.format_code, 4);
  dialog_box_format(t.p, t.s, f);
  EXPECT_EQ(t.p.state.command.format_code, 0);
  dialog_box_format(t.p, t.s, f);
  EXPECT_EQ(t.p.state.command.format_code, 4);  // the Cancel left the last OK
  dialog_box_format_raw_data(t.p, t.s, f);
  EXPECT_EQ(t.p.state.command.format_code, 56);
  EXPECT_EQ(f.label, "56. UXD multiscans (Socabim)");
}

TEST(CurvidexFormatDialogs, SettingsEntriesReplaceTheDefaults) {
  Format_Session t;
  read_settings_lines({"[DATA FILES EXTENSIONS]", "! format, patterns ! label", "3 *.PX3                                 ! 3. my PX3 files",
                       "11 *.GS                                 ! 11. my GSAS"},
                      true, t.s, t.p);
  t.start("select 3 3\nbutton 4\n");
  Format_Filter f;
  dialog_box_format(t.p, t.s, f);
  const std::string r = t.record();
  EXPECT_NE(r.find("\" 2. INSTRM=0: Free F.(Ti,step,Tf)\""), std::string::npos) << r;
  EXPECT_EQ(t.p.state.command.format_code, 3);
  EXPECT_EQ(f.patterns, "*.PX3");
  EXPECT_EQ(f.label, "3. my PX3 files");
}

TEST(CurvidexFormatDialogs, ProfileCodeRaisesItsKindAndInstrm11Asks) {
  Format_Session t;
  t.start("select 3 3\nbutton 4\nselect 1 2\nbutton 2\nbutton 3\n");
  Format_Filter f;
  select_rietveld_format(t.p, t.s, f);
  EXPECT_EQ(t.p.state.command.format_code, 102);
  EXPECT_TRUE(t.p.state.kind.jana_prf_file);
  int normalised = 1;
  instrm11_data_type(t.p, normalised);
  EXPECT_EQ(normalised, 0);
  EXPECT_EQ(t.p.dialogs.dialog_accepted, 1);
  normalised = 1;
  instrm11_data_type(t.p, normalised);  // Cancel
  EXPECT_EQ(normalised, 1);
  EXPECT_EQ(t.p.dialogs.dialog_accepted, 0);
}

// With the help option on, the pattern and raw-format dialogs show their
// section of the bundled help text beside them (from the line of the
// marker to the one before "1.2  open"); the window is closed after.
TEST(CurvidexFormatDialogs, HelpSectionBesideTheDialog) {
  struct Case {
    int code;
    const char* shown;
    const char* not_shown;
  };
  const Case cases[] = {{1, "Pick the format of the file before opening it.", "Each file opened is added"},
                        {51, "Raw files of multi-detector instruments", "Pick the format of the file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Format_Session t;
    t.s.help_file = true;
    t.p.state.dirs.program_dir = CURVIDEX_CLASSIC_PLOT_DIR;
    t.start("button 4\n");
    Format_Filter f;
    t.choose(c.code, f);
    const std::string r = t.record();
    const size_t dialog = r.find(c.code == 1 ? "id=5520" : "id=5521");
    ASSERT_NE(dialog, std::string::npos) << r;
    const size_t help = r.find(c.shown);
    ASSERT_NE(help, std::string::npos) << r;
    EXPECT_LT(help, dialog);
    EXPECT_EQ(r.find(c.not_shown), std::string::npos);
    EXPECT_EQ(t.p.plot.help_window, -1);
  }
  Format_Session t;  // the option off: no help text
  t.p.state.dirs.program_dir = CURVIDEX_CLASSIC_PLOT_DIR;
  t.start("button 4\n");
  Format_Filter f;
  t.choose(1, f);
  EXPECT_EQ(t.record().find("Pick the format"), std::string::npos);
}

}  // namespace curvidex_format_dialogs_test
