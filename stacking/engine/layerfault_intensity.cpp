/*
 * Computes the scattered intensity per layer at a point h, k, l, for layers stacked by
 * probabilities or in an explicit order. PNTINT shows the full order of calls: ATOM_HK_PHASES and
 * HK_MATRIX prepare what depends on h and k alone, LAYER_FORM_FACTORS brings in l, and then INTENS
 * solves the recursive equations or INTEN2 sums the sequence. INTENS rebuilds the stacking matrix
 * on every call because the solver overwrites it. Sums, matrices and powers live in the shared
 * engine state, so only one point can be in work at a time.
 */
#include "layerfault_intensity.h"

#include <cmath>

#include "korv_io_format.h"
#include "layerfault_linear.h"

namespace layerfault {

namespace {

const cplx kOne(1.0, 0.0);
const cplx kZero(0.0, 0.0);

inline cplx expi(double phi) { return cplx(std::cos(phi), std::sin(phi)); }

// Multiplies through by the conjugate of q. A zero q would divide by zero, so callers rule it out
// first.
inline cplx cdiv(const cplx& p, const cplx& q) {
  const double den = q.real() * q.real() + q.imag() * q.imag();
  return cplx((p.real() * q.real() + p.imag() * q.imag()) / den, (p.imag() * q.real() - p.real() * q.imag()) / den);
}

void write_point_and_factors(int h, int k, double l, const korv::Array1<cplx>& f) {
  engine_line(korv::io::fmt("(a,i3,a,i3,a,g12.5)", " h = ", h, " k = ", k, " l = ", l));
  for (int i = 1; i <= engine.n_layers; ++i)
    engine_line(korv::io::fmt("(a,i2,a,g12.5,a,g12.5,a)", "     f(", i, ") = (", f(i).real(), ",", f(i).imag(), ")"));
}

}  // namespace

void LAYER_FORM_FACTORS(korv::Array1<cplx>& f, double s2, double l) {
  Engine_State& e = engine;
  // s2 is 1/d^2, which makes q2 equal to (sin theta / lambda)^2, the variable of the Gaussians
  // below: s2 = 0.04 gives 0.01.
  const double q2 = s2 / 4.0;
  for (int t = 1; t <= e.n_atom_types; ++t) {
    if (e.radiation == RAD_NEUTRON) {
      e.type_factor(t) = e.neutron_length(t);
      continue;
    }
    // Coefficients 1 to 8 alternate amplitude and exponent of four Gaussians; the ninth is the
    // constant term.
    double fx = e.xray_coef(9, t);
    for (int c = 0; c < 4; ++c) fx += e.xray_coef(2 * c + 1, t) * std::exp(-e.xray_coef(2 * c + 2, t) * q2);
    // Mott-Bethe formula: electron factor in Angstrom from the X-ray factor
    // (International Tables Vol. C, eq. 4.3.1.8; 0.023934 = m e^2/(8 pi^2 eps0 h^2)).
    e.type_factor(t) = e.radiation == RAD_ELECTRON ? (e.electron_z(t) - fx) * 0.023934 / q2 : fx;
  }
  for (int m = 1; m <= e.n_layer_types; ++m) {
    const int na = e.layer_n_atoms(m);
    // When all atoms of the layer share one B, its damping is applied once to the finished sum,
    // taken from atom 1; otherwise each atom carries its own.
    const bool one_b = e.layer_same_B(m);
    if (na == 0) {
      e.unique_form_factor(m) = kZero;
      continue;
    }
    if (e.layer_symmetry(m) == LAYER_CENTRO) {
      // An atom and its inverted image add exp(i phi) + exp(-i phi) = 2 cos phi, so only cosines
      // are summed and the factor comes out real.
      for (int t = 1; t <= e.n_atom_types; ++t) e.type_sum_real(t) = 0.0;
      for (int n = 1; n <= na; ++n) {
        // phi goes straight into the cosine, so atom_pos must already include the factor 2 pi,
        // unlike the stacking vectors, which are multiplied by two_pi where they are used.
        const double phi = e.hk_phase(n, m) + l * e.atom_pos(n, m)(3);
        double w = e.atom_occ(n, m) * std::cos(phi);
        if (!one_b) w *= std::exp(-e.atom_B(n, m) * q2);
        e.type_sum_real(e.atom_type(n, m)) += w;
      }
      double sum = 0.0;
      for (int t = 1; t <= e.n_atom_types; ++t) sum += e.type_sum_real(t) * e.type_factor(t);
      sum *= 2.0;  // the inverted image of every listed atom
      if (one_b) sum *= std::exp(-e.atom_B(1, m) * q2);
      e.unique_form_factor(m) = cplx(sum, 0.0);
    } else {
      for (int t = 1; t <= e.n_atom_types; ++t) e.type_sum(t) = kZero;
      for (int n = 1; n <= na; ++n) {
        const double phi = e.hk_phase(n, m) + l * e.atom_pos(n, m)(3);
        double w = e.atom_occ(n, m);
        if (!one_b) w *= std::exp(-e.atom_B(n, m) * q2);
        e.type_sum(e.atom_type(n, m)) += w * expi(phi);
      }
      cplx sum = kZero;
      for (int t = 1; t <= e.n_atom_types; ++t) sum += e.type_sum(t) * e.type_factor(t);
      if (one_b) sum *= std::exp(-e.atom_B(1, m) * q2);
      e.unique_form_factor(m) = sum;
    }
  }
  // Layers of the same kind share one computed factor.
  for (int i = 1; i <= e.n_layers; ++i) f(i) = e.unique_form_factor(e.layer_kind(i));
}

// These phases are constant along a row, so LAYER_FORM_FACTORS only adds the l term. They must be
// renewed whenever h or k changes, or the form factors would belong to the previous row.
void ATOM_HK_PHASES(int h, int k) {
  Engine_State& e = engine;
  for (int m = 1; m <= e.n_layer_types; ++m)
    for (int n = 1; n <= e.layer_n_atoms(m); ++n)
      e.hk_phase(n, m) = h * e.atom_pos(n, m)(1) + k * e.atom_pos(n, m)(2);
}

// Builds the part of the stacking matrix T that does not depend on l: probability, in-plane phase
// and, where the pairs differ in uncertainty, the damping in h and k. SET_STACK_MATRIX supplies
// the rest for each l.
void HK_MATRIX(int h, int k) {
  Engine_State& e = engine;
  const int n = e.n_layers;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      if (!e.can_stack(i, j)) {
        e.stack_matrix_hk(i, j) = kZero;
        continue;
      }
      e.pair_xy_phase(i, j) = expi(e.two_pi * (h * e.Rx_ij(i, j) + k * e.Ry_ij(i, j)));
      cplx t = e.alpha_factor(i, j) * e.alpha_ij(i, j) * e.pair_xy_phase(i, j);
      if (!e.uniform_uncertainty && !e.pair_no_uncertainty(i, j))
        t *= std::exp(-(0.25 * (e.C11(i, j) * e.a0 * h * h + e.C22(i, j) * e.b0 * k * k) +
                        0.5 * e.C12(i, j) * e.ab0 * h * k));
      e.stack_matrix_hk(i, j) = t;
    }
  }
  // With one uncertainty for all pairs the damping is a single number, kept out of the matrix and
  // multiplied in by SET_STACK_MATRIX.
  if (e.uniform_uncertainty)
    e.row_attenuation = e.no_uncertainty ? 1.0
                            : std::exp(-(0.25 * (e.common_C11 * e.a0 * h * h + e.common_C22 * e.b0 * k * k) +
                                         0.5 * e.common_C12 * e.ab0 * h * k));
}

void SET_STACK_MATRIX(int h, int k, double l) {
  Engine_State& e = engine;
  const int n = e.n_layers;
  const double theta = e.two_pi * l;
  double shared = 1.0;
  // Completes the quadratic form in h, k and l: row_attenuation holds the terms free of l, this
  // exponent those with l. At l = 0 only row_attenuation remains.
  if (e.uniform_uncertainty && !e.no_uncertainty)
    shared = e.row_attenuation * std::exp(-l * (0.5 * (e.common_C13 * e.ca0 * h + e.common_C23 * e.bc0 * k) +
                                      0.25 * e.common_C33 * e.c0 * l));
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      if (!e.can_stack(i, j)) {
        e.stack_matrix(i, j) = kZero;
        continue;
      }
      double fw = shared;
      if (!e.uniform_uncertainty && !e.pair_no_uncertainty(i, j))
        fw = std::exp(-l * (0.25 * e.C33(i, j) * e.c0 * l +
                            0.5 * (e.C23(i, j) * e.bc0 * k + e.C13(i, j) * e.ca0 * h)));
      e.stack_matrix(i, j) = e.stack_matrix_hk(i, j) * expi(theta * e.Rz_ij(i, j)) * fw;
    }
  }
}

namespace {

// (T - I) x = s with stack_matrix holding T; false on a singular system.
bool solve_shifted(korv::Array1<cplx>& s) {
  Engine_State& e = engine;
  const int n = e.n_layers;
  korv::Array2<cplx>& m = e.stack_matrix;
  for (int i = 1; i <= n; ++i) m(i, i) -= kOne;
  if (n > 2) {
    int info = 0;
    COMPLEX_LU_FACTOR(m, n, e.pivot, info);
    if (info != 0) return false;
    COMPLEX_LU_SOLVE(m, n, e.pivot, s.data(), 0);
  } else if (n == 2) {
    const cplx det = m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1);
    if (det == kZero) return false;
    // Cramer's rule for two layers; both results are formed before s is written because each needs
    // the old s(1) and s(2).
    const cplx x1 = cdiv(m(2, 2) * s(1) - m(1, 2) * s(2), det);
    const cplx x2 = cdiv(m(1, 1) * s(2) - m(2, 1) * s(1), det);
    s(1) = x1;
    s(2) = x2;
  } else if (n == 1) {
    if (m(1, 1) == kZero) return false;
    s(1) = cdiv(s(1), m(1, 1));
  }
  return true;
}

}  // namespace

// s enters as the right-hand side and leaves as the solution; f, h, k and l serve only the error
// report.
bool GET_S(const korv::Array1<cplx>& f, korv::Array1<cplx>& s, int h, int k, double l) {
  if (solve_shifted(s)) return true;
  engine_line(" GET_S: Solving for sequence produces a singular matrix.");
  write_point_and_factors(h, k, l, f);
  return false;
}

bool GET_S2(const korv::Array1<cplx>& f, korv::Array1<cplx>& s, int h, int k, double l) {
  Engine_State& e = engine;
  const int n = e.n_layers;
  korv::Array2<cplx>& P = e.power_product;
  korv::Array3<cplx>& pt = e.power_table;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      P(i, j) = i == j ? kOne : kZero;
      pt(i, j, 1) = e.stack_matrix(i, j);
    }
  // P is copied first because every element of the product needs the old rows of P.
  auto multiply_into_P = [&](int b) {
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) e.product_scratch(i, j) = P(i, j);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) {
        cplx sum = kZero;
        for (int m = 1; m <= n; ++m) sum += e.product_scratch(i, m) * pt(m, j, b);
        P(i, j) = sum;
      }
  };
  // Binary powering: pt(., ., b) holds T^(2^(b-1)). For L = 5, bits 1, 0, 1 from the lowest, P
  // becomes T, stays T, then becomes T^4 T = T^5. The top bit is handled after the loop, which
  // avoids a squaring nobody uses.
  for (int b = 1; b <= e.count_top - 1; ++b) {
    if (e.count_bits(b) == 1) multiply_into_P(b);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) {
        cplx sum = kZero;
        for (int m = 1; m <= n; ++m) sum += pt(i, m, b) * pt(m, j, b);
        pt(i, j, b + 1) = sum;
      }
  }
  if (e.count_top >= 1 && e.count_bits(e.count_top) == 1) multiply_into_P(e.count_top);
  // Now P = T^L, L = l_cnt + 1.
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) e.saved_stack_matrix(i, j) = e.stack_matrix(i, j);
  for (int i = 1; i <= n; ++i) P(i, i) -= kOne;
  for (int i = 1; i <= n; ++i) {
    cplx sum = kZero;
    for (int j = 1; j <= n; ++j) sum += P(i, j) * f(j);
    s(i) = sum;
  }
  bool ok = GET_S(f, s, h, k, l);  // s = sum over m < L of T^m f
  if (ok) {
    const float lf = e.l_cnt;
    const float l1 = lf + 1.0f;
    for (int i = 1; i <= n; ++i) s(i) = (s(i) - static_cast<double>(l1) * f(i)) / static_cast<double>(lf);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) e.stack_matrix(i, j) = e.saved_stack_matrix(i, j);
    ok = GET_S(f, s, h, k, l);
  }
  if (ok) return true;
  engine_line(" GET_S2:Solving for sequence produces a singular matrix.");
  write_point_and_factors(h, k, l, f);
  return false;
}

double INTENS(const korv::Array1<cplx>& f, int h, int k, double l, bool& ok) {
  Engine_State& e = engine;
  const int n = e.n_layers;
  korv::Array1<cplx>& s = e.layer_wave;
  SET_STACK_MATRIX(h, k, l);
  if (e.infinite_stacking) {
    // Solving (T - I) s = -f gives s = f + T s, the wave of a layer plus everything that follows
    // it.
    for (int i = 1; i <= n; ++i) s(i) = -f(i);
    ok = GET_S(f, s, h, k, l);
  } else {
    ok = GET_S2(f, s, h, k, l);
  }
  if (!ok) return 0.0;
  double x = 0.0;
  // 2 Re(f* s) counts the layer's own |f|^2 twice, so one is taken off. For one layer with f = 1
  // and T = 0.5, s is 2 and x is 3. With real f the imaginary part of s drops out, which gives the
  // shorter form.
  if (e.all_centro) {
    for (int i = 1; i <= n; ++i)
      x += e.layer_prob(i) * f(i).real() * (2.0 * s(i).real() - f(i).real());
  } else {
    for (int i = 1; i <= n; ++i)
      x += e.layer_prob(i) * (2.0 * (std::conj(f(i)) * s(i)).real() - std::norm(f(i)));
  }
  return x;
}

double INTEN2(const korv::Array1<cplx>& f, int h, int k, double l, bool& ok) {
  Engine_State& e = engine;
  ok = true;
  // N indexes layer_seq below, so it is checked before any element is read.
  const int N = nint(e.l_cnt);
  if (N < 1 || N > MAX_SEQUENCE) {
    engine_line(korv::io::fmt("(a,i8,a)", " => ERROR: An explicit sequence of", N, " layers cannot be summed."));
    ok = false;
    return 0.0;
  }
  cplx A;
  // Taken before the uniform case, since a lone layer needs no stacking vector.
  if (N == 1) {
    A = f(e.layer_seq(1));
  } else if (e.uniform_sequence) {
    const int j = e.layer_seq(1);
    const double phi = e.two_pi * (h * e.Rx_ij(j, j) + k * e.Ry_ij(j, j) + l * e.Rz_ij(j, j));
    const double frac = phi / e.two_pi;
    // Near a whole number of turns the geometric sum becomes 0/0, so its limit, the number of
    // layers, is used instead.
    if (std::abs(frac - std::nearbyint(frac)) <= 1.0e-5)
      A = static_cast<double>(e.l_cnt) * f(j);
    else
      A = f(j) * cdiv(kOne - expi(static_cast<double>(e.l_cnt) * phi), kOne - expi(phi));
  } else {
    const int n = e.n_layers;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j)
        e.pair_phase(i, j) = expi(e.two_pi * (h * e.Rx_ij(i, j) + k * e.Ry_ij(i, j) + l * e.Rz_ij(i, j)));
    // Works from the last layer back to the first, so each phase multiplies all that follows: for
    // three layers, f1 + e12 (f2 + e23 f3).
    A = f(e.layer_seq(N));
    for (int p = N - 1; p >= 1; --p) A = f(e.layer_seq(p)) + e.pair_phase(e.layer_seq(p), e.layer_seq(p + 1)) * A;
  }
  e.sequence_wave = A;
  // Dividing by the layer count gives intensity per layer, the same scale as INTENS.
  return std::norm(A) / static_cast<double>(e.l_cnt);
}

double PNTINT(int h, int k, double l, bool& ok) {
  Engine_State& e = engine;
  // Both calls come first: the form factors read the atom phases, and INTENS reads the matrix from
  // HK_MATRIX.
  ATOM_HK_PHASES(h, k);
  HK_MATRIX(h, k);
  const double s2 = recip_d2(h, k, l);
  LAYER_FORM_FACTORS(e.layer_form_factor, s2, l);
  double x;
  if (e.recursive_stacking) {
    x = INTENS(e.layer_form_factor, h, k, l, ok);
  } else {
    x = INTEN2(e.layer_form_factor, h, k, l, ok);
  }
  if (!ok) {
    engine_line(std::string(" ERROR returned from ") + (e.recursive_stacking ? "INTENS" : "INTEN2") +
                " in subroutine PNTINT");
    engine_line(korv::io::fmt("(a,i3,a,i3,a,g12.5)", " h,k,l = ", h, ",", k, ",", l));
    return 0.0;
  }
  // The polarisation factor (1 + cos^2 2 theta)/2 is applied here and not in INTENS or INTEN2, so
  // their direct callers get intensities without it.
  if (e.radiation == RAD_XRAY) {
    // st is sin theta. With lambda1 = 2 and s2 = 0.5 it is 0.7071, 2 theta is 90 degrees and x is
    // halved. Above 1 no angle exists and asin would give NaN, so x stays unscaled.
    const double st = e.lambda1 / 2.0 * std::sqrt(s2);
    if (st <= 1.0) {
      const double c2 = std::cos(2.0 * std::asin(st));
      x *= (1.0 + c2 * c2) / 2.0;
    }
  }
  return x;
}

}  // namespace layerfault
