/*
 * Collects drawing calls into one page held in static state and turns that page into a printed
 * sheet or a file. hardcopy_begin checks the request and opens the page, hardcopy_keep and
 * hardcopy_image append to its list in drawing order, and hardcopy_end closes it and delivers the
 * result. Vector devices get the kept list itself, while bitmap devices and the printer get an
 * image that page_image paints from it. Calls must come in that order: without an open page
 * nothing is kept, and a second begin is refused until hardcopy_end.
 */
#include "korv_gui_hardcopy.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "korv_gui_core.h"
#include "korv_gui_modal.h"
#include "korv_gui_hardcopy_bmp.h"
#include "korv_gui_hardcopy_cgm.h"
#include "korv_gui_hardcopy_dxf.h"
#include "korv_gui_hardcopy_emf.h"
#include "korv_gui_hardcopy_internal.h"
#include "korv_gui_hardcopy_jpg.h"
#include "korv_gui_hardcopy_pcx.h"
#include "korv_gui_hardcopy_pdf.h"
#include "korv_gui_hardcopy_png.h"
#include "korv_gui_hardcopy_ps.h"
#include "korv_gui_hardcopy_svg.h"
#include "korv_gui_hardcopy_wmf.h"
#include "korv_gui_raster_internal.h"
#include "korv_gui_recording.h"
#include "korv_gui_shell.h"
#include "korv_io_replace.h"

namespace korv::gui {
namespace {

struct HardcopyState {
  bool active = false;
  detail::HardcopyPage page;
};
// The one page shared by the functions below, built on first use; hence a single hardcopy can be
// open at a time.
HardcopyState& hc() {
  static HardcopyState s;
  return s;
}

void note(const std::string& line) {
  if (gui_backend().note) gui_backend().note(line);
}

// The page rastered with its text (the screen's fonts when the backend has
// them, else the layer's bitmap font), colours as written.
Image page_image(const detail::HardcopyPage& p) {
  // White after the exchange, so black when the request swaps the two. Text needs it as well as
  // the reset, since both text routines are handed the background.
  const int background = detail::hardcopy_colour(p, colour_white);
  Image im;
  detail::raster_reset(im, p.width, p.height, detail::hardcopy_colour(p, colour_white));
  for (const detail::KeptOp& k : p.ops) {
    // Images skip the colour step below because raster_image maps each sampled pixel itself;
    // mapping twice would turn black to white and back.
    if (k.is_image) {
      detail::raster_image(im, p, k);
      continue;
    }
    // Works on a copy, so the kept op retains its unmapped colour.
    DrawOp op = k.op;
    op.colour = detail::hardcopy_colour(p, op.colour);
    if (op.kind != DrawKind::Text)
      detail::raster_draw(im, op);
    else if (!gui_backend().raster_text || !gui_backend().raster_text(im, op, background))
      detail::raster_text(im, op, background);
  }
  return im;
}

// A Printer request that writes a file picks its format from the path: "plot.pdf" gives PDF, while
// "plot.out" leaves by_name at PostScript.
std::string page_bytes(const detail::HardcopyPage& p) {
  switch (p.request.device) {
    case HardcopyDevice::Printer: {
      HardcopyDevice by_name = HardcopyDevice::PostScript;
      return hardcopy_device_for(p.request.path, by_name) && by_name == HardcopyDevice::Pdf ? detail::write_pdf(p)
                                                                                         : detail::write_postscript(p);
    }
    case HardcopyDevice::PostScript: return detail::write_postscript(p);
    case HardcopyDevice::Pdf: return detail::write_pdf(p);
    case HardcopyDevice::Svg: return detail::write_svg(p);
    case HardcopyDevice::Dxf: return detail::write_dxf(p);
    case HardcopyDevice::Cgm: return detail::write_cgm(p);
    case HardcopyDevice::Png: return detail::write_png(page_image(p));
    case HardcopyDevice::Bmp: return detail::write_bmp(page_image(p));
    case HardcopyDevice::Pcx: return detail::write_pcx(page_image(p));
    case HardcopyDevice::Jpg: return detail::write_jpg(page_image(p));
    case HardcopyDevice::Wmf: return detail::write_wmf(p);
    case HardcopyDevice::Emf: return detail::write_emf(p);
  }
  return {};
}

}  // namespace

namespace detail {

// Leaves t untouched when no page is open, so the caller's own target stands.
bool hardcopy_page(DrawTarget& t) {
  if (!hc().active) return false;
  t = DrawTarget{true, hardcopy_target, hc().page.width, hc().page.height};
  return true;
}

void hardcopy_keep(const DrawOp& op) {
  if (!hc().active) return;
  KeptOp k;
  k.op = op;
  // A Clear carries no points to copy, whatever its count says.
  const int n = op.kind == DrawKind::Clear ? 0 : op.count;
  k.x.assign(op.x, op.x + n);
  k.y.assign(op.y, op.y + n);
  k.text = std::string(op.text);
  hc().page.ops.push_back(std::move(k));
  KeptOp& kept = hc().page.ops.back();
  // The copied op still refers to the caller's arrays, which need not outlive this call, so its
  // coordinates are redirected to the vectors kept beside it.
  kept.op.x = kept.x.data();
  kept.op.y = kept.y.data();
  kept.op.text = kept.text;
}

// Nearest-pixel sampling of the rectangle whose corners are in k.x and k.y. Relies on
// hardcopy_image having ordered the corners and refused empty rectangles and images; otherwise the
// scales would divide by zero.
void raster_image(Image& page, const HardcopyPage& p, const KeptOp& k) {
  const double x0 = k.x[0], y0 = k.y[0], sx = k.image.width / (k.x[1] - x0), sy = k.image.height / (k.y[1] - y0);
  // A page pixel is painted when its centre lies in the half-open range from x0 to x1, so images
  // sharing an edge neither overlap nor leave a gap. With x0=10 and x1=14, columns 10 to 13 are
  // painted.
  const int i0 = std::max(0, static_cast<int>(std::ceil(x0 - 0.5))),
            i1 = std::min(page.width, static_cast<int>(std::ceil(k.x[1] - 0.5)));
  const int j0 = std::max(0, static_cast<int>(std::ceil(y0 - 0.5))),
            j1 = std::min(page.height, static_cast<int>(std::ceil(k.y[1] - 0.5)));
  for (int j = j0; j < j1; ++j) {
    const int v = std::clamp(static_cast<int>((j + 0.5 - y0) * sy), 0, k.image.height - 1);
    for (int i = i0; i < i1; ++i) {
      // For a 2-pixel-wide image over those four columns sx is 0.5: columns 10 and 11 read source
      // 0, columns 12 and 13 read source 1. The clamp keeps rounding at the far edge inside the
      // image.
      const int u = std::clamp(static_cast<int>((i + 0.5 - x0) * sx), 0, k.image.width - 1);
      page.pixels[static_cast<size_t>(j) * static_cast<size_t>(page.width) + static_cast<size_t>(i)] =
          hardcopy_colour(p, k.image.at(u, v));
    }
  }
}

// Red is the low byte, and bits above the 24 of colour are dropped even without a swap. With one,
// 9,9,9 becomes white but 10,10,10 stays as it is.
int hardcopy_colour(const HardcopyPage& page, int rgb) {
  rgb &= 0xFFFFFF;
  if (!page.request.swap_black_white) return rgb;
  // Near black (each component below 10) becomes white, near white (each
  // above 245) black.
  const int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  if (r < 10 && g < 10 && b < 10) return colour_white;
  if (r > 245 && g > 245 && b > 245) return colour_black;
  return rgb;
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
    case HardcopyDevice::Cgm: return "cgm";
    case HardcopyDevice::Printer: return "printer";
    case HardcopyDevice::Jpg: return "jpg";
    case HardcopyDevice::Emf: return "emf";
    case HardcopyDevice::Wmf: return "wmf";
  }
  return "?";
}

// Guards against an integer cast to the enum; hardcopy_begin relies on it to refuse such values
// before a writer is chosen.
bool hardcopy_device_offered(HardcopyDevice d) {
  switch (d) {
    case HardcopyDevice::PostScript:
    case HardcopyDevice::Pdf:
    case HardcopyDevice::Svg:
    case HardcopyDevice::Png:
    case HardcopyDevice::Bmp:
    case HardcopyDevice::Pcx:
    case HardcopyDevice::Dxf:
    case HardcopyDevice::Cgm:
    case HardcopyDevice::Printer:
    case HardcopyDevice::Jpg:
    case HardcopyDevice::Emf:
    case HardcopyDevice::Wmf: return true;
  }
  return false;  // a number that names no device
}

// Leaves device unchanged when it returns false, which page_bytes uses to keep its PostScript
// default.
bool hardcopy_device_for(std::string_view path, HardcopyDevice& device) {
  // The file part's extension: a dot in a folder names no device.
  const std::string dotted = std::filesystem::path(path).extension().string();
  // Covers both no extension and a name ending in a bare dot, where the extension is just ".".
  if (dotted.size() < 2) return false;
  std::string ext = dotted.substr(1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static constexpr std::pair<const char*, HardcopyDevice> table[] = {
      {"ps", HardcopyDevice::PostScript}, {"eps", HardcopyDevice::PostScript}, {"pdf", HardcopyDevice::Pdf},
      {"svg", HardcopyDevice::Svg},       {"png", HardcopyDevice::Png},        {"bmp", HardcopyDevice::Bmp},
      {"pcx", HardcopyDevice::Pcx},       {"dxf", HardcopyDevice::Dxf},        {"wmf", HardcopyDevice::Wmf},
      {"emf", HardcopyDevice::Emf},       {"jpg", HardcopyDevice::Jpg},        {"jpeg", HardcopyDevice::Jpg},
      {"cgm", HardcopyDevice::Cgm}};
  for (const auto& [name, d] : table)
    if (ext == name) {
      device = d;
      return true;
    }
  return false;
}

bool printer_request_landscape(HardcopyRequest& request, float dots_per_mm) {
  // The dialog edits a copy, so cancelling cannot alter the request.
  PrintSetup printer = request.printer;
  if (!print_dialog(printer)) return false;
  print_landscape(printer);
  request.device = HardcopyDevice::Printer;
  request.to_printer = true;
  request.printer = printer;
  request.landscape = true;
  // Read after print_landscape, so that the sizes are those of the turned page.
  request.width_mm = printer.page_width_mm;
  request.height_mm = printer.page_height_mm;
  request.dots_per_mm = dots_per_mm;
  return true;
}

bool hardcopy_begin(const HardcopyRequest& r) {
  HardcopyState& s = hc();
  float w = r.width_mm, h = r.height_mm;
  // Sides are exchanged only if they disagree with the orientation: 210 x 297 with landscape set
  // becomes 297 x 210, which at 4 dots per mm is 1188 x 840 pixels.
  if (r.landscape != (w >= h)) std::swap(w, h);
  const int pw = static_cast<int>(std::lround(w * r.dots_per_mm)), ph = static_cast<int>(std::lround(h * r.dots_per_mm));
  const bool printing = r.to_printer && r.device == HardcopyDevice::Printer;
  // The negated comparison also refuses a NaN resolution. An empty path is accepted only when
  // printing, and a refusal leaves an already open page as it was.
  if (s.active || !hardcopy_device_offered(r.device) || (r.path.empty() && !printing) || !(r.dots_per_mm > 0) ||
      pw < 1 || ph < 1 ||
      pw > 20000 || ph > 20000) {
    set_info_error(error_no_window);
    return false;
  }
  s.active = true;
  s.page = detail::HardcopyPage{r, pw, ph, {}};
  // The stored request takes the oriented sizes, so they agree with the pixel size when the page
  // is written or printed.
  s.page.request.width_mm = w;
  s.page.request.height_mm = h;
  char size[64];
  std::snprintf(size, sizeof size, "%gx%gmm", static_cast<double>(w), static_cast<double>(h));
  // hardcopy_end tests only this flag, so it is cleared for other devices; a PNG request with
  // to_printer set still goes to its file.
  s.page.request.to_printer = printing;
  const std::string where = printing ? "to " + gui::quoted(r.printer.printer) +
                                           (r.printer.file.empty() ? std::string() : " file=" + r.printer.file)
                                     : "file=" + r.path;
  note(std::string("hardcopy begin ") + hardcopy_device_name(r.device) + " " + where + " " + size +
       (r.landscape ? " landscape" : " portrait") + (r.swap_black_white ? " swap-black-white" : ""));
  return true;
}

bool hardcopy_image(const Image& image, float x0, float y0, float x1, float y1) {
  HardcopyState& s = hc();
  if (!s.active || image.width < 1 || image.height < 1 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
    return false;
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  // Written as a negation so that NaN corners fail too; the sum catches infinite ones.
  if (!(x1 - x0 > 0 && y1 - y0 > 0) || !std::isfinite(x0 + x1 + y0 + y1)) return false;
  detail::KeptOp& k = s.page.ops.emplace_back();
  k.is_image = true;
  k.x = {x0, x1};
  k.y = {y0, y1};
  k.image = image;
  // The op describes the image's area as a rectangle by two corners, while is_image marks the
  // entry as a picture.
  k.op.kind = DrawKind::Rectangle;
  k.op.count = 2;
  k.op.x = k.x.data();
  k.op.y = k.y.data();
  char b[96];
  std::snprintf(b, sizeof b, "hardcopy image %dx%d at %g,%g-%g,%g", image.width, image.height, static_cast<double>(x0),
                static_cast<double>(y0), static_cast<double>(x1), static_cast<double>(y1));
  note(b);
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
  // Closed before any output is tried, so a failed write or print does not block the next
  // hardcopy_begin.
  s.active = false;
  if (s.page.request.to_printer) {
    bool ok = false;
    if (!gui_backend().print_page)
      reason = "the " + gui_backend().name + " backend cannot print";
    else
      ok = gui_backend().print_page(page_image(s.page), s.page.request.width_mm, s.page.request.height_mm,
                                    s.page.request.printer, reason);
    note("hardcopy end ops=" + std::to_string(s.page.ops.size()) + (ok ? " printed" : " failed: " + reason));
    // Cleared only after the note has read the count; from here hardcopy_op_count gives 0.
    s.page.ops.clear();
    s.page.ops.shrink_to_fit();
    return ok;
  }
  const std::string bytes = page_bytes(s.page);
  const bool ok = io::write_file_replacing(s.page.request.path, bytes, reason);
  note("hardcopy end ops=" + std::to_string(s.page.ops.size()) + " bytes=" + std::to_string(ok ? bytes.size() : 0) +
       (ok ? "" : " failed: " + reason));
  s.page.ops.clear();
  s.page.ops.shrink_to_fit();
  return ok;
}

}  // namespace korv::gui
