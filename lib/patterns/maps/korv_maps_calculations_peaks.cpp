/*
 * Finds local maxima of a periodic grid and lists them once per symmetry-equivalent set.
 * Search_Density_Peaks scales the grid to integers of at most 1000 and scans it in passes with a
 * falling threshold, so strong peaks enter the list first. Each maximum is refined by
 * quadratic_peak, then append_peak moves it into the asymmetric unit and compares it with the
 * columns already filled. Refine_Peak_Position and Add_Density_Peak offer these two steps
 * separately. The count n ties them together: it is both the number of filled columns and the
 * range searched for duplicates.
 */
#include "korv_maps_calculations_peaks.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "korv_geometry.h"

namespace korv {
namespace {

// Offsets of the 18 face and edge neighbours.
struct Offset {
  int x, y, z;
};

// The quadratic fit of ln(value) over the point and its 18 neighbours; get
// returns the value at wrapped indices, already floored.
template <class Get>
Vec3f quadratic_peak(int i, int j, int k, int nx, int ny, int nz, const Get& get) {
  float L[3][3][3];
  for (int oz = -1; oz <= 1; ++oz) {
    for (int oy = -1; oy <= 1; ++oy) {
      for (int ox = -1; ox <= 1; ++ox) {
        const int nonzero = (ox != 0) + (oy != 0) + (oz != 0);
        // The eight cube corners take no part in the fit; their entries in L stay unset and must
        // not be read below.
        if (nonzero == 3) continue;
        L[ox + 1][oy + 1][oz + 1] =
            std::log(get(wrap_index(i + ox, nx), wrap_index(j + oy, ny), wrap_index(k + oz, nz)));
      }
    }
  }
  auto l = [&](int a, int b, int c) { return L[a + 1][b + 1][c + 1]; };
  // Gradients: five points on each side.
  const float gx = (l(1, 0, 0) + l(1, 1, 0) + l(1, -1, 0) + l(1, 0, 1) + l(1, 0, -1) - l(-1, 0, 0) - l(-1, 1, 0) -
                    l(-1, -1, 0) - l(-1, 0, 1) - l(-1, 0, -1)) / 10.0f;
  const float gy = (l(0, 1, 0) + l(1, 1, 0) + l(-1, 1, 0) + l(0, 1, 1) + l(0, 1, -1) - l(0, -1, 0) - l(1, -1, 0) -
                    l(-1, -1, 0) - l(0, -1, 1) - l(0, -1, -1)) / 10.0f;
  const float gz = (l(0, 0, 1) + l(1, 0, 1) + l(-1, 0, 1) + l(0, 1, 1) + l(0, -1, 1) - l(0, 0, -1) - l(1, 0, -1) -
                    l(-1, 0, -1) - l(0, 1, -1) - l(0, -1, -1)) / 10.0f;
  // Only the four diagonal neighbours in the plane have a nonzero product of offsets, hence the
  // divisor 4.
  const float hxy = (l(1, 1, 0) + l(-1, -1, 0) - l(1, -1, 0) - l(-1, 1, 0)) / 4.0f;
  const float hxz = (l(1, 0, 1) + l(-1, 0, -1) - l(1, 0, -1) - l(-1, 0, 1)) / 4.0f;
  const float hyz = (l(0, 1, 1) + l(0, -1, -1) - l(0, 1, -1) - l(0, -1, 1)) / 4.0f;
  const float c = l(0, 0, 0);
  const float fx = l(1, 0, 0) + l(-1, 0, 0);
  const float fy = l(0, 1, 0) + l(0, -1, 0);
  const float fz = l(0, 0, 1) + l(0, 0, -1);
  const float exy = l(1, 1, 0) + l(1, -1, 0) + l(-1, 1, 0) + l(-1, -1, 0);
  const float exz = l(1, 0, 1) + l(1, 0, -1) + l(-1, 0, 1) + l(-1, 0, -1);
  const float eyz = l(0, 1, 1) + l(0, 1, -1) + l(0, -1, 1) + l(0, -1, -1);
  // Weights of the least-squares second derivative over all 19 points. For ln(value) = x², fx is 2
  // and exy and exz are 4, giving (2 + 40) / 21 = 2. A constant cancels: -10 + 2 - 24 + 40 - 8 =
  // 0.
  const float hxx = (-10.0f * c + fx - 6.0f * (fy + fz) + 5.0f * (exy + exz) - 2.0f * eyz) / 21.0f;
  const float hyy = (-10.0f * c + fy - 6.0f * (fx + fz) + 5.0f * (exy + eyz) - 2.0f * exz) / 21.0f;
  const float hzz = (-10.0f * c + fz - 6.0f * (fx + fy) + 5.0f * (exz + eyz) - 2.0f * exy) / 21.0f;
  // H d = -g by Cramer's rule.
  const float det = hxx * (hyy * hzz - hyz * hyz) - hxy * (hxy * hzz - hyz * hxz) + hxz * (hxy * hyz - hyy * hxz);
  // The offset sought is where the gradient of the fit vanishes, in grid steps from the centre
  // point.
  const float bx = -gx, by = -gy, bz = -gz;
  float dx = (bx * (hyy * hzz - hyz * hyz) - hxy * (by * hzz - hyz * bz) + hxz * (by * hyz - hyy * bz)) / det;
  float dy = (hxx * (by * hzz - hyz * bz) - bx * (hxy * hzz - hyz * hxz) + hxz * (hxy * bz - by * hxz)) / det;
  float dz = (hxx * (hyy * bz - by * hyz) - hxy * (hxy * bz - by * hxz) + bx * (hxy * hyz - hyy * hxz)) / det;
  // Written as a negation so that NaN also fails: a zero determinant, as on a flat neighbourhood,
  // yields infinity or NaN and ends up here. One offset out of range resets all three.
  if (!(std::fabs(dx) <= 1.0f && std::fabs(dy) <= 1.0f && std::fabs(dz) <= 1.0f)) {
    dx = dy = dz = 0.0f;
  }
  Vec3f p{};
  const float d[3] = {dx, dy, dz};
  const int g[3] = {i, j, k};
  const int n[3] = {nx, ny, nz};
  for (int a = 0; a < 3; ++a) {
    // Grid index 1 is fraction 0: index 4 with offset 0.5 on 8 points gives (3 + 0.5) / 8 =
    // 0.4375.
    float x = reduce_unit((static_cast<float>(g[a] - 1) + d[a]) / static_cast<float>(n[a]));
    // Rounding can put a peak on the cell face at either 0.0005 or 0.9995; both become 0.
    if (x < 0.001f || x > 0.999f) x = 0.0f;
    p(a + 1) = x;
  }
  return p;
}

Vec3f reduced(const Vec3f& v) { return Vec3f{reduce_unit(v(1)), reduce_unit(v(2)), reduce_unit(v(3))}; }

// Image of x in the asymmetric unit (the last operator's image when none
// lies inside the bounds).
Vec3f to_asymmetric_unit(const Vec3f& x, const Space_Group_Type& grp) {
  // Without operators the loop does not run and x comes back as it is, not reduced.
  Vec3f img = x;
  for (int o = 1; o <= grp.Multiplicity; ++o) {
    // Each operator acts on the original x, not on the preceding image, and the first image inside
    // the bounds wins.
    img = reduced(applyso(grp.SymOp(o), x));
    bool inside = true;
    for (int a = 1; a <= 3 && inside; ++a) {
      // Only the upper bound has a tolerance, so a position that rounding put just above it still
      // counts as inside.
      inside = img(a) >= grp.Asym_Unit(a, 1) && img(a) <= grp.Asym_Unit(a, 2) + 1.0e-5f;
    }
    if (inside) return img;
  }
  return img;
}

// Whether a symmetry image of a listed peak, under any lattice translation,
// lies within the duplicate distance of x.
bool is_duplicate(const Vec3f& x, const Space_Group_Type& grp, const Cell_Type& cell, int n,
                  const Array2<float>& list) {
  for (int l = 1; l <= n; ++l) {
    const Vec3f q{list(1, l), list(2, l), list(3, l)};
    // With no operators, not even the listed peak itself is compared, so nothing counts as a
    // duplicate.
    for (int o = 1; o <= grp.Multiplicity; ++o) {
      const Vec3f img = applyso(grp.SymOp(o), q);
      Vec3f near{};
      for (int a = 1; a <= 3; ++a) {
        const float d = x(a) - img(a);
        // For x = 0.98 and an image at 0.02, d is 0.96 and rounds to 1, so near becomes 1.02: the
        // two are 0.04 apart across the cell face, not 0.96.
        near(a) = x(a) - (d - std::nearbyint(d));  // nearest lattice image of img
      }
      if (Distance_Fractional(x, near, cell) <= Density_Peak_Duplicate_Distance) return true;
    }
  }
  return false;
}

// When it returns false, n and list are unchanged. The position is moved before the comparison, so
// what is tested is what would be stored.
bool append_peak(const Vec3f& pos, float height, const Space_Group_Type& grp, const Cell_Type& cell, int& n,
                 Array2<float>& list) {
  const Vec3f x = to_asymmetric_unit(pos, grp);
  if (is_duplicate(x, grp, cell, n, list)) return false;
  if (n >= list.cols() || list.rows() < 4) return false;
  ++n;
  list(1, n) = x(1);
  list(2, n) = x(2);
  list(3, n) = x(3);
  list(4, n) = height;
  return true;
}

int nint(float v) { return static_cast<int>(std::lround(v)); }

}  // namespace

// Fits the raw grid values, while the search fits its scaled integers, so the same grid point can
// refine to a slightly different position.
Vec3f Refine_Peak_Position(const Array3<float>& Rho, int i, int j, int k) {
  const int nx = Rho.extent(1), ny = Rho.extent(2), nz = Rho.extent(3);
  return quadratic_peak(i, j, k, nx, ny, nz, [&Rho](int a, int b, int c) {
    const float v = Rho(a, b, c);
    // The logarithm needs a positive argument; a floored value contributes ln 1 = 0.
    return v <= 0.0f ? 1.0f : v;
  });
}

// On entry n must be the number of columns already filled; it grows by one when the peak is
// appended.
bool Add_Density_Peak(const Vec<float, 4>& peak, const Space_Group_Type& grp, const Cell_Type& cell, int& n,
                      Array2<float>& list) {
  return append_peak(Vec3f{peak(1), peak(2), peak(3)}, peak(4), grp, cell, n, list);
}

void Search_Density_Peaks(const Array3<float>& Rho, const Space_Group_Type& grp, const Cell_Type& cell, int& NPeaks,
                          Array2<float>& Peaks, std::optional<bool> AbsValues) {
  Init_Err_Maps();
  Peaks.fill(0.0f);
  // Must be read before NPeaks is reset, as the same variable carries the request in and the
  // result out. The early returns below then leave no peaks and a zeroed list.
  const int wanted = std::min(NPeaks, Peaks.cols());
  NPeaks = 0;
  const int nx = Rho.extent(1), ny = Rho.extent(2), nz = Rho.extent(3);
  if (nx < 1 || ny < 1 || nz < 1 || wanted < 1 || Peaks.rows() < 4) return;
  float rmax = Rho.data()[0];
  float rmin = rmax;
  for (size_t p = 0; p < Rho.size(); ++p) {
    rmax = std::max(rmax, Rho.data()[p]);
    rmin = std::min(rmin, Rho.data()[p]);
  }
  const float big = std::max(rmax, std::fabs(rmin));
  if (!(big > 0.0f)) return;  // all zero: no maxima
  // The larger magnitude sets the scale even without AbsValues: for a maximum of 2 and a minimum
  // of -5, s is 200 and the highest point becomes 400.
  const float s = 1000.0f / big;
  const bool absolute = AbsValues.value_or(false);
  Array3<int> w(nx, ny, nz);
  Array3<unsigned char> seen(nx, ny, nz, 0);
  for (size_t p = 0; p < Rho.size(); ++p) {
    // Rounding makes values within about a thousandth of the largest magnitude equal, so ties
    // between neighbours are common and the maximum test below has to settle them.
    const int v = nint(s * Rho.data()[p]);
    w.data()[p] = absolute ? std::abs(v) : v;
  }
  auto lo_hi = [](float lo, float hi, int n, int& a, int& b) {
    a = nint(lo * static_cast<float>(n));
    // Index 1 is fraction 0, hence the shift: with 8 points, bounds 0 and 0.5 give indices 1 to 5,
    // and an upper bound of 1 is cut from 9 to 8. A negative lower bound is not shifted, so -0.25
    // starts at -2, one plane lower, and is wrapped in the scan.
    if (lo >= 0.0f) a += 1;
    b = std::min(nint(hi * static_cast<float>(n)) + 1, n);
  };
  int i1, i2, j1, j2, k1, k2;
  lo_hi(grp.Asym_Unit(1, 1), grp.Asym_Unit(1, 2), nx, i1, i2);
  lo_hi(grp.Asym_Unit(2, 1), grp.Asym_Unit(2, 2), ny, j1, j2);
  lo_hi(grp.Asym_Unit(3, 1), grp.Asym_Unit(3, 2), nz, k1, k2);
  // A group without bounds searches the whole cell.
  if (grp.Multiplicity < 1) {
    i1 = j1 = k1 = 1;
    i2 = nx;
    j2 = ny;
    k2 = nz;
  }
  // The 18 neighbours are split into opposite halves: each offset here has its negative in after.
  // A peak must exceed the first half but may equal the second, so of two equal adjacent points
  // only the first can pass.
  static constexpr Offset before[9] = {{-1, 0, 0}, {-1, -1, 0}, {0, -1, 0}, {1, -1, 0}, {0, 0, -1},
                                       {-1, 0, -1}, {1, 0, -1}, {0, -1, -1}, {0, 1, -1}};
  static constexpr Offset after[9] = {{1, 0, 0}, {-1, 1, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1},
                                      {-1, 0, 1}, {1, 0, 1}, {0, -1, 1}, {0, 1, 1}};
  int n = 0;
  // The first pass accepts nothing, as no value exceeds 1000; the next takes 991 to 1000. Within a
  // band peaks come in scan order, not by height. The last pass stops above 0, so zero and
  // negative scaled values are never peaks.
  for (int t = 1000; t >= 0; t -= 10) {
    for (int kk = k1; kk <= k2; ++kk) {
      const int k = wrap_index(kk, nz);
      for (int jj = j1; jj <= j2; ++jj) {
        const int j = wrap_index(jj, ny);
        for (int ii = i1; ii <= i2; ++ii) {
          const int i = wrap_index(ii, nx);
          const int v = w(i, j, k);
          // A point below the threshold is not marked as seen, so a later pass can still judge it.
          if (v <= t || seen(i, j, k)) continue;
          bool peak = true;
          for (const auto& o : before) {
            if (v <= w(wrap_index(i + o.x, nx), wrap_index(j + o.y, ny), wrap_index(k + o.z, nz))) {
              peak = false;
              break;
            }
          }
          for (int q = 0; q < 9 && peak; ++q) {
            const auto& o = after[q];
            if (v < w(wrap_index(i + o.x, nx), wrap_index(j + o.y, ny), wrap_index(k + o.z, nz))) peak = false;
          }
          // Each grid point is judged once: a point re-met in a later pass
          // gets the same answer (the list only grows).
          seen(i, j, k) = 1;
          if (!peak) continue;
          // The fit uses w so that with AbsValues a negative extremum is refined on its
          // magnitudes; the raw values would be floored to 1.
          const Vec3f pos = quadratic_peak(i, j, k, nx, ny, nz, [&w](int a, int b, int c) {
            const int x = w(a, b, c);
            return x < 1 ? 1.0f : static_cast<float>(x);
          });
          // The height comes from Rho, which keeps the sign and the unrounded value. A rejected
          // duplicate does not count towards wanted, and once enough peaks are listed the weaker
          // bands are not scanned.
          if (append_peak(pos, Rho(i, j, k), grp, cell, n, Peaks) && n == wanted) {
            NPeaks = n;
            return;
          }
        }
      }
    }
  }
  NPeaks = n;
}

}  // namespace korv
