// Planes of a zone, their inter-face angles and measured special angles.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_math_3d.h"
#include "korv_math_general.h"
#include "korv_text.h"
#include "tabulix_console.h"
#include "tabulix_geometry.h"

namespace tabulix {

namespace io = korv::io;

namespace {

using korv::Vec3f;
using korv::Vec3i;

Vec3f real(const Vec3i& v) { return Vec3f{{float(v(1)), float(v(2)), float(v(3))}}; }

float norm(const Vec3f& v) { return std::sqrt(v(1) * v(1) + v(2) * v(2) + v(3) * v(3)); }

std::string ind(const Vec3i& v, const char* f) { return io::fmt(f, v(1), v(2), v(3)); }

// Columns count from 1, like the i and j of the pair loop that asks for them.
Vec3i column(const korv::Array2<int>& a, int k) { return Vec3i{{a(1, k), a(2, k), a(3, k)}}; }

// Reads one line of numbers; 0 read, 1 blank, 2 bad (message and pause).
int read_line_of(const char* prompt, std::string_view kinds, const char* message, std::vector<double>& v) {
  Prompt(prompt);
  const std::string line = Read_Answer(80);
  if (korv::text_equal(line, "")) return 1;
  // Cleared only after the blank test, so a blank answer leaves the caller's vector as it was,
  // while a bad line leaves it empty.
  v.clear();
  std::vector<double> r;
  std::vector<int> i;
  const std::string t = korv::adjustl(line);
  // The first letter of kinds chooses the parser for the whole line and its length gives the
  // count: "iii" is three integers, "rr" two reals.
  const bool ints = kinds[0] == 'i';
  const bool ok = ints ? Read_Ints(t, int(kinds.size()), i) : Read_Reals(t, int(kinds.size()), r);
  if (!ok) {
    Put(message);
    Pause();
    return 2;
  }
  // Integers are stored as doubles, which hold them exactly, so the callers can turn them back
  // with int() without loss.
  if (ints)
    for (int x : i) v.push_back(x);
  else
    v = r;
  return 0;
}

// On false the message and pause are already done, and the caller has only to return.
bool need_cell() {
  if (Cell_Given) return true;
  Put(" -> The unit cell must be given first !");
  Pause();
  return false;
}

}  // namespace

// Tries every index triple within the bounds and keeps those that are co-prime, share the axis uvw
// with h0 and make a face angle inside [ang1,ang2]. dmin must not be 0, as it is a divisor, and it
// acts only through the index bounds. A null h0 gives an empty list, because its cross products
// all vanish.
std::vector<Zone_Plane> Planes_Of_Zone_Axis(const Vec3i& h0, const Vec3i& uvw, float ang1, float ang2, float dmin,
                                           const korv::Cell_Type& cell) {
  std::vector<Zone_Plane> found;
  // h and k bounded by nint(b/dmin + 1), l by nint(c/dmin + 1).
  const int kb = static_cast<int>(std::lround(cell.cell_len(2) / dmin + 1.0f));
  const int hb = kb;
  const int lb = static_cast<int>(std::lround(cell.cell_len(3) / dmin + 1.0f));
  const Vec3f x0 = korv::cart_vector("R", real(h0), cell);
  const float l0 = norm(x0);
  korv::Array1<int> z(3), axis(3);
  for (int i = 1; i <= 3; ++i) axis(i) = uvw(i);
  // The loop order is the order of the list. h starts at 0, so of a plane and its negative only
  // one is visited, except for h = 0, where both are.
  for (int h = 0; h <= hb; ++h)
    for (int k = kb; k >= -kb; --k)
      for (int l = lb; l >= -lb; --l) {
        const Vec3i p{{h, k, l}};
        if (h == 0 && k == 0 && l == 0) continue;
        if (!korv::co_prime(p)) continue;
        const Vec3i c = korv::cross_product_in(h0, p);
        // A zero product means p is parallel to h0; the two planes then meet in no single
        // direction.
        if (c == Vec3i{}) continue;
        for (int i = 1; i <= 3; ++i) z(i) = c(i);
        // The product need not be in lowest terms: (1,1,0) x (1,-1,0) = (0,0,-2) still lies along
        // [001].
        if (!korv::co_linear_i(z, axis, 3)) continue;
        const Vec3f x = korv::cart_vector("R", real(p), cell);
        const float cs = std::clamp((x0(1) * x(1) + x0(2) * x(2) + x0(3) * x(3)) / l0 / norm(x), -1.0f, 1.0f);
        // The face angle is the supplement of the angle between the normals. In a cubic cell the
        // normals of (100) and (110) are 45 degrees apart, so the angle listed is 135. Both ends
        // of the range are included.
        const float f = 180.0f - korv::acosd_sp(cs);
        if (f >= ang1 && f <= ang2) found.push_back({p, f});
      }
  return found;
}

// Four answers are read in turn: plane, axis, angular range, least d-spacing. A blank one returns
// to the caller; a bad one starts again from the plane, not from the question that failed.
void Planes_At_Zone_Axis() {
  const char* t1 = "    List of planes intersecting a given one at a particular Zone Axis";
  const char* t2 = "   Forming an angle with the given plane within the interval [ang1,ang2]";
  const std::string rule = "    " + std::string(65, '=');
  for (;;) {
    Clear_Screen();
    for (const std::string& l : {std::string(" "), std::string("                  GENERAL CRYSTALLOGRAPHY CALCULATOR "),
                                std::string(" "), std::string(t1), std::string(t2), rule, std::string(" "),
                                std::string(" ")})
      Put(l);
    if (!need_cell()) return;
    std::vector<double> a, b, r, d;
    int st = read_line_of(" => Enter the (hkl) indices of the     Plane (<cr> for exit): ", "iii",
                          " -> Error in the indices ... retry!", a);
    if (st == 1) return;
    if (st == 2) continue;
    st = read_line_of(" => Enter the [uvw] indices of the Zone Axis (<cr> for exit): ", "iii",
                      " -> Error in the indices ... retry!", b);
    if (st == 1) return;
    if (st == 2) continue;
    if (b[0] == 0 && b[1] == 0 && b[2] == 0) {
      // No plane has the null direction as zone axis.
      Put(" -> Error in the indices ... retry!");
      Pause();
      continue;
    }
    st = read_line_of(" => Enter the angular range to consider (<cr> for exit): ", "rr",
                      " -> Error in ang1-ang2 ... retry!", r);
    if (st == 1) return;
    if (st == 2) continue;
    st = read_line_of(" => Enter the minimum d-spacing of planes (<cr> for exit): ", "r",
                      " -> Error in dmin ... retry!", d);
    if (st == 1) return;
    if (st == 2) continue;
    if (d[0] == 0.0) {
      // No bound on the indices: refused.  A negative dmin gives bounds by
      // the same rounding (negative ones list nothing).
      Put(" -> Error in dmin ... retry!");
      Pause();
      continue;
    }
    const Vec3i h0{{int(a[0]), int(a[1]), int(a[2])}}, uvw{{int(b[0]), int(b[1]), int(b[2])}};
    // Logging begins only after all four answers are accepted, so retries leave nothing in the
    // log.
    for (const std::string& l : {std::string(" "), std::string(t1), std::string(t2), rule, std::string(" ")}) Log(l);
    const std::string head = " => List of planes intersecting (" + ind(h0, "(3i3)") + ") at the zone axis: [" +
                             ind(uvw, "(3i3)") + "]";
    Log("");
    Log(head);
    Put("");
    Put(head);
    int n = 0;
    for (const Zone_Plane& p : Planes_Of_Zone_Axis(h0, uvw, float(r[0]), float(r[1]), float(d[0]), Current_Cell)) {
      // n is raised before it is printed, so numbering starts at 1; an empty result leaves just
      // the heading.
      const std::string l = "    #" + io::fmt("(i5)", ++n) + "  (hkl):" + ind(p.hkl, "(3i4)") + "  Angle:" +
                            io::fmt("(f9.3)", p.angle) + " degrees";
      Put(l);
      Log(l);
    }
    Put(" ");
    Pause();
  }
}

// Finds two basis vectors of the reciprocal plane normal to [uvw], lists the plane vectors they
// generate, and prints the angles of each pair. Pairs whose face angle comes close to a requested
// special angle are gathered on the way and printed as a second table.
void Zone_Planes_Angles() {
  const char* title = "      Zone axis: list of zone planes and angles, special angles";
  const std::string rule = " " + std::string(68, '=');
  for (;;) {
    Clear_Screen();
    for (const std::string& l : {std::string(" "), std::string("                   GENERAL CRYSTALLOGRAPHY CALCULATOR "),
                                std::string(" "), std::string(title), rule, std::string(" "), std::string(" ")})
      Put(l);
    if (!need_cell()) return;
    std::vector<double> u, v, dm;
    int st = read_line_of(" => Enter the [uvw] indices of direction (<cr> for exit): ", "iii",
                          " -> Error in the indices ... retry!", u);
    if (st == 1) return;
    if (st == 2) continue;
    // The count and the angles are free-format reads over as many lines as needed.
    const std::string count = Read_Answer_After(" => Enter the number of special inter-face angles to match (<cr> for exit): ");
    if (korv::text_equal(count, "")) return;  // end of input
    std::vector<int> ns_v;
    if (!Read_Ints(count, 1, ns_v)) {
      Put(" -> Error in n_angles ... retry!");
      Pause();
      continue;
    }
    // A count of 0 or less is accepted: the questions for angles and tolerance are skipped and
    // only the first table is printed.
    const int ns = ns_v[0];
    std::vector<float> special;
    float tol = 1.0f;
    bool ended = false;
    for (int i = 1; i <= ns && !ended; ++i) {
      // A special angle that is not a number is asked again.
      ended = !Read_Free(" => Enter the special angle : " + io::fmt("(i2)", i) + ": ", "r", v);
      if (!ended) special.push_back(float(v[0]));
    }
    // Past this line special holds exactly ns angles when ns is positive, which the index k - 1 in
    // the matching loop depends on.
    if (ended) return;
    if (ns >= 1) {
      std::vector<double> t;
      tol = Read_Reals(Read_Answer_After(" => Angular tolerance in degrees (<cr> for exit): "), 1, t) ? float(t[0]) : 1.0f;
      // The tolerance never goes below 1 degree: 0.2 is raised to 1, 2.5 stays.
      tol = std::max(1.0f, tol);
    }
    st = read_line_of(" => Enter the minimum d-spacing of planes (<cr> for exit): ", "r", " -> Error in dmin ... retry!",
                      dm);
    if (st == 1) return;
    if (st == 2) continue;
    const float dmin = float(dm[0]);
    const Vec3i axis{{int(u[0]), int(u[1]), int(u[2])}};
    korv::Zone_Basis_Type zone;
    bool ok = false;
    // ok starts false, so a dmin of 0 or less skips the search and ends in the same message as a
    // basis that was not found.
    if (dmin > 0.0f) korv::get_basis_from_uvw(dmin, axis, Current_Cell, zone, ok);
    if (!ok) {
      Put(" => Problem in getting the basis in the reciprocal plane perpendicular to [" + ind(axis, "(3i3)") + "]");
      Pause();
      continue;
    }
    for (const std::string& l : {std::string(" "), std::string(title), rule, std::string(" ")}) Log(l);
    Plane_Vectors_Type list;
    // No option is passed, so the reciprocal metric is used and dmin becomes the length limit
    // 1/dmin.
    Set_Plane_Vectors(zone.basis_x, zone.basis_y, dmin, Current_Cell, list);
    const char* h1 = "    Face indices    Face indices     Normal Angle     Face Angle";
    const char* h2 = "    ============    ============     ============     ==========";
    Log(h1);
    Log(h2);
    Put(h1);
    Put(h2);
    // i and j are columns of list, k is the number of the special angle counted from 1, and face
    // is the calculated angle.
    struct Match {
      int i, j, k;
      float face;
    };
    std::vector<Match> matches;
    // Each unordered pair is taken once, so 4 vectors give 6 rows; with fewer than 2 there are
    // none.
    for (int i = 1; i < list.nv; ++i)
      for (int j = i + 1; j <= list.nv; ++j) {
        const korv::Vec3f xi{{list.cart(1, i), list.cart(2, i), list.cart(3, i)}};
        const korv::Vec3f xj{{list.cart(1, j), list.cart(2, j), list.cart(3, j)}};
        const float phi = Angle_Cart_Vectors(xi, list.vlen(i), xj, list.vlen(j));
        const float face = 180.0f - phi;
        const std::string l = "    " + ind(column(list.ind, i), "(3i4)") + "    " + ind(column(list.ind, j), "(3i4)") +
                              "      " + io::fmt("(f10.4)", phi) + "      " + io::fmt("(f10.4)", face);
        Put(l);
        Log(l);
        // One pair may match several special angles and is then stored once for each. The limit
        // itself is outside: with tol = 1 and a special angle of 120, a face angle of 119.2
        // matches and 121 does not.
        for (int k = 1; k <= ns; ++k)
          if (std::fabs(face - special[size_t(k - 1)]) < tol) matches.push_back({i, j, k, face});
      }
    if (ns >= 1) {
      const char* heads[5] = {"", "    Special angles to compare with calculations",
                              "    ============    ============     ==============     ================",
                              "    Face indices    Face indices     Observed Angle     Calculated Angle",
                              "    ============    ============     ==============     ================"};
      for (const char* l : heads) Put(l);
      for (const char* l : heads) Log(l);
      // Printed only now because the rows of the first table go out while the pairs are still
      // being compared.
      for (const Match& m : matches) {
        const std::string l = "    " + ind(column(list.ind, m.i), "(3i4)") + "    " + ind(column(list.ind, m.j), "(3i4)") +
                              "       " + io::fmt("(f10.4)", special[size_t(m.k - 1)]) + "       " +
                              io::fmt("(f10.4)", m.face);
        Put(l);
        Log(l);
      }
    }
    Put(" ");
    Pause();
  }
}

}  // namespace tabulix
