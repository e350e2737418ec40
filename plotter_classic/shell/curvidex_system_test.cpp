/*
 * Checks the system services by their results: command lines, file names, directories, rewritten
 * files and the selection pattern. The file tests work in a scratch folder and compare whole file
 * contents, while the environment test passes its own lookup. The selection test needs allocated
 * arrays and a filled pattern 1 before the first pick, and its count is carried from call to call.
 */
#include "curvidex_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "curvidex_store.h"
#include "korv_test_files.h"

namespace curvidex_system_test {

using namespace curvidex_classic;
namespace fs = std::filesystem;

TEST(CurvidexSystem, CommandLinesAndNames) {
  EXPECT_EQ(quoted_command_line("notepad  ", "a.pcr  "), "\"notepad\" \"a.pcr\"");
  EXPECT_EQ(quoted_command_line("wpv2k"), "\"wpv2k\"");
  struct Case {
    const char* path;
    const char* copy;
  };
  // A dot in a folder name is no extension, as "/x.y/notes" shows, and of two dots in a file name
  // the last one counts.
  for (const Case c : {Case{"/x/a.dat", "/x/a_noemptylines.dat"}, Case{"/x.y/notes", "/x.y/notes_noemptylines"},
                       Case{"C:\\x\\a.dat", "C:\\x\\a_noemptylines.dat"}, Case{"run.1.cmd", "run.1_noemptylines.cmd"}})
    EXPECT_EQ(no_empty_lines_name(c.path), c.copy) << c.path;
  const float t = get_time();
  EXPECT_GE(t, 0.0f);
  EXPECT_LT(t, 86400.0f);
}

TEST(CurvidexSystem, EnvironmentVariables) {
  curvidex_params p;
  // The lookup answers for one name only, so the result does not depend on the environment the
  // test runs in.
  const std::string text = get_environment_variables(p, [](const char* name) {
    return std::string(name) == "CURVIDEX" ? std::string("/opt/cvx/") : std::string();
  });
  EXPECT_EQ(text, "\n      CURVIDEX:   /opt/cvx\n      PRAVELIN:  not defined");
  EXPECT_EQ(p.state.dirs.program_dir, "/opt/cvx");
  EXPECT_TRUE(p.state.dirs.program_dir_set);
  EXPECT_FALSE(p.state.dirs.suite_dir_set);
}

TEST(CurvidexSystem, FilesWithoutBlankLinesAndBufferFiles) {
  korv::test::Scratch_Dir dir("curvidex_system");
  const std::string in = (dir.path / "a.dat").string();
  // One line for each rule: trailing blanks, an empty line, a line of blanks, a line of a tab, a
  // CRLF end and leading blanks, which are kept.
  korv::test::write_file(in, "1 2   \n\n   \n\t\n3 4\r\n  5 6\n");
  ASSERT_TRUE(remove_empty_lines(in, no_empty_lines_name(in)));
  // A line of a tab holds a non-blank character: kept.
  EXPECT_EQ(korv::test::read_file((dir.path / "a_noemptylines.dat").string()), "1 2\n\t\n3 4\n  5 6\n");
  EXPECT_FALSE(remove_empty_lines((dir.path / "none").string(), (dir.path / "out").string()));

  const fs::path here = fs::current_path();
  // create_buffer_file lists the current folder, so the test moves into the scratch folder and has
  // to move back for the tests that follow in the same process.
  fs::current_path(dir.path);
  // "a.XY" checks that case is ignored, and "notxy" that the dot is part of the match.
  for (const char* f : {"b.xy", "a.XY", "c.dat", "notxy"}) korv::test::write_file(f, "1\n");
  int count = 0;
  std::string name;
  EXPECT_EQ(create_buffer_file("xy", count, name), " data.buf buffer file has been created (   2 with files extension = *.xy).");
  EXPECT_EQ(count, 2);
  EXPECT_EQ(name, "data_xy.buf");
  EXPECT_EQ(korv::test::read_file("data_xy.buf"), "a.XY\nb.xy\n");
  korv::test::write_file("data_gss.buf", "old.gss\n");  // left from before: it goes
  EXPECT_EQ(create_buffer_file("gss", count, name), " no data file with *.gss extension in the current folder !");
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(fs::exists("data_gss.buf"));
  fs::current_path(here);
}

// Two reflections picked on the scan of pattern 1 go to pattern 2 in the
// order picked, red, with pattern 1's microstructure marker and no line;
// without room for a pattern the count still grows and nothing is written.
TEST(CurvidexSystem, SelectedReflectionsPattern) {
  curvidex_params p;
  p.dims = Store_Dimensions{2, 10, 3};
  ASSERT_EQ(allocate_arrays(p), "");
  p.store.nombre_de_points(1) = 6;
  // Each value tells its row: 50 and 105 can only come from row 5, 20 and 102 from row 2.
  for (int i = 1; i <= 6; ++i) p.store.X(i, 1) = 10.0f * i, p.store.Y(i, 1) = 100.0f + i;
  p.store.MIC_pattern_features(1) = {65280, 6, 2.5f, 1, 2};
  // The slot differs from pattern 1 in its last field, 3 against 2, so the comparison below shows
  // that this field is kept and not copied.
  p.store.MIC_pattern_features(2) = {0, 1, 1.0f, 1, 3};
  Selection_State& sel = p.state.selection;
  sel.nb_patterns = sel.selected_pattern = 1;
  sel.room_for_pattern = true;
  int count = 0;
  create_selected_hkl_file(p, 5, count);
  create_selected_hkl_file(p, 2, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(sel.calc_pattern, 1);
  EXPECT_EQ(p.store.nombre_de_points(2), 2);
  EXPECT_EQ(p.store.X(1, 2), 50.0f);
  EXPECT_EQ(p.store.Y(1, 2), 105.0f);
  EXPECT_EQ(p.store.X(2, 2), 20.0f);
  EXPECT_EQ(p.store.Y(2, 2), 102.0f);
  EXPECT_EQ(p.store.MIC_pattern_features(2), (Pattern_Features_Type{255, 6, 2.5f, 0, 3}));

  // No room for a pattern: only the count moves.
  sel.room_for_pattern = false;
  // Reset so that a change by the refused pick would show; pattern 2 still holds the two points
  // from above.
  sel.calc_pattern = 0;
  count = 0;
  create_selected_hkl_file(p, 3, count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(sel.calc_pattern, 0);
  EXPECT_EQ(p.store.X(1, 2), 50.0f);
  EXPECT_EQ(p.store.nombre_de_points(2), 2);
}

}  // namespace curvidex_system_test
