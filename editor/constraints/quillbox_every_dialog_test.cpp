// Every dialog of the refinement and constraints part, opened on the bundled
// control files and closed with OK untouched, leaves the job as it was read;
// and the atoms dialog of each kind of phase.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "korv_gui.h"
#include "quillbox_atom_dialogs.h"
#include "quillbox_background.h"
#include "quillbox_constraints.h"
#include "quillbox_further.h"
#include "quillbox_hkl_shifts.h"
#include "quillbox_instrument.h"
#include "quillbox_intensities.h"
#include "quillbox_profile.h"
#include "quillbox_size_strain.h"
#include "quillbox_refinement_dialog.h"
#include "quillbox_restraints.h"
#include "quillbox_small_dialogs.h"
#include "quillbox_test_session.h"
#include "refine_dimensions.h"

namespace quillbox {
namespace quillbox_every_dialog_test {

using test::Editor_Scratch;
namespace fs = std::filesystem;
namespace gui = korv::gui;

// The dialog run with its OK already waiting.
void ok_on(int dialog, const std::function<void()>& run) {
  // The press is queued before the dialog starts, so the dialog's own wait loop finds it without
  // anyone at the screen. Button 1 is the one that stores and closes, as in Restraints_Dialog.
  gui::Message m;
  m.kind = gui::MessageKind::PushButton;
  m.value1 = 1;
  m.dialog = dialog;
  gui::post_message(m);
  run();
  // A press that the dialog did not take would otherwise stay queued and reach the next dialog
  // opened.
  gui::clear_messages();
}

// Opens every dialog on the job in memory; returns how many were opened.
int open_every_dialog() {
  int opened = 0;
  auto count = [&](int dialog, const std::function<void()>& run) {
    ok_on(dialog, run);
    ++opened;
  };
  // The declared counts are capped by what the job holds, so the 1-based indexes below stay inside
  // the lists.
  const int npatt = std::min(refine::Run_Dimensions.NPATT, refine::Job.Patterns.size());
  const int nph = std::min(refine::Job.Options.Nph, refine::Job.Phases.size());
  count(104, Refinement_Dialog);
  for (int p = 1; p <= npatt; ++p) {
    const int nba = Signed_Nba(p);
    // The two tests share out the values: 2 and above or -6 and below open 127; -5 to -3 and -1 to
    // 1 open 128; -2 opens neither.
    if (nba >= 2 || nba <= -6) count(127, [p] { Background_Points_Dialog(p); });
    if (nba != -2 && nba > -6 && nba < 2) count(128, [p] { Background_Coefficients_Dialog(p); });
    count(131, [p] { Instrument_Params_Dialog(p); });
    count(132, [p] { Microabsorption_Dialog(p); });
  }
  for (int f = 1; f <= nph; ++f) {
    // Only the size of Jbt picks the atoms dialog, so -1 acts as 1. A value such as 3 or 6 opens
    // none here, but the dialogs after these still run for the phase.
    const int jbt = std::abs(refine::Job.Phases(f).Jbt);
    if (jbt == 0 || jbt == 2) count(174, [f] { Crystal_Atoms_Dialog(f); });
    if (jbt == 1) count(178, [f] { Magnetic_Atoms_Dialog(f); });
    if (jbt == 5) count(183, [f] { Conical_Atoms_Dialog(f); });
    if (jbt == 10) count(185, [f] { Nuclear_Magnetic_Atoms_Dialog(f); });
    if (jbt == 15) count(189, [f] { Modulated_Atoms_Dialog(f); });
    count(170, [f] { Kvectors_Dialog(f); });
    for (int p = 1; p <= npatt; ++p) {
      count(199, [f, p] { HKL_Shifts_Dialog(f, p); });
      count(194, [f, p] { Integrated_Intensities_Dialog(f, p); });
      count(200, [f, p] { Profile_Params_Dialog(f, p); });
      count(198, [f, p] { Size_Strain_Dialog(f, p); });
      if (jbt == 4) count(172, [f, p] { Further_Params_Dialog(f, p); });
    }
  }
  count(129, Constraints_Dialog);
  count(139, Restraints_Dialog);
  return opened;
}

TEST(QuillboxEveryDialog, OkUntouchedLeavesEveryBundledJobAsItWasRead) {
  // the bundled jobs the editor opens (with their data files beside them)
  const char* jobs[] = {"examples/lamno3/lamno3.pcr",
                        "examples/lamno3/lamno3_multi.pcr",
                        "examples/lamno3/lamno3_match.pcr",
                        "editor/shell/testdata/lamno3_minus_k.pcr",
                        "refine/console/testdata/fap_first.pcr",
                        "refine/console/testdata/lamno3_sx_perturbed.pcr",
                        "refine/console/testdata/nac_tof.pcr",
                        "refine/console/testdata/ni_flipping_perturbed.pcr",
                        "refine/console/testdata/si_energy.pcr",
                        "refine/control_file/testdata/phase_profile_hkl.pcr",
                        "refine/control_file/testdata/phase_lamno3_magnetic.pcr",
                        "refine/run/testdata/setup_fluorapatite.pcr"};
  for (const char* job : jobs) {
    SCOPED_TRACE(job);
    Editor_Scratch s;
    const fs::path source = fs::path(KORV_SOURCE_DIR) / job;
    // The job's whole directory is copied, not just the job, so that the data files it needs lie
    // beside it; files of 4000000 bytes or more are left out.
    for (const auto& e : fs::directory_iterator(source.parent_path()))
      if (e.is_regular_file() && e.file_size() < 4000000)
        fs::copy_file(e.path(), s.dir / e.path().filename(), fs::copy_options::overwrite_existing);
    refine::Job_Model_Type before;
    int opened = 0;
    bool loaded = false;
    Job_Dialogs.Output = [&] {
      loaded = true;
      before = refine::Job;
      opened = open_every_dialog();
      // the one value an untouched OK changes: the crystal atoms dialog
      // shows an anisotropic atom's B as 0 and stores what it shows
      for (int f = 1, first = 0; f <= refine::Job.Options.Nph && f <= before.Phases.size(); ++f) {
        // Atoms is one list over all phases, and first counts the atoms of the phases before f:
        // with 3 atoms in phase 1 and 2 in phase 2, phase 2 covers atoms 4 and 5.
        const int jbt = std::abs(before.Phases(f).Jbt);
        for (int i = first + 1; i <= first + before.Phases(f).Nat && i <= before.Atoms.size(); ++i)
          if ((jbt == 0 || jbt == 2) && before.Atoms(i).N_t == 2) before.Atoms(i).Values(4) = before.Atoms(i).Codes(4) = 0.0f;
        first += before.Phases(f).Nat;
      }
    };
    const std::string log = s.run("button 1008\nclose\n", {source.stem().string()});
    // The snapshot and the dialogs run only inside the Output hook. If the hook were never called,
    // the comparison below would say nothing about the dialogs.
    ASSERT_TRUE(loaded) << log;
    // With one pattern and no phase at most six open: 104, one background dialog, 131, 132, 129
    // and 139. Seven therefore asks for a phase or a further pattern.
    EXPECT_GE(opened, 7);
    EXPECT_TRUE(refine::Job == before) << log.substr(0, 3000);
    EXPECT_EQ(test::count_of(log, "\nbox "), 0) << log;
  }
}

TEST(QuillboxEveryDialog, TheAtomsButtonOfEachKindOfPhase) {
  // Values 1, 2 and 4 come with both signs because the sign must not change the dialog chosen; 3,
  // 5, 10, 15 and 16 expect none of the four captions below.
  for (int jbt : {0, 1, -1, 2, -2, 3, 4, -4, 5, 6, 10, 15, 16}) {
    SCOPED_TRACE(jbt);
    Editor_Scratch s;
    s.copy("lamno3.pcr");
    refine::Job_Model_Type before;
    std::string dialogs;
    Job_Dialogs.Output = [&] {
      // Jbt is set before the snapshot is taken, so the comparison sees only what the dialogs
      // change.
      refine::Job.Phases(1).Jbt = jbt;
      before = refine::Job;
      // The dialog is opened three times, with the waiting OK addressed to a different dialog each
      // time, so the caption that fits Jbt is expected three times.
      ok_on(174, [] { Open_Atoms_Dialog(1); });
      ok_on(178, [] { Open_Atoms_Dialog(1); });
      ok_on(115, [] { Open_Atoms_Dialog(1); });
    };
    const std::string log = s.run("button 1008\nclose\n", {"lamno3"});
    EXPECT_TRUE(refine::Job == before);
    const int a = std::abs(jbt);
    // The conditional binds more loosely than the comparisons: this reads as 3 when a is 0 or 2,
    // otherwise 0.
    EXPECT_EQ(test::count_of(log, "id=174 caption=\"Atoms Information: Phase 1\""), a == 0 || a == 2 ? 3 : 0) << log;
    EXPECT_EQ(test::count_of(log, "id=178 caption=\"Atoms Information: Phase 1\""), a == 1 ? 3 : 0) << log;
    EXPECT_EQ(test::count_of(log, "id=167 caption=\"Atoms Information: Phase 1\""), a == 4 ? 3 : 0) << log;
    EXPECT_EQ(test::count_of(log, "id=115 caption=\"Atoms Information (Symmetry Modes): Phase    1\""), a == 6 ? 3 : 0)
        << log;
  }
}

}  // namespace quillbox_every_dialog_test
}  // namespace quillbox
