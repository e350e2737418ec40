// The ranges of the dialogs' fields in words and their refusals, the
// lines a save refuses for a value written as stars, and a save of the
// LaMnO3 job with a cell too wide for its field (written whole) and with one
// that is no finite number (refused, the file as it was).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "quillbox_files.h"
#include "quillbox_test_session.h"
#include "quillbox_value_ranges.h"

namespace quillbox {
namespace quillbox_value_ranges_test {

using test::count_of;
using test::Editor_Scratch;

TEST(QuillboxValueRanges, RefusalsNameTheFieldTheValueAndTheRange) {
  const Value_Range lambda{0.0, 50.0, false, true}, two_theta{0.0, 360.0}, cell{0.0, 10000.0, false, false};
  struct Case {
    const char* field;
    double value;
    Value_Range range;
    const char* refusal;
  };
  const Case cases[] = {
      {"Lambda 1", 1.5406, lambda, ""},
      {"Lambda 1", 50.0, lambda, ""},
      {"Lambda 1", 0.0, lambda, "Lambda 1 = 0: it must be above 0 and at most 50."},
      {"Lambda 1", -1.0, lambda, "Lambda 1 = -1: it must be above 0 and at most 50."},
      {"Theta_min", 400.0, two_theta, "Theta_min = 400: it must be from 0 to 360."},
      {"Theta_min", 0.0, two_theta, ""},
      {"Step", 1e15, lambda, "Step = 1e+15: it must be above 0 and at most 50."},
      {"a", 1234567.5, cell, "a = 1234567.5: it must be above 0 and below 10000."},
      {"a", 10000.0, cell, "a = 10000: it must be above 0 and below 10000."},
      {"X of atom 3", std::nan(""), cell, "X of atom 3 is not a number."},
      {"X of atom 3", INFINITY, cell, "X of atom 3 is not a finite number."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
    EXPECT_EQ(Range_Refusal(c.field, c.value, c.range), c.refusal);
  }
  EXPECT_EQ(Range_Words({-1000.0, 1000.0, false, false}), "above -1000 and below 1000");
  EXPECT_EQ(Range_Words({0.0, 1.0, true, false}), "at least 0 and below 1");
  EXPECT_EQ(Range_Refusal("Scale", -1.0, {0.0, INFINITY}), "Scale = -1: it must be at least 0.");
  EXPECT_EQ(Range_Refusal("Scale", INFINITY, {0.0, INFINITY}), "Scale is not a finite number.");
  EXPECT_EQ(Range_Refusal("Overall B-factor", -INFINITY, {-INFINITY, INFINITY}),
            "Overall B-factor is not a finite number.");
  EXPECT_EQ(Range_Refusal("Overall B-factor", -3.5, {-INFINITY, INFINITY}), "");
}

TEST(QuillboxValueRanges, StarsAndValuesNotFiniteAreLookedForInTheValuesLinesOnly) {
  using Lines = std::vector<std::string>;
  struct Case {
    Lines lines;
    size_t first;
  };
  const Case cases[] = {
      {{"COMM a ** title", "! Chi**2 in a comment", "   5.740000   7.665000"}, 0},
      {{"COMM LaMnO3", "***********   7.665000   5.545000", "  1.0 2.0"}, 2},
      {{"COMM LaMnO3", "   0.50000**********", "*****"}, 2},
      {{"COMM LaMnO3", "COMMANDS", "GEN **", "END COMMANDS", "  1.0 *********"}, 5},
      {{"COMM LaMnO3", "  # ** kept", "La1 La 0.04820"}, 0},
      {{"COMM LaMnO3", "  0.0   0.0 Infinity    0.0"}, 2},
      {{"COMM LaMnO3", "-Infinity       0.0", "NaN"}, 2},
      {{"COMM LaMnO3", "  1.0 NaN"}, 2},
      {{"COMM LaMnO3", "Infant 1.0", "! NaN"}, 0},
  };
  for (size_t k = 0; k < std::size(cases); ++k) EXPECT_EQ(First_Unreadable_Line(cases[k].lines), cases[k].first) << k;
}

TEST(QuillboxValueRanges, AValueTooWideForItsFieldIsWrittenWholeAndReadsBack) {
  // the cell's a in (f11.6): 1234567.5 would be eleven stars.  Stored by a
  // dialog, it is saved whole after a blank, and the file reads back with it
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  Job_Dialogs.General = [] { refine::Job.Patterns(1).Phase(1).Cell_Par(1) = 1234567.5f; };
  std::string log = s.run("button 1002\nmenu 40008\nclose\n", {"lamno3"});
  EXPECT_EQ(count_of(log, "do not fit the control file"), 0) << log;
  const std::string saved = s.read("lamno3.pcr");
  EXPECT_EQ(saved.find("****"), std::string::npos) << saved;
  EXPECT_NE(saved.find(" 1234567.5"), std::string::npos) << saved;
  Job_Dialogs.General = {};
  refine::Job.Patterns(1).Phase(1).Cell_Par(1) = 5.74f;
  log = s.run("close\n", {"lamno3"});
  EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  EXPECT_FLOAT_EQ(refine::Job.Patterns(1).Phase(1).Cell_Par(1), 1234567.5f);
  EXPECT_FLOAT_EQ(refine::Job.Patterns(1).Phase(1).Cell_Par(2), 7.665f);
}

TEST(QuillboxValueRanges, ADialogsValueThatIsNoFiniteNumberIsUndoneAndNeverSaved) {
  // stored by a dialog, it is undone with a box naming the line and its
  // fields; the file saved is the file as it was
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  const std::string file = test::Saved_Unedited_Text(s.read("lamno3.pcr"), "lamno3.pcr");
  refine::Job_Model_Type before;
  Job_Dialogs.General = [&before] {
    before = refine::Job;
    refine::Job.Patterns(1).Phase(1).Cell_Par(1) = INFINITY;
  };
  const std::string log = s.run("button 1002\nanswer ok\nmenu 40008\nclose\n", {"lamno3"});
  Job_Dialogs.General = {};
  EXPECT_EQ(count_of(log, "The values given do not fit the control file: the line under \\\"!     a          b         c"
                          "        alpha      beta       gamma      #Cell Info\\\" holds a value too wide for its "
                          "field or no finite number.\\nThe dialog's changes are undone."),
            1)
      << log;
  EXPECT_TRUE(refine::Job == before);
  EXPECT_EQ(s.read("lamno3.pcr"), file);
  // the save itself refuses such a job
  refine::Job.Patterns(1).Phase(1).Cell_Par(1) = INFINITY;
  std::string text, reason;
  EXPECT_FALSE(Job_File_Text(text, reason));
  EXPECT_NE(reason.find("#Cell Info\" holds a value too wide"), std::string::npos) << reason;
  refine::Job.Patterns(1).Phase(1).Cell_Par(1) = 5.74f;
  EXPECT_TRUE(Unwritable_Value_Line().empty());
}

}  // namespace quillbox_value_ranges_test
}  // namespace quillbox
