#include "korv_gl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMainWindow>
#include <QOpenGLWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"
#include "korv_io_replace.h"
#include "korv_test_shell.h"

namespace korv::gui {
namespace korv_gl_qt_test {

// The output of a command (empty when it cannot run).
std::string gl_qt_command_output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

// One lit red sphere of radius 0.6 on a dark blue ground, in a square view.
void gl_qt_sphere_scene(int width, int height) {
  gl::gl_viewport(0, 0, width, height);
  gl::gl_clear_colour(0.1f, 0.2f, 0.4f, 1.0f);
  gl::gl_clear(gl::colour_buffer_bit | gl::depth_buffer_bit);
  gl::gl_matrix_mode(gl::projection);
  gl::gl_load_identity();
  const double aspect = static_cast<double>(width) / height;
  ASSERT_TRUE(gl::gl_ortho(-aspect, aspect, -1, 1, -10, 10));
  gl::gl_matrix_mode(gl::modelview);
  gl::gl_load_identity();
  gl::gl_enable(gl::depth_test);
  gl::gl_enable(gl::lighting);
  gl::gl_enable(gl::light0);
  const float light_position[4] = {0, 0, 50, 0}, white[4] = {1, 1, 1, 1}, red[4] = {1, 0, 0, 1};
  gl::gl_light(gl::light0, gl::position, light_position);
  gl::gl_light(gl::light0, gl::diffuse, white);
  gl::gl_material(gl::front, gl::ambient_and_diffuse, red);
  gl::glu_sphere(0.6, 32, 16);
}

int gl_qt_red(QRgb p) { return qRed(p); }

TEST_F(GuiQt, GlSphereShowsItsMaterialOnTheClearColour) {
  std::printf("glxinfo: %s\n", gl_qt_command_output("glxinfo -B 2>/dev/null | grep 'OpenGL renderer'").c_str());
  open_main_window(WindowLayout{"GL", 40, 40, 200, 200, 0});
  std::string reason;
  if (!gl::gl_select(0, 0, true, reason)) GTEST_SKIP() << "no GL context: " << reason;
  ASSERT_NO_FATAL_FAILURE(gl_qt_sphere_scene(200, 200));
  gl::gl_swap();
  QOpenGLWidget* view = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* v = w->findChild<QOpenGLWidget*>()) view = v;
  ASSERT_NE(view, nullptr);
  const QImage im = view->grabFramebuffer();
  ASSERT_EQ(im.width(), view->width() * static_cast<int>(view->devicePixelRatio()));
  const QRgb centre = im.pixel(im.width() / 2, im.height() / 2), corner = im.pixel(2, 2);
  // Lit from the eye, the centre faces the light: the material's red.
  EXPECT_GT(gl_qt_red(centre), 200);
  EXPECT_LT(qGreen(centre), 30);
  EXPECT_LT(qBlue(centre), 30);
  EXPECT_NEAR(qRed(corner), 26, 2);
  EXPECT_NEAR(qGreen(corner), 51, 2);
  EXPECT_NEAR(qBlue(corner), 102, 2);
  // Towards the rim the normal turns from the light: darker red.
  const QRgb rim = im.pixel(im.width() / 2 + static_cast<int>(0.55 * im.width() / 2), im.height() / 2);
  EXPECT_LT(qRed(rim), qRed(centre));
  EXPECT_GT(qRed(rim), 40);
}

TEST_F(GuiQt, GlViewInADialogField) {
  open_main_window(WindowLayout{"Main", 40, 40, 300, 200, 0});
  DialogRecord d;
  d.id = 190;
  d.caption = "Scene";
  Control field;
  field.id = 1001;
  field.kind = ControlKind::Picture;
  field.x = 4;
  field.y = 4;
  field.width = 100;
  field.height = 100;
  d.controls.push_back(field);
  d.width = 108;
  d.height = 108;
  ASSERT_TRUE(dialog_load(d));
  ASSERT_EQ(dialog_show(ShowMode::Modeless), 0);
  int window = -1;
  for (int id : window_ids())
    if (find_window(id)->kind == WindowKind::Dialog) window = id;
  ASSERT_GE(window, 0);
  std::string reason;
  EXPECT_FALSE(gl::gl_select(window, 1999, true, reason));
  EXPECT_EQ(reason, "no control 1999 in window " + std::to_string(window));
  if (!gl::gl_select(window, 1001, true, reason)) GTEST_SKIP() << "no GL context: " << reason;
  QOpenGLWidget* view = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->property("korv_id").toInt() == window)
      if (auto* v = w->findChild<QOpenGLWidget*>()) view = v;
  ASSERT_NE(view, nullptr);
  ASSERT_NO_FATAL_FAILURE(gl_qt_sphere_scene(view->width(), view->height()));
  gl::gl_swap();
  const QImage im = view->grabFramebuffer();
  EXPECT_GT(qRed(im.pixel(im.width() / 2, im.height() / 2)), 200);
  EXPECT_NEAR(qBlue(im.pixel(1, 1)), 102, 2);
  dialog_unload(190);
  // The view goes with its dialog: later calls do nothing until a view is selected.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  gl::gl_clear(gl::colour_buffer_bit);
  gl::glu_sphere(1, 8, 8);
}

// A quad of colour (r, g, b, a) over x0 .. x1 of the unit square, as a strip.
// An unlit view of the whole target: x from 0 to 1, y from 0 to top.
bool gl_qt_flat_view(int width, int height, double top) {
  gl::gl_viewport(0, 0, width, height);
  gl::gl_matrix_mode(gl::projection);
  gl::gl_load_identity();
  if (!gl::gl_ortho(0, 1, 0, top, -1, 1)) return false;
  gl::gl_matrix_mode(gl::modelview);
  gl::gl_load_identity();
  gl::gl_disable(gl::lighting);
  return true;
}

void gl_qt_quad(float x0, float x1, float r, float g, float b, float a) {
  gl::gl_colour4(r, g, b, a);
  gl::gl_begin(gl::triangle_strip);
  gl::gl_vertex3(x0, 0, 0);
  gl::gl_vertex3(x1, 0, 0);
  gl::gl_vertex3(x0, 1, 0);
  gl::gl_vertex3(x1, 1, 0);
  gl::gl_end();
}

TEST_F(GuiQt, GlListsBlendingAndTheAttributeStack) {
  std::string reason;
  if (!gl::gl_offscreen_begin(64, 32, reason)) GTEST_SKIP() << "no GL context: " << reason;
  ASSERT_TRUE(gl_qt_flat_view(64, 32, 1));
  const unsigned left = gl::gen_lists(1);
  gl::new_list(left);
  gl_qt_quad(0, 0.5f, 1, 0, 0, 0.5f);
  gl::end_list();
  gl::gl_clear_colour(0, 0, 1, 1);
  gl::gl_clear(gl::colour_buffer_bit);
  gl::gl_enable(gl::blend);
  gl::gl_blend_func(gl::src_alpha, gl::one_minus_src_alpha);
  gl::call_list(left);  // half red over blue
  // Blending switched off inside a pushed attribute group comes back on at the pop.
  gl::gl_push_attrib(gl::enable_bit);
  gl::gl_disable(gl::blend);
  gl::gl_pop_attrib();
  gl_qt_quad(0.5f, 1, 0, 1, 0, 0.5f);  // half green over blue
  const std::string path = scratch(".png");
  ASSERT_TRUE(gl::gl_offscreen_save(path, reason)) << reason;
  const QImage im(QString::fromStdString(path));
  std::filesystem::remove(path);
  ASSERT_EQ(im.width(), 64);
  // a src + (1 - a) dst with a = 0.5: (128, 0, 128) and (0, 128, 128).
  const QRgb l = im.pixel(16, 16), r = im.pixel(48, 16);
  EXPECT_NEAR(qRed(l), 128, 2);
  EXPECT_NEAR(qGreen(l), 0, 2);
  EXPECT_NEAR(qBlue(l), 128, 2);
  EXPECT_NEAR(qRed(r), 0, 2);
  EXPECT_NEAR(qGreen(r), 128, 2);
  EXPECT_NEAR(qBlue(r), 128, 2);
}

// The pixels read back for a hardcopy: rows from the top, so a quad over
// the upper half of the GL view (y up) is in the image's first rows.
TEST_F(GuiQt, GlOffscreenImageHasItsRowsFromTheTop) {
  std::string reason;
  if (!gl::gl_offscreen_begin(40, 20, reason)) GTEST_SKIP() << "no GL context: " << reason;
  ASSERT_TRUE(gl_qt_flat_view(40, 20, 2));  // the quad's 0..1 in y is the lower half
  gl::gl_clear_colour(0, 0, 1, 1);
  gl::gl_clear(gl::colour_buffer_bit);
  gl_qt_quad(0, 0.5f, 1, 0, 0, 1);  // red, lower left quarter
  Image im;
  ASSERT_TRUE(gl::gl_offscreen_image(im, reason)) << reason;
  ASSERT_EQ(im.width, 40);
  ASSERT_EQ(im.height, 20);
  EXPECT_EQ(im.at(5, 15), colour_red);                // lower left
  EXPECT_EQ(im.at(5, 5), rgb_colour(0, 0, 255));      // upper left
  EXPECT_EQ(im.at(35, 15), rgb_colour(0, 0, 255));    // lower right
  EXPECT_FALSE(gl::gl_offscreen_image(im, reason));  // ended
  EXPECT_EQ(reason, "no off-screen drawing was begun");
}

TEST_F(GuiQt, GlOffscreenExportsReadBackByAnIndependentReader) {
  std::string reason;
  if (!gl::gl_offscreen_begin(600, 480, reason)) GTEST_SKIP() << "no GL context: " << reason;
  gl::gl_offscreen_save("/dev/null/x.bmp", reason);  // ends it
  if (gl_qt_command_output("/usr/bin/python3 -c 'import PIL; print(1)' 2>/dev/null") != "1\n")
    GTEST_SKIP() << "python3-pil is not installed";
  for (const char* ext : {".bmp", ".pcx", ".jpg"}) {
    ASSERT_TRUE(gl::gl_offscreen_begin(600, 480, reason)) << reason;
    ASSERT_NO_FATAL_FAILURE(gl_qt_sphere_scene(600, 480));
    const std::string path = scratch(ext);
    ASSERT_TRUE(gl::gl_offscreen_save(path, reason)) << reason;
    // Size, the centre and a corner pixel as the reader sees them.
    const std::string got = gl_qt_command_output(
        "/usr/bin/python3 -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert(\"RGB\"); "
        "print(im.format if hasattr(im, \"format\") else \"\", im.size[0], im.size[1], *im.getpixel((300, 240)), "
        "*im.getpixel((3, 3)))' " + korv::test::shell_quoted(path) + " 2>&1");
    int w = 0, h = 0, cr = 0, cg = 0, cb = 0, kr = 0, kg = 0, kb = 0;
    ASSERT_EQ(std::sscanf(got.c_str(), "%*s %d %d %d %d %d %d %d %d", &w, &h, &cr, &cg, &cb, &kr, &kg, &kb), 8)
        << ext << ": " << got;
    EXPECT_EQ(w, 600) << ext;
    EXPECT_EQ(h, 480) << ext;
    EXPECT_GT(cr, 190) << ext << ": " << got;
    EXPECT_LT(cg + cb, 60) << ext << ": " << got;
    EXPECT_NEAR(kr, 26, 6) << ext << ": " << got;
    EXPECT_NEAR(kb, 102, 6) << ext << ": " << got;
    if (!std::getenv("KORV_GL_KEEP")) std::filesystem::remove(path);
  }
  EXPECT_TRUE(gl::gl_offscreen_begin(60, 40, reason));
  EXPECT_FALSE(gl::gl_offscreen_save(scratch(".tga"), reason));
  EXPECT_EQ(reason, "no image format for " + scratch(".tga") + " (.bmp, .jpg, .pcx or .png)");
}

// The format is the file part's extension, a dot in a folder names none;
// an export that fails part way (a full disk) keeps the older image.
TEST_F(GuiQt, GlOffscreenExportKeepsTheOlderFileOnFailure) {
  std::string reason;
  if (!gl::gl_offscreen_begin(40, 30, reason)) GTEST_SKIP() << "no GL context: " << reason;
  const std::filesystem::path folder = scratch(".v2 shots");
  std::filesystem::create_directories(folder);
  EXPECT_FALSE(gl::gl_offscreen_save((folder / "picture").string(), reason));
  EXPECT_EQ(reason, "no image format for " + (folder / "picture").string() + " (.bmp, .jpg, .pcx or .png)");
  const std::string path = (folder / "picture.png").string();
  const std::string old = "an older picture";
  std::ofstream(path, std::ios::binary) << old;
  for (const char* ext : {".png", ".pcx"}) {
    SCOPED_TRACE(ext);
    const std::string target = (folder / ("picture" + std::string(ext))).string();
    std::ofstream(target, std::ios::binary) << old;
    ASSERT_TRUE(gl::gl_offscreen_begin(40, 30, reason)) << reason;
    ASSERT_NO_FATAL_FAILURE(gl_qt_sphere_scene(40, 30));
    io::set_write_fault(20);
    EXPECT_FALSE(gl::gl_offscreen_save(target, reason));
    io::set_write_fault(-1);
    EXPECT_NE(reason.find("cannot write " + target), std::string::npos) << reason;
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), old);
  }
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);
  std::filesystem::remove_all(folder);
}

}  // namespace korv_gl_qt_test

}  // namespace korv::gui
