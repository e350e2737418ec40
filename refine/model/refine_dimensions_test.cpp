// The dimensions file: where it is found, how each of its four lines reads,
// and the warnings of an unreadable item.
#include "refine_dimensions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "korv_os.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_shell_state.h"

namespace refine_dimensions_test {

using namespace refine;
namespace os = korv::os;

// The pane lines shown while the object lives.
struct Pane_Capture {
  std::vector<std::string> lines;
  Pane_Capture() {
    Message_Unit = 6;
    Message_Sink = [this](std::string_view l) { lines.emplace_back(l); };
  }
  ~Pane_Capture() { Message_Sink = nullptr; }
};

// Runs the test body in a fresh directory of its own, PRAVELIN as given.
struct Scratch_Dir {
  std::string home = os::current_directory();
  std::string dir;
  std::optional<std::string> saved;
  explicit Scratch_Dir(const std::string& name) {
    dir = home + "/" + name;
    os::make_directory(dir);
    os::change_directory(dir);
    if (korv::io::file_exists("pravelin.dim")) os::delete_file("pravelin.dim");
    std::string old = os::get_environment("PRAVELIN");
    if (!old.empty()) saved = old;
  }
  ~Scratch_Dir() {
    os::change_directory(home);
    if (saved) {
      os::set_environment("PRAVELIN", *saved);
    } else {
      os::unset_environment("PRAVELIN");
    }
  }
};

const std::string warn_point = "=>       WARNING: error reading MaxPOINT in file pravelin.dim";
const std::string std_point = " => Standard value MaxPOINT = 70000 adopted";
const std::string warn_reflx = "=>       WARNING: error reading MaxREFLX  in file pravelin.dim";
const std::string std_reflx = " => Standard value MaxREFLX = 20000 adopted";
const std::string warn_param = "=>       WARNING: error reading MaxPARAM  in file pravelin.dim";
const std::string std_param = " => Standard value MaxPARAM = 500 adopted";
const std::string warn_overl = "=>       WARNING: error reading MaxOVERL  in file pravelin.dim";
const std::string std_overl = " => Standard value MaxOVERL = 2024 adopted";

// The file as the suite writes it, with line 1 replaced by first when given.
std::string dim_text(const std::string& first = "MaxPOINT  = 80000 ! points") {
  return first + "\nMaxREFLX  = 30000 ! reflections\nMaxPARAM  = 600 ! parameters\n"
                 "MaxOVERL  = 3000 ! overlap\nshorten   = 0.8 ! window\n";
}

struct Dim_Case {
  const char* name;
  std::optional<std::string> here;       // pravelin.dim in the current directory
  std::optional<std::string> pravelin;   // value of PRAVELIN (unset when absent)
  std::optional<std::string> suite_file; // file written at that path + separator
  std::string system_code;
  std::array<int, 4> values;             // MaxPOINT, MaxREFLX, MaxPARAM, MaxOVERL
  std::vector<std::string> lines;
};

TEST(ReadDimensionFile, TableOfFilesPlacesAndItems) {
  const std::string lin = "LIN";
  const std::vector<Dim_Case> cases = {
      {"valid", dim_text(), std::nullopt, std::nullopt, lin, {80000, 30000, 600, 3000}, {}},
      {"no_bang", dim_text("MaxPOINT = 80000"), std::nullopt, std::nullopt, lin, {70000, 30000, 600, 3000},
       {warn_point, std_point}},
      {"real_value", dim_text("MaxPOINT = 8.0e4 !"), std::nullopt, std::nullopt, lin, {70000, 30000, 600, 3000},
       {warn_point, std_point}},
      {"list", dim_text("MaxPOINT = 80000, 3 ! list"), std::nullopt, std::nullopt, lin, {80000, 30000, 600, 3000},
       {}},
      {"zero_param", "a = 1 !\nb = 2 !\nMaxPARAM = 0 !\nd = 4 !\n", std::nullopt, std::nullopt, lin, {1, 2, 0, 4},
       {}},
      {"order_by_position", "MaxREFLX = 25000 !\nMaxPOINT = 90000 !\nc = 7 !\nd = 8 !\n", std::nullopt,
       std::nullopt, lin, {25000, 90000, 7, 8}, {}},
      {"no_equals", "  12345 ! no key\nx = 2 !\ny = 3 !\nz = 4 !\n", std::nullopt, std::nullopt, lin,
       {12345, 2, 3, 4}, {}},
      {"bang_before_equals", "x ! = 5\nx = !\nx = 3 !\nx = 4 !\n", std::nullopt, std::nullopt, lin,
       {70000, 20000, 3, 4}, {warn_point, std_point, warn_reflx, std_reflx}},
      // Every count is taken as read, however large or negative (arrays of
      // extent 0); a lone separator is unreadable.
      {"negative", "x = -5 !\nx = 2 !\nx = 3 !\nx = 4 !\n", std::nullopt, std::nullopt, lin, {-5, 2, 3, 4}, {}},
      {"huge", "x = 1 !\nx = 2 !\nx = 2000000000 !\nx = 2147483647 !\n", std::nullopt, std::nullopt, lin,
       {1, 2, 2000000000, 2147483647}, {}},
      {"negative_counts", "x = 30000000 !\nx = 6000000 !\nx = -3 !\nx = -1 !\n", std::nullopt, std::nullopt, lin,
       {30000000, 6000000, -3, -1}, {}},
      {"lone_separator", "x = 1 !\nx = , !\nx = 3 !\nx = / !\n", std::nullopt, std::nullopt, lin,
       {1, 20000, 3, 2024}, {warn_reflx, std_reflx, warn_overl, std_overl}},
      {"zero_points_reflections", "x = 0 !\nx = 0 !\nx = 3 !\nx = 4 !\n", std::nullopt, std::nullopt, lin,
       {0, 0, 3, 4}, {}},
      {"negative_points_reflections", "x = -1 !\nx = -20 !\nx = 3 !\nx = 4 !\n", std::nullopt, std::nullopt,
       lin, {-1, -20, 3, 4}, {}},
      // Mended: a missing fourth line is unreadable.
      {"three_lines", "x = 1 !\nx = 2 !\nx = 3 !\n", std::nullopt, std::nullopt, lin, {1, 2, 3, 2024},
       {warn_overl, std_overl}},
      {"empty_file", "", std::nullopt, std::nullopt, lin, {70000, 20000, 500, 2024},
       {warn_point, std_point, warn_reflx, std_reflx, warn_param, std_param, warn_overl, std_overl}},
      // Where the file is; without one the standard values.
      {"absent_unset", std::nullopt, std::nullopt, std::nullopt, lin,
       {70000, 20000, 500, 2024}, {}},
      {"absent_blank", std::nullopt, std::string("   "), std::nullopt, lin,
       {70000, 20000, 500, 2024}, {}},
      {"suite_lin_no_sep", std::nullopt, std::string("suite"), dim_text(), lin, {80000, 30000, 600, 3000}, {}},
      {"suite_lin_sep", std::nullopt, std::string("suite/"), dim_text(), lin, {80000, 30000, 600, 3000}, {}},
      {"suite_absent", std::nullopt, std::string("nowhere"), std::nullopt, lin,
       {70000, 20000, 500, 2024}, {}},
      {"here_wins", dim_text(), std::string("suite"), dim_text("x = 11 !"), lin, {80000, 30000, 600, 3000}, {}},
      {"suite_mac", std::nullopt, std::string("suite"), dim_text("x = 12 !"), "MAC", {12, 30000, 600, 3000}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch_Dir scratch(std::string("dim_") + c.name);
    if (c.here) korv::test::write_file("pravelin.dim", *c.here);
    if (c.pravelin) {
      os::set_environment("PRAVELIN", *c.pravelin);
    } else {
      os::unset_environment("PRAVELIN");
    }
    if (c.suite_file) {
      os::make_directory("suite");
      korv::test::write_file("suite/pravelin.dim", *c.suite_file);
    }
    korv::set_text(System_Code, c.system_code);
    Run_Dimensions = Run_Dimensions_Type{};
    Run_Dimensions.NPATT = 7;
    Pane_Capture pane;
    Read_Dimension_File();
    EXPECT_EQ(Run_Dimensions.MaxPOINT, c.values[0]);
    EXPECT_EQ(Run_Dimensions.MaxREFLX, c.values[1]);
    EXPECT_EQ(Run_Dimensions.MaxPARAM, c.values[2]);
    EXPECT_EQ(Run_Dimensions.MaxOVERL, c.values[3]);
    // Only where no file was found do the values rise with the job.
    const bool found = c.here.has_value() || (c.pravelin && c.suite_file);
    EXPECT_EQ(Run_Dimensions.Job_Sized, !found);
    EXPECT_EQ(Point_Ceiling(), found ? c.values[0] : Ceiling_MaxPOINT);
    EXPECT_EQ(pane.lines, c.lines);
    EXPECT_EQ(Run_Dimensions.NPATT, 7);           // left alone
    EXPECT_FLOAT_EQ(Run_Dimensions.shorten, 0.7f);  // left alone
    EXPECT_FALSE(korv::io::unit_connected(99));
  }
}

// On the "WIN" tag the directory gets "\" (on this system part of the file
// name, so the file "suite\pravelin.dim" of the current directory is found).
TEST(ReadDimensionFile, WindowsSeparatorAppendedOnce) {
  for (const std::string value : {"suiteW", "suiteW\\"}) {
    SCOPED_TRACE(value);
    Scratch_Dir scratch("dim_win");
    korv::test::write_file("suiteW\\pravelin.dim", dim_text("x = 13 !"));
    os::set_environment("PRAVELIN", value);
    korv::set_text(System_Code, "WIN");
    Pane_Capture pane;
    Read_Dimension_File();
    EXPECT_EQ(Run_Dimensions.MaxPOINT, 13);
    EXPECT_EQ(Run_Dimensions.MaxOVERL, 3000);
    EXPECT_TRUE(pane.lines.empty());
  }
}

// Every call reads the file afresh: a changed file gives the new values.
TEST(ReadDimensionFile, ReadAgainOnEveryCall) {
  Scratch_Dir scratch("dim_again");
  os::unset_environment("PRAVELIN");
  korv::set_text(System_Code, "LIN");
  korv::test::write_file("pravelin.dim", dim_text());
  Read_Dimension_File();
  EXPECT_EQ(Run_Dimensions.MaxPOINT, 80000);
  os::delete_file("pravelin.dim");
  Pane_Capture pane;
  Read_Dimension_File();
  EXPECT_EQ(Run_Dimensions.MaxPOINT, 70000);
  EXPECT_EQ(Run_Dimensions.MaxPARAM, 500);
  EXPECT_TRUE(pane.lines.empty());
}

// A job-sized run takes the points and overlap its job needs, from the
// standard values up to the ceilings; values of a dimensions file refuse
// one more.
TEST(ReadDimensionFile, JobSizedRunsRiseToTheJobAndFilesStayCeilings) {
  struct Step {
    bool points;  // Job_Points, else Job_Overlap
    int n;
    bool fits;
    int after;  // MaxPOINT or MaxOVERL after the call
  };
  struct Case {
    const char* name;
    bool sized;
    std::vector<Step> steps;
  } cases[] = {
      {"job sized",
       true,
       {{true, 70000, true, 70000},
        {true, 100000, true, 100000},
        {true, 80000, true, 100000},
        {true, Ceiling_MaxPOINT, true, Ceiling_MaxPOINT},
        {true, Ceiling_MaxPOINT + 1, false, Ceiling_MaxPOINT},
        {false, 2024, true, 2024},
        {false, 3500, true, 3500},
        {false, Ceiling_MaxOVERL + 1, false, 3500}}},
      {"from a file",
       false,
       {{true, 70000, true, 70000},
        {true, 70001, false, 70000},
        {false, 2024, true, 2024},
        {false, 2025, false, 2024}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run_Dimensions = Run_Dimensions_Type{};
    Run_Dimensions.Job_Sized = c.sized;
    for (const Step& s : c.steps) {
      SCOPED_TRACE(s.n);
      EXPECT_EQ(s.points ? Job_Points(s.n) : Job_Overlap(s.n), s.fits);
      EXPECT_EQ(s.points ? Run_Dimensions.MaxPOINT : Run_Dimensions.MaxOVERL, s.after);
    }
  }
  Run_Dimensions = Run_Dimensions_Type{};
}

TEST(ReadDimensionFile, UnopenableFileGivesTheOpeningWarning) {
  if (geteuid() == 0) GTEST_SKIP() << "a file without read permission is readable by root";
  Scratch_Dir scratch("dim_locked");
  os::unset_environment("PRAVELIN");
  korv::test::write_file("pravelin.dim", dim_text());
  chmod("pravelin.dim", 0);
  Pane_Capture pane;
  Run_Dimensions.MaxPOINT = 5;
  Read_Dimension_File();
  chmod("pravelin.dim", 0644);
  EXPECT_EQ(Run_Dimensions.MaxPOINT, 70000);
  EXPECT_EQ(Run_Dimensions.MaxOVERL, 2024);
  EXPECT_EQ(pane.lines, (std::vector<std::string>{"=>       WARNING: error opening file pravelin.dim",
                                                  " => Standard dimensions are adopted"}));
}


}  // namespace refine_dimensions_test
