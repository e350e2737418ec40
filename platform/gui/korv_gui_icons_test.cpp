#include "korv_gui_icons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace korv::gui {
namespace korv_gui_icons_test {

TEST(GuiIcons, DrawingsParseWithPenAndBrushCarriedOver) {
  std::vector<IconShape> shapes;
  std::string error;
  ASSERT_TRUE(parse_icon_drawing("s 3a6ea5; w 2; l 1 2 3 4 5 6; f ffffff; d 1; o 8 8 3; s -; r 1 1 4 2; a 8 8 5 90 -270;",
                                 shapes, error))
      << error;
  ASSERT_EQ(shapes.size(), 4u);
  EXPECT_EQ(shapes[0].kind, IconShapeKind::Line);
  EXPECT_EQ(shapes[0].values.size(), 6u);
  EXPECT_EQ(shapes[0].stroke, 0x3a6ea5);
  EXPECT_EQ(shapes[0].fill, -1);
  EXPECT_FLOAT_EQ(shapes[0].width, 2.0f);
  EXPECT_FALSE(shapes[0].dashed);
  EXPECT_EQ(shapes[1].kind, IconShapeKind::Circle);
  EXPECT_EQ(shapes[1].fill, 0xffffff);
  EXPECT_TRUE(shapes[1].dashed);
  EXPECT_EQ(shapes[2].stroke, -1);
  EXPECT_EQ(shapes[2].kind, IconShapeKind::Rectangle);
  EXPECT_EQ(shapes[3].kind, IconShapeKind::Arc);
  EXPECT_FLOAT_EQ(shapes[3].values[4], -270.0f);
}

TEST(GuiIcons, BadDrawingsAreRefused) {
  const char* bad[] = {
      "l 1 2",          // a line of one point
      "l 1 2 3",        // an odd count
      "g 1 1 2 2",      // a polygon of two points
      "o 8 8",          // a circle without radius
      "o 8 8 0",        // nor of radius 0
      "r 1 1 0 4",      // an empty rectangle
      "a 8 8 5 90",     // an arc without span
      "s 12345",        // a colour of five digits
      "f red",          // a colour by name
      "w",              // a width without number
      "d 2",            // dashes on or off only
      "q 1 2",          // an unknown letter
      "lx 1 2 3 4",     // a letter of two
      "l 1 2 3 four",   // a word for a number
      "l 1 2 3 nan",    // nor a number that is none
  };
  for (const char* d : bad) {
    std::vector<IconShape> shapes;
    std::string error;
    EXPECT_FALSE(parse_icon_drawing(d, shapes, error)) << d;
    EXPECT_FALSE(error.empty()) << d;
  }
}

// Every drawing of the table parses, keeps inside the grid, and no two
// icons are drawn alike.
TEST(GuiIcons, EveryIconOfTheTableIsDrawnInsideTheGridAndUnlikeTheOthers) {
  std::set<std::string> names, drawings;
  for (const IconSource& s : icon_sources()) {
    SCOPED_TRACE(s.name);
    EXPECT_TRUE(names.insert(s.name).second) << "a name used twice";
    EXPECT_TRUE(drawings.insert(s.drawing).second) << "a drawing used twice";
    std::vector<IconShape> shapes;
    std::string error;
    ASSERT_TRUE(parse_icon_drawing(s.drawing, shapes, error)) << error;
    EXPECT_GE(shapes.size(), 1u);
    for (const IconShape& sh : shapes) {
      const std::vector<float>& v = sh.values;
      float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      if (sh.kind == IconShapeKind::Circle) {
        x0 = v[0] - v[2], x1 = v[0] + v[2], y0 = v[1] - v[2], y1 = v[1] + v[2];
      } else if (sh.kind == IconShapeKind::Arc) {
        // The points of the arc itself, a degree apart (y grows downwards).
        x0 = y0 = 1e9f, x1 = y1 = -1e9f;
        for (int k = 0; k <= 360; ++k) {
          const double a = (v[3] + v[4] * k / 360.0) * std::acos(-1.0) / 180.0;
          const float x = v[0] + v[2] * static_cast<float>(std::cos(a));
          const float y = v[1] - v[2] * static_cast<float>(std::sin(a));
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
      } else if (sh.kind == IconShapeKind::Rectangle) {
        x0 = v[0], y0 = v[1], x1 = v[0] + v[2], y1 = v[1] + v[3];
      } else {
        x0 = y0 = 1e9f, x1 = y1 = -1e9f;
        for (size_t i = 0; i + 1 < v.size(); i += 2) {
          x0 = std::min(x0, v[i]), x1 = std::max(x1, v[i]);
          y0 = std::min(y0, v[i + 1]), y1 = std::max(y1, v[i + 1]);
        }
      }
      EXPECT_GE(x0, 0.0f);
      EXPECT_GE(y0, 0.0f);
      EXPECT_LE(x1, static_cast<float>(icon_grid));
      EXPECT_LE(y1, static_cast<float>(icon_grid));
    }
  }
  EXPECT_EQ(icon_table().size(), icon_sources().size());
}

TEST(GuiIcons, ImagesNameIconsAndStandardImagesHaveTheirs) {
  ASSERT_NE(image_icon("icon:open"), nullptr);
  EXPECT_EQ(image_icon("icon:open")->name, "open");
  EXPECT_EQ(image_icon("icon:no_such_picture"), nullptr);
  EXPECT_EQ(image_icon("open.png"), nullptr);
  EXPECT_EQ(image_icon("open"), nullptr);  // a file named like an icon
  EXPECT_TRUE(is_icon_image("icon:x"));
  EXPECT_FALSE(is_icon_image("icons/open.png"));
  std::set<std::string_view> standard;
  for (int i = 1; i <= 15; ++i) {
    EXPECT_NE(find_icon(standard_image_icon(i)), nullptr) << i;
    standard.insert(standard_image_icon(i));
  }
  EXPECT_EQ(standard.size(), 15u);  // fifteen different pictures
  EXPECT_EQ(standard_image_icon(8), "open");
  EXPECT_EQ(standard_image_icon(9), "save");
  EXPECT_EQ(standard_image_icon(15), "print");
  EXPECT_TRUE(standard_image_icon(0).empty());
  EXPECT_TRUE(standard_image_icon(16).empty());
}

}  // namespace korv_gui_icons_test
}  // namespace korv::gui
