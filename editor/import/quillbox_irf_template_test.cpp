// The instrument resolution file template: numbers written so that they
// read back, files read back by the refinement program's own resolution
// reader to the values given, Load and Save in the dialog (the title line,
// the job kind, the profile, the geometry, the table, the resolution rows),
// the lines kept, and the refusals.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "korv_text.h"
#include "quillbox_import.h"
#include "quillbox_irf_template.h"
#include "quillbox_resolution.h"
#include "korv_test_shell.h"
#include "quillbox_test_session.h"
#include "refine_job_model.h"
#include "refine_resolution.h"

namespace quillbox {
namespace quillbox_irf_template_test {

using test::count_of;
using test::Editor_Scratch;

// Each line gets its newline, the last one too, so the result is the whole text of a file: tests
// write it to disk or compare it with an expected string as it is.
std::string text_of(const IRF_Template_Values& v) {
  std::string t;
  for (const std::string& l : IRF_File_Lines(v)) t += l + "\n";
  return t;
}

// Pattern 1 of a fresh job reads path as resolution type res (time of
// flight when tof) through the refinement program's reader.
refine::Refine_Pattern_Type& read_by_refinement(const std::string& path, int res, bool tof) {
  // The job is global: the reset clears what an earlier read left in it, and the reference
  // returned points into it. A second call therefore overwrites the pattern of the first; a caller
  // that needs two results at once must copy them.
  Reset_To_One_Phase_Job();
  refine::Refine_Pattern_Type& pat = refine::Job.Patterns(1);
  // The resolution type, the unit and the file name are set before the read, since the reader is
  // handed only the pattern's number and takes the rest from the job.
  pat.Res = res;
  pat.Uni = tof ? 1 : 0;
  korv::set_text(pat.IRF_File_Name, path);
  std::string failure;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
  // stand in a function that returns one. After a failed read the caller still gets the pattern,
  // and its own checks then fail too.
  EXPECT_TRUE(Read_Pattern_Resolution(1, failure)) << failure;
  return pat;
}

// A number takes its Fw.d field, rounded to its decimals (hand-rounded
// here); one that would fill the field or overflow it is written whole
// after a blank.
TEST(QuillboxIrfTemplate, NumbersTakeTheirFieldsDecimals) {
  // With w 12 and d 4, 1.5406 is six characters and gets six blanks before it. -123456.1250 is
  // exactly twelve characters, so it would touch the number before it and is written with one
  // blank, thirteen in all; 12345678.0000 overflows and comes out as fourteen. 7476.91 shows as
  // 7476.91016 because the nearest float is 7476.91015625.
  struct Case {
    float v;
    int w, d;
    const char* text;
  } cases[] = {{1.5406f, 12, 4, "      1.5406"},       {0.25f, 12, 4, "      0.2500"},
               {1.540598f, 12, 4, "      1.5406"},     {-0.1654f, 12, 5, "    -0.16540"},
               {7476.91f, 14, 5, "    7476.91016"},   {0.000123456f, 14, 5, "       0.00012"},
               {12.34567f, 15, 4, "        12.3457"},  {0.0123456789f, 15, 6, "       0.012346"},
               {3.0e-9f, 12, 4, "      0.0000"},       {-123456.125f, 12, 4, " -123456.1250"},
               {12345678.0f, 12, 4, " 12345678.0000"}};
  for (const Case& c : cases) EXPECT_EQ(IRF_Number(c.v, c.w, c.d), c.text) << c.v;
}

// The lines of each page, column by column: keyword, then each value in
// its field.
TEST(QuillboxIrfTemplate, LinesHaveTheirColumns) {
  // The flags, not the values, decide which lines are written: Rkk is set while its value stays 0,
  // and an RKK line of 0.0000 is still expected.
  IRF_Template_Values cw;
  cw.Title = "Test";
  cw.IRESO = 3;
  cw.Jobt = 3;
  cw.Prof = true;
  cw.Prof_Code = 5;
  cw.Shapes = {0.5f, 0.0123456f, -0.02f};
  cw.Wave = true;
  cw.Lambda = {1.540598f, 1.544426f, 0.5f};
  cw.Geom = true;
  cw.Geom_Kind = 6;
  cw.Geom_Value = 0.25f;
  cw.Thrg = true;
  cw.Th_Range = {10.0f, 0.02f, 120.0f};
  cw.Cthm = true;
  cw.Cthm_Value = 0.79984f;
  cw.Rkk = true;
  cw.Asym = true;
  cw.Asym_Values = {0.02137f, 0.0305f};
  // Only the first row counts here, so one line of six numbers ends the file although Res has room
  // for two.
  cw.Res_Rows = 1;
  cw.Res[0] = {0.0132456f, -0.0165f, 0.01f, 0.0f, 0.0812f, 0.0f};
  // Neighbouring literals join into one string; they are split at the fields so that each width
  // can be counted. The values carry more decimals than their columns to show the rounding:
  // 0.79984 becomes 0.7998 in four decimals, 0.0132456 becomes 0.01325 in the five decimals of the
  // resolution rows.
  const std::vector<std::string> cw_lines = {
      "Test ireso    3",
      "!       JOBT",
      "JOBT NEUT",
      "!      Profile      Shape_1     Shape_2     Shape_3",
      "PROF " "     5" "   " "      0.5000" "      0.0123" "     -0.0200",
      "!         Lambda_1    Lambda_2    Ratio",
      "WAVE " "      1.5406" "      1.5444" "      0.5000",
      "!   Geometry Type",
      "GEOM TRMF " "      0.2500",
      "!         Th_min       Step        Th_max",
      "THRG " "     10.0000" "      0.0200" "    120.0000",
      "!       Cos(TwoThetaMonochromator)^2",
      "CTHM " "      0.7998",
      "!     Polarization factor",
      "RKK " "      0.0000",
      "!         S_L         S_D",
      "ASYM " "      0.0214" "      0.0305",
      "!    U-inst      V-inst      W-inst      X-inst     Y-inst     Z-inst",
      "     0.01325" "    -0.01650" "     0.01000" "     0.00000" "     0.08120" "     0.00000"};
  // Comparing the whole vectors checks the order and the number of lines as well as their text.
  EXPECT_EQ(IRF_File_Lines(cw), cw_lines);

  // Type 6 writes a single D2TOF value: the -1.54 given below as the second one must not appear in
  // the expected lines. Type 5, in a later test, writes both.
  IRF_Template_Values tof;
  tof.Title = "Bank";
  tof.IRESO = 6;
  tof.Jobt = 6;
  tof.Twoth = true;
  tof.Twoth_Value = 145.0f;
  tof.Tofrg = true;
  // The last value is wider than its field of twelve; the blank put before it keeps it apart from
  // the step of 2.5000.
  tof.Tof_Range = {5000.0f, 2.5f, 12345678.0f};
  tof.D2tof = true;
  tof.D2tof_Values = {7476.91f, -1.54f};
  tof.Sigma = true;
  tof.Sigma_Values = {27.6f, 0.000123456f, 0.0f};
  const std::vector<std::string> tof_lines = {
      "Bank ireso    6",
      "!       JOBT",
      "JOBT TOFC",
      "!     TwoThetaBank",
      "TWOTH " "     145.00000",
      "!         Tof_min       Step        Tof_max",
      "TOFRG " "   5000.0000" "      2.5000" " 12345678.0000",
      "!      Dtt1_i",
      "D2TOF " "    7476.91016",
      "!      Sig2_i        Sig1_i        Sig0_i",
      "SIGMA " "      27.60000" "       0.00012" "       0.00000"};
  EXPECT_EQ(IRF_File_Lines(tof), tof_lines);

  // Jobt stays 0 here, so no JOBT line is expected between the title and the number of points. The
  // count takes four columns, 2-Theta has four decimals and the two widths have six.
  IRF_Template_Values table;
  table.Title = "Widths";
  table.IRESO = 4;
  table.Points = 2;
  table.Table = {{12.34567f, 0.0123456789f, 0.5f}, {120.0f, 0.15f, 0.0333333f}};
  const std::vector<std::string> table_lines = {
      "Widths ireso    4",
      "!   Points",
      "   2",
      "!     2-Theta     Gaussian-HW   Lorentzian-HW",
      "        12.3457" "       0.012346" "       0.500000",
      "       120.0000" "       0.150000" "       0.033333"};
  EXPECT_EQ(IRF_File_Lines(table), table_lines);
}

// A constant-wavelength file of every item: the refinement program reads
// the numbers of its columns (1.540598 A of Cu K-alpha1, ITC Vol. C
// 4.2.2.1, is 1.5406 in a column of four decimals).
TEST(QuillboxIrfTemplate, ConstantWavelengthFileReadByTheRefinementReader) {
  Editor_Scratch s;
  IRF_Template_Values v;
  v.Title = "Test";
  v.IRESO = 3;
  v.Jobt = 1;
  v.Prof = true;
  v.Prof_Code = 5;
  // Apart from the second shape and the first two wavelengths, no value has more decimals than its
  // column holds. Such a value comes back from the text as the same float, which is why the checks
  // below can compare exactly; a new value with more decimals has to be compared with its rounded
  // form.
  v.Shapes = {0.5f, 0.0123456f, 0.02f};
  v.Wave = true;
  v.Lambda = {1.540598f, 1.544426f, 0.5f};
  v.Geom = true;
  // Kind 4 is read back as Ilo 1, with the geometry's value in PSD.
  v.Geom_Kind = 4;
  v.Geom_Value = 0.137f;
  v.Thrg = true;
  v.Th_Range = {10.0f, 0.02f, 120.0f};
  v.Cthm = true;
  v.Cthm_Value = 0.7998f;
  v.Asym = true;
  v.Asym_Values = {0.0213f, 0.0305f};
  v.Res_Rows = 2;
  v.Res[0] = {0.0132f, -0.0165f, 0.0100f, 0.00123f, 0.0812f, 0.0f};
  v.Res[1] = {0.0142f, -0.0175f, 0.0110f, 0.00133f, 0.0822f, 0.001f};
  const std::string text = text_of(v);
  EXPECT_EQ(text.substr(0, text.find('\n')), "Test ireso    3");
  s.write("cw.irf", text);
  const refine::Refine_Pattern_Type& pat = read_by_refinement((s.dir / "cw.irf").string(), 3, false);
  EXPECT_EQ(pat.Pattern_Lambda(1), 1.5406f) << text;
  EXPECT_EQ(pat.Pattern_Lambda(2), 1.5444f);
  EXPECT_EQ(pat.Ratio(2), 0.5f);
  EXPECT_EQ(pat.Thmin, 10.0f);
  EXPECT_EQ(pat.Step, 0.02f);
  EXPECT_EQ(pat.Thmax, 120.0f);
  EXPECT_EQ(pat.Cthm, 0.7998f);
  EXPECT_EQ(pat.Ilo, 1);  // PSD
  EXPECT_EQ(pat.PSD, 0.137f);
  EXPECT_EQ(pat.Npr, 5);
  EXPECT_NE(text.find("\n!       JOBT\nJOBT XR\n"), std::string::npos) << text;
  const refine::Instrument_Resolution_Type& r = pat.Instrument;
  // The two ASYM values are found in the first row of the instrument's table, in the columns
  // IRF_SL and IRF_DL.
  EXPECT_EQ(r.Table(1, refine::IRF_SL), 0.0213f);
  EXPECT_EQ(r.Table(1, refine::IRF_DL), 0.0305f);
  // The refinement side counts rows from 1, the template's array from 0. The two rows differ in
  // every column, so swapped or repeated rows would show.
  for (int i = 1; i <= 2; ++i) {
    const auto& row = v.Res[static_cast<size_t>(i - 1)];
    EXPECT_EQ(r.U_inst(i), row[0]);
    EXPECT_EQ(r.V_inst(i), row[1]);
    EXPECT_EQ(r.W_inst(i), row[2]);
    EXPECT_EQ(r.X_inst(i), row[3]);
    EXPECT_EQ(r.Y_inst(i), row[4]);
    EXPECT_EQ(r.Z_inst(i), row[5]);
  }
}

// Two files in one test: first the time-of-flight items of type 5, then the table of type 4. Each
// is written by the template and read by the refinement program, so both sides have to agree on
// the order of the values in a line.
TEST(QuillboxIrfTemplate, TimeOfFlightAndTableFilesReadByTheRefinementReader) {
  Editor_Scratch s;
  IRF_Template_Values v;
  v.Title = "Bank 2";
  v.IRESO = 5;
  v.Tofrg = true;
  v.Tof_Range = {5000.0f, 2.5f, 19000.0f};
  v.D2tof = true;
  v.D2tof_Values = {7476.91f, -1.54f};
  v.Sigma = true;
  v.Sigma_Values = {27.6f, 0.000123456f, 0.0f};
  v.Gamma = true;
  v.Gamma_Values = {0.0f, 1.68f, 0.0f};
  v.Alfbe = true;
  v.Alfbe_Values = {0.0f, 0.0319f, 0.597f, 0.00568f};
  v.Twoth = true;
  v.Twoth_Value = 90.0f;
  s.write("tof.irf", text_of(v));
  const refine::Refine_Pattern_Type& pat = read_by_refinement((s.dir / "tof.irf").string(), 5, true);
  EXPECT_EQ(pat.Pcr.IRF_Dtt1, 7476.91f);
  EXPECT_EQ(pat.Pcr.IRF_Dtt2, -1.54f);
  EXPECT_EQ(pat.Pcr.IRF_TwoTheta_Bank, 90.0f);
  EXPECT_EQ(pat.Thmin, 5000.0f);
  EXPECT_EQ(pat.Thmax, 19000.0f);
  const refine::Instrument_Resolution_Type& r = pat.Instrument;
  EXPECT_EQ(r.Sig2_i, 27.6f);
  // 0.000123456 is written with five decimals as 0.00012, so the check is against the rounded
  // number, not the one set above.
  EXPECT_EQ(r.Sig1_i, 0.00012f);  // F14.5
  EXPECT_EQ(r.Gamma1_i, 1.68f);
  // Alfbe_Values go out in the order of the line, not grouped by letter: the second value is read
  // as Beta0_i, the third as Alpha1_i, the fourth as Beta1_i.
  EXPECT_EQ(r.Beta0_i, 0.0319f);
  EXPECT_EQ(r.Alpha1_i, 0.597f);
  EXPECT_EQ(r.Beta1_i, 0.00568f);

  // The read of this table resets the job, so pat and r above no longer describe the
  // time-of-flight file after it; their checks have to stay before this point.
  IRF_Template_Values t;
  t.Title = "Widths";
  t.IRESO = 4;
  t.Points = 3;
  // 0.0512345 looks like a tie at six decimals, but the nearest float is about 0.0512344986, a
  // little below it, so 0.051234 is expected and not 0.051235.
  t.Table = {{10.0f, 0.0512345f, 0.01f}, {60.0f, 0.07f, 0.02f}, {120.0f, 0.15f, 0.0333333f}};
  s.write("table.irf", text_of(t));
  const refine::Instrument_Resolution_Type& rt =
      read_by_refinement((s.dir / "table.irf").string(), 4, false).Instrument;
  // ASSERT, since the loop below reads three rows and means nothing when fewer were read.
  ASSERT_EQ(rt.N_Rows, 3);
  // 2-Theta in F15.4, the widths in F15.6
  const std::array<std::array<float, 3>, 3> written = {
      {{10.0f, 0.051234f, 0.01f}, {60.0f, 0.07f, 0.02f}, {120.0f, 0.15f, 0.033333f}}};
  for (int k = 1; k <= 3; ++k) {
    const auto& pt = written[static_cast<size_t>(k - 1)];
    EXPECT_EQ(rt.Table(k, refine::IRF_X), pt[0]);
    EXPECT_EQ(rt.Table(k, refine::IRF_C2), pt[1]);
    EXPECT_EQ(rt.Table(k, refine::IRF_C3), pt[2]);
  }
}

// Lines the page does not hold come back as they were, where the
// refinement reader looks for them; comments are the template's own.
TEST(QuillboxIrfTemplate, LinesOfNoItemAreKept) {
  Editor_Scratch s;
  // For type 4, WAVE belongs to another page and S2ENRG is no keyword of the template: both go to
  // Kept. The comment is dropped, and the line holding 2 is the number of points.
  s.write("in.irf",
          "Table ireso 4\n! a comment\nWAVE 1.540598 1.544426 0.5\nS2ENRG 1 2 3\n  2\n 10.0 0.05 0.01\n"
          " 20.0 0.06 0.02\n");
  IRF_Template_Values v;
  std::string failure, notice;
  ASSERT_TRUE(Read_IRF_File((s.dir / "in.irf").string(), 4, v, failure, notice)) << failure;
  EXPECT_EQ(v.Points, 2);
  ASSERT_EQ(v.Kept.size(), 2u);
  const std::string out = text_of(v);
  // Kept lines stand before the points and keep their own spacing, while the table is written anew
  // in its columns: 10.0 becomes 10.0000 and 0.05 becomes 0.050000.
  EXPECT_EQ(out,
            "Table ireso 4\nWAVE 1.540598 1.544426 0.5\nS2ENRG 1 2 3\n!   Points\n   2\n"
            "!     2-Theta     Gaussian-HW   Lorentzian-HW\n        10.0000       0.050000       0.010000\n"
            "        20.0000       0.060000       0.020000\n");
  s.write("out.irf", out);
  const refine::Refine_Pattern_Type& pat = read_by_refinement((s.dir / "out.irf").string(), 4, false);
  // The wavelength has all its decimals because its line was copied as text; written as an item of
  // the page it would have been rounded to 1.5406.
  EXPECT_EQ(pat.Pattern_Lambda(1), 1.540598f);
  // The 2 is the second number of the kept S2ENRG line, which shows that the reader still finds
  // that line where it was put.
  EXPECT_EQ(pat.Pcr.IRF_Dtt2, 2.0f);
  EXPECT_EQ(pat.Instrument.N_Rows, 2);
  // a constant-wavelength file read as such keeps its unknown keyword
  // before the resolution rows
  s.write("cw.irf", "x ireso 3\nWAVE 1.5 1.5 0\nTWOTH 90\n 1 2 3 4 5 6\n 1 2 3 4 5 6\n 7 8 9 1 2 3\n");
  ASSERT_TRUE(Read_IRF_File((s.dir / "cw.irf").string(), 3, v, failure, notice));
  // The third row is left out, yet the read succeeds: only the notice tells of it, with the number
  // of rows found.
  EXPECT_EQ(v.Res_Rows, 2);
  EXPECT_NE(notice.find("3 resolution rows"), std::string::npos) << notice;
  const std::string cw = text_of(v);
  EXPECT_LT(cw.find("TWOTH 90"), cw.find("!    U-inst"));
  // missing and empty files
  EXPECT_FALSE(Read_IRF_File((s.dir / "none.irf").string(), 3, v, failure, notice));
  EXPECT_NE(failure.find("does not exist"), std::string::npos);
  s.write("empty.irf", "");
  EXPECT_FALSE(Read_IRF_File((s.dir / "empty.irf").string(), 3, v, failure, notice));
  // Compared whole, so the blank after the exclamation mark is part of the expected message.
  EXPECT_EQ(failure, "Error reading IRF File! ");
  // an endless device (a link to /dev/zero), refused before it is opened
  std::filesystem::create_symlink("/dev/zero", s.dir / "zeros.irf");
  // The reason names the link's own path, not the device it leads to, though the refusal depends
  // on what the link points at.
  EXPECT_FALSE(Read_IRF_File((s.dir / "zeros.irf").string(), 3, v, failure, notice));
  EXPECT_EQ(failure, "The file " + (s.dir / "zeros.irf").string() + " cannot be read: a device, not a regular file");
}

// The keyword is the line's first five characters as they stand: an
// indented keyword is no keyword, a comment mark counts only in column 1.
TEST(QuillboxIrfTemplate, TheKeyIsTakenFromTheLineAsItStands) {
  // Each case gives the file's text and what must come out of it. In the third, the indented note
  // is not counted as the table's one point: it goes to Kept, and the next line is still read as
  // that point. In the fourth, the lines starting with ! and # would both have been taken as
  // points if they were not skipped.
  struct Case {
    const char* name;
    const char* text;
    int ireso;
    bool wave;
    std::vector<std::array<float, 3>> table;
    std::vector<std::string> kept;
  } cases[] = {
      {"WAVE in column 1", "x ireso 3\nWAVE 1.5 1.6 0.5\n", 3, true, {}, {}},
      {"an indented WAVE is no WAVE line: its first word is no number", "x ireso 3\n  WAVE 1.5 1.6 0.5\n", 3, false,
       {}, {"  WAVE 1.5 1.6 0.5"}},
      {"an indented comment mark starts no comment: a line of no item", "t ireso 4\n 1\n  ! a note\n 30.0 0.07 0.03\n",
       4, false, {{30.0f, 0.07f, 0.03f}}, {"  ! a note"}},
      {"a comment in column 1 is skipped", "t ireso 4\n 1\n! 1.0 2.0 3.0\n#4 5 6\n 30.0 0.07 0.03\n", 4, false,
       {{30.0f, 0.07f, 0.03f}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    s.write("k.irf", c.text);
    IRF_Template_Values v;
    std::string failure, notice;
    ASSERT_TRUE(Read_IRF_File((s.dir / "k.irf").string(), c.ireso, v, failure, notice)) << failure;
    EXPECT_EQ(v.Wave, c.wave);
    // The wavelengths are looked at only where a WAVE line was to be recognized; in the other
    // cases the flag alone tells.
    if (c.wave) {
      EXPECT_EQ(v.Lambda[0], 1.5f);
      EXPECT_EQ(v.Lambda[1], 1.6f);
    }
    EXPECT_EQ(v.Kept, c.kept);
    EXPECT_EQ(v.Table, c.table);
  }
}

// The title ends with the word ireso and the type's number. A title that already names the right
// number is written unchanged, one with another number has it replaced, and one without the word
// gets it appended. The word counts in lower case only: D2B IRESO 3 has the ending added after it.
TEST(QuillboxIrfTemplate, TitleLine) {
  struct Case {
    const char* title;
    int ireso;
    const char* line;
  } cases[] = {{"Test", 3, "Test ireso    3"},
               {"Test ireso    3", 3, "Test ireso    3"},
               {"D2B IRESO 3", 3, "D2B IRESO 3 ireso    3"},
               {"Test ireso    3", 5, "Test ireso   5"},
               {"Only a title", 0, "Only a title ireso    0"}};
  for (const Case& c : cases) {
    IRF_Template_Values v;
    v.Title = c.title;
    v.IRESO = c.ireso;
    EXPECT_EQ(IRF_File_Lines(v).front(), c.line);
    // With no item checked, no points, no rows and no job kind, the title is the whole file.
    EXPECT_EQ(IRF_File_Lines(v).size(), 1u);
  }
}

// Opens the template from its menu and enters res as the file name, so Load and Save in the
// scripts below work on res.irf unless the script sets another name.
const std::string open_dialog = "menu 40045\nset 1460 res\n";
// Runs script inside an open template dialog, then leaves it with button 1486 and closes the
// editor; returns the session's log. The script may be empty, otherwise it has to end with a
// newline, since the next command is joined straight to it. Files stay in the caller's scratch
// directory to be read afterwards.
std::string dialog_run(Editor_Scratch& s, const std::string& script) {
  Install_Importers();
  return s.run(open_dialog + script + "button 1486\nclose\n", {});
}

// Typed into the dialog and saved; the text's cases.
TEST(QuillboxIrfTemplate, SavedFromTheDialog) {
  // In the scripts, button 1458 saves and 1459 loads. A cell line gives the grid, the column, the
  // row and the value: cell 1485 2 1 0.2 fills the second number of the first resolution row.
  struct Case {
    const char* what;
    const char* script;
    std::vector<std::string> lines;  // of res.irf
  };
  // The profile's entry in the list is not its code: entry 10 is saved as PROF 7. The table grid
  // has two points to a row, the first in columns 2 to 4 and the second in columns 6 to 8, so
  // point 7 is in row 4, columns 2 to 4.
  const Case cases[] = {
      {"title and resolution rows", "set 1463 Test\nset 1488 3\nfield 1488 1463\ncheck 1484 1\nfield 1484 1485\n"
       "cell 1485 1 1 0.1\ncell 1485 2 1 0.2\ncell 1485 3 1 0.3\ncell 1485 4 1 0\ncell 1485 5 1 0\ncell 1485 6 1 0\n",
       {"Test ireso    3", "!    U-inst      V-inst      W-inst      X-inst     Y-inst     Z-inst",
        "     0.10000     0.20000     0.30000     0.00000     0.00000     0.00000"}},
      {"Thompson-Cox-Hastings, TRMF, the wavelength", "set 1463 T\nset 1488 1\nfield 1488 1463\ncheck 1467 1\n"
       "select 1470 10\nfield 1470 1466\ncheck 1466 1\ncell 1469 1 1 1.540598\ncell 1469 2 1 1.544426\n"
       "cell 1469 3 1 0.5\ncheck 1496 1\nselect 1499 6\nfield 1499 1500\nset 1500 0.25\nfield 1500 1502\n",
       {"T ireso    1", "!      Profile      Shape_1     Shape_2     Shape_3",
        "PROF      7         0.0000      0.0000      0.0000", "!         Lambda_1    Lambda_2    Ratio",
        "WAVE       1.5406      1.5444      0.5000", "!   Geometry Type", "GEOM TRMF       0.2500"}},
      {"one D2TOF value for type 6", "set 1463 Tof\nset 1488 6\nfield 1488 1463\ncheck 1472 1\nfield 1472 1480\n"
       "cell 1480 1 1 7476.91\n",
       {"Tof ireso    6", "!      Dtt1_i", "D2TOF     7476.91016"}},
      {"seven points", "set 1463 W\nset 1488 4\nfield 1488 1463\nset 1493 7\nfield 1493 1489\n"
       "cell 1489 2 1 1\ncell 1489 3 1 0.1\ncell 1489 4 1 0.01\ncell 1489 6 1 2\ncell 1489 7 1 0.2\ncell 1489 8 1 0.02\n"
       "cell 1489 2 2 3\ncell 1489 3 2 0.3\ncell 1489 4 2 0.03\ncell 1489 6 2 4\ncell 1489 7 2 0.4\ncell 1489 8 2 0.04\n"
       "cell 1489 2 3 5\ncell 1489 3 3 0.5\ncell 1489 4 3 0.05\ncell 1489 6 3 6\ncell 1489 7 3 0.6\ncell 1489 8 3 0.06\n"
       "cell 1489 2 4 7\ncell 1489 3 4 0.7\ncell 1489 4 4 0.07\n",
       {"W ireso    4", "!   Points", "   7", "!     2-Theta     Gaussian-HW   Lorentzian-HW",
        "         1.0000       0.100000       0.010000", "         2.0000       0.200000       0.020000",
        "         3.0000       0.300000       0.030000", "         4.0000       0.400000       0.040000",
        "         5.0000       0.500000       0.050000", "         6.0000       0.600000       0.060000",
        "         7.0000       0.700000       0.070000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Editor_Scratch s;
    const std::string log = dialog_run(s, std::string(c.script) + "button 1458\n");
    // A refusal would show a box with this title, so none may appear in the log.
    EXPECT_EQ(count_of(log, "Error Message"), 0) << log;
    std::string want;
    for (const std::string& l : c.lines) want += l + "\n";
    // The whole file is compared, so a line too many fails as well as a wrong one.
    EXPECT_EQ(s.read("res.irf"), want) << log;
    // The name is made a std::string because comparing two char pointers would compare addresses,
    // not text.
    if (std::string(c.what) == "seven points") {
      // the fourth row's second point is read-only
      EXPECT_NE(log.find(" 1489 cell-state 5 4 2"), std::string::npos) << log;
      // The last cell of point 7 itself is in the other state, so the lock covers just the unused
      // half of the row.
      EXPECT_NE(log.find(" 1489 cell-state 4 4 1"), std::string::npos);
    }
  }
}

// Loaded and saved again: the same numbers, the title unchanged, and the
// refinement reader reads the new file as the old one.
TEST(QuillboxIrfTemplate, LoadedAndSavedAgain) {
  Editor_Scratch s;
  std::filesystem::copy_file(std::string(QUILLBOX_IMPORT_TESTDATA) + "/angle_res1.irf", s.dir / "res.irf");
  // The name is changed between Load and Save, so the loaded file stays as it was and can be
  // compared with the new one.
  const std::string log = dialog_run(s, "button 1459\nset 1460 again\nbutton 1458\n");
  EXPECT_EQ(count_of(log, "Error Message"), 0) << log;
  // 1461 is the grid of the shape parameters; the profile of this file leaves it open to input.
  EXPECT_NE(log.find(" 1461 enabled"), std::string::npos);
  const std::string again = s.read("again.irf");
  // The title line already names type 1, so it comes back with its own spacing, two blanks before
  // the number, and not in the template's form.
  EXPECT_EQ(again.substr(0, again.find('\n')), "Synchrotron test instrument   ireso  1");
  // Both patterns are copies, not references: the second read resets the same pattern of the job,
  // and with references the checks below would compare it with itself.
  const refine::Refine_Pattern_Type a = read_by_refinement((s.dir / "res.irf").string(), 1, false);
  const refine::Refine_Pattern_Type b = read_by_refinement((s.dir / "again.irf").string(), 1, false);
  EXPECT_EQ(a.Pattern_Lambda, b.Pattern_Lambda);
  EXPECT_EQ(a.Ratio, b.Ratio);
  EXPECT_EQ(a.Thmin, b.Thmin);
  EXPECT_EQ(a.Thmax, b.Thmax);
  EXPECT_EQ(a.Rpolarz, b.Rpolarz);
  EXPECT_EQ(a.Npr, b.Npr);
  EXPECT_EQ(a.Instrument.U_inst, b.Instrument.U_inst);
  EXPECT_EQ(a.Instrument.Y_inst, b.Instrument.Y_inst);
  EXPECT_EQ(a.Instrument.Table(1, refine::IRF_DL), b.Instrument.Table(1, refine::IRF_DL));
  EXPECT_EQ(a.Job, b.Job);
}

// Loaded into the dialog: the text's cases of a file read back.
TEST(QuillboxIrfTemplate, LoadShowsTheFile) {
  // Control 1131 follows the type: 2 for the time-of-flight type 6, 3 for the table of type 4. A
  // D2TOF line of one value loads with 0 as its second. PROF 7 selects entry 10, the reverse of
  // what Save does, and point 3 of the table shows in row 2.
  struct Case {
    const char* file;
    std::vector<std::string> shown;  // in the log of the dialog's closing
  } cases[] = {
      {"Tof ireso 6\nD2TOF 7476.91\n", {"1488=\"6\" 1131=2 ", " 1472=1 ", "grid 1480 row 1 \"\" \"7476.91\" \"0\""}},
      // the single values as (f10.4)
      {"T ireso 1\nPROF 7 0 0 0\nGEOM TRMF 0.25\nRKK 0.8\nCTHM 0.91\n 1 2 3 4 5 6\n",
       {" 1467=1 1470=10 ", " 1496=1 1499=6 1500=\"    0.2500\" ", " 1498=\"    0.8000\" ", " 1497=\"    0.9100\" ",
        "grid 1485 row 1 \"Lambda1\" \"1\" \"2\" \"3\" \"4\" \"5\" \"6\""}},
      {"W ireso 4\n  3\n 10 0.1 0.01\n 20 0.2 0.02\n 30 0.3 0.03\n",
       {"1131=3 ", "1493=\"3\"", "grid 1489 row 2 \"\" \" 3\" \"30\" \"0.3\" \"0.03\" \"\" \"\" \"\" \"\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Editor_Scratch s;
    s.write("res.irf", c.file);
    const std::string log = dialog_run(s, "button 1459\n");
    EXPECT_EQ(count_of(log, "Error Message"), 0) << log;
    for (const std::string& want : c.shown) EXPECT_NE(log.find(want), std::string::npos) << want << "\n" << log;
  }
  // a dialog just opened shows its spinners at 0
  {
    // The empty script only opens and leaves the dialog, without a Load.
    Editor_Scratch z;
    const std::string log = dialog_run(z, "");
    EXPECT_NE(log.find("1488=\"0\""), std::string::npos) << log;
    EXPECT_NE(log.find("1493=\"0\""), std::string::npos) << log;
  }
  // the shape grid is off for the Thompson-Cox-Hastings profile
  Editor_Scratch s;
  s.write("res.irf", "T ireso 1\nPROF 7 0 0 0\n 1 2 3 4 5 6\n");
  const std::string log = dialog_run(s, "button 1459\n");
  // rfind gives the place of the last match. The two places are equal when the last state logged
  // for 1461 is the disabled one, whatever states came before it.
  EXPECT_EQ(log.rfind("dialog-state 2 1461 disabled"), log.rfind("dialog-state 2 1461 "));
}

// A table point whose cells hold no number is written as zeros, as the
// empty cells of the other items are.
TEST(QuillboxIrfTemplate, ATablePointWithoutNumbersIsWrittenAsZeros) {
  // The number of points alone decides how many lines are written. In the second case column 2
  // holds 40, column 3 is empty and column 4 holds a word, so the line has 40.0000 and two zeros.
  struct Case {
    const char* cells;
    const char* line;
  } cases[] = {
      {"", "         0.0000       0.000000       0.000000"},
      {"cell 1489 2 1 40\ncell 1489 4 1 x\n", "        40.0000       0.000000       0.000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cells);
    Editor_Scratch s;
    // The type is set first and the number of points next, before the cells of the table are
    // filled.
    const std::string log =
        dialog_run(s, std::string("set 1488 4\nfield 1488 1463\nset 1493 1\nfield 1493 1489\n") + c.cells + "button 1458\n");
    const std::string irf = s.read("res.irf");
    EXPECT_NE(irf.find("!   Points\n   1\n"), std::string::npos) << irf << log;
    EXPECT_NE(irf.find("\n" + std::string(c.line) + "\n"), std::string::npos) << irf;
  }
}

// Refusals write nothing (an old file stays), a missing file is named and
// the dialog keeps what it showed, a cancelled Browse keeps the name.
TEST(QuillboxIrfTemplate, RefusalsWriteNothing) {
  // The first case pairs type 3 with entry 5 of the job kinds, which does not fit it; the second
  // clears the file name that the opening lines had set.
  struct Case {
    const char* script;
    const char* box;
  } cases[] = {
      {"set 1488 3\nfield 1488 1463\ncheck 1501 1\nselect 1465 5\nfield 1465 1463\n", "JOBT and IRESO are incompatibles!"},
      {"set 1460 \n", "You need introduce the name of the IRF file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Editor_Scratch s;
    s.write("res.irf", "old\n");
    const std::string log = dialog_run(s, std::string(c.script) + "button 1458\nanswer ok\n");
    EXPECT_EQ(count_of(log, c.box), 1) << log;
    // The old text has to be untouched, so the checks must come before the file is opened for
    // writing.
    EXPECT_EQ(s.read("res.irf"), "old\n");
  }
  // This scratch directory holds no res.irf, so the Load fails; the title typed before it must
  // still be there when the dialog closes.
  Editor_Scratch s;
  const std::string log = dialog_run(s, "set 1463 kept\nbutton 1459\nanswer ok\nbutton 1105\nanswer cancel\n");
  EXPECT_EQ(count_of(log, "does not exist"), 1) << log;
  EXPECT_NE(log.find(" 1460=\"\" "), std::string::npos) << "Browse blanks the name first; cancelled, it stays blank";
  EXPECT_NE(log.find("1463=\"kept\""), std::string::npos);
  // The type was never set in this run and stayed 0; that alone brings no box.
  EXPECT_EQ(count_of(log, "Zero value is not permitted"), 0);
  Editor_Scratch z;
  // The type goes to 0, to 2 and back to 0, with a single answer at the end: the box comes when a
  // type already chosen is set back to 0, not for the 0 the dialog opened with.
  EXPECT_EQ(count_of(dialog_run(z, "set 1488 0\nfield 1488 1463\nset 1488 2\nfield 1488 1463\nset 1488 0\nfield 1488 1463\nanswer ok\n"),
                     "Zero value is not permitted"),
            1);
}

// On the constant-wavelength and time-of-flight pages a cell that holds no
// number counts as 0 (Fw.d of 0); the second resolution row is read up to
// its first cell without a number and written when its first cell held one.
TEST(QuillboxIrfTemplate, CellsWithoutANumberCountAsZero) {
  // In the third case the first row is empty but is written as zeros, so that the other keeps its
  // place as the second row. That row ends at the word x: the 0.4 typed after it is not read and
  // comes out as 0.
  struct Case {
    const char* name;
    const char* script;
    std::vector<std::string> lines;  // in the file, in this order
    const char* absent;              // a line the file does not hold ("" none)
  } cases[] = {
      {"WAVE with a word and an empty cell",
       "check 1466 1\nfield 1466 1469\ncell 1469 1 1 1.54\ncell 1469 2 1 x\n",
       {"WAVE       1.5400      0.0000      0.0000"}, ""},
      {"row 1 of one number, row 2 empty",
       "check 1484 1\nfield 1484 1485\ncell 1485 1 1 0.1\n",
       {"     0.10000     0.00000     0.00000     0.00000     0.00000     0.00000"}, "     0.00000     0.00000     0.00000     0.00000     0.00000     0.00000"},
      {"row 2 stops at its word",
       "check 1484 1\nfield 1484 1485\ncell 1485 1 2 0.2\ncell 1485 2 2 0.3\ncell 1485 3 2 x\ncell 1485 4 2 0.4\n",
       {"     0.00000     0.00000     0.00000     0.00000     0.00000     0.00000",
        "     0.20000     0.30000     0.00000     0.00000     0.00000     0.00000"}, ""},
      {"CTHM empty", "check 1494 1\nfield 1494 1497\nset 1497 \n", {"!       Cos(TwoThetaMonochromator)^2", "CTHM       0.0000"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    const std::string log =
        dialog_run(s, std::string("set 1463 Zero\nset 1488 3\nfield 1488 1463\n") + c.script + "button 1458\n");
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    const std::string file = s.read("res.irf");
    size_t at = 0;
    for (const std::string& line : c.lines) {
      // The search goes on from the start of the last match, not past its end, because the newline
      // that closes one line also opens the next. Expected lines of one case must therefore
      // differ, or one line in the file would satisfy both.
      at = file.find("\n" + line + "\n", at);
      ASSERT_NE(at, std::string::npos) << line << "\n" << file;
    }
    if (*c.absent) {
      EXPECT_EQ(count_of(file, std::string("\n") + c.absent + "\n"), 0) << file;
    }
  }
}

// The built program opens the template from its menu and writes the file.
TEST(QuillboxIrfTemplate, TheProgramWritesAResolutionFile) {
  // The script goes to a separate process, so it has to open the menu, leave the dialog and close
  // the editor itself; dialog_run adds those commands only for runs inside the test.
  Editor_Scratch s;
  s.write("script.txt",
          "menu 40045\nset 1460 made\nset 1463 Made\nset 1488 2\nfield 1488 1463\ncheck 1466 1\nfield 1466 1469\n"
          "cell 1469 1 1 1.540598\ncell 1469 2 1 1.544426\ncell 1469 3 1 0.5\ncheck 1484 1\nfield 1484 1485\n"
          "cell 1485 1 1 0.01\ncell 1485 2 1 -0.02\ncell 1485 3 1 0.03\ncell 1485 4 1 0\ncell 1485 5 1 0\n"
          "cell 1485 6 1 0\nbutton 1458\nbutton 1486\nclose\n");
  // The program's path is quoted for the shell, as it may hold blanks. The script and the log are
  // given by bare names, so they are looked up in the current directory.
  const std::string line = korv::test::shell_quoted(QUILLBOX_EXE) + " --record script.txt session.log";
  // Without a clean exit there may be no log or resolution file to look at, so the test stops
  // here.
  ASSERT_EQ(std::system(line.c_str()), 0);
  const std::string log = s.read("session.log");
  EXPECT_EQ(count_of(log, "is not part of this build"), 0) << log;
  const refine::Refine_Pattern_Type& pat = read_by_refinement((s.dir / "made.irf").string(), 2, false);
  // 1.540598 was typed, but the file holds four decimals.
  EXPECT_EQ(pat.Pattern_Lambda(1), 1.5406f) << s.read("made.irf");
  EXPECT_EQ(pat.Instrument.V_inst(1), -0.02f);
}

}  // namespace quillbox_irf_template_test
}  // namespace quillbox
