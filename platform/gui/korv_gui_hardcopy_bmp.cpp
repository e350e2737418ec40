/*
 * Builds the whole BMP in memory, headers first and then the pixel rows, and returns it as a byte
 * string.
 */
#include "korv_gui_hardcopy_bmp.h"

#include <string>

#include "korv_gui_hardcopy_internal.h"

namespace korv::gui::detail {

std::string write_bmp(const Image& im) {
  // Rounds up to a multiple of 4: a width of 5 needs 15 bytes and takes 16.
  const unsigned row = (3u * static_cast<unsigned>(im.width) + 3u) & ~3u;
  const unsigned data = row * static_cast<unsigned>(im.height);
  std::string s = "BM";
  // 54 is the 14-byte file header plus the 40-byte info header.
  put_le32(s, 54 + data);
  put_le32(s, 0);
  put_le32(s, 54);
  put_le32(s, 40);
  put_le32(s, static_cast<unsigned>(im.width));
  put_le32(s, static_cast<unsigned>(im.height));
  put_le16(s, 1);
  put_le16(s, 24);
  put_le32(s, 0);
  put_le32(s, data);
  put_le32(s, 3937);  // 100 dots an inch
  put_le32(s, 3937);
  put_le32(s, 0);
  put_le32(s, 0);
  for (int y = im.height - 1; y >= 0; --y) {
    const size_t start = s.size();
    for (int x = 0; x < im.width; ++x) {
      const int c = im.at(x, y);
      // Blue goes first, taken from the high byte, because the image keeps red lowest.
      s += static_cast<char>((c >> 16) & 0xFF);
      s += static_cast<char>((c >> 8) & 0xFF);
      s += static_cast<char>(c & 0xFF);
    }
    while (s.size() - start < row) s += '\0';
  }
  return s;
}

}  // namespace korv::gui::detail
