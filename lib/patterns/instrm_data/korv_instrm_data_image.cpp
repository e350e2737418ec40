#include "korv_instrm_data_image.h"

#include <string>

namespace korv {

void Frame_To_Image(int frame, int orientation, const SXTAL_Numor_Type& numor, Array2<float>& image,
                    std::optional<bool> apply_efficiency) {
  if (orientation < 1 || orientation > 4) return;
  const int h = Current_Instrm.horiz_pxel, v = Current_Instrm.vert_pxel;
  const bool efficiency = apply_efficiency.value_or(false);
  // What would read outside the counts, the image or the efficiencies is
  // refused; any column the counts hold is a frame.
  if (frame < 1 || frame > numor.counts.cols()) {
    set_instrmdata_error(" Frame " + std::to_string(frame) + " is not a frame of the numor");
    return;
  }
  if (h > 0 && v > 0 && static_cast<long long>(numor.counts.rows()) < static_cast<long long>(h) * v) {
    set_instrmdata_error(" The frame holds fewer counts than the pixels of the detector");
    return;
  }
  if (h > 0 && v > 0 && (image.rows() < h || image.cols() < v)) {
    set_instrmdata_error(" The image is smaller than the detector");
    return;
  }
  if (efficiency &&
      (Current_Instrm.det_alphas.rows() < image.rows() || Current_Instrm.det_alphas.cols() < image.cols())) {
    set_instrmdata_error(" The pixel efficiencies of the instrument do not cover the image");
    return;
  }
  const float* c = numor.counts.data() + static_cast<size_t>(frame - 1) * static_cast<size_t>(numor.counts.rows());
  for (int y = 1; y <= v; ++y) {
    for (int x = 1; x <= h; ++x) {
      int k = 0;
      switch (orientation) {
        case 3:
          k = (h - x) * v + y;
          break;
        case 4:
          k = (v - y) * h + (h - x) + 1;
          break;
        default:
          k = (y - 1) * h + x;
          break;
      }
      image(x, y) = c[k - 1];
    }
  }
  if (efficiency)
    for (int y = 1; y <= image.cols(); ++y)
      for (int x = 1; x <= image.rows(); ++x) image(x, y) *= Current_Instrm.det_alphas(x, y);
}

}  // namespace korv
