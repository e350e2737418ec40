// The page of a hardcopy as the drawing core and the writers see it.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "korv_gui_hardcopy.h"
#include "korv_gui_records.h"

namespace korv::gui::detail {

// A primitive kept with its own points and text.  An image is kept as a
// rectangle (its corners in x, y) with its pixels.
struct KeptOp {
  DrawOp op;
  std::vector<float> x, y;
  std::string text;
  bool is_image = false;
  Image image;
};

struct HardcopyPage {
  HardcopyRequest request;
  int width = 0, height = 0;  // pixels
  std::deque<KeptOp> ops;  // a deque: adding one moves no other, so each op's text stays its own
};

// True with the page as target while a hardcopy is begun.
bool hardcopy_page(DrawTarget& t);
void hardcopy_keep(const DrawOp& op);

// The colour written for rgb: when black and white are exchanged, a colour
// with every component below 10 comes out white, one with every component
// above 245 black, any other as it is.
int hardcopy_colour(const HardcopyPage& page, int rgb);
// Draws a kept image into a page rastered at the page's size, each page
// pixel taking the image pixel under its centre.
void raster_image(Image& page, const HardcopyPage& p, const KeptOp& k);

// Millimetres a pixel of the page.
inline double page_mm(const HardcopyPage& p) { return 1.0 / p.request.dots_per_mm; }

// Integers appended to a file's bytes, little- and big-endian.
inline void put_le16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void put_le32(std::string& s, unsigned v) {
  put_le16(s, v & 0xFFFF);
  put_le16(s, v >> 16);
}
inline void put_be32(std::string& s, unsigned v) {
  for (int b = 24; b >= 0; b -= 8) s += static_cast<char>((v >> b) & 0xFF);
}

// The writers, one module a format, are korv_gui_hardcopy_<format>.h.

}  // namespace korv::gui::detail
