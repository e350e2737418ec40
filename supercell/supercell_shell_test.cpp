// File names of the program shell and the toolbar's last directory.
#include <gtest/gtest.h>

#include <fstream>

#include "supercell_shell.h"

namespace supercell {
namespace supercell_shell_test {

TEST(SupercellShell, NamesFromCommandLineAndDialog) {
  // Only ".sat" counts as the extension: "abc.pic" keeps its own and gains another, while
  // "x.sat.sat" loses just the last one in its result name.
  struct Case {
    const char *line, *input, *result;
  } cases[] = {{"abc", "abc.sat", "abc.sup"},
               {"abc.sat", "abc.sat", "abc.sup"},
               {"x.sat.sat", "x.sat.sat", "x.sat.sup"},
               {"abc.pic", "abc.pic.sat", "abc.pic.sup"},
               // ".sat" in a folder is not the file's
               {"runs.sat/abc", "runs.sat/abc.sat", "runs.sat/abc.sup"},
               {"my runs.sat v2/abc.sat", "my runs.sat v2/abc.sat", "my runs.sat v2/abc.sup"}};
  for (const Case& c : cases) {
    std::string in, out;
    names_from_command_line(c.line, in, out);
    EXPECT_EQ(in, c.input) << c.line;
    EXPECT_EQ(out, c.result) << c.line;
  }
  // The chosen name up to its first point: without a point, a bare ".sup".
  for (const auto& [chosen, result] : {std::pair{"data.old.sat", "data.sup"}, std::pair{"data.sat", "data.sup"},
                                       std::pair{"data", ".sup"}, std::pair{"my data.v2.pic", "my data.sup"},
                                       std::pair{".sat", ".sup"}})
    EXPECT_EQ(result_from_chosen(chosen), result) << chosen;
  std::string name, dir;
  // The blanks after the name are dropped, as the expected "data.sat" shows.
  get_name_directory("/work/jobs/data.sat  ", name, dir);
  EXPECT_EQ(name, "data.sat");
  EXPECT_EQ(dir, "/work/jobs/");
  // The strings still hold the previous answer, so this also checks that a path without a
  // separator clears the directory.
  get_name_directory("data.sat", name, dir);
  EXPECT_EQ(name, "data.sat");
  EXPECT_EQ(dir, "");
  // A backslash separates folders too, and the point in "jobs.v2" does not disturb the split.
  get_name_directory("C:\\jobs.v2\\data.sat", name, dir);
  EXPECT_EQ(name, "data.sat");
  EXPECT_EQ(dir, "C:\\jobs.v2\\");
}

// The first line with a proper key wins, so "/a/" is returned and "/b" never reached; "C:" is too
// short to gain a slash.
TEST(SupercellShell, LastDirectoryOfTheToolbarSettings) {
  struct Case {
    const char *file, *dir;
  } cases[] = {{"[Paths]\n  LastDirectory = /work/jobs\n", "/work/jobs/"},
               {"LastDirectory=/a/\nLastDirectory=/b\n", "/a/"},
               {"LastDirectory = C:\n", "C:"},
               {"LastDirectoryX = /no\nOther = 1\n", ""},
               {"", ""}};
  for (const Case& c : cases) {
    // The unnamed stream closes at the end of this statement, so the text is on disk before
    // last_directory reads it. Each case overwrites the one before.
    std::ofstream("SupercellShell_tpv.set") << c.file;
    EXPECT_EQ(last_directory("SupercellShell_tpv.set"), c.dir) << c.file;
  }
  // No case creates this file: one that cannot be opened must give an empty string.
  EXPECT_EQ(last_directory("SupercellShell_none.set"), "");
}

}  // namespace supercell_shell_test

}  // namespace supercell
