// The editor on the Qt backend (a virtual X server, or Qt's off-screen
// platform): the LaMnO3 job opened, its title edited, saved; the window's
// picture is taken after the save and the file holds the new title.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"
#include "korv_os.h"
#include "quillbox_test_session.h"
#include "refine_job_model.h"

namespace quillbox {
namespace quillbox_qt_test {

using test::Editor_Scratch;
using korv::gui::GuiQt;
namespace gui = korv::gui;

void qt_test_post(gui::MessageKind kind, int value, int dialog = 0) {
  gui::Message m;
  m.kind = kind;
  m.value1 = value;
  m.dialog = dialog;
  gui::post_message(m);
}

TEST_F(GuiQt, QuillboxOpensEditsAndSavesTheLaMnO3Job) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  const std::string picture = scratch(".png");
  Job_Dialogs.General = [] { korv::set_text(refine::Job.Options.Title, "COMM LaMnO3 edited on the Qt backend"); };
  bool snapped = false;
  std::string status;
  Job_Dialogs.Output = [&] {
    gui::pause_serving(300);
    snapped = gui::gui_backend().snapshot(0, picture);
    if (const gui::WindowRecord* w = gui::find_window(0))
      for (const std::string& t : w->status.texts) status += t + "|";
  };
  qt_test_post(gui::MessageKind::PushButton, 1002, 181);
  qt_test_post(gui::MessageKind::Command, 40008);
  qt_test_post(gui::MessageKind::PushButton, 1008, 181);
  qt_test_post(gui::MessageKind::Command, 40005);
  EXPECT_EQ(Editor_Main({"lamno3"}, QUILLBOX_RESOURCES), 0);
  EXPECT_TRUE(snapped);
  EXPECT_GT(korv::os::file_size(picture), 1000);
  EXPECT_EQ(status.rfind("lamno3|Profiles:  1|Phases:  2|", 0), 0u) << status;
  const std::string saved = s.read("lamno3.pcr");
  EXPECT_EQ(saved.rfind("COMM LaMnO3 edited on the Qt backend\n", 0), 0u) << saved.substr(0, 200);
  if (const char* keep = std::getenv("QUILLBOX_KEEP_SNAPSHOT"))
    std::filesystem::copy_file(picture, keep, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(picture);
}

}  // namespace quillbox_qt_test
}  // namespace quillbox
