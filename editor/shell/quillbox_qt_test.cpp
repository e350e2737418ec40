// The editor on the Qt backend (a virtual X server, or Qt's off-screen
// platform): the LaMnO3 job opened, its title edited, saved; the window's
// picture is taken after the save and the file holds the new title.  The
// example job run through the built pv2k, reloaded, and pictured.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"
#include "korv_os.h"
#include "korv_test_fifo.h"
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

// act on the first modal widget of kind T, once it is up (every 20 ms a look)
template <class T>
void when_modal(std::function<void(T*)> act) {
  auto* timer = new QTimer();
  GuiQt::pending_timers().push_back(timer);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
    if (w == nullptr) return;
    timer->stop();
    act(w);
  });
  timer->start(20);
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

// Save As starts in the folder of the last file dialog (the settings' at
// start-up): a bare name typed there is saved in the folder it shows.
TEST_F(GuiQt, QuillboxSaveAsStartsInTheLastFolder) {
  Editor_Scratch s;
  namespace fs = std::filesystem;
  s.copy("lamno3.pcr");
  const fs::path earlier = s.dir / "earlier session";
  fs::create_directories(earlier);
  s.settings("  LastDirectory = " + earlier.string() + "\n");
  QString shown;
  when_modal<QFileDialog>([&shown](QFileDialog* d) {
    shown = d->directory().absolutePath();
    if (QLineEdit* edit = d->findChild<QLineEdit*>("fileNameEdit")) edit->setText("bare_copy");
    static_cast<QDialog*>(d)->accept();
  });
  qt_test_post(gui::MessageKind::Command, 40009);
  qt_test_post(gui::MessageKind::Command, 40005);
  EXPECT_EQ(Editor_Main({"lamno3"}, QUILLBOX_RESOURCES), 0);
  EXPECT_EQ(fs::path(shown.toStdString()), fs::weakly_canonical(earlier));
  EXPECT_TRUE(fs::exists(earlier / "bare_copy.pcr"));
  EXPECT_FALSE(fs::exists(s.dir / "bare_copy.pcr"));
}

TEST_F(GuiQt, QuillboxRunsPv2kOnTheExampleAndReloadsItsJob) {
  Editor_Scratch s;
  namespace fs = std::filesystem;
  const fs::path example = fs::path(KORV_SOURCE_DIR) / "examples" / "quillbox";
  fs::copy_file(example / "lamno3.pcr", s.dir / "lamno3.pcr");
  // the data beside the job under the name the run looks for: no file dialog
  fs::copy_file(example / "LaMnO3_50k.gsas", s.dir / "lamno3.dat");
  s.settings(std::string("Pravelin = ") + PV2K_EXE + "\n");
  Start_Process = Default_Process_Starter();
  const std::string picture = scratch(".png");
  // the question after the run, answered Yes
  std::string asked;
  when_modal<QMessageBox>([&asked](QMessageBox* box) {
    asked = box->text().toStdString();
    if (QAbstractButton* yes = box->button(QMessageBox::Yes))
      yes->click();
    else
      box->reject();
  });
  bool snapped = false;
  std::string title;
  Job_Dialogs.Output = [&] {
    gui::pause_serving(300);
    snapped = gui::gui_backend().snapshot(0, picture);
    title = refine::Job.Options.Title;
  };
  qt_test_post(gui::MessageKind::Command, 40013);
  qt_test_post(gui::MessageKind::PushButton, 1008, 181);
  qt_test_post(gui::MessageKind::Command, 40005);
  EXPECT_EQ(Editor_Main({"lamno3"}, QUILLBOX_RESOURCES), 0);
  EXPECT_EQ(asked, "Re-load PCR File?");
  EXPECT_TRUE(snapped);
  EXPECT_GT(korv::os::file_size(picture), 1000);
  // the run rewrote the job with its chi-square (about 1.5 for this pattern
  // and model) and the editor holds it
  const std::string pcr = s.read("lamno3.pcr");
  const std::string label = "! Current global Chi2 (Bragg contrib.) =";
  const size_t at = pcr.find(label);
  ASSERT_NE(at, std::string::npos) << pcr.substr(0, 300);
  const double chi2 = std::strtod(pcr.c_str() + at + label.size(), nullptr);
  EXPECT_GT(chi2, 1.0);
  EXPECT_LT(chi2, 3.0);
  EXPECT_EQ(title.rfind("COMM LaMnO3 at 50 K", 0), 0u) << title;
  EXPECT_EQ(s.read("lamno3.out").find("ABORTED"), std::string::npos);
  if (const char* keep = std::getenv("QUILLBOX_KEEP_RUN_SNAPSHOT"))
    std::filesystem::copy_file(picture, keep, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(picture);
}

// A FIFO given as the job at start-up (it hung the program in its open):
// refused in a box that names it and why, photographed; the FIFO never
// opened, the program ends on Exit.
TEST_F(GuiQt, QuillboxRefusesAFifoAtStartUpInABox) {
  Editor_Scratch s;
  korv::test::Fifo_Watch fifo(s.dir / "pipe.pcr");
  ASSERT_TRUE(fifo.made());
  const std::string picture = scratch("_fifo.png");
  std::string said;
  bool snapped = false;
  auto* timer = new QTimer();
  pending_timers().push_back(timer);
  QObject::connect(timer, &QTimer::timeout, [timer, &said, &snapped, picture] {
    QMessageBox* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
    if (box == nullptr) return;
    timer->stop();
    said = box->text().toStdString();
    snapped = box->grab().save(QString::fromStdString(picture));
    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
      ok->click();
    else if (!box->buttons().isEmpty())
      box->buttons().front()->click();
  });
  timer->start(20);
  qt_test_post(gui::MessageKind::Command, 40005);
  Editor_Main({"pipe"}, QUILLBOX_RESOURCES);
  EXPECT_NE(said.find("pipe.pcr cannot be read: a FIFO, not a regular file"), std::string::npos) << said;
  EXPECT_FALSE(fifo.opened());
  ASSERT_TRUE(snapped);
  // The box's text and its button on the picture.
  const auto [dark, low] = count_dark_pixels(picture, 0);
  EXPECT_GT(dark, 300) << picture;
  keep_snapshot(picture, "QUILLBOX_KEEP_FIFO_SNAPSHOT");
}

}  // namespace quillbox_qt_test
}  // namespace quillbox
