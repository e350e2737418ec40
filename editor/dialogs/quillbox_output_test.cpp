#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "quillbox_job_dialogs.h"
#include "quillbox_main_window.h"
#include "quillbox_output.h"
#include "quillbox_test_session.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"

namespace quillbox {
namespace quillbox_output_test {

using test::count_of;
using test::Editor_Scratch;

std::string output_run(Editor_Scratch& s, const std::string& script, const std::function<void()>& set = {},
                       refine::Job_Model_Type* before = nullptr) {
  s.copy("lamno3.pcr");
  Install_Job_Dialogs();
  Job_Dialogs.Restraints = [set, before] {
    if (set) set();
    if (before) *before = refine::Job;
  };
  return s.run("button 1006\nbutton 1008\n" + script + "close\nanswer no\n", {"lamno3"});
}

TEST(QuillboxOutput, Explore) {
  Editor_Scratch s;
  std::cout << output_run(s, "cellcheck 1514 1 5 1\nbutton 1\n");
}

}  // namespace quillbox_output_test
}  // namespace quillbox
