/*
 * Writes a 128-byte header, then the scanlines from the top, each split into its red, green and
 * blue planes and run-length coded.
 */
#include "korv_gui_hardcopy_pcx.h"

#include <string>

#include "korv_gui_hardcopy_internal.h"

namespace korv::gui::detail {

std::string write_pcx(const Image& im) {
  std::string s(128, '\0');
  s[0] = 10;
  s[1] = 5;
  s[2] = 1;
  s[3] = 8;
  auto at16 = [&](size_t o, unsigned v) {
    s[o] = static_cast<char>(v & 0xFF);
    s[o + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  at16(8, static_cast<unsigned>(im.width - 1));
  at16(10, static_cast<unsigned>(im.height - 1));
  at16(12, 100);
  at16(14, 100);
  s[65] = 3;
  // Rows take an even number of bytes: a width of 5 gives 6, and byte() supplies 0 for the added
  // column.
  const unsigned bpl = (static_cast<unsigned>(im.width) + 1u) & ~1u;
  at16(66, bpl);
  at16(68, 1);
  for (int y = 0; y < im.height; ++y)
    for (int plane = 0; plane < 3; ++plane) {
      auto byte = [&](unsigned x) {
        return x < static_cast<unsigned>(im.width) ? (im.at(static_cast<int>(x), y) >> (8 * plane)) & 0xFF : 0;
      };
      for (unsigned x = 0; x < bpl;) {
        const int b = byte(x);
        unsigned n = 1;
        while (x + n < bpl && n < 63 && byte(x + n) == b) ++n;
        // The count sits in the low six bits, so a run stops at 63. A lone 0xC5 would read as a
        // count and goes out as C1 C5.
        if (n > 1 || (b & 0xC0) == 0xC0) s += static_cast<char>(0xC0 | n);
        s += static_cast<char>(b);
        x += n;
      }
    }
  return s;
}

}  // namespace korv::gui::detail
