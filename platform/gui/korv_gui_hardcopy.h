// Hardcopy: the drawing calls replayed on a file device.  hardcopy_begin
// makes a page of the requested size the drawing target (its pixels are
// dots_per_mm a millimetre); every primitive drawn is kept, in order, and
// passed to the backend as drawn on target hardcopy_target (the recording
// backend logs them); hardcopy_end writes the page in the device's format
// to a temporary file beside the path and renames it over the path, so a
// failure leaves no half-written file.  A failure (no page begun, a device
// not offered, a file that cannot be written) gives false with the reason.
// The previous target comes back at the end.
#pragma once

#include <string>
#include <string_view>

#include "korv_gui_draw.h"
#include "korv_gui_records.h"

namespace korv::gui {

// Printer goes to the printer chosen with print_dialog when the request's
// to_printer is set (its page drawn as an image at the picture's size);
// else it writes PostScript to the chosen file, PDF to a .pdf one.
// CGM is not among them: no reader of it is at hand to check a writer.
enum class HardcopyDevice : int {
  PostScript = 0, Pdf = 1, Svg = 2, Png = 3, Bmp = 4, Pcx = 5, Dxf = 6, Printer = 7, Jpg = 8, Emf = 9, Wmf = 10,
  Cgm = 11
};

struct HardcopyRequest {
  HardcopyDevice device = HardcopyDevice::PostScript;
  std::string path;
  float width_mm = 297.0f, height_mm = 210.0f;
  bool landscape = true;          // the longer side across
  bool swap_black_white = false;  // black drawn white and white black
  float dots_per_mm = 4.0f;       // pixels of the page a millimetre
  bool to_printer = false;        // device Printer: to printer, path not used
  PrintSetup printer = {};
};

inline constexpr int hardcopy_target = -2;  // DrawTarget id of the page (bitmap true)

bool hardcopy_begin(const HardcopyRequest& request);
// A printed page: the printer chosen in print_dialog, its page turned
// landscape whatever the dialog chose (print_landscape), rastered at
// dots_per_mm (12: 300 dots an inch).  False when the dialog is cancelled,
// the request then untouched.
bool printer_request_landscape(HardcopyRequest& request, float dots_per_mm = 12.0f);
bool hardcopy_end(std::string& reason);
bool hardcopy_active();
// Primitives kept since hardcopy_begin.
int hardcopy_op_count();
// An image (a rendered 3-D view, say) drawn into the page's rectangle from
// (x0, y0) to (x1, y1), in pixels of the page from its top-left corner,
// scaled to fill it: PostScript, PDF and SVG keep it as an image, the
// bitmaps sample it, the other vector devices write runs of one colour as
// filled rectangles; black and white exchanged like the other colours
// when the request asks.  False when no hardcopy is begun, the image has
// no pixels or the rectangle no area.
bool hardcopy_image(const Image& image, float x0, float y0, float x1, float y1);
bool hardcopy_device_offered(HardcopyDevice device);
const char* hardcopy_device_name(HardcopyDevice device);  // "ps", "pdf", ...
// The device of a file name's extension (.ps, .eps, .pdf, .svg, .png, .jpg,
// .jpeg, .bmp, .pcx, .dxf, .wmf, .emf); false for any other.
bool hardcopy_device_for(std::string_view path, HardcopyDevice& device);

}  // namespace korv::gui
