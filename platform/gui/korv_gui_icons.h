// The kit's toolbar pictures: a table of named icons, each a few lines,
// polygons, circles, rectangles and arcs on a 16 x 16 grid, drawn by the
// backend at the toolbar's size.
//
//   button 40014 "icon:open" "Open pattern file"     // in a resource file
//   const gui::Icon* i = gui::find_icon("open");
//
// A button's image names an icon as "icon:NAME"; anything else is a file.
// The standard images 1-15 of toolbar arrays are icons of the table too
// (standard_image_icon).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korv::gui {

inline constexpr int icon_grid = 16;
inline constexpr std::string_view icon_prefix = "icon:";

enum class IconShapeKind : int {
  Line = 0,       // an open polyline: x y pairs, at least two
  Polygon = 1,    // a closed polygon: x y pairs, at least three
  Circle = 2,     // cx cy r
  Rectangle = 3,  // x y w h
  Arc = 4,        // cx cy r start span, degrees counter-clockwise from three o'clock
};

// One primitive with its pen and brush (colours 0xRRGGBB, -1 none).
struct IconShape {
  IconShapeKind kind = IconShapeKind::Line;
  std::vector<float> values;
  int stroke = 0x303030;
  int fill = -1;
  float width = 1.0f;
  bool dashed = false;
};

struct Icon {
  std::string name;
  std::vector<IconShape> shapes;
};

// The drawing of an icon as written in the table: statements separated by
// ';' (an empty one is skipped), each a letter and its numbers.  s RRGGBB|- (pen colour), f RRGGBB|-
// (brush), w W (pen width), d 0|1 (dashed pen), then the shapes l (line), g
// (polygon), o (circle), r (rectangle), a (arc) with their numbers; pen and
// brush carry over to the shapes after them.  False with error on a bad one.
bool parse_icon_drawing(std::string_view drawing, std::vector<IconShape>& shapes, std::string& error);

// The table: a name and its drawing per icon, as written.
struct IconSource {
  std::string name;
  std::string drawing;
};
const std::vector<IconSource>& icon_sources();
// The icons of the table, parsed once (an icon whose drawing is bad is left out).
const std::vector<Icon>& icon_table();
const Icon* find_icon(std::string_view name);

// The icon an image names ("icon:NAME"; nullptr for a file or an unknown name).
const Icon* image_icon(std::string_view image);
bool is_icon_image(std::string_view image);
// The size a picture is shown at: an icon of the kit 16 x 16, a file its
// own pixels (PNG, BMP, GIF or JPEG, read from its header).  False, with
// 0 x 0, for no picture, an unknown icon or a file that cannot be read.
bool picture_size(std::string_view image, int& width, int& height);
// The icon of a standard image 1-15 ("" outside): cut, copy, paste, undo,
// redo, delete, new, open, save, print preview, properties, help, find,
// replace, print.
std::string_view standard_image_icon(int image);

}  // namespace korv::gui
