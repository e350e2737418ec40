// The run that the job dialogs' tests share: the program on lamno3.pcr with
// this folder's dialogs installed; button 1008 (whose slot the test takes)
// first lets the test change the model and keep it as it was before the
// dialogs, then the buttons that open the dialog, the script, and the end.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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

// A move of a dialog's navigation row: picture button, tooltip, and the label
// under it with its caption.
struct Navigation_Move {
  const char *button, *tip, *caption, *text;
};

// Each move in the log is an icon button with its caption under it in dark
// blue (0, 0, 128).
inline void Expect_Icon_Moves_With_Captions(const std::string& log, const std::vector<Navigation_Move>& moves) {
  const std::string dark_blue = " colours=" + std::to_string(0 + 256 * 0 + 65536 * 128) + ",-1";
  for (const Navigation_Move& c : moves) {
    SCOPED_TRACE(c.button);
    const size_t at = log.find(std::string("picture-button ") + c.button + " \"" + c.tip + "\" image \"icon:");
    ASSERT_NE(at, std::string::npos) << log;
    const size_t next = log.find('\n', at) + 1;
    const std::string caption = log.substr(next, log.find('\n', next) - next);
    EXPECT_NE(caption.find(std::string("label ") + c.caption + " \"" + c.text + "\" under " + c.button), std::string::npos)
        << caption;
    EXPECT_NE(caption.find(dark_blue), std::string::npos) << caption;
  }
}

}  // namespace quillbox::test
