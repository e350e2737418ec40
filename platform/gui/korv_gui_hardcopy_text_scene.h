// A plot of the hardcopy tests with axis numbers, axis titles and a title
// on a 150 x 100 mm page at 4 dots a millimetre (600 x 400 pixels, the
// plot's frame at 90..510 x 60..340), and the page's areas with and
// without text.
#pragma once

#include <string>

#include "korv_gui.h"

namespace korv::gui::hardcopy_text_scene {

inline constexpr int width = 600, height = 400;

inline bool write(HardcopyDevice device, const std::string& path, std::string& reason) {
  HardcopyRequest r;
  r.device = device;
  r.path = path;
  r.width_mm = 150, r.height_mm = 100;
  if (!hardcopy_begin(r)) return false;
  draw_area(0, 0, 1, 1);
  draw_units(0, 0, 1, 1);
  draw_clear(colour_white);
  draw_text_size(0.012f, 0.035f);  // 7.2 x 14 pixels
  Presentation p;
  p.x_min = 0, p.x_max = 10, p.y_min = 0, p.y_max = 100;
  present_scales(p, ScaleOptions{});
  Titles t;
  t.title = "Intensity of the scan";
  t.x_title = "2theta (deg)";
  t.y_title = "Counts";
  present_titles(p, t);
  return hardcopy_end(reason);
}

// An area of the page in pixels, x0 <= x < x1, y0 <= y < y1.
struct Area {
  const char* name;
  int x0, y0, x1, y1;
  bool text;  // whether it has text (else nothing at all)
};
inline constexpr Area areas[] = {
    {"under the x axis (numbers, title)", 80, 350, 520, 400, true},
    {"left of the y axis (numbers, title)", 0, 50, 84, 350, true},
    {"above the plot (title)", 150, 0, 450, 56, true},
    {"inside the frame", 100, 70, 500, 330, false},
    {"right of the frame", 530, 0, 600, 400, false},
};

// Pixels of an area unlike the white background.
template <class At>
int inked(const Area& a, At at) {
  int n = 0;
  for (int y = a.y0; y < a.y1; ++y)
    for (int x = a.x0; x < a.x1; ++x) n += (at(x, y) & 0xFFFFFF) != 0xFFFFFF;
  return n;
}

}  // namespace korv::gui::hardcopy_text_scene
