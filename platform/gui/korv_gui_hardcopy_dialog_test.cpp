// The hardcopy-options dialog on the recording backend, answered by the
// script's `hardcopy` lines, buttons and boxes.
#include "korv_gui_hardcopy_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_gui_recording_test_fixture.h"

namespace korv::gui {
namespace korv_gui_hardcopy_dialog_test {

using HardcopyDialog = fixture::Recording_Test;

TEST_F(HardcopyDialog, ScriptAnswersGiveTheRequest) {
  const std::vector<HardcopyDevice> ps_wmf = {HardcopyDevice::PostScript, HardcopyDevice::Wmf};
  struct Case {
    const char* script;
    std::vector<HardcopyDevice> devices;
    bool ok;
    HardcopyDevice device;
    const char* path;
    float width, height;
    bool landscape, swap;
    const char* logged;  // a line the log must have ("" none)
  };
  // The dialog starts with PostScript, "start.ps", 297 x 210 mm, landscape, no exchange.
  const Case cases[] = {
      {"hardcopy plot.pdf 200x100mm portrait swap-black-white\n", {}, true, HardcopyDevice::Pdf, "plot.pdf", 200, 100,
       false, true, "<< hardcopy plot.pdf 200x100mm portrait swap-black-white"},
      // The device's extension appended; a device word chooses the device.
      {"hardcopy plot\n", ps_wmf, true, HardcopyDevice::PostScript, "plot.ps", 297, 210, true, false, ""},
      {"hardcopy plot wmf\n", ps_wmf, true, HardcopyDevice::Wmf, "plot.wmf", 297, 210, true, false, ""},
      {"hardcopy \"my plot\" wmf landscape\n", ps_wmf, true, HardcopyDevice::Wmf, "my plot.wmf", 297, 210, true, false,
       ""},
      // The printer keeps its .ps file; an unknown extension stays with the device chosen.
      {"hardcopy out.ps printer\n", {}, true, HardcopyDevice::Printer, "out.ps", 297, 210, true, false, ""},
      {"hardcopy out.pdf printer\n", {}, true, HardcopyDevice::Printer, "out.pdf", 297, 210, true, false, ""},
      {"hardcopy out.lst\n", ps_wmf, true, HardcopyDevice::PostScript, "out.lst", 297, 210, true, false, ""},
      // Refused with a box, then answered again.
      {"hardcopy x.jpg\nanswer ok\nhardcopy x.wmf\n", ps_wmf, true, HardcopyDevice::Wmf, "x.wmf", 297, 210, true,
       false, "JPEG bitmap files are not offered here:"},
      {"hardcopy x.ps 5x5mm\nanswer ok\nhardcopy x.ps 10x2000mm\n", {}, true, HardcopyDevice::PostScript, "x.ps", 10,
       2000, true, false, "Width and height are millimetres from 10.0 to 2000.0."},
      {"hardcopy x.ps -5x5mm\nanswer ok\nbutton 2\n", {}, false, HardcopyDevice::PostScript, "start.ps", 297, 210, true,
       false, "Width and height are millimetres from 10.0 to 2000.0."},
      {"hardcopy x.ps 210.5x99.25mm\n", {}, true, HardcopyDevice::PostScript, "x.ps", 210.5f, 99.25f, true, false, ""},
      {"hardcopy \"  \"\nanswer ok\nbutton 2\n", {}, false, HardcopyDevice::PostScript, "start.ps", 297, 210, true,
       false, "Name the file of the hardcopy."},
      // A word not understood is a script error; the dialog waits on.
      {"hardcopy x.ps sideways\nbutton 2\n", {}, false, HardcopyDevice::PostScript, "start.ps", 297, 210, true, false,
       "unknown or not offered: sideways"},
      {"hardcopy x.ps hpgl\nhardcopy x.svg\n", {}, true, HardcopyDevice::Svg, "x.svg", 297, 210, true, false,
       "unknown or not offered: hpgl"},
      {"hardcopy x.cgm\n", {}, true, HardcopyDevice::Cgm, "x.cgm", 297, 210, true, false, ""},
      {"hardcopy x.ps pdf\nhardcopy x.ps\n", ps_wmf, true, HardcopyDevice::PostScript, "x.ps", 297, 210, true, false,
       "unknown or not offered: pdf"},
      // Cancel, and closing the dialog, leave the request.
      {"button 2\n", {}, false, HardcopyDevice::PostScript, "start.ps", 297, 210, true, false, ""},
      {"close dialog 32600\n", {}, false, HardcopyDevice::PostScript, "start.ps", 297, 210, true, false, ""},
      // Browse: the save selection's filter pair chooses the device and gives the extension.
      {"button 3\nfile #2 chosen\nbutton 1\n", ps_wmf, true, HardcopyDevice::Wmf, "chosen.wmf", 297, 210, true, false,
       "file-dialog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    start(c.script);
    HardcopyRequest r;
    r.path = "start.ps";
    r.dots_per_mm = 2;
    EXPECT_EQ(hardcopy_options(r, c.devices), c.ok);
    EXPECT_EQ(last_exit_button(), c.ok ? exit_ok : exit_cancel);
    EXPECT_EQ(r.device, c.device);
    EXPECT_EQ(r.path, c.path);
    EXPECT_FLOAT_EQ(r.width_mm, c.width);
    EXPECT_FLOAT_EQ(r.height_mm, c.height);
    EXPECT_EQ(r.landscape, c.landscape);
    EXPECT_EQ(r.swap_black_white, c.swap);
    EXPECT_EQ(r.dots_per_mm, 2);  // not in the dialog: kept
    const std::string log = recording_log();
    if (*c.logged) {
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    EXPECT_FALSE(dialog_loaded(hardcopy_dialog_id));
    finish_gui();
  }
}

TEST_F(HardcopyDialog, AnsweredDialogWritesTheHardcopyAndKeepsTheProgramsDialog) {
  const std::filesystem::path dir = std::filesystem::absolute("hardcopy_dialog_out");
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "page.svg").string();
  std::filesystem::remove(path);
  start("hardcopy \"" + path + "\" 60x40mm portrait\n");  // quoted: the folder has a blank
  DialogRecord mine;
  mine.id = 500;
  ASSERT_TRUE(dialog_load(mine));
  HardcopyRequest r;
  ASSERT_TRUE(hardcopy_options(r));
  EXPECT_EQ(current_dialog(), 500);
  ASSERT_TRUE(hardcopy_begin(r));
  draw_area(0, 0, 1, 1);
  draw_units(0, 0, 1, 1);
  draw_line(0, 0, 1, 1);
  std::string reason;
  ASSERT_TRUE(hardcopy_end(reason)) << reason;
  EXPECT_TRUE(std::filesystem::exists(path));
  const std::string log = recording_log();
  // Portrait: the shorter side across.
  EXPECT_NE(log.find("hardcopy begin svg file=" + path + " 40x60mm portrait"), std::string::npos) << log;
  EXPECT_NE(log.find("hardcopy end ops=1"), std::string::npos) << log;
}

TEST_F(HardcopyDialog, AnswerWithoutTheDialogIsAScriptError) {
  start("hardcopy x.ps\nanswer ok\n");
  EXPECT_EQ(message_box(BoxButtons::Ok, BoxIcon::None, 1, "over", "t"), exit_ok);
  EXPECT_NE(recording_log().find("no hardcopy dialog is shown"), std::string::npos) << recording_log();
  // No device offered: nothing shown.
  HardcopyRequest r;
  EXPECT_FALSE(hardcopy_options(r, {static_cast<HardcopyDevice>(11)}));
  EXPECT_FALSE(dialog_loaded(hardcopy_dialog_id));
}

}  // namespace korv_gui_hardcopy_dialog_test

}  // namespace korv::gui
