/*
 * Turns the selected reciprocal points into a cell for the job in one pass through
 * Determine_Unit_Cell. Points and their differences are sorted by length, classify groups them by
 * direction, and each group gives one mean vector; triples of these means become trial bases,
 * which are then reduced and ranked. Vectors, heads and classes are numbered from 1 while the
 * std::vector storage starts at 0, hence the many i - 1. Cell_Candidates serves both stages: trial
 * cells fill it first, and the accepted conventional cells are then written over it from the
 * front.
 */
#include "recipscope_cell_search.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "korv_crystal_metrics_cell.h"
#include "korv_crystal_metrics_lattice.h"
#include "korv_crystal_metrics_niggli.h"
#include "korv_math_3d_vectors.h"
#include "korv_math_general_predicates.h"
#include "korv_messages.h"
#include "korv_sxtal_geometry_frames.h"
#include "korv_text.h"
#include "korv_sxtal_geometry_ub.h"
#include "recipscope_job.h"

namespace recipscope {

using namespace korv;

Vec<Cell_Candidate, max_cell_candidates> Cell_Candidates{};
int Num_Cell_Candidates = 0;

namespace {

constexpr float min_length = 0.008f;    // shortest vector taken, 1/angstrom
constexpr float length_match = 0.008f;  // members of a class averaged with its head
constexpr float parallel_deg = 5.0f;    // angle below which two vectors are parallel
// Largest misfit accepted, applied to the trial basis and again to the conventional cell.
constexpr float max_rfactor = 0.2f;

struct Vector_Entry {
  Vec3f v;
  float len;
};

float dot(const Vec3f& a, const Vec3f& b) { return a(1) * b(1) + a(2) * b(2) + a(3) * b(3); }

float angle_deg(const Vector_Entry& a, const Vector_Entry& b) {
  // Rounding can push the cosine of parallel vectors just past 1, where acos gives NaN. Both
  // lengths must be non-zero, which min_length ensures for the search.
  const float q = std::clamp(dot(a.v, b.v) / (a.len * b.len), -1.0f, 1.0f);
  return std::acos(q) * 180.0f / float(M_PI);
}

// Mean distance of the indices B v from integers over the mean vectors.
float rfactor(const Mat3f& B, const std::vector<Vec3f>& means) {
  // The three index distances of a vector are added, not averaged, so the result lies between 0
  // and 1.5: indices (1.02, 0, 2.95) contribute 0.02 + 0 + 0.05 = 0.07. The list must not be
  // empty, as the sum is divided by its size.
  double sum = 0.0;
  for (const Vec3f& v : means) {
    const Vec3f h = mat_vec(B, v);
    for (int k = 1; k <= 3; ++k) sum += std::fabs(h(k) - float(nint(h(k))));
  }
  return static_cast<float>(sum / double(means.size()));
}

// With reciprocal vectors as columns the matrix maps indices to Cartesian coordinates, so its
// inverse gives the indices of a vector.
Mat3f columns(const Vec3f& a, const Vec3f& b, const Vec3f& c) {
  Mat3f m;
  for (int k = 1; k <= 3; ++k) {
    m(k, 1) = a(k);
    m(k, 2) = b(k);
    m(k, 3) = c(k);
  }
  return m;
}

// Directions on a grid of cells of the chord of the parallel angle: a head
// within that angle of a unit vector lies in its cell or a neighbour.
struct Direction_Grid {
  // For 5 degrees this is 2 sin(2.5 deg) = 0.0872, so the components of a unit vector fall in
  // cells -12 to 11.
  float cell = 2.0f * std::sin(0.5f * parallel_deg * float(M_PI) / 180.0f);
  std::unordered_map<long long, std::vector<int>> heads;  // entries: +head (along), -head (against)
  long long key(int i, int j, int k) const {
    // Adding 64 makes cells and their neighbours positive and less than 256, so each number fits
    // its own 8 bits and different cells do not share a key.
    return (static_cast<long long>(i + 64) << 16) | (static_cast<long long>(j + 64) << 8) | (k + 64);
  }
  void cell_of(const Vec3f& u, int& i, int& j, int& k) const {
    // A plain cast truncates toward zero and would merge the cells on both sides of 0 into one of
    // double width.
    i = static_cast<int>(std::floor(u(1) / cell));
    j = static_cast<int>(std::floor(u(2) / cell));
    k = static_cast<int>(std::floor(u(3) / cell));
  }
  void add(const Vec3f& u, int signed_head) {
    int i, j, k;
    cell_of(u, i, j, k);
    heads[key(i, j, k)].push_back(signed_head);
  }
};

// Class marks as the sequential rule gives them: vector i heads a class
// unless an earlier head lies within 5 degrees of it (mark = +head) or of
// its opposite (beyond 175 degrees, mark = -head); the earliest such head
// wins.
void classify(const std::vector<Vector_Entry>& sorted, std::vector<int>& mark, std::vector<int>& head_list) {
  // The input runs from short to long, so a head is never longer than the later members of its
  // class.
  Direction_Grid grid;
  const int n = static_cast<int>(sorted.size());
  for (int i = 1; i <= n; ++i) {
    const Vector_Entry& e = sorted[size_t(i - 1)];
    Vec3f u{{e.v(1) / e.len, e.v(2) / e.len, e.v(3) / e.len}};
    int ci, cj, ck;
    grid.cell_of(u, ci, cj, ck);
    int best = 0;
    for (int a = ci - 1; a <= ci + 1; ++a)
      for (int b = cj - 1; b <= cj + 1; ++b)
        for (int c = ck - 1; c <= ck + 1; ++c) {
          const auto it = grid.heads.find(grid.key(a, b, c));
          if (it == grid.heads.end()) continue;
          for (int sh : it->second) {
            const int h = std::abs(sh);
            // Grid cells are visited in no order of head number, so a lower number has to replace
            // a higher one found before it.
            if (best != 0 && h >= std::abs(best)) continue;
            const float t = angle_deg(sorted[size_t(h - 1)], e);
            if (t < parallel_deg) best = h;
            else if (t > 180.0f - parallel_deg) best = -h;
          }
        }
    if (best != 0) {
      mark[size_t(i - 1)] = best;
      continue;
    }
    mark[size_t(i - 1)] = i;
    head_list.push_back(i);
    // Entered under its own direction and the opposite one, a head is also found by an
    // antiparallel vector searching only its own neighbourhood.
    grid.add(u, i);
    for (int k = 1; k <= 3; ++k) u(k) = -u(k);
    grid.add(u, -i);
  }
}

}  // namespace

void Determine_Unit_Cell(bool& ok) {
  ok = false;
  const int N = Points.Num_Points;
  // Upper length limit: with planes read, u2 of the last plane but not beyond the tenth; otherwise
  // 1/D_Min, for example 0.625 for 1.6 angstrom.
  const float s_max = Job.ED_Planes_Read && Job.Num_ED_Planes > 0
                          ? Job.ED_Planes(std::min(Job.Num_ED_Planes, 10)).u2
                          : 1.0f / Job.D_Min;
  std::vector<Vector_Entry> list, sorted;
  std::vector<int> mark, head_list;
  std::vector<Vec3f> means;
  try {
    auto point = [&](int i) {
      return Vec3f{{Points.Recip_Points(i, 1), Points.Recip_Points(i, 2), Points.Recip_Points(i, 3)}};
    };
    auto take = [&](const Vec3f& v) {
      const float len = std::sqrt(dot(v, v));
      // The lower limit also drops the zero difference of coincident points, which has no
      // direction.
      if (len >= min_length && len <= s_max) list.push_back({v, len});
    };
    for (int i = 1; i <= N; ++i)
      if (Points.Point_Selected(i)) take(point(i));
    // Each pair is taken once, as classify deals with the opposite sign. n selected points give up
    // to n + n(n - 1)/2 vectors, 500500 for 1000 points, hence the memory guard.
    for (int i = 1; i <= N; ++i) {
      if (!Points.Point_Selected(i)) continue;
      const Vec3f p = point(i);
      for (int j = i + 1; j <= N; ++j) {
        if (!Points.Point_Selected(j)) continue;
        const Vec3f q = point(j);
        take(Vec3f{{p(1) - q(1), p(2) - q(2), p(3) - q(3)}});
      }
    }
    std::vector<int> order(list.size());
    std::iota(order.begin(), order.end(), 0);
    // The stable sort keeps vectors of equal length in the order they were made, points before
    // differences, so the choice of heads is reproducible.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return list[size_t(a)].len < list[size_t(b)].len; });
    sorted.reserve(list.size());
    for (int o : order) sorted.push_back(list[size_t(o)]);
    list = std::vector<Vector_Entry>();
    mark.assign(sorted.size(), 0);
  } catch (const std::bad_alloc&) {
    Error_Message("Not enough memory for the vectors of the cell search: select fewer points");
    return;
  }
  const int n = static_cast<int>(sorted.size());
  Console_Line(" => Number of spot + inter-spot vectors: %6d", n);

  classify(sorted, mark, head_list);
  const int U = static_cast<int>(head_list.size());
  Console_Line(" => There are %6d non-parallel vectors", U);

  // Means of the classes over the members of the head's length.
  std::vector<int> class_of(size_t(n) + 1, 0);
  // Maps the vector number of a head to its class number; the entries of other vectors stay 0 and
  // are not read.
  for (int r = 1; r <= U; ++r) class_of[size_t(head_list[size_t(r - 1)])] = r;
  means.assign(size_t(U), Vec3f{});
  std::vector<float> mean_len(size_t(U), 0.0f);
  std::vector<int> members(size_t(U), 0);
  for (int j = 1; j <= n; ++j) {
    const int k = std::abs(mark[size_t(j - 1)]);
    const int r = class_of[size_t(k)];
    const Vector_Entry& e = sorted[size_t(j - 1)];
    // Longer parallel vectors would spoil the mean: with a head of 0.200, a member of 0.205 is
    // averaged and one of 0.400 is left out. The head itself passes, so no class has a count of 0.
    if (std::fabs(e.len - sorted[size_t(k - 1)].len) >= length_match) continue;
    // Members pointing against the head are reversed, otherwise they would cancel the others in
    // the sum.
    const float s = mark[size_t(j - 1)] < 0 ? -1.0f : 1.0f;
    for (int c = 1; c <= 3; ++c) means[size_t(r - 1)](c) += s * e.v(c);
    mean_len[size_t(r - 1)] += e.len;
    ++members[size_t(r - 1)];
  }
  for (int r = 1; r <= U; ++r) {
    Vec3f& m = means[size_t(r - 1)];
    const float cnt = float(members[size_t(r - 1)]);
    for (int c = 1; c <= 3; ++c) m(c) /= cnt;
    mean_len[size_t(r - 1)] /= cnt;
    Console_Line("%6d%6d%10.4f: [%10.4f%10.4f%10.4f]", r, members[size_t(r - 1)], double(mean_len[size_t(r - 1)]),
                 double(m(1)), double(m(2)), double(m(3)));
  }

  // Triples of short mean vectors as reciprocal bases.
  int found = 0;
  // i and j stay among the shortest classes (i = 1 goes with j = 2 to 6), while k runs through all
  // that follow. Fewer than three classes give no triple.
  for (int i = 1; i <= std::min(4, U - 2) && found < max_cell_candidates; ++i)
    for (int j = i + 1; j <= std::min(i + 5, U - 1) && found < max_cell_candidates; ++j)
      for (int k = j + 1; k <= U && found < max_cell_candidates; ++k) {
        const Mat3f A = columns(means[size_t(i - 1)], means[size_t(j - 1)], means[size_t(k - 1)]);
        const float det = std::fabs(determ_a_r(A));
        // Written as a negation so that NaN is refused along with 0 before the division.
        if (!(det > 0.0f)) continue;
        const float V = 1.0f / det;
        if (V > 8000.0f || V < 40.0f) continue;
        bool same = false;
        // Volume alone decides whether a cell is new: with 100 already found, 104 is skipped and
        // 106 goes on to the index check.
        for (int f = 1; f <= found && !same; ++f)
          same = 100.0f * std::fabs(V - Cell_Candidates(f).volume) / Cell_Candidates(f).volume < 5.0f;
        if (same) continue;
        Vec<float, 6> dcel;
        Write_UB_Cell_Info(A, std::nullopt, &dcel);
        if (rfactor(invert_sp(A), means) > max_rfactor) continue;
        Cell_Candidate& c = Cell_Candidates(++found);
        c.volume = V;
        c.cell = dcel;
        c.triple = Vec3i{{i, j, k}};
      }
  Console_Line(" => A total of %4d different cells has been found", found);

  // Niggli and conventional cells of the found ones.
  int accepted = 0;
  for (int f = 1; f <= found; ++f) {
    // accepted never passes f, so writing back to the front cannot destroy a candidate still to be
    // read.
    const Cell_Candidate found_cell = Cell_Candidates(f);
    const Vec3i& t = found_cell.triple;
    const Mat3f A = columns(means[size_t(t(1) - 1)], means[size_t(t(2) - 1)], means[size_t(t(3) - 1)]);
    Vec6f cell6 = found_cell.cell;
    Cell_Type niggli;
    Mat3f T;
    niggli_cell_abc(cell6, nullptr, &niggli, &T);
    if (Crys_Error_Flag) continue;
    Console_Line("Niggli Cell: %10.4f%10.4f%10.4f%10.4f%10.4f%10.4f", double(niggli.cell_len(1)),
                 double(niggli.cell_len(2)), double(niggli.cell_len(3)), double(niggli.cell_ang(1)),
                 double(niggli.cell_ang(2)), double(niggli.cell_ang(3)));
    Twofold_Axes_List_Type twofold;
    get_twofold_axes(niggli, 5.0f, twofold);
    Cell_Type conv;
    Mat3f M;
    std::string type(80, ' ');  // the library fills a field of this width
    if (twofold.n_axes == 0) {
      type = "Triclinic cell (Niggli Cell)";
      conv = niggli;
      M = T;
    } else {
      Mat3i P;
      bool good = false;
      get_conventional_cell(twofold, conv, P, type, good, 0.4f);
      if (!good) continue;
      Mat3f Pf;
      for (int a = 1; a <= 3; ++a)
        for (int b = 1; b <= 3; ++b) Pf(a, b) = float(P(a, b));
      // P acts on the Niggli axes, so it multiplies T from the left.
      M = mat_mul(Pf, T);
    }
    // Inverse A gives indices on the trial basis and M carries them over to the conventional cell.
    // The misfit is taken anew, since a larger cell has other indices.
    const Mat3f B = mat_mul(M, invert_sp(A));
    const float R = rfactor(B, means);
    if (R > max_rfactor) continue;
    Cell_Candidate& c = Cell_Candidates(++accepted);
    c.cell = Vec<float, 6>{{conv.cell_len(1), conv.cell_len(2), conv.cell_len(3), conv.cell_ang(1), conv.cell_ang(2),
                            conv.cell_ang(3)}};
    c.volume = conv.cell_vol;
    c.index_matrix = B;
    c.rfactor = R;
    c.cell_type = std::string(trimmed(type));
  }
  // Stored before the empty case returns, so a search without a result reads as 0 candidates.
  Num_Cell_Candidates = accepted;
  if (accepted == 0) return;

  std::stable_sort(Cell_Candidates.e.begin(), Cell_Candidates.e.begin() + accepted,
                   [](const Cell_Candidate& a, const Cell_Candidate& b) { return a.rfactor < b.rfactor; });
  Console_Line(" => Printing the list of distinct cells");
  for (int r = 1; r <= accepted; ++r) {
    const Cell_Candidate& c = Cell_Candidates(r);
    Console_Line(" -> Cell #%4d: %8.3f%8.3f%8.3f%8.2f%8.2f%8.2f  RFactor: %8.4f  Cell-Type: %s", r, double(c.cell(1)),
                 double(c.cell(2)), double(c.cell(3)), double(c.cell(4)), double(c.cell(5)), double(c.cell(6)),
                 double(c.rfactor), c.cell_type.c_str());
  }

  const Cell_Candidate& best = Cell_Candidates(1);
  // Built in a local cell so that a refusal leaves the job as it was.
  Cell_Type adopted;
  set_crystal_cell(Vec3f{{best.cell(1), best.cell(2), best.cell(3)}}, Vec3f{{best.cell(4), best.cell(5), best.cell(6)}},
                   adopted);
  if (Crys_Error_Flag) {
    Error_Message(Crys_Error_Message);
    return;
  }
  Job.Job_Cells(1) = adopted;
  // Unselected points are indexed as well.
  for (int i = 1; i <= N; ++i) {
    const Vec3f h = mat_vec(best.index_matrix, Vec3f{{Points.Recip_Points(i, 1), Points.Recip_Points(i, 2),
                                                      Points.Recip_Points(i, 3)}});
    for (int k = 1; k <= 3; ++k) Points.Point_Indices(k, i) = static_cast<int>(nint(h(k)));
  }
  if (Job.ED_Planes_Read) {
    for (int p = 1; p <= Job.Num_ED_Planes; ++p) {
      ED_Plane_Type& pl = Job.ED_Planes(p);
      // A plane with a spot out of range, or whose second spot is not selected, keeps its former
      // indices and zone axis.
      if (pl.spot1 <= 0 || pl.spot2 <= 0 || pl.spot1 > N || pl.spot2 > N || !Points.Point_Selected(pl.spot2)) continue;
      for (int k = 1; k <= 3; ++k) {
        pl.indices1(k) = Points.Point_Indices(k, pl.spot1);
        pl.indices2(k) = Points.Point_Indices(k, pl.spot2);
      }
      Vec3i zone;
      // The zone axis is normal to both basis vectors: (1, 0, 0) and (0, 1, 1) give (0, -1, 1).
      co_prime_vector(cross_product_in(pl.indices1, pl.indices2), zone);
      Job.ED_Plane_Zone_Axes(p) = zone;
      Console_Line("  Reciprocal plane #%3d  basis indices: (%5d%5d%5d)  (%5d%5d%5d)    uvw =[%5d%5d%5d]", p,
                   pl.indices1(1), pl.indices1(2), pl.indices1(3), pl.indices2(1), pl.indices2(2), pl.indices2(3),
                   zone(1), zone(2), zone(3));
    }
  }
  ok = true;
}

}  // namespace recipscope
