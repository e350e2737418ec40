// A contour map with its key and a surface drawn on the Qt backend, checked
// on the window's snapshot.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <cmath>
#include <vector>

#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"

namespace korv::gui {
namespace korv_gui_qt_present_test {

TEST_F(GuiQt, ContourMapWithKeyAndSurfaceOnTheScreen) {
  open_main_window(WindowLayout{"present", 0, 0, 800, 400, 0});
  QCoreApplication::processEvents();
  ASSERT_TRUE(draw_select_window(0));
  draw_area(0, 0, 1, 1);
  draw_units(0, 0, 2, 1);
  draw_clear();
  draw_text_size(0.008f, 0.035f);
  const int nx = 41, ny = 41;
  std::vector<float> cone(nx * ny), hill(nx * ny);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const double x = (i - 20) / 20.0, y = (j - 20) / 20.0;
      cone[static_cast<size_t>(i + nx * j)] = static_cast<float>(std::hypot(x, y));
      hill[static_cast<size_t>(i + nx * j)] = static_cast<float>(std::exp(-2 * (x * x + y * y)));
    }
  // The contour map on the left half, its key beside it.
  Presentation map;
  map.area = {0.06f, 0.1f, 0.36f, 0.9f};
  map.x_min = -1, map.x_max = 1, map.y_min = -1, map.y_max = 1;
  ContourSpec contours;
  contours.grid = cone;
  contours.nx = nx, contours.ny = ny;
  contours.levels = {0, 0.3f, 0.6f, 0.9f, 1.2f};
  contours.fill = ContourFill::BandsAndLines;
  ASSERT_TRUE(present_contour(map, contours));
  ASSERT_TRUE(present_scales(map, ScaleOptions{}));
  Titles t;
  t.title = "Cone";
  ASSERT_TRUE(present_titles(map, t));
  ASSERT_TRUE(present_contour_key(0.38f, 0.9f, contours));
  // The surface on the right half.
  Presentation view;
  view.area = {0.55f, 0.05f, 0.98f, 0.95f};
  view.x_min = -1, view.x_max = 1, view.y_min = -1, view.y_max = 1, view.z_min = 0, view.z_max = 1;
  view.rotation = 35, view.tilt = 35;
  SurfaceSpec surface;
  surface.grid = hill;
  surface.nx = nx, surface.ny = ny;
  surface.lattice = false;
  ASSERT_TRUE(present_surface(view, surface));
  QCoreApplication::processEvents();
  const std::string shot = "present.png";  // kept in the test's folder to be looked at
  ASSERT_TRUE(gui_backend().snapshot(0, shot));
  QImage screen(QString::fromStdString(shot));
  ASSERT_FALSE(screen.isNull());
  auto count = [&](int rgb, int x0, int x1) {
    const QRgb want = qRgb(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF) & 0xFFFFFFu;
    int n = 0;
    for (int y = 0; y < screen.height(); ++y)
      for (int x = x0; x < std::min(x1, screen.width()); ++x) n += (screen.pixel(x, y) & 0xFFFFFFu) == want;
    return n;
  };
  const int w = screen.width();
  // Each band's colour on the map: about its share of the map's area
  // (annuli of the cone inside the square of side 2, on 240 x 320 pixels).
  const double map_px = 0.30 * w * 0.8 * screen.height();
  const double share[] = {M_PI * 0.09, M_PI * 0.27, M_PI * 0.45, 4 - M_PI * 0.81 - 0.0, 0};
  for (int k = 0; k < 4; ++k) {
    const int c = palette_colour(palette_contour_first + static_cast<int>(std::lround(19.0 * k / 4)));
    const int n = count(c, 0, static_cast<int>(0.37 * w));
    if (k < 3) {
      EXPECT_NEAR(n, map_px * share[k] / 4, 0.15 * map_px * share[k] / 4) << "band " << k;
    } else {
      EXPECT_GT(n, 0.5 * map_px * (4 - M_PI * 0.81) / 4 - map_px * 0.1) << "band " << k;
    }
    EXPECT_GT(count(c, static_cast<int>(0.37 * w), static_cast<int>(0.5 * w)), 20) << "key box " << k;
  }
  // The surface: colours between blue (low) and red (the top of the hill).
  int blue_red = 0, reddest = 0;
  for (int y = 0; y < screen.height(); ++y)
    for (int x = w / 2; x < w; ++x) {
      const QRgb p = screen.pixel(x, y);
      if (qGreen(p) < 40 && qRed(p) + qBlue(p) > 200 && qRed(p) + qBlue(p) < 300) {
        ++blue_red;
        reddest = std::max(reddest, qRed(p));
      }
    }
  EXPECT_GT(blue_red, 20000);
  EXPECT_GT(reddest, 200);
}

}  // namespace korv_gui_qt_present_test

}  // namespace korv::gui
