// The page of a hardcopy as the drawing core and the writers see it.
#pragma once

#include <string>
#include <vector>

#include "korv_gui_hardcopy.h"
#include "korv_gui_records.h"

namespace korv::gui::detail {

// A primitive kept with its own points and text.
struct KeptOp {
  DrawOp op;
  std::vector<float> x, y;
  std::string text;
};

struct HardcopyPage {
  HardcopyRequest request;
  int width = 0, height = 0;  // pixels
  std::vector<KeptOp> ops;
};

// True with the page as target while a hardcopy is begun.
bool hardcopy_page(DrawTarget& t);
void hardcopy_keep(const DrawOp& op);

// The colour written for rgb (black and white exchanged when asked).
int hardcopy_colour(const HardcopyPage& page, int rgb);
// Millimetres a pixel of the page.
inline double page_mm(const HardcopyPage& p) { return 1.0 / p.request.dots_per_mm; }

// Writers: the file's bytes.
std::string write_postscript(const HardcopyPage& page);
std::string write_pdf(const HardcopyPage& page);
std::string write_svg(const HardcopyPage& page);
std::string write_dxf(const HardcopyPage& page);
std::string write_wmf(const HardcopyPage& page);
std::string write_emf(const HardcopyPage& page);
// A PCX file of an image (the GL views' export).
std::string image_pcx(const Image& image);

}  // namespace korv::gui::detail
