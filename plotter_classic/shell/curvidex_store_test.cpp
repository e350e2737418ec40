/*
 * Checks how the store gets its dimensions from a settings file and how its arrays are allocated,
 * emptied and released. The first test writes small settings files and reads them into a
 * Store_Dimensions; the others put dimensions into a curvidex_params by hand and then allocate
 * from them, since the dimensions must be set before the arrays are made. The work arrays have
 * their own allocation call and outlive the release of the store.
 */
#include "curvidex_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace curvidex_store_test {

using namespace curvidex_classic;

std::string write_settings(const std::string& name, const std::string& text) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "curvidex_store_test";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / name).string();
  // The temporary stream is destroyed at the end of its statement, so the text is flushed and the
  // file closed before the path goes back to a reader. Binary mode keeps the line ends of the CRLF
  // case as written.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(CurvidexStore, DimensionsFromTheSettingsFile) {
  struct Case {
    const char* what;
    const char* text;  // nullptr: no file
    int patterns, points, refl;
    bool noted;
  };
  // Values are taken by their place under the title, not by their keyword: in "comment line first"
  // the comment takes the place of the patterns, which stay 15, so 40 lands in the points and
  // 20000 in the reflections. A missing file gives 15000 points, a file without the section 50000.
  const Case cases[] = {
      {"no file", nullptr, 15, 15000, 6000, false},
      {"no section", "[LOG FILE]\ny\n", 15, 50000, 6000, false},
      {"values", "[DIMENSIONS OF ARRAYS]\n Max_Patterns = 40 ! n\n Max_Points = 20000 ! n\n Max_Refl = 9000 ! n\n", 40,
       20000, 9000, false},
      {"letters", "[DIMENSIONS OF ARRAYS]\n Max_Patterns = 40 ! n\n Max_Points = abc ! n\n Max_Refl = 9000 ! n\n", 40,
       50000, 9000, false},
      {"comment line first",
       "[DIMENSIONS OF ARRAYS]\n! sizes\n Max_Patterns = 40 ! n\n Max_Points = 20000 ! n\n", 15, 40, 20000, false},
      {"no comment", "x\n[Dimensions of arrays]\n Max_Patterns = 4\n Max_Points = 120000\n Max_Refl=7\n", 4, 120000,
       7, false},
      {"blank values", "[DIMENSIONS OF ARRAYS]\n Max_Patterns =   ! n\n Max_Points ! n\n", 15, 50000, 6000, false},
      {"CRLF", "[DIMENSIONS OF ARRAYS]\r\n Max_Patterns = 8 ! n\r\n Max_Points = 900 ! n\r\n Max_Refl = 90 ! n\r\n", 8,
       900, 90, false},
      {"not positive", "[DIMENSIONS OF ARRAYS]\n Max_Patterns = 0 ! n\n Max_Points = -5 ! n\n Max_Refl = 90 ! n\n", 15,
       50000, 90, true},
      {"commented title", "! [DIMENSIONS OF ARRAYS]\n[DIMENSIONS OF ARRAYS]\n Max_Patterns = 8\n", 15, 50000, 6000,
       false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = c.text ? write_settings("d" + std::to_string(++n) + ".set", c.text)
                                    : (std::filesystem::temp_directory_path() / "curvidex_store_test/none.set").string();
    // The start values 1, 2 and 3 are no expected result, so a field the reader leaves unset fails
    // the case.
    Store_Dimensions d{1, 2, 3};
    const Dimensions_Report r = get_dimensions_arrays(d, path);
    EXPECT_EQ(d.Max_Patterns, c.patterns);
    EXPECT_EQ(d.MaxPoints, c.points);
    EXPECT_EQ(d.MaxRefl, c.refl);
    EXPECT_EQ(r.file_found, c.text != nullptr);
    EXPECT_EQ(!r.notes.empty(), c.noted) << r.notes;
  }
}

TEST(CurvidexStore, AllocationSizesAndStartContents) {
  curvidex_params p;
  p.dims = Store_Dimensions{3, 20, 7};
  ASSERT_EQ(allocate_arrays(p), "");
  // These marks sit in the last elements of the first set; the second allocation, made without a
  // release in between, has to clear them.
  p.store.X(20, 3) = 5.0f;
  p.store.user_progr(12) = "prog";
  p.store.link_exe_log(5) = 1;
  // A second allocation leaves one set, emptied.
  p.dims = Store_Dimensions{5, 40, 9};
  ASSERT_EQ(allocate_arrays(p), "");
  const Pattern_Store_Type& s = p.store;
  EXPECT_EQ(s.X.rows(), 40);
  EXPECT_EQ(s.X.cols(), 5);
  EXPECT_EQ(s.Y.rows(), 40);
  EXPECT_EQ(s.Y.cols(), 5);
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 40; ++i) {
      EXPECT_EQ(s.X(i, j), 0.0f);
      EXPECT_EQ(s.Y(i, j), 0.0f);
    }
  // Patterns, points and reflections are 5, 40 and 9, so an array sized by the wrong one of the
  // three is noticed.
  EXPECT_EQ(s.PV_Format.size(), 5);
  EXPECT_EQ(s.code.size(), 40);
  EXPECT_EQ(s.H_ref.size(), 9);
  EXPECT_EQ(s.curvidex_data_file.size(), 16);
  EXPECT_EQ(s.curvidex_raw_data_file.size(), 8);
  EXPECT_EQ(s.prof_fit_file.size(), 7);
  EXPECT_EQ(s.MIC_file.size(), 4);
  EXPECT_EQ(s.PRF_pattern_features.size(), 4);
  EXPECT_EQ(s.vecteur_k.rows(), 16);
  EXPECT_EQ(s.vecteur_k.cols(), 64);
  EXPECT_EQ(s.version.size(), 22);
  EXPECT_EQ(s.user_progr.size(), 12);
  EXPECT_EQ(s.user_progr(12), "");
  EXPECT_EQ(s.link_exe_log(5), 0);
  EXPECT_EQ(s.web_site_address.size(), 5);
  EXPECT_EQ(s.User_file_name.size(), 4);

  deallocate_arrays(p);
  EXPECT_TRUE(p.store.X.empty());
  EXPECT_TRUE(p.store.PV_Format.empty());
}

TEST(CurvidexStore, WorkArraysFollowTheDimensions) {
  curvidex_params p;
  p.dims = Store_Dimensions{2, 30, 1};
  ASSERT_EQ(allocate_tmp_arrays(p), "");
  EXPECT_EQ(p.work.tmp_X.size(), 30);
  p.dims.MaxPoints = 70;  // a reset with larger dimensions
  ASSERT_EQ(allocate_tmp_arrays(p), "");
  for (const auto* a : {&p.work.tmp_X, &p.work.tempo_X, &p.work.tmp_Y, &p.work.tempo_Y, &p.work.tmp_sigY})
    EXPECT_EQ(a->size(), 70);
  EXPECT_EQ(p.work.tmp_int.size(), 70);
  EXPECT_EQ(p.work.tmp_angle_min_zone_exclue.size(), 100);
  // The store's release keeps the work arrays.
  deallocate_arrays(p);
  EXPECT_EQ(p.work.tmp_X.size(), 70);
}

TEST(CurvidexStore, FailedAllocationNamesTheArrayAndReleasesTheStore) {
  curvidex_params p;
  p.dims = Store_Dimensions{2, 10, 3};
  ASSERT_EQ(allocate_arrays(p), "");
  std::string shown;
  // write_err is called directly, so the failure path runs without memory running out. Besides the
  // named Y, H_ref has to be gone as well.
  write_err(p, "Y", [&shown](const std::string& t, const std::string& x) { shown = t + "|" + x; });
  EXPECT_EQ(shown, "Curvidex message: memory allocation:|! Problem to allocate memory for \"Y\" array: Program will be stop!");
  EXPECT_TRUE(p.store.Y.empty());
  EXPECT_TRUE(p.store.H_ref.empty());
}

}  // namespace curvidex_store_test
