/*
 * Turns the frames of the shown numor into the two-dimensional map the viewer draws, and into a
 * volume over h, k and l from which other maps are cut. Everything passes through
 * Detector_Viewer_State: the pixel numbers and axes are set first, then the map is filled either
 * straight from the counts or from the volume, so the volume has to be built before a reciprocal
 * map is extracted. Both ways end in the same Map, Map_X and Map_Y, scaled last. The cross section
 * is interpolated from that finished map, while the omega scan goes back to the values stored per
 * frame.
 */
#include "curvidex_detector_volume.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "korv_instrm_data.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_maps_calculations.h"
#include "korv_sxtal_geometry.h"
#include "korv_text.h"

namespace curvidex {

namespace {

const char* const Axis_Names[3] = {"h", "k", "l"};

// The library's pixel geometry: its pixels run from 0, vertical index first.
int library_z(int i, int j, int f, const korv::SXTAL_Numor_Type& numor, korv::Vec3f& z) {
  // Pixels are counted from 1 here, horizontal first, so i = 3, j = 5 is passed as (4, 2). A
  // result other than 0 means that z is not usable, and the callers then skip the pixel.
  return korv::Z_From_Pixel(j - 1, i - 1, f, numor, z);
}

korv::Vec3f times(const korv::Mat3f& m, const korv::Vec3f& v) {
  korv::Vec3f r;
  for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
  return r;
}

// Nearest integer, halves away from zero, of a value known to be finite.
double nint(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

}  // namespace

// Works in place, so each call has to follow a fresh filling of the map; a second call would take
// the logarithm of logarithms. Scale 1 sends everything below 1 to 0, which keeps the map from
// going negative: 0.5 and 1 both give 0. A scale other than 1 or 2 leaves the counts as they are.
void Apply_Intensity_Scale(korv::Array2<float>& map, int scale) {
  if (scale != 1 && scale != 2) return;
  float* v = map.data();
  const std::size_t n = static_cast<std::size_t>(map.rows()) * static_cast<std::size_t>(map.cols());
  for (std::size_t k = 0; k < n; ++k) {
    if (scale == 1)
      v[k] = v[k] >= 1.0f ? std::log(v[k]) : 0.0f;
    else
      v[k] = v[k] > 0.0f ? std::sqrt(v[k]) : 0.0f;
  }
}

void Build_Detector_Image(Detector_Viewer_State& s) {
  const int nx = std::max(s.Pixels_X, 0), ny = std::max(s.Pixels_Y, 0);
  // The frames are added to the map, so it must start from zero; storage of the right shape is
  // reused and only cleared. Without a numor this zero map is the result.
  if (s.Map.rows() != nx || s.Map.cols() != ny)
    s.Map = korv::Array2<float>(nx, ny, 0.0f);
  else
    std::fill(s.Map.data(), s.Map.data() + static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny), 0.0f);
  const korv::SXTAL_Numor_Type* numor = Shown_Numor(s);
  if (numor != nullptr && nx > 0 && ny > 0) {
    // The counts and the map both run with the horizontal index fastest, so one flat index p
    // serves both. If the two sizes differ, the shorter one sets the end and the remaining map
    // pixels stay 0.
    const int pixels = std::min(numor->counts.rows(), nx * ny);
    const int frames = std::min(numor->nframes, numor->counts.cols());
    const int f1 = s.Projection_Mode ? 1 : s.Current_Frame;
    const int f2 = s.Projection_Mode ? frames : s.Current_Frame;
    float* m = s.Map.data();
    // A current frame outside the run makes the loop empty and not an error: frame 12 of 10 would
    // run from 12 to 10, and the map stays 0.
    for (int f = std::max(f1, 1); f <= std::min(f2, frames); ++f) {
      const float* c = &numor->counts(1, f);
      for (int p = 0; p < pixels; ++p) m[p] += c[p];
    }
  }
  // Scaling comes after the sum, so a projection shows the logarithm or root of the total and not
  // a total of logarithms or roots.
  Apply_Intensity_Scale(s.Map, s.Intensity_Scale);
}

void Reset_Detector_Map(Detector_Viewer_State& s) {
  if (s.Load_Instrument_Settings) {
    s.Pixels_X = korv::Current_Instrm.horiz_pxel;
    s.Pixels_Y = korv::Current_Instrm.vert_pxel;
    korv::set_text(s.Instrument_Name, korv::Current_Instrm.name);
    s.Detector_Known = true;
  }
  // The product is taken in 64 bits and capped, since the pixel numbers multiplied as int could
  // overflow.
  const std::int64_t points = static_cast<std::int64_t>(std::max(s.Pixels_X, 0)) * std::max(s.Pixels_Y, 0);
  s.Map_Points = static_cast<int>(std::min<std::int64_t>(points, INT_MAX));
  s.Map_X_Min = 1.0f, s.Map_X_Max = static_cast<float>(s.Pixels_X);
  s.Map_Y_Min = 1.0f, s.Map_Y_Max = static_cast<float>(s.Pixels_Y);
  // Without pixels the old map and axes stay in place; only the limits and the point count have
  // changed.
  if (s.Map_Points <= 0) return;
  s.Map_X = korv::Array1<float>(s.Pixels_X);
  s.Map_Y = korv::Array1<float>(s.Pixels_Y);
  // On a detector map the coordinates are the pixel numbers themselves, so column 7 lies at x = 7.
  for (int i = 1; i <= s.Pixels_X; ++i) s.Map_X(i) = static_cast<float>(i);
  for (int j = 1; j <= s.Pixels_Y; ++j) s.Map_Y(j) = static_cast<float>(j);
  s.Map = korv::Array2<float>(s.Pixels_X, s.Pixels_Y, 0.0f);
}

bool Select_Instrument(Detector_Viewer_State& s, int item) {
  struct Choice {
    const char* name;
    int nx, ny;
    bool known;
  };
  static const Choice table[8] = {{"", 0, 0, false},         {"PX7", 3200, 128, true}, {"SC", 32, 32, true},
                                  {"SC", 128, 128, true},    {"SCL", 32, 32, true},    {"M3P", 640, 256, true},
                                  {"ORVEXIL", 0, 0, false},  {"2DMatrix", 0, 0, false}};
  // Items count from 1. One outside the table returns false with the state untouched.
  if (item < 1 || item > 8) return false;
  const Choice& c = table[item - 1];
  korv::set_text(s.Instrument_Name, c.name);
  // The pixel numbers must be in place before Reset_Detector_Map, which sizes the map and axes
  // from them.
  s.Pixels_X = c.nx, s.Pixels_Y = c.ny;
  s.Detector_Known = c.known;
  Reset_Detector_Map(s);
  return true;
}

// Limits and steps in h, k, l are found from a few readings, the steps are rescaled to give about
// one voxel per reading, then the readings are binned, averaged and small gaps filled. Each
// refusal returns false with a message before the grids or the volume are touched, so an earlier
// volume survives it. A null z_of selects the library's geometry; a function given by the caller
// also lifts the check on the detector type.
bool Build_Reciprocal_Volume(Detector_Viewer_State& s, std::string& message, Pixel_Z_Function z_of) {
  message.clear();
  const korv::SXTAL_Numor_Type* numor = Shown_Numor(s);
  if (numor == nullptr) {
    message = "No numor is shown: no reciprocal volume";
    return false;
  }
  const korv::Detector_Geometry_Type& g = korv::Current_Detector_Geometry;
  const int nx = g.horiz_pixels, ny = g.vert_pixels;
  if (nx < 1 || ny < 1 || (z_of == nullptr && (g.detector_type < 1 || g.detector_type > 3))) {
    message = "No detector geometry for the numor: no reciprocal volume";
    return false;
  }
  const std::int64_t pixels = static_cast<std::int64_t>(nx) * ny;
  // The row of a reading is computed as i + (j - 1) nx, which holds only if the counts have
  // exactly one row per detector pixel.
  if (numor->counts.rows() != pixels) {
    message = "The frames of numor " + std::to_string(numor->numor) + " hold " +
              std::to_string(numor->counts.rows()) + " pixels, the detector " + std::to_string(nx) + " x " +
              std::to_string(ny) + ": no reciprocal volume";
    return false;
  }
  const int nf = std::min(numor->nframes, numor->counts.cols());
  if (nf < 2) {
    message = "Numor " + std::to_string(numor->numor) + " has fewer than two frames: no reciprocal volume";
    return false;
  }
  if (z_of == nullptr) z_of = library_z;
  const korv::Mat3f& ub_inverse = korv::Current_Orientation.ub_inverse;
  auto hkl = [&](int i, int j, int f, korv::Vec3f& h) {
    korv::Vec3f z;
    if (z_of(i, j, f, *numor, z) != 0) return false;
    h = times(ub_inverse, z);
    return true;
  };

  // 1. Limits: the stored range and the eight corners of the reading box.
  korv::Vec3f hmin = numor->hkl_min, hmax = numor->hkl_max;
  // The corners can only widen the stored range. One without a valid z is passed over.
  const int corners[8][3] = {{1, 1, 1},   {1, ny, 1},  {nx, 1, 1},  {nx, ny, 1},
                             {1, 1, nf},  {1, ny, nf}, {nx, 1, nf}, {nx, ny, nf}};
  for (const auto& c : corners) {
    korv::Vec3f h;
    if (!hkl(c[0], c[1], c[2], h)) continue;
    for (int a = 1; a <= 3; ++a) hmin(a) = std::min(hmin(a), h(a)), hmax(a) = std::max(hmax(a), h(a));
  }
  // 2. Steps: the largest change of each index between neighbouring readings
  // at the centre of the run.
  const int i0 = std::max(nx / 2, 1), j0 = std::max(ny / 2, 1), f0 = std::max(nf / 2, 1);
  korv::Vec3f h0, step{};
  if (!hkl(i0, j0, f0, h0)) {
    message = "The centre pixel of the run lies off the detector: no reciprocal volume";
    return false;
  }
  // One step along each direction of the run; a neighbour past the edge is skipped. For 32 x 32
  // pixels and 10 frames the centre is (16, 16, 5) and the neighbours are (17, 16, 5), (16, 17, 5)
  // and (16, 16, 6).
  const int neighbours[3][3] = {{i0 + 1, j0, f0}, {i0, j0 + 1, f0}, {i0, j0, f0 + 1}};
  for (const auto& c : neighbours) {
    korv::Vec3f h;
    if (c[0] > nx || c[1] > ny || c[2] > nf || !hkl(c[0], c[1], c[2], h)) continue;
    for (int a = 1; a <= 3; ++a) step(a) = std::max(step(a), std::fabs(h(a) - h0(a)));
  }
  korv::Vec3f range;
  double n[3];
  for (int a = 1; a <= 3; ++a) {
    range(a) = hmax(a) - hmin(a);
    // Written as a negation so that a NaN step is refused along with a zero one; the step is a
    // divisor from here on.
    if (!(step(a) > 0.0f) || !std::isfinite(step(a)) || !std::isfinite(range(a))) {
      message = std::string("The index ") + Axis_Names[a - 1] +
                " does not change between neighbouring readings: no reciprocal volume";
      return false;
    }
    n[a - 1] = std::max(nint(static_cast<double>(range(a)) / step(a)), 1.0);
  }
  // 4. Report.
  const korv::Mat3f& ub = korv::Current_Orientation.ub;
  korv::Vec3f step_inverse_angstrom;
  for (int a = 1; a <= 3; ++a)
    step_inverse_angstrom(a) = step(a) * std::sqrt(ub(1, a) * ub(1, a) + ub(2, a) * ub(2, a) + ub(3, a) * ub(3, a));
  korv::io::write_fmt(6, "(a,3g15.6)", "       h-min(r.l.u.) : ", hmin(1), hmin(2), hmin(3));
  korv::io::write_fmt(6, "(a,3g15.6)", "       h-max(r.l.u.) : ", hmax(1), hmax(2), hmax(3));
  korv::io::write_fmt(6, "(a,3g15.6)", "     h-range(r.l.u.) : ", range(1), range(2), range(3));
  // Capped for printing, because converting a double beyond the range of int is undefined.
  korv::io::write_fmt(6, "(a,3i12)", "   Initial divisions : ", static_cast<int>(std::min(n[0], 2e9)),
                      static_cast<int>(std::min(n[1], 2e9)), static_cast<int>(std::min(n[2], 2e9)));
  korv::io::write_fmt(6, "(a,3g15.6)", "     h-steps(r.l.u.) : ", step(1), step(2), step(3));
  korv::io::write_fmt(6, "(a,3g15.6)", "   h-steps(1/angstr) : ", step_inverse_angstrom(1), step_inverse_angstrom(2),
                      step_inverse_angstrom(3));
  // 5. About as many voxels as readings (products in double: no overflow).
  const double readings = static_cast<double>(nf) * static_cast<double>(pixels);
  // The cube root spreads the correction evenly over the three axes. With 100 divisions on each
  // axis and 125000 readings the factor is cbrt(1000000 / 125000) = 2: the steps double and 50 x
  // 50 x 50 = 125000 voxels remain.
  const double factor = std::cbrt(n[0] * n[1] * n[2] / readings);
  double voxels = 1.0;
  for (int a = 1; a <= 3; ++a) {
    step(a) = static_cast<float>(step(a) * factor);
    n[a - 1] = std::max(nint(static_cast<double>(range(a)) / step(a)), 1.0);
    voxels *= n[a - 1];
  }
  // The negated comparison refuses a NaN as well as a volume too large for int indices.
  if (!(voxels <= static_cast<double>(INT_MAX))) {
    message = "The reciprocal volume would hold more than 2147483647 voxels";
    return false;
  }
  const int nh = static_cast<int>(n[0]), nk = static_cast<int>(n[1]), nl = static_cast<int>(n[2]);
  // 6, 7. Grids and a zero volume.
  s.Divisions_H = nh, s.Divisions_K = nk, s.Divisions_L = nl;
  s.Grid_H = korv::Array1<float>(nh);
  s.Grid_K = korv::Array1<float>(nk);
  s.Grid_L = korv::Array1<float>(nl);
  // Grid values are voxel centres, the first one at the lower limit itself.
  for (int k = 1; k <= nh; ++k) s.Grid_H(k) = hmin(1) + static_cast<float>(k - 1) * step(1);
  for (int k = 1; k <= nk; ++k) s.Grid_K(k) = hmin(2) + static_cast<float>(k - 1) * step(2);
  for (int k = 1; k <= nl; ++k) s.Grid_L(k) = hmin(3) + static_cast<float>(k - 1) * step(3);
  // The old volume is dropped before the new one is allocated, so that both need not be held at
  // once.
  s.Volume = korv::Array3<float>();
  s.Volume = korv::Array3<float>(nh, nk, nl, 0.0f);
  korv::Array3<float> count(nh, nk, nl, 0.0f);
  float* sum = s.Volume.data();
  float* cnt = count.data();
  // Strides of the flat index, h running fastest. With nh = 50, voxel (2, 3, 1) lies at 1 + 2 x 50
  // = 101.
  const std::size_t sk = static_cast<std::size_t>(nh), sl = sk * static_cast<std::size_t>(nk);
  const float lim[3] = {static_cast<float>(nh) - 0.5f, static_cast<float>(nk) - 0.5f, static_cast<float>(nl) - 0.5f};
  const float inv[3] = {1.0f / step(1), 1.0f / step(2), 1.0f / step(3)};
  const float lo[3] = {hmin(1), hmin(2), hmin(3)};
  // 8. Binning; the reading truncated toward zero to a whole count.
  auto bin = [&](const korv::Vec3f& h, float reading) {
    const float x = (h(1) - lo[0]) * inv[0], y = (h(2) - lo[1]) * inv[1], z = (h(3) - lo[2]) * inv[2];
    // Each voxel reaches half a step to either side of its centre: x = -0.4 falls in the first, x
    // = 1.5 in the third. The test must precede the conversion to an unsigned index, and its
    // negated form drops NaN too.
    if (!(x > -0.5f && x < lim[0] && y > -0.5f && y < lim[1] && z > -0.5f && z < lim[2])) return;
    const std::size_t at = static_cast<std::size_t>(std::floor(x + 0.5f)) +
                           static_cast<std::size_t>(std::floor(y + 0.5f)) * sk +
                           static_cast<std::size_t>(std::floor(z + 0.5f)) * sl;
    sum[at] += std::trunc(reading);
    // Zero readings count as well, so the mean is taken over everything that fell in the voxel.
    cnt[at] += 1.0f;
  };
  // The general path below asks for z once per pixel and frame. Here the part that depends on the
  // pixel and the arm's angle is kept in a table, and each frame costs one matrix product and a
  // multiplication per pixel.
  if (z_of == library_z) {
    // z4 of every pixel for the arm's angle, recomputed when it moves, and
    // one product UB^-1 Phi^T X^T Omega^T per frame.
    std::vector<korv::Vec3f> z4(static_cast<std::size_t>(pixels));
    std::vector<char> on(static_cast<std::size_t>(pixels), 0);
    bool table = false;
    float table_gamma = 0.0f;
    for (int f = 1; f <= nf; ++f) {
      float gamma = 0, omega = 0, chi = 0, phi = 0;
      // A frame whose angles cannot be had is left out; the others still fill the volume.
      if (!korv::Frame_Angles(f, *numor, gamma, omega, chi, phi)) continue;
      // The flag is needed beside the angle: a first frame at gamma 0 would otherwise match the
      // initial table_gamma and use an empty table.
      if (!table || gamma != table_gamma) {
        for (int j = 1; j <= ny; ++j)
          for (int i = 1; i <= nx; ++i) {
            const std::size_t p = static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * nx;
            on[p] = korv::Pixel_Z4(j - 1, i - 1, gamma, z4[p]) == 0;
          }
        table = true;
        table_gamma = gamma;
      }
      korv::Mat3f m, a{};
      korv::Frame_Rotation_To_Z1(omega, chi, phi, m);
      for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
          a(r, c) = ub_inverse(r, 1) * m(1, c) + ub_inverse(r, 2) * m(2, c) + ub_inverse(r, 3) * m(3, c);
      const float* counts = &numor->counts(1, f);
      for (std::size_t p = 0; p < static_cast<std::size_t>(pixels); ++p)
        if (on[p]) bin(times(a, z4[p]), counts[p]);
    }
  } else {
    for (int f = 1; f <= nf; ++f)
      for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) {
          korv::Vec3f h;
          if (hkl(i, j, f, h)) bin(h, numor->counts(i + (j - 1) * nx, f));
        }
  }
  // 9. Means.
  const std::size_t total = sl * static_cast<std::size_t>(nl);
  // Voxels that no reading reached keep their 0 and are not divided.
  for (std::size_t k = 0; k < total; ++k)
    if (cnt[k] != 0.0f) sum[k] /= cnt[k];
  // 10. Empty interior voxels from their six neighbours as they stood.
  if (nh >= 3 && nk >= 3 && nl >= 3) {
    // The counters are no longer needed and now hold a copy of the means. Reading from the copy
    // keeps a filled voxel from feeding the next one. The outermost layer is left out, as its
    // voxels lack some of the six neighbours.
    std::copy(sum, sum + total, cnt);
    for (int l = 2; l <= nl - 1; ++l)
      for (int k = 2; k <= nk - 1; ++k)
        for (int h = 2; h <= nh - 1; ++h) {
          const std::size_t a = static_cast<std::size_t>(h - 1) + static_cast<std::size_t>(k - 1) * sk +
                                static_cast<std::size_t>(l - 1) * sl;
          // This is the mean now, not the number of readings, so a voxel whose readings were all
          // zero is filled too.
          if (cnt[a] >= 0.001f) continue;
          sum[a] = (cnt[a - 1] + cnt[a + 1] + cnt[a - sk] + cnt[a + sk] + cnt[a - sl] + cnt[a + sl]) / 6.0f;
        }
  }
  return true;
}

void Extract_Reciprocal_Map(Detector_Viewer_State& s) {
  const int view = View_Axis(s);
  // The two axes left over, in ascending order: view 1 shows k across and l up, view 2 h and l,
  // view 3 h and k.
  const int ax = view == 1 ? 2 : 1, ay = view == 3 ? 2 : 3;
  const int nh = s.Volume.extent(1), nk = s.Volume.extent(2), nl = s.Volume.extent(3);
  const int nv[3] = {nh, nk, nl};
  const int nX = nv[ax - 1], nY = nv[ay - 1], nS = nv[view - 1];
  s.Map = korv::Array2<float>(nX, nY, 0.0f);
  s.Map_X = korv::Array1<float>(nX);
  s.Map_Y = korv::Array1<float>(nY);
  const korv::Array1<float>& gx = Volume_Grid(s, ax);
  const korv::Array1<float>& gy = Volume_Grid(s, ay);
  for (int x = 1; x <= std::min(nX, gx.size()); ++x) s.Map_X(x) = gx(x);
  for (int y = 1; y <= std::min(nY, gy.size()); ++y) s.Map_Y(y) = gy(y);
  s.Map_Points = nX * nY;
  s.Map_X_Min = nX > 0 ? s.Map_X(1) : 0.0f, s.Map_X_Max = nX > 0 ? s.Map_X(nX) : 0.0f;
  s.Map_Y_Min = nY > 0 ? s.Map_Y(1) : 0.0f, s.Map_Y_Max = nY > 0 ? s.Map_Y(nY) : 0.0f;
  if (nS < 1 || nX < 1 || nY < 1) return;
  // A plane number left over from a longer axis is brought back to the nearest existing plane. The
  // clamp needs nS of at least 1, which the return above ensures.
  const int s1 = s.Projection_Mode ? 1 : std::clamp(s.Current_Frame, 1, nS);
  const int s2 = s.Projection_Mode ? nS : s1;
  int idx[3];
  for (int y = 1; y <= nY; ++y)
    for (int x = 1; x <= nX; ++x) {
      float v = 0.0f;
      // The index triple is filled by axis number, so one loop serves all three views; only the
      // entry of the view axis changes in the sum.
      idx[ax - 1] = x, idx[ay - 1] = y;
      for (int p = s1; p <= s2; ++p) {
        idx[view - 1] = p;
        v += s.Volume(idx[0], idx[1], idx[2]);
      }
      s.Map(x, y) = v;
    }
  Apply_Intensity_Scale(s.Map, s.Intensity_Scale);
}

namespace {

// Cell j (1..n-1) of the ascending axis holding v and the fraction t of the
// way across it, both kept on the axis; t = 0 in a one-point axis.
void axis_cell(const korv::Array1<float>& axis, int n, float v, int& j, float& t) {
  // For an axis 1, 2, 3, 4 the value 2.25 gives j = 2, t = 0.25; 9 is held at the end with j = 3,
  // t = 1, and 0 at the start with j = 1, t = 0.
  j = 1;
  t = 0.0f;
  if (n < 2) return;
  while (j < n - 1 && v > axis(j + 1)) ++j;
  const float w = axis(j + 1) - axis(j);
  t = w != 0.0f ? std::clamp((v - axis(j)) / w, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

void Compute_Section(Detector_Viewer_State& s) {
  const std::string_view name = korv::trimmed(s.Instrument_Name);
  // For other instrument names the earlier section and omega values stay as they are.
  if (name != "SC" && name != "SCL" && name != "SCnew") return;
  if (s.Display_Kind == 1) {
    const korv::SXTAL_Numor_Type* numor = Shown_Numor(s);
    const int frames = numor == nullptr ? 0 : std::min(numor->nframes, numor->frame_values.cols());
    s.Omega_Scan_Values = korv::Array1<float>(std::max(frames, 0));
    korv::Array2<float> v(1, std::max(frames, 0), 0.0f);
    // The scan reads row 3 of the frame values; a table with fewer rows gives a scan of zeros.
    for (int f = 1; f <= frames; ++f) v(1, f) = numor->frame_values.rows() >= 3 ? numor->frame_values(3, f) : 0.0f;
    // The counts of the frames: every value above 0 scaled (the maps take
    // the logarithm of values of 1 and more only).
    for (int f = 1; f <= frames; ++f) {
      const float c = v(1, f);
      s.Omega_Scan_Values(f) = s.Intensity_Scale == 1 ? (c > 0.0f ? std::log(c) : 0.0f)
                               : s.Intensity_Scale == 2 ? (c > 0.0f ? std::sqrt(c) : 0.0f)
                                                        : c;
    }
    return;
  }
  const int nX = std::min(s.Map.rows(), s.Map_X.size()), nY = std::min(s.Map.cols(), s.Map_Y.size());
  if (nX < 1 || nY < 1 || s.Section_Points.cols() < 1) return;
  const int points = std::min(s.Section_Points.cols(), Section_Point_Count);
  for (int i = 1; i <= points; ++i) {
    int j = 1, k = 1;
    float tx = 0, ty = 0;
    axis_cell(s.Map_X, nX, s.Section_Points(1, i), j, tx);
    axis_cell(s.Map_Y, nY, s.Section_Points(2, i), k, ty);
    // On an axis of one point both corners fall on the same index, so the interpolation never
    // reads past the map.
    const int j1 = std::min(j + 1, nX), k1 = std::min(k + 1, nY);
    // The map already carries the intensity scale, so the section is not scaled again; between two
    // pixels it interpolates the scaled values and not the counts.
    s.Section_Values(i) = korv::Bilinear_Interpolation(tx, ty, s.Map(j, k), s.Map(j, k1), s.Map(j1, k), s.Map(j1, k1));
  }
}

}  // namespace curvidex
