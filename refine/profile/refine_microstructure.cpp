/*
 * Computes for one reflection the anisotropic strain term, the size term and the peak shift,
 * together with their derivatives with respect to the refined coefficients. STRAIN,
 * Size_Broadening and HKL_Peak_Shifts follow one path: clear the outputs, read the pattern, phase
 * and pattern-phase records of the job, copy or address the coefficients by fixed slots of
 * Params.Values, choose a form by the phase's model number, and convert the double results to
 * float. The quartic monomials serve strain and shifts, the harmonics serve strain and size, and
 * the metric product serves the axis models of all three. The scale functions turn a form into the
 * pattern's units, chosen by Uni. No results are kept between calls, so reflections can be taken
 * in any order.
 */
#include "refine_microstructure.h"

#include <algorithm>
#include <cmath>

#include "korv_crystal_metrics.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_messages.h"
#include "refine_run_arrays.h"

namespace refine {

namespace {

// Dtt1 (StE1) of the pattern, with its instrumental part when asked.
float linear_coefficient(const Refine_Pattern_Type& pat, bool instrumental) {
  // STRAIN always asks for the instrumental part; the size and shift routines ask for it only when
  // Uni is 1.
  return pat.Pattern_Values(2) + (instrumental ? pat.Pcr.IRF_Dtt1 : 0.0f);
}

// Angles of the cell and the correlation coefficients are held in degrees, so this factor also
// enters their derivatives by the chain rule.
constexpr double k_deg = 0.017453292519943295;  // pi/180

// Values are evaluated in double and returned in single precision.
struct Strain_Out {
  // The zero defaults matter: a model that has no form, or that leaves its case early, returns a
  // zero term with zero derivatives.
  double s = 0.0;
  // Entry i belongs to coefficient s[i]; entry 0 is unused, so that both count from 1.
  double d[Microstructure_Derivatives + 1] = {};  // d[1..21]
};

// x.G.y of the metric record (upper triangle: A, B, C, F, E, D).
double bilinear(const korv::Mat3f& g, const double* x, const double* y) {
  // An off-diagonal element holds the whole factor of its cross term, so the half shares it
  // between the two orders. For x = y = (1,1,0) the result is g(1,1) + g(2,2) + g(1,2), which is Q
  // of that vector.
  return g(1, 1) * x[0] * y[0] + g(2, 2) * x[1] * y[1] + g(3, 3) * x[2] * y[2] +
         0.5 * g(1, 2) * (x[0] * y[1] + x[1] * y[0]) + 0.5 * g(1, 3) * (x[0] * y[2] + x[2] * y[0]) +
         0.5 * g(2, 3) * (x[1] * y[2] + x[2] * y[1]);
}

// Closed forms chosen when Str is 0. Q must be positive, since the forms divide by Q or its
// square, and s counts from 1. In each case d[i] is the partial derivative of o.s by s[i], so a
// change to a form has to be carried into its derivatives.
void special_model(int model, double H, double K, double L, double Q, double c0, const double* s,
                   const Refine_Phase_Type& ph, const korv::Vec<float, 6>& cell, const korv::Mat3f& g,
                   Strain_Out& o) {
  const double a = cell(1), b = cell(2), c = cell(3), gam = cell(6) * k_deg;
  const double Q2 = Q * Q;
  switch (model) {
    case 1:
    case 2:
    case 3: {
      double x;
      // The factor x has no dimension, as Q scales with 1/a^2. For (1,0,0) with Q = 1/a^2, models
      // 1 and 2 both give x = 2 and hence o.s = 4 c0 s1^2.
      if (model == 1) x = 2.0 * std::fabs(H * H - K * K) / (a * a * Q);
      else if (model == 2) x = 2.0 * H * H / (a * a * Q);
      else {
        // The half angle of gamma projects the index sum on the cell diagonal.
        const double r = std::fabs(H + K) / (a * std::cos(0.5 * gam));
        x = r * r / (2.0 * Q);
      }
      // The value is quadratic in s[1], so the sign of s[1] is lost here but survives in the
      // derivative.
      o.s = c0 * (s[1] * x) * (s[1] * x);
      o.d[1] = 2.0 * c0 * s[1] * x * x;
      break;
    }
    case 4: {
      // x1 and x2 are the components along the two diagonals, each with its own coefficient. With
      // a = b, gamma = 90 and (1,1,0), x2 is 0, x1^4 is 64/a^4 and 16 Q^2 is 64/a^4, so the term
      // reduces to c0 s1^2.
      const double x1 = std::fabs(H + K) / (a * std::cos(0.5 * gam));
      const double x2 = std::fabs(H - K) / (b * std::sin(0.5 * gam));
      const double x14 = x1 * x1 * x1 * x1, x24 = x2 * x2 * x2 * x2;
      o.s = c0 * (s[1] * s[1] * x14 + s[2] * s[2] * x24) / (16.0 * Q2);
      o.d[1] = 2.0 * c0 * s[1] * x14 / (16.0 * Q2);
      o.d[2] = 2.0 * c0 * s[2] * x24 / (16.0 * Q2);
      break;
    }
    case 5: {
      const double x2 = (H / a) * (H / a), y2 = (K / b) * (K / b);
      const double f = 4.0 * c0 / Q2;
      // s[3] weights the cross term directly, not through a sine. At s[3] = 1 the bracket is the
      // square of s1 x2 + s2 y2, at -1 the square of their difference.
      o.s = f * (s[1] * s[1] * x2 * x2 + 2.0 * s[3] * s[1] * s[2] * x2 * y2 + s[2] * s[2] * y2 * y2);
      o.d[1] = f * (2.0 * s[1] * x2 * x2 + 2.0 * s[3] * s[2] * x2 * y2);
      o.d[2] = f * (2.0 * s[2] * y2 * y2 + 2.0 * s[3] * s[1] * x2 * y2);
      o.d[3] = f * 2.0 * s[1] * s[2] * x2 * y2;
      break;
    }
    case 6: {
      const double x2 = (H / a) * (H / a), y2 = (K / b) * (K / b), z2 = (L / c) * (L / c);
      const double f = 4.0 * c0 / Q2;
      o.s = f * (s[1] * s[1] * x2 * x2 + s[2] * s[2] * y2 * y2 + s[3] * s[3] * z2 * z2 -
                 2.0 * s[1] * s[2] * x2 * y2 + 2.0 * s[1] * s[3] * x2 * z2);
      o.d[1] = f * (2.0 * s[1] * x2 * x2 - 2.0 * s[2] * x2 * y2 + 2.0 * s[3] * x2 * z2);
      o.d[2] = f * (2.0 * s[2] * y2 * y2 - 2.0 * s[1] * x2 * y2);
      o.d[3] = f * (2.0 * s[3] * z2 * z2 + 2.0 * s[1] * x2 * z2);
      break;
    }
    case 7: {
      const double hv[3] = {H, K, L};
      const double uv[3] = {ph.Strain_Axis(1), ph.Strain_Axis(2), ph.Strain_Axis(3)};
      const double nu = ph.Strain_Axis(4);
      // An axis without positive fourth value would divide by zero or change the sign; the term
      // then stays 0.
      if (nu <= 0.0) break;
      const double hu = bilinear(g, hv, uv);
      // With nu the square length of the axis in the same metric, c2 is the squared cosine of the
      // angle between hkl and the axis: 1 along it, 0 across it.
      const double c2 = hu * hu / (Q * nu);
      o.s = c0 * (s[1] * c2) * (s[1] * c2);
      o.d[1] = 2.0 * c0 * s[1] * c2 * c2;
      break;
    }
    case 8: {
      // The indices h and k enter only through the hexagonal invariant, so reflections equivalent
      // in the basal plane get the same strain.
      const double m2 = H * H + H * K + K * K, l2 = L * L;
      const double f = c0 / Q2;
      o.s = f * (s[1] * s[1] * m2 * m2 + 2.0 * s[1] * s[2] * s[3] * m2 * l2 + s[2] * s[2] * l2 * l2);
      o.d[1] = f * (2.0 * s[1] * m2 * m2 + 2.0 * s[2] * s[3] * m2 * l2);
      o.d[2] = f * (2.0 * s[1] * s[3] * m2 * l2 + 2.0 * s[2] * l2 * l2);
      o.d[3] = f * 2.0 * s[1] * s[2] * m2 * l2;
      break;
    }
    case 9: {
      const double n = H * H + K * K + L * L;
      // This form is linear in its coefficients, so the derivatives are the basis functions
      // themselves. They are set first because the sum for o.s reuses them.
      o.d[1] = 1.0;
      if (n > 0.0) {
        const double n2 = n * n;
        o.d[2] = L * L * L * L / n2;
        o.d[3] = (H * H * K * K + K * K * L * L) / n2;
        o.d[4] = H * H * K * K / n2;
      }
      o.s = s[1] + s[2] * o.d[2] + s[3] * o.d[3] + s[4] * o.d[4];
      break;
    }
    case 10: {
      const double h2 = H * H, k2 = K * K, l2 = L * L;
      const double f = c0 / Q2;
      // Three squares with one mixing coefficient for each pair: s[4] for h and k, s[5] for h and
      // l, s[6] for k and l.
      o.s = f * (s[1] * s[1] * h2 * h2 + s[2] * s[2] * k2 * k2 + s[3] * s[3] * l2 * l2 +
                 2.0 * s[1] * s[2] * s[4] * h2 * k2 + 2.0 * s[1] * s[3] * s[5] * h2 * l2 +
                 2.0 * s[2] * s[3] * s[6] * k2 * l2);
      o.d[1] = f * (2.0 * s[1] * h2 * h2 + 2.0 * s[2] * s[4] * h2 * k2 + 2.0 * s[3] * s[5] * h2 * l2);
      o.d[2] = f * (2.0 * s[2] * k2 * k2 + 2.0 * s[1] * s[4] * h2 * k2 + 2.0 * s[3] * s[6] * k2 * l2);
      o.d[3] = f * (2.0 * s[3] * l2 * l2 + 2.0 * s[1] * s[5] * h2 * l2 + 2.0 * s[2] * s[6] * k2 * l2);
      o.d[4] = f * 2.0 * s[1] * s[2] * h2 * k2;
      o.d[5] = f * 2.0 * s[1] * s[3] * h2 * l2;
      o.d[6] = f * 2.0 * s[2] * s[3] * k2 * l2;
      break;
    }
    case 11: {
      // hkl2 keeps the sign of H K, so through s[8] the reflections (1,1,1) and (1,-1,1) can get
      // different strains.
      const double h2 = H * H, k2 = K * K, l2 = L * L, hkl2 = H * K * l2;
      const double f = c0 / Q2;
      o.s = f * (s[1] * s[1] * h2 * h2 + s[2] * s[2] * k2 * k2 + s[3] * s[3] * l2 * l2 + s[4] * s[4] * h2 * k2 +
                 2.0 * s[1] * s[2] * s[5] * h2 * k2 + 2.0 * s[1] * s[3] * s[6] * h2 * l2 +
                 2.0 * s[2] * s[3] * s[7] * k2 * l2 + 2.0 * s[3] * s[4] * s[8] * hkl2);
      o.d[1] = f * (2.0 * s[1] * h2 * h2 + 2.0 * s[2] * s[5] * h2 * k2 + 2.0 * s[3] * s[6] * h2 * l2);
      o.d[2] = f * (2.0 * s[2] * k2 * k2 + 2.0 * s[1] * s[5] * h2 * k2 + 2.0 * s[3] * s[7] * k2 * l2);
      o.d[3] = f * (2.0 * s[3] * l2 * l2 + 2.0 * s[1] * s[6] * h2 * l2 + 2.0 * s[2] * s[7] * k2 * l2 +
                    2.0 * s[4] * s[8] * hkl2);
      o.d[4] = f * (2.0 * s[4] * h2 * k2 + 2.0 * s[3] * s[8] * hkl2);
      o.d[5] = f * 2.0 * s[1] * s[2] * h2 * k2;
      o.d[6] = f * 2.0 * s[1] * s[3] * h2 * l2;
      o.d[7] = f * 2.0 * s[2] * s[3] * k2 * l2;
      o.d[8] = f * 2.0 * s[3] * s[4] * hkl2;
      break;
    }
    // Other model numbers leave the zeros of Strain_Out, which means no strain.
    default: break;
  }
}

// Monomials of the quartic form of a Laue class; returns their number.
int quartic_monomials(int model, double H, double K, double L, double* m) {
  // m is filled from entry 1, and the caller needs room for 16 values. The order of the monomials
  // fixes which refined coefficient multiplies which term, so it cannot change without changing
  // the meaning of the parameters.
  const double h2 = H * H, k2 = K * K, l2 = L * L;
  switch (model) {
    case 1:
      m[1] = h2 * h2; m[2] = k2 * k2; m[3] = l2 * l2; m[4] = h2 * k2; m[5] = h2 * l2; m[6] = k2 * l2;
      m[7] = h2 * K * L; m[8] = H * k2 * L; m[9] = H * K * l2; m[10] = h2 * H * K; m[11] = h2 * H * L;
      m[12] = H * k2 * K; m[13] = H * l2 * L; m[14] = K * l2 * L; m[15] = k2 * K * L;
      return 15;
    case 2:
    case -2:
      m[1] = h2 * h2; m[2] = k2 * k2; m[3] = l2 * l2; m[4] = h2 * k2; m[5] = h2 * l2; m[6] = k2 * l2;
      // The sign of the model selects the unique axis: 2 has the mixed terms odd in h and l (b
      // unique), -2 those odd in h and k (c unique).
      if (model == 2) {
        m[7] = H * k2 * L; m[8] = h2 * H * L; m[9] = H * l2 * L;
      } else {
        m[7] = H * K * l2; m[8] = h2 * H * K; m[9] = H * k2 * K;
      }
      return 9;
    case 3:
      m[1] = h2 * h2; m[2] = k2 * k2; m[3] = l2 * l2; m[4] = h2 * k2; m[5] = h2 * l2; m[6] = k2 * l2;
      return 6;
    case 4:
    case 5:
      m[1] = h2 * h2 + k2 * k2; m[2] = l2 * l2; m[3] = h2 * k2; m[4] = (h2 + k2) * l2;
      return 4;
    case 6:
    case 7:
    case 8: case 9: case 10: case 11: case 12: {
      const double q = h2 + H * K + k2;
      m[1] = q * q; m[2] = l2 * l2; m[3] = q * l2;
      // Only models 6 and 7 have the fourth term, which is odd in l; models 8 to 12 stop at three.
      if (model <= 7) {
        m[4] = h2 * K * L - H * k2 * L + h2 * H * L / 1.5;
        return 4;
      }
      return 3;
    }
    case 13:
    case 14:
      m[1] = h2 * h2 + k2 * k2 + l2 * l2; m[2] = h2 * k2 + h2 * l2 + k2 * l2;
      return 2;
    // A count of 0 makes the callers' loops do nothing.
    default: return 0;
  }
}

// Harmonics of a Laue class at the unit vector (x, y, z); returns their number.
int harmonics(int model, double x, double y, double z, double* Y) {
  // Polar axis y for 2/m with b unique: rotate (z, x, y) -> (x, y, z).
  if (model == 2) {
    // The three copies are taken before x, y and z are overwritten. The direction (0,1,0) becomes
    // (0,0,1), so the unique axis b is the pole of the functions below.
    const double px = z, py = x, pz = y;
    x = px; y = py; z = pz;
  }
  // The functions need x^2 + y^2 + z^2 = 1, as the polar ones are written in z alone. At the pole
  // z = 1, y20, y40 and y60 all equal 1.
  const double x2 = x * x, y2 = y * y, z2 = z * z;
  const double y20 = 0.5 * (3.0 * z2 - 1.0);
  const double y40 = (35.0 * z2 * z2 - 30.0 * z2 + 3.0) / 8.0;
  const double y60 = (231.0 * z2 * z2 * z2 - 315.0 * z2 * z2 + 105.0 * z2 - 5.0) / 16.0;
  // The suffixes p and m mark the real and imaginary parts of powers of x + iy: y22 is the square,
  // y44 the square of that, y43 contains the cube and y66 the sixth power.
  const double y22p = x2 - y2, y22m = 2.0 * x * y;
  const double y42p = 0.77778 * y22p * (7.0 * z2 - 1.0), y42m = 0.77778 * y22m * (7.0 * z2 - 1.0);
  const double y44p = y22p * y22p - y22m * y22m, y44m = 2.0 * y22p * y22m;
  const double y64p = 0.81675 * y44p * (11.0 * z2 - 1.0), y64m = 0.81675 * y44m * (11.0 * z2 - 1.0);
  const double y43p = 3.0792 * x * (x2 - 3.0 * y2) * z, y43m = 3.0792 * y * (3.0 * x2 - y2) * z;
  const double y63m = 1.41685 * y * (3.0 * x2 - y2) * (11.0 * z2 - 3.0) * z;
  const double y66p = y22p * (x2 * x2 - 14.0 * x2 * y2 + y2 * y2);
  const double y66m = 2.0 * x * y * (3.0 * (x2 * x2 + y2 * y2) - 10.0 * x2 * y2);
  int n = 0;
  // The count rises before the store, so Y starts at entry 1 and the order of the calls below is
  // the order of the coefficients.
  auto put = [&](double v) { Y[++n] = v; };
  switch (model) {
    case 1: put(1); put(y20); put(2.0 * x * z); put(2.0 * y * z); put(y22p); put(y22m); break;
    case 2:
    case -2: put(1); put(y20); put(y22p); put(y22m); put(y40); put(y42p); put(y42m); put(y44p); put(y44m); break;
    case 3: put(1); put(y20); put(y22p); put(y40); put(y42p); put(y44p); break;
    case 4: put(1); put(y20); put(y40); put(y44p); put(y44m); put(y60); put(y64p); put(y64m); break;
    case 5: put(1); put(y20); put(y40); put(y44p); put(y60); put(y64p); break;
    case 6:
    case 8: put(1); put(y20); put(y40); put(y43p); put(y43m); break;
    case 7: case 9:
    case 10: put(1); put(y20); put(y40); put(y43m); put(y60); put(y63m); put(y66p); break;
    case 11: put(1); put(y20); put(y40); put(y60); put(y66p); put(y66m); break;
    case 12: put(1); put(y20); put(y40); put(y60); put(y66p); break;
    case 13:
    case 14: {
      // The cubic functions are built from sums of even powers, which do not change when the axes
      // are permuted.
      const double s4 = x2 * x2 + y2 * y2 + z2 * z2;
      const double s6 = x2 * x2 * x2 + y2 * y2 * y2 + z2 * z2 * z2;
      const double s8 = x2 * x2 * x2 * x2 + y2 * y2 * y2 * y2 + z2 * z2 * z2 * z2;
      put(1);
      put(2.5 * s4 - 1.5);
      put(21.65625 * s6 + 8.4375 - 29.53125 * s4);
      // This term changes sign when x and y are exchanged, and only model 13 has it. It also moves
      // the last function from entry 4 to entry 5, so the fourth coefficient means different
      // things in models 13 and 14.
      if (model == 13)
        put(10.392304 * ((x2 * x2 - z2 * z2) * y2 + (z2 * z2 - y2 * y2) * x2 + (y2 * y2 - x2 * x2) * z2));
      put((97.5 * s8 - 17.5 - 182.0 * s6 + 105.0 * s4) / 3.0);
      break;
    }
    default: break;
  }
  return n;
}

// Propagates spreads of the cell parameters into a variance of Q and divides it by Q^2. The
// coefficients are the spreads first and then correlations given as angles in degrees, whose sine
// stays within -1 and 1 whatever value the refinement reaches.
void cell_variance(int laue, double H, double K, double L, double Q, double c0, const double* s,
                   const korv::Vec<float, 6>& cell, Strain_Out& o) {
  const double a = cell(1), b = cell(2), c = cell(3), beta = cell(5) * k_deg;
  const double Q2 = Q * Q;
  // Here a and c are the two free lengths: s[1] is the spread of a, s[2] that of c, s[3] their
  // correlation angle. Entries above 3 stay 0.
  if (laue >= 6 && laue <= 12) {
    // Derivatives of Q = 4 (h^2 + hk + k^2)/(3 a^2) + l^2/c^2 by a and by c.
    const double da = -8.0 * (H * H + H * K + K * K) / (3.0 * a * a * a);
    const double dc = -2.0 * L * L / (c * c * c);
    const double rho = std::sin(s[3] * k_deg);
    const double var = s[1] * s[1] * da * da + 2.0 * s[1] * s[2] * rho * da * dc + s[2] * s[2] * dc * dc;
    o.s = c0 * var / Q2;
    o.d[1] = c0 * (2.0 * s[1] * da * da + 2.0 * s[2] * rho * da * dc) / Q2;
    o.d[2] = c0 * (2.0 * s[2] * dc * dc + 2.0 * s[1] * rho * da * dc) / Q2;
    // The derivative of sin(s[3]) gives the cosine, and k_deg accounts for s[3] being in degrees.
    o.d[3] = c0 * 2.0 * s[1] * s[2] * std::cos(s[3] * k_deg) * k_deg * da * dc / Q2;
    return;
  }
  // The remaining Laue numbers use the metric with b unique: only beta is read, and the other two
  // angles are taken as 90 degrees. At beta = 90 the mixed terms vanish and D[1] becomes -2
  // h^2/a^3.
  const double sb = std::sin(beta), cb = std::cos(beta);
  double D[5];
  D[1] = (-2.0 * H * H / (a * a * a) + 2.0 * H * L * cb / (a * a * c)) / (sb * sb);
  D[2] = -2.0 * K * K / (b * b * b);
  D[3] = (-2.0 * L * L / (c * c * c) + 2.0 * H * L * cb / (a * c * c)) / (sb * sb);
  // dQ/dbeta (per degree) of Q = (H^2/a^2 + L^2/c^2 - 2HL cos(beta)/(ac))/sin^2(beta) + K^2/b^2.
  D[4] = 2.0 * k_deg * (H * L / (a * c * sb) - (Q - K * K / (b * b)) / std::tan(beta));
  // Correlation parameters 5..10 and their pairs.
  static constexpr int pair_i[11] = {0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 3};
  // The leading zeros let the coefficient number index the tables directly: 7 joins parameters 1
  // and 4 (a and beta), 8 joins 2 and 3 (b and c).
  static constexpr int pair_j[11] = {0, 0, 0, 0, 0, 2, 3, 4, 3, 4, 4};
  double var = 0.0;
  for (int i = 1; i <= 4; ++i) {
    var += s[i] * s[i] * D[i] * D[i];
    // Assigned here and added to in the next loop, so the squares must be handled before the
    // pairs.
    o.d[i] = 2.0 * s[i] * D[i] * D[i];
  }
  for (int k = 5; k <= 10; ++k) {
    const int i = pair_i[k], j = pair_j[k];
    const double rho = std::sin(s[k] * k_deg);
    var += 2.0 * rho * s[i] * s[j] * D[i] * D[j];
    o.d[i] += 2.0 * rho * s[j] * D[i] * D[j];
    o.d[j] += 2.0 * rho * s[i] * D[i] * D[j];
    // If either spread of the pair is 0, this derivative is 0 too and the correlation cannot be
    // determined.
    o.d[k] = 2.0 * std::cos(s[k] * k_deg) * k_deg * s[i] * s[j] * D[i] * D[j];
  }
  o.s = c0 * var / Q2;
  // The derivatives were collected without the scale, so it is applied once here, after both loops
  // have finished.
  for (int i = 1; i <= 10; ++i) o.d[i] *= c0 / Q2;
}

}  // namespace

// lin has no effect for uni 0. An unlisted uni gives 0, which removes the terms multiplied by this
// scale. For uni 1 and lin = 1000 the result is 2.5e-9 x 1e6 = 2.5e-3.
float Strain_Scale(int uni, float lin) {
  switch (uni) {
    case 0: return 1.8203743e-4f;  // (180/pi)^2 8 ln 2 1e-8
    case 1: return 2.5e-9f * lin * lin;
    case 2: return 1.0e-8f * lin;
    default: return 0.0f;
  }
}

// S and the derivatives are overwritten, never added to, and deriv may be null. Q has to belong to
// hkl, as it is not recomputed here. Derivative i refers to parameter slot 17 + i.
void STRAIN(int t, int u, const korv::Vec3f& hkl, int p, float& S, float Q, const korv::Mat3f& metric,
            Microstructure_Derivative_Vector* deriv) {
  // The reflection number u serves this limit check alone.
  if (u > Run_Dimensions.MaxREFLX) Stop_Warning_Box("  Too many reflections passed to STRAIN!", 1);
  if (deriv) *deriv = Microstructure_Derivative_Vector{};
  S = 0.0f;
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  const Refine_Phase_Type& ph = Job.Phases(p);
  const Pattern_Phase_Type& pp = pat.Phase(p);
  const double c0 = Strain_Scale(pat.Uni, linear_coefficient(pat, true));
  double s[16];
  s[0] = 0.0;
  // The strain coefficients occupy slots 18 to 32.
  for (int i = 1; i <= 15; ++i) s[i] = pp.Params.Values(17 + i);
  const double H = hkl(1), K = hkl(2), L = hkl(3);
  const double q = Q;
  Strain_Out o;
  const int model = ph.Strain_Model;
  // The forms divide by Q or Q^2 or take its root, so a reflection with Q = 0 keeps zero strain
  // and zero derivatives.
  if (q > 0.0) {
    if (ph.Str == 0) {
      special_model(model, H, K, L, q, c0, s, ph, pp.Cell_Par, metric, o);
    } else if (ph.Str == 1 && ((model >= 1 && model <= 14) || model == -2)) {
      // The quartic form is linear in its coefficients, so the derivatives do not depend on them
      // and S turns negative when the sum does. For model 14, (1,0,0) and Q = 1/a^2, the monomials
      // are 1 and 0 and S = c0 s1 a^4.
      double m[16];
      const int n = quartic_monomials(model, H, K, L, m);
      double f = 0.0;
      for (int i = 1; i <= n; ++i) {
        f += s[i] * m[i];
        o.d[i] = c0 * m[i] / (q * q);
      }
      o.s = c0 * f / (q * q);
    } else if (ph.Str == 4) {
      if ((model >= 1 && model <= 14) || model == -2) {
        const korv::Vec3f r = korv::cart_vector("r", hkl, ph.Cell);
        // Dividing by the root of Q gives the unit vector that the harmonics require.
        const double sq = std::sqrt(q);
        double Y[16];
        const int n = harmonics(model, r(1) / sq, r(2) / sq, r(3) / sq, Y);
        double tsum = 0.0;
        for (int i = 1; i <= n; ++i) tsum += s[i] * Y[i];
        // The sum of harmonics is squared, so it acts as a width whose sign does not matter to S;
        // the derivatives carry the factor 2 tsum from the square.
        o.s = c0 * tsum * tsum;
        for (int i = 1; i <= n; ++i) o.d[i] = 2.0 * c0 * tsum * Y[i];
      }
    } else {
      // Reached by Str values other than 0, 1 and 4, and also by Str 1 with a model outside the
      // quartic set. The choice inside depends on the Laue number, not on the strain model.
      cell_variance(ph.Laue_Number, H, K, L, q, c0, s, pp.Cell_Par, o);
    }
  }
  S = static_cast<float>(o.s);
  if (deriv)
    for (int i = 1; i <= Microstructure_Derivatives; ++i) (*deriv)(i) = static_cast<float>(o.d[i]);
}

// Uni 0 scales with the wavelength and ignores lin; uni 1 and 2 do the opposite. Another uni gives
// 0 and so no size term.
float Size_Scale(int uni, float lambda, float lin) {
  switch (uni) {
    case 0: return 0.036475625f * lambda;  // 0.36/pi^2
    case 1:
    case 2: return 6.3661975e-4f * lin;    // 2/pi 1e-3
    default: return 0.0f;
  }
}

namespace {

// The remainder of a negative odd number is -1, so the test is against 0 and not for equality with
// 1.
bool odd(long v) { return (v % 2) != 0; }
int sgn(long v) { return (v > 0) - (v < 0); }

// Whether the selection rule of size model `model` broadens (h0, k0, l0).
bool size_rule(int model, long h, long k, long l, int kvec) {
  // The rules use the indices alone, except model 8, which looks only at the propagation vector
  // number kvec.
  switch (model) {
    case 2: return h == 0 && k == 0 && l != 0;
    case 3: return h == 0 && k != 0 && l == 0;
    case 4: return h != 0 && k == 0 && l == 0;
    case 5: return h != 0 && k != 0 && l == 0;
    case 6: return h != 0 && k == 0 && l != 0;
    case 7: return h == 0 && k != 0 && l != 0;
    case 8: return kvec != 0;
    case 9: return odd(h) && odd(k);
    case 10: return k == 0 && !odd(h + l);
    case 11: return h != k;
    case 12: return odd(h);
    case 13: return !odd(h) && odd(k);
    case 14: return (odd(h) || odd(k)) && odd(l);
    // True when the three parities differ: (2,1,0) is broadened, (1,1,1) and (2,0,0) are not.
    case -14: return !((odd(h) == odd(k)) && (odd(k) == odd(l)));
    default: return false;
  }
}

}  // namespace

// LS is linear in the coefficients in each branch, so d[i] is the factor that multiplies s[i].
// Derivative i refers to parameter slot 50 + i. A model whose condition fails leaves LS and the
// derivatives at 0.
void Size_Broadening(int t, int u, int w, const korv::Vec3f& hkl, int p, float& LS, float Q, const korv::Mat3f& metric,
                     Microstructure_Derivative_Vector* deriv, int kvec) {
  (void)u;
  if (deriv) *deriv = Microstructure_Derivative_Vector{};
  LS = 0.0f;
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  const Refine_Phase_Type& ph = Job.Phases(p);
  const Pattern_Phase_Type& pp = pat.Phase(p);
  const float lin = linear_coefficient(pat, pat.Uni == 1);
  // w = 2 selects the second wavelength; other values of w select the first.
  const double tau = Size_Scale(pat.Uni, pat.Pattern_Lambda(w == 2 ? 2 : 1), lin);
  double s[10];
  s[0] = 0.0;
  for (int i = 1; i <= 9; ++i) s[i] = pp.Params.Values(50 + i);
  const double H = hkl(1), K = hkl(2), L = hkl(3);
  const int model = ph.Size_Model;
  double d[Microstructure_Derivatives + 1] = {};
  double ls = 0.0;
  // Tested before the model number, so with Str 2 or 3 the other size models are not consulted.
  if (ph.Str == 2 || ph.Str == 3 || model == 30) {
    if (Q > 0.0f) {
      const double f = tau / Q;
      // The cross terms count twice, as in a symmetric tensor: (1,1,0) gives the factors 1, 1, 0,
      // 0, 0, 2.
      const double m[7] = {0, H * H, K * K, L * L, 2 * K * L, 2 * H * L, 2 * H * K};
      for (int i = 1; i <= 6; ++i) {
        d[i] = f * m[i];
        ls += s[i] * d[i];
      }
    }
  } else if (model == 0) {
    // no anisotropic size term
  } else if (model < -14 || model > 22 || (model >= -13 && model <= -10)) {
    // Model numbers without a form of their own broaden each reflection alike, by the first
    // coefficient.
    ls = s[1] * tau;
    d[1] = tau;
  } else if (model == 1 || model == -1) {
    const double hv[3] = {H, K, L};
    const double vv[3] = {ph.Size_Axis(1), ph.Size_Axis(2), ph.Size_Axis(3)};
    const double qn = static_cast<double>(Q) * ph.Size_Axis(4);
    if (qn > 0.0) {
      const double c = std::fabs(bilinear(metric, hv, vv)) / std::sqrt(qn);
      // c is the cosine of the angle to the axis and model -1 takes the sine: c = 0.6 gives 0.8.
      // The absolute value keeps the root real when rounding lifts c just above 1.
      const double f = model == 1 ? c : std::sqrt(std::fabs(1.0 - c * c));
      d[1] = tau * f;
      ls = s[1] * d[1];
    }
  } else if ((model >= 2 && model <= 14) || model == -14) {
    // The indices arrive as floats and are rounded, since the parity rules need integers.
    if (size_rule(model, std::lround(H), std::lround(K), std::lround(L), kvec)) {
      ls = s[1] * tau;
      d[1] = tau;
    }
  } else if (model >= -9 && model <= -2) {
    const long h0 = std::lround(H), k0 = std::lround(K), l0 = std::lround(L);
    int zs = 0;
    for (int i = 1; i <= Max_Size_Lines; ++i)
      if (ph.Size_Line_Values(1, i) == 0.0f && ph.Size_Line_Values(2, i) == 0.0f && ph.Size_Line_Values(3, i) == 0.0f &&
          i <= ph.N_Size_Lines)
        ++zs;
    const int last = std::min(-model - zs, Max_Size_Lines);
    for (int i = 1; i <= last; ++i) {
      const int s1 = ph.Size_Hkl_Cond(1, i), s2 = ph.Size_Hkl_Cond(2, i), s3 = ph.Size_Hkl_Cond(3, i);
      // Three zeros mean that no sign condition is set. Otherwise the signs must agree exactly:
      // the code (1,-2,3) accepts only h > 0, k < 0, l > 0, and a 0 asks for a zero index.
      if ((s1 != 0 || s2 != 0 || s3 != 0) && !(s1 == sgn(h0) && s2 == 2 * sgn(k0) && s3 == 3 * sgn(l0))) continue;
      const korv::Array2<float>& n = ph.Size_Line_Values;
      const long N = std::lround(n(1, i) * H + n(2, i) * K + n(3, i) * L);
      const long m4 = std::lround(n(4, i)), m5 = std::lround(n(5, i));
      // The line holds when N = m4 n + m5 for an integer n: with m4 = 3 and m5 = 1, N = 7 and N =
      // -2 hold. Testing m4 against 0 first keeps the remainder from dividing by zero; with m4 =
      // 0, N must equal m5.
      const bool holds = (m4 == m5 && N == 0) || (m4 != 0 && (N - m5) % m4 == 0) || (m4 == 0 && N == m5);
      if (holds) {
        ls = tau * s[i];
        d[i] = tau;
        // The first line that holds decides, so the order of the lines matters when several fit a
        // reflection.
        break;
      }
    }
  } else if (model >= 15 && model <= 22) {
    // The table is indexed by model - 15, so model 17 takes the functions of class 13.
    static constexpr int laue_of[8] = {2, 7, 13, 3, 11, 6, 4, 1};  // harmonics of models 15 .. 22
    if (Q > 0.0f) {
      const korv::Vec3f r = korv::cart_vector("r", hkl, ph.Cell);
      const double sq = std::sqrt(static_cast<double>(Q));
      double Y[16];
      const int n = harmonics(laue_of[model - 15], r(1) / sq, r(2) / sq, r(3) / sq, Y);
      // Only nine size coefficients were read, so the sum must not pass entry 9.
      for (int i = 1; i <= n && i <= 9; ++i) {
        d[i] = tau * Y[i];
        ls += s[i] * d[i];
      }
    }
  }
  LS = static_cast<float>(ls);
  if (deriv)
    for (int i = 1; i <= Microstructure_Derivatives; ++i) (*deriv)(i) = static_cast<float>(d[i]);
}

// Each formula is guarded against its own divisor: Q for uni 0 and 1, a for uni 2, where Q plays
// no part. For uni 1 with a = 2, lin = 100 and Q = 0.5 the result is -4.
float Shift_Scale(int uni, float a, float Q, float lin) {
  switch (uni) {
    case 0: return Q != 0.0f ? 2.0f * a / Q * 0.01f : 0.0f;
    case 1: return Q != 0.0f ? -0.01f * a * lin / Q : 0.0f;
    case 2: return a != 0.0f ? 0.5f * lin / a * 0.01f : 0.0f;
    default: return 0.0f;
  }
}

namespace {

// Quadratic and quartic monomials of the shift forms of ModS; returns the
// numbers of each (0, 0 for no form).
void shift_monomials(int mods, double H, double K, double L, double* q, int& nq, double* r, int& nr) {
  // Zeroed first, so an unlisted form returns no terms and the caller's loops are skipped.
  nq = nr = 0;
  const double h2 = H * H, k2 = K * K, l2 = L * L;
  switch (mods) {
    case 101:
      q[1] = h2; q[2] = k2; q[3] = l2; q[4] = K * L; q[5] = H * L; q[6] = H * K;
      nq = 6;
      nr = quartic_monomials(1, H, K, L, r);
      return;
    case 102:
      q[1] = h2; q[2] = k2; q[3] = l2; q[4] = H * L;
      nq = 4;
      nr = quartic_monomials(2, H, K, L, r);
      return;
    case -102:
      q[1] = h2; q[2] = k2; q[3] = l2; q[4] = H * K;
      nq = 4;
      nr = quartic_monomials(-2, H, K, L, r);
      return;
    case 103:
      q[1] = h2; q[2] = k2; q[3] = l2;
      nq = 3;
      nr = quartic_monomials(3, H, K, L, r);
      return;
    case 104:
    case 105:
      q[1] = h2 + k2; q[2] = l2;
      nq = 2;
      nr = quartic_monomials(4, H, K, L, r);
      return;
    case 106: case 107: case 108: case 109: case 110: case 111:
    case 112:
      q[1] = h2 + k2 + H * K; q[2] = l2;
      nq = 2;
      // The class number is ModS less 100; 106 and 107 thus get four quartic terms, 108 to 112
      // three.
      nr = quartic_monomials(mods - 100, H, K, L, r);
      return;
    case 113:
    case 114:
      q[1] = h2 + k2 + l2 + H * K + H * L + K * L;
      nq = 1;
      nr = quartic_monomials(13, H, K, L, r);
      return;
    default: return;
  }
}

}  // namespace

float User_Shift_Coefficient(int t, int u, int p) {
  const Pattern_Phase_Type& pp = Job.Patterns(t).Phase(p);
  // The coefficient counts only when both flags are set; otherwise the shift of ModS 2 is 0.
  if (pp.Irf != 1 || Job.Phases(p).Sol != 1) return 0.0f;
  const korv::Array2<float>& c = Run_Arrays.Shift_Coef;
  // A reflection or pattern beyond the table gives 0 instead of reading past its end.
  if (u < 1 || u > c.extent(1) || t > c.extent(2)) return 0.0f;
  return c(u, t);
}

// Derivative i refers to slot 63 + i for the monomial and condition forms, but entry 1 refers to
// slot 38 when ModS is 1, -1 or 2. Those three forms also leave out the scale e.
void HKL_Peak_Shifts(int t, int u, int w, const korv::Vec3f& hkl, int p, float a, float& delta, float Q,
                     const korv::Mat3f& metric, Microstructure_Derivative_Vector* deriv) {
  if (deriv) *deriv = Microstructure_Derivative_Vector{};
  delta = 0.0f;
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  const Refine_Phase_Type& ph = Job.Phases(p);
  const Pattern_Phase_Type& pp = pat.Phase(p);
  const float lin = linear_coefficient(pat, pat.Uni == 1);
  const double e = Shift_Scale(pat.Uni, a, Q, lin);
  const double H = hkl(1), K = hkl(2), L = hkl(3);
  const int mods = ph.ModS;
  double d[Microstructure_Derivatives + 1] = {};
  double dl = 0.0;
  if (mods == 1 || mods == -1) {
    const double hv[3] = {H, K, L};
    const double wv[3] = {ph.Shift_Axis(1), ph.Shift_Axis(2), ph.Shift_Axis(3)};
    const double qn = static_cast<double>(Q) * ph.Shift_Axis(4);
    if (qn > 0.0) {
      const double c = std::fabs(bilinear(metric, hv, wv)) / std::sqrt(qn);
      d[1] = mods == 1 ? c : std::sqrt(std::fabs(1.0 - c * c));
      dl = pp.Params.Values(38) * d[1];
    }
  } else if (mods == 2) {
    const double lam = pat.Pattern_Lambda(w == 2 ? 2 : 1);
    // By Bragg's law s2 is sin^2(theta), and the root below is tan(theta): Q = 0.5 with wavelength
    // 2 gives s2 = 0.5 and a tangent of 1. At s2 = 1 the tangent has no finite value, so the shift
    // stays 0.
    const double s2 = 0.25 * Q * lam * lam;
    if (s2 != 1.0) {
      d[1] = std::sqrt(std::fabs(s2 / (1.0 - s2))) * User_Shift_Coefficient(t, u, p);
      dl = pp.Params.Values(38) * d[1];
    }
  } else if ((mods >= 101 && mods <= 114) || mods == -102) {
    double q[7], r[16];
    int nq = 0, nr = 0;
    shift_monomials(mods, H, K, L, q, nq, r, nr);
    for (int i = 1; i <= nq; ++i) {
      d[i] = e * q[i];
      dl += pp.Params.Values(63 + i) * d[i];
    }
    // Entry k is the derivative of slot 63 + k, as the reflection routines
    // take it: the quartic coefficients from entry 7 whatever the number of
    // quadratic ones.
    for (int j = 1; j <= nr; ++j) {
      // For ModS 103 there are three quadratic terms, entries 4 to 6 stay 0, and the first quartic
      // coefficient is still read from slot 70.
      d[6 + j] = e * r[j];
      dl += pp.Params.Values(69 + j) * d[6 + j];
    }
  } else if (mods >= -10 && mods <= -2) {
    const int last = std::min(-mods - ph.N_Shift_Zero_Hkl, Max_Shift_Conditions);
    for (int i = 1; i <= last; ++i) {
      const korv::Array2<int>& n = ph.Shift_Integers;
      const long N = std::lround(n(1, i) * H + n(2, i) * K + n(3, i) * L);
      const long n4 = n(4, i), n5 = n(5, i);
      if (n4 == n5 && N == 0) {
        d[i] = e;
        dl = e * pp.Params.Values(63 + i);
        break;
      }
      // N = 0 with unequal n4 and n5 ends the search without a shift, even if a later line would
      // fit. This must precede the next test: with n4 = 2 and n5 = 0 it would accept N = 0, as
      // Size_Broadening does.
      if (n4 != n5 && N == 0) break;
      if ((n4 != 0 && (N - n5) % n4 == 0) || (n4 == 0 && N == n5)) {
        d[i] = e;
        dl = e * pp.Params.Values(63 + i);
        break;
      }
    }
  }
  delta = static_cast<float>(dl);
  if (deriv)
    for (int i = 1; i <= Microstructure_Derivatives; ++i) (*deriv)(i) = static_cast<float>(d[i]);
}

}  // namespace refine

