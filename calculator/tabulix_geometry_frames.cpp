// Basis change of the current cell and the frame of three Euler angles.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "tabulix_console.h"
#include "tabulix_geometry.h"

namespace tabulix {

namespace io = korv::io;

namespace {

using korv::Vec3f;

// Screen and log receive the identical line in the same call, which keeps the two records of a
// result from drifting apart.
void both(const std::string& line) {
  Put(line);
  Log(line);
}

// True means v holds three new numbers. False has two meanings, told apart by leave: true for a
// blank answer, false for a line that did not parse, after its message and pause. In both cases v
// is left untouched.
bool read_three(const char* prompt, const char* message, bool& leave, Vec3f& v) {
  Prompt(prompt);
  const std::string line = Read_Answer(80);
  // Set before the first return, so the caller can rely on leave whatever the outcome.
  leave = korv::text_equal(line, "");
  if (leave) return false;
  std::vector<double> d;
  if (!Read_Reals(korv::adjustl(line), 3, d)) {
    Put(message);
    Pause();
    return false;
  }
  v = Vec3f{{float(d[0]), float(d[1]), float(d[2])}};
  return true;
}

// A vector of length 0 comes back unchanged instead of being divided by 0. Example: (3,0,4) has l
// = 5 and gives (0.6,0,0.8).
Vec3f unit(const Vec3f& c) {
  const float l = std::sqrt(c(1) * c(1) + c(2) * c(2) + c(3) * c(3));
  return l > 0.0f ? Vec3f{{c(1) / l, c(2) / l, c(3) / l}} : c;
}

// The dot product is a cosine only if both arguments have length 1. Rounding can push it just past
// 1, where the arc cosine has no value, hence the clamp. With a = (1,0,0) and n = (0.6,0,0.8), c
// is 0.6 and the angle about 53.13 degrees.
float angle(const Vec3f& a, const Vec3f& n) {
  const float c = a(1) * n(1) + a(2) * n(2) + a(3) * n(3);
  return korv::acosd_sp(std::clamp(c, -1.0f, 1.0f));
}

}  // namespace

// The new cell goes to a local variable and not to Current_Cell, so a second transformation starts
// again from the same current cell and does not build on the first.
void Basis_Change_Cell() {
  const char* title = "     Basis change matrix => get new unit cell parameters";
  const char* rule = " ==========================================================";
  for (;;) {
    Clear_Screen();
    for (const char* l : {" ", "        GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", title, rule, " ", " "}) Put(l);
    if (!Cell_Given) {
      Put(" -> The unit cell must be given first !");
      Pause();
      return;
    }
    Prompt(" => Enter the transformation (<cr> for exit), e.g. 2a+b,c,-b: ");
    const std::string answer = Read_Answer(80);
    if (korv::text_equal(answer, "")) return;
    // The axis letters handed to the parser are "abc", so capitals are folded first: 2A+B,C,-B is
    // read as 2a+b,c,-b.
    const std::string text = korv::l_case(korv::adjustl(answer));
    korv::Mat3f m{};
    korv::get_mat_from_symb(text, m, "abc");
    // Tested before the first Log call, so a transformation that cannot be read leaves no entry in
    // the log.
    if (korv::String_Error_Flag) {
      Put(" => " + std::string(korv::trimmed(korv::String_Error_Message)));
      Pause();
      continue;
    }
    for (const char* l : {" ", title, rule, " "}) Log(l);
    std::vector<std::string> lines{" => Matrix corresponding to trasformation: " + std::string(korv::trimmed(text))};
    for (int i = 1; i <= 3; ++i) lines.push_back("         " + io::fmt("(3f9.5)", m(i, 1), m(i, 2), m(i, 3)));
    for (const std::string& l : lines) Log(l);
    for (const std::string& l : lines) Put(l);
    korv::Cell_Type cell;
    korv::change_setting_cell(Current_Cell, m, cell);
    // The matrix is already in the log at this point, so the failure is logged too and closes that
    // entry.
    if (korv::Crys_Error_Flag) {
      // A singular basis spans no cell: the library's message, no metric block.
      Put(" => " + std::string(korv::trimmed(korv::Crys_Error_Message)));
      Log(" => " + std::string(korv::trimmed(korv::Crys_Error_Message)));
      Pause();
      continue;
    }
    for (const char* l : {"", " ============================", " => New metric information <=",
                          " ============================"})
      both(l);
    korv::write_crystal_cell(cell);
    korv::write_crystal_cell(cell, Log_Unit);
    Put("");
    Pause();
  }
}

// u, v and w are the columns of Rz(phi) Ry(theta) Rz(chi), with angles in degrees, so they are
// orthonormal and right-handed up to rounding. Example: chi = 0, phi = 90, theta = 90 gives u =
// (0,0,-1), v = (-1,0,0), w = (0,1,0).
void Euler_Frame(float chi, float phi, float theta, Vec3f& u, Vec3f& v, Vec3f& w) {
  const float cc = korv::cosd_sp(chi), sc = korv::sind_sp(chi);
  const float cp = korv::cosd_sp(phi), sp = korv::sind_sp(phi);
  const float ct = korv::cosd_sp(theta), st = korv::sind_sp(theta);
  u = Vec3f{{cp * ct * cc - sp * sc, sp * ct * cc + cp * sc, -st * cc}};
  v = Vec3f{{-cp * ct * sc - sp * cc, cp * cc - sp * ct * sc, st * sc}};
  // chi does not appear here: it only turns u and v about w, while theta tilts w away from z and
  // phi sets its azimuth.
  w = Vec3f{{cp * st, sp * st, ct}};
  // -0 + 0 is +0: no "-0.00000" in the listing.
  for (Vec3f* x : {&u, &v, &w})
    for (int i = 1; i <= 3; ++i) (*x)(i) += 0.0f;
}

void Euler_Frame_Angles() {
  const char* t1 = "           Enter Euler angles to get new Cartesian system u,v,w";
  const char* t2 = "    Calculate the angles of u,v,w with a direct and a reciprocal directions";
  const char* rule = "    =======================================================================";
  for (;;) {
    Clear_Screen();
    for (const char* l : {" ", "                  GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", t1, t2, rule, " ", " "})
      Put(l);
    if (!Cell_Given) {
      Put(" -> The unit cell must be given first !");
      Pause();
      return;
    }
    bool leave = false;
    Vec3f e;
    if (!read_three(" => Enter the Angles Chi, Phi, Theta (<cr> for exit): ", " -> Error in the angles ... retry!",
                    leave, e)) {
      if (leave) return;
      continue;
    }
    for (const char* l : {" ", t1, t2, rule, " "}) Log(l);
    Vec3f u, v, w;
    Euler_Frame(e(1), e(2), e(3), u, v, w);
    const char* f = "(3f10.5)";
    both(" => The unit vectors of the reference system <u,v,w>,");
    both("    given in the Standard Cartesian system, are:");
    both(" => u =(" + io::fmt(f, u(1), u(2), u(3)) + ")");
    both(" => v =(" + io::fmt(f, v(1), v(2), v(3)) + ")");
    both(" => w =(" + io::fmt(f, w(1), w(2), w(3)) + ")");
    for (int space = 0; space < 2; ++space) {
      const bool direct = space == 0;
      Vec3f h;
      // Only the question for the components is repeated after an error, so the Euler angles and
      // the frame already printed stay valid.
      for (;;) {
        if (read_three(direct ? " => Enter the components of a direct space vector (<cr> for exit): "
                              : " => Enter the components of a reciprocal space vector (<cr> for exit): ",
                       " -> Error in the components ... retry!", leave, h)) {
          // A vector of length 0 has no direction: n = c/|c| would divide by 0.
          const Vec3f c = korv::cart_vector(direct ? "D" : "R", h, Current_Cell);
          if (c(1) * c(1) + c(2) * c(2) + c(3) * c(3) > 0.0f) break;
          Put(" -> Error in the components ... retry! (a vector of length 0 has no direction)");
          Pause();
          continue;
        }
        // Reached only when read_three returned false: a blank answer leaves the whole option, a
        // bad line asks again.
        if (leave) return;
      }
      // The loop above ends only on a vector of nonzero length, so n has length 1, as angle()
      // requires.
      const Vec3f n = unit(korv::cart_vector(direct ? "D" : "R", h, Current_Cell));
      std::vector<std::string> lines{" => The angles of the direction [" + io::fmt(f, h(1), h(2), h(3)) +
                                     (direct ? "] with vectors u,v & w are:" : "]* with vectors u,v & w are:")};
      const char* names[3] = {"    Angle(u,h) =", "    Angle(v,h) =", "    Angle(w,h) ="};
      const Vec3f* axes[3] = {&u, &v, &w};
      for (int k = 0; k < 3; ++k) {
        const float a = angle(*axes[k], n);
        // The second figure is the angle with the opposite direction: 53.13 gives 126.87.
        lines.push_back(std::string(names[k]) + io::fmt("(f10.5)", a) + " Complementary:" + io::fmt("(f10.5)", 180.0f - a));
      }
      if (!direct) lines.push_back("");
      for (const std::string& l : lines) Put(l);
      for (const std::string& l : lines) Log(l);
    }
    Pause();
  }
}

}  // namespace tabulix
