// The refinement dialog's boxes and the atom dialogs' counts act on a change
// of their own, not on the focus moving to or from them: a scripted session
// on the LaMnO3 job sets a box or a count, moves the focus to another field
// and back, and each change gives its grid or list state once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "quillbox_atom_dialogs.h"
#include "quillbox_refinement_dialog.h"
#include "quillbox_test_session.h"

namespace quillbox {
namespace quillbox_focus_moves_test {

using test::count_of;
using test::Editor_Scratch;

std::string run(Editor_Scratch& s, const std::string& script, const std::function<void()>& set) {
  s.copy("lamno3.pcr");
  Install_Refinement_Dialogs();
  Job_Dialogs.Output = [set] {
    if (set) set();
  };
  return s.run("button 1008\n" + script + "close\n", {"lamno3"});
}

TEST(QuillboxFocusMoves, BoxesAndCountsActOncePerChange) {
  const struct {
    const char* name;
    std::function<void()> set;
    std::string script;
    std::vector<std::pair<std::string, int>> lines;  // a log line and how often it stands there
  } cases[] = {
      {"micro-absorption box 1344 (X-ray pattern)",
       [] { refine::Job.Patterns(1).Job = 0; },
       "button 1030\nbutton 1126\ncheck 1344 1\ncell 1103 1 1 0.25\ncheck 1344 0\ncheck 1344 1\n"
       "cell 1103 3 1 0.5\nbutton 2\nbutton 2\n",
       {{"dialog-state 3 1103 enabled\n", 2}, {"dialog-state 3 1103 disabled\n", 1}}},
      {"refinement box 1059",
       {},
       "button 1030\ncheck 1059 1\nset 1045 20\ncheck 1059 0\nset 1045 21\nbutton 2\n",
       {{"dialog-state 2 1041 disabled\n", 1}, {"dialog-state 2 1041 enabled\n", 1}}},
      {"crystal atoms count",
       {},
       "button 1030\nbutton 1034\nset 1356 6\ncell 1353 1 6 N6\nset 1356 6\ncell 1353 1 5 N5\nbutton 2\nbutton 2\n",
       {{"grid 3 1353 rows 6\n", 1}}},
      {"conical atoms count (Jbt 5)",
       [] { refine::Job.Phases(1).Jbt = 5; },
       "button 1030\nbutton 1034\nset 1356 5\ncell 1360 1 5 Mn5\nset 1356 5\ncell 1360 1 4 Mn4\nbutton 2\nbutton 2\n",
       {{"grid 3 1360 rows 5\n", 1}, {"grid 3 1440 rows 5\n", 1}}},
      {"nuclear and magnetic atoms count (Jbt 10)",
       [] { refine::Job.Phases(1).Jbt = 10; },
       "button 1030\nbutton 1034\nset 1356 5\ncell 1362 1 5 O5\nset 1356 5\ncell 1362 1 4 O4\nbutton 2\nbutton 2\n",
       {{"grid 3 1362 rows 5\n", 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    const std::string log = run(s, c.script, c.set);
    for (const auto& [line, times] : c.lines) EXPECT_EQ(count_of(log, line), times) << line << log;
  }
}

}  // namespace quillbox_focus_moves_test
}  // namespace quillbox
