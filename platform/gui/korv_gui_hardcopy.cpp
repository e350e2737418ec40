#include "korv_gui_hardcopy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "korv_gui_core.h"
#include "korv_gui_files_internal.h"
#include "korv_gui_hardcopy_internal.h"
#include "korv_gui_raster_internal.h"
#include "korv_gui_shell.h"

namespace korv::gui {
namespace {

struct HardcopyState {
  bool active = false;
  detail::HardcopyPage page;
};
HardcopyState& hc() {
  static HardcopyState s;
  return s;
}

void note(const std::string& line) {
  if (gui_backend().note) gui_backend().note(line);
}

// The page rastered (text is not), colours as written.
Image page_image(const detail::HardcopyPage& p) {
  Image im;
  detail::raster_reset(im, p.width, p.height, detail::hardcopy_colour(p, colour_white));
  for (const detail::KeptOp& k : p.ops) {
    DrawOp op = k.op;
    op.colour = detail::hardcopy_colour(p, op.colour);
    detail::raster_draw(im, op);
  }
  return im;
}

void put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, unsigned v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
void put32_be(std::string& s, unsigned v) {
  for (int b = 24; b >= 0; b -= 8) s += static_cast<char>((v >> b) & 0xFF);
}

// BMP: 24 bits a pixel, rows from the bottom, each padded to 4 bytes.
std::string write_bmp(const Image& im) {
  const unsigned row = (3u * static_cast<unsigned>(im.width) + 3u) & ~3u;
  const unsigned data = row * static_cast<unsigned>(im.height);
  std::string s = "BM";
  put32(s, 54 + data);
  put32(s, 0);
  put32(s, 54);
  put32(s, 40);
  put32(s, static_cast<unsigned>(im.width));
  put32(s, static_cast<unsigned>(im.height));
  put16(s, 1);
  put16(s, 24);
  put32(s, 0);
  put32(s, data);
  put32(s, 3937);  // 100 dots an inch
  put32(s, 3937);
  put32(s, 0);
  put32(s, 0);
  for (int y = im.height - 1; y >= 0; --y) {
    const size_t start = s.size();
    for (int x = 0; x < im.width; ++x) {
      const int c = im.at(x, y);
      s += static_cast<char>((c >> 16) & 0xFF);
      s += static_cast<char>((c >> 8) & 0xFF);
      s += static_cast<char>(c & 0xFF);
    }
    while (s.size() - start < row) s += '\0';
  }
  return s;
}

// PCX version 5: three planes of 8 bits, run-length coded a plane row.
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
        if (n > 1 || (b & 0xC0) == 0xC0) s += static_cast<char>(0xC0 | n);
        s += static_cast<char>(b);
        x += n;
      }
    }
  return s;
}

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
  put32_be(out, static_cast<unsigned>(data.size()));
  const size_t from = out.size();
  out += type;
  out += data;
  put32_be(out, crc32(out, from));
}

// PNG, RGB 8 bits, filter 0, the zlib stream of stored (uncompressed)
// deflate blocks (RFC 1950, 1951).
std::string write_png(const Image& im) {
  std::string raw;
  raw.reserve(static_cast<size_t>(im.height) * (3 * static_cast<size_t>(im.width) + 1));
  for (int y = 0; y < im.height; ++y) {
    raw += '\0';
    for (int x = 0; x < im.width; ++x) {
      const int c = im.at(x, y);
      raw += static_cast<char>(c & 0xFF);
      raw += static_cast<char>((c >> 8) & 0xFF);
      raw += static_cast<char>((c >> 16) & 0xFF);
    }
  }
  std::string z = "\x78\x01";
  for (size_t at = 0; at < raw.size() || at == 0;) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    z += static_cast<char>(at + n >= raw.size() ? 1 : 0);
    put16(z, static_cast<unsigned>(n));
    put16(z, static_cast<unsigned>(~n & 0xFFFF));
    z.append(raw, at, n);
    at += n;
    if (n == 0) break;
  }
  unsigned a = 1, b = 0;  // Adler-32
  for (unsigned char c : raw) {
    a = (a + c) % 65521u;
    b = (b + a) % 65521u;
  }
  put32_be(z, (b << 16) | a);
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  put32_be(ihdr, static_cast<unsigned>(im.width));
  put32_be(ihdr, static_cast<unsigned>(im.height));
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  png_chunk(out, "IHDR", ihdr);
  png_chunk(out, "IDAT", z);
  png_chunk(out, "IEND", "");
  return out;
}

std::string page_bytes(const detail::HardcopyPage& p) {
  switch (p.request.device) {
    case HardcopyDevice::PostScript:
    case HardcopyDevice::Printer: return detail::write_postscript(p);
    case HardcopyDevice::Pdf: return detail::write_pdf(p);
    case HardcopyDevice::Svg: return detail::write_svg(p);
    case HardcopyDevice::Dxf: return detail::write_dxf(p);
    case HardcopyDevice::Png: return write_png(page_image(p));
    case HardcopyDevice::Bmp: return write_bmp(page_image(p));
    case HardcopyDevice::Pcx: return write_pcx(page_image(p));
    case HardcopyDevice::Wmf: return detail::write_wmf(p);
    case HardcopyDevice::Emf: return detail::write_emf(p);
    case HardcopyDevice::Jpg: break;
  }
  return {};
}

}  // namespace

namespace detail {

bool write_file_replacing(const std::filesystem::path& target, const std::filesystem::path& temp,
                          std::string_view bytes, std::string& reason) {
  namespace fs = std::filesystem;
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    if (!f) {
      reason = "cannot write " + temp.string();
      return false;
    }
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.close();
    if (!f) {
      reason = "cannot write " + temp.string();
      std::error_code ec;
      fs::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) {
    reason = "cannot replace " + target.string() + ": " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

bool hardcopy_page(DrawTarget& t) {
  if (!hc().active) return false;
  t = DrawTarget{true, hardcopy_target, hc().page.width, hc().page.height};
  return true;
}

void hardcopy_keep(const DrawOp& op) {
  if (!hc().active) return;
  KeptOp k;
  k.op = op;
  const int n = op.kind == DrawKind::Clear ? 0 : op.count;
  k.x.assign(op.x, op.x + n);
  k.y.assign(op.y, op.y + n);
  k.text = std::string(op.text);
  hc().page.ops.push_back(std::move(k));
  KeptOp& kept = hc().page.ops.back();
  kept.op.x = kept.x.data();
  kept.op.y = kept.y.data();
  kept.op.text = kept.text;
}

int hardcopy_colour(const HardcopyPage& page, int rgb) {
  rgb &= 0xFFFFFF;
  if (!page.request.swap_black_white) return rgb;
  return rgb == colour_black ? colour_white : rgb == colour_white ? colour_black : rgb;
}

}  // namespace detail

const char* hardcopy_device_name(HardcopyDevice d) {
  switch (d) {
    case HardcopyDevice::PostScript: return "ps";
    case HardcopyDevice::Pdf: return "pdf";
    case HardcopyDevice::Svg: return "svg";
    case HardcopyDevice::Png: return "png";
    case HardcopyDevice::Bmp: return "bmp";
    case HardcopyDevice::Pcx: return "pcx";
    case HardcopyDevice::Dxf: return "dxf";
    case HardcopyDevice::Printer: return "printer";
    case HardcopyDevice::Jpg: return "jpg";
    case HardcopyDevice::Emf: return "emf";
    case HardcopyDevice::Wmf: return "wmf";
  }
  return "?";
}

bool hardcopy_device_offered(HardcopyDevice d) {
  return d != HardcopyDevice::Jpg;
}

bool hardcopy_device_for(std::string_view path, HardcopyDevice& device) {
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext(path.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static constexpr std::pair<const char*, HardcopyDevice> table[] = {
      {"ps", HardcopyDevice::PostScript}, {"eps", HardcopyDevice::PostScript}, {"pdf", HardcopyDevice::Pdf},
      {"svg", HardcopyDevice::Svg},       {"png", HardcopyDevice::Png},        {"bmp", HardcopyDevice::Bmp},
      {"pcx", HardcopyDevice::Pcx},       {"dxf", HardcopyDevice::Dxf},        {"wmf", HardcopyDevice::Wmf},
      {"emf", HardcopyDevice::Emf}};
  for (const auto& [name, d] : table)
    if (ext == name) {
      device = d;
      return true;
    }
  return false;
}

bool hardcopy_begin(const HardcopyRequest& r) {
  HardcopyState& s = hc();
  float w = r.width_mm, h = r.height_mm;
  if (r.landscape != (w >= h)) std::swap(w, h);
  const int pw = static_cast<int>(std::lround(w * r.dots_per_mm)), ph = static_cast<int>(std::lround(h * r.dots_per_mm));
  if (s.active || !hardcopy_device_offered(r.device) || r.path.empty() || !(r.dots_per_mm > 0) || pw < 1 || ph < 1 ||
      pw > 20000 || ph > 20000) {
    set_info_error(error_no_window);
    return false;
  }
  s.active = true;
  s.page = detail::HardcopyPage{r, pw, ph, {}};
  s.page.request.width_mm = w;
  s.page.request.height_mm = h;
  char size[64];
  std::snprintf(size, sizeof size, "%gx%gmm", static_cast<double>(w), static_cast<double>(h));
  note(std::string("hardcopy begin ") + hardcopy_device_name(r.device) + " file=" + r.path + " " + size +
       (r.landscape ? " landscape" : " portrait") + (r.swap_black_white ? " swap-black-white" : ""));
  return true;
}

bool hardcopy_active() { return hc().active; }
int hardcopy_op_count() { return static_cast<int>(hc().page.ops.size()); }

bool hardcopy_end(std::string& reason) {
  HardcopyState& s = hc();
  if (!s.active) {
    reason = "no hardcopy begun";
    return false;
  }
  s.active = false;
  const std::string bytes = page_bytes(s.page);
  const std::filesystem::path target(s.page.request.path);
  const bool ok = detail::write_file_replacing(
      target, target.parent_path() / (target.filename().string() + ".tmp" + std::to_string(::getpid())), bytes, reason);
  note("hardcopy end ops=" + std::to_string(s.page.ops.size()) + " bytes=" + std::to_string(ok ? bytes.size() : 0) +
       (ok ? "" : " failed: " + reason));
  s.page.ops.clear();
  s.page.ops.shrink_to_fit();
  return ok;
}

std::string detail::image_pcx(const Image& image) { return write_pcx(image); }

}  // namespace korv::gui
