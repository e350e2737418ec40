/*
 * Builds a small run tree on disk and checks which file the search returns for a run, and how the
 * module's directories, clock and archiver command steer it. put() copies a fixture into the tree
 * and returns its path; locate() calls the search and trims the result, so a test can compare the
 * two strings directly. The directories, the clock, the archiver command, the error pair and the
 * position of the backward search are globals shared by the tests, which is why SetUp sets most of
 * them again before each test. The error pair has to be read before the next module call, because
 * the setters and the search clear it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "korv_instrm_data.h"
#include "korv_os.h"
#include "korv_test_files.h"
#include "korv_text.h"

namespace fs = std::filesystem;

// A data base tree built in the test's directory, a fixed clock, and the
// compressed fixture px9_009000.num.Z (made once with ncompress).

namespace korv_instrm_data_location_test {
using namespace korv;

std::string data(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }
// Only the blank padding at the end is dropped: the search messages start with a blank, and the
// expected texts keep it.
std::string msg() { return std::string(trimmed(InstrmData_Error_Message)); }

// Fixture whose tree is named after the running test, so that tests of this suite do not find one
// another's runs.
class InstrmDataLocation : public ::testing::Test {
 protected:
  // A relative path. The search builds its results by appending to it, so expected paths start
  // with the same spelling.
  std::string root;
  std::string temp;

  // The order matters: the root must exist before Set_Data_Base_Directory, which reports a missing
  // directory as an error, and TEMP must be set before Set_Temp_Directory, which reads it.
  void SetUp() override {
    root = "tree_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A tree left by an earlier run could hold a copy in a folder searched sooner, or old unpacked
    // files in the temporary directory.
    fs::remove_all(root);
    fs::create_directories(root);
    temp = root + "/tmp";
    fs::create_directories(temp);
    // Fixes the start of the backward search at folder 187, whatever the real date.
    Current_Year = [] { return 2018; };
    Set_Data_Base_Directory(root);
    ASSERT_FALSE(InstrmData_Error_Flag) << msg();
    os::set_environment("TEMP", temp);
    Set_Temp_Directory();
    // A blank command selects the default archiver and undoes what an earlier test set.
    Set_Archiver_Command("");
  }
  // The environment and the clock outlive the fixture object, so TEMP is removed and a clock
  // replaced by a test goes back to 2018. The tree stays on disk until the same test runs again.
  void TearDown() override {
    os::unset_environment("TEMP");
    Current_Year = [] { return 2018; };
  }
  // Puts a numor file (or its compressed copy) below the root.
  std::string put(const std::string& rel, const std::string& fixture) {
    // The missing folders are created on the way, and the returned path is the plain
    // concatenation, not normalised: "data//004711" keeps its double separator, as the search
    // writes it for a blank instrument.
    std::string p = root + "/" + rel;
    fs::create_directories(fs::path(p).parent_path());
    fs::copy_file(data(fixture), p, fs::copy_options::overwrite_existing);
    return p;
  }
  // Returns an empty string both for a run that is not found and for an error; the two differ only
  // in InstrmData_Error_Flag.
  std::string locate(int numor, const std::string& instrument, std::optional<int> year = std::nullopt,
                     std::optional<int> cycle = std::nullopt, std::string* source = nullptr) {
    std::string path;
    Locate_Numor_File(numor, instrument, path, year, cycle, source);
    return std::string(trimmed(path));
  }
};

TEST_F(InstrmDataLocation, CycleFolders) {
  struct Case { int year, cycle; const char* folder; };
  // 2017 and 17 both give 17 * 10 + 4 = 174. Year 5, cycle 3 gives 53, which needs the leading
  // zero to become "053".
  for (Case c : {Case{2017, 4, "174"}, Case{17, 4, "174"}, Case{5, 3, "053"}, Case{2026, 7, "267"}, Case{1999, 1, "991"}})
    EXPECT_EQ(Cycle_Folder(c.year, c.cycle), c.folder) << c.year << " " << c.cycle;
}

// Run 12345 of PX9 with year 2017, cycle 4: 174/px9/px9_1/012345, its .Z,
// then data, data-1, then the cycle folders from 2018 back.
TEST_F(InstrmDataLocation, SearchOrderOfTheFolders) {
  // The run text is the number in six digits, "012345"; its second digit, 1, selects the
  // sub-folder px9_1.
  std::string in174 = put("174/px9/px9_1/012345", "px9_009000.num");
  std::string in_data = put("data/px9/px9_1/012345", "px9_009000.num");
  std::string source;
  // The run is in both folders, so this shows that the folder of the given year and cycle comes
  // before "data".
  EXPECT_EQ(locate(12345, "PX9", 2017, 4, &source), in174);
  EXPECT_EQ(std::string(trimmed(source)), in174);
  // Without a cycle the year alone is ignored.
  EXPECT_EQ(locate(12345, "PX9", 2017), in_data);
  // Leading blanks and the case of the instrument name do not matter to the search.
  EXPECT_EQ(locate(12345, " px9"), in_data);
  fs::remove(in_data);
  // The copy in 174 is still there, so finding this one proves that "data-1" is searched before
  // the backward search begins.
  std::string in_data1 = put("data-1/px9/px9_1/012345", "px9_009000.num");
  EXPECT_EQ(locate(12345, "PX9"), in_data1);
  fs::remove(in_data1);
  fs::remove(in174);
  // Backward search: 187 ... 181, 177 ... 171.
  std::string in171 = put("171/px9/px9_1/012345", "px9_009000.num");
  // An older copy that must not be returned: the backward search stops at its first hit, 171.
  put("165/px9/px9_1/012345", "px9_009000.num");
  EXPECT_EQ(locate(12345, "PX9"), in171);
  std::string text(5, ' ');
  // The search and this call share one position, so repeating the last folder shows where the
  // search stopped. The next step goes from cycle 1 of year 17 to cycle 7 of year 16.
  Get_Year_Cycle(text, false);
  EXPECT_EQ(text, "171  ");
  Get_Year_Cycle(text);
  EXPECT_EQ(text, "167  ");
  // No range sub-folder for PX3; other ranges take the second digit.
  std::string px3 = put("data/px3/004711", "px3_001234.num");
  EXPECT_EQ(locate(4711, "PX3"), px3);
  // Run 193000 has 9 as its second digit, hence sc_9.
  std::string sc = put("data/sc/sc_9/193000", "sc_004711.num");
  EXPECT_EQ(locate(193000, "SC"), sc);
  // The search runs through the folders without a hit; that gives an empty path.
  EXPECT_EQ(locate(4712, "PX3"), "");
  // The instrument folder takes the first eight characters of the name.
  std::string long_name = put("data/px3calib/004711", "px3_001234.num");
  // "PX3CALIBRATED" is cut to "PX3CALIB" and then put in lower case.
  EXPECT_EQ(locate(4711, "PX3CALIBRATED"), long_name);
  EXPECT_FALSE(InstrmData_Error_Flag);
}

TEST_F(InstrmDataLocation, CompressedRunIsUnpacked) {
  // No uncompressed copy exists, so the search has to fall back to the ".Z" file in the same
  // folder.
  std::string z = put("174/px9/px9_1/012345.Z", "px9_009000.num.Z");
  std::string source;
  std::string path = locate(12345, "PX9", 2017, 4, &source);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  // source keeps the name of the compressed file in the data base, while path names the unpacked
  // copy.
  EXPECT_EQ(std::string(trimmed(source)), z);
  // The 8 characters after the temporary directory are "/012345.": a separator, six digits and a
  // dot. What follows differs between unpackings, so it is not compared.
  ASSERT_EQ(path.substr(0, temp.size() + 8), temp + "/012345.");
  EXPECT_EQ(test::read_file(path), test::read_file(data("px9_009000.num")));
  // The unpacked run reads as the original.
  Powder_Numor_Type r;
  Read_Numor_PX9(path, r);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  // The number comes from the content of the fixture, run 9000, and not from the file name 012345.
  EXPECT_EQ(r.numor, 9000);
  // A second unpacking writes a file of its own.
  std::string again = locate(12345, "PX9", 2017, 4);
  EXPECT_NE(again, path);
  // Reading the first file again also shows that the second unpacking left it in place.
  EXPECT_EQ(test::read_file(again), test::read_file(path));
  // Also found by the backward search.
  EXPECT_EQ(locate(12345, "px9").substr(0, temp.size() + 8), temp + "/012345.");
}

TEST_F(InstrmDataLocation, FailuresAreErrors) {
  struct Case { const char* what; std::string instrument; std::string archiver; std::string message_start; };
  put("data/px9/px9_1/012345", "px9_009000.num");
  // The literals are split after \x01 because a hexadecimal escape takes in as many hex digits as
  // follow; "\x019" would be a single character.
  for (const Case& c : {Case{"parent folder", "../x", "", " Invalid instrument name: '../x'"},
                        Case{"separator", "px9/..", "", " Invalid instrument name: 'px9/..'"},
                        Case{"back slash", "px9\\a", "", " Invalid instrument name: 'px9\\a'"},
                        Case{"parent alone", "..", "", " Invalid instrument name: '..'"},
                        Case{"control", "px\x01" "9", "", " Invalid instrument name: 'px\x01" "9'"},
                        Case{"delete", "px\x7f", "", " Invalid instrument name: 'px\x7f'"}}) {
    EXPECT_EQ(locate(12345, c.instrument), "") << c.what;
    EXPECT_TRUE(InstrmData_Error_Flag) << c.what;
    EXPECT_EQ(msg(), c.message_start) << c.what;
  }
  // A corrupt compressed file, an archiver that writes nothing, a missing
  // archiver: errors, and no file is left in the temporary directory.
  fs::create_directories(root + "/174/px9/px9_1");
  test::write_file(root + "/174/px9/px9_1/012346.Z", "not a compressed file");
  struct Arch { std::string command, message_start; };
  // The blank command runs the default archiver on bad data, "true" succeeds without output, and
  // the third program does not exist. The first message goes on with an exit status, so only the
  // start of the texts is compared.
  for (const Arch& a : {Arch{"", " The archiver failed on " + root + "/174/px9/px9_1/012346.Z (exit status "},
                        Arch{"true", " The archiver wrote nothing for " + root + "/174/px9/px9_1/012346.Z"},
                        Arch{"korv_no_such_archiver -x", " The archiver could not be started: korv_no_such_archiver"}}) {
    Set_Archiver_Command(a.command);
    // Filled beforehand, so that the blank found below must come from the call.
    std::string source = "x";
    EXPECT_EQ(locate(12346, "PX9", 2017, 4, &source), "") << a.command;
    EXPECT_TRUE(InstrmData_Error_Flag) << a.command;
    EXPECT_EQ(msg().substr(0, a.message_start.size()), a.message_start) << a.command << ": " << msg();
    EXPECT_EQ(std::string(trimmed(source)), "");
    // The output file belongs to the search until it succeeds; on failure nothing of it may
    // remain.
    EXPECT_TRUE(fs::is_empty(temp)) << a.command;
  }
}

// Names of other characters are searched as they stand, and a run number
// beyond six digits (asterisks in its six columns) is simply not found.
TEST_F(InstrmDataLocation, OtherNamesAndRunNumbersAreSearched) {
  struct Case { const char* what; std::string instrument; int numor; std::string rel; };
  // The names are put in lower case but otherwise unchanged, including characters that a shell
  // would interpret. A blank rel means that no file is put and the run must not be found; 1234567,
  // for example, does not fit the six columns.
  for (const Case& c : {Case{"underscore", "PX3_HR", 4711, "data/px3_hr/004711"},
                        Case{"hyphen", "d-1b", 4711, "data-1/d-1b/004711"},
                        Case{"dot", "px.3", 17, "data/px.3/000017"},
                        Case{"blank name", "   ", 4711, "data//004711"},
                        Case{"inner blank", "px 9", 7, "data/px 9/000007"},
                        Case{"hash", "D1#B", 7, "data/d1#b/000007"},
                        Case{"semicolon", "a;rm", 7, "data/a;rm/000007"},
                        Case{"substitution", "$(id)", 7, "data-1/$(id)/000007"},
                        Case{"quotes", "'a\"`b", 7, "data/'a\"`b/000007"},
                        Case{"negative run", "PX3", -1, ""},
                        Case{"seven digits", "PX3", 1234567, ""},
                        Case{"seven digits, range", "PX9", 1000000, ""}}) {
    std::string expected;
    if (!c.rel.empty()) expected = put(c.rel, "px3_001234.num");
    // Set on purpose, so that the check below fails unless the search clears the pair itself.
    InstrmData_Error_Flag = true;
    EXPECT_EQ(locate(c.numor, c.instrument), expected) << c.what;
    EXPECT_FALSE(InstrmData_Error_Flag) << c.what << ": " << msg();
  }
}

TEST_F(InstrmDataLocation, YearCyclesStepBackAcrossTheCentury) {
  // Year 2000 is taken as 0, so the search starts at "007" and passes from "001" to "997", cycle 7
  // of year 99.
  Current_Year = [] { return 2000; };
  std::string text;
  Get_Year_Cycle(text, true);
  EXPECT_EQ(text, "007  ");
  for (const char* expected : {"006", "005", "004", "003", "002", "001", "997", "996"}) {
    Get_Year_Cycle(text);
    EXPECT_EQ(text, fixed_text(expected, 5));
  }
  // With false the position does not move: the last folder is returned again.
  Get_Year_Cycle(text, false);
  EXPECT_EQ(text, "996  ");
  // Year 72 is the end mark, so even a reset gives blanks here.
  Current_Year = [] { return 1972; };
  Get_Year_Cycle(text, true);
  EXPECT_EQ(text, std::string(5, ' '));  // where the search ends
}

TEST_F(InstrmDataLocation, DirectoriesOfTheModule) {
  // Upper-case folders, because Set_Instrm_Directory uses the instrument name as given, unlike the
  // search, which puts it in lower case.
  fs::create_directories(root + "/data/PX9");
  fs::create_directories(root + "/174/D19");
  Set_Instrm_Directory(std::nullopt, "PX9");
  EXPECT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(std::string(trimmed(Instrm_Directory)), root + "/data/PX9/");
  Set_Instrm_Directory(std::nullopt, "D19", 2017, 4);
  EXPECT_EQ(std::string(trimmed(Instrm_Directory)), root + "/174/D19/");
  // A working directory is used as it stands, apart from the separator added at its end.
  Set_Instrm_Directory(root + "/174");
  EXPECT_EQ(std::string(trimmed(Instrm_Directory)), root + "/174/");
  EXPECT_TRUE(Instrm_Directory_Exists);
  struct Case { std::optional<std::string_view> dir, instrument; const char* message; };
  // A blank argument is not the same as an absent one: both are errors, but with different
  // messages.
  for (const Case& c : {Case{"  ", std::nullopt, "Provided working directory string is empty"},
                        Case{std::nullopt, std::nullopt, "A working directory or an instrument name must be at least provided."},
                        Case{std::nullopt, " ", "An instrument name must be at least provided"}}) {
    Set_Instrm_Directory(c.dir, c.instrument);
    EXPECT_TRUE(InstrmData_Error_Flag);
    EXPECT_EQ(msg(), c.message);
  }
  Set_Instrm_Directory(std::nullopt, "PX3");
  EXPECT_EQ(msg(), "The INSTRM directory: '" + root + "/data/PX3/' doesn't exist");
  // A blank directory is 512 blanks, not an empty string; comparing with "" would fail.
  EXPECT_EQ(Instrm_Directory, std::string(512, ' '));
  EXPECT_FALSE(Instrm_Directory_Exists);

  Set_Data_Base_Directory(root + "/nowhere");
  EXPECT_EQ(msg(), "The KXT directory: '" + root + "/nowhere/' doesn't exist");
  EXPECT_FALSE(Data_Base_Exists);
  // An explicitly blank root counts as existing, whereas the missing folder above did not.
  Set_Data_Base_Directory("");
  EXPECT_TRUE(Data_Base_Exists);
  EXPECT_EQ(Data_Base_Directory, std::string(512, ' '));

  Set_Instrm_Geometry_Directory(root);
  EXPECT_TRUE(Instrm_Geometry_Exists);
  EXPECT_EQ(std::string(trimmed(Instrm_Geometry_Directory)), root + "/");
  Set_Instrm_Geometry_Directory("  ");  // blank: the root
  EXPECT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_TRUE(Instrm_Geometry_Exists);
  EXPECT_EQ(std::string(trimmed(Instrm_Geometry_Directory)), "/");
  // A missing directory is reported and the text becomes blank, which stands for the current
  // directory.
  Set_Instrm_Geometry_Directory(root + "/nowhere");
  EXPECT_EQ(msg(), "The INSTRM Geometry directory doesn't exist, current directory assumed");
  EXPECT_EQ(Instrm_Geometry_Directory, std::string(512, ' '));

  // The root from KXTDATA, else the installation's setting.
  os::set_environment("KXTDATA", root);
  Set_Data_Base_From_Environment();
  EXPECT_EQ(std::string(trimmed(Data_Base_Directory)), root + "/");
  EXPECT_TRUE(Data_Base_Exists);
  os::unset_environment("KXTDATA");
  // This folder exists because data/PX9 was created at the start of the test.
  Data_Base_Setting = root + "/data";
  Set_Data_Base_From_Environment();
  EXPECT_EQ(std::string(trimmed(Data_Base_Directory)), root + "/data/");
  // With neither the variable nor the setting there is no data base, so the flag is false, unlike
  // after Set_Data_Base_Directory("").
  Data_Base_Setting.clear();
  Set_Data_Base_From_Environment();
  EXPECT_FALSE(Data_Base_Exists);
}

TEST_F(InstrmDataLocation, TemporaryDirectoryFromTheEnvironment) {
  // Listed in the order in which they are consulted.
  const char* names[] = {"TEMP", "TMP", "USERPROFILE", "TMPDIR"};
  std::string saved[4];
  // Saved before they are removed, since the environment belongs to the whole process and later
  // tests may need it.
  for (int i = 0; i < 4; ++i) saved[i] = os::get_environment(names[i]);
  for (const char* n : names) os::unset_environment(n);
  os::set_environment("TMPDIR", temp);
  Set_Temp_Directory();
  EXPECT_EQ(std::string(trimmed(Temp_Directory)), temp + "/");
  // TMPDIR is still set, so this shows that TMP takes precedence over it.
  os::set_environment("TMP", root);
  Set_Temp_Directory();
  EXPECT_EQ(std::string(trimmed(Temp_Directory)), root + "/");
  os::unset_environment("TMP");
  os::unset_environment("TMPDIR");
  Set_Temp_Directory();
  // Asked for after the variables are gone, because the library call may itself consult some of
  // them.
  std::string system_temp = fs::temp_directory_path().string();
  // The system's path may already end in a separator; a second one must not be expected.
  EXPECT_EQ(std::string(trimmed(Temp_Directory)), system_temp + (system_temp.back() == '/' ? "" : "/"));
  EXPECT_TRUE(Temp_Directory_Exists);
  // A variable that was unset or empty before stays unset. TEMP gets back the value from SetUp,
  // which TearDown then removes.
  for (int i = 0; i < 4; ++i)
    if (!saved[i].empty()) os::set_environment(names[i], saved[i]);
}

}  // namespace korv_instrm_data_location_test
