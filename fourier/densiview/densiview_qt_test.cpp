// The front end on the Qt backend (a virtual X server, or Qt's off-screen
// platform) with the bundled NaCl job: fourier runs in process, the map
// comes up in Contour 2D; with the atoms and the legend on, the picture
// must show the level colours of Set #1 and the atom discs; the isosurface must not be
// blank.  The pictures are kept for a look when DENSIVIEW_KEEP_SNAPSHOT
// names a prefix.
#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "densiview_shell.h"
#include "densiview_window.h"
#include "fourier_driver.h"
#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"
#include "korv_os.h"

namespace korv::gui {
namespace densiview_qt_test {

namespace fs = std::filesystem;

void qt_command(int command) {
  Message m;
  m.kind = MessageKind::Command;
  m.value1 = command;
  post_message(m);
}

// Answers the first open message box with its second button (No).
bool answer_box() {
  for (int id = 1; id < 40; ++id) {
    const WindowRecord* w = find_window(id);
    if (w == nullptr || w->kind != WindowKind::MessageBox) continue;
    Message m;
    m.kind = MessageKind::PushButton;
    m.window = id;
    m.value1 = 2;
    post_message(m);
    return true;
  }
  return false;
}

// Pixels of each Set #1 level colour and of the atom discs (palette 16, 128, 192).
struct Picture_Count {
  int level_colours_seen = 0;
  int disc_pixels = 0;
  int lit_pixels = 0;  // anything but the black background
};

Picture_Count count_picture(const std::string& path) {
  QImage img(QString::fromStdString(path));
  img = img.convertToFormat(QImage::Format_RGB32);
  std::set<int> levels;
  for (int k = 1; k <= 20; ++k) levels.insert(densiview::Set_Colour(1, k));
  std::set<int> seen;
  const std::set<int> discs = {palette_colour(16), palette_colour(128), palette_colour(192)};
  Picture_Count c;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y);
      const int rgb = rgb_colour(qRed(p), qGreen(p), qBlue(p));
      if (levels.count(rgb)) seen.insert(rgb);
      if (discs.count(rgb)) ++c.disc_pixels;
      if (rgb != 0) ++c.lit_pixels;
    }
  c.level_colours_seen = static_cast<int>(seen.size());
  return c;
}

TEST_F(GuiQt, DensiviewShowsTheNaClMapAndItsIsosurface) {
  const fs::path dir = fs::current_path() / "densiview_qt";
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* f : {"nacl.inp", "nacl.fou"}) fs::copy_file(fs::path(DENSIVIEW_EXAMPLES) / f, dir / f);
  const std::string home = korv::os::current_directory();
  ASSERT_TRUE(korv::os::change_directory(dir.string()));
  densiview::Start_Fourier = [](const std::vector<std::string>& args, std::string&) {
    fourier::Fourier_Job job;
    return fourier::Run_Fourier({args.at(1)}, job);
  };
  const std::string contour_shot = scratch("_contour.png"), iso_shot = scratch("_iso.png"),
                    surface_shot = scratch("_surface.png");
  // The steps, one a timer tick once the previous one has shown.
  int step = 0;
  bool contour_seen = false, iso_seen = false, surface_seen = false;
  auto* timer = new QTimer();
  QObject::connect(timer, &QTimer::timeout, [&, timer] {
    if (answer_box()) return;
    const Toolbar* bar = find_toolbar(0, 1);
    if (bar == nullptr || bar->id != 30102) return;
    switch (step++) {
      case 0: qt_command(densiview::cmd_atoms); break;  // its box asks for peaks: No
      case 1: qt_command(densiview::cmd_legends); break;
      case 2:
        pause_serving(300);
        contour_seen = gui_backend().snapshot(0, contour_shot);
        qt_command(densiview::cmd_atoms);  // off again: Contour 3D is refused with the atoms on
        qt_command(densiview::cmd_surface);
        break;
      case 3: break;
      case 4:
        pause_serving(300);
        surface_seen = gui_backend().snapshot(0, surface_shot);
        qt_command(densiview::cmd_isosurface);
        break;
      case 5: break;
      case 6:
        pause_serving(300);
        iso_seen = gui_backend().snapshot(0, iso_shot);
        qt_command(densiview::cmd_leave);
        qt_command(densiview::cmd_quit);
        timer->stop();
        timer->deleteLater();
        break;
      default: break;
    }
  });
  timer->start(150);
  EXPECT_EQ(densiview::Densiview_Main({"nacl.inp"}, DENSIVIEW_RESOURCES), 0);
  korv::os::change_directory(home);
  densiview::Start_Fourier = densiview::Default_Fourier_Starter();
  ASSERT_TRUE(contour_seen);
  ASSERT_TRUE(iso_seen);
  ASSERT_TRUE(surface_seen);
  const Picture_Count contour = count_picture(contour_shot), iso = count_picture(iso_shot),
                      surface = count_picture(surface_shot);
  EXPECT_GE(contour.level_colours_seen, 10);  // most of the 20 levels drawn in their own colours
  EXPECT_GT(contour.disc_pixels, 2000);      // Na and Cl discs (15 pixels across), several images
  EXPECT_GT(iso.lit_pixels, 5000);           // the surfaces around the two sites
  EXPECT_GT(surface.lit_pixels, 20000);      // the 3-D surface's facets
  if (const char* keep = std::getenv("DENSIVIEW_KEEP_SNAPSHOT")) {
    fs::copy_file(contour_shot, std::string(keep) + "_contour.png", fs::copy_options::overwrite_existing);
    fs::copy_file(iso_shot, std::string(keep) + "_iso.png", fs::copy_options::overwrite_existing);
    fs::copy_file(surface_shot, std::string(keep) + "_surface.png", fs::copy_options::overwrite_existing);
  }
  fs::remove(contour_shot);
  fs::remove(iso_shot);
  fs::remove(surface_shot);
}

}  // namespace densiview_qt_test
}  // namespace korv::gui
