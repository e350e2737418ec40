/*
 * Builds a PNG in memory from three chunks: header, pixel data and end mark. The rows are first
 * laid out as raw bytes, then wrapped in a zlib stream whose checksum is taken over those raw
 * bytes, not over the block headers between them.
 */
#include "korv_gui_hardcopy_png.h"

#include <algorithm>
#include <array>
#include <string>

#include "korv_gui_hardcopy_internal.h"

namespace korv::gui::detail {
namespace {

// CRC-32 of PNG chunks (ISO 3309; Portable Network Graphics, W3C 2003).
unsigned crc32(const std::string& s, size_t from) {
  static const std::array<unsigned, 256> table = [] {
    std::array<unsigned, 256> t{};
    for (unsigned n = 0; n < 256; ++n) {
      unsigned c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  unsigned c = 0xFFFFFFFFu;
  for (size_t i = from; i < s.size(); ++i) c = table[(c ^ static_cast<unsigned char>(s[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void png_chunk(std::string& out, const char* type, const std::string& data) {
  put_be32(out, static_cast<unsigned>(data.size()));
  // The checksum covers the type and the data but not the length, so its start is noted after the
  // length is written.
  const size_t from = out.size();
  out += type;
  out += data;
  put_be32(out, crc32(out, from));
}

}  // namespace

// PNG, RGB 8 bits, filter 0, the zlib stream of stored (uncompressed)
// deflate blocks (RFC 1950, 1951).
std::string write_png(const Image& im) {
  std::string raw;
  raw.reserve(static_cast<size_t>(im.height) * (3 * static_cast<size_t>(im.width) + 1));
  for (int y = 0; y < im.height; ++y) {
    // Each row opens with its filter type, here 0 for none.
    raw += '\0';
    for (int x = 0; x < im.width; ++x) {
      const int c = im.at(x, y);
      raw += static_cast<char>(c & 0xFF);
      raw += static_cast<char>((c >> 8) & 0xFF);
      raw += static_cast<char>((c >> 16) & 0xFF);
    }
  }
  std::string z = "\x78\x01";
  // A stored block holds at most 65535 bytes: 100000 raw bytes become blocks of 65535 and 34465,
  // the last flagged final. With no rows, the test on 0 still lets one empty final block through,
  // and the break then ends the loop.
  for (size_t at = 0; at < raw.size() || at == 0;) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    z += static_cast<char>(at + n >= raw.size() ? 1 : 0);
    put_le16(z, static_cast<unsigned>(n));
    put_le16(z, static_cast<unsigned>(~n & 0xFFFF));
    z.append(raw, at, n);
    at += n;
    if (n == 0) break;
  }
  unsigned a = 1, b = 0;  // Adler-32
  for (unsigned char c : raw) {
    a = (a + c) % 65521u;
    b = (b + a) % 65521u;
  }
  put_be32(z, (b << 16) | a);
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  put_be32(ihdr, static_cast<unsigned>(im.width));
  put_be32(ihdr, static_cast<unsigned>(im.height));
  // The explicit length keeps the zero bytes, at which a plain literal would end.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  png_chunk(out, "IHDR", ihdr);
  png_chunk(out, "IDAT", z);
  png_chunk(out, "IEND", "");
  return out;
}

}  // namespace korv::gui::detail
