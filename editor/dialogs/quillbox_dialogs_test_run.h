// The run that the job dialogs' tests share: the program on lamno3.pcr with
// this folder's dialogs installed; button 1008 (whose slot the test takes)
// first lets the test change the model and keep it as it was before the
// dialogs, then the buttons that open the dialog, the script, and the end.
#pragma once

#include <functional>
#include <string>

#include "quillbox_job_dialogs.h"
#include "quillbox_test_session.h"
#include "refine_job_model.h"

namespace quillbox::test {

// opening: e.g. "button 1004\nbutton 1022\n"; closing: what ends the
// dialogs after the script (e.g. "button 2\n" for a sub-dialog left open).
inline std::string Dialog_Test_Run(Editor_Scratch& s, const std::string& opening, const std::string& script,
                                   const std::string& closing, const std::function<void()>& set,
                                   refine::Job_Model_Type* before) {
  s.copy("lamno3.pcr");
  Install_Job_Dialogs();
  Job_Dialogs.Output = [set, before] {
    if (set) set();
    if (before) *before = refine::Job;
  };
  return s.run("button 1008\n" + opening + script + closing + "close\nanswer no\n", {"lamno3"});
}

}  // namespace quillbox::test
