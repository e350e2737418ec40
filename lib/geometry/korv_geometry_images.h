// korv_geometry, internal: the neighbour-image search shared by the distance
// listings, the coordination table and the P1 neighbour search, and the test
// of a lattice translation of a group.  Not part of the module header
// korv_geometry.h; included by the module's sources only.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_text.h"

namespace korv::geometry_images {

// Length of Cr_Orth_cel . v (angstrom), single precision.
inline float cart_length(const Mat3f& m, float v1, float v2, float v3) {
  const float c1 = m(1, 1) * v1 + m(1, 2) * v2 + m(1, 3) * v3;
  const float c2 = m(2, 1) * v1 + m(2, 2) * v2 + m(2, 3) * v3;
  const float c3 = m(3, 1) * v1 + m(3, 2) * v2 + m(3, 3) * v3;
  return std::sqrt(c1 * c1 + c2 * c2 + c3 * c3);
}

// The search box of dmax: the interplanar spacings q(j) = 1/|a*_j| and the
// reach dmax/q(j) = dmax |a*_j| in fractional units.
inline void search_box(const Cell_Type& cell, float dmax, Vec3f& q, Vec3f& reach) {
  for (int j = 1; j <= 3; ++j) {
    q(j) = 1.0f / cell.rec_len(j);
    reach(j) = dmax / q(j);
  }
}

// d is a translation of the group's lattice; a "Z" lattice (or any letter
// that is not a standard one) is the group's own centring list.
inline bool group_lattice(const Vec3f& d, const Space_Group_Type& spg) {
  std::string l(trimmed(spg.Lattice_Letter));
  if (l.size() == 1 && std::string("PABCIRF").find(l[0]) != std::string::npos) return lattice_trans(d, l);
  return lattice_trans(d, "P") || lattice_trans(d, spg);
}

// Lattice translations only: the operator list searched already holds the
// centring (the full list of the group), the translation is (t1, t2, t3).
struct No_Centring {};

// Lattice translations combined with every centring vector of the group,
// the translation is (t1, t2, t3) + L_v, v = 1..max(Num_Latt, 1).
struct Lattice_Centring {
  const Space_Group_Type& spg;
  int count() const { return std::max(spg.Num_Latt, 1); }
  float operator()(int v, int j) const { return spg.Num_Latt >= 1 ? spg.Latt_trans(j, v) : 0.0f; }
};

// Range of lattice shifts t over which an image at delta (fractional, one
// coordinate, from the central atom) comes within reach, widened by a hair so
// that the box test, not this bound, decides at the border.  With centring
// vectors (components in [0, 1)) the range is widened by one cell each side.
// False for a non-finite input or a range too long to walk.
template <class Centring>
inline bool shift_range(float delta, float reach, int& lo, int& hi) {
  const double r = static_cast<double>(reach) + 1.0e-4;
  const double d = static_cast<double>(delta);
  if (!std::isfinite(r) || !std::isfinite(d) || r < 0.0 || r > 1.0e5 || std::fabs(d) > 1.0e6) return false;
  if constexpr (std::is_same_v<Centring, No_Centring>) {
    lo = static_cast<int>(std::ceil(-r - d));
    hi = static_cast<int>(std::floor(r - d));
  } else {
    lo = static_cast<int>(std::ceil(-r - d - 1.0));
    hi = static_cast<int>(std::floor(r - d + 1.0));
  }
  return lo <= hi;
}

// Search of the images of one operator image y around the central atom xo.
// The box test uses the interplanar spacings q(j) = 1/|a*_j| and the reach
// dmax/q(j) in fractional units; shifts run over t1, t2, t3 in increasing
// order and, innermost, the centring vectors.  An image is refused when it
// lies outside the box, within 0.001 (sum of absolute fractional
// differences) of a position of the pair list, or when its distance d is
// above dmax or below 0.001.  For every image accepted
//   accept(p, d, tn)   (fractional image, distance, translation)
// is called; when it returns false the search stops there and this function
// returns false.  Otherwise the image is appended to the pair list and the
// search goes on; true when it ran to its end.
// The tests of search_images for one candidate image p (shift tn): true when
// the search goes on (the image refused, or accepted and appended to pair).
template <class Accept>
[[gnu::always_inline]] inline bool test_image(const Vec3f& tn, const Vec3f& p, const Vec3f& xo, const Vec3f& q,
                                              float dmax, const Mat3f& orth, std::vector<Vec3f>& pair,
                                              Accept& accept) {
  const float d1 = p(1) - xo(1), d2 = p(2) - xo(2), d3 = p(3) - xo(3);
  if (std::fabs(d1) * q(1) > dmax || std::fabs(d2) * q(2) > dmax || std::fabs(d3) * q(3) > dmax) return true;
  for (const Vec3f& f : pair) {
    if (std::fabs(f(1) - p(1)) + std::fabs(f(2) - p(2)) + std::fabs(f(3) - p(3)) <= 0.001f) return true;
  }
  const float d = cart_length(orth, d1, d2, d3);
  if (d > dmax || d < 0.001f) return true;
  if (!accept(p, d, tn)) return false;
  pair.push_back(p);
  return true;
}

// Largest coordinate magnitude for which search_single_shift stands in for
// search_images: the few roundings of y + t - xo stay far below the margin
// 1e-4 of shift_range.
constexpr float Single_Shift_Limit = 64.0f;

// search_images when every reach is below 1/2 - 1e-3 (No_Centring) and the
// coordinates of y and xo lie within Single_Shift_Limit: the shift range then
// holds at most the one shift t = nearest integer to xo - y (coordinate by
// coordinate), and a shift outside the range fails the box test, so that
// the single candidate gives what the walk over the range gives.
// Nearest integer (ties to even) of |x| < 2^22 by the addition and
// subtraction of 1.5 * 2^23: the value of std::nearbyint in the default
// rounding mode, without the library call.
inline float nearest_integer(float x) {
  constexpr float big = 12582912.0f;
  return (x + big) - big;
}

template <class Accept>
inline bool search_single_shift(const Vec3f& y, const Vec3f& xo, const Vec3f& q, float dmax, const Mat3f& orth,
                                std::vector<Vec3f>& pair, Accept&& accept) {
  const Vec3f tn{{nearest_integer(xo(1) - y(1)), nearest_integer(xo(2) - y(2)), nearest_integer(xo(3) - y(3))}};
  const Vec3f p{{y(1) + tn(1), y(2) + tn(2), y(3) + tn(3)}};
  return test_image(tn, p, xo, q, dmax, orth, pair, accept);
}

template <class Centring, class Accept>
inline bool search_images(const Vec3f& y, const Vec3f& xo, const Vec3f& q, const Vec3f& reach, float dmax,
                          const Mat3f& orth, const Centring& centring, std::vector<Vec3f>& pair, Accept&& accept) {
  int lo[3], hi[3];
  bool any = true;
  for (int j = 0; j < 3 && any; ++j) any = shift_range<Centring>(y(j + 1) - xo(j + 1), reach(j + 1), lo[j], hi[j]);
  if (!any) return true;
  auto one = [&](const Vec3f& tn, const Vec3f& p) -> bool {
    return test_image(tn, p, xo, q, dmax, orth, pair, accept);
  };
  for (int t1 = lo[0]; t1 <= hi[0]; ++t1) {
    for (int t2 = lo[1]; t2 <= hi[1]; ++t2) {
      for (int t3 = lo[2]; t3 <= hi[2]; ++t3) {
        if constexpr (std::is_same_v<Centring, No_Centring>) {
          const Vec3f tn{{static_cast<float>(t1), static_cast<float>(t2), static_cast<float>(t3)}};
          const Vec3f p{{y(1) + tn(1), y(2) + tn(2), y(3) + tn(3)}};
          if (!one(tn, p)) return false;
        } else {
          const int nlat = centring.count();
          for (int v = 1; v <= nlat; ++v) {
            const Vec3f tn{{static_cast<float>(t1) + centring(v, 1), static_cast<float>(t2) + centring(v, 2),
                            static_cast<float>(t3) + centring(v, 3)}};
            const Vec3f p{{y(1) + tn(1), y(2) + tn(2), y(3) + tn(3)}};
            if (!one(tn, p)) return false;
          }
        }
      }
    }
  }
  return true;
}

}  // namespace korv::geometry_images
