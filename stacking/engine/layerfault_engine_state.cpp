/*
 * Holds the single global engine state and the small routines that prepare it in place: transition
 * damping, reciprocal metric, atom coordinates scaled by 2 pi and the binary digits of a layer
 * count. The cell must be set before the metric is computed, since recip_d2 reads only the stored
 * constants.
 */
#include "layerfault_engine_state.h"

#include <cmath>

#include "korv_io_format.h"
#include "korv_io_units.h"

namespace layerfault {

Engine_State engine;

void reset_engine_state() { engine = Engine_State{}; }

void engine_line(const std::string& text) { korv::io::write_line(korv::io::stdout_unit, text); }

void SET_LAYER_FACTORS() {
  for (int i = 1; i <= engine.n_layers; ++i)
    for (int j = 1; j <= engine.n_layers; ++j) engine.alpha_factor(i, j) = DEFAULT_TRANSITION_DAMPING;
}

void SET_RECIP_METRIC() {
  Engine_State& e = engine;
  const double sg = std::sin(e.cell_gamma), cg = std::cos(e.cell_gamma);
  e.a0 = 1.0 / ((e.cell_a * sg) * (e.cell_a * sg));
  e.b0 = 1.0 / ((e.cell_b * sg) * (e.cell_b * sg));
  e.c0 = 1.0 / (e.cell_c * e.cell_c);
  // Cross term of h k: zero at gamma = 90 degrees; at 120 degrees with a = b it equals a0, giving
  // a0 (h h + h k + k k).
  e.d0 = -2.0 * cg / (e.cell_a * e.cell_b * sg * sg);
  e.ab0 = std::sqrt(e.a0 * e.b0);
  e.bc0 = std::sqrt(e.b0 * e.c0);
  e.ca0 = std::sqrt(e.a0 * e.c0);
}

void SCALE_ATOM_COORDS() {
  Engine_State& e = engine;
  if (e.atoms_scaled) return;
  for (int t = 1; t <= e.n_layer_types; ++t)
    for (int a = 1; a <= e.layer_n_atoms(t); ++a)
      for (int c = 1; c <= 3; ++c) e.atom_pos(a, t)(c) *= e.two_pi;
  // CHECK_ATOM_OVERLAPS also reads this flag, to turn scaled positions back into fractions.
  e.atoms_scaled = true;
}

bool BINPOW(int n) {
  Engine_State& e = engine;
  const int count = n;
  e.count_top = 0;
  for (int b = MAX_BINARY_DIGITS; b >= 1; --b) {
    const int p = 1 << (b - 1);
    const int q = n / p;
    // Digits are taken from the highest down: 5 sets digits 3 and 1, and count_top keeps 3. A
    // quotient of 2 or more arises only at the top digit, from n = 1024 on.
    if (q == 1) {
      e.count_bits(b) = 1;
      n -= p;
      if (e.count_top == 0) e.count_top = b;
    } else if (q == 0) {
      e.count_bits(b) = 0;
    } else {
      e.count_top = 0;
      engine_line(korv::io::fmt("(a,i8)", "  ERROR in BINPOW: Invalid exponent ", count));
      engine_line(korv::io::fmt("(a,i8)", "  Maximum No. of layers allowed = ", MAX_FINITE_LAYERS));
      engine_line(korv::io::fmt("(a,i8)", "  Maximum supported by Plyscat is", 2047));
      return false;
    }
  }
  return true;
}

double FRACTION_PART(double x) {
  double y = x + 1.0 - std::trunc(x);
  y -= std::trunc(y);
  return 1.0 - y < 1.0e-5 ? 0.0 : y;
}

}  // namespace layerfault
