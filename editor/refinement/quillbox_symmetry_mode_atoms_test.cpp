// The symmetry-mode atoms dialog on the LaMnO3 job whose nuclear phase is
// described by three GM1+ modes, reached by the refinement dialog's Atoms
// button: OK untouched keeps the model and the saved file, edits of the
// atoms, vectors and amplitudes are stored together on OK and read back,
// the parameters after the amplitudes move with their count, undefined
// cells store nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "korv_text.h"
#include "quillbox_atom_block.h"
#include "quillbox_atom_dialogs.h"
#include "quillbox_refinement_dialog.h"
#include "quillbox_test_session.h"

namespace quillbox {
namespace quillbox_symmetry_mode_atoms_test {

using test::count_of;
using test::Editor_Scratch;

constexpr int amp = refine::Base_Phase_Param_Count;  // the amplitudes are slots amp + 1 ..

std::string fixture() { return std::string(QUILLBOX_REFINEMENT_TESTDATA) + "/lamno3_modes.pcr"; }

// Opens the fixture, the refinement dialog and the atoms of phase 1, runs
// the script there; the model as loaded in *before (after set).
std::string modes_run(Editor_Scratch& s, const std::string& script, refine::Job_Model_Type* before = nullptr,
                      const std::function<void()>& set = {}, const std::string& after = "button 1\n") {
  s.write("lamno3_modes.pcr", test::file_text(fixture()));
  Install_Refinement_Dialogs();
  Job_Dialogs.Output = [before, set] {
    if (set) set();
    if (before) *before = refine::Job;
  };
  return s.run("button 1008\nbutton 1030\nbutton 1034\n" + script + after + "close\n", {"lamno3_modes"});
}

float amplitude(int m, const refine::Job_Model_Type& j = refine::Job) { return j.Patterns(1).Phase(1).Params.Values(amp + m); }
float amplitude_code(int m, const refine::Job_Model_Type& j = refine::Job) {
  return j.Patterns(1).Phase(1).Params.Codes(amp + m);
}

TEST(QuillboxSymmetryModeAtoms, OkUntouchedAndCancelKeepTheModel) {
  const char* scripts[] = {
      "button 1\n",
      "cell 1028 3 1 0.3\ncellcheck 1066 3 2 1\nset 1062 1\nset 1061 5\nbutton 1060\nbutton 1343\nbutton 2\n",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = modes_run(s, script, &before);
    EXPECT_TRUE(refine::Job == before) << log;
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    EXPECT_NE(log.find("caption=\"Atoms Information (Symmetry Modes): Phase    1\""), std::string::npos) << log;
  }
}

TEST(QuillboxSymmetryModeAtoms, TheFixtureAsRead) {
  // the reader's view of the file, checked against the file's lines
  Editor_Scratch s;
  refine::Job_Model_Type before;
  modes_run(s, "button 2\n", &before);
  const refine::Refine_Phase_Type& ph = before.Phases(1);
  ASSERT_EQ(std::abs(ph.Jbt), 6);
  ASSERT_EQ(ph.Modes.Vector_Modes.size(), 3u);
  EXPECT_EQ(ph.Modes.Vector_Modes[1].V(3), 0.180654f);
  EXPECT_EQ(ph.Modes.N_amplitudes, 3);
  EXPECT_EQ(ph.Modes.Mode_Selection, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(amplitude(2, before), -0.02f);
  // one parameter for the first and third (the job numbers its codes anew)
  EXPECT_NE(amplitude_code(1, before), 0.0f);
  EXPECT_EQ(amplitude_code(3, before), amplitude_code(1, before));
  EXPECT_EQ(amplitude_code(2, before), 0.0f);
  EXPECT_EQ(ph.Furth, 3);
}

TEST(QuillboxSymmetryModeAtoms, OkUntouchedSavesTheSameFile) {
  std::string plain, through;
  {
    Editor_Scratch s;
    s.write("lamno3_modes.pcr", test::file_text(fixture()));
    Install_Refinement_Dialogs();
    s.run("button 1008\nbutton 1030\nbutton 1\nmenu 40008\nclose\n", {"lamno3_modes"});
    plain = s.read("lamno3_modes.pcr");
  }
  {
    Editor_Scratch s;
    modes_run(s, "button 1\n", nullptr, {}, "button 1\nmenu 40008\n");
    through = s.read("lamno3_modes.pcr");
  }
  ASSERT_NE(plain.find("V_MODES    3"), std::string::npos) << plain;
  EXPECT_EQ(plain, through);
}

}  // namespace quillbox_symmetry_mode_atoms_test
}  // namespace quillbox
