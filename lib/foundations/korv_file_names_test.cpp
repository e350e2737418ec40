/*
 * Checks the path functions in two ways. The first test runs a table of paths through the
 * functions that split a path and compares the results with the texts in the row; the second makes
 * single calls that add, replace or compare an extension. Many paths have dots in their folders,
 * where a search over the whole path would give a wrong answer.
 */
#include "korv_file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace korv {
namespace korv_file_names_test {

// One path with the results expected for it; without and first_dot keep the folder, file does not.
struct Name_Case {
  const char* path;
  const char* file;
  const char* extension;  // with its dot
  const char* without;
  const char* first_dot;
};

// Dots and blanks in the folders never count; only the file part's last
// (or first) dot does, and a leading dot is a hidden file's, not an extension.
TEST(FileNames, PartsTakeTheFilePartOnly) {
  const Name_Case cases[] = {
      {"lamno3.pcr", "lamno3.pcr", ".pcr", "lamno3", "lamno3"},
      {"lamno3", "lamno3", "", "lamno3", "lamno3"},
      {"/home/j.doe/tof_tables", "tof_tables", "", "/home/j.doe/tof_tables", "/home/j.doe/tof_tables"},
      {"/home/j.doe/tof.tables.irf", "tof.tables.irf", ".irf", "/home/j.doe/tof.tables", "/home/j.doe/tof"},
      {"/data/my run.v2/lamno3", "lamno3", "", "/data/my run.v2/lamno3", "/data/my run.v2/lamno3"},
      {"/data/my run.v2/my job.pcr", "my job.pcr", ".pcr", "/data/my run.v2/my job", "/data/my run.v2/my job"},
      {"C:\\runs.1\\pbso4", "pbso4", "", "C:\\runs.1\\pbso4", "C:\\runs.1\\pbso4"},
      {"C:\\runs.1\\PBSO4.XRA", "PBSO4.XRA", ".XRA", "C:\\runs.1\\PBSO4", "C:\\runs.1\\PBSO4"},
      {"/srv/ci/run.42/.profile", ".profile", "", "/srv/ci/run.42/.profile", "/srv/ci/run.42/.profile"},
      {"/srv/ci/run.42/.hidden.txt", ".hidden.txt", ".txt", "/srv/ci/run.42/.hidden", "/srv/ci/run.42/.hidden"},
      {"M\xC3\xBCller/r\xC3\xA9sum\xC3\xA9.dat", "r\xC3\xA9sum\xC3\xA9.dat", ".dat", "M\xC3\xBCller/r\xC3\xA9sum\xC3\xA9",
       "M\xC3\xBCller/r\xC3\xA9sum\xC3\xA9"},
      {"run.1/", "", "", "run.1/", "run.1/"},
      {"", "", "", "", ""},
      {"trailing.", "trailing.", ".", "trailing", "trailing"},
  };
  for (const Name_Case& c : cases) {
    // Puts the path into a failure message, since the rows share the same EXPECT lines.
    SCOPED_TRACE(c.path);
    EXPECT_EQ(file_part(c.path), c.file);
    EXPECT_EQ(extension_of(c.path), c.extension);
    // The std::string makes this a comparison of text; two const char pointers would be compared
    // by address.
    EXPECT_EQ(has_extension(c.path), std::string(c.extension) != "");
    EXPECT_EQ(without_extension(c.path), c.without);
    EXPECT_EQ(before_first_dot(c.path), c.first_dot);
    // The folder keeps its separator, so the two parts join to the path again: "run.1/" splits
    // into "run.1/" and an empty file part.
    EXPECT_EQ(std::string(folder_part(c.path)) + std::string(file_part(c.path)), c.path);
  }
}

TEST(FileNames, ExtensionsAddedAndReplacedInTheFilePart) {
  EXPECT_EQ(with_default_extension("/home/j.doe/tof_tables", ".irf"), "/home/j.doe/tof_tables.irf");
  EXPECT_EQ(with_default_extension("/home/j.doe/tof.irf", ".irf"), "/home/j.doe/tof.irf");
  EXPECT_EQ(with_default_extension("job", "irf"), "job.irf");
  EXPECT_EQ(with_extension("/data/my run.v2/lamno3.pcr", ".new"), "/data/my run.v2/lamno3.new");
  EXPECT_EQ(with_extension("/data/my run.v2/lamno3", "sum"), "/data/my run.v2/lamno3.sum");
  EXPECT_EQ(with_extension("/data/x.y/a.b.c", ""), "/data/x.y/a.b");
  EXPECT_EQ(extension_of("/a.b/file.XRA", false), "XRA");
  EXPECT_TRUE(extension_is("/a.b/PBSO4.XRA", ".xra"));
  EXPECT_TRUE(extension_is("/a.b/PBSO4.xra", "XRA"));
  // The .xra stands in the folder, so the file part has no extension to match.
  EXPECT_FALSE(extension_is("/a.xra/PBSO4", "xra"));
  EXPECT_FALSE(extension_is("/a/PBSO4.xray", "xra"));
}

}  // namespace korv_file_names_test
}  // namespace korv
