/*
 * Prepares the stacking model for the intensity code: it solves for how often each layer occurs,
 * fills gaps in a layer sequence by random draws, and checks the model while setting flags and
 * tables. The functions share one engine state, indexed from 1. GETLAY draws a missing first layer
 * from the layer_prob that GET_G computes, so GET_G has to run before it in that case. OPTIMZ sets
 * can_stack first, because EQUAL_FW and its own later checks read it.
 */
#include "layerfault_stacking.h"

#include <chrono>
#include <cmath>

#include "korv_io_format.h"
#include "korv_random.h"
#include "layerfault_linear.h"
#include "layerfault_symmetry_setup.h"

namespace layerfault {

bool GET_G() {
  Engine_State& e = engine;
  const int n = e.n_layers;
  // Layers that always repeat themselves share the crystal equally.
  int m = 0;
  for (int i = 1; i <= n; ++i)
    if (e.alpha_ij(i, i) == 1.0) ++m;
  // A layer with alpha_ii of 1 is never left. Two such layers would make the linear system below
  // singular, so this case is settled without it.
  if (m > 0) {
    for (int i = 1; i <= n; ++i) e.layer_prob(i) = e.alpha_ij(i, i) == 1.0 ? 1.0 / m : 0.0;
    return true;
  }
  korv::Array2<double> a(MAX_LAYERS, MAX_LAYERS, 0.0);
  korv::Array1<double> b(MAX_LAYERS, 0.0);
  korv::Array1<int> indx(MAX_LAYERS, 0);
  for (int i = 1; i <= n - 1; ++i) {
    double si = 0.0;
    for (int j = 1; j <= n; ++j) si += e.alpha_ij(i, j);
    if (!(si > 0.0)) {
      engine_line(korv::io::fmt("(a,i3,a)", " => ERROR: Layer", i, " has no stacking probability to any layer in GET_G"));
      return false;
    }
    // Row i states that the flow into layer i equals its share. For rows 0.7 0.3 and 0.4 0.6 it
    // reads -0.3 g1 + 0.4 g2 = 0, which with g1 + g2 = 1 gives 4/7 and 3/7.
    for (int k = 1; k <= n; ++k) a(i, k) = e.alpha_ij(k, i) / si;
    a(i, i) -= 1.0;
  }
  // The balance equations depend on one another, so the last one gives way to the condition that
  // the probabilities sum to 1; otherwise no unique solution exists.
  for (int k = 1; k <= n; ++k) a(n, k) = 1.0;
  b(n) = 1.0;
  double d = 1.0;
  if (!LUDCMP(a, indx, n, d)) {
    engine_line(" => ERROR: Stacking probabilities give a singular matrix in GET_G");
    return false;
  }
  LU_SOLVE(a, b, indx, n);
  for (int i = 1; i <= n; ++i) e.layer_prob(i) = b(i);
  return true;
}

namespace {

// First k whose cumulative weight reaches x, with weights w(k) = weight(k);
// 0 when the weights sum to less than x.
template <class W>
int draw_layer(int n, W weight) {
  double x = korv::random_uniform();
  if (x <= 0.0) x = 1.0e-7;  // a deviate in (0, 1)
  double cum = 0.0;
  for (int k = 1; k <= n; ++k) {
    // With weights 0.4, 0 and 0.6, a deviate of 0.3 picks 1 and 0.7 picks 3, as the sum stays at
    // 0.4 over the empty entry.
    cum += weight(k);
    if (cum >= x && weight(k) > 0.0) return k;
  }
  return 0;
}

bool fail_layer(int position) {
  engine_line(korv::io::fmt("(a,i4,a)", " ERROR: GETLAY could not generate layer ", position, ".$"));
  return false;
}

}  // namespace

bool GETLAY(std::optional<int> seed) {
  Engine_State& e = engine;
  const int n = e.n_layers;
  if (seed) {
    korv::seed_uniform_source({*seed, 0});
  } else {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    korv::seed_uniform_source({static_cast<int>(ms / 1000), static_cast<int>(ms % 1000)});
  }
  // the count as a free-format real: nine digits, as 1000 gives "   1000.00000    "
  engine_line(" => Generating a random sequence of " + korv::io::fmt("(2x,g15.9)", static_cast<float>(e.l_cnt)) +
              " layers.");
  const int N = nint(e.l_cnt);
  if (N > MAX_SEQUENCE) {
    engine_line(korv::io::fmt("(a,i8,a,i5,a)", " ERROR: GETLAY cannot generate", N, " layers (at most", MAX_SEQUENCE, ")."));
    return false;
  }
  if (N < 1) return true;
  korv::Array1<int>& seq = e.layer_seq;
  auto draw_after = [&](int i) {  // position i from the layer below it
    // Needs a filled place below. Both uses work upwards from a filled position, so seq(i - 1) is
    // not 0 here.
    const int below = seq(i - 1);
    const int k = draw_layer(n, [&](int j) { return e.alpha_ij(below, j); });
    if (k == 0) return fail_layer(i);
    seq(i) = k;
    e.layer_seq_drawn(i) = true;
    return true;
  };
  int i = 2;
  if (seq(1) == 0) {
    const int k = draw_layer(n, [&](int j) { return e.layer_prob(j); });
    if (k == 0) {
      engine_line(" ERROR: GETLAY could not generate the first layer.");
      return false;
    }
    seq(1) = k;
    e.layer_seq_drawn(1) = true;
  } else {
    // the run of given layers from position 1 is taken unchecked; the first
    // empty place after it is drawn from the layer below
    int first_empty = 2;
    while (first_empty <= N && seq(first_empty) != 0) ++first_empty;
    if (first_empty > N) return true;
    if (!draw_after(first_empty)) return false;
    i = first_empty + 1;
  }
  while (i <= N) {
    if (seq(i) == 0) {
      if (!draw_after(i)) return false;
      ++i;
    } else if (e.alpha_ij(seq(i - 1), seq(i)) != 0.0) {
      ++i;
    } else {
      // A given layer that cannot follow: its run of given layers moves one
      // place towards the start, and the place the run left is drawn from
      // the run's last layer.
      int end = i;
      while (end < N && seq(end + 1) != 0) ++end;
      // Going upwards reads each place before it is overwritten, and the drawn marks travel with
      // their layers. A run at 5 and 6 lands on 4 and 5; place 6 is emptied and drawn on the next
      // pass.
      for (int p = i; p <= end; ++p) {
        seq(p - 1) = seq(p);
        e.layer_seq_drawn(p - 1) = e.layer_seq_drawn(p);
      }
      seq(end) = 0;
      e.layer_seq_drawn(end) = false;
      i = end;
    }
  }
  return true;
}

// Compares signed values with the mean of the absolute ones, so a shared negative factor does not
// pass: three values of -0.5 give a mean of 0.5 and a summed deviation of 3. The limit applies to
// that sum, not to each entry. With no transitions, or only zeros, the result is true.
bool EQUAL_FW(const korv::Array2<double>& fw, double& shared) {
  const Engine_State& e = engine;
  int count = 0;
  double sum = 0.0;
  for (int i = 1; i <= e.n_layers; ++i)
    for (int j = 1; j <= e.n_layers; ++j)
      if (e.can_stack(i, j)) {
        ++count;
        sum += std::abs(fw(i, j));
      }
  shared = count > 0 ? sum / count : 0.0;
  double dev = 0.0;
  for (int i = 1; i <= e.n_layers; ++i)
    for (int j = 1; j <= e.n_layers; ++j)
      if (e.can_stack(i, j)) dev += std::abs(fw(i, j) - shared);
  return std::abs(dev) <= std::abs(0.001 * shared);
}

// This function clears ok but does not set it, so it has to be true on entry. A failed check
// returns at once and leaves the later flags and tables as they were.
void OPTIMZ(bool& ok) {
  Engine_State& e = engine;
  const int n = e.n_layers;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) e.can_stack(i, j) = e.alpha_ij(i, j) >= 1.0e-7;
  if (n < 1) e.no_uncertainty = true;

  if (e.recursive_stacking && !e.infinite_stacking) {
    // The cast truncates: an l_cnt of 99.6 gives L = 100 = 4 + 32 + 64, so count_bits is 1 at
    // digits 3, 6 and 7.
    const int L = static_cast<int>(e.l_cnt + 1.0f);
    if (!BINPOW(L)) {
      engine_line(" => ERROR returned by BINPOW to OPTIMZ");
      engine_line(korv::io::fmt("(a,i6)", "    The argument passed was l_cnt+1 = ", nint(e.l_cnt) + 1));
      ok = false;
      return;
    }
  }
  if (n < 1) return;

  for (int i = 1; i <= n; ++i) {
    const int m = e.layer_kind(i);
    const int na = e.layer_n_atoms(m);
    if (na == 0) {
      e.layer_same_B(m) = false;
      continue;
    }
    double mean = 0.0;
    for (int a = 1; a <= na; ++a) mean += e.atom_B(a, m);
    mean /= na;
    double dev = 0.0;
    for (int a = 1; a <= na; ++a) dev += std::abs(e.atom_B(a, m) - mean);
    // Makes the sum a mean relative deviation: B values of 1, 1.0005 and 0.9995 give 0.001 / 3,
    // which passes. A mean of 0 skips the division.
    if (mean != 0.0) dev /= mean * na;
    e.layer_same_B(m) = std::abs(dev) <= 0.001;
  }

  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      if (!e.can_stack(i, j)) continue;
      const char* name = nullptr;
      const char* rel = nullptr;
      // After scaling by the cell factors, the square of a coupling term may not exceed the
      // product of its two diagonal terms; equality passes.
      if (e.a0 * e.b0 * e.C11(i, j) * e.C22(i, j) - e.ab0 * e.ab0 * e.C12(i, j) * e.C12(i, j) < 0.0) {
        name = "C12";
        rel = "C11 and C22";
      } else if (e.b0 * e.c0 * e.C22(i, j) * e.C33(i, j) -
                     e.bc0 * e.bc0 * e.C23(i, j) * e.C23(i, j) < 0.0) {
        name = "C23";
        rel = "C22 and C33";
      } else if (e.a0 * e.c0 * e.C11(i, j) * e.C33(i, j) -
                     e.ca0 * e.ca0 * e.C13(i, j) * e.C13(i, j) < 0.0) {
        name = "C13";
        rel = "C11 and C33";
      }
      if (name) {
        engine_line(std::string(" ERROR: Non-physical interlayer uncertainty factor ") + name);
        engine_line(korv::io::fmt("(a,i2,a,i2)", "        for stacking from layer ", i, " to ", j));
        engine_line(std::string("        It is too large relative to ") + rel);
        ok = false;
        return;
      }
    }

  e.no_uncertainty = true;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const bool z = e.C11(i, j) == 0.0 && e.C22(i, j) == 0.0 && e.C33(i, j) == 0.0 && e.C12(i, j) == 0.0 &&
                     e.C13(i, j) == 0.0 && e.C23(i, j) == 0.0;
      // Absent transitions count here, unlike in EQUAL_FW: a non-zero C11 on a pair that cannot
      // stack clears no_uncertainty but does not affect uniform_uncertainty.
      e.pair_no_uncertainty(i, j) = z;
      e.no_uncertainty = e.no_uncertainty && z;
    }
  // Evaluation stops at the first factor that is not shared, so the common values are all up to
  // date only when the flag is true.
  e.uniform_uncertainty = EQUAL_FW(e.C11, e.common_C11) && EQUAL_FW(e.C22, e.common_C22) && EQUAL_FW(e.C33, e.common_C33) &&
              EQUAL_FW(e.C12, e.common_C12) && EQUAL_FW(e.C23, e.common_C23) && EQUAL_FW(e.C13, e.common_C13);

  e.all_centro = true;
  for (int m = 1; m <= e.n_layer_types; ++m) e.all_centro = e.all_centro && e.layer_symmetry(m) == LAYER_CENTRO;

  e.uniform_sequence = false;
  if (e.explicit_stacking) {
    const int m = nint(e.l_cnt);
    if (m > MAX_SEQUENCE) {
      engine_line(korv::io::fmt("(a,i8,a,i5,a)", " ERROR: A sequence of", m, " layers exceeds the limit of", MAX_SEQUENCE, "."));
      ok = false;
      return;
    }
    if (m > 1) {
      e.uniform_sequence = true;
      for (int k = 2; k <= m; ++k) e.uniform_sequence = e.uniform_sequence && e.layer_seq(k) == e.layer_seq(1);
      engine_line(" => Checking for conflicts in layer stackings . . .");
      for (int k = 1; k <= m - 1; ++k) {
        const int i = e.layer_seq(k), j = e.layer_seq(k + 1);
        if (i < 1 || i > n || j < 1 || j > n || !e.can_stack(i, j)) {
          engine_line(korv::io::fmt("(a,i2,a,i2)", " ERROR: Layer ", j, " cannot stack after layer ", i));
          ok = false;
          e.sequence_conflict = true;
          return;
        }
      }
    }
  }

  if (e.finite_width) {
    e.shape_step = 0.10571428571428572;
    e.shape_table(0) = 1.0;
    for (int t = 1; t <= 100; ++t) {
      const double x = t * e.shape_step;
      // A Lorentzian up to x = 7, then a straight tail. Both give 0.02 at 7, and the tail falls to
      // 0 at 148 / 14 = 10.571, the last of the 100 steps.
      e.shape_table(t) = x <= 7.0 ? 1.0 / (1.0 + x * x) : 0.0004 * (148.0 - 14.0 * x);
    }
    const double sa = e.width_a * std::sin(e.pi - e.cell_gamma);
    e.axial_width = std::sqrt(1.0 / (sa * sa) + 1.0 / (e.width_b * e.width_b));
  }

  // Threshold intensity and the integration wedge.
  e.n_sym_trials = 25;
  e.max_variation = 0.0;
  THRESH(ok);
  if (!ok) return;
  if (e.symmetry_code == 11) engine_line(" => Axial integration only selected.");
  SET_WEDGE();
}

}  // namespace layerfault
