/*
 * Turns two axis numbers and four atom labels into a matrix of local axes. The labels are looked
 * up among the phase's own atoms, and the two fractional difference vectors pass through the cell
 * matrix before Orthonormal_Frame makes them perpendicular. The matrix is set to unity first, so
 * each refusal only has to call warn and return. Job must hold the phase's cell and atoms before
 * the call.
 */
#include "refine_local_axes.h"

#include <charconv>
#include <cmath>
#include <string>

#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_job_model.h"

namespace refine {

namespace {

korv::Vec3f cross(const korv::Vec3f& a, const korv::Vec3f& b) {
  return korv::Vec3f{{a(2) * b(3) - a(3) * b(2), a(3) * b(1) - a(1) * b(3), a(1) * b(2) - a(2) * b(1)}};
}
float norm(const korv::Vec3f& a) { return std::sqrt(a(1) * a(1) + a(2) * a(2) + a(3) * a(3)); }

// The number must fill the whole word: 1x is refused, as are 0 and 4.
bool axis_number(std::string_view word, int& v) {
  const std::string_view w = korv::trimmed(word);
  const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
  return r.ec == std::errc() && r.ptr == w.data() + w.size() && v >= 1 && v <= 3;
}

void warn(std::string_view line) {
  if (!korv::io::unit_connected(7)) return;
  korv::io::write_line(7, " ");
  korv::io::write_line(7, "  => WARNING! The given atom information cannot be used for calculating the rotation matrix");
  korv::io::write_line(7, "     The input line is:" + std::string(korv::trimmed(line)) +
                              " -> The rotation matrix is fixed to be the unit matrix");
  korv::io::write_line(7, " ");
}

}  // namespace

void Orthonormal_Frame(korv::Vec3f& a, korv::Vec3f& b, korv::Vec3f& n, int& flag) {
  const float la = norm(a);
  if (la < 1.0e-7f) {
    flag = 1;
    return;
  }
  flag = 0;
  for (int i = 1; i <= 3; ++i) a(i) /= la;
  n = cross(a, b);
  const float ln = norm(n);
  // With a of unit length, ln is the length of the part of b perpendicular to a, so a zero b and a
  // parallel b both end here.
  if (ln < 1.0e-7f) {
    flag = 1;
    return;
  }
  for (int i = 1; i <= 3; ++i) n(i) /= ln;
  b = cross(n, a);
}

void Local_Axes_From_Atoms(int n_before, int phase, std::string_view line, korv::Mat3f& m) {
  m = korv::Mat3f{};
  for (int i = 1; i <= 3; ++i) m(i, i) = 1.0f;
  korv::Array1<std::string> words(40, korv::blank_text(6));
  int nw = 0;
  korv::getword(line.substr(0, std::min<size_t>(line.size(), 80)), words, nw);
  int i1 = 0, i2 = 0;
  if (nw < 6 || !axis_number(words(1), i1) || !axis_number(words(2), i2) || i1 == i2) return warn(line);
  // The three axis numbers add up to 6: 1 and 3 leave 2.
  const int i3 = 6 - i1 - i2;
  const Refine_Phase_Type& ph = Job.Phases(phase);
  korv::Vec3f x[4];
  for (int w = 0; w < 4; ++w) {
    const std::string want = korv::fixed_text(korv::adjustl(words(3 + w)), 6);
    bool found = false;
    for (int k = n_before + 1; k <= n_before + ph.Nat && k <= static_cast<int>(Job.Atoms.size()); ++k) {
      const Refine_Atom_Type& at = Job.Atoms(k);
      if (korv::fixed_text(korv::adjustl(at.Label), 6) == want) {
        x[w] = korv::Vec3f{{at.Values(1), at.Values(2), at.Values(3)}};
        found = true;
        break;
      }
    }
    if (!found) return warn(line);
  }
  const korv::Mat3f& M = ph.Cell.Cr_Orth_cel;
  korv::Vec3f d1{}, d2{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      d1(i) += M(i, j) * (x[1](j) - x[0](j));
      d2(i) += M(i, j) * (x[3](j) - x[2](j));
    }
  korv::Vec3f e3{};
  int flag = 0;
  Orthonormal_Frame(d1, d2, e3, flag);
  if (flag != 0) return warn(line);
  for (int i = 1; i <= 3; ++i) {
    // e3 keeps its sign whatever the axis order, so axes 1 2 give determinant 1 and 1 3 give -1.
    m(i, i1) = d1(i);
    m(i, i2) = d2(i);
    m(i, i3) = e3(i);
  }
}

}  // namespace refine
