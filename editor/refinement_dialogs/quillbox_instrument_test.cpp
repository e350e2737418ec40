// The instrument dialog on the LaMnO3 job (a 2theta pattern) and on the same
// job made a time-of-flight one with profile 10: what is shown, stored on OK
// and refused.
#include <gtest/gtest.h>

#include <string>

#include "quillbox_instrument.h"
#include "quillbox_refinement_dialog.h"
#include "quillbox_test_session.h"

namespace quillbox {
namespace quillbox_instrument_test {

using test::count_of;
using test::Editor_Scratch;

std::string instrument_run(Editor_Scratch& s, const std::string& script, const std::function<void()>& set = {},
                           refine::Job_Model_Type* before = nullptr) {
  s.copy("lamno3.pcr");
  Install_Refinement_Dialogs();
  Install_Refinement_Page_Dialogs();
  Job_Dialogs.Output = [set, before] {
    if (set) set();
    if (before) *before = refine::Job;
  };
  return s.run("button 1008\n" + script + "close\n", {"lamno3"});
}

TEST(QuillboxInstrument, TwoThetaPatternOkUntouchedRefineAllAndARefusal) {
  {
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = instrument_run(s, "button 1030\nbutton 1127\nbutton 1\nbutton 1\n", {}, &before);
    EXPECT_NE(log.find("caption=\"Instrumental Parameters Refinement: Pattern 1 \""), std::string::npos) << log;
    EXPECT_NE(log.find("row 1 \"Coefficients\" \"0.000400\" \"1\" \"0.000000\" \"0\" \"0.000000\" \"0\" \"1.540300\" \"0\""),
              std::string::npos)
        << log;
    EXPECT_TRUE(refine::Job == before);
  }
  {
    Editor_Scratch s;
    instrument_run(s, "button 1030\nbutton 1127\nbutton 1342\nbutton 1\nbutton 1\n");
    const refine::Refine_Pattern_Type& a = refine::Job.Patterns(1);
    EXPECT_EQ(a.Pattern_Codes(1), 11.0f);  // refined before: its number kept
    EXPECT_EQ(a.Pattern_Codes(2), 1.0f);
    EXPECT_EQ(a.Pattern_Codes(9), 1.0f);
  }
  // a refused OK has stored every cell that reads, before the bad one or
  // after it: Cancel then keeps them, and the save writes them
  struct Refused {
    const char* cells;
    int slot;  // the value that reads
    float value;
    const char* line;  // of the file saved
  } refused[] = {
      {"cell 1415 1 1 0.00123\ncell 1415 3 1 x\n", 1, 0.00123f, "  0.00123   11.0"},
      {"cell 1415 1 1 abc\ncell 1415 7 1 1.6\n", 9, 1.6f, "1.600000    0.00"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.cells);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = instrument_run(
        s, std::string("button 1030\nbutton 1127\n") + r.cells + "button 1\nanswer ok\nbutton 2\nbutton 1\nmenu 40008\n", {},
        &before);
    EXPECT_EQ(count_of(log, "Some fields are undefined"), 1) << log;
    refine::Job_Model_Type expected = before;
    expected.Patterns(1).Pattern_Values(r.slot) = r.value;
    EXPECT_TRUE(refine::Job == expected);
    EXPECT_NE(s.read("lamno3.pcr").find(r.line), std::string::npos);
  }
}

TEST(QuillboxInstrument, TimeOfFlightProfileTenShowsTheThermalPart) {
  Editor_Scratch s;
  const std::string log = instrument_run(s,
                                         "button 1030\nbutton 1127\ncell 1415 7 1 145.5\ncell 1416 1 1 2.5\n"
                                         "cellcheck 1416 2 1 1\nbutton 1\nbutton 1\n",
                                         [] {
                                           refine::Job.Patterns(1).Uni = 1;
                                           refine::Job.Patterns(1).Npr = 10;
                                         });
  EXPECT_NE(log.find("columns \"Zero-epithermal\":real(f11.6)"), std::string::npos) << log;
  EXPECT_NE(log.find("\"Epithermal/thermal TOF relation (Hodges)\""), std::string::npos) << log;
  const refine::Refine_Pattern_Type& a = refine::Job.Patterns(1);
  EXPECT_EQ(a.TwoThetaBank, 145.5f);
  EXPECT_EQ(a.Pattern_Values(4), 2.5f);
  EXPECT_EQ(a.Pattern_Codes(4), 1.0f);
  EXPECT_EQ(a.Pattern_Codes(9), 0.0f);  // the bank angle has no code
}

// The dialog is 70 units high (the first group and the buttons, 140 pixels
// at the recording's 2 pixels a unit) unless the pattern is of the TOF
// profile 10, when it is 140 units and shows the thermal part below.
TEST(QuillboxInstrument, HeightOfTheDialogByTheProfile) {
  struct Case {
    int uni, npr;
    const char* size;
  };
  for (const Case& c : {Case{0, 7, " size 1020x140"}, Case{1, 9, " size 1020x140"}, Case{2, 10, " size 1020x140"},
                        Case{1, 10, " size 1020x280"}}) {
    Editor_Scratch s;
    const std::string log = instrument_run(s, "button 1030\nbutton 1127\nbutton 2\nbutton 1\n", [&c] {
      refine::Job.Patterns(1).Uni = c.uni;
      refine::Job.Patterns(1).Npr = c.npr;
    });
    const size_t at = log.find(" id=131 ");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find(c.size), std::string::npos) << c.uni << " " << c.npr << ": " << line;
    for (const char* control : {"group 1050 ", "grid 1416 "}) {
      const size_t c_at = log.find(control, at);
      ASSERT_NE(c_at, std::string::npos) << control << log;
      EXPECT_EQ(log.substr(c_at, log.find('\n', c_at) - c_at).find("hidden"), std::string::npos) << log;
    }
  }
}

}  // namespace quillbox_instrument_test
}  // namespace quillbox
