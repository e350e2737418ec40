/*
 * Averages the detector counts of a series of runs on a regular grid in h, k and l and writes it
 * as a binary file. Construct_HKL_Grid leads: it shows the range found by HKL_Range, asks for
 * limits and divisions until they are acceptable, then calls Fill_HKL_Grid and
 * Write_HKL_Grid_File. The current orientation and detector geometry are global and have to be set
 * before any of this. Grid points are stored with h running fastest, then k, then l, and both the
 * filling and the file rely on that order.
 */
#include "fetchruns_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

#include "korv_io_replace.h"
#include "korv_messages.h"
#include "korv_sxtal_geometry_detectors.h"
#include "korv_sxtal_geometry_records.h"
#include "korv_sxtal_geometry_ub.h"

namespace fetchruns {

namespace {

void screen(const std::string& text) {
  std::printf("%s\n", text.c_str());
  // Flushed so that the text appears at once even when the output is a pipe.
  std::fflush(stdout);
}

// Turns a scattering vector in the phi-axis frame into Miller indices by multiplying it with the
// inverse of the UB matrix.
korv::Vec3f hkl_of(const korv::Vec3f& z1) {
  const korv::Mat3f& u = korv::Current_Orientation.ub_inverse;
  korv::Vec3f h;
  for (int i = 1; i <= 3; ++i) h(i) = u(i, 1) * z1(1) + u(i, 2) * z1(2) + u(i, 3) * z1(3);
  return h;
}

// Pixels of a frame that the detector holds.
int frame_pixels(const korv::SXTAL_Numor_Type& r) {
  const auto& g = korv::Current_Detector_Geometry;
  // The product is formed in 64 bits so that it cannot overflow an int; the smaller of the two
  // counts is then used.
  const std::int64_t detector = static_cast<std::int64_t>(g.horiz_pixels) * g.vert_pixels;
  return static_cast<int>(std::min<std::int64_t>(r.npixels, detector));
}

// A line of n numbers from in; false at the end of the input, ok false for
// a line that does not hold them.
template <class T>
bool read_numbers(std::istream& in, const char* prompt, T* v, int n, bool& ok) {
  std::printf("%s", prompt);
  std::fflush(stdout);
  std::string line;
  // At the end of the input ok keeps the caller's value, so the return value has to be tested
  // first.
  if (!std::getline(in, line)) return false;
  std::istringstream s(line);
  ok = true;
  // Stops at the first word that does not read; text after the n numbers is ignored. For integers
  // "20.5 20 20" fails, because 20 is read and ".5" is not an integer.
  for (int i = 0; i < n && ok; ++i) ok = static_cast<bool>(s >> v[i]);
  return true;
}

}  // namespace

std::int64_t HKL_Grid_Bytes(int nh, int nk, int nl) {
  // Eight bytes a point cover the two float arrays of Fill_HKL_Grid, the grid and its counter. A
  // grid of 20 x 20 x 20 takes 64000 bytes.
  return 8 * static_cast<std::int64_t>(nh) * static_cast<std::int64_t>(nk) * static_cast<std::int64_t>(nl);
}

// Takes the smallest and largest h, k and l over the four detector corners in the first and last
// frame of each run. When no corner gives a vector the result is false and lo and hi are not set.
bool HKL_Range(const korv::Array1<korv::SXTAL_Numor_Type>& numors, int n, korv::Vec3f& lo, korv::Vec3f& hi) {
  const auto& g = korv::Current_Detector_Geometry;
  bool any = false;
  for (int i = 1; i <= n; ++i) {
    const korv::SXTAL_Numor_Type& r = numors(i);
    const int frames = std::max(r.nframes, 1);
    for (const int ix : {0, g.horiz_pixels - 1})
      for (const int iz : {0, g.vert_pixels - 1})
        for (const int f : {1, frames}) {
          korv::Vec3f z1;
          if (korv::Z_From_Pixel(iz, ix, f, r, z1) != 0) continue;
          const korv::Vec3f h = hkl_of(z1);
          for (int k = 1; k <= 3; ++k) {
            // The first vector found sets both limits, so the caller need not initialise them.
            lo(k) = any ? std::min(lo(k), h(k)) : h(k);
            hi(k) = any ? std::max(hi(k), h(k)) : h(k);
          }
          any = true;
        }
  }
  return any;
}

void Fill_HKL_Grid(const korv::Array1<korv::SXTAL_Numor_Type>& numors, int n, const HKL_Grid_Request& q,
                   std::vector<float>& grid) {
  const int nh = q.nh, nk = q.nk, nl = q.nl;
  const std::size_t points = static_cast<std::size_t>(nh) * static_cast<std::size_t>(nk) * static_cast<std::size_t>(nl);
  grid.assign(points, 0.0f);
  std::vector<float> count(points, 0.0f);
  const int div[3] = {nh, nk, nl};
  float step[3];
  // Grid point j of an axis, counted from 1, lies at hmin + j * step, so the last one falls on
  // hmax and none on hmin.
  for (int k = 0; k < 3; ++k) step[k] = (q.hmax(k + 1) - q.hmin(k + 1)) / static_cast<float>(div[k]);
  const int nx = std::max(korv::Current_Detector_Geometry.horiz_pixels, 1);
  const korv::Mat3f& ub_inverse = korv::Current_Orientation.ub_inverse;
  // z4 of every pixel for the arm's angle (scans other than q-scans keep
  // it), and which pixels lie on the detector.
  std::vector<korv::Vec3f> z4;
  std::vector<char> on_detector;
  for (int i = 1; i <= n; ++i) {
    const korv::SXTAL_Numor_Type& r = numors(i);
    const int pixels = frame_pixels(r);
    // Frames without a stored column of counts are left out, whatever the run's header says.
    const int frames = std::min(r.nframes, r.counts.cols());
    z4.resize(static_cast<std::size_t>(std::max(pixels, 0)));
    on_detector.resize(z4.size());
    // The table is rebuilt for each run because the number of pixels, and with it the length of
    // both vectors, may differ even when the angle does not.
    bool table = false;
    float table_gamma = 0.0f;
    for (int f = 1; f <= frames; ++f) {
      float gamma = 0.0f, omega = 0.0f, chi = 0.0f, phi = 0.0f;
      if (!korv::Frame_Angles(f, r, gamma, omega, chi, phi)) continue;
      if (!table || gamma != table_gamma) {
        for (int p = 1; p <= pixels; ++p)
          on_detector[static_cast<std::size_t>(p - 1)] =
              korv::Pixel_Z4((p - 1) / nx, (p - 1) % nx, gamma, z4[static_cast<std::size_t>(p - 1)]) == 0;
        table = true;
        table_gamma = gamma;
      }
      // h = UB^-1 M z4 with M the frame's rotation to the phi-axis frame.
      korv::Mat3f m, a{};
      korv::Frame_Rotation_To_Z1(omega, chi, phi, m);
      // The two matrices are multiplied once a frame, so that each pixel costs a single
      // matrix-vector product.
      for (int row = 1; row <= 3; ++row)
        for (int col = 1; col <= 3; ++col)
          a(row, col) = ub_inverse(row, 1) * m(1, col) + ub_inverse(row, 2) * m(2, col) + ub_inverse(row, 3) * m(3, col);
      for (int p = 1; p <= pixels; ++p) {
        if (!on_detector[static_cast<std::size_t>(p - 1)]) continue;
        const korv::Vec3f& v = z4[static_cast<std::size_t>(p - 1)];
        std::size_t at = 0, stride = 1;
        bool inside = true;
        for (int k = 0; k < 3 && inside; ++k) {
          const float h = a(k + 1, 1) * v(1) + a(k + 1, 2) * v(2) + a(k + 1, 3) * v(3);
          // (a frame's angles that are no numbers give an h that is none)
          const double x = (h - q.hmin(k + 1)) / step[k];
          // These bounds make lround give 1 to div: 0.5 rounds up to 1, while div + 0.5 would
          // round to div + 1 and is therefore excluded. With hmin = 0, step = 0.25 and h = 0.5, x
          // is 2 and the point is the second. An x that is not a number fails both comparisons.
          inside = x >= 0.5 && x < div[k] + 0.5;
          if (!inside) break;
          const long j = std::lround(x);
          // The strides are 1, nh and nh * nk. On a 20 x 20 x 20 grid the point (2, 1, 3) gives 1
          // + 0 + 2 * 400 = 801.
          at += static_cast<std::size_t>(j - 1) * stride;
          stride *= static_cast<std::size_t>(div[k]);
        }
        if (!inside) continue;
        grid[at] += r.counts(p, f);
        count[at] += 1.0f;
      }
    }
  }
  // Sums become means per contributing pixel; a point that no pixel reached stays zero.
  for (std::size_t a = 0; a < points; ++a)
    if (count[a] != 0.0f) grid[a] /= count[a];
  // Empty interior points from their six neighbours as they stood before.
  std::copy(grid.begin(), grid.end(), count.begin());
  const std::size_t sk = static_cast<std::size_t>(nh), sl = sk * static_cast<std::size_t>(nk);
  // Points on the outer faces are skipped as they lack a neighbour; with fewer than 3 divisions on
  // an axis nothing is filled.
  for (int l = 2; l <= nl - 1; ++l)
    for (int k = 2; k <= nk - 1; ++k)
      for (int h = 2; h <= nh - 1; ++h) {
        const std::size_t a = static_cast<std::size_t>(h - 1) + static_cast<std::size_t>(k - 1) * sk +
                              static_cast<std::size_t>(l - 1) * sl;
        if (count[a] >= 0.001f) continue;
        grid[a] = (count[a - 1] + count[a + 1] + count[a - sk] + count[a + sk] + count[a - sl] + count[a + sl]) / 6.0f;
      }
}

bool Write_HKL_Grid_File(const std::string& file_name, const korv::Vec<float, 6>& reciprocal_cell,
                         const HKL_Grid_Request& q, const std::vector<float>& grid, std::string& reason) {
  // The header is 80 characters of text, 6 floats and 3 32-bit integers, 116 bytes in the
  // machine's own byte order. A 20 x 20 x 20 grid adds 32000 bytes, giving a file of 32116.
  std::string bytes = "Z_HKL Binary File";
  bytes.resize(80, ' ');
  const float head[6] = {100.0f * reciprocal_cell(1), 100.0f * reciprocal_cell(2), 100.0f * reciprocal_cell(3),
                         reciprocal_cell(4),          reciprocal_cell(5),          reciprocal_cell(6)};
  bytes.append(reinterpret_cast<const char*>(head), sizeof head);
  const std::int32_t sizes[3] = {q.nh, q.nk, q.nl};
  bytes.append(reinterpret_cast<const char*>(sizes), sizeof sizes);
  bytes.append(reinterpret_cast<const char*>(grid.data()), grid.size() * sizeof(float));
  return korv::io::write_file_replacing(file_name, bytes, reason);
}

bool Construct_HKL_Grid(const korv::Array1<korv::SXTAL_Numor_Type>& numors, int n, std::istream& in) {
  char b[256];
  korv::Vec<float, 6> dcel, rcel;
  korv::Write_UB_Cell_Info(korv::Current_Orientation.ub, std::nullopt, &dcel, &rcel);
  std::snprintf(b, sizeof b, " => Cell parameters: %10.4f%10.4f%10.4f%8.2f%8.2f%8.2f", dcel(1), dcel(2), dcel(3),
                dcel(4), dcel(5), dcel(6));
  screen(b);
  korv::Vec3f lo, hi;
  // The test on n comes first, and the file name below also relies on it when it takes the first
  // and last run.
  if (n < 1 || !HKL_Range(numors, n, lo, hi)) {
    korv::Error_Message("No pixel of the runs gives a scattering vector: no grid");
    return false;
  }
  HKL_Grid_Request q;
  for (;;) {
    screen("");
    std::snprintf(b, sizeof b, " => HKL range, hmin=(%8.3f%8.3f%8.3f)   hmax=(%8.3f%8.3f%8.3f)", lo(1), lo(2), lo(3),
                  hi(1), hi(2), hi(3));
    screen(b);
    float v[3] = {}, w[3] = {};
    bool ok_min = false, ok_max = false;
    // Both lines are read before either is judged, so a bad minimum is reported after the maximum
    // has been entered.
    if (!read_numbers(in, " => Enter (h,k,l)min: ", v, 3, ok_min) ||
        !read_numbers(in, " => Enter (h,k,l)max: ", w, 3, ok_max)) {
      korv::Error_Message("The input ended before the grid limits were given: no grid");
      return false;
    }
    if (!ok_min || !ok_max) {
      screen(" => Warning! Three numbers are needed for each limit!");
      continue;
    }
    bool outside = false, ordered = true;
    for (int k = 0; k < 3; ++k) {
      // The minimum is compared with the lower limit and the maximum with the upper one; together
      // with the order test this keeps the whole box inside the range shown.
      outside = outside || v[k] < lo(k + 1) || w[k] > hi(k + 1);
      ordered = ordered && v[k] < w[k];
    }
    if (outside) {
      screen(" => Warning! given hmin,hmax out of range!");
      continue;
    }
    if (!ordered) {
      screen(" => Warning! All hmin components have to be lower than hmax components!");
      continue;
    }
    q.hmin = korv::Vec3f{{v[0], v[1], v[2]}};
    q.hmax = korv::Vec3f{{w[0], w[1], w[2]}};
    break;
  }
  for (;;) {
    int d[3] = {};
    bool ok = false;
    if (!read_numbers(in, " => Enter the number of divisions for h,k and l: ", d, 3, ok)) {
      korv::Error_Message("The input ended before the divisions were given: no grid");
      return false;
    }
    if (!ok || d[0] < 1 || d[1] < 1 || d[2] < 1) {
      screen(" => Warning! The divisions have to be positive integers!");
      continue;
    }
    // The size is checked before anything is allocated, and a request that is too large is asked
    // for again.
    if (HKL_Grid_Bytes(d[0], d[1], d[2]) > Max_Grid_Bytes) {
      screen(" => Warning! More than 0.5 GigaBytes!, reduce the number of divisions ...");
      continue;
    }
    q.nh = d[0];
    q.nk = d[1];
    q.nl = d[2];
    break;
  }
  const int div[3] = {q.nh, q.nk, q.nl};
  float step[3];
  for (int k = 0; k < 3; ++k) step[k] = (q.hmax(k + 1) - q.hmin(k + 1)) / static_cast<float>(div[k]);
  std::snprintf(b, sizeof b, "    Number of divisions : %d %d %d", q.nh, q.nk, q.nl);
  screen(b);
  std::snprintf(b, sizeof b, "        h-steps(r.l.u.) : %g %g %g", step[0], step[1], step[2]);
  screen(b);
  // The steps in reciprocal lattice units times the reciprocal cell lengths give them in inverse
  // angstroms.
  std::snprintf(b, sizeof b, "      h-steps(1/angstr) : %g %g %g", step[0] * rcel(1), step[1] * rcel(2),
                step[2] * rcel(3));
  screen(b);
  std::vector<float> grid;
  Fill_HKL_Grid(numors, n, q, grid);
  // Runs 12 to 15 give "Z_hkl_000012_000015.bin". The buffer holds this name until the last
  // message, so it must not be reused in between.
  std::snprintf(b, sizeof b, "Z_hkl_%06d_%06d.bin", numors(1).numor, numors(n).numor);
  std::string reason;
  if (!Write_HKL_Grid_File(b, rcel, q, grid, reason)) {
    korv::Error_Message("The grid file is not written: " + reason);
    return false;
  }
  screen(std::string(" => Grid written in file: ") + b);
  return true;
}

}  // namespace fetchruns
