/*
 * Merges the active PX7 numors into one image of cells against 2theta columns, then reduces that
 * image to a powder pattern by following the diffraction rings over the central cells.
 * Build_PX7_Image checks all active numors before it touches the tables, accumulates normalised
 * counts, scales them, writes the image and only then allocates the pattern, so an early return
 * leaves the pattern empty. Failures go through the shared error flag and message, which each call
 * clears first. The calibration writer is independent of this path and reports through its return
 * value.
 */
#include "fetchruns_px7.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "korv_instrm_data_records.h"
#include "korv_io_replace.h"
#include "korv_math_general_matrix.h"

namespace fetchruns {

namespace {

constexpr double deg = 3.14159265358979323846 / 180.0;

void fail(const std::string& text) {
  korv::InstrmData_Error_Flag = true;
  korv::InstrmData_Error_Message = text;
}

// Appends the four bytes in the machine's own order, with no record marks, so a reader needs the
// same byte order.
void put_int(std::string& bytes, std::int32_t v) { bytes.append(reinterpret_cast<const char*>(&v), sizeof v); }

// Halves round away from zero: 0.5 gives 1 and -0.5 gives -1.
std::int32_t nint(double v) { return static_cast<std::int32_t>(std::lround(v)); }

}  // namespace

bool Write_PX7_Calibration_Image(const korv::Detector_Calibration_Type& cal, std::string_view file,
                                 std::string& reason) {
  std::string bytes;
  bytes.reserve(4 * (2 + px7_detectors * px7_cells));
  put_int(bytes, px7_cells);
  put_int(bytes, px7_detectors);
  for (int d = 1; d <= px7_detectors; ++d)
    for (int c = 1; c <= px7_cells; ++c) {
      // The sizes are tested before any element is read, so a calibration smaller than 128 x 128
      // is padded with zeros. An active cell of efficiency 0.85 is stored as 850.
      const bool in = c <= cal.efficiency.rows() && d <= cal.efficiency.cols() && c <= cal.cell_active.rows() &&
                      d <= cal.cell_active.cols();
      put_int(bytes, in && cal.cell_active(c, d) ? nint(1000.0 * cal.efficiency(c, d)) : 0);
    }
  return korv::io::write_file_replacing(file, bytes, reason);
}

void Build_PX7_Image(const korv::Array1<korv::Powder_Numor_Type>& numors, int n, const korv::Array1<bool>& active,
                     const korv::Array1<bool>& excluded_detectors, korv::Diffraction_Pattern& pattern,
                     std::optional<float> norm, float percentage, const korv::Detector_Calibration_Type* calibration,
                     PX7_Tables& tables, std::string_view image_file, int& first_cell, int& last_cell) {
  pattern = korv::Diffraction_Pattern();
  korv::InstrmData_Error_Flag = false;
  korv::InstrmData_Error_Message.clear();
  first_cell = last_cell = 0;
  if (n < 1) return fail(" Number of Numors in the List is zero!");
  int first = 0, nactive = 0, nf = 0;
  for (int i = 1; i <= n; ++i)
    if (active(i)) {
      if (first == 0) first = i;
      ++nactive;
      const korv::Powder_Numor_Type& p = numors(i);
      // Later loops read the monitor from row 2 and the angle from row 4 and index all 16384
      // pixels without further checks, so they rely on this test.
      if (p.npixels < px7_cells * px7_detectors || p.nframes < 1 || p.frame_values.rows() < 4)
        return fail(" The numor " + std::to_string(p.numor) + " does not hold 128 x 128 cells and an angle per frame!");
      double scan = 0.0;
      // Sums absolute steps, so a scan that turns back counts both ways. Angles 60, 60.65 and 61.3
      // add up to 1.3 and are refused; the 1e-4 absorbs float rounding.
      for (int f = 1; f < p.nframes; ++f) scan += std::fabs(p.frame_values(4, f + 1) - p.frame_values(4, f));
      if (scan > 1.25 + 1e-4)
        return fail(" The number of frames and step for each frame are incompatible with this routine!");
      nf = std::max(nf, p.nframes);
    }
  if (nactive == 0) return fail(" Number of active Numors in the List was zero!");
  if (calibration) {
    if (calibration->efficiency.rows() >= px7_cells && calibration->efficiency.cols() >= px7_detectors &&
        calibration->cell_active.rows() >= px7_cells && calibration->cell_active.cols() >= px7_detectors)
      for (int d = 1; d <= px7_detectors; ++d)
        for (int c = 1; c <= px7_cells; ++c) {
          tables.efficiency(c, d) = calibration->efficiency(c, d);
          tables.active(c, d) = calibration->cell_active(c, d);
        }
    tables.calibration_given = true;
  }
  const korv::Powder_Numor_Type& p1 = numors(first);
  // Without a given norm, the first frame of the first active numor sets the monitor to which all
  // counts are scaled.
  const double normal = norm ? static_cast<double>(*norm) : p1.frame_values(2, 1);
  auto two_theta = [&](const korv::Powder_Numor_Type& p, int d, int f) {
    // Calibrated positions are added to the frame angle; otherwise detector numbers run towards
    // lower angles, so with the frame at 60 detector 3 lies at 57.5.
    if (calibration && d <= calibration->position.size()) return p.frame_values(4, f) + calibration->position(d);
    return p.frame_values(4, f) - 1.25f * static_cast<float>(d - 1);
  };
  const int ncol = px7_detectors * nf;
  float tth_max = -1e30f;
  for (int i = 1; i <= n; ++i)
    if (active(i))
      for (int f = 1; f <= numors(i).nframes; ++f)
        for (int d = 1; d <= px7_detectors; ++d) tth_max = std::max(tth_max, two_theta(numors(i), d, f));
  // The step is rounded to thousandths of a degree: two frames reaching 60.5 give 256 columns and
  // 60.5 / 255, hence 0.237. A tiny or negative maximum gives no positive step and must stop here,
  // as the step is a divisor later.
  const double step = nint(1000.0 * tth_max / (ncol - 1)) / 1000.0;
  if (step <= 0.0) return fail(" The angles of the numors give no 2theta range!");
  korv::Array1<float> x(ncol);
  for (int i = 1; i <= ncol; ++i) x(i) = static_cast<float>((50 + (i - 1) * nint(1000.0 * step)) / 1000.0);

  // The image and its contribution counts.
  korv::Array2<float> image(px7_cells, ncol, 0.0f);
  korv::Array2<int> count(px7_cells, ncol, 0);
  for (int i = 1; i <= n; ++i) {
    if (!active(i)) continue;
    const korv::Powder_Numor_Type& p = numors(i);
    for (int d = 1; d <= px7_detectors; ++d) {
      if (excluded_detectors(d)) continue;
      for (int c = 1; c <= px7_cells; ++c) {
        if (!tables.active(c, d) || tables.efficiency(c, d) <= 0.0f) continue;
        const int pix = (d - 1) * px7_cells + c;
        for (int f = 1; f <= p.nframes; ++f) {
          const float t = two_theta(p, d, f);
          if (t < x(1) || t > x(ncol)) continue;
          const int col = korv::locate_rb(x, t);
          const double mon = p.frame_values(2, f);
          if (mon <= 0.0) continue;
          // With 50 counts, a norm of 1000, a monitor of 500 and efficiency 0.8 the value is 125.
          // The tests above keep both divisors positive.
          double v = p.counts(pix, f) * normal / mon / tables.efficiency(c, d);
          if (f < p.nframes) {
            const float t2 = two_theta(p, d, f + 1);
            const double mon2 = p.frame_values(2, f + 1);
            // The gap of 0.1 degrees keeps the division by t2 - t from blowing up; the last frame
            // has no successor and enters as counted.
            if (std::fabs(t2 - t) > 0.1f && mon2 > 0.0) {
              // Linear interpolation to the column angle between frames f and f + 1.
              const double v2 = p.counts(pix, f + 1) * normal / mon2 / tables.efficiency(c, d);
              v += (v2 - v) * (x(col) - t) / (t2 - t);
            }
          }
          image(c, col) += static_cast<float>(v);
          ++count(c, col);
        }
      }
    }
  }
  korv::Array2<float> variance(px7_cells, ncol, 0.0f);
  for (int i = 1; i <= ncol; ++i) {
    for (int c = 1; c <= px7_cells; ++c) {
      const double w = static_cast<double>(nactive) / std::max(count(c, i), 1);
      // The variance must be taken before the image is scaled in place. Two numors with four
      // contributions summing to 400 give w = 0.5, hence variance 100 and image 200.
      variance(c, i) = static_cast<float>(image(c, i) * w * w);
      image(c, i) = static_cast<float>(image(c, i) * w);
    }
  }
  {
    std::string bytes;
    bytes.reserve(4 * (2 + static_cast<size_t>(ncol) * px7_cells));
    put_int(bytes, px7_cells);
    put_int(bytes, ncol);
    for (int i = 1; i <= ncol; ++i)
      for (int c = 1; c <= px7_cells; ++c) put_int(bytes, nint(image(c, i)));
    std::string reason;
    if (!korv::io::write_file_replacing(image_file, bytes, reason)) return fail(" The image file is not written: " + reason);
  }

  korv::Allocate_Diffraction_Pattern(pattern, ncol - 1);
  pattern.x_min = 0.05f;
  pattern.x_max = tth_max;
  pattern.step = static_cast<float>(step);
  pattern.constant_step = true;
  pattern.title = korv::fixed_text(korv::fixed_text(p1.title, 32), 180);
  pattern.monitor = p1.frame_values(2, 1);
  pattern.t_set = p1.t_setpoint;
  pattern.t_sample = p1.t_sample;
  pattern.conv(1) = p1.wavelength;
  pattern.experiment_kind = korv::fixed_text("neutron", 20);
  pattern.scattering_variable = korv::fixed_text("2theta", 20);
  pattern.instrument = korv::fixed_text("PX7", 20);
  pattern.sigma_is_variance = true;
  pattern.has_sigma = true;
  for (int k = 1; k <= ncol - 1; ++k) {
    pattern.x(k) = static_cast<float>(0.05 + (k - 1) * step);
    pattern.y(k) = 0.0f;
    pattern.sigma(k) = 0.0f;
    pattern.contributions(k) = 0;
  }
  // Vertical integration over the central 2H cells; the cells lie from -150
  // to +150 (detector distance 1500) above and below the scattering plane.
  const int h = std::clamp(static_cast<int>(std::lround(0.64 * percentage)), 1, 64);
  first_cell = 65 - h;
  last_cell = 64 + h;
  for (int c = first_cell; c <= last_cell; ++c) {
    // This is the cosine of the cell's elevation, not the angle. Multiplied by the cosine of the
    // column angle it gives that of the true 2theta: for cell 1 at column angle 60, 0.5 x 0.995
    // leads to about 60.16 degrees.
    const double phi = std::cos(std::atan2(2.3622047 * (c - 1) - 150.0, 1500.0));
    for (int i = 1; i <= ncol; ++i) {
      const double arg = std::clamp(std::cos(x(i) * deg) * phi, -1.0, 1.0);
      const double tth = std::acos(arg) / deg;
      const long k = std::lround((tth - 0.05) / step);
      // k counts from zero, so ncol - 2 is the last of the ncol - 1 points; cells mapped outside
      // are dropped.
      if (k < 0 || k > ncol - 2) continue;
      pattern.y(static_cast<int>(k) + 1) += image(c, i);
      pattern.sigma(static_cast<int>(k) + 1) += variance(c, i);
      ++pattern.contributions(static_cast<int>(k) + 1);
    }
  }
  for (int k = 1; k <= ncol - 1; ++k) {
    const float m = static_cast<float>(std::max(pattern.contributions(k), 1));
    pattern.y(k) /= m;
    // The variance of a mean falls with the square of the divisor: four cells of variance 100 give
    // 400 / 16 = 25.
    pattern.sigma(k) /= m * m;
  }
  float ymin = korv::diffpatt_huge, ymax = -korv::diffpatt_huge;
  for (int k = 1; k <= ncol - 1; ++k) {
    ymin = std::min(ymin, pattern.y(k));
    ymax = std::max(ymax, pattern.y(k));
  }
  pattern.y_min = ymin;
  pattern.y_max = ymax;
}

}  // namespace fetchruns
