/*
 * Builds sets of reciprocal-space points and leaves them in the shared Points record, reading the
 * cell, limits and reflections from the shared Job. For lattice nodes, a matrix R is first made
 * from two spanning vectors, then a grid of integer steps is walked and the nodes with d >= d_min
 * are stored through R. The electron-diffraction planes skip R and use their own lengths and
 * angles. Every grid is counted and checked against memory before its arrays are replaced, and the
 * final count (nref or Num_Points) is written after filling, because the arrays are larger than
 * what is kept.
 */
#include "recipscope_sets.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "korv_geometry_rotations.h"
#include "korv_math_3d_vectors.h"
#include "korv_messages.h"
#include "korv_os.h"
#include "korv_reflections_utilities_records.h"

namespace recipscope {

using namespace korv;

namespace {

constexpr int candidate_count = 16;
// Order matters, since the first triple out of the plane wins. For independent integer u1 and u2
// one of the three unit triples at the front always qualifies, because u1 x u2 then has a non-zero
// component.
constexpr int candidates[candidate_count][3] = {
    {1, 0, 0},  {0, 1, 0},  {0, 0, 1},  {1, 1, 0},  {1, 0, 1},   {0, 1, 1},   {-1, 1, 0},  {-1, 0, 1},
    {0, -1, 1}, {1, 1, 1},  {-1, 1, 1}, {1, -1, 1}, {1, 1, -1},  {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}};

// Writes slot count, which starts at 1 and must lie within what allocate_nodes made. The
// coordinates come from h before rounding, only the stored indices are rounded.
void store_node(int count, const Vec3f& h, float d, const Mat3f& R) {
  Reflection_Type& r = Points.Plane_Nodes.Ref(count);
  for (int k = 1; k <= 3; ++k) r.h(k) = static_cast<int>(nint(h(k)));
  // Here the s field holds d itself, whereas the entries of Job_Reflections hold s = 1/(2d).
  r.s = d;
  const Vec3f w = mat_vec(R, h);
  for (int k = 1; k <= 3; ++k) Points.Node_Coordinates(count, k) = w(k);
}

// More points than half the machine's memory holds (bytes_each a point), or
// than an int counts: a D_Min far too small for the cell.
bool too_many(long estimate, long long bytes_each) {
  const long long memory = korv::os::physical_memory_bytes();
  // If the memory size is not known (zero or less), a fixed limit of 30 million points applies.
  const long long fit = memory > 0 ? memory / 2 / bytes_each : 30000000LL;
  // The cap of 2000000000 stays below the largest 32-bit int, so the callers can cast an accepted
  // estimate to int.
  if (estimate <= std::min<long long>(fit, 2000000000LL)) return false;
  Error_Message("Too many reciprocal-lattice points for this D_Min: " + std::to_string(estimate) +
                " estimated, choose a larger D_Min");
  Job.Input_Error = true;
  return true;
}

// A node: its reflection record and its three coordinates.
constexpr long long node_bytes = static_cast<long long>(sizeof(Reflection_Type) + 3 * sizeof(float));
// A point of a plane: five coordinates, its mark and its indices.
constexpr long long point_bytes = static_cast<long long>(5 * sizeof(float) + sizeof(char) + 3 * sizeof(int));

bool allocate_nodes(long estimate) {
  if (estimate < 1) {
    Error_Message("Number of estimated reflections was zero!");
    Job.Input_Error = true;
    return false;
  }
  if (too_many(estimate, node_bytes)) return false;
  // The estimate is only the capacity; the generators set nref to the number really stored.
  init_reflist(Points.Plane_Nodes, static_cast<int>(estimate));
  Points.Node_Coordinates = Array2<float>(static_cast<int>(estimate), 3, 0.0f);
  return true;
}

// Replaces all three arrays, so earlier points are lost. Recip_Points has one row per point:
// columns 1 to 3 are x, y, z, column 4 a value and column 5 d. Point_Indices is laid out the other
// way, with one column per point.
void allocate_points(int n) {
  Points.Recip_Points = Array2<float>(n, 5, 0.0f);
  Points.Point_Selected = Array1<char>(n, 0);
  Points.Point_Indices = Array2<int>(3, n, 0);
}

// Limits 1 to 3 are the lower bounds and 4 to 6 the upper ones; a point exactly on a bound counts
// as inside.
bool outside_box(const Vec3f& q) {
  for (int k = 1; k <= 3; ++k)
    if (q(k) < Job.Box_Limits(k) || q(k) > Job.Box_Limits(k + 3)) return true;
  return false;
}

}  // namespace

void Get_Plane_Frame(const Vec3f& u1, const Vec3f& u2, float /*d_min*/, const Cell_Type& cell, Mat3f& R) {
  R = Mat3f{};
  const double l1 = recip_length(u1, cell), l2 = recip_length(u2, cell);
  // Rounding can push the cosine of nearly parallel vectors just past 1, which the clamp pulls
  // back.
  const double cg = std::clamp(recip_scalar(u1, u2, cell) / (l1 * l2), -1.0, 1.0);
  const double sg = std::sqrt(std::max(0.0, 1.0 - cg * cg));
  Plane_View.symbol_unit = static_cast<float>(0.7 * l1);

  // Third vector: the first candidate out of the plane, turned to the
  // positive side of u1 x u2.
  Vec3f u3{};
  double det = 0.0;
  for (int j = 0; j < candidate_count; ++j) {
    const Vec3f t{{float(candidates[j][0]), float(candidates[j][1]), float(candidates[j][2])}};
    det = determ_v_r(u1, u2, t);
    u3 = t;
    // For integer vectors the determinant is a whole number, so 0.1 only separates zero from
    // rounding noise. With u1 = (1,0,0) and u2 = (1,1,0) the first two candidates give 0 and
    // (0,0,1) gives 1.
    if (det > 0.1) break;
    if (det < -0.1) {
      for (int k = 1; k <= 3; ++k) u3(k) = -t(k);
      det = -det;
      break;
    }
  }
  const double l3 = recip_length(u3, cell);
  // Images of the three vectors: w1 on x, w2 in the x-y plane, w3 with its
  // y component from the scalar product u2.G*.u3 (so that every scalar
  // product is kept) and its z component, the elevation, from the volume
  // |det(u1,u2,u3)| V* of the triple.
  const double w1x = l1, w2x = l2 * cg, w2y = l2 * sg;
  const double w3x = recip_scalar(u1, u3, cell) / l1;
  const double w3y = w2y > 0.0 ? (recip_scalar(u2, u3, cell) - w2x * w3x) / w2y : 0.0;
  const double vstar = std::sqrt(std::max(0.0, double(determ_a_r(cell.GR))));
  const double w3z = w2y > 0.0 ? std::fabs(det) * vstar / (w1x * w2y) : std::sqrt(std::max(0.0, l3 * l3 - w3x * w3x));
  // The rows of T are the images and the rows of M the vectors themselves. The zeros left in T
  // give every i u1 + j u2 a z of zero, up to rounding.
  Mat3f T{}, M{};
  T(1, 1) = float(w1x);
  T(2, 1) = float(w2x);
  T(2, 2) = float(w2y);
  T(3, 1) = float(w3x);
  T(3, 2) = float(w3y);
  T(3, 3) = float(w3z);
  for (int k = 1; k <= 3; ++k) {
    M(1, k) = u1(k);
    M(2, k) = u2(k);
    M(3, k) = u3(k);
  }
  // R = T^T (M^-1)^T carries u1, u2, u3 onto w1, w2, w3.
  R = mat_mul(transposed(T), transposed(invert_sp(M)));
}

void Gen_Plane_Nodes(const Vec3f& u1, const Vec3f& u2, float d_min) {
  const Cell_Type& cell = Job.Job_Cells(1);
  // Written as a negated test so that a NaN is refused too.
  if (!(d_min > 0.0f)) {
    Error_Message("Number of estimated reflections was zero!");
    Job.Input_Error = true;
    return;
  }
  Mat3f R;
  Get_Plane_Frame(u1, u2, d_min, cell, R);
  const float s = 1.0f / d_min;
  const float l1 = recip_length(u1, cell), l2 = recip_length(u2, cell);
  if (!(l1 > 0.0f) || !(l2 > 0.0f)) {
    Error_Message("Number of estimated reflections was zero!");
    Job.Input_Error = true;
    return;
  }
  const long m1 = nint(s / l1) + 1, m2 = nint(s / l2) + 1;
  // The estimate covers the whole grid, origin included, so count cannot outrun the slots. With
  // s/l1 = 3.4 and s/l2 = 5.6, m1 = 4 and m2 = 7, giving 9 * 15 = 135.
  if (!allocate_nodes((2 * m1 + 1) * (2 * m2 + 1))) return;
  int count = 0;
  for (long i = -m1; i <= m1; ++i) {
    for (long j = -m2; j <= m2; ++j) {
      if (i == 0 && j == 0) continue;
      Vec3f h;
      for (int k = 1; k <= 3; ++k) h(k) = float(i) * u1(k) + float(j) * u2(k);
      const float len = recip_length(h, cell);
      // Must come before the division that gives d.
      if (!(len > 0.0f)) continue;
      const float d = 1.0f / len;
      if (d >= d_min) store_node(++count, h, d, R);
    }
  }
  Points.Plane_Nodes.nref = count;
}

void Gen_Space_Lattice() {
  const Cell_Type& cell = Job.Job_Cells(1);
  if (!(Job.D_Min > 0.0f) || !(cell.rec_len(1) > 0.0f)) {
    Error_Message("Number of estimated reflections was zero!");
    Job.Input_Error = true;
    return;
  }
  Mat3f R;
  // Puts a* along x and b* in the x-y plane.
  Get_Plane_Frame(Vec3f{{1, 0, 0}}, Vec3f{{0, 1, 0}}, Job.D_Min, cell, R);
  const float s = 1.0f / Job.D_Min;
  const long m1 = nint(s / cell.rec_len(1)) + 1, m2 = nint(s / cell.rec_len(2)) + 1,
             m3 = nint(s / cell.rec_len(3)) + 1;
  if (!allocate_nodes((2 * m1 + 1) * (2 * m2 + 1) * (2 * m3 + 1))) return;
  int count = 0;
  for (long h = -m1; h <= m1; ++h)
    for (long k = -m2; k <= m2; ++k)
      for (long l = -m3; l <= m3; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const Vec3f v{{float(h), float(k), float(l)}};
        const float d = 1.0f / recip_length(v, cell);
        if (d >= Job.D_Min) store_node(++count, v, d, R);
      }
  Points.Plane_Nodes.nref = count;

  const int n = Job.Job_Reflections.nref;
  // Without reflections the nodes are complete, and the point arrays and Num_Points keep their
  // earlier contents.
  if (n < 1) return;
  allocate_points(n);
  for (int i = 1; i <= n; ++i) {
    const Reflection_Type& r = Job.Job_Reflections.Ref(i);
    const Vec3f h{{float(r.h(1)), float(r.h(2)), float(r.h(3))}};
    // The same R as for the nodes, so reflections fall on their lattice positions.
    const Vec3f w = mat_vec(R, h);
    for (int k = 1; k <= 3; ++k) {
      Points.Recip_Points(i, k) = w(k);
      Points.Point_Indices(k, i) = r.h(k);
    }
    // d = 1/(2s); a zero entry (s = 0) is the origin, of infinite d
    Points.Recip_Points(i, 5) = r.s > 0.0f ? 0.5f / r.s : std::numeric_limits<float>::infinity();
    // All reflections are marked as selected; Box_Limits is not consulted here.
    Points.Point_Selected(i) = 1;
    // For any other mode column 4 keeps the zero from allocate_points.
    switch (Plane_View.intensity_mode) {
      case 0: Points.Recip_Points(i, 4) = r.fo; break;
      case 1: Points.Recip_Points(i, 4) = r.fc; break;
      case 2: Points.Recip_Points(i, 4) = r.free1; break;
      default: break;
    }
  }
  Points.Num_Points = n;
}

void Gen_ED_Plane_Points(Vec<ED_Plane_Type, max_ed_planes>& planes, int n, float d_min,
                         const std::optional<Mat3f>& rotation) {
  if (!(d_min > 0.0f)) return;
  const float s = 1.0f / d_min;
  // Point numbers start at 1, so 0 means that the plane has no such spot. All planes are cleared,
  // including unselected ones.
  for (int p = 1; p <= max_ed_planes; ++p) planes(p).spot1 = planes(p).spot2 = 0;
  n = std::clamp(n, 0, max_ed_planes);
  auto steps = [&](float len) { return len > 0.0f ? nint(s / len) + 1 : 0L; };
  long estimate = 0;
  // Adds up the full grids. One plane with d_min = 1, u1 = u2 = 0.3 and a right angle has 4 steps
  // each way and takes 9 * 9 = 81 slots, of which 36 points are kept (i*i + j*j <= 11, without the
  // origin).
  for (int p = 1; p <= n; ++p)
    if (planes(p).selected) estimate += (2 * steps(planes(p).u1) + 1) * (2 * steps(planes(p).u2) + 1);
  if (too_many(estimate, point_bytes)) return;
  allocate_points(static_cast<int>(estimate));
  int count = 0;
  for (int p = 1; p <= n && count < estimate; ++p) {
    ED_Plane_Type& pl = planes(p);
    if (!pl.selected) continue;
    const long m1 = steps(pl.u1), m2 = steps(pl.u2);
    const float ca = std::cos(pl.angle * float(M_PI) / 180.0f), sa = std::sin(pl.angle * float(M_PI) / 180.0f);
    const Mat3f Q = Axis_Rotation_X(pl.ref_angle, 'D');
    for (long i = -m1; i <= m1 && count < estimate; ++i)
      for (long j = -m2; j <= m2; ++j) {
        if (i == 0 && j == 0) continue;
        // u1 lies on x and u2 at pl.angle degrees from it; the tilt by Q follows later.
        const Vec3f q{{float(i) * pl.u1 + float(j) * pl.u2 * ca, float(j) * pl.u2 * sa, 0.0f}};
        const float q2 = q(1) * q(1) + q(2) * q(2);
        if (q2 > s * s) continue;
        if (++count > estimate) {
          count = static_cast<int>(estimate);
          break;
        }
        // The spots record where the ends of u2 and u1 landed in the point list; one longer than s
        // was skipped above and keeps 0.
        if (i == 0 && j == 1) pl.spot2 = count;
        if (i == 1 && j == 0) pl.spot1 = count;
        const Vec3f w = mat_vec(Q, q);
        for (int k = 1; k <= 3; ++k) Points.Recip_Points(count, k) = w(k);
        Points.Point_Selected(count) = outside_box(w) ? 0 : 1;
        // Column 4 tells the planes apart: points of plane 3 carry 30.
        Points.Recip_Points(count, 4) = 10.0f * float(p);
        Points.Recip_Points(count, 5) = 1.0f / std::sqrt(q2);
      }
  }
  // Marks and d are not worked out again, so d stays right only if the matrix preserves lengths.
  if (rotation) {
    for (int i = 1; i <= count; ++i) {
      const Vec3f v{{Points.Recip_Points(i, 1), Points.Recip_Points(i, 2), Points.Recip_Points(i, 3)}};
      const Vec3f w = mat_vec(*rotation, v);
      for (int k = 1; k <= 3; ++k) Points.Recip_Points(i, k) = w(k);
    }
  }
  // Rows beyond count are unused spares, and Point_Indices stays zero for these points.
  Points.Num_Points = count;
  Console_Line(" => D_min=%8.3f   N_refobs=%6d", double(d_min), count);
}

}  // namespace recipscope
