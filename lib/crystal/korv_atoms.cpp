// korv_atoms: module error state and the helpers shared by the topic sources.
#include "korv_atoms.h"

#include <cmath>

#include "korv_atoms_internal.h"
#include "korv_math_general.h"
#include "korv_text.h"

namespace korv {

// Keeps the error flag and message shared by the atom routines, and supplies vector and label
// helpers, in which site comparison rests on a wrapped difference so that positions a whole
// lattice translation apart count as equal.
bool Atoms_Error_Flag = false;
std::string Atoms_Error_Message = blank_text(150);

void Init_Err_Atoms() { clear_error(Atoms_Error_Flag, Atoms_Error_Message); }

void set_atoms_error(std::string_view text) { set_error(Atoms_Error_Flag, Atoms_Error_Message, text); }

namespace atoms_detail {

Vec3f reduced(const Vec3f& x) {
  Array1<float> u(3);
  for (int i = 1; i <= 3; ++i) u(i) = x(i);
  const Array1<float> r = modulo_lat(u);
  Vec3f y{};
  for (int i = 1; i <= 3; ++i) y(i) = r(i);
  return y;
}

Vec3f wrapped_difference(const Vec3f& a, const Vec3f& b) {
  Vec3f d{};
  for (int i = 1; i <= 3; ++i) {
    const float t = a(i) - b(i);
    // Subtracting the nearest whole number leaves each component between -0.5 and 0.5: 0.95
    // against 0.05 gives 0.9 - 1 = -0.1.
    d(i) = t - static_cast<float>(std::lround(t));
  }
  return d;
}

bool same_site(const Vec3f& a, const Vec3f& b) {
  return equal_vector_r(wrapped_difference(a, b), Vec3f{}, 3);
}

std::string numbered_label(std::string_view label, int k) {
  return fixed_text(std::string(trimmed(label)) + "_" + std::to_string(k), 20);
}

}  // namespace atoms_detail

}  // namespace korv
