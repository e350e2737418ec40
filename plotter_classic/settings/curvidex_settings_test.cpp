/*
 * Checks the settings reader and writer from three sides: lines handed straight to the reader, a
 * saved file read back, and a whole program start from folders and environment names. What a read
 * finds lands in two places, the Plot_Settings_Type record and the tables of the curvidex_params
 * store, so the checks look at both. The store has to be allocated and given its start values
 * before a read, and definition_couleurs then carries the plot features of the settings tables to
 * the ones in use. The writer takes the features in use, so the save tests fill or spread those
 * first and read back into a second store, where a value can only have come from the file. Save
 * and start tests work in folders under the system's temporary directory.
 */
#include "curvidex_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "curvidex_store.h"
#include "korv_io_replace.h"
#include "korv_test_files.h"
#include "korv_test_programs.h"

namespace curvidex_settings_test {

using namespace curvidex_classic;

// Splits at line feeds. A line feed at the end adds no empty line, so "[GRID]\n 1 1\n" gives two
// lines and an empty text gives none, while a blank line in the middle is kept as an empty string.
// The reader needs those blanks, because they can end a section. A carriage return would stay at
// the end of its line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Builds a store ready for a read, in the order the code needs: dimensions, allocation, start
// values, tables. The fixed 50 points and 10 reflections are small but come back in later checks,
// such as the 50 rows of sigY and the dimensions read from a saved file. The lookup handed to
// init_param answers an empty string to each name, so the machine's environment does not get in
// through it. The allocation is checked with EXPECT because gtest's ASSERT macros cannot be used
// in a function that returns a value.
curvidex_params store(int patterns) {
  curvidex_params p;
  p.dims = Store_Dimensions{patterns, 50, 10};
  EXPECT_EQ(allocate_arrays(p), "");
  init_param(p, [](const char*) { return std::string(); });
  // This record is thrown away: callers bring their own, and what matters here is what the read
  // leaves in p.
  Plot_Settings_Type defaults;
  read_settings_lines({}, true, defaults, p);  // the tables as a first read fills them
  return p;
}

// Starts from a new record each time, but p keeps whatever the read writes into its tables. A test
// that looks at the store after two calls sees the state left by the second. The file counts as
// found, so an empty text stands for an empty file and not for an absent one.
Plot_Settings_Type read_text(const std::string& text, curvidex_params& p) {
  Plot_Settings_Type s;
  read_settings_lines(lines_of(text), true, s, p);
  return s;
}

// Packs a colour with red in the lowest byte, the layout of the record's own defaults: rgb(0, 128,
// 0) is 32768 and rgb(255, 0, 0) is 255. The parts are not clamped, so each has to be in 0 to 255
// or it spills into the next one.
constexpr int rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

// Runs the same checks on a text without lines and on one whose sole title is unknown. Both must
// give the complete defaults, which shows that unknown sections and their numbers are passed over.
TEST(CurvidexSettings, EmptyFileGivesTheDefaults) {
  for (const char* text : {"", "nothing here\n[UNKNOWN]\n1 2 3\n"}) {
    // Twelve patterns take the table past the ten colours of the cycle, which the check on pattern
    // 11 needs.
    curvidex_params p = store(12);
    Plot_Settings_Type s;
    // The values set here and on the next line differ from the defaults on purpose. A reader that
    // merely left absent sections alone would pass with a fresh record, but fails here, because
    // the read has to put the defaults back.
    s.allow_repeated_x = true;
    p.state.shifts.tics_shift = 5.0f, p.state.shifts.tics_interval = 3.0f, p.state.shifts.prf_diff_shift = 0.5f;
    read_settings_lines(lines_of(text), true, s, p);
    // a tick placement from the dialog goes back to the defaults
    EXPECT_FLOAT_EQ(p.state.shifts.tics_shift, 20.0f);
    EXPECT_FLOAT_EQ(p.state.shifts.tics_interval, 1.0f);
    EXPECT_FLOAT_EQ(p.state.shifts.prf_diff_shift, 0.1875f);
    Plot_Settings_Type want;
    // The log path is copied from the result, which takes it out of the comparison below.
    want.log_file_path = s.log_file_path;
    // Without RUN PROGRAMS the ten programs take slots 1-10 in their order.
    want.pravelin_program = {"wpv2k", 1}, want.pv_console_program = {"pv2k", 2};
    want.editor_program = {"notepad", 3}, want.dicvol_program = {"Wdicvol06", 4};
    want.supercell_program = {"supercel", 5}, want.treor_program = {"wtreor90", 6};
    want.ito_program = {"wito15", 7}, want.quillbox_program = {"quillbox", 8};
    want.gvaltrix_program = {"gvaltrix", 9}, want.densiview_program = {"densiview", 10};
    // The count covers programs that came from defaults too, so it is 10 although the text names
    // none.
    want.program_count = 10;
    // The Y legend sits 0.08 left of the frame: 0.5 - 0.7 / 2 - 0.08.
    EXPECT_NEAR(s.y_legend_position.x, 0.07f, 1e-6f);
    // The position is computed in floats and may differ from 0.07 in its last bits. The record's
    // equality is exact, so the value is checked with a tolerance first and then copied over.
    want.y_legend_position.x = s.y_legend_position.x;
    // The defaulted equality compares the whole record, so a field added to Plot_Settings_Type is
    // covered here at once. If its value after a read differs from its member initialiser, it
    // needs a line among the expectations above.
    EXPECT_EQ(s, want);
    // Slot 2 is the console program pv2k, the one among the ten whose default is a DOS version.
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(p.store.version(k), k == 2 ? "DOS version" : "Windows version") << k;
    EXPECT_FALSE(s.allow_repeated_x);
    // The cycle: pattern 1 blue, 3 green (0,128,0), 11 blue again.
    EXPECT_EQ(p.store.pattern_features_in_setting_file(1), (Pattern_Features_Type{rgb(0, 0, 255), 4, 1.5f, 1, 1}));
    EXPECT_EQ(p.store.pattern_features_in_setting_file(3).colour, rgb(0, 128, 0));
    EXPECT_EQ(p.store.pattern_features_in_setting_file(11).colour, rgb(0, 0, 255));
    EXPECT_EQ(p.store.PRF_pattern_features_in_setting_file(4), (Pattern_Features_Type{rgb(0, 128, 0), 8, 2.5f, 0, 1}));
    EXPECT_EQ(p.store.PLV_pattern_features_in_setting_file(5), (Pattern_Features_Type{rgb(0, 128, 0), 8, 2.5f, 0, 1}));
    EXPECT_EQ(p.store.MIC_pattern_features_in_setting_file(2), (Pattern_Features_Type{rgb(255, 0, 0), 5, 2.5f, 0, 1}));
    EXPECT_EQ(p.store.curvidex_data_file(13).filter, "*.UDF;*.XRDML;*.JCP;*.CSV");
    EXPECT_EQ(p.store.prof_fit_file(2).label, "101: Pravelin PRF file");
    EXPECT_EQ(p.store.curvidex_raw_data_file(6).filter, "*.UXD");
  }
}

// Small texts, each aimed at one rule of one section: which values are refused, what a refusal
// does to the other values of the section, and where a section stops.
TEST(CurvidexSettings, SectionCases) {
  // The check gets the store as well as the record because pattern features, offsets, file labels
  // and the sigma arrays end up in the store.
  struct Case {
    const char* what;
    const char* text;
    std::function<void(const Plot_Settings_Type&, const curvidex_params&)> check;
  };
  // Titles are searched from the top and the first hit wins, even inside a comment. In the
  // commented-title case the hit is "! [LOG FILE]", so the line after it is the real title and not
  // the "y", and the log stays off. The same rule hides [GRID] behind a comment that merely
  // mentions grid lines.
  const Case cases[] = {
      {"window x out of range", "[MAIN WINDOW POSITION AND SIZE]\n 0.9, 0.1, 0.5, 0.5\n",
       [](const Plot_Settings_Type& s, const curvidex_params&) {
         // Values of one line are judged one by one: the x of 0.9 falls back to 0.1, while the
         // width of 0.5 from the same line is kept.
         EXPECT_FLOAT_EQ(s.window_x, 0.1f);
         EXPECT_FLOAT_EQ(s.window_width, 0.5f);
       }},
      {"window too wide", "main window position and size\n 0.2 0.3 0.9 0.9\n",
       [](const Plot_Settings_Type& s, const curvidex_params&) {
         // The height shows that the size is cut to what is left of the screen: 0.9 from y = 0.3
         // becomes 1 - 0.3 = 0.7, which is not the default of 0.8. The width becomes 1 - 0.2 = 0.8
         // in the same way. The title of this case has no brackets and is in lower case, and is
         // still found.
         EXPECT_FLOAT_EQ(s.window_width, 0.8f);
         EXPECT_FLOAT_EQ(s.window_height, 0.7f);
       }},
      {"commented title hides a later one", "! [LOG FILE]\n[LOG FILE]\ny\n",
       [](const Plot_Settings_Type& s, const curvidex_params&) { EXPECT_FALSE(s.write_log_file); }},
      {"options switch on only", "[LOG FILE]\nY\n[OPTIONS]\n Write_Log_File = No\n Y_SCALE = LINEAR\n",
       [](const Plot_Settings_Type& s, const curvidex_params&) {
         // The Y of the LOG FILE section holds although OPTIONS says No further down: for the log,
         // the option can turn it on but does not turn it off.
         EXPECT_TRUE(s.write_log_file);
         EXPECT_EQ(s.y_scale_default, Y_Scale_Default::linear);
       }},
      {"options", "[OPTIONS]\nWrite_Log_File = Yes\ny_scale = yq2\ncommand_file_extension = mac ! mine\ndata_cps = no\n"
                  "max_write_filenames = 30\ncopy_new_to_pcr_box = n\n\nskip_exit_message=y\n",
       [](const Plot_Settings_Type& s, const curvidex_params&) {
         EXPECT_TRUE(s.write_log_file);
         EXPECT_EQ(s.y_scale_default, Y_Scale_Default::yq2);
         // The option is "mac ! mine": the remark is cut off and the missing dot is put in front.
         EXPECT_EQ(s.command_file_extension, ".mac");
         EXPECT_FALSE(s.data_cps);
         // An explicit "no" has the same value as the default, so this second flag is what tells a
         // given option from an absent one.
         EXPECT_TRUE(s.data_cps_given);
         EXPECT_EQ(s.max_write_filenames, 30);
         // Unlike the log option, this one can be switched off from its default of true.
         EXPECT_FALSE(s.copy_new_to_pcr_box);
         EXPECT_FALSE(s.skip_exit_message);  // after the blank line
       }},
      {"patterns until a bad line",
       "[PATTERNS PLOT OPTIONS]\n! n color\n1 255 2 1.0 1 2\n2 65280 3 2.0 0 1\n3 RGB(255,0,0) 4 1.5 1 1\n"
       "4 blue 4 1.5 1 1\n",
       [](const Plot_Settings_Type&, const curvidex_params& p) {
         EXPECT_EQ(p.store.pattern_features_in_setting_file(1), (Pattern_Features_Type{255, 2, 1.0f, 1, 2}));
         EXPECT_EQ(p.store.pattern_features_in_setting_file(3), (Pattern_Features_Type{rgb(255, 0, 0), 4, 1.5f, 1, 1}));
         EXPECT_EQ(p.store.pattern_features_in_setting_file(4).colour, rgb(255, 0, 255));
         EXPECT_EQ(p.store.pattern_features_in_setting_file(5).colour, rgb(128, 0, 0));
         EXPECT_EQ(p.store.pattern_features_in_setting_file(6).colour, rgb(0, 255, 0));
       }},
      {"prf curves with one bad line",
       "[PRF PLOT OPTIONS]\n! n\n1 1 1 1 1 1\n2 2 2 2 2 2\n3 3 3 3 3 3\n4 x\nwrite_Y_negative_graduations=0\n",
       [](const Plot_Settings_Type& s, const curvidex_params& p) {
         // One unreadable line costs the whole group: curves 1 to 3 had good lines, yet go back to
         // their defaults together with curve 4. The graduations switch after the bad line is
         // still read.
         for (int k = 1; k <= 4; ++k) EXPECT_EQ(p.store.PRF_pattern_features_in_setting_file(k), default_prf_features(k));
         EXPECT_FALSE(s.write_negative_y_graduations);
       }},
      {"legend places: a line without a colon is read whole, a bare colon keeps the default",
       "[LEGENDS POSITIONS AND ROTATION]\n 0.4 0.95 0.0\n Y legend :\n main title : 0.3, 0.02, 0.0\n",
       [](const Plot_Settings_Type& s, const curvidex_params&) {
         // A fresh record supplies the expected defaults for what the section leaves out: the Y
         // legend with nothing after its colon, and the file name, which has no line at all.
         const Plot_Settings_Type fresh;
         EXPECT_EQ(s.x_legend_position, (Text_Position{0.4f, 0.95f, 0.0f}));
         // The x of the Y legend is left unchecked because a read derives it from the frame width,
         // so it need not equal the fresh record's value to the last bit.
         EXPECT_FLOAT_EQ(s.y_legend_position.y, fresh.y_legend_position.y);
         EXPECT_FLOAT_EQ(s.y_legend_position.rotation, fresh.y_legend_position.rotation);
         EXPECT_EQ(s.main_legend_position, (Text_Position{0.3f, 0.02f, 0.0f}));
         EXPECT_EQ(s.file_name_position, fresh.file_name_position);
       }},
      {"command line formats in the writer's order", "[COMMAND LINE DEFAULT FORMATS]\n 1 101 56\n",
       [](const Plot_Settings_Type& s, const curvidex_params&) {
         // Three codes stand in the order data, profile, raw, so 101 is the profile format
         // although the record declares the raw one before it.
         EXPECT_EQ(s.cmdline_dat_format, 1);
         EXPECT_EQ(s.cmdline_prf_format, 101);
         EXPECT_EQ(s.cmdline_raw_format, 56);
       }},
      {"command line formats, two", "[COMMAND LINE DEFAULT FORMATS]\n 3 102\n",
       [](const Plot_Settings_Type& s, const curvidex_params&) {
         // With two codes the size of the second decides where it goes. 102 is taken as a profile
         // format, and the raw format stays at 56.
         EXPECT_EQ(s.cmdline_dat_format, 3);
         EXPECT_EQ(s.cmdline_prf_format, 102);
         EXPECT_EQ(s.cmdline_raw_format, 56);
       }},
      {"command line formats out of range", "[COMMAND LINE DEFAULT FORMATS]\n 1 40\n",
       [](const Plot_Settings_Type& s, const curvidex_params&) {
         // The second code, 40, fits neither group, so the line is refused. Its first code equals
         // the default, so this case cannot tell a kept first value from a refused one; the later
         // case with 2 and 40 does.
         EXPECT_EQ(s.cmdline_dat_format, 1);
         EXPECT_EQ(s.cmdline_raw_format, 56);
         EXPECT_EQ(s.cmdline_prf_format, 101);
       }},
      {"default format 17", "[DEFAULT FORMAT]\n 17\n",
       [](const Plot_Settings_Type& s, const curvidex_params&) {
         // 17 is past the sixteen data-file formats and below the raw codes, which begin at 51, so
         // neither default changes.
         EXPECT_EQ(s.default_pattern_format, 1);
         EXPECT_EQ(s.default_raw_format, 56);
       }},
      {"one wavelength twice", "[MY WAVELENGTHS (A)]\n 1.5406 1.5406\n",
       [](const Plot_Settings_Type& s, const curvidex_params&) {
         // Two equal wavelengths mean a single line, and the ratio becomes 1. Two different ones,
         // as in the next case, get 0.5.
         EXPECT_FLOAT_EQ(s.wavelength_ratio, 1.0f);
         EXPECT_FLOAT_EQ(s.wavelength_2, 1.5406f);
       }},
      {"a doublet", "[MY WAVELENGTHS (A)]\n 1.5406 1.5444\n",
       [](const Plot_Settings_Type& s, const curvidex_params&) { EXPECT_FLOAT_EQ(s.wavelength_ratio, 0.5f); }},
      {"frame features, five", "[FRAME FEATURES]\n 2 2 1 5 3\n",
       [](const Plot_Settings_Type& s, const curvidex_params&) {
         EXPECT_EQ(s.frame_line_thickness, 2);
         EXPECT_EQ(s.major_y_tics_thickness, 2);
         EXPECT_EQ(s.minor_y_tics_thickness, 1);
         EXPECT_EQ(s.major_y_tics_length, 5);
         EXPECT_EQ(s.minor_y_tics_length, 3);
       }},
      {"frame features out of range", "[FRAME FEATURES]\n 2 2 1 5 13\n",
       [](const Plot_Settings_Type& s, const curvidex_params&) { EXPECT_EQ(s.minor_x_tics_length, 3); }},
      {"graduations", "[GRADUATIONS]\n 0 6\n",
       [](const Plot_Settings_Type& s, const curvidex_params&) {
         // An interval count of 0 asks for automatic intervals, while another count, here 6 for Y,
         // switches the automatic choice off for that axis.
         EXPECT_TRUE(s.auto_x_major_intervals);
         EXPECT_FALSE(s.auto_y_major_intervals);
         EXPECT_EQ(s.y_major_intervals, 6);
       }},
      {"frame width 0.95", "[FRAME WIDTH [0.2-0.8]]\n 0.95\n",
       [](const Plot_Settings_Type& s, const curvidex_params&) { EXPECT_FLOAT_EQ(s.frame_width_saved, 0.7f); }},
      {"resolution, four values", "[MY RESOLUTION PARAMETERS]\n! U V W Z\n 0.1 -0.2 0.3 0.05\n",
       [](const Plot_Settings_Type& s, const curvidex_params&) {
         EXPECT_TRUE(s.resolution_given);
         EXPECT_EQ(s.ireso, -2);
         // Four numbers are U, V, W and Z. The array is in the order U V W X Y Z, so 0.05 has to
         // go to index 5 while X and Y stay at 0. Copying the four numbers in sequence would put Z
         // in the place of X.
         EXPECT_FLOAT_EQ(s.resolution_uvwxyz[2], 0.3f);
         EXPECT_FLOAT_EQ(s.resolution_uvwxyz[3], 0.0f);
         EXPECT_FLOAT_EQ(s.resolution_uvwxyz[5], 0.05f);
       }},
      {"colours", "[BACKGROUND SCREEN]\n a: 255\n b: RGB(0,128,0)\n c:\n d: green\n",
       [](const Plot_Settings_Type& s, const curvidex_params&) {
         // The lines count by position, in the order screen, text, plot and frame, and the value
         // is what follows the colon. The third has no value and the fourth is a word, so both
         // keep their defaults, and neither stops the section.
         EXPECT_EQ(s.background_screen_colour, 255);
         EXPECT_EQ(s.background_text_colour, rgb(0, 128, 0));
         EXPECT_EQ(s.background_plot_colour, rgb(255, 255, 255));
         EXPECT_EQ(s.plot_frame_colour, 0);
       }},
      {"shift and offset", "[SHIFT AND OFFSET]\nx_shift = 2.5\noffset_y = 10\nprf_tics = 15, 2\nprf_diff_shift = 0.25\n",
       [](const Plot_Settings_Type& s, const curvidex_params& p) {
         // The key may be written x_shift or shift_x: this case uses the first form, and the case
         // on trailing comments the second.
         EXPECT_FLOAT_EQ(s.shift_x, 2.5f);
         EXPECT_FLOAT_EQ(s.offset_y, 10.0f);
         // The offset is spread over the patterns of the store, and checking the last of the
         // twelve shows that the spread reaches the end.
         EXPECT_FLOAT_EQ(p.store.offset_Y(12), 10.0f);
         EXPECT_FLOAT_EQ(s.prf_tics[0], 15.0f);
         EXPECT_FLOAT_EQ(s.prf_tics[1], 2.0f);
         // the tick placement of the plot takes them
         EXPECT_FLOAT_EQ(p.state.shifts.tics_shift, 15.0f);
         EXPECT_FLOAT_EQ(p.state.shifts.tics_interval, 2.0f);
         EXPECT_FLOAT_EQ(p.state.shifts.prf_diff_shift, 0.25f);
       }},
      {"sigma arrays on", "[SIGMA ARRAYS]\n y\n",
       [](const Plot_Settings_Type& s, const curvidex_params& p) {
         EXPECT_TRUE(s.sigma_arrays);
         // Reading the option also sizes the array: with sigmas on there is a column for each
         // pattern and a row for each point, and with them off a single column is left. Code that
         // indexes sigY by pattern therefore depends on this flag.
         EXPECT_EQ(p.store.sigY.cols(), 12);
         EXPECT_EQ(p.store.sigY.rows(), 50);
       }},
      {"sigma arrays off", "[OPTIONS]\nsigma_arrays = n\n",
       [](const Plot_Settings_Type& s, const curvidex_params& p) {
         EXPECT_FALSE(s.sigma_arrays);
         EXPECT_EQ(p.store.sigY.cols(), 1);
       }},
      {"marker line", "x\ncurvidex: keep repeated x values\n",
       [](const Plot_Settings_Type& s, const curvidex_params&) { EXPECT_TRUE(s.allow_repeated_x); }},
      {"a comment holding the title makes the section absent", "! grid lines wanted below\n[GRID]\n 1 1\n",
       [](const Plot_Settings_Type& s, const curvidex_params&) { EXPECT_FALSE(s.x_grid); }},
      {"the writer's negative graduations line is no title",
       "[PRF PLOT OPTIONS]\nwrite_Y_negative_graduations=1\n[GRADUATIONS]\n 0 6\n",
       [](const Plot_Settings_Type& s, const curvidex_params&) {
         // The key write_Y_negative_graduations contains the word of the GRADUATIONS title. If it
         // were taken for the title, the line after it would be read as the values, and the 6
         // would be lost.
         EXPECT_EQ(s.y_major_intervals, 6);
         EXPECT_FALSE(s.auto_y_major_intervals);
       }},
      {"values followed by a comment",
       "[SHIFT AND OFFSET]\nshift_x = 0.5 ! half a degree\nprf_tics = 15 2 ! rows\n"
       "[PEAK SEARCH DETECTION THRESHOLDS]\n 0.03 3.0 ! my thresholds\n[BACKGROUND THRESHOLD]\n 0.07 ! mine\n"
       "[SCREEN RESOLUTION]\nscreen_width = 1280 ! wide\nscreen_height = 800.\n",
       [](const Plot_Settings_Type& s, const curvidex_params&) {
         // Each value here has a remark behind it, which must neither spoil the number nor be
         // counted as a further value. "15 2 ! rows" gives two numbers and "800." reads as a real.
         EXPECT_FLOAT_EQ(s.shift_x, 0.5f);
         EXPECT_FLOAT_EQ(s.prf_tics[0], 15.0f);
         EXPECT_FLOAT_EQ(s.prf_tics[1], 2.0f);
         EXPECT_FLOAT_EQ(s.peak_threshold, 0.03f);
         EXPECT_FLOAT_EQ(s.shoulder_threshold, 3.0f);
         EXPECT_FLOAT_EQ(s.background_threshold, 0.07f);
         EXPECT_FLOAT_EQ(s.screen_width, 1280.0f);
         EXPECT_FLOAT_EQ(s.screen_height, 800.0f);
       }},
      {"two command-line codes: a raw one of 51 and above", "[COMMAND LINE DEFAULT FORMATS]\n 2 60\n",
       [](const Plot_Settings_Type& s, const curvidex_params&) {
         EXPECT_EQ(s.cmdline_dat_format, 2);
         EXPECT_EQ(s.cmdline_raw_format, 60);
         EXPECT_EQ(s.cmdline_prf_format, 101);
       }},
      {"two command-line codes: a profile one", "[COMMAND LINE DEFAULT FORMATS]\n 2 103\n",
       [](const Plot_Settings_Type& s, const curvidex_params&) {
         EXPECT_EQ(s.cmdline_raw_format, 56);
         EXPECT_EQ(s.cmdline_prf_format, 103);
       }},
      {"two command-line codes: below 51", "[COMMAND LINE DEFAULT FORMATS]\n 2 40\n",
       [](const Plot_Settings_Type& s, const curvidex_params&) {
         // 40 is below 51, so the line is refused as a whole: the 2 before it is dropped as well,
         // and the data format goes back to 1.
         EXPECT_EQ(s.cmdline_dat_format, 1);
         EXPECT_EQ(s.cmdline_raw_format, 56);
       }},
      {"a data file label left-adjusted", "[DATA FILES EXTENSIONS]\n! n ext type\n 3 *.XYE    !      3. my own\n",
       [](const Plot_Settings_Type&, const curvidex_params& p) {
         // The label starts after the "!" and its leading blanks are removed, so comparisons with
         // the built-in labels, some of which begin with a blank, have to trim first.
         EXPECT_EQ(p.store.curvidex_data_file(3).label, "3. my own");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A read writes into the store's tables, so each case gets its own store and cannot see what
    // an earlier case left.
    curvidex_params p = store(12);
    const Plot_Settings_Type s = read_text(c.text, p);
    c.check(s, p);
  }
}

// The round trip of a save. Values are moved away from their defaults so that a field the writer
// drops or the reader misses shows up as a default in the comparison. What the writer leaves out
// on purpose is listed in the edits to the expected record.
TEST(CurvidexSettings, SavedAndReadBack) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "curvidex_settings_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "curvidex.set").string();
  // Gives the save an old file to keep, so that the backup can be told from the new text.
  std::ofstream(file) << "old contents\n";

  curvidex_params p = store(6);
  p.state.dirs.settings_file_name = file;
  // Two patterns and one computed curve make the writer put out three feature lines. The features
  // of patterns 4 to 6 are set below but must not reach the file.
  p.state.selection.nb_patterns = 2;
  p.state.selection.calc_pattern = 1;
  // These are the features in use, which the writer saves. The reader fills the tables named
  // "in_setting_file", so the checks at the end compare one table with the other.
  for (int k = 1; k <= 6; ++k) p.store.pattern_features(k) = {rgb(10 * k, 20, 30), k, 0.5f * k, k % 6, 1 + k % 3};
  for (int k = 1; k <= 4; ++k) p.store.PRF_pattern_features(k) = {rgb(1, 2, k), 9 - k, 1.5f, 1, 2};
  for (int k = 1; k <= 5; ++k) p.store.PLV_pattern_features(k) = {rgb(k, 0, 0), k, 2.5f, 0, 3};
  p.store.User_file_extension(1) = ".pcr";
  p.store.User_file_name(1) = "control file";
  // One label is changed and the rest keep their defaults, so both kinds go through the file.
  p.store.curvidex_data_file(3) = {"*.XYE", "3. my own"};

  Plot_Settings_Type s;
  // The window fits on the screen (0.2 + 0.6 and 0.15 + 0.7 are both below 1), so the reader has
  // no reason to cut its size.
  s.window_x = 0.2f, s.window_y = 0.15f, s.window_width = 0.6f, s.window_height = 0.7f;
  s.write_log_file = s.help_file = s.sigma_arrays = s.skip_exit_message = s.pcr_history = true;
  s.locked_cursor = s.follow_tpv_folder = s.peak_search_write_d = s.peak_search_write_2t = true;
  s.copy_new_to_pcr_box = false;
  s.data_cps = true;
  s.max_write_filenames = 22;
  s.y_scale_default = Y_Scale_Default::logarithmic;
  s.command_file_extension = ".mac";
  s.screen_width = 1920, s.screen_height = 1080;
  s.shift_x = 1.25f, s.shift_y = -3.5f, s.offset_x = 0.5f, s.offset_y = 100.0f;
  s.prf_tics = {12.5f, 0.75f};
  s.prf_diff_shift = 0.25f;
  s.peak_threshold = 0.05f, s.shoulder_threshold = 3.0f, s.background_threshold = 0.1f;
  s.write_negative_y_graduations = false, s.write_prf_file_names = false;
  s.exclude_cell_from_title = true, s.colored_tics = true;
  s.plot3d_settings = {rgb(0, 0, 128), 2, 3, 1.5f, 4, 2};
  s.plot3d_lines = true;
  s.nb_user_files = 4;
  s.default_pattern_format = 2, s.default_raw_format = 57, s.default_profile_format = 102;
  s.cmdline_dat_format = 3, s.cmdline_raw_format = 58, s.cmdline_prf_format = 105;
  s.sx_prf_mode = -2, s.mic_mode = 2;
  s.background_screen_colour = rgb(1, 2, 3), s.background_text_colour = rgb(4, 5, 6);
  s.background_plot_colour = rgb(7, 8, 9), s.plot_frame_colour = rgb(10, 11, 12);
  s.excluded_region_colour = rgb(200, 100, 50);
  s.resolution_uvwxyz = {0.0123f, -0.0045f, 0.0067f, 0.001f, 0.0456f, 0.0f};
  s.resolution_given = true;
  s.ireso = 1;
  s.intrinsic_profile = true;
  s.wavelength_1 = 0.70926f, s.wavelength_2 = 0.71354f, s.wavelength_ratio = 0.5f, s.wavelength_extra = 0.1f;
  // The path contains a blank, and the file is really created on the next line. A read with
  // messages drops the name of a file that does not exist and shows a box, and the box handed to
  // the read below counts as a failure.
  s.irf_file = (dir / "my resolution.irf").string();
  std::ofstream(s.irf_file) << "irf\n";
  s.frame_width = 0.6f;
  s.frame_width_saved = 0.7f;
  s.frame_line_thickness = 2, s.major_x_tics_thickness = 4, s.major_y_tics_thickness = 5;
  s.minor_x_tics_thickness = 0, s.minor_y_tics_thickness = 2, s.major_x_tics_length = 6;
  s.major_y_tics_length = 7, s.minor_x_tics_length = 8, s.minor_y_tics_length = 9;
  // The file holds the interval counts and the reader derives the automatic flags from them: 4
  // means fixed and 0 means automatic. The flags on the next line have to agree with the counts,
  // or the record could not come back equal.
  s.x_major_intervals = 4, s.y_major_intervals = 0, s.x_minor_intervals = 2, s.y_minor_intervals = 3;
  s.auto_x_major_intervals = false, s.auto_y_major_intervals = true;
  s.x_grid = true, s.y_grid = false;
  s.allow_repeated_x = true;
  s.debug_mode = true;
  s.main_title_colour = rgb(1, 1, 1), s.x_legend_colour = rgb(2, 2, 2), s.y_legend_colour = rgb(3, 3, 3);
  s.x_graduations_colour = rgb(4, 4, 4), s.y_graduations_colour = rgb(5, 5, 5), s.hkl_colour = rgb(6, 6, 6);
  s.x_legend_position = {0.55f, 0.9f, 0.0f}, s.y_legend_position = {0.05f, 0.45f, 90.0f};
  s.main_legend_position = {0.2f, 0.04f, 0.0f}, s.file_name_position = {0.65f, 0.3f, 10.0f};
  s.main_title_font = {"Arial", 18, false, true, false, true, 0.0f};
  s.x_legend_font = {"DejaVu Sans", 13, true, false, true, false, 0.0f};
  s.y_legend_font = {"DejaVu Sans", 13, true, false, true, false, 90.0f};
  s.x_graduations_font = {"Courier New", 9, false, false, false, false, 0.0f};
  s.y_graduations_font = {"Courier New", 11, false, false, false, true, 0.0f};
  s.file_name_font = {"Courier", 8, true, true, true, true, 0.0f};
  s.hkl_font = {"Times New Roman", 7, false, false, false, false, 90.0f};
  s.dialog_box_font = {"Sans", 10, false, false, false, false, 0.0f};
  // The symbol font is not among the eight fonts that text_fonts lists for the file. It comes back
  // with the size and flags of the legend fonts (13, italic and strikeout), so it is given
  // matching values here. Different ones would be lost.
  s.symbol_font = {"Symbol", 13, true, false, true, false, 0.0f};
  // The slots are numbered out of the writer's order so that the renumbering done by a read
  // becomes visible.
  s.pravelin_program = {"/opt/suite/wpv2k", 4}, s.pv_console_program = {"/opt/suite/pv2k", 1};
  s.editor_program = {"/usr/bin/my editor", 2}, s.dicvol_program = {"dicvol", 3};
  s.supercell_program = {"supercell", 5}, s.treor_program = {"treor", 6}, s.ito_program = {"ito", 7};
  s.quillbox_program = {"/opt/suite/quillbox", 8};
  s.gvaltrix_program = {"gvaltrix", 9}, s.densiview_program = {"densiview", 10};
  s.program_count = 10;
  for (int k = 1; k <= 10; ++k) p.store.version(k) = k == 1 ? "DOS version" : "Windows version";
  s.nb_user_progr = 2;
  // User programs use the version table after the ten fixed programs: user program 1 has slot 11
  // and user program 2 has slot 12.
  p.store.user_prog_name(1) = "fitter", p.store.user_progr(1) = "/opt/fit", p.store.user_progr_help(1) = "peak fits";
  p.store.version(11) = "DOS version (2)";
  p.store.user_prog_name(2) = "PvRun", p.store.user_progr(2) = "wpv2k", p.store.user_progr_help(2) = "Pravelin again";
  // Marks the second user program as a link. No link_exe entry is filled in here, because the
  // reader is expected to build the entry and its help text from the command.
  p.store.user_progr_link(2) = 1, p.store.pravelin_progr(2) = 1;
  p.store.version(12) = "Windows version";
  s.nb_link_exe = 1;
  s.browser = "FIREFOX", s.pdf_reader = "EVINCE", s.cif_viewer = "VESTA-LIKE";
  s.nb_web_sites = 1;
  p.store.web_site_name(1) = "home", p.store.web_site_address(1) = "https://example.org/x";
  p.store.web_site_comment(1) = "our pages";
  s.plot_prf_after_run = false, s.quillbox_after_run = true, s.draw_lvs_after_run = true;

  std::vector<std::string> boxes;
  auto box = [&boxes](const std::string& t, const std::string& x) { boxes.push_back(t + x); };
  // A refused question must have no effect at all: no box, and no backup either, which shows that
  // the question comes before the old file is touched.
  save_curvidex_setup(s, p, [](const std::string&) { return false; }, box);  // declined: nothing written
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "curvidex.bak"));
  // Says yes to this exact question and to nothing else, so a change of its wording makes the save
  // stop and the next check fail.
  save_curvidex_setup(s, p, [](const std::string& q) { return q == "Do you want to save settings ? "; }, box);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Save Curvidex settings: Curvidex.set file has been saved in " + dir.string() + "/ folder.");
  // The screen size as 8.0 reals, with their point.
  EXPECT_NE(korv::test::read_file(file).find("\nscreen_width  =    1920.\nscreen_height =    1080.\n"), std::string::npos)
      << korv::test::read_file(file);
  // A command is written as it stands, blanks and all.
  EXPECT_NE(korv::test::read_file(file).find("\n     Edit     = /usr/bin/my editor    ! My favorite editor  !  Windows version\n"),
            std::string::npos)
      << korv::test::read_file(file);
  {
    std::ifstream bak((dir / "curvidex.bak").string());
    std::string first;
    std::getline(bak, first);
    EXPECT_EQ(first, "old contents");
  }
  EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));

  // A second store with the same dimensions. Nothing set in p can leak into the comparison.
  curvidex_params q = store(6);
  q.state.dirs.settings_file_name = file;
  Plot_Settings_Type back;
  read_curvidex_set(back, q, true, [](const std::string& t, const std::string& x) { ADD_FAILURE() << t << x; });

  // Exactly the writer's differences.
  Plot_Settings_Type want = s;
  // Neither the repeated-x marker nor the debug mode is written by a save, so both come back off
  // although they were on in s.
  want.allow_repeated_x = false;
  want.debug_mode = false;
  // The writer puts out a data_cps line whatever its value, so a file it wrote always counts as
  // giving the option.
  want.data_cps_given = true;
  // The minor intervals are not saved, so the 2 and the 3 set above return as the default of 5.
  want.x_minor_intervals = want.y_minor_intervals = 5;
  want.frame_width_saved = 0.6f;  // the frame in use at the save
  want.frame_width = 0.7f;        // the frame in use is reset by a read
  want.log_file_path = back.log_file_path;
  want.dialog_bold_font = {"Sans", 10, false, false, false, true, 0.0f};  // the dialog font made bold
  // The standard programs take new slots in the written order.
  want.pravelin_program.program_slot = 1, want.editor_program.program_slot = 2, want.dicvol_program.program_slot = 3;
  want.supercell_program.program_slot = 4, want.treor_program.program_slot = 5, want.ito_program.program_slot = 6;
  want.pv_console_program.program_slot = 7, want.quillbox_program.program_slot = 8;
  // The console program and the control-file editor are not written: they
  // come back with their default commands (the console one a DOS version).
  want.pv_console_program.command = "pv2k", want.quillbox_program.command = "quillbox";
  EXPECT_EQ(back, want);
  EXPECT_EQ(q.store.version(7), "DOS version");
  EXPECT_EQ(q.store.version(1), "Windows version");
  EXPECT_EQ(q.store.user_prog_name(1), "fitter");
  EXPECT_EQ(q.store.user_progr(1), "/opt/fit");
  EXPECT_EQ(q.store.user_progr_help(1), "peak fits");
  EXPECT_EQ(q.store.version(11), "DOS version (2)");
  // p never had this count set: the reader gets it from the "(2)" in the version text.
  EXPECT_EQ(q.store.nb_dos_arg(11), 2);
  EXPECT_EQ(q.store.user_progr_link(2), 1);
  EXPECT_EQ(q.store.pravelin_progr(2), 1);
  // The link entry is made during the read, from the command of user program 2, and its help is a
  // sentence built around that command.
  EXPECT_EQ(q.store.link_exe(1), "wpv2k");
  EXPECT_EQ(q.store.link_exe_help(1), "Run wpv2k program");
  EXPECT_EQ(q.store.web_site_address(1), "https://example.org/x");
  EXPECT_EQ(q.store.web_site_comment(1), "our pages");

  // Two patterns and a computed curve: three feature lines, the rest defaults.
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(q.store.pattern_features_in_setting_file(k), p.store.pattern_features(k)) << k;
  // In p, pattern 4 is rgb(40, 20, 30). The magenta of the default cycle proves that its line was
  // not written.
  EXPECT_EQ(q.store.pattern_features_in_setting_file(4).colour, rgb(255, 0, 255));
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(q.store.PRF_pattern_features_in_setting_file(k), p.store.PRF_pattern_features(k));
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(q.store.PLV_pattern_features_in_setting_file(k), p.store.PLV_pattern_features(k));
  EXPECT_EQ(q.store.User_file_extension(1), ".pcr");
  EXPECT_EQ(q.store.User_file_name(1), "control file");
  for (int k = 1; k <= 16; ++k) {
    const Format_File_Entry& e = q.store.curvidex_data_file(k);
    if (k == 3) {
      EXPECT_EQ(e.filter, "*.XYE");
      EXPECT_EQ(e.label, "3. my own");
    } else {
      EXPECT_EQ(e.filter, p.store.curvidex_data_file(k).filter);
      // The label read back is left-adjusted (" 1. X,Y ..." gives "1. X,Y ...").
      const std::string& b = p.store.curvidex_data_file(k).label;
      // Trims both ends: from the first non-blank character, for last + 1 - first characters. The
      // label must hold a non-blank character, since with none the search returns npos and substr
      // throws.
      EXPECT_EQ(e.label, b.substr(b.find_first_not_of(' '), b.find_last_not_of(' ') + 1 - b.find_first_not_of(' ')));
    }
  }
  for (int k = 1; k <= 6; ++k) EXPECT_FLOAT_EQ(q.store.offset_Y(k), 100.0f);

  // The dimensions written are read back by the dimension reader.
  Store_Dimensions d;
  get_dimensions_arrays(d, file);
  EXPECT_EQ(d.Max_Patterns, 6);
  EXPECT_EQ(d.MaxPoints, 50);
  EXPECT_EQ(d.MaxRefl, 10);
}

// A save of untouched settings must read back as the same settings. The differences allowed below
// come from rounding in the file, from slot numbering and from options that count as given once
// written.
TEST(CurvidexSettings, DefaultsSavedComeBackAsDefaults) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "curvidex_settings_defaults";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  curvidex_params p = store(4);
  p.state.dirs.settings_file_name = (dir / "curvidex.set").string();
  Plot_Settings_Type first;
  // A bare record has no program commands or slots. Reading an empty text fills them in, as a
  // start without sections would.
  read_settings_lines({}, true, first, p);
  // Copies the features of the settings tables to those in use. Without this step the writer would
  // save features that had not been set from the defaults.
  definition_couleurs(p);
  ASSERT_EQ(write_curvidex_set(first, p), "");
  curvidex_params q = store(4);
  q.state.dirs.settings_file_name = p.state.dirs.settings_file_name;
  Plot_Settings_Type back;
  // No box is needed, as no resolution file is named and so no message arises. Calling an empty
  // std::function would throw, so a message nobody expected would still be noticed.
  read_curvidex_set(back, q, true, nullptr);
  Plot_Settings_Type want = first;
  want.data_cps_given = true;
  want.log_file_path = back.log_file_path;
  want.pravelin_program.program_slot = 1, want.editor_program.program_slot = 2, want.dicvol_program.program_slot = 3;
  want.supercell_program.program_slot = 4, want.treor_program.program_slot = 5, want.ito_program.program_slot = 6;
  want.pv_console_program.program_slot = 7, want.quillbox_program.program_slot = 8;
  // Places are written with three decimals.
  EXPECT_NEAR(back.y_legend_position.x, first.y_legend_position.x, 5e-4f);
  want.y_legend_position.x = back.y_legend_position.x;
  // Wavelengths are written with five decimals: Cu K-alpha1, 1.540598 A,
  // comes back as 1.54060.
  EXPECT_FLOAT_EQ(back.wavelength_1, 1.5406f);
  want.wavelength_1 = back.wavelength_1;
  EXPECT_EQ(back, want);
  EXPECT_FALSE(back.resolution_given);
  for (int k = 1; k <= 4; ++k)
    EXPECT_EQ(q.store.pattern_features_in_setting_file(k), p.store.pattern_features_in_setting_file(k)) << k;
  // Labels are used trimmed and left-adjusted.
  for (int k = 1; k <= 16; ++k) {
    const std::string& a = q.store.curvidex_data_file(k).label;
    const std::string& b = p.store.curvidex_data_file(k).label;
    const std::size_t first = b.find_first_not_of(' ');
    EXPECT_EQ(a, b.substr(first, b.find_last_not_of(' ') + 1 - first)) << k;
  }
}

// The console refinement program and the control-file editor are not
// saved: chosen otherwise, they come back with their default commands.
TEST(CurvidexSettings, ConsoleProgramAndControlFileEditorComeBackAsDefaults) {
  // The folder name itself contains "curvidex.set", as well as a blank and a non-ASCII letter, so
  // the save and the read have to cope with the full path and not just with the file name at its
  // end.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "curvidex.settings unsavéd";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  curvidex_params p = store(4);
  p.state.dirs.settings_file_name = (dir / "curvidex.set").string();
  Plot_Settings_Type first;
  read_settings_lines({}, true, first, p);
  definition_couleurs(p);
  first.pv_console_program.command = "/opt/mine/console";
  first.quillbox_program.command = "/opt/mine/editor";
  ASSERT_EQ(write_curvidex_set(first, p), "");
  const std::string text = korv::test::read_file(p.state.dirs.settings_file_name);
  // Both commands share the folder /opt/mine/, so one search covers the two.
  EXPECT_EQ(text.find("/opt/mine/"), std::string::npos) << text;
  curvidex_params q = store(4);
  q.state.dirs.settings_file_name = p.state.dirs.settings_file_name;
  Plot_Settings_Type back;
  read_curvidex_set(back, q, true, nullptr);
  EXPECT_EQ(back.pv_console_program.command, "pv2k");
  EXPECT_EQ(back.quillbox_program.command, "quillbox");
  EXPECT_EQ(back.pravelin_program.command, first.pravelin_program.command);
  std::filesystem::remove_all(dir);
}

// The same file is read twice, first without and then with messages. The missing file is reported,
// and its name forgotten, in the second read.
TEST(CurvidexSettings, MissingResolutionFileNamedOnceAtStart) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "curvidex_settings_irf";
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "curvidex.set").string();
  std::ofstream(file) << "[MY IRF FILE]\n 4  /nowhere/none.irf\n";
  curvidex_params p = store(2);
  p.state.dirs.settings_file_name = file;
  std::vector<std::string> boxes;
  auto box = [&](const std::string& t, const std::string& x) { boxes.push_back(t + "|" + x); };
  Plot_Settings_Type s;
  read_curvidex_set(s, p, false, box);
  // Without messages the name stays in the record although the file is missing, so a quiet read
  // does not guarantee that irf_file exists.
  EXPECT_EQ(s.irf_file, "/nowhere/none.irf");
  EXPECT_TRUE(boxes.empty());
  read_curvidex_set(s, p, true, box);
  EXPECT_EQ(s.irf_file, "");
  // Just the name is dropped: the 4 that stood before it in the file remains.
  EXPECT_EQ(s.ireso, 4);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Curvidex message:|/nowhere/none.irf Erroneous IRF file defined in Curvidex.set !");
}

// A save that fails half way (the disk full) leaves the old file byte for
// byte, names the file in its box, and leaves no temporary file.
TEST(CurvidexSettings, SaveRefusedLeavesTheFile) {
  korv::test::Scratch_Dir dir("curvidex_settings_full");
  const std::string file = (dir.path / "curvidex.set").string();
  const std::string old = "! my comment\n[OPTIONS]\nwrite_log_file=y\n";
  korv::test::write_file(file, old);
  curvidex_params p = store(2);
  p.state.dirs.settings_file_name = file;
  // The old text has 40 bytes, so its backup gets through under the limit of 200 and the failure
  // strikes the new settings text.
  korv::io::set_write_fault(200);  // the settings text is longer; the backup is not
  const std::string failure = write_curvidex_set(Plot_Settings_Type{}, p);
  std::string shown;
  // Saves once more through the command, because the box text is made there and not in
  // write_curvidex_set. The fault is still in force, so this save fails too.
  save_curvidex_setup(Plot_Settings_Type{}, p, [](const std::string&) { return true; },
                      [&shown](const std::string& t, const std::string& x) { shown = t + x; });
  // Lifts the fault before the checks. Left in force, it would also break the save at the end,
  // which has to succeed, and the writes of later tests.
  korv::io::set_write_fault(-1);
  EXPECT_NE(failure.find(file), std::string::npos) << failure;
  // rfind with position 0 tests for a beginning: the message must start like this, and the
  // system's reason may follow.
  EXPECT_EQ(shown.rfind("Save Curvidex settings: ! Settings not saved: cannot write " + file, 0), 0u) << shown;
  EXPECT_EQ(korv::test::read_file(file), old);
  const auto files = korv::test::folder_files(dir.path);
  EXPECT_EQ(files.size(), 2u);  // the file and its backup
  EXPECT_EQ(files.count("curvidex.bak"), 1u);
  // With room on the disk the same save replaces it.
  EXPECT_EQ(write_curvidex_set(Plot_Settings_Type{}, p), "");
  EXPECT_NE(korv::test::read_file(file), old);
}

// The saved box names the folder: the settings name up to "curvidex.set",
// nothing for a settings file of another name.
TEST(CurvidexSettings, SavedBoxNamesTheFolderBeforeCurvidexSet) {
  korv::test::Scratch_Dir dir("curvidex_settings_folder");
  curvidex_params p = store(2);
  // The folder in the box keeps its closing slash. For a file of another name the folder text is
  // empty, which leaves two blanks in a row in the message.
  for (const auto& [name, folder] : {std::pair<std::string, std::string>{"curvidex.set", dir.path.string() + "/"},
                                     std::pair<std::string, std::string>{"MINE.SET", ""}}) {
    p.state.dirs.settings_file_name = (dir.path / name).string();
    std::string shown;
    save_curvidex_setup(Plot_Settings_Type{}, p, [](const std::string&) { return true; },
                        [&shown](const std::string& t, const std::string& x) { shown = t + x; });
    EXPECT_EQ(shown, "Save Curvidex settings: Curvidex.set file has been saved in " + folder + " folder.") << name;
  }
}

// A save over a file the user edited writes the writer's sections in their
// order and keeps the user's own lines: a line before the sections (after
// the writer's head), a comment inside a section (after its lines), a
// section of notes (at the end), a comment naming a section (after all).
// An old section the program knows under another title ("[DEFAULT
// FORMAT]") is not kept beside the writer's.
TEST(CurvidexSettings, SaveKeepsTheUsersLines) {
  korv::test::Scratch_Dir dir("curvidex_settings_merge");
  curvidex_params p = store(2);
  p.state.dirs.settings_file_name = (dir.path / "curvidex.set").string();
  Plot_Settings_Type s;
  const std::string written = settings_text(s, p);
  // The writer's own file comes back unchanged.
  EXPECT_EQ(merged_settings_text(written, written), written);
  EXPECT_EQ(merged_settings_text("", written), written);
  const std::string options = "[OPTIONS]\n", grid = "[GRID]\n";
  // Marks where the writer's head ends: the first line that starts with a bracket. The user's line
  // before the sections goes in here.
  const size_t first = written.find("\n[") + 1;
  // The user's file: its own lines, [GRID] moved to the front, an old title.
  const size_t g = written.find(grid), g_end = written.find("\n[", g) + 1;
  // Puts the file together from pieces of the written text: head, the user's comment, an old title
  // with its value, the [GRID] section, what stood before [GRID], and what stood after it. No line
  // of the writer is lost or doubled; merely their order changes.
  std::string edited = written.substr(0, first) + "! my settings, kept by hand\n" + "[DEFAULT FORMAT]\n 17\n" +
                       written.substr(g, g_end - g) + written.substr(first, g - first) + written.substr(g_end);
  edited.insert(edited.find(options) + options.size(), "! the log helps me\n");
  // The notes hold the repeated-x marker, which no save writes by itself. Since the section is
  // kept, the marker survives and is still found by the read further down.
  edited += "[MY NOTES]\n" + std::string(repeated_x_marker) + "\nrun 12 was bad\n";
  korv::test::write_file(p.state.dirs.settings_file_name, edited);
  // Changes two settings so that the saved file must differ from the edited one. A save that just
  // left the old text alone would fail.
  s.write_log_file = !s.write_log_file;
  s.shift_x = 0.25f;
  ASSERT_EQ(write_curvidex_set(s, p), "");
  std::string want = settings_text(s, p);
  want.insert(want.find("\n[") + 1, "! my settings, kept by hand\n");
  // The comment from OPTIONS is expected in front of [SCREEN RESOLUTION], the next section in the
  // writer's order, which is the same place as after the last line of OPTIONS.
  want.insert(want.find("[SCREEN RESOLUTION]"), "! the log helps me\n");
  want += "[MY NOTES]\n" + std::string(repeated_x_marker) + "\nrun 12 was bad\n";
  const std::string saved = korv::test::read_file(p.state.dirs.settings_file_name);
  EXPECT_EQ(saved, want);
  const Plot_Settings_Type back = read_text(saved, p);
  EXPECT_EQ(back.write_log_file, s.write_log_file);
  EXPECT_FLOAT_EQ(back.shift_x, 0.25f);
  EXPECT_TRUE(back.allow_repeated_x);
  // A file of the user's without the writer's blank lines or a section's
  // heading is saved in the writer's layout, the user's comments kept.
  std::string bare;
  for (const std::string& l : lines_of(settings_text(s, p)))
    if (!l.empty() && l.rfind("! n ", 0) != 0) bare += l + "\n";
  // This comment contains the word of the GRID title, so it cannot go back under its section. It
  // is expected after all sections, where the search from the top meets the real title first.
  bare.insert(bare.find(grid) + grid.size(), "! grid lines wanted\n");
  korv::test::write_file(p.state.dirs.settings_file_name, bare);
  ASSERT_EQ(write_curvidex_set(s, p), "");
  std::string layout = settings_text(s, p);
  layout += "! grid lines wanted\n";
  EXPECT_EQ(korv::test::read_file(p.state.dirs.settings_file_name), layout);
}

// The user's lines kept by a save never change what the file reads back:
// a comment under a section's title, a title with its values above the
// sections, a commented title, a line opening a section the writer leaves
// out.  Each case is saved twice over the edited file and read back.
TEST(CurvidexSettings, KeptUsersLinesReadBackTheSavedValues) {
  const struct {
    const char* title;  // the line the user's text goes after ("" at the front)
    const char* text;
  } cases[] = {
      {"[PATTERNS PLOT OPTIONS]", "! heading\n"},
      {"[GRID]", "! grid lines wanted\n"},
      {"", "main window position and size\n 0.5 0.5 0.3 0.3\n"},
      {"", "! shift and offset as before\n"},
      {"[OPTIONS]", "! frame width kept\n"},
      {"", "[SIGMA ARRAYS]\n Y\n"},
  };
  for (const auto& c : cases) {
    korv::test::Scratch_Dir dir("curvidex_settings_kept");
    curvidex_params p = store(2);
    p.state.dirs.settings_file_name = (dir.path / "curvidex.set").string();
    Plot_Settings_Type s;
    // Each of these values differs from its default and from what the kept texts hold, so a kept
    // line that took the place of a section shows up. The window x would be 0.5, or the default
    // 0.1, instead of 0.2.
    s.window_x = 0.2f, s.shift_x = 0.25f, s.frame_width = 0.6f, s.x_grid = true;
    p.store.pattern_features(1).colour = rgb(255, 0, 0);
    std::string edited = settings_text(s, p);
    // With a title, the text goes in just behind its line: the title's position, plus its length,
    // plus 1 for the line feed. This requires that nothing follows the title on its line. Without
    // a title it goes in front of the first section.
    const size_t at = *c.title ? edited.find(c.title) + std::string(c.title).size() + 1 : edited.find("\n[") + 1;
    edited.insert(at, c.text);
    korv::test::write_file(p.state.dirs.settings_file_name, edited);
    // The second round merges a file in which the first save has already moved the user's lines.
    // It shows that the result is stable and that a moved line does not do harm one save later.
    for (int round = 1; round <= 2; ++round) {
      ASSERT_EQ(write_curvidex_set(s, p), "") << c.text;
      const std::string saved = korv::test::read_file(p.state.dirs.settings_file_name);
      const Plot_Settings_Type back = read_text(saved, p);
      EXPECT_EQ(p.store.pattern_features_in_setting_file(1).colour, rgb(255, 0, 0)) << c.text << round << saved;
      EXPECT_FLOAT_EQ(back.window_x, 0.2f) << c.text << round;
      EXPECT_FLOAT_EQ(back.shift_x, 0.25f) << c.text << round;
      EXPECT_FLOAT_EQ(back.frame_width_saved, 0.6f) << c.text << round;
      EXPECT_TRUE(back.x_grid) << c.text << round;
      // The writer puts out no [SIGMA ARRAYS] section, so a kept one would turn the arrays on
      // against the saved record. It has to be dropped.
      EXPECT_FALSE(back.sigma_arrays) << c.text << round;
      // A comment is kept.
      if (c.text[0] == '!') {
        EXPECT_NE(saved.find(c.text), std::string::npos) << c.text << saved;
      }
    }
  }
}

// A user program's version text in the rule's words, and its count of file
// arguments from it.
TEST(CurvidexSettings, VersionTextsGiveTheFileArguments) {
  // The text itself is put in the rule's words.
  const struct {
    const char* text;
    // The count before the call is chosen to show what the rule does. Windows texts keep it (2
    // stays 2), a console text without a number clears it (2 becomes 0), and a number replaces it
    // but is held to 3, so "(7)" gives 3. "whatever" counts as Windows because of its first
    // letter.
    int before, args;
    const char* version;
  } cases[] = {{"Windows version", 2, 2, "Windows version"}, {"WINDOWS", 1, 1, "Windows version"},
               {"DOS version (2)", 0, 2, "DOS version (2)"}, {"DOS version (7)", 0, 3, "DOS version (3)"},
               {"DOS version", 2, 0, "DOS version"},         {"x(1)", 0, 1, "DOS version (1)"},
               {"(1)", 0, 1, "DOS version (1)"},             {"DOS version ( )", 2, 0, "DOS version"},
               {"dos version (0)  ", 2, 0, "DOS version (0)"}, {"dos (2)", 0, 2, "DOS version (2)"},
               {"whatever", 2, 2, "Windows version"},        {"console", 2, 0, "DOS version"}};
  for (const auto& c : cases) {
    curvidex_params p = store(2);
    // Slot 11 is that of the first user program.
    p.store.version(11) = c.text;
    p.store.nb_dos_arg(11) = c.before;
    windows_or_dos_version(p, 11);
    EXPECT_EQ(p.store.version(11), c.version) << c.text;
    EXPECT_EQ(p.store.nb_dos_arg(11), c.args) << c.text;
  }
}

// A fixed program of RUN PROGRAMS given as a console program takes its count
// of file arguments from its version text as a user program does.
TEST(CurvidexSettings, FixedProgramsTakeTheirFileArguments) {
  const struct {
    const char* version;
    int args;
  } cases[] = {{"DOS version (2)", 2}, {"DOS version (7)", 3}, {"DOS version (0)", 0}, {"DOS version", 0},
               {"Windows version", 0}};
  for (const auto& c : cases) {
    curvidex_params p = store(2);
    const Plot_Settings_Type s =
        read_text(std::string("[RUN PROGRAMS]\n Edit = ed ! editor ! ") + c.version + "\n Dicvol = dv ! indexing ! " +
                      c.version + "\n",
                  p);
    // The two programs are taken through the slots the read gave them, since slots follow the
    // order of the lines and are not fixed for a program.
    for (const int slot : {s.editor_program.program_slot, s.dicvol_program.program_slot}) {
      EXPECT_EQ(p.store.nb_dos_arg(slot), c.args) << c.version << " " << slot;
      EXPECT_EQ(p.store.version(slot), c.version) << slot;
    }
  }
}

// One text runs through the program lines, the viewers, the actions after a run and the text
// colours, and shows for each where reading stops and what is skipped.
TEST(CurvidexSettings, ProgramsViewersAndAfterRun) {
  curvidex_params p = store(2);
  const Plot_Settings_Type s = read_text(
      "[RUN PROGRAMS]\n"
      " Pravelin = \"/opt/my suite/wpv2k\" ! refinement ! Windows version\n"
      " Editor = gedit ! mine\n"
      "@myprog = tool.exe ! my tool ! DOS version (2)\n"
      " seq = runner ! PRAVELIN sequential ! w\n"
      " short = x.LNK ! shortcut ! w\n"
      " after = never ! read ! w\n"
      "\n[SYSTEM APPLICATIONS]\nBrowser = mybrowser\nUnknown = x\nPDFreader = y\n"
      "[AFTER PRAVELIN RUN]\n  plot_prf quillbox no_draw_lvs\n"
      "[TEXT COLORS]\n  main title: red\n  X legend: RGB(0,0,255)\n",
      p);
  // The quotes are removed and the blank inside them stays part of the command.
  EXPECT_EQ(s.pravelin_program.command, "/opt/my suite/wpv2k");
  EXPECT_EQ(s.pravelin_program.program_slot, 1);
  EXPECT_EQ(p.store.version(1), "Windows version");
  EXPECT_EQ(s.editor_program.command, "gedit");
  EXPECT_EQ(s.editor_program.program_slot, 2);
  EXPECT_EQ(s.nb_user_progr, 2);  // the .lnk line ends the section
  // The "@" marks a link. It is taken off the name, and the command is entered in the table of
  // links with a help text of its own.
  EXPECT_EQ(p.store.user_prog_name(1), "myprog");
  EXPECT_EQ(p.store.user_progr_help(1), "my tool");
  EXPECT_EQ(p.store.link_exe(1), "tool.exe");
  EXPECT_EQ(p.store.link_exe_help(1), "Run tool.exe program");
  EXPECT_EQ(p.store.version(11), "DOS version (2)");
  EXPECT_EQ(p.store.nb_dos_arg(11), 2);
  // The word PRAVELIN in the remark of the second program is what sets this mark; its name and
  // command do not mention it.
  EXPECT_EQ(p.store.pravelin_progr(2), 1);
  EXPECT_EQ(p.store.version(12), "Windows version");  // "w": a Windows program
  // The programs not named take the next slots in their order.
  EXPECT_EQ(s.pv_console_program.command, "pv2k");
  EXPECT_EQ(s.pv_console_program.program_slot, 3);
  EXPECT_EQ(s.densiview_program.program_slot, 10);
  EXPECT_EQ(s.browser, "mybrowser");  // a program's name keeps its case
  // The unknown key before PDFreader ends the section, so the reader named after it is not seen.
  EXPECT_EQ(s.pdf_reader, "");
  EXPECT_TRUE(s.quillbox_after_run);
  // The line is a list of words: plot_prf and quillbox are switched on, and no_draw_lvs must not
  // be taken for draw_lvs although it contains it.
  EXPECT_TRUE(s.plot_prf_after_run);
  EXPECT_FALSE(s.edit_pcr_after_run || s.edit_new_after_run || s.draw_lvs_after_run);
  // "red" is not a colour the reader knows, so the title stays black, and the next line is still
  // read.
  EXPECT_EQ(s.main_title_colour, 0);
  EXPECT_EQ(s.x_legend_colour, rgb(0, 0, 255));
}

// The table of links has room for five. A sixth "@" line is not lost: it becomes an ordinary user
// program, keeps the "@" in its name and has no link mark.
TEST(CurvidexSettings, SixthLinkIsAUserProgram) {
  curvidex_params p = store(2);
  std::string text = "[RUN PROGRAMS]\n";
  for (int k = 1; k <= 6; ++k) text += "@p" + std::to_string(k) + " = prog" + std::to_string(k) + " ! tool ! w\n";
  const Plot_Settings_Type s = read_text(text, p);
  EXPECT_EQ(s.nb_link_exe, 5);
  EXPECT_EQ(s.nb_user_progr, 6);
  EXPECT_EQ(p.store.user_prog_name(6), "@p6");
  EXPECT_EQ(p.store.user_progr_link(6), 0);
  EXPECT_EQ(p.store.link_exe(5), "prog5");
}

// Repeats by hand the order of a start: dimensions from the file, allocation, start values,
// settings, spreading of the features. Then it does the same for a store that has to grow.
TEST(CurvidexSettings, StartAndRedimensionedReread) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "curvidex_settings_start_seq";
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "curvidex.set").string();
  // Written in binary mode so that the line ends are exactly CR LF on each platform. Titles,
  // numbers and colours must read correctly with the CR still there.
  std::ofstream(file, std::ios::binary)
      << "[DIMENSIONS OF ARRAYS]\r\n Max_Patterns = 3 ! n\r\n Max_Points = 200 ! n\r\n Max_Refl = 40 ! n\r\n"
         "[PATTERNS PLOT OPTIONS]\r\n! n colour\r\n 1 RGB(10,20,30) 2 1.0 1 1\r\n 2 RGB(40,50,60) 3 2.0 4 2\r\n";
  curvidex_params p;
  p.state.dirs.settings_file_name = file;
  get_dimensions_arrays(p.dims, file);
  ASSERT_EQ(allocate_arrays(p), "");
  init_param(p, [](const char*) { return std::string(); });
  Plot_Settings_Type s;
  read_curvidex_set(s, p, true, nullptr);
  definition_couleurs(p);
  EXPECT_EQ(p.store.pattern_features.size(), 3);
  EXPECT_EQ(p.store.pattern_features(1), (Pattern_Features_Type{rgb(10, 20, 30), 2, 1.0f, 1, 1}));
  EXPECT_EQ(p.store.pattern_features(2), (Pattern_Features_Type{rgb(40, 50, 60), 3, 2.0f, 4, 2}));
  // The store has three patterns but the file gives two lines, so the third takes its colour from
  // the default cycle.
  EXPECT_EQ(p.store.pattern_features(3).colour, rgb(0, 128, 0));
  EXPECT_EQ(p.store.X.rows(), 200);

  // A reader needs room for 5 patterns: the store is made again and the
  // settings tables refilled before the features are spread.
  p.dims.Max_Patterns = 5;
  ASSERT_EQ(allocate_arrays(p), "");
  read_curvidex_set(s, p, false, nullptr);
  definition_couleurs(p);
  init_param(p, [](const char*) { return std::string(); });
  // Checked after init_param has run again, so it also shows that setting the start values leaves
  // the spread colours alone.
  EXPECT_EQ(p.store.pattern_features(2).colour, rgb(40, 50, 60));
  EXPECT_EQ(p.store.pattern_features(5).colour, rgb(128, 0, 0));
  // Pattern 5 did not exist before the store grew. Its start value shows that init_param has to
  // run after the new allocation.
  EXPECT_EQ(p.store.PV_Format(5), -99);
}

// Goes through the complete start, so store() is not used: the dimensions come from the file and
// the folders from the environment lookup.
TEST(CurvidexSettings, StartRemovesTheOldLogOnce) {
  const std::filesystem::path home = std::filesystem::temp_directory_path() / "curvidex_settings_home";
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home / ".pvs");
  const std::string pvs = (home / ".pvs").string();
  std::ofstream(pvs + "/curvidex.set") << "[DIMENSIONS OF ARRAYS]\n Max_Patterns = 0 ! n\n Max_Points = 300 ! n\n"
                                          " Max_Refl = 20 ! n\n[LOG FILE]\nY\n";
  std::ofstream(pvs + "/curvidex.log") << "last run\n";
  const std::string h = home.string();
  // CURVIDEX names the folder of the settings and of the log.
  const Env_Lookup env = [&h, &pvs](const char* n) {
    // The name is compared as a string, since comparing the pointers would not compare the text.
    // Names other than these two are answered with an empty string, which counts as not set.
    return std::string(n) == "HOME" ? h : std::string(n) == "CURVIDEX" ? pvs : std::string();
  };
  curvidex_params p;
  Plot_Settings_Type s;
  const Start_Report r = curvidex_start_state(p, s, env, nullptr);
  EXPECT_EQ(r.failed_array, "");
  EXPECT_NE(r.dimension_notes.find("Max_Patterns"), std::string::npos);  // 0 patterns: the default, noted
  // Only the refused dimension is replaced: 0 patterns become 15, while the 300 points of the same
  // section are used.
  EXPECT_EQ(p.dims.Max_Patterns, 15);
  EXPECT_EQ(p.dims.MaxPoints, 300);
  // The work arrays follow the number of points read from the file, not a fixed size.
  EXPECT_EQ(p.work.tmp_X.size(), 300);
  EXPECT_EQ(p.state.dirs.log_file_name, pvs + "/curvidex.log");
  EXPECT_FALSE(std::filesystem::exists(p.state.dirs.log_file_name));
  EXPECT_TRUE(s.write_log_file);
  EXPECT_EQ(p.store.pattern_features(15).colour, p.store.pattern_features_in_setting_file(15).colour);
  // A later read of the settings keeps this run's log.
  std::ofstream(p.state.dirs.log_file_name) << "this run\n";
  // The removal belongs to the start and not to reading settings, so a reread in the middle of a
  // run must leave the log alone.
  read_curvidex_set(s, p, false, nullptr);
  EXPECT_TRUE(std::filesystem::exists(p.state.dirs.log_file_name));
  // Without a settings file the start leaves the log of the last run.
  std::filesystem::remove(pvs + "/curvidex.set");
  curvidex_params q;
  Plot_Settings_Type t;
  EXPECT_EQ(curvidex_start_state(q, t, env, nullptr).failed_array, "");
  EXPECT_TRUE(std::filesystem::exists(pvs + "/curvidex.log"));
}

// Neither path exists on disk. The command just records the chosen name and calls for the new
// start, so it can be tested without files.
TEST(CurvidexSettings, LoadingAnotherSettingsFile) {
  curvidex_params p;
  p.state.dirs.settings_file_name = "/home/u/.pvs/curvidex.set";
  int resets = 0;
  const auto reset = [&resets] { ++resets; };
  // An empty answer means the choice was cancelled: the name stays and no new start is made.
  EXPECT_FALSE(load_setting_file(p, [](const std::string&, const std::string&) { return std::string(); }, reset));
  EXPECT_EQ(p.state.dirs.settings_file_name, "/home/u/.pvs/curvidex.set");
  EXPECT_EQ(resets, 0);
  std::string asked;
  EXPECT_TRUE(load_setting_file(
      p,
      [&asked](const std::string& filter, const std::string& title) {
        asked = filter + "|" + title;
        return std::string("/data/mine.set");
      },
      reset));
  EXPECT_EQ(asked, "Curvidex settings file|Select a Curvidex setting file:");
  EXPECT_EQ(p.state.dirs.settings_file_name, "/data/mine.set");
  // One choice leads to one new start; the cancelled call before it did not count.
  EXPECT_EQ(resets, 1);
}

// The record has three lines: folder, file and format code. The code decides which of the three
// "last file" fields gets the name and which default format changes.
TEST(CurvidexSettings, DirectoryRecord) {
  struct Case {
    const char* text;
    const char* data_dir;
    const char* last_data, *last_profile, *last_cgf;
    int pattern_format, profile_format;
  };
  // The folder loses its leading blanks and gains a closing slash when it has none. Code 101 makes
  // the file a profile, -1 a cgf file, and 7 a data file whose format also becomes the default. A
  // code that does not read counts as 0 and still leaves a data file. With a blank file name the
  // code is ignored, so 5 does not become the default.
  const Case cases[] = {
      {"/home/u/data\nrun.prf\n101\n", "/home/u/data/", "", "run.prf", "", 1, 101},
      {"/home/u/data/\n\n5\n", "/home/u/data/", "", "", "", 1, 101},
      {"  /d\nplot.cgf\n-1\n", "/d/", "", "", "plot.cgf", 1, 101},
      {"/d\nscan.xy\n7\n", "/d/", "scan.xy", "", "", 7, 101},
      {"/d\nscan.xy\nxx\n", "/d/", "scan.xy", "", "", 0, 101},
  };
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "curvidex_settings_dir";
  std::filesystem::create_directories(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::ofstream((dir / "curvidex.dir").string(), std::ios::trunc) << c.text;
    curvidex_params p = store(2);
    p.state.dirs.settings_dir = dir.string();
    // settings_dir has to be set first, because start_settings_file looks for the record in that
    // folder.
    p.state.dirs.settings_file_name = start_settings_file(p);  // absent: defaults, and the record still read
    Plot_Settings_Type s;
    read_curvidex_set(s, p, true, nullptr);
    EXPECT_EQ(p.state.dirs.data_dir, c.data_dir);
    EXPECT_EQ(p.state.dirs.last_data_file, c.last_data);
    EXPECT_EQ(p.state.dirs.last_profile_file, c.last_profile);
    EXPECT_EQ(p.state.dirs.last_cgf_file, c.last_cgf);
    EXPECT_EQ(s.default_pattern_format, c.pattern_format);
    EXPECT_EQ(s.default_profile_format, c.profile_format);
  }
}

TEST(CurvidexSettings, DirectoryRecordOfBlankFirstLine) {
  // The first line is the data folder whatever it holds: a blank one clears
  // the folder an earlier record gave; a record without lines keeps it.
  struct Case {
    const char* text;
    const char* data_dir;
    const char* last_data;
  } cases[] = {
      {"   \nscan.xy\n7\n", "", "scan.xy"},
      {"\n\n", "", ""},
      {"", "/earlier/", ""},
  };
  korv::test::Scratch_Dir dir("curvidex_settings_blank_dir");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    korv::test::write_file((dir.path / "curvidex.dir").string(), c.text);
    curvidex_params p = store(2);
    p.state.dirs.settings_dir = dir.path.string();
    p.state.dirs.settings_file_name = start_settings_file(p);
    // Set between the choice of the settings file and the read, so that the read alone decides
    // whether this folder survives.
    p.state.dirs.data_dir = "/earlier/";
    Plot_Settings_Type s;
    read_curvidex_set(s, p, true, nullptr);
    EXPECT_EQ(p.state.dirs.data_dir, c.data_dir);
    EXPECT_EQ(p.state.dirs.last_data_file, c.last_data);
  }
}

TEST(CurvidexSettings, DirectoryRecordOfALongFolderReadWhole) {
  // A data folder of more than 132 characters, written whole at the quit,
  // is read back whole: its settings file is the one used.
  korv::test::Scratch_Dir dir("curvidex_settings_long_dir");
  // The first folder name has 146 characters, so the path passes column 132 inside it. A reader
  // that cut the line there would look in a folder that does not exist.
  const std::filesystem::path data = dir.path / ("scans-" + std::string(140, 'x')) / "run 2";
  std::filesystem::create_directories(data);
  const std::string folder = data.string() + "/";
  // Guards the test itself: if the path were short, the checks below would pass without proving
  // anything. The two folder names and their slashes already give 153 characters.
  ASSERT_GT(folder.size(), 150u);
  korv::test::write_file((data / "curvidex.set").string(), "[DIMENSIONS OF ARRAYS]\n Max_Patterns = 7\n");
  korv::test::write_file((dir.path / "curvidex.dir").string(), folder + "\nscan.xy\n   1\n");
  curvidex_params p = store(2);
  p.state.dirs.settings_dir = dir.path.string();
  p.state.dirs.settings_file_name = start_settings_file(p);
  EXPECT_EQ(p.state.dirs.settings_file_name, folder + "curvidex.set");
  Plot_Settings_Type s;
  read_curvidex_set(s, p, true, nullptr);
  EXPECT_EQ(p.state.dirs.data_dir, folder);
  EXPECT_EQ(p.state.dirs.last_data_file, "scan.xy");
}

TEST(CurvidexSettings, WebSiteNamesInSixteenColumns) {
  // The name field is the name's first 16 characters, blank-filled.
  struct Case {
    const char* name;
    const char* line;
  } cases[] = {
      {"home", "home             = https://example.org ! pages\n"},
      {"sixteen-letters!", "sixteen-letters! = https://example.org ! pages\n"},
      {"a-name-of-twenty-two", "a-name-of-twenty = https://example.org ! pages\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    curvidex_params p = store(2);
    Plot_Settings_Type s;
    s.nb_web_sites = 1;
    p.store.web_site_name(1) = c.name, p.store.web_site_address(1) = "https://example.org";
    p.store.web_site_comment(1) = "pages";
    const std::string text = settings_text(s, p);
    // The search includes the section title, so the line must stand directly under it. Sixteen
    // columns for the name, then " = ", keep the addresses aligned whatever the length of the
    // name.
    EXPECT_NE(text.find("\n[WEB SITES]\n" + std::string(c.line)), std::string::npos) << text;
  }
}

TEST(CurvidexSettings, StartFindsTheSettingsFile) {
  // The data folder that the program folder's curvidex.dir names holds the
  // settings that win; without them there, or without a record, those of
  // the program folder (CURVIDEX, else PRAVELIN); with neither variable
  // the current folder's, and no record is read.
  korv::test::Scratch_Dir root("curvidex_settings_start");
  // The two possible homes of the settings. The frame width tells which file was read: 0.5 from
  // the program folder, 0.3 from the data folder, and 0.7 when neither was.
  const std::string prog = (root.path / "prog").string(), data = (root.path / "data").string();
  struct Case {
    const char* what;
    const char* variable;  // CURVIDEX, PRAVELIN or none
    const char* record;    // curvidex.dir's first line, "-" for no record; @ is the data folder
    bool data_settings;    // a curvidex.set in the data folder
    const char* file;      // the settings file chosen; @ the data folder, % the program folder
    float frame_width;     // as read from it
    const char* data_dir;
  } cases[] = {
      {"record and data settings", "CURVIDEX", "@/", true, "@/curvidex.set", 0.3f, "@/"},
      {"record without separator", "CURVIDEX", "@", true, "@/curvidex.set", 0.3f, "@/"},
      {"no settings in the data folder", "CURVIDEX", "@", false, "%/curvidex.set", 0.5f, "@/"},
      {"no record", "CURVIDEX", "-", true, "%/curvidex.set", 0.5f, "./"},
      {"PRAVELIN alone", "PRAVELIN", "@", true, "@/curvidex.set", 0.3f, "@/"},
      {"neither variable", "none", "@", true, "curvidex.set", 0.7f, "./"},
  };
  // The table is written before the folders' paths are known, so "@" and "%" stand for them and
  // are replaced here, character by character.
  const auto expand = [&](const std::string& t) {
    std::string out;
    for (const char ch : t) out += ch == '@' ? data : ch == '%' ? prog : std::string(1, ch);
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both folders are made anew for each case. Otherwise the data settings or the record of an
    // earlier case would still be there in one that needs them absent.
    std::filesystem::remove_all(root.path / "prog");
    std::filesystem::remove_all(root.path / "data");
    std::filesystem::create_directories(prog);
    std::filesystem::create_directories(data);
    korv::test::write_file(prog + "/curvidex.set", "[FRAME WIDTH]\n0.5\n");
    if (c.data_settings) korv::test::write_file(data + "/curvidex.set", "[FRAME WIDTH]\n0.3\n");
    if (std::string(c.record) != "-") korv::test::write_file(prog + "/curvidex.dir", expand(c.record) + "\n");
    const std::string variable = c.variable;
    // Answers the program folder for the variable of the case and an empty string for other names.
    // "none" matches no name that is looked up, so it stands for a machine with neither variable
    // set.
    const Env_Lookup env = [&variable, &prog](const char* n) { return n == variable ? prog : std::string(); };
    curvidex_params p;
    Plot_Settings_Type s;
    ASSERT_EQ(curvidex_start_state(p, s, env, nullptr).failed_array, "");
    EXPECT_EQ(p.state.dirs.settings_file_name, expand(c.file));
    // In the last case the file is looked for in the current folder, so the expected 0.7 holds as
    // long as the tests run in a folder without a curvidex.set.
    EXPECT_FLOAT_EQ(s.frame_width_saved, c.frame_width);
    // The record counts even where its folder has no settings: the data folder is taken from it
    // while the settings come from the program folder. Without a record it is "./".
    EXPECT_EQ(p.state.dirs.data_dir, expand(c.data_dir));
  }
}

// A settings line is read to its 132nd character: a title or a number
// beyond it is not seen.  A line that names a program, a viewer or a file
// is read whole, so that a long path is not cut.
TEST(CurvidexSettings, LinesReadTo132ColumnsNamesWhole) {
  const std::string pad(132, ' ');
  const std::string folder = "/opt/" + std::string(200, 'p') + "/";
  curvidex_params p = store(2);
  // The 132 blanks push the title to column 133 in one section and the value in the other, so both
  // a title and a number are tested beyond the limit.
  const Plot_Settings_Type far = read_text(pad + "[GRID]\n 1 1\n[FRAME WIDTH (0.2-0.8)]\n" + pad + "0.5\n", p);
  EXPECT_FALSE(far.x_grid);
  EXPECT_FLOAT_EQ(far.frame_width_saved, 0.7f);
  // Here the title ends in column 126, which is still inside the limit, so it is the column and
  // not the indentation that hid it above.
  const Plot_Settings_Type near = read_text(std::string(120, ' ') + "[GRID]\n 1 1\n[FRAME WIDTH (0.2-0.8)]\n  0.5\n", p);
  EXPECT_TRUE(near.x_grid);
  EXPECT_FLOAT_EQ(near.frame_width_saved, 0.5f);
  const Plot_Settings_Type names = read_text("[RUN PROGRAMS]\n Edit     = " + folder + "gedit    ! My favorite editor\n\n"
                                             "[SYSTEM APPLICATIONS]\nBrowser          = " + folder + "mybrowser\n", p);
  // The path has 211 characters, so its end and the remark behind it lie past column 132. The
  // remark must still be recognised and cut off from the command.
  EXPECT_EQ(names.editor_program.command, folder + "gedit");
  EXPECT_EQ(names.browser, folder + "mybrowser");
}

}  // namespace curvidex_settings_test
