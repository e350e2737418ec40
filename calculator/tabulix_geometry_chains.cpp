// Closed sequences of edges of a face with several edges.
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

// An angle fits directly or through its supplement, with the tolerance itself excluded. For a =
// 120, o = 60 and tol = 1 the first difference is 60 but the second is 0, so it fits.
bool matches(float a, float o, float tol) { return std::fabs(a - o) < tol || std::fabs(180.0f - a - o) < tol; }

// k is an entry number of the list and counts from 1, like p and q of an Edge_Pair.
korv::Vec3i column(const Plane_Vectors_Type& l, int k) { return korv::Vec3i{{l.ind(1, k), l.ind(2, k), l.ind(3, k)}}; }

}  // namespace

// Each record in turn seeds a chain, and a single pass over the records in stored order appends
// each one that fits the end reached so far. Nothing is taken back once appended, so a seed yields
// at most one solution. angles must run parallel to pairs, and obs must hold ne values.
std::vector<std::vector<int>> Chain_Edge_Pairs(const Plane_Vectors_Type& list, const std::vector<Edge_Pair>& pairs,
                                               const std::vector<float>& angles, const float* obs, int ne,
                                               float tol) {
  std::vector<std::vector<int>> solutions;
  // A closed face needs at least three edges; smaller counts give an empty result.
  if (ne < 3) return solutions;
  const int nr = static_cast<int>(pairs.size());
  // Entries are compared by their indices, not by their numbers in the list.
  const auto same = [&](int x, int y) { return column(list, x) == column(list, y); };
  std::vector<int> chain;
  std::vector<int> vertices;  // entries visited, in order
  for (int s = 0; s < nr; ++s) {
    chain.assign(1, s);
    // j is the measured angle that the last record of the chain stands for. It begins with the
    // type of the seed, so a chain may start at any angle of the face.
    int j = pairs[size_t(s)].type;
    // Zero can mark the open state because entry numbers start at 1.
    int start = 0, end = 0;  // entries; 0 while both ends of s are open
    vertices.clear();
    for (int t = 0; t < nr && static_cast<int>(chain.size()) < ne; ++t) {
      if (t == s) continue;
      const Edge_Pair& r = pairs[size_t(t)];
      // The angles run round the face: with ne = 4, angle 4 is followed by angle 1.
      const int jn = j == ne ? 1 : j + 1;
      // The record is judged by its angle and not by its stored type, so it may serve here for
      // another measured angle that it also fits.
      if (!matches(angles[size_t(t)], obs[jn - 1], tol)) continue;
      int shared = 0, other = 0;
      // The second record fixes the direction of the chain. The end of the seed that it shares
      // becomes the inner vertex and the seed's other end becomes the start, to which the last
      // record must return.
      if (start == 0) {
        const Edge_Pair& f = pairs[size_t(s)];
        if (same(r.p, f.q) || same(r.q, f.q)) {
          shared = f.q;
          start = f.p;
        } else if (same(r.p, f.p) || same(r.q, f.p)) {
          shared = f.p;
          start = f.q;
        } else {
          continue;
        }
        other = same(r.p, shared) ? r.q : r.p;
        if (same(other, start)) {
          // This record joins the same two directions as the seed. The start was already set above
          // and must be cleared, or the next record would be compared with an end that has not
          // been set.
          start = 0;
          continue;
        }
        vertices = {start, shared};
      } else {
        if (same(r.p, end)) other = r.q;
        else if (same(r.q, end)) other = r.p;
        else continue;
        // With ne = 4 the chain closes on its fourth record, when three are already in it. That
        // record must reach the start, and an earlier one must not.
        const bool closing = static_cast<int>(chain.size()) == ne - 1;
        // The last record returns to the start vector; no vertex twice.
        if (closing != same(other, start)) continue;
        // The test is left out on closing, because the start is itself among the visited vertices.
        if (!closing && std::any_of(vertices.begin(), vertices.end(), [&](int v) { return same(v, other); })) continue;
      }
      chain.push_back(t);
      vertices.push_back(other);
      end = other;
      j = jn;
    }
    // The pass can run out of records before the ring is complete; such chains are dropped.
    if (static_cast<int>(chain.size()) == ne) {
      std::vector<int> numbers;
      // Numbers are given from 1 so that they agree with the # column of the pair table.
      for (int c : chain) numbers.push_back(c + 1);
      solutions.push_back(numbers);
    }
  }
  return solutions;
}

// Reads a plane, its edge count, the angles, a length limit and a tolerance, then lists the
// matching pairs, the closed chains and the candidate edges. A blank plane, count or length
// returns to the caller, while unreadable ones restart the entry from the plane.
void Zone_Edge_Solutions() {
  const char* title = "      Zone axis: list of zone planes and angles";
  const std::string rule = " " + std::string(53, '=');
  for (;;) {
    Clear_Screen();
    for (const std::string& l : {std::string(" "), std::string("        GENERAL CRYSTALLOGRAPHY CALCULATOR "),
                                 std::string(" "), std::string(title), rule, std::string(" "), std::string(" ")})
      Put(l);
    if (!Cell_Given) {
      Put(" -> The unit cell must be given first !");
      Pause();
      return;
    }
    Prompt(" => Enter the indices of plane (<cr> for exit): ");
    const std::string line = Read_Answer(80);
    if (korv::text_equal(line, "")) return;
    std::vector<int> hkl;
    if (!Read_Ints(line, 3, hkl)) {
      Put(" -> Error in the indices ... retry!");
      Pause();
      continue;
    }
    const std::string count = Read_Answer_After(" => Enter the number of edges (<cr> for exit): ");
    if (korv::text_equal(count, "")) return;
    std::vector<int> nev;
    if (!Read_Ints(count, 1, nev)) {
      Put(" -> Error in nedges ... retry!");
      Pause();
      continue;
    }
    const int ne = nev[0];
    std::vector<float> obs;
    std::vector<double> v;
    bool ended = false;
    for (int i = 1; i <= ne && !ended; ++i) {
      // The last prompt names edge 1 as the partner, since angle ne lies between the last edge and
      // the first.
      ended = !Read_Free(" => Enter the angle between edge: " + io::fmt("(i2)", i) + " and edge " +
                             io::fmt("(i2)", i == ne ? 1 : i + 1) + ": ",
                         "r", v);
      if (!ended) obs.push_back(float(v[0]));
    }
    if (ended) return;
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
    float tol = Read_Reals(Read_Answer_After(" => Angular tolerance in degrees (<cr> for exit): "), 1, t) ? float(t[0]) : 1.0f;
    // A tolerance below one degree is raised to 1, and a reply that cannot be read as a number
    // also counts as 1.
    tol = std::max(1.0f, tol);
    korv::Zone_Basis_Type zone;
    bool ok = false;
    const korv::Vec3i h{{hkl[0], hkl[1], hkl[2]}};
    korv::get_basis_from_uvw(n_max, h, Current_Cell, zone, ok, "R");
    Put("  a1: " + io::fmt("(3i4)", zone.basis_x(1), zone.basis_x(2), zone.basis_x(3)));
    Put("  a2: " + io::fmt("(3i4)", zone.basis_y(1), zone.basis_y(2), zone.basis_y(3)));
    if (!ok) {
      Put(" => Problem in getting the basis in the direct plane perpendicular to [" +
          io::fmt("(3i3)", h(1), h(2), h(3)) + "]*");
      Pause();
      continue;
    }
    for (const std::string& l : {std::string(" "), std::string(title), rule, std::string(" ")}) Log(l);
    Plane_Vectors_Type list;
    Set_Plane_Vectors(zone.basis_x, zone.basis_y, n_max, Current_Cell, list, 'R');
    const char* h1 = "    Edge indices    Edge indices     Normal Angle    Compl. Angle";
    const char* h2 = "    ============    ============     ============     ===========";
    Put(h1);
    Put(h2);
    Log(h1);
    Log(h2);
    std::vector<Edge_Pair> pairs;
    std::vector<float> angles;
    // Supplements are accepted here, as they are in the chain search. pairs and angles are filled
    // together, so one index serves both.
    Match_Edge_Pairs(list, obs.data(), ne, tol, true, pairs, &angles);
    for (size_t r = 0; r < pairs.size(); ++r) {
      const korv::Vec3i p = column(list, pairs[r].p), q = column(list, pairs[r].q);
      Put("    " + io::fmt("(3i4)", p(1), p(2), p(3)) + "    " + io::fmt("(3i4)", q(1), q(2), q(3)) + "      " +
          io::fmt("(f10.4)", angles[r]) + "      " + io::fmt("(f10.4)", 180.0f - angles[r]) + "  #" +
          io::fmt("(i5)", int(r + 1)));
    }
    const std::vector<std::vector<int>> sols = Chain_Edge_Pairs(list, pairs, angles, obs.data(), ne, tol);
    Put("");
    Put("    List of solutions:");
    Log("");
    Log("    List of solutions:");
    for (size_t n = 0; n < sols.size(); ++n) {
      std::string head = "    Solutions #" + io::fmt("(i5)", int(n + 1)) + ":";
      for (int r : sols[n]) head += io::fmt("(i5)", r);
      Put(head);
      Log(head);
      for (int r : sols[n]) {
        // Solutions carry record numbers from 1, hence the step back to index pairs and angles.
        const Edge_Pair& e = pairs[size_t(r - 1)];
        const korv::Vec3i p = column(list, e.p), q = column(list, e.q);
        const std::string l = std::string(16, ' ') + io::fmt("(3i3)", p(1), p(2), p(3)) + " --- " +
                              io::fmt("(3i3)", q(1), q(2), q(3)) + io::fmt("(f10.3)", angles[size_t(r - 1)]);
        Put(l);
        Log(l);
      }
    }
    Put("");
    Put("    Edge indices      n_uvw(Angstroms)");
    Log("");
    Log("    Edge indices      n_uvw(Angstroms)");
    for (int k = 1; k <= list.nv; ++k) {
      const korv::Vec3i p = column(list, k);
      const std::string l = "    " + io::fmt("(3i4)", p(1), p(2), p(3)) + "    " + io::fmt("(f10.3)", list.vlen(k));
      Put(l);
      Log(l);
    }
    Put(" ");
    Pause();
  }
}

}  // namespace tabulix
