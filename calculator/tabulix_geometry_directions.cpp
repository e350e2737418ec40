// Directions and angles in direct and reciprocal space on the current cell.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_math_general.h"
#include "korv_text.h"
#include "tabulix_console.h"
#include "tabulix_geometry.h"

namespace tabulix {

namespace io = korv::io;

namespace {

using korv::Vec3f;

// Matrix times column vector; r must start at zero because the products are summed into it.
Vec3f times(const korv::Mat3f& m, const Vec3f& v) {
  Vec3f r{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r(i) += m(i, j) * v(j);
  return r;
}

float norm(const Vec3f& v) { return std::sqrt(v(1) * v(1) + v(2) * v(2) + v(3) * v(3)); }

float dot(const Vec3f& a, const Vec3f& b) { return a(1) * b(1) + a(2) * b(2) + a(3) * b(3); }

Vec3f scaled(const Vec3f& v, float s) { return Vec3f{{v(1) * s, v(2) * s, v(3) * s}}; }

std::string triple(const Vec3f& v, const char* f) { return io::fmt(f, v(1), v(2), v(3)); }

// Mixed means that the first direction is reciprocal and the second direct; angle_option relies on
// that order.
enum class Kind { Direct, Recip, Mixed };

// What sets one angle option apart from another: the kind selects the calculation, the rest is
// text. The callers fill it by position, so a change in the order of fields must be carried into
// them.
struct Angle_Texts {
  Kind kind;
  const char* title;
  int rule;
  const char* first;
  const char* second;
  const char* heading;
  const char* label1;
  const char* label2;
  const char* third_format;
  const char* angle_text;
};

void header(const char* title, int rule) {
  Clear_Screen();
  Put(" ");
  Put("        GENERAL CRYSTALLOGRAPHY CALCULATOR ");
  Put(" ");
  Put(title);
  Put(" " + std::string(static_cast<size_t>(rule), '='));
  Put(" ");
  Put(" ");
}

// One direction: 0 read, 1 blank (leave), 2 unreadable (message shown).
int read_direction(const char* prompt, Vec3f& v) {
  Prompt(prompt);
  const std::string line = Read_Answer(80);
  if (korv::text_equal(line, "")) return 1;
  std::vector<double> d;
  if (!Read_Reals(korv::adjustl(line), 3, d)) {
    Put(" -> Error in the indices ... retry!");
    Pause();
    return 2;
  }
  // v is written only when the read succeeds; callers must not use it after a return of 1 or 2.
  v = Vec3f{{float(d[0]), float(d[1]), float(d[2])}};
  return 0;
}

// Called after the header has cleared the screen, so that the message stays visible; the pause
// holds it there until the caller returns to its menu.
bool need_cell() {
  if (Cell_Given) return true;
  Put(" -> The unit cell must be given first !");
  Pause();
  return false;
}

// Shared loop of the three angle options. Both directions are brought into one Cartesian frame to
// get their lengths, and the angle follows from the scalar product. A blank entry leaves, while
// unreadable or zero directions start again from the first prompt.
void angle_option(const Angle_Texts& t) {
  const korv::Cell_Type& cell = Current_Cell;
  for (;;) {
    header(t.title, t.rule);
    if (!need_cell()) return;
    Vec3f v1, v2;
    int r = read_direction(t.first, v1);
    if (r == 1) return;
    if (r == 2) continue;
    r = read_direction(t.second, v2);
    if (r == 1) return;
    if (r == 2) continue;
    // Direct gives false and false, Recip true and true, Mixed true and false.
    const bool r1 = t.kind != Kind::Direct, r2 = t.kind == Kind::Recip;
    const Vec3f c1 = korv::cart_vector(r1 ? "R" : "D", v1, cell);
    const Vec3f c2 = korv::cart_vector(r2 ? "R" : "D", v2, cell);
    const float l1 = norm(c1), l2 = norm(c2);
    // The lengths are divisors below, so a null direction has to be turned away first.
    if (l1 < 1.0e-5f || l2 < 1.0e-5f) {
      Put(" -> One of the directions is [0 0 0] ... retry!");
      Pause();
      continue;
    }
    // In the mixed case the indices are multiplied directly, as hu + kv + lw, because the two
    // bases are dual; this needs lengths on the scale where a·a* = 1. For a cubic cell with a = 4,
    // (1 1 0)* and [1 0 0] give 1 / (0.35355 x 4) = 0.7071, which is 45 degrees.
    const float cosine = t.kind == Kind::Mixed ? dot(v1, v2) / l1 / l2 : dot(c1, c2) / l1 / l2;
    // Rounding can take the cosine of parallel directions just past 1, where the arc cosine is not
    // defined.
    const float angle = korv::acosd_sp(std::clamp(cosine, -1.0f, 1.0f));
    const char* f8 = "(3f8.4)";
    std::string line1, line2;
    // The columns are reciprocal, Cartesian and direct. The first vector is typed in reciprocal
    // indices and GR turns it into direct ones for the last column; the second is typed in direct
    // indices, so GD supplies its first column instead.
    if (t.kind == Kind::Mixed) {
      line1 = std::string(t.label1) + triple(v1, f8) + "  " + triple(c1, f8) + "  " +
              triple(times(cell.GR, v1), t.third_format);
      line2 = std::string(t.label2) + triple(times(cell.GD, v2), f8) + "  " + triple(c2, f8) + "  " +
              triple(v2, t.third_format);
    } else {
      // GD takes direct components to reciprocal ones and GR does the reverse, so the third column
      // shows each vector in the space it was not typed in.
      const korv::Mat3f& g = t.kind == Kind::Direct ? cell.GD : cell.GR;
      line1 = std::string(t.label1) + triple(v1, f8) + "  " + triple(c1, f8) + "  " + triple(times(g, v1), t.third_format);
      line2 = std::string(t.label2) + triple(v2, f8) + "  " + triple(c2, f8) + "  " + triple(times(g, v2), t.third_format);
    }
    const std::string angle_line =
        "     Angle:" + io::fmt("(f10.5)", angle) + t.angle_text + io::fmt("(f10.5)", 180.0f - angle);
    const std::string lines[4] = {t.heading, line1, line2, angle_line};
    // Logging starts only now, so rejected entries leave no trace in the log.
    Log(" ");
    Log(t.title);
    Log(" " + std::string(static_cast<size_t>(t.rule), '='));
    Log(" ");
    for (const std::string& l : lines) Log(l);
    for (const std::string& l : lines) Put(l);
    Put(" ");
    Pause();
  }
}

struct Unit_Texts {
  bool direct;  // the direction is given in direct space
  const char* title;
  const char* prompt;
  const char* label1;
  const char* label2;
  const char* label3;
};

// Shared loop of the two conversion options: the direction typed is shown as a unit vector in its
// own space, in the Cartesian frame and in the other space. It needs a cell, and a blank entry
// leaves.
void unit_option(const Unit_Texts& t) {
  const korv::Cell_Type& cell = Current_Cell;
  for (;;) {
    header(t.title, 75);
    if (!need_cell()) return;
    Vec3f v;
    const int r = read_direction(t.prompt, v);
    if (r == 1) return;
    if (r == 2) continue;
    const Vec3f c = korv::cart_vector(t.direct ? "D" : "R", v, cell);
    const float l = norm(c);
    // A null direction has no unit vector, and its length would be a zero divisor below.
    if (l < 1.0e-5f) {
      Put(" -> The directions is [0 0 0] ... retry!");
      Pause();
      continue;
    }
    // Components of the same vector in the other space, normalised by its
    // Cartesian length computed back from them.
    const Vec3f other = times(t.direct ? cell.GD : cell.GR, v);
    const float lo = norm(korv::cart_vector(t.direct ? "R" : "D", other, cell));
    const char* f = "(3f9.4)";
    // Each set of components is divided by the length measured in its own space. For a cubic cell
    // with a = 4, [1 0 0] has length 4 and gives 0.25 0 0; GD makes it 16 0 0 in reciprocal space,
    // again of length 4, which gives 4 0 0.
    const std::string lines[3] = {
        std::string(t.label1) + triple(v, f) + "]  -> Unit vector: [" + triple(scaled(v, 1.0f / l), f) + "]",
        std::string(t.label2) + triple(scaled(c, 1.0f / l), f) + "]",
        std::string(t.label3) + triple(scaled(other, 1.0f / lo), f) + "]*"};
    Log(" ");
    Log(t.title);
    Log(" " + std::string(75, '='));
    Log(" ");
    for (const std::string& s : lines) Log(s);
    for (const std::string& s : lines) Put(s);
    Put(" ");
    Pause();
  }
}

}  // namespace

void Angle_Two_Direct() {
  angle_option({Kind::Direct, "     Angle between two directions in direct space", 52,
                " => Enter the [uvw] indices of the  first direction (<cr> for exit): ",
                " => Enter the [uvw] indices of the second direction (<cr> for exit): ",
                "               Direct space[A]         Cartesian components[e]    Reciprocal Components[A*]",
                "     First:", "    Second:", "(3f9.3)", " degrees  or  180-Angle:"});
}

void Angle_Two_Recip() {
  angle_option({Kind::Recip, "     Angle between two directions in reciprocal space", 55,
                " => Enter the [hkl]* indices of the  first direction (<cr> for exit): ",
                " => Enter the [hkl]* indices of the second direction (<cr> for exit): ",
                "             Reciprocal space[A*]      Cartesian components[e]     Direct Components[A]",
                "     First:", "    Second:", "(3f8.4)", " degrees  or  180-Angle: "});
}

// The prompts must keep this order, reciprocal first and direct second, to agree with Kind::Mixed.
void Angle_Recip_Direct() {
  angle_option({Kind::Mixed, "     Angle between two directions one in reciprocal space and the other in direct space",
                91, " => Enter the [hkl]* indices of the reciprocal direction (<cr> for exit): ",
                " => Enter the [uvw]  indices of the   direct   direction (<cr> for exit): ",
                "             Reciprocal space[A*]      Cartesian components[e]     Direct Components[A]",
                "  h- First:", "  u-Second:", "(3f8.4)", " degrees  or 180-Angle:"});
}

void Direct_To_Recip_Unit() {
  unit_option({true, "     Direction in direct space => unitary direction in reciprocal space",
               " => Enter the [uvw] indices of direction (<cr> for exit): ", "                        [uvw] : [",
               "   Cartesian Unit vector[uvw]c: [", "  Reciprocal Unit vector[hkl]*: ["});
}

// The false flag exchanges the roles of GD and GR and of the two spaces in unit_option.
void Recip_To_Direct_Unit() {
  unit_option({false, "     Direction in reciprocal space => unitary direction in direct space",
               " => Enter the [hkl]* indices of direction (<cr> for exit): ", "                        [hkl]*: [",
               "   Cartesian Unit vector[hkl]c: [", "      Direct Unit vector[uvw] : ["});
}

}  // namespace tabulix
