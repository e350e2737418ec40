// The job file: every field written and read back, the reader's rules (keys
// in any case, twin items exact, the block ending at the end of the file),
// the writer's layouts, and the faults mended (no blank gained by the twin
// name and diffractometer per save, WARN kept, a 25th domain refused).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "gintegrax_job.h"
#include "korv_io_replace.h"
#include "korv_os.h"
#include "korv_test_files.h"
#include "korv_test_programs.h"

namespace gintegrax_job_test {

namespace fs = std::filesystem;
using gintegrax::Reduction_Job;

struct In_Scratch {
  korv::test::Scratch_Dir dir{"gintegrax job"};
  std::string home = korv::os::current_directory();
  In_Scratch() { korv::os::change_directory(dir.path.string()); }
  ~In_Scratch() { korv::os::change_directory(home); }
  bool read(const std::string& text, Reduction_Job& job, std::string& why) {
    korv::test::write_file("t.red", text);
    job.job_file_name = "t.red";
    return gintegrax::Read_Red_File(why, job);
  }
};

Reduction_Job full_job() {
  Reduction_Job j;
  j.code = "ho2ti2o7";
  j.job_file_name = "ho2ti2o7.red";
  j.title = "Ho2Ti2O7 at 1.5 K";
  j.reflection_file = "my data/ho2ti2o7 run.hkl";
  j.cell_lengths = {10.1, 10.1, 10.1};
  j.cell_angles = {90, 90, 120};
  j.cell_present = true;
  j.space_group = "F d -3 m";
  j.wavelength = 0.8302f;
  j.wavelength_present = true;
  j.format_code = 4;
  j.transformation = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  j.transformation_present = true;
  j.friedel_law = false;
  j.scale = 2.5f;
  j.scale_present = true;
  j.powder_output = true;
  j.epsilon = 0.01f;
  j.epsilon_present = true;
  j.propagation_vector = {0.5f, 0, 0.25f};
  j.vector_present = true;
  j.domain_averaging = true;
  j.twin_present = true;
  j.twin_name = "three domains";
  j.twin_type = 2;
  j.twin_transformation = {1, 0, 0, 0, 1, 0, 0, 0, -1};
  j.twin_transformation_present = true;
  j.domain_count = 3;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 9; ++k) j.domain_matrices[static_cast<size_t>(i)][static_cast<size_t>(k)] = static_cast<float>(i * 10 + k);
  j.ub_matrix = {0.1f, 0, 0, 0, 0.2f, 0, 0, 0, 0.3f};
  j.ub_present = true;
  j.diffractometer = "D9 4-circle";
  j.twin_space_group = "P 1 21/c 1";
  j.twin_space_group_present = true;
  return j;
}

TEST(RedFile, EveryFieldWrittenAndReadBackTwice) {
  In_Scratch s;
  Reduction_Job j = full_job();
  std::string why;
  ASSERT_TRUE(gintegrax::Write_Red_File(why, j)) << why;
  Reduction_Job r;
  r.job_file_name = j.job_file_name;
  ASSERT_TRUE(gintegrax::Read_Red_File(why, r)) << why;
  EXPECT_EQ(r.title, j.title);
  EXPECT_EQ(r.reflection_file, j.reflection_file);  // blanks kept
  EXPECT_EQ(r.output_stem, "ho2ti2o7");
  EXPECT_TRUE(r.cell_present);
  EXPECT_EQ(r.cell_lengths, j.cell_lengths);
  EXPECT_EQ(r.cell_angles, j.cell_angles);
  EXPECT_EQ(r.space_group, j.space_group);
  EXPECT_FLOAT_EQ(r.wavelength, 0.8302f);
  EXPECT_EQ(r.format_code, 4);
  EXPECT_EQ(r.transformation, j.transformation);
  EXPECT_FALSE(r.friedel_law);
  EXPECT_FLOAT_EQ(r.scale, 2.5f);
  EXPECT_TRUE(r.powder_output);
  EXPECT_FLOAT_EQ(r.epsilon, 0.01f);
  EXPECT_EQ(r.propagation_vector, j.propagation_vector);
  EXPECT_TRUE(r.domain_averaging);
  EXPECT_TRUE(r.twin_present);
  EXPECT_EQ(r.twin_name, j.twin_name);
  EXPECT_EQ(r.twin_type, 2);
  EXPECT_EQ(r.twin_transformation, j.twin_transformation);
  EXPECT_EQ(r.domain_count, 3);
  EXPECT_EQ(r.domain_matrices, j.domain_matrices);
  EXPECT_EQ(r.ub_matrix, j.ub_matrix);
  EXPECT_EQ(r.diffractometer, j.diffractometer);
  EXPECT_EQ(r.twin_space_group, j.twin_space_group);
  // A second save is byte for byte the first: the name and the
  // diffractometer gain no blank.
  const std::string first = gintegrax::Red_File_Text(j);
  r.code = j.code;
  EXPECT_EQ(gintegrax::Red_File_Text(r), first);
}

TEST(RedFile, LayoutsOfTheLines) {
  Reduction_Job j = full_job();
  const std::string t = gintegrax::Red_File_Text(j);
  // F12.6 for the lengths, F12.4 for the angles, F12.5 for the wavelength,
  // I4 for the format, G12.4 for the scale (F8.3 and four blanks).
  EXPECT_NE(t.find("\nCELL    10.100000   10.100000   10.100000     90.0000     90.0000    120.0000\n"), std::string::npos) << t;
  EXPECT_NE(t.find("\nWAVE      0.83020\nHKL_T    4\n"), std::string::npos) << t;
  EXPECT_NE(t.find("\nTRANSF       0.0000      1.0000      0.0000     -1.0000"), std::string::npos) << t;
  EXPECT_NE(t.find("\nNFRDL \nSCALE    2.500    \nPOWDER \n"), std::string::npos) << t;
  EXPECT_NE(t.find("\nTWIN \nTWIN_nam three domains\nTWIN_typ    2\n"), std::string::npos) << t;
  EXPECT_NE(t.find("\nTWIN_mac D9 4-circle\nTWIN_spg P 1 21/c 1\nTWIN_end \n"), std::string::npos) << t;
  EXPECT_EQ(t.rfind("TITLE Ho2Ti2O7 at 1.5 K\nINPFIL my data/ho2ti2o7 run.hkl\nOUTFIL ho2ti2o7\n", 0), 0u) << t;
  // Absent values write no line; HKL_T always; the code, not a stem read.
  Reduction_Job k;
  k.code = "abc";
  k.output_stem = "other";
  EXPECT_EQ(gintegrax::Red_File_Text(k), "TITLE \nINPFIL \nOUTFIL abc\nHKL_T    0\n");
  // A twin without domains has no TWIN_mat line.
  j.domain_count = 0;
  EXPECT_EQ(gintegrax::Red_File_Text(j).find("TWIN_mat"), std::string::npos);
}

TEST(RedFile, ReaderRules) {
  In_Scratch s;
  Reduction_Job j;
  std::string why;
  ASSERT_TRUE(s.read("! a comment\n\n   cell 4 5 6 90 90 90\n"
                     "KVEC0.5 0 0\n"              // no blank after KVEC: skipped
                     "TRANSFORM 1,0,0 0 1 0 0 0 1 7\n"  // any TRANS word; extra values ignored
                     "inpfil  a b.hkl  \n"
                     "TWIN_nam outside\n"         // a twin item outside a block
                     "WARN  3.5\n"
                     "TWIN\nTWIN_mat 1 0 0 0 1 0 0 0 1\ntwin_mat 2 0 0 0 2 0 0 0 2\n"
                     "# comment\nTWIN_mat 0 1 0 1 0 0 0 0 1 ! the second\n",  // ends inside the block
                     j, why))
      << why;
  EXPECT_TRUE(j.cell_present);
  EXPECT_EQ(j.cell_lengths, (std::array<float, 3>{4, 5, 6}));
  EXPECT_FALSE(j.vector_present);
  EXPECT_TRUE(j.transformation_present);
  EXPECT_EQ(j.transformation, (gintegrax::Matrix3{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(j.reflection_file, "a b.hkl");
  EXPECT_EQ(j.twin_name, "");
  EXPECT_TRUE(j.twin_present);
  EXPECT_EQ(j.domain_count, 2);  // twin_mat is not an item
  EXPECT_EQ(j.domain_matrices[1], (gintegrax::Matrix3{0, 1, 0, 1, 0, 0, 0, 0, 1}));
  // WARN is written back, not lost.
  j.code = "t";
  EXPECT_NE(gintegrax::Red_File_Text(j).find("\nWARN  3.500    \n"), std::string::npos) << gintegrax::Red_File_Text(j);
}

TEST(RedFile, RefusedFiles) {
  In_Scratch s;
  std::string many = "TWIN\n";
  for (int i = 0; i < 25; ++i) many += "TWIN_mat 1 0 0 0 1 0 0 0 1\n";
  const struct {
    std::string text, message;
  } cases[] = {
      {"KVEC a b c\n", "Error reading the propagation vector!"},
      {"KVEC 0.5 0\n", "Error reading the propagation vector!"},
      {"TWIN\nTWIN_typ 4\n", "Illegal TWIN_typ: It should be 1,2 or 3!"},
      {"TWIN\nTWIN_typ x\n", "Error reading the TWIN law file, item: TWIN_typ"},
      {"TWIN\nTWIN_trf 1 2 3\n", "Error reading the TWIN law file, item: TWIN_trf"},
      {"TWIN\nTWIN_ubm 1 2 3 4 5 6 7 8 x\n", "Error reading the TWIN law file, item: TWIN_ubm"},
      {many, "More than 24 TWIN_mat lines in the TWIN block"},
      {"CELL 1 2 3\n", "Error reading the values of the line: CELL 1 2 3"},
      // numbers that are not finite, or beyond a real
      {"CELL 5 5 5 90 90 -Infinity\n", "Error reading the values of the line: CELL 5 5 5 90 90 -Infinity"},
      {"CELL 1e39 5 5 90 90 90\n", "Error reading the values of the line: CELL 1e39 5 5 90 90 90"},
      {"WAVE NaN\n", "Error reading the values of the line: WAVE NaN"},
      {"SCALE 1e39\n", "Error reading the values of the line: SCALE 1e39"},
      {"KVEC 0.5 0 -Infinity\n", "Error reading the propagation vector!"},
      {"TWIN\nTWIN_ubm 1 0 0 0 1 0 0 0 Infinity\n", "Error reading the TWIN law file, item: TWIN_ubm"},
  };
  for (const auto& c : cases) {
    Reduction_Job j;
    std::string why;
    EXPECT_FALSE(s.read(c.text, j, why)) << c.text;
    EXPECT_EQ(why, c.message) << c.text;
  }
  Reduction_Job j;
  j.job_file_name = "none.red";
  std::string why;
  EXPECT_FALSE(gintegrax::Read_Red_File(why, j));
  EXPECT_EQ(why, "Cannot Found the Input Integrax File!");
  // a device is refused before it is opened; a file of any length is read
  j.job_file_name = "/dev/zero";
  EXPECT_FALSE(gintegrax::Read_Red_File(why, j));
  EXPECT_EQ(why,
            "Open procedure was impossible for the Input Integrax File! (the file /dev/zero cannot be read: a device, "
            "not a regular file)");
  j.job_file_name = s.dir.path.string() + "/big.red";
  korv::test::write_file(j.job_file_name, "TITLE big\n" + std::string((1 << 20) + 1, ' ') + "\nSCALE 2.5E+07\n");
  EXPECT_TRUE(gintegrax::Read_Red_File(why, j)) << why;
  EXPECT_EQ(j.scale, 2.5e7f);
  // A file that cannot be opened for writing (in no folder, a folder, no
  // name): the message alone.
  std::filesystem::create_directory("a folder.red");
  for (const char* name : {"no folder/x.red", "a folder.red", ""}) {
    SCOPED_TRACE(name);
    j.job_file_name = name;
    EXPECT_FALSE(gintegrax::Write_Red_File(why, j));
    EXPECT_EQ(why, "Save procedure was impossible for the Input Integrax File!");
  }
}

TEST(RedFile, NumberTextsOfTheForm) {
  float v[9];
  const struct {
    const char* text;
    int n;
    bool ok;
  } cases[] = {{"1 2 3 4 5 6", 6, true}, {"1,2,3,4,5", 6, false}, {"1 2 3 4 5 6 7", 6, false}, {"", 6, false},
               {"1 0 0 0 1 0 0 0 1", 9, true}, {"1 0 0 0 1 0 0 0", 9, false}, {"1 0 0 0 1 0 0 0 1 0", 9, false},
               {"0.5 0 x", 3, false}, {" 0.5, 0 ,0.25 ", 3, true},
               // not finite, or beyond a real; any other size is taken
               {"5 5 5 90 90 -Infinity", 6, false}, {"NaN 0 0", 3, false}, {"1e39 0 0", 3, false},
               {"10000 5 5 90 90 90", 6, true}, {"9999 5 5 90 90 90", 6, true},
               {"1 0 0 0 1 0 0 0 2e6", 9, true}};
  for (const auto& c : cases) EXPECT_EQ(gintegrax::Exact_Numbers(c.text, c.n, v), c.ok) << c.text;
  ASSERT_TRUE(gintegrax::Exact_Numbers("1 2 3 4 5 6 7 8 9", 9, v));
  EXPECT_EQ(v[3], 4.0f);  // row 2, column 1
  // The code: the file part up to its first dot, however long.
  const std::string long_name(120, 'x');
  const struct {
    std::string name, code;
  } names[] = {{"a.b.red", "a"},          {"abc", "abc"},         {"/home/j.doe/job.red", "job"},
               {"my run.v2/x.y.red", "x"}, {long_name + ".red", long_name}, {"M\xC3\xBCller.red", "M\xC3\xBCller"}};
  for (const auto& n : names) EXPECT_EQ(gintegrax::Code_Of(n.name), n.code) << n.name;
}

// The user's file read, fields changed, written again: comments (a block of
// them, one in the twin block) and a line the reader does not know stay
// where they were; every line of the form is written in the program's
// layout ("CELL " 3F12.6 3F12.4, "HKL_T " I4, TWIN_mat 9F12.4, the twin
// block's TWIN_mac); a removed field goes, a new one follows the field
// before it; a full disk leaves the file as it was.
TEST(RedFile, WritingKeepsTheUsersLinesOrNothingAtAll) {
  In_Scratch s;
  const std::string mine =
      "! my crystal\n# second try\nTITLE  my title\ninpfil  run 1.hkl\nOUTFIL my\nCELL 4 5 6 90 90 90\n"
      "NOTE for me\nHKL_T 1\nNFRDL\nTWIN\n! the domains\nTWIN_nam two\nTWIN_typ 1\n"
      "TWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 0 1 0 1 0 0 0 0 1\nTWIN_end\n! the end\n";
  Reduction_Job j;
  std::string why;
  ASSERT_TRUE(s.read(mine, j, why)) << why;
  j.code = "my";
  j.job_file_name = "my.red";
  const std::string head =
      "! my crystal\n# second try\nTITLE my title\nINPFIL run 1.hkl\nOUTFIL my\n"
      "CELL     4.000000    5.000000    6.000000     90.0000     90.0000     90.0000\n";
  const std::string unit = "TWIN_mat       1.0000      0.0000      0.0000      0.0000      1.0000      0.0000      0.0000"
                           "      0.0000      1.0000\n";
  // Unchanged: in the program's layout, the user's comments and NOTE kept.
  ASSERT_TRUE(gintegrax::Write_Red_File(why, j)) << why;
  EXPECT_EQ(korv::test::read_file("my.red"),
            head + "NOTE for me\nHKL_T    1\nNFRDL \nTWIN \n! the domains\nTWIN_nam two\nTWIN_typ    1\n" + unit +
                "TWIN_mat       0.0000      1.0000      0.0000      1.0000      0.0000      0.0000      0.0000      0.0000"
                "      1.0000\nTWIN_mac \nTWIN_end \n! the end\n");
  // The second domain's matrix changed, Friedel's law back, a wavelength
  // added.
  j.domain_matrices[1] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  j.friedel_law = true;
  j.wavelength = 0.5f;
  j.wavelength_present = true;
  ASSERT_TRUE(gintegrax::Write_Red_File(why, j)) << why;
  const std::string changed =
      head + "WAVE      0.50000\nNOTE for me\nHKL_T    1\nTWIN \n! the domains\nTWIN_nam two\nTWIN_typ    1\n" + unit +
      "TWIN_mat       0.0000     -1.0000      0.0000      1.0000      0.0000      0.0000      0.0000      0.0000      1.0000\n"
      "TWIN_mac \nTWIN_end \n! the end\n";
  EXPECT_EQ(korv::test::read_file("my.red"), changed);
  // The twin taken away: its items go, the user's comments stay.
  j.twin_present = false;
  ASSERT_TRUE(gintegrax::Write_Red_File(why, j)) << why;
  EXPECT_EQ(korv::test::read_file("my.red"), head + "WAVE      0.50000\nNOTE for me\nHKL_T    1\n! the domains\n! the end\n");
  // A full disk: the file stays whole, the message names it.
  const std::string kept = korv::test::read_file("my.red");
  j.title = "other";
  korv::io::set_write_fault(50);
  const bool written = gintegrax::Write_Red_File(why, j);
  korv::io::set_write_fault(-1);
  EXPECT_FALSE(written);
  EXPECT_NE(why.find("cannot write my.red: No space left on device"), std::string::npos) << why;
  EXPECT_EQ(korv::test::folder_files("."), (std::map<std::string, std::string>{{"my.red", kept}, {"t.red", mine}}));
}

// A file whose lines stand in another order than the writer's: saved, the
// job's lines come in the writer's order (TITLE, INPFIL, OUTFIL, CELL,
// WAVE, HKL_T, EPSIL), and a comment or a line of no field stays before the
// line that followed it in the file.
TEST(RedFile, SavedLinesComeInTheWritersOrder) {
  In_Scratch s;
  const struct {
    const char* what;
    const char* file;
    const char* saved;
  } cases[] = {
      {"fields reversed", "EPSIL  0.5\nHKL_T 1\nWAVE 0.5\nCELL 4 5 6 90 90 90\nOUTFIL t\nINPFIL d.hkl\nTITLE t\n",
       "TITLE t\nINPFIL d.hkl\nOUTFIL t\n"
       "CELL     4.000000    5.000000    6.000000     90.0000     90.0000     90.0000\n"
       "WAVE      0.50000\nHKL_T    1\nEPSIL       0.5000\n"},
      {"a comment before the cell, a note at the end", "HKL_T 2\n! the cell of 2026\nCELL 4 5 6 90 90 90\nTITLE t\nNOTE mine\n",
       "TITLE t\nINPFIL \nOUTFIL t\n! the cell of 2026\n"
       "CELL     4.000000    5.000000    6.000000     90.0000     90.0000     90.0000\nHKL_T    2\nNOTE mine\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reduction_Job j;
    std::string why;
    ASSERT_TRUE(s.read(c.file, j, why)) << why;
    j.code = "t";
    ASSERT_TRUE(gintegrax::Write_Red_File(why, j)) << why;
    EXPECT_EQ(korv::test::read_file("t.red"), c.saved);
  }
}

}  // namespace gintegrax_job_test
