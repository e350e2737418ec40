/*
 * Checks the search for the suite folder on a small installation built afresh in a scratch folder
 * for each test that needs one, then the precedence of PRAVELIN. The search tests pass the
 * executable's path as text, so they do not depend on where the test program lies; the environment
 * test does, and restores the variable at its end.
 */
#include "korv_suite.h"
#include "korv_os.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "korv_test_files.h"

namespace korv::os {
namespace korv_suite_test {

namespace fs = std::filesystem;

// A suite laid out as installed: <root>/lib/korv with its marker and a
// program in it, and a program one folder below it.
struct Installed {
  // Must stay declared before suite, whose initial value is built from scratch.path.
  korv::test::Scratch_Dir scratch{"suite"};
  // Blanks, a dot and a UTF-8 letter in the path show that it comes back unchanged.
  fs::path suite = scratch.path / "my prefix.v2" / "lib" / "k\xc3\xb6rv";
  Installed() {
    fs::create_directories(suite / "bin");
    std::ofstream(suite / std::string(suite_marker_name)) << "suite\n";
    std::ofstream(suite / "pv2k") << "";
    std::ofstream(suite / "bin" / "tool") << "";
  }
};

TEST(SuiteDirectory, FolderOfTheExecutableOrItsParent) {
  Installed s;
  EXPECT_TRUE(is_suite_directory(s.suite.string()));
  EXPECT_EQ(suite_directory_of_executable((s.suite / "pv2k").string()), s.suite.string());
  EXPECT_EQ(suite_directory_of_executable((s.suite / "bin" / "tool").string()), s.suite.string());
}

TEST(SuiteDirectory, NoMarkerNoSuite) {
  Installed s;
  fs::remove(s.suite / std::string(suite_marker_name));
  EXPECT_FALSE(is_suite_directory(s.suite.string()));
  EXPECT_EQ(suite_directory_of_executable((s.suite / "pv2k").string()), "");
  EXPECT_EQ(suite_directory_of_executable((s.suite / "bin" / "tool").string()), "");
  EXPECT_EQ(suite_directory_of_executable(""), "");
  // The folder here is the root, where the step to the parent leads nowhere new.
  EXPECT_EQ(suite_directory_of_executable("/pv2k"), "");
  EXPECT_FALSE(is_suite_directory(""));
}

TEST(SuiteDirectory, MarkerMustBeAFile) {
  Installed s;
  fs::remove(s.suite / std::string(suite_marker_name));
  // A folder of the marker's name exists but is no regular file, so it does not count.
  fs::create_directory(s.suite / std::string(suite_marker_name));
  EXPECT_EQ(suite_directory_of_executable((s.suite / "pv2k").string()), "");
}

TEST(SuiteDirectory, TwoFoldersUpIsTooFar) {
  Installed s;
  fs::create_directories(s.suite / "a" / "b");
  // Only a/b and a are tested; the marker lies one level higher.
  EXPECT_EQ(suite_directory_of_executable((s.suite / "a" / "b" / "tool").string()), "");
}

// The environment variable wins over the executable's folder; a blank one
// counts as unset.  (The test executable lies in no suite directory.)
TEST(SuiteDirectory, EnvironmentOverrides) {
  const std::string saved = get_environment("PRAVELIN");
  // get_environment gives blank for both unset and empty, so getenv records which it was.
  const bool had = std::getenv("PRAVELIN") != nullptr;
  ASSERT_TRUE(set_environment("PRAVELIN", "/some where/su\xc3\xaete"));
  EXPECT_EQ(suite_directory(), "/some where/su\xc3\xaete");
  EXPECT_TRUE(adopt_suite_directory());
  EXPECT_EQ(get_environment("PRAVELIN"), "/some where/su\xc3\xaete");
  ASSERT_TRUE(set_environment("PRAVELIN", "  "));
  EXPECT_EQ(suite_directory(), "");
  EXPECT_FALSE(adopt_suite_directory());
  // A failed adoption leaves the blank value as it found it.
  EXPECT_EQ(get_environment("PRAVELIN"), "  ");
  ASSERT_TRUE(unset_environment("PRAVELIN"));
  EXPECT_EQ(suite_directory(), "");
  EXPECT_FALSE(adopt_suite_directory());
  EXPECT_EQ(std::getenv("PRAVELIN"), nullptr);
  if (had) set_environment("PRAVELIN", saved);
}

}  // namespace korv_suite_test
}  // namespace korv::os
