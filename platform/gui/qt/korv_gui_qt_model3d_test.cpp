#include "korv_gui_model3d.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QOpenGLWidget>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "korv_gl.h"
#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"

namespace korv::gui {
namespace korv_gui_qt_model3d_test {

QImage model3d_qt_pixels(int window) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->property("korv_id").toInt() == window && w->isVisible())
      if (auto* v = w->findChild<QOpenGLWidget*>()) return v->grabFramebuffer();
  return {};
}

// A rod of radius 1 from y = -1.5 to 1.5 seen from +z, lit from the eye;
// a label under it.
bool model3d_qt_rod(int window) {
  const std::vector<float> radii{0, 1, 1, 0}, heights{-1.5f, -1.5f, 1.5f, 1.5f};
  return model3d_init(window, 400, 400, 6) && model3d_material(1, rgb_colour(200, 30, 30)) &&
         model3d_use_material(1) && model3d_revolve(radii, heights, 4, 24) && model3d_material(2, 0) &&
         model3d_use_material(2) && model3d_translate(0, -2.6, 0) && model3d_scale(0.8, 0.8, 0.8) &&
         model3d_text("a1", 1) && model3d_light(0, 0, 1) && model3d_eye(0, 0, 14);
}

// The main window and a 240 x 240 GL view; -1 without GL.
int model3d_qt_view(std::string& reason) {
  open_main_window(WindowLayout{"Main", 300, 40, 200, 100, 0});
  const int view = open_child_window(WindowLayout{"Model", 40, 40, 240, 240, 0});
  if (view < 1) {
    reason = "no window";
    return -1;
  }
  return gl::gl_select(view, 0, true, reason) ? view : -1;
}

TEST_F(GuiQt, Model3dLitRodIsShadedWireframeOnlyEdges) {
  std::string reason;
  const int view = model3d_qt_view(reason);
  if (view < 1) GTEST_SKIP() << "no GL context: " << reason;
  ASSERT_TRUE(model3d_qt_rod(view));
  ASSERT_TRUE(model3d_render(model3d_smooth));
  const QImage lit = model3d_qt_pixels(view);
  ASSERT_FALSE(lit.isNull());
  if (const char* shot = std::getenv("KORV_MODEL3D_SHOT")) lit.save(QString(shot) + "_lit.png");
  // Across the middle row the rod turns from the light: many shades of red,
  // brightest in the centre.
  const int row = lit.height() / 2;
  std::set<int> reds;
  int rod = 0;
  for (int x = 0; x < lit.width(); ++x) {
    const QRgb p = lit.pixel(x, row);
    if (qRed(p) > qGreen(p) + 40) {
      ++rod;
      reds.insert(qRed(p));
    }
  }
  EXPECT_GT(rod, lit.width() / 5);
  EXPECT_GT(reds.size(), 8u);
  const QRgb centre = lit.pixel(lit.width() / 2, row), side = lit.pixel(lit.width() / 2 + rod / 2 - 2, row);
  EXPECT_GT(qRed(centre), qRed(side));
  EXPECT_EQ(lit.pixel(3, 3), qRgb(255, 255, 255));
  // The label: dark pixels below the rod.
  int label = 0;
  for (int y = lit.height() * 3 / 4; y < lit.height(); ++y)
    for (int x = 0; x < lit.width(); ++x) label += qGray(lit.pixel(x, y)) < 80;
  EXPECT_GT(label, 20);

  ASSERT_TRUE(model3d_edge_colour(0));
  ASSERT_TRUE(model3d_render(model3d_wireframe));
  const QImage wire = model3d_qt_pixels(view);
  if (const char* shot = std::getenv("KORV_MODEL3D_SHOT")) wire.save(QString(shot) + "_wire.png");
  // Only edges: the rod's inside is mostly the white ground, and nothing is red.
  int ink = 0, white = 0, red = 0;
  for (int x = lit.width() / 2 - rod / 4; x < lit.width() / 2 + rod / 4; ++x)
    for (int y = row - 20; y < row + 20; ++y) {
      const QRgb p = wire.pixel(x, y);
      ink += qGray(p) < 128;
      white += p == qRgb(255, 255, 255);
      red += qRed(p) > qGreen(p) + 40;
    }
  EXPECT_GT(ink, 0);
  EXPECT_GT(white, 2 * ink);
  EXPECT_EQ(red, 0);

  // Off screen at 600 x 480, lit again: the rod's middle is the material's red.
  ASSERT_TRUE(model3d_render(model3d_smooth));
  const std::string path = scratch(".png");
  ASSERT_TRUE(model3d_export(path, 600, 480, reason)) << reason;
  const QImage exported(QString::fromStdString(path));
  ASSERT_EQ(exported.width(), 600);
  ASSERT_EQ(exported.height(), 480);
  const QRgb middle = exported.pixel(300, 240);
  EXPECT_GT(qRed(middle), 150);
  EXPECT_LT(qGreen(middle), 60);
  std::remove(path.c_str());
  if (const char* shot = std::getenv("KORV_MODEL3D_SHOT")) {
    HardcopyRequest r;
    r.device = HardcopyDevice::Png;
    r.path = std::string(shot) + "_print.png";
    r.width_mm = 100;
    r.height_mm = 100;
    EXPECT_TRUE(model3d_print(r, reason)) << reason;
  }
}

// Hidden lines show the rod's near edges only; Phong's highlight whitens the
// middle of the rod facing the light and the eye.
TEST_F(GuiQt, Model3dHiddenLinesAndPhongHighlight) {
  std::string reason;
  const int view = model3d_qt_view(reason);
  if (view < 1) GTEST_SKIP() << "no GL context: " << reason;
  ASSERT_TRUE(model3d_qt_rod(view));
  ASSERT_TRUE(model3d_edge_colour(0));
  // Ink inside the rod's outline, away from its rim.
  auto ink_inside = [](const QImage& im) {
    int ink = 0, red = 0;
    for (int x = im.width() / 2 - 25; x < im.width() / 2 + 25; ++x)
      for (int y = im.height() / 2 - 20; y < im.height() / 2 + 20; ++y) {
        const QRgb p = im.pixel(x, y);
        ink += qGray(p) < 128;
        red += qRed(p) > qGreen(p) + 40;
      }
    return std::pair{ink, red};
  };
  ASSERT_TRUE(model3d_render(model3d_wireframe));
  const auto [wire_ink, wire_red] = ink_inside(model3d_qt_pixels(view));
  ASSERT_TRUE(model3d_render(model3d_hidden_lines));
  const QImage hidden = model3d_qt_pixels(view);
  ASSERT_FALSE(hidden.isNull());
  if (const char* shot = std::getenv("KORV_MODEL3D_SHOT")) hidden.save(QString(shot) + "_hidden.png");
  const auto [hidden_ink, hidden_red] = ink_inside(hidden);
  EXPECT_GT(hidden_ink, 0) << "the near edges";
  EXPECT_LT(hidden_ink, wire_ink * 3 / 4) << "the far edges hidden";
  EXPECT_EQ(hidden_red, 0);
  EXPECT_EQ(wire_red, 0);

  ASSERT_TRUE(model3d_render(model3d_smooth));
  const QImage gouraud = model3d_qt_pixels(view);
  ASSERT_TRUE(model3d_render(model3d_phong));
  const QImage phong = model3d_qt_pixels(view);
  if (const char* shot = std::getenv("KORV_MODEL3D_SHOT")) phong.save(QString(shot) + "_phong.png");
  const QRgb g = gouraud.pixel(gouraud.width() / 2, gouraud.height() / 2);
  const QRgb p = phong.pixel(phong.width() / 2, phong.height() / 2);
  EXPECT_LT(qGreen(g), 60) << "the material's red";
  EXPECT_GT(qGreen(p), 150) << "the white highlight";
  EXPECT_GT(qRed(p), 200);
  int label = 0;  // the label under the rod stays dark
  for (int y = phong.height() * 3 / 4; y < phong.height(); ++y)
    for (int x = 0; x < phong.width(); ++x) label += qGray(phong.pixel(x, y)) < 80;
  EXPECT_GT(label, 20);
}

}  // namespace korv_gui_qt_model3d_test

}  // namespace korv::gui
