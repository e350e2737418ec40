/*
 * Encodes a raster image as a baseline JPEG held in a string. write_jpg scales the two
 * quantisation tables by the quality, derives the Huffman codes, writes the header segments and
 * then codes the image in 8 x 8 blocks, with Y, Cb and Cr at full resolution in turn. Each block
 * is transformed, quantised and sent through a BitSink that appends to the same string as the
 * headers. The tables in the headers and those used for coding come from the same data, which a
 * decoder depends on.
 */
#include "korv_gui_hardcopy_jpg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "korv_gui_hardcopy_internal.h"

// ITU-T T.81 (ISO/IEC 10918-1), baseline process: the forward DCT (A.3.3),
// quantisation (A.3.4), DC differences and AC run lengths coded by Huffman
// tables (F.1.2), the example tables of Annex K; JFIF 1.02 (ITU-T T.871)
// for the colour space.
namespace korv::gui::detail {
namespace {

// Zigzag position k -> natural (row-major) index in the 8 x 8 block (Figure A.6).
constexpr std::array<int, 64> zigzag = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                        12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                        35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                        58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Table K.1 and K.2, natural order.
constexpr std::array<int, 64> luma_q = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                        14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                        18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                        49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> chroma_q = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                          24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                          99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                          99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Tables K.3-K.6: code counts by length 1..16, then the symbols.
struct HuffmanSpec {
  // The counts must add up to n: codes_of goes by the counts, huffman_table writes n symbols, and
  // a decoder works out the number of symbols from the counts.
  unsigned char counts[16];
  const unsigned char* symbols;
  int n;
};
constexpr unsigned char dc_symbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// The high four bits of a symbol are the number of zeros skipped, the low four the size category
// of the coefficient after them. 0x00 ends a block and 0xF0 stands for sixteen zeros.
constexpr unsigned char ac_luma_symbols[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
constexpr unsigned char ac_chroma_symbols[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
    0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
    0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
    0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
    0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
    0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
constexpr HuffmanSpec dc_luma{{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, dc_symbols, 12};
constexpr HuffmanSpec dc_chroma{{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, dc_symbols, 12};
constexpr HuffmanSpec ac_luma{{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d}, ac_luma_symbols, 162};
constexpr HuffmanSpec ac_chroma{{0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}, ac_chroma_symbols, 162};

// Code and length of each symbol (C.2: codes of a length count up, a longer
// length shifts left).
struct HuffmanCodes {
  // Indexed by symbol, not by position in the table; a length of 0 marks a symbol without a code.
  std::array<unsigned, 256> code{};
  std::array<int, 256> length{};
};
HuffmanCodes codes_of(const HuffmanSpec& h) {
  HuffmanCodes c;
  unsigned code = 0;
  int k = 0;
  for (int len = 1; len <= 16; ++len) {
    // For dc_luma, symbol 0 gets 00 at length 2; the next code, 1, shifts to 2, so symbols 1 to 5
    // get 010 to 110 at length 3, and symbol 6 gets 1110.
    for (int i = 0; i < h.counts[len - 1]; ++i, ++k) {
      c.code[h.symbols[k]] = code++;
      c.length[h.symbols[k]] = len;
    }
    code <<= 1;
  }
  return c;
}

// Entropy-coded bits, most significant first, a 0xFF byte followed by 0x00 (F.1.2.3).
struct BitSink {
  std::string& out;
  unsigned buffer = 0;
  int used = 0;
  // Takes the lowest n bits of the value. With n = 0 nothing is written, which is what a zero
  // difference needs for its appended bits.
  void put(unsigned bits, int n) {
    for (int i = n - 1; i >= 0; --i) {
      buffer = (buffer << 1) | ((bits >> i) & 1u);
      if (++used == 8) {
        out += static_cast<char>(buffer);
        // Without the stuffed zero, a decoder would take a 0xFF in the data for the start of a
        // marker.
        if (buffer == 0xFF) out += '\0';
        buffer = 0;
        used = 0;
      }
    }
  }
  void flush() {  // padded with ones
    // With 3 bits used this puts 31 in 5 bits. Going through put means that a last byte of 0xFF is
    // stuffed too.
    if (used > 0) put((1u << (8 - used)) - 1u, 8 - used);
  }
};

// Size category of a coefficient (the bits of |v|) and its appended bits (F.1.2.1).
int category(int v) {
  // 0 gives 0, 1 gives 1, and 5 as well as -5 gives 3.
  int a = v < 0 ? -v : v, n = 0;
  while (a) ++n, a >>= 1;
  return n;
}
// Negative values are sent as v + 2^n - 1, so their first bit is 0 where that of positive ones is
// 1. With n = 3, 5 gives 101 and -5 gives 2, that is 010.
unsigned extra_bits(int v, int n) { return static_cast<unsigned>(v < 0 ? v + (1 << n) - 1 : v) & ((1u << n) - 1u); }

struct Quantiser {
  std::array<int, 64> table{};  // natural order, as written (zigzag) in the file
};
Quantiser scaled(const std::array<int, 64>& base, int quality) {
  // The common quality scaling of the example tables: 5000/q below 50, 200 - 2q above.
  const int q = std::clamp(quality, 1, 100);
  // Quality 25 gives 200 percent and turns a step of 16 into 32; 75 gives 50 percent and turns it
  // into 8. At 100 the scale is 0, and the clamp to 1 below keeps the later division valid; its
  // upper end of 255 fits the 8-bit table entries.
  const int s = q < 50 ? 5000 / q : 200 - 2 * q;
  Quantiser r;
  for (int i = 0; i < 64; ++i)
    r.table[static_cast<size_t>(i)] = std::clamp((base[static_cast<size_t>(i)] * s + 50) / 100, 1, 255);
  return r;
}

// The length counts its own two bytes and the data after them, but not the marker. Zero means a
// marker that stands alone, with no length field.
void marker(std::string& s, int m, unsigned length) {
  s += '\xFF';
  s += static_cast<char>(m);
  if (length) {
    s += static_cast<char>((length >> 8) & 0xFF);
    s += static_cast<char>(length & 0xFF);
  }
}

void huffman_table(std::string& s, int class_id, const HuffmanSpec& h) {
  // The high four bits select DC (0) or AC (1), the low four the table number that the scan header
  // refers to.
  s += static_cast<char>(class_id);
  for (unsigned char c : h.counts) s += static_cast<char>(c);
  for (int i = 0; i < h.n; ++i) s += static_cast<char>(h.symbols[i]);
}

// cos((2x + 1) u pi / 16) C(u) / 2, C(0) = 1/sqrt 2 (A.3.3), by [u][x].
std::array<std::array<double, 8>, 8> dct_basis() {
  // Tabulated once an image, since each block that is not flat uses these factors 1024 times.
  std::array<std::array<double, 8>, 8> b{};
  for (int u = 0; u < 8; ++u)
    for (int x = 0; x < 8; ++x)
      b[static_cast<size_t>(u)][static_cast<size_t>(x)] =
          (u == 0 ? std::sqrt(0.5) : 1.0) / 2.0 * std::cos((2 * x + 1) * u * M_PI / 16.0);
  return b;
}

}  // namespace

std::string write_jpg(const Image& im, int quality) {
  const Quantiser ql = scaled(luma_q, quality), qc = scaled(chroma_q, quality);
  const HuffmanCodes dcl = codes_of(dc_luma), dcc = codes_of(dc_chroma), acl = codes_of(ac_luma),
                     acc = codes_of(ac_chroma);
  const auto basis = dct_basis();
  std::string s;
  marker(s, 0xD8, 0);   // SOI
  marker(s, 0xE0, 16);  // APP0: JFIF 1.02, square pixels
  // The length is given explicitly because the literal contains zero bytes, at the first of which
  // the string would otherwise end. The 14 bytes and the length field make 16.
  s += std::string("JFIF\0\x01\x02\0\0\x01\0\x01\0\0", 14);
  marker(s, 0xDB, 2 + 2 * 65);  // DQT: tables 0 and 1, 8-bit, zigzag order
  for (int t = 0; t < 2; ++t) {
    s += static_cast<char>(t);
    // The file wants the steps in zigzag order while the tables are kept in natural order, so
    // position k is looked up through zigzag.
    for (int k = 0; k < 64; ++k)
      s += static_cast<char>((t ? qc : ql).table[static_cast<size_t>(zigzag[static_cast<size_t>(k)])]);
  }
  marker(s, 0xC0, 8 + 3 * 3);  // SOF0: 8 bits, three components 1x1
  s += '\x08';
  // Height comes before width, high byte first; each field has 16 bits, so a side can be at most
  // 65535.
  s += static_cast<char>((im.height >> 8) & 0xFF);
  s += static_cast<char>(im.height & 0xFF);
  s += static_cast<char>((im.width >> 8) & 0xFF);
  s += static_cast<char>(im.width & 0xFF);
  s += '\x03';
  // Three bytes a component: its number, the sampling 1x1, and the quantisation table, 0 for Y and
  // 1 for Cb and Cr.
  s += std::string("\x01\x11\x00\x02\x11\x01\x03\x11\x01", 9);
  // Each of the four tables has 17 bytes of class and counts before its symbols, 418 in all with
  // the length field.
  marker(s, 0xC4, 2 + 4 * 17 + 12 + 12 + 162 + 162);  // DHT
  huffman_table(s, 0x00, dc_luma);
  huffman_table(s, 0x10, ac_luma);
  huffman_table(s, 0x01, dc_chroma);
  huffman_table(s, 0x11, ac_chroma);
  marker(s, 0xDA, 6 + 2 * 3);  // SOS: all three, interleaved
  s += '\x03';
  // Component 1 uses the Huffman tables numbered 0, components 2 and 3 those numbered 1, matching
  // the choice by comp below. The last three bytes say that one scan carries coefficients 0 to 63
  // at full precision.
  s += std::string("\x01\x00\x02\x11\x03\x11\x00\x3f\x00", 9);

  // From here until the flush, s may grow only through bits; a byte appended directly would land
  // in the middle of the coded data.
  BitSink bits{s};
  // Each component predicts its DC value from its own previous block, so the three must be kept
  // apart and live across the whole scan.
  int previous_dc[3] = {0, 0, 0};
  std::array<double, 64> block{}, rows{};
  std::array<std::array<double, 64>, 3> samples{};
  for (int by = 0; by < im.height; by += 8)
    for (int bx = 0; bx < im.width; bx += 8) {
      // Y, Cb, Cr of the block (JFIF), level-shifted; the edge pixels repeated past the image.
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          // In an image 10 pixels wide the second block reads columns 8, 9 and then 9 six more
          // times.
          const int c = im.at(std::min(bx + x, im.width - 1), std::min(by + y, im.height - 1));
          const double r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
          const size_t i = static_cast<size_t>(8 * y + x);
          // White gives 127 here. Cb and Cr need no shift, because the 128 that JFIF adds and the
          // level shift cancel out.
          samples[0][i] = 0.299 * r + 0.587 * g + 0.114 * b - 128.0;
          samples[1][i] = -0.168736 * r - 0.331264 * g + 0.5 * b;
          samples[2][i] = 0.5 * r - 0.418688 * g - 0.081312 * b;
        }
      for (int comp = 0; comp < 3; ++comp) {
        const std::array<double, 64>& f = samples[static_cast<size_t>(comp)];
        // Exact comparison is enough: a block that differs in the slightest just takes the full
        // transform.
        if (std::all_of(f.begin(), f.end(), [&](double v) { return v == f[0]; })) {
          // A flat block (most of a page): only its DC term, 8 f (A.3.3 with C(0)^2 = 1/2).
          block.fill(0.0);
          block[0] = 8.0 * f[0];
        } else {
          // Separable DCT: along rows, then along columns.
          for (int y = 0; y < 8; ++y)
            for (int u = 0; u < 8; ++u) {
              double a = 0;
              for (int x = 0; x < 8; ++x)
                a += basis[static_cast<size_t>(u)][static_cast<size_t>(x)] * f[static_cast<size_t>(8 * y + x)];
              rows[static_cast<size_t>(8 * y + u)] = a;
            }
          // rows holds horizontal frequency u for each line y. The result is stored at 8 * v + u,
          // the natural order that zigzag and the quantiser tables index.
          for (int v = 0; v < 8; ++v)
            for (int u = 0; u < 8; ++u) {
              double a = 0;
              for (int y = 0; y < 8; ++y)
                a += basis[static_cast<size_t>(v)][static_cast<size_t>(y)] * rows[static_cast<size_t>(8 * y + u)];
              block[static_cast<size_t>(8 * v + u)] = a;
            }
        }
        const Quantiser& q = comp ? qc : ql;
        const HuffmanCodes& dc = comp ? dcc : dcl;
        const HuffmanCodes& ac = comp ? acc : acl;
        auto quantised = [&](int k) {
          const size_t i = static_cast<size_t>(zigzag[static_cast<size_t>(k)]);
          return static_cast<int>(std::lround(block[i] / q.table[i]));
        };
        const int dc_value = quantised(0);
        // Only the change from the previous block is coded. A difference of 5 in Y has category 3,
        // so the code 100 is followed by the bits 101.
        const int diff = dc_value - previous_dc[comp];
        previous_dc[comp] = dc_value;
        const int n = category(diff);
        bits.put(dc.code[static_cast<size_t>(n)], dc.length[static_cast<size_t>(n)]);
        bits.put(extra_bits(diff, n), n);
        int run = 0;
        for (int k = 1; k < 64; ++k) {
          const int v = quantised(k);
          if (v == 0) {
            ++run;
            continue;
          }
          // The run has to fit four bits. After 20 zeros, a value of 3 is sent as one ZRL and then
          // symbol 0x42, a run of 4 and category 2. Doing this only once a nonzero value turns up
          // leaves trailing zeros to the end-of-block code.
          for (; run >= 16; run -= 16) bits.put(ac.code[0xF0], ac.length[0xF0]);  // ZRL
          const int m = category(v);
          const size_t sym = static_cast<size_t>((run << 4) | m);
          bits.put(ac.code[sym], ac.length[sym]);
          bits.put(extra_bits(v, m), m);
          run = 0;
        }
        // Left out when coefficient 63 is nonzero, since the decoder then knows that the block is
        // full.
        if (run > 0) bits.put(ac.code[0x00], ac.length[0x00]);  // EOB
      }
    }
  // Must come before the end marker: it writes out the last partial byte and brings s back to a
  // byte boundary.
  bits.flush();
  marker(s, 0xD9, 0);  // EOI
  return s;
}

}  // namespace korv::gui::detail
