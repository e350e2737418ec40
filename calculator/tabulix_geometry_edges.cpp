// Indexing the edges of a crystal face from the measured angles between them.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_text.h"
#include "tabulix_console.h"
#include "tabulix_geometry.h"

namespace tabulix {

namespace io = korv::io;

namespace {

korv::Vec3f col(const Plane_Vectors_Type& l, int k) { return korv::Vec3f{{l.cart(1, k), l.cart(2, k), l.cart(3, k)}}; }

// Angle between entries x and y, both counted from 1, from their Cartesian components in the plane
// and their stored lengths.
float angle(const Plane_Vectors_Type& l, int x, int y) { return Angle_Cart_Vectors(col(l, x), l.vlen(x), col(l, y), l.vlen(y)); }

std::string uvw(const Plane_Vectors_Type& l, int k, const char* f) {
  return io::fmt(f, l.ind(1, k), l.ind(2, k), l.ind(3, k));
}

}  // namespace

// Compares each pair of different entries once with every measured angle. A pair that fits several
// angles gets a record for each: a calculated 90 against four measured angles of 90 gives four
// records, of types 1 to 4. Fewer than two entries give no records.
void Match_Edge_Pairs(const Plane_Vectors_Type& list, const float* obs, int nobs, float tol, bool supplement,
                      std::vector<Edge_Pair>& pairs, std::vector<float>* angles) {
  pairs.clear();
  // Both vectors are emptied first and then grow together, so angles[i] always belongs to
  // pairs[i].
  if (angles) angles->clear();
  for (int p = 1; p < list.nv; ++p)
    for (int q = p + 1; q <= list.nv; ++q) {
      const float a = angle(list, p, q);
      for (int j = 1; j <= nobs; ++j) {
        const float o = obs[j - 1];
        if (std::fabs(a - o) < tol || (supplement && std::fabs(180.0f - a - o) < tol)) {
          pairs.push_back({p, q, j});
          // The calculated angle is stored as it is, even when it was its supplement that matched.
          if (angles) angles->push_back(a);
        }
      }
    }
}

// Takes a record of type 1 for edges p, q and one of type 3 for r, s, then looks for a way to join
// them into a ring. The joining angles are calculated directly from the list, so records of types
// 2 and 4 are not consulted.
int Assemble_Trapezoids(const Plane_Vectors_Type& list, const std::vector<Edge_Pair>& pairs, const float obs[4],
                        float tol, Edge_Solution& best, int& equivalent,
                        const std::function<void(const Edge_Solution&)>& improved) {
  int nsol = 0;
  best = Edge_Solution{};
  // Starting above any R-factor expected here lets the first closed face become the best one.
  best.r = 999999.0f;
  equivalent = 0;
  for (const Edge_Pair& e1 : pairs) {
    if (e1.type != 1) continue;
    const int p = e1.p, q = e1.q;
    const float c1 = angle(list, p, q);
    for (const Edge_Pair& e3 : pairs) {
      if (e3.type != 3) continue;
      const int r = e3.p, s = e3.q;
      const float c3 = angle(list, r, s);
      // Edge r must neighbour either p or q, and the joining angle may be the second or the
      // fourth. That makes four cases, tried in order; the first whose angle fits decides, and the
      // opposite joint then has to fit the remaining angle.
      const float a = angle(list, p, r), b = angle(list, q, r);
      float c2 = 0, c4 = 0;
      Edge_Pair second, fourth;
      bool closed = false;
      // Ring q, p, r, s: p-r is the second angle and s-q closes with the fourth.
      if (std::fabs(a - obs[1]) < tol) {
        c2 = a;
        c4 = angle(list, s, q);
        closed = std::fabs(c4 - obs[3]) < tol;
        second = {p, r, 2};
        fourth = {q, s, 4};
      } else if (std::fabs(a - obs[3]) < tol) {
        // The same neighbours with the ring run the other way: p-r is the fourth angle and q-s the
        // second.
        c4 = a;
        c2 = angle(list, s, q);
        closed = std::fabs(c2 - obs[1]) < tol;
        second = {q, s, 2};
        fourth = {p, r, 4};
      } else if (std::fabs(b - obs[1]) < tol) {
        // Ring p, q, r, s: q-r is the second angle and s-p closes with the fourth.
        c2 = b;
        c4 = angle(list, s, p);
        closed = std::fabs(c4 - obs[3]) < tol;
        second = {q, r, 2};
        fourth = {p, s, 4};
      } else if (std::fabs(b - obs[3]) < tol) {
        // Here q-r is the fourth angle and p-s the second.
        c4 = b;
        c2 = angle(list, s, p);
        closed = std::fabs(c2 - obs[1]) < tol;
        second = {p, s, 2};
        fourth = {q, r, 4};
      }
      if (!closed) continue;
      Edge_Solution sol;
      // Every closed face takes a number, also those that do not improve on the best, so the
      // numbers passed to improved can have gaps.
      sol.number = ++nsol;
      sol.pair[0] = e1;
      sol.pair[1] = second;
      sol.pair[2] = e3;
      sol.pair[3] = fourth;
      sol.angle[0] = c1;
      sol.angle[1] = c2;
      sol.angle[2] = c3;
      sol.angle[3] = c4;
      // The absolute deviations are summed and given as a percentage of 360, the sum of the four
      // angles. Deviations of 0.5, 0.3, 0.2 and 0.8 add up to 1.8 and give 0.5 %.
      sol.r = 100.0f * (std::fabs(c1 - obs[0]) + std::fabs(c2 - obs[1]) + std::fabs(c3 - obs[2]) +
                        std::fabs(c4 - obs[3])) / 360.0f;
      // The margin of 0.001 stops rounding from passing for an improvement. A new best clears the
      // count, because the ties counted so far belonged to the old one.
      if (sol.r < best.r - 0.001f) {
        best = sol;
        equivalent = 0;
        if (improved) improved(sol);
      } else if (std::fabs(sol.r - best.r) < 0.001f) {
        // Counts the ties only; the best solution itself is not included.
        ++equivalent;
      }
    }
  }
  return nsol;
}

// Reads a plane, three angles, a length limit and a tolerance, then searches the lattice vectors
// of the plane for four edges that reproduce the angles. A blank plane or length leaves the
// option; an unreadable one starts it again.
void Index_Trapezoid_Edges() {
  const char* title = "          Indexing edges of trapezoids";
  const char* rule = " ===============================================";
  for (;;) {
    Clear_Screen();
    for (const char* l : {" ", "        GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", title, rule, " ", " "}) Put(l);
    if (!Cell_Given) {
      Put(" -> The unit cell must be given first !");
      Pause();
      return;
    }
    Prompt(" => Enter the (hkl) indices of plane (<cr> for exit): ");
    const std::string line = Read_Answer(80);
    if (korv::text_equal(line, "")) return;
    std::vector<int> hkl;
    if (!Read_Ints(line, 3, hkl)) {
      Put(" -> Error in the indices ... retry!");
      Pause();
      continue;
    }
    float obs[4];
    std::vector<double> v;
    bool ended = false;
    for (int i = 1; i <= 3 && !ended; ++i) {
      ended = !Read_Free(" => Enter the angle between edge: " + io::fmt("(i2)", i) + " and edge " +
                             io::fmt("(i2)", i + 1) + ": ",
                         "r", v);
      if (!ended) obs[i - 1] = float(v[0]);
    }
    if (ended) return;  // end of input
    // The angles of a four-sided face add up to 360, so the fourth is derived and not asked for:
    // 80, 100 and 95 leave 85. It must wait until all three have been read.
    obs[3] = 360.0f - obs[0] - obs[1] - obs[2];
    Prompt(" => Enter the maximun distance in angstrom for n_uvw (<cr> for exit): ");
    const std::string nline = Read_Answer(80);
    if (korv::text_equal(nline, "")) return;
    std::vector<double> nm;
    if (!Read_Reals(nline, 1, nm)) {
      Put(" -> Error in n_max ... retry!");
      Pause();
      continue;
    }
    const float n_max = float(nm[0]);
    std::vector<double> t;
    float tol = Read_Reals(korv::trimmed(Read_Answer_After(" => Angular tolerance in degrees (<cr> for exit): ")), 1, t)
                    ? float(t[0])
                    : 1.0f;
    // One degree is the smallest tolerance used; an unreadable reply has already become 1.
    tol = std::max(1.0f, tol);
    korv::Zone_Basis_Type zone;
    bool ok = false;
    const korv::Vec3i h{{hkl[0], hkl[1], hkl[2]}};
    korv::get_basis_from_uvw(n_max, h, Current_Cell, zone, ok, "R");
    if (!ok) {
      Put(" => Problem in getting the basis in the direct plane perpendicular to [" +
          io::fmt("(3i3)", h(1), h(2), h(3)) + "]*");
      Pause();
      continue;
    }
    const std::string b1 = "    Basis vector-a1: [" + io::fmt("(3i4)", zone.basis_x(1), zone.basis_x(2), zone.basis_x(3)) + " ]";
    const std::string b2 = "    Basis vector-a2: [" + io::fmt("(3i4)", zone.basis_y(1), zone.basis_y(2), zone.basis_y(3)) + " ]";
    // The log gets its heading only after a basis has been found, so failed attempts do not appear
    // there.
    for (const std::string& l : {std::string(" "), std::string(title), std::string(rule), std::string(" "),
                                 std::string(""), b1, b2})
      Log(l);
    Put("");
    Put(b1);
    Put(b2);
    Plane_Vectors_Type list;
    Set_Plane_Vectors(zone.basis_x, zone.basis_y, n_max, Current_Cell, list, 'R');
    std::vector<Edge_Pair> pairs;
    // Supplements are refused here because Assemble_Trapezoids also compares the angles as they
    // stand.
    Match_Edge_Pairs(list, obs, 4, tol, false, pairs);
    Edge_Solution best;
    int equivalent = 0;
    const char* f3 = "(3i3)";
    // Runs during the search, once for each improvement, so the blocks appear in order of falling
    // R-factor and the last one shown is the best. It reads the indices from list through the
    // entry numbers.
    const int nsol = Assemble_Trapezoids(list, pairs, obs, tol, best, equivalent, [&](const Edge_Solution& s) {
      std::vector<std::string> block{""};
      block.push_back("   Sol# " + io::fmt("(i5)", s.number) + "    " + uvw(list, s.pair[0].p, f3) + " --- " +
                      uvw(list, s.pair[0].q, f3) + io::fmt("(f10.3)", s.angle[0]) + "   R-factor(%)=" +
                      io::fmt("(f7.3)", s.r));
      for (int k = 1; k < 4; ++k)
        block.push_back(std::string(17, ' ') + uvw(list, s.pair[k].p, f3) + " --- " + uvw(list, s.pair[k].q, f3) +
                        io::fmt("(f10.3)", s.angle[k]));
      for (const std::string& l : block) Put(l);
      for (const std::string& l : block) Log(l);
    });
    // Without a solution best holds only its starting values, with entry numbers of 0 that do not
    // exist in the list, so the summary below must not be reached.
    if (nsol == 0) {
      Put(" => NO solution! ... increase tolerance?");
      Pause();
      continue;
    }
    std::vector<std::string> summary{"",
                                     " -> The best solution is that of number: " + io::fmt("(i3)", best.number) +
                                         " of R-Factor(%)=" + io::fmt("(f7.3)", best.r),
                                     "    and " + io::fmt("(i2)", equivalent) + " additional equivalent solutions",
                                     "",
                                     "           u  v  w  ---  u  v  w   Angle(Obs)  Angle(Cal)    Obs-Cal",
                                     ""};
    for (const std::string& l : summary) Put(l);
    for (const std::string& l : summary) Log(l);
    // One row per angle of the face, in the order measured; obs[3] is the derived angle, so the
    // last difference is not independent of the other three.
    for (int k = 0; k < 4; ++k) {
      const std::string l = std::string(9, ' ') + uvw(list, best.pair[k].p, f3) + " --- " +
                            uvw(list, best.pair[k].q, f3) +
                            io::fmt("(3f12.3)", obs[k], best.angle[k], obs[k] - best.angle[k]);
      Put(l);
      Log(l);
    }
    Put(" ");
    Pause();
  }
}

}  // namespace tabulix
